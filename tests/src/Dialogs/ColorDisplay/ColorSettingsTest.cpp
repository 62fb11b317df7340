// The sensor's colour settings as the page reads them on resume: the LPA's
// detection profile with its matchers and detectables, the BKT's colour
// space and channel count, the EZH5666 colour table with its thresholds and
// the wheel's light source and observer.
#include "ColorDisplayTestSupport.h"

#include "Dialogs/BKT5/BKTControlDisplay.h"

#include "Chromaly/xjqtciexychromaticitydiagram.h"
#include "Chromaly/xjqtcolordreitafelplot.h"
#include "Lumbrin/xjqtgroupboxcombo.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListView>

#include <gtest/gtest.h>

#include <algorithm>

using namespace colortest;

namespace {

// The scan doesn't stop at the first hit, so the last command sent under that name wins, or
// nullptr if none was sent. The result points into the given vector, which has to outlive it; the
// tests therefore keep the command list in a local first.
const FakeNivora::Command* lastCommand(const std::vector<FakeNivora::Command>& commands, const std::string& name)
{
    const FakeNivora::Command* found = nullptr;
    for (const auto& c : commands)
        if (c.name == name)
            found = &c;
    return found;
}

// An LPA over Ethernet with a profile in colour space id, two matchers and
// a detectable list per matcher (the second may fail).
void answerLpaProfile(int id, bool secondListFails = false)
{
    FakeNivora::onCommand("Get_BinaryEmitter", [](FakeNivora::Instance& in) {
        in.setInt("SA_TransportMedium", 1);
        return 0;
    });
    // The id is captured by value because the handler runs later, during resume(), when this
    // function's parameters are gone.
    FakeNivora::onCommand("Get_DetectionProfile", [id](FakeNivora::Instance& in) {
        in.setInt("SA_DetectionProfileColorSpaceID", id);
        in.setText("SA_DetectionProfileUUID", "profile-7");
        return 0;
    });
    // Driver keys count matchers from 1, while the page's object list counts from 0: Matcher1
    // becomes objects[0].
    FakeNivora::onCommand("Get_SensorMatcherList", [](FakeNivora::Instance& in) {
        in.setInt("SA_MatcherEntries", 2);
        in.setText("SA_Matcher1UUID", "m-1");
        in.setText("SA_Matcher1Name", "Red");
        in.setInt("SA_Matcher1ToleranceShape", 4);
        // Both half angles are radians outside a single turn, one below zero and, for the second
        // matcher, one above 2 pi, so the conversion has to wrap in both directions.
        in.setDouble("SA_Matcher1ToleranceShapeSegmentLimitHalfAngle", -0.5);
        in.setDouble("SA_Matcher1ToleranceShapeSegmentLimitHalfDistance", 2.0);
        in.setDouble("SA_Matcher1ToleranceShapeSegmentLimitHalfHeight", 3.0);
        in.setText("SA_Matcher2UUID", "m-2");
        in.setText("SA_Matcher2Name", "Blue");
        in.setInt("SA_Matcher2ToleranceShape", 4);
        in.setDouble("SA_Matcher2ToleranceShapeSegmentLimitHalfAngle", 7.0);
        return 0;
    });
    // One handler answers for both matchers and gives each the same single detectable, so a full
    // read ends with two plot objects that differ only in what comes from their matcher.
    FakeNivora::onCommand("Get_SensorDetectableList", [secondListFails](FakeNivora::Instance& in) {
        // Only the second matcher's query can fail, so by then the first list has already been
        // read and a partial result exists.
        if (in.value("SP_SensorDetectableMatcherUUID").text() == "m-2" && secondListFails)
            return in.fail(-16, "-16 (ERR_SENSOR_ANSWER): no answer");
        in.setInt("SA_SensorDetectableEntries", 1);
        in.setDouble("SA_SensorDetectable1Color1", 50.0);
        in.setDouble("SA_SensorDetectable1Color2", 20.0);
        in.setDouble("SA_SensorDetectable1Color3", 3.0);
        // The colour comes as fractions of 1 and is expected on the page scaled by 255: 0.2 gives
        // 51, 0.4 gives 102, 1.0 gives 255.
        in.setDouble("SA_SensorDetectable1RepresentationsRGB1", 0.2);
        in.setDouble("SA_SensorDetectable1RepresentationsRGB2", 0.4);
        in.setDouble("SA_SensorDetectable1RepresentationsRGB3", 1.0);
        return 0;
    });
}

}  // namespace

