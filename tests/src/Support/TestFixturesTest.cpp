// The fixtures later page tests build on: the configuration-description
// model answers and stores like a sensor and refuses what a sensor refuses;
// the QJ4618 web server serves what a test wrote and logs the requests.
#include "Support/ConfigDescriptionModel.h"
#include "Support/QJ4618HttpServer.h"

#include "General/InterfaceFirmwareReset.h"

#include "../../Support/TestWait.h"
#include "FakeNivora.h"

#include "NivoraQt/SensorInstance.h"

#include <QCoreApplication>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using fixtures::ConfigDescriptionModel;

std::vector<ConfigDescriptionModel::Parameter> twoParameters()
{
    return {{2001, "MeasuringRate", "Hz", "uint16", "1", "1000", "2", "100"},
            {2002, "Emissivity", "", "float", "0.1", "1.0", "4", "0.95"}};
}

class DescriptionPage : public InterfaceFirmwareReset {
public:
    bool canReset() override { return true; }
    QString parameterDescription() override { return QStringLiteral("7\tLaserPower\tuint8\t0\t3\t\t80\t1\t1\t1\r\n"); }
};

struct ModelSensor {
    ConfigDescriptionModel model{twoParameters()};
    std::unique_ptr<NivoraQt::SensorInstance> sensor;
    ModelSensor()
    {
        FakeNivora::reset();
        model.install();
        sensor = std::make_unique<NivoraQt::SensorInstance>(43, 0);
    }
    int set(const QVariantMap& key, const QString& value)
    {
        QVariantMap parameters = key;
        parameters.insert(QStringLiteral("SP_Value"), value);
        return int(sensor->sendCommandSetParameters(QStringLiteral("Set_ConfigParameter"), parameters));
    }
    int get(const QVariantMap& key, QString* value)
    {
        return int(sensor->sendCommandWithParameters(QStringLiteral("Get_ConfigParameter"), key,
                                                     {{QStringLiteral("SA_Value"), QVariant::fromValue(value)}},
                                                     nullptr, 1));
    }
};

TEST(ConfigDescriptionModel, AnswersEightFieldLinesAndKeepsTheProgramsEntryOnceWritten)
{
    ModelSensor s;
    EXPECT_EQ(s.model.description(),
              "2001\tMeasuringRate\tHz\tuint16\t1\t1000\t2\t100\r\n2002\tEmissivity\t\tfloat\t0.1\t1.0\t4\t0.95\r\n");

    DescriptionPage page;
    const ConfigDescription first = page.updateConfigDescription(s.sensor.get(), nullptr);
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first[0].id(), "2001");
    EXPECT_EQ(first[1].name(), "Emissivity");
    EXPECT_EQ(first[1].field(7), "0.95");
    ASSERT_EQ(s.model.writtenDescriptions().size(), 1u);
    EXPECT_NE(s.model.description().find("65535\tSorvexgen\t"), std::string::npos);

    // Marked now: the next read writes nothing.
    const ConfigDescription second = page.updateConfigDescription(s.sensor.get(), nullptr);
    EXPECT_EQ(second.size(), 2);
    EXPECT_EQ(s.model.writtenDescriptions().size(), 1u);
}

TEST(ConfigDescriptionModel, RefusedDescriptionWriteKeepsTheTableAsRead)
{
    ModelSensor s;
    s.model.refuseDescriptionWrites(true);
    DescriptionPage page;
    const ConfigDescription entries = page.updateConfigDescription(s.sensor.get(), nullptr);
    EXPECT_EQ(entries.size(), 2);
    EXPECT_TRUE(s.model.writtenDescriptions().empty());
    EXPECT_EQ(s.model.description().find("Sorvexgen"), std::string::npos);
}

