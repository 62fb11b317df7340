// The KH168x page's parameter exchange (read, show, cache, write on leave,
// dependants), its field linearization and its transmission type.
#include "Dialogs/KH168x/DialogKH168x.h"
#include "Dialogs/KH168x/DialogKH168xCommon.h"
#include "Dialogs/KH168x/DialogKH168xParameters.h"
#include "Dialogs/KH168x/DialogKH168xPrivate.h"

#include "Dialogs/KH168x/FractionalSlider.h"
#include "ui_DialogKH168x.h"

#include "General/ManagedSensorInstance.h"
#include "General/SensorViaQJ4618.h"

#include "Lumbrin/xjqtlinearizationplot.h"

#include "NivoraQt/SensorInstance.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include <cmath>

namespace {

// Parses with the C locale, so a decimal point is read alike whatever the display language. Text
// that is no number leaves the target untouched; storeParameterValue relies on this to keep the
// last good cached value.
bool toDouble(const QString& text, double* value)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    if (ok)
        *value = v;
    return ok;
}

// Accepts base 10 only and leaves the target untouched on failure. A byte text such as "0x02 0x00"
// or a fraction such as "2.5" is refused, not cut down to a leading number.
bool toInt(const QString& text, int* value)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (ok)
        *value = v;
    return ok;
}

}  // namespace

using kh168x::durationFactor;
using kh168x::general6;
using kh168x::WaitCursor;
using namespace kh168x;

// --- reading ---------------------------------------------------------------------

void DialogKH168x::UpdateDialogValues()
{
    NivoraQt::SensorInstance* instanceSensor = d->sensor();
    if (!instanceSensor)
        return;
    const ConfigDescription entries = updateConfigDescription(instanceSensor, d->m_qj4618.data());
    // Without entries the loaded flag is not set here. On a page that has loaded nothing yet,
    // OnLeaveWidget therefore goes on refusing to write.
    if (entries.isEmpty())
        return;
    // The cache is filled before the widget is shown because showValue reads cached members as
    // well as the value passed in. The cutoff slider, for example, needs the cached lowest index
    // to work out its position.
    for (const ConfigDescriptionEntry& entry : entries) {
        storeParameterValue(entry.field(0), entry.field(7), entry.field(4), entry.field(5), MapContainerList::Read);
        SetDialogParamValue(entry.field(0), entry.field(7), MapContainerList::Read, entry.field(4), entry.field(5),
                            entry.field(2));
    }
    // From here on leaving a widget may write. Earlier, the widgets could still hold form
    // defaults, which must not reach the sensor.
    d->m_valuesLoaded = true;
    // The limits arrive in percent; they are shown as distances, also when
    // the values come late through the QJ4618 reader.
    updateLimitSpinBoxes();
}

// Reads one parameter from the sensor into the cache and then the widget. A failed read changes
// neither. No bounds come with a single read, so empty texts are passed on and the bounds of the
// last full update stay in force.
void DialogKH168x::readConfigParameter(int id, MapContainerList::Direction direction)
{
    QString value;
    if (d->m_rows.exchange().read(SettingsKit::ParameterKey::byId(id), &value) != 0)
        return;
    const QString idText = QString::number(id);
    storeParameterValue(idText, value, QString(), QString(), direction);
    SetDialogParamValue(idText, value, direction, QString(), QString(), QString());
    // The three limits are kept in percent but shown as distances, and the detector type decides
    // whether the range start is added. A change to one of these four therefore means converting
    // the limit boxes again.
    if (id == ThresholdA || id == ThresholdB || id == Hysteresis || id == DetectorType)
        updateLimitSpinBoxes();
}

