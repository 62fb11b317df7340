/*
 * Fills and drives one result entry from a copy of the sensor's parameters, choosing the offered
 * actions by sensor type, interface and search protocol. The constructor builds the form, copies
 * the parameters, wires the buttons and then fills the name, the picture, the parameter rows and
 * the raw table. Requests to open a sensor or a web page leave through the shared SignalManager,
 * while the web service is started and stopped here through the instance's WebsiteProvider.
 * Connected state and expert mode arrive from outside and adjust the buttons. The constructor
 * accepts a null managed instance; such an entry has no web button.
 */
#include "Dialogs/SensorFinder/finderresultwidget.h"

#include "Dialogs/SensorFinder/setipconfigdialog.h"
#include "Dialogs/SensorFinder/setserialconfigdialog.h"

#include "General/ControllerNamedSensors.h"
#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"
#include "General/SignalManager.h"
#include "General/UtilityHelper.h"
#include "General/WebsiteProvider.h"

#include "NivoraQt/InterfaceTable.h"
#include "NivoraQt/SensorCatalogue.h"
#include "NivoraQt/SensorInstance.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCommandLinkButton>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHostAddress>
#include <QLabel>
#include <QLayoutItem>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>

// Stands outside the unnamed namespace because Q_INIT_RESOURCE cannot be used inside a namespace.
static void initFinderResultResources()
{
    Q_INIT_RESOURCE(sensorfinder);
}

namespace {

constexpr int kBlinkIntervalMs = 2000;

// Uses the same translation context as the form, so a text set both here and there, such as "Add
// to multi-sensor mode", has one translation.
QString entryTr(const char* text)
{
    return QCoreApplication::translate("FinderResultWidget", text);
}

// False for a missing key (invalid QVariant) and for text that is no integer, such as "abc" or an
// empty string. On failure the output keeps its old value, so callers must test the result before
// they use the number.
bool isNumber(const QVariant& value, int* number = nullptr)
{
    if (!value.isValid())
        return false;
    bool ok = false;
    const int n = value.toInt(&ok);
    if (ok && number)
        *number = n;
    return ok;
}

// A link to the sensor's web interface, only for an IP literal; any other
// text (as a device may report it) is shown escaped, without link.
QString addressLink(const QString& address, bool ipv6)
{
    QHostAddress host;
    QString bare = address.trimmed();
    // An address reported in square brackets loses them here because QHostAddress parses only the
    // bare literal; the link gets them back below.
    if (bare.startsWith(QLatin1Char('[')) && bare.endsWith(QLatin1Char(']')))
        bare = bare.mid(1, bare.size() - 2);
    if (bare.isEmpty() || !host.setAddress(bare))
        return address.toHtmlEscaped();
    // The link is built from the parsed address, not from the reported text. An IPv6 literal needs
    // brackets in a URL, since its colons would otherwise read as a port separator. The single
    // arg() call replaces both %1 marks, the target and the visible text.
    QString shown = host.toString();
    if (ipv6 || host.protocol() == QAbstractSocket::IPv6Protocol)
        shown = QLatin1Char('[') + shown + QLatin1Char(']');
    return QStringLiteral("<a href=\"http://%1\">%1</a>").arg(shown.toHtmlEscaped());
}

}  // namespace

