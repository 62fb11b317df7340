// Output selection, frame layout, raw-value checks, scaling, error values,
// value descriptions and time stamps of the multi-peak base.
//
// The checks and the scaling run once per received value: member reads,
// table look-ups and arithmetic, no allocation. While a transfer converts
// frames it reads a copy of the layout taken under the data lock (a header
// change on the reader thread then cannot mix two layouts in one frame).
#include "Src/Sensors/Ascii/QNV8993/SensorVQ_QNV.h"

#include "Base/XJAutoLock.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/Ascii/VQDataPackets.h"

#include <algorithm>
#include <cmath>

namespace {

// Peak pairs of the thickness outputs, indexed by output index minus 12, so output 17 reads entry
// 5, "23". The order must stay that of word 1 bits 8 to 22, because CalcTransmittedData turns bit
// 8 + t into output 12 + t.
const char* const kVqoPairs[15] = {"12", "13", "14", "15", "16", "23", "24", "25",
                                   "26", "34", "35", "36", "45", "46", "56"};

// The kinds of value an output index stands for.
enum VqoKind : uint8 {
    kVqoDistance,   // 0-5, 12-26, 34-36
    kVqoIntensity,  // 6-11
    kVqoShutter,    // 27
    kVqoCounter,    // 28
    kVqoTimestamp,  // 29
    kVqoState,      // 30
    kVqoEncoder,    // 31-33
    kVqoTrigDiff,   // 37
    kVqoMeasrate,   // 38
    kVqoNone,
};

// Thicknesses and statistics are classed as distances because they share the distance checks and
// scaling. Negative indices and those above 38 give kVqoNone, which the callers treat as invalid
// or leave unscaled.
VqoKind VqoKindOf(int32 i)
{
    if ((i >= 0 && i <= 5) || (i >= 12 && i <= 26) || (i >= 34 && i <= 36)) {
        return kVqoDistance;
    }
    if (i >= 6 && i <= 11) {
        return kVqoIntensity;
    }
    switch (i) {
    case 27:
        return kVqoShutter;
    case 28:
        return kVqoCounter;
    case 29:
        return kVqoTimestamp;
    case 30:
        return kVqoState;
    case 31:
    case 32:
    case 33:
        return kVqoEncoder;
    case 37:
        return kVqoTrigDiff;
    case 38:
        return kVqoMeasrate;
    default:
        return kVqoNone;
    }
}

// One field of m_Output: word (1 or 2), bit, name as the logs give it.
struct VqoField {
    int word;
    int bit;
    const char* name;
};
// Word 1 in bit order, then the statistics: the order of the header check.
const VqoField kVqoHeaderOrder[] = {
    {1, 0, "oDistance1"},    {1, 1, "oDistance2"},     {1, 2, "oDistance3"},     {1, 3, "oDistance4"},
    {1, 4, "oDistance5"},    {1, 5, "oDistance6"},     {1, 6, "oUnlinMode"},     {1, 7, "oAddIntensity"},
    {1, 8, "oThickness12"},  {1, 9, "oThickness13"},   {1, 10, "oThickness14"},  {1, 11, "oThickness15"},
    {1, 12, "oThickness16"}, {1, 13, "oThickness23"},  {1, 14, "oThickness24"},  {1, 15, "oThickness25"},
    {1, 16, "oThickness26"}, {1, 17, "oThickness34"},  {1, 18, "oThickness35"},  {1, 19, "oThickness36"},
    {1, 20, "oThickness45"}, {1, 21, "oThickness46"},  {1, 22, "oThickness56"},  {1, 23, "oAddShutter"},
    {1, 24, "oAddCounter"},  {1, 25, "oAddTimestamp"}, {1, 26, "oAddState"},     {1, 27, "oAddTrgTimeDiff"},
    {1, 28, "oAddMeasrate"}, {1, 29, "oAddEncoder1"},  {1, 30, "oAddEncoder2"},  {1, 31, "oAddEncoder3"},
    {2, 0, "oStatMin"},      {2, 1, "oStatMax"},       {2, 2, "oStatPeak2Peak"},
};
// The header bit of each field above: word (1 hFlags1, 2 hFlags2) and bit.
const int kVqoHeaderBit[][2] = {
    {1, 19}, {1, 20}, {1, 21}, {1, 22}, {1, 23}, {1, 24}, {1, 14}, {1, 15}, {2, 0},  {2, 1},  {2, 2},  {2, 3},
    {2, 4},  {2, 5},  {2, 6},  {2, 7},  {2, 8},  {2, 9},  {2, 10}, {2, 11}, {2, 12}, {2, 13}, {2, 14}, {1, 7},
    {1, 11}, {1, 12}, {1, 26}, {1, 27}, {1, 28}, {1, 8},  {1, 9},  {1, 10}, {2, 15}, {2, 16}, {2, 17},
};
// Paired by position with the header bits in the next table. These fields are compared for video
// packets only, so a measurement packet leaves them as they were.
const VqoField kVqoVideoFields[6] = {{2, 3, "oVideoRaw"},       {2, 4, "oVideoDark"},       {2, 5, "oVideoLight"},
                                     {2, 6, "oVideoDarkTable"}, {2, 7, "oVideoLightTable"}, {2, 8, "oVideoThreshold"}};
// Bits of the first header flag word. Together they make 1 + 4 + 8 + 16 + 32 + 64 = 0x7D, the mask
// that CheckDataOutputChanged uses to warn about video flags in other packets, so the two must
// change together.
const int kVqoVideoHeaderBit[6] = {0, 2, 3, 4, 5, 6};
// The order ClearOutputInfo drops them in.
const VqoField kVqoClearOrder[] = {
    {1, 0, "oDistance1"},      {1, 1, "oDistance2"},       {1, 2, "oDistance3"},      {1, 3, "oDistance4"},
    {1, 4, "oDistance5"},      {1, 5, "oDistance6"},       {1, 8, "oThickness12"},    {1, 9, "oThickness13"},
    {1, 10, "oThickness14"},   {1, 11, "oThickness15"},    {1, 12, "oThickness16"},   {1, 13, "oThickness23"},
    {1, 14, "oThickness24"},   {1, 15, "oThickness25"},    {1, 16, "oThickness26"},   {1, 17, "oThickness34"},
    {1, 18, "oThickness35"},   {1, 19, "oThickness36"},    {1, 20, "oThickness45"},   {1, 21, "oThickness46"},
    {1, 22, "oThickness56"},   {2, 0, "oStatMin"},         {2, 1, "oStatMax"},        {2, 2, "oStatPeak2Peak"},
    {1, 23, "oAddShutter"},    {1, 24, "oAddCounter"},     {1, 25, "oAddTimestamp"},  {1, 29, "oAddEncoder1"},
    {1, 30, "oAddEncoder2"},   {1, 31, "oAddEncoder3"},    {1, 7, "oAddIntensity"},   {1, 26, "oAddState"},
    {1, 28, "oAddMeasrate"},   {2, 3, "oVideoRaw"},        {2, 4, "oVideoDark"},      {2, 5, "oVideoLight"},
    {2, 6, "oVideoDarkTable"}, {2, 7, "oVideoLightTable"}, {2, 8, "oVideoThreshold"}, {1, 27, "oAddTrgTimeDiff"},
};

// The bit must lie in 0 to 31; a larger shift of a 32-bit word is undefined.
inline bool VqoBit(uint32 word, int bit)
{
    return (word >> bit) & 1u;
}

// The copy of the layout a transfer converts with (this thread only).
struct VqoPinned {
    // Doubles as the valid mark: the other fields mean something only while this points to the
    // sensor that is asking. A null owner makes the readers use the live members.
    const SensorVQ_QNV* owner = nullptr;
    int32 selected[SensorVQ_QNV::kMaxValues];
    int32 count = 0;
    int32 ifc = -1;
    uint32 word1 = 0;
    double range = 0.0;
};
// One slot per thread, so the conversion reads it without a lock and a header change on another
// thread cannot reach it.
thread_local VqoPinned t_VqoPinned;

// Pins the layout for the calls of one transfer.
class VqoPin {
public:
    // A pin taken while this thread already holds one for the same sensor does nothing. The
    // outermost pin alone copies and releases, so an inner call can neither swap the layout
    // halfway nor drop it too early.
    VqoPin(SensorVQ_QNV& s, XJCriticalSection* lock) : m_Outer(t_VqoPinned.owner == &s)
    {
        if (m_Outer) {
            return;
        }
        // The lock covers just the copy and is released when the constructor ends. The selection,
        // interface, word 1 and range are taken together, so that the scaling fits the output
        // indices.
        XJAutoLock guard(lock);
        VqoPinned& p = t_VqoPinned;
        for (int32 i = 0; i < SensorVQ_QNV::kMaxValues; ++i) {
            p.selected[i] = s.m_SelectedData[i].load();
        }
        p.count = s.m_ValsPerFrameFromSensor.load();
        p.ifc = s.m_DataOutInterface.load();
        p.word1 = s.m_Output.m_Word1.load();
        p.range = s.m_SensorInfo[SensorVQ_QNV::Ch1].m_Range[SensorVQ_QNV::UPPER].load();
        // Set last, once the copy is complete, because a matching owner is what makes the readers
        // use it.
        p.owner = &s;
    }
    ~VqoPin()
    {
        if (!m_Outer) {
            t_VqoPinned.owner = nullptr;
        }
    }

private:
    bool m_Outer;
};

}  // namespace

