// The command set of the Veltrane distance modules: keyword + parameters +
// CR, the escape byte alone stops a stream. A setting answers its echo, its
// values and CR LF; the values a set command sends become the setting's
// state, which its query answers and which "{KEY}" (all values) or
// "{KEY.n}" (the n-th blank-separated value) names in raw answers. A
// tracking keyword starts the measurement stream in the form its output
// format setting selects, at the rate of its expression; the module follows
// its baud rate setting ("BR").
//
// Directives of this dialect, beside the common ones:
//
//   track <key> <rate>       key starts the stream; rate is a number or a
//                            quotient of numbers and {KEY} values, as
//                            "{MF}/{SA}" or "1000/{ST}/240"
//   single <key>             key answers one measurement (DM; SO of PRK442x)
//   noecho <key>             key takes effect but is not answered
//   stream kind ldm|ldm301|prk442
//                            ldm: "SD" holds format (0 decimal, 1 hex, 2
//                            binary) and content (0 distance, 1 + signal,
//                            2 + temperature, 3 both), "TE" the terminator
//                            index; ldm301: the same settings, lines begin
//                            "D" or "H" and binary frames are 7-bit groups
//                            (3-byte speed and distance in mm, 1-byte
//                            signal / 128, 2-byte temperature in 0.1 °C);
//                            prk442: "SD" holds d, h or s
//   speed <key>              the frames key starts carry a speed first
//   value distance|signal|temperature|error <number>
//                            fixed values of every measurement; without a
//                            distance the distances count up by 1 mm per
//                            frame (frame n: n mod 8192 mm); an error
//                            number makes every measurement an error line
//
// The device rate is the state of "BR"; lines sent at another rate on the
// pty are noise and the stream is not readable there.
#include "AsciiSensorSim.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace NivoraSim {

namespace {

const std::vector<std::string> kVeltraneKeywordDirectives = {"answer", "error", "set",    "silent", "noise",
                                                             "raw",    "track", "single", "noecho", "speed"};

const char* const kTerminators[] = {"\r\n", "\r", "\n", "\x02", "\x03", "\t", " ", ",", ":", ";"};

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ') {
            ++at;
        }
        const size_t end = text.find(' ', at);
        if (at < text.size()) {
            words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        }
        at = end == std::string::npos ? text.size() : end;
    }
    return words;
}

class VeltraneDialect : public AsciiDialect {
public:
    const char* Name() const override { return "veltrane"; }
    bool KnowsDirective(const std::string& directive) const override
    {
        return directive == "track" || directive == "single" || directive == "noecho" || directive == "stream" ||
               directive == "value" || directive == "speed";
    }
    bool Answer(AsciiScript& script, const std::string& line, std::string& answer) override;
    double StreamRate(const AsciiScript& script) const override;
    void StreamFrames(const AsciiScript& script, uint64_t first, int count, std::string& out) override;
    int DeviceBaudrate(const AsciiScript& script) const override;

private:
    std::string State(const AsciiScript& script, const std::string& key) const;
    std::string Expand(const AsciiScript& script, const std::string& body, const std::string& parameters) const;
    double Value(const AsciiScript& script, const char* name, double fallback, bool* given = nullptr) const;
    // What a stream's frames take from the script, looked up once for a
    // batch of frames rather than for each.
    struct FrameForm {
        bool ldm301 = false;
        bool prk442 = false;
        bool fixedDistance = false;
        double distance = 0.0;
        bool isError = false;
        int error = 0;
        int signal = 16;
        double temperature = 45.0;
        std::string sd;
        int format = 0;
        int content = 0;
        const char* terminator = "\r\n";
    };
    FrameForm Form(const AsciiScript& script) const;
    std::string Frame(const AsciiScript& script, uint64_t n) const;
    void AppendFrame(const FrameForm& form, const AsciiScript& script, uint64_t n, std::string& out) const;
    std::string FrameLdm301(const AsciiScript& script, uint64_t n) const;

