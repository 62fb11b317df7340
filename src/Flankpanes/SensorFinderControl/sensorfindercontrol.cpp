/*
 * Builds the sensor search sidebar and turns its choices into search requests. Picking a group
 * refills the type list, and the types in question are then asked which interfaces they support,
 * which decides how the serial options appear. A search request leaves as a signal, either for one
 * type or as lists of rows, while the finder's started and finished signals move the shared search
 * state that locks and frees the controls. The constructor has to fill the lists before it loads
 * the settings, because stored choices are list positions; the destructor writes them back.
 */
#include "Flankpanes/SensorFinderControl/sensorfindercontrol.h"

#include "General/DriverCall.h"
#include "General/SignalManager.h"
#include "General/StatusBar.h"
#include "General/UtilityHelper.h"

#include "NivoraQt/SensorCatalogue.h"
#include "NivoraQt/SensorFinder.h"
#include "NivoraQt/SensorGroups.h"
#include "NivoraQt/SensorInstance.h"
#include "NivoraQt/SpecialSensorInstance.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMovie>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

Q_LOGGING_CATEGORY(lcSensorFinderControl, "Sorvex.SensorFinderControl")

static void initSensorFinderControlResources()
{
    // Q_INIT_RESOURCE has to be used in a function outside any namespace, which is why this
    // wrapper stands above the unnamed one. It is needed when the resources come from a static
    // library, where nothing else would pull them in. The constructor calls it before setupUi,
    // which already loads icons from the resource paths.
    Q_INIT_RESOURCE(sensorfindercontrol);
}

