// SensorService: the base of every service a managed sensor connection owns
// (the acquisition stream, the website providers). It carries the running
// state, the sensor instance it works on, the commands queued for the
// acquisition handler and the signals through which pages send commands to
// the acquisition worker and get their answers.
#pragma once

#include "NivoraQt/NivoraQtTypes.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

class SensorServiceOwner;

namespace NivoraQt {
class SensorInstance;
}

class SensorService : public QObject {
    Q_OBJECT

public:
    enum State {
        Running = 0,
        Stopped = 1,
    };
    Q_ENUM(State)

    // The owner becomes the parent and lends its sensor instance (not owned);
    // a null owner gives a service without instance.
    explicit SensorService(SensorServiceOwner* owner);
    ~SensorService() override;

    virtual int startService() = 0;
    virtual void stopService() = 0;

    int state() const { return m_state; }
    // Emits stateChanged also when the state does not change.
    void setState(int state);
    // The base type (without variant) of the service's instance, 0 without one.
    int sensorType() const;
    NivoraQt::SensorInstance* sensorInstance() const { return m_sensorInstance; }

    QList<NivoraQt::commandSet>& pendingCommands() { return m_pendingCommands; }
    const QList<NivoraQt::commandSet>& pendingCommands() const { return m_pendingCommands; }
    QVariantMap& parameterMap() { return m_parameterMap; }

signals:
    void forwardServiceCommandGenericAnswer(QString command, QString szAnswer);
    void forwardServiceNivoraCmdAnswer(QString command, QVariantMap sendParams);
    void addServiceCommandToGenericToPipeline(QString szCommand);
    // userName: what the user did that sends the command, for its warnings.
    void addServiceNivoraCmdToPipeline(QVariantMap sendParams, QString command, QString userName = QString());
    void stateChanged(SensorService::State state);
    void sendServiceFrqLabel(QString szFrqMessage);
    void setDeveloperMode(bool bDeveloperMode);

protected:
    int m_state = Stopped;
    NivoraQt::SensorInstance* m_sensorInstance = nullptr;
    QList<NivoraQt::commandSet> m_pendingCommands;
    QVariantMap m_parameterMap;
};
