/*
 * Plays a distance sensor on the far end of a pty, so that a serial driver can talk to it as if to
 * a device. A text script, read line by line into a Script, says how each command code is answered
 * and what it does to the rate, the stream and the stored records. A thread reads the port, cuts
 * its bytes into commands, answers them and sends measured values at the scripted pace, turning
 * traffic into garbage while port and sensor rates differ. The same parsing and answering can also
 * be called directly, without thread or pty. One mutex guards the script, the input and the
 * records, while flags and rates that other threads may read are atomics.
 */
#include "PRXSensorSim.h"

#include "SerialDeviceSim.h"
#include "SimDataFolder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <unistd.h>

namespace NivoraSim {

namespace {

using Clock = std::chrono::steady_clock;

// Answers queued while the rates differ wait this long after they agree
// again: the driver clears its buffers right after it changed its rate.
constexpr int kTuneHoldMs = 80;
// An answer the driver never comes to the rate for is dropped.
constexpr int kPendingLimitMs = 1000;
// A sensor that restarts at its default rate before it answers takes this
// long (unless a test sets another time); the driver moves its port and
// clears its buffers meanwhile.
constexpr int kRestartAnswerMs = 400;
// Frames an unpaced stream makes at a time.
constexpr int kUnpacedBatch = 512;

// Base 0 lets a script write codes either way: "0x25" gives 37, and a leading zero means octal, so
// "010" gives 8. The whole word must be a number. "12x" is refused, but value has then already
// been set to 12, so callers use it only after true.
bool ParseNumber(const std::string& text, long& value)
{
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 0);
    return end && *end == '\0';
}

std::vector<std::string> Words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) {
        out.push_back(w);
    }
    return out;
}

// High byte first: 0x01020304 becomes 01 02 03 04. Long PRX frames carry their words this way;
// tbv4 frames use AppendWordLE.
void AppendWord(std::string& out, uint32_t w)
{
    out += char(uint8_t(w >> 24));
    out += char(uint8_t(w >> 16));
    out += char(uint8_t(w >> 8));
    out += char(uint8_t(w));
}

void AppendWordLE(std::string& out, uint32_t w)
{
    out += char(uint8_t(w));
    out += char(uint8_t(w >> 8));
    out += char(uint8_t(w >> 16));
    out += char(uint8_t(w >> 24));
}

// The bytes are read as unsigned, because a plain char of 0x80 or more may be negative and would
// spread its sign over the higher bytes.
uint32_t WordLE(const char* p)
{
    const uint8_t* b = reinterpret_cast<const uint8_t*>(p);
    return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

// Negative while t still lies in the future. Run relies on this to hold back answers that were
// queued with a delay.
double MsSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

}  // namespace

PRXSensorSim::PRXSensorSim() : m_RestartAnswerMs(kRestartAnswerMs) {}

// The thread must be joined before its std::thread member is destroyed, otherwise the program is
// terminated.
PRXSensorSim::~PRXSensorSim()
{
    Stop();
}

std::string PRXSensorSim::ModelScriptPath(const std::string& typeName)
{
    return NivoraSim::SimDataFolder(NIVORA_PRX_SIM_MODELS, "prx/models") + "/" + typeName + ".txt";
}

// Carries the low 14 bits, upper seven first, with the top bit marking the first byte. 1000 is 7 *
// 128 + 104 and becomes 87 68 in hex. Higher bits are dropped.
std::string PRXSensorSim::Encode2Byte(uint32_t raw)
{
    std::string out;
    out += char(0x80 | ((raw >> 7) & 0x7F));
    out += char(raw & 0x7F);
    return out;
}

// Carries the low 18 bits in three groups of six, lowest first. The two top bits number the bytes
// 00, 01, 10, so a reader can find the start of a value. 100000 becomes 20 5A 98 in hex.
std::string PRXSensorSim::Encode3Byte(uint32_t raw)
{
    std::string out;
    out += char(raw & 0x3F);
    out += char(0x40 | ((raw >> 6) & 0x3F));
    out += char(0x80 | ((raw >> 12) & 0x3F));
    return out;
}

// The remainder keeps the field at five digits, so each value takes six bytes: 123456 is sent as
// "23456" and a carriage return.
std::string PRXSensorSim::EncodeAscii(uint32_t raw)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%05u\r", unsigned(raw % 100000u));
    return text;
}

std::string PRXSensorSim::EncodeTBVFrame(const std::vector<uint32_t>& raw, bool text)
{
    std::string out;
    AppendTBVFrame(out, raw.data(), raw.size(), text);
    return out;
}

// Appends one frame of count values to out. In binary each value takes three bytes as in
// Encode3Byte, but the third byte is tagged 10 for the first value and 11 for the others, which
// marks where a frame begins. In text the values are five wide, parted by blanks and closed by a
// carriage return.
void PRXSensorSim::AppendTBVFrame(std::string& out, const uint32_t* raw, size_t count, bool text)
{
    if (text) {
        for (size_t i = 0; i < count; ++i) {
            char field[16];
            std::snprintf(field, sizeof(field), "%5u", unsigned(raw[i] % 100000u));
            out += field;
            out += i + 1 == count ? (count == 1 ? ' ' : '\r') : ' ';
        }
        // A lone value is followed by a blank second field, so its frame is 12 bytes long, the
        // same as a frame of two values.
        if (count == 1) {
            out += "     \r";
        }
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        out += char(raw[i] & 0x3F);
        out += char(0x40 | ((raw[i] >> 6) & 0x3F));
        out += char((i == 0 ? 0x80 : 0xC0) | ((raw[i] >> 12) & 0x3F));
    }
}

// Values beyond the segment count are ignored when a frame is built, and segments without an entry
// here get the common value.
void PRXSensorSim::SetFrameValues(const std::vector<uint32_t>& raw)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_FrameValues = raw;
}

