// The USB controller's frames, answer checks and polling period, without a device.
#include "Src/Sensors/OwnProtocol/PRX4964Controller/ControllerPRX4964.h"
#include "Src/Sensors/OwnProtocol/PRX4964Controller/ControllerPRX4964Frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the byte-level rules of the controller's protocol and the choice of the polling period,
// with no device or thread involved. Answer builds the 10-byte answers the tests feed in: the echo
// at offsets 1 to 4 and a little-endian float from offset 6, with zeros elsewhere. The frame
// functions then judge such an answer, recognise it as a poll result, mark it as a measurement
// frame and find the start of such a frame in a byte stream.
std::vector<uint8> Answer(const char* echo, float value)
{
    std::vector<uint8> a(10, 0);
    for (int i = 0; i < 4; ++i) {
        a[size_t(1 + i)] = uint8(echo[i]);
    }
    PRX4964Frames::WriteSingleLE(value, a.data() + 6);
    return a;
}

TEST(PRX4964Frames, CommandFramesAndAnswerLengths)
{
    // The length 10 is passed explicitly, because the literals contain zeros and would otherwise
    // end at the first byte. The parameter value 1 sits at index 6, low byte first.
    EXPECT_EQ(PRX4964Frames::BuildCommandFrame("GVAA", false, 0), std::string("\0GVAA\0\0\0\0\0", 10));
    EXPECT_EQ(PRX4964Frames::BuildCommandFrame("SOCH", true, 1), std::string("\0SOCH\0\x01\0\0\0", 10));
    EXPECT_EQ(PRX4964Frames::AnswerLengthOf("SSZE"), 2);
    EXPECT_EQ(PRX4964Frames::AnswerLengthOf("GSTA"), 10);
}

TEST(PRX4964Frames, AnswerChecks)
{
    using V = PRX4964Frames::AnswerVerdict;
    const std::vector<uint8> good = Answer("GSVE", 0.0f);
    const std::vector<uint8> error = Answer("_CER", 0.0f);
    // Offset 1 is not compared: only characters 2 to 4 of the keyword.
    const std::vector<uint8> otherFirst = Answer("XSVE", 0.0f);
    const std::vector<uint8> foreign = Answer("GSVX", 0.0f);
    // The length is judged against the expected one first: 9 of 10 bytes is too short even with a
    // good echo. With 2 or 0 bytes expected the echo is not judged, so even the _CER answer passes
    // as valid.
    struct Case {
        const std::vector<uint8>* answer;
        int32 length;
        int32 expected;
        V verdict;
    } cases[] = {
        {&good, 10, 10, V::Valid},       {&error, 10, 10, V::ControllerError},
        {&otherFirst, 10, 10, V::Valid}, {&foreign, 10, 10, V::EchoMismatch},
        {&good, 9, 10, V::TooShort},     {&error, 2, 2, V::Valid},
        {&good, 0, 0, V::Valid},         {&good, 1, 2, V::TooShort},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PRX4964Frames::CheckAnswer(c.answer->data(), c.length, c.expected, "GSVE"), c.verdict)
            << c.length << "/" << c.expected;
    }
}

TEST(PRX4964Frames, PollAnswersBecomeMeasurementFrames)
{
    std::vector<uint8> a = Answer("GVAA", 12.5f);
    ASSERT_TRUE(PRX4964Frames::IsMeasurementAnswer(a.data(), 10));
    EXPECT_FALSE(PRX4964Frames::IsMeasurementAnswer(a.data(), 9));
    EXPECT_FALSE(PRX4964Frames::IsMeasurementAnswer(Answer("_CER", 1.0f).data(), 10));
    EXPECT_FALSE(PRX4964Frames::IsMeasurementAnswer(Answer("GVAM", 1.0f).data(), 10));
    // An answer with 0x00 at offset 1 still carries the echo at 2 to 4.
    std::vector<uint8> zero = Answer("GVAA", -3.25f);
    zero[1] = 0;
    EXPECT_TRUE(PRX4964Frames::IsMeasurementAnswer(zero.data(), 10));

    // Marking moves the keyword one place on. The bytes 00 00 V A A 00 become 00 5F G V A A, so
    // the G cleared above is written anew, and the value from offset 6 stays as it was.
    PRX4964Frames::MarkMeasurementFrame(zero.data());
    EXPECT_EQ(std::vector<uint8>(zero.begin(), zero.begin() + 6), (std::vector<uint8>{0x00, 0x5F, 'G', 'V', 'A', 'A'}));
    EXPECT_DOUBLE_EQ(PRX4964Frames::ReadSingleLE(zero.data() + 6), -3.25);
}

TEST(PRX4964Frames, FrameStartIsZeroThen5F)
{
    // The zero at index 1 is followed by 0x12 and does not count, nor does the reversed pair at
    // the front. The first match is at index 3.
    const uint8 data[] = {0x5F, 0x00, 0x12, 0x00, 0x5F, 0x01};
    int32 position = 0;
    EXPECT_TRUE(PRX4964Frames::FindMeasurementStart(data, 6, position));
    EXPECT_EQ(position, 3);
    // The position is also where the search starts. From index 4 on there is no pair left.
    position = 4;
    EXPECT_FALSE(PRX4964Frames::FindMeasurementStart(data, 6, position));
    position = 0;
    EXPECT_FALSE(PRX4964Frames::FindMeasurementStart(data, 0, position));
}

TEST(PRX4964Controller, PollingPeriodFollowsModeAndRate)
{
    XJLogFileList logs;
    ControllerPRX4964 c(logs);
    using H = ZKSensor::TimestampHelper;
    // In continuous mode the period is 1000 divided by the rate, so 250 gives 4. A rate of 0
    // cannot be divided by and falls back to 10, which is also the period when stopped, whatever
    // the rate.
    struct Case {
        int32 mode;
        double rate;
        double period;
    } cases[] = {
        {H::Continuous, 1000.0, 1.0}, {H::Continuous, 250.0, 4.0}, {H::Continuous, 0.0, 10.0},
        {H::Stopped, 1000.0, 10.0},   {H::Stopped, 0.0, 10.0},
    };
    for (const Case& k : cases) {
        c.m_TimestampHelper.SetDataArrivingMode(k.mode);
        c.m_TimestampHelper.m_ExpectedDatarate.store(k.rate);
        EXPECT_DOUBLE_EQ(c.PollingPeriodFromRate(), k.period) << k.mode << " " << k.rate;
    }
    // Only the selected "USBIO" kind is supported.
    c.m_InterfaceType = ZKSensor::InterfaceIndexFromName("WinUSB");
    EXPECT_FALSE(c.IsInterfaceSupported(0));
    c.m_InterfaceType = ZKSensor::InterfaceIndexFromName("USBIO");
    EXPECT_TRUE(c.IsInterfaceSupported(0));
    // Even with the matching kind selected, another interface index is refused.
    EXPECT_FALSE(c.IsInterfaceSupported(7));
}

}  // namespace