TEST(ColorSettings, LpaOverEthernetReadsProfileMatchersAndDetectables)
{
    // The constructor resets the fake driver, so the answers are registered after it, and before
    // resume(), which sends the queries.
    ColorPage f(10053, {{"IP_Interface", "TCP/IP"}});
    answerLpaProfile(5);
    f.page->resume();

    EXPECT_TRUE(f.page->isThreePanelViewHidden()) << "a transport medium for the binary emitter";
    QComboBox* combo = f.page->form()->xjqtGroupBoxCombo->comboBox();
    EXPECT_TRUE(qobject_cast<QListView*>(combo->view())->isRowHidden(combo->findData(3)));
    const auto commands = FakeNivora::commands();
    const FakeNivora::Command* profile = lastCommand(commands, "Get_DetectionProfile");
    ASSERT_NE(nullptr, profile);
    // The queries form a chain: the profile is asked for as "current", and the UUID it answers
    // with, not that word, has to go into the matcher and detectable queries.
    EXPECT_EQ("current", profile->textOf("SP_DetectionProfileUUID"));
    const FakeNivora::Command* matchers = lastCommand(commands, "Get_SensorMatcherList");
    ASSERT_NE(nullptr, matchers);
    EXPECT_EQ("profile-7", matchers->textOf("SP_MatcherDetectionProfileUUID"));
    EXPECT_EQ(2, countOf("Get_SensorDetectableList"));
    EXPECT_EQ("profile-7", lastCommand(commands, "Get_SensorDetectableList")->textOf("SP_SensorDetectableProfileUUID"));

    EXPECT_EQ(XJQtColorWidgetBase::LCh, f.page->colorSpace());
    EXPECT_EQ(XJQtColorWidgetBase::LCh, f.page->form()->xjqtCieDiagram->getInputColorSpace());
    const auto& objects = f.page->plotObjects();
    ASSERT_EQ(2, objects.size());
    EXPECT_EQ(QString("Red"), objects[0].name);
    EXPECT_EQ(4, objects[0].toleranceShape);
    // -0.5 rad is -28.65 degrees, plus 360 makes 331.35; 7.0 rad is 401.07 degrees, minus 360
    // makes 41.07.
    EXPECT_NEAR(331.35, objects[0].segmentLimitHalfAngle, 0.005);
    EXPECT_NEAR(41.07, objects[1].segmentLimitHalfAngle, 0.005);
    EXPECT_DOUBLE_EQ(2.0, objects[0].segmentLimitHalfDistance);
    EXPECT_DOUBLE_EQ(3.0, objects[0].segmentLimitHalfHeight);
    // In LCh the third value is an angle, so 3.0 rad turns into 171.89 degrees, while the first
    // value passes through as it came.
    EXPECT_NEAR(171.89, objects[0].thirdColorValue, 0.005) << "the hue in degrees in LCh";
    EXPECT_DOUBLE_EQ(50.0, objects[0].firstColorValue);
    EXPECT_DOUBLE_EQ(51.0, objects[0].red);
    EXPECT_DOUBLE_EQ(102.0, objects[0].green);
    EXPECT_DOUBLE_EQ(255.0, objects[0].blue);
    EXPECT_TRUE(objects[0].useOwnColor);
    // A row hidden in the popup's list view can still be selected by index, which is how the
    // picture shows the three panel view here.
    combo->setCurrentIndex(combo->findData(3));
    f.page->show();
    QApplication::processEvents();
    // Saving a pixmap doesn't create missing folders, so the path is made first.
    QDir().mkpath(QStringLiteral(SORVEX_ARTIFACT_DIR));
    f.page->grab().save(QStringLiteral(SORVEX_ARTIFACT_DIR "/color-page-three-panel-objects.png"));
}

