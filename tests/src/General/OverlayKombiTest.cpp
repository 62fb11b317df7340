// The overlay manager: requests over pages off screen wait, priorities
// decide, answers come back with the requester's key, and hiding shows the
// next waiting request.
#include "General/OverlayKombi.h"
#include "General/SignalManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A main window with two pages; the overlays live on the window.
struct OverlayTestWindow {
    // A value member, destroyed after the destructor body has run. It owns the central widget and,
    // through it, the pages, so the raw pointers below need no delete of their own.
    QMainWindow window;
    QWidget* central = new QWidget;
    QWidget* pageA = new QWidget(central);
    QWidget* pageB = new QWidget(central);
    // Created at the end of the constructor, once the window is up and the pages are in place.
    OverlayKombi* overlays = nullptr;

    OverlayTestWindow()
    {
        window.setCentralWidget(central);
        pageA->setGeometry(0, 0, 400, 300);
        pageB->setGeometry(0, 0, 400, 300);
        window.resize(400, 300);
        window.show();
        // Both pages cover the same area, and page B is the one off screen. Tests that need a
        // waiting request aim it at page B.
        pageB->hide();
        overlays = new OverlayKombi(central, OverlayKombi::AllTypes);
    }
    // The manager goes first, while the window and the pages it works on still exist.
    ~OverlayTestWindow() { delete overlays; }

    InfoWarningActionOverlay* info() const { return overlays->informationOverlay(); }
    QString infoText() const
    {
        // The label is looked up by object name, as are the buttons below. Renaming one in the
        // overlay makes findChild() return null, and the test crashes instead of failing a check.
        return info()->findChild<QLabel*>(QStringLiteral("labelInfoWarningActionOverlay"))->text();
    }
    QPushButton* infoButton(const char* name) const { return info()->findChild<QPushButton*>(QLatin1String(name)); }
    void ask(QWidget* page, const QString& key, const QString& text, const QString& tag,
             OverlayKombi::OverlayPriority priority, const QString& cancel = QStringLiteral("Cancel"))
    {
        // The manager takes the key before the page, the other way round from ask().
        overlays->showInfoWarningActionOverlay(key, page, true, text, tag, priority, cancel, QStringLiteral("Ok"));
    }
};

// Waits until the condition holds (fades run on the animation timer, which a
// loaded machine may slow down).
bool waitOverlayUntil(const std::function<bool()>& condition, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    // qWait() runs the event loop, which the fades need to advance; a plain sleep would hold them
    // still.
    while (!condition() && timer.elapsed() < ms)
        QTest::qWait(5);
    // Asks once more, so a condition that came true during the last wait still counts.
    return condition();
}

// For checks that an overlay is still there, where no change of state can be waited for. The
// callers pass 150 ms, more than a fade of 100 ms takes, so an overlay hidden by mistake would be
// gone by then.
void waitOverlayMs(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QTest::qWait(5);
}

TEST(OverlayKombi, RequestOverAHiddenPageWaitsUntilThePageIsShown)
{
    OverlayTestWindow w;
    w.ask(w.pageB, QStringLiteral("InfoDialog"), QStringLiteral("Reset?"), QStringLiteral("doReset"),
          OverlayKombi::MediumPriority);
    w.ask(w.pageB, QStringLiteral("InfoDialog"), QStringLiteral("Reset?"), QStringLiteral("doReset"),
          OverlayKombi::MediumPriority);
    EXPECT_FALSE(w.info()->isVisible());
    EXPECT_EQ(w.overlays->queuedRequests().size(), 1) << "the same question waits once";

    // The main window switches to the page.
    w.pageA->hide();
    // The page is still hidden when showNextOverlay() runs, so this property announces that it is
    // about to appear. It is taken back once the page is really visible.
    w.pageB->setProperty("aboutToBeShown", true);
    w.overlays->showNextOverlay();
    w.pageB->show();
    w.pageB->setProperty("aboutToBeShown", false);
    QApplication::processEvents();
    EXPECT_TRUE(w.info()->isVisible());
    // There is one information overlay for all pages; it moves to the page of the request on
    // display and takes on its size.
    EXPECT_EQ(w.info()->parentWidget(), w.pageB);
    EXPECT_EQ(w.infoText(), QStringLiteral("Reset?"));
    EXPECT_EQ(w.info()->size(), w.pageB->size());
}

