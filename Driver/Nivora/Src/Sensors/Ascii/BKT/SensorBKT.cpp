// SensorBKT: construction, fixed properties and texts, rates, the output
// mirror and the frame layout, value scaling, time stamps, opening.
#include "Src/Sensors/Ascii/BKT/SensorBKT.h"
#include "Src/Sensors/Ascii/VQModelParts.h"

#include "Base/DriverUtil.h"
#include "Base/XJAutoLock.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Interfaces/HWInterface.h"

#include <cstring>
#include <string>

// The literal equals SensorBKT::kType, so a changed type number concerns both places.
NIVORA_REGISTER_SENSOR_CLASS(61, SensorBKT);

namespace BKTClass {

// Colour scaling by colour space (0..4) and component: divisor, offset.
struct Scaling {
    // The sensor's raw number is value * divisor + offset; RawToScaled applies the inverse.
    double divisor;
    double offset;
};
// Rows are colour spaces, columns the kinds 0 to 2. A non-zero offset lets a value go below zero:
// in space 2, kind 1, raw 0 is -130900 / 1190 = -110 and raw 130900 is 0.
const Scaling kScaling[5][3] = {
    {{1310.0, 0.0}, {1310.0, 0.0}, {1310.0, 0.0}},
    {{218000.0, 21800.0}, {218000.0, 21800.0}, {1310.0, 0.0}},
    {{1310.0, 0.0}, {1190.0, 130900.0}, {1190.0, 130900.0}},
    {{1310.0, 20960.0}, {218000.0, 21800.0}, {218000.0, 21800.0}},
    {{1024.0, 0.0}, {1024.0, 0.0}, {1024.0, 0.0}},
};
// View ranges of the colour components, colour space -1..4.
const double kColourView[6][3] = {
    {20.0, 20.0, 20.0}, {20.0, 20.0, 20.0},   {0.002, 0.002, 20.0},
    {12.0, 8.0, 8.0},   {12.0, 0.002, 0.002}, {20.0, 20.0, 20.0},
};

// True for temperature, wavelength and time stamp outputs. Index 9 is channel 2, kind 3, and
// passes; the -1 of an unused position does not.
bool IsExtraKind(int32 x)
{
    return x >= 3 && x < SensorBKT::kMaxValues && x % 6 >= 3;
}

}  // namespace BKTClass

const char* const SensorBKT::m_ColorNameSuffix[3][6] = {
    {"", " (X)", " (x)", " (L*)", " (L*)", " (R)"},
    {"", " (Y)", " (y)", " (u*)", " (u')", " (G)"},
    {"", " (Z)", " (Y)", " (v*)", " (v')", " (B)"},
};

SensorBKT::SensorBKT(XJLogFileList& parentLogs) : SensorVQ(parentLogs)
{
    using namespace BKTClass;
    // Zero is itself a valid output index, channel 1's first colour value. Open replaces it with
    // -1 through ResetOutputState as long as the sensor is not open.
    for (std::atomic<int32>& s : m_TransmittedData) {
        s.store(0);
    }
}

SensorBKT::~SensorBKT() = default;

XJStringA SensorBKT::BitName(int32 bit)
{
    switch (bit) {
    case oTemperature:
        return "oTemperature";
    case oWavelength:
        return "oWavelength";
    case oTimestamp:
        return "oTimestamp";
    default:
        return XJStringA::FormatS("oCh%02d", int(bit + 1));
    }
}

int32 SensorBKT::OutputIndexAt(int32 position) const
{
    // Out-of-range positions give the same -1 as unused entries, so callers need just one range
    // check on the result.
    return position >= 0 && position < kMaxValues ? m_TransmittedData[position].load() : -1;
}

ERR_CODE SensorBKT::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_SupportedInterfaces", XJStringA("RS232\r\nRS422"), false);
    params.SetParameter("CA_SupportedInterfaceRS232", int32_t(1), false);
    params.SetParameter("CA_SupportedInterfaceRS422", int32_t(1), false);
    params.SetParameter("CA_MaximumDatarate", 100.0, false);
    params.SetParameter("CA_SupportedBaudrates", SupportedBaudratesText(), false);
    // The base class receives the same params after the sensor's own entries have been added.
    return ZKSensor::GetSensorProperties(params);
}

ERR_CODE SensorBKT::ErrorValueText(ParamExchange& params)
{
    params.SetParameter("SA_SensorErrorValueText",
                        XJStringA("-3: Too much data for selected baudrate\r\n-5: The calculated value is too low\r\n"
                                  "-6: The calculated value is too high\r\n-7: Measuring value cannot be "
                                  "calculated\r\n"),
                        true);
    return ZKSensor::ErrorValueText(params);
}

