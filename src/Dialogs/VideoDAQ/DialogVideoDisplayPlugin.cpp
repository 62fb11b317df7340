/*
 * Joins the video view, its sidebars for signal selection and regions, and the sensor to the
 * acquisition stream. A channel description arrives in setChannelInfos() and is kept, because
 * writeSample() needs it to assign the blocks of a sample to the view's lines. A change of the
 * active signals is first stored as pending, then carried out by onInfoWarningAccepted() with
 * acquisition stopped, and finally read back from the sensor. resume() and suspend() switch the
 * view's refresh and the overlays with the page's visibility.
 */
#include "Dialogs/VideoDAQ/DialogVideoDisplayPlugin.h"

#include "Dialogs/DAQ/ui_daqview.h"
#include "Dialogs/VideoDAQ/videodaqview.h"

#include "DAQ/sensordaqhandler.h"
#include "Flankpanes/CSVControl/csvcontrol.h"
#include "Flankpanes/DAQControl/daqcontrol.h"
#include "Flankpanes/VideoRoiControl/videoroicontrol.h"
#include "Flankpanes/VideoSelectControl/videoselectcontrol.h"
#include "General/ConnectedSensorInfo.h"
#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"
#include "General/SharedWidgetManager.h"

#include "NivoraQt/SensorInstance.h"

#include <QTableWidget>
#include <QTimer>

Q_LOGGING_CATEGORY(lcVideoDisplay, "Sorvex.VideoDisplay")

// Outside the file-local namespace: the resource initialiser has external linkage.
static void initVideoDisplayResources()
{
    Q_INIT_RESOURCE(videodaq);
}

namespace {

const char kVideoPageKey[] = "DialogVideoDisplayPlugin";
// Overlays raised under the page key are answered in onInfoWarningAccepted() and
// onInfoWarningCanceled(); answers under this view key are ignored there.
const char kVideoViewKey[] = "VideoPlugin";
const char kNoVideoDataInfo[] = "NoVideoData";
const char kEnableVideoInfo[] = "EnableVideo";
const char kPrepareVideositeInfo[] = "prepareVideosite";
const char kNoChannelsInfo[] = "NoChannelsSelectedForDisplay";

constexpr int kVideoPageReplayType = 99999;

}  // namespace

