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
#include "NivoraQt/StreamDescription.h"

#include <QHash>
#include <QObject>
#include <QPair>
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
    void setSplitStatesIntoBits(bool split);
    void setFileHasVideoSignals(bool has) { m_fileHasVideoSignals = has; }

    // Per-model preparation when a measurement starts; the base does nothing.
    virtual ErrorCode prepareMeasurement(QString* errorText = nullptr);
    // Per-model set-up once a page has the open sensor; the base does nothing.
    virtual ErrorCode setupAfterOpen(bool force);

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
    ErrorCode getParameterDouble(const QString& name, double* value, QString* errorText = nullptr, bool silent = false);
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
    // What the program itself knows of sensor 1 (its description): sensor 1's
    // information after an open at which the driver tells nothing of it.
    void setOwnInformation(const QVariantMap& information) { m_ownInformation = information; }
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

    // What a driver report means beyond its code, known from where in the
    // driver it arose: the caller decides by this, never by the report's
    // text (which names the origin and may be worded anew).
    enum class DriverCondition {
        None,
        OutputChanged,       // the sensor's output layout or rate changed
        VideoSignalNotRead,  // a video signal waits before the values
        GroupOutOfSync,      // a synchronised group's members drifted apart
    };
    // Of the last driver report this thread recorded (None after a call
    // without error), so another thread's calls never change it.
    static DriverCondition lastDriverCondition();

    // Driver logging of this instance.
    ErrorCode enableLogging(const QString& logFilePath, int splitSize, QString* errorText = nullptr);
    ErrorCode enableLogging(const QString& logFilePath, int logLevels, int logTypes, bool append, bool flush,
                            int splitSize, QString* errorText = nullptr);
    ErrorCode disableLogging(QString* errorText = nullptr);
    bool loggingEnabled() const { return m_loggingEnabled.load(); }
    // One line into the driver log, text written as given (no formatting).
    void logToDriver(int level, const QString& location, const QString& text);

    // The stream: its description, and the values waiting in the driver.
    // transmittedDataInfo with forAcquisition set prepares the expansion of
    // state words (and binary state blocks) that transferData applies; a
    // description for a view only (false) leaves the running expansion alone.
    ErrorCode transmittedDataInfo(TransmittedDataInfo* info, QString* errorText = nullptr, bool forAcquisition = true);
    ErrorCode dataAvail(int* available, QString* errorText = nullptr);
    // Measurement data the driver told lost in its -26 reports: the frames
    // counted, values counted while the frame width is not known, and
    // whether a loss came without a count (a time only).
    struct DataLoss {
        qint64 frames = 0;
        qint64 values = 0;
        bool uncounted = false;
        bool isEmpty() const { return frames == 0 && values == 0 && !uncounted; }
        DataLoss& operator+=(const DataLoss& other);
    };
    // The loss one report line tells ("... complete: [at least] N values.",
    // "Lost (F frames, V values)", the parts of a line added up; a -23's
    // "N frames lost", or a -23 overflow of no count as uncounted); with
    // valuesPerFrame below 1 a count of values stays values.
    static DataLoss dataLossOfReport(const QString& line, int valuesPerFrame);
    // Whole frames of the description's width; timeStamp: the first frame's.
    // lossBefore (when given) gains the losses any call of this instance
    // was told since the last transfer, up to this one's count of values:
    // they lie before the values delivered. What the transfer itself is
    // told lies after them and waits for the next transfer, except a
    // device's overflow (-23), found as the values it took were fetched.
    // A -23 with values (not a group out of step) delivers them.
    ErrorCode transferData(QVector<double>* values, double* timeStamp, QString* errorText = nullptr,
                           DataLoss* lossBefore = nullptr);
    // Drops the losses told so far: a new run counts from its own start.
    void forgetDataLoss();
    int signalCount() const { return m_activeVideoSignals.size(); }
    bool includesAdditionalInfo() const { return m_stateDescription.splitStatesIntoBits; }
    // The text of an error value (at or below -1e10) of a sensor (0-based).
    void errorValueText(int sensorIndex, double value, QString* text) const;
    void valueNames(int sensorIndex, int bitKey, QStringList* names) const;
    // Replaces the state value of sensor k (at positions[k], -1 for none) by
    // the widths[k] bytes of blocks[k] in every frame; a sensor of width 1
    // or without block keeps its value. Frames of valuesPerFrame values in,
    // of valuesPerFrame plus the extra widths out.
    static void insertArrays(const double* source, int count, double* destination, const QVector<QByteArray>& blocks,
                             int valuesPerFrame, const QVector<int>& positions, const QVector<int>& widths);
    // Adds the outputs of the state fields after each sensor's state values,
    // as the last acquisition description laid them out.
    void expandStateBits(const double* source, int sourceCount, double* destination) const;
    const StateDescription& stateDescription() const { return m_stateDescription; }

    // Video capabilities, read when the sensor opens; only the count query
    // can fail (its text goes to errorText).
    ErrorCode readVideoCapabilities(QString* errorText = nullptr);
    ErrorCode refreshActiveVideoSignals();
    void collectActiveVideoSignals(QVector<VideoSignal>& list) const;
    bool hasVideoSignals() const;
    bool supportsVideoMode() const { return !m_activateVideoModeCommand.isEmpty(); }
    bool hasDisableVideoModeCommand() const { return !m_disableVideoModeCommand.isEmpty(); }
    bool hasPrepareVideositeCommand() const { return !m_prepareVideositeCommands.isEmpty(); }
    bool videoStreamSignal() const { return m_videoStreamSignal; }
    QString readSignalCommand() const { return m_readSignalCommand; }
    // Commands sent so far that may have changed what the values mean (any
    // but the description query and the video read); a reader that sees it
    // move asks for the description again.
    quint64 settingCommandCount() const { return m_settingCommands.load(); }
    int videoChannelCount() const { return m_videoChannelCount; }
    bool supportsThreshold() const { return m_supportsThreshold; }
    QString thresholdCommand() const { return m_thresholdCommand; }
    QString thresholdParameter() const { return m_thresholdParameter; }
    bool supportsRoi() const { return m_supportsRoi; }
    QString roiCommand() const { return m_roiCommand; }
    QVector<QPair<QString, QString>> roiParameters() const { return m_roiParameters; }
    int roiMin() const { return m_roiMin; }
    int roiMax() const { return m_roiMax; }
    int videoSignalCount() const { return m_videoSignals.size(); }
    const QVector<VideoSignal>& videoSignals() const { return m_videoSignals; }
    const QVector<VideoSignal>& activeVideoSignalList() const { return m_activeVideoSignals; }
    // index (0-based) -> name of every possible signal (2D ones only with
    // include2D); returns the number of possible signals.
    int activeVideoSignals(QMap<int, QString>* names, bool include2D) const;
    // index -> activate parameter of every active signal; returns how many.
    int activeVideoSignalNames(QMap<int, QString>* parameters, bool include2D) const;
    bool activeVideoSignalReadParameter(QString* text, int n) const;
    bool activateSignalCommandName(QString* text, bool forReading) const;
    static bool videoSignalParameterName(QString* text, int index, const QVector<VideoSignal>& list, bool answer);
    ErrorCode activateVideoMode(QString* errorText = nullptr);
    ErrorCode disableVideoMode(QString* errorText = nullptr);
    ErrorCode prepareVideosite(QString* errorText = nullptr);
    ErrorCode activateVideoSignal(int index, int value, QString* errorText = nullptr);

    // Measuring rate in kHz (0: unknown).
    ErrorCode sampleTime(double* rate, QString* errorText = nullptr);
    // One binary state block per sensor (empty for 0 or 1 byte), and their sizes.
    ErrorCode readBinaryStates(QVector<QByteArray>* blocks, QVector<int>* sizes, QString* errorText = nullptr);
    ErrorCode disableSyncMode(QString* errorText = nullptr);
    ErrorCode disableTriggerMode(QString* errorText = nullptr);
    bool isSyncModeActive();
    bool isAnySyncModeActive();
    bool isTriggerModeActive();

    // State and error-value descriptions, rebuilt when a sensor opens.
    StateDescription readStateDescriptions();
    const QHash<int, QString>& readErrorValueTexts();
    // The text of a state word of a sensor (0-based); index -1 empties the
    // instance's cache of finished texts.
    void stateText(int sensorIndex, uint stateWord, QString* text);
    QList<uint> sensorStateBitMasks(int sensorIndex) const;

    // The texts this instance reports name a driver command ("Cmd_Generic")
    // by what the user sent through it, from now on; an empty text names it
    // by itself again. Callers mask secrets first. Any thread.
    void nameCommandForUser(const QString& driverCommand, const QString& userText);
    // The error text with each driver command named for the user.
    QString withUserCommandNames(QString text) const;

