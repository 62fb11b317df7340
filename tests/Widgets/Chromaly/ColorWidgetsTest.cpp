// The four colour widgets: geometry of their pictures and cursors, the pixels they
// draw, and pictures of each, by default and with a colour set.
#include "ChromalyTestSupport.h"

#include "Chromaly/xjqtciexychromaticitydiagram.h"
#include "Chromaly/xjqtcolorintensitygradientchart.h"
#include "Chromaly/xjqtcolorrectangle.h"
#include "Chromaly/xjqtcolorwheel.h"
#include "xjqtciexychromaticitydiagram_p.h"
#include "xjqtcolorwidgetbase_p.h"

#include <QHBoxLayout>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace chromaly_widgets_test {

using CS = XJQtColorWidgetBase;

// A copy of the helper in the base test; the two namespaces keep the definitions apart if both
// files go into one program.
XJQtColorWidgetBasePrivate* priv(CS* widget)
{
    return XJQtColorWidgetBasePrivate::get(widget);
}

// Makes a widget take its size now, as a layout would.
void sized(QWidget& w, int width, int height)
{
    // Qt holds back the resize event of a widget that is not shown, and the pictures and cursor
    // places are computed in response to that event. It is therefore sent by hand; without it the
    // tests would see the state from before the resize.
    w.resize(width, height);
    QResizeEvent event(QSize(width, height), QSize());
    QCoreApplication::sendEvent(&w, &event);
}

QColor pixel(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

// The named channel must exceed 180 and lead both others by more than 60. (255, 2, 2) counts as
// red, while (200, 150, 0) does not, since 200 is not above 210. An unknown letter gives false, so
// a mistyped channel fails the test.
bool isMostly(const QColor& c, char channel)
{
    const int r = c.red(), g = c.green(), b = c.blue();
    switch (channel) {
    case 'r':
        return r > 180 && r > g + 60 && r > b + 60;
    case 'g':
        return g > 180 && g > r + 60 && g > b + 60;
    case 'b':
        return b > 180 && b > r + 60 && b > g + 60;
    default:
        return false;
    }
}

// ---- CIE xy diagram

class CieDiagram : public XJQtCiexyChromaticityDiagram
{
public:
    // Gives the diagram's own private type, from which the tests take diagramRect, imageWidth and
    // imageHeight; priv() returns the base type.
    XJQtCiexyChromaticityDiagramPrivate* d() { return d_func(); }
};

// In a wide widget the height decides: 0.94 x 400 = 376 px of width, with (400 - 376) / 2 = 12 px
// on each side. In the tall one the full width of 350 is used and 15 px stay free above and below.
TEST(CieDiagram, FitsTheDrawingIntoTallAndWideWidgets)
{
    struct Row
    {
        int width, height;
        // These are the values QRect returns. In the 350 x 350 row the side margin is 10.5 px,
        // which gives 11 on the left and 339 on the right: 328 apart for a picture 329 wide. The
        // rectangle and the picture size are therefore listed separately.
        int left, right, top, bottom;
        int w, h;
    };
    const Row rows[] = {
        {350, 400, 0, 350, 15, 385, 350, 370},
        {400, 400, 12, 388, 0, 400, 376, 400},
        {350, 350, 11, 339, 0, 350, 329, 350},
        {1000, 300, 359, 641, 0, 300, 282, 300},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.width << " x " << row.height);
        CieDiagram w;
        sized(w, row.width, row.height);
        const QRect r = w.d()->diagramRect;
        EXPECT_EQ(r.left(), row.left);
        EXPECT_EQ(r.right(), row.right);
        EXPECT_EQ(r.top(), row.top);
        EXPECT_EQ(r.bottom(), row.bottom);
        EXPECT_EQ(w.d()->imageWidth, row.w);
        EXPECT_EQ(w.d()->imageHeight, row.h);
    }
}