// The order matters: the form must exist before any m_ui member is used, and m_info must be set
// before canOpenForDaq() and the choices below read it. With a null instance m_info stays
// default-constructed.
FinderResultWidget::FinderResultWidget(ManagedSensorInstance* managedInstance, QWidget* parent)
    : QFrame(parent), m_ui(new Ui_FinderResultWidget), m_managedInstance(managedInstance)
{
    initFinderResultResources();
    m_ui->setupUi(this);
    if (m_managedInstance)
        m_info = m_managedInstance->sensorInfo();
    // Device-supplied names never render as markup.
    m_ui->labelName->setTextFormat(Qt::PlainText);

    m_ui->baudRateInfoLabel->hide();
    const bool canOpen = canOpenForDaq();
    m_ui->cbAddToMultiDAQ->setVisible(canOpen);
    m_ui->cbAddToMultiDAQ->setEnabled(canOpen);
    m_ui->gbRawParams->hide();
    m_ui->stackParams->setCurrentIndex(0);
    // The form leaves this group box without a layout. The grid must exist before
    // fillRawParameters() runs at the end, since that also fills the parameter rows.
    m_parameterGrid = new QGridLayout(m_ui->gbParameters);

    // Three cases follow: no provider hides the web button, a provider that is not ready shows the
    // baud rate hint and disables the button, and a ready one enables it and connects the click.
    // Only a tunneled provider reports opening and closing, so only then are those signals
    // connected.
    WebsiteProvider* provider = m_managedInstance ? m_managedInstance->getService<WebsiteProvider>() : nullptr;
    if (auto* tunnel = qobject_cast<TunneledWebsiteProvider*>(provider)) {
        connect(tunnel, &TunneledWebsiteProvider::forwardTunnelClosed, this, &FinderResultWidget::onTunnelClosed);
        connect(tunnel, &TunneledWebsiteProvider::forwardTunnelOpened, this, &FinderResultWidget::onTunnelOpened);
        connect(this, &FinderResultWidget::enableLogging, tunnel, &TunneledWebsiteProvider::enableLogging);
    }
    if (!provider) {
        m_ui->btnOpenWebPage->hide();
    } else if (!provider->isReady()) {
        m_ui->baudRateInfoLabel->show();
        m_ui->btnOpenWebPage->setEnabled(false);
    } else {
        // Outside the excluded interfaces and type, the hint depends on the baud rate: 115200 is
        // below 900000 and shows it, 921600 hides it. A missing rate converts to 0 and shows it as
        // well.
        const int index = m_info.value(QStringLiteral("IP_InterfaceIdx")).toInt();
        if (index != 3 && index != 7 && m_info.sensorType() != 52)
            m_ui->baudRateInfoLabel->setVisible(m_info.value(QStringLiteral("IP_Baudrate")).toInt() < 900000);
        m_ui->btnOpenWebPage->setEnabled(true);
        connect(m_ui->btnOpenWebPage, &QCommandLinkButton::clicked, this, &FinderResultWidget::onWebButtonClicked);
        connect(SignalManager::instance(), &SignalManager::notifyBrowserClosed, this,
                &FinderResultWidget::onBrowserClosed);
    }

    m_ui->labelInterface->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse |
                                                  Qt::LinksAccessibleByKeyboard);
    // The label only reports the activated link; opening it goes through the same SignalManager
    // request as the web button.
    connect(m_ui->labelInterface, &QLabel::linkActivated, SignalManager::instance(),
            [](const QString& link) { emit SignalManager::instance()->requestOpenBrowser(link); });

    const int iface = m_info.sensorInterface();
    const int type = m_info.sensorType();
    const QString protocol = m_info.value(QStringLiteral("IP_SearchProtocol")).toString();
    // Interface 4 offers IP configuration unless the sensor was found by ENET/IP; on other
    // interfaces only type 52 does. Type 52 and interface 4 are in turn excluded from the serial
    // button, so the two buttons never appear together.
    const bool ipButton = (iface == 4 && protocol != QLatin1String("ENET/IP")) || (iface != 4 && type == 52);
    m_ui->btnIpConfig->setVisible(ipButton);
    const bool serialButton =
        iface != 4 && iface != 16 && type != 52 &&
        UtilityHelper::supportsSerialConfiguration(type, m_info.value(QStringLiteral("SA_Softwareversion")).toString());
    m_ui->configureSerial->setVisible(serialButton);
    m_ui->checkBoxBlinkLED->setVisible(protocol == QLatin1String("PNET/DCP"));

    connect(m_ui->btnIpConfig, &QCommandLinkButton::clicked, this, [this]() { runConfiguration(false); });
    connect(m_ui->configureSerial, &QCommandLinkButton::clicked, this, [this]() { runConfiguration(true); });
    connect(m_ui->btnShowAllParams, &QToolButton::toggled, this, &FinderResultWidget::onShowAllParamsToggled);
    // The signals reach each entry, not just one. Passing this as the context object ends the
    // connection with the entry, so the lambda cannot run on a deleted widget.
    connect(SignalManager::instance(), &SignalManager::notifyExpertModeEnabled, this, [this]() {
        m_expertMode = true;
        updateBinaryModeHint();
    });
    connect(SignalManager::instance(), &SignalManager::notifyExpertModeDisabled, this, [this]() {
        m_expertMode = false;
        updateBinaryModeHint();
    });

    m_localAdapterDescription = m_info.value(QStringLiteral("SA_LocalAdapterDescription")).toString();
    m_localPhysicalAddress = m_info.value(QStringLiteral("SA_LocalPhysicalAddress")).toString();
    m_macAddress = m_info.value(QStringLiteral("SA_MacAddress")).toString();
    m_blinkTimer.setInterval(kBlinkIntervalMs);
    DriverCall::connectTimer(&m_blinkTimer, this, [this]() { sendProfinetSignal(); });
    // The first signal goes out at once, because the timer fires only after its first full
    // interval of 2000 ms. Unchecking stops the repetition and sends nothing.
    connect(m_ui->checkBoxBlinkLED, &QCheckBox::stateChanged, this, [this](int state) {
        if (state == Qt::Checked) {
            sendProfinetSignal();
            m_blinkTimer.start();
        } else {
            m_blinkTimer.stop();
        }
    });

    // The picture stays visible for a sensor that cannot be opened, but with its signals blocked a
    // click on it never reaches requestOpen().
    if (!canOpenForDaq()) {
        m_ui->labelImage->blockSignals(true);
        m_ui->btnShowDaq->hide();
    }
    connect(m_ui->btnShowDaq, &QCommandLinkButton::clicked, this, &FinderResultWidget::requestOpen);
    connect(m_ui->labelImage, &QPushButton::clicked, this, &FinderResultWidget::requestOpen);

    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    // Despite its name this also sets the name, the interface text, the picture and the short
    // parameter rows.
    fillRawParameters();
    // Kept because onTunnelOpened() replaces the icon and onTunnelClosed() has to put this one
    // back.
    m_webButtonIcon = m_ui->btnOpenWebPage->icon();
    connect(m_ui->cbAddToMultiDAQ, &QCheckBox::toggled, this, &FinderResultWidget::onAddToMultiDAQToggled);
}

