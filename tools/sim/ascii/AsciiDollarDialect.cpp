// The dollar command set: "$" + keyword + parameters + CR LF (or CR);
// answers echo "$" + keyword, then a binary block, values and "OK\r\n", or
// an error reply that itself begins with "$". Answers may follow the state
// the set commands left ("{KEY}"), indexed values are kept per index, and
// the value groups stream between the answers.
#include "AsciiSensorSim.h"

#include <cctype>
#include <cstdlib>

namespace NivoraSim {

namespace {

// The directives whose keys are keywords of the device.
const std::vector<std::string> kKeywordDirectives = {"answer", "error", "block", "set",
                                                     "silent", "noise", "raw",   "indexed"};

struct IndexedPair {
    std::string getKey;
    std::string separator;
};

// "getkey sep" of an indexed entry.
IndexedPair ParseIndexed(const std::string& rest)
{
    IndexedPair pair;
    const size_t blank = rest.find(' ');
    pair.getKey = rest.substr(0, blank);
    pair.separator = blank == std::string::npos ? std::string(",") : rest.substr(blank + 1);
    if (pair.separator.empty()) {
        pair.separator = ",";
    }
    return pair;
}

std::vector<int> IntsOf(const std::string& text)
{
    std::vector<int> values;
    const char* p = text.c_str();
    while (*p) {
        if (std::isdigit(static_cast<unsigned char>(*p)) || *p == '-' || *p == '+') {
            char* end = nullptr;
            const long v = std::strtol(p, &end, 10);
            if (end != p) {
                values.push_back(int(v));
                p = end;
                continue;
            }
        }
        ++p;
    }
    return values;
}

class DollarDialect : public AsciiDialect {
public:
    const char* Name() const override { return "dollar"; }
    bool KnowsDirective(const std::string& directive) const override
    {
        return directive == "indexed" || directive == "stream" || directive == "value";
    }
    bool Answer(AsciiScript& script, const std::string& line, std::string& answer) override;
    double StreamRate(const AsciiScript& script) const override;
    void StreamFrames(const AsciiScript& script, uint64_t first, int count, std::string& out) override;

private:
    std::string Expand(const AsciiScript& script, const std::string& body, const std::string& parameters,
                       int depth) const;
    std::vector<std::string> Keywords(const AsciiScript& script) const;

