#include "Src/Drivers/QJ8669Drv.h"

#include "Base/DriverUtil.h"
#include "Base/ParamExchange.h"
#include "Base/XJAutoLock.h"
#include "Base/XJExactTime.h"
#include "Platform/PlatformError.h"

#include <algorithm>
#include <cstring>

namespace {

// A full FIFO read means more words may be waiting; one tick reads again up
// to this many times before it leaves the rest to the next tick.
constexpr int kMaxFifoReadsPerCall = 16;

const char* const kReadFifo = "QJ8669Drv::ReadFIFO";

}  // namespace

// ---------------------------------------------------------------------------
// Channel

QJ8669Drv::Channel::Channel() : XJDrv::SyncChannel<uint32>(kChannelCount)
{
    m_Output.reserve(kMaxOutputValues);
}

QJ8669Drv::Channel::~Channel()
{
    m_Output.clear();
    m_SyncBuffer.clear();
    m_LastFrame.clear();
    m_Valid = false;
}

bool QJ8669Drv::Channel::AddValues(const uint32* values, size_t count)
{
    if (!m_Valid || m_Output.size() + count > kMaxOutputValues) {
        return false;
    }
    if (count == 1) {
        m_Output.push_back(*values);  // the common case: one value from the device
    } else {
        m_Output.insert(m_Output.end(), values, values + count);
    }
    return true;
}

bool QJ8669Drv::Channel::IsFrameStart(uint32)
{
    return m_Valid;
}

void QJ8669Drv::Channel::Reset()
{
    XJDrv::SyncChannel<uint32>::Reset();
    m_Output.clear();
    m_FIFOOverflow = false;
}

size_t QJ8669Drv::Channel::ConvertData(std::vector<uint8>& bytes, double& time)
{
    bytes.clear();
    time = m_ReceiveTime;
    if (!m_Valid) {
        return 0;
    }
    if (m_CommandMode.load()) {
        bytes.reserve(m_Output.size());
        for (uint32 v : m_Output) {
            bytes.push_back(uint8(v));
        }
    } else {
        bytes.resize(m_Output.size() * 4);
        uint8* p = bytes.data();
        for (uint32 v : m_Output) {
            const uint32 w = QJ8669::SensorValueWord(v);
            p[0] = uint8(w);
            p[1] = uint8(w >> 8);
            p[2] = uint8(w >> 16);
            p[3] = uint8(w >> 24);
            p += 4;
        }
    }
    m_Output.clear();
    return bytes.size();
}

bool QJ8669Drv::Channel::GetOverflow()
{
    const bool overflow = m_FIFOOverflow;
    m_FIFOOverflow = false;
    return overflow;
}

// ---------------------------------------------------------------------------
// Lifecycle and kernel access

QJ8669Drv::QJ8669Drv(XJLogFileList& logList) : XJDrv(logList), m_FifoWords(QJ8669::kFifoReadWords) {}

QJ8669Drv::~QJ8669Drv()
{
    static const char* const kLocation = "QJ8669Drv::CloseDevice";
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    CloseDevice();
    DrvLog(XJLOG_TRACE, kLocation, "Leave");
}

