/*
 * Reads the sensor's parameters into the form, writes the user's edits back and shows the live
 * angle. reloadParameters fetches the description rows and hands them to SetDialogParamValue and
 * showValue, which fill the controls with signals blocked and record the shown value as the one
 * the sensor holds. An edit goes through OnLeaveWidget to m_parameters, whose afterWrite hook
 * reloads the page; edits before the first successful load are dropped. Between resume and suspend
 * a timer runs poll, which keeps m_currentRawValue up to date for the teach button. A factory
 * reset goes through OnPushButton and then waits in resetToFactoryDefaults for the sensor to
 * finish.
 */
#include "Dialogs/OAL3564/DialogOAL3564.h"

#include "ui_DialogOAL3564.h"

#include "DAQ/sensordaqhandler.h"
#include "General/ConnectedSensorInfo.h"
#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"
#include "General/SharedWidgetManager.h"
#include "General/StatusBar.h"

#include "NivoraQt/SensorInstance.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Must equal the context named in the QT_TRANSLATE_NOOP entries of setupWidgetHelp, or the lookup
// finds no translation and returns the bare key.
const char* const kContext = "DialogOAL3564";

// The sensor's own names of the parameters this page shows, with the IDs,
// types, limits and block places the driver needs to reach them.
const char kParameterDescription[] = "50100\tFIR-Frequency\tfloat\t0.3\t4\tHz\t200\t1\t0\t1\r\n"
                                     "50110\tFusion-Weight\tfloat\t0\t100\t%\t200\t1\t4\t1\r\n"
                                     "50120\tFixedPoint\tuint8\t0\t4\t\t200\t1\t8\t1\r\n"
                                     "50000\tMode-Type\tuint8\t0\t3\t\t201\t1\t0\t1\r\n"
                                     "50030\tTrigger-Type\tuint8\t0\t1\t\t201\t1\t1\t1\r\n"
                                     "50010\tHigh-Level\tfloat\t-180\t180\t°\t201\t1\t4\t1\r\n"
                                     "50020\tLow-Level\tfloat\t-180\t180\t°\t201\t1\t8\t1\r\n"
                                     "50040\tHigh-Delay\tuint16\t0\t65535\t\t201\t1\t12\t1\r\n"
                                     "50050\tLow-Delay\tuint16\t0\t65535\t\t201\t1\t14\t1\r\n"
                                     "50060\tMeasure-Range\tfloat\t0\t360\t°\t201\t1\t16\t1\r\n"
                                     "50070\tMeasure-Offset\tfloat\t-180\t0\t°\t201\t1\t20\t1\r\n"
                                     "50080\tTeachInAngle\tfloat\t-180\t180\t°\t201\t1\t24\t1\r\n"
                                     "50090\tFilter-Type\tuint16\t16\t32\t\t201\t1\t28\t1\r\n"
                                     "2001\tFactoryDefault\tuint8\t0\t1\t\t202\t1\t0\t1\r\n"
                                     "50130\tClearDiagnose\tuint8\t0\t1\t\t202\t1\t1\t1\r\n"
                                     "0\talpha_korr\tfloat\t0\t0\t\t215\t1\t48\t1\r\n";

// These names serve as keys for reading, writing and comparing rows, so they must match the
// description's second column letter for letter.
const QString kMeasureOffset = QStringLiteral("Measure-Offset");
const QString kTeachInAngle = QStringLiteral("TeachInAngle");
const QString kFactoryDefault = QStringLiteral("FactoryDefault");
const QString kAlphaKorr = QStringLiteral("alpha_korr");
// "Filter-Type" values of the two output signals.
const QString kLowPassSignal = QStringLiteral("16");
const QString kFusedSignal = QStringLiteral("32");

constexpr int kPollMs = 500;
// Time between a button's write and the reload that follows it.
constexpr int kTeachPauseMs = 500;
constexpr int kResetPollMs = 100;
// With 100 ms before each read, the wait for a factory reset gives up after about 1.5 s plus the
// time of the reads.
constexpr int kResetPolls = 15;

QString general(double value)
{
    return QString::number(value, 'g', 6);
}

