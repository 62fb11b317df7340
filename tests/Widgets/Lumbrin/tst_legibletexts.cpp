// Texts of the gauges as a reader sees them, at the sizes the form designer gives them and
// larger: inside the widget, clear of each other, never below 6 pt.
#include "Lumbrin/xjqtcompass.h"
#include "Lumbrin/xjqtdroplist.h"
#include "Lumbrin/xjqtlinearizationplot.h"
#include "Lumbrin/xjqtradialchart.h"
#include "Lumbrin/xjqttargetgraph.h"
#include "paintrecorder.h"
#include "testsupport.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using lumbrintest::PaintOp;

// Each case gets a fresh widget, resized and painted into a list of paint operations, which
// textProblems then searches; an empty string means nothing was found. A gauge runs at more than
// one size because texts that keep apart in a large widget can collide in a small one.
TEST(LegibleTexts, GaugesKeepTheirTextsInsideApartAndReadable)
{
    struct Case
    {
        const char* name;
        QSize size;
        // Returns a new widget without a parent, so the caller owns it; the loop hands it to a
        // unique_ptr, which deletes it before the next case begins.
        std::function<QWidget*()> make;
    };
    auto linearization = [] { return new XJQtLinearizationPlot; };
    auto radial = [] { return new XJQtRadialChart; };
    auto target = [] { return new XJQtTargetGraph; };
    auto compass = [] { return new XJQtCompass; };
    // Turns on the optional texts, so the layout has more labels to keep apart than in the plain
    // linearization cases.
    auto linearizationWithValues = [] {
        auto* plot = new XJQtLinearizationPlot;
        plot->setShowXLabels(true);
        plot->setShowCurrentValue(true);
        plot->setShowCurrentCalibrationValue(true);
        plot->setCurrentPercentage(42.5);
        plot->setCurrentCalibrationUnit("%");
        return plot;
    };
    const Case cases[] = {
        {"linearization", {300, 200}, linearization},
        {"linearization", {640, 480}, linearization},
        {"linearization", {500, 400}, linearization},
        {"linearization_values", {300, 200}, linearizationWithValues},
        {"linearization_values", {640, 480}, linearizationWithValues},
        {"radialchart", {100, 100}, radial},
        {"radialchart", {200, 150}, radial},
        {"radialchart", {640, 480}, radial},
        {"targetgraph", {300, 100}, target},
        {"targetgraph", {640, 480}, target},
        {"compass", {100, 100}, compass},
        {"compass", {200, 200}, compass},
        {"compass", {640, 480}, compass},
    };
    for (const Case& c : cases) {
        // The size is part of the name, as in legible_compass_200x200, so two runs of one gauge
        // differ in the trace and in the saved picture.
        const QString name = QStringLiteral("legible_%1_%2x%3").arg(c.name).arg(c.size.width()).arg(c.size.height());
        SCOPED_TRACE(name.toStdString());
        std::unique_ptr<QWidget> widget(c.make());
        widget->resize(c.size);
        const auto ops = lumbrintest::record(widget.get());
        lumbrintest::saveGrab(widget.get(), name);
        EXPECT_EQ(lumbrintest::textProblems(ops, QRectF(QPointF(0, 0), QSizeF(c.size))), QString());
        // A widget that painted no text at all would have no text problems either, so at least one
        // text must have been recorded.
        EXPECT_FALSE(lumbrintest::only(ops, PaintOp::Text).empty());
    }
}

TEST(LegibleTexts, LinearizationRangeEndsAreWrittenPlainly)
{
    XJQtLinearizationPlot plot;
    plot.resize(640, 480);
    plot.setShowXLabels(true);
    const auto ops = lumbrintest::record(&plot);
    // -100 with two value decimals was written "-1e+02".
    EXPECT_NE(lumbrintest::findText(ops, "-100mm"), nullptr);
    EXPECT_NE(lumbrintest::findText(ops, "100mm"), nullptr);
    EXPECT_NE(lumbrintest::findText(ops, "10V"), nullptr);
    // Goes through all texts, so an exponent in a label not named above fails as well.
    for (const PaintOp& op : lumbrintest::only(ops, PaintOp::Text))
        EXPECT_FALSE(op.text.contains("e+")) << op.text.toStdString();
}

TEST(LegibleTexts, DropListElidesALongItemBeforeItsArrow)
{
    XJQtDropList list;
    list.addItems({"A very long entry that cannot fit into the closed list", "B"});
    list.resize(160, 25);
    list.show();
    const QImage image = lumbrintest::saveGrab(&list, "droplist_long_item");
    const auto ops = lumbrintest::record(&list);
    const auto texts = lumbrintest::only(ops, PaintOp::Text);
    // Stops here on any other count, because the checks below read element 0.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].text.endsWith(QChar(0x2026))) << texts[0].text.toStdString();
    // The arrow takes the 18 px before the right margin of 18 px: the text ends before it.
    EXPECT_LT(lumbrintest::textExtent(texts[0]).right(), 160 - 1 - 18 - 18);
    // No dark text pixel between the arrow's left edge and the text's end.
    bool textUnderArrow = false;
    // Columns 124 to 141 are the arrow's 18 px; rows 2 to 22 leave out two rows at the top and
    // bottom, where a dark frame would count as text. The arrow itself must stay at a grey of 60
    // or more for this check to hold.
    for (int x = 160 - 18 - 18; x < 160 - 18; ++x)
        for (int y = 2; y < 23; ++y)
            textUnderArrow = textUnderArrow || qGray(image.pixel(x, y)) < 60;
    EXPECT_FALSE(textUnderArrow);
}