FinderResultWidget::~FinderResultWidget() = default;

bool FinderResultWidget::isInMultiSensorDAQ() const
{
    return m_managedInstance && m_managedInstance->isInMultiSensorDAQ();
}

// The reason is shown as the tool tip only while the box is disabled; when enabled, the standard
// text replaces it and the argument is ignored.
void FinderResultWidget::setAddToMultiSensorEnabled(bool enabled, const QString& reason)
{
    m_ui->cbAddToMultiDAQ->setEnabled(enabled);
    m_ui->cbAddToMultiDAQ->setToolTip(
        enabled ? entryTr("Several sensors at the same interface board can be acquired simultaneously") : reason);
}

// Goes through the button instead of calling requestOpen(): click() does nothing on a disabled
// button, so the block set by updateBinaryModeHint() also holds for this path.
void FinderResultWidget::openForDaq()
{
    m_ui->btnShowDaq->click();
}

// Hands out the address of a member, so the icon pointer is valid only as long as this entry
// exists.
void FinderResultWidget::requestOpen()
{
    emit SignalManager::instance()->requestSensorConnect(m_info, &m_sensorIcon);
}

// Decides from m_info alone, so the answer stays the same for the life of the entry. The listed
// types are refused outright, the later tests refuse a type only for certain versions, interfaces
// or search protocols, and every other type is accepted.
bool FinderResultWidget::canOpenForDaq() const
{
    const int type = m_info.sensorType();
    switch (type) {
    case 10:
    case 22:
    case 31:
    case 10031:
    case 36:
    case 52:
    case 74:
    case 75:
        return false;
    default:
        break;
    }
    // The version is compared as a number: "1.061" is refused and "1.062" accepted. A missing or
    // non-numeric version converts to 0 and is refused too.
    if (type == 56 && m_info.value(QStringLiteral("SA_Softwareversion")).toDouble() < 1.062)
        return false;
    if (type == 48 && m_info.sensorInterface() == 16)
        return false;
    const QString protocol = m_info.value(QStringLiteral("IP_SearchProtocol")).toString();
    if (type == 33 && (protocol == QLatin1String("ENET/IP") || protocol == QLatin1String("PNET/DCP")))
        return false;
    return true;
}

