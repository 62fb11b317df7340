// AppLogger: the program's message handler. Every Qt message of the process
// becomes one line "time, thread, type, category, function: text" that goes
// to standard error always, to the program log file while logging is on,
// and, while logging is on and a sensor instance is set, in a shorter form
// into that instance's driver log.
//
// Threads: Qt calls the handler in the thread that emits the message. Lines
// are formatted in the calling thread; one recursive lock serialises the
// writes into the file and the driver log (so lines never interleave, and a
// message raised while one is being handled on the same thread does not
// block) and every change of file, switch or instance. Standard error gets
// each line in one write.
//
// A message equal to the one before it (type, category, function and text)
// is counted instead of written; the count follows as one line "... (repeated
// N times)" when another message comes, when the file changes, or at the
// latest with the first repetition after the repeat window (10 s), so a
// flood of one error costs a few lines.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <fstream>
#include <mutex>
#include <string>

namespace NivoraQt {
class SensorInstance;
}

class AppLogger {
public:
    // The process-wide logger, built on first use (thread-safe).
    static AppLogger& instance();

    // Installs messageHandler; the handler it replaces is kept as the
    // previous one unless it is this logger's own (so installing twice still
    // remembers the first).
    static void install();
    // Installs the kept previous handler again (Qt's default without one).
    static void restore();
    static void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);

    void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);

    // Closes the file; while enabled, opens (and truncates) the new one.
    void setFileName(const QString& path);
    QString fileName() const;
    // Closes the file; when on, opens it again under the current name.
    void setEnabled(bool on);
    bool isEnabled() const;
    // The instance whose driver log mirrors the messages; nullptr stops it.
    void setSensorInstance(NivoraQt::SensorInstance* instance);
    NivoraQt::SensorInstance* sensorInstance() const;

    static QString messageTypeName(QtMsgType type);
    // The qualified function name of a signature: the text before the first
    // "(", from behind its last blank.
    static QByteArray functionName(const char* signature);

    // How long repetitions of one message are only counted (ms; tests).
    void setRepeatWindow(qint64 ms);
    // Writes the count of the repetitions not yet written, if any.
    void flushRepeats();

private:
    AppLogger();
    ~AppLogger();
    AppLogger(const AppLogger&) = delete;
    AppLogger& operator=(const AppLogger&) = delete;

    void reopen();
    void withdrawSensorInstance(NivoraQt::SensorInstance* instance);
    // Under the lock: the line to the file and the driver log; the caller
    // writes it to standard error.
    void writeLocked(const std::string& line, const std::string& shortLine);
    // Under the lock: the summary of the repetitions, or an empty text.
    std::string takeRepeatSummaryLocked(const std::string& time, std::string* shortLine);

    QtMessageHandler m_previousHandler = nullptr;
    NivoraQt::SensorInstance* m_forwardingInstance = nullptr;
    bool m_enabled = false;
    QString m_fileName;
    std::ofstream m_output;
    mutable std::recursive_mutex m_lock;

    // The last message written: its line and its short line (the key of a
    // repetition) from behind the time, without the line end, and the
    // repetitions since.
    std::string m_lastRest;
    std::string m_lastShortRest;
    qint64 m_lastWrittenMs = 0;
    qint64 m_repeatWindowMs = 10000;
    int m_repeats = 0;
};
