// The main window itself: construction and tear-down, its settings, the
// window title, the about dialog, the embedded browser's effect on the
// window and the close request.
#include "General/QtSorvex/QtSorvex.h"

#include "General/QtSorvex/PageRegistry.h"
#include "General/QtSorvex/QtSorvexForm.h"

#include "Colophon/colophon.h"
#include "DAQ/sensordaqhandler.h"
#include "General/AppLogger.h"
#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"
#include "General/OverlayKombi.h"
#include "General/SensorViaQJ4618.h"
#include "General/SignalManager.h"
#include "General/SorvexPluginWidget.h"
#include "General/StatusBar.h"

#include "Lumbrin/xjqtcollapsiblewidget.h"
#include "Lumbrin/xjqttitlebar.h"

#include "NivoraQt/SensorCatalogue.h"
#include "NivoraQt/SensorInfo.h"
#include "NivoraQt/SensorInstance.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLayout>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcQtSorvex, "Sorvex.QtSorvex")

static void initQtSorvexResources()
{
    Q_INIT_RESOURCE(qtsorvex);
}

namespace {

const char kWindowTitle[] = "Sorvex ";
constexpr int kMinimumWindowWidth = 900;
constexpr int kMinimumWindowHeight = 650;
// A close request that arrives during a driver call waits for it.
const char kDeferredClose = 0;

struct UnitEntry {
    const char* text;
    const char* toolTip;
};
const UnitEntry kUnitEntries[] = {
    {"auto", "Selects unit automatically"}, {"m", "m: meter"},    {"mm", "mm: millimeter"},
    {"\xc2\xb5m", "\xc2\xb5m: micrometer"}, {"in", "in: inches"}, {"mil", "mil: milli inches"},
};

}  // namespace

const char* const QtSorvex::kVersion = "2.2.0.3918";

QtSorvex::QtSorvex(QWidget* parent) : QMainWindow(parent), m_ui(new Ui_QtSorvex)
{
    initQtSorvexResources();
    qRegisterMetaType<NivoraQt::ErrorCode>("ErrorCode");
    qRegisterMetaType<ChannelInfos>("ChannelInfos");

    m_ui->setupUi(this);
    // Smaller, the sidebar column leaves the plot no room and the big value
    // is cut.
    setMinimumSize(kMinimumWindowWidth, kMinimumWindowHeight);
    setWindowIcon(QIcon(QStringLiteral(":/icons/Sorvex.ico")));
    AppLogger::install();
    m_ui->statusBarLayout->addWidget(StatusBar::instance());

    {
        QSettings settings;
        if (!settings.contains(QStringLiteral("logFileDir"))) {
            const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
            settings.setValue(QStringLiteral("logFileDir"), appData + QStringLiteral("/SorvexLogs"));
        }
        QDir().mkpath(settings.value(QStringLiteral("logFileDir")).toString());
    }

    setWindowTitle(QLatin1String(kWindowTitle) + QLatin1String(kVersion));

    SignalManager* hub = SignalManager::instance();
    connect(m_ui->btnInfo, &QToolButton::clicked, this, &QtSorvex::showColophon);
    connect(m_ui->xjqtTitlebar, &XJQtTitlebar::currentTabChanged, this, &QtSorvex::onCurrentTabChanged);
    connect(hub, &SignalManager::notifySensorErrorOccurred, this, &QtSorvex::onSensorInstanceError);
    connect(hub, &SignalManager::requestSensorDisconnect, this, &QtSorvex::onTryQuitDaq);
    installEventFilter(this);

    m_overlays.reset(new OverlayKombi(m_ui->centralwidget, OverlayKombi::AllTypes));
    connect(m_overlays.get(), &OverlayKombi::infoWarningAccepted, this, &QtSorvex::onInfoWarningAccepted);
    connect(m_overlays.get(), &OverlayKombi::infoWarningCanceled, this, &QtSorvex::onInfoWarningCanceled);

    createFinderPage();

    connect(hub, &SignalManager::requestSensorConnect, this, &QtSorvex::connectSensor);

    buildLanguageList();
    fillUnitSelector();
    loadSettings();

    adjustSidebarWidth();
    installEventFilters();

    NivoraQt::setLogSourceText(QLatin1String(kWindowTitle) + QStringLiteral(" (Rev. ") + QLatin1String(kVersion) +
                               QLatin1Char(')'));

    createWebInterfaceStarter();

    connect(hub, &SignalManager::notifyBrowserOpened, this, &QtSorvex::onNotifyBrowserOpened);
    connect(hub, &SignalManager::notifyBrowserMaximized, this, &QtSorvex::onNotifyBrowserOpened);
    connect(hub, &SignalManager::notifyBrowserClosed, this, &QtSorvex::onNotifyBrowserClosed);
    connect(hub, &SignalManager::notifyBrowserMinimized, this, &QtSorvex::onNotifyBrowserClosed);
    setAcceptDrops(true);
}

