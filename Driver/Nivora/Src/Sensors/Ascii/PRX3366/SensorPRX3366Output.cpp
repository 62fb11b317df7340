// The PRX3366's frames: the selected-data list built from m_Output, the
// value descriptions, scaling, validity and error values by output index,
// and the video signal.
#include "Src/Sensors/Ascii/PRX3366/PRX3366Family.h"
#include "Src/Sensors/Ascii/PRX3366/SensorPRX3366.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace {

// Both units are written as UTF-8 bytes, so the text does not depend on the encoding of the source
// file.
const char* const kP3366Micro = "\xC2\xB5s";
// The literal is split before the C because C is a hex digit: written in one piece, \xB0C would be
// read as a single escape.
const char* const kP3366Degree = "\xC2\xB0"
                                 "C";

// Must name the same ranges as the distance branch of P3366KindOf. This test picks the description
// in GetTransmittedDataInfo and the other picks the scaling, so an index added to just one of them
// would be described one way and converted another.
bool P3366IsDistanceLike(int32 t)
{
    return (t >= 0 && t <= 3) || (t >= 8 && t <= 13) || (t >= 28 && t <= 67);
}

}  // namespace

// Turns a zero-based position in the frame into the output index stored there by
// CalcTransmittedData. A position out of range and a position not in use both give -1, so callers
// have one case to test.
int32 SensorPRX3366::SignalOfPosition(int32 valueIndex) const
{
    return valueIndex >= 0 && valueIndex < kOutputCount ? selectedData[valueIndex].load() : -1;
}

int32 SensorPRX3366::ValueOutputIndex(int32 valueIndex)
{
    return SignalOfPosition(valueIndex);
}

// Rebuilds the frame layout from the output flags, but only when PRX3366Family::TakeOutputChange
// reports a change. Code that alters a flag therefore has to call MarkSelectionChanged first, or
// the old list stays in force.
void SensorPRX3366::CalcTransmittedData()
{
    if (!PRX3366Family::TakeOutputChange(*this)) {
        return;
    }
    // One snapshot of the bits serves both the log line and the list, so the two agree even if
    // m_Output is written meanwhile.
    const uint32 out = m_Output.load();
    auto b = [out](uint32 bit) { return int((out & bit) != 0); };
    std::string calc;
    for (int32 e = 0; e < kTableEntries; ++e) {
        calc += m_Calculation[e].load() ? '1' : '0';
    }
    std::string stat;
    for (int32 e = 0; e < kTableEntries; ++e) {
        for (int32 k = 0; k < 3; ++k) {
            stat += m_Statistic[e][k].load() ? '1' : '0';
        }
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorPRX3366::CalcTransmittedData",
                     "Enter, m_Output.oDistance1..4= %d, oIntensity= %d, oDistanceUnlin= %d, oAddShutter= %d, "
                     "oAddCounter= %d, oAddMeasrate= %d, oAddTimestamp= %d, oAddTimestampLo= %d, oAddTimestampHi= %d, "
                     "oAddState= %d, oAddTemperature= %d, oTrgEventCounter= %d, oTrgValueCounter= %d, oVideo= %d, "
                     "oCalculation= %s, oStatistic= %s",
                     b(oDistance1), b(oAddIntensity), b(oDistanceUnlin), b(oAddShutter), b(oAddCounter),
                     b(oAddMeasrate), b(oAddTimestamp), b(oAddTimestampLo), b(oAddTimestampHi), b(oAddState),
                     b(oAddTemperature), b(oTrgEventCounter), b(oTrgValueCounter), b(oVideo), calc.c_str(),
                     stat.c_str());
    // The list is built locally and published further down, so selectedData never shows a position
    // counted but not yet filled.
    int32 list[kOutputCount];
    int32 n = 0;
    // Each call that is switched on takes the next position, so the order of the add calls is the
    // order of the values in the frame. With shutter, counter and distance 1 selected the list
    // becomes 18, 19, 0 and n is 3.
    auto add = [&](bool on, int32 index) {
        if (on) {
            list[n++] = index;
        }
    };
    // The order is not that of the indices: the measuring rate (20) and the time stamps come
    // before the counter (19), and the high stamp word (23) before the low one (22). Sorting these
    // lines would assign raw values to the wrong signals.
    add(out & oAddShutter, 18);
    add(out & oAddMeasrate, 20);
    add(out & oAddTimestamp, 21);
    add(out & oAddTimestampHi, 23);
    add(out & oAddTimestampLo, 22);
    add(out & oAddCounter, 19);
    add(out & oAddState, 24);
    // Unlinearised distance and intensity come only with distance 1.
    if (out & oDistance1) {
        add(out & oDistanceUnlin, 14);
        add(out & oAddIntensity, 4);
        add(true, 0);
    }
    add(out & oTrgEventCounter, 26);
    add(out & oTrgValueCounter, 27);
    add(out & oAddTemperature, 25);
    // One major signal: only the first statistic entry reaches a frame.
    for (int32 k = 0; k < 3; ++k) {
        // Indices 38 to 40 are the three columns of statistic entry 0; TableValueName takes them
        // apart again with the same arithmetic.
        add(m_Statistic[0][k].load(), 38 + k);
    }
    // Runs over every position, not just the first n, so that positions left from a longer earlier
    // selection fall back to -1.
    for (int32 j = 0; j < kOutputCount; ++j) {
        selectedData[j].store(j < n ? list[j] : -1);
    }
    m_ValsPerFrameFromSensor.store(n);
    LogTransmittedData(n, list);
    // The base runs last, when selectedData and m_ValsPerFrameFromSensor already hold the new
    // selection.
    SensorVQ::CalcTransmittedData();
}