ERR_CODE SensorBKT::GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout)
{
    params.SetParameter("SA_ROICmd", XJStringA(""), true);
    params.SetParameter("SA_ROIParameter", XJStringA(""), true);
    params.SetParameter("SA_ROIMax", int32_t(0), true);
    return SensorVQ::GetPossibleVideoSignals(params, specialTimeout);
}

// ---------------------------------------------------------------------------
// Rates and values.

double SensorBKT::CalcSamplerate()
{
    // The sample rate is simply the measuring rate; it is stored as well as returned so that
    // m_Samplerate stays in step.
    const double rate = m_MeasRate.load();
    m_Samplerate.store(rate);
    return rate;
}

double SensorBKT::CalcDatarate()
{
    return SetDatarate(0.0, false);
}

double SensorBKT::ErrorValue(int32 rawValue, int32 valueIndex, int32 mode)
{
    // These six codes all lie in the range that IsRawErrorValue reports, and share one result. Any
    // other raw value is left to the base class.
    switch (rawValue) {
    case 262073:
    case 262074:
    case 262076:
    case 262080:
    case 262081:
    case 262082:
        return -1e10;
    default:
        return SensorVQ::ErrorValue(rawValue, valueIndex, mode);
    }
}

bool SensorBKT::IsValidValue(int32 rawValue, int32 valueIndex, double)
{
    const int32 x = OutputIndexAt(valueIndex);
    if (x < 0 || x >= kMaxValues) {
        return false;
    }
    const uint32 raw = uint32(rawValue);
    // Time stamps use the full 18-bit range up to 262143. The other kinds end at 262072, because
    // the 71 codes above that are errors. The unsigned comparison also rejects negative input,
    // which becomes a very large number.
    return x % 6 == 5 ? raw <= 262143u : raw <= 262072u;
}

bool SensorBKT::IsRawErrorValue(int32 rawValue, int32 valueIndex)
{
    const int32 x = OutputIndexAt(valueIndex);
    // A time stamp is excluded because 262100, an error code for a colour value, is an ordinary
    // time there.
    if (x < 0 || x >= kMaxValues || x % 6 == 5) {
        return false;
    }
    return rawValue >= 262073 && rawValue <= 262143;
}

int32 SensorBKT::ValueOutputIndex(int32 valueIndex)
{
    return OutputIndexAt(valueIndex);
}

// Takes an output index, not a frame position; ScaleOutputValue does that translation. An index
// outside the layout returns the raw number unchanged.
double SensorBKT::RawToScaled(int32 rawValue, int32 x)
{
    if (x < 0 || x >= kMaxValues) {
        return double(rawValue);
    }
    const int32 kind = x % 6;
    const double raw = double(uint32(rawValue));
    if (kind == 3 || kind == 4) {
        return raw;
    }
    if (kind == 5) {
        // Time stamps arrive in milliseconds and are scaled to seconds.
        return raw / 1000.0;
    }
    const int32 space = m_ColorSpace.load();
    // While the colour space is unknown (-1) no divisor applies, so colours stay raw. The check
    // also protects the table access below.
    if (space < 0 || space > 4) {
        return raw;
    }
    const BKTClass::Scaling& s = BKTClass::kScaling[space][kind];
    // In space 2, kind 1, raw 190400 gives (190400 - 130900) / 1190 = 50.
    return (raw - s.offset) / s.divisor;
}

double SensorBKT::ScaleOutputValue(int32 rawValue, int32 valueIndex)
{
    return RawToScaled(rawValue, OutputIndexAt(valueIndex));
}

int32 SensorBKT::SensorTimestampKind()
{
    // Kind 5 is what SensorTimestampPeriod tests for, so the two methods must use the same number.
    return (m_Output.load() & (1u << oTimestamp)) != 0 ? 5 : 0;
}

void SensorBKT::ExtractSensorTimestamp(int32 valueIndex, int32 rawValue)
{
    const int32 x = OutputIndexAt(valueIndex);
    if (x >= 0 && x < kMaxValues && x % 6 == 5) {
        // RawToScaled gives seconds, and the factor brings them back to milliseconds, the unit
        // SensorTimestampPeriod also uses.
        const double t = RawToScaled(rawValue, x) * 1000.0;
        // A frame can hold one time stamp per channel, and the largest is kept: 1200, 1201 and
        // 1199 leave 1201.
        if (t > m_TimestampHelper.m_FrameSensorTimestamp) {
            m_TimestampHelper.m_FrameSensorTimestamp = t;
        }
    }
}

