// Helpers of the log-file tests: a temporary folder and reading files back.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace logtest {

// A folder under /tmp that is removed with everything in it.
class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/nivora-log-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_Path = made ? made : "";
    }
    ~TempDir()
    {
        if (m_Path.empty()) {
            return;
        }
        for (const std::string& name : Files()) {
            unlink((m_Path + "/" + name).c_str());
        }
        rmdir(m_Path.c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }

    // Names of the regular files, sorted.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        DIR* dir = opendir(m_Path.c_str());
        if (!dir) {
            return names;
        }
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        closedir(dir);
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string m_Path;
};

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
