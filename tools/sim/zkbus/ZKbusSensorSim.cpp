/*
 * Acts as a bus sensor at the far end of a pseudo terminal, answering a master's telegrams from
 * block images held in memory. Run, on its own thread, reads bytes, HandleInput cuts them into
 * requests, HandleRequest builds the answer and Send writes it; StreamDue sends measured blocks
 * unasked while streaming is on. Images, rates, addresses, faults and schedules are shared with
 * the calling threads under m_Lock. The mutex is not recursive: methods ending in Locked, as well
 * as TakeFault and StoreWrite, expect it held, while Send, AfterWrite and DriverRateMatches take
 * it themselves. Settings survive Start, which resets the request log, counters and pacing.
 */
#include "ZKbusSensorSim.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sstream>
#include <sys/eventfd.h>
#include <unistd.h>

namespace NivoraSim {

namespace {

using Clock = std::chrono::steady_clock;

// Start bytes of the two telegram forms (fixed six bytes, and variable length), the end byte, the
// one-byte acknowledgement and the broadcast address.
constexpr uint8_t kSd1 = 0x10;
constexpr uint8_t kSd2 = 0x68;
constexpr uint8_t kEnd = 0x16;
constexpr uint8_t kAck = 0xE5;
constexpr uint8_t kBroadcast = 0x7F;
// Data bytes an answer carries at most (LE is one byte).
constexpr size_t kMaxAnswerData = 246;
// One less than above because a paged answer also repeats the page: 3 bytes DA SA FC, 7 body bytes
// and 245 data bytes make 255, the largest LE.
constexpr size_t kMaxPageAnswerData = 245;
// Received bytes kept while they make no telegram.
constexpr size_t kInboxLimit = 64 * 1024;

// The steady clock does not jump when the system time is set, so schedules and latencies built on
// these values stay consistent.
double NowMs()
{
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

// Checksum modulo 256. Callers pass the range from DA up to the byte before the checksum.
uint8_t Sum(const uint8_t* p, size_t n)
{
    uint8_t s = 0;
    for (size_t i = 0; i < n; ++i) {
        s = uint8_t(s + p[i]);
    }
    return s;
}

// The checksum covers DA, SA and FC: 01h, 02h and 10h give 13h.
std::vector<uint8_t> MakeSd1(uint8_t da, uint8_t sa, uint8_t fc)
{
    std::vector<uint8_t> t{kSd1, da, sa, fc, 0, kEnd};
    t[4] = Sum(t.data() + 1, 3);
    return t;
}

// 68h LE LE 68h DA SA FC rest... FCS 16h.
std::vector<uint8_t> MakeSd2(uint8_t da, uint8_t sa, uint8_t fc, const std::vector<uint8_t>& rest)
{
    // LE counts DA, SA and FC as well as the rest. It is sent as one byte, so rest may hold at
    // most 252 bytes.
    const size_t le = 3 + rest.size();
    std::vector<uint8_t> t;
    t.reserve(le + 6);
    t.push_back(kSd2);
    t.push_back(uint8_t(le));
    t.push_back(uint8_t(le));
    t.push_back(kSd2);
    t.push_back(da);
    t.push_back(sa);
    t.push_back(fc);
    for (uint8_t b : rest) {
        t.push_back(b);
    }
    // The sum starts at index 4, behind the four header bytes, and runs over exactly LE bytes.
    t.push_back(Sum(t.data() + 4, le));
    t.push_back(kEnd);
    return t;
}

// Bytes one measured value takes in a block, looked up by format code; format 5 takes four. An
// unknown format gives 0, so its entry adds no bytes to the block.
uint8_t MeasSize(uint8_t format)
{
    static const uint8_t kSizes[] = {1, 1, 2, 2, 4, 4, 8, 8, 4, 8, 1, 1};
    return format < sizeof(kSizes) ? kSizes[format] : 0;
}

// Appends the low width bytes of v, lowest first: 0102h with width 2 becomes 02 01. Higher bits
// are cut off, which makes counters wrap; width 0 adds nothing. The shift is defined for widths up
// to 8.
void PutLittleEndian(std::vector<uint8_t>& out, uint64_t v, size_t width)
{
    for (size_t k = 0; k < width; ++k) {
        out.push_back(uint8_t(v >> (8 * k)));
    }
}

// Reads hexadecimal words to the end of the line or to a word starting with '#'. No words at all
// is a success with nothing added; after a failure, out keeps the bytes read before the bad word.
bool ParseHexBytes(std::istringstream& in, std::vector<uint8_t>& out)
{
    std::string word;
    while (in >> word) {
        if (word[0] == '#') {
            break;
        }
        char* end = nullptr;
        const unsigned long v = std::strtoul(word.c_str(), &end, 16);
        // strtoul stops at the first character it cannot use, so anything left over, as in "1G",
        // marks a bad word.
        if (!end || *end != '\0' || v > 255) {
            return false;
        }
        out.push_back(uint8_t(v));
    }
    return true;
}

}  // namespace

// The descriptor is non-blocking so that the loops draining it end once the counter is read. If it
// cannot be made, Start refuses to run.
ZKbusSensorSim::ZKbusSensorSim() : m_WakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

ZKbusSensorSim::~ZKbusSensorSim()
{
    // The thread polls m_WakeFd, so it has to be joined before the descriptor is closed.
    Kill();
    if (m_WakeFd >= 0) {
        close(m_WakeFd);
    }
}

// Reads a block map line by line. A line starting in the first column is a directive or a new
// block, an indented one continues the last block. Lines before a bad one have already taken
// effect when this returns false. The lock is taken per line because the setters called here lock
// for themselves.
bool ZKbusSensorSim::LoadText(const std::string& text, std::string* error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    Key current{0, 0};
    bool haveCurrent = false;
    auto fail = [&](const char* what) {
        if (error) {
            *error = "line " + std::to_string(number) + ": " + what;
        }
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        // Text with CR LF line ends leaves a CR behind getline, which would otherwise spoil the
        // last word.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') {
            continue;
        }
        std::istringstream in(line);
        // Directives leave current untouched, so an indented line after one still extends the
        // block named last.
        if (first > 0) {
            if (!haveCurrent) {
                return fail("continuation without a block");
            }
            std::vector<uint8_t> bytes;
            if (!ParseHexBytes(in, bytes)) {
                return fail("bad byte");
            }
            std::lock_guard<std::mutex> lock(m_Lock);
            std::vector<uint8_t>& block = m_Blocks[current];
            block.insert(block.end(), bytes.begin(), bytes.end());
            continue;
        }
        std::string word;
        in >> word;
        // Both numbers are decimal, unlike block indices and data bytes.
        if (word == "address" || word == "baudrate") {
            int value = 0;
            if (!(in >> value)) {
                return fail("number expected");
            }
            std::lock_guard<std::mutex> lock(m_Lock);
            if (word == "address") {
                m_Address = uint8_t(value);
            } else {
                m_LineRate = value;
            }
            continue;
        }
        if (word == "ident") {
            std::vector<uint8_t> bytes;
            if (!ParseHexBytes(in, bytes)) {
                return fail("bad byte");
            }
            SetIdent(bytes);
            continue;
        }
        // The block index is hexadecimal, page and offset are decimal; the remaining words are the
        // bytes the sensor puts there.
        if (word == "rounded") {
            std::string index;
            int page = 0;
            int offset = 0;
            std::vector<uint8_t> bytes;
            if (!(in >> index >> page >> offset) || !ParseHexBytes(in, bytes)) {
                return fail("rounded <index> <page> <offset> <bytes> expected");
            }
            SetRounded(uint8_t(std::strtoul(index.c_str(), nullptr, 16)), uint8_t(page), offset, bytes);
            continue;
        }
        if (word == "wave") {
            int entry = 0;
            long long low = 0;
            long long high = 0;
            long long step = 0;
            // Equal limits are allowed and give a constant value. A high below low would make the
            // span in MeasureBlockLocked wrap around, and a step of zero would not move.
            if (!(in >> entry >> low >> high >> step) || entry < 0 || high < low || step <= 0) {
                return fail("wave <entry> <low> <high> <step> expected");
            }
            SetMeasureWave(entry, low, high, step);
            continue;
        }
        // Index and value are hexadecimal; page, offset and target are decimal.
        if (word == "select") {
            std::string index;
            std::string value;
            int page = 0;
            int offset = 0;
            int target = 0;
            std::vector<uint8_t> bytes;
            if (!(in >> index >> page >> offset >> value >> target) || !ParseHexBytes(in, bytes) || offset < 0 ||
                target < 0) {
                return fail("select <index> <page> <offset> <value> <target> <bytes> expected");
            }
            SetSelected(uint8_t(std::strtoul(index.c_str(), nullptr, 16)), uint8_t(page), offset,
                        uint8_t(std::strtoul(value.c_str(), nullptr, 16)), target, bytes);
            continue;
        }
        if (word == "signals") {
            std::string index;
            std::string valueConf;
            int page = 0;
            int offset = 0;
            int count = 0;
            if (!(in >> index >> page >> offset >> count >> valueConf) || offset < 0 || count <= 0) {
                return fail("signals <index> <page> <offset> <count> <value configuration> expected");
            }
            std::lock_guard<std::mutex> lock(m_Lock);
            // The list is just noted here. It is applied at the end of the text, so the blocks and
            // signal entries it refers to may come later.
            m_HasSignalList = true;
            m_SignalList.block = Key(uint8_t(std::strtoul(index.c_str(), nullptr, 16)), uint8_t(page));
            m_SignalList.offset = offset;
            m_SignalList.count = count;
            m_SignalList.valueConf = uint8_t(std::strtoul(valueConf.c_str(), nullptr, 16));
            continue;
        }
        if (word == "signal") {
            int signal = 0;
            std::vector<uint8_t> bytes;
            // Twelve bytes is the size of one entry in a value configuration. Signal 0 is refused
            // because a zero in the list stands for an empty place.
            if (!(in >> signal) || signal <= 0 || signal > 255 || !ParseHexBytes(in, bytes) || bytes.size() != 12) {
                return fail("signal <number> <12 entry bytes> expected");
            }
            std::lock_guard<std::mutex> lock(m_Lock);
            m_SignalList.entries[signal] = bytes;
            continue;
        }
        char* end = nullptr;
        // Any other first word has to be a block index: "20 1 03 01" sets page 1 of block 20h to
        // the bytes 03 01.
        const unsigned long index = std::strtoul(word.c_str(), &end, 16);
        int page = 0;
        if (!end || *end != '\0' || index > 255 || !(in >> page) || page < 0 || page > 255) {
            return fail("<index> <page> <bytes> expected");
        }
        std::vector<uint8_t> bytes;
        if (!ParseHexBytes(in, bytes)) {
            return fail("bad byte");
        }
        current = Key(uint8_t(index), uint8_t(page));
        haveCurrent = true;
        // Replaces an image loaded earlier under the same index and page; continuation lines then
        // append to the new one.
        SetBlock(current.first, current.second, bytes);
    }
    std::lock_guard<std::mutex> lock(m_Lock);
    // Done once after the last line, when the list, its value configuration and the signal entries
    // are all present, whatever their order in the text.
    SelectSignalsLocked();
    return true;
}

// Rebuilds the value configuration from the signal list: the eight fixed bytes, then the entry of
// each listed signal in list order. With count 4, list bytes 3, 0, 7, 3 and entries for 3 and 7,
// the result is three entries (3, 7, 3), 44 bytes, and a count byte of 3. Does nothing while the
// list or the value configuration is absent. The caller holds m_Lock.
void ZKbusSensorSim::SelectSignalsLocked()
{
    if (!m_HasSignalList) {
        return;
    }
    const auto list = m_Blocks.find(m_SignalList.block);
    const auto vc = m_Blocks.find(Key(m_SignalList.valueConf, 1));
    // The fixed part of a value configuration: eight bytes, the count at 5.
    if (list == m_Blocks.end() || vc == m_Blocks.end() || vc->second.size() < 8) {
        return;
    }
    std::vector<uint8_t> image(vc->second.begin(), vc->second.begin() + 8);
    uint8_t count = 0;
    for (int i = 0; i < m_SignalList.count; ++i) {
        const size_t at = size_t(m_SignalList.offset + i);
        // A list block shorter than the configured count ends the list early.
        if (at >= list->second.size()) {
            break;
        }
        const auto entry = m_SignalList.entries.find(list->second[at]);
        // Empty places and signals without an entry are skipped without leaving a gap. Fixed
        // values and waves are keyed by the resulting entry position, not by signal number.
        if (list->second[at] == 0 || entry == m_SignalList.entries.end()) {
            continue;
        }
        image.insert(image.end(), entry->second.begin(), entry->second.end());
        ++count;
    }
    image[5] = count;
    vc->second = image;
}

// Hands the whole file to LoadText in one piece, so line numbers in its errors are those of the
// file.
bool ZKbusSensorSim::LoadFile(const std::string& path, std::string* error)
{
    std::ifstream file(path);
    if (!file) {
        if (error) {
            *error = "cannot open " + path;
        }
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    return LoadText(text.str(), error);
}

// Replaces the image as it is. Unlike a write over the bus, it applies no rounding or selection
// rules and does not rebuild the signal selection.
void ZKbusSensorSim::SetBlock(uint8_t index, uint8_t page, const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Blocks[Key(index, page)] = bytes;
}

void ZKbusSensorSim::RemoveBlock(uint8_t index, uint8_t page)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Blocks.erase(Key(index, page));
}

// Returns a copy, so the caller can read it while the device thread goes on changing the block. An
// absent block and an empty one look the same.
std::vector<uint8_t> ZKbusSensorSim::Block(uint8_t index, uint8_t page) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    auto it = m_Blocks.find(Key(index, page));
    return it == m_Blocks.end() ? std::vector<uint8_t>() : it->second;
}

