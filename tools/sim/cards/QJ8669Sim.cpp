/*
 * Plays the kernel driver of a QJ8669 card with six 32-bit registers and a queue of 32-bit data
 * words. Command words arrive through a control code and go to the PRX or ASCII model on their
 * channel; the answers join the queue that Read empties. PRX models also stream at their own rate,
 * and their frames are produced when a command or a Read arrives, not by a thread. Their bytes
 * pass through ReceiveLocked, which packs them into values if the config register asks for it.
 * Each card has its own mutex, which methods ending in Locked expect to be held.
 */
#include "QJ8669Sim.h"

#include "Src/Drivers/QJ8669Frames.h"

#include "Platform/PlatformError.h"
#include "Platform/PlatformTime.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32 kErrorInvalidFunction = 1;
constexpr uint32 kErrorGenFailure = 31;

// Keeps the card's count of open handles. It stores a plain reference, so it must be destroyed
// before the simulator that owns the card.
class Handle : public CardDevice {
public:
    explicit Handle(QJ8669Sim::Card& card) : m_Card(card) { m_Card.HandleOpened(1); }
    ~Handle() override { m_Card.HandleOpened(-1); }

    bool IoControl(uint32 code, const void* in, uint32 inLength, void* out, uint32 outLength, uint32* returned) override
    {
        return m_Card.IoControl(code, in, inLength, out, outLength, returned);
    }
    bool Read(void* buffer, uint32 length, uint32* read) override { return m_Card.Read(buffer, length, read); }
    bool Write(const void*, uint32, uint32* written) override
    {
        // The card's kernel driver takes command bytes only through its control code.
        if (written) {
            *written = 0;
        }
        Platform::SetLastError(kErrorInvalidFunction);
        return false;
    }

private:
    QJ8669Sim::Card& m_Card;
};

}  // namespace

void QJ8669Sim::Card::SetStatusBits(uint32 bits)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_StatusBits = bits;
}

void QJ8669Sim::Card::SetFpgaVersion(int version)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_FpgaVersion = version;
}

void QJ8669Sim::Card::SetLatchedCounter(uint16 value)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Latched = value;
}

bool QJ8669Sim::Card::HostSensor(int channel, const std::string& model, std::string* error)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Hosted.Host(channel, model, error);
}

NivoraSim::AsciiSensorSim* QJ8669Sim::Card::HostedSensor(int channel)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Hosted.Sensor(channel);
}

// The model is loaded before the lock is taken and before the slot is touched, so a failed load
// leaves the earlier sensor in place and does not hold up other threads.
bool QJ8669Sim::Card::HostPRX(int channel, const std::string& model, std::string* error)
{
    if (channel < 0 || channel > 3) {
        if (error) {
            *error = "no sensor channel " + std::to_string(channel);
        }
        return false;
    }
    std::unique_ptr<NivoraSim::PRXSensorSim> sensor(new NivoraSim::PRXSensorSim);
    if (!sensor->LoadModel(model, error)) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_Lock);
    // A fresh slot drops the previous sensor's pacing, partial group and frame count.
    m_PRX[channel] = PRXSlot();
    m_PRX[channel].sensor = std::move(sensor);
    return true;
}

NivoraSim::PRXSensorSim* QJ8669Sim::Card::HostedPRX(int channel)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return channel >= 0 && channel < 4 ? m_PRX[channel].sensor.get() : nullptr;
}

uint64 QJ8669Sim::Card::PRXFramesSent(int channel) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return channel >= 0 && channel < 4 ? m_PRX[channel].frames : 0;
}

// Queues the PRX frames that have fallen due. Their number is worked out from the start of the
// current rate, so rounding does not add up: at 1000 frames per second and 2.5 ms, target is 2,
// and with 1 already sent one more follows.
void QJ8669Sim::Card::StreamPRXLocked()
{
    const int64 now = Platform::MonotonicNs();
    for (int ch = 0; ch < 4; ++ch) {
        PRXSlot& slot = m_PRX[ch];
        if (!slot.sensor) {
            continue;
        }
        const double rate = slot.sensor->StreamFramesPerSecond();
        if (rate != slot.rate) {
            // Started, stopped or changed: the pacing starts afresh.
            slot.rate = rate;
            slot.startNs = now;
            slot.epochFrames = 0;
        }
        if (rate <= 0.0) {
            continue;
        }
        const uint64 target = uint64(std::floor(double(now - slot.startNs) * 1e-9 * rate));
        // At most 4096 frames a channel go out per call. epochFrames advances by that many only,
        // so the rest stays due.
        const int due = target > slot.epochFrames ? int(std::min<uint64>(target - slot.epochFrames, 4096)) : 0;
        if (due > 0) {
            ReceiveLocked(ch, slot.sensor->StreamFrames(due));
            slot.epochFrames += uint64(due);
            slot.frames += uint64(due);
        }
    }
}

