#include "Dialogs/WebInterfaceStarter/displaypluginwebinterfacestarter.h"

#include "Flankpanes/DAQControl/daqcontrol.h"
#include "General/ConnectedSensorInfo.h"
#include "General/DriverCall.h"
#include "General/SharedWidgetManager.h"
#include "General/SignalManager.h"
#include "General/StatusBar.h"
#include "General/WebsiteProvider.h"

#include "NivoraQt/SensorInstance.h"

#include "Surfane/Surfane.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const char kContext[] = "DisplayPluginWebInterfaceStarter";
const char kUseEmbeddedKey[] = "UseSurfane";
const int kWebsiteSetup = 512;
const int kMeasurementSetup = 2;
const uint kEscapeKey = 27;

QString tr(const char* text)
{
    return QCoreApplication::translate(kContext, text);
}

QString infoTextHtml()
{
    return tr("Open the sensor website within Sorvex.<br><br>Return to Sorvex by pressing the &quot;ESC&quot; "
              "button<br>or by closing the window.<br><br>");
}

// Sensors whose site may only be opened after the program let go of them.
bool needsDisconnectFirst(int baseType)
{
    switch (baseType) {
    case 15:  // KH0366
    case 18:  // RVM0126
    case 28:  // KH1466
    case 45:  // RVM09xx
    case 50:  // KH16xx with Ethernet
        return true;
    default:
        return false;
    }
}

}  // namespace

void Ui_DisplayPluginWebInterfaceStarter::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("DisplayPluginWebInterfaceStarter"));
    form->resize(365, 320);
    form->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    verticalLayout_2 = new QVBoxLayout(form);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    gridLayout = new QGridLayout();
    gridLayout->setObjectName(QStringLiteral("gridLayout"));

    infoText = new QLabel(form);
    infoText->setObjectName(QStringLiteral("infoText"));
    infoText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont font = infoText->font();
    font.setPointSize(10);
    infoText->setFont(font);
    infoText->setAlignment(Qt::AlignCenter);
    infoText->setTextFormat(Qt::RichText);
    gridLayout->addWidget(infoText, 0, 0, 1, 1);

    WebInterfaceStartBtn = new QPushButton(form);
    WebInterfaceStartBtn->setObjectName(QStringLiteral("WebInterfaceStartBtn"));
    WebInterfaceStartBtn->setFixedSize(60, 60);
    WebInterfaceStartBtn->setIconSize(QSize(60, 60));
    QIcon icon;
    const QString normal = QStringLiteral(":/icons/Config_QNV_60px.png");
    const QString marked = QStringLiteral(":/icons/Config_QNV_60px_m.png");
    const QString disabled = QStringLiteral(":/icons/Config_QNV_60px_d.png");
    const QString pressed = QStringLiteral(":/icons/Config_QNV_60px_p.png");
    icon.addFile(normal, QSize(), QIcon::Normal, QIcon::Off);
    icon.addFile(marked, QSize(), QIcon::Normal, QIcon::On);
    icon.addFile(marked, QSize(), QIcon::Disabled, QIcon::On);
    icon.addFile(marked, QSize(), QIcon::Active, QIcon::Off);
    icon.addFile(marked, QSize(), QIcon::Selected, QIcon::Off);
    icon.addFile(disabled, QSize(), QIcon::Disabled, QIcon::Off);
    icon.addFile(pressed, QSize(), QIcon::Active, QIcon::On);
    icon.addFile(pressed, QSize(), QIcon::Selected, QIcon::On);
    WebInterfaceStartBtn->setIcon(icon);
    gridLayout->addWidget(WebInterfaceStartBtn, 1, 0, 1, 1, Qt::AlignHCenter);

    verticalLayout_2->addLayout(gridLayout, 1);
    retranslateUi(form);
}

void Ui_DisplayPluginWebInterfaceStarter::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate(kContext, "Form"));
    infoText->setText(infoTextHtml());
    WebInterfaceStartBtn->setText(QString());
}

