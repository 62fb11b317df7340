// The driver's event object: an event handle plus the system error of the
// last call on it that failed, so that owners can report it later.
#pragma once

#include "Platform/PlatformEvent.h"
#include "Platform/XJTypes.h"

class XJEvent {
public:
    // Texts the owners put into their error messages when a call fails.
    static constexpr const char* kCreateFailedText = "XJEvent::Create failed";
    static constexpr const char* kResetFailedText = "XJEvent::Reset failed";

    XJEvent() = default;
    ~XJEvent();

    XJEvent(const XJEvent&) = delete;
    XJEvent& operator=(const XJEvent&) = delete;
    XJEvent(XJEvent&& other) noexcept;
    XJEvent& operator=(XJEvent&& other) noexcept;

    // Unnamed event; any handle held before is closed first. The handle
    // changes on every successful call.
    bool Create(bool manualReset = false, bool initialState = false);
    bool Set();
    bool Reset();
    // True when there was nothing to close.
    bool Close();
    // Raw wait result (Platform::kWaitObject0, kWaitTimeout, kWaitFailed).
    uint32 Wait(uint32 timeoutMs);
    // Looks without consuming an auto-reset signal.
    bool IsSignalled() const;

    bool IsCreated() const { return m_Handle != nullptr; }
    Platform::EventHandle GetHandle() const { return m_Handle; }

    int32 GetLastError() const { return m_LastError; }
    void SetLastError(int32 error) { m_LastError = error; }
    // Copies the calling thread's last system error.
    void StoreLastError();

    // Waits on handle as Wait does, unless abort (may be null) is set
    // first: an abort ends the wait as kWaitTimeout, with aborted (may be
    // null) set. A failed wait leaves the thread's last error to the caller.
    static uint32 WaitUnlessAborted(Platform::EventHandle handle, XJEvent* abort, uint32 timeoutMs,
                                    bool* aborted = nullptr);

private:
    int32 m_LastError = 0;
    Platform::EventHandle m_Handle = nullptr;
};
