// The stream description and the transfer with state words split into
// outputs and binary state blocks inserted (fake driver).
#include "NivoraQtTestSupport.h"

using namespace NivoraQt;

namespace {

// A sensor of two values per frame, the second its state word with three
// one-bit fields.
class DataTransferTest : public FakeDriverTest {
protected:
    // Both handlers are set after the base class has done its own set-up. A test that needs other
    // answers registers its handler again under the same command name, which replaces the one from
    // here, and does so before it asks for the description.
    void SetUp() override
    {
        FakeDriverTest::SetUp();
        // The name given here has to match a channel name of Get_TransmittedDataInfo below, here
        // the second one. That match is what marks the channel as the state word.
        FakeNivora::onCommand("Get_SensorStateDescription", [](FakeNivora::Instance& in) {
            in.setText("SA_StateSignalName", "State");
            // One line per field: the bit mask, the field's name and its value texts. The masks 1,
            // 2 and 4 show up again as the kinds of the added channels and as the keys of
            // valueNames.
            in.setText("SA_SensorStateDescription",
                       "0x00000001: Bit A:off|on\r\n0x00000002: Bit B:off|on\r\n0x00000004: Bit C:off|on\r\n");
            return 0;
        });
        // The driver itself speaks of two values per frame. Larger counts seen in the tests come
        // from SensorInstance, which adds the fields behind the state word.
        FakeNivora::onCommand("Get_TransmittedDataInfo", [](FakeNivora::Instance& in) {
            in.setInt("IA_ValuesPerFrame", 2);
            in.setInt("IA_MaxValuesPerFrame", 2);
            in.setDouble("IA_Datarate", 1000.0);
            in.setText("IA_Scaled_Name1", "Distance (scaled)");
            in.setText("IA_Scaled_Unit1", "mm");
            in.setText("IA_Scaled_Name2", "State");
            return 0;
        });
    }
};

// Describes the stream first and transfers afterwards, since the description sets up the expansion
// that transferData then applies to the values.
TEST_F(DataTransferTest, StateWordsAreSplitIntoTheirFields)
{
    SensorInstance sensor(49, 0);
    ASSERT_EQ(0, sensor.openSensor());
    TransmittedDataInfo info;
    ASSERT_EQ(0, sensor.transmittedDataInfo(&info));
    EXPECT_DOUBLE_EQ(1000.0, info.dataRate);
    // Two driver values plus three one-bit fields make five values per frame.
    EXPECT_EQ(5, info.valuesPerFrame);
    ASSERT_EQ(5, info.signalDescriptions.size());
    const QStringList names = {"Distance", "State", "State: Bit A", "State: Bit B", "State: Bit C"};
    // An ordinary value has kind 0, the whole state word 65535, and a single field carries its own
    // bit mask.
    const QVector<int> kinds = {0, 65535, 1, 2, 4};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(names[i], info.signalDescriptions[i].scaledName) << i;
        EXPECT_EQ(kinds[i], info.signalDescriptions[i].kind) << i;
    }
    EXPECT_EQ(QStringLiteral("mm"), info.signalDescriptions[0].scaledUnit);
    EXPECT_DOUBLE_EQ(1.0, info.signalDescriptions[2].scaledRangeMax) << "two value texts: 0 to 1";
    // The sensor index counts from 0 here, so index 1 asks for a second sensor, which has no state
    // table and gives an empty list.
    EXPECT_EQ((QList<uint>{1, 2, 4}), sensor.sensorStateBitMasks(0));
    EXPECT_TRUE(sensor.sensorStateBitMasks(1).isEmpty());

