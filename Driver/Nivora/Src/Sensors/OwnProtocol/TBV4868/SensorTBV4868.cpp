/*
 * Turns named commands into frames, collects and checks the answers, and scales the measured
 * values on top of ZKSensor. The steps of a command share one ParamExchange: BuildCommand reads
 * the SP_ parameters, ReadAnswer leaves the raw bytes in SA_CompleteAnswer, and InterpretAnswer
 * checks them and adds the decoded SA_ values. ApplySensorParams then copies what the driver
 * itself needs into the atomics. Scaling depends on m_PixelPitch from there, and the value range
 * on m_SubPixel, so both hold start values until Get_ParamSet2 and Get_HWInfo have been applied.
 */
#include "Src/Sensors/OwnProtocol/TBV4868/SensorTBV4868.h"

#include "Src/Core/FrameDecoders.h"
#include "Src/Core/SensorApplyParams.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/OwnProtocol/TBV4868/TBV4868Frames.h"

#include <algorithm>
#include <cfloat>

// The 25 here, in the rows of the command table and in kType is the same type code; they have to
// agree.
NIVORA_REGISTER_SENSOR_CLASS(25, SensorTBV4868);

namespace {

#define TBV4868_ROW(name, code)                                                                                        \
    {                                                                                                                  \
        name, "", code, 0,                                                                                             \
        {                                                                                                              \
            25                                                                                                         \
        }                                                                                                              \
    }

// Indexed by the rate code of Change_Baudrate, so code 4 is 115200. BuildFrame and
// ApplySensorParams both limit the code to 0 to 4; a further rate needs both limits raised
// together with this table.
const int32 kRateOfCode[] = {9600, 19200, 38400, 57600, 115200};

// Scope guard that reports AnswerReceived to the interface when ReadAnswer is left, whichever
// return is taken. It does not own the interface, which must outlive it; copying is deleted
// because a copy would report a second time.
class TBV4868AnswerTaken {
public:
    explicit TBV4868AnswerTaken(HWInterface* hw) : m_Hw(hw) {}
    ~TBV4868AnswerTaken()
    {
        if (m_Hw) {
            m_Hw->AnswerReceived();
        }
    }
    TBV4868AnswerTaken(const TBV4868AnswerTaken&) = delete;
    TBV4868AnswerTaken& operator=(const TBV4868AnswerTaken&) = delete;

private:
    HWInterface* m_Hw;
};

}  // namespace

using namespace TBV4868Frames;

// The numbers are the codes that FindSensorCmd yields and that AnswerLength, BuildFrame and
// CheckAnswer switch on. A new command needs a row here, kCommandCount raised, and a case in
// AnswerLength, which returns 0 for codes it does not know.
const SensorCmdEntry SensorTBV4868::kCommandTable[SensorTBV4868::kCommandCount] = {
    TBV4868_ROW("Set_ParamSet1", 1),
    TBV4868_ROW("Get_ParamSet1", 2),
    TBV4868_ROW("Set_ParamSet2", 3),
    TBV4868_ROW("Get_ParamSet2", 4),
    TBV4868_ROW("Get_Echo", 5),
    TBV4868_ROW("Activate_Teach", 6),
    TBV4868_ROW("Get_Version", 7),
    TBV4868_ROW("Get_MeasValues", 8),
    TBV4868_ROW("Get_Video", 9),
    TBV4868_ROW("Get_HWInfo", 10),
    TBV4868_ROW("Reset_MinMax_Analog", 11),
    TBV4868_ROW("RefreshVideoThr", 13),
    TBV4868_ROW("AutoDataTransfer", 14),
    TBV4868_ROW("Get_Value_DataRecord", 18),
    TBV4868_ROW("Change_Baudrate", 190),
};

#undef TBV4868_ROW

SensorTBV4868::SensorTBV4868(XJLogFileList& parentLogs) : ZKSensor(parentLogs)
{
    m_CmdTable = kCommandTable;
    m_CmdTableSize = kCommandCount;
    m_CmdPairLimit = 0;
}

