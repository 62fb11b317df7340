/*
 * Draws a sensor's video lines as curves in a main plot and an overview, with evaluation ranges
 * and thresholds laid over the main one. setVideoLine converts raw pixels to percent and only
 * stores them; a 40 ms timer calls refresh, which hands the stored points to the curves, so lines
 * may arrive faster than they are drawn. The records of both plots run parallel and share one
 * point buffer per line. A new channel description rebuilds curves and table through
 * onChannelInfosChanged, while range rectangles and threshold lines are made once and addressed by
 * video channel. Colours and visibility are kept in the settings under the channel's name.
 */
#include "Dialogs/VideoDAQ/videodaqview.h"

#include "Lumbrin/xjqtcolorbutton.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QSettings>
#include <QTimerEvent>
#include <QtEndian>

#include <cmath>

namespace {

constexpr int kVideoReplayType = 99999;

// Wraps around after four, so channel 4 takes the colour of channel 0. The divisor must match the
// length of both colour arrays below.
int videoColorIndex(int channel)
{
    return channel % 4;
}

// The extent rounded outwards to four significant digits (three below 1).
double videoRoundedStep(double value)
{
    // The cast cuts towards zero: 87.3 gives 1 digit and a step of 0.01, 0.5 gives 0 digits and a
    // step of 0.001. The value must not be 0, for which the logarithm has no finite result;
    // refresh tests for that first.
    const int digits = int(std::log10(std::abs(value)));
    return std::pow(10.0, digits - 3);
}

}  // namespace

const QColor VideoDAQView::videoBackgroundColors[4] = {QColor(185, 216, 247, 150), QColor(200, 177, 211, 150),
                                                       QColor(192, 226, 209, 150), QColor(224, 217, 163, 150)};
const QColor VideoDAQView::thresholdLineColors[4] = {QColor(85, 170, 255, 250), QColor(208, 158, 231, 250),
                                                     QColor(155, 235, 196, 250), QColor(235, 218, 127, 250)};

// The order matters: the description comes first because the curves are built from it, and the
// range and threshold lists get their size before the shapes are created, since
// createThresholdLines refuses a list whose size differs from the channel count.
VideoDAQView::VideoDAQView(const ChannelInfos& channelInfos, ManagedSensorInstance* managed, QWidget* parent)
    : BaseDAQView<VideoChannelData>(parent, false), m_sensor(managed)
{
    AbstractDAQView::onChannelInfosChanged(channelInfos);
    const int n = videoChannelCount();
    NivoraQt::SensorInstance* instance = this->sensor();
    if (instance && instance->supportsRoi())
        m_rois.resize(n);
    if (instance && instance->supportsThreshold())
        m_thresholds.fill(0.0, n);
    if (m_channelInfos.arrayChannelCount() >= 1) {
        createRoiRectangles(n);
        createThresholdLines(n);
    }
    XJQtPlotChannel* cursor = ui->plotCursor;
    // The cursor is also the connection's context object, so the connection ends with it and the
    // lambda cannot run on a deleted cursor.
    connect(
        ui->plotDaq, &XJQtPlot::tooltipHidden, cursor, [cursor] { cursor->clear(); }, Qt::DirectConnection);
    setupPlot();

    ui->plotAxisX->setAxisLabel(tr("$VideoAxisRange$"));
    ui->plotAxisY->setAxisLabel(tr("$VideoAxisIntensity$"));
    ui->plotAxisY->setVerticalYLabel(true);
    // The axis ends show the intensity as precisely as the hover text does.
    ui->plotAxisY->setPrecision(VideoChannelData().precision);
    ui->splitter->setSizes({300, 100});
    // The line has no head to jump to: the hidden button gives up the form's
    // "Ctrl+S", which stays the acquisition sidebar's.
    ui->btnJumpToHead->setShortcut(QKeySequence());
    ui->btnJumpToHead->hide();
    ui->btnInvertVerticalAxis->hide();
    ui->btnSwitchAxesMode->hide();
    connect(ui->btnResetYScale, &QAbstractButton::clicked, this, &VideoDAQView::resetPlotXScale);
    ui->btnResetYScale->setToolTip(tr("$ResetVideoScale$"));
    m_header->setCheckBoxVisible(true);
}