// Updates the cache and touches no widget. Numeric members keep their old content when a text does
// not parse, while the members held as text take the new value as it is.
void DialogKH168x::storeParameterValue(const QString& id, const QString& value, const QString& minimum,
                                       const QString& maximum, int direction)
{
    const auto real = [](const QString& text, double* member) { toDouble(text, member); };
    const auto i = [](const QString& text, int* member) { toInt(text, member); };
    // Bounds count only as a pair. With one of them missing, the parameters that test this flag
    // keep both cached bounds, so that a range never mixes an old end with a new one.
    const bool bounds = !minimum.isEmpty() && !maximum.isEmpty();
    const auto percent = [&](double* v, double* lo, double* hi) {
        real(value, v);
        if (bounds) {
            real(minimum, lo);
            real(maximum, hi);
        }
    };
    const auto texts = [&](QString* v, QString* lo, QString* hi) {
        *v = value;
        if (bounds) {
            *lo = minimum;
            *hi = maximum;
        }
    };
    switch (id.toInt()) {
    case RangeStart:
        real(value, &d->m_measuringRangeStart);
        break;
    case RangeSpan:
        real(value, &d->m_measuringRangeSpan);
        break;
    // The type chosen for a new linearization is cached only on its way back from a write. The
    // full update passes Read, so it cannot replace the type chosen during editing.
    case FieldLinTypeWrite:
        if (direction == MapContainerList::Write)
            i(value, &d->m_fieldLinearizationTypeWritten);
        break;
    case ThresholdA:
        percent(&d->m_thresholdAPercent, &d->m_thresholdAPercentMin, &d->m_thresholdAPercentMax);
        break;
    case ThresholdB:
        percent(&d->m_thresholdBPercent, &d->m_thresholdBPercentMin, &d->m_thresholdBPercentMax);
        break;
    case Hysteresis:
        percent(&d->m_hysteresisPercent, &d->m_hysteresisPercentMin, &d->m_hysteresisPercentMax);
        break;
    case FieldLinActive:
        i(value, &d->m_fieldLinearizationEnabled);
        break;
    case FieldLinType:
        i(value, &d->m_fieldLinearizationType);
        break;
    case DetectorType:
        i(value, &d->m_detectorType);
        break;
    case LimitType:
        i(value, &d->m_limitType);
        break;
    // Only the bounds of this parameter are cached; its value is ignored. A single read passes
    // empty bounds, which do not parse and so leave the old ones standing.
    case CutoffSelector:
        i(minimum, &d->m_cutoffSelectorMin);
        i(maximum, &d->m_cutoffSelectorMax);
        break;
    // The lowest index is taken even without an upper bound, because the slider counts from 0 and
    // needs just this offset.
    case CutoffIndex:
        i(value, &d->m_cutoffIndex);
        if (!minimum.isEmpty())
            i(minimum, &d->m_cutoffIndexMin);
        break;
    case DataOutputMode:
        i(value, &d->m_dataOutputMode);
        break;
    case RateFactor:
        i(value, &d->m_rateFactor);
        if (bounds) {
            i(minimum, &d->m_rateFactorMin);
            i(maximum, &d->m_rateFactorMax);
        }
        break;
    case BlockAveragingCount:
        i(value, &d->m_blockAveragingCount);
        i(minimum, &d->m_blockAveragingMin);
        i(maximum, &d->m_blockAveragingMax);
        break;
    case ValuesPerPacket:
        i(value, &d->m_valuesPerPacket);
        break;
    case OutputType:
        i(value, &d->m_outputType);
        break;
    case AnalogStartDefault:
        real(value, &d->m_analogOutputStartDefault);
        break;
    case AnalogEndDefault:
        real(value, &d->m_analogOutputEndDefault);
        break;
    case AnalogStart:
        real(value, &d->m_analogOutputStart);
        break;
    case AnalogEnd:
        real(value, &d->m_analogOutputEnd);
        break;
    case NominalRangeStart:
        real(value, &d->m_nominalRangeStart);
        break;
    case NominalRangeSpan:
        real(value, &d->m_nominalRangeSpan);
        break;
    case DigitalRate:
        real(value, &d->m_measuringRate);
        break;
    case Dynamic:
        percent(&d->m_dynamicValue, &d->m_dynamicMin, &d->m_dynamicMax);
        break;
    // The three durations are cached as the received text in seconds. onDurationUnitChanged can
    // then show them in another unit without asking the sensor and without the rounding of a spin
    // box.
    case PeakToPeakWindow:
        texts(&d->m_peakToPeakText, &d->m_peakToPeakMinText, &d->m_peakToPeakMaxText);
        break;
    case DelayTime:
        texts(&d->m_delayTimeText, &d->m_delayTimeMinText, &d->m_delayTimeMaxText);
        break;
    case HoldTime:
        texts(&d->m_holdTimeText, &d->m_holdTimeMinText, &d->m_holdTimeMaxText);
        break;
    // Kept as text because the value arrives as a byte text, which toInt would refuse.
    case BlockAveraging:
        d->m_blockAveragingEnabledText = value;
        break;
    default:
        break;
    }
}

void DialogKH168x::SetDialogParamValue(const QString& id, const QString& value, MapContainerList::Direction direction,
                                       const QString& minimum, const QString& maximum, const QString& unit)
{
    const SettingsKit::ParameterRow* row = d->rowFor(id, direction);
    d->showValue(row ? row->widget.data() : nullptr, id, value, minimum, maximum, unit);
}

