// The KH168x page's table of controls and the parameters they show and
// write, with the text each control writes; the edits that end a control's
// input lead to a write of its row.
#include "Dialogs/KH168x/DialogKH168x.h"
#include "Dialogs/KH168x/DialogKH168xCommon.h"
#include "Dialogs/KH168x/DialogKH168xParameters.h"
#include "Dialogs/KH168x/DialogKH168xPrivate.h"

#include "Dialogs/KH168x/FractionalSlider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

using kh168x::general6;
using namespace kh168x;
using SettingsKit::Direction;
using SettingsKit::ParameterCodec;
using SettingsKit::ParameterRow;

namespace {

// A control that always writes the same text (a radio button of a choice,
// a button that starts something).
std::function<QString(const QWidget*)> constant(const char* text)
{
    // The function keeps the pointer and not a copy of the text, so the text has to outlive the
    // table. String literals do.
    return [text](const QWidget*) { return QString::fromLatin1(text); };
}

}  // namespace

// Both lists are emptied first and then filled in the same order, one help entry for each row,
// because entryOfRow finds a row's entry by its position alone. Rebuilding also ends the life of
// row pointers handed out earlier.
void DialogKH168x::buildParameterRows()
{
    clearWidgetHelpEntries(d->m_widgetEntries);
    d->m_rows.clear();
    // Values the table shows go through showValue, so the page's own display rules apply. Bounds
    // and unit stay empty here because a plain reading does not bring them.
    const auto shown = [this](Parameter id) {
        return [this, id](QWidget* widget, const QString& value) {
            d->showValue(widget, QString::number(id), value, QString(), QString(), QString());
            return true;
        };
    };
    // A row that is only read passes nullptr for valueOf. The dependants are the parameters whose
    // values a write of this row can change.
    const auto row = [&](QWidget* widget, Parameter id, std::function<QString(const QWidget*)> valueOf,
                         Direction direction = Direction::ReadWrite, QVector<Parameter> dependants = {}) {
        QVector<SettingsKit::ParameterKey> keys;
        for (Parameter dependant : dependants)
            keys.append(key(dependant));
        d->m_rows.add(ParameterRow{widget, key(id), ParameterCodec{std::move(valueOf), shown(id)}, direction, keys});
    };
    // The cast is unchecked, so this and the converters below it may only be given to rows whose
    // widget has the type they cast to.
    const auto number = [](const QWidget* widget) {
        return general6(static_cast<const QDoubleSpinBox*>(widget)->value());
    };
    // The sensor takes durations in seconds, whatever unit the box shows.
    const auto duration = [this](const QWidget* widget) {
        const auto* box = static_cast<const QDoubleSpinBox*>(widget);
        // Each box given this converter needs its unit combo in m_durationUnitCombos before its
        // first write, since the combo is used without a check.
        const QComboBox* unit = d->m_durationUnitCombos.value(const_cast<QDoubleSpinBox*>(box));
        double factor = 1.0;
        // A unit without a known factor is taken as seconds. With a factor of 0.001, a box showing
        // 250 writes "0.250000".
        if (!durationFactor(unit->currentIndex(), false, &factor))
            factor = 1.0;
        return QString::number(box->value() * factor, 'f', 6);
    };
    // Limits are held in percent of the measuring range span; thresholds
    // of the absolute-value detector count from the range's start.
    const auto percent = [this](bool threshold) {
        return [this, threshold](const QWidget* widget) {
            // Without the range or a detector type no percentage can be formed, so the result is
            // an empty text rather than a wrong number.
            if (d->m_measuringRangeSpan == kUnknown || d->m_measuringRangeStart == kUnknown || d->m_detectorType == 0)
                return QString();
            // With a range start of -50 and a span of 100, a threshold of 0 is written as 50 for
            // detector type 1 and as 0 for the others. Hysteresis is a width and not a position,
            // so it never takes the offset: 2 stays 2 percent.
            const double offset = threshold && d->m_detectorType == 1 ? d->m_measuringRangeStart : 0.0;
            return general6((static_cast<const QDoubleSpinBox*>(widget)->value() - offset) / d->m_measuringRangeSpan *
                            100.0);
        };
    };
    // The three transmission radio buttons share one converter, as the code comes from the whole
    // group and the temperature flag and not from the button that was pressed.
    const auto transmission = [this](const QWidget*) { return d->dataOutputCode(); };
    const auto averaging = [](const QWidget* widget) {
        // updateRates recognizes averaging by the first of these texts, so the two places have to
        // agree.
        return static_cast<const QCheckBox*>(widget)->isChecked() ? QStringLiteral("0x02 0x00")
                                                                  : QStringLiteral("0x00 0x00");
    };
    // The slider's position counts from the index's minimum.
    const auto cutoff = [this](const QWidget* widget) {
        // This reverses the subtraction in updateBandwidthFactor: with a minimum of 1, position 3
        // is written as "4".
        return QString::number(static_cast<const QSlider*>(widget)->value() + d->m_cutoffIndexMin);
    };
    // Only the reading half of these ready-made codecs is used, as showing always goes through
    // showValue.
    const auto index = SettingsKit::Codecs::comboIndex().valueOf;
    const auto checked = SettingsKit::Codecs::checked().valueOf;
    const auto integer = SettingsKit::Codecs::spinBox().valueOf;
    // updateRates derives its rates from these two, so a new transmission type makes the cached
    // ones stale.
    const QVector<Parameter> rateDependants{RateFactor, DigitalRate};

    row(d->m_ui->radioButtonSingleValueHighResolution, DataOutputMode, transmission, Direction::ReadWrite,
        rateDependants);
    row(d->m_ui->radioButtonSingleValueDataReduced, DataOutputMode, transmission, Direction::ReadWrite, rateDependants);
    row(d->m_ui->radioButtonPackageDataReduced, DataOutputMode, transmission, Direction::ReadWrite, rateDependants);
    row(d->m_ui->labelDistanceValuesPerPacketPackageDataReduced, ValuesPerPacket, nullptr, Direction::Read);
    row(d->m_ui->doubleSpinBoxSensorTempLow, SensorTempLow, number);
    row(d->m_ui->doubleSpinBoxSensorTempHigh, SensorTempHigh, number);
    row(d->m_ui->doubleSpinBoxControllerTempLow, ControllerTempLow, number);
    row(d->m_ui->doubleSpinBoxControllerTempHigh, ControllerTempHigh, number);
    row(d->m_ui->sliderCutoffFrequency, CutoffIndex, cutoff, Direction::ReadWrite, {RateFactor});
    row(d->m_ui->checkBoxBlockBasedAveraging, BlockAveraging, averaging);
    row(d->m_ui->spinBoxBlockBasedAveraging, BlockAveragingCount, integer);
    // Three rows share one identifier, each writing its own constant. A lookup by identifier finds
    // the first of them.
    row(d->m_ui->radioButtonAbsoluteValue, DetectorType, constant("1"));
    row(d->m_ui->radioButtonPeakToPeak, DetectorType, constant("2"));
    row(d->m_ui->radioButtonDynamic, DetectorType, constant("3"));
    row(d->m_ui->doubleSpinBoxPeakToPeak, PeakToPeakWindow, duration);
    row(d->m_ui->doubleSpinBoxDynamic, Dynamic, number);
    row(d->m_ui->comboBoxLimitType, LimitType, index);
    row(d->m_ui->doubleSpinBoxThresholdA, ThresholdA, percent(true));
    row(d->m_ui->doubleSpinBoxThresholdB, ThresholdB, percent(true));
    row(d->m_ui->doubleSpinBoxHysteresis, Hysteresis, percent(false));
    row(d->m_ui->doubleSpinBoxDelayTime, DelayTime, duration);
    row(d->m_ui->doubleSpinBoxHoldTime, HoldTime, duration);
    row(d->m_ui->comboBoxOutputType, OutputType, index);
    // The scaling boxes are only read here although they can be edited. Start and end belong
    // together and are written as a pair by the section's Apply and Reset buttons, so leaving one
    // box must not write it alone.
    row(d->m_ui->doubleSpinBoxMeasuringStartAnalog, AnalogStart, nullptr, Direction::Read);
    row(d->m_ui->doubleSpinBoxMeasuringEndAnalog, AnalogEnd, nullptr, Direction::Read);
    row(d->m_ui->doubleSpinBoxMeasuringRangeStartDistance, RangeStart, nullptr, Direction::Read);
    row(d->m_ui->doubleSpinBoxMeasuringRangeDistance, RangeSpan, nullptr, Direction::Read);
    row(d->m_ui->comboBoxFieldLinearizationType, FieldLinType, nullptr, Direction::Read);
    // The sensor reads and writes this type under different numbers, so the combo box has two
    // rows. writeRowOf finds this one.
    row(d->m_ui->comboBoxFieldLinearizationType, FieldLinTypeWrite, index, Direction::Write);
    row(d->m_ui->pushButtonCalculate, FieldLinCalculate, constant("1"), Direction::Write,
        {FieldLinResult, FieldLinType, FieldLinActive});
    row(d->m_ui->labelStatusErrorText, FieldLinResult, nullptr, Direction::Read);
    row(d->m_ui->pushButtonActivateFieldLinearization, FieldLinActive, checked);
    // The page reads back in its own order: the row itself, then what its
    // write changed (see readBackAfterWrite).
    d->m_rows.afterWrite = [this](const SettingsKit::ParameterKey& written, int) {
        readBackAfterWrite(written.id());
        return true;
    };

    // The help list mirrors the table: hover help, and the registry's
    // entries by identifier and direction.
    for (const ParameterRow& entry : d->m_rows.rows()) {
        addWidgetHelpEntry(d->m_widgetEntries, entry.widget, QString(), entry.key.text(), QString(),
                           int(entry.direction));
        // The combo box with two rows passes here twice. Qt does not install the same filter a
        // second time, so its events still arrive once.
        entry.widget->installEventFilter(this);
        entry.widget->setAttribute(Qt::WA_Hover);
    }
}

