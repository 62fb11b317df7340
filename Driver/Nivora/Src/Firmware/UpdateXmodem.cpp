// The serial boot loaders' firmware transfer: the "UPDATE" command that
// starts the boot loader, and XMODEM-1K (1024-byte blocks with CRC-16)
// straight on the command interface, then the sensor's transfer result.
#include "Src/Firmware/UpdateFirmware.h"

#include "Base/XJAutoLock.h"
#include "Src/Core/ZKSensor.h"
#include "Src/Drivers/RS232Drv.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Interfaces/HWRS232.h"

#include <cstring>
#include <memory>

namespace {

constexpr uint8 kXmC = 0x43;
constexpr uint8 kXmEot = 0x04;
constexpr uint8 kXmAck = 0x06;
constexpr uint8 kXmCan = 0x18;

constexpr int kXmMaxSends = 3;
// The waits wake on the ring buffer's data event.
constexpr bool kXmBusyRead = false;
// Read time-outs of the port while blocks go out (none) and while the EOT's
// reply is awaited (return at the first byte, wait up to 1 ms for it).
constexpr double kXmBlockReadMs = 0.0;
constexpr double kXmEotReadMs = -1.0;

const char* const kXmPrompt = "\r\n->";

bool xmIsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

void xmTrimRight(XJStringA& text)
{
    int length = text.GetLength();
    while (length > 0 && xmIsSpace(text.c_str()[length - 1])) {
        --length;
    }
    text = text.Left(length);
}

XJBinaryBuffer xmBytes(const char* text)
{
    return XJBinaryBuffer(text, int(strlen(text)));
}

// While the blocks go out a serial port's reads return at once with what
// is there: the sender waits for each reply, and with any read time-out a
// read under way holds the port from the next packet's write for that long
// (1 ms a packet is a tenth of the pace on a fast line). The driver's read
// thread polls meanwhile, so the EOT's reply, which may take its time, is
// awaited with reads that wait up to 1 ms for their first byte. The port's
// own setting comes back after the transfer.
class XmPromptReads {
public:
    explicit XmPromptReads(HWInterface* commandInterface) : m_Port(dynamic_cast<HWRS232*>(commandInterface))
    {
        RS232Drv* driver = m_Port && m_Port->IsOpen() ? m_Port->GetDriver() : nullptr;
        if (driver) {
            m_Saved = driver->GetReadTimeout();
            m_Known = true;
        }
    }
    ~XmPromptReads()
    {
        if (m_Changed) {
            Apply(m_Saved);
        }
    }
    XmPromptReads(const XmPromptReads&) = delete;
    XmPromptReads& operator=(const XmPromptReads&) = delete;

    void Use(double timeout)
    {
        if (m_Known && Apply(timeout)) {
            m_Changed = true;
        }
    }

private:
    bool Apply(double timeout)
    {
        ParamExchange params;
        params.SetParameter("IP_ReadTimeout", timeout, true);
        if (m_Port->ApplyHWParams(params) == 0) {
            return true;
        }
        // Only the transfer's pace depends on it: the refusal is not the update's error.
        ErrorMsgNoError discard;
        m_Port->TakeHWError(discard);
        return false;
    }

    HWRS232* m_Port;
    double m_Saved = 0.0;
    bool m_Known = false;
    bool m_Changed = false;
};

}  // namespace

ERR_CODE UpdateFirmware::TakeInterfaceError(const char* file, int line, const char* expression)
{
    m_Sensor.CollectErrors(false, true);
    m_UpdateFirmwareErrorMsg.Move(m_Sensor.m_SensorErrorMsg);
    if (m_UpdateFirmwareErrorMsg.HasError()) {
        return ShowUpdateError(file, line, expression);
    }
    return ERR_NOERROR;
}

void UpdateFirmware::SendBootLoaderDefaults(int32 active)
{
    ParamExchange defaults = MakeUpdateCommand("Use_Defaults");
    defaults.SetParameter("CP_BootloaderActive", active, true);
    XJAutoLock turn(m_Sensor.m_UpdateCommandLock);
    XJAutoLock lock(m_SensorCommandCS);
    m_Sensor.SensorCommand(defaults);
    // Ignored, and not left behind for the next step to find.
    m_Sensor.m_SensorErrorMsg.Clear();
}

