// Cutting the data ring buffer into frames, keeping the frame
// synchronisation, converting frames into raw and scaled values with time
// stamps, and handing them to the caller (consuming or polling).
#include "Src/Core/ZKSensor.h"

#include "Base/XJAutoLock.h"
#include "Src/Core/FrameDecoders.h"
#include "Src/Core/TimestampFrameClock.h"
#include "Src/Interfaces/HWInterface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <vector>

namespace {

// Spare zero bytes behind the frames handed to a conversion, so that a
// class that peeks a little past its frame reads no foreign memory.
constexpr size_t kConvertPadding = 16;

// Conversions of fewer frames scale every value through ScaleRawValue.
constexpr int32 kFramesToPlan = 4;

// Takes a copy of the time-stamp state for one conversion (kind 0 needs
// none) and the reset count it belongs to.
uint32 LoadClock(ZKSensor& sensor, TimestampFrameClock& clock)
{
    ZKSensor::TimestampHelper& h = sensor.m_TimestampHelper;
    clock.kind = h.m_ReferenceTimestamp.load();
    if (clock.kind == 2) {
        clock.sensorKind = sensor.SensorTimestampKind();
        clock.sensorPeriod = sensor.SensorTimestampPeriod();
    }
    XJAutoLock lock(sensor.m_DataStateLock);
    clock.rate = h.ExpectedDatarate();
    clock.continuous = h.GetDataArrivingMode() == ZKSensor::TimestampHelper::Continuous;
    clock.transferTS = h.m_TransferDataTS.load();
    clock.firstReceiveTime = h.m_FirstReceiveTime.load();
    clock.newestReceiveTime = h.m_NewestReceiveTime;
    clock.firstFrameTime = h.m_FirstFrameTime;
    clock.driftFactor = h.m_DriftFactor;
    clock.sensorTimeOffset = h.m_SensorTimeOffset;
    clock.referenceTime = h.m_ReferenceTime;
    clock.prevSensorTimestamp = h.m_PrevSensorTimestamp;
    clock.sensorTimeWraps = h.m_SensorTimeWraps;
    clock.lastStamp = h.m_LastStamp;
    clock.rateMismatch = h.m_RateMismatch;
    return h.m_ResetCount;
}

// m_DataStateLock held. A reset since LoadClock started a new time base:
// the state of the old one is dropped.
bool StoreClockLocked(ZKSensor& sensor, const TimestampFrameClock& clock, uint32 resetCount)
{
    ZKSensor::TimestampHelper& h = sensor.m_TimestampHelper;
    if (h.m_ResetCount != resetCount) {
        return false;
    }
    h.m_NewestReceiveTime = clock.newestReceiveTime;
    h.m_FirstFrameTime = clock.firstFrameTime;
    h.m_DriftFactor = clock.driftFactor;
    h.m_SensorTimeOffset = clock.sensorTimeOffset;
    h.m_ReferenceTime = clock.referenceTime;
    h.m_PrevSensorTimestamp = clock.prevSensorTimestamp;
    h.m_SensorTimeWraps = clock.sensorTimeWraps;
    h.m_LastStamp = clock.lastStamp;
    h.m_RateMismatch = clock.rateMismatch;
    if (clock.rateMismatchNew) {
        sensor.LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, "ZKSensor::TransferData",
                                "Datarate %.3f differs from the measured %.3f, timestamps follow the receive time",
                                clock.rate, clock.measuredRate);
    }
    return true;
}

// Read lock of the ring buffer held. The receive-time segments of len bytes
// from offset after the read position, with positions counted from offset.
// Pieces of one block (a write that wrapped around the storage) become one
// segment again. Kind 4 moves each block's time to its first byte.
void CollectTimestamps(HWInterface& dev, XJReadTimestamps& stamps, int32 offset, int32 len, int32 kind, double rate,
                       int32 bytesPerFrame)
{
    XJReadTimestamps marks;
    dev.GetRingBufferTimestamps(marks, offset, len);
    std::vector<TimeMark> merged;
    merged.reserve(marks.Segments().size());
    for (const TimeMark& m : marks.Segments()) {
        const int32 position = m.GetPosition() - offset;
        if (!merged.empty() && merged.back().GetEnd() == position && merged.back().GetTime() == m.GetTime()) {
            const TimeMark& last = merged.back();
            merged.back() = TimeMark(last.GetPosition(), last.GetLength() + m.GetLength(), last.GetTime());
        } else {
            merged.emplace_back(position, m.GetLength(), m.GetTime());
        }
    }
    stamps.Clear();
    for (const TimeMark& m : merged) {
        stamps.AddSegment(m);
    }
    // Without a rate there is no duration per byte to go back by.
    if (kind == 4 && rate > 0.0 && bytesPerFrame > 0) {
        stamps.ShiftToSegmentStart(1000.0 / (double(bytesPerFrame) * rate));
    }
}

#if defined(__SSE2__)
// The planned values of a word frame, laid out so that two values at a
// time are scaled with the same operations as ValueScalePlan::Apply, one
// lane each: every step is always taken, a step the plan skips being one
// that changes no bit (x + -0.0, x * 1.0, x / 1.0). A division by a power
// of two is the multiplication by its inverse, which rounds the same; a
// reciprocal plan divides its numerator by the product instead.
//
// The last valid value of each output is kept here while frames pass
// (Flush hands them to the sensor, Reload takes them back): a frame whose
// invalid values all have the plan's fixed value is converted whole; a
// frame with a value for ScaleRawValue goes value by value, in order, with
// the sensor's last values up to date.
class WordFrameScales {
public:
    // Frames up to this many values a frame go this way.
    static constexpr int32 kMaxValues = 256;

