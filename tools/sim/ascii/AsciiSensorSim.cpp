/*
 * Plays a text-command sensor from a model script. LoadScriptText turns the script into a table of
 * directives, keys and values and picks the dialect object that interprets them. From then on
 * control runs along two paths: the device calls Handle for a command line, and StreamLoop runs on
 * its own thread, asks the dialect for frame bytes and sends them at the scripted rate. Both
 * paths, and the accessors used by callers, share m_Script and m_Dialect under m_Lock, which is
 * not recursive, so no method that takes it may be called while it is held. A script has to be
 * loaded before commands are answered or frames flow; the Start methods launch the stream thread
 * and Stop ends it.
 */
#include "AsciiSensorSim.h"

#include "SerialDeviceSim.h"
#include "SimDataFolder.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace NivoraSim {

namespace {

// Directives every dialect reads; dialects add their own.
const char* const kCommonDirectives[] = {"answer", "error", "block", "set", "silent", "noise", "raw", "hold", "web"};

bool IsCommonDirective(const std::string& directive)
{
    for (const char* d : kCommonDirectives) {
        if (directive == d) {
            return true;
        }
    }
    return false;
}

// Blanks at the end go as well as the line break, so a script value cannot end in a literal blank;
// this happens before Unescape sees it.
std::string TrimLineEnd(std::string line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ' || line.back() == '\t')) {
        line.pop_back();
    }
    return line;
}

// Splits "word rest" at the first blank; rest keeps its inner blanks.
void SplitWord(const std::string& text, std::string& word, std::string& rest)
{
    const size_t blank = text.find(' ');
    if (blank == std::string::npos) {
        word = text;
        rest.clear();
        return;
    }
    word = text.substr(0, blank);
    rest = text.substr(blank + 1);
}

}  // namespace

// Null means the entry is absent, which differs from an entry with an empty value. The pointer
// leads into the table itself, so use it before m_Lock is released and before the entry is changed
// or erased.
const std::string* AsciiScript::Find(const std::string& directive, const std::string& key) const
{
    const auto d = entries.find(directive);
    if (d == entries.end()) {
        return nullptr;
    }
    const auto k = d->second.find(key);
    return k == d->second.end() ? nullptr : &k->second;
}

namespace {

std::vector<std::string> ScriptWords(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) {
        words.push_back(w);
    }
    return words;
}

