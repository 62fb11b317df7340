/*
 * Encodes the linearisation commands of a dollar-command sensor, parses their answers and its
 * status list, and hands what it does not cover to SensorZK. BuildCommand picks the parameter text
 * by command index, InterpretAnswer turns the reply into SA_ parameters, and ApplySensorParams
 * passes parameters to the shared rate handling before the base class. For measured data,
 * CheckFrameStart looks for a frame, ExtractRawValue decodes its value and RawToScaled scales it
 * with m_Range, which the constructor and InitAtOpen set to the full scale.
 */
#include "Src/Sensors/Dollar/ControllerZK/SensorKH0466.h"

#include "Base/DriverUtil.h"
#include "Src/Core/AnswerErrors.h"
#include "Src/Core/FrameDecoders.h"
#include "Src/Core/SensorApplyParams.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Sensors/Dollar/ControllerZK/ControllerFrames.h"
#include "Src/Sensors/Dollar/ControllerZK/ZKCommandIndex.h"
#include "Src/Sensors/Dollar/ControllerZK/ZKNumberParams.h"
#include "Src/Sensors/Dollar/DollarCommandLine.h"
#include "Src/Sensors/Dollar/DollarFrames.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

NIVORA_REGISTER_SENSOR_CLASS(16, SensorKH0466);

namespace {

struct KH0466StatusItem {
    // Must be three characters long: InterpretGetStatus cuts three characters from the text and
    // compares them as a whole, so a longer key would never match.
    const char* key;
    const char* name;
};
const KH0466StatusItem kKH0466StatusItems[] = {
    {"SRA", "SA_SRIndex"}, {"AVT", "SA_AvrType"}, {"AVN", "SA_AvrNbr"}, {"TRG", "SA_TrgMode"}, {"LIN", "SA_LinMode"},
};

}  // namespace

SensorKH0466::SensorKH0466(XJLogFileList& parentLogs) : SensorZK(parentLogs)
{
    m_Range.store(kFullScale);
    m_WholeFramesOnly = true;
}

// The range is stored before the base call, so the base class's opening steps already run with it.
// RawToScaled multiplies by m_Range / kFullScale: at half the full scale a raw 1000 would come out
// as 500.
ERR_CODE SensorKH0466::InitAtOpen(ParamExchange& params, double* specialTimeout)
{
    // Opening resets the sensor's range; this sensor's values keep the
    // full scale, so that raw and scaled agree.
    m_Range.store(kFullScale);
    return SensorZK::InitAtOpen(params, specialTimeout);
}

// Compares the bare keyword, so a line that still carries its parameters does not match.
bool SensorKH0466::IsKH0466SetupLine(const XJStringA& command)
{
    return command == "Set_LinMode" || command == "Save_Setup";
}

ERR_CODE SensorKH0466::LogSensorInformation(XJStringA& text)
{
    static const char* const kLocation = "SensorKH0466::LogSensorInformation";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Call sensor command Get_Version");
    // The result is dropped on purpose of order: the base class adds its part below whether or not
    // the version could be read.
    TryCallSensorCmdByName(kLocation, "Get_Version", text, nullptr);
    return SensorZK::LogSensorInformation(text);
}

double SensorKH0466::RawToScaled(int32 rawValue, int32)
{
    // With m_Range at kFullScale the result equals the raw value exactly: the product of two
    // 24-bit numbers stays below 2^48, which a double holds without rounding.
    return double(rawValue) * m_Range.load() / kFullScale;
}

double SensorKH0466::ScaleRawValue(int32 rawValue, int32, double)
{
    return RawToScaled(rawValue, 0);
}

bool SensorKH0466::CheckFrameStart(const uint8* data, int32 count, int32& position)
{
    return FrameDecoders::FindFrameStart4ByteChannel(data, count, position, 16, 0);
}

