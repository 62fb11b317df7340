/*
 * Plays the far end of a USB link in memory: an adapter that speaks 16-bit tagged words, and an
 * FTDI back end that hands its bytes to whoever calls the platform's FTDI functions. Bytes written
 * go through Receive, which pairs them into words and sorts these into sensor data and register
 * messages; answers collect in an output queue until TakeOutput fetches them. Hosted sensor
 * streams have no thread of their own and catch up when the output is sized or taken. Methods
 * ending in Locked expect the caller to hold m_Lock, which is recursive so that a sensor responder
 * can call back into the adapter. A device must be opened before its handle works.
 */
#include "UsbAdapterSim.h"

#include "Platform/PlatformTime.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The word format, written out here on purpose rather than taken from the
// driver's codec, so that the two sides check each other.
uint16 Word(uint8 payload, uint8 kind, uint8 sub, uint8 index)
{
    // The payload fills the high byte and the tag the low one: two bits of kind, three of sub,
    // three of index. Payload 0x41 with kind 0, sub 2 and index 3 gives 0x4113. The masks keep an
    // oversized argument from spilling into a neighbouring field.
    return uint16((uint16(payload) << 8) | ((kind & 3u) << 6) | ((sub & 7u) << 3) | (index & 7u));
}

}  // namespace

// Gives the bytes that QueueFrame would put on the wire for the same payload, without needing an
// adapter.
std::vector<uint8> DataWordBytes(int channel, const std::string& payload)
{
    std::vector<uint8> out;
    for (size_t i = 0; i < payload.size(); ++i) {
        // The index has three bits, so it counts 0 to 6 and then stays at 7; a ten-byte payload is
        // numbered 0 1 2 3 4 5 6 7 7 7. Only the first byte carries 0, which marks where a frame
        // starts.
        uint16 w = Word(uint8(payload[i]), 0, uint8(channel), uint8(i < 7 ? i : 7));
        out.push_back(uint8(w & 0xFF));
        out.push_back(uint8(w >> 8));
    }
    return out;
}

UsbAdapterSim::UsbAdapterSim()
{
    // A revision-1 adapter with FPGA version 5 and all lines at 115200 baud.
    SetHardware(1, 5, 0);
    // Addresses count bytes while the array holds 16-bit registers, hence the halving. The stored
    // value is the divider less one: 48,000,000 / 417 is about 115,108 baud, within 0.1 % of the
    // nominal rate.
    for (uint16 a = 0; a <= 6; a += 2) {
        m_Registers[a / 2] = 416;  // 48 MHz / 417
    }
    m_Registers[32 / 2] = 416;
}

// Sets a register directly, past the rules for register messages, so that it also reaches the
// read-only version and status registers. Odd addresses and those from 36 on are ignored.
void UsbAdapterSim::SetRegister(uint16 address, uint16 value)
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    if (address < 36 && address % 2 == 0) {
        m_Registers[address / 2] = value;
    }
}

// An address outside the map gives 0, which looks the same as a register that holds 0.
uint16 UsbAdapterSim::Register(uint16 address) const
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    return address < 36 && address % 2 == 0 ? m_Registers[address / 2] : 0;
}

// Register 28 takes the revision in its high byte and the FPGA version in its low byte, so 2 and 7
// give 0x0207. The option goes into the top four bits of register 34, whose other twelve bits are
// kept.
void UsbAdapterSim::SetHardware(int revision, int fpgaVersion, int option)
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    m_Registers[28 / 2] = uint16(((revision & 0xFF) << 8) | (fpgaVersion & 0xFF));
    m_Registers[34 / 2] = uint16((m_Registers[34 / 2] & 0x0FFF) | ((option & 0xF) << 12));
}

// With answers off, register reads are still recorded and still count down the flash busy reads,
// but nothing is queued. Injected answers then wait as well.
void UsbAdapterSim::SetAnswerReads(bool answer)
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    m_AnswerReads = answer;
}

// Sets the count that the next flash command loads; a busy phase already running is not changed.
// Zero means never busy, and a negative count stays busy until another flash command loads a new
// one.
void UsbAdapterSim::SetFlashBusyReads(int reads)
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    m_FlashBusyReads = reads;
}

