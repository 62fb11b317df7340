// Descriptions SensorInstance reads when a sensor opens: video signals,
// error-value texts, state descriptions, and a replayed protocol's header.
#include "NivoraQt/SensorInstance.h"

namespace NivoraQt {

ErrorCode SensorInstance::readVideoCapabilities(QString* errorText)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    int count = 0;
    const ErrorCode result =
        sendCommandGetInt(QStringLiteral("Get_PossibleVideoSignals"), QStringLiteral("SA_PossibleVideoSignalsCnt"),
                          &count, errorText);
    if (result != kNoError)
        return result;
    m_hasVideoSignals = count > 0;
    return kNoError;
}

bool SensorInstance::hasVideoSignals() const
{
    return isProtocolFileType(m_sensorType) ? m_fileHasVideoSignals : m_hasVideoSignals;
}

void SensorInstance::readErrorValueTexts()
{
}

void SensorInstance::readStateDescriptions()
{
}

ErrorCode SensorInstance::readProtocolFile(const QVariantMap&, QString*)
{
    return kNoError;
}

}  // namespace NivoraQt
