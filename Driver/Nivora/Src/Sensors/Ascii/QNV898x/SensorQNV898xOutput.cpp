// Frame layout, raw-value checks, scaling, error values, value
// descriptions and time stamps of the QNV898x family.
//
// The checks and the scaling run once per received value on the thread
// that converts frames: table look-ups by output index, no allocation, no
// logging.
#include "Src/Sensors/Ascii/QNV898x/SensorQNV898x.h"
#include "Src/Sensors/Ascii/VQDataPackets.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The kinds of value an output index stands for.
enum Q898oKind : uint8 {
    // Also the kind Q898oKindOf gives for an index outside the table, such as the -1 of an empty
    // frame place; its rule is kQ898oNever, so no raw value passes. The enumerators are row
    // numbers of kQ898oValid and kQ898oDescriptions: a new kind needs a row at the same place in
    // both tables.
    kQ898oNone = 0,
    kQ898oDistance,   // 0-11, calculations 48-77, statistics 78-107
    kQ898oIntensity,  // 12-23
    kQ898oUnlin,      // 24-35
    kQ898oShutter,    // 36, 39
    kQ898oEncoder,    // 37, 38, 40, 41, 120, 121
    kQ898oMeasrate,   // 42
    kQ898oTrigDiff,   // 43
    kQ898oTimestamp,  // 44
    kQ898oTsLow,      // 45
    kQ898oTsHigh,     // 46
    kQ898oCounter,    // 47
    kQ898oSymmetry,   // 108-119
    kQ898oKindCount
};

// One more than the highest output index, 121. It bounds the kind look-up and also the access to
// m_LastValue in PlanValueScale.
constexpr int32 kQ898oIndexCount = 122;

// The order of the tests matters, because some branches check only the upper end: i <= 23 means 12
// to 23 only since 0 to 11 are already taken. Every index from 0 to 121 ends up with a kind other
// than none.
std::array<uint8, kQ898oIndexCount> Q898oBuildKinds()
{
    std::array<uint8, kQ898oIndexCount> k{};
    for (int32 i = 0; i < kQ898oIndexCount; ++i) {
        uint8 kind = kQ898oNone;
        if (i <= 11 || (i >= 48 && i <= 107)) {
            kind = kQ898oDistance;
        } else if (i <= 23) {
            kind = kQ898oIntensity;
        } else if (i <= 35) {
            kind = kQ898oUnlin;
        } else if (i == 36 || i == 39) {
            kind = kQ898oShutter;
        } else if (i == 37 || i == 38 || i == 40 || i == 41 || i == 120 || i == 121) {
            kind = kQ898oEncoder;
        } else if (i == 42) {
            kind = kQ898oMeasrate;
        } else if (i == 43) {
            kind = kQ898oTrigDiff;
        } else if (i == 44) {
            kind = kQ898oTimestamp;
        } else if (i == 45) {
            kind = kQ898oTsLow;
        } else if (i == 46) {
            kind = kQ898oTsHigh;
        } else if (i == 47) {
            kind = kQ898oCounter;
        } else if (i >= 108 && i <= 119) {
            kind = kQ898oSymmetry;
        }
        k[size_t(i)] = kind;
    }
    return k;
}
// Filled once at program start, so that the look-up per received value is one array access instead
// of the chain of comparisons above.
const std::array<uint8, kQ898oIndexCount> kQ898oKinds = Q898oBuildKinds();

inline int32 Q898oKindOf(int32 outputIndex)
{
    return outputIndex >= 0 && outputIndex < kQ898oIndexCount ? int32(kQ898oKinds[size_t(outputIndex)])
                                                              : int32(kQ898oNone);
}

// Valid raw values of a kind on one interface.
enum Q898oRule : uint8 {
    // min and max are not read for this rule, nor for kQ898oAlways.
    kQ898oNever,
    kQ898oAlways,
    kQ898oUpTo,          // raw <= max
    kQ898oBetween,       // min <= raw <= max
    // Distances on Ethernet may be negative, so the comparison has to be signed: 0xFFFFFFFF is -1
    // and passes, where an unsigned comparison would refuse it.
    kQ898oSignedBelow,   // raw as signed 32-bit < max
    // Bits 16-29 are not looked at. For example 0x00010200 is valid: its low bits hold 512, and
    // the set bit 16 does not count.
    kQ898oIntensityEth,  // bits 0-10 <= 1024, bits 11-15 and 30-31 zero
};
struct Q898oValidity {
    Q898oRule rule;
    uint32 min;
    uint32 max;
};
// [kind][0 RS422, 1 Ethernet]
const Q898oValidity kQ898oValid[kQ898oKindCount][2] = {
    /* none      */ {{kQ898oNever, 0, 0}, {kQ898oNever, 0, 0}},
    /* distance  */ {{kQ898oUpTo, 0, 262072}, {kQ898oSignedBelow, 0, 0x7FFFFF00u}},
    /* intensity */ {{kQ898oUpTo, 0, 1024}, {kQ898oIntensityEth, 0, 1024}},
    /* unlin     */ {{kQ898oUpTo, 0, 262143}, {kQ898oUpTo, 0, 262143}},
    /* shutter   */ {{kQ898oBetween, 10, 100000}, {kQ898oBetween, 10, 100000}},
    /* encoder   */ {{kQ898oUpTo, 0, 262143}, {kQ898oAlways, 0, 0}},
    /* measrate  */ {{kQ898oBetween, 1000, 100000}, {kQ898oBetween, 1000, 100000}},
    /* trigdiff  */ {{kQ898oUpTo, 0, 100000}, {kQ898oUpTo, 0, 100000}},
    /* timestamp */ {{kQ898oUpTo, 0, 262143}, {kQ898oAlways, 0, 0}},
    /* ts low    */ {{kQ898oUpTo, 0, 65535}, {kQ898oUpTo, 0, 65535}},
    /* ts high   */ {{kQ898oUpTo, 0, 65535}, {kQ898oUpTo, 0, 65535}},
    /* counter   */ {{kQ898oUpTo, 0, 262143}, {kQ898oAlways, 0, 0}},
    /* symmetry  */ {{kQ898oUpTo, 0, 262143}, {kQ898oAlways, 0, 0}},
};