// The number a description text holds; false for anything else (an empty
// limit included), so a garbled text never shows as 0.
bool parseNumber(const QString& text, double* value)
{
    bool ok = false;
    const double parsed = text.trimmed().toDouble(&ok);
    if (ok && std::isfinite(parsed))
        *value = parsed;
    return ok && std::isfinite(parsed);
}

// Takes whole numbers however they are written: "2" and "2.0" give 2, "2.5" fails. The bound of
// 1e9 keeps the cast inside the range of int; on failure the index is untouched.
bool parseIndex(const QString& text, int* index)
{
    double value = 0.0;
    if (!parseNumber(text, &value) || value != std::floor(value) || std::fabs(value) > 1e9)
        return false;
    *index = int(value);
    return true;
}

// The two groups without layout place their children for a font of lines
// 16 pixels high; with a taller font they grow alike, so no text
// is cut off or overlaps its neighbour.
void scaleFixedGeometries(QWidget* group)
{
    // A line height of 20 gives 1.25, so a child at x 10 with width 100 moves to 13 and becomes
    // 125 wide. Smaller fonts keep the designed sizes. The factor applies to the current geometry,
    // so a second call on the same group would enlarge it again.
    const double factor = std::max(1.0, group->fontMetrics().height() / 16.0);
    if (factor <= 1.0)
        return;
    const auto scaled = [factor](int v) { return int(std::lround(v * factor)); };
    for (QWidget* child : group->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QRect g = child->geometry();
        child->setGeometry(scaled(g.x()), scaled(g.y()), scaled(g.width()), scaled(g.height()));
    }
    // The children are placed by hand, so no layout reports their new extent; without a larger
    // minimum the group could cut them off.
    group->setMinimumSize(scaled(group->minimumWidth()), scaled(group->minimumHeight()));
}

QString rangeTip(const QString& name, double minimum, double maximum)
{
    return QStringLiteral("%1: [%2..%3]").arg(name, general(minimum), general(maximum));
}

}  // namespace

DialogOAL3564::DialogOAL3564(ManagedSensorInstance* sensor, SharedWidgetManager* widgetManager, QWidget* parent)
    : SorvexPluginWidget(widgetManager, parent),
      m_sensor(sensor),
      m_parameters(SettingsKit::ParameterExchange([this]() { return this->sensor(); }))
{
    // Without a sensor the name stays empty and the page takes the plain variant. The variant is
    // decided here once and holds for the life of the page.
    const QString controller =
        m_sensor ? m_sensor->sensorInfo().value(QStringLiteral("SA_ControllerName")).toString() : QString();
    m_isDynamicVariant = controller == QLatin1String("EVTIS466_DYN_B") || controller == QLatin1String("OAL3564D");

    // The form has to exist before connectControls, setupWidgetHelp and buildParameterRows, which
    // all take pointers to its widgets.
    ui = new Ui_DialogOAL3564;
    ui->setupUi(this);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(255, 255, 255, 255));
    setPalette(background);
    setAutoFillBackground(true);

    m_pollTimer = new QTimer(this);
    m_pollTimer->setInterval(kPollMs);
    m_pollTimer->setTimerType(Qt::CoarseTimer);
    // The timer is only prepared here; polling begins in resume.
    DriverCall::connectTimer(m_pollTimer, this, [this]() { poll(); });

    connectControls();
    // The program's style sheet takes the frame and margins of every group
    // box named "groupBox"; its row starts below its title all the same.
    QMargins margins = ui->verticalLayout_6->contentsMargins();
    margins.setTop(std::max(margins.top(), ui->groupBox->fontMetrics().height() + 4));
    ui->verticalLayout_6->setContentsMargins(margins);
    scaleFixedGeometries(ui->groupMessbereich);
    scaleFixedGeometries(ui->groupWerkseinstellungen);
    // The taught angle is for display: it changes through the takeAsGrundwinkel button, and its
    // parameter row is marked as read-only.
    ui->grundwinkelBox->setEnabled(false);
    if (widgetManager)
        widgetManager->findWidget<ConnectedSensorInfo>(this, QString(), nullptr);
    // The reset is reached through the information page only.
    ui->groupWerkseinstellungen->hide();
    setupWidgetHelp();
    buildParameterRows();
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui->groupFilterConfig, ui->ausgangFilterLabel, ui->ausgangFilterCombo})
        w->setVisible(m_isDynamicVariant);
}

