/*
 * Reads a USB sensor through a ring of buffers, each with its own overlapped read. Opening sizes
 * the ring; the read thread then arms all buffers, processes them in turn and re-arms each one,
 * and on stopping aborts and drains them. m_ReadBuffersLock guards the ring and m_CurrentBuffer,
 * the buffer whose read is due next. Callers announce themselves in m_CallersWaiting before they
 * take that lock, so that the read thread makes way for them.
 */
#include "Src/Interfaces/HWUSBBuffered.h"

#include "Base/XJAutoLock.h"
#include "Base/XJExactTime.h"

#include <new>

bool HWUSBBuffered::ReadBuffer::Allocate(uint32 size)
{
    // A read still running would fill the old block.
    m_Overlapped.Detach();
    std::unique_ptr<uint8[]> block(new (std::nothrow) uint8[size > 0 ? size : 1]);
    if (!block || !m_Overlapped.GetEvent()) {
        return false;
    }
    // The old block is replaced only once the new one and the event exist, so a failure leaves the
    // previous data pointer and size in place, though its read is already detached.
    m_Data = std::move(block);
    m_Size = size;
    m_BytesReceived = 0;
    return true;
}

// A read that has finished but whose event is still set counts as pending too, so that draining
// still processes its data.
bool HWUSBBuffered::ReadBuffer::HasPendingRead() const
{
    return m_Overlapped.IsInFlight() || Platform::IsEventSet(m_Overlapped.GetEvent());
}

HWUSBBuffered::CallerBuffersLock::CallerBuffersLock(HWUSBBuffered& owner) : m_Owner(owner)
{
    // Raised before Enter, so that the read thread sees a caller that is still blocked, and
    // lowered once the lock is held, when the lock itself keeps the thread out.
    m_Owner.m_CallersWaiting.fetch_add(1);
    m_Owner.m_ReadBuffersLock.Enter();
    m_Owner.m_CallersWaiting.fetch_sub(1);
}

HWUSBBuffered::CallerBuffersLock::~CallerBuffersLock()
{
    m_Owner.m_ReadBuffersLock.Leave();
}

HWUSBBuffered::HWUSBBuffered(HWSensorHooks* owner, XJLogFileList& ownerLogs) : HWUSBBase(owner, ownerLogs) {}

HWUSBBuffered::~HWUSBBuffered() = default;

int32 HWUSBBuffered::GetReadBufferCount() const
{
    return int32(m_ReadBuffers.size());
}

bool HWUSBBuffered::ResizeReadBuffers(int32 size)
{
    CallerBuffersLock lock(*this);
    for (std::unique_ptr<ReadBuffer>& buffer : m_ReadBuffers) {
        if (!buffer->Allocate(uint32(size))) {
            m_HWErrorMsgMain.SetError(ERR_NOMEMORY, "HWUSBBuffered::ResizeReadBuffers", "Read buffer not allocated");
            return false;
        }
    }
    m_ReadBufferSize = size;
    return true;
}

