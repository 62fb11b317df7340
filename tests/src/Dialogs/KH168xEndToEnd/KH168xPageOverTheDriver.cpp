// The KH168x page over the real driver and the simulated bus sensor: the
// resume reads the sensor's own description, the page shows its values
// (limits in millimetres), and an edited threshold lands in the sensor's
// parameter block in percent and is read back.
#include "SidebarTestSupport.h"
#include "ZKbusSensorSim.h"

#include "Dialogs/KH168x/DialogKH168x.h"
#include "Dialogs/KH168x/ui_DialogKH168x.h"

#include "General/ManagedSensorInstance.h"
#include "General/SharedWidgetManager.h"

#include "NivoraQt/SensorInstance.h"

#include <QDoubleSpinBox>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

float floatAt(const std::vector<uint8_t>& block, size_t at)
{
    float v = 0.0f;
    std::memcpy(&v, block.data() + at, sizeof v);
    return v;
}

}  // namespace

TEST(KH168xPageOverTheDriver, TheDescriptionIsReadAndAThresholdReachesTheParameterBlock)
{
    sidebartest::ScopedSettingsFolder settings;
    NivoraSim::ZKbusSensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadFile(std::string(NIVORA_ZKBUS_SENSOR_MAPS) + "/KH168x.txt", &error)) << error;
    ASSERT_TRUE(sim.Start());

    auto* wrapper = new NivoraQt::SensorInstance(43, 0);
    // The answer time-outs grow by a margin for a loaded machine.
    const QVariantMap parameters{
        {"IP_Interface", "RS232"}, {"IP_Port", QString::fromStdString(sim.PortPath())}, {"CP_BaseLevelTimeout", 600.0}};
    QString text;
    ASSERT_EQ(0, wrapper->openSensor(parameters, &text)) << text.toStdString();
    ManagedSensorInstance managed(NivoraQt::SensorInfo(parameters, 200043), wrapper, 0);
    {
        SharedWidgetManager widgets;
        DialogKH168x page(&managed, &widgets, nullptr);
        page.resume();
        ASSERT_TRUE(page.valuesLoaded());
        Ui_DialogKH168x* ui = page.form();
        EXPECT_TRUE(ui->radioButtonSingleValueDataReduced->isChecked()) << "754 = 116";
        EXPECT_DOUBLE_EQ(-10.0, ui->doubleSpinBoxSensorTempLow->value());
        EXPECT_DOUBLE_EQ(7.0, ui->doubleSpinBoxThresholdA->value()) << "50 % of 10 mm from 2 mm";
        EXPECT_DOUBLE_EQ(250.0, ui->doubleSpinBoxHoldTime->value()) << "0.25 s in ms";
        EXPECT_EQ(1000.0, page.m_measuringRate);

        // Threshold A is the fifth value of the second page (after an
        // uint8, two floats and an uint8): offset 10 behind the 4 fixed bytes.
        ui->doubleSpinBoxThresholdA->setValue(8.0);
        emit ui->doubleSpinBoxThresholdA->editingFinished();
        const std::vector<uint8_t> block = sim.Block(0xC8, 2);
        ASSERT_GE(block.size(), 18u);
        EXPECT_FLOAT_EQ(60.0f, floatAt(block, 4 + 10));
        EXPECT_DOUBLE_EQ(8.0, ui->doubleSpinBoxThresholdA->value()) << "read back and shown in mm";
    }
    managed.close();
    sim.Kill();
}