// A flag that is already clear leaves early, without a log line and without marking a change, so
// clearing twice does not cause a rebuild. The line must take three integers: a, b and the new
// value 0.
void SensorPRX3366::ClearFlag(std::atomic<bool>& flag, const char* line, int32 a, int32 b)
{
    if (!flag.load()) {
        return;
    }
    flag.store(false);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorPRX3366::ClearOutputInfo", line, int(a), int(b), 0);
    MarkSelectionChanged();
}

// Switches off every output flag one by one, each change being logged and marked, and then
// rebuilds the list once. After a change the list is empty: n is 0 and every position holds -1.
void SensorPRX3366::ClearOutputInfo()
{
    // The table fixes the order in which the cleared bits are logged. A new m_Output bit has to be
    // entered here too, otherwise it survives the clearing.
    static const struct {
        uint32 bit;
        const char* member;
    } kOrder[] = {
        {oAddShutter, "oAddShutter"},           {oAddCounter, "oAddCounter"},
        {oAddTimestamp, "oAddTimestamp"},       {oAddTimestampLo, "oAddTimestampLo"},
        {oAddTimestampHi, "oAddTimestampHi"},   {oAddState, "oAddState"},
        {oAddIntensity, "oAddIntensity"},       {oDistance1, "oDistance1"},
        {oAddMeasrate, "oAddMeasrate"},         {oDistanceUnlin, "oDistanceUnlin"},
        {oTrgEventCounter, "oTrgEventCounter"}, {oTrgValueCounter, "oTrgValueCounter"},
        {oAddTemperature, "oAddTemperature"},   {oVideo, "oVideo"},
    };
    for (const auto& o : kOrder) {
        ClearOutputFlag("SensorPRX3366::ClearOutputInfo", o.bit, o.member, false);
    }
    for (int32 e = 0; e < kTableEntries; ++e) {
        if (m_Calculation[e].load()) {
            m_Calculation[e].store(false);
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorPRX3366::ClearOutputInfo",
                             "m_Output.oCalculation[%d]= %d, set m_OutputChanged to true", int(e), 0);
            MarkSelectionChanged();
        }
    }
    for (int32 k = 0; k < 3; ++k) {
        for (int32 e = 0; e < kTableEntries; ++e) {
            ClearFlag(m_Statistic[e][k], "m_Output.oStatistic[%d][%d]= %d, set m_OutputChanged to true", k, e);
        }
    }
    // Comes after all the loops, so one rebuild covers all the flags cleared above. If none was
    // set and no change was pending, CalcTransmittedData returns at once.
    CalcTransmittedData();
}

