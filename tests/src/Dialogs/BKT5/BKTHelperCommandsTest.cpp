// The BKT command routines the controller page uses: the single-channel
// readers, the output selection both ways, the value queries, the writers'
// parameters, and the result of a full reader whose command fails.
#include "BKT5/BKTFakeController.h"

#include "Dialogs/BKT/bkthelper.h"

#include "NivoraQt/SensorInstance.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using bkttest::FakeController;

namespace {

// The table has kMaxChannels elements whatever the count is, so a test can look at elements beyond
// the count and see that they were left alone, even with a count of -1.
BKTMeasureParameters tables(int channelCount)
{
    BKTMeasureParameters p;
    p.channelCount = channelCount;
    p.channels.resize(BKTHelper::kMaxChannels);
    return p;
}

// The commands sent so far, in order, without the "Get_OpenState" queries, so the indexes in the
// tests count controller commands only.
std::vector<FakeNivora::Command> controllerCommands()
{
    std::vector<FakeNivora::Command> sent;
    for (const auto& c : FakeNivora::commands())
        if (c.name != "Get_OpenState")
            sent.push_back(c);
    return sent;
}

}  // namespace

TEST(BKTHelperCommands, SingleChannelReadersAnswerIntoTheirElementOnly)
{
    FakeController controller;
    // Averaging, gain, integration time and the first white factor differ from channel to channel,
    // so an answer taken from the wrong channel shows up as a wrong number.
    for (int i = 0; i < 7; ++i) {
        controller.channels[size_t(i)].averaging = 100 + i;
        controller.channels[size_t(i)].gain = 10 + i;
        controller.channels[size_t(i)].integrationTime = 20 + i;
        controller.channels[size_t(i)].status = i % 5;
        controller.channels[size_t(i)].white = {{1.0 + i, 2.0, 3.0}};
    }
    controller.install();
    NivoraQt::SensorInstance sensor(61);
    BKTMeasureParameters p = tables(7);

    // The routines count channels differently. Averaging, gain and integration time take the index
    // from 0 and send it plus one; getStatus and getChannelWhiteCorrFactor take the channel number
    // from 1 and send it as it is, so 3 fills element 2.
    EXPECT_EQ(0, BKTHelper::getChannelAveraging(&sensor, 4, p));
    EXPECT_EQ(0, BKTHelper::getChannelGain(&sensor, 1, p));
    EXPECT_EQ(0, BKTHelper::getChannelIntegrationTime(&sensor, 6, p));
    EXPECT_EQ(0, BKTHelper::getStatus(&sensor, 3, p));
    EXPECT_EQ(0, BKTHelper::getChannelWhiteCorrFactor(&sensor, p, 2));
    const auto sent = controllerCommands();
    ASSERT_EQ(5u, sent.size());
    EXPECT_EQ("Get_Averaging", sent[0].name);
    EXPECT_EQ(5, sent[0].intOf("SP_Channel")) << "index 4 is channel 5";
    EXPECT_EQ(2, sent[1].intOf("SP_Channel"));
    EXPECT_EQ(7, sent[2].intOf("SP_Channel"));
    EXPECT_EQ(3, sent[3].intOf("SP_Channel"));
    EXPECT_EQ(2, sent[4].intOf("SP_Channel"));
    // Every field of all seven elements is checked, so a reader that also writes to a neighbour
    // fails. Untouched fields hold 0, the status -1.
    for (int i = 0; i < 7; ++i) {
        const BKTChannelSettings& c = p.channels[i];
        EXPECT_EQ(i == 4 ? 104 : 0, c.averaging) << i;
        EXPECT_EQ(i == 1 ? 11 : 0, c.gain) << i;
        EXPECT_EQ(i == 6 ? 26 : 0, c.integrationTime) << i;
        EXPECT_EQ(i == 2 ? 2 : -1, c.status) << i;
        EXPECT_DOUBLE_EQ(i == 1 ? 2.0 : 0.0, c.whiteCorrFactor1) << i;
    }

    // Channel 0: every channel below the count, nothing beyond it.
    p.channelCount = 3;
    // The controller still reports and answers seven channels; the count in the table alone limits
    // what is copied. Element 2 receives 1.0 + 2 = 3.0.
    EXPECT_EQ(0, BKTHelper::getChannelWhiteCorrFactor(&sensor, p, 0));
    EXPECT_DOUBLE_EQ(3.0, p.channels[2].whiteCorrFactor1);
    EXPECT_DOUBLE_EQ(0.0, p.channels[3].whiteCorrFactor1);
    EXPECT_EQ(0, BKTHelper::getMeasure(&sensor, p));
    EXPECT_DOUBLE_EQ(60.0, p.channels[2].color2);
    EXPECT_DOUBLE_EQ(0.0, p.channels[3].color2);
}

