// The scale-mode boxes of the plot settings sidebar: the fill operations on
// an empty and on a filled box, and the stored reset mode read back in each
// form a setting can hold.
#include "SidebarTestSupport.h"

#include "Flankpanes/PlotControl/plotcontrol.h"

#include <QComboBox>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>

using namespace sidebartest;

// An empty box receives its items; a box that already has them gets new texts only, which is what
// a language change needs.
TEST(ScaleModeHelpers, FirstFillAddsOneItemPerModeLaterFillsOnlyRename)
{
    QComboBox reset;
    PlotControl::fillResetScaleModeCombo(&reset);
    ASSERT_EQ(2, reset.count());
    EXPECT_EQ("Default", reset.itemText(0).toStdString());
    EXPECT_EQ("Keep Current", reset.itemText(1).toStdString());
    // The items carry no data of their own, so their order has to match the enum values.
    EXPECT_FALSE(reset.itemData(1).isValid()) << "the index is the mode";

    reset.setCurrentIndex(1);
    // A wrong text is planted so that the second fill has something visible to correct.
    reset.setItemText(1, "stale");
    // QComboBox can have overloads of this signal for int and for text; qOverload picks the int
    // one.
    QSignalSpy changed(&reset, qOverload<int>(&QComboBox::currentIndexChanged));
    PlotControl::fillResetScaleModeCombo(&reset);
    EXPECT_EQ(2, reset.count());
    EXPECT_EQ("Keep Current", reset.itemText(1).toStdString());
    EXPECT_EQ(1, reset.currentIndex());
    // A rename must not look like a new choice, otherwise a language change would send the
    // receivers a mode.
    EXPECT_EQ(0, changed.count());

    QComboBox scale;
    PlotControl::fillScaleModeCombo(&scale);
    ASSERT_EQ(2, scale.count());
    EXPECT_EQ("View Range", scale.itemText(0).toStdString());
    EXPECT_EQ("Data", scale.itemText(1).toStdString());
}

// Every stored form is first converted directly and then, where settings can hold it, read through
// a whole control. Text is tried as a key name and as a number, so "1" gives mode 1, whereas the
// shown text "Keep Current" is neither and gives 0. The number 7 names no mode and gives 0 as
// well.
TEST(ScaleModeHelpers, AStoredResetModeReadsBackInEveryForm)
{
    struct Case {
        const char* name;
        QVariant stored;
        const char* shown;
    };
    const Case cases[] = {
        {"the mode itself", QVariant::fromValue(PlotControl::KeepXAndAutoFitY), "Keep Current"},
        {"key name", QStringLiteral("KeepXAndAutoFitY"), "Keep Current"},
        {"whole number", 1, "Keep Current"},
        {"number as text", QStringLiteral("1"), "Keep Current"},
        {"other key", QStringLiteral("ResetXAndAutoFitY"), "Default"},
        {"shown text is no key", QStringLiteral("Keep Current"), "Default"},
        {"empty text", QString(), "Default"},
        {"number naming no mode", 7, "Default"},
    };
    for (const Case& c : cases) {
        // The std::string makes this a comparison of characters; two plain literals would compare
        // addresses.
        const int mode = c.shown == std::string("Keep Current") ? 1 : 0;
        EXPECT_EQ(mode, PlotControl::resetScaleModeFromVariant(c.stored)) << c.name;
        if (c.stored.userType() == qMetaTypeId<PlotControl::ResetScaleMode>())
            continue;  // settings hold texts and numbers only
        ScopedSettingsFolder folder;
        QSettings().setValue("PlotControl/xScalingMode", c.stored);
        // Type 20 is a live sensor, which reads the reset mode from the xScalingMode key written
        // above.
        TestManagedInstance instance(20);
        PlotControl control(&instance, nullptr, nullptr);
        control.loadSettings();
        EXPECT_EQ(c.shown, control.form()->comboBoxResetScale->currentText().toStdString()) << c.name;
    }
}