    void Plan(const ValueScalePlan* plans, int32 vpf)
    {
        m_Count = vpf;
        const size_t n = Padded(vpf);
        m_Groups.assign(n / 4, Group());
        m_Pairs.assign(n / 2, Pair());
        m_Called.assign(n, 0);
        m_InvalidValue.assign(n, 0.0);
        m_Last.assign(n, nullptr);
        m_LastValid.assign(n / 2, LaneD{_mm_setzero_pd()});
        m_NewLast.assign(n / 2, LaneD{_mm_setzero_pd()});
        m_Valid.assign(n / 4, LaneI{_mm_setzero_si128()});
        m_Nibbles.clear();
        alignas(16) uint32 mask[4], invalidBits[4], checkMask[4], called[4];
        alignas(16) int32 lo[4], hi[4];
        alignas(16) double unsignedAdd[2], before[2], mul[2], numerator[2], div[2], inverse[2], after[2], factor[2],
            invalid[2];
        alignas(16) int64 reciprocal[2];
        for (size_t j = 0; j < n; ++j) {
            ValueScalePlan p;
            if (j < size_t(vpf)) {
                p = plans[j];
            }
            const size_t g = j % 4;
            const size_t l = j % 2;
            mask[g] = j < size_t(vpf) ? p.mask : 0u;
            invalidBits[g] = p.invalidBits;
            checkMask[g] = p.checkMask;
            lo[g] = p.lo;
            hi[g] = p.hi;
            called[g] = p.invalidFixed ? 0u : 0xFFFFFFFFu;
            if (j < size_t(vpf) && (p.nibbles & 0xFFFFu) != 0xFFFFu) {
                m_Nibbles.push_back({int32(j), p.nibbles});
            }
            unsignedAdd[l] = p.unsignedRaw ? 4294967296.0 : 0.0;
            mul[l] = p.mul;
            before[l] = -0.0;
            after[l] = -0.0;
            factor[l] = 1.0;
            numerator[l] = 1.0;
            div[l] = 1.0;
            inverse[l] = 1.0;
            reciprocal[l] = 0;
            if (p.kind == ValueScalePlan::Reciprocal) {
                reciprocal[l] = -1;
                numerator[l] = p.numerator;
            } else {
                before[l] = p.addBefore ? p.before : -0.0;
                after[l] = p.addAfter ? p.after : -0.0;
                factor[l] = p.factor;
                if (p.div != 1.0 && PowerOfTwo(p.div)) {
                    inverse[l] = 1.0 / p.div;
                } else {
                    div[l] = p.div;
                }
            }
            invalid[l] = p.invalidValue;
            m_Called[j] = p.invalidFixed ? 0 : 1;
            m_InvalidValue[j] = p.invalidValue;
            m_Last[j] = p.last;
            if (g == 3) {
                Group& group = m_Groups[j / 4];
                group.mask = LoadI(mask);
                group.invalidBits = LoadI(invalidBits);
                group.checkMask = LoadI(checkMask);
                group.lo = LoadI(lo);
                group.hi = LoadI(hi);
                group.called = LoadI(called);
            }
            if (l == 1) {
                Pair& pair = m_Pairs[j / 2];
                pair.unsignedAdd = _mm_load_pd(unsignedAdd);
                pair.before = _mm_load_pd(before);
                pair.mul = _mm_load_pd(mul);
                pair.numerator = _mm_load_pd(numerator);
                pair.div = _mm_load_pd(div);
                pair.inverse = _mm_load_pd(inverse);
                pair.after = _mm_load_pd(after);
                pair.factor = _mm_load_pd(factor);
                pair.invalidValue = _mm_load_pd(invalid);
                pair.reciprocal = _mm_castsi128_pd(LoadI(reciprocal));
                pair.divides = reciprocal[0] != 0 || reciprocal[1] != 0 || div[0] != 1.0 || div[1] != 1.0;
            }
        }
        Reload();
    }

    // Hands the last valid values to the sensor, which keeps them until
    // the next whole frame here.
    void Flush()
    {
        if (m_InSensor) {
            return;
        }
        const double* last = reinterpret_cast<const double*>(m_LastValid.data());
        for (size_t j = 0; j < size_t(m_Count); ++j) {
            if (m_Last[j]) {
                *m_Last[j] = last[j];
            }
        }
        m_InSensor = true;
    }
    void Reload()
    {
        double* last = reinterpret_cast<double*>(m_LastValid.data());
        for (size_t j = 0; j < size_t(m_Count); ++j) {
            last[j] = m_Last[j] ? *m_Last[j] : 0.0;
        }
        m_InSensor = false;
    }

    // One frame of little-endian words; available: the bytes readable from
    // frame on. True when a value of it went to ScaleRawValue.
    bool Convert(ZKSensor& sensor, const uint8* frame, int32 available, int32* raw, double* scaled)
    {
        if (m_InSensor) {
            Reload();
        }
        const int32 vpf = m_Count;
        const size_t n = Padded(vpf);
        // The last group of four may reach past the frame: read from a copy
        // where it would reach past the bytes there are.
        alignas(16) uint8 copy[size_t(kMaxValues) * 4];
        if (available < int32(n * 4)) {
            std::memset(copy, 0, sizeof copy);
            std::memcpy(copy, frame, size_t(std::min(available, int32(sizeof copy))));
            frame = copy;
        }
        const Group* const groups = m_Groups.data();
        const Pair* const pairs = m_Pairs.data();
        const LaneD* const lastValid = m_LastValid.data();
        LaneD* const newLast = m_NewLast.data();
        LaneI* const validOf = m_Valid.data();
        const __m128i zero = _mm_setzero_si128();
        __m128i called = zero;
        // Whole pairs straight into the caller's values, an odd last value apart.
        const size_t wholePairs = size_t(vpf) / 2;
        for (size_t g = 0; g < n / 4; ++g) {
            const Group& c = groups[g];
            const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame + g * 16));
            const __m128i bits = _mm_and_si128(u, c.mask);
            const __m128i checked = _mm_and_si128(u, c.checkMask);
            const __m128i outside = _mm_or_si128(_mm_cmpgt_epi32(c.lo, checked), _mm_cmpgt_epi32(checked, c.hi));
            const __m128i valid = _mm_andnot_si128(outside, _mm_cmpeq_epi32(_mm_and_si128(u, c.invalidBits), zero));
            validOf[g].v = valid;
            called = _mm_or_si128(called, _mm_andnot_si128(valid, c.called));
            const size_t p = g * 2;
            const __m128d mask0 = _mm_castsi128_pd(_mm_unpacklo_epi32(valid, valid));
            const __m128d mask1 = _mm_castsi128_pd(_mm_unpackhi_epi32(valid, valid));
            const __m128d y0 = Scale2(pairs[p], _mm_cvtepi32_pd(bits));
            const __m128d y1 = Scale2(pairs[p + 1], _mm_cvtepi32_pd(_mm_srli_si128(bits, 8)));
            newLast[p].v = Select(mask0, y0, lastValid[p].v);
            newLast[p + 1].v = Select(mask1, y1, lastValid[p + 1].v);
            Store(scaled, p, wholePairs, vpf, Select(mask0, y0, pairs[p].invalidValue));
            Store(scaled, p + 1, wholePairs, vpf, Select(mask1, y1, pairs[p + 1].invalidValue));
        }
        const int32* const valid = reinterpret_cast<int32*>(validOf);
        bool call = _mm_movemask_epi8(called) != 0;
        for (const Nibbles& r : m_Nibbles) {
            const size_t k = size_t(r.value);
            if (valid[k] && ((r.allowed >> (ReadWord(frame + k * 4) >> 28)) & 1u) == 0) {
                reinterpret_cast<int32*>(validOf)[k] = 0;
                scaled[k] = m_InvalidValue[k];
                reinterpret_cast<double*>(newLast)[k] = reinterpret_cast<const double*>(lastValid)[k];
                call = call || m_Called[k] != 0;
            }
        }
        if (raw) {
            std::memcpy(raw, frame, size_t(vpf) * 4);
        }
        if (!call) {
            m_LastValid.swap(m_NewLast);
            return false;
        }
        Flush();
        for (int32 j = 0; j < vpf; ++j) {
            const size_t k = size_t(j);
            if (valid[k]) {
                if (m_Last[k]) {
                    *m_Last[k] = scaled[j];
                }
            } else if (m_Called[k]) {
                scaled[j] = sensor.ScaleRawValue(int32(ReadWord(frame + k * 4)), j, 0.0);
            }
        }
        return true;
    }

