/*
 * Adapts the shared Veltrane PRK driver to a model with text and binary streams, a trigger input
 * and a selectable set of values per frame. Tables describe the plain commands and answers, while
 * the methods cover the stream, the trigger mode and the longer answers. ApplySensorParams keeps
 * what the sensor reported, and the other methods work from those members: the tracking flag makes
 * PrepareSending stop the stream first, the trigger delay decides the start timeout and the
 * trigger state, and format, content and scaling control conversion and value descriptions.
 */
#include "Src/Sensors/OwnProtocol/VeltranePRK/SensorPRK4454.h"

#include "Base/DriverUtil.h"
#include "Src/Core/SensorApplyParams.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/OwnProtocol/VeltranePRK/VeltraneStream.h"

#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>

NIVORA_REGISTER_SENSOR_CLASS(SensorPRK4454::kType, SensorPRK4454);

namespace {

// Autostart keywords by index; null: no keyword.
const char* const kPRK4454Autostart[29] = {
    "ID", "DM", "DT", nullptr, nullptr, nullptr, "TP", "HW",    "PA",    "MF",    nullptr, "SA",    nullptr, "MW", "OF",
    "SE", "Q1", "Q2", "QA",    "BR",    "SD",    "TE", nullptr, nullptr, nullptr, nullptr, nullptr, "ID?",   "PR"};

bool ReadTriggerInput(const XJStringA& part, ParamExchange& paramsOut)
{
    // The internal trigger has neither edge nor delay in its line, so both are set to 0 here. A
    // delay of 0 is what the class later takes as trigger mode off.
    if (part.Find("internal trigger") >= 0) {
        paramsOut.SetParameter("SA_TriggerInEdge", int32_t(0), true);
        paramsOut.SetParameter("SA_TriggerInDelay", int32_t(0), true);
        return false;
    }
    static const char* const kEdges[] = {"rising edge", "falling edge", "measure on high level",
                                         "measure on low level"};
    // The position in kEdges is the edge number: "falling edge" gives 1, "measure on low level"
    // gives 3. If no text fits, the edge stays unset.
    for (int32 e = 0; e < 4; ++e) {
        if (part.Find(kEdges[e]) >= 0) {
            paramsOut.SetParameter("SA_TriggerInEdge", int32_t(e), true);
            break;
        }
    }
    // The delay has not been set on this path; true leaves it to the field listed for [TI] in
    // kPRK4454Lines.
    return true;
}

bool ReadTriggerOutput(const XJStringA& part, ParamExchange& paramsOut)
{
    // Rising is 0 and falling is 1, the same numbers as for the trigger input. Other texts set
    // nothing, and the table lists no further field for this line.
    if (part.Find("rising edge") >= 0) {
        paramsOut.SetParameter("SA_TriggerOutEdge", int32_t(0), true);
    } else if (part.Find("falling edge") >= 0) {
        paramsOut.SetParameter("SA_TriggerOutEdge", int32_t(1), true);
    }
    return false;
}

using Line = SensorVeltranePRK::ParameterLine;
// Tags belong to the model: [ST] is the selected target here but the measure time in the PRK442x
// table, so the tables cannot be merged.
const Line kPRK4454Lines[] = {
    {"[MW]", {{'d', "SA_WindowMin"}, {'d', "SA_WindowMax"}, {'i', "SA_OutputBehaviour"}}},
    {"[TI]", {{'i', "SA_TriggerInDelay", "delay"}}, ReadTriggerInput},
    {"[TO]", {}, ReadTriggerOutput},
    {"[GN]", {{'i', "SA_Gain"}}},
    {"[UB]", {{'d', "SA_UnitBinary"}}},
    {"[ST]", {{'i', "SA_SelectedTarget"}}},
    {"[TC]", {{'i', "SA_TimeCalibration"}}},
};

// Each entry pairs a number sent by the sensor with the driver's error code and text; 6, for
// example, becomes -33.
const SensorVeltranePRK::ErrorNumber kPRK4454Errors[] = {
    {2, -4, "No distance/target identified"},
    {4, -32, "Device error (hardware)"},
    {6, -33, "Temperature out of range"},
    {10, -34, "Internal laser voltage lower than the defined minimum voltage"},
};

// The values of the model's own settings; the rest are the family's.
const SensorVeltranePRK::CommandArgs kPRK4454Commands[] = {
    {SensorVeltranePRK::SetTriggerInput, {{'i', "SP_TriggerInEdge"}, {'i', "SP_TriggerInDelay"}}},
    {SensorVeltranePRK::SetTriggerOutput, {{'i', "SP_TriggerOutEdge"}}},
    {SensorVeltranePRK::SetUnitBinary, {{'f', "SP_UnitBinary"}}},
    {SensorVeltranePRK::SetMeasureWindow,
     {{'f', "SP_WindowMin"}, {'f', "SP_WindowMax"}, {'i', "SP_OutputBehaviour"}},
     500.0},
    {SensorVeltranePRK::SetGain, {{'i', "SP_Gain"}}},
    {SensorVeltranePRK::SetTimeCalibration, {{'i', "SP_TimeCalibration"}}},
    {SensorVeltranePRK::SetSelectedTarget, {{'i', "SP_SelectedTarget"}}},
};

// The echo answers of the model's own commands; the rest are the family's.
const SensorVeltranePRK::EchoAnswer kPRK4454Answers[] = {
    {SensorVeltranePRK::SetTriggerInput,
     SensorVeltranePRK::GetTriggerInput,
     {{'i', "SA_TriggerInEdge"}, {'i', "SA_TriggerInDelay"}}},
    {SensorVeltranePRK::SetTriggerOutput, SensorVeltranePRK::GetTriggerOutput, {{'i', "SA_TriggerOutEdge"}}},
    {SensorVeltranePRK::SetUnitBinary, SensorVeltranePRK::GetUnitBinary, {{'d', "SA_UnitBinary"}}},
    {SensorVeltranePRK::SetMeasureWindow,
     SensorVeltranePRK::GetMeasureWindow,
     {{'d', "SA_WindowMin"}, {'d', "SA_WindowMax"}, {'i', "SA_OutputBehaviour"}}},
    {SensorVeltranePRK::SetGain, SensorVeltranePRK::GetGain, {{'i', "SA_Gain"}}},
    {SensorVeltranePRK::SetMeasFreq, SensorVeltranePRK::GetMeasFreq, {{'i', "SA_MeasFrequency"}}},
    {SensorVeltranePRK::SetTimeCalibration, SensorVeltranePRK::GetTimeCalibration, {{'i', "SA_TimeCalibration"}}},
    {SensorVeltranePRK::SetSelectedTarget, SensorVeltranePRK::GetSelectedTarget, {{'i', "SA_SelectedTarget"}}},
    {SensorVeltranePRK::SetMeasureTime, SensorVeltranePRK::GetMeasureTime, {}},
    {SensorVeltranePRK::GetHelp, SensorVeltranePRK::GetHelp, {}},
};

// Commands whose answers are awaited in ReadOwnAnswer. TriggerColdStart has no test of its own
// there and is what remains at the end, so a command added here needs its own branch before that.
const SCmd_t kPRK4454OwnAnswers[] = {
    SensorVeltranePRK::StopTracking,    SensorVeltranePRK::GetInfo,          SensorVeltranePRK::GetAllParameters,
    SensorVeltranePRK::ResetParameters, SensorVeltranePRK::TriggerColdStart,
};

// The kind of a line depends on the output format alone; the command depth plays no part, unlike
// in the PRK442x.
int FrameType4454(SensorVeltranePRK& sensor, const XJBinaryBuffer& line)
{
    return VeltraneStream::GetFrameType4454(sensor.m_OutputFormat.load(), line);
}

VeltraneStream::ConvertResult Convert4454(SensorVeltranePRK& sensor, const uint8* data, int32 length,
                                          XJBinaryBuffer& out)
{
    // The settings are copied before the conversion starts, so one block is converted with the
    // same values throughout even if a command changes a member meanwhile.
    VeltraneStream::Format4454 format;
    format.format = sensor.m_OutputFormat.load();
    format.content = sensor.m_OutputContent.load();
    format.terminator = sensor.m_TerminationChar.load();
    format.scaling = sensor.m_ScalingFactor.load();
    return VeltraneStream::Convert4454(format, data, length, out);
}

// The model's own lines come before the module's.
const SensorVeltranePRK::Model kPRK4454Model = {"SensorPRK4454",
                                                kPRK4454Autostart,
                                                kPRK4454Lines,
                                                &SensorVeltranePRK::kModuleLines,
                                                kPRK4454Commands,
                                                kPRK4454Answers,
                                                kPRK4454Errors,
                                                true,
                                                false,
                                                40000.0,
                                                kPRK4454OwnAnswers,
                                                FrameType4454,
                                                Convert4454,
                                                4,
                                                true};

}  // namespace

