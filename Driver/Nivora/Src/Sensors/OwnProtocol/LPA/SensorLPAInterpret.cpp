// The member `data` of an answer turned into SA_ parameters, by command.
#include "Src/Sensors/OwnProtocol/LPA/LPAResources.h"
#include "Src/Sensors/OwnProtocol/LPA/SensorLPA.h"

#include <iterator>

namespace {

// The position of a word is the value that Keyword stores, so "modbus" gives 2. New words belong
// at the end, together with the count passed by the caller, or the stored numbers change their
// meaning. Index 0, "none", is also what ProtocolSettings stores for a null type.
const char* const kLpaProtocols[] = {"none", "eliza", "modbus", "binary_emitter"};
// Kept in step with kLpaProtocols: the two "__INVALID__" entries hold the places of "none" and
// "modbus", so "eliza" is 1 and "binary_emitter" is 3 in both tables.
const char* const kLpaSerialProtocols[] = {"__INVALID__", "eliza", "__INVALID__", "binary_emitter"};
const char* const kLpaFrameFormats[] = {"rtu", "ascii"};
// AnswerSetBinaryEmitter compares the stored index with 1 for udp and 2 for rs232, so the order
// here decides which transport details it reads. Index 0 has no keyword of its own; the handler
// stores it when the answer names no transport.
const char* const kLpaTransports[] = {"__INVALID__", "udp", "rs232", "usb"};

// Looks up a member that has to be there: an element that is no object, or an object without the
// member, throws json::Exception. Callers that can do without the member ask LpaHas first or catch
// the exception. The result is a reference into the parsed answer and is valid only as long as
// that answer lives.
const json::UnknownElement& LpaAt(const json::UnknownElement& element, const char* member)
{
    const json::Object& object = element;
    return object[member];
}

// Only the name is looked for, so a member whose value is null counts as present. An element that
// is not an object makes the conversion throw, which is turned into false here; this lets a caller
// probe without a try of its own.
bool LpaHas(const json::UnknownElement& element, const char* member)
{
    try {
        const json::Object& object = element;
        return object.FindMember(member) != object.End();
    } catch (const json::Exception&) {
        return false;
    }
}

// Finds the type by trying the conversion: json::Null binds only to a null value and any other
// type throws. The element must already exist, so for a missing member it is the LpaAt in the
// caller that throws, outside this try.
bool LpaIsNull(const json::UnknownElement& element)
{
    try {
        const json::Null& null = element;
        (void)null;
        return true;
    } catch (const json::Exception&) {
        return false;
    }
}

// The format must contain exactly one conversion for an int: "SA_Trigger%d" with 2 gives
// "SA_Trigger2".
std::string LpaNumbered(const char* format, int n)
{
    // snprintf writes 127 characters at the most plus the terminator, so a longer name would be
    // cut without notice. The formats in use stay far below that.
    char text[128];
    std::snprintf(text, sizeof(text), format, n);
    return text;
}

}  // namespace

// What the handler of one command works on.
struct LpaAnswer {
    // The references own nothing. InterpretLpaAnswer builds the struct on its stack for one call
    // of a handler, so no handler may keep a pointer to it or to its data afterwards.
    SensorLPA& sensor;
    ParamExchange& params;
    const json::UnknownElement& data;
    // Bound to sensor.m_SensorErrorMsg by InterpretLpaAnswer. What a handler sees through err and
    // what an interpreter leaves on the sensor are therefore the same message.
    ErrorMsg& err;
    // A code of the serial command lines.
    bool serial;
    // AnswerMembers, AnswerObject and AnswerChecked take their whole work order from here, so it
    // must point to the row before one of them runs. The other handlers don't look at it.
    const LpaAnswerRow* row = nullptr;

    // A keyword into its index; false (after the sensor-error line) when unknown.
    bool Keyword(const std::string& text, const char* const* table, int32 count, const char* name)
    {
        // The sensor's function takes the address of the text pointer, so a local variable has to
        // hold it. The characters stay owned by text, which outlives the call.
        const char* cursor = text.c_str();
        sensor.InterpretNormalAnswer(params, &cursor, table, count, name, true);
        // The outcome is read from the shared error message and not from the call. An error
        // already on the sensor before this keyword would give false as well, so earlier errors
        // have to be handled first.
        return !err.HasError();
    }

    // Each element of array through one, numbered by format; the count as entries.
    template <class One>
    void List(const json::UnknownElement& array, const char* format, const char* entries, One&& one)
    {
        // Data that is no array throws here, before any parameter is set. List doesn't catch it,
        // so the exception goes up through the handler.
        const json::Array& elements = array;
        int n = 0;
        for (const json::UnknownElement& element : elements) {
            // Counting before the call makes the numbers start at 1: three elements with
            // "SA_Default%d" become SA_Default1 to SA_Default3, and n ends as the count.
            ++n;
            one(element, LpaNumbered(format, n));
        }
        // Set last, and also for an empty array, where it is 0. If an element throws, the
        // parameters of the elements before it are set but the count is not.
        params.SetParameter(entries, int32_t(n), true);
    }

    // The same through an interpreter that leaves its error on the sensor:
    // the error ends the list (its line, and the code).
    ERR_CODE CheckedList(const json::Array& elements, const char* format, const char* entries, const char* step,
                         int32 (*interpret)(ZKSensor&, ParamExchange&, const json::UnknownElement&, const std::string&))
    {
        int n = 0;
        for (const json::UnknownElement& element : elements) {
            ++n;
            // The return value is dropped on purpose: whether the element was good is decided by
            // the sensor's error message in the next step.
            interpret(sensor, params, element, LpaNumbered(format, n));
            if (sensor.m_SensorErrorMsg.HasError()) {
                // The line given here is the same for every list that fails, so step is what tells
                // the lists apart in the error. The parameters of the elements handled so far stay
                // set, while the count of entries is never written.
                return sensor.ShowSensorError(__FILE__, __LINE__, step);
            }
        }
        params.SetParameter(entries, int32_t(n), true);
        return ERR_NOERROR;
    }

    // Sets up to three parameters from the "protocol" member and returns false only for an unknown
    // keyword; a missing "protocol" or "type" throws instead. Nothing is rolled back, so after a
    // failure in the frame format the protocol and slave parameters are already set. The callers
    // report false under the name of the protocol parameter, whichever of the two keywords failed.
    bool ProtocolSettings(const char* protocolName, const char* slaveName, const char* formatName)
    {
        const json::UnknownElement& protocol = LpaAt(data, "protocol");
        const json::UnknownElement& type = LpaAt(protocol, "type");
        // A null type is a valid answer meaning no protocol. It is stored as 0, the index of
        // "none", because there is no text to look up.
        if (LpaIsNull(type)) {
            params.SetParameter(protocolName, int32_t(0), true);
        } else if (!Keyword(lpa::Text(type), kLpaProtocols, 4, protocolName)) {
            return false;
        }
        // Without a slave_id the parameter is still set, to 0, so a reader finds a value for
        // protocols that have no slave address.
        if (LpaHas(protocol, "slave_id")) {
            lpa::Optional(params, slaveName, 1, protocol, "slave_id");
        } else {
            params.SetParameter(slaveName, int32_t(0), true);
        }
        // Unlike the slave id, an absent frame format leaves its parameter untouched: index 0
        // already means "rtu" and can't stand for "not given".
        if (LpaHas(protocol, "frame_format")) {
            if (!Keyword(lpa::Text(protocol, "frame_format"), kLpaFrameFormats, 2, formatName)) {
                return false;
            }
        }
        return true;
    }
};

