// SensorInstance over libNivora.so with the simulated generic sensor (type
// 49) on a pseudo-terminal: open, command, errors, texts and the driver log.
#include "GenericSensorSim.h"

#include "NivoraQt/SensorInfo.h"
#include "NivoraQt/SpecialSensorInstance.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace NivoraQt;
using NivoraSim::GenericSensorSim;

namespace {

// Runs SensorInstance against the real driver library, with a simulated device on a
// pseudo-terminal where a connection is needed. The tests follow a sensor from opening through a
// command to closing, and check how errors, texts and log lines pass between Qt and the driver. A
// device is started before its port path is used and is declared before the sensor, so it is
// destroyed after it. Unlike the tests with a fake, these judge by answers, signals and the
// written log file.
constexpr int kGeneric = 49;

struct Report {
    QString command;
    int code;
    QString text;
};

// Every errorMessage of an instance, in order.
class Reports {
public:
    explicit Reports(SensorInstance& instance)
    {
        // The lambda stores into this recorder, so m_context is passed as the receiver: Qt drops
        // the connection when that object is destroyed, and a sensor that lives longer cannot call
        // into a dead recorder.
        QObject::connect(&instance, &SensorInstance::errorMessage, &m_context,
                         [this](const QString& command, ErrorCode code, const QString& text) {
                             m_list.push_back({command, code, text});
                         });
    }
    const std::vector<Report>& list() const { return m_list; }

private:
    QObject m_context;
    std::vector<Report> m_list;
};

QVariantMap serialParameters(const GenericSensorSim& device)
{
    // The port is the path of the simulator's pseudo-terminal, so the device must have been
    // started before this is called.
    return {{"IP_Interface", "RS232"}, {"IP_Port", QString::fromStdString(device.PortPath())}, {"IP_Baudrate", 115200}};
}

TEST(GenericSensorOverTheDriver, OpensCommandsAndCloses)
{
    GenericSensorSim device;
    ASSERT_TRUE(device.Start());
    std::unique_ptr<SensorInstance> sensor(createSensorInstanceForType(kGeneric, 0));
    ASSERT_TRUE(sensor->hasHandle());
    // Connected before opening, so that errors during the opening are collected too.
    Reports reports(*sensor);
    QString text;
    ASSERT_EQ(0, sensor->openSensor(serialParameters(device), &text)) << text.toStdString();
    EXPECT_TRUE(sensor->isOpen());
    EXPECT_EQ(QVariant(QStringLiteral("RS232")), sensor->openParameters().value("IP_Interface"))
        << "the driver's settings are kept";
    EXPECT_FALSE(sensor->hasVideoSignals());

    QByteArray answer;
    // The answer is handed over as a pointer inside the QVariant and written straight into the
    // local QByteArray, which must therefore outlive the call. It holds the raw bytes with the end
    // characters: PING\r\n comes back as OK PING\r\n.
    ASSERT_EQ(0, sensor->sendCommandWithParameters(
                     "Cmd_Generic",
                     // Ends on the end characters: the long time-out only leaves room for a busy simulator.
                     {{"SP_CmdStr", "PING\r\n"},
                      {"CP_SensorAnswerMode", 1},
                      {"CP_SensorAnswerEndChar", "\r\n"},
                      {"CP_SensorAnswerTimeout", 10000.0}},
                     {{"SA_CompleteAnswer", QVariant::fromValue(&answer)}}, &text))
        << text.toStdString();
    EXPECT_EQ(QByteArray("OK PING\r\n"), answer);

    EXPECT_EQ(0, sensor->close(&text)) << text.toStdString();
    EXPECT_FALSE(sensor->isOpen());
    // Any report fails the test. ADD_FAILURE does not stop the loop, so all of them are printed
    // with command and text.
    for (const Report& report : reports.list())
        ADD_FAILURE() << report.command.toStdString() << ": " << report.text.toStdString();
}

TEST(GenericSensorOverTheDriver, ErrorsBecomeTextsAndSignals)
{
    GenericSensorSim device;
    ASSERT_TRUE(device.Start());
    SensorInstance sensor(kGeneric, 0);
    QString text;
    ASSERT_EQ(0, sensor.openSensor(serialParameters(device), &text)) << text.toStdString();
    // Connected after the opening, so the list holds only what the refused command causes.
    Reports reports(sensor);
    // The generic sensor has no command table: the driver's command builder
    // refuses every name of type 49 as a function it does not support (-1),
    // where a family table would answer -14.
    const ErrorCode code = sensor.sensorCommand("No_Such_Command", &text);
    EXPECT_EQ(-1, code) << text.toStdString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("-1 (ERR_FUNCTION_NOT_SUPPORTED): "))) << text.toStdString();
    ASSERT_EQ(1u, reports.list().size());
    EXPECT_EQ(QStringLiteral("No_Such_Command"), reports.list()[0].command);
    EXPECT_EQ(code, reports.list()[0].code);
    // The text starts with the same number as the code, here "-1 (ERR_", and the signal carries
    // exactly the text the caller receives.
    EXPECT_TRUE(reports.list()[0].text.startsWith(QStringLiteral("%1 (ERR_").arg(code))) << text.toStdString();
    EXPECT_EQ(reports.list()[0].text, text);

    // Type 0 has no instance in the driver, so the command is answered with -24 and a complete
    // text instead of being sent to a sensor.
    SensorInstance none(0, 0);
    EXPECT_EQ(-24, none.sensorCommand("Get_Info", &text));
    EXPECT_EQ(QStringLiteral("-24 (ERR_INSTANCE_NOT_EXIST): The instance specified by instanceHandle does not exist"),
              text);
}

