/*
 * Shows and edits the configuration of one sensor. A user's edit reaches OnLeaveWidget, which
 * first adjusts what depends on it and then commits the value; after the write the page is filled
 * again from the sensor's description, so it shows what the sensor holds. m_parametersLoaded keeps
 * this filling from being taken for edits, and m_updatesEnabled holds back the refresh of
 * dependent controls. The three outputs share all code: output n, counted from 0, uses each base
 * ID plus n.
 */
#include "Dialogs/EVT3561/DialogEVT3561.h"

#include "ui_DialogEVT3561.h"

#include "DAQ/sensordaqhandler.h"
#include "General/ConnectedSensorInfo.h"
#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"
#include "General/SharedWidgetManager.h"
#include "General/StatusBar.h"

#include "NivoraQt/SensorInstance.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVariantMap>

#include <iterator>

// Outside the file-local namespace: the resource initialiser has external linkage.
static void initEVT3561Resources()
{
    Q_INIT_RESOURCE(evt3561);
}

namespace {

// Holds a code from 1 to 3 that follows from the analog range; the user never edits it directly.
constexpr int kSensorRangeId = 50140;
// The reset writes it by ID and then polls it by name.
constexpr int kConfigFlagsId = 35001;
constexpr int kLowpassId = 50150;
constexpr int kHighpassId = 50160;
constexpr int kAnalogRangeId = 50170;
// Of output 1; outputs 2 and 3 follow at +1 and +2.
constexpr int kOutputModeId = 50000;
// Also the ID of output 1, like the other trigger IDs and the axis mapping: the level of output 3
// is 50012.
constexpr int kTriggerLevelOnId = 50010;
constexpr int kTriggerLevelOffId = 50020;
constexpr int kTriggerTypeId = 50030;
constexpr int kTriggerTimeId = 50040;
constexpr int kAxisMappingId = 50180;
// Counts the repeats, so a reset is written up to six times before it is given up.
constexpr int kResetRetries = 5;
constexpr int kResetPolls = 15;

// Six significant digits, with a point as decimal separator whatever the locale. Very small values
// turn to exponent form: 0.0000238 becomes 2.38e-05.
QString numberText(double value)
{
    return QString::number(value, 'g', 6);
}

}  // namespace

// --- axis groups -------------------------------------------------------------

int DialogEVT3561::CheckBoxGroup::axisMapping(int mode) const
{
    // Bit 0 stands for x, bit 1 for y, bit 2 for z. Mode 3 may combine axes, so x and z give 5;
    // modes 1 and 2 take a single axis from the combo box and give 1, 2 or 4. In the remaining
    // mode the result is 0.
    if (mode == 3) {
        int mask = (x->isChecked() ? 1 : 0) | (y->isChecked() ? 2 : 0) | (z->isChecked() ? 4 : 0);
        // The mapping's lowest permitted value is 1, so an empty choice falls back to x, and the
        // box is ticked to match what is sent.
        if (mask == 0) {
            // The caller writes the mapping; the box must not write it too.
            const QSignalBlocker blocker(x);
            x->setChecked(true);
            mask = 1;
        }
        return mask;
    }
    if (mode == 1 || mode == 2) {
        switch (activeAxis->currentIndex()) {
        case 0:
            return 1;
        case 1:
            return 2;
        case 2:
            return 4;
        default:
            return 0;
        }
    }
    return 0;
}

// A mapping of 6 ticks y and z and selects y in the combo box, which shows the lowest axis that is
// set; 0 clears the boxes and selects z. The setters emit change signals, so callers keep
// m_parametersLoaded false meanwhile.
void DialogEVT3561::CheckBoxGroup::setAxisMapping(int mapping)
{
    x->setChecked(mapping & 1);
    y->setChecked(mapping & 2);
    z->setChecked(mapping & 4);
    activeAxis->setCurrentIndex((mapping & 1) ? 0 : (mapping & 2) ? 1 : 2);
}

// Modes 1 and 2 use the combo box, mode 3 the check boxes; in mode 0 both are disabled.
void DialogEVT3561::CheckBoxGroup::updateEnabled(int mode)
{
    const bool analog = mode == 1 || mode == 2;
    activeAxis->setEnabled(analog);
    activeAxisLabel->setEnabled(analog);
    for (QCheckBox* box : {x, y, z})
        box->setEnabled(mode == 3);
}

// Runs before the new mode is committed, so that the sensor already has a mapping that suits it.
void DialogEVT3561::CheckBoxGroup::HandleSwitchingToMode(int mode, DialogEVT3561* page)
{
    // A mapping left over from mode 3 may name several axes; it is replaced by the one axis in the
    // combo box.
    if (mode == 1 || mode == 2) {
        const int id = page->parameterIdOf(activeAxis);
        page->writeParameter(id, QString::number(axisMapping(mode)));
    } else if (mode == 3) {
        // With at least one axis ticked the choice stands and nothing is written.
        if (x->isChecked() || y->isChecked() || z->isChecked())
            return;
        // Checking a box writes the mapping through its own connection.
        switch (activeAxis->currentIndex()) {
        case 0:
            x->setChecked(true);
            break;
        case 1:
            y->setChecked(true);
            break;
        case 2:
            z->setChecked(true);
            break;
        default:
            break;
        }
    }
}

