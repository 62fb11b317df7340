// A model of the interferometric family opened through the factory on its
// simulated sensor: on a pty (RS-422 frames of the variable format) or over
// loopback with the data port ("DATA" packets).
#pragma once

#include "OTRTestSensor.h"

#include "AsciiDataFrames.h"
#include "AsciiSensorSim.h"
#include "Src/Core/ZKSensor.h"
#include "Src/Sensors/Ascii/OTR/SensorOTRModels.h"
#include "Support/LogCapture.h"
#include "Support/SimOpen.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Without a STRING entry of that name the result is "<missing>", so a test that expects an empty
// text still fails when the answer is absent.
inline std::string OtrText(const ParamExchange& params, const char* name)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::STRING);
    return e ? std::string(e->m_StringValue.c_str(), size_t(e->m_StringValue.GetLength())) : "<missing>";
}

// The fallback is a figure that no test here expects, so an absent entry fails the comparison and
// cannot pass as 0.
inline double OtrDouble(const ParamExchange& params, const char* name, double missing = -12345.0)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::DOUBLE);
    return e ? e->GetDouble() : missing;
}

// Tests that expect 0, such as the one for SA_SupportedInterfaceUSB, rely on the fallback being
// something else: the entry has to be there and hold 0.
inline int32 OtrSimInt(const ParamExchange& params, const char* name, int32 missing = -12345)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::INT32);
    return e ? e->GetInt() : missing;
}

// The factory's type code of a model name.
inline int32 OtrTypeOf(const std::string& model)
{
    // Any other name, the default OTR3966 among them, falls through to 55.
    return model == "OTR3866" ? 73 : model == "OTR3066" ? 59 : 55;
}

class OTRSim : public ::testing::Test {
protected:
    // The capture hangs in the sensor's log list: close, detach, then free.
    void TearDown() override
    {
        // The check lets TearDown run without a sensor, as when a test calls it by hand before its
        // first open.
        if (m_Sensor) {
            m_Sensor->Close();
        }
        m_Log.reset();
        m_Sensor.reset();
        m_Sim.Stop();
    }

    // Loads the model's script; entries set before the start change it.
    void Load(const char* model)
    {
        m_Model = model;
        std::string error;
        ASSERT_TRUE(m_Sim.LoadModel(model, &error)) << error;
    }

    // The checks in the open methods are EXPECT and not ASSERT, because gtest's ASSERT macros
    // return without a value and do not compile in a method that returns ERR_CODE.
    ERR_CODE OpenPty()
    {
        EXPECT_TRUE(m_Sim.StartPty());
        ParamExchange p;
        p.SetParameter("IP_Interface", XJStringA("RS232"), true);
        p.SetParameter("IP_Port", XJStringA(m_Sim.PortPath().c_str()), true);
        return OpenWith(p);
    }

    // The sensor names its data port in the transfer-mode answer.
    ERR_CODE OpenTcp()
    {
        // The start comes first because the answer below carries the simulator's data port: port
        // 50000 would be announced as "SERVER/TCP 50000".
        EXPECT_TRUE(m_Sim.StartTcp());
        m_Sim.SetEntry("answer", "OUTPUT", "ETHERNET");
        m_Sim.SetEntry("answer", "MEASTRANSFER", "SERVER/TCP " + std::to_string(m_Sim.DataTcpPort()));
        ParamExchange p;
        p.SetParameter("IP_Interface", XJStringA("TCP/IP"), true);
        p.SetParameter("IP_RemoteAddr", XJStringA("127.0.0.1"), true);
        p.SetParameter("IP_RemotePort", int32_t(m_Sim.TcpPort()), true);
        const ERR_CODE r = OpenWith(p);
        // The data connection is a second one beside the command port, so its arrival is awaited
        // separately, in steps of 5 ms up to the deadline.
        for (const WaitDeadline end; !end.Passed() && !m_Sim.DataPeer();) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(m_Sim.DataPeer());
        return r;
    }

