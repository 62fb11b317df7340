// FFTDAQView: the plot-and-table widget of the spectrum page. For every
// value channel of the page's data buffer it draws the amplitude spectrum
// the page wrote into its record (frequency across, magnitude up), bars at
// the marked maxima, a hover tooltip, a header row with each visible
// channel's dominant frequency and a channel table (colour, minimum and
// maximum frequency, their distance, current value, unit, precision). It
// computes nothing: a 40 ms timer pushes the records to the plots.
//
// Threads: GUI thread only, without locks: the page fills the records on
// the same thread that runs the refresh timer.
#pragma once

#include "Dialogs/DAQ/basedaqview.h"
#include "Dialogs/FFTDAQ/fftchanneldata.h"

class XJQtNumberLabel;

class FFTDAQView : public BaseDAQView<FFTChannelData> {
    Q_OBJECT

public:
    // Channel table columns.
    enum Column {
        ColName = 0,
        ColColor = 1,
        ColMinFrequency = 2,
        ColMaxFrequency = 3,
        ColPeakToPeak = 4,
        ColCurrent = 5,
        ColUnit = 6,
        ColPrecision = 7,
        ColumnCount = 8
    };

    FFTDAQView(XJDataBuffer* buffer, ManagedSensorInstance* sensor, QWidget* parent = nullptr);
    ~FFTDAQView() override;

    void start();
    void stop();
    bool isRunning() const { return m_refreshTimerId != 0; }
    void retranslate();
    void updateUnits();

    // One refresh tick: records to the plots, X range to the Nyquist
    // frequency, then the tables.
    void refresh();
    void updateTableValues();

    void updateWindowSize() override;
    XJQtBufferedChannel* channel(int index) override;
    void beginViewSettingsGroup(QSettings& settings) override;
    void saveChannelSettings() override;
    void loadChannelSettings() override;
    void setChannelsVisible(const QVector<bool>& visible) override;

    void initializeSignalTable();
    void buildHeaderTable();
    void fitTableColumns();
    void setChannelVisible(int row, bool visible, bool rebuildHeader);
    void setChannelColor(int row, const QColor& color);
    void saveChannelColor(int row, int channelNumber);

    double dataRate() const { return m_dataRate; }
    QTableWidget* channelTable() const;
    QTableWidget* headerTable() const { return m_headerTable; }
    XJQtNumberLabel* tableLabel(int row, int column) const;
    XJQtNumberLabel* headerLabel(int column) const;
    QString hoverText(double x, double y);

signals:
    void PrecisionTargetValueChanged(int channel, int targetValue);

public slots:
    void onSplitterMoved(int pos);
    void onPlotToolTipHidden();
    void onChannelInfosChanged(ChannelInfos channelInfos) override;
    void onCheckChannels(Qt::CheckState state) override;
    void resetPlotYScale() override;

protected:
    void timerEvent(QTimerEvent* event) override;
    XJDataBuffer* dataBuffer() const override { return m_buffer; }
    ManagedSensorInstance* managedSensor() const override { return m_sensor; }

private:
    void createChannels(PlotSet<FFTChannelData>& set, double width);
    void destroyChannels(PlotSet<FFTChannelData>& set);
    void installHoverCallback();
    QString channelKey(const FFTChannelData& record) const;
    static int unitPrecision(const QString& unit, int otherwise);

    XJDataBuffer* m_buffer;
    ManagedSensorInstance* m_sensor;
    bool m_layoutDirty = false;
    double m_dataRate = 0.0;
    int m_refreshTimerId = 0;
    int m_lastSplitterPosition = 0;
};