// Makes the next frame of the stream in the scripted format. The caller holds m_Lock. Each call
// advances m_FramesMade, which drives both the scripted counter and the frame limit.
void PRXSensorSim::AppendStreamFrame(std::string& out, uint32_t raw)
{
    const uint64_t number = m_FramesMade++;
    // -1 means that no value is replaced by a counter. With a modulus of 1000 the counter runs
    // from 0 to 999, and frame number 1000 carries 0 again.
    const int counted = m_Script.countModulus > 0 ? m_Script.countPosition : -1;
    const uint32_t count = counted >= 0 ? uint32_t(number % m_Script.countModulus) : 0;
    if (m_Script.streamKind == 4 || m_Script.streamKind == 5) {
        // The clamp keeps n within the four entries of values and makes at least one value per
        // frame.
        const size_t n = size_t(std::max(1, std::min(4, m_Segments.load())));
        uint32_t values[4] = {raw, raw, raw, raw};
        for (size_t i = 0; i < n && i < m_FrameValues.size(); ++i) {
            values[i] = m_FrameValues[i];
        }
        // A counter position beyond the segments in use is left out, so the frame keeps its
        // measured values.
        if (counted >= 0 && size_t(counted) < n) {
            values[counted] = count;
        }
        AppendTBVFrame(out, values, n, m_Script.streamKind == 5 || m_Ascii.load());
        return;
    }
    // Formats with one value per frame have position 0 alone, so a counter scripted for a later
    // position has no effect here.
    if (counted == 0) {
        raw = count;
    }
    if (m_Ascii.load()) {
        out += EncodeAscii(raw);
    } else {
        out += m_Script.streamKind == 3 ? Encode3Byte(raw) : Encode2Byte(raw);
    }
}

// The file is read in binary and whole; carriage returns at line ends are stripped later by
// ParseLine. An error in a line reads "path:line: reason", because LoadScriptText puts the line
// number in front.
bool PRXSensorSim::LoadScriptFile(const std::string& path, std::string* error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (error) {
            *error = path + ": cannot be read";
        }
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    std::string reason;
    if (!LoadScriptText(text.str(), &reason)) {
        if (error) {
            *error = path + ":" + reason;
        }
        return false;
    }
    return true;
}

bool PRXSensorSim::LoadScriptText(const std::string& text, std::string* error)
{
    // Parsing fills a local Script, and m_Script is replaced only once every line has been
    // accepted.
    Script script;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::string why;
        if (!ParseLine(script, line, why)) {
            if (error) {
                *error = std::to_string(number) + ": " + why;
            }
            return false;
        }
    }
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Script = script;
    // The live state starts again from the script: the counter at zero, and rate, mode, value and
    // format as scripted, whatever earlier commands had changed.
    m_FramesMade = 0;
    m_Rate.store(script.baud);
    m_CIMode.store(script.cimode);
    m_Value.store(script.value);
    m_Ascii.store(script.streamKind == 0);
    m_Segments.store(script.segments);
    m_FrameValues = script.values;
    ResetMemory();
    // The micrometers stream only after "Dat_Out_On".
    m_Streaming.store(script.valuesPerSecond > 0.0 && !script.tbv4 && !script.tbv4868 && !script.word16);
    return true;
}

// Rebuilds the writable records from the scripted answers, discarding what commands wrote into
// them. The caller holds m_Lock.
void PRXSensorSim::ResetMemory()
{
    if (m_Script.memory) {
        auto first = [&](int code) {
            const auto d = m_Script.data.find(code);
            return d == m_Script.data.end() ? std::string(44, '\0') : d->second;
        };
        // The answers scripted for 0x25 and 0x3113 seed the two option records. MemoryAnswer later
        // copies the first over the second on 0x29.
        m_OptionRam = first(0x25);
        m_OptionFlash = first(0x3113);
        // The first byte of the option record names the active program, so 0x26 reads that program
        // right from the start.
        m_ActiveProgram = uint8_t(m_OptionRam[0]);
        m_Programs.clear();
        const auto program = m_Script.data.find(0x26);
        // All ten programs start as copies of the record scripted for 0x26 and differ only in
        // their number, held low byte first in the first two bytes.
        for (int n = 0; n < 10; ++n) {
            std::string p = program == m_Script.data.end() ? std::string(60, '\0') : program->second;
            p[0] = char(n);
            p[1] = 0;
            m_Programs[n] = p;
        }
    }
    // Both sets are emptied first so that none survives from an earlier script. Answer4868 fills a
    // short set with zeros up to 30 bytes when it is first used.
    m_ParamSet[0].clear();
    m_ParamSet[1].clear();
    if (m_Script.data.count(2)) {
        m_ParamSet[0] = m_Script.data.at(2);
    }
    if (m_Script.data.count(0x102)) {
        m_ParamSet[1] = m_Script.data.at(0x102);
    }
}

// Applies one script line to the live script, also while the thread runs; the lock keeps the line
// from changing the script halfway through a command.
bool PRXSensorSim::AddDirective(const std::string& line, std::string* error)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    std::string why;
    // The sensor's rate follows only if this line changed the scripted one. Otherwise adding, say,
    // an "error" line would undo a rate that a command had set.
    const int before = m_Script.baud;
    if (!ParseLine(m_Script, line, why)) {
        if (error) {
            *error = why;
        }
        return false;
    }
    if (m_Script.baud != before) {
        m_Rate.store(m_Script.baud);
    }
    if (!m_Running.load()) {
        // Before the start a directive counts as if it stood in the script,
        // the memory it fills included.
        ResetMemory();
    }
    return true;
}

