/*
 * Shows the parameters of the PRK442x sensor and writes each finished edit back through named
 * driver commands. The table filled by buildWidgetHelp does double duty: it holds the help texts
 * and also tells sendWidgetValue which command and parameter belong to a widget. Values coming
 * from the sensor go through setWidgetValue, which shows them silently and remembers them in
 * m_sensorValues, so that a refused edit can be undone. Writes pass only while m_parametersRead is
 * set: resume reads the sensor and opens this gate, suspend closes it. The scale factor warning
 * works apart from the gate and talks to the general sensor instance.
 */
#include "Dialogs/PRK442x/DialogPRK442x.h"

#include "ui_DialogPRK442x.h"

#include "DAQ/sensordaqhandler.h"
#include "Dialogs/PRK442x/PrkParameterReset.h"
#include "General/ConnectedSensorInfo.h"
#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"
#include "General/SharedWidgetManager.h"
#include "General/SpinBoxEdit.h"
#include "General/StatusBar.h"

#include "NivoraQt/SpecialSensorInstance.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>

// Outside the file-local namespace: the resource initialiser has external linkage.
static void initPRK442xResources()
{
    Q_INIT_RESOURCE(prk442x);
}

namespace {

// The page's own commands leave the tracking alone.
constexpr int kNoPreparation = NivoraQt::SpecialSensorInstance::NoPreparation;

// Key and info text together identify the scale factor warning; onInfoWarningAccepted acts only
// when both match. The failure message reuses the key with another info text, so confirming it
// does not start a second write.
const QString kScaleFactorKey = QStringLiteral("DialogPRK4424");
const QString kScaleFactorInfo = QStringLiteral("scaleFactorPRK");
const QString kOutputFormat = QStringLiteral("OutputFormat");

// The third output-format entry stands for the sensor's format 3.
int outputFormatOfIndex(int index)
{
    // Index 0 stays 0, 1 stays 1 and 2 becomes 3. Needed before a write, because the combo box
    // numbers its entries without a gap.
    return index == 2 ? 3 : index;
}

// The way back for values read from the sensor: format 3 selects index 2, while 0 and 1 pass
// unchanged.
int indexOfOutputFormat(int format)
{
    return format == 3 ? 2 : format;
}

}  // namespace

// Both instance and special may be null: the stream then stays null or the driver methods return
// early, and the page still builds.
DialogPRK442x::DialogPRK442x(ManagedSensorInstance* instance, NivoraQt::SpecialSensorInstancePRK442x* special,
                             SharedWidgetManager* manager, QWidget* parent)
    : SorvexPluginWidget(manager, parent),
      m_ui(new Ui_DialogPRK442x),
      m_instance(instance),
      m_special(special),
      m_helpDisplay(m_help)
{
    // Registered before setupUi, so that any resource path the form uses can already be resolved.
    initPRK442xResources();
    m_ui->setupUi(this);
    fitHelpLabelBelowForm(m_ui->helpText);
    m_helpDisplay.setHelpLabel(m_ui->helpText);
    m_stream = m_instance ? m_instance->getService<SignalOutputStream>() : nullptr;

    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(255, 255, 255, 255));
    setPalette(background);
    // A child widget does not paint the Window colour of its palette by itself; without this flag
    // the white set above would have no effect.
    setAutoFillBackground(true);

    connectWidgets();
    if (manager)
        manager->findWidget<ConnectedSensorInfo>(this, QString(), nullptr);
    // Has to follow setupUi, because the table stores pointers to the form's widgets.
    buildWidgetHelp();
    initPrecisionSettings();
    // Starts empty because fillOutputFormatItems adds the two distance formats only while the
    // count is 0; the entries depend on what the connected sensor reports.
    m_ui->dataFormatCombo->clear();
    updateMeasureTimeItems();
}

DialogPRK442x::~DialogPRK442x()
{
    // Frees only the structure of pointers. The widgets themselves are children of this page and
    // go with the QWidget destructor.
    delete m_ui;
    clearWidgetHelpEntries(m_help);
}

QString DialogPRK442x::title()
{
    return tr("Settings");
}

