// A fake sensor with its card interface, opened and commanded the way the
// sensor core does it; shared by the tests of both card interfaces.
#pragma once

#include "Base/ParamExchange.h"
#include "Support/FakeSensor.h"

#include <string>

namespace CardTest {

constexpr int32 kSensorType = 5;

inline std::string Text(const ErrorMsg& err)
{
    return err.m_ErrorText.c_str();
}

inline bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

template <typename HW>
struct Sensor {
    explicit Sensor(int32 type = kSensorType) : sensor(type), hw(&sensor, sensor.Logs())
    {
        sensor.SetCommandInterface(&hw);
    }

    int Open(ParamExchange& params)
    {
        if (!params.FindParameter("IP_RingBufferSize")) {
            params.SetParameter("IP_RingBufferSize", int32_t(4096), true);
        }
        return sensor.OpenHWInterface(params, &hw);
    }
    // baud 0 and syncMaster -1 leave the parameter out.
    int OpenChannelWith(int32 channel, int32 baud, int32 syncMaster)
    {
        ParamExchange params;
        params.SetParameter("IP_ChannelNumber", channel, true);
        if (baud) {
            params.SetParameter("IP_Baudrate", baud, true);
        }
        if (syncMaster != -1) {
            params.SetParameter("IP_SyncMasterChannel", syncMaster, true);
        }
        return Open(params);
    }
    std::string Error() { return Text(sensor.SensorError()); }

    // The sensor core's command cycle, up to the end of the answer; extra
    // parameters go in and come back with the answer's.
    int Command(const std::string& bytes, int* answerDone = nullptr, ParamExchange* extra = nullptr)
    {
        ParamExchange params;
        if (extra) {
            params = *extra;
        }
        XJBinaryBuffer cmd;
        cmd.Assign(bytes.data(), int(bytes.size()));
        params.SetParameter("SP_CmdStr", cmd, true);
        int result = hw.PrepareSending(params);
        if (result == 0) {
            result = hw.SendCmdToSensor(params);
            hw.SendDone(params, result);
        }
        const int done = hw.ReadAnswerDone();
        if (answerDone) {
            *answerDone = done;
        }
        if (extra) {
            *extra = params;
        }
        return result;
    }

    FakeSensor sensor;
    HW hw;
};

}  // namespace CardTest
