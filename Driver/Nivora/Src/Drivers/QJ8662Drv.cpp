/*
 * Sorts the card's mixed stream of 16-bit words from the kernel driver into buffers per channel,
 * and sets the card up through its 16-bit registers. ReadKernelDriver fetches waiting words, notes
 * losses and errors on the channels and queues the words; GetChannelData and GetOverflow then hand
 * them out and clear them. m_CommandLock guards the channel buffers and their sync links,
 * m_PortLock the read-modify-write of registers and the cached clock and timer values. Registers
 * and data can be reached only after OpenDevice has succeeded, and a channel chosen with
 * SetupChannel is switched on the card by CtrlDAQ.
 */
#include "Src/Drivers/QJ8662Drv.h"

#include "Base/DriverUtil.h"
#include "Base/ParamExchange.h"
#include "Base/XJAutoLock.h"
#include "Base/XJExactTime.h"
#include "Platform/PlatformError.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Words taken in one kernel read at most; more stay for the next pass, so a
// broken count cannot ask for an unbounded buffer.
constexpr uint32 kMaxWordsPerRead = 1u << 20;

const char* const kReadKernel = "QJ8662Drv::ReadKernelDriver";

}  // namespace

// ---------------------------------------------------------------------------
// Channel

QJ8662Drv::Channel::Channel() : XJDrv::SyncChannel<uint16>(kChannelCount) {}

QJ8662Drv::Channel::~Channel()
{
    m_Output.clear();
    m_SyncBuffer.clear();
    m_LastFrame.clear();
    m_Valid = false;
}

// All or nothing: a block that would take m_Output past kMaxOutputWords is refused whole, and so
// is one for a channel that is not valid. False means nothing was queued.
bool QJ8662Drv::Channel::AddValues(const uint16* values, size_t count)
{
    if (!m_Valid || m_Output.size() + count > kMaxOutputWords) {
        return false;
    }
    if (count == 1) {
        m_Output.push_back(*values);  // the common case: one value from the device
    } else {
        m_Output.insert(m_Output.end(), values, values + count);
    }
    return true;
}

bool QJ8662Drv::Channel::IsFrameStart(uint16 value)
{
    return QJ8662::IsFrameStartWord(value);
}

// Nothing here touches m_Used or the stored baud rate and parity, so a channel goes on with the
// same settings after its data are dropped.
void QJ8662Drv::Channel::Reset()
{
    XJDrv::SyncChannel<uint16>::Reset();
    m_SyncErrors = 0;
    m_RingBufferOverflow = 0;
    m_FIFOOverflow = false;
    m_ParityError = false;
    m_Output.clear();
}

// Hands over the queued words by swapping vectors, so the cost does not grow with their number.
// receiveTime is the channel's latest time stamp and stands for the whole block; it is set even
// when no word was queued.
size_t QJ8662Drv::Channel::TakeData(std::vector<uint16>& out, double& receiveTime)
{
    out.clear();
    // The caller's buffer comes back as the next output: no allocation per tick.
    out.swap(m_Output);
    m_Output.clear();
    receiveTime = m_ReceiveTime;
    return out.size();
}

// Reading clears: a loss is reported to one caller only. The caller holds the lock, so that no
// loss noted by ReadKernelDriver falls between the copy and the clearing.
void QJ8662Drv::Channel::GetOverflow(bool& fifoOverflow, int& ringBufferOverflow, int& syncErrors)
{
    fifoOverflow = m_FIFOOverflow;
    ringBufferOverflow = m_RingBufferOverflow;
    syncErrors = m_SyncErrors;
    m_FIFOOverflow = false;
    m_RingBufferOverflow = 0;
    m_SyncErrors = 0;
}

// The FIFO flag stays set until GetOverflow or Reset clears it. lostBytes must not be negative,
// which KernelDataAvail ensures. With 2147483640 already counted and 100 more lost, min(100, 7)
// adds 7 and the count stops at 2147483647.
void QJ8662Drv::Channel::AddOverflow(bool fifoOverflow, int lostBytes)
{
    m_FIFOOverflow = m_FIFOOverflow || fifoOverflow;
    // The kernel driver's reports may add up beyond an int before the
    // interface asks: the count stays at its largest value then.
    m_RingBufferOverflow += std::min(lostBytes, std::numeric_limits<int>::max() - m_RingBufferOverflow);
}

// Reports the flag once and clears it, like GetOverflow does for the losses.
bool QJ8662Drv::Channel::GetParityError()
{
    const bool error = m_ParityError;
    m_ParityError = false;
    return error;
}

// ---------------------------------------------------------------------------
// Lifecycle and kernel access

QJ8662Drv::QJ8662Drv(XJLogFileList& logList) : XJDrv(logList) {}

QJ8662Drv::~QJ8662Drv()
{
    CloseDevice();
}

// A second call on an open device returns true at once and does not look at params. A missing or
// invalid card index, or a card that cannot be opened, gives false and leaves m_Device empty.
bool QJ8662Drv::OpenDevice(ParamExchange& params)
{
    static const char* const kLocation = "QJ8662Drv::OpenDevice";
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
    CardDeviceClass& cards = CardDevices::ForClass(QJ8662::kDeviceClass, QJ8662::kDevicePrefix);
    std::unique_ptr<CardDevice> device =
        CardDrv::OpenByIndex(*this, kLocation, cards, devIndex, true, "QJ8662Drv::EnumDevices did not find device");
    if (!device) {
        return false;
    }
    // The device is stored before the calls below, because they all reach the card through
    // m_Device. Old words are then dropped from the kernel buffer and the card's FIFO, so the
    // first read does not deliver data from before the opening.
    m_Device = std::move(device);
    KernelBufferClear();
    ClearFIFO();
    const uint16 status = StatusRegister();
    // The status bits tell which optional parts are fitted. A status of 0xA0, for example, means
    // ADC and additional sensor channels but no digital I/O. A failed status read gives 0 and so
    // marks all three as absent.
    m_ADCAvail.store((status & 0x80) != 0);
    m_AdditionalSensorChAvail.store((status & 0x20) != 0);
    m_DigitalIOAvail.store((status & 0x40) != 0);
    DrvLog(XJLOG_TRACE, kLocation, "Leave, m_ADCAvail= %s, m_AdditionalSensorChAvail= %s, m_DigitalIOAvail= %s",
           BoolToText(m_ADCAvail.load()), BoolToText(m_AdditionalSensorChAvail.load()),
           BoolToText(m_DigitalIOAvail.load()));
    return true;
}

// Gives up only the device. Channel buffers, settings and register shadows stay as they are, and
// may be called when nothing is open.
void QJ8662Drv::CloseDevice()
{
    m_Device.reset();
}

