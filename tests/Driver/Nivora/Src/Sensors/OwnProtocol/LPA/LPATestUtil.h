// Helpers of the LPA tests: the simulated sensor on a loopback address of
// its own and an LPA object opened on it.
#pragma once

#include "LPASensorSim.h"

#include "Base/ParamExchange.h"
#include "Src/Sensors/OwnProtocol/LPA/SensorLPA.h"

#include <memory>
#include <string>

namespace lpatest {

struct SensorDeleter {
    void operator()(ZKSensor* sensor) const { CloseAndDeleteSensor(sensor); }
};
typedef std::unique_ptr<ZKSensor, SensorDeleter> SensorPtr;

int32 IntParam(const ParamExchange& params, const char* name);
double DblParam(const ParamExchange& params, const char* name);
std::string TextParam(const ParamExchange& params, const char* name);

// The model state file of the simulator's models folder.
std::string ModelState(const char* model = "lpa866");

// Starts sim on port 80 of a loopback address not used by another test
// process; the address, or empty (the test skips).
std::string StartLoopback(NivoraSim::LPASensorSim& sim);

// The parameters of an open over TCP/IP to address, with generous time-outs.
ParamExchange OpenParams(const std::string& address);

SensorLPA* AsLPA(const SensorPtr& sensor);

// The sensor error text.
std::string ErrorText(ZKSensor& sensor);

}  // namespace lpatest
