/*
 * Tests the collapsible widget through its public setters and through the layouts, title label and
 * button it builds inside. The helpers at the top dig out those inner parts, and expected sizes
 * are computed from the icons and font metrics at run time, so they hold on different machines.
 * Tests of plain settings use a widget that is not shown and check it right after the setter.
 * Tests of the animation show a window, wait until TimerCounter has seen the deferred size update,
 * and then click and spin the event loop until the final size is reached.
 */
#include "Lumbrin/xjqtcollapsiblewidget.h"
#include "testsupport.h"

#include <QBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Matches the exact class name, so the label's type need not be declared here. Callers use the
// result unchecked and rely on the label existing.
QLabel* titleOf(XJQtCollapsibleWidget& w)
{
    for (QLabel* label : w.findChildren<QLabel*>())
        if (qstrcmp(label->metaObject()->className(), "OrientationLabel") == 0)
            return label;
    return nullptr;
}

QBoxLayout* mainLayoutOf(XJQtCollapsibleWidget& w)
{
    return qobject_cast<QBoxLayout*>(w.layout());
}

// Climbs from the button to the bar that holds it, so it keeps working when the bar moves to
// another side.
QBoxLayout* navLayoutOf(XJQtCollapsibleWidget& w)
{
    return qobject_cast<QBoxLayout*>(w.getCollapseButton()->parentWidget()->layout());
}

bool usesImage(XJQtCollapsibleWidget& w, const QString& path)
{
    // Including the closing bracket rules out longer paths with the same start; ":images/..." and
    // ":/images/..." count as different.
    return w.getCollapseButton()->styleSheet().contains("url(" + path + ")");
}

int imageWidth(const QString& path)
{
    // actualSize() does not enlarge, so asking for the largest int size yields the icon's natural
    // width.
    return QIcon(path).actualSize(QSize(2147483647, 2147483647)).width();
}

// Counts the timer events sent to a watched widget, as a sign that its deferred size update has
// come round.
class TimerCounter : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        // A filter runs before the widget handles the event, but waitFor() tests the count after
        // processEvents() returns, when the update is done.
        if (e->type() == QEvent::Timer)
            ++count;
        // Returning false lets the event through; swallowing it would stop the very update the
        // tests wait for.
        return false;
    }
};

} // namespace

TEST(XJQtCollapsibleWidget, NewWidgetHasItsBarAtTheRight)
{
    XJQtCollapsibleWidget w;
    EXPECT_EQ(w.getNavBarPosition(), XJQtCollapsibleWidget::RIGHT);
    EXPECT_EQ(w.getAnimationDirection(), XJQtCollapsibleWidget::HORIZONTAL);
    EXPECT_EQ(w.getNavButtonAlignment(), XJQtCollapsibleWidget::ALIGNMENT_FIRST);
    // The bar is item 0 of the main layout, so running right to left is what puts it at the right
    // edge.
    EXPECT_EQ(mainLayoutOf(w)->direction(), QBoxLayout::RightToLeft);
    EXPECT_EQ(mainLayoutOf(w)->indexOf(w.getCollapseButton()->parentWidget()), 0);
    EXPECT_EQ(navLayoutOf(w)->direction(), QBoxLayout::TopToBottom);
    EXPECT_EQ(navLayoutOf(w)->indexOf(w.getCollapseButton()), 1);
    EXPECT_EQ(navLayoutOf(w)->indexOf(titleOf(w)), 2);
    EXPECT_FALSE(w.isCollapsed());
    EXPECT_EQ(w.sizeHint(), QSize(100, 100));
    EXPECT_EQ(w.minimumSizeHint(), QSize(100, 100));
    EXPECT_EQ(w.getButtonToolTipHidden(), "$open$");
    EXPECT_EQ(w.getButtonToolTipVisible(), "$visible$");
    EXPECT_EQ(w.getCollapseButton()->toolTip(), "$visible$");
    const int n = imageWidth(":images/hide_settings.ico");
    // Both sides use the image width, which makes the button square whatever the image height.
    EXPECT_EQ(w.getCollapseButton()->minimumSize(), QSize(n, n));
}

