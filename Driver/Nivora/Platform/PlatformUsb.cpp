#include "Platform/PlatformUsb.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace Platform {

struct UsbOverlapped::Transfer {
    std::mutex lock;
    void* block = nullptr;
    uint32 length = 0;
    // Null once the overlapped let go of the read.
    EventHandle event = nullptr;
    bool ended = false;
    uint32 error = 0;
    uint32 transferred = 0;
};

UsbOverlapped::UsbOverlapped() : m_Event(CreateEvent(true, false)) {}

UsbOverlapped::~UsbOverlapped()
{
    Detach();
    CloseEvent(m_Event);
}

bool UsbOverlapped::IsInFlight() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (!m_Current) {
        return false;
    }
    std::lock_guard<std::mutex> transferGuard(m_Current->lock);
    return !m_Current->ended;
}

void UsbOverlapped::Detach()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (!m_Current) {
        return;
    }
    {
        std::lock_guard<std::mutex> transferGuard(m_Current->lock);
        m_Current->block = nullptr;
        m_Current->event = nullptr;
    }
    m_Current.reset();
}

bool UsbOverlapped::GetResult(uint32& transferred, uint32& error) const
{
    transferred = 0;
    std::lock_guard<std::mutex> guard(m_Lock);
    if (!m_Current) {
        error = kErrorIoIncomplete;
        return false;
    }
    std::lock_guard<std::mutex> transferGuard(m_Current->lock);
    if (!m_Current->ended) {
        error = kErrorIoIncomplete;
        return false;
    }
    error = m_Current->error;
    transferred = m_Current->transferred;
    return error == 0;
}

std::shared_ptr<UsbOverlapped::Transfer> UsbOverlapped::Begin(void* block, uint32 length)
{
    std::shared_ptr<Transfer> transfer = std::make_shared<Transfer>();
    transfer->block = block;
    transfer->length = length;
    transfer->event = m_Event;
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_Current) {
        std::lock_guard<std::mutex> transferGuard(m_Current->lock);
        m_Current->block = nullptr;
        m_Current->event = nullptr;
    }
    ResetEvent(m_Event);
    m_Current = transfer;
    return transfer;
}

void UsbOverlapped::Complete(const std::shared_ptr<Transfer>& transfer, const void* data, uint32 count, uint32 error)
{
    if (!transfer) {
        return;
    }
    std::lock_guard<std::mutex> guard(transfer->lock);
    if (transfer->ended) {
        return;
    }
    const uint32 taken = std::min(count, transfer->length);
    if (transfer->block && data && taken > 0) {
        std::memcpy(transfer->block, data, taken);
    }
    transfer->transferred = transfer->block ? taken : 0;
    transfer->error = error;
    transfer->ended = true;
    if (transfer->event) {
        SetEvent(transfer->event);
    }
}

void UsbOverlapped::Fail(const std::shared_ptr<Transfer>& transfer, uint32 error)
{
    if (!transfer) {
        return;
    }
    std::lock_guard<std::mutex> guard(transfer->lock);
    transfer->block = nullptr;
    transfer->transferred = 0;
    transfer->error = error;
    transfer->ended = true;
}

namespace {

std::atomic<UsbBackend*> g_Backend{nullptr};
std::atomic<uint32> g_BackendGeneration{0};

}  // namespace

UsbBackend& GetUsbBackend()
{
    UsbBackend* backend = g_Backend.load();
    return backend ? *backend : GetLibUsbBackend();
}

void SetUsbBackend(UsbBackend* backend)
{
    g_Backend.store(backend);
    g_BackendGeneration.fetch_add(1);
}

uint32 GetUsbBackendGeneration()
{
    return g_BackendGeneration.load();
}

}  // namespace Platform
