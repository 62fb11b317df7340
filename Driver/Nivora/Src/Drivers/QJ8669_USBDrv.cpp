/*
 * Opens the adapter, sorts its byte stream into channel buffers and runs the register requests and
 * answers over the same stream. ReadFTDIDriver is the way in for received data: it cuts the bytes
 * into words, and sensor words wait in a channel buffer until GetChannelData takes them, while
 * register words wait until ProcessRegisterAnswer decodes them. ReadRegister drives both in a loop
 * until its answer turns up, so sensor data keeps flowing in during a register read. Writes go out
 * through SendBytes, and the write mirror remembers the register values sent. Buffers are guarded
 * by the data lock and mirrors by the register lock, taken in that order.
 */
#include "Src/Drivers/QJ8669_USBDrv.h"

#include "Base/XJAutoLock.h"
#include "Base/XJExactTime.h"

#include <algorithm>
#include <cstring>

using namespace QJ8669_USBFrames;

namespace {

// Stands in for an address when no particular answer is awaited; ProcessRegisterAnswer then
// returns true even if nothing was queued.
constexpr uint16 kDrainAll = 65535;

}  // namespace

// ---------------------------------------------------------------------------
// Channel

QJ8669_USBDrv::Channel::Channel() : XJDrv::SyncChannel<uint16>(kSlavePlaces) {}

bool QJ8669_USBDrv::Channel::AddValues(const uint16* values, size_t count)
{
    // With 65535 words held, one more still fits and two are refused together. The refusal does
    // not set m_Overflow, which reports the adapter's own overflow bit.
    if (m_OutputData.size() + count > kMaxOutputWords) {
        return false;
    }
    m_OutputData.insert(m_OutputData.end(), values, values + count);
    return true;
}

bool QJ8669_USBDrv::Channel::IsFrameStart(uint16 value)
{
    // The namespace has to be spelled out: the bare name would find this member and call itself
    // without end.
    return QJ8669_USBFrames::IsFrameStart(value);
}

// Drops data, counters and error flags but keeps m_Use, the baud rates and the parity, so clearing
// a channel does not undo its setup.
void QJ8669_USBDrv::Channel::Reset()
{
    XJDrv::SyncChannel<uint16>::Reset();
    m_SyncErrors = 0;
    m_RepeatedFrames = 0;
    m_Overflow = false;
    m_ParityError = false;
    m_OutputData.clear();
}

// ---------------------------------------------------------------------------

QJ8669_USBDrv::QJ8669_USBDrv(XJLogFileList& logList) : FTDIDrv(logList)
{
    // The mirrors start at zero, which says nothing about the adapter's real registers until
    // values are written or read.
    std::memset(m_WriteMirror, 0, sizeof(m_WriteMirror));
    std::memset(m_ReadMirror, 0, sizeof(m_ReadMirror));
    // -1.0 marks a timer frequency as not known yet; GetSynchronizedDatarate tests for exactly
    // this value before it asks the adapter.
    m_TimerFrequency[0] = m_TimerFrequency[1] = -1.0;
    m_TimerRatio[0] = m_TimerRatio[1] = 0.5;
    // Register answers and the RS-422 line bypass synchronisation.
    m_ChanList[kRegisterChannel].m_Independent = true;
    m_RS422Channel.m_Independent = true;
}

// The channel members are destroyed before the FTDIDrv base, so the close has to happen in this
// body to keep the order.
QJ8669_USBDrv::~QJ8669_USBDrv()
{
    // The FTDI handle goes before the channels do.
    CloseDevice();
}

uint32 QJ8669_USBDrv::EnumDevices(std::vector<uint32>* deviceNumbers, std::vector<XJStringA>* serialNumbers,
                                  std::vector<XJStringA>* portNames, XJLogFileList* logs)
{
    uint32 count = 0;
    // A failed lookup and one that finds no adapter both give 0.
    if (!FTDIDrv::EnumDevices(kProduct, count, deviceNumbers, serialNumbers, portNames, logs)) {
        return 0;
    }
    return count;
}

bool QJ8669_USBDrv::FindDeviceByPort(uint32& deviceNumber, const XJStringA& portName, XJLogFileList* logs)
{
    return FTDIDrv::FindDeviceByPort(deviceNumber, kProduct, portName, logs);
}

