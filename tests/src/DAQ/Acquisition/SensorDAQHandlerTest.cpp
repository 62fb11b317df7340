// The acquisition handler on the fake driver: the start sequence, stopping
// without losing samples (also from inside a sink), starts that stop early,
// the live channel description and the synchronisation of groups.
#include "AcquisitionTestSupport.h"

#include "DAQ/daqworkersensor.h"
#include "DAQ/sensordaqhandler.h"
#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"
#include "General/StatusBar.h"
#include "NivoraQt/SensorInstance.h"

#include "Nivora.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace {

// Drives the acquisition handler against a fake driver whose answers the tests register by command
// name. describeSignals() and its relatives decide which channels a start finds, connectSensor()
// builds the handler with a collecting sink, and pushValues() feeds frames that the worker thread
// reads and the handler passes to its sinks on the test's thread. Samples therefore arrive while
// waitUntil() lets events run, or with stopDAQ(). Registering a new answer changes the fake alone;
// the handler learns of it at its next query. The group tests add member instances and compare the
// synchronisation commands sent at a start.
struct SignalSpec {
    const char* name;
    const char* unit;
    // Copied to IA_MajorSignal: 1 marks a channel that can get intermediate results, 0 one that
    // does not, such as an intensity.
    int major;
    double rate;
};

// The answers of "Get_TransmittedDataInfo" for a list of value signals.
void describeSignals(const std::vector<SignalSpec>& specs, int forHandle = 0)
{
    // The list is captured by value, since the fake keeps the handler after this function has
    // returned. With a handle given, other instances get a successful answer with nothing filled
    // in; 0 stands for every instance.
    FakeNivora::onCommand("Get_TransmittedDataInfo", [specs, forHandle](FakeNivora::Instance& in) {
        if (forHandle != 0 && in.handle() != forHandle)
            return 0;
        const int n = int(specs.size());
        in.setInt("IA_ValuesPerFrame", n);
        in.setInt("IA_MaxValuesPerFrame", n);
        // The rate of the stream is that of the first signal. An empty list gives rate 0 and zero
        // values per frame, which describes a sensor that does not know its layout yet.
        in.setDouble("IA_Datarate", specs.empty() ? 0.0 : specs[0].rate);
        for (int i = 0; i < n; ++i) {
            // The driver's keys count from 1, the list from 0: the second signal fills IA_Index2,
            // IA_Scaled_Name2 and so on.
            const std::string k = std::to_string(i + 1);
            in.setInt("IA_Index" + k, i + 1);
            // The driver puts "(scaled)" behind a name; the tests expect the channel names without
            // it.
            in.setText("IA_Scaled_Name" + k, std::string(specs[std::size_t(i)].name) + " (scaled)");
            in.setText("IA_Scaled_Unit" + k, specs[std::size_t(i)].unit);
            in.setInt("IA_MajorSignal" + k, specs[std::size_t(i)].major);
            in.setDouble("IA_Scaled_Datarate" + k, specs[std::size_t(i)].rate);
        }
        return 0;
    });
}

class SensorDAQHandlerTest : public AcquisitionTest {
protected:
    void SetUp() override
    {
        AcquisitionTest::SetUp();
        describeSignals({{"Frame", "", 1, 1000.0}, {"Distance", "mm", 1, 1000.0}});
    }
    void TearDown() override
    {
        m_managed.reset();
        AcquisitionTest::TearDown();
    }

    // Builds the handler around a sensor that is opened first unless open is false, which leaves
    // it in the state where a start returns kNotOpen. m_sink is attached in both cases. A test
    // that connects several times has to reset m_managed between the rounds.
    SensorDAQHandler* connectSensor(int type, bool open = true)
    {
        auto* wrapper = new NivoraQt::SensorInstance(type);
        if (open) {
            EXPECT_EQ(0, wrapper->openSensor(QVariantMap{{"IP_Interface", "RS232"}}));
        }
        QVariantMap description{{"IP_Interface", "RS232"}};
        m_managed = std::make_unique<ManagedSensorInstance>(NivoraQt::SensorInfo(description, type), wrapper, 0);
        auto* handler = dynamic_cast<SensorDAQHandler*>(m_managed->getService<SignalOutputStream>());
        handler->addSink(&m_sink);
        return handler;
    }
    // Looks the instance up by the current handle on each call, so it follows a sensor that was
    // connected anew. There must be a connected, opened sensor.
    FakeNivora::Instance& fake() { return *FakeNivora::instance(m_managed->sensorInstance()->handle()); }

    std::unique_ptr<ManagedSensorInstance> m_managed;
    // Declared after m_managed and so destroyed before it; TearDown() resets m_managed earlier,
    // while the sink still exists.
    CollectingSink m_sink;
};

std::vector<std::string> namesIn(const std::vector<std::string>& names, const std::vector<std::string>& wanted)
{
    // Keeps order and repeats. Names that are asked for but not expected make a comparison
    // sharper: if such a command was sent, it shows up in the result and the lists differ.
    std::vector<std::string> out;
    for (const std::string& n : names) {
        if (std::find(wanted.begin(), wanted.end(), n) != wanted.end())
            out.push_back(n);
    }
    return out;
}

TEST_F(SensorDAQHandlerTest, StartSendsTheSequenceBeforeTheThreadRuns)
{
    SensorDAQHandler* handler = connectSensor(49);
    handler->pendingCommands().append({"Set_Custom", {{"SP_Level", 5}}});
    // Starts as true, so the check below also fails if the command was never sent and the handler
    // never set it.
    bool threadRanAtCommand = true;
    FakeNivora::onCommand("Set_Custom", [&](FakeNivora::Instance&) {
        threadRanAtCommand = handler->isWorkerThreadRunning();
        return 0;
    });
    QSignalSpy started(handler, &SignalOutputStream::daqStarted);
    const int h = m_managed->sensorInstance()->handle();
    const std::size_t opening = FakeNivora::commandNames(h).size();
    ASSERT_EQ(0, handler->startDAQ(1));
    EXPECT_EQ(1, started.count());
    EXPECT_EQ(SensorService::Running, handler->state());
    EXPECT_FALSE(threadRanAtCommand);
    ASSERT_NE(nullptr, handler->worker());
    EXPECT_EQ(QStringLiteral("DAQWorkerSensorThread"), handler->worker()->thread()->objectName());
    EXPECT_TRUE(handler->pendingCommands().isEmpty());

    std::vector<std::string> names = FakeNivora::commandNames(h);
    // Cuts off what opening sent. Sync_Start and Sync_Stop are in the filter below though not
    // expected, which shows that a single sensor gets no synchronisation.
    names.erase(names.begin(), names.begin() + std::ptrdiff_t(opening));
    EXPECT_EQ((std::vector<std::string>{"Automatic_Setup", "Get_PossibleVideoSignals", "Get_TransmittedDataInfo",
                                        "Clear_Buffers", "Set_Custom"}),
              namesIn(names, {"Automatic_Setup", "Get_PossibleVideoSignals", "Get_TransmittedDataInfo", "Clear_Buffers",
                              "Set_Custom", "Sync_Start", "Sync_Stop"}));
    for (const FakeNivora::Command& c : FakeNivora::commands(h)) {
        if (c.name == "Automatic_Setup") {
            // The argument of startDAQ() arrives as the mode of the automatic setup.
            EXPECT_EQ(1, c.intOf("CP_AutomaticMode"));
        }
        if (c.name == "Clear_Buffers") {
            // The parameter has to be sent even though it is 0, so its presence is checked before
            // its value.
            ASSERT_TRUE(c.has("SP_AllDevices"));
            EXPECT_EQ(0, c.intOf("SP_AllDevices"));
        }
        if (c.name == "Set_Custom") {
            EXPECT_EQ(5, c.intOf("SP_Level"));
        }
    }
    handler->stopDAQ();
    EXPECT_FALSE(handler->isWorkerThreadRunning());
}

