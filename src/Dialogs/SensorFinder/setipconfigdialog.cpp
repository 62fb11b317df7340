#include "Dialogs/SensorFinder/setipconfigdialog.h"

#include "General/AppLogger.h"
#include "General/ManagedSensorInstance.h"
#include "General/SignalManager.h"
#include "General/UtilityHelper.h"

#include "NivoraQt/SensorCatalogue.h"
#include "NivoraQt/SensorInfo.h"
#include "NivoraQt/SensorInstance.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMovie>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpacerItem>
#include <QtConcurrent/QtConcurrentRun>

// The busy animation is shared with the search sidebar.
static void initBusyAnimation()
{
    Q_INIT_RESOURCE(sensorfindercontrol);
}

namespace {

// The driver joins the values of an adapter with several addresses by this
// escape text (backslash r backslash n, not the control characters).
const QString kIpJoin = QStringLiteral("\\r\\n");

QLabel* ipValueLabel(const char* name)
{
    auto* label = new QLabel;
    label->setObjectName(QLatin1String(name));
    label->setFrameShape(QFrame::StyledPanel);
    label->setMargin(2);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Device-supplied texts never render as markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* ipCaption(const char* name, const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    return label;
}

QString ipNotAvailable(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("N/A") : text;
}

}  // namespace

SetIpConfigDialog::SetIpConfigDialog(ManagedSensorInstance* instance, QWidget* parent)
    : QDialog(parent), m_instance(instance)
{
    initBusyAnimation();
    buildForm();
    m_watcher = new QFutureWatcher<ConfigErrorCode>(this);
    m_busyAnimation = new QMovie(QStringLiteral(":/icons/busy.gif"), QByteArray(), this);
    m_lblUpdateStatus->clear();
    m_lblBusy->hide();
    m_lblBusy->setMovie(m_busyAnimation);
    m_busyAnimation->start();

    QPushButton* apply = m_buttonBox->button(QDialogButtonBox::Apply);
    apply->setText(tr("$Apply$"));
    apply->setObjectName(QStringLiteral("btnIpConfigDialogApply"));
    QPushButton* close = m_buttonBox->button(QDialogButtonBox::Close);
    close->setText(tr("$Close$"));
    close->setObjectName(QStringLiteral("btnIpConfigDialogClose"));

    connect(m_watcher, &QFutureWatcher<ConfigErrorCode>::finished, this, &SetIpConfigDialog::onUpdateFinished);
    connect(m_buttonBox, &QDialogButtonBox::clicked, this, &SetIpConfigDialog::onButtonClicked);
    for (QLineEdit* edit : {m_leNewIp, m_leNewMask, m_leNewGateway})
        connect(edit, &QLineEdit::textChanged, this,
                [edit]() { markInvalidInput(edit, &SetIpConfigDialog::isValidIpAddress); });
    m_running = false;
    m_buttonBox->setEnabled(true);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
}

SetIpConfigDialog::~SetIpConfigDialog()
{
    // Never leave a task running on a dead dialog.
    m_watcher->waitForFinished();
}

void SetIpConfigDialog::buildForm()
{
    setObjectName(QStringLiteral("SetIpConfigDialog"));
    resize(622, 790);
    setModal(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    setWindowTitle(tr("$ChangeIPconfiguration$"));

    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSizeConstraint(QLayout::SetFixedSize);

    m_gbHostConfig = new QGroupBox(tr("$HostConfiguration$"));
    m_gbHostConfig->setObjectName(QStringLiteral("gbHostConfig"));
    auto* hostGrid = new QGridLayout(m_gbHostConfig);
    hostGrid->setObjectName(QStringLiteral("gridLayout_6"));
    const struct {
        const char* caption;
        QString text;
        const char* value;
    } hostRows[] = {
        {"label_13", tr("$NetworkAdapter$"), "lblHostAdapter"},
        {"labelLocalPhysicalAddress", tr("Local Physical Address"), "lblLocalPhysicalAddress"},
        {"label_14", tr("$IPAddress$"), "lblHostIp"},
        {"label_16", tr("$SubnetMask$"), "lblHostMask"},
        {"label_18", tr("$IPType$"), "lblHostIpType"},
    };
    int row = 0;
    for (const auto& r : hostRows) {
        hostGrid->addWidget(ipCaption(r.caption, r.text), row, 0);
        hostGrid->addWidget(ipValueLabel(r.value), row, 1);
        ++row;
    }
    hostGrid->setColumnStretch(1, 1);

    m_gbCurrentSensor = new QGroupBox(tr("$CurrentSensorConfiguration$"));
    m_gbCurrentSensor->setObjectName(QStringLiteral("gbCurrentSensor"));
    auto* currentGrid = new QGridLayout(m_gbCurrentSensor);
    currentGrid->setObjectName(QStringLiteral("gridLayout_4"));
    const struct {
        const char* caption;
        QString text;
        const char* value;
    } currentRows[] = {
        {"label_4", tr("$SensorName$"), "lblCurrentSensor"},
        {"label_15", tr("$IPAddress$"), "lblCurrentIp"},
        {"label_17", tr("$SubnetMask$"), "lblCurrentMask"},
        {"label_6", tr("$Gateway$"), "lblCurrentGateway"},
        {"label_7", tr("$MACAddress$"), "lblCurrentMac"},
        {"label_19", tr("$IPType$"), "lblCurrentIpType"},
        {"label_8", tr("$UUID$"), "lblCurrentUUID"},
        {"lblNameOfStation", tr("Name of Station"), "lblCurrentNameOfStation"},
    };
    row = 0;
    for (const auto& r : currentRows) {
        currentGrid->addWidget(ipCaption(r.caption, r.text), row, 0);
        currentGrid->addWidget(ipValueLabel(r.value), row, 1);
        ++row;
    }
    currentGrid->setColumnStretch(1, 1);
    m_lblCurrentMac = m_gbCurrentSensor->findChild<QLabel*>(QStringLiteral("lblCurrentMac"));
    m_lblCurrentIp = m_gbCurrentSensor->findChild<QLabel*>(QStringLiteral("lblCurrentIp"));
    m_lblCurrentUUID = m_gbCurrentSensor->findChild<QLabel*>(QStringLiteral("lblCurrentUUID"));

    m_groupBoxNewConfiguration = new QGroupBox(tr("$NewSensorConfiguration$"));
    m_groupBoxNewConfiguration->setObjectName(QStringLiteral("groupBoxNewConfiguration"));
    auto* newGrid = new QGridLayout(m_groupBoxNewConfiguration);
    newGrid->setObjectName(QStringLiteral("gridLayout_3"));
    newGrid->addWidget(ipCaption("labelIpType", tr("$IPType$")), 0, 0);
    auto* radios = new QHBoxLayout;
    radios->setSpacing(10);
    m_radioDynamic = new QRadioButton(tr("$Dynamic$"));
    m_radioDynamic->setObjectName(QStringLiteral("radioDynamic"));
    m_radioStatic = new QRadioButton(tr("$Static$"));
    m_radioStatic->setObjectName(QStringLiteral("radioStatic"));
    m_radioStatic->setChecked(true);
    radios->addWidget(m_radioDynamic);
    radios->addWidget(m_radioStatic);
    m_radioSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    radios->addItem(m_radioSpacer);
    newGrid->addLayout(radios, 0, 1);
    const struct {
        const char* caption;
        QString text;
        const char* edit;
        QLineEdit** target;
    } newRows[] = {
        {"labelNewIp", tr("$IPAddress$"), "leNewIp", &m_leNewIp},
        {"labelNewMask", tr("$SubnetMask$"), "leNewMask", &m_leNewMask},
        {"labelNewGateway", tr("$Gateway$"), "leNewGateway", &m_leNewGateway},
        {"labelNewNameOfStation", tr("Name of Station"), "lineEditNewNameOfStation", &m_lineEditNewNameOfStation},
    };
    row = 2;
    for (const auto& r : newRows) {
        QLabel* caption = ipCaption(r.caption, r.text);
        auto* edit = new QLineEdit;
        edit->setObjectName(QLatin1String(r.edit));
        *r.target = edit;
        newGrid->addWidget(caption, row, 0);
        newGrid->addWidget(edit, row, 1);
        if (row <= 4) {
            // Choosing the dynamic address hides the address inputs.
            connect(m_radioStatic, &QRadioButton::toggled, caption, &QWidget::setVisible);
            connect(m_radioStatic, &QRadioButton::toggled, edit, &QWidget::setVisible);
        }
        ++row;
    }
    newGrid->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed), 6, 0);
    newGrid->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed), 6, 1);
    newGrid->setColumnStretch(1, 1);
    setTabOrder(m_radioDynamic, m_radioStatic);
    setTabOrder(m_radioStatic, m_leNewIp);
    setTabOrder(m_leNewIp, m_leNewMask);
    setTabOrder(m_leNewMask, m_leNewGateway);

    auto* bottom = new QHBoxLayout;
    bottom->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_lblUpdateStatus = new QLabel(tr("$UpdatingIPconfiguration$"));
    m_lblUpdateStatus->setObjectName(QStringLiteral("lblUpdateStatus"));
    m_lblBusy = new QLabel;
    m_lblBusy->setObjectName(QStringLiteral("lblBusy"));
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Apply | QDialogButtonBox::Close);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    m_buttonBox->setCenterButtons(true);
    bottom->addWidget(m_lblUpdateStatus, 1);
    bottom->addWidget(m_lblBusy);
    bottom->addWidget(m_buttonBox);

    grid->addWidget(m_gbHostConfig, 0, 0);
    grid->addWidget(m_gbCurrentSensor, 1, 0);
    grid->addWidget(m_groupBoxNewConfiguration, 2, 0);
    grid->addLayout(bottom, 3, 0);
}

