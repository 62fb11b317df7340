/*
 * Shows the sensor's settings in one of two forms and writes edits back one parameter at a time.
 * The base type picks the form, whose widgets are copied into m_w so that the rest of the code
 * works without knowing which form is up. The table in buildWidgetHelp ties widgets to command and
 * parameter names and is used both ways: sendWidgetValue goes from an edited widget to a command,
 * setWidgetValue from a parameter to its widget. m_parametersRead holds back edits until
 * readAllParameters has run and again after suspend. m_sensorValues keeps the last value known for
 * a parameter, which is shown again when a write and the read after it both fail.
 */
#include "Dialogs/PRK445x7x/DialogPRK445x7x.h"

#include "ui_DialogPRK4454.h"
#include "ui_DialogPRK4474.h"

#include "DAQ/sensordaqhandler.h"
#include "Dialogs/PRK442x/PrkParameterReset.h"
#include "Dialogs/PRK442x/PrkWidgetValue.h"
#include "General/ConnectedSensorInfo.h"
#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"
#include "General/SharedWidgetManager.h"
#include "General/SpinBoxEdit.h"
#include "General/StatusBar.h"

#include "Lumbrin/xjqtnumberlabel.h"

#include "NivoraQt/SpecialSensorInstance.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardItemModel>

// Outside the file-local namespace: the resource initialiser has external linkage.
static void initPRK445x7xResources()
{
    // Resources linked in from a static library are not registered by themselves, so this is
    // called by hand before a form is built.
    Q_INIT_RESOURCE(prk445x7x);
}

namespace {

// Tracking flags of the special instance.
constexpr int kLeaveTracking = NivoraQt::SpecialSensorInstance::NoPreparation;
// For the long operations, the full read-back and the reset; the single commands that follow on
// the shown page then use kLeaveTracking.
constexpr int kStopTracking = NivoraQt::SpecialSensorInstance::StopOnly;
// For commands that may run while the page is not shown, when nothing else has stopped the
// tracking beforehand.
constexpr int kStopAndRestart = NivoraQt::SpecialSensorInstance::StopAndRestart;
constexpr int kPRK447x = 21;
constexpr int kPRK4454 = 69;
// The row after the four of kBinaryUnits. It has no factor of its own, so it must be ruled out
// before the table is indexed with the current row.
constexpr int kCustomUnit = 4;
constexpr int kSpaceSeparator = 6;
constexpr int kAnswerOnSuccess = 1;

// Indexed by the row of dataBinaryUnitCombo: row 2 stands for 100.0.
const double kBinaryUnits[] = {1.0, 10.0, 100.0, 1000.0};

const QString kPageKey = QStringLiteral("DialogPRK445x7x");

// Rows are hidden, not removed, because a combo box's index is also the number exchanged with the
// sensor, and removing a row would shift those after it. A hidden row can still be selected by
// code. A null combo box or a view that is no QListView is left alone.
void hideRow(QComboBox* combo, int row, bool hidden = true)
{
    if (auto* view = qobject_cast<QListView*>(combo ? combo->view() : nullptr))
        view->setRowHidden(row, hidden);
}

// The comparison is exact, which works because the factors are whole numbers that a double holds
// exactly. 100.0 gives row 2, while 50.0 matches nothing and gives kCustomUnit.
int unitIndex(double unit)
{
    for (int i = 0; i < 4; ++i) {
        if (kBinaryUnits[i] == unit)
            return i;
    }
    return kCustomUnit;
}

}  // namespace

DialogPRK445x7x::DialogPRK445x7x(ManagedSensorInstance* instance, NivoraQt::SpecialSensorInstancePRK445x7x* special,
                                 SharedWidgetManager* manager, QWidget* parent)
    : SorvexPluginWidget(manager, parent), m_instance(instance), m_special(special), m_helpDisplay(m_help)
{
    initPRK445x7xResources();
    // Must come before the rest, since it fills m_w, from which the help label, the help table and
    // the text fitting take their widgets.
    setupForm();
    fitHelpLabelBelowForm(m_w.helpText);
    m_helpDisplay.setHelpLabel(m_w.helpText);
    // Stays null without an instance, so its users test it first.
    m_stream = m_instance ? m_instance->getService<SignalOutputStream>() : nullptr;

    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(255, 255, 255, 255));
    setAutoFillBackground(true);
    setPalette(background);

    if (manager)
        manager->findWidget<ConnectedSensorInfo>(this, QString(), nullptr);
    // The table stores widget pointers, so it can be built only once the form exists. The signals
    // are already connected by then, but sendWidgetValue does nothing until a read-back is
    // complete.
    buildWidgetHelp();
    fitTexts();
}

namespace {

// A combo box that spans the field and unit columns got less than its
// items' width from the grid, whose field column the fixed-width spin boxes
// hold: the last spanned column takes what the box lacks.
void widenSpannedColumns(QGridLayout* grid)
{
    // For example, with a spacing of 6, a field column 80 wide and a box over two columns that
    // wants 200, others is 6 + 80 = 86 and needed is 200 - 86 = 114, which becomes the minimum
    // width of the last column.
    for (int i = 0; i < grid->count(); ++i) {
        QLayoutItem* item = grid->itemAt(i);
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(i, &row, &column, &rows, &columns);
        // Items in a single column get their width from the grid itself, and hidden widgets take
        // no room.
        if (columns < 2 || !item->widget() || item->widget()->isHidden())
            continue;
        int others = grid->horizontalSpacing() * (columns - 1);
        // Adds up the spanned columns except the last, which is the one to be widened.
        for (int c = column; c < column + columns - 1; ++c) {
            int width = grid->columnMinimumWidth(c);
            for (int j = 0; j < grid->count(); ++j) {
                int r = 0, cc = 0, rs = 0, cs = 0;
                grid->getItemPosition(j, &r, &cc, &rs, &cs);
                // Only items that sit in this one column say how wide it is; the width of a
                // spanning item cannot be assigned to one column.
                if (cc == c && cs == 1 && !grid->itemAt(j)->isEmpty())
                    width = qMax(width, grid->itemAt(j)->sizeHint().width());
            }
            others += width;
        }
        const int last = column + columns - 1;
        const int needed = item->sizeHint().width() - others;
        // The minimum is raised but not lowered, so of several spanning boxes the neediest wins,
        // and a further call keeps what an earlier one set.
        if (needed > grid->columnMinimumWidth(last))
            grid->setColumnMinimumWidth(last, needed);
    }
}

}  // namespace

