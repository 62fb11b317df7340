// SensorTBV8566: construction, fixed properties, rates, value checks and
// scaling, the output mirror and the frame layout, video signals, trigger
// queries, the network search and opening.
#include "Src/Sensors/Ascii/TBV8566/SensorTBV8566.h"
#include "Src/Sensors/Ascii/TBV8566/TBV8566Tables.h"

#include "Base/XJAutoLock.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Finder/UDPSensorBrowser.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/Ascii/VQDataPackets.h"
#include "Src/Sensors/Ascii/VQModelParts.h"
#include "Src/Sensors/Ascii/VariableFormatDecoder.h"

#include <cstring>
#include <string>

NIVORA_REGISTER_SENSOR_CLASS(70, SensorTBV8566);

namespace {

// Raw values of the positions and the values scaled like them.
bool T66IsPositionCode(int32 c)
{
    // Codes 8 to 55 are eight segments of six values, two angles followed by four lengths. Code 17
    // gives (17 - 8) % 6 = 3, a position, while code 14 gives 0, an angle. Codes 64 to 103 are the
    // calculations and statistics, which share the position scale.
    return (c >= 4 && c <= 7) || (c >= 8 && c <= 55 && (c - 8) % 6 >= 2) || (c >= 64 && c <= 103);
}

bool T66IsAngleCode(int32 c)
{
    return c == 2 || c == 3 || (c >= 8 && c <= 55 && (c - 8) % 6 < 2);
}

// Rows of the value table whose invalid raw values can carry an error code.
bool T66HasErrorCodes(int32 c)
{
    // The counts, times and the state in 56 to 63, and codes 0 and 1, are left out: a large raw
    // value there is a number or a bit pattern, not an error code.
    return (c >= 2 && c <= 55) || (c >= 64 && c <= 107);
}

// Error codes count upwards from here in the raw value and come out negative: raw 2147483396 is
// code -4. It is also the exclusive upper limit for valid positions.
constexpr int32 kT66ErrorBase = 2147483392;  // 7FFFFF00h: error code 0

// The five arrays below share one index, the row that T66VideoRow returns, which is also the
// distance of the flag from oVideoRaw. A new signal needs an entry in each at the same place.
const char* const kT66VideoNames[3] = {"Raw", "Light", "Raw2D"};
const char* const kT66VideoAnswers[3] = {"SA_VideoRaw", "SA_VideoLight", "SA_VideoRaw2D"};
const char* const kT66VideoStems[3] = {"SP_OutputVideoRaw", "SP_OutputVideoLight", "SP_OutputVideoRaw2D"};
const int32 kT66VideoPixels[3] = {2048, 2048, 4096};
const int32 kT66VideoMax[3] = {1023, 1023, 65535};

}  // namespace

SensorTBV8566::SensorTBV8566(XJLogFileList& parentLogs) : SensorVQ(parentLogs)
{
    // A default-constructed std::atomic has no defined value before C++20, hence the explicit
    // stores here and below. Open later puts -1 in place of these zeros through ResetOutputState.
    for (std::atomic<int32>& s : m_TransmittedData) {
        s.store(0);
    }
    for (std::atomic<uint32>& w : m_Output.words) {
        w.store(0);
    }
    for (std::atomic<uint8>& c : m_Output.oCalculation[0]) {
        c.store(0);
    }
    for (auto& row : m_Output.oStatistic) {
        for (std::atomic<uint8>& s : row) {
            s.store(0);
        }
    }
    m_ComputationQueues = 0;
    m_CompEntriesPerQueue = kCalculations;
    m_SignalNames = TBV8566Tables::kSignalNames;
    m_SignalNameCount = 36;
    // Any of the 36 signals may hold a statistic or a master value: a
    // record empties each before it sets its own entries.
    m_StatisticSignalSlots = m_SignalNameCount;
    m_MasterSignalSlots = m_SignalNameCount;
    m_SignalSlotsAreSignals = true;
    m_VariableDecoder = new VariableFormatDecoder();
}

SensorTBV8566::~SensorTBV8566() = default;

// The selection is a bit set spread over 32-bit words: flag 37 is bit 5 of word 1. A flag outside
// the range reads as off, so lookups need no check of their own.
bool SensorTBV8566::HasFlag(int32 flag) const
{
    if (flag < 0 || flag >= kFlagCount) {
        return false;
    }
    return (m_Output.words[flag / 32].load() >> (flag % 32)) & 1u;
}

// Unlike HasFlag this does not check the range, so the caller must pass a flag from 0 to
// kFlagCount - 1. The load and the store are two steps; writers of the same word have to exclude
// each other, as ClearOutputInfo does by holding DataLock.
void SensorTBV8566::SetFlag(int32 flag, bool on)
{
    std::atomic<uint32>& word = m_Output.words[flag / 32];
    const uint32 bit = 1u << (flag % 32);
    const uint32 old = word.load();
    word.store(on ? (old | bit) : (old & ~bit));
}

// Returns the signal code stored for a zero-based position in the frame. Outside the array it
// gives -1, a code that none of the range tests accepts, so IsValidValue answers false for it.
int32 SensorTBV8566::SignalOfPosition(int32 valueIndex) const
{
    return valueIndex >= 0 && valueIndex < kMaxValues ? m_TransmittedData[valueIndex].load() : -1;
}

// Translates the stored mode into a different numbering, in which modes 1 and 2 fall together as
// 3. An unread mode (-1) or an unlisted one gives -1.
int32 SensorTBV8566::SyncModeValue()
{
    switch (m_SyncMode.load()) {
    case 0:
        return 0;
    case 1:
    case 2:
        return 3;
    case 3:
        return 1;
    case 4:
        return 2;
    default:
        return -1;
    }
}

// ---------------------------------------------------------------------------
// Rates.

double SensorTBV8566::CalcSamplerate()
{
    const int32 trigger = m_TriggerMode.load();
    const int32 shaping = m_ShapingOutputMode.load();
    const int32 sync = m_SyncMode.load();
    double rate = m_MeasRate.load() * 1000.0;
    // A trigger mode of -1, not read yet, also counts as a trigger here. The shaping mode matters
    // only in measure mode 2, the same condition that IsTriggerModeActive uses.
    if (trigger != 0 || (shaping != 0 && m_MeasureMode.load() == 2) || sync == -1 || sync == 1 || sync == 2 ||
        VideoSignalsSupported()) {
        rate = 0.0;
    }
    m_Samplerate.store(rate);
    if (sync == 4) {
        rate /= 2.0;
        m_Samplerate.store(rate);
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorTBV8566::CalcSamplerate",
                     "this= %lpPtr, m_MeasRate= %.3f, m_TriggerMode= %d, m_ShapingOutputMode= %d m_SyncMode= %d, "
                     "return m_Samplerate (%.3f)",
                     static_cast<void*>(this), m_MeasRate.load(), int(trigger), int(shaping), int(sync), rate);
    return rate;
}

