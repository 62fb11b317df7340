// Web pages of a sensor reached over a serial link: the "Get_HTTP" answer
// is read packet by packet from the command interface, each packet checked
// by its MD5 digest and confirmed; the local proxy that turns a browser's
// requests into such commands; and the two-part calibration upload.
//
// Everything here runs on the caller's thread inside the command cycle
// (command interface lock held), or in the internal commands under the
// instance lock.
#include "Src/Sensors/Ascii/SensorVQ.h"

#include "Base/ProxyServer.h"
#include "Base/XJDigest.h"
#include "Base/XJExactTime.h"
#include "Src/Interfaces/HWInterface.h"

#include <cctype>
#include <cfloat>
#include <cstring>

namespace {

const char kVqHttpPrompt[] = "\r\n->";
const char kVqHttpLineEnd[] = "\r\n";
const char kVqCalibMarker[] = "DataBlock:\n";
// Content is read in pieces of this size as it arrives.
const int32 kVqHttpReadPiece = 4096;

// Tells the command interface that the answer was taken, on every way out.
class VqHttpAnswerTaken {
public:
    explicit VqHttpAnswerTaken(HWInterface* hw) : m_Hw(hw) {}
    ~VqHttpAnswerTaken()
    {
        if (m_Hw) {
            m_Hw->AnswerReceived();
        }
    }
    VqHttpAnswerTaken(const VqHttpAnswerTaken&) = delete;
    VqHttpAnswerTaken& operator=(const VqHttpAnswerTaken&) = delete;

private:
    HWInterface* m_Hw;
};

// The decimal number that fills text after prefix and nothing else.
bool VqHttpNumberAfter(const XJStringA& line, const char* prefix, long long maxValue, long long* value)
{
    const size_t prefixLength = std::strlen(prefix);
    if (size_t(line.GetLength()) <= prefixLength || std::strncmp(line.c_str(), prefix, prefixLength) != 0) {
        return false;
    }
    long long n = 0;
    for (const char* p = line.c_str() + prefixLength; *p; ++p) {
        if (*p < '0' || *p > '9') {
            return false;
        }
        n = n * 10 + (*p - '0');
        if (n > maxValue) {
            return false;
        }
    }
    *value = n;
    return true;
}

// A byte of a packet's line (7-bit text).
bool VqHttpIsLineByte(unsigned char c)
{
    return (c >= 0x20 && c < 0x7F) || c == '\t';
}

bool VqHttpStartsWith(const XJStringA& line, const char* prefix)
{
    return std::strncmp(line.c_str(), prefix, std::strlen(prefix)) == 0;
}

bool VqHttpSameHex(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) {
            return false;
        }
    }
    return *a == *b;
}

// The optional proxy settings are all in range (else -18 in err).
bool VqHttpProxySettingsValid(ParamExchange& params, ErrorMsg& err)
{
    int32 value = 0;
    double ms = 0.0;
    params.ExtractParameter("CP_RetryCount", value, 0, 65535, err, false);
    params.ExtractParameter("CP_SensorAnswerTimeout", ms, 0.0, DBL_MAX, err, false);
    params.ExtractParameter("CP_HTTPMaxLength", value, 512, 65535, err, false);
    params.ExtractParameter("CP_InactivityTimeout", value, -1, 2147483647, err, false);
    return !err.HasError();
}

}  // namespace

// ---------------------------------------------------------------------------
// Line and prompt readers of the command interface.

ERR_CODE SensorVQ::ReadLine(ParamExchange& answers, XJStringA& line, double& timeout)
{
    line.Empty();
    HWInterface* cmd = CmdHWDev();
    if (!cmd) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, "SensorVQ::ReadLine", "");
    }
    int offset = 0;
    int r = cmd->WaitForData(XJBinaryBuffer(kVqHttpLineEnd, 2), &timeout, &offset, false, false, false);
    if (r != 0) {
        return ZKSensor::OnReadAnswerError(answers, r, "Error waiting for '\\r\\n' in answer", nullptr);
    }
    XJBinaryBuffer bytes;
    const int length = offset + 2;
    int read = 0;
    r = cmd->ReadData(bytes.GetBufferSetLength(length), length, &read, &timeout, false);
    bytes.SetLength(read > 0 ? read : 0);
    if (r != 0) {
        return ZKSensor::OnReadAnswerError(answers, r, "Error reading line in answer", &bytes);
    }
    // The lines of a packet are 7-bit text: on the link that carries the
    // stream, bytes in front of one are frames the caller never gets, told
    // by the next data call as the command's loss.
    int32 start = RemoteInterfaceType() == 1 ? VariableFrameBytesAtHead(bytes.c_str(), offset) : 0;
    for (int32 i = offset - 1; start == 0 && i >= 0; --i) {
        if (!VqHttpIsLineByte(static_cast<unsigned char>(bytes.c_str()[i]))) {
            start = i + 1;
        }
    }
    start = start < offset ? start : offset;
    if (start > 0) {
        NoteDroppedInFront(cmd, start, answers, "SensorVQ::ReadLine");
    }
    line.Assign(bytes.c_str() + start, offset - start);
    return ERR_NOERROR;
}

