#include "Src/Drivers/QJ8662_EthDrv.h"

#include "Base/XJAutoLock.h"
#include "Base/XJExactTime.h"
#include "Platform/PlatformEvent.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<QJ8662_EthDrv::AdapterFactory> g_AdapterFactory{nullptr};

// Bits 14..15 of a data word give its type, bits 11..13 its sub-channel.
constexpr uint16 kTypeBit15 = 0x8000;
constexpr unsigned kTypeShift = 14;
constexpr unsigned kSubChannelShift = 11;
constexpr uint16 kSubChannelMask = 0x7;
constexpr unsigned kInputType = 2;
// Bits 8..10 of a word are clear on the first word of a frame.
constexpr uint16 kFramePositionMask = 0x0700;

XJStringA EthNumbered(const char* format, int n)
{
    XJStringA text;
    text.Format(format, n);
    return text;
}

// Command bytes for a log line: printable characters as they are, the
// others as \xHH, so that a binary command cannot break the line.
XJStringA PrintableBytes(const XJBinaryBuffer& bytes)
{
    XJStringA text;
    for (int i = 0; i < bytes.GetLength(); ++i) {
        const uint8 b = bytes.c_buf()[i];
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            text += char(b);
        } else {
            text.FormatAppend("\\x%02X", unsigned(b));
        }
    }
    return text;
}

}  // namespace

QJ8662_EthDrv::AdapterFactory QJ8662_EthDrv::SetAdapterFactory(AdapterFactory factory)
{
    return g_AdapterFactory.exchange(factory);
}

// ---------------------------------------------------------------------------
// Channel

QJ8662_EthDrv::Channel::Channel() : XJDrv::SyncChannel<uint16>(kSlavePlaces) {}

bool QJ8662_EthDrv::Channel::AddValues(const uint16* values, size_t count)
{
    if (!m_Valid) {
        return false;
    }
    m_OutputWords.insert(m_OutputWords.end(), values, values + count);
    return true;
}

bool QJ8662_EthDrv::Channel::IsFrameStart(uint16 value)
{
    return (value & kFramePositionMask) == 0;
}

void QJ8662_EthDrv::Channel::Reset()
{
    XJDrv::SyncChannel<uint16>::Reset();
    m_LostFrames = 0;
    m_SyncErrors = 0;
    m_RepeatedFrames = 0;
    m_OutputWords.clear();
    m_OutputBytes.clear();
    m_HandedOverWords = 0;
}

void QJ8662_EthDrv::Channel::TakeBytes()
{
    for (uint16 w : m_OutputWords) {
        m_OutputBytes.push_back(uint8(w & 0xFF));
    }
    m_OutputWords.clear();
}

void QJ8662_EthDrv::Channel::GetAsyncError(int32& lostFrames, int32& syncErrors, int32* repeatedFrames)
{
    lostFrames = m_LostFrames;
    syncErrors = m_SyncErrors;
    m_LostFrames = 0;
    m_SyncErrors = 0;
    if (repeatedFrames) {
        *repeatedFrames = m_RepeatedFrames;
    }
    m_RepeatedFrames = 0;
}

void QJ8662_EthDrv::Channel::ClearOutput()
{
    m_OutputWords.clear();
    m_OutputBytes.clear();
    m_HandedOverWords = 0;
}

void QJ8662_EthDrv::Channel::EndPass()
{
    if (!m_AskedThisPass) {
        // No user of the channel: nobody would take its words.
        ClearOutput();
        return;
    }
    m_AskedThisPass = false;
    const size_t handedOver = std::min(m_HandedOverWords, m_OutputWords.size());
    m_OutputWords.erase(m_OutputWords.begin(), m_OutputWords.begin() + std::ptrdiff_t(handedOver));
    m_HandedOverWords = 0;
}

// ---------------------------------------------------------------------------
// Driver

QJ8662_EthDrv::QJ8662_EthDrv(XJLogFileList& logList) : XJDrv(logList) {}