TEST_F(SensorDAQHandlerTest, StopDeliversEverySampleHandedOver)
{
    SensorDAQHandler* handler = connectSensor(49);
    ASSERT_EQ(0, handler->startDAQ(0));
    std::atomic<bool> pushing{true};
    std::atomic<int> pushedFrames{0};
    // Read here on the test's thread, so the pushing thread needs the number alone and does not
    // touch m_managed.
    const int h = m_managed->sensorInstance()->handle();
    std::thread pusher([&] {
        int frame = 0;
        while (pushing.load()) {
            std::vector<double> values;
            // Seven frames of two values make a block. The frame number runs on across blocks, so
            // the first value of sample k must be k, and a lost, doubled or swapped frame shows up
            // at once.
            for (int i = 0; i < 7; ++i, ++frame) {
                values.push_back(frame);
                values.push_back(0.5 * frame);
            }
            FakeNivora::instance(h)->pushValues(values, 0.0);
            // Stored after the push, so the number does not run ahead of what the fake has been
            // given.
            pushedFrames.store(frame);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    waitUntil([&] { return m_sink.samples().size() > 500; });
    pushing.store(false);
    // After the join nothing more is pushed, so the count of frames is final before the stop.
    pusher.join();
    // No poll in between: the last samples come with the stop.
    handler->stopDAQ();

    // Values the worker had not yet read from the fake when it was stopped. They are not lost
    // samples and are taken off the expected number: with 700 frames pushed and 14 values left,
    // 693 samples must have arrived.
    std::size_t left = 0;
    for (const FakeNivora::Instance::Block& b : fake().m_blocks)
        left += b.values.size() - b.taken;
    // An odd rest would mean that half a frame was read.
    ASSERT_EQ(0u, left % 2);
    const std::size_t handedOver = std::size_t(pushedFrames.load()) - left / 2;
    ASSERT_EQ(handedOver, m_sink.samples().size());
    for (std::size_t k = 0; k < m_sink.samples().size(); ++k) {
        ASSERT_EQ(double(k), m_sink.samples()[k].values[0]) << k;
        ASSERT_EQ(0.5 * double(k), m_sink.samples()[k].values[1]) << k;
    }
}

TEST_F(SensorDAQHandlerTest, StopFromASinkTakesEffectAfterTheBlock)
{
    SensorDAQHandler* handler = connectSensor(49);
    QSignalSpy stopped(handler, &SignalOutputStream::daqStopped);
    CollectingSink second;
    handler->addSink(&second);
    // The first sink asks for the stop in the middle of the delivery. The stop has to wait until
    // the block has gone to the second sink as well; the guard keeps later blocks from asking
    // again.
    m_sink.onBlock = [&] {
        if (stopped.isEmpty())
            handler->stopDAQ();
    };
    ASSERT_EQ(0, handler->startDAQ(0));
    fake().pushValues({1, 10, 2, 20, 3, 30}, 0.0);
    ASSERT_TRUE(waitUntil([&] { return handler->state() == SensorService::Stopped; }));
    EXPECT_EQ(1, stopped.count());
    EXPECT_FALSE(handler->isWorkerThreadRunning());
    EXPECT_EQ(3u, m_sink.samples().size());
    EXPECT_EQ(3u, second.samples().size()) << "the block reached every sink";
    // second lives in this test body alone, while the handler lives until TearDown(), so it is
    // taken out here.
    handler->removeSink(&second);
}

// A link that goes away while acquisition runs: the stream stops by itself,
// says so once, and the status shows the loss until values come again.
TEST_F(SensorDAQHandlerTest, ALostLinkStopsTheStreamAndShowsInTheStatus)
{
    SensorDAQHandler* handler = connectSensor(49);
    StatusBar* status = StatusBar::instance();
    // The status bar is shared by the whole program run, so the test sets a known state before it
    // looks at flags.
    status->setToolStatus(StatusBar::ToolStatusReady, true);
    QSignalSpy stopped(handler, &SignalOutputStream::daqStopped);
    QSignalSpy lost(handler, &SignalOutputStream::connectionLost);
    ASSERT_EQ(0, handler->startDAQ(0));
    fake().pushValues({1, 10, 2, 20}, 0.0);
    ASSERT_TRUE(waitUntil([&] { return m_sink.samples().size() == 2; }));

    // The failure stays in force for each data query until it is set back to 0 below; a worker
    // that went on reading would therefore go on reporting it.
    fake().failEveryDataAvail(-7, "-7 (ERR_HW_COMMUNICATION): ZKSensor::InterfaceClosed, closed unexpected!");
    ASSERT_TRUE(waitUntil([&] { return handler->state() == SensorService::Stopped; }));
    // Loss and stop are signalled once each, although the failure persists.
    ASSERT_EQ(1, lost.count());
    EXPECT_EQ(1, stopped.count());
    EXPECT_TRUE(handler->isConnectionLost());
    EXPECT_FALSE(handler->isWorkerThreadRunning());
    EXPECT_TRUE(status->toolStatus().testFlag(StatusBar::ToolStatusConnectionLost));
    // The text is built from a title, the driver's own message and the advice behind the arrow.
    EXPECT_EQ(QStringLiteral("Connection lost:: -7 (ERR_HW_COMMUNICATION): ZKSensor::InterfaceClosed, closed "
                             "unexpected! -> Disconnect and connect the sensor again."),
              status->statusText());
    EXPECT_EQ(LogError, status->currentMessageType());
    // No read goes on behind the stop, so no error repeats.
    QSignalSpy errors(m_managed->sensorInstance(), &NivoraQt::SensorInstance::errorMessage);
    // Lets events run for a while, so that an error from a late read would have time to arrive.
    QTest::qWait(200);
    EXPECT_EQ(0, errors.count());

    // Back again: the next start plots and the status forgets the loss.
    fake().failEveryDataAvail(0, "");
    // The sensor is not opened again in between; a start that reads values successfully is enough
    // to clear the loss.
    ASSERT_EQ(0, handler->startDAQ(0));
    fake().pushValues({3, 30}, 0.0);
    ASSERT_TRUE(waitUntil([&] { return m_sink.samples().size() == 3; }));
    EXPECT_FALSE(handler->isConnectionLost());
    EXPECT_FALSE(status->toolStatus().testFlag(StatusBar::ToolStatusConnectionLost));
    EXPECT_FALSE(status->statusText().startsWith(QStringLiteral("Connection lost"))) << "its message went with it";
    EXPECT_EQ(1, lost.count());
    handler->stopDAQ();

    // Lost again, then closed: a message of another state stays.
    fake().failEveryDataAvail(-7, "-7 (ERR_HW_COMMUNICATION): gone");
    ASSERT_EQ(0, handler->startDAQ(0));
    ASSERT_TRUE(waitUntil([&] { return handler->isConnectionLost(); }));
    EXPECT_TRUE(status->statusText().startsWith(QStringLiteral("Connection lost")));
    // Closing takes away both the flag and the text, since the text shown still belongs to the
    // loss.
    handler->stopService();
    EXPECT_FALSE(status->toolStatus().testFlag(StatusBar::ToolStatusConnectionLost));
    EXPECT_TRUE(status->statusText().isEmpty()) << status->statusText().toStdString();
    // This time the text comes from elsewhere and no loss is pending, so closing must leave it
    // alone.
    status->setStatusText(QStringLiteral("Opening failed"), LogError, true, 0);
    handler->stopService();
    EXPECT_EQ(QStringLiteral("Opening failed"), status->statusText());
}

// A link lost while the stream is stopped (a settings page shown): the poll
// of the open state finds it without a start, a start then reports it again
// rather than doing nothing, and a closed sensor is asked nothing more.
TEST_F(SensorDAQHandlerTest, ALinkLostWhileStoppedShowsWithoutAStartAndAtEveryStart)
{
    SensorDAQHandler* handler = connectSensor(49);
    StatusBar* status = StatusBar::instance();
    status->setToolStatus(StatusBar::ToolStatusReady, true);
    // Shared with the fake's handler, which outlives the test body.
    auto linkUpFlag = std::make_shared<std::atomic<bool>>(true);
    auto askedCount = std::make_shared<std::atomic<int>>(0);
    // References for short names in the body; the shared pointers above keep the values alive for
    // the fake as well.
    std::atomic<bool>& linkUp = *linkUpFlag;
    std::atomic<int>& asked = *askedCount;
    FakeNivora::onCommand("Get_OpenState", [linkUpFlag, askedCount](FakeNivora::Instance& in) {
        ++*askedCount;
        if (!linkUpFlag->load())
            return in.fail(-7, "-7 (ERR_HW_COMMUNICATION): ZKSensor::InterfaceClosed, gone");
        in.setInt("IA_SensorOpen", 1);
        return 0;
    });
    // Opens the service without a stream, which is the state in which the open state is polled.
    ASSERT_EQ(0, handler->startService());
    QSignalSpy lost(handler, &SignalOutputStream::connectionLost);
    // One and a half poll intervals, so at least one tick falls inside the wait.
    QTest::qWait(3 * SensorDAQHandler::kOpenStatePollMs / 2);
    EXPECT_GE(asked.load(), 1) << "the poll asks while the stream is stopped";
    EXPECT_EQ(0, lost.count());

    linkUp.store(false);
    ASSERT_TRUE(waitUntil([&] { return lost.count() == 1; }));
    // The stream was not running, so the loss is announced without a change of state.
    EXPECT_EQ(SensorService::Stopped, handler->state());
    EXPECT_TRUE(handler->isConnectionLost());
    EXPECT_TRUE(status->toolStatus().testFlag(StatusBar::ToolStatusConnectionLost));
    EXPECT_EQ(QStringLiteral("Connection lost:: -7 (ERR_HW_COMMUNICATION): ZKSensor::InterfaceClosed, gone -> "
                             "Disconnect and connect the sensor again."),
              status->statusText());

    // The poll rests while the loss is known; a start says it again.
    const int before = asked.load();
    QTest::qWait(3 * SensorDAQHandler::kOpenStatePollMs / 2);
    // The count must not move over one and a half intervals, so no tick has asked.
    EXPECT_EQ(before, asked.load());
    QSignalSpy stopped(handler, &SignalOutputStream::daqStopped);
    // The start is refused with kNotOpen, but announces the loss a second time and signals a stop,
    // so whoever pressed start gets an answer.
    EXPECT_EQ(NivoraQt::kNotOpen, handler->startDAQ(1));
    EXPECT_EQ(2, lost.count());
    EXPECT_EQ(1, stopped.count());
    EXPECT_EQ(SensorService::Stopped, handler->state());
    EXPECT_FALSE(handler->isWorkerThreadRunning());

    // Opened anew the poll asks again; closed, the loss goes and nothing
    // asks the closed sensor.
    linkUp.store(true);
    ASSERT_EQ(0, handler->startService());
    EXPECT_FALSE(handler->isConnectionLost());
    // Counted from here, so that the wait sees a new query and not one made before the reopening.
    const int reopened = asked.load();
    ASSERT_TRUE(waitUntil([&] { return asked.load() > reopened; }));
    handler->stopService();
    EXPECT_FALSE(status->toolStatus().testFlag(StatusBar::ToolStatusConnectionLost));
    // Taken after the close, so a query that ran before it does not count against the check.
    const int closedAt = asked.load();
    QTest::qWait(3 * SensorDAQHandler::kOpenStatePollMs / 2);
    EXPECT_EQ(closedAt, asked.load());
}

// The open-state query while stopped takes its turn with the pages' driver
// calls: a page exchange of two commands held open while ticks come gets no
// query between them, and a page call made while a slow query is on its way
// starts after it, while the window goes on meanwhile.
TEST_F(SensorDAQHandlerTest, TheOpenStateQueryTakesItsTurnWithPageCalls)
{
    SensorDAQHandler* handler = connectSensor(49);
    NivoraQt::SensorInstance* sensor = m_managed->sensorInstance();
    // Shared with the fake's handlers, which outlive the test body.
    struct Calls {
        // How many of the fake's handlers are being executed at this moment; with calls taking
        // turns it does not exceed one.
        std::atomic<int> running{0};
        std::atomic<int> overlaps{0};
        std::atomic<int> asked{0};
        // These three work as a gate: holdQuery tells the next query to stop inside its handler,
        // queryHeld reports that one has arrived there, and releaseQuery lets it go on.
        std::atomic<bool> holdQuery{false};
        std::atomic<bool> queryHeld{false};
        std::atomic<bool> releaseQuery{false};
        void enter()
        {
            // fetch_add returns the value from before: 0 for a call that is alone, 1 if another
            // one is still inside, which counts as an overlap. A handler that enters has to
            // subtract again before it returns.
            if (running.fetch_add(1) != 0)
                ++overlaps;
        }
    };
    auto shared = std::make_shared<Calls>();
    Calls& calls = *shared;
    FakeNivora::onCommand("Get_OpenState", [shared](FakeNivora::Instance& in) {
        shared->enter();
        ++shared->asked;
        if (shared->holdQuery) {
            shared->queryHeld = true;
            // Off the GUI thread: sleeps, with a deadline.
            for (int ms = 0; ms < 20000 && !shared->releaseQuery; ++ms)
                QThread::msleep(1);
        }
        in.setInt("IA_SensorOpen", 1);
        shared->running.fetch_sub(1);
        return 0;
    });
    for (const char* name : {"Page_Command", "Page_Answer"}) {
        FakeNivora::onCommand(name, [shared](FakeNivora::Instance&) {
            shared->enter();
            // The sleep stretches the call, so a query that did not take its turn would have time
            // to run into it.
            QThread::msleep(20);
            shared->running.fetch_sub(1);
            return 0;
        });
    }
    ASSERT_EQ(0, handler->startService());
    ASSERT_TRUE(waitUntil([&] { return calls.asked.load() >= 1; }));

    // A page exchange held open past a tick.
    int askedBetween = -1;
    DriverCall::run([&]() {
        sensor->sensorCommand(QStringLiteral("Page_Command"));
        const int before = calls.asked.load();
        // Sleeping inside the held exchange lets at least one poll tick fall between command and
        // answer. The tick must then go without its query.
        QThread::msleep(3 * SensorDAQHandler::kOpenStatePollMs / 2);
        askedBetween = calls.asked.load() - before;
        sensor->sensorCommand(QStringLiteral("Page_Answer"));
    });
    EXPECT_EQ(0, askedBetween) << "no query between a page's command and its answer";
    const int afterExchange = calls.asked.load();
    ASSERT_TRUE(waitUntil([&] { return calls.asked.load() > afterExchange; })) << "the poll goes on after it";

    // A slow query on its way: the window runs, and a page call waits.
    calls.holdQuery = true;
    // From here a query is known to be inside the driver, not merely about to start.
    ASSERT_TRUE(waitUntil([&] { return calls.queryHeld.load(); }));
    bool ticked = false;
    // The timer can fire only if the events of the GUI thread are processed while the query is
    // held.
    QTimer::singleShot(10, [&]() { ticked = true; });
    EXPECT_TRUE(waitUntil([&] { return ticked; })) << "the GUI thread does not wait for the query";
    QTimer::singleShot(200, [&]() { calls.releaseQuery = true; });
    bool queryDoneAtPageCall = false;
    // The release is timed 200 ms ahead, so a call that did not wait would start at once and read
    // false here. Reading true means that its body began after the query had been let go.
    DriverCall::run([&]() {
        queryDoneAtPageCall = calls.releaseQuery.load();
        sensor->sensorCommand(QStringLiteral("Page_Command"));
    });
    EXPECT_TRUE(queryDoneAtPageCall) << "the page call started while the query was on its way";
    // The gate is opened for later queries first, then the present one is released once more, so
    // that neither can stay asleep if the timer has not fired.
    calls.holdQuery = false;
    calls.releaseQuery = true;
    EXPECT_EQ(0, calls.overlaps.load());

    // The close waits for a query on its way; nothing is asked after it.
    handler->stopService();
    EXPECT_FALSE(DriverCall::isBackgroundRunning());
    // Counted after stopService(), which has waited for a running query, so the number may not
    // change any more.
    const int closedAt = calls.asked.load();
    QTest::qWait(3 * SensorDAQHandler::kOpenStatePollMs / 2);
    EXPECT_EQ(closedAt, calls.asked.load());
}

// Without the sensor's measuring range the driver hands on raw counts under
// its length unit, with the raw range as the scaled one: such a channel is
// described without a unit, and the status says so once. Under the unit
// "auto" a channel that resolves far below the last shown digit of its
// unit (picometre steps in mm) is shown in micrometres.
TEST_F(SensorDAQHandlerTest, LengthChannelsTheDriverLeftUnscaledHaveNoUnit)
{
    const struct {
        const char* name;
        const char* rawUnit;
        const char* scaledUnit;
        // The first case is raw because scaled and raw range are the same, 0 to 65520, under a
        // length unit while the raw unit is empty. Equal ranges do not count if the raw unit is
        // itself mm, if both are 0 to 0, or if the unit is no length, as the cases below show.
        double rawMin, rawMax, scaledMin, scaledMax;
        const char* unit;
        // Most cases use type 49; the last one sets 16, whose equal ranges are right as they stand
        // and keep the unit.
        int type = 49;
    } cases[] = {
        {"raw counts under mm", "", "mm", 0.0, 65520.0, 0.0, 65520.0, ""},
        {"scaled", "", "mm", 0.0, 65520.0, -0.1, 10.1, "mm"},
        {"delivered in mm", "mm", "mm", 0.0, 10.0, 0.0, 10.0, "mm"},
        {"no ranges given", "", "mm", 0.0, 0.0, 0.0, 0.0, "mm"},
        {"no length", "", "V", 0.0, 4095.0, 0.0, 4095.0, "V"},
        {"picometre steps", "", "mm", -2147483648.0, 2147483391.0, -2.147483648, 2.147483391, "\u00b5m"},
        {"micrometre steps in m", "", "m", 0.0, 1e7, 0.0, 1.0, "\u00b5m"},
        {"16 bits over 10 mm", "", "mm", 0.0, 65535.0, 0.0, 10.0, "mm"},
        // Its raw value is the distance in micrometres.
        {"KH0466", "", "\u00b5m", 0.0, 16777215.0, 0.0, 16777215.0, "\u00b5m", 16},
    };
    StatusBar* status = StatusBar::instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the answers of the case before, so it has to come ahead of the new registration.
        FakeNivora::reset();
        FakeNivora::onCommand("Get_TransmittedDataInfo", [&c](FakeNivora::Instance& in) {
            in.setInt("IA_ValuesPerFrame", 1);
            in.setInt("IA_MaxValuesPerFrame", 1);
            in.setDouble("IA_Datarate", 1000.0);
            in.setInt("IA_Index1", 1);
            in.setText("IA_Scaled_Name1", "Distance1");
            in.setText("IA_Raw_Unit1", c.rawUnit);
            in.setText("IA_Scaled_Unit1", c.scaledUnit);
            in.setDouble("IA_Raw_RangeMin1", c.rawMin);
            in.setDouble("IA_Raw_RangeMax1", c.rawMax);
            in.setDouble("IA_Scaled_RangeMin1", c.scaledMin);
            in.setDouble("IA_Scaled_RangeMax1", c.scaledMax);
            in.setDouble("IA_Scaled_Datarate1", 1000.0);
            return 0;
        });
        // Takes back the missing set-up flag that a raw case before this one may have left.
        status->setToolStatus(StatusBar::ToolStatusReady, true);
        SensorDAQHandler* handler = connectSensor(c.type);
        ASSERT_EQ(0, handler->startService());
        ASSERT_EQ(0, handler->startDAQ(0));
        handler->stopDAQ();
        ASSERT_EQ(1, handler->channelInfos().valueChannelCount());
        EXPECT_EQ(QString::fromUtf8(c.unit), handler->channelInfos().channelUnitText(0));
        // An empty expected unit marks the raw case, and the count, the flag of the channel and
        // the status must agree with it.
        const bool raw = std::string(c.unit).empty();
        EXPECT_EQ(raw ? 1 : 0, handler->unscaledChannelCount());
        EXPECT_EQ(raw, handler->channelInfos().isRawCounts(0)) << "the views show raw counts as whole numbers";
        EXPECT_EQ(raw, status->toolStatus().testFlag(StatusBar::ToolStatusSetupMissing));
        if (raw) {
            EXPECT_EQ(QStringLiteral("Measuring range unknown:: The sensor's set-up could not be read: Distance1 "
                                     "shows raw counts, without a unit."),
                      status->statusText());
            // Said once per connection, not at every start.
            status->setStatusText(QStringLiteral("other"), LogCritical, true);
            ASSERT_EQ(0, handler->startDAQ(0));
            handler->stopDAQ();
            EXPECT_EQ(QStringLiteral("other"), status->statusText());
        }
        // The handler is rebuilt in each round, so the sink is taken out of the old one before
        // that is destroyed.
        handler->removeSink(&m_sink);
        m_managed.reset();
    }
    status->setToolStatus(StatusBar::ToolStatusReady, true);
}

TEST_F(SensorDAQHandlerTest, StartsThatStopEarlyReportWhyAndStop)
{
    const struct {
        const char* name;
        bool open;
        bool describe;
        int code;
    } cases[] = {
        {"not open", false, true, NivoraQt::kNotOpen},
        {"no description", true, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A clean fake for each case: the answer without a description must not reach the next
        // round.
        FakeNivora::reset();
        if (c.describe) {
            describeSignals({{"Frame", "", 1, 1000.0}});
        } else {
            FakeNivora::onCommand("Get_TransmittedDataInfo",
                                  [](FakeNivora::Instance& in) { return in.fail(-1, "-1 (ERR_NOT_SUPPORTED): x"); });
        }
        SensorDAQHandler* handler = connectSensor(49, c.open);
        QSignalSpy started(handler, &SignalOutputStream::daqStarted);
        QSignalSpy stopped(handler, &SignalOutputStream::daqStopped);
        // startService() is not called before, so the start itself has to find the reason. It
        // returns the reason as its code: kNotOpen for the closed sensor, the driver's -1 where
        // the description fails.
        EXPECT_EQ(c.code, handler->startDAQ(1));
        // A refused start still gives one started and one stopped signal, and leaves neither a
        // thread nor a worker behind.
        EXPECT_EQ(1, started.count());
        EXPECT_EQ(1, stopped.count());
        EXPECT_EQ(SensorService::Stopped, handler->state());
        EXPECT_FALSE(handler->isWorkerThreadRunning());
        EXPECT_EQ(nullptr, handler->worker());
        handler->removeSink(&m_sink);
        m_managed.reset();
    }
}

TEST_F(SensorDAQHandlerTest, LiveDescriptionRateUnitsAndReferenceTimestamp)
{
    // The second signal has no unit and is not a major one. The handler must find it by its name,
    // remember its index 1 and not treat it as a distance.
    describeSignals({{"Distance1", "mm", 1, 2000.0}, {"Reference Timestamp", "", 0, 2000.0}});
    SensorDAQHandler* handler = connectSensor(49);
    QSignalSpy changed(handler, &SignalOutputStream::channelInfosChanged);
    ASSERT_EQ(0, handler->startDAQ(0));
    EXPECT_DOUBLE_EQ(2000.0, handler->dataRate());
    ASSERT_NE(nullptr, handler->worker());
    // The period is in milliseconds: 1000 / 2000 Hz = 0.5.
    EXPECT_DOUBLE_EQ(0.5, handler->worker()->nominalPeriod());
    const ChannelInfos infos = handler->channelInfos();
    ASSERT_EQ(2, infos.valueChannelCount());
    EXPECT_EQ(QStringLiteral("Distance1"), infos.channelName(0));
    EXPECT_TRUE(infos.isDistanceChannel(0));
    EXPECT_FALSE(infos.isDistanceChannel(1));
    EXPECT_EQ(1, handler->referenceTimestampIndex());
    EXPECT_EQ(1, changed.count());
    EXPECT_EQ(infos, m_sink.channelInfos());

    handler->setDisplayUnit(3, true);
    EXPECT_EQ(QStringLiteral("in"), handler->channelInfos().channelUnitText(0));
    // The display unit changes what is shown, while the unit the sensor delivers stays readable
    // beside it.
    EXPECT_EQ(QStringLiteral("mm"), handler->channelInfos().originalUnitText(0));
    EXPECT_EQ(2, changed.count());
    handler->setDisplayUnit(-1, false);
    EXPECT_EQ(QStringLiteral("mm"), handler->channelInfos().channelUnitText(0));
    EXPECT_EQ(2, changed.count()) << "without notify nobody is told";

    handler->stopDAQ();
    handler->setDisplayUnit(-1, true);
    // Counted after the change of unit with notification, so that what this publishes is not taken
    // for the work of the start.
    const int before = changed.count();
    ASSERT_EQ(0, handler->startDAQ(0));
    EXPECT_EQ(before, changed.count()) << "an unchanged description is not published again";
    handler->stopDAQ();
}

// A driver that states the stream's rate only once the first frames came
// (an LPA, the ASCII families): the rate is taken when it is stated, for
// the recording's header and for the grid, without a new description for
// the signal chain.
TEST_F(SensorDAQHandlerTest, ARateStatedOnceFramesCameIsTheHeadersAndTheGrids)
{
    // Switches the fake's answer from rate 0 to 2000 Hz in the middle of the run.
    std::atomic<bool> stated{false};
    FakeNivora::onCommand("Get_TransmittedDataInfo", [&stated](FakeNivora::Instance& in) {
        const double rate = stated.load() ? 2000.0 : 0.0;
        in.setInt("IA_ValuesPerFrame", 1);
        in.setInt("IA_MaxValuesPerFrame", 1);
        in.setDouble("IA_Datarate", rate);
        in.setInt("IA_Index1", 1);
        in.setText("IA_Scaled_Name1", "Distance (scaled)");
        in.setText("IA_Scaled_Unit1", "mm");
        in.setInt("IA_MajorSignal1", 1);
        in.setDouble("IA_Scaled_Datarate1", rate);
        return 0;
    });
    SensorDAQHandler* handler = connectSensor(49);
    ASSERT_EQ(0, handler->startDAQ(0));
    // Written as a negation, so a rate that is not a number would also pass as unknown.
    EXPECT_FALSE(handler->channelInfos().sensorDataRate() > 0.0);
    // The number of descriptions the sink has received by now; it must be the same after the rate
    // is known.
    const int descriptions = m_sink.descriptions();
    double value = 0.0;
    // Pushes one more value at each check of the condition, so frames keep coming while the test
    // waits; the handler takes up the rate in the course of a stream that flows.
    const auto pushing = [&](const std::function<bool()>& until) {
        return waitUntil([&]() {
            fake().pushValues({value++}, 0.0);
            return until();
        });
    };
    ASSERT_TRUE(pushing([&]() { return !m_sink.samples().empty(); }));
    stated = true;
    ASSERT_TRUE(pushing([&]() { return handler->channelInfos().sensorDataRate() > 0.0; }));
    EXPECT_DOUBLE_EQ(2000.0, handler->channelInfos().sensorDataRate());
    EXPECT_DOUBLE_EQ(2000.0, handler->dataRate());
    EXPECT_EQ(descriptions, m_sink.descriptions()) << "the chain keeps its description";
    handler->stopDAQ();
    // The worker is still there after the stop and has taken the rate over: 1000 / 2000 Hz = 0.5
    // ms.
    EXPECT_DOUBLE_EQ(0.5, handler->worker()->nominalPeriod());
}

TEST_F(SensorDAQHandlerTest, IntermediateChannelsFollowTheMajorChannels)
{
    describeSignals({{"Distance1", "mm", 1, 1000.0}, {"Intensity", "%", 0, 1000.0}, {"Distance2", "mm", 1, 1000.0}});
    SensorDAQHandler* handler = connectSensor(49);
    // Mode 1 gives a channel for each of the three averagings: two major channels times three make
    // six, behind the three of the sensor. Intensity, marked 0, gets none.
    handler->setIntermediateChannelsMode(1, 3);
    ASSERT_EQ(0, handler->startDAQ(0));
    const ChannelInfos infos = handler->channelInfos();
    ASSERT_EQ(9, infos.valueChannelCount());
    EXPECT_EQ(6, infos.intermediateChannelCount());
    EXPECT_TRUE(infos.channelName(3).endsWith("(Result: Averaging 1)")) << infos.channelName(3).toStdString();
    EXPECT_TRUE(infos.channelName(8).endsWith("(Result: Averaging 3)")) << infos.channelName(8).toStdString();
    // The sensor delivers only its own three values per sample.
    auto* worker = qobject_cast<DAQWorkerSensor*>(handler->worker());
    ASSERT_NE(nullptr, worker);
    // The results are computed on top of the stream, so the worker must go on cutting it into
    // frames of three and not of nine.
    EXPECT_EQ(3, worker->channelCount());

    QSignalSpy stopped(handler, &SignalOutputStream::daqStopped);
    handler->setIntermediateChannelsMode(1, 2);
    // Another count in the same mode is taken without ending the run.
    EXPECT_EQ(0, stopped.count()) << "the same mode with another count does not restart";
    handler->setIntermediateChannelsMode(2, 3);
    // A change of mode alters the number of channels, so the handler stops and starts again by
    // itself.
    EXPECT_EQ(1, stopped.count());
    EXPECT_EQ(SensorService::Running, handler->state());
    // Mode 2 adds one result per major channel whatever the count: 3 + 2 = 5, so the last has
    // index 4.
    EXPECT_EQ(5, handler->channelInfos().valueChannelCount());
    EXPECT_TRUE(handler->channelInfos().channelName(4).endsWith("(Result: Averaging)"));
    handler->stopDAQ();
}

// A group of members, each a fake instance of its own.
struct MemberSpec {
    int type;
    double rate;
    const char* interfaceName;
    // Members with the same interface name and card number sit on one card, which decides whether
    // driver synchronisation is possible.
    int card;
};

class GroupSyncTest : public SensorDAQHandlerTest {
protected:
    // Creates the members, answers the group's queries from the given list, runs one start and
    // stop in mode 1, and returns the synchronisation commands in the order the group got them.
    // The full commands are kept in m_groupCommands for a look at their parameters.
    std::vector<std::string> startGroup(const std::vector<MemberSpec>& members)
    {
        std::vector<int> handles;
        // An instance is created with the base type, while the driver settings below report the
        // member's full type, as with 40043.
        for (const MemberSpec& m : members)
            handles.push_back(CreateSensorInstance(NivoraQt::baseType(m.type)));
        FakeNivora::onCommand("Get_DrvSetting", [members](FakeNivora::Instance& in) {
            in.setInt("IA_SensorCount", int(members.size()));
            // The channel number of the first member, which must come back as the master channel
            // of the driver synchronisation.
            in.setInt("IA_ChannelNumber#1", 2);
            for (std::size_t i = 0; i < members.size(); ++i) {
                const std::string n = std::to_string(i + 1);
                in.setInt("IA_SensorType#" + n, members[i].type);
                in.setText("IA_Interface#" + n, members[i].interfaceName);
                in.setInt("IA_CardInstance#" + n, members[i].card);
            }
            return 0;
        });
        FakeNivora::onCommand("Get_SensorInstance", [handles](FakeNivora::Instance& in) {
            // IP_Sensor counts from 1, the list of handles from 0.
            in.setInt("SA_InstanceHandle", handles[std::size_t(in.value("IP_Sensor").i - 1)]);
            return 0;
        });
        FakeNivora::onCommand("Get_ControllerInfo", [](FakeNivora::Instance& in) {
            in.setText("SA_ControllerName", "ZK bus sensor");
            return 0;
        });
        FakeNivora::onCommand("Get_TransmittedDataInfo", [members, handles](FakeNivora::Instance& in) {
            double rate = 1000.0;
            for (std::size_t i = 0; i < handles.size(); ++i) {
                // A member finds its own rate by its handle. The group's own handle is not in the
                // list and keeps the 1000 Hz set above.
                if (handles[i] == in.handle())
                    rate = members[i].rate;
            }
            in.setInt("IA_ValuesPerFrame", 1);
            in.setInt("IA_MaxValuesPerFrame", 1);
            in.setText("IA_Scaled_Name1", "Value (scaled)");
            in.setDouble("IA_Scaled_Datarate1", rate);
            return 0;
        });
        SensorDAQHandler* handler = connectSensor(57);
        EXPECT_EQ(0, handler->startService());
        EXPECT_EQ(members.size(), handler->members().size());
        EXPECT_EQ(0, handler->startDAQ(1));
        handler->stopDAQ();
        const int h = m_managed->sensorInstance()->handle();
        m_groupCommands = FakeNivora::commands(h);
        // Clear_Buffers is in the filter although no test expects it: its appearance would show
        // that the group was started like a single sensor.
        return namesIn(FakeNivora::commandNames(h), {"Sync_Stop", "Set_DriverSync", "Set_ManualSync", "Set_LatestSync",
                                                     "Set_MaximumTimeDiff", "Sync_Start", "Clear_Buffers"});
    }
    // Returns the first command of that name, or null if it was not sent. The pointer leads into
    // m_groupCommands and holds until the next startGroup().
    const FakeNivora::Command* groupCommand(const std::string& name) const
    {
        for (const FakeNivora::Command& c : m_groupCommands) {
            if (c.name == name)
                return &c;
        }
        return nullptr;
    }
    std::vector<FakeNivora::Command> m_groupCommands;
};

TEST_F(GroupSyncTest, AgreeingRatesOnSeparateDevicesSyncManually)
{
    // The rates lie between 990 and 1005 Hz, 15 Hz apart, and still count as equal.
    EXPECT_EQ((std::vector<std::string>{"Sync_Stop", "Set_ManualSync", "Sync_Start"}),
              startGroup({{49, 1000.0, "RS232", 0}, {49, 1005.0, "RS232", 0}, {49, 990.0, "RS232", 0}}));
}

TEST_F(GroupSyncTest, DifferingRatesSyncToTheLatest)
{
    // With 1020 Hz in place of 1005 the rates are 30 Hz apart, too much for the manual way.
    EXPECT_EQ((std::vector<std::string>{"Sync_Stop", "Set_LatestSync", "Sync_Start"}),
              startGroup({{49, 1000.0, "RS232", 0}, {49, 1020.0, "RS232", 0}, {49, 990.0, "RS232", 0}}));
}

TEST_F(GroupSyncTest, AccelerationSensorsGetATimeDifference)
{
    // Equal rates choose the manual way as before; the additional command follows from the member
    // type and has to come before Sync_Start.
    EXPECT_EQ((std::vector<std::string>{"Sync_Stop", "Set_ManualSync", "Set_MaximumTimeDiff", "Sync_Start"}),
              startGroup({{40043, 1000.0, "RS232", 0}, {40043, 1000.0, "RS232", 0}}));
    const FakeNivora::Command* diff = groupCommand("Set_MaximumTimeDiff");
    ASSERT_NE(nullptr, diff);
    // The kind is checked besides the value, because a -1 sent as an integer would be a different
    // parameter for the driver.
    EXPECT_EQ(FakeNivora::Value::Double, diff->params.at("IP_MaximumTimeDiff").kind);
    EXPECT_DOUBLE_EQ(-1.0, diff->doubleOf("IP_MaximumTimeDiff"));
    EXPECT_EQ(15, diff->intOf("IP_MaximumFrameDiff"));
}

TEST_F(GroupSyncTest, MembersOnOneCardUseDriverSync)
{
    // One rate is twice the other, yet the latest-value way is not used: a common card decides
    // before the rates are compared.
    EXPECT_EQ((std::vector<std::string>{"Sync_Stop", "Set_DriverSync", "Sync_Start"}),
              startGroup({{49, 1000.0, "QJ8662", 3}, {49, 2000.0, "QJ8662", 3}}));
    const FakeNivora::Command* sync = groupCommand("Set_DriverSync");
    ASSERT_NE(nullptr, sync);
    EXPECT_EQ(2, sync->intOf("IP_SyncMasterChannel"));
}

TEST_F(GroupSyncTest, ARangefinderOnTheCardPreventsDriverSync)
{
    // Interface, card and rate are the same for both members, so the type 21 alone turns driver
    // synchronisation down, and the equal rates then lead to the manual way.
    const std::vector<std::string> names = startGroup({{49, 1000.0, "QJ8662", 3}, {21, 1000.0, "QJ8662", 3}});
    EXPECT_EQ(names.end(), std::find(names.begin(), names.end(), "Set_DriverSync"));
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), "Set_ManualSync"));
}

}  // namespace

