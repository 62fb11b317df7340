/*
 * Turns the LPA sensor's answers into named parameters: JSON objects member by member, and the
 * plain-text device information line by line. The typed readers in namespace lpa look a member up,
 * convert it and write it; the interpreters after them build on these and pass a longer name
 * prefix to nested objects. Trouble travels two ways: as json::Exception for an unfit member, and
 * through the sensor's error holder for a failed keyword lookup, which is why HasError is tested
 * after such calls. Parameters written before a failure stay in the exchange.
 */
#include "Src/Sensors/OwnProtocol/LPA/LPAResources.h"

#include "Src/Core/ZKSensor.h"
#include "Src/Sensors/OwnProtocol/LPA/SensorLPA.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

// Both the JSON space_id and the Colorspace line of the device information are looked up here, so
// the two ID parameters follow one order. The length 6 is repeated at both calls and in the
// header, whose extern declaration gives this const array external linkage.
const char* const kLPAColorSpaceKeywords[6] = {"Lab", "Luv", "uvL", "xyY", "XYZ", "LCh"};

namespace {

// The count 4 is passed separately in InterpretTrigger, so a keyword added here needs that count
// raised too.
const char* const kLPATriggerEvents[] = {"level_high", "level_low", "edge_rising", "edge_falling"};

// Binding to a const Object selects the const operator[], so a lookup cannot add a member to the
// document. A null member name gives the element itself, which lets the same readers serve object
// members and bare array entries. The result is a reference and must not outlive the document it
// came from.
const json::UnknownElement& LpaMember(const json::UnknownElement& element, const char* member)
{
    if (!member) {
        return element;
    }
    const json::Object& object = element;
    return object[member];
}

// Limits the value first because casting a double outside the int32 range is undefined in C++. NaN
// fails both comparisons below and so needs its own test. Inside the range the cast cuts toward
// zero: 3.9 gives 3 and -3.9 gives -3, while 3e9 gives INT32_MAX.
int32 LpaClampToInt(double number)
{
    if (std::isnan(number)) {
        return 0;
    }
    if (number >= 2147483647.0) {
        return INT32_MAX;
    }
    if (number <= -2147483648.0) {
        return INT32_MIN;
    }
    return int32(number);
}

// Carriage returns count as space, so a line split at '\n' also loses the rest of a "\r\n" ending.
// In " Lab \r" the first other character is at 1 and the last at 3, which leaves 3 - 1 + 1 = 3
// characters, "Lab".
std::string LpaTrim(const std::string& text)
{
    const char* const space = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) {
        return std::string();
    }
    const size_t last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

// The sensor-error line for an interpreter outside the class.
int32 LpaShowError(ZKSensor& sensor, int line, const char* statement)
{
    // The caller hands in __LINE__ so that the report points at its own failing call; __FILE__ is
    // expanded here, so the helper fits calls from this source file.
    return sensor.ShowSensorError(__FILE__, line, statement);
}

}  // namespace