DialogOAL3564::~DialogOAL3564()
{
    // This frees only the holder of the pointers. The widgets are children of the dialog and go
    // with its base class.
    delete ui;
    clearWidgetHelpEntries(m_helpEntries);
}

QString DialogOAL3564::title()
{
    return tr("Settings");
}

bool DialogOAL3564::isPolling() const
{
    return m_pollTimer->isActive();
}

NivoraQt::SensorInstance* DialogOAL3564::sensor() const
{
    // Null both without a managed sensor and when that one has no instance, so callers test the
    // result before using it.
    return m_sensor ? m_sensor->sensorInstance() : nullptr;
}

void DialogOAL3564::connectControls()
{
    // currentIndexChanged is overloaded in Qt 5, so the int version has to be picked explicitly.
    const auto comboChanged = QOverload<int>::of(&QComboBox::currentIndexChanged);
    connect(ui->ausgangModeBox, comboChanged, this, [this]() { updateAnalogOutput(); });
    connect(ui->ausgangFilterCombo, comboChanged, this, [this]() { updateAnalogOutput(); });
    // valueChanged only refreshes the texts while the user types; the write waits for
    // editingFinished below, so half-typed numbers don't reach the sensor.
    connect(ui->messbereichSpin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            [this]() { updateAnalogOutput(); });
    connect(ui->offsetSpin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            [this]() { updateAnalogOutput(); });
    // A combo box has no editing-finished signal, so each change of index is a candidate for
    // writing. Qt calls slots in the order of connection, so the texts are refreshed before the
    // write starts.
    connect(ui->ausgangFilterCombo, comboChanged, this, [this]() { OnLeaveWidget(ui->ausgangFilterCombo); });
    connect(ui->ausgangModeBox, comboChanged, this, [this]() { OnLeaveWidget(ui->ausgangModeBox); });
    for (QDoubleSpinBox* box : {ui->filterSpin, ui->gyroSpin, ui->messbereichSpin, ui->offsetSpin, ui->ausSchaltAnBox,
                                ui->ausVerzogerAnBox, ui->ausSchaltAusBox, ui->ausVerzogerAusBox}) {
        connect(box, &QAbstractSpinBox::editingFinished, this, [this, box]() { OnLeaveWidget(box); });
    }
    connect(ui->takeAsGrundwinkel, &QPushButton::pressed, this, [this]() { OnPushButton(ui->takeAsGrundwinkel); });
    connect(ui->werkseinstellungenButton, &QPushButton::pressed, this,
            [this]() { OnPushButton(ui->werkseinstellungenButton); });
}

