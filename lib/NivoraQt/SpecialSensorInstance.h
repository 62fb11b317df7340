// Sensor instances for types that cannot take an ordinary command while they
// stream: the LPA colour sensors run a sample stream, the PRK rangefinders a
// tracking mode, the TBV4868 micrometer needs its output set up before a
// measurement. Their command wrappers leave the stream before a command and
// start it again after it; commands that never disturb the stream are
// exempt.
//
// Threads: the stop and restart steps run outside the instance mutex (each
// wrapper they call takes it itself); while a prepared command runs the
// instance is busy, and commands of other threads skip their own steps.
#pragma once

#include "NivoraQt/SensorInstance.h"

#include <QSet>
#include <QStringList>

#include <atomic>

namespace NivoraQt {

class SpecialSensorInstance : public SensorInstance {
    Q_OBJECT

public:
    // Which steps a command gets.
    enum PreparationFlag : int {
        NoPreparation = 1,
        StopOnly = 2,
        RestartOnly = 4,
        StopAndRestart = 8,
    };

    SpecialSensorInstance(int sensorType, int handle, QObject* parent = nullptr);

    void setCommandsWithoutPreparation(const QStringList& commands);
    void addCommandsWithoutPreparation(const QStringList& commands);
    bool isBusy() const { return m_busy.load() > 0; }

    // The command interface, each with both steps.
    ErrorCode sendCommandWithParameters(const QString& command, const QVariantMap& parameters,
                                        const QVariantMap& answers, QString* errorText = nullptr,
                                        int answerMode = AnswerOnSuccess) override;
    ErrorCode sendCommandSetParameters(const QString& command, const QVariantMap& parameters,
                                       QString* errorText = nullptr) override;
    ErrorCode sensorCommand(const QString& command, QString* errorText = nullptr) override;
    ErrorCode sendCommandGetParameters(const QString& command, const QVariantMap& parameters, QVariantMap* answerMap,
                                       QString* errorText = nullptr, int answerMode = AnswerOnSuccess) override;
    ErrorCode sendCommandGetInt(const QString& command, const QString& parameterName, int* value,
                                QString* errorText = nullptr) override;
    ErrorCode sendCommandGetDouble(const QString& command, const QString& parameterName, double* value,
                                   QString* errorText = nullptr) override;
    ErrorCode sendCommandGetString(const QString& command, const QString& parameterName, QString* value,
                                   QString* errorText = nullptr) override;

    // The same with the steps chosen by PreparationFlag.
    ErrorCode sendCommandWithParameters(const QString& command, const QVariantMap& parameters,
                                        const QVariantMap& answers, int flags, QString* errorText = nullptr,
                                        int answerMode = AnswerOnSuccess);
    ErrorCode sendCommandSetParameters(const QString& command, const QVariantMap& parameters, int flags,
                                       QString* errorText = nullptr);
    // Unlike the others: not busy, and a failed command gets no restart.
    ErrorCode sensorCommand(const QString& command, int flags, QString* errorText = nullptr);
    ErrorCode sendCommandGetParameters(const QString& command, const QVariantMap& parameters, QVariantMap* answerMap,
                                       int flags, QString* errorText = nullptr, int answerMode = AnswerOnSuccess);
    ErrorCode sendCommandGetInt(const QString& command, const QString& parameterName, int* value, int flags,
                                QString* errorText = nullptr);
    ErrorCode sendCommandGetDouble(const QString& command, const QString& parameterName, double* value, int flags,
                                   QString* errorText = nullptr);
    ErrorCode sendCommandGetString(const QString& command, const QString& parameterName, QString* value, int flags,
                                   QString* errorText = nullptr);

    virtual ErrorCode stopStreaming(const QString& command, QString* errorText);
    virtual ErrorCode startStreaming(const QString& command, QString* errorText);
    virtual bool needsStop(const QString& command, int flags);
    virtual bool needsRestart(const QString& command, int flags);

protected:
    bool isExempt(const QString& command) const { return m_commandsWithoutPreparation.contains(command); }

private:
    template <typename Step>
    ErrorCode prepared(const QString& command, int flags, QString* errorText, Step&& step);

    QSet<QString> m_commandsWithoutPreparation;
    // Prepared commands running or waiting for the mutex (any thread).
    std::atomic<int> m_busy{0};
};

// LPA colour sensors (53 and its variants): a serial sample stream in text mode.
class SpecialSensorInstanceLPA : public SpecialSensorInstance {
    Q_OBJECT

public:
    SpecialSensorInstanceLPA(int sensorType, int handle, QObject* parent = nullptr);

    ErrorCode prepareMeasurement(QString* errorText = nullptr) override;
    // Restarts the sample stream on a serial line in text mode, or once it
    // was started before.
    ErrorCode setupAfterOpen(bool force) override;
    ErrorCode startStreaming(const QString& command, QString* errorText) override;
    bool needsStop(const QString& command, int flags) override;
    bool needsRestart(const QString& command, int flags) override;
    bool sampleStreamActive() const { return m_sampleStreamActive.load() != 0; }

private:
    // Only ever set: once the stream runs, every command is followed by it.
    std::atomic<int> m_sampleStreamActive{0};
};

// PRK447x (21) and PRK4454 (69): distance or speed tracking.
class SpecialSensorInstancePRK445x7x : public SpecialSensorInstance {
    Q_OBJECT

public:
    SpecialSensorInstancePRK445x7x(int sensorType, int handle, QObject* parent = nullptr);

    ErrorCode prepareMeasurement(QString* errorText = nullptr) override;
    ErrorCode stopStreaming(const QString& command, QString* errorText) override;
    ErrorCode startStreaming(const QString& command, QString* errorText) override;
    int autostartMode() const { return m_autostartMode.load(); }
    void setAutostartMode(int mode) { m_autostartMode = mode; }
    static QString trackingCommand(int mode);

private:
    std::atomic<int> m_autostartMode;  // -1: not yet asked
};

// PRK442x (20): the family's tracking modes.
class SpecialSensorInstancePRK442x : public SpecialSensorInstance {
    Q_OBJECT

public:
    explicit SpecialSensorInstancePRK442x(int handle, QObject* parent = nullptr);

    ErrorCode prepareMeasurement(QString* errorText = nullptr) override;
    ErrorCode startStreaming(const QString& command, QString* errorText) override;
    int autostartMode() const { return m_autostartMode.load(); }
    void setAutostartMode(int mode) { m_autostartMode = mode; }
    static QString trackingCommand(int mode);

private:
    std::atomic<int> m_autostartMode{-1};
};

// TBV4868 (25): serial output switched on before a measurement.
class SpecialSensorInstanceTBV4868 : public SpecialSensorInstance {
    Q_OBJECT

public:
    explicit SpecialSensorInstanceTBV4868(int handle, QObject* parent = nullptr);

    ErrorCode prepareMeasurement(QString* errorText = nullptr) override;
};

// The instance class a sensor type needs; owned by the caller.
SensorInstance* createSensorInstanceForType(int sensorType, int handle);

}  // namespace NivoraQt
