// The colour widget base: defaults, the update cycle, the cursor colour rule and the
// tooltip label with its five modes, text and placement.
#include "ChromalyTestSupport.h"

#include "Chromaly/xjqtciexychromaticitydiagram.h"
#include "Chromaly/xjqtcolorintensitygradientchart.h"
#include "Chromaly/xjqtcolorrectangle.h"
#include "Chromaly/xjqtcolorwheel.h"
#include "xjqtcolorwidgetbase_p.h"

#include <QLabel>
#include <QMetaEnum>
#include <QMouseEvent>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>

namespace chromaly_base_test {

using CS = XJQtColorWidgetBase;

// Goes through the static get() to state that has no public getter, such as convertedValues,
// rgbValues, effectiveCursorColor and toolTipLabel. The tests below read results from there right
// after a public call.
XJQtColorWidgetBasePrivate* priv(CS* widget)
{
    return XJQtColorWidgetBasePrivate::get(widget);
}

// The widgets have no parent, so the vector owns them and deletes them when it goes. The list is
// kept by hand: a class left out of it gets none of the default checks.
std::vector<std::unique_ptr<CS>> everyWidget()
{
    std::vector<std::unique_ptr<CS>> widgets;
    widgets.emplace_back(new XJQtCiexyChromaticityDiagram);
    widgets.emplace_back(new XJQtColorIntensityGradientChart);
    widgets.emplace_back(new XJQtColorRectangle);
    widgets.emplace_back(new XJQtColorWheel);
    return widgets;
}

TEST(ColorWidgetBase, DefaultsOfEveryWidget)
{
    // The temporary vector lives until the loop ends, so the references to its elements stay valid
    // in the body.
    for (const auto& w : everyWidget()) {
        SCOPED_TRACE(w->metaObject()->className());
        EXPECT_EQ(w->getFirstColorValue(), 0.0);
        EXPECT_EQ(w->getInputColorSpace(), CS::RGB);
        EXPECT_EQ(w->getTooltipMode(), CS::SHOW_NEVER);
        EXPECT_EQ(w->getTooltipPosition(), CS::MOUSE_CURSOR);
        EXPECT_TRUE(w->cursorColorAutomaticModeEnabled());
        EXPECT_EQ(w->getCursorRadius(), 1.0);
        EXPECT_EQ(w->sizeHint(), QSize(350, 350));
        EXPECT_EQ(w->minimumSizeHint(), QSize(350, 350));
        EXPECT_TRUE(w->hasMouseTracking());
        // setPimpl records the space the widget draws in.
        EXPECT_EQ(priv(w.get())->convertedColorSpace, w->neededInputColorSpace());
        EXPECT_EQ(priv(w.get())->toolTipLabel->parentWidget(), w.get());
        // isHidden() reads the label's own state. isVisible() would be false for any child of a
        // window that was never shown and would prove nothing here.
        EXPECT_TRUE(priv(w.get())->toolTipLabel->isHidden());
    }
}

TEST(ColorWidgetBase, EnumerationsAndPropertiesAreInTheMetaObject)
{
    const QMetaObject& mo = CS::staticMetaObject;
    // An unknown name gives index -1 and an invalid QMetaEnum. Its keyToValue() returns -1, so
    // none of the values expected below can match when an enumeration is missing from the meta
    // object.
    const QMetaEnum modes = mo.enumerator(mo.indexOfEnumerator("TooltipMode"));
    ASSERT_TRUE(modes.isValid());
    // With five keys and SHOW_ON_CLICK at 4, a key inserted before it would shift its value and
    // fail here.
    EXPECT_EQ(modes.keyCount(), 5);
    EXPECT_EQ(modes.keyToValue("SHOW_ON_CLICK"), 4);
    const QMetaEnum spaces = mo.enumerator(mo.indexOfEnumerator("COLOR_SPACE"));
    EXPECT_EQ(spaces.keyToValue("LCh99"), 9);
    EXPECT_EQ(mo.enumerator(mo.indexOfEnumerator("LIGHT_SOURCE")).keyToValue("F11"), 8);
    EXPECT_EQ(mo.enumerator(mo.indexOfEnumerator("OBSERVER")).keyToValue("TenDegrees"), 1);
    EXPECT_EQ(mo.enumerator(mo.indexOfEnumerator("TooltipPosition")).keyToValue("PLOT_CURSOR"), 0);

    // The designer sets the enumerations by name.
    XJQtColorRectangle w;
    // setProperty() returns true only for a declared property that accepts the value. An
    // undeclared name would become a dynamic property and return false, and so would an unknown
    // key.
    EXPECT_TRUE(w.setProperty("inputColorSpace", QStringLiteral("LAB")));
    EXPECT_EQ(w.getInputColorSpace(), CS::LAB);
    EXPECT_TRUE(w.setProperty("toolTipMode", QStringLiteral("SHOW_ALWAYS_HOVER")));
    EXPECT_EQ(w.getTooltipMode(), CS::SHOW_ALWAYS_HOVER);
    EXPECT_TRUE(w.setProperty("cursorRadius", 15.0));
    EXPECT_EQ(w.getCursorRadius(), 15.0);
}

TEST(ColorWidgetBase, UpdateCycleConvertsIntoTheWidgetsSpaceAndRgb)
{
    XJQtColorIntensityGradientChart w; // draws in HSV and keeps the base's cursor rule
    w.setInputColorSpace(CS::LAB);
    w.setColorValues(53.2328, 80.1093, 67.2201); // red
    XJQtColorWidgetBasePrivate* d = priv(&w);
    EXPECT_EQ(d->convertedColorSpace, CS::HSV);
    // The tolerance does not wrap round the circle: a hue of 359.99 would fail, although it is as
    // red as 0.01.
    EXPECT_NEAR(d->convertedValues[0], 0.0, 0.05);
    EXPECT_NEAR(d->convertedValues[1], 100.0, 0.05);
    EXPECT_NEAR(d->rgbValues[0], 255.0, 0.05);
    // The getter returns the input as it was given, here the L* of 53.2328, and not the converted
    // hue of 0.
    EXPECT_EQ(w.getFirstColorValue(), 53.2328);

    // A failed conversion leaves zeros and the cycle goes on.
    w.setInputColorSpace(CS::RGB);
    w.setColorValues(300, 0, 0);
    EXPECT_EQ(d->convertedValues[0], 0.0);
    // The red set before left about 255 here, so a zero shows that a failed conversion clears the
    // old result instead of keeping it.
    EXPECT_EQ(d->rgbValues[0], 0.0);
    EXPECT_EQ(w.getFirstColorValue(), 300.0);

    // The light source takes effect at the next colour update, not before.
    w.setInputColorSpace(CS::LAB);
    w.setColorValues(50, 20, 20);
    const double hueD65 = d->convertedValues[0];
    w.setInputColorLuminance(CS::A);
    // An exact comparison is right, because nothing may be computed again between the two reads.
    EXPECT_EQ(d->convertedValues[0], hueD65);
    // The same three values are set again on purpose. A shortcut that skipped unchanged input
    // would keep the old hue, and the new light source would never take effect.
    w.setColorValues(50, 20, 20);
    EXPECT_NE(d->convertedValues[0], hueD65);
    EXPECT_EQ(d->lightSource, CS::A);
}

TEST(ColorWidgetBase, AutomaticCursorColorFollowsTheLuma)
{
    struct Row
    {
        const char* name;
        double rgb[3];
        QColor cursor;
    };
    const Row rows[] = {
        {"black", {0, 0, 0}, Qt::white},
        {"white", {255, 255, 255}, Qt::black},
        {"green, luma 182.4", {0, 255, 0}, Qt::black},
        {"red, luma 54.2", {255, 0, 0}, Qt::white},
        {"luma just below 160", {159, 159, 159}, Qt::white},
        {"luma just above 160", {161, 161, 161}, Qt::black},
    };
    // The chart's input space is RGB by default, so the rows go in directly. The colour rectangle
    // would not do here: it judges the colour at full value and gives black a black cursor.
    XJQtColorIntensityGradientChart w;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        w.setColorValues(row.rgb[0], row.rgb[1], row.rgb[2]);
        EXPECT_EQ(priv(&w)->effectiveCursorColor, row.cursor);
    }