VideoDAQView::~VideoDAQView()
{
    // Saved first, while the records and their curves can still be read.
    saveSettings();
    // The plots and the table go after this part of the view: nothing of
    // theirs may call back into it meanwhile.
    ui->plotDaq->registerHoverCallback(nullptr);
    for (QObject* sender : {static_cast<QObject*>(ui->plotDaq), static_cast<QObject*>(ui->btnResetYScale)})
        QObject::disconnect(sender, nullptr, this, nullptr);
    for (XJQtColorButton* button : ui->tableChannelInfo->findChildren<XJQtColorButton*>())
        QObject::disconnect(button, nullptr, this, nullptr);
    // No timer event may reach this object once its own part is gone.
    if (m_timerId != 0)
        killTimer(m_timerId);
    m_timerId = 0;
}

// Null when there is no managed sensor or it has no instance. The helpers below turn that into
// type 0 and 0 video channels, so loops over channels simply do not run.
NivoraQt::SensorInstance* VideoDAQView::sensor() const
{
    return m_sensor ? m_sensor->sensorInstance() : nullptr;
}

int VideoDAQView::baseType() const
{
    return sensor() ? sensor()->baseSensorType() : 0;
}

int VideoDAQView::videoChannelCount() const
{
    return sensor() ? sensor()->videoChannelCount() : 0;
}

QTableWidget* VideoDAQView::channelTable() const
{
    return ui->tableChannelInfo;
}

// Runs at construction and again for each new description. Curves get their default colours by
// position, black beyond the end of the list, before stored settings are loaded, because
// loadChannelSettings falls back on the colour a curve has at that moment.
void VideoDAQView::setupPlot()
{
    createCurves(m_mainSet);
    createCurves(m_overviewSet);
    for (int i = 0; i < m_mainSet.records.size(); ++i)
        setChannelColor(i, i < m_channelColors.size() ? m_channelColors.at(i) : QColor(Qt::black));
    // Taken out and added again so that the cursor comes after the curves just created.
    ui->plotDaq->removeChannel(ui->plotCursor);
    ui->plotDaq->addChannel(ui->plotCursor);
    ui->plotCursor->setVisible(true);
    ui->plotDaq->setControlChannelUpdatesViaPlot(true);
    loadSettings();
    ui->plotCursor->setLineStyle(Qt::SolidLine);
    ui->plotCursor->setLineWidth(1);
    ui->plotCursor->setLineColor(QColor(Qt::lightGray));
    ui->plotCursor->setPointSize(10);
    // Kept out of the scaling, so that moving the mouse does not change the axes.
    ui->plotCursor->setUseForScaling(false);
    ui->plotCursor->setCosyY(XJQtPlot::COSY_0);
    // The callback holds this view's pointer, which is why the destructor has to unregister it.
    ui->plotDaq->registerHoverCallback([this](double x, double y) { return hoverCallbackText(x, y); });
}

// Builds one curve and one marker per visible array channel. The record list is only emptied here;
// on a new description onChannelInfosChanged calls clearChannels beforehand.
void VideoDAQView::createCurves(PlotSet<VideoChannelData>& set)
{
    ui->plotAxisX->setLabelFormat(XJQtAxis::FloatingPoint);
    set.plot->setCanvas(QRectF(0.0, 0.0, 100.0, 1.0), XJQtPlot::COSY_0);
    set.plot->setCanvasMarginTop(0.05);
    set.plot->setCanvasMarginLeft(0.1);
    set.plot->setCanvasMarginRight(0.1);
    resetPlotXScale();
    resetPlotYScale();
    set.records.clear();
    for (int i = 0; i < m_channelInfos.arrayChannelCount(); ++i) {
        // Array channels follow the value channels in the description: with three value channels,
        // array channel 1 is entry 4.
        const int entry = m_channelInfos.valueChannelCount() + i;
        // Hidden channels get no record, so a record's index counts the shown array channels and
        // can be lower than the array channel's own index.
        if (m_channelInfos.isHiddenChannel(entry))
            continue;
        VideoChannelData record;
        record.channel = new XJQtBufferedChannel(set.plot);
        record.marker = new XJQtPlotChannel(set.plot);
        XJQtPlotChannel* marker = record.marker;
        connect(
            ui->plotDaq, &XJQtPlot::tooltipHidden, marker, [marker] { marker->clear(); }, Qt::DirectConnection);
        record.marker->setUseForScaling(false);
        record.channel->setAntialiasing(true);
        record.name = m_channelInfos.channelName(entry);
        record.channel->setObjectName(record.name);
        set.records.append(record);
    }
}