// Reads one line into s; blank lines and lines starting with # are accepted as they are. A
// directive whose arguments do not fit fails its condition and falls through the chain to the last
// branch, which reports it. A repeated code replaces its earlier entry.
bool PRXSensorSim::ParseLine(Script& s, const std::string& raw, std::string& error)
{
    std::string line = raw;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
        line.pop_back();
    }
    if (line.empty() || line[0] == '#') {
        return true;
    }
    const std::vector<std::string> w = Words(line);
    // Blanks other than those stripped above (a line feed, a form feed).
    if (w.empty()) {
        return true;
    }
    const std::string& d = w[0];
    long code = 0;
    long n = 0;
    auto needCode = [&](size_t count) {
        if (w.size() < count || !ParseNumber(w[1], code)) {
            error = "'" + d + "' needs a code";
            return false;
        }
        return true;
    };
    if (d == "frame" && w.size() == 2 &&
        (w[1] == "long" || w[1] == "short" || w[1] == "tbv4" || w[1] == "tbv4868" || w[1] == "word16")) {
        // The frame kind decides how later "words" lines are packed and whether "text" is padded,
        // so the "frame" line has to stand before them. A second "frame" line clears the flags of
        // the first.
        s.longFrame = w[1] != "short";
        s.tbv4 = w[1] == "tbv4";
        s.tbv4868 = w[1] == "tbv4868";
        s.word16 = w[1] == "word16";
    } else if (d == "baud" && w.size() == 2 && ParseNumber(w[1], n)) {
        s.baud = int(n);
    } else if (d == "baudrates") {
        s.baudrates.clear();
        for (size_t i = 1; i < w.size(); ++i) {
            if (!ParseNumber(w[i], n)) {
                error = "bad rate";
                return false;
            }
            // The order counts: for a "setbaud" command the first argument is an index into this
            // list.
            s.baudrates.push_back(int(n));
        }
    } else if (d == "text") {
        if (!needCode(2)) {
            return false;
        }
        // The search starts behind the directive name. Exactly one character after the code is
        // skipped and the rest is kept, inner blanks included: "text 3 A  B" gives "A  B".
        const size_t codeEnd = line.find(w[1], 4) + w[1].size();
        std::string t = codeEnd < line.size() ? SerialDeviceSim::Unescape(line.substr(codeEnd + 1)) : std::string();
        // Long answers carry whole words.
        while ((code & 0x200) == 0 && !s.tbv4868 && t.size() % 4 != 0) {
            t += ' ';
        }
        s.data[int(code)] = t;
    } else if (d == "words" || d == "bytes") {
        if (!needCode(2)) {
            return false;
        }
        std::string data;
        for (size_t i = 2; i < w.size(); ++i) {
            if (!ParseNumber(w[i], n)) {
                error = "bad number '" + w[i] + "'";
                return false;
            }
            // Width and byte order follow the frame kind. 258 becomes 01 02 for tbv4868, 02 01 00
            // 00 for tbv4 and 00 00 01 02 for the others.
            if (d == "words" && s.tbv4868) {
                data += char(uint8_t(n >> 8));
                data += char(uint8_t(n));
            } else if (d == "words" && s.tbv4) {
                AppendWordLE(data, uint32_t(n));
            } else if (d == "words") {
                AppendWord(data, uint32_t(n));
            } else {
                data += char(uint8_t(n));
            }
        }
        s.data[int(code)] = data;
    } else if (d == "error" && needCode(3) && ParseNumber(w[2], n)) {
        s.errors[int(code)] = int(n);
    } else if (d == "silent" && needCode(2)) {
        s.silent[int(code)] = true;
    } else if (d == "setbaud" && needCode(2)) {
        s.setbaud[int(code)] = true;
    } else if (d == "default" && needCode(4) && ParseNumber(w[2], n) && (w[3] == "before" || w[3] == "after")) {
        // The flag is true for "before": Handle then changes the rate ahead of the answer, which
        // has to wait until the driver has followed. With "after" the answer goes first.
        s.defaults[int(code)] = std::make_pair(int(n), w[3] == "before");
    } else if (d == "video" && needCode(3) && ParseNumber(w[2], n)) {
        s.video[int(code)] = int(n);
    } else if (d == "cimode" && w.size() == 2 && ParseNumber(w[1], n)) {
        s.cimode = int(n);
    } else if (d == "cirate" && w.size() == 3 && ParseNumber(w[1], code) && ParseNumber(w[2], n)) {
        s.cirates[int(code)] = int(n);
    } else if (d == "cimodeset" && needCode(3) && ParseNumber(w[2], n)) {
        s.cimodeset[int(code)] = int(n);
    } else if (d == "datout" && needCode(3) && (w[2] == "on" || w[2] == "off")) {
        s.datout[int(code)] = w[2] == "on";
    } else if (d == "ascii" && needCode(2)) {
        s.ascii[int(code)] = true;
    } else if (d == "prefix" && needCode(2)) {
        std::string data;
        for (size_t i = 2; i < w.size(); ++i) {
            if (!ParseNumber(w[i], n)) {
                error = "bad number '" + w[i] + "'";
                return false;
            }
            data += char(uint8_t(n));
        }
        s.prefix[int(code)] = data;
    } else if ((d == "length" || d == "echo" || d == "status") && needCode(3) && ParseNumber(w[2], n)) {
        (d == "length" ? s.lengthByte : d == "echo" ? s.echo : s.status)[int(code)] = int(n);
    } else if (d == "memory" && w.size() == 1) {
        s.memory = true;
    } else if (d == "segments" && w.size() == 2 && ParseNumber(w[1], n) && n >= 1 && n <= 4) {
        s.segments = int(n);
        // AddDirective does not copy the segment count into the running state, so it is set here
        // for a line added later.
        m_Segments.store(int(n));
    } else if (d == "values") {
        s.values.clear();
        for (size_t i = 1; i < w.size(); ++i) {
            if (!ParseNumber(w[i], n)) {
                error = "bad value";
                return false;
            }
            s.values.push_back(uint32_t(n));
        }
        m_FrameValues = s.values;
    } else if (d == "stream" && w.size() == 3 &&
               (w[1] == "tbv" || w[1] == "tbvtext" || w[1] == "2" || w[1] == "3" || w[1] == "ascii")) {
        // The kinds are 0 for five-digit text, 2 and 3 for that many bytes per value, 4 for binary
        // tbv frames and 5 for tbv frames as text.
        s.streamKind = w[1] == "tbv" ? 4 : w[1] == "tbvtext" ? 5 : w[1] == "ascii" ? 0 : std::atoi(w[1].c_str());
        s.unpaced = w[2] == "unpaced";
        // An unpaced stream has no pace of its own; 1.0 just keeps the tests for a rate above zero
        // true, so that the stream counts as on. A word that is not a number gives 0 and so no
        // stream.
        s.valuesPerSecond = s.unpaced ? 1.0 : std::atof(w[2].c_str());
    } else if (d == "speed" && w.size() >= 5 && needCode(5)) {
        long get = 0;
        long word = 0;
        if (!ParseNumber(w[2], get) || !ParseNumber(w[3], word) || word < 0) {
            error = "bad speed";
            return false;
        }
        // speedSet is the command that picks a speed, speedGet the command whose answer holds the
        // choice, and speedWord the place of that index in the answer. The rates follow in index
        // order.
        s.speedSet = int(code);
        s.speedGet = int(get);
        s.speedWord = int(word);
        s.speedRates.clear();
        for (size_t i = 4; i < w.size(); ++i) {
            s.speedRates.push_back(std::atof(w[i].c_str()));
        }
    } else if (d == "count" && w.size() == 3 && ParseNumber(w[1], n) && n >= 0 && n <= 3) {
        long modulus = 0;
        if (!ParseNumber(w[2], modulus) || modulus <= 0) {
            error = "bad modulus";
            return false;
        }
        s.countPosition = int(n);
        s.countModulus = uint32_t(modulus);
    } else if (d == "limit" && w.size() == 2 && ParseNumber(w[1], n) && n >= 0) {
        // 0 means that the stream has no limit.
        s.frameLimit = uint64_t(n);
    } else if (d == "value" && w.size() == 2 && ParseNumber(w[1], n)) {
        s.value = uint32_t(n);
    } else {
        // needCode may already have given a more exact reason, which is kept.
        if (error.empty()) {
            error = "cannot read '" + line + "'";
        }
        return false;
    }
    return true;
}

