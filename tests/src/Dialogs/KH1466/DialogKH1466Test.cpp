// The KH1466 settings page on the fake driver with a small controller
// model: its form and menu sidebar, the measurement settings (shown values
// never sent back), the calibration steps with their progress poll, error
// questions, abort and language change, and the calibration file.
#include "RangefinderTestSupport.h"

#include "Dialogs/KH1466/DialogKH1466.h"
#include "ui_DialogKH1466.h"

#include "General/OverlayWidget.h"
#include "General/SharedWidgetManager.h"
#include "General/StatusBar.h"
#include "Support/ProgramTestSupport.h"

#include "../../Support/TestWait.h"

#include <QComboBox>
#include <QCommandLinkButton>
#include <QFile>
#include <QGroupBox>
#include <QHoverEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <set>

using namespace rangefindertest;

namespace {

using Strings = std::vector<std::string>;

// What the fake controller holds and answers.
struct Controller {
    // Values the controller answers with, keyed by the answer parameter's name. A set command
    // writes here and the matching get reads it back, and a test may change an entry between two
    // commands to play a change in the device.
    std::map<std::string, int> ints{{"SA_SRIndex", 1},           {"SA_MeasureCount", 12}, {"SA_AvrNbr", 2},
                                    {"SA_AvrType", 0},           {"SA_MeasureMode", 1},   {"SA_CalibTarget", 2},
                                    {"SA_AvailableTargets", 15}, {"SA_CalibState", 5},    {"SA_Error", 7},
                                    {"SA_NullPoti", 100},        {"SA_GainPoti", 200},    {"SA_LinPoti", 300}};
    // Answers for the progress poll, taken from the front one per poll. Once empty, each poll gets
    // 260, the value at which the page ends a step, so a test that sets nothing here sees its
    // steps finish on the first poll.
    std::deque<int> progress;
    std::string serial = "4711";
    std::string controllerName = "KH1466";
    // Names of commands that are to fail. The handlers for progress, sensor info and controller
    // info do not look at this set, so naming those commands here has no effect.
    std::set<std::string> failing;
};

// Registers the controller's answers with the fake driver. The handlers share ownership of the
// controller and look at it on each call, so it lives as long as they do and a test can alter it
// after the page is built.
void install(const std::shared_ptr<Controller>& c)
{
    // Makes the handler for a command that reads one integer. The name is kept as a bare pointer,
    // which is fine for the string literals passed below but would dangle for a temporary string.
    const auto get = [c](const char* answer) {
        return [c, answer](FakeNivora::Instance& in) {
            // The check comes before the answer is filled in, so a failing read leaves no value
            // that the page could mistake for a fresh one.
            if (c->failing.count(in.command()))
                return in.fail(-5, "no answer");
            in.setInt(answer, c->ints[answer]);
            return 0;
        };
    };
    const std::pair<const char*, const char*> reads[] = {{"Get_SRIndex", "SA_SRIndex"},
                                                         {"Get_MeasureCnt", "SA_MeasureCount"},
                                                         {"Get_AvrNbr", "SA_AvrNbr"},
                                                         {"Get_AvrType", "SA_AvrType"},
                                                         {"Get_MeasureMode", "SA_MeasureMode"},
                                                         {"Get_CalibTarget", "SA_CalibTarget"},
                                                         {"Get_Status", "SA_AvailableTargets"},
                                                         {"Get_CalibState", "SA_CalibState"},
                                                         {"Get_Error", "SA_Error"}};
    for (const auto& [command, answer] : reads)
        FakeNivora::onCommand(command, get(answer));
    // Makes the handler for a write. With an answer name the written value is stored under it, so
    // the next read returns it: Set_AvrNbr with 3 makes Get_AvrNbr answer 3. With a null answer
    // name the command is just accepted.
    const auto set = [c](const char* parameter, const char* answer) {
        return [c, parameter, answer](FakeNivora::Instance& in) {
            // A refused write returns before the store, so the controller keeps its former value.
            if (c->failing.count(in.command()))
                return in.fail(-4, "refused");
            if (answer)
                c->ints[answer] = in.value(parameter).i;
            return 0;
        };
    };
    FakeNivora::onCommand("Set_AvrType", set("SP_AvrType", "SA_AvrType"));
    FakeNivora::onCommand("Set_MeasureMode", set("SP_MeasureMode", "SA_MeasureMode"));
    FakeNivora::onCommand("Set_MeasureCnt", set("SP_MeasureCount", "SA_MeasureCount"));
    FakeNivora::onCommand("Set_SRIndex", set("SP_SRIndex", "SA_SRIndex"));
    FakeNivora::onCommand("Set_AvrNbr", set("SP_AvrNbr", "SA_AvrNbr"));
    FakeNivora::onCommand("Set_CalibTarget", set("SP_CalibTarget", "SA_CalibTarget"));
    // These commands succeed without touching the model. Set_Defaults therefore restores nothing
    // by itself: a test that wants other values after a reset has to put them into the controller
    // first.
    for (const char* command : {"Set_CalibStart", "Set_CalibEnd", "Set_CalibMid", "Set_FactoryCalib", "Exit_Calib",
                                "Save_Poti", "Save_Settings", "Set_Defaults", "Set_Poti"})
        FakeNivora::onCommand(command, set("", nullptr));
    // Uses up the queued progress values in order, for example 0, 120, 260 over three polls, then
    // keeps answering 260.
    FakeNivora::onCommand("Get_CalibProgress", [c](FakeNivora::Instance& in) {
        const int value = c->progress.empty() ? 260 : c->progress.front();
        if (!c->progress.empty())
            c->progress.pop_front();
        in.setInt("SA_CalibProgress", value);
        return 0;
    });
    // One command returns all three potentiometer values, so a failure here withholds all of them
    // at once.
    FakeNivora::onCommand("Get_Poti", [c](FakeNivora::Instance& in) {
        if (c->failing.count(in.command()))
            return in.fail(-5, "no answer");
        for (const char* name : {"SA_NullPoti", "SA_GainPoti", "SA_LinPoti"})
            in.setInt(name, c->ints[name]);
        return 0;
    });
    // The measuring range of 200 to 2200 with its middle at 1200 is the basis of the distances and
    // limits expected in the extended calibration test.
    FakeNivora::onCommand("Get_SensorInfo", [c](FakeNivora::Instance& in) {
        in.setText("SA_SensorSerialNumber", c->serial);
        in.setText("SA_SensorName", "EPU05");
        in.setText("SA_SensorProductCode", "6601234");
        in.setText("SA_SensorRevisionIndex", "02");
        in.setInt("SA_SensorOption", 0);
        in.setInt("SA_SensorStartMeasRange", 200);
        in.setInt("SA_SensorMidMeasRange", 1200);
        in.setInt("SA_SensorEndMeasRange", 2200);
        return 0;
    });
    FakeNivora::onCommand("Get_ControllerInfo", [c](FakeNivora::Instance& in) {
        in.setText("SA_ControllerSerialNumber", "1234");
        in.setText("SA_ControllerName", c->controllerName);
        in.setText("SA_ControllerProductCode", "5501234");
        in.setText("SA_ControllerRevisionIndex", "01");
        in.setText("SA_ControllerSoftwareVersion", "1.3.0");
        in.setInt("SA_ControllerOption", 0);
        return 0;
    });
}

// Runs the event loop in slices of 10 ms until the condition holds or the deadline passes. A plain
// sleep would not do, because the page's poll timer fires only while events are processed.
bool waitFor(const std::function<bool()>& done)
{
    for (const WaitDeadline end; !end.Passed();) {
        if (done())
            return true;
        QTest::qWait(10);
    }
    // One last look, since the condition may have become true during the final wait, after which
    // the loop ends without asking again.
    return done();
}

// Builds the page on a fresh fake driver and records what it sends and which overlays it asks for.
// The optional function changes the controller before the page exists, so that construction
// already reads the test's values.
struct PageFixture {
    explicit PageFixture(const std::function<void(Controller&)>& setUp = {})
        : controller(std::make_shared<Controller>())
    {
        FakeNivora::reset();
        // The status bar's clock is global, so the destructor has to put it back, or it would stay
        // replaced for the tests that follow.
        StatusBar::setClockForTesting(&spacedStatusClock);
        if (setUp)
            setUp(*controller);
        install(controller);
        managed = std::make_unique<PageManagedInstance>(new NivoraQt::SensorInstance(28, 0));
        page = std::make_unique<DialogKH1466>(managed.get(), &widgets);
        // The spy can be attached only once the page exists, so it counts the overlay requests
        // made from here on.
        overlays = std::make_unique<QSignalSpy>(page.get(), &SorvexPluginWidget::showInfoWarningActionOverlay);
        // Commands sent by the constructor lie before this mark. sent() leaves them out, while
        // namesSince(0) still shows them.
        mark = FakeNivora::commands().size();
    }
    ~PageFixture() { StatusBar::setClockForTesting(nullptr); }
    Ui_DialogKH1466* ui() const { return page->form(); }
    Strings sent() const { return namesSince(mark); }
    // Starts a new observation: commands and overlays seen so far no longer count, while the page
    // and the controller keep their state.
    void restart()
    {
        mark = FakeNivora::commands().size();
        overlays->clear();
    }
    // A calibration step: Next, then the poll until the step is finished.
    void next()
    {
        ui()->pushButtonNext->click();
        // A step that starts no poll passes at once, as the timer is already idle. A failed
        // assertion leaves only this helper, so the calling test goes on.
        ASSERT_TRUE(waitFor([this]() { return !page->calibrationTimer()->isActive(); }));
    }