bool QJ8669_USBDrv::GetDeviceNumberByIndex(uint32& deviceNumber, uint32 index, XJLogFileList* logs)
{
    return FTDIDrv::GetDeviceNumberByIndex(deviceNumber, kProduct, index, logs);
}

bool QJ8669_USBDrv::FindDeviceBySerialNumber(uint32& deviceNumber, const XJStringA& serialNumber, XJLogFileList* logs)
{
    return FTDIDrv::FindDeviceBySerialNumber(deviceNumber, kProduct, serialNumber, logs);
}

// Channel 5 gives null here, which keeps register answers out of reach of the calls that hand out,
// clear or set up channel data.
QJ8669_USBDrv::Channel* QJ8669_USBDrv::DataChannel(int ch)
{
    return ch >= 0 && ch < kDataChannels ? &m_ChanList[ch] : nullptr;
}

bool QJ8669_USBDrv::OpenDevice(ParamExchange& params)
{
    static const char* const kLocation = "QJ8669_USBDrv::OpenDevice";
    if (!IsValid(this)) {
        return false;
    }
    // An open device is left as it is; a different CP_DeviceNumber in this call has no effect.
    if (IsDeviceOpen()) {
        return true;
    }
    ParamExchange ftdiParams;
    // The device number is optional. Just this entry and the product name are passed on, not the
    // caller's other parameters.
    const ParamExchange::Entry* number = params.FindParameter("CP_DeviceNumber", ParamExchange::INT32);
    if (number) {
        ftdiParams.SetParameter("CP_DeviceNumber", int32_t(number->GetInt()), true);
    }
    ftdiParams.SetParameter("CP_Product", XJStringA(kProduct), true);
    if (!FTDIDrv::OpenDevice(ftdiParams)) {
        return false;
    }
    // This needs the open device, as it does nothing on a closed one, and it comes ahead of the
    // other register traffic.
    EnableWriteRegister(true);

    bool ok = true;
    uint32 revision = GetHWRevision(&ok);
    if (ok) {
        m_HWRevision = int32(revision);
        // Adapters below HW_REF1 are not asked for the mode register and count as option 0. On the
        // others the option is the top four bits: a mode of 0x3004 gives option 3.
        if (m_HWRevision >= HW_REF1) {
            bool optionOk = true;
            uint16 mode = ReadRegister(REG_MODE, &optionOk);
            ok = optionOk;
            m_SpecialOption = int32(mode >> 12);
        } else {
            m_SpecialOption = 0;
            DrvLog(XJLOG_TRACE, kLocation, "Leave, CheckHWRevision (HW_REF1) returned false, so return 0");
        }
    }
    // After a failed read the baud registers are not tried, which spares further timeouts on a
    // silent adapter.
    ok = ok && ReadBaudRegisters();
    if (!ok) {
        // Without answers every setting would be made up: the device is not
        // an adapter that works.
        m_ErrorMsg.SetError(ERR_CANNOT_OPEN, kLocation, "QJ8669_USB adapter does not answer register reads!");
        // The revision goes back to -1 so that a failed open does not leave a revision behind from
        // an adapter that is closed again.
        m_HWRevision = -1;
        CloseDevice();
        return false;
    }
    // The receive bits follow the m_Use flags already held by the channels. Clearing comes last
    // because the register reads above may have sorted sensor words into the buffers, and these
    // must not pass for fresh data.
    CtrlDAQ();
    ClearData(-1);
    return true;
}

bool QJ8669_USBDrv::SendBytes(const char* location, const std::vector<uint8>& bytes, bool hideAtLogging)
{
    // Hiding leaves out the bytes alone; a failed or short write is still logged below.
    if (!hideAtLogging) {
        DrvLogData(XJLOG_DATA, location, "Write <h>", int(bytes.size()), bytes.data());
    }
    // len carries the wanted count in and the written count out, so a write that succeeds but is
    // short has to be caught by the comparison that follows.
    uint32 len = uint32(bytes.size());
    if (!FTDIDrv::Write(bytes.data(), len)) {
        DrvLog(XJLOG_CRITICAL, location, "Write failed with error %d", IsValid(this) ? int(GetLastStatus()) : 1);
        return false;
    }
    if (len != bytes.size()) {
        DrvLog(XJLOG_CRITICAL, location, "Write wrote %d bytes, but %d expected", int(len), int(bytes.size()));
        return false;
    }
    return true;
}