private:
    // The integer constants of four values, the double ones of two.
    struct Group {
        __m128i mask;
        __m128i invalidBits;
        __m128i checkMask;
        __m128i lo;
        __m128i hi;
        // All ones where an invalid value goes to ScaleRawValue.
        __m128i called;
    };
    struct Pair {
        __m128d unsignedAdd;
        __m128d before;
        __m128d mul;
        __m128d numerator;
        __m128d div;
        __m128d inverse;
        __m128d after;
        __m128d factor;
        __m128d invalidValue;
        __m128d reciprocal;
        // t / 1.0 is t: a pair without a divisor or a reciprocal skips the division.
        bool divides;
    };
    struct Nibbles {
        int32 value;
        uint32 allowed;
    };
    // Vector values as elements of a std::vector (which drops their attributes).
    struct LaneD {
        __m128d v;
    };
    struct LaneI {
        __m128i v;
    };

    static size_t Padded(int32 vpf) { return (size_t(vpf) + 3) & ~size_t(3); }
    static bool PowerOfTwo(double d)
    {
        int exponent = 0;
        return d > 0.0 && std::frexp(d, &exponent) == 0.5 && exponent > -1000 && exponent < 1000;
    }
    static uint32 ReadWord(const uint8* b) { return uint32(FrameDecoders::Word32LE(b)); }
    template <class T>
    static __m128i LoadI(const T* v)
    {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(v));
    }
    static __m128d Select(__m128d mask, __m128d yes, __m128d no)
    {
        return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
    }
    // Pair p of a frame of vpf values into out: both lanes of a whole pair,
    // the first of an odd last value, none of the padding.
    static void Store(double* out, size_t p, size_t wholePairs, int32 vpf, __m128d y)
    {
        if (p < wholePairs) {
            _mm_storeu_pd(out + p * 2, y);
        } else if (p * 2 < size_t(vpf)) {
            _mm_store_sd(out + p * 2, y);
        }
    }

    // Two values as their plans scale them when valid.
    static __m128d Scale2(const Pair& c, __m128d x)
    {
        // As unsigned: 2^32 more where the signed reading is negative.
        x = _mm_add_pd(x, _mm_and_pd(_mm_cmplt_pd(x, _mm_setzero_pd()), c.unsignedAdd));
        const __m128d t = _mm_mul_pd(_mm_add_pd(x, c.before), c.mul);
        const __m128d quotient =
            c.divides ? _mm_div_pd(Select(c.reciprocal, c.numerator, t), Select(c.reciprocal, t, c.div)) : t;
        return _mm_mul_pd(_mm_add_pd(_mm_mul_pd(quotient, c.inverse), c.after), c.factor);
    }

    int32 m_Count = 0;
    std::vector<Group> m_Groups;
    std::vector<Pair> m_Pairs;
    std::vector<uint8> m_Called;
    std::vector<Nibbles> m_Nibbles;
    std::vector<double> m_InvalidValue;
    std::vector<double*> m_Last;
    // Two values an entry: the last valid ones, and those of the frame at hand.
    std::vector<LaneD> m_LastValid;
    std::vector<LaneD> m_NewLast;
    std::vector<LaneI> m_Valid;
    // The sensor holds the current last valid values, m_LastValid not.
    bool m_InSensor = false;
};
#endif

// One value through its plan; values the plan leaves to the sensor (and
// frames without plans) take ScaleRawValue.
inline double ScaleByPlan(ZKSensor& sensor, const ValueScalePlan* plan, int32 raw, int32 j, double companion)
{
    if (plan && plan->kind != ValueScalePlan::Call) {
        if (plan->IsValid(raw)) {
            const double scaled = plan->Apply(raw);
            if (plan->last) {
                *plan->last = scaled;
            }
            return scaled;
        }
        if (plan->invalidFixed) {
            return plan->invalidValue;
        }
    }
    return sensor.ScaleRawValue(raw, j, companion);
}

// True when the plans of a frame's vpf values scale alike (where each keeps
// its last value apart) and take every raw value as valid: the values of a
// run then need neither a check nor a plan of their own.
bool UniformValidPlans(const ValueScalePlan* planOf, int32 vpf)
{
    if (!planOf || vpf < 1) {
        return false;
    }
    const ValueScalePlan& p = planOf[0];
    if (p.kind != ValueScalePlan::Linear || p.invalidBits != 0 || p.lo != INT32_MIN || p.hi != INT32_MAX ||
        (p.nibbles & 0xFFFFu) != 0xFFFFu) {
        return false;
    }
    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (int32 j = 1; j < vpf; ++j) {
        const ValueScalePlan& q = planOf[j];
        if (q.kind != p.kind || q.unsignedRaw != p.unsignedRaw || q.mask != p.mask || q.invalidBits != 0 ||
            q.checkMask != p.checkMask || q.lo != p.lo || q.hi != p.hi || q.nibbles != p.nibbles ||
            q.addBefore != p.addBefore || q.addAfter != p.addAfter || !same(q.before, p.before) ||
            !same(q.mul, p.mul) || !same(q.div, p.div) || !same(q.after, p.after) || !same(q.factor, p.factor)) {
            return false;
        }
    }
    return true;
}

