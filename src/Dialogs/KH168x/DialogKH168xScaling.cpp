// The analog output scaling section: the characteristic line from the
// cached ranges, the coupled boxes of the analog and distance groups, and
// their Apply and Reset writes.
#include "Dialogs/KH168x/DialogKH168x.h"
#include "Dialogs/KH168x/DialogKH168xCommon.h"
#include "Dialogs/KH168x/DialogKH168xParameters.h"
#include "Dialogs/KH168x/DialogKH168xPrivate.h"

#include "Lumbrin/xjqtlinearizationplot.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

using kh168x::general6;
using kh168x::WaitCursor;
using namespace kh168x;

// Editing a box only brings its group's other boxes into line. The sensor is written by the Apply
// and Reset buttons alone, so a half-finished range stays on the page.
void DialogKH168x::connectScalingSignals()
{
    const auto valueChanged = QOverload<double>::of(&QDoubleSpinBox::valueChanged);
    for (QDoubleSpinBox* box : {d->m_ui->doubleSpinBoxMeasuringStartAnalog, d->m_ui->doubleSpinBoxMeasuringEndAnalog,
                                d->m_ui->doubleSpinBoxMeasuringRangeAnalog})
        connect(box, valueChanged, this, [this, box]() { d->onAnalogBoxChanged(box); });
    for (QDoubleSpinBox* box :
         {d->m_ui->doubleSpinBoxMeasuringRangeStartDistance, d->m_ui->doubleSpinBoxMeasuringRangeEndDistance,
          d->m_ui->doubleSpinBoxMeasuringRangeDistance})
        connect(box, valueChanged, this, [this, box]() { d->onDistanceBoxChanged(box); });
    connect(d->m_ui->pushButtonApplyMeasuringRangeAnalog, &QPushButton::clicked, this,
            [this]() { d->writeAnalogRange(false); });
    connect(d->m_ui->pushButtonResetMeasuringRangeAnalog, &QPushButton::clicked, this,
            [this]() { d->writeAnalogRange(true); });
    connect(d->m_ui->pushButtonApplyDistance, &QPushButton::clicked, this, [this]() { d->onDistanceButton(false); });
    connect(d->m_ui->pushButtonResetDistance, &QPushButton::clicked, this, [this]() { d->onDistanceButton(true); });
}

void DialogKH168x::Private::onAnalogBoxChanged(QObject* sender)
{
    const double start = m_ui->doubleSpinBoxMeasuringStartAnalog->value();
    // An edited range keeps the start and moves the end: start 4 and range 16 give end 20. An
    // edited start or end leaves the other as it is, and the range follows. The start may lie
    // above the end, so 20 to 4 gives a range of -16.
    const double end = sender == m_ui->doubleSpinBoxMeasuringRangeAnalog
                           ? start + m_ui->doubleSpinBoxMeasuringRangeAnalog->value()
                           : m_ui->doubleSpinBoxMeasuringEndAnalog->value();
    applyAnalogRange(start, end);
    refreshScalingToolTips();
}

void DialogKH168x::Private::onDistanceBoxChanged(QObject* sender)
{
    double start = m_ui->doubleSpinBoxMeasuringRangeStartDistance->value();
    double end = m_ui->doubleSpinBoxMeasuringRangeEndDistance->value();
    // As in the analog group, an edited span moves the end: start -20 and span 50 give end 30.
    // Here the start may not pass the end, so a start moved to 40 over an end of 30 takes the end
    // to 40, with a span of 0.
    if (sender == m_ui->doubleSpinBoxMeasuringRangeDistance) {
        end = start + m_ui->doubleSpinBoxMeasuringRangeDistance->value();
    } else if (start > end) {
        // The edited end drags the other one along.
        if (sender == m_ui->doubleSpinBoxMeasuringRangeStartDistance)
            end = start;
        else
            start = end;
    }
    q->applyDistanceRange(start, end);
    refreshScalingToolTips();
}

void DialogKH168x::Private::applyAnalogRange(double start, double end)
{
    QDoubleSpinBox* startBox = m_ui->doubleSpinBoxMeasuringStartAnalog;
    QDoubleSpinBox* endBox = m_ui->doubleSpinBoxMeasuringEndAnalog;
    QDoubleSpinBox* rangeBox = m_ui->doubleSpinBoxMeasuringRangeAnalog;
    {
        // Without the blockers each setValue would call onAnalogBoxChanged again while the boxes
        // are only partly updated.
        const QSignalBlocker blockStart(startBox);
        const QSignalBlocker blockEnd(endBox);
        startBox->setValue(start);
        endBox->setValue(end);
    }
    const QSignalBlocker blockRange(rangeBox);
    // The range may go as far as the end box allows from this start: with an end box from 0 to 20
    // and a start of 4, from -4 to 16. The limits come before the value because setValue cuts off
    // what lies outside them.
    rangeBox->setMinimum(endBox->minimum() - start);
    rangeBox->setMaximum(endBox->maximum() - start);
    rangeBox->setValue(end - start);
}

