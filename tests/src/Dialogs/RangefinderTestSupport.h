// Pieces the rangefinder page tests share: a managed connection over a
// real access-layer instance (a special instance where the page needs one)
// on the fake driver with the stream double of the sidebar tests, the
// commands sent since a mark, and renders of a page into the artifacts.
#pragma once

#include "SidebarTestSupport.h"

#include "FakeNivora.h"

#include "General/ManagedSensorInstance.h"

#include "NivoraQt/SensorInstance.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTranslator>
#include <QWidget>

#include <string>
#include <vector>

namespace rangefindertest {

// Opens the given wrapper on the fake driver and manages it.
class PageManagedInstance : public ManagedSensorInstance {
public:
    explicit PageManagedInstance(NivoraQt::SensorInstance* wrapper)
        : ManagedSensorInstance(sidebartest::TestManagedInstance::info(wrapper->sensorType(), {}), open(wrapper), 0)
    {
        stream = new sidebartest::TestOutputStream(this);
        registerService<SignalOutputStream>(stream);
    }
    static NivoraQt::SensorInstance* open(NivoraQt::SensorInstance* wrapper)
    {
        wrapper->openSensor(QVariantMap{{"IP_Interface", "RS232"}, {"IP_Port", "/dev/ttyS3"}});
        return wrapper;
    }
    sidebartest::TestOutputStream* stream = nullptr;
};

// The commands since mark, without the wrapper's open-state polls.
inline std::vector<FakeNivora::Command> commandsSince(size_t mark)
{
    std::vector<FakeNivora::Command> sent;
    const auto all = FakeNivora::commands();
    for (size_t i = mark; i < all.size(); ++i) {
        if (all[i].name != "Get_OpenState")
            sent.push_back(all[i]);
    }
    return sent;
}

inline std::vector<std::string> namesSince(size_t mark)
{
    std::vector<std::string> names;
    for (const auto& command : commandsSince(mark))
        names.push_back(command.name);
    return names;
}

// The "SP_" parameters a command carried.
inline std::map<std::string, std::string> sentParameters(const FakeNivora::Command& command)
{
    std::map<std::string, std::string> sent;
    for (const auto& [name, value] : command.params) {
        if (name.rfind("SP_", 0) == 0)
            sent[name] = value.text();
    }
    return sent;
}

// The program's English texts, for renders.
class EnglishTexts {
public:
    EnglishTexts()
    {
        m_loaded = m_translator.load(QCoreApplication::applicationDirPath() + QStringLiteral("/translation_en"));
        if (m_loaded)
            QCoreApplication::installTranslator(&m_translator);
    }
    ~EnglishTexts() { QCoreApplication::removeTranslator(&m_translator); }
    bool loaded() const { return m_loaded; }

private:
    QTranslator m_translator;
    bool m_loaded = false;
};

// How much of the program's window width its sidebar column takes: a page
// rendered at the window's width less this has the room it gets there.
constexpr int kWindowSidebarWidth = 330;

// Shows the page at its size, writes <name>.png into the artifact folder
// and returns the image.
inline QImage renderPage(QWidget* page, const QSize& size, const QString& name)
{
    page->resize(size);
    page->show();
    sidebartest::settleLayout(page);
    const QImage image = page->grab().toImage();
    QDir().mkpath(QStringLiteral(SORVEX_ARTIFACT_DIR));
    image.save(QStringLiteral(SORVEX_ARTIFACT_DIR "/%1.png").arg(name));
    return image;
}

// The program's style sheet on the application while it lives: its group
// titles are heavier than the default font and it stops fonts at scroll
// areas, which is where a page's texts get cut.
struct ProgramStyleSheet {
    ProgramStyleSheet()
    {
        QFile style(QStringLiteral(":/style.qss"));
        loaded = style.open(QIODevice::ReadOnly);
        qApp->setStyleSheet(QString::fromUtf8(style.readAll()));
    }
    ~ProgramStyleSheet() { qApp->setStyleSheet(QString()); }
    bool loaded = false;
};

// The program's font under X11 on the application while it lives (the
// offscreen platform's default is larger).
struct ProgramFont {
    ProgramFont() : saved(QApplication::font()) { QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9)); }
    ~ProgramFont() { QApplication::setFont(saved); }
    QFont saved;
};

// A status-bar clock on which 1 s passes between any two messages, so that
// every message is shown (StatusBar::setClockForTesting).
inline qint64 spacedStatusClock()
{
    static qint64 now = 0;
    return now += 1000000000;
}

}  // namespace rangefindertest
