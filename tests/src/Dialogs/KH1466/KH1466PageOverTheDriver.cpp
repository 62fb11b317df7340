// The KH1466 settings page over the real driver and the simulated
// controller on loopback TCP: the number of values per trigger and the
// first calibration step reach the controller as their dollar commands.
#include "../AsciiSimPageSupport.h"
#include "SidebarTestSupport.h"
#include "Support/BusSensorOnTheDriver.h"

#include "Dialogs/KH1466/DialogKH1466.h"
#include "ui_DialogKH1466.h"

#include "General/ManagedSensorInstance.h"
#include "General/SharedWidgetManager.h"

#include "NivoraQt/SensorInstance.h"

#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace asciisimpage;

TEST(KH1466PageOverTheDriver, ValuesPerTriggerAndTheFirstStepReachTheController)
{
    sidebartest::ScopedSettingsFolder settings;
    pagetest::AsciiSensorOnTheDriver sensor("KH1466", 28, pagetest::Link::Tcp, {{"CP_BaseLevelTimeout", 3000.0}});
    ASSERT_TRUE(sensor.opened);
    NivoraSim::AsciiSensorSim& sim = sensor.sim;
    ManagedSensorInstance& managed = *sensor.managed;
    {
        SharedWidgetManager widgets;
        DialogKH1466 page(&managed, &widgets);
        Ui_DialogKH1466* ui = page.form();
        EXPECT_EQ(2, ui->measurementCombo->currentIndex()) << "the controller's rate index";
        EXPECT_TRUE(ui->radioButtonOn->isChecked());

        size_t mark = sim.Commands().size();
        ui->valueSpinBox->setValue(7);
        emit ui->valueSpinBox->editingFinished();
        EXPECT_TRUE(waitFor([&]() { return sentSince(sim, mark, "$VTT0007\r"); }, 20000)) << linesSince(sim, mark);

        ui->radioButtonStandardCalibration->setChecked(true);
        ui->pushButtonNext->click();
        mark = sim.Commands().size();
        ui->pushButtonNext->click();
        EXPECT_TRUE(waitFor([&]() { return sentSince(sim, mark, "$SMR\r"); }, 20000)) << linesSince(sim, mark);
        page.abortCalibration();
    }
}
