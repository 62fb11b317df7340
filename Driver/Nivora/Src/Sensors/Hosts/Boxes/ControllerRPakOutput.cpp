// ControllerRPak: the output record, the frame order, the validity and
// scaling of each value (sensor values by the hosted objects), time stamps
// and the description of the transmitted values.
#include "Src/Sensors/Hosts/Boxes/ControllerRPak.h"

#include <algorithm>
#include <cmath>

namespace {

// The order is that of the bits in m_Output, not that of the value ids: the box's own value is bit
// 10 here but id 4 in the functions below. A new entry must keep its bit's position.
const char* const kRPakOutputNames[ControllerRPak::kValueCount] = {
    "oSen1Value", "oSen1Additional", "oSen1Intensity", "oSen1Shutter",   "oSen1Reflectivity",
    "oSen2Value", "oSen2Additional", "oSen2Intensity", "oSen2Shutter",   "oSen2Reflectivity",
    "oRPakValue", "oRPakAdditional", "oRPakCounter",   "oRPakTimestamp", "oRPakDigital",
};

// Header bit of a binary data header -> output bit (-1: the additional type).
const int32 kRPakHeaderBits[17] = {0, 1, 5, 6, 10, 11, -1, -1, 2, 3, 4, 7, 8, 9, 12, 13, 14};

// Interfaces 1 and 5 share the 18 bit coding with raw values up to 262143. False does not imply
// Ethernet: that is interface 2, which callers test for separately, and other numbers have no
// coding here.
bool SerialCoding(int32 output)
{
    return output == 1 || output == 5;
}

}  // namespace

// Gives the channel whose hosted object scales and checks the value. Ids 8 and 11 also come from
// sensors but yield -1, since the box converts these reflectivity or temperature values itself.
int32 ControllerRPak::HostedChannelOf(int32 valueId)
{
    switch (valueId) {
    case 0:
    case 1:
    case 6:
    case 7:
        return 0;
    case 2:
    case 3:
    case 9:
    case 10:
        return 1;
    default:
        return -1;
    }
}

// On the 2A box each extra value has a fixed id. The analog box has one slot, id 5, whose meaning
// comes from the additional type in m_Output: 0 counter, 1 time stamp, 2 digital ports. With type
// 1 this returns 5, while CounterValueId and DigitalValueId return -1.
int32 ControllerRPak::TimestampValueId() const
{
    switch (m_RPakType.load()) {
    case RPak_2A:
        return 13;
    case RPak_Analog:
        return ((m_Output.load() & kAddTypeMask) >> kAddTypeShift) == 1 ? 5 : -1;
    default:
        return -1;
    }
}

int32 ControllerRPak::CounterValueId() const
{
    switch (m_RPakType.load()) {
    case RPak_2A:
        return 12;
    case RPak_Analog:
        return ((m_Output.load() & kAddTypeMask) >> kAddTypeShift) == 0 ? 5 : -1;
    default:
        return -1;
    }
}

int32 ControllerRPak::DigitalValueId() const
{
    switch (m_RPakType.load()) {
    case RPak_2A:
        return 14;
    case RPak_Analog:
        return ((m_Output.load() & kAddTypeMask) >> kAddTypeShift) == 2 ? 5 : -1;
    default:
        return -1;
    }
}

// Decides between two readings of the same slot: a signed temperature or an unsigned reflectivity.
// Without a hosted object it is taken as reflectivity.
bool ControllerRPak::IsTemperatureValue(int32 valueId) const
{
    if ((valueId != 8 && valueId != 11) || m_RPakType.load() != RPak_2A) {
        return false;
    }
    ZKSensor* hosted = HostedSensor(valueId == 8 ? 0 : 1);
    // The PRX8166 reports its temperature in the reflectivity slot.
    return hosted && hosted->SensorType() == 29;
}

