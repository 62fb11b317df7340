// The BKT routines the information page copies: status and colour-space
// names, and both summaries in plain and HTML form over a fake controller
// with two channels.
#include "FakeNivora.h"

#include "Dialogs/BKT/bkthelper.h"

#include "NivoraQt/SensorInstance.h"

#include "Support/QtPrinters.h"
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Pads a channel number to the two digits the fake's answer keys end in: 2 becomes "02", 12 stays
// "12".
std::string two(int n)
{
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// Like the controller, every command also gives its whole answer text: the
// wrapper stops reading at the first answer it cannot find, and
// "SA_CompleteAnswer" sorts before most channel answers.
void onControllerCommand(const std::string& command, std::function<int(FakeNivora::Instance&)> handler)
{
    // The handler is captured by value because the fake keeps it after this function has returned.
    // The whole answer text is set before the handler runs, so it is there even when the handler
    // reports a failure.
    FakeNivora::onCommand(command, [handler](FakeNivora::Instance& in) {
        in.setText("SA_CompleteAnswer", "OK");
        return handler(in);
    });
}

// A controller with two channels; channel 2 measured last.
void answerController(int channelCount = 2)
{
    // The reset has to come before the registrations below; it also makes the command log start
    // here, which the tests compare as a complete list.
    FakeNivora::reset();
    // A negative count does not reach the sensor as a number: the command itself fails with -16,
    // which stands for a controller that cannot be read.
    onControllerCommand("Get_ChannelCount", [channelCount](FakeNivora::Instance& in) {
        if (channelCount < 0)
            return in.fail(-16, "no answer");
        in.setInt("SA_ChannelCount", channelCount);
        return 0;
    });
    onControllerCommand("Get_ColorSpace", [](FakeNivora::Instance& in) {
        in.setInt("SA_ColorSpace", 2);
        return 0;
    });
    // One handler serves both channels, as the requested channel goes into the keys and into two
    // of the values. Channel 2 gives 21.0 under "SA_Color1_02" and the timestamp 2500.0, later
    // than the 1500.0 of channel 1.
    onControllerCommand("Get_Measure", [](FakeNivora::Instance& in) {
        const int n = in.value("SP_Channel").i;
        const std::string c = two(n);
        in.setDouble("SA_Color1_" + c, 10.5 * n);
        in.setDouble("SA_Color2_" + c, 0.25);
        in.setDouble("SA_Color3_" + c, -1.0);
        // The fractions .7 here and .9 below tell cutting from rounding: the summary must show
        // 5600 K and 562 nm, not 5601 and 563.
        in.setDouble("SA_Temperature" + c, 5600.7);
        in.setDouble("SA_Wavelength" + c, 562.9);
        in.setDouble("SA_Timestamp" + c, 1000.0 * n + 500.0);
        return 0;
    });
    // One answer carries the status of both channels. Code 4 has a name, "Measure", while 7 has
    // none and must be shown as "n/a".
    onControllerCommand("Get_Status", [](FakeNivora::Instance& in) {
        in.setInt("SA_Status01", 4);
        in.setInt("SA_Status02", 7);
        return 0;
    });
    // Both channels get the same factors 1.125, 1.25 and 1.375. Eighths are exact in binary, so
    // the nine printed decimals carry no rounding noise.
    onControllerCommand("Get_WhiteCorrFactor", [](FakeNivora::Instance& in) {
        for (int n = 1; n <= 2; ++n)
            for (int k = 1; k <= 3; ++k)
                in.setDouble("SA_WhiteCorrFactor" + std::to_string(k) + "_" + two(n), 1.0 + 0.125 * k);
        return 0;
    });
    // Each offset names its own place: 302 is the third offset of channel 2, so swapped channels
    // or indices would show in the text.
    onControllerCommand("Get_DarkCorrOffset", [](FakeNivora::Instance& in) {
        for (int n = 1; n <= 2; ++n)
            for (int k = 1; k <= 3; ++k)
                in.setDouble("SA_DarkCorrOffset" + std::to_string(k) + "_" + two(n), 100.0 * k + n);
        return 0;
    });
    // Builds a handler that answers base + n for channel n, for example gains 3 and 4 from base 2.
    // The prefix is kept as a bare pointer, which holds because the callers pass string literals.
    const auto ints = [](const char* prefix, int base) {
        return [prefix, base](FakeNivora::Instance& in) {
            for (int n = 1; n <= 2; ++n)
                in.setInt(prefix + two(n), base + n);
            return 0;
        };
    };
    onControllerCommand("Get_Gain", ints("SA_Gain", 2));
    onControllerCommand("Get_IntegrationTime", ints("SA_IntegrationTime", 10));
    onControllerCommand("Get_Averaging", ints("SA_Averaging", 100));
}

// The commands sent to the controller, without the wrapper's own open-state query.
std::vector<std::string> controllerCommands()
{
    // The order of sending is kept, since the tests compare the sequence and not just the set of
    // commands.
    std::vector<std::string> names;
    for (const std::string& name : FakeNivora::commandNames())
        if (name != "Get_OpenState")
            names.push_back(name);
    return names;
}

// A parameter table with room for the largest channel count, made before a routine gets it; the
// tests read its first two entries afterwards.
BKTMeasureParameters tables()
{
    BKTMeasureParameters p;
    p.channels.resize(BKTHelper::kMaxChannels);
    return p;
}

}  // namespace