ERR_CODE UpdateFirmware::StartUpdate()
{
    Log(SENSORLOG_HIGH, XJLOG_TRACE, "UpdateFirmware::StartUpdate", "Enter, this= %lpPtr", static_cast<void*>(this));
    ParamExchange localParams = MakeUpdateCommand("Cmd_Generic");
    localParams.SetParameter("SP_CmdStr", XJStringA("UPDATE\r\n"), true);
    localParams.SetParameter("CP_SleepBeforeSensorAnswer", 500.0, true);
    if (const ERR_CODE r = UPDATE_COMMAND(localParams)) {
        return r;
    }
    SleepWithProgress(m_CommandSettleTime);
    {
        XJAutoLock turn(m_Sensor.m_UpdateCommandLock);
        HWInterface* commandInterface = m_Sensor.CmdHWDev();
        if (commandInterface && commandInterface->ClearBuffers(true, false) != 0) {
            if (const ERR_CODE r = TakeInterfaceError(__FILE__, __LINE__, "m_Sensor.CmdHWDev()->ClearBuffers ()")) {
                return r;
            }
        }
    }
    Log(SENSORLOG_HIGH, XJLOG_TRACE, "UpdateFirmware::StartUpdate", "Leave, returned VerifyNoUpdateError()");
    return VerifyNoUpdateError();
}

ERR_CODE UpdateFirmware::StartXMODEM()
{
    static const char* const kLocation = "UpdateFirmware::StartXMODEM";
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    HWInterface* commandInterface = m_Sensor.CmdHWDev();
    if (!commandInterface) {
        m_UpdateFirmwareErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "No command interface for the transfer");
        return ShowUpdateError(__FILE__, __LINE__, "m_Sensor.CmdHWDev()");
    }
    XJAutoLock turn(m_Sensor.m_UpdateCommandLock);
    ParamExchange command;
    command.SetParameter("SP_CmdStr", xmBytes(m_Sensor.SensorType() == 72 ? "UPDATE\r\n" : "FLASH\r\n"), true);
    if (commandInterface->SendCmdToSensor(command) != 0) {
        if (const ERR_CODE r =
                TakeInterfaceError(__FILE__, __LINE__, "m_Sensor.CmdHWDev()->SendCmdToSensor (paramExchange)")) {
            return r;
        }
    }
    // The receiver asks for CRC mode; without it the first block is sent anyway.
    double timeout = m_XModemWaits.start;
    int offset = 0;
    const char c = char(kXmC);
    if (commandInterface->WaitForData(XJBinaryBuffer(&c, 1), &timeout, &offset, true, false, kXmBusyRead) != 0) {
        if (const ERR_CODE r = TakeInterfaceError(__FILE__, __LINE__, "m_Sensor.CmdHWDev()->WaitForData ('C')")) {
            return r;
        }
    }
    if (commandInterface->ClearBuffers(true, false) != 0) {
        if (const ERR_CODE r = TakeInterfaceError(__FILE__, __LINE__, "m_Sensor.CmdHWDev()->ClearBuffers ()")) {
            return r;
        }
    }
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoUpdateError()");
    return VerifyNoUpdateError();
}

ERR_CODE UpdateFirmware::SendXMODEMPacket(ParamExchange& params, XJStringA& errorText)
{
    static const char* const kLocation = "UpdateFirmware::SendXMODEMPacket";
    errorText.Empty();
    HWInterface* commandInterface = m_Sensor.CmdHWDev();
    if (!commandInterface) {
        m_UpdateFirmwareErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "No command interface for the transfer");
        return ShowUpdateError(__FILE__, __LINE__, "m_Sensor.CmdHWDev()");
    }
    XJAutoLock turn(m_Sensor.m_UpdateCommandLock);
    for (int sends = 1;; ++sends) {
        if (commandInterface->SendCmdToSensor(params) != 0) {
            if (const ERR_CODE r =
                    TakeInterfaceError(__FILE__, __LINE__, "m_Sensor.CmdHWDev()->SendCmdToSensor (paramExchange)")) {
                return r;
            }
        }
        const double timeout = params.ExtractParameterDbl("CP_InternalSensorAnswerTimeout", m_UpdateFirmwareErrorMsg);
        if (m_UpdateFirmwareErrorMsg.HasError()) {
            return ShowUpdateError(__FILE__, __LINE__,
                                   "TimeDiff_t timeout= paramExchange.ExtractParameterDbl "
                                   "(\"CP_InternalSensorAnswerTimeout\", m_UpdateFirmwareErrorMsg)");
        }
        uint8 reply = 0;
        int read = 0;
        double rest = timeout;
        const int readResult = commandInterface->ReadData(&reply, 1, &read, &rest, kXmBusyRead);
        if (readResult != 0 || read != 1) {
            if (const ERR_CODE r = TakeInterfaceError(__FILE__, __LINE__, "m_Sensor.CmdHWDev()->ReadData (reply)")) {
                return r;
            }
            return readResult != 0 ? ERR_CODE(readResult) : ERR_TIMEOUT_READING_FROM_SENSOR;
        }
        if (reply == kXmAck) {
            return VerifyNoUpdateError();
        }
        if (reply == kXmCan) {
            // The sensor's reason follows, up to its prompt.
            double wait = m_XModemWaits.cancelText;
            int promptAt = 0;
            const XJBinaryBuffer prompt = xmBytes(kXmPrompt);
            int length = 0;
            if (commandInterface->WaitForData(prompt, &wait, &promptAt, false, false, false) == 0) {
                length = promptAt;
            } else {
                if (const ERR_CODE r =
                        TakeInterfaceError(__FILE__, __LINE__, "m_Sensor.CmdHWDev()->WaitForData (prompt)")) {
                    return r;
                }
                length = commandInterface->m_RingBuffer.BufferFilled();
            }
            XJBinaryBuffer text;
            if (length > 0) {
                int got = 0;
                commandInterface->ReadData(text.GetBufferSetLength(length), length, &got, nullptr, false);
                text.SetLength(got);
            }
            int begin = 0;
            while (begin < text.GetLength() && uint8(text.c_str()[begin]) == kXmCan) {
                ++begin;
            }
            errorText = XJStringA(text.c_str() + begin, text.GetLength() - begin);
            xmTrimRight(errorText);
            if (errorText.IsEmpty()) {
                // A cancel without a reason is a cancel all the same.
                errorText = "no error text";
            }
            return ERR_SENSOR_ANSWER_ERROR;
        }
        Log(SENSORLOG_MIDDLE, XJLOG_WARNING, kLocation, "Reply 0x%02X to packet, send %d of %d", unsigned(reply), sends,
            kXmMaxSends);
        if (sends >= kXmMaxSends) {
            return ERR_SENSOR_ANSWER_ERROR;
        }
    }
}