// True says that the id belongs to a channel, not that a sensor is there. The caller must still
// test hosted for null and hostedIndex for -1. With false both outputs stay as they were, so
// callers initialise them.
bool ControllerRPak::HostedValue(int32 valueId, ZKSensor*& hosted, int32& hostedIndex) const
{
    const int32 channel = HostedChannelOf(valueId);
    if (channel < 0) {
        return false;
    }
    hosted = HostedSensor(channel);
    // Translates the box's value id into the position of the value within the hosted sensor's own
    // data; -1 means the sensor does not deliver it.
    hostedIndex = m_HostedIndex[valueId].load();
    return true;
}

bool ControllerRPak::IsValidValue(int32 rawValue, int32 valueIndex, double companion)
{
    const int32 id = ValueOutputIndex(valueIndex);
    const int32 output = m_DataOutInterface.load();
    // As unsigned, a negative raw value becomes huge, so one comparison rejects both ends: -1
    // turns into 4294967295 and fails r < 131072.
    const uint32 r = uint32(rawValue);
    ZKSensor* hosted = nullptr;
    int32 h = -1;
    if (HostedValue(id, hosted, h)) {
        // A main value needs its object to be valid, while the other sensor values are accepted
        // without one, as the next return shows.
        if (id == 0 || id == 2) {
            return hosted && h != -1 && hosted->IsValidValue(rawValue, h, companion);
        }
        return !hosted || h == -1 || hosted->IsValidValue(rawValue, h, companion);
    }
    switch (id) {
    case 8:
    case 11:
        return true;
    case 4:
        // Serial main values use 17 bits, so 131071 is the last valid one. On Ethernet everything
        // up to 2147483391 is valid, negative values included, and the error codes lie above.
        if (SerialCoding(output)) {
            return r < 131072u;
        }
        return output == 2 && rawValue < 2147483392;
    case 5:
    case 12:
    case 13:
        // Serial counters and time stamps fill all 18 bits, and on Ethernet all 32, so no raw
        // value is set aside there for errors.
        if (SerialCoding(output)) {
            return r < 262144u;
        }
        return output == 2;
    case 14:
        // 13 port bits, so 8191 is the highest valid value, whatever the interface.
        return r < 8192u;
    default:
        return false;
    }
}

bool ControllerRPak::IsRawErrorValue(int32 rawValue, int32 valueIndex)
{
    const int32 id = ValueOutputIndex(valueIndex);
    const int32 output = m_DataOutInterface.load();
    ZKSensor* hosted = nullptr;
    int32 h = -1;
    if (HostedValue(id, hosted, h)) {
        return !hosted || h == -1 || hosted->IsRawErrorValue(rawValue, h);
    }
    if (id == 4) {
        // The serial codes are the top 71 values of the 18 bit range. Values from 131072 to 262072
        // are neither valid nor error codes. On Ethernet the error range starts right after the
        // last valid value, without such a gap.
        if (SerialCoding(output)) {
            return rawValue >= 262073 && rawValue <= 262143;
        }
        return output == 2 && rawValue > 2147483391;
    }
    return false;
}

// A sensor value with its object is scaled entirely by that object. All else goes to the base
// class, with the serial error code of an absent sensor first translated for Ethernet.
double ControllerRPak::ScaleRawValue(int32 rawValue, int32 valueIndex, double companion)
{
    const int32 id = ValueOutputIndex(valueIndex);
    ZKSensor* hosted = nullptr;
    int32 h = -1;
    if (HostedValue(id, hosted, h)) {
        if (hosted && h != -1) {
            return hosted->ScaleRawValue(rawValue, h, companion);
        }
    }
    if ((id == 0 || id == 2) && m_DataOutInterface.load() == 2 && rawValue == 262080) {
        // A serial error code of a sensor without its object: the same
        // error (8) in the Ethernet coding.
        rawValue = 2147483639;
    }
    return SensorVQ::ScaleRawValue(rawValue, valueIndex, companion);
}

