/*
 * Computes amplitude spectra of a sensor's channels while data arrives and hands them to a plot
 * view. The page registers with the signal stream as a sink; writeBuffer gathers blocks into a
 * sliding window, and once that is full computeSpectrum transforms each visible channel, writes
 * points and extremes into the view's two record sets and has markMaxima pick the peaks. Edits in
 * the sidebar just change members, which the next block picks up. Settings are loaded before
 * anything is built from them and stored again on destruction.
 */
#include "Dialogs/FFTDAQ/DialogEVT3561FFT.h"

#include "Dialogs/DAQ/ui_daqview.h"
#include "Dialogs/FFTDAQ/fftdaqview.h"

#include "DAQ/sensordaqhandler.h"
#include "Flankpanes/DAQControl/daqcontrol.h"
#include "Flankpanes/FreqAnalysisControl/freqanalysiscontrol.h"
#include "General/ConnectedSensorInfo.h"
#include "General/ManagedSensorInstance.h"
#include "General/SharedWidgetManager.h"
#include "General/SignalManager.h"

#include <QSettings>

#include <algorithm>
#include <limits>
#include <numeric>

Q_LOGGING_CATEGORY(lcFFTDialog, "Sorvex.FFTDialog")

namespace {

// The plugin key and an info key together name an overlay: showing and hiding must pass the same
// pair.
const char kFftPluginKey[] = "FFTPlugin";
const char kFftNotEnoughDataInfo[] = "notEnoughData";
const char kFftNoChannelsInfo[] = "NoChannelsSelectedForDisplay";

// A bar w Hz wide, centred on the bin, from its amplitude down to 0.
QRectF fftMaximumMarker(const QPointF& p, double w)
{
    // The height is negative: p = (100, 0.5) with w = 8 gives left 96, top 0.5 and bottom 0.
    // markMaxima relies on the horizontal centre giving the bin's frequency back.
    return QRectF(p.x() - w / 2.0, p.y(), w, -p.y());
}

}  // namespace

bool DialogEVT3561FFT::isWindowSize(qint64 size)
{
    // Powers of two the transform and the page's arrays are built for.
    return size >= MinWindowSize && size <= MaxWindowSize && (size & (size - 1)) == 0;
}

