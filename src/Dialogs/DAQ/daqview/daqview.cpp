/*
 * Shows one sample buffer, live or replayed, as a main plot, an overview plot, a channel table and
 * single value displays. onChannelInfosChanged rebuilds the channels of both plots and starts a 40
 * ms timer; its ticks redraw the main plot when there is reason to, while onSamplesAvailable
 * refreshes the overview at a limited rate. Each plot set has a reducer that turns a time range of
 * the buffer into points, and the main plot borrows the overview's points while its own reducer is
 * busy. Both paths end in updateValueDisplays. Plot records, table rows and unit factors share one
 * index, the channel number.
 */
#include "Dialogs/DAQ/daqview/daqview.h"

#include "Dialogs/DAQ/singlevaluewidget.h"

#include "General/StatusBar.h"

#include "Lumbrin/xjqtnumberlabel.h"

#include "Quadrel/quadrel.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QMap>
#include <QResizeEvent>
#include <QSettings>
#include <QTimerEvent>

#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcDAQView, "Sorvex.DAQView")

namespace {

// Values at or below this are handled as error codes, not measurements: they stay out of the
// extremes shown in the table and must not set the height of the plot.
constexpr double kViewErrorLimit = -1e10;

// Some coordinate pair differs beyond rounding.
bool daqRectsDiffer(const QRectF& a, const QRectF& b)
{
    const double first[4] = {a.x(), a.y(), a.width(), a.height()};
    const double second[4] = {b.x(), b.y(), b.width(), b.height()};
    for (int i = 0; i < 4; ++i) {
        // The tolerance is relative to the smaller magnitude: 1000 and 1000.0000000001 count as
        // equal, since 1e-10 * 1e12 = 100 is not above 1000. If just one of the two is zero they
        // differ, however small the other is; two zeros are equal.
        if (std::abs(first[i] - second[i]) * 1e12 > std::min(std::abs(first[i]), std::abs(second[i])))
            return true;
    }
    return false;
}

// Wall clock in ms since the epoch. Besides spacing out refreshes it serves as an x coordinate in
// updateBoundingRects, so it has to share its scale with the buffer's timestamps there.
qint64 daqNowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

}  // namespace

// The buffer is used throughout without a null test, so it must be valid and outlive the view; the
// sensor may be null. No channels are created here, that waits for onChannelInfosChanged.
DAQView::DAQView(XJDataBuffer* buffer, ManagedSensorInstance* sensor, QWidget* parent)
    : BaseDAQView<PlotChannelData>(parent), m_buffer(buffer), m_sensor(sensor)
{
    connect(ui->splitter, &QSplitter::splitterMoved, this, &DAQView::onSplitterMoved);
    // The table changes width with the splitter (its scroll bar comes and
    // goes), the sidebars and the window, not all of which reach the view.
    ui->tableChannelInfo->viewport()->installEventFilter(this);
    // The lambda drops the signal's checked argument because applyAxisMode reads the button itself
    // and can therefore also be called from elsewhere.
    connect(ui->btnSwitchAxesMode, &QAbstractButton::clicked, this, [this] { applyAxisMode(); });
    loadSettings();
    m_header->setCheckBoxVisible(true);
    rebuildSingleValuePage(true);

    ui->plotCursor->setLineStyle(Qt::SolidLine);
    ui->plotCursor->setLineWidth(1);
    ui->plotCursor->setLineColor(QColor(Qt::lightGray));
    ui->plotCursor->setPointSize(10);
    ui->plotCursor->setUseForScaling(false);
    ui->plotCursor->setCosyY(XJQtPlot::COSY_0);
    XJQtPlotChannel* cursor = ui->plotCursor;
    // The context object is the plot, not the view, so the destructor's disconnects leave this
    // connection in place. That is why the lambda captures only the cursor and touches no member
    // of the view.
    connect(
        ui->plotDaq, &XJQtPlot::tooltipHidden, ui->plotDaq, [cursor] { cursor->clear(); }, Qt::DirectConnection);
    connect(ui->plotDaq, &XJQtPlot::canvasChanged, this, &DAQView::onCanvasChanged);
    ui->plotDaq->setControlChannelUpdatesViaPlot(true);
    ui->plotDaq->setPlotUpdateRestrictions(XJQtPlot::PlotUpdateRestrictions(15));
    ui->plotDaq->setKeepOldBoundingRectHeightTolerance(0.01);
    ui->plotAxisX->setAllowIncreasedPrecision(false);
    ui->plotAxisY->setAllowIncreasedPrecision(false);
    ui->plotAxisYRight->setAllowIncreasedPrecision(false);
    // The value axes' titles (channel and unit) run along them.
    ui->plotAxisY->setVerticalYLabel(true);
    ui->plotAxisYRight->setVerticalYLabel(true);
    connect(ui->plotDaq, &XJQtPlot::scalingModeChanged, this,
            [this](XJQtPlot::ScalingMode mode, XJQtPlot::PlotAxis axis, XJQtPlot::CoordinateSystem cosy) {
                // The coordinate system matters only for a vertical axis: COSY_0 is the left one,
                // COSY_1 the right one. The limits can be typed in only while that axis is scaled
                // manually.
                XJQtAxis* target = axis == XJQtPlot::Axis_X
                                       ? ui->plotAxisX
                                       : (cosy == XJQtPlot::COSY_0 ? ui->plotAxisY : ui->plotAxisYRight);
                target->setMinMaxEditable(mode == XJQtPlot::Manual);
            });
    connect(ui->btnInvertVerticalAxis, &QAbstractButton::clicked, this, &DAQView::onYAxisInverted);
}