int32 SensorKH0466::ExtractRawValue(const uint8* data, int32& position, int32, double& companion)
{
    // A frame holds one value and nothing beside it; the zero keeps a caller from reading a
    // companion left over from an earlier call.
    companion = 0.0;
    return FrameDecoders::Decode4ByteValue(data, position, 16);
}

ERR_CODE SensorKH0466::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    return SetupWithReadings("SensorKH0466::AutomaticSetup", params, mode, answer, specialTimeout, {"Get_Status"},
                             "Call sensor command Get_Status");
}

ERR_CODE SensorKH0466::GetTransmittedDataInfo(ParamExchange& params)
{
    params.SetParameter("IA_ValuesPerFrame", int32_t(1), true);
    // The bytes C2 B5 are the micro sign in UTF-8, written as escapes so that the text does not
    // depend on the source file's encoding. The escape ends before "m", which is no hex digit.
    AddTransmittedValueInfo(params, 1, 0, 1, "Distance", "", "", "\xC2\xB5m", "", 0.0, kFullScale, -0.01, -1.0, -1.0);
    return SensorZK::GetTransmittedDataInfo(params);
}

bool SensorKH0466::AddSetupHeaderParameters(XJStringA& text, double* specialTimeout)
{
    XJStringA line;
    if (!GenSetupLine(line, "Get_LinMode", specialTimeout)) {
        // The error line tells why the mode is missing.
        text += line;
        return false;
    }
    // The heading is added after the read has succeeded, so a failed read leaves its error line
    // without a heading that announces a mode.
    text += "\r\n# Linearisation Mode\r\n";
    text += line;
    return true;
}

ERR_CODE SensorKH0466::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_MaximumDatarate", 7812.5, false);
    return SensorZK::GetSensorProperties(params);
}

ERR_CODE SensorKH0466::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    XJStringA keyword;
    const SCmd_t index = FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange, &cmdStr)");
    XJStringA text;
    switch (index) {
    case ZKCmd::SetCoefficient: {
        const int32 number = params.ExtractParameterInt("SP_CoeffParam", m_SensorErrorMsg);
        // Only a coefficient whose whole part fits 32 bits has a wire form.
        double coefficient = 0.0;
        ZKNumberParams::Extract(params, "SP_Coeffizient", coefficient, double(INT_MIN), double(INT_MAX),
                                m_SensorErrorMsg, true);
        // The coefficient's number goes first in decimal, then a comma and the value in hex form;
        // number 5 gives "5," followed by the hex text.
        text.Format("%d,%s", int(number), ControllerFrames::CoefficientHex(coefficient).c_str());
        break;
    }
    case ZKCmd::GetCoefficient:
        text.Format("%d", int(params.ExtractParameterInt("SP_CoeffParam", m_SensorErrorMsg)));
        break;
    case ZKCmd::SetLinMode:
        text.Format("%d", int(params.ExtractParameterInt("SP_LinMode", m_SensorErrorMsg)));
        break;
    case ZKCmd::SetLinPoint:
    case ZKCmd::GetLinPoint:
        text.Format("%d", int(params.ExtractParameterInt("SP_LinPos", m_SensorErrorMsg)));
        break;
    default: {
        const ERR_CODE r = SensorZK::BuildCommand(params, command);
        // "Not supported" without an error text means that the base class has no special form for
        // the command. It is then sent with an empty parameter text; any other result, success
        // included, is final.
        if (r != ERR_FUNCTION_NOT_SUPPORTED || m_SensorErrorMsg.HasError()) {
            return r;
        }
        break;
    }
    }
    return PutDollarCommand(*this, keyword, text, command);
}

