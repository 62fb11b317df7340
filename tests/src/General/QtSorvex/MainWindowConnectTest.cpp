// Connecting and disconnecting in the main window over the scripted driver:
// the opens with their fallbacks, the pages built and removed, the first
// page, what the open log hides, a request that arrives while an open is
// under way, and the questions about trigger and synchronisation.
#include "MainWindowSupport.h"

#include "ProgramTestSupport.h"

#include "General/QtSorvex/ProgramStart.h"

#include "DAQ/sensordaqhandler.h"
#include "Dialogs/BIJ/DialogBIJ.h"
#include "Dialogs/ColorDisplay/DialogColorDisplayPlugin.h"
#include "Dialogs/DAQ/daqplugin.h"
#include "Dialogs/DAQ/daqview/daqview.h"
#include "Dialogs/GJP5xxx/InduSetupDialog.h"
#include "Dialogs/SingleValue/displaypluginsinglevalue.h"
#include "General/CLogMessageDisplay.h"
#include "General/OverlayKombi.h"
#include "General/SignalManager.h"
#include "General/SorvexPluginWidget.h"
#include "General/StatusBar.h"

#include "Lumbrin/xjqttitlebar.h"

#include <QCommandLinkButton>
#include <QHeaderView>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace mainwindowtest;

namespace {

// What each OpenSensor call found in the container.
struct OpenRecord {
    // The defaults are values that no check expects, so a parameter missing from the container
    // shows up as a mismatch instead of passing as a real setting.
    int automaticMode = -99;
    bool checkMatchingOff = false;
    bool logSensorInformationOff = false;
    int ringBuffer = -1;
    int threadPriority = -1;
    int scaleErrorValues = -1;
};

// Installs itself as the fake driver's open hook and notes the container of each open that reaches
// it. The hook holds a pointer to the recorder, so the recorder has to be alive whenever an open
// runs, and it has to be made before the connect it should watch.
class OpenRecorder {
public:
    // The first failures opens fail, the others succeed.
    explicit OpenRecorder(int failures)
    {
        FakeNivora::onOpen([this, failures](FakeNivora::Instance& in) {
            // Opens may run on a different thread from the test, so both writing and reading the
            // records take the lock.
            std::lock_guard<std::mutex> lock(m_lock);
            OpenRecord r;
            auto intOf = [&in](const char* name, int fallback) { return in.has(name) ? in.value(name).i : fallback; };
            r.automaticMode = intOf("IP_AutomaticMode", -99);
            // The fallback -1 is not 0, so the flag is set only when the parameter is there and is
            // 0. An absent parameter does not count as switched off.
            r.checkMatchingOff = intOf("CP_CheckMatchingSensor", -1) == 0;
            r.logSensorInformationOff = intOf("CP_LogSensorInformation", -1) == 0;
            r.ringBuffer = intOf("IP_RingBufferSize", -1);
            r.threadPriority = intOf("CP_ThreadPriority", -1);
            r.scaleErrorValues = intOf("IP_ScaleErrorValues", -1);
            m_records.push_back(r);
            // The current open is already in the list. With failures = 2, the list sizes 1 and 2
            // fail with -10 and size 3 returns 0, the success code.
            return int(m_records.size()) <= failures ? in.fail(-10, "cannot open") : 0;
        });
    }
    std::vector<OpenRecord> records()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_records;
    }

private:
    std::mutex m_lock;
    std::vector<OpenRecord> m_records;
};

// A PRX4986 over RS232: its web interface is offered on every interface.
const QStringList kPRX4986Pages{"DaqPlugin", "DisplayPluginSingleValue", "DisplayPluginWebInterfaceStarter"};

