#include "Base/XJEvent.h"

#include "Platform/PlatformError.h"

XJEvent::~XJEvent()
{
    Close();
}

XJEvent::XJEvent(XJEvent&& other) noexcept : m_LastError(other.m_LastError), m_Handle(other.m_Handle)
{
    other.m_Handle = nullptr;
    other.m_LastError = 0;
}

XJEvent& XJEvent::operator=(XJEvent&& other) noexcept
{
    if (this != &other) {
        Close();
        m_LastError = other.m_LastError;
        m_Handle = other.m_Handle;
        other.m_Handle = nullptr;
        other.m_LastError = 0;
    }
    return *this;
}

void XJEvent::StoreLastError()
{
    m_LastError = int32(Platform::GetLastError());
}

bool XJEvent::Create(bool manualReset, bool initialState)
{
    Close();
    m_Handle = Platform::CreateEvent(manualReset, initialState);
    if (!m_Handle) {
        StoreLastError();
        return false;
    }
    return true;
}

bool XJEvent::Set()
{
    if (!Platform::SetEvent(m_Handle)) {
        StoreLastError();
        return false;
    }
    return true;
}

bool XJEvent::Reset()
{
    if (!Platform::ResetEvent(m_Handle)) {
        StoreLastError();
        return false;
    }
    return true;
}

bool XJEvent::Close()
{
    if (!m_Handle) {
        return true;
    }
    Platform::EventHandle handle = m_Handle;
    m_Handle = nullptr;
    if (!Platform::CloseEvent(handle)) {
        StoreLastError();
        return false;
    }
    return true;
}

uint32 XJEvent::Wait(uint32 timeoutMs)
{
    const uint32 result = Platform::WaitForSingleObject(m_Handle, timeoutMs);
    if (result == Platform::kWaitFailed) {
        StoreLastError();
    }
    return result;
}

uint32 XJEvent::WaitUnlessAborted(Platform::EventHandle handle, XJEvent* abort, uint32 timeoutMs, bool* aborted)
{
    if (aborted) {
        *aborted = false;
    }
    if (!abort || !abort->IsCreated()) {
        return Platform::WaitForSingleObject(handle, timeoutMs);
    }
    const Platform::EventHandle handles[2] = {handle, abort->GetHandle()};
    const uint32 result = Platform::WaitForMultipleObjects(2, handles, false, timeoutMs);
    if (result == Platform::kWaitObject0 + 1) {
        if (aborted) {
            *aborted = true;
        }
        return Platform::kWaitTimeout;
    }
    return result;
}

bool XJEvent::IsSignalled() const
{
    return Platform::IsEventSet(m_Handle);
}