// The description of a kind: units, raw range (RS422, Ethernet), view
// range and a fixed scaled range (computed when both ends are NaN).
struct Q898oDescription {
    // When false, GetTransmittedDataInfo passes the name of the value a second time in place of an
    // empty string. Encoder and counter do this; they have no unit either.
    bool suffixed;
    const char* rawUnitRs422;
    const char* rawUnitEth;
    const char* scaledUnit;
    double rawRs422[2];
    double rawEth[2];
    // Stays 0 for distances, because GetTransmittedDataInfo works theirs out from the measuring
    // range of the channel.
    double viewRange;
    // Only the lower end is tested for NaN, so a row has to set both ends to NaN or neither.
    double scaledRs422[2];
    double scaledEth[2];
};
// Has to stand before the table below. Both may be initialized at run time, in the order of their
// definition, and a table built first would copy a zero instead of NaN and so look like a fixed
// range of 0 to 0.
const double kQ898oNaN = std::nan("");
const Q898oDescription kQ898oDescriptions[kQ898oKindCount] = {
    /* none      */ {false, "", "", "", {0, 0}, {0, 0}, 0, {0, 0}, {0, 0}},
    /* distance  */
    {true,
     "",
     "nm",
     "mm",
     {0, 262072},
     {-2147483647.0, 2147483639.0},
     0,
     {kQ898oNaN, kQ898oNaN},
     {kQ898oNaN, kQ898oNaN}},
    /* intensity */ {true, "", "", "%", {0, 1024}, {0, 4294967295.0}, 10, {0, 100}, {0, 100}},
    /* unlin     */
    {true, "", "", "Pixel", {0, 262143}, {0, 262143}, 5, {kQ898oNaN, kQ898oNaN}, {kQ898oNaN, kQ898oNaN}},
    /* shutter   */
    {true, "", "", "\xC2\xB5s", {10, 100000}, {10, 100000}, 0, {kQ898oNaN, kQ898oNaN}, {kQ898oNaN, kQ898oNaN}},
    /* encoder   */
    {false, "", "", "", {0, 262143}, {0, 4294967295.0}, 0, {kQ898oNaN, kQ898oNaN}, {kQ898oNaN, kQ898oNaN}},
    /* measrate  */ {true, "", "", "kHz", {1000, 100000}, {1000, 100000}, 0, {0.1, 10}, {0.1, 10}},
    /* trigdiff  */
    {true, "", "", "\xC2\xB5s", {0, 100000}, {0, 100000}, 0, {kQ898oNaN, kQ898oNaN}, {kQ898oNaN, kQ898oNaN}},
    /* timestamp */
    {true,
     "\xC2\xB5s",
     "\xC2\xB5s",
     "s",
     {0, 262143},
     {0, 4294967295.0},
     0,
     {kQ898oNaN, kQ898oNaN},
     {kQ898oNaN, kQ898oNaN}},
    /* ts low    */
    {true, "\xC2\xB5s", "\xC2\xB5s", "s", {0, 65535}, {0, 65535}, 0, {kQ898oNaN, kQ898oNaN}, {kQ898oNaN, kQ898oNaN}},
    /* ts high   */ {true, "", "", "s", {0, 65535}, {0, 65535}, 0, {kQ898oNaN, kQ898oNaN}, {kQ898oNaN, kQ898oNaN}},
    /* counter   */
    {false, "", "", "", {0, 262143}, {0, 4294967295.0}, 0, {kQ898oNaN, kQ898oNaN}, {kQ898oNaN, kQ898oNaN}},
    /* symmetry  */ {true, "", "", "", {0, 262143}, {0, 4294967295.0}, 0, {-8192, 8192}, {-16384, 16384}},
};

// The names of the values 36 to 47 in the descriptions.
const char* const kQ898oAdditionalNames[12] = {
    "Additional ShutterTime_Ch1", "Additional Encoder1_Ch1",          "Additional Encoder2_Ch1",
    "Additional ShutterTime_Ch2", "Additional Encoder1_Ch2",          "Additional Encoder2_Ch2",
    "Additional Measrate",        "Additional TriggerTimeDifference", "Additional Timestamp",
    "Additional Timestamp (Low)", "Additional Timestamp (High)",      "Additional Counter",
};

// The flags of m_Output, as the log lines name them, in the order
// ClearOutputInfo drops them.
struct Q898oFlagName {
    // True when mask is a bit of m_Output.m_Video, false when it is a bit of m_Output.m_Flags.
    bool video;
    uint32 mask;
    // Handed to LogSensorMessage as the format string itself with one int argument, so a text
    // needs exactly one %d and no other specifier.
    const char* text;
};
// Not in bit order: the shutter times of both channels, bits 18 and 22, come before the encoders.
// The order affects only the log lines, since ClearOutputInfo recalculates the layout once, after
// the last flag is dropped.
const Q898oFlagName kQ898oClearOrder[] = {
    {false, 1u << 0, "m_Output.oDistance1_Ch1= %d"},     {false, 1u << 1, "m_Output.oDistance2_Ch1= %d"},
    {false, 1u << 2, "m_Output.oDistance3_Ch1= %d"},     {false, 1u << 3, "m_Output.oDistance4_Ch1= %d"},
    {false, 1u << 4, "m_Output.oDistance5_Ch1= %d"},     {false, 1u << 5, "m_Output.oDistance6_Ch1= %d"},
    {false, 1u << 6, "m_Output.oDistance1_Ch2= %d"},     {false, 1u << 7, "m_Output.oDistance2_Ch2= %d"},
    {false, 1u << 8, "m_Output.oDistance3_Ch2= %d"},     {false, 1u << 9, "m_Output.oDistance4_Ch2= %d"},
    {false, 1u << 10, "m_Output.oDistance5_Ch2= %d"},    {false, 1u << 11, "m_Output.oDistance6_Ch2= %d"},
    {false, 1u << 12, "m_Output.oAddIntensity_Ch1= %d"}, {false, 1u << 13, "m_Output.oAddIntensity_Ch2= %d"},
    {false, 1u << 14, "m_Output.oUnlinDist_Ch1= %d"},    {false, 1u << 15, "m_Output.oUnlinDist_Ch2= %d"},
    {false, 1u << 16, "m_Output.oPeakSymmetry_Ch1= %d"}, {false, 1u << 17, "m_Output.oPeakSymmetry_Ch2= %d"},
    {false, 1u << 18, "m_Output.oAddShutter_Ch1= %d"},   {false, 1u << 22, "m_Output.oAddShutter_Ch2= %d"},
    {false, 1u << 19, "m_Output.oAddEncoder1_Ch1= %d"},  {false, 1u << 20, "m_Output.oAddEncoder2_Ch1= %d"},
    {false, 1u << 23, "m_Output.oAddEncoder1_Ch2= %d"},  {false, 1u << 24, "m_Output.oAddEncoder2_Ch2= %d"},
    {false, 1u << 21, "m_Output.oAddEncoder3_Ch1= %d"},  {false, 1u << 25, "m_Output.oAddEncoder3_Ch2= %d"},
    {false, 1u << 26, "m_Output.oAddMeasrate= %d"},      {false, 1u << 27, "m_Output.oAddTrgTimeDiff= %d"},
    {false, 1u << 28, "m_Output.oAddTimestamp= %d"},     {false, 1u << 29, "m_Output.oAddTimestampLo= %d"},
    {false, 1u << 30, "m_Output.oAddTimestampHi= %d"},   {false, 1u << 31, "m_Output.oAddCounter= %d"},
    {true, 1u << 0, "m_Output.oVideoRaw_Ch1= %d"},       {true, 1u << 3, "m_Output.oVideoRaw_Ch2= %d"},
    {true, 1u << 1, "m_Output.oVideoDark_Ch1= %d"},      {true, 1u << 4, "m_Output.oVideoDark_Ch2= %d"},
    {true, 1u << 2, "m_Output.oVideoLight_Ch1= %d"},     {true, 1u << 5, "m_Output.oVideoLight_Ch2= %d"},
};