// A main value without its object is never valid: every raw value scales
// to its error replacement. Where that is one value for a whole run of raw
// values the plan gives it, so that the frames of a box without sensors
// still convert whole; error codes with a value of their own keep
// ScaleRawValue.
bool ControllerRPak::PlanMainWithoutObject(int32 id, ValueScalePlan& plan)
{
    using P = ValueScalePlan;
    const int32 output = m_DataOutInterface.load();
    // Without a known raw coding there is no plan, and the caller gets false.
    if (!SerialCoding(output) && output != 2) {
        return false;
    }
    if (m_ScaleErrorValues == LastValid || m_ScaleErrorValues == Fixed) {
        // No raw value valid; nothing changes the last valid value.
        plan = P::Scaled(1.0, 1.0).ValidIn(1, 0);
        // The valid range from 1 to 0 is empty, so each raw value takes the replacement: the fixed
        // error value, or the last valid value as it stood when the plan was made.
        plan.InvalidGives(m_ScaleErrorValues == Fixed ? m_FixedErrorValue : LastValidValue(id));
        return true;
    }
    // ErrorValue is -1e10 below the first code of its own: 262073 serial,
    // on Ethernet the relayed serial code 262080 (error 8). Those raw
    // values count as valid for a plan that gives -1e10 (x * 0 is 0 or -0,
    // either less 1e10 is -1e10) and keeps no last value.
    plan = P::Offset(0.0, 1.0, -1e10, 1.0).ValidIn(INT32_MIN, output == 2 ? 262079 : 262072);
    plan.last = nullptr;
    return true;
}

// Describes as a plan the conversion that RawToScaled does value by value, together with the valid
// range from IsValidValue. A change to one of the three must be made in the others, or the same
// frame converts differently. False means that this value has no plan.
bool ControllerRPak::PlanValueScale(int32 valueIndex, ValueScalePlan& plan)
{
    using P = ValueScalePlan;
    const int32 id = ValueOutputIndex(valueIndex);
    const int32 output = m_DataOutInterface.load();
    ZKSensor* hosted = nullptr;
    int32 h = -1;
    if (HostedValue(id, hosted, h)) {
        if (hosted && h != -1) {
            // The hosted object fills the plan itself, and the return keeps this box from
            // replacing the plan's last value pointer with its own.
            return hosted->PlanValueScale(h, plan);
        }
        if (id == 0 || id == 2) {
            return PlanMainWithoutObject(id, plan);
        }
        plan = P::Scaled(1.0, 1.0);
    } else if (id == 8 || id == 11) {
        // Temperatures are signed quarters of a degree: raw 100 gives 25.0 and raw -8 gives -2.0.
        // Reflectivity is read as unsigned and unscaled.
        plan = IsTemperatureValue(id) ? P::Scaled(0.25, 1.0) : P::Scaled(1.0, 1.0).Unsigned();
    } else if (id == 4) {
        const double lo = m_RPakRangeMin.load();
        const double hi = m_RPakRangeMax.load();
        if (SerialCoding(output)) {
            // Spreads 131072 steps over the range: with 0 to 10, raw 65536 gives 0 + 65536 * 10 /
            // 131072 = 5. Equal limits mean that no range is known, and the raw number is passed
            // on instead of a constant.
            plan = lo != hi ? P::Offset(hi - lo, 131072.0, lo, 1.0) : P::Scaled(1.0, 1.0);
            plan.ValidIn(0, 131071);
        } else if (output == 2) {
            // Ethernet carries millionths of a millimetre, so raw 1500000 gives 1.5 and the
            // measuring range is not needed.
            plan = P::Scaled(1.0, 1000000.0).ValidIn(INT32_MIN, 2147483391);
        } else {
            return false;
        }
    } else if (id == 5 || id == 12 || id == 13 || id == 14) {
        if (id == CounterValueId() || id == DigitalValueId()) {
            plan = P::Scaled(1.0, 1.0).Unsigned();
        } else if (id == TimestampValueId() && SerialCoding(output)) {
            // A serial time stamp counts in steps of 256 microseconds: raw 1000 gives 0.256
            // seconds. On Ethernet one step is one microsecond.
            plan = P::Scaled(256.0, 1000000.0).Unsigned();
        } else if (id == TimestampValueId() && output == 2) {
            plan = P::Scaled(1.0, 1000000.0).Unsigned();
        } else {
            // Reached by id 5 when the variant or the additional type gives it no meaning, for
            // example, and by a time stamp on an interface without a coding, which is refused
            // below.
            plan = P::Scaled(1.0, 1.0);
        }
        if (id == 14) {
            // Ports out of range are no error code: always -1e10, so a
            // frame with them still converts whole.
            plan.ValidIn(0, 8191).InvalidGives(-1e10);
        } else if (SerialCoding(output)) {
            plan.ValidIn(0, 262143);
        } else if (output != 2) {
            return false;
        }
    } else {
        return false;
    }
    // Links the plan to the box's own last valid value, kept per value id. The hosted plans and
    // the plan for a main value without object have returned before this.
    plan.last = &m_LastValue[id];
    return true;
}

