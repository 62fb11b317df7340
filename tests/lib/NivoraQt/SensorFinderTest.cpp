// The sensor finder over the fake driver's search commands: queues of
// searches, progress, results, duplicates, stop and failures.
#include "NivoraQtTestSupport.h"

#include "NivoraQt/SensorFinder.h"
#include "NivoraQt/ShellRules.h"

#include <QThread>

#include <atomic>
#include <map>
#include <memory>

using namespace NivoraQt;

namespace {

// Everything the finder emits, in order, as short texts.
class FinderLog {
public:
    explicit FinderLog(SensorFinder& finder)
    {
        QObject::connect(&finder, &SensorFinder::progressChanged, &m_context,
                         [this](int p) { add("progress " + QString::number(p)); });
        QObject::connect(&finder, &SensorFinder::searchStarted, &m_context, [this] { add("started"); });
        QObject::connect(&finder, &SensorFinder::searchFinished, &m_context, [this] { add("finished"); });
        QObject::connect(&finder, &SensorFinder::showNothingFoundMsg, &m_context, [this] { add("nothing found"); });
        QObject::connect(&finder, &SensorFinder::statusChanged, &m_context,
                         [this](SensorFinder::Status s) { add("status " + QString::number(int(s))); });
        QObject::connect(&finder, &SensorFinder::sensorFound, &m_context, [this](const SensorInfo& info) {
            found.append(info);
            add("found " + info.value("IP_RemoteAddr").toString());
        });
        QObject::connect(&finder, &SensorFinder::updateSensorFinderStatus, &m_context,
                         [this](const QString& text) { add("text " + text); });
    }
    QStringList entries;
    QList<SensorInfo> found;
    bool has(const QString& entry) const { return entries.contains(entry); }

private:
    void add(const QString& entry) { entries << entry; }
    QObject m_context;
};

// A driver search: per searched driver type, the results it finds; every
// search finishes at the second progress poll.
class SearchScript {
public:
    SearchScript()
    {
        FakeNivora::onCommand("Start_FindSensor", [this](FakeNivora::Instance& in) {
            started.push_back(in.value("IP_SensorType").i);
            if (failStart)
                return in.fail(-2, "-2 (ERR_CANNOT_OPEN): SensorFinder::Start, no interfaces");
            polls[in.handle()] = 0;
            return 0;
        });
        FakeNivora::onCommand("Get_FindSensorProgress", [this](FakeNivora::Instance& in) {
            const int n = ++polls[in.handle()];
            const bool done = n >= 2 && !neverEnd;
            in.setDouble("IA_Progress", done ? 100.0 : 50.0);
            in.setInt("IA_Found", done ? int(results[in.type()].size()) : 0);
            return 0;
        });
        FakeNivora::onCommand("Get_FoundSensor", [this](FakeNivora::Instance& in) {
            const auto& list = results[in.type()];
            const int index = in.value("IP_Index").i;
            if (index < 0 || index >= int(list.size()))
                return in.fail(-18, "-18 (X): bad index");
            for (const auto& entry : list[size_t(index)])
                in.setText(entry.first, entry.second);
            in.setText("SA_CompleteAnswer", "raw");
            return 0;
        });
        FakeNivora::onCommand("Abort_FindSensor", [this](FakeNivora::Instance&) {
            ++aborts;
            return 0;
        });
    }
    std::map<int, std::vector<std::map<std::string, std::string>>> results;
    std::vector<int> started;
    std::map<int, int> polls;
    bool failStart = false;
    bool neverEnd = false;
    int aborts = 0;
};

std::map<std::string, std::string> tcpSensor(const std::string& type, const std::string& address,
                                             const std::string& serial = "1")
{
    return {
        {"IP_SensorType", type}, {"IP_Interface", "TCP/IP"}, {"IP_RemoteAddr", address}, {"SA_SerialNumber", serial}};
}

FakeNivora::Command firstStart()
{
    for (const FakeNivora::Command& command : FakeNivora::commands()) {
        if (command.name == "Start_FindSensor")
            return command;
    }
    return FakeNivora::Command();
}

class SensorFinderTest : public FakeDriverTest {};

TEST_F(SensorFinderTest, TypeZeroStartsAndFinishesAtOnce)
{
    SearchScript script;
    SensorFinder finder;
    FinderLog log(finder);
    finder.startSearch(0);
    EXPECT_EQ((QStringList{"text Sensor scan started...", "started", "finished"}), log.entries);
    EXPECT_TRUE(FakeNivora::commands().empty());
}

TEST_F(SensorFinderTest, ACompanionQueueRunsItsSearchesOneAfterTheOther)
{
    SearchScript script;
    script.results[43] = {
        {{"IP_SensorType", "43"}, {"IP_Interface", "RS232"}, {"IP_Port", "ttyS1"}, {"SA_Sensor", "GJP5964"}}};
    SensorFinder finder;
    FinderLog log(finder);
    finder.startSearch(20043);
    ASSERT_TRUE(waitUntil([&] { return log.has("finished"); }, 10000)) << log.entries.join("\n").toStdString();
    // 120043 ... 320043 share the bus search of 20043; 10034 ... 310034 share one of 34.
    EXPECT_EQ((std::vector<int>{43, 34}), script.started);
    const int half = log.entries.indexOf("progress 50");
    ASSERT_GE(half, 0);
    EXPECT_LT(half, log.entries.indexOf("text Searching for device:  QJ4618/coilPROBE_GJP5xxx ..."));
    EXPECT_TRUE(log.has("progress 100"));
    ASSERT_EQ(1, log.found.size());
    EXPECT_EQ(120043, log.found[0].sensorType());
    EXPECT_EQ(finder.status(), SensorFinder::Ready);
}

TEST_F(SensorFinderTest, OneReportPerNetworkAddressTheLastFirst)
{
    SearchScript script;
    auto sensor = tcpSensor("42", "10.0.0.4");
    sensor["SA_CurrentIPAddresses"] = "10.0.0.5/24  10.0.0.6/24";
    script.results[42] = {sensor};
    SensorFinder finder;
    FinderLog log(finder);
    finder.startSearch(42);
    ASSERT_TRUE(waitUntil([&] { return log.has("finished"); }, 10000));
    ASSERT_EQ(2, log.found.size());
    EXPECT_EQ(QVariant(QStringLiteral("10.0.0.6")), log.found[0].value("IP_RemoteAddr"));
    EXPECT_EQ(QVariant(QStringLiteral("10.0.0.6")), log.found[0].value("SA_IPAddress"));
    EXPECT_EQ(QVariant(QStringLiteral("10.0.0.5")), log.found[1].value("IP_RemoteAddr"));
    EXPECT_FALSE(log.found[0].value("SA_CompleteAnswer").isValid());
}

TEST_F(SensorFinderTest, KnownDuplicateAndAdapterResultsAreDropped)
{
    SearchScript script;
    auto unknown = tcpSensor("0", "10.0.0.9", "9");
    unknown["IP_SensorTypeName"] = "Unknown device";
    script.results[42] = {tcpSensor("42", "10.0.0.1"),      tcpSensor("42", "10.0.0.1"), tcpSensor("42", "10.0.0.2"),
                          tcpSensor("42", "10.0.0.3", "2"), tcpSensor("52", "10.0.0.7"), unknown};
    SensorFinder finder;
    FinderLog log(finder);
    QVariantMap known;
    for (const auto& entry : tcpSensor("42", "10.0.0.2"))
        known.insert(QString::fromStdString(entry.first), QString::fromStdString(entry.second));
    finder.setKnownSensors({SensorInfo(known, 0)});
    // A similar search with no type list takes every type, adapters included.
    finder.setSimilarSensorTypes({});
    finder.startSearch(42, QString(), true);
    ASSERT_TRUE(waitUntil([&] { return log.has("finished"); }, 10000));
    QStringList addresses;
    for (const SensorInfo& info : log.found)
        addresses << info.value("IP_RemoteAddr").toString();
    EXPECT_EQ((QStringList{"10.0.0.1", "10.0.0.3", "10.0.0.9"}), addresses)
        << "duplicate, known sensor and adapter over TCP/IP dropped";
    EXPECT_EQ(42, log.found[2].sensorType()) << "an unknown sensor takes the searched type";
    EXPECT_EQ(QVariant(42), log.found[2].value("IP_SensorType"));
}

TEST_F(SensorFinderTest, ASimilarSearchAcceptsTheChosenTypes)
{
    SearchScript script;
    script.results[32] = {tcpSensor("12", "10.0.0.1"), tcpSensor("13", "10.0.0.2")};
    SensorFinder finder;
    FinderLog log(finder);
    finder.setSimilarSensorTypes({13});
    finder.startSearch(32, QString(), true);
    ASSERT_TRUE(waitUntil([&] { return log.has("finished"); }, 10000));
    ASSERT_EQ(1, log.found.size());
    EXPECT_EQ(13, log.found[0].sensorType());
    const FakeNivora::Command start = firstStart();
    EXPECT_EQ("Start_FindSensor", start.name);
    EXPECT_EQ(1, start.intOf("IP_FindSimilarSensors"));
    EXPECT_EQ(1, start.intOf("IP_QuickScanRS485"));
    EXPECT_EQ(0, start.intOf("IP_ScanHWRS232"));
}

TEST_F(SensorFinderTest, StoppingASearchThatFoundNothing)
{
    SearchScript script;
    script.neverEnd = true;
    SensorFinder finder;
    FinderLog log(finder);
    finder.startSearch(42);
    ASSERT_EQ(SensorFinder::Searching, finder.status());
    log.entries.clear();
    finder.stopSearch();
    EXPECT_EQ(
        (QStringList{"status 0", "status 0", "nothing found", "text Scan finished, devices found: 0", "finished"}),
        log.entries);
    EXPECT_EQ(1, script.aborts);
    finder.stopSearch();
    EXPECT_EQ(1, script.aborts) << "a finder that is not searching aborts nothing";
}

TEST_F(SensorFinderTest, ATypeWithoutDriverInstanceIsSkipped)
{
    SearchScript script;
    FakeNivora::refuseType(41);
    script.results[42] = {tcpSensor("42", "10.0.0.1")};
    SensorFinder finder;
    FinderLog log(finder);
    finder.startSearch(QList<SensorType>{41, 0, 42}, {}, {}, {}, {true, true, true});
    ASSERT_TRUE(waitUntil([&] { return log.has("finished"); }, 10000));
    EXPECT_TRUE(log.has("text Skipping device scan for:  lumiTRAK PRX4186 ..."));
    EXPECT_EQ((std::vector<int>{42}), script.started);
    EXPECT_EQ(1, log.found.size());
}

TEST_F(SensorFinderTest, AFailedStartSaysWhyAndFinishes)
{
    SearchScript script;
    script.failStart = true;
    SensorFinder finder;
    FinderLog log(finder);
    finder.startSearch(42);
    EXPECT_EQ(SensorFinder::Error, finder.status());
    ASSERT_GE(log.entries.size(), 2);
    EXPECT_EQ(QStringLiteral("finished"), log.entries.last());
    EXPECT_TRUE(
        log.entries[log.entries.size() - 2].contains("-2 (ERR_CANNOT_OPEN): SensorFinder::Start, no interfaces"))
        << log.entries.join("\n").toStdString();
}

TEST_F(SensorFinderTest, AFinderInItsOwnThreadTakesSettingsAndReportsQueued)
{
    SearchScript script;
    script.results[42] = {tcpSensor("42", "10.0.0.1")};
    QThread thread;
    auto* finder = new SensorFinder;
    finder->moveToThread(&thread);
    thread.start();
    FinderLog log(*finder);
    // Set from this thread while the finder lives in the other one.
    finder->setQuickScanRS485(false);
    finder->setInterfaceScanEnabled(SensorFinder::kScanRS232 | SensorFinder::kScanQJ8662, true);
    finder->setForceScanUsedChannel(true);
    QMetaObject::invokeMethod(finder, "startSearch", Qt::QueuedConnection, Q_ARG(SensorType, 42),
                              Q_ARG(QString, QString("9600 115200")), Q_ARG(bool, false));
    ASSERT_TRUE(waitUntil([&] { return log.has("finished"); }, 10000)) << log.entries.join("\n").toStdString();
    ASSERT_EQ(1, log.found.size());
    EXPECT_EQ(QVariant(QStringLiteral("10.0.0.1")), log.found[0].value("IP_RemoteAddr"));
    const FakeNivora::Command start = firstStart();
    EXPECT_EQ(0, start.intOf("IP_QuickScanRS485"));
    EXPECT_EQ(1, start.intOf("IP_ScanHWRS232"));
    EXPECT_EQ(1, start.intOf("IP_ScanHWQJ8662"));
    EXPECT_EQ(0, start.intOf("IP_ScanHWQJ8669"));
    EXPECT_EQ(1, start.intOf("IP_ForceScanUsedChannel"));
    EXPECT_EQ("9600 115200", start.textOf("IP_Baudrates"));
    QMetaObject::invokeMethod(finder, &QObject::deleteLater, Qt::QueuedConnection);
    thread.quit();
    thread.wait();
}

TEST_F(SensorFinderTest, TheLoggerMirrorsIntoTheSearchInstanceUntilTheFinderGoes)
{
    SearchScript script;
    script.neverEnd = true;
    SensorInstance* mirrored = nullptr;
    registerProgramLogger({[&](SensorInstance* instance) { mirrored = instance; },
                           [&](SensorInstance* instance) {
                               if (mirrored == instance)
                                   mirrored = nullptr;
                           }});
    {
        SensorFinder finder;
        finder.startSearch(42);
        EXPECT_EQ(&finder.sensorInstance(), mirrored);
    }
    EXPECT_EQ(nullptr, mirrored);
    EXPECT_EQ(1, script.aborts) << "a finder that goes while searching stops the search";
    registerProgramLogger({});
}

TEST_F(SensorFinderTest, BusSensorTypes)
{
    for (SensorType type : {43, 70043, 20043, 120043, 220043, 320043, 40, 50, 30043, 40043, 10043, 50043, 60043})
        EXPECT_TRUE(SensorFinder::isBusSensorType(type)) << type;
    for (SensorType type : {0, 42, 90043, 34})
        EXPECT_FALSE(SensorFinder::isBusSensorType(type)) << type;
}

}  // namespace
