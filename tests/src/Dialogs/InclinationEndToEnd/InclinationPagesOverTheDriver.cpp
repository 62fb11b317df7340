// The inclination settings pages over the real driver and the simulated bus
// sensors of tools/sim/zkbus/sensors: the OAL3564 page installs its own
// description once, shows the filter frequency of its block and writes an
// edit there, and polls the angle; the OAL3368 page's signal list reaches
// the sensor's block and reads back from the driver as written. The block
// maps are what the simulator's image builders give.
#include "SidebarTestSupport.h"
#include "ZKbusBlockImages.h"
#include "ZKbusSensorSim.h"

#include "Dialogs/OAL3368/DialogOAL3368.h"
#include "Dialogs/OAL3564/DialogOAL3564.h"
#include "ui_DialogOAL3368.h"
#include "ui_DialogOAL3564.h"

#include "General/ManagedSensorInstance.h"
#include "General/SharedWidgetManager.h"

#include "../../../Support/TestWait.h"

#include "NivoraQt/SensorInstance.h"
#include "NivoraQt/SpecialSensorInstance.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

namespace img = NivoraSim::ZKbusImages;
using Sim = NivoraSim::ZKbusSensorSim;

std::string mapPath(const char* model)
{
    return std::string(NIVORA_ZKBUS_SENSOR_MAPS) + "/" + model + ".txt";
}

float floatAt(const std::vector<uint8_t>& block, size_t offset)
{
    float value = 0.0f;
    if (block.size() >= offset + 4)
        std::memcpy(&value, block.data() + offset, 4);
    return value;
}

// A bus sensor of the given catalogue key opened on the simulator, managed
// as the main window holds it.
struct BusSensor {
    BusSensor(const char* model, int type, const QString& controller)
    {
        std::string error;
        loaded = sim.LoadFile(mapPath(model), &error);
        EXPECT_TRUE(loaded) << error;
        EXPECT_TRUE(sim.Start());
        wrapper = NivoraQt::createSensorInstanceForType(type, 0);
        // The answer time-outs grow by a margin for a loaded machine.
        const QVariantMap parameters{{"IP_Interface", "RS232"},
                                     {"IP_Port", QString::fromStdString(sim.PortPath())},
                                     {"IP_Baudrate", 115200},
                                     {"CP_BaseLevelTimeout", 3000.0}};
        QString text;
        opened = wrapper->openSensor(parameters, &text) == 0;
        EXPECT_TRUE(opened) << text.toStdString();
        QVariantMap described = parameters;
        described.insert("SA_ControllerName", controller);
        managed = std::make_unique<ManagedSensorInstance>(NivoraQt::SensorInfo(described, type), wrapper, 0);
    }
    ~BusSensor()
    {
        managed->close();
        sim.Kill();
    }
    QString parameter(int id)
    {
        QString value;
        const QVariantMap key{{"SP_ParameterID", id}, {"CP_UseCachedParameter", 0}};
        wrapper->sendCommandWithParameters("Get_ConfigParameter", key, {{"SA_Value", QVariant::fromValue(&value)}},
                                           nullptr, 1);
        return value;
    }

    Sim sim;
    bool loaded = false;
    bool opened = false;
    NivoraQt::SensorInstance* wrapper = nullptr;
    std::unique_ptr<ManagedSensorInstance> managed;
};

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
    for (const auto& map : maps) {
        Sim sim;
        std::string error;
        ASSERT_TRUE(sim.LoadFile(mapPath(map.model), &error)) << error;
        for (const img::MapBlock& block : map.blocks)
            EXPECT_EQ(block.bytes, sim.Block(block.index, block.page)) << map.model << " " << int(block.index);
    }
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