double SensorTBV8566::CalcDatarateOfBaudrate(double desiredDatarate)
{
    return VQModel::FullRateOrNone(*this, desiredDatarate, "SensorTBV8566::CalcDatarateOfBaudrate");
}

// ---------------------------------------------------------------------------
// Fixed texts and properties.

double SensorTBV8566::ErrorValue(int32 rawValue, int32, int32)
{
    // The subtraction needs 64 bits, because a strongly negative raw value would overflow int32:
    // the base minus -2147483648 is 4294967040.
    const int64 code = int64(kT66ErrorBase) - int64(rawValue);
    switch (code) {
    case -4:
    case -7:
    case -8:
    case -16:
    case -17:
    case -18:
    case -19:
    case -20:
        return -10000000000.0 + double(code);
    default:
        return -10000000000.0;
    }
}

// Each line explains one code that ErrorValue adds to its result, so a code added there needs a
// line here. The call at the end names ZKSensor directly, whereas GetSensorProperties continues in
// SensorVQ.
ERR_CODE SensorTBV8566::ErrorValueText(ParamExchange& params)
{
    params.SetParameter("SA_SensorErrorValueText",
                        XJStringA("-4: No edge detected\r\n"
                                  "-7: Measuring value cannot be calculated\r\n"
                                  "-8: Measure value outside presentable area\r\n"
                                  "-16: No calculation active\r\n"
                                  "-17: Calculation active\r\n"
                                  "-18: Registered two start events\r\n"
                                  "-19: Registered two stop events\r\n"
                                  "-20: Timeout, no stop event after 10 seconds\r\n"),
                        true);
    return ZKSensor::ErrorValueText(params);
}

ERR_CODE SensorTBV8566::GetSensorStateDescription(ParamExchange& params)
{
    // One mask per bit of the state word, from bit 0 to bit 31. Bits 2, 6, 16 to 23, 25 and 28
    // have no text; none of the described bits lies in the mask that IsValidValue requires to be
    // zero for code 63.
    static const VQModel::StateLine kLines[] = {
        {0x00000001, "Switching output 3 status:low|high"},
        {0x00000002, "Switching output 3 active:low|high"},
        {0x00000008, "Encoder 1 trace N:low|high"},
        {0x00000010, "Encoder 1 trace B:low|high"},
        {0x00000020, "Encoder 1 trace A:low|high"},
        {0x00000080, "Trigger:low|high"},
        {0x00000100, "Switching output 1 status:low|high"},
        {0x00000200, "Switching output 1 active:low|high"},
        {0x00000400, "Switching output 2 status:low|high"},
        {0x00000800, "Switching output 2 active:low|high"},
        {0x00001000, "Sync/Trig active:low|high"},
        {0x00002000, "Status Sync/Trig:low|high"},
        {0x00004000, "Synchronization error:|active"},
        {0x00008000, "Measuring value is triggered:|active"},
        {0x01000000, "LED Status:off|green"},
        {0x04000000, "LED Ethernet link detection & activity:off|green"},
        {0x08000000, "LED Ethernet speed:off|orange"},
        {0x20000000, "Shaping-active calculation:|active"},
        {0x40000000, "Shaping-result frame:|active"},
        {0x80000000, "Shaping-state error:|active"},
    };
    XJStringA text;
    VQModel::AppendStateBits(text, kLines, 32);
    return VQModel::SetStateDescription(*this, params, "Additional State", text);
}

ERR_CODE SensorTBV8566::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_SupportedInterfaces", XJStringA("RS422\r\nTCPIP"), false);
    params.SetParameter("CA_SupportedInterfaceRS422", int32_t(1), false);
    params.SetParameter("CA_SupportedInterfaceTCPIP", int32_t(1), false);
    params.SetParameter("CA_MaximumDatarate", 5000.0, false);
    params.SetParameter("CA_SupportedBaudrates", SupportedBaudratesText(), false);
    return SensorVQ::GetSensorProperties(params);
}

// ---------------------------------------------------------------------------
// Raw values.

bool SensorTBV8566::IsValidValue(int32 r, int32 valueIndex, double)
{
    const int32 c = SignalOfPosition(valueIndex);
    const uint32 u = uint32(r);
    // Just one raw value is accepted for the shutter time; RawToScaled turns 85 into 8.5
    // microseconds.
    if (c == 0) {
        return r == 85;
    }
    // Encoder, timestamp and counter use the full 32 bits, so no bit pattern can be ruled out.
    if (c == 1 || c == 61 || c == 62) {
        return true;
    }
    if (T66IsAngleCode(c)) {
        // In steps of 0.01 degrees this is -630 to +630 degrees.
        return r >= -63000 && r <= 63000;
    }
    if (T66IsPositionCode(c)) {
        // Negative positions are valid down to the int32 minimum; the upper limit alone separates
        // lengths from error codes.
        return r < kT66ErrorBase;
    }
    switch (c) {
    case 56:
    case 57:
    case 58:
        // The unsigned comparison also rejects negative raw values, which turn into numbers above
        // two billion.
        return u <= 2047u;
    case 59:
        // This raw value is a period in units of 100 ns, so the limits stand for 5 kHz at 2000 and
        // 0.1 kHz at 100000.
        return r >= 2000 && r <= 100000;
    case 60:
        return u <= 100000u;
    case 63:
        // The masked bits must be zero in a valid state word; the remaining bits may have any
        // value.
        return (u & 0x00FE0044u) == 0;
    case 104:
        return u <= 10000u;
    case 105:
    case 106:
    case 107:
        return r >= 0 && r < kT66ErrorBase;
    default:
        return false;
    }
}

bool SensorTBV8566::IsRawErrorValue(int32 rawValue, int32 valueIndex)
{
    const int32 c = SignalOfPosition(valueIndex);
    // Being invalid is not enough: an angle of 70000 is out of range but lies below the error
    // base, so it is no error code. Code 59 at the same height as an error code is merely invalid,
    // since its row carries none.
    return T66HasErrorCodes(c) && rawValue >= kT66ErrorBase && !IsValidValue(rawValue, valueIndex, 0.0);
}

int32 SensorTBV8566::ValueOutputIndex(int32 valueIndex)
{
    return SignalOfPosition(valueIndex);
}

