/*
 * Plays an Ethernet sensor adapter over two TCP ports: command lines are answered on one, and
 * packets of 16-bit channel words go out on the other. Handle takes some commands itself and
 * leaves the rest to m_Ascii, whose stored settings also decide what streams. StreamLoop runs on
 * its own thread, reads those settings anew while it streams, and sends the frames of hosted
 * sensors, encoders and inputs as they fall due. m_Lock guards the counters, queues, uploads and
 * hosted models that both sides share. It is a plain mutex, so a method that takes it must not be
 * called with it held.
 */
#include "EthAdapterSim.h"

#include "SimDataFolder.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace NivoraSim {

namespace {

// Cuts CR and LF from the end but only LF from the front. Blanks stay, so Handle has to drop the
// ones before the parameters itself.
std::string Trimmed(const std::string& line)
{
    size_t end = line.size();
    while (end > 0 && (line[end - 1] == '\r' || line[end - 1] == '\n')) {
        --end;
    }
    size_t begin = 0;
    while (begin < end && line[begin] == '\n') {
        ++begin;
    }
    return line.substr(begin, end - begin);
}

std::string UpperCase(std::string text)
{
    for (char& c : text) {
        // toupper is undefined for negative values, which a plain char above 0x7F can be, hence
        // the cast.
        c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// The bytes of a quoted tunnel value: \\ \" \r \n \xNN.
std::string Unquote(const std::string& quoted)
{
    std::string out;
    size_t i = 0;
    if (i < quoted.size() && quoted[i] == '"') {
        ++i;
    }
    for (; i < quoted.size(); ++i) {
        const char c = quoted[i];
        if (c == '"') {
            break;
        }
        // A backslash that is the last character has nothing to escape and is kept as it stands.
        if (c != '\\' || i + 1 >= quoted.size()) {
            out += c;
            continue;
        }
        const char e = quoted[++i];
        if (e == 'r') {
            out += '\r';
        } else if (e == 'n') {
            out += '\n';
        } else if (e == 'x' && i + 2 < quoted.size()) {
            // i stands on the x here: for \x41 the two digits after it give 'A', and i then moves
            // past them. With fewer than two characters left the x is taken literally by the last
            // branch.
            out += char(std::strtol(quoted.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += e;
        }
    }
    return out;
}

void PutU16(std::string& out, size_t at, uint32_t v)
{
    out[at] = char(v & 0xFF);
    out[at + 1] = char((v >> 8) & 0xFF);
}

// Low half first, so 0x80000000 is stored as the bytes 00 00 00 80. The caller must have sized the
// string, as nothing is appended here.
void PutU32(std::string& out, size_t at, uint32_t v)
{
    PutU16(out, at, v & 0xFFFF);
    PutU16(out, at + 2, v >> 16);
}

}  // namespace

EthAdapterSim::EthAdapterSim()
{
    m_Command.SetHandler([this](const std::string& line, std::string& answer) { return Handle(line, answer); });
}

EthAdapterSim::~EthAdapterSim()
{
    // Both threads use this object, and a std::thread destroyed while still joinable ends the
    // program, so they have to be joined before the members go.
    Stop();
}

std::string EthAdapterSim::ModelScriptPath(const std::string& name)
{
    return NivoraSim::SimDataFolder(NIVORA_ETHADAPTER_SIM_MODELS, "ethadapter/models") + "/" + name + ".txt";
}

bool EthAdapterSim::LoadScriptFile(const std::string& path, std::string* error)
{
    std::ifstream in(path);
    if (!in) {
        if (error) {
            *error = "cannot read " + path;
        }
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return LoadScriptText(text.str(), error);
}

// Lines that begin with "adapter " are applied here as they are read; the others are gathered and
// handed to m_Ascii in one text. A bad line ends the load with false, but the settings of the
// lines before it stay in force.
bool EthAdapterSim::LoadScriptText(const std::string& text, std::string* error)
{
    std::istringstream in(text);
    std::string line;
    std::string commandSet;
    int number = 0;
    std::vector<std::pair<int, std::string>> sensors;
    while (std::getline(in, line)) {
        ++number;
        if (line.compare(0, 8, "adapter ") != 0) {
            commandSet += line + "\n";
            continue;
        }
        std::istringstream words(line.substr(8));
        std::string what;
        words >> what;
        bool ok = true;
        if (what == "rate") {
            double rate = 0.0;
            ok = bool(words >> rate);
            SetRate(rate);
        } else if (what == "perpacket") {
            int frames = 0;
            ok = bool(words >> frames) && frames > 0;
            SetFramesPerPacket(frames);
        } else if (what == "encoder") {
            int ch = -1;
            long long count = 0;
            long long step = 1;
            // The count is read as long long so that both the full unsigned range and negative
            // numbers fit: -1 becomes 4294967295.
            ok = bool(words >> ch >> count) && ch >= 0 && ch < kChannels;
            // The step is optional. When the line ends after the count, nothing is extracted and
            // step keeps its 1.
            words >> step;
            if (ok) {
                SetEncoder(ch, uint32_t(count), int32_t(step));
            }
        } else if (what == "input") {
            int state = 0;
            ok = bool(words >> state);
            SetInputs(uint8_t(state));
        } else if (what == "upload") {
            std::string key;
            std::string status;
            ok = bool(words >> key);
            // The status is the whole rest of the line, so it may contain blanks; with none given
            // it is empty, and SetUpload then removes the entry.
            std::getline(words >> std::ws, status);
            SetUpload(key, status);
        } else if (what == "restart") {
            double ms = 0.0;
            ok = bool(words >> ms) && ms >= 0.0;
            SetRestartTime(ms);
        } else if (what == "sensor") {
            int ch = -1;
            std::string model;
            ok = bool(words >> ch >> model) && ch >= 0 && ch < kChannels;
            // Models are only noted here and loaded after the command set, so a command set that
            // fails to load leaves the hosted sensors as they were.
            sensors.emplace_back(ch, model);
        } else {
            ok = false;
        }
        if (!ok) {
            if (error) {
                *error = "line " + std::to_string(number) + ": cannot read '" + line + "'";
            }
            return false;
        }
    }
    if (!m_Ascii.LoadScriptText(commandSet, error)) {
        return false;
    }
    for (const auto& s : sensors) {
        if (!HostSensor(s.first, s.second, error)) {
            return false;
        }
    }
    return true;
}

bool EthAdapterSim::Start(uint16_t commandPort)
{
    Stop();
    // The data port opens first, so a MEASTRANSFER query that arrives as soon as the command port
    // is up can already name it. If either port fails, both are stopped again.
    if (!m_Data.StartTcp(0) || !m_Command.StartTcp(commandPort)) {
        Stop();
        return false;
    }
    m_Run.store(true);
    m_Thread = std::thread([this] { StreamLoop(); });
    return true;
}

void EthAdapterSim::Stop()
{
    // Clearing the flags ends the waiting loops of both threads. The restart thread is joined
    // before the ports are stopped, because it closes and reopens the command port itself.
    m_Run.store(false);
    m_RestartRun.store(false);
    if (m_Restarter.joinable()) {
        m_Restarter.join();
    }
    if (m_Thread.joinable()) {
        m_Thread.join();
    }
    m_Command.Stop();
    m_Data.Stop();
}

void EthAdapterSim::SetFramesPerPacket(int frames)
{
    // The packet header holds the word count in 16 bits, hence the upper bound. At least 1 is
    // needed because StreamLoop advances by this number when it cuts the words into packets.
    m_PerPacket.store(std::max(1, std::min(frames, 65535)));
}

void EthAdapterSim::SetEncoder(int channel, uint32_t count, int32_t step)
{
    if (channel < 0 || channel >= kChannels) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Count[channel] = count;
    m_Step[channel] = step;
}

// Call it after setting the hold. It returns true once a new pass has begun, or at once when the
// stream thread is not running, and false when the time runs out. Held passes are counted as well,
// so the hold itself does not block the wait.
bool EthAdapterSim::SettleStream(int timeoutMs) const
{
    // A pass that begins after the hold sees it and sends nothing; the one
    // under way when it came has ended once the next one begins.
    const uint64_t seen = m_StreamPasses.load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_Run.load() && m_StreamPasses.load() < seen + 1) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

uint64_t EthAdapterSim::HostedFrames(int channel) const
{
    if (channel < 0 || channel >= kChannels) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_HostedFrames[channel];
}

uint32_t EthAdapterSim::EncoderCount(int channel) const
{
    if (channel < 0 || channel >= kChannels) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_Lock);
    // This is the count the next frame will carry, as the step is added right after a frame is
    // written.
    return m_Count[channel];
}

bool EthAdapterSim::HostSensor(int channel, const std::string& model, std::string* error)
{
    if (channel < 0 || channel >= kChannels) {
        if (error) {
            *error = "no channel " + std::to_string(channel);
        }
        return false;
    }
    std::unique_ptr<AsciiSensorSim> sensor(new AsciiSensorSim);
    // The model loads before the old one is replaced and outside the lock, so a failed load leaves
    // the channel unchanged and a slow one does not stall the stream.
    if (!sensor->LoadModel(model, error)) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Hosted[channel] = std::move(sensor);
    m_HostedFrames[channel] = 0;
    return true;
}

// Merges the hosted channels by due time. With channel 0 at 1000 and channel 1 at 500 frames per
// second, the picks run 0, 1, 0, 0, 1: at 2 ms both are due and the lower channel goes first.
void EthAdapterSim::CommonTickWords(std::vector<uint16_t>& out, double elapsed, const TieTable& ties)
{
    // Every sensor channel's frame n is due at tick n / rate; the frames go
    // tick by tick, the channels of one tick in channel order, as the
    // adapter sends channels it clocks from one master. A channel that is
    // silent skips its ticks instead of sending them late.
    struct Due {
        AsciiSensorSim* sensor = nullptr;
        double rate = 0.0;
        uint64_t next = 0;
        uint64_t target = 0;
    };
    Due due[kChannels];
    for (int ch = 0; ch < kChannels; ++ch) {
        AsciiSensorSim* sensor = HostedSensor(ch);
        if (!sensor) {
            continue;
        }
        // Set again in each pass so that a sensor hosted after SetCommonTick gets it too.
        sensor->SetHostedTick(true);
        const double rate = sensor->HostedStreamRate();
        const bool sensorMode = ChannelMode(ch) == "SENSOR";
        std::lock_guard<std::mutex> lock(m_Lock);
        const uint64_t target = rate > 0.0 ? uint64_t(std::floor(elapsed * rate)) : m_HostedFrames[ch];
        if (!sensorMode || rate <= 0.0) {
            // A channel that streams but is not in sensor mode has its counter moved up to the
            // present, so it resumes with the current frame and not with a backlog.
            m_HostedFrames[ch] = target;
            continue;
        }
        due[ch].sensor = sensor;
        due[ch].rate = rate;
        due[ch].next = m_HostedFrames[ch];
        // At most 1024 frames per channel go out in one pass; later passes catch up with what
        // remains.
        due[ch].target = std::min<uint64_t>(target, due[ch].next + 1024);
    }
    for (;;) {
        int pick = -1;
        for (int ch = 0; ch < kChannels; ++ch) {
            // The strict comparison keeps the first channel found when two frames are due at the
            // same time, which gives the channel order within a tick.
            if (due[ch].sensor && due[ch].next < due[ch].target &&
                (pick < 0 || double(due[ch].next) / due[ch].rate < double(due[pick].next) / due[pick].rate)) {
                pick = ch;
            }
        }
        if (pick < 0) {
            break;
        }
        std::string bytes;
        // The frame is made before m_Lock is taken, so the lock covers only the words and
        // counters.
        due[pick].sensor->HostedStreamFrames(due[pick].next, 1, bytes);
        ++due[pick].next;
        std::lock_guard<std::mutex> lock(m_Lock);
        // Clocked channels tag a frame's bytes by their place in it: the
        // driver knows the frame start of every channel by tag 0.
        for (size_t b = 0; b < bytes.size(); ++b) {
            out.push_back(ChannelWord(pick, int(b < 7 ? b : 7), uint8_t(bytes[b])));
        }
        // Encoders and inputs latched by this sensor follow its frame directly, so their values
        // belong to the same tick.
        for (int e = 0; e < kChannels; ++e) {
            if (ties.encoderSensor[e] == pick) {
                EncoderFrameLocked(e, out);
            }
        }
        if (ties.inputsSensor == pick) {
            out.push_back(ties.input);
            ++m_ChannelFrames[kInputChannel];
        }
        m_HostedFrames[pick] = due[pick].next;
    }
}

void EthAdapterSim::SetCommonTick(bool on)
{
    m_CommonTick.store(on);
    std::lock_guard<std::mutex> lock(m_Lock);
    for (auto& sensor : m_Hosted) {
        if (sensor) {
            sensor->SetHostedTick(on);
        }
    }
}

// The model stays owned by m_Hosted, and the lock covers only the lookup: the pointer is good
// until HostSensor puts another model on the channel. Null means no sensor or no such channel. The
// caller must not hold m_Lock.
AsciiSensorSim* EthAdapterSim::HostedSensor(int channel)
{
    if (channel < 0 || channel >= kChannels) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Hosted[channel].get();
}

void EthAdapterSim::SetUpload(const std::string& key, const std::string& status)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // Keys are stored in upper case because Handle looks them up by the upper-cased keyword.
    if (status.empty()) {
        m_Uploads.erase(UpperCase(key));
    } else {
        m_Uploads[UpperCase(key)] = status;
    }
}

void EthAdapterSim::StrayWordNext(int channel)
{
    if (channel >= 0 && channel < kChannels) {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Takes effect once: the channel's next encoder frame puts the extra word in front of
        // itself and clears the mark.
        m_Stray[channel] = true;
    }
}

void EthAdapterSim::SendWords(const std::vector<uint16_t>& words)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // Each call becomes one packet of its own, sent in the next streaming pass ahead of the
    // regular words and not cut to the packet size.
    m_RawPackets.push_back(words);
}

// Builds a 28-byte header followed by the words, low byte first: three words make 34 bytes. Header
// bytes not set here stay zero. The counter is the running number of the packet's first word,
// which the caller advances by the words it has packed.
std::string EthAdapterSim::Packet(const std::vector<uint16_t>& words, uint32_t counter, bool fifoOverflow)
{
    std::string out(28, '\0');
    out.replace(0, 4, "SAEM");
    PutU32(out, 12, fifoOverflow ? 0x80000000u : 0u);
    PutU16(out, 20, 2);
    PutU16(out, 22, uint32_t(words.size()));
    PutU32(out, 24, counter);
    out.reserve(28 + 2 * words.size());
    for (uint16_t w : words) {
        out += char(w & 0xFF);
        out += char(w >> 8);
    }
    return out;
}

std::string EthAdapterSim::ChannelMode(int channel) const
{
    // Channels count from 0 here and from 1 in the command set, so channel 0 reads CHANNELMODE1.
    return UpperCase(m_Ascii.Body("CHANNELMODE" + std::to_string(channel + 1)));
}

// The words wait in m_Queued until a streaming pass takes them, so sensor answers reach the driver
// on the data port and not as the answer to the tunnel command.
void EthAdapterSim::QueueBytes(int channel, const std::string& bytes)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    for (char c : bytes) {
        m_Queued.push_back(ChannelWord(channel, 0, uint8_t(c)));
    }
}

// Passes decoded bytes to the hosted sensor line by line, each line with its terminator. With "\n"
// as terminator, "A\nB" becomes "A\n" and "B": a last piece without terminator is handed over too.
// With an empty terminator all bytes form one line.
bool EthAdapterSim::Tunnel(int channel, const std::string& quoted)
{
    AsciiSensorSim* sensor = HostedSensor(channel);
    if (!sensor || ChannelMode(channel) != "SENSOR") {
        return false;
    }
    const std::string bytes = Unquote(quoted);
    const std::string terminator = sensor->Terminator();
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = terminator.empty() ? std::string::npos : bytes.find(terminator, start);
        end = end == std::string::npos ? bytes.size() : end + terminator.size();
        std::string answer;
        if (sensor->AnswerLine(bytes.substr(start, end - start), answer)) {
            QueueBytes(channel, answer);
        }
        start = end;
    }
    return true;
}

