// Answer reading (HTTP answers framed by Content-Length, serial answers
// ended by a status byte and a NUL) and the interpretation of the answer
// envelope {"data": ..., "errors": [...]} into SA_ parameters.
#include "Src/Sensors/OwnProtocol/LPA/LPAResources.h"
#include "Src/Sensors/OwnProtocol/LPA/SensorLPA.h"

#include "Src/Interfaces/HWInterface.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The marker includes the opening quote, so the cookie value starts right behind it and an
// unquoted cookie is not recognised. ReadAnswerHTTP uses it to flag an answer that must not be
// logged, ExtractSessionCookie to find the value.
const char* const kCookieMarker = "Set-Cookie: api-session-authentication=\"";

// Calls AnswerReceived of the command interface on every way out.
class LpaAnswerGuard {
public:
    // Borrows the interface and does not own it; a null pointer is allowed and makes the
    // destructor do nothing.
    explicit LpaAnswerGuard(HWInterface* hw) : m_Hw(hw) {}
    ~LpaAnswerGuard()
    {
        if (m_Hw) {
            m_Hw->AnswerReceived();
        }
    }
    // A copy would report the same answer a second time from its own destructor.
    LpaAnswerGuard(const LpaAnswerGuard&) = delete;
    LpaAnswerGuard& operator=(const LpaAnswerGuard&) = delete;

private:
    HWInterface* m_Hw;
};

// Takes count bytes out of the ring buffer into out (appended). The bytes
// are not dumped to the interface log: answers may carry the session cookie.
int LpaTakeBytes(HWInterface& hw, std::string& out, int count, double* timeout)
{
    // A failed wait returns before the ring buffer or out is touched, so the bytes that did arrive
    // stay unread.
    int r = hw.WaitForEnoughData(count, timeout, false);
    if (r != 0) {
        return r;
    }
    std::string chunk(size_t(count), '\0');
    int32 copied = 0;
    // Peek only copies, under the read lock. The ReadData with a null target then consumes the
    // number of bytes that were copied.
    hw.m_RingBuffer.Lock(XJRingBuffer::kLockRead);
    hw.m_RingBuffer.Peek(&chunk[0], 0, count, &copied);
    hw.m_RingBuffer.Unlock(XJRingBuffer::kLockRead);
    int read = 0;
    r = hw.ReadData(nullptr, copied, &read, timeout, false);
    // Only the bytes really consumed are appended, so out stays in step with the ring buffer even
    // on a short read.
    out.append(chunk.data(), size_t(read));
    // A short read without an error of its own becomes a timeout; a caller that sees 0 can rely on
    // all count bytes being in out.
    if (r == 0 && read < count) {
        r = ERR_TIMEOUT_READING_FROM_SENSOR;
    }
    return r;
}

void LpaSetAnswer(ParamExchange& params, const std::string& answer)
{
    // The size is passed explicitly because serial answers end in a NUL that belongs to the stored
    // answer. InterpretAnswer picks the parameter up again.
    params.SetParameter("SA_CompleteAnswer", XJBinaryBuffer(answer.data(), int(answer.size())), true);
}

