#include "Src/Sensors/Ascii/VQModelCommand.h"

#include "Src/Sensors/Ascii/VQCommandText.h"

ERR_CODE BuildModelCommandLine(SensorVQ& sensor, ParamExchange& params, XJBinaryBuffer& command,
                               const std::function<bool(const XJStringA& name, XJStringA& text)>& build,
                               ModelCommandFallback fallback)
{
    ErrorMsg& error = sensor.m_SensorErrorMsg;
    const bool checked = fallback == ModelCommandFallback::BareKeywordChecked;
    XJStringA keyword;
    const SCmd_t index = sensor.FindSensorCmd(params, &keyword);
    XJStringA name;
    ErrorMsgNoError ignored;
    params.ExtractParameter("S_Command", name, ignored, false);
    XJStringA text;
    // "___": a command without a keyword of its own.
    if (index == 0 || keyword == "___" || !build(name, text)) {
        if (checked && error.HasError()) {
            return error.GetErrorCode();
        }
        const ERR_CODE r = sensor.SensorVQ::BuildCommand(params, command);
        if (fallback == ModelCommandFallback::Base || r != ERR_FUNCTION_NOT_SUPPORTED || index == 0) {
            return r;
        }
        if (checked) {
            error.Clear();
        }
        text.Empty();
    }
    if (checked && error.HasError()) {
        return error.GetErrorCode();
    }
    XJStringA line;
    VQText::BuildAsciiCommand(line, keyword.c_str(), text.c_str());
    command = XJBinaryBuffer(line.c_str(), line.GetLength());
    return error.GetErrorCode();
}

namespace VQModelText {

void AppendWord(XJStringA& text, const char* word)
{
    if (!text.IsEmpty() && text.GetAt(text.GetLength() - 1) != ' ') {
        text += ' ';
    }
    text += word;
}

void SkipBlanks(const char** cursor)
{
    while (cursor && *cursor && (**cursor == ' ' || **cursor == '\t')) {
        ++*cursor;
    }
}

const Choice* FindChoice(const Choice* rows, int32 count, const XJStringA& name)
{
    for (int32 i = 0; i < count; ++i) {
        if (name == rows[i].command) {
            return &rows[i];
        }
    }
    return nullptr;
}

void BuildChoice(SensorVQ& s, const Choice& row, ParamExchange& params, XJStringA& text)
{
    s.ParameterToString(params, text, row.param, row.texts, row.count);
}

ERR_CODE InterpretChoice(SensorVQ& s, const Choice& row, ParamExchange& params, const char** cursor, const char* call)
{
    s.InterpretNormalAnswer(params, cursor, row.texts, row.count, row.param, true);
    if (s.m_SensorErrorMsg.HasError()) {
        return s.ShowSensorError(__FILE__, __LINE__, call);
    }
    return s.VerifyNoSensorError();
}

}  // namespace VQModelText