// A null widget belongs to no group, even if a member pointer were null as well.
bool DialogEVT3561::CheckBoxGroup::holds(const QWidget* widget) const
{
    return widget && (widget == x || widget == y || widget == z || widget == activeAxis);
}

// --- page ----------------------------------------------------------------------

DialogEVT3561::DialogEVT3561(ManagedSensorInstance* instance, SharedWidgetManager* manager, QWidget* parent)
    : SorvexPluginWidget(manager, parent),
      m_instance(instance),
      m_ui(new Ui_DialogEVT3561),
      m_helpDisplay(m_help),
      m_parameters(SettingsKit::ParameterExchange(
          [this]() { return m_instance ? m_instance->sensorInstance() : nullptr; }, lcConfiguration(),
          // The reset's line names its key as a name, the others as IDs.
          [](const SettingsKit::ParameterKey& key, const QVariant& value, int result, const QString&) {
              const char* keyItem = key.id() == kConfigFlagsId ? "SP_ParameterName=" : "SP_ParameterID=";
              qCInfo(lcConfiguration) << (QByteArray("sendCommand(Set_ConfigParameter, ") + keyItem).constData()
                                      << key.id() << ", SP_Value=" << value.toString() << ")->" << result;
          }))
{
    // Registers the compiled-in resources before setupUi, since the form may refer to them.
    initEVT3561Resources();
    m_ui->setupUi(this);
    m_helpDisplay.setHelpLabel(m_ui->helpText);

    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(255, 255, 255, 255));
    setPalette(background);
    setAutoFillBackground(true);

    // The groups must be filled before the calls below: connections, help entries and parameter
    // rows all take their widgets from them.
    m_groups[0] = {m_ui->ch1AxisMapX, m_ui->ch1AxisMapY, m_ui->ch1AxisMapZ, m_ui->ch1ActiveAxisCombo,
                   m_ui->ch1ActiveAxisLabel};
    m_groups[1] = {m_ui->ch2AxisMapX, m_ui->ch2AxisMapY, m_ui->ch2AxisMapZ, m_ui->ch2ActiveAxisCombo,
                   m_ui->ch2ActiveAxisLabel};
    m_groups[2] = {m_ui->ch3AxisMapX, m_ui->ch3AxisMapY, m_ui->ch3AxisMapZ, m_ui->ch3ActiveAxisCombo,
                   m_ui->ch3ActiveAxisLabel};

    connectWidgets();
    if (manager)
        manager->findWidget<ConnectedSensorInfo>(this, QString(), nullptr);
    buildWidgetHelp();
    buildParameterRows();
    m_ui->groupWerkseinstellungen->hide();
}

DialogEVT3561::~DialogEVT3561()
{
    // Frees only the structure with the pointers. The widgets are children of the page and go with
    // the base class.
    delete m_ui;
    m_ui = nullptr;
    // The entries refer to widgets that are about to be destroyed.
    clearWidgetHelpEntries(m_help);
}

QString DialogEVT3561::title()
{
    return tr("Settings");
}

void DialogEVT3561::connectWidgets()
{
    // The signal is overloaded in Qt 5, so the variant with the index has to be picked explicitly.
    const auto changed = QOverload<int>::of(&QComboBox::currentIndexChanged);
    // Slots of one signal run in connection order: the dependent widgets
    // are refreshed before the write.
    for (QComboBox* combo :
         {m_ui->tiefpassCombo, m_ui->hochpassCombo, m_ui->ch1ModeCombo, m_ui->ch1ActiveAxisCombo, m_ui->ch2ModeCombo,
          m_ui->ch2ActiveAxisCombo, m_ui->ch3ModeCombo, m_ui->ch3ActiveAxisCombo})
        connect(combo, changed, this, &DialogEVT3561::updateDependentWidgets);
    // The trigger combo boxes appear only in this list: their time fields are refreshed by the
    // reload that follows the write.
    for (QComboBox* combo :
         {m_ui->tiefpassCombo, m_ui->hochpassCombo, m_ui->ch1ModeCombo, m_ui->ch1TriggerBox, m_ui->ch1ActiveAxisCombo,
          m_ui->ch2ModeCombo, m_ui->ch2TriggerBox, m_ui->ch2ActiveAxisCombo, m_ui->ch3ModeCombo, m_ui->ch3TriggerBox,
          m_ui->ch3ActiveAxisCombo})
        connect(combo, changed, this, [this, combo]() { OnLeaveWidget(combo); });
    for (const CheckBoxGroup& group : m_groups) {
        for (QCheckBox* box : {group.x, group.y, group.z})
            connect(box, &QCheckBox::stateChanged, this, [this, box]() { OnLeaveWidget(box); });
    }
    // Fires on Enter or when the focus leaves, so half-typed numbers are not sent to the sensor.
    for (QDoubleSpinBox* box :
         {m_ui->messbereichBox, m_ui->ch1TriggerLevelOnBox, m_ui->ch1TriggerLevelOffBox, m_ui->ch1TriggerTimeValueBox,
          m_ui->ch2TriggerLevelOnBox, m_ui->ch2TriggerLevelOffBox, m_ui->ch2TriggerTimeValueBox,
          m_ui->ch3TriggerLevelOnBox, m_ui->ch3TriggerLevelOffBox, m_ui->ch3TriggerTimeValueBox})
        connect(box, &QAbstractSpinBox::editingFinished, this, [this, box]() { OnLeaveWidget(box); });
    connect(m_ui->resetSensor, &QPushButton::clicked, this, &DialogEVT3561::doReset);
}

