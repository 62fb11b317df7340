// Stored sensor information, the bus sensors of a group, all answers of a
// command as a map, and the driver's version.
#include "NivoraQtTestSupport.h"

using NivoraQt::SensorInstance;

namespace {

// Checks how SensorInstance keeps sensor information as a list of numbered maps, and what it
// derives from that store and from driver answers. The fixture resets the fake driver around every
// test, and a test that needs an answer installs its handler with onCommand before the call that
// triggers it. A handler writes named parameters into the fake instance and returns the code that
// the call under test passes on. Sensor numbers start at 1 while the list holding the maps is
// indexed from 0, so number 1 is entry 0.
class InformationTest : public FakeDriverTest {};

TEST_F(InformationTest, StoringMergesAppendsAndStampsAsTheNumberSays)
{
    SensorInstance instance(0, 0);
    // An empty map adds no entry, not even a stamped one, so the list can still be empty after a
    // store.
    instance.storeSensorInformation({}, 1);
    EXPECT_TRUE(instance.sensorInformations().isEmpty());
    // Each k is exactly one more than the current size, so every pass appends: the list grows from
    // 0 to 3 entries.
    for (int k = 1; k <= 3; ++k)
        instance.storeSensorInformation({{"SA_N", k}}, k);
    ASSERT_EQ(3, instance.sensorInformations().size());

    // Number 2 already exists, so its map is merged: SA_N goes from 2 to 20, SA_More is added and
    // StorageTime is set.
    instance.storeSensorInformation({{"SA_N", 20}, {"SA_More", 1}}, 2);
    EXPECT_EQ(QVariant(20), instance.sensorInformationValue(2, "SA_N"));
    EXPECT_EQ(QVariant(1), instance.sensorInformationValue(2, "SA_More"));
    EXPECT_TRUE(instance.sensorInformationValue(2, "StorageTime").isValid());

    // With three entries 4 is the next number, so this appends and also stamps the new map.
    instance.storeSensorInformation({{"SA_N", 4}}, 4);
    ASSERT_EQ(4, instance.sensorInformations().size());
    EXPECT_TRUE(instance.sensorInformationValue(4, "StorageTime").isValid());

    // With four entries the next number would be 5. Number 6 leaves a gap, yet the map is still
    // appended, landing as the fifth entry and without a StorageTime.
    instance.storeSensorInformation({{"SA_N", 6}}, 6);
    ASSERT_EQ(5, instance.sensorInformations().size());
    EXPECT_FALSE(instance.sensorInformations().last().contains("StorageTime")) << "appended beyond the next number";

    instance.storeSensorInformation({{"SA_N", 0}}, 0);
    EXPECT_EQ(5, instance.sensorInformations().size()) << "number 0 merges nowhere";

    // An unknown number or key gives an invalid QVariant, which a caller can tell apart from a
    // stored 0. Number 0 finds nothing although a map was just passed under it.
    EXPECT_FALSE(instance.sensorInformationValue(0, "SA_N").isValid());
    EXPECT_FALSE(instance.sensorInformationValue(9, "SA_N").isValid());
    EXPECT_FALSE(instance.sensorInformationValue(1, "SA_Absent").isValid());
}

TEST_F(InformationTest, SettingCommandsAreStoredAsTheSensorsAnswers)
{
    SensorInstance instance(0, 0);
    // Both commands are stored under number 1, so they end up in one map and the empty line
    // between them does no harm. A setting command has its SP_ names turned into SA_ names, so
    // SP_Range=5 is kept as SA_Range, just as if the sensor had answered it.
    instance.storeInformationText(QStringLiteral("S_Command=\"Set_Range\" SP_Range=5 SP_Unit=\"mm\"\r\n"
                                                 "\r\n"
                                                 "S_Command=\"Get_Mode\" SP_Mode=2"),
                                  1);
    // The index is 0 for sensor number 1. value() gives an empty map if nothing was stored, so a
    // failure shows in the checks below instead of as an access outside the list.
    const QVariantMap map = instance.sensorInformations().value(0);
    EXPECT_EQ(QVariant(5), map.value("SA_Range"));
    EXPECT_EQ(QVariant(QStringLiteral("mm")), map.value("SA_Unit"));
    EXPECT_EQ(QVariant(2), map.value("SP_Mode")) << "a query keeps its names";
    // The later line wins for a name both lines carry: Set_Range was overwritten by Get_Mode.
    EXPECT_EQ(QVariant(QStringLiteral("Get_Mode")), map.value("S_Command"));
    EXPECT_FALSE(map.contains("SP_Range"));
}

TEST_F(InformationTest, AGroupListsItsBusSensorsWithSharedPorts)
{
    struct Row {
        const char* name;
        bool withInformation;
        std::vector<int> types;
        std::vector<bool> shared;
    } rows[] = {
        {"ports 1, 1, 2", true, {30043, 40}, {true, true}},
        {"no information", false, {0, 40}, {true, true}},
    };
    for (const Row& row : rows) {
        // SetUp runs once per test, not once per row, so each row resets the fake itself before it
        // installs its handler.
        FakeNivora::reset();
        FakeNivora::onCommand("Get_DrvSetting", [](FakeNivora::Instance& in) {
            // Four sensors are announced but only two are listed afterwards: number 3 has type 12,
            // which is left out, and number 4 has no type at all.
            in.setInt("IA_SensorCount", 4);
            in.setInt("IA_SensorType#1", 43);
            in.setInt("IA_SensorType#2", 40);
            in.setInt("IA_SensorType#3", 12);
            return 0;
        });
        SensorInstance group(57, 0);
        // The plain driver type 43 is refined by the stored controller name: EVTIS466_B makes it
        // 30043. Without stored information the type becomes 0, while type 40 needs no name and
        // stays 40.
        if (row.withInformation) {
            group.storeSensorInformation(
                {{"SA_ControllerName", "EVTIS466_B"}, {"IP_Port#1", "ttyS1"}, {"IP_Port#2", "ttyS1"}}, 1);
            group.storeSensorInformation({{"SA_X", 1}}, 2);
        }
        EXPECT_EQ(0, group.readSubSensors()) << row.name;
        ASSERT_EQ(2, group.subSensors().size()) << row.name;
        EXPECT_TRUE(group.hasSubSensors());
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(row.types[size_t(i)], group.subSensors()[i].sensorType) << row.name;
            EXPECT_EQ(i + 1, group.subSensors()[i].sensorNumber);
            EXPECT_EQ(row.shared[size_t(i)], group.subSensors()[i].sharedPort) << row.name;
        }
    }
}

