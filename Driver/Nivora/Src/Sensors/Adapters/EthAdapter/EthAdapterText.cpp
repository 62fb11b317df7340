/*
 * Keeps the adapter's keywords and command names as constant tables, with small text functions
 * around them. A command name is first split by FindFamily into a name and a trailing number and
 * matched against the family table. The row it returns then feeds IsOwn, which decides who handles
 * that index, and ParameterName, which builds the parameter's name. Rows point at the keyword
 * lists, where an entry's position is its numeric value. QuoteTunnel and FirmwareDigits stand
 * apart from the tables and work on their arguments alone. Nothing here changes after start-up, so
 * calls share no mutable state.
 */
#include "Src/Sensors/Adapters/EthAdapter/EthAdapterText.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace EthAdapterText {

namespace {

// In this and the following arrays the position is the value, so inserting or reordering entries
// changes the meaning of existing numbers.
const char* const kInterpolationEntries[] = {"COUNTER", "1", "2", "4"};
const char* const kDirectionEntries[] = {"NORMAL", "REVERSE"};
const char* const kReferenceModeEntries[] = {"NONE", "ONE", "EVER", "LIMIT"};
const char* const kReferenceStateEntries[] = {"NONE", "FIRST", "SECOND"};
// The same keyword has a different position in each source list: ENCODER5 is 14 here, 9 in
// kTriggerSourceEntries and 5 in kOutputSourceEntries. A position is therefore only meaningful
// together with its own list.
const char* const kLatchSourceEntries[] = {"NONE",      "TIMER1",  "TIMER2",   "TIMER3",   "SENSOR1",  "SENSOR2",
                                           "SENSOR3",   "SENSOR4", "INPUT1",   "INPUT2",   "INPUT3",   "INPUT4",
                                           "SECONDREF", "ANYREF",  "ENCODER5", "ENCODER6", "ENCODER7", "ENCODER8"};
const char* const kTriggerSourceEntries[] = {"LOW",      "HIGH",     "TIMER1",  "TIMER2", "TIMER3",
                                             "INPUT1",   "INPUT2",   "INPUT3",  "INPUT4", "ENCODER5",
                                             "ENCODER6", "ENCODER7", "ENCODER8"};
const char* const kOutputSourceEntries[] = {"LOW",      "HIGH",     "TIMER1",   "TIMER2",  "TIMER3",
                                            "ENCODER5", "ENCODER6", "ENCODER7", "ENCODER8"};
const char* const kLevelEntries[] = {"LLL", "HLL"};
// These eight entries equal the first eight of kLatchSourceEntries, so positions 0 to 7 agree
// between the two lists.
const char* const kInputLatchSourceEntries[] = {"NONE",    "TIMER1",  "TIMER2",  "TIMER3",
                                                "SENSOR1", "SENSOR2", "SENSOR3", "SENSOR4"};
const char* const kInput1ModeEntries[] = {"NONE", "LASERPOW"};
const char* const kInput23ModeEntries[] = {"NONE", "FIFOGATE"};
const char* const kLaserPowerEntries[] = {"OFF", "ON"};
const char* const kChannelModeEntries[] = {"NONE", "ENCODER", "SENSOR"};
// The placeholder at position 1 keeps CLIENT/UDP at 2 and NONE at 3, in step with
// kTransferAnswerEntries.
const char* const kTransferSetEntries[] = {"SERVER/TCP", "__INVALID__", "CLIENT/UDP", "NONE"};
const char* const kTransferAnswerEntries[] = {"SERVER/TCP", "CLIENT/TCP_(INVALID)", "CLIENT/UDP", "NONE"};

// N is deduced from the array, so the count follows the entries without a second number to
// maintain. The parameter must stay a reference to an array, since a plain pointer would lose the
// size.
template <size_t N>
constexpr ValueList ListOf(const char* const (&entries)[N])
{
    // The list only points at the entries and does not own them; the arrays have static lifetime,
    // so the pointer stays valid for the whole program.
    return ValueList{entries, int32(N)};
}

}  // namespace

// A const object at namespace scope is local to its source file by default. The extern
// declarations in the header give these lists external linkage.
const ValueList kInterpolation = ListOf(kInterpolationEntries);
const ValueList kDirection = ListOf(kDirectionEntries);
const ValueList kReferenceMode = ListOf(kReferenceModeEntries);
const ValueList kReferenceState = ListOf(kReferenceStateEntries);
const ValueList kLatchSource = ListOf(kLatchSourceEntries);
const ValueList kTriggerSource = ListOf(kTriggerSourceEntries);
const ValueList kOutputSource = ListOf(kOutputSourceEntries);
const ValueList kLevel = ListOf(kLevelEntries);
const ValueList kInputLatchSource = ListOf(kInputLatchSourceEntries);
const ValueList kInput1Mode = ListOf(kInput1ModeEntries);
const ValueList kInput23Mode = ListOf(kInput23ModeEntries);
const ValueList kLaserPower = ListOf(kLaserPowerEntries);
const ValueList kChannelMode = ListOf(kChannelModeEntries);
const ValueList kTransferSet = ListOf(kTransferSetEntries);
const ValueList kTransferAnswer = ListOf(kTransferAnswerEntries);

