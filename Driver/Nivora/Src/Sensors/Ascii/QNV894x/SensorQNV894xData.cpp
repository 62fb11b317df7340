// The frame layout of the QNV894x series and its values: which signal each
// frame position carries, how a raw value becomes a measurement, which raw
// values are valid or error codes, the sensor's own time stamps and the
// description of the transmitted values.
#include "Src/Sensors/Ascii/QNV894x/SensorQNV894x.h"

#include "Src/Core/SensorApplyParams.h"
#include "Src/Sensors/Ascii/VQDataPackets.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace {

using Q894D = SensorQNV894x;

// The two values of m_DataOutInterface this code knows. With any other value q894dValid rejects
// every raw value, RawToScaled returns it unscaled and GetTransmittedDataInfo describes no values.
constexpr int32 kQ894dRS422 = 1;
constexpr int32 kQ894dEthernet = 2;

bool q894dIn(int32 v, int32 lo, int32 hi)
{
    return v >= lo && v <= hi;
}

// Distances, computations and statistics: the values a channel's range scales.
bool q894dIsRangeValue(int32 out)
{
    return q894dIn(out, 0, 11) || q894dIn(out, 62, 100);
}

// The validity of a raw value of signal out; the comparisons are unsigned
// unless the interface's rule says signed.
bool q894dValid(int32 iface, int32 out, int32 raw)
{
    // As an unsigned number a negative raw value becomes very large (-1 turns into 4294967295), so
    // the single upper bound in the rules below also rejects negatives.
    const uint32 u = uint32(raw);
    if (iface == kQ894dRS422) {
        if (q894dIsRangeValue(out)) {
            // An RS422 value has 18 bits, at most 262143. For range values the top 72 codes,
            // 262072 to 262143, are taken by q894dErrorCode, so valid values end right below them.
            return u <= 262071u;
        }
        if (q894dIn(out, 12, 23)) {
            return u <= 1024u;
        }
        if (q894dIn(out, 24, 47)) {
            return u <= 262143u;
        }
        switch (out) {
        case 48:
        case 52:
            return u >= 10u && u <= 100000u;
        case 49:
        case 50:
        case 51:
        case 53:
        case 54:
        case 55:
        case 58:
        case 61:
            return u <= 262143u;
        case 56:
            return u >= 720u && u <= 180000u;
        case 57:
            return u <= 100000u;
        case 59:
        case 60:
            return u <= 65535u;
        default:
            return false;
        }
    }
    if (iface == kQ894dEthernet) {
        if (q894dIsRangeValue(out)) {
            // Signed on purpose: distances on Ethernet may be negative, and an unsigned comparison
            // would reject them. The codes from 2147483392 upwards belong to q894dErrorCode.
            return raw < 2147483392;
        }
        if (q894dIn(out, 12, 23)) {
            // Bits 0 to 10 carry the intensity and may reach 1024; bits 11 to 15 and 30 to 31 must
            // be 0. Bits 16 to 29 are not looked at, so 0x00010400 is valid and counts as 1024.
            return (u & 0x7FFu) <= 1024u && (u & 0xF800u) == 0 && (u & 0xC0000000u) == 0;
        }
        if (q894dIn(out, 24, 35)) {
            return u <= 262143u;
        }
        if (q894dIn(out, 36, 47)) {
            return true;
        }
        switch (out) {
        case 48:
        case 52:
            return u >= 10u && u <= 400000u;
        case 49:
        case 50:
        case 51:
        case 53:
        case 54:
        case 55:
        case 58:
        case 61:
            return true;
        case 56:
            // 0.1 to 25 kHz, as the measuring rate's description gives.
            return u >= 1440u && u <= 360000u;
        case 57:
            return u <= 100000u;
        case 59:
        case 60:
            return u <= 65535u;
        default:
            return false;
        }
    }
    return false;
}

// Only range values have error codes. The code range starts exactly where q894dValid ends, so no
// raw value is both: on RS422 262071 is a measurement and 262072 an error code.
bool q894dErrorCode(int32 iface, int32 out, int32 raw)
{
    if (!q894dIsRangeValue(out)) {
        return false;
    }
    if (iface == kQ894dRS422) {
        return uint32(raw) >= 262072u && uint32(raw) <= 262143u;
    }
    return iface == kQ894dEthernet && raw >= 2147483392;
}

// The high word of the time stamp: shifted left by 16 bits as a 64-bit
// number, in seconds.
double q894dHighWord(int32 raw)
{
    // The stamp counts microseconds, so a high word of 1 is 65536 us or 0.065536 s. A high word of
    // 65535 gives 4294901760 us, which a signed 32-bit shift could not hold.
    return double(uint64(int64(raw)) << 16) / 1000000.0;
}

// Flag bits first to first + count - 1, blank-separated, for the layout's trace line.
void q894dAppendFlags(XJStringA& line, uint32 flags, int32 first, int32 count)
{
    for (int32 b = first; b < first + count; ++b) {
        line.FormatAppend(b == first ? "%d" : " %d", int((flags >> b) & 1u));
    }
}

// The micro sign as its two UTF-8 bytes. The s behind it is no hexadecimal digit, so the second
// escape ends where it should.
const char* const kQ894dMicroseconds = "\xC2\xB5s";

// The values named by their place in a group of six, numbered from 1.
struct Q894dNameRange {
    int32 first;
    int32 last;
    // Takes exactly one integer, the place in the group: signal 8 in the row from 6 to 11 gives 3,
    // "Distance3_Ch2".
    const char* format;
};
const Q894dNameRange kQ894dNameRanges[] = {
    {0, 5, "Distance%d_Ch1"},
    {6, 11, "Distance%d_Ch2"},
    {12, 17, "Intensity%d_Ch1"},
    {18, 23, "Intensity%d_Ch2"},
    {24, 29, "Distance%d_Ch1 (Unlinearized)"},
    {30, 35, "Distance%d_Ch2 (Unlinearized)"},
    {36, 41, "PeakSymmetry%d_Ch1"},
    {42, 47, "PeakSymmetry%d_Ch2"},
};

}  // namespace

// ---------------------------------------------------------------------------
// Signal names and channels.

