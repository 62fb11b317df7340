// Checking an ASCII answer: the prompt, the keyword echo and the error and
// warning forms.
#include "Src/Sensors/VQ/SensorVQ.h"
#include "Src/Sensors/VQ/VQCommandText.h"

#include <cstdlib>
#include <cstring>

namespace {

const char kPrompt[] = "\r\n->";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

ERR_CODE SensorVQ::CheckValidAnswer(const XJStringA& answer, ParamExchange& params, SCmd_t* cmdIndex,
                                    XJStringA* rest)
{
    static const char* const kLocation = "SensorVQ::CheckValidAnswer";
    XJStringA keyword;
    const SCmd_t index = FindSensorCmd(params, &keyword);
    if (cmdIndex) {
        *cmdIndex = index;
    }
    const int prompt = answer.Find(kPrompt);
    if (prompt < 0 || prompt + 4 != answer.GetLength()) {
        return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kLocation, "Answer does not end with prompt");
    }
    int end = prompt;
    while (end > 0 && (answer.GetAt(end - 1) == ' ' || answer.GetAt(end - 1) == '\r')) {
        --end;
    }
    const XJStringA body = answer.Left(end);
    int pos = 0;
    const int length = keyword.GetLength();
    if (length > 0 && body.GetLength() >= length && std::strncmp(body.c_str(), keyword.c_str(), size_t(length)) == 0) {
        pos = length;
    } else {
        const int blank = keyword.Find(' ');
        if (blank > 0 && body.GetLength() >= blank && std::strncmp(body.c_str(), keyword.c_str(), size_t(blank)) == 0) {
            pos = blank;
        }
    }
    while (pos < body.GetLength() && IsBlank(body.GetAt(pos))) {
        ++pos;
    }
    const char* cursor = body.c_str() + pos;
    const ERR_CODE r = Check_Warning_Error(params, &cursor);
    if (rest) {
        *rest = cursor;
    }
    return r;
}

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
        const long number = std::strtol(p + 1, &end, 10);
        params.SetParameter("SA_ErrorNumber", int32_t(number), true);
        p = end;
        while (*p == ' ' || *p == '\t') {
            ++p;
        }
        const char* lineEnd = std::strstr(p, "\r\n");
        const size_t textLength = lineEnd ? size_t(lineEnd - p) : std::strlen(p);
        params.SetParameter("SA_ErrorText", XJStringA(p, int(textLength)), true);
        *cursor = p + textLength + (lineEnd ? 2 : 0);
        XJStringA command;
        ErrorMsg ignored;
        params.ExtractParameter("S_Command", command, ignored, false);
        if (error) {
            return m_SensorErrorMsg.SetError(ERR_SENSOR_ANSWER_ERROR, kLocation,
                                             XJStringA::FormatS("Sensor command (%s) failed at sensor!",
                                                                command.c_str()));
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
