#include "General/SensorService.h"

#include "General/SensorServiceOwner.h"
#include "NivoraQt/SensorInstance.h"

SensorService::SensorService(SensorServiceOwner* owner)
    : QObject(owner ? owner->serviceParent() : nullptr), m_sensorInstance(owner ? owner->sensorInstance() : nullptr)
{
    qRegisterMetaType<SensorService::State>("SensorService::State");
    NivoraQt::registerMetaTypes();
}

SensorService::~SensorService() = default;

void SensorService::setState(int state)
{
    m_state = state;
    emit stateChanged(State(state));
}

int SensorService::sensorType() const
{
    return m_sensorInstance ? m_sensorInstance->baseSensorType() : 0;
}