// Closing here, while the object is still a SensorTBV4868, lets calls made during Close reach the
// overrides and atomics of this class. In the base destructor they would already be gone.
SensorTBV4868::~SensorTBV4868()
{
    ZKSensor::Close();
}

// Goes back to the same values as the member initialisers. Mode -1 lies outside the valid 0 to 3
// and means that the output mode has not been read yet; it counts as "not streaming" wherever the
// mode is compared with 3.
void SensorTBV4868::ResetValues()
{
    m_RS232Mode.store(-1);
    m_SubPixel.store(0);
    m_PixelPitch.store(31.75);
    m_LastScaledValue.store(-1.0);
}

ERR_CODE SensorTBV4868::Open(ParamExchange& params)
{
    // An Open on a sensor that is already open keeps the pitch, subpixel count and mode learnt so
    // far. The reset comes before the base call so that it cannot wipe values applied during
    // opening.
    if (!IsSensorOpen()) {
        ResetValues();
    }
    return ZKSensor::Open(params);
}

ERR_CODE SensorTBV4868::LogSensorInformation(XJStringA& text)
{
    static const char* const kLocation = "SensorTBV4868::LogSensorInformation";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Call sensor command Get_Version");
    // The outcome is not checked: without a version answer the base class still adds its part of
    // the text.
    TryCallSensorCmdByName(kLocation, "Get_Version", text, nullptr);
    return ZKSensor::LogSensorInformation(text);
}

ERR_CODE SensorTBV4868::DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout)
{
    static const char* const kLocation = "SensorTBV4868::DetectSensor";
    // A first failure is cleared and the command sent once more; only a second failure ends the
    // detection.
    if (CallSensorCmdWithParams(kLocation, params, "Get_Version", specialTimeout) != 0) {
        ClearUnreadErrors(kLocation, "(Get_Version)", false);
        CallSensorCmdWithParams(kLocation, params, "Get_Version", specialTimeout);
        SHOW_SENSOR_ERROR_TEXT("CallSensorCmdWithParams (Get_Version)");
    }
    XJStringA name;
    // SA_Sensor is the text before the first dash of the version answer, as ParseVersion cuts it.
    // A version text without a dash gives an empty name here.
    SHOW_SENSOR_ERROR(params.ExtractParameter("SA_Sensor", name, m_SensorErrorMsg, true));
    return HandleDetectedDevice(params, name, findSimilarSensors, CheckSensorName(name.c_str()));
}

double SensorTBV4868::LastValidValue(int32)
{
    return m_LastScaledValue.load();
}

double SensorTBV4868::RawToScaled(int32 rawValue, int32)
{
    return double(rawValue) * m_PixelPitch.load() / 1000.0;
}

double SensorTBV4868::ScaleRawValue(int32 rawValue, int32, double)
{
    // Only the low 16 bits count: a raw value of 0x107D0 is scaled as 0x07D0, which is 2000. The
    // result is also kept for LastValidValue, which returns -1.0 until the first value has passed
    // through here.
    const double scaled = RawToScaled(rawValue & 0xFFFF, 0);
    m_LastScaledValue.store(scaled);
    return scaled;
}

bool SensorTBV4868::CheckFrameStart(const uint8* data, int32 count, int32& position)
{
    return FrameDecoders::FindFrameStart3Byte(data, count, position, SensorType(), ValsPerFrameInRingBuffer());
}

int32 SensorTBV4868::ExtractRawValue(const uint8* data, int32& position, int32, double& companion)
{
    // There is no second quantity beside the measured value, so the companion is set to a defined
    // 0.
    companion = 0.0;
    return FrameDecoders::Decode3ByteValue(data, position);
}

int32 SensorTBV4868::BytesPerFrameFromSensor()
{
    // Three bytes for each value, matching the 3-byte decoders used in CheckFrameStart and
    // ExtractRawValue.
    return 3 * ValsPerFrameFromSensor();
}