TEST(CieDiagram, CursorSitsAtTheChromaticity)
{
    CieDiagram w;
    // Connected before any colour is set, so that it records each report the checks below read.
    QSignalSpy changed(&w, &CS::colorChanged);
    w.setInputColorSpace(CS::XYZ);
    sized(w, 400, 400);
    w.setColorValues(50, 50, 50);
    // Equal X, Y and Z give x = y = 1/3. Across, that is 12 + 376 x (0.12131 + 0.34540) = 187.48,
    // and down 400 x (0.90529 - 0.32473) = 232.22.
    EXPECT_NEAR(w.d()->cursorPosition.x(), 187.48, 0.005);
    EXPECT_NEAR(w.d()->cursorPosition.y(), 232.22, 0.005);

    // Black sits at the axes' origin and reports the HSV of black.
    w.setColorValues(0, 0, 0);
    // With X + Y + Z = 0 the chromaticity would be 0 / 0. It counts as (0, 0), so only the offsets
    // of the axes remain: 12 + 45.61 = 57.61 across and 362.11 down.
    EXPECT_NEAR(w.d()->cursorPosition.x(), 12 + 0.12131014961585118 * 376, 1e-9);
    EXPECT_NEAR(w.d()->cursorPosition.y(), 0.9052871814378092 * 400, 1e-9);
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed.last().at(2).toDouble(), 0.0);

    // A colour set before the first resize is placed again by it.
    CieDiagram early;
    early.setInputColorSpace(CS::XYZ);
    // At this point the widget has not handled a resize yet, so the right place can come only from
    // the resize below working with the stored colour.
    early.setColorValues(50, 50, 50);
    sized(early, 400, 400);
    EXPECT_NEAR(early.d()->cursorPosition.x(), 187.48, 0.005);

    // Red through sRGB reports its hue and full saturation and value as fractions.
    w.setInputColorSpace(CS::RGB);
    w.setColorValues(255, 0, 0);
    const QList<QVariant> last = changed.last();
    EXPECT_NEAR(last.at(0).toDouble(), 0.0, 0.05);
    // The signal carries saturation and value from 0 to 1, while convertedValues holds them from 0
    // to 100.
    EXPECT_NEAR(last.at(1).toDouble(), 1.0, 0.001);
    EXPECT_NEAR(last.at(2).toDouble(), 1.0, 0.001);
}

// Widget pixel of a chromaticity in a diagram of the given drawing rectangle.
QPoint cieCentre(CieDiagram& w, double x, double y)
{
    const double width = w.d()->imageWidth;
    const double height = w.d()->imageHeight;
    // The chromaticity y grows upwards and pixel rows grow downwards, hence the subtraction. The
    // casts cut off the fraction: in a 400 x 400 widget the origin at (57.61, 362.11) becomes
    // pixel (57, 362). The factors must match those the widget draws with, or the tests sample the
    // wrong pixels.
    return QPoint(
        static_cast<int>(x * 1.0361908613020623 * width + width * 0.12131014961585118 + w.d()->diagramRect.left()),
        static_cast<int>(height * 0.9052871814378092 + w.d()->diagramRect.top() - y * 0.9741769155995097 * height));
}

