// Connecting and disconnecting the one active sensor: the opens with their
// two fallbacks, the pages built after a successful open, the close, the
// instance's errors, the direct connection from the command line or a
// control file, the finder's multi-sensor set-up and the logging switches.
#include "General/QtSorvex/QtSorvex.h"

#include "General/QtSorvex/PageRegistry.h"

#include "General/QtSorvex/QtSorvexForm.h"

#include "DAQ/sensordaqhandler.h"
#include "General/AppLogger.h"
#include "General/ConnectedSensorInfo.h"
#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"
#include "General/OverlayKombi.h"
#include "General/SensorViaQJ4618.h"
#include "General/SignalManager.h"
#include "General/StatusBar.h"
#include "General/UtilityHelper.h"
#include "General/WebsiteProvider.h"

#include "Lumbrin/xjqttitlebar.h"

#include "NivoraQt/SensorCatalogue.h"
#include "NivoraQt/SensorInstance.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QPainter>
#include <QSettings>
#include <QTimer>

namespace {

// Keys of the requests that wait for a pending driver call.
const char kDeferredConnect = 0;
const char kDeferredDisconnect = 0;

const char kQtSorvexKey[] = "QtSorvex";

// Values a log must not show (passwords and keys).
bool isHiddenParameter(const QString& name)
{
    return name.startsWith(QLatin1String("XP_")) || name.startsWith(QLatin1String("XA_"));
}

QString logFileDir()
{
    return QSettings().value(QStringLiteral("logFileDir")).toString();
}

}  // namespace

void QtSorvex::connectSensor(NivoraQt::SensorInfo sensorInfo, const QIcon* image)
{
    const QIcon picture = image ? *image : QIcon();
    const bool hasPicture = image != nullptr;
    auto again = [this, sensorInfo, picture, hasPicture]() {
        connectSensor(sensorInfo, hasPicture ? &picture : nullptr);
    };
    if (DriverCall::deferWhilePending(&kDeferredConnect, this, again))
        return;
    // A request that slipped in while the last connect let events through.
    if (m_connecting) {
        QTimer::singleShot(0, this, again);
        return;
    }
    runConnect(sensorInfo, image);
}

