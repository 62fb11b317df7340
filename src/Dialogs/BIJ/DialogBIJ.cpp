/*
 * Shows the pyrometer's settings on four stacked pages and keeps the controls in step with the
 * sensor's parameters. buildParameterRows binds controls to parameter ids; an edit reaches
 * OnLeaveWidget, which commits it through these bindings, and values from the sensor come in
 * through SetDialogParamValue, are shown by the same rows and then run the rule that enables,
 * shows or names dependent controls. resume reads the measuring rate first and then starts a load,
 * because value counts are converted to time intervals with that rate. Edits are dropped until the
 * first load has set m_valuesLoaded. The controller type, found in the constructor, decides which
 * controls and dependent parameters exist, and together with the sensor type it names the settings
 * group of the saved view state.
 */
#include "Dialogs/BIJ/DialogBIJ.h"

#include "ui_DialogBIJ.h"

#include "DAQ/sensordaqhandler.h"
#include "Flankpanes/DialogBIJLoopMaintenanceControl/dialogbijloopmaintenancecontrol.h"
#include "General/ConnectedSensorInfo.h"
#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"
#include "General/SensorViaQJ4618.h"
#include "General/SettingsKit/ParameterBindings.h"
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
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>

#include <functional>
#include <iterator>

namespace {

using SettingsKit::ParameterCodec;
using SettingsKit::ParameterKey;
using SettingsKit::ParameterRow;

// The pyrometer's configuration parameters.
namespace BIJParameter {
// An unscoped enum over int, so ids convert without a cast and runs of parameters are addressed as
// first id plus position. SwitchingTemperature1 + 4 is 50028, the last id before AlarmHysteresis1;
// SignalIndex1 + 4 is 50050 and NumberOfValues80 + 4 is 50055. A new name must not land inside
// such a run.
enum : int {
    // Its value is kBlockValueOffset plus the position of the block, so 112 to 116 stand for
    // blocks 80 to 84.
    BlockSelection = 754,
    Emissivity = 50000,
    Transmittance = 50001,
    AmbientTemperatureSource = 50002,
    AmbientTemperature = 50003,
    // Writing it makes the sensor change Emissivity, which is why it is sent on request and kept
    // out of export and import.
    TrueTemperature = 50004,
    AveragingMode = 50005,
    AveragingTime = 50006,
    SmartAveragingHysteresis = 50007,
    HoldMode = 50008,
    HoldMinTime = 50009,
    HoldMaxTime = 50010,
    HoldThreshold = 50011,
    HoldHysteresis = 50012,
    OutputMode = 50013,
    OutputMinVoltage = 50014,
    OutputMaxVoltage = 50015,
    TemperatureForMinOutput = 50016,
    TemperatureForMaxOutput = 50017,
    OutputMinCurrent = 50018,
    OutputMaxCurrent = 50019,
    TweakOffset = 50020,
    TweakGain = 50021,
    AlarmSource1 = 50022,
    AlarmSwitchingMode1 = 50023,
    // The switching temperatures of TProc, TAvg, TAct, TBox and THead.
    SwitchingTemperature1 = 50024,
    AlarmHysteresis1 = 50029,
    AlarmSource2 = 50030,
    AlarmSwitchingMode2 = 50031,
    SwitchingTemperature2 = 50032,
    AlarmHysteresis2 = 50037,
    LoopMaintenanceStatus = 50038,
    SimulatedTemperatureType = 50039,
    SimulatedTemperatureDigital = 50040,
    SimulatedVoltage = 50041,
    SimulatedPercentage = 50042,
    SimulatedTemperatureAnalog = 50043,
    // The type at positions 1 to 5 of the signal selection.
    SignalIndex1 = 50046,
    // The number of values of blocks 80 to 84.
    NumberOfValues80 = 50051,
    TemperatureUnit = 50056,
    // Has no control and no row; doReset writes it through an exchange of its own.
    FirmwareReset = 50061,
    AimingLaser = 50062,
    PanelLock = 50063,
    FailsafeMode = 50064,
    FailsafeSurveillance = 50065,
    FailsafeVoltageTooLow = 50066,
    FailsafeVoltageTooHigh = 50067,
    FailsafeCurrentTooLow = 50068,
    FailsafeCurrentTooHigh = 50069,
    FailsafeMinTProc = 50070,
    FailsafeMaxTProc = 50071,
    FailsafeMinTAct = 50072,
    FailsafeMaxTAct = 50073,
    FailsafeMinTHead = 50074,
    FailsafeMaxTHead = 50075,
    FailsafeMinTBox = 50076,
    FailsafeMaxTBox = 50077,
    DisplayFirstRow = 50078,
    DisplaySecondRow = 50079,
    AutomaticSwitchOff = 50080,
    SearchMode = 50081,
    SearchHysteresis = 50082,
    SearchResetTime = 50083,
    StatusLed = 50084,
    SimulatedCurrent = 50085,
};
}  // namespace BIJParameter

// Sent along with the question about the active simulation and compared again in
// onInfoWarningAccepted, so that answers to other overlays are ignored.
const QString kLoopMaintenanceKey = QStringLiteral("LoopMaintenance");
// OnLeaveWidget recognises the interval boxes by this start of their object names, since they have
// no row. The names in the form must keep it.
const QString kDataTimeIntervalPrefix = QStringLiteral("spinBoxDataTimeIntervalBlock");
// Added on writing and subtracted on showing the block selection: block 82 has position 2 and
// travels as 114.
constexpr int kBlockValueOffset = 112;
// Counts both the blocks and the positions of the signal selection. The lists of count boxes,
// interval boxes and shown counts need this many entries.
constexpr int kBlocks = 5;

// The sensor's hold-mode values put minimum search before maximum search;
// the combo box lists them the other way round. The map is its own inverse.
int holdModeMapped(int value)
{
    // 1 and 2 change places, as do 3 and 4, while 0 stays: 1 gives 2, and 2 gives 1 again.
    // indexCodec relies on this, because it uses one function for both directions.
    static const int map[] = {0, 2, 1, 4, 3};
    // Values outside the table pass unchanged, among them the -1 of a combo box without a
    // selection.
    return value >= 0 && value <= 4 ? map[value] : value;
}

// For combo boxes that list their items in the sensor's order; indexCodec needs a function in any
// case.
int unmapped(int value)
{
    return value;
}

// Rounds to six significant digits and uses a decimal point whatever the locale: 1234.5678 becomes
// "1234.57", and 1234567 becomes "1.23457e+06".
QString numberText(double value)
{
    return QString::number(value, 'g', 6);
}

// Empty text counts as success and leaves out as it was, so the caller has to test for empty text
// before it uses the number. Text that is no number returns false and sets out to 0.
bool parseOptionalDouble(const QString& text, double& out)
{
    if (text.isEmpty())
        return true;
    bool ok = false;
    out = text.toDouble(&ok);
    return ok;
}

// The same contract for whole numbers; "12.5" is refused, as toInt takes no fraction.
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
    using namespace BIJParameter;
    // Keyed by the written parameter, which is itself missing from its list because the kit reads
    // it back separately. The simulated voltage, percentage and analog temperature each list the
    // other two, so writing one refreshes the whole set.
    QMap<int, QList<int>> map{
        {TrueTemperature, {Emissivity}},
        {OutputMode, {SimulatedVoltage}},
        {AlarmSource1, {AlarmSwitchingMode1}},
        {AlarmSource2, {AlarmSwitchingMode2}},
        {LoopMaintenanceStatus,
         {SimulatedTemperatureDigital, SimulatedVoltage, SimulatedPercentage, SimulatedTemperatureAnalog}},
        {SimulatedVoltage, {SimulatedTemperatureAnalog, SimulatedPercentage}},
        {SimulatedPercentage, {SimulatedTemperatureAnalog, SimulatedVoltage}},
        {SimulatedTemperatureAnalog, {SimulatedPercentage, SimulatedVoltage}},
    };
    // The [] access extends lists that exist already: OutputMode then gives SimulatedVoltage
    // followed by SimulatedCurrent. For type 0 the current stays out, matching the controls
    // adaptToControllerType hides.
    if (controllerType != 0) {
        // Only these controllers have the current output.
        for (int written : {OutputMode, LoopMaintenanceStatus, SimulatedPercentage, SimulatedTemperatureAnalog})
            map[written].append(SimulatedCurrent);
        map.insert(SimulatedCurrent, {SimulatedTemperatureAnalog, SimulatedPercentage});
    }
    // An id without an entry gives an empty list, so nothing further is read for it.
    return map.value(id);
}

// A parameter that travels as an integer: the codec of a control whose
// value the page composes itself.
ParameterCodec integerCodec(std::function<QString()> valueOf, std::function<void(int)> show)
{
    // The widget argument is ignored here, which lets several controls share one composed value.
    // valueOf may be passed as null only if the codec's valueOf is replaced before use, as the
    // block selection does; calling an empty std::function throws.
    return {[valueOf](const QWidget*) { return valueOf(); },
            [show](QWidget*, const QString& text) {
                bool ok = false;
                const int value = text.toInt(&ok);
                // Text that is no whole number reports false and leaves the controls untouched.
                if (ok)
                    show(value);
                return ok;
            }};
}

