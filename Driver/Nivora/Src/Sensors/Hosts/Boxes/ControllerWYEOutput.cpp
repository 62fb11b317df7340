// ControllerWYE: the output record and frame layout, the conversion of each
// value by the object of its place (hosted sensors scale their own), error
// values, time stamps and the description of the transmitted values; the
// child objects' conversions.
#include "Src/Sensors/Hosts/Boxes/ControllerWYE.h"

#include "Src/Sensors/Hosts/Boxes/WYETables.h"

#include <algorithm>
#include <cmath>

namespace {

// Returned for an invalid value that carries no more specific code. The pass-through path of the
// unit reports -10000000007.0 instead, so the two results stay distinguishable.
constexpr double kInvalid = -1e10;

// Error codes -4, -5, -6, -9 and -10 only a sensor reports: the unit's own
// values read them as plain invalid (-1e10).
bool IsSensorOnlyError(int32 output, int32 raw)
{
    // The same raw number means different things per output: 262076 is an error code for output 5
    // but an ordinary value for output 2, so each output has its own list.
    if (output == 5) {
        return raw == 262076 || raw == 262077 || raw == 262078 || raw == 262081 || raw == 262082;
    }
    if (output == 2) {
        return raw == 2147483637 || raw == 2147483638 || raw == 2147483641 || raw == 2147483642 || raw == 2147483643;
    }
    return false;
}

// Error conversion shared by the unit and its channel helpers. With an output other than 2 or 5,
// or with a code from the list above, the result is plain invalid whatever the mode; the rest goes
// to the base class.
double UnitErrorValue(SensorVQ& object, int32 raw, int32 valueIndex, int32 mode)
{
    const int32 output = object.m_DataOutInterface.load();
    if ((output != 2 && output != 5) || IsSensorOnlyError(output, raw)) {
        return kInvalid;
    }
    // The qualified name bypasses virtual dispatch. The overrides of ErrorValue in this file call
    // this function, so a plain object.ErrorValue() would come back here and recurse without end.
    return object.SensorVQ::ErrorValue(raw, valueIndex, mode);
}

// Kind 8 is the calculated value itself, and 18, 19 and 20 are its Min, Max and Peak. All four
// share one scaling, validity range and view.
bool IsCalcValueKind(int32 kind)
{
    return kind == 8 || (kind >= 18 && kind <= 20);
}

}  // namespace

// --- child objects -----------------------------------------------------------------

double ControllerWYE::WYEChannelHelper::ErrorValue(int32 rawValue, int32 valueIndex, int32 mode)
{
    return UnitErrorValue(*this, rawValue, valueIndex, mode);
}

// PlanValueScale below has to give the same results for valid values, so a change to a factor here
// must be repeated there.
double ControllerWYE::WYECalc::RawToScaled(int32 rawValue, int32 kind)
{
    const int32 output = m_DataOutInterface.load();
    const uint32 u = uint32(rawValue);
    if (output != 2 && output != 5) {
        return double(rawValue);
    }
    if (IsCalcValueKind(kind)) {
        // Nanoseconds to millimetres: raw 1500000 becomes 1.5.
        if (output == 2) {
            return double(rawValue) / 1e6;
        }
        const double lo = m_RangeMin.load();
        const double hi = m_RangeMax.load();
        // An empty range has no scale to apply, so the raw number is returned as it is.
        if (lo == hi) {
            return double(rawValue);
        }
        // The factor is exactly 1/131072. With a range of 0 to 10, raw 65536 gives 5.0, while the
        // largest valid raw value, 131071, stays just below 10.
        return lo + (hi - lo) * double(rawValue) * 7.62939453125e-6;
    }
    // Counter and digital inputs use all 32 bits, so they are read unsigned: raw -1 becomes
    // 4294967295, not -1.
    if (kind == 9 || kind == 11) {
        return double(u);
    }
    // The result is in seconds for both outputs. Output 2 counts single microseconds, so raw
    // 2500000 gives 2.5; output 5 counts steps of 256 of them, so raw 10000 gives 2.56.
    if (kind == 10) {
        if (output == 2) {
            return double(u) / 1e6;
        }
        // 256 µs ticks.
        const uint64 ticks = uint64(int64(rawValue)) << 8;
        return double(ticks) / 1e6;
    }
    return double(rawValue);
}