TEST(XJQtCollapsibleWidget, ButtonImagesFollowTheDefaultTable)
{
    struct Case
    {
        const char* what;
        std::function<void(XJQtCollapsibleWidget&)> setup;
        const char* visibleImage;
    };
    // Each entry names the image expected on the open widget's button after its setup has run.
    const Case cases[] = {
        {"default", [](XJQtCollapsibleWidget&) {}, ":images/hide_settings.ico"},
        {"interchanged", [](XJQtCollapsibleWidget& w) { w.setInterchangeIcons(true); }, ":images/show_settings.ico"},
        {"own defaults", [](XJQtCollapsibleWidget& w) { w.setUseDefaultIcons(false); }, ":images/show_settings.ico"},
        {"top", [](XJQtCollapsibleWidget& w) { w.setNavBarPosition(XJQtCollapsibleWidget::TOP); },
         ":images/show_vsettings.ico"},
        {"bottom", [](XJQtCollapsibleWidget& w) { w.setNavBarPosition(XJQtCollapsibleWidget::BOTTOM); },
         ":images/hide_vsettings.ico"},
        {"left", [](XJQtCollapsibleWidget& w) { w.setNavBarPosition(XJQtCollapsibleWidget::LEFT); },
         ":images/show_settings.ico"},
        {"top, last, not yet rebuilt",
         [](XJQtCollapsibleWidget& w) {
             w.setNavBarPosition(XJQtCollapsibleWidget::TOP);
             // The alignment alone leaves the image as it was; it takes effect at the next
             // rebuild, as the following case shows.
             w.setNavButtonAlignment(XJQtCollapsibleWidget::ALIGNMENT_LAST);
         },
         ":images/show_vsettings.ico"},
        {"top, last, rebuilt",
         [](XJQtCollapsibleWidget& w) {
             w.setNavBarPosition(XJQtCollapsibleWidget::TOP);
             w.setNavButtonAlignment(XJQtCollapsibleWidget::ALIGNMENT_LAST);
             // Brings about the rebuild that takes the earlier alignment into account, turning the
             // show image into the hide image.
             w.setInterchangeIcons(false);
         },
         ":images/hide_vsettings.ico"},
        {"own paths",
         [](XJQtCollapsibleWidget& w) {
             w.setButtonImageVisible(":/images/xjqtswitch.png");
             w.setUseDefaultIcons(false);
         },
         ":/images/xjqtswitch.png"},
    };
    for (const Case& c : cases) {
        // A fresh widget for each case keeps one setup from leaking into the next.
        XJQtCollapsibleWidget w;
        c.setup(w);
        EXPECT_TRUE(usesImage(w, c.visibleImage))
            << c.what << ": " << w.getCollapseButton()->styleSheet().toStdString();
    }
}

TEST(XJQtCollapsibleWidget, PositionAndDirectionSettersKeepEachOtherInLine)
{
    XJQtCollapsibleWidget w;
    w.setTitleText("Sidebar");
    w.setNavBarPosition(XJQtCollapsibleWidget::TOP);
    EXPECT_EQ(w.getAnimationDirection(), XJQtCollapsibleWidget::VERTICAL);
    EXPECT_EQ(mainLayoutOf(w)->direction(), QBoxLayout::TopToBottom);
    EXPECT_EQ(navLayoutOf(w)->direction(), QBoxLayout::LeftToRight);
    EXPECT_FALSE(titleOf(w)->isHidden());
    // The widget is not shown, so its font has to be resolved by hand before the text is measured.
    titleOf(w)->ensurePolished();
    const QRect text = titleOf(w)->fontMetrics().tightBoundingRect("Sidebar");
    // The hint is the tight text box plus 5 pixels each way, so a 50x10 text asks for 55x15.
    EXPECT_EQ(titleOf(w)->minimumSizeHint(), QSize(text.width() + 5, text.height() + 5)) << "angle 0";

    w.setNavBarPosition(XJQtCollapsibleWidget::LEFT);
    EXPECT_EQ(w.getAnimationDirection(), XJQtCollapsibleWidget::HORIZONTAL);
    EXPECT_EQ(mainLayoutOf(w)->direction(), QBoxLayout::LeftToRight);
    // A bar at the side turns the text, so width and height change places: the same 50x10 text now
    // asks for 15x55.
    EXPECT_EQ(titleOf(w)->minimumSizeHint(), QSize(text.height() + 5, text.width() + 5)) << "angle 270";

    // The current position does not fit a vertical animation, so the bar moves from the left to
    // the top.
    w.setAnimationDirection(XJQtCollapsibleWidget::VERTICAL);
    EXPECT_EQ(w.getNavBarPosition(), XJQtCollapsibleWidget::TOP);
    w.setNavBarPosition(XJQtCollapsibleWidget::BOTTOM);
    // The other way round, a bar at the bottom goes to the right and not to the left.
    w.setAnimationDirection(XJQtCollapsibleWidget::HORIZONTAL);
    EXPECT_EQ(w.getNavBarPosition(), XJQtCollapsibleWidget::RIGHT);
    EXPECT_EQ(mainLayoutOf(w)->direction(), QBoxLayout::RightToLeft);
}