SensorPRK4454::SensorPRK4454(XJLogFileList& parentLogs) : SensorVeltranePRK(parentLogs, kPRK4454Model) {}

void SensorPRK4454::InitModel()
{
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorPRK4454::Init", "set m_DistanceTracking= true");
    // A stream is assumed until a stop has been applied, as the sensor may already be sending. The
    // first command is therefore preceded by StopTracking.
    m_DistanceTracking.store(true);
    // With 0 as the average CalcDatarate gives 0 until the real value is known.
    m_Average.store(0);
    // -1 means not yet asked; IsTriggerModeActive then queries the sensor.
    m_TriggerInDelay = -1;
}

// ---------------------------------------------------------------------------
// Rates, frames and values.

double SensorPRK4454::CalcDatarate()
{
    static const char* const kLocation = "SensorPRK4454::CalcDatarate";
    const bool tracking = m_DistanceTracking.load();
    const int32 average = m_Average.load();
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, m_DistanceTracking= %s, m_Average= %d", static_cast<void*>(this),
                     BoolToText(tracking), int(average));
    // Each output value is averaged from several samples: 40000 Hz with an average of 100 gives
    // 400 values per second. The test for an average above 0 also guards the division.
    const double desired = tracking && average > 0 ? m_Samplerate.load() / double(average) : 0.0;
    return SetDesiredDatarate(desired, kLocation);
}

