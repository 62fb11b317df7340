// The ASCII command set with a prompt: "KEYWORD [parameters]" + CR LF; the
// sensor echoes the keyword, answers the body and ends with "\r\n->".
// A set entry "set KEY GETKEY" makes the parameter text of "KEY params"
// the body GETKEY answers (a Set_ and its Get_ share the keyword, so
// "set ECHO ECHO" is the usual form). A body that begins with CR LF follows
// the keyword without a blank: a block of lines. Own directives:
//
//   print <key> <key1 key2 ...>   key answers the lines "KEYn <body>" of
//                                 the listed keys as they stand now ("~"
//                                 in a listed key: the blank of a key of
//                                 two words, "SHAPING~OUTPUT")
//   prompt2 <key> -                key's answer carries a second prompt
//   pause <key> <ms>               key's answer comes that much later (a
//                                  device restarting on the command)
//   setwords <key> <n>             a line of key with n or more parameter
//                                  words is a setting: the echo alone (its
//                                  Get_ line, with fewer, gets the answer)
//   rows <key> <n>                 key's answer is a block of lines "KEY ROW
//                                  values", one per row (a channel); "KEY
//                                  ROW v1 .. vn" keeps the n values of that
//                                  row ("ALL": of every row) and answers the
//                                  echo, "KEY ROW" answers the row's line,
//                                  "KEY ALL" or "KEY" every line; n 0: the
//                                  rows are only read (states, readings)
//   rowsfree <key> <word>          key's rows are a table of entries: a
//                                  setting of a row not listed adds it, one
//                                  whose values are word removes it, and an
//                                  empty table answers the one line "KEY
//                                  word" (statistic signals, say), as a
//                                  question about an entry it does not
//                                  hold; a row named in double quotes is
//                                  the row of that name, a number in
//                                  quotes with word frees that slot (an
//                                  entry removed keeps the later ones in
//                                  their slots, a new one takes the first
//                                  free)
//   rowkey <key> <n>               a row of key is named by its first n
//                                  words ("COMP CH01 3": queue and entry);
//                                  fewer words read every row they open
//   join <key> <key1 key2 ...>     key answers the words of the listed keys'
//                                  bodies as they stand now, "NONE" words
//                                  left out ("NONE" when no word is left)
//   keyed <key> <n> [values]       key's first parameter names an entry (a
//                                  text in double quotes or one word): with
//                                  n or more words behind it the line sets
//                                  that entry (the echo alone), the name
//                                  alone answers "name values" as last set
//                                  (with "values": the values alone), or
//                                  key's answer entry before any set
//   keeptail <key> <word>          key's body keeps the words behind its
//                                  first through a setting of one word, and
//                                  while it begins with word it is answered
//                                  as that word alone (a spike correction
//                                  switched off keeps its numbers and does
//                                  not tell them)
//   bootloader ..., blanswer ...   the boot-loader mode and its XMODEM
//                                  transfers (AsciiPromptBootLoader.h)
//
// Measurement frames (sent between the answers by the stream thread):
//
//   stream order <KW[:n]> ...      the output keywords in frame order; KW:2
//                                  sends two values (time stamp low, high);
//                                  KW&KW2: a slot sent only while every
//                                  keyword joined by "&" is selected (an
//                                  intensity per selected peak); a part
//                                  "KEY=WORD" holds while KEY's answer
//                                  begins with WORD
//   stream outputs <key>           key's body lists the selected keywords
//                                  ("DIST1 COUNTER"; "NONE": none); several
//                                  keys add up, "KEY@MODE=VALUE" counts only
//                                  while MODE's body is VALUE
//   stream enable <key> <value>    frames only while key's body is value
//                                  ("OUTPUT RS422")
//   stream rate <frames/s>         or: stream ratekey <key> <factor> (the
//                                  body's number times factor, MEASRATE kHz)
//   stream serial 3byte|variable   the format on a pty (default 3byte)
//   stream valuebytes <n>          bytes per variable-format value (default 3)
//   stream netoutputs <key>        over TCP: the selection key instead of
//                                  "stream outputs" (the Ethernet output's own)
//   stream netenable <key> <value> over TCP: instead of "stream enable"
//   stream packet 2|3|0|hmq        Ethernet header kind on the data port
//                                  (with "stream connection data"); default 2;
//                                  hmq: the HMQ8662 packets, a TIMESTAMP slot
//                                  the frame's time stamp, every other slot a
//                                  measurement (error and state words 0)
//   stream perpacket <frames>      frames per Ethernet packet (default 10)
//   stream counter <n>             counter of the first packet (default 1)
//   stream gap <frames>            added to every later counter: a test
//                                  raising it makes the driver see a loss
//   stream outwords <hex> ...      the output words of kinds 2 and 3
//   stream outbits <KW:w.b> ...    instead: word w bit b set while KW is a
//                                  slot of the frames (or a selected video
//                                  signal, in "3DIV" packets only); the bits
//                                  add to "stream outwords" when both stand
//   stream outfield<n> <KEY:w.b> <WORD=v> ...
//                                  (n = 1, 2, ...) a number field from
//                                  bit b of word w up: v for the first word
//                                  of KEY's answer that is listed, else 0
//   (video directives, AsciiPromptHttpVideo.h: a variable-format video block
//   after the frame it is due behind; with "stream packet 0" a frame that
//   carries video is a "DATA" packet of its own, video bytes first)
//   stream stampstep <n>|clock [<counts/s>]
//                                  a time-stamp slot counts n per frame (the
//                                  sensor's clock at its rate); clock: as
//                                  the sensor's clock of counts/s (default
//                                  1000000, µs) steps at the rate it streams
//                                  now, going on from where it stood when
//                                  the rate changes
//   stream netstampstep ...        over TCP: instead of "stream stampstep"
//                                  (a clock the Ethernet output counts finer)
//   stream stampslots <KW[:lo|:hi]> ...
//                                  the slots that carry the time stamp
//                                  (default TIMESTAMP): the whole count, its
//                                  low 16 bits or the bits above them
//   stream framepad <n>            n more (zero) values per Ethernet frame
//                                  than the selection has, counted in the
//                                  frame length: a frame length the driver
//                                  does not expect
//   value <KW> <raw>               a fixed raw value (KW#2: its second);
//                                  COUNTER otherwise counts the frames, the
//                                  others are (frame + 7 * slot) % 60000 + 1,
//                                  or with a shared epoch (SetEpoch) the
//                                  frame's emission time in µs
//   ramp <KW> <base> <step>        KW's running number n is sent as base +
//                                  n * step (rounded): raw values in the
//                                  device's own scale; KW@pty or KW@tcp on
//                                  that link only, "*" for every keyword
//                                  (KW@link, KW, *@link, * in this order)
//
// An error or warning answer is an answer body ("E123 bad value"); an
// unknown keyword gets "E100 Unknown command", an empty line the prompt. Keywords match without
// regard to case, as the sensor's do.
#include "AsciiDataFrames.h"
#include "AsciiPromptBootLoader.h"
#include "AsciiPromptHttpVideo.h"
#include "AsciiSensorSim.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace NivoraSim {