TEST(ColorSettings, HueStaysInOtherSpacesAndAFailingListKeepsThePlot)
{
    {
        // The block ends this page's life before the next page's constructor resets the fake
        // driver they both use.
        ColorPage f(10053, {{"IP_Interface", "TCP/IP"}});
        answerLpaProfile(0);
        f.page->resume();
        EXPECT_EQ(XJQtColorWidgetBase::LAB, f.page->colorSpace());
        ASSERT_EQ(2, f.page->plotObjects().size());
        // In LAB the third value is no angle, so the 3.0 that became 171.89 in LCh stays 3.0.
        EXPECT_DOUBLE_EQ(3.0, f.page->plotObjects()[0].thirdColorValue);

        // The answers are replaced while the page lives on, so the second read starts with two
        // objects already plotted. It gets through one matcher before failing, and that shows in
        // learntObjects() only.
        answerLpaProfile(0, true);
        f.page->readSensorColorSettings();
        EXPECT_EQ(1, f.page->learntObjects().size()) << "the first matcher's detectables were read";
        EXPECT_EQ(2, f.page->plotObjects().size()) << "the plot keeps what it had";
    }
    // A failing profile query changes neither the space nor the plot.
    ColorPage f(10053, {{"IP_Interface", "TCP/IP"}});
    // No profile answer is registered for this page. The matcher query depends on the profile's
    // UUID, so it must not be sent at all.
    f.page->resume();
    EXPECT_EQ(XJQtColorWidgetBase::XYZ, f.page->colorSpace());
    EXPECT_EQ(0, countOf("Get_SensorMatcherList"));
}

TEST(ColorSettings, LpaOnASerialLineAsksThroughItsSpecialInstanceOnly)
{
    {
        // A plain instance sends no colour-space query there.
        FakeNivora::reset();
        sidebartest::ScopedSettingsFolder settings;
        SharedWidgetManager widgets;
        // Built by hand because ColorPage would supply the special instance. The page is declared
        // last and so destroyed first, while the instance and widget manager it was given pointers
        // to still exist.
        sidebartest::TestManagedInstance managed(53);
        DialogColorDisplayPlugin page(&managed, &widgets);
        page.resume();
        EXPECT_EQ(0, countOf("Get_SensorColorSpace"));
        EXPECT_EQ(0, countOf("Get_BinaryEmitter"));
        EXPECT_EQ(XJQtColorWidgetBase::XYZ, page.colorSpace());
    }
    ColorPage f(53);
    // The profile would give LAB (id 0) and the colour-space query below gives Luv (id 1), so the
    // resulting space tells which of the two was asked.
    answerLpaProfile(0);
    FakeNivora::onCommand("Get_SensorColorSpace", [](FakeNivora::Instance& in) {
        in.setInt("SA_ColorSpaceID", 1);
        return 0;
    });
    f.page->resume();
    EXPECT_EQ(XJQtColorWidgetBase::Luv, f.page->colorSpace());
    EXPECT_EQ(0, countOf("Get_DetectionProfile"));
    const auto commands = FakeNivora::commands();
    const FakeNivora::Command* matchers = lastCommand(commands, "Get_SensorMatcherList");
    ASSERT_NE(nullptr, matchers);
    // The parameter has to be absent, not merely blank: no profile was queried on this line, so
    // there is no UUID to pass on.
    EXPECT_FALSE(matchers->has("SP_MatcherDetectionProfileUUID"));
    const FakeNivora::Command* detectables = lastCommand(commands, "Get_SensorDetectableList");
    ASSERT_NE(nullptr, detectables);
    EXPECT_EQ("m-2", detectables->textOf("SP_SensorDetectableMatcherUUID"));
    EXPECT_FALSE(detectables->has("SP_SensorDetectableProfileUUID"));
    EXPECT_EQ(2, f.page->plotObjects().size());
}

