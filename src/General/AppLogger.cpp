/*
 * Formats each Qt message into a line and passes it on to standard error, the log file and a
 * sensor instance's driver log. install puts messageHandler in place, which hands over to
 * handleMessage of the single logger object. That formats without the lock, then under m_lock
 * compares the message with the last one written and either counts it or writes it, preceded by
 * the summary of the repetitions before it. The setters take the same lock, and a change of file
 * name or switch goes through reopen. g_loggerAlive sends messages that arrive after destruction
 * straight to standard error.
 */
#include "General/AppLogger.h"

#include "General/ProgramPlatform.h"

#include "NivoraQt/SensorInstance.h"
#include "NivoraQt/ShellRules.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <atomic>
#include <cstring>

namespace AppLoggerDetail {

// False once the logger is gone at process exit, so that a late message
// still reaches standard error instead of a destroyed object.
std::atomic<bool> g_loggerAlive{false};

// There is no default label, so a compiler can warn when the enum gains a value; a value outside
// the list gives an empty text.
const char* typeName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    case QtInfoMsg:
        return "info";
    }
    return "";
}

// Pads but never cuts: at width 8 "info" gets four blanks, "critical" fits exactly, and a longer
// text would push the columns after it.
void appendPadded(std::string& out, const char* text, std::size_t width)
{
    const std::size_t length = std::strlen(text);
    out.append(text, length);
    if (length < width)
        out.append(width - length, ' ');
}

void appendThreadId(std::string& out, long id)
{
    char digits[24];
    int count = 0;
    // Negating in unsigned arithmetic gives the magnitude even of the smallest long, whose
    // negation would overflow as a signed value.
    unsigned long value = id < 0 ? 0ul - static_cast<unsigned long>(id) : static_cast<unsigned long>(id);
    // The digits come out lowest first and are copied backwards below. The loop runs at least
    // once, so 0 gives "0". With the sign and padding, -7 becomes "-7" and three blanks.
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (id < 0)
        digits[count++] = '-';
    for (int i = count - 1; i >= 0; --i)
        out.push_back(digits[i]);
    if (count < 5)
        out.append(static_cast<std::size_t>(5 - count), ' ');
}

}  // namespace AppLoggerDetail

AppLogger& AppLogger::instance()
{
    static AppLogger logger;
    return logger;
}

// The name is fixed here from the working directory and the current time, but no file is opened,
// as logging starts switched off. The quotes in the format keep the letters of the prefix from
// being read as date fields.
AppLogger::AppLogger()
    : m_fileName(QDir::currentPath() +
                 QDateTime::currentDateTime().toString(QStringLiteral("/'Sorvex_'yyyy-MM-dd_hh-mm-ss.zzz.log")))
{
    // The access layer tells the logger which instance to mirror into and
    // withdraws an instance it destroys.
    NivoraQt::ProgramLoggerHooks hooks;
    hooks.setInstance = [this](NivoraQt::SensorInstance* sensor) { setSensorInstance(sensor); };
    hooks.withdrawInstance = [this](NivoraQt::SensorInstance* sensor) { withdrawSensorInstance(sensor); };
    NivoraQt::registerProgramLogger(hooks);
    AppLoggerDetail::g_loggerAlive = true;
}

AppLogger::~AppLogger()
{
    // Empty hooks go in first, so that the access layer no longer calls into an object being
    // destroyed. The pending count is flushed while the file is still open.
    NivoraQt::registerProgramLogger(NivoraQt::ProgramLoggerHooks());
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        flushRepeats();
        AppLoggerDetail::g_loggerAlive = false;
        if (m_output.is_open())
            m_output.close();
    }
    // Leave no handler behind that points at this object.
    const QtMessageHandler current = qInstallMessageHandler(m_previousHandler);
    // If another handler had been installed over this one, the exchange has just removed it, so it
    // is put back.
    if (current != &AppLogger::messageHandler)
        qInstallMessageHandler(current);
}

void AppLogger::install()
{
    AppLogger& logger = instance();
    std::lock_guard<std::recursive_mutex> lock(logger.m_lock);
    const QtMessageHandler previous = qInstallMessageHandler(&AppLogger::messageHandler);
    if (previous != &AppLogger::messageHandler)
        logger.m_previousHandler = previous;
}

void AppLogger::restore()
{
    AppLogger& logger = instance();
    std::lock_guard<std::recursive_mutex> lock(logger.m_lock);
    qInstallMessageHandler(logger.m_previousHandler);
}

void AppLogger::messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Tested before instance(), which would return the destroyed static object. Such a late line
    // carries the bare text, without time or type.
    if (!AppLoggerDetail::g_loggerAlive) {
        const QByteArray line = message.toUtf8() + '\n';
        ProgramPlatform::writeStandardError(line.constData(), static_cast<std::size_t>(line.size()));
        return;
    }
    instance().handleMessage(type, context, message);
}

