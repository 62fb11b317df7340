// A polled bus sensor's time column: the GJP5xxx controller (type 20043)
// reports its measuring rate like every bus sensor, the handler gives the
// worker its period, and reads of one four-frame block each lie on that grid
// (a bus sensor's grid keeps the nominal period, so 0.1 ms for an unknown
// rate stepped 0.1, 0.1, 0.1, 3.7 ms).
#include "AcquisitionTestSupport.h"

#include "DAQ/daqworkersensor.h"
#include "DAQ/sensordaqhandler.h"
#include "General/ManagedSensorInstance.h"
#include "NivoraQt/SensorInstance.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

class SteppedBusWorker : public DAQWorkerSensor {
public:
    using DAQWorkerSensor::DAQWorkerSensor;
    using DAQWorkerSensor::doWork;
    using DAQWorkerSensor::prepareWork;
};

class BusGridTest : public AcquisitionTest {};

TEST_F(BusGridTest, TheGJP5xxxRowStepsOnTheRateItsControllerReports)
{
    constexpr int kGJP5xxx = 20043;
    // As the bus driver describes its frames: no data rate of their own.
    FakeNivora::onCommand("Get_TransmittedDataInfo", [](FakeNivora::Instance& in) {
        in.setInt("IA_ValuesPerFrame", 1);
        in.setInt("IA_MaxValuesPerFrame", 1);
        in.setDouble("IA_Datarate", 0.0);
        in.setInt("IA_Index1", 1);
        in.setText("IA_Scaled_Name1", "Distance");
        in.setText("IA_Scaled_Unit1", "mm");
        in.setInt("IA_MajorSignal1", 1);
        in.setDouble("IA_Scaled_Datarate1", 0.0);
        return 0;
    });
    // Each poll brings the block's state byte.
    FakeNivora::onCommand("Get_Measure", [](FakeNivora::Instance& in) {
        in.setBinary("SA_BinaryState", "\x07");
        return 0;
    });
    FakeNivora::onCommand("Get_Samplerate", [](FakeNivora::Instance& in) {
        in.setDouble("SA_Measrate", 1000.0);
        return 0;
    });

    double period = 0.0;
    {
        auto* wrapper = new NivoraQt::SensorInstance(kGJP5xxx);
        ASSERT_EQ(0, wrapper->openSensor(QVariantMap{{"IP_Interface", "RS232"}}));
        ManagedSensorInstance managed(NivoraQt::SensorInfo(QVariantMap{{"IP_Interface", "RS232"}}, kGJP5xxx), wrapper,
                                      0);
        auto* handler = dynamic_cast<SensorDAQHandler*>(managed.getService<SignalOutputStream>());
        ASSERT_NE(nullptr, handler);
        ASSERT_EQ(0, handler->startDAQ(0));
        EXPECT_DOUBLE_EQ(1000.0, handler->dataRate());
        auto* worker = qobject_cast<DAQWorkerSensor*>(handler->worker());
        ASSERT_NE(nullptr, worker);
        period = worker->nominalPeriod();
        handler->stopDAQ();
    }
    EXPECT_DOUBLE_EQ(1.0, period);

    // 20 s of polls on the test's clock, each bringing one block of four
    // frames a little after it was measured, now and then 10 ms later.
    NivoraQt::SensorInstance sensor(kGJP5xxx);
    ASSERT_EQ(0, sensor.openSensor(QVariantMap{{"IP_Interface", "RS232"}}));
    double now = 1.7e12;
    SteppedBusWorker worker(&sensor, XJDataBuffer(1, 0), ChannelInfos(1, 1000.0 / period, QStringLiteral("GJP5xxx")),
                            period, -1);
    worker.setClock([&now] { return now; });
    worker.prepareWork();
    const double start = now;
    std::vector<double> stamps;
    double frame = 0.0;
    double lastRead = start;
    for (quint32 block = 0; block < 5000; ++block) {
        const double measured = start + 4.0 * (block + 1);
        const double answer = 0.2 + double((block * 2654435761u) >> 24) / 400.0 + (block % 250 == 249 ? 10.0 : 0.0);
        now = std::max(lastRead + 0.7, measured + answer);
        lastRead = now;
        std::vector<double> values;
        for (int k = 0; k < 4; ++k)
            values.push_back(frame++);
        FakeNivora::instance(sensor.handle())->pushValues(values, 0.0);
        worker.doWork();
        const XJDataBuffer taken = worker.takeBuffer();
        for (quint64 i = 0; i < taken.sampleCount(); ++i)
            stamps.push_back(taken.timestampAt(i));
    }
    ASSERT_EQ(std::size_t(frame), stamps.size());
    const double mean = (stamps.back() - stamps.front()) / double(stamps.size() - 1);
    std::size_t within = 0;
    for (std::size_t i = 1; i < stamps.size(); ++i)
        within += std::fabs(stamps[i] - stamps[i - 1] - mean) <= 0.5 * mean ? 1 : 0;
    EXPECT_NEAR(1.0, mean, 0.01);
    EXPECT_GE(double(within), 0.99 * double(stamps.size() - 1)) << "steps within half a period of " << mean << " ms";
}

}  // namespace
