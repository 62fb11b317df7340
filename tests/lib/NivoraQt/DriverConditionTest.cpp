// What a driver report means beyond its code, known from the report's
// origin: a reworded message, or an origin only named in the message,
// changes nothing.
#include "NivoraQtTestSupport.h"

#include <thread>

using NivoraQt::SensorInstance;
using Condition = SensorInstance::DriverCondition;

namespace {

class DriverConditionTest : public FakeDriverTest {};

// Each row is reported by the fake as the failure of a command. The condition depends on the code
// and the origin in front of the first comma; what follows the comma may change freely, and an
// origin found there does not count.
TEST_F(DriverConditionTest, TheOriginDecidesNotTheWording)
{
    // The code is what the driver call returns, the report what it then tells as error text. They
    // can differ: in the row with two lines the second line decides.
    struct Row {
        const char* name;
        int code;
        std::string report;
        Condition expected;
    } rows[] = {
        {"output changed", -26,
         "-26 (ERR_WARNING): ZKSensor::OutputChanged, Datarate has changed from 1000.0 to 500.0. Clearing complete "
         "data ringbuffer (0 bytes, 0 values)",
         Condition::OutputChanged},
        {"output changed, reworded", -26, "-26 (ERR_WARNING): ZKSensor::OutputChanged, new frame layout",
         Condition::OutputChanged},
        {"output changed, no message", -26, "-26 (ERR_WARNING): ZKSensor::OutputChanged", Condition::OutputChanged},
        {"video first", -26,
         "-26 (ERR_WARNING): SensorVQ::CheckDataConvPossible, First the video signal must be read "
         "(Get_VideoStreamSignal) before sensor data can be transfered",
         Condition::VideoSignalNotRead},
        {"video first, reworded", -26, "-26 (ERR_WARNING): SensorVQ::CheckDataConvPossible, read the video first",
         Condition::VideoSignalNotRead},
        {"group out of sync", -23, "-23 (ERR_OVERFLOW): MultiSensor::CheckSynchronizedData, sensor 2",
         Condition::GroupOutOfSync},
        {"another overflow", -23, "-23 (ERR_OVERFLOW): SensorVQ::ReadData, buffer full", Condition::None},
        {"origin only in the message", -26, "-26 (ERR_WARNING): D::P, after ZKSensor::OutputChanged", Condition::None},
        {"origin with another code", -7, "-7 (ERR_HW_COMMUNICATION): ZKSensor::OutputChanged, gone", Condition::None},
        {"second line", -16,
         "-16 (ERR_SENSOR_ANSWER_ERROR): A::B, first\r\n-26 (ERR_WARNING): ZKSensor::OutputChanged, second",
         Condition::OutputChanged},
        {"no code", -26, "ZKSensor::OutputChanged, text", Condition::None},
    };
    // A reset drops the instances of the fake too, so the SensorInstance has to be created after
    // it in each pass.
    for (const Row& row : rows) {
        FakeNivora::reset();
        // The handler refers to the row instead of copying it, which works because the command
        // runs within the same pass of the loop.
        FakeNivora::onCommand("Get_Info", [&row](FakeNivora::Instance& in) { return in.fail(row.code, row.report); });
        SensorInstance instance(49, 0);
        instance.sensorCommand(QStringLiteral("Get_Info"));
        EXPECT_EQ(row.expected, SensorInstance::lastDriverCondition()) << row.name;
        // A call without error leaves none.
        FakeNivora::onCommand("Get_Info", [](FakeNivora::Instance&) { return 0; });
        // Checks that the condition is set back by a success. Otherwise a caller would see an old
        // change again after a later call.
        instance.sensorCommand(QStringLiteral("Get_Info"));
        EXPECT_EQ(Condition::None, SensorInstance::lastDriverCondition()) << row.name;
    }
}

// lastDriverCondition is static, so it belongs to no instance. The test shows that it is kept per
// thread: the reading thread can still ask for it after another thread had an error on the same
// sensor.
TEST_F(DriverConditionTest, AReadKeepsItsConditionWhateverAnotherThreadRecords)
{
    SensorInstance instance(49, 0);
    FakeNivora::instance(instance.handle())
        ->failNextDataAvail(-26, "-26 (ERR_WARNING): ZKSensor::OutputChanged, any words at all");
    QVector<double> values;
    double stamp = 0.0;
    // No values are waiting and the layout has changed, so the warning becomes the result of the
    // transfer.
    EXPECT_EQ(-26, instance.transferData(&values, &stamp));
    FakeNivora::onCommand("Get_Other", [](FakeNivora::Instance& in) { return in.fail(-8, "-8 (X): Y::Z, other"); });
    // The other thread records its own error, which has no special condition, and sees just that.
    // It is joined before the check below, so its error has surely been recorded by then.
    std::thread other([&instance]() {
        instance.sensorCommand(QStringLiteral("Get_Other"));
        EXPECT_EQ(Condition::None, SensorInstance::lastDriverCondition());
    });
    other.join();
    EXPECT_EQ(Condition::OutputChanged, SensorInstance::lastDriverCondition());
}

// A new frame layout told with values of it waiting: the transfer hands them
// over and still answers the change, so the caller reads them under the new
// layout and not into the old channels.
TEST_F(DriverConditionTest, AnOutputChangeToldWithItsValuesIsTheTransfersResult)
{
    const std::string report = "-26 (ERR_WARNING): ZKSensor::OutputChanged, OutputData has changed. Clearing "
                               "complete data ringbuffer (0 bytes, 0 values)";
    SensorInstance instance(49, 0);
    ASSERT_EQ(0, instance.openSensor());
    // The temporary shared pointer is gone after this line. The reference stays valid because the
    // fake's own table holds the instance until it is released or reset.
    FakeNivora::Instance& fake = *FakeNivora::instance(instance.handle());
    // The change and the three values meet in a single transfer, as the fake gives out the count
    // together with the failure.
    fake.failNextDataAvail(-26, report);
    fake.pushValues({1, 2, 3}, 0.0);
    QVector<double> values;
    double stamp = 0.0;
    QString text;
    // Other warnings let the transfer return 0; this one has to come through, since the three
    // values already belong to the new layout.
    EXPECT_EQ(-26, instance.transferData(&values, &stamp, &text));
    EXPECT_EQ(3, values.size());
    EXPECT_EQ(Condition::OutputChanged, SensorInstance::lastDriverCondition());
    EXPECT_EQ(QString::fromStdString(report), text);

    // Told once.
    fake.pushValues({4}, 0.0);
    // The failure was set for one call, so the next transfer succeeds and also clears the text and
    // the condition left by the first.
    EXPECT_EQ(0, instance.transferData(&values, &stamp, &text));
    EXPECT_EQ(Condition::None, SensorInstance::lastDriverCondition());
    EXPECT_TRUE(text.isEmpty());
}

}  // namespace