ERR_CODE UpdateFirmware::XMODEMBlock(uint8 header, uint8 blockNumber, const uint8* block, uint32 length)
{
    static const char* const kLocation = "UpdateFirmware::XMODEMBlock";
    XJBinaryBuffer packet;
    char* bytes = packet.GetBufferSetLength(int(length) + 3);
    bytes[0] = char(header);
    bytes[1] = char(blockNumber);
    bytes[2] = char(uint8(255 - blockNumber));
    memcpy(bytes + 3, block, length);
    packet.SetLength(int(length) + 3);
    ParamExchange params;
    params.SetParameter("SP_CmdStr", packet, true);
    params.SetParameter("CP_InternalSensorAnswerTimeout", m_XModemWaits.blockReply, true);
    XJStringA sensorText;
    const ERR_CODE r = SendXMODEMPacket(params, sensorText);
    if (r == ERR_TIMEOUT_READING_FROM_SENSOR) {
        return m_UpdateFirmwareErrorMsg.SetError(ERR_TIMEOUT_READING_FROM_SENSOR, kLocation,
                                                 "Waiting for <ACK> (0x06) or <NAK> (0x15) after sending XMODEM block");
    }
    if (r == ERR_SENSOR_ANSWER_ERROR && !m_UpdateFirmwareErrorMsg.HasError()) {
        if (sensorText.IsEmpty()) {
            return m_UpdateFirmwareErrorMsg.SetError(ERR_SENSOR_ANSWER_ERROR, kLocation,
                                                     "No acknowledge after sending XMODEM block three times");
        }
        XJStringA text;
        text.Format("Sensor cancelled data transfer with error: %s", sensorText.c_str());
        return m_UpdateFirmwareErrorMsg.SetError(ERR_SENSOR_ANSWER_ERROR, kLocation, text);
    }
    if (r != ERR_NOERROR && !m_UpdateFirmwareErrorMsg.HasError()) {
        return r;
    }
    return VerifyNoUpdateError();
}

ERR_CODE UpdateFirmware::FinishXMODEM()
{
    static const char* const kLocation = "UpdateFirmware::FinishXMODEM";
    const char eot = char(kXmEot);
    ParamExchange params;
    params.SetParameter("SP_CmdStr", XJBinaryBuffer(&eot, 1), true);
    params.SetParameter("CP_InternalSensorAnswerTimeout", m_XModemWaits.eotReply, true);
    XJStringA sensorText;
    const ERR_CODE r = SendXMODEMPacket(params, sensorText);
    if (r == ERR_TIMEOUT_READING_FROM_SENSOR) {
        return m_UpdateFirmwareErrorMsg.SetError(ERR_TIMEOUT_READING_FROM_SENSOR, kLocation,
                                                 "Waiting for <ACK> (0x06) or <NAK> (0x15) after sending <EOT> (0x04)");
    }
    if (r == ERR_SENSOR_ANSWER_ERROR && !m_UpdateFirmwareErrorMsg.HasError()) {
        if (sensorText.IsEmpty()) {
            return m_UpdateFirmwareErrorMsg.SetError(ERR_SENSOR_ANSWER_ERROR, kLocation,
                                                     "No acknowledge after sending XMODEM <EOT> (0x04) three times");
        }
        XJStringA text;
        text.Format("Sensor answered <EOT> with error: %s", sensorText.c_str());
        return m_UpdateFirmwareErrorMsg.SetError(ERR_SENSOR_ANSWER_ERROR, kLocation, text);
    }
    if (r != ERR_NOERROR && !m_UpdateFirmwareErrorMsg.HasError()) {
        return r;
    }
    return VerifyNoUpdateError();
}

