// A folder of its own for one test, removed with everything in it. Header only, so that the
// test binaries below the driver's own sources can use it without linking anything.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace nivoratest {

class TempFolder {
public:
    // Made under $TMPDIR (or /tmp) as "<prefix>-XXXXXX"; Ok() tells whether that worked.
    explicit TempFolder(const std::string& prefix = "nivora-test")
    {
        const char* tmp = std::getenv("TMPDIR");
        const std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()))
            m_Path = buffer.data();
    }
    ~TempFolder()
    {
        if (m_Path.empty())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool Ok() const { return !m_Path.empty(); }
    const std::string& Path() const { return m_Path; }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }

    // Names of everything directly inside, sorted.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(m_Path, ec))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string m_Path;
};

}  // namespace nivoratest
