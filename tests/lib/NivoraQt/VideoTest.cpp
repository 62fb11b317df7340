// Video signal capabilities read from "Get_PossibleVideoSignals" and the
// video commands (fake driver).
#include "NivoraQtTestSupport.h"

using namespace NivoraQt;

namespace {

// The fake's answers have to be set before openSensor(), because the tests expect the capabilities
// to be known right after it.
class VideoTest : public FakeDriverTest {
protected:
    // The default has five words, one more than two pairs need; a single word gives no pair at
    // all.
    void describeThreeSignals(const std::string& roiParameters = "Start End Left Right Odd")
    {
        // Captures by value, because the handler runs after this function has returned and its
        // arguments are gone.
        FakeNivora::onCommand("Get_PossibleVideoSignals", [=](FakeNivora::Instance& in) {
            in.setInt("SA_PossibleVideoSignalsCnt", 3);
            // Two commands separated by a blank line, each with a parameter of its own;
            // prepareVideosite() has to send both, in this order.
            in.setText("SA_PrepareVideosite", "S_Command=Set_A SP_A=1\r\n\r\nS_Command=Set_B SP_B=2");
            in.setText("SA_ActivateVideoModeCmd", "");
            in.setText("SA_ReadSignalCmd", "S_Command=Get_VideoStreamSignal");
            in.setText("SA_ActivateSignalCmd", "S_Command=Update_VideoSignal");
            in.setInt("SA_ChannelCnt", 2);
            in.setText("SA_ThresholdCmd", "");
            in.setText("SA_ROICmd", "ROI");
            in.setText("SA_ROIParameter", roiParameters);
            in.setInt("SA_ROIMin", 0);
            in.setInt("SA_ROIMax", 511);
            // The second name is the only text in this description with "2D" in it, and that
            // signal is expected to be reported as 2D.
            const char* parameters[] = {"SP_RawSignal", "SP_Peak2DSignal", "SP_Other"};
            // The driver's names count from 1 and the array from 0. The pixel counts come out as
            // 512, 1024 and 1536, so a mixed-up signal shows.
            for (int i = 1; i <= 3; ++i) {
                const std::string n = std::to_string(i);
                in.setText("SA_PossibleVideoSignalName#" + n, "Signal " + n);
                in.setText("SA_ActivateSignalParameter#" + n, parameters[i - 1]);
                in.setText("SA_ReadSignalParameter#" + n, "SP_Read" + n);
                in.setInt("SA_PixelCount#" + n, 512 * i);
                in.setInt("SA_PixelByteSize#" + n, 2);
                in.setInt("SA_PixelValueMax#" + n, 4095);
            }
            return 0;
        });
        // Tells which signals are on: the first two are, the third is not. The names are those of
        // the activating parameters with SA_ in place of SP_.
        FakeNivora::onCommand("Get_VideoSignal", [](FakeNivora::Instance& in) {
            in.setInt("SA_RawSignal", 1);
            in.setInt("SA_Peak2DSignal", 1);
            in.setInt("SA_Other", 0);
            return 0;
        });
        FakeNivora::onCommand("Get_TransmittedDataInfo", [](FakeNivora::Instance& in) {
            // No ordinary values in a frame, so the signal count the tests see comes from the
            // active video signals alone.
            in.setInt("IA_ValuesPerFrame", 0);
            return 0;
        });
    }
};

TEST_F(VideoTest, NoSignalsMeansNothingElseIsRead)
{
    SensorInstance sensor(49, 0);
    ASSERT_EQ(0, sensor.openSensor());
    EXPECT_FALSE(sensor.hasVideoSignals());
    // Looks only at this sensor's own calls; the prepare text stands for the details that need not
    // be read when there are no signals.
    EXPECT_FALSE(contains(namesOfCalls("GetParameterString", sensor.handle()), "SA_PrepareVideosite"));
    // Never opened, so there is no driver to ask and the answer comes from the flag set by hand.
    SensorInstance replay(99999, 0);
    EXPECT_FALSE(replay.hasVideoSignals());
    replay.setFileHasVideoSignals(true);
    EXPECT_TRUE(replay.hasVideoSignals());
}

TEST_F(VideoTest, TheCapabilitiesAndTheActiveSignals)
{
    describeThreeSignals();
    SensorInstance sensor(49, 0);
    ASSERT_EQ(0, sensor.openSensor());
    ASSERT_TRUE(sensor.hasVideoSignals());
    EXPECT_TRUE(sensor.videoStreamSignal());
    EXPECT_EQ(QStringLiteral("Get_VideoStreamSignal"), sensor.readSignalCommand());
    EXPECT_EQ(2, sensor.videoChannelCount());
    EXPECT_FALSE(sensor.supportsVideoMode());
    EXPECT_FALSE(sensor.supportsThreshold());
    EXPECT_TRUE(sensor.supportsRoi());
    EXPECT_EQ(2, sensor.roiParameters().size()) << "five parts make two pairs";
    // "Start End Left Right Odd" gives (Start, End) and (Left, Right); the leftover word is
    // dropped.
    EXPECT_EQ(qMakePair(QStringLiteral("Left"), QStringLiteral("Right")), sensor.roiParameters().at(1));
    EXPECT_EQ(511, sensor.roiMax());
    ASSERT_EQ(3, sensor.videoSignalCount());
    // The stored name is without its SP_ prefix, so the same name can serve for setting (SP_) and
    // for reading back (SA_).
    EXPECT_EQ(QStringLiteral("RawSignal"), sensor.videoSignals()[0].activateParameter);
    EXPECT_TRUE(sensor.videoSignals()[1].is2D);
    EXPECT_EQ(1536, sensor.videoSignals()[2].pixelCount);

    TransmittedDataInfo info;
    ASSERT_EQ(0, sensor.transmittedDataInfo(&info));
    EXPECT_EQ(2, info.activeVideoSignalCount);
    EXPECT_EQ(2, sensor.signalCount());
    QMap<int, QString> names;
    // The keys are positions in the full list, so leaving out signal 1 does not renumber signal 2.
    // Signal 2 is listed although the fake reports it as off.
    EXPECT_EQ(3, sensor.activeVideoSignals(&names, false));
    EXPECT_EQ((QList<int>{0, 2}), names.keys()) << "the 2D signal is left out but counted";
    QMap<int, QString> parameters;
    // Here the state does count: without 2D signals just the first remains, with them there are
    // two. The map may be null when only the number is wanted.
    EXPECT_EQ(1, sensor.activeVideoSignalNames(&parameters, false));
    EXPECT_EQ(2, sensor.activeVideoSignalNames(nullptr, true));
    QString text;
    // Signals 0 and 1 are on, so index 1 finds its parameter; signal 2 is off, so index 2 gives
    // false.
    EXPECT_TRUE(sensor.activeVideoSignalReadParameter(&text, 1));
    EXPECT_EQ(QStringLiteral("SP_Read2"), text);
    EXPECT_FALSE(sensor.activeVideoSignalReadParameter(&text, 2));
    // With true, the command for reading the state is returned: Update_VideoSignal becomes
    // Get_VideoSignal, and below SP_RawSignal becomes SA_RawSignal.
    EXPECT_TRUE(sensor.activateSignalCommandName(&text, true));
    EXPECT_EQ(QStringLiteral("Get_VideoSignal"), text);
    EXPECT_TRUE(SensorInstance::videoSignalParameterName(&text, 0, sensor.videoSignals(), true));
    EXPECT_EQ(QStringLiteral("SA_RawSignal"), text);
}

TEST_F(VideoTest, VideoCommands)
{
    describeThreeSignals("Start");
    SensorInstance sensor(49, 0);
    ASSERT_EQ(0, sensor.openSensor());
    EXPECT_FALSE(sensor.supportsRoi()) << "a ROI command without a parameter pair";
    // Opening the sensor has already sent commands, so the check compares with their number
    // instead of zero.
    const size_t mark = FakeNivora::commands(sensor.handle()).size();
    EXPECT_EQ(0, sensor.activateVideoSignal(5, 1));
    EXPECT_EQ(mark, FakeNivora::commands(sensor.handle()).size()) << "no such signal: nothing sent";
    // The index counts from 0, so 2 is the third signal, whose parameter is SP_Other.
    EXPECT_EQ(0, sensor.activateVideoSignal(2, 1));
    const FakeNivora::Command update = FakeNivora::commands(sensor.handle()).back();
    EXPECT_EQ("Update_VideoSignal", update.name);
    EXPECT_EQ(1, update.intOf("SP_Other"));
    EXPECT_EQ(0, sensor.prepareVideosite());
    const auto names = FakeNivora::commandNames(sensor.handle());
    // Takes the last two commands, because earlier ones from opening and activating are in the
    // list as well.
    EXPECT_EQ((std::vector<std::string>{"Set_A", "Set_B"}), std::vector<std::string>(names.end() - 2, names.end()));
    EXPECT_EQ(2, FakeNivora::commands(sensor.handle()).back().intOf("SP_B"));
    EXPECT_EQ(0, sensor.activateVideoMode()) << "no video mode: nothing to do";
}

}  // namespace
