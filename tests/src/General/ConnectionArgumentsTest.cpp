// Direct-connection requests: "/SENSOR=" fields, "/Nivora=" words,
// control files, and the name=value and command texts they are made of.
// The catalogue and the one-field probe run on the real driver library.
#include "General/UtilityHelper.h"

#include "NivoraQt/SensorCatalogue.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Bundles the return value and the two output arguments of one parse, so a test can check them
// from a single value. The zero type is also what the parser returns when it finds no sensor.
struct Request {
    int type = 0;
    QVariantMap parameters;
    QList<NivoraQt::commandSet> commands;
};

Request parse(const QStringList& arguments)
{
    Request request;
    // The parser takes the whole argument list with the program path in front. The path is added
    // here, so the tests list the options alone.
    request.type = UtilityHelper::parseConnectionArguments(QStringList{QStringLiteral("/opt/Sorvex")} + arguments,
                                                           request.parameters, request.commands);
    return request;
}

void writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    // ASSERT_TRUE returns from this function only, which is why it has to be void. The calling
    // test goes on after a failed open and then fails on its own checks. The QFile closes when it
    // goes out of scope, so the text is on disk before the parser reads it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

TEST(ConnectionArguments, SensorFieldsByInterface)
{
    const int prx4986 = NivoraQt::sensorTypeFromName(QStringLiteral("PRX4986"));
    // Pins the number, because other tests here compare with a plain 42.
    ASSERT_EQ(42, prx4986);
    const QString address = UtilityHelper::defaultSensorAddress();
    struct Row {
        const char* name;
        const char* option;
        QVariantMap expected;
    };
    // Each row lists the complete map for one option. Fields left out get a default only where the
    // row shows one: RS232 without a port yields ttyS0 but no IP_Baudrate key. RS485 is reported
    // as RS232 with index 1, and its fifth field becomes the bus address. A channel of "x" is no
    // integer and falls back to 0.
    const Row rows[] = {
        {"serialAnyCase",
         "/sensor=PRX4986,rs232,/dev/pts/7,115200",
         {{"IP_InterfaceIdx", 1}, {"IP_Interface", "RS232"}, {"IP_Port", "/dev/pts/7"}, {"IP_Baudrate", 115200}}},
        {"busAddress",
         "/SENSOR=R-Pak,RS485,COM3,9600,5",
         {{"IP_InterfaceIdx", 1},
          {"IP_Interface", "RS232"},
          {"IP_Port", "COM3"},
          {"IP_Baudrate", 9600},
          {"IP_SensorAddress", 5}}},
        {"serialDefaultPort",
         "/SENSOR=PRX4986,RS232",
         {{"IP_InterfaceIdx", 1}, {"IP_Interface", "RS232"}, {"IP_Port", "ttyS0"}}},
        {"quotesRemoved",
         "/SENSOR=\"PRX4986,'RS232',/dev/ttyUSB0\"",
         {{"IP_InterfaceIdx", 1}, {"IP_Interface", "RS232"}, {"IP_Port", "/dev/ttyUSB0"}}},
        {"tcpDefaultAddress",
         "/SENSOR=QNW8934,TCP/IP",
         {{"IP_InterfaceIdx", 3}, {"IP_Interface", "TCP/IP"}, {"IP_RemoteAddr", address}}},
        {"winUsb",
         "/SENSOR=R-Pak,WinUSB",
         {{"IP_InterfaceIdx", 7}, {"IP_Interface", "WinUSB"}, {"IP_DeviceInstance", 0}}},
        {"usbAdapter",
         "/SENSOR=BKT,QJ8669_USB,1,0,115200",
         {{"IP_InterfaceIdx", 8},
          {"IP_Interface", "QJ8669_USB"},
          {"IP_ChannelNumber", 1},
          {"IP_DeviceInstance", 0},
          {"IP_Baudrate", 115200}}},
        {"card",
         "/SENSOR=PRX4986,QJ8662 PCIe,2",
         {{"IP_InterfaceIdx", 6}, {"IP_Interface", "QJ8662"}, {"IP_ChannelNumber", 2}, {"IP_CardInstance", 0}}},
        {"ethernetAdapterNoInteger",
         "/SENSOR=PRX4986,QJ8662_ETH,10.0.0.2,x",
         {{"IP_InterfaceIdx", 10},
          {"IP_Interface", "QJ8662_ETH"},
          {"IP_RemoteAddr", "10.0.0.2"},
          {"IP_ChannelNumber", 0}}},
        {"unknownInterface", "/SENSOR=PRX4986,Bluetooth,COM8", {{"IP_InterfaceIdx", -1}}},
    };
    for (const Row& row : rows) {
        const Request request = parse({QString::fromUtf8(row.option)});
        // Compares whole maps, so a surplus key fails just like a missing one.
        EXPECT_EQ(request.parameters, row.expected) << row.name;
        // An interface that is not recognized gives index -1 but must not cost the sensor type, so
        // the Bluetooth row has to pass here as well.
        EXPECT_NE(0, request.type) << row.name;
        EXPECT_TRUE(request.commands.isEmpty()) << row.name;
    }
    const Request serial = parse({QStringLiteral("/sensor=PRX4986,rs232,/dev/pts/7,115200")});
    EXPECT_EQ(prx4986, serial.type);
    // QVariant equality also holds between numeric types, so 115200 as a double would pass the map
    // comparison above. The stored type is therefore checked separately.
    EXPECT_EQ(QMetaType::Int, serial.parameters.value("IP_Baudrate").userType());

    // Only the sensor: its first supported interface, as the driver tells it.
    const Request probed = parse({QStringLiteral("/SENSOR=PRX4986")});
    EXPECT_EQ(prx4986, probed.type);
    // A missing key would read as 0 through toInt(), so 1 also shows that the probe filled in the
    // index.
    EXPECT_EQ(1, probed.parameters.value("IP_InterfaceIdx").toInt());
    EXPECT_EQ(QStringLiteral("RS232"), probed.parameters.value("IP_Interface").toString());
}

