// The values of the interferometric sensors: validity, scaling and error
// replacement per value kind, the sensor's own time stamp, the value
// descriptions, the data format on the two data outputs (5-byte values of
// the variable format on RS-422, "DATA" packets on Ethernet) and the rates.
// Conversions call the value operations without the data lock: they read
// only the atomic layout and the model's constants.
#include "Src/Sensors/Ascii/OTR/SensorOTRModels.h"

#include "Src/Sensors/Ascii/VQDataPackets.h"

#include <algorithm>

namespace {

// The two constants describe one boundary: 0x7FFFFF00 is 2147483392, one above the largest regular
// raw value. They have to be changed together.
constexpr int32 kOtrvFirstErrorRaw = 0x7FFFFF00;
constexpr double kOtrvLargestRaw = 2147483391.0;  // the largest raw value below the error values

// These kinds are read as signed numbers and are the ones that reserve the top of the raw range
// for error values. Validity, error test, scaling and value description all depend on this one
// test.
bool OtrvIsSignedDistance(int32 kind)
{
    return (kind >= 0 && kind <= 15) || (kind >= 40 && kind <= 79);
}

double OtrvUnsigned(int32 raw)
{
    // Without the cast a raw value with the top bit set would turn negative: -1 has to become
    // 4294967295.
    return double(uint32(raw));
}

}  // namespace

// An index outside the table and a slot without a selected value both give -1, so callers can
// treat them alike and need no range check of their own.
int32 SensorOTR::KindAt(int32 valueIndex) const
{
    return valueIndex >= 0 && valueIndex < kMaxTransmittedValues ? m_TransmittedValues[valueIndex].load() : -1;
}

double SensorOTR::SensorUartClock()
{
    return 90000000.0;
}

double SensorOTR::RealSensorBaudrate(int32 nominalBaudrate)
{
    // The clock cannot be divided down to exactly 4000000 baud: 90000000 / 22 gives about 4090909,
    // and that real rate is returned. Other rates are left to the base class.
    if (nominalBaudrate == 4000000) {
        return SensorUartClock() / 22.0;
    }
    return SensorVQ::RealSensorBaudrate(nominalBaudrate);
}

int32 SensorOTR::EthernetHeaderKind()
{
    // CheckDataOutputChanged reads the packet header with this same kind 0 written out, so both
    // have to change together.
    return 0;
}

int32 SensorOTR::BytesOfValue(int32)
{
    return 5;
}

int32 SensorOTR::SyncModeValue()
{
    switch (m_SyncMode.load()) {
    case 0:
        return 0;
    case 1:
        return 1;
    // Modes 2 and 3 are reported as the same value; an unknown mode gives -1.
    case 2:
    case 3:
        return 3;
    default:
        return -1;
    }
}

double SensorOTR::CalcSamplerate()
{
    const int32 sync = m_SyncMode.load();
    // With a trigger, a synchronisation mode of -1, 2 or 3, or video in the frame, the measuring
    // rate does not tell how often frames arrive, so the rate is 0. Otherwise kHz becomes Hz: a
    // rate of 6.0 gives 6000.
    const bool stopped = m_TriggerMode.load() != 0 || sync == -1 || sync == 2 || sync == 3 || m_VideoInFrame.load();
    const double rate = stopped ? 0.0 : m_MeasRate.load() * 1000.0;
    m_Samplerate.store(rate);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorOTR::CalcSamplerate",
                     "this= %lpPtr, m_TriggerMode= %d, m_MeasRate= %.3f, return m_Samplerate (%.3f)",
                     static_cast<void*>(this), int(m_TriggerMode.load()), m_MeasRate.load(), rate);
    return rate;
}

ERR_CODE SensorOTR::Open(ParamExchange& params)
{
    // A second open leaves the selection of the open sensor alone; the
    // command set refuses it.
    if (!m_SensorOpen.load()) {
        // The whole layout is cleared before the base class opens the sensor. With kind -1 a slot
        // counts as invalid in IsValidValue until a selection has been stored.
        for (std::atomic<int32>& kind : m_TransmittedValues) {
            kind.store(-1);
        }
        m_Output = OutputInfo();
        m_SensorInfo[Ch1] = SensorInfo();
        m_TimestampInFrame.store(false);
        m_VideoInFrame.store(false);
    }
    return SensorVQ::Open(params);
}

