#include "Src/Interfaces/HWWinUSB.h"

#include "Base/DriverUtil.h"
#include "Base/XJAutoLock.h"
#include "Base/XJExactTime.h"
#include "Base/XJTextUtil.h"
#include "Platform/PlatformError.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Whether USB transfers can be made is asked once per back end.
bool UsbTransportAvailable()
{
    static std::mutex lock;
    static bool known = false;
    static uint32 knownGeneration = 0;
    static bool available = false;
    std::lock_guard<std::mutex> guard(lock);
    const uint32 generation = Platform::GetUsbBackendGeneration();
    if (!known || knownGeneration != generation) {
        available = Platform::GetUsbBackend().IsAvailable();
        knownGeneration = generation;
        known = true;
    }
    return available;
}

uint32 WaitMs(double ms)
{
    if (!(ms > 0.0)) {
        return 0;
    }
    return ms >= double(Platform::kInfinite - 1) ? Platform::kInfinite - 1 : uint32(ms);
}

}  // namespace

HWWinUSB::HWWinUSB(HWSensorHooks* owner, XJLogFileList& ownerLogs) : HWUSBBuffered(owner, ownerLogs)
{
    m_MinBufferSize = kMinReadBufferSize;
    m_MaxBufferSize = kMaxReadBufferSize;
}

HWWinUSB::~HWWinUSB()
{
    HWWinUSB::Close();
}

const char* HWWinUSB::GetInterfaceName() const
{
    return "WinUSB";
}

int32 HWWinUSB::EvenBufferSize(int32 requested) const
{
    const int32 limited = std::min(std::max(requested, m_MinBufferSize), m_MaxBufferSize);
    return std::min(std::max(RoundUpToEven(limited), m_MinBufferSize), m_MaxBufferSize);
}

// ---------------------------------------------------------------------------
// Opening and closing.

int HWWinUSB::OpenInterface(ParamExchange& paramIn)
{
    static const char* const kLocation = "HWWinUSB::OpenInterface";
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", this);
    if (IsOpen()) {
        return VerifyNoHWError();
    }
    CHECK_HARDWARE_ERROR(HWUSBBuffered::OpenInterface(paramIn));

    XJStringA guidText;
    CHECK_HARDWARE_ERROR(guidText = paramIn.ExtractParameter("CP_InterfaceGuid", m_HWErrorMsgMain));
    GUID interfaceGuid{};
    if (!StringToGuid(guidText.c_str(), interfaceGuid)) {
        m_HWErrorMsgMain.SetError(ERR_CANNOT_OPEN, kLocation, "CP_InterfaceGuid is not valid!");
        return VerifyNoHWError();
    }

    std::vector<XJStringA> paths;
    const int present = GetDeviceInterfacePaths(&paths, &interfaceGuid);
    if (m_InstanceNbr >= present) {
        m_HWErrorMsgMain.SetError(ERR_CANNOT_OPEN, kLocation,
                                  "Specified instance of this device not present or driver not installed");
        return VerifyNoHWError();
    }
    if (!UsbTransportAvailable()) {
        m_HWErrorMsgMain.SetError(ERR_INTERFACE_NOT_SUPPORTED, kLocation, "WinUSB is not installed on this computer");
        return VerifyNoHWError();
    }

    Platform::UsbBackend& backend = Platform::GetUsbBackend();
    if (!backend.OpenDevice(paths[size_t(m_InstanceNbr)].c_str(), m_DeviceHandle)) {
        m_HWErrorMsgMain.SetLastWinError(ERR_CANNOT_OPEN, kLocation, "CreateFile failed");
        return VerifyNoHWError();
    }
    if (!m_DeviceHandle->Initialize(m_WinUsbHandle)) {
        m_HWErrorMsgMain.SetLastWinError(ERR_CANNOT_OPEN, kLocation, "WinUsb_Initialize failed");
        return VerifyNoHWError();
    }

    if (m_InterfaceNbr == -1) {
        m_InterfaceNbr = 0;
        m_InterfaceHandle = m_WinUsbHandle.get();
    } else {
        if (!m_WinUsbHandle->GetAssociatedInterface(uint8(m_InterfaceNbr), m_AssociatedHandle)) {
            XJStringA text;
            text.Format("WinUsb_GetAssociatedInterface (%d) failed", m_InterfaceNbr);
            m_HWErrorMsgMain.SetLastWinError(ERR_CANNOT_OPEN, kLocation, text);
            return VerifyNoHWError();
        }
        m_InterfaceHandle = m_AssociatedHandle.get();
    }

    XJStringA settingName;
    settingName.Format("CP_AlternateSettingIndex%d", m_InterfaceNbr);
    int32_t alternateSetting = -1;
    CHECK_HARDWARE_ERROR(
        paramIn.ExtractParameter(settingName.c_str(), alternateSetting, -1, 255, m_HWErrorMsgMain, false));
    if (alternateSetting != -1 && !m_InterfaceHandle->SetCurrentAlternateSetting(uint8(alternateSetting))) {
        XJStringA text;
        text.Format("WinUsb_SetCurrentAlternateSetting (%d) failed", alternateSetting);
        m_HWErrorMsgMain.SetLastWinError(ERR_CANNOT_OPEN, kLocation, text);
        return VerifyNoHWError();
    }

    // The pipes are those of the alternate setting in use.
    const int setting = m_InterfaceHandle->GetCurrentAlternateSetting();
    CHECK_HARDWARE_ERROR(FindEndpoint(setting, m_InEndpoint));
    CHECK_HARDWARE_ERROR(FindEndpoint(setting, m_OutEndpoint));

    int32_t threadPriority = XJThread::kPriorityTimeCritical;
    CHECK_HARDWARE_ERROR(
        paramIn.ExtractParameter("CP_ThreadPriority", threadPriority, -15, 15, m_HWErrorMsgMain, false));
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "ThreadPriority= %d", threadPriority);
    if (!StartReadThread(threadPriority, kReadThreadName)) {
        m_HWErrorMsgMain.SetError(ERR_CANNOT_OPEN, kLocation, "StartThread failed");
        return VerifyNoHWError();
    }
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoHWError()");
    return VerifyNoHWError();
}

