// The command line of an ASCII model that writes the parameter text of
// some commands itself: the keyword from the command table, the text from
// the model, the rest left to SensorVQ.
#pragma once

#include "Src/Sensors/Ascii/SensorVQ.h"

#include <functional>

// What happens to a command the model does not write.
enum class ModelCommandFallback {
    // SensorVQ builds it, or answers that it cannot.
    Base,
    // SensorVQ builds it; one it does not know goes as the bare keyword.
    BareKeyword,
    // As BareKeyword, but an error the model's writer left stops the
    // command, and the base's refusal is dropped before the bare keyword.
    BareKeywordChecked,
};

namespace VQModelText {

// word behind text, one blank between them.
void AppendWord(XJStringA& text, const char* word);
// Moves the cursor over blanks and tabs.
void SkipBlanks(const char** cursor);

// A command whose parameter, or an answer whose value, is one keyword of a list.
struct Choice {
    const char* command;
    const char* param;
    const char* const* texts;
    int32 count;
};
template <size_t N>
constexpr int32 CountOf(const char* const (&)[N])
{
    return int32(N);
}
// A row whose keyword count is that of its list.
#define VQ_CHOICE_ROW(command, param, texts)                                                                           \
    {                                                                                                                  \
        command, param, texts, VQModelText::CountOf(texts)                                                             \
    }
// The row of command name (nullptr: none).
const Choice* FindChoice(const Choice* rows, int32 count, const XJStringA& name);
template <size_t N>
const Choice* FindChoice(const Choice (&rows)[N], const XJStringA& name)
{
    return FindChoice(rows, int32(N), name);
}
// The keyword of the row's parameter behind text.
void BuildChoice(SensorVQ& s, const Choice& row, ParamExchange& params, XJStringA& text);
// The answer's keyword into the row's parameter; an error is shown with call.
ERR_CODE InterpretChoice(SensorVQ& s, const Choice& row, ParamExchange& params, const char** cursor, const char* call);

}  // namespace VQModelText

// build(name, text) writes the parameters of the command S_Command names
// and says whether it took it.
ERR_CODE BuildModelCommandLine(SensorVQ& sensor, ParamExchange& params, XJBinaryBuffer& command,
                               const std::function<bool(const XJStringA& name, XJStringA& text)>& build,
                               ModelCommandFallback fallback);