// A double spin box: six significant digits, the range in the tooltip.
ParameterCodec decimalCodec()
{
    // A widget of another type gives empty text instead of a number.
    return {[](const QWidget* widget) {
                const auto* box = qobject_cast<const QDoubleSpinBox*>(widget);
                return box ? numberText(box->value()) : QString();
            },
            [](QWidget* widget, const QString& text) {
                auto* box = qobject_cast<QDoubleSpinBox*>(widget);
                bool ok = false;
                const double value = text.toDouble(&ok);
                if (!box || !ok)
                    return false;
                // setValue clamps to the range of the box, so the sensor's limits have to be in
                // place first; SetDialogParamValue sees to that. The tooltip then quotes the same
                // limits.
                box->setValue(value);
                box->setToolTip(
                    DialogBIJ::tr("Value range: [%1..%2]").arg(numberText(box->minimum()), numberText(box->maximum())));
                return true;
            }};
}

// An integer spin box, the range in the tooltip.
ParameterCodec countCodec()
{
    // Whole numbers are written in full, without the rounding of decimalCodec.
    return {[](const QWidget* widget) {
                const auto* box = qobject_cast<const QSpinBox*>(widget);
                return box ? QString::number(box->value()) : QString();
            },
            [](QWidget* widget, const QString& text) {
                auto* box = qobject_cast<QSpinBox*>(widget);
                bool ok = false;
                // A text with a fraction, such as "5.0", does not parse, and the box keeps its
                // number.
                const int value = text.toInt(&ok);
                if (!box || !ok)
                    return false;
                box->setValue(value);
                box->setToolTip(DialogBIJ::tr("Value range: [%1..%2]").arg(box->minimum()).arg(box->maximum()));
                return true;
            }};
}

// A combo box's index; the sensor may order its values otherwise.
ParameterCodec indexCodec(int (*mapped)(int))
{
    // The same function translates index to sensor value and back, so it must be its own inverse.
    // With holdModeMapped, index 3 is written as 4, and a 4 read from the sensor selects index 3.
    return {[mapped](const QWidget* widget) {
                const auto* combo = qobject_cast<const QComboBox*>(widget);
                return combo ? QString::number(mapped(combo->currentIndex())) : QString();
            },
            [mapped](QWidget* widget, const QString& text) {
                auto* combo = qobject_cast<QComboBox*>(widget);
                bool ok = false;
                const int value = text.toInt(&ok);
                if (!combo || !ok)
                    return false;
                // An index beyond the items leaves the box without a selection, and valueOf then
                // reports -1 for it.
                combo->setCurrentIndex(mapped(value));
                return true;
            }};
}

// Must equal the context written in the QT_TRANSLATE_NOOP lines below, or translate finds no
// entry. Those macros only mark the texts for extraction; the translation happens in
// setupWidgetHelp, so a change of language can fetch them anew.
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

// The state of the page. The two exchanges receive functions that capture this, so they ask for
// the sensor at the time of each call, and the object has to stay at one address; the page holds
// it through a unique_ptr.
struct DialogBIJ::Private {
    Private(ManagedSensorInstance* sensor, SensorViaQJ4618* reader)
        : m_sensor(sensor),
          m_qj4618(reader),
          bindings(SettingsKit::ParameterExchange([this]() { return sensorInstance(); })),
          // The reset logs its own line.
          reset([this]() { return sensorInstance(); }, lcConfiguration(), SettingsKit::ParameterExchange::noLog())
    {
    }

    NivoraQt::SensorInstance* sensorInstance() const;
    // 0 "QZ", 1 "JW", 2 "YV", from the controller's name.
    void determineControllerType();
    QString settingsGroup() const;
    void enableDataTimeIntervals();
    static void fitControlsToTheirTexts(Ui_DialogBIJ* ui);
    // The 31 boxes that show a temperature or a temperature difference.
    static QList<QDoubleSpinBox*> temperatureSpinBoxes(Ui_DialogBIJ* ui);

    // Not owned and possibly null; sensorInstance covers that case for most users.
    ManagedSensorInstance* m_sensor = nullptr;
    // Turns null when the reader is deleted; a load then goes straight to UpdateDialogValues
    // instead of waiting for the reader's signal.
    QPointer<SensorViaQJ4618> m_qj4618;
    // Needed before the rows are built, because the dependents of a parameter differ between
    // controllers.
    int m_controllerType = 2;
    // Becomes true at the end of the first load that delivered records and stays so. Until then
    // OnLeaveWidget drops edits, as the controls still hold the form's defaults.
    bool m_valuesLoaded = false;
    // Samples per second; 0.0 stands for unknown and switches the interval conversion off.
    double m_measuringRate = 0.0;
    // The checkable groups whose state is saved under their object names; their order has no
    // meaning.
    QList<QGroupBox*> m_expertWidgets;
    // Position j belongs to block 80 + j, here and in the two lists below, which are indexed in
    // parallel.
    QList<QSpinBox*> m_countBoxes;
    // These boxes have no parameter of their own: they show the count of their block multiplied by
    // the time per sample.
    QList<QSpinBox*> m_intervalBoxes;
    // The count of each block as last shown from the sensor (-1: none).
    QList<int> m_shownCounts{-1, -1, -1, -1, -1};
    // The parameters whose rule followed a shown value during the load.
    QSet<int> m_ruledIds;
    SettingsKit::ParameterBindings bindings;
    // Kept apart from the bindings because the reset parameter has no row and its log line is
    // written by doReset.
    SettingsKit::ParameterExchange reset;
};

// Null without a managed sensor and also when that one has no instance at the moment. Callers
// fetch the pointer anew for each action and test it rather than store it.
NivoraQt::SensorInstance* DialogBIJ::Private::sensorInstance() const
{
    return m_sensor ? m_sensor->sensorInstance() : nullptr;
}

// The first match in the order QZ, JW, YV wins. Without a sensor the name is empty, which ends in
// the last branch: YV with a warning in the log. It has to run before the rows are built, the form
// is cut down and the settings group is named.
void DialogBIJ::Private::determineControllerType()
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

// Controllers of one sensor type show different groups, so each gets its own view state. Without a
// sensor the YV form uses "SensorType_0_2".
QString DialogBIJ::Private::settingsGroup() const
{
    NivoraQt::SensorInstance* sensor = sensorInstance();
    return QStringLiteral("SensorType_%1_%2").arg(sensor ? sensor->sensorType() : 0).arg(m_controllerType);
}

// Called after each reading of the rate. setDataTimeInterval and setNumberOfValues return early on
// the same condition, so a disabled box keeps its last range and number.
void DialogBIJ::Private::enableDataTimeIntervals()
{
    // Without a rate there is nothing to convert between.
    for (QSpinBox* box : m_intervalBoxes)
        box->setEnabled(m_measuringRate > 0.0);
}

// Runs after adaptToControllerType, whose hide() of the second alarm is asked for here, and again
// after each translation. isHidden tells of that explicit call; isVisible would also be false
// while the page as a whole is not on screen yet.
void DialogBIJ::Private::fitControlsToTheirTexts(Ui_DialogBIJ* ui)
{
    // The form gives the combo boxes their texts after their size was first
    // taken, and another language brings other lengths: they follow their
    // items, and the narrow type columns widen to their longest type.
    for (QComboBox* combo : ui->stackedWidget->findChildren<QComboBox*>())
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // qMax lets the limit grow but not shrink, so going back to a language with shorter texts
    // keeps the wider columns.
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

// setTemperatureUnitSuffix walks this list. A temperature box missing from it would not follow a
// change between °C and °F; boxes for times, voltages, currents, percentages and the gain are left
// out on purpose of that unit.
QList<QDoubleSpinBox*> DialogBIJ::Private::temperatureSpinBoxes(Ui_DialogBIJ* ui)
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

// The order of the steps matters: the controller type shapes the rows, the rows give the controls
// to connect, and the hidden groups influence the fitting of the captions. The view state comes
// last, because it needs the menu sidebar to select a page and the connected toggled signals to
// apply the rules.
DialogBIJ::DialogBIJ(ManagedSensorInstance* sensor, SharedWidgetManager* manager, SensorViaQJ4618* reader,
                     QWidget* parent)
    : SorvexPluginWidget(manager, parent), d(std::make_unique<Private>(sensor, reader))
{
    // Makes the type known by this name to queued connections, which have to copy their arguments.
    qRegisterMetaType<DialogBIJMenuControl::MENU_CLICKED>("DialogBIJMenuControl::MENU_CLICKED");
    ui = new Ui_DialogBIJ;
    ui->setupUi(this);
    d->m_expertWidgets = {
        ui->groupBoxDeviceSettingsExpert, ui->groupBoxInfraredExpert,    ui->groupBoxTargetValueSearch,
        ui->groupBoxSignalSelection,      ui->groupBoxContinuousSending, ui->groupBoxAnalogOutputExpert,
        ui->groupBoxLoopMaintenance,      ui->groupBoxCalibration,       ui->groupBoxAlarm1Expert,
        ui->groupBoxAlarm2Expert,         ui->groupBoxFailsafe};
    // In the order of the blocks, since id offsets and positions index this list and the next one
    // directly.
    d->m_countBoxes = {ui->spinBoxNumberValuesBlock80, ui->spinBoxNumberValuesBlock81, ui->spinBoxNumberValuesBlock82,
                       ui->spinBoxNumberValuesBlock83, ui->spinBoxNumberValuesBlock84};
    d->m_intervalBoxes = {ui->spinBoxDataTimeIntervalBlock80, ui->spinBoxDataTimeIntervalBlock81,
                          ui->spinBoxDataTimeIntervalBlock82, ui->spinBoxDataTimeIntervalBlock83,
                          ui->spinBoxDataTimeIntervalBlock84};

    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(255, 255, 255, 255));
    // A child widget paints its Window colour only with this set; the palette alone would not give
    // the white background.
    setAutoFillBackground(true);
    setPalette(background);

    d->determineControllerType();
    buildParameterRows();
    connectParameterControls();
    adaptToControllerType();
    Private::fitControlsToTheirTexts(ui);
    // clicked comes from the user alone, so restoring the saved check marks with setChecked raises
    // no question about the simulation.
    connect(ui->groupBoxLoopMaintenance, &QGroupBox::clicked, this, &DialogBIJ::onLoopMaintenanceExpertGroupEnabled);
    if (d->m_qj4618)
        connect(d->m_qj4618.data(), &SensorViaQJ4618::allUpdated, this, &DialogBIJ::UpdateDialogValues);
    if (manager)
        manager->findWidget<ConnectedSensorInfo>(this, QString(), nullptr);
    createMenuSidebar();
    // The group is hidden, but its rows stay bound, so counts and block selection are still loaded
    // into it.
    ui->groupBoxContinuousSending->hide();
    setupWidgetHelp();
    restoreViewState();
}

