// InterfaceFirmwareReset: what a settings page offers the information page:
// resetting the sensor, exporting and importing its setup record, which
// parameters take part in the parameter export and import, and the page's
// own lines of the sensor's configuration description, which are written to
// the sensor once (marked by the generator entry "Sorvexgen").
// Driver calls made here from the GUI thread run through DriverCall.
#pragma once

#include <QObject>
#include <QString>
#include <QTextStream>
#include <QVector>

#include <array>

namespace NivoraQt {
class SensorInstance;
}
class SensorViaQJ4618;

// One line of a configuration description: eight trimmed text fields.
// Field 0 is the parameter identifier, field 1 its name.
struct ConfigDescriptionEntry {
    std::array<QString, 8> fields;

    const QString& id() const { return fields[0]; }
    const QString& name() const { return fields[1]; }
    const QString& field(int i) const { return fields.at(static_cast<size_t>(i)); }
};
using ConfigDescription = QVector<ConfigDescriptionEntry>;

class InterfaceFirmwareReset {
public:
    // The parameter name under which the program marks its own entry.
    static const QString generatorMarker;

    virtual ~InterfaceFirmwareReset() = default;

    virtual bool canReset() = 0;
    virtual void doReset() {}
    // "Get_Setup"'s record written to the stream (empty after a failure).
    virtual int exportSetup(NivoraQt::SensorInstance* instance, QTextStream& out);
    // The first line and the rest of the stream, joined with CR LF and
    // trimmed, sent with "Set_Setup".
    virtual int importSetup(NivoraQt::SensorInstance* instance, const QString& firstLine, QTextStream& in);
    virtual bool exportsParameter(const ConfigDescriptionEntry& entry)
    {
        Q_UNUSED(entry)
        return true;
    }
    virtual bool importsParameter(const QString& parameterId)
    {
        Q_UNUSED(parameterId)
        return true;
    }
    // The page's own description lines, each "\r\n"-ended; empty: none.
    virtual QString parameterDescription() { return QString(); }

    // Reads the sensor's description (type 34: from the reader) and, when it
    // lacks the generator entry, writes the page's lines once.
    ConfigDescription updateConfigDescription(NivoraQt::SensorInstance* instance, SensorViaQJ4618* reader);
    static ConfigDescription parseConfigDescription(const QString& description);
};

Q_DECLARE_INTERFACE(InterfaceFirmwareReset, "InterfaceFirmwareReset")
