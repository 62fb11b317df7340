// The PRK8836 settings page over the real driver and the simulated sensor:
// an edited ROI start goes out as one ROI line with the end the sensor
// holds, and the laser button switches the laser to measuring. The
// page shows the ROI the sensor's listing holds.
#include "../AsciiSimPageSupport.h"
#include "SidebarTestSupport.h"

#include "Dialogs/PRK8836_PRK1266/DialogPRK8836_PRK1266.h"
#include "ui_DialogPRK8836_PRK1266.h"

#include "General/ManagedSensorInstance.h"
#include "General/SharedWidgetManager.h"
#include "NivoraQt/SpecialSensorInstance.h"

#include <QDeadlineTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

using namespace asciisimpage;

TEST(PRK8836PageOverTheDriver, RoiStartAndLaserReachTheSensor)
{
    sidebartest::ScopedSettingsFolder settings;
    NivoraSim::AsciiSensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadModel("PRK8836", &error)) << error;
    sim.SetEntry("answer", "ROI", "100.0 2500.5");
    sim.SetEntry("answer", "LASER", "OFF");
    ASSERT_TRUE(sim.StartPty());

    auto* wrapper = NivoraQt::createSensorInstanceForType(60, 0);
    // The answer time-outs grow by a margin for a loaded machine.
    const QVariantMap parameters{
        {"IP_Interface", "RS232"}, {"IP_Port", QString::fromStdString(sim.PortPath())}, {"CP_BaseLevelTimeout", 600.0}};
    QString text;
    ASSERT_EQ(0, wrapper->openSensor(parameters, &text)) << text.toStdString();
    ManagedSensorInstance managed(NivoraQt::SensorInfo(parameters, 60), wrapper, 0);
    {
        SharedWidgetManager widgets;
        DialogPRK8836_PRK1266 page(&managed, &widgets);
        page.resume();
        Ui_DialogPRK8836_PRK1266* ui = page.form();
        ASSERT_DOUBLE_EQ(2500.5, ui->measurementROImax_Spin->value())
            << "the sensor's ROI is shown" << linesSince(sim, 0);
        ASSERT_DOUBLE_EQ(100.0, ui->measurementROImin_Spin->value());

        size_t mark = sim.Commands().size();
        ui->measurementROImin_Spin->setValue(12.5);
        emit ui->measurementROImin_Spin->editingFinished();
        EXPECT_TRUE(waitFor([&]() { return sentSince(sim, mark, "ROI 12.5 2500.5\r\n"); }, 20000))
            << linesSince(sim, mark);
        EXPECT_EQ("12.5 2500.5", sim.Body("ROI"));

        mark = sim.Commands().size();
        QTest::mouseClick(ui->laserOnButton, Qt::LeftButton);
        EXPECT_TRUE(waitFor([&]() { return sentSince(sim, mark, "LASER MEASURE\r\n"); }, 20000))
            << linesSince(sim, mark);
        EXPECT_EQ("MEASURE", sim.Body("LASER"));
        page.suspend();
    }
    managed.close();
    sim.Stop();
}