int32 SensorPRK4454::ValueOutputIndex(int32 valueIndex)
{
    // The content says what follows the distance: 0 nothing, 1 signal quality, 2 temperature, 3
    // both in this order. The output indexes are fixed at 1 for distance, 2 for quality and 3 for
    // temperature.
    const int32 content = m_OutputContent.load();
    // An index outside the present frame gives 0, which is no valid output here.
    if (valueIndex < 0 || valueIndex >= ValsPerFrameFromSensor()) {
        return 0;
    }
    switch (valueIndex) {
    case 0:
        return 1;
    case 1:
        // With content 2 the second value is the temperature and gets index 3, as quality is
        // missing; with contents 1 and 3 it is the quality.
        return content == 1 || content == 3 ? 2 : (content == 2 ? 3 : 0);
    case 2:
        return content == 3 ? 3 : 0;
    default:
        return 0;
    }
}

int32 SensorPRK4454::BytesPerFrameFromSensor()
{
    // The length changes with format and content, so it is worked out at each call and must not be
    // kept across a change of settings.
    return VeltraneStream::BytesPerFrame4454(m_OutputFormat.load(), m_OutputContent.load());
}

ERR_CODE SensorPRK4454::GetTransmittedDataInfo(ParamExchange& params)
{
    const int32 content = m_OutputContent.load();
    const bool binary = m_OutputFormat.load() == 2;
    const double factor = m_ScalingFactor.load();
    int32 n = 0;
    // An unknown content describes no values, and IA_ValuesPerFrame becomes 0.
    if (content >= 0 && content <= 3) {
        // In binary output the range follows the scale factor: a factor of 2 gives -16.384 to
        // 16.382. In the text formats it is fixed at 290 either way.
        AddTransmittedValueInfo(params, ++n, 1, 1, "Error values", "Distance (scaled)", "", "m", "", 0.0, 4.0, 2.0,
                                binary ? -8.192 * factor : -290.0, binary ? 8.191 * factor : 290.0);
        if (content == 1 || content == 3) {
            AddTransmittedValueInfo(params, ++n, 2, 0, "-", "Signal quality (scaled)", "", "", "", 0.0, 0.0, 0.0, 0.0,
                                    127.0);
        }
        if (content == 2 || content == 3) {
            // n counts on from the values described before, so the temperature is second with
            // content 2 and third with content 3, but its output index stays 3. The degree sign is
            // a string of its own because the C would otherwise be read as another hex digit of
            // the escape.
            AddTransmittedValueInfo(params, ++n, 3, 0, "-", "Temperature (scaled)", "",
                                    "\xC2\xB0"
                                    "C",
                                    "", 0.0, 0.0, 5.0, binary ? 40.0 : -50.0, binary ? 167.0 : 150.0);
        }
    }
    params.SetParameter("IA_ValuesPerFrame", int32_t(n), true);
    return ZKSensor::GetTransmittedDataInfo(params);
}

