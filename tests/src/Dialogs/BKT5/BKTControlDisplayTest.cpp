// The BKT controller's front: the geometry of the panel at two sizes, read
// back from the painted pixels, the colour derived from the given values
// with the corrections, the setters that refuse what does not fit, and the
// hover label of a channel.
#include "Dialogs/BKT5/BKTControlDisplay.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

// Shows the display, lets pending events run, then grabs it into an image. The assertions look at
// the returned image; the PNG in the artifact directory is a by-product for people. The tests use
// widget coordinates as pixel coordinates, which holds at a device pixel ratio of 1.
QImage render(BKTControlDisplay& display, const QString& name)
{
    display.show();
    QApplication::processEvents();
    const QImage image = display.grab().toImage();
    QDir().mkpath(QStringLiteral(SORVEX_ARTIFACT_DIR));
    image.save(QStringLiteral(SORVEX_ARTIFACT_DIR "/%1.png").arg(name));
    return image;
}

// Delivers a mouse move straight to the widget and returns once it has been handled, so the label
// can be checked on the next line. QApplication drops a move without a pressed button unless the
// widget has mouse tracking on, so the label tests depend on that setting too.
void hover(QWidget* widget, const QPoint& at)
{
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// Compares red, green and blue separately and ignores alpha. For example (235, 64, 52) and (200,
// 90, 30) differ by 35, 26 and 22: near at a tolerance of 40, not at the default 8.
bool near(QColor a, QColor b, int tolerance = 8)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// Pixels of the rectangle that are clearly lighter than black.
int lightPixels(const QImage& image, const QRect& area)
{
    int count = 0;
    // QRect::bottom() and right() are the last pixels inside, hence <=: QRect(314, 191, 52, 39)
    // covers x 314 to 365 and y 191 to 229. qGray weights the channels, so pure red (87) and pure
    // blue (39) stay below 120 and do not count as light.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) > 120)
                ++count;
    return count;
}

}  // namespace

TEST(BKTControlDisplay, PanelAt480x300PlacesCirclesNumbersLogoAndStubs)
{
    QWidget parent;
    // A style sheet without a selector also applies to child widgets, so whatever the display
    // leaves unpainted comes out blue. The check at (450, 20) relies on this.
    parent.setStyleSheet(QStringLiteral("background: rgb(0, 0, 255)"));
    parent.resize(480, 300);
    BKTControlDisplay display(&parent);
    display.resize(480, 300);
    const QColor first(20, 160, 60);
    display.setChannelColor(first, 0);
    display.setChannelStatusColor(QColor(235, 64, 52), 0);
    // The parent is still hidden here, so show() inside render() does not bring the display onto
    // the screen; grab() paints it all the same.
    const QImage image = render(display, "bkt-display-480x300");
    parent.show();

    EXPECT_EQ(QPoint(18, 32), display.tilePosition(0));
    // Index 27 sits in column 6 of row 3: 18 + 6 * 44 = 282 and 32 + 3 * 66 = 230.
    EXPECT_EQ(QPoint(282, 230), display.tilePosition(27));
    EXPECT_EQ(35, display.tileSize());
    // The centre of the first tile: its corner (18, 32) plus 35 / 2 = 17 in each direction.
    EXPECT_TRUE(near(first, image.pixelColor(35, 49))) << image.pixelColor(35, 49).name().toStdString();
    // Column 18 is the first of the tile and 49 its middle row, where the circle touches its
    // square. The tolerance is wider for this edge pixel.
    EXPECT_TRUE(near(QColor(235, 64, 52), image.pixelColor(18, 49), 40)) << "the status ring on the left edge";
    EXPECT_TRUE(near(Qt::white, image.pixelColor(35 + 44, 49))) << "channel 2 keeps its initial white";

    // Rows numbered 1, 8, 15 and 22 in white above the first circle of each row.
    for (int row = 0; row < 4; ++row) {
        // The first row gives y = 32 and a strip from y 20 to 30, which ends above the tile, so
        // pixels of the circle itself cannot be counted as the number.
        const int y = 32 + row * 66;
        EXPECT_GT(lightPixels(image, QRect(14, y - 12, 12, 11)), 3) << "row " << row;
    }
    // The logo fills its rectangle and leaves the black panel around it.
    EXPECT_GT(lightPixels(image, QRect(314, 191, 52, 39)), 40);
    EXPECT_EQ(0, lightPixels(image, QRect(322, 235, 44, 10))) << "below the logo, right of channel 28";
    // The stubs' plugs in grey, right of the panel; the rest stays unpainted.
    EXPECT_TRUE(near(QColor(209, 209, 209), image.pixelColor(391 + 12, 85 + 17), 12));
    EXPECT_TRUE(near(QColor(209, 209, 209), image.pixelColor(389 + 9, 183 + 14), 12));
    EXPECT_TRUE(near(QColor(0, 0, 255), image.pixelColor(450, 20), 20))
        << image.pixelColor(450, 20).name().toStdString();
    // The red frame of the inner panel.
    EXPECT_TRUE(near(QColor(255, 0, 0), image.pixelColor(200, 15), 60))
        << image.pixelColor(200, 15).name().toStdString();
}

