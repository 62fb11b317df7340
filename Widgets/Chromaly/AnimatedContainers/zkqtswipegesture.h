/*
 * Declares the state object of a two-finger swipe and the recognizer through which Qt's gesture
 * framework creates it and passes it events. Qt calls create for a target and then hands the
 * resulting gesture to recognize with the events to be judged. The recognizer has no instance
 * fields of its own, so the progress of one swipe is held in the gesture.
 */
#ifndef ZKQTSWIPEGESTURE_H
#define ZKQTSWIPEGESTURE_H

#include "animatedcontainers_global.h"

#include <QGesture>
#include <QGestureRecognizer>
#include <QList>
#include <QTouchEvent>

// A swipe made with exactly two fingers that both travel further than
// ZkQtSwipeRecognizer::DELTA in the same direction.
class ZKQT_SWIPE_EXPORT ZkQtSwipeGesture : public QGesture
{
    Q_OBJECT

public:
    explicit ZkQtSwipeGesture(QObject* parent = nullptr);
    virtual ~ZkQtSwipeGesture();

    // The axes are kept apart, so a diagonal swipe can report one direction on each, for example
    // Left and Up.
    QSwipeGesture::SwipeDirection horizontalDirection() const;
    QSwipeGesture::SwipeDirection verticalDirection() const;
    void setHorizontalDirection(QSwipeGesture::SwipeDirection direction);
    void setVerticalDirection(QSwipeGesture::SwipeDirection direction);

    // Returns a reference; copy the list if it has to outlive the gesture.
    const QList<QTouchEvent::TouchPoint>& touchPoints() const;
    void setTouchPoints(const QList<QTouchEvent::TouchPoint>& points);

    bool isStarted() const;
    void start();
    void stop();

private:
    QSwipeGesture::SwipeDirection m_horizontalDirection;
    QSwipeGesture::SwipeDirection m_verticalDirection;
    QList<QTouchEvent::TouchPoint> m_touchPoints;
    bool m_started;
};

class ZKQT_SWIPE_EXPORT ZkQtSwipeRecognizer : public QGestureRecognizer
{
public:
    ZkQtSwipeRecognizer();
    ZkQtSwipeRecognizer(const ZkQtSwipeRecognizer& other);
    ZkQtSwipeRecognizer& operator=(const ZkQtSwipeRecognizer& other);
    virtual ~ZkQtSwipeRecognizer();

    QGesture* create(QObject* target) override;
    QGestureRecognizer::Result recognize(QGesture* gesture, QObject* watched, QEvent* event) override;

    static double delta();
    static void setDelta(double delta);

    // Pixels that both fingers must exceed; shared by all recognizers.
    static double DELTA;
};

#endif // ZKQTSWIPEGESTURE_H
