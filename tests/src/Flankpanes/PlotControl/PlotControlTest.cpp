// The plot settings sidebar: defaults without stored settings for a live
// sensor and a replay, the precision rules, what is saved and read back (the
// replay-only keys included), loading reaching the receivers, and a language
// change keeping the selection.
#include "SidebarTestSupport.h"

#include "Flankpanes/PlotControl/plotcontrol.h"

#include "Lumbrin/xjqtcolorbutton.h"

#include <QSignalSpy>
#include <QSpinBox>

#include <memory>

#include <gtest/gtest.h>

using namespace sidebartest;

namespace {

// The sensor type that makes the control behave as a replay: other defaults, one more check box
// and its own settings keys.
constexpr int kReplayType = 99999;

// The control gets a plain pointer to the instance. The callers declare the instance first, so the
// control is destroyed before it.
std::unique_ptr<PlotControl> makePlotControl(TestManagedInstance& instance)
{
    return std::make_unique<PlotControl>(&instance, nullptr, nullptr);
}

}  // namespace

TEST(PlotControlTest, DefaultsWithoutStoredSettings)
{
    struct Row {
        const char* name;
        int sensorType;
        const char* resetText;
        bool keepBoxShown;
    };
    const Row rows[] = {
        {"live", 20, "Default", false},
        {"replay", kReplayType, "Keep Current", true},
    };
    for (const Row& r : rows) {
        // The control writes its settings when it is destroyed. A folder per row keeps one row's
        // values out of the next, and as it is declared first it outlives that last write.
        ScopedSettingsFolder folder;
        TestManagedInstance instance(r.sensorType);
        auto control = makePlotControl(instance);
        control->loadSettings();
        const Ui_PlotControl& ui = *control->form();
        EXPECT_EQ(control->title(), QStringLiteral("Plot Settings")) << r.name;
        for (QCheckBox* box :
             {ui.checkBoxUseYPrecisionFromPlotControlLeftAxis, ui.checkBoxUseYPrecisionFromPlotControlRightAxis})
            EXPECT_FALSE(box->isChecked()) << r.name;
        for (QSpinBox* spin : {ui.spinBoxPrecisionLeftAxis, ui.spinBoxPrecisionRightAxis}) {
            EXPECT_EQ(spin->value(), 2) << r.name;
            // The precision field is locked as long as its box is unchecked, so the default of 2
            // is shown but not in force.
            EXPECT_FALSE(spin->isEnabled()) << r.name;
        }
        EXPECT_EQ(ui.comboBoxScaleMode->currentText(), QStringLiteral("View Range")) << r.name;
        // Live and replay start on different reset modes, so one shared default would fail one of
        // the two rows.
        EXPECT_EQ(ui.comboBoxResetScale->currentText(), QString::fromLatin1(r.resetText)) << r.name;
        EXPECT_EQ(ui.xjqtColorButtonAxisLeft->color(), QColor(0, 100, 175)) << r.name;
        EXPECT_EQ(ui.xjqtColorButtonAxisRight->color(), QColor(0, 116, 0)) << r.name;
        // The control has not been shown at this point, so isVisible() would be false for either
        // row. isVisibleTo() tells whether the box would appear once the control does.
        EXPECT_EQ(ui.checkBoxKeepPlotAreaAtReload->isVisibleTo(control.get()), r.keepBoxShown) << r.name;
        if (r.keepBoxShown)
            EXPECT_TRUE(ui.checkBoxKeepPlotAreaAtReload->isChecked()) << r.name;
        const QImage image = renderSidebar(control.get(), QStringLiteral("PlotControl-%1").arg(r.name));
        expectTextsInside(control.get());
        EXPECT_GT(inkPixels(image, image.rect()), 100) << r.name;
    }
}