DAQView::~DAQView()
{
    // The plots and the splitter go after this part of the view: nothing of
    // theirs may call back into it meanwhile.
    ui->plotDaq->registerHoverCallback(nullptr);
    ui->tableChannelInfo->viewport()->removeEventFilter(this);
    for (QObject* sender : {static_cast<QObject*>(ui->plotDaq), static_cast<QObject*>(ui->plotSlider),
                            static_cast<QObject*>(ui->splitter), static_cast<QObject*>(ui->btnSwitchAxesMode),
                            static_cast<QObject*>(ui->btnInvertVerticalAxis)})
        QObject::disconnect(sender, nullptr, this, nullptr);
    // A lone display without m_quadrel is deleted directly. In the other cases the list is only
    // emptied, and deleting m_quadrel, a no-op when it is null, follows.
    if (m_singleValueWidgets.size() == 1 && !m_quadrel)
        delete m_singleValueWidgets.first();
    m_singleValueWidgets.clear();
    delete m_quadrel;
    m_quadrel = nullptr;
    stopRefreshTimer();
}

QTableWidget* DAQView::channelTable() const
{
    return ui->tableChannelInfo;
}

XJQtAxis* DAQView::axisX() const
{
    return ui->plotAxisX;
}

XJQtAxis* DAQView::axisY() const
{
    return ui->plotAxisY;
}

// Returns null for an index outside the main set. The record's own channel pointer is passed on as
// it is, so callers test the result in either case.
XJQtBufferedChannel* DAQView::channel(int index)
{
    if (index < 0 || index >= m_mainSet.records.size())
        return nullptr;
    return m_mainSet.records.at(index).channel;
}

// May be called again while running: the timer is started only if there is none, so ticks don't
// multiply. Zeroing m_lastOverviewRefresh lets the next onSamplesAvailable refresh the overview at
// once, whereas the first forced main redraw comes more than a second from now.
void DAQView::startView()
{
    m_frozen = false;
    m_lastOverviewRefresh = 0;
    if (m_mainSet.reducer)
        m_mainSet.reducer->reset();
    if (m_overviewSet.reducer)
        m_overviewSet.reducer->reset();
    if (m_refreshTimerId == 0)
        m_refreshTimerId = startTimer(40, Qt::PreciseTimer);
    m_lastFullUpdate = daqNowMs();
}

// An id of 0 means no timer, so repeated calls do nothing, and clearing the id is what lets
// startView start a new one.
void DAQView::stopRefreshTimer()
{
    if (m_refreshTimerId != 0)
        killTimer(m_refreshTimerId);
    m_refreshTimerId = 0;
}

// The view is frozen before the last overview refresh, so updateBoundingRects already works
// without the live margin and draws up to the last sample. The timer keeps running: a changed plot
// area still redraws after the stop.
void DAQView::onDaqStopped()
{
    m_frozen = true;
    refreshOverview();
    saveSettings();
}

void DAQView::onSamplesAvailable()
{
    const qint64 now = daqNowMs();
    // With a refresh at 1000 ms the next one is possible from 1101 ms on. The signal below is not
    // held back by this limit and goes out on each call.
    if (now > m_lastOverviewRefresh + 100) {
        m_lastOverviewRefresh = now;
        refreshOverview();
    }
    emit plotAreaChanged(plotArea());
}

void DAQView::setUnitFactors(const QVector<double>& factors)
{
    m_unitFactors.clear();
    for (double f : factors)
        m_unitFactors.append(f);
}

double DAQView::unitFactor(int row, bool* known) const
{
    // A channel beyond the factor list is shown unconverted.
    const bool inList = row >= 0 && row < m_unitFactors.size();
    // A factor of 0 counts as not known but is still returned as 0. With the list {25.4, 0}, row 0
    // gives 25.4 and known, row 1 gives 0 and not known, row 2 gives 1 and not known.
    if (known)
        *known = inList && m_unitFactors[row] != 0.0;
    return inList ? m_unitFactors[row] : 1.0;
}

// Whatever is not Axis_X goes to the left value axis; the right one is not reached from here.
void DAQView::setAxisLabelFormat(XJQtPlot::PlotAxis axis, XJQtAxis::LabelFormat format)
{
    (axis == XJQtPlot::Axis_X ? ui->plotAxisX : ui->plotAxisY)->setLabelFormat(format);
}

void DAQView::setAxisUnitFactor(XJQtPlot::PlotAxis axis, double factor)
{
    (axis == XJQtPlot::Axis_X ? ui->plotAxisX : ui->plotAxisY)->setUnitFactor(factor);
}

// The precision passed in is only compared, not applied: the axis gets the highest precision among
// the visible records on it, so the record must be updated before this call. Records with 2 and 4
// digits give 4. A negative channel or precision skips the shortcut and forces the recount.
void DAQView::updateAxisPrecision(int channel, int precision, XJQtPlot::CoordinateSystem cosy)
{
    if (m_fixedAxisPrecision)
        return;
    XJQtAxis* axis = cosy == XJQtPlot::COSY_1 ? ui->plotAxisYRight : ui->plotAxisY;
    if (channel >= 0 && precision >= 0) {
        if (channel >= m_mainSet.records.size() || !m_mainSet.records.at(channel).visible ||
            axis->precision() == precision)
            return;
    }
    if (m_mainSet.records.isEmpty()) {
        axis->setPrecision(0);
        return;
    }
    int best = 0;
    for (const PlotChannelData& record : m_mainSet.records) {
        if (record.visible && record.channel && record.channel->cosyY() == cosy)
            best = std::max(best, record.precision);
    }
    axis->setPrecision(best);
}