void SetIpConfigDialog::prepare(const NivoraQt::SensorInfo& info)
{
    m_gbHostConfig->show();
    m_gbCurrentSensor->show();
    const auto hideRow = [this](const char* caption, const char* value) {
        findChild<QLabel*>(QLatin1String(caption))->hide();
        findChild<QLabel*>(QLatin1String(value))->hide();
    };
    const QVariantMap parameters = info.parameters();
    if (!parameters.contains(QStringLiteral("SA_Gateway")))
        hideRow("label_6", "lblCurrentGateway");
    if (!parameters.contains(QStringLiteral("SA_MacAddress")))
        hideRow("label_7", "lblCurrentMac");
    if (!parameters.contains(QStringLiteral("SA_UUID")))
        hideRow("label_8", "lblCurrentUUID");

    const QVariant family = info.value(QStringLiteral("IP_AddressFamily"));
    if (!family.isValid() || family.toInt() == 23) {
        // Nothing to change: the dialog only shows.
        m_buttonBox->clear();
        QPushButton* close = m_buttonBox->addButton(QDialogButtonBox::Close);
        close->setText(tr("$Close$"));
        close->setObjectName(QStringLiteral("btnIpConfigDialogClose"));
        m_groupBoxNewConfiguration->hide();
    }
    adaptToSearchProtocol(parameters);
    fillHostConfiguration(parameters);
    fillCurrentConfiguration(parameters);
    resize(sizeHint());
}

