#include "Support/ProgramTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QSettings>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

bool waitProcessingEvents(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

ScopedTimeZone::ScopedTimeZone(const char* tz)
{
    if (const char* previous = std::getenv("TZ")) {
        m_previous = previous;
        m_hadPrevious = true;
    }
    setenv("TZ", tz, 1);
    tzset();
}

ScopedTimeZone::~ScopedTimeZone()
{
    if (m_hadPrevious)
        setenv("TZ", m_previous.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

namespace ProgramTestSupportDetail {
std::mutex g_captureLock;
QStringList g_captured;
}  // namespace ProgramTestSupportDetail

MessageCapture::MessageCapture()
{
    std::lock_guard<std::mutex> lock(ProgramTestSupportDetail::g_captureLock);
    ProgramTestSupportDetail::g_captured.clear();
    m_previous = qInstallMessageHandler(&MessageCapture::handler);
}

MessageCapture::~MessageCapture()
{
    qInstallMessageHandler(m_previous);
}

void MessageCapture::handler(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    std::lock_guard<std::mutex> lock(ProgramTestSupportDetail::g_captureLock);
    ProgramTestSupportDetail::g_captured.append(QString::fromLatin1(context.category ? context.category : "") +
                                                QStringLiteral(": ") + message);
}

QStringList MessageCapture::messages() const
{
    std::lock_guard<std::mutex> lock(ProgramTestSupportDetail::g_captureLock);
    return ProgramTestSupportDetail::g_captured;
}

bool MessageCapture::contains(const QString& part) const
{
    for (const QString& message : messages()) {
        if (message.contains(part))
            return true;
    }
    return false;
}

StderrCapture::StderrCapture()
{
    char path[] = "/tmp/sorvex-stderr-XXXXXX";
    const int fd = mkstemp(path);
    m_path = path;
    std::fflush(stderr);
    m_savedFd = dup(STDERR_FILENO);
    dup2(fd, STDERR_FILENO);
    close(fd);
}

StderrCapture::~StderrCapture()
{
    std::fflush(stderr);
    dup2(m_savedFd, STDERR_FILENO);
    close(m_savedFd);
    unlink(m_path.c_str());
}

std::string StderrCapture::text() const
{
    std::fflush(stderr);
    std::ifstream in(m_path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

ProgramSettingsFolder::ProgramSettingsFolder(bool withBrowser)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    QSettings().clear();
    // The log folder goes below the application data folder.
    qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/data")).toLocal8Bit());
    QSettings().setValue(QStringLiteral("lang"), QStringLiteral("en"));
    if (!withBrowser)
        QSettings().setValue(QStringLiteral("UseSurfane"), false);
}

ProgramSettingsFolder::~ProgramSettingsFolder()
{
    QLocale::setDefault(m_locale);
}