int HWWinUSB::FindEndpoint(int alternateInterfaceNumber, int endpoint)
{
    static const char* const kLocation = "HWWinUSB::FindEndpoint";
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, alternateInterfaceNumber= %d, , pipeIndex= %d",
          this, alternateInterfaceNumber, endpoint);
    if (!m_InterfaceHandle) {
        m_HWErrorMsgMain.SetError(ERR_NOT_OPEN, kLocation, "");
        return VerifyNoHWError();
    }
    Platform::UsbInterfaceSettings settings;
    if (alternateInterfaceNumber < 0 || alternateInterfaceNumber > 255 ||
        !m_InterfaceHandle->QueryInterfaceSettings(uint8(alternateInterfaceNumber), settings)) {
        XJStringA text;
        text.Format("WinUsb_QueryInterfaceSettings (%d) failed", alternateInterfaceNumber);
        m_HWErrorMsgMain.SetLastWinError(ERR_CANNOT_OPEN, kLocation, text);
        return VerifyNoHWError();
    }
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Found %d endpoints", int(settings.numEndpoints));
    for (int pipeIndex = 0; pipeIndex < settings.numEndpoints; ++pipeIndex) {
        Platform::UsbPipeInformation pipe;
        if (!m_InterfaceHandle->QueryPipe(uint8(alternateInterfaceNumber), uint8(pipeIndex), pipe)) {
            XJStringA text;
            text.Format("WinUsb_QueryPipe (%d) failed", pipeIndex);
            m_HWErrorMsgMain.SetLastWinError(ERR_CANNOT_OPEN, kLocation, text);
            return VerifyNoHWError();
        }
        LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Found pipe ID=%d, Type=%d, MaxPacketSize=%d, Interval= %d",
              int(pipe.pipeId), int(pipe.pipeType), int(pipe.maximumPacketSize), int(pipe.interval));
        if (int(pipe.pipeId) != endpoint) {
            continue;
        }
        if (pipe.pipeType == Platform::kUsbPipeBulk) {
            LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, Endpoint found");
            return 0;
        }
        XJStringA text;
        text.Format("%s, Endpoint pipe (%d) is not UsbdPipeTypeBulk", kLocation, endpoint);
        m_HWErrorMsgMain.SetError(ERR_CANNOT_OPEN, kLocation, text);
        return VerifyNoHWError();
    }
    XJStringA text;
    text.Format((endpoint & Platform::kUsbEndpointIn) ? "In Endpoint pipe (%d) not available"
                                                      : "Out Endpoint pipe (%d) not available",
                endpoint);
    m_HWErrorMsgMain.SetError(ERR_CANNOT_OPEN, kLocation, text);
    return VerifyNoHWError();
}

