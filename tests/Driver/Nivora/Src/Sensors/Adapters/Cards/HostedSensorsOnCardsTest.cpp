// Sensors on the channels of the simulated cards, through the C interface
// in this process: a model of the ASCII-sensor simulator opens on a card
// channel and streams, and a signal channel the card latches with that
// sensor delivers one value per sensor frame.
#include "Nivora.h"
#include "Support/ApiReads.h"

#include "AsciiSensorSim.h"
#include "QJ8662Sim.h"
#include "UsbAdapterSim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Owns a handle like a scope guard and closes the sensor before releasing it, so streaming ends
// while the simulated card or adapter still exists.
class HostedInstance {
public:
    explicit HostedInstance(int32_t type) : handle(CreateSensorInstance(type)) {}
    ~HostedInstance()
    {
        if (handle > 0) {
            CloseSensor(handle);
            ReleaseSensorInstance(handle);
        }
    }
    HostedInstance(const HostedInstance&) = delete;
    HostedInstance& operator=(const HostedInstance&) = delete;
    int32_t handle;
};

// Values taken until none came for a while.
int32_t HostedDrain(int32_t handle)
{
    int32_t total = 0;
    int quiet = 0;
    // Room for 32768 values per call; the scaled buffer has to be as long, since both are filled
    // for the same count.
    std::vector<int32_t> raw(1 << 15);
    std::vector<double> scaled(raw.size());
    // Twenty empty polls in a row, 10 ms apart, so silence of at least 200 ms ends the drain. On a
    // stream that keeps running it would not end.
    while (quiet < 20) {
        int32_t avail = 0;
        DataAvail(handle, &avail);
        if (avail <= 0) {
            ++quiet;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        // Any value starts the count of quiet polls afresh.
        quiet = 0;
        int32_t read = 0;
        // Capped at the buffer size; what is left over comes in the next turn.
        TransferData(handle, raw.data(), scaled.data(), std::min<int32_t>(avail, int32_t(raw.size())), &read);
        total += read;
    }
    return total;
}

// Both channels' values until as many came on each: a loaded machine may
// hold the card's reader back for longer than one quiet spell of a drain.
void HostedDrainBoth(int32_t first, int32_t second, int32_t& firstTotal, int32_t& secondTotal)
{
    firstTotal = 0;
    secondTotal = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Adds up over the rounds. Example: 60 and 55 after the first round, 0 and 5 in the second,
    // then both stand at 60 and the loop ends. Equal totals of zero end it too, which is why the
    // tests also demand more than 50 frames. Both streams must be held, or the totals would keep
    // growing.
    do {
        firstTotal += HostedDrain(first);
        secondTotal += HostedDrain(second);
    } while (firstTotal != secondTotal && std::chrono::steady_clock::now() < end);
}

bool HostedWait(int32_t handle, int32_t count)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        int32_t avail = 0;
        // Just looks at the number and takes nothing, so the values waited for are still there for
        // a later drain. An error code does not end the wait.
        if (DataAvail(handle, &avail) == 0 && avail >= count) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// One value a frame, 1000 frames a second.
void OneValueStream(NivoraSim::AsciiSensorSim* prx)
{
    // Answers the simulated sensor will give when asked for its output and rate. The tests set
    // them before opening, so the driver finds one distance per frame from the start.
    prx->SetEntry("answer", "OUTADD_RS422", "NONE");
    prx->SetEntry("answer", "GETOUTINFO_RS422", "DIST1");
    prx->SetEntry("answer", "MEASRATE", "1.0");
}

TEST(HostedSensorsOnCards, QJ8662EncoderLatchedByTheSensorTicksWithIt)
{
    QJ8662Sim sim(1);
    std::string error;
    ASSERT_TRUE(sim.card(0).LoadScriptText("# a sensor and a counting encoder\n"
                                           "sensor 2 PRX8166\n"
                                           "encoder 1 100 3\n",
                                           &error))
        << error;
    // Channel 6 carries an encoder, so the script must refuse a sensor there and name the line at
    // fault.
    EXPECT_FALSE(sim.card(0).LoadScriptText("sensor 6 PRX8166\n", &error));
    EXPECT_NE(error.find("line 1"), std::string::npos) << error;
    NivoraSim::AsciiSensorSim* prx = sim.card(0).HostedSensor(2);
    ASSERT_NE(prx, nullptr);
    OneValueStream(prx);

    HostedInstance sensor(29);
    // Set before the opening, whose exchanges with the sensor they are meant to cover on a slow
    // machine.
    SetParameterDouble(sensor.handle, "CP_SensorAnswerTimeout", 2000.0);
    SetParameterDouble(sensor.handle, "CP_BaseLevelTimeout", 3000.0);
    ASSERT_EQ(OpenSensorQJ8662(sensor.handle, 0, 2), 0) << ApiError(sensor.handle);
    // Five values prove that the sensor streams before the encoder is tied to it.
    ASSERT_TRUE(HostedWait(sensor.handle, 5)) << ApiError(sensor.handle);

    HostedInstance encoder(22);
    ASSERT_EQ(OpenSensorQJ8662(encoder.handle, 0, 6), 0) << ApiError(encoder.handle);
    ASSERT_EQ(SetParameterInt(encoder.handle, "SP_EncoderNumber", 6), 0);
    // Source numbers for sensor channels begin at 4, so 2 + 4 selects the sensor on channel 2.
    ASSERT_EQ(SetIntExecSCmd(encoder.handle, "Set_EncoderLatchSource", "SP_EncoderLatchSource", 2 + 4), 0)
        << ApiError(encoder.handle);
    // Holds the stream and empties both channels. Values from before the new latch source would
    // otherwise spoil the comparison; from here both counts start at zero.
    sim.card(0).SetStreamHold(true);
    HostedDrain(sensor.handle);
    HostedDrain(encoder.handle);

    // The card makes the frames that are due as it is read: released until
    // more than 50 came, however late the reads.
    sim.card(0).SetStreamHold(false);
    ASSERT_TRUE(HostedWait(sensor.handle, 51)) << ApiError(sensor.handle);
    // Held again before counting, so that both drains find an end and no frame arrives between
    // them.
    sim.card(0).SetStreamHold(true);
    int32_t frames = 0;
    int32_t counts = 0;
    HostedDrainBoth(sensor.handle, encoder.handle, frames, counts);
    EXPECT_GT(frames, 50);
    // Equality shows the latch: an encoder running at a rate of its own would not end on the same
    // number.
    EXPECT_EQ(counts, frames) << "one encoder value behind every sensor frame";
}

TEST(HostedSensorsOnCards, UsbTriggerInputTicksWithChannelZero)
{
    FakeFtdiBackend ftdi;
    ftdi.Install();
    std::shared_ptr<UsbAdapterSim> adapter = ftdi.AddAdapter("1001", 4);
    std::string error;
    ASSERT_TRUE(adapter->LoadScriptText("sensor 0 PRX8166\ntrigger 0x5A\n", &error)) << error;
    NivoraSim::AsciiSensorSim* prx = adapter->HostedSensor(0);
    ASSERT_NE(prx, nullptr);
    OneValueStream(prx);

    {
        HostedInstance sensor(29);
        SetParameterDouble(sensor.handle, "CP_SensorAnswerTimeout", 2000.0);
        SetParameterDouble(sensor.handle, "CP_BaseLevelTimeout", 3000.0);
        ASSERT_EQ(OpenSensorQJ8669_USB(sensor.handle, 0, "1001", "", 0), 0) << ApiError(sensor.handle);
        ASSERT_TRUE(HostedWait(sensor.handle, 5)) << ApiError(sensor.handle);

        HostedInstance trigger(36);
        ASSERT_EQ(OpenSensorQJ8669_USB(trigger.handle, 0, "1001", "", 4), 0) << ApiError(trigger.handle);
        // Source 0 is sensor channel 0. On the USB adapter the channel number is used as it is,
        // without the offset of 4 of the card's encoder latch.
        ASSERT_EQ(SetIntExecSCmd(trigger.handle, "Set_ExtTriggerInSource", "SP_ExtTriggerInSource", 0), 0)
            << ApiError(trigger.handle);
        // Same order as in the card test: hold, drain both, release for at least 51 frames, hold,
        // count.
        adapter->SetStreamHold(true);
        HostedDrain(sensor.handle);
        HostedDrain(trigger.handle);

        adapter->SetStreamHold(false);
        ASSERT_TRUE(HostedWait(sensor.handle, 51)) << ApiError(sensor.handle);
        adapter->SetStreamHold(true);
        int32_t frames = 0;
        int32_t values = 0;
        HostedDrainBoth(sensor.handle, trigger.handle, frames, values);
        EXPECT_GT(frames, 50);
        EXPECT_EQ(values, frames) << "one trigger-input value behind every frame of channel 0";
    }
    ftdi.Uninstall();
}

}  // namespace