// ---------------------------------------------------------------------------
// Values: what the conversion reads, pinned or live.

#define VQO_PINNED (t_VqoPinned.owner == this)

// Translates a position in the frame into an output index. While pinned, a position outside 0 to
// kMaxValues - 1 gives -1, which VqoKindOf classes as kVqoNone.
int32 SensorVQ_QNV::ValueOutputIndex(int32 valueIndex)
{
    if (VQO_PINNED) {
        return valueIndex >= 0 && valueIndex < kMaxValues ? t_VqoPinned.selected[valueIndex] : -1;
    }
    return OutputAt(valueIndex);
}

int32 SensorVQ_QNV::MaxValuesPerFrame()
{
    return kMaxValues;
}

bool SensorVQ_QNV::IsValidRawOfOutput(uint32 raw, int32 i)
{
    const int32 ifc = VQO_PINNED ? t_VqoPinned.ifc : m_DataOutInterface.load();
    const uint32 word1 = VQO_PINNED ? t_VqoPinned.word1 : m_Output.m_Word1.load();
    return IsValidRaw(raw, i, ifc, word1);
}

// Decides from the bit pattern alone whether a received word is a measured value. It takes
// interface and word 1 as arguments so that pinned and live callers share it; PlanValueScale
// expresses the same ranges a second time and must be kept in step.
bool SensorVQ_QNV::IsValidRaw(uint32 raw, int32 i, int32 ifc, uint32 word1) const
{
    // In m_DataOutInterface 1 is RS-422 and 2 is Ethernet, unlike the 0 and 1 used in the command
    // table. With another value nothing is valid.
    if (ifc != 1 && ifc != 2) {
        return false;
    }
    const bool eth = ifc == 2;
    // Outputs 37 and 38 have limits only through the model. Without one they fall through to the
    // index test below and are rejected, while an Ethernet shutter time still gets the plain mask
    // test in the switch.
    if (const VqqModelLimits* m = m_ModelLimits) {
        if (i == 37) {
            return raw <= m->trigDiffMax;
        }
        if (i == 38) {
            const uint32* range = eth ? m->rateEth : m->rateRs422;
            return raw >= range[0] && raw <= range[1];
        }
        if (i == 27 && eth) {
            // The top four bits must be in the model's range or be 14 or 15, and bits 20 to 23, 26
            // and 27 must be clear. 0xE0001234 passes: its nibble is 14 and the masked bits are
            // zero.
            const uint32 nibble = raw >> 28;
            const bool nibbleOk =
                (nibble >= m->shutterNibbleLow && nibble <= m->shutterNibbleHigh) || nibble == 14 || nibble == 15;
            return nibbleOk && (raw & 0xF00000u) == 0 && (raw & 0xC000000u) == 0;
        }
    }
    if (i < 0 || i > 36) {
        return false;
    }
    switch (VqoKindOf(i)) {
    case kVqoDistance:
        // Ends at 262072 because the codes from 262073 to 262143 are error values, see
        // IsRawErrorValue.
        if (!eth) {
            return raw <= 262072u;
        }
        // The linear case compares as signed, so negative distances pass: 0xFFFFFFFF is -1 and
        // valid. The 256 patterns from 0x7FFFFF00 to 0x7FFFFFFF are kept out as error codes. An
        // unsigned comparison would reject the negative half.
        return (word1 & oUnlinMode) ? raw <= 262143u : int32(raw) < int32(0x7FFFFF00);
    case kVqoIntensity:
        // On Ethernet the value sits in the low 11 bits; bits 11 to 15, 30 and 31 must be clear,
        // and bits 16 to 29 are ignored. 0x3FFF0400 is therefore valid and carries 1024, which
        // scales to 100 %.
        return eth ? ((raw & 0x7FFu) <= 1024u && (raw & 0xF800u) == 0 && (raw & 0xC0000000u) == 0) : raw <= 1024u;
    case kVqoShutter:
        return eth ? (raw & 0x0CF00000u) == 0 : raw <= 262143u;
    case kVqoCounter:
    case kVqoTimestamp:
    case kVqoEncoder:
        return eth ? true : raw <= 262143u;
    case kVqoState:
        return eth ? (raw & (0x380u | 0x4000u | 0xC00000u | 0x12000000u | 0x80000000u)) == 0 : raw <= 65535u;
    default:
        return false;
    }
}

bool SensorVQ_QNV::IsValidValue(int32 rawValue, int32 valueIndex, double)
{
    return IsValidRawOfOutput(uint32(rawValue), ValueOutputIndex(valueIndex));
}