// Runs on each timer tick and once when the box is checked. Without a sensor instance it returns
// quietly, while the timer keeps running.
void FinderResultWidget::sendProfinetSignal()
{
    if (!m_managedInstance || !m_managedInstance->sensorInstance())
        return;
    const QVariantMap parameters{{QStringLiteral("IP_LocalAdapterDescription"), m_localAdapterDescription},
                                 {QStringLiteral("IP_LocalPhysicalAddress"), m_localPhysicalAddress},
                                 {QStringLiteral("IP_MACAddress"), m_macAddress}};
    NivoraQt::SensorInstance* sensor = m_managedInstance->sensorInstance();
    // The lambda captures the parameter map by value, so the command does not depend on the local
    // variable; the sensor is captured as a plain pointer and must outlive the call.
    DriverCall::run([sensor, parameters]() {
        return sensor->sendCommandSetParameters(QStringLiteral("Exec_PNET_Control_Signal"), parameters, nullptr);
    });
}

// Applies only to base type 53 on interface 1; for all others the button is left as it is. There,
// either the reported binary mode or expert mode is enough to enable it. Has to run again after
// each change of m_expertMode and after retranslateUi(), which resets the tool tip.
void FinderResultWidget::updateBinaryModeHint()
{
    if (!m_managedInstance || !m_managedInstance->sensorInstance())
        return;
    if (m_managedInstance->sensorInstance()->baseSensorType() != 53 || m_info.sensorInterface() != 1)
        return;
    const bool allowed = m_info.value(QStringLiteral("IA_BinaryMode")).toBool() || m_expertMode;
    m_ui->btnShowDaq->setEnabled(allowed);
    m_ui->btnShowDaq->setToolTip(allowed ? entryTr("Opens the found sensor for DAQ")
                                         : entryTr("Please activate binary data output for this interface, in "
                                                   "order to enable data acqusition."));
}

// Works as a toggle on the service state. While the service runs, a click only asks for the
// browser to be closed, and stopping the service is left to onBrowserClosed(). Otherwise the
// service is started and its address opened.
void FinderResultWidget::onWebButtonClicked()
{
    WebsiteProvider* provider = m_managedInstance ? m_managedInstance->getService<WebsiteProvider>() : nullptr;
    if (!provider)
        return;
    if (provider->state() == SensorService::Running) {
        setCursor(Qt::BusyCursor);
        m_ui->btnOpenWebPage->setEnabled(false);
        // Lets Qt paint the busy cursor and the disabled button before the request is handled.
        // Other pending events are processed here as well, so slots may run in between.
        QCoreApplication::processEvents();
        emit SignalManager::instance()->requestCloseBrowser();
        return;
    }
    // A tunnel first requests that the sensor be disconnected, before the service starts. The busy
    // cursor lasts until onTunnelOpened() or onTunnelClosed() resets it.
    if (qobject_cast<TunneledWebsiteProvider*>(provider)) {
        setCursor(Qt::BusyCursor);
        emit SignalManager::instance()->requestSensorDisconnect(QStringLiteral("quitDaq"));
    }
    // The URL is read last, after the start and, if the provider is still not ready, after
    // ensureReady().
    provider->startService();
    if (!provider->isReady())
        provider->ensureReady();
    emit SignalManager::instance()->requestOpenBrowser(provider->url().toString());
}

// The notification is shared by the entries, so the state test makes only an entry whose service
// is running react. For a tunnel, the busy cursor and the disabled button set here are undone by
// onTunnelClosed().
void FinderResultWidget::onBrowserClosed()
{
    WebsiteProvider* provider = m_managedInstance ? m_managedInstance->getService<WebsiteProvider>() : nullptr;
    if (!provider || provider->state() != SensorService::Running)
        return;
    setCursor(Qt::BusyCursor);
    m_ui->btnOpenWebPage->setEnabled(false);
    QCoreApplication::processEvents();
    provider->stopService();
}

// From here on the button closes the tunnel; its click handler tells the two roles apart by the
// provider's state, not by this text.
void FinderResultWidget::onTunnelOpened()
{
    setCursor(Qt::ArrowCursor);
    m_ui->btnOpenWebPage->setIcon(QIcon(QStringLiteral(":icons/sorvex_cancel.svg")));
    m_ui->btnOpenWebPage->setText(entryTr("$CloseTunnel$"));
}

