// The animated-container layer as libChromaly exports it: slide-out panels, panel grids,
// splitters, the wheel guard and the registry that owns them.
#include "ChromalyTestSupport.h"
#include "baseanimation.h"
#include "c2x2widget.h"
#include "hidewidget.h"
#include "imagebuttonstylesheet.h"
#include "scrollareactrl.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

// The registry knows the sidebars by their class name alone, so these stand outside any
// named namespace (moc would prefix it).
namespace {

class Flankpane : public QWidget
{
    Q_OBJECT
};

// Its own Q_OBJECT gives this class its own name in the meta object. Without it the name would
// read "Flankpane", and the test of the exact name would lose its refused case.
class DerivedFlankpane : public Flankpane
{
    Q_OBJECT
};

} // namespace

namespace chromaly_animated_test {

const QVector<QWidget*> kNone;
const QVector<int> kNoSizes;
const QVector<QEasingCurve::Type> kNoCurves;

// A grid ignores clicks until its running animation group has reported its
// end, which a busy machine may hold back: clicks until one is taken.
bool clickOnceTaken(QPushButton* button, const std::function<bool()>& taken)
{
    // Each poll clicks first and then asks taken(). A click that was accepted must therefore show
    // in taken() at once; if it showed later, the next poll would click again and could start the
    // opposite animation.
    return chromalytest::waitFor(
        [&] {
            button->click();
            return taken();
        },
        20000);
}

TEST(ImageButtonStyleSheet, BuildsNormalHoverAndPressedImages)
{
    // The file name is split at its dot, and the hover and pressed images get _m and _p before the
    // extension: fullscreen_24px.ico becomes fullscreen_24px_m.ico and fullscreen_24px_p.ico.
    EXPECT_EQ(imageButtonStyleSheet(":/images/fullscreen_24px.ico"),
              "QPushButton{background-image: url(:/images/fullscreen_24px.ico);border: none;background-position: "
              "center;background-repeat: no-repeat;} \r\nQPushButton:hover{ background-image: "
              "url(:/images/fullscreen_24px_m.ico); border: none; }\r\nQPushButton:pressed{ background-image: "
              "url(:/images/fullscreen_24px_p.ico); border: none;}");
    // Without a dot there is no extension to put the suffix before, and the sheet is empty. With
    // two dots the first two parts count: "a.b.c" gives a_m.b, and the c is dropped.
    EXPECT_TRUE(imageButtonStyleSheet("no_dot").isEmpty());
    EXPECT_TRUE(imageButtonStyleSheet("a.b.c").contains("url(a_m.b)"));
}

TEST(HHideWidget, CollapsesAndRestoresWithBlockedButton)
{
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* panel = new QWidget;
    // A minimum unlike the open width, so that the end of the test can tell the two apart: the
    // restore leaves the minimum at the open width, not at 10.
    panel->setMinimumWidth(10);
    auto* rest = new QWidget;
    auto* button = new QPushButton;
    row->addWidget(button);
    row->addWidget(panel, 1);
    row->addWidget(rest, 1);
    window.resize(400, 100);
    window.show();
    // The layout gives the panel its share only after the show. The open width read below is what
    // the restore is measured against, so it must not be taken earlier.
    ASSERT_TRUE(chromalytest::waitFor([&] { return panel->width() > 100; }));
    const int open = panel->width();

    HideWidget& hide =
        BaseAnimation::addHHideWidget(panel, button, ":/h.ico", ":/v.ico", "tip hidden", "tip visible", kNone, kNoSizes,
                                      kNoSizes, QEasingCurve::OutCubic, QEasingCurve::OutCubic, kNoCurves, kNoCurves);
    // A panel counts as visible when it is added: the button has the visible tool tip and icon
    // before any click.
    EXPECT_EQ(button->toolTip(), "tip visible");
    EXPECT_EQ(button->styleSheet(), imageButtonStyleSheet(":/v.ico"));
    QSignalSpy started(&hide, &HideWidget::animationStarted);
    QSignalSpy finished(&hide, &HideWidget::animationFinished);
    QSignalSpy clicks(button, &QPushButton::clicked);

    QTest::mouseClick(button, Qt::LeftButton);
    // The start is signalled within the click itself, so no wait is needed. For one hide the two
    // signals carry opposite flags: true at the start, false at the end.
    ASSERT_EQ(started.count(), 1);
    EXPECT_TRUE(started.at(0).at(0).toBool());
    EXPECT_EQ(button->toolTip(), "tip hidden");
    // The button's signals are blocked while the panel moves, so this press emits no clicked() and
    // starts nothing. Both counts are still 1 after the hide has ended.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(chromalytest::waitFor([&] { return finished.count() == 1; }));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_EQ(clicks.count(), 1) << "the click during the animation reached nobody";
    // The panel is collapsed by its maximum width; it is not told to hide.
    EXPECT_EQ(panel->maximumWidth(), 0);
    EXPECT_EQ(started.count(), 1);

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(chromalytest::waitFor([&] { return finished.count() == 2; }));
    EXPECT_TRUE(finished.at(1).at(0).toBool());
    // The restore pins the panel: minimum and maximum both end at the width it had before the
    // hide.
    EXPECT_EQ(panel->minimumWidth(), open);
    EXPECT_EQ(panel->maximumWidth(), open);

    EXPECT_TRUE(BaseAnimation::removeHideWidget(&hide));
    // The entry is gone after the first removal, so a second one finds nothing and answers false.
    EXPECT_FALSE(BaseAnimation::removeHideWidget(&hide));
}

TEST(HHideWidget, RemovedMidAnimationLeavesTheButtonWorking)
{
    QWidget panel;
    // The panel is not shown, so this resize alone gives it a width to collapse from.
    panel.resize(200, 50);
    QPushButton button;
    HideWidget& hide =
        BaseAnimation::addHHideWidget(&panel, &button, "a.ico", "b.ico", "", "", kNone, kNoSizes, kNoSizes,
                                      QEasingCurve::Linear, QEasingCurve::Linear, kNoCurves, kNoCurves);
    button.click();
    EXPECT_TRUE(button.signalsBlocked());
    // The end of the animation would normally unblock the button. Removed before that end, the
    // controller has to do it, or the button would stay dead for the rest of its life.
    EXPECT_TRUE(BaseAnimation::removeHideWidget(&hide));
    EXPECT_FALSE(button.signalsBlocked());
}

TEST(VHideWidget, CompanionsFollowAndAClickDuringAHideRestartsIt)
{
    QWidget panel;
    panel.resize(100, 300);
    QWidget companion;
    QPushButton button;
    // The companion's two sizes are 40 while the panel is visible and 120 while it is hidden, so
    // it grows as the panel shrinks.
    HideWidget& hide =
        BaseAnimation::addVHideWidget(&panel, &button, "a.ico", "b.ico", "", "", {&companion}, {40}, {120},
                                      QEasingCurve::Linear, QEasingCurve::Linear, kNoCurves, kNoCurves);
    QSignalSpy finished(&hide, &HideWidget::animationFinished);
    button.click();
    EXPECT_FALSE(button.signalsBlocked()) << "the vertical panel lets clicks through";
    button.click();
    // The second click restarts the hide and does not reverse it: the panel still ends at height
    // 0, and at least two ends are reported. Waiting for both keeps the checks below from running
    // between the two.
    ASSERT_TRUE(chromalytest::waitFor([&] { return panel.maximumHeight() == 0 && finished.count() >= 2; }));
    EXPECT_EQ(companion.maximumHeight(), 120);
    hide.setVerticalCompanionSizes({40}, {77});
    EXPECT_EQ(companion.minimumHeight(), 77) << "hidden sizes apply while hidden";
    EXPECT_TRUE(BaseAnimation::removeHideWidget(&hide)) << "found in the vertical list";
}

TEST(BaseAnimation, FlankpanesAreRecordedByExactClassName)
{
    Flankpane pane;
    DerivedFlankpane derived;
    QWidget other;
    // The list is static and other tests may have added to it, so the test compares with the count
    // at its start.
    const int before = BaseAnimation::flankpanes().size();
    // Neither a class derived from Flankpane nor a plain QWidget is recorded, and the refusal is
    // silent.
    BaseAnimation::addFlankpane(&derived);
    BaseAnimation::addFlankpane(&other);
    EXPECT_EQ(BaseAnimation::flankpanes().size(), before);
    BaseAnimation::addFlankpane(&pane);
    BaseAnimation::addFlankpane(&pane);
    BaseAnimation::addFlankpaneTab(&pane);
    // The three calls for the one pane raise the count by two.
    EXPECT_EQ(BaseAnimation::flankpanes().size(), before + 2);
}

TEST(BaseAnimation, DestroyingAnyOwnerEmptiesTheControllerRegistries)
{
    QWidget panel;
    QPushButton button;
    QSplitter splitter;
    QScrollArea area;
    BaseAnimation::addHHideWidget(&panel, &button, "a.ico", "b.ico", "", "", kNone, kNoSizes, kNoSizes,
                                  QEasingCurve::Linear, QEasingCurve::Linear, kNoCurves, kNoCurves);
    BaseAnimation::addVSplitter(&splitter, nullptr, 30, 50, "c.ico", "o.ico", "", "", -1, QEasingCurve::Linear,
                                QEasingCurve::Linear, {});
    BaseAnimation::optimizeScrollArea(&area);
    // Counted before the owner is destroyed, since the sidebars are the one list that must come
    // through unchanged.
    const int panes = BaseAnimation::flankpanes().size();
    {
        // This object registered nothing, yet its destructor empties the shared registries of
        // panels, splitters and scroll areas. Other tests write "delete new BaseAnimation" for the
        // same effect, to drop controllers before their widgets go.
        BaseAnimation owner;
    }
    EXPECT_TRUE(BaseAnimation::h_hide_widgets().isEmpty());
    EXPECT_TRUE(BaseAnimation::v_splitters().isEmpty());
    EXPECT_TRUE(BaseAnimation::scroll_area_ctrls().isEmpty());
    EXPECT_EQ(BaseAnimation::flankpanes().size(), panes);
}

// Both bases have a showEvent and a resizeEvent. The qualified calls pick those of BaseAnimation,
// which take no event, and let a test run them at a moment it chooses.
class SplitterHost : public QWidget, public BaseAnimation
{
public:
    void applyShown() { BaseAnimation::showEvent(); }
    void applyResized() { BaseAnimation::resizeEvent(); }
};

TEST(VSplitter, ClosesToTheClosedSizeAndOpensToTheShare)
{
    SplitterHost host;
    auto* layout = new QVBoxLayout(&host);
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(new QWidget);
    splitter->addWidget(new QWidget);
    layout->addWidget(splitter);
    auto* button = new QPushButton;
    layout->addWidget(button);
    host.resize(200, 640);
    host.show();
    ASSERT_TRUE(chromalytest::waitFor([&] { return splitter->height() > 500; }));
    // Closed size 30 pixels, open share 40 %, initial size 200 pixels. The flags {0, 2} make the
    // first pane not collapsible and leave the second pane's setting alone.
    BaseAnimation::add_splitter_downward(splitter, button, 30, 40, "", "", "closed", "open", 200, QEasingCurve::Linear,
                                         QEasingCurve::Linear, {0, 2});
    host.applyShown();
    // The sum of the panes leaves out the handle, so it is the base of the 40 % below.
    const int total = splitter->sizes().at(0) + splitter->sizes().at(1);
    EXPECT_EQ(splitter->sizes().at(1), 200);
    EXPECT_FALSE(splitter->isCollapsible(0));
    EXPECT_EQ(button->toolTip(), "open");

    button->click();
    ASSERT_TRUE(chromalytest::waitFor([&] { return splitter->sizes().at(1) == 30; }));
    EXPECT_EQ(button->toolTip(), "closed");

    button->click();
    // Opening goes to the share of the total and not back to the initial 200 pixels: with a total
    // of 600 the pane ends at 240. One pixel of tolerance covers the rounding.
    const int expected = qRound(0.4 * total);
    ASSERT_TRUE(chromalytest::waitFor([&] { return std::abs(splitter->sizes().at(1) - expected) <= 1; }))
        << splitter->sizes().at(1) << " vs " << expected;
    delete new BaseAnimation; // drop the controller before the splitter goes
}

TEST(ScrollAreaCtrl, WheelScrollingDoesNotChangeSpinBoxes)
{
    QScrollArea area;
    auto* page = new QWidget;
    auto* spin = new QSpinBox(page);
    spin->setRange(0, 100);
    spin->setValue(50);
    area.setWidget(page);
    // Made after the spin box is on the page, because the guard covers the controls it finds when
    // it is created.
    ScrollAreaCtrl guard(&area);

    QWheelEvent toViewport(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                           Qt::NoScrollPhase, false);
    // The order matters: the page scrolls first, and the wheel event that reaches the spin box
    // right after it counts as part of that scrolling and is held back.
    QApplication::sendEvent(area.viewport(), &toViewport);
    QWheelEvent toSpin(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
    QApplication::sendEvent(spin, &toSpin);
    EXPECT_EQ(spin->value(), 50);

    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(spin, &up);
    EXPECT_EQ(spin->value(), 51) << "keys pass";

    // Lets time pass since the page last scrolled; after that the same wheel event changes the
    // value again.
    chromalytest::spin(800);
    QWheelEvent later(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(spin, &later);
    // Only a change from 51 is asked for; how far one wheel step goes is the spin box's own
    // matter.
    EXPECT_NE(spin->value(), 51) << "long after the page scrolled the spin box takes the wheel";
}

TEST(C2x2Widget, MaximisingOnePanelCollapsesTheOthersAndRestoresHalves)
{
    QWidget container;
    auto* grid = new QGridLayout(&container);
    QWidget* panels[4];
    QPushButton* buttons[4];
    for (int i = 0; i < 4; ++i) {
        panels[i] = new QWidget;
        buttons[i] = new QPushButton(panels[i]);
        // Row i / 2 and column i % 2: panel 1 lies upper right, panel 2 lower left, and panel 3 is
        // in row 1, column 1.
        grid->addWidget(panels[i], i / 2, i % 2);
    }
    container.resize(400, 300);
    container.show();
    ASSERT_TRUE(chromalytest::waitFor([&] { return panels[1]->width() > 100; }));
    BaseAnimation::add2x2Widget(panels[0], panels[1], panels[2], panels[3], buttons[0], buttons[1], buttons[2],
                                buttons[3], &container, "", "", "restore", "maximise");
    // Read before the click, because maximising sets the spacing to 0 at once and the restore must
    // bring this value back.
    const int spacing = grid->horizontalSpacing();
    buttons[0]->click();
    EXPECT_EQ(grid->horizontalSpacing(), 0);
    EXPECT_EQ(buttons[0]->toolTip(), "restore");
    buttons[1]->click(); // ignored while collapsing
    // The neighbour in the row loses its width and the panel of the other row its height. With
    // both at 0 the collapse has reached its final sizes, but its end may not have been reported
    // yet.
    ASSERT_TRUE(chromalytest::waitFor([&] { return panels[1]->width() == 0 && panels[3]->height() == 0; }));

    // The first click after the collapse may still be ignored, hence the repeated one. The tool
    // tip changes as soon as the restore starts, and the spacing is back by then too.
    ASSERT_TRUE(clickOnceTaken(buttons[0], [&] { return buttons[0]->toolTip() == "maximise"; }));
    EXPECT_EQ(grid->horizontalSpacing(), spacing);
    const QMargins m = grid->contentsMargins();
    // Half of what margins and spacing leave: at a width of 400, with margins of 9 and a spacing
    // of 6, (400 - 6 - 18) * 0.5 = 188.
    const int target = int((container.width() - spacing - m.left() - m.right()) * 0.5);
    // This is QWIDGETSIZE_MAX, Qt's "no limit". The restore lifts the limit at its end, so the
    // width is compared only after that.
    ASSERT_TRUE(chromalytest::waitFor([&] { return panels[1]->maximumWidth() == 16777215; }));
    EXPECT_NEAR(panels[1]->width(), target, 1);
    BaseAnimation::remove2x2Widgets();
    EXPECT_TRUE(BaseAnimation::c2x2_widgets().isEmpty());
}

TEST(HHideWidget, CompanionSizesApplyForTheStateThePanelIsIn)
{
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* button = new QPushButton;
    auto* panel = new QWidget;
    auto* companion = new QWidget;
    auto* other = new QWidget;
    row->addWidget(button);
    row->addWidget(panel, 1);
    row->addWidget(companion, 1);
    row->addWidget(other, 1);
    window.resize(600, 100);
    window.show();
    ASSERT_TRUE(chromalytest::waitFor([&] { return companion->width() > 100; }));
    // The companion is to be 200 wide while the panel is visible and 40 while it is hidden, but
    // neither applies until a setter or an animation uses it.
    HideWidget& hide = BaseAnimation::addHHideWidget(panel, button, "a.ico", "b.ico", "", "", {companion}, {200}, {40},
                                                     QEasingCurve::Linear, QEasingCurve::Linear, kNoCurves, kNoCurves);
    QSignalSpy finished(&hide, &HideWidget::animationFinished);
    EXPECT_EQ(companion->maximumWidth(), QWIDGETSIZE_MAX) << "construction applies no sizes";

    // A visible panel gives its companions their visible sizes at once.
    hide.setHorizontalCompanionSizes({150}, {60});
    EXPECT_EQ(companion->minimumWidth(), 150);
    EXPECT_EQ(companion->maximumWidth(), 150);
    // The limits change at once, the width itself only when the layout has run again.
    ASSERT_TRUE(chromalytest::waitFor([&] { return companion->width() == 150; }));
    // New companions take them too; the sizes stay with the list's positions.
    hide.setCompanionWidgets({other, companion});
    // The new widget stands first in the list and takes the one visible size there is, 150. With
    // two sizes set below, position 0 gives it 120 and position 1 gives the old companion 90.
    EXPECT_EQ(other->minimumWidth(), 150);
    EXPECT_EQ(other->maximumWidth(), 150);
    hide.setHorizontalCompanionSizes({120, 90}, {60, 30});
    EXPECT_EQ(other->maximumWidth(), 120);
    EXPECT_EQ(companion->maximumWidth(), 90);

    // The hide runs from the visible sizes to the hidden ones; hidden sizes
    // given while it runs apply at its end.
    button->click();
    // Just after the click the old companion is still above its hidden size of 30: the hide has
    // begun at 90 and is on its way down.
    EXPECT_GT(companion->maximumWidth(), 30);
    hide.setHorizontalCompanionSizes({120, 90}, {55, 35});
    ASSERT_TRUE(chromalytest::waitFor([&] { return finished.count() == 1; }));
    // The sizes given during the run, 55 and 35, win over the 60 and 30 the hide started with.
    EXPECT_EQ(other->maximumWidth(), 55);
    EXPECT_EQ(companion->minimumWidth(), 35);

    // While hidden the hidden sizes apply at once.
    hide.setHorizontalCompanionSizes({120, 90}, {70, 20});
    // With the panel hidden, the second list of the call is the one in force, and minimum and
    // maximum both follow without an animation.
    EXPECT_EQ(other->minimumWidth(), 70);
    EXPECT_EQ(companion->maximumWidth(), 20);
    EXPECT_TRUE(BaseAnimation::removeHideWidget(&hide));
}

TEST(BaseAnimation, RemovingTheGridsOfOneContainerLeavesTheOthers)
{
    QWidget first, second;
    QPushButton* buttons[4];
    QWidget* panels[4];
    for (int i = 0; i < 4; ++i) {
        // Panels 0 and 1 go to the first container, 2 and 3 to the second. Each container gets its
        // layout with its first panel, and its two panels stand one above the other.
        QWidget* container = i < 2 ? &first : &second;
        if (!container->layout())
            new QGridLayout(container);
        panels[i] = new QWidget;
        buttons[i] = new QPushButton(panels[i]);
        static_cast<QGridLayout*>(container->layout())->addWidget(panels[i], i % 2, 0);
    }
    first.resize(200, 300);
    second.resize(200, 300);
    first.show();
    second.show();
    ASSERT_TRUE(chromalytest::waitFor([&] { return panels[3]->height() > 50; }));
    // Clears grids that another test may have left, so that the count of exactly one below holds.
    BaseAnimation::remove2x2Widgets();
    // The last argument is the arrangement: 0 for two panels one above the other, as here, and 1
    // for two side by side.
    BaseAnimation::add1x1ContainerWidget(panels[0], panels[1], buttons[0], buttons[1], &first, "", "", "max", "normal",
                                         0);
    BaseAnimation::add1x1ContainerWidget(panels[2], panels[3], buttons[2], buttons[3], &second, "", "", "max", "normal",
                                         0);
    // With a container given, just that container's grid is removed; without one all of them are.
    BaseAnimation::remove2x2Widgets(&first);
    ASSERT_EQ(BaseAnimation::c2x2_widgets().size(), 1);

    // No controller listens to this button any more, so the click leaves the tool tip empty. The
    // same click in the second container sets "max" and collapses its lower panel.
    buttons[0]->click();
    EXPECT_TRUE(buttons[0]->toolTip().isEmpty()) << "the first container's grid is gone";
    buttons[2]->click();
    EXPECT_EQ(buttons[2]->toolTip(), "max");
    ASSERT_TRUE(chromalytest::waitFor([&] { return panels[3]->height() == 0; }));
    BaseAnimation::remove2x2Widgets();
}

TEST(C2x2Widget, RestoringKeepsTheStretchSharesAndIgnoresClicksMeanwhile)
{
    QWidget container;
    auto* grid = new QGridLayout(&container);
    QWidget* panels[4];
    QPushButton* buttons[4];
    for (int i = 0; i < 4; ++i) {
        panels[i] = new QWidget;
        buttons[i] = new QPushButton(panels[i]);
        grid->addWidget(panels[i], i / 2, i % 2);
    }
    // One panel in each row carries a stretch, 3 above and 1 below, which splits the height into
    // three quarters and one quarter. The restore has to find these shares again and not fall back
    // to halves.
    QSizePolicy top = panels[0]->sizePolicy();
    top.setVerticalStretch(3);
    panels[0]->setSizePolicy(top);
    QSizePolicy bottom = panels[3]->sizePolicy();
    bottom.setVerticalStretch(1);
    panels[3]->setSizePolicy(bottom);
    container.resize(400, 400);
    container.show();
    // More than half of the 400 pixels in the upper row shows that the stretch has taken effect
    // before the grid is put under control.
    ASSERT_TRUE(chromalytest::waitFor([&] { return panels[0]->height() > 200; }));
    // The third button is left out on purpose; buttons[2] still exists but controls nothing.
    BaseAnimation::add2x2Widget(panels[0], panels[1], panels[2], panels[3], buttons[0], buttons[1], nullptr, buttons[3],
                                &container, "", "", "restore", "maximise");
    for (QPushButton* b : buttons)
        EXPECT_TRUE(b->toolTip().isEmpty()) << "no tool tip before the first click";

    // Without a third button the others still work.
    buttons[0]->click();
    ASSERT_TRUE(chromalytest::waitFor([&] { return panels[2]->height() == 0 && panels[1]->width() == 0; }));

    ASSERT_TRUE(clickOnceTaken(buttons[0], [&] { return buttons[0]->toolTip() == "maximise"; }));
    buttons[3]->click(); // ignored while the restore runs
    // The tool tip is set when a click is taken, so an empty one proves that this click was
    // ignored.
    EXPECT_TRUE(buttons[3]->toolTip().isEmpty());
    ASSERT_TRUE(chromalytest::waitFor([&] { return panels[2]->maximumHeight() == QWIDGETSIZE_MAX; }));
    const QMargins m = grid->contentsMargins();
    // What margins and spacing leave of the height: with margins of 9 and a spacing of 6, 400 - 18
    // - 6 = 376, so the rows come out at 94 and 282.
    const int available = container.height() - m.top() - m.bottom() - grid->verticalSpacing();
    EXPECT_NEAR(panels[2]->height(), available * 0.25, 2);
    EXPECT_NEAR(panels[0]->height(), available * 0.75, 2);
    BaseAnimation::remove2x2Widgets();
}

TEST(C2x2Widget, ThreeAndTwoPanelGrids)
{
    // Three panels, arrangement 1: two on top, the third spanning the bottom row.
    QWidget container;
    auto* grid = new QGridLayout(&container);
    QWidget* panels[3];
    QPushButton* buttons[3];
    for (int i = 0; i < 3; ++i) {
        panels[i] = new QWidget;
        buttons[i] = new QPushButton(panels[i]);
    }
    grid->addWidget(panels[0], 0, 0);
    grid->addWidget(panels[1], 0, 1);
    // Row 1, column 0, one row high and two columns wide.
    grid->addWidget(panels[2], 1, 0, 1, 2);
    container.resize(400, 300);
    container.show();
    ASSERT_TRUE(chromalytest::waitFor([&] { return panels[2]->width() > 300; }));
    BaseAnimation::add2x1ContainerWidget(panels[0], panels[1], panels[2], buttons[0], buttons[1], buttons[2],
                                         &container, "", "", "max", "normal", 1);
    buttons[2]->click();
    // The upper panels share a row, so both give up their height when the spanning panel is
    // maximised.
    ASSERT_TRUE(chromalytest::waitFor([&] { return panels[0]->height() == 0 && panels[1]->height() == 0; }));
    EXPECT_GT(panels[2]->height(), 250) << "the spanning panel fills the container";
    ASSERT_TRUE(clickOnceTaken(buttons[2], [&] { return buttons[2]->toolTip() == "normal"; }));
    // The limit is lifted at the end of the restore; compared earlier, the two heights could still
    // be moving.
    ASSERT_TRUE(chromalytest::waitFor([&] { return panels[0]->maximumHeight() == QWIDGETSIZE_MAX; }));
    // No panel has a stretch here, so the two rows share the height evenly again.
    EXPECT_NEAR(panels[0]->height(), panels[2]->height(), 2);
    EXPECT_EQ(buttons[2]->toolTip(), "normal");

    // Two panels side by side with a missing second button.
    QWidget pair;
    auto* pairGrid = new QGridLayout(&pair);
    auto* left = new QWidget;
    auto* right = new QWidget;
    auto* leftButton = new QPushButton(left);
    pairGrid->addWidget(left, 0, 0);
    pairGrid->addWidget(right, 0, 1);
    pair.resize(400, 100);
    pair.show();
    ASSERT_TRUE(chromalytest::waitFor([&] { return right->width() > 150; }));
    // A null button is accepted: the left one alone drives the pair.
    BaseAnimation::add1x1ContainerWidget(left, right, leftButton, nullptr, &pair, "", "", "max", "normal", 1);
    leftButton->click();
    ASSERT_TRUE(chromalytest::waitFor([&] { return right->width() == 0; }));
    EXPECT_EQ(right->height(), left->height()) << "side by side only the width collapses";
    BaseAnimation::remove2x2Widgets();
}

// A splitter whose handle the test drags as a user would.
class DraggableSplitter : public QSplitter
{
public:
    using QSplitter::QSplitter;
    // moveSplitter() is protected in QSplitter, so the class opens it to the test. The position is
    // that of the handle: with 600 pixels for both panes, the second one gets 600 - position.
    void drag(int position, int index) { moveSplitter(position, index); }
};

TEST(VSplitter, ClosingEndsAtTheClosedSizeAndDragsSetTheOpenShare)
{
    SplitterHost host;
    auto* splitter = new DraggableSplitter(Qt::Vertical, &host);
    splitter->addWidget(new QWidget);
    splitter->addWidget(new QWidget);
    auto* button = new QPushButton(&host);
    button->move(0, 700);
    // Placed without a layout and made larger by the handle's width, so that the panes share
    // exactly 600 pixels and the sizes below can be checked to the pixel.
    splitter->setGeometry(0, 0, 100, 600 + splitter->handleWidth());
    host.resize(120, 730);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    splitter->setSizes({300, 300});
    ASSERT_EQ(splitter->sizes().at(0) + splitter->sizes().at(1), 600);

    // Closed at 30 pixels, open at 40 %, initially 300 pixels. The open-state tool tip is empty,
    // and there are no collapsible flags.
    BaseAnimation::add_splitter_downward(splitter, button, 30, 40, "", "", "closed", "", 300, QEasingCurve::Linear,
                                         QEasingCurve::Linear, {});
    host.applyShown();
    EXPECT_TRUE(splitter->isCollapsible(0)) << "without flags the first pane is made collapsible";

    // Half of 600 closes to exactly 30 pixels; an empty open-state tool tip leaves the old one.
    button->click();
    ASSERT_TRUE(chromalytest::waitFor([&] { return splitter->sizes().at(1) == 30; }));
    // The first pane takes over what the closing one gives up: 600 - 30.
    EXPECT_EQ(splitter->sizes().at(0), 570);
    EXPECT_EQ(button->toolTip(), "closed") << "a pane at the closed size counts as closed";
    button->click();
    // 40 % of 600. Nothing was dragged yet, so the default share holds and not the initial half.
    ASSERT_TRUE(chromalytest::waitFor([&] { return splitter->sizes().at(1) == 240; })) << splitter->sizes().at(1);
    EXPECT_EQ(button->toolTip(), "closed");

    // Dragged to a quarter, the next opening goes to a quarter; below 6 % back to the default.
    splitter->drag(450, 1);
    // Read back from the splitter, so the check follows the size the drag really gave.
    const int quarter = splitter->sizes().at(1);
    button->click();
    ASSERT_TRUE(chromalytest::waitFor([&] { return splitter->sizes().at(1) == 30; }));
    button->click();
    ASSERT_TRUE(chromalytest::waitFor([&] { return std::abs(splitter->sizes().at(1) - quarter) <= 1; }))
        << splitter->sizes().at(1) << " vs " << quarter;
    // 32 pixels are 5 %: still open, so the click closes it first.
    splitter->drag(568, 1);
    ASSERT_EQ(splitter->sizes().at(1), 32);
    button->click();
    ASSERT_TRUE(chromalytest::waitFor([&] { return splitter->sizes().at(1) == 30; })) << splitter->sizes().at(1);
    button->click();
    ASSERT_TRUE(chromalytest::waitFor([&] { return splitter->sizes().at(1) == 240; })) << splitter->sizes().at(1);
    // Dragged below the closed size the pane is closed: the click opens it
    // straight to the default share.
    splitter->drag(585, 1);
    ASSERT_EQ(splitter->sizes().at(1), 15);
    button->click();
    ASSERT_TRUE(chromalytest::waitFor([&] { return splitter->sizes().at(1) == 240; })) << splitter->sizes().at(1);
    delete new BaseAnimation;
}

TEST(VSplitter, InitialSizesDirectionsAndCollapsibleFlags)
{
    SplitterHost host;
    auto* upward = new QSplitter(Qt::Vertical, &host);
    upward->addWidget(new QWidget);
    upward->addWidget(new QWidget);
    upward->setGeometry(0, 0, 100, 600 + upward->handleWidth());
    auto* leftward = new QSplitter(Qt::Horizontal, &host);
    leftward->addWidget(new QWidget);
    leftward->addWidget(new QWidget);
    // The same 600 pixels for the panes as in the upright splitter, here along the width.
    leftward->setGeometry(120, 0, 600 + leftward->handleWidth(), 100);
    host.resize(740, 620);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    upward->setSizes({300, 300});
    leftward->setSizes({300, 300});
    // Set before the splitter is registered and different from Qt's default, so that the flag of 2
    // has a setting it can be seen to leave alone.
    leftward->setCollapsible(1, false);

    // Initial size 200, no button. The flags {0, 1} make the first pane not collapsible and the
    // second one collapsible.
    BaseAnimation::add_splitter_upward(upward, nullptr, 20, 50, "", "", "", "", 200, QEasingCurve::Linear,
                                       QEasingCurve::Linear, {0, 1});
    // The initial size of -1 means closed: the first pane starts at the closed size of 20, and the
    // second gets the other 580.
    BaseAnimation::add_splitter_leftward(leftward, nullptr, 20, 50, "", "", "", "", -1, QEasingCurve::Linear,
                                         QEasingCurve::Linear, {1, 2});
    host.applyShown();
    EXPECT_EQ(upward->sizes(), QList<int>({200, 400})) << "upward moves the first pane";
    EXPECT_EQ(leftward->sizes(), QList<int>({20, 580})) << "a negative initial size starts closed";
    EXPECT_FALSE(upward->isCollapsible(0));
    EXPECT_TRUE(upward->isCollapsible(1));
    EXPECT_TRUE(leftward->isCollapsible(0));
    EXPECT_FALSE(leftward->isCollapsible(1)) << "a flag of 2 leaves the pane's setting";

    // After a show the first resize applies the initial sizes once more, the second does not.
    upward->setSizes({100, 500});
    host.applyResized();
    EXPECT_EQ(upward->sizes(), QList<int>({200, 400}));
    upward->setSizes({100, 500});
    host.applyResized();
    EXPECT_EQ(upward->sizes(), QList<int>({100, 500}));
    delete new BaseAnimation;
}

TEST(ScrollAreaCtrl, GuardsTheControlsThatExistedAndOnlyThose)
{
    QScrollArea area;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* combo = new QComboBox;
    combo->addItems({"a", "b", "c"});
    // Combo box and slider start in the middle of their range, so a wheel step in either direction
    // would show.
    combo->setCurrentIndex(1);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 100);
    slider->setValue(50);
    layout->addWidget(combo);
    layout->addWidget(slider);
    area.setWidget(page);
    BaseAnimation::optimizeScrollArea(&area);
    // Made on the same page after the guard was set up, so the guard has not seen it.
    auto* late = new QDoubleSpinBox(page);
    late->setRange(0, 100);
    late->setValue(50);

    const auto wheel = [](QWidget* target) {
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    };
    // The page is scrolled first, which puts the guard in the state in which it holds wheel events
    // back from the controls.
    wheel(area.viewport());
    wheel(combo);
    wheel(slider);
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(slider->value(), 50);
    // Sent right after the guarded controls, so the time since the scrolling cannot be why this
    // one reacts.
    wheel(late);
    EXPECT_NE(late->value(), 50.0) << "a control added after the guard is not guarded";
    delete new BaseAnimation;
}

QWidget* colouredPanel(const QColor& colour)
{
    auto* panel = new QWidget;
    // A plain child widget does not paint its background by default. Without this the colour would
    // be missing from the saved pictures.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, colour);
    panel->setPalette(palette);
    return panel;
}

// Animations that follow a clock the test moves, so a picture half-way is
// taken half-way however long the machine keeps the test from running.
class ManualAnimationClock : public QAnimationDriver
{
public:
    // Replaces the driver's own time, so that installed animations stand still until moveOn() is
    // called.
    qint64 elapsed() const override { return m_now; }
    void moveOn(qint64 ms)
    {
        // The time must move before advance(), which makes the animations read it. The events are
        // processed last, so that the layout has followed the new sizes when the test reads them.
        m_now += ms;
        advance();
        QCoreApplication::processEvents();
    }

private:
    qint64 m_now = 0;
};

TEST(AnimatedContainers, PicturesHalfWay)
{
    // A slide-out panel half-way through its 800 ms hide.
    QWidget slide;
    auto* row = new QHBoxLayout(&slide);
    auto* button = new QPushButton("<<");
    QWidget* panel = colouredPanel(QColor(70, 130, 180));
    row->addWidget(button);
    row->addWidget(panel, 1);
    row->addWidget(colouredPanel(QColor(240, 200, 80)), 1);
    slide.resize(400, 120);
    slide.show();
    ASSERT_TRUE(chromalytest::waitFor([&] { return panel->width() > 100; }));
    const int open = panel->width();
    HideWidget& hide = BaseAnimation::addHHideWidget(panel, button, "", "", "", "", kNone, kNoSizes, kNoSizes,
                                                     QEasingCurve::Linear, QEasingCurve::Linear, kNoCurves, kNoCurves);
    {
        ManualAnimationClock clock;
        // Installed before the click, so the hide runs on this clock from its start. The block
        // ends with the clock uninstalled, because the grid and the splitter below run in real
        // time.
        clock.install();
        button->click();
        // In 50 ms steps of the clock to the first one under 60 % open; the
        // timer takes a new animation on at its next turn of the loop.
        for (int step = 0; step < 20 && panel->width() >= open * 0.6; ++step)
            clock.moveOn(50);
        // With a linear curve a step of 50 ms is 6.25 % of the 800 ms. The first width under 60 %
        // is thus about 56 % of the open one, clear of the lower limit of 40 %.
        EXPECT_LT(panel->width(), open * 0.6);
        EXPECT_GT(panel->width(), open * 0.4);
        chromalytest::saveGrab(&slide, QStringLiteral("slide-out-half-way"));
        // 1000 ms more go past the end of the hide from wherever it stands, so the panel must be
        // at 0.
        clock.moveOn(1000);
        EXPECT_EQ(panel->width(), 0);
        clock.uninstall();
    }
    BaseAnimation::removeHideWidget(&hide);

    // A grid collapsing towards its upper-left panel.
    QWidget container;
    auto* grid = new QGridLayout(&container);
    const QColor colours[4] = {QColor(200, 60, 60), QColor(60, 160, 60), QColor(60, 60, 200), QColor(200, 160, 40)};
    QWidget* cells[4];
    QPushButton* buttons[4];
    for (int i = 0; i < 4; ++i) {
        cells[i] = colouredPanel(colours[i]);
        buttons[i] = new QPushButton(cells[i]);
        buttons[i]->setGeometry(4, 4, 20, 20);
        grid->addWidget(cells[i], i / 2, i % 2);
    }
    container.resize(300, 240);
    container.show();
    ASSERT_TRUE(chromalytest::waitFor([&] { return cells[3]->width() > 100; }));
    // Drops grids that earlier tests may have left before this one is added.
    BaseAnimation::remove2x2Widgets();
    BaseAnimation::add2x2Widget(cells[0], cells[1], cells[2], cells[3], buttons[0], buttons[1], buttons[2], buttons[3],
                                &container, "", "", "", "");
    // Taken before the click as the measure of the collapse.
    const int cellWidth = cells[1]->width();
    buttons[0]->click();
    // Runs in real time, so the picture shows some moment after the cell fell below half its
    // width. That the first cell is wider than before shows the grid in motion towards it.
    ASSERT_TRUE(chromalytest::waitFor([&] { return cells[1]->width() < cellWidth * 0.5; }));
    EXPECT_GT(cells[0]->width(), cellWidth);
    chromalytest::saveGrab(&container, QStringLiteral("grid-collapsing-half-way"));
    BaseAnimation::remove2x2Widgets();

    // A splitter pane closing.
    QSplitter splitter(Qt::Horizontal);
    splitter.addWidget(colouredPanel(QColor(120, 120, 200)));
    splitter.addWidget(colouredPanel(QColor(200, 120, 120)));
    splitter.resize(400 + splitter.handleWidth(), 100);
    splitter.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splitter));
    splitter.setSizes({200, 200});
    QPushButton toggle;
    // No host applies the initial sizes here, so the panes start from the 200 and 200 set above.
    // The button need not be shown for click() to work.
    BaseAnimation::add_splitter_rightward(&splitter, &toggle, 20, 50, "", "", "", "", 200, QEasingCurve::Linear,
                                          QEasingCurve::Linear, {});
    toggle.click();
    // Below 120 and still above 20, the pane is between its open size of 200 and its closed size,
    // which is what the picture is to show.
    ASSERT_TRUE(chromalytest::waitFor([&] { return splitter.sizes().at(1) < 120; }));
    EXPECT_GT(splitter.sizes().at(1), 20);
    chromalytest::saveGrab(&splitter, QStringLiteral("splitter-closing-half-way"));
    // Lets the closing finish, so that the controller is not dropped in the middle of an
    // animation.
    ASSERT_TRUE(chromalytest::waitFor([&] { return splitter.sizes().at(1) == 20; }));
    delete new BaseAnimation;
}

} // namespace chromaly_animated_test

#include "AnimatedContainersTest.moc"