void DialogOAL3564::buildParameterRows()
{
    using namespace SettingsKit;
    // Values are shown by SetDialogParamValue, with their limits.
    ParameterCodec number;
    number.valueOf = [](const QWidget* widget) {
        const auto* box = qobject_cast<const QDoubleSpinBox*>(widget);
        return box ? general(box->value()) : QString();
    };
    // The end angle is sent as the width from the start.
    ParameterCodec range;
    // The widget argument is ignored because the width needs both boxes: a start of -90 and an end
    // of 90 send "180".
    range.valueOf = [this](const QWidget*) {
        return general(std::fabs(ui->messbereichSpin->value() - ui->offsetSpin->value()));
    };
    // Delays are shown in milliseconds and sent in the sensor's steps.
    ParameterCodec delay;
    delay.valueOf = [this](const QWidget* widget) {
        const auto* box = qobject_cast<const QDoubleSpinBox*>(widget);
        // Rounds to the nearest whole step: if the factor were 0.5, 12.3 ms would give floor(24.6
        // + 0.5) = 25 steps. The integer conversion keeps exponents out of the text. showValue
        // does the reverse multiplication, so both must use the same factor.
        return box ? QString::number(qint64(std::floor(box->value() / m_delayFactor + 0.5))) : QString();
    };
    // Starts from an empty table, so building the rows again can't enter a control twice.
    m_parameters.clear();
    m_parameters.add(ui->filterSpin, ParameterKey::byName(QStringLiteral("FIR-Frequency")), number);
    m_parameters.add(ui->gyroSpin, ParameterKey::byName(QStringLiteral("Fusion-Weight")), number);
    m_parameters.add(ui->messbereichSpin, ParameterKey::byName(QStringLiteral("Measure-Range")), range);
    m_parameters.add(ui->offsetSpin, ParameterKey::byName(kMeasureOffset), number);
    m_parameters.add(ui->grundwinkelBox, ParameterKey::byName(kTeachInAngle), number, Direction::Read);
    m_parameters.add(ui->ausSchaltAnBox, ParameterKey::byName(QStringLiteral("High-Level")), number);
    m_parameters.add(ui->ausSchaltAusBox, ParameterKey::byName(QStringLiteral("Low-Level")), number);
    m_parameters.add(ui->ausVerzogerAnBox, ParameterKey::byName(QStringLiteral("High-Delay")), delay);
    m_parameters.add(ui->ausVerzogerAusBox, ParameterKey::byName(QStringLiteral("Low-Delay")), delay);
    m_parameters.add(ui->ausgangModeBox, ParameterKey::byName(QStringLiteral("Mode-Type")), Codecs::comboIndex());
    // The order of this list has to agree with showValue, which selects entry 0 for 16 and entry 1
    // otherwise.
    m_parameters.add(ui->ausgangFilterCombo, ParameterKey::byName(QStringLiteral("Filter-Type")),
                     Codecs::comboIndex({kLowPassSignal.toInt(), kFusedSignal.toInt()}));
    // A write changes limits and texts of others: the page is read again,
    // and a new start keeps the end angle by writing the width after it.
    m_parameters.afterWrite = [this](const ParameterKey& key, int) {
        // The end angle is written although its box did not change.
        if (key.name() == kMeasureOffset)
            m_parameters.commit(ui->messbereichSpin);
        else
            reloadParameters();
        // A new start thus leads to two writes. Moving it from -45 to -30 with the end at 90 has
        // to change the width from 135 to 120; reloading first would put the old width on the new
        // start and shift the end to 105. The width's own write has another key and so takes the
        // reload branch.
        return true;
    };
}

void DialogOAL3564::setupWidgetHelp()
{
    // retranslate calls this again, so the old entries go first; otherwise they would pile up with
    // texts in the former language.
    clearWidgetHelpEntries(m_helpEntries);
    struct Row {
        QWidget* widget;
        const char* parameter;
        const char* help;
    };
    // QT_TRANSLATE_NOOP only marks the keys for the translation tools and leaves them unchanged;
    // the text is looked up in the loop below, in the language set at that time. A null help
    // stands for an entry without help text.
    const Row rows[] = {
        {ui->filterSpin, "FIR-Frequency", QT_TRANSLATE_NOOP("DialogOAL3564", "filterSpin_HELP")},
        {ui->gyroSpin, "Fusion-Weight", QT_TRANSLATE_NOOP("DialogOAL3564", "gyroSpin_HELP")},
        {ui->messbereichSpin, "Measure-Range", QT_TRANSLATE_NOOP("DialogOAL3564", "messbereichSpin_HELP")},
        {ui->offsetSpin, "Measure-Offset", QT_TRANSLATE_NOOP("DialogOAL3564", "offsetSpin_HELP")},
        {ui->messwertValue, "", QT_TRANSLATE_NOOP("DialogOAL3564", "grundWinkelValue_HELP")},
        {ui->takeAsGrundwinkel, "", QT_TRANSLATE_NOOP("DialogOAL3564", "takeAsGrundWinkel_HELP")},
        {ui->grundwinkelBox, "TeachInAngle", QT_TRANSLATE_NOOP("DialogOAL3564", "grundwinkelBox_HELP")},
        {ui->ausSchaltAnBox, "High-Level", QT_TRANSLATE_NOOP("DialogOAL3564", "thresholdA_HELP")},
        {ui->ausSchaltAusBox, "Low-Level", QT_TRANSLATE_NOOP("DialogOAL3564", "thresholdB_HELP")},
        {ui->ausVerzogerAnBox, "High-Delay", QT_TRANSLATE_NOOP("DialogOAL3564", "holdTime1_HELP")},
        {ui->ausVerzogerAusBox, "Low-Delay", QT_TRANSLATE_NOOP("DialogOAL3564", "delayTime2_HELP")},
        {ui->ausgangModeBox, "Mode-Type", nullptr},
        {ui->ausgangFilterCombo, "Filter-Type", nullptr},
    };
    for (const Row& row : rows) {
        const QString help = row.help ? QCoreApplication::translate(kContext, row.help) : QString();
        addWidgetHelpEntry(m_helpEntries, row.widget, QString(), QString::fromLatin1(row.parameter), help);
    }
    m_helpDisplay.setHelpLabel(ui->helpText);
    m_helpDisplay.install(this);
}