int HWWinUSB::Close()
{
    static const char* const kLocation = "HWWinUSB::Close";
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", this);
    if (!IsOpen() && !m_DeviceHandle && !m_WinUsbHandle) {
        return VerifyNoHWError();
    }
    // The thread's last cycle aborts and drains the reads on the handles,
    // so it ends before they are freed.
    if (m_ReadThread.GetState() == XJThread::kStateSuspended) {
        m_ReadThread.Resume();
    }
    m_ReadThread.Stop(kReadThreadStopMs);
    m_InterfaceHandle = nullptr;
    m_AssociatedHandle.reset();
    m_WinUsbHandle.reset();
    m_DeviceHandle.reset();
    return HWUSBBuffered::Close();
}

// ---------------------------------------------------------------------------
// Parameters.

bool HWWinUSB::ParametersChanged(ParamExchange& params)
{
    const ParamExchange::Entry* entry = params.FindParameter("IP_UsbReadBufSize", ParamExchange::INT32);
    if (entry && EvenBufferSize(entry->GetInt()) != m_ReadBufferSize) {
        LogHW(HWLOG_MIDDLE, XJLOG_TRACE, "HWWinUSB::ParametersChanged", "Leave, returned true");
        return true;
    }
    return HWUSBBuffered::ParametersChanged(params);
}

int HWWinUSB::ApplyHWParams(ParamExchange& params)
{
    static const char* const kLocation = "HWWinUSB::ApplyHWParams";
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", this);
    params.SetParameter("IO_UsbReadBufSize", int32_t(m_ReadBufferSize), true);
    int32_t requested = m_ReadBufferSize;
    const bool hasSize = params.ExtractParameter("IP_UsbReadBufSize", requested, m_MinBufferSize, m_MaxBufferSize,
                                                 m_HWErrorMsgMain, false);
    XJStringA statement;
    statement.Format("%s (IP_UsbReadBufSize)", kLocation);
    CHECK_HARDWARE_ERROR_TEXT(statement.c_str());

    // The rest is applied first, so that a refused value leaves the buffers
    // as they were.
    CHECK_HARDWARE_ERROR(HWUSBBuffered::ApplyHWParams(params));
    if (!hasSize) {
        return VerifyNoHWError();
    }
    const int32 oldSize = m_ReadBufferSize;
    const int32 newSize = EvenBufferSize(requested);
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "IP_UsbReadBufSize= %d, set read buffer size from %d to %d", requested,
          oldSize, newSize);
    if (newSize == oldSize) {
        return VerifyNoHWError();
    }
    if (newSize < oldSize) {
        m_CancelHugeReadOperation.store(kCancelAfterAnswer);
    }
    // Suspending runs the thread's last cycle, which drains the reads; the
    // cycle after resuming arms them again with the new size.
    const bool suspended = m_ReadThread.GetState() == XJThread::kStateRunning && m_ReadThread.Suspend();
    ResizeReadBuffers(newSize);
    if (suspended) {
        m_ReadThread.Resume();
    }
    return VerifyNoHWError();
}

// ---------------------------------------------------------------------------
// Commands and answers.