XJStringA SensorQNV894x::GetValueName(int32 out)
{
    // A missing or inactive slot gives an empty name, so the caller still returns a numbered name
    // such as "Calc_Ch1_1 ()". The string is returned by value, and the temporary lives until the
    // FormatS call that uses its c_str() has ended.
    auto slotName = [&](int32 signal) {
        const CalcStatSlot* slot = GetCalcStatSlot(signal);
        return slot && slot->m_Active ? slot->m_Name : XJStringA();
    };
    for (const Q894dNameRange& r : kQ894dNameRanges) {
        if (q894dIn(out, r.first, r.last)) {
            return XJStringA::FormatS(r.format, int(out - r.first + 1));
        }
    }
    if (out == 49 || out == 50) {
        return XJStringA::FormatS("Additional Encoder%d_Ch1", int(out - 48));
    }
    if (out == 51) {
        return XJStringA::FormatS("Additional Encoder3_Ch%d", 1);
    }
    if (out == 53 || out == 54) {
        return XJStringA::FormatS("Additional Encoder%d_Ch2", int(out - 52));
    }
    if (out == 55) {
        return XJStringA::FormatS("Additional Encoder3_Ch%d", 2);
    }
    if (q894dIn(out, 62, 71)) {
        return XJStringA::FormatS("Calc_Ch1_%d (%s)", int(out - 61), slotName(out).c_str());
    }
    if (q894dIn(out, 72, 81)) {
        return XJStringA::FormatS("Calc_Ch2_%d (%s)", int(out - 71), slotName(out).c_str());
    }
    if (q894dIn(out, 82, 91)) {
        return XJStringA::FormatS("Calc_Sys_%d (%s)", int(out - 81), slotName(out).c_str());
    }
    if (q894dIn(out, 92, 100)) {
        // Three consecutive signals share one statistic number: 92 to 94 are Stat1, 95 to 97 Stat2
        // and 98 to 100 Stat3. The slot's name tells the three apart.
        return XJStringA::FormatS("Stat%d (%s)", int((out - 92) / 3 + 1), slotName(out).c_str());
    }
    // Signals 48, 52 and 56 to 61 end up here as well as unknown ones; GetTransmittedDataInfo
    // supplies fixed names for them.
    return XJStringA();
}

// Tells whose measuring range scales a signal. Signals that no range scales give -1, so callers
// check for Ch1 to Sys before they index m_SensorInfo with the result.
int32 SensorQNV894x::GetValueChannel(int32 out)
{
    if (q894dIn(out, 0, 5) || q894dIn(out, 62, 71)) {
        return Ch1;
    }
    if (q894dIn(out, 6, 11) || q894dIn(out, 72, 81)) {
        return Ch2;
    }
    if (q894dIn(out, 82, 91)) {
        return Sys;
    }
    if (q894dIn(out, 92, 100)) {
        // A statistic has no fixed channel; it follows the queue set for its place and kind, which
        // can change while the signal number stays the same. Signal 96 is place 1, kind 1.
        return m_Statistic[(out - 92) / 3][(out - 92) % 3].m_Queue;
    }
    return -1;
}

// Returns the m_Queue entry of the first computation with this name, searching queue by queue, and
// not the loop index. With duplicate names the first match wins; -1 means there is none.
int32 SensorQNV894x::FindComputationQueue(const XJStringA& name)
{
    for (int32 q = 0; q < MaxQueue; ++q) {
        for (int32 p = 0; p < MaxComp; ++p) {
            if (m_Computation[q][p].m_Name == name) {
                return m_Computation[q][p].m_Queue;
            }
        }
    }
    return -1;
}

// ---------------------------------------------------------------------------
// The frame layout.