TEST(MainWindowConnect, OpensWithFallbacksAndBuildsThePages)
{
    struct Row {
        const char* name;
        int failures;
        QVariantMap extra;
        std::vector<int> modes;
        int ringBuffer;
    };
    const Row rows[] = {
        {"firstOpen", 0, {}, {3}, 10000000},
        {"thirdOpen", 2, {}, {3, 1, 0}, 10000000},
    };
    for (const Row& row : rows) {
        WindowFixture f;
        QtSorvex& window = f.open();
        // The recorder goes in before the connect. With two failures the connect needs three
        // opens, and each of them gets a different automatic mode: 3, then 1, then 0.
        OpenRecorder recorder(row.failures);
        QSignalSpy connected(SignalManager::instance(), &SignalManager::notifySensorConnected);
        ASSERT_NE(nullptr, connectTo(window, serialSensor(kPRX4986, row.extra))) << row.name;

        const std::vector<OpenRecord> opens = recorder.records();
        ASSERT_EQ(opens.size(), row.modes.size()) << row.name;
        for (size_t i = 0; i < opens.size(); ++i) {
            EXPECT_EQ(opens[i].automaticMode, row.modes[i]) << row.name << " open " << i;
            EXPECT_TRUE(opens[i].checkMatchingOff) << row.name << " open " << i;
            EXPECT_EQ(opens[i].ringBuffer, row.ringBuffer) << row.name;
            EXPECT_EQ(opens[i].threadPriority, 15) << row.name;
            EXPECT_EQ(opens[i].scaleErrorValues, 3) << row.name;
            // Of three attempts only the last one turns the sensor information log off; matching,
            // ring buffer, thread priority and error scaling stay the same in all of them.
            EXPECT_EQ(opens[i].logSensorInformationOff, i == 2) << row.name << " open " << i;
        }
        // Failed attempts are not announced: three opens still give one notification.
        EXPECT_EQ(connected.count(), 1) << row.name;
        EXPECT_EQ(window.baseSensorType(), kPRX4986) << row.name;
        // Page 0 is the finder page, which is there without a sensor too, so mid(1) leaves the
        // sensor's own pages. The tab titles do count the finder: 1 + 3 = 4.
        EXPECT_EQ(pageClasses(window).mid(1), kPRX4986Pages) << row.name;
        EXPECT_EQ(window.currentPageIndex(), 1) << row.name;
        EXPECT_EQ(window.titlebar()->tabTitles().size(), 4) << row.name;
        // The single-value page borrows the measurement page's view.
        auto* single = qobject_cast<DisplayPluginSingleValue*>(window.pages().at(2));
        ASSERT_NE(single, nullptr);
        EXPECT_EQ(single->measurementPage(), window.measurementPage());
    }
}

TEST(MainWindowConnect, PagesTheProgramBuilds)
{
    // Chosen pages without a built class are left out; the others follow the table.
    const struct {
        const char* name;
        int type;
        QStringList pages;
    } rows[] = {
        {"spectrumBehindQJ4618", 20034, {"DaqPlugin", "DisplayPluginSingleValue", "DialogEVT3561FFT", "InfoDialog"}},
        {"inductiveBehindQJ4618", 10034, {"DaqPlugin", "DisplayPluginSingleValue", "InduSetupDialog", "InfoDialog"}},
        {"webInterface", 41, {"DaqPlugin", "DisplayPluginSingleValue", "DisplayPluginWebInterfaceStarter"}},
        {"prk442x", 20, {"DaqPlugin", "DisplayPluginSingleValue", "DialogPRK442x", "InfoDialog"}},
        {"prk4474", 21, {"DaqPlugin", "DisplayPluginSingleValue", "DialogPRK445x7x", "InfoDialog"}},
        {"prk4454", 69, {"DaqPlugin", "DisplayPluginSingleValue", "DialogPRK445x7x", "InfoDialog"}},
        {"prk8836", 60, {"DaqPlugin", "DisplayPluginSingleValue", "DialogPRK8836_PRK1266", "InfoDialog"}},
        {"prk1266", 72, {"DaqPlugin", "DisplayPluginSingleValue", "DialogPRK8836_PRK1266", "InfoDialog"}},
        {"bkt", 61, {"DaqPlugin", "DisplayPluginSingleValue", "DialogBKT5", "DialogColorDisplayPlugin", "InfoDialog"}},
    };
    for (const auto& row : rows) {
        WindowFixture f;
        QtSorvex& window = f.open();
        ASSERT_NE(nullptr, connectTo(window, serialSensor(row.type))) << row.name;
        EXPECT_EQ(pageClasses(window).mid(1), row.pages) << row.name;
        EXPECT_EQ(window.titlebar()->tabTitles().size(), row.pages.size() + 1) << row.name;
        // The rows leave out the finder page, so index 2 in a row is index 3 in the window: for
        // prk442x, DialogPRK442x is entry 2 of the row and page 3.
        if (row.pages.at(2).startsWith("DialogPRK"))
            EXPECT_EQ(window.firmwareResetPage(), window.pages().at(3)) << row.name << ": the settings page resets";
        emit SignalManager::instance()->requestSensorDisconnect(QStringLiteral("disconnect"));
        // The pages are counted right after the emit with no event loop in between, so the
        // disconnect has to remove them while the signal is being delivered.
        EXPECT_EQ(window.pages().size(), 1) << row.name;
    }
}