bool DialogOAL3564::eventFilter(QObject* watched, QEvent* event)
{
    // The help display only watches: its result is not used, and the base class decides whether
    // the event is consumed.
    m_helpDisplay.filter(watched, event);
    return SorvexPluginWidget::eventFilter(watched, event);
}

QString DialogOAL3564::parameterDescription()
{
    // The table holds degree signs, which take more than one byte in UTF-8; reading it as Latin-1
    // would garble the units.
    return QString::fromUtf8(kParameterDescription);
}

void DialogOAL3564::reloadParameters()
{
    NivoraQt::SensorInstance* instance = sensor();
    if (!instance)
        return;
    DriverCall::run([&]() {
        return instance->sendCommandSetParameters(QStringLiteral("Automatic_Setup"),
                                                  QVariantMap{{QStringLiteral("CP_AutomaticMode"), 1}});
    });
    const ConfigDescription rows = updateConfigDescription(instance, nullptr);
    // An empty description leaves the controls and m_parametersLoaded as they are. If the first
    // load fails, edits therefore stay unwritten.
    if (rows.isEmpty())
        return;
    // Forgets the width of the previous load, so a description without that row can't move the end
    // angle.
    m_measureRange.reset();
    for (const ConfigDescriptionEntry& row : rows)
        SetDialogParamValue(row.name(), row.field(7), row.field(4), row.field(5));
    // The width row comes before the start row: the end angle is set once
    // both are known, so it never adds the width to a stale start.
    if (m_measureRange) {
        const QSignalBlocker blocker(ui->messbereichSpin);
        // With a start of -90 and a width of 180 the end becomes 90. The result is recorded as the
        // shown value just below, because the one recorded while the rows were read may rest on
        // the old start.
        ui->messbereichSpin->setValue(ui->offsetSpin->value() + *m_measureRange);
        m_parameters.keepShown(ui->messbereichSpin);
    }
    // From here on OnLeaveWidget lets edits through to the sensor.
    m_parametersLoaded = true;
    // The shown values changed with their signals blocked.
    updateAnalogOutput();
}

void DialogOAL3564::SetDialogParamValue(const QString& name, const QString& value, const QString& minimum,
                                        const QString& maximum)
{
    // Rows such as alpha_korr or Trigger-Type have no control here. The lookup then gives null,
    // and the function ends before showValue.
    const SettingsKit::ParameterRow* row = m_parameters.rowOfKey(SettingsKit::ParameterKey::byName(name));
    QWidget* control = row ? row->widget.data() : nullptr;
    double number = 0.0;
    double low = 0.0;
    double high = 0.0;
    const bool hasValue = parseNumber(value, &number);
    const bool hasRange = parseNumber(minimum, &low) && parseNumber(maximum, &high);

    if (name == kMeasureOffset) {
        if (hasValue)
            m_measureOffset = number;
    } else if (name == kTeachInAngle && hasRange) {
        // poll folds the live angle into these limits, so they are kept apart from any control.
        m_teachInMin = low;
        m_teachInMax = high;
        ui->messbereichSpin->setToolTip(rangeTip(name, m_measureOffset, m_teachInMax));
    }
    if (!control)
        return;
    showValue(control, name, value, minimum, maximum);
    // What the sensor holds: a refused edit returns to it, and an edit that
    // finishes again without a change writes nothing.
    m_parameters.keepShown(control);
}