// Both a user's edit and updateAnalogDiagram come through here. The caller has to pass a start
// that is not above the end.
void DialogKH168x::applyDistanceRange(double start, double end)
{
    QDoubleSpinBox* startBox = d->m_ui->doubleSpinBoxMeasuringRangeStartDistance;
    QDoubleSpinBox* endBox = d->m_ui->doubleSpinBoxMeasuringRangeEndDistance;
    QDoubleSpinBox* rangeBox = d->m_ui->doubleSpinBoxMeasuringRangeDistance;
    {
        const QSignalBlocker blockStart(startBox);
        const QSignalBlocker blockEnd(endBox);
        startBox->setValue(start);
        endBox->setValue(end);
    }
    const QSignalBlocker blockRange(rangeBox);
    // Unlike the analog range, this span cannot be negative. Its maximum reaches to the end of the
    // nominal range: a nominal range from -100 with span 200 and a start of -20 leave 120.
    rangeBox->setMinimum(0.0);
    // Before the nominal range is known the box keeps its own maximum.
    if (d->m_nominalRangeStart != kUnknown && d->m_nominalRangeSpan != kUnknown)
        rangeBox->setMaximum(d->m_nominalRangeStart + d->m_nominalRangeSpan - start);
    rangeBox->setValue(end - start);
}

void DialogKH168x::Private::refreshScalingToolTips()
{
    // These are the boxes whose limits this section changes while it runs, so their tool tips
    // would otherwise go stale. The analog start and end boxes keep theirs.
    for (QDoubleSpinBox* box :
         {m_ui->doubleSpinBoxMeasuringRangeStartDistance, m_ui->doubleSpinBoxMeasuringRangeEndDistance,
          m_ui->doubleSpinBoxMeasuringRangeDistance, m_ui->doubleSpinBoxMeasuringRangeAnalog})
        q->setValueRangeToolTip(box, box->minimum(), box->maximum());
}

// Draws from the cached readings and not from the boxes, and then sets the boxes from the same
// readings, so edits that were not applied are lost. It has to run after the readings it uses were
// refreshed.
void DialogKH168x::updateAnalogDiagram()
{
    const double known[] = {d->m_analogOutputStartDefault, d->m_analogOutputEndDefault, d->m_analogOutputStart,
                            d->m_analogOutputEnd,          d->m_nominalRangeStart,      d->m_nominalRangeSpan,
                            d->m_measuringRangeStart,      d->m_measuringRangeSpan};
    for (const double value : known) {
        // One missing value is enough to leave the diagram and all the boxes untouched.
        if (value == kUnknown)
            return;
    }
    const double s = d->m_measuringRangeStart;
    const double r = d->m_measuringRangeSpan;
    const double y1 = d->m_analogOutputStart;
    const double y2 = d->m_analogOutputEnd;
    const double n0 = d->m_nominalRangeStart;
    const double nr = d->m_nominalRangeSpan;
    // A span of 0 has no slope, a nominal span of 0 no width: the diagram
    // keeps what it showed.
    if (r == 0.0 || nr == 0.0)
        return;
    // The line through the two calibration points: for -50 to 50 mm and an output of 4 to 20, the
    // slope is 16 / 100 = 0.16 and the offset 4 + 0.16 * 50 = 12.
    d->m_analogSlope = (y2 - y1) / r;
    d->m_analogOffset = y1 - d->m_analogSlope * s;

    XJQtLinearizationPlot* plot = d->m_ui->xjqtLinearizationPlot;
    // The axis shows the line at the ends of the nominal range, not of the measuring range. With
    // the numbers above and a nominal range from -100 to 100 it runs from -4 to 28.
    plot->setMinYAxis(d->m_analogSlope * n0 + d->m_analogOffset);
    plot->setMaxYAxis(d->m_analogSlope * (n0 + nr) + d->m_analogOffset);
    // The axis runs from -100 to 100 mm: placed so that the nominal range
    // fills the width.
    plot->setX1RelativePosition((-100.0 - n0) / nr);
    plot->setX2RelativePosition((100.0 - n0) / nr);
    plot->setCalibrationX1Value(s);
    plot->setCalibrationX2Value(s + r);
    plot->setCalibrationY1Value(y1);
    plot->setCalibrationY2Value(y2);
    d->m_ui->labelNominalRangeMin->setText(QStringLiteral("%1mm").arg(n0, 0, 'f', 2));
    d->m_ui->labelNominalRangeMax->setText(QStringLiteral("%1mm").arg(n0 + nr, 0, 'f', 2));

    for (QDoubleSpinBox* box :
         {d->m_ui->doubleSpinBoxMeasuringRangeStartDistance, d->m_ui->doubleSpinBoxMeasuringRangeEndDistance}) {
        const QSignalBlocker blocker(box);
        // Done before applyDistanceRange sets the values, which the old limits might cut off.
        // Changing the range can itself change a box's value, hence the blocker.
        box->setRange(n0, n0 + nr);
    }
    applyDistanceRange(s, s + r);
    // The range is a difference of two outputs, so it carries the same unit as the end box.
    d->m_ui->doubleSpinBoxMeasuringRangeAnalog->setSuffix(d->m_ui->doubleSpinBoxMeasuringEndAnalog->suffix());
    d->applyAnalogRange(y1, y2);
    d->refreshScalingToolTips();
}