bool ControllerWYE::WYECalc::IsValidValue(int32 rawValue, int32 kind, double)
{
    const int32 output = m_DataOutInterface.load();
    if (output != 2 && output != 5) {
        return false;
    }
    if (IsCalcValueKind(kind)) {
        // The unsigned cast rejects negative raw values together with those above 131071. For
        // output 2 negative values are valid, and just the top of the range, from 2147483392 on,
        // is refused.
        return output == 5 ? uint32(rawValue) <= 131071u : rawValue < 2147483392;
    }
    // Counter, time stamp and digital inputs have no error codes here, so each raw value of these
    // kinds counts as valid.
    return kind >= 9 && kind <= 11;
}

// Valid values as RawToScaled gives them; the others keep ScaleRawValue.
bool ControllerWYE::WYECalc::PlanValueScale(int32 kind, ValueScalePlan& plan)
{
    using P = ValueScalePlan;
    const int32 output = m_DataOutInterface.load();
    if (output != 2 && output != 5) {
        return false;
    }
    if (IsCalcValueKind(kind)) {
        if (output == 2) {
            // The upper bound is the last value IsValidValue accepts, one below 2147483392. Both
            // limits must move together, or an error code would be scaled as a distance.
            plan = P::Scaled(1.0, 1e6).ValidIn(INT32_MIN, 2147483391);
        } else {
            // Times 2^-17 is the division by 131072, bit for bit.
            const double lo = m_RangeMin.load();
            const double hi = m_RangeMax.load();
            plan = lo == hi ? P::Scaled(1.0, 1.0) : P::Offset(hi - lo, 131072.0, lo, 1.0);
            plan.ValidIn(0, 131071);
        }
    } else if (kind == 9 || kind == 11) {
        plan = P::Scaled(1.0, 1.0).Unsigned();
    } else if (kind == 10) {
        // USB ticks of a negative raw value extend its sign to 64 bits.
        plan = output == 2 ? P::Scaled(1.0, 1e6).Unsigned() : P::Scaled(256.0, 1e6).ValidIn(0, INT32_MAX);
    } else {
        return false;
    }
    // The plan points at this object's own last-value slot rather than a copy. Unknown kinds have
    // already returned false, so the index is one of those handled above.
    plan.last = &m_LastValue[kind];
    return true;
}

bool ControllerWYE::WYEEncoder::PlanValueScale(int32 kind, ValueScalePlan& plan)
{
    // The bound protects the index into m_LastValue below. The plan sets no valid range: an
    // encoder count may take any 32-bit value.
    if (kind < 0 || kind > 167) {
        return false;
    }
    plan = ValueScalePlan::Scaled(1.0, 1.0).Unsigned();
    plan.last = &m_LastValue[kind];
    return true;
}

bool ControllerWYE::WYENoSensor::PlanValueScale(int32 kind, ValueScalePlan& plan)
{
    if (kind < 0 || kind > 7) {
        return false;
    }
    // Mirrors IsValidValue: kinds 0 and 4 accept 0 to 131071, the other kinds accept nothing but
    // 0.
    plan = ValueScalePlan::Scaled(1.0, 1.0).ValidIn(0, kind == 0 || kind == 4 ? 131071 : 0);
    plan.last = &m_LastValue[kind];
    // The statistics share the last valid value of kinds 0 and 4: frames
    // with their errors must go value by value to keep it in order.
    if (kind == 0 || kind == 4) {
        return true;
    }
    // Without a unit output its error values are all plain invalid.
    const int32 output = m_DataOutInterface.load();
    // A constant can be planned when the error value does not depend on the raw code or on earlier
    // values. With LastValid, or with output 2 or 5, it may, so the plan is left without an
    // invalid result.
    if (m_ScaleErrorValues == Fixed) {
        plan.InvalidGives(m_FixedErrorValue);
    } else if (m_ScaleErrorValues != LastValid && output != 2 && output != 5) {
        plan.InvalidGives(kInvalid);
    }
    return true;
}

bool ControllerWYE::WYENoSensor::IsValidValue(int32 rawValue, int32 kind, double)
{
    if (kind == 0 || kind == 4) {
        return uint32(rawValue) <= 131071u;
    }
    if (kind >= 1 && kind <= 7) {
        return rawValue == 0;
    }
    return false;
}

// --- conversions of the unit ------------------------------------------------------

double ControllerWYE::RawToScaled(int32 rawValue, int32 kind)
{
    // The kind is handed on in the unit's own numbering, unlike ScaleRawValue, which translates it
    // through m_ValInFrame first.
    const int32 place = PlaceOfKind(kind);
    ZKSensor* object = PlaceObject(place);
    if (!object) {
        return double(rawValue);
    }
    return object->RawToScaled(rawValue, kind);
}