// Switching the hold off does not release what is held already: those words wait for the next
// buffer request, while newer channel data goes straight out.
void UsbAdapterSim::SetHoldUntilRequest(bool hold)
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    m_HoldUntilRequest = hold;
}

// The responder is called with the adapter's lock held and may queue its answer at once on the
// same thread. A channel with a hosted sensor does not reach it, since the hosted model is asked
// first.
void UsbAdapterSim::SetSensorResponder(
    std::function<void(UsbAdapterSim&, int channel, const std::vector<uint8>&)> responder)
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    m_Responder = std::move(responder);
}

bool UsbAdapterSim::HostSensor(int channel, const std::string& model, std::string* error)
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    return m_Hosted.Host(channel, model, error);
}

NivoraSim::AsciiSensorSim* UsbAdapterSim::HostedSensor(int channel)
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    return m_Hosted.Sensor(channel);
}

void UsbAdapterSim::SetStreamHold(bool hold)
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    m_Hosted.SetHold(hold);
}

void UsbAdapterSim::SetTriggerInput(uint8 value)
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    m_TriggerInput = value;
}

bool UsbAdapterSim::LoadScriptText(const std::string& text, std::string* error)
{
    return ParseCardScript(
        text,
        [this](const std::vector<std::string>& w, std::string& reason) {
            // Base 0 lets a script write 31 or 0x1F alike. A word that is absent counts as 0,
            // which is how a hardware line without its last value gets option 0.
            auto number = [&w](size_t i) { return i < w.size() ? int(std::strtol(w[i].c_str(), nullptr, 0)) : 0; };
            if (w[0] == "sensor" && w.size() == 3) {
                return HostSensor(number(1), w[2], &reason);
            }
            if (w[0] == "trigger" && w.size() == 2) {
                SetTriggerInput(uint8(number(1)));
                return true;
            }
            if (w[0] == "hardware" && (w.size() == 3 || w.size() == 4)) {
                SetHardware(number(1), number(2), number(3));
                return true;
            }
            // Unknown commands and wrong word counts end here with no reason filled in.
            return false;
        },
        error);
}

// Feeds one piece of command bytes to the hosted model and sends its reply as a single frame, so
// the positions start again at 0. An empty reply queues nothing.
void UsbAdapterSim::HostedPieceLocked(int channel, const std::vector<uint8>& piece)
{
    const std::string answer = m_Hosted.Feed(channel, std::string(piece.begin(), piece.end()));
    if (!answer.empty()) {
        QueueFrameLocked(channel, answer);
    }
}

// Moves the hosted streams up to the present time. It runs just before the output is measured or
// taken, so stream data appears then and not in between.
void UsbAdapterSim::PumpLocked()
{
    if (!m_Hosted.Any()) {
        return;
    }
    // Bits 8 and 9 of register 22 choose the channel whose frames latch the trigger input: 0 picks
    // channel 0, 1 picks channel 2, and 2 or 3 pick none. With 0x0100 in the register the source
    // is 1, so channel 2 latches.
    const int source = (m_Registers[22 / 2] >> 8) & 3;
    const int latching = source == 0 ? 0 : source == 1 ? 2 : -1;
    m_Hosted.Due(Platform::MonotonicNs(), [this, latching](int ch, const std::string& bytes) {
        QueueFrameLocked(ch, bytes);
        // The trigger byte follows directly behind the frame it belongs to, as a one-byte frame on
        // channel 4. It counts as channel data and is held along with it.
        if (ch == latching) {
            QueueFrameLocked(4, std::string(1, char(m_TriggerInput)));
        }
    });
}

// Takes the bytes of one write call. Register messages act as soon as their last word is in, while
// sensor bytes are gathered until the call ends or the channel changes. A register read sent after
// sensor bytes in the same write can therefore be answered before the sensor is.
void UsbAdapterSim::Receive(const uint8* data, size_t count)
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    m_Written.insert(m_Written.end(), data, data + count);
    for (size_t i = 0; i < count; ++i) {
        // A word may be split between two calls, so the low byte waits in a member. After a write
        // of three bytes, the third is joined with the first byte of the next write.
        if (!m_HaveLowByte) {
            m_LowByte = data[i];
            m_HaveLowByte = true;
            continue;
        }
        m_HaveLowByte = false;
        HandleWordLocked(uint16(m_LowByte | (uint16(data[i]) << 8)));
    }
    // One write call is one command piece for the sensor.
    if (!m_PieceBytes.empty()) {
        // The piece is moved out and the channel reset before anything is called, so a responder
        // that re-enters the adapter finds no leftover bytes to deliver twice.
        std::vector<uint8> piece;
        piece.swap(m_PieceBytes);
        int ch = m_PieceChannel;
        m_PieceChannel = -1;
        if (m_Hosted.Sensor(ch)) {
            HostedPieceLocked(ch, piece);
        } else if (m_Responder) {
            m_Responder(*this, ch, piece);
        }
    }
}