namespace {

const std::vector<std::string> kPromptKeywordDirectives = {"answer", "error",   "set",   "silent", "noise", "raw",
                                                           "print",  "prompt2", "block", "rows",   "join",  "keyed"};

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
        return directive == "print" || directive == "prompt2" || directive == "stream" || directive == "value" ||
               directive == "http" || directive == "video" || directive == "pause" || directive == "setwords" ||
               directive == "rows" || directive == "rowsfree" || directive == "rowkey" || directive == "join" ||
               directive == "spread" || directive == "ramp" || directive == "keyed" || directive == "keeptail" ||
               m_BootLoader.KnowsDirective(directive);
    }
    bool Answer(AsciiScript& script, const std::string& line, std::string& answer) override;
    double StreamRate(const AsciiScript& script) const override;
    void StreamFrames(const AsciiScript& script, uint64_t first, int count, std::string& out) override;
    void SetLink(bool network) override { m_Network = network; }
    size_t CommandLength(const AsciiScript&, const std::string& pending) const override
    {
        return m_BootLoader.CommandLength(pending);
    }
    const XmodemTransferRecord* XmodemTransfer() const override { return &m_BootLoader.Record(); }

private:
    // Boot-loader mode and its transfers (AsciiPromptBootLoader.h).
    PromptBootLoader m_BootLoader;
    // Pages in packets (AsciiPromptHttpVideo.cpp).
    PromptHttpTransfer m_Http;
    std::string Body(const AsciiScript& script, const std::string& key) const;
    // A line of a "rows" key: sets or reads its rows; false with an error body.
    static bool AnswerRows(AsciiScript& script, const std::string& keyword, int valueWords,
                           const std::string& parameters, std::string& body);
    // A line of a "keyed" key: sets an entry (empty body) or answers it.
    std::string AnswerKeyed(AsciiScript& script, const std::string& keyword, const std::string& how,
                            const std::string& parameters) const;
    // The ramp entry of a frame slot on the current link, or null.
    const std::string* RampOf(const AsciiScript& script, const std::string& slot) const;
    // The keywords of the selected outputs, in frame order, one per value.
    std::vector<std::string> FrameSlots(const AsciiScript& script) const;
    // Every word the output keys select now (values and video signals).
    std::vector<std::string> SelectedWords(const AsciiScript& script) const;
    // The time stamp's counts per frame now (0: the slots run as others);
    // a new step goes on from the stamp the old one reached at first.
    double StampStep(const AsciiScript& script, uint64_t first);
    bool m_Network = false;
    // The stamp of frame m_StampFrame, and the step it counts from there.
    double m_StampBase = 0.0;
    uint64_t m_StampFrame = 0;
    double m_StampStep = 0.0;
};

std::vector<std::string> PromptWords(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string w;
    while (in >> w) {
        words.push_back(w);
    }
    return words;
}

const std::string* PromptDialect::RampOf(const AsciiScript& script, const std::string& slot) const
{
    const std::string link = m_Network ? "@tcp" : "@pty";
    for (const std::string& key : {slot + link, slot, "*" + link, std::string("*")}) {
        if (const std::string* ramp = script.Find("ramp", key)) {
            return ramp;
        }
    }
    return nullptr;
}