// Runs once, from the constructor. The connections hold for the life of the page; retranslate
// rebuilds the help table but not the connections, since the lambdas look the entry up anew on
// each signal.
void DialogPRK442x::connectWidgets()
{
    connect(m_ui->measurementModeCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DialogPRK442x::onMeasurementModeChanged);
    // The measurement mode is connected separately above: its table row has no command, so
    // sendWidgetValue would do nothing for it.
    for (QComboBox* combo :
         {m_ui->measurementTimeCombo, m_ui->triggerEdgeCombo, m_ui->dataFormatCombo, m_ui->errorModeCombo,
          m_ui->autostartCommandCombo, m_ui->autostartTriggerCombo, m_ui->autostartTriggerEdgeCombo}) {
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [this, combo]() { sendWidgetValue(combo); });
    }
    // The list is typed as base class pointers so that different spin box classes can share one
    // loop.
    for (QAbstractSpinBox* box : std::initializer_list<QAbstractSpinBox*>{
             m_ui->scalingFactorBox, m_ui->validRangeBox, m_ui->rangeStartBox, m_ui->rangeEndBox, m_ui->alarmStartBox,
             m_ui->alarmHysteresisBox, m_ui->alarmWidthBox, m_ui->offsetBox, m_ui->triggerDelayBox,
             m_ui->floatingAverageBox, m_ui->precedingValuesBox, m_ui->invalidValuesBox}) {
        // Enter and the focus leaving both finish an edit: one write.
        connect(box, &QAbstractSpinBox::editingFinished, this, [this, box]() {
            if (SpinBoxEdit::isNewValue(box))
                sendWidgetValue(box);
        });
    }
    // Passes the label instead of calling readTemperature directly, so that the click also
    // respects the m_parametersRead gate.
    connect(m_ui->temperatureRefreshButton, &QPushButton::clicked, this,
            [this]() { sendWidgetValue(m_ui->temperatureSetLabel); });
    connect(m_ui->setOffsetButton, &QPushButton::clicked, this, &DialogPRK442x::takeCurrentDistanceAsOffset);
    connect(m_ui->resetOffsetButton, &QPushButton::clicked, this, &DialogPRK442x::resetOffset);
    connect(m_ui->resetSensor, &QPushButton::clicked, this, &DialogPRK442x::doReset);
}