void UsbAdapterSim::HandleWordLocked(uint16 word)
{
    const uint8 tag = uint8(word & 0xFF);
    const uint8 payload = uint8(word >> 8);
    const uint8 kind = uint8(tag >> 6);
    const uint8 sub = uint8((tag >> 3) & 7);
    const uint8 index = uint8(tag & 7);
    if (kind == 0) {
        // Sub numbers 5 to 7 name no channel and are dropped. Bytes for channels 0 to 4 are
        // recorded even if no sensor listens there.
        if (sub < 5) {
            m_SensorBytes[sub].push_back(char(payload));
            m_SensorPositions[sub].push_back(index);
            if (m_PieceChannel != -1 && m_PieceChannel != sub && (m_Responder || m_Hosted.Sensor(m_PieceChannel))) {
                std::vector<uint8> piece;
                piece.swap(m_PieceBytes);
                if (m_Hosted.Sensor(m_PieceChannel)) {
                    HostedPieceLocked(m_PieceChannel, piece);
                } else {
                    m_Responder(*this, m_PieceChannel, piece);
                }
            }
            m_PieceChannel = sub;
            m_PieceBytes.push_back(payload);
        }
        return;
    }
    // Kinds 2 and 3 have no meaning here and are ignored, without disturbing a register message in
    // progress.
    if (kind != 1) {
        return;
    }
    // A register message restarts with index 0.
    if (index == 0) {
        m_RegisterWords.clear();
    }
    // Each word's index must equal the number of words gathered so far, and its type must match
    // the first word's. After indexes 0 and 1, a word with index 3 throws the message away, and
    // nothing is accepted until a new index 0 arrives.
    if (index != m_RegisterWords.size() || (!m_RegisterWords.empty() && ((m_RegisterWords[0] >> 3) & 7) != sub)) {
        m_RegisterWords.clear();
        return;
    }
    m_RegisterWords.push_back(word);
    // A full write needs address and value (4 words), a read just the address (2), and a masked
    // write address, value and mask (6). Other types have no length and are never carried out.
    const size_t need = sub == 0 ? 4 : sub == 1 ? 2 : sub == 2 ? 6 : 0;
    if (need && m_RegisterWords.size() == need) {
        HandleRegisterMessageLocked();
        m_RegisterWords.clear();
    }
}