// Needs the finished table. Each call adds connections, so a second call for the same widgets
// would make one edit run OnLeaveWidget twice.
void DialogKH168x::connectParameterRows()
{
    QSet<QWidget*> connected;
    for (const ParameterRow& entry : d->m_rows.rows()) {
        QWidget* widget = entry.widget;
        // Rows that are only read get no connection, and a widget is connected once however many
        // of its rows write.
        if (!(int(entry.direction) & int(Direction::Write)) || connected.contains(widget))
            continue;
        connected.insert(widget);
        const auto leave = [this, widget]() { OnLeaveWidget(widget); };
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            // This signal also comes when code sets the index, so it does not tell a user's choice
            // from a value being shown. The check box's stateChanged behaves the same way.
            connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, leave);
        } else if (auto* box = qobject_cast<QDoubleSpinBox*>(widget)) {
            // valueChanged reports each step of an edit, while the write waits for
            // editingFinished, which comes with Enter or the loss of focus, even if nothing was
            // changed.
            connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                    [this, box]() { onUiElementValueChanged(box); });
            connect(box, &QAbstractSpinBox::editingFinished, this, leave);
        } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
            connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this,
                    [this, spin]() { onUiElementValueChanged(spin); });
            connect(spin, &QAbstractSpinBox::editingFinished, this, leave);
        } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
            connect(check, &QCheckBox::stateChanged, this, leave);
        } else if (auto* push = qobject_cast<QPushButton*>(widget)) {
            // A checkable button has already switched when clicked arrives, so the row's converter
            // reads the new state.
            connect(push, &QPushButton::clicked, this, leave);
        } else if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
            // released comes from the user's press only. toggled would also fire for the button
            // going off and when code checks a button.
            connect(radio, &QRadioButton::released, this, leave);
        }
        // The cutoff slider writes when its wrapper ends the drag.
    }
}

