// The simulator of the sensors with ASCII command sets, on the device side
// of a pseudo-terminal or of a loopback TCP port (over SensorDeviceSim). One
// simulator serves every such sensor: the command set's way of echoing,
// answering and failing is a dialect, and a model is a script file
// (models/<type name>.txt), so a new model adds a script, not a simulator.
//
// Script format: one directive per line, "<directive> <key> <rest>"; blank
// lines and lines starting with "#" are skipped; <rest> is everything after
// the blank behind the key, with the escapes \r \n \t \\ \xNN (\x20 keeps a
// trailing blank). Keys are keywords as they appear on the wire (case
// matters). Directives every dialect reads:
//
//   dialect <name>           dollar ("$KEY...": echo, values, "OK\r\n" or an
//                            error reply); more dialects register later
//   name <text>              the model's name, for the program's banner
//   terminator <bytes>       end of a command line (default \r\n)
//   answer <key> <body>      the values answered to key
//   error <key> <text>       key fails with this error text
//   block <key> <bytes>      binary bytes right behind the echo of key
//   set <key> <getkey>       the parameter text of key becomes getkey's body
//   silent <key>             key is never answered
//   noise <key> <bytes>      bytes sent in front of key's answer (* for all)
//   raw <key> <bytes>        the whole answer to key, as given
//
// A dialect refuses directives it does not know when the script loads; a
// new dialect is a subclass of AsciiDialect named in MakeAsciiDialect, which
// lists its own directives in KnowsDirective and reads the common ones as it
// sees fit (the echo-and-prompt set answers with its prompt, not "OK").
// Tests may change any entry at run time (SetEntry), which takes effect with
// the next command.
//
// Dollar dialect: a line "$" + keyword + parameter text; the keyword is the
// longest key of the script that opens the text after "$". The answer is
// "$" + keyword, the block, the body and "OK\r\n"; an error is "$" +
// keyword + "$" + text + "\r\n"; an unknown keyword gets "$UNKNOWN COMMAND"
// behind the echo of its first three characters. Lines that do not start
// with "$" (flash and firmware lines) are answered only by a raw entry whose
// key opens the line.
//
// Threads: the device thread of SensorDeviceSim answers; the setters and
// queries may be called from any thread.
#pragma once

#include "SensorDeviceSim.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace NivoraSim {

// One model's script, as loaded.
struct AsciiScript {
    std::string dialect;
    std::string name;
    std::string terminator = "\r\n";
    // directive -> key -> rest.
    std::map<std::string, std::map<std::string, std::string>> entries;

    const std::string* Find(const std::string& directive, const std::string& key) const;
    bool Has(const std::string& directive, const std::string& key) const { return Find(directive, key) != nullptr; }
    // Every key of the listed directives.
    std::vector<std::string> Keys(const std::vector<std::string>& directives) const;
};

// How one command set answers a command line.
class AsciiDialect {
public:
    virtual ~AsciiDialect() = default;
    virtual const char* Name() const = 0;
    // Whether the dialect reads this directive (beyond the common ones).
    virtual bool KnowsDirective(const std::string& directive) const;
    // The answer to one command line (terminator included); false: silence.
    // The dialect may change the script (set entries).
    virtual bool Answer(AsciiScript& script, const std::string& line, std::string& answer) = 0;
};

// The dialect of a name; null when none is registered.
std::unique_ptr<AsciiDialect> MakeAsciiDialect(const std::string& name);
std::unique_ptr<AsciiDialect> MakeDollarDialect();

class AsciiSensorSim {
public:
    AsciiSensorSim();
    ~AsciiSensorSim();
    AsciiSensorSim(const AsciiSensorSim&) = delete;
    AsciiSensorSim& operator=(const AsciiSensorSim&) = delete;

    // The script of a model type name in the models folder.
    static std::string ModelScriptPath(const std::string& typeName);
    // false with a reason (file, line number) when the script is unusable.
    bool LoadScriptFile(const std::string& path, std::string* error = nullptr);
    bool LoadScriptText(const std::string& text, std::string* error = nullptr);
    bool LoadModel(const std::string& typeName, std::string* error = nullptr)
    {
        return LoadScriptFile(ModelScriptPath(typeName), error);
    }

    // Sets (or with an empty directive value, removes) one script entry.
    void SetEntry(const std::string& directive, const std::string& key, const std::string& rest);
    void RemoveEntry(const std::string& directive, const std::string& key);
    // The body a key answers now (empty when none).
    std::string Body(const std::string& key) const;
    std::string Name() const;

    bool StartPty() { return m_Device.StartPty(); }
    bool StartTcp(uint16_t port = 0) { return m_Device.StartTcp(port); }
    void Stop() { m_Device.Stop(); }
    const std::string& PortPath() const { return m_Device.PortPath(); }
    uint16_t TcpPort() const { return m_Device.TcpPort(); }
    bool Send(const std::string& bytes) { return m_Device.Send(bytes); }

    std::string Received() const { return m_Device.Received(); }
    std::vector<std::string> Commands() const { return m_Device.Commands(); }
    int ConnectionCount() const { return m_Device.ConnectionCount(); }

private:
    bool Handle(const std::string& line, std::string& answer);

    SensorDeviceSim m_Device;
    mutable std::mutex m_Lock;
    AsciiScript m_Script;
    std::unique_ptr<AsciiDialect> m_Dialect;
};

}  // namespace NivoraSim