    std::string m_Tracking;
    // The frames of the running command carry a speed value first.
    bool m_Speed = false;
    uint64_t m_Single = 0;
};

std::string VeltraneDialect::State(const AsciiScript& script, const std::string& key) const
{
    const std::string* body = script.Find("answer", key);
    return body ? *body : std::string();
}

std::string VeltraneDialect::Expand(const AsciiScript& script, const std::string& body,
                                    const std::string& parameters) const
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
        std::string key = body.substr(open + 1, close - open - 1);
        if (key.empty()) {
            out += parameters;
        } else {
            const size_t dot = key.find('.');
            if (dot != std::string::npos) {
                const size_t n = size_t(std::atoi(key.c_str() + dot + 1));
                const std::vector<std::string> words = Words(State(script, key.substr(0, dot)));
                out += n < words.size() ? words[n] : std::string();
            } else {
                out += State(script, key);
            }
        }
        at = close + 1;
    }
    return out;
}

double VeltraneDialect::Value(const AsciiScript& script, const char* name, double fallback, bool* given) const
{
    const std::string* v = script.Find("value", name);
    if (given) {
        *given = v != nullptr;
    }
    return v ? std::atof(v->c_str()) : fallback;
}

int VeltraneDialect::DeviceBaudrate(const AsciiScript& script) const
{
    return std::atoi(State(script, "BR").c_str());
}

bool VeltraneDialect::Answer(AsciiScript& script, const std::string& line, std::string& answer)
{
    if (line == "\x1B") {
        m_Tracking.clear();
        return false;
    }
    std::string body = line;
    while (!body.empty() && (body.back() == '\r' || body.back() == '\n')) {
        body.pop_back();
    }
    while (!body.empty() && body.front() == '\n') {
        body.erase(0, 1);
    }
    std::string keyword;
    for (const std::string& key : script.Keys(kVeltraneKeywordDirectives)) {
        if (body.compare(0, key.size(), key) == 0 && key.size() > keyword.size()) {
            keyword = key;
        }
    }
    if (keyword.empty()) {
        return false;
    }
    const std::string parameters = body.substr(keyword.size());
    // Any command ends a running stream, as on the module.
    m_Tracking.clear();
    if (script.Has("silent", keyword)) {
        return false;
    }
    std::string out;
    if (const std::string* noise = script.Find("noise", keyword)) {
        out += *noise;
    }
    if (const std::string* raw = script.Find("raw", keyword)) {
        answer = out + Expand(script, *raw, parameters);
        return true;
    }
    if (const std::string* error = script.Find("error", keyword)) {
        answer = out + *error + "\r\n";
        return true;
    }
    m_Speed = script.Has("speed", keyword);
    if (script.Has("track", keyword)) {
        m_Tracking = keyword;
        return false;
    }
    if (script.Has("single", keyword)) {
        answer = out + Frame(script, m_Single++);
        return true;
    }
    const bool isSetting = script.Has("answer", keyword);
    if (isSetting && !parameters.empty()) {
        // The echo goes out at the old rate; a rate change follows it.
        script.entries["answer"][keyword] = parameters;
    }
    if (script.Has("noecho", keyword)) {
        return false;
    }
    if (!isSetting) {
        return false;
    }
    answer = out + keyword + State(script, keyword) + "\r\n";
    return true;
}

double VeltraneDialect::StreamRate(const AsciiScript& script) const
{
    if (m_Tracking.empty()) {
        return 0.0;
    }
    const std::string* expression = script.Find("track", m_Tracking);
    if (!expression) {
        return 0.0;
    }
    const std::string text = Expand(script, *expression, std::string());
    double rate = 0.0;
    size_t at = 0;
    bool first = true;
    while (at <= text.size()) {
        const size_t slash = text.find('/', at);
        const double v =
            std::atof(text.substr(at, slash == std::string::npos ? std::string::npos : slash - at).c_str());
        if (first) {
            rate = v;
            first = false;
        } else {
            rate = v != 0.0 ? rate / v : 0.0;
        }
        if (slash == std::string::npos) {
            break;
        }
        at = slash + 1;
    }
    return rate > 0.0 && std::isfinite(rate) ? rate : 0.0;
}