// Pure conversion without any check for validity or error codes. Despite its name, outputIndex is
// compared with value ids, not with positions in the frame.
double ControllerRPak::RawToScaled(int32 rawValue, int32 outputIndex)
{
    const int32 id = outputIndex;
    const uint32 r = uint32(rawValue);
    const int32 i = rawValue;
    const int32 output = m_DataOutInterface.load();
    ZKSensor* hosted = nullptr;
    int32 h = -1;
    if (HostedValue(id, hosted, h)) {
        if (hosted && h != -1) {
            return hosted->ScaleRawValue(rawValue, h, 0.0);
        }
        return double(i);
    }
    if (id == 4) {
        const double lo = m_RPakRangeMin.load();
        const double hi = m_RPakRangeMax.load();
        // With equal range limits the serial value falls through to the plain raw number, as in
        // PlanValueScale.
        if (SerialCoding(output) && lo != hi) {
            return lo + double(i) * (hi - lo) / 131072.0;
        }
        if (output == 2) {
            return double(i) / 1000000.0;
        }
        return double(i);
    }
    if (id == CounterValueId() || id == DigitalValueId()) {
        // Taken from the unsigned copy, so that a counter past 2147483647 stays positive: raw -1
        // reads as 4294967295.
        return double(r);
    }
    if (id == TimestampValueId()) {
        if (SerialCoding(output)) {
            return double(r) * 256.0 / 1000000.0;
        }
        if (output == 2) {
            return double(r) / 1000000.0;
        }
        return double(i);
    }
    if (id == 8 || id == 11) {
        return IsTemperatureValue(id) ? double(i) * 0.25 : double(r);
    }
    return double(i);
}

double ControllerRPak::ErrorValue(int32 rawValue, int32 valueIndex, int32 mode)
{
    const int32 output = m_DataOutInterface.load();
    // Peak errors and "laser off" (4, 5, 6, 9, 10) only a sensor reports.
    if (SerialCoding(output)) {
        // The serial codes count upwards from 262072, so error 4 is 262076 and error 10 is 262082.
        // These five give -1e10 whatever the mode; the base class decides on all others.
        switch (rawValue) {
        case 262076:
        case 262077:
        case 262078:
        case 262081:
        case 262082:
            return -1e10;
        default:
            break;
        }
    } else if (output == 2) {
        // The Ethernet codes count downwards from 2147483647: error 4 is 2147483643 and error 10
        // is 2147483637. The list therefore runs in the opposite order to the serial one.
        switch (rawValue) {
        case 2147483637:
        case 2147483638:
        case 2147483641:
        case 2147483642:
        case 2147483643:
            return -1e10;
        default:
            break;
        }
    }
    return SensorVQ::ErrorValue(rawValue, valueIndex, mode);
}

// Reports 1 only if the time stamp is really in the frame. The analog box needs both the
// additional bit and additional type 1, because the type field alone says nothing about whether
// the slot is sent.
int32 ControllerRPak::SensorTimestampKind()
{
    const uint32 out = m_Output.load();
    switch (m_RPakType.load()) {
    case RPak_2A:
        return (out & oRPakTimestamp) ? 1 : 0;
    case RPak_Analog:
        return (out & oRPakAdditional) && ((out & kAddTypeMask) >> kAddTypeShift) == 1 ? 1 : 0;
    default:
        return 0;
    }
}