// The value of a decimal number at text: false when none, or when it lies
// outside 0..INT32_MAX.
bool LpaParseLength(const char* text, long long& value)
{
    while (*text == ' ' || *text == '\t') {
        ++text;
    }
    // A sign, a line end or any other non-digit at this place is refused, so a negative length
    // cannot come out.
    if (*text < '0' || *text > '9') {
        return false;
    }
    value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // Checked after each digit, so value is at most 2147483647 before the next step and the
        // multiplication cannot overflow. "2147483648" is refused at its last digit.
        if (value > INT32_MAX) {
            return false;
        }
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Helpers shared with the interpreters.

const char* FindAnswerBody(ZKSensor& sensor, const char* text, int32& length, const char* command)
{
    if (!text) {
        return text;
    }
    // The result points into text and is not a copy, so it lives only as long as the caller's
    // buffer. length is both input and output: it comes back as the size of the body.
    const int32 local = sensor.LocalInterfaceType();
    if (local == 1) {
        const char* cursor = text;
        const char* end = text + length;
        const size_t commandLength = command ? std::strlen(command) : 0;
        // The sensor's echo of the command may stand in front more than once: each round skips
        // white space, one echoed command and the rest of its line.
        for (;;) {
            while (cursor < end && (*cursor == ' ' || *cursor == '\t' || *cursor == '\r' || *cursor == '\n')) {
                ++cursor;
            }
            // An empty command would match everywhere and the loop would eat the body line by
            // line, so it stops at once. The size check keeps memcmp inside the buffer.
            if (commandLength == 0 || size_t(end - cursor) < commandLength ||
                std::memcmp(cursor, command, commandLength) != 0) {
                break;
            }
            cursor += commandLength;
            const char* lineEnd = static_cast<const char*>(std::memchr(cursor, '\n', size_t(end - cursor)));
            // An echo without a line end leaves the cursor directly behind the command text.
            if (!lineEnd) {
                break;
            }
            cursor = lineEnd + 1;
        }
        // The extra 1 takes off the closing NUL, while the status byte in front of it stays
        // counted. For "cmd\n{} \0" (8 bytes) the cursor is at 4 and length becomes 8 - 5 = 3,
        // which is "{} ".
        length -= int32(cursor - text) + 1;
        // An empty answer gives -1 here; callers get 0 instead.
        if (length < 0) {
            length = 0;
        }
        return cursor;
    }
    if (local == 2) {
        const std::string all(text, size_t(length > 0 ? length : 0));
        const size_t separator = all.find("\r\n\r\n");
        if (separator == std::string::npos) {
            return text + length;
        }
        // The four separator bytes belong to the header. With "HTTP/1.1 200 OK\r\n\r\n{}" the
        // separator is at 15, the body starts at 19 and length goes from 21 to 2.
        length -= int32(separator + 4);
        return text + separator + 4;
    }
    return text;
}

// Type 1 stores an int32, 3 a double and 4 a string; another type stores nothing. A missing member
// or a value of the wrong JSON type leaves the parameter unset without an error, so callers that
// need it must check for it themselves.
void SetParameterFromJson(ParamExchange& params, const char* name, int32 type, const json::UnknownElement& element,
                          const char* member)
{
    try {
        const json::UnknownElement* value = &element;
        // Without a member name the element itself is the value, and it need not be an object.
        if (member && *member) {
            const json::Object& object = element;
            value = &object[member];
        }
        if (type == 1) {
            const double number = static_cast<const json::Number&>(*value);
            // Out of int32: clamped, never converted out of range.
            int32 v = 0;
            // NaN fails both range comparisons below and would reach the cast, which is undefined
            // for it. In range the fraction is cut off: -1.9 gives -1, while 3e9 is clamped to
            // INT32_MAX.
            if (std::isnan(number)) {
                v = 0;
            } else if (number >= 2147483647.0) {
                v = INT32_MAX;
            } else if (number <= -2147483648.0) {
                v = INT32_MIN;
            } else {
                v = int32(number);
            }
            params.SetParameter(name, int32_t(v), true);
        } else if (type == 3) {
            const double number = static_cast<const json::Number&>(*value);
            params.SetParameter(name, number, true);
        } else if (type == 4) {
            const std::string& text = static_cast<const json::String&>(*value);
            params.SetParameter(name, XJStringA(text.data(), int(text.size())), true);
        }
    } catch (const json::Exception& e) {
        const std::string what = e.what();
        // The two tolerated cases are told apart only by the wording of the exception. If the JSON
        // library words them differently, absent optional members start to throw out of here.
        if (what.find("Bad cast") == std::string::npos && what.find("Object member not found: ") == std::string::npos) {
            throw;
        }
    }
}

// cookie is written only when true is returned; on false the caller's old value is untouched.
bool SensorLPA::ExtractSessionCookie(const char* answer, int length, std::string& cookie)
{
    const std::string all(answer ? answer : "", size_t(answer && length > 0 ? length : 0));
    const size_t headerEnd = all.find("\r\n\r\n");
    // Only the header is searched, so a body that quotes the marker cannot supply a cookie.
    // Without a separator the substr takes the whole text.
    const std::string header = all.substr(0, headerEnd);
    const size_t marker = header.find(kCookieMarker);
    if (marker == std::string::npos) {
        return false;
    }
    const size_t start = marker + std::strlen(kCookieMarker);
    size_t lineEnd = header.find("\r\n", start);
    if (lineEnd == std::string::npos) {
        lineEnd = header.size();
    }
    const size_t close = header.find('"', start);
    // The closing quote must stand on the same header line; otherwise the value would run on into
    // the next field.
    if (close == std::string::npos || close > lineEnd) {
        return false;
    }
    const std::string value = header.substr(start, close - start);
    // Control characters, CR and LF among them, reject the whole cookie, so the value cannot break
    // a header line it is put into. The unsigned type matters: as signed char, bytes from 0x80 up
    // would be negative and rejected too.
    for (unsigned char c : value) {
        if (c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    cookie = value;
    return true;
}

// Returns a copy for the log in which session cookie values and JSON password values read "***".
// The caller's text, which is still needed for interpretation, is not changed.
std::string SensorLPA::MaskSecrets(const std::string& text)
{
    std::string out = text;
    const size_t markerLength = std::strlen("api-session-authentication=");
    // The marker stays in the text after masking, so the search must go on behind at, or it would
    // find the same place forever.
    for (size_t at = out.find("api-session-authentication="); at != std::string::npos;
         at = out.find("api-session-authentication=", at + 1)) {
        size_t start = at + markerLength;
        if (start < out.size() && out[start] == '"') {
            ++start;
        }
        size_t end = start;
        // A quote, a semicolon or a line end closes the value, so both quoted and unquoted cookies
        // are covered.
        while (end < out.size() && out[end] != '"' && out[end] != ';' && out[end] != '\r' && out[end] != '\n') {
            ++end;
        }
        out.replace(start, end - start, "***");
    }
    for (size_t at = out.find("\"password\""); at != std::string::npos; at = out.find("\"password\"", at + 1)) {
        // The key with its quotes is 10 characters long, so the next quote found is the one that
        // opens the value.
        size_t start = out.find('"', at + 10);
        if (start == std::string::npos) {
            break;
        }
        ++start;
        size_t end = start;
        while (end < out.size() && out[end] != '"') {
            // A backslash is skipped together with the character it escapes, so an escaped quote
            // does not end the value early and leave the rest of the password readable.
            end += out[end] == '\\' ? 2 : 1;
        }
        // A backslash as the very last character moves end one past the text; it is pulled back
        // before the length is computed.
        if (end > out.size()) {
            end = out.size();
        }
        out.replace(start, end - start, "***");
    }
    return out;
}

// ---------------------------------------------------------------------------
// Reading.

int32 SensorLPA::ResendOnNewConnection(ParamExchange& params)
{
    // Returns 0 as soon as one send succeeds, the open error if a connection cannot be made,
    // otherwise the error of the last send.
    HWInterface* hw = CmdHWDev();
    if (!hw) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, "SensorLPA::ResendOnNewConnection", "");
    }
    // The old connection's close may still be on its way and take the new
    // one with it: a few attempts, each on a fresh connection.
    int sent = ERR_HW_COMMUNICATION;
    // sent starts as an error so that the first attempt runs at all.
    for (int attempt = 0; attempt < 3 && sent != 0; ++attempt) {
        hw->ClearHWError();
        ParamExchange reopen;
        reopen.SetParameter("IP_AddressFamily", int32_t(m_AddressFamily), true);
        reopen.SetParameter("IP_RemoteAddr", m_RemoteAddr, true);
        const ERR_CODE opened = OpenHWInterface(reopen, hw);
        if (opened != 0) {
            // Only a failed send is tried again; a failed open ends the method at once.
            return opened;
        }
        sent = hw->SendCmdToSensor(params);
    }
    if (sent != 0) {
        // The interface error goes into the sensor's message only after the last attempt; errors
        // of attempts that were followed by a good one are not reported.
        hw->TakeHWError(m_SensorErrorMsg);
    }
    return sent;
}

// Gives an HTTP request a second chance when the close of the connection was expected. The base
// class gets the result after the resend, so a successful one looks like a normal send.
ERR_CODE SensorLPA::SendDone(ParamExchange& params, int32 sendResult)
{
    if (sendResult != 0 && LocalInterfaceType() == 2 && IsInterfaceCloseExpected(0) && CmdHWDev()) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorLPA::SendDone",
                         "Sending failed on the connection the sensor closed, send on a new one");
        sendResult = ResendOnNewConnection(params);
    }
    return ZKSensor::SendDone(params, sendResult);
}