// Called from the constructor and again on show, resume and retranslation, so it has to bear
// repeating: widths only grow, while the block's height is worked out anew from the form's own
// height.
void DialogPRK445x7x::fitTexts()
{
    // The form's sizes were made for a smaller font, and in the window the
    // style sheet gives the fields the program's font: captions keep at
    // least their text's width, spanning combo boxes their items' width and
    // the settings block its rows' height, so no text is cut (the scroll
    // area scrolls instead).
    ensurePolished();
    // Layouts cache their size hints, so these are dropped first; otherwise the measuring below
    // could still use sizes of the former font.
    for (QLayout* layout : findChildren<QLayout*>())
        layout->invalidate();
    for (QLabel* label : findChildren<QLabel*>()) {
        // Labels that wrap can grow in height instead, and those without a minimum width were not
        // given a size by the form, so both are left as they are.
        if (!label->wordWrap() && label->minimumWidth() > 0)
            label->setMinimumWidth(qMax(label->minimumWidth(), label->sizeHint().width()));
    }
    // Follows the labels because their new minimum widths count in the size hints read here.
    for (QGridLayout* grid : findChildren<QGridLayout*>())
        widenSpannedColumns(grid);
    // setupForm creates exactly one of the two forms, so when the first is null the second is
    // there.
    QWidget* block = m_form4474 ? m_form4474->widget : m_form4454->widget;
    // The form's height is the lower limit: with 465, rows that need 500 get 500, and rows that
    // need 420 still get 465.
    const int formHeight = m_form4474 ? 465 : 450;
    block->setFixedHeight(qMax(formHeight, block->layout()->sizeHint().height()));
}

void DialogPRK445x7x::showEvent(QShowEvent* event)
{
    // Only now are the fonts of the window the page sits in known.
    fitTexts();
    SorvexPluginWidget::showEvent(event);
}

// The form objects hold just pointers. The widgets are children of this page and are deleted later
// by QObject's destructor.
DialogPRK445x7x::~DialogPRK445x7x()
{
    m_form4454.reset();
    m_form4474.reset();
    clearWidgetHelpEntries(m_help);
}

QString DialogPRK445x7x::title()
{
    return tr("Settings");
}

// Already used by setupForm in the constructor, so m_instance and m_special must be set by then.
// Without a special instance the managed sensor is asked, and without that the result is 0, which
// setupForm treats like every type other than kPRK447x.
int DialogPRK445x7x::baseType() const
{
    if (m_special)
        return m_special->baseSensorType();
    NivoraQt::SensorInstance* sensor = m_instance ? m_instance->sensorInstance() : nullptr;
    return sensor ? sensor->baseSensorType() : 0;
}

namespace {

// The widgets both forms have, copied by name.
template <typename Form>
void copyCommonWidgets(DialogPRK445x7x::Widgets& w, Form* form)
{
    // The two generated form classes have no common base, so a template reads the members by name.
    // A widget listed here must exist under that name in both forms, or one of the two
    // instantiations fails to compile.
    w.dataFormatCombo = form->dataFormatCombo;
    w.dataContentCombo = form->dataContentCombo;
    w.seperatorCombo = form->seperatorCombo;
    w.autostartCommandCombo = form->autostartCommandCombo;
    w.alarmLogicQ1Combo = form->alarmLogicQ1Combo;
    w.alarmLogicQ2Combo = form->alarmLogicQ2Combo;
    w.errorModeCombo = form->errorModeCombo;
    w.windowRangeBeginBox = form->windowRangeBeginBox;
    w.windowRangeEndBox = form->windowRangeEndBox;
    w.rangeStartBox = form->rangeStartBox;
    w.rangeEndBox = form->rangeEndBox;
    w.alarmStartQ1Box = form->alarmStartQ1Box;
    w.alarmHysteresisQ1Box = form->alarmHysteresisQ1Box;
    w.alarmWidthQ1Box = form->alarmWidthQ1Box;
    w.alarmStartQ2Box = form->alarmStartQ2Box;
    w.alarmHysteresisQ2Box = form->alarmHysteresisQ2Box;
    w.alarmWidthQ2Box = form->alarmWidthQ2Box;
    w.offsetBox = form->offsetBox;
    w.measurementRateBox = form->measurementRateBox;
    w.floatingAverageBox = form->floatingAverageBox;
    w.temperatureRefreshButton = form->temperatureRefreshButton;
    w.setOffsetButton = form->setOffsetButton;
    w.resetOffsetButton = form->resetOffsetButton;
    w.resetSensor = form->resetSensor;
    w.helpText = form->helpText;
    w.xjqtNumberLabelTemperature = form->xjqtNumberLabelTemperature;
}

}  // namespace

