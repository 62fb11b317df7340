// The analog output scaling section: the characteristic line from the
// cached ranges, the coupled boxes of the analog and distance groups, and
// their Apply and Reset writes.
#include "Dialogs/KH168x/DialogKH168x.h"
#include "Dialogs/KH168x/DialogKH168xCommon.h"
#include "Dialogs/KH168x/DialogKH168xParameters.h"
#include "Dialogs/KH168x/DialogKH168xState.h"
#include "Dialogs/KH168x/ui_DialogKH168x.h"

#include "Lumbrin/xjqtlinearizationplot.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

using kh168x::general6;
using kh168x::WaitCursor;
using namespace kh168x;

void DialogKH168x::connectScalingSignals()
{
    const auto valueChanged = QOverload<double>::of(&QDoubleSpinBox::valueChanged);
    for (QDoubleSpinBox* box : {m_ui->doubleSpinBoxMeasuringStartAnalog, m_ui->doubleSpinBoxMeasuringEndAnalog,
                                m_ui->doubleSpinBoxMeasuringRangeAnalog})
        connect(box, valueChanged, this, [this, box]() { onAnalogBoxChanged(box); });
    for (QDoubleSpinBox* box :
         {m_ui->doubleSpinBoxMeasuringRangeStartDistance, m_ui->doubleSpinBoxMeasuringRangeEndDistance,
          m_ui->doubleSpinBoxMeasuringRangeDistance})
        connect(box, valueChanged, this, [this, box]() { onDistanceBoxChanged(box); });
    connect(m_ui->pushButtonApplyMeasuringRangeAnalog, &QPushButton::clicked, this,
            [this]() { writeAnalogRange(false); });
    connect(m_ui->pushButtonResetMeasuringRangeAnalog, &QPushButton::clicked, this,
            [this]() { writeAnalogRange(true); });
    connect(m_ui->pushButtonApplyDistance, &QPushButton::clicked, this, [this]() { onDistanceButton(false); });
    connect(m_ui->pushButtonResetDistance, &QPushButton::clicked, this, [this]() { onDistanceButton(true); });
}

void DialogKH168x::onAnalogBoxChanged(QObject* sender)
{
    const double start = m_ui->doubleSpinBoxMeasuringStartAnalog->value();
    const double end = sender == m_ui->doubleSpinBoxMeasuringRangeAnalog
                           ? start + m_ui->doubleSpinBoxMeasuringRangeAnalog->value()
                           : m_ui->doubleSpinBoxMeasuringEndAnalog->value();
    applyAnalogRange(start, end);
    refreshScalingToolTips();
}

void DialogKH168x::onDistanceBoxChanged(QObject* sender)
{
    double start = m_ui->doubleSpinBoxMeasuringRangeStartDistance->value();
    double end = m_ui->doubleSpinBoxMeasuringRangeEndDistance->value();
    if (sender == m_ui->doubleSpinBoxMeasuringRangeDistance) {
        end = start + m_ui->doubleSpinBoxMeasuringRangeDistance->value();
    } else if (start > end) {
        // The edited end drags the other one along.
        if (sender == m_ui->doubleSpinBoxMeasuringRangeStartDistance)
            end = start;
        else
            start = end;
    }
    applyDistanceRange(start, end);
    refreshScalingToolTips();
}

void DialogKH168x::applyAnalogRange(double start, double end)
{
    QDoubleSpinBox* startBox = m_ui->doubleSpinBoxMeasuringStartAnalog;
    QDoubleSpinBox* endBox = m_ui->doubleSpinBoxMeasuringEndAnalog;
    QDoubleSpinBox* rangeBox = m_ui->doubleSpinBoxMeasuringRangeAnalog;
    {
        const QSignalBlocker blockStart(startBox);
        const QSignalBlocker blockEnd(endBox);
        startBox->setValue(start);
        endBox->setValue(end);
    }
    const QSignalBlocker blockRange(rangeBox);
    rangeBox->setMinimum(endBox->minimum() - start);
    rangeBox->setMaximum(endBox->maximum() - start);
    rangeBox->setValue(end - start);
}

void DialogKH168x::applyDistanceRange(double start, double end)
{
    QDoubleSpinBox* startBox = m_ui->doubleSpinBoxMeasuringRangeStartDistance;
    QDoubleSpinBox* endBox = m_ui->doubleSpinBoxMeasuringRangeEndDistance;
    QDoubleSpinBox* rangeBox = m_ui->doubleSpinBoxMeasuringRangeDistance;
    {
        const QSignalBlocker blockStart(startBox);
        const QSignalBlocker blockEnd(endBox);
        startBox->setValue(start);
        endBox->setValue(end);
    }
    const QSignalBlocker blockRange(rangeBox);
    rangeBox->setMinimum(0.0);
    // Before the nominal range is known the box keeps its own maximum.
    if (m_state->m_nominalRangeStart != kUnknown && m_state->m_nominalRangeSpan != kUnknown)
        rangeBox->setMaximum(m_state->m_nominalRangeStart + m_state->m_nominalRangeSpan - start);
    rangeBox->setValue(end - start);
}