DialogBIJ::~DialogBIJ()
{
    // The check marks and the page are read from the controls, so this must come before ui is
    // deleted. Deleting ui frees just the struct of pointers; the widgets are children of the page
    // and go with it.
    saveViewState();
    delete ui;
    ui = nullptr;
    clearWidgetHelpEntries(m_helpEntries);
}

int DialogBIJ::controllerType() const
{
    return d->m_controllerType;
}

// 0.0 until resume has read a rate, and again after a reading that failed.
double DialogBIJ::measuringRate() const
{
    return d->m_measuringRate;
}

bool DialogBIJ::valuesLoaded() const
{
    return d->m_valuesLoaded;
}

QString DialogBIJ::title()
{
    return tr("Settings");
}

// Leads the change signals to the slot without arguments, which finds the control through
// sender(). Meant to run once per set of controls, after buildParameterRows: a second run would
// connect them again and handle each edit twice.
void DialogBIJ::connectParameterControls()
{
    QList<QWidget*> controls;
    for (const ParameterRow& row : d->bindings.rows())
        controls.append(row.widget.data());
    // The interval boxes have no row, so they are added by hand to get the same treatment.
    for (QSpinBox* box : qAsConst(d->m_intervalBoxes))
        controls.append(box);
    for (QWidget* control : qAsConst(controls)) {
        if (auto* combo = qobject_cast<QComboBox*>(control)) {
            connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                    QOverload<>::of(&DialogBIJ::OnLeaveWidget));
        } else if (auto* box = qobject_cast<QSpinBox*>(control)) {
            // A typed number is one edit: sent when editing finishes, not
            // digit by digit, and the read-back cannot overwrite the digits.
            box->setKeyboardTracking(false);
            connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, QOverload<>::of(&DialogBIJ::OnLeaveWidget));
            // valueChanged only previews the matching count, also for each step of the arrows. The
            // count is sent when editing finishes, so stepping from 50 to 100 ms causes one write
            // instead of several.
            if (d->m_intervalBoxes.contains(box))
                connect(box, &QSpinBox::editingFinished, this, [this, box]() { setNumberOfValues(box, true); });
        } else if (auto* box = qobject_cast<QDoubleSpinBox*>(control)) {
            box->setKeyboardTracking(false);
            // Only the Calculate button sends the process temperature.
            if (box != ui->doubleSpinBoxTrueTemperature) {
                connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                        QOverload<>::of(&DialogBIJ::OnLeaveWidget));
            }
        } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
            // stateChanged also follows a setChecked made by the page, so the functions that show
            // a composed value block the boxes while they set them.
            connect(check, &QCheckBox::stateChanged, this, QOverload<>::of(&DialogBIJ::OnLeaveWidget));
        } else if (auto* radio = qobject_cast<QRadioButton*>(control)) {
            // Released only: a button the page checks itself writes nothing.
            connect(radio, &QRadioButton::released, this, QOverload<>::of(&DialogBIJ::OnLeaveWidget));
        }
    }
    // A checkable group box enables and disables its children itself, and the rules return early
    // while it is unchecked. After it is checked, the rule therefore has to run once more for the
    // selection now shown. The connections below do the same for their groups.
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

// Type 0 keeps the target search and the status LED but loses the second alarm, the expert device
// settings and the display; type 1 loses all five; type 2 loses the status LED alone. Hidden
// controls keep their rows.
void DialogBIJ::adaptToControllerType()
{
    if (d->m_controllerType == 0) {
        // Item 2 is the current output. As the last of the modes 0 to 2 handled here, its removal
        // leaves the other indexes equal to the sensor's values.
        ui->comboBoxOutputMode->removeItem(2);
        for (QWidget* w : std::initializer_list<QWidget*>{
                 ui->labelCurrentOutputValueTooLow, ui->doubleSpinBoxCurrentOutputValueTooLow,
                 ui->labelCurrentOutputValueTooHigh, ui->doubleSpinBoxCurrentOutputValueTooHigh,
                 ui->labelCurrentValueAnalog, ui->doubleSpinBoxCurrentValueAnalog}) {
            w->hide();
        }
    }
    if (d->m_controllerType == 0 || d->m_controllerType == 1) {
        // Gives the neighbours of the first alarm the room the hidden second one leaves free.
        ui->alarmLayout->setStretch(0, 1);
        ui->alarmLayout->setStretch(2, 1);
        ui->groupBoxAlarm2->hide();
        ui->groupBoxDeviceSettingsExpert->hide();
        ui->groupBoxLCDDisplay->hide();
    }
    if (d->m_controllerType == 1)
        ui->groupBoxTargetValueSearch->hide();
    if (d->m_controllerType == 1 || d->m_controllerType == 2)
        ui->groupBoxStatusLED->hide();
}

// Without a manager there is no menu, and the stack stays on the page the form selects, since
// restoreViewState goes through the menu.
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