TEST(BKTControlDisplay, MinimumSizeAndOneRowForSevenChannels)
{
    BKTControlDisplay display;
    EXPECT_EQ(QSize(306, 180), display.minimumSize());
    EXPECT_EQ(QSize(0, 0), display.sizeHint());
    // Qt clamps a resize below the minimum size, so this is the tightest layout the numbers can be
    // checked in.
    display.resize(306, 180);
    render(display, "bkt-display-306x180");
    EXPECT_EQ(20, display.tileSize());
    EXPECT_EQ(26, display.tilePosition(1).x() - display.tilePosition(0).x()) << "column width";
    // Seven tiles make a row, so index 7 is the tile directly below index 0.
    EXPECT_EQ(39, display.tilePosition(7).y() - display.tilePosition(0).y()) << "row height";

    display.setBKTType(BKTControlDisplay::BKTType::BKT5);
    const QImage seven = render(display, "bkt-display-7-channels");
    EXPECT_EQ(BKTControlDisplay::BKTType::BKT5, display.bktType());
    // Index 6 is the last tile of the only row. The offset 10 reaches the centre of a 20 pixel
    // tile, and 39 more is the row height measured above, where a second row would have its
    // circle.
    const QPoint last = display.tilePosition(6);
    EXPECT_TRUE(near(Qt::white, seven.pixelColor(last + QPoint(10, 10))));
    EXPECT_FALSE(near(Qt::white, seven.pixelColor(last + QPoint(10, 10 + 39)))) << "no second row";
}

TEST(BKTControlDisplay, SettersRefuseWhatDoesNotFitAndTheTypeResetsColours)
{
    BKTControlDisplay display;
    // A list of the wrong length is refused as a whole: the first 27 entries are not taken over
    // either.
    display.setChannelColor(QVector<QColor>(27, Qt::red));
    EXPECT_EQ(QVector<QColor>(28, QColor(255, 255, 255)), display.channelColors()) << "27 colours for 28 channels";
    // Valid indexes run from 0 to 27; these two calls lie just outside each end.
    display.setChannelColor(Qt::red, 28);
    display.setChannelColor(Qt::red, -1);
    EXPECT_EQ(QVector<QColor>(28, QColor(255, 255, 255)), display.channelColors());
    // A list of the right length is accepted. The red it leaves behind makes it visible below
    // whether a type change resets the colours.
    display.setChannelColor(QVector<QColor>(28, Qt::red));
    EXPECT_EQ(QColor(Qt::red), display.channelColors()[27]);

    display.setBKTType(BKTControlDisplay::BKTType::BKTUNKNOWN);
    EXPECT_EQ(BKTControlDisplay::BKTType::BKT82, display.bktType()) << "-1 means no count was read";
    EXPECT_EQ(QColor(Qt::red), display.channelColors()[0]);
    display.setBKTType(BKTControlDisplay::BKTType::BKT82);
    EXPECT_EQ(QVector<QColor>(28, QColor(255, 255, 255)), display.channelColors()) << "the same count resets too";
    display.setBKTType(static_cast<BKTControlDisplay::BKTType>(14));
    EXPECT_EQ(14, display.channelColors().size());
    // With 14 channels the last index is 13, so 14 is the first one refused; the list must not
    // grow to hold it.
    display.setColorValues(10, 20, 30, 14);
    EXPECT_EQ(14, display.channelColors().size()) << "beyond the channel count";
}

