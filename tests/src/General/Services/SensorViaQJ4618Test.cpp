// The QJ4618 reader against python3's http.server on 127.0.0.1: the JSON
// file, the script file after a 404, the description table, time-outs and
// addresses that must not be requested.
#include "General/SensorViaQJ4618.h"
#include "General/ManagedSensorInstance.h"

#include "FakeNivora.h"
#include "Support/QJ4618HttpServer.h"

#include "NivoraQt/SensorInfo.h"
#include "NivoraQt/SensorInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// A managed QJ4618 connection to the given address over the fake driver.
struct QJ4618Connection {
    // The reader under test gets this object as a raw pointer. The tests declare the connection
    // before the reader, so the reader is destroyed first and its pointer stays valid to its end.
    std::unique_ptr<ManagedSensorInstance> managed;
    explicit QJ4618Connection(const QString& address, const QString& sensorName = QString())
    {
        QVariantMap parameters{{"IP_Interface", "TCP/IP"}, {"IP_RemoteAddr", address}};
        if (!sensorName.isEmpty())
            parameters.insert(QStringLiteral("SA_Sensor"), sensorName);
        const NivoraQt::SensorInfo info(parameters, 34);
        managed = std::make_unique<ManagedSensorInstance>(info, new NivoraQt::SensorInstance(34, 0), 0);
    }
};

// Polls because the replies arrive through this thread's event loop, which has to run while the
// test waits. The condition is evaluated once more at the end, so one that comes true in the last
// pass counts even when the time is up.
bool waitForQJ4618(const std::function<bool()>& condition, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns at once when nothing is pending, so without this pause the loop
        // would spin at full load.
        QThread::msleep(1);
    }
    return condition();
}

// Waits for the next allUpdated or status text of the reader.
struct QJ4618Answer {
    // A spy records from its construction on, so an answer has to exist before the signal it waits
    // for is emitted. Earlier emissions are lost.
    QSignalSpy updated;
    QSignalSpy status;
    explicit QJ4618Answer(SensorViaQJ4618& reader)
        : updated(&reader, &SensorViaQJ4618::allUpdated),
          status(&reader, QOverload<QString, LogMessageType, bool, int>::of(&SensorViaQJ4618::statusTextChanged))
    {
    }
    // True means that either signal came, not that the update succeeded. A 404 emits a status text
    // before the script is loaded, so tests also look at the counts or wait for updated alone.
    bool wait(int ms = 10000)
    {
        return waitForQJ4618([this]() { return !updated.isEmpty() || !status.isEmpty(); }, ms);
    }
};

// The PAR rows follow the order values, name, unit, data type, minimum, maximum, ID. PAR_0_3 has
// the number 5 in place of a name and gives no table line. 4294967295 is the largest uint32 and
// would not survive a signed 32-bit conversion; 1000000 would turn into 1e+06 in Qt's default
// number format.
const QByteArray kSingleChannelJson = R"({
  "NAME_EL": ["QJ4618"], "SN_EL": ["1234"], "OPTION_EL": ["x"], "VERSION_Firmware": ["1.2.3"],
  "ARTICLENUMBER_Firmware": ["2420001"],
  "NAME_CH1": ["EVT3561"], "SN_CH1": ["98765"], "MB_CH1": [2.5], "MB_OFFSET_CH1": [0.5], "MB_UNIT_CH1": [1],
  "PAR_0_1": [[1, 2], "Filter", 16, 4, 0, 4294967295, 12],
  "PAR_0_2": [[0.5], "Limit", 30, 8, 0.5, 1000000, 7],
  "PAR_0_3": [[1], 5, 1, 1, 0, 1, 3]
})";

