/*
 * Takes a family of laser rangefinders from command to answer and from stream bytes to ring buffer
 * records; what differs per model comes from the Model tables and virtual methods. A command is
 * looked up in kCommandTable, built as bytes, read by ReadAnswer into SA_CompleteAnswer and turned
 * into SA_ parameters by InterpretAnswer, with model rows searched before family rows. On the data
 * side ProcessReadDataToRingBuffer converts arriving bytes into records and keeps the unconverted
 * rest in m_DriverData. PrepareSending may clear that rest before a command, under the same buffer
 * lock.
 */
#include "Src/Sensors/OwnProtocol/VeltranePRK/SensorVeltranePRK.h"

#include "Base/DriverUtil.h"
#include "Base/XJAutoLock.h"
#include "Src/Core/SensorApplyParams.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/OwnProtocol/VeltranePRK/VeltraneStream.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// The variable tail takes the type codes of the models that know the command, so a row can list
// one, two or three of them.
#define VELTRANE_ROW(name, keyword, index, ...)                                                                        \
    {                                                                                                                  \
        name, keyword, index, 0,                                                                                       \
        {                                                                                                              \
            __VA_ARGS__                                                                                                \
        }                                                                                                              \
    }

const char* const kEscape = "\x1B";

// These commands are answered by measurements instead of an echo. Index 5, DistanceTriggered, is
// left out because it is confirmed by a text first, and 15, StopTracking, because it ends a
// stream.
bool IsStreamIndex(SCmd_t idx)
{
    return (idx >= 1 && idx <= 4) || (idx >= 6 && idx <= 8);
}

// The settings and queries whose answer is the echo, the values and CR LF.
bool IsEchoAnswerIndex(SCmd_t idx)
{
    // The gaps are deliberate: 88 and 89 switch the laser, and 96, 97, 99, 100, 112 and 113 answer
    // with free text or lists. A new command whose index falls outside these ranges, and that no
    // other branch reads, ends as "Unknown command" in ReadFamilyAnswer.
    return (idx >= 9 && idx <= 12) || (idx >= 16 && idx <= 30) || (idx >= 32 && idx <= 43) ||
           (idx >= 48 && idx <= 57) || (idx >= 64 && idx <= 75) || (idx >= 80 && idx <= 83) ||
           (idx >= 90 && idx <= 95) || idx == 98;
}

XJStringA CommandName(ParamExchange& params)
{
    // A missing S_Command gives an empty name, which matches no command, so callers need no check
    // of their own.
    const ParamExchange::Entry* e = params.FindParameter("S_Command", ParamExchange::STRING);
    return e ? e->m_StringValue : XJStringA();
}

}  // namespace

// The index, not the keyword, identifies a command: Set and Get share a keyword, and "ST" stands
// for both the measure time (66, 67) and the selected target (94, 95). Other code relies on the
// numbers through ranges and through Get being Set + 1, so an index cannot be changed here alone.
// The array size is kCommandCount, which has to follow when rows are added or removed; missing
// rows would be filled with zeros.
const SensorCmdEntry SensorVeltranePRK::kCommandTable[SensorVeltranePRK::kCommandCount] = {
    VELTRANE_ROW("DistanceTracking", "DT", 1, 69, 20, 21),
    VELTRANE_ROW("DistanceTracking7m", "DS", 2, 20),
    VELTRANE_ROW("DistanceTracking10Hz", "DW", 3, 20),
    VELTRANE_ROW("DistanceTracking50Hz", "DX", 4, 20),
    VELTRANE_ROW("DistanceTriggered", "DF", 5, 20, 21),
    VELTRANE_ROW("DistanceMeasure", "DM", 6, 69, 20, 21),
    VELTRANE_ROW("SpeedMeasure", "VM", 7, 21),
    VELTRANE_ROW("SpeedTracking", "VT", 8, 21),
    VELTRANE_ROW("StopTracking", kEscape, 15, 69, 20, 21),
    VELTRANE_ROW("Set_TriggerInput", "TI", 9, 69),
    VELTRANE_ROW("Get_TriggerInput", "TI", 10, 69),
    VELTRANE_ROW("Set_TriggerOutput", "TO", 11, 69),
    VELTRANE_ROW("Get_TriggerOutput", "TO", 12, 69),
    VELTRANE_ROW("Set_OutputFormat", "SD", 16, 69, 20, 21),
    VELTRANE_ROW("Get_OutputFormat", "SD", 17, 69, 20, 21),
    VELTRANE_ROW("Set_TerminatingChar", "TE", 18, 69, 21),
    VELTRANE_ROW("Get_TerminatingChar", "TE", 19, 69, 21),
    VELTRANE_ROW("Set_FormatSSI", "SC", 20, 21),
    VELTRANE_ROW("Get_FormatSSI", "SC", 21, 21),
    VELTRANE_ROW("Set_ScaleFactor", "SF", 22, 20, 21),
    VELTRANE_ROW("Get_ScaleFactor", "SF", 23, 20, 21),
    VELTRANE_ROW("Set_UnitBinary", "UB", 29, 69),
    VELTRANE_ROW("Get_UnitBinary", "UB", 30, 69),
    VELTRANE_ROW("Set_Gain", "GN", 56, 69),
    VELTRANE_ROW("Get_Gain", "GN", 57, 69),
    VELTRANE_ROW("Set_Offset", "OF", 24, 69, 20, 21),
    VELTRANE_ROW("Get_Offset", "OF", 25, 69, 20, 21),
    VELTRANE_ROW("CurrentDistAsOffset", "SO", 26, 69, 20, 21),
    VELTRANE_ROW("Set_RemovalMeasVal", "RM", 27, 20),
    VELTRANE_ROW("Get_RemovalMeasVal", "RM", 28, 20),
    VELTRANE_ROW("Set_ErrorMode", "SE", 32, 69, 20, 21),
    VELTRANE_ROW("Get_ErrorMode", "SE", 33, 69, 20, 21),
    VELTRANE_ROW("Set_AlarmStart", "AC", 34, 20),
    VELTRANE_ROW("Get_AlarmStart", "AC", 35, 20),
    VELTRANE_ROW("Set_AlarmHysteresis", "AH", 36, 20),
    VELTRANE_ROW("Get_AlarmHysteresis", "AH", 37, 20),
    VELTRANE_ROW("Set_AlarmWidth", "AW", 38, 20),
    VELTRANE_ROW("Get_AlarmWidth", "AW", 39, 20),
    VELTRANE_ROW("Set_RangeBegin4mA", "RB", 40, 20),
    VELTRANE_ROW("Get_RangeBegin4mA", "RB", 41, 20),
    VELTRANE_ROW("Set_RangeEnd20mA", "RE", 42, 20),
    VELTRANE_ROW("Get_RangeEnd20mA", "RE", 43, 20),
    VELTRANE_ROW("Set_MeasureWindow", "MW", 48, 69, 21),
    VELTRANE_ROW("Get_MeasureWindow", "MW", 49, 69, 21),
    VELTRANE_ROW("Set_AnalogOutLimits", "QA", 50, 69, 21),
    VELTRANE_ROW("Get_AnalogOutLimits", "QA", 51, 69, 21),
    VELTRANE_ROW("Set_Out1Parameters", "Q1", 52, 69, 21),
    VELTRANE_ROW("Get_Out1Parameters", "Q1", 53, 69, 21),
    VELTRANE_ROW("Set_Out2Parameters", "Q2", 54, 69, 21),
    VELTRANE_ROW("Get_Out2Parameters", "Q2", 55, 69, 21),
    VELTRANE_ROW("Set_AverageValue", "SA", 64, 69, 20, 21),
    VELTRANE_ROW("Get_AverageValue", "SA", 65, 69, 20, 21),
    VELTRANE_ROW("Set_MeasureTime", "ST", 66, 69, 20),
    VELTRANE_ROW("Get_MeasureTime", "ST", 67, 69, 20),
    VELTRANE_ROW("Set_TriggerDelay", "TD", 68, 20, 21),
    VELTRANE_ROW("Get_TriggerDelay", "TD", 69, 20, 21),
    VELTRANE_ROW("Set_TriggerMode", "TM", 70, 20),
    VELTRANE_ROW("Get_TriggerMode", "TM", 71, 20),
    VELTRANE_ROW("Set_Baudrate", "BR", 72, 69, 20, 21),
    VELTRANE_ROW("Get_Baudrate", "BR", 73, 69, 20, 21),
    VELTRANE_ROW("Set_Autostart", "AS", 74, 69, 20, 21),
    VELTRANE_ROW("Get_Autostart", "AS", 75, 69, 20, 21),
    VELTRANE_ROW("Set_MeasFreq", "MF", 80, 69, 21),
    VELTRANE_ROW("Get_MeasFreq", "MF", 81, 69, 21),
    VELTRANE_ROW("Set_PilotLaser", "PL", 82, 21),
    VELTRANE_ROW("Get_PilotLaser", "PL", 83, 21),
    VELTRANE_ROW("Set_TimeCalibration", "TC", 90, 69),
    VELTRANE_ROW("Get_TimeCalibration", "TC", 91, 69),
    VELTRANE_ROW("Set_HeaterThreshold", "HE", 92, 21),
    VELTRANE_ROW("Get_HeaterThreshold", "HE", 93, 21),
    VELTRANE_ROW("Set_SelectedTarget", "ST", 94, 69),
    VELTRANE_ROW("Get_SelectedTarget", "ST", 95, 69),
    VELTRANE_ROW("Laser_Off", "LF", 88, 20),
    VELTRANE_ROW("Laser_On", "LO", 89, 20),
    VELTRANE_ROW("Get_Info", "ID", 96, 69, 20, 21),
    VELTRANE_ROW("Get_Help", "ID?", 100, 69, 21),
    VELTRANE_ROW("Get_AllParameters", "PA", 97, 69, 20, 21),
    VELTRANE_ROW("Get_Temperature", "TP", 98, 69, 20, 21),
    VELTRANE_ROW("Get_HWDiagnosis", "HW", 99, 69, 21),
    VELTRANE_ROW("Reset_Parameters", "PR", 112, 69, 20, 21),
    VELTRANE_ROW("Trigger_ColdStart", "DR", 113, 69, 21),
    VELTRANE_ROW("Get_DrvSetting", "__", 254, 69, 20, 21),
    VELTRANE_ROW("Use_Defaults", "__", 255, 69, 20, 21),
    VELTRANE_ROW("Set_AutoAfterSensorCommand", "__", 253, 69, 20, 21),
    VELTRANE_ROW("Get_AutoAfterSensorCommand", "__", 252, 69, 20, 21),
};