TEST(ConfigDescriptionModel, ParametersAreSetAndReadByIdOrName)
{
    ModelSensor s;
    const QVariantMap byId{{QStringLiteral("SP_ParameterID"), 2001}};
    const QVariantMap byName{{QStringLiteral("SP_ParameterName"), QStringLiteral("Emissivity")}};
    EXPECT_EQ(s.set(byId, QStringLiteral("250")), 0);
    EXPECT_EQ(s.set(byName, QStringLiteral("0.5")), 0);
    QString value;
    EXPECT_EQ(s.get(byName, &value), 0);
    EXPECT_EQ(value, "0.5");
    EXPECT_EQ(s.get({{QStringLiteral("SP_ParameterID"), QStringLiteral("2001")}}, &value), 0);
    EXPECT_EQ(value, "250");
    // The table follows the writes.
    EXPECT_NE(s.model.description().find("\t2\t250\r\n"), std::string::npos);
    const std::vector<std::pair<int, std::string>> expected{{2001, "250"}, {2002, "0.5"}};
    EXPECT_EQ(s.model.writes(), expected);
}

TEST(ConfigDescriptionModel, RefusesUnknownParametersAndValuesOutsideTheLimits)
{
    struct Case {
        QVariantMap key;
        QString value;
    } cases[] = {
        {{{QStringLiteral("SP_ParameterID"), 9999}}, QStringLiteral("1")},
        {{{QStringLiteral("SP_ParameterName"), QStringLiteral("measuringrate")}}, QStringLiteral("1")},
        {{}, QStringLiteral("1")},
        {{{QStringLiteral("SP_ParameterID"), 2001}}, QStringLiteral("1001")},
        {{{QStringLiteral("SP_ParameterID"), 2001}}, QStringLiteral("0")},
        {{{QStringLiteral("SP_ParameterID"), 2002}}, QStringLiteral("high")},
    };
    for (const Case& c : cases) {
        ModelSensor s;
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_EQ(s.set(c.key, c.value), ConfigDescriptionModel::refusedCode);
        EXPECT_EQ(s.model.valueOf(2001), "100");
        EXPECT_EQ(s.model.valueOf(2002), "0.95");
        EXPECT_TRUE(s.model.writes().empty());
    }
    ModelSensor s;
    QString value = QStringLiteral("untouched");
    EXPECT_EQ(s.get({{QStringLiteral("SP_ParameterID"), 9999}}, &value), ConfigDescriptionModel::refusedCode);
    EXPECT_EQ(value, "untouched");
}

QByteArray httpGet(int port, const QByteArray& path)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    if (!socket.waitForConnected(15000))
        return QByteArray();
    socket.write("GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray reply;
    while (socket.waitForReadyRead(15000))
        reply += socket.readAll();
    return reply + socket.readAll();
}

TEST(QJ4618HttpServer, ServesWrittenFilesAndLogsTheRequests)
{
    QJ4618HttpServer server;
    ASSERT_GT(server.port(), 0);
    EXPECT_EQ(server.address(), QStringLiteral("127.0.0.1:%1").arg(server.port()));
    server.write(QStringLiteral("all.js"), "var values = [1, 2];");
    const QByteArray reply = httpGet(server.port(), "/data/all.js");
    EXPECT_TRUE(reply.startsWith("HTTP/1.0 200")) << reply.toStdString();
    EXPECT_TRUE(reply.endsWith("var values = [1, 2];")) << reply.toStdString();

    server.remove(QStringLiteral("all.js"));
    EXPECT_TRUE(httpGet(server.port(), "/data/all.js").startsWith("HTTP/1.0 404"));
    // The log line is written after the answer: wait for both requests.
    QStringList requests;
    WaitUntil(
        [&]() {
            QCoreApplication::processEvents();
            requests = server.requests();
            return requests.size() >= 2;
        },
        kWaitLimitMs, 20);
    EXPECT_EQ(requests, QStringList({QStringLiteral("GET /data/all.js"), QStringLiteral("GET /data/all.js")}));
}

}  // namespace
