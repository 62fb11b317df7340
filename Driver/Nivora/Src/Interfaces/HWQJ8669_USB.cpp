/*
 * Connects one channel of a USB adapter, or the adapter's own device object, to its owner. Opening
 * selects a device number, attaches the shared driver for it, sets up synchronisation and the
 * channel, and registers a timer callback last. Received words are fetched per channel from the
 * driver, turned into bytes and pushed into the owner's ring buffer under the device-read lock.
 * Sensor commands go out as serial bytes, and ReadAnswerDone then returns the channel to its
 * group; for other channels a command is a numeric code that is looked up in a table and answered
 * in its own buffer. Close removes the timer callback before it gives the driver back.
 */
#include "Src/Interfaces/HWQJ8669_USB.h"

#include "Base/NVLTimer.h"
#include "Base/XJAutoLock.h"
#include "Base/XJExactTime.h"

#include <algorithm>
#include <cstring>

namespace {

// Two interfaces that select the same device number build the same name: number 3 gives
// "QJ8669_USB::3" for both.
const char* const kAdapterDeviceName = "QJ8669_USB::%u";

// Line-error flags of the adapter's USB chip, in the order they are reported.
struct UsbLineError {
    // One bit of the mask that ClearCommError delivers; several bits can be set in the same mask.
    uint32 flag;
    const char* text;
};
// CheckHWErrorAsync walks this table from top to bottom and joins the texts of the flags that are
// set, so one call can report several line errors.
const UsbLineError kUsbLineErrors[] = {
    {Platform::kFtdiCeBreak, "CE_BREAK: The hardware detected a break condition."},
    {Platform::kFtdiCeFrame, "CE_FRAME: The hardware detected a framing error."},
    {Platform::kFtdiCeIoe, "CE_IOE: An I/O error occurred during communications with the device."},
    {Platform::kFtdiCeOverrun, "CE_OVERRUN: A character-buffer overrun has occurred. The next character is lost."},
    {Platform::kFtdiCeRxOver,
     "CE_RXOVER: An input buffer overflow has occurred. There is either no room in the input buffer, or a "
     "character was received after the end-of-file (EOF) character."},
    {Platform::kFtdiCeRxParity, "CE_RXPARITY: The hardware detected a parity error."},
    {Platform::kFtdiCeTxFull,
     "CE_TXFULL: The application tried to transmit a character, but the output buffer was full."},
};

}  // namespace

// ---------------------------------------------------------------------------
// Driver manager

XJDrv* HWQJ8669_USB::QJ8669_USBDrvManager::NewDriver(ParamExchange& params, XJLogFileList& logList)
{
    return NewDriverOf<QJ8669_USBDrv>(params, logList, "HWQJ8669_USB::QJ8669_USBDrvManager::NewDriver",
                                      "Cannot create instance of QJ8669_USB driver class!", true);
}

HWQJ8669_USB::QJ8669_USBDrvManager& HWQJ8669_USB::DriverManager()
{
    // Built on the first call, which the constructor below makes. Objects with static lifetime are
    // destroyed in reverse order of finished construction, so the manager is still there when an
    // interface object that is itself static closes.
    static QJ8669_USBDrvManager manager;
    return manager;
}

// ---------------------------------------------------------------------------

HWQJ8669_USB::HWQJ8669_USB(HWSensorHooks* owner, XJLogFileList& ownerLogs) : HWSharedDriver(owner, ownerLogs)
{
    // Both must outlive every interface object.
    DriverManager();
    NVLTimer::Instance();
}

HWQJ8669_USB::~HWQJ8669_USB()
{
    // Virtual dispatch in a destructor does not reach a derived class, and the qualified call
    // makes that visible. After an earlier Close the timer flag is false and the driver pointer
    // null, so just the logging and the base part run again.
    HWQJ8669_USB::Close();
}

const char* HWQJ8669_USB::GetInterfaceName() const
{
    return "QJ8669_USB";
}

void HWQJ8669_USB::LogDeviceInformation()
{
    // Null before a successful attach and after Close; nothing is logged then.
    QJ8669_USBDrv* driver = GetDriver();
    if (!driver) {
        return;
    }
    const int32 option = driver->GetOption();
    const uint32 revision = driver->GetHWRevision();
    const uint32 fpga = driver->GetFPGAVersion();
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, "HWQJ8669_USB::LogDeviceInformation",
          "GetFPGAVersion= %u, GetHWRevision= %u, GetOption= %u", fpga, revision, uint32(option));
}

// Turns the open parameters into m_FTDIDeviceNumber. The first one given decides, in the order
// device number, serial number, port, instance. There is no fallback: a serial number that is not
// found is an error even if a valid port was passed too.
int HWQJ8669_USB::SelectDevice(ParamExchange& paramIn)
{
    static const char* const kLocation = "HWQJ8669_USB::OpenInterface";
    // An explicit number skips the search, so the serial number, port and instance members keep
    // the values they had before.
    if (paramIn.FindParameter("CP_FTDIDeviceNumber")) {
        int32_t number = 0;
        CHECK_HARDWARE_ERROR(
            paramIn.ExtractParameter("CP_FTDIDeviceNumber", number, 0, 2147483647, m_HWErrorMsgMain, true));
        m_FTDIDeviceNumber = uint32(number);
        LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "CP_FTDIDeviceNumber= %u", m_FTDIDeviceNumber);
        return VerifyNoHWError();
    }
    // Missing parameters give empty strings and instance 0, so an open that names no device at all
    // takes the one at index 0.
    CHECK_HARDWARE_ERROR(m_SerialNumber = paramIn.ExtractParameterStr("IP_SerialNumber", XJStringA(), m_HWErrorMsgMain);
                         m_QJ8669USBDevInst =
                             paramIn.ExtractParameterInt("IP_DeviceInstance", 0, 0, 2147483646, m_HWErrorMsgMain);
                         m_SerialPort = paramIn.ExtractParameterStr("IP_Port", XJStringA(), m_HWErrorMsgMain));
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "IP_SerialNumber= %s, IP_Port= %s, IP_DeviceInstance= %u",
          m_SerialNumber.c_str(), m_SerialPort.c_str(), uint32(m_QJ8669USBDevInst));
    XJLogFileList* logs = &GetLogList();
    if (!m_SerialNumber.IsEmpty()) {
        if (!QJ8669_USBDrv::FindDeviceBySerialNumber(m_FTDIDeviceNumber, m_SerialNumber, logs)) {
            m_HWErrorMsgMain.SetError(ERR_CANNOT_OPEN, kLocation, "Device with specified serial number was not found!");
        }
    } else if (!m_SerialPort.IsEmpty()) {
        if (!QJ8669_USBDrv::FindDeviceByPort(m_FTDIDeviceNumber, m_SerialPort, logs)) {
            m_HWErrorMsgMain.SetError(ERR_CANNOT_OPEN, kLocation, "Device with specified RS232 port was not found!");
        }
    } else if (!QJ8669_USBDrv::GetDeviceNumberByIndex(m_FTDIDeviceNumber, uint32(m_QJ8669USBDevInst), logs)) {
        m_HWErrorMsgMain.SetError(ERR_CANNOT_OPEN, kLocation, "Device with specified instance number was not found!");
    }
    // Catches a failure from any of the three searches in one place, so the "Device found" line
    // below is logged just for a device that was found.
    CHECK_HARDWARE_ERROR_TEXT("device selection");
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Device found, m_FTDIDeviceNumber= %u", m_FTDIDeviceNumber);
    return VerifyNoHWError();
}