signals:
    void errorMessage(QString command, NivoraQt::ErrorCode errorCode, QString errorMessage);

protected:
    // The lock of every driver call sequence on the handle.
    std::recursive_mutex& mutex() const { return m_mutex; }
    void setLastCommand(const QString& command) { m_lastCommand = command; }

private:
    void recordResult(ErrorCode code, QString* errorText) { recordError(code, errorText, true); }
    void discardPendingError();
    static void keepDriverCondition(DriverCondition condition);
    ErrorCode readBytes(bool binary, const QString& name, QByteArray* bytes, QString* errorText, bool silent);
    ErrorCode readProtocolFile(const QVariantMap& parameters, QString* errorText);
    void readStateDescriptionFromSensor();
    int syncMode();
    // Reads the int answer of a mode query; false when it failed or the
    // type has no such mode.
    bool modeQuery(const QString& command, const QString& answerName, int* value);
    // Frame layout of the expansion, built with the acquisition description.
    void buildExpansionPlan();
    struct FramePlan;
    FramePlan framePlan() const;
    static void expandFrame(const FramePlan& plan, const double* source, double* destination);
    ErrorCode openSensorLocked(const QVariantMap& parameters, QString* errorText);
    // Reads one information text parameter and stores it for a sensor.
    void storeInformationParameter(const QString& name, int sensorNumber, QString* errorText, bool withText);

    int m_sensorType = 0;
    int m_handle = 0;
    QVariantMap m_openParameters;
    // Pages and workers read and replace the kept parameters at any time.
    mutable std::mutex m_openParametersLock;
    QVector<QVariantMap> m_sensorInformations;
    QVariantMap m_ownInformation;
    QString m_lastCommand;
    mutable std::mutex m_userCommandNamesLock;
    QHash<QString, QString> m_userCommandNames;
    // The serial port of the open under way, for the hint on a refused one,
    // and what the open was aimed at (port and rate, or address), which a
    // failure names beside the driver's text.
    QString m_openingPort;
    QString m_openingTarget;
    mutable std::recursive_mutex m_mutex;

    // Video capabilities.
    QString m_prepareVideositeCommands;
    QString m_activateVideoModeCommand;
    QString m_disableVideoModeCommand;
    QString m_readSignalCommand;
    QString m_activateSignalCommand;
    QString m_thresholdCommand;
    QString m_thresholdParameter;
    QString m_roiCommand;
    QVector<QPair<QString, QString>> m_roiParameters;
    int m_roiMin = 0;
    int m_roiMax = 0;
    bool m_hasVideoSignals = false;
    bool m_videoStreamSignal = false;
    bool m_supportsThreshold = false;
    bool m_supportsRoi = false;
    int m_videoChannelCount = 1;
    int m_activeVideoSignalCount = 0;
    QVector<VideoSignal> m_videoSignals;
    QVector<VideoSignal> m_activeVideoSignals;
    // The active flags of m_videoSignals: the GUI thread reads them while
    // the acquisition's description check refreshes them.
    mutable std::mutex m_videoFlagsLock;
    bool m_fileHasVideoSignals = false;

    std::atomic<bool> m_loggingEnabled{false};
    std::atomic<quint64> m_settingCommands{0};
    // Scratch buffers of the transfer; they only grow.
    QVector<int> m_rawValues;
    QVector<double> m_expandedValues;
    QVector<QByteArray> m_binaryStates;
    // Losses told by any call and not yet handed to a transfer's caller.
    mutable std::mutex m_dataLossLock;
    DataLoss m_toldLoss;
    // While a transfer records its own result (under m_mutex): an overflow
    // it reports lies in front of the values it read from the device.
    DataLoss* m_overflowLossTarget = nullptr;
    // The driver's values per frame of the last acquisition description.
    std::atomic<int> m_lossValuesPerFrame{0};
    QVector<QHash<int, QString>> m_errorValueTexts;
    StateDescription m_stateDescription;
    // Finished state texts per sensor, used under m_mutex.
    QVector<QHash<uint, QString>> m_stateTextCache;
    struct ExpansionStep {
        int first;     // first state value in a frame with the binary states inserted
        int count;     // state values
        int maskFrom;  // its masks in m_expansionMasks
        int maskCount;
        // Fields within eight neighbouring bits: their outputs for every
        // value of those bits, from m_expansionTable; -1: computed per frame.
        int tableFrom;
        int tableShift;
    };
    QVector<ExpansionStep> m_expansionPlan;
    QVector<uint> m_expansionMasks;
    QVector<int> m_expansionShifts;
    QVector<int> m_expansionWidths;
    QVector<double> m_expansionTable;
    bool m_expansionFits = false;

    bool m_hasSubSensors = false;
    double m_multiSensorSleepTime = 0.0;
    double m_singleSensorSleepTime = 0.0;
    QVector<SubSensor> m_subSensors;
};

}  // namespace NivoraQt