namespace {

// Interface bits of the connections whose sensors sit on serial lines: the
// serial ports and the interface cards (Ethernet and USB stay as they are).
constexpr int kSerialInterfaceMask = 107;
// Type number that probeSerialSupport leaves alone: no instance is created for it, and the serial
// boxes stay as they were.
constexpr int kFileType = 99999;

// The fixed context lets the Ui class and the control share one set of translations, although only
// one of them carries that name. If no translation is found, Qt gives back the source text, so a
// key such as $SensorGroup$ would then appear on screen as it stands.
QString finderTr(const char* text)
{
    return QCoreApplication::translate("SensorFinderControl", text);
}

// The parent given here owns the new widget, so the raw pointers kept in the Ui class need no
// delete. The same holds for the label and line helpers below.
QCheckBox* makeCheckBox(QWidget* parent, const char* name)
{
    auto* box = new QCheckBox(parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QLabel* makeLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QFrame* makeLine(QWidget* parent, const char* name)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QLatin1String(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// A check box whose text is wider than the fixed sidebar gets a smaller
// font (down to 7 pt) rather than a cut text.
void fitCheckBoxText(QCheckBox* box, int available)
{
    // Starts from the parent's font and not from the box's own, which an earlier call may have
    // shrunk. After a language change to a shorter text the box therefore gets its full size back.
    QFont font = box->parentWidget() ? box->parentWidget()->font() : box->font();
    // The 24 pixels are the room kept beside the text. A 9 pt font is tried at 9, 8.5, 8 and so on
    // until the text fits or 7 is reached. A font set in pixels reports a point size of -1, so the
    // loop ends at once and leaves it unchanged.
    while (QFontMetrics(font).horizontalAdvance(box->text()) + 24 > available && font.pointSizeF() > 7.0)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    box->setFont(font);
}

}  // namespace

// Both tables are built before main runs and only read afterwards.
static const QMap<int, NivoraQt::SensorType> s_similarSearchTypeOfGroup{
    {1, 29}, {2, 60}, {4, 62}, {8, 59}, {16, 37}, {32, 50}, {64, 33}, {128, 35}, {256, 52}};
// Only groups 1 and 4 have an entry. For them onRequestSearch puts three lead rows before the
// other types of the group, and for a group found only in the table above just one.
static const QMap<int, NivoraQt::SensorType> s_secondarySearchTypeOfGroup{{1, 10058}, {4, 67}};

// Creates the widgets and layouts without visible label texts; those come from retranslateUi at
// the end, so first display and language change take the same path. Everything hangs below
// sidebarContainer, which the constructor then hands to the base class as the content of the
// sidebar.
void Ui_SensorFinderControl::setupUi(Flankpane* sidebar)
{
    // A name the caller has already set is kept.
    if (sidebar->objectName().isEmpty())
        sidebar->setObjectName(QStringLiteral("SensorFinderControl"));
    sidebar->resize(290, 1110);
    // Equal minimum and maximum pin the width at 290. The limit of 280 used for fitting the long
    // check box text in retranslateUi depends on this number, so change both together.
    sidebar->setMinimumWidth(290);
    sidebar->setMaximumWidth(290);
    sidebarContainer = new QWidget(sidebar);
    sidebarContainer->setObjectName(QStringLiteral("sidebarContainer"));
    verticalLayout = new QVBoxLayout(sidebarContainer);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(3);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    // Selection block.
    auto* selection = new QVBoxLayout();
    selection->setSpacing(4);
    label = makeLabel(sidebarContainer, "label");
    selection->addWidget(label);
    comboGroup = new QComboBox(sidebarContainer);
    comboGroup->setObjectName(QStringLiteral("comboGroup"));
    comboGroup->setMaxVisibleItems(20);
    selection->addWidget(comboGroup);
    label_2 = makeLabel(sidebarContainer, "label_2");
    selection->addWidget(label_2);
    comboSensors = new QComboBox(sidebarContainer);
    comboSensors->setObjectName(QStringLiteral("comboSensors"));
    comboSensors->setMaxVisibleItems(20);
    comboSensors->setIconSize(QSize(24, 24));
    selection->addWidget(comboSensors);
    auto* options = new QFormLayout();
    label_3 = makeLabel(sidebarContainer, "label_3");
    auto* heading = new QVBoxLayout();
    heading->setSpacing(0);
    heading->addWidget(label_3);
    heading->addWidget(makeLine(sidebarContainer, "line"));
    options->addRow(heading);
    cbShowSimilarSensors = makeCheckBox(sidebarContainer, "cbShowSimilarSensors");
    // This box and the next start disabled. The setSearchControlsEnabled(true) call in the
    // constructor frees them, and from then on they follow the search state like the other
    // controls.
    cbShowSimilarSensors->setEnabled(false);
    options->addRow(cbShowSimilarSensors);
    cbForceQJ8662ETHScan = makeCheckBox(sidebarContainer, "cbForceQJ8662ETHScan");
    cbForceQJ8662ETHScan->setEnabled(false);
    options->addRow(cbForceQJ8662ETHScan);
    cbSerial = makeCheckBox(sidebarContainer, "cbSerial");
    options->addRow(cbSerial);
    cbQuickScanRS485 = makeCheckBox(sidebarContainer, "cbQuickScanRS485");
    options->addRow(cbQuickScanRS485);
    selection->addLayout(options);
    verticalLayout->addLayout(selection);

    auto* logRow = new QHBoxLayout();
    cbLogging = makeCheckBox(sidebarContainer, "cbLogging");
    logRow->addWidget(cbLogging);
    showLog = new QToolButton(sidebarContainer);
    showLog->setObjectName(QStringLiteral("showLog"));
    logRow->addWidget(showLog);
    logRow->addStretch();
    verticalLayout->addLayout(logRow);

    auto* searchRow = new QHBoxLayout();
    lblBusyText = makeLabel(sidebarContainer, "lblBusyText");
    searchRow->addWidget(lblBusyText);
    searchRow->addStretch();
    lblBusy = makeLabel(sidebarContainer, "lblBusy");
    searchRow->addWidget(lblBusy);
    btnStartSearch = new QPushButton(sidebarContainer);
    btnStartSearch->setObjectName(QStringLiteral("btnStartSearch"));
    btnStartSearch->setIcon(QIcon(QStringLiteral(":/icons/sorvex_sensor-search.svg")));
    btnStartSearch->setIconSize(QSize(32, 32));
    searchRow->addWidget(btnStartSearch);
    btnStopSearch = new QPushButton(sidebarContainer);
    btnStopSearch->setObjectName(QStringLiteral("btnStopSearch"));
    btnStopSearch->setIcon(QIcon(QStringLiteral(":/icons/sorvex_stop.svg")));
    btnStopSearch->setIconSize(QSize(32, 32));
    searchRow->addWidget(btnStopSearch);
    verticalLayout->addLayout(searchRow);

    widget = new QWidget(sidebarContainer);
    widget->setObjectName(QStringLiteral("widget"));
    verticalLayout->addWidget(widget);
    verticalLayout->addSpacerItem(new QSpacerItem(20, 6, QSizePolicy::Minimum, QSizePolicy::Fixed));
    verticalLayout->addSpacerItem(new QSpacerItem(20, 6, QSizePolicy::Minimum, QSizePolicy::Fixed));

    // Multi-sensor section.
    labelMultiSensorMode = makeLabel(sidebarContainer, "labelMultiSensorMode");
    verticalLayout->addWidget(labelMultiSensorMode);
    lineMultiSensorMode = makeLine(sidebarContainer, "lineMultiSensorMode");
    verticalLayout->addWidget(lineMultiSensorMode);
    cbSyncMode_DropList = new QComboBox(sidebarContainer);
    cbSyncMode_DropList->setObjectName(QStringLiteral("cbSyncMode_DropList"));
    // Three empty entries hold the places; retranslateUi sets their texts by index 0 to 2. An
    // entry added here needs its own setItemText there, or it stays blank.
    cbSyncMode_DropList->addItems({QString(), QString(), QString()});
    verticalLayout->addWidget(cbSyncMode_DropList);
    auto* limits = new QFormLayout();
    // The limit labels are wider than half the sidebar: above their boxes.
    limits->setRowWrapPolicy(QFormLayout::WrapAllRows);
    timeDiffLabel = makeLabel(sidebarContainer, "timeDiffLabel");
    timeDiff_dSpin = new QDoubleSpinBox(sidebarContainer);
    timeDiff_dSpin->setObjectName(QStringLiteral("timeDiff_dSpin"));
    // The range has to come before the value. A new spin box starts at a minimum of 0, so
    // setValue(-1) on its own would be clamped to 0. The same order matters for frameDiff_spin
    // below.
    timeDiff_dSpin->setRange(-2, 9999999);
    timeDiff_dSpin->setValue(-1);
    limits->addRow(timeDiffLabel, timeDiff_dSpin);
    frameDiffLabel = makeLabel(sidebarContainer, "frameDiffLabel");
    frameDiff_spin = new QSpinBox(sidebarContainer);
    frameDiff_spin->setObjectName(QStringLiteral("frameDiff_spin"));
    frameDiff_spin->setRange(-2, 9999999);
    frameDiff_spin->setValue(-1);
    frameDiff_spin->setDisplayIntegerBase(10);
    limits->addRow(frameDiffLabel, frameDiff_spin);
    verticalLayout->addLayout(limits);
    clearMultiSensorConfigButton = new QPushButton(sidebarContainer);
    clearMultiSensorConfigButton->setObjectName(QStringLiteral("clearMultiSensorConfigButton"));
    verticalLayout->addWidget(clearMultiSensorConfigButton);
    labelConnectionParams = makeLabel(sidebarContainer, "labelConnectionParams");
    verticalLayout->addWidget(labelConnectionParams);
    const QFont courier(QStringLiteral("Courier New"));
    textEditConnectionParameters = new QPlainTextEdit(sidebarContainer);
    textEditConnectionParameters->setObjectName(QStringLiteral("textEditConnectionParameters"));
    textEditConnectionParameters->setFont(courier);
    textEditConnectionParameters->setMinimumHeight(150);
    textEditConnectionParameters->setMaximumHeight(200);
    verticalLayout->addWidget(textEditConnectionParameters);
    cbUseConnectionCommands = makeCheckBox(sidebarContainer, "cbUseConnectionCommands");
    verticalLayout->addWidget(cbUseConnectionCommands);
    textEditAfterConnectionCommands = new QPlainTextEdit(sidebarContainer);
    textEditAfterConnectionCommands->setObjectName(QStringLiteral("textEditAfterConnectionCommands"));
    textEditAfterConnectionCommands->setFont(courier);
    textEditAfterConnectionCommands->setMinimumHeight(150);
    textEditAfterConnectionCommands->setMaximumHeight(200);
    // Matches cbUseConnectionCommands, which starts unchecked. Only a state change of that box
    // enables the field, so the two starting states have to agree.
    textEditAfterConnectionCommands->setEnabled(false);
    textEditAfterConnectionCommands->setPlainText(
        QStringLiteral("S_Command=Set_DriverSync IP_SyncMasterChannel=0 \n"
                       "S_Command=Set_MaximumTimeDiff IP_MaximumTimeDiff=1234.5 "));
    verticalLayout->addWidget(textEditAfterConnectionCommands);
    connectMultiModeFrame = new QFrame(sidebarContainer);
    connectMultiModeFrame->setObjectName(QStringLiteral("connectMultiModeFrame"));
    auto* multiButtons = new QHBoxLayout(connectMultiModeFrame);
    multiButtons->setContentsMargins(0, 0, 0, 0);
    multiButtons->addStretch();
    saveAsScriptButton = new QPushButton(connectMultiModeFrame);
    saveAsScriptButton->setObjectName(QStringLiteral("saveAsScriptButton"));
    saveAsScriptButton->setIcon(QIcon(QStringLiteral(":/icons/sorvex_write-sensor-config.svg")));
    saveAsScriptButton->setIconSize(QSize(32, 32));
    multiButtons->addWidget(saveAsScriptButton);
    connectMultiMode = new QPushButton(connectMultiModeFrame);
    connectMultiMode->setObjectName(QStringLiteral("connectMultiMode"));
    connectMultiMode->setIcon(QIcon(QStringLiteral(":/icons/sorvex_start.svg")));
    connectMultiMode->setIconSize(QSize(32, 32));
    multiButtons->addWidget(connectMultiMode);
    verticalLayout->addWidget(connectMultiModeFrame);

    // Direct-connection section.
    directConnectionWidget = new QWidget(sidebarContainer);
    directConnectionWidget->setObjectName(QStringLiteral("directConnectionWidget"));
    auto* direct = new QVBoxLayout(directConnectionWidget);
    direct->setSpacing(1);
    direct->setContentsMargins(0, 0, 0, 0);
    label_5 = makeLabel(directConnectionWidget, "label_5");
    direct->addWidget(label_5);
    direct->addWidget(makeLine(directConnectionWidget, "line_2"));
    formLayout = new QFormLayout();
    formLayout->setObjectName(QStringLiteral("formLayout"));
    formLayout->setHorizontalSpacing(16);
    formLayout->setVerticalSpacing(2);
    interfaceLabel = makeLabel(directConnectionWidget, "interfaceLabel");
    interfaceSelection = new QComboBox(directConnectionWidget);
    interfaceSelection->setObjectName(QStringLiteral("interfaceSelection"));
    formLayout->addRow(interfaceLabel, interfaceSelection);
    comportLabel = makeLabel(directConnectionWidget, "comportLabel");
    comportEdit = new QComboBox(directConnectionWidget);
    comportEdit->setObjectName(QStringLiteral("comportEdit"));
    comportEdit->setEditable(true);
    formLayout->addRow(comportLabel, comportEdit);
    // Takes the label and edit pointers by reference, so the call fills the members themselves. It
    // uses directConnectionWidget and formLayout, which must both exist by now. The text passed in
    // is the default that stays in place when loadSettings finds no stored value.
    auto addEdit = [this](QLabel*& label, const char* labelName, QLineEdit*& edit, const char* editName,
                          const char* text) {
        label = makeLabel(directConnectionWidget, labelName);
        edit = new QLineEdit(directConnectionWidget);
        edit->setObjectName(QLatin1String(editName));
        edit->setText(QLatin1String(text));
        formLayout->addRow(label, edit);
    };
    addEdit(remoteAddressLabel, "remoteAddressLabel", remoteAddressEdit, "remoteAddressEdit", "169.254.168.150");
    addEdit(baudrateLabel, "baudrateLabel", baudrateEdit, "baudrateEdit", "921600");
    addEdit(sensorAddressLabel, "sensorAddressLabel", sensorAddressEdit, "sensorAddressEdit", "126");
    addEdit(usbIDLabel, "usbIDLabel", usbIDEdit, "usbIDEdit", "0");
    addEdit(cardIDLabel, "cardIDLabel", cardIDEdit, "cardIDEdit", "0");
    sensorChannelLabel = makeLabel(directConnectionWidget, "sensorChannelLabel");
    sensorChannelComboBox = new QComboBox(directConnectionWidget);
    sensorChannelComboBox->setObjectName(QStringLiteral("sensorChannelComboBox"));
    formLayout->addRow(sensorChannelLabel, sensorChannelComboBox);
    direct->addLayout(formLayout);
    frame_2 = new QFrame(directConnectionWidget);
    frame_2->setObjectName(QStringLiteral("frame_2"));
    frame_2->setFrameShape(QFrame::StyledPanel);
    auto* connectRow = new QHBoxLayout(frame_2);
    connectRow->setContentsMargins(4, 4, 4, 4);
    // The hint takes the room a stretch would: it wraps into two lines.
    connectionPossibleLabel = makeLabel(frame_2, "connectionPossibleLabel");
    connectionPossibleLabel->setTextFormat(Qt::RichText);
    connectionPossibleLabel->setWordWrap(true);
    connectionPossibleLabel->setStyleSheet(QStringLiteral("color: #ff0000;"));
    connectRow->addWidget(connectionPossibleLabel, 1);
    connectButton = new QPushButton(frame_2);
    connectButton->setObjectName(QStringLiteral("connectButton"));
    connectButton->setIcon(QIcon(QStringLiteral(":/icons/sorvex_start.svg")));
    connectButton->setIconSize(QSize(32, 32));
    connectRow->addWidget(connectButton);
    direct->addWidget(frame_2);
    verticalLayout->addWidget(directConnectionWidget);
    verticalLayout->addStretch();

    // Has to be last, since it sets texts on widgets from every section above.
    retranslateUi(sidebar);
}

// Runs at the end of setupUi and again on each language change, so it may only set texts and tool
// tips and must not reset choices or typed values. The busy text is left out because it depends on
// the search state; SensorFinderControl::retranslate restores it.
void Ui_SensorFinderControl::retranslateUi(Flankpane* sidebar)
{
    sidebar->setTitle(finderTr("$SensorFinder$"));
    label->setText(finderTr("$SensorGroup$"));
    comboGroup->setToolTip(finderTr("You can use 'all groups' if you do not want to constraint the selection."));
    label_2->setText(finderTr("$SensorType$"));
    comboSensors->setToolTip(finderTr("Choosing the type greatly speeds up the sensor scan."));
    label_3->setText(finderTr("Scan Options"));
    cbShowSimilarSensors->setText(finderTr("Show similar sensors"));
    cbShowSimilarSensors->setToolTip(finderTr("Display all sensors that answer to the search request."));
    cbForceQJ8662ETHScan->setText(finderTr("Force scan of all QJ8662/ETH channels"));
    cbForceQJ8662ETHScan->setToolTip(
        finderTr("Channels that have a baud rate set, are not scanned without the force option."));
    // Must follow setText, because the fitting measures the text the box holds at that moment.
    fitCheckBoxText(cbForceQJ8662ETHScan, 280);
    cbSerial->setText(finderTr("$SearchSerialInterfaces$"));
    cbSerial->setToolTip(
        finderTr("This option should be enabled always unless you have issues with some COM interfaces."));
    cbQuickScanRS485->setText(finderTr("$QuickscanRS485$"));
    cbQuickScanRS485->setToolTip(finderTr("Use broadcast for finding single sensors at a RS485 bus"));
    cbLogging->setText(finderTr("$EnableLogging$"));
    cbLogging->setToolTip(
        finderTr("Starts a Nivora log that might thwart the data acquisition. Stores up to several GB per hour."));
    showLog->setText(QStringLiteral("..."));

    labelMultiSensorMode->setText(finderTr("Multi-sensor mode"));
    cbSyncMode_DropList->setItemText(0, finderTr("Driver Sync (with QJ8662 and QJ8669)"));
    cbSyncMode_DropList->setItemText(1, finderTr("Manual Sync (requires synchronized HW)"));
    cbSyncMode_DropList->setItemText(2, finderTr("Latest Sync"));
    cbSyncMode_DropList->setToolTip(
        finderTr("The information on how to use the MULTISENSOR mode can be looked up in the Nivora.pdf.") +
        QLatin1Char('\n') + finderTr("The MULTISENSOR mode combines the data of several sensors."));
    timeDiffLabel->setText(finderTr("Max aysnc. time difference (ms) "));
    frameDiffLabel->setText(finderTr("Max aysnc. frame difference "));
    clearMultiSensorConfigButton->setText(finderTr("Clear internal multi sensor list"));
    labelConnectionParams->setText(finderTr("Connection Parameters"));
    cbUseConnectionCommands->setText(finderTr("Connection Commands"));
    saveAsScriptButton->setToolTip(finderTr("Save Multi-sensor configuration as command line script"));
    connectMultiMode->setToolTip(finderTr("Connect all selected sensors in one measurement display."));

    label_5->setText(finderTr("DirectConnection"));
    interfaceLabel->setText(finderTr("Interface:"));
    interfaceSelection->setToolTip(finderTr("Device the sensor is connected to."));
    comportLabel->setText(finderTr("COM port:"));
    comportEdit->setToolTip(finderTr("Name of the port. e.g.: COM3"));
    remoteAddressLabel->setText(finderTr("IP address:"));
    remoteAddressEdit->setToolTip(finderTr("e.g.: 169.254.168.150"));
    baudrateLabel->setText(finderTr("Baud rate:"));
    baudrateEdit->setToolTip(finderTr("Current sensor baudrate. (Baudrates must not differ by more than 3% overall.)"));
    sensorAddressLabel->setText(finderTr("SensorAddress:"));
    sensorAddressEdit->setToolTip(finderTr("Most RS485 sensors have a default of 126."));
    usbIDLabel->setText(finderTr("Device Instance:"));
    usbIDEdit->setToolTip(finderTr("The first QJ8669/USB board has the ID 0."));
    cardIDLabel->setText(finderTr("Card Instance:"));
    cardIDEdit->setToolTip(finderTr("The first QJ8662/PCI(e) board has the ID 0."));
    sensorChannelLabel->setText(finderTr("Channel Number:"));
    sensorChannelComboBox->setToolTip(finderTr("Port the sensor is connected to."));
    connectionPossibleLabel->setText(finderTr("Please select sensor type<br>and connection parameters."));
    connectButton->setToolTip(finderTr("Open sensor with indicated connection parameters (avoid sensor scan)."));
}

// The order of the steps matters. Widgets come first, then the connections, then the lists, so
// that filling the group list already runs fillSensorTypes through its signal. Settings are loaded
// last among these, when there are entries for the stored positions to select. The finder may be
// null: each use of it here is guarded, and the sidebar then works without search state.
SensorFinderControl::SensorFinderControl(NivoraQt::SensorFinder* finder, QWidget* parent)
    : Flankpane(parent), m_ui(new Ui_SensorFinderControl), m_finder(finder)
{
    initSensorFinderControlResources();
    NivoraQt::registerMetaTypes();
    m_ui->setupUi(this);
    set_container_widget(m_ui->sidebarContainer);
    m_busyAnimation = new QMovie(QStringLiteral(":/icons/busy.gif"), QByteArray(), this);
    // The animation runs from here on; starting and ending a search only shows or hides the label.
    // QLabel does not take ownership of a movie, so the control is its parent.
    m_busyAnimation->start();
    m_ui->lblBusy->setMovie(m_busyAnimation);
    m_ui->lblBusy->hide();
    m_ui->lblBusyText->clear();
    setTouchClickEnabled(true);

    connect(SignalManager::instance(), &SignalManager::notifyNewSearchRequested, this,
            &SensorFinderControl::onRequestSearch);
    connect(m_ui->btnStartSearch, &QPushButton::clicked, this, &SensorFinderControl::onRequestSearch);
    connect(m_ui->btnStopSearch, &QPushButton::clicked, this, &SensorFinderControl::onRequestAbortSearch);
    connect(m_ui->comboGroup, &QComboBox::currentTextChanged, this, &SensorFinderControl::fillSensorTypes);
    // Runs when the user or loadSettings picks another type. While fillSensorTypes rebuilds the
    // list this signal is blocked, and that method does its own follow-up once at the end.
    connect(m_ui->comboSensors, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this]() {
        updateConnectButtonStatus();
        onInterfaceChanged();
        probeSerialSupport();
    });
    connect(m_ui->cbLogging, &QCheckBox::toggled, this, &SensorFinderControl::onLoggingToggled);
    connect(m_ui->cbQuickScanRS485, &QCheckBox::toggled, this, [this](bool on) {
        if (m_finder)
            m_finder->setQuickScanRS485(on);
    });
    connect(m_ui->cbForceQJ8662ETHScan, &QCheckBox::toggled, this, [this](bool on) {
        if (m_finder)
            m_finder->setForceScanUsedChannel(on);
    });
    connect(m_ui->cbSerial, &QCheckBox::toggled, this, [this](bool on) {
        if (m_finder)
            m_finder->setInterfaceScanEnabled(kSerialInterfaceMask, on);
    });

    // Direct connection.
    connect(m_ui->interfaceSelection, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this]() {
        onInterfaceChanged();
        updateConnectButtonStatus();
    });
    // The port box is editable, so two signals are needed: choosing an entry changes the index,
    // while typing a port name changes the text alone.
    connect(m_ui->comportEdit, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SensorFinderControl::updateConnectButtonStatus);
    connect(m_ui->comportEdit, &QComboBox::currentTextChanged, this, &SensorFinderControl::updateConnectButtonStatus);
    // textEdited reports user input only, not setText, and does so at each keystroke. The address
    // below uses editingFinished instead, so a half-typed address is not judged on every key.
    connect(m_ui->baudrateEdit, &QLineEdit::textEdited, this, &SensorFinderControl::updateConnectButtonStatus);
    connect(m_ui->remoteAddressEdit, &QLineEdit::editingFinished, this,
            &SensorFinderControl::updateConnectButtonStatus);
    connect(m_ui->connectButton, &QPushButton::clicked, this, &SensorFinderControl::connectPressed);
    connect(m_ui->timeDiff_dSpin, &QDoubleSpinBox::editingFinished, this, &SensorFinderControl::applySyncLimits);
    connect(m_ui->frameDiff_spin, &QSpinBox::editingFinished, this, &SensorFinderControl::applySyncLimits);
    connect(m_ui->cbUseConnectionCommands, &QCheckBox::stateChanged, this,
            [this](int state) { m_ui->textEditAfterConnectionCommands->setEnabled(state == Qt::Checked); });
    connect(m_ui->connectMultiMode, &QPushButton::clicked, this, &SensorFinderControl::onStartMultiSensorDAQ);
    connect(m_ui->saveAsScriptButton, &QPushButton::clicked, this, &SensorFinderControl::onSaveAsScript);

    fillSensorGroups();
    fillChannelList();

    if (m_finder) {
        connect(m_finder.data(), &NivoraQt::SensorFinder::searchStarted, this, &SensorFinderControl::disableSearch);
        connect(m_finder.data(), &NivoraQt::SensorFinder::searchFinished, this, &SensorFinderControl::enableSearch);
    }
    // The folder is read once and copied into the lambda, so the button opens the folder that was
    // set when the control was created.
    const QUrl logFolder = QUrl::fromLocalFile(QSettings().value(QStringLiteral("logFileDir")).toString());
    connect(m_ui->showLog, &QToolButton::clicked, this, [logFolder]() { QDesktopServices::openUrl(logFolder); });

    fillInterfaces();
    // Frees the controls that setupUi left disabled and disables the stop button, as no search is
    // running yet.
    setSearchControlsEnabled(true);
    loadSettings();

    hideExpertOptions();
    m_ui->clearMultiSensorConfigButton->hide();
    hideMultiSensorDirectConnection();
    // Connected only after the lists and settings are in place, so nothing during construction can
    // run onSyncModeChanged.
    connect(m_ui->cbSyncMode_DropList, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SensorFinderControl::onSyncModeChanged);
    connect(m_ui->clearMultiSensorConfigButton, &QPushButton::clicked, this,
            &SensorFinderControl::clearMultiSensorConfig);
}

SensorFinderControl::~SensorFinderControl()
{
    // The child widgets are destroyed by the base class after this body, so the boxes and edits
    // can still be read here.
    saveSettings();
}

// Gives 0 for a group without an entry. onRequestSearch takes that 0 as the sign to look for a
// representative in the sensor catalogue.
NivoraQt::SensorType SensorFinderControl::similarSearchTypeOfGroup(int group)
{
    return s_similarSearchTypeOfGroup.value(group, 0);
}

// Gives 0 for a group without an entry, which means that the search gets no second lead type.
NivoraQt::SensorType SensorFinderControl::secondarySearchTypeOfGroup(int group)
{
    return s_secondarySearchTypeOfGroup.value(group, 0);
}

// The reference stays valid for the whole run, since the table is static. The same goes for
// secondarySearchTypes.
const QMap<int, NivoraQt::SensorType>& SensorFinderControl::similarSearchTypes()
{
    return s_similarSearchTypeOfGroup;
}

const QMap<int, NivoraQt::SensorType>& SensorFinderControl::secondarySearchTypes()
{
    return s_secondarySearchTypeOfGroup;
}

// 0 stands for "Any Sensor". An entry without data, such as the heading of the deprecated sensors,
// and an empty list give 0 as well, because an invalid variant converts to 0.
int SensorFinderControl::currentSensorType() const
{
    return m_ui->comboSensors->currentData().toInt();
}

// Returns the group number stored with the entry, not its row. -1 makes onRequestSearch look
// through all groups; 0 comes back only when nothing is selected, as fillSensorGroups leaves that
// number out.
int SensorFinderControl::currentGroup() const
{
    return m_ui->comboGroup->currentData().toInt();
}

int SensorFinderControl::currentInterface() const
{
    return m_ui->interfaceSelection->currentData().toInt();
}

// Each entry carries its group number as data. Clearing the list and adding the first entry both
// change the current text, and this signal refills the type list through fillSensorTypes. A refill
// therefore also puts the selection back to the first group and to "Any Sensor".
void SensorFinderControl::fillSensorGroups()
{
    m_ui->comboGroup->clear();
    for (int group : NivoraQt::sensorGroups()) {
        if (group == 0)
            continue;
        m_ui->comboGroup->addItem(NivoraQt::sensorGroupName(group), group);
    }
}

// Rebuilds the type list for the group in the box that sent the signal, or in comboGroup when the
// sender is no combo box. "Any Sensor" with the value 0 is always the first entry, so the list is
// never empty and a stored index counts from there.
void SensorFinderControl::fillSensorTypes()
{
    auto* combo = qobject_cast<QComboBox*>(sender());
    if (!combo)
        combo = m_ui->comboGroup;
    {
        // Without the blocker, clearing and refilling would report index changes and start the
        // driver queries of probeSerialSupport in the middle of the rebuild. The block ends with
        // this scope, before the follow-up calls below.
        const QSignalBlocker blocker(m_ui->comboSensors);
        const int group = combo->currentData().toInt();
        const QList<int> types = NivoraQt::sensorTypesOfGroup(group, true, true, false);
        m_ui->comboSensors->clear();
        m_ui->comboSensors->addItem(QIcon(NivoraQt::sensorPixmap(0)), QStringLiteral("Any Sensor"), 0);
        for (int type : types) {
            // A 0 in the returned list is no sensor type but marks where the deprecated ones
            // begin. The heading put there is disabled so that it cannot be picked with the mouse
            // or keys.
            if (type == 0) {
                m_ui->comboSensors->addItem(finderTr("---Deprecated Sensors---"));
                if (auto* model = qobject_cast<QStandardItemModel*>(m_ui->comboSensors->model())) {
                    if (QStandardItem* item = model->item(m_ui->comboSensors->count() - 1))
                        item->setEnabled(false);
                }
                continue;
            }
            m_ui->comboSensors->addItem(QIcon(NivoraQt::sensorPixmap(type)), NivoraQt::sensorTypeName(type), type);
        }
    }
    probeSerialSupport();
    updateConnectButtonStatus();
}

// Asks the driver which interfaces the chosen type supports, or each type of the group when "Any
// Sensor" is chosen. If none reports TCP/IP, the serial search is switched on; this method never
// switches it off. The quick scan box is shown only if at least one type reports RS485.
void SensorFinderControl::probeSerialSupport()
{
    const int type = currentSensorType();
    if (type == kFileType)
        return;
    QList<int> candidates;
    if (type == 0)
        candidates = NivoraQt::sensorTypesOfGroup(currentGroup(), true, false, true);
    else
        candidates.append(type);
    // Both start at the value that holds when no answer comes. If no instance can be created or
    // every query fails, the serial box is checked and the quick scan box is hidden.
    bool noTcpIp = true;
    bool anyRs485 = false;
    for (int candidate : candidates) {
        // The instance serves this one query and is deleted at the end of the loop pass. Types
        // that yield no instance are skipped and change neither result.
        std::unique_ptr<NivoraQt::SensorInstance> sensor(NivoraQt::createSensorInstanceForType(candidate, 0));
        if (!sensor)
            continue;
        int rs485 = 0;
        int tcpIp = 0;
        // The answers are written through the pointers in the map, so rs485 and tcpIp must outlive
        // the call. They are reset to 0 for each type and read only when the result is 0.
        QVariantMap answers{{QStringLiteral("CA_SupportedInterfaceRS485"), QVariant::fromValue(&rs485)},
                            {QStringLiteral("CA_SupportedInterfaceTCPIP"), QVariant::fromValue(&tcpIp)}};
        NivoraQt::SensorInstance* raw = sensor.get();
        const int result = DriverCall::run([raw, &answers]() {
            return raw->sendCommandWithParameters(QStringLiteral("Get_SensorProperties"), QVariantMap(), answers,
                                                  nullptr, NivoraQt::AnswerOnSuccess);
        });
        if (result == 0) {
            if (tcpIp != 0)
                noTcpIp = false;
            if (rs485 != 0)
                anyRs485 = true;
        }
        // Further types could change nothing now. With a first type that has TCP/IP only and a
        // second that has RS485, the loop stops after the second: the serial box is left alone and
        // the quick scan box is shown.
        if (!noTcpIp && anyRs485)
            break;
    }
    if (noTcpIp)
        m_ui->cbSerial->setChecked(true);
    m_ui->cbQuickScanRS485->setVisible(anyRs485);
}

// Builds the request from the current choices and emits it; the search itself is not run here.
// There are three ways: one chosen type, all types of one group, or all groups for -1. The first
// emits requestSearchSensor, the other two requestSearchSensorList.
void SensorFinderControl::onRequestSearch()
{
    // One search at a time: a request while one is asked for or running
    // (a second click, or the program-wide request) is dropped.
    if (m_searchRequested || m_searchState != 0)
        return;
    // Without a finder nothing would ever report the end.
    m_searchRequested = m_finder != nullptr;
    m_ui->lblBusyText->setText(finderTr("$Searching$"));
    m_ui->lblBusy->show();

    const int type = currentSensorType();
    const int group = currentGroup();
    if (type != 0) {
        if (m_finder)
            m_finder->setSimilarSensorTypes({});
        QString baudrates;
        if (type % 1000 == 43 || type == 50)
            UtilityHelper::getSupportedBaudratesText(type, baudrates, false);
        emit requestSearchSensor(type, baudrates, m_ui->cbShowSimilarSensors->isChecked());
        return;
    }

    QList<NivoraQt::SensorType> types;
    QList<bool> serialOff;
    QStringList baudrates;
    QList<bool> similar;
    QList<bool> shown;
    // Adds one row across the five lists, where the same position describes the same search: type,
    // serial interfaces left out, baud rates, similar search and the last flag, which is false in
    // each row added here.
    auto append = [&](int t, bool off, const QString& rates, bool sim) {
        types << t;
        serialOff << off;
        baudrates << rates;
        similar << sim;
        shown << false;
    };
    const bool similarBox = m_ui->cbShowSimilarSensors->isChecked();
    if (group != -1) {
        const QList<int> groupTypes = NivoraQt::sensorTypesOfGroup(group, true, false, true);
        if (m_finder)
            m_finder->setSimilarSensorTypes(groupTypes);
        // Type whose search request other types of the group may answer too. Without a table entry
        // it is the highest numbered type of the group that the catalogue marks for similar
        // search, or 0 if there is none. The log line is written for each new candidate, so the
        // last one names the type used.
        int representative = similarSearchTypeOfGroup(group);
        if (representative == 0) {
            const auto& catalogue = NivoraQt::sensorCatalogue();
            for (int t : groupTypes) {
                if (t > representative && catalogue.value(t).similarSearch) {
                    representative = t;
                    qCInfo(lcSensorFinderControl).noquote()
                        << "Sensor found by similar search " + NivoraQt::sensorTypeName(t);
                }
            }
        }
        // With a secondary type the representative is searched twice, first without and at the end
        // with the serial interfaces. Group 1 starts with 29 without serial, 10058 without serial,
        // then 29 with serial. Group 2 has no secondary type and starts with a single row for 60,
        // serial included.
        const int secondary = secondarySearchTypeOfGroup(group);
        if (representative != 0)
            append(representative, secondary != 0, QString(), true);
        if (secondary != 0) {
            append(secondary, true, QString(), true);
            if (representative != 0)
                append(representative, false, QString(), true);
        }
        // The bus rates are worked out once for the whole group, and only if it holds a bus type.
        // The other types get an empty text.
        bool anyBus = false;
        for (int t : groupTypes)
            anyBus = anyBus || t % 10000 == 43;
        QString busRates;
        if (anyBus)
            UtilityHelper::getBusBaudratesText(busRates, groupTypes);
        // The representative is left out, having had its rows above. These rows follow the "Show
        // similar sensors" box, while the lead rows always ask for similar sensors.
        for (int t : groupTypes) {
            if (t == representative)
                continue;
            append(t, false, t % 10000 == 43 ? busRates : QString(), similarBox);
        }
        StatusBar::instance()->setStatusText(
            finderTr("Searching for %1 sensors ...").arg(NivoraQt::sensorGroupName(group)), LogInfo, false, -1);
        emit requestSearchSensorList(types, serialOff, baudrates, similar, shown);
        return;
    }

    // Clears the types that an earlier group search may have left in the finder.
    if (m_finder)
        m_finder->setSimilarSensorTypes({});
    QString busRates;
    UtilityHelper::getBusBaudratesText(busRates, NivoraQt::sensorTypesOfGroup(2048, true, false, true));
    append(59, true, QString(), true);
    append(67, true, QString(), true);
    append(68, true, QString(), true);
    append(38, false, QStringLiteral("4000000"), true);
    append(59, false, QString(), true);
    append(43, false, busRates, false);
    for (int g : NivoraQt::sensorGroups()) {
        if (g == -1 || g == 0)
            continue;
        // The repeat check starts at index 5, which already holds 43, so 43 is dropped here. 59
        // stands only at indexes 0 and 4, so it is added once more by the first group that has it
        // and dropped for later groups.
        for (int t : NivoraQt::sensorTypesOfGroup(g, true, false, true)) {
            // Rows 1 to 5 are the fixed lead searches; repeats are dropped
            // from the sixth row on (developer mode keeps them all).
            if (!m_developerMode && types.mid(5).contains(t))
                continue;
            types << t;
            similar << similarBox;
        }
    }
    StatusBar::instance()->setStatusText(finderTr("Searching for all sensor types ..."), LogInfo, false, -1);
    emit requestSearchSensorList(types, serialOff, baudrates, similar, shown);
}

// Runs when the finder reports the start, so a search begun elsewhere locks the controls too. The
// state is 0 when idle, 1 while searching and 2 while aborting; onRequestSearch drops requests
// unless it is 0.
void SensorFinderControl::disableSearch()
{
    m_searchState = 1;
    setSearchControlsEnabled(false);
}

// The only place that ends a search for this control, after a normal end as well as after an
// abort. Both the state and the request flag must be reset, since either one would block the next
// search.
void SensorFinderControl::enableSearch()
{
    m_searchState = 0;
    m_searchRequested = false;
    setSearchControlsEnabled(true);
    m_ui->lblBusy->hide();
    m_ui->lblBusyText->clear();
}

// Only asks for the abort. The controls stay locked and the busy text stays up until the finder
// reports the end and enableSearch runs.
void SensorFinderControl::onRequestAbortSearch()
{
    m_searchState = 2;
    m_ui->lblBusyText->setText(finderTr("$AbortingSearch$"));
    m_ui->lblBusy->show();
    emit requestAbortSearch();
}

void SensorFinderControl::setSearchControlsEnabled(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_ui->btnStartSearch, m_ui->comboGroup, m_ui->comboSensors, m_ui->label_3, m_ui->cbSerial,
             m_ui->cbQuickScanRS485, m_ui->cbLogging, m_ui->showLog, m_ui->cbShowSimilarSensors,
             m_ui->cbForceQJ8662ETHScan, m_ui->clearMultiSensorConfigButton, m_ui->cbSyncMode_DropList,
             m_ui->timeDiff_dSpin, m_ui->frameDiff_spin, m_ui->timeDiffLabel, m_ui->frameDiffLabel})
        w->setEnabled(enabled);
    // Always the opposite of the other controls, so either start or stop can be pressed, not both.
    m_ui->btnStopSearch->setEnabled(!enabled);
}