TEST(MainWindowConnect, ColourSensorsGetTheColourPageWiredToTheWindow)
{
    WindowFixture f;
    QSettings().setValue("lang", QStringLiteral("en"));
    QtSorvex& window = f.open();
    ASSERT_NE(nullptr, connectTo(window, serialSensor(61)));
    DialogColorDisplayPlugin* colour = nullptr;
    // Goes through all pages but keeps the first match. The pointer stays null when there is none,
    // and the assert then prints the classes that were found.
    for (SorvexPluginWidget* page : window.pages())
        colour = colour ? colour : qobject_cast<DialogColorDisplayPlugin*>(page);
    ASSERT_NE(nullptr, colour) << pageClasses(window).join(", ").toStdString();
    EXPECT_EQ(QStringLiteral("DialogColorDisplayPlugin"), colour->objectName());
    EXPECT_TRUE(window.titlebar()->tabTitles().contains(QStringLiteral("Color Display")));
    // isHidden asks about the widget's own state and not its parents', so it answers even when
    // this page is not the one in front.
    EXPECT_TRUE(colour->form()->colorCorrectionWidget->isHidden());
    emit window.enableExpertMode(true);
    EXPECT_FALSE(colour->form()->colorCorrectionWidget->isHidden());
    emit SignalManager::instance()->requestSensorDisconnect(QStringLiteral("disconnect"));
    EXPECT_EQ(window.pages().size(), 1);
}

TEST(MainWindowConnect, FailedOpenLeavesNothingConnected)
{
    WindowFixture f;
    QtSorvex& window = f.open();
    // Three failures use up every mode the connect tries, so no attempt is left and connectTo
    // gives null.
    OpenRecorder recorder(3);
    QSignalSpy connected(SignalManager::instance(), &SignalManager::notifySensorConnected);
    EXPECT_EQ(nullptr, connectTo(window, serialSensor(kPRX4986)));
    EXPECT_EQ(recorder.records().size(), 3u);
    EXPECT_EQ(connected.count(), 0);
    EXPECT_EQ(window.baseSensorType(), -1);
    EXPECT_EQ(window.pages().size(), 1);
    EXPECT_EQ(window.currentPageIndex(), 0);
    // With a sensor the finder has a tab title of its own; without one there are no titles at all,
    // though the finder page remains.
    EXPECT_TRUE(window.titlebar()->tabTitles().isEmpty());
    EXPECT_TRUE(StatusBar::instance()->logMessageDisplay()->isLogMessageDisplayVisible());

    // Nothing is held: the next connect goes through.
    OpenRecorder working(0);
    // The second recorder takes over the open hook, so this connect meets no scripted failure.
    EXPECT_NE(nullptr, connectTo(window, serialSensor(kPRX4986)));
    EXPECT_EQ(window.baseSensorType(), kPRX4986);
}