#if defined(__SSE2__)
// runs runs of values values each, valueBytes apart, the runs runBytes
// apart from data on (each of them out stride values after the one
// before), decoded by decode and scaled by plan (valid for every raw
// value) two at a time, with the operations of ValueScalePlan::Apply in
// its order.
template <class Decode>
void ConvertUniformValues(const uint8* base, int32 runs, int32 values, int32 valueBytes, int32 runBytes, int32 stride,
                          const ValueScalePlan& plan, int32* rawOut, double* scaledOut, Decode decode)
{
    const __m128i mask = _mm_set1_epi32(int32(plan.mask));
    const __m128d unsignedAdd = _mm_set1_pd(plan.unsignedRaw ? 4294967296.0 : 0.0);
    const __m128d before = _mm_set1_pd(plan.before);
    const __m128d mul = _mm_set1_pd(plan.mul);
    const __m128d div = _mm_set1_pd(plan.div);
    const __m128d after = _mm_set1_pd(plan.after);
    const __m128d factor = _mm_set1_pd(plan.factor);
    const bool addBefore = plan.addBefore;
    const bool multiplies = plan.mul != 1.0;
    const bool divides = plan.div != 1.0;
    const bool addAfter = plan.addAfter;
    const bool scales = plan.factor != 1.0;
    auto scale = [&](__m128d y) {
        // As unsigned: 2^32 more where the signed reading is negative.
        y = _mm_add_pd(y, _mm_and_pd(_mm_cmplt_pd(y, _mm_setzero_pd()), unsignedAdd));
        if (addBefore) {
            y = _mm_add_pd(y, before);
        }
        if (multiplies) {
            y = _mm_mul_pd(y, mul);
        }
        if (divides) {
            y = _mm_div_pd(y, div);
        }
        if (addAfter) {
            y = _mm_add_pd(y, after);
        }
        if (scales) {
            y = _mm_mul_pd(y, factor);
        }
        return y;
    };
    const int32 totalBytes = runs > 0 ? (runs - 1) * runBytes + values * valueBytes : 0;
    for (int32 r = 0; r < runs; ++r) {
        const uint8* const data = base + r * runBytes;
        int32* const rawValues = rawOut ? rawOut + r * stride : nullptr;
        double* const scaledValues = scaledOut + r * stride;
        // Bytes of the runs from this one on: a load may reach into the next.
        const int32 available = totalBytes - r * runBytes;
        int32 v = 0;
        if (valueBytes == 3) {
            // Four 3-byte groups from one load of 16 bytes, all of them the
            // runs' (so a load never reaches past them), as Decode3ByteValue
            // decodes them: the low 6 bits of each byte, lowest first.
            const __m128i low6 = _mm_set1_epi32(0x3F);
            const __m128i mid6 = _mm_set1_epi32(0xFC0);
            const __m128i high6 = _mm_set1_epi32(0x3F000);
            for (; v + 4 <= values && v * 3 + 16 <= available; v += 4) {
                const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + v * 3));
                const __m128i w = _mm_unpacklo_epi64(_mm_unpacklo_epi32(u, _mm_srli_si128(u, 3)),
                                                     _mm_unpacklo_epi32(_mm_srli_si128(u, 6), _mm_srli_si128(u, 9)));
                const __m128i raw =
                    _mm_or_si128(_mm_or_si128(_mm_and_si128(w, low6), _mm_and_si128(_mm_srli_epi32(w, 2), mid6)),
                                 _mm_and_si128(_mm_srli_epi32(w, 4), high6));
                if (rawValues) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(rawValues + v), raw);
                }
                const __m128i bits = _mm_and_si128(raw, mask);
                _mm_storeu_pd(scaledValues + v, scale(_mm_cvtepi32_pd(bits)));
                _mm_storeu_pd(scaledValues + v + 2, scale(_mm_cvtepi32_pd(_mm_srli_si128(bits, 8))));
            }
        }
        for (; v + 2 <= values; v += 2) {
            const int32 raw0 = decode(data + v * valueBytes);
            const int32 raw1 = decode(data + (v + 1) * valueBytes);
            if (rawValues) {
                rawValues[v] = raw0;
                rawValues[v + 1] = raw1;
            }
            _mm_storeu_pd(scaledValues + v,
                          scale(_mm_cvtepi32_pd(_mm_and_si128(_mm_set_epi32(0, 0, raw1, raw0), mask))));
        }
        if (v < values) {
            const int32 raw = decode(data + v * valueBytes);
            if (rawValues) {
                rawValues[v] = raw;
            }
            scaledValues[v] = plan.Apply(raw);
        }
    }
}
#endif

// Whole frames known to begin in place, one behind the other from data on,
// each value decoded by decode and scaled as the value loop of
// ConvertFrames does, without its search and bookkeeping per frame. The
// values of a frame go stride apart (a time stamp may follow them); uniform
// as UniformValidPlans says of planOf.
template <class Decode>
void ConvertKnownFrames(ZKSensor& sensor, const uint8* data, int32 frames, int32 bpf, int32 header, int32 vpf,
                        int32 valueBytes, const ValueScalePlan* planOf, bool uniform, int32 stride, int32* rawValues,
                        double* scaledValues, int32 i, Decode decode)
{
    int32 f = 0;
#if defined(__SSE2__)
    if (uniform && scaledValues && frames > 0) {
        const ValueScalePlan& plan = planOf[0];
        int32* const raw = rawValues ? rawValues + i : nullptr;
        double* const scaled = scaledValues + i;
        if (stride == vpf && header + vpf * valueBytes == bpf) {
            ConvertUniformValues(data + header, 1, frames * vpf, valueBytes, 0, 0, plan, raw, scaled, decode);
        } else {
            ConvertUniformValues(data + header, frames, vpf, valueBytes, bpf, stride, plan, raw, scaled, decode);
        }
        // Every value was valid: the last frame's are the last valid ones.
        const double* const last = scaled + (frames - 1) * stride;
        for (int32 j = 0; j < vpf; ++j) {
            if (planOf[j].last) {
                *planOf[j].last = last[j];
            }
        }
        return;
    }
    // One value a frame on a linear plan: two frames at a time, both valid,
    // through the steps of ValueScalePlan::Apply in its order.
    if (vpf == 1 && stride == 1 && scaledValues && planOf && planOf->kind == ValueScalePlan::Linear) {
        const ValueScalePlan plan = *planOf;
        const __m128d before = _mm_set1_pd(plan.before);
        const __m128d mul = _mm_set1_pd(plan.mul);
        const __m128d div = _mm_set1_pd(plan.div);
        const __m128d after = _mm_set1_pd(plan.after);
        const __m128d factor = _mm_set1_pd(plan.factor);
        auto toDouble = [&plan](int32 raw) {
            const uint32 bits = uint32(raw) & plan.mask;
            return plan.unsignedRaw ? double(bits) : double(int32(bits));
        };
        for (; f + 2 <= frames; f += 2, i += 2) {
            const int32 raw0 = decode(data + f * bpf + header);
            const int32 raw1 = decode(data + (f + 1) * bpf + header);
            if (!plan.IsValid(raw0) || !plan.IsValid(raw1)) {
                break;
            }
            if (rawValues) {
                rawValues[i] = raw0;
                rawValues[i + 1] = raw1;
            }
            __m128d y = _mm_set_pd(toDouble(raw1), toDouble(raw0));
            if (plan.addBefore) {
                y = _mm_add_pd(y, before);
            }
            if (plan.mul != 1.0) {
                y = _mm_mul_pd(y, mul);
            }
            if (plan.div != 1.0) {
                y = _mm_div_pd(y, div);
            }
            if (plan.addAfter) {
                y = _mm_add_pd(y, after);
            }
            if (plan.factor != 1.0) {
                y = _mm_mul_pd(y, factor);
            }
            _mm_storeu_pd(scaledValues + i, y);
            if (plan.last) {
                _mm_storeh_pd(plan.last, y);
            }
        }
    }
#endif
    for (; f < frames; ++f, i += stride - vpf) {
        const uint8* value = data + f * bpf + header;
        for (int32 j = 0; j < vpf; ++j, ++i, value += valueBytes) {
            const int32 raw = decode(value);
            if (rawValues) {
                rawValues[i] = raw;
            }
            if (!scaledValues) {
                continue;
            }
            scaledValues[i] = ScaleByPlan(sensor, planOf ? planOf + j : nullptr, raw, j, 0.0);
        }
    }
}

