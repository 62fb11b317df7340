// AbstractDAQView: the common base of the measurement plot views. It builds
// the view form, fixes the channel palette, gives the channel table a header
// with a tri-state check box (HeaderWithCheckBox), keeps the rows' check
// boxes and the header in step, reports whether any channel is selected and
// stores the splitter and the two-axis mode. What a view does with its
// channels and settings groups is left to the virtual operations.
//
// Threads: GUI thread only.
#pragma once

#include "DAQ/xjdatabuffer.h"

#include <QColor>
#include <QHeaderView>
#include <QRectF>
#include <QStringList>
#include <QTimer>
#include <QVector>
#include <QWidget>

class QCheckBox;
class QHBoxLayout;
class QSettings;
class QTableWidget;
class QVBoxLayout;
class Ui_DAQView;

class HeaderWithCheckBox : public QHeaderView {
    Q_OBJECT

public:
    HeaderWithCheckBox(Qt::Orientation orientation, QWidget* parent = nullptr);

    void setCheckBoxVisible(bool visible);
    bool isCheckBoxVisible() const { return m_checkBoxVisible; }
    Qt::CheckState checkState() const { return m_checkState; }
    void setCheckState(Qt::CheckState state) { m_checkState = state; }
    // Resizes one pixel narrower and back, so the sections are laid out and
    // painted again.
    void relayout();
    // Section coordinates of the box.
    static QRect boxRect() { return QRect(8, 11, 17, 17); }

signals:
    void checkChannels(Qt::CheckState state);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    void handleBoxClick(const QPoint& pos);

    Qt::CheckState m_checkState = Qt::Unchecked;
    bool m_checkBoxVisible = false;
};

class AbstractDAQView : public QWidget {
    Q_OBJECT

public:
    AbstractDAQView(QWidget* parent, bool withHeaderTable);
    ~AbstractDAQView() override = 0;

    QHBoxLayout* headerTableLayout() const;
    QVBoxLayout* channelTableLayout() const;
    void setHeaderTableVisible(bool visible);
    void connectChannelCheckBox(QCheckBox* checkBox);
    void setScaleToViewRange(bool on) { m_scaleToViewRange = on; }
    bool scaleToViewRange() const { return m_scaleToViewRange; }
    void setResetXOnYReset(bool on) { m_resetXOnYReset = on; }
    bool resetXOnYReset() const { return m_resetXOnYReset; }

    const QVector<QColor>& channelColors() const { return m_channelColors; }
    HeaderWithCheckBox* header() const { return m_header; }
    QTableWidget* headerTableWidget() const { return m_headerTable; }
    Ui_DAQView* form() const { return ui; }
    const ChannelInfos& viewChannelInfos() const { return m_channelInfos; }
    bool channelsSelected() const { return m_channelsSelected; }

    virtual void updateWindowSize() = 0;
    virtual QRectF plotArea() = 0;
    virtual void saveSettings();
    virtual void loadSettings();
    virtual void beginViewSettingsGroup(QSettings& settings) = 0;
    virtual void beginSensorTypeGroup(QSettings& settings) = 0;
    virtual void saveChannelSettings() = 0;
    virtual void loadChannelSettings() = 0;
    virtual void setChannelsVisible(const QVector<bool>& visible) = 0;

signals:
    void plotAreaChanged(QRectF plotArea);
    void noChannelsSelectedForDisplay();
    void channelsSelectedForDisplay();

public slots:
    virtual void onChannelInfosChanged(ChannelInfos channelInfos);
    virtual void onCheckChannels(Qt::CheckState state);
    virtual void resetPlotXScale();
    virtual void resetPlotYScale();
    void onCheckBoxStateChanged(int state);
    void enableChannels(QStringList channels);

protected:
    // The check box of a channel row, none for a row without one.
    QCheckBox* rowCheckBox(int row) const;
    // The view's group, then the stored group of the channel set's name in
    // any case, if there is one.
    static void beginViewGroup(QSettings& settings, const QString& viewKey, const QString& channelSetName);

    Ui_DAQView* ui;
    QVector<QColor> m_channelColors;
    QRectF m_plotArea;
    QTimer* m_resizeTimer;
    ChannelInfos m_channelInfos;
    QTableWidget* m_headerTable = nullptr;
    HeaderWithCheckBox* m_header = nullptr;
    bool m_scaleToViewRange = true;
    bool m_resetXOnYReset = true;
    int m_lastPrecisionRow = -1;
    bool m_channelsSelected = true;
};
