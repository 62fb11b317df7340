// USB interface whose read thread keeps a ring of overlapped reads pending
// on the IN pipe: the first cycle arms every buffer, each further cycle
// takes the next completion (in the order the buffers were armed), hands its
// bytes to the owner and arms the buffer again, and the last cycle aborts
// and drains them.
//
// m_ReadBuffersLock is held by every read cycle and by a caller that drains
// and re-arms the buffers itself (a clear), so the two never work on one
// buffer at once. Lock order: m_ReadBuffersLock, then m_BufferWriteLock.
#pragma once

#include "Src/Interfaces/HWUSBBase.h"

#include "Platform/PlatformLock.h"
#include "Platform/PlatformUsb.h"

#include <atomic>
#include <memory>
#include <vector>

class HWUSBBuffered : public HWUSBBase {
public:
    struct ReadBuffer {
        ReadBuffer() = default;
        ReadBuffer(const ReadBuffer&) = delete;
        ReadBuffer& operator=(const ReadBuffer&) = delete;

        // False when the block (or the event, made with the buffer) cannot be had.
        bool Allocate(uint32 size);
        // A read armed and not yet taken by a cycle.
        bool HasPendingRead() const;

        uint32 m_Size = 0;
        // -1 after a failed completion.
        int32 m_BytesReceived = 0;
        std::unique_ptr<uint8[]> m_Data;
        Platform::UsbOverlapped m_Overlapped;
    };

    HWUSBBuffered(HWSensorHooks* owner, XJLogFileList& ownerLogs);
    ~HWUSBBuffered() override;

    void ReadThreadProc(int mode) override;
    // Sizes and counts the read buffers, then the USB base open.
    int OpenInterface(ParamExchange& paramIn) override;

    // Arms one overlapped read of the buffer's size on the IN pipe.
    virtual bool StartReadData(ReadBuffer& buffer) = 0;
    // Waits briefly for the buffer's read; true when it ended and was taken
    // (its bytes passed on only with validData), false to try it again.
    virtual bool ProcessReadData(ReadBuffer& buffer, bool validData) = 0;

    int32 GetMinBufferSize() const { return m_MinBufferSize; }
    int32 GetMaxBufferSize() const { return m_MaxBufferSize; }
    int32 GetReadBufferSize() const { return m_ReadBufferSize; }
    int32 GetReadBufferCount() const;

    static constexpr int32 kDefaultReadBufCnt = 4;
    static constexpr int32 kMaxReadBufCnt = 32;
    static constexpr int32 kDefaultReadBufSize = 512;
    // The only sensor type that may read with no buffers (it reads itself).
    static constexpr int32 kSensorTypeWithoutReadBuffers = 14;

protected:
    // m_ReadBuffersLock for a caller thread. The read thread gives way to
    // a caller that waits for it, instead of taking the lock again at once.
    class CallerBuffersLock {
    public:
        explicit CallerBuffersLock(HWUSBBuffered& owner);
        ~CallerBuffersLock();
        CallerBuffersLock(const CallerBuffersLock&) = delete;
        CallerBuffersLock& operator=(const CallerBuffersLock&) = delete;

    private:
        HWUSBBuffered& m_Owner;
    };

    // Reallocates every buffer to size (reads still running on them are let
    // go first); -19 into the synchronous error when memory is short.
    bool ResizeReadBuffers(int32 size);
    // How long a drain waits for one aborted read to come back.
    static constexpr int kDrainWaitMs = 1000;

    int32 m_MinBufferSize = 2;
    int32 m_MaxBufferSize = 1048576;
    std::vector<std::unique_ptr<ReadBuffer>> m_ReadBuffers;
    int32 m_ReadBufferSize = 0;
    // The next buffer to complete; the buffers are used in cyclic order.
    int32 m_CurrentBuffer = 0;
    XJCriticalSection m_ReadBuffersLock;
    std::atomic<int32> m_CallersWaiting{0};

private:
    void DrainReadBuffers();
};