TEST(ColorSettings, DegreesFromRadians)
{
    // With true as second argument the result is brought into one turn; with false it keeps its
    // sign and any extra turns, as in -28.65 and 401.07.
    EXPECT_NEAR(331.35, radiansToDegrees(-0.5, true), 0.005);
    EXPECT_NEAR(41.07, radiansToDegrees(7.0, true), 0.005);
    EXPECT_NEAR(-28.65, radiansToDegrees(-0.5, false), 0.005);
    EXPECT_NEAR(401.07, radiansToDegrees(7.0, false), 0.005);
}

TEST(ColorSettings, BktColourSpaceAndChannelCount)
{
    struct Case {
        int code;
        XJQtColorWidgetBase::COLOR_SPACE space;
    };
    // The BKT's codes are numbered differently from the LPA's ids: 0 is XYZ here but LAB there,
    // and 5 is XYZ here but LCh there. The two mappings can't be shared.
    for (const Case& c : {Case{0, XJQtColorWidgetBase::XYZ}, Case{4, XJQtColorWidgetBase::RGB},
                          Case{5, XJQtColorWidgetBase::XYZ}, Case{2, XJQtColorWidgetBase::Luv}}) {
        // A new page for each case keeps the space set by one code from showing up as the result
        // of the next.
        ColorPage f(61);
        FakeNivora::onCommand("Get_ColorSpace", [c](FakeNivora::Instance& in) {
            in.setInt("SA_ColorSpace", c.code);
            return 0;
        });
        FakeNivora::onCommand("Get_ChannelCount", [](FakeNivora::Instance& in) {
            in.setInt("SA_ChannelCount", 14);
            return 0;
        });
        f.page->resume();
        EXPECT_EQ(c.space, f.page->colorSpace()) << c.code;
        EXPECT_EQ(c.space, f.page->form()->xjqtCieDiagram->getInputColorSpace()) << c.code;
        // The type's numeric value is the channel count itself, so the answered 14 can be compared
        // directly.
        EXPECT_EQ(14, static_cast<int>(f.page->bktControlDisplay()->bktType()));
    }
    ColorPage f(61);
    FakeNivora::onCommand("Get_ChannelCount", [](FakeNivora::Instance& in) { return in.fail(-16, "no answer"); });
    f.page->resume();
    EXPECT_EQ(28, static_cast<int>(f.page->bktControlDisplay()->bktType())) << "a failed count changes nothing";
}

