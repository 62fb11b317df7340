/*
 * Adapts the shared Veltrane PRK driver to one rangefinder model: constant tables describe
 * keywords, values and echo answers, and the overridden methods handle what a table cannot
 * express. PrepareSending stops a running stream, BuildCommand makes the command's arguments,
 * ReadOwnAnswer waits for the special answers, InterpretAnswer turns them into parameters and
 * ApplySensorParams keeps the results in members. The kept measure mode and time give the sample
 * rate, and the mode also tells whether the next command must stop a stream first. Converted
 * records and raw text lines can share the ring buffer, so dropped data are counted in frames of
 * both kinds.
 */
#include "Src/Sensors/OwnProtocol/VeltranePRK/SensorPRK442x.h"

#include "Base/DriverUtil.h"
#include "Src/Core/SensorApplyParams.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/OwnProtocol/VeltranePRK/VeltraneStream.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cstring>
#include <iterator>

NIVORA_REGISTER_SENSOR_CLASS(SensorPRK442x::kType, SensorPRK442x);

namespace {

// The frames in bytes of the stream: whole records, and the lines that
// stayed text while a command ran, one frame each (a line cut off at the
// end too).
int32 StreamFramesIn(const uint8* data, int32 length, int32 frameLength)
{
    // Walks the block once, at each position trying a whole record first and a text line second.
    // Both callers rule out a frameLength of 0 or less, with which the record step would not move
    // forward.
    int32 frames = 0;
    int32 at = 0;
    while (at < length) {
        if (VeltraneStream::RecordFramesAt(data, length, at, frameLength) > 0) {
            ++frames;
            at += frameLength;
            continue;
        }
        const void* end = std::memchr(data + at, '\r', size_t(length - at));
        // A line ends after its CR, or at the end of the block if there is none. For "D 1.23" with
        // CR LF the CR is at 6, so next is 7, one frame is counted, and the LF at 7 is skipped to
        // reach 8.
        const int32 next = end ? int32(static_cast<const uint8*>(end) - data) + 1 : length;
        // The LF of a CR LF line may stand alone at the head of a block.
        const bool blank = next - at == 1 && data[at] == '\n';
        // A lone CR is an empty line and does not count; a single byte that is neither CR nor LF
        // is the start of a cut-off line and does.
        if (!blank && (next - at > 1 || data[at] != '\r')) {
            ++frames;
        }
        at = next;
        if (at < length && data[at] == '\n') {
            ++at;
        }
    }
    return frames;
}

const char* const kPRK442xAutostart[] = {"DT", "DS", "DW", "DX", "DF", "DM", "TP", "ID", "LO"};
// Indexed by SP_OutputFormat, so the order is the numbering: 0 is 'd', 1 is 'h', 3 is 's'. The 'b'
// keeps 's' at index 3, although BuildCommand refuses the value 2.
const char kFormatLetters[] = {'d', 'h', 'b', 's'};

// The way back from the sensor's letter to the number used in kFormatLetters, in either case.
// Letters other than d, h and s, 'b' included, give -1.
int32 FormatOfLetter(char c)
{
    switch (c) {
    case 'd':
    case 'D':
        return 0;
    case 'h':
    case 'H':
        return 1;
    case 's':
    case 'S':
        return 3;
    default:
        return -1;
    }
}

bool ReadFormatLetter(const XJStringA& part, ParamExchange& paramsOut)
{
    paramsOut.SetParameter("SA_OutputFormat", int32_t(FormatOfLetter(part.GetAt(0))), true);
    return false;
}

using Line = SensorVeltranePRK::ParameterLine;
// Links the tag of each line in the parameter listing with the answer parameters found there,
// several of them in the order of the line. Only [SD] needs a reader function, because its letter
// has to become a number.
const Line kPRK442xLines[] = {
    {"[SA]", {{'i', "SA_Average"}}},
    {"[SD]", {}, ReadFormatLetter},
    {"[ST]", {{'i', "SA_MeasureTime"}}},
    {"[SF]", {{'d', "SA_ScaleFactor"}}},
    {"[SE]", {{'i', "SA_ErrorMode"}}},
    {"[AC]", {{'d', "SA_AlarmStart"}}},
    {"[AH]", {{'d', "SA_AlarmHysteresis"}}},
    {"[AW]", {{'d', "SA_AlarmWidth"}}},
    {"[RB]", {{'d', "SA_RangeBegin"}}},
    {"[RE]", {{'d', "SA_RangeEnd"}}},
    {"[RM]", {{'i', "SA_PrecedingValues"}, {'d', "SA_ValidRange"}, {'i', "SA_InvalidValues"}}},
    {"[TD]", {{'i', "SA_TriggerDelay"}, {'i', "SA_TriggerEdge"}}},
    {"[TM]", {{'i', "SA_AutostartTrigger"}, {'i', "SA_AutostartEdge"}}},
    {"[BR]", {{'i', "SA_SensorBaudrate"}}},
    {"[AS]", {{'a', "SA_AutostartCommand"}}},
    {"[OF]", {{'d', "SA_Offset"}}},
};

// The values of the model's own settings; the rest are the family's.
const SensorVeltranePRK::CommandArgs kPRK442xCommands[] = {
    {SensorVeltranePRK::SetRemovalMeasVal,
     {{'i', "SP_PrecedingValues"}, {'g', "SP_ValidRange"}, {'i', "SP_InvalidValues"}}},
    {SensorVeltranePRK::SetAlarmStart, {{'g', "SP_AlarmStart"}}},
    {SensorVeltranePRK::SetAlarmHysteresis, {{'g', "SP_AlarmHysteresis"}}},
    {SensorVeltranePRK::SetAlarmWidth, {{'g', "SP_AlarmWidth"}}},
    {SensorVeltranePRK::SetRangeBegin4mA, {{'g', "SP_RangeBegin"}}},
    {SensorVeltranePRK::SetRangeEnd20mA, {{'g', "SP_RangeEnd"}}},
    {SensorVeltranePRK::SetMeasureTime, {{'i', "SP_MeasureTime"}}},
    {SensorVeltranePRK::SetTriggerMode, {{'i', "SP_AutostartTrigger"}, {'i', "SP_AutostartEdge"}}},
};

// The echo answers of the model's own commands; the rest are the family's.
const SensorVeltranePRK::EchoAnswer kPRK442xAnswers[] = {
    {SensorVeltranePRK::SetRemovalMeasVal,
     SensorVeltranePRK::GetRemovalMeasVal,
     {{'i', "SA_PrecedingValues"}, {'d', "SA_ValidRange"}, {'i', "SA_InvalidValues"}}},
    {SensorVeltranePRK::SetAlarmStart, SensorVeltranePRK::SetAlarmStart + 1, {{'d', "SA_AlarmStart"}}},
    {SensorVeltranePRK::SetAlarmHysteresis, SensorVeltranePRK::SetAlarmHysteresis + 1, {{'d', "SA_AlarmHysteresis"}}},
    {SensorVeltranePRK::SetAlarmWidth, SensorVeltranePRK::SetAlarmWidth + 1, {{'d', "SA_AlarmWidth"}}},
    {SensorVeltranePRK::SetRangeBegin4mA, SensorVeltranePRK::SetRangeBegin4mA + 1, {{'d', "SA_RangeBegin"}}},
    {SensorVeltranePRK::SetRangeEnd20mA, SensorVeltranePRK::SetRangeEnd20mA + 1, {{'d', "SA_RangeEnd"}}},
    {SensorVeltranePRK::SetMeasureTime, SensorVeltranePRK::GetMeasureTime, {{'i', "SA_MeasureTime"}}},
    {SensorVeltranePRK::SetTriggerDelay,
     SensorVeltranePRK::GetTriggerDelay,
     {{'i', "SA_TriggerDelay"}, {'i', "SA_TriggerEdge"}}},
    {SensorVeltranePRK::SetTriggerMode,
     SensorVeltranePRK::GetTriggerMode,
     {{'i', "SA_AutostartTrigger"}, {'i', "SA_AutostartEdge"}}},
};

// Commands whose answers are awaited in ReadOwnAnswer. The two parameter listings have no case of
// their own there and share its default branch, so a command added here without a case would wait
// for the texts of a listing.
const SCmd_t kPRK442xOwnAnswers[] = {
    SensorVeltranePRK::DistanceTriggered, SensorVeltranePRK::StopTracking,     SensorVeltranePRK::CurrentDistAsOffset,
    SensorVeltranePRK::GetInfo,           SensorVeltranePRK::GetAllParameters, SensorVeltranePRK::ResetParameters,
    SensorVeltranePRK::GetTemperature,
};

// Whether a command is running changes how a line is classified, so the command depth is read anew
// for each line.
int FrameType442x(SensorVeltranePRK& sensor, const XJBinaryBuffer& line)
{
    return VeltraneStream::GetFrameType442x(line, sensor.m_SensorCommandDepth.load() > 0);
}

// Output content and command depth are read at each call, so a change of either takes effect with
// the next block that is converted.
VeltraneStream::ConvertResult Convert442x(SensorVeltranePRK& sensor, const uint8* data, int32 length,
                                          XJBinaryBuffer& out)
{
    return VeltraneStream::Convert442x(sensor.m_OutputContent.load(), sensor.m_SensorCommandDepth.load() > 0, data,
                                       length, out);
}

// The initialisers go by position, so their order must follow the Model structure. This model
// gives no second line table (nullptr) and no error numbers of its own (the empty braces).
const SensorVeltranePRK::Model kPRK442xModel = {"SensorPRK442x",
                                                kPRK442xAutostart,
                                                kPRK442xLines,
                                                nullptr,
                                                kPRK442xCommands,
                                                kPRK442xAnswers,
                                                {},
                                                false,
                                                false,
                                                50.0,
                                                kPRK442xOwnAnswers,
                                                FrameType442x,
                                                Convert442x,
                                                2,
                                                false};

// Two frame periods at the least.
double StreamWait442x(double waitMs, double rate)
{
    // The rate is in Hz and the wait in milliseconds, so 2000 / rate is two periods: 200 ms at 10
    // Hz, 40 ms at 50 Hz. The given wait applies if it is longer.
    const double periods = 2000.0 / rate;
    return periods > waitMs ? periods : waitMs;
}

}  // namespace