// Restores the button 50 ms later. m_connected is read when the timer fires, not when the tunnel
// closes, so a sensor connected in between keeps the button disabled. With this as context, the
// call is dropped if the entry is deleted first.
void FinderResultWidget::onTunnelClosed()
{
    QTimer::singleShot(50, this, [this]() {
        m_ui->btnOpenWebPage->setIcon(m_webButtonIcon);
        m_ui->btnOpenWebPage->setText(entryTr("$OpenWebPage$"));
        setCursor(Qt::ArrowCursor);
        if (!m_connected)
            m_ui->btnOpenWebPage->setEnabled(true);
    });
}

// Does nothing more if the configuration reports no change. After a change the sensor first leaves
// the multi-sensor group, and only then is the change announced; unchecking runs
// onAddToMultiDAQToggled(), but only if the box was checked. m_info is not refreshed here and
// keeps the values from construction.
void FinderResultWidget::runConfiguration(bool serial)
{
    const NivoraQt::SensorInfo info(m_info.parameters(), 0);
    const bool changed =
        serial ? setSerialConfiguration(m_managedInstance, info) : setIpConfiguration(m_managedInstance, info);
    if (!changed)
        return;
    m_ui->cbAddToMultiDAQ->setChecked(false);
    emit SignalManager::instance()->notifyFinderResultWidgetInterfaceParamsChanged();
}

// Index 0 is the page with the short rows and index 1 the raw table; the indexes follow the order
// in which the form adds the pages.
void FinderResultWidget::onShowAllParamsToggled(bool checked)
{
    m_ui->gbRawParams->setVisible(checked);
    m_ui->stackParams->setCurrentIndex(checked ? 1 : 0);
}

// retranslateUi() comes first because it resets texts that depend on state, such as the tool tip
// of the open button and the multi-sensor label; the calls after it put these back. The parameter
// rows are rebuilt because their labels are created with translated text. The raw table is left
// alone.
void FinderResultWidget::retranslate()
{
    m_ui->retranslateUi(this);
    updateBinaryModeHint();
    updateNameAndInterface();
    updateAddToMultiSensorText(m_ui->cbAddToMultiDAQ->isChecked());
    clearParameterGrid();
    fillParameterRows();
}

// Selected indexes come in no guaranteed order, so they are sorted by row, then column. With two
// columns and whole-row selection, even positions are names and odd ones values: rows A/1 and B/2
// give "A=1 B=2 ", including the trailing space.
QString FinderResultWidget::selectedRawText() const
{
    if (!m_rawTable)
        return QString();
    QModelIndexList indexes = m_rawTable->selectionModel()->selectedIndexes();
    std::sort(indexes.begin(), indexes.end(), [](const QModelIndex& a, const QModelIndex& b) {
        return a.row() != b.row() ? a.row() < b.row() : a.column() < b.column();
    });
    QString text;
    for (int i = 0; i < indexes.size(); ++i)
        text += indexes.at(i).data().toString() + (i % 2 == 0 ? QStringLiteral("=") : QStringLiteral(" "));
    return text;
}

