// The losses the driver tells in its -26 reports, as the acquisition learns
// them: the counts its texts name, added up, and which transfer's values
// they lie in front of.
#include "NivoraQtTestSupport.h"

using NivoraQt::SensorInstance;

namespace {

class DataLossTest : public FakeDriverTest {};

TEST(DataLossReport, TheDriversFormsAreCountedAndAddedUp)
{
    struct Row {
        const char* line;
        int valuesPerFrame;
        qint64 frames;
        qint64 values;
        bool uncounted;
    } rows[] = {
        {"-26 (ERR_WARNING): ZKSensor::CollectErrors, Ringbuffer overflow: 4000 bytes, complete: 1000 values.", 2, 500,
         0, false},
        {"-26 (ERR_WARNING): ZKSensor::CollectErrors, Synchronization lost: 281 bytes, complete: at least 34 values.",
         17, 2, 0, false},
        // The clear's part follows the overflow's in one line.
        {"-26 (ERR_WARNING): ZKSensor::CollectErrors, Ringbuffer overflow: 12 bytes, complete: 3 values. Unread data "
         "cleared before command 'Get_Info': 2308 bytes, complete: 577 values.",
         1, 580, 0, false},
        {"-26 (ERR_WARNING): EthQJ4618::CheckPacketHeader, Packet counter does not match. Lost (101 frames, 303 "
         "values)",
         3, 101, 0, false},
        {"-26 (ERR_WARNING): SensorVQ::ReadData, DATA: Packet counter does not match. Lost (7 frames, 3000000000 "
         "values)",
         0, 7, 0, false},
        // Without the frame width the values stay values.
        {"-26 (ERR_WARNING): ZKSensor::CollectErrors, Ringbuffer overflow: 40 bytes, complete: 10 values.", 0, 0, 10,
         false},
        // A loss that names no count: bytes of no known frame, a time.
        {"-26 (ERR_WARNING): ZKSensor::CollectErrors, Synchronization lost: 40 bytes.", 4, 0, 0, true},
        {"-26 (ERR_WARNING): SensorLPA::DataAvail, the data link was down for 3012 ms, its samples are lost", 17, 0, 0,
         true},
        // A card's or adapter's overflow: the frames it counted, or none.
        {"-23 (ERR_OVERFLOW): HWQJ8662_Eth::CheckHWErrorAsync, QJ8662_ETH packet counter mismatch! 12 frames lost.", 3,
         12, 0, false},
        {"-23 (ERR_OVERFLOW): HWQJ8662::CheckHWErrorAsync, FIFO on QJ8662 card had an overflow!\r\nQJ8662 kernel "
         "ring buffer overflow! 96 bytes lost.",
         1, 0, 0, true},
        // No loss at all, or not a warning.
        {"-26 (ERR_WARNING): ZKSensor::OutputChanged, Datarate has changed from 1000.0 to 500.0. Clearing complete "
         "data ringbuffer (0 bytes, 0 values)",
         1, 0, 0, false},
        {"-23 (ERR_OVERFLOW): MultiSensor::CheckSynchronizedData, complete: 10 values.", 1, 0, 0, false},
        {"-7 (ERR_HW_COMMUNICATION): ZKSensor::InterfaceClosed, connection lost", 1, 0, 0, false},
    };
    for (const Row& row : rows) {
        const SensorInstance::DataLoss loss = SensorInstance::dataLossOfReport(row.line, row.valuesPerFrame);
        EXPECT_EQ(row.frames, loss.frames) << row.line;
        EXPECT_EQ(row.values, loss.values) << row.line;
        EXPECT_EQ(row.uncounted, loss.uncounted) << row.line;
    }
}

// What any call was told before a transfer's count lies in front of its
// values; the width of the description's frames turns values into frames.
TEST_F(DataLossTest, LossesToldBeforeATransferLieInFrontOfItsValues)
{
    FakeNivora::onCommand("Get_TransmittedDataInfo", [](FakeNivora::Instance& in) {
        in.setInt("IA_ValuesPerFrame", 2);
        in.setInt("IA_MaxValuesPerFrame", 2);
        in.setDouble("IA_Datarate", 1000.0);
        return 0;
    });
    FakeNivora::onCommand("Get_Info", [](FakeNivora::Instance& in) {
        return in.fail(-26, "-26 (ERR_WARNING): ZKSensor::CollectErrors, Ringbuffer overflow: 80 bytes, complete: "
                            "20 values.");
    });
    SensorInstance sensor(49, 0);
    ASSERT_EQ(0, sensor.openSensor());
    ASSERT_EQ(0, sensor.transmittedDataInfo(nullptr));
    FakeNivora::Instance& fake = *FakeNivora::instance(sensor.handle());
    QVector<double> values;
    double stamp = 0.0;

    sensor.sensorCommand(QStringLiteral("Get_Info"));
    fake.failNextDataAvail(-26, "-26 (ERR_WARNING): ZKSensor::CollectErrors, Unread data cleared before command "
                                "'Get_Info': 24 bytes, complete: 6 values.");
    fake.pushValues({1, 2, 3, 4}, 0.0);
    SensorInstance::DataLoss loss;
    EXPECT_EQ(0, sensor.transferData(&values, &stamp, nullptr, &loss)) << "the values came";
    EXPECT_EQ(4, values.size());
    EXPECT_EQ(13, loss.frames) << "10 frames told to the command, 3 to the transfer";
    EXPECT_FALSE(loss.uncounted);

    // Told once: the next transfer has none to add.
    fake.pushValues({5, 6}, 0.0);
    SensorInstance::DataLoss next;
    ASSERT_EQ(0, sensor.transferData(&values, &stamp, nullptr, &next));
    EXPECT_TRUE(next.isEmpty());

    // A run starts without the losses told before it.
    sensor.sensorCommand(QStringLiteral("Get_Info"));
    sensor.forgetDataLoss();
    fake.pushValues({7, 8}, 0.0);
    ASSERT_EQ(0, sensor.transferData(&values, &stamp, nullptr, &next));
    EXPECT_TRUE(next.isEmpty());
}

// A card's overflow comes with the values that did arrive: they are
// delivered, the loss in front of them, whether the count or the read told it.
TEST_F(DataLossTest, AnOverflowDeliversTheValuesThatCame)
{
    SensorInstance sensor(49, 0);
    ASSERT_EQ(0, sensor.openSensor());
    FakeNivora::Instance& fake = *FakeNivora::instance(sensor.handle());
    QVector<double> values;
    double stamp = 0.0;
    const std::string counted =
        "-23 (ERR_OVERFLOW): HWQJ8662_Eth::CheckHWErrorAsync, QJ8662_ETH packet counter mismatch! 12 frames lost.";

    fake.failNextDataAvail(-23, counted);
    fake.pushValues({1, 2, 3}, 0.0);
    SensorInstance::DataLoss loss;
    sensor.transferData(&values, &stamp, nullptr, &loss);
    EXPECT_EQ(3, values.size()) << "told by the count";
    EXPECT_EQ(12, loss.frames);

    fake.pushValues({4, 5}, 0.0);
    fake.failNextTransfer(-23, counted);
    loss = SensorInstance::DataLoss();
    EXPECT_EQ(-23, sensor.transferData(&values, &stamp, nullptr, &loss));
    EXPECT_EQ(2, values.size()) << "told by the transfer";
    EXPECT_EQ(12, loss.frames) << "in front of the values it took";

    fake.pushValues({6}, 0.0);
    fake.failNextTransfer(-23, "-23 (ERR_OVERFLOW): HWQJ8669::CheckHWErrorAsync, FIFO on QJ8669 card had an overflow!");
    loss = SensorInstance::DataLoss();
    sensor.transferData(&values, &stamp, nullptr, &loss);
    EXPECT_EQ(1, values.size());
    EXPECT_TRUE(loss.uncounted);
    fake.pushValues({7}, 0.0);
    loss = SensorInstance::DataLoss();
    ASSERT_EQ(0, sensor.transferData(&values, &stamp, nullptr, &loss));
    EXPECT_TRUE(loss.isEmpty()) << "told once";

    // A group out of step keeps its values for after the realignment.
    fake.failNextDataAvail(-23, "-23 (ERR_OVERFLOW): MultiSensor::CheckSynchronizedData, sensor 2");
    fake.pushValues({8, 9}, 0.0);
    EXPECT_EQ(-23, sensor.transferData(&values, &stamp, nullptr, &loss));
    EXPECT_EQ(0, values.size());
    EXPECT_TRUE(loss.isEmpty());
}

}  // namespace