// Each axis runs through the same steps: edit while unchecked, check, edit again, uncheck. A
// signal carries the precision and the axis it is meant for, so a mix-up of left and right shows
// in the second argument.
TEST(PlotControlTest, PrecisionRules)
{
    ScopedSettingsFolder folder;
    TestManagedInstance instance;
    auto control = makePlotControl(instance);
    const Ui_PlotControl& ui = *control->form();
    QSignalSpy spy(control.get(), &PlotControl::precisionChanged);

    struct Row {
        QCheckBox* box;
        QSpinBox* spin;
        XJQtPlot::CoordinateSystem cosy;
    };
    const Row rows[] = {
        {ui.checkBoxUseYPrecisionFromPlotControlLeftAxis, ui.spinBoxPrecisionLeftAxis, XJQtPlot::COSY_0},
        {ui.checkBoxUseYPrecisionFromPlotControlRightAxis, ui.spinBoxPrecisionRightAxis, XJQtPlot::COSY_1},
    };
    for (const Row& r : rows) {
        // Drops the three signals of the previous axis, so the counts below start from zero again.
        spy.clear();
        // Unchecked: editing the value emits nothing.
        r.spin->setValue(5);
        // setValue() does not raise editingFinished, so the test emits it in place of a user
        // leaving the field.
        emit r.spin->editingFinished();
        EXPECT_EQ(spy.count(), 0);

        r.box->setChecked(true);
        EXPECT_TRUE(r.spin->isEnabled());
        ASSERT_EQ(spy.count(), 1);
        // Checking the box sends the value entered before, 5, without another edit.
        EXPECT_EQ(spy.at(0).at(0).toInt(), 5);
        EXPECT_EQ(spy.at(0).at(1).value<XJQtPlot::CoordinateSystem>(), r.cosy);

        r.spin->setValue(7);
        emit r.spin->editingFinished();
        ASSERT_EQ(spy.count(), 2);
        EXPECT_EQ(spy.at(1).at(0).toInt(), 7);

        r.box->setChecked(false);
        EXPECT_FALSE(r.spin->isEnabled());
        ASSERT_EQ(spy.count(), 3);
        // Unchecking sends -1 in place of a precision; the 7 in the field is not reported.
        EXPECT_EQ(spy.at(2).at(0).toInt(), -1);
        EXPECT_EQ(spy.at(2).at(1).value<XJQtPlot::CoordinateSystem>(), r.cosy);
    }
}

