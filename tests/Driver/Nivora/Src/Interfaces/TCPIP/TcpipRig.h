// A TCP/IP interface owned by a fake sensor, opened the way the sensor core
// opens it.
#pragma once

#include "Src/Interfaces/HWTCPIP.h"
#include "Support/FakeSensor.h"

#include <string>

namespace TcpipTest {

struct Rig {
    FakeSensor sensor;
    HWTCPIP hw{&sensor, sensor.Logs()};

    // The parameters of one role; family 2 or 23.
    static ParamExchange Params(int remoteProtocol, const char* remoteAddr, int port, int family = 2)
    {
        ParamExchange p;
        p.SetParameter("IP_RingBufferSize", int32_t(1 << 20), true);
        p.SetParameter("IP_AddressFamily", int32_t(family), true);
        p.SetParameter("IP_RemoteAddr", XJStringA(remoteAddr), true);
        p.SetParameter("IP_RemoteProtocol", int32_t(remoteProtocol), true);
        p.SetParameter("IP_RemotePort", int32_t(port), true);
        return p;
    }

    int Open(ParamExchange params) { return sensor.OpenHWInterface(params, &hw); }
    // The text of the error the last failed open left with the sensor.
    std::string OpenError() { return sensor.SensorError().GetText().c_str(); }

    int Send(const std::string& bytes)
    {
        ParamExchange p;
        p.SetParameter("SP_CmdStr", XJBinaryBuffer(bytes.data(), int(bytes.size())), true);
        return hw.SendCmdToSensor(p);
    }

    // n bytes from the ring buffer within timeoutMs; fewer on time-out.
    std::string ReadRing(int n, double timeoutMs = 20000.0)
    {
        std::string out(size_t(n), '\0');
        int read = 0;
        double timeout = timeoutMs;
        hw.ReadData(&out[0], n, &read, &timeout, false);
        out.resize(size_t(read));
        return out;
    }
};

}  // namespace TcpipTest