QJ8662_EthDrv::~QJ8662_EthDrv()
{
    CloseDevice();
}

void QJ8662_EthDrv::AddDrvLogFile(XJLogFileList& list, bool typeNameOnly)
{
    if (!IsValid(this)) {
        return;
    }
    if (m_Adapter) {
        m_Adapter->AddSensorLogFile(list);
    }
    XJDrv::AddDrvLogFile(list, typeNameOnly);
}

void QJ8662_EthDrv::RemoveDrvLogFile(XJLogFileList& list)
{
    if (!IsValid(this)) {
        return;
    }
    if (m_Adapter) {
        m_Adapter->RemoveSensorLogFile(list);
    }
    XJDrv::RemoveDrvLogFile(list);
}

XJStringA QJ8662_EthDrv::AdapterErrorText()
{
    if (!m_Adapter) {
        return XJStringA();
    }
    // GetText copies under the error's owner lock.
    return m_Adapter->SensorError().GetText();
}

void QJ8662_EthDrv::ReportAdapterError(const char* location, const XJStringA& adapterText, const char* what)
{
    // A text that begins with its code carries the adapter's error as it is;
    // anything else would read as code 0, that is as success.
    if (!adapterText.IsEmpty() && std::atoi(adapterText.c_str()) < 0) {
        m_ErrorMsg.Error_SetText(adapterText);
        return;
    }
    XJStringA text;
    if (adapterText.IsEmpty()) {
        text.Format("%s failed", what);
    } else {
        text.Format("%s failed: %s", what, adapterText.c_str());
    }
    m_ErrorMsg.SetError(ERR_HW_COMMUNICATION, location, text);
}

int32 QJ8662_EthDrv::AdapterCommand(ParamExchange& params)
{
    XJAutoLock registerLock(m_PortLock);
    if (!m_Adapter) {
        return ERR_NOT_OPEN;
    }
    return m_Adapter->SensorCommand(params);
}

bool QJ8662_EthDrv::OpenDevice(ParamExchange& params)
{
    static const char* const kLocation = "QJ8662_EthDrv::OpenDevice";
    if (!IsValid(this)) {
        return false;
    }
    if (m_Adapter) {
        return true;
    }
    XJStringA remoteAddress;
    double connectTimeout = -1.0;
    params.ExtractParameter("CP_RemoteAddr", remoteAddress, m_ErrorMsg, true);
    params.ExtractParameter("CP_ConnectTimeout", connectTimeout, -1.0, 100000.0, m_ErrorMsg, false);
    int32_t remotePort = -1;
    params.ExtractParameter("CP_RemotePort", remotePort, 0, 65535, m_ErrorMsg, false);
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, remoteAddress= %s, connectTimeout= %.3f",
           static_cast<void*>(this), remoteAddress.c_str(), connectTimeout);
    if (m_ErrorMsg.HasError()) {
        return false;
    }

    const AdapterFactory factory = g_AdapterFactory.load();
    EthAdapterDevice* adapter = factory ? factory(m_LogList) : nullptr;
    if (!adapter) {
        m_ErrorMsg.SetError(ERR_CANNOT_OPEN, kLocation, "Cannot create instance of EthAdapterQJ8662");
        return false;
    }
    XJAutoLock registerLock(m_PortLock);
    m_Adapter.reset(adapter);

    ParamExchange defaults(XJStringA("Use_Defaults"));
    defaults.SetParameter("CP_OpenSensorAsInterface", int32_t(1), true);
    m_Adapter->SensorCommand(defaults);

    ParamExchange open;
    open.SetParameter("IP_Interface", XJStringA("TCP/IP"), true);
    open.SetParameter("IP_RemoteAddr", remoteAddress, true);
    open.SetParameter("IP_AutomaticMode", int32_t(0), true);
    if (connectTimeout >= 0.0) {
        open.SetParameter("IP_ConnectTimeout", connectTimeout, true);
    }
    if (remotePort >= 0) {
        open.SetParameter("IP_RemotePort", remotePort, true);
    }
    if (m_Adapter->Open(open) != 0) {
        XJStringA text;
        text.Format("EthAdapterQJ8662::Open failed: %s", AdapterErrorText().c_str());
        m_ErrorMsg.SetError(ERR_CANNOT_OPEN, kLocation, text);
        m_Adapter->Close();
        m_Adapter.reset();
        return false;
    }

    ParamExchange event(XJStringA("DataAvail_Event"));
    event.SetParameter("IP_EventOnAvailableValues", int32_t(1), true);
    event.SetParameter("CP_GetTCEventPtr", int32_t(1), true);
    if (m_Adapter->SensorCommand(event) != 0) {
        XJStringA text;
        text.Format("DataAvail_Event failed: %s", AdapterErrorText().c_str());
        m_ErrorMsg.SetError(ERR_CANNOT_OPEN, kLocation, text);
        // The object is open by now: it is closed before it goes.
        m_Adapter->Close();
        m_Adapter.reset();
        return false;
    }

    ErrorMsg extractError;
    ptr_t eventPointer = 0;
    if (event.ExtractParameter("IA_DataAvailEvent", eventPointer, extractError, true) && eventPointer == 0) {
        // The read thread would wait on it.
        extractError.SetError(ERR_WRONG_PARAMETER, kLocation, "IA_DataAvailEvent is a null pointer");
    }
    if (extractError.HasError()) {
        DrvLog(XJLOG_ERROR, kLocation, "Leave, Extracting IA_DataAvailEvent failed: %s",
               extractError.m_ErrorText.c_str());
        m_ErrorMsg.SetError(ERR_CANNOT_OPEN, kLocation, extractError.m_ErrorText);
        m_Adapter->Close();
        m_Adapter.reset();
        return false;
    }
    m_DataAvailEvent = reinterpret_cast<XJEvent*>(eventPointer);
    m_Adapter->m_QJ8662EthDrv.store(this);
    DrvLog(XJLOG_TRACE, kLocation, "Leave, returned true");
    return true;
}