void DAQView::reloadChannelSettings()
{
    loadChannelSettings();
    buildHeaderTable();
    initializeSignalTable(false);
}

void DAQView::retranslate()
{
    // Comes first because it writes the form's own texts again and would overwrite those that the
    // calls below fill in.
    ui->retranslateUi(this);
    updateUnits();
    initializeSignalTable(false);
    buildHeaderTable();
    rebuildSingleValuePage(true);
}

// Fitting and colouring run even if the mode stays the same, so a repeated call works as a
// refresh. The colours depend on the mode, as applyAxisColors uses black in single value mode.
void DAQView::setSingleValueMode(bool on)
{
    if (on != m_singleValueMode) {
        m_singleValueMode = on;
        ui->stackedWidget_2->setCurrentIndex(on ? 1 : 0);
        ui->tableChannelInfo->setColumnHidden(ColFontSize, !on);
    }
    fitTableColumns();
    applyAxisColors();
}

// Each call restarts the 500 ms countdown, so a series of resizes leads to one timeout after the
// last of them. m_layoutDirty is only read here; updateValueDisplays clears it after its call.
void DAQView::updateWindowSize()
{
    if (m_layoutDirty)
        updateHeaderColumns();
    fitTableColumns();
    m_resizeTimer->start(500);
}

bool DAQView::eventFilter(QObject* watched, QEvent* event)
{
    // Fitting the columns can make the scroll bar come or go, which resizes the viewport and leads
    // back here; m_fittingColumns breaks that loop. The event is only observed and still goes on
    // to the base class.
    if (event->type() == QEvent::Resize && watched == ui->tableChannelInfo->viewport() && !m_fittingColumns) {
        auto* resize = static_cast<QResizeEvent*>(event);
        if (resize->size().width() != resize->oldSize().width()) {
            m_fittingColumns = true;
            fitTableColumns();
            m_fittingColumns = false;
            // As after a window resize: the columns go back to the user later.
            m_resizeTimer->start(500);
        }
    }
    return BaseDAQView<PlotChannelData>::eventFilter(watched, event);
}

void DAQView::onSplitterMoved(int pos)
{
    // Only a move beyond the last position fits the columns here. Going 300, 320, 310, 315 fits at
    // 320 and 315, because the position is stored on the way back too.
    if (pos > m_lastSplitterPosition)
        fitTableColumns();
    m_lastSplitterPosition = pos;
}

void DAQView::onMinValueXChanged(double val)
{
    ui->plotDaq->setMinX(val, XJQtPlot::COSY_0);
}

void DAQView::onMaxValueXChanged(double val)
{
    ui->plotDaq->setMaxX(val, XJQtPlot::COSY_0);
}

// Like its counterpart for the maximum, this sets COSY_0 only; channels that applyAxisMode has put
// on the right axis are scaled by COSY_1.
void DAQView::onMinValueYChanged(double val)
{
    ui->plotDaq->setMinY(val, XJQtPlot::COSY_0);
}

void DAQView::onMaxValueYChanged(double val)
{
    ui->plotDaq->setMaxY(val, XJQtPlot::COSY_0);
}

// The colour is kept even while a single axis is shown in black; applyAxisMode picks it up once
// the second axis appears.
void DAQView::onLeftAxisColorChanged(QColor color)
{
    m_leftAxisColor = color;
    if (m_twoAxesActive)
        applyAxisColors();
}

void DAQView::onRightAxisColorChanged(QColor color)
{
    m_rightAxisColor = color;
    if (m_twoAxesActive)
        applyAxisColors();
}

// Has no effect at once: refreshMainPlot reads the flag when it handles a pending clear.
void DAQView::onKeepPlotAreaAtReload(bool keepPlotArea)
{
    m_keepPlotAreaAtReload = keepPlotArea;
}

void DAQView::onYAxisInverted(bool inverted)
{
    ui->plotAxisY->setInverted(inverted);
    ui->plotAxisYRight->setInverted(inverted);
}

// The order matters. Settings are saved while the old records still exist, and setupPlots has to
// create the new ones before the units and the axis mode can be applied to them. startView comes
// last, since it resets the reducers and lets the ticks begin.
void DAQView::onChannelInfosChanged(ChannelInfos channelInfos)
{
    if (!(channelInfos != m_channelInfos))
        return;
    saveSettings();
    AbstractDAQView::onChannelInfosChanged(channelInfos);
    clearChannels();
    setupPlots();
    rebuildSingleValuePage(true);
    initializeSignalTable(true);
    buildHeaderTable();
    applyAxisMode();
    ui->plotAxisX->setLabelFormat(m_channelInfos.isLive() ? XJQtAxis::TimePlusMs : XJQtAxis::FloatingPoint);
    // A replay starts with plain numbers because its kind of timestamps is not known until samples
    // are there; chooseReplayTimeLabels settles it on a later tick.
    m_replayLabelsPending = !m_channelInfos.isLive();
    installHoverCallback();
    updateUnits();
    startView();
}