// An earlier run is ended first. The pty must be open before the thread starts, because Run uses
// its descriptor at once; if it cannot be opened, no thread is started.
bool PRXSensorSim::Start()
{
    Stop();
    if (!m_Pty.Open()) {
        return false;
    }
    m_Running.store(true);
    m_Thread = std::thread(&PRXSensorSim::Run, this);
    return true;
}

// The order matters: the flag ends the loop, the join waits for its last pass, and only then is
// the pty closed that the loop was using. Calling it without a running thread does no harm, as
// Start and the destructor may do.
void PRXSensorSim::Stop()
{
    m_Running.store(false);
    if (m_Thread.joinable()) {
        m_Thread.join();
    }
    m_Pty.Close();
}

// Feeds bytes through the same parser as the thread and returns the answers at once, without
// delays or rate checks. An incomplete command stays in m_Input and is finished by a later call.
// m_InProcess stays set, so one object serves either these calls or the pty.
std::string PRXSensorSim::AnswerBytes(const std::string& sent)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_InProcess = true;
    // The last call moved this string out, which leaves its content unspecified, so it is cleared
    // before new answers are added.
    m_Answered.clear();
    m_Input.append(sent);
    TakeCommands();
    return std::move(m_Answered);
}

// Continues the frame counter where the last frame left it, so successive calls give one unbroken
// stream. The scripted frame limit is not applied here.
std::string PRXSensorSim::StreamFrames(int count)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    std::string out;
    for (int i = 0; i < count; ++i) {
        AppendStreamFrame(out, m_Value.load());
    }
    return out;
}

// Gives the scripted pace, or with a "speed" line the pace that the sensor's stored index selects.
// The caller holds m_Lock. With speedWord 1 the index is in bytes 4 to 7, high byte first; 00 00
// 00 02 picks the third rate. An index beyond the list gives 0, which Run takes as no stream.
double PRXSensorSim::ValuesPerSecond() const
{
    const Script& s = m_Script;
    if (s.speedRates.empty()) {
        return s.valuesPerSecond;
    }
    const auto data = s.data.find(s.speedGet);
    const size_t at = 4 * size_t(s.speedWord);
    // An answer too short to hold the index leaves the pace of the "stream" line in force.
    if (data == s.data.end() || data->second.size() < at + 4) {
        return s.valuesPerSecond;
    }
    const uint8_t* b = reinterpret_cast<const uint8_t*>(data->second.data() + at);
    const uint32_t index = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
    return index < s.speedRates.size() ? s.speedRates[index] : 0.0;
}

// Counts video as well as measured values, unlike StreamFramesPerSecond. An unpaced stream gives 0
// in both, since it has no schedule.
double PRXSensorSim::ScheduledFrameRate() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const bool streaming = (m_Streaming.load() || m_Video.load()) && !m_Silent.load();
    return streaming && !m_Script.unpaced ? ValuesPerSecond() : 0.0;
}

double PRXSensorSim::StreamFramesPerSecond() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const bool on = m_Streaming.load() && !m_Silent.load() && !m_Script.unpaced;
    return on ? ValuesPerSecond() : 0.0;
}

// Asks the line settings of the side the driver opened. The 0 returned on failure matches no
// positive sensor rate, so a port that cannot be read counts as out of tune.
int PRXSensorSim::PortRate() const
{
    Platform::SerialDcb dcb;
    if (m_Pty.Master() < 0 || !m_Pty.SlaveLine(dcb)) {
        return 0;
    }
    return int(dcb.BaudRate);
}

// Failure is -1 here and in PortParity, unlike the 0 of PortRate.
int PRXSensorSim::PortStopBits() const
{
    Platform::SerialDcb dcb;
    if (m_Pty.Master() < 0 || !m_Pty.SlaveLine(dcb)) {
        return -1;
    }
    return int(dcb.StopBits);
}

int PRXSensorSim::PortParity() const
{
    Platform::SerialDcb dcb;
    if (m_Pty.Master() < 0 || !m_Pty.SlaveLine(dcb)) {
        return -1;
    }
    return int(dcb.Parity);
}

// Returns a copy made under the lock, because the thread may append to the list at any moment.
std::vector<PRXSensorSim::Command> PRXSensorSim::Commands() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Commands;
}

// Zero or negative rates are ignored and the sensor stays at the rate it had.
void PRXSensorSim::SetRate(int rate)
{
    if (rate > 0) {
        m_Rate.store(rate);
    }
}

// Sends an answer now or later; the caller holds m_Lock. It goes straight out if it needs no delay
// and the rates agree, otherwise it waits in m_Pending for Run.
void PRXSensorSim::Queue(const std::string& bytes, int delayMs)
{
    if (m_InProcess) {
        m_Answered += bytes;
        return;
    }
    // The port is asked again because the driver may have moved it since Run last looked, and
    // m_InTune alone would then be out of date.
    if (delayMs <= 0 && m_InTune && PortRate() == m_Rate.load()) {
        m_Pty.WriteAll(bytes);
        return;
    }
    // The time stored is when the answer falls due, not when it was queued, so kPendingLimitMs
    // counts from the end of the delay.
    m_Pending.push_back(Pending{bytes, Clock::now() + std::chrono::milliseconds(std::max(delayMs, 0))});
}

