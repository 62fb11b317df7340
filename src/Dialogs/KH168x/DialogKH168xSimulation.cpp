// The limit-monitoring tab: builds the simulation input, runs the stages of
// LimitSimulation on it with the page's settings and draws each stage.
#include "Dialogs/KH168x/DialogKH168x.h"
#include "Dialogs/KH168x/DialogKH168xPrivate.h"
#include "Dialogs/KH168x/LimitSimulation.h"
#include "Dialogs/KH168x/PixmapTextOverlayWidget.h"
#include "ui_DialogKH168x.h"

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

// Copies the points into the container type that the plot channels' setData() is given here; the
// simulation results come as std::vector.
QVector<QPointF> toVector(const std::vector<QPointF>& points)
{
    return QVector<QPointF>(points.begin(), points.end());
}

}  // namespace

// Wires the tab's plots, reset buttons and data source controls. The file dialog sits behind
// m_openFileName, so openTestDataFile() works with whatever function is stored there and treats an
// empty one like a cancelled dialog.
void DialogKH168x::connectSimulationSignals()
{
    d->m_openFileName = [](QWidget* owner, const QString& caption, const QString& folder, const QString& filter) {
        return QFileDialog::getOpenFileName(owner, caption, folder, filter);
    };
    const QVector<XJQtPlot*> plots = simulationPlots();
    for (XJQtPlot* plot : plots) {
        // Only COSY_0 changes are passed on, because that is the system in which syncPlotRanges()
        // reads and sets the other canvases.
        connect(plot, &XJQtPlot::canvasChanged, this,
                [this, plot](const QRectF& canvas, XJQtPlot::CoordinateSystem cosy) {
                    if (cosy == XJQtPlot::COSY_0)
                        d->syncPlotRanges(plot, canvas);
                });
    }
    // Paired by index with simulationPlots(): entry 0 fits the input signal plot, entry 3 the
    // output type plot. Changing the order of one list alone would make the buttons reset the
    // wrong plots.
    const QPushButton* resets[] = {
        d->m_ui->pushButtonResetScaleDetectorSettings, d->m_ui->pushButtonResetScaleLimitTypeSettings,
        d->m_ui->pushButtonResetScaleTimeConditionSettings, d->m_ui->pushButtonResetScaleOutputTypeSettings};
    for (int k = 0; k < 4; ++k) {
        XJQtPlot* plot = plots[k];
        // The plot is the context object, so the connection ends with it and the captured pointer
        // is not used afterwards.
        connect(resets[k], &QPushButton::clicked, plot,
                [plot]() { plot->setScaling(XJQtPlot::AutoFit, XJQtPlot::COSY_0); });
    }
    connect(d->m_ui->toolButtonOpenFileDialog, &QToolButton::clicked, this, [this]() { d->openTestDataFile(); });
    // A button emits released when it is operated, not on setChecked(), so the switch made by the
    // fallback in loadTestData() does not start another load from here.
    for (QRadioButton* radio : {d->m_ui->radioButtonGenerateTestData, d->m_ui->radioButtonLoadDataFromProtocol})
        connect(radio, &QRadioButton::released, this, [this]() { d->onTestDataSourceReleased(); });
}

// Returns the live vector, not a copy: the next loadTestData() rewrites what a kept reference
// shows. The other accessors below work the same way for the results of the later stages.
const std::vector<double>& DialogKH168x::timeValues() const
{
    return d->m_timeValues;
}

const std::vector<double>& DialogKH168x::signalValues() const
{
    return d->m_signalValues;
}

const std::vector<double>& DialogKH168x::detectorValues() const
{
    return d->m_detectorValues;
}

const std::vector<int>& DialogKH168x::limitStates() const
{
    return d->m_limitStates;
}

const std::vector<int>& DialogKH168x::timeConditionStates() const
{
    return d->m_timeConditionStates;
}

const std::vector<int>& DialogKH168x::outputStates() const
{
    return d->m_outputStates;
}

// The order follows the signal through the stages, and connectSimulationSignals() relies on it to
// match the reset buttons.
QVector<XJQtPlot*> DialogKH168x::simulationPlots() const
{
    return {d->m_ui->xjqtPlotInputSignal, d->m_ui->xjqtPlotLimitSettings, d->m_ui->xjqtPlotTimeConditionSettings,
            d->m_ui->xjqtPlotOutputTypeSettings};
}