namespace lpa {

// Returns a copy, so the text stays valid after the JSON document is gone.
std::string Text(const json::UnknownElement& element, const char* member)
{
    const json::String& text = LpaMember(element, member);
    return text;
}

double Number(const json::UnknownElement& element, const char* member)
{
    const json::Number& number = LpaMember(element, member);
    return number;
}

bool Flag(const json::UnknownElement& element, const char* member)
{
    const json::Boolean& flag = LpaMember(element, member);
    return flag;
}

// Looks the member up once and then reads it with a null member name. The conversion runs before
// SetParameter is entered, so an unfit value throws without touching the parameter.
void Required(ParamExchange& params, const std::string& name, int32 type, const json::UnknownElement& element,
              const char* member)
{
    const json::UnknownElement& value = LpaMember(element, member);
    switch (type) {
    case 1:
        // JSON has a single number type, so a fraction is accepted for an integer and cut: 2.7 is
        // stored as 2.
        params.SetParameter(name.c_str(), int32_t(LpaClampToInt(Number(value))), true);
        break;
    case 3:
        params.SetParameter(name.c_str(), Number(value), true);
        break;
    case 4: {
        const std::string text = Text(value);
        params.SetParameter(name.c_str(), XJStringA(text.data(), int(text.size())), true);
        break;
    }
    case 5:
        params.SetParameter(name.c_str(), int32_t(Flag(value) ? 1 : 0), true);
        break;
    // An unlisted type writes nothing, although an absent member has already thrown by then.
    default:
        break;
    }
}

// Swallows json::Exception and nothing else. Since Required converts before it writes, a skipped
// member leaves a parameter of that name as it was.
void Optional(ParamExchange& params, const std::string& name, int32 type, const json::UnknownElement& element,
              const char* member)
{
    try {
        Required(params, name, type, element, member);
    } catch (const json::Exception&) {
    }
}

// Names are cut at 255 characters, because snprintf keeps the last byte of the buffer for the
// terminator. The format must hold exactly one %s; it arrives at run time, so the arguments have
// to be matched by hand.
std::string Name(const char* format, const std::string& prefix)
{
    char text[256];
    std::snprintf(text, sizeof(text), format, prefix.c_str());
    return text;
}

// The format needs %s before %d: "%sAxis%dMin" with "SA_ColorSpace1" and 2 gives
// "SA_ColorSpace1Axis2Min".
std::string Name(const char* format, const std::string& prefix, int n)
{
    char text[256];
    std::snprintf(text, sizeof(text), format, prefix.c_str(), n);
    return text;
}

void CopyMembers(ParamExchange& params, const std::string& prefix, const LpaCopiedMember* members, size_t count,
                 const json::UnknownElement& element)
{
    // Rows are handled in table order, so a required member that throws leaves the later rows
    // unwritten.
    for (size_t i = 0; i < count && members[i].name; ++i) {
        const LpaCopiedMember& m = members[i];
        if (m.required) {
            Required(params, Name(m.name, prefix), m.type, element, m.member);
        } else {
            Optional(params, Name(m.name, prefix), m.type, element, m.member);
        }
    }
}

}  // namespace lpa

using lpa::Name;

// Axes are numbered from 1 in array order. An axis without label, minimum or maximum throws, while
// one without axis_id is accepted. The number of axes is not written as a parameter.
int32 InterpretColorSpace(ZKSensor& sensor, ParamExchange& params, const json::UnknownElement& object,
                          const std::string& prefix)
{
    lpa::Required(params, Name("%sName", prefix), 4, object, "name");
    const std::string id = lpa::Text(object, "space_id");
    // InterpretNormalAnswer takes the address of the cursor, so the text needs a pointer variable
    // of its own, and id must live until the call returns.
    const char* cursor = id.c_str();
    sensor.InterpretNormalAnswer(params, &cursor, kLPAColorSpaceKeywords, 6, Name("%sID", prefix).c_str(), true);
    if (sensor.m_SensorErrorMsg.HasError()) {
        return LpaShowError(sensor, __LINE__, "InterpretNormalAnswer (space_id)");
    }
    const json::Array& axes = LpaMember(object, "axes");
    int n = 0;
    for (const json::UnknownElement& axis : axes) {
        ++n;
        lpa::Required(params, Name("%sAxis%dLabel", prefix, n), 4, axis, "label");
        lpa::Required(params, Name("%sAxis%dMin", prefix, n), 3, axis, "minimum");
        lpa::Required(params, Name("%sAxis%dMax", prefix, n), 3, axis, "maximum");
        lpa::Optional(params, Name("%sAxis%dID", prefix, n), 4, axis, "axis_id");
    }
    return sensor.VerifyNoSensorError();
}

// Stops at the first space that records an error. SA_ColorSpaceEntries is then not written, though
// the parameters of the spaces before it are. An empty array gives 0 entries.
int32 InterpretColorSpaces(ZKSensor& sensor, ParamExchange& params, const json::UnknownElement& array)
{
    const json::Array& spaces = array;
    int n = 0;
    for (const json::UnknownElement& space : spaces) {
        ++n;
        InterpretColorSpace(sensor, params, space, "SA_ColorSpace" + std::to_string(n));
        if (sensor.m_SensorErrorMsg.HasError()) {
            return LpaShowError(sensor, __LINE__, "InterpretColorSpace");
        }
    }
    params.SetParameter("SA_ColorSpaceEntries", int32_t(n), true);
    return sensor.VerifyNoSensorError();
}