TEST(MainWindowConnect, FirstPageFromTheLastDisconnect)
{
    struct Row {
        const char* name;
        QVariant stored;  // invalid: nothing stored
        int shown;
    };
    // Only a page of the connected sensor is taken up again. With the finder and three pages the
    // usable indexes are 1 to 3: 2 is kept, while 0, -3 and 9 fall back to 1, the measurement
    // page.
    const Row rows[] = {
        {"default", QVariant(), 1}, {"singleValue", 2, 2}, {"finderNever", 0, 1}, {"negative", -3, 1}, {"gone", 9, 1},
    };
    for (const Row& row : rows) {
        WindowFixture f;
        // An invalid QVariant writes nothing, so the default row connects without the key.
        if (row.stored.isValid())
            QSettings().setValue(QStringLiteral("SensorType_42/LastTabOpen"), row.stored);
        QtSorvex& window = f.open();
        ASSERT_NE(nullptr, connectTo(window, serialSensor(kPRX4986))) << row.name;
        EXPECT_EQ(window.currentPageIndex(), row.shown) << row.name;
    }

    // The disconnect remembers the page and goes back to the finder.
    WindowFixture f;
    QtSorvex& window = f.open();
    ASSERT_NE(nullptr, connectTo(window, serialSensor(kPRX4986)));
    // Page 2 is made current before the disconnect, since the disconnect stores the page that is
    // current at that moment.
    window.onCurrentTabChanged(2);
    emit SignalManager::instance()->requestSensorDisconnect(QStringLiteral("disconnect"));
    EXPECT_EQ(window.activeInstance(), nullptr);
    EXPECT_EQ(window.baseSensorType(), -1);
    EXPECT_EQ(window.pages().size(), 1);
    EXPECT_EQ(window.currentPageIndex(), 0);
    EXPECT_EQ(window.measurementPage(), nullptr);
    EXPECT_TRUE(window.titlebar()->tabTitles().isEmpty());
    EXPECT_EQ(QSettings().value(QStringLiteral("SensorType_42/LastTabOpen")).toInt(), 2);
    // The reconnect reads the stored 2 and so opens on the single-value page rather than on page
    // 1.
    ASSERT_NE(nullptr, connectTo(window, serialSensor(kPRX4986)));
    EXPECT_EQ(window.currentPageIndex(), 2);
}

TEST(MainWindowConnect, AnotherSensorReplacesTheConnectedOne)
{
    WindowFixture f;
    QtSorvex& window = f.open();
    const NivoraQt::SensorInfo first = serialSensor(kPRX4986);
    ASSERT_NE(nullptr, connectTo(window, first));
    // lastHandle moves on with the next open, so the first sensor's handle is taken now; it is
    // needed later to see that this very instance was closed.
    const int firstHandle = FakeNivora::lastHandle();
    ASSERT_TRUE(FakeNivora::instance(firstHandle)->isOpen());
    window.onCurrentTabChanged(2);

    ASSERT_NE(nullptr, connectTo(window, serialSensor(41)));
    EXPECT_EQ(window.baseSensorType(), 41);
    EXPECT_EQ(window.pages().size(), 4);
    // The first one was disconnected: closed, its tab stored, still known.
    EXPECT_FALSE(FakeNivora::instance(firstHandle)->isOpen());
    EXPECT_EQ(QSettings().value(QStringLiteral("SensorType_42/LastTabOpen")).toInt(), 2);
    EXPECT_NE(window.sensorInstanceManager().findInstance(first), nullptr);
    // The tab is remembered per sensor type: the 2 just stored belongs to the first sensor's type,
    // so the new one starts on page 1.
    EXPECT_EQ(window.currentPageIndex(), 1);
}

// The program's style sheet on the application while it lives.
struct ProgramStyle {
    ProgramStyle() { applied = SorvexProgram::applyStyleSheet(*qApp); }
    // A style made before the window fixture outlives it, as locals are destroyed in reverse
    // order, so the reset comes after the window is gone. A failed assert in the test takes the
    // style off as well, because leaving the scope runs this destructor.
    ~ProgramStyle() { qApp->setStyleSheet(QString()); }
    bool applied = false;
};

TEST(MainWindowConnect, ChannelTableFitsThePageArea)
{
    // As the program looks: its style sheet sizes the sidebars once they show.
    ProgramStyle style;
    ASSERT_TRUE(style.applied);
    WindowFixture f;
    QtSorvex& window = f.open();
    window.resize(1280, 800);
    window.show();
    QCoreApplication::processEvents();
    ASSERT_NE(nullptr, connectTo(window, serialSensor(kPRX4986)));
    // The sidebar column widened after the page was first laid out.
    QTableWidget* table = window.measurementPage()->getDaqViewInstance()->channelTable();
    ASSERT_TRUE(waitFor([&]() { return table->isVisible(); }));
    // The widening is a later layout pass, which a busy machine delays.
    waitFor([&]() {
        return table->horizontalHeader()->length() <= table->viewport()->width() &&
               window.sidebarContent()->width() >= 250;
    });
    // The wait above reports nothing on a timeout; these two checks repeat its condition and print
    // the real widths when it does not hold.
    EXPECT_LE(table->horizontalHeader()->length(), table->viewport()->width());
    EXPECT_GE(window.sidebarContent()->width(), 250);
}

