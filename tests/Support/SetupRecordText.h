// The text of a setup record as the tests compare and replay it: what
// stands below its header line (the header names the time it was written),
// and the record with its command lines told not to wait for a restart.
#pragma once

#include <string>

// Empty for a record without a header line.
inline std::string BelowSetupHeader(const std::string& record)
{
    const size_t lf = record.find('\n');
    return lf == std::string::npos ? std::string() : record.substr(lf + 1);
}

// Every command line with CP_SleepBeforeSensorAnswer=0.0 behind it: a
// script answers at once, where the bus settings wait 1.5 s each for a real
// interface.
inline std::string WithoutRestartWaits(const std::string& record)
{
    std::string text;
    size_t at = 0;
    while (at < record.size()) {
        const size_t end = record.find("\r\n", at);
        std::string line = record.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.rfind("S_Command=", 0) == 0) {
            line += " CP_SleepBeforeSensorAnswer=0.0";
        }
        text += line + "\r\n";
        at = end == std::string::npos ? record.size() : end + 2;
    }
    return text;
}
