// Filter and measurement rates: the rates that the transmission type,
// reduction factor and averaging give, the bandwidth factor, the bandwidth
// list, and the presets.
#include "Dialogs/KH168x/DialogKH168x.h"
#include "Dialogs/KH168x/DialogKH168xCommon.h"
#include "Dialogs/KH168x/DialogKH168xParameters.h"
#include "Dialogs/KH168x/DialogKH168xPrivate.h"
#include "Dialogs/KH168x/FractionalSlider.h"
#include "ui_DialogKH168x.h"

#include "NivoraQt/SensorInstance.h"

#include <QCheckBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>

using kh168x::WaitCursor;
using namespace kh168x;

namespace {

// The numbers are held as text because applyPreset writes them to the sensor as they stand.
// recognizePreset compares the same texts with QString::number of the cached values, so an entry
// has to be a plain integer without leading zeros or spaces, or its preset would never be
// recognized.
struct Preset {
    const char* cutoff;
    const char* averaging;
    const char* factor;
};

// updateRates compares the cached reading with this as a whole text, so it has to stay the same as
// the text the averaging check box's row writes when it is ticked. Any other spelling counts as
// averaging off.
const char kAveragingOn[] = "0x02 0x00";

}  // namespace

QString DialogKH168x::Private::rateText(double rate) const
{
    return (rate > 0.0 ? q->locale().toString(rate, 'f', 0) : QStringLiteral("???")) + QStringLiteral(" Hz");
}

void DialogKH168x::connectRateSignals()
{
    for (QRadioButton* radio : d->presetRadios())
        connect(radio, &QRadioButton::toggled, this, [this, radio](bool checked) {
            // Choosing one radio button also switches another off, and both emit toggled. Only the
            // one switched on may write its preset.
            if (checked)
                d->applyPreset(radio);
        });
}

// The order matters: recognizePreset and applyPreset use a button's position here as the index
// into their tables of presets and transmission types. A button moved here has to move in all of
// those tables.
QVector<QRadioButton*> DialogKH168x::Private::presetRadios() const
{
    return {m_ui->radioButtonPresetResolution, m_ui->radioButtonPresetDataConsistency, m_ui->radioButtonPresetBalanced,
            m_ui->radioButtonPresetSpeed};
}

// Works from the cached readings alone and asks the sensor for nothing. The rates are stored
// before the two helpers at the end run, since those take m_analogOutputRate and m_reducedRate
// from the page's state.
void DialogKH168x::updateRates()
{
    const int t = d->m_dataOutputMode;
    const double digital = d->m_measuringRate;
    const double f = d->m_rateFactor;
    // For these types the digital rate is already the reduced one, so the analog rate is found by
    // multiplying: 500 Hz with factor 8 gives 4000 Hz. For 113 and 114 the digital rate is the
    // full one and is divided instead: 4000 Hz with factor 8 gives 500 Hz. With another type both
    // rates keep their last values.
    if (t == 112 || t == 115 || t == 116) {
        d->m_analogOutputRate = f * digital;
        d->m_reducedRate = digital;
    } else if (t == 113 || t == 114) {
        d->m_analogOutputRate = digital;
        d->m_reducedRate = f > 0.0 ? digital / f : 0.0;
    }
    const bool averaging = d->m_blockAveragingEnabledText == QLatin1String(kAveragingOn);
    // Averaging joins several input values into one output value, so the input runs faster by the
    // count: 1000 Hz at the output with a count of 4 means 4000 Hz at the input.
    const double input = averaging ? d->m_blockAveragingCount * d->m_analogOutputRate : d->m_analogOutputRate;

    d->m_ui->labelMeasuringRateDigitalOutputValue->setText(d->rateText(digital));
    d->m_ui->labelMeasuringRateAnalogOutputValue->setText(d->rateText(d->m_analogOutputRate));
    d->m_ui->labelMeasuringRateInputValue->setText(d->rateText(input));
    d->m_ui->labelSampleRateSingleHigh->setText(d->rateText(d->m_analogOutputRate));
    d->m_ui->labelSampleRateSingleDataReduced->setText(d->rateText(d->m_reducedRate));
    d->m_ui->labelSampleRatePackageDataReduced->setText(d->rateText(d->m_reducedRate));

    // Without an averaging maximum (demo mode, no description) the slider
    // keeps its steps and there is no lowest rate to show.
    const int maximum = d->m_blockAveragingMax;
    if (maximum >= 1)
        d->m_analogRateSlider->setSteps(maximum);
    d->m_analogRateSlider->setBaseValue(input);
    d->m_ui->labelAnalogMeasrateMin->setText(d->rateText(maximum >= 1 ? input / maximum : 0.0));
    d->m_ui->labelAnalogMeasrateMax->setText(d->rateText(input));

    d->updateBandwidthFactor();
    d->updateDataRates();
}