TEST(BKTHelperCommands, OutputSelectionBothWays)
{
    FakeController controller;
    controller.channels[1].output = 1;
    controller.channels[20].output = 1;
    controller.outputWavelength = 1;
    controller.install();
    NivoraQt::SensorInstance sensor(61);

    BKTMeasureParameters p = tables(7);
    BKTOutputSelection empty;
    // The size of outputChannels on entry decides how many channel flags are read. With an empty
    // list the wavelength flag still arrives, but no channel flag does.
    EXPECT_EQ(0, BKTHelper::getOutput(&sensor, empty, p));
    EXPECT_TRUE(empty.outputChannels.isEmpty());
    EXPECT_EQ(1, empty.outputWavelength);
    for (const auto& c : p.channels)
        EXPECT_FALSE(c.outputEnabled) << "no flag read, none copied";

    BKTOutputSelection output;
    output.outputChannels = QVector<int>(28, 0);
    // With 28 entries all flags are read into the selection, while the table takes over only those
    // below its count of 7: index 1 is copied, index 20 is not.
    EXPECT_EQ(0, BKTHelper::getOutput(&sensor, output, p));
    EXPECT_EQ(1, output.outputChannels[20]);
    EXPECT_TRUE(p.channels[1].outputEnabled);
    EXPECT_FALSE(p.channels[20].outputEnabled) << "beyond the channel count";

    // Starts again with an empty command log, so the write below is the only command counted. The
    // sensor is created anew after the reset.
    FakeNivora::reset();
    controller.install();
    NivoraQt::SensorInstance writer(61);
    BKTOutputSelection fourteen;
    fourteen.outputChannels = QVector<int>(14, 0);
    fourteen.outputChannels[13] = 1;
    fourteen.outputTemperature = 1;
    // Fills the caller's list up to 28 entries in place, because the command always carries 28
    // flags. The added ones are 0, and index 13 goes out as channel 14.
    EXPECT_EQ(0, BKTHelper::setOutput(&writer, fourteen));
    EXPECT_EQ(28, fourteen.outputChannels.size());
    const auto sent = controllerCommands();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("Set_Output", sent[0].name);
    for (int n = 1; n <= 28; ++n)
        EXPECT_EQ(n == 14 ? 1 : 0, sent[0].intOf("SP_OutputCh" + bkttest::two(n))) << n;
    EXPECT_EQ(1, sent[0].intOf("SP_OutputTemperature"));
    EXPECT_EQ(0, sent[0].intOf("SP_OutputWavelength"));
    // Only its presence is checked here: the command has to carry this parameter as well.
    EXPECT_TRUE(sent[0].has("SP_OutputTimestamp"));
}