TEST_F(InformationTest, OnlyTwoBusSensorsOnDifferentPortsAreNotShared)
{
    FakeNivora::onCommand("Get_DrvSetting", [](FakeNivora::Instance& in) {
        in.setInt("IA_SensorCount", 3);
        for (int n = 1; n <= 3; ++n)
            in.setInt("IA_SensorType#" + std::to_string(n), 40);
        return 0;
    });
    SensorInstance group(57, 0);
    // The ports of all three sensors sit in the first map, told apart by the #n suffix. Sensors 1
    // and 2 both have "a" and count as shared; sensor 3 is alone on "b" and does not.
    group.storeSensorInformation({{"IP_Port#1", "a"}, {"IP_Port#2", "a"}, {"IP_Port#3", "b"}}, 1);
    ASSERT_EQ(0, group.readSubSensors());
    ASSERT_EQ(3, group.subSensors().size());
    EXPECT_TRUE(group.subSensors()[0].sharedPort);
    EXPECT_TRUE(group.subSensors()[1].sharedPort);
    EXPECT_FALSE(group.subSensors()[2].sharedPort);

    SensorInstance bus(43, 0);
    EXPECT_EQ(0, bus.readSubSensors());
    EXPECT_TRUE(bus.hasSubSensors()) << "a bus sensor reads its states with Get_Measure";
    // The handler above is still installed and would offer three sensors here too, so the negative
    // result comes from type 49 itself.
    SensorInstance plain(49, 0);
    plain.readSubSensors();
    EXPECT_FALSE(plain.hasSubSensors());
}

TEST_F(InformationTest, AllAnswersComeAsAMapWithCatalogueNames)
{
    FakeNivora::onCommand("Get_Info", [](FakeNivora::Instance& in) {
        in.setText("SA_ControllerName", "EVTIS466_B");
        in.setInt("IP_SensorType", 43);
        in.setDouble("SA_Range", 2.0);
        in.setText("SA_CompleteAnswer", "x=\"1\" \\");
        return 0;
    });
    SensorInstance instance(49, 0);
    // The map starts with a foreign entry to show that the call replaces its content instead of
    // adding to it.
    QVariantMap answers{{"Old", 1}};
    ASSERT_EQ(0, instance.sendCommandGetParameters("Get_Info", {}, &answers));
    // The driver's controller name is exchanged for the catalogue name, and the same name refines
    // type 43 to 30043. Other answers keep their value and type, such as the double 2.0.
    EXPECT_EQ(QVariant(QStringLiteral("OAL3564S")), answers.value("SA_ControllerName"));
    EXPECT_EQ(QVariant(30043), answers.value("IP_SensorType")) << "refined by the model name";
    EXPECT_EQ(QVariant(2.0), answers.value("SA_Range"));
    EXPECT_EQ(QVariant(QStringLiteral("x=\"1\" \\")), answers.value("SA_CompleteAnswer"));
    EXPECT_FALSE(answers.contains("Old"));
}

TEST_F(InformationTest, TheDriverVersionIsItsText)
{
    // Called on the class, so the version can be read without creating an instance.
    EXPECT_EQ(QStringLiteral("9.8.7 (fake)"), SensorInstance::dllVersion());
}

}  // namespace
