/*
 * Plays the kernel driver of a QJ8662 card: control codes reach registers, Read drains a ring of
 * 16-bit data words and Write records command words. The ring is filled by directly pushed words,
 * the fixed-rate generator, the frames of hosted sensor models with the channels they latch, and
 * the models' answers to Write. Timed words appear only when GenerateLocked runs, which a
 * data-available request or Pump brings about; Read alone produces nothing new. A card's state
 * sits behind one non-recursive mutex, which methods ending in Locked expect to be held.
 */
#include "QJ8662Sim.h"

#include "AsciiSensorSim.h"

#include "Platform/PlatformError.h"
#include "Platform/PlatformTime.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32 kQJ8662InvalidFunction = 1;
constexpr uint32 kQJ8662GenFailure = 31;

// Holds no state of its own, so several handles on one card share its registers and ring. The
// destructor still calls the card, so handles must go before the simulator.
class QJ8662Handle : public CardDevice {
public:
    explicit QJ8662Handle(QJ8662Sim::Card& card) : m_Card(card) { m_Card.HandleOpened(1); }
    ~QJ8662Handle() override { m_Card.HandleOpened(-1); }

    bool IoControl(uint32 code, const void* in, uint32 inLength, void* out, uint32 outLength, uint32* returned) override
    {
        return m_Card.IoControl(code, in, inLength, out, outLength, returned);
    }
    bool Read(void* buffer, uint32 length, uint32* read) override { return m_Card.Read(buffer, length, read); }
    bool Write(const void* data, uint32 length, uint32* written) override
    {
        return m_Card.Write(data, length, written);
    }

private:
    QJ8662Sim::Card& m_Card;
};

}  // namespace

QJ8662Sim::Card::Card()
{
    // The status register starts as 0x8AE0: version 10 in bits 8-13 gives 0x0A00, revision 2 in
    // bits 14-15 gives 0x8000 and the three extension bits give 0xE0.
    SetHardware(10, 2, true, true, true);
}

// Rebuilds the status register except for bits 0-3, which belong to SetStatusLowBits. Version and
// revision are masked to their fields, so a version of 64 would read back as 0.
void QJ8662Sim::Card::SetHardware(int fpgaVersion, int hwRevision, bool channel56, bool digitalIO, bool adc)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Status = uint16((m_Status & 0x0F) | (channel56 ? 0x20 : 0) | (digitalIO ? 0x40 : 0) | (adc ? 0x80 : 0) |
                      (uint32(fpgaVersion) & 0x3F) << 8 | (uint32(hwRevision) & 3) << 14);
}

void QJ8662Sim::Card::SetStatusLowBits(uint16 bits)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Status = uint16((m_Status & ~0x0F) | (bits & 0x0F));
}

void QJ8662Sim::Card::SetInputs(uint16 value)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Inputs = value;
}

void QJ8662Sim::Card::SetEncoderLatched(int encoder, uint32 value)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_EncoderLatched[encoder & 1] = value;
}

void QJ8662Sim::Card::SetADCValue(int adc, uint16 value)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_ADC[adc & 1] = value;
}

// Bits add up until the parity register is read; passing 0 clears nothing.
void QJ8662Sim::Card::SetParityErrors(uint16 bits)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_ParityErrors = uint16(m_ParityErrors | (bits & 0x3F));
}

void QJ8662Sim::Card::PushWords(const std::vector<uint16>& words)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Ring.insert(m_Ring.end(), words.begin(), words.end());
}

// Each byte becomes a word flagged as the start of a frame. Locking is left to PushWords, since
// the mutex must not be taken twice on one thread.
void QJ8662Sim::Card::PushSensorBytes(int channel, const std::vector<uint8>& bytes)
{
    std::vector<uint16> words;
    for (uint8 b : bytes) {
        words.push_back(QJ8662::SensorDataWord(channel, b, true));
    }
    PushWords(words);
}

size_t QJ8662Sim::Card::RingSize() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Ring.size();
}

void QJ8662Sim::Card::SetFifoOverflow()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_FifoOverflow = true;
}

void QJ8662Sim::Card::AddLostBytes(uint32 bytes)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_LostBytes += bytes;
}

