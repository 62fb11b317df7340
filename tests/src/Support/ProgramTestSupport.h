// Helpers of the program's tests: a local time zone for one test, the
// messages Qt reports while a test runs, standard error captured in a file,
// waiting for a condition while the GUI thread's events go on, and the
// program's settings in a folder of the test's own.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

#include <functional>
#include <mutex>
#include <string>

// Processes events until done() holds or ms have passed; whether it held.
// Each round leaves the CPU to other threads (driver, simulator) a moment.
bool waitProcessingEvents(const std::function<bool()>& done, int ms = 20000);

// Sets TZ for its lifetime (POSIX rules, so no zone files are needed).
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz);
    ~ScopedTimeZone();

private:
    std::string m_previous;
    bool m_hadPrevious = false;
};

// Central European time as the rules stand since 1996.
constexpr const char* kBerlinTimeZone = "CET-1CEST,M3.5.0,M10.5.0/3";
// UTC+1 without daylight-saving time.
constexpr const char* kUtcPlusOneTimeZone = "UTC-1";

// Collects "<category>: <text>" of every message while it lives and puts the
// previous handler back afterwards.
class MessageCapture {
public:
    MessageCapture();
    ~MessageCapture();
    QStringList messages() const;
    bool contains(const QString& part) const;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);
    QtMessageHandler m_previous = nullptr;
};

// Standard error goes to a temporary file while it lives.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    // What was written so far (stops nothing).
    std::string text() const;

private:
    int m_savedFd = -1;
    std::string m_path;
};

// The program's settings and data folder (with its log folder) in a folder
// of the test's own while it lives, the English texts chosen and, unless
// withBrowser, the web-interface page without its embedded browser (no web
// engine offscreen). The default locale the window sets is put back after.
class ProgramSettingsFolder {
public:
    explicit ProgramSettingsFolder(bool withBrowser = false);
    ~ProgramSettingsFolder();
    ProgramSettingsFolder(const ProgramSettingsFolder&) = delete;
    ProgramSettingsFolder& operator=(const ProgramSettingsFolder&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    const QLocale m_locale;
};