TEST(MainWindowConnect, SingleValueTabSwitchesTheView)
{
    WindowFixture f;
    QtSorvex& window = f.open();
    ASSERT_NE(nullptr, connectTo(window, serialSensor(kPRX4986)));
    DAQView* view = window.measurementPage()->getDaqViewInstance();
    ASSERT_NE(view, nullptr);
    // Both pages share one view widget. Only its mode changes with the tab, so going back to page
    // 1 has to reset it.
    EXPECT_EQ(window.pages().at(2)->widget(), view);
    EXPECT_FALSE(view->isSingleValueMode());
    window.onCurrentTabChanged(2);
    EXPECT_TRUE(view->isSingleValueMode());
    window.onCurrentTabChanged(1);
    EXPECT_FALSE(view->isSingleValueMode());
    // The disconnect comes while the borrowing page is in front and the view is in single-value
    // mode. Both pages have to go without one of them deleting what the other still uses.
    window.onCurrentTabChanged(2);
    emit SignalManager::instance()->requestSensorDisconnect(QStringLiteral("disconnect"));
    EXPECT_EQ(window.pages().size(), 1);
}

TEST(MainWindowConnect, DirectConnectionKeepsItsParameters)
{
    WindowFixture f;
    QtSorvex& window = f.open();
    // One failure forces a second attempt, which shows whether the given ring buffer size is kept
    // for the fallback as well: 5000 in both opens instead of the usual 10000000.
    OpenRecorder recorder(1);
    QSignalSpy shownParameters(&window, &QtSorvex::promoteConnectionParams);
    QSignalSpy shownCommands(&window, &QtSorvex::promoteAfterOpenCommands);
    MessageCapture messages;
    // The first argument is the program's own path. The IP_, XP_ and XA_ entries go to the
    // sensor's open, while S_Command and the SP_Value after it form one command for the time after
    // the open.
    window.connectFromCommandLine({"/opt/Sorvex/Sorvex", "/Nivora=PRX4986", "IP_Interface=RS232", "IP_Port=/dev/ttyS3",
                                   "IP_RingBufferSize=5000", "XP_Password=hunter2", "XA_Key=k-77",
                                   "S_Command=Set_Unknown", "SP_Value=7"});
    // The finder page connects it a little later.
    EXPECT_EQ(window.baseSensorType(), -1);
    ASSERT_TRUE(waitFor([&]() { return window.measurementPage() != nullptr; }));
    EXPECT_EQ(window.baseSensorType(), kPRX4986);
    ASSERT_EQ(shownParameters.count(), 1);
    EXPECT_EQ(shownParameters.at(0).at(0).toMap().value("IP_Port").toString(), QStringLiteral("/dev/ttyS3"));
    ASSERT_EQ(shownCommands.count(), 1);
    const auto commands = shownCommands.at(0).at(0).value<QList<NivoraQt::commandSet>>();
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(commands[0].command, QStringLiteral("Set_Unknown"));

    const std::vector<OpenRecord> opens = recorder.records();
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[0].ringBuffer, 5000);
    EXPECT_EQ(opens[1].ringBuffer, 5000);
    // Used once: the next connect has no direct parameters left.
    EXPECT_TRUE(window.connectionParameters().isEmpty());
    EXPECT_TRUE(window.afterOpenCommands().isEmpty());

    const QString log = messages.messages().join('\n');
    EXPECT_TRUE(log.contains(QStringLiteral("openParams.key XP_Password openParams.value ***"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("openParams.key XA_Key openParams.value ***")));
    EXPECT_TRUE(log.contains(QStringLiteral("openParams.key IP_Port openParams.value /dev/ttyS3")));
    // The masked lines alone would not show that a value is not printed somewhere else, so the
    // whole log is searched for the raw values of both hidden parameters.
    EXPECT_FALSE(log.contains(QStringLiteral("hunter2")));
    EXPECT_FALSE(log.contains(QStringLiteral("k-77")));
}

