// Measuring rates, binary state reads, synchronisation and trigger queries
// (fake driver).
#include "NivoraQtTestSupport.h"

#include "NivoraQt/SpecialSensorInstance.h"

#include <memory>

using namespace NivoraQt;

namespace {

// Checks how sampleTime gets a measuring rate, how binary states are read, and how synchronisation
// and trigger queries are answered. Depending on the sensor type the rate comes from a driver
// command and its table or scaling, from a fixed value, or from stored information together with
// the autostart mode. A rate of 0 with result 0 means that no rate is known, not that the call
// failed. The tests steer the driver's side with onCommand handlers and read the sent commands
// back from the fake.
class RatesTest : public FakeDriverTest {};

TEST_F(RatesTest, RatesReadFromTheSensorThroughItsTable)
{
    struct Row {
        int type;
        const char* command;
        const char* parameter;
        bool real;  // the answer is a double
        double answer;
        double rate;
    } rows[] = {
        {2, "Get_Settings", "SA_Speed", false, 2, 0.625},
        {5, "Get_Settings", "SA_Speed", false, 3, 20.0},
        {2, "Get_Settings", "SA_Speed", false, 7, 0.0},
        {13, "Get_Status", "SA_SRIndex", false, 6, 15.625},
        {16, "Get_SRIndex", "SA_SRIndex", false, 13, 7.8125},
        {33, "Get_SampleTime", "SA_SampleTime", true, 0.5, 2000.0},
        {33, "Get_SampleTime", "SA_SampleTime", true, 0.0, 0.0},
        {43, "Get_Samplerate", "SA_Measrate", true, 2500.0, 2.5},
        // The inductive bus controllers as every bus sensor (RYK has no simulator map).
        {70043, "Get_Samplerate", "SA_Measrate", true, 4000.0, 4.0},
        {320043, "Get_Samplerate", "SA_Measrate", true, 1000.0, 1.0},
        {30, "Get_Samplerate", "SA_Measrate", true, 4.0, 4.0},
        // The layerPROBE answers as the R-Pak it is built on, the QNV894x as
        // the other confocal controllers.
        {48, "Get_Samplerate", "SA_Measrate", true, 1.0, 1.0},
        {64, "Get_Samplerate", "SA_Measrate", true, 2.5, 2.5},
        {67, "Get_Samplerate", "SA_Measrate", true, 10.0, 10.0},
    };
    // Three conversions are covered. An index is looked up in a table, so index 2 of type 2 gives
    // 0.625 and the unlisted index 7 gives 0. A sample time is inverted, 1000 / 0.5 = 2000, with a
    // time of 0 giving 0 instead of a division by zero. A rate is divided by 1000 for the bus
    // types, 2500 to 2.5, and taken as it is for the others.
    for (const Row& row : rows) {
        FakeNivora::reset();
        FakeNivora::onCommand(row.command, [&](FakeNivora::Instance& in) {
            // The answer must be stored in the type the sensor would use, because integers and
            // doubles are set through different functions.
            if (row.real)
                in.setDouble(row.parameter, row.answer);
            else
                in.setInt(row.parameter, int(row.answer));
            return 0;
        });
        // The factory is used so that a type with a class of its own is tested through that class.
        std::unique_ptr<SensorInstance> sensor(createSensorInstanceForType(row.type, 0));
        // Starts at -1, which no row expects, so a rate of 0 proves that the call wrote it.
        double rate = -1.0;
        EXPECT_EQ(0, sensor->sampleTime(&rate)) << row.type;
        EXPECT_DOUBLE_EQ(row.rate, rate) << row.type << " " << row.answer;
    }
}

TEST_F(RatesTest, AFailingReadIsReturnedWithoutRate)
{
    FakeNivora::onCommand("Get_Settings", [](FakeNivora::Instance& in) { return in.fail(-8, "-8 (T): x, none"); });
    SensorInstance sensor(2, 0);
    double rate = -1.0;
    QString text;
    EXPECT_EQ(-8, sensor.sampleTime(&rate, &text));
    // The output is set to 0 even on failure; the caller's earlier value does not survive.
    EXPECT_EQ(0.0, rate);
    EXPECT_EQ(QStringLiteral("-8 (T): x, none"), text);
}

TEST_F(RatesTest, FixedRatesNeedNoDriverCall)
{
    struct Row {
        int type;
        double rate;
    } rows[] = {{1, 1.0},     {9, 2.3},  {37, 2.5},    {10053, 0.02}, {72, 0.02},
                {30053, 0.0}, {25, 0.0}, {99999, 0.0}, {17, 0.0}};
    for (const Row& row : rows) {
        FakeNivora::reset();
        SensorInstance sensor(row.type, 0);
        // Counted after the instance exists, so commands sent while creating it do not spoil the
        // comparison.
        const size_t before = FakeNivora::commands().size();
        double rate = -1.0;
        EXPECT_EQ(0, sensor.sampleTime(&rate));
        EXPECT_DOUBLE_EQ(row.rate, rate) << row.type;
        EXPECT_EQ(before, FakeNivora::commands().size()) << row.type;
    }
}

TEST_F(RatesTest, KH1466ComputesItsRateFromIndexAndAveraging)
{
    struct Row {
        int index, type, count;
        double rate;
    } rows[] = {{1, 3, 2, 7.2 / 7.0}, {1, 1, 2, 7.2}, {3, 3, 2, 0.0}, {0, 3, -1, 0.0}, {2, 3, 0, 14.4 / 3.0}};
    // The index picks a base rate, 7.2 for 1 and 14.4 for 2, and averaging type 3 divides it. The
    // count is not the divisor itself: count 2 divides by 7 and count 0 by 3. With averaging type
    // 1 the count is ignored, and index 3 has no rate.
    for (const Row& row : rows) {
        FakeNivora::reset();
        FakeNivora::onCommand("Get_Settings", [&](FakeNivora::Instance& in) {
            in.setInt("SA_SRIndex", row.index);
            in.setInt("SA_AvrType", row.type);
            in.setInt("SA_AvrNbr", row.count);
            return 0;
        });
        SensorInstance kh(28, 0);
        double rate = -1.0;
        EXPECT_EQ(0, kh.sampleTime(&rate));
        EXPECT_DOUBLE_EQ(row.rate, rate) << row.index << "/" << row.type << "/" << row.count;
    }
}

TEST_F(RatesTest, RangefinderRatesFollowTheirTrackingMode)
{
    SpecialSensorInstancePRK445x7x prk(21, 0);
    // Without a tracking mode the rate is frequency / average / 1000, here 2000 / 4 / 1000 = 0.5.
    prk.storeSensorInformation({{"SA_MeasFrequency", 2000}, {"SA_Average", 4}}, 1);
    double rate = -1.0;
    EXPECT_EQ(0, prk.sampleTime(&rate));
    EXPECT_DOUBLE_EQ(0.5, rate);
    // Mode 5 replaces the calculated 0.5 by 0.02 although the stored values are the same.
    prk.setAutostartMode(5);
    EXPECT_EQ(0, prk.sampleTime(&rate));
    EXPECT_DOUBLE_EQ(0.02, rate);
    // Merged into entry 1, so the frequency stays and only the average changes. Mode 5 is still
    // set, but an average of 0 now takes its rate away too.
    prk.storeSensorInformation({{"SA_Average", 0}}, 1);
    EXPECT_EQ(0, prk.sampleTime(&rate));
    EXPECT_DOUBLE_EQ(0.0, rate) << "no averaging known: no rate";

    SpecialSensorInstancePRK442x short442(0);
    short442.storeSensorInformation({{"SA_MeasureTime", 2}}, 1);
    struct Row {
        int mode;
        double rate;
    } rows[] = {{0, 1.0 / 480.0}, {1, 1.0 / 300.0}, {3, 0.05}, {2, 0.01}, {4, 0.0}};
    // The stored measure time stays the same for all rows, so the differences come from the mode
    // alone; mode 4 has no rate.
    for (const Row& row : rows) {
        short442.setAutostartMode(row.mode);
        EXPECT_EQ(0, short442.sampleTime(&rate));
        EXPECT_DOUBLE_EQ(row.rate, rate) << row.mode;
    }
    SensorInstance plain(20, 0);
    EXPECT_EQ(0, plain.sampleTime(&rate));
    EXPECT_DOUBLE_EQ(0.0, rate) << "without the rangefinder class no mode is known";
}

TEST_F(RatesTest, BinaryStatesOfASingleSensorAndTheirSleepTimes)
{
    FakeNivora::onCommand("Get_Measure", [](FakeNivora::Instance& in) {
        // The handler sees type 43 for an instance made with 100043: the variant is known to this
        // layer only, and the driver gets the basic type.
        in.setBinary("SA_BinaryState", in.type() == 43 ? std::string("\x01\x02\x03", 3) : std::string("\x01", 1));
        return 0;
    });
    SensorInstance pyrometer(100043, 0);
    pyrometer.setSingleSensorSleepTime(0.5);
    QVector<QByteArray> blocks;
    QVector<int> sizes;
    ASSERT_EQ(0, pyrometer.readBinaryStates(&blocks, &sizes));
    const FakeNivora::Command measure = FakeNivora::commands(pyrometer.handle()).back();
    // The sleep time of 0.5 is raised to 1.0, the lower limit, while the 3.0 set further down
    // passes unchanged.
    EXPECT_DOUBLE_EQ(1.0, measure.doubleOf("CP_MinSleepTime"));
    EXPECT_DOUBLE_EQ(-1.0, measure.doubleOf("CP_SleepBeforeSensorCommand"));
    EXPECT_DOUBLE_EQ(40.0, measure.doubleOf("CP_MaxSleepTime"));
    EXPECT_EQ((QVector<QByteArray>{QByteArray("\x01\x02\x03", 3)}), blocks);
    EXPECT_EQ(QVector<int>{3}, sizes);

    pyrometer.setSingleSensorSleepTime(3.0);
    pyrometer.readBinaryStates(&blocks, &sizes);
    EXPECT_DOUBLE_EQ(3.0, FakeNivora::commands(pyrometer.handle()).back().doubleOf("CP_MinSleepTime"));

    SensorInstance coil(20043, 0);
    FakeNivora::onCommand("Get_Measure", [](FakeNivora::Instance& in) {
        in.setBinary("SA_BinaryState", "\x07");
        return 0;
    });
    // Emptied so that the comparisons below see only what the coil's read delivers.
    blocks.clear();
    sizes.clear();
    ASSERT_EQ(0, coil.readBinaryStates(&blocks, &sizes));
    // The sleep before the command depends on the variant: 0 for 20043 but -1 for 100043, though
    // both are type 43 to the driver.
    EXPECT_DOUBLE_EQ(0.0, FakeNivora::commands(coil.handle()).back().doubleOf("CP_SleepBeforeSensorCommand"));
    EXPECT_EQ(QVector<QByteArray>{QByteArray()}, blocks) << "one byte is no block, but the entry stays";
    // Sizes and blocks stay in step by index: the size tells that one byte came, while the block
    // at the same place is empty.
    EXPECT_EQ(QVector<int>{1}, sizes);
}

TEST_F(RatesTest, SynchronisationAndTriggerQueries)
{
    // Captured by reference, so changing the variable later changes the driver's answer without a
    // new handler.
    int syncMode = 1;
    FakeNivora::onCommand("Is_SyncModeActive", [&](FakeNivora::Instance& in) {
        in.setInt("CA_SyncModeActive", syncMode > 0 ? 1 : 0);
        in.setInt("CA_SyncMode", syncMode);
        return 0;
    });
    FakeNivora::onCommand("Is_TriggerModeActive", [](FakeNivora::Instance& in) {
        in.setInt("CA_TriggerModeActive", 1);
        return 0;
    });
    SensorInstance sensor(49, 0);
    // Mode 1 counts as some synchronisation but not as the one isSyncModeActive() asks for; mode 3
    // satisfies both.
    EXPECT_FALSE(sensor.isSyncModeActive());
    EXPECT_TRUE(sensor.isAnySyncModeActive());
    syncMode = 3;
    EXPECT_TRUE(sensor.isSyncModeActive());
    EXPECT_TRUE(sensor.isTriggerModeActive());
    // The handlers would answer yes for the group as well, so the two negative results come from
    // its type 57.
    SensorInstance group(57, 0);
    EXPECT_FALSE(group.isTriggerModeActive());
    EXPECT_FALSE(group.isAnySyncModeActive());
    EXPECT_EQ(0, sensor.disableSyncMode());
    EXPECT_EQ(0, sensor.disableTriggerMode());
    const auto names = FakeNivora::commandNames(sensor.handle());
    EXPECT_TRUE(contains(names, "Disable_SyncMode") && contains(names, "Disable_TriggerMode"));
}

TEST_F(RatesTest, ATypeWithoutTheModeIsNoErrorButOtherFailuresAre)
{
    // The driver refuses both queries for a type without the mode; such a
    // sensor is neither synchronised nor triggered, and nothing is shown.
    auto refuse = [](const char* location) {
        // The location pointer is captured by value because refuse() has returned long before the
        // handler runs; a reference to its parameter would dangle.
        return [location](FakeNivora::Instance& in) {
            return in.fail(-1, std::string("-1 (ERR_FUNCTION_NOT_SUPPORTED): ") + location);
        };
    };
    FakeNivora::onCommand("Is_SyncModeActive", refuse("ZKSensor::IsSyncModeActive"));
    FakeNivora::onCommand("Is_TriggerModeActive", refuse("ZKSensor::IsTriggerModeActive"));
    FakeNivora::onCommand("Get_Info", [](FakeNivora::Instance& in) {
        return in.fail(-8, "-8 (ERR_TIMEOUT_READING_FROM_SENSOR): R::A, no answer");
    });
    SensorInstance sensor(42, 0);
    ErrorRecorder errors(sensor);
    EXPECT_FALSE(sensor.isSyncModeActive());
    EXPECT_FALSE(sensor.isAnySyncModeActive());
    EXPECT_FALSE(sensor.isTriggerModeActive());
    // value(0) gives an empty report when the list is empty, so the message can be built even when
    // the check passes.
    EXPECT_EQ(0, errors.count()) << errors.reports().value(0).text.toStdString();
    // The refusals were taken from the driver: the next failure reports only itself.
    QString text;
    EXPECT_EQ(-8, sensor.sensorCommand("Get_Info", &text));
    EXPECT_EQ(QStringLiteral("-8 (ERR_TIMEOUT_READING_FROM_SENSOR): R::A, no answer"), text);
    ASSERT_EQ(1, errors.count());

    // A query that fails for another reason is still reported.
    FakeNivora::onCommand("Is_SyncModeActive", [](FakeNivora::Instance& in) {
        return in.fail(-8, "-8 (ERR_TIMEOUT_READING_FROM_SENSOR): S::I, no answer");
    });
    // The result is false here as well as for an unsupported mode, so only the signal shows that
    // the state could not be read.
    EXPECT_FALSE(sensor.isAnySyncModeActive());
    // The count includes the Get_Info failure from before, so the new report is at index 1.
    ASSERT_EQ(2, errors.count());
    EXPECT_EQ(QStringLiteral("Is_SyncModeActive"), errors.reports()[1].command);
    EXPECT_EQ(-8, errors.reports()[1].code);
}

}  // namespace