#undef VELTRANE_ROW

// Reports the answer as taken on every way out of the reading function, early error returns
// included. A null interface is allowed, because ReadFamilyAnswer creates the object before it
// checks the pointer.
SensorVeltranePRK::AnswerTaken::~AnswerTaken()
{
    if (m_Hw) {
        m_Hw->AnswerReceived();
    }
}

SensorVeltranePRK::SensorVeltranePRK(XJLogFileList& parentLogs, const Model& model)
    : ZKSensor(parentLogs),
      m_Model(model),
      m_ConvertLocation(XJStringA::FormatS("%s::ConvertASCII2Float", model.className))
{
    // For the classes this base serves outside the type table.
    m_AnswerTimeoutOutsideTable = 400.0;
    // The table and its length belong together; command lookups in the base class work on this
    // pair.
    m_CmdTable = kCommandTable;
    m_CmdTableSize = kCommandCount;
}

// The interfaces go while the class's stream operations still answer.
SensorVeltranePRK::~SensorVeltranePRK()
{
    ZKSensor::Close();
}

void SensorVeltranePRK::Init()
{
    // Until a first valid measurement arrives, the replacement mode LastValid returns this -1.
    for (double& v : m_LastValid) {
        v = -1.0;
    }
    // -1 marks content and format as unknown until a command has reported them. A factor of 1.0
    // leaves values unscaled.
    m_OutputContent.store(-1);
    m_OutputFormat.store(-1);
    m_ScalingFactor.store(1.0);
    m_TerminationChar.store(0);
    // Runs last, so that a model can override the family's starting values.
    InitModel();
}

void SensorVeltranePRK::InitModel() {}

ERR_CODE SensorVeltranePRK::Open(ParamExchange& params)
{
    if (m_SensorOpen.load()) {
        // A refused open changes nothing.
        return ZKSensor::Open(params);
    }
    // The members are reset before the base opens the device, because commands sent while opening
    // may already fill them; a reset afterwards would wipe what they learned.
    Init();
    return ZKSensor::Open(params);
}

bool SensorVeltranePRK::IsInterfaceSupported(int32 interfaceType)
{
    // Type 0 asks about the interface the sensor is configured for, any other number about that
    // type itself.
    const int32 kind = interfaceType == 0 ? m_InterfaceType : interfaceType;
    return kind == HWInterface::kTypeRS232 || kind == HWInterface::kTypeQJ8662 ||
           kind == HWInterface::kTypeQJ8669_USB || kind == HWInterface::kTypeQJ8662_ETH;
}

ERR_CODE SensorVeltranePRK::LogSensorInformation(XJStringA& text)
{
    static const char* const kLocation = "SensorVeltranePRK::LogSensorInformation";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Call sensor command Get_Info");
    // The result is not checked: the base class adds its information whether or not the sensor
    // answered.
    TryCallSensorCmdByName(kLocation, "Get_Info", text, nullptr);
    return ZKSensor::LogSensorInformation(text);
}

ERR_CODE SensorVeltranePRK::InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE warning,
                                                   bool genericInit, double* completeTimeout)
{
    static const char* const kLocation = "SensorVeltranePRK::InitAfterSensorCommand";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, cmdIdx= 0x%04x, errNumber= %d, genericInit= %s, specialTimeout= "
                     "%lpPtr[%.3f ms], m_AutomaticMode= %d",
                     static_cast<void*>(this), unsigned(cmdIdx), int(warning), BoolToText(genericInit),
                     static_cast<void*>(completeTimeout), completeTimeout ? *completeTimeout : 0.0,
                     int(m_AutomaticMode));
    if (cmdIdx == TriggerColdStart && CollectErrors(false, true) != 0) {
        // The restart breaks the line.
        ClearUnreadErrors(kLocation, "(after Trigger_ColdStart (DR))", true);
    }
    // Sends the stored follow-up command once a command has ended without a warning. The commands
    // named here get none; after SpeedTracking, for example, the PRK4474 refuses everything but
    // StopTracking, so a follow-up would fail each time.
    if (warning == 0 && !m_AutoAfterSensorCommand.IsEmpty() && cmdIdx != DistanceTriggered && cmdIdx != SpeedTracking &&
        cmdIdx != SetTriggerInput && cmdIdx != StopTracking) {
        ParamExchange follow;
        if (!follow.SetParameters(m_AutoAfterSensorCommand.c_str(), m_SensorErrorMsg, true)) {
            return ShowSensorError(__FILE__, __LINE__, "localParamExchange.SetParameters (m_AutoAfterSensorCommand)");
        }
        XJStringA finished;
        CommandNameFromIndex(cmdIdx, finished);
        // The follow-up must not trigger itself. With DistanceTracking stored, a finished
        // Set_Offset starts tracking again, while a finished DistanceTracking sends nothing more.
        if (CommandName(follow) != finished) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                             "Wait 10 ms before AutoAfterSensorCommand to avoid error from sensor: E63 Overflow SIO");
            SleepMs(10);
            // A failing follow-up does not fail the command that the caller asked for; its errors
            // are cleared and the work goes on.
            if (CallSensorCmd(kLocation, params, follow, completeTimeout) != 0) {
                ClearUnreadErrors(kLocation, "(after AutoAfterSensorCommand)", false);
            }
        }
    }
    return ZKSensor::InitAfterSensorCommand(params, cmdIdx, warning, genericInit, completeTimeout);
}