// Adds a rule and keeps earlier ones for the block. StoreWrite puts these bytes at offset whenever
// a write covers that offset, so a later read returns them instead of what was written.
void ZKbusSensorSim::SetRounded(uint8_t index, uint8_t page, int offset, const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Rounded[Key(index, page)].push_back(Rounded{offset, bytes});
}

// Adds a rule: when a write covers offset and leaves value there, StoreWrite copies bytes to
// target in the same block.
void ZKbusSensorSim::SetSelected(uint8_t index, uint8_t page, int offset, uint8_t value, int target,
                                 const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Selected[Key(index, page)].push_back(Selected{offset, value, target, bytes});
}

void ZKbusSensorSim::SetIdent(const std::vector<uint8_t>& data)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Ident = data;
}

void ZKbusSensorSim::SetAddress(uint8_t address)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Address = address;
}

// With zero or more, status requests to any destination are answered, with this address as the
// source. A negative value brings back the answer under the sensor's own address and for that
// address alone.
void ZKbusSensorSim::SetStatusSource(int address)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_StatusSource = address;
}

uint8_t ZKbusSensorSim::Address() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Address;
}

void ZKbusSensorSim::SetLineRate(int baudrate)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_LineRate = baudrate;
}

int ZKbusSensorSim::LineRate() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_LineRate;
}