    // Two whole frames and the first value of a third. In the first frame the state 6 is binary
    // 110: Bit A is 0, Bit B and Bit C are 1. In the second the state is the negative value -5,
    // which cannot be taken apart into bits.
    FakeNivora::instance(sensor.handle())->pushValues({1.5, 6.0, 2.5, -5.0, 7.0}, 1234.5);
    QVector<double> values;
    double stamp = 0.0;
    ASSERT_EQ(0, sensor.transferData(&values, &stamp));
    EXPECT_DOUBLE_EQ(1234.5, stamp);
    // Each frame grows from 2 to 5 values: 1.5 and 6 are followed by 0, 1, 1, and 2.5 and -5 by
    // three copies of -5. The lone 7 has no state word behind it and is not handed on.
    EXPECT_EQ((QVector<double>{1.5, 6, 0, 1, 1, 2.5, -5, -5, -5, -5}), values)
        << "an error value stands for every field; the part frame is dropped";
}

// With splitting off the description keeps the driver's two channels, and the state 6 arrives as
// one number without 0, 1, 1 behind it.
TEST_F(DataTransferTest, WithoutSplittingOnlyTheStateRecordIsDescribed)
{
    SensorInstance sensor(49, 0);
    ASSERT_EQ(0, sensor.openSensor());
    // Switched off before the description is read, because that call decides how the following
    // transfers expand the frames.
    sensor.setSplitStatesIntoBits(false);
    TransmittedDataInfo info;
    ASSERT_EQ(0, sensor.transmittedDataInfo(&info));
    EXPECT_EQ(2, info.valuesPerFrame);
    EXPECT_EQ(2, info.signalDescriptions.size());
    EXPECT_FALSE(sensor.includesAdditionalInfo());
    FakeNivora::instance(sensor.handle())->pushValues({1.5, 6.0}, 1.0);
    QVector<double> values;
    double stamp = 0.0;
    ASSERT_EQ(0, sensor.transferData(&values, &stamp));
    EXPECT_EQ((QVector<double>{1.5, 6.0}), values);
}

// The third argument tells whether the description belongs to the running acquisition. Only the
// call with true may change how transferData expands; a call with false just looks at the plain
// layout.
TEST_F(DataTransferTest, AViewsDescriptionLeavesTheRunningExpansionAlone)
{
    SensorInstance sensor(49, 0);
    ASSERT_EQ(0, sensor.openSensor());
    TransmittedDataInfo acquisition;
    ASSERT_EQ(0, sensor.transmittedDataInfo(&acquisition, nullptr, true));
    TransmittedDataInfo view;
    // If this call replaced the stored expansion, the transfer below would deliver two values
    // instead of five.
    ASSERT_EQ(0, sensor.transmittedDataInfo(&view, nullptr, false));
    EXPECT_EQ(2, view.signalDescriptions.size());
    EXPECT_EQ(2, view.valuesPerFrame);
    FakeNivora::instance(sensor.handle())->pushValues({1.0, 3.0}, 1.0);
    QVector<double> values;
    double stamp = 0.0;
    ASSERT_EQ(0, sensor.transferData(&values, &stamp));
    // The state 3 is binary 011, so the fields read 1, 1, 0. The expansion set up by the first
    // call is still in force.
    EXPECT_EQ((QVector<double>{1, 3, 1, 1, 0}), values);
}

// Without a state signal there is no frame to complete, so a part frame is handed on as well:
// three values come through although a frame has two.
TEST_F(DataTransferTest, WithoutStateSignalValuesPassUnchanged)
{
    // This handler succeeds without setting an answer, so the name of the state signal cannot be
    // found afterwards.
    FakeNivora::onCommand("Get_SensorStateDescription", [](FakeNivora::Instance&) { return 0; });
    SensorInstance sensor(49, 0);
    ASSERT_EQ(0, sensor.openSensor());
    TransmittedDataInfo info;
    ASSERT_EQ(0, sensor.transmittedDataInfo(&info));
    EXPECT_EQ(2, info.valuesPerFrame);
    FakeNivora::instance(sensor.handle())->pushValues({1, 2, 3}, 1.0);
    // Filled with old values on purpose: the transfer must replace the content and its size, not
    // write over the first three entries.
    QVector<double> values{9, 9, 9, 9, 9};
    double stamp = 0.0;
    ASSERT_EQ(0, sensor.transferData(&values, &stamp));
    EXPECT_EQ((QVector<double>{1, 2, 3}), values) << "exactly what the driver delivered";
    // The first call took the whole block from the fake. The second finds none and has to empty
    // the vector, or the caller would process the old values twice.
    ASSERT_EQ(0, sensor.transferData(&values, &stamp));
    EXPECT_TRUE(values.isEmpty()) << "nothing waiting: nothing handed on";
}