DisplayPluginWebInterfaceStarter::DisplayPluginWebInterfaceStarter(SharedWidgetManager* manager,
                                                                   NivoraQt::SensorInstance* sensorInstance,
                                                                   WebsiteProvider* websiteProvider, QWidget* parent)
    : SorvexPluginWidget(manager, parent), m_sensorInstance(sensorInstance), m_websiteProvider(websiteProvider)
{
    Q_INIT_RESOURCE(webinterfacestarter);
    m_browser = new Surfane(this);
    m_ui = new Ui_DisplayPluginWebInterfaceStarter;
    m_ui->setupUi(this);
    m_ui->infoText->hide();

    m_useEmbeddedBrowser = QSettings().value(QLatin1String(kUseEmbeddedKey), true).toBool();

    if (m_sensorInstance && m_websiteProvider) {
        m_disconnectFirst = needsDisconnectFirst(m_sensorInstance->baseSensorType());
        claimSidebars();
    }

    SignalManager* hub = SignalManager::instance();
    connect(m_ui->WebInterfaceStartBtn, &QPushButton::clicked, this,
            []() { emit SignalManager::instance()->requestOpenBrowser(QString()); });
    connect(hub, &SignalManager::requestOpenBrowser, this, &DisplayPluginWebInterfaceStarter::onRequestOpenBrowser);
    connect(hub, &SignalManager::requestCloseBrowser, this, &DisplayPluginWebInterfaceStarter::onRequestCloseBrowser,
            Qt::QueuedConnection);
    connect(hub, &SignalManager::notifyBrowserClosed, this, &DisplayPluginWebInterfaceStarter::onNotifyBrowserClosed);

    if (parent)
        parent->installEventFilter(this);

    m_browser->hide();
    connect(m_browser, &Surfane::notifySurfaneInitialized, this,
            &DisplayPluginWebInterfaceStarter::onNotifySurfaneInitialized);
    connect(m_browser, &Surfane::notifyNavigationCompleted, this, [this]() {
        if (m_browser->webSiteURL() == QLatin1String("about:blank")) {
            m_browser->resetWebSiteInfo();
            emit SignalManager::instance()->notifyBrowserClosed();
        }
    });
    connect(m_browser, &Surfane::notifyAcceleratorKeyPressed, this, [](uint key) {
        if (key == kEscapeKey)
            emit SignalManager::instance()->requestCloseBrowser();
    });
    connect(m_browser, &Surfane::errorText, this,
            [](const QString& text) { StatusBar::instance()->setStatusText(text, LogError, false, 5000); });

    if (m_useEmbeddedBrowser)
        m_browser->initializeSurfane();
}

DisplayPluginWebInterfaceStarter::~DisplayPluginWebInterfaceStarter()
{
    QSettings().setValue(QLatin1String(kUseEmbeddedKey), m_useEmbeddedBrowser);
    delete m_browser;
    m_browser = nullptr;
    delete m_ui;
}

QString DisplayPluginWebInterfaceStarter::title()
{
    return tr("Settings");
}

QString DisplayPluginWebInterfaceStarter::icon()
{
    return QStringLiteral(":icons/Tabbar_settings.svg");
}

void DisplayPluginWebInterfaceStarter::resume()
{
    // The browser counts as being created from its construction on; with the
    // setting off its creation never starts, and the button must stay usable
    // for the system browser.
    if (m_useEmbeddedBrowser && m_browser->isSurfaneCurrentlyInitializing()) {
        m_ui->WebInterfaceStartBtn->setEnabled(false);
        return;
    }
    if (isEmbeddedBrowserEnabled() && m_sensorInstance)
        m_ui->infoText->show();
}

void DisplayPluginWebInterfaceStarter::suspend()
{
    if (m_siteOpen && m_sensorInstance)
        closeBrowser();
}

void DisplayPluginWebInterfaceStarter::retranslate()
{
    m_ui->infoText->setText(infoTextHtml());
    m_ui->WebInterfaceStartBtn->setText(QString());
}

bool DisplayPluginWebInterfaceStarter::isEmbeddedBrowserEnabled() const
{
    return m_browser->isSurfaneInitialized() && m_useEmbeddedBrowser;
}

void DisplayPluginWebInterfaceStarter::setSensor(NivoraQt::SensorInstance* sensorInstance,
                                                 WebsiteProvider* websiteProvider, bool claim)
{
    if (!sensorInstance || !websiteProvider)
        return;
    m_sensorInstance = sensorInstance;
    m_websiteProvider = websiteProvider;
    m_disconnectFirst = needsDisconnectFirst(m_sensorInstance->baseSensorType());
    if (claim)
        claimSidebars();
}

void DisplayPluginWebInterfaceStarter::clearSensor()
{
    // A question the closed connection's overlays took along is not answered.
    restoreUnderOverlay();
    m_sensorInstance = nullptr;
    m_websiteProvider = nullptr;
    if (m_sharedWidgetManager)
        m_sharedWidgetManager->releasePage(this);
}