int HWUSBBuffered::OpenInterface(ParamExchange& paramIn)
{
    static const char* const kLocation = "HWUSBBuffered::OpenInterface";
    const bool mayHaveNoBuffers = m_Owner && m_Owner->SensorType() == kSensorTypeWithoutReadBuffers;
    int32_t bufferCount = kDefaultReadBufCnt;
    int32_t bufferSize = kDefaultReadBufSize;
    // Only a sensor of the type without read buffers may ask for 0; for the others the least is 2,
    // so that one read stays armed while the other buffer is processed.
    CHECK_HARDWARE_ERROR(paramIn.ExtractParameter("IP_UsbReadBufCnt", bufferCount, mayHaveNoBuffers ? 0 : 2,
                                                  kMaxReadBufCnt, m_HWErrorMsgMain, false);
                         paramIn.ExtractParameter("IP_UsbReadBufSize", bufferSize, m_MinBufferSize, m_MaxBufferSize,
                                                  m_HWErrorMsgMain, false));
    {
        // No read runs yet: the interface is not open.
        XJAutoLock lock(m_ReadBuffersLock);
        if (bufferSize != m_ReadBufferSize) {
            // Enters m_ReadBuffersLock a second time on this thread, so the lock has to be
            // re-entrant.
            CHECK_HARDWARE_ERROR(ResizeReadBuffers(bufferSize));
        }
        while (int32(m_ReadBuffers.size()) > bufferCount) {
            m_ReadBuffers.pop_back();
        }
        while (int32(m_ReadBuffers.size()) < bufferCount) {
            std::unique_ptr<ReadBuffer> buffer(new (std::nothrow) ReadBuffer);
            if (!buffer || !buffer->Allocate(uint32(m_ReadBufferSize))) {
                m_HWErrorMsgMain.SetError(ERR_NOMEMORY, kLocation, "Read buffer not allocated");
                return VerifyNoHWError();
            }
            m_ReadBuffers.push_back(std::move(buffer));
        }
        m_CurrentBuffer = 0;
    }
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "usbReadBufCnt= %d, usbReadBufSize= %d", bufferCount, bufferSize);
    return HWUSBBase::OpenInterface(paramIn);
}

void HWUSBBuffered::ReadThreadProc(int mode)
{
    if (m_Owner && m_Owner->SensorThreadFunction(mode)) {
        return;
    }
    // Without this pause the thread could retake the lock cycle after cycle and starve a waiting
    // caller. Starting and stopping do not give way, as their work must not be skipped.
    if (mode == XJThread::kStateRunning && m_CallersWaiting.load() > 0) {
        SleepMs(1);
        return;
    }
    XJAutoLock lock(m_ReadBuffersLock);
    const int32 count = int32(m_ReadBuffers.size());
    if (count == 0) {
        // Nothing to wait for: keep the thread from spinning.
        if (mode == XJThread::kStateRunning) {
            SleepMs(10);
        }
        return;
    }
    if (m_CurrentBuffer >= count) {
        m_CurrentBuffer = 0;
    }
    switch (mode) {
    case XJThread::kStateStarting:
        for (int32 i = 0; i < count; ++i) {
            // Armed from the current buffer on, so that reads complete in the order they are
            // processed: with 4 buffers and m_CurrentBuffer 2 the order is 2, 3, 0, 1.
            StartReadData(*m_ReadBuffers[size_t((m_CurrentBuffer + i) % count)]);
        }
        break;
    case XJThread::kStateRunning: {
        if (m_CancelHugeReadOperation.load() == kCancelNow) {
            CancelOperation();
        }
        ReadBuffer& buffer = *m_ReadBuffers[size_t(m_CurrentBuffer)];
        if (ProcessReadData(buffer, true)) {
            StartReadData(buffer);
            // Moves on only after a processed read; otherwise the next cycle looks at the same
            // buffer again, which keeps the data in order.
            m_CurrentBuffer = (m_CurrentBuffer + 1) % count;
        }
        break;
    }
    case XJThread::kStateStopping:
        // The abort comes first, so that the drain meets reads that are ending and need not sit
        // out its time limit.
        CancelOperation();
        DrainReadBuffers();
        break;
    default:
        break;
    }
}

// Expects m_ReadBuffersLock to be held and the reads to be aborted. The time limit starts anew for
// each buffer, so the longest wait grows with their number.
void HWUSBBuffered::DrainReadBuffers()
{
    const int32 count = int32(m_ReadBuffers.size());
    for (int32 i = 0; i < count; ++i) {
        ReadBuffer& buffer = *m_ReadBuffers[size_t((m_CurrentBuffer + i) % count)];
        // A buffer with no read armed has nothing to wait for. An aborted
        // read comes back quickly; one that does not is let go, so that it
        // can never fill the buffer after it was reused or freed.
        XJExactTimeDiff wait{double(kDrainWaitMs)};
        while (buffer.HasPendingRead() && !ProcessReadData(buffer, false)) {
            if (wait.GetRemainingTime() <= 0.0) {
                buffer.m_Overlapped.Detach();
                break;
            }
        }
    }
}