// A warning that tells of no changed layout is reported through the error signal, while the
// transfer goes on and returns 0.
TEST_F(DataTransferTest, AWarningOfTheDriverDoesNotStopTheTransfer)
{
    SensorInstance sensor(49, 0);
    ASSERT_EQ(0, sensor.openSensor());
    // The call is made for its effect, not its result: it sets up the expansion to five values
    // that is expected below, even with no place to put the description.
    ASSERT_EQ(0, sensor.transmittedDataInfo(nullptr));
    auto fake = FakeNivora::instance(sensor.handle());
    fake->pushValues({1.0, 1.0}, 1.0);
    // The fake still stores the number of waiting values before it returns this code, so the
    // transfer knows that two values can be fetched. The failure happens once.
    fake->failNextDataAvail(-26, "-26 (ERR_WARNING): R::A, Packet counter does not match");
    // Created after the opening calls, so that the count below covers the transfer alone.
    ErrorRecorder errors(sensor);
    QVector<double> values;
    double stamp = 0.0;
    EXPECT_EQ(0, sensor.transferData(&values, &stamp));
    EXPECT_EQ((QVector<double>{1, 1, 1, 0, 0}), values);
    ASSERT_EQ(1, errors.count());
    // The report names the command Data_Avail, and the text ends with the hint that is added to a
    // packet counter warning.
    EXPECT_EQ(QStringLiteral("Data_Avail"), errors.reports()[0].command);
    EXPECT_TRUE(errors.reports()[0].text.endsWith(" -> Please check hardware setup."));
}

// The driver tells a lost link at once, with the count of the values still
// waiting: they reach the caller first, and the loss comes with the call
// that finds none left.
TEST_F(DataTransferTest, ALostLinksWaitingValuesComeBeforeTheLoss)
{
    // No state signal, so the four values must arrive exactly as pushed.
    FakeNivora::onCommand("Get_SensorStateDescription", [](FakeNivora::Instance&) { return 0; });
    SensorInstance sensor(49, 0);
    ASSERT_EQ(0, sensor.openSensor());
    ASSERT_EQ(0, sensor.transmittedDataInfo(nullptr));
    auto fake = FakeNivora::instance(sensor.handle());
    fake->pushValues({1, 2, 3, 4}, 1.0);
    const std::string lost = "-7 (ERR_HW_COMMUNICATION): ZKSensor::InterfaceClosed, Hardware interface was closed "
                             "unexpected! Call CloseSensor before reopening the connection.";
    // Unlike failNextDataAvail this stays on, so both transfers below meet the same failure. They
    // differ in the count that comes with it: four values at the first, none at the second.
    fake->failEveryDataAvail(-7, lost);
    ErrorRecorder errors(sensor);
    QVector<double> values;
    double stamp = 0.0;
    QString text;
    // The return value, the text and the signals all stay silent here. A caller that stops at the
    // first error would otherwise lose the four values.
    EXPECT_EQ(0, sensor.transferData(&values, &stamp, &text));
    EXPECT_EQ((QVector<double>{1, 2, 3, 4}), values);
    EXPECT_TRUE(text.isEmpty()) << text.toStdString();
    EXPECT_EQ(0, errors.count()) << "the loss is not told before its values are taken";

    // Nothing is left to fetch, so the same driver answer now becomes the result and is reported
    // once.
    EXPECT_EQ(kHWCommunication, sensor.transferData(&values, &stamp, &text));
    EXPECT_TRUE(values.isEmpty());
    EXPECT_TRUE(text.contains(QStringLiteral("Hardware interface was closed unexpected!"))) << text.toStdString();
    ASSERT_EQ(1, errors.count());
    EXPECT_EQ(QStringLiteral("Data_Avail"), errors.reports()[0].command);
    EXPECT_EQ(kHWCommunication, errors.reports()[0].code);
}