void DAQView::setupPlots()
{
    const ChannelInfos& infos = m_buffer->channelInfos();
    // Width of the overview in ms, five minutes unless something better is known. A replay uses
    // its fixed span; otherwise the buffer's capacity decides, so 60000 samples at a rate of 1000
    // per second give 60000 ms. A capacity of 0 or of all ones says nothing about a length and
    // keeps the default.
    double window = 300000.0;
    if (!m_channelInfos.isLive() && m_channelInfos.fixedTimeSpanMs() != 0.0)
        window = m_channelInfos.fixedTimeSpanMs();
    else if (infos.dataRate() > 1e-10 && m_buffer->maxSampleCount() != 0 && m_buffer->maxSampleCount() != ~quint64(0))
        window = double(m_buffer->maxSampleCount()) / infos.dataRate() * 1000.0;
    // A replay opens on the whole recording; live data on the last 30 s.
    const bool replay = !m_channelInfos.isLive() && m_channelInfos.fixedTimeSpanMs() > 0.0;
    createChannels(m_mainSet, replay ? window : 30000.0);
    createChannels(m_overviewSet, window);
    ui->plotSlider->setCanvasMarginTop(0.2);
    ui->plotSlider->setCanvasMarginBottom(0.2);
    // Only a starting value: updateMainStep replaces it once the plot has a width in pixels.
    m_mainSet.reducer->setStep(1.0);
    m_mainSet.reducer->setAppendOnly(false);
    m_overviewSet.reducer->setAppendOnly(true);
    // A replay gets one step per pixel of the overview: 600000 ms over 1200 pixels is 500 ms. The
    // width is tested because a plot without one would make this a division by zero; then, and for
    // live data, the step is 300 ms.
    if (!m_overviewSet.records.isEmpty() && !m_channelInfos.isLive() && m_channelInfos.fixedTimeSpanMs() != 0.0 &&
        m_overviewSet.records.first().channel->width() > 0)
        m_overviewSet.reducer->setStep(m_channelInfos.fixedTimeSpanMs() /
                                       double(m_overviewSet.records.first().channel->width()));
    else
        m_overviewSet.reducer->setStep(300.0);
    for (int i = 0; i < m_mainSet.records.size(); ++i)
        setChannelColor(i, i < m_channelColors.size() ? m_channelColors.at(i) : QColor(Qt::black));
    loadSettings();
    m_layoutDirty = true;
}

// The timer id is not looked at, so any further timer started on this object would drive the same
// tick.
void DAQView::timerEvent(QTimerEvent*)
{
    refreshTick(daqNowMs());
}

void DAQView::refreshTick(qint64 now)
{
    // Forces a redraw about once a second even if nothing seems to have changed. After a full
    // update at 10000 ms, a tick at 11000 does not count yet, one at 11040 does.
    const bool fullUpdate = now - m_lastFullUpdate > 1000;
    if (fullUpdate)
        m_lastFullUpdate = now;
    updateMainStep();
    const QRectF area = plotArea();
    bool refresh = false;
    if (daqRectsDiffer(area, m_lastPlotArea)) {
        m_lastPlotArea = area;
        refresh = true;
    } else if (m_buffer->sampleCount() != 0 && !m_frozen && m_buffer->lastTimestamp() > area.left() &&
               m_buffer->lastTimestamp() < area.right() + 10000.0) {
        // New data matters only if it is in view or less than 10 s past the right edge. For an
        // area from 0 to 30000, a newest sample at 39000 redraws on this tick, while one at 41000
        // waits for the one-second update.
        refresh = true;
    } else {
        refresh = fullUpdate;
    }
    if (!refresh)
        return;
    ++m_refreshCount;
    chooseReplayTimeLabels();
    refreshMainPlot();
    updateAxisTitles();
    updateValueDisplays();
}

void DAQView::chooseReplayTimeLabels()
{
    // A recording replays with the times it was recorded at (ms since the
    // epoch); as plain numbers those are long labels nobody can read. Files
    // without times replay with sample indices and keep numbers.
    constexpr double kYear2000Ms = 946684800000.0;
    if (!m_replayLabelsPending || m_buffer->sampleCount() == 0)
        return;
    // Decided once per channel change, on the first tick that finds samples; a label format set
    // afterwards is not overridden.
    m_replayLabelsPending = false;
    if (m_buffer->firstTimestamp() >= kYear2000Ms)
        ui->plotAxisX->setLabelFormat(XJQtAxis::TimePlusMs);
}

void DAQView::updateAxisTitles()
{
    // Each value axis names what it shows: one channel by name and unit,
    // several of one unit by the unit, a mix by nothing.
    auto title = [this](bool right) {
        QString name;
        QString unit;
        int count = 0;
        bool oneUnit = true;
        for (const PlotChannelData& record : qAsConst(m_mainSet.records)) {
            // Skips hidden channels and those belonging to the other axis. The inner comparison is
            // true for a channel on the right axis, so it has to match the side asked for.
            if (!record.visible || !record.channel || (record.channel->cosyY() != XJQtPlot::COSY_0) != right)
                continue;
            const QString recordUnit = record.unit == QLatin1String("#") ? QString() : record.unit;
            if (count == 0) {
                name = record.name;
                unit = recordUnit;
            } else if (recordUnit != unit) {
                // Comparing with the first unit is enough: if one channel differs from it, the
                // units are mixed, whatever the others have.
                oneUnit = false;
            }
            ++count;
        }
        // A single channel Force in N gives "Force (N)", two channels in mm give "mm", one in mm
        // and one in N give an empty title.
        if (count == 1)
            return unit.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, unit);
        return count > 1 && oneUnit ? unit : QString();
    };
    const QString left = title(false);
    // This runs with each redraw, so the axis is touched only when its title really changes.
    if (ui->plotAxisY->axisLabel() != left)
        ui->plotAxisY->setAxisLabel(left);
    const QString right = title(true);
    if (ui->plotAxisYRight->axisLabel() != right)
        ui->plotAxisYRight->setAxisLabel(right);
}

