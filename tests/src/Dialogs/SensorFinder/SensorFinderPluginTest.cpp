// The finder page over the fake driver's search: what a search leaves in
// the list and the status bar, the nothing-found boxes, aborts, stop
// requests from either thread, the release of unused instances and the
// sidebars shown with and without a connected sensor.
#include "FinderTestSupport.h"

#include "General/ConnectedSensorInfo.h"
#include "General/ManagedSensorInstance.h"
#include "General/SignalManager.h"
#include "General/StatusBar.h"

#include "Flankpanes/CsvLoadControl/csvloadcontrol.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace findertest;

namespace {

// Selects one type (its catalogue name) in the sidebar.
void chooseType(SensorFinderControl* sidebar, int type)
{
    // A failed ASSERT leaves only this helper, not the calling test, which would go on with the
    // type selected before. The streamed type tells which choice was missing.
    QComboBox* sensors = sidebar->form()->comboSensors;
    const int index = sensors->findData(type);
    ASSERT_GE(index, 0) << type;
    sensors->setCurrentIndex(index);
}

}  // namespace

// Runs three rounds on one page: an empty list, an empty search with one kept entry, and an
// aborted search. The catcher's count grows through all of them, so the order of the rounds
// matters.
TEST(SensorFinderPlugin, NothingFoundMessagesFollowTheListAndTheAbort)
{
    PageFixture f;
    SearchScript script;
    MessageBoxCatcher boxes;
    chooseType(f.sidebar(), 42);

    // No results are scripted for type 42 yet, so the search ends with an empty list and the plain
    // title is due.
    ASSERT_TRUE(f.search());
    ASSERT_TRUE(waitFor([&]() { return boxes.titles.size() == 1; }));
    EXPECT_EQ("No sensor found", boxes.titles.value(0));
    EXPECT_TRUE(boxes.texts.value(0).startsWith("Search for sensor was not able to find matching sensors.\r\n"));

    // An entry kept in the group survives the next search.
    script.setResults(42, {tcpResult("42", "10.0.0.4")});
    // This search finds one sensor and must raise no box. If it did, that box would be the second
    // title and the check for "No (more) sensors found" below would fail.
    ASSERT_TRUE(f.search());
    ASSERT_EQ(1, f.results()->resultWidgets().size());
    // Checking the box makes the entry a group member, and members outlive the clearing at the
    // start of a search. The next search finds nothing, yet the list still holds one entry, which
    // selects the "(more)" wording.
    f.results()->resultWidgets().first()->form()->cbAddToMultiDAQ->setChecked(true);
    script.setResults(42, {});
    ASSERT_TRUE(f.search());
    ASSERT_TRUE(waitFor([&]() { return boxes.titles.size() == 2; }));
    EXPECT_EQ("No (more) sensors found", boxes.titles.value(1));
    EXPECT_TRUE(boxes.texts.value(1).contains("find (more) matching sensors"));
    EXPECT_EQ(1, f.results()->resultWidgets().size());

    // Aborted: no box, and a second abort sends nothing more.
    script.hold = true;
    f.sidebar()->onRequestSearch();
    ASSERT_TRUE(waitFor([&]() { return f.sidebar()->searchState() == 1; }));
    // Only the difference is checked, so aborts counted during the earlier rounds do not matter.
    const int abortsBefore = script.aborts.load();
    f.sidebar()->form()->btnStopSearch->click();
    f.sidebar()->form()->btnStopSearch->click();
    // The flag stands from the click until the search has ended. It must be down again afterwards,
    // as checked below.
    EXPECT_TRUE(f.page->isAbortRequested());
    ASSERT_TRUE(waitFor([&]() { return f.searchDone(); }));
    EXPECT_EQ(abortsBefore + 1, script.aborts.load());
    EXPECT_FALSE(f.page->isAbortRequested());
    // A box could come up after the search is reported done, so the event loop runs for another
    // 100 ms before the count is compared. The two titles are those of the first rounds.
    QTest::qWait(100);
    EXPECT_EQ(2, boxes.titles.size());
}