// Picks the conversion by the widget's class first and by the identifier second. Signals are
// mostly blocked while a widget is set, so that a value from the sensor does not pass for a user's
// edit. The widget may be null when the table has no matching row; control then reaches the
// warning at the end.
void DialogKH168x::Private::showValue(QWidget* widget, const QString& id, const QString& value, const QString& minimum,
                                      const QString& maximum, const QString& unit)
{
    const int n = id.toInt();
    if (auto* box = qobject_cast<QDoubleSpinBox*>(widget)) {
        double v = 0.0, lo = 0.0, hi = 0.0;
        const bool hasLo = toDouble(minimum, &lo), hasHi = toDouble(maximum, &hi);
        // An empty bound is allowed and leaves the box's range alone. A bound or value that is
        // present but unreadable drops the whole update, so the box keeps a consistent value and
        // range.
        if (!toDouble(value, &v) || (!hasLo && !minimum.isEmpty()) || (!hasHi && !maximum.isEmpty()))
            return;
        const QSignalBlocker blocker(box);
        double factor = 1.0;
        // Durations arrive in seconds and are scaled to the unit chosen beside the box: 0.25 with
        // ms selected shows 250, with min selected 0.25 / 60. Value and bounds take the same
        // factor. An index without a unit shows plain seconds.
        if (QComboBox* unitBox = m_durationUnitCombos.value(box)) {
            if (!durationFactor(unitBox->currentIndex(), true, &factor))
                factor = 1.0;
        }
        // The range is set before the value, because setValue clamps to the range in force and
        // would cut a new value to the old limits.
        if (hasLo && hasHi) {
            box->setMinimum(lo * factor);
            box->setMaximum(hi * factor);
        }
        box->setValue(v * factor);
        if (!unit.isEmpty() && (n == AnalogStart || n == AnalogEnd)) {
            m_ui->xjqtLinearizationPlot->setUnitYAxis(unit);
            box->setSuffix(unit);
        }
        q->setValueRangeToolTip(box, box->minimum(), box->maximum());
        return;
    }
    if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
        int v = 0, lo = 0, hi = 0;
        const bool hasLo = toInt(minimum, &lo), hasHi = toInt(maximum, &hi);
        if (!toInt(value, &v) || (!hasLo && !minimum.isEmpty()) || (!hasHi && !maximum.isEmpty()))
            return;
        // Blocked for the range alone: narrowing it can clamp the old value and signal a change to
        // a number that is about to be replaced anyway.
        if (hasLo && hasHi) {
            const QSignalBlocker blocker(spin);
            spin->setMinimum(lo);
            spin->setMaximum(hi);
        }
        // Not blocked: a changed value marks the box, so leaving it later
        // writes the value back.
        const bool wasBlocked = spin->blockSignals(false);
        spin->setValue(v);
        spin->blockSignals(wasBlocked);
        spin->setToolTip(DialogKH168x::tr("Value range: [%1..%2]").arg(spin->minimum()).arg(spin->maximum()));
        // The slider shows the same count as this box, and its fractional value supplies the rate
        // in Hz. Both are brought along here because the count's row names just one widget.
        if (n == BlockAveragingCount) {
            m_analogRateSlider->setValue(v);
            m_ui->labelAnalogMeasRate->setText(q->locale().toString(m_analogRateSlider->fractionalValue(), 'f', 0) +
                                               QStringLiteral(" Hz"));
        }
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        int v = 0;
        if (!toInt(value, &v))
            return;
        // The type combo shows 50036 read and 50035 read back after its write.
        if (n == FieldLinType || n == FieldLinTypeWrite) {
            applyFieldLinearizationType(v);
            // The written type is what the user chose, the other one what the sensor has stored.
            // If they agree, the stored points are read. If they differ, say 2 stored and 3
            // chosen, the stored points do not fit and evenly spread defaults are offered.
            if (n == FieldLinTypeWrite) {
                if (m_fieldLinearizationType == m_fieldLinearizationTypeWritten)
                    readFieldLinearizationPoints();
                else
                    q->setDefaultPointValues(0);
            }
        } else if (n == LimitType) {
            applyLimitTypeRules(v);
        } else if (n == OutputType) {
            updateOutputTypeImage(v);
        }
        const QSignalBlocker blocker(combo);
        combo->setCurrentIndex(v);
        return;
    }
    if (auto* check = qobject_cast<QCheckBox*>(widget)) {
        bool checked = false;
        // Averaging counts as switched on for exactly this text; another text, also an empty one,
        // unchecks the box. The slider then drops to 1 while the count stays cached: with a count
        // of 8 it shows 8 when on and 1 when off.
        if (n == BlockAveraging) {
            checked = value == QLatin1String("0x02 0x00");
            m_ui->spinBoxBlockBasedAveraging->setEnabled(checked);
            m_ui->labelBlockBasedAveraging->setEnabled(checked);
            m_analogRateSlider->setEnabled(checked);
            const QSignalBlocker sliderBlocker(m_analogRateSlider);
            m_analogRateSlider->setValue(checked ? m_blockAveragingCount : 1);
        } else {
            int v = 0;
            if (!toInt(value, &v))
                return;
            checked = v != 0;
        }
        const QSignalBlocker blocker(check);
        check->setChecked(checked);
        return;
    }
    auto* push = qobject_cast<QPushButton*>(widget);
    // Several radio buttons share one parameter, so the value and not the row's widget decides
    // which button becomes checked.
    if (qobject_cast<QRadioButton*>(widget) || (push && push->isCheckable())) {
        int v = 0;
        if (n == DataOutputMode && toInt(value, &v)) {
            q->applyTransmissionType(value);
            return;
        }
        if (n == DetectorType) {
            // A text that is no number disables the dependent widgets too.
            if (!toInt(value, &v))
                v = 0;
            // For a type outside 1 to 3 no radio button fits; the code then runs on to the warning
            // at the end.
            if (applyDetectorType(v))
                return;
        }
        if (n == FieldLinActive && push && toInt(value, &v)) {
            // The activation button shows the stored state and its text.
            const QSignalBlocker blocker(push);
            push->setChecked(v != 0);
            updateActivateButtonText();
            return;
        }
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        // A calculation result is shown only while the user is editing. Outside editing it is
        // dropped without a warning, since the status texts belong to a calculation the user
        // started.
        if (n == FieldLinResult) {
            int v = 0;
            if (m_fieldLinearizationActive && toInt(value, &v))
                showFieldLinearizationResult(v);
        } else {
            label->setText(value);
        }
        return;
    } else if (auto* slider = qobject_cast<QSlider*>(widget)) {
        int v = 0;
        if (!toInt(value, &v))
            return;
        // The slider and the list of frequency texts both start at 0, the sensor's index at its
        // cached minimum. With a minimum of 1, index 3 gives position 2 and the third text. A
        // position outside the list leaves the label unchanged.
        if (n == CutoffIndex) {
            const QSignalBlocker blocker(slider);
            const int position = v - m_cutoffIndexMin;
            slider->setValue(position);
            if (position >= 0 && position < m_cutoffFrequencyTexts.size())
                m_ui->labelCurrentCutoffFrequency->setText(m_cutoffFrequencyTexts.at(position));
        }
        return;
    }
    // Reached for a missing row, for a widget class not handled above and for a radio or push
    // button whose value matched no case.
    qCWarning(lcConfiguration).noquote() << QStringLiteral("Found no ui element for parameter ") + id;
}

// Maps type 1 to absolute value, 2 to peak-to-peak and 3 to dynamic. False means that no button
// fits; the checked button then stays as it was.
bool DialogKH168x::Private::applyDetectorType(int type)
{
    QRadioButton* radios[] = {m_ui->radioButtonAbsoluteValue, m_ui->radioButtonPeakToPeak, m_ui->radioButtonDynamic};
    QWidget* peakToPeak[] = {m_ui->doubleSpinBoxPeakToPeak, m_ui->comboBoxPeakToPeakUnit, m_ui->labelPeakToPeakUnit};
    QWidget* dynamic[] = {m_ui->doubleSpinBoxDynamic, m_ui->labelDynamicUnit};
    // Done before the range check, so an unknown type still disables the inputs of both detectors.
    for (QWidget* widget : peakToPeak)
        widget->setEnabled(type == 2);
    for (QWidget* widget : dynamic)
        widget->setEnabled(type == 3);
    if (type < 1 || type > 3)
        return false;
    const QSignalBlocker blocker(radios[type - 1]);
    radios[type - 1]->setChecked(true);
    return true;
}