namespace {

// One length channel; without the measuring range the driver gives the raw
// range as the scaled one (raw counts under "mm").
void describeDistance(double scaledMax)
{
    // A new call replaces the earlier answer, so calling this during a run plays a sensor whose
    // range has become known. With 65520 the scaled range equals the raw one and the channel is
    // raw; with 10 it spans 0 to 10 mm.
    FakeNivora::onCommand("Get_TransmittedDataInfo", [scaledMax](FakeNivora::Instance& in) {
        in.setInt("IA_ValuesPerFrame", 1);
        in.setInt("IA_MaxValuesPerFrame", 1);
        in.setDouble("IA_Datarate", 1000.0);
        in.setInt("IA_Index1", 1);
        in.setText("IA_Scaled_Name1", "Distance1");
        in.setText("IA_Scaled_Unit1", "mm");
        in.setDouble("IA_Raw_RangeMin1", 0.0);
        in.setDouble("IA_Raw_RangeMax1", 65520.0);
        in.setDouble("IA_Scaled_RangeMax1", scaledMax);
        in.setDouble("IA_Scaled_Datarate1", 1000.0);
        in.setInt("IA_MajorSignal1", 1);
        return 0;
    });
}

}  // namespace

// The range learned during a run (a page's Get_Info): the run ends and a new
// one starts under the new description, so the raw counts and the scaled
// millimetres never share a channel; the status says so. Commands and
// output-change reports that leave the description as it is restart
// nothing.
TEST_F(SensorDAQHandlerTest, ARangeLearnedDuringARunStartsANewRun)
{
    // Equal ranges, so the run begins with raw counts and no unit.
    describeDistance(65520.0);
    SensorDAQHandler* handler = connectSensor(49);
    StatusBar* status = StatusBar::instance();
    QSignalSpy started(handler, &SignalOutputStream::daqStarted);
    ASSERT_EQ(0, handler->startService());
    ASSERT_EQ(0, handler->startDAQ(0));
    EXPECT_EQ(QString(), handler->channelInfos().channelUnitText(0));
    fake().pushValues({32760.0}, 0.0);
    ASSERT_TRUE(waitUntil([&] { return m_sink.samples().size() == 1; }));

    // Changes the fake's answer alone. The run goes on as it was until the Get_Info below makes
    // the program ask for the description again.
    describeDistance(10.0);
    NivoraQt::SensorInstance* sensor = m_managed->sensorInstance();
    QVariantMap answers;
    sensor->sendCommandGetParameters(QStringLiteral("Get_Info"), QVariantMap(), &answers, nullptr,
                                     NivoraQt::AnswerOnSuccess);
    // Both conditions are needed: the signal tells that a second run began, the state that it has
    // got through its start sequence.
    ASSERT_TRUE(waitUntil([&] { return started.count() == 2 && handler->state() == SensorService::Running; }));
    EXPECT_EQ(QStringLiteral("mm"), handler->channelInfos().channelUnitText(0));
    EXPECT_EQ(QStringLiteral("mm"), m_sink.channelInfos().channelUnitText(0)) << "the sinks got it before values";
    EXPECT_EQ(0, handler->unscaledChannelCount());
    EXPECT_TRUE(status->statusText().startsWith(QStringLiteral("Data description changed:: ")))
        << status->statusText().toStdString();
    // Belongs to the new run, so it is a distance in mm; it must arrive as it is, behind the one
    // raw sample of the first run.
    fake().pushValues({5.0}, 0.0);
    ASSERT_TRUE(waitUntil([&] { return m_sink.samples().size() == 2; }));
    EXPECT_EQ(5.0, m_sink.samples().back().values.at(0));

    sensor->sendCommandGetParameters(QStringLiteral("Get_Info"), QVariantMap(), &answers, nullptr,
                                     NivoraQt::AnswerOnSuccess);
    // A warning the driver gives in place of data. The handler has to ask for the description
    // again, but finds it as before, so the same run must deliver the value pushed next.
    fake().failNextDataAvail(-26, "-26 (ERR_WARNING): ZKSensor::OutputChanged, Datarate has changed from 1000.0 to "
                                  "500.0. Clearing complete data ringbuffer (0 bytes, 0 values)");
    fake().pushValues({5.5}, 0.0);
    ASSERT_TRUE(waitUntil([&] { return m_sink.samples().size() == 3; }));
    // Time for a restart that comes late to show in the count below.
    QTest::qWait(100);
    EXPECT_EQ(2, started.count()) << "the same description restarts nothing";
    EXPECT_EQ(SensorService::Running, handler->state());
    handler->stopDAQ();
}