void DialogEVT3561::buildParameterRows()
{
    using SettingsKit::ParameterCodec;
    using SettingsKit::ParameterKey;
    // Values are shown by the reload from the description; the codecs say
    // what a control sends.
    ParameterCodec number;
    number.valueOf = [](const QWidget* widget) {
        const auto* box = qobject_cast<const QDoubleSpinBox*>(widget);
        return box ? numberText(box->value()) : QString();
    };
    // Takes over just the reading half of the ready-made codec; the other half stays null because
    // showParameter fills the controls.
    const ParameterCodec index{SettingsKit::Codecs::comboIndex().valueOf, nullptr};
    // The high-pass items stand for steps of 16.
    ParameterCodec highpass;
    // Item 3 is sent as 48 and the last item, 6, as 96, the parameter's maximum. showParameter
    // divides by 16 to get back to the item.
    highpass.valueOf = [](const QWidget* widget) {
        const auto* combo = qobject_cast<const QComboBox*>(widget);
        return combo ? QString::number(combo->currentIndex() * 16) : QString();
    };
    // Makes a repeated call replace the rows instead of doubling them.
    m_parameters.clear();
    m_parameters.add(m_ui->tiefpassCombo, ParameterKey::byId(kLowpassId), index);
    m_parameters.add(m_ui->hochpassCombo, ParameterKey::byId(kHighpassId), highpass);
    m_parameters.add(m_ui->messbereichBox, ParameterKey::byId(kAnalogRangeId), number);
    const QDoubleSpinBox* const levelsOn[] = {m_ui->ch1TriggerLevelOnBox, m_ui->ch2TriggerLevelOnBox,
                                              m_ui->ch3TriggerLevelOnBox};
    const QDoubleSpinBox* const levelsOff[] = {m_ui->ch1TriggerLevelOffBox, m_ui->ch2TriggerLevelOffBox,
                                               m_ui->ch3TriggerLevelOffBox};
    const QDoubleSpinBox* const times[] = {m_ui->ch1TriggerTimeValueBox, m_ui->ch2TriggerTimeValueBox,
                                           m_ui->ch3TriggerTimeValueBox};
    for (int n = 0; n < 3; ++n) {
        // The axis combo sends the mapping of the output's mode.
        ParameterCodec mapping;
        // Evaluated when the value is sent, not now, so it uses the mode selected at that moment.
        // n is captured by value because the loop variable is gone by then.
        mapping.valueOf = [this, n](const QWidget*) {
            return QString::number(m_groups[n].axisMapping(modeComboOf(n)->currentIndex()));
        };
        m_parameters.add(modeComboOf(n), ParameterKey::byId(kOutputModeId + n), index);
        m_parameters.add(m_groups[n].activeAxis, ParameterKey::byId(kAxisMappingId + n), mapping);
        m_parameters.add(triggerComboOf(n), ParameterKey::byId(kTriggerTypeId + n), index);
        // The arrays are const only for the lookup; the spin boxes themselves are ordinary,
        // changeable widgets.
        m_parameters.add(const_cast<QDoubleSpinBox*>(levelsOn[n]), ParameterKey::byId(kTriggerLevelOnId + n), number);
        m_parameters.add(const_cast<QDoubleSpinBox*>(levelsOff[n]), ParameterKey::byId(kTriggerLevelOffId + n), number);
        m_parameters.add(const_cast<QDoubleSpinBox*>(times[n]), ParameterKey::byId(kTriggerTimeId + n), number);
    }
    // Every write may change limits and choices elsewhere: the page is read
    // again from the sensor's description.
    m_parameters.afterWrite = [this](const ParameterKey&, int) {
        reloadParameters();
        return true;
    };
}