TEST(XJQtCollapsibleWidget, ButtonAlignmentOrdersTheBar)
{
    XJQtCollapsibleWidget w;
    w.setNavButtonAlignment(XJQtCollapsibleWidget::ALIGNMENT_CENTER);
    // Centring hides the title but keeps it in the layout, ahead of the button.
    EXPECT_TRUE(titleOf(w)->isHidden());
    EXPECT_EQ(navLayoutOf(w)->indexOf(titleOf(w)), 1);
    EXPECT_EQ(navLayoutOf(w)->indexOf(w.getCollapseButton()), 2);
    w.setNavButtonAlignment(XJQtCollapsibleWidget::ALIGNMENT_LAST);
    // Leaving the centred alignment has to bring the title back, with the order of the two
    // unchanged.
    EXPECT_FALSE(titleOf(w)->isHidden());
    EXPECT_EQ(navLayoutOf(w)->indexOf(titleOf(w)), 1);
    EXPECT_EQ(navLayoutOf(w)->indexOf(w.getCollapseButton()), 2);
}

TEST(XJQtCollapsibleWidget, ASecondContentWidgetLeavesTheFirstAlive)
{
    XJQtCollapsibleWidget w;
    auto* first = new QWidget;
    auto* second = new QWidget;
    w.setContainerWidget(first);
    // Content is placed in an inner holder, not directly in the widget; the checks below follow
    // that holder.
    QWidget* holder = first->parentWidget();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(first->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    w.setContainerWidget(second);
    EXPECT_EQ(first->parentWidget(), holder);
    // An index of -1 means the first widget has left the layout, although it is still a child of
    // the holder and is deleted with it.
    EXPECT_EQ(holder->layout()->indexOf(first), -1);
    EXPECT_EQ(holder->layout()->indexOf(second), 0);
    // With content already in place this call does not displace it, so the second widget keeps its
    // spot.
    w.setUserContent(first);
    EXPECT_EQ(holder->layout()->indexOf(second), 0);
}

TEST(XJQtCollapsibleWidget, ClickCollapsesAtOnceAndTheBarIsAllThatRemains)
{
    // As in the main window: the panel sits at the right of a page.
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel("Page"), 1);
    auto* panel = new XJQtCollapsibleWidget;
    row->addWidget(panel);
    XJQtCollapsibleWidget& w = *panel;
    auto* content = new QLabel("Sidebar content");
    content->setStyleSheet("background: #dbe9f5;");
    content->setMinimumWidth(180);
    w.setContainerWidget(content);
    TimerCounter timers;
    // Installed before the window is shown, so that the first deferred update is not missed.
    w.installEventFilter(&timers);
    window.resize(500, 200);
    window.show();
    // The deferred size tracking takes the laid-out width as the open width, without
    // pinning the panel to it.
    ASSERT_TRUE(lumbrintest::waitFor([&] { return timers.count > 0; }));
    EXPECT_EQ(w.maximumWidth(), QWIDGETSIZE_MAX);
    // Read after the deferred update, as this is the width that reopening has to return to.
    const int open = w.width();
    w.setTitleText("Settings");
    lumbrintest::saveGrab(&window, "collapsible_open");

    const int imageW = imageWidth(":images/hide_settings.ico");
    titleOf(w)->ensurePolished();
    const QRect title = titleOf(w)->fontMetrics().tightBoundingRect("Settings");
    // The title stands on its side, so its height counts towards the width: a 24 pixel image and a
    // 12 pixel text give max(24, 17) = 24.
    const int collapsed = std::max(imageW, title.height() + 5);
    EXPECT_EQ(w.getCollapseButton()->maximumWidth(), collapsed);

    QTest::mouseClick(w.getCollapseButton(), Qt::LeftButton);
    // The state flips with the click, long before the width gets there, so isCollapsed() says
    // nothing about the animation having ended.
    EXPECT_TRUE(w.isCollapsed());
    EXPECT_TRUE(w.getCollapseButton()->signalsBlocked()) << "clicks are lost while it runs";
    QTest::mouseClick(w.getCollapseButton(), Qt::LeftButton);
    EXPECT_TRUE(w.isCollapsed());
    ASSERT_TRUE(lumbrintest::waitFor([&] {
        // Both conditions are needed: the width may hit its final value before the button is
        // released, and a click sent then would be lost.
        return w.width() == collapsed && !w.getCollapseButton()->signalsBlocked();
    })) << w.width()
        << " " << collapsed;
    EXPECT_EQ(w.minimumWidth(), collapsed);
    EXPECT_FALSE(titleOf(w)->isHidden()) << "a collapsed side bar shows its title";
    EXPECT_TRUE(usesImage(w, ":images/show_settings.ico"));
    EXPECT_EQ(w.getCollapseButton()->toolTip(), "$open$");
    lumbrintest::saveGrab(&window, "collapsible_collapsed");

    QTest::mouseClick(w.getCollapseButton(), Qt::LeftButton);
    EXPECT_FALSE(w.isCollapsed());
    // The panel must come back to the remembered width by itself, since no size is set here.
    ASSERT_TRUE(lumbrintest::waitFor([&] { return w.width() == open && !w.getCollapseButton()->signalsBlocked(); }));
    lumbrintest::saveGrab(&window, "collapsible_reopened");
    // The title shows on the collapsed side bar and has to disappear again once the panel is open.
    EXPECT_TRUE(titleOf(w)->isHidden()) << open << " " << w.width() << " " << titleOf(w)->isVisible();
    EXPECT_EQ(w.getCollapseButton()->toolTip(), "$visible$");
}

