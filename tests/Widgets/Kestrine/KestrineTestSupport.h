// Shared helpers of the plot library tests.
#pragma once

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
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

// The paint events below a root widget, their regions in its coordinates.
class PaintRecorder : public QObject
{
public:
    explicit PaintRecorder(QWidget* root)
        : m_root(root)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PaintRecorder() override { QCoreApplication::instance()->removeEventFilter(this); }
    void clear()
    {
        region = QRegion();
        widgets.clear();
        count = 0;
    }

    QRegion region;
    QList<QWidget*> widgets;
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint && widget && (widget == m_root || m_root->isAncestorOf(widget))) {
            const QPoint offset = widget->mapTo(m_root, QPoint(0, 0));
            region += static_cast<QPaintEvent*>(event)->region().translated(offset);
            widgets.append(widget);
            ++count;
        }
        return false;
    }

private:
    QWidget* m_root;
};

// Pixels that differ between two pictures of the same size.
inline QRegion differingPixels(const QImage& a, const QImage& b)
{
    QRegion out;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            if (p[col] != q[col])
                out += QRect(col, row, 1, 1);
        }
    }
    return out;
}

// Runs the posted updates until nothing is left to paint.
inline void paintPending()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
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
