/*
 * Answers the driver's C functions from memory, so that tests can script a sensor and look
 * afterwards at what was called. All functions share one state behind one lock: the table of
 * instances by handle, the handlers set by the test, and the records of calls and commands. A
 * command takes the parameters set before it, runs the test's handler or a built-in answer, and
 * leaves its answers in the instance for the Get functions. A failure stores its text in the
 * instance, where it waits until GetError fetches and clears it. Measured values take a separate
 * path, from pushValues through DataAvail to TransferDataTS. Handlers must be set before the call
 * they are to answer, and reset has to come before the instances of a new test are created.
 */
#include "FakeNivora.h"

#include "Nivora.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace FakeNivora {

namespace {

// Kept as a constant because an unknown handle has no instance in which an error text could be
// stored; GetError gives this text instead.
const char* const kNoInstance = "-24 (ERR_INSTANCE_NOT_EXIST): The instance specified by instanceHandle does not exist";

// Everything that lives between two resets. It is read and changed under the lock, apart from the
// handlers themselves, which run without it.
struct State {
    // Recursive, because functions that hold it call others that take it again: setValue, for one,
    // calls Instance::fail.
    std::recursive_mutex lock;
    // Shared pointers, so that an instance a test or a running handler still holds outlives its
    // release.
    std::map<int32_t, std::shared_ptr<Instance>> instances;
    std::map<std::string, Handler> commandHandlers;
    Handler openHandler;
    std::vector<int32_t> refusedTypes;
    std::vector<Call> calls;
    // Keeps a copy of the parameters as they were when the command was sent, since the instance
    // drops them after the call.
    std::vector<Command> commands;
    std::vector<int32_t> released;
    // Begins at 1 because CreateSensorInstance answers 0 when it refuses.
    int32_t nextHandle = 1;
    int32_t lastHandle = 0;
    int32_t enableLoggingCode = 0;
    std::string enableLoggingText;
};

State& state()
{
    // Created at first use, so it is there even if another file's static object calls the fake
    // before main.
    static State s;
    return s;
}

using Lock = std::lock_guard<std::recursive_mutex>;

bool hasPrefix(const std::string& name, const char* prefix)
{
    // A name shorter than the prefix compares as different, so it needs no check of its length.
    return name.compare(0, std::strlen(prefix), prefix) == 0;
}

// Takes no lock itself: the caller must hold it. The exports for data transfer and version do not
// come through here, so they do not appear in calls().
void log(const char* function, int32_t handle, const std::string& name = std::string(),
         const std::string& value = std::string())
{
    state().calls.push_back({function, handle, name, value});
}

// The driver's escapes inside a quoted value.
std::string escaped(const std::string& in)
{
    // Indexed by the character code minus 7: a tab has code 9 and gives entry 2, \t.
    static const char* const controls[] = {"\\a", "\\b", "\\t", "\\n", "\\v", "\\f", "\\r"};
    std::string out = "\"";
    for (size_t i = 0; i < in.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        if (c >= 7 && c <= 13) {
            out += controls[c - 7];
        } else if (c < 32) {
            // The remaining control characters are written with two hex digits, so code 1 becomes
            // \x01.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else if (c == '\\') {
            // A backslash at the very end is written as a hex code, so that no backslash stands
            // directly before the closing quote.
            out += i + 1 == in.size() ? "\\x5c" : "\\\\";
        } else if (c == '"') {
            out += "\\\"";
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

std::string doubleText(double v)
{
    char buf[64];
    // 17 significant digits are enough to get exactly the same double back from the text.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    std::string text = buf;
    // A whole number such as 1000 would look like an integer, so it becomes 1000.0. The letters in
    // the search leave texts with an exponent, nan and inf as they are.
    if (text.find_first_of(".eni") == std::string::npos)
        text += ".0";
    return text;
}

// name=value items separated by blanks; quoted values may hold blanks.
bool parseParameterText(const std::string& text, Params& out)
{
    // The position moves through the text item by item: blanks, the name up to the equals sign,
    // then a quoted or a plain value.
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        while (i < n && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i >= n)
            break;
        const size_t eq = text.find('=', i);
        // A rest without an equals sign makes the whole text invalid. Items read so far are
        // already in the output, so a caller must not use it after false.
        if (eq == std::string::npos)
            return false;
        const std::string name = text.substr(i, eq - i);
        i = eq + 1;
        std::string value;
        if (i < n && text[i] == '"') {
            ++i;
            while (i < n && text[i] != '"') {
                // The character after a backslash is taken as it stands, so an escaped quote does
                // not end the value.
                if (text[i] == '\\' && i + 1 < n)
                    ++i;
                value += text[i++];
            }
            // Steps over the closing quote. If it is missing, the position ends up behind the end
            // of the text and the outer loop stops.
            ++i;
            out[name] = Value::ofText(value);
            continue;
        }
        while (i < n && !std::isspace(static_cast<unsigned char>(text[i])))
            value += text[i++];
        char* end = nullptr;
        // The dot decides the type: 1.5 becomes a double and 15 an integer. A value not used up
        // completely by the conversion stays text, such as 1.2.3 or 12ab.
        if (value.find('.') != std::string::npos) {
            const double d = std::strtod(value.c_str(), &end);
            out[name] = (end && *end == 0) ? Value::ofDouble(d) : Value::ofText(value);
        } else {
            const long l = std::strtol(value.c_str(), &end, 10);
            // For an empty value strtol also stops at the terminating zero, so it needs its own
            // check to remain a text and not become 0.
            out[name] = (end && *end == 0 && !value.empty()) ? Value::ofInt(int32_t(l)) : Value::ofText(value);
        }
    }
    return true;
}

// Answers for commands without a handler. An unknown name succeeds without setting anything, so a
// test has to script only the commands it cares about.
int32_t builtinCommand(Instance& in, const std::string& name)
{
    if (name == "Get_OpenState") {
        in.setInt("IA_SensorOpen", in.isOpen() ? 1 : 0);
    } else if (name == "Get_PossibleVideoSignals") {
        in.setInt("SA_PossibleVideoSignalsCnt", 0);
        in.setInt("SA_ChannelCnt", 1);
    }
    return 0;
}

}  // namespace

// The exports reach into Instance through this friend.
struct Exports {
    // The caller must hold the lock. The returned pointer keeps the instance alive even after the
    // lock is given up.
    static std::shared_ptr<Instance> find(int32_t handle)
    {
        auto& s = state();
        const auto it = s.instances.find(handle);
        return it == s.instances.end() ? nullptr : it->second;
    }

    // Answers belong to one command. They are removed before the next one runs, so that an answer
    // a handler does not set is missing instead of left over.
    static void clearAnswers(Instance& in)
    {
        // erase returns the next position, so the iterator is advanced only when the entry stays.
        for (auto it = in.m_params.begin(); it != in.m_params.end();) {
            const std::string& n = it->first;
            if (hasPrefix(n, "SA_") || hasPrefix(n, "CA_") || hasPrefix(n, "IA_") || hasPrefix(n, "XA_"))
                it = in.m_params.erase(it);
            else
                ++it;
        }
    }

    // Sent parameters go after a call; entries a handler set as answers stay.
    static void clearSent(Instance& in)
    {
        for (auto it = in.m_params.begin(); it != in.m_params.end();) {
            const std::string& n = it->first;
            // S_Command is removed too. A second command therefore has to send its name again, or
            // it runs with an empty one.
            const bool sent = n == "S_Command" || hasPrefix(n, "SP_") || hasPrefix(n, "CP_") || hasPrefix(n, "IP_") ||
                              hasPrefix(n, "XP_");
            // m_touched holds the names set through the Instance setters since the call began. A
            // handler can thus leave a value under a name with a sent prefix, and it stays
            // readable afterwards.
            const bool answered = std::find(in.m_touched.begin(), in.m_touched.end(), n) != in.m_touched.end();
            if (sent && !answered)
                it = in.m_params.erase(it);
            else
                ++it;
        }
    }

    // The name may be null, as the Get functions come here for a null name as well; it is then
    // shown empty.
    static int32_t missing(Instance& in, const char* function, const char* name)
    {
        return in.fail(-25, std::string("-25 (ERR_NOT_FOUND): ") + function + ", Parameter '" + (name ? name : "") +
                                "' not found");
    }

    // Shared by the functions that give out text or bytes. The length is the size of the buffer on
    // the way in and the number of bytes on the way out.
    static int32_t copyOut(Instance& in, const std::string& bytes, char* buffer, uint32_t* length)
    {
        if (!length)
            return in.fail(-18, "-18 (ERR_WRONG_PARAMETER): GetParameterString, Parameter maxLen must not be nullptr");
        // Without a buffer only the needed size is told, so a caller can ask first and allocate
        // then. No terminating zero is counted.
        if (!buffer) {
            *length = uint32_t(bytes.size());
            return 0;
        }
        // Clears the buffer up to its given size, so a shorter text is followed by zeros. At an
        // exact fit, for example 4 bytes into a buffer of 4, there is no terminating zero.
        std::memset(buffer, 0, *length);
        // A buffer that is too small is filled with the beginning of the bytes and the call fails.
        // The length is left unchanged, so it does not tell the needed size.
        if (*length < bytes.size()) {
            std::memcpy(buffer, bytes.data(), *length);
            return in.fail(-19, "-19 (ERR_NOMEMORY): GetParameterString, Parameter 'maxLen' is less than length of "
                                "parameter!");
        }
        std::memcpy(buffer, bytes.data(), bytes.size());
        *length = uint32_t(bytes.size());
        return 0;
    }

    static std::string allParametersText(const Instance& in)
    {
        std::string text;
        for (const auto& entry : in.m_params) {
            // Binary parameters have no place in a text list and are left out.
            if (hasPrefix(entry.first, "CP_") || hasPrefix(entry.first, "CA_"))
                continue;
            if (!text.empty())
                text += ' ';
            text += entry.first + "=";
            const Value& v = entry.second;
            // Numbers are written bare and the rest in quotes, in the form that parseParameterText
            // takes apart again. Whole doubles keep their .0 and are thus read back as doubles.
            switch (v.kind) {
            case Value::Int:
                text += std::to_string(v.i);
                break;
            case Value::Double:
                text += doubleText(v.d);
                break;
            default:
                text += escaped(v.bytes);
                break;
            }
        }
        return text;
    }

    static int32_t available(Instance& in)
    {
        // Counts what is left of each block: a block of 5 values of which 3 were taken adds 2.
        size_t n = 0;
        for (const Instance::Block& b : in.m_blocks)
            n += b.values.size() - b.taken;
        // The endless frames count only while no pushed values are waiting. A frame of 2 values
        // with 3 frames gives 6 at each call, however often it is read.
        if (n == 0 && !in.m_endlessFrame.empty())
            n = in.m_endlessFrame.size() * size_t(in.m_endlessFrames);
        return int32_t(n);
    }

    // Copies waiting values to either or both buffers. It takes pushed blocks in their order and
    // uses them up, while endless frames are produced anew on each call.
    static int32_t transfer(Instance& in, int32_t* raw, double* scaled, int32_t maxValues, int32_t* read, double* stamp)
    {
        int32_t done = 0;
        bool first = true;
        if (in.m_blocks.empty() && !in.m_endlessFrame.empty()) {
            const int32_t width = int32_t(in.m_endlessFrame.size());
            // Limited by the caller's buffer. The values start at the beginning of the frame each
            // time, even if the last call ended in the middle of one.
            const int32_t total = std::min(maxValues, width * in.m_endlessFrames);
            for (int32_t i = 0; i < total; ++i) {
                const double v = in.m_endlessFrame[size_t(i % width)];
                if (scaled)
                    scaled[i] = v;
                if (raw)
                    raw[i] = int32_t(v);
            }
            done = total;
            if (stamp)
                *stamp = 1.0;
        }
        while (done < maxValues && !in.m_blocks.empty()) {
            Instance::Block& b = in.m_blocks.front();
            // The time stamp is that of the first block touched, also when the transfer runs on
            // into later blocks. If nothing is waiting it is left unwritten.
            if (first && stamp)
                *stamp = b.timeStamp;
            first = false;
            // taken remembers how far the block was read. With room for 3 of 5 values, the other 2
            // come with the next call and with the same time stamp.
            while (done < maxValues && b.taken < b.values.size()) {
                const double v = b.values[b.taken++];
                if (scaled)
                    scaled[done] = v;
                // The raw value is the scaled one cut to an integer, so 2.7 gives 2 and -2.7 gives
                // -2.
                if (raw)
                    raw[done] = int32_t(v);
                ++done;
            }
            // The block is removed once it is used up, which also gets rid of a block pushed
            // without values. The reference b is invalid from here on and is bound anew in the
            // next pass.
            if (b.taken == b.values.size())
                in.m_blocks.erase(in.m_blocks.begin());
        }
        if (read)
            *read = done;
        return 0;
    }
};

// Value ------------------------------------------------------------------

Value Value::ofInt(int32_t v)
{
    Value out;
    out.kind = Int;
    out.i = v;
    return out;
}

Value Value::ofDouble(double v)
{
    Value out;
    out.kind = Double;
    out.d = v;
    return out;
}

Value Value::ofText(const std::string& v)
{
    Value out;
    out.kind = Text;
    out.bytes = v;
    return out;
}

Value Value::ofBinary(const std::string& v)
{
    Value out;
    out.kind = Binary;
    out.bytes = v;
    return out;
}

// Gives numbers in their text form and returns text and bytes unchanged, zero bytes included. This
// is why GetParameterString can also read a number.
std::string Value::text() const
{
    switch (kind) {
    case Int:
        return std::to_string(i);
    case Double:
        return doubleText(d);
    default:
        return bytes;
    }
}

// A missing key gives 0, so a test that must tell 0 from not sent has to look into params itself.
int32_t Command::intOf(const std::string& key) const
{
    const auto it = params.find(key);
    return it == params.end() ? 0 : it->second.i;
}

double Command::doubleOf(const std::string& key) const
{
    const auto it = params.find(key);
    if (it == params.end())
        return 0.0;
    // An integer is accepted where a double is asked for, as in GetParameterDouble.
    return it->second.kind == Value::Double ? it->second.d : double(it->second.i);
}

std::string Command::textOf(const std::string& key) const
{
    const auto it = params.find(key);
    return it == params.end() ? std::string() : it->second.text();
}

// Instance ---------------------------------------------------------------

bool Instance::isOpen() const
{
    Lock lock(state().lock);
    return m_open;
}

void Instance::setOpen(bool open)
{
    Lock lock(state().lock);
    m_open = open;
}

// Like the other setters this also notes the name in m_touched, which protects it from clearSent.
// The exported SetParameter functions write to m_params directly and do not, so their values go
// after the next command.
void Instance::setInt(const std::string& name, int32_t v)
{
    Lock lock(state().lock);
    m_params[name] = Value::ofInt(v);
    m_touched.push_back(name);
}

void Instance::setDouble(const std::string& name, double v)
{
    Lock lock(state().lock);
    m_params[name] = Value::ofDouble(v);
    m_touched.push_back(name);
}

void Instance::setText(const std::string& name, const std::string& v)
{
    Lock lock(state().lock);
    m_params[name] = Value::ofText(v);
    m_touched.push_back(name);
}

void Instance::setBinary(const std::string& name, const std::string& v)
{
    Lock lock(state().lock);
    m_params[name] = Value::ofBinary(v);
    m_touched.push_back(name);
}

bool Instance::has(const std::string& name) const
{
    Lock lock(state().lock);
    return m_params.count(name) != 0;
}

// Returns a copy, so the result stays usable after the lock is gone. A missing name gives a
// default Value; use has() to tell the two apart.
Value Instance::value(const std::string& name) const
{
    Lock lock(state().lock);
    const auto it = m_params.find(name);
    return it == m_params.end() ? Value() : it->second;
}

std::string Instance::command() const
{
    return value("S_Command").bytes;
}

// Errors pile up until GetError is called: the first code is kept and later texts are added on new
// lines. After -16 and then -7, GetError returns -16 with both texts. The code passed in is
// returned, so that handlers can end with this call.
int32_t Instance::fail(int32_t code, const std::string& text)
{
    Lock lock(state().lock);
    if (m_errorCode == 0) {
        m_errorCode = code;
        m_errorText = text;
    } else {
        m_errorText += "\r\n" + text;
    }
    return code;
}

void Instance::pushValues(const std::vector<double>& values, double timeStamp)
{
    Lock lock(state().lock);
    // The last member is the number of values already taken, which starts at 0.
    m_blocks.push_back({values, timeStamp, 0});
}

void Instance::setEndlessFrames(const std::vector<double>& frame, int32_t frames)
{
    Lock lock(state().lock);
    m_endlessFrame = frame;
    m_endlessFrames = frames;
}

// Makes the next DataAvail fail. The number of waiting values is still given out with the failure.
void Instance::failNextDataAvail(int32_t code, const std::string& text)
{
    Lock lock(state().lock);
    m_dataAvailCode = code;
    m_dataAvailText = text;
}

void Instance::failEveryDataAvail(int32_t code, const std::string& text)
{
    Lock lock(state().lock);
    m_dataAvailCode = code;
    m_dataAvailText = text;
    // The failure stays on until it is set again or the fake is reset; code 0 turns it off.
    m_dataAvailFailsOn = code != 0;
}

// The next transfer still hands over its values and fails after that, so a test can check what
// happens to values that come with an error.
void Instance::failNextTransfer(int32_t code, const std::string& text)
{
    Lock lock(state().lock);
    m_transferCode = code;
    m_transferText = text;
}

bool Instance::loggingOn() const
{
    Lock lock(state().lock);
    return m_loggingOn;
}

std::vector<std::string> Instance::logLines() const
{
    Lock lock(state().lock);
    return m_logLines;
}

// Control ----------------------------------------------------------------

void reset()
{
    State& s = state();
    Lock lock(s.lock);
    // Pointers held elsewhere stay valid, but their handles are no longer found, and calls with
    // them give -24.
    s.instances.clear();
    s.commandHandlers.clear();
    s.openHandler = nullptr;
    s.refusedTypes.clear();
    s.calls.clear();
    s.commands.clear();
    s.released.clear();
    // Handles are given out from 1 again. A SensorInstance from before the reset could then share
    // its number with a new one, so it should be gone by then.
    s.nextHandle = 1;
    s.lastHandle = 0;
    s.enableLoggingCode = 0;
    s.enableLoggingText.clear();
}

// There is one handler per command name, and a later one replaces the earlier.
void onCommand(const std::string& command, Handler handler)
{
    Lock lock(state().lock);
    state().commandHandlers[command] = std::move(handler);
}

void onOpen(Handler handler)
{
    Lock lock(state().lock);
    state().openHandler = std::move(handler);
}

// Types add up over several calls and are allowed again by a reset.
void refuseType(int32_t type)
{
    Lock lock(state().lock);
    state().refusedTypes.push_back(type);
}

// Applies to the EnableLogging export of all instances, not to the Enable_Logging command. Code 0
// lets it succeed again.
void setEnableLoggingResult(int32_t code, const std::string& text)
{
    Lock lock(state().lock);
    state().enableLoggingCode = code;
    state().enableLoggingText = text;
}

// Null for a handle that is unknown or already released.
std::shared_ptr<Instance> instance(int32_t handle)
{
    Lock lock(state().lock);
    return Exports::find(handle);
}

int32_t lastHandle()
{
    Lock lock(state().lock);
    return state().lastHandle;
}

// An empty name returns the calls of all logged functions in their order. The result is a copy and
// does not grow with later calls.
std::vector<Call> calls(const std::string& function)
{
    Lock lock(state().lock);
    if (function.empty())
        return state().calls;
    std::vector<Call> out;
    for (const Call& c : state().calls) {
        if (c.function == function)
            out.push_back(c);
    }
    return out;
}

std::vector<Command> commands(int32_t handle)
{
    Lock lock(state().lock);
    std::vector<Command> out;
    for (const Command& c : state().commands) {
        // Handle 0 stands for all instances, which works because no instance gets that number.
        if (handle == 0 || c.handle == handle)
            out.push_back(c);
    }
    return out;
}

// Takes no lock of its own, as commands() locks and returns a copy.
std::vector<std::string> commandNames(int32_t handle)
{
    std::vector<std::string> out;
    for (const Command& c : commands(handle))
        out.push_back(c.name);
    return out;
}

std::vector<int32_t> released()
{
    Lock lock(state().lock);
    return state().released;
}

}  // namespace FakeNivora

using FakeNivora::Exports;
using FakeNivora::Instance;

namespace {

using FakeLock = std::lock_guard<std::recursive_mutex>;

std::recursive_mutex& fakeLock()
{
    return FakeNivora::state().lock;
}

// The common path of the single-value setters. The call is recorded before handle and name are
// checked, so calls() shows rejected ones too. The set function runs under the lock and only with
// a valid name.
template <typename Set>
int32_t setValue(const char* function, int32_t handle, const char* name, const std::string& valueText, Set&& set)
{
    FakeLock lock(fakeLock());
    FakeNivora::log(function, handle, name ? name : "", valueText);
    auto in = Exports::find(handle);
    if (!in)
        return -24;
    if (!name)
        return in->fail(-18, std::string("-18 (ERR_WRONG_PARAMETER): ") + function +
                                 ", Parameter paramName must not be nullptr");
    set(*in);
    return 0;
}

}  // namespace

extern "C" {

int32_t CreateSensorInstance(int32_t sensorType)
{
    FakeLock lock(fakeLock());
    auto& s = FakeNivora::state();
    // Recorded with handle 0, since none exists yet; the type stands in the value.
    FakeNivora::log("CreateSensorInstance", 0, std::string(), std::to_string(sensorType));
    // 0 instead of a handle is the sign of failure. No error text can be stored, as there is no
    // instance for it.
    if (sensorType <= 0 || std::find(s.refusedTypes.begin(), s.refusedTypes.end(), sensorType) != s.refusedTypes.end())
        return 0;
    const int32_t handle = s.nextHandle++;
    s.instances[handle] = std::make_shared<Instance>(handle, sensorType);
    s.lastHandle = handle;
    return handle;
}

int32_t ReleaseSensorInstance(int32_t instanceHandle)
{
    FakeLock lock(fakeLock());
    auto& s = FakeNivora::state();
    FakeNivora::log("ReleaseSensorInstance", instanceHandle);
    // erase tells how many entries it removed, so a second release of the same handle gives -24
    // and is not listed in released.
    if (!s.instances.erase(instanceHandle))
        return -24;
    s.released.push_back(instanceHandle);
    return 0;
}

int32_t OpenSensor(int32_t instanceHandle)
{
    std::shared_ptr<Instance> in;
    FakeNivora::Handler handler;
    {
        // The handler is copied out under the lock and called after it is given up. A slow handler
        // therefore does not block calls from other threads, and the shared pointer keeps the
        // instance alive meanwhile.
        FakeLock lock(fakeLock());
        FakeNivora::log("OpenSensor", instanceHandle);
        in = Exports::find(instanceHandle);
        if (!in)
            return -24;
        handler = FakeNivora::state().openHandler;
        // From here on the list collects what the handler sets, which clearSent needs below.
        in->m_touched.clear();
    }
    // Without a handler, opening succeeds.
    const int32_t result = handler ? handler(*in) : 0;
    FakeLock lock(fakeLock());
    if (result == 0)
        in->m_open = true;
    // The parameters are used up by a failed open as well, so a second attempt has to send them
    // again.
    Exports::clearSent(*in);
    return result;
}

int32_t CloseSensor(int32_t instanceHandle)
{
    FakeLock lock(fakeLock());
    FakeNivora::log("CloseSensor", instanceHandle);
    auto in = Exports::find(instanceHandle);
    if (!in)
        return -24;
    // Only the open state changes: parameters, waiting values and a pending error stay in the
    // instance.
    in->m_open = false;
    return 0;
}

// Works in three steps: prepare under the lock, run the handler or the built-in answer without it,
// then lock again to clear away what was sent.
int32_t SensorCommand(int32_t instanceHandle)
{
    std::shared_ptr<Instance> in;
    FakeNivora::Handler handler;
    std::string name;
    {
        FakeLock lock(fakeLock());
        auto& s = FakeNivora::state();
        in = Exports::find(instanceHandle);
        if (!in) {
            FakeNivora::log("SensorCommand", instanceHandle);
            return -24;
        }
        // The check with count comes first because operator[] would create an empty S_Command
        // entry.
        name = in->m_params.count("S_Command") ? in->m_params["S_Command"].bytes : std::string();
        FakeNivora::log("SensorCommand", instanceHandle, name);
        // Comes before the parameters are copied, so the recorded command does not contain answers
        // of the one before it.
        Exports::clearAnswers(*in);
        s.commands.push_back({instanceHandle, name, in->m_params});
        in->m_touched.clear();
        const auto it = s.commandHandlers.find(name);
        if (it != s.commandHandlers.end())
            handler = it->second;
    }
    int32_t result;
    if (handler) {
        // A handler of the test goes first, also for Enable_Logging, whose built-in effect on
        // m_loggingOn is then left out.
        result = handler(*in);
    } else if (name == "Enable_Logging") {
        FakeLock lock(fakeLock());
        // Without the parameter the logging state stays as it is.
        if (in->m_params.count("IP_EnableLogging"))
            in->m_loggingOn = in->m_params["IP_EnableLogging"].i != 0;
        result = 0;
    } else {
        result = FakeNivora::builtinCommand(*in, name);
    }
    FakeLock lock(fakeLock());
    // Done after the handler, which needs to read the sent parameters, and on failure as well.
    Exports::clearSent(*in);
    return result;
}

int32_t SetParameterInt(int32_t instanceHandle, const char* paramName, int32_t paramValue)
{
    // The lambda can use the name without a check, since setValue calls it only when the name is
    // not null.
    return setValue("SetParameterInt", instanceHandle, paramName, std::to_string(paramValue),
                    [&](Instance& in) { in.m_params[paramName] = FakeNivora::Value::ofInt(paramValue); });
}

int32_t SetParameterDouble(int32_t instanceHandle, const char* paramName, double paramValue)
{
    return setValue("SetParameterDouble", instanceHandle, paramName, FakeNivora::doubleText(paramValue),
                    [&](Instance& in) { in.m_params[paramName] = FakeNivora::Value::ofDouble(paramValue); });
}

int32_t SetParameterString(int32_t instanceHandle, const char* paramName, const char* paramValue)
{
    // A null text counts as an empty one, as std::string must not be built from a null pointer.
    const std::string value = paramValue ? paramValue : "";
    return setValue("SetParameterString", instanceHandle, paramName, value,
                    [&](Instance& in) { in.m_params[paramName] = FakeNivora::Value::ofText(value); });
}

int32_t SetParameterBinary(int32_t instanceHandle, const char* paramName, const char* paramValue, int32_t len)
{
    // Built with its length, so zero bytes inside the data are kept. A null pointer or a length of
    // 0 or less gives an empty value.
    const std::string value = paramValue && len > 0 ? std::string(paramValue, size_t(len)) : std::string();
    return setValue("SetParameterBinary", instanceHandle, paramName, value,
                    [&](Instance& in) { in.m_params[paramName] = FakeNivora::Value::ofBinary(value); });
}

int32_t SetParameters(int32_t instanceHandle, const char* parameterList)
{
    FakeLock lock(fakeLock());
    const std::string text = parameterList ? parameterList : "";
    FakeNivora::log("SetParameters", instanceHandle, std::string(), text);
    auto in = Exports::find(instanceHandle);
    if (!in)
        return -24;
    // Parsed into a separate map first: a text that fails halfway changes none of the instance's
    // parameters.
    FakeNivora::Params parsed;
    if (!FakeNivora::parseParameterText(text, parsed))
        return in->fail(-18, "-18 (ERR_WRONG_PARAMETER): ParamExchange::SetParameters, Parameter could not be parsed!");
    for (auto& entry : parsed)
        in->m_params[entry.first] = entry.second;
    return 0;
}

// Strict about the type: a double is refused with -18 and not rounded, and a missing parameter
// gives -25. On failure the output is not written.
int32_t GetParameterInt(int32_t instanceHandle, const char* paramName, int32_t* paramValue)
{
    FakeLock lock(fakeLock());
    FakeNivora::log("GetParameterInt", instanceHandle, paramName ? paramName : "");
    auto in = Exports::find(instanceHandle);
    if (!in)
        return -24;
    if (!paramValue)
        return in->fail(-18, "-18 (ERR_WRONG_PARAMETER): GetParameterInt, Parameter paramValue must not be nullptr");
    const auto it = paramName ? in->m_params.find(paramName) : in->m_params.end();
    if (it == in->m_params.end())
        return Exports::missing(*in, "GetParameterInt", paramName);
    if (it->second.kind != FakeNivora::Value::Int)
        return in->fail(-18, std::string("-18 (ERR_WRONG_PARAMETER): GetParameterInt, Parameter '") + paramName +
                                 "' is not an integer");
    *paramValue = it->second.i;
    return 0;
}

// Also accepts an integer and widens it, which loses nothing. Text and binary values are refused.
int32_t GetParameterDouble(int32_t instanceHandle, const char* paramName, double* paramValue)
{
    FakeLock lock(fakeLock());
    FakeNivora::log("GetParameterDouble", instanceHandle, paramName ? paramName : "");
    auto in = Exports::find(instanceHandle);
    if (!in)
        return -24;
    if (!paramValue)
        return in->fail(-18, "-18 (ERR_WRONG_PARAMETER): GetParameterDouble, Parameter paramValue must not be nullptr");
    const auto it = paramName ? in->m_params.find(paramName) : in->m_params.end();
    if (it == in->m_params.end())
        return Exports::missing(*in, "GetParameterDouble", paramName);
    if (it->second.kind == FakeNivora::Value::Double)
        *paramValue = it->second.d;
    else if (it->second.kind == FakeNivora::Value::Int)
        *paramValue = it->second.i;
    else
        return in->fail(-18, std::string("-18 (ERR_WRONG_PARAMETER): GetParameterDouble, Parameter '") + paramName +
                                 "' is not a number");
    return 0;
}

int32_t GetParameterString(int32_t instanceHandle, const char* paramName, char* paramValue, uint32_t* maxLen)
{
    FakeLock lock(fakeLock());
    FakeNivora::log("GetParameterString", instanceHandle, paramName ? paramName : "");
    auto in = Exports::find(instanceHandle);
    if (!in)
        return -24;
    const auto it = paramName ? in->m_params.find(paramName) : in->m_params.end();
    if (it == in->m_params.end())
        return Exports::missing(*in, "GetParameterString", paramName);
    // Goes through text(), so numbers are given out in their written form, for example 1000.0 for
    // a double.
    return Exports::copyOut(*in, it->second.text(), paramValue, maxLen);
}

int32_t GetParameterBinary(int32_t instanceHandle, const char* paramName, char* paramValue, uint32_t* maxLen)
{
    FakeLock lock(fakeLock());
    FakeNivora::log("GetParameterBinary", instanceHandle, paramName ? paramName : "");
    auto in = Exports::find(instanceHandle);
    if (!in)
        return -24;
    const auto it = paramName ? in->m_params.find(paramName) : in->m_params.end();
    if (it == in->m_params.end())
        return Exports::missing(*in, "GetParameterBinary", paramName);
    // Uses the same path as the text version and does not look at the stored type; the length
    // given back is what tells where the bytes end.
    return Exports::copyOut(*in, it->second.text(), paramValue, maxLen);
}

int32_t GetParameters(int32_t instanceHandle, char* parameterList, uint32_t* maxLen)
{
    FakeLock lock(fakeLock());
    FakeNivora::log("GetParameters", instanceHandle);
    auto in = Exports::find(instanceHandle);
    if (!in)
        return -24;
    return Exports::copyOut(*in, Exports::allParametersText(*in), parameterList, maxLen);
}

int32_t ClearAllParameters(int32_t instanceHandle)
{
    FakeLock lock(fakeLock());
    FakeNivora::log("ClearAllParameters", instanceHandle);
    auto in = Exports::find(instanceHandle);
    if (!in)
        return -24;
    // Removes sent parameters and answers alike. A pending error and waiting values are not
    // parameters and stay.
    in->m_params.clear();
    return 0;
}

// Not recorded in calls(). The count is written before a planned failure is looked at, so a caller
// gets both, as a driver warning with values waiting needs it.
int32_t DataAvail(int32_t instanceHandle, int32_t* avail)
{
    FakeLock lock(fakeLock());
    auto in = Exports::find(instanceHandle);
    if (!in)
        return -24;
    if (!avail)
        return in->fail(-18, "-18 (ERR_WRONG_PARAMETER): DataAvail, Parameter avail must not be nullptr");
    *avail = Exports::available(*in);
    if (in->m_dataAvailCode != 0) {
        const int32_t code = in->m_dataAvailCode;
        // A failure for the next call only is used up here; a standing one remains.
        if (!in->m_dataAvailFailsOn)
            in->m_dataAvailCode = 0;
        return in->fail(code, in->m_dataAvailText);
    }
    return 0;
}

int32_t TransferDataTS(int32_t instanceHandle, int32_t* rawData, double* scaledData, int32_t maxValues, int32_t* read,
                       double* timestamp)
{
    FakeLock lock(fakeLock());
    auto in = Exports::find(instanceHandle);
    if (!in)
        return -24;
    // The values are copied before the planned failure is applied. They are used up even when the
    // call then returns an error.
    const int32_t result = Exports::transfer(*in, rawData, scaledData, maxValues, read, timestamp);
    if (result != 0 || in->m_transferCode == 0)
        return result;
    const int32_t code = in->m_transferCode;
    // Cleared before the return, so the failure happens once.
    in->m_transferCode = 0;
    return in->fail(code, in->m_transferText);
}

int32_t GetError(int32_t instanceHandle, char* errText, int32_t maxLen)
{
    FakeLock lock(fakeLock());
    FakeNivora::log("GetError", instanceHandle);
    // Cuts the text to maxLen - 1 characters. As the whole buffer is cleared first, a zero always
    // follows; with no buffer or no room nothing is written.
    auto copy = [&](const std::string& text) {
        if (errText && maxLen > 0) {
            std::memset(errText, 0, size_t(maxLen));
            std::memcpy(errText, text.data(), std::min(text.size(), size_t(maxLen - 1)));
        }
    };
    auto in = Exports::find(instanceHandle);
    if (!in) {
        copy(FakeNivora::kNoInstance);
        return -24;
    }
    // Code and text are taken out and cleared together, so a second call returns 0 with an empty
    // text until something fails again.
    const int32_t code = in->m_errorCode;
    const std::string text = in->m_errorText;
    in->m_errorCode = 0;
    in->m_errorText.clear();
    // Checked after clearing: the old error is gone, and this one takes its place as the pending
    // error.
    if (maxLen > 0 && !errText)
        return in->fail(-18, "-18 (ERR_WRONG_PARAMETER): GetError, Parameter errText must not be nullptr if maxLen>0");
    copy(text);
    return code;
}

int32_t EnableLogging(int32_t instanceHandle, int32_t enableLogging, int32_t logTypes, int32_t logLevels,
                      const char* logFile, int32_t logAppend, int32_t logFlush, int32_t logSplitSize)
{
    FakeLock lock(fakeLock());
    char text[512];
    // The numbers are put into one fixed text, so a test can compare the whole call with a single
    // string; the file name is recorded as the name.
    std::snprintf(text, sizeof text, "enable=%d types=%d levels=%d append=%d flush=%d split=%d", int(enableLogging),
                  int(logTypes), int(logLevels), int(logAppend), int(logFlush), int(logSplitSize));
    FakeNivora::log("EnableLogging", instanceHandle, logFile ? logFile : "", text);
    auto in = Exports::find(instanceHandle);
    if (!in)
        return -24;
    auto& s = FakeNivora::state();
    // A planned failure leaves the logging state unchanged.
    if (s.enableLoggingCode != 0)
        return in->fail(s.enableLoggingCode, s.enableLoggingText);
    in->m_loggingOn = enableLogging != 0;
    return 0;
}

int32_t LogToFile(int32_t instanceHandle, int32_t logLevel, const char* location, const char* format, ...)
{
    // Formatted before the lock is taken, as this needs no shared state. vsnprintf cuts longer
    // messages to 8191 characters and a terminating zero.
    char text[8192] = {};
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    FakeLock lock(fakeLock());
    FakeNivora::log("LogToFile", instanceHandle, location ? location : "", text);
    auto in = Exports::find(instanceHandle);
    if (!in)
        return -24;
    // The call is recorded above in any case, but the line is kept only while logging is on. Tests
    // can thus tell an attempt to log from a line that was written.
    if (in->m_loggingOn)
        in->m_logLines.push_back(std::to_string(logLevel) + ", " + (location ? location : "") + ", " + text);
    return 0;
}

// Needs neither an instance nor the lock, as it touches no shared state.
int32_t GetDLLVersion(char* versionStr, int32_t maxLen)
{
    static const char kVersion[] = "9.8.7 (fake)";
    if (versionStr && maxLen > 0) {
        std::memset(versionStr, 0, size_t(maxLen));
        // The terminating zero is not part of the copied length; it comes from clearing the
        // buffer, of which the last byte is never overwritten.
        std::memcpy(versionStr, kVersion, std::min(sizeof kVersion - 1, size_t(maxLen - 1)));
    }
    return 0;
}

}  // extern "C"