// Asks for a protocol file, starting in the folder kept in the settings or, without one, in the
// Protocols folder of the application data. Cancelling leaves the path, the line edit and the
// simulation data as they were.
void DialogKH168x::Private::openTestDataFile()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("CSVControl"));
    const QString folder =
        settings.value(QStringLiteral("FilePath"), UtilityHelper::getAppDataPath(QStringLiteral("Protocols")))
            .toString();
    const QString chosen = m_openFileName ? m_openFileName(q, DialogKH168x::tr("Load Test Data"), folder,
                                                           DialogKH168x::tr("CSV-Dateien (*.csv)"))
                                          : QString();
    if (chosen.isEmpty())
        return;
    m_protocolPath = QDir::toNativeSeparators(chosen);
    m_ui->lineEditPathToProtocolFile->setText(m_protocolPath);
    // With generated data selected the path is only remembered; onTestDataSourceReleased() loads
    // it once the user switches to the protocol.
    if (m_ui->radioButtonLoadDataFromProtocol->isChecked())
        q->loadTestData(m_protocolPath);
}

// An empty path makes loadTestData() generate its data. A protocol chosen earlier is loaded again
// without asking, and the dialog opens only when there is no path yet.
void DialogKH168x::Private::onTestDataSourceReleased()
{
    if (m_ui->radioButtonGenerateTestData->isChecked())
        q->loadTestData(QString());
    else if (!m_protocolPath.isEmpty())
        q->loadTestData(m_protocolPath);
    else
        openTestDataFile();
}

// Gives the other plots the horizontal range of the one that changed, while each keeps its own
// vertical range.
void DialogKH168x::Private::syncPlotRanges(XJQtPlot* source, const QRectF& canvas)
{
    // Setting the others' canvas makes them announce theirs in turn; the
    // plots may announce a canvas while the page takes them down.
    if (m_plotRangeSyncActive || !m_ui)
        return;
    // The flag stays set until the redraw below is done, so canvas changes announced during it are
    // ignored as well.
    m_plotRangeSyncActive = true;
    for (XJQtPlot* plot : q->simulationPlots()) {
        if (plot == source)
            continue;
        QRectF own = plot->canvas(XJQtPlot::COSY_0);
        // setLeft() keeps the right edge and so changes the width, which is why the width is set
        // second. Going from 0..100 to 20..50 gives 20..100 and then 20..50; in reverse order it
        // would end at 20..30.
        own.setLeft(canvas.left());
        own.setWidth(canvas.width());
        plot->setCanvas(own, XJQtPlot::COSY_0);
    }
    // A new visible span changes how many samples fall on one pixel, but the channels are filled
    // again only if the change is large enough to matter.
    if (updateSamplesPerPixel())
        redrawSimulationPlots();
    m_plotRangeSyncActive = false;
}

// Draws the stored results again without running a stage. The time condition plot must come before
// the output plot, which takes over its bounding rectangle.
void DialogKH168x::Private::redrawSimulationPlots()
{
    plotInputSignal();
    plotDetectorSignal();
    plotTimeConditionStates();
    plotOutputStates();
}

// Resize events are only observed and go on to their widget. The return value is true, which stops
// the event, just for a wheel turn over one of the visible plots.
bool DialogKH168x::Private::filterSimulationEvent(QObject* watched, QEvent* event)
{
    if (!m_ui)
        return false;
    if (event->type() == QEvent::Resize) {
        // The channel's width is the pixel count in updateSamplesPerPixel(), so resizing it can
        // call for a finer or coarser decimation.
        if (watched == m_ui->xjqtBufferedChannelSignal) {
            if (updateSamplesPerPixel())
                redrawSimulationPlots();
        } else if (watched == m_ui->labelOutputTypeImage && m_outputType != -1) {
            updateOutputTypeImage(m_outputType);
        }
        return false;
    }
    if (event->type() == QEvent::Wheel && watched == m_ui->scrollAreaSignalProcessing->viewport()) {
        // The wheel zooms a plot; it must not scroll the page under it.
        const QPoint global = static_cast<QWheelEvent*>(event)->globalPosition().toPoint();
        for (const XJQtPlot* plot : q->simulationPlots()) {
            // The position is mapped into each plot because the event belongs to the viewport. A
            // hidden plot still has a rectangle and would otherwise block scrolling there.
            if (plot->isVisible() && plot->rect().contains(plot->mapFromGlobal(global)))
                return true;
        }
    }
    return false;
}