    // Members are destroyed in reverse order, so the spy goes first, then the page, then the
    // instance and the widget manager whose pointers the page was given. Keep the page declared
    // after those two.
    std::shared_ptr<Controller> controller;
    SharedWidgetManager widgets;
    std::unique_ptr<PageManagedInstance> managed;
    std::unique_ptr<DialogKH1466> page;
    std::unique_ptr<QSignalSpy> overlays;
    // Number of commands already sent when the current observation began.
    size_t mark = 0;
};

}  // namespace

TEST(KH1466Form, SetupAloneShowsTheCalibrationPageAndRetranslationKeepsThePicture)
{
    QWidget page;
    Ui_DialogKH1466 form;
    form.setupUi(&page);
    EXPECT_EQ(QString("DialogKH1466"), page.objectName());
    EXPECT_EQ(QSize(1213, 705), page.size());
    // The form opens on the calibration page although the configuration page has index 0. The
    // dialog selects the configuration page itself, as the construction test shows.
    EXPECT_EQ(form.pageCalibration, form.tabPages->currentWidget());
    EXPECT_EQ(0, form.tabPages->indexOf(form.pageConfiguration));
    ASSERT_EQ(3, form.measurementCombo->count());
    EXPECT_EQ(QString("14400"), form.measurementCombo->itemText(2));
    EXPECT_EQ(QString("3"), form.medianCombo->currentText());
    EXPECT_EQ(QString("32"), form.recursiveCombo->itemText(3));
    // The spin box pulls values outside its range to the nearest limit: 0 becomes 1 and 10000
    // becomes 9999.
    form.valueSpinBox->setValue(0);
    EXPECT_EQ(1, form.valueSpinBox->value());
    form.valueSpinBox->setValue(10000);
    EXPECT_EQ(9999, form.valueSpinBox->value());
    EXPECT_EQ(QString::fromUtf8("µm"), form.labelum->text());
    EXPECT_EQ(QString("$StartCalibration$"), form.pushButtonNext->text());
    EXPECT_FALSE(form.pushButtonNext->isDefault());
    ASSERT_NE(nullptr, form.imageInstructions->pixmap());
    EXPECT_FALSE(form.imageInstructions->pixmap()->isNull()) << "the picture resource loads";

    // Retranslating must keep the user's choice and the picture, but it empties the help text.
    // Index 2 is set first so that a fall back to the first entry would show.
    form.movingCombo->setCurrentIndex(2);
    form.helpText->setText("help");
    form.retranslateUi(&page);
    EXPECT_EQ(2, form.movingCombo->currentIndex());
    EXPECT_TRUE(form.helpText->text().isEmpty());
    ASSERT_NE(nullptr, form.imageInstructions->pixmap());
    EXPECT_FALSE(form.imageInstructions->pixmap()->isNull());
}