// The list serves two purposes: it supplies the help texts, and showParameter finds the control
// for a parameter ID in it. Removing an entry therefore also stops that value from being shown. It
// is cleared first because a language change builds it again.
void DialogEVT3561::buildWidgetHelp()
{
    clearWidgetHelpEntries(m_help);
    const auto text = [](const char* key) {
        return key ? QCoreApplication::translate("DialogEVT3561", key) : QString();
    };
    addWidgetHelpEntry(m_help, m_ui->tiefpassCombo, QStringLiteral("50150"), QString(),
                       text(QT_TRANSLATE_NOOP("DialogEVT3561", "tiefpassCombo_HELP")));
    addWidgetHelpEntry(m_help, m_ui->hochpassCombo, QStringLiteral("50160"), QString(),
                       text(QT_TRANSLATE_NOOP("DialogEVT3561", "hochpassCombo_HELP")));
    addWidgetHelpEntry(m_help, m_ui->messbereichBox, QStringLiteral("50170"), QString(),
                       text(QT_TRANSLATE_NOOP("DialogEVT3561", "messbereichBox_HELP")));
    struct Output {
        QComboBox* mode;
        QComboBox* axis;
        QComboBox* trigger;
        QDoubleSpinBox* levelOn;
        QDoubleSpinBox* levelOff;
        QDoubleSpinBox* time;
        QLabel* after;
        const CheckBoxGroup& group;
    };
    const Output outputs[] = {
        {m_ui->ch1ModeCombo, m_ui->ch1ActiveAxisCombo, m_ui->ch1TriggerBox, m_ui->ch1TriggerLevelOnBox,
         m_ui->ch1TriggerLevelOffBox, m_ui->ch1TriggerTimeValueBox, m_ui->ch1TriggerAfterValue, m_groups[0]},
        {m_ui->ch2ModeCombo, m_ui->ch2ActiveAxisCombo, m_ui->ch2TriggerBox, m_ui->ch2TriggerLevelOnBox,
         m_ui->ch2TriggerLevelOffBox, m_ui->ch2TriggerTimeValueBox, m_ui->ch2TriggerAfterValue, m_groups[1]},
        {m_ui->ch3ModeCombo, m_ui->ch3ActiveAxisCombo, m_ui->ch3TriggerBox, m_ui->ch3TriggerLevelOnBox,
         m_ui->ch3TriggerLevelOffBox, m_ui->ch3TriggerTimeValueBox, m_ui->ch3TriggerAfterValue, m_groups[2]},
    };
    for (int n = 0; n < 3; ++n) {
        const Output& o = outputs[n];
        // Turns a base ID into that of the current output: 50030 becomes 50032 for the third.
        const auto id = [n](int base) { return QString::number(base + n); };
        // Mode and axis have no help text, but still need their entries to be found by ID.
        addWidgetHelpEntry(m_help, o.mode, id(50000), QString(), QString());
        addWidgetHelpEntry(m_help, o.axis, id(50180), QString(), QString());
        addWidgetHelpEntry(m_help, o.trigger, id(50030), QString(),
                           text(QT_TRANSLATE_NOOP("DialogEVT3561", "ch1TriggerBox_HELP")));
        addWidgetHelpEntry(m_help, o.levelOn, id(50010), QString(),
                           text(QT_TRANSLATE_NOOP("DialogEVT3561", "ch1TriggerLevelOnBox_HELP")));
        addWidgetHelpEntry(m_help, o.levelOff, id(50020), QString(),
                           text(QT_TRANSLATE_NOOP("DialogEVT3561", "ch1TriggerLevelOffBox_HELP")));
        addWidgetHelpEntry(m_help, o.time, id(50040), QString(),
                           text(QT_TRANSLATE_NOOP("DialogEVT3561", "triggerTimeValue_HELP")));
        // A made-up key that equals no parameter ID, so this label gets help but is never filled
        // from the description.
        addWidgetHelpEntry(m_help, o.after, QStringLiteral("triggerTime%1").arg(n + 1), QString(),
                           text(QT_TRANSLATE_NOOP("DialogEVT3561", "triggerAfter_HELP")));
        // The boxes carry no ID of their own; they are set through the axis combo box, which
        // stands for the whole mapping.
        for (QCheckBox* box : {o.group.x, o.group.y, o.group.z})
            addWidgetHelpEntry(m_help, box, QString(), QString(),
                               text(QT_TRANSLATE_NOOP("DialogEVT3561", "axis_HELP")));
    }
    m_helpDisplay.install(this);
}

// The result of the help display is dropped, so showing help never swallows an event; the base
// class alone decides that.
bool DialogEVT3561::eventFilter(QObject* watched, QEvent* event)
{
    m_helpDisplay.filter(watched, event);
    return SorvexPluginWidget::eventFilter(watched, event);
}

// Returns 0 for a widget without a row, which no parameter on this page uses as its ID. The axis
// check boxes are such widgets.
int DialogEVT3561::parameterIdOf(const QWidget* widget) const
{
    const SettingsKit::ParameterRow* row = m_parameters.rowOfWidget(widget);
    return row ? row->key.id() : 0;
}

// Lets a check box stand for its group, and returns null for widgets outside the three groups.
DialogEVT3561::CheckBoxGroup* DialogEVT3561::groupOf(const QWidget* widget)
{
    for (CheckBoxGroup& group : m_groups) {
        if (group.holds(widget))
            return &group;
    }
    return nullptr;
}

// The output counts from 0 and must be below 3, since it indexes the array directly.
QComboBox* DialogEVT3561::modeComboOf(int output) const
{
    QComboBox* combos[] = {m_ui->ch1ModeCombo, m_ui->ch2ModeCombo, m_ui->ch3ModeCombo};
    return combos[output];
}

QComboBox* DialogEVT3561::triggerComboOf(int output) const
{
    QComboBox* combos[] = {m_ui->ch1TriggerBox, m_ui->ch2TriggerBox, m_ui->ch3TriggerBox};
    return combos[output];
}