void SensorQNV894x::CalcTransmittedData()
{
    // The list is rebuilt only after a change was marked, which makes repeated calls cheap. Code
    // that changes m_Output must therefore set m_OutputChanged as well, or the old layout stays in
    // use.
    if (!m_OutputChanged.load()) {
        return;
    }
    m_ValsPerFrameForTransfer.store(-1);
    m_DescriptionLogPending.store(true);
    m_FirstData.store(-1);
    // Cleared before the flags are read: a change that is marked while the list is being built
    // sets the flag again and leads to another rebuild at the next call. Clearing it at the end
    // would lose that change.
    m_OutputChanged.store(false);

    // One copy of the flag word serves both the trace line and the list, so the two agree even if
    // the setting changes in the meantime.
    const uint32 f = m_Output.m_Flags.load();
    const uint32 v = m_Output.m_Video.load();
    XJStringA line("Enter, m_Output.oDistance1..6_Ch1/2= ");
    q894dAppendFlags(line, f, 0, 6);
    line += "/";
    q894dAppendFlags(line, f, 6, 6);
    line.FormatAppend(", oAddIntensity_Ch1/2= %d/%d, oUnlinDist_Ch1/2= %d/%d, oPeakSymmetry_Ch1/2= %d/%d",
                      int((f >> 12) & 1u), int((f >> 13) & 1u), int((f >> 14) & 1u), int((f >> 15) & 1u),
                      int((f >> 16) & 1u), int((f >> 17) & 1u));
    line += ", oAddShutter/Encoder1..3_Ch1= ";
    q894dAppendFlags(line, f, 18, 4);
    line += ", oAddShutter/Encoder1..3_Ch2= ";
    q894dAppendFlags(line, f, 22, 4);
    line.FormatAppend(", oAddMeasrate= %d, oAddTrgTimeDiff= %d, oAddTimestamp= %d, oAddTimestampLo= %d, "
                      "oAddTimestampHi= %d, oAddCounter= %d, oCalculation[Ch1/Ch2/Sys]= ",
                      int((f >> 26) & 1u), int((f >> 27) & 1u), int((f >> 28) & 1u), int((f >> 29) & 1u),
                      int((f >> 30) & 1u), int((f >> 31) & 1u));
    for (int32 q = 0; q < MaxQueue; ++q) {
        for (int32 p = 0; p < MaxComp; ++p) {
            line += m_Output.oCalculation[q][p] ? "1" : "0";
        }
        line += q + 1 < MaxQueue ? "/" : "";
    }
    line += ", oStatistic[1..3]= ";
    for (int32 p = 0; p < kStatisticPlaces; ++p) {
        for (int32 k = 0; k < kStatisticKinds; ++k) {
            line += m_Output.oStatistic[p][k] ? "1" : "0";
        }
        line += p + 1 < kStatisticPlaces ? "/" : "";
    }
    line += ", oVideoRaw/Dark/Light_Ch1/2= ";
    q894dAppendFlags(line, v, 0, 3);
    line += "/";
    q894dAppendFlags(line, v, 3, 3);
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, "SensorQNV894x::CalcTransmittedData", "%s", line.c_str());

    int32 list[kMaxTransmittedValues];
    int32 n = 0;
    // Each call takes the next frame position. The order of the blocks below is therefore the
    // order of the values in the frame; moving one would assign the raw values behind it to the
    // wrong signals.
    auto add = [&](int32 out) { list[n++] = out; };
    auto has = [&](uint32 bit) { return (f & bit) != 0; };
    struct ChannelGroup {
        uint32 shutter, enc1, enc2, enc3, unlin, intensity, symmetry;
        // The first signal number of each group for this channel. The encoders have no entry of
        // their own, as they follow shutterOut directly: 49 to 51 after 48, and 53 to 55 after 52.
        int32 shutterOut, firstDistanceBit, distanceOut, unlinOut, intensityOut, symmetryOut;
    };
    static const ChannelGroup kGroups[2] = {
        {oAddShutter_Ch1, oAddEncoder1_Ch1, oAddEncoder2_Ch1, oAddEncoder3_Ch1, oUnlinDist_Ch1, oAddIntensity_Ch1,
         oPeakSymmetry_Ch1, 48, 0, 0, 24, 12, 36},
        {oAddShutter_Ch2, oAddEncoder1_Ch2, oAddEncoder2_Ch2, oAddEncoder3_Ch2, oUnlinDist_Ch2, oAddIntensity_Ch2,
         oPeakSymmetry_Ch2, 52, 6, 6, 30, 18, 42},
    };
    // For each channel the shutter time and the encoders come first, then one block per selected
    // distance. With distances 1 and 3 and the intensity selected on channel 1, the list begins
    // 12, 0, 14, 2.
    for (const ChannelGroup& g : kGroups) {
        if (has(g.shutter)) {
            add(g.shutterOut);
        }
        if (has(g.enc1)) {
            add(g.shutterOut + 1);
        }
        if (has(g.enc2)) {
            add(g.shutterOut + 2);
        }
        if (has(g.enc3)) {
            add(g.shutterOut + 3);
        }
        for (int32 k = 0; k < 6; ++k) {
            // The unlinearized distance, intensity and symmetry are sent only for selected
            // distances, so an unselected one drops its whole block.
            if (!has(1u << (g.firstDistanceBit + k))) {
                continue;
            }
            // Within a block the unlinearized distance and the intensity stand before the distance
            // and the symmetry behind it, which is not the order of the signal numbers.
            if (has(g.unlin)) {
                add(g.unlinOut + k);
            }
            if (has(g.intensity)) {
                add(g.intensityOut + k);
            }
            add(g.distanceOut + k);
            if (has(g.symmetry)) {
                add(g.symmetryOut + k);
            }
        }
    }
    if (has(oAddMeasrate)) {
        add(56);
    }
    if (has(oAddTrgTimeDiff)) {
        add(57);
    }
    if (has(oAddTimestamp)) {
        add(58);
    }
    // The high word comes before the low word, although its signal number is the larger one.
    if (has(oAddTimestampHi)) {
        add(60);
    }
    if (has(oAddTimestampLo)) {
        add(59);
    }
    if (has(oAddCounter)) {
        add(61);
    }
    for (int32 q = 0; q < MaxQueue; ++q) {
        for (int32 p = 0; p < MaxComp; ++p) {
            if (m_Output.oCalculation[q][p]) {
                // This must give the same numbers that GetValueName and GetValueChannel take
                // apart: 62 to 71 for the first queue, 72 to 81 for the second and 82 to 91 for
                // the third.
                add(kFirstComputationSignal + MaxComp * q + p);
            }
        }
    }
    for (int32 p = 0; p < kStatisticPlaces; ++p) {
        for (int32 k = 0; k < kStatisticKinds; ++k) {
            if (m_Output.oStatistic[p][k]) {
                // Inverse of the division by 3 in GetValueChannel and GetValueName: the kinds of
                // one place are neighbours, starting at 92, 95 and 98.
                add(kFirstStatisticSignal + kStatisticKinds * p + k);
            }
        }
    }
    // Positions behind the last value are set to -1, which also removes entries of a longer
    // earlier list. ScaleRawValue and GetTransmittedDataInfo recognise unused positions by this.
    for (int32 i = 0; i < kMaxTransmittedValues; ++i) {
        m_SelectedData[i] = i < n ? list[i] : -1;
    }
    // Stored once the list is complete, because the FirstOutput methods use this count to decide
    // how far to search m_SelectedData.
    m_ValsPerFrameFromSensor.store(n);
    LogTransmittedData(n, m_SelectedData);
    // The base class's part runs last, when the new list and count are already in place.
    SensorVQ::CalcTransmittedData();
}

// Switches off every output, flag words first and then the computation and statistic switches, and
// finally rebuilds the frame layout from what is left.
void SensorQNV894x::ClearOutputInfo()
{
    const XJStringA location("SensorQNV894x::ClearOutputInfo");
    struct Field {
        const char* member;
        // True for masks of m_Output.m_Video, false for those of m_Output.m_Flags. Both words use
        // their lowest bits, so the mask alone does not tell which word is meant.
        bool video;
        uint32 mask;
    };
    static const Field kFields[] = {
        {"oDistance1_Ch1", false, oDistance1_Ch1},       {"oDistance2_Ch1", false, oDistance2_Ch1},
        {"oDistance3_Ch1", false, oDistance3_Ch1},       {"oDistance4_Ch1", false, oDistance4_Ch1},
        {"oDistance5_Ch1", false, oDistance5_Ch1},       {"oDistance6_Ch1", false, oDistance6_Ch1},
        {"oDistance1_Ch2", false, oDistance1_Ch2},       {"oDistance2_Ch2", false, oDistance2_Ch2},
        {"oDistance3_Ch2", false, oDistance3_Ch2},       {"oDistance4_Ch2", false, oDistance4_Ch2},
        {"oDistance5_Ch2", false, oDistance5_Ch2},       {"oDistance6_Ch2", false, oDistance6_Ch2},
        {"oAddIntensity_Ch1", false, oAddIntensity_Ch1}, {"oAddIntensity_Ch2", false, oAddIntensity_Ch2},
        {"oUnlinDist_Ch1", false, oUnlinDist_Ch1},       {"oUnlinDist_Ch2", false, oUnlinDist_Ch2},
        {"oPeakSymmetry_Ch1", false, oPeakSymmetry_Ch1}, {"oPeakSymmetry_Ch2", false, oPeakSymmetry_Ch2},
        {"oAddShutter_Ch1", false, oAddShutter_Ch1},     {"oAddShutter_Ch2", false, oAddShutter_Ch2},
        {"oAddEncoder1_Ch1", false, oAddEncoder1_Ch1},   {"oAddEncoder2_Ch1", false, oAddEncoder2_Ch1},
        {"oAddEncoder1_Ch2", false, oAddEncoder1_Ch2},   {"oAddEncoder2_Ch2", false, oAddEncoder2_Ch2},
        {"oAddEncoder3_Ch1", false, oAddEncoder3_Ch1},   {"oAddEncoder3_Ch2", false, oAddEncoder3_Ch2},
        {"oAddMeasrate", false, oAddMeasrate},           {"oAddTrgTimeDiff", false, oAddTrgTimeDiff},
        {"oAddTimestamp", false, oAddTimestamp},         {"oAddTimestampLo", false, oAddTimestampLo},
        {"oAddTimestampHi", false, oAddTimestampHi},     {"oAddCounter", false, oAddCounter},
        {"oVideoRaw_Ch1", true, oVideoRaw_Ch1},          {"oVideoRaw_Ch2", true, oVideoRaw_Ch2},
        {"oVideoDark_Ch1", true, oVideoDark_Ch1},        {"oVideoDark_Ch2", true, oVideoDark_Ch2},
        {"oVideoLight_Ch1", true, oVideoLight_Ch1},      {"oVideoLight_Ch2", true, oVideoLight_Ch2},
    };
    for (const Field& f : kFields) {
        ClearOutputField(location, f.member, f.video, f.mask);
    }
    // Shared ending for the switches that are kept as bool instead of a flag bit: it logs the new
    // value and marks settings and output as changed. It is called after the switch was cleared,
    // so a reader that sees the mark finds the new value.
    auto cleared = [&](const char* member) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(), "m_Output.%s= %d", member, 0);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(),
                         "m_Output.%s= %d, set m_OutputChanged to true", member, 0);
        m_SettingsChanged.store(true);
        ApplyParam::MarkOutputChanged(*this);
    };
    for (auto& queue : m_Output.oCalculation) {
        for (bool& place : queue) {
            // Only a switch that was on is reported, so clearing an already empty selection marks
            // no change here.
            if (place) {
                place = false;
                cleared("oCalculation[compQueue][compPlace]");
            }
        }
    }
    for (auto& place : m_Output.oStatistic) {
        for (bool& kind : place) {
            if (kind) {
                kind = false;
                cleared("oStatistic[statisticPlace][statisticType]");
            }
        }
    }
    // Without a marked change this returns at once and the existing list is kept.
    CalcTransmittedData();
}

