#include "Src/Drivers/RS232Drv.h"

#include "Base/ParamExchange.h"
#include "Base/XJAutoLock.h"
#include "Base/XJExactTime.h"
#include "Platform/PlatformError.h"
#include "Platform/PlatformTime.h"

#include <cmath>
#include <cstring>

using Platform::SerialDcb;
using Platform::SerialTimeouts;

namespace {

struct LineErrorText {
    uint32 flag;
    const char* text;
};

// In the order the read cycle reports them.
const LineErrorText kLineErrors[] = {
    {Platform::kCeBreak, "CE_BREAK: The hardware detected a break condition."},
    {Platform::kCeFrame, "CE_FRAME: The hardware detected a framing error."},
    {Platform::kCeIoe, "CE_IOE: An I/O error occurred during communications with the device."},
    {Platform::kCeOverrun, "CE_OVERRUN: A character-buffer overrun has occurred. The next character is lost."},
    {Platform::kCeRxOver,
     "CE_RXOVER: An input buffer overflow has occurred. There is either no room in the input buffer, or a "
     "character was received after the end-of-file (EOF) character."},
    {Platform::kCeRxParity, "CE_RXPARITY: The hardware detected a parity error."},
    {Platform::kCeTxFull, "CE_TXFULL: The application tried to transmit a character, but the output buffer was full."},
};

// Nearest whole ms, halves up.
uint32 RoundMs(double ms)
{
    if (!(ms > 0.0)) {
        return 0;
    }
    double r = std::floor(ms + 0.5);
    // MAXDWORD is reserved in the time-out fields.
    return r >= 4294967294.0 ? 4294967294u : uint32(r);
}

}  // namespace

RS232Drv::RS232Drv(XJLogFileList& logList) : XJDrv(logList), m_SettingsError(&m_LogList), m_AsyncError(&m_LogList)
{
    m_SettingsError.m_DuplicateMode = ERRMSG_KEEP_FIRST;
    m_SettingsError.m_pOwnerLock = &m_ErrorLock;
    m_AsyncError.m_DuplicateMode = ERRMSG_APPEND_DIFFERENT;
    m_AsyncError.m_pOwnerLock = &m_ErrorLock;
    if (!m_ClearBufferEvent.Create(false, false)) {
        m_ClearBufferEvent.StoreLastError();
    }
    if (!m_WaitSlaveDataEvent.Create(true, false)) {
        m_WaitSlaveDataEvent.StoreLastError();
    }
    m_ReadChunk.resize(kReadChunk);
}

RS232Drv::~RS232Drv()
{
    CloseDevice();
    m_SettingsError.RemoveErrLogFile(&m_LogList);
    m_SettingsError.m_pOwnerLock = nullptr;
    m_AsyncError.RemoveErrLogFile(&m_LogList);
    m_AsyncError.m_pOwnerLock = nullptr;
}

bool RS232Drv::OpenPort(const char* name)
{
    CallerPortLock lock(*this);
    return m_Port.Open(name);
}