ERR_CODE SensorKH0466::InterpretAnswer(ParamExchange& params)
{
    static const char* const kLocation = "SensorKH0466::InterpretAnswer";
    SCmd_t index = 0;
    XJStringA values;
    if (const ERR_CODE r = CheckedAnswerValues(params, index, values)) {
        return r;
    }
    // These three answers begin with a decimal number, and two of them carry a hex number behind
    // it. Other answers go to the base class before anything is parsed here.
    if (index != ZKCmd::GetCoefficient && index != ZKCmd::GetLinMode && index != ZKCmd::GetLinPoint) {
        return SensorZK::InterpretAnswer(params);
    }
    const char* p = values.c_str();
    auto missing = [&](const char* name) { return SetMissingAnswerParamError(m_SensorErrorMsg, kLocation, name); };
    int32 first = 0;
    const char* firstName =
        index == ZKCmd::GetCoefficient ? "SA_CoeffParam" : (index == ZKCmd::GetLinMode ? "SA_LinMode" : "SA_LinPos");
    if (!ParseDecimalInt(p, first)) {
        return missing(firstName);
    }
    // Stored before the second number is parsed, so it stays in params even if that one turns out
    // to be missing.
    params.SetParameter(firstName, int32_t(first), true);
    if (index == ZKCmd::GetLinMode) {
        return VerifyNoSensorError();
    }
    // Steps over one separator, whatever character it is. At the end of the text p must stay on
    // the terminator, or the next parse would read past the string.
    if (*p != '\0') {
        ++p;
    }
    const char* secondName = index == ZKCmd::GetCoefficient ? "SA_Coeffizient" : "SA_LinPoint";
    double second = 0.0;
    if (!ControllerFrames::ParseSignedHexNumber(p, second)) {
        return missing(secondName);
    }
    params.SetParameter(secondName, second, true);
    return VerifyNoSensorError();
}

ERR_CODE SensorKH0466::InterpretGetStatus(const char* cursor, int32 bytesLeft, ParamExchange& params)
{
    static const char* const kLocation = "SensorKH0466::InterpretGetStatus";
    if (!cursor) {
        return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kLocation, "No status in answer");
    }
    // The copy ends at the first NUL or after bytesLeft bytes, whichever comes first, and a
    // negative count gives an empty text. An empty status is no error: the loop below does not
    // run.
    const XJStringA text(cursor, int(strnlen(cursor, size_t(std::max(bytesLeft, 0)))));
    const char* p = text.c_str();
    const char* const end = p + text.GetLength();
    while (p < end) {
        SkipWhitespace(p);
        if (p >= end) {
            break;
        }
        // Near the end fewer than three characters may be left; the shorter cut keeps the read
        // inside the text. In "SRA5;AVT3" the cut "SRA" leaves p on the 5, which becomes
        // SA_SRIndex, and the next round stores 3 as SA_AvrType.
        const int32 keyLength = std::min<int32>(3, int32(end - p));
        const std::string key(p, size_t(keyLength));
        p += keyLength;
        const KH0466StatusItem* item = nullptr;
        for (const KH0466StatusItem& s : kKH0466StatusItems) {
            if (key == s.key) {
                item = &s;
            }
        }
        if (!item) {
            // An item this driver does not know: its value is no key.
            SkipToken(p, ";");
            continue;
        }
        int32 v = 0;
        if (!ParseDecimalInt(p, v)) {
            return SetMissingAnswerParamError(m_SensorErrorMsg, kLocation, item->name);
        }
        params.SetParameter(item->name, int32_t(v), true);
        // The separator is optional: without one the next round starts its key right behind the
        // number.
        if (p < end && *p == ';') {
            ++p;
        }
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorKH0466::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t index = FormatApplyParams(classFuncParam, parameters, "SensorKH0466");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"SensorKH0466\")");
    static const RateLimits kRates{13, INT_MAX, RateLimits::OwnAvrNbrChangesData, RateLimits::StatusAll, 3, false};
    // The shared rate handling runs first and a failure there ends the call, so the base class
    // does not apply parameters after a rejected rate setting.
    if (const ERR_CODE r = ApplyRateParams(parameters, classFuncParam, index, kRates)) {
        return r;
    }
    return SensorZK::ApplySensorParams(parameters);
}
