// Shared helpers of the plot library tests.
#pragma once

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace KestrineTest {

// Runs the event loop until the condition holds or the deadline passes.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Leaves the CPU to the other threads of a busy machine.
        QTest::qSleep(1);
    }
    return true;
}

inline QString artifactPath(const QString& name)
{
    QDir().mkpath(QStringLiteral(KESTRINE_ARTIFACT_DIR));
    return QStringLiteral(KESTRINE_ARTIFACT_DIR) + QLatin1Char('/') + name;
}

inline QImage grabToFile(QWidget* widget, const QString& name)
{
    const QImage image = widget->grab().toImage();
    image.save(artifactPath(name));
    return image;
}

// Mouse input through the window system, as a user gives it: events reach the child under
// the pointer (overlay, channel, axis), presses grab, moves carry the held buttons, and
// QCursor::pos() follows. Positions are in the coordinates of the given widget.
class Mouse
{
public:
    explicit Mouse(QWidget* widget)
        : m_widget(widget)
    {
    }

    void move(QPoint pos)
    {
        QCursor::setPos(m_widget->mapToGlobal(pos));
        QCoreApplication::processEvents();
    }
    void press(QPoint pos, Qt::MouseButton button = Qt::LeftButton)
    {
        move(pos);
        QTest::mousePress(window(), button, Qt::NoModifier, toWindow(pos));
    }
    void release(QPoint pos, Qt::MouseButton button = Qt::LeftButton)
    {
        move(pos);
        QTest::mouseRelease(window(), button, Qt::NoModifier, toWindow(pos));
    }
    // Press, moves in steps to the end, release.
    void drag(QPoint from, QPoint to, int steps = 5, Qt::MouseButton button = Qt::LeftButton)
    {
        press(from, button);
        for (int i = 1; i <= steps; ++i)
            move(from + (to - from) * i / steps);
        release(to, button);
    }

private:
    QWindow* window() const { return m_widget->window()->windowHandle(); }
    QPoint toWindow(QPoint pos) const { return m_widget->mapTo(m_widget->window(), pos); }

    QWidget* m_widget;
};

// One wheel step at a position of the widget (positive: away from the user).
// Returns whether the event was taken (handled or filtered).
inline bool wheel(QWidget* widget, QPoint pos, int angleY)
{
    QWheelEvent event(QPointF(pos), QPointF(widget->mapToGlobal(pos)), QPoint(), QPoint(0, angleY), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    return QCoreApplication::sendEvent(widget, &event);
}

} // namespace KestrineTest