void DialogPRK445x7x::setupForm()
{
    // Every base type other than kPRK447x gets the other form, so the later tests of m_form4454
    // and m_form4474 are two sides of one choice.
    if (baseType() == kPRK447x) {
        m_form4474 = std::make_unique<Ui_DialogPRK4474>();
        Ui_DialogPRK4474* form = m_form4474.get();
        form->setupUi(this);
        copyCommonWidgets(m_w, form);
        // Members of m_w that belong to one form are set just in its branch; code shared by both
        // forms must test them for null before use.
        m_w.measurementModeCombo = form->measurementModeCombo;
        m_w.triggerEdgeCombo = form->triggerEdgeCombo;
        m_w.triggerModeCombo = form->triggerModeCombo;
        m_w.formatSSICombo = form->formatSSICombo;
        m_w.pilotLaserCombo = form->pilotLaserCombo;
        m_w.scalingFactorBox = form->scalingFactorBox;
        m_w.triggerDelayBox = form->triggerDelayBox;
    } else {
        m_form4454 = std::make_unique<Ui_DialogPRK4454>();
        Ui_DialogPRK4454* form = m_form4454.get();
        form->setupUi(this);
        copyCommonWidgets(m_w, form);
        m_w.measurementTargetSelectionCombobox = form->measurementTargetSelectionCombobox;
        m_w.triggerConfiguredForCombo = form->triggerConfiguredForCombo;
        m_w.triggerInputTypeCombo = form->triggerInputTypeCombo;
        m_w.triggerOutputTypeCombo = form->triggerOutputTypeCombo;
        m_w.measurementGainCombobox = form->measurementGainCombobox;
        m_w.outputOutsideMeasWindowCombo = form->outputOutsideMeasWindowCombo;
        m_w.dataBinaryUnitCombo = form->dataBinaryUnitCombo;
        m_w.triggerInputDelaySpinBox = form->triggerInputDelaySpinBox;
        m_w.measurementCalibrationSpinbox = form->measurementCalibrationSpinbox;
        m_w.dataBinaryUnitLabel = form->dataBinaryUnitLabel;
        m_w.seperatorLabel = form->seperatorLabel;
        m_w.triggerInputDelayLabel = form->triggerInputDelayLabel;
        m_w.unitTriggerInDelayLabel = form->unitTriggerInDelayLabel;
        m_w.triggerInputTypeLabel = form->triggerInputTypeLabel;
        m_w.triggerOutputTypeLabel = form->triggerOutputTypeLabel;
    }
    // Needs the filled m_w, since the lambdas capture the widget pointers as they are now.
    connectWidgets();

    // The count is tested first because item() returns null for a row the model lacks. A disabled
    // item cannot be picked by the user, yet setCurrentIndex can still show it when the sensor
    // reports that value.
    if (m_w.seperatorCombo->count() > kSpaceSeparator) {
        if (auto* model = qobject_cast<QStandardItemModel*>(m_w.seperatorCombo->model()))
            model->item(kSpaceSeparator)->setEnabled(false);
    }
    if (m_form4454) {
        hideRow(m_w.dataFormatCombo, 1);
        // The row number is the command number, which readAllParameters uses directly as the
        // index, so the rows not offered here are hidden in place.
        for (int row : {3, 4, 5, 10, 12, 22, 23, 24, 25, 26})
            hideRow(m_w.autostartCommandCombo, row);
        m_w.dataBinaryUnitLabel->hide();
        m_w.dataBinaryUnitCombo->hide();
        // Starts with the input fields; the TriggerInDelay value of the first read-back then
        // decides the direction.
        showTriggerDirectionWidgets(false);
    } else {
        hideRow(m_w.autostartCommandCombo, 28);
    }
    const QString noData = tr("$NoData$");
    if (noData.isEmpty())
        m_w.xjqtNumberLabelTemperature->setValue(0.0, 2);
    else
        m_w.xjqtNumberLabelTemperature->setValue(noData, 0.0, 2);
}

void DialogPRK445x7x::connectWidgets()
{
    // currentIndexChanged also fires when code changes the index. Whoever sets one of these combo
    // boxes from a sensor value therefore has to block its signals, or the value would be written
    // straight back.
    const auto onIndex = [this](QComboBox* combo) {
        if (combo)
            connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                    [this, combo]() { sendWidgetValue(combo); });
    };
    // editingFinished also fires when a field merely loses the focus, so isNewValue is asked first
    // and an unchanged number causes no write.
    const auto onEdited = [this](QAbstractSpinBox* box) {
        if (box)
            connect(box, &QAbstractSpinBox::editingFinished, this, [this, box]() {
                if (SpinBoxEdit::isNewValue(box))
                    sendWidgetValue(box);
            });
    };
    // Has its own slot because its table row has no command: the mode is handed to the special
    // instance instead of being sent through sendWidgetValue.
    if (m_w.measurementModeCombo)
        connect(m_w.measurementModeCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &DialogPRK445x7x::onMeasurementModeChanged);
    for (QComboBox* combo : {m_w.dataFormatCombo, m_w.dataContentCombo, m_w.seperatorCombo, m_w.autostartCommandCombo,
                             m_w.alarmLogicQ1Combo, m_w.alarmLogicQ2Combo, m_w.errorModeCombo})
        onIndex(combo);
    // The list type is written out because pointers to different spin box classes would give the
    // compiler no common type to deduce.
    for (QAbstractSpinBox* box : std::initializer_list<QAbstractSpinBox*>{
             m_w.windowRangeBeginBox, m_w.windowRangeEndBox, m_w.rangeStartBox, m_w.rangeEndBox, m_w.alarmStartQ1Box,
             m_w.alarmHysteresisQ1Box, m_w.alarmWidthQ1Box, m_w.alarmStartQ2Box, m_w.alarmHysteresisQ2Box,
             m_w.alarmWidthQ2Box, m_w.offsetBox, m_w.measurementRateBox, m_w.floatingAverageBox})
        onEdited(box);
    // The button itself is not in the table. The number label stands in for it, and that entry's
    // "Get_" command makes sendWidgetValue read instead of write.
    connect(m_w.temperatureRefreshButton, &QPushButton::clicked, this,
            [this]() { sendWidgetValue(m_w.xjqtNumberLabelTemperature); });
    connect(m_w.setOffsetButton, &QPushButton::clicked, this, &DialogPRK445x7x::takeCurrentDistanceAsOffset);
    connect(m_w.resetOffsetButton, &QPushButton::clicked, this, &DialogPRK445x7x::resetOffset);
    connect(m_w.resetSensor, &QPushButton::clicked, this, &DialogPRK445x7x::doReset);
    if (m_form4454) {
        for (QComboBox* combo : {m_w.measurementTargetSelectionCombobox, m_w.triggerConfiguredForCombo,
                                 m_w.triggerInputTypeCombo, m_w.triggerOutputTypeCombo, m_w.measurementGainCombobox,
                                 m_w.outputOutsideMeasWindowCombo, m_w.dataBinaryUnitCombo})
            onIndex(combo);
        onEdited(m_w.triggerInputDelaySpinBox);
        onEdited(m_w.measurementCalibrationSpinbox);
        // The user cannot choose the custom row; handleSpecialWidgetValue brings it back when the
        // sensor reports a unit outside kBinaryUnits.
        hideRow(m_w.dataBinaryUnitCombo, kCustomUnit);
    } else {
        for (QComboBox* combo : {m_w.pilotLaserCombo, m_w.triggerEdgeCombo, m_w.triggerModeCombo, m_w.formatSSICombo})
            onIndex(combo);
        onEdited(m_w.scalingFactorBox);
        onEdited(m_w.triggerDelayBox);
    }
}

