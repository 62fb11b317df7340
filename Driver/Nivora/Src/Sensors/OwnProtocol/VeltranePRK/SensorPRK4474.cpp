/*
 * Drives one rangefinder model on top of SensorVeltranePRK: constant tables and a few callbacks,
 * gathered in kPRK4474Model, tell the base which commands, answers and stream formats the model
 * has. The methods add what tables cannot express, chiefly the speed modes. PrepareSending sets or
 * clears the speed flags before a command goes out, ReadOwnAnswer waits for answers with a special
 * shape, and ApplySensorParams brings flags and scaling in line with the finished command. Flags
 * and output format then decide the frame layout and the value list, which the stream converter
 * learns through CurrentFormat.
 */
#include "Src/Sensors/OwnProtocol/VeltranePRK/SensorPRK4474.h"

#include "Base/DriverUtil.h"
#include "Src/Core/SensorApplyParams.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/OwnProtocol/VeltranePRK/VeltraneStream.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <chrono>
#include <cstring>
#include <iterator>

// Ties the class to type code 21. The same number marks this model's commands at the end of the
// rows in kCommandTable, so the two have to stay equal.
NIVORA_REGISTER_SENSOR_CLASS(SensorPRK4474::kType, SensorPRK4474);

namespace {

// The position in this list is the value of SP_AutostartCommand: 0 sends "ID", 2 sends "DT", 5
// sends "VT" and 27 sends "ID?". Inserting or reordering entries therefore changes the meaning of
// numbers that callers already use.
const char* const kPRK4474Autostart[28] = {"ID", "DM", "DT", "DF", "VM", "VT", "TP", "HW", "PA", "MF",
                                           "TD", "SA", "SF", "MW", "OF", "SE", "Q1", "Q2", "QA", "BR",
                                           "SD", "TE", "BB", "AB", "SC", "PL", "AS", "ID?"};

using Line = SensorVeltranePRK::ParameterLine;
// Each row names a bracketed keyword of the parameter list and the values behind it, in the order
// in which they stand there. The letter gives the type, 'd' for a double and 'i' for an integer.
const Line kPRK4474Lines[] = {
    {"[TD]", {{'d', "SA_TriggerDelay"}, {'i', "SA_TriggerEdge", " "}, {'i', "SA_TriggerMode"}}},
    {"[MW]", {{'d', "SA_WindowMin"}, {'d', "SA_WindowMax"}}},
    {"[SC]", {{'i', "SA_SSIFormat", "("}}},
    {"[PL]", {{'i', "SA_PilotLaser"}}},
    {"[HE]", {{'i', "SA_HeaterThresholdValueX"}, {'i', "SA_HeaterThresholdValueY"}}},
};

const SensorVeltranePRK::ErrorNumber kPRK4474Errors[] = {
    {2, -4, "No distance/target identified"},
    {4, -32, "Laser defective"},
};

// The values of the model's own settings; the rest are the family's.
const SensorVeltranePRK::CommandArgs kPRK4474Commands[] = {
    {20, {{'i', "SP_SSIFormat"}}},  // Set_FormatSSI
    {SensorVeltranePRK::SetMeasureWindow, {{'f', "SP_WindowMin"}, {'f', "SP_WindowMax"}}},
    {82, {{'i', "SP_PilotLaser"}}},                                                // Set_PilotLaser
    {92, {{'i', "SP_HeaterThresholdValueX"}, {'i', "SP_HeaterThresholdValueY"}}},  // Set_HeaterThreshold
};

// The echo answers of the model's own commands; the rest are the family's.
const SensorVeltranePRK::EchoAnswer kPRK4474Answers[] = {
    {20, 21, {{'i', "SA_SSIFormat"}}},  // Set_FormatSSI, Get_FormatSSI
    {SensorVeltranePRK::SetMeasureWindow,
     SensorVeltranePRK::GetMeasureWindow,
     {{'d', "SA_WindowMin"}, {'d', "SA_WindowMax"}}},
    {SensorVeltranePRK::SetMeasFreq, SensorVeltranePRK::GetMeasFreq, {{'i', "SA_MeasFrequency"}}},
    {82, 83, {{'i', "SA_PilotLaser"}}},                                                // Set_PilotLaser, Get_PilotLaser
    {92, 93, {{'i', "SA_HeaterThresholdValueX"}, {'i', "SA_HeaterThresholdValueY"}}},  // the heater threshold
};

// The middle one of the three: two frame periods, but 10 ms at least and
// no more than the wait.
double StreamWait4474(double waitMs, double rate)
{
    // Adding all three and taking away the smallest and the largest leaves the middle one. With a
    // wait of 100 ms, 1000 frames per second give 2.5 ms and the result is 10; 50 per second give
    // 40.5 and the result is 40.5; 10 per second give 200.5 and the result is 100.
    const double periods = 2000.0 / rate + 0.5;
    const double lowest = std::min({waitMs, 10.0, periods});
    const double highest = std::max({waitMs, 10.0, periods});
    return waitMs + 10.0 + periods - lowest - highest;
}

VeltraneStream::Format4474 CurrentFormat(const SensorPRK4474& s)
{
    // The settings are copied once, so that a whole conversion works with one set of values even
    // when a command changes the members while it runs.
    VeltraneStream::Format4474 f;
    f.format = s.m_OutputFormat.load();
    f.content = s.m_OutputContent.load();
    f.terminator = s.m_TerminationChar.load();
    f.speed = s.SpeedActive();
    return f;
}

// ReadAnswer hands these commands to ReadOwnAnswer and the rest to the family. A command added
// here needs its own case there as well, because the default branch of that switch reads the
// answer of a cold start.
const SCmd_t kPRK4474OwnAnswers[] = {
    SensorVeltranePRK::DistanceTriggered, SensorVeltranePRK::SpeedTracking,    SensorVeltranePRK::StopTracking,
    SensorVeltranePRK::GetInfo,           SensorVeltranePRK::GetAllParameters, SensorVeltranePRK::ResetParameters,
    SensorVeltranePRK::TriggerColdStart,
};

int FrameType4474(SensorVeltranePRK& sensor, const XJBinaryBuffer& line)
{
    return VeltraneStream::GetFrameType4474(sensor.m_OutputFormat.load(), line);
}

VeltraneStream::ConvertResult Convert4474(SensorVeltranePRK& sensor, const uint8* data, int32 length,
                                          XJBinaryBuffer& out)
{
    // The cast holds because kPRK4474Model, the one table that names this callback, is passed to
    // the base by the constructor of SensorPRK4474 alone.
    return VeltraneStream::Convert4474(CurrentFormat(static_cast<SensorPRK4474&>(sensor)), data, length, out);
}

// The model's own lines come before the module's.
const SensorVeltranePRK::Model kPRK4474Model = {"SensorPRK4474",
                                                kPRK4474Autostart,
                                                kPRK4474Lines,
                                                &SensorVeltranePRK::kModuleLines,
                                                kPRK4474Commands,
                                                kPRK4474Answers,
                                                kPRK4474Errors,
                                                true,
                                                true,
                                                2000.0,
                                                kPRK4474OwnAnswers,
                                                FrameType4474,
                                                Convert4474,
                                                3,
                                                true};

}  // namespace

