// The answer half of the ASCII command cycle: the RS-422 pause around a
// baud-rate change, reading up to the prompt, and the abort of a timed-out
// HTTP transfer.
#include "Src/Sensors/Ascii/SensorVQ.h"
#include "Src/Sensors/Ascii/VQCommandText.h"

#include "Base/XJExactTime.h"
#include "Src/Core/SensorCommandLog.h"
#include "Src/Interfaces/HWInterface.h"

#include <cstring>

namespace {

const char kVqPrompt[] = "\r\n->";
const int32 kVqPromptLength = 4;

// Tells the command interface that the answer was taken, on every way out.
class VqAnswerTaken {
public:
    explicit VqAnswerTaken(HWInterface* hw) : m_Hw(hw) {}
    ~VqAnswerTaken()
    {
        if (m_Hw) {
            m_Hw->AnswerReceived();
        }
    }
    VqAnswerTaken(const VqAnswerTaken&) = delete;
    VqAnswerTaken& operator=(const VqAnswerTaken&) = delete;

private:
    HWInterface* m_Hw;
};

bool VqIsSetBaudrate(const ParamExchange& params)
{
    const ParamExchange::Entry* e = params.FindParameter("S_Command", ParamExchange::STRING);
    return e && e->m_StringValue == "Set_Baudrate";
}

bool VqIsGenericLine(const ParamExchange& params)
{
    const ParamExchange::Entry* e = params.FindParameter("S_Command", ParamExchange::STRING);
    return e && e->m_StringValue == "Cmd_Generic";
}

// The answer as the log shows it: printable, a password line masked.
XJStringA VqShownAnswer(const XJBinaryBuffer& answer, bool secret)
{
    if (secret) {
        return XJStringA(kMaskedPassword);
    }
    XJStringA shown;
    for (int32 i = 0; i < answer.GetLength(); ++i) {
        const unsigned char c = static_cast<unsigned char>(answer.c_str()[i]);
        if (c >= 0x20 && c < 0x7F) {
            shown += char(c);
        } else {
            shown.FormatAppend("\\x%02X", unsigned(c));
        }
    }
    return shown;
}

}  // namespace

ERR_CODE SensorVQ::PrepareSending(ParamExchange& params, SCmd_t cmdIdx)
{
    static const char* const kLocation = "SensorVQ::PrepareSending";
    // A raw line with a password (Cmd_Generic) is kept out of the dumps as
    // the built ones are.
    if (CarriesLoginPassword(params)) {
        params.SetParameter("CP_HideAtLogging", int32_t(1), true);
    }
    const bool interrupt = params.ExtractParameterBool("CP_InterruptDataTransfer", false, m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameterBool (\"CP_InterruptDataTransfer\", false)");
    if (!interrupt || !VqIsSetBaudrate(params)) {
        return ZKSensor::PrepareSending(params, cmdIdx);
    }
    // The sub-commands get the command's time budget and leave its
    // parameters alone; their error parameters come back.
    ParamExchange scratch;
    if (const ParamExchange::Entry* t = params.FindParameter("CP_SensorAnswerTimeout")) {
        scratch.SetParameterEntry(*t, true);
    }
    auto takeErrorParams = [&]() {
        for (const char* name : {"SA_ErrorNumber", "SA_ErrorText"}) {
            if (const ParamExchange::Entry* e = scratch.FindParameter(name)) {
                params.SetParameterEntry(*e, true);
            }
        }
    };
    bool active = false;
    ERR_CODE r = CheckDataOutInterface(scratch, 1, &active, nullptr, nullptr);
    if (r != ERR_NOERROR) {
        takeErrorParams();
        return r;
    }
    if (!active) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "RS422 output is not active, set CP_InterruptDataTransfer= 0");
        params.SetParameter("CP_InterruptDataTransfer", int32_t(0), true);
        return ZKSensor::PrepareSending(params, cmdIdx);
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Switch RS422 output off before Set_Baudrate");
    r = SetDataOutInterface(scratch, 1, false, nullptr, nullptr);
    if (r != ERR_NOERROR) {
        takeErrorParams();
        if (!m_SensorErrorMsg.HasError()) {
            return r;
        }
        return ShowSensorError(__FILE__, __LINE__, "SetDataOutInterface (localParamExchange, RS422, false)");
    }
    m_RestoreRS422Output = true;
    return ZKSensor::PrepareSending(params, cmdIdx);
}

