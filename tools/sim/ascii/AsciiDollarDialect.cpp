// The dollar command set: "$" + keyword + parameters + CR LF (or CR);
// answers echo "$" + keyword, then a binary block, values and "OK\r\n", or
// an error reply that itself begins with "$". Answers may follow the state
// the set commands left ("{KEY}"), indexed values are kept per index, and
// the value groups stream between the answers. With closing words (the older
// confocal controllers) answers end in a word such as "ready", binary
// read-outs and byte-counted uploads are served, and 16-bit frames stream.
#include "AsciiSensorSim.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
        return directive == "indexed" || directive == "stream" || directive == "value" || directive == "closing" ||
               directive == "netecho" || directive == "fill" || directive == "upload" || directive == "packet" ||
               directive == "flash" || directive == "echo" || directive == "after" || directive == "refuse";
    }
    bool Answer(AsciiScript& script, const std::string& line, std::string& answer) override;
    double StreamRate(const AsciiScript& script) const override;
    double FramesPerUnit(const AsciiScript& script) const override;
    void StreamFrames(const AsciiScript& script, uint64_t first, int count, std::string& out) override;
    void SetLink(bool network) override { m_Network = network; }
    size_t CommandLength(const AsciiScript& script, const std::string& pending) const override;
    // The flash "%WFL"/"%WME" wrote ("F"), FF where nothing is written.
    std::string BootLoaderMemory(const std::string& which, uint32_t address, size_t length) override;

private:
    // The answer to an upload ("$LDC" block or "$DLT" packet), checked.
    std::string AnswerUpload(const AsciiScript& script, const std::string& line) const;
    // "after <key> <answer key> <body>": answering key changes another answer.
    void ApplyAfter(AsciiScript& script, const std::string& keyOrLine) const;
    // The measurement packets of the Ethernet controllers ("SAEM" headers).
    void StreamPackets(const AsciiScript& script, uint64_t first, int count, std::string& out) const;
    // "%EFL", "%WFL" and "%WME" of a firmware update.
    std::string AnswerFlash(const AsciiScript& script, const std::string& line);
    // The 16-bit frames of the confocal controllers.
    void StreamWords(const AsciiScript& script, const std::string& kind, uint64_t first, int count,
                     std::string& out) const;

    std::string Expand(const AsciiScript& script, const std::string& body, const std::string& parameters,
                       int depth) const;
    std::vector<std::string> Keywords(const AsciiScript& script) const;

    // getkey -> index -> value, as the indexed set commands left them.
    std::map<std::string, std::map<std::string, std::string>> m_Indexed;
    bool m_Network = false;
    // Frames as text (after the script's "stream ascii" command).
    bool m_TextFrames = false;
    // Flash bytes written since the last erase.
    std::map<uint64_t, uint8_t> m_Flash;
};

std::string DollarDialect::BootLoaderMemory(const std::string& which, uint32_t address, size_t length)
{
    if (which != "F") {
        return std::string();
    }
    std::string out(length, '\xFF');
    for (size_t i = 0; i < length; ++i) {
        const auto it = m_Flash.find(uint64_t(address) + i);
        if (it != m_Flash.end()) {
            out[i] = char(it->second);
        }
    }
    return out;
}

bool DollarHasClosingWords(const AsciiScript& script)
{
    const auto closing = script.entries.find("closing");
    return closing != script.entries.end() && !closing->second.empty();
}

uint32_t DollarLE32(const std::string& bytes, size_t at)
{
    return uint32_t(uint8_t(bytes[at])) | (uint32_t(uint8_t(bytes[at + 1])) << 8) |
           (uint32_t(uint8_t(bytes[at + 2])) << 16) | (uint32_t(uint8_t(bytes[at + 3])) << 24);
}