int HWWinUSB::PrepareSending(ParamExchange& params)
{
    static const char* const kLocation = "HWWinUSB::PrepareSending";
    if (!IsOpen() || !m_InterfaceHandle) {
        m_HWErrorMsgMain.SetError(ERR_NOT_OPEN, kLocation, "");
        return VerifyNoHWError();
    }
    bool clearSend = false;
    bool clearReceive = false;
    CHECK_HARDWARE_ERROR(clearSend = params.ExtractParameterBool("IP_ClearSendBuffer", false, m_HWErrorMsgMain);
                         clearReceive = params.ExtractParameterBool("IP_ClearReceiveBuffer", false, m_HWErrorMsgMain));
    const struct {
        bool wanted;
        int32 endpoint;
    } aborts[] = {{clearSend, m_OutEndpoint}, {clearReceive, m_InEndpoint}};
    for (const auto& abort : aborts) {
        if (abort.wanted && !m_InterfaceHandle->AbortPipe(uint8(abort.endpoint))) {
            XJStringA text;
            text.Format("WinUsb_AbortPipe (%d) failed", abort.endpoint);
            m_HWErrorMsgMain.SetLastWinError(ERR_CLEARING_BUFFER, kLocation, text);
            return VerifyNoHWError();
        }
    }
    return HWUSBBuffered::PrepareSending(params);
}

void HWWinUSB::LockCommandChannel(bool lock)
{
    if (lock) {
        m_ExchangeLock.Enter();
    } else {
        m_ExchangeLock.Leave();
    }
}

int HWWinUSB::ClearBuffers(bool clearHWDevice, bool clearTimestamp)
{
    static const char* const kLocation = "HWWinUSB::ClearBuffers";
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, clearHWDevice= %s, , clearTimestamp= %s", this,
          BoolToText(clearHWDevice), BoolToText(clearTimestamp));
    if (!IsOpen()) {
        m_HWErrorMsgMain.SetError(ERR_NOT_OPEN, kLocation, "");
        return VerifyNoHWError();
    }
    // Without read buffers the owner reads the device itself: there is
    // nothing pending to drain, and its thread phases belong to the thread.
    if (!clearHWDevice || GetReadBufferCount() == 0) {
        return HWUSBBuffered::ClearBuffers(clearHWDevice, clearTimestamp);
    }
    // The read thread waits on this lock meanwhile, so the drain, the
    // clear and the re-arming see no cycle of it in between.
    CallerBuffersLock lock(*this);
    ReadThreadProc(XJThread::kStateStopping);
    const int result = HWUSBBuffered::ClearBuffers(clearHWDevice, clearTimestamp);
    ReadThreadProc(XJThread::kStateStarting);
    return result != 0 ? result : VerifyNoHWError();
}

int HWWinUSB::SendCmdToSensor(ParamExchange& params)
{
    static const char* const kLocation = "HWWinUSB::SendCmdToSensor";
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", this);
    if (!IsOpen() || !m_InterfaceHandle) {
        m_HWErrorMsgMain.SetError(ERR_NOT_OPEN, kLocation, "");
        return VerifyNoHWError();
    }
    XJBinaryBuffer command;
    bool hideAtLogging = false;
    CHECK_HARDWARE_ERROR(params.ExtractParameter("SP_CmdStr", command, m_HWErrorMsgMain, true);
                         hideAtLogging = params.ExtractParameterBool("CP_HideAtLogging", false, m_HWErrorMsgMain));
    const int total = command.GetLength();
    if (!hideAtLogging) {
        LogHWData(HWLOG_MIDDLE, XJLOG_DATA, kLocation, "SP_CmdStr <h>", total, command.c_str());
    }
    const int pieceLimit = std::max(m_MaxPacketSize, int32(1));
    for (int sent = 0; sent < total;) {
        const int piece = std::min(pieceLimit, total - sent);
        const char* bytes = command.c_str() + sent;
        if (piece < total && !hideAtLogging) {
            LogHWData(HWLOG_MIDDLE, XJLOG_DATA, kLocation, "WinUsb_WritePipe.WriteSync <h>", piece, bytes);
        }
        uint32 written = 0;
        if (!m_InterfaceHandle->WritePipe(uint8(m_OutEndpoint), bytes, uint32(piece), &written)) {
            m_HWErrorMsgMain.SetLastWinError(ERR_HW_COMMUNICATION, kLocation, "WinUsb_WritePipe failed");
            return VerifyNoHWError();
        }
        if (written != uint32(piece)) {
            XJStringA text;
            text.Format("WinUsb_WritePipe should write %u, %u was written", uint32(piece), written);
            m_HWErrorMsgMain.SetError(ERR_HW_COMMUNICATION, kLocation, text);
            return VerifyNoHWError();
        }
        sent += piece;
        if (sent < total && m_PacketDelay > 0) {
            SleepMs(int(m_PacketDelay));
        }
    }
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoHWError()");
    return VerifyNoHWError();
}