// The base class prepares first and the pending flag is set only if that succeeded. ReadAnswerDone
// takes the flag back at the end of the command.
ERR_CODE SensorLPA::PrepareSending(ParamExchange& params, SCmd_t cmdIdx)
{
    const ERR_CODE r = ZKSensor::PrepareSending(params, cmdIdx);
    HWInterface* data = DataHWDev();
    if (r == 0 && LocalInterfaceType() == 1 && data) {
        // After the clear: the bytes from here on bring the answer, and
        // the samples in front of it are the answer reader's to hand on.
        XJAutoLock lock(data->m_BufferWriteLock);
        m_SerialAnswerPending.store(true);
    }
    return r;
}

// Closes what PrepareSending opened: takes back the pending flag, then decides whether samples
// held back during the command go out now.
ERR_CODE SensorLPA::ReadAnswerDone(ParamExchange& params, SCmd_t cmdIdx)
{
    HWInterface* data = DataHWDev();
    if (LocalInterfaceType() == 1 && data) {
        // The same lock guards the setting of the flag in PrepareSending, so clearing it, taking
        // the samples and flushing the held ones happen as one step for whoever holds this lock to
        // write.
        XJAutoLock lock(data->m_BufferWriteLock);
        // What came behind the answer is samples: a stream start's first,
        // or the binary emitter's, which sends between and during commands.
        if (m_SerialAnswerPending.exchange(false) && (cmdIdx == cStartStreamSerial || IsBinaryStreamActive())) {
            TakeSamplesBehindAnswer(*data);
        }
        // The abort before another command keeps what it holds for that
        // command's end: that command's clear would drop it.
        if (m_SensorCommandDepth.load() <= 0 && !(cmdIdx == cAbortStreamSerial && m_KeepHeldSamples.load())) {
            m_KeepHeldSamples.store(false);
            FlushHeldSamples(data);
        }
    }
    // Called after the lock's block has ended, so the base class runs without it.
    return ZKSensor::ReadAnswerDone(params, cmdIdx);
}

