// Status LED, number label, colour button and group-box combo.
#include "Lumbrin/xjqtcolorbutton.h"
#include "Lumbrin/xjqtgroupboxcombo.h"
#include "Lumbrin/xjqtnumberlabel.h"
#include "Lumbrin/xjqtstatusled.h"
#include "testsupport.h"

#include <QApplication>
#include <QBoxLayout>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

// ---- status LED ----

TEST(XJQtStatusLed, ColourSignalsOnlyOnChange)
{
    XJQtStatusLed led;
    EXPECT_EQ(led.color(), QColor(255, 0, 0));
    QSignalSpy spy(&led, &XJQtStatusLed::colorChanged);
    // Red is already the colour of a new LED, so this call changes nothing and must stay silent.
    led.setColor(QColor(255, 0, 0));
    EXPECT_EQ(spy.count(), 0);
    led.setColor(QColor(0, 200, 0));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<QColor>(), QColor(0, 200, 0));
    // The hint is a square of the application font's height, which lets the LED sit in a line of
    // text. It is measured here because the font differs between machines.
    const int h = QFontMetrics(QApplication::font()).height();
    EXPECT_EQ(led.sizeHint(), QSize(h, h));
    EXPECT_EQ(led.minimumSizeHint(), led.sizeHint());
}

TEST(XJQtStatusLed, PaintsACentredShadedCircleAndGreyWhenDisabled)
{
    XJQtStatusLed led;
    led.setColor(QColor(0, 160, 0));
    // Twice as wide as high, so that centring shows: the circle spans about 15 to 43 horizontally,
    // and x = 10 would be inside only if it were drawn at the left.
    led.resize(60, 30);
    const QImage on = lumbrintest::saveGrab(&led, "statusled_green");
    // Circle of diameter 28 around (29, 14): the corners stay clear, the spot is lighter than the rim.
    const QRgb background = on.pixel(1, 1);
    EXPECT_EQ(on.pixel(10, 14), background) << "outside the centred circle";
    EXPECT_EQ(on.pixel(58, 28), background);
    EXPECT_NE(on.pixel(29, 14), background);
    // The spot lies up and left of the centre. The rim point (39, 22) is about 12.8 from it, still
    // inside the radius of 14.
    const QColor spot = on.pixelColor(29 - 6, 14 - 6);
    const QColor rim = on.pixelColor(29 + 10, 14 + 8);
    EXPECT_GT(spot.green(), rim.green());
    // The set colour has no red at all, so more red at the spot means a blend towards white and
    // not just a stronger green.
    EXPECT_GT(spot.red(), rim.red());

    led.setEnabled(false);
    const QImage off = lumbrintest::saveGrab(&led, "statusled_disabled");
    const QColor grey = off.pixelColor(29 + 8, 14 + 6);
    // Equal channels mean a grey without any tint, whatever its brightness.
    EXPECT_EQ(grey.red(), grey.green());
    EXPECT_EQ(grey.green(), grey.blue());
    EXPECT_EQ(led.color(), QColor(0, 160, 0)) << "disabling does not touch the property";
}

TEST(XJQtStatusLed, TransparentColourKeepsItsAlphaInTheBody)
{
    XJQtStatusLed led;
    led.setColor(QColor(0, 0, 255, 100));
    led.resize(30, 30);
    const QImage image = lumbrintest::saveGrab(&led, "statusled_translucent");
    // The light background shows through the body.
    const QColor body = image.pixelColor(22, 22);
    // Opaque blue would have no red here. At alpha 100 a background of 240 adds 240 * 155 / 255,
    // about 146, before any shading.
    EXPECT_GT(body.red(), 60);
    EXPECT_GT(body.blue(), body.red());
}

// ---- number label ----