// The flag names in bit order, for the layout log line.
const char* const kQ898oFlagBitNames[32] = {
    "oDistance1_Ch1",   "oDistance2_Ch1",    "oDistance3_Ch1",    "oDistance4_Ch1",    "oDistance5_Ch1",
    "oDistance6_Ch1",   "oDistance1_Ch2",    "oDistance2_Ch2",    "oDistance3_Ch2",    "oDistance4_Ch2",
    "oDistance5_Ch2",   "oDistance6_Ch2",    "oAddIntensity_Ch1", "oAddIntensity_Ch2", "oUnlinDist_Ch1",
    "oUnlinDist_Ch2",   "oPeakSymmetry_Ch1", "oPeakSymmetry_Ch2", "oAddShutter_Ch1",   "oAddEncoder1_Ch1",
    "oAddEncoder2_Ch1", "oAddEncoder3_Ch1",  "oAddShutter_Ch2",   "oAddEncoder1_Ch2",  "oAddEncoder2_Ch2",
    "oAddEncoder3_Ch2", "oAddMeasrate",      "oAddTrgTimeDiff",   "oAddTimestamp",     "oAddTimestampLo",
    "oAddTimestampHi",  "oAddCounter",
};
// Indexed by the bit number in m_Output.m_Video: bits 0-2 belong to channel 1, bits 3-5 to channel
// 2. The answer names below follow the same order.
const char* const kQ898oVideoBitNames[6] = {"oVideoRaw_Ch1", "oVideoDark_Ch1", "oVideoLight_Ch1",
                                            "oVideoRaw_Ch2", "oVideoDark_Ch2", "oVideoLight_Ch2"};
const char* const kQ898oVideoAnswerNames[6] = {"SA_VideoRaw_Ch1", "SA_VideoDark_Ch1", "SA_VideoLight_Ch1",
                                               "SA_VideoRaw_Ch2", "SA_VideoDark_Ch2", "SA_VideoLight_Ch2"};

// One channel's part of the layout: the additional values in front, then
// per peak the unlinearized distance, intensity, distance and symmetry.
struct Q898oChannelLayout {
    // Runs in step with additionalIndex: the flag at one place switches on the output index at the
    // same place. The places are also the order of the values in the frame.
    uint32 additionalBits[4];
    int32 additionalIndex[4];
    // Bit number of the channel's first distance flag, to which the peak number from 0 is added.
    // The third peak of channel 2 is 6 + 2, so bit 8.
    int32 distanceShift;
    // Each of these bits switches its value for all peaks of the channel at once; which peaks are
    // sent depends on the distance bits alone.
    uint32 unlinBit, intensityBit, symmetryBit;
    // Output indexes of the first peak. For the third peak of channel 2 they give 32
    // (unlinearized), 20 (intensity), 8 (distance) and 116 (symmetry).
    int32 unlinFirst, intensityFirst, distanceFirst, symmetryFirst;
};
const Q898oChannelLayout kQ898oChannels[2] = {
    {{1u << 18, 1u << 19, 1u << 20, 1u << 21}, {36, 37, 38, 120}, 0, 1u << 14, 1u << 12, 1u << 16, 24, 12, 0, 108},
    {{1u << 22, 1u << 23, 1u << 24, 1u << 25}, {39, 40, 41, 121}, 6, 1u << 15, 1u << 13, 1u << 17, 30, 18, 6, 114},
};
// The values of both channels; the high word of the time stamp before the low.
const uint32 kQ898oCommonBits[6] = {1u << 26, 1u << 27, 1u << 28, 1u << 30, 1u << 29, 1u << 31};
// Runs in step with kQ898oCommonBits, so the swap of the time stamp words shows in both: bit 30
// gives index 46, bit 29 gives index 45.
const int32 kQ898oCommonIndex[6] = {42, 43, 44, 46, 45, 47};

}  // namespace

// ---------------------------------------------------------------------------
// Output indexes.

XJStringA SensorQNV898x::GetOutputSignalName(int32 i)
{
    // Remains empty for an index without a branch: 36, 39, 42 to 47 and everything outside 0 to
    // 121. GetTransmittedDataInfo takes the names of 36 to 47 from kQ898oAdditionalNames instead
    // of asking here.
    XJStringA name;
    if (i >= 0 && i <= 5) {
        name.Format("Distance%d_Ch1", int(i + 1));
    } else if (i >= 6 && i <= 11) {
        name.Format("Distance%d_Ch2", int(i - 5));
    } else if (i >= 12 && i <= 17) {
        name.Format("Intensity%d_Ch1", int(i - 11));
    } else if (i >= 18 && i <= 23) {
        name.Format("Intensity%d_Ch2", int(i - 17));
    } else if (i >= 24 && i <= 29) {
        name.Format("Distance%d_Ch1 (Unlinearized)", int(i - 23));
    } else if (i >= 30 && i <= 35) {
        name.Format("Distance%d_Ch2 (Unlinearized)", int(i - 29));
    } else if (i == 37 || i == 38) {
        name.Format("Additional Encoder%d_Ch1", int(i - 36));
    } else if (i == 40 || i == 41) {
        name.Format("Additional Encoder%d_Ch2", int(i - 39));
    } else if (i >= 48 && i <= 77) {
        static const char* const kFormats[3] = {"Calc_Ch1_%d (%s)", "Calc_Ch2_%d (%s)", "Calc_Sys_%d (%s)"};
        const SignalListEntry* e = SignalListEntryOfIndex(i);
        // Calculations lie ten to a queue. Index 63 is 15 places after 48, so queue 1 and the
        // sixth place: "Calc_Ch2_6", followed by the name from the signal list.
        const int32 queue = (i - 48) / MaxID;
        // The entry may be null or not in use; the brackets then stay empty rather than showing an
        // old name.
        name.Format(kFormats[queue], int((i - 48) % MaxID + 1), e && e->m_Used ? e->m_Name.c_str() : "");
    } else if (i >= 78 && i <= 107) {
        const SignalListEntry* e = SignalListEntryOfIndex(i);
        // The three statistics of one signal share a number: 81, 82 and 83 are all "Stat2". They
        // are told apart by the _MIN, _PEAK or _MAX that UpdateStatisticSignalTable appends to the
        // entry's name.
        name.Format("Stat%d (%s)", int((i - 78) / 3 + 1), e && e->m_Used ? e->m_Name.c_str() : "");
    } else if (i >= 108 && i <= 113) {
        name.Format("PeakSymmetry%d_Ch1", int(i - 107));
    } else if (i >= 114 && i <= 119) {
        name.Format("PeakSymmetry%d_Ch2", int(i - 113));
    } else if (i == 120 || i == 121) {
        name.Format("Additional Encoder3_Ch%d", int(i - 119));
    }
    return name;
}

// Gives the place in m_SensorInfo whose measuring range applies to a distance value; 2 stands for
// the Calc_Sys values. All other kinds give -1, and so does a statistic whose signal was not
// found, so the result has to be tested before it is used as an array index.
int32 SensorQNV898x::GetOutputChannel(int32 i)
{
    if ((i >= 0 && i <= 5) || (i >= 48 && i <= 57)) {
        return 0;
    }
    if ((i >= 6 && i <= 11) || (i >= 58 && i <= 67)) {
        return 1;
    }
    if (i >= 68 && i <= 77) {
        return 2;
    }
    if (i >= 78 && i <= 107) {
        // Index 82 gives e = 4, which is the second statistic signal (4 / 3 = 1) and its PEAK
        // value (4 % 3 = 1).
        const int32 e = i - 78;
        return m_StatisticList[e / kStatisticTypes][e % kStatisticTypes].m_Queue.load();
    }
    return -1;
}