int HWWinUSB::ReadAnswerFromSensor(XJBinaryBuffer& answer, int answerLen, double* timeout)
{
    static const char* const kLocation = "HWWinUSB::ReadAnswerFromSensor";
    const double timeoutMs = timeout ? *timeout : 0.0;
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, answerLen= %d, timeout= %.3f", this, answerLen,
          timeoutMs);
    if (!IsOpen() || !m_InterfaceHandle) {
        m_HWErrorMsgMain.SetError(ERR_NOT_OPEN, kLocation, "");
        return VerifyNoHWError();
    }
    if (answerLen <= 0) {
        m_HWErrorMsgMain.SetError(ERR_WRONG_PARAMETER, kLocation, "answerLen must be above 0");
        return VerifyNoHWError();
    }
    const XJExactTimeDiff elapsed;
    char* block = answer.GetBufferSetLength(answerLen);
    if (!block || answer.GetLength() != answerLen) {
        m_HWErrorMsgMain.SetError(ERR_NOMEMORY, kLocation, "");
        return VerifyNoHWError();
    }
    std::memset(block, 0xF0, size_t(answerLen));
    Platform::UsbOverlapped overlapped;
    if (!overlapped.GetEvent()) {
        m_HWErrorMsgMain.SetLastWinError(ERR_READING_SENSOR_DATA, kLocation, "CreateEventA failed");
        return VerifyNoHWError();
    }
    const uint8 inPipe = uint8(m_InEndpoint);
    if (!m_InterfaceHandle->ReadPipe(inPipe, block, uint32(answerLen), overlapped) &&
        Platform::GetLastError() != Platform::kErrorIoPending) {
        m_HWErrorMsgMain.SetLastWinError(ERR_READING_SENSOR_DATA, kLocation, "WinUsb_ReadPipe failed");
        return VerifyNoHWError();
    }
    // A stopped search's read ends as a time-out.
    const uint32 wait = XJEvent::WaitUnlessAborted(overlapped.GetEvent(), GetAbortEvent(), WaitMs(timeoutMs));
    if (timeout) {
        *timeout -= elapsed.GetTimeDiff();
    }
    if (wait == Platform::kWaitObject0) {
        uint32 transferred = 0;
        if (!m_InterfaceHandle->GetOverlappedResult(overlapped, &transferred, false)) {
            m_HWErrorMsgMain.SetLastWinError(ERR_READING_SENSOR_DATA, kLocation, "WinUsb_GetOverlappedResult failed");
            return VerifyNoHWError();
        }
        answer.SetLength(int(transferred));
        LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoHWError()");
        return VerifyNoHWError();
    }
    const uint32 waitError = wait == Platform::kWaitTimeout ? Platform::kErrorTimeout : Platform::GetLastError();
    // The read must end before its block is given back to the caller.
    m_InterfaceHandle->AbortPipe(inPipe);
    Platform::WaitForSingleObject(overlapped.GetEvent(), kDrainWaitMs);
    overlapped.Detach();
    // Nothing came in time: a time-out like every other wait's, not a read error.
    const ERR_CODE code = wait == Platform::kWaitTimeout ? ERR_TIMEOUT_READING_FROM_SENSOR : ERR_READING_SENSOR_DATA;
    m_HWErrorMsgMain.SetWinError(code, waitError, kLocation, "WaitForSingleObject failed");
    return VerifyNoHWError();
}

// ---------------------------------------------------------------------------
// The read ring.

bool HWWinUSB::CancelOperation()
{
    bool aborted = true;
    if (m_InterfaceHandle && !m_InterfaceHandle->AbortPipe(uint8(m_InEndpoint))) {
        m_HWErrorMsgAsync.SetLastWinError(ERR_READING_SENSOR_DATA, "HWWinUSB::CancelOperation",
                                          "WinUsb_AbortPipe failed");
        aborted = false;
    }
    m_CancelHugeReadOperation.store(kCancelNone);
    return aborted;
}