// Gets the driver for the selected device from the manager and stores it in m_Driver once it is
// known to be valid and open. On failure m_Driver stays null and the main error is set. Needs
// m_FTDIDeviceNumber and m_ChannelNumber to be final, since both go to the manager.
int HWQJ8669_USB::AttachDriver()
{
    static const char* const kLocation = "HWQJ8669_USB::OpenInterface";
    ParamExchange params;
    XJStringA name;
    name.Format(kAdapterDeviceName, m_FTDIDeviceNumber);
    params.SetParameter("CP_DeviceName", name, true);
    params.SetParameter("CP_DeviceNumber", int32_t(m_FTDIDeviceNumber), true);
    params.SetParameter("CP_ChannelNumber", int32_t(m_ChannelNumber), true);

    QJ8669_USBDrvManager& manager = DriverManager();
    // The manager's error is taken while its lock is held, so that two
    // interfaces opening at once do not mix their errors.
    XJAutoLock managerLock(manager.m_Lock);
    // The driver is requested without a read thread; the reading is done by ReadFromHW and
    // ClearBuffers of the interfaces.
    XJDrv* shared = manager.UseDriver(params, GetLogList(), m_Owner, XJDrvManager::kNoReadThread);
    // The cast gives null both for no driver and for a driver of another class. The uncast pointer
    // is kept because in the second case there is still something to release.
    QJ8669_USBDrv* driver = dynamic_cast<QJ8669_USBDrv*>(shared);
    if (!driver || !XJDrv::IsValid(driver) || !driver->IsDeviceOpen()) {
        // An unusable driver must go back here: m_Driver was not set, so Close would find null and
        // release nothing.
        if (shared) {
            manager.ReleaseDriver(shared, m_ChannelNumber, GetLogList(), m_Owner);
        }
        {
            // The error lock is taken inside the manager lock; code that needs both has to keep
            // this order or two threads can block each other.
            XJAutoLock errorLock(m_ErrorLock);
            m_HWErrorMsgMain.Move(manager.m_ErrorMsg);
        }
        // Without this a manager that left no message would make the failure look like success,
        // and OpenInterface would go on to use a null driver.
        if (!m_HWErrorMsgMain.HasError()) {
            m_HWErrorMsgMain.SetError(ERR_CANNOT_OPEN, kLocation, "QJ8669_USB driver could not be opened!");
        }
        return VerifyNoHWError();
    }
    // Stored as the last step, so other methods that see a non-null pointer see a driver that
    // passed the checks above.
    m_Driver.store(driver);
    return VerifyNoHWError();
}

// The steps depend on each other: the device number and channel are needed to attach, the driver
// is needed for all settings, and the final clear needs an open interface. An error returns from
// the step where it occurs.
int HWQJ8669_USB::OpenInterface(ParamExchange& paramIn)
{
    static const char* const kLocation = "HWQJ8669_USB::OpenInterface";
    // A second open changes nothing and ignores its parameters.
    if (IsOpen()) {
        return VerifyNoHWError();
    }
    m_OwnerType = m_Owner ? m_Owner->SensorType() : 0;

    CHECK_HARDWARE_ERROR(SelectDevice(paramIn));

    int32_t channel = Ch_None;
    // The adapter object may pass -1 to 4 but none of the sensor channels in that range; any other
    // owner has to pass 0 to 3.
    if (m_OwnerType == kAdapterSensorType) {
        CHECK_HARDWARE_ERROR(paramIn.ExtractParameter("IP_ChannelNumber", channel, -1, 4, m_HWErrorMsgMain, true));
        if (channel >= Ch_Sensor1 && channel <= Ch_Sensor4) {
            m_HWErrorMsgMain.SetError(ERR_WRONG_PARAMETER, kLocation,
                                      "Sensor channels not allowed for device USBAdapterQJ8669!");
            CHECK_HARDWARE_ERROR_TEXT("IP_ChannelNumber");
        }
    } else {
        CHECK_HARDWARE_ERROR(paramIn.ExtractParameter("IP_ChannelNumber", channel, 0, 3, m_HWErrorMsgMain, true));
    }
    // Must precede AttachDriver, which hands the channel to the manager and uses it again to
    // release a driver that did not open.
    m_ChannelNumber = channel;

    CHECK_HARDWARE_ERROR(AttachDriver());
    // Not null here, because AttachDriver sets an error whenever it stores no driver.
    QJ8669_USBDrv* driver = GetDriver();

    // From here an error leaves the driver attached; Close releases it.
    int32_t syncMaster = -1;
    // The default -1 means no sync master; the pair check in DriverSyncPossible is skipped for it.
    CHECK_HARDWARE_ERROR(syncMaster = paramIn.ExtractParameterInt("IP_SyncMasterChannel", -1, -1, 4, m_HWErrorMsgMain));
    CHECK_HARDWARE_ERROR(SetupSyncMaster(m_ChannelNumber, syncMaster));
    if (m_ChannelNumber != Ch_None) {
        // Close makes the matching call with false. An interface without a channel has nothing to
        // switch on.
        driver->SetupChannel(m_ChannelNumber, true);
    }

    // The latency and the transfer sizes below are set without a channel number, so they apply to
    // the driver as a whole, including other interfaces that share it. When the parameters are
    // absent the driver is left as it is.
    int32_t latency = 0;
    bool hasLatency = false;
    CHECK_HARDWARE_ERROR(hasLatency =
                             paramIn.ExtractParameter("IP_LatencyTimer", latency, 1, 255, m_HWErrorMsgMain, false));
    // The range 1 to 255 was enforced on extraction, so the narrowing to uint8 loses nothing.
    if (hasLatency && !driver->SetLatencyTimer(uint8(latency))) {
        XJStringA text;
        text.Format("SetLatencyTimer failed with status %d.", int(driver->GetLastStatus()));
        m_HWErrorMsgMain.SetError(ERR_CANNOT_OPEN, kLocation, text);
        CHECK_HARDWARE_ERROR_TEXT("SetLatencyTimer");
    }

    int32_t inSize = 0;
    int32_t outSize = 0;
    bool hasIn = false;
    bool hasOut = false;
    CHECK_HARDWARE_ERROR(
        hasIn = paramIn.ExtractParameter("IP_InTransferSize", inSize, 64, 65536, m_HWErrorMsgMain, false);
        hasOut = paramIn.ExtractParameter("IP_OutTransferSize", outSize, 64, 65536, m_HWErrorMsgMain, false));
    // SetUSBParameters takes both sizes in one call, so a single one could not be applied without
    // inventing the other.
    if (hasIn != hasOut) {
        m_HWErrorMsgMain.SetError(ERR_WRONG_PARAMETER, kLocation,
                                  "IP_InTransferSize and IP_OutTransferSize must either specified none or both.");
        CHECK_HARDWARE_ERROR_TEXT("IP_InTransferSize, IP_OutTransferSize");
    }
    if (hasIn && !driver->SetUSBParameters(uint32(inSize), uint32(outSize))) {
        XJStringA text;
        text.Format("SetUSBParameters failed with status %d.", int(driver->GetLastStatus()));
        m_HWErrorMsgMain.SetError(ERR_CANNOT_OPEN, kLocation, text);
        CHECK_HARDWARE_ERROR_TEXT("SetUSBParameters");
    }

    int32_t ringBufferSize = 0;
    CHECK_HARDWARE_ERROR(paramIn.ExtractParameter("IP_RingBufferSize", ringBufferSize, kMinRingBufferSize,
                                                  kMaxRingBufferSize, m_HWErrorMsgMain, true));
    // Channels other than the sensor channels deliver two bytes per word, and an even size holds a
    // whole number of such words.
    if (ringBufferSize % 2 != 0) {
        m_HWErrorMsgMain.SetError(ERR_WRONG_PARAMETER, kLocation, "IP_RingBufferSize must be a multiple of 2");
        CHECK_HARDWARE_ERROR_TEXT("IP_RingBufferSize");
    }
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "m_FTDIDeviceNumber= %u, m_ChannelNumber= %d, IP_RingBufferSize= %d",
          m_FTDIDeviceNumber, m_ChannelNumber, ringBufferSize);

    // The base part comes before the timer registration, because ReadFromHW returns at once as
    // long as IsOpen() is false.
    CHECK_HARDWARE_ERROR(HWInterface::OpenInterface(paramIn));
    const int timerResult = NVLTimer::Instance().AddCallback(&HWInterface::HWTimeProc, this);
    // Set whatever AddCallback returned, so Close calls RemoveCallback in both cases. A failed
    // registration is logged as critical but does not fail the open.
    m_TimerRegistered = true;
    if (timerResult != NVLTimer::kOk) {
        LogHW(HWLOG_MIDDLE, XJLOG_CRITICAL, kLocation, "NVLTimer::AddCallback returned %d", timerResult);
    }
    driver->CtrlDAQ();
    // Comes last because clearing the device needs an open interface. It drops values that arrived
    // during the setup, so the owner starts with fresh data.
    return ClearBuffers(true, true);
}

