/*
 * Maps a window of data values onto two handles across the widget's width and back. Canvas changes
 * from outside enter through onMasterCanvasChanged, which sets the scale, and
 * onSlaveCanvasChanged, which sets the window; mouse drags move the handles and derive the window
 * from them. Both directions meet in applySelection: an outside change places the handles
 * silently, a drag recomputes the selection and may emit selectionChanged. The pixel positions and
 * the selection are two views of one state, so code that moves one has to bring the other along.
 * Mapping divides by the widget width and the master width, so canMap() has to hold first.
 */
#include "xjqtplotslider.h"
#include "xjqtplotslider_p.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace {

// Far beyond any widget, yet safe to shift and compare as int.
constexpr double kPixelLimit = 1e9;

// Drops the fraction towards zero, so 2.9 gives 2 and -2.9 gives -2. The clamp comes before the
// cast because converting a double outside int's range is undefined; NaN passes through a clamp
// and is turned into 0 on its own.
int truncatedPixel(double x)
{
    if (std::isnan(x))
        return 0;
    return int(std::clamp(x, -kPixelLimit, kPixelLimit));
}

} // namespace

XJQtPlotSliderPrivate::XJQtPlotSliderPrivate(XJQtPlotSlider* q)
    : q_ptr(q)
{
}

XJQtPlotSliderPrivate::~XJQtPlotSliderPrivate() = default;

// A negative master width is accepted, since only a width of zero would break the division.
bool XJQtPlotSliderPrivate::canMap() const
{
    Q_Q(const XJQtPlotSlider);
    return q->width() > 0 && masterCanvas.width() != 0 && std::isfinite(masterCanvas.width())
        && std::isfinite(masterCanvas.left());
}

// Linear from the left edge: with a master range of 10 to 110 and a widget 400 pixels wide, pixel
// 100 gives 10 + 100 * 100 / 400 = 35. The canvas width is a double, so nothing is lost to integer
// division. Requires canMap().
double XJQtPlotSliderPrivate::valueAt(int pixel) const
{
    Q_Q(const XJQtPlotSlider);
    return masterCanvas.left() + masterCanvas.width() * pixel / q->width();
}

// The inverse of valueAt, cut to a whole pixel: in the same range 35 gives 400 * 25 / 100 = 100.
int XJQtPlotSliderPrivate::pixelOf(double value) const
{
    Q_Q(const XJQtPlotSlider);
    return truncatedPixel(q->width() * (value - masterCanvas.left()) / masterCanvas.width());
}

QRectF XJQtPlotSliderPrivate::selectionFromHandles() const
{
    const double left = valueAt(leftPos);
    // Only a resize reads the right edge from its handle. When the whole window moves, the old
    // width is added to the new left edge, so pixel rounding cannot change the width step by step.
    const double right = resizing ? valueAt(rightPos) : left + selection.width();
    QRectF result = selection;
    result.setHeight(0);
    result.setLeft(left);
    result.setRight(right);
    return result;
}

// Keeps the left handle at or right of 0 and one pixel clear of the right one. With handles 8 wide
// and rightPos 100, x = 90 is stopped at 100 - 8 - 8 - 1 = 83.
void XJQtPlotSliderPrivate::moveLeftHandle(int x)
{
    int placed;
    if (leftHandle.width() + x >= rightPos - rightHandle.width())
        placed = std::max(rightPos - rightHandle.width() - leftHandle.width() - 1, 0);
    else
        placed = std::max(x, 0);
    if (placed != leftPos) {
        leftPos = placed;
        leftHandle.moveLeft(placed);
    }
    // The selection is touched only when the handle was stopped short of x; otherwise it keeps its
    // exact value instead of one rounded to a pixel.
    if (placed != x) {
        const double v = valueAt(leftPos);
        if (selection.left() != v)
            selection.setLeft(v);
    }
}

// Mirror of moveLeftHandle: with leftPos 83 the right handle goes no lower than 83 + 1 + 8 + 8 =
// 100, and no higher than the widget's width. rightPos is the handle's right edge, not its left.
void XJQtPlotSliderPrivate::moveRightHandle(int x)
{
    Q_Q(XJQtPlotSlider);
    const int w = q->width();
    int placed;
    if (x - rightHandle.width() <= leftHandle.width() + leftPos)
        placed = std::min(leftPos + 1 + leftHandle.width() + rightHandle.width(), w);
    else
        placed = std::min(x, w);
    if (placed != rightPos) {
        rightPos = placed;
        rightHandle.moveRight(placed);
    }
    if (placed != x) {
        const double v = valueAt(rightPos);
        if (selection.right() != v)
            selection.setRight(v);
    }
}