namespace {

// How the value of an output index is scaled and checked.
enum P3366Kind : uint8 {
    kP3366Distance,   // 0-3, 8-13, 28-67
    kP3366Intensity,  // 4-7
    kP3366Unlin,      // 14-17
    kP3366Shutter,    // 18
    kP3366Counter,    // 19, 26, 27
    kP3366Measrate,   // 20
    kP3366Stamp,      // 21
    kP3366StampLo,    // 22
    kP3366StampHi,    // 23
    kP3366State,      // 24
    kP3366Temp,       // 25
    kP3366Other,
};

// The single place that sorts output indices into kinds; scaling, validity and error checks all
// follow from it. Indices that fit no range, negative ones included, become kP3366Other, which is
// never valid.
constexpr P3366Kind P3366KindOf(int32 t)
{
    return (t >= 0 && t <= 3) || (t >= 8 && t <= 13) || (t >= 28 && t <= 67) ? kP3366Distance
           : t >= 4 && t <= 7                                                ? kP3366Intensity
           : t >= 14 && t <= 17                                              ? kP3366Unlin
           : t == 18                                                         ? kP3366Shutter
           : t == 19 || t == 26 || t == 27                                   ? kP3366Counter
           : t == 20                                                         ? kP3366Measrate
           : t == 21                                                         ? kP3366Stamp
           : t == 22                                                         ? kP3366StampLo
           : t == 23                                                         ? kP3366StampHi
           : t == 24                                                         ? kP3366State
           : t == 25                                                         ? kP3366Temp
                                                                             : kP3366Other;
}

// Evaluates P3366KindOf once for each output index at compile time, so a lookup during conversion
// is an array access instead of a chain of comparisons.
struct P3366KindTable {
    P3366Kind kind[SensorPRX3366::kOutputCount];
    constexpr P3366KindTable() : kind()
    {
        for (int32 t = 0; t < SensorPRX3366::kOutputCount; ++t) {
            kind[t] = P3366KindOf(t);
        }
    }
};
constexpr P3366KindTable kP3366Kinds;

// The range check matters because SignalOfPosition returns -1 for an unused position, which must
// not reach the array.
inline P3366Kind P3366Lookup(int32 t)
{
    return t >= 0 && t < SensorPRX3366::kOutputCount ? kP3366Kinds.kind[t] : kP3366Other;
}

// iface: 1 RS-422, 2 Ethernet (the caller has ruled out the others).
inline double P3366Scale(P3366Kind k, int32 r, bool eth, double range)
{
    const double raw = double(r);
    switch (k) {
    case kP3366Distance:
        // Ethernet delivers nanometres and the result is in millimetres: 1500000 becomes 1.5. The
        // measuring range plays no part here.
        if (eth) {
            return raw / 1000000.0;
        }
        // On RS-422 raw 98232 is zero and 65536 steps span the measuring range. With a range of 10
        // mm, raw 131000 gives 32768 / 65536 * 10 = 5 mm. A range of 0 leaves the raw value as it
        // is, instead of turning every distance into 0.
        return range == 0.0 ? raw : (raw - 98232.0) / 65536.0 * range;
    case kP3366Intensity:
        return raw / 4096.0 * 100.0;
    case kP3366Unlin:
        return raw / 256.0;
    case kP3366Shutter:
        return raw / 10.0;
    case kP3366Counter:
    case kP3366State:
        // On Ethernet these use all 32 bits, so the signed raw value is reinterpreted: -1 becomes
        // 4294967295.
        return eth ? double(uint32(r)) : raw;
    case kP3366Measrate:
    case kP3366Temp:
        return raw / 1000.0;
    case kP3366Stamp:
        return eth ? double(uint32(r)) * SensorPRX3366::kTimestampTick : raw;
    case kP3366StampLo:
        // The low word counts tenths of a microsecond and the result is in seconds: 65535 gives
        // 0.0065535.
        return eth ? raw : raw / 10.0 / 1000000.0;
    case kP3366StampHi:
        // One step of the high word is 65536 steps of the low word, so raw 1 gives 0.0065536 s.
        // The product is formed in 64 bits because in 32 bits it would overflow from raw 32768 on.
        return eth ? raw : double(int64(r) * 65536) / 10.0 / 1000000.0;
    default:
        return raw;
    }
}

inline bool P3366Valid(P3366Kind k, int32 r, bool eth)
{
    switch (k) {
    case kP3366Distance:
        // The cast makes one comparison cover both ends on RS-422: a negative value turns into a
        // huge unsigned one and fails. The last valid value is 262071.
        return eth ? r <= 2147483392 : uint32(r) < 262072u;
    case kP3366Intensity:
        return r < 4096;
    case kP3366Unlin:
        return r < 262144;
    case kP3366Shutter:
        return r >= 1 && r <= 65536;
    case kP3366Counter:
        return eth || r < 262144;
    case kP3366Measrate:
        // Accepts 0.25 to 75.1 kHz, slightly more than the upper limit of 75000 that
        // GetTransmittedDataInfo describes.
        return r >= 250 && r <= 75100;
    case kP3366Stamp:
        // The whole stamp is valid on Ethernet only, its two halves only off Ethernet, so the two
        // forms are never valid on the same interface.
        return eth;
    case kP3366StampLo:
    case kP3366StampHi:
        return !eth && r < 65536;
    case kP3366State:
        // The reserved bits 0x3, 0x18 and 0x7F80 are 0.
        return (r & 0x7F9B) == 0 && r <= 262143;
    case kP3366Temp:
        return r >= -127750 && r <= 127750;
    default:
        return false;
    }
}

// Only distances carry error codes. On RS-422 the value 262072 lies between the valid range and
// the codes and is neither; on Ethernet the codes start directly above the last valid value.
inline bool P3366Error(P3366Kind k, int32 r, int32 iface)
{
    if (k != kP3366Distance) {
        return false;
    }
    return iface == 1 ? r >= 262073 && r <= 262143 : (iface == 2 && r > 2147483392);
}

}  // namespace