// The order of the rows has two effects: the first control added for a parameter is the one that
// shows it, and setupWidgetHelp expects the rows in the order of its table of texts.
void DialogBIJ::buildParameterRows()
{
    using namespace BIJParameter;
    SettingsKit::ParameterBindings& rows = d->bindings;
    rows.clear();
    // Adds one row for one control. The codec comes in by value, so taking its show function away
    // affects this row and not the others made from the same codec.
    const auto add = [this, &rows](QWidget* widget, int id, ParameterCodec codec) {
        const ParameterKey key = ParameterKey::byId(id);
        // The first control of a parameter shows it; the others only write
        // (and have it read back).
        const bool shows = !rows.rowOfKey(key);
        if (!shows)
            codec.show = nullptr;
        // Stored with the row, so that the kit can read them back after a write without asking the
        // page.
        QVector<ParameterKey> dependents;
        for (int dependent : dependentsOf(id, d->m_controllerType))
            dependents.append(ParameterKey::byId(dependent));
        ParameterRow row{widget, key, codec, SettingsKit::Direction::ReadWrite, dependents};
        // An integer spin box is shown with its signals on: a count the
        // sensor changed is sent back once, and its read-back finds it so.
        row.echoes = shows && qobject_cast<QSpinBox*>(widget);
        rows.add(row);
    };
    const ParameterCodec decimal = decimalCodec();
    const ParameterCodec integer = countCodec();
    const ParameterCodec item = indexCodec(&unmapped);
    // The simple codecs are made once and copied into their rows; those below combine several
    // controls into one number.
    const ParameterCodec flag = SettingsKit::Codecs::checked();
    // The parameters spread over several controls.
    const auto alarmMode = [this](int id) {
        // The id is captured by value and tells the shared functions which of the two alarms is
        // meant.
        return integerCodec([this, id]() { return alarmSwitchingModeValue(id); },
                            [this, id](int value) { setAlarmSwitchingMode(id, value); });
    };
    // Four check boxes make one bit mask, so changing any of them sends the state of all four.
    const ParameterCodec surveillance = integerCodec([this]() { return failsafeSurveillanceValue(); },
                                                     [this](int value) { setFailsafeSurveillance(value); });
    // One number for the check box and the spin box: 0 when switched off, else the number in the
    // spin box.
    const ParameterCodec switchOff = integerCodec([this]() { return automaticSwitchOffValue(); },
                                                  [this](int value) {
                                                      setAutomaticSwitchOff(value);
                                                      // setAutomaticSwitchOff ticks the box for a value
                                                      // above 0 and leaves it alone at 0, so the tick is
                                                      // taken away here.
                                                      ui->checkBoxAutomaticSwitchOff->setChecked(value != 0);
                                                  });
    // The sensor sends 112 to 116 and showSelectedBlock expects 0 to 4: 115 becomes 3, which marks
    // block 83.
    ParameterCodec block = integerCodec(nullptr, [this](int value) { showSelectedBlock(value - kBlockValueOffset); });
    // Replaces the empty function given above, because this value depends on which button was
    // pressed. The cast only serves the lookup in lists of plain QWidget pointers; the button is
    // not changed.
    block.valueOf = [this](const QWidget* button) { return blockSelectionValue(const_cast<QWidget*>(button)); };

    add(ui->comboBoxUnit, TemperatureUnit, item);
    add(ui->checkBoxAimingLaserStatus, AimingLaser, flag);
    add(ui->comboBoxPanelLock, PanelLock, item);
    add(ui->checkBoxStatusLED, StatusLed, flag);
    add(ui->comboBoxFirstRow, DisplayFirstRow, item);
    add(ui->comboBoxSecondRow, DisplaySecondRow, item);
    add(ui->checkBoxAutomaticSwitchOff, AutomaticSwitchOff, switchOff);
    add(ui->spinBoxAutomaticSwitchOff, AutomaticSwitchOff, switchOff);
    add(ui->doubleSpinBoxEmissivity, Emissivity, decimal);
    add(ui->doubleSpinBoxTransmittance, Transmittance, decimal);
    add(ui->comboBoxAmbientTemperatureSource, AmbientTemperatureSource, item);
    add(ui->doubleSpinBoxAmbientTemperature, AmbientTemperature, decimal);
    add(ui->doubleSpinBoxTrueTemperature, TrueTemperature, decimal);

    // The one combo box whose order differs from the sensor's. The rule of the hold mode receives
    // the sensor's value, not the index.
    add(ui->comboBoxHoldMode, HoldMode, indexCodec(&holdModeMapped));
    add(ui->doubleSpinBoxMinTime, HoldMinTime, decimal);
    add(ui->doubleSpinBoxMaxTime, HoldMaxTime, decimal);
    add(ui->doubleSpinBoxHoldThreshold, HoldThreshold, decimal);
    add(ui->doubleSpinBoxHoldHysteresis, HoldHysteresis, decimal);
    add(ui->comboBoxAveragingMode, AveragingMode, item);
    add(ui->doubleSpinBoxAveragingTime, AveragingTime, decimal);
    add(ui->doubleSpinBoxSmartAveragingHysteresis, SmartAveragingHysteresis, decimal);
    add(ui->comboBoxSearchMode, SearchMode, item);
    add(ui->doubleSpinBoxSearchHysteresis, SearchHysteresis, decimal);
    add(ui->doubleSpinBoxResetTime, SearchResetTime, decimal);
    // These buttons come before those for continuous sending, so the first of them shows the block
    // selection; showSelectedBlock then marks both groups.
    const QList<QRadioButton*> selection{ui->radioButtonSelBlock80, ui->radioButtonSelBlock81,
                                         ui->radioButtonSelBlock82, ui->radioButtonSelBlock83,
                                         ui->radioButtonSelBlock84};
    const QList<QComboBox*> types{ui->comboBoxIndex1, ui->comboBoxIndex2, ui->comboBoxIndex3, ui->comboBoxIndex4,
                                  ui->comboBoxIndex5};
    for (QRadioButton* button : selection)
        add(button, BlockSelection, block);
    // Position 1 has id 50046 and position 5 has id 50050, so the list must keep the order of the
    // positions.
    for (int i = 0; i < kBlocks; ++i)
        add(types.at(i), SignalIndex1 + i, item);
    const QList<QRadioButton*> sending{ui->radioButtonContSendBlock80, ui->radioButtonContSendBlock81,
                                       ui->radioButtonContSendBlock82, ui->radioButtonContSendBlock83,
                                       ui->radioButtonContSendBlock84};
    for (QRadioButton* button : sending)
        add(button, BlockSelection, block);
    // Blocks 80 to 84 take the ids 50051 to 50055 in this order.
    for (int i = 0; i < kBlocks; ++i)
        add(d->m_countBoxes.at(i), NumberOfValues80 + i, integer);

    add(ui->comboBoxOutputMode, OutputMode, item);
    add(ui->doubleSpinBoxOutputMinValueCurrent, OutputMinCurrent, decimal);
    add(ui->doubleSpinBoxOutputMaxValueCurrent, OutputMaxCurrent, decimal);
    add(ui->doubleSpinBoxOutputMinValueVoltage, OutputMinVoltage, decimal);
    add(ui->doubleSpinBoxOutputMaxValueVoltage, OutputMaxVoltage, decimal);
    add(ui->doubleSpinBoxTempForMinOutput, TemperatureForMinOutput, decimal);
    add(ui->doubleSpinBoxTempForMaxOutput, TemperatureForMaxOutput, decimal);
    add(ui->doubleSpinBoxTweakOffset, TweakOffset, decimal);
    add(ui->doubleSpinBoxTweakGain, TweakGain, decimal);
    add(ui->comboBoxLoopMaintenanceStatus, LoopMaintenanceStatus, item);
    add(ui->comboBoxTemperatureSelection, SimulatedTemperatureType, item);
    add(ui->doubleSpinBoxTemperatureValueDigital, SimulatedTemperatureDigital, decimal);
    add(ui->doubleSpinBoxTemperatureValueAnalog, SimulatedTemperatureAnalog, decimal);
    add(ui->doubleSpinBoxVoltageValueAnalog, SimulatedVoltage, decimal);
    add(ui->doubleSpinBoxCurrentValueAnalog, SimulatedCurrent, decimal);
    add(ui->doubleSpinBoxPercentageValueAnalog, SimulatedPercentage, decimal);

    // The order TProc, TAvg, TAct, TBox, THead has to match the ids: TBox is at index 3 and gets
    // 50027 for the first alarm and 50035 for the second.
    const QList<QDoubleSpinBox*> switching1{
        ui->doubleSpinBoxSwitchingTemperatureTProc1, ui->doubleSpinBoxSwitchingTemperatureTAvg1,
        ui->doubleSpinBoxSwitchingTemperatureTAct1, ui->doubleSpinBoxSwitchingTemperatureTBox1,
        ui->doubleSpinBoxSwitchingTemperatureTHead1};
    const QList<QDoubleSpinBox*> switching2{
        ui->doubleSpinBoxSwitchingTemperatureTProc2, ui->doubleSpinBoxSwitchingTemperatureTAvg2,
        ui->doubleSpinBoxSwitchingTemperatureTAct2, ui->doubleSpinBoxSwitchingTemperatureTBox2,
        ui->doubleSpinBoxSwitchingTemperatureTHead2};
    add(ui->comboBoxAlarmSource1, AlarmSource1, item);
    // Added before the two radio buttons, so its row shows the whole mode, including the choice
    // between them; the rows of the radio buttons only write.
    add(ui->checkBoxAlarmSwitchingMode1, AlarmSwitchingMode1, alarmMode(AlarmSwitchingMode1));
    add(ui->radioButtonNormalOpen1, AlarmSwitchingMode1, alarmMode(AlarmSwitchingMode1));
    add(ui->radioButtonNormalClosed1, AlarmSwitchingMode1, alarmMode(AlarmSwitchingMode1));
    for (int i = 0; i < switching1.size(); ++i)
        add(switching1.at(i), SwitchingTemperature1 + i, decimal);
    add(ui->doubleSpinBoxAlarmHysteresis1, AlarmHysteresis1, decimal);
    add(ui->comboBoxAlarmSource2, AlarmSource2, item);
    add(ui->checkBoxAlarmSwitchingMode2, AlarmSwitchingMode2, alarmMode(AlarmSwitchingMode2));
    add(ui->radioButtonNormalOpen2, AlarmSwitchingMode2, alarmMode(AlarmSwitchingMode2));
    add(ui->radioButtonNormalClosed2, AlarmSwitchingMode2, alarmMode(AlarmSwitchingMode2));
    for (int i = 0; i < switching2.size(); ++i)
        add(switching2.at(i), SwitchingTemperature2 + i, decimal);
    add(ui->doubleSpinBoxAlarmHysteresis2, AlarmHysteresis2, decimal);

    add(ui->comboBoxFailsafeMode, FailsafeMode, item);
    // Again the first box shows the mask for all four.
    for (QCheckBox* check : {ui->checkBoxTProc, ui->checkBoxTAct, ui->checkBoxTHead, ui->checkBoxTBox})
        add(check, FailsafeSurveillance, surveillance);
    add(ui->doubleSpinBoxVoltageOutputValueTooLow, FailsafeVoltageTooLow, decimal);
    add(ui->doubleSpinBoxVoltageOutputValueTooHigh, FailsafeVoltageTooHigh, decimal);
    add(ui->doubleSpinBoxCurrentOutputValueTooLow, FailsafeCurrentTooLow, decimal);
    add(ui->doubleSpinBoxCurrentOutputValueTooHigh, FailsafeCurrentTooHigh, decimal);
    add(ui->doubleSpinBoxMinTProc, FailsafeMinTProc, decimal);
    add(ui->doubleSpinBoxMaxTProc, FailsafeMaxTProc, decimal);
    add(ui->doubleSpinBoxMinTAct, FailsafeMinTAct, decimal);
    add(ui->doubleSpinBoxMaxTAct, FailsafeMaxTAct, decimal);
    add(ui->doubleSpinBoxMinTHead, FailsafeMinTHead, decimal);
    add(ui->doubleSpinBoxMaxTHead, FailsafeMaxTHead, decimal);
    add(ui->doubleSpinBoxMinTBox, FailsafeMinTBox, decimal);
    add(ui->doubleSpinBoxMaxTBox, FailsafeMaxTBox, decimal);

    // Called for a shown value, both in a full load and after a single parameter was read.
    rows.onShown = [this](const ParameterKey& key, const QString& value) {
        bool ok = false;
        const int number = value.toInt(&ok);
        // Rules work on whole numbers; a text such as "0.95" has none and is not noted as ruled
        // either.
        if (!ok)
            return;
        d->m_ruledIds.insert(key.id());
        applyShownValueRule(key.id(), number);
    };
    // The int argument is not used, so the reload follows a written unit whatever came with it.
    // For other parameters false leaves the kit to its usual reading back.
    rows.afterWrite = [this](const ParameterKey& key, int) {
        if (key.id() != TemperatureUnit)
            return false;
        // A new unit changes every temperature: the whole page is read again.
        runAutomaticSetup();
        return true;
    };
}