// Every switch-on opens a log file of its own, as the name carries the time down to the
// millisecond. The time is written with dashes because Windows allows no colons in file names. The
// arg call applies to the file name part only, so a "%1" in the folder path is not replaced.
void SensorFinderControl::onLoggingToggled(bool on)
{
    const QString time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss.zzz"));
    const QString path =
        QSettings().value(QStringLiteral("logFileDir")).toString() + QStringLiteral("/SensorFinder_%1.log").arg(time);
    if (m_finder) {
        if (on)
            m_finder->enableLogging(path);
        else
            m_finder->disableLogging();
    }
    emit enableLog(on);
}

// Goes through the check box, so onLoggingToggled starts or stops the log. If the box already has
// this value no signal is sent, and a running log is not restarted.
void SensorFinderControl::setLoggingCheckbox(bool bCheck)
{
    m_ui->cbLogging->setChecked(bCheck);
}

void SensorFinderControl::onEnableExpertMode(bool enable)
{
    m_expertMode = enable;
    if (!enable) {
        hideExpertOptions();
        return;
    }
    m_ui->cbShowSimilarSensors->show();
    m_ui->cbForceQJ8662ETHScan->show();
    m_ui->directConnectionWidget->show();
    m_ui->saveAsScriptButton->show();
    updateConnectButtonStatus();
}