TEST(XJQtCollapsibleWidget, VerticalBarCollapsesToItsHeight)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLabel("Page"), 1);
    auto* panel = new XJQtCollapsibleWidget;
    column->addWidget(panel);
    XJQtCollapsibleWidget& w = *panel;
    w.setNavBarPosition(XJQtCollapsibleWidget::TOP);
    w.setContainerWidget(new QLabel("content"));
    TimerCounter timers;
    w.installEventFilter(&timers);
    window.resize(250, 300);
    window.show();
    ASSERT_TRUE(lumbrintest::waitFor([&] { return timers.count > 0; }));
    const int imageH = QIcon(":images/show_vsettings.ico").actualSize(QSize(2147483647, 2147483647)).height();
    QTest::mouseClick(w.getCollapseButton(), Qt::LeftButton);
    EXPECT_TRUE(w.isCollapsed());
    // No title text is set, so the label adds just its 5 pixel allowance and the image height
    // normally decides.
    ASSERT_TRUE(lumbrintest::waitFor([&] { return w.height() == std::max(imageH, 5); })) << w.height();
    lumbrintest::saveGrab(&window, "collapsible_top_collapsed");
}

TEST(XJQtCollapsibleWidget, ABurstOfResizesGivesOneDeferredUpdate)
{
    XJQtCollapsibleWidget w;
    TimerCounter timers;
    w.installEventFilter(&timers);
    w.resize(200, 100);
    w.show();
    // Four more sizes arrive without the event loop running in between, so they have to share a
    // single pending update.
    for (int width : {210, 220, 230, 240})
        w.resize(width, 100);
    ASSERT_TRUE(lumbrintest::waitFor([&] { return timers.count > 0; }, 20000));
    // Gives a surplus timer the chance to fire; without this pause the count of 1 would prove
    // little.
    lumbrintest::spin(150);
    EXPECT_EQ(timers.count, 1);
    EXPECT_EQ(w.maximumWidth(), QWIDGETSIZE_MAX) << "the tracked width is stored, the panel not pinned";
}

TEST(XJQtCollapsibleWidget, ExtraWidgetsFollowTheirOwnSizes)
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* neighbour = new QLabel("neighbour");
    auto* w = new XJQtCollapsibleWidget;
    layout->addWidget(neighbour);
    layout->addWidget(w);
    w->setAdditionalWidgets({neighbour});
    // The first list holds the sizes for the open panel, the second those for the collapsed one,
    // matched to the extra widgets by index.
    w->setAdditionalSizes({200}, {350});
    EXPECT_EQ(neighbour->minimumWidth(), 200) << "while open the neighbour takes its open size";
    EXPECT_EQ(neighbour->maximumWidth(), 200);
    EXPECT_EQ(w->maximumWidth(), QWIDGETSIZE_MAX) << "the panel itself follows its layout";
    TimerCounter timers;
    w->installEventFilter(&timers);
    window.resize(600, 200);
    window.show();
    ASSERT_TRUE(lumbrintest::waitFor([&] { return timers.count > 0; }));
    QTest::mouseClick(w->getCollapseButton(), Qt::LeftButton);
    // The neighbour grows from 200 to 350 while the panel shrinks; waiting for the button as well
    // makes sure the run is over.
    ASSERT_TRUE(
        lumbrintest::waitFor([&] { return neighbour->width() == 350 && !w->getCollapseButton()->signalsBlocked(); }));
    EXPECT_EQ(neighbour->maximumWidth(), 350);
}

TEST(XJQtCollapsibleWidget, RebuildBringsBackTheStoredToolTipsAndCurves)
{
    XJQtCollapsibleWidget w;
    // Writes to the button directly and leaves the stored texts alone, which is why the getter
    // still returns the default.
    w.setToolTips("hidden", "shown");
    EXPECT_EQ(w.getCollapseButton()->toolTip(), "shown");
    EXPECT_EQ(w.getButtonToolTipVisible(), "$visible$");
    w.setButtonToolTipVisible("Hide the panel");
    EXPECT_EQ(w.getCollapseButton()->toolTip(), "shown") << "stored only";
    // Setting an image rebuilds the button from the stored values, so the stored text now replaces
    // "shown".
    w.setButtonImageVisible(":images/show_settings.ico");
    EXPECT_EQ(w.getCollapseButton()->toolTip(), "Hide the panel");
}