// Also cleans up after an open that failed halfway: the timer and the driver are each released
// just if that step was reached, and a repeated call finds neither.
int HWQJ8669_USB::Close()
{
    static const char* const kLocation = "HWQJ8669_USB::Close";
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, m_FTDIDeviceNumber= %u, m_ChannelNumber= %d",
          this, m_FTDIDeviceNumber, m_ChannelNumber);
    if (m_TimerRegistered) {
        // When this returns the timer callback no longer runs for us.
        NVLTimer::Instance().RemoveCallback(&HWInterface::HWTimeProc, this);
        m_TimerRegistered = false;
    }
    QJ8669_USBDrv* driver = GetDriver();
    if (driver) {
        // Uses the same condition as OpenInterface, so each channel switched on there is switched
        // off here.
        if (m_ChannelNumber != Ch_None) {
            driver->SetupChannel(m_ChannelNumber, false);
        }
        // Follows the channel change, as it does in OpenInterface, and must come before the
        // release, after which the driver may no longer exist.
        driver->CtrlDAQ();
        QJ8669_USBDrvManager& manager = DriverManager();
        {
            XJAutoLock managerLock(manager.m_Lock);
            // Forgotten before the release: the last user's release deletes it.
            m_Driver.store(nullptr);
            manager.ReleaseDriver(driver, m_ChannelNumber, GetLogList(), m_Owner);
        }
    }
    // The result is that of the base part; the steps above report nothing to the caller.
    return HWInterface::Close();
}

// Gets a sensor channel ready for a command. SendDone calls CtrlDAQ with the opposite arguments
// afterwards.
int HWQJ8669_USB::PrepareSending(ParamExchange& params)
{
    static const char* const kLocation = "HWQJ8669_USB::PrepareSending";
    if (!IsOpen()) {
        m_HWErrorMsgMain.SetError(ERR_NOT_OPEN, kLocation, "");
        return VerifyNoHWError();
    }
    // Without a sensor channel a command is a numeric adapter command, not serial data, so neither
    // the acquisition nor the receive path is touched. SendDone tests the same condition.
    if (!IsSensorChannel()) {
        return VerifyNoHWError();
    }
    CtrlDAQ(false, false);
    bool clearReceive = true;
    CHECK_HARDWARE_ERROR(clearReceive = params.ExtractParameterBool("IP_ClearReceiveBuffer", true, m_HWErrorMsgMain));
    // Fetches what has already arrived through the normal read path before the base part runs.
    // IP_ClearReceiveBuffer = false skips this read.
    if (clearReceive) {
        ReadFromHW(false);
    }
    return HWInterface::PrepareSending(params);
}

// Both parameters are ignored on purpose of symmetry with PrepareSending: the acquisition is
// switched back the same way whether the send worked or failed.
void HWQJ8669_USB::SendDone(ParamExchange&, int)
{
    if (IsSensorChannel()) {
        CtrlDAQ(true, true);
    }
}

// With clearHWDevice, pending data is first pulled from the adapter into the driver and on into
// the ring buffer, then the driver's channel data is cleared, and the base part comes last. In
// another order, values still on their way could turn up after the clear.
int HWQJ8669_USB::ClearBuffers(bool clearHWDevice, bool clearTimestamp)
{
    static const char* const kLocation = "HWQJ8669_USB::ClearBuffers";
    QJ8669_USBDrv* driver = GetDriver();
    if (clearHWDevice) {
        // Just the device step needs an open interface; a call with clearHWDevice = false also
        // works while closed.
        if (!IsOpen() || !driver) {
            m_HWErrorMsgMain.SetError(ERR_NOT_OPEN, kLocation, "");
            return VerifyNoHWError();
        }
        driver->RequestBuffer();
        driver->ReadFTDIDriver();
        ReadQJ8669_USB();
    }
    // Runs for both values of clearHWDevice, as long as there is a driver and a channel.
    if (driver && m_ChannelNumber != Ch_None) {
        driver->ClearData(m_ChannelNumber);
    }
    return HWInterface::ClearBuffers(clearHWDevice, clearTimestamp);
}

// Asks three sources in turn: the base class, the line-error flags of the USB chip, and the
// driver's counters for this channel. An error from the base class or a failed ClearCommError call
// ends the check early.
int HWQJ8669_USB::CheckHWErrorAsync(ErrorMsg& out)
{
    static const char* const kLocation = "HWQJ8669_USB::CheckHWErrorAsync";
    const int base = HWInterface::CheckHWErrorAsync(out);
    if (base != 0) {
        return base;
    }
    QJ8669_USBDrv* driver = GetDriver();
    if (!driver) {
        return 0;
    }
    uint32 flags = 0;
    if (!driver->ClearCommError(&flags, nullptr)) {
        out.SetLastWinError(ERR_HW_COMMUNICATION, kLocation, "ClearCommError failed");
        return out.GetErrorCode();
    }
    // The flags are read without a channel number and so belong to the whole adapter;
    // ReportsLineErrors() decides whether this interface is one that reports them.
    if (ReportsLineErrors() && flags != 0) {
        XJStringA text;
        for (const UsbLineError& e : kUsbLineErrors) {
            if (flags & e.flag) {
                text += e.text;
            }
        }
        if (!text.IsEmpty()) {
            LogHW(HWLOG_MIDDLE, XJLOG_WARNING, kLocation, "QJ8669_USBDrv::ClearCommError returned error: %s",
                  text.c_str());
            out.SetError(ERR_HW_COMMUNICATION, kLocation, text);
        }
    }
    // The checks below are per channel, so an interface without one is finished here.
    if (m_ChannelNumber == Ch_None) {
        return out.GetErrorCode();
    }
    bool fifoOverflow = false;
    bool parityError = false;
    int32 syncErrors = 0;
    int32 repeated = 0;
    driver->GetOverflow(m_ChannelNumber, fifoOverflow, syncErrors, parityError, &repeated);
    XJStringA text;
    int32 code = 0;
    // Adds one message to the text and makes its code the current one, so the last message
    // decides. An overflow together with a parity error gives two lines, separated by a line
    // break, and ERR_HW_COMMUNICATION.
    auto part = [&](int32 partCode, const char* format, int32 count) {
        const char* separator = text.IsEmpty() ? "" : "\r\n";
        XJStringA piece;
        // A count of -1 marks a format that has just the separator placeholder; passing a real
        // count there, or -1 with a %d format, would not match the format.
        if (count >= 0) {
            piece.Format(format, separator, count);
        } else {
            piece.Format(format, separator);
        }
        text += piece;
        code = partCode;
    };
    if (fifoOverflow) {
        part(ERR_OVERFLOW, "%sFIFO on QJ8669_USB adapter had an overflow!", -1);
    }
    if (syncErrors != 0) {
        part(ERR_HW_COMMUNICATION,
             "%sQJ8669_USB had synchronization error! %d bytes could not be assigned to a channel.", syncErrors);
    }
    if (parityError) {
        part(ERR_HW_COMMUNICATION, "%sQJ8669_USB detected a parity error!", -1);
    }
    if (repeated != 0) {
        // Frames repeated to keep a group in step are values that were never
        // measured; they are marked, as a warning unless an error applies.
        const int32 errorCode = code;
        // This call overwrites the code with ERR_WARNING, and the lines below put a real error
        // back. Repeats alone end as a warning; repeats plus a parity error end as
        // ERR_HW_COMMUNICATION with both texts.
        part(ERR_WARNING, "%sQJ8669_USB repeated %d frames of this channel to keep the driver synchronization!",
             repeated);
        if (errorCode != 0) {
            code = errorCode;
        }
    }
    if (!text.IsEmpty()) {
        LogHW(HWLOG_MIDDLE, XJLOG_WARNING, kLocation, "QJ8669_USBDrv::GetOverflow returned error: %s", text.c_str());
        out.SetError(code, kLocation, text);
    }
    return out.GetErrorCode();
}

// Reads in two stages: ReadFTDIDriver fills the shared driver's data, then ReadQJ8669_USB takes
// out this channel's part. While the interface is closed or has no driver, the call does nothing.
void HWQJ8669_USB::ReadFromHW(bool timerCall)
{
    QJ8669_USBDrv* driver = GetDriver();
    if (!IsOpen() || !driver) {
        return;
    }
    // A normal timer tick takes what the driver can already read. A direct call, or a tick while a
    // sensor command is running, requests the adapter's buffer first, because someone is waiting
    // for the data.
    if (!timerCall || driver->IsSensorCommandActive()) {
        driver->RequestBuffer();
    }
    driver->ReadFTDIDriver();
    ReadQJ8669_USB();
}

