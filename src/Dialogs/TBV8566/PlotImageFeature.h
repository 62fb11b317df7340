// PlotImageFeature: a custom feature of a plot channel that draws a picture
// into a rectangle of plot coordinates, so that it pans, zooms and scales
// with the plot. The picture stays its owner's: the feature keeps a pointer
// and the owner repaints the pixmap in place.
//
// GUI thread only.
#pragma once

#include "Kestrine/xjqtplotchannel.h"

#include <QObject>
#include <QRectF>

class QPixmap;

// A cast by name reaches the feature part.
Q_DECLARE_INTERFACE(XJQtPlotFeature, "XJQtPlotFeature")

class PlotImageFeature : public QObject, public XJQtPlotFeature {
    Q_OBJECT
    Q_INTERFACES(XJQtPlotFeature)

public:
    PlotImageFeature();
    ~PlotImageFeature() override;

    // The rectangle in plot units; the owner sets the feature on the channel
    // again afterwards, so that the channel reads the new bounding rectangle.
    void setImage(int x, int y, int width, int height, QPixmap* image);

    QRectF boundingRectangle() const override;
    void paint(QPainter& painter, QSizeF pixelSize) override;
    // The picture stays where it is when the channel's content is moved.
    void moveBy(const QPointF& offset) override { translate(offset); }
    void translate(const QPointF& offset);

    const QPixmap* image() const { return m_image; }

private:
    QPixmap* m_image = nullptr;
    QRectF m_boundingRect;
    int m_x = 0;
    int m_y = 0;
    int m_width = 0;
    int m_height = 0;
};
