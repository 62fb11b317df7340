#include "Base/XJRingBuffer.h"

#include "Base/XJAutoLock.h"
#include "Base/XJString.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Brings a value in [-size, 2 * size) into [0, size); every index sum here
// stays in that range, so no division is needed.
inline int32 WrapIndex(int32 v, int32 size)
{
    return v >= size ? v - size : (v < 0 ? v + size : v);
}

}  // namespace

// ---------------------------------------------------------------------------
// TimeMark

bool TimeMark::Contains(int32 p, int32* offset) const
{
    if (offset) {
        *offset = p - m_Position;
    }
    return m_Position <= p && p < m_Position + m_Length;
}

bool TimeMark::CanBeFollowedBy(const TimeMark& next) const
{
    if (next.m_Time < m_Time) {
        return false;
    }
    return next.m_Position == 0 || IsEmpty() || GetEnd() <= next.m_Position;
}

int32 TimeMark::ClipFrom(int32& p, int32& remaining)
{
    const int32 end = GetEnd();
    m_Position = p;
    m_Length = std::max(0, std::min(end - p, remaining));
    p += m_Length;
    remaining -= m_Length;
    return m_Length;
}

bool TimeMark::Consume(int32& p, int32& n)
{
    if (m_Position == p && n > 0) {
        const int32 taken = std::min(n, m_Length);
        m_Position += taken;
        m_Length -= taken;
        p += taken;
        n -= taken;
    }
    return m_Length == 0;
}

XJStringA TimeMark::ToString() const
{
    return XJStringA::FormatS("%d[%d], %.3f", m_Position, m_Length, m_Time);
}

// ---------------------------------------------------------------------------
// XJReadTimestamps

void XJReadTimestamps::Clear()
{
    m_Segments.clear();
    m_Cursor = 0;
}

void XJReadTimestamps::ShiftToSegmentStart(double msPerByte)
{
    for (TimeMark& s : m_Segments) {
        s.ShiftTime(double(s.GetLength()) * msPerByte);
    }
}

const TimeMark* XJReadTimestamps::FindSegment(int32 position, int32* offsetInSegment)
{
    const int32 count = int32(m_Segments.size());
    for (int32 i = std::max(m_Cursor, 0); i < count; ++i) {
        const TimeMark& s = m_Segments[size_t(i)];
        if (s.Contains(position, offsetInSegment)) {
            m_Cursor = i;
            return &s;
        }
        if (s.GetPosition() > position) {
            // A gap without a time; later positions may still have one.
            m_Cursor = i;
            return nullptr;
        }
    }
    m_Cursor = count;
    return nullptr;
}

double XJReadTimestamps::GetTime(int32 position, int32* offsetInSegment)
{
    const TimeMark* s = FindSegment(position, offsetInSegment);
    return s ? s->GetTime() : 0.0;
}

double XJReadTimestamps::GetInterpolatedTime(int32 position, int32 valueSize, double* segmentTime)
{
    int32 offset = 0;
    const TimeMark* s = FindSegment(position, &offset);
    const double time = s ? s->GetTime() : 0.0;
    if (segmentTime) {
        *segmentTime = time;
    }
    if (m_ReferenceTime == 0.0 || time == 0.0) {
        return time;
    }
    const int32 size = std::max(valueSize, 1);
    const int32 values = s->GetLength() / size;
    // Whole values in both quotients, the ratio itself in floating point.
    const double f = values > 0 ? double(offset / size) / double(values) : 0.0;
    return m_ReferenceTime + f * (time - m_ReferenceTime);
}