void SetIpConfigDialog::adaptToSearchProtocol(const QVariantMap& parameters)
{
    m_searchProtocol = parameters.value(QStringLiteral("IP_SearchProtocol")).toString();
    const bool dcp = m_searchProtocol == QLatin1String("PNET/DCP");
    for (const char* name : {"lblCurrentNameOfStation", "lblNameOfStation", "labelNewNameOfStation"})
        findChild<QLabel*>(QLatin1String(name))->setVisible(dcp);
    m_lineEditNewNameOfStation->setVisible(dcp);
    m_radioDynamic->setVisible(!dcp);
    m_radioStatic->setVisible(!dcp);
    findChild<QLabel*>(QStringLiteral("labelIpType"))->setVisible(!dcp);
    if (dcp)
        m_radioSpacer->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
    else
        m_radioSpacer->changeSize(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_groupBoxNewConfiguration->layout()->invalidate();
}

void SetIpConfigDialog::fillHostConfiguration(const QVariantMap& parameters)
{
    m_localAdapterDescription = parameters.value(QStringLiteral("SA_LocalAdapterDescription")).toString();
    m_localPhysicalAddress = parameters.value(QStringLiteral("SA_LocalPhysicalAddress")).toString();
    const QString ip = parameters.value(QStringLiteral("SA_LocalIPAddress")).toString();
    const QString mask = parameters.value(QStringLiteral("SA_LocalSubnetMask")).toString();
    const int dhcp = parameters.value(QStringLiteral("SA_LocalDHCPEnabled"), 0).toInt();
    const auto joined = [](QString text) { return text.replace(kIpJoin, QStringLiteral(", ")); };
    findChild<QLabel*>(QStringLiteral("lblHostAdapter"))->setText(joined(m_localAdapterDescription));
    findChild<QLabel*>(QStringLiteral("lblLocalPhysicalAddress"))->setText(joined(m_localPhysicalAddress));
    findChild<QLabel*>(QStringLiteral("lblHostIp"))->setText(joined(ip));
    findChild<QLabel*>(QStringLiteral("lblHostMask"))->setText(joined(mask));
    const int extra = m_localPhysicalAddress.count(kIpJoin);
    QStringList types;
    for (int i = 0; i <= extra; ++i)
        types.append(i < 31 && (dhcp & (1 << i)) ? tr("automatic") : tr("static"));
    findChild<QLabel*>(QStringLiteral("lblHostIpType"))->setText(types.join(QStringLiteral(", ")));
}

void SetIpConfigDialog::fillCurrentConfiguration(const QVariantMap& parameters)
{
    const int type = m_instance && m_instance->sensorInstance() ? m_instance->sensorInstance()->sensorType() : 0;
    const QString name = NivoraQt::sensorTypeName(type);
    const auto text = [&parameters](const char* key) { return parameters.value(QLatin1String(key)).toString(); };
    const QString mac = text("SA_MacAddress");
    const QString ip = text("IP_RemoteAddr");
    const QString mask = text("SA_SubnetMask");
    const QString gateway = text("SA_Gateway");
    const QString uuid = text("SA_UUID");
    const QString station = text("SA_NameOfStation");
    const bool dynamic = parameters.value(QStringLiteral("SA_DHCPEnabled"), false).toBool() ||
                         parameters.value(QStringLiteral("SA_AutoIPEnabled"), false).toBool() ||
                         parameters.value(QStringLiteral("SA_BootPEnabled"), false).toBool();
    const auto show = [this](const char* label, const QString& value) {
        findChild<QLabel*>(QLatin1String(label))->setText(ipNotAvailable(value));
    };
    show("lblCurrentSensor", name);
    show("lblCurrentMac", mac);
    show("lblCurrentGateway", gateway);
    show("lblCurrentIp", ip);
    show("lblCurrentMask", mask);
    show("lblCurrentIpType", dynamic ? tr("automatic") : tr("static"));
    show("lblCurrentUUID", uuid);
    show("lblCurrentNameOfStation", station);
    m_leNewIp->setText(ip);
    m_leNewMask->setText(mask);
    m_leNewGateway->setText(gateway);
    m_lineEditNewNameOfStation->setText(station);
    if (dynamic)
        m_radioDynamic->setChecked(true);
}

QString SetIpConfigDialog::ipConfigPassword(int baseType)
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("IPConfigPasswords"));
    const QString key = QString::number(baseType);
    if (settings.contains(key))
        return settings.value(key).toString();
    switch (baseType) {
    case 32:
        return QStringLiteral("QVD");
    case 26:
    case 29:
    case 30:
    case 37:
    case 38:
    case 39:
    case 44:
    case 68:
        return QStringLiteral("9283");
    default:
        return QString();
    }
}

