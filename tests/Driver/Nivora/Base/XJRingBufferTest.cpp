/*
 * Checks the byte ring buffer, its time marks and the timestamp list made from them, first in
 * small buffers whose wraps can be followed by hand, then against a plain queue and between two
 * threads. Bytes go in through Write or through GetWritePointer and CommitWrite, the latter with a
 * receive time; they come out through Read or through GetReadPointer and CommitRead. GetTimestamps
 * has to be called before the bytes are read, as reading consumes their marks. The storage is one
 * byte larger than the capacity, and many expected indices and splits depend on that.
 */
#include "Base/XJRingBuffer.h"
#include "Base/XJString.h"

#include "XJRingBufferStress.h"

#include "Platform/PlatformEvent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Drains the buffer with one Read of the present fill level. When it is empty, &out[0] is still
// valid, as it refers to the string's terminator, and the read asks for 0 bytes.
std::string ReadAll(XJRingBuffer& rb)
{
    std::string out(size_t(rb.BufferFilled()), '\0');
    int32 got = -1;
    EXPECT_EQ(rb.Read(&out[0], int32(out.size()), &got), 0);
    out.resize(size_t(got));
    return out;
}

// Writes with a receive time, the way the sensor core's writer does.
void WriteTimed(XJRingBuffer& rb, const std::string& bytes, double time)
{
    // Bytes that do not fit push out the oldest ones, which moves the read side, so the reader's
    // lock is needed too. The choice is kept in a variable because Unlock must get the same value
    // after the free space has changed.
    const int which = int32(bytes.size()) > rb.FreeBytes() ? XJRingBuffer::kLockBoth : XJRingBuffer::kLockWrite;
    rb.Lock(which);
    size_t at = 0;
    while (at < bytes.size()) {
        int32 count = 0;
        // count is the contiguous room up to the end of the storage at most, so a write that
        // crosses the end takes two rounds and gets two marks with the same time.
        uint8* dest = rb.GetWritePointer(count, true);
        ASSERT_NE(dest, nullptr);
        const int32 m = std::min(count, int32(bytes.size() - at));
        XJRingBuffer::CopyBytes(dest, bytes.data() + at, m);
        ASSERT_EQ(rb.CommitWrite(m, &time), 0);
        at += size_t(m);
    }
    rb.Unlock(which);
}

// Offset and count refer to the unread bytes, with 0 as the next byte to be read. The reference
// time given to the list must come back unchanged, since GetTimestamps only fills in segments.
std::vector<TimeMark> Timestamps(XJRingBuffer& rb, int32 offset, int32 count)
{
    XJReadTimestamps ts(123.0);
    rb.Lock(XJRingBuffer::kLockRead);
    rb.GetTimestamps(ts, offset, count);
    rb.Unlock(XJRingBuffer::kLockRead);
    EXPECT_EQ(ts.GetReferenceTime(), 123.0);
    return ts.Segments();
}

void ExpectSegments(const std::vector<TimeMark>& got, const std::vector<TimeMark>& want)
{
    // Stops on different sizes, so the loop cannot index past the shorter list.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].GetPosition(), want[i].GetPosition());
        EXPECT_EQ(got[i].GetLength(), want[i].GetLength());
        EXPECT_EQ(got[i].GetTime(), want[i].GetTime());
    }
}

}  // namespace

TEST(XJRingBuffer, CreateResizeAndDestroy)
{
    XJRingBuffer rb;
    EXPECT_FALSE(rb.HasStorage());
    EXPECT_EQ(rb.BufferFilled(), 0);
    EXPECT_EQ(rb.Write("a", 1, true), XJRingBuffer::kErrorWrite);
    EXPECT_EQ(rb.Read(nullptr, 1, nullptr), XJRingBuffer::kErrorRead);
    // An unusual start value shows that both pointer calls leave count alone when they return
    // null.
    int32 count = 77;
    EXPECT_EQ(rb.GetWritePointer(count, true), nullptr);
    EXPECT_EQ(rb.GetReadPointer(count), nullptr);
    EXPECT_EQ(count, 77);
    EXPECT_EQ(rb.CommitWrite(0, nullptr), XJRingBuffer::kErrorWrite);
    EXPECT_EQ(rb.CommitRead(0), XJRingBuffer::kErrorRead);
    EXPECT_EQ(rb.Resize(0), 0);  // the present capacity without storage

    EXPECT_EQ(rb.Create(0), XJRingBuffer::kErrorCapacity);
    EXPECT_EQ(rb.Create(-4), XJRingBuffer::kErrorCapacity);
    EXPECT_FALSE(rb.HasStorage());
    EXPECT_FALSE(rb.GetDataEvent().IsCreated());

    ASSERT_EQ(rb.Create(16), 0);
    EXPECT_EQ(rb.Capacity(), 16);
    EXPECT_TRUE(rb.GetDataEvent().IsCreated());
    ASSERT_EQ(rb.Write("abcdef", 6, false), 0);
    // Together with the lost count set below, this gives Resize something to reset: the read index
    // is 2, the write index 6 and 4 bytes are unread.
    ASSERT_EQ(rb.Read(nullptr, 2, nullptr), 0);
    rb.ExchangeLostBytes(5);

    // Same capacity: storage and event stay, the content goes.
    int32 c = 0;
    // The write pointer minus the write index is the start of the storage. After Resize the write
    // index is 0, so the write pointer itself must equal this address.
    uint8* storage = rb.GetWritePointer(c, true) - rb.WriteIndex();
    const Platform::EventHandle event = rb.GetDataEvent().GetHandle();
    EXPECT_EQ(rb.Resize(16), 0);
    EXPECT_EQ(rb.BufferFilled(), 0);
    EXPECT_EQ(rb.ReadIndex(), 0);
    EXPECT_EQ(rb.WriteIndex(), 0);
    EXPECT_EQ(rb.GetLostBytes(), 0);
    EXPECT_EQ(rb.GetWritePointer(c, true), storage);
    EXPECT_EQ(rb.GetDataEvent().GetHandle(), event);
    // The signal serves as a marker: it can be seen after Resize only if the event was not created
    // anew.
    ASSERT_TRUE(rb.GetDataEvent().Set());
    EXPECT_EQ(rb.Resize(16), 0);
    EXPECT_TRUE(rb.GetDataEvent().IsSignalled());  // the same event

    // Another capacity: both are new (the old event's signal is gone with it).
    ASSERT_TRUE(rb.GetDataEvent().Set());
    EXPECT_EQ(rb.Resize(32), 0);
    EXPECT_EQ(rb.Capacity(), 32);
    EXPECT_TRUE(rb.GetDataEvent().IsCreated());
    EXPECT_FALSE(rb.GetDataEvent().IsSignalled());

    // A refused capacity does not keep the old buffer: the 32 bytes are gone, and Create is needed
    // before further use.
    EXPECT_EQ(rb.Resize(-1), XJRingBuffer::kErrorCapacity);
    EXPECT_FALSE(rb.HasStorage());

    ASSERT_EQ(rb.Create(8), 0);
    rb.Destroy();
    EXPECT_FALSE(rb.HasStorage());
    EXPECT_FALSE(rb.GetDataEvent().IsCreated());
    EXPECT_EQ(rb.Capacity(), 0);
}

