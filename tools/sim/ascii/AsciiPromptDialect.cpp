// The ASCII command set with a prompt: "KEYWORD [parameters]" + CR LF; the
// sensor echoes the keyword, answers the body and ends with "\r\n->".
// A set entry "set KEY GETKEY" makes the parameter text of "KEY params"
// the body GETKEY answers (a Set_ and its Get_ share the keyword, so
// "set ECHO ECHO" is the usual form). Own directives:
//
//   print <key> <key1 key2 ...>   key answers the lines "KEYn <body>" of
//                                 the listed keys as they stand now
//   prompt2 <key> -                key's answer carries a second prompt
//
// An error or warning answer is an answer body ("E123 bad value"); an
// unknown keyword gets "E100 Unknown command", an empty line the prompt. Keywords match without
// regard to case, as the sensor's do.
#include "AsciiPromptHttpVideo.h"
#include "AsciiSensorSim.h"

#include <cctype>

namespace NivoraSim {

namespace {

const std::vector<std::string> kPromptKeywordDirectives = {"answer", "error", "set", "silent", "noise",
                                                     "raw",    "print", "prompt2", "block"};

std::string Upper(std::string text)
{
    for (char& c : text) {
        c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

class PromptDialect : public AsciiDialect {
public:
    const char* Name() const override { return "prompt"; }
    bool KnowsDirective(const std::string& directive) const override
    {
        return directive == "print" || directive == "prompt2" || directive == "http" || directive == "video";
    }
    bool Answer(AsciiScript& script, const std::string& line, std::string& answer) override;

private:
    // Pages in packets (AsciiPromptHttpVideo.cpp).
    PromptHttpTransfer m_Http;
    std::string Body(const AsciiScript& script, const std::string& key) const;
};

std::string PromptDialect::Body(const AsciiScript& script, const std::string& key) const
{
    if (const std::string* keys = script.Find("print", key)) {
        std::string out;
        size_t start = 0;
        while (start < keys->size()) {
            size_t end = keys->find(' ', start);
            if (end == std::string::npos) {
                end = keys->size();
            }
            const std::string k = keys->substr(start, end - start);
            if (!k.empty()) {
                if (!out.empty()) {
                    out += "\r\n";
                }
                out += k;
                const std::string* body = script.Find("answer", k);
                if (body && !body->empty()) {
                    out += ' ';
                    out += *body;
                }
            }
            start = end + 1;
        }
        return out;
    }
    const std::string* body = script.Find("answer", key);
    return body ? *body : std::string();
}

bool PromptDialect::Answer(AsciiScript& script, const std::string& line, std::string& answer)
{
    size_t end = line.size();
    while (end > 0 && (line[end - 1] == '\r' || line[end - 1] == '\n')) {
        --end;
    }
    size_t begin = 0;
    while (begin < end && line[begin] == '\n') {
        ++begin;
    }
    const std::string text = line.substr(begin, end - begin);
    const std::string upper = Upper(text);
    if (m_Http.Answer(script, text, answer)) {
        return true;
    }
    // An empty line gets the prompt alone (unless "silent <empty>" is set
    // through SetEntry with the key "").
    if (text.empty()) {
        if (script.Has("silent", "")) {
            return false;
        }
        answer = "\r\n->";
        return true;
    }

    // The longest keyword of the script that opens the line as a whole word.
    std::string keyword;
    for (const std::string& key : script.Keys(kPromptKeywordDirectives)) {
        const std::string k = Upper(key);
        if (k.size() > keyword.size() && upper.compare(0, k.size(), k) == 0 &&
            (upper.size() == k.size() || upper[k.size()] == ' ')) {
            keyword = key;
        }
    }
    if (keyword.empty()) {
        const std::string word = text.substr(0, text.find(' '));
        answer = word + " E100 Unknown command\r\n->";
        return true;
    }
    if (script.Has("silent", keyword)) {
        return false;
    }
    std::string parameters = text.size() > keyword.size() ? text.substr(keyword.size() + 1) : std::string();
    while (!parameters.empty() && parameters[0] == ' ') {
        parameters.erase(0, 1);
    }

    std::string out;
    if (const std::string* noise = script.Find("noise", keyword)) {
        out += *noise;
    } else if (const std::string* all = script.Find("noise", "*")) {
        out += *all;
    }
    if (const std::string* raw = script.Find("raw", keyword)) {
        answer = out + *raw;
        return true;
    }
    std::string body;
    if (const std::string* error = script.Find("error", keyword)) {
        body = *error;
    } else if (!parameters.empty() && script.Has("set", keyword)) {
        script.entries["answer"][*script.Find("set", keyword)] = parameters;
    } else {
        body = Body(script, keyword);
    }
    out += keyword;
    if (!body.empty()) {
        out += ' ';
        out += body;
    }
    out += "\r\n->";
    if (script.Has("prompt2", keyword)) {
        out += "\r\n->";
    }
    answer = out;
    return true;
}

}  // namespace

std::unique_ptr<AsciiDialect> MakePromptDialect()
{
    return std::unique_ptr<AsciiDialect>(new PromptDialect());
}

}  // namespace NivoraSim
