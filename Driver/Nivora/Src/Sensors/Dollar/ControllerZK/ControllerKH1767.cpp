/*
 * Adapts the common controller code to one device by handling its register commands and its rate
 * limits here and handing the other commands to ControllerZK. BuildCommand writes a register value
 * as single-precision bits, and InterpretAnswer turns such bits back into a number.
 * ApplySensorParams passes the rate settings through ApplyRateParams before the base class sees
 * them. CalcSamplerate reads the shared rate index and leaves its result in m_Samplerate.
 */
#include "Src/Sensors/Dollar/ControllerZK/ControllerKH1767.h"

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
#include <cfloat>

NIVORA_REGISTER_SENSOR_CLASS(27, ControllerKH1767);

ControllerKH1767::ControllerKH1767(XJLogFileList& parentLogs) : ControllerZK(parentLogs)
{
    // The value groups come between the answers on the command connection.
    m_WholeFramesOnly = true;
}

double ControllerKH1767::CalcSamplerate()
{
    // The base calculation has to come first: its result stands for the other indices, and for
    // index 10 it is overwritten below.
    SensorZK::CalcSamplerate();
    const int32 index = m_SRIndex.load();
    if (index == 10) {
        m_Samplerate.store(1000.0);
    }
    const double rate = m_Samplerate.load();
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "ControllerKH1767::CalcSamplerate",
                     "this= %lpPtr, m_SRIndex= %d, return m_Samplerate (%.3f)", static_cast<void*>(this), int(index),
                     rate);
    return rate;
}

double ControllerKH1767::CalcDatarate()
{
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "ControllerKH1767::CalcDatarate",
                     "this= %lpPtr, return ZKSensor::CalcDatarate()", static_cast<void*>(this));
    return ZKSensor::CalcDatarate();
}

ERR_CODE ControllerKH1767::GetSensorProperties(ParamExchange& params)
{
    // The same 1000 Hz that CalcSamplerate sets for rate index 10; the two must be changed
    // together.
    params.SetParameter("CA_MaximumDatarate", 1000.0, false);
    return ControllerZK::GetSensorProperties(params);
}

ERR_CODE ControllerKH1767::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    XJStringA keyword;
    const SCmd_t index = FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange, &cmdStr)");
    XJStringA text;
    if (index == ZKCmd::SetRegister) {
        double value = 0.0;
        // The limits of plus and minus FLT_MAX keep the later narrowing to single precision in
        // range.
        ZKNumberParams::Extract(params, "SP_RegValue", value, -double(FLT_MAX), double(FLT_MAX), m_SensorErrorMsg,
                                true);
        const int32 reg = params.ExtractParameterInt("SP_RegIndex", m_SensorErrorMsg);
        // Register 5 with the value 1.0 becomes "005,3F800000".
        text.Format("%03d,%s", int(reg), ControllerFrames::SingleBitsText(value).c_str());
    } else if (index == ZKCmd::GetRegister) {
        text.Format("%03d", int(params.ExtractParameterInt("SP_RegIndex", m_SensorErrorMsg)));
    } else {
        return ControllerZK::BuildCommand(params, command);
    }
    return PutDollarCommand(*this, keyword, text, command);
}

ERR_CODE ControllerKH1767::InterpretAnswer(ParamExchange& params)
{
    static const char* const kLocation = "ControllerKH1767::InterpretAnswer";
    SCmd_t index = 0;
    XJStringA values;
    if (const ERR_CODE r = CheckedAnswerValues(params, index, values)) {
        return r;
    }
    // Just the register answer has a layout of its own; the base class interprets the others from
    // the same params.
    if (index != ZKCmd::GetRegister) {
        return ControllerZK::InterpretAnswer(params);
    }
    const char* p = values.c_str();
    int32 reg = 0;
    uint32 bits = 0;
    if (!ParseDecimalInt(p, reg)) {
        return SetMissingAnswerParamError(m_SensorErrorMsg, kLocation, "SA_RegIndex");
    }
    // One separator is skipped, whichever character it is. At the end of the text p stays put, so
    // that the hexadecimal parse fails and SA_RegValue is reported as missing.
    if (*p != '\0') {
        ++p;
    }
    if (!ParseHexUInt(p, bits)) {
        return SetMissingAnswerParamError(m_SensorErrorMsg, kLocation, "SA_RegValue");
    }
    // Both fields are parsed before either is stored, so a broken answer sets neither.
    // "005,3F800000" yields index 5 and value 1.0.
    params.SetParameter("SA_RegIndex", int32_t(reg), true);
    params.SetParameter("SA_RegValue", ControllerFrames::SingleFromBits(bits), true);
    return VerifyNoSensorError();
}

ERR_CODE ControllerKH1767::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t index = FormatApplyParams(classFuncParam, parameters, "ControllerKH1767");
    SHOW_SENSOR_ERROR_TEXT(
        "const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"ControllerKH1767\")");
    static const RateLimits kRates{10, 0, RateLimits::BaseAvrNbr, RateLimits::StatusRate, 0, false};
    // A nonzero result ends the call here; otherwise the base class still applies its share of the
    // same parameters.
    if (const ERR_CODE r = ApplyRateParams(parameters, classFuncParam, index, kRates)) {
        return r;
    }
    return ControllerZK::ApplySensorParams(parameters);
}
