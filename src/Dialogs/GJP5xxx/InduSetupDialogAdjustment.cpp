// The output page (type selection, automatic detection, live gauge) and the
// two-point and zero-point adjustment of the inductive setup page.
#include "Dialogs/GJP5xxx/InduSetupDialog.h"

#include "Dialogs/GJP5xxx/InduSetupDialogForm.h"
#include "Dialogs/GJP5xxx/InduSetupDialogPrivate.h"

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

// Used by highlight() for an output value outside the selected type's nominal range; such a value
// may still be acceptable within the 5 % margin of the diagrams.
const QString kOutOfRangeStyle = QStringLiteral("*{color: red;\tbackground-color: yellow;}");
// Translucent red that marks where a point must not be taken; kTransparent, with alpha 0, hides a
// band without touching its limits.
const QColor kBandColor(255, 48, 48, 50);
const QColor kTransparent(212, 236, 212, 0);
const QString kLockedPercentStyle = QStringLiteral("font-size: 10pt; font-weight: normal;");
const QString kOpenPercentStyle = QStringLiteral("QLabel {font-size: 14pt; font-weight: bold;}");
const char* const kStartIcon = ":icons/sorvex_start.svg";
const char* const kStopIcon = ":icons/sorvex_stop.svg";

// Converts a position in percent of the sensitivity into the plot's relative x position. 0 % lands
// at 0.5, -100 % at 0.2 and +100 % at 0.8, the same places updateZeroPointDiagram() gives X1 and
// X2, so bands and axis marks line up. The plot's edges, 0 and 1, lie at about -167 % and +167 %.
double relativeX(double percent)
{
    return 0.5 + 0.003 * percent;
}

// Text form of positions and outputs for the controller: six significant digits, with a decimal
// point whatever the locale. 12.3456789 becomes 12.3457; a value from a million upwards would
// switch to exponent form.
QString general(double value)
{
    return QString::number(value, 'g', 6);
}

void highlight(QWidget* box, bool on)
{
    box->setStyleSheet(on ? kOutOfRangeStyle : QStringLiteral(" "));
}

// Compares first, so a diagram that is refreshed again and again touches the button on a change
// alone.
void setButtonEnabled(QPushButton* button, bool enabled)
{
    if (button->isEnabled() != enabled)
        button->setEnabled(enabled);
}

}  // namespace

// Rounds by printing and parsing: 3.14159 with 2 decimals becomes a padded 3.14, is trimmed and
// read back as 3.14. Both directions use the C locale, so a decimal comma in the user's locale
// cannot break the round trip.
double InduSetupDialog::roundToDecimals(double value, int decimals)
{
    return QStringLiteral("%1").arg(value, 10, 'f', decimals, QLatin1Char(' ')).trimmed().toDouble();
}

// Raw counts that make up 100 %, taken from the preset's text without its sign. Text that does not
// parse, or is not finite, gives 0, which the callers treat as "not known" and must test before
// dividing by it.
double InduSetupDialog::Private::sensitivity() const
{
    const double s = std::fabs(m_currentSensor.sensitivity.toDouble());
    return std::isfinite(s) ? s : 0.0;
}

// --- output types -----------------------------------------------------------