// An empty field is left out together with its line, so a record that Open has just reset gives an
// empty text.
XJStringA SensorQNV898x::ChannelInfoText(const SensorInfo& info)
{
    XJStringA text;
    if (!info.m_SensorName.IsEmpty()) {
        text.FormatAppend("SensorName=%s\r\n", info.m_SensorName.c_str());
    }
    if (!info.m_SerialNumber.IsEmpty()) {
        text.FormatAppend("SerialNumber=%s\r\n", info.m_SerialNumber.c_str());
    }
    return text;
}

int32 SensorQNV898x::MaxValuesPerFrame()
{
    return kMaxTransmittedValues;
}

// Two numberings meet here: a value index is the position in the frame, an output index (0 to 121)
// says what the value is. Methods such as RawToScaled take the output index, while
// ScaleOutputValue and IsValidValue take the position and translate it through OutputAt.
int32 SensorQNV898x::ValueOutputIndex(int32 valueIndex)
{
    return OutputAt(valueIndex);
}

// ---------------------------------------------------------------------------
// Raw values.

bool SensorQNV898x::IsValidRawOfOutput(uint32 raw, int32 outputIndex)
{
    // Read once, so that one check uses a single interface throughout. 1 is RS422 and 2 is
    // Ethernet; with any other setting no raw value counts as valid.
    const int32 ifc = m_DataOutInterface.load();
    if (ifc != 1 && ifc != 2) {
        return false;
    }
    const Q898oValidity& v = kQ898oValid[Q898oKindOf(outputIndex)][ifc == 2 ? 1 : 0];
    switch (v.rule) {
    case kQ898oAlways:
        return true;
    case kQ898oUpTo:
        return raw <= v.max;
    case kQ898oBetween:
        return raw >= v.min && raw <= v.max;
    case kQ898oSignedBelow:
        // Both sides are converted, as raw and the limit are stored unsigned. The limit 0x7FFFFF00
        // itself is already an error code.
        return int32(raw) < int32(v.max);
    case kQ898oIntensityEth:
        return (raw & 0x7FFu) <= v.max && (raw & 0xF800u) == 0 && (raw & 0xC0000000u) == 0;
    default:
        return false;
    }
}

// The counterpart of IsValidRawOfOutput for distances. On Ethernet the two ranges meet, so a
// distance is either valid or an error code. On RS422 the codes 262073 to 262143 follow directly
// on the last valid value, and a raw value above 18 bits is neither.
bool SensorQNV898x::IsErrorRawOfOutput(uint32 raw, int32 outputIndex)
{
    if (Q898oKindOf(outputIndex) != kQ898oDistance) {
        return false;
    }
    switch (m_DataOutInterface.load()) {
    case 1:
        return raw >= 262073u && raw <= 262143u;
    case 2:
        return int32(raw) >= int32(0x7FFFFF00);
    default:
        return false;
    }
}

// The last argument is not used: validity depends on the raw value, the kind and the interface.
bool SensorQNV898x::IsValidValue(int32 rawValue, int32 valueIndex, double)
{
    return IsValidRawOfOutput(uint32(rawValue), OutputAt(valueIndex));
}

bool SensorQNV898x::IsRawErrorValue(int32 rawValue, int32 valueIndex)
{
    return IsErrorRawOfOutput(uint32(rawValue), OutputAt(valueIndex));
}

// Scales without checking validity, so error codes and values outside the range are calculated
// like any other. GetTransmittedDataInfo and the time stamp methods rely on this when they pass
// range ends or full periods. Without a known interface the raw number comes back unchanged.
double SensorQNV898x::RawToScaled(int32 rawValue, int32 outputIndex)
{
    const int32 ifc = m_DataOutInterface.load();
    if (ifc != 1 && ifc != 2) {
        return double(rawValue);
    }
    const bool eth = ifc == 2;
    const uint32 raw = uint32(rawValue);
    switch (Q898oKindOf(outputIndex)) {
    case kQ898oDistance: {
        if (eth) {
            // Nanometres to millimetres, independent of the measuring range: 1500000 gives 1.5.
            return double(rawValue) / 1000000.0;
        }
        // An RS422 distance is relative to the measuring range, so it needs the record of its
        // channel. A statistic without a known channel falls back to the raw number.
        const int32 channel = GetOutputChannel(outputIndex);
        if (channel < 0 || channel > 2) {
            return double(rawValue);
        }
        const double lower = m_SensorInfo[channel].m_Range[LOWER].load();
        const double upper = m_SensorInfo[channel].m_Range[UPPER].load();
        // Equal ends mean that no range is known, as after the reset in Open. The formula would
        // turn every raw value into the same distance, so the raw number is returned.
        if (upper == lower) {
            return double(rawValue);
        }
        // Raw 98232 is the lower end of the range and 98232 + 65536 = 163768 the upper. With a
        // range of 20 to 30 mm, raw 131000 is 32768 steps up, half of the range, and gives 25 mm.
        // Values outside the range ends continue on the same line.
        return (double(rawValue) - 98232.0) * (upper - lower) / 65536.0 + lower;
    }
    case kQ898oIntensity:
        // On Ethernet only bits 0-10 carry the intensity; the higher bits have to be masked off or
        // they would swamp the percentage. 512 gives 50 %, 1024 gives 100 %.
        return double(eth ? (raw & 0x7FFu) : raw) / 1024.0 * 100.0;
    case kQ898oUnlin:
        return double(rawValue) / 512.0;
    case kQ898oShutter:
    case kQ898oTrigDiff:
        // Steps of 0.1 microseconds: raw 10 gives 1, raw 100000 gives 10000.
        return double(rawValue) * 100.0 / 1000.0;
    case kQ898oEncoder:
    case kQ898oCounter:
        // The Ethernet counters use all 32 bits, so they are read unsigned; as a signed number
        // they would turn negative from 0x80000000 on.
        return eth ? double(raw) : double(rawValue);
    case kQ898oMeasrate:
        // The raw value is a period, so a larger one means a lower rate: 1000 gives 10 kHz, 100000
        // gives 0.1 kHz. Zero would give infinity; the valid range, which starts at 1000, keeps it
        // out for callers that check first.
        return 10000.0 / double(rawValue);
    case kQ898oTimestamp:
    case kQ898oTsLow:
        return (eth ? double(raw) : double(rawValue)) / 1000000.0;
    case kQ898oTsHigh:
        // Widened to 64 bits before the shift, because 65535 << 16 does not fit a signed 32-bit
        // integer. A high word of 1 stands for 65536 microseconds, 0.065536 s.
        return double(uint64(int64(rawValue) << 16)) / 1000000.0;
    case kQ898oSymmetry:
        if (eth) {
            return double(rawValue) / 262144.0;
        }
        // Extends the sign of an 18-bit number: from 131072 on, bit 17 is set and the upper 14
        // bits are filled with ones. 262143 becomes -1 and gives -0.0625, 131072 gives -8192.
        return double(int32(raw > 131071u ? (raw | 0xFFFC0000u) : raw)) * 0.0625;
    default:
        return double(rawValue);
    }
}

// Replaces the scale of the two shutter times only, and only on a known interface; everything else
// goes to the series above. On Ethernet raw 3600 gives 100 microseconds, on RS422 it gives 400.
double SensorQNV890x::RawToScaled(int32 rawValue, int32 outputIndex)
{
    const int32 ifc = m_DataOutInterface.load();
    if ((outputIndex == 36 || outputIndex == 39) && (ifc == 1 || ifc == 2)) {
        return double(rawValue) / (ifc == 2 ? 36.0 : 9.0);
    }
    return SensorQNV898x::RawToScaled(rawValue, outputIndex);
}