ERR_CODE SensorVeltranePRK::DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout)
{
    static const char* const kLocation = "SensorVeltranePRK::DetectSensor";
    // Nothing is known about the device at this point, so a model that can stream is taken to be
    // streaming. Its PrepareSending then stops the stream before Get_Info is sent.
    if (m_Model.tracksDistance) {
        m_DistanceTracking.store(true);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, XJStringA::FormatS("%s::DetectSensor", m_Model.className),
                         "set m_DistanceTracking= true");
    }
    const double defaultTimeout = DefaultSensorAnswerTimeout();
    double heldBack = 0.0;
    // Part of the time is held back for a second try. With a default of 400 ms and 1000 ms given,
    // the first Get_Info may use 600 ms and the second gets what is left plus 400. When the given
    // time is not above the default, nothing is held back, so the first try is not left with zero.
    if (specialTimeout && defaultTimeout < *specialTimeout) {
        heldBack = defaultTimeout;
        *specialTimeout -= heldBack;
    }
    ERR_CODE r = CallSensorCmdWithParams(kLocation, params, "Get_Info", specialTimeout);
    if (r != 0) {
        // The first try can fail on remains of an old stream, so its errors are discarded and the
        // result of the second try decides.
        ClearUnreadErrors(kLocation, "(Get_Info)", false);
        if (specialTimeout) {
            *specialTimeout += heldBack;
        }
        r = CallSensorCmdWithParams(kLocation, params, "Get_Info", specialTimeout);
        if (r != 0) {
            return r;
        }
    }
    XJStringA version;
    // InterpretFamilyAnswer stores the first line of the Get_Info answer as SA_Version; the sensor
    // name is checked against that line.
    SHOW_SENSOR_ERROR(params.ExtractParameter("SA_Version", version, m_SensorErrorMsg, true));
    return HandleDetectedDevice(params, version, findSimilarSensors, CheckSensorName(version.c_str()));
}

// ---------------------------------------------------------------------------
// Data path.

bool SensorVeltranePRK::ForwardToRingBuffer(const XJBinaryBuffer& records, HWInterface* source, double receiveTime)
{
    // The call names the base class on purpose. An unqualified call would come back to the
    // override below and convert the finished records a second time.
    return ZKSensor::ProcessReadDataToRingBuffer(records.c_str(), records.GetLength(), source, receiveTime);
}

bool SensorVeltranePRK::ProcessReadDataToRingBuffer(const void* data, int32 length, HWInterface* source,
                                                    double receiveTime)
{
    static const char* const kLocation = "SensorVeltranePRK::ProcessReadDataToRingBuffer";
    // A null pointer with length 0 is the request to forget the stored rest, for example an
    // incomplete line. Other calls without usable data are ignored and still report success.
    if (!data && length == 0) {
        HWInterface* dataIf = DataHWDev();
        XJAutoLock lock(dataIf ? &dataIf->m_BufferWriteLock : nullptr);
        m_DriverData.Empty();
        return true;
    }
    if (!data || length < 0) {
        return true;
    }
    HWInterface* dataIf = source ? source : DataHWDev();
    // The lock covers the conversion, the forwarding and the update of m_DriverData, since
    // PrepareSending empties that buffer under the same lock from the command side. Without an
    // interface there is no lock to take, and a null pointer is passed.
    XJAutoLock lock(dataIf ? &dataIf->m_BufferWriteLock : nullptr);
    XJBinaryBuffer rest;
    XJBinaryBuffer& records = ConvertASCII2Float(static_cast<const uint8*>(data), length, rest);
    LogSensorData(SENSORLOG_LOW, kLocation, "m_DriverData <h>", records.GetLength(), records.c_str());
    LogSensorData(SENSORLOG_LOW, kLocation, "rest <h>", rest.GetLength(), rest.c_str());
    // No complete record yet is not a failure. The records are held by reference in a buffer that
    // is logged as m_DriverData, so they have to be forwarded before the next line overwrites it
    // with the rest.
    const bool stored = records.IsEmpty() ? true : ForwardToRingBuffer(records, source, receiveTime);
    m_DriverData = std::move(rest);
    return stored;
}

double SensorVeltranePRK::LastValidValue(int32 position)
{
    // Four positions are kept, 0 to 3; any other position gives 0.0 rather than reading past the
    // array.
    return position >= 0 && position < 4 ? m_LastValid[position] : 0.0;
}

double SensorVeltranePRK::RawToScaled(int32, int32)
{
    // There is nothing to scale from the raw number: a record brings the measured value ready as
    // the companion that ScaleRawValue returns.
    return 0.0;
}

double SensorVeltranePRK::ScaleRawValue(int32 rawValue, int32 valueIndex, double companion)
{
    // A raw value of 0 means a valid measurement whose value is in companion; anything else is an
    // error number. If 12.5 arrives with raw 0 and the next record has raw -4, the mode LastValid
    // returns 12.5 again, and the other modes take a replacement for -4.
    if (rawValue == 0) {
        if (valueIndex >= 0 && valueIndex < 4) {
            m_LastValid[valueIndex] = companion;
        }
        return companion;
    }
    // The last valid value is kept per value position, not per output index.
    if (m_ScaleErrorValues == LastValid) {
        return LastValidValue(valueIndex);
    }
    return ErrorValueReplacement(rawValue, valueIndex);
}

bool SensorVeltranePRK::CheckFrameStart(const uint8* data, int32 count, int32& position)
{
    // The frame length is computed at each call, because a command can change the number of values
    // per frame between two blocks of data.
    return VeltraneStream::CheckFrameStart(data, count, position, BytesPerFrameInRingBuffer());
}

int32 SensorVeltranePRK::ExtractRawValue(const uint8* data, int32& position, int32, double& companion)
{
    return VeltraneStream::ReadRawValue(data, position, companion);
}

int32 SensorVeltranePRK::FramesAt(const uint8* data, int32 count, int32 position, int32 bytesPerFrame)
{
    return VeltraneStream::RecordFramesAt(data, count, position, bytesPerFrame);
}

