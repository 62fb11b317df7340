// The animated-container layer, compiled into this binary (libLumbrin keeps it hidden).
#include "baseanimation.h"
#include "hidewidget.h"
#include "imagebuttonstylesheet.h"
#include "scrollareactrl.h"
#include "testsupport.h"

#include <QApplication>
#include <QGridLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSplitter>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// Empty arguments for panels that have no companion widgets, and so no companion sizes or curves
// either.
const QVector<QWidget*> kNone;
const QVector<int> kNoSizes;
const QVector<QEasingCurve::Type> kNoCurves;

// Q_OBJECT gives the class its own meta-object name, which is what the registration test below
// depends on.
class Flankpane : public QWidget
{
    Q_OBJECT
};

// Needs its own Q_OBJECT: without it the meta-object would report the base class name and the test
// could not tell the two apart.
class DerivedFlankpane : public Flankpane
{
    Q_OBJECT
};

} // namespace

TEST(ImageButtonStyleSheet, BuildsNormalHoverAndPressedImages)
{
    // Compares the whole sheet, line breaks included; the hover and pressed images come from
    // inserting _m and _p before the extension.
    EXPECT_EQ(imageButtonStyleSheet(":/images/fullscreen_24px.ico"),
              "QPushButton{background-image: url(:/images/fullscreen_24px.ico);border: none;background-position: "
              "center;background-repeat: no-repeat;} \r\nQPushButton:hover{ background-image: "
              "url(:/images/fullscreen_24px_m.ico); border: none; }\r\nQPushButton:pressed{ background-image: "
              "url(:/images/fullscreen_24px_p.ico); border: none;}");
    EXPECT_TRUE(imageButtonStyleSheet("no_dot").isEmpty());
    // With several dots the first part takes the suffix and the second serves as the extension, so
    // "a.b.c" yields a_m.b for the hover image.
    EXPECT_TRUE(imageButtonStyleSheet("a.b.c").contains("url(a_m.b)"));
}

TEST(HHideWidget, CollapsesAndRestoresWithBlockedButton)
{
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* panel = new QWidget;
    panel->setMinimumWidth(10);
    auto* rest = new QWidget;
    auto* button = new QPushButton;
    row->addWidget(button);
    row->addWidget(panel, 1);
    row->addWidget(rest, 1);
    window.resize(400, 100);
    window.show();
    // The layout must have given the panel its real width first, because the width read on the
    // next line is what reopening has to restore.
    ASSERT_TRUE(lumbrintest::waitFor([&] { return panel->width() > 100; }));
    const int open = panel->width();

    HideWidget& hide = BaseAnimation::addHHideWidget(panel, button, ":/h.ico", ":/v.ico", "tip hidden", "tip visible",
                                                     kNone, kNoSizes, kNoSizes, QEasingCurve::OutCubic,
                                                     QEasingCurve::OutCubic, kNoCurves, kNoCurves);
    EXPECT_EQ(button->toolTip(), "tip visible");
    EXPECT_EQ(button->styleSheet(), imageButtonStyleSheet(":/v.ico"));
    // The spies are attached after registration, so they count just what the clicks below cause.
    QSignalSpy started(&hide, &HideWidget::animationStarted);
    QSignalSpy finished(&hide, &HideWidget::animationFinished);
    QSignalSpy clicks(button, &QPushButton::clicked);

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(started.count(), 1);
    // The two signals carry opposite values for one hide: true when it starts, with the panel
    // still open, and false when it ends.
    EXPECT_TRUE(started.at(0).at(0).toBool());
    EXPECT_EQ(button->toolTip(), "tip hidden");
    // Lands while the button's signals are blocked, so even the spy on clicked() misses it and the
    // count stays at 1.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(lumbrintest::waitFor([&] { return finished.count() == 1; }));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_EQ(clicks.count(), 1) << "the click during the animation reached nobody";
    EXPECT_EQ(panel->maximumWidth(), 0);
    EXPECT_EQ(started.count(), 1);

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(lumbrintest::waitFor([&] { return finished.count() == 2; }));
    EXPECT_TRUE(finished.at(1).at(0).toBool());
    // Reopening pins the panel: minimum and maximum both equal the width it had before the hide,
    // not the minimum of 10 set at the start.
    EXPECT_EQ(panel->minimumWidth(), open);
    EXPECT_EQ(panel->maximumWidth(), open);

    EXPECT_TRUE(BaseAnimation::removeHideWidget(&hide));
    // The controller left the registry with the first call, so a second removal finds nothing and
    // reports false.
    EXPECT_FALSE(BaseAnimation::removeHideWidget(&hide));
}

