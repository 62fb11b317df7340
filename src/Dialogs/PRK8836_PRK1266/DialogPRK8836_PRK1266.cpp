/*
 * Builds the settings tab for two sensor models and keeps its controls in step with the sensor. A
 * control's entry in the help list names its command and parameter: sendWidgetValue() uses it to
 * write an edit, setWidgetValue() to find the control for a value read. Presets, hold count, laser
 * and mastering go through commands of their own. resume() stops the data output, reads everything
 * and starts the temperature timer; suspend() clears m_sensorAccessEnabled, without which edits
 * are not written. Values from the sensor are set with signals blocked, so the enabling rules have
 * to be applied explicitly afterwards.
 */
#include "Dialogs/PRK8836_PRK1266/DialogPRK8836_PRK1266.h"

#include "ui_DialogPRK8836_PRK1266.h"

#include "DAQ/sensordaqhandler.h"
#include "Dialogs/PRK442x/PrkWidgetValue.h"
#include "General/ConnectedSensorInfo.h"
#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"
#include "General/SettingsKit/ParameterBindings.h"
#include "General/SharedWidgetManager.h"
#include "General/SpinBoxEdit.h"
#include "General/StatusBar.h"
#include "General/UtilityHelper.h"

#include "NivoraQt/SensorInstance.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QVersionNumber>

// Outside the file-local namespace: the resource initialiser has external linkage.
static void initPRK8836PRK1266Resources()
{
    Q_INIT_RESOURCE(prk8836_prk1266);
}