TEST(ConnectionArguments, NivoraWordsAndTheirCommands)
{
    // The words after /Nivora= belong to it until the next argument with a slash, so IP_Ignored
    // behind /EnableLogging=1 must not turn up. S_Command opens a command, and the SP_Y after it
    // goes to that command instead of the connection parameters.
    const Request request = parse({"/Nivora=PRX4986", "IP_Interface=RS232", "IP_Port=COM8", "IP_Baudrate=115200",
                                   "S_Command=Set_X", "SP_Y=1", "/EnableLogging=1", "IP_Ignored=1"});
    EXPECT_EQ(42, request.type);
    // IP_InterfaceIdx is not among the words; the parser derives it from the interface name, here
    // RS232 to 1.
    const QVariantMap expected{
        {"IP_Interface", "RS232"}, {"IP_InterfaceIdx", 1}, {"IP_Port", "COM8"}, {"IP_Baudrate", 115200}};
    EXPECT_EQ(request.parameters, expected);
    EXPECT_EQ(QMetaType::Int, request.parameters.value("IP_Baudrate").userType());
    // ASSERT, because the next lines index the list and would read past its end if it were empty.
    ASSERT_EQ(1, request.commands.size());
    EXPECT_EQ(QStringLiteral("Set_X"), request.commands[0].command);
    EXPECT_EQ(QVariantMap({{"SP_Y", 1}}), request.commands[0].parameters);
    EXPECT_EQ(QMetaType::Int, request.commands[0].parameters.value("SP_Y").userType());

    // The same line quoted as one argument, as a shell passes it.
    const Request quoted = parse({"/Nivora=PRX4986 IP_Interface=RS232 IP_Port=COM8 IP_Baudrate=115200 "
                                  "S_Command=Set_X SP_Y=1",
                                  "/EnableLogging=1", "IP_Ignored=1"});
    EXPECT_EQ(42, quoted.type);
    EXPECT_EQ(quoted.parameters, expected);
    ASSERT_EQ(1, quoted.commands.size());
    EXPECT_EQ(QStringLiteral("Set_X"), quoted.commands[0].command);
    EXPECT_EQ(QVariantMap({{"SP_Y", 1}}), quoted.commands[0].parameters);
    // ...also with its words after it, and with quotes around the name.
    EXPECT_EQ(expected, parse({"/Nivora=PRX4986 IP_Interface=RS232", "IP_Port=COM8", "IP_Baudrate=115200"}).parameters);
    // A tab separates words just as a blank does.
    EXPECT_EQ(42, parse({"/Nivora=\"PRX4986\tIP_Interface=RS232\""}).type);

    // The last option wins; groups under any spelling.
    EXPECT_EQ(42, parse({"/SENSOR=R-Pak,WinUSB", "/Nivora=PRX4986", "IP_Interface=RS232"}).type);
    // Upper or lower case and the underscore make no difference for a group name.
    for (const char* group : {"/Nivora=MultiSensor", "/Nivora=multi_sensor", "/Nivora=Multi_Sensor"})
        EXPECT_EQ(NivoraQt::kMultiSensor, parse({QString::fromLatin1(group), "IP_Interface=RS232"}).type) << group;

    // A name the catalogue does not know: no type, but the parameters are there.
    const Request unknown = parse({"/Nivora=NoSuchModel", "IP_Interface=RS232"});
    // A type of 0 alone does not mean that nothing was parsed; the map has to be looked at too.
    EXPECT_EQ(0, unknown.type);
    EXPECT_FALSE(unknown.parameters.isEmpty());
    // Nothing usable.
    EXPECT_EQ(0, parse({"/EnableLogging=1"}).type);
    // Starts with an entry of its own, to show that a call without options neither clears the
    // caller's map nor adds to it.
    QVariantMap untouched{{"kept", 1}};
    QList<NivoraQt::commandSet> commands;
    EXPECT_EQ(0, UtilityHelper::parseConnectionArguments({"/opt/Sorvex"}, untouched, commands));
    EXPECT_EQ(QVariantMap({{"kept", 1}}), untouched);
}