bool QJ8669Drv::OpenDevice(ParamExchange& params)
{
    static const char* const kLocation = "QJ8669Drv::OpenDevice";
    if (!IsValid(this)) {
        return false;
    }
    if (m_Device) {
        return true;
    }
    int32 devIndex = 0;
    if (!params.ExtractParameter("CP_CardInstance", devIndex, 0, 2147483647, m_ErrorMsg, true)) {
        return false;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, devIndex= %u", static_cast<void*>(this), uint32(devIndex));
    CardDeviceClass& cards = CardDevices::ForClass(QJ8669::kDeviceClass, QJ8669::kDevicePrefix);
    // Read access only: command bytes go out through a control code.
    std::unique_ptr<CardDevice> device =
        CardDrv::OpenByIndex(*this, kLocation, cards, devIndex, false, "QJ8669Drv::EnumDevices does not found device");
    if (!device) {
        return false;
    }
    m_Device = std::move(device);
    DrvLog(XJLOG_TRACE, kLocation, "Leave, returned true");
    return true;
}

void QJ8669Drv::CloseDevice()
{
    // Closing a card handle cannot fail here; the descriptor goes with the object.
    m_Device.reset();
}

uint32 QJ8669Drv::ReadRegister(uint32 offset)
{
    static const char* const kLocation = "QJ8669Drv::ReadRegister";
    if (!Usable()) {
        return 0;
    }
    uint8 in[QJ8669::kRegisterRecordSize];
    uint8 out[QJ8669::kRegisterRecordSize] = {};
    QJ8669::EncodeRegisterRecord({offset, QJ8669::kRegisterWidth, 0}, in);
    if (!CardDrv::IoControl(*this, kLocation, *m_Device, QJ8669::kIoctlReadRegister, in, sizeof(in), out,
                            sizeof(out))) {
        return 0;
    }
    const uint32 value = QJ8669::DecodeRegisterRecord(out).value;
    const int index = ShadowIndex(offset);
    if (index >= 0 && index < 5 && offset % 4 == 0) {
        m_LastRead[index].store(value);
    }
    return value;
}

void QJ8669Drv::WriteRegister(uint32 offset, uint32 value)
{
    static const char* const kLocation = "QJ8669Drv::WriteRegister";
    if (!Usable()) {
        return;
    }
    uint8 in[QJ8669::kRegisterRecordSize];
    QJ8669::EncodeRegisterRecord({offset, QJ8669::kRegisterWidth, value}, in);
    CardDrv::IoControl(*this, kLocation, *m_Device, QJ8669::kIoctlWriteRegister, in, sizeof(in), nullptr, 0);
}

int QJ8669Drv::WriteCmd(int channel, const uint8* bytes, int length, bool hide)
{
    static const char* const kLocation = "QJ8669Drv::WriteCmd";
    if (!Usable() || !IsChannel(channel) || length < 0 || (!bytes && length > 0)) {
        return -1;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, ch= %d, length= %d", static_cast<void*>(this), channel,
           length);
    std::vector<uint32> words;
    words.reserve(QJ8669::kCommandPieceBytes);
    for (int pos = 0; pos < length; pos += int(QJ8669::kCommandPieceBytes)) {
        const int piece = std::min(length - pos, int(QJ8669::kCommandPieceBytes));
        words.clear();
        for (int i = 0; i < piece; ++i) {
            words.push_back(QJ8669::CommandWord(channel, bytes[pos + i]));
        }
        const uint32 inBytes = uint32(piece) * 4;
        if (!hide) {
            DrvLogData(XJLOG_DATA, kLocation, "DeviceIoControl <h>", int(inBytes), words.data());
        }
        uint32 taken = 0;
        uint32 returned = 0;
        if (!m_Device->IoControl(QJ8669::kIoctlWriteCommand, words.data(), inBytes, &taken, sizeof(taken), &returned)) {
            DrvLog(XJLOG_CRITICAL, kLocation, "DeviceIoControl failed, GetLastError is %d",
                   int(Platform::GetLastError()));
            return -1;
        }
        if (returned != sizeof(taken) || taken != inBytes) {
            DrvLog(XJLOG_CRITICAL, kLocation,
                   "DeviceIoControl returned %u bytes, but 4 expected or wrote %u bytes but 4 expected", returned,
                   taken);
            return -1;
        }
    }
    DrvLog(XJLOG_TRACE, kLocation, "Leave, returned 1");
    return 1;
}

uint32 QJ8669Drv::ReadFIFO()
{
    if (!Usable()) {
        return 0;
    }
    XJAutoLock dataLock(m_CommandLock);
    const double timestamp = GetSystemTimeMs(true);
    uint32 total = 0;
    for (int pass = 0; pass < kMaxFifoReadsPerCall; ++pass) {
        uint32 read = 0;
        if (!m_Device->Read(m_FifoWords.data(), uint32(m_FifoWords.size() * 4), &read)) {
            DrvLog(XJLOG_CRITICAL, kReadFifo, "ReadFile failed, GetLastError is %d", int(Platform::GetLastError()));
            return total;
        }
        DrvLogData(XJLOG_DATA, kReadFifo, "<h>", int(read), m_FifoWords.data());
        // A trailing part of a word is no value.
        const uint32 words = read / 4;
        for (uint32 i = 0; i < words; ++i) {
            const uint32 word = m_FifoWords[i];
            Channel& channel = m_Channels[QJ8669::FifoChannel(word)];
            if (!channel.AddValue(word, timestamp)) {
                // The word is gone: the channel's user hears of it.
                channel.m_FIFOOverflow = true;
                DrvLog(XJLOG_EMERGENCY, kReadFifo, "Driver overflow! Data cannot be added to buffer");
            }
        }
        total += words;
        // A full buffer is no overflow: the card may hold more.
        if (words < m_FifoWords.size()) {
            break;
        }
    }
    DrvLog(XJLOG_TRACE, kReadFifo, "Leave, returned %u", total);
    return total;
}

// ---------------------------------------------------------------------------
// Channels

size_t QJ8669Drv::ConvertData(int channel, std::vector<uint8>& bytes, double& time)
{
    static const char* const kLocation = "QJ8669Drv::ConvertData";
    bytes.clear();
    if (!IsValid(this) || !IsChannel(channel)) {
        return 0;
    }
    size_t count = 0;
    {
        XJAutoLock dataLock(m_CommandLock);
        count = m_Channels[channel].ConvertData(bytes, time);
    }
    if (count > 0) {
        DrvLogData(XJLOG_TRACE, kLocation, "<h>", int(count), bytes.data());
    }
    DrvLog(XJLOG_DATA, kLocation, "Leave, returned %zu", count);
    return count;
}

size_t QJ8669Drv::ClearData(int channel)
{
    if (!IsValid(this) || (channel != -1 && !IsChannel(channel))) {
        return 0;
    }
    XJAutoLock dataLock(m_CommandLock);
    size_t dropped = 0;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (channel == -1 || ch == channel) {
            Channel& c = m_Channels[ch];
            dropped += c.m_Output.size() + c.m_SyncBuffer.size();
            c.Reset();
        }
    }
    return dropped;
}

