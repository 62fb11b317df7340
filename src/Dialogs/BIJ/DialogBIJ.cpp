#include "Dialogs/BIJ/DialogBIJ.h"

#include "ui_DialogBIJ.h"

#include "DAQ/sensordaqhandler.h"
#include "Flankpanes/DialogBIJLoopMaintenanceControl/dialogbijloopmaintenancecontrol.h"
#include "General/ConnectedSensorInfo.h"
#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"
#include "General/SensorViaQJ4618.h"
#include "General/SharedWidgetManager.h"
#include "General/StatusBar.h"

#include "NivoraQt/SensorInstance.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>

namespace {

const QString kLoopMaintenanceKey = QStringLiteral("LoopMaintenance");
const QString kDataTimeIntervalPrefix = QStringLiteral("spinBoxDataTimeIntervalBlock");
constexpr int kBlockSelection = 754;
constexpr int kFirstCountParameter = 50051;
constexpr int kBlockValueOffset = 112;
constexpr int kResetParameter = 50061;

// The sensor's hold-mode values put minimum search before maximum search;
// the combo box lists them the other way round. The map is its own inverse.
int holdModeMapped(int value)
{
    static const int map[] = {0, 2, 1, 4, 3};
    return value >= 0 && value <= 4 ? map[value] : value;
}

QString numberText(double value)
{
    return QString::number(value, 'g', 6);
}

bool parseOptionalDouble(const QString& text, double& out)
{
    if (text.isEmpty())
        return true;
    bool ok = false;
    out = text.toDouble(&ok);
    return ok;
}

bool parseOptionalInt(const QString& text, int& out)
{
    if (text.isEmpty())
        return true;
    bool ok = false;
    out = text.toInt(&ok);
    return ok;
}

// The parameters the sensor changes with a written one, in reading order.
QList<int> dependentsOf(int id, int controllerType)
{
    QMap<int, QList<int>> map{
        {50004, {50000}},
        {50013, {50041}},
        {50022, {50023}},
        {50030, {50031}},
        {50038, {50040, 50041, 50042, 50043}},
        {50041, {50043, 50042}},
        {50042, {50043, 50041}},
        {50043, {50042, 50041}},
    };
    if (controllerType != 0) {
        // Only these controllers have the current output.
        for (int written : {50013, 50038, 50042, 50043})
            map[written].append(50085);
        map.insert(50085, {50043, 50042});
    }
    return map.value(id);
}

const char* const kHelpContext = "DialogBIJ";

// The help texts of the group boxes, by key T1 to T15.
const char* const kHelpT1 = QT_TRANSLATE_NOOP(
    "DialogBIJ",
    "<b>Setting the Emissivity and Transmissivity:</b><br>The <b>Emissivity</b> (epsilon) is a material constant "
    "that describes how well a body emits infrared energy.<br>The <b>Transmissivity</b> compensates for the signal "
    "loss through a protective window or additional lenses between sensor and object.<br><br><b>Advanced "
    "Settings:</b><br>The ambient temperature of the measuring head can falsify the result; a compensation can be "
    "activated with the <b>Ambient Temperature Mode</b>.<br><b>Automatic:</b> the temperature sensor in the sensor "
    "determines the ambient temperature.<br><b>Fixed Value:</b> the entered value is used.<br><br>The <b>Automatic "
    "Emissivity Calculation</b> lets the pyrometer determine the emissivity when the object temperature is known: "
    "enter the <b>Process Temperature</b> and press <b>Calculate</b>.");
const char* const kHelpT2 =
    QT_TRANSLATE_NOOP("DialogBIJ", "Setting the <b>Temperature Unit</b> to be displayed and output");
const char* const kHelpT3 = QT_TRANSLATE_NOOP(
    "DialogBIJ",
    "Selects the temperatures or parameters shown in both display lines of the YV electronics.<br><br>After an "
    "adjustable time, <b>Automatic Switch-Off after</b> turns the LCD backlight off until a button is pressed or an "
    "alarm event occurs. The backlight stays on while the <b>Checkbox</b> is not set.");
const char* const kHelpT4 = QT_TRANSLATE_NOOP(
    "DialogBIJ",
    "<b>Activate Aiming-Laser</b> switches on the power supply for an optional laser sight.<br><br>The "
    "<b>Panel-Lock</b> locks the input via the keypad of the YV electronics.<br>The settings can then only be "
    "displayed but no longer changed.");
const char* const kHelpT5 = QT_TRANSLATE_NOOP(
    "DialogBIJ",
    "Activating the <b>Hold Mode</b> selects one of four algorithms.<br><br><b>Maximum Search:</b><br>Waits for "
    "falling signals and holds the previous peak for the hold time.<br><br><b>Minimum Search:</b><br>Waits for "
    "rising signals and holds the previous valley for the hold time; it is the Maximum Search inverted.<br><br>"
    "<b>Extended Maximum Search:</b><br>Waits for local peaks. A peak lower than its predecessor is accepted only "
    "after the temperature has fallen below the threshold. With a hysteresis, a peak must also have decreased by "
    "the hysteresis before it is accepted.<br><br><b>Extended Minimum Search:</b><br>The reverse: a minimum higher "
    "than its predecessor is accepted only after the temperature has exceeded the threshold. With a hysteresis it "
    "must also have increased by the hysteresis.");
const char* const kHelpT6 = QT_TRANSLATE_NOOP(
    "DialogBIJ",
    "Two averaging types are offered.<br><br><b>Normal</b>: arithmetic averaging with the separately set time "
    "constant.<br><br><b>Hysteresis:</b> a fast rise of temperature passes straight to the output when it exceeds "
    "the set averaging hysteresis, so that dynamic events are recorded despite averaging; otherwise arithmetic "
    "averaging applies.");
const char* const kHelpT7 = QT_TRANSLATE_NOOP(
    "DialogBIJ",
    "The <b>LED Alignment</b> activates the aiming aid of the QZ and YV systems: the sensor is aligned mechanically "
    "using the green LED on its back.<br>In the YV system the backlight switches on or off according to the set "
    "function.");
const char* const kHelpT8 = QT_TRANSLATE_NOOP(
    "DialogBIJ",
    "The <b>Signal selection</b> determines which and how many temperature values are permanently transmitted to "
    "the Sorvex.<br>This selection determines the data displayed during graphical data recording and single value "
    "display.");
const char* const kHelpT9 = QT_TRANSLATE_NOOP(
    "DialogBIJ",
    "The number and speed of the temperature types to be output in continuous transmission mode are set via the "
    "settings for <b>Continuous Sending</b>.");
const char* const kHelpT10 = QT_TRANSLATE_NOOP(
    "DialogBIJ",
    "The <b>Output Mode</b> activates the analog output.<br>Depending on the sensor version, <b>Current</b> or "
    "<b>Voltage Output</b> can be chosen.<br><b>Disabled</b> switches all analog outputs off.");
const char* const kHelpT11 = QT_TRANSLATE_NOOP(
    "DialogBIJ",
    "The <b>Advanced</b> entries define the scaling of temperature value (°C or °F) in output value (V or mA).");
const char* const kHelpT12 = QT_TRANSLATE_NOOP(
    "DialogBIJ",
    "<b>Loop Maintenance</b> enables a simulation of a temperature value to check the wiring or scaling of a "
    "connected PLC.<br>As long as this mode is activated, the sensor does not output any measured values but only "
    "the set simulation values.");
const char* const kHelpT13 = QT_TRANSLATE_NOOP(
    "DialogBIJ",
    "The <b>Calibration</b> allows the user to specifically adjust the sensor by means of an offset and gain value, "
    "independently of the factory adjustment.");
const char* const kHelpT14 = QT_TRANSLATE_NOOP(
    "DialogBIJ",
    "The <b>Alarm Source</b> sets the function of the alarm channel.<br>The other entries define the alarm source "
    "(temperature value) for the alarm output and the temperature at which the alarm triggers and the alarm relay "
    "or open-collector alarm changes its switching state.<br>To deactivate the alarm, the check box <b>Activate "
    "Alarm</b> must be unchecked.");
const char* const kHelpT15 = QT_TRANSLATE_NOOP(
    "DialogBIJ",
    "The <b>Failsafe Mode</b> lets the analog output carry values outside the specified analog scaling, according "
    "to adjustable temperature limits, so that error states are signalled through the analog output.<br><b>Disabled"
    "</b> turns failsafe monitoring off.");

}  // namespace