bool SensorOTR::CheckDataOutputChanged(const uint8* header, bool& skipData, bool& fifoOverflow)
{
    skipData = false;
    fifoOverflow = false;
    const DataHeader h(header, DataHeader::HeaderLength(0), 0);
    // The length the driver expects is that of the selected values plus the video signal, if there
    // is one. A packet of any other frame length was made with a different selection.
    const int32 expected = BytesPerFrameFromSensor() + VideoSignalBytesPerFrame();
    const int32 received = int32(h.FrameLen());
    if (received == expected) {
        // Returning false means unchanged, with both output flags still false. This header kind
        // carries no flags, so fifoOverflow stays false on the other path as well.
        return false;
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, "SensorOTR::CheckDataOutputChanged",
                     "Sensor frame length (%d) does not match Nivora setup (%d), but no header flags are available",
                     int(received), int(expected));
    // The packet's frames cannot be cut with the driver's layout: they go,
    // and the change is reported until the selection is read again.
    skipData = true;
    return true;
}

int32 SensorOTR::MaxValuesPerFrame()
{
    return kMaxTransmittedValues;
}

int32 SensorOTR::MaxOutputIndex()
{
    return kMaxTransmittedValues - 1;
}

int32 SensorOTR::ValueOutputIndex(int32 valueIndex)
{
    // The kind number itself serves as output index, not the position in the frame; this is why
    // MaxOutputIndex is kMaxTransmittedValues - 1.
    return KindAt(valueIndex);
}

bool SensorOTR::IsValidValue(int32 rawValue, int32 valueIndex, double)
{
    const int32 kind = KindAt(valueIndex);
    // Also rejects the -1 of an empty slot.
    if (kind < 0 || kind > 79) {
        return false;
    }
    if (OtrvIsSignedDistance(kind)) {
        // Negative distances are valid; just the top of the range, from 0x7FFFFF00 on, is cut off.
        return rawValue < kOtrvFirstErrorRaw;
    }
    if (kind == 32) {
        return rawValue >= 1 && rawValue <= RawUpperBound();
    }
    if (kind == 36) {
        // The lower bound limits the rate to 10000 / 1666, about 6.002 kHz, and keeps 0 from being
        // accepted as the divisor that RawToScaled uses.
        return rawValue >= 1666 && rawValue <= RawUpperBound();
    }
    // The remaining kinds have no reserved raw values, so every bit pattern is valid for them.
    return true;
}

bool SensorOTR::IsRawErrorValue(int32 rawValue, int32 valueIndex)
{
    return OtrvIsSignedDistance(KindAt(valueIndex)) && rawValue >= kOtrvFirstErrorRaw;
}

double SensorOTR::RawToScaled(int32 rawValue, int32 kind)
{
    if (OtrvIsSignedDistance(kind)) {
        // A raw value of 100000000 is 1 mm.
        return double(rawValue) / 1e8;
    }
    if (kind >= 16 && kind <= 31) {
        // The low 20 bits are the value and the upper 12 are masked off. 2048 stands for 100 %,
        // and larger values go above it.
        return double(uint32(rawValue) & 0xFFFFFu) * (100.0 / 2048.0);
    }
    switch (kind) {
    case 32:
        // Ticks of 0.1 µs: 1000 becomes 100 µs.
        return double(rawValue) * 100.0 / 1000.0;
    case 33:
    case 34:
    case 35:
    case 38:
    case 39:
        return OtrvUnsigned(rawValue);
    case 36:
        // The raw value is a period, so the rate falls as it grows: 2000 gives 5 kHz and 4000
        // gives 2.5 kHz.
        return 10000.0 / double(rawValue);
    case 37:
        // Microseconds to seconds; 1500000 becomes 1.5.
        return OtrvUnsigned(rawValue) / 1e6;
    default:
        return double(rawValue);
    }
}

double SensorOTR3866::RawToScaled(int32 rawValue, int32 kind)
{
    if (kind >= 0 && kind <= 15) {
        // Distances resolve ten times finer here: a raw value of 100000000 is 0.1 mm instead of 1
        // mm, which also cuts the range that can be represented to a tenth.
        return double(rawValue) / 1e9;
    }
    if (kind >= 40 && kind <= 79) {
        return double(rawValue) / 1e9;
    }
    switch (kind) {
    case 32:
        // A tick is a quarter of the general one, 0.025 µs, and the rate below is four times as
        // high for the same raw value: 2000 gives 20 kHz. Kinds not handled here go on to the
        // general scaling.
        return double(rawValue) * 25.0 / 1000.0;
    case 36:
        return 40000.0 / double(rawValue);
    default:
        return SensorOTR::RawToScaled(rawValue, kind);
    }
}

