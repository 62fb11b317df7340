/*
 * Connects the widgets of the sensor search with a finder that works in a second thread. A search
 * request from the sidebar passes through prepareSearch() and then goes to the finder as a queued
 * call. The finder's signals come back queued to the GUI thread, where a found sensor becomes a
 * managed instance and an entry of the result list. m_abortRequested links the abort and stop
 * paths with the message for an empty search. Construction moves the objects into the thread
 * before it starts, and destruction takes the manager back before the thread quits.
 */
#include "Dialogs/SensorFinder/sensorfinderplugin.h"

#include "Dialogs/SensorFinder/finderresultwidget.h"
#include "Dialogs/SensorFinder/sensorfinderresults.h"

#include "Flankpanes/CsvLoadControl/csvloadcontrol.h"
#include "Flankpanes/SensorFinderControl/sensorfindercontrol.h"

#include "General/ConnectedSensorInfo.h"
#include "General/ManagedSensorInstance.h"
#include "General/SensorInstanceManager.h"
#include "General/SharedWidgetManager.h"
#include "General/SignalManager.h"
#include "General/StatusBar.h"

#include "NivoraQt/SensorCatalogue.h"
#include "NivoraQt/SensorFinder.h"

#include <QCoreApplication>
#include <QIcon>
#include <QMessageBox>

namespace {

QString pluginTr(const char* text)
{
    // The context is fixed here, so a translation file must hold these texts under exactly this
    // name.
    return QCoreApplication::translate("SensorFinderPlugin", text);
}

// Five seconds; onStatusText() passes it only with texts that announce the end of a scan.
constexpr int kScanFinishedShowMs = 5000;

}  // namespace

SensorFinderPlugin::SensorFinderPlugin(SensorInstanceManager* instanceManager, SharedWidgetManager* sharedWidgetManager,
                                       QWidget* parent)
    : SorvexPluginWidget(sharedWidgetManager, parent), m_instanceManager(instanceManager), m_searchThread(this)
{
    // Queued signals between the threads can carry the finder's own types only once these are
    // registered, so this comes before any connection.
    NivoraQt::registerMetaTypes();
    // Created without a parent, because the move into the search thread would otherwise be
    // refused; the destructor has to take care of the deletion.
    m_finder = new NivoraQt::SensorFinder();
    m_searchSidebar = new SensorFinderControl(m_finder.data());
    m_results = new SensorFinderResults();
    m_csvLoadSidebar = new CsvLoadControl();
    m_searchThread.setObjectName(QStringLiteral("SensorFinderSearch"));
    qRegisterMetaType<NivoraQt::SensorInfo>("SensorInfo");

    if (m_sharedWidgetManager)
        m_sensorInfoSidebar =
            m_sharedWidgetManager->connectedSensorInfo(this, NivoraQt::SensorInfo(), QVector<QVariantMap>());

    // From here on, slots of the finder reached by automatic connections run in the search thread,
    // and its signals reach this page through the GUI thread's event loop.
    m_finder->moveToThread(&m_searchThread);
    // A manager with a parent cannot change threads; it then serves the
    // search thread's release through a queued call.
    if (m_instanceManager && !m_instanceManager->parent()) {
        m_instanceManager->moveToThread(&m_searchThread);
        // Remembered because the destructor must bring back only a manager that was really moved
        // here.
        m_managerMoved = true;
    }
    connect(&m_searchThread, &QThread::finished, m_finder.data(), &QObject::deleteLater);
    m_searchThread.start(QThread::InheritPriority);

    connectWiring();

    if (m_sharedWidgetManager) {
        m_searchSidebar->setObjectName(QStringLiteral("SensorFinderControl"));
        m_csvLoadSidebar->setObjectName(QStringLiteral("CsvLoadControl"));
        m_sharedWidgetManager->adoptWidget(this, m_searchSidebar.data());
        m_sharedWidgetManager->adoptWidget(this, m_csvLoadSidebar.data());
    }
    // Starts in the state without a sensor: the information sidebar is cleared and the hidden list
    // is filled for the first time.
    setActiveSensorInstance(nullptr);
}

