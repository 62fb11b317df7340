// NivoraQt::SensorInstance: the program's object over one instance handle of
// the driver library. It creates (or adopts) the driver instance for a sensor
// type, opens it with a map of interface parameters, sends named commands
// with typed parameters, reads typed answers and turns every driver error
// into a text and an errorMessage signal.
//
// Threads: one object is shared by the GUI pages and the acquisition worker.
// m_mutex (recursive: the wrappers call each other) serialises every driver
// call sequence on the handle; it is the only lock of the class and is taken
// before the driver's own instance lock. errorMessage is emitted in the
// calling thread while m_mutex is held, so receivers connect it queued.
#pragma once

#include "NivoraQt/NivoraQtTypes.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QVector>

#include <atomic>
#include <mutex>

namespace NivoraQt {

// A bus sensor behind a port of a multi-sensor group.
struct SubSensor {
    SensorType sensorType = 0;
    QString port;
    int sensorNumber = 0;  // 1-based
    bool sharedPort = false;
};

class SensorInstance : public QObject {
    Q_OBJECT

public:
    // type 0 and 99999 never get a driver instance; any other type without
    // a handle creates one for its base type.
    explicit SensorInstance(int sensorType = 0, int handle = 0, QObject* parent = nullptr);
    // Releases the handle under m_mutex, so a call in flight ends first.
    ~SensorInstance() override;

    // Takes other's handle and type (releasing its own first).
    void takeHandle(SensorInstance& other);
    bool operator==(const SensorInstance& other) const;
    bool operator!=(const SensorInstance& other) const { return !(*this == other); }

    int sensorType() const { return m_sensorType; }
    int baseSensorType() const { return baseType(m_sensorType); }
    int handle() const { return m_handle; }
    bool hasHandle() const { return m_handle != 0; }

    QVariantMap openParameters() const;
    void setOpenParameters(const QVariantMap& parameters);
    void setMultiSensorSleepTime(double ms) { m_multiSensorSleepTime = ms; }
    void setSingleSensorSleepTime(double ms) { m_singleSensorSleepTime = ms; }
    void setSplitStatesIntoBits(bool split) { m_splitStatesIntoBits = split; }
    void setFileHasVideoSignals(bool has) { m_fileHasVideoSignals = has; }

    // Per-model preparation when a measurement starts; the base does nothing.
    virtual ErrorCode prepareMeasurement(QString* errorText = nullptr);

    // Command interface (the special variants override these).
    virtual ErrorCode sendCommandWithParameters(const QString& command, const QVariantMap& parameters,
                                                const QVariantMap& answers, QString* errorText = nullptr,
                                                int answerMode = AnswerOnSuccess);
    virtual ErrorCode sendCommandSetParameters(const QString& command, const QVariantMap& parameters,
                                               QString* errorText = nullptr);
    virtual ErrorCode sensorCommand(const QString& command, QString* errorText = nullptr);
    virtual ErrorCode sendCommandGetParameters(const QString& command, const QVariantMap& parameters,
                                               QVariantMap* answerMap, QString* errorText = nullptr,
                                               int answerMode = AnswerOnSuccess);
    virtual ErrorCode sendCommandGetInt(const QString& command, const QString& parameterName, int* value,
                                        QString* errorText = nullptr);
    virtual ErrorCode sendCommandGetDouble(const QString& command, const QString& parameterName, double* value,
                                           QString* errorText = nullptr);
    virtual ErrorCode sendCommandGetString(const QString& command, const QString& parameterName, QString* value,
                                           QString* errorText = nullptr);

    ErrorCode sendCommandString(const QString& command, const QString& parameterName, const QString& value,
                                QString* errorText = nullptr);
    ErrorCode sendCommandInt(const QString& command, const QString& parameterName, int value,
                             QString* errorText = nullptr);
    ErrorCode sendCommandBool(const QString& command, const QString& parameterName, bool value,
                              QString* errorText = nullptr);
    ErrorCode sendCommandDouble(const QString& command, const QString& parameterName, double value,
                                QString* errorText = nullptr);
    // SensorCommand with whatever was set before; for callers holding the lock.
    ErrorCode runSensorCommand(QString* errorText = nullptr);
    ErrorCode setParametersFromText(const QString& text, QString* errorText = nullptr);

    // Opening and closing.
    ErrorCode openSensor(const QVariantMap& parameters, QString* errorText = nullptr);
    ErrorCode openSensor(QString* errorText = nullptr);
    bool isOpen();
    ErrorCode close(QString* errorText = nullptr);
    ErrorCode clearParameters(QString* errorText = nullptr);
    ErrorCode releaseInstance();