DialogEVT3561FFT::DialogEVT3561FFT(ManagedSensorInstance* sensor, SharedWidgetManager* manager, QWidget* parent)
    : SorvexPluginWidget(manager, parent), m_sensor(sensor)
{
    // Comes first because the buffer below and the sidebar's initial values are taken from the
    // loaded members.
    loadSettings();

    m_stream = m_sensor ? m_sensor->getService<SignalOutputStream>() : nullptr;
    const ChannelInfos infos = m_stream ? m_stream->channelInfos() : ChannelInfos();
    m_buffer = XJDataBuffer(infos.valueChannelCount(), 0);
    m_buffer.setMaxSampleCount(quint64(m_windowSize) + 1);
    m_buffer.setChannelInfos(infos);

    // The view keeps working on m_buffer by address, so the buffer must outlive it; the destructor
    // sees to that.
    m_view = new FFTDAQView(&m_buffer, m_sensor, this);
    FFTDAQView* view = m_view;
    connect(view, &AbstractDAQView::noChannelsSelectedForDisplay, this, [this]() {
        if (!m_view)
            return;
        emit showInfoWarningActionOverlay(kFftPluginKey, m_view->form()->plotOverlayContainer, true,
                                          tr("No channels selected for display!"), kFftNoChannelsInfo,
                                          OverlayKombi::OverlayPriority(1), QString(), QString());
    });
    connect(view, &AbstractDAQView::channelsSelectedForDisplay, this,
            [this]() { emit hideOverlay(OverlayKombi::OverlayType(1), kFftPluginKey, kFftNoChannelsInfo); });

    connect(this, &DialogEVT3561FFT::setHeadertableVisible, view, &AbstractDAQView::setHeaderTableVisible);
    // The view is also the context object of these lambdas, so Qt drops the connections when it is
    // destroyed and the captured raw pointer is not used afterwards.
    connect(this, &DialogEVT3561FFT::setTooltipVisible, view, [view](bool on) { view->setTooltipVisible(on); });
    connect(this, &DialogEVT3561FFT::setPointProjectionSize, view,
            [view](int size) { view->setPointProjectionSize(size); });
    connect(this, &DialogEVT3561FFT::setTooltipShiftXDirection, view, [view](int x) { view->setTooltipShiftX(x); });
    connect(this, &DialogEVT3561FFT::setTooltipShiftYDirection, view, [view](int y) { view->setTooltipShiftY(y); });

    if (m_sharedWidgetManager) {
        m_sharedWidgetManager->findWidget<ConnectedSensorInfo>(this, QString(), nullptr);
        // The connection's one acquisition sidebar; made here when this page
        // comes first, so that resume can start the acquisition.
        if (m_sensor)
            m_sharedWidgetManager->daqControl(this, m_sensor);
        else
            m_sharedWidgetManager->findWidget<DAQControl>(this, QString(), nullptr);
    }
    // The stream announces every start; the sidebar's own start signal is
    // never emitted.
    if (m_stream)
        connect(m_stream, &SignalOutputStream::daqStarted, view, &AbstractDAQView::resetPlotYScale);

    // Without a manager the page itself is the parent and deletes the sidebar; otherwise it starts
    // without a parent and is handed to the manager below.
    auto* sidebar = new FreqAnalysisControl(m_sharedWidgetManager ? nullptr : this);
    m_sidebar = sidebar;
    sidebar->setWindowSize(m_windowSize);
    sidebar->setMaximaCount(m_maximaCount);
    sidebar->setMinMaximaDifference(m_minMaximaDifference);
    sidebar->setMarkMaximas(m_markMaximas);
    sidebar->setOverwriteZero(m_overwriteZero);
    sidebar->setOverwriteZeroValue(m_overwriteZeroValue);
    // Only now, so that the values just set are not echoed back.
    connect(sidebar, &FreqAnalysisControl::fftWindowSizeChanged, this, &DialogEVT3561FFT::onFftWindowSizeChanged);
    connect(sidebar, &FreqAnalysisControl::maxCountChanged, this, &DialogEVT3561FFT::onMaxCountChanged);
    connect(sidebar, &FreqAnalysisControl::minMaximaDiffChanged, this, &DialogEVT3561FFT::onMinMaximaDiffChanged);
    connect(sidebar, &FreqAnalysisControl::markMaximasChanged, this, &DialogEVT3561FFT::onMarkMaximasChanged);
    connect(sidebar, &FreqAnalysisControl::overwriteZeroChanged, this, &DialogEVT3561FFT::onOverwriteZeroChanged);
    connect(sidebar, &FreqAnalysisControl::overwriteZeroValueChanged, this,
            &DialogEVT3561FFT::onOverwriteZeroValueChanged);
    if (m_sharedWidgetManager)
        m_sharedWidgetManager->adoptWidget(this, sidebar);

    if (m_stream)
        m_stream->addSink(this);
}

DialogEVT3561FFT::~DialogEVT3561FFT()
{
    saveSettings();
    // Deleted by hand: as a child widget the view would otherwise go in the base class destructor,
    // after m_buffer, which it points to, is already gone. The pointer is then cleared so that a
    // block arriving before removeSink finds no view.
    delete m_view.data();
    m_view = nullptr;
    SignalOutputStream* stream = m_sensor ? m_sensor->getService<SignalOutputStream>() : nullptr;
    if (stream)
        stream->removeSink(this);
}

FFTDAQView* DialogEVT3561FFT::view() const
{
    return m_view;
}

FreqAnalysisControl* DialogEVT3561FFT::freqAnalysisControl() const
{
    return m_sidebar;
}

QWidget* DialogEVT3561FFT::widget()
{
    return m_view;
}

QString DialogEVT3561FFT::title()
{
    return tr("Frequenzen");
}

QString DialogEVT3561FFT::icon()
{
    return QStringLiteral(":icons/Tabbar_adjustment.svg");
}

void DialogEVT3561FFT::suspend()
{
    // Stops the view but leaves the page registered as a sink. writeBuffer goes on filling the
    // window meanwhile, so after resume the next block can yield a spectrum without a fresh wait.
    if (m_view)
        m_view->stop();
}

void DialogEVT3561FFT::resume()
{
    SorvexPluginWidget::resume();
    if (m_view)
        m_view->start();
}