// A block "$LDC first,count" + 4 x count bytes + checksum: its length when
// the header reads with count digits, 0 when it does not.
size_t DollarCalibBlockLength(const std::string& pending, int countDigits, size_t* countOut)
{
    const size_t comma = pending.find(',', 5);
    if (comma == std::string::npos || comma < 6) {
        return 0;
    }
    for (size_t i = 5; i < comma; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(pending[i]))) {
            return 0;
        }
    }
    if (pending.size() < comma + 1 + size_t(countDigits)) {
        return 0;
    }
    size_t count = 0;
    for (int i = 0; i < countDigits; ++i) {
        const char c = pending[comma + 1 + size_t(i)];
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return 0;
        }
        count = count * 10 + size_t(c - '0');
    }
    if (countOut) {
        *countOut = count;
    }
    return comma + 1 + size_t(countDigits) + 4 * count + 4;
}

// Whether the block of that length carries the checksum of its words.
bool DollarCalibBlockChecks(const std::string& block, size_t count)
{
    const size_t words = block.size() - 4 - 4 * count;
    uint32_t sum = 0;
    for (size_t i = 0; i < count; ++i) {
        sum += DollarLE32(block, words + 4 * i);
    }
    return ~sum == DollarLE32(block, block.size() - 4);
}

// A "$FTP" block: the one's complement of the sum of its whole 32-bit
// words (LSB first) stands behind it; the opening announcement carries
// "0000" there and the closing command nothing.
bool DollarFileBlockChecks(const std::string& line)
{
    if (line.size() == 13) {
        return line.compare(5, 4, "9999") == 0;
    }
    if (line.size() < 17) {
        return false;
    }
    const std::string data = line.substr(13, line.size() - 17);
    const std::string tail = line.substr(line.size() - 4);
    if (line.compare(5, 4, "0000") == 0 && data.compare(0, 5, "PUT \"") == 0) {
        return tail == "0000";
    }
    uint32_t sum = 0;
    for (size_t i = 0; i + 4 <= data.size(); i += 4) {
        sum += DollarLE32(data, i);
    }
    return ~sum == DollarLE32(tail, 0);
}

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

size_t DollarDialect::CommandLength(const AsciiScript& script, const std::string& pending) const
{
    auto opens = [&](const char* head) {
        const size_t n = std::min(pending.size(), std::strlen(head));
        return pending.compare(0, n, head, n) == 0;
    };
    if (script.Has("flash", "on") && (opens("%WFL") || opens("%WME") || opens("%EFL"))) {
        if (pending.size() < 4) {
            return SensorDeviceSim::kNeedMore;
        }
        if (pending.compare(0, 4, "%EFL") == 0) {
            return 4;
        }
        const size_t head = pending.compare(0, 4, "%WME") == 0 ? 10 : 9;
        if (pending.size() < 6) {
            return SensorDeviceSim::kNeedMore;
        }
        const size_t length = (size_t(uint8_t(pending[4])) << 8) | uint8_t(pending[5]);
        return pending.size() < head + length ? SensorDeviceSim::kNeedMore : head + length;
    }
    if (script.Has("upload", "LDC") && opens("$LDC ")) {
        if (pending.size() < 13) {
            return SensorDeviceSim::kNeedMore;
        }
        // The count has three digits, four when the block is longer.
        size_t count = 0;
        const size_t three = DollarCalibBlockLength(pending, 3, &count);
        if (three == 0) {
            return pending.find(',') == std::string::npos && pending.size() < 32 ? SensorDeviceSim::kNeedMore : 0;
        }
        if (pending.size() >= three && DollarCalibBlockChecks(pending.substr(0, three), count)) {
            return three;
        }
        size_t count4 = 0;
        const size_t four = DollarCalibBlockLength(pending, 4, &count4);
        if (four > 0 && pending.size() < four) {
            return SensorDeviceSim::kNeedMore;
        }
        if (four > 0 && DollarCalibBlockChecks(pending.substr(0, four), count4)) {
            return four;
        }
        return pending.size() >= three ? three : SensorDeviceSim::kNeedMore;
    }
    if (script.Has("upload", "FTP") && opens("$FTP ")) {
        // "$FTP nnnn,ccc" + ccc bytes + 4 bytes of checksum; the closing
        // "$FTP 9999,000" has no tail.
        if (pending.size() < 13) {
            return SensorDeviceSim::kNeedMore;
        }
        if (pending[9] != ',') {
            return 0;
        }
        size_t count = 0;
        for (size_t i = 10; i < 13; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(pending[i]))) {
                return 0;
            }
            count = count * 10 + size_t(pending[i] - '0');
        }
        const size_t length = pending.compare(5, 4, "9999") == 0 ? 13 : 13 + count + 4;
        return pending.size() < length ? SensorDeviceSim::kNeedMore : length;
    }
    if (script.Has("upload", "DLT") && opens("$DLT")) {
        if (pending.size() < 8) {
            return SensorDeviceSim::kNeedMore;
        }
        const size_t points = (size_t(uint8_t(pending[6])) << 8) | uint8_t(pending[7]);
        const size_t length = 2 * points + 9;
        return pending.size() < length ? SensorDeviceSim::kNeedMore : length;
    }
    return 0;
}