namespace {

// Base sensor types as reported by baseSensorType(); adaptToSensorModel() chooses by them which
// controls a model gets.
constexpr int kPRK8836 = 60;
constexpr int kPRK1266 = 72;
constexpr int kAnswerOnSuccess = 1;

// Must stay equal to the context given in the QT_TRANSLATE_NOOP entries below, because a
// translation is looked up by context and source text together.
const char* const kContext = "DialogPRK8836_PRK1266";

// The macro only marks a text for extraction; the translation happens in helpText() at run time,
// so a language change takes effect once the entries are rebuilt. Each text is also its own lookup
// key, so rewording one here detaches it from its existing translations. The position matters too:
// buildWidgetHelp() refers to the texts by number, and inserting one in the middle shifts all that
// follow.
const char* const kHelpTexts[] = {
    QT_TRANSLATE_NOOP("DialogPRK8836_PRK1266",
                      "Measurement profile with variable measurement rate between 3 and 20 Hz. \r\nRecommended for "
                      "measurements on poorly reflective and dark targets. \r\nMeasurement rate depends on the degree "
                      "of reflection of the target. "),
    QT_TRANSLATE_NOOP("DialogPRK8836_PRK1266",
                      "Measurement profile for fast measurements on moving targets and distance jumps. \r\nMoving "
                      "targets up to 1.6 m / s can be measured without any problems. \r\nMeasured values are put out "
                      "at 20 Hz."),
    QT_TRANSLATE_NOOP("DialogPRK8836_PRK1266",
                      "Measurement profile for high accuracy and tolerance for changes in distance. \r\nMeasured "
                      "values are put out at 20 Hz."),
    QT_TRANSLATE_NOOP("DialogPRK8836_PRK1266",
                      "Measurement profile for maximum accuracy. \r\nProvides precise distance values to "
                      "well-reflectivetargets.\r\nMeasurement profile not recommended for moving and poorly "
                      "reflecting targets. \r\nMeasured values are put out at 20 Hz."),
    QT_TRANSLATE_NOOP("DialogPRK8836_PRK1266",
                      "Measurement profile for dynamic measurements. \r\nWith this preset, the sensor reacts very "
                      "quickly to sudden distance changes. \r\nIt optimizes the sensor settings for high response "
                      "speed to accurately capture fast movements."),
    QT_TRANSLATE_NOOP("DialogPRK8836_PRK1266",
                      "ROI max: \r\nDetermines the evaluation range max distance.\r\nDistances beyond this range are "
                      "indicated as an error value."),
    QT_TRANSLATE_NOOP("DialogPRK8836_PRK1266",
                      "ROI min: \r\nDetermines the evaluation range min distance.\r\nDistances below this range are "
                      "indicated as an error value."),
    QT_TRANSLATE_NOOP("DialogPRK8836_PRK1266",
                      "Hold last value: \r\nSets the behavior of the measured value output in the event of an "
                      "error\r\nNONE: No holding of the last measured value, output of the error value\r\nINFINITE : "
                      "Infinite holding of the last measured value\r\n<n> : Holding the last measured value for n "
                      "measuring cycles, then the error value is output."),
    QT_TRANSLATE_NOOP("DialogPRK8836_PRK1266", "Sets the measured value which is used for mastering."),
    QT_TRANSLATE_NOOP("DialogPRK8836_PRK1266", "Uses the current measurement value in order to generate an offset."),
    QT_TRANSLATE_NOOP("DialogPRK8836_PRK1266", "Resets the offset of the sensor."),
    QT_TRANSLATE_NOOP("DialogPRK8836_PRK1266",
                      "Hold last valid value count: \r\nSets the number of error samples that are replaced with the "
                      "last valid distance value.\r\nThe valid counter range is: 0 .. 2147483647"),
    QT_TRANSLATE_NOOP("DialogPRK8836_PRK1266",
                      "Selection of the Multi-Function-Input type: \r\nNONE: MFI has no function. \r\nMASTER: Use MFI "
                      "for mastering the measured values. \r\nTRIGGER: Use MFI for triggering the data acquisition. "),
    QT_TRANSLATE_NOOP("DialogPRK8836_PRK1266",
                      "Selection of the trigger type: \r\nNONE: Continuous measurement without trigger \r\nEDGE: The "
                      "edge triggering acquires the number of samples set in TRIGGERCOUNT. \r\nPULSE: The level "
                      "triggering acquires samples as long as the TRIGGERLEVEL condition is met. \r\nSOFTWARE: In "
                      "software triggering mode the command TRIGGERSW can be used to acquire the number of samples "
                      "set in TRIGGERCOUNT. "),
    QT_TRANSLATE_NOOP("DialogPRK8836_PRK1266",
                      "Trigger level: \r\nHIGH: The trigger (PULSE mode) acquires samples if the trigger input "
                      "receives a voltage > 0.7 * supply.\r\nSets the edge trigger event to rising edge.\r\nLOW:  The "
                      "trigger (PULSe mode) acquires samples if the trigger input receives a voltage < 0.2 * supply. "
                      "\r\nSets the edge trigger event to falling edge."),
    QT_TRANSLATE_NOOP("DialogPRK8836_PRK1266",
                      "Trigger moment: \r\nDetermines the effect of the edge trigger.\r\nINPUT: The sensor is waiting "
                      "for a trigger event, that starts the acquisition and the output of the samples.\r\nOUTPUT: The "
                      "sensor is acquiring samples but the RS422 output is stopped. \r\nThe trigger event starts the "
                      "RS422 output of the values if measurement and laser are already active."),
    QT_TRANSLATE_NOOP("DialogPRK8836_PRK1266",
                      "At trigger output: \r\nDetermines the number of samples, that are acquired in the edge trigger "
                      "and software trigger modes."),
    QT_TRANSLATE_NOOP("DialogPRK8836_PRK1266",
                      "Choose error signal of the ERROR switching output: \r\nNONE: Switching output deactivated "
                      "\r\nTEACH: Distance is out of scaled analog range \r\nLIMIT: Distance is greater resp. smaller "
                      "than the limit value (ERRORLIMIT)"),
    QT_TRANSLATE_NOOP("DialogPRK8836_PRK1266",
                      "Choice of output level for ERROROUT: \r\nDetermines the digital output signal level.\r\n- NPN: "
                      "switching output is active (SUPPLY) \r\n- PNP: switching output is active (GND) \r\n- "
                      "PUSHPULL: switching output is high \r\n- PUSHPULLNEG: switching output is low"),
    QT_TRANSLATE_NOOP("DialogPRK8836_PRK1266",
                      "Switching limits hysteresis: \r\nThe switching output error state is set, if: \r\nThe "
                      "measurement value is > limit max + hysteresis or the measurement value is < limit min - "
                      "hysteresis.\r\nThe switching output error state is cleared, If:\r\nThe measurement value is > "
                      "limit min + hysteresis and the measurement value is < limit max - hysteresis"),
    QT_TRANSLATE_NOOP("DialogPRK8836_PRK1266",
                      "Distance check conditions: Determines the limits violation check for the switching output: "
                      "\r\n- LOWER: Indicates when the measurement value is below the lower limit\r\n- UPPER: "
                      "Indicates when the measurement value is above the upper limit\r\n- BOTH: Indicates when the "
                      "measurement value excees any limit "),
    QT_TRANSLATE_NOOP("DialogPRK8836_PRK1266",
                      "Switching limit max: \r\nDefines the upper limit value for the switching outputs."),
    QT_TRANSLATE_NOOP("DialogPRK8836_PRK1266",
                      "Switching limit  min: \r\nDefines the lower limit value for the switching outputs."),
    QT_TRANSLATE_NOOP("DialogPRK8836_PRK1266",
                      "Determines the analog output start range. \r\nThe minimum output value starts with a current "
                      "of 4 mA.\r\nOut of range is indicated with 3 mA."),
    QT_TRANSLATE_NOOP("DialogPRK8836_PRK1266",
                      "Determines the analog output end range. \r\nThe maximum output value ends with a current of 4 "
                      "mA"),
    QT_TRANSLATE_NOOP("DialogPRK8836_PRK1266",
                      "Indicates in ms how long the switching output must be active at least when the limit value is "
                      "exceeded. \r\nThis time period starts when the limit value is exceeded"),
    QT_TRANSLATE_NOOP("DialogPRK8836_PRK1266",
                      "Turns on the measurement laser. \r\nDo not look into the laser beam for more than 0.x seconds"),
    QT_TRANSLATE_NOOP("DialogPRK8836_PRK1266", "Turns off the measurement laser."),
    QT_TRANSLATE_NOOP("DialogPRK8836_PRK1266",
                      "Stores the settings permanently. \r\nAll settings are applied immediately, but are lost when "
                      "turning off the controller, unless stored permanently."),
};

// Takes a number counted from 1, so helpText(1) reads element 0 and helpText(29) the last one.
// There is no range check; callers have to stay within 1 to 29.
QString helpText(int number)
{
    return QCoreApplication::translate(kContext, kHelpTexts[number - 1]);
}

}  // namespace

DialogPRK8836_PRK1266::DialogPRK8836_PRK1266(ManagedSensorInstance* sensor, SharedWidgetManager* manager,
                                             QWidget* parent)
    : SorvexPluginWidget(manager, parent), m_ui(new Ui_DialogPRK8836_PRK1266), m_sensor(sensor), m_helpDisplay(m_help)
{
    // Comes before setupUi(), so that resource paths used by the form can be resolved while it is
    // built.
    initPRK8836PRK1266Resources();
    m_ui->setupUi(this);
    m_helpDisplay.setHelpLabel(m_ui->helpText);
    m_temperatureTimer = new QTimer(this);
    // A tick that arrives while a driver call is pending waits for it.
    DriverCall::connectTimer(m_temperatureTimer, this, [this]() { updateTemperature(); });
    // Stays null without a managed sensor, which is why each use of the stream tests it first.
    m_outputStream = m_sensor ? m_sensor->getService<SignalOutputStream>() : nullptr;

    // A child widget paints its Window colour only with autoFillBackground on, so the palette
    // alone would not give the white background.
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(255, 255, 255, 255));
    setPalette(background);
    setAutoFillBackground(true);

    connectWidgets();
    if (manager)
        manager->findWidget<ConnectedSensorInfo>(this, QString(), nullptr);
    // The last three steps depend on their order: the help list is filled before any value can be
    // matched to a control, the model then hides what it lacks, and the width is measured last
    // because hidden boxes do not count.
    buildWidgetHelp();
    adaptToSensorModel();
    keepNaturalWidth();
}

