// The TBV8566 positioning page offscreen, over the sidebar tests' stream
// double and the fake driver: the setup mode as the descriptions tell it,
// the video image from the hidden array channel, the axes from the
// measuring range, the setup-mode switch with and without the question,
// and the splitter that the next page restores.
#include "TBV8566PageTestSupport.h"

#include "Dialogs/TBV8566/PlotImageFeature.h"
#include "Flankpanes/DialogTBV8566SetupModeControl/DialogTBV8566SetupModeControl.h"
#include "General/SharedWidgetManager.h"
#include "Support/ProgramTestSupport.h"
#include "Support/TestWait.h"

#include "FakeNivora.h"

#include "Kestrine/xjqtaxis.h"
#include "Kestrine/xjqtplot.h"
#include "Kestrine/xjqtplotchannel.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

using namespace sidebartest;
using namespace tbv8566test;

namespace {

// Raw, Light and Raw2D as the TBV8566 describes them; a non-empty prepare
// text makes the page ask before it switches the mode on.
void scriptVideoSignals(const std::string& prepare = std::string())
{
    // The names are numbered from #1, while the page counts from 0: Raw2D is #3 here and
    // videoSignalIndex() gives 2. Its activation parameter becomes SP_OutputVideoRaw2D_ETH, which
    // the switching tests look for in the commands sent.
    FakeNivora::onCommand("Get_PossibleVideoSignals", [prepare](FakeNivora::Instance& in) {
        in.setInt("SA_PossibleVideoSignalsCnt", 3);
        in.setInt("SA_ChannelCnt", 1);
        const char* names[] = {"Raw", "Light", "Raw2D"};
        for (int i = 0; i < 3; ++i) {
            const std::string n = "#" + std::to_string(i + 1);
            in.setText("SA_PossibleVideoSignalName" + n, names[i]);
            in.setText("SA_ActivateSignalParameter" + n, std::string("SP_OutputVideo") + names[i] + "_ETH");
            in.setInt("SA_PixelCount" + n, i == 2 ? 4096 : 2048);
        }
        in.setText("SA_ActivateSignalCmd", "S_Command=Update_Output_ETH");
        in.setText("SA_ReadSignalCmd", "S_Command=Get_VideoStreamSignal");
        in.setText("SA_PrepareVideosite", prepare);
        return 0;
    });
}

// Overlay requests carry this key, and the answers come back with it. The page ignores an answer
// with another key.
const QString kKey = QStringLiteral("DialogTBV8566SetupDisplayPlugin");
const QString kNoSetupModeText = QStringLiteral(
    "Setup mode is not activated.<br/>Activate the setup mode on the left menu.<br/>Warning: By doing this the data "
    "buffer will be deleted.");
const QString kRangeWarning =
    QStringLiteral("Could not determine measurement range of sensor. Using pixel count as x and y axis instead.");

// Builds the scripted sensor at once but the page only on create(), so a test can describe the
// stream or start capturing messages before the page exists.
struct PageFixture {
    explicit PageFixture(const QVariantMap& information = {{"SA_Range", 40}}, const std::string& prepare = {})
    {
        FakeNivora::reset();
        scriptVideoSignals(prepare);
        instance.reset(new TestManagedInstance(70, information));
        // This reads the signals scripted above, so the script has to be in place first. A test
        // that changes the script later must call it again.
        instance->sensorInstance()->readVideoCapabilities();
        handle = instance->sensorInstance()->handle();
    }
    ~PageFixture()
    {
        // The destructor body runs before the members are destroyed, so the page is gone while the
        // manager and the connection still exist. A test that deletes the page itself sets the
        // pointer to nullptr, which makes this delete harmless.
        delete page;
        manager.releasePage(page);
    }
    DialogTBV8566SetupDisplayPlugin* create()
    {
        page = new DialogTBV8566SetupDisplayPlugin(instance.data(), &manager);
        // The recorder is attached after the page is built, so requests made inside the page's
        // constructor are not recorded.
        recorder.reset(new OverlayRecorder(page));
        return page;
    }
    TestOutputStream* stream() const { return instance->stream; }
    QPushButton* sidebarButton() const { return page->setupModeControl()->form()->pushButton; }
    // Returns the names of the commands this sensor received after the first mark ones. A mark
    // beyond the end is cut to the size: with mark 5 and three commands the result is empty
    // instead of an invalid range.
    std::vector<std::string> commandsSince(size_t mark) const
    {
        const std::vector<std::string> all = FakeNivora::commandNames(handle);
        return std::vector<std::string>(all.begin() + long(std::min(mark, all.size())), all.end());
    }

