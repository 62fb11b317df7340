// The LPA's REST resource interpreters on the JSON text of an answer's
// "data": byte 0 picks the interpreter, the rest is the JSON text (the
// seeds give each interpreter a resource of its own kind); 0xFD instead
// runs a row of the commands' answer table. A JSON
// error (absent or mistyped member) is what the sensor reports for a broken
// answer; any other outcome is a fault.
#include "Core/ZKSensor.h"
#include "Sensors/OwnProtocol/LPA/LPAResources.h"
#include "Sensors/OwnProtocol/LPA/SensorLPA.h"

#include <cstdint>
#include <string>

namespace {

ZKSensor& Lpa()
{
    // Kept to the end of the process: the driver's sensor list is gone
    // before statics of this file would be destroyed.
    static ZKSensor* sensor = ZKSensor::CreateSensor(53);
    return *sensor;
}

void Interpret(int which, const json::UnknownElement& e)
{
    ZKSensor& s = Lpa();
    ParamExchange p;
    const std::string prefix = "SA_";
    switch (which % 24) {
    case 0:
        InterpretColorSpace(s, p, e, prefix);
        break;
    case 1:
        InterpretColorSpaces(s, p, e);
        break;
    case 2:
        InterpretDetectionProfile(s, p, e, prefix);
        break;
    case 3:
        InterpretSamplingSettings(p, e, prefix);
        break;
    case 4:
        InterpretNumberArray(p, e, prefix, true);
        break;
    case 5:
        InterpretStringArray(p, e, "SA_Names");
        break;
    case 6:
        // A sample's flags: an array of them, or an object of named inputs.
        try {
            InterpretBoolArray(e);
        } catch (const json::Exception&) {
        }
        InterpretTriggerInputs(e);
        break;
    case 7:
        InterpretDevice(p, e, prefix);
        break;
    case 8:
        InterpretFirmware(p, e, prefix);
        break;
    case 9:
        InterpretFirmwareUpload(p, e, prefix);
        break;
    case 10:
        InterpretTime(p, e);
        break;
    case 11:
        InterpretKeypadOutput(p, e, prefix);
        break;
    case 12:
        InterpretDefault(p, e, prefix);
        break;
    case 13:
        InterpretMatcher(s, p, e, prefix);
        break;
    case 14:
        InterpretMatcherTolerance(s, p, e, prefix);
        break;
    case 15:
        InterpretSensorDetectable(p, e, prefix);
        break;
    case 16:
        InterpretSensorSample(p, e, prefix);
        break;
    case 17:
        InterpretDetection(p, e, prefix);
        break;
    case 18:
        InterpretActionTrigger(s, p, e, prefix);
        break;
    case 19:
        InterpretAction(p, e, prefix);
        break;
    case 20:
        InterpretActions(p, e);
        break;
    case 21:
        InterpretNetworkInterface(s, p, e, prefix);
        break;
    case 22:
        InterpretNetworkAddress(s, p, e, prefix);
        break;
    default:
        InterpretUser(p, e, prefix);
        break;
    }
    s.m_SensorErrorMsg.Clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] == 0xFF) {
        // The device information answer as a whole text.
        ParamExchange p;
        InterpretDeviceInfo(Lpa(), text.c_str(), int32(text.size()), p);
        Lpa().m_SensorErrorMsg.Clear();
        return 0;
    }
    if (data[0] == 0xFE) {
        ParamExchange p;
        InterpretTrigger(Lpa(), p, text, true, "SA_");
        Lpa().m_SensorErrorMsg.Clear();
        return 0;
    }
    if (data[0] == 0xFD) {
        // An answer's data through its command's row of the answer table:
        // bytes 1-2 the row (little-endian), the rest the JSON text.
        if (size < 3) {
            return 0;
        }
        const LpaAnswerRow& row = kLpaAnswerRows[(data[1] | size_t(data[2]) << 8) % kLpaAnswerRowCount];
        auto* lpa = dynamic_cast<SensorLPA*>(&Lpa());
        try {
            json::UnknownElement element;
            json::Reader::Read(element, reinterpret_cast<const char*>(data + 3), size - 3);
            ParamExchange p;
            InterpretLpaAnswer(*lpa, p, row.code, element);
        } catch (const json::Exception&) {
        }
        Lpa().m_SensorErrorMsg.Clear();
        return 0;
    }
    try {
        json::UnknownElement element;
        json::Reader::Read(element, text.c_str(), text.size());
        Interpret(data[0], element);
    } catch (const json::Exception&) {
    }
    return 0;
}