TEST(OverlayKombi, PrioritiesDecideAndAnswersComeBackWithTheKey)
{
    OverlayTestWindow w;
    // Has to be set up before the clicks, as a spy records only what is emitted after its
    // creation.
    QSignalSpy accepted(w.overlays, &OverlayKombi::infoWarningAccepted);
    w.ask(w.pageA, QStringLiteral("DaqPlugin"), QStringLiteral("No channels selected"),
          QStringLiteral("NoChannelsSelectedForDisplay"), OverlayKombi::MediumPriority);
    EXPECT_EQ(w.infoText(), QStringLiteral("No channels selected"));
    // A critical request takes the place of the medium one at once. The medium one is not lost but
    // stays queued and returns after the answer.
    w.ask(w.pageA, QStringLiteral("QtSorvex"), QStringLiteral("Sensor error"), QStringLiteral("SensorError"),
          OverlayKombi::CriticalPriority);
    EXPECT_EQ(w.infoText(), QStringLiteral("Sensor error"));
    EXPECT_TRUE(w.info()->isVisible());
    EXPECT_FALSE(w.info()->isHiding()) << "replaced without fading";
    w.ask(w.pageA, QStringLiteral("DaqPlugin"), QStringLiteral("Later"), QStringLiteral("low"),
          OverlayKombi::LowPriority);
    EXPECT_EQ(w.infoText(), QStringLiteral("Sensor error"));
    // The list includes the request on display: the critical one shown plus the medium one waiting
    // make two. After the first answer one is left, although it is on screen.
    EXPECT_EQ(w.overlays->queuedRequests().size(), 2) << "the low request is dropped, not queued";

    QTest::mouseClick(w.infoButton("btnInfoWarningActionOverlayOK"), Qt::LeftButton);
    ASSERT_EQ(accepted.count(), 1);
    EXPECT_EQ(accepted.at(0).at(0).toString(), QStringLiteral("QtSorvex"));
    EXPECT_EQ(accepted.at(0).at(1).toString(), QStringLiteral("SensorError"));
    // Long enough for a fade to finish, so the check below would notice if the answer had started
    // one despite the waiting request.
    waitOverlayMs(150);
    // The waiting question of the visible page is back.
    EXPECT_TRUE(w.info()->isVisible());
    EXPECT_EQ(w.infoText(), QStringLiteral("No channels selected"));
    EXPECT_EQ(w.overlays->queuedRequests().size(), 1);

    // Answered with nothing waiting: the overlay fades out in 100 ms.
    QTest::mouseClick(w.infoButton("btnInfoWarningActionOverlayOK"), Qt::LeftButton);
    // Directly after the click the fade has begun but not ended, so the overlay is visible and
    // hiding at the same time.
    EXPECT_TRUE(w.info()->isVisible());
    EXPECT_TRUE(w.info()->isHiding());
    EXPECT_TRUE(waitOverlayUntil([&]() { return !w.info()->isVisible(); }));
    EXPECT_TRUE(w.overlays->queuedRequests().isEmpty());
}

TEST(OverlayKombi, EmptyCancelTextLeavesOnlyTheAcceptButton)
{
    OverlayTestWindow w;
    w.ask(w.pageA, QStringLiteral("InfoDialog"), QStringLiteral("Done."), QStringLiteral("notice"),
          OverlayKombi::MediumPriority, QString());
    // Also shows that the overlay itself is on screen. Without that the next check would prove
    // nothing, since a child of a hidden widget is never visible.
    EXPECT_TRUE(w.infoButton("btnInfoWarningActionOverlayOK")->isVisible());
    EXPECT_FALSE(w.infoButton("btnInfoWarningActionOverlayCancel")->isVisible());
}

TEST(OverlayKombi, HidingByTypeKeyAndTag)
{
    OverlayTestWindow w;
    w.overlays->showLoadingOverlay(QStringLiteral("Loader"), w.pageA, QStringLiteral("Connecting"));
    LoadingOverlay* loading = w.overlays->loadingOverlay();
    EXPECT_TRUE(loading->isVisible());
    auto* label = loading->findChild<QLabel*>(QStringLiteral("LoadingAnimation"));
    // The same key again changes nothing; another key shows its message.
    w.overlays->showLoadingOverlay(QStringLiteral("Loader"), w.pageA, QStringLiteral("ignored"));
    // The second request under the same key does not even update the message.
    EXPECT_EQ(label->text(), QStringLiteral("Connecting"));
    w.overlays->showLoadingOverlay(QStringLiteral("Other"), w.pageA, QStringLiteral("Reading"));
    EXPECT_EQ(label->text(), QStringLiteral("Reading"));
    EXPECT_TRUE(loading->isVisible());

    // Loading requests carry no tag, so an empty one is passed.
    w.overlays->hideOverlay(OverlayKombi::LoadingType, QStringLiteral("Other"), QString());
    waitOverlayMs(150);
    // The first loading request still waits and is shown again.
    EXPECT_TRUE(loading->isVisible());
    EXPECT_EQ(label->text(), QStringLiteral("Connecting"));
    // With this the last loading request is gone and the overlay may fade out.
    w.overlays->hideOverlay(OverlayKombi::LoadingType, QStringLiteral("Loader"), QString());
    EXPECT_TRUE(waitOverlayUntil([&]() { return !loading->isVisible(); }));

    // A hide that matches nothing leaves the shown request on display.
    w.ask(w.pageA, QStringLiteral("DaqPlugin"), QStringLiteral("Question"), QStringLiteral("q"),
          OverlayKombi::MediumPriority);
    // The tag fits but the key does not; both have to match for a request to be removed.
    w.overlays->hideOverlay(OverlayKombi::InfoWarningActionType, QStringLiteral("Nobody"), QStringLiteral("q"));
    waitOverlayMs(150);
    EXPECT_TRUE(w.info()->isVisible());
    EXPECT_EQ(w.infoText(), QStringLiteral("Question"));
    w.overlays->hideOverlay(OverlayKombi::InfoWarningActionType, QStringLiteral("DaqPlugin"), QStringLiteral("q"));
    EXPECT_TRUE(waitOverlayUntil([&]() { return !w.info()->isVisible(); }));
}

