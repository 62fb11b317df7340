#ifndef LUMBRIN_TESTSUPPORT_H
#define LUMBRIN_TESTSUPPORT_H

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QThread>
#include <QWidget>

#include <functional>

namespace lumbrintest {

// Spins the event loop until the condition holds or the deadline passes.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Leaves the CPU to the other threads of a busy machine.
        QThread::msleep(1);
    }
    return true;
}

inline void spin(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

// Renders the widget into build/test-artifacts/Lumbrin/<name>.png and returns the image.
inline QImage saveGrab(QWidget* widget, const QString& name)
{
    const QString dir = QStringLiteral(LUMBRIN_ARTIFACT_DIR);
    QDir().mkpath(dir);
    // Let pending layout requests settle so the picture shows the final geometry.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    const QImage image = widget->grab().toImage();
    image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
}

} // namespace lumbrintest

#endif // LUMBRIN_TESTSUPPORT_H