double SensorBKT::SensorTimestampPeriod()
{
    // 262144 is one more than the largest raw time stamp, so the period is 262144 ms, about 262
    // seconds. Index 5 stands for the time stamp kind of channel 1, and the scaling is the same
    // for each channel.
    return SensorTimestampKind() == 5 ? RawToScaled(262144, 5) * 1000.0 : 0.0;
}

// Returns a position in the frame, not an output index, or -1 if no colour value is transmitted.
int32 SensorBKT::FirstOutputOfKind0()
{
    const int32 n = TransmittedCount();
    for (int32 i = 0; i < n && i < kMaxValues; ++i) {
        const int32 x = OutputIndexAt(i);
        if (x >= 0 && x < kMaxValues && x % 6 <= 2) {
            return i;
        }
    }
    return -1;
}

int32 SensorBKT::FirstOutputNotOfKind0()
{
    const int32 n = TransmittedCount();
    // The second bound keeps the loop inside the layout even if the stored count is larger. With
    // channel 1 and temperature on, the layout starts 0, 1, 2, 3 and the result is 3.
    for (int32 i = 0; i < n && i < kMaxValues; ++i) {
        if (BKTClass::IsExtraKind(OutputIndexAt(i))) {
            return i;
        }
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Transmitted values.

ERR_CODE SensorBKT::GetTransmittedDataInfo(ParamExchange& params)
{
    int32 count = 0;
    // For any other output interface the count stays 0, so no value is described and
    // IA_ValuesPerFrame is reported as 0.
    if (m_DataOutInterface.load() == 1) {
        count = ValsPerFrameInRingBuffer();
        if (count < 0) {
            count = 0;
        }
    }
    const int32 space = m_ColorSpace.load();
    // The columns start at colour space -1, hence the shift by one. An unexpected space falls back
    // to column 0, the one for an unknown space.
    const int32 column = space >= -1 && space <= 4 ? space + 1 : 0;
    for (int32 p = 1; p <= count; ++p) {
        // Positions are numbered from 1 in the parameters but from 0 in the layout. A skipped
        // position leaves a gap in the numbering and still counts in IA_ValuesPerFrame.
        const int32 x = OutputIndexAt(p - 1);
        if (x < 0 || x >= kMaxValues) {
            continue;
        }
        const int32 channel = x / 6 + 1;
        const int32 kind = x % 6;
        XJStringA name;
        const char* unitRaw = "";
        const char* unitScaled = "";
        double rawMin = 0.0;
        // This is the highest raw value that is not an error code; kinds with another range
        // override it below.
        double rawMax = 262072.0;
        double view = 0.0;
        int32 major = 0;
        switch (kind) {
        case 3:
            name = XJStringA::FormatS("Ch%02d Temperature", int(channel));
            unitRaw = unitScaled = "K";
            rawMin = 1000.0;
            rawMax = 27000.0;
            view = 600.0;
            break;
        case 4:
            name = XJStringA::FormatS("Ch%02d Wavelength", int(channel));
            unitRaw = unitScaled = "nm";
            rawMin = 10.0;
            rawMax = 15000.0;
            view = 100.0;
            break;
        case 5:
            name = XJStringA::FormatS("Ch%02d Timestamp", int(channel));
            unitRaw = "ms";
            unitScaled = "s";
            rawMax = 262143.0;
            break;
        default:
            // Index 8 is channel 2, kind 2; in colour space 0 it is named "Ch02 Color 3 (Z)".
            name =
                XJStringA::FormatS("Ch%02d Color %d%s", int(channel), int(kind + 1), m_ColorNameSuffix[kind][column]);
            view = BKTClass::kColourView[column][kind];
            major = 1;
            break;
        }
        // The limits go through the same scaling as the data, so both agree. Kind 1 in space 2
        // runs from -110 to about 110.2.
        double scaledMin = RawToScaled(int32(rawMin), x);
        double scaledMax = RawToScaled(int32(rawMax), x);
        // Takes effect only if a scaling reverses the order; all divisors in kScaling are positive
        // at present.
        if (scaledMin > scaledMax) {
            std::swap(scaledMin, scaledMax);
        }
        AddTransmittedValueInfo(params, p, x, major, name.c_str(), "", unitRaw, unitScaled, "", rawMin, rawMax, view,
                                scaledMin, scaledMax);
    }
    params.SetParameter("IA_ValuesPerFrame", count, true);
    return SensorVQ::GetTransmittedDataInfo(params);
}

ERR_CODE SensorBKT::EnableMajorSignal(ParamExchange& params, XJStringA& answer, double* specialTimeout)
{
    static const char* const kLocation = "SensorBKT::EnableMajorSignal";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, call sensor command Update_Output",
                     static_cast<void*>(this));
    // The internal command gets its own parameter set, so its name and flag do not mix with the
    // caller's parameters. The only output flag set is that of channel 1.
    ParamExchange local{XJStringA("Update_Output")};
    local.SetParameter("SP_OutputCh01", int32_t(1), true);
    return CallSensorCmdToText(kLocation, params, local, answer, specialTimeout);
}

// ---------------------------------------------------------------------------
// The output mirror and the frame layout.

void SensorBKT::ResetOutputState()
{
    // The entries are atomic one by one, but only the lock makes the whole reset a single step for
    // others that take it.
    XJAutoLock lock(DataLock());
    for (std::atomic<int32>& s : m_TransmittedData) {
        s.store(-1);
    }
    m_Output.store(0);
    m_IsInBootloader.store(false);
    m_ChannelCount.store(-1);
    m_ColorSpace.store(-1);
}

void SensorBKT::CalcTransmittedData()
{
    XJAutoLock lock(DataLock());
    // On false the existing layout is left as it is.
    if (!VQModel::BeginLayoutRebuild(*this)) {
        return;
    }
    const uint32 out = m_Output.load();
    auto f = [out](int32 bit) { return int((out >> bit) & 1u); };
    XJStringA bits;
    for (int32 b = 0; b < kChannels; ++b) {
        bits += XJStringA::FormatS(b == 0 ? "%d" : ", %d", f(b));
    }
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, "SensorBKT::CalcTransmittedData",
                     "Enter, m_Output.oCh01..28= %s, oTemperature= %d, oWavelength= %d, oTimestamp= %d", bits.c_str(),
                     f(oTemperature), f(oWavelength), f(oTimestamp));
    // Large enough for the fullest case: 28 channels with 6 values each are exactly kMaxValues, so
    // n cannot run past the end.
    int32 list[kMaxValues];
    int32 n = 0;
    // Channels go in ascending order and the kinds within a channel too, and this order is the
    // frame layout. Channels 1 and 3 with temperature give 0, 1, 2, 3, 12, 13, 14, 15. The extra
    // kinds apply to every enabled channel; without a channel bit they add nothing.
    for (int32 c = 1; c <= kChannels; ++c) {
        if (!f(c - 1)) {
            continue;
        }
        const int32 base = 6 * (c - 1);
        list[n++] = base;
        list[n++] = base + 1;
        list[n++] = base + 2;
        if (f(oTemperature)) {
            list[n++] = base + 3;
        }
        if (f(oWavelength)) {
            list[n++] = base + 4;
        }
        if (f(oTimestamp)) {
            list[n++] = base + 5;
        }
    }
    VQModel::StoreLayout(*this, m_TransmittedData, kMaxValues, list, n);
}

