// The sidebar frame: title and its property, collapsing by click, touch and
// call, and how a collapsed frame sits in a layout.
#include "Flankpane/flankpane.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTouchDevice>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Drives the frame with simulated mouse and touch input under one QApplication shared by the whole
// test program. The environment creates the application before the first test and deletes it after
// the last, so widgets may be built inside tests but not in static initialisers. Most tests use
// FlankpaneWindow, which stacks two frames in a layout to show what collapsing one does to the
// other. Layout changes arrive as posted events, which is why processEvents() stands between a
// toggle and the checks of geometry.
class FlankpaneEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // QApplication keeps a reference to argc and uses argv for as long as it lives, so these
        // must outlast SetUp(); plain locals would not.
        static int argc = 1;
        static char name[] = "flankpane-tests";
        static char* argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
    }
    void TearDown() override { delete m_app; }

private:
    QApplication* m_app = nullptr;
};
// Runs during static initialisation and so before the tests start. GoogleTest takes ownership of
// the environment and deletes it.
const auto* const kFlankpaneEnv = ::testing::AddGlobalTestEnvironment(new FlankpaneEnvironment);

// A window with two frames stacked in a layout, the first holding a tall label.
struct FlankpaneWindow
{
    // Must stay the first member, since the frames below take its address as their parent. It also
    // owns them, so nothing here needs deleting.
    QWidget window;
    Flankpane* first = new Flankpane(&window);
    Flankpane* second = new Flankpane(&window);
    QLabel* content = new QLabel(QStringLiteral("Interface: TCP/IP\nIP address: 169.254.1.2\nSerial: 1234"));

    FlankpaneWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(first);
        layout->addWidget(second);
        // The stretch takes the spare height, which leaves a collapsed frame free to shrink
        // instead of being spread over the window.
        layout->addStretch(1);
        // Gives the open frame a known least height, which the click test relies on when it
        // expects more than 120.
        content->setMinimumHeight(120);
        first->set_container_widget(content);
        first->setTitle(QStringLiteral("Connected sensor"));
        second->setTitle(QStringLiteral("Signal processing"));
        second->set_container_widget(new QLabel(QStringLiteral("Averaging: off")));
        window.resize(260, 360);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QPoint titlePoint(Flankpane* pane) const { return QPoint(pane->width() / 2, pane->titleBarHeight() / 2); }
    void save(const char* name)
    {
        QDir().mkpath(QStringLiteral(FLANKPANE_ARTIFACT_DIR));
        window.grab().save(QStringLiteral(FLANKPANE_ARTIFACT_DIR "/") + QLatin1String(name));
    }
};

TEST(Flankpane, TitleIsTheLastTextGivenAlsoThroughTheProperty)
{
    Flankpane pane;
    QSignalSpy changed(&pane, &Flankpane::titleChanged);
    pane.setTitle(QStringLiteral("CSV output"));
    EXPECT_EQ(pane.title(), QStringLiteral("CSV output"));
    // setProperty() returns true only for a declared property that accepts the value. An unknown
    // name would create a dynamic property and return false.
    EXPECT_TRUE(pane.setProperty("title", QStringLiteral("CSV output : recording")));
    EXPECT_EQ(pane.title(), QStringLiteral("CSV output : recording"));
    EXPECT_EQ(pane.property("title").toString(), pane.title());
    // Setting the title it already has must not emit, so three writes after the spy was attached
    // give two signals.
    pane.setTitle(pane.title());
    EXPECT_EQ(changed.count(), 2);
    // className() names the nearest class that has Q_OBJECT, so a Flankpane without the macro
    // would report its base class.
    EXPECT_EQ(QString::fromLatin1(pane.metaObject()->className()), QStringLiteral("Flankpane"));
}