ERR_CODE UpdateFirmware::UpdateXMODEM(const FirmwarePart& firmware)
{
    static const char* const kLocation = "UpdateFirmware::UpdateXMODEM";
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, blocks= %d", static_cast<void*>(this),
        firmware.GetLineCount());
    std::unique_ptr<XmPromptReads> promptReads;
    {
        XJAutoLock turn(m_Sensor.m_UpdateCommandLock);
        promptReads.reset(new XmPromptReads(m_Sensor.CmdHWDev()));
        promptReads->Use(kXmBlockReadMs);
    }
    CHECK_UPDATE_ERROR(StartXMODEM());
    XJStringA description;
    description.Format("Programming %s", firmware.GetTypeDescription().c_str());
    IncProgress(0.0, description.c_str());
    const char* program = firmware.ProgramCommand();
    const uint8 header = uint8(program ? program[0] : 0);
    const double blockDuration = firmware.GetBlockDuration();
    uint8 index = 1;
    for (int i = 0; i < firmware.GetLineCount(); ++i) {
        const ERR_CODE r = XMODEMBlock(header, index++, reinterpret_cast<const uint8*>(firmware.GetLineData(i).data()),
                                       firmware.GetLineLength(i));
        if (m_UpdateFirmwareErrorMsg.HasError()) {
            return ShowUpdateError(__FILE__, __LINE__,
                                   "XMODEMBlock (firmware.ProgramCommand()[0], index++, reinterpret_cast<const "
                                   "uint8_t *>(firmware.GetLineData (i)), firmware.GetLineLength (i))");
        }
        if (r != ERR_NOERROR) {
            return r;
        }
        IncProgress(blockDuration);
    }
    description.Format("Finish programming %s", firmware.GetTypeDescription().c_str());
    IncProgress(m_XModemTransferTime, description.c_str());
    {
        XJAutoLock turn(m_Sensor.m_UpdateCommandLock);
        promptReads->Use(kXmEotReadMs);
    }
    CHECK_UPDATE_ERROR(FinishXMODEM());
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoUpdateError()");
    return VerifyNoUpdateError();
}

ERR_CODE UpdateFirmware::FinishWriteFlash(XJStringA& result)
{
    static const char* const kLocation = "UpdateFirmware::FinishWriteFlash";
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    result.Empty();
    HWInterface* commandInterface = m_Sensor.CmdHWDev();
    if (!commandInterface) {
        m_UpdateFirmwareErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "No command interface for the transfer result");
        return ShowUpdateError(__FILE__, __LINE__, "m_Sensor.CmdHWDev()");
    }
    XJAutoLock turn(m_Sensor.m_UpdateCommandLock);
    double timeout = m_XModemWaits.result;
    if (m_Sensor.SensorType() == 72) {
        // Two ACKs mean the image was taken.
        uint8 reply[2] = {0, 0};
        int read = 0;
        if (commandInterface->ReadData(reply, 2, &read, &timeout, false) != 0) {
            if (const ERR_CODE r = TakeInterfaceError(__FILE__, __LINE__, "m_Sensor.CmdHWDev()->ReadData (result)")) {
                return r;
            }
        }
        result = read == 2 && reply[0] == kXmAck && reply[1] == kXmAck ? "Firmware transfer result: OK"
                                                                       : "Firmware transfer result: Not OK";
    } else {
        int promptAt = 0;
        if (commandInterface->WaitForData(xmBytes(kXmPrompt), &timeout, &promptAt, false, false, false) == 0) {
            XJBinaryBuffer text;
            int got = 0;
            if (promptAt > 0) {
                commandInterface->ReadData(text.GetBufferSetLength(promptAt), promptAt, &got, nullptr, false);
                text.SetLength(got);
            }
            result = XJStringA(text.c_str(), text.GetLength());
            xmTrimRight(result);
            // The prompt and whatever follows within the time left.
            commandInterface->ReadData(nullptr, 4, &got, nullptr, false);
            if (timeout > 0.0) {
                commandInterface->ReadData(nullptr, 65536, &got, &timeout, false);
            }
        }
        if (const ERR_CODE r = TakeInterfaceError(__FILE__, __LINE__, "m_Sensor.CmdHWDev()->WaitForData (result)")) {
            return r;
        }
    }
    Log(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, result= '%s', returned VerifyNoUpdateError()", result.c_str());
    return VerifyNoUpdateError();
}