// Picks the reader by interface type, 1 for serial and 2 for HTTP. The guard is created first, so
// AnswerReceived is called only after the reader has finished with the buffer.
ERR_CODE SensorLPA::ReadAnswer(ParamExchange& params)
{
    LpaAnswerGuard guard(CmdHWDev());
    const int32 local = LocalInterfaceType();
    if (local == 1) {
        return ReadAnswerRS232(params);
    }
    if (local == 2) {
        return ReadAnswerHTTP(params);
    }
    XJStringA text;
    text.Format("Unknown interface %d", int(local));
    return m_SensorErrorMsg.SetError(ERR_INTERFACE_NOT_SUPPORTED, "SensorLPA::ReadAnswer", text);
}

// One time budget runs through all waits: header, resend and body. SA_CompleteAnswer is set after
// the header and again with the body, so an error exit leaves the bytes received so far. A
// non-empty message marks the answer as failed while reading goes on.
ERR_CODE SensorLPA::ReadAnswerHTTP(ParamExchange& params)
{
    static const char* const kLocation = "SensorLPA::ReadAnswerHTTP";
    HWInterface* hw = CmdHWDev();
    if (!hw) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "");
    }
    const double total = ExtractTimeout(params, false);
    SHOW_SENSOR_ERROR_TEXT("const double timeout= ExtractTimeout (paramExchange, false)");
    double timeout = total;

    int offset = 0;
    int r = ERR_TIMEOUT_READING_FROM_SENSOR;
    bool resent = false;
    const XJBinaryBuffer separator("\r\n\r\n", 4);
    for (;;) {
        // Short steps, so that a connection the sensor closed is seen early.
        const double step = timeout < 50.0 ? timeout : 50.0;
        double left = step;
        offset = 0;
        r = hw->WaitForData(separator, &left, &offset, false, false, false);
        // Only the time really used is charged: a step of 50 that comes back with 20 left takes 30
        // off the budget.
        timeout -= step - left;
        if (r != ERR_TIMEOUT_READING_FROM_SENSOR || timeout <= 0.0) {
            break;
        }
        // Resends only if nothing at all has arrived. With part of an answer in the buffer the
        // sensor has already handled the request, and sending it again could run it twice.
        if (!resent && !hw->IsOpen() && hw->m_RingBuffer.BufferFilled() == 0) {
            // The sensor closes its connection after answers; a request that
            // met the closing connection was never read: once more on a new one.
            resent = true;
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                             "Connection closed by the sensor before the answer, send the request again");
            // The budget is not renewed, so the new request has to be answered in the time that is
            // left.
            const int32 sent = ResendOnNewConnection(params);
            if (sent != 0) {
                return OnReadAnswerError(params, sent, "Sending the request again", nullptr);
            }
        }
    }
    if (r != 0) {
        return OnReadAnswerError(params, r, "Waiting for header separator '<CR><LF><CR><LF>'", nullptr);
    }
    std::string answer;
    // offset is where the separator starts, so 4 more bytes take it along. The header therefore
    // ends exactly where the body begins, which the substr further down relies on.
    r = LpaTakeBytes(*hw, answer, offset + 4, &timeout);
    if (r != 0) {
        LpaSetAnswer(params, answer);
        return OnReadAnswerError(params, r, "Reading header of sensor answer", nullptr);
    }
    LpaSetAnswer(params, answer);
    const std::string header = answer;
    // Done before the status is checked, so the early error exits below also carry the flag.
    if (header.find(kCookieMarker) != std::string::npos) {
        params.SetParameter("CP_HideAtLogging", int32_t(1), true);
    }

    const size_t version = header.find("HTTP/");
    if (version == std::string::npos) {
        LogTimeoutAndLeave(params, kLocation, "", total, timeout);
        return OnReadAnswerError(params, ERR_SENSOR_ANSWER_ERROR, "Missing 'HTTP/'", nullptr);
    }
    const size_t blank = header.find(' ', version);
    if (blank == std::string::npos) {
        LogTimeoutAndLeave(params, kLocation, "", total, timeout);
        return OnReadAnswerError(params, ERR_SENSOR_ANSWER_ERROR, "Missing HTTP status code", nullptr);
    }
    const char* statusText = header.c_str() + blank + 1;
    char* statusEnd = nullptr;
    // strtol sets errno only on failure; a value left from an earlier call would make a good
    // status look bad.
    errno = 0;
    const long status = std::strtol(statusText, &statusEnd, 10);
    if (statusEnd == statusText || errno != 0) {
        LogTimeoutAndLeave(params, kLocation, "", total, timeout);
        return OnReadAnswerError(params, ERR_SENSOR_ANSWER_ERROR, "Extracting HTTP status code", nullptr);
    }
    // An answer without content is a success. It has to leave before the Content-Length check,
    // which would turn it into an error.
    if (status == 204) {
        return LogTimeoutAndLeave(params, kLocation, "", total, timeout);
    }
    std::string message;
    // A bad status does not return here: the body is still read, both to get it out of the ring
    // buffer and because it may hold the sensor's own errors.
    if (status != 200) {
        params.SetParameter("SA_ErrorNumber", int32_t(status), true);
        const char* reason = statusEnd;
        while (*reason == ' ' || *reason == '\t') {
            ++reason;
        }
        const char* reasonEnd = std::strstr(reason, "\r\n");
        const std::string phrase = reasonEnd ? std::string(reason, size_t(reasonEnd - reason)) : std::string(reason);
        params.SetParameter("SA_ErrorText", XJStringA(phrase.c_str()), true);
        message = "Wrong HTTP status code " + std::to_string(status) + "\r\n";
    }

    long long contentLength = -1;
    const size_t field = header.find("Content-Length:");
    if (field == std::string::npos) {
        // An HTTP status error noted earlier takes precedence over the missing length, as it does
        // in the checks that follow.
        if (message.empty()) {
            message = "Missing 'Content-Length:'";
        }
        LogTimeoutAndLeave(params, kLocation, "", total, timeout);
        return OnReadAnswerError(params, ERR_SENSOR_ANSWER_ERROR, XJStringA(message.c_str()), nullptr);
    }
    // 15 is the length of "Content-Length:".
    if (!LpaParseLength(header.c_str() + field + 15, contentLength)) {
        if (message.empty()) {
            message = "Extracting 'Content-Length:'";
        }
        LogTimeoutAndLeave(params, kLocation, "", total, timeout);
        return OnReadAnswerError(params, ERR_SENSOR_ANSWER_ERROR, XJStringA(message.c_str()), nullptr);
    }

    // The buffer grows with the bytes that arrive, not with the announced length.
    long long remaining = contentLength;
    while (remaining > 0) {
        // Read in pieces of at most 64 KiB: 150000 bytes come as 65536, 65536 and 18928. A length
        // of 0 skips the loop.
        const int piece = int(remaining > 65536 ? 65536 : remaining);
        const size_t before = answer.size();
        r = LpaTakeBytes(*hw, answer, piece, &timeout);
        // Counts what was really appended, which can be less than piece when the read failed.
        remaining -= (long long)(answer.size() - before);
        if (r != 0) {
            break;
        }
    }
    if (r != 0) {
        LpaSetAnswer(params, answer);
        if (message.empty()) {
            message = "Reading body of sensor answer";
        }
        return OnReadAnswerError(params, r, XJStringA(message.c_str()), nullptr);
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Set SA_CompleteAnswer= '%s'",
                     MaskSecrets(answer).c_str());
    LpaSetAnswer(params, answer);
    const std::string body = answer.substr(header.size());
    if ((long long)body.size() < contentLength && message.empty()) {
        message = "Cannot read whole body of answer";
    }

    const SCmd_t code = FindSensorCmd(params, nullptr);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");
    // An empty body gets its own error number for this command; for the others it goes on to the
    // JSON check.
    if (code == cGetSensorColorSpace && contentLength == 0) {
        LogTimeoutAndLeave(params, kLocation, "Get_SensorColorSpace", total, timeout);
        return OnReadAnswerError(params, ERR_UNKNOWN_SENSOR_ANSWER, "Missing content at Get_SensorColorSpace", nullptr);
    }
    // Settings are handed on as plain text by InterpretAnswer, and the body of a 404 is not
    // expected to be the envelope, so neither is parsed.
    if (status != 404 && code != cGetSettings) {
        try {
            const json::UnknownElement parsed = ParseJsonText(body.c_str(), int(body.size()));
            // A top level that is not an object is replaced by this empty one, so it takes the
            // same path as an object without "errors".
            json::Object empty;
            const json::Object* object = &empty;
            try {
                object = &static_cast<const json::Object&>(parsed);
            } catch (const json::Exception&) {
                object = &empty;
            }
            const json::Array& errors = (*object)["errors"];
            if (!errors.Empty()) {
                // Appended to a status message if there is one: "Wrong HTTP status code 400", a
                // line break, then "Sensor returned errors: ...".
                message += "Sensor returned errors: " + JsonToText(json::UnknownElement(errors));
                LogTimeoutAndLeave(params, kLocation, "", total, timeout);
                return OnReadAnswerError(params, ERR_SENSOR_ANSWER_ERROR, XJStringA(message.c_str()), nullptr);
            }
        } catch (const json::Exception& e) {
            // If the status was already wrong, a body that does not parse must not hide it.
            if (message.empty()) {
                message = std::string("At SensorLPA::ReadAnswerHTTP caught json::Exception: ") + e.what();
            }
            LogTimeoutAndLeave(params, kLocation, "", total, timeout);
            return OnReadAnswerError(params, ERR_SENSOR_ANSWER_ERROR, XJStringA(message.c_str()), nullptr);
        }
    }
    if (message.empty()) {
        return LogTimeoutAndLeave(params, kLocation, "", total, timeout);
    }
    LogTimeoutAndLeave(params, kLocation, "", total, timeout);
    return OnReadAnswerError(params, ERR_SENSOR_ANSWER_ERROR, XJStringA(message.c_str()), nullptr);
}

