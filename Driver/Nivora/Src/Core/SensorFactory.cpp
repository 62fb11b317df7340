#include "Src/Core/SensorFactory.h"

#include "Src/Core/SensorPlaceholder.h"
#include "Src/Core/SensorTypeTable.h"
#include "Src/Core/ZKSensor.h"

#include <atomic>
#include <mutex>
#include <new>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Zero-initialised before any dynamic initialisation, so registrations from
// other files' static initialisers are safe in any order. Atomic because
// tests register while other threads create.
std::atomic<SensorCreateFunction> g_RegisteredClasses[NUMBER_OF_SENSORS + 1];

// The registered classes' codes. Written by the registrations during static
// initialisation only, read without a lock afterwards; built on first use,
// so the order of the files is free.
struct RegisteredClass {
    int32 code;
    SensorClassTest isOfClass;
    SensorClassThrow thrower;
    SensorClassCatch catcher;
};

struct ClassCodeTable {
    std::unordered_map<std::type_index, int32> codes;
    std::vector<RegisteredClass> classes;
};

ClassCodeTable& ClassCodes()
{
    static ClassCodeTable table;
    return table;
}

// What the classes not registered themselves answer, found once per class.
struct DerivedClassCodes {
    std::mutex lock;
    std::unordered_map<std::type_index, int32> codes;
};

DerivedClassCodes& DerivedCodes()
{
    static DerivedClassCodes table;
    return table;
}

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

int32 RegisteredClassCode(const ZKSensor& sensor)
{
    const std::type_index type(typeid(sensor));
    const ClassCodeTable& registered = ClassCodes();
    const auto found = registered.codes.find(type);
    if (found != registered.codes.end())
        return found->second;
    DerivedClassCodes& derived = DerivedCodes();
    std::lock_guard<std::mutex> hold(derived.lock);
    const auto known = derived.codes.find(type);
    if (known != derived.codes.end())
        return known->second;
    // Below a registered class derived from another registered one, the
    // nearer of the two.
    const RegisteredClass* nearest = nullptr;
    for (const RegisteredClass& entry : registered.classes) {
        if (entry.isOfClass(sensor) && (!nearest || !entry.catcher(nearest->thrower)))
            nearest = &entry;
    }
    const int32 code = nearest ? nearest->code : 0;
    derived.codes.emplace(type, code);
    return code;
}

SensorClassRegistration::SensorClassRegistration(int32 code, SensorCreateFunction create)
{
    RegisterSensorClass(code, create);
}

SensorClassRegistration::SensorClassRegistration(int32 code, SensorCreateFunction create,
                                                 const std::type_info& sensorClass, SensorClassTest isOfClass,
                                                 SensorClassThrow thrower, SensorClassCatch catcher)
{
    if (!RegisterSensorClass(code, create))
        return;
    ClassCodeTable& registered = ClassCodes();
    registered.codes[std::type_index(sensorClass)] = code;
    registered.classes.push_back({code, isOfClass, thrower, catcher});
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