// Tells an error code from a value that is merely out of range; ScaleRawValue asks this after
// IsValidRaw has refused the word.
bool SensorVQ_QNV::IsRawErrorValue(int32 rawValue, int32 valueIndex)
{
    const int32 i = ValueOutputIndex(valueIndex);
    const int32 ifc = VQO_PINNED ? t_VqoPinned.ifc : m_DataOutInterface.load();
    const uint32 raw = uint32(rawValue);
    if (ifc == 1) {
        // Shutter, counter, timestamp and encoders (27 to 29, 31 to 33) are left out because their
        // valid range runs up to 262143 on RS-422 and overlaps the codes. A counter reading of
        // 262100 is a plain number, the same word as a distance is an error.
        return ((i >= 0 && i <= 26) || i == 30 || (i >= 34 && i <= 38)) && raw >= 262073u && raw <= 262143u;
    }
    if (ifc == 2 && i >= 0 && VqoKindOf(i) == kVqoDistance) {
        const uint32 word1 = VQO_PINNED ? t_VqoPinned.word1 : m_Output.m_Word1.load();
        // Unlinearized values have the single code 0x200000, well above their highest valid raw
        // value of 262143. Linear ones use the top 256 positive patterns that IsValidRaw excludes.
        return (word1 & oUnlinMode) ? raw == 0x200000u : int32(raw) >= int32(0x7FFFFF00);
    }
    return false;
}

double SensorVQ_QNV::ErrorValue(int32 rawValue, int32 valueIndex, int32 mode)
{
    const int32 ifc = VQO_PINNED ? t_VqoPinned.ifc : m_DataOutInterface.load();
    const uint32 word1 = VQO_PINNED ? t_VqoPinned.word1 : m_Output.m_Word1.load();
    switch (ifc) {
    case 1:
        // The codes of -8 .. -10 carry no text here.
        if (rawValue >= 262080 && rawValue <= 262082) {
            return -1e10;
        }
        return SensorVQ::ErrorValue(rawValue, valueIndex, mode);
    case 2:
        // Unlinearized Ethernet data is settled here without the base class: its one code gives
        // -1e10 - 4, any other word the plain -1e10.
        if (word1 & oUnlinMode) {
            return uint32(rawValue) == 0x200000u ? -1e10 - 4.0 : -1e10;
        }
        if (rawValue >= 0x7FFFFFF5 && rawValue <= 0x7FFFFFF7) {
            return -1e10;
        }
        return SensorVQ::ErrorValue(rawValue, valueIndex, mode);
    default:
        return -1e10;
    }
}

double SensorVQ_QNV::RawToScaled(int32 rawValue, int32 i)
{
    if (VQO_PINNED) {
        return ScaledRaw(rawValue, i, t_VqoPinned.ifc, t_VqoPinned.word1, t_VqoPinned.range);
    }
    return ScaledRaw(rawValue, i, m_DataOutInterface.load(), m_Output.m_Word1.load(),
                     m_SensorInfo[Ch1].m_Range[UPPER].load());
}

// Pure conversion without a validity test, so callers that need one run IsValidRaw first. Without
// a known interface or output index the raw number comes back unchanged. PlanValueScale must give
// the same results, including the order in which its cases are chosen.
double SensorVQ_QNV::ScaledRaw(int32 rawValue, int32 i, int32 ifc, uint32 word1, double range)
{
    if ((ifc != 1 && ifc != 2) || i < 0 || i > 38) {
        return double(rawValue);
    }
    const bool eth = ifc == 2;
    const uint32 raw = uint32(rawValue);
    switch (VqoKindOf(i)) {
    case kVqoDistance: {
        if (eth) {
            // Linear Ethernet distances arrive in nm and leave in mm: 1500000 gives 1.5.
            // Unlinearized ones are pixels in steps of 1/512, so 1024 gives 2.0.
            return (word1 & oUnlinMode) ? double(rawValue) / 512.0 : double(rawValue) / 1000000.0;
        }
        // Tested before the unlinearized case, so on RS-422 a range of zero returns the raw number
        // in both modes. The plan keeps this order too.
        if (range == 0.0) {
            return double(rawValue);
        }
        if (word1 & oUnlinMode) {
            return double(rawValue) / 512.0;
        }
        // 98232 is the raw value of distance zero and 65536 steps span the range. With a range of
        // 10, raw 131000 gives 32768 * 10 / 65536 = 5.0; smaller raw values give negative
        // distances.
        return (double(rawValue) - 98232.0) * range / 65536.0;
    }
    case kVqoIntensity:
        return double(eth ? (raw & 0x7FFu) : raw) / 1024.0 * 100.0;
    case kVqoShutter:
        // Both branches yield microseconds. Ethernet drops the upper 12 bits, which hold more than
        // the time, and counts 25 ns steps, so 4000 gives 100. RS-422 steps are four times as
        // long, so 1000 gives 100 as well.
        return eth ? double(raw & 0xFFFFFu) * 25.0 / 1000.0 : double(rawValue) * 4.0 * 25.0 / 1000.0;
    case kVqoCounter:
    case kVqoState:
    case kVqoEncoder:
        // On Ethernet the word is read as unsigned, so 0xFFFFFFFF becomes 4294967295 and not -1.
        return eth ? double(raw) : double(rawValue);
    case kVqoTimestamp:
        // Seconds in both cases. An RS-422 step is 256 microseconds, so raw 10000 gives 2.56 s,
        // while on Ethernet it gives 0.01 s.
        return eth ? double(raw) / 1000000.0 : double(rawValue) * 256.0 / 1000000.0;
    case kVqoTrigDiff:
        return double(rawValue) * 100.0 / 1000.0;
    case kVqoMeasrate:
        // The word is a period, so a larger raw value means a lower rate. Ethernet 10000 and
        // RS-422 5000 both give 4 kHz. GetTransmittedDataInfo has to swap its limits for this
        // reason.
        return eth ? 40000.0 / double(rawValue) : 40000.0 / (double(rawValue) * 2.0);
    default:
        return double(rawValue);
    }
}

double SensorVQ_QNV::ScaleOutputValue(int32 rawValue, int32 valueIndex)
{
    return RawToScaled(rawValue, ValueOutputIndex(valueIndex));
}

double SensorVQ_QNV::ScaleRawValue(int32 rawValue, int32 valueIndex, double companion)
{
    const VqoPinned& p = t_VqoPinned;
    // Without a pin of this sensor on the calling thread the base class handles the value.
    if (p.owner != this) {
        return SensorVQ::ScaleRawValue(rawValue, valueIndex, companion);
    }
    const int32 i = valueIndex >= 0 && valueIndex < kMaxValues ? p.selected[valueIndex] : -1;
    // A position that the pinned layout does not fill gives 0.0, unlike an invalid word in a
    // filled position, which gives -1e10 or an error replacement.
    if (i < 0 || i > 38) {
        return 0.0;
    }
    if (IsValidRaw(uint32(rawValue), i, p.ifc, p.word1)) {
        const double scaled = ScaledRaw(rawValue, i, p.ifc, p.word1, p.range);
        // Indexed by output and not by position in the frame, so the entry still belongs to the
        // same output after the layout changes. Only valid values are written; an error leaves the
        // last good one in place.
        m_LastValue[i] = scaled;
        return scaled;
    }
    if (IsRawErrorValue(rawValue, valueIndex)) {
        return ErrorValueReplacement(rawValue, valueIndex);
    }
    return -1e10;
}

