// What the models make of raw values, rates and answers without a device:
// error values and their texts, the line's limit on the rates, and the
// answer reading on a scripted interface.
#include "../PRXTestSupport.h"

#include "Support/FakeHWInterface.h"

#include "Src/Sensors/ByteFrame/PRX/SensorPRX4168.h"
#include "Src/Sensors/ByteFrame/PRX/SensorPRX4566.h"
#include "Src/Sensors/ByteFrame/PRX/SensorPRX4964.h"
#include "Src/Sensors/ByteFrame/PRX/SensorPRX4968.h"

#include <gtest/gtest.h>

namespace {

// Real sensor objects turn raw values, line rates and answers into results with no device behind
// them. The first four tests create an object by its type number, set members directly where a
// state is needed, and call the calculation without opening it. The last two open a sensor on a
// fake interface that pairs an expected command with the bytes to return, and queue further pairs
// before each command. The interface maker and the script are static and so shared between tests,
// which is why that fixture puts both back.
TEST(PRXModelValues, ErrorValuesOfEachModel)
{
    struct Case {
        int32 type;
        int32 raw;
        double value;
    };
    // An error value is -1e10 less the error's number: number 5 gives -10000000005. Raw values
    // without a number in the model give plain -1e10. The same raw value can differ by model:
    // 16380 is number 12 for type 24 but 11 for type 2, and 16378 has a number for types 23 and 2
    // only.
    const Case cases[] = {
        {24, 16370, -10000000004.0},
        {24, 16371, -1e10},
        {24, 16372, -10000000005.0},
        {24, 16378, -1e10},
        {24, 16380, -10000000012.0},
        {24, 16382, -10000000013.0},
        {23, 16378, -10000000010.0},
        {23, 16383, -10000000050.0},
        {2, 16380, -10000000011.0},
        {2, 16378, -10000000010.0},
        {2, 16383, -1e10},
        // Outside both ranges.
        {24, 5000, -1e10},
    };
    for (const Case& c : cases) {
        PRXSensorPtr holder(ZKSensor::CreateSensor(c.type));
        ASSERT_NE(holder, nullptr);
        holder->m_ScaleErrorValues = ZKSensor::NegativeError;
        EXPECT_DOUBLE_EQ(holder->ScaleRawValue(c.raw, 0, 0.0), c.value) << "type " << c.type << " raw " << c.raw;
    }
    // Without a range the scaled value is the raw value; the last valid one is kept.
    PRXSensorPtr holder(ZKSensor::CreateSensor(24));
    SensorPRX* prx = dynamic_cast<SensorPRX*>(holder.get());
    ASSERT_NE(prx, nullptr);
    EXPECT_DOUBLE_EQ(prx->ScaleRawValue(1234, 0, 0.0), 1234.0);
    // This relies on the call above having scaled a valid value. Raw 16372 gave -10000000005 in
    // the table; in this mode it returns the kept 1234.
    prx->m_ScaleErrorValues = ZKSensor::LastValid;
    EXPECT_DOUBLE_EQ(prx->ScaleRawValue(16372, 0, 0.0), 1234.0);
}

TEST(PRXModelValues, ErrorValueTextsListTheModelsCodes)
{
    struct Case {
        int32 type;
        const char* ending;
        bool laserOff;
    };
    const Case cases[] = {
        {24, "-12: Target moves towards the sensor\r\n-13: Target moves away from sensor\r\n", false},
        {2, "-10: Laser is off\r\n-11: Sensor in trigger mode Trigger and pulses come to fast\r\n", true},
        {23, "-13: Target moves away from sensor\r\n-50: Internal error\r\n", true},
        {1, "-13: Target moves away from sensor\r\n-50: Internal error\r\n", true},
    };
    for (const Case& c : cases) {
        PRXSensorPtr holder(ZKSensor::CreateSensor(c.type));
        ParamExchange p;
        ASSERT_EQ(holder->ErrorValueText(p), 0) << c.type;
        const std::string text = PRXText(p, "SA_SensorErrorValueText");
        // A reverse search from position 0 can match only at the start, so this checks the text's
        // beginning.
        EXPECT_EQ(text.rfind("0: Unknown sensor error value\r\n-4: No peak detected\r\n", 0), 0u) << text;
        // A text shorter than its ending would wrap the unsigned subtraction below, so the test
        // stops here first.
        ASSERT_GE(text.size(), std::string(c.ending).size());
        EXPECT_EQ(text.substr(text.size() - std::string(c.ending).size()), c.ending) << c.type;
        // Number 10 is the one that type 24 lacks, in line with raw 16378 having no number there.
        EXPECT_EQ(text.find("-10: ") != std::string::npos, c.laserOff) << c.type;
    }
}

TEST(PRXModelValues, TheLineLimitsTheRates)
{
    struct Case {
        double desired;
        double baudrate;
        int32 bytesPerFrame;
        double samplerate;
    };
    // With 10 bits per byte, 9600 Bd carries 480 two-byte frames a second. 750 does not fit, so it
    // is divided by 2 to 375. Six-byte frames allow 160, and 750 has to be divided by 5 to get
    // 150. A baudrate of 0 sets no limit.
    const Case rates[] = {
        {750.0, 115200.0, 2, 750.0},
        {750.0, 9600.0, 2, 375.0},
        {750.0, 9600.0, 6, 150.0},
        {1500.0, 0.0, 2, 1500.0},
    };
    for (const Case& c : rates) {
        EXPECT_DOUBLE_EQ(PRXSamplerateOfLine(c.desired, c.baudrate, 10, c.bytesPerFrame), c.samplerate)
            << c.baudrate << " Bd, " << c.bytesPerFrame << " bytes";
    }
    // 2500 is divided by the smallest whole number that gets it under 480 a second: by 5 it is
    // still 500, by 6 it is 416.667.
    EXPECT_NEAR(PRXDatarateOfLine(2500.0, 9600.0, 10, 2), 416.667, 1e-3);
    EXPECT_DOUBLE_EQ(PRXDatarateOfLine(312.5, 115200.0, 10, 2), 312.5);

    PRXSensorPtr holder(ZKSensor::CreateSensor(2));
    SensorPRX4566* prx = dynamic_cast<SensorPRX4566*>(holder.get());
    ASSERT_NE(prx, nullptr);
    // The real rate is 3000000 over a whole number, so the nominal 115200 is really about 115384.6
    // and 57600 about 57692.3.
    EXPECT_DOUBLE_EQ(prx->RealSensorBaudrate(115200), 3000000.0 / 26.0);
    EXPECT_DOUBLE_EQ(prx->RealSensorBaudrate(57600), 3000000.0 / 52.0);
    // Triggered error output: no rate and no data expected at any speed.
    prx->m_Speed.store(0);
    prx->m_SyncTriggerMode.store(0);
    prx->m_ErrorOutput.store(3);
    prx->m_OutputType.store(2);
    EXPECT_DOUBLE_EQ(prx->CalcSamplerate(), 0.0);
    EXPECT_FALSE(prx->CheckDataOn());

    PRXSensorPtr p4168(ZKSensor::CreateSensor(24));
    SensorPRX4168* s4168 = dynamic_cast<SensorPRX4168*>(p4168.get());
    s4168->m_OutputMode.store(1);
    // An output time of 10 gives 1000 / 10 = 100 values a second; the unknown time -1 gives 0 and
    // not a negative rate.
    s4168->m_OutputTime.store(10);
    EXPECT_DOUBLE_EQ(s4168->CalcSamplerate(), 100.0);
    s4168->m_OutputTime.store(-1);
    EXPECT_DOUBLE_EQ(s4168->CalcSamplerate(), 0.0);
}

// The two output-mode models share their steps but keep their own raw
// range and maximum rate.
TEST(PRXModelValues, OutputModeModelsKeepTheirRangeAndRate)
{
    struct Case {
        int32 type;
        int32 raw;
        double value;
        double maximumDatarate;
    };
    // Raw 5000 is an error for type 24 and an ordinary value for type 23, whose valid values end
    // at 16367. Valid values come back unchanged because no range is known without an open.
    const Case cases[] = {
        {24, 4095, 4095.0, 750.0},    {24, 5000, -1e10, 750.0},   {23, 5000, 5000.0, 1500.0},
        {23, 16367, 16367.0, 1500.0}, {23, 16368, -1e10, 1500.0},
    };
    for (const Case& c : cases) {
        PRXSensorPtr holder(ZKSensor::CreateSensor(c.type));
        ASSERT_NE(holder, nullptr);
        holder->m_ScaleErrorValues = ZKSensor::NegativeError;
        EXPECT_DOUBLE_EQ(holder->ScaleRawValue(c.raw, 0, 0.0), c.value) << "type " << c.type << " raw " << c.raw;
        ParamExchange p;
        holder->GetSensorProperties(p);
        ErrorMsgNoError ignored;
        EXPECT_DOUBLE_EQ(p.ExtractParameterDbl("CA_MaximumDatarate", ignored), c.maximumDatarate) << c.type;
    }
}

// A PRX4566 on the scripted interface, detected by its information answer.
class PRXOnFakeInterface : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Pairs left over from an earlier test would otherwise be used up by this open.
        FakeHWInterface::ResetScript();
        m_Previous = ZKSensor::SetHWInterfaceMaker(1, &FakeHWInterface::Make);
        // The open asks for the information at once, so its answer is queued beforehand. The
        // trailing spaces fill the text to 16 bytes, four whole words.
        FakeHWInterface::AddAnswer(Bytes({0x2B, 0x2B, 0x2B, 0x0D, 'P', 'R', 'X', '1', 0x20, 0x49, 0, 2}),
                                   LongAnswer('1', 0x80, 0x49, "PRX 4566: x\r\n   "));
        m_Holder.reset(ZKSensor::CreateSensor(2));
        ParamExchange p;
        PRXSetText(p, "IP_Interface", "RS232");
        PRXSetText(p, "IP_Port", "fake");
        p.SetParameter("IP_AutomaticMode", int32_t(0), true);
        ASSERT_EQ(m_Holder->Open(p), 0) << PRXError(*m_Holder);
    }
    void TearDown() override
    {
        // The sensor goes first, while the script its interface works with still stands.
        m_Holder.reset();
        ZKSensor::SetHWInterfaceMaker(1, m_Previous);
        FakeHWInterface::ResetScript();
    }

    ZKSensor::HWInterfaceMaker m_Previous = nullptr;
    PRXSensorPtr m_Holder;
};