TEST(XJRingBuffer, OverwriteKeepsTheNewestBytesAndCountsTheLostOnes)
{
    XJRingBuffer rb;
    ASSERT_EQ(rb.Create(4), 0);
    ASSERT_EQ(rb.Write("abc", 3, true), 0);
    ASSERT_EQ(rb.Write("def", 3, true), 0);
    EXPECT_EQ(rb.BufferFilled(), 4);
    // The storage has 5 bytes, so six written bytes leave the write index at 1 and the oldest kept
    // byte, c, at index 2.
    EXPECT_EQ(rb.ReadIndex(), 2);
    EXPECT_EQ(rb.GetLostBytes(), 2);
    // Returns the old count and stores the argument in its place, 0 when none is given, so a
    // reader can fetch and reset in one call.
    EXPECT_EQ(rb.ExchangeLostBytes(), 2);
    EXPECT_EQ(rb.GetLostBytes(), 0);
    EXPECT_EQ(ReadAll(rb), "cdef");

    // More than the capacity in one write: the last 4 bytes stay.
    ASSERT_EQ(rb.Write("0123456789", 10, true), 0);
    EXPECT_EQ(ReadAll(rb), "6789");
    // The buffer was empty before, so the six lost bytes are the first ones of this same write.
    EXPECT_EQ(rb.GetLostBytes(), 6);

    // The same through the writer protocol, with time marks that follow.
    rb.Clear();
    EXPECT_EQ(rb.GetLostBytes(), 0);
    // Both indices are back at 0, so "abc" lies at 0..2. Dropping a and b later cuts its mark down
    // to the single byte c.
    WriteTimed(rb, "abc", 10.0);
    WriteTimed(rb, "def", 20.0);
    EXPECT_EQ(rb.GetLostBytes(), 2);
    // "de" filled the end of the storage, "f" went to its start.
    ExpectSegments(Timestamps(rb, 0, 4), {TimeMark(0, 1, 10.0), TimeMark(1, 2, 20.0), TimeMark(3, 1, 20.0)});
    EXPECT_EQ(ReadAll(rb), "cdef");
}

TEST(XJRingBuffer, WritesWithoutOverwriteStopAtTheFreeSpace)
{
    XJRingBuffer rb;
    ASSERT_EQ(rb.Create(4), 0);
    ASSERT_EQ(rb.Write("abcd", 4, false), 0);
    int32 count = -1;
    // A full buffer still gives a pointer, but with a count of 0; null is kept for a buffer
    // without storage.
    EXPECT_NE(rb.GetWritePointer(count, false), nullptr);
    EXPECT_EQ(count, 0);

    ASSERT_EQ(rb.Read(nullptr, 2, nullptr), 0);  // null dest drops bytes
    // Two bytes are free, so x and y are stored and only z is refused. The error does not mean
    // that nothing was written.
    EXPECT_EQ(rb.Write("xyz", 3, false), XJRingBuffer::kErrorWrite);
    EXPECT_EQ(rb.BufferFilled(), 4);
    EXPECT_EQ(rb.GetLostBytes(), 0);
    EXPECT_EQ(ReadAll(rb), "cdxy");

    // A length above the whole capacity is refused outright: unlike "xyz" above, not even the part
    // that would fit is stored.
    EXPECT_EQ(rb.Write("12345", 5, false), XJRingBuffer::kErrorWrite);
    EXPECT_EQ(rb.BufferFilled(), 0);
    EXPECT_EQ(rb.Write("x", -1, false), XJRingBuffer::kErrorWrite);

    // A null source reserves bytes.
    EXPECT_EQ(rb.Write(nullptr, 3, false), 0);
    EXPECT_EQ(rb.BufferFilled(), 3);

    // Commits larger than the contiguous piece are refused.
    rb.Clear();
    // Five bytes would fit the storage but would bring the write index round to the read index,
    // which means empty; 4 is the most that can be committed.
    EXPECT_EQ(rb.CommitWrite(5, nullptr), XJRingBuffer::kErrorWrite);
    EXPECT_EQ(rb.CommitWrite(-1, nullptr), XJRingBuffer::kErrorWrite);
    EXPECT_EQ(rb.CommitWrite(4, nullptr), 0);
}

TEST(XJRingBuffer, EveryCommittedWriteSetsTheDataEvent)
{
    XJRingBuffer rb;
    ASSERT_EQ(rb.Create(8), 0);
    XJEvent& ev = rb.GetDataEvent();
    // A time-out of 0 polls the event without blocking; before the first write it must not be
    // signalled.
    EXPECT_EQ(ev.Wait(0), Platform::kWaitTimeout);
    ASSERT_EQ(rb.Write("ab", 2, false), 0);
    EXPECT_EQ(ev.Wait(0), Platform::kWaitObject0);
    EXPECT_EQ(ev.Wait(0), Platform::kWaitTimeout);  // auto reset
    const double t = 5.0;
    int32 count = 0;
    rb.GetWritePointer(count, false);
    // The two-step way does not pass through Write, so the commit has to set the event by itself.
    ASSERT_EQ(rb.CommitWrite(1, &t), 0);
    EXPECT_EQ(ev.Wait(0), Platform::kWaitObject0);
}

