// Small helpers of the generic-sensor tests: the object as the factory
// makes it, commands, and readable answers.
#pragma once

#include "Src/Core/ZKSensor.h"
#include "Src/Sensors/Generic/SensorGeneric.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

struct SensorDeleter {
    void operator()(ZKSensor* sensor) const { CloseAndDeleteSensor(sensor); }
};
using SensorPtr = std::unique_ptr<ZKSensor, SensorDeleter>;

// The object of type code 49, made by the factory; the test fails when it
// is not the generic class.
inline SensorPtr MakeGeneric(XJLogFileList* logs = nullptr)
{
    SensorPtr sensor(ZKSensor::CreateSensor(SensorGeneric::kType, logs));
    EXPECT_NE(dynamic_cast<SensorGeneric*>(sensor.get()), nullptr);
    return sensor;
}

inline SensorGeneric& Generic(const SensorPtr& sensor)
{
    return *static_cast<SensorGeneric*>(sensor.get());
}

template <class Text>
std::string Str(const Text& text)
{
    return std::string(text.c_str(), size_t(text.GetLength()));
}

inline std::string ErrorText(const ZKSensor& sensor)
{
    return Str(sensor.m_SensorErrorMsg.GetText());
}

inline std::string StringParam(const ParamExchange& params, const char* name)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::STRING);
    return e ? Str(e->m_StringValue) : std::string("<missing>");
}

inline int32 IntParam(const ParamExchange& params, const char* name, int32 missing = -12345)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::INT32);
    return e ? e->GetInt() : missing;
}

inline double DoubleParam(const ParamExchange& params, const char* name, double missing = -12345.0)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::DOUBLE);
    return e ? e->GetDouble() : missing;
}

// A command with its name as S_Command.
inline ParamExchange Command(const char* name)
{
    return ParamExchange(XJStringA(name));
}

inline void SetText(ParamExchange& params, const char* name, const std::string& value)
{
    params.SetParameter(name, XJStringA(value.data(), int(value.size())), true);
}

inline void SetBytes(ParamExchange& params, const char* name, const std::string& value)
{
    params.SetParameter(name, XJBinaryBuffer(value.data(), int(value.size())), true);
}