// The total length is the only thing compared: the bytes of the selected values plus those of the
// video signals against the length in the frame header. A mismatch is logged and returned as true;
// skipData is false in either case, and the last parameter is left untouched.
bool SensorQNV894x::CheckDataOutputChanged(const uint8* header, bool& skipData, bool&)
{
    skipData = false;
    const int32 expected = BytesPerFrameFromSensor() + VideoSignalBytesPerFrame();
    const DataHeader h(header, DataHeader::HeaderLength(0), 0);
    const int32 actual = int32(h.FrameLen());
    if (actual == expected) {
        return false;
    }
    LogSensorMessage(SENSORLOG_LOW, XJLOG_WARNING, "SensorQNV894x::CheckDataOutputChanged",
                     "Sensor frame length (%d) does not match Nivora setup (%d), but no header flags are available",
                     int(actual), int(expected));
    return true;
}

// Translates a frame position, counted from 0, into a signal number. An index outside the array
// gives -1, which RawToScaled passes through unscaled and q894dValid and q894dErrorCode both
// answer with false.
int32 SensorQNV894x::ValueOutputIndex(int32 valueIndex)
{
    return valueIndex >= 0 && valueIndex < kMaxTransmittedValues ? m_SelectedData[valueIndex] : -1;
}

int32 SensorQNV894x::MaxValuesPerFrame()
{
    return kMaxTransmittedValues;
}

namespace {

// Returns the frame position of the first matching signal, not the signal number, or -1. The count
// is limited to the array's size, and a count of 0 or less finds nothing. match is a plain
// function pointer, so the lambdas passed in must not capture anything.
int32 q894dFirstPosition(const SensorQNV894x& s, int32 count, bool (*match)(int32))
{
    if (count > SensorQNV894x::kMaxTransmittedValues) {
        count = SensorQNV894x::kMaxTransmittedValues;
    }
    for (int32 i = 0; i < count; ++i) {
        if (match(s.m_SelectedData[i])) {
            return i;
        }
    }
    return -1;
}

}  // namespace

// Looks for the distances 0 to 11 only; computed and statistic values do not count. For a frame
// 12, 0, 14, 2 the result is position 1.
int32 SensorQNV894x::FirstOutputOfKind0()
{
    return q894dFirstPosition(*this, m_ValsPerFrameFromSensor.load(), [](int32 o) { return q894dIn(o, 0, 11); });
}

// Covers signals 12 to 61. Computations and statistics, from 62 on, are matched neither here nor
// by FirstOutputOfKind0, so both can return -1 for a frame that does carry values.
int32 SensorQNV894x::FirstOutputNotOfKind0()
{
    return q894dFirstPosition(*this, m_ValsPerFrameFromSensor.load(), [](int32 o) { return q894dIn(o, 12, 61); });
}

// Intensities of either channel.
int32 SensorQNV894x::FirstOutputOfKind1()
{
    return q894dFirstPosition(*this, m_ValsPerFrameFromSensor.load(), [](int32 o) { return q894dIn(o, 12, 23); });
}

// Shutter time of either channel.
int32 SensorQNV894x::FirstOutputOfKind2()
{
    return q894dFirstPosition(*this, m_ValsPerFrameFromSensor.load(), [](int32 o) { return o == 48 || o == 52; });
}

// ---------------------------------------------------------------------------
// Raw values.

