// A controller of the library's ASCII command sets on its simulator, for
// the tests of the library as an outside program uses it: the instance and
// its simulator with the generous answer times a loaded machine needs, an
// optional sensor log the test reads, the open on a pseudo-terminal or over
// loopback TCP, commands by parameter text with the lines they sent, and
// the frames that arrive. For binaries that link the library and the ASCII
// simulator.
#pragma once

#include "AsciiSensorSim.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class AsciiControllerOnSim {
public:
    // The simulator plays model, the instance has type. withLog: every line
    // of the sensor log goes to a file the test reads; syncedLog writes each
    // line through to the disk.
    AsciiControllerOnSim(const char* model, int32_t type, bool withLog, bool syncedLog);
    ~AsciiControllerOnSim();
    AsciiControllerOnSim(const AsciiControllerOnSim&) = delete;
    AsciiControllerOnSim& operator=(const AsciiControllerOnSim&) = delete;

    int32_t Handle() const { return m_Handle; }
    NivoraSim::AsciiSensorSim& Sim() { return m_Sim; }

    // RS-422 data on a pty at baudrate; the open's result.
    int32_t OpenSerial(int32_t baudrate);
    // Ethernet data on the simulator's data port; afterStart runs once the
    // simulator listens, before the open. The open's result.
    int32_t OpenNetwork(const std::function<void()>& afterStart = {});

    // SetParameters text, then the command; the lines it sent come back in sent.
    int32_t Run(const std::string& parameters, std::vector<std::string>* sent = nullptr);
    // The command of the parameters already set.
    int32_t Send(std::vector<std::string>* sent = nullptr);
    // The values the layout lists (IA_Index1 ... IA_Index<n>).
    std::vector<int32_t> Layout();
    // Frames of perFrame values until one whose value at position at is raw
    // (bounded wait); false when none came.
    bool FrameWith(int32_t perFrame, int32_t at, int32_t raw, std::vector<int32_t>& rawFrame,
                   std::vector<double>& scaledFrame);

    std::vector<std::string> Sent() const { return m_Sim.Commands(); }
    // The lines sent since a count of lines.
    std::vector<std::string> SentSince(size_t from) const;
    std::string Log() const;

private:
    int32_t m_Handle;
    NivoraSim::AsciiSensorSim m_Sim;
    std::string m_Dir;
    std::string m_Log;
};