// Run again after a language change, which is why the old entries are cleared first.
void DialogPRK445x7x::buildWidgetHelp()
{
    clearWidgetHelpEntries(m_help);
    // The command carries its "Set_" or "Get_" prefix, and the parameter has none, since "SP_" or
    // "SA_" is put in front depending on the direction. An empty command marks a widget that
    // sendWidgetValue does not write by itself.
    struct Row {
        QWidget* widget;
        const char* command;
        const char* parameter;
        const char* help;
    };
    // With the row of measurementRateBox, an edit is sent as Update_MeasFreq with
    // SP_MeasFrequency, and an answer named SA_MeasFrequency finds the same box. Rows may share a
    // command, as the three of Set_MeasureWindow do; an edit still sends just its own parameter.
    // Widgets of the form not in use are listed too, so an entry's widget can be null.
    const Row rows[] = {
        {m_w.measurementModeCombo, "", "", QT_TRANSLATE_NOOP("DialogPRK445x7x", "measurementModeCombo_HELP")},
        {m_w.measurementTargetSelectionCombobox, "Set_SelectedTarget", "SelectedTarget",
         QT_TRANSLATE_NOOP("DialogPRK445x7x", "measurementTargetSelectionCombo_HELP")},
        {m_w.measurementRateBox, "Set_MeasFreq", "MeasFrequency",
         QT_TRANSLATE_NOOP("DialogPRK445x7x", "measurementRateBox_HELP")},
        {m_w.floatingAverageBox, "Set_AverageValue", "Average",
         QT_TRANSLATE_NOOP("DialogPRK445x7x", "floatingAverageBox_HELP")},
        {m_w.measurementGainCombobox, "Set_Gain", "Gain",
         QT_TRANSLATE_NOOP("DialogPRK445x7x", "measurementGainCombo_HELP")},
        {m_w.measurementCalibrationSpinbox, "Set_TimeCalibration", "TimeCalibration",
         QT_TRANSLATE_NOOP("DialogPRK445x7x", "measurementCalibrationSpinbox_HELP")},
        {m_w.windowRangeBeginBox, "Set_MeasureWindow", "WindowMin",
         QT_TRANSLATE_NOOP("DialogPRK445x7x", "windowRangeBeginBox_HELP")},
        {m_w.windowRangeEndBox, "Set_MeasureWindow", "WindowMax",
         QT_TRANSLATE_NOOP("DialogPRK445x7x", "windowRangeEndBox_HELP")},
        {m_w.outputOutsideMeasWindowCombo, "Set_MeasureWindow", "OutputBehaviour",
         QT_TRANSLATE_NOOP("DialogPRK445x7x", "outputOutsideMeasWindowCombo_HELP")},
        {m_w.triggerDelayBox, "Set_TriggerDelay", "TriggerDelay",
         QT_TRANSLATE_NOOP("DialogPRK445x7x", "triggerDelayBox_Help")},
        {m_w.triggerEdgeCombo, "Set_TriggerDelay", "TriggerEdge",
         QT_TRANSLATE_NOOP("DialogPRK445x7x", "triggerEdgeCombo_HELP")},
        {m_w.triggerModeCombo, "Set_TriggerDelay", "TriggerMode",
         QT_TRANSLATE_NOOP("DialogPRK445x7x", "triggerModeCombo_Help")},
        {m_w.triggerConfiguredForCombo, "", "", QT_TRANSLATE_NOOP("DialogPRK445x7x", "triggerConfigCombo_HELP")},
        {m_w.triggerInputDelaySpinBox, "Set_TriggerInput", "TriggerInDelay", nullptr},
        {m_w.triggerInputTypeCombo, "Set_TriggerInput", "TriggerInEdge",
         QT_TRANSLATE_NOOP("DialogPRK445x7x", "triggerInputTypeCombo_HELP")},
        {m_w.triggerOutputTypeCombo, "Set_TriggerOutput", "TriggerOutEdge", nullptr},
        {m_w.scalingFactorBox, "Set_ScaleFactor", "ScaleFactor",
         QT_TRANSLATE_NOOP("DialogPRK445x7x", "scalingFactorBox_Help")},
        {m_w.dataFormatCombo, "Set_OutputFormat", "OutputFormat",
         QT_TRANSLATE_NOOP("DialogPRK445x7x", "dataFormatCombo_Help")},
        {m_w.dataBinaryUnitCombo, "Set_UnitBinary", "UnitBinary", nullptr},
        {m_w.dataContentCombo, "Set_OutputFormat", "OutputContent",
         QT_TRANSLATE_NOOP("DialogPRK445x7x", "dataContentCombo_Help")},
        {m_w.seperatorCombo, "Set_TerminatingChar", "TerminationChar",
         QT_TRANSLATE_NOOP("DialogPRK445x7x", "seperatorCombo_Help")},
        {m_w.formatSSICombo, "Set_FormatSSI", "SSIFormat", QT_TRANSLATE_NOOP("DialogPRK445x7x", "formatSSICombo_Help")},
        {m_w.rangeStartBox, "Set_AnalogOutLimits", "RangeBegin",
         QT_TRANSLATE_NOOP("DialogPRK445x7x", "rangeStartBox_Help")},
        {m_w.rangeEndBox, "Set_AnalogOutLimits", "RangeEnd", QT_TRANSLATE_NOOP("DialogPRK445x7x", "rangeEndBox_Help")},
        {m_w.errorModeCombo, "Set_ErrorMode", "ErrorMode", QT_TRANSLATE_NOOP("DialogPRK445x7x", "errorModeBox_Help")},
        {m_w.alarmLogicQ1Combo, "Set_Out1Parameters", "Q1Negation",
         QT_TRANSLATE_NOOP("DialogPRK445x7x", "alarmLogic_Help")},
        {m_w.alarmStartQ1Box, "Set_Out1Parameters", "Q1Start",
         QT_TRANSLATE_NOOP("DialogPRK445x7x", "alarmStartBox_Help")},
        {m_w.alarmHysteresisQ1Box, "Set_Out1Parameters", "Q1Hysteresis",
         QT_TRANSLATE_NOOP("DialogPRK445x7x", "alarmHysteresisBox_Help")},
        {m_w.alarmWidthQ1Box, "Set_Out1Parameters", "Q1Width",
         QT_TRANSLATE_NOOP("DialogPRK445x7x", "alarmWidthBox_Help")},
        {m_w.alarmLogicQ2Combo, "Set_Out2Parameters", "Q2Negation",
         QT_TRANSLATE_NOOP("DialogPRK445x7x", "alarmLogic_Help")},
        {m_w.alarmStartQ2Box, "Set_Out2Parameters", "Q2Start",
         QT_TRANSLATE_NOOP("DialogPRK445x7x", "alarmStartBox_Help")},
        {m_w.alarmHysteresisQ2Box, "Set_Out2Parameters", "Q2Hysteresis",
         QT_TRANSLATE_NOOP("DialogPRK445x7x", "alarmHysteresisBox_Help")},
        {m_w.alarmWidthQ2Box, "Set_Out2Parameters", "Q2Width",
         QT_TRANSLATE_NOOP("DialogPRK445x7x", "alarmWidthBox_Help")},
        {m_w.offsetBox, "Set_Offset", "Offset", QT_TRANSLATE_NOOP("DialogPRK445x7x", "offsetBox_Help")},
        {m_w.xjqtNumberLabelTemperature, "Get_Temperature", "Temperature",
         QT_TRANSLATE_NOOP("DialogPRK445x7x", "temperatureRefreshButton_Help")},
        {m_w.autostartCommandCombo, "Set_Autostart", "AutostartCommand",
         QT_TRANSLATE_NOOP("DialogPRK445x7x", "autostartCommandCombo_Help")},
        {m_w.pilotLaserCombo, "Set_PilotLaser", "PilotLaser",
         QT_TRANSLATE_NOOP("DialogPRK445x7x", "pilotLaserCombo_HELP")},
    };
    for (const Row& row : rows) {
        // QT_TRANSLATE_NOOP only marks the texts for translation. The lookup happens here, so a
        // rebuild picks up the current language.
        const QString text = row.help ? QCoreApplication::translate("DialogPRK445x7x", row.help) : QString();
        addWidgetHelpEntry(m_help, row.widget, QString::fromLatin1(row.command), QString::fromLatin1(row.parameter),
                           text);
    }
    m_helpDisplay.install(this);
}