// Goes straight to the exchange without a parameter row. It is used for values that no control
// sends as its own: the range code, the mapping on a mode change and the reset flag. A result of 0
// means success.
int DialogEVT3561::writeParameter(int id, const QString& value)
{
    return m_parameters.exchange().write(SettingsKit::ParameterKey::byId(id), value);
}

void DialogEVT3561::OnLeaveWidget(QWidget* widget)
{
    // While the page is being filled the change signals come from the program, not from the user,
    // and must not be sent back to the sensor.
    if (!m_parametersLoaded || !widget)
        return;
    // Three check boxes and a combo box together form one parameter, and only the combo box has a
    // row.
    CheckBoxGroup* group = groupOf(widget);
    if (group)
        widget = group->activeAxis;
    const int id = parameterIdOf(widget);
    if (id == 0)
        return;
    // The steps below change further controls; a refresh in between would work on half-changed
    // values.
    m_updatesEnabled = false;
    // The coarse range code goes out first, followed by the analog range itself in the commit at
    // the end.
    if (widget == m_ui->messbereichBox)
        AdaptMeasurementRange();
    // The new mode is taken first: switching to it may write a box whose
    // read-back shows the sensor's old mode again.
    int newMode = -1;
    for (int n = 0; n < 3; ++n) {
        if (widget == modeComboOf(n)) {
            newMode = modeComboOf(n)->currentIndex();
            m_groups[n].HandleSwitchingToMode(newMode, this);
        }
    }
    // The high-pass items are fractions of the data rate, which follows from the low-pass filter.
    if (widget == m_ui->tiefpassCombo)
        updateHighpassItems();

    QDoubleSpinBox* levels[3][2] = {{m_ui->ch1TriggerLevelOnBox, m_ui->ch1TriggerLevelOffBox},
                                    {m_ui->ch2TriggerLevelOnBox, m_ui->ch2TriggerLevelOffBox},
                                    {m_ui->ch3TriggerLevelOnBox, m_ui->ch3TriggerLevelOffBox}};
    // Only the pair that contains the edited box is checked, so the levels of the other outputs
    // stay untouched.
    for (auto& pair : levels) {
        if (widget == pair[0] || widget == pair[1])
            keepTriggerLevelsOrdered(pair[0], widget == pair[0], pair[1]);
    }
    // The commit comes last, when the dependent values are settled, and the reload after it
    // refreshes the whole page.
    m_updatesEnabled = true;
    if (newMode >= 0)
        m_parameters.commit(widget, QString::number(newMode));
    else
        m_parameters.commit(widget);
}

// Picks the smallest code that covers the range: 2.0 gives 1, 2.5 and 4.0 give 2, 6.0 gives 3.
void DialogEVT3561::AdaptMeasurementRange()
{
    const double range = m_ui->messbereichBox->value();
    QString code = QStringLiteral("1");
    if (range > 4.0)
        code = QStringLiteral("3");
    else if (range > 2.0)
        code = QStringLiteral("2");
    // Edits within the same step, such as from 2.5 to 3.0, need no second write.
    if (code == m_sensorRangeCode)
        return;
    // A refused code is not the sensor's: the next edit tries again.
    if (writeParameter(kSensorRangeId, code) == 0)
        m_sensorRangeCode = code;
}

// Keeps the switch-off level at or below the switch-on level by pulling back the box that was
// edited: with off at 2, an on level of 1.5 becomes 2. The other box stays as it is, so committing
// the edited parameter alone is enough. setValue does not emit editingFinished, so this does not
// start another write.
void DialogEVT3561::keepTriggerLevelsOrdered(QDoubleSpinBox* levelOn, bool levelOnEdited, QDoubleSpinBox* levelOff)
{
    if (levelOff->value() <= levelOn->value())
        return;
    if (levelOnEdited)
        levelOn->setValue(levelOff->value());
    else
        levelOff->setValue(levelOn->value());
}

// Read from the visible text of the low-pass item and multiplied by four: 62,5Hz gives 250. The
// item texts therefore have to stay plain numbers followed by Hz, in any language. Other text
// gives 0, which callers must not divide by.
double DialogEVT3561::dataRate() const
{
    QString text = m_ui->tiefpassCombo->currentText();
    text.remove(QStringLiteral("Hz"));
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    return 4.0 * text.trimmed().toDouble();
}

void DialogEVT3561::updateHighpassItems()
{
    // Clearing and refilling the list moves the current index, which would otherwise be written as
    // an edit. The flag is simply set to true at the end, because OnLeaveWidget gets here only
    // when it was true before.
    m_parametersLoaded = false;
    const double rate = dataRate();
    QComboBox* combo = m_ui->hochpassCombo;
    // The old selection is lost and the first item becomes current; the reload after the commit
    // selects the sensor's value again.
    combo->clear();
    combo->addItem(QCoreApplication::translate("QObject", "Disabled"));
    // One item per factor, in the order of the values 16 to 96. At a rate of 4000 the first reads
    // 9.88.
    for (double factor : {0.00247, 0.00062084, 0.00015545, 3.862e-5, 9.54e-6, 2.38e-6})
        combo->addItem(numberText(rate * factor));
    m_parametersLoaded = true;
}