// Runs at the start and again for each new language, so it first drops the entries made before.
void DialogBIJ::setupWidgetHelp()
{
    clearWidgetHelpEntries(m_helpEntries);
    // Each group's help text comes before the binding of the control named.
    struct HelpText {
        // The group box that gets the text.
        QGroupBox* group;
        // The untranslated text; it is translated when the entry is made.
        const char* text;
        // The control whose row triggers this entry; it must be bound in buildParameterRows.
        QWidget* before;
    };
    // Has to follow the order of the rows. The loop below waits at the first entry whose control
    // has not come up yet, so one entry out of order would hold back all entries after it.
    const HelpText texts[] = {
        {ui->groupBoxInfrared, kHelpT1, ui->comboBoxUnit},
        {ui->groupBoxTemperatureUnit, kHelpT2, ui->comboBoxUnit},
        {ui->groupBoxLCDDisplay, kHelpT3, ui->comboBoxUnit},
        {ui->groupBoxDeviceSettingsExpert, kHelpT4, ui->comboBoxUnit},
        {ui->groupBoxMinMaxHold, kHelpT5, ui->comboBoxHoldMode},
        {ui->groupBoxAveraging, kHelpT6, ui->comboBoxAveragingMode},
        {ui->groupBoxTargetValueSearch, kHelpT7, ui->comboBoxSearchMode},
        {ui->groupBoxSignalSelection, kHelpT8, ui->radioButtonSelBlock80},
        {ui->groupBoxContinuousSending, kHelpT9, ui->radioButtonContSendBlock80},
        {ui->groupBoxAnalogOutput, kHelpT10, ui->comboBoxOutputMode},
        {ui->groupBoxAnalogOutputExpert, kHelpT11, ui->comboBoxOutputMode},
        {ui->groupBoxLoopMaintenance, kHelpT12, ui->comboBoxLoopMaintenanceStatus},
        {ui->groupBoxCalibration, kHelpT13, ui->comboBoxAlarmSource1},
        {ui->groupBoxAlarm, kHelpT14, ui->comboBoxAlarmSource1},
        {ui->groupBoxFailsafe, kHelpT15, ui->comboBoxFailsafeMode},
    };
    size_t next = 0;
    for (const ParameterRow& row : d->bindings.rows()) {
        // Takes all entries that name this control, one after the other: the row of comboBoxUnit
        // adds the first four texts before its own entry.
        for (; next < std::size(texts) && texts[next].before == row.widget; ++next)
            addWidgetHelp(m_helpEntries, texts[next].group,
                          QCoreApplication::translate(kHelpContext, texts[next].text));
        // Each bound control gets an entry with the text of its parameter key, also when its group
        // has no help text.
        addWidgetHelpEntry(m_helpEntries, row.widget, QString(), row.key.text(), QString());
    }

    // Only the Calculate button sends the process temperature.
    connect(ui->pushButtonAutomaticEmissivityCalculation, &QPushButton::clicked, this,
            &DialogBIJ::onCalculateEmissivityFromProcessTemperature, Qt::UniqueConnection);

    // Each stacked page has a help label of its own.
    m_helpDisplay.setHelpLabelChooser([this]() -> QLabel* {
        // Asked whenever a text is to be shown, so a change of page moves the help to the label of
        // the page in front. An index without a label gives null.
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

// The help texts are fetched again first, then the captions of the form. The fitting comes last,
// as it measures the new item texts.
void DialogBIJ::retranslate()
{
    setupWidgetHelp();
    // Item texts are set by index: indexes, values and checks stay.
    QList<QWidget*> combos;
    for (QComboBox* combo : ui->stackedWidget->findChildren<QComboBox*>())
        combos.append(combo);
    // New item texts must not look like edits: by now the values are loaded, and a change signal
    // from a combo box would be written to the sensor.
    const QList<bool> blocked = blockWidgetSignals(combos);
    ui->retranslateUi(this);
    restoreWidgetSignals(combos, blocked);
    Private::fitControlsToTheirTexts(ui);
}

bool DialogBIJ::eventFilter(QObject* watched, QEvent* event)
{
    // The answer of the help display is not used, so showing help does not swallow an event; the
    // base class decides on that.
    m_helpDisplay.filter(watched, event);
    return SorvexPluginWidget::eventFilter(watched, event);
}

// --- Read and write path ---

void DialogBIJ::runAutomaticSetup()
{
    // Starts a fresh load of the whole page, after the page is resumed and after the temperature
    // unit was written.
    NivoraQt::SensorInstance* sensor = d->sensorInstance();
    if (sensor) {
        // The result is not looked at: the values are read whether or not the sensor took the
        // command.
        DriverCall::run([&]() {
            return sensor->sendCommandSetParameters(QStringLiteral("Automatic_Setup"),
                                                    QVariantMap{{QStringLiteral("CP_AutomaticMode"), 1}});
        });
    }
    // The reader answers with allUpdated, which the constructor connected to UpdateDialogValues.
    // Without a reader that step is called directly.
    if (d->m_qj4618)
        d->m_qj4618->updateAll();
    else
        UpdateDialogValues();
}

// Fills the page from the records of the sensor. When it returns early, for a pending call, a
// missing sensor or an empty set of records, the controls and m_valuesLoaded stay as they were.
void DialogBIJ::UpdateDialogValues()
{
    // The reader's answer can arrive while a write waits for the sensor:
    // the load follows once that call has returned.
    if (DriverCall::deferWhilePending(this, this, [this]() { UpdateDialogValues(); }))
        return;
    NivoraQt::SensorInstance* sensor = d->sensorInstance();
    if (!sensor)
        return;
    const ConfigDescription records = updateConfigDescription(sensor, d->m_qj4618.data());
    if (records.isEmpty())
        return;
    // Only rules that run during this load may count, or applyRulesOfUnreadSelections would skip a
    // selection that was last reported in an earlier one.
    d->m_ruledIds.clear();
    // Field 0 is the id, 7 the value, 4 the minimum and 5 the maximum; SetDialogParamValue takes
    // them in that order.
    for (const ConfigDescriptionEntry& record : records)
        SetDialogParamValue(record.field(0), record.field(7), record.field(4), record.field(5));
    // Needs the complete set of ruled ids, so it follows the last record.
    applyRulesOfUnreadSelections();
    // Set last, so that change signals raised while the first load fills the controls are dropped
    // in OnLeaveWidget.
    d->m_valuesLoaded = true;
}

void DialogBIJ::applyRulesOfUnreadSelections()
{
    using namespace BIJParameter;
    // A selection the controller does not report: its dependent controls
    // follow the item shown, as they do when a refused write puts it back.
    for (int id : {AmbientTemperatureSource, AveragingMode, HoldMode, OutputMode, AlarmSource1, AlarmSource2,
                   FailsafeMode, SearchMode}) {
        // Its rule has already run with the value the sensor reported.
        if (d->m_ruledIds.contains(id))
            continue;
        const SettingsKit::ParameterRow* row = d->bindings.rowOfKey(ParameterKey::byId(id));
        if (!row || !row->widget || !row->codec.valueOf)
            continue;
        bool ok = false;
        // valueOf answers in the sensor's numbering, as the rules expect: hold mode index 1 gives
        // 2 here. Nothing is written, and an unreadable text skips the rule.
        const int value = row->codec.valueOf(row->widget.data()).toInt(&ok);
        if (ok)
            applyShownValueRule(id, value);
    }
}

// Shows one parameter afresh. The empty limits keep the range the last load gave the control, and
// a failed reading leaves the control unchanged.
void DialogBIJ::readConfigParameter(int id)
{
    QString value;
    if (d->bindings.exchange().read(ParameterKey::byId(id), &value) == 0)
        SetDialogParamValue(QString::number(id), value, QString(), QString());
}

// Reads in the order of dependentsOf, so it covers the current output just for the controllers
// that have one.
void DialogBIJ::readDependentParameters(int id)
{
    for (int dependent : dependentsOf(id, d->m_controllerType))
        readConfigParameter(dependent);
}

// The common way in for values from the sensor, from a full load or a single reading. It checks
// the texts, sets the range and then lets the row show the value.
void DialogBIJ::SetDialogParamValue(const QString& id, const QString& value, const QString& minimum,
                                    const QString& maximum)
{
    bool idOk = false;
    const ParameterKey key = ParameterKey::byId(id.toInt(&idOk));
    // The ID as the rows name it, digit for digit.
    const ParameterRow* row = idOk && key.text() == id ? d->bindings.rowOfKey(key) : nullptr;
    QWidget* widget = row ? row->widget.data() : nullptr;
    // The range comes first; a value, minimum or maximum that is no number
    // leaves the control as it was.
    bool ok = false;
    if (auto* box = qobject_cast<QDoubleSpinBox*>(widget)) {
        double low = 0.0;
        double high = 0.0;
        // Only checks that the text is a number; the row's codec sets it further below.
        value.toDouble(&ok);
        if (!ok || !parseOptionalDouble(minimum, low) || !parseOptionalDouble(maximum, high))
            return;
        // A new limit can move the number in the box: 5 becomes 10 under a minimum of 10.
        // Unblocked, that would go to the sensor as an edit.
        const QSignalBlocker blocker(box);
        // Empty text means the range is not known, so the old limit stays.
        if (!minimum.isEmpty())
            box->setMinimum(low);
        if (!maximum.isEmpty())
            box->setMaximum(high);
    } else if (auto* box = qobject_cast<QSpinBox*>(widget)) {
        int low = 0;
        int high = 0;
        // For an integer box the limits must be whole numbers too; a minimum of "0.5" leaves the
        // box as it was.
        value.toInt(&ok);
        if (!ok || !parseOptionalInt(minimum, low) || !parseOptionalInt(maximum, high))
            return;
        if (!minimum.isEmpty())
            box->setMinimum(low);
        if (!maximum.isEmpty())
            box->setMaximum(high);
    } else if (!qobject_cast<QComboBox*>(widget) && !qobject_cast<QCheckBox*>(widget) &&
               !qobject_cast<QRadioButton*>(widget)) {
        // An id without a row ends here as well, since the casts of a null widget all give null.
        qCWarning(lcConfiguration).noquote() << QStringLiteral("Found no ui element for parameter ") + id;
        return;
    }
    // Comes after the range because setValue clamps: 1200 under an old maximum of 1000 would show
    // as 1000. Showing the value also leads to the rule through onShown.
    d->bindings.show(key, value);
}

// Chooses the rule for one parameter; value is in the sensor's numbering. Parameters without a
// rule fall through to the default branch, where nothing happens to them.
void DialogBIJ::applyShownValueRule(int id, int value)
{
    using namespace BIJParameter;
    switch (id) {
    case AmbientTemperatureSource:
        updateAmbientTemperatureEnabled(value);
        break;
    case AveragingMode:
        updateAveragingHysteresisEnabled(value);
        break;
    case HoldMode:
        updateHoldModeEnabled(value);
        break;
    case OutputMode:
        updateOutputModeControls(value);
        break;
    case AlarmSource1:
    case AlarmSource2:
        showAlarmSwitchingTemperature(id, value);
        break;
    case LoopMaintenanceStatus:
        updateLoopMaintenanceEnabled(value);
        break;
    // The five signal positions share one function, which works out the position from the id.
    case SignalIndex1:
    case SignalIndex1 + 1:
    case SignalIndex1 + 2:
    case SignalIndex1 + 3:
    case SignalIndex1 + 4:
        setSignalSelectionLabels(id, value);
        break;
    // Changes the text behind the numbers, not the numbers.
    case TemperatureUnit:
        setTemperatureUnitSuffix(value);
        break;
    case FailsafeMode:
        updateFailsafeEnabled(value);
        break;
    case SearchMode:
        updateLedAlignmentEnabled(value);
        break;
    default:
        // The offset is the block's place in the list: 50053 gives 2, the box of block 82, whose
        // interval is then set from the count.
        if (id >= NumberOfValues80 && id < NumberOfValues80 + kBlocks)
            setDataTimeInterval(d->m_countBoxes.at(id - NumberOfValues80), value);
        break;
    }
}

// Takes no argument, so signals with different arguments can all be connected to it. Called
// without a signal, sender() is null and nothing happens.
void DialogBIJ::OnLeaveWidget()
{
    if (auto* widget = qobject_cast<QWidget*>(sender()))
        OnLeaveWidget(widget);
}

void DialogBIJ::OnLeaveWidget(QWidget* widget)
{
    // Before the first load the controls hold defaults of the form; sending one would overwrite a
    // setting of the sensor.
    if (!d->m_valuesLoaded || !widget)
        return;
    // A widget without a row is either an interval box, whose new number is turned into a count
    // without writing, or of no interest here.
    if (!d->bindings.rowOfWidget(widget)) {
        if (widget->objectName().startsWith(kDataTimeIntervalPrefix))
            setNumberOfValues(qobject_cast<QSpinBox*>(widget), false);
        return;
    }
    // Without a sensor nothing is sent and nothing read back.
    if (!d->sensorInstance())
        return;
    // The kit logs the write and reads the dependents and the parameter
    // back, whatever the sensor answered; a new unit re-reads the page.
    d->bindings.commit(widget);
}

// --- Parameters spread over several controls ---

QString DialogBIJ::alarmSwitchingModeValue(int id) const
{
    // Any other id is taken for the second alarm, so callers pass one of the two switching mode
    // ids.
    const bool first = id == BIJParameter::AlarmSwitchingMode1;
    const QCheckBox* active = first ? ui->checkBoxAlarmSwitchingMode1 : ui->checkBoxAlarmSwitchingMode2;
    const QRadioButton* normalOpen = first ? ui->radioButtonNormalOpen1 : ui->radioButtonNormalOpen2;
    // Bit 0 is the tick of the alarm and bit 1 the choice "normal open": ticked and open gives 3,
    // unticked and closed gives 0.
    return QString::number((active->isChecked() ? 1 : 0) + (normalOpen->isChecked() ? 2 : 0));
}

// The reverse of alarmSwitchingModeValue. A value of 2 unticks the alarm, selects "normal open"
// and, when the group is checked, disables both buttons. Bits above these two are ignored.
void DialogBIJ::setAlarmSwitchingMode(int id, int value)
{
    const bool first = id == BIJParameter::AlarmSwitchingMode1;
    QGroupBox* group = first ? ui->groupBoxAlarm1Expert : ui->groupBoxAlarm2Expert;
    QCheckBox* active = first ? ui->checkBoxAlarmSwitchingMode1 : ui->checkBoxAlarmSwitchingMode2;
    QRadioButton* normalClosed = first ? ui->radioButtonNormalClosed1 : ui->radioButtonNormalClosed2;
    QRadioButton* normalOpen = first ? ui->radioButtonNormalOpen1 : ui->radioButtonNormalOpen2;
    const QList<QWidget*> controls{active, normalClosed, normalOpen};
    // All three are blocked together, because a signal in between would send a mode made half of
    // old and half of new states.
    const QList<bool> blocked = blockWidgetSignals(controls);
    active->setChecked((value & 1) != 0);
    // The wanted button is checked rather than the other one cleared, since a checked button of an
    // exclusive pair cannot be unchecked by itself.
    if (value & 2)
        normalOpen->setChecked(true);
    else
        normalClosed->setChecked(true);
    updateAlarmSwitchingModeEnabled(group, active, normalClosed, normalOpen);
    // Goes back to the earlier state instead of simply unblocking, so a block set by a caller
    // stays in force.
    restoreWidgetSignals(controls, blocked);
}

QString DialogBIJ::failsafeSurveillanceValue() const
{
    // TProc counts 1, TAct 2, THead 4 and TBox 8; with TProc and THead ticked the sensor gets 5.
    int mask = 0;
    mask |= ui->checkBoxTProc->isChecked() ? 1 : 0;
    mask |= ui->checkBoxTAct->isChecked() ? 2 : 0;
    mask |= ui->checkBoxTHead->isChecked() ? 4 : 0;
    mask |= ui->checkBoxTBox->isChecked() ? 8 : 0;
    return QString::number(mask);
}

void DialogBIJ::setFailsafeSurveillance(int value)
{
    // The bits must match those in failsafeSurveillanceValue.
    const std::pair<QCheckBox*, int> bits[] = {
        {ui->checkBoxTProc, 1}, {ui->checkBoxTAct, 2}, {ui->checkBoxTHead, 4}, {ui->checkBoxTBox, 8}};
    for (const auto& [box, bit] : bits) {
        // Without it, the first box to change would send the mask while the remaining boxes still
        // show the old one.
        const QSignalBlocker blocker(box);
        box->setChecked((value & bit) != 0);
    }
}

QString DialogBIJ::automaticSwitchOffValue() const
{
    // 0 switches the function off, whatever number the spin box still shows.
    if (!ui->checkBoxAutomaticSwitchOff->isChecked())
        return QStringLiteral("0");
    return QString::number(ui->spinBoxAutomaticSwitchOff->value());
}

// At 0 the spin box is disabled but keeps its number, so ticking the check box again sends that
// number.
void DialogBIJ::setAutomaticSwitchOff(int value)
{
    if (value > 0) {
        const QSignalBlocker blocker(ui->checkBoxAutomaticSwitchOff);
        ui->checkBoxAutomaticSwitchOff->setChecked(true);
    }
    ui->spinBoxAutomaticSwitchOff->setEnabled(value > 0);
    if (value > 0) {
        // The spin box has a row of its own, so an unblocked change would be written back to the
        // sensor.
        const QSignalBlocker blocker(ui->spinBoxAutomaticSwitchOff);
        ui->spinBoxAutomaticSwitchOff->setValue(value);
    }
}

// Both groups of buttons give the same values: the fourth button of either one yields 115. A
// widget from neither group counts as position 0 and yields 112.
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
    // Turns a shown count into its interval. A box that is not in the list or an unknown rate
    // changes nothing.
    const int block = d->m_countBoxes.indexOf(countBox);
    if (block < 0 || d->m_measuringRate <= 0.0)
        return;
    // Whole milliseconds per sample.
    const int factor = int(1000.0 / d->m_measuringRate);
    // Remembered so that setNumberOfValues can tell whether the user really chose another count.
    d->m_shownCounts[block] = count;
    QSpinBox* interval = d->m_intervalBoxes.at(block);
    // At 100 samples per second the factor is 10, so counts from 1 to 20 give a range of 10 to 200
    // ms. The range comes before the value because setValue clamps to it.
    interval->setMinimum(factor * countBox->minimum());
    interval->setMaximum(factor * countBox->maximum());
    const QSignalBlocker blocker(interval);
    // With that factor a count of 5 shows as 50 ms.
    interval->setValue(count * factor);
}

// The way back from interval to count. With write false it only updates the count box as a
// preview; with write true it also sends a count that is new.
void DialogBIJ::setNumberOfValues(QSpinBox* intervalBox, bool write)
{
    const int block = d->m_intervalBoxes.indexOf(intervalBox);
    if (block < 0 || d->m_measuringRate <= 0.0)
        return;
    // Cut to whole milliseconds just as in setDataTimeInterval; the two must agree, or a shown
    // interval would not give its own count back.
    const int factor = int(1000.0 / d->m_measuringRate);
    const int interval = intervalBox->value();
    // A shown interval is a whole multiple of the factor and gives its count
    // back exactly; the exact rate would turn 999 ms at 3/s into 2 values.
    const int count =
        factor > 0 && interval % factor == 0 ? interval / factor : int(interval / (1000.0 / d->m_measuringRate));
    QSpinBox* countBox = d->m_countBoxes.at(block);
    {
        // The count box has a row and would send itself; the one intended write is at the end of
        // this function.
        const QSignalBlocker blocker(countBox);
        countBox->setValue(count);
    }
    if (!write)
        return;
    // 500 ms typed at 3 samples per second is 1 value. If 1 was the count shown last, nothing is
    // sent and the box returns to the exact 333 ms.
    if (count == d->m_shownCounts.at(block)) {
        // Leaving the box without a new count sends nothing.
        setDataTimeInterval(countBox, count);
        return;
    }
    // From here on the count is an ordinary edit of the count box, and the value read back sets
    // the interval once more.
    OnLeaveWidget(countBox);
}

// --- Firmware reset and transfer filters ---

void DialogBIJ::doReset()
{
    // Goes through the separate exchange, without a row, so there are no dependents and no reading
    // back. A result of 0 means the write succeeded.
    const int result = d->reset.write(ParameterKey::byId(BIJParameter::FirmwareReset), QStringLiteral("1"));
    // Number and value unquoted, and also without a sensor.
    qCInfo(lcConfiguration) << "sendCommand(Set_ConfigParameter, SP_ParameterName=" << int(BIJParameter::FirmwareReset)
                            << ", SP_Value=" << 1 << ")->" << result;
    if (result == 0)
        StatusBar::instance()->setStatusText(tr("Firmware was successfully reset!"), LogInfo, true, 5000);
    else
        StatusBar::instance()->setStatusText(tr("Resetting the firmware failed!"), LogError, false, 5000);
}

// The process temperature is left out because writing it makes the sensor work out a new
// emissivity, which would replace the emissivity stored alongside it.
bool DialogBIJ::exportsParameter(const ConfigDescriptionEntry& entry)
{
    const QString& id = entry.id();
    return id != QLatin1String("50059") && id != QLatin1String("50060") &&
           id != QString::number(BIJParameter::TrueTemperature);
}

// Holds the process temperature back for the same reason, in case a file contains it after all.
bool DialogBIJ::importsParameter(const QString& parameterId)
{
    return parameterId != QString::number(BIJParameter::TrueTemperature);
}

// --- View state, resume and the loop-maintenance guard ---

bool DialogBIJ::isLoopMaintenanceGroupChecked() const
{
    return ui->groupBoxLoopMaintenance->isChecked();
}

// The class is given by name and compared through the meta-object, so derived classes match too.
// Null means there is no manager or no such widget.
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
        // The cast is there for the manager's parameter type; the page is not changed by the
        // lookup.
        for (const WidgetUse& use : manager->pageWidgetUses(const_cast<DialogBIJ*>(this))) {
            if (auto* menu = qobject_cast<DialogBIJMenuControl*>(use.widget.data()))
                return menu;
        }
    }
    // Falls back to the first menu among the shared widgets when none is listed for this page, and
    // may give null.
    return qobject_cast<DialogBIJMenuControl*>(firstSharedWidget("DialogBIJMenuControl"));
}