// Clears and refills the table, so it can run again after a language change. A widget missing here
// is never written, and a parameter missing here is never shown by setWidgetValue.
void DialogPRK442x::buildWidgetHelp()
{
    clearWidgetHelpEntries(m_help);
    // The command carries its Set_ or Get_ prefix, which decides in sendWidgetValue between
    // writing and reading. The parameter is stored bare; SP_ is added for sending and SA_ for
    // answers.
    struct Row {
        QWidget* widget;
        const char* command;
        const char* parameter;
        const char* help;
    };
    // Several widgets may share a command, as the three Set_RemovalMeasVal rows do; the parameter
    // name then tells them apart, and each write carries only the one that changed.
    // QT_TRANSLATE_NOOP merely marks the help keys for extraction.
    const Row rows[] = {
        {m_ui->measurementModeCombo, "", "", QT_TRANSLATE_NOOP("DialogPRK442x", "measurementModeCombo_HELP")},
        {m_ui->measurementTimeCombo, "Set_MeasureTime", "MeasureTime",
         QT_TRANSLATE_NOOP("DialogPRK442x", "measurementTimeCombo_HELP")},
        {m_ui->floatingAverageBox, "Set_AverageValue", "Average",
         QT_TRANSLATE_NOOP("DialogPRK442x", "floatingAverageBox_HELP")},
        {m_ui->triggerDelayBox, "Set_TriggerDelay", "TriggerDelay",
         QT_TRANSLATE_NOOP("DialogPRK442x", "triggerDelayBox_Help")},
        {m_ui->triggerEdgeCombo, "Set_TriggerDelay", "TriggerEdge",
         QT_TRANSLATE_NOOP("DialogPRK442x", "triggerEdgeCombo_HELP")},
        {m_ui->scalingFactorBox, "Set_ScaleFactor", "ScaleFactor",
         QT_TRANSLATE_NOOP("DialogPRK442x", "scalingFactorBox_Help")},
        {m_ui->precedingValuesBox, "Set_RemovalMeasVal", "PrecedingValues",
         QT_TRANSLATE_NOOP("DialogPRK442x", "precedingValuesBox_HELP")},
        {m_ui->validRangeBox, "Set_RemovalMeasVal", "ValidRange",
         QT_TRANSLATE_NOOP("DialogPRK442x", "validRangeBox_Help")},
        {m_ui->invalidValuesBox, "Set_RemovalMeasVal", "InvalidValues",
         QT_TRANSLATE_NOOP("DialogPRK442x", "invalidValuesBox_Help")},
        {m_ui->dataFormatCombo, "Set_OutputFormat", "OutputFormat",
         QT_TRANSLATE_NOOP("DialogPRK442x", "dataFormatCombo_Help")},
        {m_ui->rangeStartBox, "Set_RangeBegin4mA", "RangeBegin",
         QT_TRANSLATE_NOOP("DialogPRK442x", "rangeStartBox_Help")},
        {m_ui->rangeEndBox, "Set_RangeEnd20mA", "RangeEnd", QT_TRANSLATE_NOOP("DialogPRK442x", "rangeEndBox_Help")},
        {m_ui->errorModeCombo, "Set_ErrorMode", "ErrorMode", QT_TRANSLATE_NOOP("DialogPRK442x", "errorModeBox_Help")},
        {m_ui->alarmStartBox, "Set_AlarmStart", "AlarmStart", QT_TRANSLATE_NOOP("DialogPRK442x", "alarmStartBox_Help")},
        {m_ui->alarmHysteresisBox, "Set_AlarmHysteresis", "AlarmHysteresis",
         QT_TRANSLATE_NOOP("DialogPRK442x", "alarmHysteresisBox_Help")},
        {m_ui->alarmWidthBox, "Set_AlarmWidth", "AlarmWidth", QT_TRANSLATE_NOOP("DialogPRK442x", "alarmWidthBox_Help")},
        {m_ui->offsetBox, "Set_Offset", "Offset", QT_TRANSLATE_NOOP("DialogPRK442x", "offsetBox_Help")},
        {m_ui->temperatureSetLabel, "Get_Temperature", "Temperature",
         QT_TRANSLATE_NOOP("DialogPRK442x", "temperatureRefreshButton_Help")},
        {m_ui->temperatureRefreshButton, "Get_Temperature", "Temperature",
         QT_TRANSLATE_NOOP("DialogPRK442x", "temperatureRefreshButton_Help")},
        {m_ui->autostartCommandCombo, "Set_Autostart", "AutostartCommand",
         QT_TRANSLATE_NOOP("DialogPRK442x", "autostartCommandCombo_Help")},
        {m_ui->autostartTriggerCombo, "Set_TriggerMode", "AutostartTrigger",
         QT_TRANSLATE_NOOP("DialogPRK442x", "autostartTriggerCombo_Help")},
        {m_ui->autostartTriggerEdgeCombo, "Set_TriggerMode", "AutostartEdge",
         QT_TRANSLATE_NOOP("DialogPRK442x", "autostartTriggerEdgeCombo_Help")},
    };
    for (const Row& row : rows) {
        // The help key is translated here, at build time, which is why a new language needs a
        // rebuilt table.
        addWidgetHelpEntry(m_help, row.widget, QString::fromLatin1(row.command), QString::fromLatin1(row.parameter),
                           QCoreApplication::translate("DialogPRK442x", row.help));
    }
    m_helpDisplay.install(this);
}

// The help display only looks on: its result is not used, and the base class alone decides whether
// the event is consumed.
bool DialogPRK442x::eventFilter(QObject* watched, QEvent* event)
{
    m_helpDisplay.filter(watched, event);
    return SorvexPluginWidget::eventFilter(watched, event);
}