QVariantMap SetIpConfigDialog::buildParameters() const
{
    const bool dynamic = m_radioDynamic->isChecked();
    const int baseType =
        m_instance && m_instance->sensorInstance() ? m_instance->sensorInstance()->baseSensorType() : 0;
    QString mac = m_lblCurrentMac->text();
    if (mac == QLatin1String("N/A"))
        mac.clear();
    QVariantMap map;
    map.insert(QStringLiteral("IP_SearchProtocol"), m_searchProtocol);
    map.insert(QStringLiteral("IP_SensorType"), baseType);
    map.insert(QStringLiteral("IP_AllowReserved"), true);
    map.insert(QStringLiteral("IP_AutoIPEnabled"), dynamic);
    map.insert(QStringLiteral("IP_DHCPEnabled"), dynamic);
    map.insert(QStringLiteral("IP_BootPEnabled"), dynamic);
    map.insert(QStringLiteral("IP_Gateway"), m_leNewGateway->text());
    map.insert(QStringLiteral("IP_NewIPAddress"), m_leNewIp->text());
    map.insert(QStringLiteral("IP_SubnetMask"), m_leNewMask->text());
    map.insert(QStringLiteral("IP_StaticIP"), !dynamic);
    map.insert(QStringLiteral("IP_MACAddress"), mac);
    map.insert(QStringLiteral("IP_OldIPAddress"), m_lblCurrentIp->text());
    map.insert(QStringLiteral("IP_UUID"), m_lblCurrentUUID->text());
    map.insert(QStringLiteral("IP_Password"), ipConfigPassword(baseType));
    map.insert(QStringLiteral("IP_LocalAdapterDescription"), m_localAdapterDescription);
    map.insert(QStringLiteral("IP_LocalPhysicalAddress"), m_localPhysicalAddress);
    map.insert(QStringLiteral("IP_UseMACAddress"), true);
    map.insert(QStringLiteral("IP_SavePermanent"), false);
    map.insert(QStringLiteral("IP_NameOfStation"), m_lineEditNewNameOfStation->text());
    return map;
}