void DialogEVT3561FFT::retranslate()
{
    if (m_view)
        m_view->retranslate();
}

void DialogEVT3561FFT::updateWindowSize()
{
    if (m_view)
        m_view->updateWindowSize();
}

void DialogEVT3561FFT::loadSettings()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("DialogFFT"));
    // The transform and the page's arrays are sized by these two: a stored
    // value outside what the sidebar offers takes the default.
    bool ok = false;
    // Read as 64 bits and checked before narrowing, so a huge stored number cannot wrap into a
    // size that looks valid.
    const qint64 size = settings.value(QStringLiteral("WindowSize"), m_windowSize).toLongLong(&ok);
    m_windowSize = ok && isWindowSize(size) ? int(size) : DefaultWindowSize;
    const qint64 count = settings.value(QStringLiteral("MaximaCount"), m_maximaCount).toLongLong(&ok);
    m_maximaCount = ok && count >= 1 && count <= MaxMaximaCount ? int(count) : DefaultMaximaCount;
    m_minMaximaDifference = settings.value(QStringLiteral("MinMaximaDifference"), m_minMaximaDifference).toDouble();
    m_overwriteZeroValue = settings.value(QStringLiteral("OverwriteZeroValue"), m_overwriteZeroValue).toDouble();
    m_markMaximas = settings.value(QStringLiteral("MarkMaximas"), m_markMaximas).toBool();
    m_overwriteZero = settings.value(QStringLiteral("OverwriteZero"), m_overwriteZero).toBool();
}

void DialogEVT3561FFT::saveSettings()
{
    // Group and key names must match those in loadSettings, or a value falls back to its default
    // at the next start.
    QSettings settings;
    settings.beginGroup(QStringLiteral("DialogFFT"));
    settings.setValue(QStringLiteral("WindowSize"), m_windowSize);
    settings.setValue(QStringLiteral("MaximaCount"), m_maximaCount);
    settings.setValue(QStringLiteral("MinMaximaDifference"), m_minMaximaDifference);
    settings.setValue(QStringLiteral("MarkMaximas"), m_markMaximas);
    settings.setValue(QStringLiteral("OverwriteZero"), m_overwriteZero);
    settings.setValue(QStringLiteral("OverwriteZeroValue"), m_overwriteZeroValue);
}

void DialogEVT3561FFT::onFftWindowSizeChanged(int size)
{
    // 0 (no entry chosen) and sizes the transform is not built for.
    if (!isWindowSize(size))
        return;
    m_windowSize = size;
    // The transform is not rebuilt here but at the start of the next writeBuffer, so its length
    // does not change in the middle of a calculation.
    m_setupPending = true;
}

void DialogEVT3561FFT::onMaxCountChanged(int count)
{
    // The strongest bin always needs an entry.
    if (count < 1 || count > MaxMaximaCount)
        return;
    m_maximaCount = count;
}

void DialogEVT3561FFT::onMinMaximaDiffChanged(double difference)
{
    m_minMaximaDifference = difference;
}

void DialogEVT3561FFT::onMarkMaximasChanged(int state)
{
    m_markMaximas = state != 0;
}

void DialogEVT3561FFT::onOverwriteZeroChanged(int state)
{
    m_overwriteZero = state != 0;
}

void DialogEVT3561FFT::onOverwriteZeroValueChanged(double value)
{
    m_overwriteZeroValue = value;
}

// Samples are taken in whole blocks through writeBuffer, so single ones are ignored and there is
// nothing to flush.
void DialogEVT3561FFT::writeSample(const SignalSample&) {}

void DialogEVT3561FFT::flush() {}

void DialogEVT3561FFT::setChannelInfos(const ChannelInfos& channelInfos)
{
    // The rate scales the frequency axis and the marker width. The transform's length depends on
    // the window size alone, so a new rate needs no new setup.
    m_dataRate = channelInfos.dataRate();
    m_buffer.setChannelInfos(channelInfos);
    if (m_view)
        m_view->onChannelInfosChanged(channelInfos);
}

