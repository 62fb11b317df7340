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
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <fstream>
#include <mutex>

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

private:
    AppLogger();
    ~AppLogger();
    AppLogger(const AppLogger&) = delete;
    AppLogger& operator=(const AppLogger&) = delete;

    void reopen();
    void withdrawSensorInstance(NivoraQt::SensorInstance* instance);

    QtMessageHandler m_previousHandler = nullptr;
    NivoraQt::SensorInstance* m_forwardingInstance = nullptr;
    bool m_enabled = false;
    QString m_fileName;
    std::ofstream m_output;
    mutable std::recursive_mutex m_lock;
};