TEST(XJQtNumberLabel, SignFollowsTheValueNotTheRoundedText)
{
    struct Case
    {
        double value;
        int precision;
        const char* sign;
        const char* digits;
    };
    // -0.004 rounds to 0.00 but keeps its minus, because the sign is taken from the value.
    // Negative zero is not below zero and gets none.
    const Case cases[] = {
        {-0.004, 2, "-", "0.00"},  {-0.0, 2, "", "0.00"},    {0.004, 2, "", "0.00"},
        {-12.345, 1, "-", "12.3"}, {1234.4, 0, "", "1,234"},
    };
    // One label serves all rows, so the empty sign of the second row also shows that the minus of
    // the first is cleared.
    XJQtNumberLabel label;
    // The locale is fixed so that separators do not depend on the machine; US English supplies the
    // comma in "1,234".
    label.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const Case& c : cases) {
        label.setValue(c.value, c.precision);
        EXPECT_EQ(label.getSignLabel()->text(), QString(c.sign)) << c.value;
        EXPECT_EQ(label.getTextLabel()->text(), QString(c.digits)) << c.value;
        EXPECT_EQ(label.getPrecision(), c.precision);
    }
    label.setLocale(QLocale(QLocale::German, QLocale::Germany));
    label.setValue(-1234.5, 2);
    // The digits come without the minus, which belongs to the sign label, and the German locale
    // swaps the roles of point and comma.
    EXPECT_EQ(label.getTextLabel()->text(), "1.234,50");
}

TEST(XJQtNumberLabel, UnitAndTextForms)
{
    XJQtNumberLabel label;
    label.setLocale(QLocale::c());
    // A new label shows zero with two decimals before any value is set.
    EXPECT_EQ(label.getTextLabel()->text(), "0.00");
    EXPECT_EQ(label.getSignLabel()->text(), "");
    label.setValue(12.5, 1, "mm");
    EXPECT_EQ(label.getTextLabel()->text(), "12.5mm");
    // The text replaces the digits on display, but the number and the precision are stored beside
    // it.
    label.setValue("out of range", 3.2, 2);
    EXPECT_EQ(label.getTextLabel()->text(), "out of range");
    EXPECT_EQ(label.getValue(), 3.2);
    // Setting the precision formats the stored 3.2 again and so ends the text display. The unit
    // "mm" from the earlier call does not come back.
    label.setPrecision(1);
    EXPECT_EQ(label.getTextLabel()->text(), "3.2");
    // The property system must lead to the same display update as a direct call. 7.25 is exact in
    // binary, so this is a true tie, and it is rounded away from zero to 7.3.
    label.setProperty("value", -7.25);
    EXPECT_EQ(label.getTextLabel()->text(), "7.3");
    EXPECT_EQ(label.getSignLabel()->text(), "-");
}