SensorPRK442x::SensorPRK442x(XJLogFileList& parentLogs) : SensorVeltranePRK(parentLogs, kPRK442xModel) {}

void SensorPRK442x::InitModel()
{
    // -1 means not yet known. PrepareSending then sends no stop, as it asks for a mode above 0,
    // and CalcSamplerate gives 0 until a tracking command has been applied.
    m_MeasureMode = -1;
    m_MeasureTime = -1;
}

double SensorPRK442x::CalcSamplerate()
{
    // m_MeasureMode holds the index of the tracking command as stored by ApplySensorParams, so the
    // case numbers must stay equal to those command indexes. Without tracking (0 or -1) the rate
    // is 0.
    double rate = 0.0;
    switch (m_MeasureMode) {
    case 1:
        // The period grows with the measure time: a time of 2 gives 1000 / 480, about 2.08 Hz. The
        // test keeps out both the unknown -1 and a 0, which the applied range allows, and the cast
        // to double keeps a large time from overflowing in the product.
        rate = m_MeasureTime > 0 ? 1000.0 / (double(m_MeasureTime) * 240.0) : 0.0;
        break;
    case 2:
        // The same rule with a shorter period: a measure time of 2 gives 1000 / 300, about 3.33
        // Hz.
        rate = m_MeasureTime > 0 ? 1000.0 / (double(m_MeasureTime) * 150.0) : 0.0;
        break;
    case 3:
        rate = 10.0;
        break;
    case 4:
        rate = 50.0;
        break;
    default:
        break;
    }
    m_Samplerate.store(rate);
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, "SensorPRK442x::CalcSamplerate",
                     "this= %lpPtr, m_MeasureMode= %d, m_MeasureTime= %d, return m_Samplerate (%.3f)",
                     static_cast<void*>(this), int(m_MeasureMode), int(m_MeasureTime), rate);
    return rate;
}