// IsValidRaw and ScaledRaw of a valid value, as one plan.
bool SensorVQ_QNV::PlanValueScale(int32 valueIndex, ValueScalePlan& plan)
{
    using P = ValueScalePlan;
    const int32 i = ValueOutputIndex(valueIndex);
    const int32 ifc = VQO_PINNED ? t_VqoPinned.ifc : m_DataOutInterface.load();
    const uint32 word1 = VQO_PINNED ? t_VqoPinned.word1 : m_Output.m_Word1.load();
    const double range = VQO_PINNED ? t_VqoPinned.range : m_SensorInfo[Ch1].m_Range[UPPER].load();
    // False tells the caller that no plan exists for this value, and plan is then left as it was
    // passed in.
    if ((ifc != 1 && ifc != 2) || i < 0 || i > 38) {
        return false;
    }
    const bool eth = ifc == 2;
    const bool unlin = (word1 & oUnlinMode) != 0;
    switch (VqoKindOf(i)) {
    case kVqoDistance:
        if (eth) {
            plan = P::Scaled(1.0, unlin ? 512.0 : 1000000.0);
            // ValidIn takes inclusive ends, so the linear upper end is 0x7FFFFEFF, one below the
            // first error code. INT32_MIN as the lower end lets negative distances through, as the
            // signed comparison in IsValidRaw does.
            plan.ValidIn(unlin ? 0 : INT32_MIN, unlin ? 262143 : 0x7FFFFEFF);
        } else {
            // Range zero is tested first, as in ScaledRaw. The linear form subtracts before it
            // multiplies, so the arithmetic runs in the same order as there.
            plan = range == 0.0 ? P::Scaled(1.0, 1.0)
                   : unlin      ? P::Scaled(1.0, 512.0)
                                : P::OffsetFirst(-98232.0, range, 65536.0);
            plan.ValidIn(0, 262072);
        }
        break;
    case kVqoIntensity:
        plan = P::Scaled(1.0, 1024.0, 100.0);
        if (eth) {
            // 0xC000F800 joins the two masks that IsValidRaw tests separately. The limit of 1024
            // applies to the low 11 bits, not to the whole word.
            plan.Masked(0x7FFu).ValidIn(0, 1024, 0xC000F800u, 0x7FFu);
        } else {
            plan.ValidIn(0, 1024);
        }
        break;
    case kVqoShutter:
        if (eth) {
            plan = P::Scaled(25.0, 1000.0).Masked(0xFFFFFu).ValidIn(INT32_MIN, INT32_MAX, 0x0CF00000u);
            if (const VqqModelLimits* m = m_ModelLimits) {
                // The model's nibbles low .. high, and 14 and 15.
                uint32 allowed = 0xC000u;
                // Bit n stands for top nibble n, and 0xC000 already admits 14 and 15. With limits
                // 2 to 5 the loop adds 0x3C and the result is 0xC03C. The test n < 16 keeps the
                // shift within the sixteen possible nibbles.
                for (uint32 n = m->shutterNibbleLow; n <= m->shutterNibbleHigh && n < 16; ++n) {
                    allowed |= 1u << n;
                }
                plan.TopNibbles(allowed);
            }
        } else {
            // x * 4 is exact, so x * 4 * 25 rounds as x * 100.
            plan = P::Scaled(100.0, 1000.0).ValidIn(0, 262143);
        }
        break;
    case kVqoCounter:
    case kVqoEncoder:
    case kVqoTimestamp:
    case kVqoState: {
        const bool stamp = VqoKindOf(i) == kVqoTimestamp;
        if (eth) {
            // Unsigned matters once bit 31 is set, for a counter beyond 2147483647 for instance.
            // Counter, encoder and timestamp get no range on Ethernet because each 32-bit pattern
            // is valid there; the state word alone has bits that must be clear.
            plan = (stamp ? P::Scaled(1.0, 1000000.0) : P::Scaled(1.0, 1.0)).Unsigned();
            if (VqoKindOf(i) == kVqoState) {
                plan.ValidIn(INT32_MIN, INT32_MAX, 0x380u | 0x4000u | 0xC00000u | 0x12000000u | 0x80000000u);
            }
        } else {
            plan = stamp ? P::Scaled(256.0, 1000000.0) : P::Scaled(1.0, 1.0);
            plan.ValidIn(0, VqoKindOf(i) == kVqoState ? 65535 : 262143);
        }
        break;
    }
    case kVqoTrigDiff:
        // The plan's limits are int32, so a larger maximum cannot be expressed. Without model
        // limits the output is never valid, and no plan is offered for it either.
        if (!m_ModelLimits || m_ModelLimits->trigDiffMax > uint32(INT32_MAX)) {
            return false;
        }
        plan = P::Scaled(100.0, 1000.0).ValidIn(0, int32(m_ModelLimits->trigDiffMax));
        break;
    case kVqoMeasrate: {
        // Valid only within the model's limits; the signed test equals the
        // unsigned one while both ends are non-negative int32.
        const uint32* range = !m_ModelLimits ? nullptr : eth ? m_ModelLimits->rateEth : m_ModelLimits->rateRs422;
        if (!range || range[1] > uint32(INT32_MAX) || range[0] > range[1]) {
            return false;
        }
        // Period form of the rate: 40000 divided by the raw value on Ethernet and by twice the raw
        // value on RS-422, as in ScaledRaw.
        plan = P::PerPeriod(40000.0, eth ? 1.0 : 2.0).ValidIn(int32(range[0]), int32(range[1]));
        break;
    }
    default:
        return false;
    }
    // The plan's test is IsValidRaw's; an invalid value that cannot be an
    // error code (IsRawErrorValue) is -1e10 whatever it is.
    const bool errorCodes = eth ? VqoKindOf(i) == kVqoDistance : (i <= 26 || i == 30 || i >= 34);
    // With i already limited to 0 to 38, the test above names the same outputs as IsRawErrorValue.
    // For those the fixed result is not set, because an invalid word may be a code that needs its
    // own error value.
    if (!errorCodes) {
        plan.InvalidGives(-1e10);
    }
    // The same slot that ScaleRawValue writes, so both ways of converting share the last good
    // value. The pointer leads into this object, so a plan must not outlive the sensor.
    plan.last = &m_LastValue[i];
    return true;
}

ERR_CODE SensorVQ_QNV::TransferData(int32* rawValues, double* scaledValues, int32 capacity, int32* read,
                                    double* timestamp)
{
    // The pin needs a name: an unnamed temporary would end at the semicolon and the base class
    // would convert with the live members.
    VqoPin pin(*this, DataLock());
    return SensorVQ::TransferData(rawValues, scaledValues, capacity, read, timestamp);
}

ERR_CODE SensorVQ_QNV::Poll(int32* rawValues, double* scaledValues, int32 wanted)
{
    // Polling pins the layout in the same way; called from within a transfer of the same sensor,
    // it would keep using the outer pin.
    VqoPin pin(*this, DataLock());
    return SensorVQ::Poll(rawValues, scaledValues, wanted);
}

