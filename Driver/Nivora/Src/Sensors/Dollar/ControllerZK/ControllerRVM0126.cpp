/*
 * Adapts the common controller code to a device with four sample rates, two averaging types,
 * temperature coefficients and a math function per channel. BuildCommand and InterpretAnswer are
 * counterparts: they must agree on the order of the fields in the text, and they pass commands
 * they don't know to ControllerZK. ApplySensorParams takes the averaging type past the controller
 * base and sends the remaining commands through the rate handling first. CalcSamplerate turns the
 * shared rate index into m_Samplerate.
 */
#include "Src/Sensors/Dollar/ControllerZK/ControllerRVM0126.h"

#include "Base/DriverUtil.h"
#include "Src/Core/AnswerErrors.h"
#include "Src/Core/SensorApplyParams.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Sensors/Dollar/ControllerZK/ControllerFrames.h"
#include "Src/Sensors/Dollar/ControllerZK/ZKCommandIndex.h"
#include "Src/Sensors/Dollar/ControllerZK/ZKNumberParams.h"
#include "Src/Sensors/Dollar/DollarCommandLine.h"
#include "Src/Sensors/Dollar/DollarFrames.h"

#include <algorithm>
#include <climits>

NIVORA_REGISTER_SENSOR_CLASS(18, ControllerRVM0126);

ControllerRVM0126::ControllerRVM0126(XJLogFileList& parentLogs) : ControllerZK(parentLogs)
{
    // The value groups come between the answers on the command connection.
    m_WholeFramesOnly = true;
}

double ControllerRVM0126::CalcSamplerate()
{
    static const double kRates[] = {26.0, 104.0, 520.0, 1040.0};
    const int32 index = m_SRIndex.load();
    // An index outside 0 to 3 leaves the rate stored earlier in place, and that one is returned.
    if (index >= 0 && index < 4) {
        m_Samplerate.store(kRates[index]);
    }
    const double rate = m_Samplerate.load();
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "ControllerRVM0126::CalcSamplerate",
                     "this= %lpPtr, m_SRIndex= %d, return m_Samplerate (%.3f)", static_cast<void*>(this), int(index),
                     rate);
    return rate;
}

// The setup index is not used: the math functions are added in the same way for each setup.
bool ControllerRVM0126::AddSensorSpecificSetup(XJStringA& text, int32, double* specialTimeout)
{
    return AddMathFunctions(text, specialTimeout);
}

ERR_CODE ControllerRVM0126::GetSensorProperties(ParamExchange& params)
{
    // Equals the last entry of the rate table in CalcSamplerate; a change to one needs the other.
    params.SetParameter("CA_MaximumDatarate", 1040.0, false);
    return ControllerZK::GetSensorProperties(params);
}

ERR_CODE ControllerRVM0126::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    XJStringA keyword;
    const SCmd_t index = FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange, &cmdStr)");
    XJStringA text;
    switch (index) {
    case ZKCmd::SetTempCoeff: {
        // Only a coefficient whose whole part fits 32 bits has a wire form.
        double coefficient = 0.0;
        // The limits are also the precondition of CoefficientHex, whose conversion to int32 is
        // undefined outside them.
        ZKNumberParams::Extract(params, "SP_TemperatureCoeffizient", coefficient, double(INT_MIN), double(INT_MAX),
                                m_SensorErrorMsg, true);
        const int32 number = params.ExtractParameterInt("SP_TempCoeffParam", m_SensorErrorMsg);
        const int32 chan = params.ExtractParameterInt("SP_Chan", m_SensorErrorMsg);
        // Channel 1, parameter 2 and coefficient 10.9 give "1:2,00000A"; the fraction is lost on
        // the way.
        text.Format("%d:%d,%s", int(chan), int(number), ControllerFrames::CoefficientHex(coefficient).c_str());
        break;
    }
    case ZKCmd::GetTempCoeff: {
        const int32 number = params.ExtractParameterInt("SP_TempCoeffParam", m_SensorErrorMsg);
        const int32 chan = params.ExtractParameterInt("SP_Chan", m_SensorErrorMsg);
        text.Format("%d:%d", int(chan), int(number));
        break;
    }
    case ZKCmd::SetMathFunction: {
        double offset = 0.0;
        double eddy = 0.0;
        double capa = 0.0;
        // The offset travels as a sign and a hexadecimal magnitude, so its limits are 32 bits of
        // magnitude in both directions, wider than an int32.
        ZKNumberParams::Extract(params, "SP_Offset", offset, -4294967295.0, 4294967295.0, m_SensorErrorMsg, true);
        ZKNumberParams::Extract(params, "SP_FactorEddy", eddy, m_SensorErrorMsg, true);
        ZKNumberParams::Extract(params, "SP_FactorCapa", capa, m_SensorErrorMsg, true);
        const int32 chan = params.ExtractParameterInt("SP_Chan", m_SensorErrorMsg);
        // The capa factor goes before the eddy factor, the reverse of the extraction above;
        // InterpretAnswer reads them in this same order. Factors keep one decimal and an explicit
        // sign: 1.26 is sent as "+1.3".
        text.Format("%d:%s,%+.1f,%+.1f", int(chan), FormatSignedHex(offset).c_str(), capa, eddy);
        break;
    }
    default:
        return ControllerZK::BuildCommand(params, command);
    }
    return PutDollarCommand(*this, keyword, text, command);
}