TEST(KH1466Menu, AClickEmitsWithNoEntryCheckedThenChecksOnlyTheClickedOne)
{
    DialogKH1466MenuControl menu;
    EXPECT_EQ(290, menu.minimumWidth());
    EXPECT_EQ(290, menu.maximumWidth());
    EXPECT_EQ(QString("$Menu$"), menu.title());
    EXPECT_TRUE(menu.form()->btnGeneralTab->isChecked());
    EXPECT_FALSE(menu.form()->btnAdjustTabMain->isChecked());
    EXPECT_FALSE(QIcon(":icons/Config_ICON.PNG").isNull());
    EXPECT_FALSE(menu.form()->btnGeneralTab->icon().isNull());
    // Zero is Qt's id for an unknown type. The enum has to be registered by this name to travel in
    // queued signals and be recorded by signal spies.
    EXPECT_NE(0, QMetaType::type("DialogKH1466MenuControl::MENU_CLICKED"));

    // The state is noted inside the slot, because afterwards the clicked entry is checked and the
    // moment without a checked entry could no longer be seen.
    QList<std::pair<int, bool>> emitted;  // item, whether any entry was checked
    QObject::connect(&menu, &DialogKH1466MenuControl::menuItemClicked, [&](DialogKH1466MenuControl::MENU_CLICKED item) {
        emitted.append({item, menu.form()->btnGeneralTab->isChecked() || menu.form()->btnAdjustTabMain->isChecked()});
    });
    QTest::mouseClick(menu.form()->btnAdjustTabMain, Qt::LeftButton);
    // The second click on the same entry has to emit again and leave it checked, so the buttons
    // must not act as toggles.
    QTest::mouseClick(menu.form()->btnAdjustTabMain, Qt::LeftButton);
    ASSERT_EQ(2, emitted.size());
    EXPECT_EQ((std::pair<int, bool>{DialogKH1466MenuControl::CALIBRATION, false}), emitted.at(0));
    EXPECT_EQ((std::pair<int, bool>{DialogKH1466MenuControl::CALIBRATION, false}), emitted.at(1));
    EXPECT_TRUE(menu.form()->btnAdjustTabMain->isChecked());
    EXPECT_FALSE(menu.form()->btnGeneralTab->isChecked());

    // A disabled entry swallows the click: the count stays at 2 until the general entry is
    // clicked.
    menu.setCalibrationEnabled(false);
    EXPECT_FALSE(menu.form()->btnAdjustTabMain->isEnabled());
    QTest::mouseClick(menu.form()->btnAdjustTabMain, Qt::LeftButton);
    EXPECT_EQ(2, emitted.size());
    QTest::mouseClick(menu.form()->btnGeneralTab, Qt::LeftButton);
    EXPECT_EQ(DialogKH1466MenuControl::GENERAL, emitted.last().first);
    // Enabling the calibration entry again must not select it, and retranslating must not move the
    // selection away from the general entry either.
    menu.setCalibrationEnabled(true);
    EXPECT_FALSE(menu.form()->btnAdjustTabMain->isChecked());
    menu.retranslate();
    EXPECT_TRUE(menu.form()->btnGeneralTab->isChecked());

    EnglishTexts english;
    menu.retranslate();
    const QImage image = sidebartest::renderSidebar(&menu, "DialogKH1466MenuControl");
    EXPECT_EQ(290, image.width());
    sidebartest::expectTextsInside(&menu);
}

