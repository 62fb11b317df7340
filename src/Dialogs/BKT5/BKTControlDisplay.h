// BKTControlDisplay: the painted front of a BKT colour controller: one
// circle per channel, seven to a row, filled with the channel's colour and
// ringed with its status colour, the row numbers, the logo and the two
// connector stubs. Hovering a circle whose tool tip is enabled shows the
// channel's colour values. The widget only draws what it is given; the
// setters (all but setBKTType) leave the repaint to the caller, who updates
// once per sample.
//
// GUI thread only.
#pragma once

#include "Chromaly/xjqtcolorwidgetbase.h"

#include <QColor>
#include <QPoint>
#include <QVector>
#include <QWidget>

#include <array>

class QGraphicsDropShadowEffect;
class QLabel;
class QSvgRenderer;

class BKTControlDisplay : public QWidget {
    Q_OBJECT

public:
    // The controller's channel count; any count from 0 up is passed as is.
    enum class BKTType { BKTUNKNOWN = -1, BKT5 = 7, BKT49 = 14, BKT84 = 21, BKT82 = 28 };
    Q_ENUM(BKTType)

    explicit BKTControlDisplay(QWidget* parent = nullptr);
    ~BKTControlDisplay() override;

    BKTType bktType() const { return static_cast<BKTType>(m_channelCount); }
    QVector<QColor> channelColors() const { return m_channelColors; }
    QVector<QColor> statusColors() const { return m_statusColors; }
    double brightnessCorrection() const { return m_brightnessCorrection; }
    double saturationCorrection() const { return m_saturationCorrection; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // For tests and callers that need the painted geometry.
    QPoint tilePosition(int channelIndex) const;
    int tileSize() const { return m_tileSize; }
    QLabel* toolTipLabel() const { return m_toolTipLabel; }

signals:
    void bktTypeChanged(BKTType sensorType);

public slots:
    void setBKTType(BKTType sensorType);
    void setChannelColor(QVector<QColor> channelColors);
    void setChannelColor(QColor channelColor, int channelIndex);
    void setChannelStatusColor(QVector<QColor> statusChannelColors);
    void setChannelStatusColor(QColor statusChannelColor, int channelIndex);
    void setEnableToolTipForChannel(int channelIndex, bool enable);
    void setColorValues(double val1, double val2, double val3, int channelIndex);
    void setBrightnessCorrection(double correctionValue);
    void setSaturationCorrection(double correctionValue);
    void setInputColorSpace(XJQtColorWidgetBase::COLOR_SPACE inputColorSpace);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct ChannelTile {
        QPoint position;
        bool toolTipEnabled = false;
    };

    void createToolTipLabel();
    // cursor in widget coordinates.
    void updateHoverToolTip(const QPoint& cursor);
    void showChannelToolTip(int channelIndex, const QPoint& cursor);
    void placeToolTip(QPoint& position) const;
    QString channelToolTipText(int channelIndex) const;

    int m_channelCount = 28;
    QVector<QColor> m_channelColors;
    QVector<QColor> m_statusColors;
    QVector<std::array<double, 3>> m_colorValues;
    QSvgRenderer* m_logoRenderer = nullptr;
    XJQtColorWidgetBase::COLOR_SPACE m_inputColorSpace = XJQtColorWidgetBase::RGB;
    QLabel* m_toolTipLabel = nullptr;
    QGraphicsDropShadowEffect* m_toolTipShadow = nullptr;
    QPoint m_lastToolTipPos;
    QVector<ChannelTile> m_tiles;
    int m_tileSize = 0;
    double m_brightnessCorrection = 0.0;
    double m_saturationCorrection = 0.0;
    int m_minimumWidth = 306;
    int m_minimumHeight = 180;
};