int32 SensorPRK442x::MaxValuesPerFrame()
{
    // The upper limit for all formats, distance and signal strength; the number in use at the
    // moment is told by GetTransmittedDataInfo.
    return 2;
}

int32 SensorPRK442x::ValueOutputIndex(int32 valueIndex)
{
    // Only the second value, and only while signal strength is sent, has index 1. The distance and
    // any index out of range give 0.
    return valueIndex == 1 && m_OutputContent.load() == 1 ? 1 : 0;
}

int32 SensorPRK442x::BytesPerFrameFromSensor()
{
    // Text lines end at a CR and not after a fixed count, so no length is given here. Counting in
    // this class uses BytesPerFrameInRingBuffer, the length of a converted record.
    return 0;
}

ERR_CODE SensorPRK442x::GetTransmittedDataInfo(ParamExchange& params)
{
    const double factor = m_ScalingFactor.load();
    // The unit is metres only with a scale factor of exactly 1; with any other factor the number
    // is no longer in metres and the unit stays empty. A factor of 1000 turns the 0.2 into 200.
    AddTransmittedValueInfo(params, 1, 1, 1, "Error values", "Distance (scaled)", "", factor == 1.0 ? "m" : "", "", 0.0,
                            64.0, 0.2 * factor, -VeltraneStream::kFloatMax, VeltraneStream::kFloatMax);
    int32 n = 1;
    // Content 1 is set by ApplyOutputFormat for format 3 only; then n becomes 2 and
    // IA_ValuesPerFrame follows.
    if (m_OutputContent.load() == 1) {
        AddTransmittedValueInfo(params, ++n, 2, 0, "-", "Signal strength (scaled)", "", "", "", 0.0, 0.0, 0.0, 0.0,
                                6000.0);
    }
    params.SetParameter("IA_ValuesPerFrame", int32_t(n), true);
    return ZKSensor::GetTransmittedDataInfo(params);
}