TEST(MainWindowConnect, RequestDuringAnOpenWaitsForIt)
{
    WindowFixture f;
    QtSorvex& window = f.open();
    std::atomic<int> inFlight{0};
    std::atomic<int> overlapped{0};
    std::mutex lock;
    std::vector<int> openedTypes;
    std::atomic<bool> requested{false};
    // The hook blocks inside the driver until requested is set, so it relies on the open running
    // off the main thread: the timer that sets the flag needs the event loop there.
    FakeNivora::onOpen([&](FakeNivora::Instance& in) {
        // inFlight counts the opens inside the hook. A second one entering before the first has
        // left sees 2 and adds to overlapped, so 0 at the end means that the opens ran one after
        // the other.
        if (++inFlight > 1)
            ++overlapped;
        {
            std::lock_guard<std::mutex> guard(lock);
            openedTypes.push_back(in.type());
        }
        if (in.type() == kPRX4986) {
            // The first open lasts until the request came, and a moment more
            // for a second open that did not wait to overlap it.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!requested && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        --inFlight;
        return 0;
    });
    const NivoraQt::SensorInfo second = serialSensor(41);
    window.sensorInstanceManager().getOrCreateInstance(second);
    // Arrives while the first open is still in the driver.
    QTimer::singleShot(100, &window, [&]() {
        // Set before the emit, so the first open may already run on while the request is handled;
        // its extra 100 ms keep it in the driver meanwhile.
        requested = true;
        emit SignalManager::instance()->requestSensorConnect(second, nullptr);
    });
    // The returned instance is not checked, as the waiting request may have replaced this sensor
    // by the time the call returns.
    connectTo(window, serialSensor(kPRX4986));
    ASSERT_TRUE(waitFor([&]() { return window.baseSensorType() == 41 && window.measurementPage(); }));
    EXPECT_EQ(overlapped.load(), 0);
    {
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_EQ(openedTypes, (std::vector<int>{kPRX4986, 41}));
    }
    EXPECT_EQ(pageClasses(window).mid(1),
              (QStringList{"DaqPlugin", "DisplayPluginSingleValue", "DisplayPluginWebInterfaceStarter"}));
    EXPECT_EQ(window.activeInstance()->sensorInfo().sensorType(), 41);
}

struct QuestionRow {
    const char* name;
    int trigger;  // CA_TriggerModeActive
    int sync;     // CA_SyncMode
    // Null means that no question is expected.
    const char* request;
    StatusBar::ToolStatusType flag;
};

// Answers the two mode queries from values the test can change later. The hooks share ownership of
// these values, so they stay valid for as long as the hooks exist, and they are atomic because
// commands may run on another thread.
void scriptModes(std::shared_ptr<std::atomic<int>> trigger, std::shared_ptr<std::atomic<int>> sync)
{
    FakeNivora::onCommand("Is_TriggerModeActive", [trigger](FakeNivora::Instance& in) {
        in.setInt("CA_TriggerModeActive", *trigger);
        return 0;
    });
    FakeNivora::onCommand("Is_SyncModeActive", [sync](FakeNivora::Instance& in) {
        in.setInt("CA_SyncMode", *sync);
        return 0;
    });
}

// Gathers the questions the window itself asked, the one on show first and then the waiting ones.
// Type and key both have to match, so a request of another type or from another asker is not
// counted.
QVector<OverlayKombi::OverlayRequest> windowRequests(const QtSorvex& window)
{
    QVector<OverlayKombi::OverlayRequest> requests;
    const OverlayKombi* overlays = window.overlays();
    auto ours = [](const OverlayKombi::OverlayRequest& request) {
        return request.type == OverlayKombi::InfoWarningActionType && request.key == QLatin1String("QtSorvex");
    };
    if (ours(overlays->currentRequest()))
        requests << overlays->currentRequest();
    for (const auto& request : overlays->queuedRequests()) {
        if (ours(request))
            requests << request;
    }
    return requests;
}

TEST(MainWindowQuestions, TriggerAndSyncAfterConnecting)
{
    // Trigger and synchronisation together give one combined question, not two. Of the sync modes
    // used here only 3 leads to a question; mode 1 does not.
    const QuestionRow rows[] = {
        {"both", 1, 3, "triggerSync", StatusBar::ToolStatusTriggerSync},
        {"sync", 0, 3, "sync", StatusBar::ToolStatusSync},
        {"trigger", 1, 0, "trigger", StatusBar::ToolStatusTrigger},
        {"otherSyncModeIsNoQuestion", 0, 1, nullptr, StatusBar::ToolStatusReady},
    };
    for (const QuestionRow& row : rows) {
        WindowFixture f;
        QtSorvex& window = f.open();
        auto trigger = std::make_shared<std::atomic<int>>(row.trigger);
        auto sync = std::make_shared<std::atomic<int>>(row.sync);
        // The scripts go in before the connect, as the questions are already expected when
        // connectTo returns.
        scriptModes(trigger, sync);
        ASSERT_NE(nullptr, connectTo(window, serialSensor(kPRX4986))) << row.name;
        const auto requests = windowRequests(window);
        if (!row.request) {
            EXPECT_TRUE(requests.isEmpty()) << row.name;
            continue;
        }
        ASSERT_EQ(requests.size(), 1) << row.name;
        EXPECT_EQ(requests[0].additionalInfo, QString::fromLatin1(row.request)) << row.name;
        EXPECT_EQ(requests[0].priority, int(OverlayKombi::HighPriority)) << row.name;
        EXPECT_EQ(requests[0].cancelText, QStringLiteral("No")) << row.name;
        EXPECT_EQ(requests[0].acceptText, QStringLiteral("Yes")) << row.name;
        EXPECT_TRUE(StatusBar::instance()->toolStatus().testFlag(row.flag)) << row.name;
    }
}

TEST(MainWindowQuestions, AcceptedAnswersSwitchTheModesOff)
{
    struct Row {
        const char* name;
        int trigger;
        int sync;
        const char* answer;
        std::vector<std::string> commands;
    };
    const Row rows[] = {
        {"both", 1, 3, "triggerSync", {"Disable_TriggerMode", "Disable_SyncMode"}},
        {"sync", 0, 3, "sync", {"Disable_SyncMode"}},
        {"trigger", 1, 0, "trigger", {"Disable_TriggerMode"}},
    };
    for (const Row& row : rows) {
        WindowFixture f;
        QtSorvex& window = f.open();
        auto trigger = std::make_shared<std::atomic<int>>(row.trigger);
        auto sync = std::make_shared<std::atomic<int>>(row.sync);
        scriptModes(trigger, sync);
        // The switch changes the shared value, so a later Is_TriggerModeActive reports 0, just as
        // a sensor that obeyed would.
        FakeNivora::onCommand("Disable_TriggerMode", [trigger](FakeNivora::Instance&) {
            *trigger = 0;
            return 0;
        });
        FakeNivora::onCommand("Disable_SyncMode", [sync](FakeNivora::Instance&) {
            *sync = 0;
            return 0;
        });
        ASSERT_NE(nullptr, connectTo(window, serialSensor(kPRX4986))) << row.name;
        const int handle = FakeNivora::lastHandle();
        // Stands for a click on Yes: the key names the asker, and the second argument is the
        // additionalInfo of the question.
        window.onInfoWarningAccepted(QStringLiteral("QtSorvex"), QString::fromLatin1(row.answer));
        std::vector<std::string> disables;
        for (const std::string& name : FakeNivora::commandNames(handle)) {
            // rfind with position 0 matches at the start only, so this picks the names beginning
            // with Disable_. Their order counts too: for triggerSync the trigger is switched off
            // before the synchronisation.
            if (name.rfind("Disable_", 0) == 0)
                disables.push_back(name);
        }
        EXPECT_EQ(disables, row.commands) << row.name;
        const StatusBar::ToolStatusTypes status = StatusBar::instance()->toolStatus();
        // Tests all three flags at once; a single one still set makes the result non-zero.
        EXPECT_FALSE(status &
                     (StatusBar::ToolStatusTrigger | StatusBar::ToolStatusSync | StatusBar::ToolStatusTriggerSync))
            << row.name;
    }

    // A refused switch asks again, as a critical message with one button.
    WindowFixture f;
    QtSorvex& window = f.open();
    scriptModes(std::make_shared<std::atomic<int>>(1), std::make_shared<std::atomic<int>>(0));
    FakeNivora::onCommand("Disable_TriggerMode", [](FakeNivora::Instance& in) { return in.fail(-2, "refused"); });
    ASSERT_NE(nullptr, connectTo(window, serialSensor(kPRX4986)));
    // The connect has already asked its question; without the clearing it could be counted along
    // with the new one.
    window.overlays()->clearOverlays();
    window.onInfoWarningAccepted(QStringLiteral("QtSorvex"), QStringLiteral("trigger"));
    const auto requests = windowRequests(window);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].infoText, QtSorvex::tr("$TriggerActiveSomethingWrong$"));
    EXPECT_EQ(requests[0].priority, int(OverlayKombi::CriticalPriority));
    EXPECT_TRUE(requests[0].cancelText.isEmpty());
    // The refused command leaves the scripted value at 1, so the flag has to stay set.
    EXPECT_TRUE(StatusBar::instance()->toolStatus().testFlag(StatusBar::ToolStatusTrigger));
}