// The boxes are unchecked as well as hidden, so an option the user no longer sees cannot go on
// affecting a search. Unchecking the forced scan also reaches the finder through the toggled
// signal; the similar sensors box is read when a search is requested.
void SensorFinderControl::hideExpertOptions()
{
    m_ui->directConnectionWidget->hide();
    m_ui->cbShowSimilarSensors->hide();
    m_ui->cbShowSimilarSensors->setChecked(false);
    m_ui->cbForceQJ8662ETHScan->hide();
    m_ui->cbForceQJ8662ETHScan->setChecked(false);
    m_ui->saveAsScriptButton->hide();
}

// The flag also changes the search over all groups, where developer mode keeps repeated types.
// Refilling the groups puts the group and type choice back to the first entries.
void SensorFinderControl::onActivateDevMode(bool bDevelopeMode)
{
    m_developerMode = bDevelopeMode;
    fillSensorGroups();
    fillInterfaces();
    if (!m_ui->textEditConnectionParameters->toPlainText().isEmpty())
        showMultiSensorDirectConnection();
}

// The channel list is filled anew, and the busy text is derived from the search state, because
// retranslateUi touches neither.
void SensorFinderControl::retranslate()
{
    m_ui->retranslateUi(this);
    fillChannelList();
    switch (m_searchState) {
    case 1:
        m_ui->lblBusyText->setText(finderTr("$Searching$"));
        break;
    case 2:
        m_ui->lblBusyText->setText(finderTr("$AbortingSearch$"));
        break;
    default:
        m_ui->lblBusyText->clear();
        break;
    }
}