// The order of the tests matters: a scripted upload entry is looked up before the built-in
// keywords and so replaces any of them except TUNNELn. What no branch takes goes to m_Ascii with
// the line untrimmed.
bool EthAdapterSim::Handle(const std::string& line, std::string& answer)
{
    const std::string text = Trimmed(line);
    const size_t blank = text.find(' ');
    const std::string keyword = UpperCase(text.substr(0, blank));
    std::string parameters = blank == std::string::npos ? std::string() : text.substr(blank + 1);
    while (!parameters.empty() && parameters[0] == ' ') {
        parameters.erase(0, 1);
    }
    auto number = [](const std::string& digits) { return std::atoi(digits.c_str()); };

    if (keyword.size() == 7 && keyword.compare(0, 6, "TUNNEL") == 0 && keyword[6] >= '1' && keyword[6] <= '8') {
        // The result is not looked at: the command is acknowledged even when the channel has no
        // sensor to receive the bytes.
        Tunnel(keyword[6] - '1', parameters);
        answer = keyword + "\r\n->";
        return true;
    }
    {
        // The lock ends with this block, because Upload and EncoderCount below take it themselves.
        std::lock_guard<std::mutex> lock(m_Lock);
        const auto upload = m_Uploads.find(keyword);
        if (upload != m_Uploads.end()) {
            answer = "UPLOAD END " + upload->second + "\r\n->";
            return true;
        }
    }
    if (keyword == "UPLOAD") {
        return Upload(parameters, answer);
    }
    // With a restart time of 0 this branch is passed over, and RESET is answered from the command
    // set like any other command.
    if (keyword == "RESET" && m_RestartMs.load() > 0.0) {
        answer = "RESET\r\n->";
        // A restart already under way has closed the port: no second one.
        if (!m_RestartRun.load()) {
            // A finished restart leaves its thread joinable, and assigning to a joinable
            // std::thread ends the program.
            if (m_Restarter.joinable()) {
                m_Restarter.join();
            }
            m_RestartRun.store(true);
            // Restart closes the very port that this answer still has to leave through, so it runs
            // on its own thread.
            m_Restarter = std::thread([this] { Restart(); });
        }
        return true;
    }
    if (keyword == "MEASTRANSFER") {
        // Without parameters this is a query, and its answer tells the driver the data port. With
        // parameters, whatever does not begin with NONE switches the stream on.
        if (parameters.empty()) {
            answer = m_Streaming.load() ? "MEASTRANSFER SERVER/TCP " + std::to_string(DataPort()) + "\r\n->"
                                        : std::string("MEASTRANSFER NONE\r\n->");
        } else {
            m_Streaming.store(UpperCase(parameters).compare(0, 4, "NONE") != 0);
            answer = "MEASTRANSFER\r\n->";
        }
        return true;
    }
    if ((keyword == "ENCCLEAR" || keyword == "ENCSET") && !parameters.empty()) {
        // Text that is not a number reads as 0 and is refused by the range test below.
        const int n = number(parameters);
        if (n < 1 || n > kChannels) {
            answer = keyword + " E210 Wrong parameter\r\n->";
            return true;
        }
        const uint32_t count =
            keyword == "ENCSET" ? uint32_t(std::atoll(m_Ascii.Body("ENCVALUE" + std::to_string(n)).c_str())) : 0u;
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Count[n - 1] = count;
        answer = keyword + "\r\n->";
        return true;
    }
    if (keyword.compare(0, 11, "GETENCVALUE") == 0 && keyword.size() == 12) {
        // One digit only; when it names no channel, the line falls through to the command set.
        const int n = keyword[11] - '0';
        if (n >= 1 && n <= kChannels) {
            answer = keyword + " " + std::to_string(EncoderCount(n - 1)) + "\r\n->";
            return true;
        }
    }
    if (keyword == "GETEXTINPUT") {
        answer = keyword + " " + std::to_string(int(m_Inputs.load())) + "\r\n->";
        return true;
    }
    return m_Ascii.AnswerLine(line, answer);
}