void DialogOAL3564::showValue(QWidget* control, const QString& name, const QString& value, const QString& minimum,
                              const QString& maximum)
{
    double number = 0.0;
    double low = 0.0;
    double high = 0.0;
    const bool hasValue = parseNumber(value, &number);
    const bool hasRange = parseNumber(minimum, &low) && parseNumber(maximum, &high);
    // A shown value never goes back to the sensor.
    const QSignalBlocker blocker(control);
    if (auto* box = qobject_cast<QDoubleSpinBox*>(control)) {
        if (box == ui->offsetSpin) {
            // The range goes first because a spin box clamps what it is given: with an old maximum
            // of 4, a value of 50 would end up as 4.
            if (hasRange)
                box->setRange(low, high);
            if (!hasValue)
                return;
            box->setValue(number);
            // Raising the minimum above the shown end moves that box's value too, and its signal
            // would run updateAnalogOutput in the middle of loading.
            const QSignalBlocker rangeBlocker(ui->messbereichSpin);
            // The end can't lie below the start, which keeps the width from turning negative.
            ui->messbereichSpin->setMinimum(number);
            ui->messbereichSpin->setToolTip(rangeTip(name, number, m_teachInMax));
        } else if (box == ui->messbereichSpin) {
            if (hasValue) {
                // A provisional end, as the start box may still show its former value. The bare
                // width is kept beside it so that reloadParameters can work out the end again
                // after the last row.
                box->setValue(ui->offsetSpin->value() + number);
                m_measureRange = number;
            }
        } else if (box == ui->ausVerzogerAnBox || box == ui->ausVerzogerAusBox) {
            // Limits, step and value are all converted from sensor steps to milliseconds: if the
            // factor were 0.5, limits of 0 to 65535 would become 0 to 32767.5 and a value of 10
            // would show as 5.
            if (hasRange)
                box->setRange(m_delayFactor * low, m_delayFactor * high);
            // One click on an arrow moves by exactly one sensor step, so it lands on a delay the
            // sensor can hold.
            box->setSingleStep(m_delayFactor);
            if (hasValue)
                box->setValue(m_delayFactor * number);
            box->setToolTip(rangeTip(name, box->minimum(), box->maximum()));
        } else {
            if (hasRange)
                box->setRange(low, high);
            if (hasValue)
                box->setValue(number);
            if (hasRange)
                box->setToolTip(rangeTip(name, low, high));
        }
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        int index = 0;
        // Text that isn't a whole number leaves the selection alone instead of jumping to the
        // first entry.
        if (!parseIndex(value, &index))
            return;
        // The sensor's values aren't list positions here: 16 selects entry 0, and any other number
        // selects entry 1.
        if (combo == ui->ausgangFilterCombo)
            combo->setCurrentIndex(index == kLowPassSignal.toInt() ? 0 : 1);
        else
            combo->setCurrentIndex(index);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        if (hasValue)
            label->setText(QString::number(number, 'f', 3));
    }
}

// Finished edits of spin boxes and index changes of combo boxes both end here. Until the first
// load the controls hold only the form's defaults, which must not overwrite the sensor's settings.
void DialogOAL3564::OnLeaveWidget(QWidget* widget)
{
    // A box reports its editing finished on Enter and again when the focus
    // leaves it: only a value that differs from the sensor's is written.
    if (m_parametersLoaded && !m_parameters.showsKept(widget))
        m_parameters.commit(widget);
}

void DialogOAL3564::OnPushButton(QPushButton* button)
{
    QString name;
    QString value;
    if (button == ui->takeAsGrundwinkel) {
        name = kTeachInAngle;
        // Teaches the angle that poll stored last, already folded into the teach limits, rather
        // than taking a new reading.
        value = general(m_currentRawValue);
    } else if (button == ui->werkseinstellungenButton) {
        StatusBar::instance()->setStatusText(QStringLiteral("Resetting Firmware..."), LogInfo, false, 5000);
        name = kFactoryDefault;
        value = QStringLiteral("1");
    }
    if (name.isEmpty() || value.isEmpty())
        return;
    m_parameters.exchange().write(SettingsKit::ParameterKey::byName(name), general(value.toDouble()), value);
    // The values are read back only after this pause, so the reload doesn't follow directly on the
    // write.
    DriverCall::pause(kTeachPauseMs);
    reloadParameters();
    // The reload above may still show values from before the reset, so this step waits for the
    // sensor's flag and then loads the page once more.
    if (button == ui->werkseinstellungenButton)
        resetToFactoryDefaults();
}