// ---------------------------------------------------------------------------
// Commands.

ERR_CODE SensorPRK442x::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    static const char* const kLocation = "SensorPRK442x::BuildCommand";
    XJStringA keyword;
    const SCmd_t idx = FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange, &cmdStr)");
    XJStringA args;
    // Tells FinishModelCommand whether the switch has dealt with the command. It is cleared only
    // in the default branch, where args stays empty.
    bool own = true;
    switch (idx) {
    case SetOutputFormat: {
        // The value 2 is refused by name before the range check, because the range 0 to 3 has to
        // include 3 and would let 2 pass.
        const ParamExchange::Entry* given = params.FindParameter("SP_OutputFormat", ParamExchange::INT32);
        if (given && given->GetInt() == 2) {
            return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation,
                                             "Parameter 'SP_OutputFormat' (2) is not supported!");
        }
        const int32 format = params.ExtractParameter("SP_OutputFormat", int32_t(0), int32_t(3), m_SensorErrorMsg);
        args = kFormatLetters[format];
        break;
    }
    case CurrentDistAsOffset:
        // This command waits for a whole measurement to arrive and not just for an echo, hence the
        // long timeout.
        SetInternalAnswerTimeout(params, 60000.0, 0);
        break;
    case SetTriggerDelay: {
        const int32 delay = params.ExtractParameter("SP_TriggerDelay", int32_t(0), int32_t(9999), m_SensorErrorMsg);
        const int32 edge = params.ExtractParameter("SP_TriggerEdge", int32_t(0), int32_t(1), m_SensorErrorMsg);
        // Both values go into one argument text, the delay first: a delay of 100 with edge 1 gives
        // "100 1".
        args.Format("%d %d", int(delay), int(edge));
        break;
    }
    case GetInfo: {
        HWInterface* cmd = CmdHWDev();
        const int32 baudrate = cmd ? cmd->GetBaudrate() : 0;
        // The info text is long, so its timeout follows the line speed: 3250 at 9600 baud, 1625 at
        // 19200. Without a device or a known baud rate 13000 is used, which is the result for 2400
        // baud.
        SetInternalAnswerTimeout(params, baudrate > 0 ? 3.12e7 / double(baudrate) : 13000.0, 0);
        break;
    }
    case GetAllParameters:
    case ResetParameters:
        SetInternalAnswerTimeout(params, 6000.0, 0);
        break;
    default:
        own = false;
        break;
    }
    return FinishModelCommand(params, command, own, keyword, args);
}