// Returns the register's low 16 bits. 0 also stands for an unusable driver, a bad offset or a
// failed transfer, so a caller cannot tell these from a register that holds 0.
uint32 QJ8662Drv::ReadRegister(int offset)
{
    static const char* const kLocation = "QJ8662Drv::ReadRegister";
    if (!Usable() || !IsRegister(offset)) {
        return 0;
    }
    uint8 in[QJ8662::kRegisterRecordSize];
    uint8 out[QJ8662::kRegisterRecordSize] = {};
    QJ8662::EncodeRegisterRecord({uint32(offset), QJ8662::kRegisterWidth, 0}, in);
    if (!CardDrv::IoControl(*this, kLocation, *m_Device, QJ8662::kIoctlReadRegister, in, sizeof(in), out,
                            sizeof(out))) {
        return 0;
    }
    const uint32 value = QJ8662::DecodeRegisterRecord(out).value & 0xFFFFu;
    // Registers are 16 bits wide and addressed in bytes, so the shadow index is half the offset:
    // offset 24 is entry 12. IsRegister has checked the range before this.
    m_ReadShadow[offset / 2].store(uint16(value));
    if (offset == QJ8662::kRegParity) {
        // Parity errors read by any register operation reach the channels
        // with the next kernel read.
        m_PendingParityErrors.fetch_or(value & 0x3Fu);
    }
    DrvLog(XJLOG_TRACE, kLocation, "Leave, returned 0x%08x", value);
    return value;
}

// Replaces all 16 bits of the register. To change one field and keep its neighbours, go through
// ModifyRegister, which also takes the lock that this method does not.
void QJ8662Drv::WriteRegister(int offset, uint16 value)
{
    static const char* const kLocation = "QJ8662Drv::WriteRegister";
    if (!Usable() || !IsRegister(offset)) {
        return;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, reg= %d, val= 0x%08x", static_cast<void*>(this), offset,
           uint32(value));
    // The shadow is set before the transfer and does not depend on its result: it holds the last
    // value requested, not one the card confirmed.
    m_WriteShadow[offset / 2].store(value);
    uint8 in[QJ8662::kRegisterRecordSize];
    QJ8662::EncodeRegisterRecord({uint32(offset), QJ8662::kRegisterWidth, value}, in);
    CardDrv::IoControl(*this, kLocation, *m_Device, QJ8662::kIoctlWriteRegister, in, sizeof(in), nullptr, 0);
}

// Answers from memory without access to the device. An offset that is no register gives 0, as does
// a register to which 0 was written.
uint16 QJ8662Drv::GetWriteShadow(int offset) const
{
    return IsRegister(offset) ? m_WriteShadow[offset / 2].load() : 0;
}

void QJ8662Drv::KernelBufferClear()
{
    static const char* const kLocation = "QJ8662Drv::KernelBufferClear";
    if (!Usable()) {
        return;
    }
    uint32 returned = 0;
    // The request has neither input nor output, so a success that reports returned bytes is logged
    // as well. The caller learns of neither case.
    if (!m_Device->IoControl(QJ8662::kIoctlClearKernelBuffer, nullptr, 0, nullptr, 0, &returned)) {
        DrvLog(XJLOG_CRITICAL, kLocation, "DeviceIoControl failed, GetLastError= %d", int(Platform::GetLastError()));
    } else if (returned != 0) {
        DrvLog(XJLOG_CRITICAL, kLocation, "DeviceIoControl returned %u bytes, but 0 expected", returned);
    }
}

// Asks how many words wait in the kernel driver and what was lost. Both outputs are set to their
// no-loss values before the first early return, so the caller may use them even when 0 comes back.
uint32 QJ8662Drv::KernelDataAvail(bool& fifoOverflow, int& ringBufferOverflow)
{
    static const char* const kLocation = "QJ8662Drv::KernelDataAvail";
    fifoOverflow = false;
    ringBufferOverflow = 0;
    if (!Usable()) {
        return 0;
    }
    uint8 out[QJ8662::kDataAvailSize] = {};
    if (!CardDrv::IoControl(*this, kLocation, *m_Device, QJ8662::kIoctlDataAvail, nullptr, 0, out, sizeof(out))) {
        return 0;
    }
    const QJ8662::DataAvail avail = QJ8662::DecodeDataAvail(out);
    fifoOverflow = avail.fifoOverflow;
    // The driver's count is unsigned and may exceed an int. 3000000000 lost bytes become
    // 2147483647 here; a plain cast could turn negative and lower the sum in AddOverflow.
    ringBufferOverflow = int(std::min<uint32>(avail.lostBytes, 2147483647u));
    DrvLog(XJLOG_TRACE, kLocation, "Leave, fifoOverflow= %s, ringBufferOverflow= %u, returned %u",
           BoolToText(fifoOverflow), uint32(ringBufferOverflow), avail.words);
    return avail.words;
}

void QJ8662Drv::ClearFIFO()
{
    if (!Usable()) {
        return;
    }
    // ReadKernelDriver holds this lock for its whole pass, so the FIFO is not cleared between its
    // count and its read.
    XJAutoLock dataLock(m_CommandLock);
    WriteRegister(QJ8662::kRegCommand, QJ8662::kStrobeClearFifo);
}

// The three outputs are written only on success; after false they still hold what the caller put
// there.
bool QJ8662Drv::GetTemporySettings(bool& interruptEnabled, int& fifoTimerInterval, int& readWidth)
{
    static const char* const kLocation = "QJ8662Drv::GetTemporySettings";
    if (!Usable()) {
        return false;
    }
    uint8 in[QJ8662::kTempSettingsSize] = {};
    uint8 out[QJ8662::kTempSettingsSize] = {};
    if (!CardDrv::IoControl(*this, kLocation, *m_Device, QJ8662::kIoctlGetTempSettings, in, sizeof(in), out,
                            sizeof(out))) {
        return false;
    }
    const QJ8662::TempSettings s = QJ8662::DecodeTempSettings(out);
    interruptEnabled = s.interruptEnabled;
    fifoTimerInterval = s.fifoTimerInterval;
    readWidth = s.registerReadWidth;
    DrvLog(XJLOG_TRACE, kLocation, "Leave, returned InterruptEnabled= %s, ReadFifoTimerInterval= %u, ReadWidth= %u",
           BoolToText(interruptEnabled), uint32(fifoTimerInterval), uint32(readWidth));
    return true;
}

// The three settings travel in one record and are always set together. To change one of them,
// fetch the others first with GetTemporySettings.
bool QJ8662Drv::SetTemporySettings(bool interruptEnabled, int fifoTimerInterval, int readWidth)
{
    static const char* const kLocation = "QJ8662Drv::SetTemporySettings";
    if (!Usable()) {
        return false;
    }
    DrvLog(XJLOG_TRACE, kLocation,
           "Enter, this= %lpPtr, interruptEnabled= %s, fifoTimerInterval= %u, registerReadWidth= %u",
           static_cast<void*>(this), BoolToText(interruptEnabled), uint32(fifoTimerInterval), uint32(readWidth));
    uint8 in[QJ8662::kTempSettingsSize];
    QJ8662::EncodeTempSettings({interruptEnabled, fifoTimerInterval, readWidth}, in);
    if (!CardDrv::IoControl(*this, kLocation, *m_Device, QJ8662::kIoctlSetTempSettings, in, sizeof(in), nullptr, 0)) {
        return false;
    }
    return true;
}