bool SensorQNV890x::PlanValueScale(int32 valueIndex, ValueScalePlan& plan)
{
    // The base goes first because it refuses every interface but Ethernet, which is why the
    // Ethernet divisor 36 can be set below without another check. The valid range and the value
    // for invalid input that it planned are kept. The factor has to agree with RawToScaled above.
    if (!SensorQNV898x::PlanValueScale(valueIndex, plan)) {
        return false;
    }
    const int32 i = OutputAt(valueIndex);
    if (i == 36 || i == 39) {
        plan.mul = 1.0;
        plan.div = 36.0;
    }
    return true;
}

double SensorQNV898x::ScaleOutputValue(int32 rawValue, int32 valueIndex)
{
    return RawToScaled(rawValue, OutputAt(valueIndex));
}

// IsValidRawOfOutput and RawToScaled on Ethernet as one plan. Only distances
// have error codes; any other value that is not valid gives -1e10.
bool SensorQNV898x::PlanValueScale(int32 valueIndex, ValueScalePlan& plan)
{
    using P = ValueScalePlan;
    const int32 i = OutputAt(valueIndex);
    // The index is checked here because it is used on m_LastValue below, where the -1 of an empty
    // place would reach in front of the array. False means that there is no plan for this value.
    if (m_DataOutInterface.load() != 2 || i < 0 || i >= kQ898oIndexCount) {
        return false;
    }
    switch (Q898oKindOf(i)) {
    case kQ898oDistance:
        // Sets no InvalidGives, unlike the other limited kinds, since a raw value at or above
        // 0x7FFFFF00 is an error code with a value of its own, see ErrorValue.
        plan = P::Scaled(1.0, 1000000.0).ValidIn(INT32_MIN, int32(0x7FFFFF00u) - 1);
        break;
    case kQ898oIntensity:
        // The scale sees only the masked bits, while the check also refuses a word with a bit of
        // 0xC000F800 set, that is bits 11-15 or 30-31. This matches kQ898oIntensityEth.
        plan = P::Scaled(1.0, 1024.0, 100.0).Masked(0x7FFu).ValidIn(0, 1024, 0xC000F800u, 0x7FFu).InvalidGives(-1e10);
        break;
    case kQ898oUnlin:
        plan = P::Scaled(1.0, 512.0).ValidIn(0, 262143).InvalidGives(-1e10);
        break;
    case kQ898oShutter:
        plan = P::Scaled(100.0, 1000.0).ValidIn(10, 100000).InvalidGives(-1e10);
        break;
    case kQ898oTrigDiff:
        plan = P::Scaled(100.0, 1000.0).ValidIn(0, 100000).InvalidGives(-1e10);
        break;
    case kQ898oEncoder:
    case kQ898oCounter:
        // Every 32-bit pattern is valid, so there is no range, and Unsigned keeps values from
        // 0x80000000 on positive as RawToScaled does.
        plan = P::Scaled(1.0, 1.0).Unsigned();
        break;
    case kQ898oMeasrate:
        // The value is divided by instead of multiplied, as in RawToScaled; the lower limit of
        // 1000 excludes a division by zero.
        plan = P::PerPeriod(10000.0, 1.0).ValidIn(1000, 100000).InvalidGives(-1e10);
        break;
    case kQ898oTimestamp:
        plan = P::Scaled(1.0, 1000000.0).Unsigned();
        break;
    case kQ898oTsLow:
        plan = P::Scaled(1.0, 1000000.0).ValidIn(0, 65535).InvalidGives(-1e10);
        break;
    case kQ898oTsHigh:
        // Below 2^16 the shifted word is the word times 2^16, exactly.
        plan = P::Scaled(65536.0, 1000000.0).ValidIn(0, 65535).InvalidGives(-1e10);
        break;
    case kQ898oSymmetry:
        plan = P::Scaled(1.0, 262144.0);
        break;
    default:
        return false;
    }
    // The plan points into this object and must not be used after the sensor is gone. The slot
    // belongs to the output index, not to the frame position, so it stays with the same value when
    // the layout changes.
    plan.last = &m_LastValue[i];
    return true;
}

// Turns an error code into a number far below any distance, with the kind of error in the last
// digit. A code without a number of its own gives plain -1e10.
double SensorQNV898x::ErrorValue(int32 rawValue, int32, int32)
{
    switch (m_DataOutInterface.load()) {
    case 1:
        // 262073 to 262079 become -1e10 - 1 to -1e10 - 7. A double holds these whole numbers
        // exactly, so the codes stay distinguishable.
        if (rawValue >= 262073 && rawValue <= 262079) {
            return -1e10 - double(rawValue - 262072);
        }
        return -1e10;
    case 2:
        // Counted from 2147483392, which is 0x7FFFFF00, so these codes give -1e10 - 4 to -1e10 -
        // 8.
        if (rawValue >= 2147483396 && rawValue <= 2147483400) {
            return -1e10 - double(rawValue - 2147483392);
        }
        return -1e10;
    default:
        return -1e10;
    }
}

// Takes the text the base class put into the parameters and changes the part that differs for this
// family, so the base call has to come first.
ERR_CODE SensorQNV898x::ErrorValueText(ParamExchange& params)
{
    const ERR_CODE r = SensorVQ::ErrorValueText(params);
    XJStringA text = params.ExtractParameterStr("SA_SensorErrorValueText", m_SensorErrorMsg);
    // Matches the wording of the base text including its line ends. If that wording changes, the
    // replacement finds nothing and the base lines remain.
    text.Replace("-8: Measurement cannot be evaluated, global error\r\n-9: Peak is too wide\r\n-10: Laser is off\r\n",
                 "-8: Measuring value is outside the representable area\r\n");
    params.SetParameter("SA_SensorErrorValueText", text, true);
    // An error from the base class takes precedence over one noted while the text was read back.
    return r != ERR_NOERROR ? r : VerifyNoSensorError();
}

// ---------------------------------------------------------------------------
// Time stamps.

int32 SensorQNV898x::SensorTimestampKind()
{
    // Results: 0 no time stamp, 1 the whole counter, 2 low and high word together, 3 the low word
    // alone, 4 the high word alone. SensorTimestampPeriod and ExtractSensorTimestamp both go by
    // this number, so they agree on the source.
    const uint32 flags = m_Output.m_Flags.load();
    const bool whole = (flags & oAddTimestamp) != 0;
    const bool low = (flags & oAddTimestampLo) != 0;
    const bool high = (flags & oAddTimestampHi) != 0;
    switch (m_DataOutInterface.load()) {
    case 1:
        // On RS422 the pair of words is preferred: together they hold 32 bits, while the whole
        // counter has only 18 and starts again after 262.144 ms. On Ethernet the whole counter has
        // 32 bits itself and comes first.
        if (low && high) {
            return 2;
        }
        if (whole) {
            return 1;
        }
        break;
    case 2:
        if (whole) {
            return 1;
        }
        if (low && high) {
            return 2;
        }
        break;
    default:
        break;
    }
    return high ? 4 : (low ? 3 : 0);
}