TEST(KH1466Page, ConstructionReadsWithoutWritingAndTheMenuSwitchesPages)
{
    // The available targets are a bit mask. 5 has two bits set, which leaves two of the four
    // target buttons enabled, whereas the default of 15 enables all four.
    PageFixture f([](Controller& c) { c.ints["SA_AvailableTargets"] = 5; });
    // A prefix test: rfind with position 0 can match only at the start of the name, so every
    // command sent while the page was built has to be a read.
    for (const auto& name : namesSince(0))
        EXPECT_EQ(0u, name.rfind("Get_", 0)) << name << " during construction";
    EXPECT_EQ(0, f.overlays->count());
    EXPECT_EQ(1, f.ui()->measurementCombo->currentIndex());
    EXPECT_EQ(2, f.ui()->movingCombo->currentIndex());
    EXPECT_EQ(12, f.ui()->valueSpinBox->value());
    EXPECT_TRUE(f.ui()->radioButtonNone->isChecked());
    EXPECT_TRUE(f.ui()->radioButtonOn->isChecked());
    // The controller's target 2 is shown as selected even though the mask 5 disables its button.
    // Selection and availability come from two separate reads.
    EXPECT_TRUE(f.ui()->radioButtonNonFerromagneticTarget->isChecked()) << "the sensor's target";
    EXPECT_TRUE(f.ui()->radioButtonFerromagneticTarget->isEnabled());
    EXPECT_FALSE(f.ui()->radioButtonNonFerromagneticTarget->isEnabled());
    EXPECT_TRUE(f.ui()->radioButtonSpecialTargetMaterial1->isEnabled());
    EXPECT_FALSE(f.ui()->radioButtonSpecialTargetMaterial2->isEnabled());
    EXPECT_EQ(QString("$currentCalibState$: $allCalibrated$"), f.ui()->calibrationState->text());
    EXPECT_TRUE(f.ui()->CalibValueLineEdit->isHidden());

    EXPECT_EQ(f.ui()->pageConfiguration, f.ui()->tabPages->currentWidget());
    const QList<QWidget*> sidebars = f.page->sidebars();
    ASSERT_TRUE(sidebars.contains(f.page->menu()));
    QTest::mouseClick(f.page->menu()->form()->btnAdjustTabMain, Qt::LeftButton);
    EXPECT_EQ(f.ui()->pageCalibration, f.ui()->tabPages->currentWidget());
    // 7 names no page, so the page shown before has to stay.
    f.page->ShowSelectedTab(DialogKH1466MenuControl::MENU_CLICKED(7));
    EXPECT_EQ(f.ui()->pageCalibration, f.ui()->tabPages->currentWidget());
    f.page->ShowSelectedTab(DialogKH1466MenuControl::GENERAL);
    EXPECT_EQ(f.ui()->pageConfiguration, f.ui()->tabPages->currentWidget());
    EXPECT_EQ(QString("Settings"), f.page->title());

    // Building the second fixture resets the driver and installs its own controller, so the first
    // page is not used beyond this point.
    PageFixture g([](Controller& c) { c.failing = {"Get_Status"}; });
    for (QRadioButton* target : {g.ui()->radioButtonFerromagneticTarget, g.ui()->radioButtonSpecialTargetMaterial2})
        EXPECT_TRUE(target->isEnabled()) << "a failed read leaves every target";
}

TEST(KH1466Page, EachSettingIsSentAndReadBackWithoutEcho)
{
    PageFixture f;
    f.ui()->valueSpinBox->setValue(7);
    // setValue does not emit editingFinished, so the test does it by hand. That exactly one
    // command follows shows that the value change alone sends nothing and that the count is not
    // sent twice.
    emit f.ui()->valueSpinBox->editingFinished();
    auto sent = commandsSince(f.mark);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("Set_MeasureCnt", sent[0].name);
    EXPECT_EQ(7, sent[0].intOf("SP_MeasureCount"));

    f.restart();
    f.ui()->measurementCombo->setCurrentIndex(2);
    // For the sample rate the averaging type and the measuring mode are read before the write. For
    // the averaging type below they are read after it.
    EXPECT_EQ((Strings{"Get_AvrType", "Get_MeasureMode", "Set_SRIndex"}), f.sent());

    f.restart();
    f.ui()->radioButtonMoving->click();
    EXPECT_EQ((Strings{"Set_AvrType", "Get_AvrType", "Get_MeasureMode"}), f.sent());
    EXPECT_TRUE(f.ui()->movingCombo->isEnabled());
    EXPECT_FALSE(f.ui()->recursiveCombo->isEnabled());
    EXPECT_FALSE(f.ui()->medianCombo->isEnabled());
    EXPECT_FALSE(f.ui()->radioButtonRisingEdge->isEnabled());

    f.restart();
    f.ui()->movingCombo->setCurrentIndex(3);
    // Only the last command is checked, as reads may come before the write.
    sent = commandsSince(f.mark);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ("Set_AvrNbr", sent.back().name);
    EXPECT_EQ(3, sent.back().intOf("SP_AvrNbr"));

    f.controller->ints["SA_AvrType"] = 0;
    f.ui()->radioButtonNone->click();
    // Averaging and edge triggering exclude each other: a chosen edge locks the averaging group
    // and opens the values group, and switching back to continuous measuring reverses both.
    f.ui()->radioButtonRisingEdge->click();
    EXPECT_FALSE(f.ui()->groupBoxAveraging->isEnabled());
    EXPECT_TRUE(f.ui()->groupBoxValues->isEnabled());
    f.ui()->radioButtonOn->click();
    EXPECT_TRUE(f.ui()->groupBoxAveraging->isEnabled());
    EXPECT_FALSE(f.ui()->groupBoxValues->isEnabled());

    // Read values are shown silently, a failed read shows nothing new.
    f.controller->ints["SA_SRIndex"] = 0;
    f.controller->failing = {"Get_AvrNbr"};
    f.restart();
    f.page->doReset();
    // The sample rate box moves from index 2 to 0 here. Without its signals being held back while
    // it is filled, that change would add a Set_SRIndex to this list.
    EXPECT_EQ((Strings{"Set_Defaults", "Set_MeasureMode", "Get_SRIndex", "Get_MeasureCnt", "Get_AvrNbr", "Get_AvrType",
                       "Get_MeasureMode"}),
              f.sent());
    EXPECT_EQ(0, f.ui()->measurementCombo->currentIndex());
    // Still 3 from the choice made earlier, because the failed Get_AvrNbr gave nothing to show.
    EXPECT_EQ(3, f.ui()->movingCombo->currentIndex());
    ASSERT_EQ(1, f.overlays->count());
    // Arguments of the request used in these tests: 0 is the page's name, 3 the text, 4 the key
    // handed back with the user's answer, 5 the priority, 6 the cancel caption and 7 the accept
    // caption. An empty cancel caption means a single button.
    const QList<QVariant> overlay = f.overlays->at(0);
    EXPECT_EQ(QString("DialogKH1466"), overlay.at(0).toString());
    EXPECT_EQ(QString("$SensorError$"), overlay.at(3).toString());
    EXPECT_EQ(OverlayKombi::CriticalPriority, overlay.at(5).value<OverlayKombi::OverlayPriority>());
    EXPECT_TRUE(overlay.at(6).toString().isEmpty());
    EXPECT_EQ(QString("Ok"), overlay.at(7).toString());

    f.controller->failing = {"Get_SRIndex"};
    f.restart();
    f.page->doReset();
    for (const auto& name : f.sent())
        EXPECT_NE("Set_SRIndex", name) << "no -1 after a failed read";
}

