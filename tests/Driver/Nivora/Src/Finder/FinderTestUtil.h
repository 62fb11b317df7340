// Helpers of the finder tests: parameter reads, a simulated GigE Vision
// device on a loopback address of its own, and a pair of network
// namespaces joined by a veth pair for the tests that broadcast.
#pragma once

#include "GVCPDeviceSim.h"

#include "Base/ParamExchange.h"
#include "Src/Core/ZKSensor.h"

#include <memory>
#include <string>

namespace findertest {

struct SensorDeleter {
    void operator()(ZKSensor* sensor) const { CloseAndDeleteSensor(sensor); }
};
typedef std::unique_ptr<ZKSensor, SensorDeleter> SensorPtr;

// -12345 / "<missing>" when absent or of another type.
int32 IntParam(const ParamExchange& params, const char* name);
std::string TextParam(const ParamExchange& params, const char* name);

// Starts sim on port 3956 of a loopback address not used by another test
// process; the address, or empty when none could be bound.
std::string StartLoopbackSim(NivoraSim::GVCPDeviceSim& sim);

// The parameters of a valid IP change to newAddress.
ParamExchange IPChangeParams(const std::string& oldAddress, const std::string& newAddress);

std::string Shell(const std::string& command, int* status = nullptr);

// Namespace A holds the browser's host (10.213.9.1/24), namespace B the
// devices (10.213.9.2, .3 and .4 /24), joined by a veth pair. Removed again
// by the destructor.
class NetnsPair {
public:
    NetnsPair();
    ~NetnsPair();
    NetnsPair(const NetnsPair&) = delete;
    NetnsPair& operator=(const NetnsPair&) = delete;

    // False when namespaces cannot be made here (the caller skips); error
    // tells why, and is empty when they merely are not permitted. A second
    // veth pair joins 10.213.10.1/24 (A) and 10.213.10.2/24 (B).
    bool Create(std::string& error, bool secondPair = false);
    // Runs this test binary inside namespace A with the gtest filter; true
    // when the child's tests passed.
    bool RunChild(const std::string& filter);

    const std::string& DeviceNamespace() const { return m_NsB; }
    const std::string& HostNamespace() const { return m_NsA; }
    const std::string& HostInterface() const { return m_DevA; }
    const std::string& DeviceInterface() const { return m_DevB; }
    const std::string& SecondDeviceInterface() const { return m_DevB2; }

private:
    std::string m_NsA, m_NsB, m_DevA, m_DevB, m_DevA2, m_DevB2;
    bool m_Created = false;
};

// Inside a child started by NetnsPair::RunChild: the device namespace's
// name; null elsewhere (the child tests then skip).
const char* ChildDeviceNamespace();
// The device namespace's end of the (first and second) veth pair; null
// outside a child.
const char* ChildDeviceInterface();
const char* ChildSecondDeviceInterface();

constexpr const char* kHostAddress = "10.213.9.1";
constexpr const char* kDeviceAddress = "10.213.9.2";
constexpr const char* kSpareAddress = "10.213.9.3";
constexpr const char* kSecondDeviceAddress = "10.213.9.4";
// On the subnet, but nobody has it.
constexpr const char* kAbsentAddress = "10.213.9.9";

}  // namespace findertest