SensorPRK4474::SensorPRK4474(XJLogFileList& parentLogs) : SensorVeltranePRK(parentLogs, kPRK4474Model) {}

void SensorPRK4474::InitModel()
{
    // The module may still be streaming distances from an earlier session. Assuming so makes
    // PrepareSending put a StopTracking in front of the first command, whose answer would
    // otherwise arrive mixed with measurements.
    m_DistanceTracking.store(true);
    m_SpeedMeasure.store(false);
    m_SpeedTracking.store(false);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorPRK4474::Init",
                     "set m_DistanceTracking= true, m_SpeedMeasure= m_SpeedTracking= false");
    // Zero means that the average is not known yet; CalcDatarate then reports a rate of 0 instead
    // of dividing by it.
    m_Average.store(0);
}

// ---------------------------------------------------------------------------
// Rates, frames and values.

double SensorPRK4474::CalcDatarate()
{
    static const char* const kLocation = "SensorPRK4474::CalcDatarate";
    const bool distance = m_DistanceTracking.load();
    const bool speed = m_SpeedTracking.load();
    const int32 average = m_Average.load();
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, m_DistanceTracking= %s, m_SpeedTracking= %s, m_Average= %d",
                     static_cast<void*>(this), BoolToText(distance), BoolToText(speed), int(average));
    // The rate stays 0 while neither tracking mode runs; a single SpeedMeasure does not count as a
    // stream. With 2000 samples per second and an average of 10, distance tracking gives 200
    // frames per second and speed tracking 200 / 25 = 8.
    double rate = 0.0;
    if (distance || speed) {
        rate = average > 0 ? m_Samplerate.load() / double(average) : 0.0;
        if (speed) {
            rate /= 25.0;
        }
    }
    return SetDesiredDatarate(rate, kLocation);
}