TEST(XJRingBuffer, ReadPointerAndCommitReadWorkInContiguousPieces)
{
    XJRingBuffer rb;
    ASSERT_EQ(rb.Create(5), 0);
    ASSERT_EQ(rb.Write("abcd", 4, false), 0);
    ASSERT_EQ(rb.Read(nullptr, 3, nullptr), 0);
    ASSERT_EQ(rb.Write("efgh", 4, false), 0);  // wraps: "ef" at the end, "gh" at 0

    rb.Lock(XJRingBuffer::kLockRead);
    int32 count = 0;
    const uint8* p = rb.GetReadPointer(count);
    // The storage has 6 bytes and the read index is 3, so d, e and f lie in one piece and g and h
    // need a second call.
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 3), "def");
    // Five bytes are unread, but only 3 of them lie before the end. The refused commit moves
    // nothing, so the commit of 3 that follows still fits.
    EXPECT_EQ(rb.CommitRead(4), XJRingBuffer::kErrorRead);
    EXPECT_EQ(rb.CommitRead(3), 0);
    p = rb.GetReadPointer(count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 2), "gh");
    rb.Unlock(XJRingBuffer::kLockRead);

    int32 got = -1;
    char out[8] = {};
    // Asking for more than there is counts as success; got tells how many bytes really came.
    EXPECT_EQ(rb.Read(out, 8, &got), 0);
    EXPECT_EQ(got, 2);
    EXPECT_EQ(rb.Read(out, 8, &got), 0);
    EXPECT_EQ(got, 0);
    // A negative length reads nothing and returns 0, whereas Write answers it with an error.
    EXPECT_EQ(rb.Read(out, -3, nullptr), 0);
}