// Compares case-sensitively and over the full length, with '#' standing for exactly one digit:
// "OUT#" matches "OUT1" but neither "OUT10" nor "OUTA".
bool MatchesPattern(const std::string& word, const std::string& pattern)
{
    if (word.size() != pattern.size()) {
        return false;
    }
    for (size_t i = 0; i < word.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(word[i])) != 0;
        if (pattern[i] == '#' ? !digit : pattern[i] != word[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Builds the body of a key whose answer is the sum of other keys' answers. The key's own "answer"
// entry wins over "join"; with neither, the result is empty. With a join that yields no words the
// result is "NONE", so a caller can tell the two cases apart. When bodyOf is given it supplies the
// bodies of the joined keys in place of their stored answers.
std::string AsciiScript::JoinedBody(const std::string& key,
                                    const std::function<std::string(const std::string&)>& bodyOf) const
{
    const std::string* own = Find("answer", key);
    const std::string* keys = Find("join", key);
    if (own || !keys) {
        return own ? *own : std::string();
    }
    std::vector<std::string> joined;
    for (const std::string& k : ScriptWords(*keys)) {
        const std::string* answer = Find("answer", k);
        for (const std::string& w : ScriptWords(bodyOf ? bodyOf(k) : (answer ? *answer : std::string()))) {
            // The upper-case copy serves the comparison alone, so "none" is dropped too, while
            // other words keep their spelling.
            std::string upper = w;
            for (char& c : upper) {
                c = char(std::toupper(static_cast<unsigned char>(c)));
            }
            if (upper != "NONE") {
                joined.push_back(w);
            }
        }
    }
    std::vector<std::string> spread;
    if (const std::string* entry = Find("spread", key)) {
        spread = ScriptWords(*entry);
    }
    std::string out;
    for (const std::string& w : joined) {
        // A "spread" entry has three words: a trigger, a pattern and a suffix. With "ALL OUT#
        // _MIN" and the joined words "OUT1 OUT2 ALL", the first two pass unchanged and ALL becomes
        // "OUT1_MIN OUT2_MIN", giving "OUT1 OUT2 OUT1_MIN OUT2_MIN". A trigger without matching
        // words adds nothing, and an entry with another number of words is ignored.
        if (spread.size() == 3 && w == spread[0]) {
            for (const std::string& each : joined) {
                if (MatchesPattern(each, spread[1])) {
                    out += (out.empty() ? "" : " ") + each + spread[2];
                }
            }
        } else {
            out += (out.empty() ? "" : " ") + w;
        }
    }
    return out.empty() ? std::string("NONE") : out;
}

// Follows the order of the given directives, and a key found under two of them appears twice.
std::vector<std::string> AsciiScript::Keys(const std::vector<std::string>& directives) const
{
    std::vector<std::string> keys;
    for (const std::string& directive : directives) {
        const auto d = entries.find(directive);
        if (d == entries.end()) {
            continue;
        }
        for (const auto& entry : d->second) {
            keys.push_back(entry.first);
        }
    }
    return keys;
}

bool AsciiDialect::KnowsDirective(const std::string&) const
{
    return false;
}

// A rate of zero keeps StreamLoop idle, so a dialect without a stream need not override this or
// StreamFrames.
double AsciiDialect::StreamRate(const AsciiScript&) const
{
    return 0.0;
}

double AsciiDialect::FramesPerUnit(const AsciiScript&) const
{
    return 1.0;
}

void AsciiDialect::StreamFrames(const AsciiScript&, uint64_t, int, std::string&) {}

// Zero stands for no fixed rate: InTune and Handle then skip the comparison with the port.
int AsciiDialect::DeviceBaudrate(const AsciiScript&) const
{
    return 0;
}

void AsciiDialect::SetLink(bool) {}

size_t AsciiDialect::CommandLength(const AsciiScript&, const std::string&) const
{
    return 0;
}

AsciiSensorSim* AsciiDialect::HostedModel(const AsciiScript&, int)
{
    return nullptr;
}

const XmodemTransferRecord* AsciiDialect::XmodemTransfer() const
{
    return nullptr;
}

// Copies the record while m_Lock is held, so the caller's copy stays as it is when the dialect
// goes on with a transfer. Without a dialect or a record the result is a default-constructed one.
XmodemTransferRecord AsciiSensorSim::XmodemTransfer() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const XmodemTransferRecord* record = m_Dialect ? m_Dialect->XmodemTransfer() : nullptr;
    return record ? *record : XmodemTransferRecord();
}

// Null for an unknown name, which LoadScriptText reports as a script error.
std::unique_ptr<AsciiDialect> MakeAsciiDialect(const std::string& name)
{
    if (name == "dollar") {
        return MakeDollarDialect();
    }
    if (name == "veltrane") {
        return MakeVeltraneDialect();
    }
    if (name == "prompt") {
        return MakePromptDialect();
    }
    if (name == "optarin") {
        return MakeOptarinDialect();
    }
    if (name == "box") {
        return MakeBoxDialect();
    }
    return nullptr;
}

AsciiSensorSim::AsciiSensorSim()
{
    // Both callbacks take m_Lock on the device's thread. Code that holds m_Lock must therefore not
    // call into the device where that would wait for the device's own lock.
    m_Device.SetHandler([this](const std::string& line, std::string& answer) { return Handle(line, answer); });
    m_Device.SetFramer([this](const std::string& pending) {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Dialect ? m_Dialect->CommandLength(m_Script, pending) : size_t(0);
    });
}

std::string AsciiDialect::BootLoaderMemory(const std::string&, uint32_t, size_t)
{
    return std::string();
}

std::string AsciiSensorSim::BootLoaderMemory(const std::string& which, uint32_t address, size_t length)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Dialect ? m_Dialect->BootLoaderMemory(which, address, length) : std::string();
}

// m_Lock covers the look-up and is free again when the caller uses the returned model.
AsciiSensorSim* AsciiSensorSim::Hosted(int channel)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Dialect ? m_Dialect->HostedModel(m_Script, channel) : nullptr;
}