namespace {

// After a step that may have left an error on the sensor: its line, and the code.
#define LPA_ANSWER_ERROR_TEXT(statementText)                                                                           \
    do {                                                                                                               \
        if (a.sensor.m_SensorErrorMsg.HasError()) {                                                                    \
            return a.sensor.ShowSensorError(__FILE__, __LINE__, statementText);                                        \
        }                                                                                                              \
    } while (0)

using lpa::Optional;
using lpa::Required;

// The rows that only copy members of the data.
ERR_CODE AnswerMembers(LpaAnswer& a)
{
    // 3 is the full capacity of a row, the same limit that LpaMembersRow asserts. A row that names
    // one member therefore hands over two more slots at their default values.
    lpa::CopyMembers(a.params, "", a.row->members, 3, a.data);
    return ERR_NOERROR;
}

// The rows that only run one interpreter of objects.
ERR_CODE AnswerObject(LpaAnswer& a)
{
    const LpaAnswerRow& row = *a.row;
    // The list name chooses the path and with it the meaning of prefix. With "users" the prefix
    // "SA_User%d" is a format numbered per element and entries must be set; without a list
    // "SA_User" is used as it stands on the data itself. Both paths need row.object.
    if (row.list) {
        a.List(LpaAt(a.data, row.list), row.prefix, row.entries,
               [&](const json::UnknownElement& e, const std::string& p) { row.object(a.params, e, p); });
    } else {
        row.object(a.params, a.data, row.prefix);
    }
    return ERR_NOERROR;
}

// The rows that only run one checked interpreter on the data.
ERR_CODE AnswerChecked(LpaAnswer& a)
{
    // As in CheckedList, the result of the interpreter shows in the sensor's error message and not
    // in its return value.
    a.row->checked(a.sensor, a.params, a.data, a.row->prefix);
    // The macro refers to the answer by the name a and returns from the function around it. It
    // therefore fits only handlers whose parameter is called a; inside a lambda given to List its
    // return would leave just the lambda.
    LPA_ANSWER_ERROR_TEXT(a.row->step);
    return ERR_NOERROR;
}

// A row that runs one checked interpreter on the data under prefix; the
// interpreter's name is the step of its error.
constexpr LpaAnswerRow LpaCheckedRow(SCmd_t code, const char* name,
                                     int32 (*checked)(ZKSensor&, ParamExchange&, const json::UnknownElement&,
                                                      const std::string&),
                                     const char* prefix, const char* step)
{
    // Only the three leading fields are given by position; the others are set by name, so these
    // rows don't depend on the order of the later fields as the plain brace rows of the table do.
    // Fields not named here keep their defaults.
    LpaAnswerRow row{code, name, AnswerChecked};
    row.checked = checked;
    row.prefix = prefix;
    row.step = step;
    return row;
}
// Stringizing the argument keeps the step text equal to the function in the row: passing
// InterpretMatcher gives the step "InterpretMatcher" without writing it twice.
#define LPA_CHECKED_ROW(code, name, interpret, prefix) LpaCheckedRow(code, name, interpret, prefix, #interpret)

// A row that copies members, for member lists several rows share.
template <size_t N>
constexpr LpaAnswerRow LpaMembersRow(SCmd_t code, const char* name, const LpaCopiedMember (&members)[N])
{
    // N comes from the array passed in, so a fourth entry in a shared list stops the build instead
    // of writing past row.members.
    static_assert(N <= 3, "a row copies three members at the most");
    LpaAnswerRow row{code, name, AnswerMembers};
    // An array can't be assigned as a whole, so the entries are copied one at a time. The slots
    // from N on keep their defaults.
    for (size_t i = 0; i < N; ++i) {
        row.members[i] = members[i];
    }
    return row;
}

// A row that runs one interpreter on each element of the data's list member.
constexpr LpaAnswerRow LpaListRow(SCmd_t code, const char* name,
                                  void (*object)(ParamExchange&, const json::UnknownElement&, const std::string&),
                                  const char* prefix, const char* list, const char* entries)
{
    // Setting list below is what sends AnswerObject into its list path, so prefix has to contain a
    // %d and entries has to name the count parameter.
    LpaAnswerRow row{code, name, AnswerObject};
    row.object = object;
    row.prefix = prefix;
    row.list = list;
    row.entries = entries;
    return row;
}

// Shared by the set and get rows of both the plain and the serial codes, so a change here alters
// four answers at once.
constexpr LpaCopiedMember kKeypadMembers[] = {{"SA_KeypadVisualizationURL", 4, "visualization_url", false},
                                              {"SA_KeypadLocked", 5, "locked"}};
// Three entries fill a row completely. One more would need a larger members array in the row, or a
// handler with its own list as kEmitterMembers has.
constexpr LpaCopiedMember kFirmwareStatusMembers[] = {{"SA_FirmwareSourceURL", 4, "source_url", false},
                                                      {"SA_FirmwareBuildID", 4, "build_id"},
                                                      {"SA_FirmwareVersion", 4, "version"}};

// The emission settings of a binary emitter.
const LpaCopiedMember kEmitterMembers[] = {
    {"SA_PeriodTime", 3, "period"},
    {"SA_TriggerLevelHigh", 1, "while_trigger_levels_high"},
    {"SA_TriggerLevelLow", 1, "while_trigger_levels_low"},
    {"SA_TriggerRisingEdge", 1, "on_trigger_edges_rising"},
    {"SA_TriggerFallingEdge", 1, "on_trigger_edges_falling"},
    {"SA_TriggerValueCount", 1, "wanted_edge_based_emission_count"},
};

// Both members have to be in the answer. If "scopes" is missing, LpaAt throws after the actions
// have already been stored.
ERR_CODE AnswerGetAccessControl(LpaAnswer& a)
{
    InterpretStringArray(a.params, LpaAt(a.data, "actions"), "SA_Actions");
    InterpretStringArray(a.params, LpaAt(a.data, "scopes"), "SA_Scopes");
    return ERR_NOERROR;
}

ERR_CODE AnswerLogin(LpaAnswer& a)
{
    // These two lookups drop their results and are there for the exception: if either member is
    // missing, LpaAt throws before the first parameter is set, so user name and timeout are not
    // stored from half an answer.
    LpaAt(a.data, "logged_in_user");
    LpaAt(a.data, "session_timeout");
    SetParameterFromJson(a.params, "SA_UserName", 4, a.data, "logged_in_user");
    SetParameterFromJson(a.params, "SA_UserSessionTimeout", 1, a.data, "session_timeout");
    return ERR_NOERROR;
}

ERR_CODE AnswerLoginSerial(LpaAnswer& a)
{
    // An answer without a usable session is accepted. The first exception ends the block, the
    // parameters set before it stay, the later ones are left unset, and the handler still returns
    // ERR_NOERROR. The same holds for both codes that use it, 4103 and 4104.
    try {
        const json::UnknownElement& session = LpaAt(a.data, "session");
        Required(a.params, "SA_TimeCreated", 4, session, "time_created");
        Required(a.params, "SA_Timeout", 4, session, "timeout");
        Required(a.params, "SA_TimeExpires", 4, session, "time_expires");
    } catch (const json::Exception&) {
    }
    return ERR_NOERROR;
}

ERR_CODE AnswerGetDefaultsList(LpaAnswer& a)
{
    // The two lists are numbered separately, each from 1, and each has its own count. One device
    // default and two factory defaults give SA_Default1, SA_FactoryDefault1 and
    // SA_FactoryDefault2.
    a.List(LpaAt(a.data, "defaults"), "SA_Default%d", "SA_DefaultEntries",
           [&](const json::UnknownElement& e, const std::string& p) { InterpretDefault(a.params, e, p); });
    a.List(LpaAt(a.data, "factory_defaults"), "SA_FactoryDefault%d", "SA_FactoryDefaultEntries",
           [&](const json::UnknownElement& e, const std::string& p) { InterpretDefault(a.params, e, p); });
    return ERR_NOERROR;
}

ERR_CODE AnswerGetDeviceSerial(LpaAnswer& a)
{
    // Indexed by SP_DeviceProperty. Slot 0 is null because property 0 asks for the whole device,
    // which InterpretDevice names by itself, and is never used as an index.
    static const char* const kNames[] = {nullptr,
                                         "SA_DeviceID",
                                         "SA_DeviceModelKey",
                                         "SA_DeviceModelName",
                                         "SA_DeviceVariant",
                                         "SA_DeviceVendorKey",
                                         "SA_DeviceVendorName"};
    // The serial answer doesn't say which property it carries, so the handler reads it from the
    // parameters of the request. The last number, 6, is the last index of kNames; a new property
    // has to extend both.
    const int32 property = a.params.ExtractParameterInt("SP_DeviceProperty", 0, 0, 6, a.err);
    if (property == 0) {
        InterpretDevice(a.params, a.data, "SA_Device");
    } else if (property == 4) {
        // The variant is the one single value not read through Required. AnswerGetInfoSerial
        // treats it in a similar way, taking "option" with Optional.
        SetParameterFromJson(a.params, kNames[property], 4, a.data);
    } else {
        // The data is the bare value here and not an object, so no member name is given. Property
        // 3 puts it into SA_DeviceModelName.
        Required(a.params, kNames[property], 4, a.data, nullptr);
    }
    return ERR_NOERROR;
}

ERR_CODE AnswerGetInfoSerial(LpaAnswer& a)
{
    Optional(a.params, "SA_DeviceVariant", 4, a.data, "option");
    Required(a.params, "SA_CurrentFirmwareVersion", 4, a.data, "version");
    Required(a.params, "SA_DeviceID", 4, a.data, "serial");
    Required(a.params, "SA_DeviceModelName", 4, a.data, "name");
    // The serial table applies: "eliza" gives 1 and "binary_emitter" 3, while "modbus" is unknown
    // and ends the handler. Version, serial number and name have been stored by then and stay.
    if (!a.Keyword(lpa::Text(a.data, "protocol"), kLpaSerialProtocols, 4, "SA_SerialProtocol")) {
        return a.sensor.ShowSensorError(__FILE__, __LINE__, "SA_SerialProtocol");
    }
    // 6 is how many entries of kLPAColorSpaceKeywords are searched. AnswerGetSensorCapabilities
    // passes the same number for its tolerance maps, so the two have to change together.
    if (!a.Keyword(lpa::Text(a.data, "colorspace"), kLPAColorSpaceKeywords, 6, "SA_ColorSpaceID")) {
        return a.sensor.ShowSensorError(__FILE__, __LINE__, "SA_ColorSpaceID");
    }
    return ERR_NOERROR;
}

ERR_CODE AnswerGetFirmwareList(LpaAnswer& a)
{
    bool listed = false;
    try {
        // The conversion is only a probe: it throws when "images" is missing or is no array, and
        // the answer then counts as an empty list.
        const json::Array& images = LpaAt(a.data, "images");
        (void)images;
        listed = true;
    } catch (const json::Exception&) {
    }
    // The list is walked outside the try, so that an exception from one malformed image goes to
    // the caller and is not mistaken for a missing list.
    if (listed) {
        a.List(LpaAt(a.data, "images"), "SA_Firmware%d", "SA_FirmwareEntries",
               [&](const json::UnknownElement& e, const std::string& p) { InterpretFirmwareUpload(a.params, e, p); });
    } else {
        a.params.SetParameter("SA_FirmwareEntries", int32_t(0), true);
    }
    return ERR_NOERROR;
}

ERR_CODE AnswerGetKeypadEvents(LpaAnswer& a)
{
    a.List(LpaAt(a.data, "events"), "SA_KeypadEvent%d", "SA_KeypadEventEntries",
           [&](const json::UnknownElement& e, const std::string& p) {
               // The names are built from the numbered prefix, so the source of the second event
               // ends up in SA_KeypadEvent2Source.
               Required(a.params, p + "Source", 4, e, "source");
               Required(a.params, p + "Name", 4, e, "name");
               Required(a.params, p + "Event", 4, e, "event");
               Required(a.params, p + "Timestamp", 1, e, "timestamp");
           });
    return ERR_NOERROR;
}

ERR_CODE AnswerSetRS232Settings(LpaAnswer& a)
{
    // Serves the set and the get command alike, since both answers carry the settings in the same
    // form. The baud rate follows only if the protocol was understood, and it lies beside
    // "protocol" in the data, not inside it.
    if (!a.ProtocolSettings("SA_RS232Protocol", "SA_RS232SlaveID", "SA_RS232FrameFormat")) {
        return a.sensor.ShowSensorError(__FILE__, __LINE__, "SA_RS232Protocol");
    }
    Required(a.params, "SA_RS232Baudrate", 1, a.data, "baud_rate");
    return ERR_NOERROR;
}

ERR_CODE AnswerSetUSBSettings(LpaAnswer& a)
{
    // The same as for RS232 but without a baud rate, so the shared protocol part is all there is
    // to read.
    if (!a.ProtocolSettings("SA_USBProtocol", "SA_USBSlaveID", "SA_USBFrameFormat")) {
        return a.sensor.ShowSensorError(__FILE__, __LINE__, "SA_USBProtocol");
    }
    return ERR_NOERROR;
}

ERR_CODE AnswerSetBinaryEmitter(LpaAnswer& a)
{
    int32 medium = 0;
    std::string transport;
    bool haveTransport = false;
    // Only reading the text is guarded. The keyword lookup stays outside, so a missing transport
    // is accepted as 0 while an unknown one is an error.
    try {
        transport = lpa::Text(a.data, "transport");
        haveTransport = true;
    } catch (const json::Exception&) {
    }
    if (haveTransport) {
        if (!a.Keyword(transport, kLpaTransports, 4, "SA_TransportMedium")) {
            return a.sensor.ShowSensorError(__FILE__, __LINE__, "SA_TransportMedium");
        }
        // Reads back the index that Keyword has just stored, so that the branches below can
        // compare numbers. "rs232" is stored as 2 and leads to the baud rate.
        a.params.ExtractParameter("SA_TransportMedium", medium, a.err, false);
    } else {
        a.params.SetParameter("SA_TransportMedium", int32_t(0), true);
    }
    // "transport_details" is looked up only for udp and rs232. For usb (3) or no transport (0) the
    // answer may come without it; looking it up regardless would throw.
    if (medium == 1) {
        const json::UnknownElement& details = LpaAt(a.data, "transport_details");
        Required(a.params, "SA_UDPPort", 1, details, "port");
        Required(a.params, "SA_UDPPeerAddress", 4, details, "host");
    } else if (medium == 2) {
        Required(a.params, "SA_Baudrate", 1, LpaAt(a.data, "transport_details"), "baud_rate");
    }
    // The list has six entries, twice what a row can hold, so the count is taken from the array
    // and this can't be an AnswerMembers row.
    lpa::CopyMembers(a.params, "", kEmitterMembers, std::size(kEmitterMembers), a.data);
    return ERR_NOERROR;
}

ERR_CODE AnswerGetBinaryEmitterSerial(LpaAnswer& a)
{
    // In the serial answer the emission settings sit one level down in "details", with the name
    // beside them. The transport is not read here.
    lpa::CopyMembers(a.params, "", kEmitterMembers, std::size(kEmitterMembers), LpaAt(a.data, "details"));
    Required(a.params, "SA_Name", 4, a.data, "name");
    return ERR_NOERROR;
}

ERR_CODE AnswerGetSensorCapabilities(LpaAnswer& a)
{
    Required(a.params, "SA_MaximumSamplerate", 1, a.data, "maximum_sample_rate");
    Optional(a.params, "SA_MaximumMatchersCount", 1, a.data, "maximum_matchers_count");
    Optional(a.params, "SA_MaximumDetectablesCount", 1, a.data, "maximum_detectables_count");
    Required(a.params, "SA_OutputPinCount", 1, a.data, "output_pin_count");
    a.List(LpaAt(a.data, "tolerances"), "SA_Tolerance%d", "SA_ToleranceEntries",
           [&](const json::UnknownElement& e, const std::string& p) {
               Required(a.params, p + "Shape", 4, e, "shape");
               // "limits" itself must exist, but its members are read with Optional, so a
               // tolerance may bring, for example, only a radius.
               const json::UnknownElement& limits = LpaAt(e, "limits");
               Optional(a.params, p + "LimitRadius", 3, limits, "radius");
               Optional(a.params, p + "LimitHalfHeight", 3, limits, "half_height");
               Optional(a.params, p + "LimitHalfDistance", 3, limits, "half_distance");
               Optional(a.params, p + "LimitHalfAngle", 3, limits, "half_angle");
               // A limit without "half_edges" is normal, so the exception is dropped and the other
               // limits remain set. The try lies inside the lambda so that only the edges of this
               // one tolerance are skipped.
               try {
                   const json::Array& edges = LpaAt(limits, "half_edges");
                   // At most three edges are stored and further ones are ignored. The index starts
                   // at 0 but the names at 1: two edges give LimitHalfEdge1 and LimitHalfEdge2.
                   for (size_t m = 0; m < 3 && m < edges.Size(); ++m) {
                       a.params.SetParameter((p + "LimitHalfEdge" + std::to_string(m + 1)).c_str(),
                                             lpa::Number(edges[m]), true);
                   }
               } catch (const json::Exception&) {
               }
           });
    {
        // The loop is written out instead of using List because an error in InterpretTrigger has
        // to return from the handler, which a lambda could not do. CheckedList doesn't fit either,
        // since the event names are gathered for each trigger too.
        const json::Array& sources = LpaAt(a.data, "trigger_sources");
        int n = 0;
        for (const json::UnknownElement& source : sources) {
            ++n;
            const std::string prefix = LpaNumbered("SA_Trigger%d", n);
            InterpretTrigger(a.sensor, a.params, lpa::Text(source, "name"), false, prefix);
            LPA_ANSWER_ERROR_TEXT("InterpretTrigger");
            std::string events;
            const json::Array& eventList = LpaAt(source, "events");
            for (const json::UnknownElement& event : eventList) {
                // The separator goes before each further name, so there is none at the end: "a"
                // and "b" become "a\r\nb". A trigger without events still gets its parameter, with
                // an empty text.
                if (!events.empty()) {
                    events += "\r\n";
                }
                events += lpa::Text(event, "name");
            }
            a.params.SetParameter((prefix + "Events").c_str(), XJStringA(events.data(), int(events.size())), true);
        }
        a.params.SetParameter("SA_TriggerEntries", int32_t(n), true);
    }
    // Actions may be absent from the capabilities, while AnswerGetActionList insists on the same
    // member.
    if (LpaHas(a.data, "actions")) {
        InterpretActions(a.params, LpaAt(a.data, "actions"));
    }
    InterpretStringArray(a.params, LpaAt(a.data, "settings_categories"), "SA_SettingCategories");
    InterpretStringArray(a.params, LpaAt(a.data, "output_drivers"), "SA_OutputDrivers");
    InterpretColorSpaces(a.sensor, a.params, LpaAt(a.data, "colorspaces"));
    LPA_ANSWER_ERROR_TEXT("InterpretColorSpaces");
    // Without this member the count is set to 0 below, so a reader of the entries finds a value in
    // both cases.
    if (LpaHas(a.data, "colorspace_tolerance_maps")) {
        const json::Array& maps = LpaAt(a.data, "colorspace_tolerance_maps");
        int n = 0;
        for (const json::UnknownElement& map : maps) {
            ++n;
            const std::string p = LpaNumbered("SA_ColorSpaceToleranceMap%d", n);
            // The temporary string p + "ID" lives until the whole condition is evaluated, so the
            // pointer passed to Keyword stays valid during the call.
            if (!a.Keyword(lpa::Text(map, "colorspace_id"), kLPAColorSpaceKeywords, 6, (p + "ID").c_str())) {
                return a.sensor.ShowSensorError(__FILE__, __LINE__, "colorspace_id");
            }
            Required(a.params, p + "Shape", 4, map, "tolerance_shape");
            const json::UnknownElement& axes = LpaAt(map, "limits_axes_map");
            // Each pair is the JSON member and the ending of the parameter name. They differ in
            // more than case: "half_edges" of the first map is stored under
            // SA_ColorSpaceToleranceMap1LimitAxisHalfEdge.
            static const char* const kAxes[][2] = {{"radius", "Radius"},
                                                   {"half_height", "HalfHeight"},
                                                   {"half_edges", "HalfEdge"},
                                                   {"half_distance", "HalfDistance"},
                                                   {"half_angle", "HalfAngle"}};
            for (const auto& axis : kAxes) {
                // Each axis has a try of its own, so one that the map doesn't mention is skipped
                // and the axes after it are still read. A single try around the loop would stop at
                // the first gap.
                try {
                    InterpretStringArray(a.params, LpaAt(axes, axis[0]), p + "LimitAxis" + axis[1]);
                } catch (const json::Exception&) {
                }
            }
        }
        a.params.SetParameter("SA_ColorSpaceToleranceMapEntries", int32_t(n), true);
    } else {
        a.params.SetParameter("SA_ColorSpaceToleranceMapEntries", int32_t(0), true);
    }
    return ERR_NOERROR;
}

ERR_CODE AnswerGetSensorColorSpaceList(LpaAnswer& a)
{
    // The list is wrapped in "colorspaces" here, whereas the serial handler below passes the data
    // itself because it is already the list.
    InterpretColorSpaces(a.sensor, a.params, LpaAt(a.data, "colorspaces"));
    LPA_ANSWER_ERROR_TEXT("InterpretColorSpaces");
    return ERR_NOERROR;
}

ERR_CODE AnswerGetSensorColorSpaceListSerial(LpaAnswer& a)
{
    InterpretColorSpaces(a.sensor, a.params, a.data);
    LPA_ANSWER_ERROR_TEXT("InterpretColorSpaces");
    return ERR_NOERROR;
}

ERR_CODE AnswerGetDetectionProfileList(LpaAnswer& a)
{
    // Stored before the list is walked, so the current profile is known even when one of the
    // profiles then fails. Selecting a profile is answered in the same form as listing them.
    Required(a.params, "SA_CurrentProfileUUID", 4, a.data, "current_profile_id");
    return a.CheckedList(LpaAt(a.data, "profiles"), "SA_DetectionProfile%d", "SA_DetectionProfileEntries",
                         "InterpretDetectionProfile", InterpretDetectionProfile);
}

ERR_CODE AnswerExecDetectionProfileAutoGain(LpaAnswer& a)
{
    // The compensation settings are handed on as JSON text without looking inside, so their
    // structure may differ from sensor to sensor. Only the sampling settings are split into
    // parameters.
    const std::string text = JsonToText(LpaAt(a.data, "compensation_settings"));
    a.params.SetParameter("SA_DetectionProfileCompensationSettings", XJStringA(text.data(), int(text.size())), true);
    InterpretSamplingSettings(a.params, LpaAt(a.data, "sampling_settings"), "SA_DetectionProfile");
    return ERR_NOERROR;
}

ERR_CODE AnswerGetDetectionProfileWhiteRef(LpaAnswer& a)
{
    InterpretNumberArray(a.params, LpaAt(a.data, "white_reference"), "SA_DetectionProfileWhiteReference", true);
    return ERR_NOERROR;
}

ERR_CODE AnswerGetSensorMatcherList(LpaAnswer& a)
{
    // Serial answers are the array itself, the others wrap it in "matchers". The cast in each
    // branch performs the conversion to an array and gives both branches one type, so the
    // reference binds to the parsed data without a copy. LpaAt runs only in the branch that is
    // taken; on serial data it would throw.
    const json::Array& matchers =
        a.serial ? static_cast<const json::Array&>(a.data) : static_cast<const json::Array&>(LpaAt(a.data, "matchers"));
    return a.CheckedList(matchers, "SA_Matcher%d", "SA_MatcherEntries", "InterpretMatcher", InterpretMatcher);
}

ERR_CODE AnswerGetSensorMatcherSerial(LpaAnswer& a)
{
    // The property of the request decides the form of the data: 0 is a whole matcher object, each
    // other value a single bare field. An error left in a.err by the extraction is not tested
    // here; it is the sensor's own message, so VerifyNoSensorError finds it at the end at the
    // latest.
    const int32 property = a.params.ExtractParameterInt("SP_MatcherProperty", 0, 0, 7, a.err);
    switch (property) {
    case 0:
        InterpretMatcher(a.sensor, a.params, a.data, "SA_Matcher");
        LPA_ANSWER_ERROR_TEXT("InterpretMatcher");
        break;
    case 1:
        Required(a.params, "SA_MatcherName", 4, a.data, nullptr);
        break;
    case 2:
        Required(a.params, "SA_MatcherHoldTime", 3, a.data, nullptr);
        break;
    case 3:
        // InterpretBoolArray turns the array of flags into one integer, so the output pattern is a
        // single parameter and not one per pin.
        a.params.SetParameter("SA_MatcherOutputPattern", int32_t(InterpretBoolArray(a.data)), true);
        break;
    case 4:
        InterpretMatcherTolerance(a.sensor, a.params, a.data, "SA_MatcherTolerance");
        LPA_ANSWER_ERROR_TEXT("InterpretMatcherTolerance");
        break;
    case 5:
        Required(a.params, "SA_MatcherDetectableCount", 1, a.data, nullptr);
        break;
    case 6:
        Required(a.params, "SA_MatcherResetOutputAfterHoldTimeExpired", 5, a.data, nullptr);
        break;
    // Within the range 0 to 7 given above, only 7 arrives here: the bare UUID.
    default:
        Required(a.params, "SA_MatcherUUID", 4, a.data, nullptr);
        break;
    }
    return ERR_NOERROR;
}

ERR_CODE AnswerGetDefaultsSerial(LpaAnswer& a)
{
    const int32 property = a.params.ExtractParameterInt("SP_DefaultsProperty", 0, 0, 2, a.err);
    // The hold time alone is complete at this point. Returning early keeps the tolerance
    // interpreter below away from a plain number.
    if (property == 1) {
        Required(a.params, "SA_DefaultsHoldTime", 3, a.data, nullptr);
        return ERR_NOERROR;
    }
    // For property 0 the data is the whole defaults object and the tolerance one of its members;
    // for property 2 the data is already the tolerance.
    InterpretMatcherTolerance(a.sensor, a.params, property == 0 ? LpaAt(a.data, "tolerance") : a.data,
                              "SA_DefaultsTolerance");
    LPA_ANSWER_ERROR_TEXT("InterpretMatcherTolerance");
    // Only the whole object also brings a hold time. It is read after the error check, so a bad
    // tolerance leaves SA_DefaultsHoldTime unset.
    if (property == 0) {
        Required(a.params, "SA_DefaultsHoldTime", 3, a.data, "hold_time");
    }
    return ERR_NOERROR;
}

ERR_CODE AnswerGetSensorDetectableList(LpaAnswer& a)
{
    // List is enough here, without the error check after each element, because
    // InterpretSensorDetectable is not given the sensor and works on the parameters only.
    a.List(a.serial ? a.data : LpaAt(a.data, "detectables"), "SA_SensorDetectable%d", "SA_SensorDetectableEntries",
           [&](const json::UnknownElement& e, const std::string& p) { InterpretSensorDetectable(a.params, e, p); });
    return ERR_NOERROR;
}

ERR_CODE AnswerGetSensorDetectableSerial(LpaAnswer& a)
{
    // Property 0 is the whole detectable; 1 to 4 are the matcher id, the colour, the RGB
    // representation and the UUID, each sent as a bare value. With 2, the array in the data goes
    // to SA_SensorDetectableColor.
    const int32 property = a.params.ExtractParameterInt("SP_SensorDetectableProperty", 0, 0, 4, a.err);
    if (property == 0) {
        InterpretSensorDetectable(a.params, a.data, "SA_SensorDetectable");
    } else if (property == 1) {
        Required(a.params, "SA_SensorDetectableMatcherID", 4, a.data, nullptr);
    } else if (property == 2) {
        InterpretNumberArray(a.params, a.data, "SA_SensorDetectableColor", false);
    } else if (property == 3) {
        InterpretNumberArray(a.params, a.data, "SA_SensorDetectableRepresentationsRGB", false);
    } else {
        Required(a.params, "SA_SensorDetectableUUID", 4, a.data, nullptr);
    }
    return ERR_NOERROR;
}

ERR_CODE AnswerGetSensorSample(LpaAnswer& a)
{
    // The command cycle takes -20 of an answer as "no answer expected"
    // and drops it: ApplySensorParams reports it.
    a.sensor.m_SampleMissing = LpaIsNull(a.data);
    // The flag has just been written from this answer, so a sample that arrives also clears the
    // mark left by an earlier null. A null answer sets no sample parameters, and the handler
    // itself still reports success.
    if (!a.sensor.m_SampleMissing) {
        InterpretSensorSample(a.params, a.data, "SA_SensorSample");
    }
    return ERR_NOERROR;
}

ERR_CODE AnswerGetSensorSampleSerial(LpaAnswer& a)
{
    // Unlike the handler above, this one leaves m_SampleMissing alone, so a serial answer neither
    // sets nor clears it.
    const int32 property = a.params.ExtractParameterInt("SP_SampleProperty", 0, 0, 5, a.err);
    if (property == 0) {
        InterpretSensorSample(a.params, a.data, "SA_SensorSample");
    } else if (property == 1) {
        InterpretNumberArray(a.params, a.data, "SA_SensorSampleTransformedColor", false);
    } else if (property == 2) {
        InterpretDetection(a.params, a.data, "SA_SensorSampleDetection");
    } else if (property == 3) {
        a.params.SetParameter("SA_SensorSampleDetectionOutputPattern", int32_t(InterpretBoolArray(a.data)), true);
    } else if (property == 4) {
        Required(a.params, "SA_SensorSampleTimestamp", 3, a.data, nullptr);
    } else {
        a.params.SetParameter("SA_SensorSampleInputs", int32_t(InterpretTriggerInputs(a.data)), true);
    }
    return ERR_NOERROR;
}

ERR_CODE AnswerGetNetworkInterfaces(LpaAnswer& a)
{
    // The same choice as for the matchers: the serial data is the array itself, otherwise it is
    // the "network_interfaces" member.
    const json::Array& interfaces = a.serial ? static_cast<const json::Array&>(a.data)
                                             : static_cast<const json::Array&>(LpaAt(a.data, "network_interfaces"));
    return a.CheckedList(interfaces, "SA_NetworkInterface%d", "SA_NetworkInterfaceEntries", "InterpretNetworkInterface",
                         InterpretNetworkInterface);
}

ERR_CODE AnswerSetNetworkInterface(LpaAnswer& a)
{
    // The command may be answered without the new settings. Nothing is set then and the command
    // still counts as done.
    if (LpaHas(a.data, "network_interface")) {
        InterpretNetworkInterface(a.sensor, a.params, LpaAt(a.data, "network_interface"), "SA_NetworkInterface");
        LPA_ANSWER_ERROR_TEXT("InterpretNetworkInterface");
    }
    return ERR_NOERROR;
}

ERR_CODE AnswerGetNetworkInterfaceSerial(LpaAnswer& a)
{
    // Indexed by SP_NetworkInterfaceProperty for the four address lists. Slot 0 is unused, since 0
    // means the whole interface.
    static const char* const kLists[] = {nullptr, "SA_NetworkInterfaceIPv4Current", "SA_NetworkInterfaceIPv4Config",
                                         "SA_NetworkInterfaceIPv6Current", "SA_NetworkInterfaceIPv6Config"};
    const int32 property = a.params.ExtractParameterInt("SP_NetworkInterfaceProperty", 0, 0, 7, a.err);
    if (property == 0) {
        InterpretNetworkInterface(a.sensor, a.params, a.data, "SA_NetworkInterface");
        LPA_ANSWER_ERROR_TEXT("InterpretNetworkInterface");
    } else if (property <= 4) {
        // With 0 handled above, the index is 1 to 4 and within kLists. Property 3, for example,
        // stores under SA_NetworkInterfaceIPv6Current.
        InterpretNetworkAddress(a.sensor, a.params, a.data, kLists[property]);
        LPA_ANSWER_ERROR_TEXT("InterpretNetworkAddress");
    } else if (property == 5) {
        Required(a.params, "SA_NetworkInterfaceHasLink", 5, a.data, nullptr);
    } else {
        // 6 and 7 remain: the hardware address and the name, both sent as bare texts.
        Required(a.params, property == 6 ? "SA_NetworkInterfaceHardwareAddress" : "SA_NetworkInterfaceName", 4, a.data,
                 nullptr);
    }
    return ERR_NOERROR;
}

ERR_CODE AnswerGetTriggerSources(LpaAnswer& a)
{
    const json::Array& sources = LpaAt(a.data, "trigger_sources");
    int n = 0;
    for (const json::UnknownElement& source : sources) {
        ++n;
        const std::string prefix = LpaNumbered("SA_Trigger%d", n);
        InterpretTrigger(a.sensor, a.params, lpa::Text(source, "name"), false, prefix);
        LPA_ANSWER_ERROR_TEXT("InterpretTrigger");
        // Follows the error check, so counters are stored only for a trigger whose name was
        // understood. Each trigger must bring "event_counters"; one without them throws, and
        // SA_TriggerEntries is then not set.
        const json::UnknownElement& counters = LpaAt(source, "event_counters");
        Required(a.params, prefix + "EventCntLevelHigh", 1, counters, "level_high");
        Required(a.params, prefix + "EventCntLevelLow", 1, counters, "level_low");
        Required(a.params, prefix + "EventCntEdgeRising", 1, counters, "edge_rising");
        Required(a.params, prefix + "EventCntEdgeFalling", 1, counters, "edge_falling");
    }
    a.params.SetParameter("SA_TriggerEntries", int32_t(n), true);
    return ERR_NOERROR;
}

ERR_CODE AnswerGetActionTriggerList(LpaAnswer& a)
{
    return a.CheckedList(LpaAt(a.data, "action_triggers"), "SA_ActionTrigger%d", "SA_ActionTriggerEntries",
                         "InterpretActionTrigger", InterpretActionTrigger);
}

ERR_CODE AnswerGetActionList(LpaAnswer& a)
{
    InterpretActions(a.params, LpaAt(a.data, "actions"));
    return ERR_NOERROR;
}

ERR_CODE AnswerSetTime(LpaAnswer& a)
{
    InterpretTime(a.params, a.data);
    return ERR_NOERROR;
}

ERR_CODE AnswerGetTimeSerial(LpaAnswer& a)
{
    const int32 property = a.params.ExtractParameterInt("SP_TimeProperty", 0, 0, 2, a.err);
    if (property == 0) {
        InterpretTime(a.params, a.data);
    } else {
        // Property 1 is the current time and 2 the time zone, each a bare value, whereas property
        // 0 brings the object that InterpretTime reads.
        Required(a.params, property == 1 ? "SA_Now" : "SA_Timezone", 4, a.data, nullptr);
    }
    return ERR_NOERROR;
}

ERR_CODE AnswerGetTimezones(LpaAnswer& a)
{
    InterpretStringArray(a.params, LpaAt(a.data, "timezone_names"), "SA_Timezones");
    return ERR_NOERROR;
}

ERR_CODE AnswerGetTimezonesSerial(LpaAnswer& a)
{
    // The serial answer is the array of names itself, without the "timezone_names" member around
    // it.
    InterpretStringArray(a.params, a.data, "SA_Timezones");
    return ERR_NOERROR;
}

ERR_CODE AnswerExecAction(LpaAnswer& a)
{
    // The answer doesn't name the action it belongs to, so the name is taken from the parameters
    // of the request. An action not listed below sets nothing and is no error, so actions without
    // a result need no entry here.
    const XJStringA action = a.params.ExtractParameterStr("SP_ActionName", a.err);
    if (action == "enable_switching_output") {
        InterpretSensorSample(a.params, a.data, "SA_Action");
    } else if (action == "teach_single") {
        InterpretSensorDetectable(a.params, a.data, "SA_ActionSensorDetectable");
    } else if (action == "keylock") {
        Optional(a.params, "SA_ActionLockState", 5, a.data, "locked");
    } else if (action == "api_view_lock") {
        Required(a.params, "SA_ActionAPIViewLockState", 5, a.data, "locked");
    } else if (action == "api_edit_lock") {
        Required(a.params, "SA_ActionAPIEditLockState", 5, a.data, "locked");
    } else if (action == "run_autogain") {
        // Handled like the auto gain of a detection profile, but stored under SA_Action names so
        // that the two results don't overwrite each other.
        const std::string text = JsonToText(LpaAt(a.data, "compensation_settings"));
        a.params.SetParameter("SA_ActionCompensationSettings", XJStringA(text.data(), int(text.size())), true);
        InterpretSamplingSettings(a.params, LpaAt(a.data, "sampling_settings"), "SA_Action");
    }
    return ERR_NOERROR;
}

#undef LPA_ANSWER_ERROR_TEXT

}  // namespace