// With fromOutside false, rect is ignored and the selection is read from the handles, which the
// caller has already moved. With fromOutside true no signal is sent, so a plot that answers
// selectionChanged with a canvas change does not start a loop.
void XJQtPlotSliderPrivate::applySelection(const QRectF& rect, bool fromOutside)
{
    Q_Q(XJQtPlotSlider);
    if (!fromOutside) {
        selection = selectionFromHandles();
        if (updateWhileDragging)
            emit q->selectionChanged(selection, slaveCosy, true);
        q->update();
        return;
    }
    selection = rect;
    // Kept until the master canvas has a width; the handles are placed then.
    if (!canMap()) {
        q->update();
        return;
    }
    const QRect oldLeft = leftHandle;
    const QRect oldRight = rightHandle;
    const int w = q->width();
    const double mW = masterCanvas.width();
    // Both pixels are worked out before a handle moves, because placeHandles passes the selection
    // itself as rect and the moves may alter it.
    int l = pixelOf(rect.left());
    // Measured from the master's right edge. A window past that edge is pushed back by the excess:
    // master 0 to 100, width 400 and rect 90 to 120 give l = 360 and r = 480, so l becomes 280 and
    // the right handle stops at 400.
    const int r = truncatedPixel(w * (1 - (masterCanvas.right() - rect.right()) / mW));
    if (r > w)
        l -= r - w;
    // A window that moves right makes room with its right handle first; otherwise the left
    // handle would stop at the old right one and take a wrong value into the selection.
    if (r > rightPos) {
        moveRightHandle(r);
        moveLeftHandle(l);
    } else {
        moveLeftHandle(l);
        moveRightHandle(r);
    }
    // A window that moves by less than a pixel changes nothing; otherwise
    // only the columns between the old and new handles change (shades,
    // handles, the window's highlight).
    if (leftHandle == oldLeft && rightHandle == oldRight)
        return;
    const int from = std::min(oldLeft.left(), leftHandle.left());
    const int to = std::max(oldRight.right(), rightHandle.right());
    // The range is inclusive and gets one spare column on either side; drawRect strokes one pixel
    // beyond a rectangle's right().
    q->update(QRect(from - 1, 0, to - from + 3, q->height()));
}

void XJQtPlotSliderPrivate::placeHandles()
{
    // Puts the handles back where the stored selection belongs, after the width or the master
    // range has changed.
    applySelection(selection, true);
}

XJQtPlotSlider::XJQtPlotSlider(QWidget* parent)
    : QWidget(nullptr)
    , d_ptr(new XJQtPlotSliderPrivate(this))
{
    Q_D(XJQtPlotSlider);
    // Provisional geometry: the handles get their real places once there is a master range to map
    // against.
    d->rightPos = width();
    d->leftHandle = QRect(0, 0, 8, height());
    d->rightHandle = QRect(0, 0, 8, height());
    // Without tracking, moves arrive only while a button is down, and the hover cursors and
    // highlights would not follow the mouse.
    setMouseTracking(true);
    // The parent comes last so that a plot adopting the slider sees the finished object.
    setParent(parent);
}

XJQtPlotSlider::~XJQtPlotSlider()
{
    delete d_ptr;
}

XJQtPlot::CoordinateSystem XJQtPlotSlider::masterCosy() const
{
    return d_func()->masterCosy;
}
void XJQtPlotSlider::setMasterCosy(XJQtPlot::CoordinateSystem cosy)
{
    Q_D(XJQtPlotSlider);
    if (d->masterCosy == cosy)
        return;
    // The stored master canvas stays until the next onMasterCanvasChanged for the new system.
    d->masterCosy = cosy;
    emit masterCosyChanged(cosy);
}

XJQtPlot::CoordinateSystem XJQtPlotSlider::slaveCosy() const
{
    return d_func()->slaveCosy;
}
void XJQtPlotSlider::setSlaveCosy(XJQtPlot::CoordinateSystem cosy)
{
    Q_D(XJQtPlotSlider);
    if (d->slaveCosy == cosy)
        return;
    d->slaveCosy = cosy;
    emit slaveCosyChanged(cosy);
}