// With a data connection the frames leave through the second device and the first keeps the
// commands. StreamLoop asks anew in each active pass, so the choice follows the data device's
// state.
SensorDeviceSim& AsciiSensorSim::StreamDevice()
{
    return m_DataDevice.IsRunning() ? m_DataDevice : m_Device;
}

AsciiSensorSim::~AsciiSensorSim()
{
    Stop();
}

bool AsciiSensorSim::StartPty()
{
    // The old stream thread has to be joined before StartStream assigns a new one, since assigning
    // to a joinable std::thread terminates the program.
    StopStream();
    m_Network.store(false);
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_Dialect) {
            m_Dialect->SetLink(false);
        }
    }
    const bool started = m_Device.StartPty();
    if (started) {
        StartStream();
    }
    return started;
}

void AsciiSensorSim::SetNetworkLink()
{
    // The flag is stored before the lock is taken, so a script loaded at the same moment either
    // reads the new flag or has its dialect told by the call below.
    m_Network.store(true);
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Dialect) {
        m_Dialect->SetLink(true);
    }
}

// Starts the command port and, with "stream connection data", a second port for the frames. The
// stream thread starts last, when the data port is open and the answers that name it are set, so
// StreamDevice finds the right device from the first pass.
bool AsciiSensorSim::StartTcp(uint16_t port)
{
    StopStream();
    m_Network.store(true);
    bool dataConnection = false;
    uint16_t dataPort = 0;
    {
        // The lock ends with this block because SetEntry below takes it again. The connection
        // settings are therefore copied out rather than kept as pointers.
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_Dialect) {
            m_Dialect->SetLink(true);
        }
        const std::string* connection = m_Script.Find("stream", "connection");
        dataConnection = connection && *connection == "data";
        const std::string* fixed = m_Script.Find("stream", "handdataport");
        // A fixed data port counts in a run by hand alone; otherwise 0 is passed and the number in
        // use is read back through TcpPort.
        if (m_ByHand && fixed) {
            dataPort = uint16_t(std::strtoul(fixed->c_str(), nullptr, 10));
        }
    }
    bool started = m_Device.StartTcp(port);
    if (started && dataConnection) {
        started = m_DataDevice.StartTcp(dataPort);
        if (started) {
            // Answers may name the data port ("{DATAPORT}").
            const std::string port = std::to_string(m_DataDevice.TcpPort());
            SetEntry("answer", "DATAPORT", port);
            // The controller's own answer names the port its data go to.
            bool server = false;
            {
                std::lock_guard<std::mutex> lock(m_Lock);
                const std::string* transfer = m_Script.Find("answer", "MEASTRANSFER");
                // Tests the prefix, so a body that already carries a port is rewritten as well:
                // with data port 5000 it becomes "SERVER/TCP 5000". Another transfer mode stays
                // untouched.
                server = transfer && transfer->rfind("SERVER/TCP", 0) == 0;
            }
            if (server) {
                SetEntry("answer", "MEASTRANSFER", "SERVER/TCP " + port);
            }
        }
    }
    if (started) {
        StartStream();
    }
    return started;
}

// Applies "stream netenable <key> <value>" by overwriting the answer of that key, as if the output
// had been switched by command. The value runs to the end of the entry and may hold blanks; an
// entry without a blank changes nothing.
void AsciiSensorSim::SelectNetworkOutput()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const std::string* enable = m_Script.Find("stream", "netenable");
    if (!enable) {
        return;
    }
    const size_t blank = enable->find(' ');
    if (blank == std::string::npos) {
        return;
    }
    const std::string key = enable->substr(0, blank);
    const std::string value = enable->substr(blank + 1);
    m_Script.entries["answer"][key] = value;
}