ERR_CODE SensorPRK4454::IsTriggerModeActive(ParamExchange& params, double* specialTimeout)
{
    // Asks the sensor only while the delay is unknown. Applying the answer fills m_TriggerInDelay,
    // so later calls need no exchange.
    if (m_TriggerInDelay == -1) {
        ParamExchange local(XJStringA("Get_TriggerInput"));
        const ERR_CODE r = CallSensorCmd("SensorPRK4454::IsTriggerModeActive", params, local, specialTimeout);
        if (r != 0) {
            return r;
        }
    }
    // A delay of 0 stands for the internal trigger, as ReadTriggerInput sets it; any other value
    // counts as active.
    params.SetParameter("CA_TriggerModeActive", int32_t(m_TriggerInDelay != 0 ? 1 : 0), true);
    return VerifyNoSensorError();
}

ERR_CODE SensorPRK4454::DisableTriggerMode(ParamExchange& params, double* specialTimeout)
{
    // Nothing is sent if the mode is known to be off. An unknown delay (-1) does not stop here, so
    // the sensor is set in that case.
    if (m_TriggerInDelay == 0) {
        return VerifyNoSensorError();
    }
    // Only the delay is given, since 0 alone marks the mode as off; the edge is not set here.
    params.SetParameter("SP_TriggerInDelay", int32_t(0), true);
    const ERR_CODE r = UpdateMetaCmd(params, XJStringA("Update_TriggerInput"), specialTimeout);
    if (r != 0) {
        return r;
    }
    return VerifyNoSensorError();
}

// ---------------------------------------------------------------------------
// Commands.

ERR_CODE SensorPRK4454::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    XJStringA keyword;
    const SCmd_t idx = FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange, &cmdStr)");
    XJStringA args;
    bool own = true;
    switch (idx) {
    case DistanceTracking:
        // With an external trigger the signal decides when the first value comes, so the wait is
        // set up differently from free running. An unknown delay (-1) is treated like the internal
        // trigger.
        if (m_TriggerInDelay <= 0) {
            SetInternalAnswerTimeout(params, 5000.0, 0);
        } else {
            SetInternalAnswerTimeout(params, 100.0, 2);
        }
        break;
    default:
        // The other commands get no timeout here and are passed on as not handled, with empty
        // arguments.
        own = false;
        break;
    }
    return FinishModelCommand(params, command, own, keyword, args);
}

ERR_CODE SensorPRK4454::PrepareSending(ParamExchange& params, SCmd_t cmdIdx)
{
    static const char* const kLocation = "SensorPRK4454::PrepareSending";
    // StopTracking is left out because it is the command that the stop itself sends; without this
    // test it would ask for a stop again.
    if (m_DistanceTracking.load() && cmdIdx != StopTracking) {
        const ERR_CODE r =
            StopTrackingFirst(params, kLocation, "m_DistanceTracking==true, send command StopTracking", true);
        if (r != 0) {
            return r;
        }
    }
    // Calls ZKSensor directly and not the family's PrepareSending, as the PRK442x does. Work added
    // to the family's method does not run for this model.
    return ZKSensor::PrepareSending(params, cmdIdx);
}