// Converts one line of raw pixels into points, x in percent of the line and y in percent of
// fullScale. An incomplete value at the end is dropped: 2049 bytes of two-byte pixels give 1024
// points. Nothing is drawn here; the curves see the points at the next refresh. bytes must stay
// readable for byteCount bytes during the call.
void VideoDAQView::setVideoLine(int record, const char* bytes, int byteCount, int bytesPerValue, int fullScale)
{
    if (record < 0 || record >= m_mainSet.records.size() || record >= m_overviewSet.records.size() ||
        bytesPerValue <= 0)
        return;
    VideoChannelData& main = m_mainSet.records[record];
    VideoChannelData& overview = m_overviewSet.records[record];
    const int n = byteCount / bytesPerValue;
    // The overview shares the main record's points, the curves the points
    // they were handed last: write into the spare buffer rather than detach.
    overview.points = QVector<QPointF>();
    // While the curve holds buffer A, the line goes into B; the next refresh gives the curve B,
    // and A is free for the line after that. Several lines between two refreshes overwrite the
    // same buffer, because the curve does not share it yet.
    if (!main.points.isDetached())
        main.points.swap(main.spare);
    // Both buffers are only ever filled here: one whose last x is in place
    // holds all x positions of n pixels already.
    const double xStep = n > 1 ? 100.0 / double(n - 1) : 0.0;
    // Comparing exactly works because the same expression wrote that x. A buffer last used for
    // another pixel count fails the size test and gets its x positions anew, as does a line of a
    // single pixel.
    const bool sized = n > 1 && main.points.size() == n && main.points.at(n - 1).x() == double(n - 1) * xStep;
    main.points.resize(n);
    if (fullScale > 0 && n > 0) {
        // With a full scale of 1023 a raw value of 512 becomes about 50.05 percent.
        const double yScale = 100.0 / double(fullScale);
        const auto* p = reinterpret_cast<const uchar*>(bytes);
        QPointF* out = main.points.data();
        // Starts at the largest 16-bit value, so the first pixel replaces it. The extent is
        // tracked in raw numbers and scaled once after the loop.
        unsigned lowest = 0xFFFFu;
        unsigned highest = 0;
        for (int i = 0; i < n; ++i, p += bytesPerValue) {
            // Pixels are unsigned 16-bit words; a one-byte pixel is its byte.
            const unsigned raw = bytesPerValue >= 2 ? qFromLittleEndian<quint16>(p) : unsigned(*p);
            lowest = std::min(lowest, raw);
            highest = std::max(highest, raw);
            out[i].ry() = double(raw) * yScale;
        }
        if (!sized) {
            for (int i = 0; i < n; ++i)
                out[i].rx() = double(i) * xStep;
        }
        // Top is the lowest intensity and bottom the highest, since a QRectF's bottom is its
        // larger y. The extent only grows here, so a darker line does not shrink it;
        // resetPlotYScale starts it over.
        QRectF& r = main.boundingRect;
        const double top = double(lowest) * yScale;
        const double bottom = double(highest) * yScale;
        if (bottom > r.bottom()) {
            r.setBottom(bottom);
            overview.boundingRect.setBottom(bottom);
        }
        if (top < r.top()) {
            r.setTop(top);
            overview.boundingRect.setTop(top);
        }
        // A line of zeros after a reset would leave an extent without height.
        if (r.height() == 0.0) {
            r.setHeight(1e-10);
            overview.boundingRect.setHeight(1e-10);
        }
    }
    // Shares the buffer without copying. refresh relies on this when it compares the data pointers
    // of both records.
    overview.points = main.points;
}