namespace AppLoggerDetail {

// Local time changes its offset only at whole seconds: the date and time of
// a second are computed once per thread and reused for each line within it.
struct SecondText {
    qint64 second = -1;
    // Room for the 19 characters of "yyyy-MM-dd hh:mm:ss" and the terminator.
    char text[20] = {};
};

void appendTimeText(std::string& out, qint64 msecsSinceEpoch)
{
    thread_local SecondText cached;
    qint64 second = msecsSinceEpoch / 1000;
    int millis = static_cast<int>(msecsSinceEpoch % 1000);
    // Division truncates towards zero, so a time before 1970 needs correcting: -1500 ms gives
    // second -1 and -500 ms, which becomes second -2 and 500 ms.
    if (millis < 0) {
        millis += 1000;
        --second;
    }
    if (second != cached.second) {
        const QByteArray text =
            QDateTime::fromMSecsSinceEpoch(second * 1000).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toLatin1();
        const int length = qMin(text.size(), int(sizeof(cached.text)) - 1);
        std::memcpy(cached.text, text.constData(), static_cast<std::size_t>(length));
        cached.text[length] = '\0';
        cached.second = second;
    }
    out.append(cached.text);
    // Always three digits: 47 ms gives ".047". The array has no terminator, hence the explicit
    // length in append.
    const char fraction[4] = {'.', static_cast<char>('0' + millis / 100), static_cast<char>('0' + millis / 10 % 10),
                              static_cast<char>('0' + millis % 10)};
    out.append(fraction, 4);
}

}  // namespace AppLoggerDetail

void AppLogger::handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Formatting needs none of the shared state and runs in parallel; the
    // lock covers the switch, the instance, the file and the repetitions.
    const QByteArray function = functionName(context.function);
    const QByteArray text = message.toUtf8();
    const char* category = context.category ? context.category : "";
    const char* typeText = AppLoggerDetail::typeName(type);

    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    std::string time;
    time.reserve(24);
    AppLoggerDetail::appendTimeText(time, nowMs);

    // The short line (driver log) is the line without the thread id.
    std::string shortRest;
    shortRest.reserve(24 + std::strlen(category) + static_cast<std::size_t>(function.size() + text.size()));
    // Starts with the separator so that the time, or the time and thread id, can be put directly
    // in front.
    shortRest.append(", ");
    AppLoggerDetail::appendPadded(shortRest, typeText, 8);
    shortRest.append(", ");
    shortRest.append(category);
    shortRest.append(", ");
    shortRest.append(function.constData(), static_cast<std::size_t>(function.size()));
    shortRest.append(": ");
    shortRest.append(text.constData(), static_cast<std::size_t>(text.size()));

    std::string rest;
    rest.reserve(shortRest.size() + 8);
    rest.append(", ");
    AppLoggerDetail::appendThreadId(rest, ProgramPlatform::currentKernelThreadId());
    rest.append(shortRest);
    // The whole line too: the less the lock covers, the less threads wait.
    std::string line;
    line.reserve(time.size() + rest.size() + 1);
    line.append(time).append(rest).push_back('\n');

    // Gathered under the lock but written after its release, so a slow console does not hold up
    // other threads. Lines of different threads may therefore reach standard error in another
    // order than the file.
    std::string out;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // The key holds neither time nor thread id, so the same message from another thread also
        // counts as a repetition.
        const bool same = shortRest == m_lastShortRest;
        // The window runs from the last line written, not from the last repetition. With 10000 ms
        // and a line written at 0, repetitions at 3000 and 9000 are counted; one at 10000 ends the
        // window and yields "(repeated 3 times)".
        if (same && nowMs - m_lastWrittenMs < m_repeatWindowMs) {
            ++m_repeats;
            return;
        }
        std::string summaryShort;
        if (same && m_repeats > 0) {
            // The window is over: this one is counted with the others.
            ++m_repeats;
            out = takeRepeatSummaryLocked(time, &summaryShort);
            writeLocked(out, summaryShort);
            m_lastWrittenMs = nowMs;
        } else {
            // Must come before m_lastRest and m_lastShortRest are replaced below, since the
            // summary quotes the old message. An equal message after a window without repetitions
            // also gets here and is written in full.
            out = takeRepeatSummaryLocked(time, &summaryShort);
            writeLocked(out, summaryShort);
            // The driver's copy is made only where it goes somewhere.
            writeLocked(line, m_enabled && m_forwardingInstance ? time + shortRest : std::string());
            if (out.empty())
                out.swap(line);
            else
                out += line;
            m_lastRest = std::move(rest);
            m_lastShortRest = std::move(shortRest);
            m_lastWrittenMs = nowMs;
        }
    }

    // One write per message keeps lines of different threads whole.
    if (!out.empty())
        ProgramPlatform::writeStandardError(out.data(), out.size());
}