// Closed while its search is held open: the search is aborted and no
// nothing-found box comes up, neither while the page goes nor after.
TEST(SensorFinderPlugin, ClosingThePageDuringASearchShowsNoBox)
{
    PageFixture f;
    SearchScript script;
    MessageBoxCatcher boxes;
    chooseType(f.sidebar(), 42);
    script.hold = true;
    f.sidebar()->onRequestSearch();
    // Waits for the finder's own status, so that the page is closed while a search is really
    // running and there is something to abort.
    ASSERT_TRUE(waitFor([&]() { return f.finder()->status() == NivoraQt::SensorFinder::Searching; }));
    const int abortsBefore = script.aborts.load();
    // Destroys the page at once. From here on the fixture's accessors that go through the page,
    // such as the sidebar and the finder, must not be used.
    f.page.reset();
    // Delivers what was queued while the page went down. A box raised by a late call would show up
    // here and be caught before the check.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(abortsBefore + 1, script.aborts.load());
    EXPECT_TRUE(boxes.titles.isEmpty()) << boxes.titles.join(", ").toStdString();
}

// Runs the same two searches in both modes. Each search has one ordinary result next to the
// restricted one, so the list is never empty and a missing entry can only be the restricted one.
TEST(SensorFinderPlugin, UnknownAndSlaveResultsOnlyInExpertMode)
{
    // Page, script and catcher are made anew for each mode, so no entry or setting of the first
    // pass reaches the second.
    for (bool expert : {false, true}) {
        PageFixture f;
        SearchScript script;
        MessageBoxCatcher boxes;
        f.page->onEnableExpertMode(expert);
        Result unknown = tcpResult("42", "10.0.0.5", "7");
        unknown["IP_SensorTypeName"] = "Unknown";
        Result known = tcpResult("42", "10.0.0.6", "8");
        script.setResults(42, {unknown, known});
        chooseType(f.sidebar(), 42);
        ASSERT_TRUE(f.search());
        // Two entries in expert mode, one otherwise. The address checks below then tell which of
        // the two was left out.
        ASSERT_TRUE(waitFor([&]() { return f.results()->resultWidgets().size() == (expert ? 2 : 1); })) << expert;
        QStringList addresses;
        for (FinderResultWidget* entry : f.results()->resultWidgets())
            addresses << entry->sensorInfo().value("IP_RemoteAddr").toString();
        // Comparing with the mode itself covers both passes: the address must be present when
        // expert is true and absent when it is false.
        EXPECT_EQ(expert, addresses.contains("10.0.0.5"));
        EXPECT_TRUE(addresses.contains("10.0.0.6"));

        // A bus slave of a CAN interface likewise.
        Result slave = serialResult("43", "ttyS1", "115200", "11");
        // Slave and bus sensor share port and baud rate and differ in bus address, 3 against 4.
        // The controller name is what marks the slave.
        slave["SA_ControllerName"] = "CAN_INTERFACE_SLAVE";
        slave["IP_SensorAddress"] = "3";
        Result bus = serialResult("43", "ttyS1", "115200", "12");
        bus["SA_ControllerName"] = "KX-17";
        bus["IP_SensorAddress"] = "4";
        script.setResults(43, {slave, bus});
        chooseType(f.sidebar(), 43);
        ASSERT_TRUE(f.search());
        QStringList controllers;
        for (FinderResultWidget* entry : f.results()->resultWidgets())
            controllers << entry->sensorInfo().value("SA_ControllerName").toString();
        EXPECT_EQ(expert, controllers.contains("CAN_INTERFACE_SLAVE")) << controllers.join(",").toStdString();
        EXPECT_TRUE(controllers.contains("KX-17")) << controllers.join(",").toStdString();
        // The ordinary result was listed in both searches, so leaving the other one out must not
        // count as nothing found.
        EXPECT_TRUE(boxes.titles.isEmpty());
    }
}