TEST(BKTHelperCommands, WritersSendTheirParameters)
{
    FakeController controller;
    controller.install();
    NivoraQt::SensorInstance sensor(61);
    EXPECT_EQ(0, BKTHelper::setGain(&sensor, 3, 7));
    EXPECT_EQ(0, BKTHelper::setWhiteCorrFactor(&sensor, 1.5, 1.25, 1.125, 4));
    // Resetting has no command of its own: it writes the factor 1.0 through "Set_WhiteCorrFactor".
    EXPECT_EQ(0, BKTHelper::resetWhiteCorrFactor(&sensor, 0));
    EXPECT_EQ(0, BKTHelper::setDarkCorrOffset(&sensor, 1.0, 2.0, 3.0, 2));
    EXPECT_EQ(0, BKTHelper::setSamplerate(&sensor, 12.5));
    EXPECT_EQ(0, BKTHelper::autoGain(&sensor, 6));
    const auto sent = controllerCommands();
    // Six calls make exactly six commands, so each index below belongs to the call at the same
    // position above.
    ASSERT_EQ(6u, sent.size());
    EXPECT_EQ(3, sent[0].intOf("SP_Channel"));
    EXPECT_EQ(7, sent[0].intOf("SP_Gain"));
    EXPECT_DOUBLE_EQ(1.25, sent[1].doubleOf("SP_WhiteCorrFactor2"));
    EXPECT_EQ(4, sent[1].intOf("SP_Channel"));
    EXPECT_EQ("Set_WhiteCorrFactor", sent[2].name);
    EXPECT_EQ(0, sent[2].intOf("SP_Channel")) << "all channels in one command";
    EXPECT_DOUBLE_EQ(1.0, sent[2].doubleOf("SP_WhiteCorrFactor3"));
    // Channel 4 held 1.5 from the earlier write and the others their initial 1.1; 1.0 everywhere
    // shows that the later reset reached them all.
    for (int i = 0; i < 7; ++i)
        EXPECT_DOUBLE_EQ(1.0, controller.channels[size_t(i)].white[0]);
    EXPECT_DOUBLE_EQ(3.0, sent[3].doubleOf("SP_DarkCorrOffset3"));
    EXPECT_DOUBLE_EQ(12.5, sent[4].doubleOf("SP_Measrate"));
    EXPECT_EQ("AutoGain", sent[5].name);
    EXPECT_EQ(6, sent[5].intOf("SP_Channel"));
}

TEST(BKTHelperCommands, FailuresReachTheCaller)
{
    FakeController controller;
    controller.failing = {{"Get_Samplerate", -16}, {"Get_Gain", -8}, {"Set_Output", -5}, {"Get_Averaging", -8}};
    controller.install();
    NivoraQt::SensorInstance sensor(61);
    // This reader returns the rate itself, so a failure shows as -1.0 and the code -16 is not
    // passed on.
    EXPECT_DOUBLE_EQ(-1.0, BKTHelper::getSamplerate(&sensor));

    // The answers of the failed command are still read, but the failure is
    // what the caller gets.
    BKTMeasureParameters p = tables(7);
    EXPECT_EQ(-8, BKTHelper::getGain(&sensor, p));
    // 2 is the controller's initial gain. It was copied for the last channel although the command
    // returned -8.
    EXPECT_EQ(2, p.channels[6].gain);
    BKTOutputSelection output;
    output.outputChannels = QVector<int>(28, 0);
    EXPECT_EQ(-5, BKTHelper::setOutput(&sensor, output));
    // The quiet single-channel reader reads nothing after a failure.
    EXPECT_EQ(-8, BKTHelper::getChannelAveraging(&sensor, 0, p));
    // The controller did set an answer of 4, so the 0 shows that the reader stopped at the error
    // code, unlike getGain above.
    EXPECT_EQ(0, p.channels[0].averaging);

    // No channel count: the command goes out, no channel answer is asked.
    BKTMeasureParameters none = tables(-1);
    // The command succeeds and the controller answers 1.1 for its seven channels, yet with a count
    // of -1 nothing is copied and the element keeps its 0.
    EXPECT_EQ(0, BKTHelper::getWhiteCorrFactor(&sensor, none));
    EXPECT_DOUBLE_EQ(0.0, none.channels[0].whiteCorrFactor1);
    EXPECT_EQ(0, controllerCommands().back().intOf("SP_Channel"));
}
