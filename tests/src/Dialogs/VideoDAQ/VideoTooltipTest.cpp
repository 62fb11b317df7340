// Where the video view puts its hover tooltip, with a real pointer (Xvfb):
// above the cursor in the plot, below it near the plot's top, left of it
// near the right edge, and moved by the window's shift setting.
#include "VideoDAQTestSupport.h"

#include "Dialogs/DAQ/ui_daqview.h"

#include "Support/TestWait.h"

#include <QCursor>
#include <QTest>

#include <gtest/gtest.h>

using namespace videotest;

TEST(VideoTooltipTest, PlacedBesideTheCursorWhereThereIsRoom)
{
    VideoPage p(20, VideoCaps(), videoChannels({"Abs"}));
    VideoDAQView* view = p.view();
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
    const Row rows[] = {
        {"middleAbove", QPoint(w / 3, h / 2), 0, false, false},
        {"topBelow", QPoint(w / 3, 2), 0, true, false},
        {"rightLeft", QPoint(w - 3, h / 2), 0, false, true},
        {"shiftedRight", QPoint(w / 3, h / 2), 20, false, false},
    };
    for (const Row& r : rows) {
        view->setTooltipShiftXDirection(r.shiftX);
        QCursor::setPos(plot->mapToGlobal(r.at));
        ASSERT_TRUE(WaitUntil(
            [&]() {
                QCoreApplication::processEvents();
                return QCursor::pos() == plot->mapToGlobal(r.at);
            },
            kWaitLimitMs, 5))
            << r.name;
        // The size of the tooltip as it stands when the text is built.
        const QSize tip = plot->getToolTipSize();
        view->hoverText(50.0, 30.0, QStringLiteral("Pos."), {QStringLiteral("Abs")});
        const QPoint expected((r.left ? -tip.width() : 0) + r.shiftX, r.below ? 15 - tip.height() : -10);
        EXPECT_EQ(expected, plot->cursorShift()) << r.name;
        // The next build is due at once.
        view->setTooltipVisible(true);
        QTest::qWait(60);
    }
    view->setParent(p.page.get());
}