VeltraneDialect::FrameForm VeltraneDialect::Form(const AsciiScript& script) const
{
    FrameForm form;
    const std::string* kind = script.Find("stream", "kind");
    form.ldm301 = kind && *kind == "ldm301";
    form.prk442 = kind && *kind == "prk442";
    form.distance = Value(script, "distance", 0.0, &form.fixedDistance);
    form.error = int(Value(script, "error", 0.0, &form.isError));
    form.signal = int(Value(script, "signal", 16.0));
    form.temperature = Value(script, "temperature", 45.0);
    form.sd = State(script, "SD");
    const std::vector<std::string> sd = Words(form.sd);
    form.format = sd.size() > 0 ? std::atoi(sd[0].c_str()) : 0;
    form.content = sd.size() > 1 ? std::atoi(sd[1].c_str()) : 0;
    const int te = std::atoi(State(script, "TE").c_str());
    form.terminator = te >= 0 && te < 10 ? kTerminators[te] : kTerminators[0];
    return form;
}

std::string VeltraneDialect::Frame(const AsciiScript& script, uint64_t n) const
{
    std::string frame;
    AppendFrame(Form(script), script, n, frame);
    return frame;
}

void VeltraneDialect::AppendFrame(const FrameForm& form, const AsciiScript& script, uint64_t n, std::string& out) const
{
    const double distance = form.fixedDistance ? form.distance : double(n % 8192) / 1000.0;
    const bool isError = form.isError;
    const int error = form.error;
    const int signal = form.signal;
    const double temperature = form.temperature;
    char text[96];
    if (form.ldm301) {
        out += FrameLdm301(script, n);
        return;
    }
    if (form.prk442) {
        const char letter = form.sd.empty() ? 'd' : form.sd[0];
        if (isError) {
            std::snprintf(text, sizeof text, "E%d\r\n", error);
        } else if (letter == 'h') {
            const long mm = std::lround(distance * 1000.0);
            std::snprintf(text, sizeof text, " %07lX\r\n", static_cast<unsigned long>(mm) & 0xFFFFFFFUL);
        } else if (letter == 's') {
            std::snprintf(text, sizeof text, "%.3f %d\r\n", distance, signal);
        } else {
            std::snprintf(text, sizeof text, "%.3f\r\n", distance);
        }
        out += text;
        return;
    }
    const int format = form.format;
    const int content = form.content;
    const bool withSignal = content == 1 || content == 3;
    const bool withTemperature = content == 2 || content == 3;
    if (format == 2) {
        long mm = std::lround(distance * 1000.0);
        mm = mm < -8192 ? -8192 : (mm > 8191 ? 8191 : mm);
        const unsigned bits = unsigned(mm) & 0x3FFF;
        out += char(0x80 | (bits >> 7));
        out += char(bits & 0x7F);
        if (withSignal) {
            out += char(signal & 0x7F);
        }
        if (withTemperature) {
            out += char(int(std::lround(temperature - 40.0)) & 0x7F);
        }
        return;
    }
    if (isError) {
        std::snprintf(text, sizeof text, "DE%02d", error);
    } else if (format == 1) {
        std::snprintf(text, sizeof text, "D%08lX", static_cast<unsigned long>(std::lround(distance * 10000.0)));
    } else {
        std::snprintf(text, sizeof text, "D%9.3f", distance);
    }
    out += text;
    if (withSignal) {
        std::snprintf(text, sizeof text, " %4d", signal);
        out += text;
    }
    if (withTemperature) {
        std::snprintf(text, sizeof text, " %5.1f", temperature);
        out += text;
    }
    out += form.terminator;
}