DialogVideoDisplayPlugin::DialogVideoDisplayPlugin(ManagedSensorInstance* managed, SharedWidgetManager* manager,
                                                   QWidget* parent)
    : SorvexPluginWidget(manager, parent), m_sensor(managed)
{
    initVideoDisplayResources();
    // Queued connections look an argument type up by name, so the string has to match Qt's
    // normalised spelling, with no space after the comma and one between the closing brackets.
    qRegisterMetaType<QVector<QPair<double, double>>>("QVector<QPair<double,double> >");
    m_stream = m_sensor ? m_sensor->getService<SignalOutputStream>() : nullptr;
    if (m_sharedWidgetManager) {
        m_sharedWidgetManager->findWidget<ConnectedSensorInfo>(this, QString(), nullptr);
        m_sharedWidgetManager->findWidget<DAQControl>(this, QString(), nullptr);
    }

    // The view starts with the stream's present description, or with an empty one when there is no
    // stream.
    m_view = new VideoDAQView(m_stream ? m_stream->channelInfos() : ChannelInfos(), m_sensor, this);
    VideoDAQView* view = m_view;
    connect(view, &AbstractDAQView::noChannelsSelectedForDisplay, this, [this]() {
        if (!m_view)
            return;
        emit showInfoWarningActionOverlay(kVideoViewKey, m_view->form()->plotOverlayContainer, true,
                                          tr("No channels selected for display!"), kNoChannelsInfo,
                                          OverlayKombi::OverlayPriority(1), QString(), QString());
    });
    connect(view, &AbstractDAQView::channelsSelectedForDisplay, this,
            [this]() { emit hideOverlay(OverlayKombi::OverlayType(1), kVideoViewKey, kNoChannelsInfo); });
    connect(this, &DialogVideoDisplayPlugin::setHeadertableVisible, view, &VideoDAQView::setHeadertableVisible);
    // The view is also the context object of these connections: Qt drops them when it is
    // destroyed, so the captured raw pointer is not used after that.
    connect(this, &DialogVideoDisplayPlugin::setTooltipVisible, view, [view](bool on) { view->setTooltipVisible(on); });
    connect(this, &DialogVideoDisplayPlugin::setPointProjectionSize, view,
            [view](int size) { view->setPointProjectionSize(size); });
    connect(this, &DialogVideoDisplayPlugin::setTooltipShiftXDirection, view, &VideoDAQView::setTooltipShiftXDirection);
    connect(this, &DialogVideoDisplayPlugin::setTooltipShiftYDirection, view, &VideoDAQView::setTooltipShiftYDirection);
    if (m_stream) {
        connect(this, &DialogVideoDisplayPlugin::addNivoraCmdToPipeline, m_stream,
                &SensorService::addServiceNivoraCmdToPipeline);
        connect(m_stream, &SensorService::forwardServiceNivoraCmdAnswer, this,
                &DialogVideoDisplayPlugin::onReceiveNivoraCommandAnswer);
    }

    NivoraQt::SensorInstance* instance = sensor();
    if (instance && !isReplay()) {
        // The list is filled before its address goes to the select control. onVideoSignalChanged()
        // later takes the signal names for the log from the same list.
        instance->activeVideoSignals(&m_videoSignals, false);
        // Shared sidebars belong to the manager; without one, to the page.
        QWidget* owner = m_sharedWidgetManager ? nullptr : this;
        auto* select = new VideoSelectControl(m_sensor, &m_videoSignals, instance->videoChannelCount(), owner);
        m_selectControl = select;
        connect(select, &VideoSelectControl::channelChanged, this, &DialogVideoDisplayPlugin::onChangeChannel);
        // Direct, so that onVideoSignalSwitch() has stored the request by the time the control's
        // emit returns.
        connect(select, &VideoSelectControl::videoSignalChanged, this, &DialogVideoDisplayPlugin::onVideoSignalSwitch,
                Qt::DirectConnection);
        if (instance->supportsRoi() || instance->supportsThreshold()) {
            // One entry per video channel, made before the region control is connected and can
            // report values.
            m_roiValues.resize(videoChannelCount());
            auto* roi = new VideoRoiControl(m_sensor, owner);
            m_roiControl = roi;
            connect(roi, &VideoRoiControl::roiValuesChangedInGui, this, &DialogVideoDisplayPlugin::onRoiValuesChanged);
            connect(roi, &VideoRoiControl::applyNewRoiValues, this, &DialogVideoDisplayPlugin::onRoiValuesApplied);
            connect(roi, &VideoRoiControl::applyNewThresholdValue, this, &DialogVideoDisplayPlugin::onChangeThreshold);
            connect(roi, &VideoRoiControl::channelChanged, this, &DialogVideoDisplayPlugin::onChangeChannel);
            // The two sidebars follow each other: a channel picked in one is set in the other, and
            // either choice also reaches onChangeChannel().
            connect(select, &VideoSelectControl::channelChanged, roi, &VideoRoiControl::setChannel);
            connect(roi, &VideoRoiControl::channelChanged, select, &VideoSelectControl::setChannel);
        }
        if (m_sharedWidgetManager) {
            // Both sidebars were created without a parent if there is a manager, so they are
            // handed to it here.
            if (m_roiControl)
                m_sharedWidgetManager->adoptWidget(this, m_roiControl);
            m_sharedWidgetManager->adoptWidget(this, select);
            if (CSVControl* csv = m_sharedWidgetManager->findWidget<CSVControl>(this, QString(), nullptr)) {
                connect(this, &DialogVideoDisplayPlugin::setVideoSnapshotMode, csv, &CSVControl::setVideoSnapshotMode);
                // The signal selection is locked while the CSV sidebar reports that it is writing.
                connect(csv, &CSVControl::writingToFile, select, &QWidget::setDisabled);
            }
        }
    }

    // Rectangles and threshold lines are made for each channel before onChangeChannel(0) below
    // brings out the first one. Without a sensor the count is 0.
    view->createRoiRectangles(videoChannelCount());
    view->createThresholdLines(videoChannelCount());
    if (m_sharedWidgetManager)
        m_sharedWidgetManager->findWidget<QTableWidget>(this, QStringLiteral("headerTable"), view->headerTableLayout());
    onChangeChannel(0);
    if (m_stream)
        m_stream->addSink(this);
}