void DialogKH168x::refreshScalingToolTips()
{
    for (QDoubleSpinBox* box :
         {m_ui->doubleSpinBoxMeasuringRangeStartDistance, m_ui->doubleSpinBoxMeasuringRangeEndDistance,
          m_ui->doubleSpinBoxMeasuringRangeDistance, m_ui->doubleSpinBoxMeasuringRangeAnalog})
        setValueRangeToolTip(box, box->minimum(), box->maximum());
}

void DialogKH168x::updateAnalogDiagram()
{
    const double known[] = {m_state->m_analogOutputStartDefault, m_state->m_analogOutputEndDefault,
                            m_state->m_analogOutputStart,        m_state->m_analogOutputEnd,
                            m_state->m_nominalRangeStart,        m_state->m_nominalRangeSpan,
                            m_state->m_measuringRangeStart,      m_state->m_measuringRangeSpan};
    for (const double value : known) {
        if (value == kUnknown)
            return;
    }
    const double s = m_state->m_measuringRangeStart;
    const double r = m_state->m_measuringRangeSpan;
    const double y1 = m_state->m_analogOutputStart;
    const double y2 = m_state->m_analogOutputEnd;
    const double n0 = m_state->m_nominalRangeStart;
    const double nr = m_state->m_nominalRangeSpan;
    // A span of 0 has no slope, a nominal span of 0 no width: the diagram
    // keeps what it showed.
    if (r == 0.0 || nr == 0.0)
        return;
    m_state->m_analogSlope = (y2 - y1) / r;
    m_state->m_analogOffset = y1 - m_state->m_analogSlope * s;

    XJQtLinearizationPlot* plot = m_ui->xjqtLinearizationPlot;
    plot->setMinYAxis(m_state->m_analogSlope * n0 + m_state->m_analogOffset);
    plot->setMaxYAxis(m_state->m_analogSlope * (n0 + nr) + m_state->m_analogOffset);
    // The axis runs from -100 to 100 mm: placed so that the nominal range
    // fills the width.
    plot->setX1RelativePosition((-100.0 - n0) / nr);
    plot->setX2RelativePosition((100.0 - n0) / nr);
    plot->setCalibrationX1Value(s);
    plot->setCalibrationX2Value(s + r);
    plot->setCalibrationY1Value(y1);
    plot->setCalibrationY2Value(y2);
    m_ui->labelNominalRangeMin->setText(QStringLiteral("%1mm").arg(n0, 0, 'f', 2));
    m_ui->labelNominalRangeMax->setText(QStringLiteral("%1mm").arg(n0 + nr, 0, 'f', 2));

    for (QDoubleSpinBox* box :
         {m_ui->doubleSpinBoxMeasuringRangeStartDistance, m_ui->doubleSpinBoxMeasuringRangeEndDistance}) {
        const QSignalBlocker blocker(box);
        box->setRange(n0, n0 + nr);
    }
    applyDistanceRange(s, s + r);
    m_ui->doubleSpinBoxMeasuringRangeAnalog->setSuffix(m_ui->doubleSpinBoxMeasuringEndAnalog->suffix());
    applyAnalogRange(y1, y2);
    refreshScalingToolTips();
}

void DialogKH168x::writeAnalogRange(bool reset)
{
    const double start = reset ? m_state->m_analogOutputStartDefault : m_ui->doubleSpinBoxMeasuringStartAnalog->value();
    const double end = reset ? m_state->m_analogOutputEndDefault : m_ui->doubleSpinBoxMeasuringEndAnalog->value();
    const WaitCursor cursor;
    // Defaults never read are not written.
    if (start != kUnknown && end != kUnknown && m_quiet.write(key(AnalogStart), general6(start)) == 0)
        m_quiet.write(key(AnalogEnd), general6(end));
    readConfigParameter(AnalogStart, MapContainerList::Read);
    readConfigParameter(AnalogEnd, MapContainerList::Read);
    updateAnalogDiagram();
}

void DialogKH168x::writeDistanceRange(bool reset)
{
    const double start = reset ? m_state->m_nominalRangeStart : m_ui->doubleSpinBoxMeasuringRangeStartDistance->value();
    const double span = reset ? m_state->m_nominalRangeSpan : m_ui->doubleSpinBoxMeasuringRangeDistance->value();
    const WaitCursor cursor;
    if (start != kUnknown && span != kUnknown && m_quiet.write(key(RangeStartWrite), general6(start)) == 0)
        m_quiet.write(key(RangeSpanWrite), general6(span));
    m_quiet.write(key(Reload), QStringLiteral("1"));
    if (m_state->m_nominalRangeSpan != kUnknown) {
        const QSignalBlocker blocker(m_ui->doubleSpinBoxMeasuringRangeDistance);
        m_ui->doubleSpinBoxMeasuringRangeDistance->setMaximum(m_state->m_nominalRangeSpan);
    }
    readConfigParameter(RangeSpan, MapContainerList::Read);
    readConfigParameter(RangeStart, MapContainerList::Read);
    updateLimitSpinBoxes();
    updateAnalogDiagram();
    if (m_ui->radioButtonGenerateTestData->isChecked())
        loadTestData(QString());
}

void DialogKH168x::onDistanceButton(bool reset)
{
    stopDistancePolling();
    writeDistanceRange(reset);
    m_automaticSetupPending = true;
    startDistancePolling();
}