// Scales by output index rather than by position, which lets GetTransmittedDataInfo convert its
// range limits with the same formulas as the measured values. Without RS-422 or Ethernet as data
// interface the raw value is returned.
double SensorPRX3366::RawToScaled(int32 r, int32 t)
{
    const int32 iface = m_DataOutInterface.load();
    if (iface != 1 && iface != 2) {
        return double(r);
    }
    return P3366Scale(P3366Lookup(t), r, iface == 2, m_Range.load());
}

double SensorPRX3366::ScaleOutputValue(int32 rawValue, int32 valueIndex)
{
    return RawToScaled(rawValue, SignalOfPosition(valueIndex));
}

// Any interface other than Ethernet is checked against the RS-422 limits. P3366MakePlan keeps the
// same rule, so the two paths agree.
bool SensorPRX3366::IsValidValue(int32 r, int32 valueIndex, double)
{
    const int32 t = SignalOfPosition(valueIndex);
    if (t < 0 || t >= kOutputCount) {
        return false;
    }
    return P3366Valid(P3366Lookup(t), r, m_DataOutInterface.load() == 2);
}

bool SensorPRX3366::IsRawErrorValue(int32 r, int32 valueIndex)
{
    return P3366Error(P3366Lookup(SignalOfPosition(valueIndex)), r, m_DataOutInterface.load());
}