// The status bar is a single shared object, so the text is read from its instance and not from the
// page.
TEST(SensorFinderPlugin, ScanFinishedTextLeavesTheStatusBar)
{
    PageFixture f;
    SearchScript script;
    script.setResults(42, {tcpResult("42", "10.0.0.4")});
    chooseType(f.sidebar(), 42);
    // Started before the text is shown: a late look at it does not shorten the time measured.
    QElapsedTimer shown;
    shown.start();
    ASSERT_TRUE(f.search());
    ASSERT_TRUE(waitFor([&]() { return StatusBar::instance()->statusText() == "Scan finished, devices found: 1"; }));
    EXPECT_EQ(100, f.page->progress());
    // The limit of 20 s is there only to fail a text that never goes away. The time it has to stay
    // is checked by the lower bound that follows.
    ASSERT_TRUE(waitFor([&]() { return StatusBar::instance()->statusText().isEmpty(); }, 20000));
    // The time runs from before the search and so includes it. That is why only a minimum is
    // checked and no exact duration.
    EXPECT_GE(shown.elapsed(), 4500);
}

// Two stop requests, one emitted in the GUI thread and one in the finder's thread, each against a
// search that the script holds open. Without the hold the search could end by itself before the
// request arrives.
TEST(SensorFinderPlugin, StopRequestsStopTheSearchFromEitherThread)
{
    PageFixture f;
    SearchScript script;
    MessageBoxCatcher boxes;
    script.hold = true;
    chooseType(f.sidebar(), 42);

    // From the GUI thread the request returns once the finder has stopped.
    f.sidebar()->onRequestSearch();
    ASSERT_TRUE(waitFor([&]() { return f.finder()->status() == NivoraQt::SensorFinder::Searching; }));
    emit SignalManager::instance()->requestStopSensorFinderScan();
    // Checked straight after the emit, with no wait in between: the finder has to be stopped by
    // the time the signal call returns.
    EXPECT_EQ(NivoraQt::SensorFinder::Ready, f.finder()->status());
    // The finder is ready, but the page still has to take in the end of the search through its
    // event loop. The second search starts only after that.
    ASSERT_TRUE(waitFor([&]() { return f.searchDone(); }));

    // Emitted in the search thread itself: stopped directly, no hang.
    f.sidebar()->onRequestSearch();
    ASSERT_TRUE(waitFor([&]() { return f.finder()->status() == NivoraQt::SensorFinder::Searching; }));
    // Atomic because the finder's thread writes it while the GUI thread polls it.
    std::atomic<bool> returned{false};
    // A queued call with the finder as context runs in the thread the finder lives in. A handler
    // that waited there for the finder's thread would wait for itself.
    QMetaObject::invokeMethod(
        f.finder(),
        [&returned]() {
            emit SignalManager::instance()->requestStopSensorFinderScan();
            returned = true;
        },
        Qt::QueuedConnection);
    // The flag is set only after the emit has returned, so a handler that blocks shows up as a
    // failed wait.
    ASSERT_TRUE(waitFor([&]() { return returned.load(); }));
    ASSERT_TRUE(waitFor([&]() { return f.searchDone(); }));
    // One abort for each of the two requests. The script is new in this test, so the total can be
    // compared directly.
    EXPECT_EQ(2, script.aborts.load());
    // Stopped for something else: no nothing-found box.
    QTest::qWait(50);
    EXPECT_TRUE(boxes.titles.isEmpty()) << boxes.titles.join(", ").toStdString();
}