void InterpretSamplingSettings(ParamExchange& params, const json::UnknownElement& object, const std::string& prefix)
{
    // The names already contain "Sampling", so InterpretDetectionProfile passes its own prefix on
    // unchanged.
    static const LpaCopiedMember kMembers[] = {
        {"%sSamplingLEDIntensity", 3, "led_intensity"},
        {"%sSamplingBaseSR", 3, "base_sample_rate"},
        {"%sSamplingEffectiveSR", 3, "effective_sample_rate"},
        {"%sSamplingMinDesiredSR", 3, "minimum_wanted_sample_rate"},
        {"%sSamplingLightPhase", 5, "sample_light_phase"},
        {"%sSamplingDarkPhase", 5, "sample_dark_phase"},
        {"%sSamplingAverageCount", 1, "averages"},
        {"%sSamplingAmplificationLevel", 1, "amplification"},
    };
    lpa::CopyMembers(params, prefix, kMembers, std::size(kMembers), object);
}

// Writes doubles numbered from 1: [0.9, 1.0] under prefix P gives P1 and P2 and, with withCount,
// PEntries = 2. The count comes last, so an entry that throws leaves the values before it without
// a new count.
void InterpretNumberArray(ParamExchange& params, const json::UnknownElement& array, const std::string& prefix,
                          bool withCount)
{
    const json::Array& numbers = array;
    int n = 0;
    for (const json::UnknownElement& number : numbers) {
        ++n;
        params.SetParameter(Name("%s%d", prefix, n).c_str(), lpa::Number(number), true);
    }
    if (withCount) {
        params.SetParameter(Name("%sEntries", prefix).c_str(), int32_t(n), true);
    }
}

// Joins the strings with line breaks, "a" and "b" giving "a\r\nb". The break depends on text being
// non-empty, so empty strings at the front leave no blank lines. The parameter is set after the
// loop, hence a non-string entry leaves it untouched.
void InterpretStringArray(ParamExchange& params, const json::UnknownElement& array, const std::string& name)
{
    const json::Array& strings = array;
    std::string text;
    for (const json::UnknownElement& element : strings) {
        if (!text.empty()) {
            text += "\r\n";
        }
        text += lpa::Text(element);
    }
    params.SetParameter(name.c_str(), XJStringA(text.data(), int(text.size())), true);
}

// Entry 0 goes to bit 0, so true, false, true gives 1 + 4 = 5. An empty array gives 0.
uint32 InterpretBoolArray(const json::UnknownElement& array)
{
    const json::Array& flags = array;
    uint32 mask = 0;
    uint32 i = 0;
    for (const json::UnknownElement& flag : flags) {
        // The modulo keeps the shift below 32, since a wider one is undefined. Entry 32 therefore
        // lands on bit 0 again, and the else branch lets a false there replace an earlier true.
        const uint32 bit = 1u << (i % 32);
        if (lpa::Flag(flag)) {
            mask |= bit;
        } else {
            mask &= ~bit;
        }
        ++i;
    }
    return mask;
}

int32 InterpretDetectionProfile(ZKSensor& sensor, ParamExchange& params, const json::UnknownElement& object,
                                const std::string& prefix)
{
    lpa::Required(params, Name("%sUUID", prefix), 4, object, "uuid");
    lpa::Required(params, Name("%sName", prefix), 4, object, "name");
    InterpretColorSpace(sensor, params, LpaMember(object, "colorspace"), Name("%sColorSpace", prefix));
    if (sensor.m_SensorErrorMsg.HasError()) {
        return LpaShowError(sensor, __LINE__, "InterpretColorSpace (colorspace)");
    }
    // The two arrays have separate try blocks, so an absent white reference does not cost the
    // normalization constant.
    try {
        InterpretNumberArray(params, LpaMember(object, "white_reference"), Name("%sWhiteReference", prefix), true);
    } catch (const json::Exception&) {
    }
    try {
        InterpretNumberArray(params, LpaMember(object, "normalization_constant"),
                             Name("%sNormalizationConstant", prefix), true);
    } catch (const json::Exception&) {
    }
    // Kept as JSON text, because the members of this object are not interpreted here.
    const std::string compensation = JsonToText(LpaMember(object, "compensation_settings"));
    params.SetParameter(Name("%sCompensationSettings", prefix).c_str(),
                        XJStringA(compensation.data(), int(compensation.size())), true);
    InterpretSamplingSettings(params, LpaMember(object, "sampling_settings"), prefix);
    // The UUID and the states belong to this nested object, while the hold time is a member of the
    // profile itself.
    const json::UnknownElement& output = LpaMember(object, "non_matching_output");
    lpa::Required(params, Name("%sNonMatchingOutputUUID", prefix), 4, output, "uuid");
    lpa::Required(params, Name("%sNonMatchingHoldTime", prefix), 3, object, "non_matching_hold_time");
    params.SetParameter(Name("%sNonMatchingOutputState", prefix).c_str(),
                        int32_t(InterpretBoolArray(LpaMember(output, "states"))), true);
    return sensor.VerifyNoSensorError();
}