TEST(CieDiagram, PicturesShowTheLocusOverItsColourArea)
{
    CieDiagram w;
    w.setCursorRadius(15);
    sized(w, 400, 425);
    const QImage plain = chromalytest::saveGrab(&w, QStringLiteral("cie-default"));

    // Inside the locus each chromaticity shows its colour; outside the picture is clear.
    EXPECT_TRUE(isMostly(pixel(plain, cieCentre(w, 0.2, 0.6).x(), cieCentre(w, 0.2, 0.6).y()), 'g'));
    EXPECT_TRUE(isMostly(pixel(plain, cieCentre(w, 0.6, 0.33).x(), cieCentre(w, 0.6, 0.33).y()), 'r'));
    EXPECT_TRUE(isMostly(pixel(plain, cieCentre(w, 0.16, 0.05).x(), cieCentre(w, 0.16, 0.05).y()), 'b'));
    const QColor white = pixel(plain, cieCentre(w, 0.3127, 0.329).x(), cieCentre(w, 0.3127, 0.329).y());
    // The smallest channel decides, so a tinted light colour fails as well as a dark one.
    EXPECT_GT(std::min({white.red(), white.green(), white.blue()}), 200);
    const QPoint outside = cieCentre(w, 0.65, 0.65);
    // The top right corner lies outside the locus as well, so the two pixels must agree whatever
    // the background colour is.
    EXPECT_EQ(plain.pixelColor(outside), plain.pixelColor(w.width() - 1, 0));

    // The locus outline is black where the colour area ends (top of the horseshoe, about
    // 520 nm), and the axes stand at the origin.
    const QPoint top = cieCentre(w, 0.0743, 0.8338);
    int darkest = 255;
    // The computed row is truncated and the outline is thin, so the darkest of nine rows around it
    // is taken instead of one exact pixel.
    for (int dy = -4; dy <= 4; ++dy)
        darkest = std::min(darkest, qGray(plain.pixel(top.x(), top.y() + dy)));
    EXPECT_LT(darkest, 60);
    const QPoint origin = cieCentre(w, 0.0, 0.0);
    // Taken 100 px above the origin, on the vertical axis and away from the point where the axes
    // meet.
    EXPECT_LT(qGray(plain.pixel(origin.x(), origin.y() - 100)), 80);

    // The cursor: equal-energy white at a third, a third; drawIntensity changes nothing.
    w.setInputColorSpace(CS::XYZ);
    w.setColorValues(50, 50, 50);
    const QImage withColour = chromalytest::saveGrab(&w, QStringLiteral("cie-equal-energy"));
    w.setDrawIntensity(true);
    // saveGrab() returns the picture it saves, so this compares every pixel of the two grabs.
    EXPECT_EQ(chromalytest::saveGrab(&w, QStringLiteral("cie-equal-energy-intensity")), withColour);
    const QPoint c = cieCentre(w, 1.0 / 3, 1.0 / 3);
    // Seven pixels to the right of the centre is about half the ring's diameter of 15, so this
    // pixel lies on the ring. The plain picture was taken before this colour was set.
    EXPECT_EQ(plain.pixelColor(c + QPoint(7, 0)) == withColour.pixelColor(c + QPoint(7, 0)), false)
        << "the cursor's ring of diameter 15 is drawn around the white point";

    w.setInputColorSpace(CS::LAB);
    w.setColorValues(60, 60, 50);
    chromalytest::saveGrab(&w, QStringLiteral("cie-lab-orange"));
}

// ---- colour rectangle

TEST(ColorRectangle, MapsHueAcrossAndSaturationUp)
{
    XJQtColorRectangle w;
    w.setInputColorSpace(CS::HSV);
    // At this size x equals the hue in degrees and y is 100 minus the saturation.
    sized(w, 360, 100);
    XJQtColorWidgetBasePrivate* d = priv(&w);
    QSignalSpy changed(&w, &CS::colorChanged);

    struct Row
    {
        double h, s, v;
        double x, y;
    };
    // The row with value 40 shows that the value does not move the cursor. Hue 360 is not wrapped
    // to 0: it stands at x = 360, one past the last pixel column.
    const Row rows[] = {{180, 50, 100, 180, 50}, {0, 0, 100, 0, 100}, {90, 100, 40, 90, 0}, {360, 20, 100, 360, 80}};
    for (const Row& row : rows) {
        w.setColorValues(row.h, row.s, row.v);
        EXPECT_DOUBLE_EQ(d->cursorPosition.x(), row.x);
        EXPECT_DOUBLE_EQ(d->cursorPosition.y(), row.y);
        EXPECT_DOUBLE_EQ(changed.last().at(0).toDouble(), row.h);
        EXPECT_DOUBLE_EQ(changed.last().at(1).toDouble(), row.s / 100);
        EXPECT_DOUBLE_EQ(changed.last().at(2).toDouble(), row.v / 100);
    }

    // The picture equals the widget, truncates its pixels and is white along the bottom.
    ASSERT_EQ(d->backgroundImage.size(), QSize(360, 100));
    // The top row has a saturation of 99, not 100: 255 x 0.01 = 2.55, cut to 2. That leaves
    // exactly 0 for the bottom row, which is why it is pure white.
    EXPECT_EQ(d->backgroundImage.pixelColor(0, 0), QColor(255, 2, 2));
    for (int x = 0; x < 360; x += 7)
        EXPECT_EQ(d->backgroundImage.pixelColor(x, 99), QColor(Qt::white)) << x;
    EXPECT_EQ(d->backgroundImage.pixelColor(120, 0), QColor(2, 255, 2));
    // Row 50 has a saturation of 49, so the two weaker channels are 255 x 0.51 = 130.05, cut to
    // 130.
    EXPECT_EQ(d->backgroundImage.pixelColor(240, 50), QColor(130, 130, 255));

    w.setCursorRadius(12);
    w.setColorValues(180, 50, 100);
    chromalytest::saveGrab(&w, QStringLiteral("rectangle-hsv-180-50-100"));
}