TEST(XJRingBuffer, PeekCopiesWithoutConsuming)
{
    XJRingBuffer rb;
    ASSERT_EQ(rb.Create(6), 0);
    ASSERT_EQ(rb.Write("xxxx", 4, false), 0);
    ASSERT_EQ(rb.Read(nullptr, 4, nullptr), 0);
    ASSERT_EQ(rb.Write("abcde", 5, false), 0);  // wraps after "abc"

    // Offsets count from the next unread byte, and n is cut to what is there. An offset of -1 asks
    // for the newest n bytes instead: n = 2 gives "de" and n = 9 gives all five. An offset of 5 or
    // more lies behind the content and gives no bytes, but no error either.
    struct Case {
        int32 offset;
        int32 n;
        const char* bytes;
    } cases[] = {
        {0, 5, "abcde"}, {0, 9, "abcde"}, {3, 4, "de"}, {-1, 2, "de"}, {-1, 9, "abcde"},
        {1, 3, "bcd"},   {5, 1, ""},      {7, 1, ""},   {0, -2, ""},   {2, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + "/" + std::to_string(c.n));
        char out[16] = {};
        int32 count = -1;
        EXPECT_EQ(rb.Peek(out, c.offset, c.n, &count), 0);
        EXPECT_EQ(count, int32(std::strlen(c.bytes)));
        EXPECT_EQ(std::string(out, size_t(std::max(count, 0))), c.bytes);
    }
    int32 count = -1;
    // Without a destination the call still tells how many bytes it would have copied.
    EXPECT_EQ(rb.Peek(nullptr, 0, 3, &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(rb.BufferFilled(), 5);

    XJRingBuffer none;
    EXPECT_EQ(none.Peek(nullptr, 0, 1, &count), XJRingBuffer::kErrorRead);
    // Here the count is set to 0 along with the error, so the 3 from the call before does not
    // survive.
    EXPECT_EQ(count, 0);
}

TEST(XJRingBuffer, FindAndCompareSeeTheUnreadBytesAcrossTheEnd)
{
    XJRingBuffer rb;
    ASSERT_EQ(rb.Create(8), 0);
    ASSERT_EQ(rb.Write("------", 6, false), 0);
    ASSERT_EQ(rb.Read(nullptr, 6, nullptr), 0);
    // The literal is split because a hex escape takes in all hex digits that follow it; written
    // together, \xff and the letters "abab" would be read as one number.
    ASSERT_EQ(rb.Write("\x01\xff"
                       "abab\x7f",
                       7, false),
              0);  // wraps after 3 bytes

    // The "ab" at offset 2 has its a in the last byte of the storage and its b in the first, so
    // the search must join both pieces. A negative start is taken as 0. An empty pattern, one
    // longer than the content and a start behind the content all give -1.
    struct FindCase {
        const char* pattern;
        int32 len;
        int32 offset;
        int32 found;
    } finds[] = {
        {"ab", 2, 0, 2},
        {"ab", 2, 3, 4},
        {"ab", 2, -5, 2},
        {"ba", 2, 0, 3},
        {"\xff"
         "a",
         2, 0, 1},
        {"b\x7f", 2, 0, 5},
        {"abc", 3, 0, -1},
        {"\x7f", 1, 7, -1},
        {"\x01\xff"
         "abab\x7f",
         7, 0, 0},
        {"\x01\xff"
         "abab\x7f"
         "x",
         8, 0, -1},
        {"a", 0, 0, -1},
    };
    rb.Lock(XJRingBuffer::kLockRead);
    for (const FindCase& f : finds) {
        SCOPED_TRACE(std::string(f.pattern) + "@" + std::to_string(f.offset));
        EXPECT_EQ(rb.Find(f.pattern, f.len, f.offset), f.found);
    }
    EXPECT_EQ(rb.Find(nullptr, 2, 0), -1);

    // The sign tells how the buffer stands to the given bytes: "abab" is below "abac" and above
    // "abaa". If the content ends first, it counts as smaller: one byte is left at offset 6, so 7f
    // against 7f 00 gives -1. Offsets outside the content give -1 too, and a length of 0 gives 0.
    struct CompareCase {
        int32 offset;
        const char* bytes;
        int32 len;
        int32 result;
    } compares[] = {
        {0, "\x01\xff", 2, 0},
        {1, "\xfe", 1, 1},
        {1,
         "\xff"
         "b",
         2, -1},
        {2, "abab", 4, 0},
        {2, "abac", 4, -1},
        {2, "abaa", 4, 1},
        {6, "\x7f", 1, 0},
        {6, "\x7f\x00", 2, -1},
        {9, "a", 1, -1},
        {0, "x", 0, 0},
        {-1, "a", 1, -1},
    };
    for (const CompareCase& c : compares) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(rb.Compare(c.offset, c.bytes, c.len), c.result);
    }
    // Null bytes count as equal here, whereas Find treats null as not found.
    EXPECT_EQ(rb.Compare(0, nullptr, 3), 0);
    rb.Unlock(XJRingBuffer::kLockRead);

    XJRingBuffer none;
    EXPECT_EQ(none.Find("a", 1, 0), -1);
    EXPECT_EQ(none.Compare(0, "a", 1), -1);
}

// Copies of sizes on either side of 4 and 8 KiB (where the C library's
// copy turns to a string move, by processor), from odd addresses, and
// through the ring across the end of its storage (each piece on its own).
TEST(XJRingBuffer, CopiesArriveWholeAcrossTheEnd)
{
    constexpr int32 kBlock = 4096;
    const int32 sizes[] = {0, 1, kBlock - 1, kBlock, kBlock + 1, 2 * kBlock - 1, 2 * kBlock, 2 * kBlock + 3};
    std::vector<uint8> src(3 * kBlock + 16);
    for (size_t i = 0; i < src.size(); ++i) {
        src[i] = RingStress::StreamByte(int64(i));
    }
    for (int32 n : sizes) {
        SCOPED_TRACE(n);
        std::vector<uint8> dst(src.size(), 0xEE);
        // The two offsets differ, so source and destination are not aligned alike. The bytes of
        // 0xEE around the target show whether the copy went too far on either side.
        XJRingBuffer::CopyBytes(dst.data() + 3, src.data() + 1, n);
        EXPECT_TRUE(std::equal(src.begin() + 1, src.begin() + 1 + n, dst.begin() + 3));
        // Nothing past the end is touched.
        EXPECT_TRUE(std::all_of(dst.begin() + 3 + n, dst.end(), [](uint8 b) { return b == 0xEE; }));
        EXPECT_TRUE(std::all_of(dst.begin(), dst.begin() + 3, [](uint8 b) { return b == 0xEE; }));
    }
    // Capacity of two blocks and a little: writes and reads start at offsets
    // that put the end of the storage inside, before and after a block.
    const int32 capacity = 2 * kBlock + 5;
    // With a storage of 8198 bytes, start 8196 leaves 2 bytes before the end, so a copy of 4096
    // splits into 2 and 4094. Start 4101 leaves 4097 bytes, one more than a block.
    const int32 starts[] = {0, 1, kBlock - 2, kBlock, capacity - kBlock, capacity - 1};
    for (int32 start : starts) {
        for (int32 n : sizes) {
            if (n == 0 || n > capacity) {
                continue;
            }
            // Packs both loop values into one number: start 4096 with n 8195 shows as 409608195.
            SCOPED_TRACE(start * 100000 + n);
            XJRingBuffer rb;
            ASSERT_EQ(rb.Create(capacity), 0);
            // The extra byte keeps the vector non-empty for start 0; data() of an empty vector may
            // be null, which Write and Read treat in a special way.
            std::vector<uint8> skip(static_cast<size_t>(start) + 1);
            ASSERT_EQ(rb.Write(skip.data(), start, false), 0);
            int32 got = 0;
            ASSERT_EQ(rb.Read(skip.data(), start, &got), 0);
            ASSERT_EQ(got, start);
            // The writer's way of the core, then a plain Write, each read back whole.
            WriteTimed(rb, std::string(src.begin(), src.begin() + n), 1.0);
            std::vector<uint8> out(static_cast<size_t>(n));
            ASSERT_EQ(rb.Read(out.data(), n, &got), 0);
            ASSERT_EQ(got, n);
            EXPECT_TRUE(std::equal(out.begin(), out.end(), src.begin()));
            // Taking the source from offset 5 gives other bytes than the first round, so leftovers
            // of that round cannot pass. The write also starts n bytes further on and splits at
            // another place.
            ASSERT_EQ(rb.Write(src.data() + 5, n, false), 0);
            std::fill(out.begin(), out.end(), 0);
            ASSERT_EQ(rb.Read(out.data(), n, &got), 0);
            ASSERT_EQ(got, n);
            EXPECT_TRUE(std::equal(out.begin(), out.end(), src.begin() + 5));
            EXPECT_EQ(rb.BufferFilled(), 0);
        }
    }
}

TEST(XJRingBuffer, WrappingWriteGetsAMarkPerPieceAndReadsConsumeThem)
{
    XJRingBuffer rb;
    ASSERT_EQ(rb.Create(8), 0);  // storage of 9 bytes
    WriteTimed(rb, "012345", 100.0);
    ASSERT_EQ(rb.Read(nullptr, 6, nullptr), 0);
    WriteTimed(rb, "abcde", 200.0);  // 3 bytes at 6..8, 2 at 0..1
    // The mark of the bytes read stays, empty, until this append dropped
    // what lay before it.
    const std::vector<TimeMark> marks = rb.GetTimeMarks();
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_TRUE(marks[0].IsEmpty());
    EXPECT_EQ(marks[1].GetPosition(), 6);
    EXPECT_EQ(marks[1].GetLength(), 3);
    EXPECT_EQ(marks[2].GetPosition(), 0);
    EXPECT_EQ(marks[2].GetLength(), 2);
    // Marks hold storage indices, segments hold offsets from the read position: 6..8 turns into
    // 0..2 and 0..1 into 3..4.
    ExpectSegments(Timestamps(rb, 0, 5), {TimeMark(0, 3, 200.0), TimeMark(3, 2, 200.0)});
    // The positions still count from the read position, not from the requested offset. Two bytes
    // from offset 2 take one byte from each mark.
    ExpectSegments(Timestamps(rb, 2, 2), {TimeMark(2, 1, 200.0), TimeMark(3, 1, 200.0)});

    WriteTimed(rb, "fg", 300.0);
    ExpectSegments(Timestamps(rb, 0, 100), {TimeMark(0, 3, 200.0), TimeMark(3, 2, 200.0), TimeMark(5, 2, 300.0)});
    // Four bytes use up the 3-byte mark and one byte of the next, which leaves e with time 200 in
    // front of "fg".
    ASSERT_EQ(rb.Read(nullptr, 4, nullptr), 0);
    ExpectSegments(Timestamps(rb, 0, 3), {TimeMark(0, 1, 200.0), TimeMark(1, 2, 300.0)});
    ExpectSegments(Timestamps(rb, 1, 0), {});
    EXPECT_EQ(ReadAll(rb), "efg");
    ExpectSegments(Timestamps(rb, 0, 10), {});

    // Marks that were read are dropped by the next commit with a time.
    WriteTimed(rb, "h", 400.0);
    const std::vector<TimeMark> left = rb.GetTimeMarks();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_TRUE(left[0].IsEmpty());
    EXPECT_EQ(left[1].GetTime(), 400.0);
}

TEST(XJRingBuffer, MarksThatCannotFollowLeaveBytesWithoutTime)
{
    XJRingBuffer rb;
    ASSERT_EQ(rb.Create(16), 0);
    WriteTimed(rb, "aaa", 50.0);
    WriteTimed(rb, "bb", 40.0);  // earlier: no mark
    WriteTimed(rb, "ccc", 60.0);
    // The later block keeps its time behind the gap.
    ExpectSegments(Timestamps(rb, 0, 8), {TimeMark(0, 3, 50.0), TimeMark(5, 3, 60.0)});

    XJReadTimestamps ts;
    rb.Lock(XJRingBuffer::kLockRead);
    rb.GetTimestamps(ts, 0, 8);
    rb.Unlock(XJRingBuffer::kLockRead);
    // The queries go upwards because the list's cursor only moves forward. Offsets 3 and 4 belong
    // to "bb", which has no mark, and give 0.
    EXPECT_EQ(ts.GetTime(1), 50.0);
    EXPECT_EQ(ts.GetTime(3), 0.0);
    EXPECT_EQ(ts.GetTime(4), 0.0);
    int32 offset = -1;
    EXPECT_EQ(ts.GetTime(6, &offset), 60.0);
    EXPECT_EQ(offset, 1);

    // Reading through the gap consumes the mark behind it as well.
    ASSERT_EQ(rb.Read(nullptr, 6, nullptr), 0);
    // The six bytes read were "aaa", "bb" and the first c, so two bytes of the last mark are left.
    ExpectSegments(Timestamps(rb, 0, 8), {TimeMark(0, 2, 60.0)});

    // Untimed writes in between: later marks still follow in ring order.
    ASSERT_EQ(rb.Read(nullptr, 2, nullptr), 0);     // read index 8
    ASSERT_EQ(rb.Write("uuuuuuuuu", 9, false), 0);  // 8..16 and 0
    WriteTimed(rb, "tt", 70.0);                     // at 1..2
    // The nine untimed bytes give no segment of their own; they show only in the start offset of
    // 9.
    ExpectSegments(Timestamps(rb, 0, 11), {TimeMark(9, 2, 70.0)});

    // Explicit marks obey the same rule and never cross the end.
    rb.Clear();
    // These positions are storage indices, and the call does not need bytes to be there. The
    // storage has 17 bytes, so a mark from 15 with length 4 would end at 19 and is not taken.
    rb.AddTimeMark(0, 4, 10.0);
    rb.AddTimeMark(2, 4, 20.0);   // overlaps
    rb.AddTimeMark(4, 2, 5.0);    // earlier
    rb.AddTimeMark(15, 4, 30.0);  // crosses the end
    // Accepted, as it starts where the first mark ends and is later. The refused marks in between
    // have not moved the end of the list.
    rb.AddTimeMark(4, 2, 20.0);
    const std::vector<TimeMark> marks = rb.GetTimeMarks();  // after the empty start mark
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[1].GetPosition(), 0);
    EXPECT_EQ(marks[2].GetPosition(), 4);
    EXPECT_EQ(marks[2].GetTime(), 20.0);
}