// Decides whether a baud rate written to block 60h applies before the write is answered or waits
// for a command in block B0h.
void ZKbusSensorSim::SetBaudrateSwitch(BaudrateSwitch mode)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_BaudrateSwitch = mode;
}

// Pacing has two effects: polled blocks become due by the measuring clock, and Send spreads a
// telegram over the time it takes on the line.
void ZKbusSensorSim::SetPaced(bool paced)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Paced = paced;
}

// Faults are searched in the order added, so of two that match a request the earlier one is used
// first.
void ZKbusSensorSim::AddFault(const Fault& fault)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Faults.push_back(fault);
}

void ZKbusSensorSim::ClearFaults()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Faults.clear();
}

// A negative period means it is worked out from blocks 60h and 70h; zero sends as fast as the loop
// allows.
void ZKbusSensorSim::SetStreamPeriod(double ms)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_StreamPeriodMs = ms;
}

// Zero switches this off. Negative input becomes zero, because StreamDue divides by the number.
void ZKbusSensorSim::SetStrayByteEvery(int n)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_StrayEvery = std::max(n, 0);
}

void ZKbusSensorSim::SetBusyTelegramEvery(int n)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_BusyEvery = std::max(n, 0);
}

void ZKbusSensorSim::SetDamagedTelegramEvery(int n)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_DamagedEvery = std::max(n, 0);
}

// The key is the entry's position in the value configuration, from 0. A fixed value takes
// precedence over a wave on the same entry.
void ZKbusSensorSim::SetMeasureValue(int entry, uint64_t rawBits)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_MeasureValues[entry] = rawBits;
}

void ZKbusSensorSim::SetMeasureWave(int entry, int64_t low, int64_t high, int64_t step)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_MeasureWaves[entry] = Wave{low, high, step};
}

void ZKbusSensorSim::SetState(uint32_t state)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_State = state;
}

// Master address and first due time are set before the flag, so the thread cannot stream with old
// ones. Wake ends a poll that may still have up to 20 ms to wait.
void ZKbusSensorSim::StartStreaming(uint8_t master)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_StreamMaster = master;
        m_AwaitingAck = false;
        m_NextStreamMs = NowMs();
    }
    m_Streaming.store(true);
    Wake();
}

// Zero means no limit. The count it is compared with runs from Start, not from StartStreaming, so
// telegrams streamed earlier in the same run count too.
void ZKbusSensorSim::SetStreamLimit(uint64_t telegrams)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_StreamLimit = telegrams;
}

std::vector<double> ZKbusSensorSim::AcknowledgeLatencies() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_AckLatencies;
}

std::string ZKbusSensorSim::PortPath() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_PortPath;
}

std::vector<ZKbusSensorSim::Request> ZKbusSensorSim::Requests() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Requests;
}

void ZKbusSensorSim::ClearRequests()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Requests.clear();
}

// Works on the copy Requests returns and must not take m_Lock itself, since Requests does.
std::vector<ZKbusSensorSim::Request> ZKbusSensorSim::RequestsOf(Service service) const
{
    std::vector<Request> out;
    for (const Request& r : Requests()) {
        if (r.service == service) {
            out.push_back(r);
        }
    }
    return out;
}

// Ends a previous run first, then opens the terminal, resets the counters and starts the thread.
// m_Running has to be true before the thread exists, or Run would leave its loop at once.
bool ZKbusSensorSim::Start()
{
    Kill();
    if (m_WakeFd < 0 || !m_Pty.Open()) {
        return false;
    }
    uint64_t drained = 0;
    // A wake-up left over from Kill would end the first poll early. Reading resets the counter,
    // and the next read fails because the descriptor is non-blocking.
    while (read(m_WakeFd, &drained, sizeof(drained)) > 0) {
    }
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_PortPath = m_Pty.SlavePath();
        m_Requests.clear();
        m_AwaitingAck = false;
        m_BlocksMade = 0;
        m_PaceEpochMs = -1.0;
        m_AckLatencies.clear();
    }
    m_Streaming.store(false);
    m_Streamed.store(0);
    m_Acks.store(0);
    m_Running.store(true);
    m_Thread = std::thread(&ZKbusSensorSim::Run, this);
    return true;
}

// Can be called repeatedly or without a Start. The order matters: clear the flag, wake the poll,
// join, and only then close the terminal the thread reads from. It must not be called on the
// device thread, which cannot join itself.
void ZKbusSensorSim::Kill()
{
    if (m_Running.exchange(false)) {
        Wake();
    }
    if (m_Thread.joinable()) {
        m_Thread.join();
    }
    m_Pty.Close();
    m_Streaming.store(false);
    std::lock_guard<std::mutex> lock(m_Lock);
    m_PortPath.clear();
}

void ZKbusSensorSim::Wake()
{
    const uint64_t one = 1;
    if (m_WakeFd >= 0) {
        // The result may be ignored: when the counter is too full to add to, the descriptor is
        // readable already and poll returns anyway.
        ssize_t ignored = write(m_WakeFd, &one, sizeof(one));
        (void)ignored;
    }
}