double XJReadTimestamps::GetSmoothedTime(int32 position, double valuesPerSecond, int32 valueSize)
{
    int32 offset = 0;
    const TimeMark* s = FindSegment(position, &offset);
    if (!s || s->GetTime() == 0.0) {
        return 0.0;
    }
    const double time = s->GetTime();
    if (valuesPerSecond == 0.0) {
        return time;
    }
    const double period = 1000.0 / valuesPerSecond;
    double result;
    if (m_ReferenceTime == 0.0) {
        result = time;
    } else if (offset / std::max(valueSize, 1) == 0 && time > m_ReferenceTime + 3.0 * period) {
        result = time;
    } else {
        result = m_ReferenceTime + period;
    }
    m_ReferenceTime = result;
    return result;
}

// ---------------------------------------------------------------------------
// XJRingBuffer

XJRingBuffer::XJRingBuffer() : m_MarkQueue(new TimeMark[kMarkQueueSize])
{
    m_TimeMarks.emplace_back(0, 0, 0.0);
}

XJRingBuffer::~XJRingBuffer()
{
    Destroy();
}

int32 XJRingBuffer::Create(int32 capacity)
{
    delete[] m_Storage.exchange(nullptr);
    m_Size.store(0);
    m_ReadIndex.store(0);
    m_WriteIndex.store(0);
    m_ReadIndexSeen = 0;
    m_WriteIndexSeen = 0;
    ClearTimeMarks();
    m_DataEvent.Close();
    m_LostBytes.store(0);
    if (capacity <= 0) {
        return kErrorCapacity;
    }
    m_DataEvent.Create(false, false);  // a failure stays in the event's last error
    if (capacity == std::numeric_limits<int32>::max()) {
        return kErrorNoStorage;
    }
    uint8* storage = new (std::nothrow) uint8[size_t(capacity) + 1];
    if (!storage) {
        return kErrorNoStorage;
    }
    // Touched now, so that the reader thread's first pass over the storage
    // takes no page fault every 4 KiB while data streams in.
    std::memset(storage, 0, size_t(capacity) + 1);
    m_Size.store(capacity + 1);
    m_Storage.store(storage, std::memory_order_release);
    return kOk;
}

void XJRingBuffer::Destroy()
{
    delete[] m_Storage.exchange(nullptr);
    m_Size.store(0);
    m_ReadIndex.store(0);
    m_WriteIndex.store(0);
    m_ReadIndexSeen = 0;
    m_WriteIndexSeen = 0;
    ClearTimeMarks();
    m_DataEvent.Close();
}

void XJRingBuffer::ResetLocked()
{
    m_LostBytes.exchange(0);
    m_ReadIndex.store(0, std::memory_order_release);
    m_WriteIndex.store(0, std::memory_order_release);
    m_ReadIndexSeen = 0;
    m_WriteIndexSeen = 0;
    ClearTimeMarks();
}

int32 XJRingBuffer::Resize(int32 capacity)
{
    XJAutoLock writeLock(m_WriteLock);
    XJAutoLock readLock(m_ReadLock);
    ResetLocked();
    if (capacity == Capacity()) {
        return kOk;
    }
    return Create(capacity);
}

void XJRingBuffer::Clear()
{
    XJAutoLock writeLock(m_WriteLock);
    XJAutoLock readLock(m_ReadLock);
    ResetLocked();
}

void XJRingBuffer::Lock(int which)
{
    if (which & kLockWrite) {
        m_WriteLock.Enter();
    }
    if (which & kLockRead) {
        m_ReadLock.Enter();
    }
}

void XJRingBuffer::Unlock(int which)
{
    if (which & kLockRead) {
        m_ReadLock.Leave();
    }
    if (which & kLockWrite) {
        m_WriteLock.Leave();
    }
}

int32 XJRingBuffer::UsedBytes() const
{
    const int32 size = m_Size.load(std::memory_order_relaxed);
    if (size <= 0) {
        return 0;
    }
    return WrapIndex(m_WriteIndex.load(std::memory_order_acquire) - m_ReadIndex.load(std::memory_order_acquire), size);
}