ERR_CODE SensorVQ::ReadPrompt(ParamExchange& answers, double& timeout)
{
    HWInterface* cmd = CmdHWDev();
    VqHttpAnswerTaken taken(cmd);
    if (!cmd) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, "SensorVQ::ReadPrompt", "");
    }
    // Nothing but frames of the stream comes in front of the prompt: behind
    // the last packet the answer is over, and for an abort the clear before
    // it took the rest of the packet. They are told as the command's loss.
    int r = WaitForAnswerHead(cmd, XJBinaryBuffer(kVqHttpPrompt, 4), &timeout, false, answers);
    if (r != 0) {
        return ZKSensor::OnReadAnswerError(answers, r, "Error waiting for '\\r\\n->' in answer", nullptr);
    }
    int read = 0;
    r = cmd->ReadData(nullptr, 4, &read, &timeout, false);
    if (r != 0) {
        return ZKSensor::OnReadAnswerError(answers, r, "Error reading '\\r\\n->' after answer", nullptr);
    }
    return VerifyNoSensorError();
}

// ---------------------------------------------------------------------------
// HTTP answer.

ERR_CODE SensorVQ::InterpretHTTPAnswer(ParamExchange& params, const char**)
{
    double timeout = 700.0;
    int32 retries = 5;
    params.ExtractParameter("CP_SensorAnswerTimeout", timeout, 0.0, 2147483647.0, m_SensorErrorMsg, false);
    params.ExtractParameter("CP_HTTPRetryCount", retries, 0, 2147483647, m_SensorErrorMsg, false);
    SHOW_SENSOR_ERROR_TEXT("Extract CP_SensorAnswerTimeout, CP_HTTPRetryCount");
    // The base level is part of every answer time-out.
    return ReadHTTPAnswer(params, timeout + m_BaseLevelTimeout, retries);
}

ERR_CODE SensorVQ::ReadHTTPAnswer(ParamExchange& answers, double timeout, int32 retryCount)
{
    static const char* const kLocation = "SensorVQ::ReadHTTPAnswer";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, timeout= %.3f, retryCount= %d",
                     static_cast<void*>(this), timeout, int(retryCount));
    XJBinaryBuffer header;
    XJBinaryBuffer body;
    for (;;) {
        bool last = false;
        bool md5Ok = false;
        bool isHeader = false;
        XJBinaryBuffer content;
        double packetTimeout = timeout;
        const ERR_CODE readResult = ReadHTTPPacket(answers, last, md5Ok, content, isHeader, packetTimeout);

        const char* confirmation = "OK";
        if (readResult != ERR_NOERROR || m_SensorErrorMsg.HasError()) {
            confirmation = "ABORT";
        } else if (!md5Ok) {
            if (retryCount > 0) {
                --retryCount;
                confirmation = "NOK";
            } else {
                OnReadAnswerError(answers, ERR_UNKNOWN_SENSOR_ANSWER, "Invalid MD5 checksum (including retries)",
                                  nullptr);
                confirmation = "ABORT";
            }
        }

        // The error of the packet wins over one of its confirmation.
        ErrorMsg aside;
        aside.Move(m_SensorErrorMsg);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Calling ConfirmHTTPPacket with confirmType= %s",
                         confirmation);
        ConfirmHTTPPacket(answers, confirmation);
        if (aside.HasError()) {
            m_SensorErrorMsg.Clear();
            m_SensorErrorMsg.Move(aside);
        }
        if (m_SensorErrorMsg.HasError()) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_ERROR, kLocation, "Leave, m_SensorErrorMsg= %s",
                             m_SensorErrorMsg.GetText().c_str());
            return m_SensorErrorMsg.GetErrorCode();
        }

        if (md5Ok) {
            (isHeader ? header : body) += content;
        }
        // A last packet sent again after NOK comes once more: it is read
        // before the prompt, else its content would be missing.
        if (last && md5Ok) {
            answers.SetParameter("SA_HTTPHeader", header, true);
            answers.SetParameter("SA_HTTPBody", body, true);
            double promptTimeout = timeout;
            const ERR_CODE r = ReadPrompt(answers, promptTimeout);
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned %d", int(r));
            return r;
        }
    }
}