// ---------------------------------------------------------------------------
// Time stamps.

int32 SensorVQ_QNV::SensorTimestampKind()
{
    return (m_Output.m_Word1.load() & oAddTimestamp) ? 1 : 0;
}

void SensorVQ_QNV::ExtractSensorTimestamp(int32 valueIndex, int32 rawValue)
{
    // Called for every value of a frame: the pinned layout when there is one.
    const VqoPinned& p = t_VqoPinned;
    const int32 i = p.owner == this ? (valueIndex >= 0 && valueIndex < kMaxValues ? p.selected[valueIndex] : -1)
                                    : OutputAt(valueIndex);
    if (i == 29) {
        // Output 29 scales to seconds, and the helper's field takes milliseconds. Other outputs
        // leave the field unchanged.
        m_TimestampHelper.m_FrameSensorTimestamp = RawToScaled(rawValue, 29) * 1000.0;
    }
}

double SensorVQ_QNV::SensorTimestampPeriod()
{
    if (SensorTimestampKind() != 1) {
        return 0.0;
    }
    switch (m_DataOutInterface.load()) {
    case 1:
        // The time after which the counter wraps, in milliseconds. 0x40000 is one past the highest
        // 18-bit value, so the period is 262144 * 256 microseconds, or 67108.864 ms.
        return RawToScaled(0x40000, 29) * 1000.0;
    case 2:
        // 2^32 microseconds in milliseconds. It is written as a constant because 2^32 itself does
        // not fit the int32 that RawToScaled takes.
        return 4294967.296;
    default:
        return 0.0;
    }
}

// ---------------------------------------------------------------------------
// Frame positions for hosts.

namespace {

// Gives the position in the frame of the first output that match accepts, or -1 if there is none.
// It reads the live layout without taking the data lock; a count of zero or less searches nothing,
// and the upper bound keeps it inside m_SelectedData.
template <typename Match>
int32 VqoFirst(SensorVQ_QNV& s, Match match)
{
    const int32 count = std::min(s.m_ValsPerFrameFromSensor.load(), SensorVQ_QNV::kMaxValues);
    for (int32 p = 0; p < count; ++p) {
        if (match(s.m_SelectedData[p].load())) {
            return p;
        }
    }
    return -1;
}

}  // namespace

int32 SensorVQ_QNV::FirstOutputOfKind0()
{
    // Distances and thicknesses. The statistics 34 to 36 are not counted here, although VqoKindOf
    // classes them as distances; FirstOutputNotOfKind0 accepts them instead.
    return VqoFirst(*this, [](int32 i) { return (i >= 0 && i <= 5) || (i >= 12 && i <= 26); });
}

int32 SensorVQ_QNV::FirstOutputNotOfKind0()
{
    return VqoFirst(*this, [](int32 i) { return (i >= 6 && i <= 11) || (i >= 27 && i <= 38); });
}

int32 SensorVQ_QNV::FirstOutputOfKind1()
{
    return VqoFirst(*this, [](int32 i) { return i >= 6 && i <= 9; });
}

int32 SensorVQ_QNV::FirstOutputOfKind2()
{
    return VqoFirst(*this, [](int32 i) { return i == 27; });
}

// ---------------------------------------------------------------------------
// The frame layout.

void SensorVQ_QNV::CalcTransmittedData()
{
    static const char* const kLocation = "SensorVQ_QNV::CalcTransmittedData";
    XJAutoLock lock(DataLock());
    // The layout is rebuilt only after something set m_OutputChanged, so repeated calls cost
    // little. Code that changes the selection must set the flag or the old layout stays in force.
    if (!m_OutputChanged.load()) {
        return;
    }
    // Cleared before the selection words are read, so a change that arrives during the rebuild
    // sets it again and is picked up by the next call.
    m_OutputChanged.store(false);
    m_ValsPerFrameForTransfer.store(-1);
    m_DescriptionLogPending.store(true);
    m_FirstData.store(-1);

    const uint32 w1 = m_Output.m_Word1.load();
    const uint32 w2 = m_Output.m_Word2.load();
    // Tested first so that the forty-odd arguments are not gathered when tracing is off.
    if (GetSensorLogs().IsLogging(SENSORLOG_LOW, XJLOG_TRACE)) {
        auto b1 = [w1](int bit) { return int(VqoBit(w1, bit)); };
        auto b2 = [w2](int bit) { return int(VqoBit(w2, bit)); };
        LogSensorMessage(
            SENSORLOG_LOW, XJLOG_TRACE, kLocation,
            "Enter, m_MeasureMode= %d, m_NumberOfPeaks= %d, m_Output.oDistance1..6= %d, %d, %d, %d, %d, %d, "
            "oUnlinMode= %d, oIntensity= %d, oThickness12..56= %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, "
            "%d, %d, oAddShutter= %d, oAddCounter= %d, oAddTimestamp= %d, oAddState= %d, oAddTrgTimeDiff= %d, "
            "oAddMeasrate= %d, oAddEncoder1= %d, oAddEncoder2= %d, oAddEncoder3= %d, oStatMin= %d, oStatMax= %d, "
            "oStatPeak2Peak= %d, oVideoRaw= %d, oVideoDark= %d, oVideoLight= %d, oVideoDarkTable= %d, "
            "oVideoLightTable= %d, oVideoThreshold= %d",
            int(m_MeasureMode.load()), int(m_NumberOfPeaks.load()), b1(0), b1(1), b1(2), b1(3), b1(4), b1(5), b1(6),
            b1(7), b1(8), b1(9), b1(10), b1(11), b1(12), b1(13), b1(14), b1(15), b1(16), b1(17), b1(18), b1(19), b1(20),
            b1(21), b1(22), b1(23), b1(24), b1(25), b1(26), b1(27), b1(28), b1(29), b1(30), b1(31), b2(0), b2(1), b2(2),
            b2(3), b2(4), b2(5), b2(6), b2(7), b2(8));
    }

    int32 layout[kMaxValues];
    int32 n = 0;
    // Indices beyond kMaxValues are dropped, so n never exceeds the array and can be stored as the
    // count as it stands.
    auto add = [&](int32 index) {
        if (n < kMaxValues) {
            layout[n++] = index;
        }
    };
    // Pairs of word 1 bit and output index, in the order in which the values lead the frame. They
    // follow neither bit nor index order. Positions in the frame are interpreted through this
    // sequence, so reordering the pairs would assign values to the wrong outputs.
    static const int kLeading[7][2] = {{23, 27}, {28, 38}, {29, 31}, {30, 32}, {31, 33}, {24, 28}, {25, 29}};
    for (const auto& l : kLeading) {
        if (VqoBit(w1, l[0])) {
            add(l[1]);
        }
    }
    const bool unlin = (w1 & oUnlinMode) != 0;
    const bool intensity = (w1 & oAddIntensity) != 0;
    for (int32 p = 1; p <= 6; ++p) {
        if (!VqoBit(w1, int(p - 1))) {
            continue;
        }
        // The distance comes first in unlinearized frames and the intensity first in linear ones.
        // With peaks 1 and 2 and intensity selected, the indices are 0, 6, 1, 7 in the former case
        // and 6, 0, 7, 1 in the latter.
        if (unlin) {
            add(p - 1);
            if (intensity) {
                add(5 + p);
            }
        } else {
            if (intensity) {
                add(5 + p);
            }
            add(p - 1);
        }
    }
    if (w1 & oAddState) {
        add(30);
    }
    if (w1 & oAddTrgTimeDiff) {
        add(37);
    }
    // Thicknesses follow the peaks, the state and the trigger time difference; the statistics
    // close the frame. Selecting counter, distances 1 and 2 and thickness 12 without intensity
    // gives 28, 0, 1, 12 and a count of 4.
    for (int32 t = 0; t < 15; ++t) {
        if (VqoBit(w1, int(8 + t))) {
            add(12 + t);
        }
    }
    for (int32 s = 0; s < 3; ++s) {
        if (VqoBit(w2, int(s))) {
            add(34 + s);
        }
    }
    // Unused slots are set to -1 so that no index from a longer earlier layout remains.
    for (int32 p = 0; p < kMaxValues; ++p) {
        m_SelectedData[p].store(p < n ? layout[p] : -1);
    }
    // Stored after the slots, because VqoFirst reads the count without the lock and should then
    // find them filled.
    m_ValsPerFrameFromSensor.store(n);
    LogTransmittedData(n, layout);
    SensorVQ::CalcTransmittedData();
}