double SensorQNV894x::RawToScaled(int32 rawValue, int32 out)
{
    // Scales without testing validity; that is left to q894dValid or to the caller.
    // SensorTimestampPeriod relies on this when it passes raw values just above the valid range.
    // Changes to a formula here must also be made in MakeValuePlan and ScaleRawValue.
    const double raw = double(rawValue);
    if (out < 0 || out > kLastSignal) {
        return raw;
    }
    const int32 iface = m_DataOutInterface.load(std::memory_order_relaxed);
    if (iface == kQ894dRS422) {
        if (q894dIsRangeValue(out)) {
            const int32 c = GetValueChannel(out);
            if (c >= Ch1 && c <= Sys) {
                const ChannelSensorInfo& info = m_SensorInfo[c];
                const double span = info.m_Range[UPPER] - info.m_Range[LOWER];
                // A range of zero width means it is not known, and the raw value is returned
                // unscaled.
                if (span != 0.0) {
                    // Raw 98232 is the lower end of the range, and 65536 steps more reach the
                    // upper end. With a range of 0 to 10, raw 131000 gives 32768 * 10 / 65536 = 5.
                    // Raw values outside these two points give results outside the range.
                    return (raw - 98232.0) * span / 65536.0 + info.m_Range[LOWER];
                }
            }
            return raw;
        }
        if (q894dIn(out, 12, 23)) {
            return raw / 1024.0 * 100.0;
        }
        if (q894dIn(out, 24, 35)) {
            return raw / 512.0;
        }
        if (q894dIn(out, 36, 47)) {
            int32 v = rawValue;
            // The symmetry is an 18-bit two's complement number. Values with bit 17 set get the
            // upper 14 bits filled: 262143 becomes -1 and gives -0.0625, while 131072 becomes
            // -131072 and gives -8192.
            if (v > 131071) {
                v = int32(uint32(v) | 0xFFFC0000u);
            }
            return double(v) * 0.0625;
        }
        switch (out) {
        case 48:
        case 52:
            return raw / 9.0;
        case 56:
            // The raw value is a period, so the rate is its reciprocal: 720 gives 25 kHz and
            // 180000 gives 0.1 kHz. ScaleRawValue tests the valid range first, so 0 never reaches
            // its own copy of this division.
            return 18000.0 / raw;
        case 57:
            return raw * 100.0 / 1000.0;
        case 58:
        case 59:
            return raw / 1000000.0;
        case 60:
            return q894dHighWord(rawValue);
        default:
            return raw;
        }
    }
    if (iface == kQ894dEthernet) {
        if (q894dIsRangeValue(out) || out == 58 || out == 59) {
            // Distances arrive in nanometres here and need no measuring range to become
            // millimetres, unlike on RS422. The same divisor turns the time stamp's microseconds
            // into seconds.
            return raw / 1000000.0;
        }
        if (q894dIn(out, 12, 23)) {
            // The mask drops the upper bits that q894dValid tolerates; without it they would be
            // read as part of the intensity.
            return double(uint32(rawValue) & 2047u) / 1024.0 * 100.0;
        }
        if (q894dIn(out, 24, 35)) {
            return raw / 512.0;
        }
        if (q894dIn(out, 36, 47)) {
            // The value already fills a signed 32-bit number, so it needs no sign extension as on
            // RS422: -262144 gives -1.
            return raw / 262144.0;
        }
        switch (out) {
        case 48:
        case 52:
            return raw / 36.0;
        case 56:
            // The period counts twice as finely as on RS422, so 1440 gives 25 kHz and 360000 gives
            // 0.1 kHz.
            return 36000.0 / raw;
        case 57:
            return raw * 100.0 / 1000.0;
        case 60:
            return q894dHighWord(rawValue);
        default:
            return raw;
        }
    }
    return raw;
}

namespace {

enum Q894dScale : uint8 {
    // ((raw - off) * m1 / d1) * m2 + add, with the constants from the plan.
    kQ894dLinear,
    kQ894dQuotient,  // the linear form with nothing but its divisor
    kQ894dIntensityEth,
    kQ894dSymmetry18,
    kQ894dReciprocal,
    kQ894dHighWord
};
// How ScaleRawValue tests a raw value: against lo and hi unsigned, signed below lo, by the bit
// pattern of the Ethernet intensity, or with a fixed answer.
enum Q894dValidity : uint8 { kQ894dUnsigned, kQ894dSignedBelow, kQ894dIntensityBits, kQ894dAlways, kQ894dNever };

}  // namespace

// The plan follows q894dValid, q894dErrorCode and RawToScaled case by case;
// the frame conversion's results are theirs to the bit.
void SensorQNV894x::MakeValuePlan(ValuePlan& p, int32 out, int32 iface)
{
    // Starting from an empty plan keeps constants of the signal that used this position before
    // from leaking into the new one.
    p = ValuePlan();
    p.out = out;
    p.iface = iface;
    p.channel = q894dIsRangeValue(out) ? GetValueChannel(out) : -1;
    if (p.channel >= Ch1 && p.channel <= Sys) {
        // The range is copied even where the scaling does not use it, because ScaleRawValue
        // compares these copies with the current range to detect an outdated plan.
        p.lower = m_SensorInfo[p.channel].m_Range[LOWER];
        p.upper = m_SensorInfo[p.channel].m_Range[UPPER];
    }
    auto validRange = [&](uint32 lo, uint32 hi) {
        p.valid = kQ894dUnsigned;
        p.lo = lo;
        p.hi = hi;
    };
    auto linear = [&](double off, double m1, double d1, double m2, double add) {
        p.scale = kQ894dLinear;
        p.off = off;
        p.m1 = m1;
        p.d1 = d1;
        p.m2 = m2;
        p.add = add;
    };
    // The default is never valid and leaves the value unscaled. An unknown signal or interface
    // returns with it; out and iface are already set by then, so the plan still counts as up to
    // date.
    p.valid = kQ894dNever;
    linear(0.0, 1.0, 1.0, 1.0, 0.0);
    if (out < 0 || out > kLastSignal || (iface != kQ894dRS422 && iface != kQ894dEthernet)) {
        return;
    }
    const bool eth = iface == kQ894dEthernet;
    if (q894dIsRangeValue(out)) {
        p.errorCodes = true;
        if (eth) {
            p.valid = kQ894dSignedBelow;
            // Held in an unsigned field but compared as int32; the number fits both types.
            p.lo = 2147483392u;
            linear(0.0, 1.0, 1000000.0, 1.0, 0.0);
        } else {
            validRange(0u, 262071u);
            // Without a known range the default scaling stays, which returns the raw value as
            // RawToScaled does. The raw value remains valid.
            if (p.channel >= Ch1 && p.channel <= Sys && p.upper - p.lower != 0.0) {
                linear(98232.0, p.upper - p.lower, 65536.0, 1.0, p.lower);
            }
        }
    } else if (q894dIn(out, 12, 23)) {
        if (eth) {
            p.valid = kQ894dIntensityBits;
            p.scale = kQ894dIntensityEth;
        } else {
            validRange(0u, 1024u);
            linear(0.0, 1.0, 1024.0, 100.0, 0.0);
        }
    } else if (q894dIn(out, 24, 35)) {
        validRange(0u, 262143u);
        linear(0.0, 1.0, 512.0, 1.0, 0.0);
    } else if (q894dIn(out, 36, 47)) {
        if (eth) {
            p.valid = kQ894dAlways;
            linear(0.0, 1.0, 262144.0, 1.0, 0.0);
        } else {
            validRange(0u, 262143u);
            p.scale = kQ894dSymmetry18;
        }
    } else {
        switch (out) {
        case 48:
        case 52:
            validRange(10u, eth ? 400000u : 100000u);
            linear(0.0, 1.0, eth ? 36.0 : 9.0, 1.0, 0.0);
            break;
        case 49:
        case 50:
        case 51:
        case 53:
        case 54:
        case 55:
        case 61:
            if (eth) {
                p.valid = kQ894dAlways;
            } else {
                validRange(0u, 262143u);
            }
            break;
        case 56:
            validRange(eth ? 1440u : 720u, eth ? 360000u : 180000u);
            p.scale = kQ894dReciprocal;
            // m1 is the numerator here; this form uses none of the linear constants beside it.
            p.m1 = eth ? 36000.0 : 18000.0;
            break;
        case 57:
            validRange(0u, 100000u);
            linear(0.0, 100.0, 1000.0, 1.0, 0.0);
            break;
        case 58:
            if (eth) {
                p.valid = kQ894dAlways;
            } else {
                validRange(0u, 262143u);
            }
            linear(0.0, 1.0, 1000000.0, 1.0, 0.0);
            break;
        case 59:
            validRange(0u, 65535u);
            linear(0.0, 1.0, 1000000.0, 1.0, 0.0);
            break;
        case 60:
            validRange(0u, 65535u);
            p.scale = kQ894dHighWord;
            break;
        default:
            break;
        }
    }
    // Subtracting 0, multiplying by 1 and adding 0 change no quotient of an
    // integer (none is -0): the divisor alone gives the same bits.
    if (p.scale == kQ894dLinear && p.off == 0.0 && p.m1 == 1.0 && p.m2 == 1.0 && p.add == 0.0) {
        // The encoders and the counter also end up here, with the divisor 1 of the default
        // scaling.
        p.scale = kQ894dQuotient;
    }
}

