// The fixed tables: catalogue, model names, interfaces, groups, and the
// sensor description built on them.
#include "NivoraQt/InterfaceTable.h"
#include "NivoraQt/SensorCatalogue.h"
#include "NivoraQt/SensorGroups.h"
#include "NivoraQt/SensorInfo.h"

#include <QGridLayout>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

using namespace NivoraQt;

namespace {

// Pins the fixed tables and the lookups built on them: types to names, pictures, web interface
// bits and groups, model names to types, and interface settings to interface constants. SensorInfo
// combines these tables with a parameter map, so several tests ask a table and SensorInfo the same
// question or check which of two entries wins. The tests need no driver and share no state. Exact
// sizes and lists are compared, so a changed table row has to be matched here.
TEST(SensorCatalogue, NamesFlagsAndPicturesByType)
{
    EXPECT_EQ(111, sensorCatalogue().size());
    EXPECT_EQ(QString(), sensorTypeName(17));
    EXPECT_EQ(QString(), sensorTypeName(17, true));
    EXPECT_FALSE(SensorInfo({}, 17).supportsTerminal());
    EXPECT_EQ(QStringLiteral("heatGAUGE"), sensorTypeName(100043));
    EXPECT_EQ(QStringLiteral("Pyrometer"), sensorTypeName(100043, true));
    EXPECT_EQ(QStringLiteral("File"), sensorTypeName(99999));
    EXPECT_EQ(QStringLiteral("File"), sensorTypeName(99999, true));
    // Looking up an absent type could also give an empty display name, so its presence is asserted
    // first.
    ASSERT_TRUE(sensorCatalogue().contains(49));
    EXPECT_TRUE(sensorCatalogue()[49].displayName.isEmpty());
    EXPECT_TRUE(SensorInfo({}, 49).supportsTerminal());
    EXPECT_FALSE(SensorInfo({}, 49).hasParameterTableInTerminal());
    EXPECT_TRUE(SensorInfo({}, 26).supportsAdditionalParameterInfo());
    // One picture serves the whole family, the same five types that group 8 lists when variants
    // are asked for.
    for (int type : {73, 55, 59, 10055, 20055})
        EXPECT_EQ(QStringLiteral(":/images/OTR3966.png"), sensorCatalogue()[type].picture) << type;
    // A pixmap whose resource cannot be loaded is null, so a catalogue row with a mistyped picture
    // path shows up here.
    for (auto it = sensorCatalogue().constBegin(); it != sensorCatalogue().constEnd(); ++it)
        EXPECT_FALSE(sensorPixmap(it.key()).isNull()) << it->picture.toStdString();
    // The table's flags hold: 32 and every "1111" row are representatives.
    EXPECT_TRUE(sensorCatalogue()[32].similarSearch);
    EXPECT_FALSE(sensorCatalogue()[32].terminal);
    EXPECT_TRUE(sensorCatalogue()[26].similarSearch);
    EXPECT_FALSE(sensorCatalogue()[38].similarSearch);
    // Compared as images because QPixmap has no comparison of its contents.
    EXPECT_EQ(sensorPixmap(0).toImage(), sensorPixmap(17).toImage()) << "unknown types show the generic picture";
}

TEST(SensorCatalogue, WebInterfaceBits)
{
    // The result is a bit mask: 58 has both bits, 1 + 2 = 3, while 52 has only 1 and 41 only 2. An
    // unknown type such as 17 gives 0.
    struct Row {
        int type;
        int bits;
    } rows[] = {{58, 3}, {1, 0}, {41, 2}, {52, 1}, {20058, 3}, {310034, 1}, {17, 0}};
    for (const Row& row : rows) {
        EXPECT_EQ(row.bits, webInterfaceSupport(row.type)) << row.type;
        EXPECT_EQ(row.bits, SensorInfo({}, row.type).webInterfaceSupport()) << row.type;
    }
    EXPECT_EQ(60, webInterfaceTable().size());
}

TEST(ModelNames, ReportedNamesFindTheirType)
{
    // A model is found behind a brand word and before a suffix, and 0 means no match. The suffix
    // does not decide the type: PRX4964-46 is 1, not 46. Refined types end in the digits of their
    // family, as 2100043 does for 43 and 10058 for 58.
    struct Row {
        const char* name;
        int type;
    } rows[] = {
        {"PRX4964", 1},
        {"lumiTRAK PRX4964", 1},
        {"PRX4964-46", 1},
        {"QNV8934", 30},
        {"PRK4474", 21},
        {"QJ8669 PCI", 10},
        {"QZ-SF", 2100043},
        {"YVH-SF", 3100043},
        {"EVTSENS461_A", 40043},
        {"EVTIS466_B", 30043},
        {"OAL3368D-646-CO", 190043},
        {"KH1606", 80043},
        {"PRX4766-466", 10058},
        {"QNV8984-46", 46},
        {"chromaDEP QNW8984", 46},
        {"GJP5964_QJ4618ETH", 34},
        {"Profile sensor", 99999},
        {"", 0},
        {"XY", 0},
        {"nothing known", 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.type, sensorTypeFromName(QString::fromUtf8(row.name))) << row.name;
}

TEST(ModelNames, BusInterfaceSensorNames)
{
    EXPECT_TRUE(isBusInterfaceSensorName("GJP5964"));
    EXPECT_TRUE(isBusInterfaceSensorName("ETH_OAL3564"));
    // An empty name counts as a bus interface sensor, so a sensor that has not reported its name
    // is not ruled out.
    EXPECT_TRUE(isBusInterfaceSensorName(""));
    EXPECT_FALSE(isBusInterfaceSensorName("GJP5965"));
}

TEST(InterfaceTable, TheInterfaceOfADescription)
{
    // A known index wins over the name, so index 0 gives InterfaceNone even beside "RS232". An
    // unknown index such as 5 falls back to the name, which must match the driver's spelling
    // exactly, including case; the display name does not count.
    struct Row {
        const char* name;
        QVariantMap parameters;
        int interface;
    } rows[] = {
        {"index 3", {{"IP_InterfaceIdx", 3}}, InterfaceEthernet},
        {"index 10", {{"IP_InterfaceIdx", 10}}, InterfaceQJ8662ETH},
        {"index -1", {{"IP_InterfaceIdx", -1}}, InterfaceProtocol},
        {"index 0", {{"IP_InterfaceIdx", 0}, {"IP_Interface", "RS232"}}, InterfaceNone},
        {"no such index", {{"IP_InterfaceIdx", 5}, {"IP_Interface", "RS232"}}, InterfaceRS232},
        {"lower case", {{"IP_InterfaceIdx", 5}, {"IP_Interface", "rs232"}}, InterfaceNone},
        {"driver name", {{"IP_Interface", "QJ8669_USB"}}, InterfaceQJ8669USB},
        {"display name", {{"IP_Interface", "QJ8669/USB"}}, InterfaceNone},
        {"nothing", {}, InterfaceNone},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.interface, SensorInfo(row.parameters, 1).sensorInterface()) << row.name;
    // The driver's index and the interface constant are different numbers: index 3 means Ethernet
    // above, yet 3 is no constant and gives 0 and an empty name.
    EXPECT_EQ(0, interfaceIndex(3));
    EXPECT_EQ(QString(), interfaceName(3));
    EXPECT_EQ(10, interfaceIndex(InterfaceQJ8662ETH));
    EXPECT_EQ(QStringLiteral("Ethernet"), interfaceName(InterfaceEthernet));
    // The flag selects the driver's name instead of the one for display.
    EXPECT_EQ(QStringLiteral("TCP/IP"), interfaceName(InterfaceEthernet, true));
}

TEST(InterfaceTable, InterfaceParametersAreTheTablesKeysTheDescriptionHolds)
{
    const SensorInfo serial(
        {{"IP_Interface", "RS232"}, {"IP_Port", "/dev/ttyUSB0"}, {"IP_Baudrate", 115200}, {"SA_SerialNumber", "123"}},
        1);
    // The serial number is left out because it describes the sensor and not the connection.
    EXPECT_EQ((QVariantMap{{"IP_Interface", "RS232"}, {"IP_Port", "/dev/ttyUSB0"}, {"IP_Baudrate", 115200}}),
              serial.interfaceParameters());
    const SensorInfo replay({{"IP_InterfaceIdx", -1}, {"IP_Interface", "Protocol"}, {"IP_FilePaths", "/a.txt"}}, 99999);
    // The index chooses the interface but is not itself among the parameters returned.
    EXPECT_EQ((QVariantMap{{"IP_Interface", "Protocol"}, {"IP_FilePaths", "/a.txt"}}), replay.interfaceParameters());
}

TEST(SensorGroups, TypesOfAGroupInPresentationOrder)
{
    // A 0 in a list separates the obsolete types from the current ones. It appears only when
    // separation is asked for and there is something to separate: group 4 has one, 256 has none,
    // and group 2 lists 20 and 21 without it. Neither 3, a sum of two groups, nor 0 yields types.
    struct Row {
        int group;
        bool obsolete, separate, variants;
        QList<int> types;
    } rows[] = {
        {4, true, true, false, {64, 65, 66, 67, 46, 47, 62, 63, 0, 39, 30, 44, 26}},
        {8, false, false, true, {73, 55, 59, 10055, 20055}},
        {256, true, true, false, {36, 22, 52, 34, 38, 68, 74}},
        {2, true, false, false, {69, 60, 72, 20, 21}},
        {3, true, true, true, {}},
        {0, true, true, true, {}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.types, sensorTypesOfGroup(row.group, row.obsolete, row.separate, row.variants)) << row.group;

    // For -1 the groups are joined and their obsolete types collected at the end, behind a single
    // 0 instead of one per group.
    const QList<int> all = sensorTypesOfGroup(-1, true, true, false);
    EXPECT_EQ((QList<int>{56, 41, 42, 51, 58, 29, 71, 69, 60, 72}), all.mid(0, 10));
    EXPECT_EQ((QList<int>{0, 2, 20, 21, 39, 30, 44, 26}), all.mid(all.size() - 8));
    // Type 43 belongs to two groups, 1024 and 2048, but may be listed only once.
    EXPECT_EQ(1, all.count(43)) << "bus types are not repeated";
    EXPECT_EQ(1, all.count(0));
}

TEST(SensorGroups, GroupsOfATypeAndNames)
{
    // Groups are single bits, so a type's groups add up: 43 gives 1024 + 2048 = 3072, and 50043
    // gives 32 + 2048 = 2080. A type can be in the catalogue and still have no group, as 99999
    // shows.
    struct Row {
        int type;
        int groups;
    } rows[] = {{43, 3072}, {50043, 2080}, {10034, 6144}, {100043, 18432}, {40, 2112}, {2, 1}, {32, 0}, {99999, 0}};
    for (const Row& row : rows)
        EXPECT_EQ(row.groups, sensorGroupsOfType(row.type)) << row.type;
    // -1 and 0 come first and are not bits; the rest are the powers of two up to 16384.
    EXPECT_EQ((QList<int>{-1, 0, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384}),
              sensorGroups());
    EXPECT_EQ(QStringLiteral("Other sensors"), sensorGroupName(1024));
    EXPECT_EQ(QStringLiteral("Other"), sensorGroupName(1024, true));
    EXPECT_EQ(QString(), sensorGroupName(3));
}

TEST(SensorInfo, TheTypeFollowsTheModelForFamilyTypes)
{
    // A stored type is replaced only if it is a family type and the model name leads to a type: 43
    // with QZ-SF becomes 2100043, but 2 stays 2. SA_Sensor is consulted before SA_ControllerName,
    // so PRX4766 decides and "x" is not used.
    struct Row {
        const char* name;
        QVariantMap parameters;
        int type;
    } rows[] = {
        {"bus sensor by model", {{"IP_SensorType", 43}, {"SA_Sensor", "QZ-SF"}}, 2100043},
        {"bus sensor without model", {{"IP_SensorType", 43}}, 43},
        {"fixed type", {{"IP_SensorType", 2}, {"SA_Sensor", "QZ-SF"}}, 2},
        {"no type, controller", {{"SA_ControllerName", "QNW8940"}}, 67},
        {"sensor before controller",
         {{"IP_SensorType", 58}, {"SA_Sensor", "PRX4766"}, {"SA_ControllerName", "x"}},
         10058},
        {"above 58 not refined", {{"IP_SensorType", 59}, {"SA_Sensor", "QZ-SF"}}, 59},
    };
    // Passing 0 asks the constructor to work out the type from the parameters.
    for (const Row& row : rows)
        EXPECT_EQ(row.type, SensorInfo(row.parameters, 0).sensorType()) << row.name;
    EXPECT_EQ(5, SensorInfo({{"IP_SensorType", 43}, {"SA_Sensor", "QZ-SF"}}, 5).sensorType()) << "a given type stays";
}

TEST(SensorInfo, ParametersAndDisplayParameters)
{
    // SA_Bad is present but holds an invalid variant, which tells a missing value from a missing
    // key.
    SensorInfo info({{"IP_Interface", "RS232"}, {"IP_Port", "ttyS0"}, {"SA_Bad", QVariant()}, {"SA_SerialNumber", 7}},
                    1);
    EXPECT_EQ((QVariantMap{{"IP_Port", "ttyS0"}}), info.parameters({"IP_Port", "SA_Bad", "SA_None"}));
    EXPECT_EQ(4, info.parameters().size()) << "no keys: every entry, invalid ones too";
    // The interface entry and the invalid one are left out, which leaves two of the four.
    EXPECT_EQ((QVariantMap{{"IP_Port", "ttyS0"}, {"SA_SerialNumber", 7}}), info.displayParameters());
    SensorInfo replay({{"IP_InterfaceIdx", -1}, {"SA_X", 1}, {"SA_Y", 2}}, 99999);
    EXPECT_EQ(3, replay.displayParameters().size()) << "a replay shows everything";
    info.setSensorType(58);
    EXPECT_EQ(58, info.sensorType());
    // Setting the type also updates the parameter map, so the two cannot disagree.
    EXPECT_EQ(QVariant(58), info.value("IP_SensorType"));
    EXPECT_FALSE(info.value("SA_None").isValid());
}

TEST(SensorInfo, TheGridShowsLabelledRowsAsPlainText)
{
    QWidget widget;
    auto* grid = new QGridLayout(&widget);
    // With the last argument true, only keys that have a label are shown, and each keeps the row
    // of its place in the label order. SA_MacAddress therefore lands in row 2 with rows 0 and 1
    // empty, and SA_Unlabelled is dropped. The two items are one name and one value.
    fillParameterGrid(grid, {{"SA_MacAddress", "<b>x</b>"}, {"SA_Unlabelled", 1}}, true);
    ASSERT_EQ(2, grid->count());
    ASSERT_NE(nullptr, grid->itemAtPosition(2, 0));
    EXPECT_EQ(nullptr, grid->itemAtPosition(0, 0));
    EXPECT_EQ(nullptr, grid->itemAtPosition(1, 0));
    auto* name = qobject_cast<QLabel*>(grid->itemAtPosition(2, 0)->widget());
    auto* value = qobject_cast<QLabel*>(grid->itemAtPosition(2, 1)->widget());
    ASSERT_TRUE(name && value);
    EXPECT_EQ(QStringLiteral("name"), name->objectName());
    EXPECT_EQ(QStringLiteral("$MAC Address$"), name->text());
    EXPECT_EQ(QStringLiteral("value"), value->objectName());
    // Values come from devices, so markup in them must appear literally.
    EXPECT_EQ(Qt::PlainText, value->textFormat());
    // Shown as markup, "<b>x</b>" would be one bold letter, much narrower.
    QLabel rich(QStringLiteral("<b>x</b>"));
    rich.setTextFormat(Qt::RichText);
    EXPECT_GT(value->sizeHint().width(), rich.sizeHint().width() * 3);
    EXPECT_TRUE(value->textInteractionFlags() & Qt::TextSelectableByMouse);

    QWidget rawWidget;
    auto* raw = new QGridLayout(&rawWidget);
    // With false the raw keys are shown from row 0 without gaps, in the map's sorted order, so
    // IP_Interface precedes IP_Port although it is given second.
    fillParameterGrid(raw, {{"IP_Port", "ttyS0"}, {"IP_Interface", "RS232"}, {"SA_X", 1}, {"SA_Y", 2}}, false);
    EXPECT_EQ(QStringLiteral("IP_Interface"), qobject_cast<QLabel*>(raw->itemAtPosition(0, 0)->widget())->text());
    EXPECT_EQ(QStringLiteral("IP_Port"), qobject_cast<QLabel*>(raw->itemAtPosition(1, 0)->widget())->text());
    EXPECT_EQ(QStringLiteral("SA_X"), qobject_cast<QLabel*>(raw->itemAtPosition(2, 0)->widget())->text());
    EXPECT_EQ(QStringLiteral("SA_Y"), qobject_cast<QLabel*>(raw->itemAtPosition(3, 0)->widget())->text());
}

TEST(SensorInfo, LabelsOfKnownKeysOnly)
{
    EXPECT_EQ(QStringLiteral("Sensor Address"), parameterLabel("IP_SensorAddress"));
    EXPECT_EQ(QStringLiteral("$Serial Number (Controller)$"), parameterLabel("SA_SerialNumber"));
    // An unknown key yields an empty label, the same case as SA_Unlabelled in the grid.
    EXPECT_EQ(QString(), parameterLabel("SA_Other"));
}

}  // namespace