// In English the overlay of a failed command tells of the sensor's error,
// not the main window's quit question of the same key, which the single Ok
// button cannot answer.
TEST(KH1466Page, ASensorErrorOverlayOnlyTellsOfTheError)
{
    EnglishTexts english;
    ASSERT_TRUE(english.loaded());
    PageFixture f;
    f.controller->failing = {"Get_SRIndex"};
    f.page->doReset();
    ASSERT_GE(f.overlays->count(), 1);
    const QList<QVariant> request = f.overlays->at(0);
    QWidget window;
    window.resize(600, 400);
    InfoWarningActionOverlay overlay(&window);
    // The overlay takes the key, the text, the accept caption and the cancel caption in that
    // order, which differs from the order in the signal.
    overlay.setContent(request.at(4).toString(), request.at(3).toString(), request.at(7).toString(),
                       request.at(6).toString());
    EXPECT_EQ("The sensor reported an error.",
              overlay.findChild<QLabel*>(QStringLiteral("labelInfoWarningActionOverlay"))->text().toStdString());
    // A language change looks the text up anew, so it could bring in another text under the same
    // key. The message has to be the same as before.
    overlay.retranslate();
    EXPECT_EQ("The sensor reported an error.",
              overlay.findChild<QLabel*>(QStringLiteral("labelInfoWarningActionOverlay"))->text().toStdString());
    EXPECT_TRUE(overlay.findChild<QPushButton*>(QStringLiteral("btnInfoWarningActionOverlayCancel"))->isHidden());
}

TEST(KH1466Page, AStandardStepPollsItsProgressAndAnErrorCanBeRepeated)
{
    PageFixture f([](Controller& c) {
        c.progress = {0, 120, 260};
        c.ints["SA_CalibState"] = 2;
    });
    f.ui()->radioButtonStandardCalibration->setChecked(true);
    // The first Next only sends the chosen target and does not poll, so all three queued progress
    // values are left for the start step.
    f.next();
    EXPECT_EQ((Strings{"Set_CalibTarget"}), f.sent());
    EXPECT_EQ(2, commandsSince(f.mark)[0].intOf("SP_CalibTarget")) << "the sensor's target, not 1";
    EXPECT_EQ(QString("$Calibrate Start Pos$"), f.ui()->pushButtonNext->text());
    EXPECT_FALSE(f.ui()->groupBoxTargetMaterial->isEnabled());

    f.restart();
    EXPECT_FALSE(f.page->calibrationTimer()->isActive());
    // Clicked directly instead of through next(), because the button and the timer have to be
    // looked at while the step is still running.
    f.ui()->pushButtonNext->click();
    EXPECT_EQ(400, f.page->calibrationTimer()->interval());
    EXPECT_FALSE(f.ui()->pushButtonNext->isEnabled()) << "while the sensor works";
    ASSERT_TRUE(waitFor([&]() { return !f.page->calibrationTimer()->isActive(); }));
    const auto sent = commandsSince(f.mark);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ("Set_CalibStart", sent[0].name);
    // A standard step carries -1 in place of a distance. An extended step sends the distance
    // entered by the user.
    EXPECT_EQ(-1, sent[0].intOf("SP_CalibStart"));
    int polls = 0;
    for (const auto& c : sent)
        polls += c.name == "Get_CalibProgress";
    // The values 0 and 120 keep the poll going and 260 ends it, which makes three polls.
    EXPECT_EQ(3, polls);
    EXPECT_EQ(0, f.ui()->CalibProgressBar->value());
    EXPECT_EQ(QString("$Calibrate End Pos$"), f.ui()->pushButtonNext->text());
    EXPECT_TRUE(f.ui()->pushButtonNext->isEnabled());

    ASSERT_EQ(1, f.overlays->count());
    const QList<QVariant> overlay = f.overlays->at(0);
    // The 7 at the end is the controller's SA_Error. With calibration state 2 after the start
    // step, the page treats the step as failed.
    EXPECT_EQ(QString("$CalibSensor$$ErrorStart$$ErrorCode$7"), overlay.at(3).toString());
    EXPECT_EQ(QString("$ErrorStart$"), overlay.at(4).toString());
    EXPECT_EQ(OverlayKombi::MediumPriority, overlay.at(5).value<OverlayKombi::OverlayPriority>());
    EXPECT_EQ(QString("Cancel"), overlay.at(6).toString());
    EXPECT_EQ(QString("$Repeat$"), overlay.at(7).toString());

    // An answer meant for another page must be ignored, so the step stays at 1. Only the answer
    // with this page's name takes it back to 0.
    f.page->onInfoWarningAccepted("Other", "$ErrorStart$");
    EXPECT_EQ(1, f.page->calibrationStep());
    f.page->onInfoWarningAccepted("DialogKH1466", "$ErrorStart$");
    EXPECT_EQ(0, f.page->calibrationStep());
    EXPECT_EQ(QString("$Calibrate Start Pos$"), f.ui()->pushButtonNext->text());
    // State 3 lets the repeated start step pass. The progress queue is empty by now, so its first
    // poll gets 260.
    f.controller->ints["SA_CalibState"] = 3;
    f.restart();
    f.next();
    EXPECT_EQ("Set_CalibStart", f.sent().at(0)) << "the failed step again";
    EXPECT_EQ(0, f.overlays->count());
}

