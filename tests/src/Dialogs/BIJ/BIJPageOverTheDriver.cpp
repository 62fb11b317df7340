// The pyrometer settings page over the real driver and the simulated bus
// pyrometer: resuming shows the emissivity its configuration block holds,
// and an edited emissivity lands in that block and is shown from it; the
// loop-maintenance sidebar's "Activate" lands there too.
#include "SidebarTestSupport.h"
#include "ZKbusSensorSim.h"

#include "Dialogs/BIJ/DialogBIJ.h"
#include "Flankpanes/DialogBIJLoopMaintenanceControl/dialogbijloopmaintenancecontrol.h"
#include "ui_DialogBIJ.h"

#include "General/ManagedSensorInstance.h"
#include "General/SharedWidgetManager.h"
#include "General/StatusBar.h"
#include "NivoraQt/SensorInstance.h"

#include <QComboBox>
#include <QGroupBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kQZPyrometer = 2100043;

// The float at a byte offset of a block image (little endian).
float floatAt(const std::vector<uint8_t>& block, size_t offset)
{
    float value = 0.0f;
    if (block.size() >= offset + sizeof value)
        std::memcpy(&value, block.data() + offset, sizeof value);
    return value;
}

// The simulated bus pyrometer on a pseudo-terminal and the driver's
// parameters for it.
class BIJPageOverTheDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(sim.LoadFile(std::string(NIVORA_ZKBUS_SENSOR_MAPS) + "/BIJ.txt", &error)) << error;
        ASSERT_TRUE(sim.Start());
        // The answer time-outs grow by a margin for a loaded machine.
        parameters = QVariantMap{{"IP_Interface", "RS232"},
                                 {"IP_Port", QString::fromStdString(sim.PortPath())},
                                 {"IP_Baudrate", 115200},
                                 {"CP_BaseLevelTimeout", 3000.0}};
    }
    void TearDown() override { sim.Kill(); }
    NivoraQt::SensorInstance* openPyrometer()
    {
        auto* wrapper = new NivoraQt::SensorInstance(kQZPyrometer);
        QString text;
        EXPECT_EQ(0, wrapper->openSensor(parameters, &text)) << text.toStdString();
        return wrapper;
    }

    sidebartest::ScopedSettingsFolder settings;
    NivoraSim::ZKbusSensorSim sim;
    QVariantMap parameters;
};

}  // namespace

TEST_F(BIJPageOverTheDriver, TheEmissivityComesFromItsBlockAndAnEditLandsThere)
{
    auto* wrapper = openPyrometer();
    QString text;
    QString controller;
    ASSERT_EQ(0, wrapper->sendCommandGetString("Get_ControllerInfo", "SA_ControllerName", &controller, &text))
        << text.toStdString();
    EXPECT_EQ(QString("QZ-SF"), controller);
    wrapper->storeSensorInformation({{"SA_ControllerName", controller}}, 1);
    ManagedSensorInstance managed(NivoraQt::SensorInfo(parameters, kQZPyrometer), wrapper, 0);
    {
        SharedWidgetManager widgets;
        DialogBIJ page(&managed, &widgets, nullptr);
        EXPECT_EQ(0, page.controllerType());
        page.resume();
        Ui_DialogBIJ* ui = page.form();
        ASSERT_TRUE(page.valuesLoaded());
        EXPECT_DOUBLE_EQ(0.95, ui->doubleSpinBoxEmissivity->value());
        EXPECT_DOUBLE_EQ(0.1, ui->doubleSpinBoxEmissivity->minimum());
        EXPECT_DOUBLE_EQ(1.0, ui->doubleSpinBoxEmissivity->maximum());
        EXPECT_EQ(1, ui->comboBoxOutputMode->currentIndex());

        ui->doubleSpinBoxEmissivity->setValue(0.8);
        // Fixed part of four bytes, then the emissivity.
        EXPECT_FLOAT_EQ(0.8f, floatAt(sim.Block(0xC8, 1), 4));
        EXPECT_DOUBLE_EQ(0.8, ui->doubleSpinBoxEmissivity->value()) << "shown as read back";
        EXPECT_EQ(1, ui->comboBoxOutputMode->currentIndex()) << "the neighbouring value stays";
        EXPECT_EQ(1, sim.Block(0xC8, 1).at(8));
    }
    managed.sensorInstance()->close();
}

TEST_F(BIJPageOverTheDriver, AModeTheSensorDoesNotHaveGoesBackToWhatThePageShowed)
{
    auto* wrapper = openPyrometer();
    QString text;
    QString controller;
    ASSERT_EQ(0, wrapper->sendCommandGetString("Get_ControllerInfo", "SA_ControllerName", &controller, &text))
        << text.toStdString();
    wrapper->storeSensorInformation({{"SA_ControllerName", controller}}, 1);
    ManagedSensorInstance managed(NivoraQt::SensorInfo(parameters, kQZPyrometer), wrapper, 0);
    {
        SharedWidgetManager widgets;
        DialogBIJ page(&managed, &widgets, nullptr);
        page.resume();
        Ui_DialogBIJ* ui = page.form();
        ASSERT_TRUE(page.valuesLoaded());
        QComboBox* mode = ui->comboBoxAveragingMode;
        const int before = mode->currentIndex();
        const int hysteresis = mode->count() - 1;
        ASSERT_NE(before, hysteresis);
        const std::vector<uint8_t> block = sim.Block(0xC8, 1);
        // The QZ has no averaging mode (50005): the write and its read-back fail.
        mode->setCurrentIndex(hysteresis);
        EXPECT_EQ(before, mode->currentIndex()) << "the page shows what the sensor kept";
        EXPECT_EQ(block, sim.Block(0xC8, 1));
        // Leaving the page and coming back shows the same.
        page.suspend();
        page.resume();
        EXPECT_EQ(before, mode->currentIndex());
        // An edit the sensor takes is shown as before.
        ui->doubleSpinBoxEmissivity->setValue(0.8);
        EXPECT_DOUBLE_EQ(0.8, ui->doubleSpinBoxEmissivity->value());
    }
    managed.sensorInstance()->close();
}

TEST_F(BIJPageOverTheDriver, ActivateInTheSidebarLandsInTheBlockAndLightsTheStatusBar)
{
    auto* wrapper = openPyrometer();
    ManagedSensorInstance managed(NivoraQt::SensorInfo(parameters, kQZPyrometer), wrapper, 0);
    StatusBar::instance()->unsetToolStatus(StatusBar::ToolStatusLoopMaintenance);
    {
        DialogBIJLoopMaintenanceControl sidebar(&managed, nullptr);
        sidebar.updateValues();
        QGroupBox* group = sidebar.form()->groupBoxLoopMaintenanceActivated;
        ASSERT_FALSE(group->isChecked()) << "the block holds loop maintenance off";
        sidebar.show();
        group->setFocus();
        QTest::keyClick(group, Qt::Key_Space);
        // Fixed part, emissivity, output mode, then loop maintenance.
        EXPECT_EQ(1, sim.Block(0xC8, 1).at(9));
        EXPECT_TRUE(group->isChecked());
        EXPECT_TRUE(StatusBar::instance()->toolStatus().testFlag(StatusBar::ToolStatusLoopMaintenance))
            << "set from the read-back";
        EXPECT_EQ(1, sim.Block(0xC8, 1).at(8)) << "the output mode stays";
    }
    StatusBar::instance()->unsetToolStatus(StatusBar::ToolStatusLoopMaintenance);
    managed.sensorInstance()->close();
}