// Reads from the "SensorFinder" group if it exists and otherwise from the top level, where the
// same keys may lie. In that second case the four keys are removed after reading, and the next
// saveSettings writes them into the group.
void SensorFinderControl::loadSettings()
{
    QSettings settings;
    const QString group = QStringLiteral("SensorFinder");
    const bool inGroup = settings.childGroups().contains(group, Qt::CaseSensitive);
    if (inGroup)
        settings.beginGroup(group);
    // The group has to be set before the sensor: changing it rebuilds the type list, and the
    // sensor index counts within that list. Both steps can run probeSerialSupport, which may check
    // the serial box, so the stored serial value is applied after them.
    m_ui->comboGroup->setCurrentIndex(settings.value(QStringLiteral("groupIndex"), 0).toInt());
    m_ui->comboSensors->setCurrentIndex(settings.value(QStringLiteral("sensorIndex"), 0).toInt());
    m_ui->cbSerial->setChecked(settings.value(QStringLiteral("searchSerial"), true).toBool());
    const bool quick = settings.value(QStringLiteral("quickScanRS485"), false).toBool();
    m_ui->cbQuickScanRS485->setChecked(quick);
    // Told directly because setChecked sends no signal when the box already has the value. With a
    // stored false and a box that starts unchecked, the finder would otherwise hear nothing.
    if (m_finder)
        m_finder->setQuickScanRS485(quick);

    if (settings.childGroups().contains(QStringLiteral("DirectConnection"))) {
        settings.beginGroup(QStringLiteral("DirectConnection"));
        auto applyIndex = [&settings](const char* key, QComboBox* combo) {
            const int index = settings.value(QLatin1String(key)).toInt();
            // A missing key also reads as 0, so contains tells it from a stored 0. Positions
            // outside the list are ignored: a stored 5 with three entries, or the -1 of an empty
            // choice, leaves the box as it is.
            if (settings.contains(QLatin1String(key)) && index >= 0 && index < combo->count())
                combo->setCurrentIndex(index);
        };
        auto applyText = [&settings](const char* key, QLineEdit* edit) {
            const QString text = settings.value(QLatin1String(key)).toString();
            // An empty or missing text keeps the default from setupUi, for example 921600 as the
            // baud rate.
            if (!text.isEmpty())
                edit->setText(text);
        };
        applyIndex("InterfaceIndex", m_ui->interfaceSelection);
        applyIndex("ComPortIndex", m_ui->comportEdit);
        applyText("RemoteAddress", m_ui->remoteAddressEdit);
        applyText("Baudrate", m_ui->baudrateEdit);
        applyText("SensorAddress", m_ui->sensorAddressEdit);
        settings.endGroup();
    }

    // Closes the group only if it was opened above, so that beginGroup and endGroup stay paired.
    if (inGroup) {
        settings.endGroup();
    } else {
        for (const char* key : {"groupIndex", "sensorIndex", "searchSerial", "quickScanRS485"})
            settings.remove(QLatin1String(key));
    }
}

