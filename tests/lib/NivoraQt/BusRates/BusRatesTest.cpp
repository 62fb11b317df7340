// Every bus map of the README's rows under the catalogue type the program
// opens it as: the rate the program takes for a recording (the first
// value's data rate, else the sensor's measuring rate, as the acquisition
// handler asks them) is the rate the simulated sensor measures at. Without
// it the worker lays a bus sensor's samples on a fixed 0.1-ms grid.
#include "ZKbusSensorSim.h"

#include "NivoraQt/SensorInstance.h"
#include "NivoraQt/SpecialSensorInstance.h"
#include "NivoraQt/StreamDescription.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace NivoraQt;

namespace {

struct Row {
    const char* map;
    int type;
};

// The measuring rate of the map's live block (60h): its period in µs and
// 1/65536 µs.
double MeasuredRate(const NivoraSim::ZKbusSensorSim& sim)
{
    const std::vector<uint8_t> live = sim.Block(0x60, 1);
    if (live.size() < 22) {
        return 0.0;
    }
    const double us = double(uint32_t(live[16] | (live[17] << 8) | (live[18] << 16) | (uint32_t(live[19]) << 24))) +
                      double(uint16_t(live[20] | (live[21] << 8))) / 65536.0;
    return us > 0.0 ? 1.0e6 / us : 0.0;
}

TEST(BusRatesOverTheDriver, TheProgramTakesTheRateEachBusSensorMeasuresAt)
{
    const Row rows[] = {
        {"standard", 43}, {"EVT3561", 40043}, {"OAL3368", 90043}, {"OAL3564", 30043},
        {"BIJ", 2100043}, {"GJP5xxx", 20043}, {"KH168x", 200043},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.map);
        NivoraSim::ZKbusSensorSim sim;
        std::string error;
        ASSERT_TRUE(sim.LoadFile(std::string(NIVORA_ZKBUS_SENSOR_MAPS) + "/" + row.map + ".txt", &error)) << error;
        ASSERT_TRUE(sim.Start());
        std::unique_ptr<SensorInstance> sensor(createSensorInstanceForType(row.type, 0));
        const QVariantMap parameters{{"IP_Interface", "RS232"},
                                     {"IP_Port", QString::fromStdString(sim.PortPath())},
                                     {"IP_Baudrate", sim.LineRate()},
                                     {"CP_BaseLevelTimeout", 3000.0}};
        QString text;
        ASSERT_EQ(0, sensor->openSensor(parameters, &text)) << text.toStdString();
        sensor->prepareMeasurement(nullptr);
        TransmittedDataInfo info;
        ASSERT_EQ(0, sensor->transmittedDataInfo(&info, &text, true)) << text.toStdString();
        ASSERT_FALSE(info.signalDescriptions.isEmpty());
        double rate = info.signalDescriptions.first().scaledDatarate;
        if (rate <= 1e-10) {
            double kHz = -1.0;
            ASSERT_EQ(0, sensor->sampleTime(&kHz, &text)) << text.toStdString();
            rate = kHz * 1000.0;
        }
        const double measured = MeasuredRate(sim);
        ASSERT_GT(measured, 0.0);
        EXPECT_NEAR(measured, rate, 1e-6 * measured);
        sensor->close(nullptr);
        sim.Kill();
    }
}

}  // namespace