namespace {

// The conversion of one output index on one interface as plain numbers:
// valid when (r & mask) == 0 and lo <= r <= hi, an error value when
// errLo <= r <= errHi, scaled as ((x - off) / div1 / div2) * mul with x
// the raw value, signed or unsigned. The same results as P3366Valid,
// P3366Error and P3366Scale (scalings by a power of two are exact, so
// their order does not matter), without a branch on the kind per value.
void P3366MakePlan(SensorPRX3366::ValuePlan& p, int32 t, int32 iface, double range)
{
    // The limits and factors below repeat P3366Valid, P3366Error and P3366Scale. A change to one
    // of those functions has to be made here as well, or ScaleRawValue and ScaleOutputValue give
    // different results for the same raw value.
    const P3366Kind k = P3366Lookup(t);
    const bool eth = iface == 2;
    p.t = t;
    p.iface = iface;
    p.range = range;
    p.unsignedRaw = false;
    p.off = 0.0;
    p.div1 = 1.0;
    p.div2 = 1.0;
    p.mul = 1.0;
    p.mask = 0;
    // The full int32 range stands for no limit; kinds that check just an upper bound leave lo
    // untouched.
    p.lo = INT32_MIN;
    p.hi = INT32_MAX;
    // A lower limit above the upper one is an empty interval, so no raw value counts as an error
    // unless a case below sets the codes. The same 1 and 0 in lo and hi mark a kind as never
    // valid.
    p.errLo = 1;
    p.errHi = 0;
    switch (k) {
    case kP3366Distance:
        p.lo = eth ? INT32_MIN : 0;
        p.hi = eth ? 2147483392 : 262071;
        if (iface == 1) {
            p.errLo = 262073;
            p.errHi = 262143;
        } else if (eth) {
            p.errLo = 2147483393;
            p.errHi = INT32_MAX;
        }
        if (eth) {
            p.div1 = 1000000.0;
        } else if (range != 0.0) {
            p.off = 98232.0;
            p.div1 = 65536.0;
            p.mul = range;
        }
        break;
    case kP3366Intensity:
        p.hi = 4095;
        p.div1 = 4096.0;
        p.mul = 100.0;
        break;
    case kP3366Unlin:
        p.hi = 262143;
        p.div1 = 256.0;
        break;
    case kP3366Shutter:
        p.lo = 1;
        p.hi = 65536;
        p.div1 = 10.0;
        break;
    case kP3366Counter:
        p.hi = eth ? INT32_MAX : 262143;
        p.unsignedRaw = eth;
        break;
    case kP3366Measrate:
        p.lo = 250;
        p.hi = 75100;
        p.div1 = 1000.0;
        break;
    case kP3366Stamp:
        if (!eth) {
            p.lo = 1;
            p.hi = 0;
        }
        p.unsignedRaw = eth;
        p.mul = eth ? SensorPRX3366::kTimestampTick : 1.0;
        break;
    case kP3366StampLo:
    case kP3366StampHi:
        if (eth) {
            p.lo = 1;
            p.hi = 0;
        } else {
            p.hi = 65535;
            p.div1 = 10.0;
            p.div2 = 1000000.0;
            p.mul = k == kP3366StampHi ? 65536.0 : 1.0;
        }
        break;
    case kP3366State:
        p.mask = 0x7F9B;
        p.hi = 262143;
        p.unsignedRaw = eth;
        break;
    case kP3366Temp:
        p.lo = -127750;
        p.hi = 127750;
        p.div1 = 1000.0;
        break;
    default:
        p.lo = 1;
        p.hi = 0;
        break;
    }
    // Resets only the scaling; the validity limits chosen above still apply.
    if (iface != 1 && iface != 2) {
        // Scaled values are the raw ones on any other interface.
        p.unsignedRaw = false;
        p.off = 0.0;
        p.div1 = p.div2 = p.mul = 1.0;
    }
    // Dividing by a power of two is multiplying by its exact reciprocal;
    // only the other divisors are divided by.
    int exponent = 0;
    // frexp returns exactly 0.5 for a power of two: 65536 is 0.5 * 2^17, while 10 is 0.625 * 2^4.
    // The reciprocal of 10 is not exact, so multiplying by it could change the last digits; such
    // kinds keep the true division. This has to follow the reset above, which changes the
    // divisors.
    p.divide = std::frexp(p.div1, &exponent) != 0.5 || p.div2 != 1.0;
    // Used only when divide is false, and then div2 is 1 and can be left out.
    p.inv1 = 1.0 / p.div1;
}

}  // namespace

