// Helpers of the log-file tests: a temporary folder and reading files back.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Support/TempFolder.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace logtest {

using TempDir = nivoratest::TempFolder;

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

inline bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Lines ended by CR LF; a rest without CR LF comes last.
inline std::vector<std::string> SplitLines(const std::string& content)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < content.size()) {
        const size_t end = content.find("\r\n", pos);
        if (end == std::string::npos) {
            lines.push_back(content.substr(pos));
            break;
        }
        lines.push_back(content.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

inline bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Restores the current folder on leaving the scope.
class CurrentDirScope {
public:
    explicit CurrentDirScope(const std::string& path)
    {
        char buf[4096];
        m_Saved = getcwd(buf, sizeof(buf)) ? buf : "/";
        m_Ok = chdir(path.c_str()) == 0;
    }
    ~CurrentDirScope()
    {
        if (chdir(m_Saved.c_str()) != 0) {
            // nothing sensible left to do in a destructor
        }
    }
    bool Ok() const { return m_Ok; }

private:
    std::string m_Saved;
    bool m_Ok = false;
};

}  // namespace logtest