#if defined(__SSE2__)
// The values of a frame's vpf 4-byte groups, as Decode4ByteValue gives
// them, four at a time where four lie in the frame.
void DecodeGroups4(const uint8* frame, int32 vpf, int32 typeCode, int32* out)
{
    const bool signedGroups = typeCode == 15 || typeCode == 16 || typeCode == 18;
    const __m128i low7 = _mm_set1_epi32(0x7F);
    const __m128i low3 = _mm_set1_epi32(7);
    const __m128i signBit = _mm_set1_epi32(8);
    // A negative value is its 24 bits less 2^24: the same 24 bits, the top byte set.
    const __m128i top = _mm_set1_epi32(signedGroups ? int32(0xFF000000u) : 0);
    int32 g = 0;
    for (; g + 4 <= vpf; g += 4) {
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame + g * 4));
        __m128i v = _mm_slli_epi32(_mm_and_si128(u, low3), 21);
        v = _mm_or_si128(v, _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(u, 8), low7), 14));
        v = _mm_or_si128(v, _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(u, 16), low7), 7));
        v = _mm_or_si128(v, _mm_and_si128(_mm_srli_epi32(u, 24), low7));
        const __m128i negative = _mm_cmpeq_epi32(_mm_and_si128(u, signBit), signBit);
        v = _mm_or_si128(v, _mm_and_si128(negative, top));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + g), v);
    }
    for (int32 at = g * 4; g < vpf; ++g) {
        out[g] = FrameDecoders::Decode4ByteValue(frame, at, typeCode);
    }
}

// The values of a frame's vpf 16-bit words, most significant byte first,
// eight at a time where eight lie in the frame.
void DecodeWords16BE(const uint8* frame, int32 vpf, int32* out)
{
    const __m128i zero = _mm_setzero_si128();
    int32 g = 0;
    for (; g + 8 <= vpf; g += 8) {
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame + g * 2));
        const __m128i w = _mm_or_si128(_mm_slli_epi16(u, 8), _mm_srli_epi16(u, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + g), _mm_unpacklo_epi16(w, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + g + 4), _mm_unpackhi_epi16(w, zero));
    }
    for (; g < vpf; ++g) {
        out[g] = FrameDecoders::Word16BE(frame + g * 2);
    }
}
#endif

