/*
 * Builds and runs a measurement page around one data buffer. Samples pass from the stream through
 * the optional signal processing to the unit scaler, then through the sink into m_buffer, from
 * which the view draws. The constructor sets up this chain and connects view, sidebars and stream;
 * resume() and suspend() follow the page being shown and left. A new channel description resizes
 * the buffer and renews the unit factors before the view hears of it. Sensor, stream and view can
 * each be absent, so the methods test for them.
 */
#include "Dialogs/DAQ/daqplugin.h"

#include "Dialogs/DAQ/daqview/daqview.h"
#include "Dialogs/DAQ/ui_daqview.h"

#include "DAQ/sensordaqhandler.h"
#include "DAQ/signalscaler.h"
#include "Flankpanes/CSVControl/csvcontrol.h"
#include "Flankpanes/DAQControl/daqcontrol.h"
#include "Flankpanes/PlotControl/plotcontrol.h"
#include "Flankpanes/SignalProcessingControl/signalprocessingcontrol.h"
#include "General/ConnectedSensorInfo.h"
#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"
#include "General/MeasurementSidebars.h"
#include "General/SharedWidgetManager.h"
#include "General/UtilityHelper.h"

#include "NivoraQt/SensorInstance.h"

#include <QSettings>
#include <QTableWidget>
#include <QToolButton>

#include <cmath>

namespace {

// Sent with each overlay request and compared in onInfoWarningAccepted(), so that answers to other
// overlays are ignored.
const char kDaqPluginKey[] = "DaqPlugin";
const char kDaqNoChannelsInfo[] = "NoChannelsSelectedForDisplay";
constexpr int kDaqReplayType = 99999;
constexpr int kDaqDefaultBufferSecs = 300;

}  // namespace

// For a rate of 1000.5 and 300 secs the product is 300150, or the capacity if that is smaller. A
// zero, negative or NaN rate gives 0.
quint64 DaqPlugin::maxSampleCountFor(quint64 capacity, double rate, qint64 secs)
{
    const double wanted = std::ceil(rate * double(secs));
    if (!(wanted > 0.0))
        return 0;
    // Compared as double before the cast, because a product beyond the range of quint64 must not
    // be converted.
    return wanted >= double(capacity) ? capacity : quint64(wanted);
}

// The time that fits into the capacity, raised to at least 300 and finally limited by secs. A
// capacity of 6000000 at rate 10000 gives 600 for secs = 3600; a capacity of 1000000 gives 100,
// raised to 300. With secs = 60 both end at 60.
qint64 DaqPlugin::timeWindowSecsFor(quint64 capacity, double rate, qint64 secs)
{
    // The lower bound on the rate prevents a division by zero.
    qint64 window = qint64(double(capacity) / std::max(rate, 0.001));
    window = std::max<qint64>(window, 300);
    return std::min(window, secs);
}