// A code without a row sets nothing.
const LpaAnswerRow kLpaAnswerRows[] = {
    {5, "Get_AccessControl", AnswerGetAccessControl},
    {SensorLPA::cLogin, "Login", AnswerLogin},
    {8, "Get_CurrentUser", AnswerLogin},
    {4103, "Login", AnswerLoginSerial},
    {4104, "Get_CurrentUser", AnswerLoginSerial},
    {16, "Get_DefaultsList", AnswerGetDefaultsList},
    {18, "Set_Defaults", AnswerObject, {}, InterpretDefault, "SA_Default"},
    {19, "Get_Defaults", AnswerObject, {}, InterpretDefault, "SA_Default"},
    {20, "Add_Defaults", AnswerObject, {}, InterpretDefault, "SA_Default"},
    {SensorLPA::cGetDevice, "Get_Device", AnswerObject, {}, InterpretDevice, "SA_Device"},
    {SensorLPA::cGetDevice + SensorLPA::cSerialOffset, "Get_Device", AnswerGetDeviceSerial},
    {SensorLPA::cGetInfoSerial, "Get_Info", AnswerGetInfoSerial},
    {SensorLPA::cGetDeviceConnection, "Get_DeviceConnection", AnswerMembers, {{"SA_PeerAddress", 4, "peer_address"}}},
    {SensorLPA::cGetCurrentFirmware, "Get_CurrentFirmware", AnswerObject, {}, InterpretFirmware, "SA_CurrentFirmware"},
    {SensorLPA::cGetCurrentFirmware + SensorLPA::cSerialOffset,
     "Get_CurrentFirmware",
     AnswerMembers,
     {{"SA_CurrentFirmwareVersion", 4, "version"}}},
    {48, "Get_RecoveryFirmware", AnswerObject, {}, InterpretFirmware, "SA_RecoveryFirmware"},
    {50, "Get_FirmwareSettings", AnswerMembers, {{"SA_FirmwareReleaseChannel", 4, "release_channel"}}},
    {59, "Set_FirmwareSettings", AnswerMembers, {{"SA_FirmwareReleaseChannel", 4, "release_channel"}}},
    LpaMembersRow(51, "Get_FirmwareStatus", kFirmwareStatusMembers),
    {54, "Get_FirmwareList", AnswerGetFirmwareList},
    {56, "Get_Firmware", AnswerObject, {}, InterpretFirmwareUpload, "SA_Firmware"},
    LpaMembersRow(SensorLPA::cSetKeypad, "Set_Keypad", kKeypadMembers),
    LpaMembersRow(SensorLPA::cGetKeypad, "Get_Keypad", kKeypadMembers),
    LpaMembersRow(SensorLPA::cSetKeypad + SensorLPA::cSerialOffset, "Set_Keypad", kKeypadMembers),
    LpaMembersRow(SensorLPA::cGetKeypad + SensorLPA::cSerialOffset, "Get_Keypad", kKeypadMembers),
    {82, "Get_KeypadEvents", AnswerGetKeypadEvents},
    LpaListRow(112, "Get_KeypadOutputList", InterpretKeypadOutput, "SA_KeypadOutput%d", "outputs",
               "SA_KeypadOutputEntries"),
    {113, "Get_KeypadOutput", AnswerObject, {}, InterpretKeypadOutput, "SA_KeypadOutput"},
    {99, "Set_RS232Settings", AnswerSetRS232Settings},
    {100, "Get_RS232Settings", AnswerSetRS232Settings},
    {101, "Set_USBSettings", AnswerSetUSBSettings},
    {102, "Get_USBSettings", AnswerSetUSBSettings},
    {SensorLPA::cSetBinaryEmitter, "Set_BinaryEmitter", AnswerSetBinaryEmitter},
    {SensorLPA::cGetBinaryEmitter, "Get_BinaryEmitter", AnswerSetBinaryEmitter},
    {SensorLPA::cGetBinaryEmitter + SensorLPA::cSerialOffset, "Get_BinaryEmitter", AnswerGetBinaryEmitterSerial},
    {SensorLPA::cGetSensorCapabilities, "Get_SensorCapabilities", AnswerGetSensorCapabilities},
    {SensorLPA::cGetSensorColorSpaceList, "Get_SensorColorSpaceList", AnswerGetSensorColorSpaceList},
    {SensorLPA::cGetSensorColorSpaceList + SensorLPA::cSerialOffset, "Get_SensorColorSpaceList",
     AnswerGetSensorColorSpaceListSerial},
    LPA_CHECKED_ROW(SensorLPA::cGetSensorColorSpace, "Get_SensorColorSpace", InterpretColorSpace, "SA_ColorSpace"),
    LPA_CHECKED_ROW(SensorLPA::cGetSensorColorSpace + SensorLPA::cSerialOffset, "Get_SensorColorSpace",
                    InterpretColorSpace, "SA_ColorSpace"),
    LPA_CHECKED_ROW(4275, "Set_DetectionProfile", InterpretColorSpace, "SA_DetectionProfileColorSpace"),
    {SensorLPA::cGetDetectionProfileList, "Get_DetectionProfileList", AnswerGetDetectionProfileList},
    {SensorLPA::cSelectDetectionProfile, "Select_DetectionProfile", AnswerGetDetectionProfileList},
    LPA_CHECKED_ROW(178, "Add_DetectionProfile", InterpretDetectionProfile, "SA_DetectionProfile"),
    LPA_CHECKED_ROW(179, "Set_DetectionProfile", InterpretDetectionProfile, "SA_DetectionProfile"),
    LPA_CHECKED_ROW(180, "Get_DetectionProfile", InterpretDetectionProfile, "SA_DetectionProfile"),
    {182, "Exec_DetectionProfileAutoGain", AnswerExecDetectionProfileAutoGain},
    {4278, "Exec_DetectionProfileAutoGain", AnswerExecDetectionProfileAutoGain},
    {183, "Get_DetectionProfileWhiteRef", AnswerGetDetectionProfileWhiteRef},
    {184, "Exec_DetectionProfileWhiteRef", AnswerGetDetectionProfileWhiteRef},
    {SensorLPA::cGetSensorMatcherList, "Get_SensorMatcherList", AnswerGetSensorMatcherList},
    {SensorLPA::cGetSensorMatcherList + SensorLPA::cSerialOffset, "Get_SensorMatcherList", AnswerGetSensorMatcherList},
    LPA_CHECKED_ROW(194, "Set_SensorMatcher", InterpretMatcher, "SA_Matcher"),
    LPA_CHECKED_ROW(195, "Get_SensorMatcher", InterpretMatcher, "SA_Matcher"),
    LPA_CHECKED_ROW(196, "Add_SensorMatcher", InterpretMatcher, "SA_Matcher"),
    LPA_CHECKED_ROW(4290, "Set_SensorMatcher", InterpretMatcher, "SA_Matcher"),
    LPA_CHECKED_ROW(4292, "Add_SensorMatcher", InterpretMatcher, "SA_Matcher"),
    {4291, "Get_SensorMatcher", AnswerGetSensorMatcherSerial},
    {4293, "Delete_SensorMatcher", AnswerMembers, {{"SA_MatcherUUID", 4, "uuid"}}},
    {4115, "Get_Defaults", AnswerGetDefaultsSerial},
    {160, "Get_SensorDetectableList", AnswerGetSensorDetectableList},
    {4256, "Get_SensorDetectableList", AnswerGetSensorDetectableList},
    {162, "Set_SensorDetectable", AnswerObject, {}, InterpretSensorDetectable, "SA_SensorDetectable"},
    {163, "Get_SensorDetectable", AnswerObject, {}, InterpretSensorDetectable, "SA_SensorDetectable"},
    {164, "Learn_SensorDetectable", AnswerObject, {}, InterpretSensorDetectable, "SA_SensorDetectable"},
    {165, "Add_SensorDetectable", AnswerObject, {}, InterpretSensorDetectable, "SA_SensorDetectable"},
    {4258, "Set_SensorDetectable", AnswerObject, {}, InterpretSensorDetectable, "SA_SensorDetectable"},
    {4260, "Learn_SensorDetectable", AnswerObject, {}, InterpretSensorDetectable, "SA_SensorDetectable"},
    {4261, "Add_SensorDetectable", AnswerObject, {}, InterpretSensorDetectable, "SA_SensorDetectable"},
    {4259, "Get_SensorDetectable", AnswerGetSensorDetectableSerial},
    {4262, "Delete_SensorDetectable", AnswerMembers, {{"SA_SensorDetectableUUID", 4, "uuid"}}},
    LpaListRow(208, "Get_SensorSampleList", InterpretSensorSample, "SA_SensorSample%d", "samples",
               "SA_SensorSampleEntries"),
    {SensorLPA::cGetSensorSample, "Get_SensorSample", AnswerGetSensorSample},
    {SensorLPA::cGetSensorSample + SensorLPA::cSerialOffset, "Get_SensorSample", AnswerGetSensorSampleSerial},
    LpaListRow(1, "Get_UserList", InterpretUser, "SA_User%d", "users", "SA_UserEntries"),
    {2, "Get_User", AnswerObject, {}, InterpretUser, "SA_User"},
    {3, "Add_User", AnswerObject, {}, InterpretUser, "SA_User"},
    {9, "Set_User", AnswerObject, {}, InterpretUser, "SA_User"},
    {65, "Get_NetworkInterfaces", AnswerGetNetworkInterfaces},
    {4161, "Get_NetworkInterfaces", AnswerGetNetworkInterfaces},
    {66, "Set_NetworkInterface", AnswerSetNetworkInterface},
    LPA_CHECKED_ROW(67, "Get_NetworkInterface", InterpretNetworkInterface, "SA_NetworkInterface"),
    LPA_CHECKED_ROW(4162, "Set_NetworkInterface", InterpretNetworkInterface, "SA_NetworkInterface"),
    {4163, "Get_NetworkInterface", AnswerGetNetworkInterfaceSerial},
    {98, "Get_TriggerSources", AnswerGetTriggerSources},
    {256, "Get_ActionTriggerList", AnswerGetActionTriggerList},
    LPA_CHECKED_ROW(257, "Add_ActionTrigger", InterpretActionTrigger, "SA_ActionTrigger"),
    LPA_CHECKED_ROW(259, "Set_ActionTrigger", InterpretActionTrigger, "SA_ActionTrigger"),
    LPA_CHECKED_ROW(260, "Get_ActionTrigger", InterpretActionTrigger, "SA_ActionTrigger"),
    {262, "Get_ActionList", AnswerGetActionList},
    {263, "Get_Action", AnswerObject, {}, InterpretAction, "SA_Action"},
    {240, "Set_System", AnswerMembers, {{"SA_Hostname", 4, "hostname"}}},
    {241, "Get_System", AnswerMembers, {{"SA_Hostname", 4, "hostname"}}},
    {4336, "Set_System", AnswerMembers, {{"SA_Hostname", 4, nullptr}}},
    {4337, "Get_System", AnswerMembers, {{"SA_Hostname", 4, nullptr}}},
    {244, "Set_Time", AnswerSetTime},
    {245, "Get_Time", AnswerSetTime},
    {4340, "Set_Time", AnswerMembers, {{"SA_Now", 4, nullptr}}},
    {4341, "Get_Time", AnswerGetTimeSerial},
    {246, "Get_Timezones", AnswerGetTimezones},
    {4342, "Get_Timezones", AnswerGetTimezonesSerial},
    {4345, "Set_Timezone", AnswerMembers, {{"SA_Timezone", 4, nullptr}}},
    {264, "Exec_Action", AnswerExecAction},
};
#undef LPA_CHECKED_ROW
// Counted from the table itself, so adding a row needs no change here.
const size_t kLpaAnswerRowCount = sizeof(kLpaAnswerRows) / sizeof(kLpaAnswerRows[0]);