// The conversion of ConvertData on a given clock (null: no time stamps).
int32 ConvertFrames(ZKSensor& sensor, const uint8* data, int32 count, XJReadTimestamps& stamps, int32* rawValues,
                    double* scaledValues, int32 capacity, int32* written, TimestampFrameClock* clock)
{
    static const char* const kLocation = "ZKSensor::ConvertData";
    if (written) {
        *written = 0;
    }
    if (!data || count < 1 || capacity < 1) {
        return 0;
    }
    const int32 bpf = sensor.BytesPerFrameInRingBuffer();
    const int32 vpf = sensor.ValsPerFrameInRingBuffer();
    if (bpf <= 0 || count < bpf) {
        return 0;
    }
    const int32 header = sensor.FrameHeaderBytes();
    const int32 trailer = sensor.FrameTrailerBytes();
    ZKSensor::TimestampHelper& helper = sensor.m_TimestampHelper;
    const bool withTimestamp = clock && clock->kind != 0;
    const bool ownTimestamps = withTimestamp && clock->kind == 2 && clock->sensorKind != 0;

    // Which values of a frame survive the selection; the output index of a
    // value index does not change during a conversion.
    thread_local std::vector<char> keep;
    const bool selected = sensor.m_TransferMode.load() == ZKSensor::Selected;
    if (selected) {
        keep.assign(size_t(std::max(vpf, 0)), 1);
        const std::vector<bool>& bits = sensor.m_TransferredSignal;
        for (int32 j = 0; j < vpf; ++j) {
            const int32 index = sensor.ValueOutputIndex(j);
            // Bits not grown yet count as set.
            keep[size_t(j)] = index < 0 || size_t(index) >= bits.size() || bits[size_t(index)];
        }
    }

    // The scaling of each value index, worked out once for the conversion;
    // for a few frames asking costs about what it saves.
    thread_local std::vector<ValueScalePlan> plans;
    bool planned = false;
    if (scaledValues && count / bpf >= kFramesToPlan) {
        plans.assign(size_t(std::max(vpf, 0)), ValueScalePlan());
        for (int32 j = 0; j < vpf; ++j) {
            ValueScalePlan& plan = plans[size_t(j)];
            if (!sensor.PlanValueScale(j, plan)) {
                plan = ValueScalePlan();
            }
            planned = planned || plan.kind != ValueScalePlan::Call;
        }
    }
    const bool words = sensor.FramesOfWords32();
    const bool groups = !words && sensor.FramesOfGroups4();
    const bool groups3 = !words && !groups && sensor.FramesOfGroups3();
    const bool words16 = !words && !groups && !groups3 && sensor.FramesOfWords16BE();
    const int32 typeCode = groups ? sensor.SensorType() : 0;
    // Read through plain pointers: a thread_local is looked up on every use.
    const ValueScalePlan* const planOf = planned ? plans.data() : nullptr;
    const char* const keepOf = selected ? keep.data() : nullptr;
    // Frames the conversion decodes itself, every value handed out and no
    // time stamp behind them, go a known run at a time (bytes a value; 0: not).
    int32 bulkBytes = 0;
    if (!keepOf && !ownTimestamps && vpf > 0) {
        bulkBytes = groups3 ? 3 : words16 ? 2 : (words || groups) ? 4 : 0;
        if (header + vpf * bulkBytes + trailer != bpf) {
            bulkBytes = 0;
        }
    }
    // A class decoding its values itself may convert such runs on its own,
    // the selection's values (valuesOut a frame) included.
    int32 valuesOut = vpf;
    if (keepOf) {
        valuesOut = int32(std::count(keep.begin(), keep.end(), char(1)));
    }
    bool ownBulk = !withTimestamp && valuesOut > 0 && !words && !groups && !groups3 && !words16;
    // Values and time stamp of a frame as they go out.
    const int32 frameOut = valuesOut + (withTimestamp ? 1 : 0);
    const bool uniform = UniformValidPlans(planOf, vpf);

#if defined(__SSE2__)
    // Word frames whose every value is planned and handed out go frame by
    // frame, two values at a time (the words read in host order).
    thread_local WordFrameScales wordScales;
    bool wholeFrames = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && (words || groups || words16) && planOf &&
                       !ownTimestamps && vpf > 0 && vpf <= WordFrameScales::kMaxValues;
    for (int32 j = 0; wholeFrames && j < vpf; ++j) {
        wholeFrames = planOf[j].kind != ValueScalePlan::Call && !(keepOf && !keepOf[j]);
    }
    if (wholeFrames) {
        wordScales.Plan(planOf, vpf);
    }
    WordFrameScales* const scalesOf = wholeFrames ? &wordScales : nullptr;
    if (scalesOf) {
        // Two values at a time beat one.
        bulkBytes = 0;
    }
    // Value groups and 16-bit words are decoded into words first, so all
    // take the frame loop; whole groups of four words, the ones past the
    // frame zero.
    thread_local std::vector<int32> groupWords;
    if (wholeFrames && (groups || words16)) {
        groupWords.assign((size_t(vpf) + 3) / 4 * 4, 0);
    }
    int32* const groupWordsOf = wholeFrames && (groups || words16) ? groupWords.data() : nullptr;
    const int32 wordBytes = words16 ? 2 : 4;
    const int32 groupWordBytes = int32(groupWords.size() * 4);
    // After a frame with a value for ScaleRawValue the next ones go value
    // by value, the frame loop being tried again every kRetryAfter frames:
    // a stream whose frames all hold such values would be converted twice.
    constexpr int32 kRetryAfter = 16;
    int32 valueByValueFor = 0;
#endif

    int32 position = 0;
    int32 i = 0;
    int32 k = 0;
    int32 skipped = 0;
    // Frames known to begin where the one before ended: no search for them.
    // A class that knows none stops being asked at the first frame found
    // where it was looked for.
    int32 knownFrames = 0;
    int32 knownAt = 0;
    bool askKnown = true;
    while (i < capacity) {
        const int32 expected = position;
        if (askKnown && (knownFrames <= 0 || position != knownAt)) {
            knownFrames = sensor.FramesAt(data, count, position, bpf);
        }
        const bool known = askKnown && knownFrames > 0;
        const bool found = known || sensor.CheckFrameStart(data, count, position);
        if (known) {
            --knownFrames;
            knownAt = position + bpf;
        } else if (found && position == expected && position <= count - bpf) {
            askKnown = false;
        }
        // The whole frames of a known run that fit go in one loop.
        const int32 bulk =
            known && (bulkBytes > 0 || ownBulk) ? std::min(knownFrames + 1, (capacity - i) / frameOut) : 0;
        bool inBulk = bulk > 0 && bulkBytes > 0;
        if (bulk > 0 && bulkBytes == 0) {
            // A class that refuses is not asked again in this conversion.
            ownBulk =
                sensor.ConvertFramesInBulk(data + position, bulk, bpf, keepOf, rawValues ? rawValues + i : nullptr,
                                           scaledValues ? scaledValues + i : nullptr);
            inBulk = ownBulk;
        }
        if (inBulk) {
            const uint8* const frames = data + position;
            if (bulkBytes == 0) {
                // Converted above.
            } else if (groups3) {
                ConvertKnownFrames(sensor, frames, bulk, bpf, header, vpf, 3, planOf, uniform, frameOut, rawValues,
                                   scaledValues, i, [](const uint8* p) {
                                       int32 at = 0;
                                       return FrameDecoders::Decode3ByteValue(p, at);
                                   });
            } else if (words16) {
                ConvertKnownFrames(sensor, frames, bulk, bpf, header, vpf, 2, planOf, uniform, frameOut, rawValues,
                                   scaledValues, i, [](const uint8* p) { return FrameDecoders::Word16BE(p); });
            } else if (groups) {
                ConvertKnownFrames(sensor, frames, bulk, bpf, header, vpf, 4, planOf, uniform, frameOut, rawValues,
                                   scaledValues, i, [typeCode](const uint8* p) {
                                       int32 at = 0;
                                       return FrameDecoders::Decode4ByteValue(p, at, typeCode);
                                   });
            } else {
                ConvertKnownFrames(sensor, frames, bulk, bpf, header, vpf, 4, planOf, uniform, frameOut, rawValues,
                                   scaledValues, i, [](const uint8* p) { return FrameDecoders::Word32LE(p); });
            }
            if (withTimestamp) {
                // Behind each frame its stamp, as the value loop adds it.
                for (int32 f = 0; f < bulk; ++f) {
                    const int32 at = i + f * frameOut + vpf;
                    const double t = clock->FrameTime(stamps, position + f * bpf + header, k + f, bpf, 0.0);
                    if (rawValues) {
                        rawValues[at] = 0;
                    }
                    if (scaledValues) {
                        scaledValues[at] = t;
                    }
                }
            }
            i += bulk * frameOut;
            k += bulk;
            position += bulk * bpf;
            knownFrames -= bulk - 1;
            knownAt = position;
            if (position > count - bpf) {
                break;
            }
            continue;
        }
        if (position > expected) {
            skipped += position - expected;
            sensor.LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, kLocation, "Sync lost (%d to %d= %d bytes)",
                                    int(expected), int(position), int(position - expected));
        }
        if (!found) {
            break;
        }
        // A start too close to the end has no whole frame behind it.
        if (position < 0 || position > count - bpf) {
            break;
        }
        position += header;
        const int32 framePosition = position;
        if (ownTimestamps) {
            helper.m_FrameSensorTimestamp = 0.0;
        }
        int32 j = 0;
#if defined(__SSE2__)
        const bool valueByValue = scalesOf && (vpf > capacity - i || valueByValueFor > 0);
        if (scalesOf && !valueByValue) {
            const uint8* frame = data + position;
            int32 available = count - position;
            if (groupWordsOf) {
                if (words16) {
                    DecodeWords16BE(frame, vpf, groupWordsOf);
                } else {
                    DecodeGroups4(frame, vpf, typeCode, groupWordsOf);
                }
                frame = reinterpret_cast<const uint8*>(groupWordsOf);
                available = groupWordBytes;
            }
            if (scalesOf->Convert(sensor, frame, available, rawValues ? rawValues + i : nullptr, scaledValues + i)) {
                valueByValueFor = kRetryAfter - 1;
            }
            position += vpf * wordBytes;
            i += vpf;
            j = vpf;
        } else if (valueByValue) {
            --valueByValueFor;
            // The values below read and keep the sensor's own last values.
            scalesOf->Flush();
        }
#endif
        for (; j < vpf && i < capacity; ++j) {
            double companion = 0.0;
            int32 raw = 0;
            if (words) {
                raw = FrameDecoders::Word32LE(data + position);
                position += 4;
            } else if (groups) {
                raw = FrameDecoders::Decode4ByteValue(data, position, typeCode);
            } else if (groups3) {
                raw = FrameDecoders::Decode3ByteValue(data, position);
            } else if (words16) {
                raw = FrameDecoders::Word16BE(data + position);
                position += 2;
            } else {
                raw = sensor.ExtractRawValue(data, position, j, companion);
            }
            if (ownTimestamps) {
                sensor.ExtractSensorTimestamp(j, raw);
            }
            if (keepOf && !keepOf[j]) {
                continue;
            }
            if (rawValues) {
                rawValues[i] = raw;
            }
            if (scaledValues) {
                scaledValues[i] = ScaleByPlan(sensor, planOf ? planOf + j : nullptr, raw, j, companion);
            }
            ++i;
        }
        position += trailer;
        // A frame whose values consumed nothing would be found again.
        if (position <= framePosition - header) {
            position = framePosition - header + bpf;
        }
        if (withTimestamp) {
            const double t =
                clock->FrameTime(stamps, framePosition, k, bpf, ownTimestamps ? helper.m_FrameSensorTimestamp : 0.0);
            if (i < capacity) {
                if (rawValues) {
                    rawValues[i] = 0;
                }
                if (scaledValues) {
                    scaledValues[i] = t;
                }
                ++i;
            }
        }
        ++k;
        if (position > count - bpf) {
            break;
        }
    }
#if defined(__SSE2__)
    if (scalesOf) {
        scalesOf->Flush();
    }
#endif
    if (written) {
        *written = i;
    }
    return skipped;
}

}  // namespace

void ZKSensor::StreamCutByLoss()
{
    int32 unsynced = -1;
    m_FirstData.compare_exchange_strong(unsynced, 0);
}

