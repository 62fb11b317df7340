// Toggle switch: size hint, knob positions, animation, clicks and idle repaints.
#include "Lumbrin/xjqtswitch.h"
#include "testsupport.h"

#include <QFontMetrics>
#include <QMetaProperty>
#include <QScreen>
#include <QStaticText>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QColor kKnob(0, 100, 175);

// A font whose metrics are exactly `height` pixels high, if the system has one.
bool fontOfHeight(int height, QFont& out)
{
    for (int pixels = 4; pixels < 40; ++pixels) {
        QFont f;
        f.setPixelSize(pixels);
        if (QFontMetrics(f).height() == height) {
            out = f;
            return true;
        }
    }
    return false;
}

// Left edge and width of the knob-coloured run on row y (-1, 0 when there is none).
std::pair<int, int> knobRun(const QImage& image, int y, const QColor& colour = kKnob)
{
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, y) == colour) {
            if (first < 0)
                first = x;
            last = x;
        }
    }
    return {first, first < 0 ? 0 : last - first + 1};
}

// What the shown window holds, read from the screen without running paintEvent.
QImage onScreen(QWidget& widget)
{
    return widget.screen()->grabWindow(widget.winId()).toImage();
}

// Waits until the knob's left edge reaches x, then checks that it stays there.
// A shown switch is read from the screen, so only its own repaints count.
bool knobComesToRestAt(XJQtSwitch& sw, int x)
{
    const int y = sw.fontMetrics().height() / 2;
    auto picture = [&] { return sw.isVisible() ? onScreen(sw) : sw.grab().toImage(); };
    if (!lumbrintest::waitFor([&] { return knobRun(picture(), y).first == x; }))
        return false;
    lumbrintest::spin(120);
    return knobRun(picture(), y).first == x;
}

class PaintCounter : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

} // namespace

TEST(XJQtSwitch, DeclarationsAndCheckable)
{
    XJQtSwitch sw;
    const QMetaObject* mo = sw.metaObject();
    ASSERT_EQ(mo->propertyCount() - mo->propertyOffset(), 1);
    const QMetaProperty prop = mo->property(mo->propertyOffset());
    EXPECT_STREQ(prop.name(), "textRight");
    EXPECT_TRUE(prop.isDesignable() && prop.isScriptable() && prop.isStored() && !prop.hasNotifySignal());
    ASSERT_EQ(mo->methodCount() - mo->methodOffset(), 1);
    EXPECT_EQ(mo->method(mo->methodOffset()).methodSignature(), "setTextRight(QString)");
    EXPECT_TRUE(sw.isCheckable());
    EXPECT_FALSE(sw.isChecked());
}

// Empty texts, font h pixels high: track 3h wide at x 3, knob 3h/2 wide at x 4 (off)
// or 2 + 3h/2 + 2 (on), size hint (3h + 6) x h. With h = 16: 48, 24, 4 / 28, 54 x 16.
TEST(XJQtSwitch, SizeHintAndKnobPositionsWithEmptyTexts)
{
    QFont font;
    const bool exact = fontOfHeight(16, font);
    QWidget parent;
    if (exact)
        parent.setFont(font);
    XJQtSwitch sw(&parent);
    const int h = sw.fontMetrics().height();
    if (exact) {
        ASSERT_EQ(h, 16);
        EXPECT_EQ(sw.sizeHint(), QSize(54, 16));
    }
    const int track = 3 * h;
    EXPECT_EQ(sw.sizeHint(), QSize(track + 6, h));
    EXPECT_EQ(sw.minimumSizeHint(), sw.sizeHint());

    sw.resize(sw.sizeHint());
    QImage image = lumbrintest::saveGrab(&sw, "switch_empty_off");
    EXPECT_EQ(knobRun(image, h / 2), std::make_pair(4, track / 2));
    EXPECT_EQ(image.pixelColor(3, h / 2), QColor(112, 112, 112)) << "track border at x 3";
    EXPECT_EQ(image.pixelColor(3 + track, h / 2), QColor(112, 112, 112));
    EXPECT_EQ(image.pixelColor(4 + track / 2 + 2, h / 2), QColor(255, 255, 255)) << "white track";
    EXPECT_EQ(knobRun(image, 0).first, -1) << "the knob leaves the track's top row free";

    sw.setChecked(true);
    const int on = 2 + track / 2 + 2;
    ASSERT_TRUE(knobComesToRestAt(sw, on));
    image = lumbrintest::saveGrab(&sw, "switch_empty_on");
    EXPECT_EQ(knobRun(image, h / 2), std::make_pair(on, track / 2));
    if (exact) {
        EXPECT_EQ(on, 28);
    }

    sw.setChecked(false);
    EXPECT_TRUE(knobComesToRestAt(sw, 4));
}