DialogBIJ::DialogBIJ(ManagedSensorInstance* sensor, SharedWidgetManager* manager, SensorViaQJ4618* reader,
                     QWidget* parent)
    : SorvexPluginWidget(manager, parent), m_sensor(sensor), m_qj4618(reader)
{
    qRegisterMetaType<DialogBIJMenuControl::MENU_CLICKED>("DialogBIJMenuControl::MENU_CLICKED");
    ui = new Ui_DialogBIJ;
    ui->setupUi(this);
    m_expertWidgets = {ui->groupBoxDeviceSettingsExpert, ui->groupBoxInfraredExpert,    ui->groupBoxTargetValueSearch,
                       ui->groupBoxSignalSelection,      ui->groupBoxContinuousSending, ui->groupBoxAnalogOutputExpert,
                       ui->groupBoxLoopMaintenance,      ui->groupBoxCalibration,       ui->groupBoxAlarm1Expert,
                       ui->groupBoxAlarm2Expert,         ui->groupBoxFailsafe};
    m_countBoxes = {ui->spinBoxNumberValuesBlock80, ui->spinBoxNumberValuesBlock81, ui->spinBoxNumberValuesBlock82,
                    ui->spinBoxNumberValuesBlock83, ui->spinBoxNumberValuesBlock84};
    m_intervalBoxes = {ui->spinBoxDataTimeIntervalBlock80, ui->spinBoxDataTimeIntervalBlock81,
                       ui->spinBoxDataTimeIntervalBlock82, ui->spinBoxDataTimeIntervalBlock83,
                       ui->spinBoxDataTimeIntervalBlock84};

    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(255, 255, 255, 255));
    setAutoFillBackground(true);
    setPalette(background);

    determineControllerType();
    connectParameterControls();
    adaptToControllerType();
    fitControlsToTheirTexts();
    connect(ui->groupBoxLoopMaintenance, &QGroupBox::clicked, this, &DialogBIJ::onLoopMaintenanceExpertGroupEnabled);
    if (m_qj4618)
        connect(m_qj4618.data(), &SensorViaQJ4618::allUpdated, this, &DialogBIJ::UpdateDialogValues);
    if (manager)
        manager->findWidget<ConnectedSensorInfo>(this, QString(), nullptr);
    createMenuSidebar();
    ui->groupBoxContinuousSending->hide();
    setupWidgetHelp();
    restoreViewState();
}

DialogBIJ::~DialogBIJ()
{
    saveViewState();
    delete ui;
    ui = nullptr;
    clearWidgetHelpEntries(m_helpEntries);
}

NivoraQt::SensorInstance* DialogBIJ::sensorInstance() const
{
    return m_sensor ? m_sensor->sensorInstance() : nullptr;
}

QString DialogBIJ::title()
{
    return tr("Settings");
}

void DialogBIJ::determineControllerType()
{
    NivoraQt::SensorInstance* sensor = sensorInstance();
    const QString name =
        sensor ? sensor->sensorInformationValue(1, QStringLiteral("SA_ControllerName")).toString() : QString();
    if (name.contains(QLatin1String("QZ"))) {
        m_controllerType = 0;
    } else if (name.contains(QLatin1String("JW"))) {
        m_controllerType = 1;
    } else if (name.contains(QLatin1String("YV"))) {
        m_controllerType = 2;
    } else {
        // The YV form cuts the least away, so every setting stays reachable.
        m_controllerType = 2;
        qCWarning(lcConfiguration).noquote()
            << QStringLiteral("Unknown pyrometer controller \"%1\", shown as YV").arg(name);
    }
}

void DialogBIJ::connectParameterControls()
{
    static const QRegularExpression controls(
        QStringLiteral("comboBox[^\\s]+|[s|S]pinBox[^\\s]+|checkBox[^\\s]+|radioButton[^\\s]+"));
    const auto children = ui->stackedWidget->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (!controls.match(child->objectName()).hasMatch())
            continue;
        if (auto* combo = qobject_cast<QComboBox*>(child)) {
            connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                    QOverload<>::of(&DialogBIJ::OnLeaveWidget));
        } else if (auto* box = qobject_cast<QSpinBox*>(child)) {
            // A typed number is one edit: sent when editing finishes, not
            // digit by digit, and the read-back cannot overwrite the digits.
            box->setKeyboardTracking(false);
            connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, QOverload<>::of(&DialogBIJ::OnLeaveWidget));
            if (box->objectName().contains(QLatin1String("spinBoxDataTimeInterval"))) {
                connect(box, &QSpinBox::editingFinished, this, [this, box]() { setNumberOfValues(box, true); });
            }
        } else if (auto* box = qobject_cast<QDoubleSpinBox*>(child)) {
            box->setKeyboardTracking(false);
            connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                    QOverload<>::of(&DialogBIJ::OnLeaveWidget));
        } else if (auto* check = qobject_cast<QCheckBox*>(child)) {
            connect(check, &QCheckBox::stateChanged, this, QOverload<>::of(&DialogBIJ::OnLeaveWidget));
        } else if (auto* radio = qobject_cast<QRadioButton*>(child)) {
            // Released only: a button the page checks itself writes nothing.
            connect(radio, &QRadioButton::released, this, QOverload<>::of(&DialogBIJ::OnLeaveWidget));
        }
    }
    connect(ui->groupBoxInfraredExpert, &QGroupBox::toggled, this,
            [this]() { updateAmbientTemperatureEnabled(ui->comboBoxAmbientTemperatureSource->currentIndex()); });
    connect(ui->groupBoxTargetValueSearch, &QGroupBox::toggled, this,
            [this]() { updateLedAlignmentEnabled(ui->comboBoxSearchMode->currentIndex()); });
    connect(ui->groupBoxLoopMaintenance, &QGroupBox::toggled, this,
            [this]() { updateLoopMaintenanceEnabled(ui->comboBoxLoopMaintenanceStatus->currentIndex()); });
    connect(ui->groupBoxAlarm1Expert, &QGroupBox::toggled, this, [this]() {
        updateAlarmSwitchingModeEnabled(ui->groupBoxAlarm1Expert, ui->checkBoxAlarmSwitchingMode1,
                                        ui->radioButtonNormalClosed1, ui->radioButtonNormalOpen1);
    });
    connect(ui->groupBoxAlarm2Expert, &QGroupBox::toggled, this, [this]() {
        updateAlarmSwitchingModeEnabled(ui->groupBoxAlarm2Expert, ui->checkBoxAlarmSwitchingMode2,
                                        ui->radioButtonNormalClosed2, ui->radioButtonNormalOpen2);
    });
    connect(ui->groupBoxFailsafe, &QGroupBox::toggled, this,
            [this]() { updateFailsafeEnabled(ui->comboBoxFailsafeMode->currentIndex()); });
}