QtSorvex::~QtSorvex()
{
    saveSettings();
    // A window torn down with a sensor still connected (no close event)
    // takes its pages down first: they use the instance and the sidebars.
    if (m_activeInstance || m_pages.size() > 1)
        runCloseSensor(true);
    m_overlays->clearOverlays();
    if (m_webInterfaceStarter) {
        SorvexPluginWidget* starter = m_webInterfaceStarter;
        m_webInterfaceStarter = nullptr;
        m_sharedWidgetManager.releasePage(starter);
        delete starter;
    }
    StatusBar::destroyInstance();
    AppLogger::restore();
    delete m_qj4618Reader;
    m_qj4618Reader = nullptr;
    m_overlays.reset();
    m_pages.clear();
    if (m_finderPage)
        m_sharedWidgetManager.releasePage(m_finderPage);
    m_finderPage = nullptr;
    m_finderPageOwner.reset();
    m_ui.reset();
}

XJQtTitlebar* QtSorvex::titlebar() const
{
    return m_ui->xjqtTitlebar;
}

QComboBox* QtSorvex::unitSelector() const
{
    return m_ui->unitComboBox;
}

QWidget* QtSorvex::pageArea() const
{
    return m_ui->widgetOverlay;
}

QWidget* QtSorvex::sidebarContent() const
{
    return m_ui->sideBarScrollArea;
}

int QtSorvex::unitCodeOfIndex(int index)
{
    return index >= 0 && index <= 5 ? index - 1 : -1;
}

int QtSorvex::unitIndexOfCode(int code)
{
    return code >= -1 && code <= 4 ? code + 1 : -1;
}

int QtSorvex::unitCode() const
{
    return unitCodeOfIndex(m_ui->unitComboBox->currentIndex());
}

void QtSorvex::fillUnitSelector()
{
    QComboBox* units = m_ui->unitComboBox;
    units->clear();
    for (const UnitEntry& entry : kUnitEntries) {
        units->addItem(QString::fromUtf8(entry.text));
        units->setItemData(units->count() - 1, QString::fromUtf8(entry.toolTip), Qt::ToolTipRole);
    }
    // The form's 50 pixels, or what the longest entry needs in this style.
    units->setMaximumWidth(qMax(50, units->sizeHint().width()));
}

void QtSorvex::loadSettings()
{
    QSettings settings;
    if (settings.contains(QStringLiteral("geometry"))) {
        restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray());
    } else if (QScreen* shown = screen()) {
        // First start: room for the sidebars, the plot and every column of
        // the channel table, within the screen.
        const QRect room = shown->availableGeometry();
        resize(qMin(1520, room.width()), qMin(900, room.height()));
    }
    if (settings.contains(QStringLiteral("windowState")))
        restoreState(settings.value(QStringLiteral("windowState")).toByteArray(), 0);
    m_replaySpeed = settings.value(QStringLiteral("replaySpeed"), 0).toInt();
    m_ui->unitComboBox->setCurrentIndex(settings.value(QStringLiteral("distanceUnit"), 0).toInt());
    m_languageCode = settings.value(QStringLiteral("lang"), QLocale::system().name()).toString();
    languageChanged(QLocale(m_languageCode));
}

void QtSorvex::saveSettings()
{
    QSettings settings;
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    settings.setValue(QStringLiteral("windowState"), saveState(0));
    settings.setValue(QStringLiteral("distanceUnit"), m_ui->unitComboBox->currentIndex());
    settings.setValue(QStringLiteral("lang"), m_languageCode);
}