TEST(BKTHelperTest, StatusAndColourSpaceNames)
{
    const std::pair<int, const char*> statuses[] = {
        {0, "Error"}, {1, "Autogain"}, {4, "Measure"}, {5, "n/a"}, {-1, "n/a"}};
    // 5 and -1 lie outside the named codes on either side and must give "n/a" rather than an index
    // beyond a table.
    for (const auto& s : statuses)
        EXPECT_EQ(QString(s.second), BKTHelper::statusName(s.first)) << s.first;
    // Code 2 is not in this list; the next test covers it, where the controller reports 2 and the
    // text reads "Luv".
    const std::pair<int, const char*> spaces[] = {{0, "XYZ"}, {1, "xyY"}, {3, "uvL"},
                                                  {4, "RGB"}, {5, "n/a"}, {-1, "n/a"}};
    for (const auto& s : spaces)
        EXPECT_EQ(QString(s.second), BKTHelper::colorSpaceName(s.first)) << s.first;
}

TEST(BKTHelperTest, MeasuredValuesInBothForms)
{
    answerController();
    NivoraQt::SensorInstance sensor(61);
    BKTMeasureParameters p = tables();
    BKTOutputSelection output;
    // Four flags for two channels: the routine has to cut the list to two. The 0 for channel 2
    // does not remove its line; it shows as the "-" after "02" in the HTML form.
    output.outputChannels = {1, 0, 1, 1};
    const QString plain = BKTHelper::measuredValuesText(&sensor, p, output, true);
    // The last column is the distance to the newest timestamp: channel 1 was measured at 1.500 s
    // and channel 2 at 2.500 s, which gives -1.000000000 s and 0.000000000 s.
    EXPECT_EQ("COLORSPACE: Luv\r\n"
              "01    Measure, Vals:   10.500000000,    0.250000000,   -1.000000000,  5600 K,  562 nm,     1.500 s "
              "-1.000000000 s \r\n"
              "02        n/a, Vals:   21.000000000,    0.250000000,   -1.000000000,  5600 K,  562 nm,     2.500 s "
              "0.000000000 s \r\n",
              plain);
    EXPECT_EQ(2, output.outputChannels.size()) << "one flag per reported channel";
    // The routine also writes the status names back into the table it was given.
    EXPECT_EQ("Measure", p.channels[0].statusText);
    EXPECT_EQ("n/a", p.channels[1].statusText);
    EXPECT_EQ(
        (std::vector<std::string>{"Get_ChannelCount", "Get_ColorSpace", "Get_Measure", "Get_Measure", "Get_Status"}),
        controllerCommands())
        << "one measure per channel";

    // The flags are now the two left by the first call, 1 and 0, hence "+" and "-". Blanks turn
    // into non-breaking ones and line ends into breaks, so the columns survive in HTML.
    const QString html = BKTHelper::measuredValuesText(&sensor, p, output, false);
    EXPECT_TRUE(html.startsWith("<body style=\" font-family:'Lucida Console'; font-size:8.25pt;"));
    EXPECT_TRUE(html.contains("COLORSPACE: Luv<br>01+&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;Measure,")) << html.toStdString();
    EXPECT_TRUE(html.contains("<br>02-&nbsp;")) << html.toStdString();
    EXPECT_TRUE(html.endsWith("</span></p></body></html>"));
    EXPECT_FALSE(html.contains("\r\n"));
}

TEST(BKTHelperTest, ChannelParametersAndAnUnreadableChannelCount)
{
    answerController();
    NivoraQt::SensorInstance sensor(61);
    BKTMeasureParameters p = tables();
    const QString plain = BKTHelper::channelParametersText(&sensor, p, true);
    EXPECT_EQ("01: White_Corr:      1.125000000,      1.250000000,      1.375000000, G:  3, I: 11, Avg:    101 "
              "Dark:    101.000000000,    201.000000000,    301.000000000 \r\n"
              "02: White_Corr:      1.125000000,      1.250000000,      1.375000000, G:  4, I: 12, Avg:    102 "
              "Dark:    102.000000000,    202.000000000,    302.000000000 \r\n",
              plain);
    // Five queries serve both channels, because each asks for channel 0, as the loop below checks.
    EXPECT_EQ((std::vector<std::string>{"Get_ChannelCount", "Get_DarkCorrOffset", "Get_WhiteCorrFactor", "Get_Gain",
                                        "Get_IntegrationTime", "Get_Averaging"}),
              controllerCommands());
    for (const auto& command : FakeNivora::commands())
        if (command.name != "Get_OpenState" && command.name != "Get_ChannelCount")
            EXPECT_EQ(0, command.intOf("SP_Channel")) << command.name << " asks for all channels";

    // A fresh sensor and a fresh table, so that nothing read from the two channels above can stand
    // in for the failed count.
    answerController(-1);
    NivoraQt::SensorInstance mute(61);
    BKTMeasureParameters q = tables();
    BKTOutputSelection output;
    // The two routines treat a failed count differently: this one returns an error text, which is
    // compared letter by letter, the parameter routine an empty string.
    EXPECT_EQ("Error: invalif cahnnel count", BKTHelper::measuredValuesText(&mute, q, output, true));
    EXPECT_TRUE(BKTHelper::channelParametersText(&mute, q, true).isEmpty());
    EXPECT_EQ(-1, q.channelCount);
}