// Call this after the script is loaded, because loading replaces the entries written here, and
// before StartTcp, which reads m_ByHand to choose the data port. An explicit "video every" keeps
// precedence over the hand rate.
void AsciiSensorSim::RunByHand()
{
    SetStreaming(true);
    std::lock_guard<std::mutex> lock(m_Lock);
    m_ByHand = true;
    const std::string* handRate = m_Script.Find("video", "handrate");
    if (handRate && !m_Script.Has("video", "every")) {
        m_Script.entries["video"]["persecond"] = *handRate;
    }
}

void AsciiSensorSim::Stop()
{
    // The flag falls before the devices stop, so that a stream thread released from its write
    // finds it cleared and leaves the loop; the join comes last.
    m_StreamRun.store(false);
    // The device's stop ends a write the stream may wait in.
    m_Device.Stop();
    m_DataDevice.Stop();
    StopStream();
}

// Needs the previous thread to be joined. StreamLoop counts from zero in a new thread, so
// m_FramesSent is reset to match.
void AsciiSensorSim::StartStream()
{
    m_FramesSent.store(0);
    m_StreamRun.store(true);
    m_StreamThread = std::thread(&AsciiSensorSim::StreamLoop, this);
}

// Does nothing more than clear the flag when no thread runs, so it can be called repeatedly. Do
// not call it with m_Lock held: the loop takes that lock, and the join would wait for ever.
void AsciiSensorSim::StopStream()
{
    m_StreamRun.store(false);
    if (m_StreamThread.joinable()) {
        m_StreamThread.join();
    }
}

// "words16" and "text16" share one kind, and a name not listed here falls back to Group4.
AsciiSensorSim::DollarKind AsciiSensorSim::DollarKindOf(const std::string& kind)
{
    if (kind == "group3") {
        return DollarKind::Group3;
    }
    if (kind == "words16" || kind == "text16") {
        return DollarKind::Words16;
    }
    if (kind == "packets") {
        return DollarKind::Packets;
    }
    if (kind == "group4signed") {
        return DollarKind::Group4Signed;
    }
    return DollarKind::Group4;
}

int32_t AsciiSensorSim::DollarStreamValue(const std::string& kind, uint64_t frame, int channel)
{
    return DollarStreamValue(DollarKindOf(kind), frame, channel);
}