TEST(XJQtNumberLabel, AlignmentSpacingColourAndSignWidth)
{
    XJQtNumberLabel label;
    EXPECT_EQ(label.getHorizontalAlignment(), XJQtNumberLabel::LEFT);
    label.setHorizontalAlignment(XJQtNumberLabel::RIGHT);
    EXPECT_EQ(label.getHorizontalAlignment(), XJQtNumberLabel::RIGHT);
    EXPECT_EQ(label.getTextLabel()->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    // 3 is none of the enumerators and falls back to LEFT, which also replaces the RIGHT set
    // before.
    label.setHorizontalAlignment(static_cast<XJQtNumberLabel::HORIZONTAL_ALIGNMENT>(3));
    EXPECT_EQ(label.getHorizontalAlignment(), XJQtNumberLabel::LEFT);

    label.setHorizontalSpacing(4.7);
    // Layout spacing is a whole number, and 4.7 is cut to 4, not rounded to 5.
    EXPECT_EQ(label.layout()->spacing(), 4);
    label.setTextColor(QColor(255, 0, 0));
    // Sign and digits are separate labels, so both have to receive the colour.
    EXPECT_EQ(label.getSignLabel()->styleSheet(), "color: #ff0000;");
    EXPECT_EQ(label.getTextLabel()->styleSheet(), "color: #ff0000;");

    const double signWidth = label.getMinimumSignWidth();
    EXPECT_GT(signWidth, 0);
    QFont big = label.font();
    big.setPixelSize(40);
    // This is the class's own setFont, which hides the one of QWidget and hands the font to the
    // two inner labels.
    label.setFont(big);
    EXPECT_EQ(label.getMinimumSignWidth(), signWidth) << "the labels' font alone changes nothing";
    EXPECT_EQ(label.getFont().pixelSize(), 40);
    // setFont is not virtual, so the cast selects QWidget's version. That one changes the widget's
    // own font, from which the sign width is measured.
    static_cast<QWidget&>(label).setFont(big);
    EXPECT_GT(label.getMinimumSignWidth(), signWidth) << "a font change of the widget measures again";
}

TEST(XJQtNumberLabel, LightColoursAreDarkenedToReadOnWhite)
{
    // The sixth channel's yellow on the white table: readable, still yellowish, the colour
    // given kept as the property.
    XJQtNumberLabel label;
    QPalette white = label.palette();
    // Window and Base are both made white, so the background is white whichever of the two roles
    // is consulted.
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    label.setPalette(white);
    label.setValue(12.345, 3);
    label.resize(160, 40);
    label.setAutoFillBackground(true);
    const QColor yellow(239, 245, 11);
    label.setTextColor(yellow);
    // Shown and given its events first, so that style sheet and layout are in effect before the
    // pixels are read.
    label.show();
    QCoreApplication::processEvents();
    lumbrintest::saveGrab(&label, "numberlabel_yellow_on_white");
    EXPECT_EQ(label.getTextColor(), yellow);
    // The style sheet reads "color: #rrggbb;". Seven characters precede the colour name, which is
    // seven long itself.
    const QColor shown(label.getTextLabel()->styleSheet().mid(7, 7));
    ASSERT_TRUE(shown.isValid()) << label.getTextLabel()->styleSheet().toStdString();
    // Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted by
    // its share in perceived brightness.
    auto lum = [](const QColor& c) {
        auto f = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * f(c.redF()) + 0.7152 * f(c.greenF()) + 0.0722 * f(c.blueF());
    };
    // White has luminance 1, so a ratio of 3 allows at most 1.05 / 3 - 0.05 = 0.30. The given
    // yellow has about 0.84 and reaches a ratio of only about 1.2.
    EXPECT_GE((1.0 + 0.05) / (lum(shown) + 0.05), 3.0) << shown.name().toStdString();
    // Hue runs from 0 to 1, so 0.02 allows a shift of about 7 degrees on the colour circle.
    EXPECT_NEAR(shown.hueF(), yellow.hueF(), 0.02);
    // Pixels: the digits are drawn darker than the yellow would be.
    const QImage image = label.grab().toImage();
    int darkest = 255 * 3;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            // The darkest pixel stands for the text colour, since smoothed edges are mixed with
            // white and come out lighter.
            darkest = std::min(darkest, p.red() + p.green() + p.blue());
        }
    // The unchanged yellow sums to 495; the darkest pixel must be below 345.
    EXPECT_LT(darkest, 239 + 245 + 11 - 150);

    // Dark colours and dark backgrounds are left as they are.
    EXPECT_EQ(XJQtNumberLabel::legibleColor(QColor(204, 0, 0), Qt::white), QColor(204, 0, 0));
    // On black the yellow reaches a ratio of about 17.7, so there is nothing to adjust.
    EXPECT_EQ(XJQtNumberLabel::legibleColor(yellow, Qt::black), yellow);
    // Pure red has luminance 0.2126 and a ratio of about 4 on white, enough to pass unchanged.
    label.setTextColor(QColor(255, 0, 0));
    EXPECT_EQ(label.getTextLabel()->styleSheet(), "color: #ff0000;");
}

TEST(XJQtNumberLabel, DigitsStayInPlaceWhateverTheSign)
{
    XJQtNumberLabel label;
    label.setLocale(QLocale::c());
    // Centring is the critical case: if the minus took extra width, the centred pair would shift
    // and move the digits.
    label.setHorizontalAlignment(XJQtNumberLabel::CENTER);
    label.resize(160, 30);
    label.show();
    label.setValue(3.14159, 3);
    lumbrintest::saveGrab(&label, "numberlabel_positive");
    // Pending layout work has to finish before the position is read, or x could be that of an
    // earlier layout.
    QCoreApplication::processEvents();
    const int xPositive = label.getTextLabel()->x();
    label.setValue(-3.14159, 3);
    lumbrintest::saveGrab(&label, "numberlabel_negative_centre");
    EXPECT_EQ(label.getTextLabel()->x(), xPositive);
}