// The order matters: the manager can leave the search thread only while that thread's event loop
// still runs, and the finder may be deleted here only after the thread has ended. The manager is
// held by a plain pointer, so it has to outlive this page.
SensorFinderPlugin::~SensorFinderPlugin()
{
    // No stop request may wait for the search thread once it is gone.
    disconnect(SignalManager::instance(), nullptr, this, nullptr);
    if (m_managerMoved && m_instanceManager && m_searchThread.isRunning()) {
        QThread* gui = thread();
        SensorInstanceManager* manager = m_instanceManager;
        // An object can be pushed to another thread only from the thread it lives in, so the move
        // runs over there. The call blocks, so that quit() below cannot overtake it.
        QMetaObject::invokeMethod(
            manager, [manager, gui]() { manager->moveToThread(gui); }, Qt::BlockingQueuedConnection);
    }
    m_searchThread.quit();
    m_searchThread.wait();
    // The finished thread's deferred delete of the finder never ran there.
    delete m_finder.data();
    // A tracked pointer, so this does nothing if the window that showed the list has already
    // deleted it.
    delete m_results.data();
    // Handed to the shared-widget manager, which deletes them; without one
    // they are the page's.
    if (!m_sharedWidgetManager) {
        delete m_searchSidebar.data();
        delete m_csvLoadSidebar.data();
    }
}

void SensorFinderPlugin::connectWiring()
{
    SignalManager* hub = SignalManager::instance();
    NivoraQt::SensorFinder* finder = m_finder.data();
    // Connect, browser and stop requests stop the search before their other
    // receivers run.
    connect(
        hub, &SignalManager::requestSensorConnect, this, [this]() { stopFinderNow(); }, Qt::DirectConnection);
    connect(
        hub, &SignalManager::requestOpenBrowser, this, [this]() { stopFinderNow(); }, Qt::DirectConnection);
    connect(
        hub, &SignalManager::requestStopSensorFinderScan, this, [this]() { stopFinderNow(); }, Qt::DirectConnection);

    // The finder emits from the search thread, so these slots run queued in the GUI thread. They
    // may therefore touch widgets and the page's flags without a lock, and they see the signals in
    // the order of emission.
    connect(finder, &NivoraQt::SensorFinder::progressChanged, this, &SensorFinderPlugin::onProgressChanged);
    connect(finder, &NivoraQt::SensorFinder::searchFinished, this, &SensorFinderPlugin::onSearchFinished);
    connect(finder, &NivoraQt::SensorFinder::showNothingFoundMsg, this, &SensorFinderPlugin::onShowNothingFoundMsg);
    connect(finder, &NivoraQt::SensorFinder::updateSensorFinderStatus, this, &SensorFinderPlugin::onStatusText);
    if (m_instanceManager)
        connect(finder, &NivoraQt::SensorFinder::searchStarted, m_instanceManager,
                &SensorInstanceManager::releaseUnusedInstances);
    // Passes the start of a search on as a signal of the page, so that listeners need not know the
    // finder.
    connect(finder, &NivoraQt::SensorFinder::searchStarted, this, &SensorFinderPlugin::clearActiveInstance);
    connect(finder, &NivoraQt::SensorFinder::sensorFound, this, &SensorFinderPlugin::onSensorFound);

    SensorFinderControl* sidebar = m_searchSidebar.data();
    connect(sidebar, &SensorFinderControl::requestSearchSensor, this, &SensorFinderPlugin::onSearchSensor);
    connect(sidebar, &SensorFinderControl::requestSearchSensorList, this, &SensorFinderPlugin::onSearchSensorList);
    connect(sidebar, &SensorFinderControl::requestAbortSearch, this, &SensorFinderPlugin::onAbortSearch);
    connect(sidebar, &SensorFinderControl::connectDirectly, this, &SensorFinderPlugin::onAddDirectSensor);
    connect(sidebar, &SensorFinderControl::demoModeEnabled, this, &SensorFinderPlugin::demoModeEnabled);
    connect(this, &SensorFinderPlugin::activateDevMode, sidebar, &SensorFinderControl::onActivateDevMode);
    // Logging travels in a chain: sidebar, onEnableLogging(), the page's enableLogging signal, the
    // result list, and from there each entry.
    connect(sidebar, &SensorFinderControl::enableLog, this, &SensorFinderPlugin::onEnableLogging);
    connect(this, &SensorFinderPlugin::enableLogging, m_results.data(), &SensorFinderResults::enableLogging);
    connect(this, &SensorFinderPlugin::setLoggingCheckbox, sidebar, &SensorFinderControl::setLoggingCheckbox);
    // The sidebar's parameter and command fields have two sources: these signals of the page, and
    // the result list whenever its set of multi-sensor members changes.
    connect(this, &SensorFinderPlugin::onShowConnectionParams, sidebar, &SensorFinderControl::onShowConnectionParams);
    connect(this, &SensorFinderPlugin::onShowAfterOpenCommands, sidebar, &SensorFinderControl::onShowAfterOpenCommands);
    connect(m_results.data(), &SensorFinderResults::showConnectionParams, sidebar,
            &SensorFinderControl::onShowConnectionParams);
    connect(m_results.data(), &SensorFinderResults::showAfterOpenCommands, sidebar,
            &SensorFinderControl::onShowAfterOpenCommands);
    // The target is itself a signal of the result list, which relays the mode to its own slot that
    // stores it.
    connect(sidebar, &SensorFinderControl::supportSyncMode, m_results.data(), &SensorFinderResults::onSupportSyncMode);
    connect(sidebar, &SensorFinderControl::clearMultiSensorConfig, m_results.data(),
            &SensorFinderResults::ClearMultiSensorParams);
    connect(sidebar, &SensorFinderControl::startMultiSensorDAQ, this, &SensorFinderPlugin::startMultiSensorDAQ);
    // Replay shares the path of a direct connection, so a loaded recording is opened through the
    // same request as a sensor.
    connect(m_csvLoadSidebar.data(), &CsvLoadControl::connectDirectly, this, &SensorFinderPlugin::onAddDirectSensor);
    connect(m_csvLoadSidebar.data(), &CsvLoadControl::playSpeedChanged, this,
            &SensorFinderPlugin::forwardPlaySpeedChanged);
}