double ControllerWYE::ScaleRawValue(int32 rawValue, int32 valueIndex, double companion)
{
    // Three numberings meet here: valueIndex is the position in the unit's frame, kind is the
    // unit's number for the quantity, and c is the index the object of that place uses for it.
    // Passing the wrong one on would scale with another value's rule.
    const int32 kind = ValueOutputIndex(valueIndex);
    ZKSensor* object = PlaceObject(PlaceOfKind(kind));
    if (!object) {
        return SensorVQ::ScaleRawValue(rawValue, valueIndex, companion);
    }
    const int32 c = m_ValInFrame[kind].load();
    const int32 output = m_DataOutInterface.load();
    // Either the object has no index for this value (-1), or it is type 70 on output 5. In both
    // cases the object's conversion is skipped, and with an output other than 2 or 5 every raw
    // value gives the error mark.
    if (c == -1 || (object->SensorType() == 70 && output == 5)) {
        // Passed through, apart from the error marks.
        if (output == 2) {
            return rawValue == 0x7FFFFF07 ? -10000000007.0 : double(rawValue);
        }
        if (output == 5) {
            return rawValue == 262079 || rawValue == 261895 ? -10000000007.0 : double(rawValue);
        }
        return -10000000007.0;
    }
    return object->ScaleRawValue(rawValue, c, companion);
}

bool ControllerWYE::PlanValueScale(int32 valueIndex, ValueScalePlan& plan)
{
    const int32 kind = ValueOutputIndex(valueIndex);
    ZKSensor* object = PlaceObject(PlaceOfKind(kind));
    if (!object) {
        return false;
    }
    const int32 c = m_ValInFrame[kind].load();
    const int32 output = m_DataOutInterface.load();
    if (c == -1 || (object->SensorType() == 70 && output == 5)) {
        // Passed through as they came: a raw value below the first error
        // mark is itself, the others keep their own path.
        if (output != 2 && output != 5) {
            // Here ScaleRawValue returns the error mark for each raw value, which the identity
            // plan below could not express.
            return false;
        }
        // The limits lie one below the first marks tested in ScaleRawValue, 0x7FFFFF07 and 261895.
        // Larger values that are not marks, such as 261896, still come out unchanged, by the
        // slower path.
        plan = ValueScalePlan::Scaled(1.0, 1.0).ValidIn(INT32_MIN, output == 2 ? 0x7FFFFF06 : 261894);
        return true;
    }
    return object->PlanValueScale(c, plan);
}

double ControllerWYE::ErrorValue(int32 rawValue, int32 valueIndex, int32 mode)
{
    return UnitErrorValue(*this, rawValue, valueIndex, mode);
}

int32 ControllerWYE::SensorTimestampKind()
{
    // Bit n of m_Output selects kind n, so bit 10 is the time stamp of the unit.
    return (m_Output.load() & (1u << 10)) ? 1 : 0;
}

// Time in milliseconds after which the time stamp wraps; 0 when there is none. Output 2 wraps
// after 2^32 microseconds.
double ControllerWYE::SensorTimestampPeriod()
{
    if (SensorTimestampKind() != 1) {
        return 0.0;
    }
    switch (m_DataOutInterface.load()) {
    case 2:
        return 4294967.296;
    case 5:
        // 262144 is one past the largest raw value of this output, 262143. At 256 microseconds per
        // step this gives 67.108864 s, hence 67108.864 ms.
        return RawToScaled(262144, 10) * 1000.0;
    default:
        return 0.0;
    }
}

// --- output record ------------------------------------------------------------------

void ControllerWYE::CalcTransmittedData()
{
    // Without a pending change of the output selection the layout is kept and nothing below runs.
    if (!TakeOutputChange()) {
        return;
    }
    m_ValsPerFrameForTransfer.store(-1);
    m_DescriptionLogPending.store(true);
    // Loaded once, so that the logged flags and the selected values come from the same mask even
    // if m_Output changes meanwhile.
    const uint32 out = m_Output.load();
    XJStringA flags;
    for (int32 k = 0; k < kKindCount; ++k) {
        flags.FormatAppend("%s%s= %d", k ? ", " : "", WYETables::kKinds[k].member, int((out >> k) & 1u));
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "ControllerWYE::CalcTransmittedData", "Enter, this= %lpPtr, %s",
                     static_cast<void*>(this), flags.c_str());
    // The values are selected before the base class does its own calculation, which therefore runs
    // on the new selection.
    SelectFrameValues(out, nullptr);
    SensorVQ::CalcTransmittedData();
}

bool ControllerWYE::FollowModelSelection(uint32 word, uint32& out)
{
    return FollowSelectionWord(word, out, nullptr, kKindCount);
}