// Converts one raw value of a frame using the plan cached for its position, which is renewed when
// it no longer fits. Valid values are scaled and remembered, error codes go to
// ErrorValueReplacement, and all others give -1e10.
double SensorQNV894x::ScaleRawValue(int32 rawValue, int32 valueIndex, double)
{
    if (valueIndex < 0 || valueIndex >= kMaxTransmittedValues) {
        return 0.0;
    }
    const int32 out = m_SelectedData[valueIndex];
    if (out < 0 || out > kLastSignal) {
        // An index out of bounds or an unused position gives 0.0, not the -1e10 of an invalid raw
        // value.
        return 0.0;
    }
    ValuePlan& p = m_ValuePlan[valueIndex];
    const int32 iface = m_DataOutInterface.load(std::memory_order_relaxed);
    // A plan belongs to one signal on one interface. A new frame layout or another interface is
    // noticed here, so nobody has to reset the plans.
    bool fresh = p.out == out && p.iface == iface;
    if (fresh && p.errorCodes) {
        // A statistic can be moved to another queue while its signal number stays, so its channel
        // is looked up each time. For the other range values the channel follows from the number,
        // and the stored one is enough.
        const int32 channel = out >= kFirstStatisticSignal ? GetValueChannel(out) : p.channel;
        // Changed range limits also make the plan outdated, as they are built into its constants.
        // With no channel from Ch1 to Sys there are no limits to compare.
        fresh = channel == p.channel &&
                (channel < Ch1 || channel > Sys ||
                 (m_SensorInfo[channel].m_Range[LOWER] == p.lower && m_SensorInfo[channel].m_Range[UPPER] == p.upper));
    }
    if (!fresh) {
        MakeValuePlan(p, out, iface);
    }
    const uint32 u = uint32(rawValue);
    bool valid = false;
    switch (p.valid) {
    case kQ894dUnsigned:
        valid = u >= p.lo && u <= p.hi;
        break;
    case kQ894dSignedBelow:
        valid = rawValue < int32(p.lo);
        break;
    case kQ894dIntensityBits:
        valid = (u & 0x7FFu) <= 1024u && (u & 0xF800u) == 0 && (u & 0xC0000000u) == 0;
        break;
    case kQ894dAlways:
        valid = true;
        break;
    default:
        break;
    }
    if (valid) {
        const double raw = double(rawValue);
        double scaled = raw;
        switch (p.scale) {
        case kQ894dLinear:
            // Must keep the order of operations of RawToScaled: a rearranged formula can round
            // differently, and the two would no longer agree to the last bit.
            scaled = ((raw - p.off) * p.m1 / p.d1) * p.m2 + p.add;
            break;
        case kQ894dQuotient:
            scaled = raw / p.d1;
            break;
        case kQ894dIntensityEth:
            scaled = double(u & 2047u) / 1024.0 * 100.0;
            break;
        case kQ894dSymmetry18:
            scaled = double(rawValue > 131071 ? int32(u | 0xFFFC0000u) : rawValue) * 0.0625;
            break;
        case kQ894dReciprocal:
            // Never a division by 0, because the valid range of this signal starts at 720 or 1440.
            scaled = p.m1 / raw;
            break;
        default:
            scaled = q894dHighWord(rawValue);
            break;
        }
        // Indexed by signal, not by frame position, so the entry keeps its meaning when the layout
        // changes. Error codes and invalid values do not reach this line and leave the last good
        // value in place.
        m_LastValue[out] = scaled;
        return scaled;
    }
    if (p.errorCodes && q894dErrorCode(iface, out, rawValue)) {
        return ErrorValueReplacement(rawValue, valueIndex);
    }
    // Neither a measurement nor an error code, for example an intensity of 1025 on RS422.
    return -1e10;
}

// Unlike ScaleRawValue this neither tests validity nor updates m_LastValue; an error code is
// scaled like a measurement.
double SensorQNV894x::ScaleOutputValue(int32 rawValue, int32 valueIndex)
{
    return RawToScaled(rawValue, ValueOutputIndex(valueIndex));
}

// Uses the signal and the interface only; the last parameter has no influence.
bool SensorQNV894x::IsValidValue(int32 rawValue, int32 valueIndex, double)
{
    return q894dValid(m_DataOutInterface.load(std::memory_order_relaxed), ValueOutputIndex(valueIndex), rawValue);
}

bool SensorQNV894x::IsRawErrorValue(int32 rawValue, int32 valueIndex)
{
    return q894dErrorCode(m_DataOutInterface.load(std::memory_order_relaxed), ValueOutputIndex(valueIndex), rawValue);
}

// Gives each reported error a number around -1e10. mode matters only where the base class decides,
// which is for the RS422 codes not handled here.
double SensorQNV894x::ErrorValue(int32 rawValue, int32 valueIndex, int32 mode)
{
    const int32 iface = m_DataOutInterface.load();
    if (iface == kQ894dRS422) {
        if (rawValue == 262081 || rawValue == 262082) {
            return -1e10;
        }
        return SensorVQ::ErrorValue(rawValue, valueIndex, mode);
    }
    if (iface == kQ894dEthernet && rawValue >= 2147483396 && rawValue <= 2147483400) {
        // The distance from the first error code is subtracted: 2147483396 gives -10000000004 and
        // 2147483400 gives -10000000008. A double holds these whole numbers exactly, so the codes
        // stay distinguishable.
        return -1e10 - double(rawValue - 2147483392);
    }
    return -1e10;
}