// The order matters: the view needs the buffer, the scaler needs the end of the processing chain,
// the recording sidebar needs scaler and sink, and the plot sidebar needs the view's axes. Without
// a sensor the page is still built, but has no stream and no sensor-bound sidebars.
DaqPlugin::DaqPlugin(ManagedSensorInstance* sensor, SharedWidgetManager* manager, ChannelInfos::Unit unit,
                     QWidget* parent)
    : SorvexPluginWidget(manager, parent),
      m_sensor(sensor),
      m_buffer(1, 0),
      m_unit(unit),
      m_housekeepingTimer(new QTimer(this))
{
    if (m_sensor)
        m_stream = m_sensor->getService<SignalOutputStream>();
    if (m_stream) {
        connect(m_stream, &SignalOutputStream::daqStopped, this, &DaqPlugin::onDaqStopped);
        connect(m_stream, &SignalOutputStream::daqStarted, this, &DaqPlugin::onDaqResume);
        connect(m_stream, &SignalOutputStream::channelInfosChanged, this, &DaqPlugin::onChannelInfosChanged);
    }

    DAQControl* daqControl = nullptr;
    if (m_sharedWidgetManager) {
        m_sharedWidgetManager->findWidget<ConnectedSensorInfo>(this, QString(), nullptr);
        if (m_sensor) {
            daqControl = m_sharedWidgetManager->daqControl(this, m_sensor);
            connect(this, &DaqPlugin::tryToStopDAQ, daqControl, &DAQControl::onTryToStopDAQ);
        }
    }

    // Compaction is driven from here every 50 ms and doesn't depend on samples arriving or on the
    // view being refreshed.
    connect(m_housekeepingTimer, &QTimer::timeout, this, [this]() { m_buffer.compact(false); });
    m_housekeepingTimer->start(50);

    // Created without a parent, so the destructor deletes it; the QPointer turns null if something
    // else destroys it earlier.
    m_view = new DAQView(&m_buffer, m_sensor);
    DAQView* view = m_view;
    connect(view, &DAQView::PrecisionTargetValueChanged, view, &DAQView::updateAxisPrecision);

    SignalProcessingControl* processing = nullptr;
    if (m_sharedWidgetManager && m_sensor)
        processing = m_sharedWidgetManager->signalProcessingControl(this, m_sensor, m_stream);

    m_bufferSink = std::make_unique<DataBufferSink>(&m_buffer);
    m_scaler = std::make_unique<SignalScaler>(m_stream ? m_stream->channelInfos().valueChannelCount() : 0);
    m_scaler->setName(QByteArrayLiteral("mmToInchFilter"));
    // The scaler is attached behind the signal processing where there is one, so the processing
    // works on values that this scaler has not yet converted. Without processing it is attached to
    // the stream directly.
    SignalSampleSource* chainEnd = processing ? processing->outputSource() : m_stream;
    if (chainEnd)
        chainEnd->addSink(m_scaler.get());
    m_scaler->addSink(m_bufferSink.get());

    // Mastering runs both ways: the view reports target values and the enable switch, and the
    // processing tells the view when to apply, reset or save them.
    if (processing) {
        connect(view, &DAQView::masterTargetValueChanged, processing,
                &SignalProcessingControl::masterTargetValueChanged);
        connect(view, &DAQView::masteringEnableToggled, processing, &SignalProcessingControl::masteringEnableToggled);
        connect(processing, &SignalProcessingControl::applyMasterParameters, view, &DAQView::applyMastering);
        connect(processing, &SignalProcessingControl::resetMasterParameters, view, &DAQView::resetMastering);
        connect(processing, &SignalProcessingControl::saveMasterTargetValues, view, &DAQView::saveChannelSettings);
    }

    connect(view, &AbstractDAQView::noChannelsSelectedForDisplay, this,
            &DaqPlugin::onShowNoChannelsSelectedForDisplayWarning);
    connect(view, &AbstractDAQView::channelsSelectedForDisplay, this,
            &DaqPlugin::onHideNoChannelsSelectedForDisplayWarning);
    connect(this, &DaqPlugin::setHeadertableVisible, view, &AbstractDAQView::setHeaderTableVisible);
    connect(this, &DaqPlugin::setTooltipVisible, view, [view](bool on) { view->setTooltipVisible(on); });
    connect(this, &DaqPlugin::setPointProjectionSize, view, [view](int size) { view->setPointProjectionSize(size); });
    connect(this, &DaqPlugin::setTooltipShiftXDirection, view, [view](int x) { view->setTooltipShiftX(x); });
    connect(this, &DaqPlugin::setTooltipShiftYDirection, view, [view](int y) { view->setTooltipShiftY(y); });
    if (m_stream)
        connect(m_stream, &SignalOutputStream::samplesAvailable, view, &DAQView::onSamplesAvailable);

    // The sensor family's own sidebars (the pyrometer's) come from its folder.
    if (m_sharedWidgetManager && m_sensor && m_sensor->sensorInstance()) {
        m_familySidebars = MeasurementSidebars::makeFor(m_sensor);
        for (const MeasurementSidebar& sidebar : m_familySidebars)
            m_sharedWidgetManager->adoptWidget(this, sidebar.widget);
    }

    // A replay gets no recording sidebar.
    if (!isReplay() && m_sharedWidgetManager && m_sensor) {
        CSVControl* csv =
            m_sharedWidgetManager->csvControl(this, m_sensor, m_scaler.get(), &m_buffer, m_bufferSink->mutex());
        if (csv) {
            const auto& rows = view->mainSet().records;
            // The signal connected below reports only later changes, so the precisions already set
            // are handed over once here.
            for (int i = 0; i < rows.size(); ++i)
                csv->setChannelPrecision(i, rows.at(i).precision);
            connect(view, &DAQView::PrecisionTargetValueChanged, csv,
                    [csv](int channel, int precision, XJQtPlot::CoordinateSystem) {
                        csv->setChannelPrecision(channel, precision);
                    });
            connect(view, &AbstractDAQView::plotAreaChanged, csv, &CSVControl::setSnapshotRange);
        }
    }

    createPlotControl();

    if (m_stream)
        connect(this, &DaqPlugin::setDeveloperMode, m_stream, &SensorService::setDeveloperMode);

    view->updateAxisPrecision(-1, -1, XJQtPlot::COSY_0);
    view->updateAxisPrecision(-1, -1, XJQtPlot::COSY_1);

    // "Ctrl+S" belongs to the acquisition sidebar's start while stopped and
    // to the view's jump to the head while running: Qt fires neither of two
    // equal shortcuts.
    if (m_stream)
        connect(m_stream, &SensorService::stateChanged, this, [this]() { applyJumpShortcut(); });
    // The signal covers later state changes only; this call sets the shortcut for the present
    // state.
    applyJumpShortcut();

    // Passing false sets the unit without distributing the channel description, as the flag of
    // onUnitChanged() does.
    if (m_stream)
        m_stream->setDisplayUnit(m_unit, false);
}