int32 XJRingBuffer::UnreadAtLeast(int32 readIndex, int32 want)
{
    const int32 size = m_Size.load(std::memory_order_relaxed);
    int32 unread = WrapIndex(m_WriteIndexSeen - readIndex, size);
    if (unread < want) {
        m_WriteIndexSeen = m_WriteIndex.load(std::memory_order_acquire);
        unread = WrapIndex(m_WriteIndexSeen - readIndex, size);
    }
    return unread;
}

int32 XJRingBuffer::BufferFilled() const
{
    return HasStorage() ? UsedBytes() : 0;
}

int32 XJRingBuffer::Capacity() const
{
    return HasStorage() ? m_Size.load() - 1 : 0;
}

int32 XJRingBuffer::FreeBytes() const
{
    return Capacity() - BufferFilled();
}

int32 XJRingBuffer::RelativeToRead(int32 position) const
{
    const int32 size = m_Size.load(std::memory_order_relaxed);
    return WrapIndex(position - m_ReadIndex.load(std::memory_order_acquire), size);
}

uint8* XJRingBuffer::GetWritePointer(int32& count, bool overwrite)
{
    if (!HasStorage()) {
        return nullptr;
    }
    const int32 size = m_Size.load(std::memory_order_relaxed);
    const int32 wi = m_WriteIndex.load(std::memory_order_acquire);
    const int32 room = overwrite ? size - 1 : size - 1 - UsedBytes();
    count = std::min(size - wi, room);
    return StorageAt(wi);
}

int32 XJRingBuffer::CommitWrite(int32 n, const double* receiveTime)
{
    if (!HasStorage()) {
        return kErrorWrite;
    }
    const int32 size = m_Size.load(std::memory_order_relaxed);
    const int32 capacity = size - 1;
    const int32 wi = m_WriteIndex.load(std::memory_order_acquire);
    if (n < 0 || n > std::min(size - wi, capacity)) {
        return kErrorWrite;
    }
    int32 used = WrapIndex(wi - m_ReadIndexSeen, size);
    if (used + n > capacity) {
        m_ReadIndexSeen = m_ReadIndex.load(std::memory_order_acquire);
        used = WrapIndex(wi - m_ReadIndexSeen, size);
    }
    // Moving the read index is the reader's business: a caller that holds
    // only the write lock gets the read lock here (write lock first).
    const bool overflows = used + n > capacity;
    if (overflows) {
        m_ReadLock.Enter();
        used = UsedBytes();
    }
    const int32 overflow = std::max(0, used + n - capacity);

    // A mark that cannot follow (a time going backwards) is not added and
    // those bytes have no receive time. Positions need no test: in ring order
    // from the read index new bytes always begin where the last mark's
    // unread bytes end or after.
    if (receiveTime && n > 0 && *receiveTime >= m_LastMarkTime) {
        PublishMark(TimeMark(wi, n, *receiveTime));
    }

    const int32 written = WrapIndex(wi + n, size);
    m_WriteIndex.store(written, std::memory_order_release);

    if (overflow > 0) {
        const int32 ri = m_ReadIndex.load(std::memory_order_acquire);
        ConsumeTimeMarksLocked(ri, overflow);
        m_ReadIndexSeen = WrapIndex(ri + overflow, size);
        m_ReadIndex.store(m_ReadIndexSeen, std::memory_order_release);
        m_WriteIndexSeen = written;
        m_LostBytes.fetch_add(overflow);
    }
    if (overflows) {
        m_ReadLock.Leave();
    }
    m_DataEvent.Set();  // a failure stays in the event's last error
    return kOk;
}