ERR_CODE SensorVQ::ReadHTTPPacket(ParamExchange& answers, bool& last, bool& md5Ok, XJBinaryBuffer& content,
                                  bool& isHeader, double& timeout)
{
    static const char* const kLocation = "SensorVQ::ReadHTTPPacket";
    HWInterface* cmd = CmdHWDev();
    VqHttpAnswerTaken taken(cmd);
    last = false;
    md5Ok = false;
    content.Empty();
    isHeader = false;
    if (!cmd) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "");
    }
    auto formatError = [&](const char* text) {
        return ZKSensor::OnReadAnswerError(answers, ERR_UNKNOWN_SENSOR_ANSWER, text, nullptr);
    };

    MD5Context md5;
    MD5Init(&md5);
    const double byteRate = cmd->GetBaudrate() / 1000.0 / 10.0;
    // A size above what the request allows is refused before any byte is taken.
    int32 maxLength = 2147483647;
    {
        ErrorMsgNoError ignored;
        answers.ExtractParameter("SP_HTTPMaxLength", maxLength, ignored, false);
        if (maxLength < 0) {
            maxLength = 0;
        }
    }
    bool haveHeader = false;
    bool haveData = false;
    XJStringA line;
    for (;;) {
        ERR_CODE r = ReadLine(answers, line, timeout);
        if (r != ERR_NOERROR) {
            return r;
        }
        if (VqHttpStartsWith(line, "Size: ")) {
            long long size = 0;
            if (!VqHttpNumberAfter(line, "Size: ", maxLength, &size)) {
                return formatError("Error extracting Size in answer");
            }
            r = ReadLine(answers, line, timeout);
            if (r != ERR_NOERROR) {
                return r;
            }
            if (line == "Header:") {
                if (haveData) {
                    return formatError("Error: Header is following Data in answer");
                }
                isHeader = true;
                haveHeader = true;
            } else if (line == "Data:") {
                if (haveHeader) {
                    return formatError("Error: Data is following Header in answer");
                }
                isHeader = false;
                haveData = true;
            } else {
                return formatError("Expecting 'Header:' or 'Data:' in answer");
            }
            if (byteRate > 0.0) {
                const double extra = double(size) / byteRate;
                LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Increase timeout %.3f by %.3f", timeout,
                                 extra);
                timeout += extra;
            }
            // Taken as it comes: a large size alone allocates nothing.
            char piece[kVqHttpReadPiece];
            long long left = size;
            while (left > 0) {
                const int want = int(left < kVqHttpReadPiece ? left : kVqHttpReadPiece);
                int read = 0;
                r = cmd->ReadData(piece, want, &read, &timeout, false);
                if (read > 0) {
                    MD5Update(&md5, reinterpret_cast<const uint8*>(piece), uint32(read));
                    content.Append(piece, read);
                    left -= read;
                }
                if (r != 0) {
                    return ZKSensor::OnReadAnswerError(answers, r, "Error reading content in answer", nullptr);
                }
            }
            r = ReadLine(answers, line, timeout);
            if (r != ERR_NOERROR) {
                return r;
            }
            if (!line.IsEmpty()) {
                return formatError("Error: Data is not postfixed by \\r\\n in answer");
            }
            continue;
        }
        if (VqHttpStartsWith(line, "MD5: ")) {
            MD5Final(&md5);
            md5Ok = VqHttpSameHex(md5.hex, line.c_str() + 5);
            r = ReadLine(answers, line, timeout);
            if (r != ERR_NOERROR) {
                return r;
            }
            if (!VqHttpStartsWith(line, "Last: ")) {
                return formatError("Expecting 'Last: ' in answer");
            }
            long long lastValue = 0;
            if (!VqHttpNumberAfter(line, "Last: ", 1, &lastValue)) {
                return formatError("Error extracting Last in answer");
            }
            last = lastValue == 1;
            return VerifyNoSensorError();
        }
        return formatError("'Size: ' or 'MD5: ' expected at beginning of line in answer");
    }
}