// Takes the signal code, not the position, so GetTransmittedDataInfo can scale range ends with the
// same formulas that ScaleOutputValue applies to measured data. A code without a formula returns
// the raw number unchanged.
double SensorTBV8566::RawToScaled(int32 r, int32 c)
{
    // Counters and times are unsigned on the wire though they arrive as int32. Raw -1 read through
    // u is 4294967295, where r would give a negative counter.
    const uint32 u = uint32(r);
    if (c == 0) {
        return double(r) * 100.0 / 1000.0;
    }
    if (T66IsAngleCode(c)) {
        return double(r) * 0.01;
    }
    if (T66IsPositionCode(c)) {
        // The raw unit is 10 nm: raw 123456 becomes 1.23456 mm.
        return double(r) * 10.0 / 1000000.0;
    }
    switch (c) {
    case 1:
    case 56:
    case 57:
    case 58:
    case 62:
    case 63:
        return double(u);
    case 59:
        // Raw times 100 ns is the period in seconds, its reciprocal the rate in Hz, and the last
        // division makes kHz. Raw 2000 is 0.0002 s, hence 5 kHz. A larger raw value means a lower
        // rate.
        return 1.0 / (double(r) * 100.0 / 1000000000.0) / 1000.0;
    case 60:
        return double(u) * 100.0 / 1000.0;
    case 61:
        return double(u) / 1000000.0;
    case 104:
        return double(u) / 100.0;
    case 105:
    case 106:
    case 107:
        // The raw unit here is 0.1 micrometres, ten times coarser than for positions: raw 10000 is
        // 1 mm.
        return double(r) / 10000.0;
    default:
        return double(r);
    }
}

double SensorTBV8566::ScaleOutputValue(int32 rawValue, int32 valueIndex)
{
    return RawToScaled(rawValue, SignalOfPosition(valueIndex));
}

int32 SensorTBV8566::SensorTimestampKind()
{
    return HasFlag(oAddTimestamp) ? 1 : 0;
}

void SensorTBV8566::ExtractSensorTimestamp(int32 valueIndex, int32 rawValue)
{
    if (SignalOfPosition(valueIndex) == 61) {
        // RawToScaled gives seconds and the helper is fed milliseconds: raw 1500000 is 1.5 s and
        // is stored as 1500.
        m_TimestampHelper.m_FrameSensorTimestamp = RawToScaled(rawValue, 61) * 1000.0;
    }
}

double SensorTBV8566::SensorTimestampPeriod()
{
    // The 32-bit microsecond counter wraps after 2^32 microseconds, which is 4294967.296 ms or
    // about 71.6 minutes. The unit has to be the one ExtractSensorTimestamp stores. Without a
    // timestamp in the output the period is 0.
    return SensorTimestampKind() == 1 ? 4294967.296 : 0.0;
}

namespace {

// Walks the frame from the front and returns the first position whose code satisfies match, or -1
// if there is none. The loop respects both the transmitted count and the array size, so an empty
// frame also gives -1.
template <typename Match>
int32 T66FirstPosition(const SensorTBV8566& s, Match match)
{
    const int32 n = s.TransmittedCount();
    for (int32 j = 0; j < n && j < SensorTBV8566::kMaxValues; ++j) {
        if (match(s.SignalOfPosition(j))) {
            return j;
        }
    }
    return -1;
}

}  // namespace

int32 SensorTBV8566::FirstOutputOfKind0()
{
    // Accepts edge A (4) or the diameter (6), whichever comes first in the frame. The three
    // searches here look at the codes 4 to 7 of the main measurement; segment values do not count.
    return T66FirstPosition(*this, [](int32 c) { return c == 4 || c == 6; });
}

int32 SensorTBV8566::FirstOutputNotOfKind0()
{
    return T66FirstPosition(*this, [](int32 c) { return c == 5; });
}

int32 SensorTBV8566::FirstOutputOfKind1()
{
    return T66FirstPosition(*this, [](int32 c) { return c == 7; });
}

// ---------------------------------------------------------------------------
// Names and the description of the values.

const SensorTBV8566::SignalNameEntry* SensorTBV8566::GetSignalNameEntry(int32 code) const
{
    if (code >= 64 && code <= 73) {
        return &m_CalculationList[code - 64];
    }
    if (code >= 74 && code <= 103) {
        return &m_StatisticList[(code - 74) / 3][(code - 74) % 3];
    }
    return nullptr;
}

// Builds the display text for measured, computed and form values: code 17 becomes "Segment 2,
// Position Edge B". Codes 0, 1, 56 to 63 and 104 return an empty text, because
// GetTransmittedDataInfo names them itself.
XJStringA SensorTBV8566::ValueName(int32 code) const
{
    static const char* const kKinds[6] = {"Angle Edge A",    "Angle Edge B", "Position Edge A",
                                          "Position Edge B", "Diameter",     "Center axis"};
    if (code >= 2 && code <= 7) {
        return kKinds[code - 2];
    }
    if (code >= 8 && code <= 55) {
        return XJStringA::FormatS("Segment %d, %s", int((code - 8) / 6 + 1), kKinds[(code - 8) % 6]);
    }
    if (const SignalNameEntry* e = GetSignalNameEntry(code)) {
        // An entry that is not in use shows empty brackets, so a name left over in the slot does
        // not appear.
        const char* name = e->used ? e->name.c_str() : "";
        if (code <= 73) {
            return XJStringA::FormatS("Calc (%s)", name);
        }
        // The number shown counts from 1 while the row counts from 0: code 80 is row 2 and reads
        // "Stat3".
        return XJStringA::FormatS("Stat%d (%s)", int((code - 74) / 3 + 1), name);
    }
    switch (code) {
    case 105:
        return "Roundness";
    case 106:
        return "Concentricity";
    case 107:
        return "Runout";
    default:
        return XJStringA();
    }
}