int32 SensorVQ::VariableFrameBytesAtHead(const char*, int32)
{
    return 0;
}

int32 SensorVQ::TrimToAnswerStart(const XJBinaryBuffer& read, SCmd_t cmdIdx, const XJStringA& keyword)
{
    const char* text = read.c_str();
    const int32 length = read.GetLength();
    if (RemoteInterfaceType() == 1) {
        const int32 frames = VariableFrameBytesAtHead(text, length);
        if (frames > 0) {
            return frames < length ? frames : length;
        }
    }
    // The echo and the codes are looked for behind measurement data only;
    // an 8-bit character inside the answer never cuts it.
    XJStringA name;
    CommandNameFromIndex(cmdIdx, name);
    return VQText::AnswerStart(text, length, keyword.c_str(), cmdIdx != 0 && name == "Set_Baudrate");
}

ERR_CODE SensorVQ::ReadAnswer(ParamExchange& params)
{
    static const char* const kLocation = "SensorVQ::ReadAnswer";
    HWInterface* cmd = CmdHWDev();
    VqAnswerTaken taken(cmd);
    if (!cmd) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "");
    }
    double timeout = ExtractTimeout(params, false);
    SHOW_SENSOR_ERROR_TEXT("const double completeTimeout= ExtractTimeout (paramExchange, false)");
    const double completeTimeout = timeout;

    int offset = 0;
    const XJBinaryBuffer prompt(kVqPrompt, kVqPromptLength);
    int r = cmd->WaitForData(prompt, &timeout, &offset, false, false, false);
    // A command of the table is always echoed, so a prompt alone in front
    // of its answer is the late one of an unanswered empty line: dropped,
    // and the wait goes on within the same time-out. Raw lines keep every
    // answer as it comes.
    const bool generic = VqIsGenericLine(params);
    while (r == 0 && offset == 0 && !generic && m_LatePromptPossible.load()) {
        int dropped = 0;
        double none = 0.0;
        cmd->ReadData(nullptr, kVqPromptLength, &dropped, &none, false);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_NOTICE, kLocation,
                         "Dropped a late prompt in front of the answer, %.3f ms left", timeout);
        r = cmd->WaitForData(prompt, &timeout, &offset, false, false, false);
    }
    if (r == 0 && !generic) {
        m_LatePromptPossible.store(false);
    }
    if (r != 0) {
        return OnReadAnswerError(params, r, "Waiting for prompt '<CR><LF>->'", nullptr);
    }

    XJStringA keyword;
    const SCmd_t cmdIdx = FindSensorCmd(params, &keyword);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange, &cmdStr)");

    int length = offset + kVqPromptLength;
    // A second prompt right behind the first (the sensor answered twice)
    // stays with this answer, which is then refused, instead of being
    // left for the next command.
    char behind[kVqPromptLength];
    int32 copied = 0;
    while (cmd->m_RingBuffer.BufferFilled() >= length + kVqPromptLength &&
           cmd->m_RingBuffer.Peek(behind, length, kVqPromptLength, &copied) >= 0 && copied == kVqPromptLength &&
           std::memcmp(behind, kVqPrompt, size_t(kVqPromptLength)) == 0) {
        length += kVqPromptLength;
    }
    XJBinaryBuffer answer;
    int read = 0;
    r = cmd->ReadData(answer.GetBufferSetLength(length), length, &read, &timeout, false);
    answer.SetLength(read > 0 ? read : 0);
    if (r != 0) {
        return OnReadAnswerError(params, r, "Reading sensor answer", &answer);
    }

    const int32 start = TrimToAnswerStart(answer, cmdIdx, keyword);
    // The measurement data in front go with the answer: on the link that
    // carries the stream they are frames the caller never gets, a loss the
    // next data call tells.
    if (start > 0) {
        XJStringA command;
        const bool named = CommandNameFromIndex(cmdIdx, command);
        NoteDroppedInFront(cmd, start, params, kLocation, named ? &command : nullptr);
    }
    const XJBinaryBuffer trimmed(answer.c_str() + start, answer.GetLength() - start);
    const bool secret = CarriesLoginPassword(params) || keyword == "PASSWD";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Set SA_CompleteAnswer= [%d]:'%s'",
                     int(trimmed.GetLength()), VqShownAnswer(trimmed, secret).c_str());
    params.SetParameter("SA_CompleteAnswer", trimmed, true);
    m_PacketCounter.store(0);
    return LogTimeoutAndLeave(params, kLocation, "", completeTimeout, timeout);
}