// Writes one widget's value, or refreshes the temperature. For the offset box, Set_Offset becomes
// Update_Offset with SP_Offset. If the driver answers anything but 0, Get_Offset is asked for
// SA_Offset and the box shows that; if this fails too, the last known value returns. The widget
// therefore does not keep showing a refused value once a sensor value is known.
void DialogPRK442x::sendWidgetValue(QWidget* widget)
{
    // While the page fills or is suspended, change signals must not reach the sensor.
    if (!m_parametersRead || !m_special)
        return;
    const WidgetHelpEntry* entry = m_help.entryOfWidget(widget);
    if (!entry)
        return;
    const QString command = entry->command;
    const QString parameter = entry->parameter;
    if (command.startsWith(QLatin1String("Set_"))) {
        // mid(4) drops the four characters of "Set_"; the same cut builds the Get_ command below.
        const QString update = QStringLiteral("Update_") + command.mid(4);
        QVariant value = widgetValue(widget, parameter);
        const QVariantMap parameters{{QStringLiteral("SP_") + parameter, value}};
        const int result =
            DriverCall::run([&]() { return m_special->sendCommandSetParameters(update, parameters, kNoPreparation); });
        qCInfo(lcConfiguration).noquote()
            << QStringLiteral("%1(SP_%2=%3)->%4").arg(update, parameter, value.toString()).arg(result);
        if (result == 0) {
            // Recorded only after the sensor accepted it, since restoreSensorValue relies on this
            // map holding confirmed values.
            m_sensorValues.insert(parameter, value);
            return;
        }
        const QString read = QStringLiteral("Get_") + command.mid(4);
        // The answer entry holds a pointer to the local value, which the read fills in place. The
        // variable must therefore outlive the driver call, and until then it still contains the
        // refused input.
        const QVariantMap answers{{QStringLiteral("SA_") + parameter, QVariant::fromValue<QVariant*>(&value)}};
        const int readResult = DriverCall::run(
            [&]() { return m_special->sendCommandWithParameters(read, QVariantMap(), answers, kNoPreparation); });
        if (readResult == 0)
            setWidgetValue(parameter, value);
        else
            restoreSensorValue(parameter);
    } else if (command == QLatin1String("Get_Temperature")) {
        readTemperature();
    }
}

// Gives the value in the sensor's terms, which for a combo box is its index, except for the output
// format. An empty combo box yields -1.
QVariant DialogPRK442x::widgetValue(QWidget* widget, const QString& parameter) const
{
    if (auto* box = qobject_cast<QDoubleSpinBox*>(widget))
        return box->value();
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        const int index = combo->currentIndex();
        return parameter == kOutputFormat ? outputFormatOfIndex(index) : index;
    }
    if (auto* box = qobject_cast<QSpinBox*>(widget))
        return box->value();
    // Reached for widgets that carry no input, such as a label or button.
    return 0;
}

// The counterpart of widgetValue: shows a sensor value and makes it the one to fall back on.
void DialogPRK442x::setWidgetValue(const QString& parameter, const QVariant& value)
{
    // Answers for which the page has no widget end here and are not remembered either.
    const WidgetHelpEntry* entry = m_help.entryOfParameter(parameter);
    if (!entry)
        return;
    QWidget* widget = entry->widget;
    // A shown value never goes back to the sensor.
    const QSignalBlocker blocker(widget);
    if (auto* box = qobject_cast<QDoubleSpinBox*>(widget)) {
        box->setValue(value.toDouble());
    } else if (auto* box = qobject_cast<QSpinBox*>(widget)) {
        box->setValue(value.toInt());
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        const int index = value.toInt();
        combo->setCurrentIndex(parameter == kOutputFormat ? indexOfOutputFormat(index) : index);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(value.toString());
    }
    SpinBoxEdit::keepShown(widget);
    // Keeps the value as received. A spin box may round or clamp what it shows: with two decimals,
    // 0.126 appears as 0.13 while the map still holds 0.126.
    m_sensorValues.insert(parameter, value);
}

void DialogPRK442x::restoreSensorValue(const QString& parameter)
{
    // Before any read the entry stays.
    const auto shown = m_sensorValues.constFind(parameter);
    if (shown != m_sensorValues.constEnd())
        setWidgetValue(parameter, shown.value());
}

// Also used while the page fills, so unlike the refresh button it does not ask for
// m_parametersRead. On failure the label keeps its former text.
void DialogPRK442x::readTemperature()
{
    if (!m_special)
        return;
    double temperature = 0.0;
    const int result = DriverCall::run([&]() {
        return m_special->sendCommandGetDouble(QStringLiteral("Get_Temperature"), QStringLiteral("SA_Temperature"),
                                               &temperature, kNoPreparation);
    });
    if (result == 0)
        setWidgetValue(QStringLiteral("Temperature"), temperature);
}