namespace {

// The length channel and the sensor's state word (two one-bit fields),
// which the run splits into outputs of its own.
void describeDistanceAndState(double scaledMax)
{
    FakeNivora::onCommand("Get_SensorStateDescription", [](FakeNivora::Instance& in) {
        in.setText("SA_StateSignalName", "State");
        // One line per field: its mask, its name, and the texts for 0 and 1.
        in.setText("SA_SensorStateDescription", "0x00000001: Bit A:off|on\r\n0x00000002: Bit B:off|on\r\n");
        return 0;
    });
    FakeNivora::onCommand("Get_TransmittedDataInfo", [scaledMax](FakeNivora::Instance& in) {
        // The driver speaks of two values per frame, the distance and the state word; the channels
        // for the two bits are made by the program.
        in.setInt("IA_ValuesPerFrame", 2);
        in.setInt("IA_MaxValuesPerFrame", 2);
        in.setDouble("IA_Datarate", 1000.0);
        in.setText("IA_Scaled_Name1", "Distance1");
        in.setText("IA_Scaled_Unit1", "mm");
        in.setDouble("IA_Raw_RangeMin1", 0.0);
        in.setDouble("IA_Raw_RangeMax1", 65520.0);
        in.setDouble("IA_Scaled_RangeMax1", scaledMax);
        in.setDouble("IA_Scaled_Datarate1", 1000.0);
        in.setInt("IA_MajorSignal1", 1);
        in.setText("IA_Scaled_Name2", "State");
        in.setDouble("IA_Scaled_Datarate2", 1000.0);
        return 0;
    });
}

}  // namespace