ERR_CODE SensorTBV4868::GetTransmittedDataInfo(ParamExchange& params)
{
    params.SetParameter("IA_ValuesPerFrame", int32_t(1), true);
    const double low = RawToScaled(0, 0);
    // The upper limit follows the sensor's subpixel count: 4096 subpixels at pitch 31.75 give
    // 130.048 mm, and the 5 % of the span passed below is then 6.5024. Before Get_HWInfo has been
    // applied the count is 0 and both limits are 0.
    const double high = RawToScaled(m_SubPixel.load(), 0);
    AddTransmittedValueInfo(params, 1, 0, 1, "Segment", "", "Subpixel", "mm", "", 0.0, double(m_SubPixel.load()),
                            (high - low) * 0.05, low, high);
    return ZKSensor::GetTransmittedDataInfo(params);
}

ERR_CODE SensorTBV4868::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_SupportedInterfaces", XJStringA("RS232"), false);
    params.SetParameter("CA_SupportedInterfaceRS232", int32_t(1), false);
    params.SetParameter("CA_MaximumDatarate", 0.0, false);
    params.SetParameter("CA_SupportedBaudrates", SupportedBaudratesText(), false);
    return ZKSensor::GetSensorProperties(params);
}

int32 SensorTBV4868::AnswerLength(SCmd_t cmdIdx)
{
    // The namespace has to be written out: inside the class the plain name finds this method
    // first, and the call would recurse without end.
    return TBV4868Frames::AnswerLength(int32(cmdIdx));
}

ERR_CODE SensorTBV4868::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    static const char* const kLocation = "SensorTBV4868::BuildCommand";
    const SCmd_t code = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");
    // Code 0 means that the command name is not in the table. The error text carries the name, or
    // stays empty when there is no S_Command entry.
    if (code == 0) {
        const ParamExchange::Entry* c = params.FindParameter("S_Command", ParamExchange::STRING);
        return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_COMMAND, kLocation, c ? c->m_StringValue : XJStringA());
    }
    // These three commands get an answer timeout of their own; for the others none is set here.
    if (code == kGetVersion) {
        SetInternalAnswerTimeout(params, 200.0, 0);
    } else if (code == kGetVideo) {
        SetInternalAnswerTimeout(params, 350.0, 0);
    } else if (code == kRefreshVideoThr) {
        SetInternalAnswerTimeout(params, 550.0, 0);
    }
    // BuildFrame returns nothing and reports a missing or out-of-range parameter through
    // m_SensorErrorMsg, so the error code has to be read after it.
    BuildFrame(command, int32(code), params, m_SensorErrorMsg);
    return m_SensorErrorMsg.GetErrorCode();
}

ERR_CODE SensorTBV4868::PrepareSending(ParamExchange& params, SCmd_t cmdIdx)
{
    // The arriving mode says the data stop with the command, but in output
    // mode 3 the sensor streams on the link of the answers: what it sent
    // before the answer is dropped with the clear and the answer wait.
    if (m_RS232Mode.load() == 3 && ValsPerFrameInRingBuffer() > 0) {
        m_StreamRanIntoCommand.store(true);
    }
    // Mode, log line and m_SettingsChanged are touched only on a real change, so a series of
    // commands does not signal changed settings each time.
    if (m_TimestampHelper.GetDataArrivingMode() != TimestampHelper::StopTriggered) {
        m_TimestampHelper.SetDataArrivingMode(TimestampHelper::StopTriggered);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorTBV4868::PrepareSending", "m_DataArrivingMode= %s",
                         TimestampHelper::DataArrivingModeText(TimestampHelper::StopTriggered));
        m_SettingsChanged.store(true);
    }
    return ZKSensor::PrepareSending(params, cmdIdx);
}

