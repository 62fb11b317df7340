// The protocol of the Optarin distance modules: STX, a three-letter keyword,
// an optional decimal parameter, EOT. Set and execute commands (keywords
// beginning "I" or "E") answer ACK, or NAK when the script has an error
// entry for them (or does not know them); queries answer their raw entry,
// in which "{KEY}" names the parameter the set command KEY sent last (its
// answer entry). A module in continuous mode streams 9-byte frames (a
// decimal distance in 7 bytes and CR LF) from power-up, as its stored mode
// says ("stream start on"; "off" waits for "ECM" or "ICM0"); "ICM1" (single
// measurement) stops it and "ESM" answers one frame instead of an
// acknowledgement.
//
// Directives of this dialect, beside the common ones:
//
//   stream rate <frames/s>   the rate of the continuous stream
//   value distance <number>  every frame's distance; otherwise frame n
//                            carries n mod 96000
#include "AsciiSensorSim.h"

#include <cstdio>
#include <cstdlib>

namespace NivoraSim {

namespace {

class OptarinDialect : public AsciiDialect {
public:
    const char* Name() const override { return "optarin"; }
    bool KnowsDirective(const std::string& directive) const override
    {
        return directive == "stream" || directive == "value";
    }
    bool Answer(AsciiScript& script, const std::string& line, std::string& answer) override;
    double StreamRate(const AsciiScript& script) const override;
    void StreamFrames(const AsciiScript& script, uint64_t first, int count, std::string& out) override;

private:
    std::string Frame(const AsciiScript& script, uint64_t n) const;
    std::string Expand(const AsciiScript& script, const std::string& body) const;

    bool Continuous(const AsciiScript& script) const;

    // -1 until a command set the mode: the script's stored mode holds.
    int m_Continuous = -1;
    uint64_t m_Single = 0;
};

std::string OptarinDialect::Frame(const AsciiScript& script, uint64_t n) const
{
    const std::string* fixed = script.Find("value", "distance");
    const long value = fixed ? std::atol(fixed->c_str()) : long(n % 96000);
    char text[32];
    std::snprintf(text, sizeof text, "%7ld\r\n", value);
    return text;
}

std::string OptarinDialect::Expand(const AsciiScript& script, const std::string& body) const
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
        const std::string* state = script.Find("answer", body.substr(open + 1, close - open - 1));
        out += state ? *state : std::string();
        at = close + 1;
    }
    return out;
}

bool OptarinDialect::Answer(AsciiScript& script, const std::string& line, std::string& answer)
{
    const size_t stx = line.find('\x02');
    if (stx == std::string::npos) {
        return false;
    }
    std::string body = line.substr(stx + 1);
    while (!body.empty() && body.back() == '\x04') {
        body.pop_back();
    }
    if (body.size() < 3) {
        return false;
    }
    const std::string keyword = body.substr(0, 3);
    const std::string parameter = body.substr(3);
    if (script.Has("silent", keyword)) {
        return false;
    }
    std::string out;
    if (const std::string* noise = script.Find("noise", keyword)) {
        out += *noise;
    } else if (const std::string* all = script.Find("noise", "*")) {
        out += *all;
    }
    if (const std::string* raw = script.Find("raw", keyword)) {
        answer = out + Expand(script, *raw);
        return true;
    }
    const bool acknowledged = keyword[0] == 'I' || keyword[0] == 'E';
    if (!acknowledged || script.Has("error", keyword)) {
        answer = out + "\x15";
        return true;
    }
    if (keyword == "ESM") {
        answer = out + Frame(script, m_Single++);
        return true;
    }
    if (keyword == "ECM" || (keyword == "ICM" && parameter == "0")) {
        m_Continuous = 1;
    } else if (keyword == "ICM" && parameter == "1") {
        m_Continuous = 0;
    }
    script.entries["answer"][keyword] = parameter;
    answer = out + "\x06";
    return true;
}

bool OptarinDialect::Continuous(const AsciiScript& script) const
{
    if (m_Continuous >= 0) {
        return m_Continuous == 1;
    }
    const std::string* start = script.Find("stream", "start");
    return start && *start == "on";
}

double OptarinDialect::StreamRate(const AsciiScript& script) const
{
    const std::string* rate = script.Find("stream", "rate");
    return Continuous(script) && rate ? std::atof(rate->c_str()) : 0.0;
}

void OptarinDialect::StreamFrames(const AsciiScript& script, uint64_t first, int count, std::string& out)
{
    for (int i = 0; i < count; ++i) {
        out += Frame(script, first + uint64_t(i));
    }
}

}  // namespace

std::unique_ptr<AsciiDialect> MakeOptarinDialect()
{
    return std::unique_ptr<AsciiDialect>(new OptarinDialect());
}

}  // namespace NivoraSim
