// The OAL3368 settings page over the real driver and the simulated bus
// sensor of tools/sim/zkbus/sensors: the page's signal list reaches the
// sensor's block and reads back from the driver as written.
#include "SidebarTestSupport.h"
#include "Support/BusSensorOnTheDriver.h"

#include "Dialogs/OAL3368/DialogOAL3368.h"
#include "ui_DialogOAL3368.h"

#include "General/SharedWidgetManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using pagetest::BusSensor;

TEST(InclinationPagesOverTheDriver, OAL3368SignalsReadBackFromTheDriverAsWritten)
{
    sidebartest::ScopedSettingsFolder settings;
    BusSensor bus("OAL3368", 90043, "OAL3368");
    ASSERT_TRUE(bus.opened);
    {
        SharedWidgetManager widgets;
        DialogOAL3368 page(bus.managed.get(), &widgets, nullptr);
        Ui_DialogOAL3368* ui = page.form();
        page.resume();
        ASSERT_TRUE(page.parametersLoaded());
        EXPECT_TRUE(ui->checkBoxLongitudinal->isChecked());
        EXPECT_TRUE(ui->checkBoxLateral->isChecked());
        EXPECT_EQ(2.5, ui->spinBoxLowPassFrq->value());
        EXPECT_TRUE(ui->radioButtonLowPassIIRAxes->isChecked());
        EXPECT_EQ(QString("Value range: [0.5..25]"), ui->spinBoxLowPassFrq->toolTip());

        ui->checkBoxLateral->setChecked(false);
        ui->checkBoxAngularRateZ->setChecked(true);
        EXPECT_EQ(QString("3 8 0 0 0 0 0 0 0 0 0 0"), bus.parameter(50560));
        const std::vector<uint8_t> block = bus.sim.Block(0xC8, 1);
        ASSERT_GE(block.size(), 4u + 28u);
        EXPECT_EQ(std::vector<uint8_t>({3, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
                  std::vector<uint8_t>(block.begin() + 4 + 16, block.begin() + 4 + 28));
        EXPECT_TRUE(ui->checkBoxAngularRateZ->isChecked());
        EXPECT_TRUE(ui->checkBoxLongitudinal->isChecked());
        EXPECT_FALSE(ui->checkBoxLateral->isChecked());
        page.suspend();
    }
}