// Describes each position of the current frame with name, units, raw range and scaled range, then
// lets SensorVQ add its part. With a data interface other than RS422 (1) or Ethernet (2) it
// reports zero values per frame.
ERR_CODE SensorTBV8566::GetTransmittedDataInfo(ParamExchange& params)
{
    const int32 iface = m_DataOutInterface.load();
    if (iface != 1 && iface != 2) {
        params.SetParameter("IA_ValuesPerFrame", int32_t(0), true);
        return SensorVQ::GetTransmittedDataInfo(params);
    }
    int32 count = ValsPerFrameInRingBuffer();
    if (count < 0) {
        count = 0;
    }
    const double view = m_Range.load() / 1000.0;
    static const char* const kMicro = "\xC2\xB5s";
    // Held through the loop so that layout and signal names stay the same between one position and
    // the next; CalcTransmittedData takes the same lock to rebuild the layout.
    XJAutoLock lock(DataLock());
    for (int32 n = 1; n <= count; ++n) {
        // The described values are numbered from 1, the stored positions from 0.
        const int32 c = SignalOfPosition(n - 1);
        if (c < 0 || c >= kMaxValues) {
            // A position without a known code gets no description but keeps its number, and
            // IA_ValuesPerFrame still counts it.
            continue;
        }
        const char* plain = nullptr;
        XJStringA name;
        const char* rawUnit = "";
        const char* unit = "";
        double rawMin = 0.0;
        double rawMax = 0.0;
        double viewRange = 0.0;
        int32 major = 0;
        if (c == 0) {
            name = "Additional ShutterTime";
            unit = kMicro;
            rawMin = rawMax = 85.0;
        } else if (c == 1 || c == 62 || c == 63) {
            plain = c == 1 ? "Additional Encoder" : (c == 62 ? "Additional Counter" : "Additional State");
            rawMax = 4294967295.0;
        } else if (T66IsAngleCode(c)) {
            name = ValueName(c);
            unit = "\xC2\xB0";
            rawMin = -63000.0;
            rawMax = 63000.0;
        } else if (T66IsPositionCode(c)) {
            name = ValueName(c);
            unit = "mm";
            rawMin = -2147483648.0;
            // One below kT66ErrorBase, the largest raw value that is not an error code. It scales
            // to about 21474.83 mm.
            rawMax = 2147483391.0;
            viewRange = view;
            // Measured positions and calculations are marked major; statistics, from code 74 on,
            // are not.
            major = c < 74 ? 1 : 0;
        } else if (c >= 56 && c <= 58) {
            static const char* const kCounts[3] = {"Additional Number of Edges", "Additional Number of Pins",
                                                   "Additional Number of Gaps"};
            plain = kCounts[c - 56];
            rawMax = 2047.0;
        } else if (c == 59) {
            name = "Additional Measrate";
            unit = "kHz";
            rawMin = 2000.0;
            rawMax = 100000.0;
        } else if (c == 60) {
            name = "Additional TriggerTimeDifference";
            unit = kMicro;
            rawMax = 100000.0;
        } else if (c == 61) {
            name = "Additional Timestamp";
            rawUnit = kMicro;
            unit = "s";
            rawMax = 4294967295.0;
        } else if (c == 104) {
            name = "Ovality";
            unit = "%";
            rawMax = 10000.0;
        } else {
            name = ValueName(c);
            unit = "mm";
            rawMax = 2147483391.0;
        }
        // A range end above the int32 range goes over as its 32 bits, which
        // the scaling reads unsigned where the value is unsigned.
        const double a = RawToScaled(int32(uint32(int64(rawMin))), c);
        const double b = RawToScaled(int32(uint32(int64(rawMax))), c);
        // Scaling reverses the order for the measuring rate: raw 2000 to 100000 gives 5 and 0.1
        // kHz, so the ends are swapped to keep the minimum below the maximum.
        const double scaledMin = a < b ? a : b;
        const double scaledMax = a < b ? b : a;
        if (plain) {
            AddTransmittedValueInfo(params, n, c, major, plain, int32(65535), rawUnit, unit, "", rawMin, rawMax,
                                    viewRange, scaledMin, scaledMax);
        } else {
            AddTransmittedValueInfo(params, n, c, major, name.c_str(), "", rawUnit, unit, "", rawMin, rawMax, viewRange,
                                    scaledMin, scaledMax);
        }
    }
    params.SetParameter("IA_ValuesPerFrame", count, true);
    return SensorVQ::GetTransmittedDataInfo(params);
}

// ---------------------------------------------------------------------------
// The output mirror and the frame layout.

void SensorTBV8566::ResetOutputState()
{
    XJAutoLock lock(DataLock());
    for (std::atomic<int32>& s : m_TransmittedData) {
        s.store(-1);
    }
    for (std::atomic<uint32>& w : m_Output.words) {
        w.store(0);
    }
    for (std::atomic<uint8>& c : m_Output.oCalculation[0]) {
        c.store(0);
    }
    for (auto& row : m_Output.oStatistic) {
        for (std::atomic<uint8>& s : row) {
            s.store(0);
        }
    }
    m_ShapingOutputMode.store(-1);
}

// Rebuilds the map from frame position to signal code out of the selected outputs. The order in
// which codes enter the list is the order in which received values are interpreted, so the loops
// must not be rearranged. Video flags are logged here but take no position.
void SensorTBV8566::CalcTransmittedData()
{
    XJAutoLock lock(DataLock());
    if (!VQModel::BeginLayoutRebuild(*this)) {
        return;
    }
    auto f = [this](int32 flag) { return int(HasFlag(flag)); };
    XJStringA line = XJStringA::FormatS(
        "Enter, m_MeasureMode= %d, m_Output.oAddShutter= %d, oAddEncoder= %d, oAngleEdgeA= %d, oAngleEdgeB= %d, "
        "oPositionEdgeA= %d, oPositionEdgeB= %d, oDifference= %d, oCenterAxis= %d, oSegments= ",
        int(m_MeasureMode.load()), f(oAddShutter), f(oAddEncoder), f(oAngleEdgeA), f(oAngleEdgeB), f(oPositionEdgeA),
        f(oPositionEdgeB), f(oDifference), f(oCenterAxis));
    for (int32 n = 0; n < 8; ++n) {
        // Each segment owns six consecutive flags beginning at oSeg1AngleEdgeA, so segment 3 (n =
        // 2) starts 12 flags further on.
        const int32 s = oSeg1AngleEdgeA + 6 * n;
        line.FormatAppend("%s%d/%d/%d/%d/%d/%d", n ? ", " : "", f(s), f(s + 1), f(s + 2), f(s + 3), f(s + 4), f(s + 5));
    }
    line.FormatAppend(", oAddNbrEdges= %d, oAddNbrPins= %d, oAddNbrGaps= %d, oAddMeasrate= %d, oAddTrgTimeDiff= %d, "
                      "oAddTimestamp= %d, oAddCounter= %d, oAddState= %d, oOvality= %d, oRoundness= %d, "
                      "oConcentricity= %d, oRunout= %d, oCalculation= ",
                      f(oAddNbrEdges), f(oAddNbrPins), f(oAddNbrGaps), f(oAddMeasrate), f(oAddTrgTimeDiff),
                      f(oAddTimestamp), f(oAddCounter), f(oAddState), f(oOvality), f(oRoundness), f(oConcentricity),
                      f(oRunout));
    for (int32 i = 0; i < kCalculations; ++i) {
        line.FormatAppend("%s%d", i ? "/" : "", int(Calculation(i)));
    }
    line += ", oStatistic(Min/Peak/Max)= ";
    for (int32 i = 0; i < kStatistics; ++i) {
        line.FormatAppend("%s%d/%d/%d", i ? " " : "", int(Statistic(i, 0)), int(Statistic(i, 1)), int(Statistic(i, 2)));
    }
    line.FormatAppend(" oVideoRaw= %d, oVideoLight= %d, oVideoRaw2D= %d", f(oVideoRaw), f(oVideoLight), f(oVideoRaw2D));
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, "SensorTBV8566::CalcTransmittedData", "%s", line.c_str());

    int32 list[kMaxValues];
    int32 n = 0;
    // Positions follow the numeric order of the flags from oAddShutter to oAddState, so reordering
    // that part of the enumeration changes how frames are read.
    for (int32 flag = oAddShutter; flag <= oAddState; ++flag) {
        if (HasFlag(flag)) {
            list[n++] = CodeOfFlag(flag);
        }
    }
    for (int32 i = 0; i < kCalculations; ++i) {
        if (Calculation(i)) {
            list[n++] = 64 + i;
        }
    }
    for (int32 i = 0; i < kStatistics; ++i) {
        for (int32 t = 0; t < 3; ++t) {
            if (Statistic(i, t)) {
                // Three codes belong to a row, in the order minimum, peak, maximum. Row 1 with its
                // maximum gives 74 + 3 + 2 = 79, which GetSignalNameEntry resolves to the same row
                // and type.
                list[n++] = 74 + 3 * i + t;
            }
        }
    }
    for (int32 flag = oOvality; flag <= oRunout; ++flag) {
        if (HasFlag(flag)) {
            list[n++] = CodeOfFlag(flag);
        }
    }
    VQModel::StoreLayout(*this, m_TransmittedData, kMaxValues, list, n);
}