TEST(HHideWidget, RemovedMidAnimationLeavesTheButtonWorking)
{
    QWidget panel;
    panel.resize(200, 50);
    QPushButton button;
    HideWidget& hide = BaseAnimation::addHHideWidget(&panel, &button, "a.ico", "b.ico", "", "", kNone, kNoSizes,
                                                     kNoSizes, QEasingCurve::Linear, QEasingCurve::Linear, kNoCurves,
                                                     kNoCurves);
    // No event loop runs between this click and the removal, so the animation cannot finish and
    // the button is still blocked when its controller goes.
    button.click();
    EXPECT_TRUE(button.signalsBlocked());
    EXPECT_TRUE(BaseAnimation::removeHideWidget(&hide));
    EXPECT_FALSE(button.signalsBlocked());
}

TEST(VHideWidget, CompanionsFollowAndAClickDuringAHideRestartsIt)
{
    QWidget panel;
    panel.resize(100, 300);
    QWidget companion;
    QPushButton button;
    // The single companion has size 40 while the panel is open and 120 while it is hidden.
    HideWidget& hide = BaseAnimation::addVHideWidget(&panel, &button, "a.ico", "b.ico", "", "", {&companion}, {40},
                                                     {120}, QEasingCurve::Linear, QEasingCurve::Linear, kNoCurves,
                                                     kNoCurves);
    QSignalSpy finished(&hide, &HideWidget::animationFinished);
    button.click();
    // Gives the hide time to get under way before the second click, which has to arrive while it
    // is still running.
    lumbrintest::spin(200);
    EXPECT_FALSE(button.signalsBlocked()) << "the vertical panel lets clicks through";
    button.click();
    // The second click must not turn the hide into a reopening: the panel still ends at height 0,
    // with at least two finish signals.
    ASSERT_TRUE(lumbrintest::waitFor([&] { return panel.maximumHeight() == 0 && finished.count() >= 2; }));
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
    // The registry is static and shared by the tests in this binary, so the checks compare with
    // its size at the start instead of zero.
    const int before = BaseAnimation::flankpanes().size();
    BaseAnimation::addFlankpane(&derived);
    BaseAnimation::addFlankpane(&other);
    EXPECT_EQ(BaseAnimation::flankpanes().size(), before);
    BaseAnimation::addFlankpane(&pane);
    BaseAnimation::addFlankpane(&pane);
    BaseAnimation::addFlankpaneTab(&pane);
    // Three calls for the same pane add two entries in total, while the derived class and the
    // plain widget added none.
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
    const int panes = BaseAnimation::flankpanes().size();
    {
        // This instance registered nothing, yet its destructor clears the static lists of
        // controllers filled above.
        BaseAnimation owner;
    }
    EXPECT_TRUE(BaseAnimation::h_hide_widgets().isEmpty());
    EXPECT_TRUE(BaseAnimation::v_splitters().isEmpty());
    EXPECT_TRUE(BaseAnimation::scroll_area_ctrls().isEmpty());
    // Recorded panes are not controllers and stay in their list when an owner dies.
    EXPECT_EQ(BaseAnimation::flankpanes().size(), panes);
}