int32 XJRingBuffer::Write(const void* data, int32 n, bool overwrite)
{
    XJAutoLock writeLock(m_WriteLock);
    if (!HasStorage() || n < 0) {
        return kErrorWrite;
    }
    const int32 capacity = Capacity();
    if (!overwrite && n > capacity) {
        return kErrorWrite;
    }
    const bool needsRead = overwrite && n > capacity - UsedBytes();
    XJAutoLock readLock(needsRead ? &m_ReadLock : nullptr);
    const uint8* src = static_cast<const uint8*>(data);
    while (n > 0) {
        int32 count = 0;
        uint8* dest = GetWritePointer(count, overwrite);
        if (!dest || count <= 0) {
            break;
        }
        const int32 m = std::min(n, count);
        if (src) {
            CopyBytes(dest, src, m);
            src += m;
        }
        CommitWrite(m, nullptr);
        n -= m;
    }
    if (n > 0) {
        return kErrorWrite;  // without overwrite the free space ran out
    }
    m_DataEvent.Set();
    return kOk;
}

uint8* XJRingBuffer::GetReadPointer(int32& count)
{
    if (!HasStorage()) {
        return nullptr;
    }
    const int32 size = m_Size.load(std::memory_order_relaxed);
    const int32 ri = m_ReadIndex.load(std::memory_order_acquire);
    count = std::min(size - ri, UnreadAtLeast(ri, std::numeric_limits<int32>::max()));
    return StorageAt(ri);
}

int32 XJRingBuffer::CommitRead(int32 n)
{
    if (!HasStorage()) {
        return kErrorRead;
    }
    const int32 size = m_Size.load(std::memory_order_relaxed);
    const int32 ri = m_ReadIndex.load(std::memory_order_acquire);
    if (n < 0 || n > std::min(size - ri, UnreadAtLeast(ri, n))) {
        return kErrorRead;
    }
    ConsumeTimeMarks(ri, n);
    m_ReadIndex.store(WrapIndex(ri + n, size), std::memory_order_release);
    return kOk;
}

int32 XJRingBuffer::Read(void* dest, int32 n, int32* count)
{
    XJAutoLock readLock(m_ReadLock);
    if (count) {
        *count = 0;
    }
    if (!HasStorage()) {
        return kErrorRead;
    }
    const int32 size = m_Size.load(std::memory_order_relaxed);
    const int32 used = UnreadAtLeast(m_ReadIndex.load(std::memory_order_acquire), n);
    int32 remaining = std::min(n, used);
    uint8* out = static_cast<uint8*>(dest);
    int32 taken = 0;
    while (remaining > 0) {
        const int32 ri = m_ReadIndex.load(std::memory_order_acquire);
        const int32 piece = std::min({size - ri, used - taken, remaining});
        if (out) {
            CopyBytes(out, StorageAt(ri), piece);
            out += piece;
        }
        ConsumeTimeMarks(ri, piece);
        m_ReadIndex.store(WrapIndex(ri + piece, size), std::memory_order_release);
        taken += piece;
        remaining -= piece;
    }
    if (count) {
        *count = taken;
    }
    return kOk;
}

int32 XJRingBuffer::Peek(void* dest, int32 offset, int32 n, int32* count)
{
    XJAutoLock readLock(m_ReadLock);
    if (count) {
        *count = 0;
    }
    if (!HasStorage()) {
        return kErrorRead;
    }
    const int32 size = m_Size.load(std::memory_order_relaxed);
    const int32 used = UsedBytes();
    n = std::max(n, 0);
    if (offset < 0) {
        offset = std::max(used - n, 0);
    }
    const int32 copied = std::max(0, std::min(n, used - offset));
    if (count) {
        *count = copied;
    }
    if (!dest || copied == 0) {
        return kOk;
    }
    uint8* out = static_cast<uint8*>(dest);
    int32 pos = WrapIndex(m_ReadIndex.load(std::memory_order_acquire) + offset, size);
    int32 left = copied;
    while (left > 0) {
        const int32 piece = std::min(size - pos, left);
        std::memcpy(out, StorageAt(pos), size_t(piece));
        out += piece;
        left -= piece;
        pos = WrapIndex(pos + piece, size);
    }
    return kOk;
}