    // A set colour is ignored while the automatic colour is on.
    w.setColorValues(0, 0, 0);
    w.setCursorColor(Qt::red);
    // The red is dropped and not stored for later: the getter still returns black, and black is
    // also what appears once the automatic mode is switched off below.
    EXPECT_EQ(w.getCursorColor(), QColor(Qt::black));
    EXPECT_EQ(priv(&w)->effectiveCursorColor, QColor(Qt::white));

    w.enableCursorColorAutomaticMode(false);
    // The switch takes effect at once, with no new colour set.
    EXPECT_EQ(priv(&w)->effectiveCursorColor, QColor(Qt::black));
    w.setCursorColor(Qt::red);
    EXPECT_EQ(w.getCursorColor(), QColor(Qt::red));
    EXPECT_EQ(priv(&w)->effectiveCursorColor, QColor(Qt::red));
}

// Each test gets a fresh fixture, so mode, position, callback and click state never carry over
// from one test to the next.
class ColorToolTipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // At this size the cursor's place is easy to work out: x equals the hue in degrees, and y
        // is 300 - 3 x saturation. Changing the size breaks the numbers in the placement test.
        widget.resize(360, 300);
        widget.move(0, 0);
    }

    void showWidget()
    {
        widget.show();
        // A failed ASSERT returns from this helper only; the calling test goes on with its next
        // line.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }

    QLabel* label() { return priv(&widget)->toolTipLabel; }
    // This asks for the label's own state, so a result of false means the label was really hidden,
    // not just that its window is not on screen.
    bool labelShown() { return !label()->isHidden(); }

    XJQtColorRectangle widget;
};