// Runs at the end of the constructor, before a load, so the toggled rules it sets off work on the
// form's defaults until the values arrive.
void DialogBIJ::restoreViewState()
{
    QSettings settings;
    settings.beginGroup(d->settingsGroup());
    // Expert groups without a saved state start closed.
    for (QGroupBox* group : qAsConst(d->m_expertWidgets))
        group->setChecked(settings.value(group->objectName(), false).toBool());
    // The page is stored by object name, not by index, so reordering the pages keeps the choice
    // valid. A name that no longer exists selects nothing.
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
    settings.beginGroup(d->settingsGroup());
    // The keys have to be those restoreViewState reads.
    for (QGroupBox* group : qAsConst(d->m_expertWidgets))
        settings.setValue(group->objectName(), group->isChecked());
    settings.setValue(QStringLiteral("currentTab"), ui->stackedWidget->currentWidget()->objectName());
    settings.endGroup();
}

void DialogBIJ::onShowSelectedTab(DialogBIJMenuControl::MENU_CLICKED menuItem)
{
    // The menu entry is used directly as the index of the page, so both must keep the same order.
    ui->stackedWidget->setCurrentIndex(menuItem);
}

// Called when the page comes to the front. The running data output is stopped first, then the rate
// is read, then the settings.
void DialogBIJ::resume()
{
    if (d->m_sensor) {
        if (SignalOutputStream* stream = d->m_sensor->getService<SignalOutputStream>())
            stream->stopDAQ();
    }
    NivoraQt::SensorInstance* sensor = d->sensorInstance();
    double rate = 0.0;
    const int result = sensor ? DriverCall::run([&]() {
        return sensor->sendCommandGetDouble(QStringLiteral("Get_Samplerate"), QStringLiteral("SA_Measrate"), &rate);
    })
                              : -1;
    // Without a sensor the result is -1 and is handled like a failed command: the rate is unknown
    // and the interval boxes are disabled.
    d->m_measuringRate = result == 0 ? rate : 0.0;
    d->enableDataTimeIntervals();
    // Has to follow the rate: the load converts each count it shows into an interval and would
    // skip that with a rate of 0.
    runAutomaticSetup();
}