void DialogOAL3564::resetToFactoryDefaults()
{
    // The sensor clears the flag once it has restored its defaults.
    QString flag;
    bool restored = false;
    // Each round pauses before it reads, and the loop ends at the first good reading that isn't
    // "1".
    for (int poll = 0; poll < kResetPolls && !restored; ++poll) {
        DriverCall::pause(kResetPollMs);
        const bool read = m_parameters.exchange().read(SettingsKit::ParameterKey::byName(kFactoryDefault), &flag) == 0;
        qCInfo(lcConfiguration) << "Got param " << flag;
        // A failed read must not count: the flag starts empty, which also differs from "1" and
        // would otherwise report success at once.
        restored = read && flag != QLatin1String("1");
    }
    if (restored)
        StatusBar::instance()->setStatusText(tr("$SuccessReset$"), LogInfo, true, 5000);
    else
        StatusBar::instance()->setStatusText(tr("$FailedReset$"), LogError, false, 5000);
    // The reset may have removed the page's description.
    updateConfigDescription(sensor(), nullptr);
    reloadParameters();
}

void DialogOAL3564::updateAnalogOutput()
{
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui->groupFilterConfig, ui->ausgangFilterLabel, ui->ausgangFilterCombo})
        w->setVisible(m_isDynamicVariant);
    int mode = ui->ausgangModeBox->currentIndex();
    // Mode 3 is the switching output, the only one for which the thresholds and delays can be
    // edited.
    ui->ausSchaltausgang->setEnabled(mode == 3);
    const double start = ui->offsetSpin->value();
    const double end = ui->messbereichSpin->value();
    // Modes 0 and 3 have no angle range to set, so the start and end controls are disabled for
    // them.
    const bool analog = mode != 0 && mode != 3;
    for (QWidget* w : std::initializer_list<QWidget*>{ui->offsetLabel, ui->offsetSpin, ui->messbereichLabel,
                                                      ui->messbereichSpin, ui->label, ui->label_Empfindlichkeit,
                                                      ui->label_AusgangStart, ui->label_AusgangEnde})
        w->setEnabled(analog);
    // While mode 0 or 3 is selected the disabled texts keep the scale of the last analog mode, so
    // they still follow a change of start or end.
    if (analog)
        m_lastAnalogMode = mode;
    else
        mode = m_lastAnalogMode;
    QString sensitivity;
    QString lower;
    QString upper;
    if (mode == 1) {
        // The current runs from 4 to 20 mA, a span of 16: from -90 to 90 degrees that is 16 / 180
        // = 0.089 mA per degree.
        sensitivity = tr("Empfindlichkeit: %1 mA/Grad").arg(QString::number(16.0 / (end - start), 'f', 3));
        lower = tr("4mA = %1 Grad").arg(general(start));
        upper = tr("20mA = %1 Grad").arg(general(end));
    } else if (mode == 2) {
        // The voltage runs from 0.5 to 4.5 V, a span of 4: over 180 degrees that is 0.022 V per
        // degree.
        sensitivity = tr("Empfindlichkeit: %1 V/Grad").arg(QString::number(4.0 / (end - start), 'f', 3));
        lower = tr("0.5V = %1 Grad").arg(general(start));
        upper = tr("4.5V = %1 Grad").arg(general(end));
    } else {
        // Without a known analog mode there is no scale to describe, and the labels keep their
        // texts.
        return;
    }
    ui->label_Empfindlichkeit->setText(sensitivity);
    ui->label_AusgangStart->setText(lower);
    ui->label_AusgangEnde->setText(upper);
}