TEST_F(ColorToolTipTest, LabelLooksAndReadsAsSpecified)
{
    // The style sheet is compared character by character, double space included.
    EXPECT_EQ(
        label()->styleSheet(),
        QStringLiteral("QLabel { background-color: white;  padding: 3px; border: 1px solid black; color: #5b5b5b}"));
    EXPECT_EQ(label()->font().key(), QToolTip::font().key());
    EXPECT_EQ(widget.getToolTipFont().key(), QToolTip::font().key());
    EXPECT_NE(label()->graphicsEffect(), nullptr);

    widget.setInputColorSpace(CS::LAB);
    widget.setColorValues(50, 10, -20);
    EXPECT_EQ(priv(&widget)->defaultToolTipText(), QStringLiteral("Color Space: L*a*b*\nL*: 50\na*: 10\nb*: -20"));

    // The values are not set again, so 50, 10 and -20 survive the change of space. A space without
    // names of its own shows NO INFO in their place and still prints the numbers.
    widget.setInputColorSpace(CS::LAST_COLOR_SPACE);
    EXPECT_EQ(priv(&widget)->defaultToolTipText(),
              QStringLiteral("Color Space: NO INFO\nNO INFO: 50\nNO INFO: 10\nNO INFO: -20"));

    QFont big = widget.getToolTipFont();
    big.setPointSize(big.pointSize() + 6);
    widget.setToolTipFont(big);
    EXPECT_EQ(widget.getToolTipFont().key(), big.key());
}

TEST_F(ColorToolTipTest, NeverShownWidgetShowsNoLabel)
{
    // Following the plot cursor keeps the mouse out of this test, and SHOW_ALWAYS rules out the
    // mode. That leaves the unshown widget as the reason for the missing label.
    widget.setTooltipPosition(CS::PLOT_CURSOR);
    widget.setTooltipMode(CS::SHOW_ALWAYS);
    widget.setColorValues(10, 20, 30);
    EXPECT_FALSE(labelShown());
}

TEST_F(ColorToolTipTest, ShowOnClickToggles)
{
    showWidget();
    widget.setTooltipMode(CS::SHOW_ON_CLICK);
    // Choosing the mode shows nothing by itself; it takes a press. The press toggles the label and
    // the release leaves it alone.
    EXPECT_FALSE(labelShown());
    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_TRUE(labelShown());
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_TRUE(labelShown());
    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_FALSE(labelShown());
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(30, 30));
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(30, 30));
    ASSERT_TRUE(labelShown());

    // The click's state survives a change of mode.
    widget.setTooltipMode(CS::SHOW_NEVER);
    // Even SHOW_NEVER does not take away a label that a click has put up.
    EXPECT_TRUE(labelShown());
    widget.hide();
    // Hiding a parent does not make isHidden() true for its children, so the label itself must
    // have been hidden.
    EXPECT_FALSE(labelShown());
}

