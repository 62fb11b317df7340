// The OAL3368 settings page over the real driver and the simulated bus
// sensor of tools/sim/zkbus/sensors: the page's signal list reaches the
// sensor's block, reads back from the driver as written, and decides what
// the sensor measures once the driver reads its set-up again.
#include "SidebarTestSupport.h"
#include "Support/BusSensorOnTheDriver.h"

#include "Dialogs/OAL3368/DialogOAL3368.h"
#include "ui_DialogOAL3368.h"

#include "General/SharedWidgetManager.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cstdint>
#include <vector>

using pagetest::BusSensor;

namespace {

// The scaled names of the values the driver describes, without the state
// and the counter.
QStringList measuredSignals(NivoraQt::SensorInstance* sensor)
{
    QVariantMap answers;
    QString text;
    EXPECT_EQ(0, sensor->sendCommandGetParameters("Get_TransmittedDataInfo", QVariantMap(), &answers, &text))
        << text.toStdString();
    QStringList names;
    const int values = answers.value("IA_ValuesPerFrame").toInt();
    for (int n = 1; n <= values; ++n) {
        const QString name = answers.value(QStringLiteral("IA_Scaled_Name%1").arg(n)).toString();
        if (!name.startsWith("State") && !name.startsWith("Counter"))
            names << name.section(" (", 0, 0);
    }
    return names;
}

}  // namespace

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

TEST(InclinationPagesOverTheDriver, OAL3368MeasuresTheSignalsItsListSelects)
{
    sidebartest::ScopedSettingsFolder settings;
    BusSensor bus("OAL3368", 90043, "OAL3368");
    ASSERT_TRUE(bus.opened);
    EXPECT_EQ(QStringList({"Longitudinal Euler angle", "Lateral Euler angle"}), measuredSignals(bus.wrapper));
    {
        SharedWidgetManager widgets;
        DialogOAL3368 page(bus.managed.get(), &widgets, nullptr);
        Ui_DialogOAL3368* ui = page.form();
        page.resume();
        ASSERT_TRUE(page.parametersLoaded());
        ui->checkBoxLateral->setChecked(false);
        ui->checkBoxAngularRateZ->setChecked(true);
        ui->checkBoxTemperature->setChecked(true);
        page.suspend();
        // The page reads the sensor's set-up again when it is shown.
        page.resume();
        page.suspend();
    }
    EXPECT_EQ(QStringList({"Rotation rate Z", "Controller temperature", "Longitudinal Euler angle"}),
              measuredSignals(bus.wrapper));
    // The measure blocks carry the three values: four frames each.
    QVariantMap answers;
    QString text;
    ASSERT_EQ(0, bus.wrapper->sendCommandGetParameters("Get_Measure", QVariantMap(), &answers, &text))
        << text.toStdString();
    EXPECT_EQ(3u, bus.sim.Block(0x70, 1).at(5));
    EXPECT_EQ(std::vector<uint8_t>({0x22, 0x26, 0x27}),
              std::vector<uint8_t>(
                  {bus.sim.Block(0x70, 1).at(8), bus.sim.Block(0x70, 1).at(20), bus.sim.Block(0x70, 1).at(32)}));
}