// Each active pass works out how many frames are due, has the dialect build them under m_Lock and
// sends them after the lock is released, so commands can be answered while a write waits. The
// counter sent is the number of the next frame; it moves on after a successful send or when the
// port is out of tune, so frames of a failed send are built again under the same numbers.
void AsciiSensorSim::StreamLoop()
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point origin = Clock::now();
    uint64_t base = 0;
    double lastRate = -1.0;
    uint64_t sent = 0;
    auto pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    // Kept across batches: its storage is reused.
    std::string bytes;
    // Answers wait for the batch under way: a stream that fell behind (video
    // lines of kilobytes) catches up in batches of about this size.
    constexpr size_t kBatchBytes = 256 * 1024;
    // Unpaced, a batch of 1024 small frames (3 KB of single values) made
    // the sender's own calls the limit of a run; batches of about 64 KB
    // leave that to the reader.
    constexpr size_t kUnpacedBatchBytes = 64 * 1024;
    size_t frameBytes = 0;
    while (m_StreamRun.load()) {
        // Counted before m_Streaming is read: SettleStream relies on this order to know that a
        // pass counted after the switch has seen it.
        m_StreamPasses.fetch_add(1);
        // An idle stream asks the dialect for nothing: its rate costs a
        // script look-up every pass, and a simulator beside a measured run
        // must not take that run's cores.
        if (!m_Streaming.load()) {
            // No real rate is negative, so the next active pass sees a change and restarts the
            // pacing instead of making up for the idle time.
            lastRate = -1.0;
            pause(2);
            continue;
        }
        double rate = 0.0;
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            rate = m_Dialect ? m_Dialect->StreamRate(m_Script) : 0.0;
        }
        const bool paced = m_Paced.load();
        SensorDeviceSim& device = StreamDevice();
        if (!m_Streaming.load() || !device.HasPeer() || rate <= 0.0 || rate != lastRate) {
            // Pacing starts afresh whenever the stream (re)starts.
            origin = Clock::now();
            // Rebasing keeps a new rate from applying to time already spent. After 10 s at 100
            // frames a second, a change to 1000 without it would put the target at 10000 and
            // release 9000 frames at once.
            base = sent;
            lastRate = rate;
            if (!m_Streaming.load() || !device.HasPeer() || rate <= 0.0) {
                pause(2);
                continue;
            }
        }
        // For 3-byte frames this gives 65536 / 3 = 21845 frames a batch; from 64 bytes a frame
        // upwards it stays at 1024. Until a first batch has shown the frame size, 1024 is used.
        uint64_t due = !paced && frameBytes > 0 ? std::max<uint64_t>(1024, kUnpacedBatchBytes / frameBytes) : 1024;
        if (paced) {
            const double elapsed = std::chrono::duration<double>(Clock::now() - origin).count();
            // The target comes from the total time since origin, so rounding and late wake-ups do
            // not add up. At 1000 frames a second, 2.5 ms after origin the target is base + 2;
            // with one frame sent since then, one is due.
            const uint64_t target = base + uint64_t(std::floor(elapsed * rate));
            due = target > sent ? std::min<uint64_t>(target - sent, 4096) : 0;
        }
        const uint64_t limit = m_StreamLimit.load();
        // The limit is a total since the stream thread started, not per batch, and 0 means no
        // limit. With a limit of 5000 and 4500 sent, a batch of 1024 shrinks to 500.
        if (limit > 0) {
            due = sent < limit ? std::min(due, limit - sent) : 0;
        }
        if (due == 0) {
            pause(1);
            continue;
        }
        if (frameBytes > 0) {
            // Caps paced and unpaced batches alike: frames of 2048 bytes go out at most 128 at a
            // time. The lower bound of 1 lets a frame larger than the batch size still pass.
            due = std::min<uint64_t>(due, std::max<size_t>(1, kBatchBytes / frameBytes));
        }
        bytes.clear();
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Script.streamRate = rate;
            // Epoch times make sense for a paced stream alone. Origin, base and rate describe the
            // same line the pacing above uses, with origin given in microseconds after m_Epoch.
            m_Script.epoch = paced && m_HasEpoch.load();
            if (m_Script.epoch) {
                m_Script.epochOriginUs = std::chrono::duration<double, std::micro>(origin - m_Epoch).count();
                m_Script.epochBase = base;
                m_Script.epochRate = rate;
            }
            if (m_Dialect) {
                m_Dialect->StreamFrames(m_Script, sent, int(due), bytes);
            }
        }
        if (bytes.empty()) {
            pause(2);
            continue;
        }
        // Rounded up, so a batch with fewer bytes than frames still gives 1 and the divisions
        // above never see zero.
        frameBytes = (bytes.size() + due - 1) / due;
        // InTune takes m_Lock itself, which is why it stands outside the locked block. The counter
        // moves on although nothing is sent, as a sensor keeps measuring while its line is
        // unreadable.
        if (!InTune()) {
            // The driver's port is at another rate: nothing readable arrives.
            sent += due;
            m_FramesSent.store(sent);
            continue;
        }
        int drop = m_DropPending.load();
        // Takes one from the pending drops without losing a request added meanwhile: a failed
        // exchange reloads drop, and the loop ends at zero or after one successful decrement.
        while (drop > 0 && !m_DropPending.compare_exchange_weak(drop, drop - 1)) {
        }
        if (drop > 0 && bytes.size() > 2) {
            // Takes out the third byte of the batch, so the reader meets a gap in the middle of
            // the data.
            bytes.erase(2, 1);
        }
        if (!device.Send(bytes)) {
            pause(2);
            continue;
        }
        sent += due;
        m_FramesSent.store(sent);
    }
}

// Waits until a change of the streaming switch has taken effect; call it after the switch. A
// stream that does not run counts as settled, and false means the time ran out first.
bool AsciiSensorSim::SettleStream(int timeoutMs) const
{
    // A pass that begins after the switch sees it and sends nothing; the
    // one under way when it came has ended once the next one begins.
    const uint64_t seen = m_StreamPasses.load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_StreamRun.load() && m_StreamPasses.load() < seen + 1) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void AsciiSensorSim::SetEpoch(std::chrono::steady_clock::time_point start)
{
    // m_Epoch is written under the lock because StreamLoop reads it there, and the flag is raised
    // after it has its value.
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Epoch = start;
    m_HasEpoch.store(true);
}