// The help display merely looks on: its outcome is not used, and every event goes on to the base
// class.
bool DialogPRK445x7x::eventFilter(QObject* watched, QEvent* event)
{
    m_helpDisplay.filter(watched, event);
    return SorvexPluginWidget::eventFilter(watched, event);
}

// Does not test m_special, so callers must have done so. When the command fails, the number shown
// before stays.
void DialogPRK445x7x::readTemperature()
{
    double temperature = 0.0;
    const int result = DriverCall::run([&]() {
        return m_special->sendCommandGetDouble(QStringLiteral("Get_Temperature"), QStringLiteral("SA_Temperature"),
                                               &temperature, kLeaveTracking);
    });
    // The text form rounds to one decimal, so 23.46 is shown as 23.5.
    if (result == 0)
        setWidgetValue(QStringLiteral("Temperature"), QString::number(temperature, 'f', 1));
}

// The way from an edited control to the sensor: find its command, convert the value, adjust
// dependent widgets, write. If the write fails, the sensor is asked for its value, and if that
// fails too, the last known value is shown, so a rejected edit does not stay on the page as if it
// had been taken.
void DialogPRK445x7x::sendWidgetValue(QWidget* widget)
{
    // Before the read-back the controls hold form defaults, which must not reach the sensor.
    if (!m_parametersRead || !m_special)
        return;
    const WidgetHelpEntry* entry = m_help.entryOfWidget(widget);
    const QString command = entry ? entry->command : QString();
    const QString parameter = entry ? entry->parameter : QString();
    // Of the widgets without a command, the trigger direction is the one handled here: it is
    // expressed through the input delay, which updateTriggerInput writes.
    if (command.isEmpty()) {
        if (widget && widget == m_w.triggerConfiguredForCombo)
            updateTriggerInput();
        return;
    }
    // A "Get_" entry has nothing to write, so it must leave before the prefix is exchanged below.
    if (!command.startsWith(QLatin1String("Set_"))) {
        if (command == QLatin1String("Get_Temperature"))
            readTemperature();
        return;
    }
    if (widget == m_w.dataBinaryUnitCombo && m_w.dataBinaryUnitCombo->currentIndex() == kCustomUnit) {
        // "Custom" has no value of its own: nothing is written.
        readBinaryUnitAgain();
        return;
    }
    // mid(4) cuts off "Set_", so Set_Gain becomes Update_Gain here and Get_Gain further down.
    const QString update = QStringLiteral("Update_") + command.mid(4);
    QVariant value = widgetValue(widget);
    // These two combo boxes do not send their index. Unit row 2 sends 100.0, and gain row 0 sends
    // -1, row 3 sends 2. handleSpecialWidgetValue holds the reverse mapping, and the two have to
    // be changed together.
    if (widget == m_w.dataBinaryUnitCombo)
        value = kBinaryUnits[m_w.dataBinaryUnitCombo->currentIndex()];
    else if (widget == m_w.measurementGainCombobox)
        value = m_w.measurementGainCombobox->currentIndex() - 1;
    // Called for its side effects, such as showing the unit box once the format is binary; the
    // return value matters only to setWidgetValue. If the write fails, setWidgetValue runs the
    // same code with the old value and undoes them.
    handleSpecialWidgetValue(widget, parameter, value);
    const int result = DriverCall::run([&]() {
        return m_special->sendCommandSetParameters(update, QVariantMap{{QStringLiteral("SP_") + parameter, value}},
                                                   kLeaveTracking);
    });
    qCInfo(lcConfiguration).noquote()
        << QStringLiteral("%1(SP_%2=%3)->%4").arg(update, parameter, value.toString()).arg(result);
    // The control already shows this value, so it only needs to be remembered as the sensor's.
    if (result == 0) {
        m_sensorValues.insert(parameter, value);
        return;
    }
    const QString read = QStringLiteral("Get_") + command.mid(4);
    // The map carries the address of value, and the answer overwrites the rejected edit in place.
    // The variable must therefore outlive the call.
    const QVariantMap answers{{QStringLiteral("SA_") + parameter, QVariant::fromValue<QVariant*>(&value)}};
    const int readResult = DriverCall::run([&]() {
        return m_special->sendCommandWithParameters(read, QVariantMap(), answers, kLeaveTracking, nullptr,
                                                    kAnswerOnSuccess);
    });
    if (readResult == 0)
        setWidgetValue(parameter, value);
    else
        restoreSensorValue(parameter, m_sensorValues.value(parameter));
}

// An invalid QVariant means that no value was recorded for this parameter, and the control is left
// as it is. The value is passed in because updateTriggerInput has replaced the entry in
// m_sensorValues by the time it gets here.
void DialogPRK445x7x::restoreSensorValue(const QString& parameter, const QVariant& shown)
{
    if (shown.isValid())
        setWidgetValue(parameter, shown);
}

void DialogPRK445x7x::readBinaryUnitAgain()
{
    // Starting from the unit last shown means that a call which delivers nothing puts the combo
    // box back to where it was.
    double unit = m_shownBinaryUnit;
    const QVariantMap answers{{QStringLiteral("SA_UnitBinary"), QVariant::fromValue<double*>(&unit)}};
    DriverCall::run([&]() {
        return m_special->sendCommandWithParameters(QStringLiteral("Get_UnitBinary"), QVariantMap(), answers,
                                                    kLeaveTracking, nullptr, kAnswerOnSuccess);
    });
    setWidgetValue(QStringLiteral("UnitBinary"), unit);
}