// Two axes need the button pressed and both a distance and a non-distance channel visible.
// Distances then stay on the left and the others move right; otherwise all channels share the left
// axis. Hidden channels are assigned as well, so they are already on the right side when shown.
void DAQView::applyAxisMode()
{
    bool nonDistance = false;
    bool distance = false;
    for (const PlotChannelData& record : m_mainSet.records) {
        if (!record.visible)
            continue;
        if (record.distance)
            distance = true;
        else
            nonDistance = true;
    }
    m_twoAxesActive = ui->btnSwitchAxesMode->isChecked() && m_mainSet.records.size() >= 2 && nonDistance && distance;
    for (PlotChannelData& record : m_mainSet.records) {
        if (record.channel)
            record.channel->setCosyY(m_twoAxesActive && !record.distance ? XJQtPlot::COSY_1 : XJQtPlot::COSY_0);
    }
    // Has to follow the assignment above, since each record counts for the axis its channel is on
    // now. The rule is that of updateAxisPrecision, done for both axes in one pass.
    if (!m_fixedAxisPrecision) {
        int left = 0;
        int right = 0;
        for (const PlotChannelData& record : m_mainSet.records) {
            if (!record.visible || !record.channel)
                continue;
            if (record.channel->cosyY() == XJQtPlot::COSY_0)
                left = std::max(left, record.precision);
            else
                right = std::max(right, record.precision);
        }
        ui->plotAxisY->setPrecision(left);
        ui->plotAxisYRight->setPrecision(right);
    }
    ui->plotAxisYRight->setVisible(m_twoAxesActive);
    applyAxisColors();
}

void DAQView::applyAxisColors()
{
    const bool twoColours = m_twoAxesActive && !m_singleValueMode;
    ui->plotAxisY->setLabelColor(twoColours ? m_leftAxisColor : QColor(Qt::black));
    ui->plotAxisYRight->setLabelColor(twoColours ? m_rightAxisColor : QColor(Qt::black));
    // The loop takes row i for record i. While the table has not been filled for the present
    // records, that would colour the wrong rows.
    if (ui->tableChannelInfo->rowCount() != m_mainSet.records.size())
        return;
    for (int row = 0; row < m_mainSet.records.size(); ++row) {
        QCheckBox* box = rowCheckBox(row);
        const PlotChannelData& record = m_mainSet.records.at(row);
        if (!box || !record.channel)
            continue;
        const QColor color = record.channel->cosyY() == XJQtPlot::COSY_0 ? ui->plotAxisY->labelColor()
                                                                         : ui->plotAxisYRight->labelColor();
        // The check box takes the colour of the axis its channel is drawn on, which tells the user
        // where to read the value.
        box->setStyleSheet(QStringLiteral("color: ") + color.name());
    }
}

void DAQView::refreshMainPlot()
{
    // A clear is carried out here, with the next redraw, rather than when it is requested. Either
    // the present area is kept by switching both directions to manual scaling, or both scales are
    // reset.
    if (m_clearPending) {
        if (m_keepPlotAreaAtReload) {
            ui->plotDaq->setScalingX(XJQtPlot::Manual, XJQtPlot::COSY_0, true);
            ui->plotDaq->setScalingY(XJQtPlot::Manual, XJQtPlot::COSY_0, true);
        } else {
            resetPlotXScale();
            resetPlotYScale();
            updateWindowSize();
        }
        m_clearPending = false;
    }
    if (!m_mainSet.reducer || m_buffer->sampleCount() == 0)
        return;
    BufferedReducer* main = m_mainSet.reducer.get();
    BufferedReducer* overview = m_overviewSet.reducer.get();
    const bool overviewUsable = overview && !overview->isBusy() && !m_frozen;
    auto takeFrom = [this](QVector<PlotChannelData>& result) {
        const int n = std::min(result.size(), m_mainSet.records.size());
        for (int i = 0; i < n; ++i) {
            PlotChannelData& record = m_mainSet.records[i];
            record.points = result.at(i).points;
            record.maximum = result.at(i).maximum;
            record.minimum = result.at(i).minimum;
            record.boundingRect = result.at(i).boundingRect;
        }
    };
    // The reducer may finish at once or stay busy after startReduction, hence the second test. A
    // finished result is drawn in this same tick; an unfinished one leaves the records as they
    // were, for the overview to fill in below.
    if (!main->isBusy()) {
        startReduction(m_mainSet);
        if (!main->isBusy() && !main->isResetPending())
            takeFrom(main->result());
    }
    // Stands in with the overview's coarser points until the main reducer is ready. With a frozen
    // view or a busy overview this is skipped too, and the main plot keeps its previous points.
    if ((main->isBusy() || main->isResetPending()) && overviewUsable) {
        takeFrom(overview->result());
        const int n = std::min(m_overviewSet.records.size(), m_mainSet.records.size());
        for (int i = 0; i < n; ++i)
            m_mainSet.records[i].points = m_overviewSet.records.at(i).points;
    }
    // Must come before setData, which hands each channel its points together with the rectangle
    // worked out here.
    updateBoundingRects(m_mainSet);
    for (PlotChannelData& record : m_mainSet.records) {
        if (record.visible && record.channel)
            record.channel->setData(record.points, record.boundingRect);
    }
}