// Waits for the start of the answer, then reads the fixed length that belongs to the command.
// Version answers are found by the text "TBV", the others by the sync word 00 55. Video blocks are
// bare data without a head, so they are read directly.
ERR_CODE SensorTBV4868::ReadAnswer(ParamExchange& params)
{
    static const char* const kLocation = "SensorTBV4868::ReadAnswer";
    HWInterface* cmd = CmdHWDev();
    if (!cmd) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "");
    }
    // Created only after the null check. From here on every return, including the error returns,
    // reports the answer as received.
    TBV4868AnswerTaken taken(cmd);
    const double completeTimeout = ExtractTimeout(params, false);
    SHOW_SENSOR_ERROR_TEXT("const double completeTimeout= ExtractTimeout (paramExchange, false)");
    const SCmd_t code = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");
    // One time budget for both steps: the head wait and the read get the same variable, so they do
    // not each start with the full timeout.
    double rest = completeTimeout;
    int r = 0;
    if (code == kGetVersion) {
        r = WaitForAnswerHead(cmd, XJBinaryBuffer("TBV", 3), &rest, false, params);
        if (r != 0) {
            return OnReadAnswerError(params, r, "Waiting for TBV", nullptr);
        }
    } else if (code != kGetVideo) {
        // The length 2 is given explicitly because the first byte is zero and would end a C
        // string. CheckAnswer looks for the sync word at bytes 0 and 1 again, so the head has to
        // be part of the bytes read below.
        r = WaitForAnswerHead(cmd, XJBinaryBuffer("\x00\x55", 2), &rest, false, params);
        if (r != 0) {
            return OnReadAnswerError(params, r, "Waiting for sync-word '0x0055'", nullptr);
        }
    }
    const int length = AnswerLength(code);
    XJBinaryBuffer answer;
    int read = 0;
    r = cmd->ReadData(answer.GetBufferSetLength(length), length, &read, &rest, false);
    // Cut to the bytes that really came, and stored before the error check, so a partial answer is
    // still found in SA_CompleteAnswer after a failure.
    answer.SetLength(std::max(read, 0));
    params.SetParameter("SA_CompleteAnswer", answer, true);
    // A short read without an error code of its own is treated as a timeout.
    if (r != 0 || read < length) {
        return OnReadAnswerError(params, r != 0 ? r : ERR_TIMEOUT_READING_FROM_SENSOR, "Reading sensor answer",
                                 &answer);
    }
    return LogTimeoutAndLeave(params, kLocation, "", completeTimeout, std::max(rest, 0.0));
}