// Fills the time and signal vectors from the protocol at path, or with generated data if path is
// empty, then draws the input and runs the whole chain: detector, limits, time conditions, output
// type. Each stage reads the vector the one before it wrote, so a changed setting needs only its
// own stage and those after it.
void DialogKH168x::loadTestData(const QString& path)
{
    // The simulation rate is ten times m_dynamicMax. updateSamplesPerPixel() and runDetector()
    // compute the same product, so the three must be changed together.
    const double fs = 10.0 * d->m_dynamicMax;
    // Reports the problem, forgets the protocol and calls loadTestData() with an empty path. That
    // call takes the generating branch, which has no fallback, so the recursion ends after one
    // level.
    const auto fallBack = [this](const QString& message) {
        StatusBar::instance()->setStatusText(message + QLatin1Char(' ') + tr("Generating test data instead."),
                                             LogWarning, false, 5000);
        d->m_ui->lineEditPathToProtocolFile->clear();
        d->m_protocolPath.clear();
        {
            // Keeps the radio button from announcing the switch, since the load that belongs to it
            // follows directly below.
            const QSignalBlocker blocker(d->m_ui->radioButtonGenerateTestData);
            d->m_ui->radioButtonGenerateTestData->setChecked(true);
        }
        loadTestData(QString());
    };
    if (!path.isEmpty()) {
        // The file may still be open from the previous load, and QFile must be closed before it
        // gets another name.
        d->m_protocolFile.close();
        d->m_protocolFile.setFileName(path);
        if (!d->m_protocolFile.open(QIODevice::ReadOnly))
            return fallBack(tr("Error loading data from file: ") + d->m_protocolFile.errorString());
        const LimitSimulation::ProtocolResult result =
            LimitSimulation::loadProtocol(d->m_protocolFile, fs, d->m_timeValues, d->m_signalValues);
        if (result.status == LimitSimulation::ProtocolResult::NoHeader)
            return fallBack(tr("Protocol file is empty or has no header information."));
        if (result.status == LimitSimulation::ProtocolResult::NoDistanceColumn)
            return fallBack(tr("No distance channel found in protocol."));
        // Unreadable lines cost only a warning each; the remaining values are still used.
        for (const int line : result.unreadableLines)
            StatusBar::instance()->setStatusText(tr("Error while loading value. Ignoring line %1.").arg(line),
                                                 LogWarning, false, 5000);
        d->setSignalUnit(result.unit);
        // runLimitStage() multiplies the thresholds and the hysteresis by this factor to bring
        // them to the unit of the signal, so it must be set before the stages run.
        d->m_unitFactor = result.unitFactor;
    } else {
        // An unknown measuring range counts as 0, so that the kUnknown marker does not enter the
        // generated signal.
        const double start = d->m_measuringRangeStart == kUnknown ? 0.0 : d->m_measuringRangeStart;
        const double span = d->m_measuringRangeSpan == kUnknown ? 0.0 : d->m_measuringRangeSpan;
        LimitSimulation::generateTestData(d->m_dynamicMax, start, span, d->m_timeValues, d->m_signalValues);
        d->setSignalUnit(ChannelInfos::Millimeter);
        d->m_unitFactor = 1.0;
    }
    // The decimation must be settled before anything is drawn with it.
    d->updateSamplesPerPixel();
    d->plotInputSignal();
    d->runDetector();
}

void DialogKH168x::Private::setSignalUnit(int unit)
{
    const QString text = ChannelInfos::unitToString(unit);
    m_ui->xjqtAxisYInputSignal->setAxisLabel(text);
    m_ui->xjqtAxisYLimitTypeSettings->setAxisLabel(text);
}

// Returns true if the decimation changed, in which case the caller has to redraw.
bool DialogKH168x::Private::updateSamplesPerPixel()
{
    const double pixels = m_ui->xjqtBufferedChannelSignal->width();
    const double spanMs = m_ui->xjqtPlotInputSignal->canvas().width();
    const double fs = 10.0 * m_dynamicMax;
    // Samples per pixel from the visible span at the simulation rate.
    const double k = pixels > 0.0 && fs > 0.0 ? std::max(1.0, spanMs * fs / 1000.0 / pixels) : 1.0;
    const double ratio = k / m_samplesPerPixel;
    // Small changes are ignored so that zooming does not refill the channels at every step. From
    // 40 samples per pixel, a redraw needs more than 60 or fewer than 28.
    if (ratio > 1.5 || ratio < 0.7) {
        m_samplesPerPixel = k;
        return true;
    }
    return false;
}