// The end of an answer depends on the command: CR LF for a stream start, "^C" for an abort, a
// space and a NUL for the info command, nothing for the empty command, and a status byte with a
// NUL for the rest.
ERR_CODE SensorLPA::ReadAnswerRS232(ParamExchange& params)
{
    static const char* const kLocation = "SensorLPA::ReadAnswerRS232";
    HWInterface* hw = CmdHWDev();
    if (!hw) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "");
    }
    const double total = ExtractTimeout(params, false);
    SHOW_SENSOR_ERROR_TEXT("const double timeout= ExtractTimeout (paramExchange, false)");
    double timeout = total;
    XJStringA requestText;
    const SCmd_t code = FindSensorCmd(params, &requestText);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange)");

    if (code == cStartStreamSerial) {
        // Half of the budget is kept back from this wait and added again afterwards. With 1000, a
        // wait of up to 500 that used 200 leaves 300 + 500 = 800.
        const double half = timeout * 0.5;
        double wait = timeout - half;
        int offset = 0;
        int r = hw->WaitForData(XJBinaryBuffer("\r\n", 2), &wait, &offset, false, false, false);
        timeout = wait + half;
        if (r != 0 && r != ERR_TIMEOUT_READING_FROM_SENSOR) {
            return OnReadAnswerError(params, r, "Waiting for answer end '<CR><LF>'", nullptr);
        }
        // A start that brings no line end in time counts as success: nothing is discarded and the
        // timeout error is cleared.
        const int discard = r == 0 ? offset + 2 : 0;
        if (r == ERR_TIMEOUT_READING_FROM_SENSOR) {
            hw->ClearHWError();
        }
        // Reads only up to and including the CR LF. What follows are the first samples, which
        // ReadAnswerDone takes over.
        if (discard > 0 && hw->ReadData(nullptr, discard, nullptr, &timeout, false) != 0) {
            return OnReadAnswerError(params, ERR_TIMEOUT_READING_FROM_SENSOR, "Reading sensor answer", nullptr);
        }
        LpaSetAnswer(params, std::string());
        return LogTimeoutAndLeave(params, "SensorLPA::ReadAnswerStart_SensorSampleStream", "", total, timeout);
    }
    if (code == cAbortStreamSerial) {
        // The half kept back is needed here: if "^C" does not come, the second wait for another
        // marker lives on it.
        const double half = timeout * 0.5;
        double wait = timeout - half;
        int offset = 0;
        int markerLength = 2;
        int r = hw->WaitForData(XJBinaryBuffer("^C", 2), &wait, &offset, false, false, false);
        timeout = wait + half;
        if (r != 0 && r != ERR_TIMEOUT_READING_FROM_SENSOR) {
            return OnReadAnswerError(params, r, "Waiting for answer ack '^C'", nullptr);
        }
        if (r == ERR_TIMEOUT_READING_FROM_SENSOR) {
            hw->ClearHWError();
            ClearUnreadErrors("SensorLPA::ReadAnswerAbort_SensorSampleStream", "(Waiting for answer ack '^C')", false);
            offset = 0;
            // Must match the marker being waited for, since that many bytes are removed behind the
            // front part.
            markerLength = 3;
            r = hw->WaitForData(XJBinaryBuffer("\r\n\r", 3), &timeout, &offset, false, false, false);
            if (r != 0) {
                return OnReadAnswerError(params, r, "Waiting for answer end '<LF>'", nullptr);
            }
        }
        // In front of the marker: what the stream sent until it stopped.
        std::string front;
        if (offset > 0 && LpaTakeBytes(*hw, front, offset, &timeout) != 0) {
            return OnReadAnswerError(params, ERR_TIMEOUT_READING_FROM_SENSOR, "Reading sensor answer", nullptr);
        }
        // The marker is read away separately, so that front holds stream bytes only when it is
        // handed on.
        if (hw->ReadData(nullptr, markerLength, nullptr, &timeout, false) != 0) {
            return OnReadAnswerError(params, ERR_TIMEOUT_READING_FROM_SENSOR, "Reading sensor answer", nullptr);
        }
        HandOnStreamInFront(*hw, front);
        LpaSetAnswer(params, std::string());
        return LogTimeoutAndLeave(params, "SensorLPA::ReadAnswerAbort_SensorSampleStream", "", total, timeout);
    }
    if (code == cGetInfoSerial) {
        // Binary frames the emitter sent in front of the answer.
        int32 dropped = 0;
        for (;;) {
            int offset = 0;
            // Binary frames can contain a space followed by a NUL by chance, so a match is not yet
            // the end of the answer. All rounds share one timeout, which ends the loop if no
            // answer comes.
            int r = hw->WaitForData(XJBinaryBuffer(" \0", 2), &timeout, &offset, false, false, false);
            if (r != 0) {
                return OnReadAnswerError(params, r, "Waiting for answer end '<0x20><0x00>'", nullptr);
            }
            std::string chunk;
            r = LpaTakeBytes(*hw, chunk, offset + 2, &timeout);
            if (r != 0) {
                return OnReadAnswerError(params, r, "Reading sensor answer", nullptr);
            }
            // Cuts everything up to and including the last byte from 0x80 up, since the answer is
            // plain ASCII and such bytes come from frames. The bytes 41 90 4E 61 become 4E 61.
            auto dropHigh = [](std::string& text) {
                for (size_t i = text.size(); i > 0; --i) {
                    if ((unsigned char)text[i - 1] >= 0x80) {
                        text.erase(0, i);
                        return;
                    }
                }
            };
            // Taken before the cuts, because the number of dropped bytes is counted from it.
            const size_t read = chunk.size();
            dropHigh(chunk);
            // The answer comes either as text starting with "Name:" or as a JSON object;
            // InterpretAnswer makes the same distinction.
            size_t start = chunk.find("Name:");
            if (start == std::string::npos) {
                dropHigh(chunk);
                start = chunk.find('{');
            }
            if (start == std::string::npos) {
                // No start of an answer found: the whole chunk was frames and counts as lost.
                dropped += int32(read);
                continue;
            }
            chunk.erase(0, start);
            // What was in front of the answer: 120 bytes read with 100 left add 20.
            dropped += int32(read - chunk.size());
            if (IsBinaryStreamActive() && dropped > 0) {
                // The caller never gets them: the command's loss, in frames.
                const int32 frames = (dropped + kBinaryFrameBytes - 1) / kBinaryFrameBytes;
                // frames is rounded up, so a frame lost in part counts as a whole one, and is then
                // converted to the size frames have in the ring buffer.
                NoteDroppedInFront(hw, frames * BytesPerFrameInRingBuffer(), params, "SensorLPA::ReadAnswerGet_Info");
            }
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Set SA_CompleteAnswer= [%d]:'%s'",
                             int(chunk.size()), chunk.c_str());
            LpaSetAnswer(params, chunk);
            return LogTimeoutAndLeave(params, "SensorLPA::ReadAnswerGet_Info", "", total, timeout);
        }
    }
    // Nothing is waited for or read; the empty answer is set so that InterpretAnswer finds the
    // parameter.
    if (code == cEmptyCommandSerial) {
        LpaSetAnswer(params, std::string());
        return LogTimeoutAndLeave(params, kLocation, "", total, timeout);
    }

    int offset = 0;
    // The length must be given: as a C string this marker would be empty.
    int r = hw->WaitForData(XJBinaryBuffer("\0", 1), &timeout, &offset, false, false, false);
    if (r != 0) {
        return OnReadAnswerError(params, r, "Waiting for answer end '<0x00>'", nullptr);
    }
    std::string answer;
    r = LpaTakeBytes(*hw, answer, offset + 1, &timeout);
    if (r != 0) {
        return OnReadAnswerError(params, r, "Reading sensor answer", nullptr);
    }
    LpaSetAnswer(params, answer);
    std::string shown = MaskSecrets(answer);
    if (code == cLogin + cSerialOffset) {
        // The sensor echoes the line with the password.
        const size_t end = shown.find('\n');
        // Only the first line, the echo, is replaced. Without a line end the whole text goes,
        // since the password could be anywhere in it.
        shown.replace(0, end == std::string::npos ? shown.size() : end, "access login ***");
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Set SA_CompleteAnswer= [%d]:'%s'", int(answer.size()),
                     shown.c_str());
    // The status byte stands just before the closing NUL: 0x20 is success, 0x07 a failure reported
    // by the sensor, anything else unknown. An answer of a single NUL has no status byte and is
    // treated as code 0.
    const unsigned char statusByte = answer.size() >= 2 ? (unsigned char)answer[answer.size() - 2] : 0;
    if (statusByte == 0x20) {
        return LogTimeoutAndLeave(params, kLocation, "", total, timeout);
    }
    std::string message;
    if (statusByte == 0x07) {
        params.SetParameter("SA_ErrorNumber", int32_t(7), true);
        message = "Sensor returned failure '0x07' via RS232";
        int32 length = int32(answer.size());
        const char* body = FindAnswerBody(*this, answer.c_str(), length, requestText.c_str());
        // The sensor's error code only enriches the message; if the body is not the expected JSON,
        // the plain failure text is reported.
        try {
            if (length > 0) {
                // FindAnswerBody has already taken off the NUL; the 1 here removes the 0x07, which
                // is not valid JSON.
                const json::UnknownElement parsed = ParseJsonText(body, int(length - 1));
                const json::Object& object = parsed;
                const std::string& codeText = static_cast<const json::String&>(object["code"]);
                message += ", code: " + codeText;
            }
        } catch (const json::Exception&) {
        }
    } else {
        params.SetParameter("SA_ErrorNumber", int32_t(statusByte), true);
        char text[64];
        std::snprintf(text, sizeof(text), "Sensor returned unknown code 0x%02x via RS232", unsigned(statusByte));
        message = text;
    }
    LogTimeoutAndLeave(params, kLocation, "", total, timeout);
    return OnReadAnswerError(params, ERR_SENSOR_ANSWER_ERROR, XJStringA(message.c_str()), nullptr);
}