int32 SensorPRK4474::ValueOutputIndex(int32 valueIndex)
{
    return VeltraneStream::OutputIndex4474(valueIndex, m_OutputContent.load(), SpeedActive());
}

int32 SensorPRK4474::BytesPerFrameFromSensor()
{
    return VeltraneStream::BytesPerFrame4474(m_OutputFormat.load(), m_OutputContent.load(), SpeedActive());
}

// Overrides the family's count, which knows the output content alone: with speed active, a frame
// carries a speed value in front of the others.
int32 SensorPRK4474::ValsPerFrameFromSensor()
{
    return VeltraneStream::ValuesPerFrame4474(m_OutputContent.load(), SpeedActive());
}

ERR_CODE SensorPRK4474::GetTransmittedDataInfo(ParamExchange& params)
{
    const int32 content = m_OutputContent.load();
    const int32 format = m_OutputFormat.load();
    const double factor = m_ScalingFactor.load();
    double low = -5000.0;
    double high = 5000.0;
    // The limits depend on the output format: format 2 spans -2^19 to 2^19 - 1 thousandths, format
    // 1 starts at -2^20 thousandths, and other formats keep the range of 5000 either way.
    if (format == 2) {
        low = -524.288;
        high = 524.287;
    } else if (format == 1) {
        low = -1048.576;
        high = 5000.0;
    }
    // With a scaling factor other than 1 the numbers are no longer metres or metres per second, so
    // the unit is left empty.
    const bool unitless = factor != 1.0;
    // Counts the values in frame order, starting at 1. With speed active and content 3, speed is
    // 1, distance 2, signal strength 3 and temperature 4; without speed, distance moves up to 1.
    int32 n = 0;
    if (SpeedActive()) {
        AddTransmittedValueInfo(params, ++n, 0, 1, "Error values", "Speed (scaled)", "", unitless ? "" : "m/s", "", 0.0,
                                4.0, 2.0 * factor, low, high);
    }
    if (content >= 0 && content <= 3) {
        AddTransmittedValueInfo(params, ++n, 1, 1, "Error values", "Distance (scaled)", "", unitless ? "" : "m", "",
                                0.0, 4.0, 2.0 * factor, low, high);
        if (content == 1 || content == 3) {
            AddTransmittedValueInfo(params, ++n, 2, 0, "-", "Signal strength (scaled)", "", "", "", 0.0, 0.0, 0.0, 0.0,
                                    6000.0);
        }
        if (content == 2 || content == 3) {
            AddTransmittedValueInfo(params, ++n, 3, 0, "-", "Temperature (scaled)", "",
                                    "\xC2\xB0"
                                    "C",
                                    "", 0.0, 0.0, 5.0, -50.0, 150.0);
        }
    } else if (n > 0) {
        // Without a known content the frame carries no values at all.
        n = 0;
    }
    params.SetParameter("IA_ValuesPerFrame", int32_t(n), true);
    return ZKSensor::GetTransmittedDataInfo(params);
}

// ---------------------------------------------------------------------------
// Commands.

