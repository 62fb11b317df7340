// The controller sections of a setup record: measure ranges, linearisation
// modes and points ahead of the current setup, math functions among the
// sensor-specific lines, the interface settings, and the list of commands
// these writers produce (a replayed record runs no other).
#include "Src/Sensors/Dollar/ControllerZK/ControllerZK.h"

#include "Src/Sensors/Dollar/ControllerZK/ZKNumberParams.h"

namespace {

// The Get_ answer's values as the parameters of its Set_ line (SA_ written
// as SP_); the caller's own SP_ entries stay out of the line.
bool AppendAnswerAsSetLine(ZKSensor& sensor, XJStringA& text, const char* setCommand, ParamExchange& answers)
{
    return sensor.AppendSetupCommandLine(text, setCommand, &answers, false);
}

}  // namespace

bool ControllerZK::IsControllerSetupLine(const XJStringA& command)
{
    static const char* const kLines[] = {
        "Set_Range",        "Set_LinMode",  "Set_LinPointOffline", "Clr_MathFunction", "Set_MathFunction",
        "Set_EthernetMode", "Set_DataPort", "Set_IPConfiguration", "Save_Setup",
    };
    for (const char* line : kLines) {
        if (command == line) {
            return true;
        }
    }
    return false;
}

bool ControllerZK::IsSetupRecordCommand(const XJStringA& command)
{
    return IsControllerSetupLine(command) || SensorZK::IsSetupRecordCommand(command);
}

bool ControllerZK::AddSetupHeaderParameters(XJStringA& text, double* specialTimeout)
{
    const bool ranges = AddMeasureRanges(text, specialTimeout);
    const bool modes = AddLinModes(text, specialTimeout);
    const bool points = AddLinPoints(text, specialTimeout);
    return ranges || modes || points;
}

bool ControllerZK::AddMeasureRanges(XJStringA& text, double* specialTimeout)
{
    static const char* const kLocation = "ControllerZK::AddMeasureRanges";
    const int32 type = SensorType();
    if (!HasAdditionalSetup() || type == 34 || type == 45) {
        return false;
    }
    // A model that reads its ranges but cannot set them (KH1606): its
    // lines would stop a replay at the first one.
    if (HasSensorCommand("Get_ChannelInfo") && !HasSensorCommand("Set_Range")) {
        return false;
    }
    text += "\r\n# Measure Ranges\r\n";
    for (int32 n = 1; n <= GetMaxChannelCnt(); ++n) {
        ParamExchange info{XJStringA("Get_ChannelInfo")};
        info.SetParameter("SP_Chan", int32_t(n), true);
        if (CallSensorCmdInPlace(kLocation, info, specialTimeout) != 0) {
            AddSensorSetupError(text, "Get_ChannelInfo");
            continue;
        }
        double range = 0.0;
        ErrorMsgNoError ignored;
        ZKNumberParams::Extract(info, "SA_Range", range, ignored, false);
        ParamExchange line;
        line.SetParameter("SP_Chan", int32_t(n), true);
        line.SetParameter("SP_Range", range, true);
        AppendSetupCommandLine(text, "Set_Range", &line, true);
    }
    return true;
}

bool ControllerZK::AddLinModes(XJStringA& text, double* specialTimeout)
{
    static const char* const kLocation = "ControllerZK::AddLinModes";
    const int32 type = SensorType();
    if (type == 45 || type == 50) {
        return false;
    }
    ParamExchange modes{XJStringA("Get_LinMode")};
    if (CallSensorCmdInPlace(kLocation, modes, specialTimeout) != 0) {
        return AddSensorSetupError(text, "Get_LinMode");
    }
    XJStringA lines;
    for (int32 n = 1; n <= GetMaxChannelCnt(); ++n) {
        const ParamExchange::Entry* mode =
            modes.FindParameter(XJStringA::FormatS("SA_LinMode%d", int(n)).c_str(), ParamExchange::INT32);
        ParamExchange line;
        line.SetParameter("SP_Chan", int32_t(n), true);
        line.SetParameter("SP_LinMode", int32_t(mode ? mode->GetInt() : 0), true);
        AppendSetupCommandLine(lines, "Set_LinMode", &line, true);
    }
    text += "\r\n# Linearisation Modes\r\n";
    text += lines;
    return true;
}

bool ControllerZK::AddLinPoints(XJStringA& text, double* specialTimeout)
{
    static const char* const kLocation = "ControllerZK::AddLinPoints";
    const int32 type = SensorType();
    if (!HasAdditionalSetup() && (type == 15 || type == 33 || type == 45 || type == 50 || type == 54)) {
        return false;
    }
    // RVM0126 and TEJ9748 read their points but cannot write them
    // offline: their lines would stop a replay at the first one.
    if (HasSensorCommand("Get_LinPoint") && !HasSensorCommand("Set_LinPointOffline")) {
        return false;
    }
    XJStringA added;
    for (int32 n = 1; n <= GetMaxChannelCnt(); ++n) {
        // Eleven points per channel.
        for (int32 position = 0; position <= 10; ++position) {
            ParamExchange point{XJStringA("Get_LinPoint")};
            point.SetParameter("SP_Chan", int32_t(n), true);
            point.SetParameter("SP_LinPos", int32_t(position), true);
            if (CallSensorCmdInPlace(kLocation, point, specialTimeout) != 0) {
                AddSensorSetupError(added, "Get_LinPoint");
                continue;
            }
            AppendAnswerAsSetLine(*this, added, "Set_LinPointOffline", point);
        }
    }
    if (added.IsEmpty()) {
        return false;
    }
    text += "\r\n# Linearisation Points\r\n";
    text += added;
    return true;
}

bool ControllerZK::BuildIfParams(XJStringA& text, int32, double* specialTimeout)
{
    // The direct controllers have none of these, the KH1606 no Ethernet
    // mode: a setting the model lacks is left out, not written as an error.
    const bool mode = GenSetupLineIfKnown(text, "Get_EthernetMode", specialTimeout);
    const bool port = GenSetupLineIfKnown(text, "Get_DataPort", specialTimeout);
    const bool address = GenSetupLineIfKnown(text, "Get_IPConfiguration", specialTimeout);
    return mode || port || address;
}

bool ControllerZK::AddMathFunctions(XJStringA& text, double* specialTimeout)
{
    static const char* const kLocation = "ControllerZK::AddMathFunctions";
    std::vector<int32> status;
    XJStringA ignoredText;
    ParamExchange scratch;
    if (GetChannelStatus(scratch, &status, ignoredText, specialTimeout) != 0) {
        return AddSensorSetupError(text, "ChannelStatus");
    }
    bool wrote = false;
    for (int32 n = 1; n <= GetMaxMathChannelCnt() && n <= kChannelCount; ++n) {
        if (status[size_t(n - 1)] != 2) {
            continue;
        }
        ParamExchange function{XJStringA("Get_MathFunction")};
        function.SetParameter("SP_Chan", int32_t(n), true);
        if (CallSensorCmdInPlace(kLocation, function, specialTimeout) != 0) {
            AddSensorSetupError(text, "Get_MathFunction");
            continue;
        }
        ParamExchange clear;
        clear.SetParameter("SP_Chan", int32_t(n), true);
        AppendSetupCommandLine(text, "Clr_MathFunction", &clear, true);
        AppendAnswerAsSetLine(*this, text, "Set_MathFunction", function);
        wrote = true;
    }
    return wrote;
}