// Codes with 0x100 set answer as "PRX2" with the low byte as code. The length counts words
// including the two of the header, so 8 bytes of data give 4; the closing blanks and line end are
// not counted.
std::string PRXSensorSim::LongAnswer(int code, const std::string& data, bool error) const
{
    std::string out = (code & 0x100) ? "PRX2" : "PRX1";
    out += char(0x80 | (error ? 0x40 : 0));
    out += char(code & 0xFF);
    out += char(0);
    out += char(uint8_t(data.size() / 4 + 2));
    out += data;
    out += "\x20\x20\r\n";
    return out;
}

// Builds a tbv4 answer in which the script may override the prefix, the echoed code, the status
// and the length. Codes above 0xFF answer as "HeEO" with their low byte: 0x3113 sends 13, then
// status 80 (both hex).
std::string PRXSensorSim::TBVAnswer(int code, const std::string& data, bool error) const
{
    const Script& s = m_Script;
    const auto prefix = s.prefix.find(code);
    std::string out = prefix == s.prefix.end() ? std::string() : prefix->second;
    out += code > 0xFF ? "HeEO" : "TBV4";
    const auto echo = s.echo.find(code);
    out += char((echo == s.echo.end() ? code : echo->second) & 0xFF);
    const auto status = s.status.find(code);
    out += char(status == s.status.end() ? (0x80 | (error ? 0x40 : 0)) : status->second);
    const auto length = s.lengthByte.find(code);
    std::string body = data;
    int words = int(body.size() / 4 + 2);
    // The body is cut or filled with zeros to match a scripted length, so the driver gets as many
    // bytes as the header promises. A length of 5 leaves 4 * 5 - 8 = 12 bytes; 2 or less leaves
    // none.
    if (length != s.lengthByte.end()) {
        words = length->second;
        body.resize(size_t(std::max(0, 4 * words - 8)), '\0');
    }
    out += char(uint8_t(words));
    out += char(0);
    return out + body;
}

std::string PRXSensorSim::Answer4868(const Command& c)
{
    const Script& s = m_Script;
    const auto data = s.data.find(c.code);
    const std::string scripted = data == s.data.end() ? std::string() : data->second;
    // Command words leave out the sync and the code, so words[0] is the third 16-bit word of the
    // command.
    const uint32_t w2 = c.words.empty() ? 0 : c.words[0];
    if (c.code == 7) {
        std::string text = scripted.substr(0, 72);
        text.resize(72, '\0');
        return text;
    }
    // Answers a bare 128-byte block whose bytes count up from an offset given by the command. An
    // argument of 64 gives 1 * 128 + i, so the block runs from 80 to FF in hex, and each step of
    // 64 moves on by 128 bytes.
    if (c.code == 9) {
        std::string block(128, '\0');
        for (size_t i = 0; i < block.size(); ++i) {
            block[i] = char(uint8_t((w2 / 64) * 128 + i));
        }
        return block;
    }
    // The answers repeat two, four or six bytes of the command.
    const size_t echoed = c.code == 5 ? 2 : (c.code == 8 || c.code == 10 || c.code == 18) ? 4 : 6;
    std::string out = c.bytes.substr(0, echoed);
    if (c.code == 5) {
        out += std::string("\x00\xAA", 2);
    }
    // Code 1 writes and code 2 reads one of the two parameter sets chosen by the argument. Other
    // arguments fall to the scripted answer below.
    if ((c.code == 1 || c.code == 2) && w2 <= 1) {
        std::string& set = m_ParamSet[w2];
        if (set.size() < 30) {
            set.resize(30, '\0');
        }
        if (c.code == 1) {
            // The 30 bytes of the set follow the sync, the code and the set number, two bytes
            // each, and fill the rest of the 36-byte command.
            set = c.bytes.substr(6, 30);
            if (w2 == 1) {
                // In set 1 the third word switches the stream: 3 turns it on and other values turn
                // it off.
                const bool on = uint8_t(set[4]) == 0 && uint8_t(set[5]) == 3;
                m_Streaming.store(on);
            }
            return c.bytes;
        }
        out += set;
    } else {
        out += scripted;
    }
    // These answers are brought to 36 bytes, as long as a command, by cutting or filling with
    // zeros.
    out.resize(36, '\0');
    return out;
}

// Carries out the commands that read or change the stored records and returns the body of the
// answer. Through error and rate it tells Handle to refuse the command, or to change the rate once
// the answer is queued. Codes it does not know keep their scripted data.
std::string PRXSensorSim::MemoryAnswer(const Command& c, const std::string& data, int& error, int& rate)
{
    std::string payload;
    for (uint32_t w : c.words) {
        AppendWordLE(payload, w);
    }
    error = 0;
    rate = 0;
    switch (c.code) {
    case 0x23: {
        // The signed cast turns 0xFFFFFFFF into -1, so it is refused together with numbers above 9
        // and with a missing argument.
        const long n = c.words.empty() ? -1 : long(int32_t(c.words[0]));
        if (n < 0 || n > 9) {
            error = 12;
            return std::string();
        }
        m_ActiveProgram = int(n);
        // The option record starts with the active program, so it is kept in step and a later 0x25
        // reads back the new number.
        if (m_OptionRam.size() >= 2) {
            m_OptionRam[0] = char(n);
            m_OptionRam[1] = 0;
        }
        return std::string();
    }
    case 0x25:
        return m_OptionRam;
    case 0x3113:
        return m_OptionFlash;
    case 0x29:
        m_OptionFlash = m_OptionRam;
        return std::string();
    case 0x26:
        return m_Programs[m_ActiveProgram];
    case 0x27:
        if (payload.size() >= 44) {
            m_OptionRam = payload.substr(0, 44);
            const uint8_t* b = reinterpret_cast<const uint8_t*>(m_OptionRam.data());
            // The 16-bit field at 18 selects which of two rates applies, the one at 20 if it is 1
            // and the one at 32 otherwise. Bytes 00 C2 01 00 (hex) there give 115200. A rate of 0
            // leaves the sensor's rate alone.
            const bool rs232 = (b[18] | (b[19] << 8)) == 1;
            rate = int(WordLE(m_OptionRam.data() + (rs232 ? 20 : 32)));
        }
        return std::string();
    case 0x28:
        if (payload.size() >= 60) {
            // As long as the model's record: 60 bytes (TBV8366), 80 (TBV8066).
            const int n = uint8_t(payload[0]) | (uint8_t(payload[1]) << 8);
            // The record names its own slot in its first two bytes, so a program can be written
            // without being the active one.
            m_Programs[n] = payload;
        }
        return std::string();
    default:
        return data;
    }
}

