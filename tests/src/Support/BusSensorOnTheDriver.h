// A simulated bus sensor on a pseudo-terminal, or a simulated ASCII sensor
// on one or on loopback TCP, opened over the real driver and managed as the
// main window holds it: the set-up of the pages' tests over the driver.
// Only binaries that link the real driver and the simulators use it (the
// fake driver exports the same functions).
#pragma once

#include "AsciiSensorSim.h"
#include "ZKbusBlockImages.h"
#include "ZKbusSensorSim.h"

#include "General/ManagedSensorInstance.h"

#include "NivoraQt/SensorInstance.h"

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pagetest {

// The simulator's map file of a model ("OAL3564" ...).
std::string busMapPath(const char* model);

// The float at offset of a block image (0 when the block is shorter).
float floatAt(const std::vector<uint8_t>& block, size_t offset);

// Every block the image builder gives stands in the model's map file.
void expectMapHolds(const char* model, const std::vector<NivoraSim::ZKbusImages::MapBlock>& blocks);

// The sensor of catalogue type on the model's map, with controller as its
// controller name. The answer time-outs grow by a margin for a loaded
// machine. Check opened before use.
struct BusSensor {
    BusSensor(const char* model, int type, const QString& controller);
    ~BusSensor();
    BusSensor(const BusSensor&) = delete;
    BusSensor& operator=(const BusSensor&) = delete;

    // The parameter's value as the sensor gives it now (not the cache).
    QString parameter(int id);

    NivoraSim::ZKbusSensorSim sim;
    bool loaded = false;
    bool opened = false;
    NivoraQt::SensorInstance* wrapper = nullptr;
    std::unique_ptr<ManagedSensorInstance> managed;
};

// How an ASCII sensor is linked: its simulator's pseudo-terminal at
// 115200 Bd, or the simulator's port on loopback TCP.
enum class Link { Pty, Tcp };

// The sensor of catalogue type on the simulator playing model, opened with
// the link's parameters and extra ones (answer-time margins ...). Check
// opened before use.
struct AsciiSensorOnTheDriver {
    AsciiSensorOnTheDriver(const char* model, int type, Link link, const QVariantMap& extra = {});
    ~AsciiSensorOnTheDriver();
    AsciiSensorOnTheDriver(const AsciiSensorOnTheDriver&) = delete;
    AsciiSensorOnTheDriver& operator=(const AsciiSensorOnTheDriver&) = delete;

    NivoraSim::AsciiSensorSim sim;
    bool opened = false;
    NivoraQt::SensorInstance* wrapper = nullptr;
    std::unique_ptr<ManagedSensorInstance> managed;
};

}  // namespace pagetest