// The view goes first because it was given a pointer to m_buffer. The scaler lets go of the sink
// before either of them is destroyed.
DaqPlugin::~DaqPlugin()
{
    delete m_view.data();
    if (m_stream)
        m_stream->removeAllSinks();
    m_scaler->removeAllSinks();
    m_buffer = XJDataBuffer(1, 0);
    m_bufferSink.reset();
    m_scaler.reset();
}

// Requires m_view, whose axes the sidebar is built on.
void DaqPlugin::createPlotControl()
{
    DAQView* view = m_view;
    m_plotControl = new PlotControl(m_sensor, view->axisX(), view->axisY(), this);
    PlotControl* plot = m_plotControl;
    connect(plot, &PlotControl::minValueXChanged, view, &DAQView::onMinValueXChanged);
    connect(plot, &PlotControl::maxValueXChanged, view, &DAQView::onMaxValueXChanged);
    connect(plot, &PlotControl::minValueYChanged, view, &DAQView::onMinValueYChanged);
    connect(plot, &PlotControl::maxValueYChanged, view, &DAQView::onMaxValueYChanged);
    connect(plot, &PlotControl::keepPlotAreaAtReload, view, &DAQView::onKeepPlotAreaAtReload);
    connect(plot, &PlotControl::labelFormatChanged, view, &DAQView::setAxisLabelFormat);
    connect(plot, &PlotControl::unitFactorChanged, view, &DAQView::setAxisUnitFactor);
    connect(plot, &PlotControl::leftAxisColorChanged, view, &DAQView::onLeftAxisColorChanged);
    connect(plot, &PlotControl::rightAxisColorChanged, view, &DAQView::onRightAxisColorChanged);
    // A precision of 0 or more is marked as fixed and written to the axis of the given coordinate
    // system. A negative one, say -1, lifts the fixing and leaves the choice to
    // updateAxisPrecision().
    connect(plot, &PlotControl::precisionChanged, view, [view](int precision, XJQtPlot::CoordinateSystem cosy) {
        view->setFixedAxisPrecision(precision >= 0);
        if (precision < 0) {
            view->updateAxisPrecision(0, -1, cosy);
            return;
        }
        const Ui_DAQView* ui = view->form();
        XJQtAxis* axis = cosy == XJQtPlot::COSY_0 ? ui->plotAxisY : ui->plotAxisYRight;
        if (axis)
            axis->setPrecision(precision);
    });
    connect(plot, &PlotControl::scaleModeYChanged, view,
            [view](PlotControl::ScaleMode mode) { view->setScaleToViewRange(mode == PlotControl::ScaleToViewRange); });
    connect(plot, &PlotControl::resetScaleModeChanged, view, [view](PlotControl::ResetScaleMode mode) {
        view->setResetXOnYReset(mode == PlotControl::ResetXAndAutoFitY);
    });
    // Loaded after the connections are made, so that signals sent while loading reach the view.
    plot->loadSettings();
    if (m_sharedWidgetManager)
        m_sharedWidgetManager->adoptWidget(this, plot);
}