void DialogEVT3561::updateDependentWidgets()
{
    // Signals that arrive while several controls are being set are skipped; whoever cleared the
    // flag sees to the refresh afterwards.
    if (!m_updatesEnabled)
        return;
    QLabel* triggerLabels[] = {m_ui->label, m_ui->label_2, m_ui->label_3};
    struct Output {
        QLabel* axisMapLabel;
        QDoubleSpinBox* levelOn;
        QLabel* levelOnLabel;
        QDoubleSpinBox* levelOff;
        QLabel* levelOffLabel;
        QDoubleSpinBox* time;
        QLabel* timeLabel;
        QLabel* afterValue;
        QLabel* after;
    };
    const Output outputs[] = {
        {m_ui->ch1AxisMapLabel, m_ui->ch1TriggerLevelOnBox, m_ui->ch1TriggerLevelOnLabel, m_ui->ch1TriggerLevelOffBox,
         m_ui->ch1TriggerLevelOffLabel, m_ui->ch1TriggerTimeValueBox, m_ui->ch1TriggerTimeValueBoxLabel,
         m_ui->ch1TriggerAfterValue, m_ui->ch1TriggerAfter},
        {m_ui->ch2AxisMapLabel, m_ui->ch2TriggerLevelOnBox, m_ui->ch2TriggerLevelOnLabel, m_ui->ch2TriggerLevelOffBox,
         m_ui->ch2TriggerLevelOffLabel, m_ui->ch2TriggerTimeValueBox, m_ui->ch2TriggerTimeValueBoxLabel,
         m_ui->ch2TriggerAfterValue, m_ui->ch2TriggerAfter},
        {m_ui->ch3AxisMapLabel, m_ui->ch3TriggerLevelOnBox, m_ui->ch3TriggerLevelOnLabel, m_ui->ch3TriggerLevelOffBox,
         m_ui->ch3TriggerLevelOffLabel, m_ui->ch3TriggerTimeValueBox, m_ui->ch3TriggerTimeValueBoxLabel,
         m_ui->ch3TriggerAfterValue, m_ui->ch3TriggerAfter},
    };
    bool anyAnalog = false;
    const double rate = dataRate();
    for (int n = 0; n < 3; ++n) {
        const int mode = modeComboOf(n)->currentIndex();
        const int trigger = triggerComboOf(n)->currentIndex();
        const Output& o = outputs[n];
        m_groups[n].updateEnabled(mode);
        // Levels and trigger type apply to a switching output, which is mode 3.
        const bool switching = mode == 3;
        for (QWidget* w : std::initializer_list<QWidget*>{o.axisMapLabel, o.levelOn, o.levelOnLabel, o.levelOff,
                                                          o.levelOffLabel, triggerComboOf(n), triggerLabels[n]})
            w->setEnabled(switching);
        // The time matters only if the trigger type is not the first item.
        const bool delayed = switching && trigger != 0;
        for (QWidget* w : std::initializer_list<QWidget*>{o.time, o.timeLabel, o.afterValue, o.after})
            w->setEnabled(delayed);
        anyAnalog = anyAnalog || mode == 1 || mode == 2;
        // Converts a number of samples to milliseconds: 200 samples at a rate of 4000 give 50.
        // With a rate of 0 the old text stays.
        if (rate > 0.0)
            o.afterValue->setText(numberText(o.time->value() * 1000.0 / rate));
    }
    // The range and the conversion texts describe the analog signal, so they are enabled once at
    // least one output is in mode 1 or 2.
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_ui->messbereichLabel, m_ui->messbereichBox, m_ui->label_4, m_ui->label_5,
                                         m_ui->label_6, m_ui->label_7, m_ui->label_9, m_ui->label_10})
        w->setEnabled(anyAnalog);
    m_ui->dataRateValue->setText(numberText(rate));
    // The first two low-pass items count as too fast, and the label then turns into a red warning.
    if (m_ui->tiefpassCombo->currentIndex() > 1) {
        m_ui->dataRateLabel->setText(tr("$DataRate$"));
        m_ui->dataRateLabel->setStyleSheet(QString());
    } else {
        m_ui->dataRateLabel->setText(tr("$DataRateTooHigh$"));
        m_ui->dataRateLabel->setStyleSheet(QStringLiteral("QLabel{font-weight: bold; color: red}"));
    }
    const double range = m_ui->messbereichBox->value();
    // A range of 0 (nothing read yet) has no sensitivity.
    if (range > 0.0) {
        // The output spans 16 mA or 4 V over twice the range, which leaves 8 and 2 divided by the
        // range. A range of 4 gives 2 mA/g and 0.5 V/g.
        m_ui->label_4->setText(tr("Empfindlichkeit: %1mA/g \t %2V/g")
                                   .arg(QString::number(8.0 / range, 'g', 3), QString::number(2.0 / range, 'g', 3)));
        m_ui->label_5->setText(QStringLiteral("4mA = -%1g \t 20mA = +%1g").arg(range));
        m_ui->label_6->setText(QStringLiteral("0,5V = -%1g \t 4,5V = +%1g").arg(range));
    }
    // Each higher code halves the counts per g. The text stays empty until a known code has been
    // read.
    QString resolution;
    if (m_sensorRangeCode == QLatin1String("1"))
        resolution = QStringLiteral("256000LSB / g");
    else if (m_sensorRangeCode == QLatin1String("2"))
        resolution = QStringLiteral("128000LSB / g");
    else if (m_sensorRangeCode == QLatin1String("3"))
        resolution = QStringLiteral("64000LSB / g");
    m_ui->label_7->setText(tr("Digital Resolution: %1").arg(resolution));
}