// Turns the input signal into the one the limits are checked against: type 1 passes it through,
// type 2 takes peak-to-peak values over a time span and type 3 applies a high pass. Ends by
// running the limit stage, so a caller needs no further call.
void DialogKH168x::Private::runDetector()
{
    std::vector<double> minima, maxima;
    const double fs = 10.0 * m_dynamicMax;
    switch (m_detectorType) {
    case 1:
        m_detectorValues = m_signalValues;
        break;
    case 2:
        // The text is scaled by 1000 to match the millisecond time axis: "0.5" becomes 500. Text
        // that is not a number counts as 0.
        LimitSimulation::peakToPeak(m_timeValues, m_signalValues, 1000.0 * m_peakToPeakText.toDouble(),
                                    m_detectorValues, minima, maxima);
        break;
    case 3:
        LimitSimulation::dynamicHighPass(m_timeValues, m_signalValues, m_dynamicValue, fs, m_detectorValues);
        break;
    default:
        m_detectorValues.resize(m_timeValues.size(), 0.0);
        break;
    }
    // The two envelopes come from peakToPeak(), so they are shown for that detector alone.
    m_ui->xjqtBufferedChannelPeakToPeakMax->setVisible(m_detectorType == 2);
    m_ui->xjqtBufferedChannelPeakToPeakMin->setVisible(m_detectorType == 2);
    m_ui->xjqtBufferedChannelPeakToPeakMin->setData(
        toVector(LimitSimulation::decimateMinMax(m_timeValues, minima, m_samplesPerPixel)));
    m_ui->xjqtBufferedChannelPeakToPeakMax->setData(
        toVector(LimitSimulation::decimateMinMax(m_timeValues, maxima, m_samplesPerPixel)));
    plotDetectorSignal();
    q->runLimitStage();
}

// Draws the threshold lines, evaluates the limits on the detector values and marks the state
// changes, then hands over to the time conditions.
void DialogKH168x::runLimitStage()
{
    const double a = d->m_ui->doubleSpinBoxThresholdA->value() * d->m_unitFactor;
    const double b = d->m_ui->doubleSpinBoxThresholdB->value() * d->m_unitFactor;
    const double h = d->m_ui->doubleSpinBoxHysteresis->value() * d->m_unitFactor;
    XJQtPlotChannel* thresholdA = d->m_ui->xjqtPlotChannelThresholdA;
    XJQtPlotChannel* thresholdB = d->m_ui->xjqtPlotChannelThresholdB;
    XJQtPlotChannel* hysteresisA = d->m_ui->xjqtPlotChannelHysteresisA;
    XJQtPlotChannel* hysteresisB = d->m_ui->xjqtPlotChannelHysteresisB;
    // All four lines start hidden, so a limit type of 0 or below shows none and switching types
    // leaves no old line behind.
    for (XJQtPlotChannel* line : {thresholdA, thresholdB, hysteresisA, hysteresisB})
        line->setVisible(false);
    const QRectF canvas = d->m_ui->xjqtPlotLimitSettings->canvas();
    if (d->m_limitType > 0) {
        const auto across = [&canvas](double y) { return QLineF(canvas.left(), y, canvas.right(), y); };
        const LimitSimulation::HysteresisLevels levels = LimitSimulation::hysteresisLevels(d->m_limitType, a, b, h);
        thresholdA->setLine(across(a));
        thresholdB->setLine(across(b));
        hysteresisA->setLine(across(levels.a));
        hysteresisB->setLine(across(levels.b));
        // Types 3 and 4 use both thresholds, the other types only A. A hysteresis of 0 gets no
        // line of its own.
        const bool window = d->m_limitType == 3 || d->m_limitType == 4;
        thresholdA->setVisible(true);
        hysteresisA->setVisible(h != 0.0);
        thresholdB->setVisible(window);
        hysteresisB->setVisible(window && h != 0.0);
    }
    LimitSimulation::evaluateLimits(d->m_limitType, d->m_detectorValues, a, b, h, d->m_limitStates);
    // One vertical mark per state change, in all three state plots.
    QVector<QLineF> marks;
    // The times come from the decimated states, so the marks and their count depend on the current
    // samples per pixel.
    for (const double t : LimitSimulation::stateChangeTimes(
             LimitSimulation::decimateMinMax(d->m_timeValues, d->m_limitStates, d->m_samplesPerPixel)))
        marks.append(QLineF(t, canvas.top(), t, canvas.bottom()));
    d->m_ui->xjqtPlotChannelStateChangesPositions->setLines(marks);
    d->m_ui->xjqtPlotChannelStateChangesPositionsInTimeConditionSettings->setLines(marks);
    d->m_ui->xjqtPlotChannelStateChangesPositionsInOutputTypeSettings->setLines(marks);
    d->m_stateChangeCount = marks.size();
    runTimeConditionStage();
}

