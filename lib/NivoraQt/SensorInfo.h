// NivoraQt::SensorInfo: one found, chosen or connected sensor: the
// parameters under which the driver found it or opens it (IP_ entries), what
// the sensor told about itself (SA_ entries), and its catalogue type.
// A plain value, copied into queued signals between threads.
#pragma once

#include "NivoraQt/NivoraQtTypes.h"

#include <QDebug>
#include <QMetaType>
#include <QStringList>
#include <QVariantMap>

class QGridLayout;

namespace NivoraQt {

class SensorInfo {
public:
    SensorInfo() = default;
    // type 0: derived from the parameters (sensorTypeFromParameters).
    SensorInfo(const QVariantMap& parameters, int type);

    int sensorType() const { return m_sensorType; }
    // Also written to the entry IP_SensorType.
    void setSensorType(int type);
    QVariant value(const QString& key) const { return m_parameters.value(key); }
    // Empty key list: every entry. Else the listed keys with valid values.
    QVariantMap parameters(const QStringList& keys = QStringList()) const;
    // The entries shown for the description's interface.
    QVariantMap displayParameters() const;
    // Interface code (one bit of SensorInterface).
    int sensorInterface() const;
    // The IP_ entries the interface table lists for that interface.
    QVariantMap interfaceParameters() const;

    bool supportsAdditionalParameterInfo() const;
    bool hasParameterTableInTerminal() const;
    bool supportsTerminal() const;
    int webInterfaceSupport() const;

private:
    QVariantMap m_parameters;
    int m_sensorType = 0;
};

QDebug operator<<(QDebug debug, const SensorInfo& info);

// The type a parameter map names: IP_SensorType, refined by the model name
// (SA_Sensor, else SA_ControllerName) for the family types.
int sensorTypeFromParameters(const QVariantMap& parameters);
// IP_SensorType as an integer, 0 when absent.
int sensorTypeParameter(const QVariantMap& parameters);
// The label of a parameter key in lists and grids; empty for other keys.
QString parameterLabel(const QString& key);
// Adds one row of a name and a value label per entry. Values are shown as
// plain text: they come from devices and are never taken as markup.
void fillParameterGrid(QGridLayout* layout, const QVariantMap& parameters, bool useLabels);

// The program's identification written at the top of driver logs.
void setLogSourceText(const QString& text);
QString logSourceText();

}  // namespace NivoraQt

Q_DECLARE_METATYPE(NivoraQt::SensorInfo)