// Status and code share one byte: code 0x205 gives 85, or C5 with the error bit (both hex). The
// length counts bytes, so the data need not be whole words.
std::string PRXSensorSim::ShortAnswer(int code, const std::string& data, bool error) const
{
    std::string out = "QX";
    out += char(0x80 | (error ? 0x40 : 0) | (code & 0x3F));
    out += char(uint8_t(data.size()));
    out += data;
    return out;
}

// Answers one command and then applies its scripted effects. The caller holds m_Lock. The order of
// answer and rate change decides at which rate the driver has to listen for the answer.
void PRXSensorSim::Handle(const Command& c)
{
    // Recorded before anything else, so Commands also lists those that get no answer.
    m_Commands.push_back(c);
    const Script& s = m_Script;
    if (c.code < 0) {
        // The mode counts from 0 inside and from 1 on the wire: mode 0 answers "---49CI1". A
        // negative mode leaves the query unanswered.
        if (m_CIMode.load() >= 0) {
            Queue(std::string("---49CI") + char('1' + m_CIMode.load()));
        }
        return;
    }
    if (s.silent.count(c.code)) {
        return;
    }
    if (s.word16) {
        // This protocol answers with one bare 16-bit status, low byte first; 0 is sent if the
        // script gives none.
        const auto status = s.status.find(c.code);
        const int value = status == s.status.end() ? 0 : status->second;
        Queue(std::string{char(value & 0xFF), char((value >> 8) & 0xFF)});
        return;
    }
    if (s.tbv4868) {
        // For this frame kind a scripted "error" means no answer at all; its number is not sent.
        if (s.errors.count(c.code)) {
            return;
        }
        Queue(Answer4868(c));
        if (c.code == 190) {
            static const int kRates[] = {9600, 19200, 38400, 57600, 115200};
            const uint32_t code = c.words.empty() ? 0 : c.words[0];
            // The answer is queued above, ahead of the change, so with the rates agreeing it still
            // leaves at the old rate. An argument of 5 or more changes nothing.
            if (code < 5) {
                SetRate(kRates[code]);
            }
        }
        return;
    }
    // TakeCommands sets 0x200 for short frames. In tbv4 that bit can be part of a 16-bit code, so
    // it has no such meaning there.
    const bool shortFrame = !s.tbv4 && (c.code & 0x200) != 0;
    // -1 means the command had no argument. This keeps it apart from an argument of 0, which would
    // select the first rate below.
    const long first =
        shortFrame ? (c.data.empty() ? -1 : uint8_t(c.data[0])) : (c.words.empty() ? -1 : long(c.words[0]));
    const auto reset = s.defaults.find(c.code);
    const bool restarts = reset != s.defaults.end() && reset->second.second;
    // With the rate moved first, the answer goes to m_Pending and is sent only when the driver has
    // come to the default rate.
    if (restarts) {
        SetRate(reset->second.first);
    }
    const auto error = s.errors.find(c.code);
    const auto video = s.video.find(c.code);
    // Argument 3 starts video and 0 ends it, each only if that changes the state. Other arguments,
    // and repeats, get the ordinary answer below. Ending sends no answer and restores the rate
    // saved at the start.
    if (video != s.video.end() && error == s.errors.end()) {
        if (first == 3 && !m_Video.load()) {
            // The sensor changes its rate in the middle of the answer.
            Queue(std::string("PRX2\x90\x02\x00\x07\x55", 9));
            m_SavedRate = m_Rate.load();
            SetRate(video->second);
            m_Video.store(true);
            return;
        }
        if (first == 0 && m_Video.load()) {
            m_Video.store(false);
            SetRate(m_SavedRate);
            return;
        }
    }
    std::string answer;
    if (error != s.errors.end()) {
        std::string data;
        if (s.tbv4) {
            AppendWordLE(data, uint32_t(error->second));
            answer = TBVAnswer(c.code, data, true);
        } else if (shortFrame) {
            data += char(uint8_t(error->second));
            answer = ShortAnswer(c.code, data, true);
        } else {
            AppendWord(data, uint32_t(error->second));
            answer = LongAnswer(c.code, data, true);
        }
    } else {
        const auto data = s.data.find(c.code);
        std::string body = data == s.data.end() ? std::string() : data->second;
        int memoryError = 0;
        int memoryRate = 0;
        if (s.tbv4 && s.memory) {
            body = MemoryAnswer(c, body, memoryError, memoryRate);
        }
        if (memoryError != 0) {
            std::string number;
            AppendWordLE(number, uint32_t(memoryError));
            Queue(TBVAnswer(c.code, number, true));
            return;
        }
        // The answer goes first, because the driver learns from it that the new rate was accepted
        // and moves its port afterwards.
        if (memoryRate > 0) {
            Queue(TBVAnswer(c.code, body, false));
            SetRate(memoryRate);
            return;
        }
        answer = s.tbv4       ? TBVAnswer(c.code, body, false)
                 : shortFrame ? ShortAnswer(c.code, body, false)
                              : LongAnswer(c.code, body, false);
    }
    Queue(answer, restarts ? m_RestartAnswerMs.load() : 0);
    // A refused command stops here, so the rate, mode and stream effects below do not happen.
    if (error != s.errors.end()) {
        return;
    }
    if (reset != s.defaults.end() && !reset->second.second) {
        SetRate(reset->second.first);
    }
    // An argument of 2 picks the third entry of the "baudrates" list; one beyond the list leaves
    // the rate alone.
    if (s.setbaud.count(c.code) && first >= 0 && size_t(first) < s.baudrates.size()) {
        SetRate(s.baudrates[size_t(first)]);
    }
    const auto mode = s.cimodeset.find(c.code);
    if (mode != s.cimodeset.end()) {
        m_CIMode.store(mode->second);
        const auto rate = s.cirates.find(mode->second);
        if (rate != s.cirates.end()) {
            SetRate(rate->second);
        }
    }
    const auto datout = s.datout.find(c.code);
    if (datout != s.datout.end()) {
        m_Streaming.store(datout->second);
    }
    if (c.code == s.speedSet && first >= 0) {
        // The chosen index is written into the answer of the get command. The driver can read it
        // back, and ValuesPerSecond finds the new pace there. The record grows with zeros if it
        // was too short.
        std::string& words = m_Script.data[s.speedGet];
        const size_t at = 4 * size_t(s.speedWord);
        if (words.size() < at + 4) {
            words.resize(at + 4, '\0');
        }
        std::string word;
        AppendWord(word, uint32_t(first));
        words.replace(at, 4, word);
    }
    if (s.ascii.count(c.code)) {
        m_Ascii.store(first == 1);
    }
}