// ---- colour button ----

namespace {

// Answers the colour dialog that the button opens (it runs its own event loop).
void answerColourDialog(const QColor& colour, bool accept)
{
    // Must be called before the click, which returns only when the dialog closes. The timer then
    // fires inside the dialog's own event loop. The captures are copies because this function has
    // returned by that time.
    QTimer::singleShot(50, [colour, accept] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            // No colour dialog is active yet, so the same answer is scheduled again 50 ms later.
            answerColourDialog(colour, accept);
            return;
        }
        if (accept) {
            // The colour is set first because accepting takes whatever colour is current.
            dialog->setCurrentColor(colour);
            dialog->accept();
        } else {
            dialog->reject();
        }
    });
}

} // namespace

TEST(XJQtColorButton, SwatchAndInvalidColours)
{
    XJQtColorButton button;
    button.setIconSize(QSize(16, 16));
    QSignalSpy spy(&button, &XJQtColorButton::colorChanged);
    button.setColor(QColor(0, 0, 255));
    // An invalid colour is ignored and leaves the blue in place. Neither call emits, since the
    // signal reports choices made in the dialog.
    button.setColor(QColor());
    EXPECT_EQ(button.color(), QColor(0, 0, 255));
    EXPECT_EQ(spy.count(), 0);
    const QList<QSize> sizes = button.icon().availableSizes();
    ASSERT_EQ(sizes.size(), 1);
    // The swatch is 2 pixels smaller than the icon size in each direction, 16 - 2 = 14.
    EXPECT_EQ(sizes.first(), QSize(14, 14));
    // Asking for exactly the available size avoids scaling, which would blur the one-pixel border
    // read below.
    const QImage swatch = button.icon().pixmap(14, 14).toImage();
    EXPECT_EQ(swatch.pixelColor(7, 7), QColor(0, 0, 255));
    const QColor border = swatch.pixelColor(0, 7);
    EXPECT_NEAR(border.blue(), 127, 2) << "half-transparent black over the colour";
    EXPECT_EQ(border.red(), 0);
    button.resize(40, 24);
    lumbrintest::saveGrab(&button, "colorbutton_blue");
}

TEST(XJQtColorButton, DialogConfirmationEmitsCancelDoesNot)
{
    XJQtColorButton button;
    EXPECT_EQ(button.color(), QColor(Qt::white));
    QSignalSpy spy(&button, &XJQtColorButton::colorChanged);

    answerColourDialog(QColor(10, 20, 30), true);
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(button.color(), QColor(10, 20, 30));

    // The colour equals the current one. Unlike setting a colour in code, a confirmed dialog is
    // reported even without a change.
    answerColourDialog(QColor(10, 20, 30), true);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(spy.count(), 2) << "confirming the same colour still reports it";

    answerColourDialog(QColor(200, 0, 0), false);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(button.color(), QColor(10, 20, 30));

    // The alpha option is on before the dialog opens, so that the 90 chosen there can reach the
    // button.
    button.setHasAlphaChannel(true);
    answerColourDialog(QColor(200, 0, 0, 90), true);
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(button.color().alpha(), 90);
}

// ---- group box with combo box ----

TEST(XJQtGroupBoxCombo, ItemsReplaceSilentlyAndUnblock)
{
    XJQtGroupBoxCombo box;
    QSignalSpy spy(&box, &XJQtGroupBoxCombo::currentIndexChanged);
    // Blocked on purpose beforehand: replacing the items leaves the combo box unblocked at the end
    // and does not restore the state it found.
    box.comboBox()->blockSignals(true);
    box.setComboBoxItems({"Raw", "Scaled", "Statistics"});
    EXPECT_FALSE(box.comboBox()->signalsBlocked());
    // Filling an empty combo box moves its index from -1 to 0, and that step must not reach the
    // outside.
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(box.comboBoxItems(), QStringList({"Raw", "Scaled", "Statistics"}));
    // From here on a change of index is passed on by the group box, once and with the new index.
    box.comboBox()->setCurrentIndex(2);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 2);
    EXPECT_EQ(box.sizeHint(), QSize(350, 350));
    EXPECT_EQ(box.minimumSizeHint(), QSize(350, 350));
}