std::vector<std::string> PromptDialect::SelectedWords(const AsciiScript& script) const
{
    std::vector<std::string> selected;
    const std::string* outputs = script.Find("stream", "outputs");
    if (m_Network && script.Has("stream", "netoutputs")) {
        outputs = script.Find("stream", "netoutputs");
    }
    if (!outputs) {
        return selected;
    }
    // Several keys may select: "KEY" always, "KEY@MODE=VALUE" only while
    // MODE's body is VALUE (the selection of the active measure mode).
    for (const std::string& entry : PromptWords(*outputs)) {
        const size_t at = entry.find('@');
        const std::string key = entry.substr(0, at);
        if (at != std::string::npos) {
            const size_t eq = entry.find('=', at);
            const std::string mode = entry.substr(at + 1, eq == std::string::npos ? std::string::npos : eq - at - 1);
            const std::string value = eq == std::string::npos ? std::string() : entry.substr(eq + 1);
            if (Upper(Body(script, mode)) != Upper(value)) {
                continue;
            }
        }
        for (const std::string& w : PromptWords(Body(script, key))) {
            selected.push_back(w);
        }
    }
    return selected;
}

std::vector<std::string> PromptDialect::FrameSlots(const AsciiScript& script) const
{
    std::vector<std::string> slots;
    const std::string* order = script.Find("stream", "order");
    if (!order) {
        return slots;
    }
    // Upper-cased once: per entry of the order it was an unpaced stream's
    // main cost.
    std::vector<std::string> selected = SelectedWords(script);
    for (std::string& s : selected) {
        s = Upper(s);
    }
    for (const std::string& entry : PromptWords(*order)) {
        const size_t colon = entry.find(':');
        const std::string keyword = entry.substr(0, colon);
        const int n = colon == std::string::npos ? 1 : std::atoi(entry.c_str() + colon + 1);
        // Every keyword of an "A&B" entry must be selected.
        bool on = true;
        size_t from = 0;
        while (on && from <= keyword.size()) {
            size_t amp = keyword.find('&', from);
            if (amp == std::string::npos) {
                amp = keyword.size();
            }
            const std::string part = Upper(keyword.substr(from, amp - from));
            bool found = false;
            const size_t eq = part.find('=');
            if (eq != std::string::npos) {
                // "KEY=WORD": KEY's answer begins with WORD.
                const std::vector<std::string> body = PromptWords(Body(script, part.substr(0, eq)));
                found = !body.empty() && Upper(body[0]) == part.substr(eq + 1);
            }
            for (const std::string& s : selected) {
                found = found || s == part;
            }
            on = found;
            from = amp + 1;
        }
        for (int i = 0; on && i < n; ++i) {
            slots.push_back(i == 0 ? keyword : keyword + "#" + std::to_string(i + 1));
        }
    }
    return slots;
}

double PromptDialect::StreamRate(const AsciiScript& script) const
{
    if (m_BootLoader.Active()) {
        return 0.0;
    }
    const std::string* enableEntry = script.Find("stream", "enable");
    if (m_Network && script.Has("stream", "netenable")) {
        enableEntry = script.Find("stream", "netenable");
    }
    if (const std::string* enable = enableEntry) {
        const size_t blank = enable->find(' ');
        const std::string key = enable->substr(0, blank);
        const std::string value = blank == std::string::npos ? std::string() : enable->substr(blank + 1);
        if (Upper(Body(script, key)) != Upper(value)) {
            return 0.0;
        }
    }
    if (FrameSlots(script).empty()) {
        return 0.0;
    }
    if (const std::string* rate = script.Find("stream", "rate")) {
        return std::atof(rate->c_str());
    }
    if (const std::string* rateKey = script.Find("stream", "ratekey")) {
        const std::vector<std::string> words = PromptWords(*rateKey);
        if (words.size() == 2) {
            return std::atof(Body(script, words[0]).c_str()) * std::atof(words[1].c_str());
        }
    }
    return 0.0;
}

double PromptDialect::StampStep(const AsciiScript& script, uint64_t first)
{
    const std::string* text = script.Find("stream", "stampstep");
    if (m_Network && script.Has("stream", "netstampstep")) {
        text = script.Find("stream", "netstampstep");
    }
    if (!text) {
        return 0.0;
    }
    const std::vector<std::string> words = PromptWords(*text);
    double step = 0.0;
    if (!words.empty() && words[0] == "clock") {
        const double perSecond = words.size() > 1 ? std::strtod(words[1].c_str(), nullptr) : 1e6;
        const double rate = StreamRate(script);
        step = rate > 0.0 && perSecond > 0.0 ? perSecond / rate : 0.0;
    } else if (!words.empty()) {
        step = std::strtod(words[0].c_str(), nullptr);
    }
    if (first < m_StampFrame) {
        // The frames count from the start again: so does the clock.
        m_StampBase = 0.0;
        m_StampFrame = 0;
    }
    if (step > 0.0 && step != m_StampStep) {
        // The clock runs on through a new rate: only its step per frame changes.
        m_StampBase += (double(first) - double(m_StampFrame)) * m_StampStep;
        m_StampFrame = m_StampStep > 0.0 ? first : 0;
        if (m_StampStep <= 0.0) {
            m_StampBase = 0.0;
        }
        m_StampStep = step;
    }
    return step;
}