std::string DollarDialect::AnswerUpload(const AsciiScript& script, const std::string& line) const
{
    const std::string keyword = line.substr(1, 3);
    const std::string echo = (m_Network && script.Has("netecho", "bare") ? "" : "$") + keyword;
    const std::string* word = script.Find("closing", "*");
    const std::string ready = word ? *word : std::string("ready");
    if (const std::string* error = script.Find("error", keyword)) {
        return echo + *error + "\r\n";
    }
    bool valid = false;
    if (keyword == "FTP") {
        // An error entry "FTP nnnn" refuses that block alone.
        if (const std::string* refused = script.Find("error", line.substr(1, 8))) {
            return echo + *refused + "\r\n";
        }
        return echo + (DollarFileBlockChecks(line) ? ready : std::string("error")) + "\r\n";
    }
    if (keyword == "LDC") {
        size_t count = 0;
        const size_t three = DollarCalibBlockLength(line, 3, &count);
        size_t count4 = 0;
        const size_t four = DollarCalibBlockLength(line, 4, &count4);
        valid = (three == line.size() && DollarCalibBlockChecks(line, count)) ||
                (four == line.size() && DollarCalibBlockChecks(line, count4));
    } else {
        uint32_t sum = 0;
        for (size_t i = 4; i + 1 < line.size(); ++i) {
            sum += uint8_t(line[i]);
        }
        valid = line.size() > 9 && uint8_t(~sum) == uint8_t(line.back());
    }
    return echo + (valid ? ready : std::string("error")) + "\r\n";
}