// The source holds two frames of five values. Sensor 1 has its state at position 1, sensor 2 at
// position 3, and the -1 of sensor 3 means that there is none.
TEST(InsertArrays, BlocksReplaceTheStateValueOfTheirSensor)
{
    // Sensor 1 has no block this time, sensor 2 a 4-byte one, sensor 3 no
    // state signal at all.
    const double source[] = {10, 5, 20, 9, 30, 11, 6, 21, 8, 31};
    // A block of 4 bytes takes the place of one value, so a frame grows from 5 to 8 and two frames
    // need 16.
    double destination[16] = {};
    // The last two lists give the state position and the width in values for each sensor. An empty
    // block leaves the source value in place, so the 5 and the 6 of sensor 1 stay. Both frames get
    // the same block, and the byte 0xFF is read as 255, not as -1.
    SensorInstance::insertArrays(source, 10, destination, {QByteArray(), QByteArray("\x01\x02\x03\xFF", 4)}, 5,
                                 {1, 3, -1}, {1, 4, 1});
    EXPECT_EQ((std::vector<double>{10, 5, 20, 1, 2, 3, 255, 30, 11, 6, 21, 1, 2, 3, 255, 31}),
              std::vector<double>(destination, destination + 16));
}

// A group of two sensors whose states come as binary blocks of one and four bytes, next to a
// channel that belongs to neither.
class GroupTransferTest : public FakeDriverTest {
protected:
    void SetUp() override
    {
        FakeDriverTest::SetUp();
        // The details of the single sensors are set while the group is being opened; the suffixes
        // #S1 and #S2 count from 1.
        FakeNivora::onOpen([](FakeNivora::Instance& in) {
            in.setText("SA_SensorInformation#S1", "SA_Name=\"one\"");
            in.setText("SA_SensorInformation#S2", "SA_Name=\"two\"");
            return 0;
        });
        FakeNivora::onCommand("Get_DrvSetting", [](FakeNivora::Instance& in) {
            in.setInt("IA_SensorCount", 2);
            in.setInt("IA_SensorType#1", 43);
            in.setInt("IA_SensorType#2", 43);
            return 0;
        });
        FakeNivora::onCommand("Get_SensorStateDescription", [](FakeNivora::Instance& in) {
            in.setText("SA_StateSignalName", "State");
            in.setText("SA_SensorStateDescription", "");
            return 0;
        });
        // The index of the asked sensor is a sent parameter. The fake removes those after the
        // handler has returned, so it can still be read here.
        FakeNivora::onCommand("Get_Measure", [](FakeNivora::Instance& in) {
            const int sensor = in.value("IP_SensorIndex").i;
            if (sensor == 1)
                in.setBinary("SA_BinaryState#S1", "\x05");
            else
                in.setBinary("SA_BinaryState#S2", std::string("\x01\x02\x03\x04", 4));
            return 0;
        });
        // The number in front of a channel name ties it to its sensor. Timestamp has no such
        // number and must pass through untouched.
        FakeNivora::onCommand("Get_TransmittedDataInfo", [](FakeNivora::Instance& in) {
            in.setInt("IA_ValuesPerFrame", 5);
            in.setText("IA_Scaled_Name1", "#1_Distance");
            in.setText("IA_Scaled_Name2", "#1_State");
            in.setText("IA_Scaled_Name3", "#2_Distance");
            in.setText("IA_Scaled_Name4", "#2_State");
            in.setText("IA_Scaled_Name5", "Timestamp");
            return 0;
        });
    }
};