// Cuts m_Input into whole commands and hands each to Handle. The caller holds m_Lock. A command
// still incomplete stays in the buffer, so it may arrive split over several reads.
void PRXSensorSim::TakeCommands()
{
    while (m_Script.word16) {
        if (m_Input.size() < 2) {
            return;
        }
        const uint8_t* b = reinterpret_cast<const uint8_t*>(m_Input.data());
        const int code = b[0] | (b[1] << 8);
        // These commands carry neither a sync mark nor a length, so the code alone tells how many
        // words belong to it.
        const size_t words = code == 2 ? 4 : code == 9 ? 11 : 2;
        if (m_Input.size() < 2 * words) {
            return;
        }
        Command c;
        c.bytes = m_Input.substr(0, 2 * words);
        c.code = code;
        for (size_t i = 0; i < words; ++i) {
            c.words.push_back(uint32_t(b[2 * i] | (b[2 * i + 1] << 8)));
        }
        m_Input.erase(0, 2 * words);
        Handle(c);
    }
    while (m_Script.tbv4868) {
        const size_t sync = m_Input.find(std::string("\x00\x55", 2));
        if (sync == std::string::npos || m_Input.size() < sync + 36) {
            // The last byte is kept because it may be the first half of a sync mark whose second
            // half is still to come.
            if (sync == std::string::npos && m_Input.size() > 1) {
                m_Input.erase(0, m_Input.size() - 1);
            }
            return;
        }
        Command c;
        c.bytes = m_Input.substr(sync, 36);
        const uint8_t* b = reinterpret_cast<const uint8_t*>(c.bytes.data());
        c.code = (b[2] << 8) | b[3];
        // Starts behind the sync and the code, so words holds the remaining 16 words.
        for (int i = 2; i < 18; ++i) {
            c.words.push_back(uint32_t((b[2 * i] << 8) | b[2 * i + 1]));
        }
        m_Input.erase(0, sync + 36);
        Handle(c);
    }
    for (;;) {
        const size_t esc = m_Input.find("+++\r");
        const size_t cim = m_Input.find("---R");
        if (esc == std::string::npos && cim == std::string::npos) {
            // Both marks are four characters long, so the last three bytes may be the start of one
            // and are kept; anything before them cannot be.
            if (m_Input.size() > 3) {
                m_Input.erase(0, m_Input.size() - 3);
            }
            return;
        }
        // The mark that comes first is served first, so commands are answered in the order they
        // were sent. Bytes in front of it are dropped.
        if (cim != std::string::npos && (esc == std::string::npos || cim < esc)) {
            Command c;
            c.bytes = "---R";
            m_Input.erase(0, cim + 4);
            Handle(c);
            continue;
        }
        const std::string& in = m_Input;
        const size_t p = esc + 4;
        if (in.size() < p + 2) {
            return;
        }
        Command c;
        size_t end = 0;
        if (m_Script.tbv4 && (in.compare(p, 4, "TBV4") == 0 || in.compare(p, 4, "HeEO") == 0)) {
            if (in.size() < p + 8) {
                return;
            }
            // A tbv4 command counts only its argument words, while in a PRX command the two header
            // words are counted too.
            const size_t words = uint8_t(in[p + 6]);
            if (in.size() < p + 8 + 4 * words) {
                return;
            }
            // "HeEO" commands carry a 16-bit code, low byte first: 13 31 (hex) is code 0x3113.
            // "TBV4" commands use one byte.
            c.code = uint8_t(in[p + 4]) | (in[p] == 'H' ? uint8_t(in[p + 5]) << 8 : 0);
            for (size_t i = 0; i < words; ++i) {
                c.words.push_back(WordLE(in.data() + p + 8 + 4 * i));
            }
            end = p + 8 + 4 * words;
        } else if (in.compare(p, 2, "QX") == 0) {
            if (in.size() < p + 4 || in.size() < p + 4 + uint8_t(in[p + 3])) {
                return;
            }
            const size_t n = uint8_t(in[p + 3]);
            c.code = 0x200 | uint8_t(in[p + 2]);
            c.data = in.substr(p + 4, n);
            end = p + 4 + n;
        } else if (in.compare(p, 3, "PRX") == 0) {
            if (in.size() < p + 8) {
                return;
            }
            // A count of 3 means one argument word. Counts below 2 are taken as no arguments, so
            // the subtraction cannot go below zero.
            const int count = uint8_t(in[p + 7]);
            const size_t words = count >= 2 ? size_t(count - 2) : 0;
            if (in.size() < p + 8 + 4 * words) {
                return;
            }
            c.code = (in[p + 3] == '2' ? 0x100 : 0) | uint8_t(in[p + 5]);
            for (size_t i = 0; i < words; ++i) {
                const uint8_t* b = reinterpret_cast<const uint8_t*>(in.data() + p + 8 + 4 * i);
                c.words.push_back((uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3]);
            }
            end = p + 8 + 4 * words;
        } else if (in.size() >= p + 4) {
            // Four bytes are enough to know every frame name, so here only the escape is dropped
            // and the search goes on behind it. With fewer bytes the name may still be arriving,
            // and the branch below waits.
            m_Input.erase(0, p);
            continue;
        } else {
            return;
        }
        // in refers to m_Input itself, so the bytes are copied before the erase shifts them.
        c.bytes = in.substr(esc, end - esc);
        m_Input.erase(0, end);
        Handle(c);
    }
}

