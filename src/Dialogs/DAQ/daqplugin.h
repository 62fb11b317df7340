// DaqPlugin: the measurement tab page of one opened sensor or replayed
// recording. It owns the page's data buffer and the sink that fills it,
// appends the unit scaler "mmToInchFilter" to the end of the signal chain,
// owns the time-series view and its plot settings sidebar, and asks the
// shared-widget manager for the shared sidebars it shows. It sizes the
// buffer from "bufferTimeSecs", follows the display unit and requests the
// page's overlays (no channel shown, video mode, empty replay).
//
// Threads: GUI thread only; the CSV worker reads the buffer under the
// sink's mutex, which the page hands to the recording sidebar.
#pragma once

#include "DAQ/xjdatabuffer.h"
#include "General/MeasurementSidebars.h"
#include "General/SorvexPluginWidget.h"

#include "Flankpanes/PlotControl/plotcontrol.h"

#include "Kestrine/xjqtplot.h"

#include <QPointer>
#include <QTimer>

#include <memory>

class DAQView;
class ManagedSensorInstance;
class PlotControl;
class SignalOutputStream;
class SignalScaler;

class DaqPlugin : public SorvexPluginWidget {
    Q_OBJECT

public:
    DaqPlugin(ManagedSensorInstance* sensor, SharedWidgetManager* manager, ChannelInfos::Unit unit,
              QWidget* parent = nullptr);
    ~DaqPlugin() override;

    QWidget* widget() override;
    QString title() override;
    QString icon() override;
    void suspend() override;
    void resume() override;
    bool usesAcquisition() override { return true; }
    void retranslate() override;
    // Whether the loop-maintenance sidebar is among the sidebars from the next resume.
    bool showsLoopMaintenanceFlankpane() const { return m_showLoopMaintenance; }

    void clearBuffer();

    XJDataBuffer* dataBuffer() { return &m_buffer; }
    SignalScaler* unitScaler() const { return m_scaler.get(); }
    PlotControl* plotControl() const { return m_plotControl; }
    SignalOutputStream* outputStream() const { return m_stream; }

    // Secs of "bufferTimeSecs" (default 300) and the buffer's size for a
    // description: the smaller of capacity and rate x secs, and the window.
    static quint64 maxSampleCountFor(quint64 capacity, double rate, qint64 secs);
    static qint64 timeWindowSecsFor(quint64 capacity, double rate, qint64 secs);

signals:
    void closeShownOverlays();
    void sendPluginFrqLabel(QString szFrqMessage);
    void sendPluginDebugStatusLabel(QString szDebugStatus);
    void setDeveloperMode(bool bDeveloperMode);
    void retranslateOverlay();
    void tryToStopDAQ();
    void setHeadertableVisible(bool isVisible);
    void setTooltipVisible(bool isVisible);
    void setPointProjectionSize(int pointSize);
    void setTooltipShiftXDirection(int shift);
    void setTooltipShiftYDirection(int shift);

public slots:
    void onDaqResume();
    void onDaqStopped();
    void updateDAQViewWindowSize();
    DAQView* getDaqViewInstance();
    void onUnitChanged(ChannelInfos::Unit unit, bool distributeChannelInfos);
    void onUnitChanged(ChannelInfos::Unit unit);
    void updateUnitConversionFactors();
    void onActivateMeasureMode();
    void getVisibleMeasChannels();
    bool getLatestSampleFromBuffer(SignalSample& sample);
    int getSampleCount();
    void onEnableExpertMode(bool enable);
    void onShowLoopMaintenanceFlankpane(bool show);
    void onInfoWarningAccepted(QString key, QString additionalInfo) override;

private slots:
    void onChannelInfosChanged(ChannelInfos channelInfos);
    void onShowNoChannelsSelectedForDisplayWarning();
    void onHideNoChannelsSelectedForDisplayWarning();

private:
    bool isReplay() const;
    void createPlotControl();
    void applyJumpShortcut();

    ManagedSensorInstance* m_sensor;
    QPointer<DAQView> m_view;
    QPointer<PlotControl> m_plotControl;
    XJDataBuffer m_buffer;
    int m_unit;
    std::unique_ptr<SignalScaler> m_scaler;
    std::unique_ptr<DataBufferSink> m_bufferSink;
    QTimer* m_housekeepingTimer;
    SignalOutputStream* m_stream = nullptr;
    bool m_expertMode = false;
    bool m_showLoopMaintenance = false;
    // The sensor family's sidebars (the pyrometer's), owned by the manager;
    // the on-request ones follow m_showLoopMaintenance.
    QVector<MeasurementSidebar> m_familySidebars;
};