TEST(KH1466Page, AFailedStepCommandIsRepeatedByNext)
{
    PageFixture f([](Controller& c) { c.ints["SA_CalibState"] = 3; });
    f.ui()->radioButtonStandardCalibration->setChecked(true);
    f.next();
    f.controller->failing = {"Set_CalibStart"};
    f.restart();
    f.ui()->pushButtonNext->click();
    // A refused command starts no poll and does not advance, so the step stays at 0 and the next
    // click sends the same command again.
    EXPECT_EQ(Strings{"Set_CalibStart"}, f.sent());
    EXPECT_FALSE(f.page->calibrationTimer()->isActive());
    EXPECT_EQ(0, f.page->calibrationStep());
    EXPECT_EQ(1, f.overlays->count());
    // The failure itself has already left the step at 0. If answering the overlay moved back
    // again, the calibration would drop to -1, the value for no calibration in progress.
    f.page->onInfoWarningCanceled("DialogKH1466", "SensorError");
    EXPECT_EQ(0, f.page->calibrationStep()) << "moved back once";

    f.controller->failing.clear();
    f.restart();
    f.next();
    EXPECT_EQ("Set_CalibStart", f.sent().at(0));
    EXPECT_EQ(1, f.page->calibrationStep());
}

TEST(KH1466Page, ExtendedStepsSuggestDistancesAndNeedOne)
{
    PageFixture f([](Controller& c) { c.ints["SA_CalibState"] = 3; });
    f.ui()->radioButtonExtendedCalibration->setChecked(true);
    f.next();
    // The suggestion is the sensor's start of range, 200, and the limits lie 200 to either side of
    // it: 0 and 400.
    EXPECT_EQ(QString("200"), f.ui()->CalibValueLineEdit->text());
    EXPECT_EQ(QString("Min: 0"), f.ui()->labelMin->text());
    EXPECT_EQ(QString("Max: 400"), f.ui()->labelMax->text());
    EXPECT_FALSE(f.ui()->CalibValueLineEdit->isHidden());

    f.ui()->CalibValueLineEdit->clear();
    f.restart();
    f.ui()->pushButtonNext->click();
    EXPECT_EQ(Strings{}, f.sent()) << "no step without a distance";
    EXPECT_EQ(0, f.page->calibrationStep());

    f.ui()->CalibValueLineEdit->setText("350");
    f.restart();
    // Return in the distance field acts like a click on Next.
    QTest::keyClick(f.ui()->CalibValueLineEdit, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&]() { return !f.page->calibrationTimer()->isActive(); }));
    const auto sent = commandsSince(f.mark);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ("Set_CalibStart", sent[0].name);
    EXPECT_EQ(350, sent[0].intOf("SP_CalibStart"));
    // The end distance follows the start that was really used: 350 plus the range of 2000 gives
    // 2350. The same value is the upper limit, while the lower one is 2200 less 200.
    EXPECT_EQ(QString("2350"), f.ui()->CalibValueLineEdit->text());
    EXPECT_EQ(QString("Min: 2000"), f.ui()->labelMin->text());
    EXPECT_EQ(QString("Max: 2350"), f.ui()->labelMax->text());
}

TEST(KH1466Page, ALanguageChangeKeepsTheStepAndItsCaptions)
{
    PageFixture f([](Controller& c) { c.ints["SA_CalibState"] = 3; });
    f.ui()->radioButtonStandardCalibration->setChecked(true);
    // The first call sends the target and reaches step 0, the second runs the start step and
    // reaches step 1.
    f.next();
    f.next();
    // A choice other than the controller's 2, to show that a language change neither resets the
    // box nor fills it with the controller's value.
    f.ui()->movingCombo->setCurrentIndex(1);
    f.page->retranslate();
    EXPECT_EQ(1, f.page->calibrationStep());
    EXPECT_EQ(QString("$Calibrate End Pos$"), f.ui()->pushButtonNext->text());
    EXPECT_EQ(QString("$Cancel Calibration$"), f.ui()->pushButtonAbort->text());
    EXPECT_EQ(1, f.ui()->movingCombo->currentIndex());

    // Interrupted while the sensor sleeps (state 0): the step stays too.
    f.controller->ints["SA_CalibState"] = 2;
    // Cancelling the error question moves the calibration back from step 1 to step 0, so the
    // failed step is the one to be done next.
    f.page->onInfoWarningCanceled("DialogKH1466", "$ErrorEnd$");
    EXPECT_EQ(0, f.page->calibrationStep());
    f.controller->ints["SA_CalibState"] = 0;
    f.page->retranslate();
    EXPECT_EQ(0, f.page->calibrationStep());
    EXPECT_EQ(QString("$ResumeCalibration$"), f.ui()->pushButtonNext->text());
    EXPECT_EQ(1, f.page->resumeFlag());
}

