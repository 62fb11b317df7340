// The pyrometer's two sidebars on the measurement page: the infrared
// settings, and the loop maintenance shown while its settings page asks.
#include "Flankpanes/DialogBIJInfraredControl/dialogbijinfraredcontrol.h"
#include "Flankpanes/DialogBIJLoopMaintenanceControl/dialogbijloopmaintenancecontrol.h"
#include "General/ManagedSensorInstance.h"
#include "General/MeasurementSidebars.h"

#include "NivoraQt/SensorInstance.h"

namespace {

// The four types differ by whole millions: 2100043 is 100043 + 2 * 1000000.
bool isPyrometerType(int type)
{
    return type == 100043 || type == 1100043 || type == 2100043 || type == 3100043;
}

// A null sensor, a missing instance and a foreign type all give an empty list. The checks run in
// this order because sensorType needs both pointers.
QVector<MeasurementSidebar> pyrometerSidebars(ManagedSensorInstance* sensor)
{
    if (!sensor || !sensor->sensorInstance() || !isPyrometerType(sensor->sensorInstance()->sensorType()))
        return {};
    auto* infrared = new DialogBIJInfraredControl(sensor, nullptr);
    auto* loopMaintenance = new DialogBIJLoopMaintenanceControl(sensor, nullptr);
    MeasurementSidebar infraredSidebar;
    infraredSidebar.widget = infrared;
    // The callback holds a bare pointer, so it must not be called once the widget is deleted.
    infraredSidebar.updateValues = [infrared]() { infrared->updateValues(); };
    MeasurementSidebar loopSidebar;
    loopSidebar.widget = loopMaintenance;
    loopSidebar.updateValues = [loopMaintenance]() { loopMaintenance->updateValues(); };
    loopSidebar.onRequest = true;
    return {infraredSidebar, loopSidebar};
}

// The variable exists for its initialiser, which registers the maker during static initialisation,
// with no explicit call.
const bool registered = MeasurementSidebars::registerMaker(QStringLiteral("BIJ"), &pyrometerSidebars);

}  // namespace