bool SensorVeltranePRK::ConvertFramesInBulk(const uint8* data, int32 frames, int32 bytesPerFrame, const char* keep,
                                            int32* rawValues, double* scaledValues)
{
    // Error numbers are rare: they take ScaleRawValue as in the value loop.
    auto errorScale = [](void* sensor, int32 raw, int32 valueIndex, double companion) {
        return static_cast<SensorVeltranePRK*>(sensor)->ScaleRawValue(raw, valueIndex, companion);
    };
    VeltraneStream::ConvertRecordFrames(data, frames, bytesPerFrame, keep, rawValues, scaledValues, m_LastValid,
                                        errorScale, this);
    return true;
}

int32 SensorVeltranePRK::BytesPerFrameInRingBuffer()
{
    // With three values a frame takes 3 * kBytesPerValue + 1 bytes: one trailing byte and no
    // header. CheckFrameStart and the frame conversion depend on this length matching what the
    // converter wrote.
    return VeltraneStream::kBytesPerValue * ValsPerFrameInRingBuffer() + FrameTrailerBytes() + FrameHeaderBytes();
}

int32 SensorVeltranePRK::ValsPerFrameFromSensor()
{
    return VeltraneStream::ValuesOfContent(m_OutputContent.load());
}

XJStringA SensorVeltranePRK::DataConvHint()
{
    return XJStringA("Please call sensor command Get_AllParameters to retrieve which values are received from sensor.");
}

int32 SensorVeltranePRK::FrameHeaderBytes()
{
    return 0;
}

int32 SensorVeltranePRK::FrameTrailerBytes()
{
    return 1;
}

// ---------------------------------------------------------------------------
// Commands.

ERR_CODE SensorVeltranePRK::CheckInternalCommand(ParamExchange& params, const XJStringA& command,
                                                 double* specialTimeout)
{
    // Both commands are answered by the driver itself and send nothing. The text is stored as it
    // stands and taken apart by InitAfterSensorCommand when it is used; an empty text turns the
    // follow-up off.
    if (command == "Set_AutoAfterSensorCommand") {
        XJStringA text;
        SHOW_SENSOR_ERROR(params.ExtractParameter("SP_AutoAfterSensorCommand", text, m_SensorErrorMsg, true));
        m_AutoAfterSensorCommand = text;
        return VerifyNoSensorError();
    }
    if (command == "Get_AutoAfterSensorCommand") {
        params.SetParameter("SA_AutoAfterSensorCommand", m_AutoAfterSensorCommand, true);
        return VerifyNoSensorError();
    }
    return ZKSensor::CheckInternalCommand(params, command, specialTimeout);
}

ERR_CODE SensorVeltranePRK::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    static const char* const kLocation = "SensorVeltranePRK::AutomaticSetup";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, automaticMode= %d, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), int(mode), static_cast<void*>(specialTimeout),
                     specialTimeout ? *specialTimeout : 0.0);
    const ERR_CODE base = ZKSensor::AutomaticSetup(params, mode, answer, specialTimeout);
    if (base != 0) {
        return base;
    }
    // The mode is a set of bits, so this step can run together with others. Reading all parameters
    // replaces the unknown content and format that Init left at -1, without which the frames
    // cannot be interpreted.
    if (mode & AUTO_SETUP_NIVORA) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Call sensor command Get_AllParameters");
        const ERR_CODE r = CallSensorCmdGetAnswerText(kLocation, params, "Get_AllParameters", answer, specialTimeout);
        if (r != 0) {
            return r;
        }
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

// The model supplies its highest data rate, while the interfaces are the same for the whole
// family. The base class adds its own properties afterwards.
ERR_CODE SensorVeltranePRK::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_MaximumDatarate", m_Model.maxDatarate, false);
    params.SetParameter("CA_SupportedBaudrates", SupportedBaudratesText(), false);
    params.SetParameter("CA_SupportedInterfaces", XJStringA("RS232\r\nRS422"), false);
    params.SetParameter("CA_SupportedInterfaceRS232", int32_t(1), false);
    params.SetParameter("CA_SupportedInterfaceRS422", int32_t(1), false);
    return ZKSensor::GetSensorProperties(params);
}

namespace {

// Each row lists the parameters in the order in which they follow the keyword. The optional number
// behind them is an answer timeout in milliseconds for commands that need longer than usual.
const SensorVeltranePRK::CommandArgs kFamilyCommands[] = {
    {SensorVeltranePRK::SetOutputFormat, {{'i', "SP_OutputFormat"}, {'i', "SP_OutputContent"}}},
    {SensorVeltranePRK::SetTerminatingChar, {{'i', "SP_TerminationChar"}}},
    {SensorVeltranePRK::SetScaleFactor, {{'f', "SP_ScaleFactor"}}},
    {SensorVeltranePRK::SetOffset, {{'f', "SP_Offset"}}},
    {SensorVeltranePRK::SetErrorMode, {{'i', "SP_ErrorMode"}}},
    {SensorVeltranePRK::SetAnalogOutLimits, {{'f', "SP_RangeBegin"}, {'f', "SP_RangeEnd"}}, 500.0},
    {SensorVeltranePRK::SetOut1Parameters,
     {{'f', "SP_Q1Start"}, {'f', "SP_Q1Width"}, {'f', "SP_Q1Hysteresis"}, {'i', "SP_Q1Negation"}},
     500.0},
    {SensorVeltranePRK::SetOut2Parameters,
     {{'f', "SP_Q2Start"}, {'f', "SP_Q2Width"}, {'f', "SP_Q2Hysteresis"}, {'i', "SP_Q2Negation"}},
     500.0},
    {SensorVeltranePRK::SetAverageValue, {{'i', "SP_Average"}}},
    {SensorVeltranePRK::SetTriggerDelay, {{'f', "SP_TriggerDelay"}, {'i', "SP_TriggerEdge"}, {'i', "SP_TriggerMode"}}},
    {SensorVeltranePRK::SetBaudrate, {{'i', "SP_SensorBaudrate"}}},
    {SensorVeltranePRK::SetMeasFreq, {{'i', "SP_MeasFrequency"}}},
};

const SensorVeltranePRK::CommandArgs*
FindCommandArgs(const SensorVeltranePRK::Rows<SensorVeltranePRK::CommandArgs>& rows, SCmd_t idx)
{
    // The first matching row counts. No match gives null, which BuildFamilyCommand uses to move on
    // from the model's rows to the family's and then to its switch.
    for (int32 i = 0; i < rows.count; ++i) {
        if (rows.rows[i].idx == idx) {
            return &rows.rows[i];
        }
    }
    return nullptr;
}

}  // namespace

ERR_CODE SensorVeltranePRK::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    XJStringA keyword;
    FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange, &cmdStr)");
    // Only the keyword is determined here; FinishModelCommand does the rest with empty arguments.
    // A model with commands that do not fit this pattern overrides the method.
    return FinishModelCommand(params, command, false, keyword, XJStringA());
}

