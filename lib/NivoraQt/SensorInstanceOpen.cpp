// Opening a SensorInstance: interface parameters, the driver's open, the
// information texts the sensor reported, the driver settings and the
// descriptions the pages and the acquisition need.
#include "NivoraQt/SensorInstance.h"

#include "Nivora.h"

namespace NivoraQt {

namespace {

// A missing count means one sensor. A value that is no number gives 0, and the loops over the
// sensors then do not run.
int openSensorCount(const QVariantMap& parameters)
{
    return parameters.value(QStringLiteral("IP_SensorCount"), 1).toInt();
}

// A parameter of this call goes before the kept one. The kept value is used only when the name is
// absent: an empty value given by the caller still wins.
QVariant openValue(const QVariantMap& parameters, const QVariantMap& kept, const QString& name)
{
    return parameters.value(name, kept.value(name));
}

}  // namespace

ErrorCode SensorInstance::openSensor(QString* errorText)
{
    return openSensor(QVariantMap(), errorText);
}

// Holds the instance's lock for the whole open. The command name is set first because recordError
// sends it along with the error text.
ErrorCode SensorInstance::openSensor(const QVariantMap& parameters, QString* errorText)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_lastCommand = QStringLiteral("Open_Sensor");
    return openSensorLocked(parameters, errorText);
}

// Reads one information text and files it under the sensor. The read is not silent, so a failure
// is recorded even without withText; the flag only decides whether the caller's errorText receives
// it. On failure the stored information stays as it is.
void SensorInstance::storeInformationParameter(const QString& name, int sensorNumber, QString* errorText, bool withText)
{
    QString text;
    if (getParameterString(name, &text, withText ? errorText : nullptr, false) == kNoError)
        storeInformationText(text, sensorNumber);
}

// Expects m_mutex to be held by the caller. The order matters: parameters before the driver's
// open, information texts before readSubSensors, which takes ports and controller names from them,
// and the driver settings before the fallback description, which copies the open parameters.
ErrorCode SensorInstance::openSensorLocked(const QVariantMap& parameters, QString* errorText)
{
    if (isProtocolFileType(m_sensorType))
        return readProtocolFile(parameters, errorText);

    ErrorCode result = setParameters(parameters, errorText);
    if (result != kNoError)
        return result;
    const QString logInformationKey = QStringLiteral("CP_LogSensorInformation");
    // The caller's own choice wins; without one the information is switched on, matching the
    // default of true with which the text is read further down.
    if (!parameters.contains(logInformationKey)) {
        result = SetParameterInt(m_handle, "CP_LogSensorInformation", 1);
        recordResult(result, nullptr);
        if (result != kNoError)
            return result;
    }

    // Cleared before the open, so a failed open leaves nothing of an earlier sensor and the
    // numbering starts again at 1.
    m_sensorInformations.clear();
    const QVariantMap kept = openParameters();
    // recordError reads m_openingPort and m_openingTarget to complete the text of a failed open,
    // so both are set before it. Port /dev/ttyUSB0 with rate 115200 gives "port /dev/ttyUSB0 at
    // 115200 Bd"; an address is named only when there is no port.
    m_openingPort = openValue(parameters, kept, QStringLiteral("IP_Port")).toString();
    const QVariant rate = openValue(parameters, kept, QStringLiteral("IP_Baudrate"));
    const QString address = openValue(parameters, kept, QStringLiteral("IP_RemoteAddr")).toString();
    if (!m_openingPort.isEmpty())
        m_openingTarget = QStringLiteral("port %1").arg(m_openingPort) +
                          (rate.isValid() ? QStringLiteral(" at %1 Bd").arg(rate.toInt())
                                          : QStringLiteral(" at the sensor's default rate"));
    else if (!address.isEmpty())
        m_openingTarget = QStringLiteral("address %1").arg(address);
    result = OpenSensor(m_handle);
    recordResult(result, errorText);
    // Emptied at once, or errors of later commands would name the port too.
    m_openingPort.clear();
    m_openingTarget.clear();
    const int sensorCount = openSensorCount(parameters);
    if (result != kNoError) {
        // One placeholder per expected sensor keeps the list as long as the sensor count: two
        // sensors give the maps ST_Empty = 1 and ST_Empty = 2.
        for (int k = 1; k <= sensorCount; ++k)
            storeSensorInformation({{QStringLiteral("ST_Empty"), k}}, k);
        return result;
    }

    const bool group = baseType(m_sensorType) == kMultiSensor;
    if (group) {
        for (int k = 1; k <= sensorCount; ++k)
            storeInformationParameter(QStringLiteral("SA_SensorInformation#S%1").arg(k), k, errorText, true);
    }
    // In a group this text merges into the first sensor's map, on top of its own #S1 text.
    if (parameters.value(logInformationKey, true).toBool())
        storeInformationParameter(QStringLiteral("SA_SensorInformation"), 1, errorText, true);

    // An automatic mode of 0 or less means the caller sets the sensor up
    // itself: its video signals are then of no interest yet.
    bool readVideo = true;
    const QString automaticKey = QStringLiteral("IP_AutomaticMode");
    if (parameters.contains(automaticKey)) {
        bool isNumber = false;
        const int mode = parameters.value(automaticKey).toInt(&isNumber);
        if (isNumber) {
            // A value that is no number skips this block and leaves readVideo true. Mode 3 reads
            // both setup texts, mode 2 only the sensor's, mode 0 none. Their failures do not reach
            // errorText.
            readVideo = mode > 0;
            if (group) {
                for (int k = 1; k <= sensorCount; ++k) {
                    if (mode & 1)
                        storeInformationParameter(QStringLiteral("SA_AutomaticSetupNivora#S%1").arg(k), k, nullptr,
                                                  false);
                    if (mode & 2)
                        storeInformationParameter(QStringLiteral("SA_AutomaticSetupSensor#S%1").arg(k), k, nullptr,
                                                  false);
                }
            }
            if (mode & 1)
                storeInformationParameter(QStringLiteral("SA_AutomaticSetupNivora"), 1, nullptr, false);
            if (mode & 2)
                storeInformationParameter(QStringLiteral("SA_AutomaticSetupSensor"), 1, nullptr, false);
        }
    }

    readDriverSettings();
    readSubSensors();
    // A controller that answers no identification (the HMQ8662) gives no
    // text: it keeps the program's own description and its link as the
    // driver has it, which a recording's header and the sidebar show.
    if (!group && m_sensorInformations.isEmpty() && !m_ownInformation.isEmpty()) {
        QVariantMap own = m_ownInformation;
        const QVariantMap kept = openParameters();
        // Inserted after the program's description, so the link values known from the driver
        // replace those of the same name.
        for (auto it = kept.constBegin(); it != kept.constEnd(); ++it)
            own.insert(it.key(), it.value());
        storeSensorInformation(own, 1);
    }

    // Failing here undoes the open: the sensor is closed again and the video error is returned,
    // whether or not closing succeeds.
    if (readVideo) {
        const ErrorCode video = readVideoCapabilities(errorText);
        if (video != kNoError) {
            // The video error's text stays for the caller unless closing fails too.
            QString closeText;
            const ErrorCode closed = CloseSensor(m_handle);
            recordResult(closed, &closeText);
            if (closed != kNoError && errorText)
                *errorText = closeText;
            return video;
        }
    }

    // Reached only with the sensor still open; the open counts as successful whatever these two
    // find.
    readErrorValueTexts();
    readStateDescriptions();
    return kNoError;
}

}  // namespace NivoraQt