namespace {

// first = last = 0: the command carries no number. An own-from index past
// last: that half is the shared builder's or reader's for every index.
constexpr int32 kNever = 99;

// Each row covers one index range, and the two own-from columns split that range between this
// adapter and the shared code. Set_EncoderDirection has 3, so indices 1 and 2 go to the shared
// builder and 3 to 8 are built here. The halves may differ: Set_LaserPower starts at 3,
// Get_LaserPower at 1. One name may have several rows if their ranges do not overlap, as
// DigitalInMode does because input 1 takes other keywords than inputs 2 and 3.
const Family kFamilies[] = {
    // Encoders 1 to 8.
    {"Set_EncoderInterpolation", "Get_EncoderInterpolation", "EncoderInterpolation", 1, 8, 1, 1, Form::List,
     &kInterpolation, nullptr},
    {"Set_EncoderDirection", "Get_EncoderDirection", "EncoderDirection", 1, 8, 3, 3, Form::List, &kDirection, nullptr},
    {"Set_EncoderMode", "Get_EncoderMode", "EncoderMode", 1, 8, 1, 1, Form::List, &kReferenceMode, nullptr},
    {"Set_EncoderPreload", "Get_EncoderPreload", "EncoderPreload", 1, 8, 4, 4, Form::Double, nullptr, "%.0f"},
    {"Set_EncoderLatchSource", "Get_EncoderLatchSource", "EncoderLatchSource", 1, 8, 1, 1, Form::List, &kLatchSource,
     nullptr},
    {"Load_Encoder", nullptr, "", 1, 8, 4, kNever, Form::EncoderNumber, nullptr, nullptr},
    {"EnableRef_Encoder", nullptr, "", 1, 8, 4, kNever, Form::EncoderNumber, nullptr, nullptr},
    {"Clear_Encoder", nullptr, "", 1, 8, 1, kNever, Form::EncoderNumber, nullptr, nullptr},
    {nullptr, "Get_EncoderValue", "EncoderValue", 1, 8, kNever, 1, Form::Double, nullptr, nullptr},
    {nullptr, "Get_EncoderReference", "EncoderReference", 1, 8, kNever, 1, Form::List, &kReferenceState, nullptr},
    // Encoder trigger generators 5 to 8.
    {"Set_TriggerEncoderMin", "Get_TriggerEncoderMin", "TriggerEncoderMin", 5, 8, 5, 5, Form::Double, nullptr, "%.0f"},
    {"Set_TriggerEncoderMax", "Get_TriggerEncoderMax", "TriggerEncoderMax", 5, 8, 5, 5, Form::Double, nullptr, "%.0f"},
    {"Set_TriggerEncoderPulseWidth", "Get_TriggerEncoderPulseWidth", "TriggerEncoderPulseWidth", 5, 8, 5, 5, Form::Int,
     nullptr, nullptr},
    {"Set_TriggerEncoderStart", "Get_TriggerEncoderStart", "TriggerEncoderStart", 5, 8, 5, 5, Form::TriggerStart,
     nullptr, "%.0f"},
    {"Set_TriggerEncoderStepSize", "Get_TriggerEncoderStepSize", "TriggerEncoderStepSize", 5, 8, 5, 5, Form::Double,
     nullptr, "%.0f"},
    // Channels 1 to 8.
    {"Set_ChannelMode", "Get_ChannelMode", "ChannelMode", 1, 8, 1, 1, Form::List, &kChannelMode, nullptr},
    {"Set_Baudrate", "Get_Baudrate", "SensorBaudrate", 1, 8, 1, 1, Form::Int, nullptr, nullptr},
    {"Set_LaserPower", "Get_LaserPower", "LaserPower", 1, 8, 3, 1, Form::List, &kLaserPower, nullptr},
    {"Set_TriggerOutput", "Get_TriggerOutput", "TriggerOutput", 1, 8, 1, 1, Form::List, &kTriggerSource, nullptr},
    {"SensorCommand", nullptr, "Command", 1, 8, 1, kNever, Form::Tunnel, nullptr, nullptr},
    // Timers 1 to 3.
    {"Set_TimerFrequency", "Get_TimerFrequency", "TimerFrequency", 1, 3, 1, 1, Form::Double, nullptr, "%.3f"},
    {"Set_TimerRatio", "Get_TimerRatio", "TimerRatio", 1, 3, 1, 1, Form::Double, nullptr, "%.3f"},
    // Digital inputs and outputs.
    {"Set_DigitalOutSource", "Get_DigitalOutSource", "DigitalOutSource", 1, 4, 1, 1, Form::List, &kOutputSource,
     nullptr},
    {"Set_DigitalLevel", "Get_DigitalLevel", "DigitalLevel", 0, 0, 0, 0, Form::List, &kLevel, nullptr},
    {"Set_DigitalInLatchSource", "Get_DigitalInLatchSource", "DigitalInLatchSource", 0, 0, 0, 0, Form::List,
     &kInputLatchSource, nullptr},
    {"Set_DigitalInMode", "Get_DigitalInMode", "DigitalInMode", 1, 1, 1, 1, Form::List, &kInput1Mode, nullptr},
    {"Set_DigitalInMode", "Get_DigitalInMode", "DigitalInMode", 2, 3, 2, 2, Form::List, &kInput23Mode, nullptr},
    {nullptr, "Get_DigitalInValue", "DigitalInValueValue", 0, 0, kNever, 0, Form::Int, nullptr, nullptr},
    {nullptr, "Get_SensorErrorInputs", "SensorErrorBits", 0, 0, kNever, 0, Form::Int, nullptr, nullptr},
};

}  // namespace