ERR_CODE SensorPRK4474::PrepareSending(ParamExchange& params, SCmd_t cmdIdx)
{
    static const char* const kLocation = "SensorPRK4474::PrepareSending";
    KeepDataAtStop(params, cmdIdx);
    // This refusal comes before any flag is changed or anything is sent, so a rejected command
    // leaves the speed stream and its frame layout as they are.
    if (m_SpeedTracking.load() && cmdIdx != StopTracking) {
        return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_COMMAND, kLocation,
                                         "Sensor is in mode SpeedTracking (VT), only command StopTracking is allowed");
    }
    // SpeedMeasure delivers a single result, so its flag lasts until the next command of any kind.
    // If it stayed set, the converter would go on expecting a speed value at the head of later
    // distance frames.
    if (m_SpeedMeasure.load()) {
        m_SpeedMeasure.store(false);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "m_SpeedMeasure==true, set m_SpeedMeasure= false");
        ApplyParam::MarkOutputChanged(*this);
    }
    // Leaving out StopTracking itself keeps the stop from asking for another stop before it. When
    // the stop fails, the command is not sent, since its answer could not be told apart from the
    // stream.
    if (m_DistanceTracking.load() && cmdIdx != StopTracking) {
        const ERR_CODE r =
            StopTrackingFirst(params, kLocation, "m_DistanceTracking==true, send command StopTracking", false);
        if (r != 0) {
            return r;
        }
    }
    // The flag is set before the command goes out, because the reader thread converts the first
    // frames as soon as they arrive and must already expect the leading speed value.
    if (cmdIdx == SpeedMeasure) {
        m_SpeedMeasure.store(true);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "command SpeedMeasure (VM), set m_SpeedMeasure= true");
        ApplyParam::MarkOutputChanged(*this);
        SetSensorDataChanged(params);
    } else if (cmdIdx == SpeedTracking) {
        m_SpeedTracking.store(true);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "command SpeedTracking (VT), set m_SpeedTracking= true");
        ApplyParam::MarkOutputChanged(*this);
        SetSensorDataChanged(params);
    }
    return SensorVeltranePRK::PrepareSending(params, cmdIdx);
}

ERR_CODE SensorPRK4474::ReadOwnAnswer(ParamExchange& params, SCmd_t idx, AnswerWait& wait, const char* location)
{
    HWInterface* cmd = CmdHWDev();
    int offset = 0;
    switch (idx) {
    case StopTracking:
        return StopWait(params, wait, location, StreamWait4474, m_SpeedTracking.load() || m_DistanceTracking.load());
    case SpeedTracking: {
        params.SetParameter("SA_CompleteAnswer", XJStringA(), true);
        // Bytes already there started the stream; they are its first
        // frames and stay for the data path.
        const int r = cmd->m_RingBuffer.BufferFilled() > 0
                          ? 0
                          : cmd->WaitForData(XJBinaryBuffer("\r", 1), &wait.timeout, &offset, false, true, false);
        // ERR_NO_ANSWER_RECEIVED is accepted here like a found CR, and the error it left at the
        // interface is cleared so that it does not fail the next command.
        if (r == 0 || r == ERR_NO_ANSWER_RECEIVED) {
            cmd->ClearHWError();
            return LogTimeoutAndLeave(params, location, "(VT)", wait.complete, wait.timeout);
        }
        // PrepareSending set the flag in advance. It has to be taken back when the stream does not
        // start, or else every command but StopTracking would be refused from now on.
        m_SpeedTracking.store(false);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location,
                         "command SpeedTracking (VT) failed, set m_SpeedTracking= false");
        ApplyParam::MarkOutputChanged(*this);
        SetSensorDataChanged(params);
        return OnReadAnswerError(params, r, "Waiting for any answer after (VT)", nullptr);
    }
    case DistanceTriggered: {
        const ERR_CODE r =
            WaitSteps(params, wait,
                      {{"external trigger on ...\r\n", true, "Waiting for 'external trigger on ...<CRLF>'"}}, offset);
        // 25 is the length of the whole answer: 23 characters of text and CR LF.
        return r != 0 ? r : FinishAnswer(params, wait, 25, location);
    }
    case GetInfo: {
        static const char* const kTexts[] = {"PRK4474", "LDM301"};
        return ReadIdentification(params, wait, kTexts, "Waiting for 'PRK4474' or 'LDM301'", location);
    }
    case GetAllParameters:
    case ResetParameters: {
        // Everything in front of "measure frequency" is dropped, so the offsets found below count
        // from the start of the parameter list.
        int r = WaitText(params, wait, "measure frequency", true, false, &offset);
        if (r != 0) {
            return OnReadAnswerError(params, r, "Waiting for 'measure frequency'", nullptr);
        }
        r = WaitText(params, wait, "heater threshold levels", false, false, &offset);
        if (r == ERR_TIMEOUT_READING_FROM_SENSOR) {
            // A module without heater ends its list with the autostart line.
            cmd->ClearHWError();
            // The list has been received by now, so the search for its last line starts again at
            // the front and gets just the time that is left, with a negative rest raised to 0.
            offset = 0;
            double atOnce = wait.timeout > 0.0 ? wait.timeout : 0.0;
            r = cmd->WaitForData(XJBinaryBuffer("autostart command", -1), &atOnce, &offset, false, wait.checkNoAnswer,
                                 false);
            wait.timeout = atOnce;
            if (r != 0) {
                return OnReadAnswerError(params, r, "Waiting for 'autostart command'", nullptr);
            }
        } else if (r != 0) {
            return OnReadAnswerError(params, r, "Waiting for 'autostart command'", nullptr);
        }
        const ERR_CODE e =
            WaitSteps(params, wait, {{"\r\n", false, "Waiting for <CRLF> after 'autostart command'"}}, offset);
        // The offset points at the CR of the last line, so two more bytes take in its CR LF: a CR
        // at 400 makes an answer of 402 bytes.
        return e != 0 ? e : FinishAnswer(params, wait, offset + 2, location);
    }
    default:  // Trigger_ColdStart
        return ReadColdStart(params, wait, "wait...\r\n", "Waiting for 'wait...<CRLF>' after reset device", location);
    }
}