// The rate holds for each selected channel, so three channels at 1000 give 3000 words a second.
// Pacing restarts from now, while m_GenTotal runs on across restarts.
void QJ8662Sim::Card::StartGenerator(uint32 channelMask, double wordsPerSecond, size_t ringCapacityWords)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_GenMask = channelMask & 0x3F;
    m_GenRate = wordsPerSecond;
    m_GenCapacity = ringCapacityWords;
    m_GenStartNs = Platform::MonotonicNs();
    m_GenPerChannel = 0;
}

void QJ8662Sim::Card::Pump()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    GenerateLocked();
}

uint64 QJ8662Sim::Card::GeneratedWords() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_GenTotal;
}

void QJ8662Sim::Card::GenerateLocked()
{
    if (m_Hosted.Any()) {
        m_Hosted.Due(Platform::MonotonicNs(), [this](int ch, const std::string& bytes) {
            // Only the first byte of a frame carries the start flag. The latched words are added
            // before the next frame is taken, which keeps them next to the frame that latched
            // them.
            for (size_t i = 0; i < bytes.size(); ++i) {
                m_Ring.push_back(QJ8662::SensorDataWord(ch, uint8(bytes[i]), i == 0));
            }
            LatchedLocked(ch);
        });
    }
    if (m_GenMask == 0 || m_GenRate <= 0.0) {
        return;
    }
    // The target is counted from the generator's start, not from the last call, so fractions of a
    // word are not lost. At 1000 words per second and 5.5 ms elapsed, due is 5; with 3 already
    // produced, count is 2 and the loop makes indexes 3 and 4.
    const double elapsed = double(Platform::MonotonicNs() - m_GenStartNs) * 1e-9;
    const uint64 due = uint64(elapsed * m_GenRate);
    if (due <= m_GenPerChannel) {
        return;
    }
    const uint64 count = due - m_GenPerChannel;
    // Channels interleaved word by word, as the card's FIFO mixes them.
    for (uint64 n = 0; n < count; ++n) {
        const uint64 index = m_GenPerChannel + n;
        for (int ch = 0; ch < QJ8662::kSensorChannelCount; ++ch) {
            if (!(m_GenMask & (1u << ch))) {
                continue;
            }
            // A frame of three bytes: the first opens it.
            const uint16 word = QJ8662::SensorDataWord(ch, uint8(index), index % 3 == 0);
            // The limit is compared with the whole ring, whatever filled it. A dropped word is
            // reported as 2 lost bytes, yet it uses up its index and counts in m_GenTotal, so
            // GeneratedWords is queued plus dropped words.
            if (m_Ring.size() >= m_GenCapacity) {
                m_LostBytes += 2;
            } else {
                m_Ring.push_back(word);
            }
            ++m_GenTotal;
        }
    }
    m_GenPerChannel = due;
}

bool QJ8662Sim::Card::HostSensor(int channel, const std::string& model, std::string* error)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Hosted.Host(channel, model, error);
}

NivoraSim::AsciiSensorSim* QJ8662Sim::Card::HostedSensor(int channel)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Hosted.Sensor(channel);
}

void QJ8662Sim::Card::SetStreamHold(bool hold)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Hosted.SetHold(hold);
}

void QJ8662Sim::Card::SetEncoderStep(int encoder, int32 step)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_EncoderStep[encoder & 1] = step;
}

// Takes no lock itself, because each directive goes through a method that locks. Lines before a
// bad one stay applied. An unknown directive or a wrong word count returns false without a reason.
bool QJ8662Sim::Card::LoadScriptText(const std::string& text, std::string* error)
{
    return ParseCardScript(
        text,
        [this](const std::vector<std::string>& w, std::string& reason) {
            // Base 0 accepts decimal, 0x hexadecimal and leading-zero octal, so 010 is 8. Text
            // that is no number gives 0.
            auto number = [&w](size_t i) { return i < w.size() ? std::strtol(w[i].c_str(), nullptr, 0) : 0L; };
            if (w[0] == "sensor" && w.size() == 3) {
                return HostSensor(int(number(1)), w[2], &reason);
            }
            if (w[0] == "encoder" && w.size() == 4 && (number(1) == 1 || number(1) == 2)) {
                // Scripts count encoders from 1, the card from 0. strtoul is used because strtol
                // would cap values above 0x7FFFFFFF where long has 32 bits.
                SetEncoderLatched(int(number(1)) - 1, uint32(std::strtoul(w[2].c_str(), nullptr, 0)));
                SetEncoderStep(int(number(1)) - 1, int32(number(3)));
                return true;
            }
            if (w[0] == "input" && w.size() == 2) {
                SetInputs(uint16(number(1)));
                return true;
            }
            if (w[0] == "adc" && w.size() == 3 && (number(1) == 1 || number(1) == 2)) {
                SetADCValue(int(number(1)) - 1, uint16(number(2)));
                return true;
            }
            if (w[0] == "hardware" && w.size() == 3) {
                SetHardware(int(number(1)), int(number(2)), true, true, true);
                return true;
            }
            return false;
        },
        error);
}