// Keeps one image at a time: START creates it, DATA fills in pieces at any offset and in any
// order, and END stores it under its name if the checksum agrees. A new START drops an image that
// was not ended.
bool EthAdapterSim::Upload(const std::string& parameters, std::string& answer)
{
    std::istringstream in(parameters);
    std::string word;
    in >> word;
    word = UpperCase(word);
    std::lock_guard<std::mutex> lock(m_Lock);
    if (word == "START") {
        std::string name;
        long long size = -1;
        // Images as large as the adapter's flash at most.
        if (!(in >> name >> size) || size <= 0 || size > (64ll << 20)) {
            answer = "UPLOAD START 12 x0\r\n->";
            return true;
        }
        m_UploadName = name;
        // Bytes that no DATA line covers stay FF and count as such in the checksum.
        m_UploadImage.assign(size_t(size), '\xFF');
        m_UploadOpen = true;
        answer = "UPLOAD START OK\r\n->";
        return true;
    }
    if (word == "DATA") {
        std::string offsetText;
        std::string hex;
        in >> offsetText >> hex;
        char* end = nullptr;
        // The offset is hexadecimal: offset 10 with data 0A0B writes bytes 16 and 17 of the image.
        const unsigned long offset = std::strtoul(offsetText.c_str(), &end, 16);
        if (!m_UploadOpen || offsetText.empty() || *end != '\0' || hex.empty() || hex.size() % 2 != 0) {
            answer = "UPLOAD DATA 13 x0\r\n->";
            return true;
        }
        for (size_t i = 0; i + 1 < hex.size(); i += 2) {
            const std::string pair = hex.substr(i, 2);
            char* pairEnd = nullptr;
            const long byte = std::strtol(pair.c_str(), &pairEnd, 16);
            if (*pairEnd != '\0') {
                // Pairs before the unreadable one have already been written and stay in the image.
                answer = "UPLOAD DATA 13 x0\r\n->";
                return true;
            }
            const size_t at = size_t(offset) + i / 2;
            // Bytes beyond the size given at START are dropped, and the line is still answered
            // with OK.
            if (at < m_UploadImage.size()) {
                m_UploadImage[at] = char(byte);
            }
        }
        answer = "UPLOAD DATA OK\r\n->";
        return true;
    }
    if (word == "END") {
        std::string checksumText;
        in >> checksumText;
        uint32_t sum = 0;
        for (char c : m_UploadImage) {
            // Adds unsigned bytes modulo 2^32. An image of 4 bytes with 01 02 sent at offset 0
            // sums to 1 + 2 + 255 + 255 = 513, so END must give 201.
            sum += uint8_t(c);
        }
        const uint32_t expected = uint32_t(std::strtoul(checksumText.c_str(), nullptr, 16));
        char sumText[16];
        std::snprintf(sumText, sizeof sumText, "%X", unsigned(sum));
        if (!m_UploadOpen || expected != sum) {
            answer = std::string("UPLOAD END 17 x") + sumText + "\r\n->";
        } else {
            m_Images[m_UploadName] = m_UploadImage;
            answer = std::string("UPLOAD END OK x") + sumText + "\r\n->";
        }
        // The image closes whether or not the checksum agreed, so another attempt begins with
        // START.
        m_UploadOpen = false;
        return true;
    }
    answer = "UPLOAD " + word + " 10 x0\r\n->";
    return true;
}