TEST(ColorRectangle, DrawIntensityRendersAtTheColoursValue)
{
    XJQtColorRectangle w;
    w.setInputColorSpace(CS::HSV);
    sized(w, 350, 350);
    chromalytest::saveGrab(&w, QStringLiteral("rectangle-default"));

    w.setDrawIntensity(true);
    // At value 0 every hue and saturation is black, so any pixel of the picture will do.
    w.setColorValues(200, 60, 0);
    const QImage& black = priv(&w)->backgroundImage;
    EXPECT_EQ(black.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(black.pixelColor(349, 349), QColor(Qt::black));
    EXPECT_EQ(black.pixelColor(175, 175), QColor(Qt::black));

    // A resize with the intensity on draws the same picture as the colour update.
    w.setColorValues(200, 60, 50);
    // A copy, unlike the reference above: a reference would compare the picture with itself after
    // the resize.
    const QImage half = priv(&w)->backgroundImage;
    sized(w, 350, 350);
    EXPECT_EQ(priv(&w)->backgroundImage, half);
    // The bottom row has no saturation, so it is a grey of 255 x 0.5 = 127.5, cut to 127.
    EXPECT_EQ(half.pixelColor(0, 349), QColor(127, 127, 127));
    chromalytest::saveGrab(&w, QStringLiteral("rectangle-intensity-50"));

    // Switching it off restores the full-value picture at once.
    w.setDrawIntensity(false);
    EXPECT_EQ(priv(&w)->backgroundImage.pixelColor(0, 349), QColor(Qt::white));
}

TEST(ColorRectangle, CursorContrastsWithThePictureAtFullValue)
{
    XJQtColorRectangle w;
    sized(w, 360, 100);
    // Dark blue at full value is blue (luma 18): a white cursor; black at full value is white.
    w.setColorValues(0, 0, 40);
    EXPECT_EQ(priv(&w)->effectiveCursorColor, QColor(Qt::white));
    w.setColorValues(0, 0, 0);
    // The base rule gives the same black a white cursor. The difference comes from judging the
    // picture's colour at full value, where black turns into white.
    EXPECT_EQ(priv(&w)->effectiveCursorColor, QColor(Qt::black));
    // Dark yellow at full value is yellow (luma 237).
    w.setColorValues(60, 60, 0);
    // The colour as given has a luma of only about 56 and would get a white cursor under the base
    // rule, so this row also tells the two rules apart.
    EXPECT_EQ(priv(&w)->effectiveCursorColor, QColor(Qt::black));
}

// ---- colour wheel

TEST(ColorWheel, PictureAndCursorInAWideWidget)
{
    QWidget parent;
    // Without this the parent would not fill itself with the palette colour, and the checks of the
    // wheel's clear corners would have nothing to compare with.
    parent.setAutoFillBackground(true);
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, QColor(200, 0, 200));
    parent.setPalette(palette);
    parent.resize(400, 300);
    // The parent on the stack owns the wheel and deletes it.
    auto* wheel = new XJQtColorWheel(&parent);
    wheel->setGeometry(0, 0, 400, 300);
    wheel->setInputColorSpace(CS::HSV);
    wheel->setCursorRadius(14);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    XJQtColorWidgetBasePrivate* d = priv(wheel);
    // The picture is a square as wide as the shorter side, centred with (400 - 300) / 2 = 50 px on
    // the left and right.
    ASSERT_EQ(d->backgroundImage.size(), QSize(300, 300));

    struct Row
    {
        double h, s;
        double x, y;
    };
    // Centre (200, 150), radius 150, hue 0 at the top and running clockwise. Hue 180 at half
    // saturation lies 75 px below the centre, at y = 225. Without saturation the hue makes no
    // difference, so hue 45 lands in the centre.
    const Row rows[] = {{0, 100, 200, 0}, {90, 100, 350, 150}, {180, 50, 200, 225}, {45, 0, 200, 150}};
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "hue " << row.h << " saturation " << row.s);
        wheel->setColorValues(row.h, row.s, 100);
        EXPECT_NEAR(d->cursorPosition.x(), row.x, 1e-9);
        EXPECT_NEAR(d->cursorPosition.y(), row.y, 1e-9);
    }

    wheel->setColorValues(90, 100, 100);
    const QImage shot = chromalytest::saveGrab(&parent, QStringLiteral("wheel-400x300-hue-90"));
    // Drawn at (50, 0); the rim and the corners show the parent's background.
    EXPECT_EQ(shot.pixelColor(52, 2), QColor(200, 0, 200));
    // This point is to the left of the square picture, while the one before is inside its corner
    // but outside the disc.
    EXPECT_EQ(shot.pixelColor(25, 150), QColor(200, 0, 200));
    EXPECT_TRUE(isMostly(shot.pixelColor(200, 20), 'r')) << "hue 0 at the top";
    // The offsets 65 and 112 lie about 129 px from the centre, inside the radius of 150, and about
    // 30 degrees from straight down. That makes hue 210 on the left and 150 on the right.
    EXPECT_TRUE(isMostly(shot.pixelColor(200 - 65, 150 + 112), 'b')) << "hue 210 at the lower left";
    EXPECT_TRUE(isMostly(shot.pixelColor(200 + 65, 150 + 112), 'g')) << "hue 150 at the lower right";
    const QColor centre = shot.pixelColor(200, 150);
    EXPECT_GT(std::min({centre.red(), centre.green(), centre.blue()}), 245);
    // An all-zero pixel is fully transparent, so the corner is clear in the picture itself and not
    // painted in the parent's colour.
    EXPECT_EQ(d->backgroundImage.pixel(0, 0), 0u);
}