// Compares the flags of a received packet with the selection held here and corrects the selection
// where they differ. True means that the selection, measure mode or number of peaks was changed;
// the layout itself is not rebuilt here. A non-null header must have at least 20 readable bytes,
// as the second flag word starts at byte 16.
bool SensorVQ_QNV::CheckDataOutputChanged(const uint8* header, bool& skipData, bool& fifoOverflow)
{
    static const char* const kLocation = "SensorVQ_QNV::CheckDataOutputChanged";
    skipData = false;
    fifoOverflow = false;
    if (!header) {
        return false;
    }
    const bool video = header[1] == 'D';
    // Element 0 is a filler, so the word numbers 1 and 2 from the tables index the array directly.
    const uint32 hFlags[3] = {0, DataHeader::ReadU32(header + 12), DataHeader::ReadU32(header + 16)};
    // Most packets of a steady stream repeat the last header. This leaves before the lock and the
    // 35 or more bit comparisons when neither the flags nor the selection differ from the recorded
    // state.
    if (IsQuietHeader(header[1], hFlags[1], hFlags[2])) {
        return false;
    }
    XJAutoLock lock(DataLock());
    uint32 w1 = m_Output.m_Word1.load();
    uint32 w2 = m_Output.m_Word2.load();
    bool changed = false;
    // Works on the local copies of both words; the members are written back once, after the last
    // field has been compared.
    auto check = [&](const VqoField& f, int headerWord, int headerBit) {
        uint32& word = f.word == 1 ? w1 : w2;
        const int want = int(VqoBit(hFlags[headerWord], headerBit));
        const int have = int(VqoBit(word, f.bit));
        if (want != have) {
            LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, "CheckBit macro", "Change m_Output.%s from %d to %d", f.name,
                             have, want);
            word = want ? (word | (1u << f.bit)) : (word & ~(1u << f.bit));
            changed = true;
        }
    };
    // The two tables run in parallel: entry 8, oThickness12, is compared with bit 0 of the second
    // flag word. An entry added to one needs its partner at the same place in the other.
    for (size_t i = 0; i < sizeof kVqoHeaderOrder / sizeof kVqoHeaderOrder[0]; ++i) {
        check(kVqoHeaderOrder[i], kVqoHeaderBit[i][0], kVqoHeaderBit[i][1]);
    }
    if (video) {
        for (int v = 0; v < 6; ++v) {
            check(kVqoVideoFields[v], 1, kVqoVideoHeaderBit[v]);
        }
    } else if (hFlags[1] & 0x7Du) {
        LogSensorMessage(SENSORLOG_LOW, XJLOG_WARNING, kLocation, "hFlags1 are not 0 for PacketType!=Video: %d",
                         int(hFlags[1]));
    }
    m_Output.m_Word1.store(w1);
    m_Output.m_Word2.store(w2);

    int32 mode = m_MeasureMode.load();
    // Modes 2 and 4 are the video modes. A packet type that contradicts the stored mode proves the
    // mode outdated but does not tell the new one, so it becomes -1, unknown. The tests further
    // down look for 0 and 1 and then no longer apply.
    if (video && mode != 2 && mode != 4 && mode != -1) {
        LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation, "Change m_MeasureMode from %d to MEASURE_UNKNOWN (%d)",
                         int(mode), -1);
        mode = -1;
        changed = true;
    } else if (!video && (mode == 2 || mode == 4)) {
        LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation,
                         "Change m_MeasureMode from MEASURE_VIDEO/MEASURE_VIDEOSTREAM (%d) to MEASURE_UNKNOWN (%d)",
                         int(mode), -1);
        mode = -1;
        changed = true;
    }
    // Distance 2 or thickness 12 needs a second peak, which rules out mode 0 but still fits mode
    // 1.
    const bool needsTwo = VqoBit(w1, 1) || VqoBit(w1, 8);
    if (needsTwo && mode == 0) {
        LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation,
                         "Change m_MeasureMode from MEASURE_DISTANCE (%d) to MEASURE_UNKNOWN (%d)", 0, -1);
        mode = -1;
        changed = true;
    }
    // Distances 3..6 and thicknesses 13..56: word 1 bits 2-5 and 9-22.
    const bool needsMore = (w1 & 0x3Cu) != 0 || (w1 & 0x7FFE00u) != 0;
    if (needsMore && (mode == 0 || mode == 1)) {
        LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation, "Change m_MeasureMode from %d to MEASURE_UNKNOWN (%d)",
                         int(mode), -1);
        mode = -1;
        changed = true;
    }
    m_MeasureMode.store(mode);

    // The peaks a selected field needs: distance p (bit p-1) and the
    // thicknesses whose second peak is p.
    static const uint32 kNeedsPeak[7] = {0,
                                         0,
                                         0,
                                         (1u << 2) | (1u << 9) | (1u << 13),
                                         (1u << 3) | (1u << 10) | (1u << 14) | (1u << 17),
                                         (1u << 4) | (1u << 11) | (1u << 15) | (1u << 18) | (1u << 20),
                                         (1u << 5) | (1u << 12) | (1u << 16) | (1u << 19) | (1u << 21) | (1u << 22)};
    const int32 peaks = m_NumberOfPeaks.load();
    // Runs from the highest peak down, so the first hit is the number of peaks the selection
    // needs. Thickness 24 is bit 14 and hits at 4: with 2 peaks stored the number rises to 4, with
    // 6 it stays. The number is never lowered here.
    for (int32 p = 6; p >= 3; --p) {
        if (w1 & kNeedsPeak[p]) {
            if (peaks < p) {
                LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation, "Change m_NumberOfPeaks from %d to %d",
                                 int(peaks), int(p));
                m_NumberOfPeaks.store(p);
                // This return skips the recording below, so an older record must be dropped by
                // hand; the next header is then checked in full.
                m_QuietHeader.valid = false;
                return true;
            }
            break;
        }
    }
    // A header is recorded only if it changed nothing and gave no warning. One with stray video
    // flags therefore goes through the full check, and its warning, each time.
    m_QuietHeader.valid = !changed && (video || !(hFlags[1] & 0x7Du));
    if (m_QuietHeader.valid) {
        m_QuietHeader.kind = header[1];
        m_QuietHeader.flags[0] = hFlags[1];
        m_QuietHeader.flags[1] = hFlags[2];
        m_QuietHeader.word1 = w1;
        m_QuietHeader.word2 = w2;
        m_QuietHeader.mode = mode;
        m_QuietHeader.peaks = peaks;
    }
    return changed;
}