DialogVideoDisplayPlugin::~DialogVideoDisplayPlugin()
{
    delete m_view.data();
    // Undoes the constructor's addSink(), so that the stream keeps no pointer to a destroyed page.
    if (SignalOutputStream* stream = m_sensor ? m_sensor->getService<SignalOutputStream>() : nullptr)
        stream->removeSink(this);
}

// Asked anew at each call instead of being kept. The result is null without a managed sensor or
// while that has no instance, so callers have to test it.
NivoraQt::SensorInstance* DialogVideoDisplayPlugin::sensor() const
{
    return m_sensor ? m_sensor->sensorInstance() : nullptr;
}

int DialogVideoDisplayPlugin::baseType() const
{
    return sensor() ? sensor()->baseSensorType() : 0;
}

int DialogVideoDisplayPlugin::fullType() const
{
    return sensor() ? sensor()->sensorType() : 0;
}

// A replay gets no select or region sidebar and no overlay about missing or disabled video.
bool DialogVideoDisplayPlugin::isReplay() const
{
    return baseType() == kVideoPageReplayType;
}

int DialogVideoDisplayPlugin::videoChannelCount() const
{
    return sensor() ? sensor()->videoChannelCount() : 0;
}

VideoDAQView* DialogVideoDisplayPlugin::view() const
{
    return m_view;
}

VideoSelectControl* DialogVideoDisplayPlugin::selectControl() const
{
    return m_selectControl;
}

VideoRoiControl* DialogVideoDisplayPlugin::roiControl() const
{
    return m_roiControl;
}

// The visible widget is the view, not the page object itself.
QWidget* DialogVideoDisplayPlugin::widget()
{
    return m_view;
}

QString DialogVideoDisplayPlugin::title()
{
    return tr("VideoDisplay");
}

QString DialogVideoDisplayPlugin::icon()
{
    return QStringLiteral(":icons/Tabbar_video.svg");
}

void DialogVideoDisplayPlugin::retranslate()
{
    if (m_view)
        m_view->retranslate();
}

void DialogVideoDisplayPlugin::updateWindowSize()
{
    if (m_view)
        m_view->fitChannelTable();
}

// Serves both sidebars and the constructor. It changes just the display and sends nothing to the
// sensor.
void DialogVideoDisplayPlugin::onChangeChannel(int channelIndex)
{
    if (!m_view)
        return;
    m_view->highlightChannel(channelIndex);
    m_view->showChannelThreshold(channelIndex);
}

void DialogVideoDisplayPlugin::showNoVideoDataOverlay()
{
    emit showInfoWarningActionOverlay(kVideoPageKey, m_view, false, tr("$NoVideoData$"), kNoVideoDataInfo,
                                      OverlayKombi::OverlayPriority(2), QString(), QString());
}

// Key and info have to be the same pair as in showNoVideoDataOverlay(), as they tell which overlay
// to take away.
void DialogVideoDisplayPlugin::hideNoVideoDataOverlay()
{
    emit hideOverlay(OverlayKombi::OverlayType(1), kVideoPageKey, kNoVideoDataInfo);
}

