#include "Support/AsciiControllerOnSim.h"

#include "Nivora.h"

#include "Support/ApiReads.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

AsciiControllerOnSim::AsciiControllerOnSim(const char* model, int32_t type, bool withLog, bool syncedLog)
    : m_Handle(CreateSensorInstance(type))
{
    std::string error;
    EXPECT_TRUE(m_Sim.LoadModel(model, &error)) << error;
    char dir[] = "/tmp/nivora-controller-e2e-XXXXXX";
    m_Dir = mkdtemp(dir) ? dir : "/tmp";
    m_Log = m_Dir + "/sensor.log";
    if (withLog) {
        EXPECT_EQ(EnableLogging(m_Handle, 1, 0x7FFFFFFF, 0x7FFFFFFF, m_Log.c_str(), 0, syncedLog ? 1 : 0, 0), 0);
    }
    SetParameterDouble(m_Handle, "CP_SensorAnswerTimeout", 3000.0);
    // Every command waits as long again: the simulator may be slow to be
    // scheduled.
    SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 10000.0);
    SetParameterInt(m_Handle, "IP_ScaleErrorValues", 3);
}

AsciiControllerOnSim::~AsciiControllerOnSim()
{
    if (m_Handle > 0) {
        CloseSensor(m_Handle);
        ReleaseSensorInstance(m_Handle);
    }
    m_Sim.Stop();
    std::remove(m_Log.c_str());
    rmdir(m_Dir.c_str());
}

int32_t AsciiControllerOnSim::OpenSerial(int32_t baudrate)
{
    EXPECT_TRUE(m_Sim.StartPty());
    SetParameterInt(m_Handle, "IP_Baudrate", baudrate);
    const int32_t r = OpenSensorRS232(m_Handle, m_Sim.PortPath().c_str());
    ClearAllParameters(m_Handle);
    return r;
}

int32_t AsciiControllerOnSim::OpenNetwork(const std::function<void()>& afterStart)
{
    m_Sim.SetEntry("answer", "OUTPUT", "ETHERNET");
    EXPECT_TRUE(m_Sim.StartTcp());
    SetParameterInt(m_Handle, "IP_RemotePort", int32_t(m_Sim.TcpPort()));
    SetParameterInt(m_Handle, "IP_DataPort", int32_t(m_Sim.DataTcpPort()));
    if (afterStart) {
        afterStart();
    }
    const int32_t r = OpenSensorTCPIP(m_Handle, "127.0.0.1");
    ClearAllParameters(m_Handle);
    return r;
}

int32_t AsciiControllerOnSim::Run(const std::string& parameters, std::vector<std::string>* sent)
{
    ClearAllParameters(m_Handle);
    EXPECT_EQ(SetParameters(m_Handle, parameters.c_str()), 0) << parameters;
    return Send(sent);
}

int32_t AsciiControllerOnSim::Send(std::vector<std::string>* sent)
{
    const size_t before = Sent().size();
    const int32_t r = SensorCommand(m_Handle);
    if (sent) {
        *sent = SentSince(before);
    }
    return r;
}

std::vector<int32_t> AsciiControllerOnSim::Layout()
{
    ClearAllParameters(m_Handle);
    EXPECT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ApiError(m_Handle);
    return ApiKinds(m_Handle);
}

bool AsciiControllerOnSim::FrameWith(int32_t perFrame, int32_t at, int32_t raw, std::vector<int32_t>& rawFrame,
                                     std::vector<double>& scaledFrame)
{
    std::vector<int32_t> r(size_t(perFrame) * 512);
    std::vector<double> v(r.size());
    for (const WaitDeadline deadline; !deadline.Passed();) {
        int32_t read = 0;
        double stamp = 0.0;
        const int32_t got = TransferDataTS(m_Handle, r.data(), v.data(), int32_t(r.size()), &read, &stamp);
        if (got != 0 && got != -26) {
            ADD_FAILURE() << ApiError(m_Handle);
            return false;
        }
        for (int32_t f = 0; f + perFrame <= read; f += perFrame) {
            if (r[size_t(f + at)] == raw) {
                rawFrame.assign(r.begin() + f, r.begin() + f + perFrame);
                scaledFrame.assign(v.begin() + f, v.begin() + f + perFrame);
                return true;
            }
        }
        if (read == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return false;
}

std::vector<std::string> AsciiControllerOnSim::SentSince(size_t from) const
{
    const std::vector<std::string> all = Sent();
    return std::vector<std::string>(all.begin() + long(std::min(from, all.size())), all.end());
}

std::string AsciiControllerOnSim::Log() const
{
    std::ifstream in(m_Log, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
