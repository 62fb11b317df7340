#include "Src/Core/SensorFactory.h"

#include "Src/Core/SensorPlaceholder.h"
#include "Src/Core/SensorTypeTable.h"
#include "Src/Core/ZKSensor.h"

#include <atomic>
#include <new>

namespace {

// Zero-initialised before any dynamic initialisation, so registrations from
// other files' static initialisers are safe in any order. Atomic because
// tests register while other threads create.
std::atomic<SensorCreateFunction> g_RegisteredClasses[NUMBER_OF_SENSORS + 1];

}  // namespace

bool RegisterSensorClass(int32 code, SensorCreateFunction create, SensorCreateFunction* previous)
{
    if (!FindSensorTypeInfo(code))
        return false;
    SensorCreateFunction old = g_RegisteredClasses[code].exchange(create);
    if (previous)
        *previous = old;
    return true;
}

SensorCreateFunction RegisteredSensorClass(int32 code)
{
    if (!FindSensorTypeInfo(code))
        return nullptr;
    return g_RegisteredClasses[code].load();
}

SensorClassRegistration::SensorClassRegistration(int32 code, SensorCreateFunction create)
{
    RegisterSensorClass(code, create);
}

ZKSensor* ZKSensor::CreateSensor(int32 type, XJLogFileList* parentLogs)
{
    if (!FindSensorTypeInfo(type))
        return nullptr;
    // Without a parent the object starts with no log file.
    XJLogFileList noLogs;
    XJLogFileList& logs = parentLogs ? *parentLogs : noLogs;
    try {
        if (SensorCreateFunction create = RegisteredSensorClass(type))
            return create(logs);
        return CreateSensorPlaceholder(type, logs);
    } catch (const std::bad_alloc&) {
        // The caller reports the missing object (the API answers handle 0).
        return nullptr;
    }
}

int32 ZKSensor::SensorTypeFromName(const char* name)
{
    return SensorTypeCodeFromName(name);
}