void VideoDAQView::timerEvent(QTimerEvent*)
{
    refresh();
}

// Rounds the extents of the visible curves, hands them their points and then fits the range
// rectangles to the y axis.
void VideoDAQView::refresh()
{
    // The main plot goes first: the overview can only take over data its main curve has already
    // received in this pass.
    for (PlotSet<VideoChannelData>* set : {&m_mainSet, &m_overviewSet}) {
        for (int i = 0; i < set->records.size(); ++i) {
            VideoChannelData& record = set->records[i];
            if (!record.visible)
                continue;
            double y = record.boundingRect.top();
            double t = record.boundingRect.bottom();
            if (std::abs(y) > 1e-100) {
                const double step = videoRoundedStep(y);
                // The small tolerance matters because the rounded extent is written back: without
                // it a tiny floating-point error would push an already rounded edge one step
                // further at each pass. An upper end of 87.316 becomes 87.32 and then stays there.
                y = std::floor(y / step + 1e-6) * step;
            }
            if (std::abs(t) > 1e-100) {
                const double step = videoRoundedStep(t);
                t = std::ceil(t / step - 1e-6) * step;
            }
            double height = t - y;
            // Keeps a nearly flat line from being blown up to the full plot height: with the
            // default minimum of 5, an extent from 0 to 3 becomes 0 to 5.
            if (!(height > m_boundingRectMinHeight))
                height = m_boundingRectMinHeight;
            // Top before height: setTop leaves the bottom edge in place and so changes the height,
            // which setHeight then corrects.
            record.boundingRect.setTop(y);
            record.boundingRect.setHeight(height);
            if (!record.channel)
                continue;
            // The overview curve shows the main curve's points: it takes them with the
            // main curve's extent pass rather than running its own.
            const VideoChannelData* main =
                set == &m_overviewSet && i < m_mainSet.records.size() ? &m_mainSet.records.at(i) : nullptr;
            // Equal data pointers prove that the main curve holds exactly this line. Otherwise,
            // for instance when the main curve is hidden, the overview curve sets its data itself.
            if (main && main->visible && main->channel && main->points.constData() == record.points.constData() &&
                main->channel->data().constData() == record.points.constData())
                record.channel->shareData(*main->channel, record.boundingRect);
            else
                record.channel->setData(record.points, record.boundingRect);
        }
    }
    const int n = m_roiRectangles.size();
    if (!(sensor() && sensor()->supportsRoi() && baseType() != kVideoReplayType)) {
        for (const QVector<XJQtPlotChannel*>& rectangles : m_roiRectangles)
            for (XJQtPlotChannel* rectangle : rectangles)
                rectangle->setVisible(false);
    }
    // Repeated at each pass because the y axis may have been rescaled since the last one.
    for (int c = 0; c < n; ++c)
        updateRoiRectangles(c);
}

void VideoDAQView::resetPlotXScale()
{
    ui->plotDaq->setMinX(0.0, XJQtPlot::COSY_0);
    ui->plotDaq->setMaxX(100.0, XJQtPlot::COSY_0);
}

// Empties the extents, so that the next lines determine them afresh, and puts both plots back to
// automatic fitting. The file replay keeps its extents and only gets the fitting.
void VideoDAQView::resetPlotYScale()
{
    if (baseType() != kVideoReplayType) {
        for (PlotSet<VideoChannelData>* set : {&m_mainSet, &m_overviewSet}) {
            for (VideoChannelData& record : set->records) {
                record.boundingRect.setTop(0.0);
                record.boundingRect.setBottom(0.0);
            }
        }
    }
    ui->plotDaq->setScalingY(XJQtPlot::AutoFit, XJQtPlot::COSY_0, true);
    ui->plotSlider->setScalingY(XJQtPlot::AutoFit, XJQtPlot::COSY_0, true);
}