// Finds the channels latched by sensor channel s in the registers as last written. The source is s
// + 4: an encoder config of 0x0400 holds 4 in bits 8-12 and so follows channel 0. In the words
// made here, bits 14-15 tell the kind (1 encoder, 2 inputs, 3 ADC), bit 11 the encoder or ADC
// index, bits 8-10 the byte's place and bits 0-7 the data.
void QJ8662Sim::Card::LatchedLocked(int s)
{
    const int source = s + 4;
    for (int e = 0; e < 2; ++e) {
        const int encoderSource = (m_Written[(QJ8662::kRegEncoder1Config + 2 * e) / 2] >> 8) & 0x1F;
        if (encoderSource == source) {
            const uint32 count = m_EncoderLatched[e];
            for (int tag = 0; tag < 4; ++tag) {
                // A count takes four words, lowest byte first: 0x00012345 on encoder 0 becomes
                // 0x4045, 0x4123, 0x4201 and 0x4300. Encoder 1 sets 0x0800 as well.
                m_Ring.push_back(uint16(1u << 14 | uint32(e) << 11 | uint32(tag) << 8 | ((count >> (8 * tag)) & 0xFF)));
            }
            // Stepping after the words are made lets the first frame carry the count that was set.
            // The unsigned sum wraps modulo 2^32, so a negative step counts down.
            m_EncoderLatched[e] = count + uint32(m_EncoderStep[e]);
        }
    }
    // The source field has three bits and holds at most 7, so it can match sensor channels 0 to 3
    // only.
    if (((m_Written[QJ8662::kRegTriggerSources / 2] >> 12) & 7) == source) {
        m_Ring.push_back(uint16(2u << 14 | (m_Inputs & 0xFF)));
    }
    for (int a = 0; a < 2; ++a) {
        if (((m_Written[QJ8662::kRegADCLatch / 2] >> (4 * a)) & 0xF) == source) {
            const uint16 raw = m_ADC[a];
            // Low byte, then high byte: 0x0ABC on the second ADC gives 0xC8BC and 0xC90A.
            m_Ring.push_back(uint16(3u << 14 | uint32(a) << 11 | (raw & 0xFF)));
            m_Ring.push_back(uint16(3u << 14 | uint32(a) << 11 | 1u << 8 | (raw >> 8)));
        }
    }
}

void QJ8662Sim::Card::SetTempSettingsSupported(bool supported)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_TempSupported = supported;
}

QJ8662::TempSettings QJ8662Sim::Card::TempSettings() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return QJ8662::DecodeTempSettings(m_Temp);
}

// Can differ from what a device read returns, as status, inputs, ADC and encoder values live in
// other fields. Odd or out-of-range offsets give 0.
uint16 QJ8662Sim::Card::Register(int offset) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return offset >= 0 && offset <= QJ8662::kLastRegister && offset % 2 == 0 ? m_Written[offset / 2] : 0;
}

std::vector<QJ8662Sim::RegisterWrite> QJ8662Sim::Card::Writes() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Writes;
}

std::vector<uint16> QJ8662Sim::Card::WritesTo(int offset) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    std::vector<uint16> values;
    for (const RegisterWrite& w : m_Writes) {
        if (w.offset == offset) {
            values.push_back(w.value);
        }
    }
    return values;
}

void QJ8662Sim::Card::ClearWrites()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Writes.clear();
    m_WriteCalls.clear();
}

std::vector<QJ8662Sim::WriteCall> QJ8662Sim::Card::WriteCalls() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_WriteCalls;
}

int QJ8662Sim::Card::KernelClears() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_KernelClears;
}

int QJ8662Sim::Card::OpenHandles() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_OpenHandles;
}