// An empty selection leaves the clipboard untouched.
void FinderResultWidget::copyRawSelection()
{
    const QString text = selectedRawText();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

// Called once, from the constructor; a second call would create another table and try to add a
// second layout to the group box.
void FinderResultWidget::fillRawParameters()
{
    auto* rawLayout = new QGridLayout(m_ui->gbRawParams);
    m_rawTable = new QTableWidget(0, 2, this);
    m_rawTable->setObjectName(QStringLiteral("rawTable"));
    rawLayout->addWidget(m_rawTable);
    m_rawTable->horizontalHeader()->hide();
    m_rawTable->verticalHeader()->hide();
    m_rawTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rawTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rawTable->setSortingEnabled(false);
    m_rawTable->setFocusPolicy(Qt::NoFocus);
    m_rawTable->setShowGrid(false);
    for (QHeaderView* header : {m_rawTable->horizontalHeader(), m_rawTable->verticalHeader()}) {
        header->setSectionsClickable(false);
        header->setSectionsMovable(false);
        header->setHighlightSections(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
    }
    auto* copy = new QAction(entryTr("$Copy$"), m_rawTable);
    copy->setShortcut(QKeySequence::Copy);
    m_rawTable->addAction(copy);
    connect(copy, &QAction::triggered, this, &FinderResultWidget::copyRawSelection);
    m_rawTable->setContextMenuPolicy(Qt::CustomContextMenu);
    // The table reports the position in viewport coordinates, so it is mapped from the viewport
    // and not from the table. The menu lives only for this call; the action belongs to the table
    // and survives it.
    connect(m_rawTable, &QTableWidget::customContextMenuRequested, this, [this, copy](const QPoint& pos) {
        QMenu menu(m_rawTable);
        menu.addAction(copy);
        menu.exec(m_rawTable->viewport()->mapToGlobal(pos));
    });

    const QVariantMap parameters = m_info.parameters();
    const int rowHeight = fontMetrics().height() + 2;
    // QVariantMap iterates in key order, so the rows come out sorted by name although sorting is
    // switched off in the table. SA_Rest is left out.
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it) {
        if (it.key() == QLatin1String("SA_Rest"))
            continue;
        const int row = m_rawTable->rowCount();
        m_rawTable->insertRow(row);
        auto* name = new QTableWidgetItem(it.key());
        auto* value = new QTableWidgetItem(it.value().toString());
        name->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        value->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_rawTable->setItem(row, 0, name);
        m_rawTable->setItem(row, 1, value);
        m_rawTable->setRowHeight(row, rowHeight);
    }

    updateNameAndInterface();
    m_sensorIcon = QIcon(NivoraQt::sensorPixmap(m_info.sensorType()));
    // Must follow updateNameAndInterface(), which has set the bare name because no style sheet was
    // present yet. From now on the style sheet marks the entry as unknown, and later calls of that
    // method add the prefix themselves, so it appears exactly once.
    if (m_info.value(QStringLiteral("IP_SensorTypeName")).toString() == QLatin1String("Unknown")) {
        m_ui->labelName->setStyleSheet(QStringLiteral("color: #ff0000"));
        m_ui->labelName->setText(QStringLiteral("Unknown @") + m_ui->labelName->text());
        m_ui->labelImage->setStyleSheet(QStringLiteral("border: 5px solid #ff0000;"));
    }
    m_ui->labelImage->setIcon(m_sensorIcon);
    fillParameterRows();
    m_ui->stackParams->show();
}

// The label shows rich text, so each reported string is escaped here or in addressLink(). Optional
// parts are formatted separately and then appended, so a percent sign in a reported value cannot
// be taken for a placeholder of a later part.
QString FinderResultWidget::interfaceText(const NivoraQt::SensorInfo& info, int webSupport)
{
    const QVariantMap p = info.parameters();
    const QString address = p.value(QStringLiteral("IP_RemoteAddr")).toString();
    const bool ipv6 = p.value(QStringLiteral("IP_AddressFamily")).toInt() == 23;
    int number = 0;
    QString text;
    switch (info.sensorInterface()) {
    case 4:
        // A sensor without web support still shows its address, but as plain escaped text.
        if (webSupport == 0)
            return QStringLiteral("@ IP ") + address.toHtmlEscaped();
        return QStringLiteral("@ IP ") + addressLink(address, ipv6);
    case 64:
        if (info.sensorType() == 52)
            return QStringLiteral(" @ IP ") + addressLink(address, false);
        text = QStringLiteral(" @ QJ8662/ETH ") + addressLink(address, false);
        // A channel of 0 is valid and shown, while a negative one is left out; the baud rate must
        // be above 0.
        if (isNumber(p.value(QStringLiteral("IP_ChannelNumber")), &number) && number >= 0)
            text += QStringLiteral(", Channel %1").arg(number);
        if (isNumber(p.value(QStringLiteral("IP_Baudrate")), &number) && number > 0)
            text += QStringLiteral(", %1 Baud").arg(number);
        return text;
    case 1:
        // For example, port COM3 with 115200 and sensor address 126 gives " @ COM3, 115200 Baud,
        // Address(RS485) 126". A part whose value is missing or not a number is skipped.
        text = QStringLiteral(" @ %1").arg(p.value(QStringLiteral("IP_Port")).toString().toHtmlEscaped());
        if (isNumber(p.value(QStringLiteral("IP_Baudrate")), &number))
            text += QStringLiteral(", %1 Baud").arg(number);
        if (isNumber(p.value(QStringLiteral("IP_SensorAddress")), &number))
            text += QStringLiteral(", Address(RS485) %1").arg(number);
        return text;
    default: {
        text = QStringLiteral(" @ %1").arg(NivoraQt::interfaceName(info.sensorInterface()).toHtmlEscaped());
        if (isNumber(p.value(QStringLiteral("IP_CardInstance")), &number))
            text += QStringLiteral(", Card %1").arg(number);
        const QString serial = p.value(QStringLiteral("IP_SerialNumber")).toString();
        if (!serial.isEmpty())
            text += QStringLiteral(", SN %1").arg(serial.toHtmlEscaped());
        if (isNumber(p.value(QStringLiteral("IP_ChannelNumber")), &number) && number >= 0)
            text += QStringLiteral(", Channel %1").arg(number);
        if (isNumber(p.value(QStringLiteral("IP_Baudrate")), &number) && number > 0)
            text += QStringLiteral(", %1 Baud").arg(number);
        return text;
    }
    }
}

// A controller name replaces the type name only for types that are named by their controller, and
// only if one was reported.
void FinderResultWidget::updateNameAndInterface()
{
    const int type = m_info.sensorType();
    QString name = NivoraQt::sensorTypeName(type);
    const QString controller = m_info.value(QStringLiteral("SA_ControllerName")).toString();
    if (isControllerNamedSensor(type) && !controller.isEmpty())
        name = controller;
    const bool unknown = m_info.value(QStringLiteral("IP_SensorTypeName")).toString() == QLatin1String("Unknown");
    // The style sheet tells the first call, where fillRawParameters() adds the prefix itself, from
    // the later ones.
    m_ui->labelName->setText(unknown && !m_ui->labelName->styleSheet().isEmpty() ? QStringLiteral("Unknown @") + name
                                                                                 : name);
    // The instance's base type is preferred. Without an instance it is derived from the reported
    // type by dropping the ten-thousands: 10031 gives 31.
    int web = 0;
    if (m_managedInstance && m_managedInstance->sensorInstance())
        web = NivoraQt::webInterfaceSupport(m_managedInstance->sensorInstance()->baseSensorType());
    else
        web = NivoraQt::webInterfaceSupport(m_info.sensorType() % 10000);
    m_ui->labelInterface->setText(interfaceText(m_info, web));
}

// Row 0 is reserved for the type name; the others move up when one is missing. With a serial
// number the software version lands in row 2, without one in row 1. The grid has to be empty on
// entry, so retranslate() clears it first.
void FinderResultWidget::fillParameterRows()
{
    int row = 1;
    for (const char* key : {"IP_SensorTypeName", "SA_SerialNumber", "SA_Softwareversion"}) {
        const QString k = QLatin1String(key);
        if (m_info.value(k).toString().isEmpty())
            continue;
        if (k == QLatin1String("IP_SensorTypeName")) {
            addParameterRows(k, 0);
        } else {
            addParameterRows(k, row);
            ++row;
        }
    }
    // Finds the labels by the object name that addParameterRows() gives them. The first colon is
    // cut out before the lookup and one is added at the end, so "Range:" is looked up as "Range"
    // and shown with a single colon.
    const auto names = m_ui->page->findChildren<QLabel*>(QStringLiteral("name"));
    for (QLabel* label : names) {
        QString text = label->text();
        const int colon = text.indexOf(QLatin1Char(':'));
        if (colon >= 0)
            text.remove(colon, 1);
        label->setText(QObject::tr(text.toUtf8().constData()) + QLatin1Char(':'));
    }
    // Rows from the top; the group never narrower than its rows, so a
    // narrow list scrolls instead of cutting names and values.
    m_parameterGrid->setRowStretch(m_parameterGrid->rowCount(), 1);
    m_ui->gbParameters->setMinimumWidth(240);
    m_ui->gbParameters->setMinimumWidth(qMax(240, m_ui->gbParameters->sizeHint().width()));
}

// The type name row is put together from several parameters. Sensor "ABC" with range "10" and
// option "001" gives "ABC-10 (001)"; sensor "ABC-10" already ends with the range and does not get
// it twice. A sensor text of one character or only blanks is ignored in favour of
// IP_SensorTypeName, and types 60 and 72 never get the range.
void FinderResultWidget::addParameterRows(const QString& key, int row)
{
    QString value = m_info.value(key).toString();
    if (key == QLatin1String("IP_SensorTypeName")) {
        const QString sensor = m_info.value(QStringLiteral("SA_Sensor")).toString();
        if (sensor.trimmed().size() > 1)
            value = sensor;
        const QString range = m_info.value(QStringLiteral("SA_Range")).toString();
        const int type = m_info.sensorType();
        if (!range.isEmpty() && !(!sensor.isEmpty() && sensor.endsWith(range)) && type != 60 && type != 72)
            value += QStringLiteral("-%1").arg(range);
        const QString option = m_info.value(QStringLiteral("SA_Option")).toString();
        if (!option.isEmpty())
            value += QStringLiteral(" (%1)").arg(option);
    }
    auto* name = new QLabel(NivoraQt::parameterLabel(key), m_ui->gbParameters);
    name->setObjectName(QStringLiteral("name"));
    name->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    auto* valueLabel = new QLabel(m_ui->gbParameters);
    valueLabel->setObjectName(QStringLiteral("value"));
    // Reported values are shown literally, even if they contain markup.
    valueLabel->setTextFormat(Qt::PlainText);
    valueLabel->setText(value);
    valueLabel->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    valueLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    valueLabel->setCursor(Qt::IBeamCursor);
    m_parameterGrid->addWidget(name, row, 0);
    m_parameterGrid->addWidget(valueLabel, row, 1);
}

// takeAt() returns null once the layout is empty, which ends the loop. A layout item does not own
// its widget, so the widget is released separately. A nested layout is its own item: it is emptied
// first and then freed by the same delete.
static void emptyLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        if (QLayout* nested = item->layout())
            emptyLayout(nested);
        delete item;
    }
}