// Runs in whichever thread emitted the hub signal, because the connections are direct; hence the
// thread checks below. On return stopSearch() has been carried out, which the receivers that
// follow rely on.
void SensorFinderPlugin::stopFinderNow()
{
    NivoraQt::SensorFinder* finder = m_finder.data();
    // Without a running thread nobody would answer the blocking call below, and the caller would
    // hang.
    if (!finder || !m_searchThread.isRunning())
        return;
    // A search stopped for a connection, the browser or a configuration
    // change ends like an abort: no nothing-found box over what comes next.
    // The flag is the GUI thread's; from elsewhere it is set there before
    // the finder's queued messages arrive.
    if (finder->status() == NivoraQt::SensorFinder::Searching) {
        if (QThread::currentThread() == thread())
            m_abortRequested = true;
        else
            QMetaObject::invokeMethod(
                this, [this]() { m_abortRequested = true; }, Qt::QueuedConnection);
    }
    // Emitted in the search thread itself (a release closing a sensor), a
    // blocking call into that thread would wait for itself.
    if (QThread::currentThread() == finder->thread())
        finder->stopSearch();
    else
        QMetaObject::invokeMethod(
            finder, [finder]() { finder->stopSearch(); }, Qt::BlockingQueuedConnection);
}

// This and the getters below read tracked pointers, so they give null once the object has been
// deleted; callers have to check.
NivoraQt::SensorFinder* SensorFinderPlugin::finder() const
{
    return m_finder.data();
}

SensorFinderControl* SensorFinderPlugin::searchSidebar() const
{
    return m_searchSidebar.data();
}

SensorFinderResults* SensorFinderPlugin::resultList() const
{
    return m_results.data();
}

ConnectedSensorInfo* SensorFinderPlugin::connectedSensorSidebar() const
{
    return m_sensorInfoSidebar.data();
}

CsvLoadControl* SensorFinderPlugin::replaySidebar() const
{
    return m_csvLoadSidebar.data();
}

QString SensorFinderPlugin::title()
{
    return pluginTr("SensorFinder");
}

QWidget* SensorFinderPlugin::widget()
{
    // The page hands out the result list as its visible content, not itself.
    return m_results.data();
}

void SensorFinderPlugin::resume()
{
    SorvexPluginWidget::resume();
    // Rebuilt from nothing on each call, so repeated calls leave no duplicates and no entries from
    // the previous state.
    hiddenSidebars.clear();
    // The sidebar list holds what is shown: the search sidebars without a
    // connected sensor, the information sidebar with one.
    const bool connected = m_sensorInfoSidebar && !m_sensorInfoSidebar->sensorParameters().isEmpty();
    if (connected) {
        if (m_searchSidebar)
            hiddenSidebars << m_searchSidebar.data();
        if (m_csvLoadSidebar)
            hiddenSidebars << m_csvLoadSidebar.data();
    } else if (m_sensorInfoSidebar) {
        hiddenSidebars << m_sensorInfoSidebar.data();
    }
}