void QtSorvex::forwardLoggingCheckbox(bool check)
{
    emit setLoggingCheckbox(check);
}

void QtSorvex::setTitlebarStatus(bool disabled)
{
    // No tab can be chosen while a recording is written.
    m_ui->xjqtTitlebar->setDisabled(disabled);
    if (disabled)
        StatusBar::instance()->setToolStatus(StatusBar::ToolStatusProtocol);
    else
        StatusBar::instance()->unsetToolStatus(StatusBar::ToolStatusProtocol);
}

void QtSorvex::onNotifyBrowserOpened()
{
    const SorvexPages::WebStarterOps& ops = SorvexPages::webStarter();
    if (!m_webInterfaceStarter || !ops.isEmbeddedBrowserEnabled || !ops.usesExternalBrowser ||
        !ops.isEmbeddedBrowserEnabled(m_webInterfaceStarter) || ops.usesExternalBrowser(m_webInterfaceStarter))
        return;
    m_ui->xjqtTitlebar->hide();
    m_ui->groupBoxFlankpanes->hide();
    m_ui->unitComboBox->hide();
    SorvexPluginWidget* current = m_pages.value(m_currentPageIndex, nullptr);
    if (current != m_webInterfaceStarter) {
        if (current)
            hideAndSuspendPluginWidget(current);
        resumeAndShowPluginWidget(m_webInterfaceStarter);
    }
    if (m_activeInstance && !windowTitle().contains(QLatin1String(" - "))) {
        setWindowTitle(windowTitle() + QStringLiteral(" - Website of ") +
                       NivoraQt::sensorTypeName(m_baseSensorType, false));
    }
}

void QtSorvex::onNotifyBrowserClosed()
{
    const SorvexPages::WebStarterOps& ops = SorvexPages::webStarter();
    if (!m_webInterfaceStarter || !ops.isEmbeddedBrowserEnabled || !ops.usesExternalBrowser ||
        !ops.isEmbeddedBrowserEnabled(m_webInterfaceStarter) || ops.usesExternalBrowser(m_webInterfaceStarter))
        return;
    m_ui->xjqtTitlebar->show();
    m_ui->groupBoxFlankpanes->show();
    if (m_unitSelectorVisible)
        m_ui->unitComboBox->show();
    SorvexPluginWidget* current = m_pages.value(m_currentPageIndex, nullptr);
    if (current != m_webInterfaceStarter) {
        hideAndSuspendPluginWidget(m_webInterfaceStarter);
        if (current)
            resumeAndShowPluginWidget(current);
    }
    const QString title = windowTitle();
    const int cut = title.indexOf(QLatin1String(" - "));
    if (cut >= 0)
        setWindowTitle(title.left(cut));
}

QString QtSorvex::aboutVersionText(const QString& driverVersion)
{
    const int bracket = driverVersion.indexOf(QLatin1Char('('));
    // The driver's text up to the blank before its build details.
    const QString version = bracket < 0 ? driverVersion : driverVersion.left(qMax(0, bracket - 1));
    return QStringLiteral("Sorvex (Rev.: ") + QLatin1String(QtSorvex::kVersion) + QStringLiteral(")\nNivora (Rev.: ") +
           version + QLatin1Char(')');
}

void QtSorvex::showColophon()
{
    Colophon about(this);
    about.setPixmap(QPixmap(QStringLiteral(":/icons/splash.png")));
    about.setVersion(aboutVersionText(NivoraQt::SensorInstance::dllVersion()));
    about.setLicenseUrl(QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + QStringLiteral("/license.html")));
    if (about.layout())
        about.layout()->setSizeConstraint(QLayout::SetFixedSize);
    about.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint);
    about.exec();
}

void QtSorvex::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
}

void QtSorvex::resizeEvent(QResizeEvent* event)
{
    emit changeWindowSizeSignal();
    QMainWindow::resizeEvent(event);
}

void QtSorvex::closeEvent(QCloseEvent* event)
{
    if (DriverCall::deferWhilePending(&kDeferredClose, this, [this]() { close(); })) {
        event->ignore();
        return;
    }
    if (onTryQuitDaq(QStringLiteral("quitApp")))
        event->accept();
    else
        event->ignore();
}