TEST(KH1466Page, AbortAndFactoryCalibration)
{
    PageFixture f([](Controller& c) { c.ints["SA_CalibState"] = 3; });
    f.ui()->radioButtonStandardCalibration->setChecked(true);
    f.next();
    f.next();
    f.restart();
    // While a calibration is running, Abort leaves it at once without a question and unlocks the
    // choice of the calibration mode.
    f.ui()->pushButtonAbort->click();
    EXPECT_EQ("Exit_Calib", f.sent().at(0));
    EXPECT_EQ(QString("$AbortCalibration$"), f.ui()->StatusText->text());
    EXPECT_EQ(-1, f.page->calibrationStep());
    EXPECT_TRUE(f.ui()->groupBoxCalibrationMode->isEnabled());

    f.restart();
    // With no calibration running the same button offers the factory reset instead. Nothing is
    // sent until the overlay is accepted with the key AbortCalibration.
    f.ui()->pushButtonAbort->click();
    EXPECT_EQ(Strings{}, f.sent()) << "asks first";
    ASSERT_EQ(1, f.overlays->count());
    EXPECT_EQ(QString("AbortCalibration"), f.overlays->at(0).at(4).toString());
    EXPECT_EQ(QString("$resetToDefault$"), f.overlays->at(0).at(7).toString());
    f.controller->failing = {"Set_FactoryCalib"};
    f.page->onInfoWarningAccepted("DialogKH1466", "AbortCalibration");
    EXPECT_EQ("Set_FactoryCalib", f.sent().at(0));
    EXPECT_NE(QString("$Reset successful$"), f.ui()->StatusText->text()) << "not after a refusal";
    f.controller->failing.clear();
    f.page->onInfoWarningAccepted("DialogKH1466", "AbortCalibration");
    EXPECT_EQ(QString("$Reset successful$"), f.ui()->StatusText->text());
}

namespace {

// Adds a temporary folder and replaces both file dialogs with functions that return the path at
// once, as a real dialog would block the test. They read the path when called, so a test can
// change it later, and they point to this object, which must therefore stay in place.
struct FileFixture : PageFixture {
    explicit FileFixture(const std::function<void(Controller&)>& setUp = {}) : PageFixture(setUp)
    {
        path = dir.filePath("sensor.calib");
        page->setFileDialogs([this](QWidget*, const QString&, const QString&, const QString&) { return path; },
                             [this](QWidget*, const QString&, const QString&, const QString&) { return path; });
    }
    // The lines of the exported file, or an empty list if it cannot be opened. A line break at the
    // very end would show up as an extra empty line.
    QStringList fileLines() const
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n');
    }
    void writeFile(const QString& text) const
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    QTemporaryDir dir;
    QString path;
};

}  // namespace

TEST(KH1466CalibrationFile, AnExportReadsBackIntoTheSameSensor)
{
    // The name contains the same colon and space that separate a key from its value, so reading
    // the file must not break the name apart at its second colon.
    FileFixture f([](Controller& c) { c.controllerName = "KH1466: Line 2"; });
    f.page->onInfoWarningAccepted("DialogKH1466", "ExportCalib");
    const QStringList lines = f.fileLines();
    ASSERT_EQ(15, lines.size());
    EXPECT_EQ(QString("SN_Sensor: 4711"), lines.at(0));
    EXPECT_EQ(QString("Type_Sensor: NQEPU05"), lines.at(1));
    EXPECT_EQ(QString("Name_Controller: KH1466: Line 2"), lines.at(6));
    EXPECT_EQ(QString("TAR: TARGET_NONFERRO"), lines.at(11));
    EXPECT_EQ(QString("DA_Lin: 300"), lines.at(14));
    EXPECT_EQ(QString("$ExportSuccess$"), StatusBar::instance()->statusText());

    // Another target is selected before the import, so that the check further down can tell the
    // file's target from one that was simply left over.
    f.ui()->radioButtonFerromagneticTarget->setChecked(true);
    f.restart();
    f.page->onInfoWarningAccepted("DialogKH1466", "ImportCalib");
    const auto sent = commandsSince(f.mark);
    std::vector<FakeNivora::Command> writes;
    for (const auto& c : sent) {
        if (c.name.rfind("Get_", 0) != 0)
            writes.push_back(c);
    }
    // Set_Poti has to come before Save_Poti, since saving first would store the old values. The
    // reads in between do not matter and are filtered out.
    ASSERT_EQ(2u, writes.size());
    EXPECT_EQ("Set_Poti", writes[0].name);
    EXPECT_EQ(
        (std::map<std::string, std::string>{{"SP_NullPoti", "100"}, {"SP_GainPoti", "200"}, {"SP_LinPoti", "300"}}),
        sentParameters(writes[0]));
    EXPECT_EQ("Save_Poti", writes[1].name);
    EXPECT_TRUE(f.ui()->radioButtonNonFerromagneticTarget->isChecked()) << "the file's target";
    EXPECT_EQ(QString("$ImportSuccess$"), StatusBar::instance()->statusText());
}

