// The limit-monitoring tab: builds the simulation input, runs the stages of
// LimitSimulation on it with the page's settings and draws each stage.
#include "Dialogs/KH168x/DialogKH168x.h"
#include "Dialogs/KH168x/DialogKH168xState.h"
#include "Dialogs/KH168x/LimitSimulation.h"
#include "Dialogs/KH168x/PixmapTextOverlayWidget.h"
#include "Dialogs/KH168x/ui_DialogKH168x.h"

#include "General/StatusBar.h"
#include "General/UtilityHelper.h"

#include "Kestrine/xjqtaxis.h"
#include "Kestrine/xjqtbufferedchannel.h"
#include "Kestrine/xjqtplot.h"
#include "Kestrine/xjqtplotchannel.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSettings>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

namespace {

QVector<QPointF> toVector(const std::vector<QPointF>& points)
{
    return QVector<QPointF>(points.begin(), points.end());
}

}  // namespace

void DialogKH168x::connectSimulationSignals()
{
    m_openFileName = [](QWidget* owner, const QString& caption, const QString& folder, const QString& filter) {
        return QFileDialog::getOpenFileName(owner, caption, folder, filter);
    };
    const QVector<XJQtPlot*> plots = simulationPlots();
    for (XJQtPlot* plot : plots) {
        connect(plot, &XJQtPlot::canvasChanged, this,
                [this, plot](const QRectF& canvas, XJQtPlot::CoordinateSystem cosy) {
                    if (cosy == XJQtPlot::COSY_0)
                        syncPlotRanges(plot, canvas);
                });
    }
    const QPushButton* resets[] = {
        m_ui->pushButtonResetScaleDetectorSettings, m_ui->pushButtonResetScaleLimitTypeSettings,
        m_ui->pushButtonResetScaleTimeConditionSettings, m_ui->pushButtonResetScaleOutputTypeSettings};
    for (int k = 0; k < 4; ++k) {
        XJQtPlot* plot = plots[k];
        connect(resets[k], &QPushButton::clicked, plot,
                [plot]() { plot->setScaling(XJQtPlot::AutoFit, XJQtPlot::COSY_0); });
    }
    connect(m_ui->toolButtonOpenFileDialog, &QToolButton::clicked, this, &DialogKH168x::openTestDataFile);
    for (QRadioButton* radio : {m_ui->radioButtonGenerateTestData, m_ui->radioButtonLoadDataFromProtocol})
        connect(radio, &QRadioButton::released, this, &DialogKH168x::onTestDataSourceReleased);
}

const std::vector<double>& DialogKH168x::timeValues() const
{
    return m_state->m_timeValues;
}

const std::vector<double>& DialogKH168x::signalValues() const
{
    return m_state->m_signalValues;
}

const std::vector<double>& DialogKH168x::detectorValues() const
{
    return m_state->m_detectorValues;
}

const std::vector<int>& DialogKH168x::limitStates() const
{
    return m_state->m_limitStates;
}

const std::vector<int>& DialogKH168x::timeConditionStates() const
{
    return m_state->m_timeConditionStates;
}

const std::vector<int>& DialogKH168x::outputStates() const
{
    return m_state->m_outputStates;
}

QVector<XJQtPlot*> DialogKH168x::simulationPlots() const
{
    return {m_ui->xjqtPlotInputSignal, m_ui->xjqtPlotLimitSettings, m_ui->xjqtPlotTimeConditionSettings,
            m_ui->xjqtPlotOutputTypeSettings};
}

void DialogKH168x::openTestDataFile()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("CSVControl"));
    const QString folder =
        settings.value(QStringLiteral("FilePath"), UtilityHelper::getAppDataPath(QStringLiteral("Protocols")))
            .toString();
    const QString chosen =
        m_openFileName ? m_openFileName(this, tr("Load Test Data"), folder, tr("CSV-Dateien (*.csv)")) : QString();
    if (chosen.isEmpty())
        return;
    m_state->m_protocolPath = QDir::toNativeSeparators(chosen);
    m_ui->lineEditPathToProtocolFile->setText(m_state->m_protocolPath);
    if (m_ui->radioButtonLoadDataFromProtocol->isChecked())
        loadTestData(m_state->m_protocolPath);
}

void DialogKH168x::onTestDataSourceReleased()
{
    if (m_ui->radioButtonGenerateTestData->isChecked())
        loadTestData(QString());
    else if (!m_state->m_protocolPath.isEmpty())
        loadTestData(m_state->m_protocolPath);
    else
        openTestDataFile();
}