ERR_CODE SensorVeltranePRK::BuildFamilyCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    static const char* const kLocation = "SensorVeltranePRK::BuildCommand";
    XJStringA keyword;
    const SCmd_t idx = FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange, &cmdStr)");
    // Index 0 means that the name is not in the table for this sensor, so the error carries the
    // name the caller gave.
    if (idx == 0) {
        return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_COMMAND, kLocation, CommandName(params));
    }
    XJStringA args;
    // A model row hides a family row of the same index, so a model can change the parameters of a
    // command without touching the family.
    const CommandArgs* row = FindCommandArgs(m_Model.commands, idx);
    if (!row) {
        row = FindCommandArgs(kFamilyCommands, idx);
    }
    if (row) {
        for (const AnswerValue& value : row->values) {
            // The value list has a fixed size, and a null name ends the shorter ones. Set_Offset
            // uses one entry, Set_Out1Parameters four.
            if (!value.name) {
                break;
            }
            if (value.kind == 'i') {
                // Integers are added as such; 'g' picks the short number format and any other
                // letter the fixed one. The order of the calls is the order in the command.
                AddIntParameter(params, args, value.name);
            } else {
                AddDoubleParameter(params, args, value.name, value.kind == 'g' ? "%g" : "%f", false);
            }
        }
        if (row->timeout > 0.0) {
            SetInternalAnswerTimeout(params, row->timeout, 0);
        }
        return AssembleCommand(command, keyword, args);
    }
    switch (idx) {
    case DistanceTracking:
    case DistanceTracking7m:
    case DistanceTracking10Hz:
    case DistanceTracking50Hz:
    case DistanceMeasure:
    case SpeedMeasure:
    case SpeedTracking:
        // Single measurements and streams share this long timeout, since the first result can take
        // far longer than the echo of a setting.
        SetInternalAnswerTimeout(params, 5000.0, 0);
        break;
    case StopTracking:
        // The stop is a bare escape byte without keyword or arguments, so it does not go through
        // AssembleCommand. The 100 ms pause lets frames still under way arrive before the answer
        // is looked at, and a pause set by the caller takes precedence.
        command.Assign(kEscape, 1);
        if (!params.FindParameter("CP_SleepBeforeSensorAnswer")) {
            params.SetParameter("CP_SleepBeforeSensorAnswer", 100.0, true);
        }
        return VerifyNoSensorError();
    case CurrentDistAsOffset:
        SetInternalAnswerTimeout(params, 750.0, 0);
        break;
    case GetAllParameters:
        SetInternalAnswerTimeout(params, 1500.0, 0);
        break;
    case GetHWDiagnosis:
        SetInternalAnswerTimeout(params, 1000.0, 0);
        break;
    case ResetParameters:
        SetInternalAnswerTimeout(params, 2000.0, 0);
        break;
    case TriggerColdStart:
        // After a restart the module needs time before it can answer. 3000 ms is the default, and
        // a value given by the caller is kept.
        if (!params.FindParameter("CP_SleepBeforeSensorAnswer")) {
            params.SetParameter("CP_SleepBeforeSensorAnswer", 3000.0, true);
        }
        break;
    case SetAutostart: {
        // The keyword of the model's list at the index; a gap in it is refused.
        const Rows<const char*>& words = m_Model.autostart;
        const int32 index =
            params.ExtractParameter("SP_AutostartCommand", int32_t(0), int32_t(words.count - 1), m_SensorErrorMsg);
        SHOW_SENSOR_ERROR_TEXT("SP_AutostartCommand");
        // The index is checked once more before the access, so the lookup does not depend on the
        // extraction alone. For the PRK4474, index 2 gives "DT" and the command becomes
        // BuildFamilyCommand's keyword "AS" with that argument.
        const char* word = index >= 0 && index < words.count ? words.rows[index] : nullptr;
        if (!word) {
            return m_SensorErrorMsg.SetError(
                ERR_WRONG_PARAMETER, XJStringA::FormatS("%s::BuildCommand", m_Model.className),
                XJStringA::FormatS("Parameter 'SP_AutostartCommand' (%d) is invalid!", int(index)));
        }
        args = word;
        break;
    }
    default:
        // Commands with neither a row nor a case, such as the plain queries, are left to the base
        // class.
        return ZKSensor::BuildCommand(params, command);
    }
    return AssembleCommand(command, keyword, args);
}

ERR_CODE SensorVeltranePRK::PrepareSending(ParamExchange& params, SCmd_t cmdIdx)
{
    static const char* const kLocation = "SensorVeltranePRK::PrepareSending";
    bool clear = true;
    // The clearing is the default; a caller that wants to keep the partial data sets
    // IP_ClearRingBuffer to false.
    SHOW_SENSOR_ERROR(clear = params.ExtractParameterBool("IP_ClearRingBuffer", true, m_SensorErrorMsg));
    if (clear) {
        HWInterface* dataIf = DataHWDev();
        // The reader thread replaces m_DriverData under this lock while it handles incoming bytes,
        // so checking, logging and emptying it have to happen under the lock as well.
        XJAutoLock lock(dataIf ? &dataIf->m_BufferWriteLock : nullptr);
        if (!m_DriverData.IsEmpty()) {
            bool hide = false;
            const ParamExchange::Entry* e = params.FindParameter("CP_HideAtLogging", ParamExchange::INT32);
            // Hiding affects the log entry alone; the buffer is emptied in both cases.
            hide = e && e->GetInt() != 0;
            if (!hide) {
                LogSensorData(SENSORLOG_MIDDLE, kLocation, "Clearing m_DriverData <h>", m_DriverData.GetLength(),
                              m_DriverData.c_str());
            }
            m_DriverData.Empty();
        }
    }
    return ZKSensor::PrepareSending(params, cmdIdx);
}

// ---------------------------------------------------------------------------
// Answers.

ERR_CODE SensorVeltranePRK::BeginAnswerWait(ParamExchange& params, AnswerWait& wait)
{
    wait.timeout = ExtractTimeout(params, false);
    SHOW_SENSOR_ERROR_TEXT("const double completeTimeout= ExtractTimeout (paramExchange, false)");
    // The remaining time shrinks with every wait, so the full time is kept apart.
    // LogTimeoutAndLeave needs both to tell how long the answer took.
    wait.complete = wait.timeout;
    SHOW_SENSOR_ERROR(wait.checkNoAnswer =
                          params.ExtractParameterBool("CP_CheckNoSensorAnswer", false, m_SensorErrorMsg));
    return 0;
}

ERR_CODE SensorVeltranePRK::WaitText(ParamExchange& params, AnswerWait& wait, const char* text, bool deleteBefore,
                                     bool returnAtOther, int* offset)
{
    HWInterface* cmd = CmdHWDev();
    if (!cmd) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, "SensorVeltranePRK::ReadAnswer", "");
    }
    // The search starts at the offset given.
    int local = 0;
    // The found position is reported through offset; a caller that does not need it may pass null,
    // and a local variable takes its place.
    int* at = offset ? offset : &local;
    if (deleteBefore) {
        // What precedes the answer from the start is dropped: frames of a
        // stream there are told as the command's.
        *at = 0;
        // Once the bytes in front are gone, the text stands at position 0, which is why the offset
        // is reset. With "12.3" CR LF "SA10" CR LF in the buffer and "SA" wanted, the answer then
        // starts at the S.
        return WaitForAnswerHead(cmd, XJBinaryBuffer(text, -1), &wait.timeout, returnAtOther || wait.checkNoAnswer,
                                 params);
    }
    // Here nothing is removed, and the offset comes back as the position of the text. Callers add
    // the length of the text to it to get the number of bytes to read.
    return cmd->WaitForData(XJBinaryBuffer(text, -1), &wait.timeout, at, false, returnAtOther || wait.checkNoAnswer,
                            false);
}