// Runs once as live sensor and once as replay: the first control changes values and saves them as
// it is destroyed, the stored keys are inspected, and a second control loads them while spies
// count what reaches the receivers.
TEST(PlotControlTest, SavedValuesComeBackAndReachTheReceivers)
{
    for (int sensorType : {20, kReplayType}) {
        const bool replay = sensorType == kReplayType;
        ScopedSettingsFolder folder;
        {
            TestManagedInstance instance(sensorType);
            auto control = makePlotControl(instance);
            control->loadSettings();
            const Ui_PlotControl& ui = *control->form();
            ui.spinBoxPrecisionRightAxis->setValue(9);
            ui.checkBoxUseYPrecisionFromPlotControlRightAxis->setChecked(true);
            ui.comboBoxScaleMode->setCurrentIndex(PlotControl::ScaleToData);
            // Picks the mode that is not the default for the type: replay starts on "Keep Current"
            // and changes to index 0, live starts on "Default" and changes to index 1. A value
            // that was not saved would show up as the default.
            ui.comboBoxResetScale->setCurrentIndex(replay ? PlotControl::ResetXAndAutoFitY
                                                          : PlotControl::KeepXAndAutoFitY);
            ui.xjqtColorButtonAxisLeft->setColor(QColor(10, 20, 30));
            ui.checkBoxKeepPlotAreaAtReload->setChecked(false);
        }  // saved by the destructor

        QSettings settings;
        settings.beginGroup("PlotControl");
        // Modes are stored by the name of their enum key, not by index or by the translated text.
        EXPECT_EQ(settings.value("yScalingMode").toString(), QStringLiteral("ScaleToData"));
        EXPECT_EQ(settings.value("decimalCountYRightAxis").toInt(), 9);
        EXPECT_EQ(settings.contains("keepAreaAtReload"), replay) << sensorType;
        // The reset mode has a key for replay and another for live, so the two do not overwrite
        // each other's choice.
        EXPECT_EQ(settings.contains("xScalingModeProtocol"), replay) << sensorType;
        EXPECT_EQ(settings.contains("xScalingMode"), !replay) << sensorType;

        TestManagedInstance instance(sensorType);
        auto control = makePlotControl(instance);
        // The spies must be in place before loadSettings(), which sends the loaded values while it
        // runs.
        QSignalSpy precision(control.get(), &PlotControl::precisionChanged);
        QSignalSpy scale(control.get(), &PlotControl::scaleModeYChanged);
        QSignalSpy reset(control.get(), &PlotControl::resetScaleModeChanged);
        QSignalSpy left(control.get(), &PlotControl::leftAxisColorChanged);
        QSignalSpy right(control.get(), &PlotControl::rightAxisColorChanged);
        control->loadSettings();
        const Ui_PlotControl& ui = *control->form();
        EXPECT_EQ(ui.spinBoxPrecisionRightAxis->value(), 9);
        // Only the right axis has its box checked, so the left one sends no precision and the
        // count is 1.
        ASSERT_EQ(precision.count(), 1) << sensorType;
        EXPECT_EQ(precision.at(0).at(0).toInt(), 9);
        EXPECT_EQ(precision.at(0).at(1).value<XJQtPlot::CoordinateSystem>(), XJQtPlot::COSY_1);
        ASSERT_EQ(scale.count(), 1);
        EXPECT_EQ(scale.at(0).at(0).value<PlotControl::ScaleMode>(), PlotControl::ScaleToData);
        // The filled box stands at index 0: only a different stored mode emits.
        EXPECT_EQ(reset.count(), replay ? 0 : 1);
        EXPECT_EQ(ui.comboBoxResetScale->currentIndex(),
                  replay ? PlotControl::ResetXAndAutoFitY : PlotControl::KeepXAndAutoFitY);
        ASSERT_EQ(left.count(), 1);
        EXPECT_EQ(left.at(0).at(0).value<QColor>(), QColor(10, 20, 30));
        // The right colour was never changed, yet loading sends it too, so the receivers get both
        // colours.
        ASSERT_EQ(right.count(), 1);
        EXPECT_EQ(right.at(0).at(0).value<QColor>(), QColor(0, 116, 0));
        if (replay)
            EXPECT_FALSE(ui.checkBoxKeepPlotAreaAtReload->isChecked());
    }
}

TEST(PlotControlTest, UnknownModeTextReadsAsZeroAndRetranslateKeepsIndexes)
{
    ScopedSettingsFolder folder;
    {
        // The settings are written before the control exists, and the block closes the QSettings
        // object before loading begins.
        QSettings settings;
        settings.setValue("PlotControl/yScalingMode", "Sideways");
        settings.setValue("PlotControl/xScalingMode", "KeepXAndAutoFitY");
    }
    TestManagedInstance instance;
    auto control = makePlotControl(instance);
    control->loadSettings();
    const Ui_PlotControl& ui = *control->form();
    // "Sideways" is no key of the mode and falls back to 0, while the valid key name next to it
    // still gives index 1.
    EXPECT_EQ(ui.comboBoxScaleMode->currentIndex(), 0);
    EXPECT_EQ(ui.comboBoxResetScale->currentIndex(), 1);
    // The items are renamed in place. Clearing and refilling the box would lose the selected index
    // and could double the entries.
    control->retranslate();
    EXPECT_EQ(ui.comboBoxResetScale->count(), 2);
    EXPECT_EQ(ui.comboBoxResetScale->currentIndex(), 1);
    EXPECT_EQ(ui.comboBoxResetScale->currentText(), QStringLiteral("Keep Current"));
}