TEST(SensorFinderPlugin, SearchStartReleasesUnusedInstancesInTheirOwnThread)
{
    PageFixture f;
    SearchScript script;
    MessageBoxCatcher boxes;
    ManagedSensorInstance* member = f.manager.getOrCreateInstance(
        NivoraQt::SensorInfo({{"IP_Interface", "TCP/IP"}, {"IP_RemoteAddr", "10.0.0.8"}}, 42));
    // This mark is what keeps the instance alive when the search start releases the unused ones.
    member->setInMultiSensorDAQ(true);
    // QPointer turns null when the object is deleted, so the test can wait for the release without
    // touching a dead pointer.
    QPointer<ManagedSensorInstance> unused = f.manager.getOrCreateInstance(
        NivoraQt::SensorInfo({{"IP_Interface", "TCP/IP"}, {"IP_RemoteAddr", "10.0.0.9"}}, 42));
    QThread* deletedIn = nullptr;
    // The lambda has no context object, so it runs directly in the thread that emits destroyed(),
    // which is the thread deleting the instance.
    QObject::connect(unused.data(), &QObject::destroyed, [&deletedIn]() { deletedIn = QThread::currentThread(); });
    QSignalSpy cleared(f.page.get(), &SensorFinderPlugin::clearActiveInstance);

    chooseType(f.sidebar(), 42);
    ASSERT_TRUE(f.search());
    // The instance may be deleted only after the search has returned, hence a wait and not a plain
    // check.
    ASSERT_TRUE(waitFor([&]() { return unused.isNull(); }));
    EXPECT_EQ(QThread::currentThread(), deletedIn);
    // The search has no scripted results and adds no instance, so only the group member is left.
    EXPECT_EQ(1, f.manager.instanceCount());
    EXPECT_EQ(member, f.manager.findInstance(member->sensorInfo()));
    EXPECT_EQ(1, cleared.count());
    // The manager serves the GUI thread again once the page is gone.
    f.page.reset();
    // The manager belongs to the fixture and outlives the page, so its thread can still be asked
    // for here.
    EXPECT_EQ(QThread::currentThread(), f.manager.thread());
}

TEST(SensorFinderPlugin, DirectConnectionsBecomeConnectRequests)
{
    PageFixture f;
    QSignalSpy connects(SignalManager::instance(), &SignalManager::requestSensorConnect);
    const QVariantMap parameters{{"IP_Interface", "TCP/IP"}, {"IP_RemoteAddr", "192.168.0.7"}};
    // The call has to do three things before it returns: register an instance with the manager,
    // request the connection and show the address in the sidebar. No event loop runs before the
    // checks.
    f.page->connectViaCLI(42, parameters);
    ASSERT_EQ(1, connects.count());
    const auto info = connects.at(0).at(0).value<NivoraQt::SensorInfo>();
    EXPECT_EQ(42, info.sensorType());
    EXPECT_EQ("192.168.0.7", info.value("IP_RemoteAddr").toString());
    EXPECT_NE(nullptr, f.manager.findInstance(info));
    EXPECT_EQ("192.168.0.7", f.sidebar()->form()->remoteAddressEdit->text());

    // A replay chosen in the replay sidebar goes the same way.
    emit f.page->replaySidebar()->connectDirectly(NivoraQt::SensorInfo({{"IP_Interface", "Protocol"}}, 99999));
    // The spy counts on from the first request, so the replay is the second entry, at index 1.
    ASSERT_EQ(2, connects.count());
    EXPECT_EQ(99999, connects.at(1).at(0).value<NivoraQt::SensorInfo>().sensorType());
}

TEST(SensorFinderPlugin, ConnectedSensorSwapsTheSidebars)
{
    PageFixture f;
    // Placed in a window, as the main window does with the page's sidebars.
    QWidget window;
    // Adding a sidebar to the layout makes the window its parent. That has to be undone at the end
    // of the test.
    auto* layout = new QVBoxLayout(&window);
    for (QWidget* sidebar : f.page->sidebars())
        layout->addWidget(sidebar);
    // A widget that was never shown reports isHidden() as true. Showing the window also shows the
    // children that were not hidden explicitly, which gives the checks below their meaning.
    window.show();
    EXPECT_EQ(3, f.page->sidebars().size());

    sidebartest::TestManagedInstance connected(42, {{"SA_SerialNumber", "123"}});
    f.page->setActiveSensorInstance(&connected);
    EXPECT_TRUE(f.sidebar()->isHidden());
    EXPECT_TRUE(f.page->replaySidebar()->isHidden());
    EXPECT_FALSE(f.page->connectedSensorSidebar()->isHidden());
    // The page's list and the widgets' own state have to agree, so both are checked after each
    // change.
    EXPECT_TRUE(f.page->hiddenSidebars.contains(f.sidebar()));
    EXPECT_TRUE(f.page->hiddenSidebars.contains(f.page->replaySidebar()));
    EXPECT_FALSE(f.page->hiddenSidebars.contains(f.page->connectedSensorSidebar()));

    // Besides swapping the sidebars back, this makes the page let go of the local instance, which
    // is destroyed before the fixture.
    f.page->setActiveSensorInstance(nullptr);
    EXPECT_FALSE(f.sidebar()->isHidden());
    EXPECT_FALSE(f.page->replaySidebar()->isHidden());
    EXPECT_TRUE(f.page->connectedSensorSidebar()->isHidden());
    // Compares the whole list, so entries left over from the connected state would fail as well.
    EXPECT_EQ(QList<QWidget*>{f.page->connectedSensorSidebar()}, f.page->hiddenSidebars);
    EXPECT_EQ("SensorFinder", f.page->title());
    EXPECT_EQ(f.results(), f.page->widget());
    // The window is declared after the fixture and destroyed first. It would delete any sidebar
    // that is still its child.
    for (QWidget* sidebar : f.page->sidebars())
        sidebar->setParent(nullptr);
}