    // getkey -> index -> value, as the indexed set commands left them.
    std::map<std::string, std::map<std::string, std::string>> m_Indexed;
};

std::string StripLine(const std::string& line)
{
    size_t begin = 0;
    size_t end = line.size();
    while (begin < end && line[begin] == '\n') {
        ++begin;
    }
    while (end > begin && (line[end - 1] == '\r' || line[end - 1] == '\n')) {
        --end;
    }
    return line.substr(begin, end - begin);
}

std::vector<std::string> DollarDialect::Keywords(const AsciiScript& script) const
{
    std::vector<std::string> keys = script.Keys(kKeywordDirectives);
    const auto indexed = script.entries.find("indexed");
    if (indexed != script.entries.end()) {
        for (const auto& entry : indexed->second) {
            keys.push_back(ParseIndexed(entry.second).getKey);
        }
    }
    return keys;
}

std::string DollarDialect::Expand(const AsciiScript& script, const std::string& body, const std::string& parameters,
                                  int depth) const
{
    std::string out;
    size_t at = 0;
    while (at < body.size()) {
        const size_t open = body.find('{', at);
        const size_t close = open == std::string::npos ? std::string::npos : body.find('}', open);
        if (close == std::string::npos) {
            out += body.substr(at);
            break;
        }
        out += body.substr(at, open - at);
        const std::string key = body.substr(open + 1, close - open - 1);
        if (key.empty()) {
            out += parameters;
        } else if (depth < 4) {
            if (const std::string* referenced = script.Find("answer", key)) {
                out += Expand(script, *referenced, std::string(), depth + 1);
            }
        }
        at = close + 1;
    }
    return out;
}

bool DollarDialect::Answer(AsciiScript& script, const std::string& line, std::string& answer)
{
    const std::string text = StripLine(line);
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
    std::string keyword;
    for (const std::string& key : Keywords(script)) {
        if (key.size() > keyword.size() && body.compare(0, key.size(), key) == 0) {
            keyword = key;
        }
    }
    if (keyword.empty()) {
        answer = "$" + body.substr(0, 3) + "$UNKNOWN COMMAND\r\n";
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
    std::string values;
    if (const std::string* indexed = script.Find("indexed", keyword)) {
        const IndexedPair pair = ParseIndexed(*indexed);
        const size_t split = parameters.find(pair.separator);
        if (split != std::string::npos) {
            m_Indexed[pair.getKey][parameters.substr(0, split)] = parameters.substr(split + pair.separator.size());
        }
    }
    bool answeredIndex = false;
    for (const auto& entry : script.entries["indexed"]) {
        const IndexedPair pair = ParseIndexed(entry.second);
        if (pair.getKey != keyword) {
            continue;
        }
        const auto kept = m_Indexed[pair.getKey].find(parameters);
        if (kept != m_Indexed[pair.getKey].end()) {
            values = parameters + pair.separator + kept->second;
            answeredIndex = true;
        }
    }
    if (!answeredIndex) {
        if (const std::string* answerBody = script.Find("answer", keyword)) {
            values = Expand(script, *answerBody, parameters, 0);
        }
    }
    answer = out + values + "OK\r\n";
    return true;
}

double DollarDialect::StreamRate(const AsciiScript& script) const
{
    const std::string* kind = script.Find("stream", "kind");
    const std::string* rate = script.Find("stream", "rate");
    if (!kind || !rate) {
        return 0.0;
    }
    return std::atof(rate->c_str());
}

void DollarDialect::StreamFrames(const AsciiScript& script, uint64_t first, int count, std::string& out)
{
    const std::string* kindEntry = script.Find("stream", "kind");
    if (!kindEntry || count <= 0) {
        return;
    }
    const std::string& kind = *kindEntry;
    // The channels of a frame in ascending order.
    std::vector<int> channels;
    if (const std::string* flagsKey = script.Find("stream", "channels")) {
        const std::string* flagsBody = script.Find("answer", *flagsKey);
        const std::vector<int> flags = IntsOf(flagsBody ? *flagsBody : std::string());
        std::vector<int> states;
        const std::string* statusKey = script.Find("stream", "status");
        if (statusKey) {
            const std::string* statusBody = script.Find("answer", *statusKey);
            states = IntsOf(statusBody ? *statusBody : std::string());
        }
        for (size_t c = 0; c < flags.size() && c < 16; ++c) {
            const bool exists = !statusKey || (c < states.size() && states[c] != 0);
            if (flags[c] == 1 && exists) {
                channels.push_back(int(c));
            }
        }
    } else {
        channels.push_back(0);
    }
    if (channels.empty()) {
        return;
    }
    std::map<int, int32_t> fixed;
    const auto values = script.entries.find("value");
    if (values != script.entries.end()) {
        for (const auto& entry : values->second) {
            fixed[std::atoi(entry.first.c_str())] = int32_t(std::strtol(entry.second.c_str(), nullptr, 0));
        }
    }
    const bool three = kind == "group3";
    const bool signedGroup = kind == "group4signed";
    out.reserve(out.size() + size_t(count) * channels.size() * (three ? 3 : 4));
    for (int f = 0; f < count; ++f) {
        const uint64_t frame = first + uint64_t(f);
        for (int channel : channels) {
            const auto value = fixed.find(channel);
            const int32_t raw =
                value != fixed.end() ? value->second : AsciiSensorSim::DollarStreamValue(kind, frame, channel);
            if (three) {
                const uint32_t v = uint32_t(raw) & 0x3FFFF;
                out += char(0x00 | (v & 0x3F));
                out += char(0x40 | ((v >> 6) & 0x3F));
                out += char(0x80 | ((v >> 12) & 0x3F));
                continue;
            }
            uint32_t bits = uint32_t(raw) & 0xFFFFFF;
            uint8_t head = 0x80;
            if (signedGroup) {
                head |= uint8_t((channel & 7) << 4);
                if (raw < 0) {
                    bits = uint32_t(raw + 16777216) & 0xFFFFFF;
                    head |= 0x08;
                }
            } else {
                head |= uint8_t((channel & 15) << 3);
            }
            out += char(head | ((bits >> 21) & 0x07));
            out += char((bits >> 14) & 0x7F);
            out += char((bits >> 7) & 0x7F);
            out += char(bits & 0x7F);
        }
    }
}

}  // namespace

std::unique_ptr<AsciiDialect> MakeDollarDialect()
{
    return std::unique_ptr<AsciiDialect>(new DollarDialect());
}

}  // namespace NivoraSim
