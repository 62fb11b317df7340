/*
 * Provides a slider whose integer position n stands for the value base / n, and a helper that
 * reports when the user has finished with a slider. Raising the position lowers the value, so keys
 * and wheel are turned round to make up and right raise it. Painting spaces the positions by
 * value, and mouse input goes back from pixel to value to nearest position. The handle rectangle
 * stored while painting is what the mouse handlers test against. The helper filters the slider's
 * events and gathers a run of changes into one signal.
 */
#include "Dialogs/KH168x/FractionalSlider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Pixels left free at each end of the track.
constexpr int kTrackMargin = 6;

}  // namespace

// Position 0 would divide by zero, so the range starts at 1 and at least one step is kept. The
// slot is connected last, so that moving the initial position from 0 to 1 is not announced as a
// change of value.
FractionalSlider::FractionalSlider(double base, int steps, Qt::Orientation orientation, QWidget* parent)
    : QSlider(parent), m_baseValue(base), m_steps(std::max(steps, 1))
{
    setTickPosition(QSlider::TicksAbove);
    setOrientation(orientation);
    setMinimum(1);
    setMaximum(m_steps);
    updateRange();
    setSingleStep(1);
    setMouseTracking(true);
    connect(this, &QSlider::valueChanged, this, &FractionalSlider::onSliderValueChanged);
}

// Must follow every change of base or steps, since the conversions rely on both results. Base 100
// with 4 steps gives a minimum of 25 and a range of 75.
void FractionalSlider::updateRange()
{
    m_minimumValue = m_baseValue / m_steps;
    m_valueRange = m_baseValue - m_minimumValue;
}

double FractionalSlider::fractionalValue() const
{
    return m_baseValue / std::max(value(), 1);
}

// Ignores counts below 1. A position above the new maximum is pulled down to it, which changes the
// value too: position 8 with steps cut to 4 goes from base / 8 to base / 4.
void FractionalSlider::setSteps(int steps)
{
    if (steps < 1)
        return;
    m_steps = steps;
    setMaximum(steps);
    updateRange();
    update();
}

// Keeps the position, so the value scales with the base but valueChanged, and with it
// fractionalValueChanged, is not emitted.
void FractionalSlider::setBaseValue(double base)
{
    m_baseValue = base;
    updateRange();
    update();
}

// Returns the nearest position in terms of base / value, not the nearest value: with base 100 and
// 10 steps, 30 gives 3.33 and so position 3. Values outside the range are clamped first, and a
// base of 0 ends at the last position instead of dividing by zero.
int FractionalSlider::positionForValue(double value) const
{
    const double clamped = std::min(std::max(value, m_minimumValue), m_baseValue);
    if (clamped <= 0.0)
        return m_steps;
    return int(m_baseValue / clamped + 0.5);
}

int FractionalSlider::trackLength() const
{
    return orientation() == Qt::Horizontal ? width() : height();
}

double FractionalSlider::valueAt(const QPointF& point) const
{
    const int usable = trackLength() - 2 * kTrackMargin;
    if (usable <= 0)
        return m_baseValue;
    const double t = (point.x() - kTrackMargin) / usable;
    return m_baseValue - (1.0 - t) * m_valueRange;
}

// Maps linearly by value, so the positions are unevenly spaced. On a track of 212 pixels with base
// 100 and 4 steps, the values 25, 33.3, 50 and 100 stand at 6, 28, 73 and 206.
int FractionalSlider::pixelPosition(double value) const
{
    // A single step has no range: everything stands at the left end.
    if (m_valueRange <= 0.0)
        return kTrackMargin;
    const int usable = trackLength() - 2 * kTrackMargin;
    return int(kTrackMargin + usable * (value - m_minimumValue) / m_valueRange + 0.5);
}

void FractionalSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_SliderGroove;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);

    painter.setPen(palette().color(QPalette::Dark));
    m_drawnTicks.clear();
    // Counting down goes from the smallest value to the largest. High positions crowd together at
    // the low end, so a tick less than 2 pixels from the last one drawn is left out.
    for (int n = m_steps; n >= 1; --n) {
        const int p = pixelPosition(m_baseValue / n);
        if (!m_drawnTicks.isEmpty() && std::abs(p - m_drawnTicks.last()) < 2)
            continue;
        if (orientation() == Qt::Horizontal)
            painter.drawLine(p, 0, p, 5);
        else
            painter.drawLine(width() / 2 + 2, p, width() / 2 - 2, p);
        m_drawnTicks.append(p);
    }

    const int c = pixelPosition(fractionalValue());
    initStyleOption(&option);
    QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    handle.moveCenter(QPoint(c, handle.center().y()));
    // Kept for the mouse handlers, which therefore test against the handle as last painted.
    m_handleRect = handle;
    // Drawn as if at the minimum inside a rectangle shifted to c.
    option.rect.moveLeft(c - int(handle.width() * 0.5));
    option.sliderPosition = minimum();
    option.sliderValue = minimum();
    option.subControls = QStyle::SC_SliderHandle;
    option.activeSubControls = QStyle::SC_None;
    if (m_handleRect.contains(mapFromGlobal(QCursor::pos())) || m_dragging)
        option.activeSubControls = QStyle::SC_SliderHandle;
    if (m_dragging)
        option.state |= QStyle::State_Sunken;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
}

