// The KH168x page's parameter exchange (read, show, cache, write on leave,
// dependants), its field linearization and its transmission type.
#include "Dialogs/KH168x/DialogKH168x.h"
#include "Dialogs/KH168x/DialogKH168xCommon.h"
#include "Dialogs/KH168x/DialogKH168xParameters.h"
#include "Dialogs/KH168x/DialogKH168xState.h"

#include "Dialogs/KH168x/FractionalSlider.h"
#include "Dialogs/KH168x/ui_DialogKH168x.h"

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

bool toDouble(const QString& text, double* value)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    if (ok)
        *value = v;
    return ok;
}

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
    NivoraQt::SensorInstance* instanceSensor = sensor();
    if (!instanceSensor)
        return;
    const ConfigDescription entries = updateConfigDescription(instanceSensor, m_qj4618.data());
    if (entries.isEmpty())
        return;
    for (const ConfigDescriptionEntry& entry : entries) {
        storeParameterValue(entry.field(0), entry.field(7), entry.field(4), entry.field(5), MapContainerList::Read);
        SetDialogParamValue(entry.field(0), entry.field(7), MapContainerList::Read, entry.field(4), entry.field(5),
                            entry.field(2));
    }
    m_valuesLoaded = true;
    // The limits arrive in percent; they are shown as distances, also when
    // the values come late through the QJ4618 reader.
    updateLimitSpinBoxes();
}

void DialogKH168x::readConfigParameter(int id, MapContainerList::Direction direction)
{
    QString value;
    if (m_rows.exchange().read(SettingsKit::ParameterKey::byId(id), &value) != 0)
        return;
    const QString idText = QString::number(id);
    storeParameterValue(idText, value, QString(), QString(), direction);
    SetDialogParamValue(idText, value, direction, QString(), QString(), QString());
    if (id == ThresholdA || id == ThresholdB || id == Hysteresis || id == DetectorType)
        updateLimitSpinBoxes();
}