std::string AsciiSensorSim::ModelScriptPath(const std::string& typeName)
{
    return NivoraSim::SimDataFolder(NIVORA_ASCII_SIM_MODELS, "ascii/models") + "/" + typeName + ".txt";
}

namespace {

// A script's text with each "include FILE" line replaced by that file's
// lines (FILE relative to the including script), so that models share the
// answers of the commands their families have in common.
bool ReadScriptWithIncludes(const std::string& path, int depth, std::string& text, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot be read";
        return false;
    }
    // The depth limit also ends a script that includes itself.
    if (depth > 8) {
        error = path + ": includes nest too deep";
        return false;
    }
    const size_t slash = path.rfind('/');
    // Keeps the slash, so it can be put straight before a relative name; without a slash in the
    // path it is empty and the name is used as it is.
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string raw;
    while (std::getline(file, raw)) {
        std::string directive;
        std::string rest;
        SplitWord(TrimLineEnd(raw), directive, rest);
        if (directive == "include" && !rest.empty()) {
            if (!ReadScriptWithIncludes(rest[0] == '/' ? rest : folder + rest, depth + 1, text, error)) {
                return false;
            }
            continue;
        }
        text += raw;
        text += '\n';
    }
    return true;
}

}  // namespace

// The text is loaded after the includes are expanded, so the line number in an error counts lines
// of the expanded text, while the path is that of the outer script. error may be null.
bool AsciiSensorSim::LoadScriptFile(const std::string& path, std::string* error)
{
    std::string text;
    std::string reason;
    if (!ReadScriptWithIncludes(path, 0, text, reason)) {
        if (error) {
            *error = reason;
        }
        return false;
    }
    if (!LoadScriptText(text, &reason)) {
        if (error) {
            *error = path + ":" + reason;
        }
        return false;
    }
    return true;
}

// Parses into a local script and dialect and swaps them in after the last line has passed, so a
// faulty script leaves the running model as it was. On failure error receives "<line>: <reason>".
bool AsciiSensorSim::LoadScriptText(const std::string& text, std::string* error)
{
    AsciiScript script;
    std::unique_ptr<AsciiDialect> dialect;
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    auto fail = [&](const std::string& why) {
        if (error) {
            *error = std::to_string(number) + ": " + why;
        }
        return false;
    };
    while (std::getline(lines, raw)) {
        ++number;
        const std::string line = TrimLineEnd(raw);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::string directive;
        std::string rest;
        SplitWord(line, directive, rest);
        // Comes before the check for a dialect, as do name, escape and terminator below: these
        // four may open a script, while other directives need the dialect to judge them.
        if (directive == "dialect") {
            dialect = MakeAsciiDialect(rest);
            if (!dialect) {
                return fail("unknown dialect '" + rest + "'");
            }
            script.dialect = rest;
            continue;
        }
        if (directive == "name") {
            script.name = SerialDeviceSim::Unescape(rest);
            continue;
        }
        if (directive == "escape") {
            script.escape = SerialDeviceSim::Unescape(rest);
            continue;
        }
        if (directive == "terminator") {
            script.terminator = SerialDeviceSim::Unescape(rest);
            if (script.terminator.empty()) {
                return fail("empty terminator");
            }
            continue;
        }
        if (!dialect) {
            return fail("'dialect' must come first");
        }
        if (!IsCommonDirective(directive) && !dialect->KnowsDirective(directive)) {
            return fail("directive '" + directive + "' unknown to dialect " + script.dialect);
        }
        std::string key;
        std::string value;
        // A key of several words ("MEASSETTINGS LIST") is written in quotes.
        const size_t closing = rest.size() > 1 && rest[0] == '"' ? rest.find('"', 1) : std::string::npos;
        if (closing != std::string::npos) {
            key = rest.substr(1, closing - 1);
            value = rest.substr(closing + 1);
            while (!value.empty() && value[0] == ' ') {
                value.erase(0, 1);
            }
        } else {
            SplitWord(rest, key, value);
        }
        if (key.empty()) {
            return fail("directive '" + directive + "' without a key");
        }
        // A repeated directive and key overwrites the earlier value.
        script.entries[directive][key] = SerialDeviceSim::Unescape(value);
    }
    if (!dialect) {
        return fail("no dialect");
    }
    // The device's settings are set outside m_Lock: the device thread holds
    // its own lock while it asks Handle (which takes m_Lock) for an answer.
    const std::string terminator = script.terminator;
    const std::string escape = script.escape;
    const std::string name = script.name;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Script = std::move(script);
        m_Dialect = std::move(dialect);
        // The new dialect knows nothing of an earlier SetNetworkLink or Start call, so the link
        // kind is passed on here. Streaming begins switched on unless the script says "stream
        // start off".
        m_Dialect->SetLink(m_Network.load());
        const std::string* start = m_Script.Find("stream", "start");
        m_Streaming.store(!start || *start != "off");
    }
    m_Device.SetTerminator(terminator);
    m_Device.SetSingleByteCommands(escape);
    m_Device.SetName(name);
    return true;
}