// Fetches the parameters with a single command and spreads the answers over the widgets. Called on
// resume and after a successful reset.
void DialogPRK442x::readAllParameters()
{
    if (!m_special)
        return;
    QVariantMap answers;
    DriverCall::run([&]() {
        return m_special->sendCommandGetParameters(QStringLiteral("Get_AllParameters"), QVariantMap(), &answers,
                                                   kNoPreparation);
    });
    for (auto it = answers.constBegin(); it != answers.constEnd(); ++it) {
        // Answer names start with SA_, so mid(3) turns SA_Offset into Offset, the name used in the
        // help table.
        const QString name = it.key().mid(3);
        if (name == QLatin1String("AutostartCommand")) {
            const int command = it.value().toInt();
            const int stored = m_special->autostartMode();
            // A mode stored in the driver instance wins over the sensor's autostart command; -1
            // means none is stored. With stored 1 and command 3, the mode box shows 1 and the
            // command box 3.
            const int mode = stored == -1 ? command : stored;
            // Unblocked, this selection could run onMeasurementModeChanged and store a mode the
            // user never chose.
            const QSignalBlocker modeBlocker(m_ui->measurementModeCombo);
            // Values outside 0 to 4 have no mode to select and fall back to index 2.
            m_ui->measurementModeCombo->setCurrentIndex(mode >= 0 && mode <= 4 ? mode : 2);
            const QSignalBlocker commandBlocker(m_ui->autostartCommandCombo);
            m_ui->autostartCommandCombo->setCurrentIndex(command);
            // This branch bypasses setWidgetValue, so the fallback value has to be recorded by
            // hand.
            m_sensorValues.insert(name, command);
        } else {
            setWidgetValue(name, it.value());
        }
    }
    readTemperature();
    // Comes after the loop: the measure time index is already selected, and the relabelling keeps
    // it.
    updateMeasureTimeItems();
    // Set last, so that signals raised while filling find the gate closed on a resume after
    // suspend.
    m_parametersRead = true;
}

// The mode is kept in the driver instance and not written as a parameter. It has to be stored
// before updateMeasureTimeItems, which reads it from there. The temperature answer is not shown.
void DialogPRK442x::onMeasurementModeChanged(int index)
{
    if (!m_parametersRead || !m_special)
        return;
    m_special->setAutostartMode(index);
    DriverCall::run([&]() { return m_special->sensorCommand(QStringLiteral("Get_Temperature"), kNoPreparation); });
    updateMeasureTimeItems();
}

// Labels the measure times for the current mode, or hides them for modes other than 0 and 1,
// including -1 when there is no driver instance.
void DialogPRK442x::updateMeasureTimeItems()
{
    const int mode = m_special ? m_special->autostartMode() : -1;
    QComboBox* combo = m_ui->measurementTimeCombo;
    if (mode != 0 && mode != 1) {
        combo->hide();
        m_ui->measurementTimeLabel->hide();
        return;
    }
    // Entry k reads k times the step: entry 2 is "480 ms" in mode 0 and "300 ms" in mode 1. Entry
    // 0 keeps its own text.
    const int step = mode == 0 ? 240 : 150;
    // The entries only get new texts: the sensor keeps its measure time, so
    // the selection stays and nothing is sent.
    const QSignalBlocker blocker(combo);
    // Removing entries can move the selection, so it is saved first. The count is the same
    // afterwards, which keeps the saved index valid.
    const int selected = combo->currentIndex();
    const int count = combo->count();
    // Runs from the end, so that the indexes still to be removed do not shift.
    for (int k = count - 1; k >= 1; --k)
        combo->removeItem(k);
    for (int k = 1; k < count; ++k)
        combo->addItem(QStringLiteral("%1 ms").arg(k * step));
    combo->setCurrentIndex(selected);
    combo->show();
    m_ui->measurementTimeLabel->show();
}