void DialogEVT3561FFT::writeBuffer(const XJDataBuffer& block)
{
    // With a window of 1024 and blocks of 300 samples, three blocks give 900 and end at the count
    // check; the fourth makes 1200, capped to 1024, and a spectrum follows. From then on each
    // block triggers a new calculation over the latest full window, so successive windows overlap
    // when blocks are shorter than the window.
    const int n = m_windowSize;
    if (m_setupPending && m_dataRate != 0.0)
        m_setupPending = !m_fft.setup(uint32_t(n - 1));

    m_buffer.append(block);
    // The cap follows m_windowSize here, which is how a changed size takes effect. After a switch
    // to a larger window the count stays below n until enough new samples have come in.
    m_buffer.setMaxSampleCount(quint64(n));
    m_buffer.compact(true);

    if (m_buffer.sampleCount() != quint64(n)) {
        // The flag lets the notice appear once per shortage instead of with each short block; the
        // next full window seen by a running view arms it again.
        if (m_overlayArmed && m_view) {
            m_overlayArmed = false;
            emit SignalManager::instance()->requestShowInfoWarningActionOverlay(
                kFftPluginKey, m_view->form()->plotOverlayContainer, false,
                tr("Not enough data received for calculation!"), kFftNotEnoughDataInfo,
                OverlayKombi::OverlayPriority(2), QString(), QString());
        }
        return;
    }
    if (!m_view || !m_view->isRunning())
        return;
    if (!m_overlayArmed) {
        m_overlayArmed = true;
        emit SignalManager::instance()->requestHideOverlay(OverlayKombi::OverlayType(1), kFftPluginKey,
                                                           kFftNotEnoughDataInfo);
    }
    // Without a data rate there is no frequency axis: the window waits for a
    // description that has one.
    if (m_dataRate == 0.0)
        return;
    // The buffer's channels and the view's records are sized separately, so the smaller count
    // bounds both lookups.
    const int channels = std::min(m_buffer.channelCount(), m_view->mainSet().records.size());
    for (int c = 0; c < channels; ++c) {
        // A hidden channel costs no transform and keeps the points of its last calculation.
        if (m_view->mainSet().records.at(c).visible)
            computeSpectrum(c, n);
    }
}

void DialogEVT3561FFT::computeSpectrum(int c, int n)
{
    auto& mainRecords = m_view->mainSet().records;
    auto& overviewRecords = m_view->overviewSet().records;
    // The caller has checked c against the buffer and the main set, but not against the overview
    // set.
    if (c >= overviewRecords.size())
        return;
    // Real samples, transformed as real; the transform pads them with zeros
    // to its length.
    m_real.resize(std::size_t(n));
    for (int i = 0; i < n; ++i)
        m_real[std::size_t(i)] = m_buffer.valueAt(quint64(i), c);

    // On failure the channel's points, extremes and markers stay as the previous block left them.
    if (!m_fft.calculateReal(m_real.data(), uint32_t(n))) {
        if (lcFFTDialog().isWarningEnabled())
            QMessageLogger("src/Dialogs/FFTDAQ/DialogEVT3561FFT.cpp", __LINE__, "DialogEVT3561FFT::writeBuffer",
                           lcFFTDialog().categoryName())
                .warning("Fehler bei der Berechnung der FFT");
        return;
    }
    double* amplitudes = nullptr;
    uint32_t bins = 0;
    m_fft.getAmplitudes(amplitudes, bins);
    // Guards the division below and keeps the old points when there is no result.
    if (bins == 0)
        return;
    // The bins divide the range from 0 to half the data rate: at 1000 Hz with 512 bins they lie
    // 0.9765625 Hz apart, and the last one sits at about 499.02 Hz, just under 500.
    const double delta = m_dataRate * 0.5 / double(bins);

    FFTChannelData& main = mainRecords[c];
    FFTChannelData& overview = overviewRecords[c];
    main.points.resize(int(bins));
    overview.points.resize(int(bins));
    // Fetched after both resizes, since a resize may move the storage and leave these pointers
    // dangling.
    QPointF* mainPoints = main.points.data();
    QPointF* overviewPoints = overview.points.data();
    double minimum = std::numeric_limits<double>::max();
    // The negated maximum is needed because min() of a double is the smallest positive normal
    // value, not the lowest one.
    double maximum = -std::numeric_limits<double>::max();
    for (uint32_t k = 0; k < bins; ++k) {
        // Replaced before it is read, so points, extremes and peak search all see the substitute.
        // Otherwise a large constant offset in the signal could set the maximum and squeeze the
        // rest of the plot.
        if (m_overwriteZero && k == 0)
            amplitudes[0] = m_overwriteZeroValue;
        const double x = double(k) * delta;
        const double a = amplitudes[k];
        mainPoints[k] = QPointF(x, a);
        overviewPoints[k] = QPointF(x, a);
        // Strictly: among equal extremes the lowest frequency wins.
        if (a < minimum) {
            minimum = a;
            main.minFrequency = overview.minFrequency = x;
        }
        if (a > maximum) {
            maximum = a;
            main.maxFrequency = overview.maxFrequency = x;
        }
    }

    if (m_markMaximas) {
        // The marker width is a sixtieth of the frequency range: about 8.33 Hz at a data rate of
        // 1000 Hz.
        markMaxima(main.points.constData(), bins, m_maximaCount, m_minMaximaDifference, m_dataRate * 0.5 / 60.0,
                   m_binOrder, main.maximaRects);
        if (main.maximaChannel && main.maximaChannel->isHidden())
            main.maximaChannel->setVisible(true);
    } else if (main.maximaChannel && !main.maximaChannel->isHidden()) {
        main.maximaChannel->setVisible(false);
    }

    // Top holds the smallest amplitude and bottom the largest, and here the range just grows: with
    // 0 to 2 stored, a spectrum from 0.1 to 1.5 changes nothing, while a peak of 3 moves bottom to
    // 3. The scale thus stays steady from block to block.
    if (maximum > main.boundingRect.bottom()) {
        main.boundingRect.setBottom(maximum);
        overview.boundingRect.setBottom(maximum);
    }
    if (main.boundingRect.top() > minimum) {
        main.boundingRect.setTop(minimum);
        overview.boundingRect.setTop(minimum);
    }
    // A flat spectrum would leave the vertical range without any extent.
    if (main.boundingRect.height() == 0.0)
        main.boundingRect.setHeight(1e-10);
}