bool DollarDialect::Answer(AsciiScript& script, const std::string& line, std::string& answer)
{
    if (line.size() >= 4 &&
        (line.compare(0, 5, "$LDC ") == 0 || line.compare(0, 4, "$DLT") == 0 || line.compare(0, 5, "$FTP ") == 0) &&
        script.Has("upload", line.substr(1, 3))) {
        answer = AnswerUpload(script, line);
        return true;
    }
    if (script.Has("flash", "on") &&
        (line.compare(0, 4, "%EFL") == 0 || line.compare(0, 4, "%WFL") == 0 || line.compare(0, 4, "%WME") == 0)) {
        answer = AnswerFlash(script, line);
        return true;
    }
    for (const auto& entry : script.entries["echo"]) {
        // Boot-loader lines come back as they were sent ("mangle": with
        // their second character changed).
        if (!entry.first.empty() && line.compare(0, entry.first.size(), entry.first) == 0) {
            answer = line;
            if (entry.second == "mangle" && answer.size() > 1) {
                answer[1] = answer[1] == '0' ? '1' : '0';
            }
            ApplyAfter(script, line);
            return true;
        }
    }
    const bool closing = DollarHasClosingWords(script);
    const std::string text = StripLine(line);
    if (closing && text == "$") {
        const std::string* word = script.Find("closing", "*");
        answer = "$" + (word ? *word : std::string("ready")) + "\r\n";
        return true;
    }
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
        // A query's echo keeps its "?" ("$LNG?"), as the keyword the driver
        // checks the echo against holds it.
        const std::string echo = body.substr(0, body.size() > 3 && body[3] == '?' ? 4 : 3);
        answer = closing ? "$" + body.substr(0, 3) + "invalid command\r\n" : "$" + echo + "$UNKNOWN COMMAND\r\n";
        return true;
    }
    if (const std::string* ascii = script.Find("stream", "ascii")) {
        m_TextFrames = m_TextFrames || *ascii == keyword;
    }
    if (const std::string* binary = script.Find("stream", "binary")) {
        m_TextFrames = m_TextFrames && *binary != keyword;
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
    out += (closing && m_Network && script.Has("netecho", "bare") ? "" : "$") + keyword;
    std::map<std::string, std::string>& refuses = script.entries["refuse"];
    const auto refuseEntry = refuses.find(keyword);
    if (refuseEntry != refuses.end()) {
        std::string* refuse = &refuseEntry->second;
        // "refuse <key> <n> <text>": the next n commands fail with text.
        const size_t blank = refuse->find(' ');
        const int left = std::atoi(refuse->c_str());
        if (left > 0) {
            const std::string text = blank == std::string::npos ? std::string("error") : refuse->substr(blank + 1);
            *refuse = std::to_string(left - 1) + " " + text;
            answer = out + (closing ? "" : "$") + text + "\r\n";
            return true;
        }
    }
    if (const std::string* error = script.Find("error", keyword)) {
        answer = out + (closing ? "" : "$") + *error + "\r\n";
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
            const std::string index = parameters.substr(0, split);
            const std::string value = parameters.substr(split + pair.separator.size());
            m_Indexed[pair.getKey][index] = value;
            // Web pages and answers name it as {GETKEY:INDEX}.
            script.entries["answer"][pair.getKey + ":" + index] = value;
        }
    }
    bool answeredIndex = false;
    // A query may end in "?" ("PID32776?" after "PID32776:3").
    std::string index = parameters;
    if (!index.empty() && index.back() == '?') {
        index.pop_back();
    }
    for (const auto& entry : script.entries["indexed"]) {
        const IndexedPair pair = ParseIndexed(entry.second);
        if (pair.getKey != keyword) {
            continue;
        }
        const auto kept = m_Indexed[pair.getKey].find(index);
        const std::string* seeded = script.Find("answer", pair.getKey + ":" + index);
        if (kept != m_Indexed[pair.getKey].end()) {
            values = index + pair.separator + kept->second;
            answeredIndex = true;
        } else if (seeded && index != parameters) {
            values = index + pair.separator + *seeded;
            answeredIndex = true;
        }
    }
    if (!answeredIndex) {
        if (const std::string* answerBody = script.Find("answer", keyword)) {
            values = Expand(script, *answerBody, parameters, 0);
        }
    }
    if (!closing) {
        answer = out + values + "OK\r\n";
        ApplyAfter(script, keyword);
        return true;
    }
    out += values;
    if (const std::string* fill = script.Find("fill", keyword)) {
        size_t count = size_t(std::strtoul(fill->c_str(), nullptr, 10));
        if (*fill == "words2") {
            const std::vector<int> numbers = IntsOf(parameters);
            count = numbers.size() >= 2 && numbers[1] > 0 ? 2 * size_t(numbers[1]) : 0;
        }
        for (size_t i = 0; i < count; ++i) {
            out += char((i * 7 + 3) & 0xFF);
        }
    }
    const std::string* word = script.Find("closing", keyword);
    if (!word) {
        word = script.Find("closing", "*");
    }
    answer = word && word->empty() ? out : out + (word ? *word : std::string("ready")) + "\r\n";
    return true;
}

void DollarDialect::ApplyAfter(AsciiScript& script, const std::string& keyOrLine) const
{
    const auto after = script.entries.find("after");
    if (after == script.entries.end()) {
        return;
    }
    std::vector<std::pair<std::string, std::string>> changes;
    for (const auto& entry : after->second) {
        if (keyOrLine.compare(0, entry.first.size(), entry.first) == 0) {
            const size_t blank = entry.second.find(' ');
            changes.emplace_back(entry.second.substr(0, blank),
                                 blank == std::string::npos ? std::string() : entry.second.substr(blank + 1));
        }
    }
    for (const auto& change : changes) {
        script.entries["answer"][change.first] = change.second;
    }
}