void FinderResultWidget::clearParameterGrid()
{
    // Taken out at once (findChildren must not see them again), deleted later.
    for (int i = 0; i < m_parameterGrid->count(); ++i) {
        if (QWidget* widget = m_parameterGrid->itemAt(i)->widget())
            widget->setObjectName(QString());
    }
    emptyLayout(m_parameterGrid);
}

void FinderResultWidget::updateAddToMultiSensorText(bool selected)
{
    m_ui->cbAddToMultiDAQ->setText(selected ? entryTr("Use sensor in multi-sensor mode")
                                            : entryTr("Add to multi-sensor mode"));
}

// The flag on the instance is set before the signal goes out, so a receiver that asks
// isInMultiSensorDAQ() already sees the new state. Without an instance only the text changes.
void FinderResultWidget::onAddToMultiDAQToggled(bool selected)
{
    updateAddToMultiSensorText(selected);
    if (!m_managedInstance)
        return;
    m_managedInstance->setInMultiSensorDAQ(selected);
    emit sensorAddedToMultiSensor(*m_managedInstance, m_info);
}

// Unchecking does the rest through onAddToMultiDAQToggled(); an entry that is not checked emits
// nothing.
void FinderResultWidget::onClearMultiSensorMode()
{
    m_ui->cbAddToMultiDAQ->setChecked(false);
}

void FinderResultWidget::onStartMultiModeDAQButtonPressed()
{
    emit startMultiModeDAQButtonPressed();
}

// While connected, neither configuration can be started, and the web button stays usable only with
// an Ethernet provider. The cast gives null for a missing provider too, which disables the button.
void FinderResultWidget::onSensorConnected()
{
    m_connected = true;
    m_ui->configureSerial->setEnabled(false);
    m_ui->btnIpConfig->setEnabled(false);
    WebsiteProvider* provider = m_managedInstance ? m_managedInstance->getService<WebsiteProvider>() : nullptr;
    m_ui->btnOpenWebPage->setEnabled(qobject_cast<EthernetWebsiteProvider*>(provider) != nullptr);
}

void FinderResultWidget::onSensorDisconnected()
{
    m_connected = false;
    m_ui->configureSerial->setEnabled(true);
    m_ui->btnIpConfig->setEnabled(true);
    m_ui->btnOpenWebPage->setEnabled(true);
}

// Does the same as the two expert mode signals connected in the constructor, for callers that hold
// the state as a bool.
void FinderResultWidget::onExpertModeEnabled(bool expertModeEnabled)
{
    m_expertMode = expertModeEnabled;
    updateBinaryModeHint();
}