void SetIpConfigDialog::onButtonClicked(QAbstractButton* button)
{
    if (m_buttonBox->buttonRole(button) != QDialogButtonBox::ApplyRole) {
        if (!m_running)
            close();
        return;
    }
    if (m_running)
        return;
    m_running = true;
    m_buttonBox->setEnabled(false);
    const QVariantMap parameters = buildParameters();
    m_watcher->setFuture(QtConcurrent::run(this, &SetIpConfigDialog::updateIpConfiguration, parameters));
    m_lblBusy->show();
    m_lblUpdateStatus->setText(QStringLiteral("Updating IP configuration"));
}

SetIpConfigDialog::ConfigErrorCode SetIpConfigDialog::updateIpConfiguration(QVariantMap parameters)
{
    emit SignalManager::instance()->requestStopSensorFinderScan();
    if (!m_instance || !m_instance->sensorInstance())
        return ConfigFailed;
    NivoraQt::SensorInstance* sensor = m_instance->sensorInstance();
    if (AppLogger::instance().isEnabled()) {
        const QString path = QSettings().value(QStringLiteral("logFileDir")).toString() +
                             QStringLiteral("/SetIPConfig_%1.log")
                                 .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss.zzz")));
        // The instance belongs to the GUI thread; its logging is set there.
        QMetaObject::invokeMethod(
            m_instance,
            [instance = m_instance, path]() {
                instance->setLogFilePath(path);
                instance->enableLogging(true);
            },
            Qt::BlockingQueuedConnection);
    }
    bool success = false;
    const QVariantMap answers{{QStringLiteral("IA_Success"), QVariant::fromValue(&success)}};
    const int result = sensor->sendCommandWithParameters(QStringLiteral("Set_IPConfig"), parameters, answers, nullptr,
                                                         NivoraQt::AnswerOnSuccess);
    if (result != 0 || !success)
        return ConfigFailed;
    if (sensor->baseSensorType() != 53)
        return ConfigSuccess;

    // LPA colour sensors: reconnect and store the change permanently.
    QVariantMap open = sensor->openParameters();
    const QString address = parameters.value(QStringLiteral("IP_DHCPEnabled")).toBool()
                                ? parameters.value(QStringLiteral("IP_OldIPAddress")).toString()
                                : parameters.value(QStringLiteral("IP_NewIPAddress")).toString();
    open.insert(QStringLiteral("IP_RemoteAddr"), address);
    ConfigErrorCode code = ConfigTemporary;
    int prefix = 0;
    // A mask that is no contiguous four-number mask would be stored as a
    // wrong prefix: leave the change temporary instead.
    if (sensor->openSensor(open) == 0 &&
        subnetMaskToPrefixLength(parameters.value(QStringLiteral("IP_SubnetMask")).toString(), prefix)) {
        const QVariantMap command{
            {QStringLiteral("SP_NetworkInterfaceName"), QStringLiteral("eth0")},
            {QStringLiteral("SP_NetworkInterfaceIPv4ConfigEntries"), 1},
            {QStringLiteral("SP_NetworkInterfaceIPv4Config1Address"), address + QStringLiteral("/%1").arg(prefix)},
            {QStringLiteral("SP_NetworkInterfaceIPv4Config1Method"),
             parameters.value(QStringLiteral("IP_StaticIP")).toBool() ? 1 : 2},
            {QStringLiteral("SP_NetworkInterfaceIPv4Config1Gateway"), parameters.value(QStringLiteral("IP_Gateway"))},
        };
        const int stored =
            sensor->sendCommandWithParameters(QStringLiteral("Set_NetworkInterface"), command, QVariantMap());
        if (stored == 0 || stored == -7)
            code = ConfigSuccess;
    }
    if (sensor->isOpen())
        sensor->close();
    return code;
}