void DialogBIJ::adaptToControllerType()
{
    if (m_controllerType == 0) {
        ui->comboBoxOutputMode->removeItem(2);
        for (QWidget* w : std::initializer_list<QWidget*>{
                 ui->labelCurrentOutputValueTooLow, ui->doubleSpinBoxCurrentOutputValueTooLow,
                 ui->labelCurrentOutputValueTooHigh, ui->doubleSpinBoxCurrentOutputValueTooHigh,
                 ui->labelCurrentValueAnalog, ui->doubleSpinBoxCurrentValueAnalog}) {
            w->hide();
        }
    }
    if (m_controllerType == 0 || m_controllerType == 1) {
        ui->alarmLayout->setStretch(0, 1);
        ui->alarmLayout->setStretch(2, 1);
        ui->groupBoxAlarm2->hide();
        ui->groupBoxDeviceSettingsExpert->hide();
        ui->groupBoxLCDDisplay->hide();
    }
    if (m_controllerType == 1)
        ui->groupBoxTargetValueSearch->hide();
    if (m_controllerType == 1 || m_controllerType == 2)
        ui->groupBoxStatusLED->hide();
}

void DialogBIJ::fitControlsToTheirTexts()
{
    // The form gives the combo boxes their texts after their size was first
    // taken, and another language brings other lengths: they follow their
    // items, and the narrow type columns widen to their longest type.
    for (QComboBox* combo : ui->stackedWidget->findChildren<QComboBox*>())
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (QComboBox* combo :
         {ui->comboBoxIndex1, ui->comboBoxIndex2, ui->comboBoxIndex3, ui->comboBoxIndex4, ui->comboBoxIndex5})
        combo->setMaximumWidth(qMax(combo->maximumWidth(), combo->sizeHint().width()));
    // Two alarms side by side within their width limit leave these long
    // captions less room than one line needs.
    const bool twoAlarms = !ui->groupBoxAlarm2->isHidden();
    for (QLabel* label : ui->groupBoxAlarm->findChildren<QLabel*>()) {
        if (label->objectName().startsWith(QLatin1String("labelSwitchingTemperature")))
            label->setWordWrap(twoAlarms);
    }
}

void DialogBIJ::createMenuSidebar()
{
    SharedWidgetManager* manager = sharedWidgetManager();
    if (!manager)
        return;
    // The manager owns it from here and shows it beside the page.
    auto* menu = new DialogBIJMenuControl(nullptr);
    connect(menu, &DialogBIJMenuControl::menuItemClicked, this, &DialogBIJ::onShowSelectedTab);
    manager->adoptWidget(this, menu);
}

void DialogBIJ::setupWidgetHelp()
{
    clearWidgetHelpEntries(m_helpEntries);
    struct Binding {
        QWidget* widget;
        int id;
    };
    const auto help = [this](QWidget* group, const char* text) {
        addWidgetHelp(m_helpEntries, group, QCoreApplication::translate(kHelpContext, text));
    };
    const auto bind = [this](std::initializer_list<Binding> bindings) {
        for (const Binding& b : bindings)
            addWidgetHelpEntry(m_helpEntries, b.widget, QString(), QString::number(b.id), QString());
    };

    help(ui->groupBoxInfrared, kHelpT1);
    help(ui->groupBoxTemperatureUnit, kHelpT2);
    help(ui->groupBoxLCDDisplay, kHelpT3);
    help(ui->groupBoxDeviceSettingsExpert, kHelpT4);
    bind({{ui->comboBoxUnit, 50056},
          {ui->checkBoxAimingLaserStatus, 50062},
          {ui->comboBoxPanelLock, 50063},
          {ui->checkBoxStatusLED, 50084},
          {ui->comboBoxFirstRow, 50078},
          {ui->comboBoxSecondRow, 50079},
          {ui->checkBoxAutomaticSwitchOff, 50080},
          {ui->spinBoxAutomaticSwitchOff, 50080},
          {ui->doubleSpinBoxEmissivity, 50000},
          {ui->doubleSpinBoxTransmittance, 50001},
          {ui->comboBoxAmbientTemperatureSource, 50002},
          {ui->doubleSpinBoxAmbientTemperature, 50003},
          {ui->doubleSpinBoxTrueTemperature, 50004}});

    // Only the Calculate button sends the process temperature.
    connect(ui->pushButtonAutomaticEmissivityCalculation, &QPushButton::clicked, this,
            &DialogBIJ::onCalculateEmissivityFromProcessTemperature, Qt::UniqueConnection);
    disconnect(ui->doubleSpinBoxTrueTemperature, nullptr, this, nullptr);

    help(ui->groupBoxMinMaxHold, kHelpT5);
    bind({{ui->comboBoxHoldMode, 50008},
          {ui->doubleSpinBoxMinTime, 50009},
          {ui->doubleSpinBoxMaxTime, 50010},
          {ui->doubleSpinBoxHoldThreshold, 50011},
          {ui->doubleSpinBoxHoldHysteresis, 50012}});
    help(ui->groupBoxAveraging, kHelpT6);
    bind({{ui->comboBoxAveragingMode, 50005},
          {ui->doubleSpinBoxAveragingTime, 50006},
          {ui->doubleSpinBoxSmartAveragingHysteresis, 50007}});
    help(ui->groupBoxTargetValueSearch, kHelpT7);
    bind({{ui->comboBoxSearchMode, 50081},
          {ui->doubleSpinBoxSearchHysteresis, 50082},
          {ui->doubleSpinBoxResetTime, 50083}});
    help(ui->groupBoxSignalSelection, kHelpT8);
    bind({{ui->radioButtonSelBlock80, kBlockSelection},
          {ui->radioButtonSelBlock81, kBlockSelection},
          {ui->radioButtonSelBlock82, kBlockSelection},
          {ui->radioButtonSelBlock83, kBlockSelection},
          {ui->radioButtonSelBlock84, kBlockSelection},
          {ui->comboBoxIndex1, 50046},
          {ui->comboBoxIndex2, 50047},
          {ui->comboBoxIndex3, 50048},
          {ui->comboBoxIndex4, 50049},
          {ui->comboBoxIndex5, 50050}});
    help(ui->groupBoxContinuousSending, kHelpT9);
    bind({{ui->radioButtonContSendBlock80, kBlockSelection},
          {ui->radioButtonContSendBlock81, kBlockSelection},
          {ui->radioButtonContSendBlock82, kBlockSelection},
          {ui->radioButtonContSendBlock83, kBlockSelection},
          {ui->radioButtonContSendBlock84, kBlockSelection},
          {ui->spinBoxNumberValuesBlock80, 50051},
          {ui->spinBoxNumberValuesBlock81, 50052},
          {ui->spinBoxNumberValuesBlock82, 50053},
          {ui->spinBoxNumberValuesBlock83, 50054},
          {ui->spinBoxNumberValuesBlock84, 50055}});
    help(ui->groupBoxAnalogOutput, kHelpT10);
    help(ui->groupBoxAnalogOutputExpert, kHelpT11);
    bind({{ui->comboBoxOutputMode, 50013},
          {ui->doubleSpinBoxOutputMinValueCurrent, 50018},
          {ui->doubleSpinBoxOutputMaxValueCurrent, 50019},
          {ui->doubleSpinBoxOutputMinValueVoltage, 50014},
          {ui->doubleSpinBoxOutputMaxValueVoltage, 50015},
          {ui->doubleSpinBoxTempForMinOutput, 50016},
          {ui->doubleSpinBoxTempForMaxOutput, 50017},
          {ui->doubleSpinBoxTweakOffset, 50020},
          {ui->doubleSpinBoxTweakGain, 50021}});
    help(ui->groupBoxLoopMaintenance, kHelpT12);
    bind({{ui->comboBoxLoopMaintenanceStatus, 50038},
          {ui->comboBoxTemperatureSelection, 50039},
          {ui->doubleSpinBoxTemperatureValueDigital, 50040},
          {ui->doubleSpinBoxTemperatureValueAnalog, 50043},
          {ui->doubleSpinBoxVoltageValueAnalog, 50041},
          {ui->doubleSpinBoxCurrentValueAnalog, 50085},
          {ui->doubleSpinBoxPercentageValueAnalog, 50042}});
    help(ui->groupBoxCalibration, kHelpT13);
    help(ui->groupBoxAlarm, kHelpT14);
    bind({{ui->comboBoxAlarmSource1, 50022},
          {ui->checkBoxAlarmSwitchingMode1, 50023},
          {ui->radioButtonNormalOpen1, 50023},
          {ui->radioButtonNormalClosed1, 50023},
          {ui->doubleSpinBoxSwitchingTemperatureTProc1, 50024},
          {ui->doubleSpinBoxSwitchingTemperatureTAvg1, 50025},
          {ui->doubleSpinBoxSwitchingTemperatureTAct1, 50026},
          {ui->doubleSpinBoxSwitchingTemperatureTBox1, 50027},
          {ui->doubleSpinBoxSwitchingTemperatureTHead1, 50028},
          {ui->doubleSpinBoxAlarmHysteresis1, 50029},
          {ui->comboBoxAlarmSource2, 50030},
          {ui->checkBoxAlarmSwitchingMode2, 50031},
          {ui->radioButtonNormalOpen2, 50031},
          {ui->radioButtonNormalClosed2, 50031},
          {ui->doubleSpinBoxSwitchingTemperatureTProc2, 50032},
          {ui->doubleSpinBoxSwitchingTemperatureTAvg2, 50033},
          {ui->doubleSpinBoxSwitchingTemperatureTAct2, 50034},
          {ui->doubleSpinBoxSwitchingTemperatureTBox2, 50035},
          {ui->doubleSpinBoxSwitchingTemperatureTHead2, 50036},
          {ui->doubleSpinBoxAlarmHysteresis2, 50037}});
    help(ui->groupBoxFailsafe, kHelpT15);
    bind({{ui->comboBoxFailsafeMode, 50064},
          {ui->checkBoxTProc, 50065},
          {ui->checkBoxTAct, 50065},
          {ui->checkBoxTHead, 50065},
          {ui->checkBoxTBox, 50065},
          {ui->doubleSpinBoxVoltageOutputValueTooLow, 50066},
          {ui->doubleSpinBoxVoltageOutputValueTooHigh, 50067},
          {ui->doubleSpinBoxCurrentOutputValueTooLow, 50068},
          {ui->doubleSpinBoxCurrentOutputValueTooHigh, 50069},
          {ui->doubleSpinBoxMinTProc, 50070},
          {ui->doubleSpinBoxMaxTProc, 50071},
          {ui->doubleSpinBoxMinTAct, 50072},
          {ui->doubleSpinBoxMaxTAct, 50073},
          {ui->doubleSpinBoxMinTHead, 50074},
          {ui->doubleSpinBoxMaxTHead, 50075},
          {ui->doubleSpinBoxMinTBox, 50076},
          {ui->doubleSpinBoxMaxTBox, 50077}});

    // Each stacked page has a help label of its own.
    m_helpDisplay.setHelpLabelChooser([this]() -> QLabel* {
        switch (ui->stackedWidget->currentIndex()) {
        case PageGeneral:
            return ui->labelHelpTextGeneral;
        case PageSignalProcessing:
            return ui->labelHelpTextSignalProcessing;
        case PageOutput:
            return ui->labelHelpTextOutput;
        case PageAlarmAndFailsafe:
            return ui->labelHelpTextAlarmAndFailsafe;
        default:
            return nullptr;
        }
    });
    m_helpDisplay.install(this);
}