// Zero ends editing and makes the new points the stored ones. Another result is a set of error
// bits and leaves edit mode on, so the user can correct the points and calculate again.
void DialogKH168x::Private::showFieldLinearizationResult(int result)
{
    if (result == 0) {
        m_ui->labelStatusSuccessText->setText(DialogKH168x::tr("Success!"));
        showPointSetMarks(true, 0);
        m_ui->pushButtonCalculate->setEnabled(false);
        {
            const QSignalBlocker blocker(m_ui->pushButtonCreateEditFieldLinearization);
            m_ui->pushButtonCreateEditFieldLinearization->setChecked(false);
        }
        m_ui->pushButtonActivateFieldLinearization->setEnabled(true);
        m_reactivateAfterEdit = false;
        setPointWidgetsEnabled(false);
        // Cleared before applyFieldLinearizationType runs, which derives the activation button and
        // the Create, Edit or Cancel text from it. Set later, the page would still offer Cancel.
        m_fieldLinearizationActive = false;
        applyFieldLinearizationType(m_fieldLinearizationType);
        updateCalculateButton();
        // The calculated points become the baseline to which a later cancelled edit returns.
        m_savedPointValues = m_pointValues;
    } else {
        static const char* const lines[] = {
            QT_TR_NOOP("- Identical distance values!"),
            QT_TR_NOOP("- Internal distance values non-monotonous!"),
            QT_TR_NOOP("- Internal distance values in limitation!"),
            QT_TR_NOOP("- Invalid value (NaN)!"),
            QT_TR_NOOP("- Invalid type in FieldLinTypeWr (ParamID 50035)!"),
            QT_TR_NOOP("- Could not save due to active write\r\nprotection MemProtectUser (ParamID 50025)!"),
        };
        QString text = DialogKH168x::tr("Errors occurred:");
        // Each bit adds its own line, so several errors can show at once: 5 has bits 0 and 2 set
        // and lists identical distances and values in limitation. A result with higher bits alone
        // shows just the heading.
        for (int bit = 0; bit < 6; ++bit) {
            if (result & (1 << bit))
                text += QStringLiteral("\r\n") + DialogKH168x::tr(lines[bit]);
        }
        m_ui->labelStatusErrorText->setText(text);
    }
    m_ui->labelStatusSuccessText->setVisible(result == 0);
    m_ui->pushButtonFieldLinSuccessIcon->setVisible(result == 0);
    m_ui->labelStatusErrorText->setVisible(result != 0);
    m_ui->pushButtonFieldLinErrorIcon->setVisible(result != 0);
}

// Converts the cached percentages into distances. With a range start of 100, a span of 200 and a
// threshold of 25 percent, the box shows 25 / 100 * 200 + 100 = 150 for detector type 1 and 50 for
// the other types. The hysteresis is a width, so it gets no offset.
void DialogKH168x::updateLimitSpinBoxes()
{
    struct Limit {
        QDoubleSpinBox* box;
        double value, minimum, maximum;
        bool threshold;
    };
    const Limit limits[] = {
        {d->m_ui->doubleSpinBoxThresholdA, d->m_thresholdAPercent, d->m_thresholdAPercentMin, d->m_thresholdAPercentMax,
         true},
        {d->m_ui->doubleSpinBoxThresholdB, d->m_thresholdBPercent, d->m_thresholdBPercentMin, d->m_thresholdBPercentMax,
         true},
        {d->m_ui->doubleSpinBoxHysteresis, d->m_hysteresisPercent, d->m_hysteresisPercentMin, d->m_hysteresisPercentMax,
         false},
    };
    for (const Limit& limit : limits) {
        // A limit is left alone until its value, its bounds, the measuring range and the detector
        // type are known. The unknown marker is a huge negative number, and computing with it
        // would put nonsense into the box.
        if (limit.value == kUnknown || limit.minimum == kUnknown || limit.maximum == kUnknown ||
            d->m_measuringRangeSpan == kUnknown || d->m_measuringRangeStart == kUnknown || d->m_detectorType == 0)
            continue;
        const double offset = limit.threshold && d->m_detectorType == 1 ? d->m_measuringRangeStart : 0.0;
        const auto shown = [&](double percent) { return percent / 100.0 * d->m_measuringRangeSpan + offset; };
        const QSignalBlocker blocker(limit.box);
        limit.box->setMinimum(shown(limit.minimum));
        limit.box->setMaximum(shown(limit.maximum));
        limit.box->setValue(shown(limit.value));
        setValueRangeToolTip(limit.box, shown(limit.minimum), shown(limit.maximum));
    }
}

// Six significant digits, as in the values sent to the sensor: 1234567 appears as 1.23457e+06.
void DialogKH168x::setValueRangeToolTip(QDoubleSpinBox* box, double minimum, double maximum)
{
    box->setToolTip(tr("Value range: [%1..%2]").arg(general6(minimum), general6(maximum)));
}