// Searches from the top and returns the first match, so a second row with the same code would
// never be reached. The pointer refers to the constant table and must not be freed; it is null for
// a code without a row.
const LpaAnswerRow* FindLpaAnswerRow(SCmd_t code)
{
    for (const LpaAnswerRow& row : kLpaAnswerRows) {
        if (row.code == code) {
            return &row;
        }
    }
    return nullptr;
}

ERR_CODE InterpretLpaAnswer(SensorLPA& sensor, ParamExchange& params, SCmd_t code, const json::UnknownElement& data)
{
    if (const LpaAnswerRow* row = FindLpaAnswerRow(code)) {
        // The values follow the order of the fields in LpaAnswer. The serial flag comes from the
        // code alone; handlers used for both kinds depend on it, such as
        // AnswerGetSensorDetectableList with the codes 160 and 4256.
        LpaAnswer answer{sensor, params, data, sensor.m_SensorErrorMsg, code >= SensorLPA::cSerialOffset, row};
        const ERR_CODE r = row->interpret(answer);
        // A handler that fails has already shown the sensor error with its own line and step, so
        // its code is passed on as it is and the general check below is skipped.
        if (r != ERR_NOERROR) {
            return r;
        }
    }
    // Catches an error left on the sensor by a handler that did not test for one itself, and also
    // runs for codes without a row.
    return sensor.VerifyNoSensorError();
}

// Hands the sensor itself to the free function, so the handlers and their table can stay out of
// the class. No json::Exception is caught on this path: one that a handler lets through, for
// instance for a missing member, reaches the caller of this method, with the parameters set so far
// still in place.
ERR_CODE SensorLPA::InterpretData(ParamExchange& params, SCmd_t code, const json::UnknownElement& data)
{
    return InterpretLpaAnswer(*this, params, code, data);
}