void DialogBIJ::retranslate()
{
    setupWidgetHelp();
    // Item texts are set by index: indexes, values and checks stay.
    QList<QWidget*> combos;
    for (QComboBox* combo : ui->stackedWidget->findChildren<QComboBox*>())
        combos.append(combo);
    const QList<bool> blocked = blockWidgetSignals(combos);
    ui->retranslateUi(this);
    restoreWidgetSignals(combos, blocked);
    fitControlsToTheirTexts();
}

bool DialogBIJ::eventFilter(QObject* watched, QEvent* event)
{
    m_helpDisplay.filter(watched, event);
    return SorvexPluginWidget::eventFilter(watched, event);
}

// --- Read and write path ---

void DialogBIJ::runAutomaticSetup()
{
    NivoraQt::SensorInstance* sensor = sensorInstance();
    if (sensor) {
        DriverCall::run([&]() {
            return sensor->sendCommandSetParameters(QStringLiteral("Automatic_Setup"),
                                                    QVariantMap{{QStringLiteral("CP_AutomaticMode"), 1}});
        });
    }
    if (m_qj4618)
        m_qj4618->updateAll();
    else
        UpdateDialogValues();
}

void DialogBIJ::UpdateDialogValues()
{
    // The reader's answer can arrive while a write waits for the sensor:
    // the load follows once that call has returned.
    if (DriverCall::deferWhilePending(this, this, [this]() { UpdateDialogValues(); }))
        return;
    NivoraQt::SensorInstance* sensor = sensorInstance();
    if (!sensor)
        return;
    const ConfigDescription records = updateConfigDescription(sensor, m_qj4618.data());
    if (records.isEmpty())
        return;
    for (const ConfigDescriptionEntry& record : records)
        SetDialogParamValue(record.field(0), record.field(7), record.field(4), record.field(5));
    m_valuesLoaded = true;
}

void DialogBIJ::readConfigParameter(int id)
{
    NivoraQt::SensorInstance* sensor = sensorInstance();
    if (!sensor)
        return;
    QString value;
    const QVariantMap parameters{{QStringLiteral("SP_ParameterID"), id}, {QStringLiteral("CP_UseCachedParameter"), 0}};
    const QVariantMap answers{{QStringLiteral("SA_Value"), QVariant::fromValue<QString*>(&value)}};
    const int result = DriverCall::run([&]() {
        return sensor->sendCommandWithParameters(QStringLiteral("Get_ConfigParameter"), parameters, answers);
    });
    if (result == 0)
        SetDialogParamValue(QString::number(id), value, QString(), QString());
}

void DialogBIJ::readDependentParameters(int id)
{
    for (int dependent : dependentsOf(id, m_controllerType))
        readConfigParameter(dependent);
}

void DialogBIJ::SetDialogParamValue(const QString& id, const QString& value, const QString& minimum,
                                    const QString& maximum)
{
    const WidgetHelpEntry* entry = m_helpEntries.entryOfParameter(id);
    QWidget* widget = entry ? entry->widget : nullptr;
    if (auto* box = qobject_cast<QDoubleSpinBox*>(widget)) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        double low = 0.0;
        double high = 0.0;
        if (!ok || !parseOptionalDouble(minimum, low) || !parseOptionalDouble(maximum, high))
            return;
        const QSignalBlocker blocker(box);
        if (!minimum.isEmpty())
            box->setMinimum(low);
        if (!maximum.isEmpty())
            box->setMaximum(high);
        box->setValue(number);
        box->setToolTip(tr("Value range: [%1..%2]").arg(numberText(box->minimum()), numberText(box->maximum())));
        return;
    }
    if (auto* box = qobject_cast<QSpinBox*>(widget)) {
        bool idOk = false;
        bool ok = false;
        const int parameter = id.toInt(&idOk);
        const int number = value.toInt(&ok);
        int low = 0;
        int high = 0;
        if (!idOk || !ok || !parseOptionalInt(minimum, low) || !parseOptionalInt(maximum, high))
            return;
        if (!minimum.isEmpty())
            box->setMinimum(low);
        if (!maximum.isEmpty())
            box->setMaximum(high);
        // Left unblocked on purpose: a changed count is sent back once, and
        // its read-back finds it unchanged.
        const bool wasBlocked = box->blockSignals(false);
        box->setValue(number);
        box->setToolTip(tr("Value range: [%1..%2]").arg(box->minimum()).arg(box->maximum()));
        box->blockSignals(wasBlocked);
        if (parameter >= kFirstCountParameter && parameter < kFirstCountParameter + 5)
            setDataTimeInterval(box, number);
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        bool idOk = false;
        bool ok = false;
        const int parameter = id.toInt(&idOk);
        const int number = value.toInt(&ok);
        if (!idOk || !ok)
            return;
        applyComboRule(parameter, number);
        const QSignalBlocker blocker(combo);
        combo->setCurrentIndex(parameter == 50008 ? holdModeMapped(number) : number);
        return;
    }
    if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget)) {
        bool ok = false;
        const int number = value.toInt(&ok);
        if (!ok)
            return;
        const int parameter = id.toInt();
        if (parameter == 50023 || parameter == 50031) {
            setAlarmSwitchingMode(parameter, number);
            return;
        }
        if (parameter == 50065) {
            setFailsafeSurveillance(number);
            return;
        }
        if (parameter == kBlockSelection) {
            showSelectedBlock(number - kBlockValueOffset);
            return;
        }
        if (parameter == 50080)
            setAutomaticSwitchOff(number);
        auto* button = static_cast<QAbstractButton*>(widget);
        const QSignalBlocker blocker(button);
        button->setChecked(number != 0);
        return;
    }
    qCWarning(lcConfiguration).noquote() << QStringLiteral("Found no ui element for parameter ") + id;
}