void SetIpConfigDialog::onUpdateFinished()
{
    const ConfigErrorCode code = m_watcher->result();
    if (code < ConfigFailed)
        m_changed = true;
    static const char* const texts[] = {QT_TR_NOOP("Successfully updated IP configuration"),
                                        QT_TR_NOOP("Warning: IP configuration only appended temporarily!"),
                                        QT_TR_NOOP("Failed to update IP configuration")};
    m_lblBusy->hide();
    m_lblUpdateStatus->setText(tr(texts[code]));
    m_running = false;
    m_buttonBox->setEnabled(true);
}

void SetIpConfigDialog::closeEvent(QCloseEvent* event)
{
    if (m_running)
        event->ignore();
    else
        event->accept();
}

void SetIpConfigDialog::reject()
{
    // Escape must not end the dialog while the task uses it.
    if (!m_running)
        QDialog::reject();
}

bool SetIpConfigDialog::isValidIpAddress(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

bool SetIpConfigDialog::subnetMaskToPrefixLength(const QString& mask, int& prefixLength)
{
    prefixLength = 0;
    const QStringList parts = mask.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    quint32 value = 0;
    for (const QString& part : parts) {
        bool ok = false;
        const int number = part.toInt(&ok, 10);
        // A part outside a byte would otherwise be cut to its low bits.
        if (!ok || number < 0 || number > 255)
            return false;
        value = (value << 8) | quint32(number);
    }
    int trailing = 0;
    while (trailing < 32 && !(value & (1u << trailing)))
        ++trailing;
    prefixLength = 32 - trailing;
    const quint32 ones = prefixLength == 0 ? 0u : ~0u << trailing;
    return value == ones;
}

void markInvalidInput(QWidget* widget, const std::function<bool(const QString&)>& check)
{
    const QString text = widget->property("text").toString();
    widget->setStyleSheet(!text.isEmpty() && !check(text) ? QStringLiteral("color: red;") : QString());
}

bool setIpConfiguration(ManagedSensorInstance* instance, const NivoraQt::SensorInfo& info)
{
    auto* dialog = new SetIpConfigDialog(instance, UtilityHelper::getMainWindow());
    dialog->prepare(info);
    dialog->exec();
    const bool changed = dialog->changed();
    delete dialog;
    return changed;
}