TEST(MainWindowConnect, PyrometersGetTheSettingsPageWiredToTheMeasurementPage)
{
    // Runs with the group stored as off and as on, so neither result can come from a fixed
    // default.
    for (const bool stored : {false, true}) {
        WindowFixture f;
        // The fake pyrometer has no controller name: the page takes the YV form.
        QSettings().setValue("SensorType_2100043_2/groupBoxLoopMaintenance", stored);
        QtSorvex& window = f.open();
        ASSERT_NE(nullptr, connectTo(window, serialSensor(2100043)));
        DialogBIJ* pyrometer = nullptr;
        for (SorvexPluginWidget* page : window.pages())
            pyrometer = pyrometer ? pyrometer : qobject_cast<DialogBIJ*>(page);
        ASSERT_NE(nullptr, pyrometer) << pageClasses(window).join(", ").toStdString();
        DaqPlugin* measurement = window.measurementPage();
        ASSERT_NE(nullptr, measurement);
        EXPECT_EQ(stored, pyrometer->isLoopMaintenanceGroupChecked());
        EXPECT_EQ(stored, measurement->showsLoopMaintenanceFlankpane()) << "the restored group decides";
        // Emitting the opposite of the stored state makes a measurement page that ignores the
        // signal fail in both runs.
        emit pyrometer->loopMaintenanceExpertEnabled(!stored);
        EXPECT_EQ(!stored, measurement->showsLoopMaintenanceFlankpane());
        EXPECT_EQ(window.firmwareResetPage(), pyrometer) << "the settings page resets";
        EXPECT_TRUE(window.titlebar()->tabTitles().contains(QStringLiteral("Settings")));
        emit SignalManager::instance()->requestSensorDisconnect(QStringLiteral("disconnect"));
        EXPECT_EQ(window.pages().size(), 1);
    }
}

}  // namespace

