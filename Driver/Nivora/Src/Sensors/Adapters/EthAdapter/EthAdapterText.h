// The Ethernet interface adapter's own command vocabulary as pure data and
// text functions: the value lists its keywords come from, the command
// families the adapter class builds and reads itself (every other command
// goes to the shared ASCII builder and reader), the quoting of tunnelled
// sensor commands and the firmware digits of its version.
#pragma once

#include "Base/XJString.h"
#include "Platform/XJTypes.h"

#include <string>

namespace EthAdapterText {

struct ValueList {
    const char* const* entries;
    int32 count;
};

// The value lists; the SP_/SA_ value is the position, the keyword travels.
extern const ValueList kInterpolation;     // COUNTER 1 2 4
extern const ValueList kDirection;         // NORMAL REVERSE
extern const ValueList kReferenceMode;     // NONE ONE EVER LIMIT
extern const ValueList kReferenceState;    // NONE FIRST SECOND
extern const ValueList kLatchSource;       // 18 encoder latch sources
extern const ValueList kTriggerSource;     // 13 trigger-output sources
extern const ValueList kOutputSource;      // 9 digital-output sources
extern const ValueList kLevel;             // LLL HLL
extern const ValueList kInputLatchSource;  // 8 digital-input latch sources
extern const ValueList kInput1Mode;        // NONE LASERPOW
extern const ValueList kInput23Mode;       // NONE FIFOGATE
extern const ValueList kLaserPower;        // OFF ON
extern const ValueList kChannelMode;       // NONE ENCODER SENSOR
// Transfer protocol: position 1 is refused when set and reads as
// "CLIENT/TCP_(INVALID)" in an answer.
extern const ValueList kTransferSet;
extern const ValueList kTransferAnswer;

enum class Form {
    List,           // a position of the family's list
    Int,            // "%d"
    Double,         // printed with the family's format
    TriggerStart,   // "%.0f", "-1" travels as NONE; answer NONE is -1.0
    EncoderNumber,  // the family index is the only parameter
    Tunnel,         // one quoted value
};

// One command family: the command names without their trailing number, the
// parameter name without its SP_/SA_ prefix and number, the family indices
// (0 and 0: a command without number) and from which index on each half is
// built or read here.
struct Family {
    const char* setName;  // null: no command that sends a value
    const char* getName;  // null: no command that reads one
    const char* parameter;
    int32 first;
    int32 last;
    int32 setOwnFrom;
    int32 getOwnFrom;
    Form form;
    const ValueList* list;
    const char* format;
};

// The family of a command name and its index n; isSet tells which half.
// Null when the name belongs to no family.
const Family* FindFamily(const char* command, bool& isSet, int32& n);
// Whether this class builds (isSet) or reads the command of index n itself.
bool IsOwn(const Family& family, bool isSet, int32 n);
// "SP_" or "SA_" + parameter + n (no number for n 0).
XJStringA ParameterName(const char* prefix, const Family& family, int32 n);

// value between double quotes; backslash and quote escaped, CR and LF as
// \r and \n, other control bytes and bytes 0x80..0xFF as \xNN (lowercase).
std::string QuoteTunnel(const char* value, size_t length);

// The software version without its dots, four digits, zero-filled in front.
XJStringA FirmwareDigits(const XJStringA& softwareVersion);

}  // namespace EthAdapterText