void FractionalSlider::mousePressEvent(QMouseEvent* event)
{
    // Another button is already down, so this press does not start a new action.
    if (event->buttons() != event->button()) {
        event->ignore();
        return;
    }
    event->accept();
    m_buttonHeld = true;
    const QPointF point = event->localPos();
    if (style()->styleHint(QStyle::SH_Slider_AbsoluteSetButtons) & event->button()) {
        // Jumps to the point; SliderMove then makes the new slider position the value, also when
        // tracking is off.
        setSliderPosition(positionForValue(valueAt(point)));
        triggerAction(QAbstractSlider::SliderMove);
        setRepeatAction(QAbstractSlider::SliderNoAction);
        update();
    } else if (style()->styleHint(QStyle::SH_Slider_PageSetButtons) & event->button()) {
        if (!m_handleRect.contains(point.toPoint())) {
            // Stored before stepping, because triggerAction() changes the value and
            // onSliderValueChanged() then reads it as the target.
            m_pressValue = valueAt(point);
            const double current = fractionalValue();
            // Adding steps raises the position and so lowers the value.
            if (current > m_pressValue) {
                triggerAction(QAbstractSlider::SliderPageStepAdd);
                setRepeatAction(QAbstractSlider::SliderPageStepAdd, 500, 50);
            } else if (current < m_pressValue) {
                triggerAction(QAbstractSlider::SliderPageStepSub);
                setRepeatAction(QAbstractSlider::SliderPageStepSub, 500, 50);
            }
        }
    } else {
        event->ignore();
        return;
    }
    // Dragging begins only from a press on the handle. Any repeat is stopped so that it does not
    // work against the mouse.
    if (m_handleRect.contains(point.toPoint())) {
        setRepeatAction(QAbstractSlider::SliderNoAction);
        setSliderDown(true);
        m_dragging = true;
    }
}

void FractionalSlider::mouseMoveEvent(QMouseEvent* event)
{
    const bool over = m_handleRect.contains(event->pos());
    // Repaints only when the pointer enters or leaves the handle, not on every move.
    if (over != m_hovered) {
        m_hovered = over;
        update();
    }
    if (!m_dragging) {
        event->ignore();
        return;
    }
    event->accept();
    setSliderPosition(positionForValue(valueAt(event->localPos())));
}

void FractionalSlider::mouseReleaseEvent(QMouseEvent* event)
{
    m_buttonHeld = (event->buttons() & Qt::LeftButton) != 0;
    // The action goes on until the last button is up.
    if (event->buttons() != Qt::NoButton) {
        event->ignore();
        return;
    }
    event->accept();
    m_dragging = false;
    setRepeatAction(QAbstractSlider::SliderNoAction);
    setSliderDown(false);
}

// Announces every change as a value and, while a press outside the handle is paging, stops at the
// pressed point.
void FractionalSlider::onSliderValueChanged(int sliderValue)
{
    emit fractionalValueChanged(m_baseValue / std::max(sliderValue, 1));
    if (!m_buttonHeld || m_dragging)
        return;
    // Page stepping ends exactly on the pressed value.
    const int target = positionForValue(m_pressValue);
    // With a page step of 10 and target 25, a step from 1 to 11 lies between 5 and 45 and goes
    // straight on to 25. setValue() enters this slot once more, so both values are announced; at
    // the target it changes nothing further.
    if (sliderValue > target - 2 * pageStep() && sliderValue < target + 2 * pageStep()) {
        setRepeatAction(QAbstractSlider::SliderNoAction);
        setValue(target);
    }
}

// Left and down add a step, which raises the position and lowers the value. Other keys keep
// QSlider's behaviour, so Home goes to position 1, the full base value.
void FractionalSlider::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    default:
        QSlider::keyPressEvent(event);
    }
}

void FractionalSlider::wheelEvent(QWheelEvent* event)
{
    // Turning the wheel up lowers the position, which raises the value.
    QWheelEvent turned(event->position(), event->globalPosition(), event->pixelDelta(),
                       QPoint(0, -event->angleDelta().y()), event->buttons(), event->modifiers(), event->phase(),
                       event->inverted());
    QSlider::wheelEvent(&turned);
    // The base class handled a copy, so its verdict must be carried back for the original event to
    // propagate correctly.
    event->setAccepted(turned.isAccepted());
}

// Mouse edits end with the button release. Wheel and arrow keys have no such end, so a second
// without further input counts as one. A null slider is accepted and simply never reports.
SliderWrapper::SliderWrapper(QAbstractSlider* slider, QObject* parent) : QObject(parent), m_slider(slider)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &SliderWrapper::onTimeout);
    if (m_slider) {
        connect(m_slider, &QAbstractSlider::valueChanged, this, [this]() { m_changed = true; });
        m_slider->installEventFilter(this);
    }
}

// Only watches: it returns false throughout, so the slider still gets its events.
bool SliderWrapper::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_slider)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Set on the press itself, so a click is reported at release even if the value stays the
        // same.
        m_changed = true;
        break;
    case QEvent::Wheel:
        m_changed = true;
        // Starting a running timer begins the second anew, so a series of wheel turns gives one
        // signal.
        m_timer.start();
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down) {
            m_changed = true;
            m_timer.start();
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (m_changed) {
            // Clearing the flag keeps a timer that is still running from reporting the same edit
            // again. The signal goes out before the slider itself handles the release.
            m_changed = false;
            emit editingFinished();
        }
        break;
    default:
        break;
    }
    return false;
}

// Does nothing if a mouse release has already reported the change.
void SliderWrapper::onTimeout()
{
    if (!m_changed)
        return;
    m_changed = false;
    emit editingFinished();
}