void DialogKH168x::onDurationUnitChanged(int)
{
    // Only the box whose unit changed shows its duration again; the sensor is not written.
    const auto* unit = qobject_cast<QComboBox*>(sender());
    // The changed unit box is found through sender(), so a direct call without a signal does
    // nothing.
    if (!unit)
        return;
    const struct {
        QComboBox* unit;
        Parameter id;
        const QString *value, *minimum, *maximum;
    } durations[] = {
        {d->m_ui->comboBoxPeakToPeakUnit, PeakToPeakWindow, &d->m_peakToPeakText, &d->m_peakToPeakMinText,
         &d->m_peakToPeakMaxText},
        {d->m_ui->comboBoxDelayTimeUnit, DelayTime, &d->m_delayTimeText, &d->m_delayTimeMinText,
         &d->m_delayTimeMaxText},
        {d->m_ui->comboBoxHoldTimeUnit, HoldTime, &d->m_holdTimeText, &d->m_holdTimeMinText, &d->m_holdTimeMaxText},
    };
    for (const auto& duration : durations) {
        // An empty text means that no duration has been received yet, so there is nothing to
        // convert.
        if (duration.unit != unit || duration.value->isEmpty())
            continue;
        SetDialogParamValue(QString::number(duration.id), *duration.value, MapContainerList::Read, *duration.minimum,
                            *duration.maximum, QString());
    }
}

// --- writing ---------------------------------------------------------------------

void DialogKH168x::onUiElementValueChanged(QObject* sender)
{
    // Marks the widget as edited. OnLeaveWidget takes the mark away again, and repeated edits
    // before leaving lead to a single write.
    d->m_editedWidgets.insert(sender);
}

void DialogKH168x::OnLeaveWidget()
{
    OnLeaveWidget(sender());
}

// Builds the code from the checked button and the temperature box, the reverse of
// applyTransmissionType. High resolution gives 113 with temperature and 114 without, reduced
// single values 116 and 115. The package gives 112 whatever the box says. The text is empty when
// no button is checked.
QString DialogKH168x::Private::dataOutputCode()
{
    const bool temperature = m_ui->checkBoxTransmitTemperature->isChecked();
    QString code;
    if (m_ui->radioButtonSingleValueHighResolution->isChecked())
        code = temperature ? QStringLiteral("113") : QStringLiteral("114");
    else if (m_ui->radioButtonSingleValueDataReduced->isChecked())
        code = temperature ? QStringLiteral("116") : QStringLiteral("115");
    else if (m_ui->radioButtonPackageDataReduced->isChecked())
        code = QStringLiteral("112");
    // Asking for the code has a side effect: it marks the automatic setup as pending. Do not call
    // this merely to look at the current choice.
    if (!code.isEmpty())
        m_automaticSetupPending = true;
    return code;
}

// Writes the widget's parameter when the user leaves it. Widgets without a write row are ignored.
// For spin boxes the test for the edit mark also clears it, so leaving the box again without a
// change writes nothing.
void DialogKH168x::OnLeaveWidget(QObject* object)
{
    if (!d->m_valuesLoaded)
        return;
    // The rows are looked up by the slider itself, so the wrapper that sent the signal is swapped
    // for it first.
    if (auto* wrapper = qobject_cast<SliderWrapper*>(object))
        object = wrapper->slider();
    auto* widget = qobject_cast<QWidget*>(object);
    const SettingsKit::ParameterRow* row = d->writeRowOf(widget);
    if (!row)
        return;
    // A spin box writes only what the user changed.
    if ((qobject_cast<QDoubleSpinBox*>(widget) || qobject_cast<QSpinBox*>(widget)) &&
        !d->m_editedWidgets.remove(widget))
        return;
    const WaitCursor cursor;
    d->m_rows.commit(widget, row->key);
}

// The written parameter is read first because the refresh of the dependants decides by cached
// values, for instance by the detector type. The Write direction lets the cache take over the
// chosen linearization type.
void DialogKH168x::readBackAfterWrite(int id)
{
    readConfigParameter(id, MapContainerList::Write);
    refreshDependentParameters(id);
}

// The temperature flag has no code of its own; it selects between 113 and 114 or between 116 and
// 115. A change is therefore written through the row of the radio buttons. With the package, 112
// applies either way and just the displayed rates are renewed.
void DialogKH168x::onTemperatureFlagChanged()
{
    if (d->m_ui->radioButtonSingleValueHighResolution->isChecked() ||
        d->m_ui->radioButtonSingleValueDataReduced->isChecked())
        OnLeaveWidget(d->m_ui->radioButtonSingleValueDataReduced);
    else
        updateRates();
}

// Brings the page up to date after a write in three steps: a full refresh for the averaging and
// cutoff parameters, the dependants listed in the row, then whatever is computed from the cache.
// The last step must stay last, or it would work with old values.
void DialogKH168x::refreshDependentParameters(int id)
{
    if (id == FieldLinCalculate)
        d->m_quiet.write(key(Reload), QStringLiteral("1"));
    if (id == CutoffIndex || id == BlockAveragingCount || id == BlockAveraging)
        refreshAllValues();
    // Goes one level deep: readConfigParameter does not come back here, so two parameters that
    // name each other as dependants cause no endless loop.
    if (const SettingsKit::ParameterRow* row = d->m_rows.rowOfKey(key(Parameter(id)))) {
        for (const SettingsKit::ParameterKey& dependant : row->dependents)
            readConfigParameter(dependant.id(), MapContainerList::Read);
    }
    switch (id) {
    case FieldLinCalculate:
    case FieldLinActive:
        d->applyFieldLinearizationType(d->m_fieldLinearizationType);
        break;
    case DataOutputMode:
        updateRates();
        finishDiagnosis();
        d->recognizePreset();
        break;
    case DetectorType:
        d->runDetector();
        break;
    // The window feeds the detector only when the peak-to-peak type is chosen. With another type
    // the detector's result cannot change, so the simulation reruns just its time condition stage.
    // Dynamic is handled alike for type 3.
    case PeakToPeakWindow:
        if (d->m_detectorType == 2)
            d->runDetector();
        else
            runTimeConditionStage();
        break;
    case Dynamic:
        if (d->m_detectorType == 3)
            d->runDetector();
        else
            runTimeConditionStage();
        break;
    case LimitType:
    case ThresholdA:
    case ThresholdB:
    case Hysteresis:
        runLimitStage();
        break;
    default:
        runTimeConditionStage();
        break;
    }
}