void DialogKH168x::Private::writeAnalogRange(bool reset)
{
    // Reset writes the defaults read from the sensor, and Apply what the boxes show. The end is
    // written only after the start was accepted.
    const double start = reset ? m_analogOutputStartDefault : m_ui->doubleSpinBoxMeasuringStartAnalog->value();
    const double end = reset ? m_analogOutputEndDefault : m_ui->doubleSpinBoxMeasuringEndAnalog->value();
    const WaitCursor cursor;
    // Defaults never read are not written.
    if (start != kUnknown && end != kUnknown && m_quiet.write(key(AnalogStart), general6(start)) == 0)
        m_quiet.write(key(AnalogEnd), general6(end));
    // Read back even if nothing was written or a write failed, so the diagram and boxes are set
    // from the cached readings and not from the attempted values.
    q->readConfigParameter(AnalogStart, MapContainerList::Read);
    q->readConfigParameter(AnalogEnd, MapContainerList::Read);
    q->updateAnalogDiagram();
}

void DialogKH168x::Private::writeDistanceRange(bool reset)
{
    // Reset takes the whole nominal range as the measuring range. The sensor wants start and span,
    // so Apply takes the span box and not the end box.
    const double start = reset ? m_nominalRangeStart : m_ui->doubleSpinBoxMeasuringRangeStartDistance->value();
    const double span = reset ? m_nominalRangeSpan : m_ui->doubleSpinBoxMeasuringRangeDistance->value();
    const WaitCursor cursor;
    if (start != kUnknown && span != kUnknown && m_quiet.write(key(RangeStartWrite), general6(start)) == 0)
        m_quiet.write(key(RangeSpanWrite), general6(span));
    // Comes after the range writes and before the readings below, which are to show the reloaded
    // values.
    m_quiet.write(key(Reload), QStringLiteral("1"));
    if (m_nominalRangeSpan != kUnknown) {
        const QSignalBlocker blocker(m_ui->doubleSpinBoxMeasuringRangeDistance);
        // The box's maximum still fits the old start. With a nominal range from -100 to 100 and a
        // start of 50 it is 50, and a span of 200 read back after a reset would be cut to 50.
        m_ui->doubleSpinBoxMeasuringRangeDistance->setMaximum(m_nominalRangeSpan);
    }
    q->readConfigParameter(RangeSpan, MapContainerList::Read);
    q->readConfigParameter(RangeStart, MapContainerList::Read);
    // Limits are held in percent of the span, so what they mean in millimetres changes with the
    // range. This has to follow both readings.
    q->updateLimitSpinBoxes();
    q->updateAnalogDiagram();
    if (m_ui->radioButtonGenerateTestData->isChecked())
        q->loadTestData(QString());
}

void DialogKH168x::Private::onDistanceButton(bool reset)
{
    // Polling pauses for the whole exchange, so that its readings do not fall between the writes
    // and the reload.
    q->stopDistancePolling();
    writeDistanceRange(reset);
    // Set before polling starts again, so the request for an automatic setup is already in place
    // by then.
    m_automaticSetupPending = true;
    startDistancePolling();
}
