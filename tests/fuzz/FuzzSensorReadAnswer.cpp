// Bytes a sensor receives on its interface: the first byte is the sensor's
// type code, the text up to the first LF names the command, the rest
// arrives on the interface. The sensor is opened once on a fake interface
// (nothing to detect, no set-up, zero time-outs). With a command its
// ReadAnswer takes the bytes and, when it finds an answer, InterpretAnswer
// reads it; without one they are measurement data that TransferData
// converts. The received bytes are then dropped.
#include "Core/ZKSensor.h"
#include "Support/FakeHWInterface.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

const char* const kInterfaces[] = {"RS232", "TCP/IP", "USBIO", "QJ8669", "QJ8662", "WinUSB", "Generic"};

// Made and opened on first use, one per type code, and kept to the end of
// the process (the driver's sensor list is gone before statics here would be
// destroyed). Null: the type cannot be made or opened.
ZKSensor* SensorOf(uint8 type)
{
    static ZKSensor* sensors[256] = {};
    static bool tried[256] = {};
    if (tried[type]) {
        return sensors[type];
    }
    tried[type] = true;
    static bool fakes = false;
    if (!fakes) {
        fakes = true;
        for (int32 kind = 1; kind < 16; ++kind) {
            ZKSensor::SetHWInterfaceMaker(kind, &FakeHWInterface::Make);
        }
    }
    ZKSensor* sensor = ZKSensor::CreateSensor(type);
    if (!sensor) {
        return nullptr;
    }
    // Zero step time-outs first; a family that waits for its greeting at the
    // open gets that wait once, without asking for its data port.
    for (const bool quick : {true, false}) {
        for (const char* name : kInterfaces) {
            ParamExchange p;
            p.SetParameter("IP_Interface", XJStringA(name), true);
            p.SetParameter("IP_Port", XJStringA("fake"), true);
            p.SetParameter("IP_RemoteAddr", XJStringA("127.0.0.1"), true);
            p.SetParameter("IP_PortDetection", int32_t(0), true);
            p.SetParameter("IP_AutomaticMode", int32_t(0), true);
            p.SetParameter("CP_CheckMatchingSensor", int32_t(0), true);
            p.SetParameter("CP_BaseLevelTimeout", 0.0, true);
            if (quick) {
                for (const char* step :
                     {"CP_InitAtOpenTimeout", "CP_InitAfterOpenTimeout", "CP_AutomaticSetupTimeout"}) {
                    p.SetParameter(step, 0.0, true);
                }
            }
            if (sensor->Open(p) == 0 && sensor->CmdHWDev()) {
                sensors[type] = sensor;
                return sensor;
            }
            sensor->Close();
            sensor->m_SensorErrorMsg.Clear();
        }
    }
    delete sensor;
    return nullptr;
}

}  // namespace

// Under libFuzzer every type is opened before the first input, so that no
// input pays for an open.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (int type = 1; type < 256; ++type) {
        SensorOf(uint8(type));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZKSensor* found = size >= 2 ? SensorOf(data[0]) : nullptr;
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
        hw->Inject(received);
        int32 raw[256];
        double scaled[256];
        int32 read = 0;
        double timestamp = 0.0;
        sensor.TransferData(raw, scaled, 256, &read, &timestamp);
        sensor.m_SensorErrorMsg.Clear();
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