// Carries out one complete register message. It is recorded first, so even operations on addresses
// outside the map can be seen in RegisterOps.
void UsbAdapterSim::HandleRegisterMessageLocked()
{
    // Joins the payloads of two neighbouring words, low byte first: payloads 0x1A and 0x00 give
    // address 26.
    auto value = [this](size_t i) {
        return uint16(uint16(m_RegisterWords[i] >> 8) | (uint16(m_RegisterWords[i + 1] >> 8) << 8));
    };
    const uint8 type = uint8((m_RegisterWords[0] >> 3) & 7);
    RegisterOp op{type, value(0), 0, 0};
    // A plain write is treated as a masked write with all bits set, so both share the code below.
    if (type == 0) {
        op.value = value(2);
        op.mask = 0xFFFF;
    } else if (type == 2) {
        op.value = value(2);
        op.mask = value(4);
    }
    m_Ops.push_back(op);
    if (op.address >= 36 || op.address % 2 != 0) {
        return;
    }
    uint16& reg = m_Registers[op.address / 2];
    if (type == 1) {
        // Works on a copy, because the busy bit belongs to this answer and must not stay in the
        // register.
        uint16 v = reg;
        if (op.address == 26) {
            // With a busy count of 2, the first two reads of register 26 show 0x2000 and the third
            // shows it clear. A negative count is not decremented and so does not run out.
            if (m_FlashBusyLeft != 0) {
                v |= 0x2000;
                if (m_FlashBusyLeft > 0) {
                    --m_FlashBusyLeft;
                }
            } else {
                v &= uint16(~0x2000);
            }
        }
        if (m_AnswerReads) {
            // Injected answers go out ahead of the real one and then are dropped, so a reader must
            // match addresses rather than take the first answer that comes.
            for (const auto& extra : m_InjectBeforeRead) {
                QueueRegisterAnswerLocked(1, extra.first, extra.second);
            }
            m_InjectBeforeRead.clear();
            QueueRegisterAnswerLocked(1, op.address, v);
        }
        return;
    }
    if (op.address == 26) {
        // Command bits of the status register: 1 clears the status, 3 sends
        // the buffered data. The status bits themselves are read-only.
        const uint16 bits = uint16(op.value & op.mask);
        if (bits & 0x0002) {
            ++m_StatusClearCount;
            reg &= uint16(~0x1F00);
        }
        if (bits & 0x0008) {
            ++m_RequestBufferCount;
            FlushHeldLocked();
        }
        return;
    }
    if (op.address == 28) {
        return;  // version register is read-only
    }
    // Bits outside the mask survive: a register at 0x1234 written with 0x00FF under mask 0x00F0
    // becomes 0x12F4.
    reg = uint16((reg & ~op.mask) | (op.value & op.mask));
    // Compares the register after merging, so a masked write counts too if it leaves one of these
    // values. Each such write loads the busy count afresh.
    if (op.address == 24 && (reg == 0x3B13 || reg == 0x3B14 || reg == 0x3B18)) {
        m_FlashBusyLeft = m_FlashBusyReads;
    }
}

// Sends address and value as four words, low bytes first, indexed 0 to 3. Type 1 answers a read
// and type 3 reports a status unasked. Address 26 with value 0x0100 as type 1 becomes the words
// 0x1A48, 0x0049, 0x004A and 0x014B.
void UsbAdapterSim::QueueRegisterAnswerLocked(uint8 type, uint16 address, uint16 value)
{
    const uint8 bytes[4] = {uint8(address & 0xFF), uint8(address >> 8), uint8(value & 0xFF), uint8(value >> 8)};
    for (uint8 i = 0; i < 4; ++i) {
        AppendOutLocked(Word(bytes[i], 1, type, i), false);
    }
}

// Only channel data can be held. Register answers go out at once and may overtake sensor bytes
// that were queued earlier.
void UsbAdapterSim::AppendOutLocked(uint16 word, bool channelData)
{
    std::deque<uint8>& q = (channelData && m_HoldUntilRequest) ? m_Held : m_Out;
    q.push_back(uint8(word & 0xFF));
    q.push_back(uint8(word >> 8));
}

// Held words join behind what is already waiting to go out, keeping their own order.
void UsbAdapterSim::FlushHeldLocked()
{
    m_Out.insert(m_Out.end(), m_Held.begin(), m_Held.end());
    m_Held.clear();
}

void UsbAdapterSim::QueueFrame(int channel, const std::vector<uint8>& bytes)
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    for (size_t i = 0; i < bytes.size(); ++i) {
        AppendOutLocked(Word(bytes[i], 0, uint8(channel), uint8(i < 7 ? i : 7)), true);
    }
}

void UsbAdapterSim::QueueFrameLocked(int channel, const std::string& bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        AppendOutLocked(Word(uint8(bytes[i]), 0, uint8(channel), uint8(i < 7 ? i : 7)), true);
    }
}

void UsbAdapterSim::QueueFrame(int channel, const std::string& bytes)
{
    QueueFrame(channel, std::vector<uint8>(bytes.begin(), bytes.end()));
}

// Sends a word exactly as given, past the hold, so any mix of tag and payload can be put on the
// wire.
void UsbAdapterSim::QueueWord(uint16 word)
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    AppendOutLocked(word, false);
}

// Bytes need not form whole words: an odd count shifts the word boundary for everything queued
// after it.
void UsbAdapterSim::QueueRawBytes(const std::vector<uint8>& bytes)
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    m_Out.insert(m_Out.end(), bytes.begin(), bytes.end());
}

