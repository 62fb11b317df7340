// Checking an ASCII answer: the prompt, the keyword echo and the error and
// warning forms.
#include "Src/Sensors/Ascii/SensorVQ.h"
#include "Src/Sensors/Ascii/VQCommandText.h"

#include "Src/Core/SensorCommandLog.h"

#include <cstdlib>
#include <cstring>

namespace {

// These four characters have to match the literal 4 that CheckValidAnswer adds to the prompt's
// position, so the two must change together.
const char kPrompt[] = "\r\n->";

// Line ends count as blank here, so the skip after the echoed keyword also reaches a text that
// starts on the next line.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

// Strips the answer from both ends, the prompt off the back and the echoed keyword off the front,
// and lets Check_Warning_Error judge what is left. cmdIndex and rest may be null. cmdIndex is
// written before the prompt is checked, so it holds a value even for a rejected answer, while rest
// stays untouched then. After an error or warning code, rest receives the text behind that code's
// line.
ERR_CODE SensorVQ::CheckValidAnswer(const XJStringA& answer, ParamExchange& params, SCmd_t* cmdIndex, XJStringA* rest)
{
    static const char* const kLocation = "SensorVQ::CheckValidAnswer";
    // The answer can repeat the command line, so the mask is logged in its place when the command
    // carries a login password.
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, answer= %s, cmdIndex= %lpPtr, params= %lpPtr", static_cast<void*>(this),
                     CarriesLoginPassword(params) ? kMaskedPassword : answer.c_str(), static_cast<void*>(cmdIndex),
                     static_cast<void*>(&params));
    XJStringA keyword;
    const SCmd_t index = FindSensorCmd(params, &keyword);
    if (cmdIndex) {
        *cmdIndex = index;
    }
    const int prompt = answer.Find(kPrompt);
    // The first prompt found must also be the last thing in the answer: for "OK\r\n->" it sits at
    // 2 and 2 + 4 equals the length 6. An answer with another prompt further in front is rejected.
    if (prompt < 0 || prompt + 4 != answer.GetLength()) {
        return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kLocation, "Answer does not end with prompt");
    }
    int end = prompt;
    // A '\n' stops this loop. In "x\r\n\r\n->" the prompt starts at 3, so the body keeps its own
    // line end and is "x\r\n".
    while (end > 0 && (answer.GetAt(end - 1) == ' ' || answer.GetAt(end - 1) == '\r')) {
        --end;
    }
    const XJStringA body = answer.Left(end);
    int pos = 0;
    const int length = keyword.GetLength();
    if (length > 0 && body.GetLength() >= length && std::strncmp(body.c_str(), keyword.c_str(), size_t(length)) == 0) {
        pos = length;
    } else {
        // A keyword of several words may be echoed by its first word alone. With keyword "ABC DEF"
        // and body "ABC 5" three characters match, pos becomes 3 and the blank skip moves it to
        // the '5'. With no echo at all pos stays 0 and nothing is cut.
        const int blank = keyword.Find(' ');
        if (blank > 0 && body.GetLength() >= blank && std::strncmp(body.c_str(), keyword.c_str(), size_t(blank)) == 0) {
            pos = blank;
        }
    }
    while (pos < body.GetLength() && IsBlank(body.GetAt(pos))) {
        ++pos;
    }
    const char* cursor = body.c_str() + pos;
    // The parameter text is put together only when this level is logged. An empty text is shown as
    // the mask too, so the mask alone does not tell that there was a password.
    if (GetSensorLogs().IsLogging(SENSORLOG_MIDDLE, XJLOG_TRACE)) {
        XJStringA shown;
        if (!CarriesLoginPassword(params)) {
            params.FormatParametersForLog(shown);
        }
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "Leave, cmdIdx= 0x%04x, params= %s, call Check_Warning_Error", unsigned(index),
                         shown.IsEmpty() ? kMaskedPassword : shown.c_str());
    }
    // cursor points into the local body, which is why the remainder leaves this method as a string
    // and not as a pointer.
    const ERR_CODE r = Check_Warning_Error(params, &cursor);
    if (rest) {
        *rest = cursor;
    }
    return r;
}