void PromptDialect::StreamFrames(const AsciiScript& script, uint64_t first, int count, std::string& out)
{
    const std::vector<std::string> slots = FrameSlots(script);
    if (slots.empty() || count <= 0) {
        return;
    }
    // Per slot once: a fixed value, the frame counter, or the running number
    // (as it is, or on a ramp).
    struct Slot {
        int kind;
        uint32_t fixed;
        double base = 0.0;
        double step = 1.0;
    };
    std::vector<Slot> kinds;
    const double stampStep = StampStep(script, first);
    // The time-stamp slots: 0 the whole count, 1 its low word, 2 its high.
    std::vector<std::pair<std::string, int>> stampSlots;
    if (const std::string* named = script.Find("stream", "stampslots")) {
        for (const std::string& entry : PromptWords(*named)) {
            const size_t colon = entry.rfind(':');
            const std::string part = colon == std::string::npos ? std::string() : Upper(entry.substr(colon + 1));
            const int word = part == "LO" ? 1 : part == "HI" ? 2 : 0;
            stampSlots.emplace_back(Upper(word == 0 ? entry : entry.substr(0, colon)), word);
        }
    } else {
        stampSlots.emplace_back("TIMESTAMP", 0);
    }
    auto stampWord = [&](const std::string& name) {
        const std::string upper = Upper(name);
        for (const auto& slot : stampSlots) {
            if (slot.first == upper) {
                return slot.second;
            }
        }
        return -1;
    };
    for (const std::string& name : slots) {
        const int word = stampStep > 0.0 ? stampWord(name) : -1;
        if (const std::string* fixed = script.Find("value", name)) {
            kinds.push_back({0, uint32_t(std::strtoul(fixed->c_str(), nullptr, 0))});
        } else if (word >= 0) {
            Slot slot{3, uint32_t(word)};
            slot.step = stampStep;
            kinds.push_back(slot);
        } else if (Upper(name) == "COUNTER") {
            kinds.push_back({1, 0});
        } else if (const std::string* ramp = RampOf(script, name)) {
            Slot slot{4, 0};
            std::istringstream words(*ramp);
            words >> slot.base >> slot.step;
            kinds.push_back(slot);
        } else {
            kinds.push_back({2, 0});
        }
    }
    auto running = [](uint64_t frame, size_t slot) { return uint32_t((frame + 7 * slot) % 60000 + 1); };
    auto value = [&](uint64_t frame, size_t slot) -> uint32_t {
        switch (kinds[slot].kind) {
        case 0:
            return kinds[slot].fixed;
        case 1:
            return uint32_t(frame & 0x3FFFF);
        case 3: {
            const uint64_t stamp =
                uint64_t(std::llround(m_StampBase + (double(frame) - double(m_StampFrame)) * kinds[slot].step));
            return kinds[slot].fixed == 1   ? uint32_t(stamp & 0xFFFF)
                   : kinds[slot].fixed == 2 ? uint32_t(stamp >> 16)
                                            : uint32_t(stamp);
        }
        case 4:
            if (!script.epoch) {
                const double n = running(frame, slot);
                return uint32_t(int64_t(std::llround(kinds[slot].base + n * kinds[slot].step)));
            }
            return script.EmissionUs(frame);
        default:
            return script.epoch ? script.EmissionUs(frame) : running(frame, slot);
        }
    };
    if (!m_Network) {
        const std::string* serial = script.Find("stream", "serial");
        const bool variable = serial && *serial == "variable";
        const std::string* bytesText = script.Find("stream", "valuebytes");
        const int valueBytes = bytesText ? std::max(1, std::min(5, std::atoi(bytesText->c_str()))) : 3;
        for (int f = 0; f < count; ++f) {
            const uint64_t frame = first + uint64_t(f);
            for (size_t s = 0; s < slots.size(); ++s) {
                if (variable) {
                    AppendVariableValue(out, value(frame, s), valueBytes);
                } else {
                    Append3ByteValue(out, value(frame, s), s == 0);
                }
            }
            if (variable) {
                out += '\0';
                if (script.Has("video", "tbvsignals")) {
                    AppendSignalVideo(script, frame, SelectedWords(script), false, out);
                } else {
                    AppendStreamVariableVideo(script, frame, out);
                }
            } else {
                AppendStreamVideo(script, frame, out);
            }
        }
        return;
    }
    const std::string* kindText = script.Find("stream", "packet");
    const int kind = kindText ? std::atoi(kindText->c_str()) : 2;
    const bool hmq = kindText && *kindText == "hmq";
    const std::string* perText = script.Find("stream", "perpacket");
    const int perPacket = perText ? std::max(1, std::atoi(perText->c_str())) : 10;
    const std::string* startText = script.Find("stream", "counter");
    const uint32_t start = startText ? uint32_t(std::strtoul(startText->c_str(), nullptr, 0)) : 1;
    const std::string* gapText = script.Find("stream", "gap");
    const uint32_t gap = gapText ? uint32_t(std::strtoul(gapText->c_str(), nullptr, 0)) : 0;
    std::vector<uint32_t> words;
    if (const std::string* w = script.Find("stream", "outwords")) {
        for (const std::string& word : PromptWords(*w)) {
            words.push_back(uint32_t(std::strtoul(word.c_str(), nullptr, 16)));
        }
    }
    // Header words from the selection: "stream outbits KW:word.bit ...".
    std::vector<std::string> videoWords;
    if (const std::string* bits = script.Find("stream", "outbits")) {
        words.resize(3, 0u);
        std::vector<std::string> selectedWords;
        for (const std::string& slot : slots) {
            selectedWords.push_back(Upper(slot.substr(0, slot.find('#'))));
        }
        if (const std::string* signals = script.Find("video", "netsignals")) {
            const std::vector<std::string> all = PromptWords(*signals);
            for (int position : NetVideoSignals(script)) {
                if (size_t(position + 1) < all.size()) {
                    videoWords.push_back(Upper(all[size_t(position + 1)]));
                }
            }
        }
        for (const std::string& entry : PromptWords(*bits)) {
            const size_t colon = entry.find(':');
            const size_t dot = entry.find('.', colon);
            if (colon == std::string::npos || dot == std::string::npos) {
                continue;
            }
            const std::string kw = Upper(entry.substr(0, colon));
            const int word = std::atoi(entry.c_str() + colon + 1);
            const int bit = std::atoi(entry.c_str() + dot + 1);
            if (word < 0 || word > 2 || bit < 0 || bit > 31) {
                continue;
            }
            if (std::find(selectedWords.begin(), selectedWords.end(), kw) != selectedWords.end()) {
                words[size_t(word)] |= 1u << bit;
            }
        }
        for (int n = 1;; ++n) {
            const std::string* field = script.Find("stream", "outfield" + std::to_string(n));
            if (field == nullptr) {
                break;
            }
            const std::vector<std::string> parts = PromptWords(*field);
            if (parts.empty()) {
                continue;
            }
            const size_t colon = parts[0].find(':');
            const size_t dot = parts[0].find('.', colon);
            if (colon == std::string::npos || dot == std::string::npos) {
                continue;
            }
            const std::string key = parts[0].substr(0, colon);
            const int word = std::atoi(parts[0].c_str() + colon + 1);
            const int bit = std::atoi(parts[0].c_str() + dot + 1);
            if (word < 0 || word > 2 || bit < 0 || bit > 31) {
                continue;
            }
            const std::vector<std::string> answer = PromptWords(Body(script, key));
            const std::string first = answer.empty() ? std::string() : Upper(answer[0]);
            for (size_t i = 1; i < parts.size(); ++i) {
                const size_t eq = parts[i].find('=');
                if (eq != std::string::npos && Upper(parts[i].substr(0, eq)) == first) {
                    words[size_t(word)] |= uint32_t(std::strtoul(parts[i].c_str() + eq + 1, nullptr, 0)) << bit;
                    break;
                }
            }
        }
    }
    std::vector<int32_t> values;
    if ((kind == 3 || kind == 2) && script.Has("video", "netsignals")) {
        const std::vector<int> signals = NetVideoSignals(script);
        std::vector<uint32_t> videoHeader = words;
        if (const std::string* bits = script.Find("stream", "outbits")) {
            for (const std::string& entry : PromptWords(*bits)) {
                const size_t colon = entry.find(':');
                const size_t dot = entry.find('.', colon);
                if (colon == std::string::npos || dot == std::string::npos) {
                    continue;
                }
                const std::string kw = Upper(entry.substr(0, colon));
                const int word = std::atoi(entry.c_str() + colon + 1);
                const int bit = std::atoi(entry.c_str() + dot + 1);
                if (word >= 0 && word <= 2 && bit >= 0 && bit <= 31 &&
                    std::find(videoWords.begin(), videoWords.end(), kw) != videoWords.end()) {
                    videoHeader[size_t(word)] |= 1u << bit;
                }
            }
        }
        // Frames in packets as usual; a due video record goes first, as a
        // "3DIV" ("EDIV") packet of its own, and opens the packet of its
        // frame. "video onlywhile KEY VALUE": while KEY's body is VALUE the
        // records go alone, without measurement packets.
        bool videoOnly = false;
        if (const std::string* only = script.Find("video", "onlywhile")) {
            const std::vector<std::string> w = PromptWords(*only);
            videoOnly = w.size() == 2 && Upper(Body(script, w[0])) == Upper(w[1]);
        }
        auto videoPacket = [&](uint32_t counter, const std::string& bytes) {
            return kind == 2 ? EthernetVideoPacket2(counter, videoHeader, bytes)
                             : EthernetVideoPacket3(counter, videoHeader, bytes);
        };
        if (videoOnly) {
            for (int k = 0; k < count; ++k) {
                const uint64_t frame = first + uint64_t(k);
                uint64_t record = 0;
                int pixels = 0;
                if (!signals.empty() && NetVideoDue(script, frame, record, pixels)) {
                    out += videoPacket(uint32_t(start + frame + gap), InterleavedVideoBytes(record, signals, pixels));
                }
            }
            return;
        }
        int f = 0;
        while (f < count) {
            values.clear();
            int frames = 0;
            while (f + frames < count && frames < perPacket) {
                const uint64_t frame = first + uint64_t(f + frames);
                uint64_t record = 0;
                int pixels = 0;
                if (!signals.empty() && NetVideoDue(script, frame, record, pixels)) {
                    if (frames > 0) {
                        break;
                    }
                    out += videoPacket(uint32_t(start + frame + gap), InterleavedVideoBytes(record, signals, pixels));
                }
                for (size_t s = 0; s < slots.size(); ++s) {
                    values.push_back(int32_t(value(frame, s)));
                }
                ++frames;
            }
            out += EthernetPacket(kind, uint32_t(start + first + uint64_t(f) + gap), values, int(slots.size()), words);
            f += frames;
        }
        return;
    }
    if (hmq) {
        std::string frameBytes;
        std::vector<HMQ8662Measurement> measurements;
        // Looked up once: per value of an unpaced stream it was the
        // simulator's main cost.
        std::vector<char> isStamp(slots.size());
        for (size_t s = 0; s < slots.size(); ++s) {
            isStamp[s] = Upper(slots[s]) == "TIMESTAMP";
        }
        for (int f = 0; f < count; f += perPacket) {
            const int frames = std::min(perPacket, count - f);
            frameBytes.clear();
            for (int k = 0; k < frames; ++k) {
                int64_t stamp = -1;
                measurements.clear();
                for (size_t s = 0; s < slots.size(); ++s) {
                    const uint32_t v = value(first + uint64_t(f + k), s);
                    if (isStamp[s]) {
                        stamp = int64_t(v);
                    } else {
                        measurements.push_back({0, 0, int32_t(v)});
                    }
                }
                AppendHMQ8662Frame(frameBytes, stamp, measurements);
            }
            const size_t frameLen = frames > 0 ? frameBytes.size() / size_t(frames) : 0;
            out += HMQ8662Packet(uint16_t(frameLen), uint16_t(frames), uint32_t(start + first + uint64_t(f) + gap),
                                 frameBytes);
        }
        return;
    }
    const std::string* padText = script.Find("stream", "framepad");
    const int pad = padText ? std::max(0, std::atoi(padText->c_str())) : 0;
    if (kind == 0) {
        // A frame with video goes alone, its video bytes first; the others
        // are grouped as usual.
        std::string video;
        // One allocation for the whole batch: an unpaced stream spends its
        // time growing this string otherwise.
        out.reserve(out.size() + size_t(count) * (slots.size() + size_t(pad)) * 4 +
                    (size_t(count) / size_t(perPacket) + 1) * 28);
        values.reserve(size_t(perPacket) * (slots.size() + size_t(pad)));
        const bool tbvVideo = script.Has("video", "tbvsignals");
        std::string own;
        for (int f = 0; f < count;) {
            values.clear();
            int frames = 0;
            video.clear();
            while (f + frames < count && frames < perPacket) {
                own.clear();
                if (tbvVideo) {
                    AppendSignalVideo(script, first + uint64_t(f + frames), SelectedWords(script), true, own);
                } else {
                    StreamVideoPixels(script, first + uint64_t(f + frames), own);
                }
                if (!own.empty() && frames > 0) {
                    break;
                }
                // Written in place: pushed one by one, the values were an
                // unpaced stream's main cost.
                const size_t at = values.size();
                values.resize(at + slots.size() + size_t(pad), 0);
                int32_t* v = values.data() + at;
                const uint64_t frame = first + uint64_t(f + frames);
                // (frame + 7 * slot) % 60000 with one division a frame: 7 *
                // slot stays below 60000.
                const uint32_t running = uint32_t(frame % 60000);
                for (size_t s = 0; s < slots.size(); ++s) {
                    if (kinds[s].kind == 2 && !script.epoch && s < 8571) {
                        const uint32_t t = running + 7u * uint32_t(s);
                        v[s] = int32_t((t >= 60000u ? t - 60000u : t) + 1u);
                    } else {
                        v[s] = int32_t(value(frame, s));
                    }
                }
                ++frames;
                if (!own.empty()) {
                    video = own;
                    break;
                }
            }
            AppendEthernetDataPacket(out, uint32_t(start + first + uint64_t(f) + gap), values, int(slots.size()) + pad,
                                     video);
            f += frames;
        }
        return;
    }
    // Only ever grown: below its capacity, reserve gives a string new storage.
    const size_t need =
        out.size() + size_t(count) * (slots.size() + size_t(pad)) * 4 + (size_t(count) / size_t(perPacket) + 1) * 32;
    if (out.capacity() < need) {
        out.reserve(need);
    }
    for (int f = 0; f < count; f += perPacket) {
        const int frames = std::min(perPacket, count - f);
        values.clear();
        for (int k = 0; k < frames; ++k) {
            for (size_t s = 0; s < slots.size(); ++s) {
                values.push_back(int32_t(value(first + uint64_t(f + k), s)));
            }
            values.insert(values.end(), size_t(pad), 0);
        }
        out +=
            EthernetPacket(kind, uint32_t(start + first + uint64_t(f) + gap), values, int(slots.size()) + pad, words);
    }
}