QVariant DialogPRK445x7x::widgetValue(QWidget* widget) const
{
    return PrkWidgetValue::Of(widget);
}

// The way from a parameter name to its control, used for the full read-back, for single answers
// and for restoring after a failed write.
void DialogPRK445x7x::setWidgetValue(const QString& parameter, const QVariant& value)
{
    const WidgetHelpEntry* entry = m_help.entryOfParameter(parameter);
    // The sensor may report parameters that have no control on the current form; these are passed
    // over and not remembered.
    if (!entry || !entry->widget)
        return;
    QWidget* widget = entry->widget;
    // A shown value never goes back to the sensor.
    const QSignalBlocker blocker(widget);
    // Keeps the sensor's own number, not the row it maps to, so a later restore goes through the
    // same conversion again.
    m_sensorValues.insert(parameter, value);
    // True means that the widget has been dealt with already; otherwise the value is shown as it
    // is, for a combo box as its index.
    if (!handleSpecialWidgetValue(widget, parameter, value)) {
        if (auto* box = qobject_cast<QDoubleSpinBox*>(widget))
            box->setValue(value.toDouble());
        else if (auto* box = qobject_cast<QSpinBox*>(widget))
            box->setValue(value.toInt());
        else if (auto* combo = qobject_cast<QComboBox*>(widget))
            combo->setCurrentIndex(value.toInt());
        else if (auto* label = qobject_cast<QLabel*>(widget))
            label->setText(value.toString());
        else if (auto* number = qobject_cast<XJQtNumberLabel*>(widget))
            number->setValue(value.toDouble());
    }
    // Comes after the value is set and pairs with isNewValue in connectWidgets, so that a value
    // put there by code does not count as an edit.
    SpinBoxEdit::keepShown(widget);
}

// Runs in both directions: before a write from sendWidgetValue and while showing a value from
// setWidgetValue. Returns true when it has set the widget itself and false when the caller still
// has to. The null test comes first because the widgets of the other form are null in m_w and
// would otherwise match a null argument.
bool DialogPRK445x7x::handleSpecialWidgetValue(QWidget* widget, const QString& parameter, const QVariant& value)
{
    Q_UNUSED(parameter)
    if (!widget)
        return false;
    if (widget == m_w.triggerInputDelaySpinBox) {
        const int delay = value.toInt();
        // The delay also encodes the direction: 0 means output and selects row 1, while 5 means
        // input, selects row 0 and is shown in the spin box.
        const bool output = delay < 1;
        {
            // Without the blocker this change would call updateTriggerInput, which would write a
            // delay back to the sensor.
            const QSignalBlocker blocker(m_w.triggerConfiguredForCombo);
            m_w.triggerConfiguredForCombo->setCurrentIndex(output ? 1 : 0);
        }
        showTriggerDirectionWidgets(output);
        // An output has no delay to show or store. Leaving here keeps the remembered delay, which
        // is used when the direction is switched back to input.
        if (output)
            return true;
        {
            const QSignalBlocker blocker(m_w.triggerInputDelaySpinBox);
            m_w.triggerInputDelaySpinBox->setValue(delay);
        }
        // Stored so that updateTriggerInput can offer the same delay again after a spell as
        // output. The group opened by triggerDelaySettingsKey has to be closed after use.
        QSettings settings;
        const QString key = triggerDelaySettingsKey(settings);
        settings.setValue(key, delay);
        settings.endGroup();
        return true;
    }
    // The four widgets below exist only in the form of this sensor. Format 2 is binary: it has a
    // unit but no separator, so one pair takes the place of the other. False leaves it to the
    // caller to set the combo box.
    if (widget == m_w.dataFormatCombo) {
        if (baseType() == kPRK4454) {
            const bool binary = value.toInt() == 2;
            m_w.dataBinaryUnitLabel->setVisible(binary);
            m_w.dataBinaryUnitCombo->setVisible(binary);
            m_w.seperatorLabel->setVisible(!binary);
            m_w.seperatorCombo->setVisible(!binary);
        }
        return false;
    }
    if (widget == m_w.dataBinaryUnitCombo) {
        const double unit = value.toDouble();
        const int index = unitIndex(unit);
        // Holds the exact unit, including one outside the table, so that readBinaryUnitAgain can
        // fall back on it.
        m_shownBinaryUnit = unit;
        // The custom row is listed only while the sensor really has such a unit, so 50.0 shows it
        // and 10.0 hides it again.
        hideRow(m_w.dataBinaryUnitCombo, kCustomUnit, index != kCustomUnit);
        const QSignalBlocker blocker(m_w.dataBinaryUnitCombo);
        m_w.dataBinaryUnitCombo->setCurrentIndex(index);
        return true;
    }
    // Row 0 stands for gain -1, so every row is one above its value: gain 2 is shown as row 3.
    if (widget == m_w.measurementGainCombobox) {
        const QSignalBlocker blocker(m_w.measurementGainCombobox);
        m_w.measurementGainCombobox->setCurrentIndex(value.toInt() + 1);
        return true;
    }
    return false;
}

// The labels and fields of both directions exist side by side, and the ones that do not apply are
// hidden. The other form has none of them, hence the early return.
void DialogPRK445x7x::showTriggerDirectionWidgets(bool output)
{
    if (!m_form4454)
        return;
    for (QWidget* w : std::initializer_list<QWidget*>{m_w.triggerInputDelayLabel, m_w.triggerInputDelaySpinBox,
                                                      m_w.unitTriggerInDelayLabel, m_w.triggerInputTypeLabel,
                                                      m_w.triggerInputTypeCombo})
        w->setVisible(!output);
    m_w.triggerOutputTypeLabel->setVisible(output);
    m_w.triggerOutputTypeCombo->setVisible(output);
}