void SensorBKT::ClearOutputInfo()
{
    static const char* const kLocation = "SensorBKT::ClearOutputInfo";
    // CalcTransmittedData takes the same lock again while this one is held, so DataLock must allow
    // nesting within a thread.
    XJAutoLock lock(DataLock());
    for (int32 b = 0; b <= oTimestamp; ++b) {
        const uint32 old = m_Output.load();
        // A bit that is already clear is neither logged nor marked as a change.
        if (!(old & (1u << b))) {
            continue;
        }
        // Load and store are two separate steps, so another writer in between would be
        // overwritten; the lock has to cover both.
        m_Output.store(old & ~(1u << b));
        const XJStringA head = XJStringA::FormatS("m_Output.%s= %d", BitName(b).c_str(), 0);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "%s", head.c_str());
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "%s, set m_OutputChanged to true", head.c_str());
        m_SettingsChanged.store(true);
        ApplyParam::MarkOutputChanged(*this);
    }
    // Runs once after the loop, when no bit is left, so the list it builds is empty.
    CalcTransmittedData();
}

// ---------------------------------------------------------------------------
// Opening.

ERR_CODE SensorBKT::Open(ParamExchange& params)
{
    // A repeated call on an open sensor must keep the layout in use. Otherwise the mirror is
    // cleared before the base class opens, so nothing from an earlier connection remains. The
    // value count is cleared separately because ResetOutputState does not touch it.
    if (!m_SensorOpen.load()) {
        ResetOutputState();
        m_ValsPerFrameFromSensor.store(0);
    }
    return SensorVQ::Open(params);
}