double SensorPRX3366::ScaleRawValue(int32 r, int32 valueIndex, double)
{
    // The base's order (valid: scaled; error value: its replacement; else
    // -1e10), once per value of every frame.
    if (valueIndex < 0 || valueIndex >= kOutputCount) {
        // A position outside the frame or without a signal gives 0.0, not the -1e10 of an invalid
        // value.
        return 0.0;
    }
    const int32 t = selectedData[valueIndex].load(std::memory_order_relaxed);
    if (t < 0 || t >= kOutputCount) {
        return 0.0;
    }
    // Each position keeps its own plan, so a frame with several signals does not rebuild plans
    // from value to value.
    ValuePlan& p = m_ValuePlan[valueIndex];
    const int32 iface = m_DataOutInterface.load(std::memory_order_relaxed);
    const double range = m_Range.load(std::memory_order_relaxed);
    // Signal, interface and range are all that P3366MakePlan depends on. If it ever takes another
    // input, that input must be compared here too, or an outdated plan stays in use.
    if (p.t != t || p.iface != iface || !(p.range == range)) {
        P3366MakePlan(p, t, iface, range);
    }
    // For an RS-422 distance, 262071 is scaled here, 262072 falls through to -1e10, and 262073
    // goes to ErrorValueReplacement.
    if ((r & p.mask) == 0 && r >= p.lo && r <= p.hi) {
        const double x = p.unsignedRaw ? double(uint32(r)) : double(r);
        const double scaled = (p.divide ? (x - p.off) / p.div1 / p.div2 : (x - p.off) * p.inv1) * p.mul;
        // Stored by output index, not by position, so the entry still belongs to the same signal
        // after the frame layout changes. Only valid values get here; errors leave the last one
        // standing.
        m_LastValue[t] = scaled;
        return scaled;
    }
    if (r >= p.errLo && r <= p.errHi) {
        return ErrorValueReplacement(r, valueIndex);
    }
    return -1e10;
}

// Gives an error code its own number near -1e10 where the interface defines one, and plain -1e10
// otherwise.
double SensorPRX3366::ErrorValue(int32 r, int32 valueIndex, int32 mode)
{
    switch (m_DataOutInterface.load()) {
    case 1:
        // Codes -1, -2 and -7 do not occur on this model.
        if (r == 262073 || r == 262074 || r == 262079) {
            return -1e10;
        }
        return SensorVQ::ErrorValue(r, valueIndex, mode);
    case 2:
        // The distance from 2147483392 becomes the code: 2147483396 gives -1e10 - 4, that is
        // -10000000004. Offset 7 is left out, as it is on RS-422.
        if (r >= 2147483396 && r <= 2147483402 && r != 2147483399) {
            return -1e10 - double(r - 2147483392);
        }
        return -1e10;
    default:
        return -1e10;
    }
}

// Names the table outputs: 28 to 37 are the calculations 1 to 10, and 38 to 67 are ten statistic
// entries of three columns each. Index 43 is row 1, column 2, and so starts with Stat2. An entry
// that is not valid keeps its number with empty brackets; other indices give an empty text.
XJStringA SensorPRX3366::TableValueName(int32 t) const
{
    if (t >= 28 && t <= 37) {
        const TableEntry& e = m_ComputationTable[t - 28];
        return XJStringA::FormatS("Calc_%d (%s)", int(t - 28 + 1), e.valid ? e.name.c_str() : "");
    }
    if (t >= 38 && t <= 67) {
        const TableEntry& e = m_StatisticTable[(t - 38) / 3][(t - 38) % 3];
        return XJStringA::FormatS("Stat%d (%s)", int((t - 38) / 3 + 1), e.valid ? e.name.c_str() : "");
    }
    return XJStringA();
}

