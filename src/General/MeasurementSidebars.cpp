/*
 * Keeps a list of makers by family name and, for a connection, joins the sidebars that the makers
 * return.
 */
#include "General/MeasurementSidebars.h"

#include <QPair>

namespace MeasurementSidebars {

namespace {

QVector<QPair<QString, Maker>>& makers()
{
    // Built on first use, so registration during static initialisation finds it ready.
    static QVector<QPair<QString, Maker>> list;
    return list;
}

}  // namespace

bool registerMaker(const QString& family, Maker maker)
{
    for (QPair<QString, Maker>& entry : makers()) {
        if (entry.first == family) {
            // Replaced in place, so the family keeps its position in the sidebar order.
            entry.second = std::move(maker);
            return true;
        }
    }
    makers().append(qMakePair(family, std::move(maker)));
    return true;
}

QVector<MeasurementSidebar> makeFor(ManagedSensorInstance* sensor)
{
    QVector<MeasurementSidebar> sidebars;
    for (const QPair<QString, Maker>& entry : makers())
        sidebars += entry.second(sensor);
    return sidebars;
}

}  // namespace MeasurementSidebars