TEST(XJRingBuffer, OverwriteAcrossTheEndDropsTheMarksOfTheLostBytes)
{
    XJRingBuffer rb;
    ASSERT_EQ(rb.Create(4), 0);  // storage of 5 bytes
    WriteTimed(rb, "xyz", 1.0);
    ASSERT_EQ(rb.Read(nullptr, 3, nullptr), 0);  // read index 3
    WriteTimed(rb, "ab", 2.0);                   // 3..4
    WriteTimed(rb, "cd", 3.0);                   // 0..1, full
    WriteTimed(rb, "efg", 4.0);                  // drops "abc" across the end
    EXPECT_EQ(rb.GetLostBytes(), 3);
    // Of "cd" only the d is left. "efg" fits into 2..4 without crossing the end, so it has a
    // single mark.
    ExpectSegments(Timestamps(rb, 0, 4), {TimeMark(0, 1, 3.0), TimeMark(1, 3, 4.0)});
    EXPECT_EQ(ReadAll(rb), "defg");
}

TEST(XJRingBuffer, ManyMarksWaitingForTheReaderKeepTheirTimes)
{
    // More commits than the writer-to-reader mark queue holds, none read yet.
    XJRingBuffer rb;
    // The 6000 bytes written first stay below the end of the storage, so no write is split and the
    // segment count equals the number of writes.
    ASSERT_EQ(rb.Create(8000), 0);
    for (int i = 0; i < 3000; ++i) {
        WriteTimed(rb, std::string(2, char('a' + i % 26)), 1000.0 + i);
    }
    XJReadTimestamps ts;
    rb.Lock(XJRingBuffer::kLockRead);
    rb.GetTimestamps(ts, 0, 6000);
    rb.Unlock(XJRingBuffer::kLockRead);
    ASSERT_EQ(ts.GetSegmentCount(), 3000);
    for (int i = 0; i < 3000; i += 499) {
        // Offset 2 * i + 1 is the second byte of write i, which must still carry that write's
        // time.
        EXPECT_EQ(ts.GetTime(2 * i + 1), 1000.0 + i);
    }
    // An odd count ends inside a write: 4001 bytes are 2000 whole writes and the first byte of the
    // next, whose time is 1000 + 2000.
    ASSERT_EQ(rb.Read(nullptr, 4001, nullptr), 0);
    ExpectSegments(Timestamps(rb, 0, 3), {TimeMark(0, 1, 3000.0), TimeMark(1, 2, 3001.0)});

    // Overwriting with many marks on their way drops the right ones.
    for (int i = 0; i < 4000; ++i) {
        WriteTimed(rb, "xyz", 5000.0 + i);
    }
    EXPECT_EQ(rb.BufferFilled(), 8000);
    // 12000 new bytes go into room for 8000, so the earlier content and the first new writes are
    // gone. The last write has time 5000 + 3999.
    const std::vector<TimeMark> segs = Timestamps(rb, 0, 8000);
    ASSERT_FALSE(segs.empty());
    EXPECT_EQ(segs.front().GetPosition(), 0);
    EXPECT_EQ(segs.back().GetEnd(), 8000);
    EXPECT_EQ(segs.back().GetTime(), 8999.0);
    int32 covered = 0;
    for (const TimeMark& m : segs) {
        covered += m.GetLength();
    }
    // The lengths add up to the fill level, so no byte has lost its time, not even where a write
    // was split at the end.
    EXPECT_EQ(covered, 8000);
}

