// The one way the settings pages write and read a configuration parameter:
// "Set_ConfigParameter" with its log line, "Get_ConfigParameter" past the
// driver's cache. Calls run through DriverCall, so the GUI never waits in
// the driver itself.
//
// GUI thread (or any thread that owns the sensor's calls).
#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QVariant>

#include <functional>

namespace NivoraQt {
class SensorInstance;
}

namespace SettingsKit {

// A parameter as the sensor knows it: by its number ("SP_ParameterID") or,
// for the sensors that name them, by its name ("SP_ParameterName").
class ParameterKey {
public:
    ParameterKey() = default;
    static ParameterKey byId(int id);
    static ParameterKey byName(const QString& name);

    bool isValid() const { return m_id != 0 || !m_name.isEmpty(); }
    bool isId() const { return m_name.isEmpty(); }
    int id() const { return m_id; }
    const QString& name() const { return m_name; }
    // The number as decimal text, or the name.
    QString text() const;

    bool operator==(const ParameterKey& other) const { return m_id == other.m_id && m_name == other.m_name; }
    bool operator!=(const ParameterKey& other) const { return !(*this == other); }

private:
    int m_id = 0;
    QString m_name;
};

class ParameterExchange {
public:
    using SensorSource = std::function<NivoraQt::SensorInstance*()>;
    // Writes the log line of one write; loggedValue is what the page lets
    // the log show (a number logs unquoted, a secret masked).
    using WriteLog =
        std::function<void(const ParameterKey& key, const QVariant& loggedValue, int result, const QString& errorText)>;

    // Without a log of its own, a write logs
    // sendCommand(Set_ConfigParameter, SP_ParameterName= "<key>" , SP_Value= <value> )-> <result>
    // to category at info level.
    explicit ParameterExchange(SensorSource sensor, const QLoggingCategory& category = lcDefault(),
                               WriteLog log = WriteLog());

    NivoraQt::SensorInstance* sensor() const { return m_sensor ? m_sensor() : nullptr; }

    // -1 without an open sensor (nothing is sent, nothing logged).
    int write(const ParameterKey& key, const QString& value, QString* errorText = nullptr) const;
    int write(const ParameterKey& key, const QString& value, const QVariant& loggedValue,
              QString* errorText = nullptr) const;
    // Where a read takes its value from: the sensor itself, or the driver's
    // cache (for a sensor behind an interface whose block reader keeps it).
    enum class ReadFrom { Sensor, DriverCache };

    // The sensor's current value, not the driver's cached one; value is left
    // alone unless the read succeeds.
    int read(const ParameterKey& key, QString* value, QString* errorText = nullptr) const;
    int read(const ParameterKey& key, QString* value, QString* errorText, ReadFrom from) const;

    static const QLoggingCategory& lcDefault();
    // For pages that write a line of their own after the call (also when
    // no sensor is open).
    static WriteLog noLog();

private:
    SensorSource m_sensor;
    const QLoggingCategory* m_category;
    WriteLog m_log;
};

}  // namespace SettingsKit