std::map<std::string, std::string> EthAdapterSim::UploadedImages() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Images;
}

double EthAdapterSim::ResetToReconnectMs() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // -1 stands for no reconnect seen. Restart clears the mark first, so the time of an earlier
    // restart is not reported for one still under way.
    if (!m_Reconnected) {
        return -1.0;
    }
    return std::chrono::duration<double, std::milli>(m_ReconnectAt - m_ResetAt).count();
}

void EthAdapterSim::Restart()
{
    using Clock = std::chrono::steady_clock;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_ResetAt = Clock::now();
        m_Reconnected = false;
    }
    auto sleepUntil = [this](Clock::time_point until) {
        // Sleeps in steps of 1 ms so that Stop does not have to wait out the whole restart time.
        // The result is false when Stop ended the wait.
        while (m_RestartRun.load() && Clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return m_RestartRun.load();
    };
    // The driver lets go of the connection after its reset command; the
    // port goes down then (or after a bound, as the adapter would).
    const Clock::time_point letGo = Clock::now() + std::chrono::seconds(2);
    while (m_RestartRun.load() && m_Command.HasPeer() && Clock::now() < letGo) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The port number is read before the stop so that the server comes back under the number the
    // driver already uses.
    const uint16_t port = m_Command.TcpPort();
    m_Command.Stop();
    // Converting to microseconds keeps fractions of a millisecond: 1.5 ms waits 1500 microseconds.
    const Clock::time_point up = Clock::now() + std::chrono::microseconds(int64_t(m_RestartMs.load() * 1000.0));
    if (!sleepUntil(up) || !m_Command.StartTcp(port)) {
        m_RestartRun.store(false);
        return;
    }
    // The first connection after the restart is the driver's reconnect.
    while (m_RestartRun.load() && m_Command.ConnectionCount() == 0) {
        // A finer step than in the other waits, since it adds directly to the measured reconnect
        // time.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (m_Command.ConnectionCount() > 0) {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_ReconnectAt = Clock::now();
        m_Reconnected = true;
    }
    m_RestartRun.store(false);
}

