// State descriptions read from the sensor or built in, and the texts of
// state words (fake driver).
#include "NivoraQtTestSupport.h"

using namespace NivoraQt;

namespace {

// Checks how state descriptions become bit masks, names and value tables, and how a state word is
// turned into text through them. Descriptions are built in for some types and otherwise parsed
// from the fake driver's answer to Get_SensorStateDescription. A test sets open parameters and
// handlers first, then calls readStateDescriptions, and only then asks stateText, which works on
// the description the instance holds.
class StateTextTest : public FakeDriverTest {};

TEST_F(StateTextTest, BuiltInDescriptionsGiveTheirTexts)
{
    SensorInstance oal(90043, 0);
    oal.readStateDescriptions();
    QString text;
    oal.stateText(0, 0, &text);
    EXPECT_EQ(QStringLiteral("Switching output 1: low\r\nSwitching output 2: low"), text);
    // 3 sets bits 1 and 2, which add one line each. The output bits 4 and 64 are clear, and unlike
    // the error bits they are reported in that state too, as low.
    oal.stateText(0, 3, &text);
    EXPECT_EQ(QStringLiteral("Measurement data overflow during internal communication\r\nReboot of sensor "
                             "controller\r\nSwitching output 1: low\r\nSwitching output 2: low"),
              text);
    // 68 sets just the two output bits, so both turn high and the error lines vanish.
    oal.stateText(0, 4 | 64, &text);
    EXPECT_EQ(QStringLiteral("Switching output 1: high\r\nSwitching output 2: high"), text);

    SensorInstance pyrometer(100043, 0);
    pyrometer.readStateDescriptions();
    pyrometer.stateText(0, 0, &text);
    EXPECT_EQ(QStringLiteral("OK"), text);
    pyrometer.stateText(0, 16, &text);
    EXPECT_EQ(QStringLiteral("Overflow, Temp > Maximum Temp"), text);
    // The whole log is the one query from making the instance, so reading the description sent
    // nothing.
    EXPECT_TRUE(FakeNivora::commandNames(pyrometer.handle()) == std::vector<std::string>{"Get_OpenState"})
        << "built-in: nothing asked";

    // Each instance keeps its own texts.
    QString again;
    oal.stateText(0, 0, &again);
    EXPECT_EQ(QStringLiteral("Switching output 1: low\r\nSwitching output 2: low"), again);
    text = "left";
    // An index without a description leaves the caller's text as it was, so it must hold something
    // sensible beforehand.
    oal.stateText(5, 0, &text);
    EXPECT_EQ(QStringLiteral("left"), text) << "no such sensor";
}

TEST_F(StateTextTest, DescriptionLinesOfTheSensor)
{
    FakeNivora::onCommand("Get_SensorStateDescription", [](FakeNivora::Instance& in) {
        in.setText("SA_StateSignalName", "Status flags");
        // Only two of the six lines are usable. The others lack a value part, have an unreadable
        // mask or are named Reserved, with or without blanks around the word.
        in.setText("SA_SensorStateDescription", "0x00000030: Speed   mode :off|slow|fast|\r\n"
                                                "0x00000001: two parts\r\n"
                                                "0xZZ: Bad:a|b\r\n"
                                                "0x00000100: Reserved\r\n"
                                                "0x00000200:  Reserved :x\r\n"
                                                "0x00000400: Alarm:|active\r\n");
        return 0;
    });
    SensorInstance sensor(49, 0);
    const StateDescription description = sensor.readStateDescriptions();
    ASSERT_EQ(1, description.sensorCount());
    EXPECT_EQ(QStringLiteral("Status flags"), description.stateSignalNames[0]);
    EXPECT_EQ((QList<uint>{0x30, 0x400}), description.stateBitMasks[0]);
    EXPECT_EQ(QStringLiteral("Speed mode"), description.stateBitNames[0].value(0x30));
    // The list is indexed by the field's value. Mask 0x30 covers two bits and so four values; the
    // trailing bar supplies the empty name for 3.
    EXPECT_EQ((QStringList{"off", "slow", "fast", ""}), description.valueNameTables[0].value(0x30));
    QString text;
    // 0x20 under mask 0x30, shifted down by four bits, is 2, which selects "fast". The Alarm bit
    // is clear and its name for 0 is empty, so it adds no line.
    sensor.stateText(0, 0x20, &text);
    EXPECT_EQ(QStringLiteral("Speed mode: fast"), text);
    sensor.stateText(0, 0x430, &text);
    EXPECT_EQ(QStringLiteral("Alarm"), text) << "value 3 is not reported; \"active\" shows the name alone";

    // Cached until the description is rebuilt or the cache emptied.
    sensor.stateText(0, 0x20, &text);
    EXPECT_EQ(QStringLiteral("Speed mode: fast"), text);
}

TEST_F(StateTextTest, SerialColourSensorsReportTheirFieldsInTheUpperHalf)
{
    FakeNivora::onCommand("Get_SensorStateDescription", [](FakeNivora::Instance& in) {
        in.setText("SA_StateSignalName", "State");
        in.setText("SA_SensorStateDescription", "0x00010000: High:|active\r\n0x00000008: Low:|active\r\n");
        return 0;
    });
    SensorInstance serial(35, 0);
    serial.setOpenParameters({{"IP_Interface", "RS232"}});
    // Over RS232 the masks move down 16 bits: 0x10000 becomes 1, and 8 leaves nothing and is
    // dropped.
    EXPECT_EQ((QList<uint>{1}), serial.readStateDescriptions().stateBitMasks.value(0));
    SensorInstance network(35, 0);
    network.setOpenParameters({{"IP_Interface", "TCP/IP"}});
    // Over TCP/IP both masks stay, in ascending order although the driver lists the high one
    // first.
    EXPECT_EQ((QList<uint>{8, 0x10000}), network.readStateDescriptions().stateBitMasks.value(0));
}

TEST_F(StateTextTest, AGroupIsDescribedThroughItsMembersTypes)
{
    // The members' types are numbered from 1, while the description's lists start at 0.
    FakeNivora::onCommand("Get_DrvSetting", [](FakeNivora::Instance& in) {
        in.setInt("IA_SensorType#1", 43);
        in.setInt("IA_SensorType#2", 40);
        in.setInt("IA_SensorType#3", 0);
        return 0;
    });
    FakeNivora::onCommand("Get_SensorStateDescription", [](FakeNivora::Instance& in) {
        in.setText("SA_StateSignalName", "State");
        return 0;
    });
    SensorInstance group(57, 0);
    group.setOpenParameters({{"IP_SensorCount", 3}});
    group.storeSensorInformation({{"SA_ControllerName", "OAL3368"}}, 1);
    const StateDescription description = group.readStateDescriptions();
    ASSERT_EQ(2, description.sensorCount()) << "a member of type 0 adds nothing";
    EXPECT_EQ(7, description.stateBitCount[0]) << "sensor 1 is the OAL3368 its information names";
    EXPECT_EQ(0, description.stateBitCount[1]);
    std::vector<std::string> created;
    // The group comes first, then one instance per member with a type. Member 1 is created as 43
    // although its description is that of the OAL3368.
    for (const auto& call : FakeNivora::calls("CreateSensorInstance"))
        created.push_back(call.value);
    EXPECT_EQ((std::vector<std::string>{"57", "43", "40"}), created);
}

}  // namespace