// Moves this channel's words from the driver to the owner's ring buffer as bytes. Called by
// ReadFromHW and ClearBuffers, which fill the driver first.
void HWQJ8669_USB::ReadQJ8669_USB()
{
    static const char* const kLocation = "HWQJ8669_USB::ReadQJ8669_USB";
    QJ8669_USBDrv* driver = GetDriver();
    if (!IsOpen() || !driver || m_ChannelNumber == Ch_None) {
        return;
    }
    LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, m_ChannelNumber= %d", this, m_ChannelNumber);
    // Held through the hand-over, so that two readers keep the order.
    XJAutoLock deviceLock(m_DeviceReadLock);
    // One time stamp covers the whole block, however many words it holds.
    double receiveTime = 0.0;
    driver->GetChannelData(m_ChannelNumber, m_Words, receiveTime);
    // m_Words and m_Bytes are members that are reused by each read, so they may be touched just
    // under the device-read lock.
    m_Bytes.clear();
    if (IsSensorChannel()) {
        // A sensor word carries its serial byte in the upper half and the lower half is dropped:
        // 0x4100 becomes the single byte 0x41.
        for (uint16 w : m_Words) {
            m_Bytes.push_back(uint8(w >> 8));
        }
    } else {
        // Other channels keep both halves, low byte first: 0x1234 becomes 0x34, 0x12.
        for (uint16 w : m_Words) {
            m_Bytes.push_back(uint8(w & 0xFF));
            m_Bytes.push_back(uint8(w >> 8));
        }
    }
    LogHWData(HWLOG_LOW, XJLOG_DATA, kLocation, "Driver.GetChannelData <h>", int(m_Bytes.size()), m_Bytes.data());
    if (!m_Bytes.empty() && m_Owner) {
        // Taken while the device-read lock is held; taking the two locks the other way round
        // elsewhere could deadlock.
        XJAutoLock writeLock(m_BufferWriteLock);
        // If the owner refuses the block it is lost, since the next read rebuilds m_Bytes from new
        // words.
        if (!m_Owner->ProcessReadDataToRingBuffer(m_Bytes.data(), int32(m_Bytes.size()), this, receiveTime)) {
            LogHW(HWLOG_LOW, XJLOG_WARNING, kLocation, "ProcessReadDataToRingBuffer (len= %d) failed, discard data!",
                  int(m_Bytes.size()));
        }
    }
    LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation, "Leave");
}

// Tells whether the given parameters differ from the driver's current settings, without changing
// anything. Baud rate and parity are compared for sensor channels; the rest is left to the base
// class.
bool HWQJ8669_USB::ParametersChanged(ParamExchange& params)
{
    QJ8669_USBDrv* driver = GetDriver();
    if (IsSensorChannel() && driver) {
        const ParamExchange::Entry* baud = params.FindParameter("IP_RealSensorBaudrate", ParamExchange::INT32);
        // IP_RealSensorBaudrate has priority over IP_Baudrate; ApplyHWParams chooses in the same
        // way, and both must agree or a change would be judged by one value and applied from the
        // other.
        if (!baud) {
            baud = params.FindParameter("IP_Baudrate", ParamExchange::INT32);
        }
        // Compared with the desired rate, not the real one. If 100000 was requested and the
        // adapter runs at 99800, asking for 100000 again is no change.
        if (baud && uint32(baud->GetInt()) != driver->GetBaudrate(m_ChannelNumber, nullptr)) {
            return true;
        }
        const ParamExchange::Entry* parity = params.FindParameter("IP_Parity", ParamExchange::INT32);
        if (parity) {
            // Only none (0) and even (2) match the flag; any other value is
            // a change that ApplyHWParams then refuses.
            const int32 flag = driver->GetParity(m_ChannelNumber);
            // The parameter and the flag number even parity differently: 2 in the parameter
            // matches flag 1. A parameter of 1 matches neither case and counts as changed.
            const bool same = (parity->GetInt() == 0 && flag == 0) || (parity->GetInt() == 2 && flag == 1);
            if (!same) {
                return true;
            }
        }
    }
    return HWInterface::ParametersChanged(params);
}

// Reports the current settings and then applies a new baud rate and parity to a sensor channel.
// The IO_ entries are filled before anything changes and so show the state before this call;
// IA_Baudrate shows the rate after it.
int HWQJ8669_USB::ApplyHWParams(ParamExchange& params)
{
    static const char* const kLocation = "HWQJ8669_USB::ApplyHWParams";
    QJ8669_USBDrv* driver = GetDriver();
    if (!IsOpen() || !driver) {
        m_HWErrorMsgMain.SetError(ERR_NOT_OPEN, kLocation, "");
        return VerifyNoHWError();
    }
    // These are the values from the open parameters, not values read from the adapter: after an
    // open by port, IO_SerialNumber is empty.
    params.SetParameter("IO_SerialNumber", m_SerialNumber, true);
    params.SetParameter("IO_Port", m_SerialPort, true);
    params.SetParameter("IO_DeviceInstance", int32_t(m_QJ8669USBDevInst), true);
    params.SetParameter("IO_ChannelNumber", int32_t(m_ChannelNumber), true);
    if (IsSensorChannel()) {
        uint32 real = 0;
        const uint32 desired = driver->GetBaudrate(m_ChannelNumber, &real);
        params.SetParameter("IO_RealBaudrate", int32_t(real), true);
        params.SetParameter("IO_DesiredBaudrate", int32_t(desired), true);
        params.SetParameter("IO_Parity", int32_t(driver->GetParity(m_ChannelNumber)), true);

        int32_t baud = 0;
        int32_t parity = 0;
        bool hasBaud = false;
        bool hasParity = false;
        const char* baudName = params.FindParameter("IP_RealSensorBaudrate") ? "IP_RealSensorBaudrate" : "IP_Baudrate";
        // The range 0 to 2 still lets 1 through; the check below refuses it with a message that
        // names the allowed parities.
        CHECK_HARDWARE_ERROR(hasBaud = params.ExtractParameter(baudName, baud, 1200, 80000000, m_HWErrorMsgMain, false);
                             hasParity = params.ExtractParameter("IP_Parity", parity, 0, 2, m_HWErrorMsgMain, false));
        // Checked before anything changes, so a refused parity leaves the
        // baud rate as it was.
        if (hasParity && parity != 0 && parity != 2) {
            LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Sensor channel, parity= %d", parity);
            m_HWErrorMsgMain.SetError(ERR_WRONG_PARAMETER, kLocation, "QJ8669_USB does only allow none or even parity");
            CHECK_HARDWARE_ERROR_TEXT("SetParity");
        }
        if (hasBaud) {
            LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Sensor channel, baudrate= %d", baud);
            // The driver returns the rate it really set, which can differ from the requested one.
            const uint32 realBaud = driver->SetBaudrate(m_ChannelNumber, uint32(baud));
            params.SetParameter("IA_Baudrate", int32_t(realBaud), true);
        }
        if (hasParity) {
            LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Sensor channel, parity= %d", parity);
            // The value is known to be 0 or 2 here, so this error appears just when the driver
            // itself refuses it. The new baud rate is already in effect then.
            if (!driver->SetParity(m_ChannelNumber, parity)) {
                m_HWErrorMsgMain.SetError(ERR_WRONG_PARAMETER, kLocation,
                                          "QJ8669_USB does only allow none or even parity");
                CHECK_HARDWARE_ERROR_TEXT("SetParity");
            }
        }
    }
    return HWInterface::ApplyHWParams(params);
}