// Follows the blocks from the description to the transfer: names and frame size have to grow by
// the same amount, or values would land in the wrong channels.
TEST_F(GroupTransferTest, EachSensorsBlockGoesToItsOwnStatePosition)
{
    SensorInstance group(57, 0);
    group.setOpenParameters({{"IP_SensorCount", 2}});
    ASSERT_EQ(0, group.openSensor({{"IP_SensorCount", 2}, {"CP_LogSensorInformation", false}}));
    ASSERT_TRUE(group.hasSubSensors());
    ASSERT_EQ(2, group.stateDescription().sensorCount());
    TransmittedDataInfo info;
    ASSERT_EQ(0, group.transmittedDataInfo(&info));
    QStringList names;
    for (const SignalDescription& d : info.signalDescriptions)
        names << d.scaledName;
    // The four-byte state becomes four numbered channels, while the one-byte state keeps its
    // single name without a number.
    EXPECT_EQ((QStringList{"#1_Distance", "#1_State", "#2_Distance", "#2_State 1", "#2_State 2", "#2_State 3",
                           "#2_State 4", "Timestamp"}),
              names)
        << "a channel without a sensor number stays an ordinary value";
    // Five driver values, of which one is replaced by four: 5 - 1 + 4 = 8.
    EXPECT_EQ(8, info.valuesPerFrame);

    FakeNivora::instance(group.handle())->pushValues({10, 5, 20, 9, 77}, 1.0);
    QVector<double> values;
    double stamp = 0.0;
    ASSERT_EQ(0, group.transferData(&values, &stamp));
    // The 9 at the state position of sensor 2 gives way to its bytes 1, 2, 3, 4, and the 77 behind
    // it moves from position 4 to 7.
    EXPECT_EQ((QVector<double>{10, 5, 20, 1, 2, 3, 4, 77}), values);
}

// Error values lie below -1e10, and the distance from there is the code: -1e10 - 3 stands for code
// -3. The output text is written only for an error value of a sensor that has a table.
TEST_F(DataTransferTest, ErrorValuesAndValueNamesComeFromTheTables)
{
    // The table holds awkward lines as well: code 12 twice, a line without a code and one whose
    // code is no number.
    FakeNivora::onCommand("Get_SensorErrorValueText", [](FakeNivora::Instance& in) {
        in.setText("SA_SensorErrorValueText",
                   "0: Unknown sensor error value\r\n-3: No peak\r\n12: first\r\n12: second\r\n: none\r\nxx: odd\r\n");
        return 0;
    });
    SensorInstance sensor(49, 0);
    ASSERT_EQ(0, sensor.openSensor());
    QString text = "unchanged";
    // -5 is negative but far above -1e10, so it is a measured value and the text stays as it was.
    sensor.errorValueText(0, -5.0, &text);
    EXPECT_EQ(QStringLiteral("unchanged"), text);
    sensor.errorValueText(0, -1e10 - 3, &text);
    EXPECT_EQ(QStringLiteral("No peak"), text);
    sensor.errorValueText(0, -1e10 + 12, &text);
    EXPECT_EQ(QStringLiteral("No peak"), text) << "above -1e10: no error value";
    // Code -7 is not in the table, so the text of code 0 is used instead.
    sensor.errorValueText(0, -1e10 - 7, &text);
    EXPECT_EQ(QStringLiteral("odd"), text) << "not a number: code 0, the later line wins";
    sensor.errorValueText(1, -1e10 - 3, &text);
    EXPECT_EQ(QStringLiteral("odd"), text) << "no table for a second sensor";
    const QHash<int, QString> table = sensor.readErrorValueTexts();
    EXPECT_EQ(QStringLiteral("second"), table.value(12));
    EXPECT_FALSE(table.contains(-1));

    QStringList names = {"x"};
    // Mask 2 is Bit B with its two value texts. A mask without a field, such as 8, empties the
    // list, whereas an unknown sensor index leaves it alone.
    sensor.valueNames(0, 2, &names);
    EXPECT_EQ((QStringList{"off", "on"}), names);
    sensor.valueNames(0, 8, &names);
    EXPECT_TRUE(names.isEmpty());
    names = QStringList{"kept"};
    sensor.valueNames(3, 2, &names);
    EXPECT_EQ(QStringList{"kept"}, names);
}

}  // namespace