ERR_CODE SensorQNV894x::ErrorValueText(ParamExchange& params)
{
    // The base class writes the complete list of error texts into params first; the code below
    // reads it back and shortens it.
    SensorVQ::ErrorValueText(params);
    if (m_SensorErrorMsg.HasError()) {
        return ShowSensorError(__FILE__, __LINE__, "SensorVQ::ErrorValueText (paramOut)");
    }
    XJStringA text;
    params.ExtractParameter("SA_SensorErrorValueText", text, m_SensorErrorMsg, false);
    if (m_SensorErrorMsg.HasError()) {
        return ShowSensorError(__FILE__, __LINE__,
                               "paramOut.ExtractParameter (\"SA_SensorErrorValueText\", errorValueText, "
                               "m_SensorErrorMsg, false)");
    }
    // The three lines are removed as one block, so the search text has to match the base class's
    // wording and line ends exactly. Otherwise the list stays as it is.
    text.Replace("-8: Measurement cannot be evaluated, global error\r\n-9: Peak is too wide\r\n-10: Laser is off\r\n",
                 "");
    params.SetParameter("SA_SensorErrorValueText", text, true);
    return VerifyNoSensorError();
}

// ---------------------------------------------------------------------------
// The sensor's own time stamps.

int32 SensorQNV894x::SensorTimestampKind()
{
    const uint32 f = m_Output.m_Flags.load();
    const bool full = (f & oAddTimestamp) != 0;
    const bool lo = (f & oAddTimestampLo) != 0;
    const bool hi = (f & oAddTimestampHi) != 0;
    const int32 iface = m_DataOutInterface.load();
    if (iface == kQ894dRS422) {
        // On RS422 the two halves take precedence, since together they cover 32 bits and the full
        // stamp only 18.
        if (lo && hi) {
            return 2;
        }
        if (full) {
            return 1;
        }
    } else if (iface == kQ894dEthernet) {
        // On Ethernet the full stamp has all 32 bits by itself and is preferred to the halves.
        if (full) {
            return 1;
        }
        if (lo && hi) {
            return 2;
        }
    }
    if (hi) {
        return 4;
    }
    return lo ? 3 : 0;
}

// Meant to be called for each value of a frame; signals other than 58 to 60 are ignored. The
// result is in milliseconds, hence the factor 1000 on the seconds from RawToScaled.
void SensorQNV894x::ExtractSensorTimestamp(int32 valueIndex, int32 rawValue)
{
    const int32 out = ValueOutputIndex(valueIndex);
    if (out < 58 || out > 60) {
        return;
    }
    double& frameTime = m_TimestampHelper.m_FrameSensorTimestamp;
    switch (SensorTimestampKind()) {
    case 1:
        // Halves that are sent along with the full stamp are ignored, so they cannot overwrite it.
        if (out == 58) {
            frameTime = RawToScaled(rawValue, out) * 1000.0;
        }
        break;
    case 2:
        if (out == 59 || out == 60) {
            // The halves are added, so their order does not matter, but the frame time must be 0
            // before the first of them arrives. High word 2 and low word 1000 give 131.072 + 1 =
            // 132.072 ms.
            frameTime += RawToScaled(rawValue, out) * 1000.0;
        }
        break;
    case 3:
        if (out == 59) {
            frameTime = RawToScaled(rawValue, out) * 1000.0;
        }
        break;
    case 4:
        if (out == 60) {
            frameTime = RawToScaled(rawValue, out) * 1000.0;
        }
        break;
    default:
        break;
    }
}

// The time in milliseconds after which the stamp starts again from 0. It is found by scaling the
// first raw value that no longer fits the field.
double SensorQNV894x::SensorTimestampPeriod()
{
    switch (SensorTimestampKind()) {
    case 1: {
        const int32 iface = m_DataOutInterface.load();
        if (iface == kQ894dRS422) {
            // 2^18 microseconds, which is 262.144 ms.
            return RawToScaled(262144, 58) * 1000.0;
        }
        // 2^32 microseconds in milliseconds. It is written as a number because 2^32 does not fit
        // the int32 parameter of RawToScaled.
        return iface == kQ894dEthernet ? 4294967.296 : 0.0;
    }
    case 2:
    case 4:
        // The high word decides when the stamp restarts, whether or not the low word is sent:
        // 65536 * 65536 us is 4294967.296 ms.
        return RawToScaled(65536, 60) * 1000.0;
    case 3:
        // The low word alone already restarts after 65.536 ms.
        return RawToScaled(65536, 59) * 1000.0;
    default:
        return 0.0;
    }
}

double SensorQNV894x::CalcSamplerate()
{
    const int32 trigger = m_TriggerMode.load();
    const int32 sync = m_SyncMode.load();
    double rate = m_MeasRate.load() * 1000.0;
    // The set measuring rate counts only without a trigger, with a sync mode other than -1 and 2
    // to 5, and without video signals. In all other cases the rate is stored and returned as 0.
    if (trigger != 0 || sync == -1 || (sync >= 2 && sync <= 5) || VideoSignalsSupported()) {
        rate = 0.0;
    }
    m_Samplerate.store(rate);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorQNV894x::CalcSamplerate",
                     "this= %lpPtr, m_TriggerMode= %d, m_MeasRate= %.3f, return m_Samplerate (%.3f)",
                     static_cast<void*>(this), int(trigger), m_MeasRate.load(), rate);
    return rate;
}

// ---------------------------------------------------------------------------
// The description of the transmitted values.