bool PromptDialect::AnswerRows(AsciiScript& script, const std::string& keyword, int valueWords,
                               const std::string& parameters, std::string& body)
{
    // The rows as the answer entry holds them: "\r\nKEY ROW values" each,
    // ROW of keyWords words.
    struct Row {
        std::string name;
        std::string values;
    };
    const std::string* keyText = script.Find("rowkey", keyword);
    const size_t keyWords = keyText ? size_t(std::max(1, std::atoi(keyText->c_str()))) : 1;
    auto join = [](const std::vector<std::string>& words, size_t from, size_t to) {
        std::string text;
        for (size_t i = from; i < to && i < words.size(); ++i) {
            text += (i > from ? " " : "") + words[i];
        }
        return text;
    };
    std::vector<Row> rows;
    const std::string* block = script.Find("answer", keyword);
    const std::string text = block ? *block : std::string();
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::vector<std::string> words = PromptWords(text.substr(at, end - at));
        if (words.size() >= 1 + keyWords && Upper(words[0]) == Upper(keyword)) {
            rows.push_back({join(words, 1, 1 + keyWords), join(words, 1 + keyWords, words.size())});
        }
        at = end + 2;
    }
    std::vector<std::string> words = PromptWords(parameters);
    // A name in quotes is the name.
    for (size_t i = 0; i < keyWords && i < words.size(); ++i) {
        if (words[i].size() > 1 && words[i].front() == '"' && words[i].back() == '"') {
            words[i] = words[i].substr(1, words[i].size() - 2);
        }
    }
    const bool all = words.empty() || Upper(words[0]) == "ALL";
    const std::string row = all ? std::string("ALL") : Upper(join(words, 0, std::min(keyWords, words.size())));
    // Fewer words than a row's name read every row they open.
    auto opens = [&](const Row& r) {
        const std::string name = Upper(r.name);
        return name == row || (words.size() < keyWords && name.compare(0, row.size() + 1, row + " ") == 0);
    };
    auto line = [&](const Row& r) {
        return "\r\n" + keyword + " " + r.name + (r.values.empty() ? "" : " ") + r.values;
    };
    // A table of entries: its placeholder line is no entry but a free slot.
    // An entry removed between others leaves one, a new entry takes the
    // first; "KEY "n" word" frees slot n (the record empties the table so).
    const std::string* freeWord = script.Find("rowsfree", keyword);
    const std::string free = freeWord ? Upper(*freeWord) : std::string();
    auto hole = [](const Row& r) { return r.name.empty(); };
    auto trim = [&] {
        while (!rows.empty() && hole(rows.back())) {
            rows.pop_back();
        }
    };
    if (freeWord) {
        for (Row& r : rows) {
            if (Upper(r.name) == free) {
                r = Row();
            }
        }
        trim();
    }
    bool found = all;
    if (valueWords > 0 && words.size() >= keyWords + size_t(valueWords)) {
        const size_t first = all ? 1 : keyWords;
        const std::string values = join(words, first, words.size());
        if (freeWord && !all) {
            auto at = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return Upper(r.name) == row; });
            const std::string said = PromptWords(parameters)[0];
            const bool numbered =
                said.size() > 2 && said.front() == '"' && row.find_first_not_of("0123456789") == std::string::npos;
            if (at == rows.end() && numbered && Upper(values) == free) {
                const size_t n = size_t(std::atoi(row.c_str()));
                at = n >= 1 && n <= rows.size() ? rows.begin() + long(n - 1) : rows.end();
            }
            if (Upper(values) == free) {
                if (at != rows.end()) {
                    *at = Row();
                }
                trim();
            } else if (at == rows.end()) {
                const auto slot = std::find_if(rows.begin(), rows.end(), hole);
                const Row added{join(words, 0, keyWords), values};
                if (slot != rows.end()) {
                    *slot = added;
                } else {
                    rows.push_back(added);
                }
            }
            found = true;
        }
        std::string kept;
        bool any = false;
        for (Row& r : rows) {
            if (hole(r)) {
                kept += line({*freeWord, std::string()});
                continue;
            }
            if (all || Upper(r.name) == row) {
                r.values = values;
                found = true;
            }
            kept += line(r);
            any = true;
        }
        if (!found) {
            body = "E102 Wrong parameter";
            return false;
        }
        if (freeWord && !any) {
            kept = line({*freeWord, std::string()});
        }
        script.entries["answer"][keyword] = kept;
        return true;
    }
    rows.erase(std::remove_if(rows.begin(), rows.end(), hole), rows.end());
    if (freeWord && rows.empty() && all) {
        body = line({*freeWord, std::string()});
        return true;
    }
    for (const Row& r : rows) {
        if (all || opens(r)) {
            body += line(r);
            found = true;
        }
    }
    if (!found && freeWord) {
        // An entry the table does not hold: none.
        body = line({*freeWord, std::string()});
        return true;
    }
    if (!found) {
        body = "E102 Wrong parameter";
        return false;
    }
    return true;
}

