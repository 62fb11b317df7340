// Filter and measurement rates: the rates that the transmission type,
// reduction factor and averaging give, the bandwidth factor, the bandwidth
// list, and the presets.
#include "Dialogs/KH168x/DialogKH168x.h"
#include "Dialogs/KH168x/DialogKH168xCommon.h"
#include "Dialogs/KH168x/DialogKH168xParameters.h"
#include "Dialogs/KH168x/DialogKH168xState.h"
#include "Dialogs/KH168x/FractionalSlider.h"
#include "Dialogs/KH168x/ui_DialogKH168x.h"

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

struct Preset {
    const char* cutoff;
    const char* averaging;
    const char* factor;
};

const char kAveragingOn[] = "0x02 0x00";

}  // namespace

QString DialogKH168x::rateText(double rate) const
{
    return (rate > 0.0 ? locale().toString(rate, 'f', 0) : QStringLiteral("???")) + QStringLiteral(" Hz");
}

void DialogKH168x::connectRateSignals()
{
    for (QRadioButton* radio : presetRadios())
        connect(radio, &QRadioButton::toggled, this, [this, radio](bool checked) {
            if (checked)
                applyPreset(radio);
        });
}

QVector<QRadioButton*> DialogKH168x::presetRadios() const
{
    return {m_ui->radioButtonPresetResolution, m_ui->radioButtonPresetDataConsistency, m_ui->radioButtonPresetBalanced,
            m_ui->radioButtonPresetSpeed};
}

void DialogKH168x::updateRates()
{
    const int t = m_state->m_dataOutputMode;
    const double d = m_state->m_measuringRate;
    const double f = m_state->m_rateFactor;
    if (t == 112 || t == 115 || t == 116) {
        m_state->m_analogOutputRate = f * d;
        m_state->m_reducedRate = d;
    } else if (t == 113 || t == 114) {
        m_state->m_analogOutputRate = d;
        m_state->m_reducedRate = f > 0.0 ? d / f : 0.0;
    }
    const bool averaging = m_state->m_blockAveragingEnabledText == QLatin1String(kAveragingOn);
    const double input =
        averaging ? m_state->m_blockAveragingCount * m_state->m_analogOutputRate : m_state->m_analogOutputRate;

    m_ui->labelMeasuringRateDigitalOutputValue->setText(rateText(d));
    m_ui->labelMeasuringRateAnalogOutputValue->setText(rateText(m_state->m_analogOutputRate));
    m_ui->labelMeasuringRateInputValue->setText(rateText(input));
    m_ui->labelSampleRateSingleHigh->setText(rateText(m_state->m_analogOutputRate));
    m_ui->labelSampleRateSingleDataReduced->setText(rateText(m_state->m_reducedRate));
    m_ui->labelSampleRatePackageDataReduced->setText(rateText(m_state->m_reducedRate));

    // Without an averaging maximum (demo mode, no description) the slider
    // keeps its steps and there is no lowest rate to show.
    const int maximum = m_state->m_blockAveragingMax;
    if (maximum >= 1)
        m_analogRateSlider->setSteps(maximum);
    m_analogRateSlider->setBaseValue(input);
    m_ui->labelAnalogMeasrateMin->setText(rateText(maximum >= 1 ? input / maximum : 0.0));
    m_ui->labelAnalogMeasrateMax->setText(rateText(input));

    updateBandwidthFactor();
    updateDataRates();
}

void DialogKH168x::updateBandwidthFactor()
{
    // The entry the slider shows: its position counts from the list's start.
    const int position = m_state->m_cutoffIndex - m_state->m_cutoffIndexMin;
    if (position < 0 || position >= m_state->m_cutoffFrequencyTexts.size())
        return;
    const QStringList parts = m_state->m_cutoffFrequencyTexts.at(position).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return;
    bool ok = false;
    const double f = QLocale::c().toDouble(parts.at(0), &ok);
    if (!ok)
        return;
    const double cutoff = parts.at(1).contains(QLatin1String("kHz"), Qt::CaseInsensitive) ? f * 1000.0 : f;
    if (!(cutoff > 0.0))
        return;
    const double factor = m_state->m_analogOutputRate / cutoff;
    const char* icon = factor >= 10.0 ? ":/icons/Added_Sensor_Green.svg"
                       : factor > 2.0 ? ":/icons/Icons-sor-vex_48px_alert_orange.svg"
                                      : ":/icons/Icons-sor-vex_48px_alert.svg";
    m_ui->pushButtonBandwidthFactorIcon->setIcon(QIcon(QString::fromLatin1(icon)));
    m_ui->pushButtonBandwidthFactorIcon->setProperty("iconPath", QString::fromLatin1(icon));
    m_ui->labelBandWidthFactorValue->setText(QString::number(factor, 'f', 1));
}