void DialogKH168x::refreshAllValues()
{
    d->runAutomaticSetup();
    // With a reader, the values may arrive after this function has ended; the steps below then
    // work with the cache as it stands. UpdateDialogValues converts the limits itself for that
    // reason.
    if (d->m_qj4618)
        d->m_qj4618->updateAll();
    else
        UpdateDialogValues();
    finishDiagnosis();
    updateLimitSpinBoxes();
    updateRates();
    d->recognizePreset();
    loadTestData(d->m_protocolPath);
}

// The reset is a single write of 1 to one parameter. It neither clears the cache nor reads
// anything back.
void DialogKH168x::doReset()
{
    const WaitCursor cursor;
    // The reset logs its identifier and value as numbers, and also when
    // there is no sensor to send to.
    const auto log = [](const SettingsKit::ParameterKey& key, const QVariant& value, int result, const QString&) {
        qCInfo(lcConfiguration) << "sendCommand(Set_ConfigParameter, SP_ParameterName=" << key.id()
                                << ", SP_Value=" << value.toInt() << ")->" << result;
    };
    const SettingsKit::ParameterExchange reset([this]() { return d->sensor(); }, lcConfiguration(), log);
    const int result = reset.write(key(RangeSpanWrite), QStringLiteral("1"), 1);
    if (!reset.sensor())
        log(key(RangeSpanWrite), 1, result, QString());
}

// --- transmission type -----------------------------------------------------------

void DialogKH168x::applyTransmissionType(const QString& value)
{
    // A text that is no number changes nothing. A number without a case unchecks all three buttons
    // and checks none, after which dataOutputCode yields an empty text. For example, 116 checks
    // the reduced single value and the temperature box.
    int code = 0;
    if (!toInt(value, &code))
        return;
    QRadioButton* high = d->m_ui->radioButtonSingleValueHighResolution;
    QRadioButton* reduced = d->m_ui->radioButtonSingleValueDataReduced;
    QRadioButton* package = d->m_ui->radioButtonPackageDataReduced;
    QCheckBox* temperature = d->m_ui->checkBoxTransmitTemperature;
    // Exclusive radio buttons cannot all be unchecked one by one.
    for (QRadioButton* radio : {high, reduced, package}) {
        const QSignalBlocker blocker(radio);
        radio->setAutoExclusive(false);
        radio->setChecked(false);
        radio->setAutoExclusive(true);
    }
    {
        // The temperature box is blocked as well, so showing a received code does not look like a
        // click. Code 112 says nothing about the temperature and leaves the box as it was.
        const QSignalBlocker boxBlocker(temperature);
        const auto check = [](QRadioButton* radio) {
            const QSignalBlocker blocker(radio);
            radio->setChecked(true);
        };
        switch (code) {
        case 112:
            check(package);
            break;
        case 113:
        case 114:
            check(high);
            temperature->setChecked(code == 113);
            break;
        case 115:
        case 116:
            check(reduced);
            temperature->setChecked(code == 116);
            break;
        default:
            break;
        }
    }
    d->m_ui->pushButtonDiagnosis->setEnabled(!high->isChecked());
}

// --- field linearization ---------------------------------------------------------

int DialogKH168x::Private::pointOf(const QObject* widget) const
{
    // Points are numbered from 1 as on the sensor, which leaves 0 free to mean that the widget
    // belongs to no point. Callers subtract 1 for the arrays.
    for (int k = 0; k < 3; ++k) {
        if (m_pointButtons[k] == widget || m_pointSpinBoxes[k] == widget)
            return k + 1;
    }
    return 0;
}

// The argument is the type to display, which during editing can differ from the type stored in the
// sensor. The combo box and point rows follow the argument; the activation button and the Create
// or Edit text follow the stored type.
void DialogKH168x::Private::applyFieldLinearizationType(int type)
{
    QComboBox* combo = m_ui->comboBoxFieldLinearizationType;
    {
        const QSignalBlocker blocker(combo);
        combo->setCurrentIndex(type);
    }
    m_ui->pushButtonCalculate->setVisible(type > 0);
    struct Row {
        QWidget* widgets[4];
    };
    const Row rows[] = {
        {{m_ui->doubleSpinBoxPoint1, m_ui->labelPoint1, m_ui->pushButtonResetPoint1, m_ui->pushButtonPoint1}},
        {{m_ui->doubleSpinBoxPoint2, m_ui->labelPoint2, m_ui->pushButtonResetPoint2, m_ui->pushButtonPoint2}},
        {{m_ui->doubleSpinBoxPoint3, m_ui->labelPoint3, m_ui->pushButtonResetPoint3, m_ui->pushButtonPoint3}},
    };
    // Type and number of points are the same: type 2 shows rows 1 and 2 and hides row 3, type 0
    // hides them all.
    for (int k = 0; k < 3; ++k) {
        for (QWidget* w : rows[k].widgets)
            w->setVisible(type > k);
    }
    // Entry 0, the one without points, disappears from the list once a linearization is both
    // stored and displayed.
    if (auto* view = qobject_cast<QListView*>(combo->view()))
        view->setRowHidden(0, type > 0 && m_fieldLinearizationType > 0);
    // Activation needs a stored linearization and is barred during editing. The member named
    // Active here is the edit mode; whether the sensor applies the linearization is held in the
    // Enabled member.
    m_ui->pushButtonActivateFieldLinearization->setEnabled(m_fieldLinearizationType > 0 && !m_fieldLinearizationActive);
    updateCreateEditButtonText();
    {
        const QSignalBlocker blocker(m_ui->pushButtonActivateFieldLinearization);
        m_ui->pushButtonActivateFieldLinearization->setChecked(m_fieldLinearizationEnabled != 0);
    }
    updateActivateButtonText();
}

