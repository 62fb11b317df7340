// The animated containers compiled into both libChromaly and libLumbrin: each keeps its own
// copy and registries in one process, Lumbrin's collapsible widget keeps following its
// layout, only Chromaly exports the whole layer, and the exported swipe-gesture classes
// have one definition (Lumbrin's) in a process that loads both.
#include "ChromalyTestSupport.h"

#include "Lumbrin/xjqtcollapsiblewidget.h"
#include "baseanimation.h"
#include "hidewidget.h"
#include "zkqtswipegesture.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace chromaly_shared_layer_test {

QStringList exportedSymbols(const char* library)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"),
             {QStringLiteral("-DC"), QStringLiteral("--defined-only"), QString::fromUtf8(library)});
    if (!nm.waitForFinished(30000))
        return {};
    return QString::fromLatin1(nm.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool exports(const QStringList& symbols, const char* name)
{
    const QRegularExpression pattern(QStringLiteral("\\b%1\\b").arg(QLatin1String(name)));
    return !symbols.filter(pattern).isEmpty();
}

TEST(SharedAnimatedLayer, ChromalyExportsTheWholeLayerAndLumbrinOnlyTheSwipeClasses)
{
    const QStringList chromaly = exportedSymbols(CHROMALY_LIBRARY_FILE);
    const QStringList lumbrin = exportedSymbols(LUMBRIN_LIBRARY_FILE);
    ASSERT_FALSE(chromaly.isEmpty());
    ASSERT_FALSE(lumbrin.isEmpty());
    for (const char* name : {"BaseAnimation", "HideWidget", "HHideWidget", "VHideWidget", "C2x2Widget", "VSplitter",
                             "ScrollAreaCtrl", "imageButtonStyleSheet"})
        EXPECT_TRUE(exports(chromaly, name)) << name;
    for (const char* name :
         {"BaseAnimation", "HideWidget", "C2x2Widget", "VSplitter", "ScrollAreaCtrl", "imageButtonStyleSheet"})
        EXPECT_FALSE(exports(lumbrin, name)) << name;
    EXPECT_TRUE(exports(lumbrin, "ZkQtSwipeGesture"));
    EXPECT_TRUE(exports(lumbrin, "ZkQtSwipeRecognizer"));
    EXPECT_FALSE(exports(chromaly, "HideWidgetPanelPrivate")) << "private parts stay hidden";
}

// Two exported copies would give a process two meta-objects and two thresholds (and stop
// AddressSanitizer at load): Chromaly offers the swipe classes through the Lumbrin it links.
TEST(SharedAnimatedLayer, SwipeClassesHaveOneDefinitionInTheProcess)
{
    const QStringList chromaly = exportedSymbols(CHROMALY_LIBRARY_FILE);
    ASSERT_FALSE(chromaly.isEmpty());
    EXPECT_FALSE(exports(chromaly, "ZkQtSwipeGesture"));
    EXPECT_FALSE(exports(chromaly, "ZkQtSwipeRecognizer"));

    // Looked up through Chromaly, the classes are the ones this process has: Lumbrin's.
    void* handle = dlopen(CHROMALY_LIBRARY_FILE, RTLD_NOW);
    ASSERT_NE(handle, nullptr) << dlerror();
    void* delta = dlsym(handle, "_ZN19ZkQtSwipeRecognizer5DELTAE");
    EXPECT_EQ(delta, static_cast<void*>(&ZkQtSwipeRecognizer::DELTA));
    void* meta = dlsym(handle, "_ZN16ZkQtSwipeGesture16staticMetaObjectE");
    EXPECT_EQ(meta, static_cast<const void*>(&ZkQtSwipeGesture::staticMetaObject));
    Dl_info info{};
    ASSERT_NE(dladdr(delta, &info), 0);
    EXPECT_TRUE(QString::fromUtf8(info.dli_fname).contains(QLatin1String("libLumbrin.so"))) << info.dli_fname;
    dlclose(handle);
}

TEST(SharedAnimatedLayer, EachLibraryKeepsItsOwnRegistries)
{
    QWidget container;
    auto* grid = new QGridLayout(&container);
    auto* top = new QWidget;
    auto* bottom = new QWidget;
    auto* button = new QPushButton(top);
    grid->addWidget(top, 0, 0);
    grid->addWidget(bottom, 1, 0);
    container.resize(200, 300);
    container.show();
    ASSERT_TRUE(chromalytest::waitFor([&] { return bottom->height() > 50; }));
    BaseAnimation::remove2x2Widgets();
    BaseAnimation::add1x1ContainerWidget(top, bottom, button, nullptr, &container, "", "", "max", "normal", 0);

    // A collapsible widget registers in Lumbrin's copy, not in the one this test reaches.
    const int hideWidgets = BaseAnimation::h_hide_widgets().size();
    {
        XJQtCollapsibleWidget collapsible;
        collapsible.setTitleText(QStringLiteral("Settings"));
        EXPECT_EQ(BaseAnimation::h_hide_widgets().size(), hideWidgets);
    }
    ASSERT_EQ(BaseAnimation::c2x2_widgets().size(), 1);
    button->click();
    ASSERT_TRUE(chromalytest::waitFor([&] { return bottom->height() == 0; })) << "the grid still works";

    // Removing Chromaly's grids leaves a collapsible widget working.
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* collapsible = new XJQtCollapsibleWidget;
    row->addWidget(collapsible, 1);
    row->addWidget(new QLabel(QStringLiteral("page")), 1);
    window.resize(600, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    BaseAnimation::remove2x2Widgets();
    collapsible->getCollapseButton()->click();
    ASSERT_TRUE(chromalytest::waitFor([&] { return collapsible->isCollapsed(); }));
}

TEST(SharedAnimatedLayer, CollapsibleWidgetFollowsItsLayoutAfterANewTitle)
{
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* collapsible = new XJQtCollapsibleWidget;
    auto* content = new QLabel(QStringLiteral("content"));
    collapsible->setContainerWidget(content);
    row->addWidget(collapsible, 1);
    row->addWidget(new QLabel(QStringLiteral("page")), 1);
    window.resize(600, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    collapsible->setTitleText(QStringLiteral("Settings"));
    chromalytest::spin(120); // the widget reacts to resizes 50 ms after the last
    const int before = collapsible->width();

    window.resize(900, 200);
    ASSERT_TRUE(chromalytest::waitFor([&] { return collapsible->width() > before + 100; }))
        << collapsible->width() << " stayed at " << before;
    chromalytest::saveGrab(&window, QStringLiteral("collapsible-after-title-900"));

    // Collapsed, a title that needs more room widens the strip at once. The side bar shows
    // its title turned upright, so the strip's width is the title's line height.
    collapsible->getCollapseButton()->click();
    ASSERT_TRUE(chromalytest::waitFor([&] { return collapsible->isCollapsed(); }));
    // The horizontal panel blocks its button's signals until the hide has ended.
    QPushButton* button = collapsible->getCollapseButton();
    ASSERT_TRUE(button->signalsBlocked());
    ASSERT_TRUE(chromalytest::waitFor([&] { return !button->signalsBlocked(); }));
    const int strip = collapsible->width();
    EXPECT_EQ(strip, button->minimumWidth());
    QFont large = collapsible->font();
    large.setPixelSize(48);
    collapsible->setFont(large);
    collapsible->setTitleText(QStringLiteral("Settings of the sensor"));
    EXPECT_GT(collapsible->minimumWidth(), strip);
    EXPECT_EQ(collapsible->maximumWidth(), collapsible->minimumWidth());
    ASSERT_TRUE(chromalytest::waitFor([&] { return collapsible->width() > strip; }));
    chromalytest::saveGrab(&window, QStringLiteral("collapsible-collapsed-long-title"));
}

} // namespace chromaly_shared_layer_test
