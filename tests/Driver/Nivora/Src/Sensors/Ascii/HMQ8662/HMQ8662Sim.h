// The controller opened through the factory on its simulator, on a pty or
// over loopback with a data port.
#pragma once

#include "AsciiDataFrames.h"
#include "AsciiSensorSim.h"
#include "Src/Core/ZKSensor.h"
#include "Src/Sensors/Ascii/HMQ8662/ControllerHMQ8662.h"
#include "Support/LogCapture.h"
#include "Support/SimOpen.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The lookup asks for INT32 along with the name; when it finds nothing the caller gets missing,
// whose default -12345 cannot be confused with a real 0 or -1.
inline int32 HmqInt(const ParamExchange& params, const char* name, int32 missing = -12345)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::INT32);
    return e ? e->GetInt() : missing;
}

inline double HmqDouble(const ParamExchange& params, const char* name, double missing = -12345.0)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::DOUBLE);
    return e ? e->GetDouble() : missing;
}

// Built from pointer and length, so a zero byte inside the value does not cut the text. An absent
// parameter gives "<missing>", which keeps it apart from one that is present but empty.
inline std::string HmqText(const ParamExchange& params, const char* name)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::STRING);
    return e ? std::string(e->m_StringValue.c_str(), size_t(e->m_StringValue.GetLength())) : "<missing>";
}

class HMQ8662Sim : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_Sim.LoadModel("HMQ8662", &error)) << error;
    }
    // The capture hangs in the sensor's own log list: the sensor logs into
    // it while it closes, and the capture must leave that list before the
    // sensor (and the list) is freed. So: close, detach, free.
    void TearDown() override
    {
        // No sensor exists when the test never opened one or the factory returned null.
        if (m_Sensor) {
            m_Sensor->Close();
        }
        m_Log.reset();
        m_Sensor.reset();
        // The simulator stops last, so the sensor still has its peer while it closes.
        m_Sim.Stop();
    }

    // PortPath is read after StartPty. The check is an EXPECT because gtest's ASSERT macros need a
    // function returning void, and this one returns the open's result.
    ERR_CODE OpenPty()
    {
        EXPECT_TRUE(m_Sim.StartPty());
        ParamExchange p;
        p.SetParameter("IP_Interface", XJStringA("RS232"), true);
        p.SetParameter("IP_Port", XJStringA(m_Sim.PortPath().c_str()), true);
        return OpenWith(p);
    }

    ERR_CODE OpenTcp()
    {
        EXPECT_TRUE(m_Sim.StartTcp());
        ParamExchange p;
        p.SetParameter("IP_Interface", XJStringA("TCP/IP"), true);
        p.SetParameter("IP_RemoteAddr", XJStringA("127.0.0.1"), true);
        p.SetParameter("IP_RemotePort", int32_t(m_Sim.TcpPort()), true);
        p.SetParameter("IP_DataPort", int32_t(m_Sim.DataTcpPort()), true);
        const ERR_CODE r = OpenWith(p);
        // The data connection may come up after the open has returned, so it is polled every 5 ms
        // up to the deadline. The open's own result is handed back unchanged for the test to
        // judge.
        for (const WaitDeadline end; !end.Passed() && !m_Sim.DataPeer();) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(m_Sim.DataPeer());
        return r;
    }

    // Adds its own settings to the caller's p. On a second call the old capture is dropped first,
    // because it hangs in the log list of the sensor that is about to be replaced.
    ERR_CODE OpenWith(ParamExchange& p)
    {
        m_Log.reset();
        m_Sensor.reset(ZKSensor::CreateSensor(32, &m_Logs));
        EXPECT_TRUE(m_Sensor);
        if (!m_Sensor) {
            return ERR_FUNCTION_NOT_SUPPORTED;
        }
        // Attached before the open, so the lines logged while opening are captured too.
        m_Log.reset(new LogCapture(m_Sensor->GetSensorLogs()));
        p.SetParameter("CP_CheckMatchingSensor", int32_t(1), true);
        p.SetParameter("IP_ScaleErrorValues", int32_t(3), true);
        return OpenOnSimulator(*m_Sensor, p);
    }

    // Needs a sensor created by OpenWith. The cast to a reference throws std::bad_cast if the
    // factory made another type.
    ControllerHMQ8662& Hmq() { return dynamic_cast<ControllerHMQ8662&>(*m_Sensor); }

    // The caller puts the command's own parameters into p beforehand; the name and the timeout are
    // added here.
    ERR_CODE Run(const char* command, ParamExchange& p)
    {
        p.SetParameter("S_Command", XJStringA(command), true);
        p.SetParameter("CP_BaseLevelTimeout", 2000.0, false);
        return m_Sensor->SensorCommand(p);
    }

    std::string Error() const { return m_Sensor ? m_Sensor->m_SensorErrorMsg.GetText().c_str() : ""; }

    // DataAvail until at least wanted values or an error (bounded).
    ERR_CODE WaitValues(int32 wanted, int32& values)
    {
        // Running out of time also returns ERR_NOERROR, with values holding the last count seen.
        // Callers must therefore check values and not just the code.
        values = 0;
        for (const WaitDeadline end; !end.Passed();) {
            const ERR_CODE r = m_Sensor->DataAvail(values);
            if (r != ERR_NOERROR || values >= wanted) {
                return r;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return ERR_NOERROR;
    }
    // The next data call's error (bounded).
    ERR_CODE WaitError(std::string& text)
    {
        for (const WaitDeadline end; !end.Passed();) {
            int32 values = 0;
            const ERR_CODE r = m_Sensor->DataAvail(values);
            if (r != ERR_NOERROR) {
                // Taken right after the failing call, before another call can change the sensor's
                // message. On a timeout text stays as the caller passed it and the result is
                // ERR_NOERROR.
                text = Error();
                return r;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return ERR_NOERROR;
    }
    void Transfer(int32 count, std::vector<int32>& raw, std::vector<double>& scaled)
    {
        // TransferData writes through plain pointers, so both vectors get their full size first.
        // They are then cut to the number read, and a negative number counts as zero.
        raw.assign(size_t(count), 0);
        scaled.assign(size_t(count), 0.0);
        int32 read = 0;
        double ts = 0.0;
        EXPECT_EQ(m_Sensor->TransferData(raw.data(), scaled.data(), count, &read, &ts), ERR_NOERROR) << Error();
        raw.resize(size_t(read > 0 ? read : 0));
        scaled.resize(size_t(read > 0 ? read : 0));
    }

    // Members are destroyed in reverse order: the capture first, then the sensor, then the
    // simulator, and last this list, whose address the sensor was given.
    XJLogFileList m_Logs;
    NivoraSim::AsciiSensorSim m_Sim;
    std::unique_ptr<ZKSensor> m_Sensor;
    std::unique_ptr<LogCapture> m_Log;
};