TEST(BKTControlDisplay, ColourFollowsTheValuesAndTheCorrections)
{
    BKTControlDisplay display;
    display.setInputColorSpace(XJQtColorWidgetBase::HSV);
    display.setSaturationCorrection(0.5);
    // Saturation and value are given in percent: 40 % of 255 is 102, times 1 + 0.5 is 153. The
    // value, 60 % of 255, is also 153 and is not touched by the saturation correction.
    display.setColorValues(120.0, 40.0, 60.0, 2);
    EXPECT_EQ(153, display.channelColors()[2].hsvSaturation()) << "102 raised by half";
    EXPECT_EQ(153, display.channelColors()[2].value());
    EXPECT_EQ(120, display.channelColors()[2].hsvHue());

    display.setSaturationCorrection(0.0);
    display.setBrightnessCorrection(2.0);
    // The values are sent again after the corrections change, so the check does not rest on a
    // setter recalculating stored colours. 153 * (1 + 2) = 459 is cut to 255, while the saturation
    // is back at its plain 102.
    display.setColorValues(120.0, 40.0, 60.0, 2);
    EXPECT_EQ(255, display.channelColors()[2].value()) << "153 tripled, limited";
    EXPECT_EQ(102, display.channelColors()[2].hsvSaturation());

    display.setInputColorSpace(XJQtColorWidgetBase::RGB);
    display.setBrightnessCorrection(0.0);
    // One rejected component is enough: the valid 20 and 30 are dropped as well.
    display.setColorValues(-1e10, 20.0, 30.0, 3);
    EXPECT_EQ(QColor(0, 0, 0).rgb(), display.channelColors()[3].rgb()) << "a rejected value gives black";
    display.setColorValues(255.0, 0.0, 0.0, 4);
    EXPECT_EQ(QColor(255, 0, 0).rgb(), display.channelColors()[4].rgb());
}

TEST(BKTControlDisplay, HoverLabelShowsTheValuesOfAnEnabledChannel)
{
    BKTControlDisplay display;
    display.resize(480, 300);
    display.setColorValues(12.5, 200.0, 31.0, 0);
    // Only the first value is rejected. The label marks that one as an error and still prints the
    // other two.
    display.setColorValues(-1e10, 1.0, 2.0, 1);
    render(display, "bkt-display-hover");
    QLabel* label = display.toolTipLabel();

    hover(&display, QPoint(35, 49));
    EXPECT_TRUE(label->isHidden()) << "no label before the channel's tool tip is enabled";

    display.setEnableToolTipForChannel(0, true);
    display.setEnableToolTipForChannel(1, true);
    // The same position as before, so the enabled tool tip is the only thing that changed.
    hover(&display, QPoint(35, 49));
    ASSERT_FALSE(label->isHidden());
    EXPECT_EQ(QString("Color Space: RGB\nR: 12.5\nG: 200\nB: 31"), label->text());
    EXPECT_EQ(QPoint(55, 49), label->pos()) << "20 pixels right of the cursor";
    render(display, "bkt-display-hover-label");

    hover(&display, QPoint(35 + 44, 49));
    EXPECT_EQ(QString("Color Space: RGB\nR: error\nG: 1\nB: 2"), label->text());
    // Channel 0 is enabled, so only the position can hide the label: the corner is about 24 pixels
    // from the centre, the radius about 17.
    hover(&display, QPoint(18, 32));
    EXPECT_TRUE(label->isHidden()) << "the corner of the square is outside";
}

TEST(BKTControlDisplay, HoverLabelFlipsLeftWhereItWouldLeaveTheWidget)
{
    BKTControlDisplay display;
    display.resize(306, 180);
    display.setColorValues(1.0, 2.0, 3.0, 6);
    display.setEnableToolTipForChannel(6, true);
    render(display, "bkt-display-hover-right");
    QLabel* label = display.toolTipLabel();
    const QPoint cursor = display.tilePosition(6) + QPoint(display.tileSize() / 2, display.tileSize() / 2);
    // The placement takes the label's size from before its text: the second
    // hover knows the width of the text.
    hover(&display, cursor);
    hover(&display, cursor + QPoint(1, 0));
    ASSERT_FALSE(label->isHidden());
    // Guards the test itself: if a font made the label narrow enough to fit on the right, the
    // checks below would say nothing about flipping.
    ASSERT_GT(cursor.x() + 20 + label->width(), display.width()) << "the case needs a label that would not fit";
    // The flipped label ends 20 pixels left of the cursor. With a cursor at x 200 and a label 100
    // wide, the second hover is at 201 and the label starts at 201 + 20 - 100 - 40 = 81 and ends
    // at 181.
    EXPECT_EQ(cursor.x() + 1 + 20 - label->width() - 40, label->pos().x());
    EXPECT_LT(label->pos().x() + label->width(), cursor.x()) << "left of the cursor";
}