// The same for a run whose state word is split into its fields: the run is
// told the driver's own description, so a learned range restarts it and a
// query that describes the state word unsplit as before restarts nothing.
TEST_F(SensorDAQHandlerTest, ARangeLearnedDuringARunWithAStateWordStartsANewRun)
{
    describeDistanceAndState(65520.0);
    SensorDAQHandler* handler = connectSensor(49);
    QSignalSpy started(handler, &SignalOutputStream::daqStarted);
    ASSERT_EQ(0, handler->startService());
    ASSERT_EQ(0, handler->startDAQ(0));
    // Without this the state word would stay one channel and the rest of the test would prove
    // nothing about splitting.
    ASSERT_TRUE(m_managed->sensorInstance()->stateDescription().expandValues);
    EXPECT_EQ(4, handler->channelInfos().valueChannelCount()) << "distance, state and its two fields";
    EXPECT_EQ(QString(), handler->channelInfos().channelUnitText(0));
    fake().pushValues({32760.0, 1.0}, 0.0);
    ASSERT_TRUE(waitUntil([&] { return m_sink.samples().size() == 1; }));

    NivoraQt::SensorInstance* sensor = m_managed->sensorInstance();
    QVariantMap answers;
    // The driver answers with two values while the run shows four channels. If these were compared
    // with each other, an unchanged description would look new and restart the run.
    sensor->sendCommandGetParameters(QStringLiteral("Get_Info"), QVariantMap(), &answers, nullptr,
                                     NivoraQt::AnswerOnSuccess);
    fake().pushValues({32761.0, 2.0}, 0.0);
    ASSERT_TRUE(waitUntil([&] { return m_sink.samples().size() == 2; }));
    // Gives an unwanted restart time to happen before the starts are counted.
    QTest::qWait(100);
    EXPECT_EQ(1, started.count()) << "an unchanged description restarts nothing";

    // Now the range does change, from raw counts to 0 to 10 mm, while the state word stays the
    // same.
    describeDistanceAndState(10.0);
    sensor->sendCommandGetParameters(QStringLiteral("Get_Info"), QVariantMap(), &answers, nullptr,
                                     NivoraQt::AnswerOnSuccess);
    ASSERT_TRUE(waitUntil([&] { return started.count() == 2 && handler->state() == SensorService::Running; }));
    EXPECT_EQ(QStringLiteral("mm"), handler->channelInfos().channelUnitText(0));
    EXPECT_EQ(4, handler->channelInfos().valueChannelCount());
    fake().pushValues({5.0, 3.0}, 0.0);
    ASSERT_TRUE(waitUntil([&] { return m_sink.samples().size() == 3; }));
    EXPECT_EQ(5.0, m_sink.samples().back().values.at(0));
    // The channels are distance, state, bit A and bit B, so index 3 is bit B; 3 is binary 11 and
    // has both bits set.
    EXPECT_EQ(1.0, m_sink.samples().back().values.at(3)) << "bit B of state 3";
    handler->stopDAQ();
}