void DisplayPluginWebInterfaceStarter::claimSidebars()
{
    if (!m_sharedWidgetManager)
        return;
    m_sharedWidgetManager->findWidget<ConnectedSensorInfo>(this, QString(), nullptr);
    m_sharedWidgetManager->findWidget<DAQControl>(this, QString(), nullptr);
}

bool DisplayPluginWebInterfaceStarter::sensorIsOpen() const
{
    if (!m_sensorInstance)
        return false;
    NivoraQt::SensorInstance* instance = m_sensorInstance;
    return DriverCall::run([instance]() { return instance->isOpen(); });
}

void DisplayPluginWebInterfaceStarter::sendAutomaticSetup(int mode)
{
    NivoraQt::SensorInstance* instance = m_sensorInstance;
    DriverCall::run([instance, mode]() {
        instance->sendCommandInt(QStringLiteral("Automatic_Setup"), QStringLiteral("CP_AutomaticMode"), mode);
    });
}

bool DisplayPluginWebInterfaceStarter::chooseExternal() const
{
    return !isEmbeddedBrowserEnabled() || (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
}

void DisplayPluginWebInterfaceStarter::showOverlay(const QString& text, const QString& action,
                                                   const QString& cancelText, const QString& acceptText)
{
    // The question stands in the middle of the window, where the page's text
    // and button are; under the veil they would be drawn through it.
    for (QWidget* own : {static_cast<QWidget*>(m_ui->infoText), static_cast<QWidget*>(m_ui->WebInterfaceStartBtn)}) {
        if (!own->isHidden() && !m_hiddenUnderOverlay.contains(own)) {
            own->hide();
            m_hiddenUnderOverlay.append(own);
        }
    }
    emit showInfoWarningActionOverlay(QLatin1String(kContext), nullptr, false, text, action,
                                      static_cast<OverlayKombi::OverlayPriority>(4), cancelText, acceptText);
}

void DisplayPluginWebInterfaceStarter::onRequestOpenBrowser(QString address)
{
    if (!address.isEmpty())
        m_siteAddress = address;
    if (m_sensorInstance && m_disconnectFirst && sensorIsOpen()) {
        if (m_siteAddress.isEmpty() && m_websiteProvider)
            m_siteAddress = m_websiteProvider->url().toString();
        showOverlay(tr("Please disconnect from sensor, before opening the website."),
                    QStringLiteral("quitDaqAndOpenBrowser"), tr("Cancel"), tr("Disconnect"));
        return;
    }
    m_externalBrowserUsed = chooseExternal();
    openBrowser(m_externalBrowserUsed);
}

void DisplayPluginWebInterfaceStarter::openBrowserAfterConfirmation()
{
    m_externalBrowserUsed = chooseExternal();
    openBrowser(m_externalBrowserUsed);
}

void DisplayPluginWebInterfaceStarter::restoreUnderOverlay()
{
    for (QWidget* own : qAsConst(m_hiddenUnderOverlay))
        own->show();
    m_hiddenUnderOverlay.clear();
}

void DisplayPluginWebInterfaceStarter::onInfoWarningAccepted(QString key, QString additionalInfo)
{
    if (key != QLatin1String(kContext))
        return;
    restoreUnderOverlay();
    if (additionalInfo == QLatin1String("quitDaqAndOpenBrowser"))
        openBrowserAfterConfirmation();
    else if (additionalInfo == QLatin1String("closeBrowser"))
        closeBrowser();
}

void DisplayPluginWebInterfaceStarter::onInfoWarningCanceled(QString key, QString additionalInfo)
{
    if (key == QLatin1String(kContext))
        restoreUnderOverlay();
    SorvexPluginWidget::onInfoWarningCanceled(key, additionalInfo);
}

void DisplayPluginWebInterfaceStarter::stopAcquisition()
{
    if (!m_sharedWidgetManager)
        return;
    for (QWidget* shared : m_sharedWidgetManager->sharedWidgets()) {
        if (auto* daq = qobject_cast<DAQControl*>(shared)) {
            daq->startOrStopDAQ(false);
            return;
        }
    }
}

void DisplayPluginWebInterfaceStarter::openBrowser(bool external)
{
    if (m_stopDaqOnOpen)
        stopAcquisition();
    if (m_outputAutomatically && sensorIsOpen())
        sendAutomaticSetup(kWebsiteSetup);

    const bool embedded = isEmbeddedBrowserEnabled();
    if (!m_browser->isWebSiteAvailable()) {
        if (m_siteAddress.isEmpty() && m_websiteProvider) {
            m_websiteProvider->startService();
            if (!m_websiteProvider->isReady())
                m_websiteProvider->ensureReady();
            m_siteAddress = m_websiteProvider->url().toString();
        }
        if (m_siteAddress.isEmpty())
            return;
        if (!embedded || external) {
            QDesktopServices::openUrl(QUrl(m_siteAddress));
            showOverlay(tr("External browsers automatically communicate with the sensor and may affect the "
                           "measurement.<br><br>Please close all external sensor websites before executing "
                           "measurements with the Sorvex."),
                        QStringLiteral("closeBrowser"), QString(), tr("Confirm"));
        } else {
            m_browser->navigate(m_siteAddress);
        }
        m_siteOpen = true;
        emit SignalManager::instance()->notifyBrowserOpened();
    }
    if (embedded && !external) {
        m_ui->infoText->hide();
        m_ui->WebInterfaceStartBtn->hide();
        m_browser->show();
        QCoreApplication::processEvents();
    }
}

void DisplayPluginWebInterfaceStarter::closeBrowser()
{
    if (isEmbeddedBrowserEnabled()) {
        if (m_siteOpen) {
            m_browser->stop();
            m_browser->navigate(QStringLiteral("about:blank"));
        }
        return;
    }
    emit SignalManager::instance()->notifyBrowserClosed();
}

void DisplayPluginWebInterfaceStarter::onRequestCloseBrowser()
{
    closeBrowser();
}

void DisplayPluginWebInterfaceStarter::onNotifyBrowserClosed()
{
    if (!m_siteOpen)
        return;
    m_siteOpen = false;
    m_siteAddress.clear();
    m_browser->hide();
    m_ui->WebInterfaceStartBtn->show();
    if (isEmbeddedBrowserEnabled())
        m_ui->infoText->show();
    if (m_websiteProvider && m_websiteProvider->state() == SensorService::Running)
        m_websiteProvider->stopService();
    if (m_outputAutomatically && sensorIsOpen())
        sendAutomaticSetup(kMeasurementSetup);
}

void DisplayPluginWebInterfaceStarter::onNotifySurfaneInitialized()
{
    if (isEmbeddedBrowserEnabled()) {
        if (!m_browserInLayout) {
            m_ui->gridLayout->addWidget(m_browser, 0, 0, 2, 1);
            m_browserInLayout = true;
        }
        m_browser->setScriptEnabled(true);
        m_browser->setDefaultScriptDialogsEnabled(true);
        m_browser->setWebMessageEnabled(true);
        m_browser->setZoomControlEnabled(false);
        m_browser->setStatusBarEnabled(false);
        m_browser->setDefaultContextMenusEnabled(false);
        m_browser->setKeyMonitoring({kEscapeKey});
    }
    m_ui->WebInterfaceStartBtn->setEnabled(true);
    if (!m_sensorInstance) {
        const QStringList arguments = QCoreApplication::arguments();
        for (const QString& argument : arguments) {
            if (argument.startsWith(QLatin1String("/URL="), Qt::CaseInsensitive)) {
                emit SignalManager::instance()->requestOpenBrowser(argument.mid(5));
                break;
            }
        }
    }
    resume();
}

void DisplayPluginWebInterfaceStarter::setOutputAutomatically(bool on)
{
    if (isPageShown() && on != m_outputAutomatically && m_sensorInstance) {
        if (sensorIsOpen())
            sendAutomaticSetup(on ? kWebsiteSetup : kMeasurementSetup);
        if (on)
            m_browser->refresh();
    }
    m_outputAutomatically = on;
}

void DisplayPluginWebInterfaceStarter::stopDaqAtWebsiteOpen(bool on)
{
    m_stopDaqOnOpen = on;
}

bool DisplayPluginWebInterfaceStarter::eventFilter(QObject* watched, QEvent* event)
{
    if (isPageShown() && m_siteOpen && m_useEmbeddedBrowser) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            emit SignalManager::instance()->requestCloseBrowser();
            return true;
        }
        if (event->type() == QEvent::Close) {
            emit SignalManager::instance()->requestCloseBrowser();
            event->ignore();
            return true;
        }
    }
    return SorvexPluginWidget::eventFilter(watched, event);
}
