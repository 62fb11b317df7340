// What a sensor transmits, as the access layer describes it: one record per
// value channel, the possible video signals, and the per-sensor description
// of the state word with the frame counts of the value expansion.
#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

namespace NivoraQt {

// One value channel, in transmission order.
struct SignalDescription {
    // kind: an ordinary value, one byte (or the whole value) of a state
    // word, or else the mask of the state field the channel carries.
    static constexpr int kValue = 0;
    static constexpr int kStateValue = 65535;

    int index = 0;
    QString rawName;
    QString scaledName;
    double rawRangeMin = 0.0;
    double rawRangeMax = 0.0;
    double scaledRangeMin = 0.0;
    double scaledRangeMax = 0.0;
    double viewRange = 0.0;
    QString rawUnit;
    QString scaledUnit;
    double rawDatarate = 0.0;
    double scaledDatarate = 0.0;
    int kind = kValue;
    int majorSignal = 0;
    QString additionalInfo;
};

// One possible video signal, numbered 1 ... n by the driver.
struct VideoSignal {
    bool active = false;
    QString name;
    QString readParameter;
    QString activateParameter;  // without "SP_"
    int pixelCount = 0;
    int pixelByteSize = 0;
    int pixelValueMax = 0;
    bool is2D = false;
};

struct TransmittedDataInfo {
    double dataRate = 0.0;
    int valuesPerFrame = 0;  // as transferData delivers them
    int maxValuesPerFrame = 0;
    int activeVideoSignalCount = 0;
    QVector<SignalDescription> signalDescriptions;
    // The values as the driver describes them, state signals not split: what
    // a later query without acquisition answers.
    QVector<SignalDescription> driverDescriptions;
    QVector<VideoSignal> videoSignals;  // the active ones
};

// The state words of the sensors of an instance (lists indexed by sensor
// number - 1) and the frame counts of the value expansion.
struct StateDescription {
    QVector<QList<uint>> stateBitMasks;
    QVector<QMap<uint, QString>> stateBitNames;
    QVector<QHash<uint, QStringList>> valueNameTables;
    QVector<QString> stateSignalNames;
    QVector<int> stateBitCount;
    QVector<int> sensorFirstValue;  // -1 until described
    QVector<int> stateSignalIndex;  // position in the driver's frame; -1: no state signal
    QVector<int> stateSignalFirst;  // position in the frame with the binary states inserted
    QVector<int> stateSignalCount;  // 1, or the byte count of a binary state block
    int maxValuesPerFrame = 0;
    int valuesPerFrame = 0;
    int valuesPerFrameWithArrays = 0;
    int outputValuesPerFrame = 0;
    bool expandValues = false;
    bool splitStatesIntoBits = true;

    // Empties the lists and counts; splitStatesIntoBits stays.
    void clear();
    void addSensor(const QMap<uint, QString>& bitNames, const QHash<uint, QStringList>& valueTexts,
                   const QString& stateSignalName);
    StateDescription& operator+=(const StateDescription& other);
    int sensorCount() const { return stateBitNames.size(); }
};

}  // namespace NivoraQt
