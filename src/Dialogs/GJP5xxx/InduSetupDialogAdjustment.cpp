// The output page (type selection, automatic detection, live gauge) and the
// two-point and zero-point adjustment of the inductive setup page.
#include "Dialogs/GJP5xxx/InduSetupDialog.h"

#include "ui_InduSetupDialog.h"

#include "Lumbrin/xjqtlinearizationplot.h"
#include "Lumbrin/xjqtnumberlabel.h"
#include "Lumbrin/xjqtradialchart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

const QString kOutOfRangeStyle = QStringLiteral("*{color: red;\tbackground-color: yellow;}");
const QColor kBandColor(255, 48, 48, 50);
const QColor kTransparent(212, 236, 212, 0);
const QString kLockedPercentStyle = QStringLiteral("font-size: 10pt; font-weight: normal;");
const QString kOpenPercentStyle = QStringLiteral("QLabel {font-size: 14pt; font-weight: bold;}");
const char* const kStartIcon = ":icons/sorvex_start.svg";
const char* const kStopIcon = ":icons/sorvex_stop.svg";

double relativeX(double percent)
{
    return 0.5 + 0.003 * percent;
}

QString general(double value)
{
    return QString::number(value, 'g', 6);
}

}  // namespace

double InduSetupDialog::roundToDecimals(double value, int decimals)
{
    return QStringLiteral("%1").arg(value, 10, 'f', decimals, QLatin1Char(' ')).trimmed().toDouble();
}

double InduSetupDialog::sensitivity() const
{
    const double s = std::fabs(m_currentSensor.sensitivity.toDouble());
    return std::isfinite(s) ? s : 0.0;
}

// --- output types -----------------------------------------------------------

void InduSetupDialog::fillAnalogOutTypes()
{
    m_analogOutTypes = {
        {0x0100, QStringLiteral("V"), 0.0, 10.0, 12, false, 1},
        {0x0200, QStringLiteral("V"), 2.0, 10.0, 12, false, 2},
        {0x0300, QStringLiteral("V"), 0.0, 5.0, 12, false, 3},
        {0x0400, QStringLiteral("V"), 0.5, 4.5, 12, false, 4},
        {0x0800, QStringLiteral("mA"), 4.0, 20.0, 12, false, 5},
        {0x1000, QStringLiteral("mA"), 0.0, 20.0, 12, false, 6},
        {0x1800, QStringLiteral("mA"), 0.0, 10.0, 12, false, 7},
        {0x6000, QStringLiteral("mA"), 4.0, 20.0, 12, true, 8},
        {0x2000, QStringLiteral("V"), 2.0, 10.0, 12, true, 9},
    };
}

AnalogOutType InduSetupDialog::findAnalogOutType() const
{
    if (m_analogOutTypes.isEmpty())
        return AnalogOutType();
    const uint32_t word = uint32_t(m_statusWord);
    const uint32_t mask = (word & 0x2000) ? 0x6000 : (word & 0x8000) ? 0x1800 : 0x0700;
    for (const AnalogOutType& type : m_analogOutTypes) {
        if (type.code == (word & mask))
            return type;
    }
    return m_analogOutTypes.last();
}

QString InduSetupDialog::analogOutTypeText(const AnalogOutType& type)
{
    if (type.automatic) {
        m_ui->btnAutoDetectAnalog->setText(QStringLiteral("Auto"));
        m_ui->btnAutoDetectAnalog->show();
    } else {
        m_ui->btnAutoDetectAnalog->hide();
    }
    return QStringLiteral("%1 %2 %3 .. %4 %3")
        .arg(QString(), QStringLiteral("%1").arg(type.minimum, 4, 'f', 1, QLatin1Char(' ')), type.unit,
             QStringLiteral("%1").arg(type.maximum, 4, 'f', 1, QLatin1Char(' ')));
}

void InduSetupDialog::showAnalogOutAutomaticState()
{
    if (m_statusWord & 0x2000) {
        m_adjustment.confirmedAnalogTypeIndex = 0;
        m_ui->label_AutomaticState->show();
        m_ui->btnAutoDetectAnalog->show();
        QString text = QStringLiteral("n/a");
        if (m_analogOutTypes.size() > 8)
            text = analogOutTypeText(m_analogOutTypes.at((m_statusWord & 0x4000) ? 7 : 8));
        m_ui->label_AutomaticState->setText(text);
    } else {
        m_adjustment.confirmedAnalogTypeIndex = m_currentAnalogOutType.listIndex;
        m_ui->label_AutomaticState->hide();
        m_ui->btnAutoDetectAnalog->hide();
    }
    showConfirmedAnalogOutType();
}

// Shown with the signals blocked: a read word never asks to write. The
// automatic types of an unknown word have no entry; the selection stays.
void InduSetupDialog::showConfirmedAnalogOutType()
{
    QComboBox* combo = m_ui->comboAnalogOutType;
    const int index = m_adjustment.confirmedAnalogTypeIndex;
    const QSignalBlocker blocker(combo);
    if (index >= 0 && index < combo->count())
        combo->setCurrentIndex(index);
}