void DAQView::refreshOverview()
{
    startReduction(m_overviewSet);
    BufferedReducer* reducer = m_overviewSet.reducer.get();
    if (reducer && !reducer->isBusy()) {
        QVector<PlotChannelData>& result = reducer->result();
        const int n = std::min(result.size(), m_overviewSet.records.size());
        // Starting from opposite infinities means that without a visible channel both stay
        // infinite, the finite tests below fail and the plot falls back to the range 0 to 1.
        double maximum = -std::numeric_limits<double>::infinity();
        double minimum = std::numeric_limits<double>::infinity();
        for (int i = 0; i < n; ++i) {
            PlotChannelData& record = m_overviewSet.records[i];
            record.maximum = result.at(i).maximum;
            record.minimum = result.at(i).minimum;
            record.boundingRect = result.at(i).boundingRect;
            record.points = result.at(i).points;
            if (!record.visible)
                continue;
            maximum = std::max(maximum, result.at(i).maximum);
            minimum = std::min(minimum, result.at(i).minimum);
        }
        // A fifth of the span, but at least 1, is left free above and below: values from 10 to 20
        // are shown from 8 to 22, and a flat signal at 5 from 4 to 6 instead of in a range without
        // height.
        const double margin = std::max(std::abs(maximum - minimum) * 0.2, 1.0);
        XJQtPlot* plot = m_overviewSet.plot;
        if (std::isfinite(minimum) && std::isfinite(maximum) && std::isfinite(margin) &&
            margin < 3.4028234663852886e38) {
            const QRectF canvas = plot->canvas(XJQtPlot::COSY_0);
            const double low = minimum - margin;
            const double high = maximum + margin;
            auto differs = [](double a, double b) {
                return std::abs(a - b) > 1e-12 && std::abs(a - b) > 1e-12 * std::max(std::abs(a), std::abs(b));
            };
            // In the canvas rectangle top is the lowest value and bottom the highest, as y grows
            // with the value. Limits are set only when they have really moved, not on rounding
            // noise.
            if (differs(low, canvas.top()))
                plot->setMinY(low, XJQtPlot::COSY_0);
            if (differs(high, canvas.bottom()))
                plot->setMaxY(high, XJQtPlot::COSY_0);
        } else {
            plot->setMinY(0.0, XJQtPlot::COSY_0);
            plot->setMaxY(1.0, XJQtPlot::COSY_0);
        }
        updateBoundingRects(m_overviewSet);
        for (PlotChannelData& record : m_overviewSet.records) {
            if (record.visible && record.channel)
                record.channel->setData(record.points, record.boundingRect);
        }
    }
    updateValueDisplays();
}

void DAQView::startReduction(PlotSet<PlotChannelData>& set)
{
    if (set.records.isEmpty() || !set.reducer)
        return;
    QVector<PlotChannelData>& result = set.reducer->result();
    result.resize(set.records.size());
    // The result list carries the visibility into the reducer, so it must be sized and marked
    // before update runs.
    for (int i = 0; i < set.records.size(); ++i)
        result[i].visible = set.records.at(i).visible;
    const QRectF canvas = set.plot->canvas(XJQtPlot::COSY_0);
    const double margin = m_channelInfos.isLive() ? 10.0 : 0.0;
    // Live data is reduced 10 ms beyond both edges: a canvas from 1000 to 31000 asks for 990 to
    // 31010.
    set.reducer->update(canvas.left() - margin, canvas.left() + canvas.width() + margin);
}

void DAQView::updateMainStep()
{
    if (m_mainSet.records.isEmpty() || !m_mainSet.reducer || !m_mainSet.records.first().channel)
        return;
    XJQtBufferedChannel* curve = m_mainSet.records.first().channel;
    if (curve->width() <= 0)
        return;
    const double p = curve->canvas().width() / double(curve->width());
    // Written as a negation so that a NaN is turned away along with zero and negative values.
    if (!(p > 0.0) || !std::isfinite(p))
        return;
    const double ratio = m_mainSet.reducer->step() / p;
    // The step follows the time per pixel only when it is clearly off, so small zooms don't change
    // it. At 30000 ms over 1000 pixels the step is 30, and it stays until a pixel covers less than
    // 20 ms or more than about 43 ms.
    if (ratio > 1.5 || ratio < 0.7)
        m_mainSet.reducer->setStep(p);
}

void DAQView::onCanvasChanged(const QRectF& rect, XJQtPlot::CoordinateSystem cosy)
{
    if (cosy != XJQtPlot::COSY_0)
        return;
    // Purely vertical changes end here, as listeners are told about the time range only. The
    // widths must be compared before m_plotArea takes the new rectangle, or a zoom would go
    // unnoticed.
    if (rect.x() == m_plotArea.x() && rect.width() == m_plotArea.width())
        return;
    if (rect.width() != m_plotArea.width())
        updateMainStep();
    m_plotArea = rect;
    emit plotAreaChanged(rect);
}