void DialogKH168x::Private::updateActivateButtonText()
{
    QPushButton* button = m_ui->pushButtonActivateFieldLinearization;
    button->setText(button->isChecked() ? DialogKH168x::tr("Active") : DialogKH168x::tr("Inactive"));
}

void DialogKH168x::Private::updateCreateEditButtonText()
{
    QString text;
    if (m_fieldLinearizationActive)
        text = DialogKH168x::tr("Cancel");
    else if (m_fieldLinearizationType < 1)
        text = DialogKH168x::tr("Create");
    else
        text = DialogKH168x::tr("Edit");
    m_ui->pushButtonCreateEditFieldLinearization->setText(text);
}

void DialogKH168x::Private::readFieldLinearizationPoints()
{
    const int type = m_fieldLinearizationType;
    if (type < 1) {
        updateCalculateButton();
        return;
    }
    m_pointValues.fill(0.0);
    m_savedPointValues.fill(0.0);
    m_pointMarkConfirmed.fill(false);
    // The type goes out before the points are selected. This write bypasses storeParameterValue,
    // so the member is set by hand; the marks and the Calculate button count their points by it.
    if (m_quiet.write(key(FieldLinTypeWrite), QString::number(type)) == 0) {
        m_fieldLinearizationTypeWritten = type;
        // The sensor offers one point at a time: its number is selected first, then its value is
        // read. Swapping the two would fetch the value of the point selected before.
        for (int k = 1; k <= type && k <= 3; ++k) {
            QString text;
            if (m_quiet.write(key(FieldLinPointSelect), QString::number(k)) != 0 ||
                m_quiet.read(key(FieldLinPoint), &text) != 0)
                return;
            double v = 0.0;
            if (toDouble(text, &v)) {
                // Rounded to three decimals, 12.34567 becoming 12.346. Current and saved value
                // receive the same number, so a later comparison finds a difference only after a
                // change.
                v = std::round(v * 1000.0) / 1000.0;
                m_pointValues[k - 1] = v;
                m_savedPointValues[k - 1] = v;
                showPointSetMarks(true, k);
            }
        }
    }
    for (int k = 0; k < 3; ++k) {
        const QSignalBlocker blocker(m_pointSpinBoxes[k]);
        m_pointSpinBoxes[k]->setValue(m_pointValues[k]);
    }
    updateCalculateButton();
}

void DialogKH168x::setFieldLinearizationPoint(QPushButton* button)
{
    if (!button)
        button = qobject_cast<QPushButton*>(sender());
    const int k = d->pointOf(button);
    if (k == 0)
        return;
    const WaitCursor cursor;
    const double v = d->m_pointSpinBoxes[k - 1]->value();
    // Takes two commands, first the value and then the number of the point it is meant for. If the
    // first fails, the second is not sent and no point is assigned.
    const bool ok = d->m_quiet.write(key(FieldLinPoint), QStringLiteral("%1").arg(v, 0, 'g', -1)) == 0 &&
                    d->m_quiet.write(key(FieldLinPointSet), QString::number(k)) == 0;
    if (ok) {
        // The accepted value becomes the reference for later edits. The mark is shown as
        // unconfirmed because the calculation has not yet taken the point over.
        d->m_pointValues[k - 1] = v;
        d->showPointSetMarks(false, k);
        d->updateCalculateButton();
    } else {
        // After a failed write the box returns to the last accepted value, so it does not show a
        // number the sensor refused.
        d->m_pointSpinBoxes[k - 1]->setValue(d->m_pointValues[k - 1]);
    }
}

// Enters or leaves the editing of the points. Leaving with restore takes back the changes made
// since the baseline was saved; without it, just the page's state is reset.
void DialogKH168x::setFieldLinearizationEditMode(bool edit, bool restore)
{
    QPushButton* activate = d->m_ui->pushButtonActivateFieldLinearization;
    if (edit) {
        // An applied linearization is switched off for the edit and remembered for a cancel. The
        // button is unchecked before OnLeaveWidget is called, since it is the button's new state
        // that should be written.
        if (d->m_fieldLinearizationEnabled != 0) {
            d->m_reactivateAfterEdit = true;
            activate->setChecked(false);
            OnLeaveWidget(activate);
        }
        activate->setEnabled(false);
    } else {
        if (restore) {
            if (d->m_reactivateAfterEdit) {
                activate->setChecked(true);
                OnLeaveWidget(activate);
                d->readFieldLinearizationPoints();
            }
            if (d->m_pointValues.size() == 3 && d->m_savedPointValues.size() == 3 && d->m_pointSpinBoxes.size() == 3) {
                d->hidePointSetMarks(0);
                for (int k = 1; k <= d->m_fieldLinearizationType && k <= 3; ++k) {
                    d->m_pointMarkConfirmed[k - 1] = false;
                    // Only points that differ from the baseline are sent again. The box is set
                    // first because setFieldLinearizationPoint takes its value from there.
                    if (d->m_pointValues[k - 1] != d->m_savedPointValues[k - 1]) {
                        d->m_pointSpinBoxes[k - 1]->setValue(d->m_savedPointValues[k - 1]);
                        setFieldLinearizationPoint(d->m_pointButtons[k - 1]);
                    }
                    d->showPointSetMarks(true, k);
                }
            }
        }
        d->resetFieldLinearizationStatus();
        {
            const QSignalBlocker blocker(d->m_ui->pushButtonCreateEditFieldLinearization);
            d->m_ui->pushButtonCreateEditFieldLinearization->setChecked(false);
        }
        activate->setEnabled(true);
        d->m_reactivateAfterEdit = false;
    }
    d->setPointWidgetsEnabled(edit);
    // Must come before the two calls below, which decide by this flag. applyFieldLinearizationType
    // also corrects the activation button enabled above, disabling it when no linearization is
    // stored.
    d->m_fieldLinearizationActive = edit;
    d->applyFieldLinearizationType(d->m_fieldLinearizationType);
    d->updateCalculateButton();
}