TEST(XJRingBuffer, ClearEmptiesAndResetsTheMarks)
{
    XJRingBuffer rb;
    ASSERT_EQ(rb.Create(4), 0);
    WriteTimed(rb, "abc", 1.0);
    WriteTimed(rb, "def", 2.0);
    rb.Clear();
    EXPECT_EQ(rb.BufferFilled(), 0);
    EXPECT_EQ(rb.GetLostBytes(), 0);
    EXPECT_EQ(rb.ReadIndex(), 0);
    EXPECT_EQ(rb.WriteIndex(), 0);
    const std::vector<TimeMark> marks = rb.GetTimeMarks();
    // One empty mark remains as the start of the list; it holds no bytes, so there is no current
    // mark to seek.
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_TRUE(marks[0].IsEmpty());
    EXPECT_FALSE(rb.SeekCurrentTimeMark());
    WriteTimed(rb, "gh", 0.5);  // times may start over after a clear
    ExpectSegments(Timestamps(rb, 0, 2), {TimeMark(0, 2, 0.5)});
}

TEST(TimeMark, Operations)
{
    // Covers positions 10 to 14; the end, 15, is no longer part of it.
    TimeMark m(10, 5, 7.5);
    int32 off = 0;
    EXPECT_TRUE(m.Contains(10, &off));
    EXPECT_EQ(off, 0);
    EXPECT_TRUE(m.Contains(14, &off));
    EXPECT_EQ(off, 4);
    EXPECT_FALSE(m.Contains(15, &off));
    EXPECT_FALSE(m.Contains(9, nullptr));
    EXPECT_TRUE(m.StartsAt(10));
    EXPECT_FALSE(m.IsEmpty());

    // A following mark may start right at the end and may have the same time. Position 14 would
    // overlap, and time 7.0 would be earlier. Position 0 is accepted although it is lower, because
    // the ring goes on there after its end.
    EXPECT_TRUE(m.CanBeFollowedBy(TimeMark(15, 1, 7.5)));
    EXPECT_FALSE(m.CanBeFollowedBy(TimeMark(14, 1, 8.0)));
    EXPECT_FALSE(m.CanBeFollowedBy(TimeMark(20, 1, 7.0)));
    EXPECT_TRUE(m.CanBeFollowedBy(TimeMark(0, 1, 8.0)));

    int32 p = 9;
    int32 n = 2;
    EXPECT_FALSE(m.Consume(p, n));  // does not start at 9
    EXPECT_EQ(p, 9);
    p = 10;
    // Takes bytes from the front of the mark and moves p and n along with it: 2 bytes turn 10[5]
    // into 12[3].
    EXPECT_FALSE(m.Consume(p, n));
    EXPECT_EQ(m.GetPosition(), 12);
    EXPECT_EQ(m.GetLength(), 3);
    EXPECT_EQ(p, 12);
    EXPECT_EQ(n, 0);
    n = 10;
    // Only 3 bytes are left for the 10 wanted, so the mark becomes empty and true is returned; p
    // at 15 and n at 7 are ready for the next mark.
    EXPECT_TRUE(m.Consume(p, n));
    EXPECT_EQ(p, 15);
    EXPECT_EQ(n, 7);
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_TRUE(m.CanBeFollowedBy(TimeMark(3, 1, 8.0)));  // an empty mark fixes no position

    TimeMark c(0, 10, 1.0);
    p = 4;
    int32 remaining = 3;
    // Cuts the mark down to what lies from p on, at most remaining bytes, and moves both variables
    // forward. Of 0..9 the bytes 4..6 stay.
    EXPECT_EQ(c.ClipFrom(p, remaining), 3);
    EXPECT_EQ(c.GetPosition(), 4);
    EXPECT_EQ(c.GetLength(), 3);
    EXPECT_EQ(p, 7);
    EXPECT_EQ(remaining, 0);
    TimeMark d(0, 10, 1.0);
    p = 8;
    remaining = 5;
    // From 8 the mark has only 2 of the 5 bytes, so 3 remain to be taken from a later mark.
    EXPECT_EQ(d.ClipFrom(p, remaining), 2);
    EXPECT_EQ(remaining, 3);

    // Both shifts subtract: position 4 less 4 is 0, and time 1.0 less 0.25 is the 0.75 that
    // ShiftTime returns.
    c.ShiftPosition(4);
    EXPECT_EQ(c.GetPosition(), 0);
    EXPECT_EQ(c.ShiftTime(0.25), 0.75);

    EXPECT_STREQ(TimeMark(12, 34, 56.789).ToString().c_str(), "12[34], 56.789");
    // A time in milliseconds since 1970 must come out with all its digits and three decimals, not
    // in exponent form.
    EXPECT_STREQ(TimeMark(-3, 0, 1.6e12 + 0.25).ToString().c_str(), "-3[0], 1600000000000.250");
}

TEST(XJReadTimestamps, GetTimeMovesTheCursorForward)
{
    XJReadTimestamps ts;
    ts.AddSegment(TimeMark(0, 4, 10.0));
    ts.AddSegment(TimeMark(4, 4, 20.0));
    ts.AddSegment(TimeMark(10, 2, 30.0));
    int32 off = -1;
    EXPECT_EQ(ts.GetTime(5, &off), 20.0);
    EXPECT_EQ(off, 1);
    EXPECT_EQ(ts.GetCursor(), 1);
    EXPECT_EQ(ts.GetTime(1), 0.0);  // behind the cursor
    EXPECT_EQ(ts.GetTime(9), 0.0);  // in the gap
    EXPECT_EQ(ts.GetTime(11, &off), 30.0);
    EXPECT_EQ(off, 1);
    // Past the last segment the cursor ends at 3, the segment count; going back needs a Clear.
    EXPECT_EQ(ts.GetTime(12), 0.0);
    EXPECT_EQ(ts.GetCursor(), 3);
    ts.Clear();
    EXPECT_EQ(ts.GetCursor(), 0);
    EXPECT_EQ(ts.GetSegmentCount(), 0);

    ts.AddSegment(TimeMark(0, 10, 100.0));
    ts.AddSegment(TimeMark(10, 4, 100.0));
    // Moves each time back by the segment's length times the time per byte: 100 - 10 * 0.5 is 95
    // and 100 - 4 * 0.5 is 98.
    ts.ShiftToSegmentStart(0.5);
    EXPECT_EQ(ts.GetSegment(0).GetTime(), 95.0);
    EXPECT_EQ(ts.GetSegment(1).GetTime(), 98.0);
}