// Sends SP_CmdStr to the sensor in pieces of at most m_MaxPacketSize bytes. For interfaces without
// a sensor channel the same parameter holds a binary adapter command, which is passed on to
// QJ8669_USBCmd.
int HWQJ8669_USB::SendCmdToSensor(ParamExchange& params)
{
    static const char* const kLocation = "HWQJ8669_USB::SendCmdToSensor";
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", this);
    QJ8669_USBDrv* driver = GetDriver();
    if (!IsOpen() || !driver) {
        m_HWErrorMsgMain.SetError(ERR_NOT_OPEN, kLocation, "");
        return VerifyNoHWError();
    }
    if (!IsSensorChannel()) {
        return QJ8669_USBCmd(params);
    }
    // The answer bypasses synchronisation until ReadAnswerDone.
    driver->SetChannelIndependent(m_ChannelNumber, true);
    XJBinaryBuffer command;
    bool hidden = false;
    CHECK_HARDWARE_ERROR(params.ExtractParameter("SP_CmdStr", command, m_HWErrorMsgMain, true);
                         hidden = params.ExtractParameterBool("CP_HideAtLogging", false, m_HWErrorMsgMain));
    const int total = command.GetLength();
    // A hidden command is kept out of both data logs in this method, and the flag is passed on to
    // the driver's WriteCmd as well.
    if (!hidden) {
        LogHWData(HWLOG_MIDDLE, XJLOG_DATA, kLocation, "SP_CmdStr <h>", total, command.c_str());
    }
    // At least 1, because a limit of 0 would give empty pieces and the loop would never end. With
    // a limit of 4, a command of 10 bytes goes out as 4, 4 and 2.
    const int pieceLimit = std::max(m_MaxPacketSize, int32(1));
    for (int sent = 0; sent < total;) {
        const int piece = std::min(pieceLimit, total - sent);
        const uint8* bytes = reinterpret_cast<const uint8*>(command.c_str()) + sent;
        // An unsplit command was already logged in full above; pieces are logged just when there
        // is more than one.
        if (piece < total && !hidden) {
            LogHWData(HWLOG_MIDDLE, XJLOG_DATA, kLocation, "WriteCmd <h>", piece, bytes);
        }
        // A negative result ends the command at once, and pieces already written are not taken
        // back.
        if (driver->WriteCmd(m_ChannelNumber, bytes, piece, hidden) < 0) {
            m_HWErrorMsgMain.SetLastWinError(ERR_HW_COMMUNICATION, kLocation, "WriteCmd failed");
            return VerifyNoHWError();
        }
        sent += piece;
        // The pause follows each piece, the last one included.
        if (m_PacketDelay > 0) {
            SleepMs(int(m_PacketDelay));
        }
    }
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoHWError()");
    return VerifyNoHWError();
}

int HWQJ8669_USB::ReadAnswerDone()
{
    static const char* const kLocation = "HWQJ8669_USB::ReadAnswerDone";
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", this);
    QJ8669_USBDrv* driver = GetDriver();
    // The command is over also when it failed: the channel goes back to its
    // group before the error returns.
    if (driver && IsSensorChannel()) {
        driver->SetChannelIndependent(m_ChannelNumber, false);
    }
    // Returns an error that the command left behind, so the synchronisation warning below is given
    // just for a command that went well.
    CHECK_HARDWARE_ERROR_TEXT("ReadAnswerDone");
    // A channel that belongs to a synchronised group fell out of step while its answer bypassed
    // the group. The command itself succeeded, so the main error stays untouched and the result is
    // a warning.
    if (driver && IsSensorChannel() && driver->IsSynchronized(m_ChannelNumber)) {
        {
            // The asynchronous error object is guarded by this lock, which is held just for the
            // write and not for the logging.
            XJAutoLock errorLock(m_ErrorLock);
            m_HWErrorMsgAsync.SetError(ERR_WARNING, kLocation,
                                       "Driver synchronization was lost because of sensor command. Call Clear_Buffer "
                                       "(SP_AllDevices= 1) for new synchronization.");
        }
        LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned ERR_WARNING");
        return ERR_WARNING;
    }
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoHWError()");
    return VerifyNoHWError();
}

// Gives the desired baud rate, not the one the adapter really reaches, and 0 when there is no open
// channel.
int HWQJ8669_USB::GetBaudrate() const
{
    QJ8669_USBDrv* driver = GetDriver();
    if (!IsOpen() || !driver || m_ChannelNumber == Ch_None) {
        return 0;
    }
    return int(driver->GetBaudrate(m_ChannelNumber, nullptr));
}

// 10 bits without parity and 11 with it, so at 115200 baud a character rate of 11520 or about
// 10472 per second. Returns 0 without an open channel, which a caller must not divide by.
int HWQJ8669_USB::GetBitsPerCharacter() const
{
    QJ8669_USBDrv* driver = GetDriver();
    if (!IsOpen() || !driver || m_ChannelNumber == Ch_None) {
        return 0;
    }
    // Start bit, 8 data bits, stop bit, and the parity bit when used.
    return 10 + (driver->GetParity(m_ChannelNumber) ? 1 : 0);
}

double HWQJ8669_USB::GetSynchronizedDatarate() const
{
    QJ8669_USBDrv* driver = GetDriver();
    if (!IsOpen() || !driver || m_ChannelNumber == Ch_None) {
        // Negative, so that a missing channel cannot be mistaken for a data rate.
        return -1.0;
    }
    return driver->GetSynchronizedDatarate(m_ChannelNumber);
}

void HWQJ8669_USB::SetDatarate(double datarate)
{
    QJ8669_USBDrv* driver = GetDriver();
    // Without an open channel the value is dropped silently; there is no error for the caller.
    if (IsOpen() && driver && m_ChannelNumber != Ch_None) {
        driver->SetDatarate(m_ChannelNumber, datarate);
    }
}

// Checks a pair of channels without changing the driver. A master of -1 means no synchronisation
// and is accepted for any sensor channel; the verdict is returned through the main error.
int HWQJ8669_USB::DriverSyncPossible(int sensorChannel, int syncMasterChannel)
{
    static const char* const kLocation = "HWQJ8669_USB::DriverSyncPossible";
    if (syncMasterChannel != -1) {
        // As an unsigned number -1 becomes 4294967295, so the one comparison covers both ends of
        // the range 0 to 3.
        CheckSyncPair(kLocation, sensorChannel, syncMasterChannel, uint32(sensorChannel) <= 3u);
    }
    return VerifyNoHWError();
}

// Checks first, so a refused pair never reaches ApplySyncMaster. Used by OpenInterface and by
// adapter command 19, where both numbers come straight from the caller's buffer.
int HWQJ8669_USB::SetupSyncMaster(int sensorChannel, int syncMasterChannel)
{
    static const char* const kLocation = "HWQJ8669_USB::SetupSyncMaster";
    CHECK_HARDWARE_ERROR(DriverSyncPossible(sensorChannel, syncMasterChannel));
    return ApplySyncMaster(kLocation, sensorChannel, syncMasterChannel);
}

// ---------------------------------------------------------------------------
// Adapter commands: SP_CmdStr holds a little-endian int32 code, then the
// arguments, then room for the results, which are written right after the
// arguments.

namespace {

// What an adapter needs before a command may run: nothing, hardware revision HW_REF1, or special
// option 1. QJ8669_USBCmd tests this before it calls the handler.
enum CommandGate { kNoGate, kRevisionGate, kOptionGate };

// Holds one argument or result. Nothing in it tells which member is valid; that follows from the
// type letter at the same position in the command table.
union CommandValue {
    int32 i;
    double d;
};

const char* const kCommandLocation = "HWQJ8669_USB::QJ8669_USBCmd";

// What the handler of one adapter command works on.
struct AdapterCall {
    HWQJ8669_USB& hw;
    QJ8669_USBDrv& driver;
    // Arguments in the order of the row's type letters; a handler may index just as many as its
    // row declares.
    const CommandValue* a;
    // Results in the order of the row's type letters. They start as zero, and an entry the handler
    // does not set goes out as 0.
    CommandValue* r;
    // The interface's protected logger, handed over by the command function.
    void (HWInterface::*log)(unsigned, unsigned, const char*, const char*, ...);
    // False: a value never came from the adapter.
    bool ok;
    // Set by a handler whose step is checked at once, with its statement.
    const char* check;