const char* ControllerWYE::OutputMember(int32 n) const
{
    // An unknown number yields an empty string rather than null, so the result can be used as text
    // directly.
    return n >= 0 && n < kKindCount ? WYETables::kKinds[n].member : "";
}

// --- description of the values ----------------------------------------------------------

bool ControllerWYE::CalcSensorTransmittedDataInfo(int32 kind, XJStringA& rawName, XJStringA& scaledName,
                                                  XJStringA& rawUnit, XJStringA& scaledUnit, XJStringA& info,
                                                  double& rawMin, double& rawMax, double& viewRange, double& scaledMin,
                                                  double& scaledMax)
{
    // Channel kinds are 0 to 3 and 12 to 14 for the first sensor, 4 to 7 and 15 to 17 for the
    // second. For any other place the function returns at once and leaves the output arguments
    // untouched.
    const int32 place = PlaceOfKind(kind);
    if (place != ChIdx1 && place != ChIdx2) {
        return false;
    }
    const int32 channel = place + 1;
    ZKSensor* hosted = PlaceObject(place);
    ParamExchange described;
    if (IsHostedSensor(hosted) && hosted->GetTransmittedDataInfo(described) == ERR_NOERROR) {
        rawName = "additional (n.a.)";
        scaledName = rawName;
        rawUnit.Empty();
        scaledUnit.Empty();
        info.Empty();
        rawMin = rawMax = viewRange = scaledMin = scaledMax = 0.0;
        int32 lookup = kind;
        // Min, Max and Peak have no description of their own; they borrow that of their channel's
        // main value. Kind 16 looks up kind 4 and then gets the suffix " Max".
        if (kind >= 12 && kind <= 14) {
            lookup = 0;
        } else if (kind >= 15 && kind <= 17) {
            lookup = 4;
        }
        const int32 d = m_ValInFrame[lookup].load();
        // Without an index in the hosted sensor the "additional (n.a.)" defaults stay. Otherwise
        // the index is raised by one, because descriptions are numbered from 1.
        if (d != -1) {
            ReadHostedDescription(described, d + 1, rawName, scaledName, rawUnit, scaledUnit, info, rawMin, rawMax,
                                  viewRange, scaledMin, scaledMax);
        }
        static const char* const kStat[3] = {" Min", " Max", " Peak"};
        const char* stat = kind >= 12 ? kStat[(kind - 12) % 3] : "";
        rawName = XJStringA::FormatS("Sensor%d %s%s", int(channel), rawName.c_str(), stat);
        scaledName = XJStringA::FormatS("Sensor%d %s%s", int(channel), scaledName.c_str(), stat);
        return true;
    }
    static const char* const kQuantity[4] = {"Value", "Additional", "Shutter", "Intensity"};
    static const char* const kStatName[3] = {"Min", "Max", "Peak"};
    scaledName.Empty();
    rawUnit.Empty();
    scaledUnit.Empty();
    rawMin = rawMax = viewRange = scaledMin = scaledMax = 0.0;
    // Also reached when a hosted sensor fails to describe itself. The false result does not tell
    // the cases apart, so the caller checks m_SensorErrorMsg instead.
    if (kind <= 7) {
        rawName = XJStringA::FormatS("Sensor%d (not connected) %s", int(channel), kQuantity[kind % 4]);
    } else {
        rawName = XJStringA::FormatS("Sensor%d (not connected) Value %s", int(channel), kStatName[kind % 3]);
    }
    return false;
}