// The rate the program has set on its side of the terminal, or 0 when the line settings cannot be
// read.
int ZKbusSensorSim::DriverLineRate() const
{
    Platform::SerialDcb dcb;
    return m_Pty.SlaveLine(dcb) ? int(dcb.BaudRate) : 0;
}

// Content of code memory nobody has written, computed from the address so that it is the same on
// each read. Address 0102h gives 070Eh xor 01h, cut to 0Fh.
uint8_t ZKbusSensorSim::CodeByte(uint32_t address)
{
    return uint8_t((address * 7u) ^ (address >> 8));
}

// Bytes written by SetCode or through block F8h come first; the computed pattern fills the rest.
std::vector<uint8_t> ZKbusSensorSim::Code(uint32_t address, size_t length) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    std::vector<uint8_t> out;
    for (size_t i = 0; i < length; ++i) {
        const uint32_t a = address + uint32_t(i);
        const auto it = m_Code.find(a);
        out.push_back(it == m_Code.end() ? CodeByte(a) : it->second);
    }
    return out;
}

void ZKbusSensorSim::SetCode(uint32_t address, const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    for (size_t i = 0; i < bytes.size(); ++i) {
        m_Code[address + uint32_t(i)] = bytes[i];
    }
}

// Settings that cannot be read count as a match, so requests are still answered then. Takes
// m_Lock, so the caller must not hold it.
bool ZKbusSensorSim::DriverRateMatches()
{
    Platform::SerialDcb dcb;
    if (!m_Pty.SlaveLine(dcb)) {
        return true;
    }
    std::lock_guard<std::mutex> lock(m_Lock);
    return int(dcb.BaudRate) == m_LineRate;
}

// The device thread: wait for input, a wake-up or the next due telegram, then handle input, then
// stream. The inbox keeps the unfinished tail of a telegram between passes.
void ZKbusSensorSim::Run()
{
    // The rate of a telegram is judged when it is read: a device that is
    // late to read it, on a busy machine, would take it for one sent at the
    // rate the driver went back to. Where real-time scheduling is refused
    // the device runs as any thread; it only ever waits in poll.
    sched_param realTime{};
    realTime.sched_priority = 1;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &realTime);
    std::vector<uint8_t> inbox;
    uint8_t chunk[4096];
    while (m_Running.load()) {
        // At most 20 ms, shortened while a streamed telegram is due sooner. Fractions are cut off,
        // so in the last millisecond poll returns at once and the loop turns until the time is
        // reached. While an acknowledgement is awaited the due time does not matter.
        int waitMs = 20;
        if (m_Streaming.load()) {
            std::lock_guard<std::mutex> lock(m_Lock);
            if (!m_AwaitingAck) {
                waitMs = int(std::max(0.0, std::min(20.0, m_NextStreamMs - NowMs())));
            }
        }
        pollfd fds[2] = {{m_Pty.Master(), POLLIN, 0}, {m_WakeFd, POLLIN, 0}};
        const int ready = poll(fds, 2, waitMs);
        if (ready < 0) {
            // After a failed poll, for example one interrupted by a signal, the revents fields say
            // nothing usable.
            continue;
        }
        if (fds[1].revents & POLLIN) {
            uint64_t drained = 0;
            while (read(m_WakeFd, &drained, sizeof(drained)) > 0) {
            }
        }
        if (fds[0].revents & POLLIN) {
            // Empties the terminal before parsing; the loop relies on read returning zero or an
            // error once nothing is waiting.
            for (;;) {
                const ssize_t n = read(m_Pty.Master(), chunk, sizeof(chunk));
                if (n <= 0) {
                    break;
                }
                inbox.insert(inbox.end(), chunk, chunk + n);
            }
            const size_t used = HandleInput(inbox);
            inbox.erase(inbox.begin(), inbox.begin() + long(used));
            if (inbox.size() > kInboxLimit) {
                inbox.clear();
            }
        }
        // Runs after the input, so an acknowledgement read in this pass already releases the next
        // telegram.
        StreamDue();
    }
}

// Returns how many bytes are done with; an incomplete telegram at the end is left for the next
// call. Bytes that make no valid telegram are skipped one at a time, so a real start byte inside
// them is still found.
size_t ZKbusSensorSim::HandleInput(const std::vector<uint8_t>& in)
{
    size_t at = 0;
    while (at < in.size()) {
        const uint8_t* p = in.data() + at;
        const size_t left = in.size() - at;
        if (p[0] == kAck) {
            m_Acks.fetch_add(1);
            std::lock_guard<std::mutex> lock(m_Lock);
            // An acknowledgement nobody waits for is counted in m_Acks but gives no latency.
            if (m_AwaitingAck) {
                m_AckLatencies.push_back(NowMs() - m_LastStreamedMs);
            }
            m_AwaitingAck = false;
            ++at;
            continue;
        }
        if (p[0] == kSd1) {
            if (left < 6) {
                return at;
            }
            // A 10h may be a data byte of a damaged telegram, so just this byte is dropped and the
            // search goes on behind it.
            if (Sum(p + 1, 3) != p[4] || p[5] != kEnd) {
                ++at;
                continue;
            }
            Request r;
            r.destination = p[1];
            r.source = p[2];
            r.raw.assign(p, p + 6);
            const uint8_t fc = p[3];
            // Advanced before the function code is looked at, so an unknown code skips the whole
            // telegram, without an answer or a log entry.
            at += 6;
            if (fc == 0x09) {
                r.service = Service::FdlStatus;
            } else if (fc == 0x0E) {
                r.service = Service::FdlIdent;
            } else if (fc == 0x4C) {
                r.service = Service::DataExch;
            } else {
                continue;
            }
            HandleRequest(r, fc);
            continue;
        }
        if (p[0] == kSd2) {
            if (left < 4) {
                return at;
            }
            const size_t le = p[1];
            // The length is sent twice and the start byte repeated, which tells a real header from
            // a stray 68h. LE below 3 could not hold DA, SA and FC.
            if (p[2] != le || p[3] != kSd2 || le < 3) {
                ++at;
                continue;
            }
            if (left < le + 6) {
                return at;
            }
            if (Sum(p + 4, le) != p[le + 4] || p[le + 5] != kEnd) {
                ++at;
                continue;
            }
            const uint8_t* body = p + 4;
            Request r;
            r.destination = body[0];
            r.source = body[1];
            r.raw.assign(p, p + le + 6);
            const uint8_t fc = body[2];
            at += le + 6;
            // The LE checks keep the indexing inside the telegram: body[8] needs at least 9 bytes,
            // and body[9], the page, needs 10. The same address service becomes a daisy chain
            // request when sent to the broadcast address.
            if (fc == 0x43 && le >= 9) {
                r.service = r.destination == kBroadcast ? Service::DaisyChain : Service::SetAddress;
                r.data.push_back(body[5]);
            } else if (fc == 0x4C && le >= 9) {
                const uint8_t function = body[5];
                r.block = body[6];
                r.index = body[7];
                r.length = body[8];
                if (function == 0x5E) {
                    r.service = Service::Read;
                } else if (function == 0x6E && le >= 10) {
                    r.service = Service::ReadPage;
                    r.page = body[9];
                } else if (function == 0x5F) {
                    r.service = Service::Write;
                    // The data is what the telegram holds behind its header; the length byte is
                    // kept apart in r.length and repeated in the answer.
                    r.data.assign(body + 9, body + le);
                } else if (function == 0x6F && le >= 10) {
                    r.service = Service::WritePage;
                    r.page = body[9];
                    r.data.assign(body + 10, body + le);
                } else {
                    continue;
                }
            } else {
                continue;
            }
            HandleRequest(r, fc);
            continue;
        }
        // Noise between telegrams.
        ++at;
    }
    return at;
}