ERR_CODE SensorPRK4454::ReadOwnAnswer(ParamExchange& params, SCmd_t idx, AnswerWait& wait, const char* location)
{
    if (idx == StopTracking) {
        // While the sensor is still taken as tracking, data that have already arrived are moved to
        // the ring buffer first, so that the end of the stream is kept. A failure there ends the
        // stop with its error.
        if (m_DistanceTracking.load() && !ProcessReadDataToRingBuffer(nullptr, 0, nullptr, 0.0)) {
            return m_SensorErrorMsg.GetErrorCode();
        }
        params.SetParameter("SA_CompleteAnswer", XJStringA(), true);
        return LogTimeoutAndLeave(params, location, "", wait.complete, wait.timeout);
    }
    if (idx == GetInfo) {
        // Either text may open the identification, so both are accepted.
        static const char* const kTexts[] = {"ID", "LDM71"};
        return ReadIdentification(params, wait, kTexts, "Waiting for 'ID' or 'LDM71'", location);
    }
    int offset = 0;
    if (idx == GetAllParameters || idx == ResetParameters) {
        // The steps go forward through the listing. The CR LF is searched only after the last
        // text, because earlier lines end with one too, and the 2 added below takes it into the
        // answer.
        const ERR_CODE r = WaitSteps(params, wait,
                                     {{"measure frequency", true, "Waiting for 'measure frequency'"},
                                      {"recalibration timing", false, "Waiting for 'recalibration timing'"},
                                      {"\r\n", false, "Waiting for <CRLF> after 'recalibration timing'"}},
                                     offset);
        return r != 0 ? r : FinishAnswer(params, wait, offset + 2, location);
    }
    // Only TriggerColdStart of kPRK4454OwnAnswers is left at this point.
    return ReadColdStart(params, wait, "wait...", "Waiting for 'wait...' after reset device", location);
}

ERR_CODE SensorPRK4454::ApplySensorParams(ParamExchange& params)
{
    static const char* const kLocation = "SensorPRK4454::ApplySensorParams";
    XJStringA classFuncParam;
    const SCmd_t idx = FormatApplyParams(classFuncParam, params, "SensorPRK4454");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"SensorPRK4454\")");

    // A full listing carries all the settings, so it passes through each of the blocks below that
    // single commands enter one at a time.
    const bool all = idx == GetAllParameters || idx == ResetParameters;
    if (idx == SetUnitBinary) {
        SetSensorDataChanged(params);
    }
    switch (idx) {
    case DistanceTracking:
        m_SettingsChanged.store(true);
        // The flag changes only here and in the stop below, when the command is applied;
        // PrepareSending and CalcDatarate rely on it.
        SetDistanceTracking(true, kLocation, "m_DistanceTracking= true (from command DistanceTracking (DT))");
        break;
    case StopTracking:
        m_SettingsChanged.store(true);
        SetDistanceTracking(false, kLocation, "m_DistanceTracking= false (from command StopTracking <ESC>)");
        break;
    default:
        break;
    }
    // Takes over the members that describe the stream, the sample rate from SA_MeasFrequency among
    // them. An error leaves at once, so scaling and trigger delay keep their former values.
    const ERR_CODE stream =
        ApplyStreamMembers(params, classFuncParam, idx, 40000, "m_Samplerate= %.0f (from SA_MeasFrequency)", INT_MAX);
    if (stream != 0) {
        return stream;
    }
    if (all || idx == SetUnitBinary || idx == GetUnitBinary) {
        // This model's scaling factor comes from the binary unit, not from a scale factor command
        // as in the PRK442x; it is used for converting and for the described ranges.
        APPLY_DBL_PARAM(params, "SA_UnitBinary", m_ScalingFactor, -DBL_MAX, DBL_MAX, "m_ScalingFactor= %g (from ",
                        ApplyParam::Output)
        ENDIF
    }
    if (all || idx == SetTriggerInput || idx == GetTriggerInput) {
        // Replaces the -1 of InitModel. BuildCommand, IsTriggerModeActive and DisableTriggerMode
        // all decide by this value, so both setting and reading the trigger input must pass here.
        APPLY_INT_PARAM(params, "SA_TriggerInDelay", m_TriggerInDelay, 0, 600000, "m_TriggerInDelay= %d (from ",
                        ApplyParam::Output)
        ENDIF
    }
    return ZKSensor::ApplySensorParams(params);
}
