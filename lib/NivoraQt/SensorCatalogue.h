// The fixed catalogue of sensor types: display and model names, pictures,
// the page flags, how a type's web interface is reached, and the matching
// of a reported model name to a type. Built once, read from any thread
// without a lock.
#pragma once

#include "NivoraQt/NivoraQtTypes.h"

#include <QMap>
#include <QPixmap>
#include <QString>

namespace NivoraQt {

struct SensorTypeEntry {
    bool additionalParameterInfo = false;  // answers "HELP" on its parameters
    bool parameterTable = false;           // parameter page and table sidebar
    bool terminal = false;                 // terminal page
    bool similarSearch = false;            // group representative of a similar search
    QString displayName;
    QString modelName;
    QString picture;  // ":/images/<name>.png"
};

const QMap<int, SensorTypeEntry>& sensorCatalogue();
// Display name, or the model name alone; empty for a type not catalogued.
QString sensorTypeName(int type, bool modelOnly = false);
// The type's picture; the generic one for a type without entry or picture.
QPixmap sensorPixmap(int type);

// Bit 0: web interface over Ethernet; bit 1: through the serial tunnel.
enum WebInterfaceAccess : int {
    WebInterfaceEthernet = 1,
    WebInterfaceSerialTunnel = 2,
};
const QMap<int, int>& webInterfaceTable();
int webInterfaceSupport(int type);

// The catalogue type whose model or display name best matches the name;
// 0 for none or an empty name.
int sensorTypeFromName(const QString& name);
// The text names one of the sensors behind the Ethernet bus interface.
bool isBusInterfaceSensorName(const QString& text);

}  // namespace NivoraQt
