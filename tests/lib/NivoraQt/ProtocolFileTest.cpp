// A recorded protocol file opened in place of a sensor (fake driver for the
// descriptions of the recorded types).
#include "NivoraQtTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

using namespace NivoraQt;

namespace {

// Opens recorded text files through SensorInstance type 99999 and checks what is rebuilt from
// them: one information map per recorded sensor plus the connection parameters. Each test writes
// its file into a temporary folder and passes the path as IP_FilePaths. The details come from the
// leading # lines or, if these name no sensor, from the file name. Such a replay does not open a
// sensor in the driver.
class ProtocolFileTest : public FakeDriverTest {
protected:
    // Uses EXPECT_TRUE because the ASSERT macros return without a value and so do not compile in a
    // function that returns a QString. The QFile is closed when it goes out of scope, so the
    // content is on disk before the caller opens the path.
    QString write(const QString& name, const QByteArray& content)
    {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    // Removed with its content when the fixture object is destroyed; gtest builds a new fixture
    // for each test, so files of different tests cannot meet.
    QTemporaryDir m_folder;
};

TEST_F(ProtocolFileTest, ASingleSensorHeader)
{
    const QString path =
        write("rec.txt", "# Sorvex 1.0 recording\r\n"
                         "# SensorTypeName: PRX4986; RecordingDate: 2024-05-06_10-11-12; IP_Interface: TCP/IP; "
                         "IP_RemoteAddr: fe80::1; SA_SerialNumber: 77\r\n"
                         "\r\n"
                         "# SignalName; Distance\r\n"
                         "1; 2\r\n");
    SensorInstance replay(99999, 0);
    ASSERT_EQ(0, replay.openSensor({{"IP_FilePaths", path}}));
    ASSERT_EQ(1, replay.sensorInformations().size());
    // The header's time stamp is cut to its date: 2024-05-06_10-11-12 becomes 2024-05-06.
    EXPECT_EQ(QVariant(QStringLiteral("2024-05-06")), replay.sensorInformationValue(1, "IP_ProtocolRecordingDate"));
    // The header holds only the name PRX4986; the number 42 is looked up from it.
    EXPECT_EQ(QVariant(42), replay.sensorInformationValue(1, "IP_SensorType"));
    EXPECT_EQ(QVariant(QStringLiteral("PRX4986")), replay.sensorInformationValue(1, "IP_SensorTypeName"));
    EXPECT_EQ(QVariant(QStringLiteral("77")), replay.sensorInformationValue(1, "SA_SerialNumber"));
    // Only the connection settings come back as open parameters; the serial number and the file
    // path do not. An entry is split at its first colon, so fe80::1 stays whole.
    EXPECT_EQ((QVariantMap{{"IP_Interface", "TCP/IP"}, {"IP_RemoteAddr", "fe80::1"}}), replay.openParameters())
        << "values keep their colons";
    EXPECT_EQ(0, replay.close());
    // Opening and closing both succeeded without one OpenSensor call to the driver.
    EXPECT_TRUE(FakeNivora::calls("OpenSensor").empty());
}

TEST_F(ProtocolFileTest, AGroupHeaderGivesOneMapPerSensor)
{
    // The first line describes the group, and each of the next three describes one sensor, in
    // order. The third names its sensor with IP_SensorTypeName instead of SA_ControllerName, and
    // both are understood.
    const QString path =
        write("group.txt", "# SensorTypeName: MULTI_SENSOR; SensorCount: 3; RecordingDate: 2023-01-02_03-04-05\n"
                           "# SA_ControllerName: QNW8940; IP_Interface: RS232; IP_Port: ttyS1\n"
                           "# SA_ControllerName: PRX4986; IP_Interface: RS232; IP_Port: ttyS2\n"
                           "# IP_SensorTypeName: KH1606; IP_Interface: TCP/IP\n"
                           "0; 1; 2\n");
    SensorInstance replay(99999, 0);
    ASSERT_EQ(0, replay.openSensor({{"IP_FilePaths", path}}));
    ASSERT_EQ(3, replay.sensorInformations().size());
    // In a group the keys carry the sensor's number as a suffix, even inside that sensor's own
    // map: number 2 is read as IP_SensorType#2.
    EXPECT_EQ(QVariant(67), replay.sensorInformationValue(1, "IP_SensorType#1"));
    EXPECT_EQ(QVariant(42), replay.sensorInformationValue(2, "IP_SensorType#2"));
    EXPECT_EQ(QVariant(80043), replay.sensorInformationValue(3, "IP_SensorType#3"));
    // The date stands only in the group line and is found in the map of sensor 1.
    EXPECT_EQ(QVariant(QStringLiteral("2023-01-02")), replay.sensorInformationValue(1, "IP_ProtocolRecordingDate"));
    const QVariantMap kept = replay.openParameters();
    EXPECT_EQ(QVariant(QStringLiteral("ttyS2")), kept.value("IP_Port#2"));
    EXPECT_EQ(QVariant(QStringLiteral("TCP/IP")), kept.value("IP_Interface#3"));
    // The port is kept per sensor only; a plain IP_Port would not tell which of the sensors it
    // belongs to.
    EXPECT_FALSE(kept.contains("IP_Port"));
    // The recorded types describe their states and error values.
    EXPECT_EQ(3, replay.stateDescription().sensorCount());
}

TEST_F(ProtocolFileTest, WithoutHeaderTheFileNameNamesTheSensor)
{
    struct Row {
        const char* file;
        const char* typeName;
        const char* date;
    } rows[] = {
        {"Rec_PRX4986_2024-05-06_10-11-12.csv", "PRX4986", "2024-05-06 10-11-12"},
        {"short_name.csv", "", ""},
    };
    for (const Row& row : rows) {
        // The # line here lists signals and has no "name: value" entry, so the file name has to
        // supply type and date.
        const QString path = write(row.file, "# SignalName; Distance\n1\n");
        SensorInstance replay(99999, 0);
        ASSERT_EQ(0, replay.openSensor({{"IP_FilePaths", path}}));
        ASSERT_EQ(1, replay.sensorInformations().size()) << row.file;
        EXPECT_EQ(QVariant(QString::fromUtf8(row.typeName)), replay.sensorInformationValue(1, "IP_SensorTypeName"));
        // A date from the file name keeps its time, with the underscore turned into a space,
        // unlike the date from a header. A name without these parts still opens and gives one map,
        // just without type name and date.
        EXPECT_EQ(QVariant(QString::fromUtf8(row.date)), replay.sensorInformationValue(1, "IP_ProtocolRecordingDate"));
    }
}

TEST_F(ProtocolFileTest, AMissingFileIsReported)
{
    SensorInstance replay(99999, 0);
    // Connected before the call, since the error is signalled while openSensor runs.
    ErrorRecorder errors(replay);
    QString text;
    // The failure is returned, put into the text and signalled under the command name Open_Sensor,
    // like a failure of the driver.
    EXPECT_EQ(-100, replay.openSensor({{"IP_FilePaths", m_folder.filePath("none.txt")}}, &text));
    EXPECT_EQ(QStringLiteral("Loading the protocol failed!"), text);
    ASSERT_EQ(1, errors.count());
    EXPECT_EQ(QStringLiteral("Open_Sensor"), errors.reports()[0].command);
    EXPECT_EQ(-100, errors.reports()[0].code);
}

}  // namespace
