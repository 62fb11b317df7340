#include "xjqtplotslider.h"
#include "xjqtplotslider_p.h"

#include <algorithm>

XJQtPlotSliderPrivate::XJQtPlotSliderPrivate(XJQtPlotSlider* q)
    : q_ptr(q)
{
}

XJQtPlotSliderPrivate::~XJQtPlotSliderPrivate() = default;

XJQtPlotSlider::XJQtPlotSlider(QWidget* parent)
    : QWidget(nullptr)
    , d_ptr(new XJQtPlotSliderPrivate(this))
{
    Q_D(XJQtPlotSlider);
    d->rightPos = width();
    d->leftHandle = QRect(0, 0, 8, height());
    d->rightHandle = QRect(0, 0, 8, height());
    setMouseTracking(true);
    // The parent comes last so that a plot adopting the slider sees the finished object.
    setParent(parent);
}

XJQtPlotSlider::~XJQtPlotSlider()
{
    delete d_ptr;
}

XJQtPlot::CoordinateSystem XJQtPlotSlider::masterCosy() const { return d_func()->masterCosy; }
void XJQtPlotSlider::setMasterCosy(XJQtPlot::CoordinateSystem cosy)
{
    Q_D(XJQtPlotSlider);
    if (d->masterCosy == cosy)
        return;
    d->masterCosy = cosy;
    emit masterCosyChanged(cosy);
}

XJQtPlot::CoordinateSystem XJQtPlotSlider::slaveCosy() const { return d_func()->slaveCosy; }
void XJQtPlotSlider::setSlaveCosy(XJQtPlot::CoordinateSystem cosy)
{
    Q_D(XJQtPlotSlider);
    if (d->slaveCosy == cosy)
        return;
    d->slaveCosy = cosy;
    emit slaveCosyChanged(cosy);
}

bool XJQtPlotSlider::updateWhileDragging() const { return d_func()->updateWhileDragging; }
void XJQtPlotSlider::setUpdateWhileDragging(bool update) { d_func()->updateWhileDragging = update; }

QColor XJQtPlotSlider::slaveHandleColor() const { return d_func()->slaveHandleColor; }
void XJQtPlotSlider::setSlaveHandleColor(const QColor& color)
{
    Q_D(XJQtPlotSlider);
    d->slaveHandleColor = color;
    d->slaveHandleHighlightColor = color;
    d->slaveHandleHighlightColor.setAlpha(std::min(color.alpha() + 50, 255));
    update();
}

Qt::PenStyle XJQtPlotSlider::slaveHandlePen() const { return d_func()->slaveHandlePen.style(); }
void XJQtPlotSlider::setSlaveHandlePen(Qt::PenStyle style)
{
    d_func()->slaveHandlePen.setStyle(style);
    update();
}

bool XJQtPlotSlider::leftDragging() const { return d_func()->leftDragging; }
bool XJQtPlotSlider::rightDragging() const { return d_func()->rightDragging; }

void XJQtPlotSlider::onMasterCanvasChanged(const QRectF& canvas, XJQtPlot::CoordinateSystem cosy)
{
    Q_D(XJQtPlotSlider);
    if (cosy != d->masterCosy)
        return;
    if (canvas.x() == d->masterCanvas.x() && canvas.width() == d->masterCanvas.width())
        return;
    d->masterCanvas = canvas;
}

void XJQtPlotSlider::onSlaveCanvasChanged(const QRectF& canvas, XJQtPlot::CoordinateSystem cosy)
{
    Q_D(XJQtPlotSlider);
    if (cosy != d->slaveCosy)
        return;
    d->selection = canvas;
    update();
}