TEST(XJQtGroupBoxCombo, ContainerMarginsAndFrame)
{
    XJQtGroupBoxCombo box;
    // A fixed height makes h / 2 = 11 on every style, and the margins and the frame line below are
    // derived from it.
    box.comboBox()->setFixedHeight(22);
    box.setComboBoxItems({"Distance", "Intensity"});
    auto* first = new QLabel("first", &box);
    // Created without a parent; the box takes it over when it is set as the container.
    auto* content = new QLabel("Values of the selected channel");
    box.setContainerWidget(first);
    box.setContainerWidget(content);
    EXPECT_EQ(first->parentWidget(), &box) << "the first container stays where it was";
    auto* main = qobject_cast<QBoxLayout*>(box.layout());
    // Item 1 of the main layout is the nested layout that holds the container widget.
    auto* containerLayout = qobject_cast<QBoxLayout*>(main->itemAt(1)->layout());
    ASSERT_NE(containerLayout, nullptr);
    EXPECT_EQ(containerLayout->indexOf(first), -1);
    // The top margin (w - h/2 + r/2 = -9) is negative; Qt layouts read a negative
    // margin as none, so only the other three can be seen.
    auto sides = [&] {
        // Read afresh at each call, so the same helper serves before and after the radius changes.
        const QMargins m = containerLayout->contentsMargins();
        return QMargins(m.left(), 0, m.right(), m.bottom());
    };
    EXPECT_EQ(sides(), QMargins(1, 0, 1, 1));
    EXPECT_LE(containerLayout->contentsMargins().top(), 0);
    // The container takes the spare height, while the combo box keeps its own.
    EXPECT_EQ(main->stretch(1), 1);

    box.setBorderRadius(6);
    // Each side takes the frame width 1 plus half the radius, 1 + 6 / 2 = 4.
    EXPECT_EQ(sides(), QMargins(4, 0, 4, 4));
    box.setFrameColor(QColor(0, 90, 200));
    box.resize(350, 200);
    box.show();
    const QImage image = lumbrintest::saveGrab(&box, "groupboxcombo_blue_frame");
    // The content reaches as high as the negative margin says (w - h/2 + r/2 = -7 below
    // the combo box's bottom), placed by geometry, with the combo box kept above it.
    EXPECT_EQ(content->geometry().top(), box.comboBox()->geometry().bottom() + 1 - 7);
    // Siblings later in the child list are painted on top. The content overlaps the lower part of
    // the combo box and would cover it in the opposite order.
    EXPECT_GT(box.children().indexOf(box.comboBox()), box.children().indexOf(content));
    // The top line runs through the middle of the combo box, 11.5 px down.
    int lineRow = -1;
    // Blue minus red is 200 in the frame colour and 0 in a grey background, so 40 also finds a
    // smoothed line. If none is found, lineRow stays at -1 and the range check fails.
    for (int y = 0; y < 30 && lineRow < 0; ++y)
        if (image.pixelColor(200, y).blue() - image.pixelColor(200, y).red() > 40)
            lineRow = y;
    EXPECT_GE(lineRow, 10);
    // A line at 11.5 lies between two pixel rows, so its neighbours are accepted too.
    EXPECT_LE(lineRow, 12);
    EXPECT_GT(image.pixelColor(0, 100).blue() - image.pixelColor(0, 100).red(), 40) << "left edge";
    EXPECT_EQ(image.pixelColor(200, 3).blue(), image.pixelColor(200, 3).red()) << "nothing above the line";

    // Items are all that is set here, so the picture shows the default frame and margins.
    XJQtGroupBoxCombo plain;
    plain.setComboBoxItems({"Default"});
    plain.resize(350, 150);
    plain.show();
    lumbrintest::saveGrab(&plain, "groupboxcombo_default");
}
