// The inductive setup page over the real driver and the simulated GJP5xxx
// controller of tools/sim/zkbus/sensors/GJP5xxx.txt: the map is what the
// image builder gives; resuming reads the description and then every
// parameter (block reads in the simulator's log); a chosen model lands in
// the controller's block.
#include "SidebarTestSupport.h"
#include "Support/BusSensorOnTheDriver.h"
#include "ZKbusBlockImages.h"
#include "ZKbusSensorSim.h"

#include "Dialogs/GJP5xxx/InduSetupDialog.h"
#include "ui_InduSetupDialog.h"

#include "General/SharedWidgetManager.h"

#include "../../../Support/TestWait.h"

#include <QComboBox>
#include <QCommandLinkButton>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <string>

namespace {

namespace img = NivoraSim::ZKbusImages;
using Sim = NivoraSim::ZKbusSensorSim;

int readsOf(const Sim& sim, uint8_t block)
{
    int reads = 0;
    for (const Sim::Request& request : sim.Requests()) {
        const bool read = request.service == Sim::Service::Read || request.service == Sim::Service::ReadPage;
        reads += read && (request.block == block || request.index == block) ? 1 : 0;
    }
    return reads;
}

}  // namespace

TEST(InductiveSensorMap, TheFileHoldsWhatTheImageBuilderGives)
{
    pagetest::expectMapHolds("GJP5xxx", img::GJP5xxxSensor());
}

TEST(InduSetupOverTheDriver, ResumeReadsEveryParameterAndAModelLandsInTheBlock)
{
    sidebartest::ScopedSettingsFolder settings;
    pagetest::BusSensor bus("GJP5xxx", 20043, "GJP5xxx");
    ASSERT_TRUE(bus.opened);
    Sim& sim = bus.sim;
    {
        SharedWidgetManager widgets;
        InduSetupDialog page(bus.managed.get(), &widgets, nullptr);
        Ui_InduSetupDialog* ui = page.form();
        sim.ClearRequests();
        page.resume();
        ASSERT_TRUE(WaitUntil(
            [&]() {
                QCoreApplication::processEvents();
                return page.menu()->form()->btnOutputTab->isEnabled();
            },
            kWaitLimitMs, 5));
        // Sixteen parameters, each read from the controller's block.
        EXPECT_EQ(16, page.configDescription().size());
        EXPECT_EQ(32775, page.configDescription().firstKey());
        EXPECT_EQ(32804, page.configDescription().lastKey());
        EXPECT_GE(readsOf(sim, 0xC8), 16) << "every parameter asks the controller";
        EXPECT_EQ(QString("1:  GUW-4D"), ui->comboSensorModel->currentText());
        EXPECT_EQ(QString("5000"), ui->comboSenFreq->currentText());
        EXPECT_EQ(QString("300 Hz"), ui->comboSenBandWidth->currentText());
        EXPECT_EQ(4, ui->comboAnalogOutType->currentIndex()) << "0.5 V .. 4.5 V";
        EXPECT_EQ(QString("-305000"), page.currentSensor().sensitivity);
        EXPECT_TRUE(sim.RequestsOf(Sim::Service::Write).empty() && sim.RequestsOf(Sim::Service::WritePage).empty())
            << "showing the values wrote nothing";

        ui->comboSensorModel->setCurrentIndex(ui->comboSensorModel->findText("127:  user defined GUW"));
        const std::vector<uint8_t> block = sim.Block(0xC8, 1);
        ASSERT_GT(block.size(), 4u);
        EXPECT_EQ(127, block[4]) << "the group number's byte";
        EXPECT_TRUE(ui->comboSenFreq->isEnabled());
        page.suspend();
    }
}