void DialogBIJ::suspend()
{
    if (d->m_qj4618)
        d->m_qj4618->refreshBlocks();
}

void DialogBIJ::onLoopMaintenanceExpertGroupEnabled(bool enabled)
{
    // Index 1 is the active simulation. Closing the group would put its controls out of reach
    // while the sensor still outputs simulated values, so the user is asked first.
    if (!enabled && ui->comboBoxLoopMaintenanceStatus->currentIndex() == 1) {
        emit showInfoWarningActionOverlay(kLoopMaintenanceKey, this, true,
                                          QStringLiteral("Loop Maintenance is still active!<br/> Do you want to "
                                                         "deactivate it?"),
                                          QString(), OverlayKombi::HighPriority, QStringLiteral("No"),
                                          QStringLiteral("Yes"));
    }
    // Sent whatever the answer will be, so the measurement page shows or hides its sidebar
    // together with the group.
    emit loopMaintenanceExpertEnabled(enabled);
}

void DialogBIJ::onInfoWarningAccepted(QString key, QString additionalInfo)
{
    Q_UNUSED(additionalInfo)
    if (key != kLoopMaintenanceKey)
        return;
    {
        // The sidebar does the writing below; an unblocked combo box would send the same change a
        // second time.
        const QSignalBlocker blocker(ui->comboBoxLoopMaintenanceStatus);
        ui->comboBoxLoopMaintenanceStatus->setCurrentIndex(0);
    }
    // The sidebar writes 50038 = 0 and clears the status bar's bit.
    if (auto* sidebar =
            qobject_cast<DialogBIJLoopMaintenanceControl*>(firstSharedWidget("DialogBIJLoopMaintenanceControl")))
        sidebar->onApplyLoopMaintenanceStatus(false);
}

// Calls the handler with the box itself, because the valueChanged signal of this box is left
// unconnected. The write goes the usual way, and Emissivity is read back as its dependent.
void DialogBIJ::onCalculateEmissivityFromProcessTemperature()
{
    OnLeaveWidget(ui->doubleSpinBoxTrueTemperature);
}

// --- Signal blocking ---

QList<bool> DialogBIJ::blockWidgetSignals(const QList<QWidget*>& widgets)
{
    // Holds the former state of each widget in the order of the list; restoreWidgetSignals needs
    // the same list in the same order.
    QList<bool> previous;
    for (QWidget* widget : widgets)
        previous.append(widget->blockSignals(true));
    return previous;
}

