// The main window's tests: settings and data folders of the test's own,
// the scripted driver reset, and the window built and connected through
// the same paths the finder page uses.
#pragma once

#include "General/QtSorvex/QtSorvex.h"

#include "FakeNivora.h"

#include "General/SorvexPluginWidget.h"

#include "NivoraQt/SensorInfo.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>
#include <ostream>

#include <gtest/gtest.h>

// Texts as texts in the failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace mainwindowtest {

constexpr int kPRX4986 = 42;

// Settings, data folder (with the log folder), scripted driver and default
// locale of the test's own while it lives.
class WindowFixture {
public:
    WindowFixture()
    {
        FakeNivora::reset();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
        QSettings().clear();
        // The log folder goes below the application data folder.
        qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/data")).toLocal8Bit());
        // The web-interface page without its embedded browser (no web engine offscreen).
        QSettings().setValue(QStringLiteral("UseSurfane"), false);
    }
    ~WindowFixture()
    {
        window.reset();
        QSettings().clear();
        FakeNivora::reset();
        // The window sets the language's locale as the default.
        QLocale::setDefault(m_locale);
    }
    QtSorvex& open()
    {
        window.reset(new QtSorvex);
        return *window;
    }
    QString path() const { return m_dir.path(); }

    std::unique_ptr<QtSorvex> window;

private:
    QTemporaryDir m_dir;
    QLocale m_locale;
};

inline NivoraQt::SensorInfo serialSensor(int type, const QVariantMap& extra = {})
{
    QVariantMap parameters{
        {"IP_Interface", "RS232"}, {"IP_InterfaceIdx", 1}, {"IP_Port", "/dev/ttyS3"}, {"IP_Baudrate", 115200}};
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        parameters.insert(it.key(), it.value());
    return NivoraQt::SensorInfo(parameters, type);
}

// As the finder page connects a result: the instance, then the request.
inline ManagedSensorInstance* connectTo(QtSorvex& window, const NivoraQt::SensorInfo& info)
{
    window.sensorInstanceManager().getOrCreateInstance(info);
    window.connectSensor(info);
    return window.activeInstance();
}

// The bound is for a loaded machine; on an idle one the condition holds at once.
inline bool waitFor(const std::function<bool()>& done, int ms = 30000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Leaves the CPU to the driver-call threads on a busy machine.
        QThread::msleep(1);
    }
    return true;
}

inline QStringList pageClasses(const QtSorvex& window)
{
    QStringList names;
    for (SorvexPluginWidget* page : window.pages())
        names << QString::fromLatin1(page->metaObject()->className());
    return names;
}

}  // namespace mainwindowtest