void DialogKH168x::abortFieldLinearization()
{
    setFieldLinearizationEditMode(false, true);
}

// Spreads the points evenly over the measuring range by the chosen type. With start 100, span 200
// and type 3 the points are 100, 200 and 300. A single point lies at the start, which also avoids
// dividing by n - 1 = 0.
double DialogKH168x::Private::defaultPointValue(int point) const
{
    const int n = m_fieldLinearizationTypeWritten;
    if (n <= 1)
        return m_measuringRangeStart;
    return m_measuringRangeStart + (point - 1) * m_measuringRangeSpan / (n - 1);
}

// A point from 1 to 3 resets that box alone; 0 resets every point of the chosen type and removes
// the marks. Nothing is sent here: the values count only after the user has set each point.
void DialogKH168x::setDefaultPointValues(int point)
{
    if (d->m_measuringRangeStart == kUnknown || d->m_measuringRangeSpan == kUnknown)
        return;
    if (point >= 1 && point <= 3) {
        d->m_pointSpinBoxes[point - 1]->setValue(d->defaultPointValue(point));
        return;
    }
    for (int k = 0; k < 3; ++k)
        d->m_pointMarkShown[k] = false;
    for (QPushButton* mark : d->m_pointSetMarks)
        mark->hide();
    d->updateCalculateButton();
    for (int k = 1; k <= d->m_fieldLinearizationTypeWritten && k <= 3; ++k)
        d->m_pointSpinBoxes[k - 1]->setValue(d->defaultPointValue(k));
}

void DialogKH168x::Private::onPointValueChanged(QDoubleSpinBox* box)
{
    const int k = pointOf(box);
    if (k == 0)
        return;
    const int i = k - 1;
    // A mark may stand while the box shows the value last accepted. If the chosen type differs
    // from the stored one, the mark must already be visible too, since a matching number from the
    // old type does not make the point set.
    const bool same = qFuzzyCompare(box->value(), m_pointValues[i]) &&
                      (m_fieldLinearizationType == m_fieldLinearizationTypeWritten || m_pointMarkShown[i]);
    const bool confirmed = m_pointMarkConfirmed[i] && qFuzzyCompare(m_pointValues[i], m_savedPointValues[i]);
    // Example: point 2 was accepted at 50. Typing 60 hides its mark and so disables Calculate;
    // typing 50 again brings the mark back if the types agree, otherwise the point has to be set
    // anew.
    if (m_fieldLinearizationActive) {
        m_pointSetMarks[i]->setVisible(same || confirmed);
        if (same)
            showPointSetMarks(confirmed, k);
        else
            hidePointSetMarks(k);
    }
    updateCalculateButton();
}

// Point 0 stands for all points of the chosen type. A confirmed mark gets the green icon. The
// Calculate button is not updated here, so callers must do that themselves, unlike with
// hidePointSetMarks.
void DialogKH168x::Private::showPointSetMarks(bool confirmed, int point)
{
    const auto show = [&](int k) {
        QPushButton* mark = m_pointSetMarks[k - 1];
        mark->setIcon(QIcon(confirmed ? QStringLiteral(":/icons/Added_Sensor_Green.svg")
                                      : QStringLiteral(":/icons/Added_Sensor.svg")));
        mark->show();
        m_pointMarkShown[k - 1] = true;
        m_pointMarkConfirmed[k - 1] = confirmed;
    };
    if (point >= 1 && point <= 3) {
        show(point);
    } else if (point == 0) {
        for (int k = 1; k <= m_fieldLinearizationTypeWritten && k <= 3; ++k)
            show(k);
    }
}

void DialogKH168x::Private::hidePointSetMarks(int point)
{
    for (int k = 1; k <= 3; ++k) {
        if (point != 0 && point != k)
            continue;
        // The confirmed flag is kept on purpose: onPointValueChanged needs it to show the green
        // icon again when the stored value is typed back in.
        m_pointSetMarks[k - 1]->hide();
        m_pointMarkShown[k - 1] = false;
    }
    updateCalculateButton();
}

// Calculating requires edit mode, a chosen type and a mark on each of its points. With type 3 and
// marks on points 1 and 2 the button stays disabled.
void DialogKH168x::Private::updateCalculateButton()
{
    bool enabled = m_fieldLinearizationActive && m_fieldLinearizationTypeWritten != 0;
    for (int k = 1; enabled && k <= m_fieldLinearizationTypeWritten && k <= 3; ++k)
        enabled = m_pointMarkShown[k - 1];
    m_ui->pushButtonCalculate->setEnabled(enabled);
}

void DialogKH168x::Private::setPointWidgetsEnabled(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_ui->comboBoxFieldLinearizationType, m_ui->pushButtonResetPoint1, m_ui->doubleSpinBoxPoint1,
             m_ui->pushButtonPoint1, m_ui->pushButtonResetPoint2, m_ui->doubleSpinBoxPoint2, m_ui->pushButtonPoint2,
             m_ui->pushButtonResetPoint3, m_ui->doubleSpinBoxPoint3, m_ui->pushButtonPoint3})
        w->setEnabled(enabled);
}

// The success label is emptied but not hidden; showFieldLinearizationResult sets the visibility of
// both texts and icons again with the next result.
void DialogKH168x::Private::resetFieldLinearizationStatus()
{
    m_ui->pushButtonFieldLinSuccessIcon->hide();
    m_ui->pushButtonFieldLinErrorIcon->hide();
    m_ui->labelStatusErrorText->hide();
    m_ui->labelStatusSuccessText->setText(QString());
    m_ui->labelStatusErrorText->setText(QString());
}
