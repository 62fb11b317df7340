// fake_nivora: a stand-in for libNivora.so with the 22 functions the access
// layer calls, for its unit tests. Each handle has a parameter container as
// the driver keeps it (answers cleared before a command, sent parameters
// after it), a pending error with a possibly multi-line text, a stream of
// values for DataAvail/TransferDataTS and a log. Tests script commands and
// opens with handlers and read back every call made.
//
// Threads: every export may be called from any thread. Handlers run without
// the fake's own lock, so a handler may block (to hold a call in flight)
// while other threads call in; they change their instance through its
// methods, which lock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace FakeNivora {

struct Value {
    enum Kind { Int, Double, Text, Binary };
    Kind kind = Int;
    int32_t i = 0;
    double d = 0.0;
    std::string bytes;

    static Value ofInt(int32_t v);
    static Value ofDouble(double v);
    static Value ofText(const std::string& v);
    static Value ofBinary(const std::string& v);
    // The value as the call log writes it.
    std::string text() const;
};
using Params = std::map<std::string, Value>;

// One export call: function name, handle, first name argument, value text.
struct Call {
    std::string function;
    int32_t handle = 0;
    std::string name;
    std::string value;
};

// One SensorCommand: the container as the command found it.
struct Command {
    int32_t handle = 0;
    std::string name;
    Params params;

    bool has(const std::string& key) const { return params.count(key) != 0; }
    int32_t intOf(const std::string& key) const;
    double doubleOf(const std::string& key) const;
    std::string textOf(const std::string& key) const;
};

class Instance {
public:
    Instance(int32_t handle, int32_t type) : m_handle(handle), m_type(type) {}

    int32_t handle() const { return m_handle; }
    int32_t type() const { return m_type; }
    bool isOpen() const;
    void setOpen(bool open);

    void setInt(const std::string& name, int32_t v);
    void setDouble(const std::string& name, double v);
    void setText(const std::string& name, const std::string& v);
    void setBinary(const std::string& name, const std::string& v);
    bool has(const std::string& name) const;
    Value value(const std::string& name) const;
    // The name of the running command (S_Command).
    std::string command() const;

    // Sets (or extends, on a new line) the pending error; returns code.
    int32_t fail(int32_t code, const std::string& text);

    // Values for DataAvail/TransferDataTS, in blocks with their time stamp.
    void pushValues(const std::vector<double>& values, double timeStamp);
    // Without pushed values: every DataAvail offers count values of this
    // frame repeated (for benchmarks; nothing is allocated per call).
    void setEndlessFrames(const std::vector<double>& frame, int32_t frames);
    // The next DataAvail returns this code with this text (0: none).
    void failNextDataAvail(int32_t code, const std::string& text);
    // Every DataAvail from now on returns this code (0: they succeed again),
    // as on a link that is gone.
    void failEveryDataAvail(int32_t code, const std::string& text);
    // The next TransferDataTS delivers its values and returns this code
    // with this text (an overflow the driver reports with the values).
    void failNextTransfer(int32_t code, const std::string& text);

    bool loggingOn() const;
    std::vector<std::string> logLines() const;

    // The exports' own state, under the fake's lock; tests use the methods.
    const int32_t m_handle;
    const int32_t m_type;
    bool m_open = false;
    Params m_params;
    int32_t m_errorCode = 0;
    std::string m_errorText;
    struct Block {
        std::vector<double> values;
        double timeStamp;
        size_t taken;
    };
    std::vector<Block> m_blocks;
    std::vector<double> m_endlessFrame;
    int32_t m_endlessFrames = 0;
    int32_t m_dataAvailCode = 0;
    std::string m_dataAvailText;
    bool m_dataAvailFailsOn = false;
    int32_t m_transferCode = 0;
    std::string m_transferText;
    bool m_loggingOn = false;
    std::vector<std::string> m_logLines;
    // Names the running command's handler set: answers, even when sent names.
    std::vector<std::string> m_touched;
};

using Handler = std::function<int32_t(Instance&)>;

// Back to the start: no instances, handlers, refusals or calls.
void reset();
// Runs for SensorCommand with that S_Command (replacing the built-in
// answers of "Get_OpenState", "Get_PossibleVideoSignals", "Enable_Logging";
// any other command without handler succeeds without answers).
void onCommand(const std::string& command, Handler handler);
// Runs for OpenSensor (default: success); the instance is open after a 0.
void onOpen(Handler handler);
// CreateSensorInstance of that type returns 0.
void refuseType(int32_t type);
// Result of the next EnableLogging calls (default 0).
void setEnableLoggingResult(int32_t code, const std::string& text);

std::shared_ptr<Instance> instance(int32_t handle);
int32_t lastHandle();
std::vector<Call> calls(const std::string& function = std::string());
std::vector<Command> commands(int32_t handle = 0);
std::vector<std::string> commandNames(int32_t handle = 0);
// The handles released so far, in order.
std::vector<int32_t> released();

}  // namespace FakeNivora