void SensorFinderPlugin::retranslate()
{
    if (m_results)
        m_results->retranslate();
}

// A sidebar not yet placed in the main window (no parent) is only marked:
// showing it would open a window of its own; the page's hidden list decides
// when the window shows it.
static void setSidebarShown(QWidget* sidebar, bool shown)
{
    if (!sidebar)
        return;
    if (!shown)
        sidebar->hide();
    else if (sidebar->parentWidget())
        sidebar->show();
}

// The information sidebar must be filled or cleared first, because resume() at the end judges from
// that sidebar's parameters whether a sensor is connected. With the steps swapped, the hidden list
// would describe the previous state.
void SensorFinderPlugin::setActiveSensorInstance(ManagedSensorInstance* instance)
{
    if (instance && m_sensorInfoSidebar)
        m_sensorInfoSidebar->setSensorInstance(instance);
    else if (m_sensorInfoSidebar)
        m_sensorInfoSidebar->clear();
    setSidebarShown(m_sensorInfoSidebar.data(), instance != nullptr);
    setSidebarShown(m_searchSidebar.data(), instance == nullptr);
    setSidebarShown(m_csvLoadSidebar.data(), instance == nullptr);
    resume();
}

// Must run in the GUI thread before the start is queued, since it deletes entry widgets. Entries
// taking part in a multi-sensor DAQ stay in the list, and their infos go to the finder as known
// sensors.
void SensorFinderPlugin::prepareSearch()
{
    if (m_results && m_finder)
        m_finder->setKnownSensors(m_results->clearResults());
    // A flag left over from an earlier abort would make onAbortSearch() ignore the next abort and
    // would suppress the nothing-found message of the new search.
    m_abortRequested = false;
    m_progress = 0;
}

void SensorFinderPlugin::onSearchSensor(NivoraQt::SensorType sensorType, QString searchedBaudrates, bool similarSearch)
{
    if (!m_finder)
        return;
    prepareSearch();
    NivoraQt::SensorFinder* finder = m_finder.data();
    // The slot returns before the search begins, so the lambda captures its arguments by value;
    // references would dangle by then.
    QMetaObject::invokeMethod(
        finder,
        [finder, sensorType, searchedBaudrates, similarSearch]() {
            finder->startSearch(sensorType, searchedBaudrates, similarSearch);
        },
        Qt::QueuedConnection);
}

void SensorFinderPlugin::onSearchSensorList(QList<NivoraQt::SensorType> sensorTypeList,
                                            QList<bool> deactivateSerialSearchList, QStringList searchedBaudratesList,
                                            QList<bool> similarSearchList, QList<bool> showSearchedTypeList)
{
    if (!m_finder)
        return;
    prepareSearch();
    NivoraQt::SensorFinder* finder = m_finder.data();
    // The same hand-over as for a single type, with the lists copied into the lambda.
    QMetaObject::invokeMethod(
        finder,
        [finder, sensorTypeList, deactivateSerialSearchList, searchedBaudratesList, similarSearchList,
         showSearchedTypeList]() {
            finder->startSearch(sensorTypeList, deactivateSerialSearchList, searchedBaudratesList, similarSearchList,
                                showSearchedTypeList);
        },
        Qt::QueuedConnection);
}

// Queued, not blocking, so the window keeps reacting while the finder winds down. The flag turns
// further requests into no-ops until onSearchFinished() or the next prepareSearch() clears it.
void SensorFinderPlugin::onAbortSearch()
{
    if (m_abortRequested || !m_finder)
        return;
    m_abortRequested = true;
    NivoraQt::SensorFinder* finder = m_finder.data();
    QMetaObject::invokeMethod(
        finder, [finder]() { finder->stopSearch(); }, Qt::QueuedConnection);
}

void SensorFinderPlugin::onProgressChanged(int progress)
{
    m_progress = progress;
    StatusBar::instance()->setProgressBarStatus(progress, true);
}

void SensorFinderPlugin::onStatusText(QString text)
{
    // The end of a scan is recognised by the wording alone, including its case. If the finder's
    // text changed or were translated, the status would get duration 0 like any other text.
    const bool finished = text.contains(QStringLiteral("Scan finished"), Qt::CaseSensitive);
    StatusBar::instance()->setStatusText(text, LogInfo, true, finished ? kScanFinishedShowMs : 0);
}