    ERR_CODE OpenWith(ParamExchange& p)
    {
        // A capture from an earlier open hangs in the old sensor's log list, and the next line
        // destroys that sensor, so the capture goes first.
        m_Log.reset();
        // The type comes from m_Model, so Load has to run before an open.
        m_Sensor.reset(ZKSensor::CreateSensor(OtrTypeOf(m_Model), &m_Logs));
        EXPECT_TRUE(m_Sensor);
        if (!m_Sensor) {
            return ERR_FUNCTION_NOT_SUPPORTED;
        }
        // Attached before the open, so that messages logged while opening are captured too.
        m_Log.reset(new LogCapture(m_Sensor->GetSensorLogs()));
        p.SetParameter("IP_AutomaticMode", int32_t(1), false);
        p.SetParameter("IP_ScaleErrorValues", int32_t(3), true);
        return OpenOnSimulator(*m_Sensor, p);
    }

    // Needs an opened sensor: the pointer is dereferenced unchecked, and the reference cast throws
    // std::bad_cast for a sensor outside the family.
    SensorOTR& Otr() { return dynamic_cast<SensorOTR&>(*m_Sensor); }

    // The container carries the command in and the answer out, so callers read the SA_ and CA_
    // entries from the same p afterwards.
    ERR_CODE Run(const char* command, ParamExchange& p)
    {
        p.SetParameter("S_Command", XJStringA(command), true);
        p.SetParameter("CP_BaseLevelTimeout", 2000.0, false);
        return m_Sensor->SensorCommand(p);
    }
    ERR_CODE Run(const char* command)
    {
        ParamExchange p;
        return Run(command, p);
    }

    // Empty without a sensor, so it can be streamed behind an assertion even when creation failed.
    std::string Error() const { return m_Sensor ? m_Sensor->m_SensorErrorMsg.GetText().c_str() : ""; }

    // The lines the simulator received since mark.
    std::vector<std::string> SentSince(size_t mark) const
    {
        // A copy is taken so that both iterators belong to one vector; the clamp gives an empty
        // result for a mark beyond its end.
        const std::vector<std::string> all = m_Sim.Commands();
        return std::vector<std::string>(all.begin() + std::min(mark, all.size()), all.end());
    }

    // Frames of perFrame values until at least frames of them were read
    // (bounded); the one output-change report after a change is passed.
    bool ReadFrames(int32 perFrame, int32 frames, std::vector<int32>& raw, std::vector<double>& scaled)
    {
        raw.clear();
        scaled.clear();
        // Room for 256 whole frames, so the limit by r.size() below cannot cut a frame either.
        std::vector<int32> r(size_t(perFrame) * 256);
        std::vector<double> s(r.size());
        for (const WaitDeadline end; !end.Passed() && int32(raw.size()) < perFrame * frames;) {
            int32 avail = 0;
            const ERR_CODE a = m_Sensor->DataAvail(avail);
            if (a != ERR_NOERROR && a != ERR_WARNING) {
                ADD_FAILURE() << Error();
                return false;
            }
            if (avail >= perFrame) {
                int32 read = 0;
                double ts = 0.0;
                // Takes whole frames: with 3 values per frame and 10 available it asks for 9, and
                // the tenth waits for the rest of its frame.
                const int32 want = std::min<int32>(avail - avail % perFrame, int32(r.size()));
                if (m_Sensor->TransferData(r.data(), s.data(), want, &read, &ts) != ERR_NOERROR) {
                    ADD_FAILURE() << Error();
                    return false;
                }
                raw.insert(raw.end(), r.begin(), r.begin() + read);
                scaled.insert(scaled.end(), s.begin(), s.begin() + read);
                // Reads again without sleeping, so that a backlog is drained before the deadline.
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // More frames than asked for may be returned; after a timeout the vectors keep what was
        // read until then.
        return int32(raw.size()) >= perFrame * frames;
    }

    std::string m_Model = "OTR3966";
    // Members are destroyed in reverse order, so the log list given to CreateSensor outlives the
    // sensor, and the capture goes before both.
    XJLogFileList m_Logs;
    NivoraSim::AsciiSensorSim m_Sim;
    std::unique_ptr<ZKSensor> m_Sensor;
    std::unique_ptr<LogCapture> m_Log;
};