void DialogKH168x::syncPlotRanges(XJQtPlot* source, const QRectF& canvas)
{
    // Setting the others' canvas makes them announce theirs in turn; the
    // plots may announce a canvas while the page takes them down.
    if (m_state->m_plotRangeSyncActive || !m_ui)
        return;
    m_state->m_plotRangeSyncActive = true;
    for (XJQtPlot* plot : simulationPlots()) {
        if (plot == source)
            continue;
        QRectF own = plot->canvas(XJQtPlot::COSY_0);
        own.setLeft(canvas.left());
        own.setWidth(canvas.width());
        plot->setCanvas(own, XJQtPlot::COSY_0);
    }
    if (updateSamplesPerPixel())
        redrawSimulationPlots();
    m_state->m_plotRangeSyncActive = false;
}

void DialogKH168x::redrawSimulationPlots()
{
    plotInputSignal();
    plotDetectorSignal();
    plotTimeConditionStates();
    plotOutputStates();
}

bool DialogKH168x::filterSimulationEvent(QObject* watched, QEvent* event)
{
    if (!m_ui)
        return false;
    if (event->type() == QEvent::Resize) {
        if (watched == m_ui->xjqtBufferedChannelSignal) {
            if (updateSamplesPerPixel())
                redrawSimulationPlots();
        } else if (watched == m_ui->labelOutputTypeImage && m_state->m_outputType != -1) {
            updateOutputTypeImage(m_state->m_outputType);
        }
        return false;
    }
    if (event->type() == QEvent::Wheel && watched == m_ui->scrollAreaSignalProcessing->viewport()) {
        // The wheel zooms a plot; it must not scroll the page under it.
        const QPoint global = static_cast<QWheelEvent*>(event)->globalPosition().toPoint();
        for (const XJQtPlot* plot : simulationPlots()) {
            if (plot->isVisible() && plot->rect().contains(plot->mapFromGlobal(global)))
                return true;
        }
    }
    return false;
}

void DialogKH168x::loadTestData(const QString& path)
{
    const double fs = 10.0 * m_state->m_dynamicMax;
    const auto fallBack = [this](const QString& message) {
        StatusBar::instance()->setStatusText(message + QLatin1Char(' ') + tr("Generating test data instead."),
                                             LogWarning, false, 5000);
        m_ui->lineEditPathToProtocolFile->clear();
        m_state->m_protocolPath.clear();
        {
            const QSignalBlocker blocker(m_ui->radioButtonGenerateTestData);
            m_ui->radioButtonGenerateTestData->setChecked(true);
        }
        loadTestData(QString());
    };
    if (!path.isEmpty()) {
        m_state->m_protocolFile.close();
        m_state->m_protocolFile.setFileName(path);
        if (!m_state->m_protocolFile.open(QIODevice::ReadOnly))
            return fallBack(tr("Error loading data from file: ") + m_state->m_protocolFile.errorString());
        const LimitSimulation::ProtocolResult result =
            LimitSimulation::loadProtocol(m_state->m_protocolFile, fs, m_state->m_timeValues, m_state->m_signalValues);
        if (result.status == LimitSimulation::ProtocolResult::NoHeader)
            return fallBack(tr("Protocol file is empty or has no header information."));
        if (result.status == LimitSimulation::ProtocolResult::NoDistanceColumn)
            return fallBack(tr("No distance channel found in protocol."));
        for (const int line : result.unreadableLines)
            StatusBar::instance()->setStatusText(tr("Error while loading value. Ignoring line %1.").arg(line),
                                                 LogWarning, false, 5000);
        setSignalUnit(result.unit);
        m_state->m_unitFactor = result.unitFactor;
    } else {
        const double start = m_state->m_measuringRangeStart == kUnknown ? 0.0 : m_state->m_measuringRangeStart;
        const double span = m_state->m_measuringRangeSpan == kUnknown ? 0.0 : m_state->m_measuringRangeSpan;
        LimitSimulation::generateTestData(m_state->m_dynamicMax, start, span, m_state->m_timeValues,
                                          m_state->m_signalValues);
        setSignalUnit(ChannelInfos::Millimeter);
        m_state->m_unitFactor = 1.0;
    }
    updateSamplesPerPixel();
    plotInputSignal();
    runDetector();
}