void QJ8669Drv::CtrlDAQ()
{
    static const char* const kLocation = "QJ8669Drv::CtrlDAQ";
    if (!Usable()) {
        return;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    ApplySensorGate();
    ApplySensorConversion();
    ApplySensorBaudrate();
    {
        XJAutoLock registerLock(m_PortLock);
        uint32 reg8 = ReadRegister(QJ8669::kRegConfig) & ~0xFu;
        for (int ch = 0; ch < kChannelCount; ++ch) {
            if (m_Channels[ch].m_Active.load()) {
                reg8 |= 1u << ch;
            }
        }
        WriteRegister(QJ8669::kRegConfig, reg8);
    }
    {
        XJAutoLock dataLock(m_CommandLock);
        for (Channel& c : m_Channels) {
            c.m_FIFOOverflow = false;
        }
    }
    DrvLog(XJLOG_TRACE, kLocation, "Leave");
}

void QJ8669Drv::SetChannel(int channel, bool active, int sensorType)
{
    if (!IsValid(this) || !IsChannel(channel)) {
        return;
    }
    DrvLog(XJLOG_TRACE, "QJ8669Drv::SetChannel", "Enter, this= %lpPtr, ch= %d, active= %s, sensorType= %d",
           static_cast<void*>(this), channel, BoolToText(active), sensorType);
    Channel& c = m_Channels[channel];
    if (!active) {
        SetSyncMasterChannel(channel, -1);
        // Slaves of a channel that no longer delivers would wait for it forever.
        XJAutoLock dataLock(m_CommandLock);
        for (Channel& other : m_Channels) {
            if (other.m_Master == &c) {
                other.ClearMaster();
            }
        }
    }
    c.m_SensorType.store(sensorType);
    c.m_Active.store(active);
}

bool QJ8669Drv::SetSyncMasterChannel(int channel, int masterChannel)
{
    static const char* const kLocation = "QJ8669Drv::SetSyncMasterChannel";
    if (!IsValid(this) || !IsChannel(channel) || (masterChannel != -1 && !IsChannel(masterChannel))) {
        return false;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, ch= %d, syncMasterCh= %d", static_cast<void*>(this), channel,
           masterChannel);
    XJAutoLock dataLock(m_CommandLock);
    Channel& c = m_Channels[channel];
    if (masterChannel == -1) {
        c.ClearMaster();
        DrvLog(XJLOG_TRACE, kLocation, "Leave, returned true");
        return true;
    }
    Channel& master = m_Channels[masterChannel];
    if (master.m_Master != nullptr || c.HasAnySlave() || !c.SetMaster(&master, channel)) {
        DrvLog(XJLOG_TRACE, kLocation, "Leave, returned false");
        return false;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Leave, returned true");
    return true;
}

bool QJ8669Drv::IsSynchronized(int channel)
{
    if (!IsValid(this) || !IsChannel(channel)) {
        return false;
    }
    XJAutoLock dataLock(m_CommandLock);
    const Channel& c = m_Channels[channel];
    return c.m_Master != nullptr || c.HasAnySlave();
}

int QJ8669Drv::GetSyncMaster(int channel)
{
    if (!IsValid(this) || !IsChannel(channel)) {
        return -1;
    }
    XJAutoLock dataLock(m_CommandLock);
    for (int i = 0; i < kChannelCount; ++i) {
        if (m_Channels[channel].m_Master == &m_Channels[i]) {
            return i;
        }
    }
    return -1;
}

void QJ8669Drv::SetSyncBypass(int channel, bool bypass)
{
    if (!IsValid(this) || !IsChannel(channel)) {
        return;
    }
    XJAutoLock dataLock(m_CommandLock);
    m_Channels[channel].m_Independent = bypass;
}

void QJ8669Drv::SetCommandMode(int channel, bool commandMode)
{
    if (!Usable() || !IsChannel(channel)) {
        return;
    }
    m_Channels[channel].m_CommandMode.store(commandMode);
    ApplySensorConversion();
}

bool QJ8669Drv::IsActive(int channel)
{
    return IsValid(this) && IsChannel(channel) && m_Channels[channel].m_Active.load();
}

bool QJ8669Drv::IsCommandMode(int channel)
{
    return IsValid(this) && IsChannel(channel) && m_Channels[channel].m_CommandMode.load();
}

int QJ8669Drv::SetBaudrate(int channel, int desiredRate)
{
    if (!Usable() || !IsChannel(channel)) {
        return 0;
    }
    Channel& c = m_Channels[channel];
    c.m_DesiredBaudrate.store(desiredRate);
    const int real = CalcRealBaudrate(c.m_SensorType.load(), desiredRate);
    c.m_RealBaudrate.store(real);
    DrvLog(XJLOG_TRACE, "QJ8669Drv::SetBaudrate", "Leave, returned= %u", uint32(real));
    return real;
}

int QJ8669Drv::GetBaudrate(int channel, int* realRate)
{
    if (!IsValid(this) || !IsChannel(channel)) {
        return 0;
    }
    if (realRate) {
        *realRate = m_Channels[channel].m_RealBaudrate.load();
    }
    return m_Channels[channel].m_DesiredBaudrate.load();
}

int QJ8669Drv::CalcRealBaudrate(int sensorType, int desiredRate)
{
    if (!Usable()) {
        return 0;
    }
    return QJ8669::RealBaudrate(sensorType, desiredRate, GetFPGAVersion());
}

int QJ8669Drv::GetOverflow(int channel, bool& overflow, int32* repeatedFrames)
{
    overflow = false;
    if (repeatedFrames) {
        *repeatedFrames = 0;
    }
    if (!IsValid(this) || !IsChannel(channel)) {
        return 0;
    }
    XJAutoLock dataLock(m_CommandLock);
    Channel& c = m_Channels[channel];
    overflow = c.GetOverflow();
    if (repeatedFrames) {
        *repeatedFrames = c.m_RepeatedFrames;
        c.m_RepeatedFrames = 0;
    }
    return 0;
}

void QJ8669Drv::SetChannelDatarate(int channel, double datarate)
{
    if (!IsValid(this) || !IsChannel(channel)) {
        return;
    }
    XJAutoLock dataLock(m_CommandLock);
    m_Channels[channel].m_Datarate = datarate;
}

double QJ8669Drv::GetChannelDatarate(int channel)
{
    if (!IsValid(this) || !IsChannel(channel)) {
        return -1.0;
    }
    XJAutoLock dataLock(m_CommandLock);
    return m_Channels[channel].m_Datarate;
}

double QJ8669Drv::GetMasterDatarate(int channel)
{
    if (!IsValid(this) || !IsChannel(channel)) {
        return 0.0;
    }
    XJAutoLock dataLock(m_CommandLock);
    const XJDrv::SyncChannel<uint32>* master = m_Channels[channel].m_Master;
    return master ? master->m_Datarate : -1.0;
}

double QJ8669Drv::GetEncoderDatarate(int channel)
{
    const QJ8669::EncoderSettings s = GetEncoderSettings();
    if (channel != Ch_Encoder || !s.encoderInFifo) {
        return -1.0;
    }
    if (s.counterLatchSrc >= 1 && s.counterLatchSrc <= 4) {
        return GetChannelDatarate(s.counterLatchSrc - 1);
    }
    if (s.counterLatchSrc >= 5 && s.counterLatchSrc <= 7) {
        return 0.0;
    }
    return -1.0;
}

// ---------------------------------------------------------------------------
// Encoder and card

void QJ8669Drv::SetEncoderSettings(const QJ8669::EncoderSettings& settings)
{
    if (!IsValid(this)) {
        return;
    }
    XJAutoLock registerLock(m_PortLock);
    m_Encoder = settings;
}

QJ8669::EncoderSettings QJ8669Drv::GetEncoderSettings()
{
    XJAutoLock registerLock(m_PortLock);
    return m_Encoder;
}

void QJ8669Drv::ApplyEncoderSettings()
{
    static const char* const kLocation = "QJ8669Drv::ApplyEncoderSettings";
    if (!Usable()) {
        return;
    }
    XJAutoLock registerLock(m_PortLock);
    DrvLog(XJLOG_TRACE, kLocation,
           "Enter, this= %lpPtr, m_CntMode= %d, m_SwitchAB= %s, m_InvertAB= %s, m_CounterLatchSrc= %d, "
           "m_CntLoadOnRef= %d",
           static_cast<void*>(this), m_Encoder.cntMode, BoolToText(m_Encoder.switchAB), BoolToText(m_Encoder.invertAB),
           m_Encoder.counterLatchSrc, m_Encoder.cntLoadOnRef);
    const uint32 reg = QJ8669::EncoderSetupRegister(ReadRegister(QJ8669::kRegEncoderSetup), m_Encoder);
    m_Shadow[ShadowIndex(QJ8669::kRegEncoderSetup)].store(reg);
    WriteRegister(QJ8669::kRegEncoderSetup, reg);
}

void QJ8669Drv::ApplySensorGate()
{
    if (!Usable()) {
        return;
    }
    const bool gate12 = m_UseGate12.load();
    const bool gate34 = m_UseGate34.load();
    DrvLog(XJLOG_TRACE, "QJ8669Drv::ApplySensorGate", "Enter, this= %lpPtr, m_UseGate12= %s, m_UseGate34= %s",
           static_cast<void*>(this), BoolToText(gate12), BoolToText(gate34));
    XJAutoLock registerLock(m_PortLock);
    uint32 reg8 = ReadRegister(QJ8669::kRegConfig) & ~(QJ8669::kConfigNoGate12 | QJ8669::kConfigNoGate34);
    if (!gate12) {
        reg8 |= QJ8669::kConfigNoGate12;
    }
    if (!gate34) {
        reg8 |= QJ8669::kConfigNoGate34;
    }
    m_Shadow[ShadowIndex(QJ8669::kRegConfig)].store(reg8);
    WriteRegister(QJ8669::kRegConfig, reg8);
}

void QJ8669Drv::ApplySensorConversion()
{
    if (!Usable()) {
        return;
    }
    XJAutoLock registerLock(m_PortLock);
    uint32 reg8 = ReadRegister(QJ8669::kRegConfig);
    uint32 reg12 = ReadRegister(QJ8669::kRegChannelSetup);
    for (int ch = 0; ch < kChannelCount; ++ch) {
        QJ8669::ApplyConversionBits(reg8, reg12, ch, m_Channels[ch].m_SensorType.load(),
                                    m_Channels[ch].m_CommandMode.load());
    }
    m_Shadow[ShadowIndex(QJ8669::kRegConfig)].store(reg8);
    m_Shadow[ShadowIndex(QJ8669::kRegChannelSetup)].store(reg12);
    WriteRegister(QJ8669::kRegConfig, reg8);
    WriteRegister(QJ8669::kRegChannelSetup, reg12);
}

void QJ8669Drv::ApplySensorBaudrate()
{
    if (!Usable()) {
        return;
    }
    XJAutoLock registerLock(m_PortLock);
    uint32 reg8 = ReadRegister(QJ8669::kRegConfig);
    uint32 reg12 = ReadRegister(QJ8669::kRegChannelSetup);
    for (int ch = 0; ch < kChannelCount; ++ch) {
        QJ8669::ApplyBaudBits(reg8, reg12, ch, m_Channels[ch].m_DesiredBaudrate.load());
    }
    m_Shadow[ShadowIndex(QJ8669::kRegConfig)].store(reg8);
    m_Shadow[ShadowIndex(QJ8669::kRegChannelSetup)].store(reg12);
    WriteRegister(QJ8669::kRegConfig, reg8);
    WriteRegister(QJ8669::kRegChannelSetup, reg12);
}

bool QJ8669Drv::SetUseGate12(int value)
{
    if (IsValid(this) && (value == 0 || value == 1)) {
        m_UseGate12.store(value == 1);
    }
    return m_UseGate12.load();
}

bool QJ8669Drv::SetUseGate34(int value)
{
    if (IsValid(this) && (value == 0 || value == 1)) {
        m_UseGate34.store(value == 1);
    }
    return m_UseGate34.load();
}

void QJ8669Drv::ReadModifyConfigBit(uint32 bit, bool on, const char* location)
{
    if (!Usable()) {
        return;
    }
    DrvLog(XJLOG_TRACE, location, "Enter, this= %lpPtr, val= %s", static_cast<void*>(this), BoolToText(on));
    XJAutoLock registerLock(m_PortLock);
    uint32 reg8 = ReadRegister(QJ8669::kRegConfig);
    reg8 = on ? (reg8 | bit) : (reg8 & ~bit);
    m_Shadow[ShadowIndex(QJ8669::kRegConfig)].store(reg8);
    WriteRegister(QJ8669::kRegConfig, reg8);
}

void QJ8669Drv::SensorReset12(bool on)
{
    ReadModifyConfigBit(QJ8669::kConfigSensorReset12, on, "QJ8669Drv::SensorReset12");
}

void QJ8669Drv::SensorReset34(bool on)
{
    ReadModifyConfigBit(QJ8669::kConfigSensorReset34, on, "QJ8669Drv::SensorReset34");
}

void QJ8669Drv::Strobe(uint32 bit, const char* location)
{
    if (!Usable()) {
        return;
    }
    DrvLog(XJLOG_TRACE, location, "Enter, this= %lpPtr", static_cast<void*>(this));
    m_Shadow[ShadowIndex(QJ8669::kRegControl)].store(bit);
    WriteRegister(QJ8669::kRegControl, bit);
}

void QJ8669Drv::SystemReset()
{
    Strobe(QJ8669::kSystemReset, "QJ8669Drv::SystemReset");
}

void QJ8669Drv::ClearCounter()
{
    Strobe(QJ8669::kClearCounter, "QJ8669Drv::ClearCounter");
}

void QJ8669Drv::LoadCounter()
{
    Strobe(QJ8669::kLoadCounter, "QJ8669Drv::LoadCounter");
}

void QJ8669Drv::LatchCounter()
{
    Strobe(QJ8669::kLatchCounter, "QJ8669Drv::LatchCounter");
}

void QJ8669Drv::UnlockTraceC()
{
    Strobe(QJ8669::kUnlockTraceC, "QJ8669Drv::UnlockTraceC");
}

void QJ8669Drv::SetLatch(uint16 value)
{
    if (!Usable()) {
        return;
    }
    m_Shadow[ShadowIndex(QJ8669::kRegLoadLatch)].store(value);
    WriteRegister(QJ8669::kRegLoadLatch, value);
}

uint16 QJ8669Drv::GetCntReg()
{
    if (!Usable()) {
        return 0;
    }
    return uint16(ReadRegister(QJ8669::kRegLoadLatch) & 0xFFFFu);
}

bool QJ8669Drv::StatusBit(int bit, const char* location)
{
    if (!Usable()) {
        return false;
    }
    const bool set = (ReadRegister(QJ8669::kRegControl) >> bit & 1u) != 0;
    DrvLog(XJLOG_TRACE, location, "Leave, returned %s", BoolToText(set));
    return set;
}

bool QJ8669Drv::CheckGate()
{
    return StatusBit(QJ8669::kBitGate, "QJ8669Drv::CheckGate");
}

bool QJ8669Drv::CheckRef()
{
    return StatusBit(QJ8669::kBitReference, "QJ8669Drv::CheckRef");
}

bool QJ8669Drv::CheckRefMark1()
{
    return StatusBit(QJ8669::kBitRefMark1, "QJ8669Drv::CheckRefMark1");
}

bool QJ8669Drv::CheckRefMark2()
{
    return StatusBit(QJ8669::kBitRefMark2, "QJ8669Drv::CheckRefMark2");
}

int QJ8669Drv::GetFPGAVersion()
{
    if (!Usable()) {
        return 0;
    }
    return QJ8669::FpgaVersionFromControl(ReadRegister(QJ8669::kRegControl));
}