void DAQView::updateBoundingRects(PlotSet<PlotChannelData>& set)
{
    if (m_buffer->sampleCount() == 0)
        return;
    const double x0 = m_buffer->firstTimestamp();
    double x1 = m_buffer->lastTimestamp();
    const double margin = m_channelInfos.isLive() && !m_frozen ? 10.0 : 0.0;
    const int baseType = m_sensor && m_sensor->sensorInstance() ? m_sensor->sensorInstance()->baseSensorType() : 0;
    // For these sensor types the right edge follows the clock instead of the last sample, so the
    // time axis moves on even when no new samples come in. Freezing the view ends that.
    if ((baseType == 43 || baseType == 53) && !m_frozen)
        x1 = double(daqNowMs());
    // The margin is taken off only if something remains: with 5 ms of data the width stays 5
    // instead of turning negative.
    if (x1 > x0 + margin)
        x1 -= margin;
    const ChannelInfos& infos = m_buffer->channelInfos();
    const int n = std::min({set.records.size(), m_overviewSet.records.size(), m_buffer->channelCount()});
    for (int i = 0; i < n; ++i) {
        PlotChannelData& record = set.records[i];
        double lo = record.minimum;
        double hi = record.maximum;
        const double viewRange = infos.viewRange(i);
        if (m_scaleToViewRange && viewRange != 0.0) {
            const double r = viewRange * unitFactor(i, nullptr);
            // Widens the extent to 90 percent of the channel's view range around the middle of the
            // data. Data from 10 to 30 with a range of 100 and a factor of 1 becomes -25 to 65.
            // Data that already spans more is left alone.
            if (hi - lo != 0.0 && r > hi - lo) {
                const double c = lo + (hi - lo) * 0.5;
                hi = c + r * 0.9 * 0.5;
                lo = c - r * 0.9 * 0.5;
            }
        }
        // A flat signal needs some height, because a height of zero is what marks a channel as
        // collapsed in collapseErrorChannels.
        if (hi == lo) {
            hi += 1.0;
            lo -= 1.0;
        }
        const QRectF rect(x0, lo, x1 - x0, hi - lo);
        if (record.visible && daqRectsDiffer(rect, record.boundingRect))
            record.boundingRect = rect;
    }
    // Works on the main set even when the overview's rectangles were the ones updated.
    collapseErrorChannels();
}

void DAQView::collapseErrorChannels()
{
    for (XJQtPlot::CoordinateSystem cosy : {XJQtPlot::COSY_0, XJQtPlot::COSY_1}) {
        bool valid = false;
        for (const PlotChannelData& record : m_mainSet.records) {
            if (record.channel && record.channel->cosyY() == cosy && record.visible && record.maximum > kViewErrorLimit)
                valid = true;
        }
        for (PlotChannelData& record : m_mainSet.records) {
            if (!record.channel || record.channel->cosyY() != cosy || record.boundingRect.height() == 0.0)
                continue;
            // A visible channel holding only error codes is collapsed only if another one on the
            // same axis has real values; otherwise nothing would be left to scale by. Without
            // this, a code near -1e10 would flatten the real curves into a line.
            if (!record.visible || (valid && record.maximum <= kViewErrorLimit)) {
                record.boundingRect.setHeight(0.0);
                record.channel->setBoundingRect(record.boundingRect);
            }
        }
    }
}