// Maps SENSOR1..SENSOR4 to channels 0..3, and only while that sensor is really streaming.
// Otherwise the result is -1, and a channel with this source falls back to the free-running tick
// in TickWords. Takes m_Lock through HostedSensor.
int EthAdapterSim::LatchSensor(const std::string& key)
{
    const std::string source = UpperCase(Trimmed(m_Ascii.Body(key)));
    if (source.size() != 7 || source.compare(0, 6, "SENSOR") != 0 || source[6] < '1' || source[6] > '4') {
        return -1;
    }
    const int channel = source[6] - '1';
    AsciiSensorSim* sensor = HostedSensor(channel);
    if (!sensor || ChannelMode(channel) != "SENSOR" || sensor->HostedStreamRate() <= 0.0) {
        return -1;
    }
    return channel;
}

// Unlike LatchSensor this does not ask whether the source runs: a channel latched by a stopped
// timer sends nothing and does not fall back to the free-running tick.
int EthAdapterSim::LatchTimer(const std::string& key) const
{
    const std::string source = UpperCase(Trimmed(m_Ascii.Body(key)));
    if (source.size() != 6 || source.compare(0, 5, "TIMER") != 0 || source[5] < '1' || source[5] > '3') {
        return -1;
    }
    return source[5] - '1';
}