// The time in ms after which the time stamp starts again at zero, or 0 when there is none. Each
// branch scales the first number that no longer fits the field, so the period follows the same
// factor as the values.
double SensorQNV898x::SensorTimestampPeriod()
{
    switch (SensorTimestampKind()) {
    case 1:
        switch (m_DataOutInterface.load()) {
        case 1:
            // The 18-bit counter of microseconds, in ms like every other kind.
            return RawToScaled(262144, 44) * 1000.0;
        case 2:
            // 2^32 microseconds in ms. It is written out because 2^32 does not fit the int32
            // argument of RawToScaled.
            return 4294967.296;
        default:
            return 0.0;
        }
    case 2:
    case 4:
        // The high word counts steps of 65536 microseconds, so 65536 steps make 4294967.296 ms,
        // with or without the low word.
        return RawToScaled(65536, 46) * 1000.0;
    case 3:
        // The low word alone starts again after 65536 microseconds, 65.536 ms.
        return RawToScaled(65536, 45) * 1000.0;
    default:
        return 0.0;
    }
}

// Meant to be called for each value of a frame; values other than the three time stamp outputs are
// passed over, as are those the chosen kind does not use.
void SensorQNV898x::ExtractSensorTimestamp(int32 valueIndex, int32 rawValue)
{
    const int32 i = OutputAt(valueIndex);
    if (i < 44 || i > 46) {
        return;
    }
    const int32 kind = SensorTimestampKind();
    double& time = m_TimestampHelper.m_FrameSensorTimestamp;
    if (kind == 1 && i == 44) {
        time = RawToScaled(rawValue, i) * 1000.0;
    } else if (kind == 2 && (i == 45 || i == 46)) {
        // The words are added up in whichever order they arrive, so the field has to be zero at
        // the start of each frame. High word 1 and low word 34464 give 65.536 + 34.464 = 100 ms.
        time += RawToScaled(rawValue, i) * 1000.0;
    } else if ((kind == 3 && i == 45) || (kind == 4 && i == 46)) {
        time = RawToScaled(rawValue, i) * 1000.0;
    }
}

// ---------------------------------------------------------------------------
// Class constants.

double SensorQNV898x::SensorUartClock()
{
    return 90000000.0;
}

double SensorQNV898x::RealSensorBaudrate(int32 nominalBaudrate)
{
    if (nominalBaudrate == 4000000) {
        // The sensor divides its clock by a whole number, so nominal 4000000 is really 90000000 /
        // 22, about 4090909 baud. That is more than 2 % off the nominal rate; the other rates are
        // left to the base class.
        return SensorUartClock() / 22.0;
    }
    return SensorVQ::RealSensorBaudrate(nominalBaudrate);
}

int32 SensorQNV898x::EthernetHeaderKind()
{
    return 0;
}

int32 SensorQNV898x::VideoSignalCount()
{
    // Only the six known video bits count, so that the number agrees with the names
    // VideoSignalAnswerName can give.
    const uint32 video = m_Output.m_Video.load() & 0x3Fu;
    int32 n = 0;
    // b & (b - 1) removes the lowest set bit, so the loop runs once per signal: 0x0A becomes 0x08,
    // then 0, and n is 2.
    for (uint32 b = video; b != 0; b &= b - 1) {
        ++n;
    }
    return n;
}

// signal counts the switched-on signals only, not the bits. With m_Video = 0x0A (bits 1 and 3),
// signal 0 is "SA_VideoDark_Ch1" and signal 1 is "SA_VideoRaw_Ch2". A negative number or one past
// the last signal gives a null pointer.
const char* SensorQNV898x::VideoSignalAnswerName(int32 signal)
{
    if (signal < 0) {
        return nullptr;
    }
    const uint32 video = m_Output.m_Video.load();
    int32 n = 0;
    for (int32 bit = 0; bit < 6; ++bit) {
        if (video & (1u << bit)) {
            if (n == signal) {
                return kQ898oVideoAnswerNames[bit];
            }
            ++n;
        }
    }
    return nullptr;
}

bool SensorQNV898x::VideoSignalsSupported()
{
    return VideoSignalCount() > 0;
}

// ---------------------------------------------------------------------------
// Frame positions of particular values.

int32 SensorQNV898x::FirstOutputOfKind0()
{
    // Returns a frame position, not an output index, or -1 if the frame has no such value; the two
    // methods below do the same for intensities and shutter times. The count is limited to the
    // size of m_SelectedData.
    const int32 count = std::min(m_ValsPerFrameFromSensor.load(), kMaxTransmittedValues);
    for (int32 p = 0; p < count; ++p) {
        // As unsigned, the -1 of an empty place becomes a huge number, so one comparison covers
        // both ends of 0 to 11.
        if (uint32(m_SelectedData[p].load()) <= 11u) {
            return p;
        }
    }
    return -1;
}

int32 SensorQNV898x::FirstOutputOfKind1()
{
    const int32 count = std::min(m_ValsPerFrameFromSensor.load(), kMaxTransmittedValues);
    for (int32 p = 0; p < count; ++p) {
        const int32 i = m_SelectedData[p].load();
        if (i >= 12 && i <= 23) {
            return p;
        }
    }
    return -1;
}

int32 SensorQNV898x::FirstOutputOfKind2()
{
    const int32 count = std::min(m_ValsPerFrameFromSensor.load(), kMaxTransmittedValues);
    for (int32 p = 0; p < count; ++p) {
        const int32 i = m_SelectedData[p].load();
        if (i == 36 || i == 39) {
            return p;
        }
    }
    return -1;
}

// ---------------------------------------------------------------------------
// The frame layout.

