// Bytes a sensor receives on its interface: the first byte is the sensor's
// type code, the text up to the first LF names the command, the rest
// arrives on the interface. The sensor is opened once on a fake interface
// (nothing to detect, no set-up, zero time-outs). With a command its
// ReadAnswer takes the bytes and, when it finds an answer, InterpretAnswer
// reads it; without one they are measurement data (on the data interface
// where the sensor has one) that TransferData converts. The received bytes are then dropped.
#include "FuzzOpenedSensors.h"

#include <cstdint>
#include <cstring>
#include <string>

// Under libFuzzer every type is opened before the first input, so that no
// input pays for an open.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (int type = 1; type < 256; ++type) {
        fuzzsupport::OpenedSensor(uint8(type));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZKSensor* found = size >= 2 ? fuzzsupport::OpenedSensor(data[0]) : nullptr;
    if (!found) {
        return 0;
    }
    ZKSensor& sensor = *found;
    auto* hw = static_cast<FakeHWInterface*>(sensor.CmdHWDev());
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    const void* lf = std::memchr(text, '\n', length);
    if (!lf) {
        return 0;
    }
    const size_t nameLength = size_t(static_cast<const char*>(lf) - text);
    const std::string received(text + nameLength + 1, length - nameLength - 1);
    if (nameLength == 0) {
        // Measurement data come on the data interface where there is one.
        auto* dataInterface = dynamic_cast<FakeHWInterface*>(sensor.DataHWDev());
        FakeHWInterface* stream = dataInterface ? dataInterface : hw;
        stream->Inject(received);
        int32 raw[256];
        double scaled[256];
        int32 read = 0;
        double timestamp = 0.0;
        sensor.TransferData(raw, scaled, 256, &read, &timestamp);
        sensor.m_SensorErrorMsg.Clear();
        stream->m_RingBuffer.Clear();
        hw->m_RingBuffer.Clear();
        return 0;
    }
    ParamExchange params;
    params.SetParameter("S_Command", XJStringA(text, int(nameLength)), true);
    params.SetParameter("CP_SensorAnswerTimeout", 0.0, true);
    XJBinaryBuffer command;
    if (sensor.BuildCommand(params, command) == 0) {
        params.SetParameter("SP_CmdStr", command, true);
    }
    sensor.m_SensorErrorMsg.Clear();
    hw->Inject(received);
    if (sensor.ReadAnswer(params) == 0) {
        sensor.InterpretAnswer(params);
    }
    sensor.m_SensorErrorMsg.Clear();
    hw->m_RingBuffer.Clear();
    return 0;
}
