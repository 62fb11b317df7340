// Shared helpers of the plot library tests.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>

namespace KestrineTest {

// Runs the event loop until the condition holds or the deadline passes.
inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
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

} // namespace KestrineTest