double EthAdapterSim::TimerRate(int timer) const
{
    const std::string number = std::to_string(timer + 1);
    const double frequency = std::atof(m_Ascii.Body("TIMERFREQUENCY" + number).c_str());
    const double ratio = std::atof(m_Ascii.Body("TIMERPULSEWIDTH" + number).c_str());
    // A ratio of 0 or 1 leaves the output at one level, so there are no pulses to count. The
    // negated comparison also turns a NaN frequency into 0.
    return ratio == 0.0 || ratio == 1.0 || !(frequency > 0.0) ? 0.0 : frequency;
}

// Gathers which source drives each encoder and the inputs, so that the loops can test plain
// numbers under the lock. Call it before taking m_Lock, because LatchSensor takes it.
void EthAdapterSim::TieState(TieTable& ties)
{
    for (int ch = 0; ch < kChannels; ++ch) {
        const std::string key = "ENCLATCHSRC" + std::to_string(ch + 1);
        ties.encoder[ch] = ChannelMode(ch) == "ENCODER";
        ties.encoderSensor[ch] = ties.encoder[ch] ? LatchSensor(key) : -1;
        ties.encoderTimer[ch] = ties.encoder[ch] ? LatchTimer(key) : -1;
    }
    ties.inputs = UpperCase(m_Ascii.Body("EXTINLATCHSRC")) != "NONE";
    ties.inputsSensor = ties.inputs ? LatchSensor("EXTINLATCHSRC") : -1;
    ties.inputsTimer = ties.inputs ? LatchTimer("EXTINLATCHSRC") : -1;
    // The inputs are read once, so all input words made from this table carry the same state.
    ties.input = InputWord(m_Inputs.load());
}

double EthAdapterSim::ChannelFrameRate(int channel)
{
    TieTable ties;
    TieState(ties);
    if (channel == kInputChannel) {
        if (!ties.inputs) {
            return 0.0;
        }
        if (ties.inputsSensor >= 0) {
            // LatchSensor returned this channel only after finding its sensor, so the pointer is
            // not tested again.
            return HostedSensor(ties.inputsSensor)->HostedStreamRate();
        }
        return ties.inputsTimer >= 0 ? TimerRate(ties.inputsTimer) : m_Rate.load();
    }
    if (channel < 0 || channel >= kChannels) {
        return 0.0;
    }
    if (ChannelMode(channel) == "SENSOR") {
        AsciiSensorSim* sensor = HostedSensor(channel);
        return sensor ? sensor->HostedStreamRate() : 0.0;
    }
    if (!ties.encoder[channel]) {
        return 0.0;
    }
    if (ties.encoderSensor[channel] >= 0) {
        return HostedSensor(ties.encoderSensor[channel])->HostedStreamRate();
    }
    return ties.encoderTimer[channel] >= 0 ? TimerRate(ties.encoderTimer[channel]) : m_Rate.load();
}