namespace {

// Joins a real widget with the animation base. BaseAnimation::showEvent() takes no event and is
// not the virtual that Qt calls, so applyShown() runs it by hand.
class SplitterHost : public QWidget, public BaseAnimation
{
public:
    void applyShown() { BaseAnimation::showEvent(); }
};

} // namespace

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
    ASSERT_TRUE(lumbrintest::waitFor([&] { return splitter->height() > 500; }));
    // The lower pane closes to 30 pixels, opens to a 40 percent share and starts at 200 pixels.
    BaseAnimation::add_splitter_downward(splitter, button, 30, 40, "", "", "closed", "open", 200,
                                         QEasingCurve::Linear, QEasingCurve::Linear, {0, 2});
    // Applies the start size, which must come after the splitter has been laid out at its full
    // height.
    host.applyShown();
    // Sums the two panes without the handle, as this is the length the opening share refers to.
    const int total = splitter->sizes().at(0) + splitter->sizes().at(1);
    EXPECT_EQ(splitter->sizes().at(1), 200);
    EXPECT_FALSE(splitter->isCollapsible(0));
    EXPECT_EQ(button->toolTip(), "open");

    button->click();
    ASSERT_TRUE(lumbrintest::waitFor([&] { return splitter->sizes().at(1) == 30; }));
    EXPECT_EQ(button->toolTip(), "closed");

    button->click();
    // Opening goes to the share and not back to the start size: a total of 600 gives 240 instead
    // of 200. The check below allows one pixel for rounding.
    const int expected = qRound(0.4 * total);
    ASSERT_TRUE(lumbrintest::waitFor([&] { return std::abs(splitter->sizes().at(1) - expected) <= 1; }))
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
    ScrollAreaCtrl guard(&area);

    QWheelEvent toViewport(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                           Qt::NoScrollPhase, false);
    // Scrolling the page comes first, since it is what makes the guard hold back wheel events
    // meant for the spin box.
    QApplication::sendEvent(area.viewport(), &toViewport);
    QWheelEvent toSpin(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
    QApplication::sendEvent(spin, &toSpin);
    EXPECT_EQ(spin->value(), 50);

    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(spin, &up);
    EXPECT_EQ(spin->value(), 51) << "keys pass";

    // Waits until the guard no longer regards the page as being scrolled; the same wheel event
    // then reaches the spin box.
    lumbrintest::spin(800);
    QWheelEvent later(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(spin, &later);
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
        // Fills the grid row by row: panels 0 and 1 on top, 2 and 3 below, so index 3 lands in row
        // 1, column 1.
        grid->addWidget(panels[i], i / 2, i % 2);
    }
    container.resize(400, 300);
    container.show();
    ASSERT_TRUE(lumbrintest::waitFor([&] { return panels[1]->width() > 100; }));
    BaseAnimation::add2x2Widget(panels[0], panels[1], panels[2], panels[3], buttons[0], buttons[1], buttons[2],
                                buttons[3], &container, "", "", "restore", "maximise");
    // Read before the click, because maximising sets the spacing to zero and restoring has to
    // bring this value back.
    const int spacing = grid->horizontalSpacing();
    buttons[0]->click();
    EXPECT_EQ(grid->horizontalSpacing(), 0);
    EXPECT_EQ(buttons[0]->toolTip(), "restore");
    buttons[1]->click(); // ignored while collapsing
    // Panel 1 shares the row of the maximised panel and loses its width; panel 3 sits in the other
    // row and loses its height.
    ASSERT_TRUE(lumbrintest::waitFor([&] { return panels[1]->width() == 0 && panels[3]->height() == 0; }));
    lumbrintest::spin(150); // let the collapse group report its end

    buttons[0]->click();
    EXPECT_EQ(grid->horizontalSpacing(), spacing);
    const QMargins m = grid->contentsMargins();
    // Half of what margins and spacing leave: with a width of 400, a spacing of 6 and side margins
    // of 9 this is (400 - 6 - 18) / 2 = 188.
    const int target = int((container.width() - spacing - m.left() - m.right()) * 0.5);
    // 16777215 is Qt's QWIDGETSIZE_MAX, so this waits until the panel is free to grow again, after
    // the animation has let go of its limits.
    ASSERT_TRUE(lumbrintest::waitFor([&] { return panels[1]->maximumWidth() == 16777215; }));
    EXPECT_NEAR(panels[1]->width(), target, 1);
    // The list is static, so it is emptied here before the panels it refers to are destroyed with
    // the container.
    BaseAnimation::remove2x2Widgets();
    EXPECT_TRUE(BaseAnimation::c2x2_widgets().isEmpty());
}

#include "tst_animated_containers.moc"