void DialogBIJ::applyComboRule(int id, int value)
{
    switch (id) {
    case 50002:
        updateAmbientTemperatureEnabled(value);
        break;
    case 50005:
        updateAveragingHysteresisEnabled(value);
        break;
    case 50008:
        updateHoldModeEnabled(value);
        break;
    case 50013:
        updateOutputModeControls(value);
        break;
    case 50022:
    case 50030:
        showAlarmSwitchingTemperature(id, value);
        break;
    case 50038:
        updateLoopMaintenanceEnabled(value);
        break;
    case 50046:
    case 50047:
    case 50048:
    case 50049:
    case 50050:
        setSignalSelectionLabels(id, value);
        break;
    case 50056:
        setTemperatureUnitSuffix(value);
        break;
    case 50064:
        updateFailsafeEnabled(value);
        break;
    case 50081:
        updateLedAlignmentEnabled(value);
        break;
    default:
        break;
    }
}

void DialogBIJ::OnLeaveWidget()
{
    if (auto* widget = qobject_cast<QWidget*>(sender()))
        OnLeaveWidget(widget);
}

void DialogBIJ::OnLeaveWidget(QWidget* widget)
{
    if (!m_valuesLoaded || !widget)
        return;
    const WidgetHelpEntry* entry = m_helpEntries.entryOfWidget(widget);
    if (!entry || entry->parameter.isEmpty()) {
        if (widget->objectName().startsWith(kDataTimeIntervalPrefix))
            setNumberOfValues(qobject_cast<QSpinBox*>(widget), false);
        return;
    }
    const QString idText = entry->parameter;
    const int id = idText.toInt();
    const QString value = valueText(widget, id);
    if (value.isNull())
        return;
    NivoraQt::SensorInstance* sensor = sensorInstance();
    if (!sensor)
        return;
    const QVariantMap parameters{{QStringLiteral("SP_ParameterID"), id}, {QStringLiteral("SP_Value"), value}};
    const int result = DriverCall::run(
        [&]() { return sensor->sendCommandSetParameters(QStringLiteral("Set_ConfigParameter"), parameters); });
    qCInfo(lcConfiguration) << "sendCommand(Set_ConfigParameter, SP_ParameterName=" << idText << ", SP_Value=" << value
                            << ")->" << result;
    if (id == 50056) {
        // A new unit changes every temperature: the whole page is read again.
        runAutomaticSetup();
        return;
    }
    readDependentParameters(id);
    readConfigParameter(id);
}

QString DialogBIJ::valueText(QWidget* widget, int id) const
{
    if (auto* box = qobject_cast<QDoubleSpinBox*>(widget))
        return numberText(box->value());
    if (auto* box = qobject_cast<QSpinBox*>(widget))
        return id == 50080 ? automaticSwitchOffValue() : QString::number(box->value());
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        const int index = combo->currentIndex();
        return QString::number(id == 50008 ? holdModeMapped(index) : index);
    }
    if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget)) {
        const auto* button = static_cast<QAbstractButton*>(widget);
        switch (id) {
        case 50023:
        case 50031:
            return alarmSwitchingModeValue(id);
        case 50065:
            return failsafeSurveillanceValue();
        case 50080:
            return automaticSwitchOffValue();
        case kBlockSelection:
            return blockSelectionValue(widget);
        default:
            return QLatin1String(button->isChecked() ? "1" : "0");
        }
    }
    return QString();
}

// --- Parameters spread over several controls ---

QString DialogBIJ::alarmSwitchingModeValue(int id) const
{
    const bool first = id == 50023;
    const QCheckBox* active = first ? ui->checkBoxAlarmSwitchingMode1 : ui->checkBoxAlarmSwitchingMode2;
    const QRadioButton* normalOpen = first ? ui->radioButtonNormalOpen1 : ui->radioButtonNormalOpen2;
    return QString::number((active->isChecked() ? 1 : 0) + (normalOpen->isChecked() ? 2 : 0));
}

void DialogBIJ::setAlarmSwitchingMode(int id, int value)
{
    const bool first = id == 50023;
    QGroupBox* group = first ? ui->groupBoxAlarm1Expert : ui->groupBoxAlarm2Expert;
    QCheckBox* active = first ? ui->checkBoxAlarmSwitchingMode1 : ui->checkBoxAlarmSwitchingMode2;
    QRadioButton* normalClosed = first ? ui->radioButtonNormalClosed1 : ui->radioButtonNormalClosed2;
    QRadioButton* normalOpen = first ? ui->radioButtonNormalOpen1 : ui->radioButtonNormalOpen2;
    const QList<QWidget*> controls{active, normalClosed, normalOpen};
    const QList<bool> blocked = blockWidgetSignals(controls);
    active->setChecked((value & 1) != 0);
    if (value & 2)
        normalOpen->setChecked(true);
    else
        normalClosed->setChecked(true);
    updateAlarmSwitchingModeEnabled(group, active, normalClosed, normalOpen);
    restoreWidgetSignals(controls, blocked);
}

QString DialogBIJ::failsafeSurveillanceValue() const
{
    int mask = 0;
    mask |= ui->checkBoxTProc->isChecked() ? 1 : 0;
    mask |= ui->checkBoxTAct->isChecked() ? 2 : 0;
    mask |= ui->checkBoxTHead->isChecked() ? 4 : 0;
    mask |= ui->checkBoxTBox->isChecked() ? 8 : 0;
    return QString::number(mask);
}

void DialogBIJ::setFailsafeSurveillance(int value)
{
    const std::pair<QCheckBox*, int> bits[] = {
        {ui->checkBoxTProc, 1}, {ui->checkBoxTAct, 2}, {ui->checkBoxTHead, 4}, {ui->checkBoxTBox, 8}};
    for (const auto& [box, bit] : bits) {
        const QSignalBlocker blocker(box);
        box->setChecked((value & bit) != 0);
    }
}

QString DialogBIJ::automaticSwitchOffValue() const
{
    if (!ui->checkBoxAutomaticSwitchOff->isChecked())
        return QStringLiteral("0");
    return QString::number(ui->spinBoxAutomaticSwitchOff->value());
}

void DialogBIJ::setAutomaticSwitchOff(int value)
{
    if (value > 0) {
        const QSignalBlocker blocker(ui->checkBoxAutomaticSwitchOff);
        ui->checkBoxAutomaticSwitchOff->setChecked(true);
    }
    ui->spinBoxAutomaticSwitchOff->setEnabled(value > 0);
    if (value > 0) {
        const QSignalBlocker blocker(ui->spinBoxAutomaticSwitchOff);
        ui->spinBoxAutomaticSwitchOff->setValue(value);
    }
}