// Finds the first fault for the service and block (a negative block matches all) and uses up one
// of its count: count 2 serves two requests and is then removed, while zero or less stays until
// cleared. The stall argument separates delays from faults that change the answer, so one request
// can meet both. The caller holds m_Lock.
bool ZKbusSensorSim::TakeFault(Service service, int block, bool stall, Fault& fault)
{
    for (auto it = m_Faults.begin(); it != m_Faults.end(); ++it) {
        if (it->service != service || (it->block >= 0 && it->block != block) ||
            (it->kind == FaultKind::Stalled) != stall) {
            continue;
        }
        fault = *it;
        if (it->count > 0 && --it->count == 0) {
            m_Faults.erase(it);
        }
        return true;
    }
    return false;
}

// Takes a request through delay, logging, address check, service and fault, then sends. The answer
// is built under m_Lock, but the waits, Send and AfterWrite run without it, so other threads are
// not held up and the methods that lock for themselves can do so.
void ZKbusSensorSim::HandleRequest(Request r, uint8_t)
{
    double stallMs = 0.0;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        Fault stall;
        if (TakeFault(r.service, r.block, true, stall)) {
            stallMs = stall.stallMs;
        }
    }
    if (stallMs > 0.0) {
        // The sensor measures on meanwhile: its clock is not stopped.
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(stallMs));
    }
    // Judged after a stall, and before the lock below because DriverRateMatches takes it itself.
    r.wrongRate = !DriverRateMatches();
    std::vector<uint8_t> answer;
    bool beforeAnswerSwitch = false;
    int switchRate = -1;
    uint8_t writeIndex = 0;
    uint8_t writePage = 0;
    bool wrote = false;
    double dueMs = 0.0;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Logged ahead of the checks, so requests at a wrong rate, for another station or met by
        // silence also appear in Requests.
        m_Requests.push_back(r);
        // A new request from the master ends continuous sending.
        m_Streaming.store(false);
        m_AwaitingAck = false;
        if (r.wrongRate) {
            return;
        }
        const uint8_t own = m_Address;
        // A daisy chain request concerns any station, and with a status source set a status
        // request is answered whatever its destination.
        const bool addressed = r.service == Service::DaisyChain ||
                               (r.service == Service::FdlStatus && m_StatusSource >= 0) || r.destination == own;
        if (!addressed) {
            return;
        }
        const int block = r.block;
        Fault fault;
        // Taken after the address check, so a request for another station does not use up such a
        // fault.
        const bool faulty = TakeFault(r.service, block, false, fault);
        if (faulty && fault.kind == FaultKind::Silent) {
            return;
        }
        const uint8_t master = uint8_t(r.source);
        // The services without a page work on page 1.
        const uint8_t page = r.service == Service::ReadPage || r.service == Service::WritePage ? uint8_t(r.page) : 1;
        const bool paged = page != 1 || r.service == Service::ReadPage || r.service == Service::WritePage;
        switch (r.service) {
        case Service::FdlStatus:
            answer = MakeSd1(master, m_StatusSource >= 0 ? uint8_t(m_StatusSource) : own, 0x00);
            break;
        case Service::FdlIdent:
            answer = MakeSd2(master, own, 0x00, m_Ident);
            break;
        case Service::SetAddress: {
            answer = {kAck};
            // With a function block the new address waits until command 1 is written to B0h;
            // without one it applies immediately.
            const bool hasFunctionBlock = m_Blocks.count(Key(0xB0, 1)) != 0;
            if (hasFunctionBlock) {
                m_PendingAddress = r.data[0];
            } else {
                m_Address = r.data[0];
            }
            break;
        }
        case Service::DaisyChain: {
            // One station only: it takes the address after the one given.
            const uint8_t assigned = uint8_t(r.data[0] + 1);
            m_Address = assigned;
            std::vector<uint8_t> body{0x37, 0x3E, assigned, 0, 0, 0};
            // The answer is itself an address telegram, broadcast with the master as source, and
            // carries the address taken: given 0, the sensor takes 1 and reports 1.
            answer = MakeSd2(kBroadcast, master, 0x43, body);
            break;
        }
        case Service::Read:
        case Service::ReadPage: {
            auto it = m_Blocks.find(Key(uint8_t(block), page));
            if (it == m_Blocks.end()) {
                // Code 10h answers an absent block here and in the write services; 12h below
                // answers an index behind the end of the image.
                answer = MakeSd1(master, own, 0x10);
                break;
            }
            std::vector<uint8_t> image = it->second;
            if (block == 0xF0 && image.size() >= 4) {
                // The address, then code memory from it on.
                const uint32_t start =
                    uint32_t(image[0] | (image[1] << 8) | (image[2] << 16) | (uint32_t(image[3]) << 24));
                // Extends the copy, not the stored block: 4 address bytes and 251 code bytes make
                // 255.
                image.resize(4);
                for (uint32_t a = 0; a < 251; ++a) {
                    const auto code = m_Code.find(start + a);
                    image.push_back(code == m_Code.end() ? CodeByte(start + a) : code->second);
                }
            }
            // An index equal to the size is accepted and gives an answer without data.
            if (size_t(r.index) > image.size()) {
                answer = MakeSd1(master, own, 0x12);
                break;
            }
            const size_t limit = paged ? kMaxPageAnswerData : kMaxAnswerData;
            size_t n = std::min(image.size() - size_t(r.index), limit);
            // Length 255 asks for as much as fits. From a 300-byte image read without a page,
            // index 0 gives 246 bytes and index 100 gives the remaining 200.
            if (r.length != 255) {
                n = std::min(n, size_t(r.length));
            }
            std::vector<uint8_t> data(image.begin() + r.index, image.begin() + long(r.index + n));
            if (block == 0xF0 && r.index == 0 && n > 4) {
                // The next read goes on behind the code answered.
                std::vector<uint8_t>& stored = it->second;
                // Of the n bytes answered four are the address, so 246 bytes move it on by 242. It
                // moves by the full amount even when a fault shortens the data below.
                const uint32_t next =
                    uint32_t(image[0] | (image[1] << 8) | (image[2] << 16) | (uint32_t(image[3]) << 24)) +
                    uint32_t(n - 4);
                for (int i = 0; i < 4; ++i) {
                    stored[size_t(i)] = uint8_t(next >> (8 * i));
                }
            }
            // Cut before the body is built, so the length byte agrees with the shortened data; a
            // negative length counts as zero.
            if (faulty && fault.kind == FaultKind::ShortData) {
                data.resize(std::min(data.size(), size_t(std::max(fault.dataLength, 0))));
            }
            std::vector<uint8_t> body{
                0x33, 0x30, uint8_t(paged ? 0x6E : 0x5E), uint8_t(block), uint8_t(r.index), uint8_t(data.size())};
            if (paged) {
                body.push_back(page);
            }
            body.insert(body.end(), data.begin(), data.end());
            answer = MakeSd2(master, own, 0x08, body);
            break;
        }
        case Service::Write:
        case Service::WritePage: {
            if (m_Blocks.find(Key(uint8_t(block), page)) == m_Blocks.end()) {
                answer = MakeSd1(master, own, 0x10);
                break;
            }
            // Codes 0Ah and 0Bh, bit 7 ignored, are answered although the write is carried out.
            // With any other faulted function code the block stays as it was.
            const bool waitCode = faulty && fault.kind == FaultKind::FunctionCode &&
                                  (fault.functionCode & 0x7F) >= 0x0A && (fault.functionCode & 0x7F) <= 0x0B;
            if (!faulty || waitCode || fault.kind != FaultKind::FunctionCode) {
                StoreWrite(uint8_t(block), page, r.index, r.data);
                // Same layout as F0h: four address bytes, then code for the addresses from there
                // on. Reads through F0h return it afterwards.
                if (block == 0xF8 && r.index == 0 && r.data.size() > 4) {
                    const uint32_t at =
                        uint32_t(r.data[0] | (r.data[1] << 8) | (r.data[2] << 16) | (uint32_t(r.data[3]) << 24));
                    for (size_t i = 4; i < r.data.size(); ++i) {
                        m_Code[at + uint32_t(i - 4)] = r.data[i];
                    }
                }
                wrote = true;
                writeIndex = uint8_t(block);
                writePage = page;
                // The baud rate is bytes 4 to 7, and a write has to cover all four to count: index
                // 4 with four bytes does, index 6 does not.
                if (writeIndex == 0x60 && page == 1 && r.index <= 4 && r.index + int(r.data.size()) >= 8) {
                    // Read from the stored image rather than the request, because StoreWrite may
                    // have replaced the written bytes by a rule.
                    const std::vector<uint8_t>& live = m_Blocks[Key(0x60, 1)];
                    const int rate = int(live[4] | (live[5] << 8) | (live[6] << 16) | (uint32_t(live[7]) << 24));
                    if (m_BaudrateSwitch == BaudrateSwitch::BeforeAnswer) {
                        beforeAnswerSwitch = true;
                        switchRate = rate;
                    } else {
                        m_PendingLineRate = rate;
                    }
                }
            }
            std::vector<uint8_t> body{
                0x33, 0x30, uint8_t(paged ? 0x6F : 0x5F), uint8_t(block), uint8_t(r.index), uint8_t(r.length)};
            if (paged) {
                body.push_back(page);
            }
            answer = MakeSd2(master, own, 0x08, body);
            break;
        }
        case Service::DataExch: {
            // Paced, the clock decides which block comes next and when; otherwise the next one is
            // answered immediately, with dueMs left at 0.
            const uint64_t number = m_Paced ? NextPolledBlockLocked(NowMs(), dueMs) : m_BlocksMade;
            m_BlocksMade = number + 1;
            const std::vector<uint8_t> data = MeasureBlockLocked(number);
            answer = MakeSd2(master, own, 0x08, data);
            break;
        }
        case Service::Acknowledge:
            return;
        }
        // These faults alter a finished answer, so the effects of the request, such as a changed
        // address or a counted block, remain.
        if (faulty) {
            switch (fault.kind) {
            case FaultKind::FunctionCode:
                answer = MakeSd1(master, own, fault.functionCode);
                break;
            case FaultKind::BadChecksum:
                // The checksum is the last byte but one; the one-byte acknowledgement has none and
                // passes unchanged.
                if (answer.size() >= 2) {
                    answer[answer.size() - 2] = uint8_t(answer[answer.size() - 2] + 1);
                }
                break;
            case FaultKind::Garbled:
                if (!answer.empty()) {
                    answer[0] = 0x55;
                }
                break;
            default:
                break;
            }
        }
        // Set before Send, which compares it with the driver's rate: a driver still on the old
        // rate does not get this answer.
        if (beforeAnswerSwitch) {
            m_LineRate = switchRate;
        }
    }
    // A block is answered once it is measured; a poll in between waits for it.
    const double wait = dueMs - NowMs();
    if (wait > 0.0) {
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(wait));
    }
    Send(answer);
    // After Send on purpose: the answer still goes out at the old rate, and the pending rate,
    // address or streaming takes effect behind it.
    if (wrote) {
        AfterWrite(writeIndex, writePage, r.index, r.data, uint8_t(r.source));
    }
}