// Splits texts such as "trigger_3_edge_rising": the digits start at 8, the loop stops at the
// underscore at 9, and the event starts at 10. A text without the prefix returns its code without
// recording it in the sensor's error holder, so the return value is what tells the caller.
int32 InterpretTrigger(ZKSensor& sensor, ParamExchange& params, const std::string& text, bool withEvent,
                       const std::string& prefix)
{
    if (text.compare(0, 8, "trigger_") != 0) {
        return ERR_WRONG_PARAMETER;
    }
    size_t at = 8;
    int32 source = 0;
    bool digits = false;
    // The bound keeps source inside int32: a value below 100000000 with one more digit is at most
    // 999999999, and the loop then ends.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && source < 100000000) {
        source = source * 10 + (text[at] - '0');
        digits = true;
        ++at;
    }
    // Without digits no source is written, which keeps that case apart from source 0.
    if (digits) {
        params.SetParameter(Name("%sSource", prefix).c_str(), int32_t(source), true);
    }
    if (withEvent) {
        // After the digits at may equal the text's size, and substr beyond the end throws
        // std::out_of_range; the test gives an empty event instead.
        const std::string event = at + 1 <= text.size() ? text.substr(at + 1) : std::string();
        const char* cursor = event.c_str();
        sensor.InterpretNormalAnswer(params, &cursor, kLPATriggerEvents, 4, Name("%sEvent", prefix).c_str(), true);
        if (sensor.m_SensorErrorMsg.HasError()) {
            return LpaShowError(sensor, __LINE__, "InterpretNormalAnswer (event)");
        }
    }
    return sensor.VerifyNoSensorError();
}

// vendor_name and vendor_key share one try: without a name the key is not read, while a name
// without a key stays written.
void InterpretDevice(ParamExchange& params, const json::UnknownElement& object, const std::string& prefix)
{
    lpa::Required(params, Name("%sID", prefix), 4, object, "id");
    lpa::Required(params, Name("%sModelName", prefix), 4, object, "model_name");
    lpa::Required(params, Name("%sModelKey", prefix), 4, object, "model_key");
    lpa::Optional(params, Name("%sVariant", prefix), 4, object, "variant");
    try {
        lpa::Required(params, Name("%sVendorName", prefix), 4, object, "vendor_name");
        lpa::Required(params, Name("%sVendorKey", prefix), 4, object, "vendor_key");
    } catch (const json::Exception&) {
    }
    lpa::Optional(params, Name("%sVendor", prefix), 4, object, "vendor");
}

// Reads "key: value" lines. The split is at the first colon, so further colons belong to the
// value, and keys not listed below are passed over.
int32 InterpretDeviceInfo(ZKSensor& sensor, const char* text, int32 length, ParamExchange& params)
{
    // Null text or a length of 0 or less becomes an empty string, for which the loop does not run.
    const std::string all(text ? text : "", size_t(text && length > 0 ? length : 0));
    std::string value;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos) {
            end = all.size();
        }
        const std::string line = all.substr(start, end - start);
        start = end + 1;
        const size_t colon = line.find(':');
        std::string key;
        if (colon == std::string::npos) {
            key = LpaTrim(line);
        } else {
            key = LpaTrim(line.substr(0, colon));
            value = LpaTrim(line.substr(colon + 1));
        }
        if (key.empty()) {
            continue;
        }
        const XJStringA v(value.data(), int(value.size()));
        if (key == "Name") {
            params.SetParameter("SA_DeviceModelName", v, true);
        } else if (key == "Serial") {
            params.SetParameter("SA_DeviceID", v, true);
        } else if (key == "Option") {
            params.SetParameter("SA_DeviceVariant", v, true);
        } else if (key == "Version") {
            params.SetParameter("SA_CurrentFirmwareVersion", v, true);
        } else if (key == "Protocol") {
            // DetectBinaryModeSerial reads this number and takes 3 as binary mode; a protocol name
            // not listed here gives -1.
            params.SetParameter("SA_SerialProtocol",
                                int32_t(value == "eliza" ? 1 : (value == "binary_emitter" ? 3 : -1)), true);
        } else if (key == "Colorspace") {
            const char* cursor = value.c_str();
            sensor.InterpretNormalAnswer(params, &cursor, kLPAColorSpaceKeywords, 6, "SA_ColorSpaceID", true);
            if (sensor.m_SensorErrorMsg.HasError()) {
                return LpaShowError(sensor, __LINE__, "InterpretNormalAnswer (Colorspace)");
            }
        }
    }
    return sensor.VerifyNoSensorError();
}