void AppLogger::writeLocked(const std::string& line, const std::string& shortLine)
{
    // Lets callers pass on an empty summary without testing it.
    if (line.empty())
        return;
    if (m_enabled && m_forwardingInstance)
        m_forwardingInstance->logToDriver(32, QStringLiteral("Sorvex"),
                                          QString::fromUtf8(shortLine.data(), int(shortLine.size())));
    // Not flushed per line: the stream's buffer goes out when it fills and
    // when the file is closed.
    if (m_output.is_open() && m_output.good())
        m_output.write(line.data(), static_cast<std::streamsize>(line.size()));
}

// Resets the count, so a second call returns an empty text and leaves shortLine untouched. The
// long form repeats the thread id of the line first written, even if the repetitions came from
// other threads.
std::string AppLogger::takeRepeatSummaryLocked(const std::string& time, std::string* shortLine)
{
    if (m_repeats == 0)
        return std::string();
    const std::string count = " (repeated " + std::to_string(m_repeats) + (m_repeats == 1 ? " time)" : " times)");
    m_repeats = 0;
    *shortLine = time + m_lastShortRest + count;
    return time + m_lastRest + count + '\n';
}

// A window of 0 stops the counting: an equal message in the same millisecond has a difference of
// 0, which is not below 0, and is written.
void AppLogger::setRepeatWindow(qint64 ms)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_repeatWindowMs = ms;
}

// Clearing the key at the end cannot create a false match, because every real key begins with ", "
// and is never empty. The lock is taken again when reopen or the destructor calls this, which
// needs the recursive mutex.
void AppLogger::flushRepeats()
{
    std::string out;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        std::string time;
        AppLoggerDetail::appendTimeText(time, QDateTime::currentMSecsSinceEpoch());
        std::string shortLine;
        out = takeRepeatSummaryLocked(time, &shortLine);
        writeLocked(out, shortLine);
        // The next equal message starts a line of its own again.
        m_lastShortRest.clear();
    }
    if (!out.empty())
        ProgramPlatform::writeStandardError(out.data(), out.size());
}

// The caller holds m_lock and has already set the new name or switch; the stream is still open on
// the old file, so the summary lands there.
void AppLogger::reopen()
{
    // The count of repetitions belongs to the file they followed.
    flushRepeats();
    if (m_output.is_open())
        m_output.close();
    if (!m_enabled)
        return;
    // Drops error flags left by an earlier file. Should the open fail, lines still go to standard
    // error and the driver log, and the next attempt comes with setFileName or setEnabled.
    m_output.clear();
    // Truncation means that switching logging on again under the same name discards the earlier
    // contents. Binary mode keeps the line end a single '\n' on every platform.
    m_output.open(QFile::encodeName(m_fileName).constData(), std::ios::out | std::ios::trunc | std::ios::binary);
    if (!m_output.is_open())
        m_output.setstate(std::ios::failbit);
}

void AppLogger::setFileName(const QString& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_fileName = path;
    reopen();
}

QString AppLogger::fileName() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_fileName;
}

void AppLogger::setEnabled(bool on)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_enabled = on;
    reopen();
}

bool AppLogger::isEnabled() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_enabled;
}

void AppLogger::setSensorInstance(NivoraQt::SensorInstance* instance)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_forwardingInstance = instance;
}

// Only the read is locked; the pointer can be withdrawn as soon as this returns.
NivoraQt::SensorInstance* AppLogger::sensorInstance() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_forwardingInstance;
}

// The comparison keeps a newer instance in place when an older one is destroyed. Because
// forwarding happens under the same lock, no other thread is still using the instance through the
// logger once this returns.
void AppLogger::withdrawSensorInstance(NivoraQt::SensorInstance* instance)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_forwardingInstance == instance)
        m_forwardingInstance = nullptr;
}

QString AppLogger::messageTypeName(QtMsgType type)
{
    return QString::fromLatin1(AppLoggerDetail::typeName(type));
}

// For "void Foo::bar(int) const" the end is the "(" and the search back stops at the blank, which
// leaves "Foo::bar". A null signature, usual in release builds of Qt programs, gives an empty
// name.
QByteArray AppLogger::functionName(const char* signature)
{
    if (!signature)
        return QByteArray();
    const char* end = std::strchr(signature, '(');
    if (!end)
        end = signature + std::strlen(signature);
    const char* begin = end;
    while (begin > signature && begin[-1] != ' ')
        --begin;
    return QByteArray(begin, int(end - begin));
}
