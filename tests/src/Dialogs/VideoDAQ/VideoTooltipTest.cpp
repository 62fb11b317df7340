// Where the video view puts its hover tooltip, with a real pointer (Xvfb):
// above the cursor in the plot, below it near the plot's top, left of it
// near the right edge, and moved by the window's shift setting.
#include "VideoDAQTestSupport.h"

#include "Dialogs/DAQ/ui_daqview.h"

#include "Support/TestWait.h"

#include <QCursor>
#include <QDir>
#include <QScreen>
#include <QTranslator>

#include <QTest>
#include <cmath>

#include <gtest/gtest.h>

using namespace videotest;

// Each row places the real cursor, builds the hover text once and compares the plot's
// cursorShift() with an offset worked out from the tooltip's size. The view has to be shown and
// exposed first, because the rows depend on the plot's laid-out width and height.
TEST(VideoTooltipTest, PlacedBesideTheCursorWhereThereIsRoom)
{
    VideoPage p(20, VideoCaps(), videoChannels({"Abs"}));
    VideoDAQView* view = p.view();
    // Without a parent the view is a window of its own, so setGeometry() counts in screen
    // coordinates and there is a window whose exposure can be awaited.
    view->setParent(nullptr);
    view->setGeometry(40, 40, 900, 600);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    p.page->writeSample(lineSample({linePixels(512, 300)}));
    view->refresh();
    XJQtPlot* plot = view->form()->plotDaq;

    struct Row {
        const char* name;
        QPoint at;  // in the plot
        int shiftX;
        bool below;
        bool left;
    };
    const int w = plot->width();
    const int h = plot->height();
    // At y = 2 there are only two pixels above the cursor, and at w - 3 only three to its right,
    // so these rows force the tooltip to the other side. The last row repeats the first with a
    // shift of 20, so only x may differ.
    const Row rows[] = {
        {"middleAbove", QPoint(w / 3, h / 2), 0, false, false},
        {"topBelow", QPoint(w / 3, 2), 0, true, false},
        {"rightLeft", QPoint(w - 3, h / 2), 0, false, true},
        {"shiftedRight", QPoint(w / 3, h / 2), 20, false, false},
    };
    for (const Row& r : rows) {
        view->setTooltipShiftXDirection(r.shiftX);
        QCursor::setPos(plot->mapToGlobal(r.at));
        // The window system moves the pointer in its own time, so events are processed until the
        // cursor reports the requested place. Building the text earlier could use the previous
        // row's position.
        ASSERT_TRUE(WaitUntil(
            [&]() {
                QCoreApplication::processEvents();
                return QCursor::pos() == plot->mapToGlobal(r.at);
            },
            kWaitLimitMs, 5))
            << r.name;
        // The size of the tooltip as it stands when the text is built.
        const QSize tip = plot->getToolTipSize();
        HoverClock::set(view, -1.0);
        view->hoverText(50.0, 30.0, QStringLiteral("Pos."), {QStringLiteral("Abs")});
        // With a tooltip of 120 x 40 the rows expect (0, -10), (0, 15 - 40 = -25), (-120, -10) and
        // (20, -10).
        const QPoint expected((r.left ? -tip.width() : 0) + r.shiftX, r.below ? 15 - tip.height() : -10);
        EXPECT_EQ(expected, plot->cursorShift()) << r.name;
    }
    // The view goes back under the page, undoing the setParent(nullptr) above before p is
    // destroyed.
    view->setParent(p.page.get());
}

TEST(VideoTooltipTest, TwoChannelsWithRangesThresholdAndTooltipOnScreen)
{
    // The program's English texts, as the window shows them.
    QTranslator english;
    ASSERT_TRUE(english.load(QCoreApplication::applicationDirPath() + QStringLiteral("/translation_en")));
    QCoreApplication::installTranslator(&english);
    {
        // The inner block destroys the page before the translator is removed, so the page has the
        // English texts for its whole life.
        VideoPage p(20, otrLikeCaps(2, "R1S R1E R2S R2E", 1000), videoChannels({"Abs_Ch1", "Abs_Ch2"}));
        p.page->resume();
        p.stream()->answer(QStringLiteral("Get_ROI_Ch1"),
                           {{"SA_R1S_Ch1", 100}, {"SA_R1E_Ch1", 300}, {"SA_R2S_Ch1", 550}, {"SA_R2E_Ch1", 800}});
        p.stream()->answer(QStringLiteral("Get_Threshold_Ch1"), {{"SA_Threshold_Ch1", 35.0}});
        QVector<quint16> first(512);
        QVector<quint16> second(512);
        for (int i = 0; i < 512; ++i) {
            // Two bell curves on flat bases: the first peaks at pixel 180 with 200 + 500 = 700,
            // the second at pixel 380 with 100 + 300 = 400. Both stay far inside quint16.
            first[i] = quint16(200 + 500 * std::exp(-std::pow((i - 180) / 30.0, 2)));
            second[i] = quint16(100 + 300 * std::exp(-std::pow((i - 380) / 45.0, 2)));
        }
        p.page->writeSample(lineSample({first, second}));
        VideoDAQView* view = p.view();
        view->setParent(nullptr);
        view->setGeometry(40, 40, 1000, 640);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        p.page->onChangeChannel(0);
        view->refresh();
        XJQtPlot* plot = view->form()->plotDaq;
        const QPoint at(int(plot->width() * 0.35), plot->height() / 2);
        QTest::mouseMove(plot, at);
        QTest::qWait(300);
        // The second move ends two pixels further on, so the plot gets a real change of position
        // after the 300 ms pause.
        QTest::mouseMove(plot, at + QPoint(2, 0));
        ASSERT_TRUE(WaitUntil(
            [&]() {
                QCoreApplication::processEvents();
                return plot->isToolTipShown();
            },
            kWaitLimitMs, 5));
        QTest::qWait(200);
        // The whole screen is grabbed, because a tooltip in a window of its own would be missing
        // from a grab of the view. The cut below works with geometry() because the parentless
        // view's position is already in screen coordinates.
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        QDir().mkpath(QStringLiteral(SORVEX_ARTIFACT_DIR));
        screen.copy(QRect(view->geometry().topLeft(), view->size()))
            .save(QStringLiteral(SORVEX_ARTIFACT_DIR "/VideoDAQView_twoChannelsTooltip.png"));
        // The picture is only saved; this is the check on the text, which must name the second
        // channel although channel 0 was selected.
        EXPECT_TRUE(view->hoverCallbackText(35.0, 50.0).contains(QLatin1String("Abs_Ch2")));
        view->setParent(p.page.get());
    }
    QCoreApplication::removeTranslator(&english);
}