// Writes the direction chosen in triggerConfiguredForCombo as a delay: 0 for output, otherwise the
// delay remembered for this sensor. Reached only through sendWidgetValue, which has tested
// m_special and the read-back.
void DialogPRK445x7x::updateTriggerInput()
{
    int delay = 0;
    if (m_w.triggerConfiguredForCombo->currentIndex() == 0) {
        // Without a remembered delay the input gets the shortest delay the
        // sensor takes, which the spin box can also show.
        const int shortest = m_w.triggerInputDelaySpinBox->minimum();
        QSettings settings;
        const QString key = triggerDelaySettingsKey(settings);
        // Raises a stored number below the box's minimum to that minimum. With a minimum of 5, a
        // stored 2 gives 5, and a stored 20 stays 20.
        delay = qMax(shortest, settings.value(key, shortest).toInt());
        settings.endGroup();
    }
    // Taken before the next line replaces the entry; otherwise a failed write would restore the
    // very value that was rejected.
    const QVariant shown = m_sensorValues.value(QStringLiteral("TriggerInDelay"));
    // Shown before it is written, so the fields for the new direction appear at once. This also
    // records the value, which leaves nothing to do when the write succeeds.
    setWidgetValue(QStringLiteral("TriggerInDelay"), delay);
    const int result = DriverCall::run([&]() {
        return m_special->sendCommandSetParameters(QStringLiteral("Update_TriggerInput"),
                                                   QVariantMap{{QStringLiteral("SP_TriggerInDelay"), delay}},
                                                   kLeaveTracking);
    });
    qCInfo(lcConfiguration).noquote()
        << QStringLiteral("Update_TriggerInput(SP_TriggerInDelay=%1)->%2").arg(delay).arg(result);
    if (result == 0)
        return;
    int read = -1;
    const QVariantMap answers{{QStringLiteral("SA_TriggerInDelay"), QVariant::fromValue<int*>(&read)}};
    const int readResult = DriverCall::run([&]() {
        return m_special->sendCommandWithParameters(QStringLiteral("Get_TriggerInput"), QVariantMap(), answers,
                                                    kLeaveTracking, nullptr, kAnswerOnSuccess);
    });
    // The answer goes through setWidgetValue, so the direction combo box and the visible fields
    // follow what the sensor really has.
    if (readResult == 0)
        setWidgetValue(QStringLiteral("TriggerInDelay"), read);
    else
        restoreSensorValue(QStringLiteral("TriggerInDelay"), shown);
}

// Returns the key with the group still open: the caller must use it on the same QSettings object
// and then call endGroup. Delays are kept apart by sensor type and version. Type 70, for example,
// uses the group SensorType_70. Without a sensor, the type is 0.
QString DialogPRK445x7x::triggerDelaySettingsKey(QSettings& settings) const
{
    NivoraQt::SensorInstance* sensor = m_instance ? m_instance->sensorInstance() : nullptr;
    const int type = sensor ? sensor->sensorType() : 0;
    settings.beginGroup(QStringLiteral("SensorType_%1").arg(type));
    const QString version =
        sensor ? sensor->sensorInformationValue(1, QStringLiteral("SA_Version")).toString() : QString();
    return QStringLiteral("triggerDelay_") + version;
}

// Fills the page from one command that returns all parameters as a map, then reads the temperature
// separately. Called on resume and after a reset.
void DialogPRK445x7x::readAllParameters()
{
    if (!m_special)
        return;
    QVariantMap answers;
    DriverCall::run([&]() {
        return m_special->sendCommandGetParameters(QStringLiteral("Get_AllParameters"), QVariantMap(), &answers,
                                                   kStopTracking, nullptr, kAnswerOnSuccess);
    });
    for (auto it = answers.constBegin(); it != answers.constEnd(); ++it) {
        // Cuts off the answer prefix, so SA_Offset becomes Offset, the name used in the table.
        const QString name = it.key().mid(3);
        if (name != QLatin1String("AutostartCommand")) {
            setWidgetValue(name, it.value());
            continue;
        }
        bool ok = false;
        const int command = it.value().toInt(&ok);
        // The number becomes a row of the combo box, whose last one is 28. Anything else is
        // neither shown nor remembered.
        if (!ok || command < 0 || command > 28)
            continue;
        {
            // Blocked because the change would otherwise be sent as a new autostart command when
            // the page is read again after a reset.
            const QSignalBlocker blocker(m_w.autostartCommandCombo);
            m_w.autostartCommandCombo->setCurrentIndex(command);
        }
        m_sensorValues.insert(name, command);
        // This combo box has no parameter of its own and is derived here. A mode set in the
        // special instance takes precedence, and -1 means that none is set, so the sensor's
        // autostart command decides. Mode 5 gives row 1, everything else row 0.
        if (baseType() != kPRK4454 && m_w.measurementModeCombo) {
            const int stored = m_special->autostartMode();
            const int mode = stored != -1 ? stored : command;
            const QSignalBlocker blocker(m_w.measurementModeCombo);
            m_w.measurementModeCombo->setCurrentIndex(mode == 5 ? 1 : 0);
        }
    }
    readTemperature();
    // Set last, so that whatever the controls emit while being filled for the first time is not
    // taken for an edit.
    m_parametersRead = true;
}

void DialogPRK445x7x::onMeasurementModeChanged(int index)
{
    if (!m_parametersRead || !m_special)
        return;
    // The counterpart of the mapping in readAllParameters: row 1 gives mode 5 and row 0 gives mode
    // 2.
    m_special->setAutostartMode(index == 1 ? 5 : 2);
    DriverCall::run([&]() { return m_special->sensorCommand(QStringLiteral("Get_Temperature"), kLeaveTracking); });
}

void DialogPRK445x7x::resetOffset()
{
    if (!m_parametersRead)
        return;
    {
        // Setting a value from code emits no editingFinished, so the write is started explicitly
        // below. It does not pass through isNewValue and so takes place even if the box already
        // showed 0.
        const QSignalBlocker blocker(m_w.offsetBox);
        m_w.offsetBox->setValue(0.0);
    }
    sendWidgetValue(m_w.offsetBox);
}

// Two steps in fixed order: the offset is written as 0 first, and only then is the sensor told to
// take its current distance, so that it starts from a zero offset.
void DialogPRK445x7x::takeCurrentDistanceAsOffset()
{
    if (!m_parametersRead)
        return;
    resetOffset();
    double offset = 0.0;
    const int result = DriverCall::run([&]() {
        return m_special->sendCommandGetDouble(QStringLiteral("CurrentDistAsOffset"), QStringLiteral("SA_Offset"),
                                               &offset, kLeaveTracking);
    });
    // The sensor has already stored this offset and returned it, so it is shown with signals
    // blocked and not sent again. On failure the box keeps what resetOffset left there.
    if (result == 0) {
        const QSignalBlocker blocker(m_w.offsetBox);
        m_w.offsetBox->setValue(offset);
    }
}