// Creates one rectangle per region for each video channel. A second call does nothing once
// rectangles exist, so a new description does not double them.
void VideoDAQView::createRoiRectangles(int videoChannelCount)
{
    NivoraQt::SensorInstance* instance = sensor();
    if (!instance || !instance->supportsRoi() || !m_roiRectangles.isEmpty())
        return;
    const int regions = instance->roiParameters().size();
    m_roiRectangles.resize(videoChannelCount);
    for (QVector<XJQtPlotChannel*>& rectangles : m_roiRectangles) {
        for (int k = 0; k < regions; ++k) {
            auto* rectangle = new XJQtPlotChannel(ui->plotDaq);
            // The rectangles reach far beyond the visible range; if they counted for the scaling,
            // the axis would grow with each refresh.
            rectangle->setUseForScaling(false);
            rectangle->setLineColor(QColor(Qt::transparent));
            // Opaque white on the background tinted by highlightChannel, so the evaluated ranges
            // stand out as untinted strips.
            rectangle->setFillColor(QColor(255, 255, 255, 255));
            rectangles.append(rectangle);
        }
    }
}

void VideoDAQView::updateRoiRectangles(int channel)
{
    if (videoChannelCount() < 1 || channel < 0 || channel >= m_roiRectangles.size() || channel >= m_rois.size())
        return;
    const double lo = ui->plotAxisY->min();
    const double hi = ui->plotAxisY->max();
    const double range = hi - lo;
    const QVector<XJQtPlotChannel*>& rectangles = m_roiRectangles.at(channel);
    const QVector<QPair<double, double>>& ranges = m_rois.at(channel);
    // Each range spans the whole visible height, whatever the scale.
    for (int k = 0; k < ranges.size() && k < rectangles.size(); ++k) {
        const double start = ranges.at(k).first;
        const double stop = ranges.at(k).second;
        // An axis from 0 to 100 gives a rectangle from -100 to 200, which still covers the view if
        // the axis moves before the next refresh. A switched-off region, (0, 0), has no width.
        rectangles.at(k)->setRectangle(QRectF(start, lo - range, stop - start, 3.0 * range));
    }
}

// Takes percent of the line, the unit of the x axis. On a sensor without regions the list is
// empty, so the call is ignored.
void VideoDAQView::setRoiRanges(const QVector<QPair<double, double>>& ranges, int channel)
{
    if (channel < 0 || channel >= m_rois.size())
        return;
    m_rois[channel] = ranges;
    updateRoiRectangles(channel);
}

// Tints the background in the channel's colour and shows that channel's rectangles alone. An index
// outside the video channels leaves the background as it is and hides the rectangles.
void VideoDAQView::highlightChannel(int channel)
{
    if (baseType() == kVideoReplayType)
        return;
    NivoraQt::SensorInstance* instance = sensor();
    if (!instance || !instance->supportsRoi())
        return;
    if (channel >= 0 && channel < videoChannelCount())
        ui->plotDaq->setBackgroundColor(videoBackgroundColors[videoColorIndex(channel)]);
    for (int c = 0; c < m_roiRectangles.size(); ++c)
        for (XJQtPlotChannel* rectangle : m_roiRectangles.at(c))
            rectangle->setVisible(c == channel);
}

// Empties the shapes but keeps the objects and the stored ranges, so the next updateRoiRectangles
// draws them again.
void VideoDAQView::clearRoiRectangles()
{
    for (const QVector<XJQtPlotChannel*>& rectangles : m_roiRectangles)
        for (XJQtPlotChannel* rectangle : rectangles)
            rectangle->clear();
}

// Creates a dashed line and a scaling area per video channel, once. Both lists need the same
// length, because lines and thresholds are matched by index.
void VideoDAQView::createThresholdLines(int videoChannelCount)
{
    NivoraQt::SensorInstance* instance = sensor();
    if (!m_thresholdLines.isEmpty() || !instance || !instance->supportsThreshold() ||
        m_thresholds.size() != videoChannelCount)
        return;
    for (int c = 0; c < videoChannelCount; ++c) {
        auto* line = new XJQtPlotChannel(ui->plotDaq);
        line->setLineColor(thresholdLineColors[videoColorIndex(c)]);
        line->setLineWidth(2);
        line->setLineStyle(Qt::DashLine);
        // Unseen, but in the automatic scaling: the y range reaches the threshold.
        auto* area = new XJQtPlotChannel(ui->plotDaq);
        area->setLineColor(QColor(255, 255, 255, 0));
        m_thresholdLines.append(qMakePair(line, area));
        // Must follow the append, since updateThresholdLine ignores a channel that has no line
        // yet.
        updateThresholdLine(c);
    }
}