ERR_CODE SensorPRK4474::ApplySensorParams(ParamExchange& params)
{
    static const char* const kLocation = "SensorPRK4474::ApplySensorParams";
    XJStringA classFuncParam;
    const SCmd_t idx = FormatApplyParams(classFuncParam, params, "SensorPRK4474");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"SensorPRK4474\")");

    const bool all = idx == GetAllParameters || idx == ResetParameters;
    switch (idx) {
    case DistanceTracking:
        SetDistanceTracking(true, kLocation, "m_DistanceTracking= true (from command DistanceTracking (DT))");
        break;
    case SpeedTracking:
        m_SpeedTracking.store(true);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "m_SpeedTracking= true (from command SpeedTracking (VT))");
        SetArrivingMode(TimestampHelper::Continuous, kLocation);
        break;
    case StopTracking:
        m_SpeedTracking.store(false);
        // The change is marked here because SetArrivingMode marks it just when the arriving mode
        // differs, while clearing the speed flag alters the frame layout in either case.
        ApplyParam::MarkOutputChanged(*this);
        SetDistanceTracking(false, kLocation,
                            "m_DistanceTracking= m_SpeedTracking= false (from command StopTracking <ESC>)");
        break;
    default:
        break;
    }
    const ERR_CODE stream =
        ApplyStreamMembers(params, classFuncParam, idx, 10000, "m_Samplerate= %.3f (from SA_MeasFrequency)", 30000);
    if (stream != 0) {
        return stream;
    }
    if (idx == SetScaleFactor) {
        APPLY_DBL_PARAM(params, "SP_ScaleFactor", m_ScalingFactor, -DBL_MAX, DBL_MAX, "m_ScalingFactor= %g (from ",
                        ApplyParam::Output)
        ENDIF
    }
    // SA_ScaleFactor is applied after SP_ScaleFactor, so the value the sensor reported wins over
    // the one that was requested. The parameter lists of GetAllParameters and ResetParameters
    // carry the factor too.
    if (all || idx == GetScaleFactor || idx == SetScaleFactor) {
        APPLY_DBL_PARAM(params, "SA_ScaleFactor", m_ScalingFactor, -DBL_MAX, DBL_MAX, "m_ScalingFactor= %g (from ",
                        ApplyParam::Output)
        ENDIF
    }
    return ZKSensor::ApplySensorParams(params);
}

// ---------------------------------------------------------------------------
// Stream.

bool SensorPRK4474::ExtractBinaryFrame(XJBinaryBuffer& piece, const XJBinaryBuffer& pending, int32& position)
{
    // The frame length is asked for format 2 whatever the current setting is, since this path
    // handles binary frames. Pieces other than a frame or a text line end the conversion with
    // false.
    const VeltraneStream::Format4474 f = CurrentFormat(*this);
    const int kind = VeltraneStream::ExtractBinaryFrame4474(piece, pending.c_buf(), pending.GetLength(), position,
                                                            VeltraneStream::BytesPerFrame4474(2, f.content, f.speed),
                                                            VeltraneStream::TerminationString(f.terminator), m_Dropped);
    return kind == VeltraneStream::PieceFrame || kind == VeltraneStream::PieceLine;
}

void SensorPRK4474::AppendBinaryValue(XJBinaryBuffer& out, const XJBinaryBuffer& piece, int32& position, uint8 tag)
{
    VeltraneStream::AppendBinaryValue4474(out, piece.c_buf(), position, tag);
}