// The thread's loop. Each pass waits up to 1 ms for input, compares the port's rate with the
// sensor's, takes commands, sends answers that are due and then adds the stream. The lock is taken
// only after the wait, so other threads can get in between.
void PRXSensorSim::Run()
{
    char buf[4096];
    Clock::time_point streamStart = Clock::now();
    uint64_t streamed = 0;
    bool wasStreaming = false;
    int streamRate = 0;
    double streamPerSecond = 0.0;
    // Unpaced: frames made but not yet taken by the pty.
    std::string unpacedOut;
    size_t unpacedAt = 0;
    // A pty carries no rate: bytes count at the rate the port had when they
    // were written. Bytes found now came after the last poll that found
    // none, so at the rate seen before that poll or at the rate seen now. A
    // driver that sends and then moves its port (as after "Set_Default")
    // is heard although this thread looks only after the move.
    int quietRate = PortRate();
    while (m_Running.load()) {
        const int rateBeforePoll = PortRate();
        // Write readiness is asked for only while unpaced bytes are left over. Otherwise a
        // writable pty would end each poll at once and keep the loop spinning.
        pollfd pfd = {m_Pty.Master(), short(POLLIN | (unpacedAt < unpacedOut.size() ? POLLOUT : 0)), 0};
        const bool readable = poll(&pfd, 1, 1) > 0 && (pfd.revents & POLLIN);
        const int portRate = PortRate();
        std::lock_guard<std::mutex> lock(m_Lock);
        const bool tune = portRate == m_Rate.load();
        // Marks the moment the rates came to agree, from which the hold time for pending answers
        // is counted.
        if (tune && !m_InTune) {
            m_InTuneSince = Clock::now();
        }
        // Set before TakeCommands, because Queue uses it to decide whether an answer may go
        // straight out.
        m_InTune = tune;
        // If the driver sends at 9600 and at once moves its port to 115200, tune is already false,
        // but quietRate is still 9600 and the command is heard.
        const bool heard = tune || quietRate == m_Rate.load();
        if (!readable) {
            quietRate = rateBeforePoll;
        }
        if (readable) {
            const ssize_t n = read(m_Pty.Master(), buf, sizeof(buf));
            if (n > 0) {
                if (!heard || m_Silent.load()) {
                    // Bytes sent at the wrong rate, or to a silent sensor, are read and counted
                    // but never reach the parser.
                    m_Garbled.fetch_add(size_t(n));
                } else {
                    m_Input.append(buf, size_t(n));
                    TakeCommands();
                }
            }
        }
        // A command may have moved the sensor's own rate: then it is out of
        // tune until the port follows, and nothing pending or streamed goes
        // out at the rate the loop saw before the command.
        const bool inTune = tune && portRate == m_Rate.load();
        m_InTune = inTune;
        while (!m_Pending.empty() && MsSince(m_Pending.front().since) > kPendingLimitMs) {
            m_Pending.pop_front();
        }
        if (inTune && !m_Pending.empty() && MsSince(m_InTuneSince) >= kTuneHoldMs && !m_Silent.load()) {
            // A negative age means that the answer is not due yet. The loop stops at the first
            // such entry, so answers behind it wait and keep their order.
            while (!m_Pending.empty() && MsSince(m_Pending.front().since) >= 0.0) {
                m_Pty.WriteAll(m_Pending.front().bytes);
                m_Pending.pop_front();
            }
        }
        const bool limited = m_Script.frameLimit > 0 && m_FramesMade >= m_Script.frameLimit;
        const double perSecond = ValuesPerSecond();
        const bool streaming = (m_Streaming.load() || m_Video.load()) && !m_Silent.load() && perSecond > 0.0;
        if (m_Script.unpaced && !m_Video.load()) {
            // As fast as the pty takes them, a batch at a time, so that
            // commands are still read between two writes.
            if (unpacedAt == unpacedOut.size() && streaming && !limited) {
                // A new batch is made only when the last one has gone out whole, so no frame is
                // cut or lost when the pty takes part of it.
                unpacedOut.clear();
                unpacedAt = 0;
                const uint64_t before = m_FramesMade;
                const uint32_t raw = m_Value.load();
                for (int i = 0; i < kUnpacedBatch && !(m_Script.frameLimit > 0 && m_FramesMade >= m_Script.frameLimit);
                     ++i) {
                    AppendStreamFrame(unpacedOut, raw);
                }
                if (!inTune) {
                    // The garbage keeps the length of the real frames, so the driver receives as
                    // many bytes as it would in tune. Such frames still use up the counter and the
                    // limit but do not count as sent.
                    unpacedOut.assign(unpacedOut.size(), char(0xFF));
                } else {
                    m_ValuesSent.fetch_add(m_FramesMade - before);
                }
            }
            if (unpacedAt < unpacedOut.size()) {
                const ssize_t n = write(m_Pty.Master(), unpacedOut.data() + unpacedAt, unpacedOut.size() - unpacedAt);
                // The pty may take fewer bytes than offered. unpacedAt remembers how far it got,
                // and a failed write is tried again on the next pass.
                if (n > 0) {
                    unpacedAt += size_t(n);
                }
            }
            continue;
        }
        // The schedule starts afresh when the stream starts or its rate or pace changes.
        // Otherwise, after 10 s at 1000 per second, a change to 2000 would make 20000 frames due
        // with 10000 sent, and a burst of 10000 would follow.
        if (!streaming || !wasStreaming || streamRate != m_Rate.load() || streamPerSecond != perSecond) {
            streamStart = Clock::now();
            streamed = 0;
            streamRate = m_Rate.load();
            streamPerSecond = perSecond;
        }
        wasStreaming = streaming;
        if (!streaming || limited) {
            continue;
        }
        // Frames due are counted from the start of the schedule and not from the last pass, so
        // rounding does not add up: 2.5 ms at 1000 per second gives 2, and the half frame counts
        // later.
        const uint64_t due = uint64_t(MsSince(streamStart) * perSecond / 1000.0);
        if (due <= streamed) {
            continue;
        }
        std::string out;
        const uint64_t before = m_FramesMade;
        const uint32_t raw = m_Value.load();
        // After a slow pass several frames are due at once and are made together, so the average
        // pace holds. Video sends two fixed bytes per frame and leaves m_FramesMade alone.
        for (; streamed < due && !(m_Script.frameLimit > 0 && m_FramesMade >= m_Script.frameLimit); ++streamed) {
            if (m_Video.load()) {
                out += std::string("\x01\x02", 2);
            } else {
                AppendStreamFrame(out, raw);
            }
        }
        streamed = due;
        if (!inTune) {
            // A wrong rate turns every byte into garbage.
            out.assign(out.size(), char(0xFF));
        } else if (!m_Video.load()) {
            m_ValuesSent.fetch_add(m_FramesMade - before);
        }
        m_Pty.WriteAll(out, 100);
    }
}

}  // namespace NivoraSim