// For register 26, bits 8 to 12 are also stored, so later reads agree with the report until the
// status is cleared. The message itself carries the full value: 0x0301 is sent whole but leaves
// 0x0300 in those bits. Other addresses are reported without changing their register.
void UsbAdapterSim::QueueStatus(uint16 value, uint16 address)
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    if (address == 26) {
        m_Registers[26 / 2] = uint16((m_Registers[26 / 2] & ~0x1F00) | (value & 0x1F00));
    }
    QueueRegisterAnswerLocked(3, address, value);
}

void UsbAdapterSim::QueueReadAnswer(uint16 address, uint16 value)
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    QueueRegisterAnswerLocked(1, address, value);
}

void UsbAdapterSim::InjectAnswerBeforeNextRead(uint16 address, uint16 value)
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    m_InjectBeforeRead.push_back({address, value});
}

// Counts bytes, not words, and leaves out channel data still on hold.
size_t UsbAdapterSim::OutputSize() const
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    // Asking what waits is when the adapter's streams catch up.
    const_cast<UsbAdapterSim*>(this)->PumpLocked();
    return m_Out.size();
}

// Removes up to max of the oldest bytes and returns at once, empty if none wait. An odd max may
// split a word, whose high byte then comes first in the next call.
std::vector<uint8> UsbAdapterSim::TakeOutput(size_t max)
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    PumpLocked();
    size_t n = std::min(max, m_Out.size());
    std::vector<uint8> out(m_Out.begin(), m_Out.begin() + long(n));
    m_Out.erase(m_Out.begin(), m_Out.begin() + long(n));
    return out;
}

std::vector<uint8> UsbAdapterSim::Written() const
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    return m_Written;
}

// Clears the recordings only. Registers, queued output, the request and clear counters and a
// half-received word stay as they are.
void UsbAdapterSim::ClearWritten()
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    m_Written.clear();
    m_Ops.clear();
    for (int i = 0; i < 5; ++i) {
        m_SensorBytes[i].clear();
        m_SensorPositions[i].clear();
    }
}

std::vector<UsbAdapterSim::RegisterOp> UsbAdapterSim::RegisterOps() const
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    return m_Ops;
}

int UsbAdapterSim::CountOps(uint8 type, uint16 address) const
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    return int(std::count_if(m_Ops.begin(), m_Ops.end(),
                             [&](const RegisterOp& op) { return op.type == type && op.address == address; }));
}

std::string UsbAdapterSim::SensorBytes(int channel) const
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    return channel >= 0 && channel < 5 ? m_SensorBytes[channel] : std::string();
}

std::vector<uint8> UsbAdapterSim::SensorPositions(int channel) const
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    return channel >= 0 && channel < 5 ? m_SensorPositions[channel] : std::vector<uint8>();
}

int UsbAdapterSim::RequestBufferCount() const
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    return m_RequestBufferCount;
}

int UsbAdapterSim::StatusClearCount() const
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    return m_StatusClearCount;
}

// ---------------------------------------------------------------------------

FakeFtdiBackend::FakeFtdiBackend() = default;

// The platform keeps a plain pointer to this object, so it must be withdrawn before the object
// goes.
FakeFtdiBackend::~FakeFtdiBackend()
{
    Uninstall();
}

void FakeFtdiBackend::Install()
{
    Platform::SetFtdiBackend(this);
    m_Installed = true;
}

void FakeFtdiBackend::Uninstall()
{
    // An object that was not installed leaves the platform's back end alone, and a second call
    // does nothing.
    if (m_Installed) {
        Platform::SetFtdiBackend(nullptr);
        m_Installed = false;
    }
}

// Returns the index that DeviceAt and Open take. Without an adapter the device is a plain byte
// source that serves reads from rawRx.
int FakeFtdiBackend::AddDevice(const std::string& serial, const std::string& description, int32 comPort,
                               std::shared_ptr<UsbAdapterSim> adapter)
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    std::unique_ptr<Device> d(new Device);
    d->serial = serial;
    d->description = description;
    d->comPort = comPort;
    d->adapter = std::move(adapter);
    // Devices sit behind pointers because their addresses serve as handles, which must stay the
    // same when the list grows.
    m_Devices.push_back(std::move(d));
    return int(m_Devices.size()) - 1;
}

std::shared_ptr<UsbAdapterSim> FakeFtdiBackend::AddAdapter(const std::string& serial, int32 comPort)
{
    auto sim = std::make_shared<UsbAdapterSim>();
    AddDevice(serial, "Veltrana QJ8669/USB", comPort, sim);
    return sim;
}

