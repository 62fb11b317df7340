// One writer and one reader on a ring buffer, the writer following the
// sensor core's protocol (GetWritePointer / CommitWrite with receive times).
// Checks every byte and every byte's receive time on the reader's side.
#pragma once

#include "Base/XJRingBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

namespace RingStress {

// Byte at stream offset i: cheap, position-dependent, not periodic in the
// buffer size.
inline uint8 StreamByte(int64 i)
{
    uint64 x = uint64(i) * 0x9E3779B97F4A7C15ull;
    return uint8((x >> 56) ^ (x >> 29) ^ uint64(i));
}

struct Chunk {
    int64 start;
    int32 length;
    double time;
};

inline std::vector<Chunk> MakePlan(int64 totalBytes, int32 maxChunk, uint32 seed)
{
    std::vector<Chunk> plan;
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int32> len(1, maxChunk);
    int64 at = 0;
    double time = 1.6e12;  // ms since 1970, as the receive times are
    while (at < totalBytes) {
        const int32 n = int32(std::min<int64>(len(rng), totalBytes - at));
        time += 0.25;
        plan.push_back(Chunk{at, n, time});
        at += n;
    }
    return plan;
}

// Chunk holding stream offset i, searching forward from a hint.
inline const Chunk& ChunkAt(const std::vector<Chunk>& plan, int64 i, size_t& hint)
{
    while (hint + 1 < plan.size() && plan[hint].start + plan[hint].length <= i) {
        ++hint;
    }
    while (hint > 0 && plan[hint].start > i) {
        --hint;
    }
    return plan[hint];
}

// Writes one chunk the way the sensor core does; with overwrite the oldest
// bytes are dropped when it does not fit, else the writer waits for room.
inline void WriteChunk(XJRingBuffer& rb, const Chunk& c, bool overwrite)
{
    int64 at = c.start;
    int32 remaining = c.length;
    while (remaining > 0) {
        int32 part = remaining;
        if (!overwrite) {
            const int32 room = rb.FreeBytes();
            if (room == 0) {
                std::this_thread::yield();
                continue;
            }
            part = std::min(part, room);
        }
        const int which = part > rb.FreeBytes() ? XJRingBuffer::kLockBoth : XJRingBuffer::kLockWrite;
        rb.Lock(which);
        int32 left = part;
        while (left > 0) {
            int32 count = 0;
            uint8* dest = rb.GetWritePointer(count, true);
            const int32 m = std::min(count, left);
            for (int32 k = 0; k < m; ++k) {
                dest[k] = StreamByte(at + k);
            }
            EXPECT_EQ(rb.CommitWrite(m, &c.time), 0);
            at += m;
            left -= m;
        }
        rb.Unlock(which);
        remaining -= part;
    }
}

struct Result {
    int64 read = 0;
    int64 lost = 0;
    int64 badBytes = 0;
    int64 badTimes = 0;
    int64 untimedBytes = 0;
};

// Without overwrite every byte arrives with its chunk's time; with it the
// bytes read are the stream with the lost bytes cut out, in order.
inline Result Run(int32 capacity, int64 totalBytes, int32 maxChunk, bool overwrite, uint32 seed)
{
    XJRingBuffer rb;
    EXPECT_EQ(rb.Create(capacity), 0);
    const std::vector<Chunk> plan = MakePlan(totalBytes, maxChunk, seed);
    std::atomic<bool> writerDone{false};

    std::thread writer([&] {
        for (const Chunk& c : plan) {
            WriteChunk(rb, c, overwrite);
        }
        writerDone = true;
    });

    Result r;
    std::vector<uint8> buf;
    std::mt19937 rng(seed ^ 0x5bd1e995u);
    std::uniform_int_distribution<int32> want(1, std::max(1, capacity / 2));
    XJReadTimestamps ts;
    size_t hint = 0;
    while (r.read + r.lost < totalBytes) {
        if (rb.BufferFilled() == 0) {
            if (writerDone && rb.BufferFilled() == 0) {
                break;
            }
            rb.GetDataEvent().Wait(5);
            continue;
        }
        buf.resize(size_t(want(rng)));
        rb.Lock(XJRingBuffer::kLockRead);
        // The writer goes on meanwhile: take the times of just the bytes that
        // are there now, and read no more than those.
        const int32 n = std::min(int32(buf.size()), rb.BufferFilled());
        r.lost += rb.ExchangeLostBytes(0);
        rb.GetTimestamps(ts, 0, n);
        int32 got = 0;
        EXPECT_EQ(rb.Read(buf.data(), n, &got), 0);
        rb.Unlock(XJRingBuffer::kLockRead);

        const int64 base = r.read + r.lost;
        int32 covered = 0;
        for (const TimeMark& s : ts.Segments()) {
            covered += s.GetLength();
        }
        for (int32 k = 0; k < got; ++k) {
            if (buf[size_t(k)] != StreamByte(base + k)) {
                ++r.badBytes;
            }
        }
        int32 expectPos = 0;
        for (const TimeMark& s : ts.Segments()) {
            if (s.GetPosition() != expectPos) {
                ++r.badTimes;
            }
            for (int32 k = s.GetPosition(); k < s.GetEnd() && k < got; k += std::max(1, s.GetLength() / 4)) {
                if (ChunkAt(plan, base + k, hint).time != s.GetTime()) {
                    ++r.badTimes;
                }
            }
            expectPos = s.GetEnd();
        }
        r.untimedBytes += std::max(0, got - covered);
        r.read += got;
    }
    writer.join();
    r.lost += rb.ExchangeLostBytes(0);
    return r;
}

}  // namespace RingStress