void DialogBIJ::restoreWidgetSignals(const QList<QWidget*>& widgets, const QList<bool>& blocked)
{
    // Stops at the shorter of the two lists.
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

// Indexed by the sensor's type number, 0 for TProc up to 4 for THead. The alarm rows in
// showAlarmSwitchingTemperature use the same order.
const char* const kTemperatureTypes[] = {"TProc", "TAvg", "TAct", "TBox", "THead"};

}  // namespace

void DialogBIJ::updateAmbientTemperatureEnabled(int mode)
{
    // An unchecked group box keeps its children disabled; enabling one here would make it usable
    // in a closed group. The toggled connection runs the rule again when the group is opened.
    if (!ui->groupBoxInfraredExpert->isChecked())
        return;
    // Mode 0 works with the entered temperature, so only then does the box accept input.
    setEnabledAll({ui->labelAmbientTemperature, ui->doubleSpinBoxAmbientTemperature}, mode == 0);
}

void DialogBIJ::updateAveragingHysteresisEnabled(int value)
{
    // The hysteresis has a meaning in averaging mode 1 alone.
    setEnabledAll({ui->labelSmartAveragingHysteresis, ui->doubleSpinBoxSmartAveragingHysteresis}, value == 1);
}

// The value is the sensor's, not the index of the combo box. Modes 1 and 2 each leave one of the
// two times enabled; 3 and 4 add threshold and hysteresis to it.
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
        // An unknown mode leaves the controls as the last known one set them.
        return;
    }
    for (QWidget* widget : qAsConst(enable))
        widget->setEnabled(true);
    for (QWidget* widget : qAsConst(disable))
        widget->setEnabled(false);
}

// Mode 0 is off, 1 the voltage output and 2 the current output. Visibility follows the kind of
// output, while the enabled state also depends on the groups being checked.
void DialogBIJ::updateOutputModeControls(int mode)
{
    const bool active = mode != 0;
    ui->groupBoxAnalogOutputExpert->setEnabled(active);
    // The casts give all elements one type, which auto needs to form an initializer list.
    const auto voltageScaling = {static_cast<QWidget*>(ui->labelOutputMinimumValueVoltage),
                                 static_cast<QWidget*>(ui->doubleSpinBoxOutputMinValueVoltage),
                                 static_cast<QWidget*>(ui->labelOutputMaximumValueVoltage),
                                 static_cast<QWidget*>(ui->doubleSpinBoxOutputMaxValueVoltage)};
    const auto currentScaling = {static_cast<QWidget*>(ui->labelOutputMinimumValueCurrent),
                                 static_cast<QWidget*>(ui->doubleSpinBoxOutputMinValueCurrent),
                                 static_cast<QWidget*>(ui->labelOutputMaximumValueCurrent),
                                 static_cast<QWidget*>(ui->doubleSpinBoxOutputMaxValueCurrent)};
    // With the output off, the voltage controls stay visible although disabled, so the page does
    // not look empty.
    const bool voltage = mode == 0 || mode == 1;
    setVisibleAll(voltageScaling, voltage);
    setVisibleAll({ui->labelVoltageValueAnalog, ui->doubleSpinBoxVoltageValueAnalog}, voltage);
    // With the output off, a controller that has a current output shows both kinds; type 0 shows
    // the voltage alone.
    const bool current = mode == 2 || (mode == 0 && d->m_controllerType != 0);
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
        // The analog simulation values need an active output and an active simulation.
        // updateLoopMaintenanceEnabled tests the same pair from the other side, so the two
        // conditions must be changed together.
        setEnabledAll({ui->labelPercentageValueAnalog, ui->doubleSpinBoxPercentageValueAnalog,
                       ui->labelTemperatureValueAnalog, ui->doubleSpinBoxTemperatureValueAnalog,
                       ui->labelVoltageValueAnalog, ui->doubleSpinBoxVoltageValueAnalog, ui->labelCurrentValueAnalog,
                       ui->doubleSpinBoxCurrentValueAnalog},
                      active && ui->comboBoxLoopMaintenanceStatus->currentIndex() == 1);
    }
}

// Leaves visible the one label and box that belong to the chosen source: source 2 shows TAct. A
// source outside 0 to 4 hides all five. The hidden boxes keep their values and stay bound.
void DialogBIJ::showAlarmSwitchingTemperature(int id, int source)
{
    const bool first = id == BIJParameter::AlarmSource1;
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
    // As in the other rules, a closed group is left alone and its toggled signal brings the rule
    // back.
    if (!group->isChecked())
        return;
    setEnabledAll({normalClosed, normalOpen}, active->isChecked());
}

// Called with the status from the sensor, and with the index of the combo box when the group is
// opened or closed.
void DialogBIJ::updateLoopMaintenanceEnabled(int status)
{
    const bool enabled = status == 1;
    if (ui->groupBoxLoopMaintenance->isChecked()) {
        setEnabledAll({ui->labelTemperatureSelection, ui->comboBoxTemperatureSelection,
                       ui->labelTemperatureValueDigital, ui->doubleSpinBoxTemperatureValueDigital},
                      enabled);
        // The digital simulation above needs the active status alone; the analog values also need
        // an output that is not off.
        setEnabledAll({ui->labelTemperatureValueAnalog, ui->doubleSpinBoxTemperatureValueAnalog,
                       ui->labelVoltageValueAnalog, ui->doubleSpinBoxVoltageValueAnalog, ui->labelCurrentValueAnalog,
                       ui->doubleSpinBoxCurrentValueAnalog, ui->labelPercentageValueAnalog,
                       ui->doubleSpinBoxPercentageValueAnalog},
                      enabled && ui->comboBoxOutputMode->currentIndex() != 0);
    }
    // Outside the test of the group: the status bar has to tell of a running simulation even while
    // the group is closed.
    if (enabled)
        StatusBar::instance()->setToolStatus(StatusBar::ToolStatusLoopMaintenance, false);
    else
        StatusBar::instance()->unsetToolStatus(StatusBar::ToolStatusLoopMaintenance);
}

void DialogBIJ::setSignalSelectionLabels(int id, int type)
{
    // Guards the access to kTemperatureTypes, which has five entries.
    if (type < 0 || type > 4) {
        qCWarning(lcConfiguration).noquote()
            << QStringLiteral("Parameter %1: no temperature type %2, labels kept").arg(id).arg(type);
        return;
    }
    const int position = id - BIJParameter::SignalIndex1 + 1;
    // Block 80 carries one value and block 84 five, so position 3 appears in blocks 82, 83 and 84
    // and in no smaller one.
    for (int block = position - 1; block <= 4; ++block) {
        if (block < 0)
            continue;
        // Built from position and block, for example "labelIndex3Block82"; the labels of the form
        // must be named this way, and a name that is not found is passed over.
        const QString name = QStringLiteral("labelIndex%1Block8%2").arg(position).arg(block);
        if (auto* label = ui->groupBoxSignalSelection->findChild<QLabel*>(name))
            label->setText(QLatin1String(kTemperatureTypes[type]));
    }
}

// The numbers are not converted here. After a change of unit the whole page is read again, and the
// sensor delivers them in the new unit.
void DialogBIJ::setTemperatureUnitSuffix(int unit)
{
    const QString suffix = unit != 0 ? QStringLiteral("°F") : QStringLiteral("°C");
    for (QDoubleSpinBox* box : Private::temperatureSpinBoxes(ui))
        box->setSuffix(suffix);
}

void DialogBIJ::updateFailsafeEnabled(int mode)
{
    if (!ui->groupBoxFailsafe->isChecked())
        return;
    // The limits of the analog output count in mode 1 alone, while the monitored temperatures and
    // their limits below apply to each mode other than 0.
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
    // block is the received value less 112, so 100 arrives as -12 and is refused. The message adds
    // the offset again to name the value the sensor sent.
    if (block < 0 || block > 4) {
        qCWarning(lcConfiguration).noquote() << QStringLiteral("Parameter %1: no block for %2, selection kept")
                                                    .arg(BIJParameter::BlockSelection)
                                                    .arg(block + kBlockValueOffset);
        return;
    }
    // Each list starts with its radio button, because highlightSelectedBlock checks the first
    // element. Block 80 has one label and each further block one more.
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
    // The same layout for continuous sending: button, count box and interval box of one block,
    // with the button first.
    for (int j = 0; j < 5; ++j)
        sending.append({sendButtons.at(j), d->m_countBoxes.at(j), d->m_intervalBoxes.at(j)});
    highlightSelectedBlock(block, selection);
    highlightSelectedBlock(block, sending);
}

void DialogBIJ::highlightSelectedBlock(int block, const QList<QList<QWidget*>>& blocks)
{
    // Protects the at() calls below, which require a valid index.
    if (block < 0 || block >= blocks.size())
        return;
    auto* selected = qobject_cast<QRadioButton*>(blocks.at(block).first());
    if (selected)
        selected->setChecked(true);
    // All blocks lose their mark first, so the previously chosen one does not stay bold.
    for (const QList<QWidget*>& widgets : blocks) {
        for (QWidget* widget : widgets)
            widget->setStyleSheet(QString());
    }
    if (selected)
        selected->setChecked(true);
    // Marks the button together with the labels or boxes of its block.
    for (QWidget* widget : blocks.at(block))
        widget->setStyleSheet(QStringLiteral("font-weight: bold;"));
}