QString DialogBIJ::blockSelectionValue(QWidget* button) const
{
    const QList<QWidget*> selection{ui->radioButtonSelBlock80, ui->radioButtonSelBlock81, ui->radioButtonSelBlock82,
                                    ui->radioButtonSelBlock83, ui->radioButtonSelBlock84};
    const QList<QWidget*> sending{ui->radioButtonContSendBlock80, ui->radioButtonContSendBlock81,
                                  ui->radioButtonContSendBlock82, ui->radioButtonContSendBlock83,
                                  ui->radioButtonContSendBlock84};
    int index = selection.indexOf(button);
    if (index < 0)
        index = sending.indexOf(button);
    return QString::number(kBlockValueOffset + qMax(index, 0));
}

// --- Number of values and data time interval ---

void DialogBIJ::setDataTimeInterval(QSpinBox* countBox, int count)
{
    const int block = m_countBoxes.indexOf(countBox);
    if (block < 0 || m_measuringRate <= 0.0)
        return;
    // Whole milliseconds per sample.
    const int factor = int(1000.0 / m_measuringRate);
    m_shownCounts[block] = count;
    QSpinBox* interval = m_intervalBoxes.at(block);
    interval->setMinimum(factor * countBox->minimum());
    interval->setMaximum(factor * countBox->maximum());
    const QSignalBlocker blocker(interval);
    interval->setValue(count * factor);
}

void DialogBIJ::setNumberOfValues(QSpinBox* intervalBox, bool write)
{
    const int block = m_intervalBoxes.indexOf(intervalBox);
    if (block < 0 || m_measuringRate <= 0.0)
        return;
    const int factor = int(1000.0 / m_measuringRate);
    const int interval = intervalBox->value();
    // A shown interval is a whole multiple of the factor and gives its count
    // back exactly; the exact rate would turn 999 ms at 3/s into 2 values.
    const int count =
        factor > 0 && interval % factor == 0 ? interval / factor : int(interval / (1000.0 / m_measuringRate));
    QSpinBox* countBox = m_countBoxes.at(block);
    {
        const QSignalBlocker blocker(countBox);
        countBox->setValue(count);
    }
    if (!write)
        return;
    if (count == m_shownCounts.at(block)) {
        // Leaving the box without a new count sends nothing.
        setDataTimeInterval(countBox, count);
        return;
    }
    OnLeaveWidget(countBox);
}

void DialogBIJ::enableDataTimeIntervals()
{
    // Without a rate there is nothing to convert between.
    for (QSpinBox* box : m_intervalBoxes)
        box->setEnabled(m_measuringRate > 0.0);
}

// --- Firmware reset and transfer filters ---

void DialogBIJ::doReset()
{
    NivoraQt::SensorInstance* sensor = sensorInstance();
    int result = -1;
    if (sensor) {
        const QVariantMap parameters{{QStringLiteral("SP_ParameterID"), kResetParameter},
                                     {QStringLiteral("SP_Value"), QStringLiteral("1")}};
        result = DriverCall::run(
            [&]() { return sensor->sendCommandSetParameters(QStringLiteral("Set_ConfigParameter"), parameters); });
    }
    qCInfo(lcConfiguration) << "sendCommand(Set_ConfigParameter, SP_ParameterName=" << kResetParameter
                            << ", SP_Value=" << 1 << ")->" << result;
    if (result == 0)
        StatusBar::instance()->setStatusText(tr("Firmware was successfully reset!"), LogInfo, true, 5000);
    else
        StatusBar::instance()->setStatusText(tr("Resetting the firmware failed!"), LogError, false, 5000);
}

bool DialogBIJ::exportsParameter(const ConfigDescriptionEntry& entry)
{
    const QString& id = entry.id();
    return id != QLatin1String("50059") && id != QLatin1String("50060") && id != QLatin1String("50004");
}

bool DialogBIJ::importsParameter(const QString& parameterId)
{
    return parameterId != QLatin1String("50004");
}

// --- View state, resume and the loop-maintenance guard ---

bool DialogBIJ::isLoopMaintenanceGroupChecked() const
{
    return ui->groupBoxLoopMaintenance->isChecked();
}

QString DialogBIJ::settingsGroup() const
{
    NivoraQt::SensorInstance* sensor = sensorInstance();
    return QStringLiteral("SensorType_%1_%2").arg(sensor ? sensor->sensorType() : 0).arg(m_controllerType);
}

QWidget* DialogBIJ::firstSharedWidget(const char* className) const
{
    SharedWidgetManager* manager = sharedWidgetManager();
    if (!manager)
        return nullptr;
    for (QWidget* widget : manager->sharedWidgets()) {
        if (widget && widget->inherits(className))
            return widget;
    }
    return nullptr;
}

DialogBIJMenuControl* DialogBIJ::menuSidebar() const
{
    // The page's own menu first: with two pyrometers open the first shared
    // one belongs to the other page.
    if (SharedWidgetManager* manager = sharedWidgetManager()) {
        for (const WidgetUse& use : manager->pageWidgetUses(const_cast<DialogBIJ*>(this))) {
            if (auto* menu = qobject_cast<DialogBIJMenuControl*>(use.widget.data()))
                return menu;
        }
    }
    return qobject_cast<DialogBIJMenuControl*>(firstSharedWidget("DialogBIJMenuControl"));
}

void DialogBIJ::restoreViewState()
{
    QSettings settings;
    settings.beginGroup(settingsGroup());
    for (QGroupBox* group : qAsConst(m_expertWidgets))
        group->setChecked(settings.value(group->objectName(), false).toBool());
    const QString current = settings.value(QStringLiteral("currentTab"), ui->pageGeneral->objectName()).toString();
    settings.endGroup();
    for (int i = 0; i < ui->stackedWidget->count(); ++i) {
        if (ui->stackedWidget->widget(i)->objectName() != current)
            continue;
        // The menu sidebar checks its button and reports the page back.
        if (DialogBIJMenuControl* menu = menuSidebar())
            menu->selectMenuElement(i);
        break;
    }
}

void DialogBIJ::saveViewState()
{
    QSettings settings;
    settings.beginGroup(settingsGroup());
    for (QGroupBox* group : qAsConst(m_expertWidgets))
        settings.setValue(group->objectName(), group->isChecked());
    settings.setValue(QStringLiteral("currentTab"), ui->stackedWidget->currentWidget()->objectName());
    settings.endGroup();
}

void DialogBIJ::onShowSelectedTab(DialogBIJMenuControl::MENU_CLICKED menuItem)
{
    ui->stackedWidget->setCurrentIndex(menuItem);
}

void DialogBIJ::resume()
{
    if (m_sensor) {
        if (SignalOutputStream* stream = m_sensor->getService<SignalOutputStream>())
            stream->stopDAQ();
    }
    NivoraQt::SensorInstance* sensor = sensorInstance();
    double rate = 0.0;
    const int result = sensor ? DriverCall::run([&]() {
        return sensor->sendCommandGetDouble(QStringLiteral("Get_Samplerate"), QStringLiteral("SA_Measrate"), &rate);
    })
                              : -1;
    m_measuringRate = result == 0 ? rate : 0.0;
    enableDataTimeIntervals();
    runAutomaticSetup();
}

void DialogBIJ::suspend()
{
    if (m_qj4618)
        m_qj4618->refreshBlocks();
}

void DialogBIJ::onLoopMaintenanceExpertGroupEnabled(bool enabled)
{
    if (!enabled && ui->comboBoxLoopMaintenanceStatus->currentIndex() == 1) {
        emit showInfoWarningActionOverlay(kLoopMaintenanceKey, this, true,
                                          QStringLiteral("Loop Maintenance is still active!<br/> Do you want to "
                                                         "deactivate it?"),
                                          QString(), OverlayKombi::HighPriority, QStringLiteral("No"),
                                          QStringLiteral("Yes"));
    }
    emit loopMaintenanceExpertEnabled(enabled);
}

