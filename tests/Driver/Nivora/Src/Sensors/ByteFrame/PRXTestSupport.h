// Helpers of the byte-frame sensor tests: objects as the factory makes them,
// commands, readable answers and byte strings.
#pragma once

#include "Src/Core/ZKSensor.h"
#include "Support/SimOpen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Lets the smart pointer end a sensor through CloseAndDeleteSensor instead of a plain delete, also
// when a test returns early.
struct PRXSensorDeleter {
    void operator()(ZKSensor* sensor) const { CloseAndDeleteSensor(sensor); }
};
using PRXSensorPtr = std::unique_ptr<ZKSensor, PRXSensorDeleter>;

template <class T>
T* MakePRX(PRXSensorPtr& holder, int32 type, XJLogFileList* logs = nullptr)
{
    // The new sensor is created before the holder gives up the one it had, so for a moment both
    // exist.
    holder.reset(ZKSensor::CreateSensor(type, logs));
    // The returned pointer does not own the sensor and is valid only while the holder keeps it. It
    // is null if the type number yields another class, and EXPECT_NE does not stop the test then.
    T* sensor = dynamic_cast<T*>(holder.get());
    EXPECT_NE(sensor, nullptr) << "type " << type;
    return sensor;
}

template <class Text>
std::string PRXStr(const Text& text)
{
    return std::string(text.c_str(), size_t(text.GetLength()));
}

inline std::string PRXError(const ZKSensor& sensor)
{
    return PRXStr(sensor.m_SensorErrorMsg.GetText());
}

inline std::string PRXText(const ParamExchange& params, const char* name)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::STRING);
    // The marker keeps a missing parameter apart from one that holds an empty text.
    return e ? PRXStr(e->m_StringValue) : std::string("<missing>");
}

inline int32 PRXInt(const ParamExchange& params, const char* name, int32 missing = -12345)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::INT32);
    return e ? e->GetInt() : missing;
}

inline double PRXDouble(const ParamExchange& params, const char* name, double missing = -12345.0)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::DOUBLE);
    return e ? e->GetDouble() : missing;
}

inline ParamExchange PRXCommand(const char* name)
{
    return ParamExchange(XJStringA(name));
}

inline void PRXSetText(ParamExchange& params, const char* name, const std::string& value)
{
    params.SetParameter(name, XJStringA(value.data(), int(value.size())), true);
}

// Takes int so that characters and values above 0x7F can stand in one braced list without a
// narrowing error.
inline std::string Bytes(std::initializer_list<int> bytes)
{
    std::string out;
    for (int b : bytes) {
        out += char(uint8(b));
    }
    return out;
}

inline std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) {
            out += ' ';
        }
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A long answer: "PRX" + page, flags, command byte, 00, word count, data, closing word.
inline std::string LongAnswer(char page, int flags, int command, const std::string& data)
{
    std::string out = std::string("PRX") + page;
    out += char(uint8(flags));
    out += char(uint8(command));
    out += char(0);
    // Counts whole words of data plus two: "abcd" gives 3 and no data gives 2. A remainder of less
    // than four bytes is not counted.
    out += char(uint8(data.size() / 4 + 2));
    return out + data + "\x20\x20\r\n";
}