// Stores a write, then applies its consequences in order: signal selection, selection rules,
// rounding rules. Where they touch the same bytes the later one wins. The caller holds m_Lock.
void ZKbusSensorSim::StoreWrite(uint8_t index, uint8_t page, int offset, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t>& image = m_Blocks[Key(index, page)];
    // A write past the end grows the image, with zeros in any gap: four bytes at offset 8 make a
    // 10-byte image 12 long.
    if (image.size() < size_t(offset) + data.size()) {
        image.resize(size_t(offset) + data.size(), 0);
    }
    std::copy(data.begin(), data.end(), image.begin() + offset);
    // A new signal list changes what the sensor measures from the next block on.
    if (m_HasSignalList && Key(index, page) == m_SignalList.block &&
        offset < m_SignalList.offset + m_SignalList.count && offset + int(data.size()) > m_SignalList.offset) {
        // Reached when the written range and the list overlap in at least one byte.
        SelectSignalsLocked();
    }
    auto selected = m_Selected.find(Key(index, page));
    if (selected != m_Selected.end()) {
        for (const Selected& rule : selected->second) {
            // Compares the image after the write, so writing the value already there applies the
            // rule again. Rules run in the order added, and a later one sees what an earlier one
            // changed.
            const bool covered = rule.offset >= offset && rule.offset < offset + int(data.size());
            if (!covered || image[size_t(rule.offset)] != rule.value) {
                continue;
            }
            if (image.size() < size_t(rule.target) + rule.bytes.size()) {
                image.resize(size_t(rule.target) + rule.bytes.size(), 0);
            }
            std::copy(rule.bytes.begin(), rule.bytes.end(), image.begin() + rule.target);
        }
    }
    auto rounded = m_Rounded.find(Key(index, page));
    if (rounded == m_Rounded.end()) {
        return;
    }
    for (const Rounded& rule : rounded->second) {
        // The first byte of the rule decides. With four bytes at offset 10, a write of 8 to 11
        // replaces 10 to 13, while a write starting at 11 leaves them alone.
        if (rule.offset >= offset && rule.offset < offset + int(data.size())) {
            if (image.size() < size_t(rule.offset) + rule.bytes.size()) {
                image.resize(size_t(rule.offset) + rule.bytes.size(), 0);
            }
            std::copy(rule.bytes.begin(), rule.bytes.end(), image.begin() + rule.offset);
        }
    }
}