namespace {

// The numbers of both direction types are compared directly, so their values have to agree.
bool directionMatches(Direction rowDirection, int direction)
{
    // ReadWrite takes only a row of both; Read or Write any row that shares the bit.
    return direction == MapContainerList::ReadWrite ? int(rowDirection) == MapContainerList::ReadWrite
                                                    : (int(rowDirection) & direction) != 0;
}

}  // namespace

// Returns the first match in table order: for the detector type that is the absolute-value
// button's row, whichever type is active. The pointer leads into the table and must not be kept
// across a rebuild.
const SettingsKit::ParameterRow* DialogKH168x::Private::rowFor(const QString& id, int direction) const
{
    for (const ParameterRow& row : m_rows.rows()) {
        if (row.key.text() == id && directionMatches(row.direction, direction))
            return &row;
    }
    return nullptr;
}

const SettingsKit::ParameterRow* DialogKH168x::Private::writeRowOf(const QObject* widget) const
{
    if (!widget)
        return nullptr;
    for (const ParameterRow& row : m_rows.rows()) {
        // A widget that is only shown, such as the result label, has no such row and gives
        // nullptr.
        if (row.widget == widget && (int(row.direction) & int(Direction::Write)))
            return &row;
    }
    return nullptr;
}

const WidgetHelpEntry* DialogKH168x::Private::entryOfRow(const SettingsKit::ParameterRow* row) const
{
    if (!row)
        return nullptr;
    // The row's position comes from pointer subtraction, so the row has to be an element of this
    // very table and not a copy.
    const int index = int(row - m_rows.rows().constData());
    return index >= 0 && index < m_widgetEntries.entries().size() ? &m_widgetEntries.entries()[index] : nullptr;
}

const WidgetHelpEntry* DialogKH168x::entryForParameter(const QString& id, int direction) const
{
    return d->entryOfRow(d->rowFor(id, direction));
}

// For the field linearization type this gives the entry of the write number. The read number's
// entry is reached through entryForParameter.
const WidgetHelpEntry* DialogKH168x::entryForWidget(const QObject* widget) const
{
    return d->entryOfRow(d->writeRowOf(widget));
}