// Speed and distance count in mm: distance n mod 8192, speed 500 - n mod 1000.
std::string VeltraneDialect::FrameLdm301(const AsciiScript& script, uint64_t n) const
{
    const double distance = Value(script, "distance", double(n % 8192) / 1000.0);
    const double speed = Value(script, "speed", (500.0 - double(n % 1000)) / 1000.0);
    bool isError = false;
    const int error = int(Value(script, "error", 0.0, &isError));
    const int signal = int(Value(script, "signal", 2048.0));
    const double temperature = Value(script, "temperature", 25.5);
    const std::vector<std::string> sd = Words(State(script, "SD"));
    const int format = sd.size() > 0 ? std::atoi(sd[0].c_str()) : 0;
    const int content = sd.size() > 1 ? std::atoi(sd[1].c_str()) : 0;
    const int te = std::atoi(State(script, "TE").c_str());
    const char* terminator = te >= 0 && te < 10 ? kTerminators[te] : kTerminators[0];
    const bool withSignal = content == 1 || content == 3;
    const bool withTemperature = content == 2 || content == 3;
    char text[64];
    if (format == 2) {
        auto group3 = [&](double value, bool first) {
            long v = std::lround(value * 1000.0);
            unsigned bits = unsigned(v) & 0xFFFFFu;
            std::string g;
            unsigned b0 = (bits >> 14) & 0x3F;
            if (isError) {
                b0 = 0x40;
                bits = unsigned(error);
            }
            g += char((first ? 0x80 : 0) | b0);
            g += char((bits >> 7) & 0x7F);
            g += char(bits & 0x7F);
            return g;
        };
        std::string frame;
        if (m_Speed) {
            frame += group3(speed, true);
        }
        frame += group3(distance, !m_Speed);
        if (withSignal) {
            frame += char((signal / 128) & 0x7F);
        }
        if (withTemperature) {
            const unsigned t = unsigned(std::lround(temperature * 10.0)) & 0x3FFF;
            frame += char((t >> 7) & 0x7F);
            frame += char(t & 0x7F);
        }
        return frame;
    }
    std::string line;
    const bool hex = format == 1;
    if (isError) {
        std::snprintf(text, sizeof text, "%sE%02d", hex ? "H" : "D", error);
        line = text;
        if (m_Speed) {
            std::snprintf(text, sizeof text, "%sE%02d", hex ? "" : " ", error);
            line += text;
        }
    } else {
        line = hex ? "H" : "D";
        auto value = [&](double v) {
            if (hex) {
                std::snprintf(text, sizeof text, "%06lX",
                              static_cast<unsigned long>(std::lround(v * 1000.0)) & 0xFFFFFFUL);
            } else {
                std::snprintf(text, sizeof text, "%9.3f", v);
            }
            return std::string(text);
        };
        if (m_Speed) {
            line += value(speed) + " ";
        }
        line += value(distance);
    }
    if (withSignal) {
        std::snprintf(text, sizeof text, hex ? " %04X" : " %5d", signal);
        line += text;
    }
    if (withTemperature) {
        if (hex) {
            std::snprintf(text, sizeof text, " %03lX",
                          static_cast<unsigned long>(std::lround(temperature * 10.0)) & 0xFFFUL);
        } else {
            std::snprintf(text, sizeof text, " %5.1f", temperature);
        }
        line += text;
    }
    return line + terminator;
}

void VeltraneDialect::StreamFrames(const AsciiScript& script, uint64_t first, int count, std::string& out)
{
    const FrameForm form = Form(script);
    for (int i = 0; i < count; ++i) {
        AppendFrame(form, script, first + uint64_t(i), out);
    }
}

}  // namespace

std::unique_ptr<AsciiDialect> MakeVeltraneDialect()
{
    return std::unique_ptr<AsciiDialect>(new VeltraneDialect());
}

}  // namespace NivoraSim