std::string PromptDialect::AnswerKeyed(AsciiScript& script, const std::string& keyword, const std::string& how,
                                       const std::string& parameters) const
{
    const std::vector<std::string> words = PromptWords(how);
    const int valueWords = words.empty() ? 0 : std::atoi(words[0].c_str());
    const bool valuesAlone = words.size() > 1 && words[1] == "values";
    std::string name;
    std::string values;
    if (!parameters.empty() && parameters[0] == '"') {
        const size_t close = parameters.find('"', 1);
        name = parameters.substr(0, close == std::string::npos ? std::string::npos : close + 1);
        values = close == std::string::npos ? std::string() : parameters.substr(close + 1);
    } else {
        const size_t blank = parameters.find(' ');
        name = parameters.substr(0, blank);
        values = blank == std::string::npos ? std::string() : parameters.substr(blank + 1);
    }
    while (!values.empty() && values[0] == ' ') {
        values.erase(0, 1);
    }
    // Kept apart from the keyword directives, so a name never opens a line.
    const std::string entry = Upper(keyword) + " " + Upper(name);
    if (!name.empty() && int(PromptWords(values).size()) >= valueWords) {
        script.entries["kept"][entry] = values;
        return std::string();
    }
    const std::string* kept = script.Find("kept", entry);
    if (!kept) {
        return Body(script, keyword);
    }
    return valuesAlone ? *kept : name + " " + *kept;
}