bool HWWinUSB::StartReadData(ReadBuffer& buffer)
{
    static const char* const kLocation = "HWWinUSB::StartReadData";
    if (!m_InterfaceHandle) {
        return false;
    }
    const uint8 inPipe = uint8(m_InEndpoint);
    if (m_InterfaceHandle->ReadPipe(inPipe, buffer.m_Data.get(), buffer.m_Size, buffer.m_Overlapped)) {
        return true;
    }
    const uint32 error = Platform::GetLastError();
    if (error == Platform::kErrorIoPending) {
        return true;
    }
    if (error == Platform::kErrorOperationAborted) {
        LogHW(HWLOG_LOW, XJLOG_WARNING, kLocation, "WinUsb_ReadPipe (%u, %lpPtr, %d) returned ERROR_OPERATION_ABORTED",
              uint32(inPipe), buffer.m_Data.get(), int(buffer.m_Size));
        return false;
    }
    m_HWErrorMsgAsync.SetWinError(ERR_READING_SENSOR_DATA, error, kLocation, "WinUsb_ReadPipe failed");
    return false;
}

bool HWWinUSB::ProcessReadData(ReadBuffer& buffer, bool validData)
{
    static const char* const kLocation = "HWWinUSB::ProcessReadData";
    LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, buffer= %lpPtr, validData= %s", this, &buffer,
          BoolToText(validData));
    const Platform::EventHandle event = buffer.m_Overlapped.GetEvent();
    const uint32 wait = Platform::WaitForSingleObject(event, kReadCompletionWaitMs);
    if (wait == Platform::kWaitTimeout) {
        SleepMs(1);
        LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation, "Leave, WAIT_TIMEOUT");
        return false;
    }
    if (wait != Platform::kWaitObject0) {
        m_HWErrorMsgAsync.SetLastWinError(ERR_READING_SENSOR_DATA, kLocation, "WaitForSingleObject failed");
        SleepMs(1);
        return false;
    }
    uint32 transferred = 0;
    if (m_InterfaceHandle && m_InterfaceHandle->GetOverlappedResult(buffer.m_Overlapped, &transferred, false)) {
        buffer.m_BytesReceived = int32(transferred);
    } else {
        const uint32 error = m_InterfaceHandle ? Platform::GetLastError() : Platform::kErrorInvalidHandle;
        if (error == Platform::kErrorBusy) {
            LogHW(HWLOG_LOW, XJLOG_WARNING, kLocation, "WinUsb_GetOverlappedResult returned ERROR_BUSY");
        } else if (error == Platform::kErrorOperationAborted) {
            LogHW(HWLOG_LOW, XJLOG_WARNING, kLocation, "WinUsb_GetOverlappedResult returned ERROR_OPERATION_ABORTED");
        } else {
            m_HWErrorMsgAsync.SetWinError(ERR_READING_SENSOR_DATA, error, kLocation,
                                          "WinUsb_GetOverlappedResult failed");
        }
        buffer.m_BytesReceived = -1;
    }
    if (validData) {
        if (buffer.m_BytesReceived == 0) {
            SleepMs(1);
        } else if (buffer.m_BytesReceived > 0) {
            const double receiveTime = GetSystemTimeMs(true);
            XJAutoLock writeLock(m_BufferWriteLock);
            LogHWData(HWLOG_LOW, XJLOG_DATA, kLocation, "<h>", buffer.m_BytesReceived, buffer.m_Data.get());
            if (!m_Owner ||
                !m_Owner->ProcessReadDataToRingBuffer(buffer.m_Data.get(), buffer.m_BytesReceived, this, receiveTime)) {
                LogHW(HWLOG_LOW, XJLOG_WARNING, kLocation,
                      "ProcessReadDataToRingBuffer (len= %u) failed, discard data!", uint32(buffer.m_BytesReceived));
            }
        }
    }
    buffer.m_BytesReceived = 0;
    // Taken: the same completion must not be delivered twice.
    Platform::ResetEvent(event);
    LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation, "Leave, returned true");
    return true;
}
