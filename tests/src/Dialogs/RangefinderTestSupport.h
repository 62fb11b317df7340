// Pieces the rangefinder page tests share: a managed connection over a
// real access-layer instance (a special instance where the page needs one)
// on the fake driver with the stream double of the sidebar tests, the
// commands sent since a mark, and renders of a page into the artifacts.
#pragma once

#include "SidebarTestSupport.h"

#include "FakeNivora.h"

#include "General/ManagedSensorInstance.h"

#include "NivoraQt/SensorInstance.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTranslator>
#include <QWidget>

#include <algorithm>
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

// The page as a child of a window, as the main window's tab area holds it:
// under the program's style sheet a child's fonts are resolved from the
// application font at its scroll area, not from the form's own font, so a
// page shown alone looks smaller than it does in the program. The page goes
// back to its owner when the host ends.
class PageHost {
public:
    explicit PageHost(QWidget* page) : m_page(page)
    {
        // A stacked layout gives the page the whole area, as the window's
        // tab pages get it.
        auto* layout = new QStackedLayout(&m_window);
        layout->addWidget(page);
    }
    ~PageHost()
    {
        m_page->hide();
        m_page->setParent(nullptr);
    }
    PageHost(const PageHost&) = delete;
    PageHost& operator=(const PageHost&) = delete;

    // Shows the window at its size with the page filling it, writes
    // <name>.png of the page into the artifact folder and returns it.
    QImage render(const QSize& size, const QString& name)
    {
        m_window.resize(size);
        m_window.show();
        sidebartest::settleLayout(&m_window);
        const QImage image = m_page->grab().toImage();
        QDir().mkpath(QStringLiteral(SORVEX_ARTIFACT_DIR));
        image.save(QStringLiteral(SORVEX_ARTIFACT_DIR "/%1.png").arg(name));
        return image;
    }

private:
    QWidget m_window;
    QWidget* m_page;
};

// Each shown group box title, where the style puts it and as wide as its
// text, lies inside its box.
inline void expectGroupTitlesInside(QWidget* root)
{
    for (QGroupBox* box : root->findChildren<QGroupBox*>()) {
        if (!box->isVisibleTo(root) || box->title().isEmpty())
            continue;
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.lineWidth = 1;
        option.midLineWidth = 0;
        option.textAlignment = box->alignment();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        option.features = box->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
        const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
        const int needed = box->fontMetrics().horizontalAdvance(box->title());
        const QRect text(label.topLeft(), QSize(std::max(needed, label.width()), label.height()));
        EXPECT_TRUE(box->rect().contains(text))
            << box->objectName().toStdString() << " \"" << box->title().toStdString() << "\" needs " << needed
            << " px at x " << label.x() << ", the box is " << box->width() << " px wide";
    }
}

// Each shown combo box's current text fits the field the style draws it in,
// no field is squeezed below the height of its text, and each shown widget
// lies inside its parent, which would cut it off.
inline void expectFieldsInsideTheirParents(QWidget* root)
{
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root) || w->isWindow())
            continue;
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            option.currentText = combo->currentText();
            option.subControls = QStyle::SC_All;
            const QRect field =
                combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
            EXPECT_LE(combo->fontMetrics().horizontalAdvance(combo->currentText()), field.width())
                << combo->objectName().toStdString() << " \"" << combo->currentText().toStdString() << "\"";
        }
        if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w)) {
            EXPECT_GE(w->height(), w->minimumSizeHint().height()) << w->objectName().toStdString() << " squeezed";
        }
        QWidget* parent = w->parentWidget();
        if (parent == root->parentWidget() || qobject_cast<QScrollArea*>(parent) ||
            parent->objectName() == "qt_scrollarea_viewport")
            continue;
        EXPECT_TRUE(parent->rect().contains(w->geometry()))
            << w->objectName().toStdString() << " reaches out of " << parent->objectName().toStdString();
    }
}

// Puts every combo box of the page on its longest item, without telling
// the page, so that the checks see the widest text each box can show.
inline void selectLongestItems(QWidget* page)
{
    for (QComboBox* combo : page->findChildren<QComboBox*>()) {
        int longest = 0;
        for (int i = 1; i < combo->count(); ++i) {
            if (combo->fontMetrics().horizontalAdvance(combo->itemText(i)) >
                combo->fontMetrics().horizontalAdvance(combo->itemText(longest)))
                longest = i;
        }
        const QSignalBlocker quiet(combo);
        combo->setCurrentIndex(longest);
    }
}

// The page in the window at the room the program's window gives it and at a
// larger one, every combo box on its longest item: titles, labels, items
// and fields keep their whole text. Renders <name>-window-<width>.png.
inline void expectWholeTextsInTheWindow(QWidget* page, const QString& name)
{
    selectLongestItems(page);
    PageHost host(page);
    for (const QSize& size : {QSize(1550 - kWindowSidebarWidth, 800), QSize(1520, 900)}) {
        SCOPED_TRACE(size.width());
        host.render(size, QStringLiteral("%1-window-%2").arg(name).arg(size.width()));
        sidebartest::expectTextsInside(page);
        expectGroupTitlesInside(page);
        expectFieldsInsideTheirParents(page);
    }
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
