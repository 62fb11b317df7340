#include "Support/LogCapture.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace {

std::string TempLogPath()
{
    static std::atomic<int> counter{0};
    const char* dir = std::getenv("TMPDIR");
    std::string path = dir && *dir ? dir : "/tmp";
    path += "/nivora_test_log_" + std::to_string(::getpid()) + "_" + std::to_string(counter.fetch_add(1)) + ".txt";
    return path;
}

}  // namespace

LogCapture::LogCapture(XJLogFileList& list, unsigned types, unsigned levels) : m_List(list), m_Path(TempLogPath())
{
    // Buffered: Text() flushes, and threaded tests are not slowed by a sync per line.
    m_File.Open(types, levels, XJStringA(m_Path.c_str()), false, false, 0);
    m_List.AddLogFile(&m_File);
}

LogCapture::~LogCapture()
{
    m_List.RemoveLogFile(&m_File);
    m_File.Close(true);
    std::remove(m_Path.c_str());
}

std::string LogCapture::Text()
{
    m_File.Flush();
    std::ifstream in(m_Path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

int LogCapture::Count(const std::string& part)
{
    const std::string text = Text();
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}