ERR_CODE ControllerRVM0126::InterpretAnswer(ParamExchange& params)
{
    static const char* const kLocation = "ControllerRVM0126::InterpretAnswer";
    SCmd_t index = 0;
    XJStringA values;
    if (const ERR_CODE r = CheckedAnswerValues(params, index, values)) {
        return r;
    }
    // These three answers have their own layouts below; other answers go to the base class with
    // params as received.
    if (index != ZKCmd::GetTempCoeff && index != ZKCmd::GetUnlinEddyVal && index != ZKCmd::GetMathFunction) {
        return ControllerZK::InterpretAnswer(params);
    }
    const char* p = values.c_str();
    // Each failed parse leaves through this helper, so the error names the exact field that was
    // absent or unreadable.
    auto missing = [&](const char* name) { return SetMissingAnswerParamError(m_SensorErrorMsg, kLocation, name); };
    int32 chan = 0;
    double number = 0.0;
    // This answer is a single number without a channel, so it has to be handled before the channel
    // is parsed.
    if (index == ZKCmd::GetUnlinEddyVal) {
        if (!ControllerFrames::ParseSignedHexNumber(p, number)) {
            return missing("SA_UnlinearizedEddyValue");
        }
        params.SetParameter("SA_UnlinearizedEddyValue", number, true);
        return VerifyNoSensorError();
    }
    if (!ParseDecimalInt(p, chan)) {
        return missing("SA_Chan");
    }
    // Fields are stored as soon as they are read: when a later one is missing, the earlier ones
    // are already in params although an error is returned.
    params.SetParameter("SA_Chan", int32_t(chan), true);
    SkipOneChar(p);
    if (index == ZKCmd::GetTempCoeff) {
        int32 parameter = 0;
        if (!ParseDecimalInt(p, parameter)) {
            return missing("SA_TempCoeffParam");
        }
        params.SetParameter("SA_TempCoeffParam", int32_t(parameter), true);
        SkipOneChar(p);
        // "1:2,0000FF" arrives here with p on the first hexadecimal digit and yields channel 1,
        // parameter 2 and coefficient 255.
        if (!ControllerFrames::ParseSignedHexNumber(p, number)) {
            return missing("SA_TemperatureCoeffizient");
        }
        params.SetParameter("SA_TemperatureCoeffizient", number, true);
        return VerifyNoSensorError();
    }
    // What remains is the math function: "1:-10,+1.0,-0.5" yields channel 1, offset -16, capa
    // factor 1.0 and eddy factor -0.5.
    if (!ControllerFrames::ParseSignedHexNumber(p, number)) {
        return missing("SA_Offset");
    }
    params.SetParameter("SA_Offset", number, true);
    SkipOneChar(p);
    double capa = 0.0;
    double eddy = 0.0;
    if (!ParseDouble(p, capa)) {
        return missing("SA_FactorCapa");
    }
    params.SetParameter("SA_FactorCapa", capa, true);
    SkipOneChar(p);
    if (!ParseDouble(p, eddy)) {
        return missing("SA_FactorEddy");
    }
    params.SetParameter("SA_FactorEddy", eddy, true);
    return VerifyNoSensorError();
}

ERR_CODE ControllerRVM0126::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t index = FormatApplyParams(classFuncParam, parameters, "ControllerRVM0126");
    SHOW_SENSOR_ERROR_TEXT(
        "const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"ControllerRVM0126\")");
    // Both averaging-type cases return from inside the switch, so they reach neither
    // ApplyRateParams nor ControllerZK; other commands go on below.
    switch (index) {
    case ZKCmd::SetAvrType:
        // Two averaging types only: the dollar base's wider range must not
        // apply, so the sensor base follows directly.
        APPLY_INT_PARAM(parameters, "SP_AvrType", m_AvrType, 0, 1, "m_AvrType= %d (from ", ApplyParam::NoOutput)
        ENDIF
        SetSensorDataChanged(parameters);
        return ZKSensor::ApplySensorParams(parameters);
    // Reading the type back updates m_AvrType within the same 0 to 1 range but, unlike setting it,
    // does not call SetSensorDataChanged.
    case ZKCmd::GetAvrType:
        APPLY_INT_PARAM(parameters, "SA_AvrType", m_AvrType, 0, 1, "m_AvrType= %d (from ", ApplyParam::NoOutput)
        ENDIF
        return ZKSensor::ApplySensorParams(parameters);
    default:
        break;
    }
    static const RateLimits kRates{3, INT_MAX, RateLimits::OwnAvrNbrChangesData, RateLimits::StatusAll, 1, false};
    // A nonzero result stops here; with zero the controller base goes on to apply the same
    // parameters.
    if (const ERR_CODE r = ApplyRateParams(parameters, classFuncParam, index, kRates)) {
        return r;
    }
    return ControllerZK::ApplySensorParams(parameters);
}