// One pass of the data pump. The order is count, time stamp, losses, parity errors, then the words
// themselves, all under m_CommandLock, so a caller of GetChannelData or GetOverflow sees a pass
// either complete or not at all.
uint32 QJ8662Drv::ReadKernelDriver()
{
    if (!Usable()) {
        return 0;
    }
    XJAutoLock dataLock(m_CommandLock);
    bool fifoOverflow = false;
    int lostBytes = 0;
    uint32 words = KernelDataAvail(fifoOverflow, lostBytes);
    // One time stamp serves all words of this pass. It is taken right after the count, so the
    // parity read and the data transfer below do not delay it.
    const double receiveTime = GetSystemTimeMs(true);
    if (fifoOverflow || lostBytes != 0) {
        // The kernel driver reports a loss for the card as a whole and not per channel, so all
        // valid channels are told of the full amount.
        for (Channel& c : m_Channels) {
            if (c.m_Valid) {
                c.AddOverflow(fifoOverflow, lostBytes);
            }
        }
    }
    // The return value is not needed: ReadRegister itself adds the error bits to
    // m_PendingParityErrors. The exchange then takes them together with those that other register
    // reads, such as ModifyRegister on the parity register, have left since the last pass.
    ReadRegister(QJ8662::kRegParity);
    const uint32 parity = m_PendingParityErrors.exchange(0);
    for (int ch = 0; ch < QJ8662::kSensorChannelCount; ++ch) {
        // Bit n belongs to sensor channel n: a value of 0x09 marks channels 0 and 3.
        if (parity & (1u << ch)) {
            m_Channels[ch].SetParityError();
        }
    }
    words = std::min(words, kMaxWordsPerRead);
    // The buffer only grows. It can therefore hold words of an earlier, larger pass behind the new
    // ones, and the loop below must stop at taken, not at the vector's size.
    if (m_ReadWords.size() < words) {
        m_ReadWords.resize(words);
    }
    uint32 read = 0;
    // The length is in bytes, two per word. With nothing waiting the read is still issued, with a
    // null pointer and length 0. Losses and parity errors noted above stay recorded if the read
    // fails.
    if (!m_Device->Read(words ? m_ReadWords.data() : nullptr, words * 2, &read)) {
        DrvLog(XJLOG_CRITICAL, kReadKernel, "ReadFile failed, GetLastError is %d", int(Platform::GetLastError()));
        return 0;
    }
    DrvLogData(XJLOG_DATA, kReadKernel, "<h>", int(read), m_ReadWords.data());
    // read counts bytes. An odd last byte is dropped, so 9 bytes give 4 words, and the minimum
    // keeps the loop inside the part that was asked for.
    const uint32 taken = std::min(read / 2, words);
    for (uint32 i = 0; i < taken; ++i) {
        const uint16 word = m_ReadWords[i];
        const int ch = QJ8662::DataWordChannel(word);
        // The word itself tells its channel; a negative result means that it fits none.
        if (ch >= 0) {
            // A refused word is dropped and logged, and the loop goes on, so one full channel does
            // not hold up the others.
            if (!m_Channels[ch].AddValue(word, receiveTime)) {
                DrvLog(XJLOG_EMERGENCY, kReadKernel, "Driver overflow! Data cannot be added to buffer");
            }
        } else {
            // Nobody can tell whose word was damaged, so the error is counted on all valid sensor
            // channels. Encoder, ADC and digital input channels are left out.
            for (int s = 0; s < QJ8662::kSensorChannelCount; ++s) {
                if (m_Channels[s].m_Valid) {
                    ++m_Channels[s].m_SyncErrors;
                }
            }
            DrvLog(XJLOG_EMERGENCY, kReadKernel,
                   "Synchronization error! Data cannot be assigned to valid channel, data is 0x%04x", uint32(word));
        }
    }
    // The sizes are gathered only when tracing is on. The format below spells out twelve counts
    // and must change together with kChannelCount.
    if (IsLogging(XJLOG_TRACE)) {
        size_t n[kChannelCount];
        for (int ch = 0; ch < kChannelCount; ++ch) {
            n[ch] = m_Channels[ch].m_Output.size();
        }
        DrvLog(XJLOG_TRACE, kReadKernel,
               "Leave, Channel buffer fillsize= %zu/%zu/%zu/%zu/%zu/%zu/%zu/%zu/%zu/%zu/%zu/%zu, returned %u", n[0],
               n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9], n[10], n[11], taken);
    }
    // Counts the words taken from the kernel driver, including those that were refused by a
    // channel or fitted none.
    return taken;
}

// ---------------------------------------------------------------------------
// Channels

void QJ8662Drv::SetupChannel(int ch, bool use)
{
    // Changes only the driver's own state. The card follows with the next CtrlDAQ, so several
    // channels can be set up first and then switched by one register write.
    if (!IsValid(this) || !IsChannel(ch)) {
        return;
    }
    DrvLog(XJLOG_TRACE, "QJ8662Drv::SetupChannel", "Enter, this= %lpPtr, ch= %d, useChannel= %s",
           static_cast<void*>(this), ch, BoolToText(use));
    Channel& c = m_Channels[ch];
    XJAutoLock dataLock(m_CommandLock);
    if (!use) {
        // SetSyncMasterChannel takes m_CommandLock again while it is held here, so the lock must
        // allow the same thread to enter twice.
        SetSyncMasterChannel(ch, -1);
        // Slaves of a channel that no longer delivers would wait for it forever.
        for (Channel& other : m_Channels) {
            if (other.m_Master == &c) {
                other.ClearMaster();
            }
        }
    }
    c.m_Used.store(use);
    // Done when switching on as well as off: a channel starts with no words or errors left from
    // its earlier use.
    c.m_FIFOOverflow = false;
    c.m_ParityError = false;
    c.m_RingBufferOverflow = 0;
    c.m_SyncErrors = 0;
    c.m_Output.clear();
}

void QJ8662Drv::CtrlDAQ()
{
    if (!Usable()) {
        return;
    }
    // Bit n stands for channel n: with channels 0 and 5 in use the value is 0x0021. The mask
    // covers the low twelve bits only and keeps bits 12-15, which UseGate sets in the same
    // register.
    uint16 used = 0;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (m_Channels[ch].m_Used.load()) {
            used |= uint16(1u << ch);
        }
    }
    ModifyRegister(QJ8662::kRegChannelUse, 0x0FFF, used);
}

// A gate serves a group of channels, so a call for one changes all of its group: 0-1 use bit 12,
// 2-5 bit 13, 6-7 bit 14 and the rest bit 15.
void QJ8662Drv::UseGate(int ch, bool enable)
{
    if (!Usable() || !IsChannel(ch)) {
        return;
    }
    int bit = 15;
    if (ch <= 1) {
        bit = 12;
    } else if (ch <= 5) {
        bit = 13;
    } else if (ch <= 7) {
        bit = 14;
    }
    const uint16 mask = uint16(1u << bit);
    // The bit is inverted: set, it disables the gate. UseGate(3, true) clears 0x2000, and
    // UseGate(3, false) sets it.
    ModifyRegister(QJ8662::kRegChannelUse, mask, enable ? 0 : mask);
}