void DialogKH168x::Private::updateBandwidthFactor()
{
    // The entry the slider shows: its position counts from the list's start.
    const int position = m_cutoffIndex - m_cutoffIndexMin;
    // The list may be empty or shorter than the index range, as when rebuildCutoffFrequencyList
    // ended early. The icon and factor then keep what they showed.
    if (position < 0 || position >= m_cutoffFrequencyTexts.size())
        return;
    // An entry is taken only as a number and a unit with spaces between them, as in "2 kHz", which
    // gives 2000. A unit without kHz is taken as hertz.
    const QStringList parts = m_cutoffFrequencyTexts.at(position).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return;
    bool ok = false;
    // The number is parsed with a decimal point whatever language the page runs in.
    const double f = QLocale::c().toDouble(parts.at(0), &ok);
    if (!ok)
        return;
    const double cutoff = parts.at(1).contains(QLatin1String("kHz"), Qt::CaseInsensitive) ? f * 1000.0 : f;
    if (!(cutoff > 0.0))
        return;
    // An analog rate of 20000 Hz with a cutoff of 2000 Hz gives 10.0 and the green icon. A factor
    // above 2 and below 10 gives the orange one, and exactly 2 already falls to the last.
    const double factor = m_analogOutputRate / cutoff;
    const char* icon = factor >= 10.0 ? ":/icons/Added_Sensor_Green.svg"
                       : factor > 2.0 ? ":/icons/Icons-sor-vex_48px_alert_orange.svg"
                                      : ":/icons/Icons-sor-vex_48px_alert.svg";
    m_ui->pushButtonBandwidthFactorIcon->setIcon(QIcon(QString::fromLatin1(icon)));
    // A QIcon does not tell which file it was made from, so the path is kept beside it as a
    // property.
    m_ui->pushButtonBandwidthFactorIcon->setProperty("iconPath", QString::fromLatin1(icon));
    m_ui->labelBandWidthFactorValue->setText(QString::number(factor, 'f', 1));
}

double DialogKH168x::transferableRate(int telegramBytes, int valuesPerTelegram, int baud)
{
    if (baud <= 0)
        return 0.0;
    // Start, stop and pause bits: 10 bits per byte and 15 bytes of gap.
    const double telegramMs = (telegramBytes + 15) * 10.0 * 1000.0 / baud + 0.2;
    // 100 values in 206 bytes at 1000000 baud take 221 * 10 bits, 2.21 ms, plus the fixed 0.2 ms.
    // That is about 415 telegrams and 41494 values a second.
    return 1000.0 / telegramMs * valuesPerTelegram;
}

void DialogKH168x::Private::updateDataRates()
{
    const bool temperature = m_ui->checkBoxTransmitTemperature->isChecked();
    const int t = m_dataOutputMode;
    struct Row {
        QLabel* label;
        int bytes;
        int values;
        double ownRate;
        bool active;
    };
    // A negative count would give a negative telegram length. With 0 values the packet row comes
    // out as 0 Hz.
    const int packet = std::max(0, m_valuesPerPacket);
    const Row rows[] = {
        {m_ui->labelDataRateSingleHigh, temperature ? 12 : 8, 1, m_analogOutputRate, t == 113 || t == 114},
        {m_ui->labelDataRateSingleDataReduced, temperature ? 10 : 6, 1, m_reducedRate, t == 115 || t == 116},
        {m_ui->labelDataRatePackageDataReduced, 2 * packet + 6, packet, m_reducedRate, t == 112},
    };
    for (const Row& row : rows) {
        const double transferable = transferableRate(row.bytes, row.values, m_baudRate);
        const QString text = q->locale().toString(transferable, 'f', 0) + QStringLiteral(" Hz");
        row.label->setText(text);
        // The rows' type codes do not overlap, so at most one row sets this label. The lower rate
        // limits: 4000 Hz from the sensor over a line that carries 455 Hz shows 455 Hz.
        if (row.active)
            m_ui->labelMaxDataRateSorvexValue->setText(
                q->locale().toString(std::min(row.ownRate, transferable), 'f', 0) + QStringLiteral(" Hz"));
    }
}