// Returns whether the flag was on. A flag that is already off leaves m_OutputChanged alone, so
// clearing an empty selection does not look like a change.
bool SensorTBV8566::ClearFlag(int32 flag, const char* location)
{
    if (!HasFlag(flag)) {
        return false;
    }
    SetFlag(flag, false);
    const TBV8566Tables::Item* item = TBV8566Tables::ItemOfFlag(flag);
    VQModel::LogFlagCleared(*this, location, item ? item->field.c_str() : "?");
    m_OutputChanged.store(true);
    return true;
}

// Clears the selections one by one instead of zeroing the words, so that each output that was
// really on is logged and marks the output as changed. The layout is rebuilt at the end, under the
// same lock, so other holders of DataLock do not meet cleared flags with the old positions.
void SensorTBV8566::ClearOutputInfo()
{
    static const char* const kLocation = "SensorTBV8566::ClearOutputInfo";
    static const int32 kHead[] = {oVideoRaw,     oVideoLight, oVideoRaw2D, oAddShutter,    oAddEncoder,
                                  oAddNbrEdges,  oAddNbrPins, oAddNbrGaps, oAddMeasrate,   oAddTrgTimeDiff,
                                  oAddTimestamp, oAngleEdgeA, oAngleEdgeB, oPositionEdgeA, oPositionEdgeB,
                                  oDifference,   oCenterAxis};
    XJAutoLock lock(DataLock());
    for (int32 flag : kHead) {
        ClearFlag(flag, kLocation);
    }
    // The segment flags form one block that ends just before oAddNbrEdges; a flag inserted between
    // the two would be cleared along with them.
    for (int32 flag = oSeg1AngleEdgeA; flag < oAddNbrEdges; ++flag) {
        ClearFlag(flag, kLocation);
    }
    for (int32 flag = oOvality; flag <= oRunout; ++flag) {
        ClearFlag(flag, kLocation);
    }
    // Calculations and statistics are kept as bytes outside the bit set, where ClearFlag cannot
    // reach them. The format keeps its %d in both messages, and the 0 passed along is the new
    // value.
    auto clear = [&](std::atomic<uint8>& f, const char* format) {
        if (f.load() == 0) {
            return;
        }
        f.store(0);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, format, 0);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         (XJStringA(format) + ", set m_OutputChanged to true").c_str(), 0);
        m_SettingsChanged.store(true);
        m_OutputChanged.store(true);
    };
    // One loop serves both tables, which relies on the statistics having at least kCalculations
    // rows.
    for (int32 i = 0; i < kCalculations; ++i) {
        clear(m_Output.oCalculation[0][i], "m_Output.oCalculation[queue][id]= %d");
        for (int32 t = 0; t < 3; ++t) {
            clear(m_Output.oStatistic[i][t], "m_Output.oStatistic[id][statType]= %d");
        }
    }
    // This enters DataLock a second time on the same thread, so the lock has to be recursive.
    CalcTransmittedData();
}

// Compares the frame length in the header with the length expected from the mirrored selection
// plus video. On a mismatch it returns true and asks for the data to be skipped, since the
// positions could no longer be trusted. The length is the only evidence used; on a match skipData
// keeps the caller's value.
bool SensorTBV8566::CheckDataOutputChanged(const uint8* header, bool& skipData, bool& fifoOverflow)
{
    fifoOverflow = false;
    const DataHeader h(header, DataHeader::HeaderLength(0), 0);
    const int32 expected = BytesPerFrameFromSensor() + VideoSignalBytesPerFrame();
    if (int32(h.FrameLen()) == expected) {
        return false;
    }
    LogSensorMessage(SENSORLOG_LOW, XJLOG_WARNING, "SensorTBV8566::CheckDataOutputChanged",
                     "Sensor frame length (%d) does not match Nivora setup (%d), but no header flags are available",
                     int(h.FrameLen()), int(expected));
    skipData = true;
    return true;
}

// ---------------------------------------------------------------------------
// Video signals.

namespace {

// The table row (0 Raw, 1 Light, 2 Raw2D) of the video signal at a position.
int32 T66VideoRow(const SensorTBV8566& s, int32 position)
{
    if (position < 0) {
        return -1;
    }
    int32 at = 0;
    for (int32 row = 0; row < 3; ++row) {
        if (s.HasFlag(SensorTBV8566::oVideoRaw + row)) {
            if (at == position) {
                return row;
            }
            ++at;
        }
    }
    return -1;
}

}  // namespace

int32 SensorTBV8566::VideoSignalCount()
{
    return int32(HasFlag(oVideoRaw)) + int32(HasFlag(oVideoLight)) + int32(HasFlag(oVideoRaw2D));
}

int32 SensorTBV8566::VideoRecordBytesPerPixel(int32)
{
    return 2;
}

int32 SensorTBV8566::VideoWireBytesPerPixel(int32 signal)
{
    // Raw2D takes three bytes per pixel on RS422 and two on Ethernet, so its 4096 pixels are 12288
    // or 8192 bytes. The record always uses two, so the wire size cannot be used to address stored
    // pixels.
    return T66VideoRow(*this, signal) == 2 && m_DataOutInterface.load() == 1 ? 3 : 2;
}

int32 SensorTBV8566::VideoSignalPixelCount(int32 signal)
{
    // Signal -1 asks for no particular signal and gets 2048. Any other number without an enabled
    // signal gives 0 pixels.
    if (signal == -1) {
        return 2048;
    }
    const int32 row = T66VideoRow(*this, signal);
    return row < 0 ? 0 : kT66VideoPixels[row];
}