ERR_CODE SensorVQ::ConfirmHTTPPacket(ParamExchange& params, const char* confirmation)
{
    static const char* const kLocation = "SensorVQ::ConfirmHTTPPacket";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, type= %s",
                     static_cast<void*>(this), confirmation);
    HWInterface* cmd = CmdHWDev();
    if (!cmd) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "");
    }
    // Sent on a container of its own: the command's SP_CmdStr (the GETHTTP
    // line) stays as it was for the error handling.
    ParamExchange send;
    const XJStringA line = XJStringA::FormatS("%s\r\n", confirmation);
    send.SetParameter("SP_CmdStr", XJBinaryBuffer(line.c_str(), line.GetLength()), true);
    ERR_CODE r = ZKSensor::PrepareSending(send, 0);
    if (r != ERR_NOERROR) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_ERROR, kLocation, "Leave, PrepareSending returned %s",
                         GetErrorCodeName(r));
        return r;
    }
    r = SendDone(send, cmd->SendCmdToSensor(send));
    if (r != ERR_NOERROR) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_ERROR, kLocation, "Leave, SendDone returned %s", GetErrorCodeName(r));
        return r;
    }
    if (std::strcmp(confirmation, "ABORT") == 0) {
        double timeout = 300.0;
        params.ExtractParameter("CP_SensorAnswerTimeout", timeout, 0.0, 2147483647.0, m_SensorErrorMsg, false);
        timeout += m_BaseLevelTimeout;
        r = ReadPrompt(params, timeout);
        if (r != ERR_NOERROR) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_ERROR, kLocation, "Leave, ReadPrompt returned %s",
                             GetErrorCodeName(r));
            return r;
        }
    }
    return VerifyNoSensorError();
}

// ---------------------------------------------------------------------------
// Proxy.