// An index out of range throws std::out_of_range. The lock covers just the lookup, not later use
// of the reference.
FakeFtdiBackend::Device& FakeFtdiBackend::DeviceAt(int index)
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    return *m_Devices.at(size_t(index));
}

int FakeFtdiBackend::DeviceCount() const
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    return int(m_Devices.size());
}

std::vector<uint32> FakeFtdiBackend::ReadRequests() const
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    return m_ReadRequests;
}

// Compares the handle with device addresses and never dereferences it, so a stale or made-up
// handle simply finds nothing. A closed device is not found either.
FakeFtdiBackend::Device* FakeFtdiBackend::FromHandle(Platform::FtdiHandle handle)
{
    for (auto& d : m_Devices) {
        if (static_cast<Platform::FtdiHandle>(d.get()) == handle && d->open) {
            return d.get();
        }
    }
    return nullptr;
}

// queueLimit caps the reported number, not what Read delivers: with 500 bytes waiting and a limit
// of 100, it reports 100. Zero means no cap. The adapter's lock is taken here while the back end's
// is held.
size_t FakeFtdiBackend::QueuedLocked(Device& d) const
{
    size_t n = d.adapter ? d.adapter->OutputSize() : d.rawRx.size();
    if (queueLimit && n > queueLimit) {
        n = queueLimit;
    }
    return n;
}

bool FakeFtdiBackend::IsAvailable()
{
    return available;
}

Platform::FtStatus FakeFtdiBackend::CreateDeviceInfoList(uint32* count)
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    *count = 0;
    // The status members let a test force a failure; zero means the call goes on normally.
    if (listStatus != 0) {
        return listStatus;
    }
    *count = uint32(m_Devices.size());
    return 0;
}

Platform::FtStatus FakeFtdiBackend::GetDeviceInfoDetail(uint32 index, char* serial, char* description,
                                                        Platform::FtdiHandle* handle)
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    // Checked before the range, so the chosen index fails whether or not a device exists there.
    if (int(index) == detailFailIndex) {
        return Platform::kFtIoError;
    }
    if (index >= m_Devices.size()) {
        return Platform::kFtDeviceNotFound;
    }
    Device& d = *m_Devices[index];
    if (serial) {
        std::strncpy(serial, d.serial.c_str(), Platform::kFtdiTextLength - 1);
    }
    if (description) {
        std::strncpy(description, d.description.c_str(), Platform::kFtdiTextLength - 1);
    }
    // An open device shows its handle, a closed one null.
    if (handle) {
        *handle = d.open ? static_cast<Platform::FtdiHandle>(&d) : nullptr;
    }
    return 0;
}

Platform::FtStatus FakeFtdiBackend::GetComPortNumber(Platform::FtdiHandle handle, int32* port)
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    Device* d = FromHandle(handle);
    if (!d) {
        return Platform::kFtInvalidHandle;
    }
    if (comPortStatus != 0) {
        return comPortStatus;
    }
    // A negative port number stands for a device without a COM port.
    if (d->comPort < 0) {
        return Platform::kFtOtherError;
    }
    *port = d->comPort;
    return 0;
}

Platform::FtStatus FakeFtdiBackend::Open(uint32 deviceNumber, Platform::FtdiHandle* handle)
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    // Counts attempts, including those that fail below.
    ++m_OpenCalls;
    if (openStatus != 0) {
        return openStatus;
    }
    // A device can be open just once; a second Open fails until it is closed.
    if (deviceNumber >= m_Devices.size() || m_Devices[deviceNumber]->open) {
        return Platform::kFtDeviceNotOpened;
    }
    // Reports success with an unusable handle and leaves the device closed, so that callers have
    // to check the handle as well as the status.
    if (openGivesInvalidHandle) {
        *handle = Platform::FtdiInvalidHandle();
        return 0;
    }
    m_Devices[deviceNumber]->open = true;
    *handle = static_cast<Platform::FtdiHandle>(m_Devices[deviceNumber].get());
    return 0;
}