// Carries out what a write to function block B0h, page 1, asks for. HandleRequest calls it once
// the answer is out and m_Lock is free.
void ZKbusSensorSim::AfterWrite(uint8_t index, uint8_t page, int offset, const std::vector<uint8_t>& data,
                                uint8_t master)
{
    if (index != 0xB0 || page != 1) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_Lock);
    const std::vector<uint8_t>& function = m_Blocks[Key(0xB0, 1)];
    const int end = offset + int(data.size());
    // Acts when the write covers the command byte at offset 1. Command 1 applies a pending rate
    // and address, command 8 the rate alone; -1 marks nothing pending.
    if (offset <= 1 && end > 1) {
        const uint8_t command = function.size() > 1 ? function[1] : 0;
        if (command == 1 || command == 8) {
            if (m_PendingLineRate > 0) {
                m_LineRate = m_PendingLineRate;
                m_PendingLineRate = -1;
            }
        }
        if (command == 1 && m_PendingAddress >= 0) {
            m_Address = uint8_t(m_PendingAddress);
            m_PendingAddress = -1;
        }
    }
    // Both bytes of the enable word must be part of the write. Streaming then goes to the master
    // that wrote it; Run calls StreamDue after handling input, so no Wake is needed.
    if (offset <= 6 && end >= 8 && function.size() >= 8) {
        const uint16_t enable = uint16_t(function[6] | (function[7] << 8));
        if (enable == kContinuousSendingEnable) {
            m_StreamMaster = master;
            m_AwaitingAck = false;
            m_NextStreamMs = NowMs();
            m_Streaming.store(true);
        }
    }
}

uint64_t ZKbusSensorSim::BlocksMeasured() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_BlocksMade;
}

// Computes a block by number without advancing the sensor, so received data can be compared with
// it. The result follows the settings at the time of the call.
std::vector<uint8_t> ZKbusSensorSim::MeasureBlock(uint64_t blockNumber) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return MeasureBlockLocked(blockNumber);
}

// Builds state bytes, frame counter, optional frame count, fill bytes, then the values entry by
// entry, all frames of one entry together. Block 3 with two frames holds frames 6 and 7; without a
// set value or wave, entry 1 then reads 1006 and 1007. A block 80h, if present, is returned
// unchanged instead. The caller holds m_Lock.
std::vector<uint8_t> ZKbusSensorSim::MeasureBlockLocked(uint64_t blockNumber) const
{
    auto fixed = m_Blocks.find(Key(0x80, 1));
    if (fixed != m_Blocks.end()) {
        return fixed->second;
    }
    uint8_t vcIndex = 0x70;
    auto live = m_Blocks.find(Key(0x60, 1));
    // Byte 1 of block 60h names the value configuration in use; 0 or no such byte means 70h.
    if (live != m_Blocks.end() && live->second.size() > 1 && live->second[1] != 0) {
        vcIndex = live->second[1];
    }
    auto vcIt = m_Blocks.find(Key(vcIndex, 1));
    if (vcIt == m_Blocks.end() || vcIt->second.size() < 8) {
        return std::vector<uint8_t>();
    }
    const std::vector<uint8_t>& vc = vcIt->second;
    const uint8_t stateCnt = vc[1];
    const uint8_t counterType = vc[2];
    const uint8_t countType = vc[3];
    const uint8_t fillCnt = vc[4];
    // The announced count is limited to the entries present: 5 announced in a 32-byte image gives
    // (32 - 8) / 12 = 2.
    const size_t entries = std::min<size_t>(vc[5], (vc.size() - 8) / 12);
    const uint64_t frames = vc[6];
    std::vector<uint8_t> out;
    PutLittleEndian(out, m_State, stateCnt);
    // Counts frames, not blocks, and wraps at its width: block 200 with two frames is 400, which
    // leaves 90h in one byte.
    PutLittleEndian(out, blockNumber * frames, counterType);
    if (countType == 1) {
        out.push_back(uint8_t(frames));
    }
    out.insert(out.end(), fillCnt, uint8_t(0));
    for (size_t i = 0; i < entries; ++i) {
        const uint8_t format = vc[8 + 12 * i + 1];
        auto fixedValue = m_MeasureValues.find(int(i));
        auto wave = m_MeasureWaves.find(int(i));
        for (uint64_t k = 0; k < frames; ++k) {
            const uint64_t frame = blockNumber * frames + k;
            uint64_t raw = fixedValue != m_MeasureValues.end() ? fixedValue->second : frame + 1000 * i;
            if (fixedValue == m_MeasureValues.end() && wave != m_MeasureWaves.end()) {
                const Wave& w = wave->second;
                const uint64_t span = uint64_t(w.high - w.low);
                // A triangle over the frame number, with a full turn of twice the span. Low 0,
                // high 10 and step 3 give 0, 3, 6, 9, 8, 5, 2, 1. A span of zero is caught because
                // the remainder would divide by it.
                const uint64_t at = span == 0 ? 0 : (frame * uint64_t(w.step)) % (2 * span);
                raw = uint64_t(w.low + int64_t(at <= span ? at : 2 * span - at));
            }
            PutLittleEndian(out, raw, MeasSize(format));
        }
    }
    return out;
}

// Time one block takes: microseconds per frame from bytes 16 to 19 of block 60h, times the frames
// per block. 1000 us and two frames give 2 ms. Returns 0 when a block is absent or too short,
// which turns polled pacing off.
double ZKbusSensorSim::BlockPeriodMsLocked() const
{
    auto liveIt = m_Blocks.find(Key(0x60, 1));
    if (liveIt == m_Blocks.end() || liveIt->second.size() < 20) {
        return 0.0;
    }
    uint8_t vcIndex = liveIt->second[1] != 0 ? liveIt->second[1] : uint8_t(0x70);
    auto vcIt = m_Blocks.find(Key(vcIndex, 1));
    if (vcIt == m_Blocks.end() || vcIt->second.size() <= 6) {
        return 0.0;
    }
    const std::vector<uint8_t>& l = liveIt->second;
    const uint32_t us = uint32_t(l[16] | (l[17] << 8) | (l[18] << 16) | (uint32_t(l[19]) << 24));
    return double(us) * double(vcIt->second[6]) / 1000.0;
}