    // The values pass through C variable arguments, so each must fit its format letter exactly;
    // this is why the handlers cast int32 values to uint32 for %u.
    template <class... Values>
    void Trace(const char* format, Values... values)
    {
        (hw.*log)(HWLOG_MIDDLE, XJLOG_TRACE, kCommandLocation, format, values...);
    }
    // Just records the error. The handler returns normally and QJ8669_USBCmd finds the error
    // afterwards, so no results are written.
    void WrongBaud()
    {
        hw.m_HWErrorMsgMain.SetError(ERR_WRONG_PARAMETER, kCommandLocation,
                                     "Baudrate must be between 1200 and 80000000!");
    }
};

// One row of the command table. The type letters drive the length check, the decoding and the
// encoding, so they must agree with the indexes and union members that the handler uses.
struct AdapterCommand {
    int32 code;
    const char* arguments;  // 'i' int32, 'd' double
    const char* results;
    CommandGate gate;
    void (*run)(AdapterCall& call);
};

void UsbUseGate(AdapterCall& c)
{
    c.Trace("Use_Gate ch= %d, enable= %s", c.a[0].i, BoolToText(c.a[1].i != 0));
    c.driver.UseGate(c.a[0].i, c.a[1].i != 0);
}

void UsbSetTimerFrequency(AdapterCall& c)
{
    // Local copies, because the driver changes both values through references and the arguments
    // are read-only. If it adjusts them, the caller receives the adjusted values as results.
    double frequency = c.a[1].d;
    double ratio = c.a[2].d;
    c.Trace("Set_TimerFrequency (before) timer= %d, frequency= %f, ratio= %f", c.a[0].i, frequency, ratio);
    c.driver.SetTimerFrequency(c.a[0].i, frequency, ratio);
    c.Trace("Set_TimerFrequency (after) timer= %d, frequency= %f, ratio= %f", c.a[0].i, frequency, ratio);
    c.r[0].d = frequency;
    c.r[1].d = ratio;
}

void UsbGetTimerFrequency(AdapterCall& c)
{
    // The driver writes straight into the result slots and clears ok when the register read fails.
    c.driver.GetTimerFrequency(c.a[0].i, c.r[0].d, c.r[1].d, &c.ok);
    c.Trace("Get_TimerFrequency timer= %d, frequency= %f, ratio= %f", c.a[0].i, c.r[0].d, c.r[1].d);
    // Timers other than 1 and 2 read nothing and give 0.
    c.ok = c.ok || (c.a[0].i != 1 && c.a[0].i != 2);
}

void UsbSetSyncMaster(AdapterCall& c)
{
    c.Trace("Set_SyncMaster sensorCh= %d, syncMasterCh= %d", c.a[0].i, c.a[1].i);
    // An error is not handled here; the text in check makes QJ8669_USBCmd test for it at once and
    // name this statement instead of the whole command.
    c.hw.SetupSyncMaster(c.a[0].i, c.a[1].i);
    c.check = "SetupSyncMaster(a[0].i, a[1].i)";
}

void UsbSaveParameters(AdapterCall& c)
{
    c.Trace("Save_Parameters");
    if (!c.driver.WriteToFlash()) {
        c.hw.m_HWErrorMsgMain.SetError(ERR_HW_COMMUNICATION, kCommandLocation,
                                       "Saving the parameters in the flash of QJ8669_USB adapter failed!");
    }
}

void UsbLoadParameters(AdapterCall& c)
{
    c.Trace("Load_Parameters");
    if (!c.driver.ReadFromFlash()) {
        c.hw.m_HWErrorMsgMain.SetError(ERR_HW_COMMUNICATION, kCommandLocation,
                                       "Loading the parameters from the flash of QJ8669_USB adapter failed!");
    }
}

void UsbSetDataMode(AdapterCall& c)
{
    c.Trace("Set_DataMode dataMode= %u", uint32(c.a[0].i));
    // The table row asks for the hardware revision alone, so the extra condition for mode 1 has to
    // be tested here. Other modes go to the driver unchecked.
    if (c.a[0].i == 1 && !c.driver.CheckOption(1)) {
        c.hw.m_HWErrorMsgMain.SetError(ERR_FUNCTION_NOT_SUPPORTED, kCommandLocation,
                                       "This parameter value is only valid at special option 1");
        return;
    }
    c.driver.SetDataMode(uint32(c.a[0].i));
}

// The pattern of the reading handlers: the value is stored and traced even if the read failed, but
// with ok false QJ8669_USBCmd reports a timeout instead of returning it.
void UsbGetDataMode(AdapterCall& c)
{
    c.r[0].i = int32(c.driver.GetDataMode(&c.ok));
    c.Trace("Get_DataMode dataMode= %u", uint32(c.r[0].i));
}

void UsbSetAlgorithm(AdapterCall& c)
{
    c.Trace("Set_Algorithm algorithm= %u", uint32(c.a[0].i));
    c.driver.SetAlgorithm(uint32(c.a[0].i));
}

void UsbGetAlgorithm(AdapterCall& c)
{
    c.r[0].i = int32(c.driver.GetAlgorithm(&c.ok));
    c.Trace("Get_Algorithm algorithm= %u", uint32(c.r[0].i));
}

void UsbSetSelectedSensors(AdapterCall& c)
{
    c.Trace("Set_SelectedSensors sensor1= %d, sensor2= %d, sensor3= %d, sensor4= %d", c.a[0].i, c.a[1].i, c.a[2].i,
            c.a[3].i);
    c.driver.SetSelectedSensors(c.a[0].i, c.a[1].i, c.a[2].i, c.a[3].i);
}

void UsbGetSelectedSensors(AdapterCall& c)
{
    c.driver.GetSelectedSensors(c.r[0].i, c.r[1].i, c.r[2].i, c.r[3].i, &c.ok);
    c.Trace("Get_SelectedSensors sensor1= %d, sensor2= %d, sensor3= %d, sensor4= %d", c.r[0].i, c.r[1].i, c.r[2].i,
            c.r[3].i);
}

void UsbSetRS422OutSrc(AdapterCall& c)
{
    c.Trace("Set_RS422OutSrc src= %u", uint32(c.a[0].i));
    c.driver.SetRS422OutSrc(uint32(c.a[0].i));
}

void UsbGetRS422OutSrc(AdapterCall& c)
{
    c.r[0].i = int32(c.driver.GetRS422OutSrc(&c.ok));
    c.Trace("Get_RS422OutSrc src= %u", uint32(c.r[0].i));
}

void UsbSetRS422Baudrate(AdapterCall& c)
{
    c.r[0].i = int32(c.driver.SetRS422Baudrate(uint32(c.a[0].i)));
    c.Trace("Set_RS422Baudrate nominalBaudrate= %u, realBaudrate= %u", uint32(c.a[0].i), uint32(c.r[0].i));
    // The driver answers 0 for a baud rate it does not accept; any other value is the real rate
    // and becomes the result.
    if (c.r[0].i == 0) {
        c.WrongBaud();
    }
}

// Returns the nominal rate first and the real one second. This driver call takes no ok flag, so
// the command cannot report a read timeout.
void UsbGetRS422Baudrate(AdapterCall& c)
{
    uint32 real = 0;
    c.r[0].i = int32(c.driver.GetRS422Baudrate(&real));
    c.r[1].i = int32(real);
    c.Trace("Get_RS422Baudrate nominalBaudrate= %u, realBaudrate= %u", uint32(c.r[0].i), real);
}

void UsbSetExtTriggerInSource(AdapterCall& c)
{
    c.Trace("Set_ExtTriggerInSource src= %d", c.a[0].i);
    c.driver.SetExtTriggerInSource(c.a[0].i);
}

void UsbGetExtTriggerInSource(AdapterCall& c)
{
    c.r[0].i = c.driver.GetExtTriggerInSource(&c.ok);
    c.Trace("Get_ExtTriggerInSource src= %d", c.r[0].i);
}

void UsbSetSensorChannelBaudrate(AdapterCall& c)
{
    // The unsigned comparison also refuses negative numbers. The channel comes unchecked from the
    // caller's buffer, so this has to happen before the driver sees it.
    if (uint32(c.a[0].i) > 3u) {
        c.hw.m_HWErrorMsgMain.SetError(ERR_WRONG_PARAMETER, kCommandLocation, "Sensor channel must be 0..3!");
        return;
    }
    c.r[0].i = int32(c.driver.SetBaudrate(c.a[0].i, uint32(c.a[1].i)));
    c.Trace("Set_SensorChannelBaudrate sensorCh= %d, nominalBaudrate= %u, realBaudrate= %u", c.a[0].i, uint32(c.a[1].i),
            uint32(c.r[0].i));
    if (c.r[0].i == 0) {
        c.WrongBaud();
    }
}

// Returns all four channels at once, nominal and real rate side by side: channel 2, for example,
// fills results 4 and 5.
void UsbGetSensorChannelBaudrate(AdapterCall& c)
{
    uint32 nominal[4];
    uint32 real[4];
    for (int ch = 0; ch < 4; ++ch) {
        nominal[ch] = c.driver.GetBaudrate(ch, &real[ch]);
        c.r[2 * ch].i = int32(nominal[ch]);
        c.r[2 * ch + 1].i = int32(real[ch]);
    }
    c.Trace("Get_SensorChannelBaudrate nominalBaudrate= %u/%u/%u/%u, realBaudrate= %u/%u/%u/%u", nominal[0], nominal[1],
            nominal[2], nominal[3], real[0], real[1], real[2], real[3]);
}

void UsbSetOption(AdapterCall& c)
{
    c.Trace("Set_Option option= %u", uint32(c.a[0].i));
    c.driver.SetOption(uint32(c.a[0].i));
}

void UsbGetOption(AdapterCall& c)
{
    c.r[0].i = c.driver.GetOption(&c.ok);
    c.Trace("Get_Option option= %u", uint32(c.r[0].i));
}

// Sets all four sources in one call. To change one of them, a caller has to pass the current
// values of the other three, which command 51 returns in the same order.
void UsbSetTxDSource(AdapterCall& c)
{
    c.Trace("Set_TxDSource src1= %d, src2= %d, src3= %d, src4= %d", c.a[0].i, c.a[1].i, c.a[2].i, c.a[3].i);
    c.driver.SetTxDSource(c.a[0].i, c.a[1].i, c.a[2].i, c.a[3].i);
}

void UsbGetTxDSource(AdapterCall& c)
{
    c.driver.GetTxDSource(c.r[0].i, c.r[1].i, c.r[2].i, c.r[3].i, &c.ok);
    c.Trace("Get_TxDSource src1= %d, src2= %d, src3= %d, src4= %d", c.r[0].i, c.r[1].i, c.r[2].i, c.r[3].i);
}

void UsbSetTrgSource(AdapterCall& c)
{
    c.Trace("Set_TrgSource src1= %d, src2= %d, src3= %d, src4= %d", c.a[0].i, c.a[1].i, c.a[2].i, c.a[3].i);
    c.driver.SetTrgSource(c.a[0].i, c.a[1].i, c.a[2].i, c.a[3].i);
}

void UsbGetTrgSource(AdapterCall& c)
{
    c.driver.GetTrgSource(c.r[0].i, c.r[1].i, c.r[2].i, c.r[3].i, &c.ok);
    c.Trace("Get_TrgSource src1= %d, src2= %d, src3= %d, src4= %d", c.r[0].i, c.r[1].i, c.r[2].i, c.r[3].i);
}

void UsbSetExtTriggerOutSource(AdapterCall& c)
{
    c.Trace("Set_ExtTriggerOutSource src1= %d, src2= %d", c.a[0].i, c.a[1].i);
    c.driver.SetExtTriggerOutSource(c.a[0].i, c.a[1].i);
}

void UsbGetExtTriggerOutSource(AdapterCall& c)
{
    c.driver.GetExtTriggerOutSource(c.r[0].i, c.r[1].i, &c.ok);
    c.Trace("Get_ExtTriggerOutSource src1= %d, src2= %d", c.r[0].i, c.r[1].i);
}

// As with the sources, the four directions are set together; command 57 returns them in the order
// expected here.
void UsbSetExtTriggerInDirection(AdapterCall& c)
{
    c.Trace("Set_ExtTriggerInDirection dir1= %d, dir2= %d, dir3= %d, dir4= %d", c.a[0].i, c.a[1].i, c.a[2].i, c.a[3].i);
    c.driver.SetExtTriggerInDirection(c.a[0].i, c.a[1].i, c.a[2].i, c.a[3].i);
}

void UsbGetExtTriggerInDirection(AdapterCall& c)
{
    c.driver.GetExtTriggerInDirection(c.r[0].i, c.r[1].i, c.r[2].i, c.r[3].i, &c.ok);
    c.Trace("Get_ExtTriggerInDirection dir1= %d, dir2= %d, dir3= %d, dir4= %d", c.r[0].i, c.r[1].i, c.r[2].i, c.r[3].i);
}

void UsbGetFPGAVersion(AdapterCall& c)
{
    c.r[0].i = int32(c.driver.GetFPGAVersion(&c.ok));
    c.Trace("Get_FPGAVersion version= %d", c.r[0].i);
}

void UsbGetHWRevision(AdapterCall& c)
{
    c.r[0].i = int32(c.driver.GetHWRevision(&c.ok));
    c.Trace("Get_HWRevision revision= %d", c.r[0].i);
}

// Reads the present input states; the table has no command that sets them.
void UsbGetExtTriggerInValue(AdapterCall& c)
{
    c.driver.GetExtTriggerInValue(c.r[0].i, c.r[1].i, c.r[2].i, c.r[3].i, &c.ok);
    c.Trace("Get_ExtTriggerInValue in1= %d, in2= %d, in3= %d, in4= %d", c.r[0].i, c.r[1].i, c.r[2].i, c.r[3].i);
}

void UsbGetDigitalInValue(AdapterCall& c)
{
    c.driver.GetDigitalInValue(c.r[0].i, c.r[1].i, c.r[2].i, c.r[3].i, &c.ok);
    c.Trace("Get_DigitalInValue rxd1= %d, rxd2= %d, rxd3= %d, rxd4= %d", c.r[0].i, c.r[1].i, c.r[2].i, c.r[3].i);
}

void UsbSetLEDMode(AdapterCall& c)
{
    c.Trace("Set_LEDMode mode1= %d, mode2= %d, mode3= %d, mode4= %d", c.a[0].i, c.a[1].i, c.a[2].i, c.a[3].i);
    c.driver.SetLEDMode(c.a[0].i, c.a[1].i, c.a[2].i, c.a[3].i);
}

void UsbGetLEDMode(AdapterCall& c)
{
    c.driver.GetLEDMode(c.r[0].i, c.r[1].i, c.r[2].i, c.r[3].i, &c.ok);
    c.Trace("Get_LEDMode mode1= %d, mode2= %d, mode3= %d, mode4= %d", c.r[0].i, c.r[1].i, c.r[2].i, c.r[3].i);
}

// The order of rows does not matter, but each code may appear just once because the first match
// wins. The letters give the buffer size: code 17 needs 4 + 20 + 16 = 40 bytes and code 35 needs 4
// + 0 + 32 = 36. A new row may have at most 4 arguments and 8 results, the array sizes in
// CommandFrame.
const AdapterCommand kAdapterCommands[] = {
    {16, "ii", "", kNoGate, UsbUseGate},
    {17, "idd", "dd", kNoGate, UsbSetTimerFrequency},
    {18, "i", "dd", kNoGate, UsbGetTimerFrequency},
    {19, "ii", "", kNoGate, UsbSetSyncMaster},
    {20, "", "", kRevisionGate, UsbSaveParameters},
    {21, "", "", kRevisionGate, UsbLoadParameters},
    {22, "i", "", kRevisionGate, UsbSetDataMode},
    {23, "", "i", kRevisionGate, UsbGetDataMode},
    {24, "i", "", kOptionGate, UsbSetAlgorithm},
    {25, "", "i", kOptionGate, UsbGetAlgorithm},
    {26, "iiii", "", kOptionGate, UsbSetSelectedSensors},
    {27, "", "iiii", kOptionGate, UsbGetSelectedSensors},
    {28, "i", "", kOptionGate, UsbSetRS422OutSrc},
    {29, "", "i", kOptionGate, UsbGetRS422OutSrc},
    {30, "i", "i", kRevisionGate, UsbSetRS422Baudrate},
    {31, "", "ii", kRevisionGate, UsbGetRS422Baudrate},
    {32, "i", "", kNoGate, UsbSetExtTriggerInSource},
    {33, "", "i", kNoGate, UsbGetExtTriggerInSource},
    {34, "ii", "i", kNoGate, UsbSetSensorChannelBaudrate},
    {35, "", "iiiiiiii", kNoGate, UsbGetSensorChannelBaudrate},
    {36, "i", "", kRevisionGate, UsbSetOption},
    {37, "", "i", kNoGate, UsbGetOption},
    {50, "iiii", "", kNoGate, UsbSetTxDSource},
    {51, "", "iiii", kNoGate, UsbGetTxDSource},
    {52, "iiii", "", kNoGate, UsbSetTrgSource},
    {53, "", "iiii", kNoGate, UsbGetTrgSource},
    {54, "ii", "", kNoGate, UsbSetExtTriggerOutSource},
    {55, "", "ii", kNoGate, UsbGetExtTriggerOutSource},
    {56, "iiii", "", kNoGate, UsbSetExtTriggerInDirection},
    {57, "", "iiii", kNoGate, UsbGetExtTriggerInDirection},
    {80, "", "i", kNoGate, UsbGetFPGAVersion},
    {81, "", "i", kNoGate, UsbGetHWRevision},
    {128, "", "iiii", kNoGate, UsbGetExtTriggerInValue},
    {129, "", "iiii", kNoGate, UsbGetDigitalInValue},
    {136, "iiii", "", kNoGate, UsbSetLEDMode},
    {137, "", "iiii", kNoGate, UsbGetLEDMode},
};

// The pointer leads into the static table and stays valid; null means an unknown code.
const AdapterCommand* FindAdapterCommand(int32 code)
{
    for (const AdapterCommand& c : kAdapterCommands) {
        if (c.code == code) {
            return &c;
        }
    }
    return nullptr;
}

// Bytes that a list of type letters takes in the buffer, without padding: "idd" gives 4 + 8 + 8 =
// 20 and an empty list 0. Any letter other than 'd' counts as 4.
int TypesSize(const char* types)
{
    int size = 0;
    for (const char* t = types; *t; ++t) {
        size += *t == 'd' ? 8 : 4;
    }
    return size;
}

// Works byte by byte, so neither the alignment of the buffer nor the byte order of the machine
// matters. The bytes 10 00 00 00 (hex) give 16. The caller guarantees n readable bytes, at most 8.
uint64 ReadLE(const uint8* p, int n)
{
    uint64 v = 0;
    for (int i = n - 1; i >= 0; --i) {
        v = (v << 8) | p[i];
    }
    return v;
}

// The reverse of ReadLE: 300 with n = 4 is written as 2C 01 00 00 (hex). Higher bytes of v that do
// not fit into n are dropped.
void WriteLE(uint8* p, uint64 v, int n)
{
    for (int i = 0; i < n; ++i) {
        p[i] = uint8(v >> (8 * i));
    }
}

// Arguments and results in buffer order.
struct CommandFrame {
    CommandValue args[4];
    // Sized for code 35, the longest result list in the table.
    CommandValue results[8];
    const AdapterCommand* command;
};

// Decodes the arguments behind the 4-byte code. It does no bounds check of its own and relies on
// the length test in QJ8669_USBCmd.
void ReadArguments(const uint8* buffer, CommandFrame& frame)
{
    int offset = 4;
    int index = 0;
    for (const char* t = frame.command->arguments; *t; ++t, ++index) {
        if (*t == 'd') {
            const uint64 bits = ReadLE(buffer + offset, 8);
            // Copies the bit pattern; a cast would convert the integer's value instead.
            std::memcpy(&frame.args[index].d, &bits, sizeof(double));
            offset += 8;
        } else {
            // The detour through uint32 keeps the bits, so FF FF FF FF (hex) becomes -1.
            frame.args[index].i = int32(uint32(ReadLE(buffer + offset, 4)));
            offset += 4;
        }
    }
}

void WriteResults(uint8* buffer, const CommandFrame& frame)
{
    // Results start right behind the arguments: for code 17 at offset 24, with the second double
    // at 32. The code and the arguments in front stay as the caller sent them.
    int offset = 4 + TypesSize(frame.command->arguments);
    int index = 0;
    for (const char* t = frame.command->results; *t; ++t, ++index) {
        if (*t == 'd') {
            uint64 bits = 0;
            std::memcpy(&bits, &frame.results[index].d, sizeof(double));
            WriteLE(buffer + offset, bits, 8);
            offset += 8;
        } else {
            WriteLE(buffer + offset, uint32(frame.results[index].i), 4);
            offset += 4;
        }
    }
}

const char* const kReadFailed = "Timeout reading register of QJ8669_USB adapter!";

}  // namespace