void DialogPRK445x7x::doReset()
{
    // readAllParameters sets the flag to true, so the earlier state is saved to be put back at the
    // end. Clearing it meanwhile keeps edits made during the wait from reaching a restarting
    // sensor.
    const bool wasRead = m_parametersRead;
    m_parametersRead = false;
    StatusBar* status = StatusBar::instance();
    status->setStatusText(QStringLiteral("Resetting Firmware...."), LogInfo, false, 5000);
    // Run takes m_special by reference and looks at it again on every try, so it stops when the
    // page loses its sensor.
    const bool answered = PrkParameterReset::Run(m_special, m_resetRetryCount, kStopTracking);
    if (answered) {
        status->setStatusText(tr("$SuccessReset$"), LogInfo, true, 5000);
        // The reset has changed the sensor's parameters, so the values on the page no longer hold.
        readAllParameters();
    } else {
        status->setStatusText(tr("$FailedReset$"), LogError, false, 5000);
    }
    // Run counts on from the number it is given. If 5 were left over, the next reset would give up
    // after a single failed try.
    m_resetRetryCount = 0;
    m_parametersRead = wasRead;
}

// Called from the window, possibly while the page is not shown, so tracking is stopped for the
// command and restarted after it.
void DialogPRK445x7x::onCheckScaleFactor()
{
    if (baseType() != kPRK447x || !m_special)
        return;
    double factor = 0.0;
    const int result = DriverCall::run([&]() {
        return m_special->sendCommandGetDouble(QStringLiteral("Get_ScaleFactor"), QStringLiteral("SA_ScaleFactor"),
                                               &factor, kStopAndRestart);
    });
    // A tolerance is used because the factor is a floating-point number. 0.999995 is off by
    // 0.000005 and passes as 1, while 1.0005 is off by 0.0005 and brings up the warning.
    if (result != 0 || qAbs(1.0 - factor) < 0.00001)
        return;
    const QString text =
        QCoreApplication::translate("QObject", "$ScalingFactorPRK$").arg(QString::number(factor, 'f', 5));
    // The page key and "scaleFactorPRK" are what onInfoWarningAccepted compares when the user
    // agrees.
    emit showInfoWarningActionOverlay(kPageKey, nullptr, false, text, QStringLiteral("scaleFactorPRK"),
                                      OverlayKombi::HighPriority, QStringLiteral("Cancel"), QStringLiteral("Ok"));
    StatusBar::instance()->setToolStatus(StatusBar::ToolStatusScaleFactor);
}

// Receives the answers to warnings, identified by who raised them and by additionalInfo. Keys
// other than the page's own and the window's are ignored.
void DialogPRK445x7x::onInfoWarningAccepted(QString key, QString additionalInfo)
{
    if ((key != kPageKey && key != QLatin1String("QtSorvex")) || !m_special)
        return;
    if (additionalInfo == QLatin1String("scaleFactorPRK")) {
        // While the page is shown, the read-back has already stopped tracking, and it must stay
        // stopped. Otherwise it is stopped just for this command and restarted.
        const int flags = isPageShown() ? kLeaveTracking : kStopAndRestart;
        const int result = DriverCall::run([&]() {
            return m_special->sendCommandSetParameters(QStringLiteral("Set_ScaleFactor"),
                                                       QVariantMap{{QStringLiteral("SP_ScaleFactor"), 1.0}}, flags);
        });
        qCInfo(lcConfiguration).noquote() << QStringLiteral("sendCommand(Set_ScaleFactor)->%1").arg(result);
        // Leaves before the tool status is cleared, so the scale-factor warning stays up for as
        // long as the factor is unchanged.
        if (result != 0) {
            emit showInfoWarningActionOverlay(kPageKey, nullptr, false, QStringLiteral("$SensorError$"),
                                              QStringLiteral("SensorError"), OverlayKombi::CriticalPriority, QString(),
                                              QStringLiteral("Ok"));
            return;
        }
        // Stops and starts the stream so that the measurement begins afresh with the new factor.
        if (m_stream) {
            m_stream->stopDAQ();
            m_stream->startDAQ(true);
        }
        StatusBar::instance()->unsetToolStatus(StatusBar::ToolStatusScaleFactor);
        return;
    }
    // What follows only refreshes controls. A hidden page can skip it, because resume reads
    // everything again.
    if (!isPageShown())
        return;
    // Fetches a single value and shows it without writing; if the command fails, the control stays
    // as it is.
    const auto reread = [this](const QString& command, const QString& answer, const QString& parameter) {
        int value = -1;
        const int result =
            DriverCall::run([&]() { return m_special->sendCommandGetInt(command, answer, &value, kLeaveTracking); });
        if (result == 0)
            setWidgetValue(parameter, value);
    };
    if (additionalInfo == QLatin1String("trigger"))
        reread(QStringLiteral("Get_TriggerInput"), QStringLiteral("SA_TriggerInDelay"),
               QStringLiteral("TriggerInDelay"));
    else if (additionalInfo == QLatin1String("changeSeparator"))
        reread(QStringLiteral("Get_TerminatingChar"), QStringLiteral("SA_TerminationChar"),
               QStringLiteral("TerminationChar"));
}

void DialogPRK445x7x::resume()
{
    // The window's style sheet may have changed the fonts since.
    fitTexts();
    // The stream is stopped before the sensor is read, so that output does not run alongside the
    // settings commands.
    if (m_stream)
        m_stream->stopDAQ();
    // Also opens the way for edits, since it sets m_parametersRead at its end.
    readAllParameters();
    SorvexPluginWidget::resume();
}

void DialogPRK445x7x::suspend()
{
    // Cleared before anything else: a spin box that loses the focus as the page goes away emits
    // editingFinished, and that must not cause a write any more.
    m_parametersRead = false;
    SorvexPluginWidget::suspend();
}

void DialogPRK445x7x::retranslate()
{
    // The forms select no item when their texts are set again; the
    // signals stay blocked so that nothing is written.
    QList<QComboBox*> combos = findChildren<QComboBox*>();
    // The list is taken once, so the same combo boxes are blocked here and released below. Both
    // are set outright, without restoring an earlier state, so this must not run inside another
    // block on them.
    for (QComboBox* combo : combos)
        combo->blockSignals(true);
    if (m_form4474)
        m_form4474->retranslateUi(this);
    else
        m_form4454->retranslateUi(this);
    for (QComboBox* combo : combos)
        combo->blockSignals(false);
    // The help texts were looked up in the former language and are stored in the table, so it is
    // built again.
    buildWidgetHelp();
    fitTexts();
    // Goes through sendWidgetValue, not directly to readTemperature, so that nothing is asked of
    // the sensor before a read-back or after suspend.
    sendWidgetValue(m_w.xjqtNumberLabelTemperature);
}