// False without a sensor or sensor instance, so such a page counts as a live measurement.
bool DaqPlugin::isReplay() const
{
    return m_sensor && m_sensor->sensorInstance() && m_sensor->sensorInstance()->baseSensorType() == kDaqReplayType;
}

void DaqPlugin::applyJumpShortcut()
{
    if (!m_view)
        return;
    QToolButton* jump = m_view->form()->btnJumpToHead;
    if (!jump)
        return;
    const bool running = m_stream && m_stream->state() == SensorService::Running;
    // An empty key sequence removes the shortcut from the button.
    jump->setShortcut(running ? QKeySequence(QStringLiteral("Ctrl+S")) : QKeySequence());
}

QWidget* DaqPlugin::widget()
{
    return m_view;
}

QString DaqPlugin::title()
{
    return isReplay() ? tr("$ProtocolMeasurement$") : tr("$Measurement$");
}

QString DaqPlugin::icon()
{
    return QStringLiteral(":icons/Tabbar_measurement.svg");
}

// Quiets the view only: neither the stream nor the housekeeping timer is stopped here, and the
// buffer keeps its samples.
void DaqPlugin::suspend()
{
    if (!m_view)
        return;
    m_view->stopRefreshTimer();
    m_view->onDaqStopped();
}

// Rebuilds the list of hidden sidebars from the current settings before the base class resumes, so
// no entry from an earlier showing survives. After that it reloads the view's settings and starts
// it.
void DaqPlugin::resume()
{
    hiddenSidebars.clear();
    if (!m_expertMode && m_plotControl)
        hiddenSidebars.append(m_plotControl);
    // Taken once, before the base class resumes, so the sidebars and the buffer below are treated
    // by the same state. Having no stream counts as stopped.
    const bool wasStopped = !m_stream || m_stream->state() == SensorService::Stopped;
    // The sensor is read only while no acquisition competes for it.
    for (bool onRequest : {true, false}) {
        // The on-request sidebars are handled in the first pass, the others in the second. An
        // on-request sidebar that is shown also gets its values updated while the acquisition is
        // stopped.
        for (const MeasurementSidebar& sidebar : m_familySidebars) {
            if (!sidebar.widget || sidebar.onRequest != onRequest)
                continue;
            if (onRequest && !m_showLoopMaintenance)
                hiddenSidebars.append(sidebar.widget);
            else if (wasStopped && sidebar.updateValues)
                sidebar.updateValues();
        }
    }
    SorvexPluginWidget::resume();
    if (!m_view)
        return;
    m_view->reloadChannelSettings();
    // With an acquisition already running, the samples collected so far are kept and shown;
    // otherwise the page starts empty.
    if (wasStopped) {
        m_buffer.clear();
        m_view->setClearPending(true);
    }
    m_view->startView();
    const ChannelInfos infos = m_stream ? m_stream->channelInfos() : ChannelInfos(0, 0.0, QString());
    // Equal counts mean that there are no channels besides array channels: 2 of 2, for example, or
    // 0 of 0 when there is no stream.
    if (isReplay() && infos.channelCount() == infos.arrayChannelCount()) {
        emit showInfoWarningActionOverlay(kDaqPluginKey, m_view, false, tr("No measurement data found in protocol"),
                                          QString(), OverlayKombi::OverlayPriority(2), QString(), QString());
    } else if (m_sensor && m_sensor->sensorInstance() && m_sensor->sensorInstance()->hasDisableVideoModeCommand()) {
        // The text "measurement" comes back through onInfoWarningAccepted() when the user accepts,
        // and leads to onActivateMeasureMode().
        emit showInfoWarningActionOverlay(kDaqPluginKey, m_view, false, tr("$NoMeasMode$"),
                                          QStringLiteral("measurement"), OverlayKombi::OverlayPriority(2), QString(),
                                          tr("Activate"));
    }
}

