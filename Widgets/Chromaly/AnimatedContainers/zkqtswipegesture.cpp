/*
 * Recognizes a two-finger swipe from touch events. While exactly two points are reported, each
 * update stores them in the gesture and marks it started; the touch end then compares where each
 * finger began and where it last was, and finishes or cancels the gesture. The directions are
 * therefore settled only at the end. The gesture object carries the state between events, and the
 * recognizer adds only the shared distance threshold.
 */
#include "zkqtswipegesture.h"

// Travel a finger must exceed, in the units of the touch positions. Static, so setDelta() changes
// it for every recognizer at once.
double ZkQtSwipeRecognizer::DELTA = 80.0;

ZkQtSwipeGesture::ZkQtSwipeGesture(QObject* parent)
    : QGesture(parent)
    , m_horizontalDirection(QSwipeGesture::NoDirection)
    , m_verticalDirection(QSwipeGesture::NoDirection)
    , m_started(false)
{
}

ZkQtSwipeGesture::~ZkQtSwipeGesture() = default;

QSwipeGesture::SwipeDirection ZkQtSwipeGesture::horizontalDirection() const
{
    return m_horizontalDirection;
}

QSwipeGesture::SwipeDirection ZkQtSwipeGesture::verticalDirection() const
{
    return m_verticalDirection;
}

void ZkQtSwipeGesture::setHorizontalDirection(QSwipeGesture::SwipeDirection direction)
{
    m_horizontalDirection = direction;
}

void ZkQtSwipeGesture::setVerticalDirection(QSwipeGesture::SwipeDirection direction)
{
    m_verticalDirection = direction;
}

const QList<QTouchEvent::TouchPoint>& ZkQtSwipeGesture::touchPoints() const
{
    return m_touchPoints;
}

void ZkQtSwipeGesture::setTouchPoints(const QList<QTouchEvent::TouchPoint>& points)
{
    if (&points == &m_touchPoints)
        return;
    m_touchPoints = points;
}

bool ZkQtSwipeGesture::isStarted() const
{
    return m_started;
}

void ZkQtSwipeGesture::start()
{
    m_started = true;
}

void ZkQtSwipeGesture::stop()
{
    m_started = false;
}

// ---------------------------------------------------------------------------

ZkQtSwipeRecognizer::ZkQtSwipeRecognizer() = default;

// Nothing is taken from the source object, since DELTA is static and the gesture carries the rest.
ZkQtSwipeRecognizer::ZkQtSwipeRecognizer(const ZkQtSwipeRecognizer&)
    : QGestureRecognizer()
{
}

ZkQtSwipeRecognizer& ZkQtSwipeRecognizer::operator=(const ZkQtSwipeRecognizer&)
{
    return *this;
}

ZkQtSwipeRecognizer::~ZkQtSwipeRecognizer() = default;

QGesture* ZkQtSwipeRecognizer::create(QObject* target)
{
    return new ZkQtSwipeGesture(target);
}

double ZkQtSwipeRecognizer::delta()
{
    return DELTA;
}

void ZkQtSwipeRecognizer::setDelta(double delta)
{
    DELTA = delta;
}

namespace zkqt_swipe {

// Both fingers must pass the limit the same way, and exactly the limit is not enough. At 80,
// travels of 100 and 95 give the positive direction, while 100 and 60, or 100 and -100, give none.
QSwipeGesture::SwipeDirection direction(double d1, double d2, QSwipeGesture::SwipeDirection positive,
                                        QSwipeGesture::SwipeDirection negative)
{
    const double limit = ZkQtSwipeRecognizer::DELTA;
    if (d1 > limit && d2 > limit)
        return positive;
    if (d1 < -limit && d2 < -limit)
        return negative;
    return QSwipeGesture::NoDirection;
}

} // namespace zkqt_swipe

QGestureRecognizer::Result ZkQtSwipeRecognizer::recognize(QGesture* state, QObject*, QEvent* event)
{
    // The cast relies on create(), which makes each state object a ZkQtSwipeGesture.
    auto* gesture = static_cast<ZkQtSwipeGesture*>(state);
    QGestureRecognizer::Result result = QGestureRecognizer::Ignore;

    switch (event->type()) {
    case QEvent::TouchUpdate: {
        event->accept();
        const auto* touch = static_cast<const QTouchEvent*>(event);
        if (touch->touchPoints().size() == 2) {
            gesture->setTouchPoints(touch->touchPoints());
            gesture->start();
            result = QGestureRecognizer::MayBeGesture;
        } else {
            // A third finger, or a single one, cancels; a later update with two points marks the
            // gesture started again.
            gesture->stop();
            result = QGestureRecognizer::CancelGesture;
        }
        break;
    }
    case QEvent::TouchCancel:
        event->accept();
        gesture->stop();
        result = QGestureRecognizer::CancelGesture;
        break;
    case QEvent::TouchEnd: {
        event->accept();
        // Without a started two-finger phase the result stays Ignore.
        if (!gesture->isStarted())
            break;
        // These are the points of the last two-finger update, not those of the end event.
        const QList<QTouchEvent::TouchPoint>& points = gesture->touchPoints();
        if (points.size() == 2) {
            const QPointF m0 = points.at(0).pos() - points.at(0).startPos();
            const QPointF m1 = points.at(1).pos() - points.at(1).startPos();
            gesture->setHorizontalDirection(
                zkqt_swipe::direction(m0.x(), m1.x(), QSwipeGesture::Right, QSwipeGesture::Left));
            // The y axis grows downward, hence Down for positive travel. The axes are judged
            // apart, so a diagonal swipe can set both directions.
            gesture->setVerticalDirection(
                zkqt_swipe::direction(m0.y(), m1.y(), QSwipeGesture::Down, QSwipeGesture::Up));
        } else {
            gesture->setHorizontalDirection(QSwipeGesture::NoDirection);
            gesture->setVerticalDirection(QSwipeGesture::NoDirection);
        }
        const bool found = gesture->horizontalDirection() != QSwipeGesture::NoDirection
            || gesture->verticalDirection() != QSwipeGesture::NoDirection;
        result = found ? QGestureRecognizer::FinishGesture : QGestureRecognizer::CancelGesture;
        gesture->stop();
        break;
    }
    default:
        break;
    }
    return result;
}
