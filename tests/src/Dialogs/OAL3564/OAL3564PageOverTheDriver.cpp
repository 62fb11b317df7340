// The OAL3564 settings page over the real driver and the simulated bus
// sensor of tools/sim/zkbus/sensors: the page installs its own description
// once, shows the filter frequency of its block and writes an edit there,
// and polls the angle. The block maps of both inclination sensors are what
// the simulator's image builders give.
#include "SidebarTestSupport.h"
#include "Support/BusSensorOnTheDriver.h"

#include "Dialogs/OAL3564/DialogOAL3564.h"
#include "ui_DialogOAL3564.h"

#include "General/SharedWidgetManager.h"

#include "../../../Support/TestWait.h"

#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace img = NivoraSim::ZKbusImages;
using pagetest::BusSensor;
using pagetest::floatAt;

// Counts how often the program's description is asked for: only when the
// sensor's description lacks the generator entry.
class CountingOAL3564Page : public DialogOAL3564 {
public:
    using DialogOAL3564::DialogOAL3564;
    QString parameterDescription() override
    {
        ++asked;
        return DialogOAL3564::parameterDescription();
    }
    int asked = 0;
};

}  // namespace

TEST(InclinationSensorMaps, TheFilesHoldWhatTheImageBuildersGive)
{
    const struct {
        const char* model;
        std::vector<img::MapBlock> blocks;
    } maps[] = {{"OAL3564", img::OAL3564Sensor()}, {"OAL3368", img::OAL3368Sensor()}};
    for (const auto& map : maps)
        pagetest::expectMapHolds(map.model, map.blocks);
}

TEST(InclinationPagesOverTheDriver, OAL3564InstallsItsDescriptionOnceAndWritesTheFilterBlock)
{
    sidebartest::ScopedSettingsFolder settings;
    BusSensor bus("OAL3564", 30043, "OAL3564D");
    ASSERT_TRUE(bus.opened);
    {
        SharedWidgetManager widgets;
        CountingOAL3564Page page(bus.managed.get(), &widgets);
        Ui_DialogOAL3564* ui = page.form();
        page.resume();
        ASSERT_TRUE(page.parametersLoaded());
        EXPECT_EQ(1, page.asked);
        EXPECT_DOUBLE_EQ(double(floatAt(bus.sim.Block(0xC8, 1), 4)), ui->filterSpin->value());
        EXPECT_EQ(2.0, ui->filterSpin->value());
        EXPECT_EQ(-45.0, ui->offsetSpin->value());
        EXPECT_EQ(45.0, ui->messbereichSpin->value());
        EXPECT_EQ(40.0, ui->ausVerzogerAnBox->value());

        ui->filterSpin->setValue(1.5);
        emit ui->filterSpin->editingFinished();
        EXPECT_FLOAT_EQ(1.5f, floatAt(bus.sim.Block(0xC8, 1), 4)) << "the value lands at page 1, offset 0";
        EXPECT_EQ(1.5, ui->filterSpin->value());
        EXPECT_EQ(1, page.asked) << "the description is written once";

        // The poll reads the angle from its block.
        ASSERT_TRUE(WaitUntil(
            [&]() {
                QCoreApplication::processEvents();
                return ui->messwertValue->text() == QString("12.500");
            },
            kWaitLimitMs, 10));
        page.suspend();
        page.resume();
        page.suspend();
        EXPECT_EQ(1, page.asked);
    }
}