// Runs in the constructor, on every resume() and after a language change, since fonts and texts
// both alter the size hints. The minimum is computed afresh each time from the form's own value,
// so a shorter language can make the column narrower again.
void DialogPRK8836_PRK1266::keepNaturalWidth()
{
    // The right column is as wide as its narrowest fixed box allows, which
    // cut the texts of the wider boxes: all three get the widest natural
    // width, never less than the form's own minimum.
    const struct {
        // The minimum is kept here as a number because setMinimumWidth() below overwrites the one
        // set in the form.
        QGroupBox* box;
        int formMinimum;
    } column[] = {{m_ui->digitalOutputBox, 395}, {m_ui->analogOutputBox, 473}, {m_ui->environmentBox, 473}};
    ensurePolished();
    // Hints cached before the fonts were settled are stale.
    for (QLayout* layout : findChildren<QLayout*>())
        layout->invalidate();
    int widest = 0;
    for (const auto& entry : column) {
        entry.box->setMinimumWidth(entry.formMinimum);
        // isHidden() is true for a box that was hidden on purpose, as adaptToSensorModel() does,
        // but not for one whose page has merely not been shown yet. With isVisible() nothing would
        // be measured in the constructor.
        if (!entry.box->isHidden())
            widest = qMax(widest, entry.box->sizeHint().width());
    }
    // With a widest hint of 450 the boxes get 450, 473 and 473; with 500 all three get 500.
    for (const auto& entry : column)
        entry.box->setMinimumWidth(qMax(entry.formMinimum, widest));
}

DialogPRK8836_PRK1266::~DialogPRK8836_PRK1266()
{
    // Frees only the structure of pointers. The widgets themselves are children of this page and
    // are deleted by the QWidget destructor, which runs after this body.
    delete m_ui;
    clearWidgetHelpEntries(m_help);
}

QString DialogPRK8836_PRK1266::title()
{
    return tr("Settings");
}

NivoraQt::SensorInstance* DialogPRK8836_PRK1266::sensorInstance() const
{
    return m_sensor ? m_sensor->sensorInstance() : nullptr;
}

// Ties each control to its way of writing. Combos write on every index change, spin boxes when an
// edit is finished, buttons and presets on a click. Qt calls the slots of one signal in the order
// they were connected, and some connections here rely on that.
void DialogPRK8836_PRK1266::connectWidgets()
{
    Ui_DialogPRK8836_PRK1266* ui = m_ui;
    const QList<QComboBox*> combos = {ui->triggerMode_Combo,
                                      ui->triggerLevel_Combo,
                                      ui->triggerMoment_Combo,
                                      ui->MFIFunc_Combo,
                                      ui->digOutSwitchingMode_Switch1_Combo,
                                      ui->digOutLevel_Switch1_Combo,
                                      ui->digOutCompareTo_Switch1_Combo,
                                      ui->digOutSwitchingMode_Switch2_Combo,
                                      ui->digOutLevel_Switch2_Combo,
                                      ui->digOutCompareTo_Switch2_Combo,
                                      ui->digOutSwitchingMode_Switch3_Combo,
                                      ui->digOutLevel_Switch3_Combo,
                                      ui->digOutCompareTo_Switch3_Combo};
    // The write comes first: if the sensor refuses the new index, sendWidgetValue() puts another
    // one back with signals blocked, and the enabling rules then see the index that is really
    // shown.
    for (QComboBox* combo : combos) {
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this, combo]() {
            sendWidgetValue(combo);
            updateSwitchingOutputStates();
        });
    }
    // Connected after the loop above, so the trigger rules run once the write is over and use the
    // index that remained. The same holds for the trigger mode.
    connect(ui->MFIFunc_Combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DialogPRK8836_PRK1266::updateTriggerStates);
    connect(ui->triggerMode_Combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DialogPRK8836_PRK1266::updateTriggerStates);
    // This combo is not in the list above because its index is not what the sensor takes;
    // setHoldLastValid() combines it with the count box into one value.
    connect(ui->measurementHoldLastValue_Combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DialogPRK8836_PRK1266::setHoldLastValid);
    connect(ui->measurementHoldLastValidValue_Spin, &QSpinBox::editingFinished, this,
            &DialogPRK8836_PRK1266::setHoldLastValid);
    const QList<QDoubleSpinBox*> boxes = {
        ui->measurementROImax_Spin,      ui->measurementROImin_Spin,      ui->digOutHysteresis_Switch1_Spin,
        ui->digOutLimitMax_Switch1_Spin, ui->digOutLimitMin_Switch1_Spin, ui->digOutHysteresis_Switch2_Spin,
        ui->digOutLimitMax_Switch2_Spin, ui->digOutLimitMin_Switch2_Spin, ui->digOutHysteresis_Switch3_Spin,
        ui->digOutLimitMax_Switch3_Spin, ui->digOutLimitMin_Switch3_Spin, ui->analogOutScaleUpper_Spin,
        ui->analogOutScaleLower_Spin};
    for (QDoubleSpinBox* box : boxes) {
        // editingFinished is emitted on Enter and also when the box merely loses focus, so without
        // the isNewValue() test tabbing through the page would write settings nobody changed.
        connect(box, &QDoubleSpinBox::editingFinished, this, [this, box]() {
            if (SpinBoxEdit::isNewValue(box))
                sendWidgetValue(box);
        });
    }
    // QSpinBox and QDoubleSpinBox each have their own valueChanged but share editingFinished
    // through QAbstractSpinBox, so integer and decimal boxes can be handled in one list.
    for (QAbstractSpinBox* box :
         std::initializer_list<QAbstractSpinBox*>{ui->triggerCount_Spin, ui->measurementHoldLastValidValue_Spin,
                                                  ui->digOutErrorHold_Spin, ui->doubleSpinBoxMasterValue}) {
        connect(box, &QAbstractSpinBox::editingFinished, this, [this, box]() {
            if (SpinBoxEdit::isNewValue(box))
                sendWidgetValue(box);
        });
    }
    connect(ui->laserOnButton, &QPushButton::clicked, this, [this]() { setLaserPower(2); });
    connect(ui->laserOffButton, &QPushButton::clicked, this, [this]() { setLaserPower(0); });
    connect(ui->storePersistent_Button, &QPushButton::clicked, this, &DialogPRK8836_PRK1266::storeSettings);
    connect(ui->pushButtonMasterSet, &QPushButton::clicked, this, [this]() { executeMaster(1); });
    connect(ui->pushButtonMasterReset, &QPushButton::clicked, this, [this]() { executeMaster(0); });
    // The position in this list is the number sent as SP_PresetMode: the fast profile is 1, the
    // dynamic one 4. showPreset() uses the same order, so the two lists have to be changed
    // together.
    const QList<QRadioButton*> presets = {ui->measurementModeAuto_radio, ui->measurementModeFast_radio,
                                          ui->measurementModeAccurate_radio, ui->measurementModePrecise_radio,
                                          ui->measurementModeDynamic_radio};
    for (int preset = 0; preset < presets.size(); ++preset)
        connect(presets.at(preset), &QRadioButton::clicked, this, [this, preset]() { setPresetMode(preset); });
}