ERR_CODE SensorVQ::ReadAnswerDone(ParamExchange& params, SCmd_t cmdIdx)
{
    if (m_RestoreRS422Output && VqIsSetBaudrate(params)) {
        m_RestoreRS422Output = false;
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorVQ::ReadAnswerDone",
                         "Switch RS422 output on again after Set_Baudrate");
        // The command's own error wins over one of switching back.
        ErrorMsg pending;
        pending.Move(m_SensorErrorMsg);
        ParamExchange scratch;
        if (const ParamExchange::Entry* t = params.FindParameter("CP_SensorAnswerTimeout")) {
            scratch.SetParameterEntry(*t, true);
        }
        const ERR_CODE r = SetDataOutInterface(scratch, 1, true, nullptr, nullptr);
        if (pending.HasError()) {
            m_SensorErrorMsg.Clear();
            m_SensorErrorMsg.Move(pending);
        } else if (r != ERR_NOERROR && !m_SensorErrorMsg.HasError()) {
            m_SensorErrorMsg.SetError(r, "SensorVQ::ReadAnswerDone", "Switching RS422 output on again failed");
        }
    }
    return ZKSensor::ReadAnswerDone(params, cmdIdx);
}

ERR_CODE SensorVQ::OnReadAnswerError(ParamExchange& params, ERR_CODE error, const char* errMsg,
                                     const XJBinaryBuffer* answer)
{
    static const char* const kLocation = "SensorVQ::OnReadAnswerError";
    XJBinaryBuffer sent;
    ErrorMsgNoError ignored;
    params.ExtractParameter("SP_CmdStr", sent, ignored, false);
    const XJStringA sentText(sent.c_str(), sent.GetLength());
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, cmdStr= %s, error= %d, errMsg= %s",
                     static_cast<void*>(this), MaskLoginLine(sentText).c_str(), int(error), errMsg ? errMsg : "");
    if (error == ERR_TIMEOUT_READING_FROM_SENSOR && sent.GetLength() >= 7 &&
        std::strncmp(sent.c_str(), "GETHTTP", 7) == 0) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Get_HTTP, Abort active HTTP command");
        params.SetParameter("SA_CompleteAnswer", XJStringA(), true);
        const ERR_CODE r = ConfirmHTTPPacket(params, "ABORT");
        if (r != ERR_NOERROR) {
            if (m_SensorErrorMsg.HasError()) {
                return ShowSensorError(__FILE__, __LINE__, "ConfirmHTTPPacket (paramExchange, \"ABORT\")");
            }
            return r;
        }
    }
    return ZKSensor::OnReadAnswerError(params, error, errMsg, answer);
}

ERR_CODE SensorVQ::SetHWData(ParamExchange& answers)
{
    const int32 local = LocalInterfaceType();
    if (local == 1 || local == 3) {
        int32 baudrate = 0;
        ErrorMsgNoError ignored;
        if (answers.ExtractParameter("SP_SensorBaudrate", baudrate, ignored, false)) {
            answers.SetParameter("IP_Baudrate", int32_t(RealSensorBaudrate(baudrate) + 0.5), true);
        }
    }
    SHOW_SENSOR_ERROR_TEXT("SetHWData (paramExchange)");
    return VerifyNoSensorError();
}
