// Sidebars a sensor family adds to the measurement page, registered by the
// family's sidebar folder: the page asks for a connection's sidebars and
// treats them alike. GUI thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

#include <functional>

class ManagedSensorInstance;

struct MeasurementSidebar {
    QPointer<QWidget> widget;
    // Reads the sensor (the page calls it while no acquisition runs).
    std::function<void()> updateValues;
    // Shown only while the family's settings page asks for it; such
    // sidebars are read first.
    bool onRequest = false;
};

namespace MeasurementSidebars {

// The family's sidebars for a connection; none when it is not the family's.
using Maker = std::function<QVector<MeasurementSidebar>(ManagedSensorInstance* sensor)>;

// During static initialisation, from the sidebar folder. A second
// registration under a family's name replaces the first.
bool registerMaker(const QString& family, Maker maker);
// Every registered family's sidebars for the connection, in registration order.
QVector<MeasurementSidebar> makeFor(ManagedSensorInstance* sensor);

}  // namespace MeasurementSidebars