void SensorQNV898x::CalcTransmittedData()
{
    static const char* const kLocation = "SensorQNV898x::CalcTransmittedData";
    m_CalcTransmittedDataCalls.fetch_add(1);
    // Whoever changes m_Output has to set m_OutputChanged as well, otherwise the old layout stays
    // in force.
    if (!m_OutputChanged.load()) {
        return;
    }
    m_LayoutRebuilds.fetch_add(1);
    m_ValsPerFrameForTransfer.store(-1);
    m_FirstData.store(-1);
    m_FirstDataPacket.store(true);
    // Cleared before the flags are read. A change that arrives during the rebuild sets it again
    // and is picked up by the next call; clearing it at the end would lose that change.
    m_OutputChanged.store(false);

    const uint32 flags = m_Output.m_Flags.load();
    const uint32 video = m_Output.m_Video.load();
    // Building this text takes more than a hundred appends, so it is done only when the trace
    // level is on.
    if (GetSensorLogs().IsLogging(SENSORLOG_LOW, XJLOG_TRACE)) {
        XJStringA text("Enter");
        for (int32 b = 0; b < 32; ++b) {
            text.FormatAppend(", m_Output.%s= %d", kQ898oFlagBitNames[b], int((flags >> b) & 1u));
        }
        for (int32 q = 0; q < MaxQueue; ++q) {
            for (int32 id = 0; id < MaxID; ++id) {
                text.FormatAppend(", m_Output.oCalculation[%d][%d]= %d", int(q), int(id),
                                  int(m_Output.oCalculation[q][id]));
            }
        }
        for (int32 id = 0; id < kStatisticPlaces; ++id) {
            for (int32 t = 0; t < kStatisticTypes; ++t) {
                text.FormatAppend(", m_Output.oStatistic[%d][%d]= %d", int(id), int(t),
                                  int(m_Output.oStatistic[id][t]));
            }
        }
        for (int32 b = 0; b < 6; ++b) {
            text.FormatAppend(", m_Output.%s= %d", kQ898oVideoBitNames[b], int((video >> b) & 1u));
        }
        LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation, "%s", text.c_str());
    }

    int32 layout[kMaxTransmittedValues];
    int32 n = 0;
    auto add = [&](int32 index) {
        // Values beyond the limit are left out and do not count in n, so the array is never
        // overrun.
        if (n < kMaxTransmittedValues) {
            layout[n++] = index;
        }
    };
    // The order of the add calls is the order in which the values are expected in the frame, and
    // every later look-up by position depends on it. With distances 1 and 2 and the intensity of
    // channel 1 plus the time stamp switched on, the layout is 12, 0, 13, 1, 44 and n is 5.
    for (const Q898oChannelLayout& ch : kQ898oChannels) {
        for (int32 a = 0; a < 4; ++a) {
            if (flags & ch.additionalBits[a]) {
                add(ch.additionalIndex[a]);
            }
        }
        for (int32 peak = 0; peak < 6; ++peak) {
            // A peak without its distance contributes nothing, even if intensity, unlinearized
            // distance or symmetry is switched on for the channel.
            if (!(flags & (1u << (ch.distanceShift + peak)))) {
                continue;
            }
            if (flags & ch.unlinBit) {
                add(ch.unlinFirst + peak);
            }
            if (flags & ch.intensityBit) {
                add(ch.intensityFirst + peak);
            }
            add(ch.distanceFirst + peak);
            if (flags & ch.symmetryBit) {
                add(ch.symmetryFirst + peak);
            }
        }
    }
    for (int32 c = 0; c < 6; ++c) {
        if (flags & kQ898oCommonBits[c]) {
            add(kQ898oCommonIndex[c]);
        }
    }
    for (int32 q = 0; q < MaxQueue; ++q) {
        for (int32 id = 0; id < MaxID; ++id) {
            if (m_Output.oCalculation[q][id]) {
                add(48 + MaxID * q + id);
            }
        }
    }
    for (int32 id = 0; id < kStatisticPlaces; ++id) {
        for (int32 t = 0; t < kStatisticTypes; ++t) {
            if (m_Output.oStatistic[id][t]) {
                add(78 + kStatisticTypes * id + t);
            }
        }
    }
    // The unused places are overwritten with -1, so nothing of a longer earlier layout remains.
    // The count is stored only after all positions are in place.
    for (int32 p = 0; p < kMaxTransmittedValues; ++p) {
        m_SelectedData[p].store(p < n ? layout[p] : -1);
    }
    m_ValsPerFrameFromSensor.store(n);
    LogTransmittedData(n, layout);
    // Comes last, once the new positions and the count from the sensor are stored.
    SensorVQ::CalcTransmittedData();
}

// Compares the frame length in the packet header with the length the layout gives, video signals
// included. Returns true on a difference. fifoOverflow is only reset here, as this header kind has
// no flags to read it from.
bool SensorQNV898x::CheckDataOutputChanged(const uint8* header, bool& skipData, bool& fifoOverflow)
{
    skipData = false;
    fifoOverflow = false;
    const DataHeader h(header, DataHeader::HeaderLength(0), 0);
    const int32 expected = BytesPerFrameFromSensor() + VideoSignalBytesPerFrame();
    if (int32(h.FrameLen()) == expected) {
        return false;
    }
    LogSensorMessage(SENSORLOG_LOW, XJLOG_WARNING, "SensorQNV898x::CheckDataOutputChanged",
                     "Sensor frame length (%d) does not match Nivora setup (%d), but no header flags are available",
                     int(h.FrameLen()), int(expected));
    // The frames of this packet do not fit the layout: they are dropped,
    // not decoded into wrong values.
    skipData = true;
    return true;
}

// Switches off every output and rebuilds the layout. Only outputs that were on are logged and mark
// a change, so a call with everything already off leaves the layout as it is.
void SensorQNV898x::ClearOutputInfo()
{
    static const char* const kLocation = "SensorQNV898x::ClearOutputInfo";
    m_ClearOutputInfoCalls.fetch_add(1);
    auto cleared = [&](const char* text) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, text, 0);
        const XJStringA second = XJStringA(text) + ", set m_OutputChanged to true";
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, second.c_str(), 0);
        // Both marks are set for each dropped output; m_OutputChanged is what lets the final
        // CalcTransmittedData get past its early return.
        m_SettingsChanged.store(true);
        m_OutputChanged.store(true);
    };
    for (const Q898oFlagName& f : kQ898oClearOrder) {
        std::atomic<uint32>& word = f.video ? m_Output.m_Video : m_Output.m_Flags;
        if (word.load() & f.mask) {
            // Clears this one bit atomically, so a bit that another thread sets in the same word
            // meanwhile is not lost.
            word.fetch_and(~f.mask);
            cleared(f.text);
        }
    }
    for (int32 id = 0; id < MaxID; ++id) {
        for (int32 q = 0; q < MaxQueue; ++q) {
            if (m_Output.oCalculation[q][id]) {
                m_Output.oCalculation[q][id] = false;
                cleared("m_Output.oCalculation[queue][id]= %d");
            }
        }
        // Runs inside the loop over the calculation places, so id also numbers the statistic
        // signals here.
        for (int32 t = 0; t < kStatisticTypes; ++t) {
            if (m_Output.oStatistic[id][t]) {
                m_Output.oStatistic[id][t] = false;
                cleared("m_Output.oStatistic[id][statType]= %d");
            }
        }
    }
    CalcTransmittedData();
}

// ---------------------------------------------------------------------------
// Value descriptions.

ERR_CODE SensorQNV898x::GetTransmittedDataInfo(ParamExchange& params)
{
    const int32 ifc = m_DataOutInterface.load();
    int32 n = 0;
    if (ifc == 1 || ifc == 2) {
        const bool eth = ifc == 2;
        // The count of the ring buffer is used, not that of the sensor. A negative count means the
        // layout is not known and is reported as 0 values.
        n = ValsPerFrameInRingBuffer();
        if (n < 0) {
            n = 0;
        }
        for (int32 p = 0; p < n; ++p) {
            const int32 i = OutputAt(p);
            // A position without an output index gets no description but still counts in
            // IA_ValuesPerFrame, so the numbers of the other positions do not shift.
            if (i < 0 || i >= kQ898oIndexCount) {
                continue;
            }
            const int32 kind = Q898oKindOf(i);
            const Q898oDescription& d = kQ898oDescriptions[kind];
            const double rawMin = eth ? d.rawEth[0] : d.rawRs422[0];
            const double rawMax = eth ? d.rawEth[1] : d.rawRs422[1];
            double scaledMin = eth ? d.scaledEth[0] : d.scaledRs422[0];
            double scaledMax = eth ? d.scaledEth[1] : d.scaledRs422[1];
            if (std::isnan(scaledMin)) {
                // The raw ends scaled; read as 32-bit patterns, so that the
                // unsigned ends of the Ethernet ranges keep their meaning.
                scaledMin = RawToScaled(int32(uint32(int64(rawMin))), i);
                scaledMax = RawToScaled(int32(uint32(int64(rawMax))), i);
                // Happens for an RS422 distance whose range has its upper end below the lower one;
                // the description still gets the smaller end first.
                if (scaledMax < scaledMin) {
                    std::swap(scaledMin, scaledMax);
                }
            }
            double viewRange = d.viewRange;
            XJStringA info;
            if (kind == kQ898oDistance) {
                // A value without a channel record (a statistic of a signal
                // the computation table does not name) has no range and no
                // sensor text.
                const int32 channel = GetOutputChannel(i);
                viewRange = 0.0;
                if (channel >= 0 && channel <= 2) {
                    const SensorInfo& rec = m_SensorInfo[channel];
                    // 5 % of the measuring range, whatever its direction: a range of 20 to 30 mm
                    // gives 0.5.
                    viewRange = std::fabs(rec.m_Range[UPPER].load() - rec.m_Range[LOWER].load()) * 0.05;
                    info = ChannelInfoText(rec);
                }
            }
            const XJStringA name =
                i >= 36 && i <= 47 ? XJStringA(kQ898oAdditionalNames[i - 36]) : GetOutputSignalName(i);
            // 1 marks measured and calculated distances. Statistics are distances too, but start
            // at index 78 and get 0 like the other kinds.
            const int32 major = kind == kQ898oDistance && i < 78 ? 1 : 0;
            const char* rawUnit = eth ? d.rawUnitEth : d.rawUnitRs422;
            // Positions are numbered from 1 in the parameters, while p counts from 0.
            AddTransmittedValueInfo(params, p + 1, i, major, name.c_str(), d.suffixed ? "" : name.c_str(), rawUnit,
                                    d.scaledUnit, info.c_str(), rawMin, rawMax, viewRange, scaledMin, scaledMax);
        }
    }
    params.SetParameter("IA_ValuesPerFrame", n, true);
    return SensorVQ::GetTransmittedDataInfo(params);
}