TEST(SensorViaQJ4618, JsonOfASingleChannelGivesPlainKeysAndTheTable)
{
    FakeNivora::reset();
    QJ4618HttpServer server;
    ASSERT_GT(server.port(), 0);
    server.write(QStringLiteral("config_json.js"), kSingleChannelJson);
    QJ4618Connection connection(server.address(), QStringLiteral("OAL3564-10"));
    SensorViaQJ4618 reader(connection.managed.get());
    QVariantMap values;
    EXPECT_FALSE(reader.getValues(values));

    QJ4618Answer answer(reader);
    reader.updateAll();
    ASSERT_TRUE(answer.wait());
    ASSERT_EQ(answer.updated.count(), 1);
    ASSERT_TRUE(reader.getValues(values));
    EXPECT_EQ(values.value("SA_ControllerName").toString(), QStringLiteral("QJ4618"));
    EXPECT_EQ(values.value("SA_SerialNumber").toDouble(), 1234.0);
    EXPECT_EQ(values.value("SA_Option").toDouble(), 0.0);
    EXPECT_EQ(values.value("SA_ArticleNumber").toDouble(), 2420001.0);

    QVariantMap channels;
    int count = -1;
    ASSERT_TRUE(reader.getSensorValues(channels, count));
    EXPECT_EQ(count, 1);
    // The only channel is number 1, and its keys carry no number. The single channel 12 of the
    // next test keeps its number, so the count alone does not decide this.
    EXPECT_EQ(channels.value("SA_SensorName").toString(), QStringLiteral("EVT3561"));
    EXPECT_EQ(channels.value("SA_ArticleNumber").toString(), QStringLiteral("98765"));
    EXPECT_EQ(channels.value("SA_Range").toDouble(), 2.5);
    EXPECT_EQ(channels.value("SA_Offset").toDouble(), 0.5);
    EXPECT_EQ(channels.value("SA_Unit").toString(), QStringLiteral("mm"));
    EXPECT_FALSE(channels.value("IP_SensorType").toString().isEmpty()) << "OAL3564 names the catalogue type";

    QString table;
    ASSERT_TRUE(reader.getConfigDescription(table));
    const QStringList lines = table.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << qPrintable(table) << "a number as NAME moves the fields up";
    // The columns are padded to fixed widths and joined by tabs: ID to 5, name to 14, unit to 6
    // and type to 7 characters, left-aligned, then minimum and maximum to 15, right-aligned. Unit
    // 16 gives six blanks and data type 4 gives uint32.
    EXPECT_EQ(lines[0],
              QStringLiteral("12   \tFilter        \t      \tuint32 \t              0\t     4294967295\t1\t 1 2"));
    EXPECT_EQ(lines[1].split(QLatin1Char('\t')).at(2), QStringLiteral("      ")) << "unit 30 has no text";
    EXPECT_EQ(lines[1].split(QLatin1Char('\t')).at(4).trimmed(), QStringLiteral("0.5"));
    EXPECT_EQ(lines[1].split(QLatin1Char('\t')).at(5).trimmed(), QStringLiteral("1000000"));

    // After updateAll and before the reply, nothing is handed out.
    reader.updateAll();
    EXPECT_FALSE(reader.getConfigDescription(table));
    EXPECT_FALSE(reader.getSensorValues(channels, count));
    // This answer is created after updateAll, which works because the reply is delivered through
    // the event loop, and that does not run before wait.
    QJ4618Answer again(reader);
    ASSERT_TRUE(again.wait());
    EXPECT_TRUE(reader.getConfigDescription(table));
}