// ch -1 resets all channels under one lock, so no pass of ReadKernelDriver can refill one while
// the others are still being cleared. Other invalid numbers are ignored.
void QJ8662Drv::ClearData(int ch)
{
    static const char* const kLocation = "QJ8662Drv::ClearData";
    if (!IsValid(this) || (ch != -1 && !IsChannel(ch))) {
        return;
    }
    XJAutoLock dataLock(m_CommandLock);
    if (ch == -1) {
        size_t n[kChannelCount];
        for (int i = 0; i < kChannelCount; ++i) {
            n[i] = m_Channels[i].m_Output.size();
        }
        DrvLog(XJLOG_TRACE, kLocation,
               "Channel buffer fillsize before clearing= %zu/%zu/%zu/%zu/%zu/%zu/%zu/%zu/%zu/%zu/%zu/%zu", n[0], n[1],
               n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9], n[10], n[11]);
        for (Channel& c : m_Channels) {
            c.Reset();
        }
        return;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Channel buffer fillsize before clearing= %zu", m_Channels[ch].m_Output.size());
    m_Channels[ch].Reset();
}

// Takes all words queued for the channel, and with them removes them from the driver. Pass the
// same vector again on the next call: its memory becomes the channel's next buffer. An invalid
// channel gives 0 words and time 0.0.
size_t QJ8662Drv::GetChannelData(int ch, std::vector<uint16>& out, double& receiveTime)
{
    static const char* const kLocation = "QJ8662Drv::GetChannelData";
    out.clear();
    receiveTime = 0.0;
    if (!IsValid(this) || !IsChannel(ch)) {
        return 0;
    }
    size_t count = 0;
    {
        // The lock covers only the swap. Logging works on the caller's own copy afterwards and
        // does not hold up ReadKernelDriver.
        XJAutoLock dataLock(m_CommandLock);
        count = m_Channels[ch].TakeData(out, receiveTime);
    }
    if (count > 0) {
        DrvLogData(XJLOG_DATA, kLocation, "<h>", int(count * 2), out.data());
    }
    DrvLog(XJLOG_TRACE, kLocation, "Leave, lastReceiveTime= %.3f, returned %u", receiveTime, uint32(count));
    return count;
}

void QJ8662Drv::SetSyncBypass(int ch, bool on)
{
    if (!IsValid(this) || !IsSensorChannel(ch)) {
        return;
    }
    XJAutoLock dataLock(m_CommandLock);
    m_Channels[ch].m_Independent = on;
}

// True for both sides of a sync link: a channel that follows a master and a master that has at
// least one slave.
bool QJ8662Drv::IsSynchronized(int ch)
{
    if (!IsValid(this) || !IsSensorChannel(ch)) {
        return false;
    }
    bool synchronized = false;
    {
        XJAutoLock dataLock(m_CommandLock);
        synchronized = m_Channels[ch].m_Master != nullptr || m_Channels[ch].HasAnySlave();
    }
    DrvLog(XJLOG_TRACE, "QJ8662Drv::IsSynchronized", "Leave, returned %s", BoolToText(synchronized));
    return synchronized;
}