uint64_t EthAdapterSim::ChannelFramesSent(int channel) const
{
    // kChannels itself is let through, unlike in the other accessors, because the counters have an
    // entry beyond the sensor channels. Frames of hosted sensors are counted by HostedFrames
    // instead.
    if (channel < 0 || channel > kChannels) {
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_ChannelFrames[channel];
}

// Writes one encoder value as four words, low byte first, with tags 0 to 3: 0x01020304 goes out as
// 04, 03, 02, 01. The caller must hold m_Lock.
void EthAdapterSim::EncoderFrameLocked(int ch, std::vector<uint16_t>& out)
{
    if (m_Stray[ch]) {
        m_Stray[ch] = false;
        // Tag 2 ahead of tag 0 puts this word outside any complete frame.
        out.push_back(ChannelWord(ch, 2, 0x55));
    }
    const uint32_t count = m_Count[ch];
    for (int tag = 0; tag < 4; ++tag) {
        out.push_back(ChannelWord(ch, tag, uint8_t(count >> (8 * tag))));
    }
    // Unsigned addition lets the count wrap: a step of -1 takes 0 to 4294967295.
    m_Count[ch] = count + uint32_t(m_Step[ch]);
    ++m_ChannelFrames[ch];
}

// One tick is a frame of each encoder without a sensor or timer as its source, then the input word
// if the inputs have none either. The caller adds the ticks to m_Ticks.
void EthAdapterSim::TickWords(std::vector<uint16_t>& out, uint64_t ticks)
{
    TieTable ties;
    TieState(ties);
    std::lock_guard<std::mutex> lock(m_Lock);
    for (uint64_t t = 0; t < ticks; ++t) {
        for (int ch = 0; ch < kChannels; ++ch) {
            // A channel latched by a streaming sensor ticks with its frames,
            // one latched by a timer with the timer's pulses.
            if (ties.encoder[ch] && ties.encoderSensor[ch] < 0 && ties.encoderTimer[ch] < 0) {
                EncoderFrameLocked(ch, out);
            }
        }
        if (ties.inputs && ties.inputsSensor < 0 && ties.inputsTimer < 0) {
            out.push_back(ties.input);
            ++m_ChannelFrames[kInputChannel];
        }
    }
}

void EthAdapterSim::TimerWords(std::vector<uint16_t>& out, double elapsed)
{
    TieTable ties;
    TieState(ties);
    for (int timer = 0; timer < kTimers; ++timer) {
        const double rate = TimerRate(timer);
        std::lock_guard<std::mutex> lock(m_Lock);
        // StreamLoop sets the stored rate to -1 when streaming starts afresh. TimerRate never
        // returns that, so each timer gets a new origin then.
        if (rate != m_TimerRunRate[timer]) {
            // A new frequency counts from now on.
            m_TimerRunRate[timer] = rate;
            m_TimerOrigin[timer] = elapsed;
            m_TimerTicks[timer] = 0;
        }
        if (rate <= 0.0) {
            continue;
        }
        // A 500 Hz timer with its origin at 2.0 s has 5 pulses due at 2.011 s, as 5.5 is rounded
        // down.
        const uint64_t target = uint64_t(std::floor((elapsed - m_TimerOrigin[timer]) * rate));
        const uint64_t due = target > m_TimerTicks[timer] ? std::min<uint64_t>(target - m_TimerTicks[timer], 4096) : 0;
        for (uint64_t t = 0; t < due; ++t) {
            for (int ch = 0; ch < kChannels; ++ch) {
                if (ties.encoder[ch] && ties.encoderSensor[ch] < 0 && ties.encoderTimer[ch] == timer) {
                    EncoderFrameLocked(ch, out);
                }
            }
            if (ties.inputs && ties.inputsSensor < 0 && ties.inputsTimer == timer) {
                out.push_back(ties.input);
                ++m_ChannelFrames[kInputChannel];
            }
        }
        // Only the pulses sent are added, so a backlog beyond 4096 is made up in later passes and
        // not lost.
        m_TimerTicks[timer] += due;
    }
}

// Sends each sensor's frames that are due since streaming began: at 1000 frames per second and
// 0.0125 s the target is 12, so with 10 sent there are 2 due. On the common tick CommonTickWords
// does this instead, merging the channels by time.
void EthAdapterSim::HostedWords(std::vector<uint16_t>& out, double elapsed)
{
    TieTable ties;
    TieState(ties);
    const bool commonTick = m_CommonTick.load();
    if (commonTick) {
        CommonTickWords(out, elapsed, ties);
        return;
    }
    for (int ch = 0; ch < kChannels; ++ch) {
        AsciiSensorSim* sensor = HostedSensor(ch);
        if (!sensor) {
            continue;
        }
        const double rate = sensor->HostedStreamRate();
        if (ChannelMode(ch) != "SENSOR" || rate <= 0.0) {
            continue;
        }
        uint64_t sent = 0;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            sent = m_HostedFrames[ch];
        }
        const uint64_t target = uint64_t(std::floor(elapsed * rate));
        if (target <= sent) {
            continue;
        }
        const int due = int(std::min<uint64_t>(target - sent, 1024));
        bool tied = ties.inputsSensor == ch;
        for (int e = 0; e < kChannels; ++e) {
            tied = tied || ties.encoderSensor[e] == ch;
        }
        // Untied, the frames go as one piece; tied, each frame is followed
        // by the words of the channels it latches, in the same tick.
        const int pieces = tied ? due : 1;
        for (int piece = 0; piece < pieces; ++piece) {
            const int frames = tied ? 1 : due;
            std::string bytes;
            sensor->HostedStreamFrames(sent, frames, bytes);
            sent += uint64_t(frames);
            std::lock_guard<std::mutex> lock(m_Lock);
            for (char c : bytes) {
                // Here each byte has tag 0, whereas the common tick tags bytes by their place in
                // the frame.
                out.push_back(ChannelWord(ch, 0, uint8_t(c)));
            }
            for (int e = 0; e < kChannels; ++e) {
                if (ties.encoderSensor[e] == ch) {
                    EncoderFrameLocked(e, out);
                }
            }
            if (ties.inputsSensor == ch) {
                out.push_back(ties.input);
                ++m_ChannelFrames[kInputChannel];
            }
        }
        std::lock_guard<std::mutex> lock(m_Lock);
        m_HostedFrames[ch] = sent;
    }
}

