// The fractional slider of base 80000 and 4096 steps: its values, the
// position for a value, the value under a pixel, keys, wheel and page
// stepping as a user drives them; a render with its ticks. The slider
// wrapper's editingFinished per completed change.
#include "Dialogs/KH168x/FractionalSlider.h"

#include "Support/TestWait.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

namespace {

bool waitFor(const std::function<bool()>& condition, int ms = kWaitLimitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return condition();
        QTest::qWait(5);
    }
    return true;
}

// A press or release at a fractional point, as the platform delivers it.
void sendMouse(QWidget* w, QEvent::Type type, const QPointF& at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, w->mapToGlobal(at.toPoint()), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void sendWheel(QWidget* w, int angle)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent event(at, w->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

// The x at which the value is v.
double xForValue(const FractionalSlider& s, double v)
{
    return 6.0 + (s.width() - 12) * (1.0 - (s.baseValue() - v) / s.valueRange());
}

struct Slider {
    Slider()
    {
        slider.resize(300, 30);
        slider.show();
        QCoreApplication::processEvents();
    }
    FractionalSlider slider{80000.0, 4096, Qt::Horizontal};
};

}  // namespace

TEST(FractionalSlider, PositionsAreFractionsOfTheBase)
{
    Slider s;
    EXPECT_DOUBLE_EQ(19.53125, s.slider.minimumValue());
    EXPECT_DOUBLE_EQ(79980.46875, s.slider.valueRange());
    EXPECT_EQ(1, s.slider.minimum());
    EXPECT_EQ(4096, s.slider.maximum());
    EXPECT_EQ(1, s.slider.singleStep());
    EXPECT_EQ(QSlider::TicksAbove, s.slider.tickPosition());
    QSignalSpy values(&s.slider, &FractionalSlider::fractionalValueChanged);
    const struct {
        int position;
        double value;
    } positions[] = {{1, 80000.0}, {2, 40000.0}, {3, 80000.0 / 3}, {4096, 19.53125}};
    for (const auto& p : positions) {
        s.slider.setValue(p.position);
        EXPECT_DOUBLE_EQ(p.value, s.slider.fractionalValue()) << p.position;
    }
    ASSERT_EQ(3, values.count()) << "position 1 was the start";
    EXPECT_DOUBLE_EQ(19.53125, values.last().at(0).toDouble());

    const struct {
        double value;
        int position;
    } lookups[] = {{30000.0, 3}, {80000.0, 1}, {1e9, 1}, {40000.0, 2}, {19.53125, 4096}, {1.0, 4096}, {-5.0, 4096}};
    for (const auto& l : lookups)
        EXPECT_EQ(l.position, s.slider.positionForValue(l.value)) << l.value;

    EXPECT_DOUBLE_EQ(19.53125, s.slider.valueAt(QPointF(6, 10)));
    EXPECT_DOUBLE_EQ(80000.0, s.slider.valueAt(QPointF(294, 10)));
    EXPECT_NEAR(80000.0 - 0.5 * 79980.46875, s.slider.valueAt(QPointF(150, 10)), 1e-6);

    // A new base keeps the position.
    s.slider.setValue(4);
    s.slider.setBaseValue(40000.0);
    EXPECT_DOUBLE_EQ(10000.0, s.slider.fractionalValue());
    EXPECT_DOUBLE_EQ(40000.0 / 4096, s.slider.minimumValue());
}

// Fewer than one step would give a range without position 1 (base / 0);
// one step leaves no range, and tick and handle stand at the left end.
TEST(FractionalSlider, StepCountsBelowTwo)
{
    Slider s;
    for (int bad : {0, -3}) {
        s.slider.setSteps(bad);
        EXPECT_EQ(4096, s.slider.steps());
        EXPECT_EQ(1, s.slider.minimum());
        EXPECT_EQ(4096, s.slider.maximum());
        EXPECT_DOUBLE_EQ(19.53125, s.slider.minimumValue());
    }
    s.slider.setSteps(1);
    EXPECT_EQ(1, s.slider.maximum());
    EXPECT_DOUBLE_EQ(0.0, s.slider.valueRange());
    EXPECT_DOUBLE_EQ(80000.0, s.slider.fractionalValue());
    EXPECT_EQ(1, s.slider.positionForValue(5.0));
    s.slider.grab();
    ASSERT_EQ(1, s.slider.drawnTicks().size());
    EXPECT_EQ(6, s.slider.drawnTicks().first());
    EXPECT_EQ(6, s.slider.handleRect().center().x());

    FractionalSlider none(80000.0, 0, Qt::Horizontal);
    EXPECT_EQ(1, none.maximum());
    EXPECT_DOUBLE_EQ(80000.0, none.fractionalValue());
}

TEST(FractionalSlider, KeysAndWheel)
{
    Slider s;
    s.slider.setValue(3);
    QTest::keyClick(&s.slider, Qt::Key_Right);
    EXPECT_EQ(2, s.slider.value()) << "a larger value";
    QTest::keyClick(&s.slider, Qt::Key_Left);
    QTest::keyClick(&s.slider, Qt::Key_Left);
    EXPECT_EQ(4, s.slider.value());
    QTest::keyClick(&s.slider, Qt::Key_Up);
    EXPECT_EQ(3, s.slider.value());
    QTest::keyClick(&s.slider, Qt::Key_Down);
    EXPECT_EQ(4, s.slider.value());

    s.slider.setValue(100);
    const double before = s.slider.fractionalValue();
    sendWheel(&s.slider, 120);
    EXPECT_GT(s.slider.fractionalValue(), before) << "turning up raises the value";
    const double raised = s.slider.fractionalValue();
    sendWheel(&s.slider, -120);
    EXPECT_LT(s.slider.fractionalValue(), raised);
}

// A press off the handle steps by pages towards the pressed value and ends
// exactly on its position.
TEST(FractionalSlider, PageSteppingEndsOnThePressedValue)
{
    Slider s;
    s.slider.grab();
    ASSERT_EQ(10, s.slider.pageStep());
    const QPointF press(xForValue(s.slider, 800.0), 15.0);
    ASSERT_EQ(100, s.slider.positionForValue(s.slider.valueAt(press)));
    ASSERT_FALSE(s.slider.handleRect().contains(press.toPoint()));
    QSignalSpy values(&s.slider, &FractionalSlider::fractionalValueChanged);
    sendMouse(&s.slider, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(11, s.slider.value()) << "the first page at once";
    ASSERT_TRUE(waitFor([&]() { return s.slider.value() == 100; }));
    // The repeat stopped there: its next steps would leave 100.
    QTest::qWait(200);
    EXPECT_EQ(100, s.slider.value());
    sendMouse(&s.slider, QEvent::MouseButtonRelease, press, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(100, s.slider.value());
    EXPECT_DOUBLE_EQ(800.0, values.last().at(0).toDouble());
    // Every step on the way lies before the window of two pages around 100.
    for (int i = 0; i + 1 < values.count(); ++i)
        EXPECT_LE(80000.0 / values.at(i).at(0).toDouble(), 81.0 + 1e-9);
}

TEST(FractionalSlider, DraggingTheHandleSnapsToFractions)
{
    Slider s;
    s.slider.setValue(4);
    s.slider.grab();
    const QPoint handle = s.slider.handleRect().center();
    ASSERT_EQ(int(6 + 288 * (20000.0 - 19.53125) / 79980.46875 + 0.5), handle.x());
    sendMouse(&s.slider, QEvent::MouseButtonPress, handle, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(s.slider.isSliderDown());
    sendMouse(&s.slider, QEvent::MouseMove, QPointF(150, 15), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(s.slider.positionForValue(s.slider.valueAt(QPointF(150, 15))), s.slider.value());
    EXPECT_EQ(2, s.slider.value());
    sendMouse(&s.slider, QEvent::MouseButtonRelease, QPointF(150, 15), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(s.slider.isSliderDown());
    // After the release a move does nothing.
    sendMouse(&s.slider, QEvent::MouseMove, QPointF(290, 15), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(2, s.slider.value());
}

TEST(FractionalSlider, TicksCrowdAtTheLowEnd)
{
    Slider s;
    s.slider.setValue(2);
    const QImage image = s.slider.grab().toImage();
    QDir().mkpath(QStringLiteral(SORVEX_ARTIFACT_DIR));
    image.save(QStringLiteral(SORVEX_ARTIFACT_DIR "/FractionalSlider.png"));
    const QVector<int>& ticks = s.slider.drawnTicks();
    ASSERT_GT(ticks.size(), 10);
    EXPECT_LT(ticks.size(), 4096);
    EXPECT_EQ(6, ticks.first());
    EXPECT_EQ(294, ticks.last());
    for (int i = 1; i < ticks.size(); ++i)
        EXPECT_GE(ticks[i] - ticks[i - 1], 2) << i;
    // Half of the drawn ticks lie in the left tenth.
    EXPECT_GT(std::count_if(ticks.begin(), ticks.end(), [](int p) { return p < 36; }), ticks.size() / 2);
}

// One editingFinished per completed change.
namespace {

// A plain slider under a wrapper, with the wrapper's reports counted.
struct WrappedSlider {
    WrappedSlider()
    {
        slider.setRange(0, 100);
        slider.resize(200, 30);
        slider.show();
    }
    QSlider slider{Qt::Horizontal};
    SliderWrapper wrapper{&slider};
    QSignalSpy finished{&wrapper, &SliderWrapper::editingFinished};
};

}  // namespace

TEST(SliderWrapper, AClickReportsOnceAtTheRelease)
{
    WrappedSlider w;
    QSlider& slider = w.slider;
    SliderWrapper& wrapper = w.wrapper;
    QSignalSpy& finished = w.finished;

    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(100, 15));
    EXPECT_EQ(0, finished.count()) << "no press before";

    for (int click = 1; click <= 2; ++click) {
        QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, slider.rect().center());
        EXPECT_EQ(click - 1, finished.count());
        QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, slider.rect().center());
        EXPECT_EQ(click, finished.count()) << "also when unchanged";
    }
    // A change by the program is reported with the next release.
    slider.setValue(77);
    EXPECT_TRUE(wrapper.isChangePending());
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(100, 15));
    EXPECT_EQ(3, finished.count());
}

TEST(SliderWrapper, WheelTurnsReportOnceAfterASecond)
{
    WrappedSlider w;
    QSlider& slider = w.slider;
    SliderWrapper& wrapper = w.wrapper;
    QSignalSpy& finished = w.finished;
    QElapsedTimer sinceLast;
    for (int turn = 0; turn < 3; ++turn) {
        sendWheel(&slider, 120);
        sinceLast.start();
    }
    EXPECT_EQ(0, finished.count());
    ASSERT_TRUE(waitFor([&]() { return finished.count() > 0; }));
    // A coarse timer may fire up to 5 % early.
    EXPECT_GE(sinceLast.elapsed(), 950);
    QCoreApplication::processEvents();
    EXPECT_EQ(1, finished.count());
    EXPECT_FALSE(wrapper.isChangePending());

    QTest::keyClick(&slider, Qt::Key_Right);
    EXPECT_TRUE(wrapper.isChangePending());
    ASSERT_TRUE(waitFor([&]() { return finished.count() == 2; }));
}