namespace {

// The number a key answers now (0 without an answer).
double DollarNumberOf(const AsciiScript& script, const std::string& key)
{
    const std::string* body = script.Find("answer", key);
    return body ? std::atof(body->c_str()) : 0.0;
}

std::vector<std::string> DollarWords(const std::string& text)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        const size_t blank = text.find(' ', at);
        const size_t end = blank == std::string::npos ? text.size() : blank;
        if (end > at) {
            words.push_back(text.substr(at, end - at));
        }
        at = end + 1;
    }
    return words;
}

}  // namespace

// The measurement frames a second: the rate table's entry at the index a key
// answers, one frame per sample time a key answers (µs), or the fixed rate;
// then divided by the averaging that the device applies before it sends.
double DollarFrameRate(const AsciiScript& script)
{
    double rate = 0.0;
    if (const std::string* table = script.Find("stream", "ratetable")) {
        const std::vector<std::string> words = DollarWords(*table);
        const std::string* index = words.empty() ? nullptr : script.Find("answer", words[0]);
        char* end = nullptr;
        const long at = index ? std::strtol(index->c_str(), &end, 10) : -1;
        if (index && end != index->c_str() && at >= 0 && size_t(at) + 1 < words.size()) {
            const std::string& entry = words[size_t(at) + 1];
            // "{KEY}": the rate another key answers (a freely set one).
            rate = entry.size() > 2 && entry.front() == '{' && entry.back() == '}'
                       ? DollarNumberOf(script, entry.substr(1, entry.size() - 2))
                       : std::atof(entry.c_str());
        }
    } else if (const std::string* time = script.Find("stream", "sampletime")) {
        const double us = DollarNumberOf(script, *time);
        rate = us > 0.0 ? 1e6 / us : 0.0;
    } else if (const std::string* fixed = script.Find("stream", "rate")) {
        rate = std::atof(fixed->c_str());
    }
    if (const std::string* average = script.Find("stream", "average")) {
        // "COUNTKEY a b [TYPEKEY type]": one frame per a x count + b samples.
        const std::vector<std::string> w = DollarWords(*average);
        const bool applies =
            w.size() == 3 || (w.size() == 5 && DollarNumberOf(script, w[3]) == std::atof(w[4].c_str()));
        if (w.size() >= 3 && applies) {
            const double divisor = std::atof(w[1].c_str()) * DollarNumberOf(script, w[0]) + std::atof(w[2].c_str());
            if (divisor > 0.0) {
                rate /= divisor;
            }
        }
    }
    return std::isfinite(rate) && rate > 0.0 ? rate : 0.0;
}

double DollarDialect::StreamRate(const AsciiScript& script) const
{
    if (!script.Has("stream", "kind")) {
        return 0.0;
    }
    // A stream unit of the packet kind is one packet.
    return DollarFrameRate(script) / FramesPerUnit(script);
}

double DollarDialect::FramesPerUnit(const AsciiScript& script) const
{
    const std::string* kind = script.Find("stream", "kind");
    const std::string* frames = script.Find("packet", "frames");
    return kind && *kind == "packets" && frames ? std::max(1, std::atoi(frames->c_str())) : 1;
}

std::string DollarDialect::AnswerFlash(const AsciiScript& script, const std::string& line)
{
    const std::string keyword = line.substr(0, 4);
    if (const std::string* error = script.Find("error", keyword)) {
        return *error + "\r\n";
    }
    if (keyword == "%EFL") {
        m_Flash.clear();
        const std::string* erase = script.Find("flash", "erase");
        return erase ? *erase : std::string("ERRAOK\r\n");
    }
    const bool large = keyword == "%WME";
    const size_t head = large ? 10 : 9;
    if (line.size() < head) {
        return "WRONG LENGTH\r\n";
    }
    const size_t length = (size_t(uint8_t(line[4])) << 8) | uint8_t(line[5]);
    uint64_t address = 0;
    for (size_t i = 6; i < head; ++i) {
        address = (address << 8) | uint8_t(line[i]);
    }
    if (line.size() != head + length || length == 0) {
        return "WRONG LENGTH\r\n";
    }
    if (const std::string* limit = script.Find("flash", "size")) {
        if (address + length > std::strtoull(limit->c_str(), nullptr, 0)) {
            return "WRONG ADDRESS\r\n";
        }
    }
    for (size_t i = 0; i < length; ++i) {
        m_Flash[address + i] = uint8_t(line[head + i]);
    }
    return "FLASHOK";
}