// Both cmdIdx and payload may be null. The payload pointer points into the caller's answer buffer
// and is valid only as long as that buffer is unchanged; it is set even when the check then fails,
// so the return code decides whether to use it.
ERR_CODE SensorTBV4868::CheckValidAnswer(const XJBinaryBuffer& answer, ParamExchange& params, SCmd_t* cmdIdx,
                                         const uint8** payload)
{
    static const char* const kLocation = "SensorTBV4868::CheckValidAnswer";
    const SCmd_t code = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");
    if (cmdIdx) {
        *cmdIdx = code;
    }
    XJBinaryBuffer sent;
    // The other answers repeat part of the command, so the sent bytes are needed for the
    // comparison. Version and video answers repeat nothing.
    if (code != kGetVersion && code != kGetVideo) {
        SHOW_SENSOR_ERROR(params.ExtractParameter("SP_CmdStr", sent, m_SensorErrorMsg, true));
    }
    const uint8* bytes = reinterpret_cast<const uint8*>(answer.c_str());
    const AnswerCheck check = CheckAnswer(bytes, answer.GetLength(), int32(code),
                                          reinterpret_cast<const uint8*>(sent.c_str()), sent.GetLength());
    if (payload) {
        *payload = bytes + check.payloadOffset;
    }
    if (check.code != 0) {
        return m_SensorErrorMsg.SetError(check.code, kLocation, check.text ? check.text : "");
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorTBV4868::InterpretAnswer(ParamExchange& params)
{
    XJBinaryBuffer answer;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SA_CompleteAnswer", answer, m_SensorErrorMsg, true));
    SCmd_t code = 0;
    // Must come before DecodeAnswer, which reads at fixed offsets and relies on the length and
    // echo having been checked.
    SHOW_SENSOR_ERROR(CheckValidAnswer(answer, params, &code, nullptr));
    DecodeAnswer(int32(code), reinterpret_cast<const uint8*>(answer.c_str()), answer.GetLength(), params);
    return VerifyNoSensorError();
}

void SensorTBV4868::SetDataArrivingModeFromOutput(const char* location)
{
    // Output mode 3 is the only one in which values arrive without being asked for; 0 to 2 and the
    // unknown -1 count as stopped.
    const int32 mode = m_RS232Mode.load() == 3 ? TimestampHelper::Continuous : TimestampHelper::Stopped;
    if (m_TimestampHelper.GetDataArrivingMode() != mode) {
        m_TimestampHelper.SetDataArrivingMode(mode);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, "m_DataArrivingMode= %s",
                         TimestampHelper::DataArrivingModeText(mode));
        m_SettingsChanged.store(true);
    }
}

// Copies values of a finished command into the atomics. After a set command the sent SP_ value is
// taken, after a get command the SA_ value from the answer. ApplyParam results below 0 are errors
// and end the method before the base class is called.
ERR_CODE SensorTBV4868::ApplySensorParams(ParamExchange& params)
{
    XJStringA classFuncParam;
    const SCmd_t code = FormatApplyParams(classFuncParam, params, "SensorTBV4868");
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"SensorTBV4868\")");
    auto fail = [&](const char* macro) { return ApplyParam::ShowError(*this, __FILE__, __LINE__, macro, nullptr); };
    switch (code) {
    case kSetParamSet2:
        if (ApplyParam::Int(*this, classFuncParam, params, "SP_RS232Mode", m_RS232Mode, 0, 3, "m_RS232Mode= %d (from ",
                            ApplyParam::NoOutput) < 0) {
            return fail("APPLY_INT_PARAM macro");
        }
        SetDataArrivingModeFromOutput(classFuncParam.c_str());
        SetSensorDataChanged(params);
        break;
    case kGetParamSet2:
        if (ApplyParam::Int(*this, classFuncParam, params, "SA_RS232Mode", m_RS232Mode, 0, 3, "m_RS232Mode= %d (from ",
                            ApplyParam::NoOutput) < 0) {
            return fail("APPLY_INT_PARAM macro");
        }
        // The slope of parameter set 2 is the pitch RawToScaled multiplies with, already divided
        // by 1024 in DecodeAnswer.
        if (ApplyParam::Dbl(*this, classFuncParam, params, "SA_SlopeValue", m_PixelPitch, 0.0, double(FLT_MAX),
                            "m_PixelPitch= %.3f (from ", ApplyParam::NoOutput) < 0) {
            return fail("APPLY_DBL_PARAM macro");
        }
        break;
    case kGetHWInfo:
        if (ApplyParam::Int(*this, classFuncParam, params, "SA_SubPixel", m_SubPixel, 2360, 16384,
                            "m_SubPixel= %d (from ", ApplyParam::NoOutput) < 0) {
            return fail("APPLY_INT_PARAM macro");
        }
        break;
    case kAutoDataTransfer:
        // m_RS232Mode stays as it is; this replaces the StopTriggered set by PrepareSending with
        // the mode that fits the last known output mode.
        SetDataArrivingModeFromOutput(classFuncParam.c_str());
        break;
    case kChangeBaudrate: {
        int32 rateCode = 0;
        // The limits 0 to 4 also keep the index into kRateOfCode inside its five entries.
        SHOW_SENSOR_ERROR(params.ExtractParameter("SP_RS232Baudrate", rateCode, 0, 4, m_SensorErrorMsg, true));
        params.SetParameter("IP_Baudrate", int32_t(kRateOfCode[rateCode]), true);
        SHOW_SENSOR_ERROR(CheckHWParameter(params, false));
        m_SettingsChanged.store(true);
        break;
    }
    default:
        break;
    }
    return ZKSensor::ApplySensorParams(params);
}