const char* SensorTBV8566::VideoSignalAnswerName(int32 signal)
{
    const int32 row = T66VideoRow(*this, signal);
    return row < 0 ? nullptr : kT66VideoAnswers[row];
}

// Tells the caller which video signals exist, how to switch each on and read it, and which command
// has to run first. All parameter names carry the suffix of the current data interface; without a
// valid one the answer is left to SensorVQ.
ERR_CODE SensorTBV8566::GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "SensorTBV8566::GetPossibleVideoSignals";
    const int32 iface = m_DataOutInterface.load();
    if (iface != 1 && iface != 2) {
        return SensorVQ::GetPossibleVideoSignals(params, specialTimeout);
    }
    const bool eth = iface == 2;
    const char* suffix = eth ? "_ETH" : "_RS422";
    params.SetParameter("SA_PossibleVideoSignalsCnt", int32_t(3), true);
    for (int32 i = 0; i < 3; ++i) {
        // The entries are numbered from 1, and the count set above must equal the number of passes
        // in this loop.
        const XJStringA n = XJStringA::FormatS("#%d", int(i + 1));
        params.SetParameter((XJStringA("SA_PossibleVideoSignalName") + n).c_str(), XJStringA(kT66VideoNames[i]), true);
        params.SetParameter((XJStringA("SA_ActivateSignalParameter") + n).c_str(),
                            XJStringA(kT66VideoStems[i]) + suffix, true);
        params.SetParameter((XJStringA("SA_ReadSignalParameter") + n).c_str(), XJStringA(kT66VideoAnswers[i]), true);
        params.SetParameter((XJStringA("SA_PixelCount") + n).c_str(), kT66VideoPixels[i], true);
        params.SetParameter((XJStringA("SA_PixelValueMax") + n).c_str(), kT66VideoMax[i], true);
    }
    XJStringA prepare;
    // The interface passed is the other one, RS422 when data goes out over Ethernet and the
    // reverse, so its video gets switched off. The text collected in prepare is extended by the
    // chart type setting next and handed out once both have succeeded.
    if (CollectPossibleVideoSignals(params, eth ? 1 : 2, prepare, specialTimeout) != ERR_NOERROR) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_ERROR, kLocation, "%s", m_SensorErrorMsg.GetText().c_str());
        return ShowSensorError(__FILE__, __LINE__,
                               "DisableVideoCmd (paramOut, isEth ? SensorInterface::RS422 : SensorInterface::Ethernet, "
                               "disableVideoCmd, specialTimeout)");
    }
    if (GetChartTypeSetting(params, prepare, specialTimeout) != ERR_NOERROR) {
        return ShowSensorError(__FILE__, __LINE__, "DisableChartTypeCmd (paramOut, disableVideoCmd, specialTimeout)");
    }
    params.SetParameter("SA_PrepareVideosite", prepare, false);
    params.SetParameter("SA_ActivateSignalCmd",
                        XJStringA(eth ? "S_Command=Update_Output_ETH" : "S_Command=Update_Output_RS422"), true);
    params.SetParameter("SA_ReadSignalCmd", XJStringA("S_Command=Get_VideoStreamSignal"), true);
    params.SetParameter("SA_StaticVideoSignalsCnt", int32_t(1), true);
    params.SetParameter("SA_StaticVideoSignalName#1", XJStringA("LightCorrTable"), true);
    params.SetParameter("SA_StaticVideoSignalCmd#1", XJStringA("Get_LightCorrTable"), true);
    params.SetParameter("SA_StaticVideoSignalParameter#1", XJStringA("SA_LightCorrTable"), true);
    params.SetParameter("SA_StaticVideoPixelValueMax#1", int32_t(1023), true);
    params.SetParameter("SA_ROIMax", int32_t(2047), true);
    return SensorVQ::GetPossibleVideoSignals(params, specialTimeout);
}

// Switches video off on the interface the connection runs over, but only when the data goes out
// elsewhere. Connected by Ethernet with data on RS422, it sends Update_Output_ETH with the three
// video parameters at 0. If both are the same interface, nothing is sent.
ERR_CODE SensorTBV8566::DisableVideoSignalForActiveInterface(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "SensorTBV8566::DisableVideoSignalForActiveInterface";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), static_cast<void*>(specialTimeout),
                     specialTimeout ? *specialTimeout : 0.0);
    const int32 remote = RemoteInterfaceType();
    const int32 iface = m_DataOutInterface.load();
    const char* suffix = nullptr;
    if (remote == 2 && iface != 2) {
        suffix = "_ETH";
    } else if (remote == 1 && iface != 1) {
        suffix = "_RS422";
    }
    if (suffix) {
        const XJStringA command = XJStringA("Update_Output") + suffix;
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                         "Call sensor command %s (SP_OutputVideoRaw%s=0, SP_OutputVideoLight%s=0, "
                         "SP_OutputVideoRaw2D%s=0)",
                         command.c_str(), suffix, suffix, suffix);
        ParamExchange local{command};
        for (const char* stem : kT66VideoStems) {
            local.SetParameter((XJStringA(stem) + suffix).c_str(), int32_t(0), true);
        }
        XJStringA text;
        if (CallSensorCmdToText(kLocation, params, local, text, specialTimeout) != ERR_NOERROR) {
            return ShowSensorError(__FILE__, __LINE__,
                                   "CallSensorCmd (__CLASS_FUNC__, errorOut, localParamsIn, allAnswerParameters, "
                                   "specialTimeout)");
        }
    }
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

// ---------------------------------------------------------------------------
// Major signal, automatic setup, setup lines.

ERR_CODE SensorTBV8566::EnableMajorSignal(ParamExchange& params, XJStringA& answer, double* specialTimeout)
{
    static const char* const kLocation = "SensorTBV8566::EnableMajorSignal";
    const int32 mode = m_MeasureMode.load();
    const int32 iface = m_DataOutInterface.load();
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, m_MeasureMode= %d, m_DataOutInterface= %d", static_cast<void*>(this),
                     int(mode), int(iface));
    if ((iface != 1 && iface != 2) || mode < 0 || mode > 4) {
        return VerifyNoSensorError();
    }
    const char* suffix = iface == 1 ? "_RS422" : "_ETH";
    const XJStringA command = XJStringA("Update_Output") + suffix;
    const char* stem =
        mode <= 1 ? "SP_OutputPositionEdgeA" : (mode <= 3 ? "SP_OutputDifference" : "SP_OutputSegment1PositionEdgeA");
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Call sensor command %s", command.c_str());
    ParamExchange local{command};
    local.SetParameter((XJStringA(stem) + suffix).c_str(), int32_t(1), true);
    return CallSensorCmdToText(kLocation, params, local, answer, specialTimeout);
}

