// The EVT3561 settings page over the real driver and the simulated bus
// sensor: the first resume installs the page's parameter table once, the
// page shows the values of the sensor's settings block, and an edited
// high-pass filter lands in that block.
#include "SidebarTestSupport.h"
#include "ZKbusSensorSim.h"

#include "Dialogs/EVT3561/DialogEVT3561.h"
#include "ui_DialogEVT3561.h"

#include "General/ManagedSensorInstance.h"
#include "General/SharedWidgetManager.h"

#include "NivoraQt/SensorInstance.h"

#include <QThread>

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(EVT3561PageOverTheDriver, TheTableIsInstalledOnceAndAnEditReachesTheSettingsBlock)
{
    sidebartest::ScopedSettingsFolder settings;
    NivoraSim::ZKbusSensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadFile(std::string(NIVORA_ZKBUS_SENSOR_MAPS) + "/EVT3561.txt", &error)) << error;
    ASSERT_TRUE(sim.Start());

    auto* wrapper = new NivoraQt::SensorInstance(43, 0);
    // The answer time-outs grow by a margin for a loaded machine.
    const QVariantMap parameters{
        {"IP_Interface", "RS232"}, {"IP_Port", QString::fromStdString(sim.PortPath())}, {"CP_BaseLevelTimeout", 600.0}};
    QString text;
    ASSERT_EQ(0, wrapper->openSensor(parameters, &text)) << text.toStdString();
    ManagedSensorInstance managed(NivoraQt::SensorInfo(parameters, 40043), wrapper, 0);
    const auto description = [&]() {
        QString answer;
        wrapper->sendCommandGetString("Get_ConfigDescription", "SA_ConfigDescription", &answer);
        return answer.split("\r\n", Qt::SkipEmptyParts);
    };
    {
        SharedWidgetManager widgets;
        DialogEVT3561 page(&managed, &widgets);
        page.resume();
        page.resume();
        const QStringList lines = description();
        ASSERT_EQ(24, lines.size()) << lines.join("\n").toStdString();
        EXPECT_EQ(1, lines.filter("Sorvexgen").size());
        EXPECT_TRUE(lines.first().startsWith("50140\t"));

        Ui_DialogEVT3561* ui = page.form();
        ASSERT_TRUE(page.parametersLoaded());
        EXPECT_EQ(4, ui->tiefpassCombo->currentIndex()) << "62.5 Hz, a quarter of its 250 Hz";
        EXPECT_EQ(1, ui->ch1ModeCombo->currentIndex());
        EXPECT_EQ(3, ui->ch3ModeCombo->currentIndex());
        EXPECT_TRUE(ui->ch3AxisMapY->isChecked());
        EXPECT_DOUBLE_EQ(2.0, ui->messbereichBox->value());
        EXPECT_DOUBLE_EQ(0.5, ui->ch2TriggerLevelOffBox->value());

        ui->hochpassCombo->setCurrentIndex(3);
        const std::vector<uint8_t> block = sim.Block(0xD2, 1);
        ASSERT_GE(block.size(), 8u);
        EXPECT_EQ(0x30, block[6]);
        EXPECT_EQ(0x00, block[7]);
        EXPECT_EQ(3, ui->hochpassCombo->currentIndex()) << "read back from the sensor";
    }
    managed.close();
    sim.Kill();
}

// The EVT3561's stream names its three axes, the two bytes of its state word,
// each field of the state word (the program's own description of the type:
// one field, "The enquiries are not made in time") and its counter. Late or missing
// answers of the sensor change no name: an error text never becomes one.
TEST(EVT3561PageOverTheDriver, StreamNamesStayTheSameWhenTheSensorAnswersLate)
{
    const QStringList expected = {"Acceleration X", "Acceleration Y", "Acceleration Z",
                                  "State 1",        "State 2",        "State: The enquiries are not made in time",
                                  "Counter"};
    const struct {
        const char* name;
        double streamPeriodMs;
        int silentExchanges;
    } cases[] = {
        {"at the sensor's pace", -1.0, 0},
        {"frames measured late", 200.0, 0},
        {"exchanges unanswered", -1.0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NivoraSim::ZKbusSensorSim sim;
        std::string error;
        ASSERT_TRUE(sim.LoadFile(std::string(NIVORA_ZKBUS_SENSOR_MAPS) + "/EVT3561.txt", &error)) << error;
        if (c.streamPeriodMs >= 0.0)
            sim.SetStreamPeriod(c.streamPeriodMs);
        sim.SetState(1);
        ASSERT_TRUE(sim.Start());
        NivoraQt::SensorInstance wrapper(40043, 0);
        const QVariantMap parameters{{"IP_Interface", "RS232"},
                                     {"IP_Port", QString::fromStdString(sim.PortPath())},
                                     {"CP_BaseLevelTimeout", 600.0}};
        QString text;
        ASSERT_EQ(0, wrapper.openSensor(parameters, &text)) << text.toStdString();
        wrapper.readStateDescriptions();
        auto names = [&wrapper]() {
            NivoraQt::TransmittedDataInfo info;
            QString errorText;
            wrapper.transmittedDataInfo(&info, &errorText, true);
            QStringList out;
            for (const NivoraQt::SignalDescription& s : info.signalDescriptions)
                out << s.scaledName;
            return out;
        };
        EXPECT_EQ(expected, names()) << names().join('|').toStdString();
        if (c.silentExchanges > 0) {
            NivoraSim::ZKbusSensorSim::Fault fault;
            fault.kind = NivoraSim::ZKbusSensorSim::FaultKind::Silent;
            fault.service = NivoraSim::ZKbusSensorSim::Service::DataExch;
            fault.count = c.silentExchanges;
            sim.AddFault(fault);
        }
        // Reads through the late or missing answers, then a new description.
        QVector<double> values;
        double stamp = 0.0;
        for (int i = 0; i < 20; ++i) {
            wrapper.transferData(&values, &stamp, &text);
            QThread::msleep(20);
        }
        EXPECT_EQ(expected, names()) << names().join('|').toStdString();
        wrapper.close();
        sim.Kill();
    }
}
