// Opening and closing an instance, its sensor commands and its measurement
// values; and the entry through which the HTTP proxy runs its commands.
#include "Api/ApiBuffers.h"
#include "Api/ApiCall.h"
#include "Api/ApiLogMask.h"
#include "Api/Nivora.h"
#include "Base/ErrorMsg.h"
#include "Base/ParamExchange.h"
#include "Src/Core/ZKSensor.h"

#include <climits>
#include <initializer_list>

using namespace NivoraApi;

namespace {

// Recorded with ERR_FUNCTION_NOT_SUPPORTED by OpenCall and by CloseSensor.
const char* const kVirtual = "This function is not allowed for virtual instances";
const char* const kNullCommand = "Parameter sensorCommand must not be nullptr";
const char* const kNullAvail = "Parameter avail must not be nullptr";

// The sensor behind a record. The pointer is dereferenced without a test, so the record must hold
// a sensor; the callers here pass a record that LockInstance returned.
ZKSensor& SensorOf(SENSOR& record)
{
    return *record.sensor.load();
}

// The plain Leave line, for calls that have no value to show. The result appears by its name, not
// as a number.
void LeaveReturned(SENSOR& record, const char* location, ERR_CODE result)
{
    record.Log(kApiLogType, kApiLogLevel, location, "Leave, returned %s", CodeName(result));
}

// A null text argument is refused before anything changes: -18 naming it.
struct TextArg {
    const char* value;
    const char* refusal;
};

// Goes through the list in order and stops at the first null, so with several null arguments the
// recorded error names the first one: a null sensorCommand is reported before a null paramName. An
// empty list gives ERR_NOERROR.
ERR_CODE RefuseNull(SENSOR& record, const char* function, std::initializer_list<TextArg> args)
{
    for (const TextArg& arg : args) {
        if (!arg.value)
            return record.SetError(ERR_WRONG_PARAMETER, function, arg.refusal);
    }
    return ERR_NOERROR;
}

// ---------------------------------------------------------------------------
// Commands.

// The steps every command export shares between its Enter and Leave lines:
// the previous answers go, S_Command and what set adds are put in, the
// command runs, its children are registered or released, and what was sent
// goes. command null: the caller set S_Command.
template <typename Set>
ERR_CODE RunCommand(int32 handle, SENSOR& record, const char* command, Set&& set)
{
    // The instance's own container serves both directions: the command takes its inputs from it
    // and leaves its answers there, which is where GetExec and GetStringExec look afterwards.
    ParamExchange& params = record.parameters;
    // Comes before the command, so that an answer found afterwards cannot stem from an earlier
    // command. Without it a failed command could appear to have delivered the old value.
    record.ClearReceiveParameters();
    if (command)
        params.SetParameter("S_Command", XJStringA(command), true);
    set(params);
    // A failing result does not return early: the two steps below follow in that case too, and the
    // command's own code is what the caller gets.
    const ERR_CODE result = SensorOf(record).SensorCommand(params);
    // Still under the instance lock taken by the caller of RunCommand, so the registry knows the
    // children before the next call through this handle begins.
    Registry().UpdateChildInstances(handle, &record);
    // Has to follow the command, which reads these parameters. The flag is false for
    // ERR_WRONG_PARAMETER and true for other results, success included.
    record.ClearSendParameters(result != ERR_WRONG_PARAMETER);
    return result;
}

// Passed as set by commands and opens that add nothing of their own to the container.
void NoParameters(ParamExchange&) {}

// The lookup, the Enter line written by enter, body, the Leave line.
template <typename Enter, typename Body>
int32 SimpleCall(int32 handle, const char* function, Enter&& enter, Body&& body)
{
    // Lookup, logging and body all run inside Guarded, so that an exception from any of them
    // becomes an error code.
    return Guarded(handle, function, [&]() -> int32 {
        SENSOR* record = Registry().LockInstance(handle);
        // Without a record there is nowhere to store an error text or write a log line, so an
        // unknown handle yields just the code.
        if (!record)
            return ERR_INSTANCE_NOT_EXIST;
        // Lives to the end of the lambda, so that the Enter line, the command, its error and the
        // Leave line belong to one uninterrupted call on the instance.
        InstanceGuard instanceLock(record);
        enter(*record);
        // A refusal inside body comes back as an ordinary result, so a refused call gets its Leave
        // line too.
        const ERR_CODE result = body(*record);
        LeaveReturned(*record, function, result);
        return result;
    });
}

// SetIntExecSCmd, SetDoubleExecSCmd, SetStringExecSCmd: enter writes the
// Enter line with the value, which an "XP_" name keeps out of the log.
template <typename Enter, typename Set>
int32 SetExec(int32 handle, const char* function, const char* command, const char* name, const char* textValue,
              Enter&& enter, Set&& set)
{
    return SimpleCall(
        handle, function,
        [&](SENSOR& r) {
            // The value alone is withheld. For a paramName of "XP_A" the line shows command and
            // name, and enter, which would print the value, is not called. A null name does not
            // count as hidden, which is why name goes without Safe in this branch.
            if (HidesSetValue(name))
                r.Log(kApiLogType, kApiLogLevel, function,
                      "Enter, instanceHandle= %u, sensorCommand= '%s', paramName= '%s', paramValue (hidden)",
                      unsigned(handle), Safe(command), name);
            else
                enter(r);
        },
        [&](SENSOR& r) -> ERR_CODE {
            // Refused ahead of RunCommand, so that the container keeps its parameters and the
            // answers of the previous command when an argument is missing.
            const ERR_CODE refused =
                RefuseNull(r, function, {{command, kNullCommand}, {name, kNullName}, {textValue, kNullValue}});
            if (refused != ERR_NOERROR)
                return refused;
            // set runs inside RunCommand, after the null tests above, and may therefore use name
            // and value without testing them again.
            return RunCommand(handle, r, command, set);
        });
}

// ExecSCmdGetInt and ExecSCmdGetDouble. leave writes the Leave line with a
// given, unhidden value.
template <typename T, typename Leave>
int32 GetExec(int32 handle, const char* function, const char* command, const char* name, T* paramValue, Leave&& leave)
{
    // SimpleCall does not fit here, because its Leave line shows the result alone, while this one
    // also shows the fetched value.
    return Guarded(handle, function, [&]() -> int32 {
        SENSOR* record = Registry().LockInstance(handle);
        if (!record)
            return ERR_INSTANCE_NOT_EXIST;
        InstanceGuard instanceLock(record);
        record->Log(kApiLogType, kApiLogLevel, function,
                    "Enter, instanceHandle= %u, sensorCommand= '%s', paramName= '%s', paramValue= %lpPtr",
                    unsigned(handle), Safe(command), Safe(name), static_cast<const void*>(paramValue));
        // paramValue is left out of this list: a null one does not stop the command and is
        // reported after the command has run.
        ERR_CODE result = RefuseNull(*record, function, {{command, kNullCommand}, {name, kNullName}});
        if (result == ERR_NOERROR) {
            result = RunCommand(handle, *record, command, NoParameters);
            // The answer is fetched after a failed command too. A value that came along with an
            // error still reaches the caller, while result keeps the command's code.
            if (paramValue) {
                ErrorMsg err;
                // The answer goes into a local first, so the caller's variable keeps its old
                // content when the extraction fails.
                T value{};
                // A failed extraction becomes the result just after a successful command;
                // otherwise it would replace the command's own error, which is the cause, with one
                // about the absent answer.
                if (record->parameters.ExtractParameter(name, value, err, true))
                    *paramValue = value;
                else if (result == ERR_NOERROR)
                    result = record->SetErrorText(err.GetText());
            } else if (result == ERR_NOERROR) {
                // The command succeeded, but there is nowhere to put its answer. An error of the
                // command takes precedence over this one.
                result = record->SetError(ERR_WRONG_PARAMETER, function, kNullValue);
            }
        }
        // The null test has to come first, since the last branch dereferences paramValue for the
        // log.
        if (!paramValue)
            LeaveReturned(*record, function, result);
        else if (HidesAnswerValue(name))
            record->Log(kApiLogType, kApiLogLevel, function, "Leave, *paramValue (hidden), returned %s",
                        CodeName(result));
        else
            leave(*record, *paramValue, result);
        return result;
    });
}

// ExecSCmdGetString and its U form: the answer copied by the rules of the
// length buffers; a cut value reports -19 only when nothing failed before.
int32 GetStringExec(int32 handle, const char* command, const char* name, void* buffer, uint32* maxLen, bool unicode)
{
    // Both forms log and record their errors under this name, so the U form appears as
    // ExecSCmdGetString as well.
    static const char* const function = "ExecSCmdGetString";
    return Guarded(handle, function, [&]() -> int32 {
        SENSOR* record = Registry().LockInstance(handle);
        if (!record)
            return ERR_INSTANCE_NOT_EXIST;
        InstanceGuard instanceLock(record);
        // The first line prints *maxLen, so a null maxLen needs a line of its own, which shows
        // "(n.a.)" in its place.
        if (maxLen)
            record->Log(kApiLogType, kApiLogLevel, function,
                        "Enter, instanceHandle= %u, sensorCommand= '%s', paramName= '%s', paramValue= %lpPtr, "
                        "maxLen= %lpPtr (%d)",
                        unsigned(handle), Safe(command), Safe(name), buffer, static_cast<const void*>(maxLen),
                        int(*maxLen));
        else
            record->Log(kApiLogType, kApiLogLevel, function,
                        "Enter, instanceHandle= %u, sensorCommand= '%s', paramName= '%s', paramValue= %lpPtr, "
                        "maxLen= %lpPtr (n.a.)",
                        unsigned(handle), Safe(command), Safe(name), buffer, static_cast<const void*>(maxLen));

        // buffer and maxLen are not tested here: a null buffer is a valid question for the length,
        // and a null maxLen is refused after the command has run.
        ERR_CODE result = RefuseNull(*record, function, {{command, kNullCommand}, {name, kNullName}});
        if (result == ERR_NOERROR) {
            // A question for the length runs the command too. A caller that first passes a null
            // buffer and then a real one therefore executes the command twice.
            result = RunCommand(handle, *record, command, NoParameters);
            if (!maxLen) {
                if (result == ERR_NOERROR)
                    result = record->SetError(ERR_WRONG_PARAMETER, function, kNullMaxLen);
            } else {
                ErrorMsg err;
                XJStringA value;
                // A missing answer is delivered as an empty text: *maxLen becomes 0 and a given
                // buffer is filled with zeros. As in GetExec, an error of the command is not
                // overwritten.
                if (!record->parameters.ExtractParameter(name, value, err, true)) {
                    value.Empty();
                    if (result == ERR_NOERROR)
                        result = record->SetErrorText(err.GetText());
                }
                // Declared outside the if below, because bytes points into it until the copy is
                // done.
                XJStringW wide;
                const void* bytes = value.c_str();
                // Nothing is added for a terminator. A value shorter than the buffer is followed
                // by the zeros of the fill, while one that fits exactly has no zero behind it.
                size_t byteCount = size_t(value.GetLength());
                size_t unit = 1;
                // The conversion comes before the copy, so that the length and a possible cut are
                // reckoned in UTF-16 units and not in narrow characters.
                if (unicode) {
                    wide = ToWide(value);
                    bytes = wide.c_str();
                    byteCount = size_t(wide.GetLength()) * sizeof(XJWChar);
                    unit = sizeof(XJWChar);
                }
                // Counts bytes for the dump below. *maxLen would not do: it counts units and is
                // not updated when the value is cut.
                size_t copied = 0;
                // Example for the U form with an answer of five units, so byteCount 10 and unit 2:
                // *maxLen 8 copies 10 bytes and sets *maxLen to 5; *maxLen 4 copies 8 bytes,
                // leaves *maxLen at 4 and reports ERR_NOMEMORY; a null buffer copies nothing and
                // sets *maxLen to 5.
                if (CopyToLengthBuffer(bytes, byteCount, buffer, maxLen, unit, &copied) != ERR_NOERROR &&
                    result == ERR_NOERROR)
                    result = record->SetError(ERR_NOMEMORY, function, kMaxLenTooShort);
                // After a question for the length nothing was written, so there is nothing to
                // dump.
                if (buffer) {
                    if (HidesAnswerValue(name))
                        record->Log(kApiLogType, kApiLogLevel, function, "paramValue (hidden)");
                    else
                        record->LogData(kApiLogType, function, "paramValue <h>", int(copied), buffer);
                }
            }
        }
        // *maxLen now holds the answer's length or, when the value was cut or an argument refused,
        // still what the caller passed in.
        if (maxLen)
            record->Log(kApiLogType, kApiLogLevel, function, "Leave, maxLen= %u, returned %s", unsigned(*maxLen),
                        CodeName(result));
        else
            LeaveReturned(*record, function, result);
        return result;
    });
}

// ---------------------------------------------------------------------------
// Opening.

// An open export: the unread error fetched, logging set up from the
// container, then set adds the interface's parameters and the sensor opens.
// refuseVirtual: OpenSensor, which a virtual child must not reach. texts
// are the function's string arguments, refused when null.
template <typename Enter, typename Set>
int32 OpenCall(int32 handle, const char* function, bool refuseVirtual, std::initializer_list<TextArg> texts,
               Enter&& enter, Set&& set)
{
    // There are three ways through: the refusal of a virtual instance, the refusal of a null text,
    // and the open itself. The second leaves the container as it was; the other two end in
    // ClearSendParameters.
    return Guarded(handle, function, [&]() -> int32 {
        SENSOR* record = Registry().LockInstance(handle);
        if (!record)
            return ERR_INSTANCE_NOT_EXIST;
        InstanceGuard instanceLock(record);
        ZKSensor& sensor = SensorOf(*record);
        ERR_CODE result = ERR_NOERROR;
        // Exports that name an interface pass refuseVirtual as false and skip this test.
        if (refuseVirtual && record->IsVirtual()) {
            // enter is called separately in each of the three ways, because in a real open its
            // line has to wait until logging is set up.
            enter(*record);
            result = record->SetError(ERR_FUNCTION_NOT_SUPPORTED, function, kVirtual);
        } else {
            // Looks for a null without recording anything yet, so that the Enter line can be
            // written before the error. RefuseNull then goes through the same list again to pick
            // the text.
            bool refused = false;
            for (const TextArg& arg : texts)
                refused = refused || !arg.value;
            if (refused) {
                // Nothing is taken from the container: the caller can call again.
                enter(*record);
                // texts is known to hold a null here, so this records an error. The early return
                // also skips ClearSendParameters, and the parameters stay for the next try.
                result = RefuseNull(*record, function, texts);
                LeaveReturned(*record, function, result);
                return result;
            }
            // Fetched before the open can record an error of its own, and held back until logging
            // is set up, so that the warning lands in the log this open asks for.
            XJStringA unread;
            sensor.GetError(unread);
            // Logging first, so that the open's own lines reach the log it asks for.
            const ERR_CODE logging = sensor.EnableLogging(record->parameters);
            if (!unread.IsEmpty())
                record->Log(kApiLogType, XJLOG_WARNING, function, "Clear unread error: %s", unread.c_str());
            enter(*record);
            set(record->parameters);
            // If logging could not be set up, its code becomes the result and the sensor is not
            // opened. set has run by then, so its entries are in the container and the clearing
            // below follows in this case as well.
            result = logging == ERR_NOERROR ? sensor.Open(record->parameters) : logging;
        }
        // Has to follow Open, which reads the container. The flag is formed as in RunCommand.
        record->ClearSendParameters(result != ERR_WRONG_PARAMETER);
        LeaveReturned(*record, function, result);
        return result;
    });
}

// Shared by OpenSensorRS232 and its U form. The Enter lambda also runs for a null port and so
// needs Safe; the second lambda runs after OpenCall's null test, so the text it builds comes from
// a real pointer.
int32 OpenRS232(int32 handle, const char* port)
{
    static const char* const function = "OpenSensorRS232";
    return OpenCall(
        handle, function, false, {{port, "Parameter port must not be nullptr"}},
        [&](SENSOR& r) {
            r.Log(kApiLogType, kApiLogLevel, function, "Enter, instanceHandle= %u, port= '%s'", unsigned(handle),
                  Safe(port));
        },
        [&](ParamExchange& p) {
            // OpenSensor adds no such entries, so there the interface and its address have to be
            // in the container already. The exports with an interface in their name put them in
            // here.
            p.SetParameter("IP_Interface", XJStringA("RS232"), true);
            p.SetParameter("IP_Port", XJStringA(port), true);
        });
}

// Takes the same path as OpenRS232, with the address under IP_RemoteAddr in place of IP_Port.
int32 OpenTCPIP(int32 handle, const char* remoteAddr)
{
    static const char* const function = "OpenSensorTCPIP";
    return OpenCall(
        handle, function, false, {{remoteAddr, "Parameter remoteAddr must not be nullptr"}},
        [&](SENSOR& r) {
            r.Log(kApiLogType, kApiLogLevel, function, "Enter, instanceHandle= %u, remoteAddr= '%s'", unsigned(handle),
                  Safe(remoteAddr));
        },
        [&](ParamExchange& p) {
            p.SetParameter("IP_Interface", XJStringA("TCP/IP"), true);
            p.SetParameter("IP_RemoteAddr", XJStringA(remoteAddr), true);
        });
}

// OpenSensorQJ8669 and OpenSensorQJ8662.
int32 OpenCard(int32 handle, const char* function, const char* interfaceName, int32 cardInstance, int32 channelNumber)
{
    // The list of texts is empty because the caller's arguments are numbers, and interfaceName is
    // a literal from the two exports. The numbers go into the container as given.
    return OpenCall(
        handle, function, false, {},
        [&](SENSOR& r) {
            r.Log(kApiLogType, kApiLogLevel, function, "Enter, instanceHandle= %u, cardInstance= %d, channelNumber= %d",
                  unsigned(handle), int(cardInstance), int(channelNumber));
        },
        [&](ParamExchange& p) {
            p.SetParameter("IP_Interface", XJStringA(interfaceName), true);
            p.SetParameter("IP_CardInstance", int32_t(cardInstance), true);
            p.SetParameter("IP_ChannelNumber", int32_t(channelNumber), true);
        });
}

// Both texts are required. If both are null, the error names serialNumber, which stands first in
// the list. The two numbers are handed on as given.
int32 OpenQJ8669USB(int32 handle, int32 deviceInstance, const char* serialNumber, const char* port, int32 channelNumber)
{
    static const char* const function = "OpenSensorQJ8669_USB";
    return OpenCall(
        handle, function, false,
        {{serialNumber, "Parameter serialNumber must not be nullptr"}, {port, "Parameter port must not be nullptr"}},
        [&](SENSOR& r) {
            r.Log(kApiLogType, kApiLogLevel, function,
                  "Enter, instanceHandle= %u, deviceInstance= %d, serialNumber= %s, port= '%s', channelNumber= %d",
                  unsigned(handle), int(deviceInstance), Safe(serialNumber), Safe(port), int(channelNumber));
        },
        [&](ParamExchange& p) {
            p.SetParameter("IP_Interface", XJStringA("QJ8669_USB"), true);
            p.SetParameter("IP_DeviceInstance", int32_t(deviceInstance), true);
            p.SetParameter("IP_SerialNumber", XJStringA(serialNumber), true);
            p.SetParameter("IP_Port", XJStringA(port), true);
            p.SetParameter("IP_ChannelNumber", int32_t(channelNumber), true);
        });
}

// Differs from OpenTCPIP in the interface name and in the channel number that goes with the
// address.
int32 OpenQJ8662ETH(int32 handle, const char* remoteAddr, int32 channelNumber)
{
    static const char* const function = "OpenSensorQJ8662_ETH";
    return OpenCall(
        handle, function, false, {{remoteAddr, "Parameter remoteAddr must not be nullptr"}},
        [&](SENSOR& r) {
            r.Log(kApiLogType, kApiLogLevel, function, "Enter, instanceHandle= %u, remoteAddr= '%s', channelNumber= %d",
                  unsigned(handle), Safe(remoteAddr), int(channelNumber));
        },
        [&](ParamExchange& p) {
            p.SetParameter("IP_Interface", XJStringA("QJ8662_ETH"), true);
            p.SetParameter("IP_RemoteAddr", XJStringA(remoteAddr), true);
            p.SetParameter("IP_ChannelNumber", int32_t(channelNumber), true);
        });
}

// ---------------------------------------------------------------------------
// Data.

int32 Transfer(int32 handle, int32* rawData, double* scaledData, int32 maxValues, int32* read, double* timestamp)
{
    // TransferData comes through here as well, so its log lines also carry the name
    // TransferDataTS.
    static const char* const function = "TransferDataTS";
    return Guarded(handle, function, [&]() -> int32 {
        SENSOR* record = Registry().LockInstance(handle);
        if (!record)
            return ERR_INSTANCE_NOT_EXIST;
        InstanceGuard instanceLock(record);
        record->Log(kApiLogType, kApiLogLevel, function,
                    "Enter, instanceHandle= %u, rawData= %lpPtr, scaledData= %lpPtr, maxValues= %d, read= %lpPtr",
                    unsigned(handle), static_cast<const void*>(rawData), static_cast<const void*>(scaledData),
                    int(maxValues), static_cast<const void*>(read));
        // Own count and time stamp, so that both reach the log without the caller's.
        int32 count = 0;
        // Starts at 0.0, which is what the log and the caller get when the sensor sets no time
        // stamp.
        double first = 0.0;
        // The arrays are handed on as they came, null included; the dumps below test each one on
        // its own.
        const ERR_CODE result = SensorOf(*record).TransferData(rawData, scaledData, maxValues, &count, &first);
        // Written whatever the result, so after a failure *read holds the sensor's count, or 0 if
        // it set none, and not the caller's old content.
        if (read)
            *read = count;
        // TransferData passes null here, so its time stamp shows up in the log alone.
        if (timestamp)
            *timestamp = first;
        // The dumps cover the values read, not maxValues, since the rest of the arrays was not
        // filled by this call. A count of 3 gives 12 bytes of rawData and 24 bytes of scaledData.
        if (count > 0) {
            if (rawData)
                record->LogData(kApiLogType, function, "rawData <i>", int(count * sizeof(int32)), rawData);
            if (scaledData)
                record->LogData(kApiLogType, function, "scaledData <d>", int(count * sizeof(double)), scaledData);
        }
        record->Log(kApiLogType, kApiLogLevel, function, "Leave, values read: %d, timestamp: %.3f, returned %s",
                    int(count), first, CodeName(result));
        return result;
    });
}

}  // namespace