bool RS232Drv::OpenDevice(ParamExchange& params)
{
    static const char* const kLocation = "RS232Drv::OpenDevice";
    if (!IsValid(this)) {
        return false;
    }
    if (IsPortOpen()) {
        return true;
    }
    XJStringA port;
    if (!params.ExtractParameter("CP_Port", port, m_ErrorMsg, true)) {
        return false;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, port= %s", static_cast<void*>(this), port.c_str());
    m_PortName = port;
    ptr_t abort = 0;
    ErrorMsg ignored;
    params.ExtractParameter("CP_AbortEvent", abort, ignored, false);
    if (!OpenPort(port.c_str())) {
        XJStringA text;
        FormatLastWinError(text, "%s", "CreateFile");
        DrvLog(XJLOG_ERROR, kLocation, "Error '%s', wait %d ms", text.c_str(), kOpenRetryDelayMs);
        const bool waited = SleepMsOrAbort(double(kOpenRetryDelayMs), reinterpret_cast<XJEvent*>(abort));
        DrvLog(XJLOG_TRACE, kLocation, "Try again to open %s", port.c_str());
        if (!waited || !OpenPort(port.c_str())) {
            m_ErrorMsg.SetLastWinError(ERR_CANNOT_OPEN, kLocation, "CreateFile failed");
            DrvLogText(XJLOG_CRITICAL, kLocation, m_ErrorMsg.GetText().c_str());
            return false;
        }
    }
    DrvLog(XJLOG_TRACE, kLocation, "Device %s opened", m_Port.DevicePath().c_str());

    bool ok = GetRS232Params(&m_SavedDcb, &m_SavedTimeouts, &m_SavedMask);
    if (!ok) {
        DrvLogText(XJLOG_ERROR, kLocation, "GetRS232Params failed");
    } else {
        {
            XJAutoLock settings(m_SettingsLock);
            m_CurrentDcb = m_SavedDcb;
            m_CurrentMask = m_SavedMask;
            m_CurrentTimeouts.ReadIntervalTimeout = 0;
            m_CurrentTimeouts.ReadTotalTimeoutMultiplier = 0;
            m_CurrentTimeouts.ReadTotalTimeoutConstant = 10;
            m_CurrentTimeouts.WriteTotalTimeoutMultiplier = 2;
            m_CurrentTimeouts.WriteTotalTimeoutConstant = 10;
        }
        SerialTimeouts timeouts;
        {
            XJAutoLock settings(m_SettingsLock);
            timeouts = m_CurrentTimeouts;
        }
        ok = SetRS232Params(nullptr, &timeouts, nullptr);
        if (!ok) {
            DrvLogText(XJLOG_ERROR, kLocation, "SetRS232Params failed");
        }
    }
    if (!ok) {
        // The manager hands the driver's error to the caller.
        m_ErrorMsg.Move(m_SettingsError);
        CallerPortLock lock(*this);
        m_Port.Close();
        return false;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Leave, returned true");
    return true;
}

void RS232Drv::CloseDevice()
{
    static const char* const kLocation = "RS232Drv::CloseDevice";
    CallerPortLock lock(*this);
    if (!m_Port.IsOpen()) {
        return;
    }
    // Back to what the port had before; failures here change nothing for anyone.
    m_Port.SetState(m_SavedDcb);
    m_Port.SetMask(m_SavedMask);
    m_Port.SetTimeouts(m_SavedTimeouts);
    if (!m_Port.Close()) {
        DrvLog(XJLOG_CRITICAL, kLocation, "CloseHandle failed, GetLastError= %d", int(Platform::GetLastError()));
    }
}

bool RS232Drv::GetRS232Params(SerialDcb* dcb, SerialTimeouts* timeouts, uint32* mask)
{
    static const char* const kLocation = "RS232Drv::GetRS232Params";
    if (!IsValid(this)) {
        return false;
    }
    CallerPortLock lock(*this);
    if (!m_Port.IsOpen()) {
        return false;
    }
    if (dcb) {
        if (!m_Port.GetState(*dcb)) {
            m_SettingsError.SetLastWinError(ERR_CANNOT_OPEN, kLocation, "GetCommState failed");
            return false;
        }
        DrvLog(XJLOG_TRACE, kLocation,
               "commDCB, BaudRate= %d, ByteSize= %d, Parity (None, Odd, Even, Mark, Space)= %d, StopBits (1, 1.5, "
               "2)= %d",
               int(dcb->BaudRate), int(dcb->ByteSize), int(dcb->Parity), int(dcb->StopBits));
    }
    if (mask) {
        if (!m_Port.GetMask(*mask)) {
            m_SettingsError.SetLastWinError(ERR_CANNOT_OPEN, kLocation, "GetCommMask failed");
            return false;
        }
        DrvLog(XJLOG_TRACE, kLocation, "commMask= 0x%04x", unsigned(*mask));
    }
    if (timeouts) {
        if (!m_Port.GetTimeouts(*timeouts)) {
            m_SettingsError.SetLastWinError(ERR_CANNOT_OPEN, kLocation, "GetCommTimeouts failed");
            return false;
        }
        DrvLog(XJLOG_TRACE, kLocation,
               "commTimeOuts, ReadIntervalTimeout= %d, ReadTotalTimeoutMultiplier= %d, ReadTotalTimeoutConstant= %d",
               int(timeouts->ReadIntervalTimeout), int(timeouts->ReadTotalTimeoutMultiplier),
               int(timeouts->ReadTotalTimeoutConstant));
    }
    return true;
}

bool RS232Drv::SetRS232Params(SerialDcb* dcb, SerialTimeouts* timeouts, uint32* mask)
{
    static const char* const kLocation = "RS232Drv::SetRS232Params";
    if (!IsValid(this)) {
        return false;
    }
    CallerPortLock lock(*this);
    if (!m_Port.IsOpen()) {
        return false;
    }
    auto fail = [this](const char* text) {
        m_SettingsError.SetLastWinError(ERR_APPLYING_PARAMS, kLocation, text);
        DrvLog(XJLOG_TRACE, kLocation, "Leave, m_ErrorText= %s, returned false", m_SettingsError.GetText().c_str());
        return false;
    };
    if (dcb) {
        dcb->DCBlength = 28;
        dcb->fBinary = true;
        dcb->fParity = true;
        dcb->fOutxCtsFlow = false;
        dcb->fOutxDsrFlow = false;
        dcb->fDtrControl = Platform::kLineControlEnable;
        dcb->fDsrSensitivity = false;
        dcb->fTXContinueOnXoff = true;
        dcb->fOutX = false;
        dcb->fInX = false;
        dcb->fErrorChar = false;
        dcb->fNull = false;
        dcb->fRtsControl = Platform::kLineControlEnable;
        dcb->fAbortOnError = false;
        if (!m_Port.SetState(*dcb)) {
            return fail("SetCommState failed");
        }
        NoteModemLines();
    }
    if (mask) {
        if (!m_Port.SetMask(*mask)) {
            return fail("SetCommMask failed");
        }
    }
    if (timeouts) {
        DrvLog(XJLOG_TRACE, kLocation,
               "commTimeOuts, ReadIntervalTimeout= %u, ReadTotalTimeoutMultiplier= %u, ReadTotalTimeoutConstant= %u",
               unsigned(timeouts->ReadIntervalTimeout), unsigned(timeouts->ReadTotalTimeoutMultiplier),
               unsigned(timeouts->ReadTotalTimeoutConstant));
        if (!m_Port.SetTimeouts(*timeouts)) {
            return fail("SetCommTimeouts failed");
        }
    }
    return true;
}

bool RS232Drv::SetInterfaceParameters(int baudrate, uint8 byteSize, uint8 parity, uint8 stopBits, double readTimeout,
                                      int toggleDTR, bool masterSlave, const char* eventChar)
{
    static const char* const kLocation = "RS232Drv::SetInterfaceParameters";
    if (!IsValid(this)) {
        return false;
    }
    XJStringA toggleText;
    toggleText.Format("%d", toggleDTR);
    DrvLog(XJLOG_TRACE, kLocation,
           "Enter, this= %lpPtr, baudrate= %d, byteSize= %d, parity=%d, stopbits=%d, readTimeout=%.3f, toggleDTR=%s, "
           "masterSlave=%s, eventChar=%s",
           static_cast<void*>(this), baudrate, int(byteSize), int(parity), int(stopBits), readTimeout,
           toggleText.c_str(), BoolToText(masterSlave), eventChar ? eventChar : "(null)");
    CallerPortLock lock(*this);
    if (!m_Port.IsOpen()) {
        return false;
    }
    SerialDcb dcb;
    SerialTimeouts timeouts;
    uint32 mask = 0;
    {
        XJAutoLock settings(m_SettingsLock);
        dcb = m_CurrentDcb;
        timeouts = m_CurrentTimeouts;
        mask = m_CurrentMask;
    }
    bool changed = false;
    if (dcb.BaudRate != uint32(baudrate)) {
        dcb.BaudRate = uint32(baudrate);
        changed = true;
    }
    if (dcb.ByteSize != byteSize) {
        dcb.ByteSize = byteSize;
        changed = true;
    }
    if (dcb.Parity != parity) {
        dcb.Parity = parity;
        changed = true;
    }
    if (dcb.StopBits != stopBits) {
        dcb.StopBits = stopBits;
        changed = true;
    }
    if (eventChar && dcb.EvtChar != eventChar[0]) {
        dcb.EvtChar = eventChar[0];
        changed = true;
    }
    if (readTimeout != DecodeReadTimeout(timeouts)) {
        EncodeReadTimeout(readTimeout, timeouts);
        changed = true;
    }
    const int oldToggleDTR = m_ToggleDTR.exchange(toggleDTR);
    const bool oldMasterSlave = m_MasterSlave.exchange(masterSlave);
    uint32 newMask = eventChar ? (mask | Platform::kEvRxFlag) : (mask & ~Platform::kEvRxFlag);
    bool maskChanged = newMask != mask;
    if (!changed && !maskChanged) {
        DrvLog(XJLOG_TRACE, kLocation, "Leave, changed= false, returned true");
        return true;
    }
    {
        XJAutoLock settings(m_SettingsLock);
        m_CurrentDcb = dcb;
        m_CurrentTimeouts = timeouts;
        m_CurrentMask = newMask;
    }
    bool ok = SetRS232Params(&dcb, &timeouts, maskChanged ? &newMask : nullptr);
    if (!ok) {
        // A refused call changes nothing.
        m_ToggleDTR.store(oldToggleDTR);
        m_MasterSlave.store(oldMasterSlave);
        // Later comparisons must see what the port really has.
        SerialDcb realDcb;
        SerialTimeouts realTimeouts;
        uint32 realMask = 0;
        if (m_Port.GetState(realDcb) && m_Port.GetTimeouts(realTimeouts) && m_Port.GetMask(realMask)) {
            XJAutoLock settings(m_SettingsLock);
            m_CurrentDcb = realDcb;
            m_CurrentTimeouts = realTimeouts;
            m_CurrentMask = realMask;
        }
    } else {
        XJAutoLock settings(m_SettingsLock);
        m_CurrentDcb = dcb;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Leave, changed= true, returned %s", BoolToText(ok));
    return ok;
}

void RS232Drv::EncodeReadTimeout(double timeoutMs, SerialTimeouts& timeouts)
{
    uint32 ms = RoundMs(std::fabs(timeoutMs));
    if (ms == 0 || std::isnan(timeoutMs)) {
        timeouts.ReadIntervalTimeout = Platform::kMaxDword;
        timeouts.ReadTotalTimeoutMultiplier = 0;
        timeouts.ReadTotalTimeoutConstant = 0;
    } else if (timeoutMs > 0.0) {
        timeouts.ReadIntervalTimeout = 0;
        timeouts.ReadTotalTimeoutMultiplier = 0;
        timeouts.ReadTotalTimeoutConstant = ms;
    } else {
        timeouts.ReadIntervalTimeout = Platform::kMaxDword;
        timeouts.ReadTotalTimeoutMultiplier = Platform::kMaxDword;
        timeouts.ReadTotalTimeoutConstant = ms;
    }
}

double RS232Drv::DecodeReadTimeout(const SerialTimeouts& t)
{
    const uint32 kMax = Platform::kMaxDword;
    if (t.ReadIntervalTimeout == kMax && t.ReadTotalTimeoutMultiplier == 0 && t.ReadTotalTimeoutConstant == 0) {
        return 0.0;
    }
    if (t.ReadIntervalTimeout == 0 && t.ReadTotalTimeoutMultiplier == 0) {
        return double(t.ReadTotalTimeoutConstant);
    }
    if (t.ReadIntervalTimeout == kMax && t.ReadTotalTimeoutMultiplier == kMax) {
        return -double(t.ReadTotalTimeoutConstant);
    }
    return -1.0;
}

double RS232Drv::GetReadTimeout() const
{
    XJAutoLock settings(m_SettingsLock);
    return DecodeReadTimeout(m_CurrentTimeouts);
}

void RS232Drv::SetReadTimeout(double timeoutMs)
{
    XJAutoLock settings(m_SettingsLock);
    EncodeReadTimeout(timeoutMs, m_CurrentTimeouts);
}

uint32 RS232Drv::ReadWaitMs() const
{
    return RoundMs(std::fabs(GetReadTimeout()));
}

int RS232Drv::GetBaudrate() const
{
    XJAutoLock settings(m_SettingsLock);
    return int(m_CurrentDcb.BaudRate);
}

int RS232Drv::GetByteSize() const
{
    XJAutoLock settings(m_SettingsLock);
    return m_CurrentDcb.ByteSize;
}

int RS232Drv::GetParity() const
{
    XJAutoLock settings(m_SettingsLock);
    return m_CurrentDcb.Parity;
}

int RS232Drv::GetStopBits() const
{
    XJAutoLock settings(m_SettingsLock);
    return m_CurrentDcb.StopBits;
}

char RS232Drv::GetEventChar() const
{
    XJAutoLock settings(m_SettingsLock);
    return (m_CurrentMask & Platform::kEvRxFlag) ? m_CurrentDcb.EvtChar : char(0);
}

void RS232Drv::NoteModemLines()
{
    if (m_Port.HasNoModemLines() && !m_NoModemLinesLogged) {
        m_NoModemLinesLogged = true;
        DrvLog(XJLOG_NOTICE, "RS232Drv", "Port %s has no modem lines; DTR and RTS are left alone",
               m_Port.DevicePath().c_str());
    }
}

bool RS232Drv::PreReadData()
{
    static const char* const kLocation = "RS232Drv::PreReadData";
    if (!IsValid(this) || !IsPortOpen()) {
        return false;
    }
    const bool masterSlave = MasterSlaveActive();
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, IsMasterSlave()= %s", static_cast<void*>(this),
           BoolToText(masterSlave));
    if (masterSlave && !WaitForSlaveData()) {
        DrvLog(XJLOG_TRACE, kLocation, "Leave, returned false");
        return false;
    }
    const int mode = m_ToggleDTR.load();
    if (mode == 1 || (mode == 2 && !m_DataInLastRead.load())) {
        m_DtrState = !m_DtrState;
        DrvLog(XJLOG_TRACE, kLocation, "ToggleDTR to %s", m_DtrState ? "SETDTR" : "CLRDTR");
        XJAutoLock lock(m_PortLock);
        if (m_Port.SetDtr(m_DtrState) == Platform::ModemLineResult::Failed) {
            m_AsyncError.SetLastWinError(ERR_HW_COMMUNICATION, kLocation, "EscapeCommFunction failed");
            DrvLog(XJLOG_TRACE, kLocation, "Leave, m_ErrorText= %s, returned false", m_AsyncError.GetText().c_str());
            return false;
        }
        NoteModemLines();
    }
    DrvLog(XJLOG_TRACE, kLocation, "Leave, returned true");
    return true;
}

void RS232Drv::ReadData()
{
    static const char* const kLocation = "RS232Drv::ReadData";
    if (!IsValid(this)) {
        return;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, m_Buffer.size()= %zu", static_cast<void*>(this),
           m_Buffer.size());
    // A caller that wants the port goes first (a write, a change of the
    // settings, the close); a read call holds the port lock for up to the
    // read time-out.
    while (m_PortWanted.load() > 0) {
        Platform::SleepUs(200);
    }
    uint32 got = 0;
    {
        XJAutoLock lock(m_PortLock);
        if (!m_Port.Read(m_ReadChunk.data(), uint32(m_ReadChunk.size()), got)) {
            got = 0;
            XJStringA text;
            FormatLastWinError(text, "%s", "ReadFile failed");
            // A device that went away is reported to the users as their
            // interface closing (DeviceGone), not as a failing read.
            if (!m_Port.DeviceGone()) {
                m_AsyncError.SetError(ERR_HW_COMMUNICATION, kLocation, text);
            }
            DrvLogText(XJLOG_ERROR, kLocation, text.c_str());
        }
    }
    if (!m_ClearBufferEvent.Set()) {
        m_ClearBufferEvent.StoreLastError();
        XJStringA text;
        text.Format("m_ClearBufferEvent.Set failed: %d", int(m_ClearBufferEvent.GetLastError()));
        m_AsyncError.SetError(ERR_HW_COMMUNICATION, kLocation, text);
    }
    m_DataInLastRead.store(got > 0);
    m_DrvLastReceiveTime = GetSystemTimeMs(true);
    if (got > 0) {
        m_Buffer.insert(m_Buffer.end(), m_ReadChunk.begin(), m_ReadChunk.begin() + long(got));
        if (!m_HideReceived.load()) {
            DrvLogData(XJLOG_DATA, kLocation, "<h>", int(got), m_ReadChunk.data());
        }
    }
    DrvLog(XJLOG_TRACE, kLocation, "Leave, read= %d, m_DrvLastReceiveTime= %.3f, m_Buffer.size()= %zu", int(got),
           m_DrvLastReceiveTime, m_Buffer.size());
}

void RS232Drv::CheckError(ErrorMsg& out)
{
    static const char* const kLocation = "RS232Drv::CheckError";
    if (!IsValid(this) || !IsPortOpen()) {
        return;
    }
    ErrorMsg local(&m_LogList);
    local.m_DuplicateMode = ERRMSG_APPEND;
    local.Move(m_AsyncError);
    {
        XJAutoLock lock(m_PortLock);
        uint32 errors = 0;
        if (!m_Port.ClearCommError(errors)) {
            local.SetLastWinError(ERR_HW_COMMUNICATION, kLocation, "ClearCommError failed");
        } else {
            for (const LineErrorText& e : kLineErrors) {
                if (errors & e.flag) {
                    local.SetError(ERR_HW_COMMUNICATION, kLocation, e.text);
                }
            }
        }
    }
    if (!local.HasError()) {
        return;
    }
    XJAutoLock outLock(out.m_pOwnerLock);
    out.Move(local);
    if (out.HasError()) {
        DrvLog(XJLOG_TRACE, kLocation, "asyncError= '%s'", out.m_ErrorText.c_str());
    }
}

const uint8* RS232Drv::GetReceivedData(int channel, size_t& len, double& timestamp)
{
    len = 0;
    if (!IsValid(this) || channel == -1 || m_Buffer.empty()) {
        return nullptr;
    }
    len = m_Buffer.size();
    timestamp = m_DrvLastReceiveTime;
    return m_Buffer.data();
}

void RS232Drv::SlaveDataExpected(bool expected)
{
    if (!expected) {
        SetSlaveDataExpected(false);
    }
}

void RS232Drv::ReadDataDone()
{
    m_Buffer.clear();
}

bool RS232Drv::SetSlaveDataExpected(bool expected)
{
    static const char* const kLocation = "RS232Drv::SlaveDataExpected";
    if (!IsValid(this)) {
        return false;
    }
    bool ok = expected ? m_WaitSlaveDataEvent.Set() : m_WaitSlaveDataEvent.Reset();
    if (!ok) {
        m_WaitSlaveDataEvent.StoreLastError();
        XJStringA text;
        text.Format(expected ? "m_WaitSlaveDataEvent.Set failed: %d" : "m_WaitSlaveDataEvent.Reset failed: %d",
                    int(m_WaitSlaveDataEvent.GetLastError()));
        m_AsyncError.SetError(ERR_HW_COMMUNICATION, kLocation, text);
    }
    return ok;
}

bool RS232Drv::WaitForSlaveData()
{
    if (!IsValid(this)) {
        return false;
    }
    uint32 r = m_WaitSlaveDataEvent.Wait(ReadWaitMs());
    if (r == Platform::kWaitFailed) {
        m_WaitSlaveDataEvent.StoreLastError();
    }
    return r == Platform::kWaitObject0;
}

bool RS232Drv::WriteCmd(const uint8* data, int len, bool hideData)
{
    static const char* const kLocation = "RS232Drv::WriteCmd";
    if (!IsValid(this)) {
        return false;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, pBuffer= %lpPtr, bufLen= %d", static_cast<void*>(this),
           static_cast<const void*>(data), len);
    if (!data || len <= 0) {
        return false;
    }
    m_WriteActive.store(true);
    m_HideReceived.store(hideData);
    bool ok = true;
    {
        CallerPortLock lock(*this);
        if (!m_Port.IsOpen()) {
            m_WriteActive.store(false);
            return false;
        }
        if (!hideData) {
            DrvLogData(XJLOG_DATA, kLocation, "<h>", len, data);
        }
        uint32 written = 0;
        if (!m_Port.Write(data, uint32(len), written)) {
            m_ErrorMsg.SetLastWinError(ERR_HW_COMMUNICATION, kLocation, "WriteFile failed");
            ok = false;
        } else if (written != uint32(len)) {
            XJStringA text;
            text.Format("Bytes to write: %d, bytes written: %d", len, int(written));
            m_ErrorMsg.SetError(ERR_HW_COMMUNICATION, kLocation, text);
            ok = false;
        }
        // The read thread reads the answer now (master/slave mode).
        SetSlaveDataExpected(true);
    }
    m_WriteActive.store(false);
    if (ok) {
        DrvLog(XJLOG_TRACE, kLocation, "Leave, returned true");
    }
    return ok;
}

bool RS232Drv::ClearBuffers(bool clearSendBuf, bool clearRecvBuf)
{
    static const char* const kLocation = "RS232Drv::ClearBuffers";
    if (!IsValid(this)) {
        return false;
    }
    DrvLog(XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, clearSendBuf= %s, clearRecvBuf= %s", static_cast<void*>(this),
           BoolToText(clearSendBuf), BoolToText(clearRecvBuf));
    bool result = true;
    if (clearSendBuf) {
        m_ErrorMsg.SetError(ERR_CLEARING_BUFFER, kLocation, "clearSendBuf is not possible");
        result = false;
    }
    const double timeout = GetReadTimeout();
    if (clearRecvBuf && timeout > 0.0) {
        // Wait for one whole read call of the read thread, so bytes already
        // on the way reach the users before they empty their ring buffers.
        if (!m_ClearBufferEvent.Reset()) {
            m_ClearBufferEvent.StoreLastError();
            XJStringA text;
            text.Format("m_ClearBufferEvent.Reset failed: %d", int(m_ClearBufferEvent.GetLastError()));
            m_ErrorMsg.SetError(ERR_HW_COMMUNICATION, kLocation, text);
            result = false;
        } else {
            uint32 r = m_ClearBufferEvent.Wait(RoundMs(timeout));
            if (r == Platform::kWaitFailed) {
                m_ClearBufferEvent.StoreLastError();
                XJStringA text;
                text.Format("WorkerThreadReadEvent::WaitForSingleObject failed: %d",
                            int(m_ClearBufferEvent.GetLastError()));
                m_ErrorMsg.SetError(ERR_CLEARING_BUFFER, kLocation, text);
                result = false;
            }
        }
    }
    DrvLog(XJLOG_TRACE, kLocation, "Leave, returned %s", BoolToText(result));
    return result;
}