// Draws the line across the current x range and stretches the area from 0 up to it: a threshold of
// 40 gives an area from 0 to 40. The ends are fixed at the time of the call, which is why
// startRefresh runs this again.
void VideoDAQView::updateThresholdLine(int channel)
{
    if (videoChannelCount() < 1 || channel < 0 || channel >= m_thresholdLines.size() || channel >= m_thresholds.size())
        return;
    const double t = m_thresholds.at(channel);
    const double xmin = ui->plotAxisX->min();
    const double xmax = ui->plotAxisX->max();
    m_thresholdLines[channel].first->setLine(QLineF(xmin, t, xmax, t));
    m_thresholdLines[channel].second->setRectangle(QRectF(xmin, 0.0, xmax - xmin, t));
}

// The value is taken as a y position as it stands, without conversion. Channels without a
// threshold entry are ignored.
void VideoDAQView::setThreshold(double value, int channel)
{
    if (channel < 0 || channel >= m_thresholds.size())
        return;
    m_thresholds[channel] = value;
    updateThresholdLine(channel);
}

// Line and scaling area are switched as a pair. An index that matches no channel, such as -1,
// hides them all.
void VideoDAQView::showChannelThreshold(int channel)
{
    for (int c = 0; c < m_thresholdLines.size(); ++c) {
        m_thresholdLines[c].first->setVisible(c == channel);
        m_thresholdLines[c].second->setVisible(c == channel);
    }
}

void VideoDAQView::clearThresholdLines()
{
    for (const QPair<XJQtPlotChannel*, XJQtPlotChannel*>& lines : m_thresholdLines) {
        lines.first->clear();
        lines.second->clear();
    }
}

// Can be called again while running: the extents and the table are renewed, but the timer is not
// started twice.
void VideoDAQView::startRefresh()
{
    resetPlotYScale();
    if (m_timerId == 0)
        m_timerId = startTimer(40, Qt::PreciseTimer);
    NivoraQt::SensorInstance* instance = sensor();
    // A file replay without video signals needs neither table nor thresholds, just the timer
    // started above.
    if (instance && !instance->hasVideoSignals() && baseType() == kVideoReplayType)
        return;
    buildChannelTable();
    fitChannelTable();
    for (int c = 0; c < m_thresholdLines.size(); ++c)
        updateThresholdLine(c);
}

// An id of 0 stands for no timer, here as in startRefresh and in the test in
// onChannelInfosChanged.
void VideoDAQView::stopRefresh()
{
    if (m_timerId != 0)
        killTimer(m_timerId);
    m_timerId = 0;
}

// The new description is passed on first, then the old curves are cleared, then setupPlot builds
// new ones from it.
void VideoDAQView::onChannelInfosChanged(ChannelInfos channelInfos)
{
    AbstractDAQView::onChannelInfosChanged(channelInfos);
    clearChannels();
    setupPlot();
    // A new description arrives also while the page is hidden: the timer
    // keeps its state, so the view refreshes only while the page is shown.
    const bool running = m_timerId != 0;
    // Called for a hidden page too, because it also builds the table for the new channels. If the
    // timer was off, it is stopped again before control returns to the event loop, so it cannot
    // fire in between.
    startRefresh();
    if (!running)
        stopRefresh();
    resetPlotYScale();
}

void VideoDAQView::retranslate()
{
    // Puts the form's own texts in place, so the tooltip and the axis labels of this view have to
    // be set after it.
    ui->retranslateUi(this);
    buildChannelTable();
    ui->btnResetYScale->setToolTip(tr("$ResetVideoScale$"));
    ui->plotAxisX->setAxisLabel(tr("$VideoAxisRange$"));
    ui->plotAxisY->setAxisLabel(tr("$VideoAxisIntensity$"));
}