// A controller that learns its frame layout from its first packet (the
// HMQ8662 over Ethernet) describes no values when the run starts before that
// packet came. The run restarts under the layout once values come, whether
// the data call or another call was told of the change.
TEST_F(SensorDAQHandlerTest, ARunStartedBeforeTheFirstPacketTakesTheLayoutItBrings)
{
    const std::string changed = "-26 (ERR_WARNING): ZKSensor::OutputChanged, OutputData has changed. Clearing "
                                "complete data ringbuffer (0 bytes, 0 values)";
    // In the first round the data call fails with the warning, in the second it succeeds and the
    // new layout has to be noticed without it.
    for (const bool toldToTheDataCall : {true, false}) {
        SCOPED_TRACE(toldToTheDataCall ? "told to the data call" : "told to another call");
        // An empty list: zero values per frame, so the start succeeds with no channels.
        describeSignals({});
        SensorDAQHandler* handler = connectSensor(32);
        QSignalSpy started(handler, &SignalOutputStream::daqStarted);
        ASSERT_EQ(0, handler->startService());
        ASSERT_EQ(0, handler->startDAQ(0));
        EXPECT_EQ(0, handler->channelInfos().valueChannelCount());

        // The layout has to be in place before the values are pushed, since their arrival is what
        // makes the handler ask for it.
        describeDistance(10.0);
        if (toldToTheDataCall)
            fake().failNextDataAvail(-26, changed);
        fake().pushValues({1.0}, 0.0);
        ASSERT_TRUE(waitUntil([&] { return started.count() == 2 && handler->state() == SensorService::Running; }));
        EXPECT_EQ(1, handler->channelInfos().valueChannelCount());
        EXPECT_EQ(QStringLiteral("mm"), m_sink.channelInfos().channelUnitText(0));
        // Counted relative to this point, because the sink keeps the samples of the first round
        // and the value 1.0 may or may not have been delivered across the restart.
        const size_t before = m_sink.samples().size();
        fake().pushValues({2.0}, 0.0);
        ASSERT_TRUE(waitUntil([&] { return m_sink.samples().size() > before; }));
        EXPECT_EQ(2.0, m_sink.samples().back().values.at(0));
        handler->stopDAQ();
        m_managed.reset();
    }
}