ERR_CODE SensorVeltranePRK::FinishAnswer(ParamExchange& params, AnswerWait& wait, int32 length, const char* location)
{
    HWInterface* cmd = CmdHWDev();
    XJBinaryBuffer answer;
    int read = 0;
    // Reads exactly length bytes, so the caller has to have found the end of the answer first. The
    // command interface must exist; both reading methods check that before they get here.
    const int r = cmd->ReadData(answer.GetBufferSetLength(length), length, &read, &wait.timeout, false);
    if (r != 0) {
        // On failure the buffer is cut to the bytes that did arrive, so the error report shows the
        // partial answer and no unused space.
        answer.SetLength(read > 0 ? read : 0);
        return OnReadAnswerError(params, r, "Reading sensor answer", &answer);
    }
    answer.SetLength(read);
    // InterpretFamilyAnswer reads the answer from this parameter, which is how the text passes
    // from the reading step to the interpreting step.
    params.SetParameter("SA_CompleteAnswer", answer, true);
    return LogTimeoutAndLeave(params, location, "", wait.complete, wait.timeout);
}

bool SensorVeltranePRK::RecoverErrorAnswer(ERR_CODE errorCode, ParamExchange& params)
{
    // An error answer is looked for just when the expected echo did not come in time; other
    // failures, such as a broken line, stay as they are.
    if (errorCode != ERR_TIMEOUT_READING_FROM_SENSOR) {
        return false;
    }
    HWInterface* cmd = CmdHWDev();
    if (!cmd) {
        return false;
    }
    // A hit drops the bytes in front of the code, so the answer begins with 'E' and two digits.
    // CheckValidAnswer recognises a failed command by exactly these first three characters.
    static const char* const kErrors[] = {"E64", "E63", "E62", "E61"};
    for (const char* text : kErrors) {
        // Frames of a stream that ran into the command go with the bytes in
        // front, told as the command's loss.
        if (WaitForAnswerHead(cmd, XJBinaryBuffer(text, -1), nullptr, false, params) == 0) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorVeltranePRK::RecoverErrorAnswer",
                             "Found error answer %s", text);
            return true;
        }
    }
    // The searches that found nothing leave their own error at the interface. It is cleared so
    // that the caller can report the original timeout.
    cmd->ClearHWError();
    return false;
}

bool SensorVeltranePRK::ReadsOwnAnswer(SCmd_t idx)
{
    const Rows<SCmd_t>& own = m_Model.ownAnswers;
    // The end pointer means not found, so a model with an empty list gets false for every command.
    return std::find(own.rows, own.rows + own.count, idx) != own.rows + own.count;
}

ERR_CODE SensorVeltranePRK::ReadOwnAnswer(ParamExchange&, SCmd_t, AnswerWait&, const char*)
{
    // Stands in for models without answers of their own. ReadAnswer calls it just for commands in
    // the model's ownAnswers list, so a model that fills that list has to override it.
    return 0;
}

ERR_CODE SensorVeltranePRK::ReadAnswer(ParamExchange& params)
{
    const XJStringA location = XJStringA::FormatS("%s::ReadAnswer", m_Model.className);
    XJStringA keyword;
    const SCmd_t idx = FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");
    // The mark belongs to a single answer and is reset before each one, so that a baud rate change
    // cannot influence the interpretation of a later command.
    m_BaudrateStandIn = false;
    if (idx == SetBaudrate && m_Model.unechoedBaudrate) {
        return ReadBaudrateAnswer(params, location.c_str());
    }
    // This branch comes before the AnswerTaken below because ReadFamilyAnswer has its own;
    // otherwise one answer would be reported as taken twice.
    if (!ReadsOwnAnswer(idx)) {
        return ReadFamilyAnswer(params);
    }
    HWInterface* cmd = CmdHWDev();
    if (!cmd) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, location.c_str(), "");
    }
    AnswerTaken taken(cmd);
    AnswerWait wait;
    if (BeginAnswerWait(params, wait) != 0) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    return ReadOwnAnswer(params, idx, wait, location.c_str());
}

ERR_CODE SensorVeltranePRK::ReadFamilyAnswer(ParamExchange& params)
{
    static const char* const kLocation = "SensorVeltranePRK::ReadAnswer";
    HWInterface* cmd = CmdHWDev();
    AnswerTaken taken(cmd);
    if (!cmd) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "");
    }
    AnswerWait wait;
    if (BeginAnswerWait(params, wait) != 0) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    XJStringA keyword;
    const SCmd_t idx = FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");

    if (idx == 0) {
        // The answer to a generic command has no known end. The method therefore waits for the
        // full time, sets the rest to 0 and takes whatever the buffer holds by then.
        if (CommandName(params) == "Cmd_Generic") {
            PauseMs(wait.timeout > 0.0 ? wait.timeout : 0.0);
            wait.timeout = 0.0;
            return FinishAnswer(params, wait, cmd->m_RingBuffer.BufferFilled(), kLocation);
        }
        return LogTimeoutAndLeave(params, kLocation, "", wait.complete, wait.timeout);
    }
    if (IsStreamIndex(idx)) {
        // The measurements go the way of the data path, so the command's own answer is set to
        // empty; InterpretAnswer then finds the parameter it requires.
        params.SetParameter("SA_CompleteAnswer", XJStringA(), true);
        int offset = 0;
        // Bytes that came before the wait began started the stream as well.
        // Nothing is discarded: the bytes in front of the first CR are the
        // first measurements already converted (a CR byte may stand inside
        // a record).
        const int r = cmd->m_RingBuffer.BufferFilled() > 0
                          ? 0
                          : cmd->WaitForData(XJBinaryBuffer("\r", 1), &wait.timeout, &offset, false, true, false);
        // Any sign of data counts as a started stream, also when the wait ended with
        // ERR_NO_ANSWER_RECEIVED. The stored error is cleared, or else it would show up at the
        // next command.
        if (r == 0 || r == ERR_NO_ANSWER_RECEIVED) {
            cmd->ClearHWError();
            return LogTimeoutAndLeave(params, kLocation, "(DT, DS, DW, DX, DM, VM, VT)", wait.complete, wait.timeout);
        }
        return OnReadAnswerError(params, r, "Waiting for any answer after (DT, DS, DW, DX, DM, VM, VT)", nullptr);
    }
    if (idx == LaserOff || idx == LaserOn) {
        // The laser switches send no answer, so the method returns at once with an empty one.
        params.SetParameter("SA_CompleteAnswer", XJStringA(), true);
        return LogTimeoutAndLeave(params, kLocation, "(LF, LO)", wait.complete, wait.timeout);
    }
    int offset = 0;
    if (idx == GetHWDiagnosis) {
        // The diagnosis has several lines and ends with an empty one. The offset points at the
        // first CR of the four closing bytes, hence the 4 added below.
        const int r = WaitText(params, wait, "\r\n\r\n", false, false, &offset);
        if (r != 0) {
            return OnReadAnswerError(params, r, "Waiting for <CRLF><CRLF>", nullptr);
        }
        return FinishAnswer(params, wait, offset + 4, kLocation);
    }
    if (IsEchoAnswerIndex(idx)) {
        int r = WaitText(params, wait, keyword.c_str(), true, false, &offset);
        // If the echo is missing but an error code is found, reading goes on as with an echo: the
        // code also ends with CR LF, and CheckValidAnswer later turns it into the error.
        if (r != 0 && !RecoverErrorAnswer(r, params)) {
            XJStringA text;
            text.Format("Waiting for '%s'", keyword.c_str());
            return OnReadAnswerError(params, r, text, nullptr);
        }
        // The answer now starts at the front of the buffer. For "SA10" CR LF the CR is at 4 and 6
        // bytes are read; for "E61" CR LF it is at 3 and 5 bytes are read.
        offset = 0;
        r = WaitText(params, wait, "\r\n", false, false, &offset);
        if (r != 0) {
            return OnReadAnswerError(params, r, "Waiting for <CRLF>", nullptr);
        }
        return FinishAnswer(params, wait, offset + 2, kLocation);
    }
    XJStringA text;
    // Reached by commands such as Get_AllParameters when the model does not list them among its
    // own answers.
    text.Format("Unknown command %d", int(idx));
    return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation, text);
}