void DialogKH168x::Private::recognizePreset()
{
    static const Preset presets[] = {{"8", "1", "400"}, {"4", "1", "80"}, {"1", "1", "8"}, {"1", "1", "1"}};
    QRadioButton* types[] = {m_ui->radioButtonSingleValueHighResolution, m_ui->radioButtonPackageDataReduced,
                             m_ui->radioButtonSingleValueDataReduced, m_ui->radioButtonSingleValueDataReduced};
    const QVector<QRadioButton*> radios = presetRadios();
    // Custom stays chosen unless the cutoff index, averaging count, rate factor and transmission
    // type all fit one preset. The last two presets share a type and differ only in the factor.
    QRadioButton* match = m_ui->radioButtonPresetCustom;
    for (int i = 0; i < radios.size(); ++i) {
        const Preset& p = presets[i];
        if (QString::number(m_cutoffIndex) == QLatin1String(p.cutoff) &&
            QString::number(m_blockAveragingCount) == QLatin1String(p.averaging) &&
            QString::number(m_rateFactor) == QLatin1String(p.factor) && types[i]->isChecked()) {
            match = radios.at(i);
            break;
        }
    }
    // Without the blocker, checking the button would run applyPreset and write to the sensor
    // merely because its values were recognized. The button that goes off still emits, but its
    // handler ignores that.
    const QSignalBlocker blocker(match);
    match->setChecked(true);
}

void DialogKH168x::Private::applyPreset(QRadioButton* radio)
{
    static const Preset presets[] = {{"8", "1", "400"}, {"4", "1", "80"}, {"1", "1", "8"}, {"1", "1", "1"}};
    QRadioButton* types[] = {m_ui->radioButtonSingleValueHighResolution, m_ui->radioButtonPackageDataReduced,
                             m_ui->radioButtonSingleValueDataReduced, m_ui->radioButtonSingleValueDataReduced};
    // A button outside the preset list, such as the custom one, has no row and writes nothing.
    const int row = presetRadios().indexOf(radio);
    if (row < 0)
        return;
    const WaitCursor cursor;
    const Preset& p = presets[row];
    m_quiet.write(key(CutoffIndex), QString::fromLatin1(p.cutoff));
    m_quiet.write(key(BlockAveragingCount), QString::fromLatin1(p.averaging));
    m_quiet.write(key(RateFactor), QString::fromLatin1(p.factor));
    {
        const QSignalBlocker blocker(types[row]);
        types[row]->setChecked(true);
    }
    // Checking a radio button from code does not emit released, the signal its table row is
    // connected to, so the type's write has to be started by hand.
    q->OnLeaveWidget(types[row]);
    q->refreshAllValues();
}

void DialogKH168x::rebuildCutoffFrequencyList()
{
    // Checked before the list is cleared, so without a sensor the old entries stay.
    NivoraQt::SensorInstance* instanceSensor = d->sensor();
    if (!instanceSensor)
        return;
    d->m_cutoffFrequencyTexts.clear();
    for (int i = d->m_cutoffSelectorMin; i <= d->m_cutoffSelectorMax; ++i) {
        QString text;
        // The sensor gives one text at a time: the selector picks the entry, then the text is
        // read. The write has to succeed first, or the text would belong to the entry picked
        // before.
        if (d->m_quiet.write(key(CutoffSelector), QString::number(i)) != 0 ||
            d->m_quiet.read(key(CutoffFrequencyText), &text) != 0)
            return;
        d->m_cutoffFrequencyTexts.append(text);
    }
    if (d->m_cutoffFrequencyTexts.size() >= 2) {
        d->m_ui->labelFilterStart->setText(d->m_cutoffFrequencyTexts.first());
        d->m_ui->labelFilterEnd->setText(d->m_cutoffFrequencyTexts.last());
    }
    {
        // Lowering the maximum can push the slider's value down and emit a change nobody made. The
        // positions run from 0, so 9 entries give a maximum of 8, and an empty list gives 0 rather
        // than -1.
        const QSignalBlocker blocker(d->m_ui->sliderCutoffFrequency);
        d->m_ui->sliderCutoffFrequency->setMaximum(std::max(0, int(d->m_cutoffFrequencyTexts.size()) - 1));
    }
    // The index is read again because the slider's new limits may have cut off the position it
    // showed.
    readConfigParameter(CutoffIndex, MapContainerList::Read);
}

void DialogKH168x::Private::onAnalogRateChosen()
{
    // The write path sends the box only when this changed its value.
    QSpinBox* box = m_ui->spinBoxBlockBasedAveraging;
    box->setValue(m_analogRateSlider->value());
    // setValue does not emit editingFinished, so the step that leads to the write is called here.
    q->OnLeaveWidget(box);
}
