// The LPA's sample stream on its serial line: the sensor is opened on the
// tests' fake interface as JSON sender or binary emitter (bit 0 of byte 0;
// bit 1: logging on), the rest arrives in blocks, cut at each 0xFF 0xFE
// pair, and each block's samples are taken. The buffer between the blocks
// stays from input to input as on a line that never closes, so that a
// noise that never completes a sample would pile up across runs.
#include "Core/ZKSensor.h"
#include "FuzzLogSink.h"
#include "Support/FakeHWInterface.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

const std::string kStreamEnd("\x20\x00", 2);

ZKSensor* Open(const char* protocol, XJLogFileList& logs)
{
    FakeHWInterface::ResetScript();
    ZKSensor::SetHWInterfaceMaker(1, &FakeHWInterface::Make);
    FakeHWInterface::AddAnswer("\x03", "^C");
    FakeHWInterface::AddAnswer("GETINFO\n", std::string("Name: LPA866\nSerial: 77\nVersion: 1.6.22\nProtocol: ") +
                                                protocol + "\nColorspace: Lab\n" + kStreamEnd);
    FakeHWInterface::AddAnswer("set output-format json\n", "set output-format json\n{\"data\":null}" + kStreamEnd);
    FakeHWInterface::AddAnswer("device show\n", "device show\n{\"data\":{\"id\":\"77\",\"model_name\":\"LPA866\","
                                                "\"model_key\":\"k\"},\"errors\":[]}" +
                                                    kStreamEnd);
    ZKSensor* sensor = ZKSensor::CreateSensor(53, &logs);
    if (!sensor) {
        return nullptr;
    }
    ParamExchange params;
    params.SetParameter("IP_Interface", XJStringA("RS232"), true);
    params.SetParameter("IP_Port", XJStringA("fake"), true);
    params.SetParameter("IP_ScaleErrorValues", int32_t(3), true);
    params.SetParameter("IP_AutomaticMode", int32_t(0), true);
    if (sensor->Open(params) != 0) {
        CloseAndDeleteSensor(sensor);
        return nullptr;
    }
    return sensor;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    // Kept to the end of the process, with their log lists.
    static XJLogFileList logs[2][2];
    static ZKSensor* sensors[2][2] = {};
    const int binary = data[0] & 1;
    const int logging = (data[0] >> 1) & 1;
    ZKSensor*& sensor = sensors[binary][logging];
    if (!sensor) {
        if (logging) {
            logs[binary][logging].AddLogFile(fuzzsupport::LogSink());
        }
        sensor = Open(binary ? "binary_emitter" : "eliza", logs[binary][logging]);
        if (!sensor) {
            return 0;
        }
    }
    auto* hw = dynamic_cast<FakeHWInterface*>(sensor->CmdHWDev());
    if (!hw) {
        return 0;
    }
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    size_t start = 0;
    for (;;) {
        size_t cut = start;
        while (cut + 1 < length && !(uint8_t(text[cut]) == 0xFF && uint8_t(text[cut + 1]) == 0xFE)) {
            ++cut;
        }
        const bool last = cut + 1 >= length;
        const size_t end = last ? length : cut;
        if (end > start) {
            hw->Inject(std::string(text + start, end - start));
        }
        int32 raw[512];
        double scaled[512];
        int32 read = 0;
        double timestamp = 0.0;
        sensor->TransferData(raw, scaled, 512, &read, &timestamp);
        int32 avail = 0;
        sensor->DataAvail(avail);
        sensor->m_SensorErrorMsg.Clear();
        if (last) {
            break;
        }
        start = cut + 2;
    }
    return 0;
}