void DAQView::updateValueDisplays()
{
    SignalSample sample(m_buffer->channelCount(), m_buffer->arrayChannelCount());
    const bool have = m_buffer->getLatestSample(sample);
    const int n = std::min(m_overviewSet.records.size(), m_buffer->channelCount());
    bool reporting = false;
    QMap<int, QList<double>> errorValues;
    for (int i = 0; i < n; ++i) {
        const double cur = i < sample.values.size() ? sample.values[i] : 0.0;
        const bool mainKnown = i < m_mainSet.records.size();
        const PlotChannelData& main = mainKnown ? m_mainSet.records.at(i) : m_overviewSet.records.at(i);
        const PlotChannelData& overview = m_overviewSet.records.at(i);
        // A channel hidden in the main plot takes its extremes from the overview, so its table row
        // still has values to show.
        double lo = main.visible ? main.minimum : overview.minimum;
        double hi = main.visible ? main.maximum : overview.maximum;
        // The extremes come from the last reduction, the current value from
        // the newest sample: the row never shows a current value outside them.
        if (have && cur > kViewErrorLimit && lo > kViewErrorLimit && hi > kViewErrorLimit) {
            lo = std::min(lo, cur);
            hi = std::max(hi, cur);
        }
        const int precision = main.precision;
        const int signalNumber = main.signalNumber;
        const int signalCode = main.signalCode;

        const bool shown = UtilityHelper::SetNumberLabelValue(m_sensor, tableLabel(i, ColCurrent), have, cur, precision,
                                                              signalNumber, signalCode, nullptr, true);
        UtilityHelper::SetNumberLabelValue(m_sensor, tableLabel(i, ColMin), have, lo, precision, signalNumber,
                                           signalCode, nullptr, true);
        UtilityHelper::SetNumberLabelValue(m_sensor, tableLabel(i, ColMax), have, hi, precision, signalNumber,
                                           signalCode, nullptr, true);
        // If the minimum is an error code, the code itself is passed on. Subtracting it, as in 5 -
        // (-2e10), would show a huge number that looks like a measurement.
        UtilityHelper::SetNumberLabelValue(m_sensor, tableLabel(i, ColPeakToPeak), have,
                                           lo <= kViewErrorLimit ? lo : hi - lo, precision, signalNumber, 0, nullptr,
                                           true);
        if (auto* unitCell = qobject_cast<QLabel*>(ui->tableChannelInfo->cellWidget(i, ColUnit)))
            unitCell->setText(overview.unit);

        if (main.visible) {
            XJQtNumberLabel* header = headerLabel(i);
            UtilityHelper::SetNumberLabelValue(m_sensor, header, have, cur, precision, signalNumber, signalCode,
                                               nullptr, true);
            // A value with more digits than the column was sized for widens it, so it is never cut.
            if (header && m_headerTable && header->sizeHint().width() > m_headerTable->columnWidth(i))
                m_headerTable->resizeColumnToContents(i);
        }
        // Done once after a precision change: the row number is reset below, so later updates skip
        // the resizing.
        if (i == m_lastPrecisionRow) {
            if (m_headerTable)
                m_headerTable->resizeColumnToContents(i);
            if (m_singleValueMode) {
                // The number is fitted to its new precision; the frame keeps
                // the room its grid cell gives it.
                for (SingleValueWidget* display : m_singleValueWidgets) {
                    if (display->channelIndex() == i)
                        display->numberLabel()->getTextLabel()->adjustSize();
                }
            }
            m_lastPrecisionRow = -1;
        }
        if (!shown)
            reporting = true;
        // Codes are collected per signal number, since the same value is looked up together with
        // that number later. A code that several channels of one signal report is kept once.
        if (reporting && cur < kViewErrorLimit && !errorValues.value(signalNumber).contains(cur))
            errorValues[signalNumber].append(cur);
    }
    if (reporting && m_sensor && m_sensor->sensorInstance()) {
        QStringList parts;
        for (auto it = errorValues.constBegin(); it != errorValues.constEnd(); ++it) {
            for (double value : it.value()) {
                QString text;
                m_sensor->sensorInstance()->errorValueText(it.key(), value, &text);
                // One code can yield several lines, and different codes can share some. "A\r\nB"
                // followed by "B" ends up as "A ; B" in the status bar.
                for (const QString& part : text.split(QStringLiteral("\r\n"))) {
                    if (!part.isEmpty() && !parts.contains(part))
                        parts.append(part);
                }
            }
        }
        if (!parts.isEmpty()) {
            const QString prefix =
                m_sensor->sensorInstance()->baseSensorType() == 43 ? QStringLiteral("State: ") : QString();
            StatusBar::instance()->setStatusText(prefix + parts.join(QStringLiteral(" ; ")), LogMessageType(1), false,
                                                 5000);
        }
    }
    // Waits until the labels hold their values. The flag is cleared after the call because
    // updateWindowSize refits the header columns only while it is still set.
    if (m_layoutDirty) {
        updateWindowSize();
        m_layoutDirty = false;
    }
    for (SingleValueWidget* display : m_singleValueWidgets) {
        const int c = display->channelIndex();
        // A display can point to a channel that the present set doesn't have; it is then left as
        // it is.
        if (c < 0 || c >= m_mainSet.records.size())
            continue;
        const PlotChannelData& record = m_mainSet.records.at(c);
        // A blank between number and unit, as in "12.500 mm".
        const QString unit = record.unit.isEmpty() ? QString() : QLatin1Char(' ') + record.unit;
        display->setValue(m_sensor, have, c < sample.values.size() ? sample.values[c] : 0.0, record.precision,
                          record.signalNumber, record.signalCode, &unit);
    }
}

void DAQView::installHoverCallback()
{
    const int sensorType = viewSensorType();
    const ChannelInfos& infos = m_buffer->channelInfos();
    QStringList names;
    for (int i = 0; i < infos.channelCount(); ++i) {
        QString name = infos.channelName(i);
        UtilityHelper::translateAccelerationTexts(sensorType, name);
        names.append(name);
    }
    // The names are captured as a copy, so new channels need a new registration, which
    // onChannelInfosChanged does. The axis format is read on each hover instead, because
    // chooseReplayTimeLabels may change it later. The captured view pointer is why the destructor
    // removes the callback.
    ui->plotDaq->registerHoverCallback([this, names](double x, double y) {
        const XJQtAxis::LabelFormat format = ui->plotAxisX->labelFormat();
        const bool timeAxis = format == XJQtAxis::DateTime || format == XJQtAxis::TimePlusMs;
        return buildHoverText(x, y, tr("Timestamp"), names, timeAxis, true);
    });
}

void DAQView::updateUnits()
{
    const int sensorType = viewSensorType();
    const ChannelInfos& infos = m_buffer->channelInfos();
    // Both sets need the unit: the table's unit column reads it from the overview records, the
    // axis titles and single value displays from the main ones.
    for (PlotSet<PlotChannelData>* set : {&m_mainSet, &m_overviewSet}) {
        for (int i = 0; i < set->records.size() && i < infos.channelCount(); ++i) {
            QString unit = infos.channelUnitText(i);
            UtilityHelper::translateAccelerationTexts(sensorType, unit);
            set->records[i].unit = unit;
        }
    }
}