void DialogBIJ::onInfoWarningAccepted(QString key, QString additionalInfo)
{
    Q_UNUSED(additionalInfo)
    if (key != kLoopMaintenanceKey)
        return;
    {
        const QSignalBlocker blocker(ui->comboBoxLoopMaintenanceStatus);
        ui->comboBoxLoopMaintenanceStatus->setCurrentIndex(0);
    }
    // The sidebar writes 50038 = 0 and clears the status bar's bit.
    if (auto* sidebar =
            qobject_cast<DialogBIJLoopMaintenanceControl*>(firstSharedWidget("DialogBIJLoopMaintenanceControl")))
        sidebar->onApplyLoopMaintenanceStatus(false);
}

void DialogBIJ::onCalculateEmissivityFromProcessTemperature()
{
    OnLeaveWidget(ui->doubleSpinBoxTrueTemperature);
}

// --- Signal blocking ---

QList<bool> DialogBIJ::blockWidgetSignals(const QList<QWidget*>& widgets)
{
    QList<bool> previous;
    for (QWidget* widget : widgets)
        previous.append(widget->blockSignals(true));
    return previous;
}

void DialogBIJ::restoreWidgetSignals(const QList<QWidget*>& widgets, const QList<bool>& blocked)
{
    for (int i = 0; i < widgets.size() && i < blocked.size(); ++i)
        widgets.at(i)->blockSignals(blocked.at(i));
}

// --- Dependent-control rules ---
// A rule only enables, shows, names or marks controls; it never writes and
// never changes a value.

namespace {

void setEnabledAll(std::initializer_list<QWidget*> widgets, bool enabled)
{
    for (QWidget* widget : widgets)
        widget->setEnabled(enabled);
}

void setVisibleAll(std::initializer_list<QWidget*> widgets, bool visible)
{
    for (QWidget* widget : widgets)
        widget->setVisible(visible);
}

const char* const kTemperatureTypes[] = {"TProc", "TAvg", "TAct", "TBox", "THead"};

}  // namespace

void DialogBIJ::updateAmbientTemperatureEnabled(int mode)
{
    if (!ui->groupBoxInfraredExpert->isChecked())
        return;
    setEnabledAll({ui->labelAmbientTemperature, ui->doubleSpinBoxAmbientTemperature}, mode == 0);
}

void DialogBIJ::updateAveragingHysteresisEnabled(int value)
{
    setEnabledAll({ui->labelSmartAveragingHysteresis, ui->doubleSpinBoxSmartAveragingHysteresis}, value == 1);
}

void DialogBIJ::updateHoldModeEnabled(int value)
{
    const QList<QWidget*> minimum{ui->labelMinTime, ui->doubleSpinBoxMinTime};
    const QList<QWidget*> maximum{ui->labelMaxTime, ui->doubleSpinBoxMaxTime};
    const QList<QWidget*> threshold{ui->labelHoldThreshold, ui->doubleSpinBoxHoldThreshold};
    const QList<QWidget*> hysteresis{ui->labelHoldHysteresis, ui->doubleSpinBoxHoldHysteresis};
    QList<QWidget*> enable;
    QList<QWidget*> disable;
    switch (value) {
    case 0:
        disable = minimum + maximum + threshold + hysteresis;
        break;
    case 1:
        enable = maximum;
        disable = minimum + threshold + hysteresis;
        break;
    case 2:
        enable = minimum;
        disable = maximum + threshold + hysteresis;
        break;
    case 3:
        enable = threshold + hysteresis + maximum;
        disable = minimum;
        break;
    case 4:
        enable = threshold + hysteresis + minimum;
        disable = maximum;
        break;
    default:
        return;
    }
    for (QWidget* widget : qAsConst(enable))
        widget->setEnabled(true);
    for (QWidget* widget : qAsConst(disable))
        widget->setEnabled(false);
}

void DialogBIJ::updateOutputModeControls(int mode)
{
    const bool active = mode != 0;
    ui->groupBoxAnalogOutputExpert->setEnabled(active);
    const auto voltageScaling = {static_cast<QWidget*>(ui->labelOutputMinimumValueVoltage),
                                 static_cast<QWidget*>(ui->doubleSpinBoxOutputMinValueVoltage),
                                 static_cast<QWidget*>(ui->labelOutputMaximumValueVoltage),
                                 static_cast<QWidget*>(ui->doubleSpinBoxOutputMaxValueVoltage)};
    const auto currentScaling = {static_cast<QWidget*>(ui->labelOutputMinimumValueCurrent),
                                 static_cast<QWidget*>(ui->doubleSpinBoxOutputMinValueCurrent),
                                 static_cast<QWidget*>(ui->labelOutputMaximumValueCurrent),
                                 static_cast<QWidget*>(ui->doubleSpinBoxOutputMaxValueCurrent)};
    const bool voltage = mode == 0 || mode == 1;
    setVisibleAll(voltageScaling, voltage);
    setVisibleAll({ui->labelVoltageValueAnalog, ui->doubleSpinBoxVoltageValueAnalog}, voltage);
    const bool current = mode == 2 || (mode == 0 && m_controllerType != 0);
    setVisibleAll(currentScaling, current);
    setVisibleAll({ui->labelCurrentValueAnalog, ui->doubleSpinBoxCurrentValueAnalog}, current);
    if (ui->groupBoxAnalogOutputExpert->isChecked()) {
        setEnabledAll({ui->labelTempForMinOutput, ui->doubleSpinBoxTempForMinOutput, ui->labelTempForMaxOutput,
                       ui->doubleSpinBoxTempForMaxOutput},
                      active);
        setEnabledAll(currentScaling, active);
        setEnabledAll(voltageScaling, active);
    }
    if (ui->groupBoxLoopMaintenance->isChecked()) {
        setEnabledAll({ui->labelPercentageValueAnalog, ui->doubleSpinBoxPercentageValueAnalog,
                       ui->labelTemperatureValueAnalog, ui->doubleSpinBoxTemperatureValueAnalog,
                       ui->labelVoltageValueAnalog, ui->doubleSpinBoxVoltageValueAnalog, ui->labelCurrentValueAnalog,
                       ui->doubleSpinBoxCurrentValueAnalog},
                      active && ui->comboBoxLoopMaintenanceStatus->currentIndex() == 1);
    }
}

void DialogBIJ::showAlarmSwitchingTemperature(int id, int source)
{
    const bool first = id == 50022;
    const QList<std::pair<QWidget*, QWidget*>> rows =
        first ? QList<std::pair<QWidget*, QWidget*>>{{ui->labelSwitchingTemperatureTProc1,
                                                      ui->doubleSpinBoxSwitchingTemperatureTProc1},
                                                     {ui->labelSwitchingTemperatureTAvg1,
                                                      ui->doubleSpinBoxSwitchingTemperatureTAvg1},
                                                     {ui->labelSwitchingTemperatureTAct1,
                                                      ui->doubleSpinBoxSwitchingTemperatureTAct1},
                                                     {ui->labelSwitchingTemperatureTBox1,
                                                      ui->doubleSpinBoxSwitchingTemperatureTBox1},
                                                     {ui->labelSwitchingTemperatureTHead1,
                                                      ui->doubleSpinBoxSwitchingTemperatureTHead1}}
              : QList<std::pair<QWidget*, QWidget*>>{
                    {ui->labelSwitchingTemperatureTProc2, ui->doubleSpinBoxSwitchingTemperatureTProc2},
                    {ui->labelSwitchingTemperatureTAvg2, ui->doubleSpinBoxSwitchingTemperatureTAvg2},
                    {ui->labelSwitchingTemperatureTAct2, ui->doubleSpinBoxSwitchingTemperatureTAct2},
                    {ui->labelSwitchingTemperatureTBox2, ui->doubleSpinBoxSwitchingTemperatureTBox2},
                    {ui->labelSwitchingTemperatureTHead2, ui->doubleSpinBoxSwitchingTemperatureTHead2}};
    for (int i = 0; i < rows.size(); ++i) {
        rows.at(i).first->setVisible(i == source);
        rows.at(i).second->setVisible(i == source);
    }
}