void QJ8662Sim::Card::SetFailWrites(bool fail)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_FailWrites = fail;
}

void QJ8662Sim::Card::SetShortWrites(bool shortWrite)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_ShortWrites = shortWrite;
}

void QJ8662Sim::Card::SetFailReads(bool fail)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_FailReads = fail;
}

void QJ8662Sim::Card::HandleOpened(int delta)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_OpenHandles += delta;
}

uint16 QJ8662Sim::Card::ReadRegisterLocked(int offset)
{
    switch (offset) {
    // Offsets 24 and 28 give the low half of a latched count, 26 and 30 the high half: 0x00012345
    // reads as 0x2345 and 0x0001.
    case 24:
    case 26:
        return uint16(offset == 24 ? m_EncoderLatched[0] : m_EncoderLatched[0] >> 16);
    case 28:
    case 30:
        return uint16(offset == 28 ? m_EncoderLatched[1] : m_EncoderLatched[1] >> 16);
    case QJ8662::kRegADC1:
        return m_ADC[0];
    case QJ8662::kRegADC2:
        return m_ADC[1];
    case QJ8662::kRegStatus:
        return m_Status;
    case QJ8662::kRegInputs:
        return m_Inputs;
    case QJ8662::kRegParity: {
        // Bits 6-11 come from the last write, bits 0-5 are the errors gathered since the last
        // read. Reading clears them, so a second read shows only new errors.
        const uint16 value = uint16((m_Written[offset / 2] & 0x0FC0) | m_ParityErrors);
        m_ParityErrors = 0;
        return value;
    }
    default:
        return m_Written[offset / 2];
    }
}

bool QJ8662Sim::Card::IoControl(uint32 code, const void* in, uint32 inLength, void* out, uint32 outLength,
                                uint32* returned)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    *returned = 0;
    const uint8* input = static_cast<const uint8*>(in);
    switch (code) {
    case QJ8662::kIoctlReadRegister:
    case QJ8662::kIoctlWriteRegister: {
        if (inLength != QJ8662::kRegisterRecordSize || !input) {
            Platform::SetLastError(Platform::kErrorInvalidParameter);
            return false;
        }
        QJ8662::RegisterRecord record = QJ8662::DecodeRegisterRecord(input);
        const int offset = int(record.offset);
        if (record.width != QJ8662::kRegisterWidth || offset % 2 != 0 || offset > QJ8662::kLastRegister) {
            Platform::SetLastError(Platform::kErrorInvalidParameter);
            return false;
        }
        if (code == QJ8662::kIoctlWriteRegister) {
            // Any valid register write is logged and stored, but later reads of status, inputs,
            // ADC or encoder counts do not change with it.
            m_Writes.push_back({offset, uint16(record.value)});
            m_Written[offset / 2] = uint16(record.value);
            return true;
        }
        if (outLength < QJ8662::kRegisterRecordSize || !out) {
            Platform::SetLastError(Platform::kErrorInvalidParameter);
            return false;
        }
        record.value = ReadRegisterLocked(offset);
        QJ8662::EncodeRegisterRecord(record, static_cast<uint8*>(out));
        *returned = QJ8662::kRegisterRecordSize;
        return true;
    }
    case QJ8662::kIoctlDataAvail: {
        if (outLength < QJ8662::kDataAvailSize || !out) {
            Platform::SetLastError(Platform::kErrorInvalidParameter);
            return false;
        }
        // Due words must be produced before the ring is measured, or the report would fall short.
        // The ring size is in words, the loss in bytes.
        GenerateLocked();
        QJ8662::EncodeDataAvail({uint32(m_Ring.size()), m_LostBytes, m_FifoOverflow}, static_cast<uint8*>(out));
        m_LostBytes = 0;
        m_FifoOverflow = false;
        *returned = QJ8662::kDataAvailSize;
        return true;
    }
    case QJ8662::kIoctlClearKernelBuffer:
        // Only waiting words go; the loss report and the generator's pacing are left alone.
        m_Ring.clear();
        ++m_KernelClears;
        return true;
    case QJ8662::kIoctlGetTempSettings:
    case QJ8662::kIoctlSetTempSettings:
        if (!m_TempSupported) {
            Platform::SetLastError(kQJ8662InvalidFunction);
            return false;
        }
        if (inLength != QJ8662::kTempSettingsSize || !input) {
            Platform::SetLastError(Platform::kErrorInvalidParameter);
            return false;
        }
        if (code == QJ8662::kIoctlSetTempSettings) {
            std::memcpy(m_Temp, input, sizeof(m_Temp));
            return true;
        }
        if (outLength < QJ8662::kTempSettingsSize || !out) {
            Platform::SetLastError(Platform::kErrorInvalidParameter);
            return false;
        }
        std::memcpy(out, m_Temp, sizeof(m_Temp));
        *returned = QJ8662::kTempSettingsSize;
        return true;
    default:
        Platform::SetLastError(kQJ8662InvalidFunction);
        return false;
    }
}

