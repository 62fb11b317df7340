/*
 * Relays a sensor's commands and polls for its data through two function pointers and a carrier
 * object taken from parameters, without opening a device of its own. OpenInterface stores the
 * three pointers before the base marks the interface open; SendCmdToSensor then feeds a command in
 * pieces to the send function, and ReadFromHW runs the timer callback. OpenInterface and Close
 * change the pointers under m_DeviceReadLock, which a poll holds for its whole length, so Close
 * waits for a running poll.
 */
#include "Src/Interfaces/HWGeneric.h"

#include "Base/XJAutoLock.h"
#include "Base/XJExactTime.h"

#include <algorithm>

HWGeneric::HWGeneric(HWSensorHooks* owner, XJLogFileList& ownerLogs) : HWInterface(owner, ownerLogs) {}

HWGeneric::~HWGeneric()
{
    // The base destructor runs only its own Close, which knows nothing of the carrier pointers, so
    // they are cleared here.
    HWGeneric::Close();
}

const char* HWGeneric::GetInterfaceName() const
{
    return "Generic";
}

void HWGeneric::TakeCarrierError(ErrorMsg& target, const char* location, const char* what, int32 result)
{
    XJStringA text;
    int32 code = 0;
    if (m_VirtualInterface) {
        code = m_VirtualInterface->GetError(text);
    }
    // The carrier's text is kept unchanged only if it starts with a negative number, such as "-12
    // link down". With result 3 and the text "busy" the message becomes "Send function returned 3:
    // busy".
    if (code < 0 && !text.IsEmpty() && text.atoi() < 0) {
        target.Error_SetText(text);
        return;
    }
    XJStringA message;
    message.Format("%s returned %d", what, result);
    if (!text.IsEmpty()) {
        message += ": ";
        message += text;
    }
    target.SetError(ERR_HW_COMMUNICATION, location, message);
}

void HWGeneric::ReadFromHW(bool timerCall)
{
    XJAutoLock deviceLock(m_DeviceReadLock);
    if (!m_TimerCallback) {
        return;
    }
    const int32 result = m_TimerCallback(m_VirtualInterface, timerCall);
    if (result != 0) {
        // A failed poll goes to the asynchronous holder even when a waiting reader started it with
        // timerCall false.
        TakeCarrierError(m_HWErrorMsgAsync, "HWGeneric::ReadFromHW", "Timer callback", result);
    }
}

int HWGeneric::OpenInterface(ParamExchange& paramIn)
{
    static const char* const kLocation = "HWGeneric::OpenInterface";
    // An open interface keeps its pointers and ignores the ones in paramIn.
    if (IsOpen()) {
        return VerifyNoHWError();
    }
    ptr_t sendFunction = 0;
    ptr_t timerCallback = 0;
    ptr_t virtualInterface = 0;
    CHECK_HARDWARE_ERROR(paramIn.ExtractParameter("IP_SendFunction", sendFunction, m_HWErrorMsgMain, true);
                         paramIn.ExtractParameter("IP_TimerCallback", timerCallback, m_HWErrorMsgMain, true);
                         paramIn.ExtractParameter("IP_VirtualInterface", virtualInterface, m_HWErrorMsgMain, true));
    {
        XJAutoLock deviceLock(m_DeviceReadLock);
        m_SendFunction = reinterpret_cast<HWGenericSendFunction>(sendFunction);
        m_TimerCallback = reinterpret_cast<HWGenericTimerCallback>(timerCallback);
        m_VirtualInterface = reinterpret_cast<HWSensorHooks*>(virtualInterface);
    }
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation,
          "IP_SendFunction= %lpPtr, IP_TimerCallback= %lpPtr, IP_VirtualInterface= %lpPtr",
          reinterpret_cast<void*>(sendFunction), reinterpret_cast<void*>(timerCallback),
          reinterpret_cast<void*>(virtualInterface));
    return HWInterface::OpenInterface(paramIn);
}

int HWGeneric::Close()
{
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, "HWGeneric::Close", "Enter, this= %lpPtr", this);
    {
        // Once this returns no timer path calls into the carrier any more.
        XJAutoLock deviceLock(m_DeviceReadLock);
        m_SendFunction = nullptr;
        m_TimerCallback = nullptr;
        m_VirtualInterface = nullptr;
    }
    return HWInterface::Close();
}

void HWGeneric::LockCommandChannel(bool lock)
{
    if (lock) {
        HWSensorHooks* carrier = nullptr;
        {
            XJAutoLock deviceLock(m_DeviceReadLock);
            // A nested lock goes to the carrier of the outermost one, even if Close has cleared
            // m_VirtualInterface since.
            carrier = m_LockDepth > 0 ? m_LockedCarrier : m_VirtualInterface;
        }
        // Outside m_DeviceReadLock: the carrier's commands take it again.
        if (carrier) {
            carrier->LockCommandExchange(true);
        }
        XJAutoLock deviceLock(m_DeviceReadLock);
        m_LockedCarrier = carrier;
        // Counted without a carrier too, so that the matching unlock finds its level.
        ++m_LockDepth;
        return;
    }
    HWSensorHooks* carrier = nullptr;
    {
        XJAutoLock deviceLock(m_DeviceReadLock);
        if (m_LockDepth == 0) {
            return;
        }
        carrier = m_LockedCarrier;
        // From depth 2 the first unlock keeps the carrier and the second forgets it; both are
        // passed on.
        if (--m_LockDepth == 0) {
            m_LockedCarrier = nullptr;
        }
    }
    if (carrier) {
        carrier->LockCommandExchange(false);
    }
}

int HWGeneric::SendCmdToSensor(ParamExchange& params)
{
    static const char* const kLocation = "HWGeneric::SendCmdToSensor";
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", this);
    if (!m_SendFunction) {
        m_HWErrorMsgMain.SetError(ERR_HW_COMMUNICATION, kLocation, "No send function specified");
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
    // At least 1, or the loop would not advance. A limit of 64 cuts 150 bytes into 64, 64 and 22;
    // an empty command calls no send function and succeeds.
    const int pieceLimit = std::max(m_MaxPacketSize, int32(1));
    for (int sent = 0; sent < total;) {
        const int piece = std::min(pieceLimit, total - sent);
        const char* bytes = command.c_str() + sent;
        if (piece < total && !hideAtLogging) {
            LogHWData(HWLOG_MIDDLE, XJLOG_DATA, kLocation, "WriteFile <h>", piece, bytes);
        }
        const int32 result = m_SendFunction(m_VirtualInterface, params, bytes, piece);
        if (result != 0) {
            TakeCarrierError(m_HWErrorMsgMain, kLocation, "Send function", result);
            return VerifyNoHWError();
        }
        sent += piece;
        // The pause follows the last piece as well, so it also separates this command from the
        // next.
        if (m_PacketDelay > 0) {
            SleepMs(int(m_PacketDelay));
        }
    }
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoHWError()");
    return VerifyNoHWError();
}