// Starts the refresh and requests the control values, then shows at most one overlay: the offer to
// activate video for a sensor that has a video mode, or else the missing-data notice if no signal
// is active.
void DialogVideoDisplayPlugin::resume()
{
    emit setVideoSnapshotMode(true);
    if (m_view)
        m_view->startRefresh();
    SorvexPluginWidget::resume();
    requestAllVideoControlValues();
    NivoraQt::SensorInstance* instance = sensor();
    if (!instance || isReplay())
        return;
    if (instance->supportsVideoMode()) {
        emit showInfoWarningActionOverlay(kVideoPageKey, m_view, false, tr("$VideoDisabled$"), kEnableVideoInfo,
                                          OverlayKombi::OverlayPriority(2), QString(), tr("Activate"));
    } else if (instance->activeVideoSignalNames(nullptr, false) < 1) {
        showNoVideoDataOverlay();
    }
}

// Reverses resume(): snapshot mode and refresh end, and the missing-data notice is withdrawn.
void DialogVideoDisplayPlugin::suspend()
{
    emit setVideoSnapshotMode(false);
    if (m_view)
        m_view->stopRefresh();
    hideNoVideoDataOverlay();
}

// Gives the new description to the view and keeps a copy for writeSample(), so that both go by the
// same channels. Then it brings sidebars, drawings and overlay into line with the signals now
// active.
void DialogVideoDisplayPlugin::setChannelInfos(const ChannelInfos& channelInfos)
{
    if (m_view)
        m_view->onChannelInfosChanged(channelInfos);
    m_channelInfos = channelInfos;
    NivoraQt::SensorInstance* instance = sensor();
    // On a sensor with a video mode single signals are not picked here, so the sidebar is
    // disabled.
    if (m_selectControl && instance)
        m_selectControl->setEnabled(!instance->supportsVideoMode());
    updateVideoSignalSelection();
    const int active = instance ? instance->activeVideoSignalNames(nullptr, false) : 0;
    // Without an active signal there is nothing to lay a region or threshold over: the region
    // sidebar is disabled and the drawings are removed. A missing sensor counts as 0 active
    // signals.
    if (active < 1) {
        if (m_roiControl)
            m_roiControl->setEnabled(false);
        if (m_view) {
            m_view->clearRoiRectangles();
            m_view->clearThresholdLines();
        }
        // A hidden page raises no notice; resume() looks at the active signals again when the page
        // is shown.
        if (!isReplay() && isPageShown())
            showNoVideoDataOverlay();
    } else {
        if (m_roiControl)
            m_roiControl->setEnabled(true);
        hideNoVideoDataOverlay();
    }
    // A hidden page skips the request, since resume() makes it anyway.
    if (isPageShown())
        requestAllVideoControlValues();
}

void DialogVideoDisplayPlugin::writeSample(const SignalSample& sample)
{
    if (!m_view)
        return;
    const int arrays = m_channelInfos.arrayChannelCount();
    const int values = m_channelInfos.valueChannelCount();
    int record = 0;
    for (int i = 0; i < arrays; ++i) {
        // The description lists the value channels before the arrays: with 3 values and 2 arrays,
        // array 1 is entry 4. The sample's own array list is indexed from 0, hence i below.
        const int entry = values + i;
        if (m_channelInfos.isHiddenChannel(entry))
            continue;
        // Hidden arrays take no record number, but a visible array skipped below does. With array
        // 0 hidden, array 1 is record 0 and array 2 is record 1, even if array 1 has no data.
        // Counting after the checks would move later lines to the wrong record.
        const int k = record++;
        const int bytesPerValue = m_channelInfos.bytesPerPixel(entry);
        // Without a pixel size there is no line to take apart.
        if (bytesPerValue <= 0 || i >= sample.arrays.size())
            continue;
        const SampleBlock& block = sample.arrays.at(i);
        m_view->setVideoLine(k, block.constData(), int(block.size()), bytesPerValue,
                             m_channelInfos.videoResolution(entry));
    }
}