// Links ch to masterCh, or with masterCh -1 releases it. Only a sensor channel can become a slave,
// while any channel may be the master or be released.
bool QJ8662Drv::SetSyncMasterChannel(int ch, int masterCh)
{
    static const char* const kLocation = "QJ8662Drv::SetSyncMasterChannel";
    if (!IsValid(this)) {
        return false;
    }
    XJAutoLock dataLock(m_CommandLock);
    if (masterCh == -1) {
        if (!IsChannel(ch)) {
            return false;
        }
        m_Channels[ch].ClearMaster();
        return true;
    }
    if (!IsSensorChannel(ch) || !IsChannel(masterCh)) {
        return false;
    }
    Channel& c = m_Channels[ch];
    Channel& master = m_Channels[masterCh];
    // Links are one level deep: a master may not follow another channel, and a channel with slaves
    // may not become a slave. With 1 following 0, both (2, 1) and (0, 2) are refused, while (2, 0)
    // passes these two tests.
    if (master.m_Master != nullptr || c.HasAnySlave() || !c.SetMaster(&master, ch)) {
        DrvLog(XJLOG_TRACE, kLocation, "Leave, returned false");
        return false;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Leave, returned true");
    return true;
}

int QJ8662Drv::GetSyncMaster(int ch)
{
    if (!IsValid(this) || !IsChannel(ch)) {
        return -1;
    }
    XJAutoLock dataLock(m_CommandLock);
    for (int i = 0; i < kChannelCount; ++i) {
        // The master is kept as a pointer, so its number is found by comparing addresses. A
        // channel without a master matches none and gives -1.
        if (m_Channels[ch].m_Master == &m_Channels[i]) {
            return i;
        }
    }
    return -1;
}

bool QJ8662Drv::IsUsed(int ch)
{
    return IsValid(this) && IsChannel(ch) && m_Channels[ch].m_Used.load();
}

// Hands out the channel's losses and errors since the last call and clears them. The return value
// is 0 in every case; results come only through the parameters, which are zero for an invalid
// channel.
int QJ8662Drv::GetOverflow(int ch, bool& fifoOverflow, int& ringBufferOverflow, int& syncErrors, bool& parityError,
                           int32* repeatedFrames)
{
    fifoOverflow = false;
    ringBufferOverflow = 0;
    syncErrors = 0;
    parityError = false;
    if (repeatedFrames) {
        *repeatedFrames = 0;
    }
    if (!IsValid(this) || !IsChannel(ch)) {
        return 0;
    }
    XJAutoLock dataLock(m_CommandLock);
    m_Channels[ch].GetOverflow(fifoOverflow, ringBufferOverflow, syncErrors);
    parityError = m_Channels[ch].GetParityError();
    // The repeated frames are cleared only when they are asked for. A caller that passes null
    // leaves the count for a later one.
    if (repeatedFrames) {
        *repeatedFrames = m_Channels[ch].m_RepeatedFrames;
        m_Channels[ch].m_RepeatedFrames = 0;
    }
    return 0;
}

void QJ8662Drv::SetDatarate(int ch, double datarate)
{
    if (!IsValid(this) || !IsChannel(ch)) {
        return;
    }
    XJAutoLock dataLock(m_CommandLock);
    m_Channels[ch].m_Datarate = datarate;
}

double QJ8662Drv::GetSensorDatarate(int ch)
{
    if (!IsValid(this) || !IsSensorChannel(ch)) {
        return -1.0;
    }
    XJAutoLock dataLock(m_CommandLock);
    return m_Channels[ch].m_Datarate;
}

double QJ8662Drv::GetSyncMasterDatarate(int ch)
{
    if (!IsValid(this) || !IsSensorChannel(ch)) {
        return -1.0;
    }
    XJAutoLock dataLock(m_CommandLock);
    const XJDrv::SyncChannel<uint16>* master = m_Channels[ch].m_Master;
    // -1.0 means that the channel has no master, as well as an invalid channel.
    return master ? master->m_Datarate : -1.0;
}

// Turns a latch source number into a data rate. Sources 1-3 are the timers; sensor sources start
// at 4, so source 7 is sensor channel 3. 0.0 means a source whose rate is not known here.
double QJ8662Drv::DatarateOfSource(int source, int firstSensorSource, int lastSensorSource)
{
    if (source >= 1 && source <= 3) {
        return GetTimerFrequency(source);
    }
    if (source >= firstSensorSource && source <= lastSensorSource) {
        return GetSensorDatarate(source - 4);
    }
    return 0.0;
}

// Reads the latch source from the card and gives its rate. -1.0 means no source, a number out of
// range or a channel that has no latch source; 0.0 comes from DatarateOfSource and means a valid
// source without a known rate.
double QJ8662Drv::GetDatarateOfLatchSrc(int ch)
{
    if (!Usable()) {
        return -1.0;
    }
    if (IsEncoderChannel(ch)) {
        // The source sits in bits 8-12. A register value of 0x0500 gives source 5, thus the data
        // rate set for sensor channel 1.
        const int source = int(ReadRegister(EncoderConfigRegister(ch)) >> 8) & 0x1F;
        if (source == 0 || source > 18) {
            return -1.0;
        }
        return DatarateOfSource(source, 4, 9);
    }
    if (ch == QJ8662::kChDigitalIn) {
        // This field has only three bits, so the highest source is 7 and the sensor range ends
        // there, at channel 3, instead of at 9.
        const int source = int(ReadRegister(QJ8662::kRegTriggerSources) >> 12) & 7;
        if (source == 0) {
            return -1.0;
        }
        return DatarateOfSource(source, 4, 7);
    }
    if (IsADCChannel(ch)) {
        const int shift = ch == QJ8662::kChADC1 ? 0 : 4;
        const int source = int(ReadRegister(QJ8662::kRegADCLatch) >> shift) & 0xF;
        if (source == 0 || source > 13) {
            return -1.0;
        }
        return DatarateOfSource(source, 4, 9);
    }
    return -1.0;
}

// ---------------------------------------------------------------------------
// Serial lines

double QJ8662Drv::QuarzFrequency(int factor)
{
    if (!Usable() || factor < 0 || factor > 1) {
        return 0.0;
    }
    XJAutoLock registerLock(m_PortLock);
    // 0.0 marks a frequency not worked out yet. It depends on the card's revision and FPGA
    // version, so the status is read on the first request and the result kept.
    if (m_QuarzFrequency[factor] == 0.0) {
        const uint16 status = StatusRegister();
        m_QuarzFrequency[factor] = QJ8662::QuartzFrequency(factor, QJ8662::HwRevisionFromStatus(status),
                                                           QJ8662::FpgaVersionFromStatus(status));
    }
    return m_QuarzFrequency[factor];
}

int QJ8662Drv::SetBaudrate(int ch, int baudrate, int forceBrFactor)
{
    // Returns the rate the card really runs at, which may differ from the one asked for, or 0 if
    // nothing was set.
    if (!Usable() || !IsSensorChannel(ch) || baudrate <= 0) {
        return 0;
    }
    const double q0 = QuarzFrequency(0);
    const double q1 = QuarzFrequency(1);
    const uint16 status = StatusRegister();
    const bool supportHigh =
        QJ8662::SupportsHighBaudFactor(QJ8662::HwRevisionFromStatus(status), QJ8662::FpgaVersionFromStatus(status));
    const QJ8662::BaudSetting s = QJ8662::CalcBaudSetting(q0, q1, baudrate, forceBrFactor, supportHigh);
    DrvLog(XJLOG_TRACE, "QJ8662Drv::SetBaudrate",
           "Enter, this= %lpPtr, ch= %d, baudrate= %d, QuarzFrequency()= %.0f/%.0f, forceBrFactor= %d, "
           "supportHighBRFactor= %s, useHighBRFactor= %s, realBaudrate= %.0f/%.0f, diff[%%]= %.1f/%.1f",
           static_cast<void*>(this), ch, baudrate, q0, q1, forceBrFactor, BoolToText(supportHigh),
           BoolToText(s.highFactor), s.realRate[0], s.realRate[1], s.deviation[0], s.deviation[1]);
    // The divisor registers of the channels lie two bytes apart: channel 3 uses kRegDivisor0 + 6.
    WriteRegister(QJ8662::kRegDivisor0 + 2 * ch, s.registerValue);
    // realRate holds one result per clock factor, and the one that was chosen counts. The cast
    // cuts off the fraction.
    const int real = int(s.realRate[s.highFactor ? 1 : 0]);
    m_Channels[ch].m_DesiredBaudrate.store(baudrate);
    m_Channels[ch].m_RealBaudrate.store(real);
    DrvLog(XJLOG_TRACE, "QJ8662Drv::SetBaudrate", "Leave, returned %u", uint32(real));
    return real;
}

// Returns the rate that was asked for; the one really reached goes to realRate, which may be null.
// Both are remembered values, and the card is not read.
int QJ8662Drv::GetBaudrate(int ch, int* realRate)
{
    if (!IsValid(this) || !IsSensorChannel(ch)) {
        if (realRate) {
            *realRate = 0;
        }
        return 0;
    }
    if (realRate) {
        *realRate = m_Channels[ch].m_RealBaudrate.load();
    }
    return m_Channels[ch].m_DesiredBaudrate.load();
}

bool QJ8662Drv::SetParity(int ch, int parity)
{
    if (!Usable() || !IsSensorChannel(ch)) {
        return false;
    }
    if (parity != 0 && parity != 2) {
        DrvLog(XJLOG_CRITICAL, "QJ8662Drv::SetParity", "Leave, parity it neither NOPARITY (0) nor EVENPARITY (2)");
        return false;
    }
    // The flag must be stored before the register is written, because ModifyRegister builds the
    // parity bits from these flags and ignores the value passed for them.
    m_Channels[ch].m_EvenParity.store(parity == 2 ? 1 : 0);
    // ModifyRegister puts the even-parity flags of all six channels into bits 0-5.
    ModifyRegister(QJ8662::kRegParity, 0x003F, 0);
    return true;
}

int QJ8662Drv::GetParity(int ch)
{
    return IsValid(this) && IsSensorChannel(ch) ? m_Channels[ch].m_EvenParity.load() : 0;
}

// Returns 1 when everything was written, 0 when there was nothing to send and -1 on failure. Empty
// data are tested first, so they give 0 even with an invalid channel.
int QJ8662Drv::WriteCmd(int ch, const uint8* data, int len, bool hideAtLogging)
{
    static const char* const kLocation = "QJ8662Drv::WriteCmd";
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, ch= %d, pBuffer= %lpPtr, bufLen= %d", static_cast<void*>(this),
           ch, static_cast<const void*>(data), len);
    if (!data || len <= 0) {
        return 0;
    }
    if (!Usable() || !IsSensorChannel(ch)) {
        return -1;
    }
    // The card takes one 16-bit word per command byte, with the channel coded into it. Three bytes
    // thus make a transfer of 6 bytes.
    std::vector<uint16> words(static_cast<size_t>(len));
    for (int i = 0; i < len; ++i) {
        words[size_t(i)] = QJ8662::CommandWord(ch, data[i]);
    }
    // Keeps the contents of such commands out of the log; their length and channel are still
    // logged above.
    if (!hideAtLogging) {
        DrvLogData(XJLOG_DATA, kLocation, "WriteFile <h>", len * 2, words.data());
    }
    uint32 written = 0;
    if (!m_Device->Write(words.data(), uint32(len) * 2, &written)) {
        DrvLog(XJLOG_CRITICAL, kLocation, "WriteFile failed, GetLastError is %d", int(Platform::GetLastError()));
        return -1;
    }
    // A short write counts as failure and is not continued here. Part of the command may have gone
    // out by then.
    if (written != uint32(len) * 2) {
        DrvLog(XJLOG_CRITICAL, kLocation, "WriteFile wrote %d bytes, but %d expected", int(written), len * 2);
        return -1;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Leave, returned 1");
    return 1;
}

// ---------------------------------------------------------------------------
// Register helpers

void QJ8662Drv::ModifyRegister(int offset, uint16 mask, uint16 value)
{
    if (!Usable()) {
        return;
    }
    // The lock spans read and write, so two threads that change different fields of one register
    // do not undo each other's change. Example: 0x1234 with mask 0x00F0 and value 0x0050 becomes
    // 0x1254.
    XJAutoLock registerLock(m_PortLock);
    uint16 reg = uint16((ReadRegister(offset) & ~uint32(mask)) | (value & mask));
    if (offset == QJ8662::kRegParity) {
        // Read back, bits 0-5 are the parity errors; written, they select even
        // parity. They always come from the channels' settings.
        uint16 even = 0;
        for (int ch = 0; ch < QJ8662::kSensorChannelCount; ++ch) {
            if (m_Channels[ch].m_EvenParity.load()) {
                even |= uint16(1u << ch);
            }
        }
        // Applies to any change of this register, also to that of the trigger source bits above.
        // Without it, an error on a channel would be written back as even parity. The error bits
        // are not lost, as ReadRegister has already put them aside.
        reg = uint16((reg & ~0x3Fu) | even);
    }
    WriteRegister(offset, reg);
}

// Sets several fields of equal width that lie side by side, with a single register write. -1
// leaves a field as it is. With firstBit 8, bits 1 and values 1, -1, 0, -1, -1, -1 the mask is
// 0x0500 and the value 0x0100. The fields must end within bit 15.
void QJ8662Drv::SetFields(int offset, int firstBit, int bits, int count, const int* values)
{
    const uint32 fieldMask = (1u << bits) - 1u;
    uint32 mask = 0;
    uint32 value = 0;
    for (int i = 0; i < count; ++i) {
        if (values[i] == -1) {
            continue;
        }
        const int shift = firstBit + i * bits;
        mask |= fieldMask << shift;
        value |= (uint32(values[i]) & fieldMask) << shift;
    }
    // With -1 for all fields the register is not touched at all.
    if (mask != 0) {
        ModifyRegister(offset, uint16(mask), uint16(value));
    }
}

// The counterpart of SetFields. All fields come from one register read and so belong to the same
// moment; they are 0 when the driver is not usable.
void QJ8662Drv::GetFields(int offset, int firstBit, int bits, int count, int* values)
{
    const uint32 reg = Usable() ? ReadRegister(offset) : 0;
    const uint32 fieldMask = (1u << bits) - 1u;
    for (int i = 0; i < count; ++i) {
        values[i] = int((reg >> (firstBit + i * bits)) & fieldMask);
    }
}

// Writes the bit alone instead of using ModifyRegister, which would write back other bits read
// from the command register and could trigger their actions too.
void QJ8662Drv::Strobe(uint16 bit)
{
    WriteRegister(QJ8662::kRegCommand, bit);
}

uint16 QJ8662Drv::StatusRegister()
{
    return uint16(ReadRegister(QJ8662::kRegStatus));
}

// ---------------------------------------------------------------------------
// Card functions

int QJ8662Drv::GetFPGAVersion()
{
    if (!Usable()) {
        return 0;
    }
    const int version = QJ8662::FpgaVersionFromStatus(StatusRegister());
    DrvLog(XJLOG_TRACE, "QJ8662Drv::GetFPGAVersion", "Leave, returned %u", uint32(version));
    return version;
}

int QJ8662Drv::GetHWRevision()
{
    if (!Usable()) {
        return 0;
    }
    const int revision = QJ8662::HwRevisionFromStatus(StatusRegister());
    DrvLog(XJLOG_TRACE, "QJ8662Drv::GetHWRevision", "Leave, returned %u", uint32(revision));
    return revision;
}

// Reads the status anew and refreshes the flag kept since OpenDevice. If the driver is not usable,
// the answer is false but the flag stays as it was.
bool QJ8662Drv::IsADCAvailable()
{
    if (!Usable()) {
        return false;
    }
    m_ADCAvail.store((StatusRegister() & 0x80) != 0);
    return m_ADCAvail.load();
}

bool QJ8662Drv::IsChannel56Available()
{
    if (!Usable()) {
        return false;
    }
    m_AdditionalSensorChAvail.store((StatusRegister() & 0x20) != 0);
    return m_AdditionalSensorChAvail.load();
}

bool QJ8662Drv::IsDigitalIOAvailable()
{
    if (!Usable()) {
        return false;
    }
    m_DigitalIOAvail.store((StatusRegister() & 0x40) != 0);
    return m_DigitalIOAvail.load();
}

// An encoder has one configuration register: interpolation in bits 0-3, direction in bit 4, mode
// in bits 5-7 and latch source in bits 8-12. The setters cut a value to its field, so an
// interpolation of 17 is written as 1.
void QJ8662Drv::SetEncoderInterpolation(int ch, int value)
{
    if (IsEncoderChannel(ch)) {
        ModifyRegister(EncoderConfigRegister(ch), 0x000F, uint16(value & 0xF));
    }
}

int QJ8662Drv::GetEncoderInterpolation(int ch)
{
    return IsEncoderChannel(ch) && Usable() ? int(ReadRegister(EncoderConfigRegister(ch)) & 0xF) : 0;
}

void QJ8662Drv::SetEncoderDirection(int ch, bool value)
{
    if (IsEncoderChannel(ch)) {
        ModifyRegister(EncoderConfigRegister(ch), 0x0010, value ? 0x0010 : 0);
    }
}

bool QJ8662Drv::GetEncoderDirection(int ch)
{
    return IsEncoderChannel(ch) && Usable() && (ReadRegister(EncoderConfigRegister(ch)) & 0x10) != 0;
}

void QJ8662Drv::SetEncoderMode(int ch, int value)
{
    if (IsEncoderChannel(ch)) {
        // The value is masked before the shift, so it cannot spill into the latch source: mode 5
        // becomes 0x00A0.
        ModifyRegister(EncoderConfigRegister(ch), 0x00E0, uint16((value & 7) << 5));
    }
}

int QJ8662Drv::GetEncoderMode(int ch)
{
    return IsEncoderChannel(ch) && Usable() ? int(ReadRegister(EncoderConfigRegister(ch)) >> 5) & 7 : 0;
}

void QJ8662Drv::SetEncoderLatchSource(int ch, int value)
{
    if (IsEncoderChannel(ch)) {
        ModifyRegister(EncoderConfigRegister(ch), 0x1F00, uint16((value & 0x1F) << 8));
    }
}

int QJ8662Drv::GetEncoderLatchSource(int ch)
{
    return IsEncoderChannel(ch) && Usable() ? int(ReadRegister(EncoderConfigRegister(ch)) >> 8) & 0x1F : 0;
}

// The 32-bit value goes out as two registers, low word first: for the first encoder 0x00012345
// puts 0x2345 at offset 24 and 0x0001 at 26. No strobe is given here; LoadEncoder is a separate
// call.
void QJ8662Drv::SetEncoderPreload(int ch, uint32 value)
{
    if (!IsEncoderChannel(ch)) {
        return;
    }
    const int low = ch == QJ8662::kChEncoder1 ? 24 : 28;
    WriteRegister(low, uint16(value & 0xFFFFu));
    WriteRegister(low + 2, uint16(value >> 16));
}

// The four encoder strobes use bits 0-3 for the first encoder and the same pattern four bits
// higher for the second, here 0x0001 and 0x0010.
void QJ8662Drv::ClearEncoder(int ch)
{
    if (IsEncoderChannel(ch)) {
        Strobe(ch == QJ8662::kChEncoder1 ? 0x0001 : 0x0010);
    }
}

void QJ8662Drv::LoadEncoder(int ch)
{
    if (IsEncoderChannel(ch)) {
        Strobe(ch == QJ8662::kChEncoder1 ? 0x0002 : 0x0020);
    }
}

void QJ8662Drv::LatchEncoder(int ch)
{
    if (IsEncoderChannel(ch)) {
        Strobe(ch == QJ8662::kChEncoder1 ? 0x0004 : 0x0040);
    }
}

void QJ8662Drv::EnableRefEncoder(int ch)
{
    if (IsEncoderChannel(ch)) {
        Strobe(ch == QJ8662::kChEncoder1 ? 0x0008 : 0x0080);
    }
}

// Gives the latch strobe before reading. Use ReadEncoderValue instead to get what the registers
// already hold, for example after a latch by another source.
uint32 QJ8662Drv::GetEncoderValue(int ch)
{
    if (!IsEncoderChannel(ch)) {
        return 0;
    }
    LatchEncoder(ch);
    return ReadEncoderValue(ch);
}

uint32 QJ8662Drv::ReadEncoderValue(int ch)
{
    if (!IsEncoderChannel(ch) || !Usable()) {
        return 0;
    }
    const int low = ch == QJ8662::kChEncoder1 ? 24 : 28;
    const uint32 lo = ReadRegister(low);
    const uint32 hi = ReadRegister(low + 2);
    // Joins the two halves: high word 2 and low word 5 give 131077.
    return hi * 65536u + lo;
}

void QJ8662Drv::GetEncoderReference(int ch, bool& first, bool& second)
{
    first = false;
    second = false;
    if (!IsEncoderChannel(ch) || !Usable()) {
        return;
    }
    const uint16 status = StatusRegister();
    // The first encoder has status bits 0 and 1, the second bits 2 and 3. A status of 0x0008 sets
    // only second, and only for the second encoder.
    const int shift = ch == QJ8662::kChEncoder1 ? 0 : 2;
    first = (status >> shift & 1u) != 0;
    second = (status >> (shift + 1) & 1u) != 0;
}

// Both ADC channels share this register: latch sources in bits 0-3 and 4-7, enable bits in 8 and
// 9. That is why the setters go through ModifyRegister.
void QJ8662Drv::SetADCLatchSource(int ch, int value)
{
    if (IsADCChannel(ch)) {
        const int shift = ch == QJ8662::kChADC1 ? 0 : 4;
        ModifyRegister(QJ8662::kRegADCLatch, uint16(0xF << shift), uint16((value & 0xF) << shift));
    }
}

int QJ8662Drv::GetADCLatchSource(int ch)
{
    if (!IsADCChannel(ch) || !Usable()) {
        return 0;
    }
    const int shift = ch == QJ8662::kChADC1 ? 0 : 4;
    return int(ReadRegister(QJ8662::kRegADCLatch) >> shift) & 0xF;
}

void QJ8662Drv::EnableADCChannel(int ch, bool enable)
{
    if (IsADCChannel(ch)) {
        const uint16 bit = ch == QJ8662::kChADC1 ? 0x0100 : 0x0200;
        ModifyRegister(QJ8662::kRegADCLatch, bit, enable ? bit : 0);
    }
}

void QJ8662Drv::StartADCConversion(int ch)
{
    if (IsADCChannel(ch)) {
        Strobe(ch == QJ8662::kChADC1 ? 0x0100 : 0x0200);
    }
}

// Only reads the result register; GetADCValue gives the start strobe first.
uint16 QJ8662Drv::ReadADCValue(int ch)
{
    if (!IsADCChannel(ch) || !Usable()) {
        return 0;
    }
    return uint16(ReadRegister(ch == QJ8662::kChADC1 ? QJ8662::kRegADC1 : QJ8662::kRegADC2));
}

uint16 QJ8662Drv::GetADCValue(int ch)
{
    if (!IsADCChannel(ch)) {
        return 0;
    }
    StartADCConversion(ch);
    return ReadADCValue(ch);
}

// Shares its register with the trigger sources in bits 0-11 and the power switch in bit 15; the
// mask keeps both.
void QJ8662Drv::SetDigitalInLatchSource(int value)
{
    ModifyRegister(QJ8662::kRegTriggerSources, 0x7000, uint16((value & 7) << 12));
}

int QJ8662Drv::GetDigitalInLatchSource()
{
    return Usable() ? int(ReadRegister(QJ8662::kRegTriggerSources) >> 12) & 7 : 0;
}

// The sense is inverted: true sets the bit and switches the power off.
void QJ8662Drv::SetPowerSwitch(bool disablePower)
{
    ModifyRegister(QJ8662::kRegTriggerSources, 0x8000, disablePower ? 0x8000 : 0);
}

// False also when the driver is not usable, so it does not prove that the power is good.
bool QJ8662Drv::GetPowerError()
{
    return Usable() && (ReadRegister(QJ8662::kRegInputs) & 0x0400) != 0;
}

void QJ8662Drv::SetTrgSrc(const int src[6])
{
    DrvLog(XJLOG_TRACE, "QJ8662Drv::SetTrgSrc",
           "Enter, this= %lpPtr, src1= %d, src2= %d, src3= %d, src4= %d, src5= %d, src6= %d", static_cast<void*>(this),
           src[0], src[1], src[2], src[3], src[4], src[5]);
    int low[6];
    int high[6];
    for (int i = 0; i < 6; ++i) {
        // A trigger source has three bits that lie in two registers: the low two here, the third
        // in the parity register. Source 5 splits into low 1 and high 1; -1 is passed on to both
        // so that SetFields skips the channel.
        low[i] = src[i] == -1 ? -1 : (src[i] & 3);
        high[i] = src[i] == -1 ? -1 : ((src[i] >> 2) & 1);
    }
    // Keeps other register changes from coming between the two halves. ModifyRegister takes the
    // same lock again inside, so it must allow the same thread to enter twice.
    XJAutoLock registerLock(m_PortLock);
    SetFields(QJ8662::kRegTriggerSources, 0, 2, 6, low);
    SetFields(QJ8662::kRegParity, 6, 1, 6, high);
}

void QJ8662Drv::GetTrgSrc(int src[6])
{
    int low[6];
    int high[6];
    GetFields(QJ8662::kRegTriggerSources, 0, 2, 6, low);
    GetFields(QJ8662::kRegParity, 6, 1, 6, high);
    for (int i = 0; i < 6; ++i) {
        // Puts the halves together again: low 1 and high 1 give 1 | 4 = 5.
        src[i] = low[i] | high[i] << 2;
    }
}

// The output value register holds digital outputs in bits 0-3, TxD in bits 4-9 and triggers in
// bits 10-15. As in all these setters, -1 leaves a line unchanged.
void QJ8662Drv::SetTrgValue(const int trg[6])
{
    SetFields(QJ8662::kRegOutputValues, 10, 1, 6, trg);
}

void QJ8662Drv::GetTrgValue(int trg[6])
{
    GetFields(QJ8662::kRegOutputValues, 10, 1, 6, trg);
}

void QJ8662Drv::SetTxDSource(const int src[6])
{
    SetFields(QJ8662::kRegOutputSources, 8, 1, 6, src);
}

void QJ8662Drv::GetTxDSource(int src[6])
{
    GetFields(QJ8662::kRegOutputSources, 8, 1, 6, src);
}

void QJ8662Drv::SetTxDValue(const int txd[6])
{
    SetFields(QJ8662::kRegOutputValues, 4, 1, 6, txd);
}

void QJ8662Drv::GetTxDValue(int txd[6])
{
    GetFields(QJ8662::kRegOutputValues, 4, 1, 6, txd);
}

// Four fields of two bits each in bits 0-7; the TxD sources follow in the same register from bit
// 8.
void QJ8662Drv::SetDigitalOutSource(const int src[4])
{
    SetFields(QJ8662::kRegOutputSources, 0, 2, 4, src);
}

void QJ8662Drv::GetDigitalOutSource(int src[4])
{
    GetFields(QJ8662::kRegOutputSources, 0, 2, 4, src);
}

void QJ8662Drv::SetDigitalOutValue(const int out[4])
{
    SetFields(QJ8662::kRegOutputValues, 0, 1, 4, out);
}

void QJ8662Drv::GetDigitalOutValue(int out[4])
{
    GetFields(QJ8662::kRegOutputValues, 0, 1, 4, out);
}

void QJ8662Drv::GetDigitalInValue(int in[4])
{
    GetFields(QJ8662::kRegInputs, 0, 1, 4, in);
}

void QJ8662Drv::GetRxDValue(int rxd[6])
{
    GetFields(QJ8662::kRegInputs, 4, 1, 6, rxd);
}

// Shows the error bits as they are now. The read also leaves them pending for the channels, so
// looking at them here does not hide them from GetOverflow.
void QJ8662Drv::GetParityErrors(bool flags[6])
{
    int bits[6];
    GetFields(QJ8662::kRegParity, 0, 1, 6, bits);
    for (int i = 0; i < 6; ++i) {
        flags[i] = bits[i] != 0;
    }
}

// Timers count from 1, and each has a divisor and a ratio register, four bytes from those of the
// next. Timer 2 thus uses kRegTimer1Divisor + 4 and + 6. The value GetTimerFrequency returns does
// not change with this call.
void QJ8662Drv::SetTimerDivisor(int timer, uint16 value)
{
    if (TimerIndexOk(timer)) {
        WriteRegister(QJ8662::kRegTimer1Divisor + 4 * (timer - 1), value);
    }
}

void QJ8662Drv::SetTimerRatio(int timer, uint16 value)
{
    if (TimerIndexOk(timer)) {
        WriteRegister(QJ8662::kRegTimer1Divisor + 2 + 4 * (timer - 1), value);
    }
}

void QJ8662Drv::SetTimerPrescaler(int timer, int exponent)
{
    if (TimerIndexOk(timer)) {
        // Four bits per timer in one shared register: timer 3 has shift 8 and mask 0x0F00.
        const int shift = 4 * (timer - 1);
        ModifyRegister(QJ8662::kRegPrescaler, uint16(0xF << shift), uint16((exponent & 0xF) << shift));
    }
}

// frequency and ratio are both input and output: they come back as the values the timer settings
// really give. Returns the prescaler exponent, or -1 with both left unchanged.
int QJ8662Drv::SetTimerFrequency(int timer, double& frequency, double& ratio)
{
    if (!Usable() || !TimerIndexOk(timer)) {
        return -1;
    }
    const double clock = QuarzFrequency(0) * 0.5;
    const QJ8662::TimerSetting t = QJ8662::CalcTimerSetting(clock, frequency, ratio);
    // Held over the stored values and the three register writes, so that two callers cannot leave
    // a timer with a mixture of their settings.
    XJAutoLock registerLock(m_PortLock);
    frequency = t.frequency;
    ratio = t.ratio;
    m_TimerFrequency[timer] = t.frequency;
    m_TimerRatio[timer] = t.ratio;
    SetTimerDivisor(timer, t.divisor);
    SetTimerPrescaler(timer, t.prescaler);
    SetTimerRatio(timer, t.ratioCount);
    return t.prescaler;
}

// Returns what SetTimerFrequency last stored, not what the card's registers say. DatarateOfSource
// relies on it for sources 1-3.
double QJ8662Drv::GetTimerFrequency(int timer)
{
    if (!TimerIndexOk(timer)) {
        return 0.0;
    }
    XJAutoLock registerLock(m_PortLock);
    return m_TimerFrequency[timer];
}

double QJ8662Drv::GetTimerRatio(int timer)
{
    if (!TimerIndexOk(timer)) {
        return 0.0;
    }
    XJAutoLock registerLock(m_PortLock);
    return m_TimerRatio[timer];
}