int32 ZKSensor::CalcFrames(bool overread, int32* startOffset)
{
    static const char* const kLocation = "ZKSensor::CalcFrames";
    if (startOffset) {
        *startOffset = 0;
    }
    HWInterface* dev = DataHWDev();
    if (!dev) {
        return 0;
    }
    XJRingBuffer& ring = dev->m_RingBuffer;
    // The frame length under the lock a reader changes the layout under.
    ring.Lock(XJRingBuffer::kLockRead);
    const int32 bpf = BytesPerFrameInRingBuffer();
    if (bpf <= 0) {
        ring.Unlock(XJRingBuffer::kLockRead);
        return 0;
    }
    // Called for every block and every transfer: the work buffer stays.
    thread_local std::vector<uint8> work;
    if (work.size() < size_t(bpf) * 2) {
        work.resize(size_t(bpf) * 2);
    }
    if (ring.GetLostBytes() != 0) {
        StreamCutByLoss();
    }
    const int32 firstData = m_FirstData.load();
    // Before the first synchronisation a lost sync is no news.
    const bool tellSyncLoss = firstData == 0;
    if (firstData > 0 && overread) {
        int32 dropped = 0;
        ring.Read(nullptr, firstData, &dropped);
        m_FirstData.store(firstData - dropped);
    } else if (firstData < 0) {
        LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation, "m_FirstData<0, do not tell sync errors");
    }
    int32 frames = 0;
    int32 offset = 0;
    bool found = false;
    const int32 filled = ring.BufferFilled();
    while (filled - offset >= bpf) {
        const int32 copy = filled - offset >= 2 * bpf ? 2 * bpf : bpf;
        int32 copied = 0;
        if (ring.Peek(work.data(), offset, copy, &copied) != XJRingBuffer::kOk || copied != copy) {
            break;
        }
        int32 position = 0;
        found = CheckFrameStart(work.data(), copy, position);
        offset += std::max(position, 0);
        if (startOffset) {
            *startOffset = offset;
        }
        if (found) {
            frames = FramesInBytes(filled - offset, bpf);
            break;
        }
        if (position <= 0) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_CRITICAL, kLocation,
                             "CheckFrameStart failed and index was not increased, can occur if "
                             "bytesPerFrameInRingBuffer (%d) is not set correct, read= %d",
                             int(bpf), int(filled));
            break;
        }
    }
    if (found && offset > 0) {
        if (tellSyncLoss) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, kLocation, "Sync lost (first %d bytes)", int(offset));
        } else if (overread) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_NOTICE, kLocation, "Sync lost (discard first %d bytes)",
                             int(offset));
            int32 dropped = 0;
            ring.Read(nullptr, offset, &dropped);
            if (startOffset) {
                *startOffset -= dropped;
            }
        }
    }
    if (found && overread && m_FirstData.load() < 0) {
        m_FirstData.store(0);
    }
    ring.Unlock(XJRingBuffer::kLockRead);
    return frames;
}

int32 ZKSensor::ConvertData(const uint8* data, int32 count, XJReadTimestamps& timestamps, int32* rawValues,
                            double* scaledValues, int32 capacity, int32* written)
{
    TimestampFrameClock clock;
    const uint32 resets = LoadClock(*this, clock);
    const int32 skipped =
        ConvertFrames(*this, data, count, timestamps, rawValues, scaledValues, capacity, written, &clock);
    if (clock.kind != 0) {
        XJAutoLock lock(m_DataStateLock);
        StoreClockLocked(*this, clock, resets);
    }
    return skipped;
}

int32 ZKSensor::FramesAfterDroppedStart(XJRingBuffer& ring, const char* location)
{
    int32 startOffset = 0;
    const int32 frames = CalcFrames(true, &startOffset);
    if (startOffset > 0) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_ERROR, location, "m_SyncLost (%d)+= %d from CalcFrames",
                         int(m_SyncLost), int(startOffset));
        m_SyncLost += startOffset;
        int32 dropped = 0;
        ring.Read(nullptr, startOffset, &dropped);
    }
    return frames;
}

void ZKSensor::DropBytesBeforeFirstFrame()
{
    HWInterface* dev = DataHWDev();
    if (!dev) {
        return;
    }
    // The reader's order, as in TransferData.
    dev->m_BufferWriteLock.Enter();
    dev->m_RingBuffer.Lock(XJRingBuffer::kLockRead);
    FramesAfterDroppedStart(dev->m_RingBuffer, "ZKSensor::DataAvail");
    dev->m_RingBuffer.Unlock(XJRingBuffer::kLockRead);
    dev->m_BufferWriteLock.Leave();
}

ERR_CODE ZKSensor::TransferData(int32* rawValues, double* scaledValues, int32 capacity, int32* read, double* timestamp)
{
    static const char* const kLocation = "ZKSensor::TransferData";
    ClearUnreadErrors(kLocation, "", false);
    int32 localRead = 0;
    int32& valuesRead = read ? *read : localRead;
    valuesRead = 0;
    if (timestamp) {
        *timestamp = 0.0;
    }
    // A link that went leaves its frames behind: they are transferred first.
    HWInterface* dev = DataHWDev();
    if (!dev) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "");
    }
    if (const ERR_CODE unconvertible = CheckDataConvForCall()) {
        return unconvertible;
    }

    dev->ReadFromHW(false);

    XJRingBuffer& ring = dev->m_RingBuffer;
    TimestampFrameClock clock;
    XJReadTimestamps stamps;
    int32 bytes = 0;
    uint32 resets = 0;
    // In the reader's order: the data lock, under which the frame layout
    // changes and is described, before the ring buffer's read lock, so
    // that the frames are counted and read with one length.
    dev->m_BufferWriteLock.Enter();
    ring.Lock(XJRingBuffer::kLockRead);
    const int32 vpf = ValsPerFrameForTransferData();
    const int32 maxFrames = vpf > 0 ? std::max(capacity, 0) / vpf : 0;
    const int32 bpf = BytesPerFrameInRingBuffer();
    int32 frames = FramesAfterDroppedStart(ring, kLocation);
    const bool framesLeft = frames > 0;
    frames = FramesBeforeNextRecord(0, std::min(frames, maxFrames));
    if (m_TimestampHelper.m_TransferDataTS.load() == 0.0 && m_TimestampHelper.m_LastReceiveTime.load() != 0.0) {
        XJAutoLock lock(m_DataStateLock);
        m_TimestampHelper.SetTransferDataTS(m_TimestampHelper.m_LastReceiveTime.load());
        m_TimestampHelper.IncTimestamp(-frames);
    }
    resets = LoadClock(*this, clock);
    stamps.SetReferenceTime(clock.referenceTime);
    if (frames > 0) {
        bytes = frames * bpf;
        if (clock.kind != 0) {
            CollectTimestamps(*dev, stamps, 0, bytes, clock.kind, clock.rate, bpf);
        }
        if (m_TransferBuffer.size() < size_t(bytes) + kConvertPadding) {
            m_TransferBuffer.resize(size_t(bytes) + kConvertPadding);
        }
        int32 got = 0;
        ring.Read(m_TransferBuffer.data(), bytes, &got);
        bytes = got;
    }
    ring.Unlock(XJRingBuffer::kLockRead);
    dev->m_BufferWriteLock.Leave();

    int32 written = 0;
    if (bytes > 0) {
        const int32 skipped = ConvertFrames(*this, m_TransferBuffer.data(), bytes, stamps, rawValues, scaledValues,
                                            capacity, &written, &clock);
        if (skipped > 0) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_ERROR, kLocation, "m_SyncLost (%d)+= %d from ConvertData",
                             int(m_SyncLost), int(skipped));
            m_SyncLost += skipped;
        }
    }
    valuesRead = written;

    double firstTimestamp = 0.0;
    {
        XJAutoLock lock(m_DataStateLock);
        firstTimestamp = m_TimestampHelper.m_TransferDataTS.load();
        // After a reset the stamp belongs to data that came later.
        if (StoreClockLocked(*this, clock, resets) && vpf > 0 && written / vpf > 0) {
            m_TimestampHelper.IncTimestamp(written / vpf);
        }
    }
    if (timestamp) {
        *timestamp = m_TimestampHelper.GetDataArrivingMode() == TimestampHelper::Continuous &&
                             m_TimestampHelper.ExpectedDatarate() != 0.0
                         ? firstTimestamp
                         : 0.0;
    }
    ProcessDataAvailEvent();
    return DataCallResult(CollectErrors(true, true), framesLeft);
}