// The time in milliseconds after which the time stamp starts again from zero, or 0 without a stamp
// or a known coding.
double ControllerRPak::SensorTimestampPeriod()
{
    // Also makes sure that TimestampValueId below yields a real id and not -1.
    if (SensorTimestampKind() == 0) {
        return 0.0;
    }
    const int32 output = m_DataOutInterface.load();
    if (SerialCoding(output)) {
        // One past the highest 18 bit value: 262144 * 256 / 1000000 is 67.108864 seconds, so
        // 67108.864 ms. The Ethernet figure is 2^32 microseconds in the same unit.
        return RawToScaled(262144, TimestampValueId()) * 1000.0;
    }
    return output == 2 ? 4294967.296 : 0.0;
}

void ControllerRPak::CalcTransmittedData()
{
    // The frame layout is worked out again only when a change of the output record is pending, so
    // repeated calls cost little.
    if (!TakeOutputChange()) {
        return;
    }
    const uint32 out = m_Output.load();
    auto b = [out](int i) { return int((out >> i) & 1u); };
    LogSensorMessage(
        SENSORLOG_MIDDLE, XJLOG_TRACE, "ControllerRPak::CalcTransmittedData",
        "Enter, this= %lpPtr, m_Output.oSen1Value= %d, oSen1Additional= %d, oSen1Intensity= %d, "
        "oSen1Shutter= %d, oSen1Reflectivity= %d, oSen2Value= %d, oSen2Additional= %d, oSen2Intensity= %d, "
        "oSen2Shutter= %d, oSen2Reflectivity= %d, oRPakValue= %d, oRPakAdditional= %d, oRPakAddType= %d, "
        "oRPakCounter= %d, oRPakTimestamp= %d, oRPakDigital= %d",
        static_cast<void*>(this), b(0), b(1), b(2), b(3), b(4), b(5), b(6), b(7), b(8), b(9), b(10), b(11),
        int((out & kAddTypeMask) >> kAddTypeShift), b(12), b(13), b(14));
    // The box's selection has to be made before the base class does its part of the calculation.
    SelectFrameValues(out, kFrameOrder);
    SensorVQ::CalcTransmittedData();
}

bool ControllerRPak::CheckDataOutputChanged(const uint8* header, bool& skipData, bool& fifoOverflow)
{
    skipData = false;
    return HostedSensorBox::CheckDataOutputChanged(header, skipData, fifoOverflow);
}

// Brings the output record and box type in line with a data header word. Bits 6 and 7 hold the
// additional type and bits 30 and 31 the box type; the other mapped bits go through
// kRPakHeaderBits, where the two -1 entries leave the type bits out. The result tells whether
// anything differed.
bool ControllerRPak::FollowModelSelection(uint32 word, uint32& out)
{
    bool changed = FollowSelectionWord(word, out, kRPakHeaderBits, 17);
    // Tested after FollowSelectionWord has worked on the record. Without the additional value the
    // type bits are ignored and the old type stays.
    if (out & oRPakAdditional) {
        const uint32 want = (word >> 6) & 3u;
        const uint32 have = (out & kAddTypeMask) >> kAddTypeShift;
        if (want != have) {
            // The old type must be cleared before the new one is put in: going from 2 to 1 by OR
            // alone would give 3.
            out = (out & ~kAddTypeMask) | (want << kAddTypeShift);
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "CheckBit macro",
                             "Change m_Output.oRPakAddType from %d to %d", int(have), int(want));
            changed = true;
        }
    }
    // The two top bits, 0 to 3, are stored directly as the type, so the RPak_ constants must keep
    // the numbers used in the header. As word is unsigned, the shift brings in no sign bits.
    const int32 type = int32(word >> 30);
    const int32 old = m_RPakType.load();
    if (type != old) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "ControllerRPak::CheckDataOutputChanged",
                         "Change m_RPakType from %d to %d", int(old), int(type));
        m_RPakType.store(type);
        changed = true;
    }
    return changed;
}

// Answers an index outside the table with an empty text, so a caller never gets a null pointer.
const char* ControllerRPak::OutputMember(int32 n) const
{
    return n >= 0 && n < kValueCount ? kRPakOutputNames[n] : "";
}