// Fills the output formats as far as the firmware allows. It returns early once the list is filled
// from a complete identification text, or if the sensor is absent, closed or does not answer; a
// later resume then tries again.
void DialogPRK442x::fillOutputFormatItems()
{
    QComboBox* combo = m_ui->dataFormatCombo;
    NivoraQt::SensorInstance* sensor = m_instance ? m_instance->sensorInstance() : nullptr;
    if ((combo->count() > 0 && m_outputFormatsKnown) || !sensor)
        return;
    if (!DriverCall::run([&]() { return sensor->isOpen(); }))
        return;
    QString version;
    const int result = DriverCall::run([&]() {
        return sensor->sendCommandGetString(QStringLiteral("Get_Info"), QStringLiteral("SA_Version"), &version);
    });
    if (result != 0)
        return;
    // Every firmware has the two distance formats; only the third needs a
    // firmware number, which not every identification text carries.
    const QStringList fields = version.split(QStringLiteral(", "));
    // A text without it is asked again on the next resume.
    m_outputFormatsKnown = fields.size() >= 3;
    // Skips two characters of the third field and parses the rest; text that is no number gives
    // 0.0, which rules the third format out.
    const double firmware = m_outputFormatsKnown ? fields.at(2).mid(2).toDouble() : 0.0;
    // The first entry added to an empty combo box becomes current and would signal a change.
    const QSignalBlocker blocker(combo);
    if (combo->count() == 0) {
        combo->addItem(tr("$decimalDistance$"));
        combo->addItem(tr("$hexadecimalDistance$"));
    }
    // Strictly above 7.02, so 7.02 itself gets two entries and 7.03 three. The count check
    // prevents a duplicate when the method runs again.
    if (firmware > 7.02 && combo->count() < 3)
        combo->addItem(tr("$decimal$"));
    // Field 0 exists even for an empty text, because split then returns one empty string.
    // "PRK4424" leaves "4" after the removal and takes the branch below.
    QString model = fields.at(0);
    model.remove(QStringLiteral("PRK442"));
    if (model.startsWith(QLatin1Char('4'))) {
        // The PRK4424 has no 50 Hz tracking; the entry stays selectable.
        m_ui->measurementModeCombo->setItemData(3, QBrush(Qt::gray), Qt::ForegroundRole);
    }
}

// The sensor takes over the offset itself and returns it, so the result is only shown and not
// written again.
void DialogPRK442x::takeCurrentDistanceAsOffset()
{
    if (!m_parametersRead || !m_special)
        return;
    double offset = 0.0;
    const int result = DriverCall::run([&]() {
        return m_special->sendCommandGetDouble(QStringLiteral("CurrentDistAsOffset"), QStringLiteral("SA_Offset"),
                                               &offset, kNoPreparation);
    });
    if (result == 0)
        setWidgetValue(QStringLiteral("Offset"), offset);
}

void DialogPRK442x::resetOffset()
{
    if (!m_parametersRead)
        return;
    {
        // Blocked so that the change alone triggers nothing; the single write follows explicitly,
        // because setValue does not emit editingFinished.
        const QSignalBlocker blocker(m_ui->offsetBox);
        m_ui->offsetBox->setValue(0.0);
    }
    // If the sensor refuses the zero, this call also puts the actual offset back into the box.
    sendWidgetValue(m_ui->offsetBox);
}

// Sets two decimal places as the default per sensor type, and only where no setting exists, so a
// user's choice survives. Without a driver instance, type 20 is used.
void DialogPRK442x::initPrecisionSettings()
{
    const int type = m_special ? m_special->sensorType() : 20;
    QSettings settings;
    settings.beginGroup(QStringLiteral("SensorType_%1").arg(type));
    for (const char* key : {"precision_Distance (scaled)", "precision_Intensity (scaled)"}) {
        if (!settings.contains(QLatin1String(key)))
            settings.setValue(QLatin1String(key), 2);
    }
    // Nested inside the sensor type group, so the key becomes
    // SensorType_20/SingleValueView/DecimalPlaces for type 20. Both groups have to be closed again
    // below.
    settings.beginGroup(QStringLiteral("SingleValueView"));
    if (!settings.contains(QStringLiteral("DecimalPlaces")))
        settings.setValue(QStringLiteral("DecimalPlaces"), 2);
    settings.endGroup();
    settings.endGroup();
}

void DialogPRK442x::suspend()
{
    // Closed before the base class suspends, so that an edit finishing from then on is not sent.
    m_parametersRead = false;
    SorvexPluginWidget::suspend();
}

void DialogPRK442x::resume()
{
    // The rangefinder answers slowly at its baud rate: the reads take seconds.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors are stacked, so each set needs one restore; the guard does it however the
    // method is left.
    const auto restoreCursor = qScopeGuard([]() { QApplication::restoreOverrideCursor(); });
    // Must precede readAllParameters: a format can only be selected once its entry exists in the
    // combo box.
    fillOutputFormatItems();
    if (m_stream)
        m_stream->stopDAQ();
    readAllParameters();
    SorvexPluginWidget::resume();
}