// ---------------------------------------------------------------------------
// Sample rate.

double SensorQNV898x::CalcSamplerate()
{
    const int32 sync = m_SyncMode.load();
    double rate = 0.0;
    // The measuring rate is taken as the sample rate only without a trigger, outside the sync
    // modes -1, 2 and 3 and with no video signal in the frame. In all other cases the rate is 0,
    // which callers must not divide by.
    if (m_TriggerMode.load() == 0 && sync != -1 && sync != 2 && sync != 3 && !VideoSignalsSupported()) {
        // m_MeasRate is in kHz, the sample rate in Hz: 2.5 gives 2500.
        rate = m_MeasRate.load() * 1000.0;
    }
    m_Samplerate.store(rate);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorQNV898x::CalcSamplerate",
                     "this= %lpPtr, m_TriggerMode= %d, m_MeasRate= %.3f, return m_Samplerate (%.3f)",
                     static_cast<void*>(this), int(m_TriggerMode.load()), m_MeasRate.load(), rate);
    return rate;
}

// ---------------------------------------------------------------------------
// The statistic table.

ERR_CODE SensorQNV898x::UpdateStatisticSignalTable(ParamExchange& parameters, bool afterStatisticQuery)
{
    m_UpdateStatisticCalls.fetch_add(1);
    if (afterStatisticQuery) {
        int32 index = -1;
        SHOW_SENSOR_ERROR(parameters.ExtractParameter("SP_StatisticSignal", index, -1, 11, m_SensorErrorMsg, false));
        const XJStringA name = parameters.ExtractParameterStr("SP_StatisticSignalName", m_SensorErrorMsg);
        SHOW_SENSOR_ERROR_TEXT("parameters.ExtractParameterStr (\"SP_StatisticSignalName\")");
        // A query for one particular signal does not describe the whole table, so the stored one
        // is kept.
        if (index != -1 || !name.IsEmpty()) {
            return VerifyNoSensorError();
        }
    }
    // Without a table in the answer the stored entries stay as they are, rather than being cleared
    // and left empty.
    if (!parameters.FindParameter("SA_StatisticSignalTable", ParamExchange::STRING)) {
        return VerifyNoSensorError();
    }
    for (auto& signal : m_StatisticList) {
        for (SignalListEntry& e : signal) {
            e.Clear();
        }
    }
    int32 count = 0;
    SHOW_SENSOR_ERROR(count = parameters.ExtractParameterInt("SA_StatisticSignalEntries", m_SensorErrorMsg));
    static const char* const kStatSuffix[kStatisticTypes] = {"%s_MIN", "%s_PEAK", "%s_MAX"};
    // Entries are numbered from 1 in the parameters and from 0 in m_StatisticList. Those beyond
    // the available places are ignored.
    for (int32 id = 1; id <= count && id <= kStatisticPlaces; ++id) {
        const XJStringA name = parameters.ExtractParameterStr(
            XJStringA::FormatS("SA_StatisticSignalName%d", int(id)).c_str(), m_SensorErrorMsg);
        int32 index = 0;
        SHOW_SENSOR_ERROR(index = parameters.ExtractParameterInt(
                              XJStringA::FormatS("SA_StatisticSignalIndex%d", int(id)).c_str(), m_SensorErrorMsg));
        bool used = false;
        int32 channel = -1;
        // -1 stands for a calculated signal, which is known by its name only. Its channel comes
        // from m_CalculationList, so that list has to be up to date before this runs. If the name
        // is not found the entry is used all the same, with channel -1, and its values have no
        // measuring range.
        if (index == -1) {
            used = true;
            for (int32 q = 0; q < MaxQueue && channel < 0; ++q) {
                for (int32 c = 0; c < MaxID; ++c) {
                    const SignalListEntry& calc = m_CalculationList[q][c];
                    if (calc.m_Used && calc.m_Name == name) {
                        channel = calc.m_Queue.load();
                        break;
                    }
                }
            }
        } else if (index >= 0 && index <= 5) {
            used = true;
            channel = 0;
        } else if (index >= 6 && index <= 11) {
            used = true;
            channel = 1;
        }
        // One signal fills three entries that differ only in the name: "Gap" becomes "Gap_MIN",
        // "Gap_PEAK" and "Gap_MAX". The order has to match the output indexes, where 78, 79 and 80
        // are these three of the first signal.
        for (int32 t = 0; t < kStatisticTypes; ++t) {
            SignalListEntry& e = m_StatisticList[id - 1][t];
            e.m_Used = used;
            e.m_Queue.store(channel);
            e.m_Name.Format(kStatSuffix[t], name.c_str());
        }
    }
    return VerifyNoSensorError();
}

// ---------------------------------------------------------------------------
// Opening.

ERR_CODE SensorQNV898x::Open(ParamExchange& params)
{
    // Only a closed sensor is reset. On a sensor that is already open the layout may be in use for
    // frames, so it is left alone and the base class decides about the call.
    if (!m_SensorOpen.load()) {
        for (std::atomic<int32>& p : m_SelectedData) {
            p.store(-1);
        }
        m_Output.m_Flags.store(0);
        m_Output.m_Video.store(0);
        for (auto& queue : m_Output.oCalculation) {
            for (bool& on : queue) {
                on = false;
            }
        }
        for (auto& signal : m_Output.oStatistic) {
            for (bool& on : signal) {
                on = false;
            }
        }
        for (SensorInfo& info : m_SensorInfo) {
            // Two equal ends mark the range as unknown, so that RawToScaled returns RS422
            // distances as raw numbers until a real range is stored.
            info.m_Range[LOWER].store(0.0);
            info.m_Range[UPPER].store(0.0);
            info.m_SensorName.Empty();
            info.m_SerialNumber.Empty();
        }
    }
    return SensorVQ::Open(params);
}