// Guards against taking just the last digit: CH12 would then become channel 2 and its keys would
// end in 2.
TEST(SensorViaQJ4618, ChannelNumbersAreAllTrailingDigits)
{
    FakeNivora::reset();
    QJ4618HttpServer server;
    ASSERT_GT(server.port(), 0);
    server.write(
        QStringLiteral("config_json.js"),
        R"({"NAME_CH1": ["A"], "MB_UNIT_CH1": [16], "NAME_CH12": ["B"], "SN_CH12": ["7"], "NAME_CH0": ["C"]})");
    QJ4618Connection connection(server.address());
    SensorViaQJ4618 reader(connection.managed.get());
    QJ4618Answer answer(reader);
    reader.updateAll();
    ASSERT_TRUE(answer.wait());
    QVariantMap channels;
    int count = 0;
    ASSERT_TRUE(reader.getSensorValues(channels, count));
    EXPECT_EQ(count, 2) << "channel 0 does not count in JSON";
    EXPECT_EQ(channels.value("SA_SensorName1").toString(), QStringLiteral("A"));
    EXPECT_EQ(channels.value("SA_Unit1").toString(), QStringLiteral(" "));
    EXPECT_EQ(channels.value("SA_SensorName12").toString(), QStringLiteral("B"));
    EXPECT_EQ(channels.value("SA_ArticleNumber12").toString(), QStringLiteral("7"));

    // Only channel 12: its keys keep their number.
    server.write(QStringLiteral("config_json.js"), R"({"NAME_CH12": ["B"], "MB_CH12": [3]})");
    // A fresh answer is needed: the first one already holds an entry, so its wait would return at
    // once, before the new file is read.
    QJ4618Answer second(reader);
    reader.updateAll();
    ASSERT_TRUE(second.wait());
    ASSERT_TRUE(reader.getSensorValues(channels, count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(channels.value("SA_Range12").toDouble(), 3.0);
}

// Runs the same steps with two readers in turn. The second pass shows that the memory of having
// fallen back belongs to the reader: a new one asks for the script again.
TEST(SensorViaQJ4618, MissingJsonFallsBackToTheScriptOncePerReader)
{
    FakeNivora::reset();
    QJ4618HttpServer server;
    ASSERT_GT(server.port(), 0);
    // The script puts its variables in blocks parted by blank lines. In the DES1_0_0 row the
    // blanks after the commas matter, since they show up in the table.
    const QByteArray script =
        "var NAME_EL = \"QJ4618\";\r\nvar SN_EL = \"555\";\r\nvar OPTION_EL = \"2\";\r\nvar X = 1;\r\n"
        "var VERSION_Firmware = \"002.001\";\r\n\r\n"
        "var NAME_CH1 = \"EVT3561\";\r\nvar SN_CH1 = \"11\";\r\nvar MB_CH1 = \"2.0\";\r\nvar MB_OFFSET_CH1 = \"0\";\r\n"
        "var A = 0;\r\nvar B = 0;\r\nvar MB_UNIT_CH1 = 2;\r\n\r\n"
        "var NAME_CH0 = \"Zero\";\r\n\r\n"
        "//DESX_Y_Z = [VALUE, NAME, UNIT, DATATYPE, MIN, MAX, ID];\r\n"
        "var DES1_0_0 = [[3], \"Gain\", 7, 0, 0, 255, 4];\r\n";
    server.write(QStringLiteral("all.js"), script);
    for (int reader = 0; reader < 2; ++reader) {
        SCOPED_TRACE(reader);
        QJ4618Connection connection(server.address());
        SensorViaQJ4618 qj(connection.managed.get());
        const int before = server.requests().size();
        QJ4618Answer answer(qj);
        qj.updateAll();
        // answer.wait would return on the status text of the 404, before the script has arrived;
        // hence the wait for updated alone.
        ASSERT_TRUE(waitForQJ4618([&]() { return !answer.updated.isEmpty(); }));
        EXPECT_EQ(answer.status.count(), 1) << "the 404 is reported";
        EXPECT_EQ(answer.status.at(0).at(0).toString(), QStringLiteral("$QJ4618NetworkError$"));
        EXPECT_EQ(answer.status.at(0).at(1).value<LogMessageType>(), LogError);
        EXPECT_EQ(answer.status.at(0).at(3).toInt(), 5000);
        waitForQJ4618([&]() { return server.requests().size() >= before + 2; }, 2000);
        const QStringList requests = server.requests().mid(before);
        EXPECT_EQ(requests, QStringList({"GET /data/config_json.js", "GET /data/all.js"}));

        QVariantMap values;
        ASSERT_TRUE(qj.getValues(values));
        EXPECT_EQ(values.value("SA_SerialNumber").toString(), QStringLiteral("555"));
        EXPECT_EQ(values.value("SA_Softwareversion").toString(), QStringLiteral("002.001"));
        QVariantMap channels;
        int count = 0;
        ASSERT_TRUE(qj.getSensorValues(channels, count));
        EXPECT_EQ(count, 2) << "channel 0 counts in script mode";
        EXPECT_EQ(channels.value("SA_SensorName1").toString(), QStringLiteral("EVT3561"));
        EXPECT_EQ(channels.value("SA_Unit1").toString(), QStringLiteral("µm"));
        EXPECT_EQ(channels.value("SA_SensorName0").toString(), QStringLiteral("Zero"));
        QString table;
        ASSERT_TRUE(qj.getConfigDescription(table));
        // Script fields keep their blanks: " Gain", " 255".
        const QString expected = QStringLiteral(" 4").leftJustified(5) + QLatin1Char('\t') +
                                 QStringLiteral(" Gain").leftJustified(14) + QStringLiteral("\t%     \tuint8  \t") +
                                 QStringLiteral(" 0").rightJustified(15) + QLatin1Char('\t') +
                                 QStringLiteral(" 255").rightJustified(15) + QStringLiteral("\t1\t3\r\n");
        EXPECT_EQ(table, expected);

        // A second 404 of the same reader is only reported.
        QJ4618Answer later(qj);
        const int beforeLater = server.requests().size();
        // The script file is gone, yet the request count is what tells: one more request means
        // that config_json.js was asked for and the script was not.
        server.remove(QStringLiteral("all.js"));
        qj.updateAll();
        ASSERT_TRUE(later.wait());
        // Gives an unwanted second request up to 300 ms to show up before the count is taken.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 300);
        EXPECT_EQ(server.requests().size(), beforeLater + 1);
        EXPECT_FALSE(qj.getValues(values));
        server.write(QStringLiteral("all.js"), script);
    }
}

TEST(SensorViaQJ4618, StalledInterfaceTimesOutAndBadAddressesSendNothing)
{
    FakeNivora::reset();
    // Accepts and never answers.
    QTcpServer stalled;
    // The system completes the TCP handshake for a listening socket, so the reader connects and
    // then waits for a reply nobody sends.
    ASSERT_TRUE(stalled.listen(QHostAddress::LocalHost));
    QJ4618Connection connection(QStringLiteral("127.0.0.1:%1").arg(stalled.serverPort()));
    SensorViaQJ4618 reader(connection.managed.get());
    QJ4618Answer answer(reader);
    QElapsedTimer elapsed;
    elapsed.start();
    reader.updateAll();
    ASSERT_TRUE(answer.wait(15000));
    // The lower bound shows that a time-out ended the wait and not a refused connection, which
    // would be reported within moments. The upper limit is the 15 s of the wait above.
    EXPECT_GE(elapsed.elapsed(), 4500);
    EXPECT_EQ(answer.status.count(), 1);
    EXPECT_EQ(answer.updated.count(), 0);

    for (const char* address : {"127.0.0.1/../../x?y", "host name", "", "a:b:c@evil", "127.0.0.1:99999"}) {
        SCOPED_TRACE(address);
        QJ4618Connection bad{QString::fromLatin1(address)};
        SensorViaQJ4618 badReader(bad.managed.get());
        QJ4618Answer badAnswer(badReader);
        badReader.updateAll();
        // There is no wait here: the status text has to be emitted inside updateAll itself, before
        // the event loop runs again.
        EXPECT_EQ(badAnswer.status.count(), 1) << "reported at once, nothing requested";
    }
    EXPECT_EQ(SensorViaQJ4618::checkedAddress(QStringLiteral("[fe80::1]:8080"), nullptr), QStringLiteral("fe80::1"));
    EXPECT_EQ(SensorViaQJ4618::checkedAddress(QStringLiteral("qj4618.local"), nullptr), QStringLiteral("qj4618.local"));
}

TEST(SensorViaQJ4618, RefreshBlocksOnlyOnAnOpenSensor)
{
    FakeNivora::reset();
    QJ4618Connection connection(QStringLiteral("127.0.0.1"));
    SensorViaQJ4618 reader(connection.managed.get());
    NivoraQt::SensorInstance* sensor = connection.managed->sensorInstance();
    reader.refreshBlocks();
    const auto closedNames = FakeNivora::commandNames(sensor->handle());
    EXPECT_EQ(std::count(closedNames.begin(), closedNames.end(), "Refresh_Blocks"), 0);
    ASSERT_EQ(sensor->openSensor({{"IP_Interface", "TCP/IP"}}), 0);
    reader.refreshBlocks();
    // Opening may log commands of its own, so just the last entry is compared.
    EXPECT_EQ(FakeNivora::commandNames(sensor->handle()).back(), "Refresh_Blocks");
}

}  // namespace