// Reads location 0, which BuildFrame turns into the words 2 and 1. The values reach m_RS232Mode
// and m_PixelPitch through ApplySensorParams, not through this method.
ERR_CODE SensorTBV4868::GetParamSet2(ParamExchange& params, XJStringA& answer, double* specialTimeout)
{
    ParamExchange local{XJStringA("Get_ParamSet2")};
    local.SetParameter("SP_Location", int32_t(0), true);
    return CallSensorCmdToText("SensorTBV4868::GetParamSet2", params, local, answer, specialTimeout);
}

ERR_CODE SensorTBV4868::EnableDataOutput(ParamExchange& params, XJStringA& answer, double* specialTimeout)
{
    // Update_ParamSet2 has no row in kCommandTable. Only the location and the new mode are given
    // here, whereas BuildFrame wants eleven words, slope and offset for Set_ParamSet2.
    ParamExchange local{XJStringA("Update_ParamSet2")};
    local.SetParameter("SP_Location", int32_t(0), true);
    local.SetParameter("SP_RS232Mode", int32_t(3), true);
    return CallSensorCmdToText("SensorTBV4868::EnableDataOutput", params, local, answer, specialTimeout);
}

ERR_CODE SensorTBV4868::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    static const char* const kLocation = "SensorTBV4868::AutomaticSetup";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, automaticMode= %d, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), int(mode), static_cast<void*>(specialTimeout),
                     specialTimeout ? *specialTimeout : 0.0);
    SHOW_SENSOR_ERROR(ZKSensor::AutomaticSetup(params, mode, answer, specialTimeout));
    // The two mode bits are independent and may both be set. The reads come first because, once
    // output mode 3 is on, measured values share the link with the answers.
    if (mode & AUTO_SETUP_NIVORA) {
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Call sensor commands Get_ParamSet2 and Get_HWInfo");
        SHOW_SENSOR_ERROR(GetParamSet2(params, answer, specialTimeout));
        SHOW_SENSOR_ERROR(CallSensorCmdGetAnswerText(kLocation, params, "Get_HWInfo", answer, specialTimeout));
    }
    if (mode & AUTO_SETUP_SENSOR) {
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Call sensor commands Update_ParamSet2");
        SHOW_SENSOR_ERROR(EnableDataOutput(params, answer, specialTimeout));
    }
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

ERR_CODE SensorTBV4868::CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout)
{
    static const char* const kLocation = "SensorTBV4868::CheckInternalCommand";
    const SCmd_t code = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");
    if (code != kGetVideo) {
        return ZKSensor::CheckInternalCommand(params, command, specialTimeout);
    }
    int32 block = 0;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SP_BlockIndex", block, m_SensorErrorMsg, true));
    // Block -1 asks for the whole signal and is handled here, since BuildFrame accepts only 0 to
    // 1023. Any other index goes the normal way, including the single-block commands sent by the
    // loop below.
    if (block != -1) {
        return ZKSensor::CheckInternalCommand(params, command, specialTimeout);
    }
    XJBinaryBuffer signal;
    // Four blocks of 128 bytes, appended in index order, make a signal of 512 bytes. Each request
    // has its own ParamExchange, so the caller's SP_BlockIndex stays -1 and SA_VideoSignal is set
    // only once all blocks are there.
    for (int32 b = 0; b < 4; ++b) {
        ParamExchange local{XJStringA("Get_Video")};
        local.SetParameter("SP_BlockIndex", b, true);
        SHOW_SENSOR_ERROR(CallSensorCmd(kLocation, params, local, specialTimeout));
        XJBinaryBuffer part;
        SHOW_SENSOR_ERROR(local.ExtractParameter("SA_VideoSignal", part, m_SensorErrorMsg, true));
        signal.Append(part.c_str(), part.GetLength());
    }
    params.SetParameter("SA_VideoSignal", signal, true);
    return VerifyNoSensorError();
}