ERR_CODE SensorPRK442x::PrepareSending(ParamExchange& params, SCmd_t cmdIdx)
{
    static const char* const kLocation = "SensorPRK442x::PrepareSending";
    // Comes before the stop below, which can already change what the ring buffer holds.
    KeepDataAtStop(params, cmdIdx);
    // A tracking sensor has to be stopped before it gets another command. StopTracking itself is
    // left out, as it would otherwise ask for a stop before the stop.
    if (m_MeasureMode > 0 && cmdIdx != StopTracking) {
        const ERR_CODE r = StopTrackingFirst(params, kLocation, "m_MeasureMode>0, send command StopTracking", false);
        if (r != 0) {
            return r;
        }
        ErrorMsgNoError ignored;
        // Counting is needed only if stream lines ran into the command and the buffer is about to
        // be cleared. A missing IP_ClearRingBuffer counts as true and raises no error.
        if (m_StreamRanIntoCommand.load() && params.ExtractParameterBool("IP_ClearRingBuffer", true, ignored)) {
            // The lines of the stop stayed text: the stream is counted
            // frame by frame before the clear drops it.
            TellStreamDropped(params);
        }
    }
    return SensorVeltranePRK::PrepareSending(params, cmdIdx);
}

void SensorPRK442x::TellStreamDropped(ParamExchange& params)
{
    HWInterface* cmd = CmdHWDev();
    const int32 frameLength = BytesPerFrameInRingBuffer();
    // Stream data lie in the command device's buffer only if it is the data device too. Without a
    // frame length nothing can be counted, and the buffer stays untouched.
    if (!cmd || cmd != DataHWDev() || frameLength <= 0) {
        return;
    }
    const int filled = cmd->m_RingBuffer.BufferFilled();
    if (filled <= 0) {
        return;
    }
    XJBinaryBuffer bytes;
    int read = 0;
    // Takes the bytes out of the ring buffer, so a second call finds none of them and cannot count
    // the same frames twice.
    cmd->ReadData(bytes.GetBufferSetLength(filled), filled, &read, nullptr, false);
    bytes.SetLength(std::max(read, 0));
    const int32 frames = StreamFramesIn(reinterpret_cast<const uint8*>(bytes.c_str()), bytes.GetLength(), frameLength);
    if (frames > 0) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, "SensorPRK442x::PrepareSending",
                         "%d frames of the stopped stream dropped (%d bytes)", int(frames), int(bytes.GetLength()));
        XJStringA command;
        ErrorMsgNoError ignored;
        params.ExtractParameter("S_Command", command, ignored, false);
        // The loss is given as the size of as many converted records, not as raw bytes, since text
        // lines differ in length. With records of 8 bytes, three lines count as 24 however long
        // they were.
        NoteCommandClear(frames * frameLength, command);
    }
}

int32 SensorPRK442x::RingBytesOfDropped(XJRingBuffer& ring, int32 offset, int32 length)
{
    // Gives the size the dropped bytes would have as whole records, so that dividing by the record
    // length yields the true number of frames. With nothing to drop or no frame length the given
    // length is returned unchanged.
    const int32 frameLength = BytesPerFrameInRingBuffer();
    if (length <= 0 || frameLength <= 0) {
        return length;
    }
    XJBinaryBuffer bytes;
    int32 copied = 0;
    // Only looks at the bytes and leaves them in the ring; fewer than asked may be there, so the
    // buffer is cut to what was copied.
    ring.Peek(bytes.GetBufferSetLength(length), offset, length, &copied);
    bytes.SetLength(std::max(copied, 0));
    // Kept in 64 bits because many very short lines times the record length can exceed 32 bits;
    // the result is capped at INT32_MAX.
    const int64 frames = StreamFramesIn(reinterpret_cast<const uint8*>(bytes.c_str()), bytes.GetLength(), frameLength);
    return int32(std::min<int64>(frames * frameLength, INT32_MAX));
}

ERR_CODE SensorPRK442x::ReadAnswer(ParamExchange& params)
{
    XJStringA keyword;
    const SCmd_t idx = FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");
    // Relies on the tracking commands having consecutive indexes from DistanceTracking to
    // DistanceTracking50Hz.
    if ((idx >= DistanceTracking && idx <= DistanceTracking50Hz) || idx == DistanceMeasure) {
        const ERR_CODE r = SensorVeltranePRK::ReadAnswer(params);
        HWInterface* cmd = CmdHWDev();
        if (r == 0 && cmd) {
            // Lines that came during the command stayed text: they would only
            // cost the frame search its synchronisation. They are the
            // stream's first frames, told as lost.
            TellStreamDropped(params);
        }
        return r;
    }
    return SensorVeltranePRK::ReadAnswer(params);
}

