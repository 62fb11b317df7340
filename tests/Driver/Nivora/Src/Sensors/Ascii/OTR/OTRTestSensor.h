// The interferometric family for tests without a device: parameter
// containers are applied directly, and the sub-commands the setup steps
// run are answered from a table.
#pragma once

#include "Src/Sensors/Ascii/OTR/SensorOTRModels.h"

#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

class OTRScriptedSensor : public SensorOTR3966 {
public:
    using SensorOTR3966::SensorOTR3966;

    // Answers the scripted commands before anything would reach a device.
    ERR_CODE CheckStaticCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout) override
    {
        const std::string name(command.c_str());
        m_Asked.push_back(name);
        auto failure = m_Failures.find(name);
        if (failure != m_Failures.end()) {
            return m_SensorErrorMsg.SetError(failure->second, "OTRScriptedSensor", "scripted failure");
        }
        auto answer = m_Answers.find(name);
        if (answer == m_Answers.end()) {
            return SensorOTR3966::CheckStaticCommand(params, command, specialTimeout);
        }
        ErrorMsg err;
        EXPECT_TRUE(params.SetParameters(answer->second.c_str(), err, true)) << answer->second;
        return ERR_NOERROR;
    }

    // The link the data arrive on (1 RS-422, 2 Ethernet; 0: the real one).
    int32 RemoteInterfaceType() override { return m_Remote != 0 ? m_Remote : SensorOTR3966::RemoteInterfaceType(); }

    int32 m_Remote = 0;
    std::map<std::string, std::string> m_Answers;
    std::map<std::string, ERR_CODE> m_Failures;
    std::vector<std::string> m_Asked;
};

// Applies one container given as parameter text.
inline ERR_CODE OtrApply(SensorOTR& sensor, const std::string& text, ParamExchange* out = nullptr)
{
    ParamExchange params;
    ErrorMsg err;
    EXPECT_TRUE(params.SetParameters(text.c_str(), err, true)) << text;
    const ERR_CODE r = sensor.ApplySensorParams(params);
    if (out) {
        *out = params;
    }
    return r;
}

inline int32 OtrInt(const ParamExchange& params, const char* name, int32 missing = -12345)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::INT32);
    return e ? e->GetInt() : missing;
}

// The first n transmitted value kinds.
inline std::vector<int32> OtrLayout(SensorOTR& sensor)
{
    const int32 n = sensor.m_ValsPerFrameFromSensor.load();
    std::vector<int32> kinds;
    for (int32 i = 0; i < n; ++i) {
        kinds.push_back(sensor.m_TransmittedValues[i].load());
    }
    return kinds;
}