// Describes one sensor value under the name of its channel. The outputs are first filled for an
// absent sensor, so each early return leaves a usable description. The id must be one for which
// HostedChannelOf gives a channel.
ERR_CODE ControllerRPak::CalcSensorTransmittedDataInfo(int32 valueId, XJStringA& rawName, XJStringA& scaledName,
                                                       XJStringA& rawUnit, XJStringA& scaledUnit, XJStringA& info,
                                                       double& rawMin, double& rawMax, double& viewRange,
                                                       double& scaledMin, double& scaledMax)
{
    const int32 channel = HostedChannelOf(valueId);
    const char* quantity = "Value";
    switch (valueId) {
    case 1:
    case 3:
        quantity = "Additional";
        break;
    case 6:
    case 9:
        quantity = "Intensity";
        break;
    case 7:
    case 10:
        quantity = "Shutter";
        break;
    default:
        break;
    }
    // For id 6 this gives "Sensor1 (not connected) Intensity". The name also remains if the hosted
    // object exists but fails to describe its data.
    rawName.Format("Sensor%d (not connected) %s", int(channel + 1), quantity);
    scaledName.Empty();
    rawUnit.Empty();
    scaledUnit.Empty();
    rawMin = rawMax = viewRange = scaledMin = scaledMax = 0.0;
    ZKSensor* hosted = HostedSensor(channel);
    if (!hosted) {
        return VerifyNoSensorError();
    }
    ParamExchange described;
    if (hosted->GetTransmittedDataInfo(described) != ERR_NOERROR) {
        return VerifyNoSensorError();
    }
    info.Empty();
    const int32 h = m_HostedIndex[valueId].load();
    // The sensor is there but does not deliver this value, so its slot is named as not available.
    if (h == -1) {
        rawName.Format("Sensor%d %s", int(channel + 1), "additional (n.a.)");
        scaledName = rawName;
        return VerifyNoSensorError();
    }
    XJStringA hostedRaw;
    XJStringA hostedScaled;
    // Positions in the sensor's description start at 1, the stored index at 0: index 2 reads the
    // third value.
    ReadHostedDescription(described, h + 1, hostedRaw, hostedScaled, rawUnit, scaledUnit, info, rawMin, rawMax,
                          viewRange, scaledMin, scaledMax);
    rawName.Format("Sensor%d %s", int(channel + 1), hostedRaw.c_str());
    scaledName.Format("Sensor%d %s", int(channel + 1), hostedScaled.c_str());
    return VerifyNoSensorError();
}

