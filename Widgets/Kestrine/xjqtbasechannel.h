// Base of every data channel that a plot lays over its canvas.
#pragma once

#include "kestrine_global.h"
#include "xjqtplot.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QTransform>
#include <QVector>
#include <QWidget>

// Holds a channel's style, canvas and axis settings in a private object and leaves extent,
// painting and clearing to subclasses. A data point reaches the screen through the private
// transform. On a logarithmic axis that transform works on decimal logarithms, so 1000 enters it
// as 3, and a value <= 0 becomes NaN and leaves a gap.
class XJQtBaseChannelPrivate;
class QPainter;

class KESTRINE_EXPORT XJQtBaseChannel : public QWidget
{
    Q_OBJECT

    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QRectF boundingRect READ boundingRect)
    Q_PROPERTY(QRectF canvas READ canvas WRITE setCanvas NOTIFY canvasChanged DESIGNABLE false)
    Q_PROPERTY(XJQtPlot::CoordinateSystem cosyX READ cosyX WRITE setCosyX NOTIFY cosyXChanged)
    Q_PROPERTY(XJQtPlot::CoordinateSystem cosyY READ cosyY WRITE setCosyY NOTIFY cosyYChanged)
    Q_PROPERTY(Qt::PenStyle lineStyle READ lineStyle WRITE setLineStyle)
    Q_PROPERTY(PointStyle pointStyle READ pointStyle WRITE setPointStyle)
    Q_PROPERTY(int lineWidth READ lineWidth WRITE setLineWidth)
    Q_PROPERTY(int pointSize READ pointSize WRITE setPointSize)
    Q_PROPERTY(QColor pointColor READ pointColor WRITE setPointColor)
    Q_PROPERTY(QColor lineColor READ lineColor WRITE setLineColor)
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor)
    Q_PROPERTY(Qt::BrushStyle fillStyle READ fillStyle WRITE setFillStyle)
    Q_PROPERTY(bool antialiasing READ antialiasing WRITE setAntialiasing NOTIFY antialiasingChanged)
    Q_PROPERTY(bool useForScaling READ useForScaling WRITE setUseForScaling)
    Q_PROPERTY(bool showInLegend READ showInLegend WRITE setShowInLegend)

public:
    enum PointStyle {
        PointStyle_None = 0,
        PointStyle_Rectangle = 1,
        PointStyle_Circle = 2,
        PointStyle_Cross = 3,
        PointStyle_X = 4
    };
    Q_ENUM(PointStyle)

    explicit XJQtBaseChannel(QWidget* parent = nullptr);
    ~XJQtBaseChannel() override;

    QString name() const;
    void setName(const QString& name);
    virtual QRectF boundingRect() const = 0;
    QRectF canvas() const;
    // The stored canvas starts as a null rectangle, and the buffered channel paints nothing while
    // its width is not above zero.
    void setCanvas(const QRectF& canvas);
    XJQtPlot::CoordinateSystem cosy(XJQtPlot::PlotAxis axis) const;
    XJQtPlot::CoordinateSystem cosyX() const;
    void setCosyX(XJQtPlot::CoordinateSystem cosy);
    XJQtPlot::CoordinateSystem cosyY() const;
    void setCosyY(XJQtPlot::CoordinateSystem cosy);
    Qt::PenStyle lineStyle() const;
    void setLineStyle(Qt::PenStyle style);
    PointStyle pointStyle() const;
    void setPointStyle(PointStyle style);
    int lineWidth() const;
    // The buffered channel draws its line only from width 1 up, so 0 hides the line instead of
    // giving QPen's one-pixel hairline.
    void setLineWidth(int width);
    int pointSize() const;
    void setPointSize(int size);
    QColor pointColor() const;
    void setPointColor(QColor color);
    QColor lineColor() const;
    void setLineColor(const QColor& color);
    QColor fillColor() const;
    void setFillColor(const QColor& color);
    Qt::BrushStyle fillStyle() const;
    void setFillStyle(Qt::BrushStyle style);
    bool antialiasing() const;
    void setAntialiasing(bool antialiasing);
    bool useForScaling() const;
    void setUseForScaling(bool use);
    bool showInLegend() const;
    void setShowInLegend(bool show);
    bool isSelectedForDisplay() const;

    void setVisible(bool visible) override;

    // The result is in whole pixels, so mapping it back with mapToData need not return the same
    // data point.
    QPoint mapToPixel(const QPointF& data);
    QPointF mapToData(const QPoint& pixel);

    // Receivers of the plot's canvas and axis notifications.
    void onCanvasChanged(const QRectF& canvas, XJQtPlot::CoordinateSystem cosy);
    void onAxisInverted(XJQtPlot::PlotAxis axis, XJQtPlot::CoordinateSystem cosy, bool inverted);
    void onAxisLogarithmic(XJQtPlot::PlotAxis axis, XJQtPlot::CoordinateSystem cosy, bool logarithmic);
    bool isLogarithmic(XJQtPlot::PlotAxis axis) const;

    // The buffered channel saves the painter's state on entry and restores it at the end, so pen
    // and clip changes do not leak to the caller.
    virtual void paint(QPainter& painter) = 0;
    virtual void clear() = 0;

Q_SIGNALS:
    // The buffered channel mostly emits this before it updates its bounding rectangle, so a
    // receiver that calls boundingRect() here may still get the old one.
    void dataChanged(XJQtPlot::CoordinateSystem cosyX, XJQtPlot::CoordinateSystem cosyY) const;
    void canvasChanged(const QRectF& canvas);
    void boundingRectChanged(const QRectF& boundingRect);
    void antialiasingChanged(bool antialiasing);
    void cosyXChanged(XJQtPlot::CoordinateSystem cosy);
    void cosyYChanged(XJQtPlot::CoordinateSystem cosy);
    void visibilityChanged(bool visible);
    void showInLegendChanged(bool showInLegend);

protected:
    // Takes no parent: the buffered channel calls setParent() afterwards and then
    // setVisible(true), in that order because setParent() hides a widget.
    explicit XJQtBaseChannel(XJQtBaseChannelPrivate& dd);

    void drawPoints(QPainter& painter, const QVector<QPointF>& points);
    // The buffered channel reads only scale and offset from the transform, so a shear or rotation
    // would be lost. It also snaps the X offset: with canvas left 0.03, width 10 and 500 pixels, a
    // pixel spans 0.02 and the offset becomes -1 instead of -1.5.
    virtual void updateTransform();

    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // Subclasses reach their own private type by an unchecked cast of this pointer, so the object
    // passed to the protected constructor must be of that type.
    XJQtBaseChannelPrivate* d_ptr;
    Q_DECLARE_PRIVATE(XJQtBaseChannel)

private:
    // The plot hands overlay mouse events to the channels' handlers (topmost first).
    friend class XJQtPlotPrivate;
    void onGeometryChanged();
    Q_DISABLE_COPY(XJQtBaseChannel)
};