void VideoDAQView::setChannelColor(int record, const QColor& color)
{
    for (PlotSet<VideoChannelData>* set : {&m_mainSet, &m_overviewSet}) {
        if (record >= 0 && record < set->records.size() && set->records[record].channel)
            set->records[record].channel->setLineColor(color);
    }
}

// Switches a line in both plots. The flag in the record makes refresh skip the line, but
// setVideoLine goes on storing its points, so a line switched on again shows current data at the
// next refresh.
void VideoDAQView::setChannelVisible(int record, bool visible)
{
    for (PlotSet<VideoChannelData>* set : {&m_mainSet, &m_overviewSet}) {
        if (record < 0 || record >= set->records.size())
            continue;
        VideoChannelData& data = set->records[record];
        if (data.channel)
            data.channel->setVisible(visible);
        data.visible = visible;
    }
}

// Flags are matched to records by position; records beyond the end of the list are hidden.
void VideoDAQView::applyChannelSelection(const QVector<bool>& flags)
{
    for (int i = 0; i < m_mainSet.records.size(); ++i)
        setChannelVisible(i, i < flags.size() && flags.at(i));
}

XJQtBufferedChannel* VideoDAQView::dataChannel(int record) const
{
    if (record < 0 || record >= m_mainSet.records.size())
        return nullptr;
    return m_mainSet.records.at(record).channel;
}

// Translates copies for display. The records keep the original names, because the settings keys
// are built from them.
QStringList VideoDAQView::displayNames() const
{
    const int type = sensor() ? sensor()->sensorType() : 0;
    QStringList names;
    for (const VideoChannelData& record : m_mainSet.records) {
        QString name = record.name;
        UtilityHelper::translateAccelerationTexts(type, name);
        names.append(name);
    }
    return names;
}

QString VideoDAQView::hoverCallbackText(double x, double y)
{
    return hoverText(x, y, tr("Pos."), displayNames());
}

QString VideoDAQView::hoverText(double x, double y, const QString& label, const QStringList& names)
{
    // Channel names come from the sensor: shown as text, never as markup.
    QStringList escaped;
    escaped.reserve(names.size());
    for (const QString& name : names)
        escaped.append(name.toHtmlEscaped());
    // If fewer names than records were passed, the records' own names fill the gap, so that each
    // line has a name at its index.
    for (int i = escaped.size(); i < m_mainSet.records.size(); ++i)
        escaped.append(m_mainSet.records.at(i).name.toHtmlEscaped());
    return buildHoverText(x, y, label, escaped, false, false);
}

// Channel table and settings.

void VideoDAQView::buildChannelTable()
{
    // Rebuilds the table from the records, one row per line in the same order. The row's handlers
    // capture the record index, so the table has to be built again whenever the records change.
    QTableWidget* table = ui->tableChannelInfo;
    table->setColumnCount(2);
    table->setHorizontalHeaderLabels({tr("$Name$"), tr("$Color$")});
    table->setRowCount(0);
    const QStringList names = displayNames();
    for (int k = 0; k < m_mainSet.records.size(); ++k) {
        VideoChannelData& record = m_mainSet.records[k];
        const QColor color = record.channel ? record.channel->lineColor() : QColor(Qt::black);
        // Sets the main curve's colour on the overview curve as well, so the two cannot differ
        // after a rebuild.
        setChannelColor(k, color);
        table->insertRow(k);

        auto* nameCell = new QWidget;
        auto* nameLayout = new QHBoxLayout(nameCell);
        nameLayout->setContentsMargins(8, 0, 0, 0);
        nameLayout->setAlignment(Qt::AlignLeft);
        auto* box = new QCheckBox(names.at(k));
        nameLayout->addWidget(box);
        table->setCellWidget(k, 0, nameCell);
        connectChannelCheckBox(box);
        connect(box, &QAbstractButton::toggled, this, [this, k](bool checked) { setChannelVisible(k, checked); });
        {
            // Blocked so that restoring the box does not run its handlers; the visibility is set
            // directly instead.
            const bool blocked = box->blockSignals(true);
            // Counters and state words are no video line worth drawing.
            bool state = record.visible;
            if (names.at(k) == QLatin1String("Counter") || names.at(k) == QLatin1String("State"))
                state = false;
            box->setChecked(state);
            setChannelVisible(k, state);
            box->blockSignals(blocked);
        }

        auto* button = new XJQtColorButton;
        button->setMaximumSize(20, 20);
        button->setColor(color);
        auto* colorCell = new QWidget;
        auto* colorLayout = new QHBoxLayout(colorCell);
        colorLayout->setContentsMargins(0, 0, 0, 0);
        colorLayout->addWidget(button, 0, Qt::AlignCenter);
        table->setCellWidget(k, 1, colorCell);
        // Connected after the button got its colour, so that filling the table does not store a
        // colour as if the user had picked it.
        connect(button, &XJQtColorButton::colorChanged, this, [this, k](const QColor& picked) {
            setChannelColor(k, picked);
            saveChannelColor(k, 0);
        });
    }
    onCheckBoxStateChanged(0);
}