ERR_CODE SensorPRK442x::ReadOwnAnswer(ParamExchange& params, SCmd_t idx, AnswerWait& wait, const char* location)
{
    // Holds where the awaited text was found. FinishAnswer gets the position behind it, so the
    // number added in each branch must be the length of the last text searched for.
    int offset = 0;
    switch (idx) {
    case DistanceTriggered:
        // No answer text is awaited here; the complete answer is set to empty and the wait ends.
        params.SetParameter("SA_CompleteAnswer", XJStringA(), true);
        return LogTimeoutAndLeave(params, location, "(DF)", wait.complete, wait.timeout);
    case StopTracking:
        // StreamWait442x stretches the wait to two frame periods, so that at slow rates a late
        // line of the stream is still caught.
        return StopWait(params, wait, location, StreamWait442x, false);
    case CurrentDistAsOffset: {
        // The data path converts the module's distance line meanwhile.
        ExchangeSensorCommand(false);
        // The search is for a byte of the converted record and not for the CR of the text line.
        // The exchange state is restored before r is looked at, so that the error path leaves it
        // restored as well.
        const int r = WaitText(params, wait, "\xF0", false, false, &offset);
        ExchangeSensorCommand(true);
        if (r != 0) {
            return OnReadAnswerError(params, r, "Waiting for <CR>", nullptr);
        }
        return FinishAnswer(params, wait, offset + 1, location);
    }
    case GetInfo: {
        const ERR_CODE r = WaitSteps(params, wait,
                                     {{"PRK442", true, "Waiting for 'PRK442'"},
                                      {"reset settings\r\n", false, "Waiting for 'reset settings<CRLF>'"}},
                                     offset);
        // "reset settings" has 14 characters and CR LF two more, hence 16.
        return r != 0 ? r : FinishAnswer(params, wait, offset + 16, location);
    }
    case GetTemperature: {
        const ERR_CODE r = WaitSteps(params, wait, {{"\r\n", false, "Waiting for <CRLF>"}}, offset);
        return r != 0 ? r : FinishAnswer(params, wait, offset + 2, location);
    }
    default: {
        // Both parameter listings end up here. The texts are awaited in the order in which they
        // come, and the CR LF is searched only after the last one, because every earlier line has
        // one too.
        int r = WaitText(params, wait, "average value", true, false, &offset);
        if (r == 0) {
            r = WaitText(params, wait, "distance offset", false, false, &offset);
            if (r != 0) {
                return OnReadAnswerError(params, r, "Waiting for 'distance offset'", nullptr);
            }
        } else if (RecoverErrorAnswer(r, params)) {
            // An accepted error answer has no listing, so the search for its CR LF starts from the
            // beginning.
            offset = 0;
        } else {
            return OnReadAnswerError(params, r, "Waiting for 'average value'", nullptr);
        }
        r = WaitText(params, wait, "\r\n", false, false, &offset);
        if (r != 0) {
            return OnReadAnswerError(params, r, "Waiting for <CRLF> after 'distance offset'", nullptr);
        }
        return FinishAnswer(params, wait, offset + 2, location);
    }
    }
}

ERR_CODE SensorPRK442x::InterpretAnswer(ParamExchange& params)
{
    static const char* const kLocation = "SensorPRK442x::InterpretAnswer";
    XJStringA keyword;
    const SCmd_t idx = FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");
    // Only the format letter and the offset measurement need special treatment; the other commands
    // are read by the family's code.
    if (idx != SetOutputFormat && idx != GetOutputFormat && idx != CurrentDistAsOffset) {
        return SensorVeltranePRK::InterpretAnswer(params);
    }
    XJBinaryBuffer answer;
    const char* cursor = nullptr;
    const ERR_CODE checked = CheckedAnswer(params, answer, cursor);
    if (checked != 0) {
        return checked;
    }
    if (idx == CurrentDistAsOffset) {
        float distance = 0.0f;
        // The answer holds the distance as a binary float, copied bytewise because the cursor need
        // not be aligned. The offset is the negated distance: 1.5 gives -1.5.
        std::memcpy(&distance, cursor, 4);
        params.SetParameter("SA_Offset", -double(distance), true);
        return VerifyNoSensorError();
    }
    // This test must stay behind the offset branch: a binary float may begin with a zero byte, as
    // 1.5 does in little-endian order, and would pass for an empty text.
    if (!cursor || !*cursor) {
        return MissingParameter("SA_OutputFormat", kLocation);
    }
    params.SetParameter("SA_OutputFormat", int32_t(FormatOfLetter(*cursor)), true);
    return VerifyNoSensorError();
}