// Takes the selection from the sensor's state, not from the last click, so it also resets a switch
// that was cancelled or did not take effect.
void DialogVideoDisplayPlugin::updateVideoSignalSelection()
{
    NivoraQt::SensorInstance* instance = sensor();
    if (!instance)
        return;
    QMap<int, QString> active;
    instance->activeVideoSignalNames(&active, false);
    if (m_selectControl)
        m_selectControl->setActiveVideoSignals(active);
}

// The request is stored because the answer to the overlay arrives later, in another slot. A sensor
// without the prepare command gets no question and goes straight to the accepted path.
void DialogVideoDisplayPlugin::onVideoSignalSwitch(int index, bool state)
{
    m_pendingSignal = index;
    m_pendingState = state;
    NivoraQt::SensorInstance* instance = sensor();
    if (instance && instance->hasPrepareVideositeCommand()) {
        emit showInfoWarningActionOverlay(
            kVideoPageKey, nullptr, false,
            tr("Currently video signals are transferred over other interfaces.<br>You need to deactivate them first, "
               "to be able to show them now.<br>Do you want to deactivate video signals for all other interfaces?"),
            kPrepareVideositeInfo, OverlayKombi::OverlayPriority(4), tr("Cancel"), tr("Deactivate"));
        return;
    }
    onInfoWarningAccepted(kVideoPageKey, kPrepareVideositeInfo);
}

// Handles the accepted overlays of this page; other keys return before acquisition is touched. The
// sensor commands run between stopping and starting the stream.
void DialogVideoDisplayPlugin::onInfoWarningAccepted(QString key, QString additionalInfo)
{
    if (key != QLatin1String(kVideoPageKey))
        return;
    NivoraQt::SensorInstance* instance = sensor();
    if (m_stream)
        m_stream->stopDAQ();
    if (additionalInfo == QLatin1String(kPrepareVideositeInfo)) {
        // Comes before the signal is switched: according to the question shown, video on the other
        // interfaces must be off first.
        if (instance)
            DriverCall::run([instance]() { return instance->prepareVideosite(); });
        onVideoSignalChanged();
    } else if (additionalInfo == QLatin1String(kEnableVideoInfo)) {
        if (instance)
            DriverCall::run([instance]() { return instance->activateVideoMode(); });
    }
    if (m_stream)
        m_stream->startDAQ(true);
}

// Cancelling sends no command; the selection is read back, so that the entry just clicked returns
// to the sensor's real state.
void DialogVideoDisplayPlugin::onInfoWarningCanceled(QString key, QString additionalInfo)
{
    if (key == QLatin1String(kVideoPageKey) && additionalInfo == QLatin1String(kPrepareVideositeInfo))
        updateVideoSignalSelection();
}

void DialogVideoDisplayPlugin::onVideoSignalChanged()
{
    if (m_pendingSignal >= 0 && lcVideoDisplay().isInfoEnabled())
        qCInfo(lcVideoDisplay).noquote() << m_videoSignals.value(m_pendingSignal) + QStringLiteral(": ") +
                                                QLatin1String(m_pendingState ? "true" : "false");
    if (m_stream)
        m_stream->stopDAQ();
    if (NivoraQt::SensorInstance* instance = sensor()) {
        // Copied to locals, so that the driver call works on fixed values and does not read the
        // page's members.
        const int index = m_pendingSignal;
        const int state = m_pendingState ? 1 : 0;
        DriverCall::run([instance, index, state]() { return instance->activateVideoSignal(index, state); });
    }
    if (m_stream)
        m_stream->startDAQ(true);
    // The selection is read back 100 ms later from the event loop. As the page is the timer's
    // context object, the call is dropped if the page is destroyed before then.
    QTimer::singleShot(100, this, [this]() { updateVideoSignalSelection(); });
}