// Both outputs are reset first, so they read false and 0 whenever null is returned. The returned
// pointer refers to the static table and must not be freed.
const Family* FindFamily(const char* command, bool& isSet, int32& n)
{
    isSet = false;
    n = 0;
    if (!command) {
        return nullptr;
    }
    const size_t length = std::strlen(command);
    size_t base = length;
    // Walks back over trailing digits only. For Set_DigitalInMode2 base stops behind "Mode" and
    // the number is 2. The cast is needed because isdigit is undefined for negative char values.
    while (base > 0 && std::isdigit(static_cast<unsigned char>(command[base - 1]))) {
        --base;
    }
    int32 number = 0;
    if (base < length) {
        // More than two digits cannot name a family index, and the limit also keeps atoi far from
        // overflow.
        if (length - base > 2) {
            return nullptr;
        }
        number = int32(std::atoi(command + base));
    }
    for (const Family& f : kFamilies) {
        // A name without a number leaves 0 here, which only rows with first and last 0 accept. For
        // Set_DigitalInMode2 this check skips the 1..1 row and lets the 2..3 row match.
        if (number < f.first || number > f.last || (f.first > 0 && number == 0)) {
            continue;
        }
        for (int half = 0; half < 2; ++half) {
            const char* name = half == 0 ? f.setName : f.getName;
            // The length must match as well, because strncmp over base characters alone would also
            // accept a longer table name that merely starts with the command's name.
            if (name && std::strlen(name) == base && std::strncmp(name, command, base) == 0) {
                isSet = half == 0;
                n = number;
                return &f;
            }
        }
    }
    return nullptr;
}

bool IsOwn(const Family& family, bool isSet, int32 n)
{
    // kNever lies above every index in the table, so such a half always gives false. Commands
    // without a number have 0 in the column and n 0, which gives true.
    return n >= (isSet ? family.setOwnFrom : family.getOwnFrom);
}

XJStringA ParameterName(const char* prefix, const Family& family, int32 n)
{
    XJStringA name(prefix);
    name += family.parameter;
    // For example, prefix SP_, the EncoderMode family and n 3 give SP_EncoderMode3.
    if (n > 0) {
        name.FormatAppend("%d", int(n));
    }
    return name;
}

// The length is passed explicitly, so a zero byte inside the value does not end it and comes out
// as \x00. Length 0 gives just the two quotes.
std::string QuoteTunnel(const char* value, size_t length)
{
    std::string out;
    out.reserve(length + 2);
    out += '"';
    for (size_t i = 0; i < length; ++i) {
        // Without the unsigned type, bytes from 0x80 could be negative, and the range test and the
        // hex output below would go wrong.
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '"') {
            out += "\\\"";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            // CR and LF need their branches ahead of the control-byte test, which would otherwise
            // turn them into \x0d and \x0a.
            out += "\\n";
        } else if (c < 0x20 || c >= 0x80) {
            // Room for the backslash, the x, two hex digits and the terminating zero.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", unsigned(c));
            out += hex;
        } else {
            out += char(c);
        }
    }
    out += '"';
    return out;
}

XJStringA FirmwareDigits(const XJStringA& softwareVersion)
{
    // The leading zeros guarantee that four characters exist even for an empty version. "1.23"
    // gives 0123, while "2.10.15" gives 1015 because only the last four characters are kept.
    XJStringA digits("0000000000000");
    for (int i = 0; i < softwareVersion.GetLength(); ++i) {
        if (softwareVersion.GetAt(i) != '.') {
            digits += softwareVersion.GetAt(i);
        }
    }
    return digits.Right(4);
}

}  // namespace EthAdapterText