TEST(ConnectionArguments, ControlFiles)
{
    // Deletes the folder and the control file at the end of the test, so it has to outlive the
    // parses below.
    QTemporaryDir dir;
    const QString address = QStringLiteral("192.168.7.3");
    // A path with a blank reaches the program as two arguments.
    const QString path = dir.path() + QStringLiteral("/my control.txt");
    // The text mixes what the reader has to cope with: two blanks in a row, a CR LF line end that
    // must not stick to the address, a comment behind a value, a line that is all comment, an
    // empty line, and a quoted value with a blank in it. IP_RemotePort comes after Set_A but still
    // counts as a connection parameter.
    writeFile(path, "QNW8934  IP_Interface=TCP/IP IP_RemoteAddr=192.168.7.3\r\n"
                    "S_Command=Set_A SP_B=2.5 # the rate\n"
                    "# S_Command=Set_Never\n"
                    "\n"
                    "IP_RemotePort=10001 S_Command=Set_C SP_Text=\"two words\"\n");
    // Gives two parts, the first ending in "/my" and the second being "control.txt", provided the
    // temporary folder has no blank in its own path.
    const QStringList split = path.split(QLatin1Char(' '));
    // Three ways to name the same file: the whole path behind the option, the bare path in two
    // pieces without any option, and the option in lower case with the path in two pieces.
    for (const QStringList& arguments : {QStringList{"/Control=" + path}, QStringList{split[0], split[1]},
                                         QStringList{"/control=" + split[0], split[1]}}) {
        const Request request = parse(arguments);
        EXPECT_EQ(NivoraQt::sensorTypeFromName(QStringLiteral("QNW8934")), request.type)
            << arguments.join('|').toStdString();
        // If the catalogue did not know the name, both sides of the comparison above would be 0
        // and agree; this rules that out.
        EXPECT_NE(0, request.type);
        const QVariantMap expected{
            {"IP_Interface", "TCP/IP"}, {"IP_InterfaceIdx", 3}, {"IP_RemoteAddr", address}, {"IP_RemotePort", 10001}};
        EXPECT_EQ(request.parameters, expected);
        // Set_A and Set_C; Set_Never stands behind a comment sign and must not be counted.
        ASSERT_EQ(2, request.commands.size());
        EXPECT_EQ(QStringLiteral("Set_A"), request.commands[0].command);
        EXPECT_EQ(QVariantMap({{"SP_B", 2.5}}), request.commands[0].parameters);
        EXPECT_EQ(QMetaType::Double, request.commands[0].parameters.value("SP_B").userType());
        EXPECT_EQ(QStringLiteral("Set_C"), request.commands[1].command);
        EXPECT_EQ(QVariantMap({{"SP_Text", "two words"}}), request.commands[1].parameters);
    }
    // Missing file: nothing, no parameters.
    const Request missing = parse({"/Control=" + dir.path() + "/none.txt"});
    EXPECT_EQ(0, missing.type);
    // Unlike an unknown sensor name, which keeps its parameters, an unreadable file leaves the map
    // empty.
    EXPECT_TRUE(missing.parameters.isEmpty());
}