TEST(GenericSensorOverTheDriver, TextsComeBackUnchanged)
{
    SensorInstance sensor(kGeneric, 0);
    // The euro sign lies outside Latin-1 while the other characters lie within it, so a conversion
    // through Latin-1 on either way would lose just that one.
    const QString sent = QStringLiteral("àµ° \u20AC");
    // Parameters can be set and read back on an instance that was never opened, so no simulator is
    // needed here.
    ASSERT_EQ(0, sensor.setParameterString("SP_Text", sent));
    QString back;
    QString text;
    ASSERT_EQ(0, sensor.getParameterString("SP_Text", &back, &text)) << text.toStdString();
    EXPECT_EQ(sent, back);
}

TEST(GenericSensorOverTheDriver, TheDriverLogHoldsTheProgramsNameAndMirroredLines)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("driver.log");
    // Must be set before enableLogging, which writes this text as the log's opening line.
    setLogSourceText(QStringLiteral("Sorvex  (Rev. 4.5.6)"));
    {
        // The sensor lives in an inner block, so it is destroyed before the log file is read.
        SensorInstance sensor(kGeneric, 0);
        QString text;
        ASSERT_EQ(0, sensor.enableLogging(path, 0, &text)) << text.toStdString();
        sensor.logToDriver(32, QStringLiteral("Sorvex"), QStringLiteral("50%s done"));
        EXPECT_EQ(0, sensor.disableLogging(&text)) << text.toStdString();
        // Sent after logging was switched off, to show that the line no longer reaches the file.
        sensor.logToDriver(32, QStringLiteral("Sorvex"), QStringLiteral("after the end"));
    }
    // The text is shared by the whole process and would otherwise appear in the logs of later
    // tests.
    setLogSourceText(QString());
    QFile file(path);
    // Opened without QIODevice::Text, which would drop the carriage returns that the checks for
    // \r\n need.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(log.contains("NivoraQt::SensorInstance::enableLogging, Sorvex  (Rev. 4.5.6)\r\n")) << log.toStdString();
    // The %s is still there, so the mirrored text was not used as a format on its way through the
    // driver.
    EXPECT_TRUE(log.contains("Sorvex, 50%s done\r\n")) << log.toStdString();
    EXPECT_FALSE(log.contains("after the end"));
}

}  // namespace