void InduSetupDialog::fillAnalogOutTypes()
{
    // The order matters: SetAnalogOutType() finds a type at its selector index minus one, and
    // showAnalogOutAutomaticState() reads positions 7 and 8 directly. The last number of an entry
    // is its selector index, position plus one; index 0 stands for automatic detection. Insert or
    // move an entry only together with those places.
    d->m_analogOutTypes = {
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

// Turns the status word into a type by comparing just the bits that count for its family. Example:
// 0x8802 has 0x8000 set and 0x2000 clear, so the mask is 0x1800, the masked word is 0x0800 and the
// result is 4 to 20 mA.
AnalogOutType InduSetupDialog::findAnalogOutType() const
{
    if (d->m_analogOutTypes.isEmpty())
        return AnalogOutType();
    const uint32_t word = uint32_t(d->m_statusWord);
    // The automatic bit 0x2000 is tested first and wins over the current bit 0x8000; with neither
    // set, the word is read as a voltage type. The order counts, since an automatic word can carry
    // 0x8000 as well.
    const uint32_t mask = (word & 0x2000) ? 0x6000 : (word & 0x8000) ? 0x1800 : 0x0700;
    for (const AnalogOutType& type : d->m_analogOutTypes) {
        if (type.code == (word & mask))
            return type;
    }
    // A word that matches no entry, such as 0 in the family bits, ends up at the last entry, the
    // automatic 2 to 10 V type with index 9.
    return d->m_analogOutTypes.last();
}

// Besides building the text this shows or hides the automatic detection button, so calling it
// changes the page. For 4 to 20 mA the text reads 4.0 mA .. 20.0 mA; the unit placeholder occurs
// twice and serves both ends.
QString InduSetupDialog::analogOutTypeText(const AnalogOutType& type)
{
    if (type.automatic) {
        d->m_ui->btnAutoDetectAnalog->setText(QStringLiteral("Auto"));
        d->m_ui->btnAutoDetectAnalog->show();
    } else {
        d->m_ui->btnAutoDetectAnalog->hide();
    }
    return QStringLiteral("%1 %2 %3 .. %4 %3")
        .arg(QString(), QStringLiteral("%1").arg(type.minimum, 4, 'f', 1, QLatin1Char(' ')), type.unit,
             QStringLiteral("%1").arg(type.maximum, 4, 'f', 1, QLatin1Char(' ')));
}

// Brings the confirmed index, the label and the button in line with the status word, then moves
// the selector. In automatic mode the confirmed index is 0 and the label names the detected type:
// 0x4000 set means position 7 (4 to 20 mA), clear means position 8 (2 to 10 V).
void InduSetupDialog::showAnalogOutAutomaticState()
{
    if (d->m_statusWord & 0x2000) {
        d->m_adjustment.confirmedAnalogTypeIndex = 0;
        d->m_ui->label_AutomaticState->show();
        d->m_ui->btnAutoDetectAnalog->show();
        QString text = QStringLiteral("n/a");
        // Positions 7 and 8 exist only once the table is filled; until then the label keeps n/a.
        if (d->m_analogOutTypes.size() > 8)
            text = analogOutTypeText(d->m_analogOutTypes.at((d->m_statusWord & 0x4000) ? 7 : 8));
        d->m_ui->label_AutomaticState->setText(text);
    } else {
        // Relies on m_currentAnalogOutType already matching the status word; a stale type would
        // confirm the wrong entry here.
        d->m_adjustment.confirmedAnalogTypeIndex = d->m_currentAnalogOutType.listIndex;
        d->m_ui->label_AutomaticState->hide();
        d->m_ui->btnAutoDetectAnalog->hide();
    }
    d->showConfirmedAnalogOutType();
}

// Shown with the signals blocked: a read word never asks to write. The
// automatic types of an unknown word have no entry; the selection stays.
void InduSetupDialog::Private::showConfirmedAnalogOutType()
{
    QComboBox* combo = m_ui->comboAnalogOutType;
    const int index = m_adjustment.confirmedAnalogTypeIndex;
    const QSignalBlocker blocker(combo);
    if (index >= 0 && index < combo->count())
        combo->setCurrentIndex(index);
}

// Asks before a new output type goes out. The selector already shows the new entry at this point,
// so a refusal has to put the confirmed one back.
void InduSetupDialog::RequestAnalogOutTypeSwitch()
{
    const int index = d->m_ui->comboAnalogOutType->currentIndex();
    // Returning to the confirmed entry is no change, so nothing is asked or written.
    if (index == d->m_adjustment.confirmedAnalogTypeIndex)
        return;
    QMessageBox box(this);
    box.setText(tr("$ChangeAnalogType$"));
    box.setInformativeText(tr("$ReallyChange$"));
    QPushButton* yes = box.addButton(tr("$Yes$"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(tr("$No$"), QMessageBox::NoRole);
    // Pressing Enter without reading must not change the output, so No is the default.
    box.setDefaultButton(no);
    box.setWindowModality(Qt::WindowModal);
    box.exec();
    // Covers both index changes below: restoring or re-applying the selection emits no change
    // signal that could ask again. A box closed without a click on Yes counts as a refusal.
    const QSignalBlocker blocker(d->m_ui->comboAnalogOutType);
    if (box.clickedButton() != yes) {
        d->m_ui->comboAnalogOutType->setCurrentIndex(d->m_adjustment.confirmedAnalogTypeIndex);
        return;
    }
    // A read while the box was open may have moved the selection: the
    // user's choice is what goes out.
    d->m_ui->comboAnalogOutType->setCurrentIndex(index);
    SetAnalogOutType();
}

// Builds the new high byte of the status word from the selection and requests the switch. Example:
// entry 5 (4 to 20 mA) has code 0x0800, the unit adds 0x8000 and the request adds 0x0002, so a
// status word of 0x0101 becomes 0x8803.
void InduSetupDialog::SetAnalogOutType()
{
    const int index = d->m_ui->comboAnalogOutType->currentIndex();
    if (index > 0) {
        d->m_ui->btnAutoDetectAnalog->hide();
        if (d->m_analogOutTypes.size() > index)
            d->m_currentAnalogOutType = d->m_analogOutTypes.at(index - 1);
    }
    uint32_t code = d->m_currentAnalogOutType.code;
    // Automatic detection keeps the code of the type used so far and adds 0x2000 on top; 0x0100
    // thus becomes 0x2102. The automatic bit decides when the word is read back.
    if (index == 0) {
        code |= 0x2002;
        d->m_ui->btnAutoDetectAnalog->show();
    }
    // findAnalogOutType() tells current from voltage types by this bit; without it 0x0800 would be
    // masked as a voltage code and not be found.
    if (d->m_currentAnalogOutType.unit == QLatin1String("mA"))
        code |= 0x8000;
    // Just the high byte is replaced; the low byte keeps its bits and gains 0x0002.
    d->m_statusWord = int((uint32_t(d->m_statusWord) & ~0xFF00u) | code | 0x0002u);
    // A refused switch is reported, and the read-back shows what stays.
    if (d->writeStatusRequest(d->m_statusWord))
        d->m_statusTimer.start();
    refreshConfiguration();
}

// --- the gauge --------------------------------------------------------------

void InduSetupDialog::updateAnalogOutputGauge()
{
    // Stays at -1 when the two raw points lie less than 10000 counts apart, since no usable line
    // runs through them. The clamp below still applies: on a 4 to 20 mA gauge the -1 is shown as
    // 0.8.
    double value = -1.0;
    const double rawSpan = d->m_sensorRawX2 - d->m_sensorRawX1;
    // Linear interpolation between the controller's two points. With raw -50000 and 50000 mapped
    // to 0 and 10 V, a raw value of 25000 gives 0.75 of the span, which is 7.5 V. The threshold
    // also keeps the division away from zero.
    if (std::fabs(rawSpan) >= 10000)
        value = (d->m_currentRawValue - d->m_sensorRawX1) / rawSpan * (d->m_sensorAnalogX2 - d->m_sensorAnalogX1) +
                d->m_sensorAnalogX1;
    const AnalogOutType& type = d->m_currentAnalogOutType;
    const double range = type.maximum - type.minimum;
    XJQtRadialChart* gauge = d->m_ui->radialAnalogOutput;
    gauge->setUnit(type.unit);
    // The scale reaches 10 % of the range past both ends, so 4 to 20 mA is drawn from 2.4 to 21.6.
    // The value itself may go 20 % past, to 0.8 and 23.2.
    gauge->setMinValue(type.minimum - 0.1 * range);
    gauge->setMaxValue(type.maximum + 0.1 * range);
    gauge->setStartOrigin(type.minimum + 0.5 * range);
    gauge->setStartAngle(-90);
    gauge->setEndAngle(90);
    gauge->setTickCount(type.tickCount);
    value = roundToDecimals(value, 2);
    // std::clamp needs its lower bound first, so the limits are ordered here even if a type had
    // them reversed.
    const double low = std::min(type.minimum, type.maximum);
    const double high = std::max(type.minimum, type.maximum);
    const double margin = std::fabs(0.2 * range);
    gauge->setValue(std::clamp(value, low - margin, high + margin));
}

// --- diagrams -----------------------------------------------------------------

void InduSetupDialog::updateTwoPointDiagram()
{
    XJQtLinearizationPlot* plot = d->m_ui->induJustageTwoPoint;
    plot->setValidRangeColor(kTransparent);
    plot->setInvalidRangeColor(kTransparent);
    // Raw counts per percent. With a sensitivity of 50000 this is 500, and a raw value of 25000
    // stands at 50 %.
    const double scale = d->sensitivity() * 0.01;
    // A sensitivity below 1000 counts, including the 0 for "not known", gives no usable
    // percentages: the bands are already hidden, while buttons, labels and highlights stay as they
    // are.
    if (std::fabs(scale) < 10)
        return;
    highlight(d->m_ui->dSpinAnalogValX2, false);
    highlight(d->m_ui->dSpinAnalogValX1, false);
    const AnalogOutType& type = d->m_currentAnalogOutType;
    const double margin = std::fabs(type.maximum - type.minimum) * 0.05;
    const Adjustment& a = d->m_adjustment;
    const double p1 = a.rawValX1 / scale;
    const double p2 = a.rawValX2 / scale;
    // While X2 is sought, the plot's "valid range" is used for the zone around X1 that is too
    // close. With X1 at -40 % the band covers -60 to -20 %, that is 0.32 to 0.44 on the plot.
    if (a.stepX2Active) {
        plot->setValidRangeStart(relativeX(p1 - 20));
        plot->setValidRangeEnd(relativeX(p1 + 20));
        plot->setValidRangeColor(kBandColor);
        d->m_ui->xjqtNumberLabel_2->setValue(p2, 2, QString());
        d->m_ui->xjqtNumberLabel_4->setValue(p2, 2, QString());
        // X2 needs more than 20 % distance from X1, more than 0.5 V or mA between the two outputs,
        // and an output within the range plus 5 %. On 0 to 10 V the limits are -0.5 and 10.5, so
        // 10.3 is highlighted but can still be accepted.
        const bool acceptable = std::fabs(p2 - p1) > 20 && std::fabs(a.analogValX1 - a.analogValX2) > 0.5 &&
                                type.minimum - margin <= a.analogValX2 && a.analogValX2 <= type.maximum + margin;
        setButtonEnabled(d->m_ui->btnAcceptPosX2, acceptable);
        highlight(d->m_ui->dSpinAnalogValX2, a.analogValX2 < type.minimum || a.analogValX2 > type.maximum);
    }
    if (a.stepX1Active) {
        // The first point has no neighbour to keep away from, so its output value alone decides.
        setButtonEnabled(d->m_ui->btnAcceptPosX1,
                         type.minimum - margin <= a.analogValX1 && a.analogValX1 <= type.maximum + margin);
        highlight(d->m_ui->dSpinAnalogValX1, a.analogValX1 < type.minimum || a.analogValX1 > type.maximum);
        d->m_ui->xjqtNumberLabel->setValue(p1, 2, QString());
        d->m_ui->xjqtNumberLabel_3->setValue(p1, 2, QString());
    }
    updateLinearizationPlot(plot);
}

// A sensitivity of 0 (not read yet) leaves the displays as they are.
void InduSetupDialog::updateZeroPointDiagram()
{
    const double scale = d->sensitivity() * 0.01;
    if (scale == 0.0)
        return;
    XJQtLinearizationPlot* plot = d->m_ui->induJustageZeroPoint;
    plot->setValidRangeColor(kTransparent);
    plot->setInvalidRangeColor(kTransparent);
    // -100 % and +100 % sit at the same relative places that relativeX() computes for the bands.
    plot->setX1RelativePosition(0.2);
    plot->setX2RelativePosition(0.8);
    highlight(d->m_ui->dSpinAnalog_ZeroPointX0, false);
    highlight(d->m_ui->dSpinAnalog_ZeroPointX2, false);
    const AnalogOutType& type = d->m_currentAnalogOutType;
    const double margin = std::fabs(type.maximum - type.minimum) * 0.05;
    const Adjustment& a = d->m_adjustment;
    const double p1 = a.rawValX1 / scale;
    const double p2 = a.rawValX2 / scale;
    if (a.stepX2Active) {
        // The zero-point page asks for 10 % distance between the points, half of what the
        // two-point page asks for; band and check below must use the same figure.
        plot->setValidRangeStart(relativeX(p1 - 10));
        plot->setValidRangeEnd(relativeX(p1 + 10));
        plot->setValidRangeColor(kBandColor);
        const bool acceptable = std::fabs(p2 - p1) > 10 && std::fabs(a.analogValX1 - a.analogValX2) > 0.5 &&
                                type.minimum - margin <= a.analogValX2 && a.analogValX2 <= type.maximum + margin;
        setButtonEnabled(d->m_ui->btnAccept_ZeroPointX2, acceptable);
        highlight(d->m_ui->dSpinAnalog_ZeroPointX2, a.analogValX2 < type.minimum || a.analogValX2 > type.maximum);
        d->m_ui->xjqtNumberLabel_4->setValue(p2, 2, QString());
        d->m_ui->xjqtNumberLabel_2->setValue(p2, 2, QString());
    }
    if (a.stepX1Active) {
        highlight(d->m_ui->dSpinAnalog_ZeroPointX0, a.analogValX1 < type.minimum || a.analogValX1 > type.maximum);
        // 0.47 to 0.53 is -10 to +10 %, the zone in which X0 may be taken. Here the area outside
        // is coloured, the reverse of the X2 step. The accept button is not decided here but in
        // checkZeroPointX0Position(), which uses the same 10 %.
        plot->setValidRangeStart(0.47);
        plot->setValidRangeEnd(0.53);
        plot->setInvalidRangeColor(kBandColor);
        d->m_ui->xjqtNumberLabel_3->setValue(p1, 2, QString());
        d->m_ui->xjqtNumberLabel->setValue(p1, 2, QString());
    }
    updateLinearizationPlot(plot);
}

// Allows X0 to be accepted only during its step and within 10 % of raw zero. The percentage is
// rounded before the test: with a sensitivity of 50000, raw 4990 gives 9.98 and passes, while 4999
// rounds to 10.00 and does not. An unknown sensitivity turns the button off.
void InduSetupDialog::checkZeroPointX0Position()
{
    const double s = d->sensitivity();
    bool acceptable = false;
    if (s != 0.0) {
        const double p = std::clamp(roundToDecimals(d->m_adjustment.rawValX1 * 100.0 / s, 2), -168.0, 168.0);
        acceptable = d->m_adjustment.stepX1Active && std::fabs(p) < 10;
    }
    setButtonEnabled(d->m_ui->btnAccept_ZeroPointX0, acceptable);
}

// Draws the controller's characteristic line and the present working point. The x axis is in mm
// when the stored points have different positions, otherwise in percent of the sensitivity.
void InduSetupDialog::updateLinearizationPlot(XJQtLinearizationPlot* plot)
{
    const double s = d->sensitivity();
    if (s == 0.0)
        return;
    const bool active = d->m_adjustment.stepX1Active || d->m_adjustment.stepX2Active;
    const AnalogOutType& type = d->m_currentAnalogOutType;
    plot->setMinYAxis(type.minimum);
    plot->setMaxYAxis(type.maximum);
    plot->setCalibrationLineColor(QColor(85, 170, 250, 250));
    const double rawSpan = d->m_sensorRawX2 - d->m_sensorRawX1;
    const double mmSpan = d->m_sensorMMPosX2 - d->m_sensorMMPosX1;
    double atMinus100 = d->m_sensorMMPosX1;
    double atPlus100 = d->m_sensorMMPosX2;
    // Without two different positions and two different raw values there is no mm scale, so the
    // points are placed in percent.
    if (d->m_sensorMMPosX1 == d->m_sensorMMPosX2 || rawSpan == 0.0) {
        plot->setCalibrationX1Value(d->m_sensorRawX1 * 100 / s);
        plot->setCalibrationX2Value(d->m_sensorRawX2 * 100 / s);
    } else {
        plot->setCalibrationX1Value(d->m_sensorMMPosX1);
        plot->setCalibrationX2Value(d->m_sensorMMPosX2);
        // Extends the mm line to raw -sensitivity and +sensitivity. Example: raw -25000 and 25000
        // at 1 and 3 mm with a sensitivity of 50000 give 1 - 25000 / 50000 * 2 = 0 mm and 1 +
        // 75000 / 50000 * 2 = 4 mm as the ends of the axis.
        atMinus100 = d->m_sensorMMPosX1 - (d->m_sensorRawX1 + s) / rawSpan * mmSpan;
        atPlus100 = d->m_sensorMMPosX1 + (s - d->m_sensorRawX1) / rawSpan * mmSpan;
    }
    plot->setX3Label(QString());
    plot->setX1Label(QString());
    plot->setX2Label(QString());
    plot->setUnitYAxis(type.unit);
    // Both stay at -1 while the raw points are less than 10000 counts apart, the same threshold as
    // for the gauge.
    double curY = -1.0;
    double curMM = -1.0;
    if (std::fabs(rawSpan) >= 10000) {
        const double t = (d->m_currentRawValue - d->m_sensorRawX1) / rawSpan;
        curY = d->m_sensorAnalogX1 + t * (d->m_sensorAnalogX2 - d->m_sensorAnalogX1);
        curMM = d->m_sensorMMPosX1 + t * mmSpan;
    }
    double curX = 0.0;
    // Positions within 0.001 mm of each other count as equal, and the axis falls back to percent.
    // The percent value comes straight from the raw value and the sensitivity, so it does not
    // depend on the stored points.
    if (std::fabs(d->m_sensorMMPosX1 - d->m_sensorMMPosX2) > 0.001) {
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
        curX = std::clamp(d->m_currentRawValue * 100 / s, -280.0, 280.0);
    }
    plot->setCalibrationY1Value(d->m_sensorAnalogX1);
    plot->setCalibrationY2Value(d->m_sensorAnalogX2);
    plot->setCurrentX(roundToDecimals(curX, 2));
    plot->setCurrentY(roundToDecimals(curY, 2));
    // During an adjustment both plots get the live percentage, whichever one was passed in,
    // because the two pages share one adjustment.
    if (active) {
        const double p = std::clamp(d->m_currentRawValue * 100 / s, -280.0, 280.0);
        for (XJQtLinearizationPlot* both : {d->m_ui->induJustageTwoPoint, d->m_ui->induJustageZeroPoint}) {
            both->setCurrentCalibrationUnit(QStringLiteral(" %"));
            both->setCurrentPercentage(p);
        }
    }
}

// Remembers the state and shows it on both adjustment pages; text and style are set only when the
// labels become visible.
void InduSetupDialog::showCalibrationInfo(bool outOfRange)
{
    d->m_outOfRangeShown = outOfRange;
    for (QLabel* label : {d->m_ui->calibrationInfoZeroPoint, d->m_ui->calibrationInfoTwoPoint}) {
        label->setVisible(outOfRange);
        if (outOfRange) {
            label->setText(tr("$OutOfRange$"));
            label->setStyleSheet(QStringLiteral("QLabel{color: #ff0000;}"));
        }
    }
}

// --- locking the inputs of a point -----------------------------------------

void InduSetupDialog::Private::lockInputs(QWidget* a, QWidget* b, QWidget* c, QWidget* percent, QPushButton* accept)
{
    // The X2 callers have two inputs and pass null for the third.
    for (QWidget* w : {a, b, c}) {
        if (w)
            w->setEnabled(false);
    }
    percent->setStyleSheet(kLockedPercentStyle);
    // The accept button goes off a moment later, also when opened meanwhile.
    QPointer<QPushButton> button(accept);
    // With q as context the timer call is dropped once q is destroyed, and the guarded pointer
    // covers a button deleted earlier. Code that unlocks a point right after locking it will see
    // its accept button go off again after 25 ms.
    QTimer::singleShot(25, q, [button]() {
        if (button)
            button->setEnabled(false);
    });
}

// The mm check box belongs to the first point: once X1 is taken, the distance reference can no
// longer be switched for X2.
void InduSetupDialog::lockTwoPointX1Inputs()
{
    d->lockInputs(d->m_ui->checkBoxUseDistanceInMM_Two, d->m_ui->dSpinMillimeterX1, d->m_ui->dSpinAnalogValX1,
                  d->m_ui->xjqtNumberLabel, d->m_ui->btnAcceptPosX1);
}

void InduSetupDialog::lockTwoPointX2Inputs()
{
    d->lockInputs(d->m_ui->dSpinMillimeterX2, d->m_ui->dSpinAnalogValX2, nullptr, d->m_ui->xjqtNumberLabel_2,
                  d->m_ui->btnAcceptPosX2);
}

void InduSetupDialog::lockZeroPointX0Inputs()
{
    d->lockInputs(d->m_ui->checkBoxUseDistanceInMM_Zero, d->m_ui->dSpinMM_ZeroPointX0, d->m_ui->dSpinAnalog_ZeroPointX0,
                  d->m_ui->xjqtNumberLabel_3, d->m_ui->btnAccept_ZeroPointX0);
}

void InduSetupDialog::lockZeroPointX2Inputs()
{
    d->lockInputs(d->m_ui->dSpinMM_ZeroPointX2, d->m_ui->dSpinAnalog_ZeroPointX2, nullptr, d->m_ui->xjqtNumberLabel_4,
                  d->m_ui->btnAccept_ZeroPointX2);
}

// Reopens X1 for a new adjustment. The position field opens only when distances in mm are in use;
// the output value and the accept button open in either case.
void InduSetupDialog::unlockTwoPointX1Inputs()
{
    d->m_ui->checkBoxUseDistanceInMM_Two->setEnabled(true);
    d->m_ui->dSpinAnalogValX1->setEnabled(true);
    d->m_ui->btnAcceptPosX1->setEnabled(true);
    d->m_ui->dSpinMillimeterX1->setEnabled(d->m_adjustment.useDistanceInMM);
    d->m_ui->xjqtNumberLabel->setStyleSheet(kOpenPercentStyle);
}

// Opens the X2 step, with the selector for absolute or relative positions following the mm setting
// too. The accept button enabled here is judged again by updateTwoPointDiagram().
void InduSetupDialog::unlockTwoPointX2Inputs()
{
    d->m_ui->dSpinAnalogValX2->setEnabled(true);
    d->m_ui->btnAcceptPosX2->setEnabled(true);
    d->m_ui->dSpinMillimeterX2->setEnabled(d->m_adjustment.useDistanceInMM);
    d->m_ui->x2TypeTwoPoint->setEnabled(d->m_adjustment.useDistanceInMM);
    d->m_ui->xjqtNumberLabel_2->setStyleSheet(kOpenPercentStyle);
}

void InduSetupDialog::unlockZeroPointX0Inputs()
{
    d->m_ui->checkBoxUseDistanceInMM_Zero->setEnabled(true);
    d->m_ui->dSpinAnalog_ZeroPointX0->setEnabled(true);
    d->m_ui->btnAccept_ZeroPointX0->setEnabled(true);
    d->m_ui->dSpinMM_ZeroPointX0->setEnabled(d->m_adjustment.useDistanceInMM);
    d->m_ui->xjqtNumberLabel_3->setStyleSheet(kOpenPercentStyle);
}

// Counterpart of unlockTwoPointX2Inputs() on the zero-point page; the memorize steps call both so
// that the pages stay alike.
void InduSetupDialog::unlockZeroPointX2Inputs()
{
    d->m_ui->dSpinAnalog_ZeroPointX2->setEnabled(true);
    d->m_ui->btnAccept_ZeroPointX2->setEnabled(true);
    d->m_ui->dSpinMM_ZeroPointX2->setEnabled(d->m_adjustment.useDistanceInMM);
    d->m_ui->x2TypeZero->setEnabled(d->m_adjustment.useDistanceInMM);
    d->m_ui->xjqtNumberLabel_4->setStyleSheet(kOpenPercentStyle);
}

// --- positions and desired values -----------------------------------------

void InduSetupDialog::UpdateX1AnalogValTwoPoint()
{
    // Outside the X1 step a change of the field, for instance when values are loaded, leaves the
    // stored output alone.
    if (d->m_adjustment.stepX1Active)
        d->m_adjustment.analogValX1 = d->m_ui->dSpinAnalogValX1->value();
}

void InduSetupDialog::UpdateX1AnalogValZeroPoint()
{
    d->m_adjustment.analogValX1 = d->m_ui->dSpinAnalog_ZeroPointX0->value();
}

void InduSetupDialog::UpdateX2AnalogValTwoPoint()
{
    d->m_adjustment.analogValX2 = d->m_ui->dSpinAnalogValX2->value();
}

void InduSetupDialog::UpdateX2AnalogValZeroPoint()
{
    d->m_adjustment.analogValX2 = d->m_ui->dSpinAnalog_ZeroPointX2->value();
}

void InduSetupDialog::UpdateX1MMPosTwoPoint()
{
    d->m_adjustment.mmPosX1 = d->m_ui->dSpinMillimeterX1->value();
}

void InduSetupDialog::UpdateZeroPointMMPosX0Changed()
{
    d->m_adjustment.mmPosX1 = d->m_ui->dSpinMM_ZeroPointX0->value();
}

// Mode 0 takes the field as an absolute position, mode 1 as a distance from X1: with X1 at 2 mm,
// an entry of 3 gives 5 mm. mmPosX1 must therefore be set before. With another index, such as no
// selection, the stored position stays.
void InduSetupDialog::UpdateX2MMPosTwoPoint()
{
    const int mode = d->m_ui->x2TypeTwoPoint->currentIndex();
    if (mode == 0)
        d->m_adjustment.mmPosX2 = d->m_ui->dSpinMillimeterX2->value();
    else if (mode == 1)
        d->m_adjustment.mmPosX2 = d->m_ui->dSpinMillimeterX2->value() + d->m_adjustment.mmPosX1;
}

void InduSetupDialog::UpdateZeroPointMMPosX2Changed()
{
    const int mode = d->m_ui->x2TypeZero->currentIndex();
    if (mode == 0)
        d->m_adjustment.mmPosX2 = d->m_ui->dSpinMM_ZeroPointX2->value();
    else if (mode == 1)
        d->m_adjustment.mmPosX2 = d->m_ui->dSpinMM_ZeroPointX2->value() + d->m_adjustment.mmPosX1;
}

// Changes the display, not the position: with X1 at 2 and X2 at 5 mm the fields show 5 in mode 0
// and 3 in mode 1. The signals are blocked so that the number, rounded to the field's decimals, is
// not taken over as a new entry.
void InduSetupDialog::onX2TypeChanged(int index)
{
    if (index != 0 && index != 1)
        return;
    const double shown = index == 0 ? d->m_adjustment.mmPosX2 : d->m_adjustment.mmPosX2 - d->m_adjustment.mmPosX1;
    for (QDoubleSpinBox* box : {d->m_ui->dSpinMillimeterX2, d->m_ui->dSpinMM_ZeroPointX2}) {
        const QSignalBlocker blocker(box);
        box->setValue(shown);
    }
}

void InduSetupDialog::EnableDistanceReference_Two()
{
    d->m_adjustment.useDistanceInMM = d->m_ui->checkBoxUseDistanceInMM_Two->isChecked();
    applyDistanceReference();
}

void InduSetupDialog::EnableDistanceReference_Zero()
{
    d->m_adjustment.useDistanceInMM = d->m_ui->checkBoxUseDistanceInMM_Zero->isChecked();
    applyDistanceReference();
}

// Runs on either check box and treats both pages alike. A position field opens only if mm is in
// use and its own step is active, and switching in either direction discards the positions entered
// so far.
void InduSetupDialog::applyDistanceReference()
{
    const bool mm = d->m_adjustment.useDistanceInMM;
    const bool x1 = mm && d->m_adjustment.stepX1Active;
    const bool x2 = mm && d->m_adjustment.stepX2Active;
    d->m_ui->dSpinMM_ZeroPointX0->setEnabled(x1);
    d->m_ui->dSpinMillimeterX1->setEnabled(x1);
    for (QWidget* w : std::initializer_list<QWidget*>{d->m_ui->dSpinMM_ZeroPointX2, d->m_ui->x2TypeZero,
                                                      d->m_ui->dSpinMillimeterX2, d->m_ui->x2TypeTwoPoint})
        w->setEnabled(x2);
    for (QDoubleSpinBox* box : {d->m_ui->dSpinMillimeterX1, d->m_ui->dSpinMillimeterX2, d->m_ui->dSpinMM_ZeroPointX0,
                                d->m_ui->dSpinMM_ZeroPointX2})
        box->setValue(0.0);
    // Cleared after the fields, so both positions end at 0 whatever the fields' change signals
    // stored in between.
    d->m_adjustment.mmPosX1 = 0.0;
    d->m_adjustment.mmPosX2 = 0.0;
}

// --- loading ----------------------------------------------------------------

void InduSetupDialog::loadTwoPointValues()
{
    Adjustment& a = d->m_adjustment;
    a.mmPosX1 = d->m_sensorMMPosX1;
    a.mmPosX2 = d->m_sensorMMPosX2;
    a.analogValX1 = d->m_sensorAnalogX1;
    a.analogValX2 = d->m_sensorAnalogX2;
    d->m_ui->dSpinMillimeterX1->setValue(a.mmPosX1);
    d->m_ui->dSpinAnalogValX1->setValue(a.analogValX1);
    const int mode = d->m_ui->x2TypeTwoPoint->currentIndex();
    if (mode == 0)
        d->m_ui->dSpinMillimeterX2->setValue(a.mmPosX2);
    else if (mode == 1)
        d->m_ui->dSpinMillimeterX2->setValue(a.mmPosX2 - a.mmPosX1);
    d->m_ui->dSpinAnalogValX2->setValue(a.analogValX2);
    d->m_ui->induJustageTwoPoint->setShowCurrentValue(true);
    d->m_ui->induJustageTwoPoint->setShowCurrentCalibrationValue(false);
}

// Only the raw counts are whole numbers; positions and outputs keep their
// decimals, so a cancelled scan gives the controller back what it held.
void InduSetupDialog::loadZeroPointValues()
{
    // Undoes the enabling in unlockZeroPointX0Inputs(): X0 becomes acceptable once
    // checkZeroPointX0Position() finds the sensor in the zero zone.
    d->m_ui->btnAccept_ZeroPointX2->setEnabled(false);
    d->m_ui->btnAccept_ZeroPointX0->setEnabled(false);
    Adjustment& a = d->m_adjustment;
    a.rawValX1 = int(std::trunc(d->m_sensorRawX1));
    a.rawValX2 = int(std::trunc(d->m_sensorRawX2));
    a.mmPosX1 = d->m_sensorMMPosX1;
    a.mmPosX2 = d->m_sensorMMPosX2;
    a.analogValX1 = d->m_sensorAnalogX1;
    a.analogValX2 = d->m_sensorAnalogX2;
    d->m_ui->dSpinMM_ZeroPointX0->setValue(a.mmPosX1);
    d->m_ui->dSpinAnalog_ZeroPointX0->setValue(a.analogValX1);
    const int mode = d->m_ui->x2TypeZero->currentIndex();
    if (mode == 0)
        d->m_ui->dSpinMM_ZeroPointX2->setValue(a.mmPosX2);
    else if (mode == 1)
        d->m_ui->dSpinMM_ZeroPointX2->setValue(a.mmPosX2 - a.mmPosX1);
    d->m_ui->dSpinAnalog_ZeroPointX2->setValue(a.analogValX2);
    d->m_ui->induJustageZeroPoint->setShowCurrentValue(true);
    d->m_ui->induJustageZeroPoint->setShowCurrentCalibrationValue(false);
}

// --- writing a point ----------------------------------------------------------

void InduSetupDialog::writeAdjustmentPointX1()
{
    WriteValueStringByParamID(InduParameter::RawX1, QString::number(d->m_adjustment.rawValX1));
    WriteValueStringByParamID(InduParameter::MMPosX1, general(d->m_adjustment.mmPosX1));
    WriteValueStringByParamID(InduParameter::AnalogX1, general(d->m_adjustment.analogValX1));
    refreshConfiguration();
}

void InduSetupDialog::writeAdjustmentPointX2()
{
    WriteValueStringByParamID(InduParameter::RawX2, QString::number(d->m_adjustment.rawValX2));
    WriteValueStringByParamID(InduParameter::MMPosX2, general(d->m_adjustment.mmPosX2));
    WriteValueStringByParamID(InduParameter::AnalogX2, general(d->m_adjustment.analogValX2));
    refreshConfiguration();
}

// --- the procedures -----------------------------------------------------------

void InduSetupDialog::Private::saveAdjustmentForStart()
{
    m_savedAdjustment = m_adjustment;
    m_savedAdjustment.rawValX1 = int(std::trunc(m_sensorRawX1));
    m_savedAdjustment.rawValX2 = int(std::trunc(m_sensorRawX2));
}

void InduSetupDialog::Private::setStartTitles(const QString& two, const QString& zero)
{
    m_ui->groupBox_Start_Abort_Two->setTitle(two);
    m_ui->groupBox_Start_Abort_Zero->setTitle(zero);
}

// One button starts and aborts: if a step is active on either page, the call cancels it and
// returns. Otherwise it saves the present state, opens X1, closes X2 and loads the controller's
// values.
void InduSetupDialog::Start2PtAdjustmentProc()
{
    if (d->m_adjustment.stepX1Active || d->m_adjustment.stepX2Active) {
        CancelJustageMode();
        d->m_ui->induJustageTwoPoint->setShowCurrentValue(true);
        d->m_ui->induJustageTwoPoint->setShowCurrentCalibrationValue(false);
        d->m_ui->btnStartTwoPtAdjust->setIcon(QIcon(QString::fromLatin1(kStartIcon)));
        return;
    }
    d->m_ui->btnStartTwoPtAdjust->setIcon(QIcon(QString::fromLatin1(kStopIcon)));
    refreshConfiguration();
    d->saveAdjustmentForStart();
    d->setStartTitles(tr("Abort"), QStringLiteral("Start"));
    d->m_ui->btnAcceptPosX1->setEnabled(true);
    d->m_ui->btnAcceptPosX2->setEnabled(false);
    unlockTwoPointX1Inputs();
    lockTwoPointX2Inputs();
    // Set before loadTwoPointValues(), since UpdateX1AnalogValTwoPoint() accepts a value only
    // while this step is active.
    d->m_adjustment.stepX1Active = true;
    d->m_adjustment.stepX2Active = false;
    d->m_ui->btnSendParams->setEnabled(false);
    loadTwoPointValues();
    // Must follow loadTwoPointValues(), which sets both displays the other way round.
    d->m_ui->induJustageTwoPoint->setShowCurrentValue(false);
    d->m_ui->induJustageTwoPoint->setShowCurrentCalibrationValue(true);
}

void InduSetupDialog::MemorizeRawValX1()
{
    Adjustment& a = d->m_adjustment;
    // X2 starts at the same raw value, so the distance is 0 % and the diagram keeps X2 from being
    // accepted until rawValX2 is more than 20 % away.
    a.rawValX1 = a.rawValX2 = d->m_currentRawValue;
    a.stepX2Active = true;
    // Tells CancelJustageMode() that the controller's X1 was changed and has to be written back.
    a.x1Written = true;
    a.stepX1Active = false;
    a.analogValX1 = d->m_ui->dSpinAnalogValX1->value();
    a.mmPosX1 = d->m_ui->dSpinMillimeterX1->value();
    lockTwoPointX1Inputs();
    unlockTwoPointX2Inputs();
    lockZeroPointX0Inputs();
    unlockZeroPointX2Inputs();
    // Comes last because it sends what was stored above. From here until X2 is taken the
    // controller holds the new X1 with the old X2.
    writeAdjustmentPointX1();
}

void InduSetupDialog::MemorizeRawValX2()
{
    Adjustment& a = d->m_adjustment;
    a.rawValX2 = d->m_currentRawValue;
    a.x2Written = true;
    lockTwoPointX1Inputs();
    lockTwoPointX2Inputs();
    a.stepX1Active = a.stepX2Active = false;
    a.analogValX2 = d->m_ui->dSpinAnalogValX2->value();
    // Reads the X2 field according to the selector; in relative mode it adds the position stored
    // with X1.
    UpdateX2MMPosTwoPoint();
    d->m_ui->btnSendParams->setEnabled(true);
    lockZeroPointX0Inputs();
    lockZeroPointX2Inputs();
    d->m_ui->btnSendParams_ZeroPoint->setEnabled(true);
    writeAdjustmentPointX2();
    ApplyTwoPointJustageParams();
    // The finished adjustment becomes the state a later cancel returns to; without this line a
    // cancel would bring back the old points.
    d->m_savedAdjustment = d->m_adjustment;
    d->m_ui->induJustageTwoPoint->setShowCurrentValue(true);
    d->m_ui->induJustageTwoPoint->setShowCurrentCalibrationValue(false);
}

// Ends the procedure on both pages and writes both points from the adjustment, so X1 goes out
// again together with X2.
void InduSetupDialog::ApplyTwoPointJustageParams()
{
    d->setStartTitles(QStringLiteral("Start"), QStringLiteral("Start"));
    d->m_ui->btnStartTwoPtAdjust->setIcon(QIcon(QString::fromLatin1(kStartIcon)));
    lockTwoPointX1Inputs();
    lockTwoPointX2Inputs();
    lockZeroPointX0Inputs();
    lockZeroPointX2Inputs();
    d->m_ui->btnAcceptPosX1->setEnabled(false);
    d->m_ui->btnAcceptPosX2->setEnabled(false);
    d->m_adjustment.stepX1Active = d->m_adjustment.stepX2Active = false;
    writeAdjustmentPointX1();
    writeAdjustmentPointX2();
    refreshConfiguration();
    d->m_ui->btnSendParams->setEnabled(false);
    d->m_ui->btnSendParams_ZeroPoint->setEnabled(false);
}

void InduSetupDialog::StartZeroPointAdjustmentProc()
{
    if (d->m_adjustment.stepX1Active || d->m_adjustment.stepX2Active) {
        CancelJustageMode();
        d->m_ui->induJustageZeroPoint->setShowCurrentValue(true);
        d->m_ui->induJustageZeroPoint->setShowCurrentCalibrationValue(false);
        d->m_ui->btnStartZeroPointAdjustment->setIcon(QIcon(QString::fromLatin1(kStartIcon)));
        return;
    }
    d->m_ui->btnStartZeroPointAdjustment->setIcon(QIcon(QString::fromLatin1(kStopIcon)));
    refreshConfiguration();
    // Taken before loadZeroPointValues() replaces raw values, positions and outputs in the
    // adjustment.
    d->saveAdjustmentForStart();
    SendZeroScanSpecialParms();
    d->setStartTitles(QStringLiteral("Start"), tr("Abort"));
    d->m_ui->btnAccept_ZeroPointX2->setEnabled(false);
    unlockZeroPointX0Inputs();
    lockZeroPointX2Inputs();
    d->m_adjustment.stepX1Active = true;
    d->m_adjustment.stepX2Active = false;
    d->m_ui->btnSendParams_ZeroPoint->setEnabled(false);
    SendZeroScanSpecialParms();
    loadZeroPointValues();
    d->m_ui->induJustageZeroPoint->setShowCurrentValue(false);
    d->m_ui->induJustageZeroPoint->setShowCurrentCalibrationValue(true);
}

// Takes X0 and moves both pages to the X2 step. Unlike MemorizeRawValX1() it does not call
// writeAdjustmentPointX1(); X1 is written in ApplyZeroPointJustageParams(), once X2 is known.
void InduSetupDialog::MemorizeZeroRawValX0()
{
    // Without a sensitivity the zero zone is unknown: X0 cannot be taken.
    if (d->sensitivity() == 0.0)
        return;
    Adjustment& a = d->m_adjustment;
    a.rawValX1 = d->m_currentRawValue;
    a.stepX2Active = true;
    a.x1Written = true;
    a.stepX1Active = false;
    a.analogValX1 = d->m_ui->dSpinAnalog_ZeroPointX0->value();
    a.mmPosX1 = d->m_ui->dSpinMM_ZeroPointX0->value();
    lockTwoPointX1Inputs();
    unlockTwoPointX2Inputs();
    lockZeroPointX0Inputs();
    unlockZeroPointX2Inputs();
    SendZeroScanSpecialParms();
    d->m_ui->induJustageZeroPoint->setShowCurrentValue(true);
    d->m_ui->induJustageZeroPoint->setShowCurrentCalibrationValue(false);
}

void InduSetupDialog::MemorizeZeroRawValX2()
{
    Adjustment& a = d->m_adjustment;
    a.x2Written = true;
    a.rawValX2 = d->m_currentRawValue;
    lockTwoPointX1Inputs();
    lockTwoPointX2Inputs();
    a.stepX1Active = a.stepX2Active = false;
    a.analogValX2 = d->m_ui->dSpinAnalog_ZeroPointX2->value();
    // Has to run before X2 is written, as it turns a relative entry into a position using the
    // mmPosX1 stored with X0.
    UpdateZeroPointMMPosX2Changed();
    d->m_ui->btnSendParams->setEnabled(true);
    lockZeroPointX0Inputs();
    lockZeroPointX2Inputs();
    d->m_ui->btnSendParams_ZeroPoint->setEnabled(true);
    writeAdjustmentPointX2();
    ApplyZeroPointJustageParams();
}

void InduSetupDialog::ApplyZeroPointJustageParams()
{
    d->setStartTitles(QStringLiteral("Start"), QStringLiteral("Start"));
    d->m_ui->btnStartZeroPointAdjustment->setIcon(QIcon(QString::fromLatin1(kStartIcon)));
    ApplyTwoPointJustageParams();
    d->m_ui->btnAccept_ZeroPointX2->setEnabled(false);
    d->m_ui->btnAccept_ZeroPointX0->setEnabled(false);
    // X0 was measured somewhere within 10 % of zero, but its output and position are to apply at
    // raw 0. If it was taken at raw 1200, ApplyTwoPointJustageParams() first writes 1200 and the
    // writes below replace it by 0, so this must come after that call.
    d->m_adjustment.rawValX1 = 0;
    d->m_adjustment.stepX1Active = d->m_adjustment.stepX2Active = false;
    writeAdjustmentPointX1();
    writeAdjustmentPointX2();
    refreshConfiguration();
}

// Aborts an adjustment on either page: locks the inputs, restores the saved copy and its display,
// and gives the controller back the points that were written.
void InduSetupDialog::CancelJustageMode()
{
    d->setStartTitles(QStringLiteral("Start"), QStringLiteral("Start"));
    d->m_ui->btnStartZeroPointAdjustment->setIcon(QIcon(QString::fromLatin1(kStartIcon)));
    d->m_ui->btnStartTwoPtAdjust->setIcon(QIcon(QString::fromLatin1(kStartIcon)));
    d->m_adjustment.stepX1Active = d->m_adjustment.stepX2Active = false;
    lockTwoPointX1Inputs();
    lockTwoPointX2Inputs();
    d->m_ui->btnSendParams->setEnabled(false);
    lockZeroPointX0Inputs();
    lockZeroPointX2Inputs();
    d->m_ui->btnSendParams_ZeroPoint->setEnabled(false);
    // The saved copy was made before any point of this run was taken, so its flags do not know
    // about the writes; they are carried across the assignment.
    const bool x1Written = d->m_adjustment.x1Written;
    const bool x2Written = d->m_adjustment.x2Written;
    d->m_adjustment = d->m_savedAdjustment;
    d->m_adjustment.x1Written = x1Written;
    d->m_adjustment.x2Written = x2Written;
    const Adjustment& a = d->m_adjustment;
    d->m_ui->checkBoxUseDistanceInMM_Two->setChecked(a.useDistanceInMM);
    d->m_ui->checkBoxUseDistanceInMM_Zero->setChecked(a.useDistanceInMM);
    d->m_ui->x2TypeTwoPoint->setEnabled(a.useDistanceInMM);
    d->m_ui->x2TypeZero->setEnabled(a.useDistanceInMM);
    d->m_ui->dSpinMillimeterX1->setValue(a.mmPosX1);
    d->m_ui->dSpinMM_ZeroPointX0->setValue(a.mmPosX1);
    d->m_ui->dSpinMillimeterX2->setValue(a.mmPosX2);
    d->m_ui->dSpinMM_ZeroPointX2->setValue(a.mmPosX2);
    d->m_ui->dSpinAnalogValX1->setValue(a.analogValX1);
    d->m_ui->dSpinAnalog_ZeroPointX0->setValue(a.analogValX1);
    d->m_ui->dSpinAnalogValX2->setValue(a.analogValX2);
    d->m_ui->dSpinAnalog_ZeroPointX2->setValue(a.analogValX2);
    // The assignment above also replaced the step flags, so they are cleared once more before
    // anything is written.
    d->m_adjustment.stepX1Active = d->m_adjustment.stepX2Active = false;
    // A point that was not marked as written is left alone, which avoids needless writes to the
    // controller.
    if (d->m_adjustment.x1Written)
        writeAdjustmentPointX1();
    if (d->m_adjustment.x2Written)
        writeAdjustmentPointX2();
    refreshConfiguration();
}

// Leaving the zero-point page during a step clicks its start button, which then acts as abort. The
// flag is reset afterwards, because the cancel still needs it to write the old X1 back.
void InduSetupDialog::ActivateTwoPointAdjustTab()
{
    if (d->m_adjustment.stepX1Active || d->m_adjustment.stepX2Active)
        d->m_ui->btnStartZeroPointAdjustment->click();
    d->m_adjustment.x1Written = false;
}

// The same in the other direction: a running step is aborted through the two-point page's start
// button before the flag is cleared.
void InduSetupDialog::ActivateZeroPointAdjustTab()
{
    if (d->m_adjustment.stepX1Active || d->m_adjustment.stepX2Active)
        d->m_ui->btnStartTwoPtAdjust->click();
    d->m_adjustment.x1Written = false;
}