double SensorOTR::ErrorValue(int32 rawValue, int32, int32)
{
    // The error numbers 4 to 8 and 14 are kept in the replacement value.
    const int32 d = int32(uint32(kOtrvFirstErrorRaw) - uint32(rawValue));
    // d is the negative distance from the first error value. Raw 0x7FFFFF04 gives -4 and so
    // -10000000004, while 0x7FFFFF09 gives -9, which is not a known number, and so the plain
    // -1e10. The subtraction above is done unsigned because a signed one could overflow.
    if (d == -14 || (d >= -8 && d <= -4)) {
        return -1e10 + double(d);
    }
    return -1e10;
}

int32 SensorOTR::SensorTimestampKind()
{
    return m_TimestampInFrame.load() ? 1 : 0;
}

void SensorOTR::ExtractSensorTimestamp(int32 valueIndex, int32 rawValue)
{
    if (KindAt(valueIndex) == 37) {
        // RawToScaled gives seconds and the helper's stamp is kept in milliseconds, the unit of
        // SensorTimestampPeriod too: raw 1500000 is stored as 1500.
        m_TimestampHelper.m_FrameSensorTimestamp = RawToScaled(rawValue, 37) * 1000.0;
    }
}

double SensorOTR::SensorTimestampPeriod()
{
    // 2^32 µs.
    return m_TimestampInFrame.load() ? 4294967.296 : 0.0;
}

// Returns the position in the frame of the first peak distance, kinds 0 to 15, or -1 if none is
// selected. Despite the method's name, kind 0 is not the only one accepted.
int32 SensorOTR::FirstOutputOfKind0()
{
    const int32 count = m_ValsPerFrameFromSensor.load();
    for (int32 i = 0; i < count && i < kMaxTransmittedValues; ++i) {
        const int32 kind = KindAt(i);
        if (kind >= 0 && kind <= 15) {
            return i;
        }
    }
    return -1;
}

int32 SensorOTR::FirstOutputOfKind2()
{
    const int32 count = m_ValsPerFrameFromSensor.load();
    for (int32 i = 0; i < count && i < kMaxTransmittedValues; ++i) {
        // The kind searched for is 32, the shutter time, and not kind 2.
        if (KindAt(i) == 32) {
            return i;
        }
    }
    return -1;
}

// Builds a name that counts from 1 within its group: kind 0 is Peak1, 16 is Amount1 and 33 is
// Encoder1. Kinds 32 and 36 to 39 give an empty name, because GetTransmittedDataInfo has fixed
// names for them.
XJStringA SensorOTR::ValueName(int32 kind)
{
    if (kind >= 0 && kind <= 15) {
        return XJStringA::FormatS("Peak%d_Ch1", int(kind + 1));
    }
    if (kind >= 16 && kind <= 31) {
        return XJStringA::FormatS("Amount%d_Ch1", int(kind - 15));
    }
    if (kind >= 33 && kind <= 35) {
        return XJStringA::FormatS("Additional Encoder%d_Ch1", int(kind - 32));
    }
    if (kind >= 40 && kind <= 79) {
        const OutputSignal* signal = GetOutputSignal(kind);
        // An unknown or unused signal gets empty brackets, so the format is not handed a null
        // pointer.
        const char* name = signal && signal->m_Used ? signal->m_Name.c_str() : "";
        // Three successive kinds share one statistic number, and the signal name tells them apart:
        // 50 to 52 are Stat1, 53 to 55 Stat2, and 77 to 79 Stat10.
        return kind <= 49 ? XJStringA::FormatS("Calc_Ch1_%d (%s)", int(kind - 39), name)
                          : XJStringA::FormatS("Stat%d (%s)", int((kind - 50) / 3 + 1), name);
    }
    return XJStringA();
}

XJStringA SensorOTR::SensorInfoText()
{
    const SensorInfo& info = m_SensorInfo[Ch1];
    XJStringA text;
    // An empty field is left out with its key, so a sensor about which nothing is known yields an
    // empty text.
    if (!info.m_SensorName.IsEmpty()) {
        text.FormatAppend("SensorName=%s\r\n", info.m_SensorName.c_str());
    }
    if (!info.m_SerialNumber.IsEmpty()) {
        text.FormatAppend("SerialNumber=%s\r\n", info.m_SerialNumber.c_str());
    }
    if (!info.m_SensorType.IsEmpty()) {
        text.FormatAppend("SensorType=%s\r\n", info.m_SensorType.c_str());
    }
    return text;
}