TEST_F(ColorToolTipTest, ShowWhilePressedFollowsTheLeftButton)
{
    showWidget();
    widget.setTooltipMode(CS::SHOW_WHILE_PRESSED);
    QTest::mousePress(&widget, Qt::RightButton, {}, QPoint(30, 30));
    EXPECT_FALSE(labelShown());
    QTest::mouseRelease(&widget, Qt::RightButton, {}, QPoint(30, 30));
    QTest::mousePress(&widget, Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_TRUE(labelShown());
    QTest::mouseRelease(&widget, Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_FALSE(labelShown());
}

TEST_F(ColorToolTipTest, PlotCursorPlacementAndHoverCallback)
{
    showWidget();
    widget.setInputColorSpace(CS::HSV);
    widget.setTooltipPosition(CS::PLOT_CURSOR);
    widget.setTooltipMode(CS::SHOW_ALWAYS);

    // In the middle: 20 px right of the cursor.
    widget.setColorValues(90, 80, 100);
    ASSERT_TRUE(labelShown());
    EXPECT_EQ(label()->text(), QStringLiteral("Color Space: HSV\nH: 90\nS: 80\nV: 100"));
    // Hue 90 gives x = 90 and saturation 80 gives y = 300 - 240 = 60; the label's top left corner
    // stands 20 px to the right of that point.
    EXPECT_EQ(label()->pos(), QPoint(90 + 20, 60));

    // Near the right edge the label stands left of the cursor, 40 px more than its width.
    widget.setColorValues(350, 80, 100);
    // At x = 350 the usual place would be 370, beyond the widget's 360 px. A label 100 px wide
    // would go to 370 - 100 - 40 = 230.
    EXPECT_EQ(label()->x(), 350 + 20 - label()->width() - 40);
    EXPECT_GE(label()->x(), 0);

    // Near the bottom it is lifted by its height.
    widget.setColorValues(90, 10, 100);
    // Saturation 10 puts the cursor at y = 300 - 30 = 270, so the label ends at the cursor's
    // height instead of running out at the bottom.
    EXPECT_EQ(label()->y(), 270 - label()->height());

    // The callback gets the input values and space; a longer text is placed with its own width.
    CS::COLOR_SPACE seenSpace = CS::RGB;
    // The starting values differ from the ones expected later, so the checks can pass only if the
    // callback ran.
    double seen[3] = {0, 0, 0};
    // The lambda refers to locals of this test, while the widget belongs to the fixture and lives
    // longer. The empty callback registered below replaces it.
    widget.registerHoverCallback([&](double a, double b, double c, CS::COLOR_SPACE space) {
        seen[0] = a;
        seen[1] = b;
        seen[2] = c;
        seenSpace = space;
        return QStringLiteral("a longer text from the page's callback");
    });
    widget.setColorValues(300, 80, 100);
    EXPECT_EQ(seenSpace, CS::HSV);
    EXPECT_EQ(seen[0], 300.0);
    EXPECT_EQ(seen[2], 100.0);
    EXPECT_EQ(label()->text(), QStringLiteral("a longer text from the page's callback"));
    // Too wide to stand left of the cursor: it is kept inside the widget.
    ASSERT_LT(label()->width(), widget.width());
    // This makes sure the case is the intended one: with a width of 290, the place to the left
    // would be 320 - 290 - 40 = -10, outside the widget.
    ASSERT_GT(label()->width() + 40, 300 + 20);
    EXPECT_TRUE(widget.rect().contains(label()->geometry())) << label()->geometry().x();
    chromalytest::saveGrab(&widget, QStringLiteral("tooltip-near-right-edge"));

    // An empty callback restores the default text.
    widget.registerHoverCallback({});
    widget.setColorValues(90, 80, 100);
    EXPECT_TRUE(label()->text().startsWith(QStringLiteral("Color Space: HSV")));

    // A hidden cursor hides a label that follows it.
    widget.hideCursor();
    EXPECT_FALSE(labelShown());
    widget.setColorValues(90, 80, 100);
    EXPECT_FALSE(labelShown());
    widget.showCursor();
    widget.setColorValues(90, 80, 100);
    EXPECT_TRUE(labelShown());
}

TEST_F(ColorToolTipTest, HoverModesFollowThePointer)
{
    showWidget();
    widget.setTooltipMode(CS::SHOW_ALWAYS_HOVER);
    // A plain Enter event carries no position, so the label's place has to come from the real
    // pointer, which must be moved first. At (40, 40) the label goes to (60, 40).
    QCursor::setPos(widget.mapToGlobal(QPoint(40, 40)));
    QEvent enter(QEvent::Enter);
    // sendEvent() delivers at once, so the result can be checked on the next line without running
    // the event loop.
    QCoreApplication::sendEvent(&widget, &enter);
    EXPECT_TRUE(labelShown());
    EXPECT_EQ(label()->pos(), QPoint(60, 40));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&widget, &leave);
    EXPECT_FALSE(labelShown());

    // A label that follows the mouse stays when the cursor is hidden ... until it is placed again.
    widget.setTooltipMode(CS::SHOW_ALWAYS);
    QCoreApplication::sendEvent(&widget, &enter);
    ASSERT_TRUE(labelShown());
    widget.hideCursor();
    EXPECT_TRUE(labelShown());
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 40), widget.mapToGlobal(QPoint(50, 40)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &move);
    EXPECT_FALSE(labelShown());

    // Outside the widget nothing shows.
    widget.showCursor();
    // The mode is still SHOW_ALWAYS and the cursor is shown again, so the pointer's place outside
    // the 360 x 300 widget is the only reason left for hiding the label.
    QCursor::setPos(widget.mapToGlobal(QPoint(500, 500)));
    widget.setColorValues(1, 2, 3);
    EXPECT_FALSE(labelShown());
}

} // namespace chromaly_base_test