ERR_CODE SensorTBV8566::GetLEDControl(ParamExchange& errorOut, int32& ledControl, XJStringA& allAnswers,
                                      double* specialTimeout)
{
    static const char* const kLocation = "SensorTBV8566::GetLEDControl";
    ParamExchange local{XJStringA("Get_LEDControl")};
    if (CallSensorCmdToText(kLocation, errorOut, local, allAnswers, specialTimeout) != ERR_NOERROR) {
        return ShowSensorError(__FILE__, __LINE__,
                               "CallSensorCmd (__CLASS_FUNC__, errorOut, localParamsIn, allAnswerParameters, "
                               "specialTimeout)");
    }
    // The exchange that carried the command also holds the answer after the call. ledControl is
    // written only if the value could be read, so on failure the caller keeps its old one.
    const int32 value = local.ExtractParameterInt("SA_LEDControl", m_SensorErrorMsg);
    if (!m_SensorErrorMsg.HasError()) {
        ledControl = value;
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorTBV8566::SetLEDControl(ParamExchange& errorOut, int32 ledControl, XJStringA& allAnswers,
                                      double* specialTimeout)
{
    ParamExchange local{XJStringA("Set_LEDControl")};
    local.SetParameter("SP_LEDControl", ledControl, true);
    return CallSensorCmdToText("SensorTBV8566::SetLEDControl", errorOut, local, allAnswers, specialTimeout);
}

// Supplies the light handling to the shared setup routine as two callbacks, one that reads the LED
// state and one that switches it to 1. Both capture the arguments by reference, so led must not be
// used after this call returns.
ERR_CODE SensorTBV8566::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    const VQModel::LightSwitch led{"Set_LEDControl", "SetLEDControl (errorOut, 1, allAnswerParameters, specialTimeout)",
                                   [&](int32& state) -> ERR_CODE {
                                       if (GetLEDControl(params, state, answer, specialTimeout) != ERR_NOERROR) {
                                           return ShowSensorError(__FILE__, __LINE__,
                                                                  "GetLEDControl (errorOut, ledControl, "
                                                                  "allAnswerParameters, specialTimeout)");
                                       }
                                       return ERR_NOERROR;
                                   },
                                   [&]() { return SetLEDControl(params, 1, answer, specialTimeout); }};
    return VQModel::AutomaticSetupWithLight(*this, "SensorTBV8566::AutomaticSetup", params, mode, answer,
                                            specialTimeout, led);
}

bool SensorTBV8566::BuildIfParams(XJStringA& text, int32, double* specialTimeout)
{
    // The three results are stored first and combined afterwards. Chained directly with ||, the
    // first success would skip the other commands and their lines would be absent from the setup.
    const bool transfer = GenSetupLine(text, "Get_IPDataTransferMode", specialTimeout);
    const bool ip = GenSetupLine(text, "Get_IPConfiguration", specialTimeout);
    const bool baud = GenSetupLine(text, "Get_Baudrate", specialTimeout);
    return transfer || ip || baud;
}

bool SensorTBV8566::AddSensorSpecificSetup(XJStringA& text, int32, double* specialTimeout)
{
    // The statistic and master signals answer tables: one line per entry,
    // as Set_StatisticSignal and Set_MasterSignal take a single signal.
    // Entries on the computed signals go too, those the record recreates.
    std::vector<XJStringA> computed;
    // The computation table goes first because computed is still empty here; the statistic and
    // master tables are given the same list and need the names it has by then. Separate variables
    // again keep || from skipping a table.
    const bool computation = AddComputationTable(text, specialTimeout, &computed);
    const bool statistic = AddStatisticSignalTable(text, specialTimeout, &computed);
    const bool master = AddMasterSignalTable(text, specialTimeout, &computed);
    return computation || statistic || master;
}

// Splits a recorded table line into one command per entry. A Set_StatisticSignal with
// SP_StatisticSignalEntries = 2 becomes two commands, built from the parameters ending in 1 and in
// 2. Returns false, with result untouched, if the line is not such a table; otherwise result holds
// the outcome.
bool SensorTBV8566::ReplayTableLine(ParamExchange& params, const XJStringA& command, double* specialTimeout,
                                    ERR_CODE& result)
{
    struct TableLine {
        const char* command;
        const char* count;
        const char* index;
        const char* name;
        const char* value;
        const char* indexSet;
        const char* nameSet;
        const char* valueSet;
    };
    static const TableLine kLines[] = {
        {"Set_StatisticSignal", "SP_StatisticSignalEntries", "SP_StatisticSignalIndex%d", "SP_StatisticSignalName%d",
         "SP_StatisticDepth%d", "SP_StatisticSignal", "SP_StatisticSignalName", "SP_StatisticDepth"},
        {"Set_MasterSignal", "SP_MasterSignalTableEntries", "SP_MasterSignalIndex%d", "SP_MasterSignalName%d",
         "SP_MasterValue%d", "SP_MasterSignal", "SP_MasterSignalName", "SP_MasterValue"},
    };
    const TableLine* line = nullptr;
    for (const TableLine& l : kLines) {
        if (command == l.command) {
            line = &l;
        }
    }
    // A line naming its signal is an ordinary setting.
    if (!line || params.FindParameter(line->indexSet) || params.FindParameter(line->nameSet) ||
        !params.FindParameter(line->count)) {
        return false;
    }
    static const char* const kLocation = "SensorTBV8566::ReplayTableLine";
    const int32 count = params.ExtractParameterInt(line->count, m_SensorErrorMsg);
    for (int32 k = 1; k <= count && !m_SensorErrorMsg.HasError(); ++k) {
        ParamExchange entry{XJStringA(line->command)};
        int32 index = -1;
        // The index is optional: its absence is reported to a throwaway message and leaves index
        // at -1, which selects the lookup by name. The name is then required, and a failure to
        // read it goes to m_SensorErrorMsg.
        ErrorMsgNoError ignored;
        params.ExtractParameter(XJStringA::FormatS(line->index, int(k)).c_str(), index, ignored, false);
        if (index >= 0) {
            entry.SetParameter(line->indexSet, index, true);
        } else {
            entry.SetParameter(line->indexSet, int32_t(-1), true);
            const XJStringA name =
                params.ExtractParameterStr(XJStringA::FormatS(line->name, int(k)).c_str(), m_SensorErrorMsg);
            entry.SetParameter(line->nameSet, name, true);
        }
        if (const ParamExchange::Entry* value = params.FindParameter(XJStringA::FormatS(line->value, int(k)).c_str())) {
            // Copying the whole entry keeps the value in the form it was recorded in; only the
            // name loses its number. An entry without a value is sent without one.
            ParamExchange::Entry copy = *value;
            copy.m_Name = line->valueSet;
            entry.SetParameterEntry(copy, true);
        }
        if (m_SensorErrorMsg.HasError()) {
            break;
        }
        ParamExchange answers;
        if (CallSensorCmd(kLocation, answers, entry, specialTimeout) != ERR_NOERROR) {
            // The answers went to a separate exchange, so they are copied to the caller to make
            // the failure visible there. The remaining entries are not sent, while those already
            // sent stay in force.
            params.CopyParameters(answers, true);
            break;
        }
    }
    result = VerifyNoSensorError();
    return true;
}

ERR_CODE SensorTBV8566::CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout)
{
    ERR_CODE result = ERR_NOERROR;
    // Table lines have to be caught before SensorVQ sees them, since the sensor's commands take a
    // single signal at a time.
    if (ReplayTableLine(params, command, specialTimeout, result)) {
        return result;
    }
    return SensorVQ::CheckInternalCommand(params, command, specialTimeout);
}