TEST(ConnectionArguments, NameValueTexts)
{
    QVariantMap parameters;
    // A suffix such as #2 is carried over to the derived key, so IP_Interface#2=TCP/IP also yields
    // IP_InterfaceIdx#2 = 3. An index given in the text wins over the derived one: IP_InterfaceIdx
    // stays 4 although RS232 alone would give 1. A name that starts with a slash is skipped.
    UtilityHelper::parseInterfaceParameters(
        "IP_Interface#2=TCP/IP IP_Baudrate=9600 IP_Rate=1.5 IP_Odd=1.5x IP_Hex=0x1F IP_Name=\"a \\\"b\\\" c\" "
        "/IP_Skipped=1 IP_InterfaceIdx=4 IP_Interface=RS232",
        parameters);
    // Only a text that is a number as a whole is converted: 9600 to an integer, 1.5 to a double,
    // while 1.5x and 0x1F stay text. Escaped double quotes inside a quoted value come out as
    // single quotes.
    const QVariantMap expected{
        {"IP_Interface#2", "TCP/IP"}, {"IP_InterfaceIdx#2", 3}, {"IP_Baudrate", 9600},  {"IP_Rate", 1.5},
        {"IP_Odd", "1.5x"},           {"IP_Hex", "0x1F"},       {"IP_Name", "a 'b' c"}, {"IP_InterfaceIdx", 4},
        {"IP_Interface", "RS232"}};
    EXPECT_EQ(parameters, expected);
    EXPECT_EQ(QMetaType::QString, parameters.value("IP_Hex").userType());

    // Several names contain or resemble one another and must still be told apart: WinUSB is 7 but
    // USB is 8, and the QJ8662 names give 6 or 10 depending on their ending. RS485 is known,
    // whereas the spelling with a hyphen gives -1, as does an empty name.
    const struct {
        const char* name;
        int index;
    } interfaces[] = {{"RS232", 1},       {" rs-485 ", -1},  {"RS485", 1},  {"TCP/IP", 3}, {"ethernet", 3},
                      {"QJ8662 PCIe", 6}, {"qj8662_pci", 6}, {"WinUSB", 7}, {"USB", 8},    {"QJ8669_USB", 8},
                      {"QJ8662/ETH", 10}, {"Protocol", -1},  {"", -1}};
    for (const auto& row : interfaces)
        EXPECT_EQ(row.index, UtilityHelper::interfaceIndexFromName(QString::fromLatin1(row.name))) << row.name;
}

TEST(ConnectionArguments, CommandTexts)
{
    // The list starts with an old entry; the count of three below shows that the parser replaces
    // the content instead of appending to it.
    QList<NivoraQt::commandSet> commands{{"Stale", {}}};
    UtilityHelper::parseCommandList({"Set_A SP_Hex=0x1F SP_Word=abc SP_Int=12 SP_Real=0.25 SP_Bad=1.2.3",
                                     "cmd_generic SP_CmdStr=\"SLOW\" CP_SensorAnswerTimeout=3000.0",
                                     "Set_Text SP_T=\"a\\r\\nb\"", "", "   "},
                                    commands);
    // Five texts go in, but the empty one and the one of blanks make no command.
    ASSERT_EQ(3, commands.size());
    EXPECT_EQ(QStringLiteral("Set_A"), commands[0].command);
    const QVariantMap& a = commands[0].parameters;
    EXPECT_EQ(QVariant("0x1F"), a.value("SP_Hex"));
    EXPECT_EQ(QMetaType::Double, a.value("SP_Word").userType());
    EXPECT_EQ(0.0, a.value("SP_Word").toDouble());
    EXPECT_EQ(QMetaType::Int, a.value("SP_Int").userType());
    EXPECT_EQ(12, a.value("SP_Int").toInt());
    EXPECT_EQ(0.25, a.value("SP_Real").toDouble());
    EXPECT_EQ(0.0, a.value("SP_Bad").toDouble());
    // The generic command is named one way and its text ends the line.
    EXPECT_EQ(QStringLiteral("Cmd_Generic"), commands[1].command);
    // The line end is added to the generic command's text; SP_T of Set_Text below gets none.
    EXPECT_EQ(QVariant("SLOW\r\n"), commands[1].parameters.value("SP_CmdStr"));
    EXPECT_EQ(3000.0, commands[1].parameters.value("CP_SensorAnswerTimeout").toDouble());
    // The backslash sequences reach the parser as two characters each and come out as a real CR
    // and LF.
    EXPECT_EQ(QVariant("a\r\nb"), commands[2].parameters.value("SP_T"));
}

}  // namespace