TEST(ColorWheel, SensorSettingsApplyFromTheNextUpdate)
{
    XJQtColorWheel w;
    w.setInputColorSpace(CS::LAB);
    sized(w, 300, 300);
    w.setColorValues(50, 30, 30);
    const QPointF d65 = priv(&w)->cursorPosition;
    w.updateSensorColorInfos(true, CS::A, CS::TenDegrees);
    EXPECT_EQ(priv(&w)->cursorPosition, d65);
    // The settings are stored at once, but the cursor stays until the next colour is set.
    EXPECT_TRUE(priv(&w)->inputIsEZH);
    // The same values must run through the conversion again, or the new light source and observer
    // would have no effect.
    w.setColorValues(50, 30, 30);
    EXPECT_NE(priv(&w)->cursorPosition, d65);
}

TEST(ColorWheel, PicturesByDefaultAndWithIntensity)
{
    XJQtColorWheel w;
    sized(w, 350, 350);
    chromalytest::saveGrab(&w, QStringLiteral("wheel-default"));
    w.setInputColorSpace(CS::RGB);
    w.setCursorRadius(12);
    w.setDrawIntensity(true);
    w.setColorValues(40, 160, 90);
    const QImage dim = chromalytest::saveGrab(&w, QStringLiteral("wheel-intensity-rgb-40-160-90"));
    // Value 160/255: the centre is grey at that value, not white.
    const QColor centre = priv(&w)->backgroundImage.pixelColor(175, 175);
    // The HSV value is the largest channel, 160 of 255, and the centre has no saturation, so all
    // three channels come out near 160. The tolerance leaves room for rounding.
    EXPECT_NEAR(centre.red(), 160, 2);
    EXPECT_NEAR(centre.green(), 160, 2);
    EXPECT_NEAR(centre.blue(), 160, 2);
    // A resize with the intensity on draws the same picture as the colour update.
    const QImage before = priv(&w)->backgroundImage;
    sized(w, 350, 350);
    EXPECT_EQ(priv(&w)->backgroundImage, before);
    Q_UNUSED(dim);
}