void DollarDialect::StreamPackets(const AsciiScript& script, uint64_t first, int count, std::string& out) const
{
    const std::string* framesEntry = script.Find("packet", "frames");
    const int perPacket = framesEntry ? std::max(1, std::atoi(framesEntry->c_str())) : 1;
    const std::string* typeEntry = script.Find("packet", "type");
    const int type = typeEntry ? std::atoi(typeEntry->c_str()) : 1;
    const std::string* stateEntry = script.Find("packet", "state");
    const uint32_t state = stateEntry ? uint32_t(std::strtoul(stateEntry->c_str(), nullptr, 0)) : 0;
    // The channels whose state is not 0 are sent, in ascending order.
    std::vector<int> channels;
    if (const std::string* statusKey = script.Find("stream", "status")) {
        const std::string* body = script.Find("answer", *statusKey);
        const std::vector<int> states = IntsOf(body ? *body : std::string());
        for (size_t c = 0; c < states.size() && c < 32; ++c) {
            if (states[c] != 0) {
                channels.push_back(int(c));
            }
        }
    } else {
        channels.push_back(0);
    }
    std::vector<int> types(32, 0);
    for (int c : channels) {
        types[size_t(c)] = type;
    }
    std::map<int, int32_t> fixed;
    const auto values = script.entries.find("value");
    if (values != script.entries.end()) {
        for (const auto& entry : values->second) {
            fixed[std::atoi(entry.first.c_str())] = int32_t(std::strtol(entry.second.c_str(), nullptr, 0));
        }
    }
    const uint16_t bytesPerFrame = uint16_t(4 * channels.size());
    std::string payload;
    for (int p = 0; p < count; ++p) {
        const uint64_t firstFrame = (first + uint64_t(p)) * uint64_t(perPacket);
        payload.clear();
        for (int f = 0; f < perPacket; ++f) {
            for (int c : channels) {
                const auto v = fixed.find(c);
                const int32_t raw =
                    v != fixed.end()
                        ? v->second
                        : AsciiSensorSim::DollarStreamValue(AsciiSensorSim::DollarKind::Packets, firstFrame + f, c);
                for (int i = 0; i < 4; ++i) {
                    payload += char((uint32_t(raw) >> (8 * i)) & 0xFF);
                }
            }
        }
        out += AsciiSensorSim::QJ4618Packet(types, state, bytesPerFrame, uint16_t(perPacket), uint32_t(firstFrame),
                                            payload);
    }
}