// Block n is due at epoch + (n + 1) * period. With 2 ms and a first poll at 1000, the epoch is 998
// and block 0 is due at once; block 1 follows at 1002. If that poll comes at 1200 it is more than
// 100 ms late, so block 100, due at 1200, is given instead. A smaller delay loses nothing. The
// caller holds m_Lock.
uint64_t ZKbusSensorSim::NextPolledBlockLocked(double now, double& dueMs)
{
    // A sensor fetched late has measured on: frames nobody fetched are gone.
    constexpr double kLateMs = 100.0;
    const double period = BlockPeriodMsLocked();
    uint64_t number = m_BlocksMade;
    if (period <= 0.0) {
        dueMs = now;
        return number;
    }
    // A negative epoch means no poll since Start. It is set so that the block asked for now is due
    // now.
    if (m_PaceEpochMs < 0.0) {
        m_PaceEpochMs = now - double(number + 1) * period;
    }
    dueMs = m_PaceEpochMs + double(number + 1) * period;
    if (now - dueMs > kLateMs) {
        number = uint64_t((now - m_PaceEpochMs) / period) - 1;
        dueMs = m_PaceEpochMs + double(number + 1) * period;
    }
    return number;
}

// Sends at most one measured block per call, if streaming is on, its time has come and no
// acknowledgement is outstanding. The telegram is built under m_Lock and sent after releasing it,
// since Send locks too.
void ZKbusSensorSim::StreamDue()
{
    if (!m_Streaming.load()) {
        return;
    }
    std::vector<uint8_t> out;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        const double now = NowMs();
        if (m_AwaitingAck || now < m_NextStreamMs) {
            return;
        }
        const uint8_t own = m_Address;
        auto function = m_Blocks.find(Key(0xB0, 1));
        // Waiting for an acknowledgement needs version 3 or later in the function block and bit 3
        // of its byte 4; otherwise streaming follows the schedule alone.
        const bool ackRequested = function != m_Blocks.end() && function->second.size() > 4 &&
                                  function->second[0] >= 3 && (function->second[4] & 0x08) != 0;
        // Number of the telegram about to go out, from 1, so a setting of 3 affects the third, the
        // sixth and so on.
        const uint64_t n = m_Streamed.load() + 1;
        if (m_BusyEvery > 0 && n % uint64_t(m_BusyEvery) == 0 && !m_AwaitingAck) {
            std::vector<uint8_t> busy = MakeSd1(m_StreamMaster, own, 0x0A);
            out.insert(out.end(), busy.begin(), busy.end());
        }
        if (m_StrayEvery > 0 && n % uint64_t(m_StrayEvery) == 0) {
            out.push_back(0x55);
        }
        std::vector<uint8_t> telegram = MakeSd2(m_StreamMaster, own, 0x08, MeasureBlockLocked(m_BlocksMade++));
        if (m_DamagedEvery > 0 && n % uint64_t(m_DamagedEvery) == 0) {
            telegram[telegram.size() - 2] = uint8_t(telegram[telegram.size() - 2] + 1);
        }
        out.insert(out.end(), telegram.begin(), telegram.end());
        // There is no time limit on the wait: an acknowledgement releases the next telegram, while
        // a new request ends streaming.
        m_AwaitingAck = ackRequested;
        double period = m_StreamPeriodMs;
        if (period < 0.0) {
            period = 10.0;
            auto liveIt = m_Blocks.find(Key(0x60, 1));
            auto vcIt = m_Blocks.find(Key(0x70, 1));
            if (liveIt != m_Blocks.end() && liveIt->second.size() >= 20 && vcIt != m_Blocks.end() &&
                vcIt->second.size() > 6) {
                const std::vector<uint8_t>& l = liveIt->second;
                const uint32_t us = uint32_t(l[16] | (l[17] << 8) | (l[18] << 16) | (uint32_t(l[19]) << 24));
                period = double(us) * double(vcIt->second[6]) / 1000.0;
            }
        }
        // Counts on from the planned time, so small delays do not add up, but not from the past,
        // so a long one causes no burst. Planned 100, period 2: at 101 the next is 102, at 150 it
        // is 150.
        m_NextStreamMs = period > 0.0 ? std::max(m_NextStreamMs + period, now) : now;
    }
    Send(out);
    const uint64_t streamed = m_Streamed.fetch_add(1) + 1;
    std::lock_guard<std::mutex> lock(m_Lock);
    // Taken after Send, so a latency does not include the time the telegram itself needed.
    m_LastStreamedMs = NowMs();
    if (m_StreamLimit > 0 && streamed >= m_StreamLimit) {
        m_Streaming.store(false);
    }
}

// Handles a request in the calling thread and returns the answer bytes instead of writing them to
// the terminal. m_Captured is set without m_Lock, so the device thread should not be running
// meanwhile. An unfinished telegram at the end of request is dropped.
std::vector<uint8_t> ZKbusSensorSim::Exchange(const std::vector<uint8_t>& request)
{
    std::vector<uint8_t> answer;
    m_Captured = &answer;
    HandleInput(request);
    m_Captured = nullptr;
    return answer;
}

// Writes a telegram to the terminal or, during Exchange, into the captured answer. An empty one
// means no answer. Takes m_Lock, so it must be called without it.
void ZKbusSensorSim::Send(std::vector<uint8_t> telegram)
{
    if (telegram.empty()) {
        return;
    }
    if (m_Captured) {
        m_Captured->insert(m_Captured->end(), telegram.begin(), telegram.end());
        return;
    }
    // On another rate the driver sees nothing useful.
    if (!DriverRateMatches()) {
        return;
    }
    bool paced = false;
    int rate = 115200;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        paced = m_Paced;
        rate = m_LineRate;
    }
    if (!paced || rate <= 0) {
        m_Pty.WriteAll(telegram.data(), telegram.size());
        return;
    }
    // 11 bits per byte (start, 8 data, parity, stop), on an absolute schedule.
    const double msPerByte = 11000.0 / double(rate);
    const auto start = Clock::now();
    size_t sent = 0;
    while (sent < telegram.size()) {
        // Pieces of 16 bytes, each written when its last byte would have arrived: at 115200 baud a
        // byte takes about 0.095 ms and a full piece about 1.5 ms. Due times count from start, so
        // a late wake-up does not delay the pieces after it.
        const size_t piece = std::min<size_t>(16, telegram.size() - sent);
        const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double, std::milli>(msPerByte * double(sent + piece)));
        std::this_thread::sleep_until(due);
        m_Pty.WriteAll(telegram.data() + sent, piece);
        sent += piece;
    }
}

}  // namespace NivoraSim