ERR_CODE SensorVeltranePRK::CheckValidAnswer(const XJBinaryBuffer& answer, ParamExchange& params, SCmd_t* cmdIndex,
                                             const char** values)
{
    static const char* const kLocation = "SensorVeltranePRK::CheckValidAnswer";
    XJStringA keyword;
    const SCmd_t idx = FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange, &cmdStr)");
    if (cmdIndex) {
        *cmdIndex = idx;
    }
    // The value pointer given back points into answer, so it is valid just as long as the caller
    // keeps that buffer.
    const char* a = answer.c_str();
    const int32 length = answer.GetLength();
    const bool hasCrLf = answer.Find(XJBinaryBuffer("\r\n", 2)) >= 0;
    const char* cursor = nullptr;
    // Checks the length before the line end, so a truncated answer is reported with the size that
    // was expected. The other checks index the first bytes and rely on this one having run.
    auto tooShort = [&](int32 minimum) -> ERR_CODE {
        if (length < minimum) {
            XJStringA text;
            text.Format("Answer len < %d byte", int(minimum));
            return m_SensorErrorMsg.SetError(ERR_SENSOR_ANSWER_TOO_SHORT, kLocation, text);
        }
        if (!hasCrLf) {
            return m_SensorErrorMsg.SetError(ERR_SENSOR_ANSWER_TOO_SHORT, kLocation, "Missing <CRLF>");
        }
        return 0;
    };
    auto echo = [&]() -> ERR_CODE {
        // Two letters are compared without regard to case, and the values start behind the whole
        // keyword: "sa10" answers "SA" and leaves the cursor at "10".
        if (std::toupper(static_cast<unsigned char>(a[0])) !=
                std::toupper(static_cast<unsigned char>(keyword.GetAt(0))) ||
            std::toupper(static_cast<unsigned char>(a[1])) !=
                std::toupper(static_cast<unsigned char>(keyword.GetAt(1)))) {
            XJStringA text;
            text.Format("answer= '%.2s', command= '%.2s'", a, keyword.c_str());
            return m_SensorErrorMsg.SetError(ERR_SENSOR_ANSWER_DOES_NOT_MATCH_COMMAND, kLocation, text);
        }
        cursor = a + keyword.GetLength();
        return 0;
    };
    ERR_CODE r = 0;
    const bool model442x = SensorType() == 20;
    // These commands bring no text to interpret. The null cursor makes ReadIntValue and
    // ReadDoubleValue report a missing parameter instead of reading from it.
    if ((idx >= 1 && idx <= 8) || idx == StopTracking || idx == LaserOff || idx == LaserOn) {
        cursor = nullptr;
    } else if (idx == GetInfo || idx == GetHWDiagnosis || idx == TriggerColdStart) {
        cursor = a;
    } else if (idx == GetAllParameters || idx == ResetParameters || (idx == GetTemperature && model442x)) {
        // Lists do not begin with the keyword, so they are checked for length and line end alone
        // and handed on from the first byte.
        if ((r = tooShort(3)) != 0) {
            return r;
        }
        cursor = a;
    } else if (idx == CurrentDistAsOffset && model442x) {
        if (length < 6) {
            return m_SensorErrorMsg.SetError(ERR_SENSOR_ANSWER_TOO_SHORT, kLocation, "Answer len < 6 byte");
        }
        const uint8 first = uint8(a[0]);
        // On type 20 this answer is a converted record, not text: a tag byte and then a four-byte
        // number. The number is copied because it starts at an odd address and may not be read
        // directly as an integer.
        if (first == VeltraneStream::kTagError) {
            int32 number = 0;
            std::memcpy(&number, a + 1, 4);
            params.SetParameter("SA_ErrorText", XJStringA::FormatS("E%d", int(number)), true);
            return m_SensorErrorMsg.SetError(ERR_SENSOR_ANSWER_ERROR, kLocation,
                                             "Sensor command (SO) failed at sensor!");
        }
        if (first != VeltraneStream::kTagDistance && uint8(a[5]) != VeltraneStream::kFrameEnd) {
            XJStringA text;
            text.Format("answer= '%s'", a);
            return m_SensorErrorMsg.SetError(ERR_SENSOR_ANSWER_DOES_NOT_MATCH_COMMAND, kLocation, text);
        }
        cursor = a + 1;
    } else if (idx == GetTemperature || idx == CurrentDistAsOffset) {
        if ((r = tooShort(5)) != 0 || (r = echo()) != 0) {
            return r;
        }
    } else if (idx >= 9 && idx <= 113) {
        if ((r = tooShort(4)) != 0) {
            return r;
        }
        // Has to come before the echo check, which would report "E61" as the answer to a different
        // command. From "E61" CR LF the number becomes 61 and the text "E61" without its line end.
        if (a[0] == 'E' && std::isdigit(static_cast<unsigned char>(a[1])) &&
            std::isdigit(static_cast<unsigned char>(a[2]))) {
            params.SetParameter("SA_ErrorNumber", int32_t(std::atoi(a + 1)), true);
            XJStringA errorText(a, length);
            errorText.TrimRight();
            params.SetParameter("SA_ErrorText", errorText, true);
            XJStringA text;
            text.Format("Sensor command (%s) failed at sensor!", CommandName(params).c_str());
            return m_SensorErrorMsg.SetError(ERR_SENSOR_ANSWER_ERROR, kLocation, text);
        }
        if ((r = echo()) != 0) {
            return r;
        }
    } else {
        // For indices outside all these ranges the caller's pointer is left as it came in.
        cursor = values ? *values : nullptr;
    }
    if (values) {
        *values = cursor;
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorVeltranePRK::MissingParameter(const char* name, const char* location)
{
    XJStringA text;
    text.Format("Missing parameter %s in sensor answer", name);
    return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, location, text);
}

bool SensorVeltranePRK::ReadIntValue(const char*& cursor, ParamExchange& params, const char* name, const char* location)
{
    int32 value = 0;
    // The cursor is passed by reference and moves behind the number, so that calls in a row read
    // the values of one answer one after the other. On failure the error is set here, and the
    // caller just returns its code.
    if (!cursor || !ParseDecimalInt(cursor, value)) {
        MissingParameter(name, location);
        return false;
    }
    params.SetParameter(name, int32_t(value), true);
    return true;
}

bool SensorVeltranePRK::ReadDoubleValue(const char*& cursor, ParamExchange& params, const char* name,
                                        const char* location)
{
    double value = 0.0;
    if (!cursor || !ParseDouble(cursor, value)) {
        MissingParameter(name, location);
        return false;
    }
    params.SetParameter(name, value, true);
    return true;
}

