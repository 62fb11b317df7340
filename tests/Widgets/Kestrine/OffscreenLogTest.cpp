// What a plot shown offscreen leaves in the test log: not the platform's
// notice about size hints on every size change, but every real warning.
#include "xjqtplot.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Standard error into a temporary file while it lives.
class StderrToFile
{
public:
    StderrToFile()
    {
        char path[] = "/tmp/kestrine-stderr-XXXXXX";
        const int fd = mkstemp(path);
        m_path = path;
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    ~StderrToFile()
    {
        restore();
        unlink(m_path.c_str());
    }
    std::string finish()
    {
        restore();
        std::ifstream in(m_path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        m_saved = -1;
    }
    std::string m_path;
    int m_saved = -1;
};

TEST(OffscreenLog, SizeChangesOfAShownPlotLeaveOnlyRealWarnings)
{
    XJQtPlot plot;
    plot.resize(400, 300);
    plot.show();
    QCoreApplication::processEvents();
    StderrToFile capture;
    for (int i = 0; i < 5; ++i) {
        plot.setMinimumSize(200 + 10 * i, 150 + 10 * i);
        plot.setMaximumSize(900 - 10 * i, 700 - 10 * i);
        QCoreApplication::processEvents();
    }
    qWarning("a real warning stays visible");
    const std::string log = capture.finish();
    EXPECT_EQ(log.find("propagateSizeHints"), std::string::npos) << log;
    EXPECT_NE(log.find("a real warning stays visible"), std::string::npos) << log;
}

} // namespace