    // Declared first, so the settings folder is in place before the other members are built and
    // outlives them.
    ScopedSettingsFolder settings;
    QScopedPointer<TestManagedInstance> instance;
    int handle = 0;
    SharedWidgetManager manager;
    DialogTBV8566SetupDisplayPlugin* page = nullptr;
    QScopedPointer<OverlayRecorder> recorder;
};

// 8192 bytes: row r, byte b holds (r + b) & 0xFF, byte 0 of row 0 set to
// first.
QByteArray patternFrame(char first)
{
    // The image is 128 rows of 64 bytes. Row 2, byte 3 is stored at 131 and holds 5. Neighbouring
    // rows and bytes differ, so a shifted, mirrored or flipped image does not match.
    QByteArray bytes(DialogTBV8566SetupDisplayPlugin::kImageBytes, '\0');
    for (int r = 0; r < 128; ++r)
        for (int b = 0; b < 64; ++b)
            bytes[r * 64 + b] = char((r + b) & 0xFF);
    bytes[0] = first;
    return bytes;
}

bool pixelSet(const QByteArray& frame, int x, int y)
{
    // Each byte holds eight pixels, lowest bit leftmost. Pixel (9, 1) is bit 1 of byte 65;
    // patternFrame() puts 2 there, so that pixel is set and (10, 1) is clear.
    return (uchar(frame.at(y * 64 + x / 8)) >> (x % 8)) & 1;
}

}  // namespace