// Applies the delay and hold times to the limit states. Both texts are scaled by 1000 to the time
// axis, so "0.2" means 200. The plot is drawn before the output stage, which reads its bounding
// rectangle.
void DialogKH168x::runTimeConditionStage()
{
    LimitSimulation::applyTimeConditions(d->m_timeValues, d->m_limitStates, 1000.0 * d->m_delayTimeText.toDouble(),
                                         1000.0 * d->m_holdTimeText.toDouble(), d->m_timeConditionStates);
    d->plotTimeConditionStates();
    d->runOutputStage();
}

// Last stage: derives the output states from the time condition states and updates the overlay,
// the plot and the level labels.
void DialogKH168x::Private::runOutputStage()
{
    LimitSimulation::applyOutputType(m_outputType, m_timeConditionStates, m_outputStates);
    // Showing and hiding use the same key, so leaving type 0 removes exactly the overlay that type
    // 0 put up.
    const QString key = QStringLiteral("OutputTypeOff");
    if (m_outputType == 0)
        emit q->showInfoWarningActionOverlay(key, m_ui->xjqtPlotOutputTypeSettings, false,
                                             DialogKH168x::tr("Output disabled!"), QString(), OverlayKombi::LowPriority,
                                             QString(), QString());
    else
        emit q->hideOverlay(OverlayKombi::InfoWarningActionType, key, QString());
    plotOutputStates();
    static const char* const high[] = {"", "Open", "Open", "V+", "V+", "V+", "V+"};
    static const char* const low[] = {"", "GND", "GND", "Open", "Open", "GND", "GND"};
    // The tables have seven entries, for types 0 to 6. The range check keeps the initial -1 from
    // indexing them and leaves both labels empty instead.
    const bool known = m_outputType >= 0 && m_outputType <= 6;
    m_ui->labelHigh->setText(known ? QString::fromLatin1(high[m_outputType]) : QString());
    m_ui->labelLow->setText(known ? QString::fromLatin1(low[m_outputType]) : QString());
}

void DialogKH168x::Private::plotInputSignal()
{
    XJQtBufferedChannel* channel = m_ui->xjqtBufferedChannelSignal;
    channel->setData(toVector(LimitSimulation::decimateMinMax(m_timeValues, m_signalValues, m_samplesPerPixel)));
    // The horizontal extent is taken from the full time vector, not the decimated points, so it is
    // the same in all plots. The check is needed because front() and back() are undefined on an
    // empty vector.
    if (!m_timeValues.empty()) {
        QRectF bounds = channel->boundingRect();
        bounds.setLeft(m_timeValues.front());
        bounds.setRight(m_timeValues.back());
        channel->setBoundingRect(bounds);
    }
}

void DialogKH168x::Private::plotDetectorSignal()
{
    XJQtBufferedChannel* channel = m_ui->xjqtBufferedChannelSignalAfterDetector;
    channel->setData(toVector(LimitSimulation::decimateMinMax(m_timeValues, m_detectorValues, m_samplesPerPixel)));
    if (!m_timeValues.empty()) {
        QRectF bounds = channel->boundingRect();
        bounds.setLeft(m_timeValues.front());
        bounds.setRight(m_timeValues.back());
        channel->setBoundingRect(bounds);
    }
}

// The vertical extent is fixed at 0 to 1, so a state that never changes still gets a plot of full
// height.
void DialogKH168x::Private::plotTimeConditionStates()
{
    XJQtBufferedChannel* channel = m_ui->xjqtBufferedChannelAfterLimitSettings;
    channel->setData(toVector(LimitSimulation::decimateMinMax(m_timeValues, m_timeConditionStates, m_samplesPerPixel)));
    QRectF bounds = channel->boundingRect();
    bounds.setTop(0.0);
    bounds.setBottom(1.0);
    if (!m_timeValues.empty()) {
        bounds.setLeft(m_timeValues.front());
        bounds.setRight(m_timeValues.back());
    }
    channel->setBoundingRect(bounds);
}

// Uses the bounding rectangle of the time condition channel, so plotTimeConditionStates() must
// have run for the same data.
void DialogKH168x::Private::plotOutputStates()
{
    m_ui->xjqtBufferedChannelAfterOutputTypeSettings->setData(
        toVector(LimitSimulation::decimateMinMax(m_timeValues, m_outputStates, m_samplesPerPixel)),
        m_ui->xjqtBufferedChannelAfterLimitSettings->boundingRect());
}