TEST(OverlayKombi, NullParentCoversTheWindowAndClearingForgetsEverything)
{
    OverlayTestWindow w;
    // Without a page the request covers the whole window, not just the central widget.
    w.ask(nullptr, QStringLiteral("QtSorvex"), QStringLiteral("Quit?"), QStringLiteral("quitApp"),
          OverlayKombi::HighPriority);
    EXPECT_EQ(w.info()->parentWidget(), static_cast<QWidget*>(&w.window));
    EXPECT_EQ(w.info()->size(), w.window.size());
    // Page B is hidden, so this request only waits; it gives clearOverlays() something to drop
    // besides the one on display.
    w.ask(w.pageB, QStringLiteral("InfoDialog"), QStringLiteral("Waiting"), QStringLiteral("w"),
          OverlayKombi::MediumPriority);
    w.ask(w.pageA, QStringLiteral("DaqPlugin"), QStringLiteral("Shown"), QStringLiteral("s"),
          OverlayKombi::CriticalPriority);
    EXPECT_EQ(w.info()->parentWidget(), w.pageA);

    w.overlays->clearOverlays();
    EXPECT_TRUE(w.overlays->queuedRequests().isEmpty());
    // All three overlays go back to the window. This matters because Qt deletes children with
    // their parent: an overlay left on a page would be destroyed together with it.
    EXPECT_EQ(w.info()->parentWidget(), static_cast<QWidget*>(&w.window));
    EXPECT_EQ(w.overlays->loadingOverlay()->parentWidget(), static_cast<QWidget*>(&w.window));
    EXPECT_EQ(w.overlays->multiSelectOverlay()->parentWidget(), static_cast<QWidget*>(&w.window));
    // Deleting a page no longer touches an overlay.
    delete w.pageA;
    // Keeps the fixture from holding a dangling pointer. The deleted page has already taken itself
    // off the central widget's children, so the window does not delete it again.
    w.pageA = nullptr;
    // A low request is dropped while a higher one is on display, so its appearance shows that the
    // critical one is really forgotten. The parent of page B is the central widget, which is
    // visible although page B is not.
    w.ask(w.pageB->parentWidget(), QStringLiteral("Any"), QStringLiteral("Low one"), QStringLiteral("l"),
          OverlayKombi::LowPriority);
    EXPECT_TRUE(w.info()->isVisible());
    EXPECT_EQ(w.infoText(), QStringLiteral("Low one"));
}

TEST(OverlayKombi, RequestsThroughTheSignalHubAndMultiSelectAnswers)
{
    OverlayTestWindow w;
    // The test connects nothing itself and relies on the hub and the manager being linked once the
    // fixture exists. The checks follow without running the event loop, so the request has to be
    // handled during the emit.
    emit SignalManager::instance()->requestShowInfoWarningActionOverlay(
        QStringLiteral("DAQWorkerSensor"), w.pageA, true, QStringLiteral("Overflow"), QStringLiteral("SensorError"));
    EXPECT_TRUE(w.info()->isVisible());
    EXPECT_EQ(w.infoText(), QStringLiteral("Overflow"));
    emit SignalManager::instance()->requestHideOverlay(
        OverlayKombi::InfoWarningActionType, QStringLiteral("DAQWorkerSensor"), QStringLiteral("SensorError"));
    EXPECT_TRUE(waitOverlayUntil([&]() { return !w.info()->isVisible(); }));

    QSignalSpy chosen(w.overlays, &OverlayKombi::multiSelectAccepted);
    w.overlays->showMultiSelectOverlay(QStringLiteral("InfoDialog"), w.pageA, true, QStringLiteral("Which?"),
                                       QStringLiteral("triggerSync"), {{"Master", 1}, {"Slave", 2}},
                                       OverlayKombi::HighPriority);
    MultiSelectOverlay* multi = w.overlays->multiSelectOverlay();
    EXPECT_TRUE(multi->isVisible());
    // Position 1 is the second choice, Slave, whose value is 2. The answer below must carry that
    // value and not the position.
    multi->findChildren<QRadioButton*>().at(1)->click();
    multi->findChild<QPushButton*>(QStringLiteral("btnMultiSelectOverlayOK"))->click();
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), QStringLiteral("InfoDialog"));
    // Here the value sits between key and tag, whereas infoWarningAccepted has the tag in second
    // place.
    EXPECT_EQ(chosen.at(0).at(1).toInt(), 2);
    EXPECT_EQ(chosen.at(0).at(2).toString(), QStringLiteral("triggerSync"));
    EXPECT_TRUE(waitOverlayUntil([&]() { return !multi->isVisible(); }));
}

}  // namespace