// Fills the list that gives each control its help text and, where it has one, its command and
// parameter. It starts by clearing the list because retranslate() calls it again to fetch the
// texts in the new language. The order of the entries has to be the same on every call, as
// retranslate() restores the combo indexes by position.
void DialogPRK8836_PRK1266::buildWidgetHelp()
{
    clearWidgetHelpEntries(m_help);
    Ui_DialogPRK8836_PRK1266* ui = m_ui;
    const QString none;
    // Entries without a command serve the help display only. The preset buttons are written
    // through setPresetMode() instead.
    addWidgetHelpEntry(m_help, ui->measurementModeAuto_radio, none, none, helpText(1));
    addWidgetHelpEntry(m_help, ui->measurementModeFast_radio, none, none, helpText(2));
    addWidgetHelpEntry(m_help, ui->measurementModeAccurate_radio, none, none, helpText(3));
    addWidgetHelpEntry(m_help, ui->measurementModePrecise_radio, none, none, helpText(4));
    addWidgetHelpEntry(m_help, ui->measurementModeDynamic_radio, none, none, helpText(5));
    // Two controls may share a command and differ in the parameter: changing the upper bound sends
    // Update_ROI with SP_ROIEnd alone, and the lower bound is not part of that call.
    addWidgetHelpEntry(m_help, ui->measurementROImax_Spin, "Set_ROI", "ROIEnd", helpText(6));
    addWidgetHelpEntry(m_help, ui->measurementROImin_Spin, "Set_ROI", "ROIStart", helpText(7));
    // No command here, since this combo and the count box together make up one sensor value; the
    // command stands with the count box.
    addWidgetHelpEntry(m_help, ui->measurementHoldLastValue_Combo, none, none, helpText(8));
    addWidgetHelpEntry(m_help, ui->doubleSpinBoxMasterValue, "Set_MasterSignal", "MasterValue", helpText(9));
    addWidgetHelp(m_help, ui->pushButtonMasterSet, helpText(10));
    addWidgetHelp(m_help, ui->pushButtonMasterReset, helpText(11));
    addWidgetHelpEntry(m_help, ui->measurementHoldLastValidValue_Spin, "Set_HoldLastValid", "HoldLastValid",
                       helpText(12));
    addWidgetHelpEntry(m_help, ui->MFIFunc_Combo, "Set_MultiFunctionInputMode", "MultiFunctionInputMode", helpText(13));
    addWidgetHelpEntry(m_help, ui->triggerMode_Combo, "Set_TriggerMode", "TriggerMode", helpText(14));
    addWidgetHelpEntry(m_help, ui->triggerLevel_Combo, "Set_TriggerLevel", "TriggerLevel", helpText(15));
    addWidgetHelpEntry(m_help, ui->triggerMoment_Combo, "Set_TriggerMoment", "TriggerMoment", helpText(16));
    addWidgetHelpEntry(m_help, ui->triggerCount_Label, none, none, helpText(17));
    addWidgetHelpEntry(m_help, ui->triggerCount_Spin, "Set_TriggerCount", "TriggerCount", helpText(17));
    const struct {
        QComboBox* mode;
        QComboBox* level;
        QDoubleSpinBox* hysteresis;
        QComboBox* compare;
        QDoubleSpinBox* limitMax;
        QDoubleSpinBox* limitMin;
    } outputs[] = {
        {ui->digOutSwitchingMode_Switch1_Combo, ui->digOutLevel_Switch1_Combo, ui->digOutHysteresis_Switch1_Spin,
         ui->digOutCompareTo_Switch1_Combo, ui->digOutLimitMax_Switch1_Spin, ui->digOutLimitMin_Switch1_Spin},
        {ui->digOutSwitchingMode_Switch2_Combo, ui->digOutLevel_Switch2_Combo, ui->digOutHysteresis_Switch2_Spin,
         ui->digOutCompareTo_Switch2_Combo, ui->digOutLimitMax_Switch2_Spin, ui->digOutLimitMin_Switch2_Spin},
        {ui->digOutSwitchingMode_Switch3_Combo, ui->digOutLevel_Switch3_Combo, ui->digOutHysteresis_Switch3_Spin,
         ui->digOutCompareTo_Switch3_Combo, ui->digOutLimitMax_Switch3_Spin, ui->digOutLimitMin_Switch3_Spin},
    };
    // The output number is appended to both command and parameter. For k = 1 the mode combo gets
    // Set_ErrorOutput2 with ErrorOutput2, while the limits get Set_ErrorLimitValues2 with
    // UpperLimit2 and LowerLimit2.
    for (int k = 0; k < 3; ++k) {
        const QString n = QString::number(k + 1);
        addWidgetHelpEntry(m_help, outputs[k].mode, "Set_ErrorOutput" + n, "ErrorOutput" + n, helpText(18));
        addWidgetHelpEntry(m_help, outputs[k].level, "Set_ErrorLevelOut" + n, "ErrorLevelOut" + n, helpText(19));
        addWidgetHelpEntry(m_help, outputs[k].hysteresis, "Set_ErrorHysteresis" + n, "ErrorHysteresis" + n,
                           helpText(20));
        addWidgetHelpEntry(m_help, outputs[k].compare, "Set_ErrorLimitCompOp" + n, "ErrorLimitCompOp" + n,
                           helpText(21));
        addWidgetHelpEntry(m_help, outputs[k].limitMax, "Set_ErrorLimitValues" + n, "UpperLimit" + n, helpText(22));
        addWidgetHelpEntry(m_help, outputs[k].limitMin, "Set_ErrorLimitValues" + n, "LowerLimit" + n, helpText(23));
    }
    addWidgetHelpEntry(m_help, ui->analogOutScaleLower_Spin, "Set_AnalogScaleRange", "AnalogScaleRangeLowerLimit",
                       helpText(24));
    addWidgetHelpEntry(m_help, ui->analogOutScaleUpper_Spin, "Set_AnalogScaleRange", "AnalogScaleRangeUpperLimit",
                       helpText(25));
    addWidgetHelpEntry(m_help, ui->digOutErrorHold_Spin, "Set_ErrorOutHoldTime", "ErrorOutHoldTime", helpText(26));
    // These command names lack the Set_ prefix, so sendWidgetValue() would ignore them; the
    // buttons are connected to their own methods.
    addWidgetHelpEntry(m_help, ui->laserOnButton, "LASER", none, helpText(27));
    addWidgetHelpEntry(m_help, ui->laserOffButton, "LASER", none, helpText(28));
    addWidgetHelpEntry(m_help, ui->storePersistent_Button, "MEASSETTINGS", none, helpText(29));
    m_helpDisplay.install(this);
}