// Turns the bytes of a PRX sensor, streamed or answered, into queue words. Bit 8 + channel of the
// config register chooses the form: clear, each byte becomes a word of its own; set, three bytes
// are packed into one 16-bit value. A group may be split over two calls, as slot.group keeps the
// partial bytes.
void QJ8669Sim::Card::ReceiveLocked(int channel, const std::string& bytes)
{
    const bool convert = (m_Registers[QJ8669::kRegConfig / 4] >> (8 + channel)) & 1u;
    PRXSlot& slot = m_PRX[channel];
    for (char c : bytes) {
        const uint8 b = uint8(c);
        if (!convert) {
            // Bytes gathered before conversion was switched off must not join a group once it is
            // on again.
            slot.group.clear();
            m_Fifo.push_back(QJ8669::CommandWord(channel, b));
            continue;
        }
        // A group opens with the marker bits 00 and holds 6 bits a byte.
        if ((b & 0xC0) == 0) {
            // Throwing away an unfinished group here lets the packing find its place again after a
            // lost byte.
            slot.group.clear();
        }
        slot.group.push_back(char(b));
        if (slot.group.size() == 3) {
            const uint8* g = reinterpret_cast<const uint8*>(slot.group.data());
            // Lowest six bits first; the top two of the 18 are cut off when the word is built. The
            // bytes 0x05, 0x42, 0x81 give 5 + 2 * 64 + 1 * 4096 = 0x1085, which channel 2 queues
            // as 0x00021085.
            const uint32 value = uint32(g[0] & 0x3F) | uint32(g[1] & 0x3F) << 6 | uint32(g[2] & 0x3F) << 12;
            m_Fifo.push_back((uint32(channel) & 3u) << 16 | (value & 0xFFFFu));
            slot.group.clear();
        }
    }
}

void QJ8669Sim::Card::PushWords(const std::vector<uint32>& words)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Fifo.insert(m_Fifo.end(), words.begin(), words.end());
}

// Builds the same word as a converted group: channel in bits 16-17, value in bits 0-15.
void QJ8669Sim::Card::PushValue(int channel, uint16 payload)
{
    PushWords({(uint32(channel) & 3u) << 16 | payload});
}

size_t QJ8669Sim::Card::FifoSize() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Fifo.size();
}

uint32 QJ8669Sim::Card::Register(uint32 offset) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return offset % 4 == 0 && offset / 4 < 6 ? m_Registers[offset / 4] : 0;
}

std::vector<QJ8669Sim::RegisterWrite> QJ8669Sim::Card::Writes() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Writes;
}

std::vector<uint32> QJ8669Sim::Card::WritesTo(uint32 offset) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    std::vector<uint32> values;
    for (const RegisterWrite& w : m_Writes) {
        if (w.offset == offset) {
            values.push_back(w.value);
        }
    }
    return values;
}

void QJ8669Sim::Card::ClearWrites()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Writes.clear();
    m_CommandCalls.clear();
    m_CommandWords.clear();
}

std::vector<uint32> QJ8669Sim::Card::CommandCallBytes() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_CommandCalls;
}

std::vector<uint32> QJ8669Sim::Card::CommandWords() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_CommandWords;
}

int QJ8669Sim::Card::ReadCalls() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_ReadCalls;
}

int QJ8669Sim::Card::OpenHandles() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_OpenHandles;
}

void QJ8669Sim::Card::SetFailReads(bool fail)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_FailReads = fail;
}

void QJ8669Sim::Card::SetFailCommands(bool fail)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_FailCommands = fail;
}

void QJ8669Sim::Card::SetShortCommands(bool shortTake)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_ShortCommands = shortTake;
}

void QJ8669Sim::Card::HandleOpened(int delta)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_OpenHandles += delta;
}

