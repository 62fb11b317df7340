#include "General/SettingsKit/ParameterExchange.h"

#include "General/DriverCall.h"
#include "General/WidgetHelp.h"

#include <NivoraQt/SensorInstance.h>

#include <QVariantMap>

namespace SettingsKit {

ParameterKey ParameterKey::byId(int id)
{
    ParameterKey key;
    key.m_id = id;
    return key;
}

ParameterKey ParameterKey::byName(const QString& name)
{
    ParameterKey key;
    key.m_name = name;
    return key;
}

QString ParameterKey::text() const
{
    return isId() ? QString::number(m_id) : m_name;
}

namespace {

void addKey(QVariantMap& parameters, const ParameterKey& key)
{
    if (key.isId())
        parameters.insert(QStringLiteral("SP_ParameterID"), key.id());
    else
        parameters.insert(QStringLiteral("SP_ParameterName"), key.name());
}

}  // namespace

ParameterExchange::ParameterExchange(SensorSource sensor, const QLoggingCategory& category, WriteLog log)
    : m_sensor(std::move(sensor)), m_category(&category), m_log(std::move(log))
{
}

const QLoggingCategory& ParameterExchange::lcDefault()
{
    return lcConfiguration();
}

ParameterExchange::WriteLog ParameterExchange::noLog()
{
    return [](const ParameterKey&, const QVariant&, int, const QString&) {};
}

int ParameterExchange::write(const ParameterKey& key, const QString& value, QString* errorText) const
{
    return write(key, value, value, errorText);
}

int ParameterExchange::write(const ParameterKey& key, const QString& value, const QVariant& loggedValue,
                             QString* errorText) const
{
    NivoraQt::SensorInstance* instance = sensor();
    if (!instance)
        return -1;
    QVariantMap parameters;
    addKey(parameters, key);
    parameters.insert(QStringLiteral("SP_Value"), value);
    QString error;
    const int result = DriverCall::run([&]() {
        return int(instance->sendCommandSetParameters(QStringLiteral("Set_ConfigParameter"), parameters, &error));
    });
    if (m_log) {
        m_log(key, loggedValue, result, error);
    } else if (m_category->isInfoEnabled()) {
        QDebug line = QMessageLogger(QT_MESSAGELOG_FILE, QT_MESSAGELOG_LINE, QT_MESSAGELOG_FUNC).info(*m_category);
        line << "sendCommand(Set_ConfigParameter, SP_ParameterName=" << key.text() << ", SP_Value=";
        if (loggedValue.type() == QVariant::Int)
            line << loggedValue.toInt();
        else
            line << loggedValue.toString();
        line << ")->" << result;
    }
    if (errorText)
        *errorText = error;
    return result;
}

int ParameterExchange::read(const ParameterKey& key, QString* value, QString* errorText) const
{
    return read(key, value, errorText, ReadFrom::Sensor);
}

int ParameterExchange::read(const ParameterKey& key, QString* value, QString* errorText, ReadFrom from) const
{
    NivoraQt::SensorInstance* instance = sensor();
    if (!instance)
        return -1;
    QVariantMap parameters;
    addKey(parameters, key);
    if (from == ReadFrom::Sensor)
        parameters.insert(QStringLiteral("CP_UseCachedParameter"), 0);
    QString answer;
    const QVariantMap answers{{QStringLiteral("SA_Value"), QVariant::fromValue(&answer)}};
    const int result = DriverCall::run([&]() {
        return int(instance->sendCommandWithParameters(QStringLiteral("Get_ConfigParameter"), parameters, answers,
                                                       errorText, 1));
    });
    if (result == 0 && value)
        *value = answer;
    return result;
}

}  // namespace SettingsKit