ERR_CODE ControllerWYE::GetTransmittedDataInfo(ParamExchange& params)
{
    const int32 output = m_DataOutInterface.load();
    int32 n = 0;
    if (output == 2 || output == 5) {
        // A negative count becomes 0, so the loop is skipped and 0 values per frame are reported.
        n = std::max(int32(0), ValsPerFrameInRingBuffer());
    }
    const bool eth = output == 2;
    const double uMax = eth ? 4294967295.0 : 262143.0;
    static const char* const kMicro = "\xC2\xB5s";
    static const int32 kPlain = 65535;
    double mainView = 0.0;
    for (int32 i = 0; i < n; ++i) {
        const int32 k = i + 1;
        const int32 r = m_SelectedData[i].load();
        const int32 place = PlaceOfKind(r);
        if (place == ChIdx1 || place == ChIdx2) {
            const int32 channel = place + 1;
            // An encoder channel is described here and not by a hosted sensor. Output 2 carries
            // the count in one value; output 5 splits it into 16-bit halves, so 70000 travels as
            // Low 4464 and High 1.
            if (m_ChannelMode[place].load() == 2) {
                const int32 slot = r <= 7 ? r % 4 : -1;
                const XJStringA base = XJStringA::FormatS("Encoder%d", int(channel));
                if (slot == 0) {
                    const XJStringA name = eth ? base : base + " (Low)";
                    const double top = eth ? 4294967295.0 : 65535.0;
                    AddTransmittedValueInfo(params, k, r, 0, name.c_str(), kPlain, "", "", "", 0.0, top, 0.0, 0.0, top);
                } else if (slot == 1) {
                    const XJStringA name = eth ? XJStringA("n.a.") : base + " (High)";
                    AddTransmittedValueInfo(params, k, r, 0, name.c_str(), kPlain, "", "", "", 0.0, eth ? 0.0 : 65535.0,
                                            0.0, -1.0, -1.0);
                } else {
                    AddTransmittedValueInfo(params, k, r, 0, "n.a.", kPlain, "", "", "", 0.0, 0.0, 0.0, -1.0, -1.0);
                }
                continue;
            }
            XJStringA rawName, scaledName, rawUnit, scaledUnit, info;
            double rawMin = 0, rawMax = 0, view = 0, scaledMin = 0, scaledMax = 0;
            CalcSensorTransmittedDataInfo(r, rawName, scaledName, rawUnit, scaledUnit, info, rawMin, rawMax, view,
                                          scaledMin, scaledMax);
            if (m_SensorErrorMsg.HasError()) {
                return ShowSensorError(__FILE__, __LINE__,
                                       "CalcSensorTransmittedDataInfo (index, rawName, scaledName, rawUnit, "
                                       "scaledUnit, locAdditionalInfo, rawRangeMin, rawRangeMax, viewRange, "
                                       "scaledRangeMin, scaledRangeMax)");
            }
            const XJStringA fullInfo = ChannelIdentification(place) + info;
            const bool major = r == 0 || r == 4;
            if (major) {
                // Keeps the largest view of the main channel values met so far, which the
                // calculated value uses for output 2. It therefore depends on those values
                // standing earlier in the frame.
                mainView = std::max(mainView, view);
            }
            AddTransmittedValueInfo(params, k, r, major ? 1 : 0, rawName.c_str(), scaledName.c_str(), rawUnit.c_str(),
                                    scaledUnit.c_str(), fullInfo.c_str(), rawMin, rawMax, view, scaledMin, scaledMax);
            continue;
        }
        if (IsCalcValueKind(r)) {
            static const char* const kStat[3] = {" Min", " Max", " Peak"};
            // The test for 8 must come first: 8 - 18 would index kStat out of bounds.
            const XJStringA name = XJStringA("WYE Value") + (r == 8 ? "" : kStat[r - 18]);
            double view = mainView;
            if (!eth) {
                WYECalc* calc = Calc();
                const double span = calc ? std::fabs(calc->RangeMax() - calc->RangeMin()) : 0.0;
                // The view is 5 % of the measuring range, 0.5 for 0 to 10. Without a range it is 5
                // % of the raw span, matching RawToScaled, which then returns raw numbers.
                view = span != 0.0 ? 0.05 * span : 0.05 * 131071.0;
            }
            AddTransmittedValueInfo(params, k, r, r == 8 ? 1 : 0, name.c_str(), "", eth ? "nm" : "", "mm", "",
                                    eth ? -2147483648.0 : 0.0, eth ? 2147483647.0 : 131071.0, view, -1.0, -1.0);
        } else if (r == 9) {
            AddTransmittedValueInfo(params, k, r, 0, "WYE Counter", kPlain, "", "", "", 0.0, uMax, 0.0,
                                    eth ? 0.0 : -1.0, eth ? 4294967295.0 : -1.0);
        } else if (r == 10) {
            AddTransmittedValueInfo(params, k, r, 0, "WYE Timestamp", "", eth ? kMicro : "", "s", "", 0.0, uMax, 0.0,
                                    eth ? 0.0 : -1.0, eth ? 4294.967295 : -1.0);
        } else if (r == 11) {
            AddTransmittedValueInfo(params, k, r, 0, "WYE Digital IO", kPlain, "", "", "", 0.0, 8191.0, 0.0, -1.0,
                                    -1.0);
        }
        // Any other kind (-1) describes nothing; the number still advances.
    }
    // Stored for other outputs too, where n is 0, before the base class adds its part to the same
    // parameters.
    params.SetParameter("IA_ValuesPerFrame", n, true);
    return SensorVQ::GetTransmittedDataInfo(params);
}