TEST(ColorSettings, EzhColourTableMakesBoxesAndTheWheelsIlluminant)
{
    ColorPage f(35);
    FakeNivora::onCommand("Get_DeltaMode", [](FakeNivora::Instance& in) {
        in.setInt("SA_DeltaMode", 6);
        return 0;
    });
    FakeNivora::onCommand("Get_ColorTable", [](FakeNivora::Instance& in) {
        in.setInt("SA_ColorTableCount", 2);
        // A third numbering: 1 means LAB in this sensor's table, whereas it means Luv in the LPA's
        // colour-space answer.
        in.setInt("SA_ColorSpace", 1);
        in.setInt("SA_LightSource1", 9);
        in.setInt("SA_Observer1", 2);
        // Keys carry a suffix from 1, so the second entry is "Colour 2" with 20, 2 and -2. Light
        // source and observer are given for entry 1 alone, as the wheel uses just that one.
        for (int i = 1; i <= 2; ++i) {
            const std::string n = std::to_string(i);
            in.setDouble("SA_L*" + n, 10.0 * i);
            in.setDouble("SA_a*" + n, 1.0 * i);
            in.setDouble("SA_b*" + n, -1.0 * i);
            in.setText("SA_ColorName" + n, "Colour " + n);
        }
        return 0;
    });
    FakeNivora::onCommand("Get_ColorThresholds", [](FakeNivora::Instance& in) {
        // Thresholds are queried by colour name, one entry at a time. Failing for the second name
        // alone shows that the entry is still plotted and that the first one's limits aren't
        // carried over to it.
        if (in.value("SP_ColorName").text() == "Colour 2")
            return in.fail(-16, "no answer");
        in.setDouble("SA_Delta_E_L", 1.5);
        in.setDouble("SA_Delta_A_AB", 2.5);
        in.setDouble("SA_Delta_B", 3.5);
        return 0;
    });
    f.page->resume();
    EXPECT_EQ(XJQtColorWidgetBase::LAB, f.page->colorSpace());
    EXPECT_EQ(XJQtColorWidgetBase::D65, f.page->wheelLightSource());
    EXPECT_EQ(XJQtColorWidgetBase::TwoDegrees, f.page->wheelObserver());
    const auto& objects = f.page->plotObjects();
    ASSERT_EQ(2, objects.size());
    EXPECT_EQ(QString("Colour 1"), objects[0].name);
    EXPECT_EQ(3, objects[0].toleranceShape);
    EXPECT_DOUBLE_EQ(10.0, objects[0].firstColorValue);
    EXPECT_DOUBLE_EQ(1.0, objects[0].secondColorValue);
    EXPECT_DOUBLE_EQ(-1.0, objects[0].thirdColorValue);
    // The three deltas fill the half edges in the order of the colour values: L, a, b.
    EXPECT_DOUBLE_EQ(1.5, objects[0].boxLimitHalfEdge1);
    EXPECT_DOUBLE_EQ(2.5, objects[0].boxLimitHalfEdge2);
    EXPECT_DOUBLE_EQ(3.5, objects[0].boxLimitHalfEdge3);
    EXPECT_TRUE(objects[0].useOwnColor);
    EXPECT_DOUBLE_EQ(-1.0, objects[1].boxLimitHalfEdge1) << "a failing threshold query leaves -1";
    const auto commands = FakeNivora::commands();
    const FakeNivora::Command* thresholds = lastCommand(commands, "Get_ColorThresholds");
    ASSERT_NE(nullptr, thresholds);
    EXPECT_EQ("Colour 2", thresholds->textOf("SP_ColorName"));
}

TEST(ColorSettings, EzhWheelTakesTheFirstEntrysIlluminantOrDefaults)
{
    struct Case {
        int count;
        int light;
        int observer;
        XJQtColorWidgetBase::LIGHT_SOURCE wantLight;
        XJQtColorWidgetBase::OBSERVER wantObserver;
        int colorTableCommands;
    };
    // The first row's A and ten degrees differ from the defaults, so they can only come from the
    // table. The second row answers the same codes with a count of 0, and they must be ignored in
    // favour of D65 and two degrees.
    const Case cases[] = {
        {1, 3, 1, XJQtColorWidgetBase::A, XJQtColorWidgetBase::TenDegrees, 4},
        {0, 3, 1, XJQtColorWidgetBase::D65, XJQtColorWidgetBase::TwoDegrees, 2},
    };
    for (const Case& c : cases) {
        ColorPage f(35);
        FakeNivora::onCommand("Get_ColorTable", [c](FakeNivora::Instance& in) {
            in.setInt("SA_ColorTableCount", c.count);
            in.setInt("SA_ColorSpace", 0);
            in.setInt("SA_LightSource1", c.light);
            in.setInt("SA_Observer1", c.observer);
            return 0;
        });
        f.page->resume();
        EXPECT_EQ(c.wantLight, f.page->wheelLightSource()) << c.count;
        EXPECT_EQ(c.wantObserver, f.page->wheelObserver()) << c.count;
        // The tally starts at zero for each case because the page's constructor resets the fake;
        // an empty table needs two queries, one with an entry four.
        EXPECT_EQ(c.colorTableCommands, countOf("Get_ColorTable")) << c.count;
    }
}