ERR_CODE ZKSensor::Poll(int32* rawValues, double* scaledValues, int32 wanted)
{
    static const char* const kLocation = "ZKSensor::Poll";
    ClearUnreadErrors(kLocation, "", false);
    HWInterface* dev = DataHWDev();
    if (!dev) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "");
    }
    if (const ERR_CODE unconvertible = CheckDataConvForCall(false)) {
        return unconvertible;
    }

    const int32 bpf = BytesPerFrameInRingBuffer();
    const int32 vpf = ValsPerFrameForTransferData();
    int32 framesWanted = vpf > 0 && wanted > 0 ? int32((int64(wanted) + vpf - 1) / vpf) : 0;
    if (framesWanted <= 0) {
        framesWanted = -1;
    }
    dev->ReadFromHW(false);

    XJRingBuffer& ring = dev->m_RingBuffer;
    // The reader's order, as in TransferData.
    dev->m_BufferWriteLock.Enter();
    ring.Lock(XJRingBuffer::kLockRead);
    int32 frames = 0;
    int32 startOffset = 0;
    if (framesWanted >= 0) {
        frames = CalcFrames(true, &startOffset);
        frames = FramesBeforeNextRecord(startOffset, frames);
    }
    if (framesWanted < 0 || frames < framesWanted) {
        ring.Unlock(XJRingBuffer::kLockRead);
        dev->m_BufferWriteLock.Leave();
        if (m_LostConnectionText.load()) {
            return ConnectionLostError();
        }
        XJStringA text;
        text.Format("requested: %d, available: %d", int(wanted), int(frames * vpf));
        return m_SensorErrorMsg.SetError(ERR_NO_SENSORDATA_AVAILABLE, kLocation, text);
    }
    // The newest frames; the time base stands for the oldest buffered one.
    const int32 framesBefore = frames - framesWanted;
    const int32 offset = startOffset + framesBefore * bpf;
    const int32 len = framesWanted * bpf;
    TimestampFrameClock clock;
    LoadClock(*this, clock);
    if (clock.continuous && clock.rate > 0.0 && clock.transferTS > 0.0) {
        clock.transferTS += double(framesBefore) * 1000.0 / clock.rate;
    }
    XJReadTimestamps stamps(clock.referenceTime);
    if (clock.kind >= 4 && clock.kind <= 6) {
        CollectTimestamps(*dev, stamps, offset, len, clock.kind, clock.rate, bpf);
    }
    if (m_TransferBuffer.size() < size_t(len) + kConvertPadding) {
        m_TransferBuffer.resize(size_t(len) + kConvertPadding);
    }
    int32 copied = 0;
    ring.Peek(m_TransferBuffer.data(), offset, len, &copied);
    ring.Unlock(XJRingBuffer::kLockRead);
    dev->m_BufferWriteLock.Leave();

    // The conversion works on a copy of the time-stamp state that is then
    // dropped: polling does not move the time base of the transfers.
    int32 written = 0;
    ConvertFrames(*this, m_TransferBuffer.data(), copied, stamps, rawValues, scaledValues, wanted, &written, &clock);
    // Polling takes nothing: the newest values of a gone link are in the
    // caller's arrays, and the loss is reported with them.
    if (m_LostConnectionText.load()) {
        return ConnectionLostError();
    }
    if (written < wanted) {
        XJStringA text;
        text.Format("requested: %d, converted: %d", int(wanted), int(written));
        return m_SensorErrorMsg.SetError(ERR_NO_SENSORDATA_AVAILABLE, kLocation, text);
    }
    return DataCallResult(CollectErrors(false, true), false, false);
}

ERR_CODE ZKSensor::CheckDataConvPossible()
{
    static const char* const kLocation = "ZKSensor::CheckDataConvPossible";
    if (m_DescriptionLogPending.exchange(false) && m_SensorLogs &&
        m_SensorLogs->IsLogging(SENSORLOG_HIGH, XJLOG_DATA)) {
        // Writes the data description to the log once per output change.
        ParamExchange description(XJStringA("Get_TransmittedDataInfo"));
        SHOW_SENSOR_ERROR(RunTransmittedDataInfo(description));
    }
    HWInterface* dev = DataHWDev();
    if (!dev) {
        return 0;
    }
    const int32 filled = dev->m_RingBuffer.BufferFilled();
    const int32 values = ValsPerFrameInRingBuffer();
    if (filled > 0 && values <= 0) {
        int32 dropped = 0;
        dev->m_RingBuffer.Read(nullptr, filled, &dropped);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, kLocation,
                         "DataHWDev()->GetRingBuffer().BufferFilled()= %d, ValsPerFrameInRingBuffer()= %d", int(filled),
                         int(values));
        XJStringA text;
        text.Format("Sensor data at ring buffer cannot be converted to values (discard %d bytes). Propably Nivora "
                    "needs some more information from sensor. %s",
                    int(dropped), DataConvHint().c_str());
        text.TrimRight();
        return m_SensorErrorMsg.SetError(ERR_NO_SENSORDATA_AVAILABLE, kLocation, text);
    }
    return 0;
}

ERR_CODE ZKSensor::CheckDataConvForCall(bool reportLoss)
{
    const ERR_CODE code = CheckDataConvPossible();
    if (code == 0 && !m_SensorErrorMsg.HasError()) {
        return 0;
    }
    // Bytes that cannot be converted never reach the caller: after a loss
    // the loss is the answer.
    return DataCallResult(m_SensorErrorMsg.HasError() ? ShowSensorError(__FILE__, __LINE__, "CheckDataConvPossible()")
                                                      : code,
                          false, reportLoss);
}

double ZKSensor::ErrorValueReplacement(int32 rawValue, int32 valueIndex)
{
    switch (m_ScaleErrorValues) {
    case LastValid:
        return LastValidValue(ValueOutputIndex(valueIndex));
    case Fixed:
        return m_FixedErrorValue;
    default:
        return ErrorValue(rawValue, valueIndex, m_ScaleErrorValues - 2);
    }
}
