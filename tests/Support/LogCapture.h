// A log file on a temporary path, attached to a log list for one test, so
// that tests can look at the lines an object wrote.
#pragma once

#include "Base/XJLogFile.h"

#include <string>

class LogCapture {
public:
    explicit LogCapture(XJLogFileList& list, unsigned types = 0xFFFFFFFFu, unsigned levels = 0x7Fu);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    XJLogFile& File() { return m_File; }
    // Everything written so far.
    std::string Text();
    bool Contains(const std::string& part) { return Text().find(part) != std::string::npos; }
    // How often part occurs.
    int Count(const std::string& part);

private:
    XJLogFileList& m_List;
    XJLogFile m_File;
    std::string m_Path;
};