TEST(KH1466CalibrationFile, AFileOfAnotherSensorOrAnIncompleteOneChangesNothing)
{
    FileFixture f;
    f.page->exportCalibration();
    f.controller->serial = "4712";
    f.restart();
    f.page->importCalibration();
    // The serial is compared before anything is written: the file says 4711, the sensor 4712, and
    // the import ends after this one read.
    EXPECT_EQ(Strings{"Get_SensorInfo"}, f.sent());
    ASSERT_EQ(1, f.overlays->count());
    const QList<QVariant> overlay = f.overlays->at(0);
    EXPECT_EQ(QString("$ImportCalibrationIncompatible$"), overlay.at(3).toString());
    EXPECT_EQ(QString("ImportIncompatible"), overlay.at(4).toString());
    EXPECT_EQ(OverlayKombi::CriticalPriority, overlay.at(5).value<OverlayKombi::OverlayPriority>());
    EXPECT_TRUE(overlay.at(6).toString().isEmpty());
    EXPECT_EQ(QString("Ok"), overlay.at(7).toString());
    f.page->onInfoWarningCanceled("DialogKH1466", "ImportIncompatible");
    EXPECT_EQ(QString("$ImportAbort$"), StatusBar::instance()->statusText());

    // Serials compare as numbers only when both are digits.
    f.controller->serial = "04711";
    f.restart();
    f.page->importCalibration();
    EXPECT_EQ(0, f.overlays->count());
    // With letters in it the serial is compared as text, and SN4711 differs from 4711.
    f.controller->serial = "SN4711";
    f.restart();
    f.page->importCalibration();
    EXPECT_EQ(1, f.overlays->count());

    const QStringList lines = f.fileLines();
    // Each text breaks one demand on the file: all 15 lines present, whole numbers for the
    // potentiometers, any content at all.
    const struct {
        const char* name;
        QString text;
    } broken[] = {
        {"a line missing", QStringList(lines.mid(0, 14)).join('\n')},
        {"a potentiometer that is no integer", QString(lines.join('\n')).replace("DA_Gain: 200", "DA_Gain: 2x0")},
        {"empty", QString()},
    };
    // The matching serial is restored, so that only the file's content can be the reason for a
    // refusal.
    f.controller->serial = "4711";
    for (const auto& b : broken) {
        f.writeFile(b.text);
        f.restart();
        f.page->importCalibration();
        // Not even the sensor's info is requested, so the file has to be checked as a whole before
        // the first command.
        EXPECT_EQ(Strings{}, f.sent()) << b.name;
        // Nothing reached the controller: the file is named as the cause.
        EXPECT_EQ(QString("$ImportNoCalibration$"), StatusBar::instance()->statusText()) << b.name;
    }
}

TEST(KH1466CalibrationFile, FailedCommandsWriteNoFileAndReportNoSuccess)
{
    FileFixture f([](Controller& c) { c.failing = {"Get_Poti"}; });
    // A known text to start from, so that a success message left by an earlier action cannot be
    // taken for one from this step.
    StatusBar::instance()->setStatusText("before", LogInfo, true);
    f.page->exportCalibration();
    EXPECT_FALSE(QFile::exists(f.path)) << "no file of presets";
    EXPECT_EQ(1, f.overlays->count());

    f.controller->failing.clear();
    f.page->exportCalibration();
    ASSERT_TRUE(QFile::exists(f.path));
    // Set_Poti still succeeds here and only the saving is refused. That is enough to withhold the
    // success message.
    f.controller->failing = {"Save_Poti"};
    StatusBar::instance()->setStatusText("before", LogInfo, true);
    f.page->importCalibration();
    EXPECT_NE(QString("$ImportSuccess$"), StatusBar::instance()->statusText());

    // Cancelled dialogs: the export says nothing, the import the error.
    f.page->setFileDialogs([](QWidget*, const QString&, const QString&, const QString&) { return QString(); },
                           [](QWidget*, const QString&, const QString&, const QString&) { return QString(); });
    StatusBar::instance()->setStatusText("before", LogInfo, true);
    f.page->exportCalibration();
    EXPECT_EQ(QString("before"), StatusBar::instance()->statusText());
    f.page->importCalibration();
    EXPECT_EQ(QString("$SensorError$"), StatusBar::instance()->statusText());
}

TEST(KH1466CalibrationFile, AnExportThatCannotBeWrittenSaysSoWithTheReason)
{
    // On Linux this device can be opened for writing, but writing to it fails for lack of space.
    // That reaches the error path after a successful open.
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    FileFixture f;
    f.path = "/dev/full";
    StatusBar::instance()->setStatusText("before", LogInfo, true);
    f.page->exportCalibration();
    const QString text = StatusBar::instance()->statusText();
    EXPECT_TRUE(text.startsWith("$ExportFailed$ ")) << text.toStdString();
    // The system's reason, as the file reports it.
    QFile full("/dev/full");
    ASSERT_TRUE(full.open(QIODevice::WriteOnly));
    full.write("x");
    // QFile buffers the single byte, so the error appears only when it is flushed.
    EXPECT_FALSE(full.flush());
    EXPECT_TRUE(text.endsWith(full.errorString())) << text.toStdString();
    EXPECT_FALSE(full.errorString().isEmpty());
}

TEST(KH1466Page, HelpOnHoverAndTheRenderedPages)
{
    PageFixture f;
    EXPECT_EQ(16, f.page->helpList().size());
    // A made-up hover event, delivered synchronously by sendEvent, so the help text can be checked
    // right after it without moving the pointer.
    QHoverEvent enter(QEvent::HoverEnter, QPointF(1, 1), QPointF(-1, -1));
    QCoreApplication::sendEvent(f.ui()->movingCombo, &enter);
    EXPECT_EQ(QString("movingCombo_HELP"), f.ui()->helpText->text());
    // This box has no help text, so hovering it has to clear the one left by the previous box.
    QCoreApplication::sendEvent(f.ui()->measurementCombo, &enter);
    EXPECT_TRUE(f.ui()->helpText->text().isEmpty());
    EXPECT_TRUE(f.ui()->measurementCombo->toolTip().isEmpty());

    EnglishTexts english;
    ASSERT_TRUE(english.loaded());
    f.page->retranslate();
    const QImage configuration = renderPage(f.page.get(), QSize(1213, 705), "DialogKH1466_configuration");
    // A point close to the upper right corner, which has to show the plain white background.
    EXPECT_EQ(QColor(Qt::white).rgb(), configuration.pixel(configuration.width() - 2, 2));
    sidebartest::expectTextsInside(f.page.get());
    f.page->ShowSelectedTab(DialogKH1466MenuControl::CALIBRATION);
    f.ui()->radioButtonStandardCalibration->setChecked(true);
    // One click brings the page into the first calibration step, so the picture and the text check
    // cover the captions of a running calibration.
    f.ui()->pushButtonNext->click();
    renderPage(f.page.get(), QSize(1213, 705), "DialogKH1466_calibration");
    sidebartest::expectTextsInside(f.page.get());
}