int32 XJRingBuffer::Find(const void* pattern, int32 len, int32 offset) const
{
    if (!HasStorage() || !pattern || len <= 0) {
        return -1;
    }
    const int32 size = m_Size.load(std::memory_order_relaxed);
    const int32 used = UsedBytes();
    const int32 ri = m_ReadIndex.load(std::memory_order_acquire);
    const uint8* pat = static_cast<const uint8*>(pattern);
    const uint8* storage = StorageAt(0);
    const int32 last = used - len;  // largest start that still fits
    int32 i = std::max(offset, 0);
    while (i <= last) {
        // Look for the first byte within the contiguous piece that holds i.
        const int32 pos = WrapIndex(ri + i, size);
        const int32 pieceEnd = std::min(size - pos, last - i + 1);
        const void* hit = std::memchr(storage + pos, pat[0], size_t(pieceEnd));
        if (!hit) {
            i += pieceEnd;
            continue;
        }
        i += int32(static_cast<const uint8*>(hit) - (storage + pos));
        if (Compare(i, pat, len) == 0) {
            return i;
        }
        ++i;
    }
    return -1;
}

int32 XJRingBuffer::Compare(int32 offset, const void* bytes, int32 len) const
{
    if (!HasStorage()) {
        return -1;
    }
    if (!bytes || len <= 0) {
        return 0;
    }
    if (offset < 0) {
        return -1;
    }
    const int32 size = m_Size.load(std::memory_order_relaxed);
    const int32 used = UsedBytes();
    const uint8* given = static_cast<const uint8*>(bytes);
    // Bytes past the unread data are missing, and a missing byte is below any.
    const int32 available = std::max(0, std::min(len, used - offset));
    int32 pos = available > 0 ? WrapIndex(m_ReadIndex.load(std::memory_order_acquire) + offset, size) : 0;
    for (int32 k = 0; k < available; ++k) {
        const uint8 b = *StorageAt(pos);
        if (b != given[k]) {
            return b < given[k] ? -1 : 1;
        }
        if (++pos == size) {
            pos = 0;
        }
    }
    return available < len ? -1 : 0;
}

void XJRingBuffer::GetTimestamps(XJReadTimestamps& out, int32 offset, int32 count)
{
    out.Clear();
    if (!HasStorage()) {
        return;
    }
    offset = std::max(offset, 0);
    const int64 end = int64(offset) + std::max(count, 0);
    if (!SeekCurrentTimeMarkLocked()) {
        return;
    }
    // Positions count from the read index, continuing past the end of the storage.
    size_t i = m_CurrentMark;
    for (;;) {
        if (i == m_TimeMarks.size()) {
            // More bytes asked for than the list covers: fetch the writer's marks.
            i -= DrainMarksLocked();
            if (i == m_TimeMarks.size()) {
                return;
            }
        }
        const TimeMark& m = m_TimeMarks[i++];
        if (m.IsEmpty()) {
            continue;
        }
        const int32 rel = RelativeToRead(m.GetPosition());
        if (rel >= end) {
            return;
        }
        const int64 from = std::max<int64>(rel, offset);
        const int64 to = std::min<int64>(int64(rel) + m.GetLength(), end);
        if (to > from) {
            out.AddSegment(TimeMark(int32(from), int32(to - from), m.GetTime()));
        }
        if (to >= end) {
            return;
        }
    }
}

void XJRingBuffer::AddTimeMark(int32 position, int32 length, double time)
{
    const int32 size = m_Size.load(std::memory_order_relaxed);
    // A mark never crosses the end of the storage.
    if (!HasStorage() || position < 0 || length <= 0 || position >= size || length > size - position) {
        return;
    }
    XJAutoLock readLock(m_ReadLock);
    DrainMarksLocked();
    const TimeMark mark(position, length, time);
    if (m_TimeMarks.back().CanBeFollowedBy(mark)) {
        m_TimeMarks.push_back(mark);
        m_LastMarkTime = time;
    }
}

