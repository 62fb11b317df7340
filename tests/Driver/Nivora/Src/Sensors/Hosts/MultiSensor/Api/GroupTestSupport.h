// Sensor groups through libNivora.so over simulated HMQ8662 controllers on
// ptys: the instance helpers and the fixture that starts the simulators.
#pragma once

#include "Nivora.h"

#include "AsciiSensorSim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// Copies the message out of a local buffer that starts zeroed, so a call that writes nothing gives
// an empty string.
inline std::string GroupError(int32_t handle)
{
    char text[8192] = {};
    GetError(handle, text, int32_t(sizeof text));
    return text;
}

// The result code is dropped. A read that writes nothing shows up in a failed comparison as -12345
// rather than as a plausible 0.
inline int32_t GroupInt(int32_t handle, const char* name)
{
    int32_t v = -12345;
    GetParameterInt(handle, name, &v);
    return v;
}

inline std::string GroupText(int32_t handle, const char* name)
{
    char text[1024] = {};
    // Goes in as the buffer's capacity.
    uint32_t len = sizeof text;
    if (GetParameterString(handle, name, text, &len) != 0) {
        return "<missing>";
    }
    return text;
}

// Judged by the result code of an integer read alone; the value is thrown away.
inline bool HasParameter(int32_t handle, const char* name)
{
    int32_t v = 0;
    return GetParameterInt(handle, name, &v) == 0;
}

inline size_t CountOf(const std::vector<std::string>& lines, const std::string& line)
{
    size_t n = 0;
    for (const std::string& l : lines) {
        n += l == line ? 1 : 0;
    }
    return n;
}

// Owns one sensor handle for its lifetime. Copying is deleted because two owners would release the
// same handle twice.
class Instance {
public:
    explicit Instance(int32_t type) : handle(CreateSensorInstance(type)) {}
    ~Instance()
    {
        // Only a positive handle is closed and then released, so a failed creation leaves nothing
        // to undo.
        if (handle > 0) {
            CloseSensor(handle);
            ReleaseSensorInstance(handle);
        }
    }
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;
    int32_t handle;
};

class GroupOnPtys : public ::testing::Test {
protected:
    void StartSims(int count)
    {
        for (int i = 0; i < count; ++i) {
            // Stored before it is loaded and started, so TearDown also reaches a simulator whose
            // start failed.
            m_Sims.emplace_back(new NivoraSim::AsciiSensorSim);
            std::string error;
            ASSERT_TRUE(m_Sims.back()->LoadModel("HMQ8662", &error)) << error;
            ASSERT_TRUE(m_Sims.back()->StartPty());
        }
    }
    void TearDown() override
    {
        // The group closes while its simulators still run; only then are they stopped.
        m_Group.reset();
        for (auto& sim : m_Sims) {
            sim->Stop();
        }
    }

    // The group's parameters for count members of type 32 on the ptys.
    void SetGroupParameters(int32_t handle, int count)
    {
        ASSERT_EQ(SetParameterInt(handle, "IP_SensorCount", count), 0);
        ASSERT_EQ(SetParameterInt(handle, "IP_SensorType", 32), 0);
        ASSERT_EQ(SetParameterString(handle, "IP_Interface", "RS232"), 0);
        // Answers of a loaded machine's simulator threads come late, now
        // and then by most of a second.
        ASSERT_EQ(SetParameterDouble(handle, "CP_BaseLevelTimeout", 10000.0), 0);
        // Members count from 1 and simulators from 0: IP_Port#2 gets the path of m_Sims[1].
        // StartSims must have started at least count simulators before.
        for (int k = 1; k <= count; ++k) {
            const std::string name = "IP_Port#" + std::to_string(k);
            ASSERT_EQ(SetParameterString(handle, name.c_str(), m_Sims[size_t(k - 1)]->PortPath().c_str()), 0);
        }
    }

    // Hands back the result of OpenSensor unchecked, so each test decides what to expect. ASSERT
    // macros need a void function, hence EXPECT here.
    int32_t OpenGroup(int count)
    {
        m_Group.reset(new Instance(57));
        EXPECT_GT(m_Group->handle, 0);
        SetGroupParameters(m_Group->handle, count);
        return OpenSensor(m_Group->handle);
    }
    int32_t G() const { return m_Group->handle; }

    std::vector<std::unique_ptr<NivoraSim::AsciiSensorSim>> m_Sims;
    std::unique_ptr<Instance> m_Group;
};