namespace NivoraApi {

// Works on the params of its caller instead of the instance's container, so the parameters an API
// caller has prepared there are not mixed with those of the proxy. For the same reason neither of
// the clearing steps of RunCommand is made here.
int32 ExecSCmdWithParam(int32 instanceHandle, ParamExchange& params)
{
    static const char* const function = "ExecSCmdWithParam";
    return SimpleCall(
        instanceHandle, function,
        [&](SENSOR& r) {
            r.Log(kApiLogType, kApiLogLevel, function, "Enter, instanceHandle= %u", unsigned(instanceHandle));
        },
        [&](SENSOR& r) -> ERR_CODE {
            // Runs under the same instance lock as the exports, so a proxy command and an API
            // command on one instance follow each other and do not overlap.
            const ERR_CODE result = SensorOf(r).SensorCommand(params);
            // The caller of the API reads the sensor's error answer there.
            if (result == ERR_SENSOR_ANSWER_ERROR || result == ERR_SENSOR_ANSWER_WARNING)
                r.parameters.CopyMatchingParameters(params, "SA_Error", true);
            // As in RunCommand, the children are brought up to date whatever the result.
            Registry().UpdateChildInstances(instanceHandle, &r);
            return result;
        });
}

}  // namespace NivoraApi

extern "C" {

// Opening and closing.

int32_t OpenSensor(int32_t instanceHandle)
{
    static const char* const function = "OpenSensor";
    // Nothing is added to the container here. With true for refuseVirtual, a virtual child gets
    // ERR_FUNCTION_NOT_SUPPORTED instead of an open.
    return OpenCall(
        instanceHandle, function, true, {},
        [&](SENSOR& r) {
            r.Log(kApiLogType, kApiLogLevel, function, "Enter, instanceHandle= %u", unsigned(instanceHandle));
        },
        NoParameters);
}

int32_t OpenSensorRS232(int32_t instanceHandle, const char* port)
{
    return OpenRS232(instanceHandle, port);
}

// The outer Guarded covers the conversion in NarrowArg, which can run out of memory before
// OpenRS232 and its own guard are reached. It gets the narrow name, so both forms record errors
// alike.
int32_t OpenSensorRS232U(int32_t instanceHandle, const NivoraWChar* port)
{
    // The NarrowArg temporary lives until the full expression ends, that is until OpenRS232 has
    // returned, so the pointer from Get is valid for the whole call. Keeping that pointer in a
    // variable for a later statement would leave it dangling.
    return Guarded(instanceHandle, "OpenSensorRS232",
                   [&]() -> int32 { return OpenRS232(instanceHandle, NarrowArg(port).Get()); });
}

int32_t OpenSensorTCPIP(int32_t instanceHandle, const char* remoteAddr)
{
    return OpenTCPIP(instanceHandle, remoteAddr);
}

int32_t OpenSensorTCPIPU(int32_t instanceHandle, const NivoraWChar* remoteAddr)
{
    // A null remoteAddr stays null through the conversion and is refused in OpenCall with the same
    // text as in the narrow form.
    return Guarded(instanceHandle, "OpenSensorTCPIP",
                   [&]() -> int32 { return OpenTCPIP(instanceHandle, NarrowArg(remoteAddr).Get()); });
}

int32_t OpenSensorWinUSB(int32_t instanceHandle, int32_t deviceInstance)
{
    static const char* const function = "OpenSensorWinUSB";
    // With no text argument, the null refusal in OpenCall cannot occur here.
    return OpenCall(
        instanceHandle, function, false, {},
        [&](SENSOR& r) {
            r.Log(kApiLogType, kApiLogLevel, function, "Enter, instanceHandle= %u, deviceInstance= %d",
                  unsigned(instanceHandle), int(deviceInstance));
        },
        [&](ParamExchange& p) {
            p.SetParameter("IP_Interface", XJStringA("WinUSB"), true);
            p.SetParameter("IP_DeviceInstance", int32_t(deviceInstance), true);
        });
}

int32_t OpenSensorQJ8669(int32_t instanceHandle, int32_t cardInstance, int32_t channelNumber)
{
    // The first name goes into the log and the errors, the second into IP_Interface;
    // OpenSensorQJ8662 differs in these two names alone.
    return OpenCard(instanceHandle, "OpenSensorQJ8669", "QJ8669", cardInstance, channelNumber);
}

int32_t OpenSensorQJ8662(int32_t instanceHandle, int32_t cardInstance, int32_t channelNumber)
{
    return OpenCard(instanceHandle, "OpenSensorQJ8662", "QJ8662", cardInstance, channelNumber);
}

int32_t OpenSensorQJ8669_USB(int32_t instanceHandle, int32_t deviceInstance, const char* serialNumber, const char* port,
                             int32_t channelNumber)
{
    return OpenQJ8669USB(instanceHandle, deviceInstance, serialNumber, port, channelNumber);
}

int32_t OpenSensorQJ8669_USBU(int32_t instanceHandle, int32_t deviceInstance, const NivoraWChar* serialNumber,
                              const NivoraWChar* port, int32_t channelNumber)
{
    // Both texts are converted before OpenQJ8669USB starts, so if either conversion throws, no
    // lock has been taken and the container is unchanged.
    return Guarded(instanceHandle, "OpenSensorQJ8669_USB", [&]() -> int32 {
        return OpenQJ8669USB(instanceHandle, deviceInstance, NarrowArg(serialNumber).Get(), NarrowArg(port).Get(),
                             channelNumber);
    });
}

int32_t OpenSensorQJ8662_ETH(int32_t instanceHandle, const char* remoteAddr, int32_t channelNumber)
{
    return OpenQJ8662ETH(instanceHandle, remoteAddr, channelNumber);
}

int32_t OpenSensorQJ8662_ETHU(int32_t instanceHandle, const NivoraWChar* remoteAddr, int32_t channelNumber)
{
    // A failed conversion is recorded on the instance as OpenSensorQJ8662_ETH, without the U.
    return Guarded(instanceHandle, "OpenSensorQJ8662_ETH", [&]() -> int32 {
        return OpenQJ8662ETH(instanceHandle, NarrowArg(remoteAddr).Get(), channelNumber);
    });
}

int32_t CloseSensor(int32_t instanceHandle)
{
    static const char* const function = "CloseSensor";
    return Guarded(instanceHandle, function, [&]() -> int32 {
        // The instance lock alone, no registry lock: the close may take
        // long (a connect or a thread to end), and the other instances'
        // calls go on meanwhile. Calls through this handle wait for it.
        SENSOR* record = Registry().LockInstance(instanceHandle);
        // A second close through a handle that no longer has a record ends here with the code
        // alone.
        if (!record)
            return ERR_INSTANCE_NOT_EXIST;
        InstanceGuard instanceLock(record);
        record->Log(kApiLogType, kApiLogLevel, function, "Enter, instanceHandle= %u", unsigned(instanceHandle));
        ERR_CODE result;
        // Refused as in OpenSensor, before the registry or the sensor is touched.
        if (record->IsVirtual()) {
            result = record->SetError(ERR_FUNCTION_NOT_SUPPORTED, function, kVirtual);
        } else {
            // The null record stands for the close, where RunCommand passes the record itself. It
            // comes before Close, so the registry has dealt with the children while their parent
            // is still open.
            Registry().UpdateChildInstances(instanceHandle, nullptr);
            result = SensorOf(*record).Close();
        }
        LeaveReturned(*record, function, result);
        return result;
    });
}

// Commands.

int32_t SensorCommand(int32_t instanceHandle)
{
    static const char* const function = "SensorCommand";
    return SimpleCall(
        instanceHandle, function,
        [&](SENSOR& r) {
            r.Log(kApiLogType, kApiLogLevel, function, "Enter, instanceHandle= %u", unsigned(instanceHandle));
        },
        [&](SENSOR& r) -> ERR_CODE {
            // There is no argument to refuse: the command name has to be in the container already,
            // and if it is missing the call still goes on to the sensor.
            return RunCommand(instanceHandle, r, nullptr, [&](ParamExchange& p) {
                // For the command that starts the HTTP proxy on this instance.
                // The driver's own entry: no warning when a command leaves it unread.
                p.SetParameter("CP_InstanceHandle", int32_t(instanceHandle), true);
                // Has to follow SetParameter, because it marks the entry made there.
                p.MarkParameterUsed("CP_InstanceHandle");
            });
        });
}

int32_t ExecSCmd(int32_t instanceHandle, const char* sensorCommand)
{
    static const char* const function = "ExecSCmd";
    return SimpleCall(
        instanceHandle, function,
        [&](SENSOR& r) {
            r.Log(kApiLogType, kApiLogLevel, function, "Enter, instanceHandle= %u, sensorCommand= '%s'",
                  unsigned(instanceHandle), Safe(sensorCommand));
        },
        [&](SENSOR& r) -> ERR_CODE {
            // Must be tested before RunCommand, which takes a null command to mean that S_Command
            // is already set and would run whatever the container holds.
            const ERR_CODE refused = RefuseNull(r, function, {{sensorCommand, kNullCommand}});
            if (refused != ERR_NOERROR)
                return refused;
            return RunCommand(instanceHandle, r, sensorCommand, NoParameters);
        });
}

int32_t SetIntExecSCmd(int32_t instanceHandle, const char* sensorCommand, const char* paramName, int32_t paramValue)
{
    static const char* const function = "SetIntExecSCmd";
    // An int cannot be null, so "" fills the place of textValue and passes SetExec's null test.
    // The number itself reaches the container through the last lambda.
    return SetExec(
        instanceHandle, function, sensorCommand, paramName, "",
        [&](SENSOR& r) {
            r.Log(kApiLogType, kApiLogLevel, function,
                  "Enter, instanceHandle= %u, sensorCommand= '%s', paramName= '%s', paramValue= %d",
                  unsigned(instanceHandle), Safe(sensorCommand), Safe(paramName), int(paramValue));
        },
        [&](ParamExchange& p) { p.SetParameter(paramName, paramValue, true); });
}

int32_t SetDoubleExecSCmd(int32_t instanceHandle, const char* sensorCommand, const char* paramName, double paramValue)
{
    static const char* const function = "SetDoubleExecSCmd";
    // The log shows six decimals because of %f: 0.0000001 appears there as 0.000000, while the
    // container gets the unrounded double.
    return SetExec(
        instanceHandle, function, sensorCommand, paramName, "",
        [&](SENSOR& r) {
            r.Log(kApiLogType, kApiLogLevel, function,
                  "Enter, instanceHandle= %u, sensorCommand= '%s', paramName= '%s', paramValue= %f",
                  unsigned(instanceHandle), Safe(sensorCommand), Safe(paramName), paramValue);
        },
        [&](ParamExchange& p) { p.SetParameter(paramName, paramValue, true); });
}

int32_t SetStringExecSCmd(int32_t instanceHandle, const char* sensorCommand, const char* paramName,
                          const char* paramValue)
{
    static const char* const function = "SetStringExecSCmd";
    // Here textValue is the real argument, so a null paramValue is refused before the last lambda
    // builds a string from it.
    return SetExec(
        instanceHandle, function, sensorCommand, paramName, paramValue,
        [&](SENSOR& r) {
            r.Log(kApiLogType, kApiLogLevel, function,
                  "Enter, instanceHandle= %u, sensorCommand= '%s', paramName= '%s', paramValue= '%s'",
                  unsigned(instanceHandle), Safe(sensorCommand), Safe(paramName), Safe(paramValue));
        },
        [&](ParamExchange& p) { p.SetParameter(paramName, XJStringA(paramValue), true); });
}

int32_t ExecSCmdGetInt(int32_t instanceHandle, const char* sensorCommand, const char* paramName, int32_t* paramValue)
{
    static const char* const function = "ExecSCmdGetInt";
    // GetExec calls this lambda with a value it has already read through paramValue, and not at
    // all when the pointer is null or the name is hidden.
    return GetExec(instanceHandle, function, sensorCommand, paramName, paramValue,
                   [&](SENSOR& r, int32 value, ERR_CODE result) {
                       r.Log(kApiLogType, kApiLogLevel, function, "Leave, *paramValue= %d, returned %s", int(value),
                             CodeName(result));
                   });
}

int32_t ExecSCmdGetDouble(int32_t instanceHandle, const char* sensorCommand, const char* paramName, double* paramValue)
{
    static const char* const function = "ExecSCmdGetDouble";
    // T becomes double through the type of paramValue, and with it the type that ExtractParameter
    // is asked for.
    return GetExec(
        instanceHandle, function, sensorCommand, paramName, paramValue, [&](SENSOR& r, double value, ERR_CODE result) {
            r.Log(kApiLogType, kApiLogLevel, function, "Leave, *paramValue= %f, returned %s", value, CodeName(result));
        });
}

int32_t ExecSCmdGetString(int32_t instanceHandle, const char* sensorCommand, const char* paramName, char* paramValue,
                          uint32_t* maxLen)
{
    // With false the answer stays narrow, so *maxLen counts bytes.
    return GetStringExec(instanceHandle, sensorCommand, paramName, paramValue, maxLen, false);
}

// The U forms of the commands: texts converted from UTF-16, then the narrow function.

int32_t ExecSCmdU(int32_t instanceHandle, const NivoraWChar* sensorCommand)
{
    // The conversion is finished before ExecSCmd looks up and locks the instance, so it does not
    // hold up other calls on this handle.
    return Guarded(instanceHandle, "ExecSCmd",
                   [&]() -> int32 { return ExecSCmd(instanceHandle, NarrowArg(sensorCommand).Get()); });
}

int32_t SetIntExecSCmdU(int32_t instanceHandle, const NivoraWChar* sensorCommand, const NivoraWChar* paramName,
                        int32_t paramValue)
{
    // If both texts are null, the narrow function names sensorCommand, the first in its list.
    return Guarded(instanceHandle, "SetIntExecSCmd", [&]() -> int32 {
        return SetIntExecSCmd(instanceHandle, NarrowArg(sensorCommand).Get(), NarrowArg(paramName).Get(), paramValue);
    });
}

int32_t SetDoubleExecSCmdU(int32_t instanceHandle, const NivoraWChar* sensorCommand, const NivoraWChar* paramName,
                           double paramValue)
{
    // The two texts are converted; the number passes through unchanged.
    return Guarded(instanceHandle, "SetDoubleExecSCmd", [&]() -> int32 {
        return SetDoubleExecSCmd(instanceHandle, NarrowArg(sensorCommand).Get(), NarrowArg(paramName).Get(),
                                 paramValue);
    });
}

int32_t SetStringExecSCmdU(int32_t instanceHandle, const NivoraWChar* sensorCommand, const NivoraWChar* paramName,
                           const NivoraWChar* paramValue)
{
    // The test for hidden names works on the converted paramName, so an "XP_" value stays out of
    // the log in this form too.
    return Guarded(instanceHandle, "SetStringExecSCmd", [&]() -> int32 {
        return SetStringExecSCmd(instanceHandle, NarrowArg(sensorCommand).Get(), NarrowArg(paramName).Get(),
                                 NarrowArg(paramValue).Get());
    });
}

int32_t ExecSCmdGetIntU(int32_t instanceHandle, const NivoraWChar* sensorCommand, const NivoraWChar* paramName,
                        int32_t* paramValue)
{
    // The answer is a number and needs no conversion back, so paramValue goes straight to the
    // narrow function.
    return Guarded(instanceHandle, "ExecSCmdGetInt", [&]() -> int32 {
        return ExecSCmdGetInt(instanceHandle, NarrowArg(sensorCommand).Get(), NarrowArg(paramName).Get(), paramValue);
    });
}

int32_t ExecSCmdGetDoubleU(int32_t instanceHandle, const NivoraWChar* sensorCommand, const NivoraWChar* paramName,
                           double* paramValue)
{
    return Guarded(instanceHandle, "ExecSCmdGetDouble", [&]() -> int32 {
        return ExecSCmdGetDouble(instanceHandle, NarrowArg(sensorCommand).Get(), NarrowArg(paramName).Get(),
                                 paramValue);
    });
}

int32_t ExecSCmdGetStringU(int32_t instanceHandle, const NivoraWChar* sensorCommand, const NivoraWChar* paramName,
                           NivoraWChar* paramValue, uint32_t* maxLen)
{
    // Calls GetStringExec and not the narrow export, because the answer must become UTF-16 before
    // it is measured and copied. *maxLen counts UTF-16 units here, not bytes.
    return Guarded(instanceHandle, "ExecSCmdGetString", [&]() -> int32 {
        return GetStringExec(instanceHandle, NarrowArg(sensorCommand).Get(), NarrowArg(paramName).Get(), paramValue,
                             maxLen, true);
    });
}

// Data.

int32_t DataAvail(int32_t instanceHandle, int32_t* avail)
{
    static const char* const function = "DataAvail";
    return Guarded(instanceHandle, function, [&]() -> int32 {
        SENSOR* record = Registry().LockInstance(instanceHandle);
        if (!record)
            return ERR_INSTANCE_NOT_EXIST;
        InstanceGuard instanceLock(record);
        record->Log(kApiLogType, kApiLogLevel, function, "Enter, instanceHandle= %u, avail= %lpPtr",
                    unsigned(instanceHandle), static_cast<const void*>(avail));
        // Refused before the sensor is asked, so there is no count to show and the plain Leave
        // line is used.
        if (!avail) {
            const ERR_CODE result = record->SetError(ERR_WRONG_PARAMETER, function, kNullAvail);
            LeaveReturned(*record, function, result);
            return result;
        }
        // Starts at 0, so that *avail gets a defined value even when the sensor fails without
        // setting one; the assignment below does not depend on result.
        int32 values = 0;
        const ERR_CODE result = SensorOf(*record).DataAvail(values);
        *avail = values;
        record->Log(kApiLogType, kApiLogLevel, function, "Leave, *avail= %d, returned %s", int(values),
                    CodeName(result));
        return result;
    });
}

int32_t TransferData(int32_t instanceHandle, int32_t* rawData, double* scaledData, int32_t maxValues, int32_t* read)
{
    return Transfer(instanceHandle, rawData, scaledData, maxValues, read, nullptr);
}

int32_t TransferDataTS(int32_t instanceHandle, int32_t* rawData, double* scaledData, int32_t maxValues, int32_t* read,
                       double* timestamp)
{
    // read and timestamp may both be null; Transfer tests them before writing.
    return Transfer(instanceHandle, rawData, scaledData, maxValues, read, timestamp);
}

int32_t Poll(int32_t instanceHandle, int32_t* rawData, double* scaledData, int32_t maxValues)
{
    static const char* const function = "Poll";
    // Poll reports no count of its own, so the plain Leave line of SimpleCall is enough.
    return SimpleCall(
        instanceHandle, function,
        [&](SENSOR& r) {
            r.Log(kApiLogType, kApiLogLevel, function,
                  "Enter, instanceHandle= %u, rawData= %lpPtr, scaledData= %lpPtr, maxValues= %d",
                  unsigned(instanceHandle), static_cast<const void*>(rawData), static_cast<const void*>(scaledData),
                  int(maxValues));
        },
        [&](SENSOR& r) -> ERR_CODE {
            // The dumps come after this call, since it is the step that fills the arrays.
            const ERR_CODE result = SensorOf(r).Poll(rawData, scaledData, maxValues);
            // The caller's arrays hold maxValues values; a count no log line can hold is not dumped.
            if (maxValues > 0 && int64(maxValues) * int64(sizeof(double)) <= INT_MAX) {
                // The limit in numbers: 268435455 values make 2147483640 bytes of double, which an
                // int can hold; one value more makes 2147483648 and nothing is dumped. The product
                // is formed in 64 bits so that it cannot wrap before the comparison. rawData takes
                // half as many bytes, so the one test covers both arrays.
                if (rawData)
                    r.LogData(kApiLogType, function, "rawData <i>", int(maxValues * sizeof(int32)), rawData);
                if (scaledData)
                    r.LogData(kApiLogType, function, "scaledData <d>", int(maxValues * sizeof(double)), scaledData);
            }
            return result;
        });
}

}  // extern "C"