ERR_CODE SensorVQ::StartHTTP2SensorProxy(ParamExchange& params, double*)
{
    static const char* const kLocation = "SensorVQ::StartHTTP2SensorProxy";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    const int32 local = LocalInterfaceType();
    if (local != 1 && local != 3) {
        return m_SensorErrorMsg.SetError(ERR_INTERFACE_NOT_SUPPORTED, kLocation,
                                         "Command not allowed for this interface");
    }
    if (m_ProxyServer && m_ProxyServer->GetState() != XJThread::kStateIdle) {
        return m_SensorErrorMsg.SetError(ERR_ALREADY_OPEN, kLocation, "Proxy is already running");
    }
    int32 handle = 0;
    int32 port = 0;
    XJStringA address;
    params.ExtractParameter("CP_InstanceHandle", handle, m_SensorErrorMsg, true);
    params.ExtractParameter("CP_HTTPPort", port, 0, 65535, m_SensorErrorMsg, true);
    params.ExtractParameter("CP_LocalAddress", address, m_SensorErrorMsg, true);
    SHOW_SENSOR_ERROR_TEXT("Extract CP_InstanceHandle, CP_HTTPPort, CP_LocalAddress");

    const bool created = m_ProxyServer == nullptr;
    if (created) {
        m_ProxyServer = new ProxyServer(handle, GetSensorLogs());
    }
    // A refused setting changes nothing: all are checked before any is applied.
    if (!VqHttpProxySettingsValid(params, m_SensorErrorMsg)) {
        if (created) {
            ReleaseProxyServer();
        }
        return ShowSensorError(__FILE__, __LINE__, "ApplyProxyParams (paramExchange)");
    }
    ErrorMsg settingsError;
    m_ProxyServer->ApplyProxyParams(params, settingsError);

    const int32 started = m_ProxyServer->Start(uint16(port), address.c_str());
    if (started != 0) {
        const XJStringA text = m_ProxyServer->GetErrorText();
        return m_SensorErrorMsg.SetError(started, kLocation, text);
    }
    params.SetParameter("CA_HTTPPort", int32_t(m_ProxyServer->GetLocalPort()), true);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

ERR_CODE SensorVQ::StopHTTP2SensorProxy(ParamExchange&)
{
    static const char* const kLocation = "SensorVQ::StopHTTP2SensorProxy";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    // The object stays for a later start.
    if (m_ProxyServer && m_ProxyServer->Stop() != 0) {
        return m_SensorErrorMsg.SetError(ERR_HW_COMMUNICATION, kLocation, m_ProxyServer->GetErrorText());
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

ERR_CODE SensorVQ::GetOpenHTTPConnections(ParamExchange& params)
{
    const int32 connections = m_ProxyServer ? m_ProxyServer->CountOpenConnections() : 0;
    params.SetParameter("CA_OpenHTTPConnections", connections, true);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorVQ::GetOpenHTTPConnections",
                     "Leave, OpenHTTPConnections= %d, returned VerifyNoSensorError()", int(connections));
    return VerifyNoSensorError();
}

void SensorVQ::ReleaseProxyServer()
{
    if (m_ProxyServer) {
        m_ProxyServer->Stop();
        delete m_ProxyServer;
        m_ProxyServer = nullptr;
    }
}

void SensorVQ::AddSensorLogFile(XJLogFileList& logList, bool leaveOwnList)
{
    ZKSensor::AddSensorLogFile(logList, leaveOwnList);
    if (m_ProxyServer) {
        m_ProxyServer->AddSensorLogFile(logList);
    }
}

void SensorVQ::RemoveSensorLogFile(XJLogFileList& logList, bool leaveOwnList)
{
    ZKSensor::RemoveSensorLogFile(logList, leaveOwnList);
    if (m_ProxyServer) {
        m_ProxyServer->RemoveSensorLogFile(logList);
    }
}

// ---------------------------------------------------------------------------
// Calibration upload: "UPDATE", then the head, then the data block, each
// half answered by the sensor.

namespace {

// An answer read for the upload: the prompt closes it, E/W codes behind
// the echo of "UPDATE" are errors.
ERR_CODE VqHttpUploadAnswer(SensorVQ& sensor, ParamExchange& local)
{
    ERR_CODE r = sensor.ReadAnswer(local);
    if (r != ERR_NOERROR) {
        return r;
    }
    XJBinaryBuffer complete;
    if (!local.ExtractParameter("SA_CompleteAnswer", complete, sensor.m_SensorErrorMsg, true)) {
        return sensor.m_SensorErrorMsg.GetErrorCode();
    }
    XJStringA body(complete.c_str(), complete.GetLength());
    const int prompt = body.Find(kVqHttpPrompt);
    if (prompt < 0 || prompt + 4 != body.GetLength()) {
        return sensor.m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, "SensorVQ::UploadCalibTable",
                                                "Answer does not end with prompt");
    }
    body = body.Left(prompt);
    const char* cursor = body.c_str();
    if (std::strncmp(cursor, "UPDATE", 6) == 0) {
        cursor += 6;
    }
    while (*cursor == ' ' || *cursor == '\r' || *cursor == '\n') {
        ++cursor;
    }
    return sensor.Check_Warning_Error(local, &cursor);
}

}  // namespace

ERR_CODE SensorVQ::UploadCalibTable(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "SensorVQ::UploadCalibTable";
    XJBinaryBuffer table;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SP_CalibTable", table, m_SensorErrorMsg, true));
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    ErrorMsgNoError ignored;
    if (!params.ExtractParameterBool("CP_HideAtLogging", false, ignored)) {
        LogSensorData(SENSORLOG_MIDDLE, kLocation, "SP_CalibTable <h>", table.GetLength(), table.c_str());
    }
    const int32 markerLength = int32(sizeof(kVqCalibMarker) - 1);
    int32 marker = -1;
    for (int32 i = 0; i + markerLength <= table.GetLength(); ++i) {
        if (std::memcmp(table.c_str() + i, kVqCalibMarker, size_t(markerLength)) == 0) {
            marker = i;
            break;
        }
    }
    const int32 headLength = marker + markerLength;
    if (marker < 0 || headLength >= table.GetLength()) {
        return m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation, "Parameter SP_CalibTable is not correct!");
    }
    HWInterface* cmd = CmdHWDev();
    if (!cmd) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "");
    }

    ParamExchange local{XJStringA("Cmd_Generic")};
    if (specialTimeout && *specialTimeout >= 0.0) {
        SetInternalAnswerTimeout(local, *specialTimeout, 0);
    }
    auto send = [&](const char* data, int32 length) -> ERR_CODE {
        local.SetParameter("SP_CmdStr", XJBinaryBuffer(data, length), true);
        if (cmd->SendCmdToSensor(local) != 0) {
            return cmd->TakeHWError(m_SensorErrorMsg);
        }
        return ERR_NOERROR;
    };
    ERR_CODE r = send("UPDATE\r\n", 8);
    if (r != ERR_NOERROR) {
        return r;
    }
    if (VqHttpUploadAnswer(*this, local) != ERR_NOERROR) {
        return ShowSensorError(__FILE__, __LINE__, "ReadAnswer/InterpretAnswer (UPDATE)");
    }
    r = send(table.c_str(), headLength);
    if (r != ERR_NOERROR) {
        return r;
    }
    SleepMs(10);
    if (specialTimeout && *specialTimeout >= 10.0) {
        *specialTimeout -= 10.0;
        SetInternalAnswerTimeout(local, *specialTimeout, 0);
    }
    r = send(table.c_str() + headLength, table.GetLength() - headLength);
    if (r != ERR_NOERROR) {
        return r;
    }
    if (VqHttpUploadAnswer(*this, local) != ERR_NOERROR) {
        return ShowSensorError(__FILE__, __LINE__, "ReadAnswer/InterpretAnswer (data block)");
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}
