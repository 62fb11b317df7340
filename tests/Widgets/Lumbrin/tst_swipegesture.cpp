// The swipe classes come from libLumbrin's exported copy of the animated containers.
#include "zkqtswipegesture.h"

#include <QTouchDevice>

#include <gtest/gtest.h>

namespace {

// The two positions are set separately; now minus start is the finger's travel, which the tests
// vary.
QTouchEvent::TouchPoint point(int id, QPointF start, QPointF now)
{
    QTouchEvent::TouchPoint p(id);
    p.setStartPos(start);
    p.setPos(now);
    return p;
}

// QTouchEvent keeps only the pointer, so a static device outlives the events built here.
QTouchDevice* device()
{
    static QTouchDevice d;
    return &d;
}

// Sends one touch event straight to the recognizer, without a widget or Qt's gesture manager. The
// gesture carries the started state between calls, so a test passes the same one through a whole
// touch.
QGestureRecognizer::Result feed(ZkQtSwipeRecognizer& r, ZkQtSwipeGesture& g, QEvent::Type type,
                                const QList<QTouchEvent::TouchPoint>& points, bool* accepted = nullptr)
{
    QTouchEvent e(type, device(), Qt::NoModifier, Qt::TouchPointMoved, points);
    // A new QEvent starts out accepted; ignoring it first means a true flag afterwards was set by
    // the recognizer.
    e.ignore();
    const QGestureRecognizer::Result result = r.recognize(&g, nullptr, &e);
    if (accepted)
        *accepted = e.isAccepted();
    return result;
}

} // namespace

// The threshold of 80 must be exceeded: two fingers at 80 cancel, and so do 100 and 60, while 90
// and 120 finish. Each axis is judged by itself, so (-100, -100) gives both Left and Up.
TEST(ZkQtSwipeRecognizer, TwoFingerSwipes)
{
    struct Case
    {
        QPointF move1;
        QPointF move2;
        QSwipeGesture::SwipeDirection horizontal;
        QSwipeGesture::SwipeDirection vertical;
        QGestureRecognizer::Result result;
    };
    const Case cases[] = {
        {{100, 10}, {100, 10}, QSwipeGesture::Right, QSwipeGesture::NoDirection, QGestureRecognizer::FinishGesture},
        {{100, 0}, {60, 0}, QSwipeGesture::NoDirection, QSwipeGesture::NoDirection, QGestureRecognizer::CancelGesture},
        {{-100, -100}, {-100, -100}, QSwipeGesture::Left, QSwipeGesture::Up, QGestureRecognizer::FinishGesture},
        {{0, 90}, {5, 120}, QSwipeGesture::NoDirection, QSwipeGesture::Down, QGestureRecognizer::FinishGesture},
        {{80, 0}, {80, 0}, QSwipeGesture::NoDirection, QSwipeGesture::NoDirection, QGestureRecognizer::CancelGesture},
    };
    ZkQtSwipeRecognizer recognizer;
    for (const Case& c : cases) {
        // create() hands over ownership, and a new gesture per case keeps directions from leaking
        // into the next.
        std::unique_ptr<QGesture> made(recognizer.create(nullptr));
        auto* g = qobject_cast<ZkQtSwipeGesture*>(made.get());
        ASSERT_NE(g, nullptr);
        const QPointF a(10, 10), b(50, 10);
        EXPECT_EQ(feed(recognizer, *g, QEvent::TouchUpdate, {point(0, a, a + c.move1), point(1, b, b + c.move2)}),
                  QGestureRecognizer::MayBeGesture);
        EXPECT_TRUE(g->isStarted());
        // The end event has no points, so the directions must come from the update before it.
        EXPECT_EQ(feed(recognizer, *g, QEvent::TouchEnd, {}), c.result) << c.move1.x() << "," << c.move1.y();
        EXPECT_EQ(g->horizontalDirection(), c.horizontal);
        EXPECT_EQ(g->verticalDirection(), c.vertical);
        EXPECT_FALSE(g->isStarted());
    }
}

TEST(ZkQtSwipeRecognizer, OtherTouchesAndEvents)
{
    ZkQtSwipeRecognizer recognizer;
    ZkQtSwipeGesture g;
    const QPointF p(0, 0);
    EXPECT_EQ(feed(recognizer, g, QEvent::TouchEnd, {}), QGestureRecognizer::Ignore) << "never started";
    EXPECT_EQ(feed(recognizer, g, QEvent::TouchUpdate, {point(0, p, p), point(1, p, p), point(2, p, p)}),
              QGestureRecognizer::CancelGesture);
    EXPECT_EQ(feed(recognizer, g, QEvent::TouchUpdate, {point(0, p, p)}), QGestureRecognizer::CancelGesture);
    // Starts the gesture with two fingers so that TouchCancel has something to reset.
    feed(recognizer, g, QEvent::TouchUpdate, {point(0, p, p), point(1, p, p)});
    EXPECT_EQ(feed(recognizer, g, QEvent::TouchCancel, {}), QGestureRecognizer::CancelGesture);
    EXPECT_FALSE(g.isStarted());

    bool accepted = true;
    EXPECT_EQ(feed(recognizer, g, QEvent::TouchBegin, {point(0, p, p)}, &accepted), QGestureRecognizer::Ignore);
    EXPECT_FALSE(accepted) << "a touch begin is left alone";
    QEvent other(QEvent::MouseMove);
    other.ignore();
    EXPECT_EQ(recognizer.recognize(&g, nullptr, &other), QGestureRecognizer::Ignore);
    EXPECT_FALSE(other.isAccepted());
}

TEST(ZkQtSwipeRecognizer, DeltaIsSharedByAllRecognizers)
{
    EXPECT_EQ(ZkQtSwipeRecognizer::delta(), 80.0);
    // A move of 100 passes the usual 80 but not 150, and the recognizer is made without being told
    // the value.
    ZkQtSwipeRecognizer::setDelta(150.0);
    ZkQtSwipeRecognizer recognizer;
    ZkQtSwipeGesture g;
    const QPointF a(0, 0), b(40, 0);
    feed(recognizer, g, QEvent::TouchUpdate, {point(0, a, a + QPointF(100, 0)), point(1, b, b + QPointF(100, 0))});
    EXPECT_EQ(feed(recognizer, g, QEvent::TouchEnd, {}), QGestureRecognizer::CancelGesture);
    // The value is static and outlives this test, so the other swipe tests need 80 restored.
    ZkQtSwipeRecognizer::setDelta(80.0);
    EXPECT_EQ(ZkQtSwipeRecognizer::DELTA, 80.0);
}