// Applies a new language without changing selections or writing to the sensor.
void DialogPRK442x::retranslate()
{
    QList<QPair<QComboBox*, int>> combos;
    for (const WidgetHelpEntry& entry : m_help.entries()) {
        if (auto* combo = qobject_cast<QComboBox*>(entry.widget)) {
            // Signals stay blocked across both loops, until each index is restored, because
            // retranslateUi may touch the items in between.
            combo->blockSignals(true);
            combos.append({combo, combo->currentIndex()});
        }
    }
    m_ui->retranslateUi(this);
    buildWidgetHelp();
    for (const auto& combo : combos) {
        combo.first->setCurrentIndex(combo.second);
        combo.first->blockSignals(false);
    }
    // retranslateUi can put the form's own text back into the label, so the temperature is read
    // again. Does nothing while the parameters are unread.
    sendWidgetValue(m_ui->temperatureSetLabel);
}

// Warns when the sensor scales its distances. It needs no opened page, as it does not look at
// m_parametersRead.
void DialogPRK442x::onCheckScaleFactor()
{
    NivoraQt::SensorInstance* sensor = m_instance ? m_instance->sensorInstance() : nullptr;
    if (!sensor)
        return;
    double factor = 1.0;
    const int result = DriverCall::run([&]() {
        return sensor->sendCommandGetDouble(QStringLiteral("Get_ScaleFactor"), QStringLiteral("SA_ScaleFactor"),
                                            &factor);
    });
    // The tolerance matches the five decimals in the message: 1.00002 is reported, 1.000004 counts
    // as 1 and would also read as 1.00000.
    if (result != 0 || qAbs(1.0 - factor) < 0.00001)
        return;
    const QString text =
        QCoreApplication::translate("QObject", "$ScalingFactorPRK$").arg(QString::number(factor, 'f', 5));
    emit showInfoWarningActionOverlay(kScaleFactorKey, nullptr, false, text, kScaleFactorInfo,
                                      OverlayKombi::HighPriority, QStringLiteral("Cancel"), QStringLiteral("Ok"));
    // Stays set until onInfoWarningAccepted has reset the factor successfully.
    StatusBar::instance()->setToolStatus(StatusBar::ToolStatusScaleFactor);
}

// Runs when an overlay is confirmed. Sets the factor to 1.0 and, only if the sensor accepts it,
// restarts the measurement and clears the status mark.
void DialogPRK442x::onInfoWarningAccepted(QString key, QString additionalInfo)
{
    if (key != kScaleFactorKey || additionalInfo != kScaleFactorInfo)
        return;
    NivoraQt::SensorInstance* sensor = m_instance ? m_instance->sensorInstance() : nullptr;
    if (!sensor)
        return;
    const int result = DriverCall::run([&]() {
        return sensor->sendCommandSetParameters(QStringLiteral("Set_ScaleFactor"),
                                                QVariantMap{{QStringLiteral("SP_ScaleFactor"), 1.0}});
    });
    qCInfo(lcConfiguration).noquote() << QStringLiteral("sendCommand(Set_ScaleFactor)->%1").arg(result);
    if (result != 0) {
        // The warning stays; the user learns why nothing changed.
        emit showInfoWarningActionOverlay(kScaleFactorKey, nullptr, false, tr("$SensorError$"),
                                          QStringLiteral("scaleFactorPRKFailed"), OverlayKombi::CriticalPriority,
                                          QString(), QStringLiteral("Ok"));
        return;
    }
    // Stopped before it is started, so that the measurement begins anew after the factor has
    // changed.
    if (m_stream) {
        m_stream->stopDAQ();
        m_stream->startDAQ(true);
    }
    StatusBar::instance()->unsetToolStatus(StatusBar::ToolStatusScaleFactor);
}

// Resets the sensor parameters and, on success, reads them back into the page.
void DialogPRK442x::doReset()
{
    const bool wasRead = m_parametersRead;
    // Keeps edits from being sent while the reset runs.
    m_parametersRead = false;
    StatusBar* status = StatusBar::instance();
    status->setStatusText(QStringLiteral("Resetting Firmware...."), LogInfo, false, 5000);
    const bool answered = PrkParameterReset::Run(m_special, m_resetRetryCount, kNoPreparation);
    if (answered) {
        status->setStatusText(tr("$SuccessReset$"), LogInfo, true, 5000);
        readAllParameters();
    } else {
        status->setStatusText(tr("$FailedReset$"), LogError, false, 5000);
    }
    // Cleared after success and failure alike, so the next reset starts counting at 0.
    m_resetRetryCount = 0;
    // readAllParameters has set the flag to true; restoring the earlier state keeps a suspended
    // page closed for writes.
    m_parametersRead = wasRead;
}