void QtSorvex::runConnect(const NivoraQt::SensorInfo& sensorInfo, const QIcon* image)
{
    m_connecting = true;
    m_overlays->showLoadingOverlay(QLatin1String(kQtSorvexKey), m_ui->centralwidget, tr("Start DataAcquisition"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    if (m_activeInstance || m_baseSensorType != -1)
        runCloseSensor(true);
    // The last attempt's failure is over with this one.
    StatusBar::instance()->withdrawStatusText(m_openFailureText);
    m_openFailureText.clear();

    ManagedSensorInstance* instance = m_sensorInstanceManager.findInstance(sensorInfo);
    if (!instance) {
        endConnect();
        return;
    }
    m_activeInstance = instance;
    NivoraQt::SensorInstance* sensor = instance->sensorInstance();
    AppLogger::instance().setSensorInstance(sensor);

    if (WebsiteProvider* provider = instance->getService<WebsiteProvider>())
        provider->stopService();
    m_baseSensorType = sensor->baseSensorType();

    if (m_baseSensorType == 34 && !m_qj4618Reader) {
        m_qj4618Reader = new SensorViaQJ4618(instance, this);
        connect(m_qj4618Reader, QOverload<QString, LogMessageType, bool, int>::of(&SensorViaQJ4618::statusTextChanged),
                StatusBar::instance(), &StatusBar::setStatusText);
    }

    const bool replay = sensor->sensorType() == NivoraQt::kProtocolFile;
    if (m_driverLogging && !replay) {
        const QString path = logFileDir() + QStringLiteral("/Sorvex_") +
                             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss.zzz")) +
                             QStringLiteral("_%[10].log");
        instance->setLogFilePath(path);
        instance->setLogSplitSize(100000);
        instance->enableLogging(true);
    }

    const NivoraQt::ErrorCode opened = openSensorInstance();
    // The error of a failed replay may have released the instance meanwhile.
    if (!m_activeInstance || (opened != NivoraQt::kNoError && !m_demoMode)) {
        if (!m_openFailureText.isEmpty())
            StatusBar::instance()->setStatusText(m_openFailureText, LogError, true, 0);
        StatusBar::instance()->showLogMessageDisplay();
        m_activeInstance = nullptr;
        // Nothing is connected: drops and new connects are welcome again.
        m_baseSensorType = -1;
        endConnect();
        return;
    }

    createMeasurementPage();
    if (SignalOutputStream* stream = instance->getService<SignalOutputStream>()) {
        stream->pendingCommands() = m_afterOpenCommands;
        stream->parameterMap() = m_connectionParameters;
        connect(stream, &SignalOutputStream::channelInfosChanged, this, &QtSorvex::onChannelInfosChanged,
                Qt::UniqueConnection);
        connect(stream, &SignalOutputStream::connectionLost, this, &QtSorvex::onConnectionLost, Qt::UniqueConnection);
        stream->startService();
    }
    const SorvexPages::MeasurementPageOps& measurement = SorvexPages::measurementPage();
    if (measurement.connectSharedSidebars)
        measurement.connectSharedSidebars(*this);
    connectMeasurementPage();
    setFinderActiveInstance(instance);

    loadSensorPages(instance->sensorInfo().value(QStringLiteral("SA_ControllerName")).toString());
    setTabTitlesOfPages();
    if (m_expertMode) {
        emit enableExpertMode(true);
        emit SignalManager::instance()->notifyExpertModeEnabled();
        loadExpertPages();
    }
    selectInitialPage();
    setTitlebarSensorImage(image);

    checkSensorWarnings();
    checkDataPort();
    emit checkScaleFactor();
    installEventFilters();
    endConnect();
}

void QtSorvex::endConnect()
{
    m_connectionParameters.clear();
    m_afterOpenCommands.clear();
    m_overlays->hideOverlay(OverlayKombi::LoadingType, QLatin1String(kQtSorvexKey), QString());
    QApplication::restoreOverrideCursor();
    m_connecting = false;
}

void QtSorvex::setTitlebarSensorImage(const QIcon* image)
{
    XJQtTitlebar* bar = m_ui->xjqtTitlebar;
    if (m_baseSensorType != NivoraQt::kMultiSensor && m_baseSensorType != NivoraQt::kProtocolFile) {
        if (image && !image->isNull())
            bar->setSensorImage(image->pixmap(100, 80));
        return;
    }
    // A group or a replay: the pictures of its sensors' types side by side.
    ConnectedSensorInfo* sidebar = nullptr;
    for (QWidget* shared : m_sharedWidgetManager.sharedWidgets()) {
        if ((sidebar = qobject_cast<ConnectedSensorInfo*>(shared)))
            break;
    }
    if (!sidebar)
        return;
    QList<int> types;
    const QVector<QVariantMap>& entries = sidebar->sensorParameters();
    for (int i = 0; i < entries.size() && types.size() < 10; ++i) {
        QVariant type = entries.at(i).value(QStringLiteral("IP_SensorType"));
        if (!type.isValid())
            type = entries.at(i).value(QStringLiteral("IP_SensorType#%1").arg(i + 1));
        if (type.isValid() && !types.contains(type.toInt()))
            types.append(type.toInt());
    }
    if (types.isEmpty())
        return;
    QPixmap composed(100 * types.size(), 80);
    composed.fill(Qt::transparent);
    QPainter painter(&composed);
    for (int i = 0; i < types.size(); ++i) {
        const QPixmap picture =
            NivoraQt::sensorPixmap(types.at(i)).scaled(100, 80, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawPixmap(100 * i, 0, picture);
    }
    painter.end();
    bar->setSensorImage(composed);
}

NivoraQt::ErrorCode QtSorvex::openSensorInstance()
{
    if (!m_activeInstance)
        return NivoraQt::kInstanceNotExist;
    NivoraQt::SensorInstance* sensor = m_activeInstance->sensorInstance();
    QVariantMap parameters = sensor->openParameters();
    if (!m_connectionParameters.isEmpty())
        parameters = m_connectionParameters;
    const bool replay = sensor->sensorType() == NivoraQt::kProtocolFile;
    QString errorText;
    auto open = [sensor, &parameters, &errorText]() {
        return DriverCall::run([&]() { return sensor->openSensor(parameters, &errorText); });
    };
    if (replay)
        return open();

    parameters.insert(QStringLiteral("IP_AutomaticMode"), 3);
    parameters.insert(QStringLiteral("CP_ThreadPriority"), 15);
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it) {
        qCInfo(lcQtSorvex).noquote() << "openParams.key" << it.key() << "openParams.value"
                                     << (isHiddenParameter(it.key()) ? QStringLiteral("***") : it.value().toString());
    }
    if (!parameters.contains(QStringLiteral("IP_RingBufferSize")))
        parameters.insert(QStringLiteral("IP_RingBufferSize"), 10000000);
    parameters.insert(QStringLiteral("CP_CheckMatchingSensor"), 0);
    parameters.insert(QStringLiteral("IP_ScaleErrorValues"), 3);

    NivoraQt::ErrorCode result = open();
    if (result != NivoraQt::kNoError) {
        parameters.insert(QStringLiteral("IP_AutomaticMode"), 1);
        parameters.insert(QStringLiteral("CP_CheckMatchingSensor"), 0);
        result = open();
    }
    if (result != NivoraQt::kNoError) {
        parameters.insert(QStringLiteral("IP_AutomaticMode"), 0);
        parameters.insert(QStringLiteral("CP_CheckMatchingSensor"), 0);
        parameters.insert(QStringLiteral("CP_LogSensorInformation"), 0);
        result = open();
    }
    if (result == NivoraQt::kNoError) {
        emit SignalManager::instance()->notifySensorConnected();
    } else {
        // Said first, where the status line shows it: what did not open, and
        // where; the driver's reason follows (the status log has it whole).
        const QString port = parameters.value(QStringLiteral("IP_Port")).toString();
        const QString address = parameters.value(QStringLiteral("IP_RemoteAddr")).toString();
        QString target = NivoraQt::sensorTypeName(sensor->sensorType(), false);
        if (!port.isEmpty())
            target += tr(" on port %1").arg(port);
        else if (!address.isEmpty())
            target += tr(" at %1").arg(address);
        m_openFailureText = tr("Opening failed") + QStringLiteral(":: ") + target +
                            (errorText.isEmpty() ? QString() : QStringLiteral(": ") + errorText);
    }
    return result;
}

void QtSorvex::closeSensor(bool release)
{
    if (DriverCall::deferWhilePending(&kDeferredDisconnect, this, [this, release]() { closeSensor(release); }))
        return;
    runCloseSensor(release);
}

void QtSorvex::runCloseSensor(bool release)
{
    m_overlays->clearOverlays();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ManagedSensorInstance* instance = m_activeInstance;
    if (instance)
        saveLastTab();

    setFinderActiveInstance(nullptr);
    removeSensorPages();
    delete m_qj4618Reader;
    m_qj4618Reader = nullptr;

    if (instance) {
        const int type = instance->sensorInfo().sensorType();
        if (type == NivoraQt::kProtocolFile || type == NivoraQt::kMultiSensor) {
            m_sensorInstanceManager.releaseInstance(instance);
        } else if (release) {
            instance->close();
            NivoraQt::SensorInstance* sensor = instance->sensorInstance();
            DriverCall::run([sensor]() { sensor->disableLogging(); });
            if (SignalOutputStream* stream = instance->getService<SignalOutputStream>())
                stream->resetChannelInfos();
        }
        m_activeInstance = nullptr;
    }

    m_baseSensorType = -1;
    m_channelInfos = ChannelInfos();
    m_ui->unitComboBox->show();
    m_unitSelectorVisible = true;
    StatusBar::instance()->setToolStatus(StatusBar::ToolStatusReady, true);
    QApplication::restoreOverrideCursor();
}

void QtSorvex::onSensorInstanceError(QString command, NivoraQt::ErrorCode errorCode, QString errorMessage)
{
    if (errorCode == NivoraQt::kProtocolFileError) {
        StatusBar::instance()->showLogMessageDisplay();
        m_baseSensorType = -1;
        if (ManagedSensorInstance* instance = m_activeInstance) {
            m_activeInstance = nullptr;
            // A connect under way still uses it; it goes once that is over.
            if (m_connecting)
                QTimer::singleShot(0, this, [this, instance]() { m_sensorInstanceManager.releaseInstance(instance); });
            else
                m_sensorInstanceManager.releaseInstance(instance);
        }
    }
    const QString text = command + QStringLiteral(":: ") + errorMessage;
    // A warning leaves the command's work done (often a page's own, whose
    // result is on display): it is told beside that result, not over it.
    if (errorCode == NivoraQt::kWarning || errorCode == NivoraQt::kSensorAnswerWarning)
        StatusBar::instance()->setStatusNote(text, LogWarning, 5000);
    else
        StatusBar::instance()->setStatusText(text, LogError, false, 5000);
}

void QtSorvex::connectFromCommandLine(const QStringList& arguments)
{
    QString sensorName;
    const NivoraQt::SensorType type =
        UtilityHelper::parseConnectionArguments(arguments, m_connectionParameters, m_afterOpenCommands, &sensorName);
    if (type != 0) {
        emit promoteConnectionParams(m_connectionParameters);
        emit promoteAfterOpenCommands(m_afterOpenCommands);
        const QVariantMap parameters = m_connectionParameters;
        QTimer::singleShot(500, this, [this, type, parameters]() { emit connectSensorDirectly(type, parameters); });
        return;
    }
    if (m_connectionParameters.isEmpty())
        return;
    m_connectionParameters.clear();
    m_afterOpenCommands.clear();
    // The name given, so that a typing error can be seen.
    StatusBar::instance()->setStatusText(tr("CLI:: Invalid sensor type name given on command line!") +
                                             QStringLiteral(" \"%1\"").arg(sensorName),
                                         LogError, false, 5000);
    StatusBar::instance()->showLogMessageDisplay();
}

void QtSorvex::onStartMultiSensorDAQ(QString connectParams, QString commands)
{
    UtilityHelper::parseCommandList(commands.split(QStringLiteral("S_Command="), Qt::SkipEmptyParts),
                                    m_afterOpenCommands);
    UtilityHelper::parseInterfaceParameters(connectParams, m_connectionParameters);
    emit promoteConnectionParams(m_connectionParameters);
    emit promoteAfterOpenCommands(m_afterOpenCommands);
    emit connectSensorDirectly(NivoraQt::kMultiSensor, m_connectionParameters);
}

void QtSorvex::buildMultiSensorCommand(QString connectParams, QString commands)
{
    Q_UNUSED(connectParams)
    Q_UNUSED(commands)
}

void QtSorvex::onEnableLogging(bool enabled)
{
    m_driverLogging = enabled;
    if (!enabled && m_activeInstance)
        m_activeInstance->enableLogging(false);
    setProgramLogFileEnabled(enabled);
}

void QtSorvex::setProgramLogFileEnabled(bool enabled)
{
    AppLogger& logger = AppLogger::instance();
    if (enabled) {
        logger.setFileName(logFileDir() + QDateTime::currentDateTime().toString(
                                              QStringLiteral("/'SorvexLogger_'yyyy-MM-dd_hh-mm-ss.zzz.log")));
    }
    logger.setEnabled(enabled);
}