// Describes each value of the frame in its transmitted order, then lets the base class add its
// part. Sensor values are described by their hosted objects, the box's own values here. On an
// interface without a coding it reports zero values per frame.
ERR_CODE ControllerRPak::GetTransmittedDataInfo(ParamExchange& params)
{
    const int32 output = m_DataOutInterface.load();
    if (output != 1 && output != 2 && output != 5) {
        params.SetParameter("IA_ValuesPerFrame", int32_t(0), true);
        return SensorVQ::GetTransmittedDataInfo(params);
    }
    int32 n = ValsPerFrameInRingBuffer();
    // A negative count is treated as an empty frame: the loop does not run and 0 is reported.
    if (n < 0) {
        n = 0;
    }
    const XJStringA base(ValueBaseName());
    const bool eth = output == 2;
    // The highest raw value of a counter or time stamp: 32 bits on Ethernet, 18 on the serial
    // interfaces.
    const double additionalMax = eth ? 4294967295.0 : 262143.0;
    double mainView = 0.0;
    static const char* const kMicro = "\xC2\xB5s";
    // The literal is split because C is a hex digit: written in one piece, it would be read as
    // part of the escape before it.
    static const char* const kDegree = "\xC2\xB0"
                                       "C";
    static const int32 kUnnumbered = 65535;
    for (int32 k = 1; k <= n; ++k) {
        // The position k given to the caller starts at 1, the selection array at 0.
        const int32 d = m_SelectedData[k - 1].load();
        if (HostedChannelOf(d) >= 0) {
            XJStringA rawName, scaledName, rawUnit, scaledUnit, info;
            double rawMin = 0, rawMax = 0, view = 0, scaledMin = 0, scaledMax = 0;
            const ERR_CODE r = CalcSensorTransmittedDataInfo(d, rawName, scaledName, rawUnit, scaledUnit, info, rawMin,
                                                             rawMax, view, scaledMin, scaledMax);
            if (r != ERR_NOERROR || m_SensorErrorMsg.HasError()) {
                return ShowSensorError(
                    __FILE__, __LINE__,
                    "CalcSensorTransmittedDataInfo (m_SelectedData[i], rawName, scaledName, rawUnit, "
                    "scaledUnit, locAdditionalInfo, rawRangeMin, rawRangeMax, viewRange, "
                    "scaledRangeMin, scaledRangeMax)");
            }
            const XJStringA fullInfo = ChannelIdentification(HostedChannelOf(d)) + info;
            if (d == 0 || d == 2) {
                // Collects the largest view range of the main sensor values passed so far. The
                // box's own value uses it on Ethernet, so it takes account only of sensors that
                // stand before it in the frame.
                mainView = std::max(mainView, view);
            }
            AddTransmittedValueInfo(params, k, d, (d == 0 || d == 2) ? 1 : 0, rawName.c_str(), scaledName.c_str(),
                                    rawUnit.c_str(), scaledUnit.c_str(), fullInfo.c_str(), rawMin, rawMax, view,
                                    scaledMin, scaledMax);
            continue;
        }
        if (d == 4) {
            if (eth) {
                AddTransmittedValueInfo(params, k, d, 1, (base + " Value").c_str(), "", "nm", "mm", "", -2147483648.0,
                                        2147483647.0, mainView, -1.0, -1.0);
            } else {
                // The serial view range is five percent of the measuring range: limits 0 and 10
                // give 0.5. Without a range it is five percent of the raw range, as the values
                // then stay raw numbers. The absolute value allows for swapped limits.
                const double span = std::fabs(m_RPakRangeMax.load() - m_RPakRangeMin.load());
                AddTransmittedValueInfo(params, k, d, 1, (base + " Value").c_str(), "", "", "mm", "", 0.0, 131071.0,
                                        span != 0.0 ? 0.05 * span : 0.05 * 131071.0, -1.0, -1.0);
            }
        } else if (d == CounterValueId()) {
            AddTransmittedValueInfo(params, k, d, 0, (base + " Additional Counter").c_str(), kUnnumbered, "", "", "",
                                    0.0, additionalMax, 0.0, -1.0, -1.0);
        } else if (d == TimestampValueId()) {
            // The raw unit is named on Ethernet only, where one step is one microsecond; a serial
            // step is 256 of them and gets no unit.
            AddTransmittedValueInfo(params, k, d, 0, (base + " Additional Timestamp").c_str(), "", eth ? kMicro : "",
                                    "s", "", 0.0, additionalMax, 0.0, -1.0, -1.0);
        } else if (d == DigitalValueId()) {
            AddTransmittedValueInfo(params, k, d, 0, (base + " digital ports").c_str(), kUnnumbered, "", "", "", 0.0,
                                    8191.0, 0.0, -1.0, -1.0);
        } else if (d == 8 || d == 11) {
            const int32 channel = d == 8 ? 0 : 1;
            const bool temperature = IsTemperatureValue(d);
            // The name must follow the same test as the scaling, otherwise quarters of a degree
            // would be shown as reflectivity.
            const XJStringA name =
                XJStringA::FormatS("Sensor%d %s", int(channel + 1), temperature ? "Temperature" : "Reflectivity");
            AddTransmittedValueInfo(params, k, d, 0, name.c_str(), "", "", temperature ? kDegree : "",
                                    ChannelIdentification(channel).c_str(), 0.0, 0.0, 0.0, -1.0, -1.0);
        }
        // Id 5 of an unknown variant has no description.
    }
    // Also counts values that got no description above, so it is the true frame length rather than
    // the number of entries added.
    params.SetParameter("IA_ValuesPerFrame", n, true);
    return SensorVQ::GetTransmittedDataInfo(params);
}