TEST(XJReadTimestamps, InterpolatedTimesLieBetweenReferenceAndSegmentTime)
{
    struct Case {
        double reference;
        int32 position;
        int32 valueSize;
        double expected;
    } cases[] = {
        // Segment [0, 16) at 200; values of 4 bytes: 4 values, f = k / 4.
        {100.0, 0, 4, 100.0},   {100.0, 4, 4, 125.0}, {100.0, 9, 4, 150.0},  // offset 9 is still the third value
        {100.0, 15, 4, 175.0},  {0.0, 9, 4, 200.0},                          // no reference: the segment's time
        {100.0, 15, 32, 100.0},                                              // no whole value in the segment
        {100.0, 3, 0, 118.75},                                               // value size below 1 counts bytes
        {100.0, 20, 4, 0.0},                                                 // no segment
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.position) + "/" + std::to_string(c.valueSize));
        XJReadTimestamps ts(c.reference);
        ts.AddSegment(TimeMark(0, 16, 200.0));
        double seg = -1.0;
        // The expected time is reference + (segment time - reference) * k / count, with k the
        // whole values before the position. Offset 9 with 4-byte values gives k = 2 of 4, so 100 +
        // 100 * 2 / 4 = 150.
        EXPECT_DOUBLE_EQ(ts.GetInterpolatedTime(c.position, c.valueSize, &seg), c.expected);
        EXPECT_EQ(seg, c.position < 16 ? 200.0 : 0.0);
        EXPECT_EQ(ts.GetReferenceTime(), c.reference);
    }
    XJReadTimestamps zero(100.0);
    zero.AddSegment(TimeMark(0, 8, 0.0));
    // A segment time of 0 means no time, so nothing is interpolated; the formula would have given
    // 50 here.
    EXPECT_EQ(zero.GetInterpolatedTime(4, 4, nullptr), 0.0);
}

TEST(XJReadTimestamps, SmoothedTimesStepByThePeriodUntilASegmentArrivesLate)
{
    XJReadTimestamps ts;
    ts.AddSegment(TimeMark(0, 8, 1000.0));   // 4 values of 2 bytes
    ts.AddSegment(TimeMark(8, 4, 1005.0));   // on time: 1003 + 1 is the next step
    ts.AddSegment(TimeMark(12, 4, 1010.0));  // more than 3 ms after 1005
    ts.AddSegment(TimeMark(16, 2, 0.0));

    // The step is 1 ms per value. At offset 8 the segment says 1005, close enough to the next
    // step, so 1004 is kept. At offset 12 the step would give 1006 but the segment says 1010, so
    // the series jumps there and goes on from it.
    const double expected[] = {1000.0, 1001.0, 1002.0, 1003.0, 1004.0, 1005.0, 1010.0, 1011.0};
    for (int32 i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(ts.GetSmoothedTime(i * 2, 1000.0, 2), expected[i]);
        // The list keeps the last result as its reference time, and the next call steps on from
        // it. The values must therefore be asked for in order, once each.
        EXPECT_DOUBLE_EQ(ts.GetReferenceTime(), expected[i]);
    }
    EXPECT_EQ(ts.GetSmoothedTime(16, 1000.0, 2), 0.0);  // segment without time
    EXPECT_EQ(ts.GetSmoothedTime(40, 1000.0, 2), 0.0);  // no segment
    // The two failed queries have not disturbed the series.
    EXPECT_DOUBLE_EQ(ts.GetReferenceTime(), 1011.0);

    XJReadTimestamps plain(500.0);
    plain.AddSegment(TimeMark(0, 4, 900.0));
    // Without a rate there is no step: the segment's own time is returned and the reference stays
    // as it was.
    EXPECT_EQ(plain.GetSmoothedTime(2, 0.0, 2), 900.0);
    EXPECT_EQ(plain.GetReferenceTime(), 500.0);
}

TEST(XJRingBuffer, OneWriterOneReaderDeliverEveryByteWithItsTime)
{
    // 8 MiB through 4096 bytes takes the indices round the storage about 2000 times. This writer
    // waits for room, so not a single byte may be lost.
    const RingStress::Result r = RingStress::Run(4096, 8 << 20, 3000, false, 7u);
    EXPECT_EQ(r.read, 8 << 20);
    EXPECT_EQ(r.lost, 0);
    EXPECT_EQ(r.badBytes, 0);
    EXPECT_EQ(r.badTimes, 0);
    EXPECT_EQ(r.untimedBytes, 0);
}

TEST(XJRingBuffer, OverwritingWriterLosesOnlyCountedBytesAndKeepsTheOrder)
{
    const RingStress::Result r = RingStress::Run(1024, 4 << 20, 700, true, 11u);
    // How much is dropped depends on how the threads run, so only the sum is fixed. The byte check
    // uses that count too: the stream offset is the bytes read plus those lost, so a wrong count
    // would show up as bad bytes.
    EXPECT_EQ(r.read + r.lost, 4 << 20);
    EXPECT_GT(r.read, 0);
    EXPECT_EQ(r.badBytes, 0);
    EXPECT_EQ(r.badTimes, 0);
    EXPECT_EQ(r.untimedBytes, 0);
}