ERR_CODE SensorPRK442x::ApplyOutputFormat(ParamExchange& params, const XJStringA& classFuncParam)
{
    // Takes over the format, then derives the content from it: 1 (with signal strength) for format
    // 3, otherwise 0. The content must be stored after the format, and the value descriptions and
    // output indexes depend on it.
    APPLY_INT_PARAM(params, "SA_OutputFormat", m_OutputFormat, 0, 3, "m_OutputFormat= %d (from ",
                    ApplyParam::OutputUnsaid)
    ENDIF
    m_OutputContent.store(m_OutputFormat.load() == 3 ? 1 : 0);
    ApplyParam::MarkOutputChanged(*this);
    return 0;
}

ERR_CODE SensorPRK442x::ApplySensorParams(ParamExchange& params)
{
    static const char* const kLocation = "SensorPRK442x::ApplySensorParams";
    XJStringA classFuncParam;
    const SCmd_t idx = FormatApplyParams(classFuncParam, params, "SensorPRK442x");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"SensorPRK442x\")");
    switch (idx) {
    case DistanceTracking:
    case DistanceTracking7m:
    case DistanceTracking10Hz:
    case DistanceTracking50Hz:
        // The command index itself is the mode; CalcSamplerate picks the rate by it and
        // PrepareSending sees from it that a stream runs.
        m_MeasureMode = idx;
        m_SettingsChanged.store(true);
        SetArrivingMode(TimestampHelper::Continuous, kLocation);
        break;
    case StopTracking:
        // 0 means known to be stopped, so the next command needs no stop before it.
        m_MeasureMode = 0;
        m_SettingsChanged.store(true);
        SetArrivingMode(TimestampHelper::Stopped, kLocation);
        break;
    case SetOutputFormat:
    case GetOutputFormat:
        SetSensorDataChanged(params);
        if (ApplyOutputFormat(params, classFuncParam) != 0) {
            return m_SensorErrorMsg.GetErrorCode();
        }
        break;
    case SetScaleFactor:
        // The setting takes the factor from the parameter that was sent (SP_), the query below
        // from the sensor's answer (SA_).
        APPLY_DBL_PARAM(params, "SP_ScaleFactor", m_ScalingFactor, -DBL_MAX, DBL_MAX, "m_ScalingFactor= %g (from ",
                        ApplyParam::OutputUnsaid)
        ENDIF
        break;
    case GetScaleFactor:
        APPLY_DBL_PARAM(params, "SA_ScaleFactor", m_ScalingFactor, -DBL_MAX, DBL_MAX, "m_ScalingFactor= %g (from ",
                        ApplyParam::OutputUnsaid)
        ENDIF
        break;
    case SetMeasureTime:
    case GetMeasureTime:
        SetSensorDataChanged(params);
        APPLY_INT_PARAM(params, "SA_MeasureTime", m_MeasureTime, 0, INT_MAX, "m_MeasureTime= %d (from ",
                        ApplyParam::OutputUnsaid)
        ENDIF
        break;
    // A listing brings measure time, format and scale factor together, so all three are taken over
    // here. If the format fails, the scale factor keeps its former value.
    case GetAllParameters:
    case ResetParameters:
        APPLY_INT_PARAM(params, "SA_MeasureTime", m_MeasureTime, 0, INT_MAX, "m_MeasureTime= %d (from ",
                        ApplyParam::OutputUnsaid)
        ENDIF
        if (ApplyOutputFormat(params, classFuncParam) != 0) {
            return m_SensorErrorMsg.GetErrorCode();
        }
        APPLY_DBL_PARAM(params, "SA_ScaleFactor", m_ScalingFactor, -DBL_MAX, DBL_MAX, "m_ScalingFactor= %g (from ",
                        ApplyParam::OutputUnsaid)
        ENDIF
        break;
    default:
        break;
    }
    return ZKSensor::ApplySensorParams(params);
}

// ---------------------------------------------------------------------------
// Stream.