void DialogKH168x::storeParameterValue(const QString& id, const QString& value, const QString& minimum,
                                       const QString& maximum, int direction)
{
    const auto d = [](const QString& text, double* member) { toDouble(text, member); };
    const auto i = [](const QString& text, int* member) { toInt(text, member); };
    const bool bounds = !minimum.isEmpty() && !maximum.isEmpty();
    const auto percent = [&](double* v, double* lo, double* hi) {
        d(value, v);
        if (bounds) {
            d(minimum, lo);
            d(maximum, hi);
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
        d(value, &m_state->m_measuringRangeStart);
        break;
    case RangeSpan:
        d(value, &m_state->m_measuringRangeSpan);
        break;
    case FieldLinTypeWrite:
        if (direction == MapContainerList::Write)
            i(value, &m_state->m_fieldLinearizationTypeWritten);
        break;
    case ThresholdA:
        percent(&m_state->m_thresholdAPercent, &m_state->m_thresholdAPercentMin, &m_state->m_thresholdAPercentMax);
        break;
    case ThresholdB:
        percent(&m_state->m_thresholdBPercent, &m_state->m_thresholdBPercentMin, &m_state->m_thresholdBPercentMax);
        break;
    case Hysteresis:
        percent(&m_state->m_hysteresisPercent, &m_state->m_hysteresisPercentMin, &m_state->m_hysteresisPercentMax);
        break;
    case FieldLinActive:
        i(value, &m_state->m_fieldLinearizationEnabled);
        break;
    case FieldLinType:
        i(value, &m_state->m_fieldLinearizationType);
        break;
    case DetectorType:
        i(value, &m_state->m_detectorType);
        break;
    case LimitType:
        i(value, &m_state->m_limitType);
        break;
    case CutoffSelector:
        i(minimum, &m_state->m_cutoffSelectorMin);
        i(maximum, &m_state->m_cutoffSelectorMax);
        break;
    case CutoffIndex:
        i(value, &m_state->m_cutoffIndex);
        if (!minimum.isEmpty())
            i(minimum, &m_state->m_cutoffIndexMin);
        break;
    case DataOutputMode:
        i(value, &m_state->m_dataOutputMode);
        break;
    case RateFactor:
        i(value, &m_state->m_rateFactor);
        if (bounds) {
            i(minimum, &m_state->m_rateFactorMin);
            i(maximum, &m_state->m_rateFactorMax);
        }
        break;
    case BlockAveragingCount:
        i(value, &m_state->m_blockAveragingCount);
        i(minimum, &m_state->m_blockAveragingMin);
        i(maximum, &m_state->m_blockAveragingMax);
        break;
    case ValuesPerPacket:
        i(value, &m_state->m_valuesPerPacket);
        break;
    case OutputType:
        i(value, &m_state->m_outputType);
        break;
    case AnalogStartDefault:
        d(value, &m_state->m_analogOutputStartDefault);
        break;
    case AnalogEndDefault:
        d(value, &m_state->m_analogOutputEndDefault);
        break;
    case AnalogStart:
        d(value, &m_state->m_analogOutputStart);
        break;
    case AnalogEnd:
        d(value, &m_state->m_analogOutputEnd);
        break;
    case NominalRangeStart:
        d(value, &m_state->m_nominalRangeStart);
        break;
    case NominalRangeSpan:
        d(value, &m_state->m_nominalRangeSpan);
        break;
    case DigitalRate:
        d(value, &m_state->m_measuringRate);
        break;
    case Dynamic:
        percent(&m_state->m_dynamicValue, &m_state->m_dynamicMin, &m_state->m_dynamicMax);
        break;
    case PeakToPeakWindow:
        texts(&m_state->m_peakToPeakText, &m_state->m_peakToPeakMinText, &m_state->m_peakToPeakMaxText);
        break;
    case DelayTime:
        texts(&m_state->m_delayTimeText, &m_state->m_delayTimeMinText, &m_state->m_delayTimeMaxText);
        break;
    case HoldTime:
        texts(&m_state->m_holdTimeText, &m_state->m_holdTimeMinText, &m_state->m_holdTimeMaxText);
        break;
    case BlockAveraging:
        m_state->m_blockAveragingEnabledText = value;
        break;
    default:
        break;
    }
}

void DialogKH168x::SetDialogParamValue(const QString& id, const QString& value, MapContainerList::Direction direction,
                                       const QString& minimum, const QString& maximum, const QString& unit)
{
    const SettingsKit::ParameterRow* row = rowFor(id, direction);
    showValue(row ? row->widget.data() : nullptr, id, value, minimum, maximum, unit);
}

void DialogKH168x::showValue(QWidget* widget, const QString& id, const QString& value, const QString& minimum,
                             const QString& maximum, const QString& unit)
{
    const int n = id.toInt();
    if (auto* box = qobject_cast<QDoubleSpinBox*>(widget)) {
        double v = 0.0, lo = 0.0, hi = 0.0;
        const bool hasLo = toDouble(minimum, &lo), hasHi = toDouble(maximum, &hi);
        if (!toDouble(value, &v) || (!hasLo && !minimum.isEmpty()) || (!hasHi && !maximum.isEmpty()))
            return;
        const QSignalBlocker blocker(box);
        double factor = 1.0;
        if (QComboBox* unitBox = m_durationUnitCombos.value(box)) {
            if (!durationFactor(unitBox->currentIndex(), true, &factor))
                factor = 1.0;
        }
        if (hasLo && hasHi) {
            box->setMinimum(lo * factor);
            box->setMaximum(hi * factor);
        }
        box->setValue(v * factor);
        if (!unit.isEmpty() && (n == AnalogStart || n == AnalogEnd)) {
            m_ui->xjqtLinearizationPlot->setUnitYAxis(unit);
            box->setSuffix(unit);
        }
        setValueRangeToolTip(box, box->minimum(), box->maximum());
        return;
    }
    if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
        int v = 0, lo = 0, hi = 0;
        const bool hasLo = toInt(minimum, &lo), hasHi = toInt(maximum, &hi);
        if (!toInt(value, &v) || (!hasLo && !minimum.isEmpty()) || (!hasHi && !maximum.isEmpty()))
            return;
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
        spin->setToolTip(tr("Value range: [%1..%2]").arg(spin->minimum()).arg(spin->maximum()));
        if (n == BlockAveragingCount) {
            m_analogRateSlider->setValue(v);
            m_ui->labelAnalogMeasRate->setText(locale().toString(m_analogRateSlider->fractionalValue(), 'f', 0) +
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
            if (n == FieldLinTypeWrite) {
                if (m_state->m_fieldLinearizationType == m_state->m_fieldLinearizationTypeWritten)
                    readFieldLinearizationPoints();
                else
                    setDefaultPointValues(0);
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
        if (n == BlockAveraging) {
            checked = value == QLatin1String("0x02 0x00");
            m_ui->spinBoxBlockBasedAveraging->setEnabled(checked);
            m_ui->labelBlockBasedAveraging->setEnabled(checked);
            m_analogRateSlider->setEnabled(checked);
            const QSignalBlocker sliderBlocker(m_analogRateSlider);
            m_analogRateSlider->setValue(checked ? m_state->m_blockAveragingCount : 1);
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
    if (qobject_cast<QRadioButton*>(widget) || (push && push->isCheckable())) {
        int v = 0;
        if (n == DataOutputMode && toInt(value, &v)) {
            applyTransmissionType(value);
            return;
        }
        if (n == DetectorType) {
            // A text that is no number disables the dependent widgets too.
            if (!toInt(value, &v))
                v = 0;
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
        if (n == CutoffIndex) {
            const QSignalBlocker blocker(slider);
            const int position = v - m_state->m_cutoffIndexMin;
            slider->setValue(position);
            if (position >= 0 && position < m_state->m_cutoffFrequencyTexts.size())
                m_ui->labelCurrentCutoffFrequency->setText(m_state->m_cutoffFrequencyTexts.at(position));
        }
        return;
    }
    qCWarning(lcConfiguration).noquote() << QStringLiteral("Found no ui element for parameter ") + id;
}

bool DialogKH168x::applyDetectorType(int type)
{
    QRadioButton* radios[] = {m_ui->radioButtonAbsoluteValue, m_ui->radioButtonPeakToPeak, m_ui->radioButtonDynamic};
    QWidget* peakToPeak[] = {m_ui->doubleSpinBoxPeakToPeak, m_ui->comboBoxPeakToPeakUnit, m_ui->labelPeakToPeakUnit};
    QWidget* dynamic[] = {m_ui->doubleSpinBoxDynamic, m_ui->labelDynamicUnit};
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

void DialogKH168x::showFieldLinearizationResult(int result)
{
    if (result == 0) {
        m_ui->labelStatusSuccessText->setText(tr("Success!"));
        showPointSetMarks(true, 0);
        m_ui->pushButtonCalculate->setEnabled(false);
        {
            const QSignalBlocker blocker(m_ui->pushButtonCreateEditFieldLinearization);
            m_ui->pushButtonCreateEditFieldLinearization->setChecked(false);
        }
        m_ui->pushButtonActivateFieldLinearization->setEnabled(true);
        m_state->m_reactivateAfterEdit = false;
        setPointWidgetsEnabled(false);
        m_fieldLinearizationActive = false;
        applyFieldLinearizationType(m_state->m_fieldLinearizationType);
        updateCalculateButton();
        m_state->m_savedPointValues = m_state->m_pointValues;
    } else {
        static const char* const lines[] = {
            QT_TR_NOOP("- Identical distance values!"),
            QT_TR_NOOP("- Internal distance values non-monotonous!"),
            QT_TR_NOOP("- Internal distance values in limitation!"),
            QT_TR_NOOP("- Invalid value (NaN)!"),
            QT_TR_NOOP("- Invalid type in FieldLinTypeWr (ParamID 50035)!"),
            QT_TR_NOOP("- Could not save due to active write\r\nprotection MemProtectUser (ParamID 50025)!"),
        };
        QString text = tr("Errors occurred:");
        for (int bit = 0; bit < 6; ++bit) {
            if (result & (1 << bit))
                text += QStringLiteral("\r\n") + tr(lines[bit]);
        }
        m_ui->labelStatusErrorText->setText(text);
    }
    m_ui->labelStatusSuccessText->setVisible(result == 0);
    m_ui->pushButtonFieldLinSuccessIcon->setVisible(result == 0);
    m_ui->labelStatusErrorText->setVisible(result != 0);
    m_ui->pushButtonFieldLinErrorIcon->setVisible(result != 0);
}

void DialogKH168x::updateLimitSpinBoxes()
{
    struct Limit {
        QDoubleSpinBox* box;
        double value, minimum, maximum;
        bool threshold;
    };
    const Limit limits[] = {
        {m_ui->doubleSpinBoxThresholdA, m_state->m_thresholdAPercent, m_state->m_thresholdAPercentMin,
         m_state->m_thresholdAPercentMax, true},
        {m_ui->doubleSpinBoxThresholdB, m_state->m_thresholdBPercent, m_state->m_thresholdBPercentMin,
         m_state->m_thresholdBPercentMax, true},
        {m_ui->doubleSpinBoxHysteresis, m_state->m_hysteresisPercent, m_state->m_hysteresisPercentMin,
         m_state->m_hysteresisPercentMax, false},
    };
    for (const Limit& limit : limits) {
        if (limit.value == kUnknown || limit.minimum == kUnknown || limit.maximum == kUnknown ||
            m_state->m_measuringRangeSpan == kUnknown || m_state->m_measuringRangeStart == kUnknown ||
            m_state->m_detectorType == 0)
            continue;
        const double offset = limit.threshold && m_state->m_detectorType == 1 ? m_state->m_measuringRangeStart : 0.0;
        const auto shown = [&](double percent) { return percent / 100.0 * m_state->m_measuringRangeSpan + offset; };
        const QSignalBlocker blocker(limit.box);
        limit.box->setMinimum(shown(limit.minimum));
        limit.box->setMaximum(shown(limit.maximum));
        limit.box->setValue(shown(limit.value));
        setValueRangeToolTip(limit.box, shown(limit.minimum), shown(limit.maximum));
    }
}

void DialogKH168x::setValueRangeToolTip(QDoubleSpinBox* box, double minimum, double maximum)
{
    box->setToolTip(tr("Value range: [%1..%2]").arg(general6(minimum), general6(maximum)));
}

void DialogKH168x::onDurationUnitChanged(int)
{
    // Only the box whose unit changed shows its duration again; the sensor is not written.
    const auto* unit = qobject_cast<QComboBox*>(sender());
    if (!unit)
        return;
    const struct {
        QComboBox* unit;
        Parameter id;
        const QString *value, *minimum, *maximum;
    } durations[] = {
        {m_ui->comboBoxPeakToPeakUnit, PeakToPeakWindow, &m_state->m_peakToPeakText, &m_state->m_peakToPeakMinText,
         &m_state->m_peakToPeakMaxText},
        {m_ui->comboBoxDelayTimeUnit, DelayTime, &m_state->m_delayTimeText, &m_state->m_delayTimeMinText,
         &m_state->m_delayTimeMaxText},
        {m_ui->comboBoxHoldTimeUnit, HoldTime, &m_state->m_holdTimeText, &m_state->m_holdTimeMinText,
         &m_state->m_holdTimeMaxText},
    };
    for (const auto& duration : durations) {
        if (duration.unit != unit || duration.value->isEmpty())
            continue;
        SetDialogParamValue(QString::number(duration.id), *duration.value, MapContainerList::Read, *duration.minimum,
                            *duration.maximum, QString());
    }
}

// --- writing ---------------------------------------------------------------------

void DialogKH168x::onUiElementValueChanged(QObject* sender)
{
    m_editedWidgets.insert(sender);
}

void DialogKH168x::OnLeaveWidget()
{
    OnLeaveWidget(sender());
}

QString DialogKH168x::dataOutputCode()
{
    const bool temperature = m_ui->checkBoxTransmitTemperature->isChecked();
    QString code;
    if (m_ui->radioButtonSingleValueHighResolution->isChecked())
        code = temperature ? QStringLiteral("113") : QStringLiteral("114");
    else if (m_ui->radioButtonSingleValueDataReduced->isChecked())
        code = temperature ? QStringLiteral("116") : QStringLiteral("115");
    else if (m_ui->radioButtonPackageDataReduced->isChecked())
        code = QStringLiteral("112");
    if (!code.isEmpty())
        m_automaticSetupPending = true;
    return code;
}

void DialogKH168x::OnLeaveWidget(QObject* object)
{
    if (!m_valuesLoaded)
        return;
    if (auto* wrapper = qobject_cast<SliderWrapper*>(object))
        object = wrapper->slider();
    auto* widget = qobject_cast<QWidget*>(object);
    const SettingsKit::ParameterRow* row = writeRowOf(widget);
    if (!row)
        return;
    // A spin box writes only what the user changed.
    if ((qobject_cast<QDoubleSpinBox*>(widget) || qobject_cast<QSpinBox*>(widget)) && !m_editedWidgets.remove(widget))
        return;
    const WaitCursor cursor;
    m_rows.commit(widget, row->key);
}

void DialogKH168x::readBackAfterWrite(int id)
{
    readConfigParameter(id, MapContainerList::Write);
    refreshDependentParameters(id);
}

void DialogKH168x::onTemperatureFlagChanged()
{
    if (m_ui->radioButtonSingleValueHighResolution->isChecked() || m_ui->radioButtonSingleValueDataReduced->isChecked())
        OnLeaveWidget(m_ui->radioButtonSingleValueDataReduced);
    else
        updateRates();
}

void DialogKH168x::refreshDependentParameters(int id)
{
    if (id == FieldLinCalculate)
        m_quiet.write(key(Reload), QStringLiteral("1"));
    if (id == CutoffIndex || id == BlockAveragingCount || id == BlockAveraging)
        refreshAllValues();
    if (const SettingsKit::ParameterRow* row = m_rows.rowOfKey(key(Parameter(id)))) {
        for (const SettingsKit::ParameterKey& dependant : row->dependents)
            readConfigParameter(dependant.id(), MapContainerList::Read);
    }
    switch (id) {
    case FieldLinCalculate:
    case FieldLinActive:
        applyFieldLinearizationType(m_state->m_fieldLinearizationType);
        break;
    case DataOutputMode:
        updateRates();
        finishDiagnosis();
        recognizePreset();
        break;
    case DetectorType:
        runDetector();
        break;
    case PeakToPeakWindow:
        if (m_state->m_detectorType == 2)
            runDetector();
        else
            runTimeConditionStage();
        break;
    case Dynamic:
        if (m_state->m_detectorType == 3)
            runDetector();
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
    runAutomaticSetup();
    if (m_qj4618)
        m_qj4618->updateAll();
    else
        UpdateDialogValues();
    finishDiagnosis();
    updateLimitSpinBoxes();
    updateRates();
    recognizePreset();
    loadTestData(m_state->m_protocolPath);
}

void DialogKH168x::doReset()
{
    const WaitCursor cursor;
    // The reset logs its identifier and value as numbers.
    const SettingsKit::ParameterExchange reset(
        [this]() { return sensor(); }, lcConfiguration(),
        [](const SettingsKit::ParameterKey& key, const QVariant& value, int result, const QString&) {
            qCInfo(lcConfiguration) << "sendCommand(Set_ConfigParameter, SP_ParameterName=" << key.id()
                                    << ", SP_Value=" << value.toInt() << ")->" << result;
        });
    reset.write(key(RangeSpanWrite), QStringLiteral("1"), 1);
}

// --- transmission type -----------------------------------------------------------

void DialogKH168x::applyTransmissionType(const QString& value)
{
    int code = 0;
    if (!toInt(value, &code))
        return;
    QRadioButton* high = m_ui->radioButtonSingleValueHighResolution;
    QRadioButton* reduced = m_ui->radioButtonSingleValueDataReduced;
    QRadioButton* package = m_ui->radioButtonPackageDataReduced;
    QCheckBox* temperature = m_ui->checkBoxTransmitTemperature;
    // Exclusive radio buttons cannot all be unchecked one by one.
    for (QRadioButton* radio : {high, reduced, package}) {
        const QSignalBlocker blocker(radio);
        radio->setAutoExclusive(false);
        radio->setChecked(false);
        radio->setAutoExclusive(true);
    }
    {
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
    m_ui->pushButtonDiagnosis->setEnabled(!high->isChecked());
}

// --- field linearization ---------------------------------------------------------

int DialogKH168x::pointOf(const QObject* widget) const
{
    for (int k = 0; k < 3; ++k) {
        if (m_pointButtons[k] == widget || m_pointSpinBoxes[k] == widget)
            return k + 1;
    }
    return 0;
}

void DialogKH168x::applyFieldLinearizationType(int type)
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
    for (int k = 0; k < 3; ++k) {
        for (QWidget* w : rows[k].widgets)
            w->setVisible(type > k);
    }
    if (auto* view = qobject_cast<QListView*>(combo->view()))
        view->setRowHidden(0, type > 0 && m_state->m_fieldLinearizationType > 0);
    m_ui->pushButtonActivateFieldLinearization->setEnabled(m_state->m_fieldLinearizationType > 0 &&
                                                           !m_fieldLinearizationActive);
    updateCreateEditButtonText();
    {
        const QSignalBlocker blocker(m_ui->pushButtonActivateFieldLinearization);
        m_ui->pushButtonActivateFieldLinearization->setChecked(m_state->m_fieldLinearizationEnabled != 0);
    }
    updateActivateButtonText();
}

void DialogKH168x::updateActivateButtonText()
{
    QPushButton* button = m_ui->pushButtonActivateFieldLinearization;
    button->setText(button->isChecked() ? tr("Active") : tr("Inactive"));
}

void DialogKH168x::updateCreateEditButtonText()
{
    QString text;
    if (m_fieldLinearizationActive)
        text = tr("Cancel");
    else if (m_state->m_fieldLinearizationType < 1)
        text = tr("Create");
    else
        text = tr("Edit");
    m_ui->pushButtonCreateEditFieldLinearization->setText(text);
}

void DialogKH168x::readFieldLinearizationPoints()
{
    const int type = m_state->m_fieldLinearizationType;
    if (type < 1) {
        updateCalculateButton();
        return;
    }
    m_state->m_pointValues.fill(0.0);
    m_state->m_savedPointValues.fill(0.0);
    m_state->m_pointMarkConfirmed.fill(false);
    if (m_quiet.write(key(FieldLinTypeWrite), QString::number(type)) == 0) {
        m_state->m_fieldLinearizationTypeWritten = type;
        for (int k = 1; k <= type && k <= 3; ++k) {
            QString text;
            if (m_quiet.write(key(FieldLinPointSelect), QString::number(k)) != 0 ||
                m_quiet.read(key(FieldLinPoint), &text) != 0)
                return;
            double v = 0.0;
            if (toDouble(text, &v)) {
                v = std::round(v * 1000.0) / 1000.0;
                m_state->m_pointValues[k - 1] = v;
                m_state->m_savedPointValues[k - 1] = v;
                showPointSetMarks(true, k);
            }
        }
    }
    for (int k = 0; k < 3; ++k) {
        const QSignalBlocker blocker(m_pointSpinBoxes[k]);
        m_pointSpinBoxes[k]->setValue(m_state->m_pointValues[k]);
    }
    updateCalculateButton();
}

void DialogKH168x::setFieldLinearizationPoint(QPushButton* button)
{
    if (!button)
        button = qobject_cast<QPushButton*>(sender());
    const int k = pointOf(button);
    if (k == 0)
        return;
    const WaitCursor cursor;
    const double v = m_pointSpinBoxes[k - 1]->value();
    const bool ok = m_quiet.write(key(FieldLinPoint), QStringLiteral("%1").arg(v, 0, 'g', -1)) == 0 &&
                    m_quiet.write(key(FieldLinPointSet), QString::number(k)) == 0;
    if (ok) {
        m_state->m_pointValues[k - 1] = v;
        showPointSetMarks(false, k);
        updateCalculateButton();
    } else {
        m_pointSpinBoxes[k - 1]->setValue(m_state->m_pointValues[k - 1]);
    }
}

void DialogKH168x::setFieldLinearizationEditMode(bool edit, bool restore)
{
    QPushButton* activate = m_ui->pushButtonActivateFieldLinearization;
    if (edit) {
        if (m_state->m_fieldLinearizationEnabled != 0) {
            m_state->m_reactivateAfterEdit = true;
            activate->setChecked(false);
            OnLeaveWidget(activate);
        }
        activate->setEnabled(false);
    } else {
        if (restore) {
            if (m_state->m_reactivateAfterEdit) {
                activate->setChecked(true);
                OnLeaveWidget(activate);
                readFieldLinearizationPoints();
            }
            if (m_state->m_pointValues.size() == 3 && m_state->m_savedPointValues.size() == 3 &&
                m_pointSpinBoxes.size() == 3) {
                hidePointSetMarks(0);
                for (int k = 1; k <= m_state->m_fieldLinearizationType && k <= 3; ++k) {
                    m_state->m_pointMarkConfirmed[k - 1] = false;
                    if (m_state->m_pointValues[k - 1] != m_state->m_savedPointValues[k - 1]) {
                        m_pointSpinBoxes[k - 1]->setValue(m_state->m_savedPointValues[k - 1]);
                        setFieldLinearizationPoint(m_pointButtons[k - 1]);
                    }
                    showPointSetMarks(true, k);
                }
            }
        }
        resetFieldLinearizationStatus();
        {
            const QSignalBlocker blocker(m_ui->pushButtonCreateEditFieldLinearization);
            m_ui->pushButtonCreateEditFieldLinearization->setChecked(false);
        }
        activate->setEnabled(true);
        m_state->m_reactivateAfterEdit = false;
    }
    setPointWidgetsEnabled(edit);
    m_fieldLinearizationActive = edit;
    applyFieldLinearizationType(m_state->m_fieldLinearizationType);
    updateCalculateButton();
}

void DialogKH168x::abortFieldLinearization()
{
    setFieldLinearizationEditMode(false, true);
}

double DialogKH168x::defaultPointValue(int point) const
{
    const int n = m_state->m_fieldLinearizationTypeWritten;
    if (n <= 1)
        return m_state->m_measuringRangeStart;
    return m_state->m_measuringRangeStart + (point - 1) * m_state->m_measuringRangeSpan / (n - 1);
}

void DialogKH168x::setDefaultPointValues(int point)
{
    if (m_state->m_measuringRangeStart == kUnknown || m_state->m_measuringRangeSpan == kUnknown)
        return;
    if (point >= 1 && point <= 3) {
        m_pointSpinBoxes[point - 1]->setValue(defaultPointValue(point));
        return;
    }
    for (int k = 0; k < 3; ++k)
        m_state->m_pointMarkShown[k] = false;
    for (QPushButton* mark : m_pointSetMarks)
        mark->hide();
    updateCalculateButton();
    for (int k = 1; k <= m_state->m_fieldLinearizationTypeWritten && k <= 3; ++k)
        m_pointSpinBoxes[k - 1]->setValue(defaultPointValue(k));
}

void DialogKH168x::onPointValueChanged(QDoubleSpinBox* box)
{
    const int k = pointOf(box);
    if (k == 0)
        return;
    const int i = k - 1;
    const bool same =
        qFuzzyCompare(box->value(), m_state->m_pointValues[i]) &&
        (m_state->m_fieldLinearizationType == m_state->m_fieldLinearizationTypeWritten || m_state->m_pointMarkShown[i]);
    const bool confirmed =
        m_state->m_pointMarkConfirmed[i] && qFuzzyCompare(m_state->m_pointValues[i], m_state->m_savedPointValues[i]);
    if (m_fieldLinearizationActive) {
        m_pointSetMarks[i]->setVisible(same || confirmed);
        if (same)
            showPointSetMarks(confirmed, k);
        else
            hidePointSetMarks(k);
    }
    updateCalculateButton();
}

void DialogKH168x::showPointSetMarks(bool confirmed, int point)
{
    const auto show = [&](int k) {
        QPushButton* mark = m_pointSetMarks[k - 1];
        mark->setIcon(QIcon(confirmed ? QStringLiteral(":/icons/Added_Sensor_Green.svg")
                                      : QStringLiteral(":/icons/Added_Sensor.svg")));
        mark->show();
        m_state->m_pointMarkShown[k - 1] = true;
        m_state->m_pointMarkConfirmed[k - 1] = confirmed;
    };
    if (point >= 1 && point <= 3) {
        show(point);
    } else if (point == 0) {
        for (int k = 1; k <= m_state->m_fieldLinearizationTypeWritten && k <= 3; ++k)
            show(k);
    }
}

void DialogKH168x::hidePointSetMarks(int point)
{
    for (int k = 1; k <= 3; ++k) {
        if (point != 0 && point != k)
            continue;
        m_pointSetMarks[k - 1]->hide();
        m_state->m_pointMarkShown[k - 1] = false;
    }
    updateCalculateButton();
}

void DialogKH168x::updateCalculateButton()
{
    bool enabled = m_fieldLinearizationActive && m_state->m_fieldLinearizationTypeWritten != 0;
    for (int k = 1; enabled && k <= m_state->m_fieldLinearizationTypeWritten && k <= 3; ++k)
        enabled = m_state->m_pointMarkShown[k - 1];
    m_ui->pushButtonCalculate->setEnabled(enabled);
}

void DialogKH168x::setPointWidgetsEnabled(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_ui->comboBoxFieldLinearizationType, m_ui->pushButtonResetPoint1, m_ui->doubleSpinBoxPoint1,
             m_ui->pushButtonPoint1, m_ui->pushButtonResetPoint2, m_ui->doubleSpinBoxPoint2, m_ui->pushButtonPoint2,
             m_ui->pushButtonResetPoint3, m_ui->doubleSpinBoxPoint3, m_ui->pushButtonPoint3})
        w->setEnabled(enabled);
}

void DialogKH168x::resetFieldLinearizationStatus()
{
    m_ui->pushButtonFieldLinSuccessIcon->hide();
    m_ui->pushButtonFieldLinErrorIcon->hide();
    m_ui->labelStatusErrorText->hide();
    m_ui->labelStatusSuccessText->setText(QString());
    m_ui->labelStatusErrorText->setText(QString());
}