void DaqPlugin::retranslate()
{
    if (m_view)
        m_view->retranslate();
}

void DaqPlugin::clearBuffer()
{
    m_buffer.clear();
}

// Runs when the stream reports a start. On a shown page the samples of the previous run are
// dropped before the view starts again; on a hidden page nothing is done here.
void DaqPlugin::onDaqResume()
{
    if (!m_pageShown || !m_view)
        return;
    m_buffer.clear();
    m_view->setClearPending(true);
    m_view->startView();
}

void DaqPlugin::onDaqStopped()
{
    if (m_view)
        m_view->onDaqStopped();
}

void DaqPlugin::updateDAQViewWindowSize()
{
    if (m_view)
        m_view->updateWindowSize();
}

DAQView* DaqPlugin::getDaqViewInstance()
{
    return m_view;
}

void DaqPlugin::onUnitChanged(ChannelInfos::Unit unit, bool distributeChannelInfos)
{
    m_unit = unit;
    if (m_stream)
        m_stream->setDisplayUnit(unit, distributeChannelInfos);
}

// For senders that supply only the unit; the channel description is then distributed as well.
void DaqPlugin::onUnitChanged(ChannelInfos::Unit unit)
{
    onUnitChanged(unit, true);
}

// Distance channels get the factor from their original to their displayed unit, other channels get
// 1. Scaler and view receive the same list, so both work with the same factors.
void DaqPlugin::updateUnitConversionFactors()
{
    if (!m_scaler || !m_stream)
        return;
    const ChannelInfos d = m_stream->channelInfos();
    auto factors = m_scaler->factors();
    // The scaler was sized at construction and the description may have changed since. With 3
    // factors and 2 value channels, the first two are renewed and the third keeps its value.
    const int n = std::min<int>(factors.size(), d.valueChannelCount());
    for (int i = 0; i < n; ++i)
        factors[i] =
            d.isDistanceChannel(i) ? UtilityHelper::getDistanceUnitFactor(d.originalUnit(i), d.channelUnit(i)) : 1.0;
    m_scaler->setFactors(factors);
    if (m_view)
        m_view->setUnitFactors(QVector<double>(factors.begin(), factors.end()));
}

// Stops the acquisition, switches the video mode off and starts again. The start is reached even
// if the command fails; the failure is only reported in an overlay.
void DaqPlugin::onActivateMeasureMode()
{
    if (m_stream)
        m_stream->stopDAQ();
    NivoraQt::SensorInstance* sensor = m_sensor ? m_sensor->sensorInstance() : nullptr;
    if (sensor) {
        // The sensor may take seconds to answer: the GUI thread goes on meanwhile.
        const auto result = DriverCall::run([sensor]() { return sensor->disableVideoMode(nullptr); });
        // The view is tested after the call, because GUI events handled during the wait may have
        // destroyed it.
        if (result != 0 && m_view)
            emit showInfoWarningActionOverlay(kDaqPluginKey, m_view, false, tr("$SensorError$"),
                                              QStringLiteral("SensorError"), OverlayKombi::OverlayPriority(4),
                                              QString(), tr("Ok"));
    }
    if (m_stream)
        m_stream->startDAQ(true);
}