// ---------------------------------------------------------------------------
// Trigger and synchronisation.

ERR_CODE SensorTBV8566::IsTriggerModeActive(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "SensorTBV8566::IsTriggerModeActive";
    struct Read {
        const std::atomic<int32>* member;
        const char* command;
    };
    const Read reads[] = {{&m_TriggerMode, "Get_TriggerSource"},
                          {&m_ShapingOutputMode, "Get_ShapingOutputMode"},
                          {&m_MeasureMode, "Get_MeasureMode"}};
    for (const Read& r : reads) {
        if (r.member->load() != -1) {
            continue;
        }
        ParamExchange local{XJStringA(r.command)};
        if (CallSensorCmd(kLocation, params, local, specialTimeout) != ERR_NOERROR) {
            return ShowSensorError(__FILE__, __LINE__,
                                   "CallSensorCmd (__CLASS_FUNC__, paramOut, localParamsIn, specialTimeout)");
        }
    }
    // A trigger mode that is still -1 after the query is not 0 and therefore reports as active.
    // CalcSamplerate applies the same two conditions and should be kept in step.
    const bool active = m_TriggerMode.load() != 0 || (m_ShapingOutputMode.load() != 0 && m_MeasureMode.load() == 2);
    params.SetParameter("CA_TriggerModeActive", int32_t(active ? 1 : 0), true);
    return VerifyNoSensorError();
}

ERR_CODE SensorTBV8566::DisableTriggerMode(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "SensorTBV8566::DisableTriggerMode";
    struct Switch {
        const std::atomic<int32>* member;
        const char* command;
        const char* param;
    };
    const Switch switches[] = {{&m_TriggerMode, "Set_TriggerSource", "SP_TriggerSource"},
                               {&m_ShapingOutputMode, "Set_ShapingOutputMode", "SP_ShapingOutputMode"}};
    for (const Switch& s : switches) {
        // Only a confirmed 0 is skipped. An unknown mode (-1) is switched off as well, without
        // asking for it first.
        if (s.member->load() == 0) {
            continue;
        }
        ParamExchange local{XJStringA(s.command)};
        local.SetParameter(s.param, int32_t(0), true);
        if (CallSensorCmd(kLocation, params, local, specialTimeout) != ERR_NOERROR) {
            return ShowSensorError(__FILE__, __LINE__,
                                   "CallSensorCmd (__CLASS_FUNC__, errorOut, localParamsIn, specialTimeout)");
        }
    }
    return VerifyNoSensorError();
}

// ---------------------------------------------------------------------------
// Network search and IP configuration.

int32 SensorTBV8566::StartBrowseSensor(ParamExchange&, UDPSensorBrowser* browser)
{
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, "SensorTBV8566::StartBrowseSensor", "Enter, this= %lpPtr",
                     static_cast<void*>(this));
    if (!browser) {
        return 0;
    }
    bool sent = false;
    // One request that cannot go out (no raw capture for PROFINET) stops
    // none of the others.
    const ERR_CODE ssdp = browser->SendUPnPRequest();
    sent = sent || ssdp == ERR_NOERROR;
    browser->m_BrowserErrorMsg.Clear();
    const ERR_CODE enip = browser->SendENETIPListIdentityRequest();
    sent = sent || enip == ERR_NOERROR;
    browser->m_BrowserErrorMsg.Clear();
    const ERR_CODE dcp = browser->SendProfinetDCPIndentityRequest();
    sent = sent || dcp == ERR_NOERROR;
    browser->m_BrowserErrorMsg.Clear();
    // The result is nonzero as soon as one of the three requests went out, and 0 if there was no
    // browser or none could be sent.
    return sent ? 40 : 0;
}

ERR_CODE SensorTBV8566::BrowseSensor(UDPSensorBrowser* browser, std::vector<ParamExchange>& results, int32 step)
{
    const ERR_CODE r = SensorVQ::BrowseSensor(browser, results, step);
    // The loop covers the whole vector and not just what this step added, so entries already
    // present are marked too. It also runs when the step returned an error.
    for (ParamExchange& entry : results) {
        entry.SetParameter("SA_SensorAccessible", int32_t(0), true);
    }
    return r;
}

ERR_CODE SensorTBV8566::SetIPConfig(ParamExchange& params)
{
    static const char* const kLocation = "SensorTBV8566::SetIPConfig";
    // Without the parameter the protocol is SSDP; the only other choice is PNET/DCP.
    const XJStringA protocol = params.ExtractParameterStr("IP_SearchProtocol", XJStringA("SSDP"), m_SensorErrorMsg);
    // The names are compared as they are: "ssdp" is refused like any other.
    if (protocol != "PNET/DCP" && protocol != "SSDP") {
        return m_SensorErrorMsg.SetError(
            ERR_WRONG_PARAMETER, kLocation,
            XJStringA::FormatS("Invalid protocol specified at IP_SearchProtocol: %s", protocol.c_str()));
    }
    UDPSensorBrowser browser(*m_SensorLogs);
    ERR_CODE r = ERR_NOERROR;
    if (protocol == "PNET/DCP") {
        r = browser.SendProfinetDCPIPConfig(params);
    } else {
        std::vector<XJStringA> localIPAddresses;
        // The UPnP route needs the addresses of this computer's own interfaces; the PROFINET route
        // works from params alone.
        UDPSensorBrowser::CollectLocalIPv4Addresses(localIPAddresses, nullptr);
        r = browser.SendUPnPIPConfig(localIPAddresses, params);
    }
    if (r != ERR_NOERROR) {
        // The browser is a local object, so its message has to be moved to the sensor before it is
        // destroyed on return.
        return m_SensorErrorMsg.Move(browser.m_BrowserErrorMsg);
    }
    return VerifyNoSensorError();
}

// ---------------------------------------------------------------------------
// Opening.

ERR_CODE SensorTBV8566::Open(ParamExchange& params)
{
    // A refused second open changes nothing.
    if (!m_SensorOpen.load()) {
        ResetOutputState();
        m_ValsPerFrameFromSensor.store(0);
    }
    return SensorVQ::Open(params);
}