void SensorFinderPlugin::onSensorFound(NivoraQt::SensorInfo info)
{
    // Outside expert mode two kinds of hits are dropped: those of unknown type, and type 43 with
    // the controller name CAN_INTERFACE_SLAVE. A type 43 sensor with another controller name is
    // still listed.
    if (!m_expertMode) {
        if (info.value(QStringLiteral("IP_SensorTypeName")).toString() == QLatin1String("Unknown"))
            return;
        if (info.sensorType() == 43 &&
            info.value(QStringLiteral("SA_ControllerName")).toString() == QLatin1String("CAN_INTERFACE_SLAVE"))
            return;
    }
    if (!m_instanceManager || !m_results)
        return;
    // Without an instance no entry is made, so each listed result has a managed instance behind
    // it.
    if (ManagedSensorInstance* instance = m_instanceManager->getOrCreateInstance(info))
        m_results->addResult(instance);
}

void SensorFinderPlugin::onSearchFinished()
{
    m_abortRequested = false;
    // The page keeps 100 until the next search resets it, while the status bar gets -1 and is
    // switched off.
    m_progress = 100;
    StatusBar::instance()->setProgressBarStatus(-1, false);
}

void SensorFinderPlugin::onShowNothingFoundMsg()
{
    // Only a message that arrives before onSearchFinished() is held back, because that slot clears
    // the flag.
    if (m_abortRequested)
        return;
    // The entries sit deep inside the scroll area, which the recursive child search covers.
    // Entries kept from an earlier search count too: one kept multi-sensor entry is enough for the
    // "(more)" wording.
    const int entries = m_results ? m_results->findChildren<FinderResultWidget*>().size() : 0;
    QMessageBox box(QMessageBox::Warning, QString(), QString(), QMessageBox::Ok, this,
                    Qt::Dialog | Qt::WindowTitleHint);
    box.setObjectName(QStringLiteral("SensorFinderNothingFound"));
    if (entries == 0) {
        box.setWindowTitle(pluginTr("No sensor found"));
        box.setText(pluginTr("Search for sensor was not able to find matching sensors.\r\n\r\n"
                             "- Please check sensor cabling and power supply.\r\n"
                             "- Please check drivers installed.\r\n"
                             "- Please check \"Scan Options\".\r\n"
                             "- Please disable \"Quick scan RS485\" setting for ZK-Bus sensors.\r\n"));
    } else {
        box.setWindowTitle(pluginTr("No (more) sensors found"));
        box.setText(pluginTr("Search for sensor was not able to find (more) matching sensors.\r\n\r\n"
                             "- Please check sensor cabling and power supply.\r\n"
                             "- Please check drivers installed.\r\n"
                             "- Please check \"Scan Options\".\r\n"
                             "- Please disable \"Quick scan RS485\" setting for ZK-Bus sensors.\r\n"));
    }
    box.setWindowModality(Qt::NonModal);
    // Returns only when the box is closed. Its inner event loop goes on delivering queued finder
    // signals, so other slots of this page can run in the meantime.
    box.exec();
}

// The instance is requested before the signal goes out, so it can already exist when the receivers
// look for it. The emission also reaches stopFinderNow(), which ends a running search.
void SensorFinderPlugin::onAddDirectSensor(NivoraQt::SensorInfo resultInfo)
{
    if (m_instanceManager)
        m_instanceManager->getOrCreateInstance(resultInfo);
    const QIcon icon(NivoraQt::sensorPixmap(resultInfo.sensorType()));
    // The icon lives on this function's stack, so receivers may use the pointer only during the
    // emission and must copy the icon to keep it.
    emit SignalManager::instance()->requestSensorConnect(resultInfo, &icon);
}

void SensorFinderPlugin::connectViaCLI(NivoraQt::SensorType sensorType, QVariantMap directConParams)
{
    if (m_searchSidebar)
        m_searchSidebar->connectViaCommandLine(sensorType, directConParams);
}

void SensorFinderPlugin::onEnableLogging(bool enable)
{
    m_loggingEnabled = enable;
    emit enableLogging(enable);
}

void SensorFinderPlugin::onEnableExpertMode(bool enable)
{
    // Read when a sensor arrives, so switching it on does not bring back hits that were dropped
    // earlier; that takes another search.
    m_expertMode = enable;
    if (m_searchSidebar)
        m_searchSidebar->onEnableExpertMode(enable);
}