// Looks for a status code at the cursor, stores its number and text in params and moves the cursor
// behind that line. CheckValidAnswer calls it for a whole answer, InterpretGetInfo for each line.
// A warning also returns a code of its own, so callers that test for ERR_NOERROR stop on warnings
// as well as on errors.
ERR_CODE SensorVQ::Check_Warning_Error(ParamExchange& params, const char** cursor)
{
    static const char* const kLocation = "SensorVQ::Check_Warning_Error";
    if (!cursor || !*cursor) {
        return VerifyNoSensorError();
    }
    const char* p = *cursor;
    const int32 length = int32(std::strlen(p));
    const bool error = VQText::IsAnswerCodeStart(p, length, 0, 'E');
    const bool warning = !error && VQText::IsAnswerCodeStart(p, length, 0, 'W');
    if (error || warning) {
        char* end = nullptr;
        // Reading starts behind the letter. "E204 unknown\r\nX" gives the number 204 and the text
        // "unknown", and the cursor ends on the X.
        const long number = std::strtol(p + 1, &end, 10);
        params.SetParameter("SA_ErrorNumber", int32_t(number), true);
        p = end;
        while (*p == ' ' || *p == '\t') {
            ++p;
        }
        // The last line may have no line end; the text then runs to the terminator and the cursor
        // stops there instead of two characters further on.
        const char* lineEnd = std::strstr(p, "\r\n");
        const size_t textLength = lineEnd ? size_t(lineEnd - p) : std::strlen(p);
        params.SetParameter("SA_ErrorText", XJStringA(p, int(textLength)), true);
        *cursor = p + textLength + (lineEnd ? 2 : 0);
        XJStringA command;
        // A missing S_Command must not replace the sensor's own error, so its message goes into a
        // local object and the command name stays empty.
        ErrorMsg ignored;
        params.ExtractParameter("S_Command", command, ignored, false);
        if (error) {
            return m_SensorErrorMsg.SetError(
                ERR_SENSOR_ANSWER_ERROR, kLocation,
                XJStringA::FormatS("Sensor command (%s) failed at sensor!", command.c_str()));
        }
        return m_SensorErrorMsg.SetError(
            ERR_SENSOR_ANSWER_WARNING, kLocation,
            XJStringA::FormatS("Sensor returned a warning after sensor command (%s)!\n", command.c_str()));
    }
    if (std::strncmp(p, "OK", 2) == 0) {
        *cursor = p + 2;
    }
    return VerifyNoSensorError();
}

namespace {

// One line of the information answer: the label as the sensor writes it and the answer parameter
// that receives its value.
struct InfoKey {
    const char* key;
    const char* param;
};

// Labels are compared exactly, case included, which is why some parameters are listed under
// several spellings. "Measuring range" is not in the table because InterpretGetInfo stores it as a
// number.
const InfoKey kInfoKeys[] = {
    {"Name", "SA_Sensor"},
    {"Serial", "SA_SerialNumber"},
    {"Option", "SA_Option"},
    {"Article", "SA_ArticleNumber"},
    {"MAC-Address", "SA_MacAddress"},
    {"Cable head", "SA_CableHead"},
    {"Version", "SA_Softwareversion"},
    {"Name CalTab", "SA_CalibrationTable"},
    {"Calibration-date", "SA_CalibrationDate"},
    {"Image", "SA_Image"},
    {"Imagetype", "SA_ImageType"},
    {"Webstatic", "SA_Webstatic"},
    {"Hardware-Rev", "SA_HardwareRevision"},
    {"Hardware-rev", "SA_HardwareRevision"},
    {"FPGA-Version", "SA_FPGAVersion"},
    {"Web-Version", "SA_WebpageVersion"},
    {"BuildID", "SA_BuildID"},
    {"Timestamp", "SA_BuildTimestamp"},
    {"Boot-version", "SA_BootVersion"},
    {"Boot-Version", "SA_BootVersion"},
    {"Bootloader version", "SA_BootVersion"},
    {"Output-variant", "SA_OutputVariant"},
    {"Variant", "SA_Variant"},
};

}  // namespace