// Stores list positions, not type or group numbers, so the values fit only as long as the lists
// keep their order. "DirectConnection" is nested inside "SensorFinder", which is where
// loadSettings looks for it once the outer group exists.
void SensorFinderControl::saveSettings()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("SensorFinder"));
    settings.setValue(QStringLiteral("groupIndex"), m_ui->comboGroup->currentIndex());
    settings.setValue(QStringLiteral("sensorIndex"), m_ui->comboSensors->currentIndex());
    settings.setValue(QStringLiteral("searchSerial"), m_ui->cbSerial->isChecked());
    settings.setValue(QStringLiteral("quickScanRS485"), m_ui->cbQuickScanRS485->isChecked());
    settings.beginGroup(QStringLiteral("DirectConnection"));
    settings.setValue(QStringLiteral("InterfaceIndex"), m_ui->interfaceSelection->currentIndex());
    settings.setValue(QStringLiteral("ComPortIndex"), m_ui->comportEdit->currentIndex());
    settings.setValue(QStringLiteral("RemoteAddress"), m_ui->remoteAddressEdit->text());
    settings.setValue(QStringLiteral("Baudrate"), m_ui->baudrateEdit->text());
    settings.setValue(QStringLiteral("SensorAddress"), m_ui->sensorAddressEdit->text());
    settings.endGroup();
    settings.endGroup();
}