double DialogOAL3564::wrapIntoRange(double angle, double minimum, double maximum)
{
    const double span = maximum - minimum;
    // Written as a negated comparison so that a NaN span is caught as well. An empty or reversed
    // range returns the angle unchanged, and fmod never gets a zero divisor.
    if (!(span > 0.0) || !std::isfinite(angle) || !std::isfinite(span))
        return angle;
    if (angle > maximum) {
        // In the range -180 to 180, an angle of 190 is 10 over and becomes 180 - 360 + 10 = -170.
        const double over = std::fmod(angle - maximum, span);
        // An angle whole spans above the maximum stays on that edge: 540 gives 180, not -180.
        return over == 0.0 ? maximum : maximum - span + over;
    }
    if (angle < minimum) {
        // The mirror image: -190 is 10 under and becomes -180 + 360 - 10 = 170, while -540 stays
        // on the edge at -180.
        const double under = std::fmod(minimum - angle, span);
        return under == 0.0 ? minimum : minimum + span - under;
    }
    return angle;
}

void DialogOAL3564::poll()
{
    NivoraQt::SensorInstance* instance = sensor();
    if (!instance)
        return;
    QVector<double> values;
    QString angle;
    // Starts as a failure, so the angle counts as read only if the call below says so.
    int angleResult = -1;
    // The driver work is bundled in one call that fills local variables; the labels are touched
    // only after it, on the GUI side.
    DriverCall::run([&]() {
        // The measurement and the angle are independent: if the command fails or no data is
        // waiting, the angle is still read and messwertScaled keeps its last text.
        if (instance->sensorCommand(QStringLiteral("Get_Measure")) == 0) {
            int available = 0;
            instance->dataAvail(&available);
            double timeStamp = 0.0;
            if (available > 0)
                instance->transferData(&values, &timeStamp);
        }
        // Off the GUI thread the exchange calls the driver directly.
        angleResult = m_parameters.exchange().read(SettingsKit::ParameterKey::byName(kAlphaKorr), &angle);
    });
    if (!values.isEmpty())
        ui->messwertScaled->setText(QStringLiteral("%1").arg(values.first(), 0, 'f', 3));
    if (angleResult != 0) {
        // The sensor lacks the page's description (which defines the angle).
        updateConfigDescription(instance, nullptr);
        // The restored description serves the next tick; until then the last good angle stays
        // valid for teaching.
        return;
    }
    double raw = 0.0;
    if (!parseNumber(angle, &raw))
        return;
    // The raw angle may lie outside what the teach parameter accepts, so it is folded into those
    // limits before it is shown or taught.
    m_currentRawValue = wrapIntoRange(raw, m_teachInMin, m_teachInMax);
    ui->messwertValue->setText(QString::number(m_currentRawValue, 'f', 3));
    qCInfo(lcConfiguration) << "SA_Value = " << angle << ", m_currentRawValue = " << m_currentRawValue;
}

void DialogOAL3564::resume()
{
    if (m_sensor) {
        // poll fetches measurements from the instance itself, so a running stream is stopped
        // before the timer starts.
        if (auto* stream = m_sensor->getService<SignalOutputStream>())
            stream->stopDAQ();
    }
    m_pollTimer->start();
    reloadParameters();
}

void DialogOAL3564::suspend()
{
    // Only the timer stops. The shown values stay in the controls, and resume reads them afresh.
    m_pollTimer->stop();
}

void DialogOAL3564::doReset()
{
    // Shares the path of the button, whose group stays hidden, so both ways of resetting wait and
    // report alike.
    OnPushButton(ui->werkseinstellungenButton);
}

void DialogOAL3564::retranslate()
{
    setupWidgetHelp();
    // Setting an index would otherwise reach OnLeaveWidget and could write to the sensor on a mere
    // change of language.
    const QSignalBlocker modeBlocker(ui->ausgangModeBox);
    const QSignalBlocker filterBlocker(ui->ausgangFilterCombo);
    // The selections are saved before the form's texts are set again and put back afterwards, so
    // the new language can't alter them.
    const int mode = ui->ausgangModeBox->currentIndex();
    const int filter = ui->ausgangFilterCombo->currentIndex();
    ui->retranslateUi(this);
    ui->ausgangModeBox->setCurrentIndex(mode);
    ui->ausgangFilterCombo->setCurrentIndex(filter);
    // The sensitivity and limit texts are computed, not taken from the form, so they have to be
    // built again in the new language.
    updateAnalogOutput();
}