Platform::FtStatus FakeFtdiBackend::Close(Platform::FtdiHandle handle)
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    ++m_CloseCalls;
    Device* d = FromHandle(handle);
    if (!d) {
        return Platform::kFtInvalidHandle;
    }
    // The device is closed even when closeStatus reports a failure, so a repeated Close gets the
    // invalid-handle status.
    d->open = false;
    return closeStatus;
}

// Does not wait for data: a request for 64 bytes with 10 waiting succeeds with 10.
Platform::FtStatus FakeFtdiBackend::Read(Platform::FtdiHandle handle, void* data, uint32 count, uint32* read)
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    *read = 0;
    // Logged ahead of the checks, so requests that fail are in the list too.
    m_ReadRequests.push_back(count);
    Device* d = FromHandle(handle);
    if (!d) {
        return Platform::kFtInvalidHandle;
    }
    if (readStatus != 0) {
        return readStatus;
    }
    std::vector<uint8> bytes;
    if (d->adapter) {
        bytes = d->adapter->TakeOutput(count);
    } else {
        size_t n = std::min<size_t>(count, d->rawRx.size());
        bytes.assign(d->rawRx.begin(), d->rawRx.begin() + long(n));
        d->rawRx.erase(d->rawRx.begin(), d->rawRx.begin() + long(n));
    }
    if (!bytes.empty()) {
        std::memcpy(data, bytes.data(), bytes.size());
    }
    *read = uint32(bytes.size());
    return 0;
}

Platform::FtStatus FakeFtdiBackend::Write(Platform::FtdiHandle handle, const void* data, uint32 count, uint32* written)
{
    // A shared copy keeps the adapter alive after the lock is released.
    std::shared_ptr<UsbAdapterSim> adapter;
    uint32 n = 0;
    {
        std::lock_guard<std::recursive_mutex> g(m_Lock);
        *written = 0;
        Device* d = FromHandle(handle);
        if (!d) {
            return Platform::kFtInvalidHandle;
        }
        if (writeStatus != 0) {
            return writeStatus;
        }
        // Simulates a short write: 10 bytes with writeShortBy at 3 deliver the first 7, and 2
        // bytes deliver none. The call still succeeds, so the caller sees the shortfall only in
        // the written count.
        n = count > writeShortBy ? count - writeShortBy : 0;
        adapter = d->adapter;
    }
    // Outside the back end's lock: the adapter may answer from its responder.
    if (adapter && n) {
        adapter->Receive(static_cast<const uint8*>(data), n);
    }
    *written = n;
    return 0;
}

Platform::FtStatus FakeFtdiBackend::GetQueueStatus(Platform::FtdiHandle handle, uint32* rxBytes)
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    *rxBytes = 0;
    Device* d = FromHandle(handle);
    if (!d) {
        return Platform::kFtInvalidHandle;
    }
    if (queueStatus != 0) {
        return queueStatus;
    }
    *rxBytes = uint32(QueuedLocked(*d));
    return 0;
}

Platform::FtStatus FakeFtdiBackend::SetLatencyTimer(Platform::FtdiHandle handle, uint8 ms)
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    if (!FromHandle(handle)) {
        return Platform::kFtInvalidHandle;
    }
    // The value is kept even if latencyStatus then reports a failure.
    m_LastLatency = ms;
    return latencyStatus;
}

Platform::FtStatus FakeFtdiBackend::SetUSBParameters(Platform::FtdiHandle handle, uint32 inTransferSize,
                                                     uint32 outTransferSize)
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    if (!FromHandle(handle)) {
        return Platform::kFtInvalidHandle;
    }
    m_LastIn = inTransferSize;
    m_LastOut = outTransferSize;
    return usbParamsStatus;
}

bool FakeFtdiBackend::ClearCommError(Platform::FtdiHandle handle, uint32* errors, Platform::FtdiLineStatus* status)
{
    std::lock_guard<std::recursive_mutex> g(m_Lock);
    Device* d = FromHandle(handle);
    if (!d || !clearCommOk) {
        return false;
    }
    if (errors) {
        *errors = commErrors;
    }
    // Errors are handed out once: this call clears them, even if the caller passed no place for
    // them.
    commErrors = 0;
    if (status) {
        status->flags = 0;
        status->inQueue = uint32(QueuedLocked(*d));
        // Write hands its bytes over before it returns, so nothing is ever waiting to be sent.
        status->outQueue = 0;
    }
    return true;
}
