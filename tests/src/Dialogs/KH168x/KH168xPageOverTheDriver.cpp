// The KH168x page over the real driver and the simulated bus sensor: the
// resume reads the sensor's own description, the page shows its values
// (limits in millimetres), and an edited threshold lands in the sensor's
// parameter block in percent and is read back.
#include "SidebarTestSupport.h"
#include "ZKbusSensorSim.h"

#include "Dialogs/KH168x/DialogKH168x.h"
#include "Dialogs/KH168x/DialogKH168xState.h"
#include "ui_DialogKH168x.h"

#include "General/ManagedSensorInstance.h"
#include "General/SharedWidgetManager.h"

#include "NivoraQt/SensorInstance.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPushButton>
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
    // The bus's rate, as the finder's description of the head carries it.
    const QVariantMap parameters{{"IP_Interface", "RS232"},
                                 {"IP_Port", QString::fromStdString(sim.PortPath())},
                                 {"IP_Baudrate", 115200},
                                 {"CP_BaseLevelTimeout", 600.0}};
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
        EXPECT_EQ(1000.0, page.state().m_measuringRate);
        EXPECT_EQ(QStringLiteral("115200 Bd."), ui->labelCurrentBaudrateValue->text()) << "the bus's rate";
        EXPECT_NE(QStringLiteral("0 Hz"), ui->labelDataRateSingleHigh->text());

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

namespace {

uint16_t uint16At(const std::vector<uint8_t>& block, size_t at)
{
    return uint16_t(block[at] | (block[at + 1] << 8));
}

// The byte positions in the value pages of the sensor's script, behind the
// 4 fixed bytes: page 1 transmission type (uint8) at 4, cutoff index
// (uint8) at 22, averaging count (uint16) at 23; page 5 rate factor
// (uint16) at 4, range start and span to set (floats) at 11 and 15.
constexpr size_t kTransmissionType = 4, kCutoffIndex = 22, kAveragingCount = 23;
constexpr size_t kRateFactor = 4, kRangeStartSet = 11, kRangeSpanSet = 15;

}  // namespace

TEST(KH168xPageOverTheDriver, BalancedPresetAndDistanceRangeLandInTheParameterBlocks)
{
    // From a transmission type without and one with temperature: the
    // preset keeps what the temperature box says.
    const struct {
        uint8_t before;
        uint8_t after;
    } cases[] = {{114, 115}, {113, 116}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.before));
        sidebartest::ScopedSettingsFolder settings;
        NivoraSim::ZKbusSensorSim sim;
        std::string error;
        ASSERT_TRUE(sim.LoadFile(std::string(NIVORA_ZKBUS_SENSOR_MAPS) + "/KH168x.txt", &error)) << error;
        // Away from the preset's values, so that each of them has to land.
        std::vector<uint8_t> first = sim.Block(0xC8, 1);
        std::vector<uint8_t> fifth = sim.Block(0xC8, 5);
        ASSERT_GE(first.size(), kAveragingCount + 2);
        ASSERT_GE(fifth.size(), kRangeSpanSet + 4);
        first[kTransmissionType] = c.before;
        fifth[kRateFactor] = 80;
        sim.SetBlock(0xC8, 1, first);
        sim.SetBlock(0xC8, 5, fifth);
        ASSERT_TRUE(sim.Start());

        auto* wrapper = new NivoraQt::SensorInstance(43, 0);
        const QVariantMap parameters{{"IP_Interface", "RS232"},
                                     {"IP_Port", QString::fromStdString(sim.PortPath())},
                                     {"CP_BaseLevelTimeout", 600.0}};
        QString text;
        ASSERT_EQ(0, wrapper->openSensor(parameters, &text)) << text.toStdString();
        ManagedSensorInstance managed(NivoraQt::SensorInfo(parameters, 200043), wrapper, 0);
        {
            SharedWidgetManager widgets;
            DialogKH168x page(&managed, &widgets, nullptr);
            page.resume();
            ASSERT_TRUE(page.valuesLoaded());
            Ui_DialogKH168x* ui = page.form();
            ASSERT_EQ(page.state().m_dataOutputMode, int(c.before));
            ASSERT_EQ(page.state().m_rateFactor, 80);
            EXPECT_FALSE(ui->radioButtonPresetBalanced->isChecked());

            ui->radioButtonPresetBalanced->setChecked(true);
            first = sim.Block(0xC8, 1);
            fifth = sim.Block(0xC8, 5);
            EXPECT_EQ(first[kCutoffIndex], 1);
            EXPECT_EQ(uint16At(first, kAveragingCount), 1);
            EXPECT_EQ(uint16At(fifth, kRateFactor), 8);
            EXPECT_EQ(first[kTransmissionType], c.after);
            // Read back by the page's full read after the preset.
            EXPECT_EQ(page.state().m_cutoffIndex, 1);
            EXPECT_EQ(page.state().m_blockAveragingCount, 1);
            EXPECT_EQ(page.state().m_rateFactor, 8);
            EXPECT_EQ(page.state().m_dataOutputMode, int(c.after));
            EXPECT_TRUE(ui->radioButtonSingleValueDataReduced->isChecked());
            EXPECT_EQ(ui->checkBoxTransmitTemperature->isChecked(), c.after == 116);
            EXPECT_TRUE(ui->radioButtonPresetBalanced->isChecked()) << "recognised";

            ui->doubleSpinBoxMeasuringRangeStartDistance->setValue(1.5);
            ui->doubleSpinBoxMeasuringRangeDistance->setValue(6.0);
            ui->pushButtonApplyDistance->click();
            fifth = sim.Block(0xC8, 5);
            EXPECT_FLOAT_EQ(1.5f, floatAt(fifth, kRangeStartSet));
            EXPECT_FLOAT_EQ(6.0f, floatAt(fifth, kRangeSpanSet));
        }
        managed.close();
        sim.Kill();
    }
}

TEST(KH168xPageOverTheDriver, TheBandwidthListIsReadEntryByEntryFromTheSensor)
{
    sidebartest::ScopedSettingsFolder settings;
    NivoraSim::ZKbusSensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadFile(std::string(NIVORA_ZKBUS_SENSOR_MAPS) + "/KH168x.txt", &error)) << error;
    ASSERT_TRUE(sim.Start());
    auto* wrapper = new NivoraQt::SensorInstance(43, 0);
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
        page.rebuildCutoffFrequencyList();
        // Selector 50070 runs from 1 to 10; each selected entry's text is 50064.
        EXPECT_EQ(QStringList(
                      {"20 kHz", "10 kHz", "5 kHz", "2 kHz", "1 kHz", "500 Hz", "200 Hz", "100 Hz", "50 Hz", "10 Hz"}),
                  page.state().m_cutoffFrequencyTexts);
        // The kept cutoff index 4 of 1..10 is the fourth entry.
        EXPECT_EQ(QString("2 kHz"), page.form()->labelCurrentCutoffFrequency->text());
    }
    managed.close();
    sim.Kill();
}