TEST_F(PRXOnFakeInterface, ADoubledPageTwoMarkerLosesItsFirstFourBytes)
{
    // The answer starts with the marker twice. Unless the first four bytes are dropped, the second
    // marker would be read as the rest of the header and "abcd" would be misplaced.
    FakeHWInterface::AddAnswer(Bytes({0x2B, 0x2B, 0x2B, 0x0D, 'P', 'R', 'X', '2', 0x10, 0x03, 0, 2}),
                               "PRX2" + LongAnswer('2', 0x80, 0x03, "abcd"));
    ParamExchange p = PRXCommand("Get_Video");
    ASSERT_EQ(m_Holder->SensorCommand(p), 0) << PRXError(*m_Holder);
    EXPECT_EQ(PRXText(p, "SA_VideoSignal"), "abcd");
}

TEST_F(PRXOnFakeInterface, AGarbledVideoModeAnswerStandsForASuccessAnErrorAnswerDoesNot)
{
    // The frame carries 3 as its argument although SP_VideoMode is 1.
    const std::string on = Bytes({0x2B, 0x2B, 0x2B, 0x0D, 'P', 'R', 'X', '2', 0x10, 0x02, 0, 3, 0, 0, 0, 3});
    // The header announces 7 words, but only two bytes follow it. The driver still reports success
    // and puts a well-formed answer of two words in its place, so the 55 55 does not appear in the
    // text checked below.
    FakeHWInterface::AddAnswer(on, Bytes({'P', 'R', 'X', '2', 0x90, 0x02, 0x00, 0x07, 0x55, 0x55}));
    ParamExchange p = PRXCommand("Set_VideoMode");
    p.SetParameter("SP_VideoMode", int32_t(1), true);
    ASSERT_EQ(m_Holder->SensorCommand(p), 0) << PRXError(*m_Holder);
    EXPECT_EQ(Hex(PRXText(p, "SA_CompleteAnswer")), "50 52 58 32 90 02 00 02 20 20 0D 0A");

    // An error flag in the header is read and reported.
    FakeHWInterface::AddAnswer(on, LongAnswer('2', 0xC0, 0x02, Bytes({0, 0, 0, 5})));
    m_Holder->m_SensorErrorMsg.Clear();
    // The first switch may have saved a rate to return to; -1 clears it so that the second one
    // starts from the same state.
    dynamic_cast<SensorPRX4566*>(m_Holder.get())->m_SavedBaudrate.store(-1);
    ParamExchange failed = PRXCommand("Set_VideoMode");
    failed.SetParameter("SP_VideoMode", int32_t(1), true);
    EXPECT_EQ(m_Holder->SensorCommand(failed), ERR_SENSOR_ANSWER_ERROR);
    EXPECT_EQ(PRXInt(failed, "SA_ErrorNumber"), 5);
}

}  // namespace