// Which array channel is the video decides the mode, the sidebar's text,
// the overlay and the plot channel.
TEST(TBV8566SetupPage, TheHiddenArrayChannelIsTheVideo)
{
    // The fields are the number of plain value channels, one skip flag per array channel, and the
    // expected video channel, where -1 stands for none.
    struct Case {
        const char* name;
        int values;
        QVector<bool> hidden;
        int videoChannel;
    };
    // The result counts array channels only: with three value channels and the second array hidden
    // it is 1, not 4. When two arrays are hidden, the first one wins.
    const Case cases[] = {
        {"no array channels", 3, {}, -1},
        {"arrays without skip flag", 3, {false, false}, -1},
        {"second array hidden", 3, {false, true}, 1},
        {"first of two hidden", 0, {true, true}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageFixture f;
        f.create();
        // Drawn once, so that a mode that goes off must empty the channel.
        f.stream()->describe(videoDescription(1, {true}));
        f.page->resume();
        f.page->writeBuffer(videoBlock(1, {patternFrame(1)}));
        ASSERT_NE(nullptr, f.page->form()->xjqtPlotChannel->customFeature());
        // The setup above already caused requests, so the records are emptied. The counts below
        // then belong to the description under test alone.
        f.recorder->shown.clear();
        f.recorder->hidden.clear();

        f.stream()->describe(videoDescription(c.values, c.hidden));
        EXPECT_EQ(c.videoChannel, f.page->videoChannelIndex());
        if (c.videoChannel >= 0) {
            EXPECT_EQ(QStringLiteral("Off"), f.sidebarButton()->text());
            EXPECT_TRUE(f.page->setupModeControl()->isSetupModeActive());
            // The hide request comes although the first description had already switched the mode
            // on, so it follows each such description and not just a change.
            ASSERT_EQ(1, f.recorder->hidden.size());
            EXPECT_EQ(1, f.recorder->hidden[0].type);
            EXPECT_EQ(kKey, f.recorder->hidden[0].key);
            EXPECT_EQ(QStringLiteral("NoSetupMode"), f.recorder->hidden[0].info);
            EXPECT_TRUE(f.recorder->shown.isEmpty());
        } else {
            EXPECT_EQ(QStringLiteral("On"), f.sidebarButton()->text());
            EXPECT_TRUE(f.recorder->hidden.isEmpty());
            ASSERT_EQ(1, f.recorder->shown.size());
            const OverlayRequest& r = f.recorder->shown[0];
            EXPECT_EQ(kKey, r.key);
            EXPECT_EQ(f.page, r.parent);
            EXPECT_EQ(kNoSetupModeText, r.text);
            EXPECT_EQ(QStringLiteral("NoSetupMode"), r.info);
            EXPECT_EQ(2, r.priority);
            EXPECT_TRUE(r.cancelText.isEmpty());
            EXPECT_TRUE(r.acceptText.isEmpty());
            // The image drawn at the start has to leave the plot, or an old frame would stay
            // visible under the notice.
            EXPECT_EQ(nullptr, f.page->form()->xjqtPlotChannel->customFeature());
        }
    }
}

TEST(TBV8566SetupPage, TheOverlayReturnsOnEveryResumeWhileTheModeIsOff)
{
    PageFixture f;
    f.stream()->describe(videoDescription(2, {false}));
    f.create();
    EXPECT_EQ(-1, f.page->videoChannelIndex());
    // Three rounds give three requests, so the page must not remember that it has already shown
    // the notice.
    for (int round = 1; round <= 3; ++round) {
        f.page->resume();
        f.page->suspend();
    }
    ASSERT_EQ(3, f.recorder->shown.size());
    for (const OverlayRequest& r : f.recorder->shown)
        EXPECT_EQ(QStringLiteral("NoSetupMode"), r.info);

    // With the mode on, a resume asks for nothing.
    f.stream()->describe(videoDescription(2, {true}));
    f.recorder->shown.clear();
    f.page->resume();
    EXPECT_TRUE(f.recorder->shown.isEmpty());
}

// Bit 0 of byte 0 is the top left pixel; the picture is the sample's own
// array of the video channel, row 0 at the top, and fits the plot on reset.
TEST(TBV8566SetupPage, TheVideoArrayBecomesTheImage)
{
    PageFixture f;
    // The stream is described before the page is built and not again afterwards, so the page has
    // to pick up a description that already exists.
    f.stream()->describe(videoDescription(2, {false, true}));
    f.create();
    f.page->resize(860, 500);
    f.page->show();
    f.page->resume();
    const QByteArray frame = patternFrame(0x01);
    // The first array is not the video: all ones there would turn the image white.
    f.page->writeBuffer(videoBlock(2, {QByteArray(8192, char(0xFF)), frame}));

    const QImage image = f.page->image().toImage();
    ASSERT_EQ(QSize(512, 128), image.size());
    // Byte 0 is 0x01, so only its lowest bit is set: pixel 0 is white and pixel 1 is black.
    // Reading the bits from the other end would make pixel 0 black.
    EXPECT_EQ(0xFFFFFFu, image.pixel(0, 0) & 0xFFFFFFu);
    EXPECT_EQ(0u, image.pixel(1, 0) & 0xFFFFFFu);
    int wrong = 0;
    // The steps 7 and 3 share no factor with 8, so the samples fall on every bit position of a
    // byte. The 19 by 171 samples are summed into one count instead of reporting each pixel.
    for (int y = 0; y < 128; y += 7)
        for (int x = 0; x < 512; x += 3)
            wrong += (qGray(image.pixel(x, y)) > 128) != pixelSet(frame, x, y) ? 1 : 0;
    EXPECT_EQ(0, wrong);

    PlotImageFeature* feature = f.page->imageFeature();
    ASSERT_EQ(feature, f.page->form()->xjqtPlotChannel->customFeature());
    // The feature refers to the page's own pixmap by address, so that pixmap has to stay in place
    // for as long as the feature draws it.
    EXPECT_EQ(&f.page->image(), feature->image());
    // The picture is centred on the origin at one unit per pixel: 512 by 128 pixels reach from
    // -256 to 256 and from -64 to 64.
    const QRectF box = feature->boundingRectangle();
    EXPECT_EQ(QPointF(-256, -64), box.topLeft());
    EXPECT_EQ(QPointF(256, 64), box.bottomRight());

    XJQtPlot* plot = f.page->form()->xjqtPlot;
    // The view is moved far from the picture first, so that only a working reset button can give
    // the limits below.
    plot->setCanvas(QRectF(-1000, -1000, 10, 10));
    QTest::mouseClick(f.page->form()->pushButton, Qt::LeftButton);
    QCoreApplication::processEvents();
    const QRectF canvas = plot->canvas();
    // The centre lines reach only from -1 to 1, so the picture alone decides.
    EXPECT_DOUBLE_EQ(-256.0, canvas.left());
    EXPECT_DOUBLE_EQ(256.0, canvas.right());
    // Taking the smaller and larger edge leaves open in which direction the vertical axis of the
    // canvas runs.
    EXPECT_DOUBLE_EQ(-64.0, std::min(canvas.top(), canvas.bottom()));
    EXPECT_DOUBLE_EQ(64.0, std::max(canvas.top(), canvas.bottom()));

    // Drawn in the plot: the top row of the frame (row 0 set, row 127 clear)
    // is at the upper edge.
    QByteArray topWhite(8192, '\0');
    // This sets the first 16 of the 128 rows. The upper probe below lies 45% of the plot height
    // above the centre, which is 5% from the edge or about row 6, well inside the white band. The
    // lower one falls near row 121, which is black.
    std::fill(topWhite.begin(), topWhite.begin() + 64 * 16, char(0xFF));
    f.page->writeBuffer(videoBlock(2, {QByteArray(8192, '\0'), topWhite}));
    QCoreApplication::processEvents();
    const QImage shot = f.page->form()->xjqtPlotChannel->grab().toImage();
    const QRectF area = plot->plotRect();
    // The probes are computed in plot coordinates, but the picture was grabbed from the channel
    // widget, so they are mapped into that widget.
    const QPoint top =
        f.page->form()->xjqtPlotChannel->mapFrom(plot, area.center().toPoint() - QPoint(0, int(area.height() * 0.45)));
    const QPoint bottom =
        f.page->form()->xjqtPlotChannel->mapFrom(plot, area.center().toPoint() + QPoint(0, int(area.height() * 0.45)));
    EXPECT_GT(qGray(shot.pixel(top)), 200);
    EXPECT_LT(qGray(shot.pixel(bottom)), 60);
    f.page->grab().save(QStringLiteral(SORVEX_ARTIFACT_DIR "/TBV8566SetupPagePattern.png"));
}

// A short array or a sample without the video channel's array is skipped
// and logged once; nothing is drawn while the page is hidden.
TEST(TBV8566SetupPage, ShortArraysAndHiddenPagesDrawNothing)
{
    PageFixture f;
    f.stream()->describe(videoDescription(1, {false, true}));
    f.create();
    MessageCapture messages;

    // The frame is complete and on the right channel, so the only reason not to draw it is that
    // the page has not been resumed.
    f.page->writeBuffer(videoBlock(1, {QByteArray(8192, '\0'), patternFrame(1)}));
    EXPECT_EQ(nullptr, f.page->form()->xjqtPlotChannel->customFeature()) << "not shown yet";

    f.page->resume();
    f.page->writeBuffer(videoBlock(1, {QByteArray(8192, '\0'), QByteArray(100, char(0xFF))}));
    // One byte short is already too short: 8191 instead of 8192. The sample after it lacks the
    // second array altogether.
    f.page->writeBuffer(videoBlock(1, {QByteArray(8192, '\0'), QByteArray(8191, char(0xFF))}));
    f.page->writeBuffer(videoBlock(1, {QByteArray(8192, '\0')}));
    EXPECT_EQ(nullptr, f.page->form()->xjqtPlotChannel->customFeature());
    const QStringList logged = messages.messages();
    const int skipped = int(std::count_if(logged.begin(), logged.end(), [](const QString& m) {
        return m.contains(QLatin1String("Video image skipped"));
    }));
    // Three samples were skipped, but a stream that keeps sending short arrays must not fill the
    // log.
    EXPECT_EQ(1, skipped);

    // A skipped sample does not block the next one: a full frame is drawn straight away.
    f.page->writeBuffer(videoBlock(1, {QByteArray(8192, '\0'), patternFrame(1)}));
    ASSERT_NE(nullptr, f.page->form()->xjqtPlotChannel->customFeature());
    const QImage before = f.page->image().toImage();
    f.page->suspend();
    // An all-white frame would differ plainly from the pattern, so an unchanged image shows that
    // suspend() ended the drawing.
    f.page->writeBuffer(videoBlock(1, {QByteArray(8192, '\0'), QByteArray(8192, char(0xFF))}));
    EXPECT_EQ(before, f.page->image().toImage());
}

TEST(TBV8566SetupPage, TheMeasuringRangeScalesTheAxes)
{
    struct Case {
        QVariantMap information;
        double factor;
        const char* title;
        int warnings;
    };
    // The range is accepted as a number or as text. The value 25 has no scale here and is treated
    // like a missing range: both axes use the factor 4.0 and the title "px", and the warning
    // appears three times.
    const Case cases[] = {
        {{{"SA_Range", 40}}, 0.08835, "mm", 0},
        {{{"SA_Range", "10"}}, 0.02068, "mm", 0},
        {{{"SA_Range", 25}}, 4.0, "px", 3},
        {{}, 4.0, "px", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title + std::to_string(c.factor));
        PageFixture f(c.information);
        // The capture starts before create(), because the warnings are raised while the page is
        // being built.
        MessageCapture messages;
        f.create();
        const QStringList logged = messages.messages();
        const int warnings = int(std::count_if(logged.begin(), logged.end(), [](const QString& m) {
            // Both the logging category and the text are matched, so other messages do not change
            // the count.
            return m.startsWith(QLatin1String("Sorvex.TBV8566Setup")) && m.contains(kRangeWarning);
        }));
        EXPECT_EQ(c.warnings, warnings);
        EXPECT_NEAR(c.factor, f.page->form()->xjqtAxisX->unitFactor(), 1e-9);
        EXPECT_NEAR(c.factor, f.page->form()->xjqtAxisY->unitFactor(), 1e-9);
        EXPECT_EQ(QString::fromLatin1(c.title), f.page->form()->xjqtAxisX->axisLabel());
        // Retranslating must keep the unit that was chosen for the range and not put back a
        // default title.
        f.page->retranslate();
        EXPECT_EQ(QString::fromLatin1(c.title), f.page->form()->xjqtAxisY->axisLabel());
        EXPECT_EQ(QStringLiteral("Reset scale"), f.page->form()->pushButton->toolTip());
        EXPECT_EQ(QStringLiteral("Rail (bottom)"), f.page->form()->label->text());
        EXPECT_EQ(QStringLiteral("Open (top)"), f.page->form()->label_2->text());
    }
}

// The sidebar only asks: the button keeps "On" until the description with
// the video arrives; the page stops, switches the 2-D signal, starts.
TEST(TBV8566SetupPage, SwitchingTheModeOnAndOff)
{
    PageFixture f;
    f.stream()->describe(videoDescription(1, {false}));
    f.create();
    EXPECT_EQ(2, f.page->videoSignalIndex());
    QSignalSpy requests(f.page->setupModeControl(), &DialogTBV8566SetupModeControl::enableSetupMode);
    // Where the stream's stop and start fall among the sensor commands.
    std::vector<std::string> events;
    QObject::connect(f.stream(), &SignalOutputStream::daqStopped, f.page, [&]() { events.push_back("stop"); });
    QObject::connect(f.stream(), &SignalOutputStream::daqStarted, f.page, [&]() { events.push_back("start"); });
    // The commands sent while the page was set up lie before this mark and are left out.
    const size_t mark = FakeNivora::commandNames(f.handle).size();
    // Slots run in the order they were connected, so "stop" is noted first and then the commands
    // that had already gone out by then. A command sent too early would give "stop",
    // "Update_Output_ETH", "start"; the expected list holds just the stop and the start.
    QObject::connect(f.stream(), &SignalOutputStream::daqStopped, f.page, [&]() {
        for (const std::string& c : f.commandsSince(mark))
            events.push_back(c);
    });

    f.sidebarButton()->click();
    ASSERT_EQ(1, requests.count());
    EXPECT_TRUE(requests.at(0).at(0).toBool());
    // The request alone does not change the button. Its text follows the next description from the
    // stream, which the test sends further down.
    EXPECT_EQ(QStringLiteral("On"), f.sidebarButton()->text());
    const std::vector<std::string> sent = f.commandsSince(mark);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("Update_Output_ETH", sent[0]);
    EXPECT_EQ((std::vector<std::string>{"stop", "start"}), events) << "stopped before the command";
    const FakeNivora::Command on = FakeNivora::commands(f.handle).back();
    // The activation parameter of the 2-D signal carries the new state, 1 here and 0 when the mode
    // is switched off.
    EXPECT_EQ(1, on.intOf("SP_OutputVideoRaw2D_ETH"));
    EXPECT_TRUE(f.recorder->shown.isEmpty()) << "no question without a prepare list";

    f.stream()->describe(videoDescription(1, {false, true}));
    EXPECT_EQ(QStringLiteral("Off"), f.sidebarButton()->text());
    f.sidebarButton()->click();
    ASSERT_EQ(2, requests.count());
    EXPECT_FALSE(requests.at(1).at(0).toBool());
    EXPECT_EQ(0, FakeNivora::commands(f.handle).back().intOf("SP_OutputVideoRaw2D_ETH"));
    // Switching off takes the same road as switching on, so each click costs one stop and one
    // start.
    EXPECT_EQ(2, f.stream()->stopCalls);
    EXPECT_EQ((QList<int>{1, 1}), f.stream()->startModes);
}

TEST(TBV8566SetupPage, APrepareListAsksFirst)
{
    // The prepare text makes the difference to the test before: the page now has to ask before it
    // sends anything.
    PageFixture f({{"SA_Range", 40}}, "S_Command=Update_Output_RS422 SP_OutputVideoRaw2D_RS422=0");
    f.stream()->describe(videoDescription(1, {false}));
    f.create();
    const size_t mark = FakeNivora::commandNames(f.handle).size();
    f.recorder->shown.clear();

    f.sidebarButton()->click();
    ASSERT_EQ(1, f.recorder->shown.size());
    const OverlayRequest& question = f.recorder->shown[0];
    EXPECT_EQ(kKey, question.key);
    // The question has no parent, unlike the notice about the missing setup mode, which is tied to
    // the page.
    EXPECT_EQ(nullptr, question.parent);
    EXPECT_EQ(QStringLiteral("Currently video signals are transferred over other interfaces.<br>You need to deactivate "
                             "them first, to be able to show them now.<br>Do you want to deactivate video signals for "
                             "all other interfaces?"),
              question.text);
    EXPECT_EQ(QStringLiteral("prepareVideosite"), question.info);
    EXPECT_EQ(4, question.priority);
    EXPECT_EQ(QStringLiteral("Cancel"), question.cancelText);
    EXPECT_EQ(QStringLiteral("Deactivate"), question.acceptText);
    // Until the question is answered, nothing is sent and acquisition keeps running.
    EXPECT_TRUE(f.commandsSince(mark).empty());
    EXPECT_EQ(0, f.stream()->stopCalls);

    // None of these three answers may switch anything: the first is a cancel, the second carries
    // another key, and the third accepts the notice instead of the question.
    f.page->onInfoWarningCanceled(kKey, QStringLiteral("prepareVideosite"));
    f.page->onInfoWarningAccepted(QStringLiteral("QtSorvex"), QStringLiteral("prepareVideosite"));
    f.page->onInfoWarningAccepted(kKey, QStringLiteral("NoSetupMode"));
    EXPECT_TRUE(f.commandsSince(mark).empty());
    EXPECT_EQ(0, f.stream()->stopCalls);

    // Records how many commands had gone out when the stream stopped. The value 1 means that the
    // prepare command was sent by then and the activation was not.
    size_t atStop = 0;
    QObject::connect(f.stream(), &SignalOutputStream::daqStopped, f.page,
                     [&]() { atStop = f.commandsSince(mark).size(); });
    f.page->onInfoWarningAccepted(kKey, QStringLiteral("prepareVideosite"));
    EXPECT_EQ((std::vector<std::string>{"Update_Output_RS422", "Update_Output_ETH"}), f.commandsSince(mark));
    EXPECT_EQ(1u, atStop) << "the list goes out before the stop, the activation after it";
    EXPECT_EQ(1, f.stream()->stopCalls);
    EXPECT_EQ(QList<int>{1}, f.stream()->startModes);

    // Switching off never asks.
    f.stream()->describe(videoDescription(1, {true}));
    f.recorder->shown.clear();
    f.sidebarButton()->click();
    EXPECT_TRUE(f.recorder->shown.isEmpty());
    EXPECT_EQ(0, FakeNivora::commands(f.handle).back().intOf("SP_OutputVideoRaw2D_ETH"));
}

TEST(TBV8566SetupPage, WithoutATwoDimensionalSignalNothingIsSwitched)
{
    PageFixture f;
    // Raw and Light only.
    FakeNivora::onCommand("Get_PossibleVideoSignals", [](FakeNivora::Instance& in) {
        in.setInt("SA_PossibleVideoSignalsCnt", 2);
        in.setText("SA_PossibleVideoSignalName#1", "Raw");
        in.setText("SA_PossibleVideoSignalName#2", "Light");
        return 0;
    });
    f.instance->sensorInstance()->readVideoCapabilities();
    f.create();
    EXPECT_EQ(-1, f.page->videoSignalIndex());
    const size_t mark = FakeNivora::commandNames(f.handle).size();
    f.sidebarButton()->click();
    // The slot is also called directly, so the check does not depend on whether the sidebar button
    // sent a request.
    f.page->onEnableSetupMode(true);
    EXPECT_EQ(0, f.stream()->stopCalls);
    EXPECT_TRUE(f.commandsSince(mark).empty());
}

TEST(TBV8566SetupPage, TheNextPageRestoresTheSplitter)
{
    PageFixture f;
    f.create();
    f.page->resize(860, 600);
    f.page->show();
    // The splitter gets its real height when the layout has run, so the events are processed
    // before its sizes are set.
    QCoreApplication::processEvents();
    f.page->form()->splitter->setSizes({150, 400});
    // The sizes are read back because QSplitter may adjust the requested 150 and 400 to the space
    // it has.
    const QList<int> sizes = f.page->form()->splitter->sizes();
    delete f.page;
    f.manager.releasePage(f.page);
    // The fixture's pointer is cleared so that the deleted page is not kept; create() then sets
    // the new one.
    f.page = nullptr;

    f.create();
    // The second page needs the same size as the first, since the splitter shares out the
    // available height and other heights would give other numbers.
    f.page->resize(860, 600);
    f.page->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(sizes, f.page->form()->splitter->sizes());
}

// The window makes the measurement page this page's parent; its tables are
// shown here while this page is, and go back to their places after.
TEST(TBV8566SetupPage, TheMeasurementPagesTablesAreShownHere)
{
    PageFixture f;
    QWidget measurement;
    auto* outer = new QVBoxLayout(&measurement);
    auto* header = new QTableWidget(&measurement);
    // The page is given just the parent widget, so this name and the one set on the second table
    // are what mark the two tables for it.
    header->setObjectName(QStringLiteral("headerTable"));
    auto* plot = new QLabel(QStringLiteral("plot"), &measurement);
    // The second table sits in a nested layout with a neighbour below it, so putting it back means
    // finding the right inner layout and position, not just the right parent.
    auto* lower = new QVBoxLayout();
    auto* channels = new QTableWidget(&measurement);
    channels->setObjectName(QStringLiteral("tableChannelInfo"));
    auto* below = new QLabel(QStringLiteral("below"), &measurement);
    outer->addWidget(header);
    outer->addWidget(plot);
    outer->addLayout(lower);
    lower->addWidget(channels);
    lower->addWidget(below);
    measurement.show();

    // The page is built directly because create() passes no parent. No overlay recorder is
    // attached in this test.
    f.page = new DialogTBV8566SetupDisplayPlugin(f.instance.data(), &f.manager, &measurement);
    EXPECT_EQ(&measurement, header->parentWidget()) << "nothing moves before the page is shown";
    // The second round shows that the tables can be moved again after they have been given back.
    for (int round = 0; round < 2; ++round) {
        f.page->resume();
        EXPECT_EQ(0, f.page->form()->headerTableLayout->indexOf(header));
        EXPECT_EQ(0, f.page->form()->tableChannelInfoLayout->indexOf(channels));
        EXPECT_TRUE(f.page->isAncestorOf(channels));
        f.page->suspend();
        EXPECT_EQ(0, outer->indexOf(header));
        EXPECT_EQ(0, lower->indexOf(channels));
        // The neighbour must be second again: a table appended at the end of the layout would push
        // it to position 0.
        EXPECT_EQ(1, lower->indexOf(below));
        EXPECT_EQ(&measurement, channels->parentWidget());
    }
    // Destroyed while shown, the page gives them back as well.
    f.page->resume();
    // The page is a child of measurement, which is destroyed before the fixture. Deleting it here
    // and clearing the pointer keeps the fixture from deleting it a second time.
    delete f.page;
    f.manager.releasePage(f.page);
    f.page = nullptr;
    EXPECT_EQ(0, outer->indexOf(header));
    EXPECT_EQ(0, lower->indexOf(channels));
}

TEST(TBV8566SetupPage, ThePageAndItsSidebar)
{
    PageFixture f;
    f.create();
    EXPECT_EQ(QStringLiteral("DialogTBV8566SetupDisplayPlugin"), f.page->objectName());
    EXPECT_EQ(QStringLiteral("Positioning Assistance"), f.page->title());
    EXPECT_EQ(QStringLiteral(":icons/Tabbar_video.svg"), f.page->icon());
    EXPECT_TRUE(f.page->usesAcquisition());
    EXPECT_FALSE(QIcon(QStringLiteral(":/images/ZoomOut.ico")).isNull());
    EXPECT_TRUE(f.page->sidebars().contains(f.page->setupModeControl()));
    // qt_metacast() finds an interface by name only if the class declares it to Qt's meta-object
    // system, which qobject_cast relies on.
    EXPECT_NE(nullptr, f.page->qt_metacast("SignalSampleSink"));

    DialogTBV8566SetupModeControl* sidebar = f.page->setupModeControl();
    EXPECT_EQ(QStringLiteral("DialogTBV8566SetupModeControl"), sidebar->objectName());
    EXPECT_EQ(QStringLiteral("Setup Mode"), sidebar->title());
    EXPECT_NE(nullptr, sidebar->qt_metacast("InterfaceRetranslatableWidget"));
    EXPECT_FALSE(sidebar->form()->labelIcon->pixmap(Qt::ReturnByValue).isNull());
    // The width stays at 290 whatever is asked for, at zero, ordinary and very large heights
    // alike.
    for (int height : {0, 117, 2000}) {
        sidebar->resize(290, height);
        EXPECT_EQ(290, sidebar->width());
        sidebar->resize(500, height);
        EXPECT_EQ(290, sidebar->width());
    }
    // Two clicks before the page answers ask twice; a language change keeps "Off".
    QSignalSpy requests(sidebar, &DialogTBV8566SetupModeControl::enableSetupMode);
    sidebar->form()->pushButton->click();
    sidebar->form()->pushButton->click();
    ASSERT_EQ(2, requests.count());
    // The sidebar does not switch itself, so the second click still asks for the mode to be turned
    // on, not off.
    EXPECT_TRUE(requests.at(1).at(0).toBool());
    sidebar->setSetupModeActive(true);
    // The text has to be chosen by the current state; a retranslation that sets the initial text
    // would bring "On" back.
    sidebar->retranslate();
    EXPECT_EQ(QStringLiteral("Off"), sidebar->form()->pushButton->text());
    const QImage image = renderSidebar(sidebar, QStringLiteral("TBV8566SetupModeControl"));
    expectTextsInside(sidebar);
    // The rectangle leaves out one pixel on each side, so an outline alone does not count as
    // content.
    EXPECT_GT(inkPixels(image, QRect(QPoint(1, 1), image.size() - QSize(2, 2))), 50);
}