void DialogBIJ::updateAlarmSwitchingModeEnabled(QGroupBox* group, QCheckBox* active, QRadioButton* normalClosed,
                                                QRadioButton* normalOpen)
{
    if (!group->isChecked())
        return;
    setEnabledAll({normalClosed, normalOpen}, active->isChecked());
}

void DialogBIJ::updateLoopMaintenanceEnabled(int status)
{
    const bool enabled = status == 1;
    if (ui->groupBoxLoopMaintenance->isChecked()) {
        setEnabledAll({ui->labelTemperatureSelection, ui->comboBoxTemperatureSelection,
                       ui->labelTemperatureValueDigital, ui->doubleSpinBoxTemperatureValueDigital},
                      enabled);
        setEnabledAll({ui->labelTemperatureValueAnalog, ui->doubleSpinBoxTemperatureValueAnalog,
                       ui->labelVoltageValueAnalog, ui->doubleSpinBoxVoltageValueAnalog, ui->labelCurrentValueAnalog,
                       ui->doubleSpinBoxCurrentValueAnalog, ui->labelPercentageValueAnalog,
                       ui->doubleSpinBoxPercentageValueAnalog},
                      enabled && ui->comboBoxOutputMode->currentIndex() != 0);
    }
    if (enabled)
        StatusBar::instance()->setToolStatus(StatusBar::ToolStatusLoopMaintenance, false);
    else
        StatusBar::instance()->unsetToolStatus(StatusBar::ToolStatusLoopMaintenance);
}

void DialogBIJ::setSignalSelectionLabels(int id, int type)
{
    if (type < 0 || type > 4) {
        qCWarning(lcConfiguration).noquote()
            << QStringLiteral("Parameter %1: no temperature type %2, labels kept").arg(id).arg(type);
        return;
    }
    const int position = id - 50045;
    for (int block = position - 1; block <= 4; ++block) {
        if (block < 0)
            continue;
        const QString name = QStringLiteral("labelIndex%1Block8%2").arg(position).arg(block);
        if (auto* label = ui->groupBoxSignalSelection->findChild<QLabel*>(name))
            label->setText(QLatin1String(kTemperatureTypes[type]));
    }
}

void DialogBIJ::setTemperatureUnitSuffix(int unit)
{
    const QString suffix = unit != 0 ? QStringLiteral("°F") : QStringLiteral("°C");
    for (QDoubleSpinBox* box : temperatureSpinBoxes())
        box->setSuffix(suffix);
}

QList<QDoubleSpinBox*> DialogBIJ::temperatureSpinBoxes() const
{
    return {ui->doubleSpinBoxAmbientTemperature,
            ui->doubleSpinBoxTrueTemperature,
            ui->doubleSpinBoxHoldThreshold,
            ui->doubleSpinBoxHoldHysteresis,
            ui->doubleSpinBoxSmartAveragingHysteresis,
            ui->doubleSpinBoxSearchHysteresis,
            ui->doubleSpinBoxTemperatureValueDigital,
            ui->doubleSpinBoxTemperatureValueAnalog,
            ui->doubleSpinBoxTempForMinOutput,
            ui->doubleSpinBoxTempForMaxOutput,
            ui->doubleSpinBoxTweakOffset,
            ui->doubleSpinBoxSwitchingTemperatureTProc1,
            ui->doubleSpinBoxSwitchingTemperatureTAvg1,
            ui->doubleSpinBoxSwitchingTemperatureTAct1,
            ui->doubleSpinBoxSwitchingTemperatureTBox1,
            ui->doubleSpinBoxSwitchingTemperatureTHead1,
            ui->doubleSpinBoxAlarmHysteresis1,
            ui->doubleSpinBoxSwitchingTemperatureTProc2,
            ui->doubleSpinBoxSwitchingTemperatureTAvg2,
            ui->doubleSpinBoxSwitchingTemperatureTAct2,
            ui->doubleSpinBoxSwitchingTemperatureTBox2,
            ui->doubleSpinBoxSwitchingTemperatureTHead2,
            ui->doubleSpinBoxAlarmHysteresis2,
            ui->doubleSpinBoxMinTProc,
            ui->doubleSpinBoxMaxTProc,
            ui->doubleSpinBoxMinTAct,
            ui->doubleSpinBoxMaxTAct,
            ui->doubleSpinBoxMinTHead,
            ui->doubleSpinBoxMaxTHead,
            ui->doubleSpinBoxMinTBox,
            ui->doubleSpinBoxMaxTBox};
}

void DialogBIJ::updateFailsafeEnabled(int mode)
{
    if (!ui->groupBoxFailsafe->isChecked())
        return;
    ui->groupBoxAnalogThresholds->setEnabled(mode == 1);
    setEnabledAll({ui->labelSurveillance, ui->checkBoxTProc, ui->checkBoxTAct, ui->checkBoxTHead, ui->checkBoxTBox,
                   ui->groupBoxTemperatureThresholds},
                  mode != 0);
}

void DialogBIJ::updateLedAlignmentEnabled(int mode)
{
    if (!ui->groupBoxTargetValueSearch->isChecked())
        return;
    setEnabledAll(
        {ui->labelHysteresis, ui->doubleSpinBoxSearchHysteresis, ui->labelResetTime, ui->doubleSpinBoxResetTime},
        mode > 0);
}

void DialogBIJ::showSelectedBlock(int block)
{
    if (block < 0 || block > 4) {
        qCWarning(lcConfiguration).noquote()
            << QStringLiteral("Parameter 754: no block for %1, selection kept").arg(block + kBlockValueOffset);
        return;
    }
    const QList<QList<QWidget*>> selection{
        {ui->radioButtonSelBlock80, ui->labelIndex1Block80},
        {ui->radioButtonSelBlock81, ui->labelIndex1Block81, ui->labelIndex2Block81},
        {ui->radioButtonSelBlock82, ui->labelIndex1Block82, ui->labelIndex2Block82, ui->labelIndex3Block82},
        {ui->radioButtonSelBlock83, ui->labelIndex1Block83, ui->labelIndex2Block83, ui->labelIndex3Block83,
         ui->labelIndex4Block83},
        {ui->radioButtonSelBlock84, ui->labelIndex1Block84, ui->labelIndex2Block84, ui->labelIndex3Block84,
         ui->labelIndex4Block84, ui->labelIndex5Block84}};
    QList<QList<QWidget*>> sending;
    const QList<QRadioButton*> sendButtons{ui->radioButtonContSendBlock80, ui->radioButtonContSendBlock81,
                                           ui->radioButtonContSendBlock82, ui->radioButtonContSendBlock83,
                                           ui->radioButtonContSendBlock84};
    for (int j = 0; j < 5; ++j)
        sending.append({sendButtons.at(j), m_countBoxes.at(j), m_intervalBoxes.at(j)});
    highlightSelectedBlock(block, selection);
    highlightSelectedBlock(block, sending);
}

void DialogBIJ::highlightSelectedBlock(int block, const QList<QList<QWidget*>>& blocks)
{
    if (block < 0 || block >= blocks.size())
        return;
    auto* selected = qobject_cast<QRadioButton*>(blocks.at(block).first());
    if (selected)
        selected->setChecked(true);
    for (const QList<QWidget*>& widgets : blocks) {
        for (QWidget* widget : widgets)
            widget->setStyleSheet(QString());
    }
    if (selected)
        selected->setChecked(true);
    for (QWidget* widget : blocks.at(block))
        widget->setStyleSheet(QStringLiteral("font-weight: bold;"));
}