void DialogKH168x::setSignalUnit(int unit)
{
    const QString text = ChannelInfos::unitToString(unit);
    m_ui->xjqtAxisYInputSignal->setAxisLabel(text);
    m_ui->xjqtAxisYLimitTypeSettings->setAxisLabel(text);
}

bool DialogKH168x::updateSamplesPerPixel()
{
    const double pixels = m_ui->xjqtBufferedChannelSignal->width();
    const double spanMs = m_ui->xjqtPlotInputSignal->canvas().width();
    const double fs = 10.0 * m_state->m_dynamicMax;
    // Samples per pixel from the visible span at the simulation rate.
    const double k = pixels > 0.0 && fs > 0.0 ? std::max(1.0, spanMs * fs / 1000.0 / pixels) : 1.0;
    const double ratio = k / m_state->m_samplesPerPixel;
    if (ratio > 1.5 || ratio < 0.7) {
        m_state->m_samplesPerPixel = k;
        return true;
    }
    return false;
}

void DialogKH168x::runDetector()
{
    std::vector<double> minima, maxima;
    const double fs = 10.0 * m_state->m_dynamicMax;
    switch (m_state->m_detectorType) {
    case 1:
        m_state->m_detectorValues = m_state->m_signalValues;
        break;
    case 2:
        LimitSimulation::peakToPeak(m_state->m_timeValues, m_state->m_signalValues,
                                    1000.0 * m_state->m_peakToPeakText.toDouble(), m_state->m_detectorValues, minima,
                                    maxima);
        break;
    case 3:
        LimitSimulation::dynamicHighPass(m_state->m_timeValues, m_state->m_signalValues, m_state->m_dynamicValue, fs,
                                         m_state->m_detectorValues);
        break;
    default:
        m_state->m_detectorValues.resize(m_state->m_timeValues.size(), 0.0);
        break;
    }
    m_ui->xjqtBufferedChannelPeakToPeakMax->setVisible(m_state->m_detectorType == 2);
    m_ui->xjqtBufferedChannelPeakToPeakMin->setVisible(m_state->m_detectorType == 2);
    m_ui->xjqtBufferedChannelPeakToPeakMin->setData(
        toVector(LimitSimulation::decimateMinMax(m_state->m_timeValues, minima, m_state->m_samplesPerPixel)));
    m_ui->xjqtBufferedChannelPeakToPeakMax->setData(
        toVector(LimitSimulation::decimateMinMax(m_state->m_timeValues, maxima, m_state->m_samplesPerPixel)));
    plotDetectorSignal();
    runLimitStage();
}

void DialogKH168x::runLimitStage()
{
    const double a = m_ui->doubleSpinBoxThresholdA->value() * m_state->m_unitFactor;
    const double b = m_ui->doubleSpinBoxThresholdB->value() * m_state->m_unitFactor;
    const double h = m_ui->doubleSpinBoxHysteresis->value() * m_state->m_unitFactor;
    XJQtPlotChannel* thresholdA = m_ui->xjqtPlotChannelThresholdA;
    XJQtPlotChannel* thresholdB = m_ui->xjqtPlotChannelThresholdB;
    XJQtPlotChannel* hysteresisA = m_ui->xjqtPlotChannelHysteresisA;
    XJQtPlotChannel* hysteresisB = m_ui->xjqtPlotChannelHysteresisB;
    for (XJQtPlotChannel* line : {thresholdA, thresholdB, hysteresisA, hysteresisB})
        line->setVisible(false);
    const QRectF canvas = m_ui->xjqtPlotLimitSettings->canvas();
    if (m_state->m_limitType > 0) {
        const auto across = [&canvas](double y) { return QLineF(canvas.left(), y, canvas.right(), y); };
        const LimitSimulation::HysteresisLevels levels =
            LimitSimulation::hysteresisLevels(m_state->m_limitType, a, b, h);
        thresholdA->setLine(across(a));
        thresholdB->setLine(across(b));
        hysteresisA->setLine(across(levels.a));
        hysteresisB->setLine(across(levels.b));
        const bool window = m_state->m_limitType == 3 || m_state->m_limitType == 4;
        thresholdA->setVisible(true);
        hysteresisA->setVisible(h != 0.0);
        thresholdB->setVisible(window);
        hysteresisB->setVisible(window && h != 0.0);
    }
    LimitSimulation::evaluateLimits(m_state->m_limitType, m_state->m_detectorValues, a, b, h, m_state->m_limitStates);
    // One vertical mark per state change, in all three state plots.
    QVector<QLineF> marks;
    for (const double t : LimitSimulation::stateChangeTimes(LimitSimulation::decimateMinMax(
             m_state->m_timeValues, m_state->m_limitStates, m_state->m_samplesPerPixel)))
        marks.append(QLineF(t, canvas.top(), t, canvas.bottom()));
    m_ui->xjqtPlotChannelStateChangesPositions->setLines(marks);
    m_ui->xjqtPlotChannelStateChangesPositionsInTimeConditionSettings->setLines(marks);
    m_ui->xjqtPlotChannelStateChangesPositionsInOutputTypeSettings->setLines(marks);
    m_state->m_stateChangeCount = marks.size();
    runTimeConditionStage();
}

