// Sensors of every type opened on the tests' fake interface, for the fuzz
// harnesses that feed received bytes.
#pragma once

#include "Core/ZKSensor.h"
#include "Support/FakeHWInterface.h"

#include <cstdint>

namespace fuzzsupport {

inline const char* const kInterfaces[] = {"RS232", "TCP/IP", "USBIO", "QJ8669", "QJ8662", "WinUSB", "Generic"};

// Made and opened on first use, one per type code, and kept to the end of
// the process (the driver's sensor list is gone before statics here would be
// destroyed). Null: the type cannot be made or opened.
inline ZKSensor* OpenedSensor(uint8 type)
{
    static ZKSensor* sensors[256] = {};
    static bool tried[256] = {};
    if (tried[type]) {
        return sensors[type];
    }
    tried[type] = true;
    static bool fakes = false;
    if (!fakes) {
        fakes = true;
        for (int32 kind = 1; kind < 16; ++kind) {
            ZKSensor::SetHWInterfaceMaker(kind, &FakeHWInterface::Make);
        }
    }
    ZKSensor* sensor = ZKSensor::CreateSensor(type);
    if (!sensor) {
        return nullptr;
    }
    // Zero step time-outs first; a family that waits for its greeting at the
    // open gets that wait once, without asking for its data port.
    for (const bool quick : {true, false}) {
        for (const char* name : kInterfaces) {
            ParamExchange p;
            p.SetParameter("IP_Interface", XJStringA(name), true);
            p.SetParameter("IP_Port", XJStringA("fake"), true);
            p.SetParameter("IP_RemoteAddr", XJStringA("127.0.0.1"), true);
            p.SetParameter("IP_PortDetection", int32_t(0), true);
            p.SetParameter("IP_AutomaticMode", int32_t(0), true);
            p.SetParameter("CP_CheckMatchingSensor", int32_t(0), true);
            p.SetParameter("CP_BaseLevelTimeout", 0.0, true);
            if (quick) {
                for (const char* step :
                     {"CP_InitAtOpenTimeout", "CP_InitAfterOpenTimeout", "CP_AutomaticSetupTimeout"}) {
                    p.SetParameter(step, 0.0, true);
                }
            }
            if (sensor->Open(p) == 0 && sensor->CmdHWDev()) {
                sensors[type] = sensor;
                return sensor;
            }
            sensor->Close();
            sensor->m_SensorErrorMsg.Clear();
        }
    }
    delete sensor;
    return nullptr;
}

}  // namespace fuzzsupport