void AsciiSensorSim::SetEntry(const std::string& directive, const std::string& key, const std::string& rest)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Script.entries[directive][key] = rest;
}

void AsciiSensorSim::RemoveEntry(const std::string& directive, const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const auto d = m_Script.entries.find(directive);
    if (d != m_Script.entries.end()) {
        d->second.erase(key);
    }
}

// An absent key and an empty body both give an empty string.
std::string AsciiSensorSim::Body(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const std::string* body = m_Script.Find("answer", key);
    return body ? *body : std::string();
}

std::map<std::string, std::string> AsciiSensorSim::Answers() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const auto found = m_Script.entries.find("answer");
    return found == m_Script.entries.end() ? std::map<std::string, std::string>() : found->second;
}

std::map<std::string, std::string> AsciiSensorSim::Entries() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    std::map<std::string, std::string> all;
    for (const auto& directive : m_Script.entries) {
        for (const auto& entry : directive.second) {
            // The first blank separates the parts unambiguously even when the key holds blanks,
            // because a directive is a single word.
            all[directive.first + " " + entry.first] = entry.second;
        }
    }
    return all;
}

// Fills a page from its "web" entry, replacing {KEY} by the current answer of KEY. Inserted text
// is not searched again. For an unknown path the result is false and page keeps its content.
bool AsciiSensorSim::WebPage(const std::string& path, std::string& page) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const std::string* body = m_Script.Find("web", path);
    if (!body) {
        return false;
    }
    page.clear();
    size_t at = 0;
    while (at < body->size()) {
        const size_t open = body->find('{', at);
        const size_t close = open == std::string::npos ? std::string::npos : body->find('}', open);
        const std::string* value =
            close == std::string::npos ? nullptr : m_Script.Find("answer", body->substr(open + 1, close - open - 1));
        // In {"t":"{UNIT}"} the first brace reaches to the first closing one, and "t":"{UNIT is no
        // key. So that single brace is copied and the search resumes right behind it, where {UNIT}
        // is found and replaced.
        if (!value) {
            // Not a key: JSON braces stay as they are.
            const size_t next = open == std::string::npos ? body->size() : open + 1;
            page += body->substr(at, next - at);
            at = next;
            continue;
        }
        page += body->substr(at, open - at) + *value;
        at = close + 1;
    }
    return true;
}

uint16_t AsciiSensorSim::WebPort() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const std::string* port = m_Script.Find("web", "port");
    return port ? uint16_t(std::strtoul(port->c_str(), nullptr, 10)) : 0;
}

std::string AsciiSensorSim::Name() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Script.name;
}

int AsciiSensorSim::DeviceBaudrate() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Dialect ? m_Dialect->DeviceBaudrate(m_Script) : 0;
}

