// Which class each sensor type code creates. A family registers its
// classes from its own source file; a code whose class is not registered
// creates a SensorPlaceholder. ZKSensor::CreateSensor is the one entrance.
#pragma once

#include "Platform/XJTypes.h"

#include <typeinfo>

class XJLogFileList;
class ZKSensor;

// Builds the object of one type code on the given log files; the caller
// owns the result. Constructing must stay cheap and touch no device: the
// finder builds one object of every code just to read its names.
typedef ZKSensor* (*SensorCreateFunction)(XJLogFileList& logs);

// Makes code create through create; null gives the placeholder back.
// False (nothing changed) for a code that is not in the type table.
// previous, when given, receives the function registered before.
bool RegisterSensorClass(int32 code, SensorCreateFunction create, SensorCreateFunction* previous = nullptr);

// The registered function of code; null while the placeholder stands in.
SensorCreateFunction RegisteredSensorClass(int32 code);

// The create function of a class constructed with the log list alone.
template <class SensorClass>
ZKSensor* CreateSensorObject(XJLogFileList& logs)
{
    return new SensorClass(logs);
}

// Whether the object is of the class (or derives from it).
typedef bool (*SensorClassTest)(const ZKSensor& sensor);

template <class SensorClass>
bool IsSensorOfClass(const ZKSensor& sensor)
{
    return dynamic_cast<const SensorClass*>(&sensor) != nullptr;
}

// Tells two registered classes apart without an object: the pointer one
// throws is caught as the other's where the first derives from it.
typedef void (*SensorClassThrow)();
typedef bool (*SensorClassCatch)(SensorClassThrow thrower);

template <class SensorClass>
void ThrowSensorClassPointer()
{
    throw static_cast<const SensorClass*>(nullptr);
}

template <class SensorClass>
bool CatchesSensorClassPointer(SensorClassThrow thrower)
{
    try {
        thrower();
    } catch (const SensorClass*) {
        return true;
    } catch (...) {
    }
    return false;
}

// The type an object answers: the code its class was registered for by
// NIVORA_REGISTER_SENSOR_CLASS, however the object was built; for a class
// not registered, the code of the nearest registered class it derives
// from; 0 when it derives from none.
int32 RegisteredClassCode(const ZKSensor& sensor);

// Registers during static initialisation (see the macros below); with a
// class, its objects answer code as their type.
struct SensorClassRegistration {
    SensorClassRegistration(int32 code, SensorCreateFunction create);
    SensorClassRegistration(int32 code, SensorCreateFunction create, const std::type_info& sensorClass,
                            SensorClassTest isOfClass, SensorClassThrow thrower, SensorClassCatch catcher);
};

#define NIVORA_SENSOR_REGISTRATION_NAME2(a, b) a##b
#define NIVORA_SENSOR_REGISTRATION_NAME(a, b) NIVORA_SENSOR_REGISTRATION_NAME2(a, b)

// In the class's source file, at namespace scope (the counter keeps the
// names apart when sources are compiled together):
//   NIVORA_REGISTER_SENSOR_CLASS(1, SensorPRX4964);
#define NIVORA_REGISTER_SENSOR_CLASS(code, SensorClass)                                                                \
    static const SensorClassRegistration NIVORA_SENSOR_REGISTRATION_NAME(s_SensorRegistration_, __COUNTER__)(          \
        code, &CreateSensorObject<SensorClass>, typeid(SensorClass), &IsSensorOfClass<SensorClass>,                    \
        &ThrowSensorClassPointer<SensorClass>, &CatchesSensorClassPointer<SensorClass>)

// For a class built by a function of its own (a leaf built on its base's
// constructor that then sets its own start values):
//   NIVORA_REGISTER_SENSOR_FUNCTION(28, CreateSensorKH1466);
#define NIVORA_REGISTER_SENSOR_FUNCTION(code, createFunction)                                                          \
    static const SensorClassRegistration NIVORA_SENSOR_REGISTRATION_NAME(s_SensorRegistration_,                        \
                                                                         __COUNTER__)(code, createFunction)