namespace {

// The echo answers whose values are all the family reads of them.
const SensorVeltranePRK::EchoAnswer kFamilyAnswers[] = {
    {SensorVeltranePRK::SetOutputFormat,
     SensorVeltranePRK::GetOutputFormat,
     {{'i', "SA_OutputFormat"}, {'i', "SA_OutputContent"}}},
    {SensorVeltranePRK::SetTerminatingChar, SensorVeltranePRK::GetTerminatingChar, {{'i', "SA_TerminationChar"}}},
    {SensorVeltranePRK::SetScaleFactor, SensorVeltranePRK::GetScaleFactor, {{'d', "SA_ScaleFactor"}}},
    {SensorVeltranePRK::SetOffset, SensorVeltranePRK::GetOffset, {{'d', "SA_Offset"}}},
    {SensorVeltranePRK::CurrentDistAsOffset, SensorVeltranePRK::CurrentDistAsOffset, {{'d', "SA_Offset"}}},
    {SensorVeltranePRK::SetErrorMode, SensorVeltranePRK::SetErrorMode + 1, {{'i', "SA_ErrorMode"}}},
    {SensorVeltranePRK::SetAnalogOutLimits,
     SensorVeltranePRK::SetAnalogOutLimits + 1,
     {{'d', "SA_RangeBegin"}, {'d', "SA_RangeEnd"}}},
    {SensorVeltranePRK::SetOut1Parameters,
     SensorVeltranePRK::SetOut1Parameters + 1,
     {{'d', "SA_Q1Start"}, {'d', "SA_Q1Width"}, {'d', "SA_Q1Hysteresis"}, {'i', "SA_Q1Negation"}}},
    {SensorVeltranePRK::SetOut2Parameters,
     SensorVeltranePRK::SetOut2Parameters + 1,
     {{'d', "SA_Q2Start"}, {'d', "SA_Q2Width"}, {'d', "SA_Q2Hysteresis"}, {'i', "SA_Q2Negation"}}},
    {SensorVeltranePRK::SetAverageValue, SensorVeltranePRK::GetAverageValue, {{'i', "SA_Average"}}},
    {SensorVeltranePRK::SetTriggerDelay,
     SensorVeltranePRK::GetTriggerDelay,
     {{'d', "SA_TriggerDelay"}, {'i', "SA_TriggerEdge"}, {'i', "SA_TriggerMode"}}},
    {SensorVeltranePRK::GetTemperature, SensorVeltranePRK::GetTemperature, {{'d', "SA_Temperature"}}},
};

}  // namespace

ERR_CODE SensorVeltranePRK::InterpretAnswer(ParamExchange& params)
{
    const XJStringA location = XJStringA::FormatS("%s::InterpretAnswer", m_Model.className);
    XJStringA keyword;
    const SCmd_t idx = FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");
    // The order matters: a model that does not echo the baud rate has no answer to parse, so this
    // case is taken out before any row is searched.
    if (idx == SetBaudrate && m_Model.unechoedBaudrate) {
        return InterpretBaudrateAnswer(params, location.c_str(), m_Model.keptRate);
    }
    // A model row replaces the family's handling completely, for example for the measure
    // frequency, which the family table does not contain.
    if (const EchoAnswer* row = FindEchoAnswer(m_Model.answers.rows, m_Model.answers.count, idx)) {
        return InterpretEchoAnswer(params, *row, location.c_str());
    }
    return InterpretFamilyAnswer(params);
}

ERR_CODE SensorVeltranePRK::InterpretFamilyAnswer(ParamExchange& params)
{
    static const char* const kLocation = "SensorVeltranePRK::InterpretAnswer";
    XJBinaryBuffer answer;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SA_CompleteAnswer", answer, m_SensorErrorMsg, true));
    SCmd_t idx = 0;
    const char* cursor = nullptr;
    const ERR_CODE checked = CheckValidAnswer(answer, params, &idx, &cursor);
    if (checked != 0) {
        return checked;
    }
    const char* end = answer.c_str() + answer.GetLength();
    // A row lists the Set and the Get index of a command, so both are interpreted alike. Answers
    // that need more than storing their values follow in the switch.
    if (const EchoAnswer* row = FindEchoAnswer(kFamilyAnswers, int32(std::size(kFamilyAnswers)), idx)) {
        if (!ReadValues(cursor, params, row->values, kLocation)) {
            return m_SensorErrorMsg.GetErrorCode();
        }
        return VerifyNoSensorError();
    }
    switch (idx) {
    case SetBaudrate:
    case GetBaudrate:
        if (!ReadIntValue(cursor, params, "SA_SensorBaudrate", kLocation)) {
            return m_SensorErrorMsg.GetErrorCode();
        }
        // After a Set the sensor already talks at the new rate, so the interface has to follow:
        // the echoed rate is checked against 2400 to 2000000, stored as IP_Baudrate and applied. A
        // Get reports the rate and leaves the interface alone.
        if (idx == SetBaudrate) {
            int32 rate = 0;
            SHOW_SENSOR_ERROR(
                params.ExtractParameter("SA_SensorBaudrate", rate, 2400, 2000000, m_SensorErrorMsg, true));
            params.SetParameter("IP_Baudrate", int32_t(rate), true);
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "IP_Baudrate= %d", int(rate));
            const ERR_CODE applied = CheckHWParameter(params, true);
            if (applied != 0) {
                return applied;
            }
            m_OutputChanged.store(true);
        }
        break;
    case SetAutostart:
    case GetAutostart:
        SkipWhitespace(cursor);
        SHOW_SENSOR_ERROR(InterpretAutostart(cursor, params));
        break;
    case GetInfo: {
        // The first line becomes SA_Version, and the text from there to the empty line becomes
        // SA_Rest. "PRK4474" CR LF "abc" CR LF CR LF gives "PRK4474" and "abc"; without any CR LF
        // everything is the version and the rest is empty.
        const XJBinaryBuffer text(cursor, int(end - cursor));
        const int crlf = text.Find(XJBinaryBuffer("\r\n", 2));
        const int versionEnd = crlf >= 0 ? crlf : text.GetLength();
        params.SetParameter("SA_Version", XJStringA(text.c_str(), versionEnd), true);
        const int restStart = crlf >= 0 ? crlf + 2 : text.GetLength();
        const XJBinaryBuffer rest(text.c_str() + restStart, text.GetLength() - restStart);
        const int restEnd = rest.Find(XJBinaryBuffer("\r\n\r\n", 4));
        params.SetParameter("SA_Rest", XJStringA(rest.c_str(), restEnd >= 0 ? restEnd : rest.GetLength()), true);
        break;
    }
    case GetAllParameters:
    case ResetParameters:
        SHOW_SENSOR_ERROR(InterpretGetAllParameters(cursor, int32(end - cursor), params));
        break;
    case GetHWDiagnosis:
        params.SetParameter("SA_Diagnosis", XJStringA(cursor, int(end - cursor)), true);
        break;
    // Stream, stop and laser commands end here. Their cursor is null, and there is nothing to
    // store.
    default:
        break;
    }
    return VerifyNoSensorError();
}

void SensorVeltranePRK::SetDistanceTracking(bool on, const char* location, const char* logText)
{
    m_DistanceTracking.store(on);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, logText);
    // Flag and arriving mode change together, since the timestamps are computed differently for a
    // running stream and a stopped one.
    SetArrivingMode(on ? TimestampHelper::Continuous : TimestampHelper::Stopped, location);
}

void SensorVeltranePRK::SetArrivingMode(int32 mode, const char* location)
{
    // Returning early avoids marking the output as changed when nothing did. A caller that changes
    // something else about the frames has to call MarkOutputChanged itself.
    if (m_TimestampHelper.GetDataArrivingMode() == mode) {
        return;
    }
    m_TimestampHelper.SetDataArrivingMode(mode);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, "m_DataArrivingMode= %s",
                     TimestampHelper::DataArrivingModeText(mode));
    ApplyParam::MarkOutputChanged(*this);
}