// Does not wait: an empty ring is a success with 0 bytes. An odd last byte of the buffer is left
// unused.
bool QJ8662Sim::Card::Read(void* buffer, uint32 length, uint32* read)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    *read = 0;
    if (m_FailReads) {
        Platform::SetLastError(kQJ8662GenFailure);
        return false;
    }
    const size_t words = std::min<size_t>(length / 2, m_Ring.size());
    uint16* p = static_cast<uint16*>(buffer);
    for (size_t i = 0; i < words; ++i) {
        p[i] = m_Ring.front();
        m_Ring.pop_front();
    }
    *read = uint32(words * 2);
    return true;
}

// Answers of hosted models are queued at once, without a data-available request. A write made to
// fail leaves no record and reaches no model.
bool QJ8662Sim::Card::Write(const void* data, uint32 length, uint32* written)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    *written = 0;
    if (m_FailWrites) {
        Platform::SetLastError(kQJ8662GenFailure);
        return false;
    }
    WriteCall call{Platform::MonotonicNs(), {}};
    const uint8* bytes = static_cast<const uint8*>(data);
    // Words are built low byte first, so the bytes 0x41 0x03 become 0x0341. An odd last byte is
    // ignored.
    for (uint32 i = 0; i + 1 < length; i += 2) {
        call.words.push_back(uint16(bytes[i] | bytes[i + 1] << 8));
    }
    if (m_Hosted.Any()) {
        // Command words select channels in bits 8-13; the models answer.
        std::string perChannel[QJ8662::kSensorChannelCount];
        for (uint16 word : call.words) {
            for (int ch = 0; ch < QJ8662::kSensorChannelCount; ++ch) {
                // The channel bits are a mask, so one word can reach several models: 0x0341 sends
                // 0x41 to channels 0 and 1.
                if (word & (1u << (8 + ch))) {
                    perChannel[ch].push_back(char(word & 0xFF));
                }
            }
        }
        for (int ch = 0; ch < QJ8662::kSensorChannelCount; ++ch) {
            if (!perChannel[ch].empty()) {
                for (char c : m_Hosted.Feed(ch, perChannel[ch])) {
                    m_Ring.push_back(QJ8662::SensorDataWord(ch, uint8(c), true));
                }
            }
        }
    }
    // A short write changes only the count reported back: the record holds all the words, and the
    // models have already been fed them.
    m_WriteCalls.push_back(std::move(call));
    *written = m_ShortWrites && length >= 2 ? length - 2 : length;
    return true;
}

QJ8662Sim::QJ8662Sim(int cards)
{
    for (int i = 0; i < cards; ++i) {
        m_Cards.push_back(std::make_unique<Card>());
    }
    // The class installed before is kept and put back by the destructor, so overlapping simulators
    // must end in reverse order of creation.
    m_Previous = CardDevices::Install(QJ8662::kDeviceClass, this);
}

QJ8662Sim::~QJ8662Sim()
{
    CardDevices::Install(QJ8662::kDeviceClass, m_Previous);
}

std::vector<XJStringA> QJ8662Sim::EnumDevices()
{
    std::vector<XJStringA> paths;
    for (size_t i = 0; i < m_Cards.size(); ++i) {
        XJStringA path;
        path.Format("sim:qj8662-%zu", i);
        paths.push_back(path);
    }
    return paths;
}

std::unique_ptr<CardDevice> QJ8662Sim::Open(uint32 index, bool)
{
    if (index >= m_Cards.size()) {
        Platform::SetLastError(Platform::kErrorFileNotFound);
        return nullptr;
    }
    return std::make_unique<QJ8662Handle>(*m_Cards[index]);
}