void XJRingBuffer::PublishMark(const TimeMark& mark)
{
    const uint32 tail = m_MarkTail.load(std::memory_order_relaxed);
    if (tail - m_MarkHeadSeen >= kMarkQueueSize) {
        m_MarkHeadSeen = m_MarkHead.load(std::memory_order_acquire);
        if (tail - m_MarkHeadSeen >= kMarkQueueSize) {
            // The reader is far behind: empty the queue into the list here.
            XJAutoLock readLock(m_ReadLock);
            DrainMarksLocked();
            m_MarkHeadSeen = m_MarkHead.load(std::memory_order_relaxed);
        }
    }
    m_MarkQueue[tail & (kMarkQueueSize - 1)] = mark;
    m_MarkTail.store(tail + 1, std::memory_order_release);
    m_LastMarkTime = mark.GetTime();
}

size_t XJRingBuffer::DrainMarksLocked()
{
    uint32 head = m_MarkHead.load(std::memory_order_relaxed);
    const uint32 tail = m_MarkTail.load(std::memory_order_acquire);
    if (head == tail) {
        return 0;
    }
    for (; head != tail; ++head) {
        m_TimeMarks.push_back(m_MarkQueue[head & (kMarkQueueSize - 1)]);
    }
    m_MarkHead.store(head, std::memory_order_release);
    // Marks before the current one describe bytes already read.
    const size_t dropped = m_CurrentMark;
    m_TimeMarks.erase(m_TimeMarks.begin(), m_TimeMarks.begin() + std::ptrdiff_t(dropped));
    m_CurrentMark = 0;
    return dropped;
}

void XJRingBuffer::ClearTimeMarks()
{
    ClearTimeMarksLocked();
}

void XJRingBuffer::ClearTimeMarksLocked()
{
    m_TimeMarks.clear();
    m_TimeMarks.emplace_back(0, 0, 0.0);
    m_CurrentMark = 0;
    // Marks still on their way are dropped with the rest.
    const uint32 tail = m_MarkTail.load();
    m_MarkHead.store(tail);
    m_MarkHeadSeen = tail;
    m_LastMarkTime = 0.0;
}

bool XJRingBuffer::SeekCurrentTimeMark()
{
    return SeekCurrentTimeMarkLocked();
}

bool XJRingBuffer::SeekCurrentTimeMarkLocked()
{
    // The writer's queue is looked at only when the list has run out: its
    // marks all come after the ones already here.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = m_CurrentMark; i < m_TimeMarks.size(); ++i) {
            if (!m_TimeMarks[i].IsEmpty()) {
                m_CurrentMark = i;
                return true;
            }
        }
        if (pass == 0) {
            m_CurrentMark = m_TimeMarks.size() - 1;  // all before it were read
            DrainMarksLocked();
        }
    }
    return false;
}

void XJRingBuffer::ConsumeTimeMarks(int32 position, int32 n)
{
    ConsumeTimeMarksLocked(position, n);
}

void XJRingBuffer::ConsumeTimeMarksLocked(int32 p, int32 n)
{
    const int32 size = m_Size.load(std::memory_order_relaxed);
    if (size <= 0) {
        return;
    }
    p %= size;
    if (p < 0) {
        p += size;
    }
    while (n > 0) {
        if (!SeekCurrentTimeMarkLocked()) {
            return;
        }
        TimeMark& m = m_TimeMarks[m_CurrentMark];
        // Bytes without a mark before the current one are skipped; the range
        // may run past the end of the storage (an overwrite drops it whole).
        const int32 gap = WrapIndex(m.GetPosition() - p, size);
        if (gap >= n) {
            return;
        }
        p = m.GetPosition();
        n -= gap;
        m.Consume(p, n);
        if (p >= size) {
            p -= size;
        }
    }
}

std::vector<TimeMark> XJRingBuffer::GetTimeMarks()
{
    XJAutoLock readLock(m_ReadLock);
    DrainMarksLocked();
    return std::vector<TimeMark>(m_TimeMarks.begin(), m_TimeMarks.end());
}
