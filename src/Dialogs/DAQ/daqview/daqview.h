// DAQView: the time-series view of the measurement page. A main plot shows
// the recent window of the page's data buffer and an overview plot the whole
// buffer under the slider that selects the window; beside them the channel
// table (visibility, colour, values, mastering, unit, precision), a header
// table with each visible channel's current value and a page of large single
// values. A 40 ms timer refreshes it; two data reducers bring the buffer down
// to what the plots can show.
//
// Threads: GUI thread only, without locks: timer, page calls and reducers.
#pragma once

#include "Dialogs/DAQ/basedaqview.h"

#include "DAQ/signalmasteringfilter.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QVarLengthArray>

class Quadrel;
class SingleValueWidget;
class XJQtNumberLabel;

Q_DECLARE_LOGGING_CATEGORY(lcDAQView)

class DAQView : public BaseDAQView<PlotChannelData> {
    Q_OBJECT

public:
    // Table columns.
    enum Column {
        ColName = 0,
        ColColor = 1,
        ColFontSize = 2,
        ColCurrent = 3,
        ColMin = 4,
        ColMax = 5,
        ColPeakToPeak = 6,
        ColMastering = 7,
        ColUnit = 8,
        ColPrecision = 9,
        ColumnCount = 10
    };

    DAQView(XJDataBuffer* buffer, ManagedSensorInstance* sensor, QWidget* parent = nullptr);
    ~DAQView() override;

    void startView();
    void stopRefreshTimer();
    void onDaqStopped();
    void setClearPending(bool pending) { m_clearPending = pending; }
    void onSamplesAvailable();
    void setUnitFactors(const QVector<double>& factors);
    void setAxisLabelFormat(XJQtPlot::PlotAxis axis, XJQtAxis::LabelFormat format);
    void setAxisUnitFactor(XJQtPlot::PlotAxis axis, double factor);
    void updateAxisPrecision(int channel, int precision, XJQtPlot::CoordinateSystem cosy);
    void reloadChannelSettings();
    void retranslate();
    void setSingleValueMode(bool on);
    bool isSingleValueMode() const { return m_singleValueMode; }
    QTableWidget* headerTable() const { return m_headerTable; }
    QTableWidget* channelTable() const;
    XJQtAxis* axisX() const;
    XJQtAxis* axisY() const;

    void updateWindowSize() override;
    XJQtBufferedChannel* channel(int index) override;
    void beginViewSettingsGroup(QSettings& settings) override;
    void saveChannelSettings() override;
    void loadChannelSettings() override;
    void setChannelsVisible(const QVector<bool>& visible) override;

    // Channel table and settings.
    void initializeSignalTable(bool clear);
    void buildHeaderTable();
    void updateHeaderColumns();
    void fitTableColumns();
    void setChannelVisible(int row, bool visible, bool last);
    void setChannelColor(int row, const QColor& color);
    void setPrecision(int row, int precision);
    static int defaultPrecision(const PlotChannelData& record);
    void saveLineColor(int row, int channelNumber);
    void rebuildSingleValuePage(bool force);

    // The refresh steps; the timer runs them, tests call them with their own
    // clock.
    void refreshTick(qint64 now);
    void refreshMainPlot();
    void refreshOverview();
    void updateValueDisplays();
    void chooseReplayTimeLabels();
    void updateAxisTitles();
    void applyAxisMode();
    void applyAxisColors();

    bool isFrozen() const { return m_frozen; }
    bool isTwoAxesActive() const { return m_twoAxesActive; }
    int refreshCount() const { return m_refreshCount; }
    const QVector<SingleValueWidget*>& singleValueWidgets() const { return m_singleValueWidgets; }
    Quadrel* quadrel() const { return m_quadrel; }
    XJQtNumberLabel* tableLabel(int row, int column) const;
    XJQtNumberLabel* headerLabel(int column) const;
    static QColor lampColor(const QString& stateName, const QStringList& names);

signals:
    void masteringEnableToggled(int channel);
    void masterTargetValueChanged(int channel, double targetValue);
    void applyMastering(QVector<SignalMasteringFilter::MasteringSettings> settings);
    void resetMastering();
    void PrecisionEnabled(int channel);
    void PrecisionDisabled(int channel);
    void PrecisionTargetValueChanged(int channel, int targetValue, XJQtPlot::CoordinateSystem cosy = XJQtPlot::COSY_0);
    void showDebugStatus(QString szDebug);

public slots:
    void onSplitterMoved(int pos);
    void onMinValueXChanged(double val);
    void onMaxValueXChanged(double val);
    void onMinValueYChanged(double val);
    void onMaxValueYChanged(double val);
    void onLeftAxisColorChanged(QColor color);
    void onRightAxisColorChanged(QColor color);
    void onKeepPlotAreaAtReload(bool keepPlotArea);
    void onYAxisInverted(bool inverted);
    void onChannelInfosChanged(ChannelInfos channelInfos) override;
    void onCheckChannels(Qt::CheckState state) override;

protected:
    void timerEvent(QTimerEvent* event) override;
    // Refits the channel columns whenever the table's width changes.
    bool eventFilter(QObject* watched, QEvent* event) override;
    XJDataBuffer* dataBuffer() const override { return m_buffer; }
    ManagedSensorInstance* managedSensor() const override { return m_sensor; }

private:
    void setupPlots();
    void startReduction(PlotSet<PlotChannelData>& set);
    void updateMainStep();
    void onCanvasChanged(const QRectF& rect, XJQtPlot::CoordinateSystem cosy);
    void updateBoundingRects(PlotSet<PlotChannelData>& set);
    void collapseErrorChannels();
    void installHoverCallback();
    void updateUnits();
    void setupMasteringCell(int row);
    QString channelKey(const PlotChannelData& record) const;
    double unitFactor(int row, bool* known) const;

    XJDataBuffer* m_buffer;
    ManagedSensorInstance* m_sensor;
    int m_refreshTimerId = 0;
    bool m_clearPending = false;
    bool m_frozen = false;
    bool m_layoutDirty = false;
    qint64 m_lastFullUpdate = 0;
    qint64 m_lastOverviewRefresh = 0;
    int m_lastSplitterPosition = 0;
    bool m_fittingColumns = false;
    QRectF m_lastPlotArea;
    QVarLengthArray<double, 256> m_unitFactors;
    bool m_keepPlotAreaAtReload = false;
    bool m_twoAxesActive = false;
    QColor m_leftAxisColor = QColor(Qt::black);
    QColor m_rightAxisColor = QColor(Qt::black);
    QVector<SingleValueWidget*> m_singleValueWidgets;
    Quadrel* m_quadrel = nullptr;
    bool m_singleValueMode = false;
    int m_refreshCount = 0;
    // A replay's axis labels wait for its first samples (times or indices).
    bool m_replayLabelsPending = false;
};