void VideoDAQView::fitChannelTable()
{
    ui->tableChannelInfo->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_resizeTimer->start(500);
}

void VideoDAQView::beginViewSettingsGroup(QSettings& settings)
{
    beginViewGroup(settings, QStringLiteral("VideoDAQView"), m_channelInfos.name());
}

// The inner block closes this QSettings object before the base class loads its part.
void VideoDAQView::loadSettings()
{
    {
        QSettings settings;
        beginViewSettingsGroup(settings);
        const double height = settings.value(QStringLiteral("boundingRectMinHeight"), 5.0).toDouble();
        // Limits a stored height to 0.001 to 100 percent. The lower limit stays above 0, so
        // refresh always has a usable minimum for flat lines.
        m_boundingRectMinHeight = std::min(100.0, std::max(0.001, height));
    }
    AbstractDAQView::loadSettings();
}

void VideoDAQView::saveSettings()
{
    {
        QSettings settings;
        beginViewSettingsGroup(settings);
        settings.setValue(QStringLiteral("boundingRectMinHeight"), m_boundingRectMinHeight);
    }
    AbstractDAQView::saveSettings();
}

// Looks up colour and visibility by channel name within the sensor type's group, so they survive a
// change in channel order. A channel without an entry keeps its current colour and is shown.
void VideoDAQView::loadChannelSettings()
{
    QSettings settings;
    beginSensorTypeGroup(settings);
    for (int i = 0; i < m_mainSet.records.size(); ++i) {
        const VideoChannelData& record = m_mainSet.records.at(i);
        const QColor current = record.channel ? record.channel->lineColor() : QColor(Qt::black);
        const QVariant stored = settings.value(QStringLiteral("lineColor_%1_0").arg(record.name), current);
        setChannelColor(i, stored.canConvert<QColor>() ? stored.value<QColor>() : QColor());
        setChannelVisible(i, settings.value(QStringLiteral("channelVisible_%1").arg(record.name), true).toBool());
    }
}

// Stores the visibility alone; colours are written by saveChannelColor at the moment they are
// picked.
void VideoDAQView::saveChannelSettings()
{
    QSettings settings;
    beginSensorTypeGroup(settings);
    for (const VideoChannelData& record : m_mainSet.records)
        settings.setValue(QStringLiteral("channelVisible_%1").arg(record.name), record.visible);
}

// The curve's object name is the record's name, so with index 0 the key equals the one
// loadChannelSettings reads. The colour is stored opaque, whatever transparency the curve has.
void VideoDAQView::saveChannelColor(int channel, int index)
{
    XJQtBufferedChannel* curve = dataChannel(channel);
    if (!curve)
        return;
    QSettings settings;
    beginSensorTypeGroup(settings);
    QColor color = curve->lineColor();
    color.setAlpha(255);
    settings.setValue(QStringLiteral("lineColor_%1_%2").arg(curve->objectName()).arg(index), color);
}
