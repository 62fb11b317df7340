// Byte ring between an interface's reader (the one writer) and the sensor
// core (the one reader), with receive-time marks for the written blocks.
//
// Lock order: write lock, then read lock. The write lock serialises writers
// and the read lock readers; whoever needs both enters the write lock first.
// A writer that copies over unread bytes must hold both from GetWritePointer
// on, because its commit moves the read index (a commit that has to drop
// unread bytes takes the read lock itself as well). Read and Peek take the
// read lock themselves; Find, Compare, GetTimestamps, GetReadPointer and
// CommitRead expect the caller to hold it. Indexes and the lost count are
// atomic, so BufferFilled, ReadIndex and WriteIndex may be read without a lock.
// Each index has one writer at a time (its lock serialises them), so it is
// published with a release store: a locked exchange would first have to wait
// for every byte just copied to leave the store buffer.
#pragma once

#include "Base/XJEvent.h"

#include "Platform/PlatformLock.h"
#include "Platform/XJTypes.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

class XJStringA;

// A run of bytes with the time (ms since 1970) they were received. In the
// ring buffer the position is a storage index; in XJReadTimestamps it counts
// from the read index at the time of filling.
class TimeMark {
public:
    TimeMark() = default;
    TimeMark(int32 position, int32 length, double time) : m_Position(position), m_Length(length), m_Time(time) {}

    int32 GetPosition() const { return m_Position; }
    int32 GetLength() const { return m_Length; }
    double GetTime() const { return m_Time; }
    int32 GetEnd() const { return m_Position + m_Length; }
    bool IsEmpty() const { return m_Length == 0; }
    bool StartsAt(int32 p) const { return m_Position == p; }
    // offset (may be null) = p - position.
    bool Contains(int32 p, int32* offset) const;
    // next is not earlier and, unless it starts at 0, does not begin inside
    // this mark. An empty mark (its bytes were read) fixes no position.
    bool CanBeFollowedBy(const TimeMark& next) const;
    // The mark becomes [p, old end) cut to remaining bytes; p advances and
    // remaining shrinks by the new length, which is returned.
    int32 ClipFrom(int32& p, int32& remaining);
    // When the mark starts at p: takes min(n, length) bytes off its front;
    // p and n follow. True when the mark is empty then.
    bool Consume(int32& p, int32& n);
    void ShiftPosition(int32 n) { m_Position -= n; }
    double ShiftTime(double ms) { return m_Time -= ms; }
    // "position[length], time" with the time to 3 decimals: "12[34], 56.789".
    XJStringA ToString() const;

private:
    int32 m_Position = 0;
    int32 m_Length = 0;
    double m_Time = 0.0;
};

// The time segments of one transfer, and times derived for the values in it.
class XJReadTimestamps {
public:
    explicit XJReadTimestamps(double referenceTime = 0.0) : m_ReferenceTime(referenceTime) {}

    // Segments and cursor go; the reference time stays.
    void Clear();
    void AddSegment(const TimeMark& segment) { m_Segments.push_back(segment); }
    // Every segment's time -= its length x msPerByte: the receive time of a
    // block's last byte becomes an estimate for its first.
    void ShiftToSegmentStart(double msPerByte);

    // From the cursor on, the segment that holds position; the cursor moves
    // to it. 0 when none does: the cursor then moves to the first segment
    // after position (past the last when there is none).
    double GetTime(int32 position, int32* offsetInSegment = nullptr);
    // Interpolates between the reference time and the segment's time by the
    // value's place among the whole values of the segment. segmentTime (may
    // be null) gets the segment's time (0 when none). The reference stays.
    double GetInterpolatedTime(int32 position, int32 valueSize, double* segmentTime = nullptr);
    // Steps of 1000 / valuesPerSecond ms from the reference; a segment's
    // first value that arrives more than 3 periods late gets its own time.
    // The result becomes the new reference.
    double GetSmoothedTime(int32 position, double valuesPerSecond, int32 valueSize);

    double GetReferenceTime() const { return m_ReferenceTime; }
    void SetReferenceTime(double ms) { m_ReferenceTime = ms; }
    int32 GetSegmentCount() const { return int32(m_Segments.size()); }
    const TimeMark& GetSegment(int32 index) const { return m_Segments[size_t(index)]; }
    const std::vector<TimeMark>& Segments() const { return m_Segments; }
    int32 GetCursor() const { return m_Cursor; }

private:
    const TimeMark* FindSegment(int32 position, int32* offsetInSegment);

    std::vector<TimeMark> m_Segments;
    int32 m_Cursor = 0;
    double m_ReferenceTime = 0.0;
};

class XJRingBuffer {
public:
    static constexpr int32 kOk = 0;
    static constexpr int32 kErrorCapacity = -1;
    static constexpr int32 kErrorNoStorage = -2;
    static constexpr int32 kErrorWrite = -3;
    static constexpr int32 kErrorRead = -4;

    static constexpr int kLockWrite = 1;
    static constexpr int kLockRead = 2;
    static constexpr int kLockBoth = 3;

    XJRingBuffer();
    ~XJRingBuffer();
    XJRingBuffer(const XJRingBuffer&) = delete;
    XJRingBuffer& operator=(const XJRingBuffer&) = delete;