// Runs one adapter command: read the code, find its row, check length and gate, decode, call the
// handler, encode. Each check comes before the step that relies on it, and an error on the way
// returns before any answer is set.
int HWQJ8669_USB::QJ8669_USBCmd(ParamExchange& params)
{
    static const char* const kLocation = kCommandLocation;
    QJ8669_USBDrv* driver = GetDriver();
    if (!IsOpen() || !driver) {
        m_HWErrorMsgMain.SetError(ERR_NOT_OPEN, kLocation, "");
        return VerifyNoHWError();
    }
    XJBinaryBuffer buffer;
    CHECK_HARDWARE_ERROR(params.ExtractParameter("SP_CmdStr", buffer, m_HWErrorMsgMain, true));
    const int length = buffer.GetLength();
    if (length < 4) {
        XJStringA text;
        text.Format("SP_CmdStr holds %d bytes, but an adapter command needs at least its 4-byte code", length);
        m_HWErrorMsgMain.SetError(ERR_WRONG_PARAMETER, kLocation, text);
        CHECK_HARDWARE_ERROR_TEXT("SP_CmdStr");
    }
    uint8* bytes = reinterpret_cast<uint8*>(buffer.GetBuffer(length));
    const int32 code = int32(uint32(ReadLE(bytes, 4)));
    CommandFrame frame;
    // Clears unused arguments and results, so no stray memory reaches the caller. It has to come
    // before the command pointer is set, which it would wipe as well.
    std::memset(&frame, 0, sizeof(frame));
    frame.command = FindAdapterCommand(code);
    if (!frame.command) {
        // The message is the command buffer read as text.
        XJStringA text(reinterpret_cast<const char*>(bytes),
                       int(strnlen(reinterpret_cast<const char*>(bytes), size_t(length))));
        m_HWErrorMsgMain.SetError(ERR_UNKNOWN_SENSOR_COMMAND, kLocation, text);
        CHECK_HARDWARE_ERROR_TEXT("QJ8669_USBCmd");
    }
    // The caller must leave room for the results when sending: code 34 takes 8 bytes of arguments
    // and returns 4, so at least 16 bytes are needed. A longer buffer is accepted and its extra
    // bytes come back unchanged.
    const int needed = 4 + TypesSize(frame.command->arguments) + TypesSize(frame.command->results);
    if (length < needed) {
        // Arguments read past the end, or results written past it, would
        // use bytes that are not the caller's.
        XJStringA text;
        text.Format("SP_CmdStr of adapter command %d holds %d bytes, but code, arguments and results need %d",
                    int(code), length, needed);
        m_HWErrorMsgMain.SetError(ERR_WRONG_PARAMETER, kLocation, text);
        CHECK_HARDWARE_ERROR_TEXT("SP_CmdStr");
    }
    // The gates are tested before the handler runs, so a command the adapter does not support
    // changes nothing on it.
    if (frame.command->gate == kRevisionGate && !driver->CheckHWRevision(QJ8669_USBDrv::HW_REF1)) {
        m_HWErrorMsgMain.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation,
                                  "This command is only available from hardware revision 1");
        CHECK_HARDWARE_ERROR_TEXT("CheckHWRevision (HW_REF1)");
    }
    if (frame.command->gate == kOptionGate && !driver->CheckOption(1)) {
        m_HWErrorMsgMain.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation,
                                  "This command is only available at special option 1");
        CHECK_HARDWARE_ERROR_TEXT("CheckOption (1)");
    }
    ReadArguments(bytes, frame);
    // Filled by position, so the order must match the members of AdapterCall. It starts with ok =
    // true and no check text, and handlers touch these two just when they need them.
    AdapterCall call{*this, *driver, frame.args, frame.results, &HWQJ8669_USB::LogHW, true, nullptr};
    frame.command->run(call);
    if (call.check) {
        CHECK_HARDWARE_ERROR_TEXT(call.check);
    }
    if (!call.ok) {
        // A value that never came from the adapter is no answer.
        m_HWErrorMsgMain.SetError(ERR_HW_COMMUNICATION, kLocation, kReadFailed);
    }
    // Stops here for an error set by the handler or by the failed read above, so the results are
    // not encoded and SA_CompleteAnswer is not set.
    CHECK_HARDWARE_ERROR_TEXT("QJ8669_USBCmd");
    WriteResults(bytes, frame);
    // The answer is the whole command buffer, code and arguments included, with the results filled
    // in; a caller finds them at the same offsets where it left room.
    params.SetParameter("SA_CompleteAnswer", buffer, true);
    params.SetParameter("CA_CompleteSensorAnswerTimeout", kCommandAnswerTimeoutMs, true);
    params.SetParameter("CA_RestSensorAnswerTimeout", kCommandAnswerTimeoutMs, true);
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoHWError()");
    return VerifyNoHWError();
}