    // Single driver calls, recorded; meant for use inside a locked wrapper.
    ErrorCode setParameterInt(const QString& name, int value, QString* errorText = nullptr);
    ErrorCode setParameterDouble(const QString& name, double value, QString* errorText = nullptr);
    ErrorCode setParameterString(const QString& name, const QString& value, QString* errorText = nullptr);
    ErrorCode setParameterBinary(const QString& name, const QByteArray& value, QString* errorText = nullptr);
    // bool and int as int, double, QString, QByteArray; other types skipped.
    ErrorCode setParameters(const QVariantMap& parameters, QString* errorText = nullptr);
    ErrorCode getParameterInt(const QString& name, int* value, QString* errorText = nullptr, bool silent = false);
    ErrorCode getParameterDouble(const QString& name, double* value, QString* errorText = nullptr,
                                 bool silent = false);
    ErrorCode getParameterString(const QString& name, QString* value, QString* errorText = nullptr,
                                 bool silent = false);
    ErrorCode getParameterBinary(const QString& name, QByteArray* value, QString* errorText = nullptr,
                                 bool silent = false);
    // Reads every entry of an answer reference map into the caller's variable.
    ErrorCode readAnswerParameters(const QVariantMap& answers, QString* errorText = nullptr, bool silent = false);
    // All answer parameters of the instance, as a map (controller names and
    // the sensor type refined).
    ErrorCode readAllAnswerParameters(QVariantMap* answers, QString* errorText = nullptr, bool silent = false);

    // name=value pairs of a driver parameter text as a map: quoted values
    // are texts (escapes undone), "0x" values texts, others int or double.
    static QVariantMap parameterMapFromText(const QString& text);

    // Sensor information (index 0 = sensor 1).
    void storeSensorInformation(const QVariantMap& information, int sensorNumber);
    void storeInformationText(const QString& text, int sensorNumber);
    const QVector<QVariantMap>& sensorInformations() const { return m_sensorInformations; }
    QVariant sensorInformationValue(int sensorNumber, const QString& key) const;
    void readDriverSettings();
    ErrorCode readSubSensors();
    bool hasSubSensors() const { return m_hasSubSensors; }
    const QVector<SubSensor>& subSensors() const { return m_subSensors; }
    // The driver library's version text; empty when it reports an error.
    static QString dllVersion();

    // Turns a driver result into texts: the pending driver error, line by
    // line, into errorText and (when emitSignal) errorMessage.
    void recordError(ErrorCode code, QString* errorText, bool emitSignal);

    // Driver logging of this instance.
    ErrorCode enableLogging(const QString& logFilePath, int splitSize, QString* errorText = nullptr);
    ErrorCode enableLogging(const QString& logFilePath, int logLevels, int logTypes, bool append, bool flush,
                            int splitSize, QString* errorText = nullptr);
    ErrorCode disableLogging(QString* errorText = nullptr);
    bool loggingEnabled() const { return m_loggingEnabled.load(); }
    // One line into the driver log, text written as given (no formatting).
    void logToDriver(int level, const QString& location, const QString& text);

    // Video capabilities, read when the sensor opens; only the count query
    // can fail (its text goes to errorText).
    ErrorCode readVideoCapabilities(QString* errorText = nullptr);
    bool hasVideoSignals() const;

    // Descriptions the next steps of opening rebuild.
    void readErrorValueTexts();
    void readStateDescriptions();

signals:
    void errorMessage(QString command, NivoraQt::ErrorCode errorCode, QString errorMessage);

protected:
    // The lock of every driver call sequence on the handle.
    std::recursive_mutex& mutex() const { return m_mutex; }
    void setLastCommand(const QString& command) { m_lastCommand = command; }

private:
    void recordResult(ErrorCode code, QString* errorText) { recordError(code, errorText, true); }
    void discardPendingError();
    ErrorCode readBytes(bool binary, const QString& name, QByteArray* bytes, QString* errorText, bool silent);
    ErrorCode readProtocolFile(const QVariantMap& parameters, QString* errorText);
    ErrorCode openSensorLocked(const QVariantMap& parameters, QString* errorText);
    // Reads one information text parameter and stores it for a sensor.
    void storeInformationParameter(const QString& name, int sensorNumber, QString* errorText, bool withText);

    int m_sensorType = 0;
    int m_handle = 0;
    QVariantMap m_openParameters;
    // Pages and workers read and replace the kept parameters at any time.
    mutable std::mutex m_openParametersLock;
    QVector<QVariantMap> m_sensorInformations;
    QString m_lastCommand;
    mutable std::recursive_mutex m_mutex;

    bool m_hasVideoSignals = false;
    bool m_fileHasVideoSignals = false;
    std::atomic<bool> m_loggingEnabled{false};
    bool m_splitStatesIntoBits = true;
    bool m_hasSubSensors = false;
    double m_multiSensorSleepTime = 0.0;
    double m_singleSensorSleepTime = 0.0;
    QVector<SubSensor> m_subSensors;
};

}  // namespace NivoraQt