// ---- intensity gradient chart

QWidget* strip(XJQtColorIntensityGradientChart& chart)
{
    // The strip is found by its class name because its type is internal to the library and cannot
    // be named here. The result is null when there is no such child, so the caller has to check
    // it.
    for (QWidget* child : chart.findChildren<QWidget*>()) {
        if (qstrcmp(child->metaObject()->className(), "ColorIntensityGradient") == 0)
            return child;
    }
    return nullptr;
}

TEST(ColorIntensityGradientChart, SliderAndStripShowTheValue)
{
    XJQtColorIntensityGradientChart chart;
    chart.resize(120, 300);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    auto* slider = chart.findChild<QSlider*>();
    ASSERT_NE(slider, nullptr);
    // The slider only displays the value; the user cannot move it.
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_EQ(slider->orientation(), Qt::Vertical);
    EXPECT_EQ(slider->maximum(), 100);
    QWidget* gradient = strip(chart);
    ASSERT_NE(gradient, nullptr);
    chromalytest::saveGrab(&chart, QStringLiteral("gradient-default"));

    QSignalSpy changed(&chart, &CS::colorChanged);
    chart.setHsvColor(120, 1.0, 0.5);
    EXPECT_EQ(slider->value(), 50);
    const QImage green = chromalytest::saveGrab(gradient, QStringLiteral("gradient-strip-green"));
    const QColor top = green.pixelColor(green.width() / 2, 0);
    // The strip runs from the hue at full value down to black. The colour's own value of 0.5 moves
    // the slider and does not dim the top.
    EXPECT_GE(top.green(), 250);
    EXPECT_EQ(top.red(), 0);
    EXPECT_EQ(top.blue(), 0);
    EXPECT_LT(qGray(green.pixel(green.width() / 2, green.height() - 1)), 4);
    chromalytest::saveGrab(&chart, QStringLiteral("gradient-hsv-120-1-0.5"));

    chart.setHsvColor(300, 0.0, 0.999);
    // 0.999 x 100 = 99.9 is cut to 99, so the slider reaches 100 only at full value.
    EXPECT_EQ(slider->value(), 99);
    const QImage grey = chromalytest::saveGrab(gradient, QStringLiteral("gradient-strip-grey"));
    const QColor greyTop = grey.pixelColor(grey.width() / 2, 0);
    EXPECT_GE(greyTop.red(), 250);
    // With no saturation the hue of 300 must leave no tint, so the channels have to be equal.
    EXPECT_EQ(greyTop.red(), greyTop.green());
    EXPECT_EQ(greyTop.red(), greyTop.blue());

    chart.setHsvColor(0, 1.0, 1.7);
    // Values outside 0 to 1 end at the slider's limits: 1.7 would be 170 and stops at 100, and
    // -0.2 stops at 0.
    EXPECT_EQ(slider->value(), 100);
    chart.setHsvColor(0, 1.0, -0.2);
    EXPECT_EQ(slider->value(), 0);

    // setColorValues hands its values on unconverted, whatever the input space.
    chart.setInputColorSpace(CS::LAB);
    // These numbers are read as hue 240, saturation 1 and value 0.25, although the input space is
    // LAB.
    chart.setColorValues(240, 1.0, 0.25);
    EXPECT_EQ(slider->value(), 25);
    const QImage blue = chromalytest::saveGrab(gradient, QStringLiteral("gradient-strip-blue"));
    EXPECT_TRUE(isMostly(blue.pixelColor(blue.width() / 2, 0), 'b'));
    EXPECT_EQ(chart.getFirstColorValue(), 240.0);
    // The spy has been connected since before the first setHsvColor(), so neither that method nor
    // setColorValues() emitted the signal.
    EXPECT_TRUE(changed.isEmpty()) << "the chart reports no colour";
}

} // namespace chromaly_widgets_test