bool XJQtPlotSlider::updateWhileDragging() const
{
    return d_func()->updateWhileDragging;
}
void XJQtPlotSlider::setUpdateWhileDragging(bool update)
{
    d_func()->updateWhileDragging = update;
}

QColor XJQtPlotSlider::slaveHandleColor() const
{
    return d_func()->slaveHandleColor;
}
void XJQtPlotSlider::setSlaveHandleColor(const QColor& color)
{
    Q_D(XJQtPlotSlider);
    d->slaveHandleColor = color;
    d->slaveHandleHighlightColor = color;
    // The highlight is the same colour, 50 steps less transparent: alpha 100 gives 150, and 230 is
    // capped at 255.
    d->slaveHandleHighlightColor.setAlpha(std::min(color.alpha() + 50, 255));
    update();
}

Qt::PenStyle XJQtPlotSlider::slaveHandlePen() const
{
    return d_func()->slaveHandlePen.style();
}
void XJQtPlotSlider::setSlaveHandlePen(Qt::PenStyle style)
{
    // Changes the style alone; the pen's width and colour stay.
    d_func()->slaveHandlePen.setStyle(style);
    update();
}

bool XJQtPlotSlider::leftDragging() const
{
    return d_func()->leftDragging;
}
bool XJQtPlotSlider::rightDragging() const
{
    return d_func()->rightDragging;
}

void XJQtPlotSlider::onMasterCanvasChanged(const QRectF& canvas, XJQtPlot::CoordinateSystem cosy)
{
    Q_D(XJQtPlotSlider);
    if (cosy != d->masterCosy)
        return;
    // Only the x range matters here, so a purely vertical change of the master is dropped.
    if (canvas.x() == d->masterCanvas.x() && canvas.width() == d->masterCanvas.width())
        return;
    const bool couldMap = d->canMap();
    d->masterCanvas = canvas;
    if (!couldMap) {
        // The handles were never placed against a master range.
        if (d->canMap())
            d->placeHandles();
        return;
    }
    if (d->updateWhileDragging && (d->leftDragging || d->rightDragging) && d->canMap()) {
        // During a live drag the handles stay under the mouse while the scale beneath them
        // changes, so the same pixels now stand for other values and are reported again.
        d->selection = d->selectionFromHandles();
        emit selectionChanged(d->selection, d->slaveCosy, true);
    }
}

void XJQtPlotSlider::onSlaveCanvasChanged(const QRectF& canvas, XJQtPlot::CoordinateSystem cosy)
{
    Q_D(XJQtPlotSlider);
    if (cosy != d->slaveCosy)
        return;
    d->applySelection(canvas, true);
}

void XJQtPlotSlider::mousePressEvent(QMouseEvent* event)
{
    Q_D(XJQtPlotSlider);
    event->accept();
    if (!d->canMap())
        return;
    const QPoint p = event->pos();
    // The rectangle includes the inner edge column of both handles. With the left handle at 80 to
    // 87, a press at 87 sets both flags and moves the whole window; 80 to 86 sets leftDragging
    // alone and resizes.
    const QRect middle(d->leftHandle.topRight(), d->rightHandle.bottomLeft());
    d->leftDragging = middle.contains(p) || d->leftHandle.contains(p);
    d->rightDragging = middle.contains(p) || d->rightHandle.contains(p);
    // Distance from the window's left edge to the grab point; used only when the whole window
    // moves.
    d->dragOffset = p.x() - d->leftHandle.left();
    update();
}