// ---------------------------------------------------------------------------
// Interpretation.

ERR_CODE SensorLPA::InterpretAnswer(ParamExchange& params)
{
    static const char* const kLocation = "SensorLPA::InterpretAnswer";
    XJStringA requestText;
    const SCmd_t code = FindSensorCmd(params, &requestText);
    SHOW_SENSOR_ERROR_TEXT("const SCmd_t cmdIdx= FindSensorCmd (paramExchange, &cmdStr)");
    XJBinaryBuffer complete;
    // Both readers store this parameter on the ways that end in success, if only as an empty
    // buffer, so interpretation depends on the reading having run first.
    SHOW_SENSOR_ERROR(params.ExtractParameter("SA_CompleteAnswer", complete, m_SensorErrorMsg, true));
    int32 length = complete.GetLength();
    const char* body = FindAnswerBody(*this, complete.c_str(), length, requestText.c_str());
    const int32 local = LocalInterfaceType();
    // Reset for each answer, so that the state from an earlier one does not carry over.
    m_SampleMissing = false;
    if (local == 2) {
        std::string cookie;
        // An answer without a cookie leaves the current session cookie in place.
        if (ExtractSessionCookie(complete.c_str(), complete.GetLength(), cookie)) {
            m_SessionCookie = XJStringA(cookie.data(), int(cookie.size()));
        }
        if (code == cGetSettings) {
            // The settings end at the first NUL or, without one, at the end of the body.
            const char* nul = static_cast<const char*>(std::memchr(body, 0, size_t(length > 0 ? length : 0)));
            const int32 n = nul ? int32(nul - body) : length;
            params.SetParameter("SA_Settings", XJStringA(body, n), true);
            return VerifyNoSensorError();
        }
        // The compared text is 23 characters long. ReadAnswerHTTP accepts such an answer without a
        // body, so there is no JSON to parse.
        if (complete.GetLength() >= 24 && std::strncmp(complete.c_str(), "HTTP/1.1 204 No Content", 23) == 0) {
            return VerifyNoSensorError();
        }
    } else if (code == cStartStreamSerial || code == cAbortStreamSerial || code == cEmptyCommandSerial) {
        // ReadAnswerRS232 stores an empty answer for these commands, and parsing that would fail.
        return VerifyNoSensorError();
    }
    try {
        // An info answer that does not start with '{' is the "Name:" text form and has its own
        // interpreter; the JSON form goes the common way below.
        if (local == 1 && code == cGetInfoSerial && (length <= 0 || body[0] != '{')) {
            return InterpretDeviceInfo(*this, body, length, params);
        }
        // For serial answers length still counts the status byte 0x20, which is plain white space
        // to JSON.
        const json::UnknownElement parsed = ParseJsonText(body, int(length > 0 ? length : 0));
        const json::Object& object = parsed;
        const json::UnknownElement& data = object["data"];
        const ERR_CODE r = InterpretData(params, code, data);
        if (r != 0) {
            return r;
        }
    } catch (const json::Exception& e) {
        // A body that does not parse or does not have the expected structure ends here and is
        // reported as a sensor answer error, so JSON exceptions do not leave the method.
        XJStringA text;
        text.Format("At %s caught json::Exception: %s", kLocation, e.what());
        return OnReadAnswerError(params, ERR_SENSOR_ANSWER_ERROR, text, nullptr);
    }
    return VerifyNoSensorError();
}

void SensorLPA::SetJson(ParamExchange& params, const char* name, int32 type, const json::UnknownElement& element,
                        const char* member)
{
    // Passed on unchanged, so the type codes, the clamping and the silent skipping of absent
    // members apply to callers of this method too.
    SetParameterFromJson(params, name, type, element, member);
}