double DialogKH168x::transferableRate(int telegramBytes, int valuesPerTelegram, int baud)
{
    if (baud <= 0)
        return 0.0;
    // Start, stop and pause bits: 10 bits per byte and 15 bytes of gap.
    const double telegramMs = (telegramBytes + 15) * 10.0 * 1000.0 / baud + 0.2;
    return 1000.0 / telegramMs * valuesPerTelegram;
}

void DialogKH168x::updateDataRates()
{
    const bool temperature = m_ui->checkBoxTransmitTemperature->isChecked();
    const int t = m_state->m_dataOutputMode;
    struct Row {
        QLabel* label;
        int bytes;
        int values;
        double ownRate;
        bool active;
    };
    const int packet = std::max(0, m_state->m_valuesPerPacket);
    const Row rows[] = {
        {m_ui->labelDataRateSingleHigh, temperature ? 12 : 8, 1, m_state->m_analogOutputRate, t == 113 || t == 114},
        {m_ui->labelDataRateSingleDataReduced, temperature ? 10 : 6, 1, m_state->m_reducedRate, t == 115 || t == 116},
        {m_ui->labelDataRatePackageDataReduced, 2 * packet + 6, packet, m_state->m_reducedRate, t == 112},
    };
    for (const Row& row : rows) {
        const double transferable = transferableRate(row.bytes, row.values, m_baudRate);
        const QString text = locale().toString(transferable, 'f', 0) + QStringLiteral(" Hz");
        row.label->setText(text);
        if (row.active)
            m_ui->labelMaxDataRateSorvexValue->setText(locale().toString(std::min(row.ownRate, transferable), 'f', 0) +
                                                       QStringLiteral(" Hz"));
    }
}

void DialogKH168x::recognizePreset()
{
    static const Preset presets[] = {{"8", "1", "400"}, {"4", "1", "80"}, {"1", "1", "8"}, {"1", "1", "1"}};
    QRadioButton* types[] = {m_ui->radioButtonSingleValueHighResolution, m_ui->radioButtonPackageDataReduced,
                             m_ui->radioButtonSingleValueDataReduced, m_ui->radioButtonSingleValueDataReduced};
    const QVector<QRadioButton*> radios = presetRadios();
    QRadioButton* match = m_ui->radioButtonPresetCustom;
    for (int i = 0; i < radios.size(); ++i) {
        const Preset& p = presets[i];
        if (QString::number(m_state->m_cutoffIndex) == QLatin1String(p.cutoff) &&
            QString::number(m_state->m_blockAveragingCount) == QLatin1String(p.averaging) &&
            QString::number(m_state->m_rateFactor) == QLatin1String(p.factor) && types[i]->isChecked()) {
            match = radios.at(i);
            break;
        }
    }
    const QSignalBlocker blocker(match);
    match->setChecked(true);
}

void DialogKH168x::applyPreset(QRadioButton* radio)
{
    static const Preset presets[] = {{"8", "1", "400"}, {"4", "1", "80"}, {"1", "1", "8"}, {"1", "1", "1"}};
    QRadioButton* types[] = {m_ui->radioButtonSingleValueHighResolution, m_ui->radioButtonPackageDataReduced,
                             m_ui->radioButtonSingleValueDataReduced, m_ui->radioButtonSingleValueDataReduced};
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
    OnLeaveWidget(types[row]);
    refreshAllValues();
}

void DialogKH168x::rebuildCutoffFrequencyList()
{
    NivoraQt::SensorInstance* instanceSensor = sensor();
    if (!instanceSensor)
        return;
    m_state->m_cutoffFrequencyTexts.clear();
    for (int i = m_state->m_cutoffSelectorMin; i <= m_state->m_cutoffSelectorMax; ++i) {
        QString text;
        if (m_quiet.write(key(CutoffSelector), QString::number(i)) != 0 ||
            m_quiet.read(key(CutoffFrequencyText), &text) != 0)
            return;
        m_state->m_cutoffFrequencyTexts.append(text);
    }
    if (m_state->m_cutoffFrequencyTexts.size() >= 2) {
        m_ui->labelFilterStart->setText(m_state->m_cutoffFrequencyTexts.first());
        m_ui->labelFilterEnd->setText(m_state->m_cutoffFrequencyTexts.last());
    }
    {
        const QSignalBlocker blocker(m_ui->sliderCutoffFrequency);
        m_ui->sliderCutoffFrequency->setMaximum(std::max(0, int(m_state->m_cutoffFrequencyTexts.size()) - 1));
    }
    readConfigParameter(CutoffIndex, MapContainerList::Read);
}

void DialogKH168x::onAnalogRateChosen()
{
    // The write path sends the box only when this changed its value.
    QSpinBox* box = m_ui->spinBoxBlockBasedAveraging;
    box->setValue(m_analogRateSlider->value());
    OnLeaveWidget(box);
}