// The help display sees every event but does not decide about it: its result is not used, and the
// base class says whether the event is consumed.
bool DialogPRK8836_PRK1266::eventFilter(QObject* watched, QEvent* event)
{
    m_helpDisplay.filter(watched, event);
    return SorvexPluginWidget::eventFilter(watched, event);
}

// Writes one edited control. The entry's command gives the names: Set_TriggerMode becomes
// Update_TriggerMode with SP_TriggerMode, and if that fails Get_TriggerMode is asked for
// SA_TriggerMode. After a refused write the control shows the sensor's real value, or, when the
// read fails as well, the state last known from it. Nothing happens while access is off or when
// the control has no Set_ command.
void DialogPRK8836_PRK1266::sendWidgetValue(QWidget* widget)
{
    NivoraQt::SensorInstance* sensor = sensorInstance();
    if (!m_sensorAccessEnabled || !sensor)
        return;
    const WidgetHelpEntry* entry = m_help.entryOfWidget(widget);
    if (!entry || !entry->command.startsWith(QLatin1String("Set_")))
        return;
    const QString parameter = entry->parameter;
    // mid(4) cuts off "Set_", and mid(7) further down cuts off "Update_", so both names share the
    // same stem.
    const QString update = QStringLiteral("Update_") + entry->command.mid(4);
    QVariant value = widgetValue(widget);
    const int result = DriverCall::run([&]() {
        return sensor->sendCommandSetParameters(update, QVariantMap{{QStringLiteral("SP_") + parameter, value}});
    });
    qCInfo(lcConfiguration).noquote()
        << QStringLiteral("%1(SP_%2=%3)->%4").arg(update, parameter, value.toString()).arg(result);
    // The sensor took the value, so what the control shows now is the state to return to if a
    // later write fails. The enabling rules are left to the caller here, as the shown value has
    // not changed.
    if (result == 0) {
        keepSensorState(widget);
        return;
    }
    const QString read = QStringLiteral("Get_") + update.mid(7);
    // The answer is handed over as a pointer to value, so the read replaces the refused entry with
    // what the sensor holds. value has to outlive the call for that.
    const QVariantMap answers{{QStringLiteral("SA_") + parameter, QVariant::fromValue<QVariant*>(&value)}};
    const int readResult = DriverCall::run(
        [&]() { return sensor->sendCommandWithParameters(read, QVariantMap(), answers, nullptr, kAnswerOnSuccess); });
    if (readResult == 0)
        setWidgetValue(parameter, value);
    else
        restoreSensorState(widget);
    // The control may have been changed back with its signals blocked, so no slot has adjusted the
    // dependent controls.
    updateSwitchingOutputStates();
    updateTriggerStates();
}

// Remembers a control's state as one the sensor is known to hold. It is called after a successful
// write and after a value read was shown, never for an unconfirmed entry; otherwise
// restoreSensorState() would bring back a wrong value. An invalid state does not replace an
// earlier one.
void DialogPRK8836_PRK1266::keepSensorState(const QWidget* widget)
{
    const QVariant state = SettingsKit::controlState(widget);
    if (state.isValid())
        m_sensorStates.insert(widget, state);
}

void DialogPRK8836_PRK1266::restoreSensorState(QWidget* widget)
{
    // Neither written nor read: the control would show a value the sensor
    // does not hold. Before any read it keeps the entry.
    const auto kept = m_sensorStates.constFind(widget);
    if (kept == m_sensorStates.constEnd())
        return;
    SettingsKit::setControlState(widget, kept.value());
    // The restored value counts as already shown, as it does after a read, so that the next loss
    // of focus is not taken for a new edit.
    SpinBoxEdit::keepShown(widget);
}

QVariant DialogPRK8836_PRK1266::widgetValue(QWidget* widget) const
{
    return PrkWidgetValue::Of(widget);
}

