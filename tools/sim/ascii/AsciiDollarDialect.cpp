// The dollar command set: "$" + keyword + parameters + CR LF; answers echo
// "$" + keyword, then a binary block, values and "OK\r\n", or an error reply
// that itself begins with "$".
#include "AsciiSensorSim.h"

#include <cctype>

namespace NivoraSim {

namespace {

// The directives whose keys are keywords of the device.
const std::vector<std::string> kKeywordDirectives = {"answer", "error", "block", "set", "silent", "noise", "raw"};

class DollarDialect : public AsciiDialect {
public:
    const char* Name() const override { return "dollar"; }
    bool Answer(AsciiScript& script, const std::string& line, std::string& answer) override;
};

std::string StripTerminator(const AsciiScript& script, const std::string& line)
{
    const std::string& t = script.terminator;
    if (line.size() >= t.size() && line.compare(line.size() - t.size(), t.size(), t) == 0) {
        return line.substr(0, line.size() - t.size());
    }
    return line;
}

// The longest key of the script that opens text.
std::string MatchKeyword(const AsciiScript& script, const std::string& text)
{
    std::string best;
    for (const std::string& key : script.Keys(kKeywordDirectives)) {
        if (key.size() > best.size() && text.compare(0, key.size(), key) == 0) {
            best = key;
        }
    }
    return best;
}

bool DollarDialect::Answer(AsciiScript& script, const std::string& line, std::string& answer)
{
    const std::string text = StripTerminator(script, line);
    if (text.empty() || text[0] != '$') {
        // Flash and firmware lines: only a raw entry answers them.
        std::string best;
        for (const auto& entry : script.entries["raw"]) {
            if (entry.first.size() > best.size() && text.compare(0, entry.first.size(), entry.first) == 0) {
                best = entry.first;
            }
        }
        if (best.empty()) {
            return false;
        }
        answer = script.entries["raw"][best];
        return true;
    }
    const std::string body = text.substr(1);
    const std::string keyword = MatchKeyword(script, body);
    if (keyword.empty()) {
        std::string echo;
        for (size_t i = 0; i < body.size() && echo.size() < 3; ++i) {
            echo += body[i];
        }
        answer = "$" + echo + "$UNKNOWN COMMAND\r\n";
        return true;
    }
    if (script.Has("silent", keyword)) {
        return false;
    }
    const std::string parameters = body.substr(keyword.size());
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
    out += "$" + keyword;
    if (const std::string* error = script.Find("error", keyword)) {
        answer = out + "$" + *error + "\r\n";
        return true;
    }
    if (const std::string* block = script.Find("block", keyword)) {
        out += *block;
    }
    if (const std::string* target = script.Find("set", keyword)) {
        script.entries["answer"][*target] = parameters;
    }
    if (const std::string* values = script.Find("answer", keyword)) {
        out += *values;
    }
    answer = out + "OK\r\n";
    return true;
}

}  // namespace

std::unique_ptr<AsciiDialect> MakeDollarDialect()
{
    return std::unique_ptr<AsciiDialect>(new DollarDialect());
}

}  // namespace NivoraSim