ERR_CODE SensorOTR::GetTransmittedDataInfo(ParamExchange& params)
{
    int32 count = 0;
    const int32 output = m_DataOutInterface.load();
    if (output == 1 || output == 2) {
        // A negative count from the ring buffer is treated as no values.
        count = std::max<int32>(ValsPerFrameInRingBuffer(), 0);
    }
    const double view = m_SensorInfo[Ch1].m_Range[UPPER] * 0.001;
    const double upper = double(RawUpperBound());
    for (int32 n = 1; n <= count; ++n) {
        const int32 kind = KindAt(n - 1);
        // Scaled bounds from the raw bounds, smaller first.
        auto scaled = [&](double rawMin, double rawMax, double& lo, double& hi) {
            // For unsigned kinds a bound such as 4294967295 does not fit into int32, and
            // converting the double directly would be undefined. It goes through uint32, becomes
            // -1 as int32, and RawToScaled reads it as unsigned again. Kinds 32 and 36 are scaled
            // as signed numbers and are left out.
            const bool unsignedKind = (kind >= 16 && kind <= 31) || (kind >= 33 && kind <= 39 && kind != 36);
            const int32 a = unsignedKind ? int32(uint32(rawMin)) : int32(rawMin);
            const int32 b = unsignedKind ? int32(uint32(rawMax)) : int32(rawMax);
            lo = RawToScaled(a, kind);
            hi = RawToScaled(b, kind);
            // Needed for kind 36, where the largest raw value gives the lowest rate.
            if (hi < lo) {
                std::swap(lo, hi);
            }
        };
        double lo = 0.0;
        double hi = 0.0;
        const XJStringA name = ValueName(kind);
        if (OtrvIsSignedDistance(kind)) {
            scaled(-2147483648.0, kOtrvLargestRaw, lo, hi);
            // The sensor's name, serial number and type accompany the peak distances; calculated
            // and statistic values get no such text.
            const XJStringA info = kind <= 15 ? SensorInfoText() : XJStringA();
            AddTransmittedValueInfo(params, n, kind, kind <= 49 ? 1 : 0, name.c_str(), "", "", "mm", info.c_str(),
                                    -2147483648.0, kOtrvLargestRaw, view, lo, hi);
        } else if (kind >= 16 && kind <= 31) {
            // The raw bounds span 32 bits, but the scaled maximum is taken from 0xFFFFF, because
            // scaling masks off everything above the low 20 bits. It comes to about 51199.95 %.
            AddTransmittedValueInfo(params, n, kind, 0, name.c_str(), "", "", "%", "", 0.0, 4294967295.0, 100.0,
                                    RawToScaled(0, kind), RawToScaled(0xFFFFF, kind));
        } else if (kind == 32) {
            scaled(1.0, upper, lo, hi);
            AddTransmittedValueInfo(params, n, kind, 0, "Additional ShutterTime_Ch1", "", "", "\xC2\xB5s", "", 1.0,
                                    upper, 0.0, lo, hi);
        } else if (kind == 36) {
            scaled(1666.0, upper, lo, hi);
            AddTransmittedValueInfo(params, n, kind, 0, "Additional Measrate", "", "", "kHz", "", 1666.0, upper, 0.0,
                                    lo, hi);
        } else if (kind == 37) {
            scaled(0.0, 4294967295.0, lo, hi);
            AddTransmittedValueInfo(params, n, kind, 0, "Additional Timestamp", "", "\xC2\xB5s", "s", "", 0.0,
                                    4294967295.0, 0.0, lo, hi);
        } else if ((kind >= 33 && kind <= 35) || kind == 38 || kind == 39) {
            scaled(0.0, 4294967295.0, lo, hi);
            // Counter and state have fixed names; for the encoders, kinds 33 to 35, the name built
            // by ValueName is used.
            const char* own = kind == 38 ? "Additional Counter" : kind == 39 ? "Additional State" : name.c_str();
            AddTransmittedValueInfo(params, n, kind, 0, own, int32(65535), "", "", "", 0.0, 4294967295.0, 0.0, lo, hi);
        }
    }
    // Counts all slots of the frame, including one whose kind matched no branch above and so got
    // no description.
    params.SetParameter("IA_ValuesPerFrame", count, true);
    return SensorVQ::GetTransmittedDataInfo(params);
}