// An unknown rate on either side, 0 or less, counts as in tune. It takes m_Lock through
// DeviceBaudrate, so do not call it with the lock held.
bool AsciiSensorSim::InTune() const
{
    const int device = DeviceBaudrate();
    const int port = PortBaudrate();
    return device <= 0 || port <= 0 || device == port;
}

int AsciiScript::HoldMs(const std::string& line) const
{
    const auto holds = entries.find("hold");
    if (holds == entries.end()) {
        return 0;
    }
    // Leading line feeds and dollar signs are stripped, so keys are written without them.
    std::string text = line;
    while (!text.empty() && (text[0] == '\n' || text[0] == '$')) {
        text.erase(0, 1);
    }
    // Keys are tried in sorted order and the first match decides: with both "SLOW" and "SLOW 1"
    // present, the line "SLOW 1" gets the hold of "SLOW".
    for (const auto& hold : holds->second) {
        const std::string& key = hold.first;
        if (text.compare(0, key.size(), key) != 0) {
            continue;
        }
        // The whole keyword: "SLOW" holds "SLOW 1", not "SLOWER".
        const char next = text.size() > key.size() ? text[key.size()] : ' ';
        if (next == ' ' || next == '\r' || next == '\n') {
            return std::atoi(hold.second.c_str());
        }
    }
    return 0;
}

size_t AsciiSensorSim::CommandLength(const std::string& pending) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Dialect ? m_Dialect->CommandLength(m_Script, pending) : size_t(0);
}

// Builds frames by number without sending them; the stream thread's counter and m_FramesSent do
// not move.
std::string AsciiSensorSim::StreamBytes(uint64_t first, int count)
{
    std::string bytes;
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Dialect) {
        m_Dialect->StreamFrames(m_Script, first, count, bytes);
    }
    return bytes;
}

std::string AsciiSensorSim::Terminator() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Script.terminator;
}

// False means that the sensor stays silent: no script is loaded, the baud rates differ, or the
// dialect gives no answer.
bool AsciiSensorSim::Handle(const std::string& line, std::string& answer)
{
    const int port = PortBaudrate();
    int holdMs = 0;
    bool answered = false;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (!m_Dialect) {
            return false;
        }
        // Compared here rather than through InTune, which would take m_Lock a second time and
        // block.
        const int device = m_Dialect->DeviceBaudrate(m_Script);
        if (device > 0 && port > 0 && device != port) {
            return false;
        }
        answered = m_Dialect->Answer(m_Script, line, answer);
        holdMs = m_Script.HoldMs(line);
    }
    // A device that takes its time: the stream goes on meanwhile.
    if (answered && holdMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    }
    return answered;
}

// StreamRate counts stream units, so it is multiplied by the frames a unit holds: 100 units a
// second of 8 frames give 800. HostedStreamRate returns the unit rate without this factor.
double AsciiSensorSim::ScheduledFrameRate() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_Dialect || !m_Streaming.load()) {
        return 0.0;
    }
    return m_Dialect->StreamRate(m_Script) * m_Dialect->FramesPerUnit(m_Script);
}

double AsciiSensorSim::FramesPerUnit() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Dialect ? m_Dialect->FramesPerUnit(m_Script) : 1.0;
}

double AsciiSensorSim::HostedStreamRate() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Dialect && m_Streaming.load() ? m_Dialect->StreamRate(m_Script) : 0.0;
}

void AsciiSensorSim::HostedStreamFrames(uint64_t first, int count, std::string& out)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // Cleared first, so epoch values from an earlier call do not carry over when ticks are off or
    // the rate is zero.
    m_Script.epoch = false;
    if (m_HostedTick.load() && m_Dialect) {
        const double rate = m_Dialect->StreamRate(m_Script);
        if (rate > 0.0) {
            m_Script.epoch = true;
            // With origin and base at zero, frame n lies n / rate seconds after the epoch: at 1000
            // a second, frame 500 stands at 0.5 s.
            m_Script.epochOriginUs = 0.0;
            m_Script.epochBase = 0;
            m_Script.epochRate = rate;
        }
    }
    if (m_Dialect) {
        m_Dialect->StreamFrames(m_Script, first, count, out);
    }
}

}  // namespace NivoraSim
