// VideoDAQView: the plot view of the video page. Every displayed array
// channel of the stream (a video line per sample) is one curve, x in
// percent of the line, y in percent of the channel's full scale; each video
// channel of the sensor has its evaluation ranges as white rectangles on a
// tinted background and a dashed threshold line. The page writes the lines
// into the records; a 40 ms timer hands them to the plots while the page is
// shown. Below the plot the channel table shows and hides the curves and
// picks their colours, stored per sensor type.
//
// Threads: GUI thread only, without locks.
#pragma once

#include "Dialogs/DAQ/basedaqview.h"
#include "Dialogs/VideoDAQ/videochanneldata.h"

#include <QPair>
#include <QVector>

class VideoDAQView : public BaseDAQView<VideoChannelData> {
    Q_OBJECT

public:
    // Indexed by video channel (modulo 4).
    static const QColor videoBackgroundColors[4];
    static const QColor thresholdLineColors[4];

    VideoDAQView(const ChannelInfos& channelInfos, ManagedSensorInstance* sensor, QWidget* parent = nullptr);
    ~VideoDAQView() override;

    // Both do nothing when their channels exist already.
    void createRoiRectangles(int videoChannelCount);
    void createThresholdLines(int videoChannelCount);
    void startRefresh();
    void stopRefresh();
    bool isRefreshing() const { return m_timerId != 0; }

    // Channel: the sensor's video channel from 0; ranges in percent.
    void setRoiRanges(const QVector<QPair<double, double>>& ranges, int channel);
    void setThreshold(double value, int channel);
    void highlightChannel(int channel);
    void showChannelThreshold(int channel);
    void clearRoiRectangles();
    void clearThresholdLines();
    void retranslate();

    // The page's relays.
    void setTooltipShiftXDirection(int shift) { setTooltipShiftX(shift); }
    void setTooltipShiftYDirection(int shift) { setTooltipShiftY(shift); }
    void setHeadertableVisible(bool visible) { setHeaderTableVisible(visible); }

    // The line of record k of both sets from one sample's bytes: byteCount /
    // bytesPerValue pixels, scaled to percent of fullScale (nothing is
    // written without a full scale). The caller skips 0 bytes per value.
    void setVideoLine(int record, const char* bytes, int byteCount, int bytesPerValue, int fullScale);
    // One tick of the refresh timer.
    void refresh();

    // Record operations; an index without record does nothing.
    void setChannelColor(int record, const QColor& color);
    void setChannelVisible(int record, bool visible);
    void applyChannelSelection(const QVector<bool>& flags);
    XJQtBufferedChannel* dataChannel(int record) const;
    XJQtBufferedChannel* channel(int record) override { return dataChannel(record); }

    // The hover text for plot position (x, y); names one per record.
    QString hoverText(double x, double y, const QString& label, const QStringList& names);
    // What the plot's hover callback returns.
    QString hoverCallbackText(double x, double y);

    // Channel table and settings.
    void fitChannelTable();
    void updateWindowSize() override { fitChannelTable(); }
    void buildChannelTable();
    void saveChannelColor(int channel, int index);
    void saveSettings() override;
    void loadSettings() override;
    void beginViewSettingsGroup(QSettings& settings) override;
    void saveChannelSettings() override;
    void loadChannelSettings() override;
    void setChannelsVisible(const QVector<bool>& visible) override { applyChannelSelection(visible); }

    const QVector<QVector<QPair<double, double>>>& rois() const { return m_rois; }
    const QVector<QVector<XJQtPlotChannel*>>& roiRectangles() const { return m_roiRectangles; }
    const QVector<double>& thresholds() const { return m_thresholds; }
    const QVector<QPair<XJQtPlotChannel*, XJQtPlotChannel*>>& thresholdLines() const { return m_thresholdLines; }
    double boundingRectMinHeight() const { return m_boundingRectMinHeight; }
    QTableWidget* channelTable() const;

public slots:
    void onChannelInfosChanged(ChannelInfos channelInfos) override;
    void resetPlotXScale() override;
    void resetPlotYScale() override;

protected:
    void timerEvent(QTimerEvent* event) override;
    XJDataBuffer* dataBuffer() const override { return nullptr; }
    ManagedSensorInstance* managedSensor() const override { return m_sensor; }

private:
    NivoraQt::SensorInstance* sensor() const;
    int baseType() const;
    int videoChannelCount() const;
    void setupPlot();
    void createCurves(PlotSet<VideoChannelData>& set);
    void updateRoiRectangles(int channel);
    void updateThresholdLine(int channel);
    QStringList displayNames() const;

    ManagedSensorInstance* m_sensor;
    int m_timerId = 0;
    QVector<QVector<QPair<double, double>>> m_rois;
    QVector<QVector<XJQtPlotChannel*>> m_roiRectangles;
    QVector<double> m_thresholds;
    QVector<QPair<XJQtPlotChannel*, XJQtPlotChannel*>> m_thresholdLines;
    double m_boundingRectMinHeight = 5.0;
};