void DialogEVT3561::reloadParameters()
{
    NivoraQt::SensorInstance* sensor = m_instance ? m_instance->sensorInstance() : nullptr;
    if (!sensor)
        return;
    const ConfigDescription entries = updateConfigDescription(sensor, nullptr);
    // If nothing could be read, the page keeps its values and its flags, so a page that was never
    // filled still writes nothing.
    if (entries.isEmpty())
        return;
    // Filling must neither write to the sensor nor refresh the page once per control; a single
    // refresh follows at the end.
    m_parametersLoaded = false;
    m_updatesEnabled = false;
    // Field 0 is the ID, field 7 the current value, fields 4 and 5 the limits.
    for (const ConfigDescriptionEntry& entry : entries)
        showParameter(entry.field(0), entry.field(7), entry.field(4), entry.field(5));
    // From here on edits are written. Before the first successful read they are ignored.
    m_parametersLoaded = true;
    m_updatesEnabled = true;
    updateDependentWidgets();
}

void DialogEVT3561::showParameter(const QString& id, const QString& value, const QString& minimum,
                                  const QString& maximum)
{
    // The range code has no widget; the sensor's own code decides the
    // resolution shown and whether an edit of the range writes a new one.
    if (id == QString::number(kSensorRangeId) && !value.isEmpty()) {
        m_sensorRangeCode = value;
        return;
    }
    const WidgetHelpEntry* entry = nullptr;
    // The first help entry whose command equals the ID supplies the control.
    for (const WidgetHelpEntry& candidate : m_help.entries()) {
        if (candidate.command == id && candidate.flags == WidgetHelpList::kHelpFlags) {
            entry = &candidate;
            break;
        }
    }
    // Parameters without a control, such as the configuration flags, are passed over.
    if (!entry)
        return;
    if (auto* box = qobject_cast<QDoubleSpinBox*>(entry->widget)) {
        // The limits come before the value, because setValue clamps to the limits in force and old
        // ones could cut off the new value.
        box->setMinimum(minimum.toDouble());
        box->setMaximum(maximum.toDouble());
        box->setValue(value.toDouble());
        box->setToolTip(QStringLiteral("%1: [%2..%3]").arg(id, minimum, maximum));
    } else if (auto* combo = qobject_cast<QComboBox*>(entry->widget)) {
        // Text that is not a whole number gives 0 and so selects the first item. For the high-pass
        // filter 48 selects item 3.
        const int v = value.toInt();
        if (CheckBoxGroup* group = groupOf(combo))
            group->setAxisMapping(v);
        else if (combo == m_ui->hochpassCombo)
            combo->setCurrentIndex(v / 16);
        else
            combo->setCurrentIndex(v);
    }
}

void DialogEVT3561::resume()
{
    // A running acquisition is stopped before the configuration is read. Without a stream service
    // only the reload takes place.
    if (SignalOutputStream* stream = m_instance ? m_instance->getService<SignalOutputStream>() : nullptr)
        stream->stopDAQ();
    reloadParameters();
}

void DialogEVT3561::retranslate()
{
    buildWidgetHelp();
    const bool loaded = m_parametersLoaded;
    // Selecting the items again emits change signals, which must not reach the sensor as edits.
    m_parametersLoaded = false;
    QComboBox* combos[] = {m_ui->ch1ActiveAxisCombo, m_ui->ch2ActiveAxisCombo, m_ui->ch3ActiveAxisCombo,
                           m_ui->hochpassCombo,      m_ui->tiefpassCombo,      m_ui->ch1ModeCombo,
                           m_ui->ch2ModeCombo,       m_ui->ch3ModeCombo,       m_ui->ch1TriggerBox,
                           m_ui->ch2TriggerBox,      m_ui->ch3TriggerBox};
    // Setting the item texts anew can lose the selection, so the indexes are saved before and
    // restored after it.
    int indices[std::size(combos)];
    for (size_t i = 0; i < std::size(combos); ++i)
        indices[i] = combos[i]->currentIndex();
    m_ui->retranslateUi(this);
    for (size_t i = 0; i < std::size(combos); ++i)
        combos[i]->setCurrentIndex(indices[i]);
    updateDependentWidgets();
    // Goes back to the former value instead of true, so a page that was not yet filled does not
    // start writing because of a language change.
    m_parametersLoaded = loaded;
}