// Shows a sensor value in the control registered for the parameter. The name comes without its SA_
// prefix. Parameters that have no control on this page are passed over, so a whole answer map can
// be fed through without filtering.
void DialogPRK8836_PRK1266::setWidgetValue(const QString& parameter, const QVariant& value)
{
    const WidgetHelpEntry* entry = m_help.entryOfParameter(parameter);
    if (!entry || !entry->widget)
        return;
    QWidget* widget = entry->widget;
    // The sensor's own value is not written back; callers apply the
    // enabling rules afterwards.
    const QSignalBlocker blocker(widget);
    if (auto* box = qobject_cast<QDoubleSpinBox*>(widget))
        box->setValue(value.toDouble());
    else if (auto* box = qobject_cast<QSpinBox*>(widget))
        box->setValue(value.toInt());
    else if (auto* combo = qobject_cast<QComboBox*>(widget))
        combo->setCurrentIndex(value.toInt());
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(value.toString());
    SpinBoxEdit::keepShown(widget);
    keepSensorState(widget);
}

// Brings the whole page up to the sensor's state, on resume(), after a factory reset and after an
// import. The bulk read covers the controls in the help list; the preset, temperature, hold value
// and mastering state are then asked for one by one. As a side effect it turns sensor access on,
// which doReset() has to undo if access was off before.
void DialogPRK8836_PRK1266::readAllParameters()
{
    NivoraQt::SensorInstance* sensor = sensorInstance();
    if (!sensor)
        return;
    QVariantMap answers;
    DriverCall::run([&]() {
        return sensor->sendCommandGetParameters(QStringLiteral("Get_AllParameters"),
                                                QVariantMap{{QStringLiteral("SP_Additional"), 1}}, &answers, nullptr,
                                                kAnswerOnSuccess);
    });
    for (auto it = answers.constBegin(); it != answers.constEnd(); ++it)
        setWidgetValue(it.key().mid(3), it.value());
    // Has to come before updateTemperature(), which returns at once while access is off.
    m_sensorAccessEnabled = true;

    int preset = -1;
    const int presetResult = DriverCall::run([&]() {
        return sensor->sendCommandGetInt(QStringLiteral("Get_MeasurePresetMode"), QStringLiteral("SA_PresetMode"),
                                         &preset);
    });
    // A failed read is passed on as -1, which matches no button, so none is marked as the sensor's
    // preset.
    showPreset(presetResult == 0 ? preset : -1);
    updateTemperature();

    int hold = -1;
    const int holdResult = DriverCall::run([&]() {
        return sensor->sendCommandGetInt(QStringLiteral("Get_HoldLastValid"), QStringLiteral("SA_HoldLastValid"),
                                         &hold);
    });
    // Without an answer both hold controls keep what they show.
    if (holdResult == 0)
        showHoldLastValid(hold);

    // All values above were set with signals blocked, so the dependent controls are enabled or
    // disabled only here, when every value they depend on is in place.
    updateSwitchingOutputStates();
    updateTriggerStates();
    // Where adaptToSensorModel() found no mastering, the button is hidden and the sensor is not
    // asked for the state.
    if (m_masteringSupported)
        updateMasterResetButton();
}

void DialogPRK8836_PRK1266::showPreset(int preset)
{
    const QList<QRadioButton*> presets = {m_ui->measurementModeAuto_radio, m_ui->measurementModeFast_radio,
                                          m_ui->measurementModeAccurate_radio, m_ui->measurementModePrecise_radio,
                                          m_ui->measurementModeDynamic_radio};
    for (int i = 0; i < presets.size(); ++i) {
        const QSignalBlocker blocker(presets.at(i));
        if (i == preset)
            presets.at(i)->setChecked(true);
        else if (preset < 0 || preset >= presets.size())
            presets.at(i)->setChecked(false);
    }
}

// Splits the sensor's single number over combo and count box, the reverse of setHoldLastValid():
// -1 selects index 0, 0 selects index 1, and 25 selects index 2 with 25 in the count box. Both
// controls are blocked, because either signal would otherwise write the value straight back.
void DialogPRK8836_PRK1266::showHoldLastValid(int value)
{
    QComboBox* combo = m_ui->measurementHoldLastValue_Combo;
    QSpinBox* count = m_ui->measurementHoldLastValidValue_Spin;
    const QSignalBlocker comboBlocker(combo);
    const QSignalBlocker countBlocker(count);
    if (value == -1) {
        combo->setCurrentIndex(0);
        count->setEnabled(false);
    } else if (value == 0) {
        combo->setCurrentIndex(1);
        // The count box keeps its old number while disabled, so it is there again when the user
        // returns to index 2.
        count->setEnabled(false);
    } else {
        combo->setCurrentIndex(2);
        count->setEnabled(true);
        count->setValue(value);
    }
}

void DialogPRK8836_PRK1266::setPresetMode(int preset)
{
    NivoraQt::SensorInstance* sensor = sensorInstance();
    if (!m_sensorAccessEnabled || !sensor)
        return;
    DriverCall::run([&]() {
        return sensor->sendCommandSetParameters(QStringLiteral("Set_MeasurePresetMode"),
                                                QVariantMap{{QStringLiteral("SP_PresetMode"), preset}});
    });
}

// Needs only a sensor instance and does not look at m_sensorAccessEnabled, unlike the methods that
// write settings.
void DialogPRK8836_PRK1266::setLaserPower(int power)
{
    NivoraQt::SensorInstance* sensor = sensorInstance();
    if (!sensor)
        return;
    DriverCall::run([&]() {
        return sensor->sendCommandSetParameters(QStringLiteral("Set_LaserPower"),
                                                QVariantMap{{QStringLiteral("SP_LaserPower"), power}});
    });
}

// Sends the action, 1 from the set button and 0 from the reset button, and then asks the sensor
// for its state instead of deriving it from the action, so the reset button is right even if the
// command was refused.
void DialogPRK8836_PRK1266::executeMaster(int action)
{
    NivoraQt::SensorInstance* sensor = sensorInstance();
    if (!sensor)
        return;
    DriverCall::run([&]() {
        return sensor->sendCommandSetParameters(QStringLiteral("Exec_Master"),
                                                QVariantMap{{QStringLiteral("SP_MasterAction"), action}});
    });
    updateMasterResetButton();
}