// The inductive controller on the bus gets its setup page, which resets the
// sensor and follows the window's developer mode.
TEST(MainWindowConnect, TheInductiveControllerGetsItsSetupPageWiredToTheWindow)
{
    WindowFixture f;
    QtSorvex& window = f.open();
    ASSERT_NE(nullptr, connectTo(window, serialSensor(20043)));
    InduSetupDialog* page = nullptr;
    for (SorvexPluginWidget* candidate : window.pages())
        page = page ? page : qobject_cast<InduSetupDialog*>(candidate);
    ASSERT_NE(nullptr, page) << pageClasses(window).join(' ').toStdString();
    EXPECT_EQ(window.firmwareResetPage(), page);
    ASSERT_NE(nullptr, page->menu());
    // Checked before the signal, so the change to enabled can be put down to the window's
    // developer mode.
    EXPECT_FALSE(page->menu()->form()->btnAdjustTabMain->isEnabled());
    emit window.enableDeveloperMode(true);
    EXPECT_TRUE(page->menu()->form()->btnAdjustTabMain->isEnabled());
    EXPECT_TRUE(page->menu()->form()->btnOutputTab->isEnabled());
    emit SignalManager::instance()->requestSensorDisconnect(QStringLiteral("disconnect"));
    EXPECT_EQ(window.pages().size(), 1);
}