// Works in two stages: the reset flag is written, with repeats if the write is refused, and then
// polled until the sensor has cleared it. Only after success is the page filled again, since the
// old values may no longer hold.
void DialogEVT3561::doReset()
{
    NivoraQt::SensorInstance* sensor = m_instance ? m_instance->sensorInstance() : nullptr;
    if (!sensor)
        return;
    StatusBar* status = StatusBar::instance();
    for (;;) {
        status->setStatusText(QStringLiteral("Resetting Firmware...."), LogInfo, false, 5000);
        DriverCall::pause(100);
        const int result = writeParameter(kConfigFlagsId, QStringLiteral("32"));
        if (result == 0)
            break;
        // The counter is a member, so each way out of the reset from here on sets it back to 0;
        // otherwise the next reset would start with fewer repeats.
        if (m_retryCounter >= kResetRetries) {
            status->setStatusText(tr("$FailedReset$"), LogError, false, 5000);
            m_retryCounter = 0;
            return;
        }
        qCInfo(lcConfiguration).noquote() << QStringLiteral("Retry Counter sending Command: %1").arg(m_retryCounter);
        ++m_retryCounter;
        // Reads the description once more before the next attempt; its result is not used.
        updateConfigDescription(sensor, nullptr);
    }
    // The sensor clears the flag once the reset is done; a read that fails
    // tells nothing, so it counts as not done yet.
    bool done = false;
    for (int poll = 0; poll < kResetPolls && !done; ++poll) {
        // The pause comes before the read, which gives the sensor time before the first poll too.
        DriverCall::pause(100);
        QString flags;
        const int result =
            m_parameters.exchange().read(SettingsKit::ParameterKey::byName(QStringLiteral("ConfigFlags")), &flags);
        qCInfo(lcConfiguration).noquote() << QStringLiteral("Got param %1").arg(flags);
        // A successful read of 0 ends the loop; a failed read, or a 1, leads to the next poll.
        done = result == 0 && flags != QLatin1String("1");
    }
    if (done) {
        status->setStatusText(tr("$SuccessReset$"), LogInfo, true, 5000);
        updateConfigDescription(sensor, nullptr);
        reloadParameters();
    } else {
        status->setStatusText(tr("$FailedReset$"), LogError, false, 5000);
    }
    m_retryCounter = 0;
}

// Returns the parameter table as text, independent of whether a sensor is connected.
QString DialogEVT3561::parameterDescription()
{
    struct Line {
        int id;
        const char* name;
        const char* type;
        const char* minimum;
        const char* maximum;
        int block;
        int offset;
    };
    // The three outputs have the same layout 16 bytes apart: the mode lies at offsets 13, 29 and
    // 45, with IDs rising by one. A parameter added to one output therefore needs rows for the
    // other two. The high-pass limit of 96 fits the six filter items in steps of 16.
    static const Line lines[] = {
        {50140, "Sensor Range", "uint8", "1", "3", 210, 1},
        {50150, "Lowpass Filter", "uint16", "0", "10", 210, 4},
        {50160, "Highpass Filter", "uint16", "0", "96", 210, 6},
        {50170, "Analog Range", "float", "0.1", "8", 210, 8},
        {50000, "Analog Typ", "uint8", "0", "3", 210, 13},
        {50180, "Axis Mapping", "uint8", "1", "7", 210, 14},
        {50030, "Trigger Type", "uint8", "0", "1", 210, 15},
        {50010, "High Level", "float", "0.01", "8", 210, 16},
        {50020, "Low Level", "float", "0.01", "8", 210, 20},
        {50040, "Trigger Time", "uint16", "0", "65535", 210, 24},
        {50001, "Analog Typ", "uint8", "0", "3", 210, 29},
        {50181, "Axis Mapping", "uint8", "1", "7", 210, 30},
        {50031, "Trigger Type", "uint8", "0", "1", 210, 31},
        {50011, "High Level", "float", "0.01", "8", 210, 32},
        {50021, "Low Level", "float", "0.01", "8", 210, 36},
        {50041, "Trigger Time", "uint16", "0", "65535", 210, 40},
        {50002, "Analog Typ", "uint8", "0", "3", 210, 45},
        {50182, "Axis Mapping", "uint8", "1", "7", 210, 46},
        {50032, "Trigger Type", "uint8", "0", "1", 210, 47},
        {50012, "High Level", "float", "0.01", "8", 210, 48},
        {50022, "Low Level", "float", "0.01", "8", 210, 52},
        {50042, "Trigger Time", "uint16", "0", "65535", 210, 56},
        {35001, "ConfigFlags", "uint8", "0", "255", 208, 1},
    };
    QString text;
    for (const Line& line : lines) {
        // Ten fields separated by tabs, the sixth one empty. The high-pass row becomes 50160,
        // Highpass Filter, uint16, 0, 96, an empty field, 210, 1, 6, 1. The four texts are
        // inserted in a single call, so a percent sign in one of them would not be taken for a
        // placeholder by the others.
        text += QStringLiteral("%1\t%2\t%3\t%4\t%5\t\t%6\t1\t%7\t1\r\n")
                    .arg(line.id)
                    .arg(QLatin1String(line.name), QLatin1String(line.type), QLatin1String(line.minimum),
                         QLatin1String(line.maximum))
                    .arg(line.block)
                    .arg(line.offset);
    }
    return text;
}