// Takes bins from strongest to weakest and keeps those that are local peaks and far enough from
// the ones already marked. Bins 1 Hz apart with amplitudes 5, 1, 3, 2, 4, a count of 3 and a
// difference of 1.5 mark 0, 4 and 2 Hz. With a difference of 2.5 the peak at 2 Hz is too near 0
// Hz, and two markers remain.
void DialogEVT3561FFT::markMaxima(const QPointF* points, uint32_t bins, int count, double difference, double width,
                                  std::vector<int32_t>& order, QVector<QRectF>& rects)
{
    // Leaves rects untouched; the first entry of both arrays is used below without a further
    // check.
    if (bins == 0 || count < 1)
        return;
    order.resize(bins);
    std::iota(order.begin(), order.end(), 0);
    // All bins are sorted, not just the first count, because any number of strong ones may be
    // refused. Equal amplitudes come in no defined order.
    std::partial_sort(order.begin(), order.end(), order.end(),
                      [points](int32_t a, int32_t b) { return points[a].y() > points[b].y(); });

    rects.resize(count);
    std::fill(rects.begin(), rects.end(), QRectF());
    QRectF* marked = rects.data();
    // The strongest bin is marked without the peak test, so there is a marker even when the
    // spectrum is flat.
    marked[0] = fftMaximumMarker(points[order[0]], width);
    int found = 1;
    const int last = int(bins) - 1;
    for (uint32_t j = 1; j < bins && found < count; ++j) {
        const int i = order[j];
        const QPointF& p = points[i];
        // Edge bins are compared with their one neighbour. The comparison is strict, so two equal
        // adjacent bins do not count as peaks.
        const bool peak = (i == 0 || p.y() > points[i - 1].y()) && (i == last || p.y() > points[i + 1].y());
        if (!peak)
            continue;
        bool near = false;
        // Empty entries sit at 0 Hz: nothing below the difference is marked
        // after the strongest bin.
        for (int e = 0; e < count && !near; ++e) {
            const double centre = marked[e].center().x();
            // Both bounds are exclusive: a peak exactly the difference away is still marked.
            near = centre - difference < p.x() && p.x() < centre + difference;
        }
        if (!near)
            marked[found++] = fftMaximumMarker(p, width);
    }
    // Drops the unused blank entries, so the caller gets as many rectangles as there are markers.
    if (found < count)
        rects.resize(found);
}