ERR_CODE SensorQNV894x::GetTransmittedDataInfo(ParamExchange& params)
{
    const int32 iface = m_DataOutInterface.load();
    const bool eth = iface == kQ894dEthernet;
    int32 count = 0;
    if (iface == kQ894dRS422 || eth) {
        count = ValsPerFrameInRingBuffer();
        // A negative count is treated as an empty frame, so IA_ValuesPerFrame is never negative.
        if (count < 0) {
            count = 0;
        }
        if (count > kMaxTransmittedValues) {
            count = kMaxTransmittedValues;
        }
    }
    // The scaled end of a raw bound above the signed range: the encoders and
    // the counter pass it unchanged, the time stamp in seconds.
    auto unsignedBound = [&](double raw, int32 out) {
        // Converting a double beyond the int32 range is undefined, so larger bounds do not go
        // through RawToScaled. The Ethernet stamp's 4294967295 becomes 4294.967295 s on the other
        // path.
        if (raw <= double(INT32_MAX)) {
            return RawToScaled(int32(raw), out);
        }
        return out == 58 ? raw / 1000000.0 : raw;
    };
    for (int32 n = 1; n <= count; ++n) {
        const int32 out = m_SelectedData[n - 1];
        if (out < 0 || out > kLastSignal) {
            // n goes on counting, so the values that follow keep the number of their true frame
            // position.
            continue;
        }
        const XJStringA name = GetValueName(out);
        if (q894dIsRangeValue(out)) {
            const int32 c = GetValueChannel(out);
            // Stays null when the signal's channel is none of Ch1 to Sys. The text is then empty
            // and the span 0, which leads to the limits for an unknown range below.
            const ChannelSensorInfo* info = c >= Ch1 && c <= Sys ? &m_SensorInfo[c] : nullptr;
            XJStringA text;
            double view = 0.0;
            double lower = 0.0;
            double span = 0.0;
            if (info) {
                if (!info->m_SensorName.IsEmpty()) {
                    text.FormatAppend("SensorName=%s\r\n", info->m_SensorName.c_str());
                }
                if (!info->m_SerialNumber.IsEmpty()) {
                    text.FormatAppend("SerialNumber=%s\r\n", info->m_SerialNumber.c_str());
                }
                lower = info->m_Range[LOWER];
                span = info->m_Range[UPPER] - info->m_Range[LOWER];
                // Five percent of the range; the absolute value keeps it positive even if the
                // limits are stored in reverse order.
                view = std::fabs(span) * 0.05;
            }
            const double rawMin = eth ? -2147483647.0 : 0.0;
            const double rawMax = eth ? 2147483639.0 : 262072.0;
            double scaledMin = -1.0;
            double scaledMax = -1.0;
            if (span != 0.0) {
                // The sensor's range, on either output: the Ethernet raw limits scaled
                // are +-2147 mm, no range of any sensor.
                scaledMin = lower - 1.4989013671875 * span;
                // Both factors are the RS422 scaling at its raw limits: 98232 / 65536 =
                // 1.4989013671875 below the lower end, and (262072 - 98232) / 65536 = 2.5 above
                // it. A range of 0 to 10 gives about -14.99 to 25.
                scaledMax = lower + 2.5 * span;
            } else if (eth) {
                // Unknown: no range rather than the raw limits.
                scaledMin = 0.0;
                scaledMax = 0.0;
            } else {
                scaledMin = 0.0;
                // On RS422 RawToScaled returns raw values unchanged while the range is unknown, so
                // the scaled limits equal the raw ones.
                scaledMax = 262072.0;
            }
            AddTransmittedValueInfo(params, n, out, out <= 91 ? 1 : 0, name.c_str(), "", eth ? "nm" : "", "mm",
                                    text.c_str(), rawMin, rawMax, view, scaledMin, scaledMax);
        } else if (q894dIn(out, 12, 23)) {
            // On Ethernet the raw maximum spans the whole 32-bit field and is not the raw value of
            // full intensity. The scaled ends are therefore taken from raw 0 and 1024, which give
            // 0 and 100 %.
            AddTransmittedValueInfo(params, n, out, 0, name.c_str(), "", "", "%", "", 0.0, eth ? 4294967295.0 : 1024.0,
                                    10.0, eth ? RawToScaled(0, out) : -1.0, eth ? RawToScaled(1024, out) : -1.0);
        } else if (q894dIn(out, 24, 35)) {
            AddTransmittedValueInfo(params, n, out, 0, name.c_str(), "", "", "Pixel", "", 0.0, 262143.0, 5.0, -1.0,
                                    -1.0);
        } else if (q894dIn(out, 36, 47)) {
            // The limits are given as numbers because scaling the raw bounds would not yield them:
            // on RS422 raw 262143 is -0.0625, while the extremes lie in the middle of the raw
            // range, at 131071 and 131072.
            AddTransmittedValueInfo(params, n, out, 0, name.c_str(), "", "", "", "", 0.0, eth ? 4294967295.0 : 262143.0,
                                    0.0, eth ? -16384.0 : -8192.0, eth ? 16384.0 : 8192.0);
        } else if (out == 48 || out == 52) {
            AddTransmittedValueInfo(params, n, out, 0,
                                    out == 48 ? "Additional ShutterTime_Ch1" : "Additional ShutterTime_Ch2", "", "",
                                    kQ894dMicroseconds, "", 10.0, 100000.0, 0.0, -1.0, -1.0);
        } else if (q894dIn(out, 49, 51) || q894dIn(out, 53, 55) || out == 61) {
            const double rawMax = eth ? 4294967295.0 : 262143.0;
            AddTransmittedValueInfo(params, n, out, 0, out == 61 ? "Additional Counter" : name.c_str(), int32(65535),
                                    "", "", "", 0.0, rawMax, 0.0, unsignedBound(0.0, out), unsignedBound(rawMax, out));
        } else if (out == 56) {
            const double rawMin = eth ? 1440.0 : 720.0;
            const double rawMax = eth ? 360000.0 : 180000.0;
            // The scaled ends are swapped because the raw value is a period: the largest raw value
            // gives the lowest rate, 0.1 kHz, and the smallest gives 25 kHz.
            AddTransmittedValueInfo(params, n, out, 0, "Additional Measrate", "", "", "kHz", "", rawMin, rawMax, 0.0,
                                    RawToScaled(int32(rawMax), out), RawToScaled(int32(rawMin), out));
        } else if (out == 57) {
            AddTransmittedValueInfo(params, n, out, 0, "Additional TriggerTimeDifference", "", "", kQ894dMicroseconds,
                                    "", 0.0, 100000.0, 0.0, -1.0, -1.0);
        } else if (out == 58) {
            const double rawMax = eth ? 4294967295.0 : 262143.0;
            AddTransmittedValueInfo(params, n, out, 0, "Additional Timestamp", "", kQ894dMicroseconds, "s", "", 0.0,
                                    rawMax, 0.0, unsignedBound(0.0, out), unsignedBound(rawMax, out));
        } else if (out == 59) {
            AddTransmittedValueInfo(params, n, out, 0, "Additional Timestamp (Low)", "", kQ894dMicroseconds, "s", "",
                                    0.0, 65535.0, 0.0, -1.0, -1.0);
        } else if (out == 60) {
            AddTransmittedValueInfo(params, n, out, 0, "Additional Timestamp (High)", "", "", "s", "", 0.0, 65535.0,
                                    0.0, -1.0, -1.0);
        }
    }
    // Counts all positions of the frame, including those skipped above for lack of a known signal.
    params.SetParameter("IA_ValuesPerFrame", count, true);
    return SensorVQ::GetTransmittedDataInfo(params);
}
