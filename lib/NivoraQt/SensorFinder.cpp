#include "NivoraQt/SensorFinder.h"

#include "NivoraQt/NivoraQtLogging.h"
#include "NivoraQt/SensorCatalogue.h"
#include "NivoraQt/SensorGroups.h"
#include "NivoraQt/ShellRules.h"

#include <QMetaObject>
#include <QSet>
#include <QThread>

#include <cmath>

Q_LOGGING_CATEGORY(lcNivoraQtSensorFinder, "NivoraQt.SensorFinder")

namespace NivoraQt {

namespace {

// Types searched together with their companions (the same sensors reached
// over other interfaces or as other variants).
QList<SensorType> companionQueue(SensorType type)
{
    static const QMap<SensorType, QList<SensorType>> companions = {
        {40043, {40043, 20034}},
        {40, {40, 40034}},
        {50, {50, 80043}},
        {20043, {20043, 120043, 220043, 320043, 10034, 110034, 210034, 310034}},
        {30043, {30043, 30034}},
        {70043, {70043, 170034}},
        {80043, {80043, 50}},
        {90043, {90043, 190043, 290043, 390043, 490043, 590043, 690043, 50034, 60034, 70034, 80034}},
        {100043, {100043, 2100043, 1100043, 3100043}},
    };
    return companions.value(type);
}

bool sameValue(const SensorInfo& a, const SensorInfo& b, const char* key)
{
    return a.value(QLatin1String(key)) == b.value(QLatin1String(key));
}

}  // namespace

SensorFinder::SensorFinder(QObject* parent) : QObject(parent)
{
    registerMetaTypes();
    qRegisterMetaType<SensorFinder::Status>("NivoraQt::SensorFinder::Status");
    m_progressTimer.setInterval(250);
    connect(&m_progressTimer, &QTimer::timeout, this, &SensorFinder::pollProgress);
}

SensorFinder::~SensorFinder()
{
    if (status() != Ready) {
        blockSignals(true);
        stopSearch();
    }
    withdrawFromProgramLogger(&m_instance);
}

template <typename Change>
void SensorFinder::inFinderThread(Change&& change)
{
    if (QThread::currentThread() == thread())
        change();
    else
        QMetaObject::invokeMethod(this, std::forward<Change>(change), Qt::QueuedConnection);
}

void SensorFinder::setKnownSensors(const QList<SensorInfo>& sensors)
{
    inFinderThread([this, sensors] { m_knownSensors = sensors; });
}

void SensorFinder::setSimilarSensorTypes(const QList<SensorType>& types)
{
    inFinderThread([this, types] { m_similarTypes = types; });
}

void SensorFinder::setQuickScanRS485(bool on)
{
    inFinderThread([this, on] { m_quickScanRS485 = on; });
}

void SensorFinder::setForceScanUsedChannel(bool on)
{
    inFinderThread([this, on] { m_forceScanUsedChannel = on; });
}

void SensorFinder::setInterfaceScanEnabled(int mask, bool on)
{
    inFinderThread([this, mask, on] {
        if (on)
            m_interfaceScanFlags |= mask;
        else
            m_interfaceScanFlags &= ~mask;
    });
}

void SensorFinder::enableLogging(const QString& path)
{
    inFinderThread([this, path] {
        m_logFilePath = path;
        m_driverLogging = true;
    });
}

void SensorFinder::enableLogging()
{
    inFinderThread([this] { m_driverLogging = true; });
}

void SensorFinder::disableLogging()
{
    inFinderThread([this] { m_driverLogging = false; });
}

bool SensorFinder::isBusSensorType(SensorType type)
{
    static const QSet<SensorType> busTypes = {43, 70043, 20043, 120043, 220043, 320043, 40,
                                              50, 30043, 40043, 10043,  50043,  60043};
    return busTypes.contains(type);
}

void SensorFinder::setStatus(Status status)
{
    m_status = status;
    emit statusChanged(status);
}

int SensorFinder::countedSearches(const QList<SensorType>& types)
{
    QSet<int> bases;
    int count = 0;
    for (SensorType type : types) {
        const int base = baseType(type);
        if (type < 10000 || !bases.contains(base)) {
            ++count;
            bases.insert(base);
        }
    }
    return count;
}

void SensorFinder::startSearch(SensorType sensorType, QString searchedBaudrates, bool similarSearch)
{
    emit updateSensorFinderStatus(QStringLiteral("Sensor scan started..."));
    emit searchStarted();
    if (sensorType == 0) {
        emit searchFinished();
        return;
    }
    const QList<SensorType> queue = companionQueue(sensorType);
    m_foundSensors.clear();
    m_accumulatedProgress = 0.0;
    m_showDriverType = true;
    if (queue.isEmpty()) {
        m_typeQueue.clear();
        m_progressWeight = 1.0;
        startSearchInternal(sensorType, false, searchedBaudrates, similarSearch, true);
        return;
    }
    m_typeQueue = queue;
    m_deactivateSerialQueue = {false};
    m_baudrateQueue = QStringList{searchedBaudrates};
    m_similarSearchQueue = {similarSearch};
    m_showTypeQueue = {true};
    emit searchStarted();
    m_progressWeight = 1.0 / countedSearches(m_typeQueue);
    startNextSearch();
}

void SensorFinder::startSearch(QList<SensorType> sensorTypeList, QList<bool> deactivateSerialSearchList,
                               QStringList searchedBaudratesList, QList<bool> similarSearchList,
                               QList<bool> showSearchedTypeList, bool showNivoraQtType)
{
    m_typeQueue = sensorTypeList;
    m_deactivateSerialQueue = deactivateSerialSearchList;
    m_baudrateQueue = searchedBaudratesList;
    m_similarSearchQueue = similarSearchList;
    m_showTypeQueue = showSearchedTypeList;
    emit searchStarted();
    if (sensorTypeList.isEmpty()) {
        emit searchFinished();
        return;
    }
    m_showDriverType = showNivoraQtType;
    m_foundSensors.clear();
    m_accumulatedProgress = 0.0;
    const int counted = countedSearches(m_typeQueue);
    m_progressWeight = counted > 0 ? 1.0 / counted : 1.0;
    startNextSearch();
}

void SensorFinder::startGroupSearch(int group)
{
    QList<SensorType> types = sensorTypesOfGroup(group, true, true, false);
    // The separator between current and discontinued types is no search.
    types.removeAll(0);
    startSearch(types);
}

void SensorFinder::startNextSearch()
{
    while (!m_typeQueue.isEmpty()) {
        const SensorType type = m_typeQueue.takeFirst();
        const bool deactivate = m_deactivateSerialQueue.isEmpty() ? false : m_deactivateSerialQueue.takeFirst();
        const QString baudrates = m_baudrateQueue.isEmpty() ? QString() : m_baudrateQueue.takeFirst();
        const bool similar = m_similarSearchQueue.isEmpty() ? false : m_similarSearchQueue.takeFirst();
        const bool showType = m_showTypeQueue.isEmpty() ? true : m_showTypeQueue.takeFirst();
        if (type == 0)
            continue;
        startSearchInternal(type, deactivate, baudrates, similar, showType);
        return;
    }
    stopSearch();
}

void SensorFinder::startSearchInternal(SensorType sensorType, bool deactivateSerialSearch,
                                       const QString& searchedBaudrates, bool similarSearch, bool showSearchedType)
{
    if (sensorType == 0)
        return;
    m_instance.releaseInstance();
    m_currentType = sensorType;
    {
        SensorInstance fresh(sensorType, 0);
        m_instance.takeHandle(fresh);
    }
    setProgramLoggerInstance(&m_instance);

    const QString name = (m_typeQueue.isEmpty() || m_showDriverType) ? sensorTypeName(sensorType, false)
                                                                     : sensorTypeName(baseType(sensorType), false);
    qCInfo(lcNivoraQtSensorFinder).noquote() << "searching: " + name;
    m_progressTimer.start();

    if (!m_instance.hasHandle()) {
        emit updateSensorFinderStatus(QStringLiteral("Skipping device scan for:  %1 ...").arg(name));
        setStatus(Error);
        if (!m_typeQueue.isEmpty()) {
            // The next poll starts the next search.
            setStatus(Searching);
            return;
        }
        stopSearch();
        m_instance.disableLogging();
        emit searchFinished();
        return;
    }
    if (showSearchedType)
        emit updateSensorFinderStatus(QStringLiteral("Searching for device:  %1 ...").arg(name));
    if (m_driverLogging)
        m_instance.enableLogging(m_logFilePath, 0);
    else
        m_instance.disableLogging();

    m_similarSearch = similarSearch;
    const int base = m_instance.baseSensorType();
    const bool cardType = base == 10 || base == 22 || base == 36 || base == 52;
    const bool active = !deactivateSerialSearch;
    const int flags = m_interfaceScanFlags;
    const QVariantMap parameters = {
        {QStringLiteral("IP_SensorType"), base},
        {QStringLiteral("IP_FindSimilarSensors"), similarSearch},
        {QStringLiteral("IP_ForceScanUsedChannel"), m_forceScanUsedChannel},
        {QStringLiteral("IP_ScanHWTCPIP"), true},
        {QStringLiteral("IP_ScanHWRS232"), (flags & kScanRS232) != 0 && !cardType && active},
        {QStringLiteral("IP_ScanHWQJ8669_USB"), ((flags & kScanQJ8669USB) != 0 || base == 36) && active},
        {QStringLiteral("IP_ScanHWQJ8669"), ((flags & kScanQJ8669) != 0 || base == 10) && active},
        {QStringLiteral("IP_ScanHWQJ8662"), ((flags & kScanQJ8662) != 0 || base == 22) && active},
        {QStringLiteral("IP_ScanHWQJ8662_ETH"), ((flags & kScanQJ8662ETH) != 0 || base == 52) && active},
        {QStringLiteral("IP_ScanHWVoziviZ_IVE"), true},
        {QStringLiteral("IP_ScanHWUSBIO"), true},
        {QStringLiteral("IP_ScanHWWinUSB"), true},
        {QStringLiteral("IP_QuickScanRS485"), m_quickScanRS485.load()},
        {QStringLiteral("IP_Baudrates"), searchedBaudrates},
    };
    QString errorText;
    const ErrorCode result =
        m_instance.sendCommandSetParameters(QStringLiteral("Start_FindSensor"), parameters, &errorText);
    if (result == kNoError) {
        m_fetchedResults = 0;
        setStatus(Searching);
        return;
    }
    setStatus(Error);
    // The search did not start: say why and end it, so the page stops waiting.
    m_progressTimer.stop();
    emit updateSensorFinderStatus(QStringLiteral("Sensor scan for %1 failed: %2").arg(name, errorText));
    m_instance.disableLogging();
    emit searchFinished();
}

void SensorFinder::pollProgress()
{
    if (status() != Searching) {
        m_progressTimer.stop();
        return;
    }
    double progress = 0.0;
    if (m_instance.hasHandle()) {
        int found = 0;
        const ErrorCode result =
            m_instance.sendCommandWithParameters(QStringLiteral("Get_FindSensorProgress"), QVariantMap(),
                                                 {{QStringLiteral("IA_Progress"), QVariant::fromValue(&progress)},
                                                  {QStringLiteral("IA_Found"), QVariant::fromValue(&found)}});
        if (result == kNoError)
            updateResults(found);
        else
            progress = 0.0;
    } else if (m_typeQueue.isEmpty() || status() != Searching) {
        stopSearch();
    } else {
        startNextSearch();
    }
    const double whole = progress * m_progressWeight + m_accumulatedProgress;
    emit progressChanged(int(std::floor(whole + 0.5)));
    if (qFuzzyCompare(progress, 100.0)) {
        m_progressTimer.stop();
        if (!m_typeQueue.isEmpty()) {
            m_accumulatedProgress = whole;
            if (status() == Searching)
                startNextSearch();
        } else {
            stopSearch();
        }
    }
}

void SensorFinder::updateResults(int found)
{
    fetchResults(found);
    if (!m_instance.hasHandle())
        return;
    double progress = 0.0;
    int all = 0;
    if (m_instance.sendCommandWithParameters(QStringLiteral("Get_FindSensorProgress"), QVariantMap(),
                                             {{QStringLiteral("IA_Progress"), QVariant::fromValue(&progress)},
                                              {QStringLiteral("IA_Found"), QVariant::fromValue(&all)}}) != kNoError)
        progress = 0.0;
    if (progress >= 100.0) {
        // Results that came in since the first read of this tick are taken
        // while the queue still names the types they may be of.
        fetchResults(all);
        pruneQueue(m_currentType);
    }
}

void SensorFinder::fetchResults(int found)
{
    const int from = m_fetchedResults;
    if (found <= from)
        return;
    m_fetchedResults = found;
    for (int i = from; i < found; ++i) {
        QVariantMap answers;
        m_instance.sendCommandGetParameters(QStringLiteral("Get_FoundSensor"), {{QStringLiteral("IP_Index"), i}},
                                            &answers);
        answers.remove(QStringLiteral("SA_CompleteAnswer"));
        const SensorInfo info(answers, 0);
        qCInfo(lcNivoraQtSensorFinder).nospace() << "Nivora SensorFinder found sensor: " << info;
        const SensorType type = info.sensorType();
        const SensorType current = m_currentType;
        const bool accepted = type % 1000 == current || m_typeQueue.contains(type) || type == current ||
                              (type == 40 && current == 43) || (type == 43 && current == 50) ||
                              (m_similarSearch && (m_similarTypes.isEmpty() || m_similarTypes.contains(type)));
        if (!accepted) {
            qCInfo(lcNivoraQtSensorFinder).nospace() << "Sensor does not meet search criterias: " << info;
            continue;
        }
        QList<SensorInfo> parts = splitByAddress(info);
        for (int p = parts.size() - 1; p >= 0; --p)
            addScanResult(parts[p]);
    }
}

QList<SensorInfo> SensorFinder::splitByAddress(const SensorInfo& info)
{
    const QVariant addresses = info.value(QStringLiteral("SA_CurrentIPAddresses"));
    if (!addresses.isValid())
        return {info};
    const QStringList parts = addresses.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {info};
    QList<SensorInfo> out;
    for (QString part : parts) {
        const int slash = part.indexOf(QLatin1Char('/'));
        if (slash >= 0)
            part.truncate(slash);
        QVariantMap parameters = info.parameters();
        parameters.insert(QStringLiteral("IP_RemoteAddr"), part);
        parameters.insert(QStringLiteral("SA_IPAddress"), part);
        out.append(SensorInfo(parameters, 0));
    }
    return out;
}

bool SensorFinder::isDuplicate(const SensorInfo& a, const SensorInfo& b)
{
    if (a.sensorType() != b.sensorType() || !sameValue(a, b, "SA_SerialNumber"))
        return false;
    constexpr int kInterfaceGroup = 0x100;
    if ((sensorGroupsOfType(a.sensorType()) & kInterfaceGroup) &&
        (sensorGroupsOfType(b.sensorType()) & kInterfaceGroup)) {
        switch (a.sensorType()) {
        case 10:
        case 22:
            return sameValue(a, b, "IP_CardInstance");
        case 36:
            return sameValue(a, b, "IP_DeviceInstance");
        case 52:
            return sameValue(a, b, "IP_RemoteAddr");
        default:
            break;
        }
    }
    if (!sameValue(a, b, "IP_Interface"))
        return false;
    const QString interface = a.value(QStringLiteral("IP_Interface")).toString();
    if (interface == QLatin1String("TCP/IP"))
        return sameValue(a, b, "IP_RemoteAddr");
    if (interface == QLatin1String("RS232")) {
        if (baseType(a.sensorType()) == 43)
            return sameValue(a, b, "IP_Port") && sameValue(a, b, "IP_SensorAddress");
        return sameValue(a, b, "IP_Port");
    }
    if (interface == QLatin1String("QJ8662_ETH") || interface == QLatin1String("QJ8662") ||
        interface == QLatin1String("QJ8669") || interface == QLatin1String("QJ8669_USB"))
        return sameValue(a, b, "IP_ChannelNumber");
    if (interface == QLatin1String("WinUSB"))
        return sameValue(a, b, "IP_DeviceInstance");
    return false;
}

bool SensorFinder::addScanResult(SensorInfo& info)
{
    for (const QList<SensorInfo>* list : {&m_foundSensors, &m_knownSensors}) {
        for (const SensorInfo& known : *list) {
            if (isDuplicate(info, known)) {
                qCInfo(lcNivoraQtSensorFinder).nospace()
                    << "Removing duplicate or blacklisted sensor instance: " << info;
                return false;
            }
        }
    }
    if (info.value(QStringLiteral("IP_SensorType")).toInt() == 52 &&
        info.value(QStringLiteral("IP_Interface")).toString() == QLatin1String("TCP/IP")) {
        qCInfo(lcNivoraQtSensorFinder).nospace() << "Removing QJ8662_ETH entry reached over TCP/IP: " << info;
        return false;
    }
    const QVariant typeEntry = info.value(QStringLiteral("IP_SensorType"));
    if (info.value(QStringLiteral("IP_SensorTypeName"))
            .toString()
            .contains(QLatin1String("Unknown"), Qt::CaseInsensitive) &&
        typeEntry.isValid() && typeEntry.toInt() == 0) {
        qCInfo(lcNivoraQtSensorFinder).noquote().nospace()
            << "Found unknown sensor. Changing its sensor type to the current search type: "
            << sensorTypeName(m_currentType, false) << " (" << m_currentType << ")";
        info.setSensorType(m_currentType);
    }
    m_foundSensors.append(info);
    qCInfo(lcNivoraQtSensorFinder).nospace() << "Found sensor " << info;
    emit sensorFound(info);
    return true;
}

void SensorFinder::pruneQueue(SensorType finished)
{
    const int base = baseType(finished);
    QList<SensorType> types;
    QList<bool> deactivate;
    QStringList baudrates;
    QList<bool> similar;
    QList<bool> show;
    for (int i = 0; i < m_typeQueue.size(); ++i) {
        const SensorType type = m_typeQueue[i];
        if (type >= 10000 && baseType(type) == base)
            continue;
        types << type;
        if (i < m_deactivateSerialQueue.size())
            deactivate << m_deactivateSerialQueue[i];
        if (i < m_baudrateQueue.size())
            baudrates << m_baudrateQueue[i];
        if (i < m_similarSearchQueue.size())
            similar << m_similarSearchQueue[i];
        if (i < m_showTypeQueue.size())
            show << m_showTypeQueue[i];
    }
    m_typeQueue = types;
    m_deactivateSerialQueue = deactivate;
    m_baudrateQueue = baudrates;
    m_similarSearchQueue = similar;
    m_showTypeQueue = show;
}

void SensorFinder::stopSearch()
{
    if (status() == Searching) {
        setStatus(Ready);
        Status after = Error;
        if (m_instance.hasHandle()) {
            after = m_instance.sendCommandBool(QStringLiteral("Abort_FindSensor"), QString(), false) == kNoError
                        ? Ready
                        : Error;
        }
        setStatus(after);
        if (m_foundSensors.isEmpty())
            emit showNothingFoundMsg();
        emit updateSensorFinderStatus(QStringLiteral("Scan finished, devices found: %1").arg(m_foundSensors.size()));
    }
    m_instance.disableLogging();
    emit searchFinished();
    m_progressTimer.stop();
    m_fetchedResults = 0;
}

}  // namespace NivoraQt