void InduSetupDialog::RequestAnalogOutTypeSwitch()
{
    const int index = m_ui->comboAnalogOutType->currentIndex();
    if (index == m_adjustment.confirmedAnalogTypeIndex)
        return;
    QMessageBox box(this);
    box.setText(tr("$ChangeAnalogType$"));
    box.setInformativeText(tr("$ReallyChange$"));
    QPushButton* yes = box.addButton(tr("$Yes$"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(tr("$No$"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    box.setWindowModality(Qt::WindowModal);
    box.exec();
    const QSignalBlocker blocker(m_ui->comboAnalogOutType);
    if (box.clickedButton() != yes) {
        m_ui->comboAnalogOutType->setCurrentIndex(m_adjustment.confirmedAnalogTypeIndex);
        return;
    }
    // A read while the box was open may have moved the selection: the
    // user's choice is what goes out.
    m_ui->comboAnalogOutType->setCurrentIndex(index);
    SetAnalogOutType();
}

void InduSetupDialog::SetAnalogOutType()
{
    const int index = m_ui->comboAnalogOutType->currentIndex();
    if (index > 0) {
        m_ui->btnAutoDetectAnalog->hide();
        if (m_analogOutTypes.size() > index)
            m_currentAnalogOutType = m_analogOutTypes.at(index - 1);
    }
    uint32_t code = m_currentAnalogOutType.code;
    if (index == 0) {
        code |= 0x2002;
        m_ui->btnAutoDetectAnalog->show();
    }
    if (m_currentAnalogOutType.unit == QLatin1String("mA"))
        code |= 0x8000;
    m_statusWord = int((uint32_t(m_statusWord) & ~0xFF00u) | code | 0x0002u);
    // A refused switch is reported, and the read-back shows what stays.
    if (writeStatusRequest(m_statusWord))
        m_statusTimer.start();
    refreshConfiguration();
}

// --- the gauge --------------------------------------------------------------

void InduSetupDialog::updateAnalogOutputGauge()
{
    double value = -1.0;
    const double rawSpan = m_sensorRawX2 - m_sensorRawX1;
    if (std::fabs(rawSpan) >= 10000)
        value =
            (m_currentRawValue - m_sensorRawX1) / rawSpan * (m_sensorAnalogX2 - m_sensorAnalogX1) + m_sensorAnalogX1;
    const AnalogOutType& type = m_currentAnalogOutType;
    const double range = type.maximum - type.minimum;
    XJQtRadialChart* gauge = m_ui->radialAnalogOutput;
    gauge->setUnit(type.unit);
    gauge->setMinValue(type.minimum - 0.1 * range);
    gauge->setMaxValue(type.maximum + 0.1 * range);
    gauge->setStartOrigin(type.minimum + 0.5 * range);
    gauge->setStartAngle(-90);
    gauge->setEndAngle(90);
    gauge->setTickCount(type.tickCount);
    value = roundToDecimals(value, 2);
    const double low = std::min(type.minimum, type.maximum);
    const double high = std::max(type.minimum, type.maximum);
    const double margin = std::fabs(0.2 * range);
    gauge->setValue(std::clamp(value, low - margin, high + margin));
}

// --- diagrams -----------------------------------------------------------------

void InduSetupDialog::highlight(QWidget* box, bool on)
{
    box->setStyleSheet(on ? kOutOfRangeStyle : QStringLiteral(" "));
}

void InduSetupDialog::setButtonEnabled(QPushButton* button, bool enabled)
{
    if (button->isEnabled() != enabled)
        button->setEnabled(enabled);
}

void InduSetupDialog::updateTwoPointDiagram()
{
    XJQtLinearizationPlot* plot = m_ui->induJustageTwoPoint;
    plot->setValidRangeColor(kTransparent);
    plot->setInvalidRangeColor(kTransparent);
    const double scale = sensitivity() * 0.01;
    if (std::fabs(scale) < 10)
        return;
    highlight(m_ui->dSpinAnalogValX2, false);
    highlight(m_ui->dSpinAnalogValX1, false);
    const AnalogOutType& type = m_currentAnalogOutType;
    const double margin = std::fabs(type.maximum - type.minimum) * 0.05;
    const Adjustment& a = m_adjustment;
    const double p1 = a.rawValX1 / scale;
    const double p2 = a.rawValX2 / scale;
    if (a.stepX2Active) {
        plot->setValidRangeStart(relativeX(p1 - 20));
        plot->setValidRangeEnd(relativeX(p1 + 20));
        plot->setValidRangeColor(kBandColor);
        m_ui->xjqtNumberLabel_2->setValue(p2, 2, QString());
        m_ui->xjqtNumberLabel_4->setValue(p2, 2, QString());
        const bool acceptable = std::fabs(p2 - p1) > 20 && std::fabs(a.analogValX1 - a.analogValX2) > 0.5 &&
                                type.minimum - margin <= a.analogValX2 && a.analogValX2 <= type.maximum + margin;
        setButtonEnabled(m_ui->btnAcceptPosX2, acceptable);
        highlight(m_ui->dSpinAnalogValX2, a.analogValX2 < type.minimum || a.analogValX2 > type.maximum);
    }
    if (a.stepX1Active) {
        setButtonEnabled(m_ui->btnAcceptPosX1,
                         type.minimum - margin <= a.analogValX1 && a.analogValX1 <= type.maximum + margin);
        highlight(m_ui->dSpinAnalogValX1, a.analogValX1 < type.minimum || a.analogValX1 > type.maximum);
        m_ui->xjqtNumberLabel->setValue(p1, 2, QString());
        m_ui->xjqtNumberLabel_3->setValue(p1, 2, QString());
    }
    updateLinearizationPlot(plot);
}

// A sensitivity of 0 (not read yet) leaves the displays as they are.
void InduSetupDialog::updateZeroPointDiagram()
{
    const double scale = sensitivity() * 0.01;
    if (scale == 0.0)
        return;
    XJQtLinearizationPlot* plot = m_ui->induJustageZeroPoint;
    plot->setValidRangeColor(kTransparent);
    plot->setInvalidRangeColor(kTransparent);
    plot->setX1RelativePosition(0.2);
    plot->setX2RelativePosition(0.8);
    highlight(m_ui->dSpinAnalog_ZeroPointX0, false);
    highlight(m_ui->dSpinAnalog_ZeroPointX2, false);
    const AnalogOutType& type = m_currentAnalogOutType;
    const double margin = std::fabs(type.maximum - type.minimum) * 0.05;
    const Adjustment& a = m_adjustment;
    const double p1 = a.rawValX1 / scale;
    const double p2 = a.rawValX2 / scale;
    if (a.stepX2Active) {
        plot->setValidRangeStart(relativeX(p1 - 10));
        plot->setValidRangeEnd(relativeX(p1 + 10));
        plot->setValidRangeColor(kBandColor);
        const bool acceptable = std::fabs(p2 - p1) > 10 && std::fabs(a.analogValX1 - a.analogValX2) > 0.5 &&
                                type.minimum - margin <= a.analogValX2 && a.analogValX2 <= type.maximum + margin;
        setButtonEnabled(m_ui->btnAccept_ZeroPointX2, acceptable);
        highlight(m_ui->dSpinAnalog_ZeroPointX2, a.analogValX2 < type.minimum || a.analogValX2 > type.maximum);
        m_ui->xjqtNumberLabel_4->setValue(p2, 2, QString());
        m_ui->xjqtNumberLabel_2->setValue(p2, 2, QString());
    }
    if (a.stepX1Active) {
        highlight(m_ui->dSpinAnalog_ZeroPointX0, a.analogValX1 < type.minimum || a.analogValX1 > type.maximum);
        plot->setValidRangeStart(0.47);
        plot->setValidRangeEnd(0.53);
        plot->setInvalidRangeColor(kBandColor);
        m_ui->xjqtNumberLabel_3->setValue(p1, 2, QString());
        m_ui->xjqtNumberLabel->setValue(p1, 2, QString());
    }
    updateLinearizationPlot(plot);
}

void InduSetupDialog::checkZeroPointX0Position()
{
    const double s = sensitivity();
    bool acceptable = false;
    if (s != 0.0) {
        const double p = std::clamp(roundToDecimals(m_adjustment.rawValX1 * 100.0 / s, 2), -168.0, 168.0);
        acceptable = m_adjustment.stepX1Active && std::fabs(p) < 10;
    }
    setButtonEnabled(m_ui->btnAccept_ZeroPointX0, acceptable);
}

void InduSetupDialog::updateLinearizationPlot(XJQtLinearizationPlot* plot)
{
    const double s = sensitivity();
    if (s == 0.0)
        return;
    const bool active = m_adjustment.stepX1Active || m_adjustment.stepX2Active;
    const AnalogOutType& type = m_currentAnalogOutType;
    plot->setMinYAxis(type.minimum);
    plot->setMaxYAxis(type.maximum);
    plot->setCalibrationLineColor(QColor(85, 170, 250, 250));
    const double rawSpan = m_sensorRawX2 - m_sensorRawX1;
    const double mmSpan = m_sensorMMPosX2 - m_sensorMMPosX1;
    double atMinus100 = m_sensorMMPosX1;
    double atPlus100 = m_sensorMMPosX2;
    if (m_sensorMMPosX1 == m_sensorMMPosX2 || rawSpan == 0.0) {
        plot->setCalibrationX1Value(m_sensorRawX1 * 100 / s);
        plot->setCalibrationX2Value(m_sensorRawX2 * 100 / s);
    } else {
        plot->setCalibrationX1Value(m_sensorMMPosX1);
        plot->setCalibrationX2Value(m_sensorMMPosX2);
        atMinus100 = m_sensorMMPosX1 - (m_sensorRawX1 + s) / rawSpan * mmSpan;
        atPlus100 = m_sensorMMPosX1 + (s - m_sensorRawX1) / rawSpan * mmSpan;
    }
    plot->setX3Label(QString());
    plot->setX1Label(QString());
    plot->setX2Label(QString());
    plot->setUnitYAxis(type.unit);
    double curY = -1.0;
    double curMM = -1.0;
    if (std::fabs(rawSpan) >= 10000) {
        const double t = (m_currentRawValue - m_sensorRawX1) / rawSpan;
        curY = m_sensorAnalogX1 + t * (m_sensorAnalogX2 - m_sensorAnalogX1);
        curMM = m_sensorMMPosX1 + t * mmSpan;
    }
    double curX = 0.0;
    if (std::fabs(m_sensorMMPosX1 - m_sensorMMPosX2) > 0.001) {
        plot->setX1Label(QStringLiteral("-100 %"));
        plot->setX2Label(QStringLiteral("+100 %"));
        plot->setUnitXAxis(QStringLiteral(" mm"));
        plot->setMinXAxis(roundToDecimals(atMinus100, 2));
        plot->setMaxXAxis(roundToDecimals(atPlus100, 2));
        curX = curMM;
    } else {
        plot->setUnitXAxis(QStringLiteral(" %"));
        plot->setMinXAxis(-100);
        plot->setMaxXAxis(100);
        curX = std::clamp(m_currentRawValue * 100 / s, -280.0, 280.0);
    }
    plot->setCalibrationY1Value(m_sensorAnalogX1);
    plot->setCalibrationY2Value(m_sensorAnalogX2);
    plot->setCurrentX(roundToDecimals(curX, 2));
    plot->setCurrentY(roundToDecimals(curY, 2));
    if (active) {
        const double p = std::clamp(m_currentRawValue * 100 / s, -280.0, 280.0);
        for (XJQtLinearizationPlot* both : {m_ui->induJustageTwoPoint, m_ui->induJustageZeroPoint}) {
            both->setCurrentCalibrationUnit(QStringLiteral(" %"));
            both->setCurrentPercentage(p);
        }
    }
}

void InduSetupDialog::showCalibrationInfo(bool outOfRange)
{
    m_outOfRangeShown = outOfRange;
    for (QLabel* label : {m_ui->calibrationInfoZeroPoint, m_ui->calibrationInfoTwoPoint}) {
        label->setVisible(outOfRange);
        if (outOfRange) {
            label->setText(tr("$OutOfRange$"));
            label->setStyleSheet(QStringLiteral("QLabel{color: #ff0000;}"));
        }
    }
}

// --- locking the inputs of a point -----------------------------------------

void InduSetupDialog::lockInputs(QWidget* a, QWidget* b, QWidget* c, QWidget* percent, QPushButton* accept)
{
    for (QWidget* w : {a, b, c}) {
        if (w)
            w->setEnabled(false);
    }
    percent->setStyleSheet(kLockedPercentStyle);
    // The accept button goes off a moment later, also when opened meanwhile.
    QPointer<QPushButton> button(accept);
    QTimer::singleShot(25, this, [button]() {
        if (button)
            button->setEnabled(false);
    });
}

void InduSetupDialog::lockTwoPointX1Inputs()
{
    lockInputs(m_ui->checkBoxUseDistanceInMM_Two, m_ui->dSpinMillimeterX1, m_ui->dSpinAnalogValX1,
               m_ui->xjqtNumberLabel, m_ui->btnAcceptPosX1);
}

void InduSetupDialog::lockTwoPointX2Inputs()
{
    lockInputs(m_ui->dSpinMillimeterX2, m_ui->dSpinAnalogValX2, nullptr, m_ui->xjqtNumberLabel_2, m_ui->btnAcceptPosX2);
}

void InduSetupDialog::lockZeroPointX0Inputs()
{
    lockInputs(m_ui->checkBoxUseDistanceInMM_Zero, m_ui->dSpinMM_ZeroPointX0, m_ui->dSpinAnalog_ZeroPointX0,
               m_ui->xjqtNumberLabel_3, m_ui->btnAccept_ZeroPointX0);
}

void InduSetupDialog::lockZeroPointX2Inputs()
{
    lockInputs(m_ui->dSpinMM_ZeroPointX2, m_ui->dSpinAnalog_ZeroPointX2, nullptr, m_ui->xjqtNumberLabel_4,
               m_ui->btnAccept_ZeroPointX2);
}

void InduSetupDialog::unlockTwoPointX1Inputs()
{
    m_ui->checkBoxUseDistanceInMM_Two->setEnabled(true);
    m_ui->dSpinAnalogValX1->setEnabled(true);
    m_ui->btnAcceptPosX1->setEnabled(true);
    m_ui->dSpinMillimeterX1->setEnabled(m_adjustment.useDistanceInMM);
    m_ui->xjqtNumberLabel->setStyleSheet(kOpenPercentStyle);
}

void InduSetupDialog::unlockTwoPointX2Inputs()
{
    m_ui->dSpinAnalogValX2->setEnabled(true);
    m_ui->btnAcceptPosX2->setEnabled(true);
    m_ui->dSpinMillimeterX2->setEnabled(m_adjustment.useDistanceInMM);
    m_ui->x2TypeTwoPoint->setEnabled(m_adjustment.useDistanceInMM);
    m_ui->xjqtNumberLabel_2->setStyleSheet(kOpenPercentStyle);
}

void InduSetupDialog::unlockZeroPointX0Inputs()
{
    m_ui->checkBoxUseDistanceInMM_Zero->setEnabled(true);
    m_ui->dSpinAnalog_ZeroPointX0->setEnabled(true);
    m_ui->btnAccept_ZeroPointX0->setEnabled(true);
    m_ui->dSpinMM_ZeroPointX0->setEnabled(m_adjustment.useDistanceInMM);
    m_ui->xjqtNumberLabel_3->setStyleSheet(kOpenPercentStyle);
}

void InduSetupDialog::unlockZeroPointX2Inputs()
{
    m_ui->dSpinAnalog_ZeroPointX2->setEnabled(true);
    m_ui->btnAccept_ZeroPointX2->setEnabled(true);
    m_ui->dSpinMM_ZeroPointX2->setEnabled(m_adjustment.useDistanceInMM);
    m_ui->x2TypeZero->setEnabled(m_adjustment.useDistanceInMM);
    m_ui->xjqtNumberLabel_4->setStyleSheet(kOpenPercentStyle);
}

// --- positions and desired values -----------------------------------------

void InduSetupDialog::UpdateX1AnalogValTwoPoint()
{
    if (m_adjustment.stepX1Active)
        m_adjustment.analogValX1 = m_ui->dSpinAnalogValX1->value();
}

void InduSetupDialog::UpdateX1AnalogValZeroPoint()
{
    m_adjustment.analogValX1 = m_ui->dSpinAnalog_ZeroPointX0->value();
}

void InduSetupDialog::UpdateX2AnalogValTwoPoint()
{
    m_adjustment.analogValX2 = m_ui->dSpinAnalogValX2->value();
}

void InduSetupDialog::UpdateX2AnalogValZeroPoint()
{
    m_adjustment.analogValX2 = m_ui->dSpinAnalog_ZeroPointX2->value();
}

void InduSetupDialog::UpdateX1MMPosTwoPoint()
{
    m_adjustment.mmPosX1 = m_ui->dSpinMillimeterX1->value();
}

void InduSetupDialog::UpdateZeroPointMMPosX0Changed()
{
    m_adjustment.mmPosX1 = m_ui->dSpinMM_ZeroPointX0->value();
}

void InduSetupDialog::UpdateX2MMPosTwoPoint()
{
    const int mode = m_ui->x2TypeTwoPoint->currentIndex();
    if (mode == 0)
        m_adjustment.mmPosX2 = m_ui->dSpinMillimeterX2->value();
    else if (mode == 1)
        m_adjustment.mmPosX2 = m_ui->dSpinMillimeterX2->value() + m_adjustment.mmPosX1;
}

void InduSetupDialog::UpdateZeroPointMMPosX2Changed()
{
    const int mode = m_ui->x2TypeZero->currentIndex();
    if (mode == 0)
        m_adjustment.mmPosX2 = m_ui->dSpinMM_ZeroPointX2->value();
    else if (mode == 1)
        m_adjustment.mmPosX2 = m_ui->dSpinMM_ZeroPointX2->value() + m_adjustment.mmPosX1;
}

void InduSetupDialog::onX2TypeChanged(int index)
{
    if (index != 0 && index != 1)
        return;
    const double shown = index == 0 ? m_adjustment.mmPosX2 : m_adjustment.mmPosX2 - m_adjustment.mmPosX1;
    for (QDoubleSpinBox* box : {m_ui->dSpinMillimeterX2, m_ui->dSpinMM_ZeroPointX2}) {
        const QSignalBlocker blocker(box);
        box->setValue(shown);
    }
}

void InduSetupDialog::EnableDistanceReference_Two()
{
    m_adjustment.useDistanceInMM = m_ui->checkBoxUseDistanceInMM_Two->isChecked();
    applyDistanceReference();
}

void InduSetupDialog::EnableDistanceReference_Zero()
{
    m_adjustment.useDistanceInMM = m_ui->checkBoxUseDistanceInMM_Zero->isChecked();
    applyDistanceReference();
}

void InduSetupDialog::applyDistanceReference()
{
    const bool mm = m_adjustment.useDistanceInMM;
    const bool x1 = mm && m_adjustment.stepX1Active;
    const bool x2 = mm && m_adjustment.stepX2Active;
    m_ui->dSpinMM_ZeroPointX0->setEnabled(x1);
    m_ui->dSpinMillimeterX1->setEnabled(x1);
    for (QWidget* w : std::initializer_list<QWidget*>{m_ui->dSpinMM_ZeroPointX2, m_ui->x2TypeZero,
                                                      m_ui->dSpinMillimeterX2, m_ui->x2TypeTwoPoint})
        w->setEnabled(x2);
    for (QDoubleSpinBox* box :
         {m_ui->dSpinMillimeterX1, m_ui->dSpinMillimeterX2, m_ui->dSpinMM_ZeroPointX0, m_ui->dSpinMM_ZeroPointX2})
        box->setValue(0.0);
    m_adjustment.mmPosX1 = 0.0;
    m_adjustment.mmPosX2 = 0.0;
}

// --- loading ----------------------------------------------------------------

void InduSetupDialog::loadTwoPointValues()
{
    Adjustment& a = m_adjustment;
    a.mmPosX1 = m_sensorMMPosX1;
    a.mmPosX2 = m_sensorMMPosX2;
    a.analogValX1 = m_sensorAnalogX1;
    a.analogValX2 = m_sensorAnalogX2;
    m_ui->dSpinMillimeterX1->setValue(a.mmPosX1);
    m_ui->dSpinAnalogValX1->setValue(a.analogValX1);
    const int mode = m_ui->x2TypeTwoPoint->currentIndex();
    if (mode == 0)
        m_ui->dSpinMillimeterX2->setValue(a.mmPosX2);
    else if (mode == 1)
        m_ui->dSpinMillimeterX2->setValue(a.mmPosX2 - a.mmPosX1);
    m_ui->dSpinAnalogValX2->setValue(a.analogValX2);
    m_ui->induJustageTwoPoint->setShowCurrentValue(true);
    m_ui->induJustageTwoPoint->setShowCurrentCalibrationValue(false);
}

// Only the raw counts are whole numbers; positions and outputs keep their
// decimals, so a cancelled scan gives the controller back what it held.
void InduSetupDialog::loadZeroPointValues()
{
    m_ui->btnAccept_ZeroPointX2->setEnabled(false);
    m_ui->btnAccept_ZeroPointX0->setEnabled(false);
    Adjustment& a = m_adjustment;
    a.rawValX1 = int(std::trunc(m_sensorRawX1));
    a.rawValX2 = int(std::trunc(m_sensorRawX2));
    a.mmPosX1 = m_sensorMMPosX1;
    a.mmPosX2 = m_sensorMMPosX2;
    a.analogValX1 = m_sensorAnalogX1;
    a.analogValX2 = m_sensorAnalogX2;
    m_ui->dSpinMM_ZeroPointX0->setValue(a.mmPosX1);
    m_ui->dSpinAnalog_ZeroPointX0->setValue(a.analogValX1);
    const int mode = m_ui->x2TypeZero->currentIndex();
    if (mode == 0)
        m_ui->dSpinMM_ZeroPointX2->setValue(a.mmPosX2);
    else if (mode == 1)
        m_ui->dSpinMM_ZeroPointX2->setValue(a.mmPosX2 - a.mmPosX1);
    m_ui->dSpinAnalog_ZeroPointX2->setValue(a.analogValX2);
    m_ui->induJustageZeroPoint->setShowCurrentValue(true);
    m_ui->induJustageZeroPoint->setShowCurrentCalibrationValue(false);
}

// --- writing a point ----------------------------------------------------------

void InduSetupDialog::writeAdjustmentPointX1()
{
    WriteValueStringByParamID(32783, QString::number(m_adjustment.rawValX1));
    WriteValueStringByParamID(32787, general(m_adjustment.mmPosX1));
    WriteValueStringByParamID(32785, general(m_adjustment.analogValX1));
    refreshConfiguration();
}

void InduSetupDialog::writeAdjustmentPointX2()
{
    WriteValueStringByParamID(32784, QString::number(m_adjustment.rawValX2));
    WriteValueStringByParamID(32788, general(m_adjustment.mmPosX2));
    WriteValueStringByParamID(32786, general(m_adjustment.analogValX2));
    refreshConfiguration();
}

// --- the procedures -----------------------------------------------------------

void InduSetupDialog::saveAdjustmentForStart()
{
    m_savedAdjustment = m_adjustment;
    m_savedAdjustment.rawValX1 = int(std::trunc(m_sensorRawX1));
    m_savedAdjustment.rawValX2 = int(std::trunc(m_sensorRawX2));
}

void InduSetupDialog::setStartTitles(const QString& two, const QString& zero)
{
    m_ui->groupBox_Start_Abort_Two->setTitle(two);
    m_ui->groupBox_Start_Abort_Zero->setTitle(zero);
}

void InduSetupDialog::Start2PtAdjustmentProc()
{
    if (m_adjustment.stepX1Active || m_adjustment.stepX2Active) {
        CancelJustageMode();
        m_ui->induJustageTwoPoint->setShowCurrentValue(true);
        m_ui->induJustageTwoPoint->setShowCurrentCalibrationValue(false);
        m_ui->btnStartTwoPtAdjust->setIcon(QIcon(QString::fromLatin1(kStartIcon)));
        return;
    }
    m_ui->btnStartTwoPtAdjust->setIcon(QIcon(QString::fromLatin1(kStopIcon)));
    refreshConfiguration();
    saveAdjustmentForStart();
    setStartTitles(tr("Abort"), QStringLiteral("Start"));
    m_ui->btnAcceptPosX1->setEnabled(true);
    m_ui->btnAcceptPosX2->setEnabled(false);
    unlockTwoPointX1Inputs();
    lockTwoPointX2Inputs();
    m_adjustment.stepX1Active = true;
    m_adjustment.stepX2Active = false;
    m_ui->btnSendParams->setEnabled(false);
    loadTwoPointValues();
    m_ui->induJustageTwoPoint->setShowCurrentValue(false);
    m_ui->induJustageTwoPoint->setShowCurrentCalibrationValue(true);
}

void InduSetupDialog::MemorizeRawValX1()
{
    Adjustment& a = m_adjustment;
    a.rawValX1 = a.rawValX2 = m_currentRawValue;
    a.stepX2Active = true;
    a.x1Written = true;
    a.stepX1Active = false;
    a.analogValX1 = m_ui->dSpinAnalogValX1->value();
    a.mmPosX1 = m_ui->dSpinMillimeterX1->value();
    lockTwoPointX1Inputs();
    unlockTwoPointX2Inputs();
    lockZeroPointX0Inputs();
    unlockZeroPointX2Inputs();
    writeAdjustmentPointX1();
}

void InduSetupDialog::MemorizeRawValX2()
{
    Adjustment& a = m_adjustment;
    a.rawValX2 = m_currentRawValue;
    a.x2Written = true;
    lockTwoPointX1Inputs();
    lockTwoPointX2Inputs();
    a.stepX1Active = a.stepX2Active = false;
    a.analogValX2 = m_ui->dSpinAnalogValX2->value();
    UpdateX2MMPosTwoPoint();
    m_ui->btnSendParams->setEnabled(true);
    lockZeroPointX0Inputs();
    lockZeroPointX2Inputs();
    m_ui->btnSendParams_ZeroPoint->setEnabled(true);
    writeAdjustmentPointX2();
    ApplyTwoPointJustageParams();
    m_savedAdjustment = m_adjustment;
    m_ui->induJustageTwoPoint->setShowCurrentValue(true);
    m_ui->induJustageTwoPoint->setShowCurrentCalibrationValue(false);
}

void InduSetupDialog::ApplyTwoPointJustageParams()
{
    setStartTitles(QStringLiteral("Start"), QStringLiteral("Start"));
    m_ui->btnStartTwoPtAdjust->setIcon(QIcon(QString::fromLatin1(kStartIcon)));
    lockTwoPointX1Inputs();
    lockTwoPointX2Inputs();
    lockZeroPointX0Inputs();
    lockZeroPointX2Inputs();
    m_ui->btnAcceptPosX1->setEnabled(false);
    m_ui->btnAcceptPosX2->setEnabled(false);
    m_adjustment.stepX1Active = m_adjustment.stepX2Active = false;
    writeAdjustmentPointX1();
    writeAdjustmentPointX2();
    refreshConfiguration();
    m_ui->btnSendParams->setEnabled(false);
    m_ui->btnSendParams_ZeroPoint->setEnabled(false);
}

void InduSetupDialog::StartZeroPointAdjustmentProc()
{
    if (m_adjustment.stepX1Active || m_adjustment.stepX2Active) {
        CancelJustageMode();
        m_ui->induJustageZeroPoint->setShowCurrentValue(true);
        m_ui->induJustageZeroPoint->setShowCurrentCalibrationValue(false);
        m_ui->btnStartZeroPointAdjustment->setIcon(QIcon(QString::fromLatin1(kStartIcon)));
        return;
    }
    m_ui->btnStartZeroPointAdjustment->setIcon(QIcon(QString::fromLatin1(kStopIcon)));
    refreshConfiguration();
    saveAdjustmentForStart();
    SendZeroScanSpecialParms();
    setStartTitles(QStringLiteral("Start"), tr("Abort"));
    m_ui->btnAccept_ZeroPointX2->setEnabled(false);
    unlockZeroPointX0Inputs();
    lockZeroPointX2Inputs();
    m_adjustment.stepX1Active = true;
    m_adjustment.stepX2Active = false;
    m_ui->btnSendParams_ZeroPoint->setEnabled(false);
    SendZeroScanSpecialParms();
    loadZeroPointValues();
    m_ui->induJustageZeroPoint->setShowCurrentValue(false);
    m_ui->induJustageZeroPoint->setShowCurrentCalibrationValue(true);
}

void InduSetupDialog::MemorizeZeroRawValX0()
{
    // Without a sensitivity the zero zone is unknown: X0 cannot be taken.
    if (sensitivity() == 0.0)
        return;
    Adjustment& a = m_adjustment;
    a.rawValX1 = m_currentRawValue;
    a.stepX2Active = true;
    a.x1Written = true;
    a.stepX1Active = false;
    a.analogValX1 = m_ui->dSpinAnalog_ZeroPointX0->value();
    a.mmPosX1 = m_ui->dSpinMM_ZeroPointX0->value();
    lockTwoPointX1Inputs();
    unlockTwoPointX2Inputs();
    lockZeroPointX0Inputs();
    unlockZeroPointX2Inputs();
    SendZeroScanSpecialParms();
    m_ui->induJustageZeroPoint->setShowCurrentValue(true);
    m_ui->induJustageZeroPoint->setShowCurrentCalibrationValue(false);
}

void InduSetupDialog::MemorizeZeroRawValX2()
{
    Adjustment& a = m_adjustment;
    a.x2Written = true;
    a.rawValX2 = m_currentRawValue;
    lockTwoPointX1Inputs();
    lockTwoPointX2Inputs();
    a.stepX1Active = a.stepX2Active = false;
    a.analogValX2 = m_ui->dSpinAnalog_ZeroPointX2->value();
    UpdateZeroPointMMPosX2Changed();
    m_ui->btnSendParams->setEnabled(true);
    lockZeroPointX0Inputs();
    lockZeroPointX2Inputs();
    m_ui->btnSendParams_ZeroPoint->setEnabled(true);
    writeAdjustmentPointX2();
    ApplyZeroPointJustageParams();
}

void InduSetupDialog::ApplyZeroPointJustageParams()
{
    setStartTitles(QStringLiteral("Start"), QStringLiteral("Start"));
    m_ui->btnStartZeroPointAdjustment->setIcon(QIcon(QString::fromLatin1(kStartIcon)));
    ApplyTwoPointJustageParams();
    m_ui->btnAccept_ZeroPointX2->setEnabled(false);
    m_ui->btnAccept_ZeroPointX0->setEnabled(false);
    m_adjustment.rawValX1 = 0;
    m_adjustment.stepX1Active = m_adjustment.stepX2Active = false;
    writeAdjustmentPointX1();
    writeAdjustmentPointX2();
    refreshConfiguration();
}

void InduSetupDialog::CancelJustageMode()
{
    setStartTitles(QStringLiteral("Start"), QStringLiteral("Start"));
    m_ui->btnStartZeroPointAdjustment->setIcon(QIcon(QString::fromLatin1(kStartIcon)));
    m_ui->btnStartTwoPtAdjust->setIcon(QIcon(QString::fromLatin1(kStartIcon)));
    m_adjustment.stepX1Active = m_adjustment.stepX2Active = false;
    lockTwoPointX1Inputs();
    lockTwoPointX2Inputs();
    m_ui->btnSendParams->setEnabled(false);
    lockZeroPointX0Inputs();
    lockZeroPointX2Inputs();
    m_ui->btnSendParams_ZeroPoint->setEnabled(false);
    const bool x1Written = m_adjustment.x1Written;
    const bool x2Written = m_adjustment.x2Written;
    m_adjustment = m_savedAdjustment;
    m_adjustment.x1Written = x1Written;
    m_adjustment.x2Written = x2Written;
    const Adjustment& a = m_adjustment;
    m_ui->checkBoxUseDistanceInMM_Two->setChecked(a.useDistanceInMM);
    m_ui->checkBoxUseDistanceInMM_Zero->setChecked(a.useDistanceInMM);
    m_ui->x2TypeTwoPoint->setEnabled(a.useDistanceInMM);
    m_ui->x2TypeZero->setEnabled(a.useDistanceInMM);
    m_ui->dSpinMillimeterX1->setValue(a.mmPosX1);
    m_ui->dSpinMM_ZeroPointX0->setValue(a.mmPosX1);
    m_ui->dSpinMillimeterX2->setValue(a.mmPosX2);
    m_ui->dSpinMM_ZeroPointX2->setValue(a.mmPosX2);
    m_ui->dSpinAnalogValX1->setValue(a.analogValX1);
    m_ui->dSpinAnalog_ZeroPointX0->setValue(a.analogValX1);
    m_ui->dSpinAnalogValX2->setValue(a.analogValX2);
    m_ui->dSpinAnalog_ZeroPointX2->setValue(a.analogValX2);
    m_adjustment.stepX1Active = m_adjustment.stepX2Active = false;
    if (m_adjustment.x1Written)
        writeAdjustmentPointX1();
    if (m_adjustment.x2Written)
        writeAdjustmentPointX2();
    refreshConfiguration();
}

void InduSetupDialog::ActivateTwoPointAdjustTab()
{
    if (m_adjustment.stepX1Active || m_adjustment.stepX2Active)
        m_ui->btnStartZeroPointAdjustment->click();
    m_adjustment.x1Written = false;
}

void InduSetupDialog::ActivateZeroPointAdjustTab()
{
    if (m_adjustment.stepX1Active || m_adjustment.stepX2Active)
        m_ui->btnStartTwoPtAdjust->click();
    m_adjustment.x1Written = false;
}