TEST(XJQtSwitch, TextsWidenTheHintAndClicksAnywhereToggle)
{
    XJQtSwitch sw;
    sw.setText("Off");
    sw.setTextRight("On");
    const QFontMetrics fm = sw.fontMetrics();
    const int track = 3 * fm.height();
    const int width = sw.sizeHint().width();
    EXPECT_NEAR(width, fm.horizontalAdvance("Off") + fm.horizontalAdvance("On") + track + 7, 3);
    {
        // Drawn wider than its hint, no pixel of the right text lies beyond the hint.
        XJQtSwitch wide;
        wide.setText("Off");
        wide.setTextRight("On");
        wide.resize(width + 20, wide.sizeHint().height());
        const QImage image = lumbrintest::saveGrab(&wide, "switch_texts_wide");
        int rightmost = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qGray(image.pixel(x, y)) < 128)
                    rightmost = std::max(rightmost, x);
        EXPECT_GE(rightmost, width - 8);
        EXPECT_LT(rightmost, width) << "the right text's last column is cut off at the hint";
    }
    EXPECT_EQ(sw.textRight(), "On");
    sw.setTextRight("On");
    EXPECT_EQ(sw.sizeHint().width(), width);
    sw.setTextRight("<b>On</b>");
    EXPECT_EQ(sw.textRight(), "<b>On</b>");
    EXPECT_NEAR(sw.sizeHint().width() - width, fm.horizontalAdvance("<b>On</b>") - fm.horizontalAdvance("On"), 1)
        << "texts are plain, like the button's own text";
    sw.setTextRight("On");

    sw.resize(sw.sizeHint());
    sw.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sw));
    QTest::mouseClick(&sw, Qt::LeftButton, Qt::NoModifier, QPoint(sw.width() - 2, sw.height() / 2));
    EXPECT_TRUE(sw.isChecked()) << "the right text is part of the button";
    QTest::mouseClick(&sw, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    EXPECT_FALSE(sw.isChecked());
}

// An idle switch does not keep repainting itself.
TEST(XJQtSwitch, IdleSwitchStopsPainting)
{
    XJQtSwitch sw;
    sw.setText("Pump");
    sw.resize(sw.sizeHint());
    PaintCounter counter;
    sw.installEventFilter(&counter);
    sw.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sw));
    ASSERT_TRUE(lumbrintest::waitFor([&] { return counter.count > 0; }));
    lumbrintest::spin(100);
    const int idle = counter.count;
    lumbrintest::spin(300);
    EXPECT_LE(counter.count - idle, 1) << "repaints while idle";

    // A toggle repaints while the knob slides, then stops again: from the
    // moment the knob rests at its "on" place.
    QStaticText left("Pump");
    left.prepare(QTransform(), sw.font());
    const QFontMetrics fm = sw.fontMetrics();
    const int on = int(left.size().width() + 2 + 3 * fm.height() / 2 + 2);
    sw.toggle();
    ASSERT_TRUE(lumbrintest::waitFor([&] { return knobRun(onScreen(sw), fm.height() / 2).first == on; }, 20000));
    QCoreApplication::processEvents();
    const int afterToggle = counter.count;
    EXPECT_GT(afterToggle, idle);
    lumbrintest::spin(300);
    EXPECT_LE(counter.count - afterToggle, 1);
}

// Toggling back while the knob moves: once the slide ends, the knob rests where the state says.
TEST(XJQtSwitch, ToggleDuringTheSlideEndsAtTheRestingPosition)
{
    XJQtSwitch sw;
    sw.resize(sw.sizeHint());
    sw.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sw));
    const int y = sw.fontMetrics().height() / 2;
    sw.setChecked(true);
    // Catch the knob on its way, then turn back.
    lumbrintest::waitFor([&] { return knobRun(onScreen(sw), y).first > 4; }, 1000);
    sw.setChecked(false);
    EXPECT_TRUE(knobComesToRestAt(sw, 4));
}

TEST(XJQtSwitch, DisabledKnobAndPictures)
{
    XJQtSwitch sw;
    sw.setText("Laser");
    sw.setTextRight("on");
    sw.resize(sw.sizeHint());
    lumbrintest::saveGrab(&sw, "switch_texts_off");

    sw.setChecked(true);
    const QFontMetrics fm = sw.fontMetrics();
    QStaticText left("Laser");
    left.prepare(QTransform(), sw.font());
    const int x0 = int(left.size().width() + 3);
    const int on = int(left.size().width() + 2 + 3 * fm.height() / 2 + 2);
    ASSERT_TRUE(knobComesToRestAt(sw, on));
    const QImage enabled = lumbrintest::saveGrab(&sw, "switch_texts_on");
    EXPECT_EQ(enabled.pixelColor(x0, fm.height() / 2), QColor(112, 112, 112)) << "track left edge";

    sw.setEnabled(false);
    const QImage image = lumbrintest::saveGrab(&sw, "switch_disabled");
    const QColor disabled = sw.palette().color(QPalette::Disabled, QPalette::ButtonText);
    EXPECT_EQ(knobRun(image, fm.height() / 2).second, 0) << "no enabled-colour knob";
    for (int x : {on, on + 3 * fm.height() / 4, on + 3 * fm.height() / 2 - 1})
        EXPECT_EQ(image.pixelColor(x, fm.height() / 2), disabled) << x;
    EXPECT_EQ(image.pixelColor(on - 1, fm.height() / 2), QColor(255, 255, 255));
}