    // New storage, a new data event, empty; -1 for a capacity of 0 or less,
    // -2 when the storage cannot be had.
    int32 Create(int32 capacity);
    void Destroy();
    // Under both locks: empties the buffer; keeps storage and event when the
    // capacity stays, else Create.
    int32 Resize(int32 capacity);
    // Under both locks: empty, lost count 0.
    void Clear();

    void Lock(int which);
    void Unlock(int which);

    int32 BufferFilled() const;
    int32 ReadIndex() const { return m_ReadIndex.load(std::memory_order_acquire); }
    int32 WriteIndex() const { return m_WriteIndex.load(std::memory_order_acquire); }
    int32 Capacity() const;
    int32 FreeBytes() const;
    bool HasStorage() const { return m_Storage.load(std::memory_order_acquire) != nullptr; }

    // Bytes dropped by overwriting writes since the count was last taken.
    int32 GetLostBytes() const { return m_LostBytes.load(); }
    // Returns the count and sets it to value (0: the owner has reported it).
    int32 ExchangeLostBytes(int32 value = 0) { return m_LostBytes.exchange(value); }
    XJEvent& GetDataEvent() { return m_DataEvent; }

    // Copies n bytes into or out of the storage in one memcpy, so that the
    // C library chooses the copy for the processor it runs on (a split into
    // pieces of a size the compiler knows fixes one inline string move for
    // all of them, the slower copy on AVX-512 Xeons).
    static void CopyBytes(void* dest, const void* src, int32 n)
    {
        if (n > 0) {
            std::memcpy(dest, src, size_t(n));
        }
    }

    // Writer side (write lock held; both when overwriting).
    uint8* GetWritePointer(int32& count, bool overwrite);
    // receiveTime null: the bytes get no time mark.
    int32 CommitWrite(int32 n, const double* receiveTime);
    int32 Write(const void* data, int32 n, bool overwrite);

    // Reader side.
    uint8* GetReadPointer(int32& count);
    int32 CommitRead(int32 n);
    int32 Read(void* dest, int32 n, int32* count);
    int32 Peek(void* dest, int32 offset, int32 n, int32* count);
    int32 Find(const void* pattern, int32 len, int32 offset) const;
    int32 Compare(int32 offset, const void* bytes, int32 len) const;
    void GetTimestamps(XJReadTimestamps& out, int32 offset, int32 count);

    // Time marks. AddTimeMark is a writer operation (it takes the read lock
    // itself to see the last mark); ClearTimeMarks runs with both locks held
    // or no other thread at work; Seek and Consume expect the read lock.
    void AddTimeMark(int32 position, int32 length, double time);
    void ClearTimeMarks();
    bool SeekCurrentTimeMark();
    void ConsumeTimeMarks(int32 position, int32 n);
    // Copy of the whole mark list (marks already read included), for logging
    // and tests; takes the read lock.
    std::vector<TimeMark> GetTimeMarks();

private:
    int32 UsedBytes() const;
    // Read lock held: unread bytes, at least want of them when there are
    // (the writer's index is fetched only when the last one seen gives fewer).
    int32 UnreadAtLeast(int32 readIndex, int32 want);
    // Distance of a storage position from the read index, in ring order.
    int32 RelativeToRead(int32 position) const;
    uint8* StorageAt(int32 index) const { return m_Storage.load(std::memory_order_relaxed) + index; }
    // Writer side: hands a mark to the reader side.
    void PublishMark(const TimeMark& mark);
    // Read lock held: takes the marks the writer has published into the list
    // and drops those before the current one; returns how many were dropped.
    size_t DrainMarksLocked();
    void ClearTimeMarksLocked();
    bool SeekCurrentTimeMarkLocked();
    void ConsumeTimeMarksLocked(int32 position, int32 n);
    void ResetLocked();

    // Writer and reader run on different cores: what each side writes lives
    // on a cache line of its own, apart from what both only read.
    static constexpr size_t kLine = 64;
    // Marks travel from writer to reader through a single-producer,
    // single-consumer queue; the list of marks itself belongs to the reader
    // side (read lock). A writer that finds the queue full takes the read
    // lock and moves the queue into the list itself.
    static constexpr uint32 kMarkQueueSize = 1024;  // a power of two

    alignas(kLine) std::atomic<int32> m_Size{0};
    std::atomic<uint8*> m_Storage{nullptr};
    const std::unique_ptr<TimeMark[]> m_MarkQueue;

    alignas(kLine) std::atomic<int32> m_WriteIndex{0};
    std::atomic<uint32> m_MarkTail{0};

    alignas(kLine) std::atomic<int32> m_ReadIndex{0};
    std::atomic<uint32> m_MarkHead{0};
    std::atomic<int32> m_LostBytes{0};

    // Writer side, under the write lock. The read index as the writer saw
    // it last: never ahead of the real one, so the unread bytes it gives
    // are never too few, and the reader's line is fetched only when they
    // leave too little room.
    alignas(kLine) XJCriticalSection m_WriteLock;
    int32 m_ReadIndexSeen = 0;
    uint32 m_MarkHeadSeen = 0;
    double m_LastMarkTime = 0.0;

    // Reader side, under the read lock. The write index as the reader saw
    // it last, between the read index and the real one (a writer that moves
    // the read index past it under the read lock puts it forward).
    alignas(kLine) XJCriticalSection m_ReadLock;
    int32 m_WriteIndexSeen = 0;
    std::deque<TimeMark> m_TimeMarks;
    size_t m_CurrentMark = 0;

    alignas(kLine) XJEvent m_DataEvent;
};