void DialogPRK8836_PRK1266::updateMasterResetButton()
{
    NivoraQt::SensorInstance* sensor = sensorInstance();
    if (!sensor)
        return;
    // Only an answer of 0 disables the button. If the read leaves the -1 untouched, the button
    // stays usable.
    int action = -1;
    DriverCall::run([&]() {
        return sensor->sendCommandGetInt(QStringLiteral("Get_Master"), QStringLiteral("SA_MasterAction"), &action);
    });
    m_ui->pushButtonMasterReset->setEnabled(action != 0);
}

// Joins combo and count box into one number: index 0 sends -1, index 1 sends 0, and any other
// index sends the count. It serves both controls, so finishing an edit in the count box takes the
// same path as choosing an item. The count box is usable only when its number is the one being
// sent.
void DialogPRK8836_PRK1266::setHoldLastValid()
{
    NivoraQt::SensorInstance* sensor = sensorInstance();
    if (!m_sensorAccessEnabled || !sensor)
        return;
    QSpinBox* count = m_ui->measurementHoldLastValidValue_Spin;
    int value = 0;
    switch (m_ui->measurementHoldLastValue_Combo->currentIndex()) {
    case 0:
        value = -1;
        count->setEnabled(false);
        break;
    case 1:
        value = 0;
        count->setEnabled(false);
        break;
    default:
        count->setEnabled(true);
        value = count->value();
        break;
    }
    DriverCall::run([&]() {
        return sensor->sendCommandSetParameters(QStringLiteral("Set_HoldLastValid"),
                                                QVariantMap{{QStringLiteral("SP_HoldLastValid"), value}});
    });
}

// Called by the timer, after a full read and after a language change. A failed read leaves the old
// text standing; a reading of 23.4567 is shown as 23.457.
void DialogPRK8836_PRK1266::updateTemperature()
{
    NivoraQt::SensorInstance* sensor = sensorInstance();
    if (!m_sensorAccessEnabled || !sensor)
        return;
    // On a lost link every read fails, and its error would take the place
    // of the loss message in the status bar.
    if (m_outputStream && m_outputStream->isConnectionLost())
        return;
    double temperature = -1.0;
    const int result = DriverCall::run([&]() {
        return sensor->sendCommandGetDouble(QStringLiteral("Get_Temperature"), QStringLiteral("SA_Temperature"),
                                            &temperature);
    });
    if (result == 0)
        m_ui->temperatureDisplayLabel->setText(QString::number(temperature, 'f', 3));
}

// Measurement and interface settings are saved by separate commands. The second is sent whatever
// the first one returned.
void DialogPRK8836_PRK1266::storeSettings()
{
    NivoraQt::SensorInstance* sensor = sensorInstance();
    if (!sensor)
        return;
    DriverCall::run([&]() { return sensor->sensorCommand(QStringLiteral("Save_MeasureParameters")); });
    DriverCall::run([&]() { return sensor->sensorCommand(QStringLiteral("Save_InterfaceParameters")); });
}

// Applies the enabling rules of the three switching outputs from the combo indexes alone, without
// asking the sensor, so it can be called at any time and repeatedly.
void DialogPRK8836_PRK1266::updateSwitchingOutputStates()
{
    const struct {
        QComboBox* mode;
        QComboBox* compare;
        QDoubleSpinBox* hysteresis;
        QDoubleSpinBox* limitMax;
        QDoubleSpinBox* limitMin;
    } outputs[] = {
        {m_ui->digOutSwitchingMode_Switch1_Combo, m_ui->digOutCompareTo_Switch1_Combo,
         m_ui->digOutHysteresis_Switch1_Spin, m_ui->digOutLimitMax_Switch1_Spin, m_ui->digOutLimitMin_Switch1_Spin},
        {m_ui->digOutSwitchingMode_Switch2_Combo, m_ui->digOutCompareTo_Switch2_Combo,
         m_ui->digOutHysteresis_Switch2_Spin, m_ui->digOutLimitMax_Switch2_Spin, m_ui->digOutLimitMin_Switch2_Spin},
        {m_ui->digOutSwitchingMode_Switch3_Combo, m_ui->digOutCompareTo_Switch3_Combo,
         m_ui->digOutHysteresis_Switch3_Spin, m_ui->digOutLimitMax_Switch3_Spin, m_ui->digOutLimitMin_Switch3_Spin},
    };
    for (const auto& output : outputs) {
        const int mode = output.mode->currentIndex();
        const int compare = output.compare->currentIndex();
        // Mode 0 disables everything but mode and level. Mode 1 opens comparison and hysteresis,
        // and mode 2 adds the limits: comparison 0 leaves only the lower one usable, 1 only the
        // upper one, 2 both.
        output.compare->setEnabled(mode != 0);
        output.hysteresis->setEnabled(mode != 0);
        output.limitMax->setEnabled(mode == 2 && compare != 0);
        output.limitMin->setEnabled(mode == 2 && compare != 1);
    }
}

// The level and moment settings depend on the input being assigned to triggering, which is index 2
// of the function combo. With that index, mode 1 enables level, moment and count, and mode 2 only
// level and moment. Mode 3 needs no input signal, so the count stays usable whatever function the
// input has.
void DialogPRK8836_PRK1266::updateTriggerStates()
{
    const bool trigger = m_ui->MFIFunc_Combo->currentIndex() == 2;
    const int mode = m_ui->triggerMode_Combo->currentIndex();
    m_ui->triggerLevel_Combo->setEnabled(trigger && (mode == 1 || mode == 2));
    m_ui->triggerMoment_Combo->setEnabled(trigger && mode != 0);
    m_ui->triggerCount_Spin->setEnabled((mode == 1 && trigger) || mode == 3);
}