bool SensorVQ_QNV::IsQuietHeader(uint8 kind, uint32 flags1, uint32 flags2) const
{
    // The selection is compared as it is now: a command that changed it
    // since makes the check run again.
    const QuietHeader& q = m_QuietHeader;
    // Besides the flags, the selection words, mode and peak count must match, since the full check
    // depends on them as well.
    return q.valid && q.kind == kind && q.flags[0] == flags1 && q.flags[1] == flags2 &&
           q.word1 == m_Output.m_Word1.load() && q.word2 == m_Output.m_Word2.load() && q.mode == m_MeasureMode.load() &&
           q.peaks == m_NumberOfPeaks.load();
}

void SensorVQ_QNV::ClearOutputInfo()
{
    static const char* const kLocation = "SensorVQ_QNV::ClearOutputInfo";
    {
        XJAutoLock lock(DataLock());
        for (const VqoField& f : kVqoClearOrder) {
            std::atomic<uint32>& word = f.word == 1 ? m_Output.m_Word1 : m_Output.m_Word2;
            const uint32 mask = 1u << f.bit;
            // Fields already clear cause no log entry and no change flag, so clearing an empty
            // selection does not trigger a rebuild.
            if (!(word.load() & mask)) {
                continue;
            }
            word.fetch_and(~mask);
            // The doubled percent sign survives this formatting, so the result, such as
            // "m_Output.oDistance1= %d", serves as the format of the log call that prints the 0.
            const XJStringA text = XJStringA::FormatS("m_Output.%s= %%d", f.name);
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, text.c_str(), 0);
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, (text + ", set m_OutputChanged to true").c_str(),
                             0);
            m_SettingsChanged.store(true);
            m_OutputChanged.store(true);
        }
    }
    // Called after the block has released the lock, since it takes the lock itself. If no field
    // was set and no earlier change is pending, it returns at once.
    CalcTransmittedData();
}

// ---------------------------------------------------------------------------
// Value descriptions.

ERR_CODE SensorVQ_QNV::GetTransmittedDataInfo(ParamExchange& params)
{
    XJAutoLock lock(DataLock());
    const int32 ifc = m_DataOutInterface.load();
    int32 count = 0;
    // Without a known interface no values are described and the count reported at the end is 0.
    if (ifc == 1 || ifc == 2) {
        count = std::max(ValsPerFrameInRingBuffer(), 0);
    }
    const bool eth = ifc == 2;
    const bool unlin = (m_Output.m_Word1.load() & oUnlinMode) != 0;
    const double R = m_SensorInfo[Ch1].m_Range[UPPER].load();
    const double M = m_Range.load();
    const XJStringA info = SensorInfoText();
    // Marks scaled limits that no case has set. Outputs whose scaled ends do not follow from their
    // raw ends fill them in; the others are calculated after the switch.
    const double nan = std::nan("");
    for (int32 n = 1; n <= count && n <= kMaxValues; ++n) {
        const int32 i = m_SelectedData[n - 1].load();
        // An empty slot is skipped but keeps its number, so the descriptions stay numbered by
        // position in the frame.
        if (i < 0 || i > 38) {
            continue;
        }
        XJStringA name;
        bool suffixed = true;
        const char* rawUnit = "";
        const char* scaledUnit = "";
        const char* infoText = "";
        double rawMin = 0.0;
        double rawMax = 0.0;
        double view = 0.0;
        double scaledMin = nan;
        double scaledMax = nan;
        int32 major = 0;
        const VqoKind kind = VqoKindOf(i);
        if (kind == kVqoDistance) {
            const bool statistic = i >= 34;
            major = statistic ? 0 : 1;
            infoText = statistic ? "" : info.c_str();
            if (i <= 5) {
                name.Format("Distance%d", int(i + 1));
            } else if (i <= 26) {
                name.Format("Thickness%s", kVqoPairs[i - 12]);
            } else {
                name = i == 34 ? "Statistic Min" : (i == 35 ? "Statistic Max" : "Statistic Peak2Peak");
            }
            if (unlin) {
                name += " (Unlinearized)";
                scaledUnit = "Pixel";
                rawMax = 262143.0;
                view = 25.0;
            } else {
                scaledUnit = "mm";
                view = R * 0.05;
                if (!eth) {
                    // In terms of the range, 97577 is about -1 %, 164424 about 101 % and 262072
                    // exactly 250 %. The peak-to-peak value cannot be negative and starts at
                    // 98232, the raw value of zero.
                    rawMin = i == 36 ? 98232.0 : 97577.0;
                    rawMax = i == 0 ? 164424.0 : 262072.0;
                } else {
                    rawUnit = "nm";
                    if (i == 0) {
                        // Limits in nm with a margin of one percent of m_Range. With both ranges
                        // at 10, distance 1 runs from -100000 to 10100000.
                        rawMin = -M * 0.01 * 1000000.0;
                        rawMax = (M * 0.01 + R) * 1000000.0;
                    } else if (i == 36) {
                        rawMin = 0.0;
                        rawMax = (2.0 * M * 0.01 + R) * 4.0 * 1000000.0;
                    } else {
                        rawMin = -M * 0.01 * 4.0 * 1000000.0;
                        rawMax = (R + M * 0.01) * 4.0 * 1000000.0;
                    }
                }
            }
        } else {
            switch (kind) {
            case kVqoIntensity:
                name.Format("Intensity%d", int(i - 5));
                scaledUnit = "%";
                rawMax = eth ? 4294967295.0 : 1024.0;
                view = 40.0;
                // The raw word carries other bits beside the intensity, so its raw range is the
                // full 32 bits. Scaling those ends would be meaningless, so the scaled ends come
                // from 0 and 1024, which are 0 and 100 %.
                if (eth) {
                    scaledMin = RawToScaled(0, i);
                    scaledMax = RawToScaled(1024, i);
                }
                break;
            case kVqoShutter:
                name = "Additional ShutterTime";
                scaledUnit = "\xC2\xB5s";
                rawMax = eth ? 4294967295.0 : 262143.0;
                // As with the intensity, only part of the word is the value: the largest 20-bit
                // time, 0xFFFFF, gives 26214.375 microseconds.
                if (eth) {
                    scaledMin = RawToScaled(0, i);
                    scaledMax = RawToScaled(0xFFFFF, i);
                }
                break;
            case kVqoCounter:
                name = "Additional Counter";
                suffixed = false;
                rawMax = eth ? 4294967295.0 : 262143.0;
                break;
            case kVqoTimestamp:
                name = "Additional Timestamp";
                rawUnit = eth ? "\xC2\xB5s" : "";
                scaledUnit = "s";
                rawMax = eth ? 4294967295.0 : 262143.0;
                break;
            case kVqoState:
                name = "Additional State";
                suffixed = false;
                rawMax = eth ? 4294967295.0 : 65535.0;
                break;
            case kVqoEncoder:
                name.Format("Additional Encoder%d", int(i - 30));
                suffixed = false;
                rawMax = eth ? 4294967295.0 : 262143.0;
                break;
            case kVqoTrigDiff: {
                name = "Additional TriggerTimeDifference";
                scaledUnit = "\xC2\xB5s";
                const int32 t = TriggerDiffLimit();
                rawMax = double(t);
                scaledMin = RawToScaled(0, i);
                scaledMax = RawToScaled(t, i);
                break;
            }
            case kVqoMeasrate: {
                name = "Additional Measrate";
                scaledUnit = "kHz";
                int32 c = 0;
                int32 d = 0;
                MeasrateLimits(c, d);
                rawMin = double(c);
                rawMax = double(d);
                // Swapped, because the raw value is a period: the largest raw value gives the
                // lowest rate.
                scaledMin = RawToScaled(d, i);
                scaledMax = RawToScaled(c, i);
                break;
            }
            default:
                break;
            }
        }
        if (std::isnan(scaledMin)) {
            // The raw ends scaled, as 32-bit patterns (the unsigned ends of
            // the Ethernet ranges keep their meaning).
            scaledMin = RawToScaled(int32(uint32(int64(rawMin))), i);
            // The detour through int64 and uint32 is needed because converting 4294967295.0
            // straight to int32 is undefined. It yields the pattern 0xFFFFFFFF, which ScaledRaw
            // reads as unsigned again for the counters.
            scaledMax = RawToScaled(int32(uint32(int64(rawMax))), i);
        }
        // Names that are not suffixed, such as the counter's, are passed a second time where the
        // others pass an empty string.
        AddTransmittedValueInfo(params, n, i, major, name.c_str(), suffixed ? "" : name.c_str(), rawUnit, scaledUnit,
                                infoText, rawMin, rawMax, view, scaledMin, scaledMax);
    }
    params.SetParameter("IA_ValuesPerFrame", int32_t(count), true);
    return SensorVQ::GetTransmittedDataInfo(params);
}