void QJ8662_EthDrv::CloseDevice()
{
    static const char* const kLocation = "QJ8662_EthDrv::CloseDevice";
    DrvLog(XJLOG_TRACE, kLocation, "Enter");
    XJAutoLock registerLock(m_PortLock);
    if (m_Adapter) {
        if (m_Adapter->Close() != 0) {
            XJStringA text;
            m_Adapter->GetError(text);
            DrvLog(XJLOG_CRITICAL, kLocation, "EthAdapterQJ8662::Close failed: %s", text.c_str());
        }
        m_Adapter->m_QJ8662EthDrv.store(nullptr);
        // The event belongs to the adapter object.
        m_DataAvailEvent = nullptr;
        m_Adapter.reset();
    }
    DrvLog(XJLOG_TRACE, kLocation, "Leave");
}

int QJ8662_EthDrv::WordChannel(uint16 word)
{
    const int sub = int((word >> kSubChannelShift) & kSubChannelMask);
    if ((word & kTypeBit15) == 0) {
        return sub;
    }
    if ((word >> kTypeShift) == kInputType && sub == 0) {
        return kInputChannel;
    }
    return -1;
}

void QJ8662_EthDrv::ReadData()
{
    static const char* const kLocation = "QJ8662_EthDrv::ReadData";
    if (!IsValid(this) || !m_Adapter || !m_DataAvailEvent) {
        return;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    const uint32 ret = m_DataAvailEvent->Wait(kDataWaitMs);
    if (ret != Platform::kWaitObject0) {
        if (ret == Platform::kWaitFailed) {
            m_DataAvailEvent->StoreLastError();
            // A wait that fails at once would turn the read thread into a busy loop.
            SleepMs(int(kDataWaitMs));
        }
        DrvLog(XJLOG_TRACE, kLocation, "Leave, m_DataAvailEvent= %lpPtr, ret= 0x%08x",
               static_cast<void*>(m_DataAvailEvent), ret);
        return;
    }

    XJAutoLock registerLock(m_PortLock);
    if (!m_Adapter) {
        return;
    }
    const double receiveTime = m_Adapter->MoveDataFromInterface(m_RawData);
    DrvLog(XJLOG_TRACE, kLocation, "Moved data from interface, m_RawData.size()= %zu, lastReceiveTime= %.3f",
           m_RawData.size(), receiveTime);

    XJAutoLock dataLock(m_CommandLock);
    size_t unassigned = 0;
    uint16 firstUnassigned = 0;
    for (uint16 word : m_RawData) {
        const int ch = WordChannel(word);
        if (ch < 0) {
            if (unassigned++ == 0) {
                firstUnassigned = word;
            }
            continue;
        }
        if (m_TickLead >= 0 && WaitsForTick(ch, word)) {
            continue;
        }
        Channel& channel = m_Channels[ch];
        if (!channel.AddValue(word, receiveTime)) {
            DrvLog(XJLOG_EMERGENCY, kLocation, "Driver overflow! Data cannot be added to buffer");
            // A lost word is reported like one that found no channel.
            ++channel.m_SyncErrors;
        }
    }
    if (unassigned > 0) {
        // Whose data it was is unknown: every channel in use hears of it.
        DrvLog(XJLOG_EMERGENCY, kLocation,
               "Synchronization error! %zu words could not be assigned to a valid channel, first is 0x%04x", unassigned,
               unsigned(firstUnassigned));
        for (Channel& channel : m_Channels) {
            if (channel.m_Valid && channel.m_ChannelMode != kModeUnused) {
                channel.m_SyncErrors += int32(unassigned);
            }
        }
    }
    m_RawData.clear();
    DrvLog(XJLOG_TRACE, kLocation, "Leave, Channel buffer fillsize= %zu/%zu/%zu/%zu/%zu/%zu/%zu/%zu/%zu",
           m_Channels[0].m_OutputWords.size(), m_Channels[1].m_OutputWords.size(), m_Channels[2].m_OutputWords.size(),
           m_Channels[3].m_OutputWords.size(), m_Channels[4].m_OutputWords.size(), m_Channels[5].m_OutputWords.size(),
           m_Channels[6].m_OutputWords.size(), m_Channels[7].m_OutputWords.size(), m_Channels[8].m_OutputWords.size());
}

void QJ8662_EthDrv::CheckError(ErrorMsg& err)
{
    static const char* const kLocation = "QJ8662_EthDrv::CheckError";
    if (!IsValid(this)) {
        return;
    }
    // Not between a failed command and the read of its text.
    XJAutoLock registerLock(m_PortLock);
    if (!m_Adapter) {
        return;
    }
    XJAutoLock errorLock(err.m_pOwnerLock);
    XJStringA text;
    if (m_Adapter->GetError(text) != 0) {
        err.Error_SetText(text);
    }
    if (err.HasError()) {
        DrvLog(XJLOG_WARNING, kLocation, "asyncError= '%s'", err.m_ErrorText.c_str());
    }
}

const uint8* QJ8662_EthDrv::GetReceivedData(int channel, size_t& len, double& timestamp)
{
    len = 0;
    if (!IsValid(this) || !IsChannel(channel)) {
        return nullptr;
    }
    XJAutoLock dataLock(m_CommandLock);
    Channel& c = m_Channels[channel];
    c.m_Delivered.clear();
    switch (c.m_ChannelMode) {
    case kModeEncoder:
    case kModeInput:
        // Whole words, low byte first; they stay until ReadDataDone.
        c.m_AskedThisPass = true;
        c.m_HandedOverWords = c.m_OutputWords.size();
        for (uint16 w : c.m_OutputWords) {
            c.m_Delivered.push_back(uint8(w & 0xFF));
            c.m_Delivered.push_back(uint8(w >> 8));
        }
        break;
    case kModeSensor:
        c.m_AskedThisPass = true;
        c.TakeBytes();
        c.m_Delivered.swap(c.m_OutputBytes);
        c.m_OutputBytes.clear();
        break;
    default:
        return nullptr;
    }
    if (c.m_Delivered.empty()) {
        return nullptr;
    }
    len = c.m_Delivered.size();
    timestamp = c.m_ReceiveTime;
    return c.m_Delivered.data();
}

void QJ8662_EthDrv::ReadDataDone()
{
    if (!IsValid(this)) {
        return;
    }
    XJAutoLock dataLock(m_CommandLock);
    for (Channel& channel : m_Channels) {
        if (channel.m_Valid) {
            channel.EndPass();
        }
    }
}

void QJ8662_EthDrv::ClearData(int ch)
{
    static const char* const kLocation = "QJ8662_EthDrv::ClearData";
    if (!IsValid(this)) {
        return;
    }
    XJAutoLock dataLock(m_CommandLock);
    if (ch == -1) {
        DrvLog(
            XJLOG_TRACE, kLocation, "Channel buffer fillsize before clearing= %zu/%zu/%zu/%zu/%zu/%zu/%zu/%zu/%zu",
            m_Channels[0].m_OutputWords.size(), m_Channels[1].m_OutputWords.size(), m_Channels[2].m_OutputWords.size(),
            m_Channels[3].m_OutputWords.size(), m_Channels[4].m_OutputWords.size(), m_Channels[5].m_OutputWords.size(),
            m_Channels[6].m_OutputWords.size(), m_Channels[7].m_OutputWords.size(), m_Channels[8].m_OutputWords.size());
        for (Channel& channel : m_Channels) {
            channel.Reset();
        }
    } else if (IsChannel(ch)) {
        DrvLog(XJLOG_TRACE, kLocation, "Channel buffer fillsize before clearing= %zu",
               m_Channels[ch].m_OutputWords.size());
        m_Channels[ch].Reset();
    }
}

void QJ8662_EthDrv::ClearChannels(const std::vector<int>& channels)
{
    if (!IsValid(this)) {
        return;
    }
    XJAutoLock dataLock(m_CommandLock);
    m_TickLead = -1;
    m_TickPrevious = -1;
    for (bool& waits : m_TickWait) {
        waits = false;
    }
    for (int ch : channels) {
        if (IsChannel(ch)) {
            m_Channels[ch].Reset();
            m_TickWait[ch] = true;
            if (m_TickLead < 0 || ch < m_TickLead) {
                m_TickLead = ch;
            }
        }
    }
}

bool QJ8662_EthDrv::WaitsForTick(int ch, uint16 word)
{
    if (!m_TickWait[ch]) {
        return false;
    }
    if (!m_Channels[ch].IsFrameStart(word)) {
        return true;
    }
    if (ch != m_TickLead && (m_TickPrevious < 0 || ch > m_TickPrevious)) {
        m_TickPrevious = ch;
        return true;
    }
    // This frame start opens the tick: every waiting channel takes its next
    // frame start from here on, this word included.
    for (bool& waits : m_TickWait) {
        waits = false;
    }
    m_TickLead = -1;
    return false;
}

void QJ8662_EthDrv::DetachSlaves(int ch)
{
    Channel& master = m_Channels[ch];
    for (Channel& channel : m_Channels) {
        if (channel.m_Master == &master) {
            channel.ClearMaster();
        }
    }
}

void QJ8662_EthDrv::SetupChannel(int ch, int mode)
{
    static const char* const kLocation = "QJ8662_EthDrv::SetupChannel";
    if (!IsValid(this)) {
        return;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, ch= %d, useChannel= %d", static_cast<void*>(this), ch, mode);
    if (!IsChannel(ch) || mode < kModeUnused || mode > kModeInput) {
        return;
    }
    XJAutoLock dataLock(m_CommandLock);
    if (mode == kModeUnused) {
        SetSyncMasterChannel(ch, -1);
        // Slaves of a channel that goes out of use would wait for its frames
        // for ever.
        DetachSlaves(ch);
    }
    m_Channels[ch].m_ChannelMode = mode;
    m_Channels[ch].Reset();
}

void QJ8662_EthDrv::CtrlDAQ(int ch)
{
    static const char* const kLocation = "QJ8662_EthDrv::CtrlDAQ";
    if (!IsValid(this) || !m_Adapter || !IsAdapterChannel(ch)) {
        return;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, ch= %d", static_cast<void*>(this), ch);
    int32 mode = kModeUnused;
    bool keep = false;
    {
        XJAutoLock dataLock(m_CommandLock);
        mode = m_Channels[ch].m_ChannelMode;
        keep = m_Channels[ch].m_KeepChannelMode;
    }
    if (keep) {
        DrvLog(XJLOG_TRACE, kLocation, "Leave immediately, cause KeepChannelMode is set");
        return;
    }
    const int n = ch + 1;
    XJAutoLock registerLock(m_PortLock);
    ParamExchange command(EthNumbered("Set_ChannelMode%d", n));
    command.SetParameter(EthNumbered("SP_ChannelMode%d", n).c_str(), int32_t(mode), true);
    if (AdapterCommand(command) != 0) {
        const XJStringA text = AdapterErrorText();
        const XJStringA what = EthNumbered("EthAdapterQJ8662::SensorCommand (Set_ChannelMode%d)", n);
        ReportAdapterError(kLocation, text, what.c_str());
        DrvLog(XJLOG_ERROR, kLocation, "%s failed: %s", what.c_str(), text.c_str());
    }
}

bool QJ8662_EthDrv::CheckChannelMode(int ch, bool keep)
{
    static const char* const kLocation = "QJ8662_EthDrv::CheckChannelMode";
    if (!IsValid(this) || !m_Adapter || !IsChannel(ch)) {
        return false;
    }
    if (keep) {
        ParamExchange command(XJStringA("Get_DrvSetting"));
        if (AdapterCommand(command) != 0) {
            DrvLog(XJLOG_ERROR, kLocation, "EthAdapterQJ8662::SensorCommand (Get_DrvSetting) failed: %s",
                   AdapterErrorText().c_str());
            return false;
        }
        const ParamExchange::Entry* entry =
            command.FindParameter(EthNumbered("IA_ChannelMode%d", ch + 1).c_str(), ParamExchange::INT32);
        XJAutoLock dataLock(m_CommandLock);
        if (!entry || entry->GetInt() != m_Channels[ch].m_ChannelMode) {
            DrvLog(XJLOG_WARNING, kLocation, "ch= %d, channel mode %d, adapter reports %s%d", ch,
                   m_Channels[ch].m_ChannelMode, entry ? "" : "none ", entry ? entry->GetInt() : 0);
            return false;
        }
    }
    XJAutoLock dataLock(m_CommandLock);
    m_Channels[ch].m_KeepChannelMode = keep;
    return true;
}

bool QJ8662_EthDrv::SetBaudrate(int ch, int baudrate)
{
    static const char* const kLocation = "QJ8662_EthDrv::SetBaudrate";
    if (!IsValid(this) || !m_Adapter || !IsAdapterChannel(ch)) {
        return false;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, ch= %d, baudrate= %d", static_cast<void*>(this), ch, baudrate);
    const int n = ch + 1;
    {
        XJAutoLock registerLock(m_PortLock);
        ParamExchange command(EthNumbered("Set_Baudrate%d", n));
        command.SetParameter(EthNumbered("SP_SensorBaudrate%d", n).c_str(), int32_t(baudrate), true);
        if (AdapterCommand(command) != 0) {
            const XJStringA text = AdapterErrorText();
            XJStringA what;
            what.Format("EthAdapterQJ8662::SensorCommand (Set_Baudrate%d %d)", n, baudrate);
            DrvLog(XJLOG_ERROR, kLocation, "%s failed: %s", what.c_str(), text.c_str());
            // The caller learns that the sensor line keeps its old rate.
            ReportAdapterError(kLocation, text, what.c_str());
            return false;
        }
    }
    XJAutoLock dataLock(m_CommandLock);
    m_Channels[ch].m_Baudrate = baudrate;
    return true;
}

int QJ8662_EthDrv::GetBaudrate(int ch)
{
    if (!IsValid(this) || !IsAdapterChannel(ch)) {
        return 0;
    }
    XJAutoLock dataLock(m_CommandLock);
    return m_Channels[ch].m_Baudrate;
}

XJStringA QJ8662_EthDrv::GetInfo()
{
    static const char* const kLocation = "QJ8662_EthDrv::GetInfo";
    if (!IsValid(this) || !m_Adapter) {
        return XJStringA();
    }
    XJAutoLock registerLock(m_PortLock);
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", static_cast<void*>(this));
    ParamExchange command(XJStringA("Get_Info"));
    XJStringA result;
    if (AdapterCommand(command) != 0) {
        result.Format("EthAdapterQJ8662::SensorCommand (Get_Info) failed: %s", AdapterErrorText().c_str());
        DrvLog(XJLOG_ERROR, kLocation, "%s", result.c_str());
        return result;
    }
    if (const ParamExchange::Entry* answer = command.FindParameter("SA_CompleteAnswer", ParamExchange::STRING)) {
        result = answer->m_StringValue;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Leave, returned %s", result.c_str());
    return result;
}

bool QJ8662_EthDrv::TunnelCmd(int ch, const XJBinaryBuffer& cmd)
{
    static const char* const kLocation = "QJ8662_EthDrv::TunnelCmd";
    if (!IsValid(this) || !m_Adapter || !IsAdapterChannel(ch)) {
        return false;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, channel= %d, cmd[%d]= '%s'", static_cast<void*>(this), ch,
           cmd.GetLength(), PrintableBytes(cmd).c_str());
    const int n = ch + 1;
    XJAutoLock registerLock(m_PortLock);
    ParamExchange command(EthNumbered("SensorCommand%d", n));
    command.SetParameter(EthNumbered("SP_Command%d", n).c_str(), cmd, true);
    if (AdapterCommand(command) != 0) {
        DrvLog(XJLOG_WARNING, kLocation, "EthAdapterQJ8662::SensorCommand failed: %s", AdapterErrorText().c_str());
        return false;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Leave, returned true");
    return true;
}

bool QJ8662_EthDrv::QJ8662_EthCmd(ParamExchange& params)
{
    static const char* const kLocation = "QJ8662_EthDrv::QJ8662_EthCmd";
    if (!IsValid(this) || !m_Adapter) {
        return false;
    }
    XJAutoLock registerLock(m_PortLock);
    const ParamExchange::Entry* command = params.FindParameter("S_Command", ParamExchange::STRING);
    // Only the generic command takes the internal answer time-out along.
    if (!command || command->m_StringValue != "Cmd_Generic") {
        params.RemoveParameter("CP_InternalSensorAnswerTimeout");
    }
    if (AdapterCommand(params) != 0) {
        DrvLog(XJLOG_WARNING, kLocation, "EthAdapterQJ8662::SensorCommand failed: %s", AdapterErrorText().c_str());
        return false;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Leave, returned true");
    return true;
}

void QJ8662_EthDrv::GetAsyncError(int ch, int32& lostFrames, int32& syncErrors, int32* repeatedFrames)
{
    lostFrames = 0;
    syncErrors = 0;
    if (repeatedFrames) {
        *repeatedFrames = 0;
    }
    if (!IsValid(this) || !IsChannel(ch)) {
        return;
    }
    XJAutoLock dataLock(m_CommandLock);
    m_Channels[ch].GetAsyncError(lostFrames, syncErrors, repeatedFrames);
}

bool QJ8662_EthDrv::SetSyncMasterChannel(int ch, int masterCh)
{
    static const char* const kLocation = "QJ8662_EthDrv::SetSyncMasterChannel";
    if (!IsValid(this)) {
        return false;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, ch= %d, syncMasterCh= %d", static_cast<void*>(this), ch,
           masterCh);
    // The wiring is read by the read thread under the same lock.
    XJAutoLock dataLock(m_CommandLock);
    bool result = false;
    if (masterCh == -1) {
        if (IsChannel(ch)) {
            m_Channels[ch].ClearMaster();
            result = true;
        }
    } else if (IsAdapterChannel(ch) && IsChannel(masterCh) && ch != masterCh) {
        Channel& slave = m_Channels[ch];
        Channel& master = m_Channels[masterCh];
        if (!master.m_Master && !slave.HasAnySlave()) {
            result = slave.SetMaster(&master, ch);
        }
    }
    DrvLog(XJLOG_TRACE, kLocation, result ? "Leave, returned true" : "Leave, returned false");
    return result;
}

bool QJ8662_EthDrv::IsSynchronized(int ch)
{
    static const char* const kLocation = "QJ8662_EthDrv::IsSynchronized";
    if (!IsValid(this) || !IsAdapterChannel(ch)) {
        return false;
    }
    bool result = false;
    {
        XJAutoLock dataLock(m_CommandLock);
        result = m_Channels[ch].m_Master != nullptr || m_Channels[ch].HasAnySlave();
    }
    DrvLog(XJLOG_TRACE, kLocation, "Leave, returned %s", BoolToText(result));
    return result;
}

void QJ8662_EthDrv::SetSyncBypass(int ch, bool bypass)
{
    if (!IsValid(this) || !IsAdapterChannel(ch)) {
        return;
    }
    XJAutoLock dataLock(m_CommandLock);
    m_Channels[ch].m_Independent = bypass;
}

void QJ8662_EthDrv::SetDatarate(int ch, double datarate)
{
    if (!IsValid(this) || !IsChannel(ch)) {
        return;
    }
    XJAutoLock dataLock(m_CommandLock);
    m_Channels[ch].m_Datarate = datarate;
}

double QJ8662_EthDrv::GetDatarate(int ch)
{
    if (!IsValid(this) || !IsChannel(ch)) {
        return -1.0;
    }
    XJAutoLock dataLock(m_CommandLock);
    return m_Channels[ch].m_Datarate;
}

double QJ8662_EthDrv::GetSyncMasterDatarate(int ch)
{
    if (!IsValid(this) || !IsAdapterChannel(ch)) {
        return -1.0;
    }
    XJAutoLock dataLock(m_CommandLock);
    const XJDrv::SyncChannel<uint16>* master = m_Channels[ch].m_Master;
    return master ? master->m_Datarate : -1.0;
}

double QJ8662_EthDrv::GetDatarateOfLatchSrc(int ch)
{
    static const char* const kLocation = "QJ8662_EthDrv::GetDatarateOfLatchSrc";
    if (!IsValid(this)) {
        return -1.0;
    }
    double result = -1.0;
    if (m_Adapter) {
        if (IsAdapterChannel(ch)) {
            result = m_Adapter->GetDatarateOfLatchSrc(int32(ch));
        } else if (ch == kInputChannel) {
            result = m_Adapter->GetDatarateOfLatchSrc();
        }
    }
    DrvLog(XJLOG_TRACE, kLocation, "this= %lpPtr, ch= %d, returned %.3f", static_cast<void*>(this), ch, result);
    return result;
}

int32 QJ8662_EthDrv::GetChannelMode(int ch)
{
    if (!IsValid(this) || !IsChannel(ch)) {
        return kModeUnused;
    }
    XJAutoLock dataLock(m_CommandLock);
    return m_Channels[ch].m_ChannelMode;
}

bool QJ8662_EthDrv::GetKeepChannelMode(int ch)
{
    if (!IsValid(this) || !IsChannel(ch)) {
        return false;
    }
    XJAutoLock dataLock(m_CommandLock);
    return m_Channels[ch].m_KeepChannelMode;
}

size_t QJ8662_EthDrv::GetOutputSize(int ch)
{
    if (!IsValid(this) || !IsChannel(ch)) {
        return 0;
    }
    XJAutoLock dataLock(m_CommandLock);
    return m_Channels[ch].m_OutputWords.size();
}