void DialogKH168x::runTimeConditionStage()
{
    LimitSimulation::applyTimeConditions(m_state->m_timeValues, m_state->m_limitStates,
                                         1000.0 * m_state->m_delayTimeText.toDouble(),
                                         1000.0 * m_state->m_holdTimeText.toDouble(), m_state->m_timeConditionStates);
    plotTimeConditionStates();
    runOutputStage();
}

void DialogKH168x::runOutputStage()
{
    LimitSimulation::applyOutputType(m_state->m_outputType, m_state->m_timeConditionStates, m_state->m_outputStates);
    const QString key = QStringLiteral("OutputTypeOff");
    if (m_state->m_outputType == 0)
        emit showInfoWarningActionOverlay(key, m_ui->xjqtPlotOutputTypeSettings, false, tr("Output disabled!"),
                                          QString(), OverlayKombi::LowPriority, QString(), QString());
    else
        emit hideOverlay(OverlayKombi::InfoWarningActionType, key, QString());
    plotOutputStates();
    static const char* const high[] = {"", "Open", "Open", "V+", "V+", "V+", "V+"};
    static const char* const low[] = {"", "GND", "GND", "Open", "Open", "GND", "GND"};
    const bool known = m_state->m_outputType >= 0 && m_state->m_outputType <= 6;
    m_ui->labelHigh->setText(known ? QString::fromLatin1(high[m_state->m_outputType]) : QString());
    m_ui->labelLow->setText(known ? QString::fromLatin1(low[m_state->m_outputType]) : QString());
}

void DialogKH168x::plotInputSignal()
{
    XJQtBufferedChannel* channel = m_ui->xjqtBufferedChannelSignal;
    channel->setData(toVector(
        LimitSimulation::decimateMinMax(m_state->m_timeValues, m_state->m_signalValues, m_state->m_samplesPerPixel)));
    if (!m_state->m_timeValues.empty()) {
        QRectF bounds = channel->boundingRect();
        bounds.setLeft(m_state->m_timeValues.front());
        bounds.setRight(m_state->m_timeValues.back());
        channel->setBoundingRect(bounds);
    }
}

void DialogKH168x::plotDetectorSignal()
{
    XJQtBufferedChannel* channel = m_ui->xjqtBufferedChannelSignalAfterDetector;
    channel->setData(toVector(
        LimitSimulation::decimateMinMax(m_state->m_timeValues, m_state->m_detectorValues, m_state->m_samplesPerPixel)));
    if (!m_state->m_timeValues.empty()) {
        QRectF bounds = channel->boundingRect();
        bounds.setLeft(m_state->m_timeValues.front());
        bounds.setRight(m_state->m_timeValues.back());
        channel->setBoundingRect(bounds);
    }
}

void DialogKH168x::plotTimeConditionStates()
{
    XJQtBufferedChannel* channel = m_ui->xjqtBufferedChannelAfterLimitSettings;
    channel->setData(toVector(LimitSimulation::decimateMinMax(m_state->m_timeValues, m_state->m_timeConditionStates,
                                                              m_state->m_samplesPerPixel)));
    QRectF bounds = channel->boundingRect();
    bounds.setTop(0.0);
    bounds.setBottom(1.0);
    if (!m_state->m_timeValues.empty()) {
        bounds.setLeft(m_state->m_timeValues.front());
        bounds.setRight(m_state->m_timeValues.back());
    }
    channel->setBoundingRect(bounds);
}

void DialogKH168x::plotOutputStates()
{
    m_ui->xjqtBufferedChannelAfterOutputTypeSettings->setData(
        toVector(LimitSimulation::decimateMinMax(m_state->m_timeValues, m_state->m_outputStates,
                                                 m_state->m_samplesPerPixel)),
        m_ui->xjqtBufferedChannelAfterLimitSettings->boundingRect());
}