// The sidebars have no parent here, so showing one would open it as a top-level window. Resetting
// the active sensor, which brings sidebars back in a window, must not do that either.
TEST(SensorFinderPlugin, NoSidebarOpensAWindowOfItsOwn)
{
    PageFixture f;
    for (QWidget* sidebar : f.page->sidebars())
        EXPECT_FALSE(sidebar->isVisible()) << sidebar->objectName().toStdString();
    f.page->setActiveSensorInstance(nullptr);
    for (QWidget* sidebar : f.page->sidebars())
        EXPECT_FALSE(sidebar->isVisible()) << sidebar->objectName().toStdString();
}

TEST(SensorFinderPlugin, RendersThePageWithItsResults)
{
    PageFixture f;
    SearchScript script;
    Result serial = serialResult("42", "ttyUSB0", "921600", "77");
    serial["SA_Softwareversion"] = "1.4.2";
    script.setResults(42, {tcpResult("42", "10.0.0.4", "76"), serial});
    chooseType(f.sidebar(), 42);
    ASSERT_TRUE(f.search());
    ASSERT_EQ(2, f.results()->resultWidgets().size());
    EXPECT_EQ("$SearchResults$ (2)", f.results()->titleText());

    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(f.sidebar());
    // Stretch 1 against the sidebar's 0 gives the spare width to the result list.
    layout->addWidget(f.results(), 1);
    window.resize(1200, 900);
    window.show();
    // Lets the layout settle before the picture is taken and the positions are measured.
    QCoreApplication::processEvents();
    const QImage image = window.grab().toImage();
    QDir().mkpath(SORVEX_ARTIFACT_DIR);
    image.save(QStringLiteral(SORVEX_ARTIFACT_DIR "/SensorFinderPage.png"));
    // Both entries lie inside the list's visible area, one below the other.
    FinderResultWidget* first = f.results()->resultWidgets().at(0);
    FinderResultWidget* second = f.results()->resultWidgets().at(1);
    const QPoint a = first->mapTo(&window, QPoint(0, 0));
    const QPoint b = second->mapTo(&window, QPoint(0, 0));
    // The same as bottom <= top of the next: entries may touch but not overlap. With the first at
    // 40 and 100 high, a second at 140 passes (140 < 141) and one at 139 fails (140 < 140).
    EXPECT_LT(a.y() + first->height(), b.y() + 1);
    EXPECT_LT(b.y() + second->height(), window.height());
    EXPECT_GT(sidebartest::inkPixels(image, QRect(a, first->size())), 500);
    // A label narrower than its text would be cut off, so each one must be at least as wide as the
    // text in its own font.
    for (QLabel* label : second->form()->gbParameters->findChildren<QLabel*>())
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << label->text().toStdString();
    // Give the widgets back before the fixture tears the page down.
    layout->removeWidget(f.sidebar());
    layout->removeWidget(f.results());
    // Taking a widget out of the layout leaves the window as its parent. Only this step keeps the
    // window from deleting it.
    f.sidebar()->setParent(nullptr);
    f.results()->setParent(nullptr);
}