// ---------------------------------------------------------------------------
// Sample rate.

double SensorVQ_QNV::CalcSamplerate()
{
    const int32 trigger = m_TriggerMode.load();
    const int32 shutter = m_ShutterMode.load();
    const int32 sync = m_SyncMode.load();
    const int32 mode = m_MeasureMode.load();
    double rate = 0.0;
    // A fixed rate is reported only if none of the modes rules it out; -1 in shutter, sync or
    // measure mode means unknown and counts against it. Otherwise the rate is 0.0, which is also
    // stored. A measuring rate of 2.5 kHz gives 2500.0.
    if (trigger == 0 && shutter != -1 && shutter != 0 && sync != -1 && sync != 2 && sync != 3 && mode != -1 &&
        mode != 2 && mode != 4) {
        rate = m_MeasRate.load() * 1000.0;
    }
    m_Samplerate.store(rate);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorVQ_QNV::CalcSamplerate",
                     "this= %lpPtr, m_TriggerMode= %d, m_ShutterMode= %d, m_MeasRate= %.3f, return m_Samplerate (%.3f)",
                     static_cast<void*>(this), int(trigger), int(shutter), m_MeasRate.load(), rate);
    return rate;
}

// ---------------------------------------------------------------------------
// Commands around the selection.

ERR_CODE SensorVQ_QNV::EnableMajorSignal(ParamExchange& params, XJStringA& answer, double* specialTimeout)
{
    static const char* const kLocation = "SensorVQ_QNV::EnableMajorSignal";
    const int32 ifc = m_DataOutInterface.load();
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, m_DataOutInterface= %d",
                     static_cast<void*>(this), int(ifc));
    // With no usable interface there is no output on which distance 1 could be enabled, so nothing
    // is sent.
    if (ifc != 1 && ifc != 2) {
        return VerifyNoSensorError();
    }
    const char* command = ifc == 1 ? "Update_OutputDistance_RS422" : "Update_OutputDistance_ETH";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Call sensor command %s", command);
    // The command gets its own parameter set, so the selection made here is not written into the
    // caller's params by this method.
    ParamExchange local{XJStringA(command)};
    local.SetParameter(ifc == 1 ? "SP_OutputDistance1_RS422" : "SP_OutputDistance1_ETH", int32_t(1), true);
    return CallSensorCmdToText(kLocation, params, local, answer, specialTimeout);
}

ERR_CODE SensorVQ_QNV::InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE errNumber,
                                              bool genericInit, double* specialTimeout)
{
    static const char* const kLocation = "SensorVQ_QNV::InitAfterSensorCommand";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, cmdIdx= 0x%04x, errNumber= %d, genericInit= %s, specialTimeout= "
                     "%lpPtr[%.3f ms], m_AutomaticMode= %d",
                     static_cast<void*>(this), unsigned(cmdIdx), int(errNumber), BoolToText(genericInit),
                     static_cast<void*>(specialTimeout), specialTimeout ? *specialTimeout : 0.0, int(m_AutomaticMode));
    // Bit 0 switches on reading settings back after a command. The indices are those of the
    // command table: 192 and 196 set the RS-422 distance and thickness selections, so the matching
    // selection is queried.
    if (m_AutomaticMode & 1) {
        XJStringA text;
        const char* get = nullptr;
        if (cmdIdx == 192) {
            get = "Get_OutputDistance_RS422";
        } else if (cmdIdx == 196) {
            get = "Get_OutputThickness_RS422";
        }
        bool ran = false;
        if (get) {
            LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Call sensor command %s", get);
            SHOW_SENSOR_ERROR(CallSensorCmdGetAnswerText(kLocation, params, get, text, specialTimeout));
            // Commands 112 and 140 set the measure mode and the number of peaks, which bear on
            // more than one selection, so the broader query replaces a single one.
            ran = true;
        } else if (cmdIdx == 112 || cmdIdx == 140) {
            LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Call sensor command GetOutInfoActualIf()");
            SHOW_SENSOR_ERROR(GetOutInfoActualIf(params, &text, specialTimeout));
            ran = true;
        }
        // The answers are appended, separated by line ends, so text already collected under this
        // parameter is kept.
        if (ran) {
            params.AppendParameter("SA_AutomaticSetupNivora", text, "\r\n");
        }
    }
    return SensorVQ::InitAfterSensorCommand(params, cmdIdx, errNumber, genericInit, specialTimeout);
}

ERR_CODE SensorVQ_QNV::GetOutInfoActualIf(ParamExchange& params, XJStringA* allAnswers, double* specialTimeout)
{
    return GetAllParameters(&params, 0, allAnswers, specialTimeout);
}