void InterpretFirmware(ParamExchange& params, const json::UnknownElement& object, const std::string& prefix)
{
    static const LpaCopiedMember kMembers[] = {
        {"%sName", 4, "name"},
        {"%sID", 4, "id"},
        {"%sVersion", 4, "version"},
        {"%sChannel", 4, "channel"},
        {"%sCreatedOn", 4, "created_on"},
        {"%sNotes", 4, "notes", false},
    };
    lpa::CopyMembers(params, prefix, kMembers, std::size(kMembers), object);
    // InterpretStringArray writes after its loop, so an unfit entry leaves WorksWith unset instead
    // of storing half a list.
    try {
        InterpretStringArray(params, LpaMember(object, "works_with"), Name("%sWorksWith", prefix));
    } catch (const json::Exception&) {
    }
}

void InterpretFirmwareUpload(ParamExchange& params, const json::UnknownElement& object, const std::string& prefix)
{
    // Type 1 limits the sizes to int32, so a reported size of 3000000000 is stored as 2147483647.
    static const LpaCopiedMember kMembers[] = {
        {"%sUUID", 4, "uuid"},
        {"%sBuildID", 4, "build_id"},
        {"%sStatus", 4, "status"},
        {"%sUploadedSize", 1, "uploaded_size"},
        {"%sExpectedSize", 1, "expected_size"},
        {"%sMaxChunkSize", 1, "max_chunk_size"},
    };
    lpa::CopyMembers(params, prefix, kMembers, std::size(kMembers), object);
}

// None of the four members is optional here: an unfit one throws, and those after it are not read.
void InterpretTime(ParamExchange& params, const json::UnknownElement& object)
{
    InterpretStringArray(params, LpaMember(object, "ntp_servers"), "SA_NTPServers");
    InterpretStringArray(params, LpaMember(object, "default_ntp_servers"), "SA_DefaultNTPServers");
    lpa::Required(params, "SA_Now", 4, object, "now");
    lpa::Required(params, "SA_Timezone", 4, object, "timezone");
}

void InterpretKeypadOutput(ParamExchange& params, const json::UnknownElement& object, const std::string& prefix)
{
    lpa::Required(params, Name("%sName", prefix), 4, object, "name");
    lpa::Required(params, Name("%sType", prefix), 4, object, "type");
    const json::Array& steps = LpaMember(object, "animation");
    int n = 0;
    for (const json::UnknownElement& step : steps) {
        ++n;
        lpa::Required(params, Name("%sAnimation%dEnabled", prefix, n), 5, step, "enabled");
        lpa::Required(params, Name("%sAnimation%dDuration", prefix, n), 3, step, "duration");
        SetParameterFromJson(params, Name("%sAnimation%dColor", prefix, n).c_str(), 4, step, "color");
    }
    // Written after the steps, so a step that throws leaves the count out; an empty animation
    // gives 0.
    params.SetParameter(Name("%sAnimationEntries", prefix).c_str(), int32_t(n), true);
}

void InterpretDefault(ParamExchange& params, const json::UnknownElement& object, const std::string& prefix)
{
    lpa::Required(params, Name("%sKey", prefix), 4, object, "key");
    lpa::Required(params, Name("%sObjectType", prefix), 4, object, "object_type");
    lpa::Required(params, Name("%sUUID", prefix), 4, object, "uuid");
    // Stored as JSON text instead of through Required, so the value need not be a string.
    const std::string value = JsonToText(LpaMember(object, "value"));
    params.SetParameter(Name("%sValue", prefix).c_str(), XJStringA(value.data(), int(value.size())), true);
}
