// Driver errors turned into lines of text and errorMessage signals.
#include "NivoraQtTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <grp.h>
#include <unistd.h>

using NivoraQt::SensorInstance;

namespace {

class ErrorRecordingTest : public FakeDriverTest {
protected:
    // A command that fails with the given code and driver text; the answers
    // are set as the sensor would have set them.
    void failWith(int code, const std::string& text, int number = -1, const std::string& sensorText = std::string())
    {
        // Everything is captured by value, since the handler runs long after the arguments of
        // failWith are gone. A number of -1 or an empty text leaves the answer unset, so that
        // reading it fails as it does for a missing parameter.
        FakeNivora::onCommand("Get_Info", [=](FakeNivora::Instance& in) {
            if (number != -1)
                in.setInt("SA_ErrorNumber", number);
            if (!sensorText.empty())
                in.setText("SA_ErrorText", sensorText);
            // Stores the text for the later GetError and returns the code as the result of the
            // command.
            return in.fail(code, text);
        });
    }
};

// Only the codes -16 and -27 are completed with the sensor's own number and text, marked E for an
// error and W for a warning. The hint about the hardware belongs to the warning -26.
TEST_F(ErrorRecordingTest, LinesAreCompletedBySensorNumberTextAndHint)
{
    // The rows show the form of the addition: 7 is padded to 07 while 123 stays as it is, runs of
    // blanks in the sensor's text shrink to one, and a missing part is left out together with its
    // blank.
    struct Row {
        const char* name;
        int code;
        std::string driverText;
        int number;
        std::string sensorText;
        QString expected;
    } rows[] = {
        {"sensor error", -16, "-16 (ERR_SENSOR_ANSWER_ERROR): S::C, refused", 7, "  bad   value ",
         "-16 (ERR_SENSOR_ANSWER_ERROR): S::C, refused (E07 bad value)"},
        {"sensor warning", -27, "-27 (ERR_SENSOR_ANSWER_WARNING): S::C, odd", 7, "  bad   value ",
         "-27 (ERR_SENSOR_ANSWER_WARNING): S::C, odd (W07 bad value)"},
        {"warning without number", -27, "-27 (ERR_SENSOR_ANSWER_WARNING): S::C, odd", -1, "bad value",
         "-27 (ERR_SENSOR_ANSWER_WARNING): S::C, odd (bad value)"},
        {"number without text", -16, "-16 (ERR_SENSOR_ANSWER_ERROR): S::C, refused", 123, "",
         "-16 (ERR_SENSOR_ANSWER_ERROR): S::C, refused (E123)"},
        {"packet counter", -26, "-26 (ERR_WARNING): D::P, Packet counter does not match", -1, "",
         "-26 (ERR_WARNING): D::P, Packet counter does not match -> Please check hardware setup."},
        {"no hint for errors", -16, "-16 (ERR_SENSOR_ANSWER_ERROR): D::P, Packet counter does not match", -1, "",
         "-16 (ERR_SENSOR_ANSWER_ERROR): D::P, Packet counter does not match"},
        {"plain error", -8, "-8 (ERR_TIMEOUT_READING_FROM_SENSOR): R::A, no answer", 7, "x",
         "-8 (ERR_TIMEOUT_READING_FROM_SENSOR): R::A, no answer"},
    };
    for (const Row& row : rows) {
        // Without the reset, handlers and instances of the previous row would still be there. The
        // order matters: reset, handler, instance, recorder.
        FakeNivora::reset();
        failWith(row.code, row.driverText, row.number, row.sensorText);
        SensorInstance instance(49, 0);
        ErrorRecorder errors(instance);
        QString text;
        // The caller gets the driver's code, and the same completed text reaches it through the
        // argument and through the signal.
        EXPECT_EQ(row.code, instance.sensorCommand("Get_Info", &text)) << row.name;
        EXPECT_EQ(row.expected, text) << row.name;
        ASSERT_EQ(1, errors.count()) << row.name;
        EXPECT_EQ(QStringLiteral("Get_Info"), errors.reports()[0].command);
        EXPECT_EQ(row.code, errors.reports()[0].code);
        EXPECT_EQ(row.expected, errors.reports()[0].text);
    }
}

// The driver joins several pending errors with line breaks. Each line is reported on its own, and
// the sensor's detail is added to each.
TEST_F(ErrorRecordingTest, EveryErrorOfATextIsOneReport)
{
    failWith(-16, "-16 (ERR_SENSOR_ANSWER_ERROR): A::B, first\r\n-7 (ERR_HW_COMMUNICATION): C::D, second", 3, "why");
    SensorInstance instance(49, 0);
    ErrorRecorder errors(instance);
    QString text;
    instance.sensorCommand("Get_Info", &text);
    ASSERT_EQ(2, errors.count());
    EXPECT_EQ(QStringLiteral("-16 (ERR_SENSOR_ANSWER_ERROR): A::B, first (E03 why)"), errors.reports()[0].text);
    EXPECT_EQ(QStringLiteral("-7 (ERR_HW_COMMUNICATION): C::D, second (E03 why)"), errors.reports()[1].text);
    EXPECT_EQ(-16, errors.reports()[1].code) << "every line carries the code of the first error";
    // The text argument has room for one line, and the last one stays in it.
    EXPECT_EQ(errors.reports()[1].text, text);
}

// Goes through three calls in a row that build on each other: a success, a failure that is written
// but not emitted, and a failure with nothing pending.
TEST_F(ErrorRecordingTest, SuccessClearsTheTextAndAskNothing)
{
    SensorInstance instance(49, 0);
    ErrorRecorder errors(instance);
    // The error is put into the fake directly, without a failing call, so that it can be seen
    // whether recordError fetches it.
    FakeNivora::instance(instance.handle())->fail(-5, "-5 (X): still pending");
    QString text = "old";
    instance.recordError(0, &text, true);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(0, errors.count());
    // With code 0 the driver is not asked at all. The pending error therefore stays where it is
    // and is found by the next call.
    EXPECT_TRUE(FakeNivora::calls("GetError").empty());

    // Without emitting, the text is still written.
    instance.recordError(-1, &text, false);
    // This call has fetched the error, and fetching clears it in the fake. That is why the
    // following call finds nothing.
    EXPECT_EQ(QStringLiteral("-5 (X): still pending"), text);
    EXPECT_EQ(0, errors.count());

    // Nothing pending: the text keeps what it had, nothing is emitted.
    instance.recordError(-1, &text, true);
    EXPECT_EQ(QStringLiteral("-5 (X): still pending"), text);
    EXPECT_EQ(0, errors.count());
}

TEST_F(ErrorRecordingTest, TheReportCarriesTheDriversCode)
{
    SensorInstance instance(49, 0);
    ErrorRecorder errors(instance);
    FakeNivora::instance(instance.handle())->fail(-7, "-7 (ERR_HW_COMMUNICATION): P::Q, gone");
    // The -1 just says that something failed. The code in the report is the one GetError returns,
    // here -7.
    instance.recordError(-1, nullptr, true);
    ASSERT_EQ(1, errors.count());
    EXPECT_EQ(-7, errors.reports()[0].code);
}

TEST_F(ErrorRecordingTest, AMissingSensorDetailLeavesNothingForTheNextError)
{
    // The sensor error comes without number and text: their failed reads
    // must not open the text of the next failure.
    failWith(-16, "-16 (ERR_SENSOR_ANSWER_ERROR): S::C, refused");
    // Each failed read of a missing answer leaves an error of its own in the fake, and a new
    // failure is appended to what is pending. If those were not fetched away, the text of this
    // command would begin with them.
    FakeNivora::onCommand("Get_Other", [](FakeNivora::Instance& in) { return in.fail(-8, "-8 (X): other"); });
    SensorInstance instance(49, 0);
    ErrorRecorder errors(instance);
    instance.sensorCommand("Get_Info");
    instance.sensorCommand("Get_Other");
    ASSERT_EQ(2, errors.count());
    // With neither number nor text from the sensor the line stays as the driver gave it, without
    // empty brackets.
    EXPECT_EQ(QStringLiteral("-16 (ERR_SENSOR_ANSWER_ERROR): S::C, refused"), errors.reports()[0].text);
    EXPECT_EQ(QStringLiteral("-8 (X): other"), errors.reports()[1].text);
}

// The hint depends on the owner, group and permissions of the port, so real files in a temporary
// directory take the place of the devices.
TEST_F(ErrorRecordingTest, ARefusedSerialPortNamesThePortAndTheGroupThatMayOpenIt)
{
    // The driver's text for a port this user may not open, as it words it.
    const std::string refused =
        "-2 (ERR_CANNOT_OPEN): RS232Drv::OpenDevice, 5 (ERROR_ACCESS_DENIED): CreateFile failed (Permission denied)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString groupPort = dir.filePath(QStringLiteral("ttyUSB0"));
    const QString ownerPort = dir.filePath(QStringLiteral("ttyACM0"));
    // The files must exist, since owner, group and permissions are read from them. The port of the
    // row "port gone" is left out on purpose.
    for (const QString& path : {groupPort, ownerPort}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The first file may be read and written by its group, the second by its owner alone. This
    // difference selects between the two hints.
    QFile::setPermissions(groupPort, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                         QFileDevice::WriteGroup);
    QFile::setPermissions(ownerPort, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Root can hand the file to the group serial ports have on Debian.
    if (geteuid() == 0) {
        // getgrnam gives null on a system without this group; the file then keeps the group it was
        // created with. The owner uid_t(-1) tells chown to leave the owner as it is.
        if (const group* dialout = getgrnam("dialout"))
            ASSERT_EQ(0, chown(groupPort.toLocal8Bit().constData(), uid_t(-1), dialout->gr_gid));
    }
    // Read back instead of assumed, because the group depends on who runs the test and on the
    // system. The expected texts below are built from it.
    const QString group = QFileInfo(groupPort).group();
    const QString driverText = QString::fromStdString(refused);

    // Being told to join the group root would be bad advice, so a file of that group gets the
    // plain hint even though its group may open it.
    struct Row {
        const char* name;
        QString port;
        std::string driverText;
        QString expected;
    } rows[] = {
        {"group may open", groupPort, refused,
         group == QLatin1String("root")
             ? driverText + QStringLiteral(" -> This user may not open the serial port %1 (owner \"%2\", group "
                                           "\"root\").")
                                .arg(groupPort, QFileInfo(groupPort).owner())
             : driverText + QStringLiteral(" -> The serial port %1 may be opened by the members of the group \"%2\" "
                                           "only: add this user to it (sudo adduser $USER %2) and log in again.")
                                .arg(groupPort, group)},
        {"owner only", ownerPort, refused,
         driverText + QStringLiteral(" -> This user may not open the serial port %1 (owner \"%2\", group \"%3\").")
                          .arg(ownerPort, QFileInfo(ownerPort).owner(), QFileInfo(ownerPort).group())},
        // Without a hint the failure names the port it was aimed at.
        {"port gone", dir.filePath(QStringLiteral("ttyUSB9")), refused,
         driverText +
             QStringLiteral(" (port %1 at the sensor's default rate)").arg(dir.filePath(QStringLiteral("ttyUSB9")))},
        {"other failure", groupPort,
         "-2 (ERR_CANNOT_OPEN): RS232Drv::OpenDevice, 2 (ERROR_FILE_NOT_FOUND): CreateFile failed (No such file or "
         "directory)",
         QStringLiteral("-2 (ERR_CANNOT_OPEN): RS232Drv::OpenDevice, 2 (ERROR_FILE_NOT_FOUND): CreateFile failed (No "
                        "such file or directory) (port %1 at the sensor's default rate)")
             .arg(groupPort)},
    };
    for (const Row& row : rows) {
        FakeNivora::reset();
        // Copied into a local string that the handler captures by value, so the handler depends
        // neither on the row nor on the loop.
        const std::string text = row.driverText;
        FakeNivora::onOpen([text](FakeNivora::Instance& in) { return in.fail(-2, text); });
        SensorInstance instance(49, 0);
        ErrorRecorder errors(instance);
        QString reported;
        // The refused open returns the driver's code, and the hint is in the text given back as
        // well as in the one report.
        EXPECT_EQ(-2, instance.openSensor({{"IP_Interface", "RS232"}, {"IP_Port", row.port}}, &reported)) << row.name;
        EXPECT_EQ(row.expected, reported) << row.name;
        ASSERT_EQ(1, errors.count()) << row.name;
        EXPECT_EQ(row.expected, errors.reports()[0].text) << row.name;
    }
}

// What is added depends on the parameters of the call: port and rate for a serial sensor, the
// address for a network sensor.
TEST_F(ErrorRecordingTest, AFailedOpenNamesItsPortAndRateOrItsAddress)
{
    const std::string badRate = "-4 (ERR_APPLYING_PARAMS): RS232Drv::SetRS232Params, 87 (ERROR_INVALID_PARAMETER): "
                                "SetCommState failed (Invalid argument)";
    const std::string unreachable = "-7 (ERR_HW_COMMUNICATION): HWTCPIP::Open, connect failed (No route to host)";
    // The last member holds just the part added behind the driver's text, so the expected text is
    // the two put together.
    struct Row {
        const char* name;
        QVariantMap parameters;
        std::string driverText;
        const char* added;
    } rows[] = {
        {"given rate",
         {{"IP_Interface", "RS232"}, {"IP_Port", "ttyS0"}, {"IP_Baudrate", 115200}},
         badRate,
         " (port ttyS0 at 115200 Bd)"},
        {"sensor's default rate",
         {{"IP_Interface", "RS232"}, {"IP_Port", "ttyS0"}},
         badRate,
         " (port ttyS0 at the sensor's default rate)"},
        {"network", {{"IP_Interface", "TCP/IP"}, {"IP_RemoteAddr", "10.0.0.9"}}, unreachable, " (address 10.0.0.9)"},
    };
    for (const Row& row : rows) {
        FakeNivora::reset();
        const std::string text = row.driverText;
        // The fake returns -2 for all rows although the texts begin with other codes. The returned
        // code is what openSensor passes on.
        FakeNivora::onOpen([text](FakeNivora::Instance& in) { return in.fail(-2, text); });
        SensorInstance instance(49, 0);
        ErrorRecorder errors(instance);
        QString reported;
        EXPECT_EQ(-2, instance.openSensor(row.parameters, &reported)) << row.name;
        EXPECT_EQ(QString::fromStdString(text) + QString::fromUtf8(row.added), reported) << row.name;
        ASSERT_EQ(1, errors.count()) << row.name;
    }
}

}  // namespace