// Hides what the connected model or its firmware lacks. It runs once, from the constructor, and
// has to come before keepNaturalWidth() there. A type other than the two known ones leaves the
// form as it is.
void DialogPRK8836_PRK1266::adaptToSensorModel()
{
    NivoraQt::SensorInstance* sensor = sensorInstance();
    if (!sensor)
        return;
    const QString version = sensor->sensorInformationValue(1, QStringLiteral("SA_Softwareversion")).toString();
    switch (sensor->baseSensorType()) {
    case kPRK8836:
        // An empty version leaves mastering available. The comparison goes number by number, not
        // as text: 2.1.6 hides the controls, 2.1.7 and 2.1.10 keep them.
        if (!version.isEmpty() &&
            QVersionNumber::compare(QVersionNumber::fromString(version), QVersionNumber(2, 1, 7)) < 0) {
            m_masteringSupported = false;
            for (QWidget* w : std::initializer_list<QWidget*>{m_ui->labelMastering, m_ui->doubleSpinBoxMasterValue,
                                                              m_ui->labelMasteringUnit, m_ui->pushButtonMasterSet,
                                                              m_ui->pushButtonMasterReset})
                w->hide();
        }
        m_ui->measurementModeDynamic_radio->hide();
        break;
    case kPRK1266:
        m_ui->measurementModeDynamic_radio->setVisible(UtilityHelper::isVersionEqualOrGreater(version, 2, 2, 0));
        m_ui->digitalOutputBox->hide();
        // With the box above gone, the spacer must no longer claim a size of its own. Qt does not
        // notice a changed spacer that is already in a layout, hence the invalidate() that
        // follows.
        m_ui->outputColumn_Spacer->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Expanding);
        m_ui->rightColumn->invalidate();
        break;
    default:
        break;
    }
}

void DialogPRK8836_PRK1266::resume()
{
    // The window's style sheet may have changed the fonts since.
    keepNaturalWidth();
    // The data output is stopped before the read, so the commands do not run alongside a
    // measurement stream.
    if (m_outputStream)
        m_outputStream->stopDAQ();
    readAllParameters();
    // Started after the full read, so the first tick finds access enabled.
    m_temperatureTimer->start(kTemperatureIntervalMs);
    SorvexPluginWidget::resume();
}

void DialogPRK8836_PRK1266::suspend()
{
    // Cleared first: a spin box that finishes its edit while the page goes away, or a late timer
    // tick, then returns before any driver call.
    m_sensorAccessEnabled = false;
    m_temperatureTimer->stop();
    SorvexPluginWidget::suspend();
}

// Puts the page into the new language without touching the sensor's settings. The help entries are
// destroyed and built again on the way, so the combo indexes are saved by position and not by
// entry; both loops walk the combos in the order set by buildWidgetHelp().
void DialogPRK8836_PRK1266::retranslate()
{
    QList<int> indexes;
    for (const WidgetHelpEntry& entry : m_help.entries()) {
        if (auto* combo = qobject_cast<QComboBox*>(entry.widget)) {
            // Signals stay blocked until the index is back in the second loop. An index change in
            // between would be written to the sensor as if the user had made it.
            combo->blockSignals(true);
            indexes.append(combo->currentIndex());
        }
    }
    m_ui->retranslateUi(this);
    keepNaturalWidth();
    buildWidgetHelp();
    int next = 0;
    for (const WidgetHelpEntry& entry : m_help.entries()) {
        auto* combo = qobject_cast<QComboBox*>(entry.widget);
        if (!combo || next >= indexes.size())
            continue;
        combo->setCurrentIndex(indexes.at(next++));
        combo->blockSignals(false);
    }
    // The form's texts were set anew, so the temperature is read and shown again.
    updateTemperature();
}

// Restores the factory settings and, on success, reads the page back. Access is off during the
// pause and the command, so an edit made meanwhile is not written into a sensor that is being
// reset. Without a sensor the result is -1 and the failure message appears.
void DialogPRK8836_PRK1266::doReset()
{
    NivoraQt::SensorInstance* sensor = sensorInstance();
    const bool wasEnabled = m_sensorAccessEnabled;
    m_sensorAccessEnabled = false;
    StatusBar* status = StatusBar::instance();
    status->setStatusText(QStringLiteral("Restoring factory defaults...."), LogInfo, false, 5000);
    DriverCall::pause(100);
    const int result = sensor ? DriverCall::run([&]() {
        return sensor->sendCommandSetParameters(QStringLiteral("Set_Default"),
                                                QVariantMap{{QStringLiteral("SP_DefaultType"), 1}});
    })
                              : -1;
    if (result == 0) {
        status->setStatusText(tr("$SuccessReset$"), LogInfo, true, 5000);
        readAllParameters();
    } else {
        qCWarning(lcConfiguration) << "Set_Defaults failed: " << result;
        status->setStatusText(tr("$FailedReset$"), LogError, false, 5000);
    }
    // readAllParameters() has turned access on; the earlier value is put back so that a reset
    // requested while the page is suspended does not leave it enabled.
    m_sensorAccessEnabled = wasEnabled;
}

int DialogPRK8836_PRK1266::importSetup(NivoraQt::SensorInstance* instance, const QString& firstLine, QTextStream& in)
{
    const int result = InterfaceFirmwareReset::importSetup(instance, firstLine, in);
    // The page is read back whatever the result, since an import that stopped partway may already
    // have changed settings.
    readAllParameters();
    return result;
}

// Reacts to one particular accepted warning, told by key and additional text, and only while the
// page is shown; a hidden page reads everything on its next resume() anyway. The trigger mode is
// then read anew, and a failed read leaves the control unchanged.
void DialogPRK8836_PRK1266::onInfoWarningAccepted(QString key, QString additionalInfo)
{
    NivoraQt::SensorInstance* sensor = sensorInstance();
    if (key != QLatin1String("QtSorvex") || additionalInfo != QLatin1String("trigger") || !isPageShown() || !sensor)
        return;
    int mode = -1;
    const int result = DriverCall::run([&]() {
        return sensor->sendCommandGetInt(QStringLiteral("Get_TriggerMode"), QStringLiteral("SA_TriggerMode"), &mode);
    });
    if (result != 0)
        return;
    setWidgetValue(QStringLiteral("TriggerMode"), mode);
    // setWidgetValue() blocks the combo's signal, so the slot that normally follows a mode change
    // has to be called here.
    updateTriggerStates();
}