// Reads, zero-copy reads, writes with and without overwrite and clears in a
// fixed pseudo-random order, each checked against a plain byte queue: what
// either side remembers of the other's index must never let it read a byte
// twice, skip one, or miss an overflow.
TEST(XJRingBuffer, MixedOperationsMatchAPlainQueue)
{
    constexpr int32 kCapacity = 97;
    XJRingBuffer rb;
    ASSERT_EQ(rb.Create(kCapacity), 0);
    std::deque<uint8> model;
    int32 modelLost = 0;
    uint32 seed = 12345;
    auto next = [&seed](uint32 range) {
        // The unsigned product wraps by definition, so the sequence is the same in each run. The
        // low bits of such a generator repeat quickly, hence the shift by 8.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    // Counts through 256 values, more than the 97 bytes the buffer holds, so no two bytes stored
    // together are equal and a slip by one position is noticed.
    uint8 value = 0;
    for (int step = 0; step < 20000; ++step) {
        SCOPED_TRACE(step);
        // Out of ten values two write with overwrite, two write without, three read, two read in
        // place, and the last clears in one case of eight.
        const uint32 op = next(10);
        if (op < 4) {
            const bool overwrite = op < 2;
            // Overwriting writes reach 193 bytes, about twice the capacity. The others stay at 47
            // or less, so they can be refused for lack of room but not for exceeding the capacity.
            const int32 n = int32(next(overwrite ? 2 * kCapacity : kCapacity / 2));
            std::vector<uint8> bytes(static_cast<size_t>(n));
            for (uint8& b : bytes) {
                b = value++;
            }
            // Worked out before the write, so that Lock and Unlock choose the same locks.
            const bool fits = n <= kCapacity - int32(model.size());
            rb.Lock(overwrite && !fits ? XJRingBuffer::kLockBoth : XJRingBuffer::kLockWrite);
            const int32 result = rb.Write(bytes.data(), n, overwrite);
            rb.Unlock(overwrite && !fits ? XJRingBuffer::kLockBoth : XJRingBuffer::kLockWrite);
            if (overwrite || fits) {
                ASSERT_EQ(result, 0);
                model.insert(model.end(), bytes.begin(), bytes.end());
                // A write longer than the capacity also drops its own first bytes here, and these
                // count as lost too.
                while (int32(model.size()) > kCapacity) {
                    model.pop_front();
                    ++modelLost;
                }
            } else {
                // Without overwrite the free space is filled, the rest refused.
                ASSERT_EQ(result, XJRingBuffer::kErrorWrite);
                const int32 taken = kCapacity - int32(model.size());
                model.insert(model.end(), bytes.begin(), bytes.begin() + taken);
            }
        } else if (op < 7) {
            const int32 n = int32(next(kCapacity));
            std::vector<uint8> out(static_cast<size_t>(n));
            int32 got = -1;
            rb.Lock(XJRingBuffer::kLockRead);
            ASSERT_EQ(rb.Read(out.data(), n, &got), 0);
            rb.Unlock(XJRingBuffer::kLockRead);
            ASSERT_EQ(got, std::min(n, int32(model.size())));
            for (int32 i = 0; i < got; ++i) {
                ASSERT_EQ(out[size_t(i)], model.front());
                model.pop_front();
            }
        } else if (op < 9) {
            rb.Lock(XJRingBuffer::kLockRead);
            int32 count = 0;
            const uint8* p = rb.GetReadPointer(count);
            ASSERT_NE(p, nullptr);
            // count covers only the piece before the end of the storage, so n may leave bytes
            // unread; n = count is included to reach the wrap itself.
            const int32 n = count > 0 ? int32(next(uint32(count) + 1)) : 0;
            for (int32 i = 0; i < n; ++i) {
                ASSERT_EQ(p[i], model[size_t(i)]);
            }
            ASSERT_EQ(rb.CommitRead(n), 0);
            // The model still holds the n bytes just committed, so they are subtracted here; it is
            // shortened only after the lock is released.
            ASSERT_NE(rb.CommitRead(int32(model.size()) - n + 1), 0);  // one byte more than there is
            rb.Unlock(XJRingBuffer::kLockRead);
            model.erase(model.begin(), model.begin() + n);
        } else if (next(8) == 0) {
            rb.Clear();
            model.clear();
            modelLost = 0;
        }
        // Compared after each step, so a wrong index is reported at the operation that caused it.
        ASSERT_EQ(rb.BufferFilled(), int32(model.size()));
        ASSERT_EQ(rb.GetLostBytes(), modelLost);
    }
}

// The writer pauses often for a moment, so that the reader, which sleeps on
// the data event whenever it has taken everything, goes to sleep again and
// again with the writer about to commit. A commit whose wake-up is lost
// leaves the reader waiting out its (long) time-out; every byte must arrive
// once and in order.
TEST(XJRingBuffer, ReaderSleepingOnTheDataEventMissesNoCommit)
{
    constexpr int32 kCapacity = 4096;
    constexpr int kChunks = 20000;
    constexpr uint32 kGenerousMs = 10000;
    XJRingBuffer rb;
    ASSERT_EQ(rb.Create(kCapacity), 0);
    // Lengths from 1 to 600 average about 300, which gives roughly kChunks chunks; the total is
    // exactly kChunks * 300 bytes.
    const std::vector<RingStress::Chunk> plan = RingStress::MakePlan(int64(kChunks) * 300, 600, 23u);
    const int64 total = plan.back().start + plan.back().length;
    std::thread writer([&] {
        std::mt19937 rng(29u);
        std::uniform_int_distribution<int> pause(0, 99);
        for (const RingStress::Chunk& c : plan) {
            RingStress::WriteChunk(rb, c, false);
            const int us = pause(rng);
            // Only values below 30 lead to a sleep, so about seven chunks in ten follow without a
            // pause, and the reader meets both bursts and gaps.
            if (us < 30) {
                std::this_thread::sleep_for(std::chrono::microseconds(us));
            }
        }
    });
    int64 read = 0;
    int64 badBytes = 0;
    int timeouts = 0;
    int waits = 0;
    std::vector<uint8> buf(kCapacity);
    while (read < total && timeouts == 0) {
        if (rb.BufferFilled() == 0) {
            ++waits;
            // A commit between the fill check and this call leaves the event set, so the wait
            // returns at once. A signal left over from bytes already read only costs another turn
            // of the loop.
            if (rb.GetDataEvent().Wait(kGenerousMs) != Platform::kWaitObject0) {
                ++timeouts;
            }
            continue;
        }
        int32 got = 0;
        // No lock is taken: there is one reader, and a writer that does not overwrite leaves the
        // read side alone.
        ASSERT_EQ(rb.Read(buf.data(), int32(buf.size()), &got), 0);
        for (int32 k = 0; k < got; ++k) {
            badBytes += buf[size_t(k)] != RingStress::StreamByte(read + k) ? 1 : 0;
        }
        read += got;
    }
    writer.join();
    EXPECT_EQ(timeouts, 0);
    EXPECT_EQ(read, total);
    EXPECT_EQ(badBytes, 0);
    // If the reader had never found the buffer empty, it would not have waited once and the test
    // would have shown nothing.
    EXPECT_GT(waits, 0);
}