std::string PromptDialect::Body(const AsciiScript& script, const std::string& key) const
{
    if (const std::string* own = m_BootLoader.ModeBody(script, key)) {
        return *own;
    }
    if (script.Has("join", key) && !script.Has("answer", key)) {
        return script.JoinedBody(key, [this, &script](const std::string& k) { return Body(script, k); });
    }
    if (const std::string* keys = script.Find("print", key)) {
        std::string out;
        size_t start = 0;
        while (start < keys->size()) {
            size_t end = keys->find(' ', start);
            if (end == std::string::npos) {
                end = keys->size();
            }
            std::string k = keys->substr(start, end - start);
            // "~" stands for the blank of a key of two words.
            std::replace(k.begin(), k.end(), '~', ' ');
            if (!k.empty()) {
                if (!out.empty()) {
                    out += "\r\n";
                }
                out += k;
                // A listed key that is itself a listing is not expanded.
                const std::string* own = script.Find("answer", k);
                const std::string body = script.Has("print", k) ? (own ? *own : std::string()) : Body(script, k);
                if (!body.empty()) {
                    // A body that begins with a line end is a block of lines.
                    if (body.compare(0, 2, "\r\n") != 0) {
                        out += ' ';
                    }
                    out += body;
                }
            }
            start = end + 1;
        }
        return out;
    }
    const std::string* body = script.Find("answer", key);
    if (!body) {
        return std::string();
    }
    if (const std::string* word = script.Find("keeptail", key)) {
        const std::string first = body->substr(0, body->find(' '));
        if (Upper(first) == Upper(*word)) {
            return first;
        }
    }
    return *body;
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
    bool bootLoaderAnswered = false;
    if (m_BootLoader.Answer(script, line, upper, answer, bootLoaderAnswered)) {
        return bootLoaderAnswered;
    }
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
    // Compared in place: a script has hundreds of keys, and every command
    // of a harness's run looks them all up.
    std::string keyword;
    auto opens = [&upper](const std::string& key) {
        if (key.size() > upper.size() || (upper.size() > key.size() && upper[key.size()] != ' ')) {
            return false;
        }
        for (size_t i = 0; i < key.size(); ++i) {
            if (char(std::toupper(static_cast<unsigned char>(key[i]))) != upper[i]) {
                return false;
            }
        }
        return true;
    };
    for (const std::string& directive : kPromptKeywordDirectives) {
        const auto keys = script.entries.find(directive);
        if (keys == script.entries.end()) {
            continue;
        }
        for (const auto& entry : keys->second) {
            if (entry.first.size() > keyword.size() && opens(entry.first)) {
                keyword = entry.first;
            }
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
    } else if (const std::string* rows = script.Find("rows", keyword)) {
        AnswerRows(script, keyword, std::atoi(rows->c_str()), parameters, body);
    } else if (const std::string* keyed = script.Find("keyed", keyword)) {
        body = AnswerKeyed(script, keyword, *keyed, parameters);
    } else if (const std::string* words = script.Find("setwords", keyword);
               words && int(PromptWords(parameters).size()) >= std::atoi(words->c_str())) {
    } else if (!parameters.empty() && script.Has("set", keyword)) {
        std::string target = *script.Find("set", keyword);
        // A target of two words is written in quotes, as a key of two words is.
        if (target.size() > 1 && target.front() == '"' && target.back() == '"') {
            target = target.substr(1, target.size() - 2);
        }
        std::string kept = parameters;
        if (script.Has("keeptail", target) && PromptWords(parameters).size() == 1) {
            const std::string* before = script.Find("answer", target);
            const size_t blank = before ? before->find(' ') : std::string::npos;
            if (blank != std::string::npos) {
                kept += before->substr(blank);
            }
        }
        script.entries["answer"][target] = kept;
    } else {
        body = Body(script, keyword);
    }
    out += keyword;
    if (!body.empty()) {
        if (body.compare(0, 2, "\r\n") != 0) {
            out += ' ';
        }
        out += body;
    }
    out += "\r\n->";
    if (script.Has("prompt2", keyword)) {
        out += "\r\n->";
    }
    answer = out;
    m_BootLoader.AfterAnswer(script, keyword);
    // A device that restarts on the command answers late.
    if (const std::string* pause = script.Find("pause", keyword)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(pause->c_str())));
    }
    return true;
}

}  // namespace

std::unique_ptr<AsciiDialect> MakePromptDialect()
{
    return std::unique_ptr<AsciiDialect>(new PromptDialect());
}

}  // namespace NivoraSim