void XJQtPlotSlider::mouseMoveEvent(QMouseEvent* event)
{
    Q_D(XJQtPlotSlider);
    const QPoint p = event->pos();
    if (!d->leftDragging && !d->rightDragging) {
        if (p.x() > d->leftHandle.right() && p.x() < d->rightHandle.left())
            setCursor(Qt::SizeHorCursor);
        else if ((p.x() >= d->leftHandle.left() && p.x() <= d->leftHandle.right())
                 || (p.x() >= d->rightHandle.left() && p.x() <= d->rightHandle.right()))
            setCursor(Qt::SplitHCursor);
        else
            setCursor(QCursor());
        // paintEvent reads the cursor position for its highlights, so a hover move needs a repaint
        // too.
        update();
        return;
    }
    if (!d->canMap())
        return;
    const int w = width();
    const int x = std::clamp(p.x(), 0, w);
    if (d->rightDragging && !d->leftDragging) {
        d->moveRightHandle(x);
        d->resizing = true;
    } else if (d->leftDragging && !d->rightDragging) {
        d->moveLeftHandle(x);
        d->resizing = true;
    } else {
        const int span = d->rightPos - d->leftPos;
        // Both handles are set directly, since each of the move methods would stop one at the
        // other's old place. With width 400, handles at 80 and 240 and a grab at 100, moving to
        // 350 gives 330; 330 + 160 passes 400, so the window ends at 240 to 400.
        int newLeft = x - d->dragOffset;
        if (newLeft < 1)
            newLeft = 0;
        if (span + newLeft > w)
            newLeft = w - span;
        d->leftPos = newLeft;
        d->rightPos = newLeft + span;
        d->leftHandle.moveLeft(d->leftPos);
        d->rightHandle.moveRight(d->rightPos);
        const double left = d->valueAt(d->leftPos);
        if (d->selection.left() != left)
            d->selection.moveLeft(left);
        d->resizing = false;
    }
    // The handles are in place by now; this derives the selection from them and reports it if live
    // updates are on.
    d->applySelection(d->selection, false);
    update();
}

void XJQtPlotSlider::mouseReleaseEvent(QMouseEvent* event)
{
    Q_D(XJQtPlotSlider);
    event->accept();
    d->leftDragging = false;
    d->rightDragging = false;
    // With live updates off, this is where a drag is reported; the moves before it already kept
    // the selection current.
    if (!d->updateWhileDragging && d->canMap())
        emit selectionChanged(d->selection, d->slaveCosy, true);
    update();
}

void XJQtPlotSlider::leaveEvent(QEvent* event)
{
    Q_D(XJQtPlotSlider);
    d->leftDragging = false;
    d->rightDragging = false;
    update();
    QWidget::leaveEvent(event);
}

void XJQtPlotSlider::resizeEvent(QResizeEvent* event)
{
    Q_D(XJQtPlotSlider);
    QWidget::resizeEvent(event);
    // Heights are set first because placeHandles moves the handles sideways only. The selection is
    // in data units, so doubling the width from 400 to 800 takes a left edge at pixel 80 to 160.
    d->leftHandle.setHeight(height());
    d->rightHandle.setHeight(height());
    d->placeHandles();
}

void XJQtPlotSlider::paintEvent(QPaintEvent*)
{
    Q_D(XJQtPlotSlider);
    QPainter painter(this);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    const QColor shade(130, 130, 130, 100);
    // The shades reach into the outer column of each handle; the handles are drawn last and cover
    // that overlap.
    painter.fillRect(QRect(rect().topLeft(), d->leftHandle.bottomLeft()), shade);
    painter.fillRect(QRect(d->rightHandle.topRight(), rect().bottomRight()), shade);

    const bool dragging = d->leftDragging || d->rightDragging;
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    const QRect window = QRect(d->leftHandle.topRight(), d->rightHandle.bottomLeft()).adjusted(0, 1, 0, 0);
    // During a drag, hovering lights nothing: only the dragged parts are highlighted, wherever the
    // cursor is.
    const bool overWindow = window.contains(cursor) && !dragging;
    if (overWindow || (d->leftDragging && d->rightDragging))
        painter.fillRect(window, QColor(0, 100, 175, 20));

    const QPen previous = painter.pen();
    painter.setPen(d->slaveHandlePen);
    auto handleColour = [&](const QRect& handle, bool draggedNow) {
        const bool lit = draggedNow || overWindow || (handle.contains(cursor) && !dragging);
        return lit ? d->slaveHandleHighlightColor : d->slaveHandleColor;
    };
    painter.setBrush(QBrush(handleColour(d->leftHandle, d->leftDragging), Qt::SolidPattern));
    painter.drawRect(d->leftHandle);
    painter.setBrush(QBrush(handleColour(d->rightHandle, d->rightDragging), Qt::SolidPattern));
    painter.drawRect(d->rightHandle);
    painter.setPen(previous);
}