// Describes each value of a frame with name, units, raw range and scaled range, in the order of
// selectedData. On an interface other than RS-422 and Ethernet the count stays 0 and only the base
// adds its part.
ERR_CODE SensorPRX3366::GetTransmittedDataInfo(ParamExchange& params)
{
    const int32 iface = m_DataOutInterface.load();
    int32 count = 0;
    if (iface == 1 || iface == 2) {
        count = ValsPerFrameInRingBuffer();
        if (count < 0) {
            count = 0;
        }
    }
    const bool eth = iface == 2;
    const double range = m_Range.load();
    constexpr int32 kPlain = 65535;
    // The descriptions are numbered from 1, the positions in selectedData from 0.
    for (int32 n = 1; n <= count; ++n) {
        const int32 t = SignalOfPosition(n - 1);
        if (t < 0 || t > 67 || (t >= 28 && t <= 37)) {
            continue;
        }
        const char* name = "";
        int32 number = -1;  // -1: the name as it stands, suffixed
        XJStringA tableName;
        const char* unit = "";
        const char* rawUnit = "";
        double rawMin = 0.0;
        double rawMax = 0.0;
        double view = 0.0;
        int32 major = 0;
        bool fullRange = false;  // scaled range from 0 and 0xFFFFFFFF
        if (P3366IsDistanceLike(t)) {
            unit = "mm";
            view = 0.005 * range;
            major = t < 38 ? 1 : 0;
            if (eth) {
                rawUnit = "nm";
                rawMin = -2147483648.0;
                // The limits stop at the last valid raw value, so the error codes above it do not
                // widen the described range.
                rawMax = 2147483392.0;
            } else {
                rawMax = 262071.0;
            }
            if (t >= 38) {
                // tableName is declared outside this block because name points into its text and
                // is used after the block ends.
                tableName = TableValueName(t);
                name = tableName.c_str();
            } else if (t <= 3) {
                name = "Distance%d";
                number = t + 1;
            } else {
                name = "Thickness%d";
                // Output numbers start at 1 within each group: index 8 is Thickness1, and by the
                // same scheme 4 is Intensity1 and 14 is Distance1 (Unlinearized).
                number = t - 7;
            }
        } else if (t <= 7) {
            name = "Intensity%d";
            number = t - 3;
            unit = "%";
            rawMax = 4095.0;
            view = 20.0;
        } else if (t <= 17) {
            name = "Distance%d (Unlinearized)";
            number = t - 13;
            unit = "Pixel";
            rawMax = 262143.0;
            view = 5.0;
        } else {
            switch (t) {
            case 18:
                name = "Additional ShutterTime";
                unit = kP3366Micro;
                rawMax = 65536.0;
                break;
            case 19:
            case 26:
            case 27:
                name = t == 19 ? "Additional Counter" : (t == 26 ? "Trigger Event Counter" : "Trigger Value Counter");
                number = kPlain;
                rawMax = eth ? 4294967295.0 : 262143.0;
                fullRange = eth;
                break;
            case 20:
                name = "Additional Measrate";
                unit = "kHz";
                rawMin = 250.0;
                rawMax = 75000.0;
                break;
            case 21:
                name = "Additional Timestamp";
                unit = "s";
                rawMax = 4294967295.0;
                fullRange = true;
                break;
            case 22:
                name = "Additional Timestamp (Low)";
                unit = "s";
                rawMax = 65535.0;
                break;
            case 23:
                name = "Additional Timestamp (High)";
                unit = "s";
                rawMax = 65535.0;
                break;
            case 24:
                name = "Additional State";
                number = kPlain;
                rawMax = 262143.0;
                break;
            default:
                name = "Additional Temperature";
                unit = kP3366Degree;
                rawMin = -127750.0;
                rawMax = 127750.0;
                view = 5.0;
                break;
            }
        }
        double scaledMin = 0.0;
        double scaledMax = 0.0;
        if (fullRange) {
            scaledMin = RawToScaled(0, t);
            // The pattern 0xFFFFFFFF travels as int32 -1; for an Ethernet counter RawToScaled
            // reads it as unsigned again and returns 4294967295.
            scaledMax = RawToScaled(int32(0xFFFFFFFFu), t);
        } else {
            const double a = RawToScaled(int32(int64(rawMin)), t);
            const double c = RawToScaled(int32(int64(rawMax)), t);
            // The two ends are sorted after scaling, so the minimum stays below the maximum even
            // if the scaling reverses them. An RS-422 distance with a range of 10 mm runs from
            // about -14.99 to 25.00 mm.
            scaledMin = a < c ? a : c;
            scaledMax = a < c ? c : a;
        }
        if (number < 0) {
            AddTransmittedValueInfo(params, n, t, major, name, "", rawUnit, unit, "", rawMin, rawMax, view, scaledMin,
                                    scaledMax);
        } else {
            AddTransmittedValueInfo(params, n, t, major, name, number, rawUnit, unit, "", rawMin, rawMax, view,
                                    scaledMin, scaledMax);
        }
    }
    // This is the number of values in the frame, including positions the loop skipped without
    // describing them.
    params.SetParameter("IA_ValuesPerFrame", count, true);
    return SensorVQ::GetTransmittedDataInfo(params);
}

// Coarser than P3366KindOf: the table outputs from 28 on count as kOtherKind here, although they
// are scaled as distances. There is no lower bound on t, so the caller must pass the index of a
// used position, not -1.
SensorPRX3366Base::ValueKind SensorPRX3366::KindOfSignal(int32 t) const
{
    if (t <= 3 || (t >= 8 && t <= 13)) {
        return kDistanceKind;
    }
    if (t >= 4 && t <= 7) {
        return kIntensityKind;
    }
    return t == 18 ? kShutterKind : kOtherKind;
}