TEST(Flankpane, ClickOnTheTitleTogglesAndCollapsedShrinksToTheTitleBar)
{
    FlankpaneWindow w;
    Flankpane* pane = w.first;
    EXPECT_TRUE(pane->isCollapsible());
    EXPECT_FALSE(pane->collapsed());
    const int openHeight = pane->height();
    EXPECT_GT(openHeight, 120);
    w.save("flankpane-open.png");

    QSignalSpy toggled(pane, &Flankpane::collapsedChanged);
    QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, w.titlePoint(pane));
    QApplication::processEvents();
    EXPECT_TRUE(pane->collapsed());
    EXPECT_FALSE(w.content->isVisible());
    EXPECT_LE(pane->height(), pane->titleBarHeight() + pane->frameWidth());
    // The frame below moves up into the room the content left.
    EXPECT_LT(w.second->y(), openHeight);
    w.save("flankpane-collapsed.png");

    // A click below the title bar is not a toggle.
    QTest::mouseClick(w.second, Qt::LeftButton, Qt::NoModifier, QPoint(10, w.second->height() - 4));
    EXPECT_FALSE(w.second->collapsed());

    QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, w.titlePoint(pane));
    QApplication::processEvents();
    EXPECT_FALSE(pane->collapsed());
    EXPECT_TRUE(w.content->isVisible());
    // Opening again must restore the exact height from before, with one signal for each direction.
    EXPECT_EQ(pane->height(), openHeight);
    EXPECT_EQ(toggled.count(), 2);
}

TEST(Flankpane, NotCollapsibleIgnoresClicksButNotCalls)
{
    FlankpaneWindow w;
    Flankpane* pane = w.first;
    pane->setCollapsible(false);
    QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, w.titlePoint(pane));
    EXPECT_FALSE(pane->collapsed());
    // The state and the visibility are checked right after the call with no events processed in
    // between, so with false as second argument the change must be immediate.
    pane->setCollapsed(true, false);
    EXPECT_TRUE(pane->collapsed());
    EXPECT_FALSE(w.content->isVisible());
    pane->setCollapsed(false, false);
    EXPECT_TRUE(w.content->isVisible());
}

TEST(Flankpane, TouchOnTheTitleTogglesWhenEnabled)
{
    FlankpaneWindow w;
    QTouchDevice* device = QTest::createTouchDevice();
    Flankpane* pane = w.first;
    const QPoint at = w.titlePoint(pane);
    // The sequence is sent when the temporary is destroyed at the end of the statement, so press
    // and release arrive as two events. The point is relative to the pane, not to the window.
    QTest::touchEvent(&w.window, device).press(0, at, pane);
    QTest::touchEvent(&w.window, device).release(0, at, pane);
    QApplication::processEvents();
    // Either outcome is accepted while the option is off, since Qt can turn an unhandled touch
    // into a mouse click. What counts is that the second tap flips whatever state this one left.
    const bool withoutTouchClick = pane->collapsed();

    pane->setTouchClickEnabled(true);
    QTest::touchEvent(&w.window, device).press(0, at, pane);
    QTest::touchEvent(&w.window, device).release(0, at, pane);
    QApplication::processEvents();
    EXPECT_NE(pane->collapsed(), withoutTouchClick);
}

TEST(Flankpane, ReplacedContentIsDeletedAndLongTitlesStayInside)
{
    FlankpaneWindow w;
    QPointer<QLabel> old(w.content);
    auto* replacement = new QLabel(QStringLiteral("new"));
    w.first->set_container_widget(replacement);
    // QPointer turns null once the label is destroyed. No events are processed before this check,
    // so the old content must be deleted at once and not through deleteLater().
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(w.first->containerWidget(), replacement);
    EXPECT_TRUE(w.first->isAncestorOf(replacement));

    w.first->setTitle(QStringLiteral("A very long sidebar title that never fits into the frame width at all"));
    QApplication::processEvents();
    const QImage image = w.first->grab().toImage();
    // The last padding of the title bar holds no text pixels: the title is elided.
    const QColor bar = image.pixelColor(image.width() - 3, w.first->titleBarHeight() / 2);
    int textPixels = 0;
    // Looks at five columns near the right edge, 234 to 238 for a width of 240, and leaves out the
    // outermost column and two rows at top and bottom. A pixel that differs from the sampled bar
    // colour counts as text, so the bar must be of one colour here.
    for (int x = image.width() - 6; x < image.width() - 1; ++x) {
        for (int y = 2; y < w.first->titleBarHeight() - 2; ++y) {
            if (image.pixelColor(x, y) != bar)
                ++textPixels;
        }
    }
    EXPECT_EQ(textPixels, 0);
}

} // namespace
