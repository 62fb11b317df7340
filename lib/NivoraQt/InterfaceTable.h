// The fixed table of the ways a sensor can be connected: display name, the
// driver's IP_Interface spelling and index, and the IP_ parameters of a
// connection over it.
#pragma once

#include "NivoraQt/NivoraQtTypes.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace NivoraQt {

struct InterfaceEntry {
    int index = 0;       // IP_InterfaceIdx
    QString name;        // display name
    QString driverName;  // IP_Interface
    QStringList parameters;
};

const QMap<int, InterfaceEntry>& interfaceTable();
// 0 for a code without entry.
int interfaceIndex(int interface);
// Display name, or the driver's spelling; empty for a code without entry.
QString interfaceName(int interface, bool driverSpelling = false);

}  // namespace NivoraQt