void DollarDialect::StreamFrames(const AsciiScript& script, uint64_t first, int count, std::string& out)
{
    const std::string* kindEntry = script.Find("stream", "kind");
    if (!kindEntry || count <= 0) {
        return;
    }
    const std::string& kind = *kindEntry;
    if (kind == "packets") {
        StreamPackets(script, first, count, out);
        return;
    }
    if (kind == "words16" || kind == "text16") {
        StreamWords(script, kind, first, count, out);
        return;
    }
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
    // Written in place: an unpaced stream's sender must outrun any reader
    // it is measured against.
    const size_t bytesPerValue = three ? 3 : 4;
    size_t at = out.size();
    out.resize(at + size_t(count) * channels.size() * bytesPerValue);
    char* const data = &out[0];
    const bool anyFixed = !fixed.empty();
    const AsciiSensorSim::DollarKind valueKind = AsciiSensorSim::DollarKindOf(kind);
    for (int f = 0; f < count; ++f) {
        const uint64_t frame = first + uint64_t(f);
        for (int channel : channels) {
            const auto value = anyFixed ? fixed.find(channel) : fixed.end();
            const int32_t raw =
                value != fixed.end() ? value->second : AsciiSensorSim::DollarStreamValue(valueKind, frame, channel);
            if (three) {
                const uint32_t v = uint32_t(raw) & 0x3FFFF;
                data[at++] = char(0x00 | (v & 0x3F));
                data[at++] = char(0x40 | ((v >> 6) & 0x3F));
                data[at++] = char(0x80 | ((v >> 12) & 0x3F));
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
            data[at++] = char(head | ((bits >> 21) & 0x07));
            data[at++] = char((bits >> 14) & 0x7F);
            data[at++] = char((bits >> 7) & 0x7F);
            data[at++] = char(bits & 0x7F);
        }
    }
}

void DollarDialect::StreamWords(const AsciiScript& script, const std::string& kind, uint64_t first, int count,
                                std::string& out) const
{
    const std::string* selectorEntry = script.Find("stream", m_Network ? "netselector" : "selector");
    const int selector = selectorEntry ? std::atoi(selectorEntry->c_str()) : (m_Network ? 9 : 1);
    std::vector<int> outputs;
    if (const std::string* flagsKey = script.Find("stream", "channels")) {
        const std::string* flagsBody = script.Find("answer", *flagsKey);
        const std::vector<int> numbers = IntsOf(flagsBody ? *flagsBody : std::string());
        for (size_t c = 0; c < numbers.size() && c < 16; ++c) {
            if (numbers[c] == selector) {
                outputs.push_back(int(c));
            }
        }
    }
    if (outputs.empty()) {
        return;
    }
    std::map<int, int32_t> fixed;
    const auto values = script.entries.find("value");
    if (values != script.entries.end()) {
        for (const auto& entry : values->second) {
            fixed[std::atoi(entry.first.c_str())] = int32_t(std::strtol(entry.second.c_str(), nullptr, 0));
        }
    }
    const bool text = m_TextFrames || kind == "text16";
    const AsciiSensorSim::DollarKind wordKind = AsciiSensorSim::DollarKindOf(kind);
    for (int f = 0; f < count; ++f) {
        const uint64_t frame = first + uint64_t(f);
        if (!text) {
            out += "\xFF\xFF";
        }
        for (size_t i = 0; i < outputs.size(); ++i) {
            const auto value = fixed.find(outputs[i]);
            const int32_t raw =
                value != fixed.end() ? value->second : AsciiSensorSim::DollarStreamValue(wordKind, frame, outputs[i]);
            if (text) {
                char digits[16];
                std::snprintf(digits, sizeof digits, "%05d", int(raw & 0xFFFF));
                out += digits;
                out += i + 1 < outputs.size() ? "," : "\r\n";
            } else {
                out += char((raw >> 8) & 0xFF);
                out += char(raw & 0xFF);
            }
        }
    }
}

}  // namespace

std::string AsciiSensorSim::QJ4618Packet(const std::vector<int>& types, uint32_t stateWord, uint16_t bytesPerFrame,
                                         uint16_t frames, uint32_t counter, const std::string& payload)
{
    std::string out("SAEM");
    out.append(8, '\0');
    uint8_t typeBytes[8] = {};
    for (size_t i = 0; i < types.size() && i < 32; ++i) {
        typeBytes[i / 4] |= uint8_t((types[i] & 3) << (2 * (i % 4)));
    }
    out.append(reinterpret_cast<const char*>(typeBytes), 8);
    auto le32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out += char((v >> (8 * i)) & 0xFF);
        }
    };
    le32(stateWord);
    out += char(bytesPerFrame & 0xFF);
    out += char(bytesPerFrame >> 8);
    out += char(frames & 0xFF);
    out += char(frames >> 8);
    le32(counter);
    return out + payload;
}

std::unique_ptr<AsciiDialect> MakeDollarDialect()
{
    return std::unique_ptr<AsciiDialect>(new DollarDialect());
}

}  // namespace NivoraSim