bool QJ8669Sim::Card::IoControl(uint32 code, const void* in, uint32 inLength, void* out, uint32 outLength,
                                uint32* returned)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    *returned = 0;
    const uint8* input = static_cast<const uint8*>(in);
    switch (code) {
    case QJ8669::kIoctlReadRegister:
    case QJ8669::kIoctlWriteRegister: {
        if (inLength != QJ8669::kRegisterRecordSize || !input) {
            Platform::SetLastError(Platform::kErrorInvalidParameter);
            return false;
        }
        QJ8669::RegisterRecord record = QJ8669::DecodeRegisterRecord(input);
        if (record.width != QJ8669::kRegisterWidth || record.offset % 4 != 0 || record.offset / 4 >= 6) {
            Platform::SetLastError(Platform::kErrorInvalidParameter);
            return false;
        }
        if (code == QJ8669::kIoctlWriteRegister) {
            m_Writes.push_back({record.offset, record.value});
            // The two special registers are logged but not stored under their own offset: a load
            // value goes to m_Registers[5], cut to 16 bits, and a control write is not stored at
            // all. Reads of these offsets give the latched counter and the status instead.
            if (record.offset == QJ8669::kRegLoadLatch) {
                m_Registers[5] = record.value & 0xFFFFu;
            } else if (record.offset != QJ8669::kRegControl) {
                m_Registers[record.offset / 4] = record.value;
            }
            return true;
        }
        if (outLength < QJ8669::kRegisterRecordSize || !out) {
            Platform::SetLastError(Platform::kErrorInvalidParameter);
            return false;
        }
        if (record.offset == QJ8669::kRegControl) {
            // The version takes bits 13-14, so version 2 adds 0x4000 to the status bits.
            record.value = m_StatusBits | (uint32(m_FpgaVersion) & 3u) << 13;
        } else if (record.offset == QJ8669::kRegLoadLatch) {
            record.value = m_Latched;
        } else {
            record.value = m_Registers[record.offset / 4];
        }
        QJ8669::EncodeRegisterRecord(record, static_cast<uint8*>(out));
        *returned = QJ8669::kRegisterRecordSize;
        return true;
    }
    case QJ8669::kIoctlWriteCommand: {
        if (m_FailCommands) {
            Platform::SetLastError(kErrorGenFailure);
            return false;
        }
        if (inLength % 4 != 0 || outLength < 4 || !out || (inLength > 0 && !input)) {
            Platform::SetLastError(Platform::kErrorInvalidParameter);
            return false;
        }
        m_CommandCalls.push_back(inLength);
        uint32 taken = inLength;
        // A short take leaves out the last word altogether: of 12 bytes 8 are taken, two words are
        // logged and reach the models, and the caller finds 8 in out. m_CommandCalls still holds
        // the 12 offered.
        if (m_ShortCommands && taken >= 4) {
            taken -= 4;
        }
        // What the sensors sent before the command bytes reached them.
        StreamPRXLocked();
        std::string perChannel[4];
        for (uint32 i = 0; i < taken; i += 4) {
            uint32 w = 0;
            std::memcpy(&w, input + i, 4);
            m_CommandWords.push_back(w);
            // Each word names a single channel in bits 16-17: 0x00020041 sends 0x41 to channel 2.
            perChannel[(w >> 16) & 3u].push_back(char(w & 0xFF));
        }
        for (int ch = 0; ch < 4; ++ch) {
            // Answers are queued in channel order, not in the order of the words. PRX answers obey
            // the conversion bit; ASCII answers are queued byte by byte regardless of it.
            if (!perChannel[ch].empty() && m_PRX[ch].sensor) {
                ReceiveLocked(ch, m_PRX[ch].sensor->AnswerBytes(perChannel[ch]));
            }
            if (!perChannel[ch].empty() && m_Hosted.Sensor(ch)) {
                for (char c : m_Hosted.Feed(ch, perChannel[ch])) {
                    m_Fifo.push_back(QJ8669::CommandWord(ch, uint8(c)));
                }
            }
        }
        std::memcpy(out, &taken, 4);
        *returned = 4;
        return true;
    }
    default:
        Platform::SetLastError(kErrorInvalidFunction);
        return false;
    }
}

bool QJ8669Sim::Card::Read(void* buffer, uint32 length, uint32* read)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    *read = 0;
    // Counted before the failure check, so reads made to fail count too.
    ++m_ReadCalls;
    if (m_FailReads) {
        Platform::SetLastError(kErrorGenFailure);
        return false;
    }
    // Frames due now are added before the queue is measured, so this read can already return them.
    // An empty queue is still a success with 0 bytes.
    StreamPRXLocked();
    const size_t words = std::min<size_t>(length / 4, m_Fifo.size());
    uint8* p = static_cast<uint8*>(buffer);
    for (size_t i = 0; i < words; ++i) {
        const uint32 w = m_Fifo.front();
        m_Fifo.pop_front();
        std::memcpy(p + 4 * i, &w, 4);
    }
    *read = uint32(words * 4);
    return true;
}

QJ8669Sim::QJ8669Sim(int cards)
{
    for (int i = 0; i < cards; ++i) {
        m_Cards.push_back(std::make_unique<Card>());
    }
    // Takes over the device class and remembers the one before, which the destructor installs
    // again; overlapping simulators must therefore be destroyed in reverse order.
    m_Previous = CardDevices::Install(QJ8669::kDeviceClass, this);
}

QJ8669Sim::~QJ8669Sim()
{
    CardDevices::Install(QJ8669::kDeviceClass, m_Previous);
}

int QJ8669Sim::OpenCalls() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_OpenCalls;
}

std::vector<XJStringA> QJ8669Sim::EnumDevices()
{
    std::vector<XJStringA> paths;
    for (size_t i = 0; i < m_Cards.size(); ++i) {
        XJStringA path;
        path.Format("sim:qj8669-%zu", i);
        paths.push_back(path);
    }
    return paths;
}

std::unique_ptr<CardDevice> QJ8669Sim::Open(uint32 index, bool)
{
    {
        // Opens with a bad index count as well. The lock ends with this block, before the new
        // handle locks its card, so the two mutexes are not held together.
        std::lock_guard<std::mutex> lock(m_Lock);
        ++m_OpenCalls;
    }
    if (index >= m_Cards.size()) {
        Platform::SetLastError(Platform::kErrorFileNotFound);
        return nullptr;
    }
    return std::make_unique<Handle>(*m_Cards[index]);
}