void QJ8669_USBDrv::WriteRegister(uint16 address, uint16 value)
{
    std::vector<uint8> bytes;
    AppendWriteRegister(bytes, address, value);
    // The result of the send is dropped: a caller learns of a failed register write through the
    // log, not through a return value.
    SendBytes("QJ8669_USBDrv::WriteRegister", bytes, false);
}

void QJ8669_USBDrv::UpdateRegister(uint16 address, uint16 value, uint16 mask)
{
    static const char* const kLocation = "QJ8669_USBDrv::UpdateRegister";
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, reg= 0x%04x, val= 0x%04x, mask= 0x%04x", this,
           unsigned(address), unsigned(value), unsigned(mask));
    std::vector<uint8> bytes;
    // The mask travels with the value, so changing a few bits needs no register read beforehand.
    AppendUpdateRegister(bytes, address, value, mask);
    SendBytes(kLocation, bytes, false);
}

uint16 QJ8669_USBDrv::ReadRegister(uint16 address, bool* ok)
{
    static const char* const kLocation = "QJ8669_USBDrv::ReadRegister";
    // Set to false up front, so each early exit and the timeout report failure without further
    // code. A returned 0 alone cannot tell a failure from a register that holds 0.
    if (ok) {
        *ok = false;
    }
    if (!IsDeviceOpen() || !IsValidRegisterAddress(address)) {
        return 0;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, reg= 0x%04x", this, unsigned(address));
    std::vector<uint8> request;
    AppendReadRequest(request, address);
    // The data lock is held for the whole wait: the timer thread must not
    // take the answer away meanwhile.
    XJAutoLock dataLock(m_CommandLock);
    // Answers already queued are used up before the request goes out; an older one for the same
    // address would otherwise be returned as the new value.
    ProcessRegisterAnswer(nullptr, kDrainAll);
    // A failed send is not checked here and ends as a timeout.
    SendBytes(kLocation, request, false);

    XJExactTimeDiff timeout(kRegisterTimeoutMs, kRegisterPollMs);
    uint16 value = 0;
    // The body runs before the first sleep, so an answer that is already there costs no wait.
    // ReadFTDIDriver moves the words into the register channel, and ProcessRegisterAnswer looks
    // for the address among them.
    do {
        ReadFTDIDriver();
        if (ProcessRegisterAnswer(&value, address)) {
            DrvLog(XJLOG_TRACE, kLocation, "Leave, timeout= (%.3f, rest %.3f), returned 0x%04x", kRegisterTimeoutMs,
                   timeout.GetRemainingTime(), unsigned(value));
            if (ok) {
                *ok = true;
            }
            return value;
        }
    } while (timeout.Sleep(-1));
    DrvLog(XJLOG_CRITICAL, kLocation, "Timeout reading register");
    return 0;
}

bool QJ8669_USBDrv::ProcessRegisterAnswer(uint16* value, uint16 address)
{
    static const char* const kLocation = "QJ8669_USBDrv::ProcessRegisterAnswer";
    XJAutoLock dataLock(m_CommandLock);
    std::vector<uint16>& words = m_ChanList[kRegisterChannel].m_OutputData;
    size_t taken = 0;
    bool found = false;
    // An answer is four words. With nine words queued, two groups are handled and the ninth stays
    // until the rest of its group arrives. The loop also stops at the wanted answer, leaving later
    // groups queued for the next call.
    while (!found && words.size() - taken >= 4) {
        const uint16* group = words.data() + taken;
        // Counted before decoding, so an invalid group is skipped by the continue below instead of
        // being looked at again forever.
        taken += 4;
        RegisterAnswer answer;
        if (!DecodeRegisterGroup(group, answer)) {
            uint8 bytes[8];
            for (int i = 0; i < 4; ++i) {
                bytes[2 * i] = uint8(group[i] & 0xFF);
                bytes[2 * i + 1] = uint8(group[i] >> 8);
            }
            DrvLogData(XJLOG_DATA, kLocation, "Invalid register answer, read <h>", 8, bytes);
            continue;
        }
        {
            XJAutoLock registerLock(m_PortLock);
            // Addresses step by two, so register 26 lies in slot 13. The mirror takes each decoded
            // answer, whether it was the one awaited or not.
            m_ReadMirror[answer.address / 2] = answer.value;
        }
        if (answer.type == kRegTypeRead) {
            if (answer.address == address) {
                if (value) {
                    *value = answer.value;
                }
                found = true;
            } else {
                // An answer for another address is used up and logged, and the search goes on;
                // ReadRegister keeps polling until its own answer or the timeout comes.
                DrvLog(XJLOG_CRITICAL, kLocation, "Wrong register answer read (expected:0x%04x, received: 0x%04x",
                       unsigned(address), unsigned(answer.address));
            }
            continue;
        }
        // Status notification.
        if (answer.address != REG_STATUS) {
            DrvLog(XJLOG_CRITICAL, kLocation, "Unexpected register status read (0x%04x)", unsigned(answer.address));
            continue;
        }
        const uint16 status = answer.value;
        for (int ch = 0; ch < 4; ++ch) {
            // Bits 8-11 belong to channels 0-3: a status of 0x0400 marks channel 2. The adapter
            // data channel has no parity bit.
            if (status & (STATUS_PARITY0 << ch)) {
                m_ChanList[ch].m_ParityError = true;
            }
        }
        // There is one overflow bit for the whole adapter, so it cannot be pinned on a channel and
        // all five data channels are marked.
        if (status & STATUS_OVERFLOW) {
            for (int ch = 0; ch < kDataChannels; ++ch) {
                m_ChanList[ch].m_Overflow = true;
            }
        }
        DrvLog(XJLOG_TRACE, kLocation, "Clearing parity (%d/%d/%d/%d) and overflow (%d) bits", (status >> 8) & 1,
               (status >> 9) & 1, (status >> 10) & 1, (status >> 11) & 1, (status >> 12) & 1);
        // The data lock is already held, so taking the register lock here keeps the lock order. It
        // covers the mirror and the write together.
        XJAutoLock registerLock(m_PortLock);
        // The command bits of register 26 act once: only the clear bit is sent.
        m_WriteMirror[REG_STATUS / 2] = STATUS_CLEAR;
        WriteRegister(REG_STATUS, STATUS_CLEAR);
    }
    // Erased once after the loop, because group points into this vector and an erase inside the
    // loop would move the words under it.
    words.erase(words.begin(), words.begin() + long(taken));
    if (found) {
        return true;
    }
    return address == kDrainAll;
}

uint32 QJ8669_USBDrv::ReadFTDIDriver()
{
    static const char* const kLocation = "QJ8669_USBDrv::ReadFTDIDriver";
    if (!IsDeviceOpen()) {
        return 0;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", this);
    XJAutoLock dataLock(m_CommandLock);
    // Handles answers left by the previous read, including status notifications, even when no new
    // bytes are waiting. Words sorted in by this call stay queued for the next
    // ProcessRegisterAnswer, which is how ReadRegister gets to see them.
    ProcessRegisterAnswer(nullptr, kDrainAll);

    uint32 count = DataAvail();
    // Taken before the transfer and the logging, so their duration does not shift the time. All
    // words of this read share it.
    const double receiveTime = GetSystemTimeMs(true);
    if (count == 0) {
        DrvLog(XJLOG_TRACE, kLocation, "Leave, no data available, returned 0");
        return 0;
    }
    // Whole words only: the bytes read, with a saved byte in front, make an
    // even count. With a saved byte an odd count is read whole, so the last
    // word of a burst does not wait in the queue for more data.
    const uint32 offset = m_SyncNextRead ? 1 : 0;
    // Without a saved byte, 7 waiting bytes become a read of 6. With one, 7 are read whole and
    // make four words, while 8 become a read of 7.
    if ((count + offset) % 2 != 0) {
        --count;
        // This happens for a single waiting byte with no saved one; it stays in the FTDI queue.
        if (count == 0) {
            DrvLog(XJLOG_TRACE, kLocation, "Leave, readCnt reduced to 0 because it must be odd, returned 0");
            return 0;
        }
    }
    // The buffer grows but is not shrunk, so its size can exceed the bytes of this read; total is
    // the count to go by.
    if (m_ReadBuffer.size() < count + offset) {
        m_ReadBuffer.resize(count + offset);
    }
    if (offset) {
        // The saved byte is the first half of a word whose second half is the next byte read, so
        // it has to stand directly in front of the new data.
        m_ReadBuffer[0] = m_SavedOddByte;
    }
    uint32 len = count;
    if (!FTDIDrv::Read(m_ReadBuffer.data() + offset, len)) {
        DrvLog(XJLOG_CRITICAL, kLocation, "Read failed with error %d", IsValid(this) ? int(GetLastStatus()) : 1);
        return 0;
    }
    DrvLogData(XJLOG_DATA, kLocation, "<h>", int(len), m_ReadBuffer.data() + offset);
    const size_t total = size_t(len) + offset;
    // Cleared after the read has succeeded; on the failure path above, the saved byte stays valid
    // for the next try.
    m_SyncNextRead = false;

    size_t before[kChannelCount];
    for (int ch = 0; ch < kChannelCount; ++ch) {
        before[ch] = m_ChanList[ch].m_OutputData.size();
    }
    const WordParse parse = ParseWords(m_ReadBuffer.data(), total, [&](size_t index, uint16 word, int target) {
        if (target == kUnassignable) {
            // The owner of such a word is unknown, so the error is counted on all four sensor
            // channels and the word is dropped.
            for (int ch = 0; ch < 4; ++ch) {
                ++m_ChanList[ch].m_SyncErrors;
            }
            DrvLog(XJLOG_EMERGENCY, kLocation,
                   "Synchronization error! Data cannot be assigned to valid channel at index %d, data is 0x%04x",
                   int(index), unsigned(word));
            return;
        }
        // A refused word is logged and lost, but parsing goes on, so a full channel does not hold
        // up the others.
        if (!m_ChanList[target].AddValue(word, receiveTime)) {
            DrvLog(XJLOG_EMERGENCY, kLocation, "Driver overflow! Data cannot be added to buffer");
        }
    });
    // A realignment, or a read shorter than asked, leaves the byte after the
    // last word for the next read, so no byte is lost.
    if (parse.carry) {
        m_SavedOddByte = parse.carryByte;
        m_SyncNextRead = true;
    }
    size_t added[kChannelCount];
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const size_t now = m_ChanList[ch].m_OutputData.size();
        // The sizes are unsigned: if a buffer ended up smaller than before, a plain subtraction
        // would wrap to a huge number.
        added[ch] = now > before[ch] ? now - before[ch] : 0;
    }
    DrvLog(XJLOG_TRACE, kLocation,
           "m_ChanList fillsize before (%zu/%zu/%zu/%zu/%zu/%zu), added (%zu/%zu/%zu/%zu/%zu/%zu)", before[0],
           before[1], before[2], before[3], before[4], before[5], added[0], added[1], added[2], added[3], added[4],
           added[5]);
    DrvLog(XJLOG_TRACE, kLocation, "Leave, returned %u", uint32(parse.words));
    return uint32(parse.words);
}

// Hands over what earlier ReadFTDIDriver calls have sorted in and does not fetch anything itself.
// The one time goes with the whole batch. On a closed device or a bad channel number, data is
// emptied but time is left untouched.
uint32 QJ8669_USBDrv::GetChannelData(int ch, std::vector<uint16>& data, double& time)
{
    static const char* const kLocation = "QJ8669_USBDrv::GetChannelData";
    data.clear();
    Channel* channel = DataChannel(ch);
    if (!IsDeviceOpen() || !channel) {
        return 0;
    }
    XJAutoLock dataLock(m_CommandLock);
    data.assign(channel->m_OutputData.begin(), channel->m_OutputData.end());
    // Cleared, not swapped: the channel keeps its storage for the next words.
    channel->m_OutputData.clear();
    time = channel->m_ReceiveTime;
    if (!data.empty()) {
        DrvLogData(XJLOG_DATA, kLocation, "<h>", int(data.size() * sizeof(uint16)), data.data());
    }
    DrvLog(XJLOG_TRACE, kLocation, "Leave, lastReceiveTime= %.3f, returned %u", time, uint32(data.size()));
    return uint32(data.size());
}

void QJ8669_USBDrv::ClearData(int ch)
{
    static const char* const kLocation = "QJ8669_USBDrv::ClearData";
    if (!IsDeviceOpen()) {
        return;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, ch= %d", this, ch);
    XJAutoLock dataLock(m_CommandLock);
    // -1 clears the five data channels and leaves the register channel alone, so a register answer
    // in the queue is not lost. Other numbers outside 0-4 are ignored.
    if (ch == -1) {
        for (int i = 0; i < kDataChannels; ++i) {
            m_ChanList[i].Reset();
        }
    } else if (Channel* channel = DataChannel(ch)) {
        channel->Reset();
    }
}

// Changes the driver's side alone; the adapter learns of the new m_Use flag when CtrlDAQ runs. Old
// data, flags and counts are dropped either way, so a channel switched on again starts empty.
void QJ8669_USBDrv::SetupChannel(int ch, bool use)
{
    static const char* const kLocation = "QJ8669_USBDrv::SetupChannel";
    Channel* channel = DataChannel(ch);
    if (!IsDeviceOpen() || !channel) {
        return;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, ch= %d, useChannel= %s", this, ch, BoolToText(use));
    XJAutoLock dataLock(m_CommandLock);
    if (!use) {
        // A channel that is switched off must not stay wired to a master. The data lock is taken
        // again inside, which works because it is re-entrant.
        SetSyncMasterChannel(ch, -1);
    }
    channel->m_Use = use;
    channel->m_Overflow = false;
    channel->m_ParityError = false;
    channel->m_OutputData.clear();
    channel->m_SyncErrors = 0;
    channel->m_RepeatedFrames = 0;
}

bool QJ8669_USBDrv::SetSyncMasterChannel(int ch, int masterCh)
{
    static const char* const kLocation = "QJ8669_USBDrv::SetSyncMasterChannel";
    if (!IsDeviceOpen()) {
        return false;
    }
    // Channel 4 may be a master but not a slave, so it is accepted as ch when wiring is removed
    // and refused when a master is set.
    if (masterCh != -1) {
        if (ch < 0 || ch > 3 || masterCh < 0 || masterCh > 4) {
            return false;
        }
    } else if (ch < 0 || ch > 4) {
        return false;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, ch= %d, syncMasterCh= %d", this, ch, masterCh);
    XJAutoLock dataLock(m_CommandLock);
    Channel& channel = m_ChanList[ch];
    if (masterCh == -1) {
        channel.ClearMaster();
    } else {
        Channel& master = m_ChanList[masterCh];
        // Wiring is one level deep. Once channel 1 follows channel 0, channel 2 cannot follow
        // channel 1, which has a master, and channel 0 cannot follow anyone, as it has a slave.
        if (master.m_Master || channel.HasAnySlave() || !channel.SetMaster(&master, ch)) {
            DrvLog(XJLOG_TRACE, kLocation, "Leave, returned false");
            return false;
        }
    }
    DrvLog(XJLOG_TRACE, kLocation, "Leave, returned true");
    return true;
}

bool QJ8669_USBDrv::IsSynchronized(int ch)
{
    static const char* const kLocation = "QJ8669_USBDrv::IsSynchronized";
    if (!IsDeviceOpen() || ch < 0 || ch > 3) {
        return false;
    }
    XJAutoLock dataLock(m_CommandLock);
    // Either role counts, so both the master and its slaves among channels 0-3 report true.
    const bool result = m_ChanList[ch].m_Master != nullptr || m_ChanList[ch].HasAnySlave();
    DrvLog(XJLOG_TRACE, kLocation, "Leave, returned %s", BoolToText(result));
    return result;
}

void QJ8669_USBDrv::SetChannelIndependent(int ch, bool independent)
{
    if (!IsDeviceOpen() || ch < 0 || ch > 3) {
        return;
    }
    XJAutoLock dataLock(m_CommandLock);
    m_ChanList[ch].m_Independent = independent;
}

bool QJ8669_USBDrv::IsSensorCommandActive()
{
    if (!IsDeviceOpen()) {
        return false;
    }
    XJAutoLock dataLock(m_CommandLock);
    // The loop stops at the sensor channels on purpose of the result: the register channel is set
    // independent in the constructor and would make the answer true at all times.
    for (int ch = 0; ch < 4; ++ch) {
        if (m_ChanList[ch].m_Independent) {
            return true;
        }
    }
    return false;
}

void QJ8669_USBDrv::GetOverflow(int ch, bool& fifoOverflow, int32& syncErrors, bool& parityError, int32* repeatedFrames)
{
    // The outputs are set before the checks, so a closed device or a bad channel reads as no
    // errors.
    fifoOverflow = false;
    syncErrors = 0;
    parityError = false;
    if (repeatedFrames) {
        *repeatedFrames = 0;
    }
    Channel* channel = DataChannel(ch);
    if (!IsDeviceOpen() || !channel) {
        return;
    }
    XJAutoLock dataLock(m_CommandLock);
    fifoOverflow = channel->m_Overflow;
    syncErrors = channel->m_SyncErrors;
    parityError = channel->m_ParityError;
    // Reading and clearing happen under one lock, so an error noted by another thread in between
    // cannot be wiped unseen.
    channel->m_Overflow = false;
    channel->m_SyncErrors = 0;
    channel->m_ParityError = false;
    if (repeatedFrames) {
        *repeatedFrames = channel->m_RepeatedFrames;
    }
    // Cleared even when the caller passed no pointer, so that count is then gone for later calls.
    channel->m_RepeatedFrames = 0;
}

double QJ8669_USBDrv::GetSynchronizedDatarate(int ch)
{
    if (!IsDeviceOpen()) {
        return -1.0;
    }
    if (ch >= 0 && ch <= 3) {
        XJAutoLock dataLock(m_CommandLock);
        // A sensor channel runs at its master's rate; one without a master gives -1.0, the value
        // for no known rate.
        const XJDrv::SyncChannel<uint16>* master = m_ChanList[ch].m_Master;
        return master ? master->m_Datarate : -1.0;
    }
    if (ch != 4) {
        return -1.0;
    }
    // Channel 4 takes its rate from the external trigger source. The data lock comes first because
    // the register lock is taken inside it.
    XJAutoLock dataLock(m_CommandLock);
    int32 source = -1;
    {
        XJAutoLock registerLock(m_PortLock);
        source = m_TriggerSource;
    }
    // -1 means the source is not known yet, so the adapter is asked. If that read fails there is
    // no rate to give.
    if (source == -1) {
        bool ok = false;
        source = GetExtTriggerInSource(&ok);
        if (!ok) {
            return -1.0;
        }
    }
    switch (source) {
    case 0:
        return m_ChanList[0].m_Datarate;
    // Trigger source 1 stands for channel 2, not channel 1.
    case 1:
        return m_ChanList[2].m_Datarate;
    case 2:
    case 3: {
        // Sources 2 and 3 are timers 1 and 2, whose cached frequencies lie at index 0 and 1.
        const int timer = source - 1;
        double frequency = 0.0;
        double ratio = 0.0;
        double cached = 0.0;
        {
            XJAutoLock registerLock(m_PortLock);
            cached = m_TimerFrequency[timer - 1];
        }
        if (cached == -1.0) {
            bool ok = false;
            GetTimerFrequency(timer, frequency, ratio, &ok);
            if (!ok) {
                return -1.0;
            }
            cached = frequency;
        }
        return cached;
    }
    default:
        return -1.0;
    }
}

void QJ8669_USBDrv::SetDatarate(int ch, double rate)
{
    Channel* channel = DataChannel(ch);
    if (!IsDeviceOpen() || !channel) {
        return;
    }
    XJAutoLock dataLock(m_CommandLock);
    // Just stored, not sent to the adapter; GetSynchronizedDatarate later returns it for the
    // slaves of this channel.
    channel->m_Datarate = rate;
}

int QJ8669_USBDrv::WriteCmd(int ch, const uint8* data, int len, bool hideAtLogging)
{
    static const char* const kLocation = "QJ8669_USBDrv::WriteCmd";
    if (!IsDeviceOpen() || ch < 0 || ch > 3 || !data || len <= 0) {
        return 0;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, ch= %d, pBuffer= %lpPtr, bufLen= %d", this, ch, data, len);
    std::vector<uint8> piece;
    // Long commands are cut into pieces, each wrapped for the channel by AppendSensorCommand. A
    // command one byte longer than kMaxCommandPiece goes out as two pieces, the second holding one
    // byte.
    for (size_t start = 0; start < size_t(len); start += kMaxCommandPiece) {
        const size_t n = std::min(kMaxCommandPiece, size_t(len) - start);
        piece.clear();
        AppendSensorCommand(piece, ch, data + start, n);
        // A lost piece spoils the command: the rest is not sent.
        if (!SendBytes(kLocation, piece, hideAtLogging)) {
            DrvLog(XJLOG_TRACE, kLocation, "Leave, returned -1");
            // Pieces sent before the failure have already gone out, so -1 does not mean that
            // nothing was written.
            return -1;
        }
    }
    DrvLog(XJLOG_TRACE, kLocation, "Leave, returned 1");
    return 1;
}

void QJ8669_USBDrv::RequestBuffer()
{
    static const char* const kLocation = "QJ8669_USBDrv::RequestBuffer";
    if (!IsDeviceOpen()) {
        return;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", this);
    {
        // Held over the mirror and the write, as WriteRegister asks of its caller. The call does
        // not wait for the buffered data, which comes in through later ReadFTDIDriver calls.
        XJAutoLock registerLock(m_PortLock);
        // The command bits of register 26 act once: only the send bit is sent.
        m_WriteMirror[REG_STATUS / 2] = STATUS_SEND_BUFFER;
        WriteRegister(REG_STATUS, STATUS_SEND_BUFFER);
    }
    DrvLog(XJLOG_TRACE, kLocation, "Leave, ");
}

void QJ8669_USBDrv::CtrlDAQ()
{
    if (!IsDeviceOpen()) {
        return;
    }
    // Both locks are needed: the m_Use flags belong to the data lock and the mirror to the
    // register lock.
    XJAutoLock dataLock(m_CommandLock);
    XJAutoLock registerLock(m_PortLock);
    uint16& mirror = m_WriteMirror[REG_CONTROL / 2];
    uint16 bits = 0;
    for (int ch = 0; ch < kDataChannels; ++ch) {
        if (m_ChanList[ch].m_Use) {
            // Bits 8-12 stand for channels 0-4; with channels 0 and 2 in use the bits are 0x0500.
            bits = uint16(bits | (0x0100u << ch));
        }
    }
    // Bits outside 8-12 keep their mirrored value, and the same mask in the update leaves them
    // alone on the adapter too.
    mirror = uint16((mirror & ~0x1F00u) | bits);
    UpdateRegister(REG_CONTROL, mirror, 0x1F00);
}

void QJ8669_USBDrv::EnableWriteRegister(bool enable)
{
    static const char* const kLocation = "QJ8669_USBDrv::EnableWriteRegister";
    if (!IsDeviceOpen()) {
        return;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, enable= %s", this, BoolToText(enable));
    XJAutoLock registerLock(m_PortLock);
    // Disabling sends 0 to the same register.
    const uint16 value = enable ? kWriteEnableCode : 0;
    m_WriteMirror[REG_COMMAND / 2] = value;
    WriteRegister(REG_COMMAND, value);
}

// Gives the value last recorded for sending, which need not be what the adapter holds. A refused
// address gives 0, the same as a register never written.
uint16 QJ8669_USBDrv::GetWriteMirror(uint16 address) const
{
    return IsValidRegisterAddress(address) ? m_WriteMirror[address / 2] : 0;
}

// Gives the value of the last decoded answer for the register without asking the adapter; 0 may
// also mean that no answer has come yet.
uint16 QJ8669_USBDrv::GetReadMirror(uint16 address) const
{
    return IsValidRegisterAddress(address) ? m_ReadMirror[address / 2] : 0;
}

size_t QJ8669_USBDrv::GetOutputSize(int ch)
{
    // Unlike DataChannel this accepts channel 5, so the queued register words can be counted too,
    // and it works on a closed device.
    if (ch < 0 || ch >= kChannelCount) {
        return 0;
    }
    XJAutoLock dataLock(m_CommandLock);
    return m_ChanList[ch].m_OutputData.size();
}