// Takes the raw bytes from SA_CompleteAnswer, has CheckValidAnswer remove the frame and passes the
// rest with the command index to InterpretGenericAnswer. A failure in any of these steps ends the
// method with that step's code.
ERR_CODE SensorVQ::InterpretAnswer(ParamExchange& params)
{
    static const char* const kLocation = "SensorVQ::InterpretAnswer";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    XJBinaryBuffer complete;
    if (!params.ExtractParameter("SA_CompleteAnswer", complete, m_SensorErrorMsg, true)) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    SCmd_t index = 0;
    XJStringA body;
    const ERR_CODE r = CheckValidAnswer(XJStringA(complete.c_str(), complete.GetLength()), params, &index, &body);
    if (r != ERR_NOERROR) {
        return r;
    }
    const char* cursor = body.c_str();
    const ERR_CODE g = InterpretGenericAnswer(params, &cursor, index);
    if (g != ERR_NOERROR) {
        return g;
    }
    // Text that the interpreter did not consume makes the answer invalid; a null cursor counts as
    // fully read.
    if (cursor && *cursor) {
        return m_SensorErrorMsg.SetError(
            ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
            XJStringA::FormatS("Part of sensor answer cannot be interpreted: '%s'", cursor));
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

// Reads "label: value" lines within the given length. On success the cursor is set to the end,
// after a reported error or warning to the line behind it.
ERR_CODE SensorVQ::InterpretGetInfo(const char** cursor, int32 length, ParamExchange& params)
{
    const char* p = *cursor;
    const char* end = p + length;
    while (p < end) {
        // strstr searches up to the terminator, not up to end, so the text must be terminated and
        // a line end found beyond the limit is cut back to it.
        const char* lineEnd = std::strstr(p, "\r\n");
        if (!lineEnd || lineEnd > end) {
            lineEnd = end;
        }
        XJStringA line(p, int(lineEnd - p));
        p = lineEnd < end ? lineEnd + 2 : end;
        const char* lc = line.c_str();
        const ERR_CODE r = Check_Warning_Error(params, &lc);
        if (r != ERR_NOERROR) {
            *cursor = p;
            return r;
        }
        // The first colon splits the line, so a value may contain more of them: "Timestamp: 12:30"
        // gives the label "Timestamp" and the value "12:30". Lines without a colon are skipped.
        const int colon = line.Find(':');
        if (colon < 0) {
            continue;
        }
        XJStringA key = line.Left(colon);
        XJStringA value = line.Mid(colon + 1);
        key.TrimLeft();
        key.TrimRight(true);
        value.TrimLeft();
        value.TrimRight(true);
        if (key == "Measuring range") {
            // Stored as a double because ApplySensorParams reads SA_Range as one. atof stops at
            // the first character that is not part of a number, so "10.00 mm" gives 10.
            params.SetParameter("SA_Range", std::atof(value.c_str()), true);
            continue;
        }
        for (const InfoKey& k : kInfoKeys) {
            if (key == k.key) {
                params.SetParameter(k.param, value, true);
                break;
            }
        }
    }
    *cursor = end;
    return VerifyNoSensorError();
}

// Splits the answer into entries of keyword and value and gives each value to
// InterpretGenericAnswer with the index of its keyword. A value is either the rest of the line or,
// when the line ends right after the keyword, a block of lines.
ERR_CODE SensorVQ::InterpretGetAllParameters(const char** cursor, ParamExchange& params)
{
    static const char* const kLocation = "SensorVQ::InterpretGetAllParameters";
    const bool ignore = params.ExtractParameterBool("CP_IgnoreParsingErrors", false, m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameterBool (\"CP_IgnoreParsingErrors\", false)");
    const char* p = *cursor;
    while (p && *p) {
        // The search moves p, so the start of the entry is kept for the log.
        const char* entry = p;
        const SCmd_t index = FindSensorCmdByKeyword(&p);
        if (index == 0) {
            LogSensorMessage(SENSORLOG_HIGH, XJLOG_ERROR, kLocation,
                             "Sensor answer of Get_AllParameters cannot be parsed at: %s", entry);
        }
        XJStringA value;
        if (index != 0 && p[0] == '\r' && p[1] == '\n') {
            // A block: the lines up to the next entry of another setting.
            const char* line = p + 2;
            const char* blockStart = line;
            bool previousOwn = false;
            while (*line) {
                const char* probe = line;
                const SCmd_t lineIndex = FindSensorCmdByKeyword(&probe);
                // A line of another setting ends the block, and so does a line without a keyword
                // once a line of the block's own keyword came before it. For setting A the lines
                // "x", "A 1", "A 2", "y" give a block of the first three.
                if ((lineIndex != 0 && lineIndex != index) || (lineIndex == 0 && previousOwn)) {
                    break;
                }
                previousOwn = lineIndex == index;
                const char* next = std::strchr(line, '\n');
                line = next ? next + 1 : line + std::strlen(line);
            }
            value = XJStringA(blockStart, int(line - blockStart));
            if (value.GetLength() >= 2 && value.Right(2) == "\r\n") {
                value = value.Left(value.GetLength() - 2);
            }
            while (value.GetLength() > 0 && value.GetAt(value.GetLength() - 1) == ' ') {
                value = value.Left(value.GetLength() - 1);
            }
            // The line that ended the block belongs to the next entry, so parsing goes on at its
            // start.
            p = line;
        } else {
            const char* valueEnd = std::strstr(p, "\r\n");
            if (!valueEnd) {
                valueEnd = p + std::strlen(p);
            }
            value = XJStringA(p, int(valueEnd - p));
            while (value.GetLength() > 0 && value.GetAt(value.GetLength() - 1) == ' ') {
                value = value.Left(value.GetLength() - 1);
            }
            p = *valueEnd ? valueEnd + 2 : valueEnd;
        }
        const char* vc = value.c_str();
        const ERR_CODE r = InterpretGenericAnswer(params, &vc, index);
        if (r != ERR_NOERROR) {
            if (!ignore) {
                *cursor = p;
                return r;
            }
            LogSensorMessage(SENSORLOG_HIGH, XJLOG_ERROR, kLocation, "Command index 0x%04x: %s", unsigned(index),
                             m_SensorErrorMsg.GetText().c_str());
            // An ignored error has to be cleared here, or the VerifyNoSensorError at the end would
            // still report it for the whole answer.
            ClearUnreadErrors(kLocation, "(InterpretGenericAnswer)", false);
        } else if (vc && *vc) {
            // Unlike in InterpretAnswer, unread text is only logged here and the next entry is
            // read.
            LogSensorMessage(SENSORLOG_HIGH, XJLOG_ERROR, kLocation,
                             "Command (index 0x%04x) answer not completely parsed, rest: %s", unsigned(index), vc);
        }
        // Skipping blank lines puts p on the next keyword, and on the terminator when just line
        // ends are left, which ends the outer loop.
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') {
            ++p;
        }
    }
    *cursor = p;
    return VerifyNoSensorError();
}