void DaqPlugin::getVisibleMeasChannels() {}

bool DaqPlugin::getLatestSampleFromBuffer(SignalSample& sample)
{
    // With an empty buffer the caller's sample is left untouched.
    if (m_buffer.sampleCount() == 0)
        return false;
    return m_buffer.getLatestSample(sample);
}

int DaqPlugin::getSampleCount()
{
    return int(m_buffer.sampleCount());
}

// The plot settings sidebar is visible only in expert mode on a shown page. Enabling the mode on a
// hidden page just stores it, and resume() then leaves the sidebar out of the hidden list.
void DaqPlugin::onEnableExpertMode(bool enable)
{
    m_expertMode = enable;
    if (!m_plotControl)
        return;
    if (enable && m_pageShown) {
        hiddenSidebars.removeAll(m_plotControl.data());
        m_plotControl->show();
    } else {
        // Repeated calls must not add the sidebar twice.
        if (!hiddenSidebars.contains(m_plotControl.data()))
            hiddenSidebars.append(m_plotControl);
        m_plotControl->hide();
    }
}

void DaqPlugin::onShowLoopMaintenanceFlankpane(bool show)
{
    m_showLoopMaintenance = show;
}

// Both texts must match; accepting the "SensorError" overlay, for instance, does nothing here.
void DaqPlugin::onInfoWarningAccepted(QString key, QString additionalInfo)
{
    if (key == QLatin1String(kDaqPluginKey) && additionalInfo == QLatin1String("measurement"))
        onActivateMeasureMode();
}

// Sizes the buffer for the new description. At rate 1000 with 300 secs and a capacity of 400000,
// the buffer is limited to 300000 samples and a window of 300.
void DaqPlugin::onChannelInfosChanged(ChannelInfos channelInfos)
{
    QSettings settings;
    const qint64 secs = settings.value("bufferTimeSecs", kDaqDefaultBufferSecs).toLongLong();
    // Writes the value back so that the default, too, appears in the settings.
    settings.setValue("bufferTimeSecs", secs);
    m_buffer.setChannelInfos(channelInfos);
    // Asked only after the new description is set, so that the answer belongs to the new channels
    // and not to the previous ones.
    const quint64 capacity = m_buffer.memoryLimitedSampleCount();
    const double rate = channelInfos.dataRate();
    m_buffer.setMaxSampleCount(maxSampleCountFor(capacity, rate, secs));
    m_buffer.setTimeWindowSecs(timeWindowSecsFor(capacity, rate, secs));
    // The factors are renewed first, so the view already has them when it takes over the new
    // channels.
    updateUnitConversionFactors();
    if (m_view)
        m_view->onChannelInfosChanged(channelInfos);
    if (m_sharedWidgetManager) {
        for (QWidget* shared : m_sharedWidgetManager->sharedWidgets()) {
            // Only the first recording sidebar found is told to apply its split limits.
            if (auto* csv = qobject_cast<CSVControl*>(shared)) {
                csv->applySplitLimits();
                break;
            }
        }
    }
}

void DaqPlugin::onShowNoChannelsSelectedForDisplayWarning()
{
    if (!m_view)
        return;
    emit showInfoWarningActionOverlay(kDaqPluginKey, m_view->form()->plotOverlayContainer, true,
                                      tr("No channels selected for display!"), kDaqNoChannelsInfo,
                                      OverlayKombi::OverlayPriority(1), QString(), QString());
}

void DaqPlugin::onHideNoChannelsSelectedForDisplayWarning()
{
    // Uses the same key and info text as the request that shows the warning, so that this overlay
    // is the one addressed. It doesn't need the view.
    emit hideOverlay(OverlayKombi::OverlayType(1), kDaqPluginKey, kDaqNoChannelsInfo);
}