// Each pass works out what is due from the time since the origin, not from the length of its
// pauses, so late wake-ups do not add up. Words are gathered in the order queued answers, hosted
// sensors, timers, free-running ticks.
void EthAdapterSim::StreamLoop()
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point origin = Clock::now();
    uint64_t base = 0;
    double lastRate = -1.0;
    uint32_t counter = 1;
    bool wasConnected = false;
    std::vector<uint16_t> words;
    std::string bytes;
    auto pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    while (m_Run.load()) {
        // Counted before the hold is looked at, which SettleStream relies on.
        m_StreamPasses.fetch_add(1);
        const bool connected = m_Data.HasPeer();
        const double rate = m_Rate.load();
        if (!connected || !m_Streaming.load() || m_Hold.load()) {
            // A hold or a pause in streaming counts like a lost connection: when it ends, pacing
            // gets a new origin and the hosted sensors begin again at frame 0.
            wasConnected = false;
            pause(2);
            continue;
        }
        if (!wasConnected || rate != lastRate) {
            // Pacing and the hosted streams start afresh.
            origin = Clock::now();
            // Ticks already sent become the base, so time spent disconnected or at another rate is
            // not caught up. With base 5000, 1000 ticks per second and 0.25 s gone, the target is
            // 5250.
            base = m_Ticks.load();
            lastRate = rate;
            wasConnected = true;
            std::lock_guard<std::mutex> lock(m_Lock);
            for (uint64_t& f : m_HostedFrames) {
                f = 0;
            }
            for (double& r : m_TimerRunRate) {
                r = -1.0;
            }
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - origin).count();
        const int perPacket = m_PerPacket.load();
        uint64_t due = 0;
        if (rate > 0.0) {
            if (m_Paced.load()) {
                const uint64_t target = base + uint64_t(std::floor(elapsed * rate));
                const uint64_t ticks = m_Ticks.load();
                due = target > ticks ? std::min<uint64_t>(target - ticks, 4096) : 0;
            } else {
                // Without pacing each pass makes a fixed amount of ticks, a quarter of the packet
                // size but at least one, whatever the rate, as long as that is above 0.
                due = uint64_t(std::max(1, perPacket / 4));
            }
        }

        bytes.clear();
        std::vector<std::vector<uint16_t>> raw;
        words.clear();
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            // Swapping with empty vectors takes the queued data and clears the queues in one step.
            // The lock must be free again before HostedWords, which takes it.
            raw.swap(m_RawPackets);
            words.swap(m_Queued);
        }
        bool overflow = m_FifoOverflow.exchange(false);
        for (const std::vector<uint16_t>& r : raw) {
            bytes += Packet(r, counter, overflow);
            overflow = false;
            counter += uint32_t(r.size());
        }
        HostedWords(words, elapsed);
        TimerWords(words, elapsed);
        const uint64_t limit = m_TickLimit.load();
        if (limit > 0) {
            const uint64_t ticks = m_Ticks.load();
            // The limit is a total over all passes: with limit 100 and 98 ticks sent, a due count
            // of 5 becomes 2. Frames driven by sensors and timers are not limited by it.
            due = ticks < limit ? std::min(due, limit - ticks) : 0;
        }
        if (due > 0) {
            TickWords(words, due);
        }
        m_Ticks.fetch_add(due);
        if (overflow && words.empty()) {
            // The flag waits for the next packet.
            m_FifoOverflow.store(true);
        }
        // Cuts by words without regard to frames, so a frame may run on into the next packet. Ten
        // words at four per packet give packets of 4, 4 and 2, with counters 1, 5 and 9 if the
        // first is 1.
        for (size_t at = 0; at < words.size(); at += size_t(perPacket)) {
            const size_t n = std::min(words.size() - at, size_t(perPacket));
            const std::vector<uint16_t> piece(words.begin() + long(at), words.begin() + long(at + n));
            bytes += Packet(piece, counter, overflow);
            overflow = false;
            counter += uint32_t(n);
        }
        if (bytes.empty()) {
            pause(1);
            continue;
        }
        // After a failed send the bytes are not repeated, though ticks and counter have moved on.
        // m_WordsSent leaves out those words, and also the packets queued by SendWords.
        if (m_Data.Send(bytes)) {
            m_WordsSent.fetch_add(words.size());
        }
        if (m_Paced.load()) {
            pause(1);
        }
    }
}

}  // namespace NivoraSim