// ---------------------------------------------------------------------------
// Video

int32 SensorPRX3366::VideoSignalPixelCount(int32)
{
    // Must match SA_PixelCount#1 in GetPossibleVideoSignals, where SA_ROIMax is the last pixel
    // index, 1023.
    return 1024;
}

ERR_CODE SensorPRX3366::GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout)
{
    const int32 iface = m_DataOutInterface.load();
    if (iface == 1 || iface == 2) {
        const bool eth = iface == 2;
        params.SetParameter("SA_PossibleVideoSignalsCnt", int32_t(1), true);
        params.SetParameter("SA_PossibleVideoSignalName#1", XJStringA("Video"), true);
        params.SetParameter("SA_ActivateSignalParameter#1",
                            XJStringA(eth ? "SP_OutputVideoRaw_ETH" : "SP_OutputVideoRaw_RS422"), true);
        params.SetParameter("SA_ReadSignalParameter#1", XJStringA("SA_Video"), true);
        params.SetParameter("SA_PixelCount#1", int32_t(1024), true);
        params.SetParameter("SA_PixelValueMax#1", int32_t(4095), true);
        XJStringA disableVideoCmd;
        // Receives the interface that does not carry the data: 1 (RS-422) when the data come over
        // Ethernet, otherwise 2.
        if (CollectPossibleVideoSignals(params, eth ? 1 : 2, disableVideoCmd, specialTimeout) != ERR_NOERROR) {
            return ShowSensorError(__FILE__, __LINE__,
                                   "DisableVideoCmd (paramOut, isEth ? SensorInterface::RS422 : "
                                   "SensorInterface::Ethernet, disableVideoCmd, specialTimeout)");
        }
        if (GetChartTypeSetting(params, disableVideoCmd, specialTimeout) != ERR_NOERROR) {
            return ShowSensorError(__FILE__, __LINE__,
                                   "DisableChartTypeCmd (paramOut, disableVideoCmd, specialTimeout)");
        }
        // Set only after both calls above, which are each handed disableVideoCmd.
        params.SetParameter("SA_PrepareVideosite", disableVideoCmd, false);
        params.SetParameter("SA_ActivateSignalCmd",
                            XJStringA(eth ? "S_Command=Update_Output_ETH" : "S_Command=Update_Output_RS422"), true);
        params.SetParameter("SA_ReadSignalCmd", XJStringA("S_Command=Get_VideoStreamSignal"), true);
        params.SetParameter("SA_ROIMax", int32_t(1023), true);
    }
    return SensorVQ::GetPossibleVideoSignals(params, specialTimeout);
}

// Switches raw video off on the remote interface when the data leave over the other one. If both
// are the same, no command is sent and only the sensor's error state is checked.
ERR_CODE SensorPRX3366::DisableVideoSignalForActiveInterface(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "SensorPRX3366::DisableVideoSignalForActiveInterface";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), static_cast<void*>(specialTimeout),
                     specialTimeout ? *specialTimeout : -1.0);
    const int32 remote = RemoteInterfaceType();
    const int32 iface = m_DataOutInterface.load();
    const char* command = nullptr;
    const char* flag = nullptr;
    // For example, with remote 2 and the data on RS-422 the command is Update_Output_ETH with
    // SP_OutputVideoRaw_ETH=0. Video on the data interface itself is not touched.
    if (remote == 2 && iface != 2) {
        command = "Update_Output_ETH";
        flag = "SP_OutputVideoRaw_ETH";
    } else if (remote == 1 && iface != 1) {
        command = "Update_Output_RS422";
        flag = "SP_OutputVideoRaw_RS422";
    }
    if (command) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Call sensor command %s (%s=0)", command, flag);
        ParamExchange localParamsIn{XJStringA(command)};
        localParamsIn.SetParameter(flag, int32_t(0), true);
        if (CallSensorCmd(kLocation, params, localParamsIn, specialTimeout) != ERR_NOERROR) {
            return ShowSensorError(__FILE__, __LINE__,
                                   "CallSensorCmd (__CLASS_FUNC__, errorOut, localParamsIn, allAnswerParameters, "
                                   "specialTimeout)");
        }
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}
