// The values gathered from one member of a group, and the copies that put
// them side by side in group frames.
#include "Src/Sensors/Hosts/MultiSensor/MultiSensor.h"

#include <cmath>

void MemberBuffer::Clear()
{
    raw.clear();
    scaled.clear();
    head = 0;
    firstTimestamp = 0.0;
}

void MemberBuffer::Compact()
{
    const size_t n = size_t(head);
    raw.erase(raw.begin(), raw.begin() + std::ptrdiff_t(n < raw.size() ? n : raw.size()));
    scaled.erase(scaled.begin(), scaled.begin() + std::ptrdiff_t(n < scaled.size() ? n : scaled.size()));
    head = 0;
}

void MemberBuffer::Consume(int32 count, double ms)
{
    if (count > 0) {
        head += count < Values() ? count : Values();
        if (Values() == 0) {
            raw.clear();
            scaled.clear();
            head = 0;
        } else if (head >= Values()) {
            Compact();
        }
    }
    if (Values() == 0) {
        firstTimestamp = 0.0;
    } else {
        firstTimestamp += ms;
    }
}

int32 MemberBuffer::CountUpTo(double limit, int32 step) const
{
    if (step <= 0) {
        return 0;
    }
    int32 count = Values();
    // A value that does not compare (NaN) counts as later than the limit.
    while (count > 0 && !(scaled[size_t(head + count - 1)] <= limit)) {
        count -= step;
    }
    return count > 0 ? count : 0;
}

double MemberBuffer::LastScaled() const
{
    const int32 n = Values();
    return n > 0 ? scaled[size_t(head + n - 1)] : 0.0;
}

void MemberBuffer::CopyFrames(int32* rawOut, double* scaledOut, int32 pos, int32 step, int32 col, int32 stride,
                              int32 count, int32 frames) const
{
    if (count <= 0) {
        return;
    }
    for (int32 k = 0; k < frames; ++k) {
        const size_t from = size_t(head + pos + k * stride);
        const size_t to = size_t(col + k * step);
        for (int32 c = 0; c < count; ++c) {
            if (rawOut) {
                rawOut[to + size_t(c)] = raw[from + size_t(c)];
            }
            if (scaledOut) {
                scaledOut[to + size_t(c)] = scaled[from + size_t(c)];
            }
        }
    }
}

int32 MemberBuffer::CopyNearestFrames(int32* rawOut, double* scaledOut, int32 pos, int32 step, int32 col,
                                      const MemberBuffer& master, int32 vMaster, int32 v, int32 frames) const
{
    if (this == &master) {
        CopyFrames(rawOut, scaledOut, pos, step, col, vMaster, vMaster - 1, frames);
        for (int32 k = 0; k < frames; ++k) {
            const size_t from = size_t(master.head + pos + k * vMaster + vMaster - 1);
            const size_t to = size_t(k * step + step - 1);
            if (rawOut) {
                rawOut[to] = master.raw[from];
            }
            if (scaledOut) {
                scaledOut[to] = master.scaled[from];
            }
        }
        return 0;
    }
    if (v <= 0) {
        return 0;
    }
    const int32 last = Frames(v);
    int32 result = 0;
    for (int32 k = 0; k < frames; ++k) {
        // The time stamp of the master frame this group frame carries.
        const double key = master.scaled[size_t(master.head + pos + k * vMaster + vMaster - 1)];
        if (result >= last) {
            continue;
        }
        // The distances fall until the nearest frame and rise behind it;
        // of two equally near frames the later one is taken.
        int32 chosen = result;
        double best = std::fabs(key - scaled[size_t(head + result * v + v - 1)]);
        for (int32 j = result + 1; j < last; ++j) {
            const double d = std::fabs(key - scaled[size_t(head + j * v + v - 1)]);
            if (d > best) {
                break;
            }
            best = d;
            chosen = j;
        }
        CopyFrames(rawOut, scaledOut, chosen * v, step, col + k * step, 0, v - 1, 1);
        result = chosen;
    }
    return result;
}
