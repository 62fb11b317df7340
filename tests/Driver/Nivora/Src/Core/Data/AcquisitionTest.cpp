#include "DataTestSensor.h"

#include "Base/XJAutoLock.h"
#include "Base/XJEvent.h"
#include "Base/XJExactTime.h"
#include "Platform/PlatformEvent.h"
#include "Support/LogCapture.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <string>
#include <thread>

#include <vector>

namespace {

std::string ErrorText(ZKSensor& sensor)
{
    XJStringA text;
    sensor.GetError(text);
    return text.c_str();
}

}  // namespace

namespace {

// Whether poll() finds the descriptor readable within timeoutMs.
bool Readable(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, timeoutMs) == 1 && (p.revents & POLLIN);
}

}  // namespace

TEST(AcquisitionTest, EmptyBlocksChangeNothing)
{
    DataPath path;
    EXPECT_TRUE(path.sensor->ProcessReadDataToRingBuffer(nullptr, 10, path.dev, 1.0));
    EXPECT_TRUE(path.sensor->ProcessReadDataToRingBuffer("abc", 0, path.dev, 1.0));
    EXPECT_EQ(0, path.Filled());
    EXPECT_TRUE(path.sensor->m_FirstDataPacket.load());
    EXPECT_EQ(0.0, path.sensor->m_TimestampHelper.m_LastReceiveTime.load());
}

TEST(AcquisitionTest, UninitialisedRingBufferRefusesBlocks)
{
    XJLogFileList logs;
    DataTestSensor sensor(logs);
    FakeHWInterface* dev = new FakeHWInterface(&sensor, sensor.GetSensorLogs());
    sensor.m_hwIf[0].store(dev);
    LogCapture log(sensor.GetSensorLogs());
    EXPECT_FALSE(dev->Inject(Frames(1, 3), 5.0));
    EXPECT_TRUE(log.Contains("RingBuffer is not initialized)"));
}

TEST(AcquisitionTest, FramesACommandClearedAreReportedApartFromAnOverflow)
{
    DataPath path(1, 600);  // 200 frames of 3 bytes fit
    path.Continuous(100.0);
    std::vector<int32> raw(400);
    int32 read = 0;

    // Dropped by the clears before two commands: their own text, once,
    // each command named once.
    path.sensor->NoteCommandClear(30, XJStringA("Get_Info"));
    path.sensor->NoteCommandClear(6, XJStringA("Get_Info"));
    path.sensor->NoteCommandClear(3, XJStringA("Set_Averaging"));
    ASSERT_TRUE(path.Inject(Frames(10, 1, 0), 1000.0));
    EXPECT_EQ(ERR_WARNING, path.sensor->TransferData(raw.data(), nullptr, 400, &read, nullptr));
    EXPECT_EQ(10, read);
    std::string text = ErrorText(*path.sensor);
    EXPECT_NE(std::string::npos,
              text.find("Unread data cleared before command 'Get_Info', 'Set_Averaging': 39 bytes, complete: 13 "
                        "values."))
        << text;
    EXPECT_EQ(std::string::npos, text.find("Ringbuffer overflow")) << text;
    ASSERT_TRUE(path.Inject(Frames(10, 1, 10), 1010.0));
    EXPECT_EQ(0, path.sensor->TransferData(raw.data(), nullptr, 400, &read, nullptr)) << ErrorText(*path.sensor);

    // A real overflow keeps its text.
    ASSERT_TRUE(path.Inject(Frames(250, 1, 20), 1020.0));
    EXPECT_EQ(ERR_WARNING, path.sensor->TransferData(raw.data(), nullptr, 400, &read, nullptr));
    text = ErrorText(*path.sensor);
    EXPECT_NE(std::string::npos, text.find("Ringbuffer overflow: 150 bytes, complete: 50 values.")) << text;
    EXPECT_EQ(std::string::npos, text.find("cleared")) << text;

    // Both at once: the overflow first, then the commands' clear.
    path.sensor->NoteCommandClear(9, XJStringA("Get_Info"));
    ASSERT_TRUE(path.Inject(Frames(250, 1, 300), 1030.0));
    EXPECT_EQ(ERR_WARNING, path.sensor->TransferData(raw.data(), nullptr, 400, &read, nullptr));
    text = ErrorText(*path.sensor);
    EXPECT_NE(std::string::npos,
              text.find("Ringbuffer overflow: 150 bytes, complete: 50 values. Unread data cleared before command "
                        "'Get_Info': 9 bytes, complete: 3 values."))
        << text;
}

// The clear before a command on a link that carries the data empties the
// ring buffer but keeps its overflow count: an overflow before it is still
// told. Clearing the data on purpose forgets it.
TEST(AcquisitionTest, AnOverflowBeforeACommandsClearIsStillTold)
{
    DataPath path(1, 600);
    path.Continuous(100.0);
    ASSERT_TRUE(path.Inject(Frames(250, 1), 1000.0));
    ParamExchange command;
    ASSERT_EQ(0, path.dev->PrepareSending(command));
    EXPECT_EQ(0, path.Filled());
    std::vector<int32> raw(400);
    int32 read = 0;
    EXPECT_EQ(ERR_WARNING, path.sensor->TransferData(raw.data(), nullptr, 400, &read, nullptr));
    EXPECT_EQ(0, read);
    EXPECT_NE(std::string::npos, ErrorText(*path.sensor).find("Ringbuffer overflow: 150 bytes, complete: 50 values."));

    ASSERT_TRUE(path.Inject(Frames(250, 1), 1010.0));
    ASSERT_EQ(0, path.sensor->ClearData(false));
    EXPECT_EQ(0, path.sensor->TransferData(raw.data(), nullptr, 400, &read, nullptr)) << ErrorText(*path.sensor);
}

// An overflow is told once, by the next data call, whatever collected the
// errors in between: the end of a command (with its clear before it or
// without), a poll, GetError. Where the overflow cut a frame whose rest the
// clear took, that frame counts once.
TEST(AcquisitionTest, AnOverflowIsToldByTheNextDataCallOnce)
{
    enum class Between { Nothing, CommandsEnd, Poll, GetError };
    const struct {
        const char* what;
        Between between;
    } betweens[] = {{"nothing", Between::Nothing},
                    {"the command's own collection", Between::CommandsEnd},
                    {"a poll", Between::Poll},
                    {"GetError", Between::GetError}};
    for (const auto& b : betweens) {
        for (const bool clear : {true, false}) {
            SCOPED_TRACE(std::string(b.what) + (clear ? ", the ring cleared before the command" : ", no clear"));
            // 601 bytes: 201 frames of 3 bytes overwrite frame 0's first 2.
            DataPath path(1, 601);
            path.Continuous(100.0);
            ASSERT_TRUE(path.Inject(Frames(201, 1), 1000.0));
            ParamExchange command;
            command.SetParameter("S_Command", XJStringA("Get_Info"), true);
            command.SetParameter("IP_ClearRingBuffer", int32_t(clear ? 1 : 0), true);
            ASSERT_EQ(0, path.sensor->PrepareSending(command, 1));
            int32 raw[400] = {};
            switch (b.between) {
            case Between::Nothing:
                break;
            case Between::CommandsEnd:
                EXPECT_EQ(0, path.sensor->CollectErrors(false, true));
                break;
            case Between::Poll:
                EXPECT_EQ(clear ? ERR_NO_SENSORDATA_AVAILABLE : 0, path.sensor->Poll(raw, nullptr, 1));
                break;
            case Between::GetError:
                EXPECT_EQ("", ErrorText(*path.sensor));
                break;
            }
            int32 read = 0;
            EXPECT_EQ(ERR_WARNING, path.sensor->TransferData(raw, nullptr, 400, &read, nullptr));
            // 201 values lost with the clear (frames 0 to 200: 603 bytes),
            // else frame 0 alone, whose last byte the frame search skips.
            EXPECT_EQ(std::string("-26 (ERR_WARNING): ZKSensor::CollectErrors, ") +
                          (clear ? "Ringbuffer overflow: 2 bytes, complete: 1 values. Unread data cleared before "
                                   "command 'Get_Info': 601 bytes, complete: 200 values."
                                 : "Ringbuffer overflow: 2 bytes, synchronization lost: 1 bytes, complete: at least 1 "
                                   "values."),
                      ErrorText(*path.sensor));
            ASSERT_EQ(clear ? 0 : 200, read);
            if (read > 0) {
                EXPECT_EQ(1, raw[0]);
                EXPECT_EQ(200, raw[199]);
            }
            ASSERT_TRUE(path.Inject(Frames(2, 1, 201), 1010.0));
            EXPECT_EQ(0, path.sensor->TransferData(raw, nullptr, 400, &read, nullptr)) << ErrorText(*path.sensor);
            EXPECT_EQ(2, read);
        }
    }
}

TEST(AcquisitionTest, OverwritingKeepsTheNewestBytesAndReportsTheLoss)
{
    DataPath path(1, 600);  // 200 frames of 3 bytes fit
    path.Continuous(100.0);
    ASSERT_TRUE(path.Inject(Frames(150, 1, 0), 1000.0));
    ASSERT_TRUE(path.Inject(Frames(100, 1, 150), 1010.0));  // 50 frames too many
    EXPECT_EQ(600, path.Filled());
    EXPECT_EQ(150, path.dev->m_RingBuffer.GetLostBytes());

    std::vector<int32> raw(400);
    int32 read = 0;
    EXPECT_EQ(ERR_WARNING, path.sensor->TransferData(raw.data(), nullptr, 400, &read, nullptr));
    ASSERT_EQ(200, read);
    EXPECT_EQ(50, raw[0]);
    EXPECT_EQ(249, raw[199]);
    EXPECT_NE(std::string::npos, ErrorText(*path.sensor).find("Ringbuffer overflow: 150 bytes, complete: 50 values."));

    // A block longer than the whole buffer leaves its last bytes.
    ASSERT_TRUE(path.Inject(Frames(300, 1, 1000), 1020.0));
    EXPECT_EQ(600, path.Filled());
    EXPECT_EQ(ERR_WARNING, path.sensor->TransferData(raw.data(), nullptr, 400, &read, nullptr));
    ASSERT_EQ(200, read);
    EXPECT_EQ(1100, raw[0]);
    EXPECT_EQ(1299, raw[199]);
}

TEST(AcquisitionTest, AnswersDuringACommandAreStoredButNoData)
{
    DataPath path;
    path.sensor->m_Samplerate.store(50.0);  // would be applied by the data-rate check
    ASSERT_TRUE(path.sensor->RegisterDataAvailEvent(nullptr) == 0);
    ParamExchange event;
    event.SetParameter("IP_EventOnAvailableValues", int32_t(1), true);
    ASSERT_EQ(0, path.sensor->RegisterDataAvailEvent(&event));

    path.sensor->m_SensorCommandDepth.store(1);
    ASSERT_TRUE(path.Inject(Frames(2, 3), 100.0));
    EXPECT_EQ(18, path.Filled());
    EXPECT_EQ(0.0, path.sensor->m_TimestampHelper.ExpectedDatarate());
    EXPECT_FALSE(path.sensor->m_DataAvailEvent.IsSignalled());
    // No data: no time base either, and the triggered mode stays.
    EXPECT_EQ(0.0, path.sensor->m_TimestampHelper.m_TransferDataTS.load());
    EXPECT_EQ(ZKSensor::TimestampHelper::StartTriggered, path.sensor->m_TimestampHelper.GetDataArrivingMode());
    EXPECT_FALSE(path.sensor->m_FirstDataPacket.load());

    path.sensor->m_SensorCommandDepth.store(0);
    ASSERT_TRUE(path.Inject(Frames(1, 3), 110.0));
    EXPECT_EQ(50.0, path.sensor->m_TimestampHelper.ExpectedDatarate());
    EXPECT_TRUE(path.sensor->m_DataAvailEvent.IsSignalled());
    EXPECT_EQ(ZKSensor::TimestampHelper::Continuous, path.sensor->m_TimestampHelper.GetDataArrivingMode());
    EXPECT_TRUE(path.sensor->m_SettingsChanged.load());
}

// A hung-up serial port: its line-status query fails while the reader
// finds the hang-up, both during the same data call.
struct HungUpInterface : FakeHWInterface {
    using FakeHWInterface::FakeHWInterface;
    static FakeHWInterface* Make(HWSensorHooks* owner, XJLogFileList& logs) { return new HungUpInterface(owner, logs); }
    bool hungUp = false;
    int CheckHWErrorAsync(ErrorMsg& out) override
    {
        if (hungUp) {
            SimulateClose();
            out.SetError(ERR_HW_COMMUNICATION, "RS232Drv::CheckError", "ClearCommError failed (Input/output error)");
            return ERR_HW_COMMUNICATION;
        }
        return FakeHWInterface::CheckHWErrorAsync(out);
    }
};

TEST(AcquisitionTest, ALinkLostDuringADataCallIsItsOnlyReport)
{
    DataPath path(3, 65536, &HungUpInterface::Make);
    path.Continuous(100.0);
    ASSERT_TRUE(path.Inject(Frames(2, 3), 100.0));
    static_cast<HungUpInterface*>(path.dev)->hungUp = true;
    const std::string lost = "-7 (ERR_HW_COMMUNICATION): ZKSensor::InterfaceClosed, Hardware interface was closed "
                             "unexpected! Call CloseSensor before reopening the connection.";
    // The loss is told at once with the count of the frames that came
    // before, which go out first; the gone port's failed query is not
    // reported at all.
    int32 values = 0;
    EXPECT_EQ(ERR_HW_COMMUNICATION, path.sensor->DataAvail(values));
    EXPECT_EQ(6, values);
    EXPECT_EQ(lost, ErrorText(*path.sensor));
    int32 raw[6] = {};
    double scaled[6] = {};
    int32 read = 0;
    EXPECT_EQ(0, path.sensor->TransferData(raw, scaled, 6, &read, nullptr)) << ErrorText(*path.sensor);
    EXPECT_EQ(6, read);
    EXPECT_EQ(5, raw[5]);
    // Then the loss alone, on every data call.
    for (int call = 0; call < 2; ++call) {
        EXPECT_EQ(ERR_HW_COMMUNICATION, path.sensor->DataAvail(values)) << call;
        EXPECT_EQ(0, values);
        EXPECT_EQ(lost, ErrorText(*path.sensor));
        EXPECT_EQ(ERR_HW_COMMUNICATION, path.sensor->TransferData(raw, scaled, 6, &read, nullptr)) << call;
        EXPECT_EQ(0, read);
        EXPECT_EQ(lost, ErrorText(*path.sensor));
    }
    static_cast<HungUpInterface*>(path.dev)->hungUp = false;
}

// A caller that waits on the event for a whole block, while fewer values
// wait: the loss wakes it, DataAvail tells it with their count, and the
// transfers hand them over before they report the loss.
TEST(AcquisitionTest, ALostLinkWakesAWaiterForAWholeBlock)
{
    DataPath path(3, 4096);
    ParamExchange params;
    params.SetParameter("IP_EventOnAvailableValues", int32_t(30), true);
    ASSERT_EQ(0, path.sensor->RegisterDataAvailEvent(&params));
    const int fd = int(params.FindParameter("IA_DataAvailEvent", ParamExchange::PTR)->GetPtr());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(path.Inject(Frames(4, 3), 1.0));
    EXPECT_FALSE(Readable(fd, 0));

    bool woken = false;
    std::thread waiter([&] { woken = Readable(fd, kWaitLimitMs); });
    path.dev->SimulateClose();
    waiter.join();
    EXPECT_TRUE(woken);

    int32 values = 0;
    EXPECT_EQ(ERR_HW_COMMUNICATION, path.sensor->DataAvail(values));
    EXPECT_EQ(12, values);
    EXPECT_NE(std::string::npos, ErrorText(*path.sensor).find("Hardware interface was closed unexpected!"));
    int32 raw[30] = {};
    int32 read = 0;
    EXPECT_EQ(0, path.sensor->TransferData(raw, nullptr, 30, &read, nullptr)) << ErrorText(*path.sensor);
    ASSERT_EQ(12, read);
    for (int32 i = 0; i < read; ++i) {
        EXPECT_EQ(i, raw[i]);
    }
    // The event stays set for whoever waits next, until the close.
    EXPECT_TRUE(Readable(fd, 0));
    EXPECT_EQ(ERR_HW_COMMUNICATION, path.sensor->TransferData(raw, nullptr, 30, &read, nullptr));
    EXPECT_EQ(0, read);
    EXPECT_TRUE(Readable(fd, 0));
    EXPECT_EQ(ERR_HW_COMMUNICATION, path.sensor->DataAvail(values));
    EXPECT_EQ(0, values);
}

namespace {

// Transfers a frame at a time until the loss: the values delivered, each
// the next of the counting sequence from first; code: the last answer.
int32 TakeUntilTheLoss(ZKSensor& sensor, int32 first, ERR_CODE& code)
{
    int32 delivered = 0;
    for (int call = 0; call < 1000; ++call) {
        int32 raw[3] = {};
        int32 read = 0;
        code = sensor.TransferData(raw, nullptr, 3, &read, nullptr);
        for (int32 i = 0; i < read; ++i) {
            EXPECT_EQ(first + delivered + i, raw[i]);
        }
        delivered += read;
        if (code != 0 || read == 0) {
            break;
        }
    }
    return delivered;
}

}  // namespace

// A command whose link went just before its clear (the loss is known, the
// interface already closed) clears nothing: the frames stay for the
// transfers, and the command ends with the loss.
TEST(AcquisitionTest, ACommandAfterTheLossLeavesTheFramesForTheTransfers)
{
    DataPath path(1, 600);
    path.Continuous(100.0);
    ASSERT_TRUE(path.Inject(Frames(20, 1), 1000.0));
    path.dev->SimulateClose();
    ParamExchange command;
    EXPECT_EQ(ERR_HW_COMMUNICATION, path.sensor->PrepareSending(command, 1));
    EXPECT_EQ(60, path.Filled());
    int32 values = 0;
    EXPECT_EQ(ERR_HW_COMMUNICATION, path.sensor->DataAvail(values));
    EXPECT_EQ(20, values);
    ERR_CODE code = 0;
    EXPECT_EQ(20, TakeUntilTheLoss(*path.sensor, 0, code));
    EXPECT_EQ(ERR_HW_COMMUNICATION, code);
}

// The reader stores a gone link's last block, then records the loss. When
// both fall between DataAvail's look at the loss and its count, or after
// the count, the -7 still comes with every value the transfers deliver.
TEST(AcquisitionTest, TheCountThatComesWithALossHoldsTheLastBlock)
{
    for (const bool beforeCount : {true, false}) {
        SCOPED_TRACE(beforeCount ? "between the look at the loss and the count" : "after the count");
        DataPath path(3, 4096);
        ASSERT_TRUE(path.Inject(Frames(2, 3), 1.0));
        auto lastBlockThenLoss = [&path] {
            path.Inject(Frames(3, 3, 6), 2.0);
            path.dev->SimulateClose();
        };
        (beforeCount ? path.sensor->m_BeforeNextValuesCount : path.sensor->m_OnNextValuesCount) = lastBlockThenLoss;
        int32 values = 0;
        EXPECT_EQ(ERR_HW_COMMUNICATION, path.sensor->DataAvail(values));
        EXPECT_EQ(15, values);
        ERR_CODE code = 0;
        EXPECT_EQ(values, TakeUntilTheLoss(*path.sensor, 0, code));
        EXPECT_EQ(ERR_HW_COMMUNICATION, code);
        EXPECT_NE(std::string::npos, ErrorText(*path.sensor).find("Hardware interface was closed unexpected!"));
    }
}

// Values lost before the link went (frames a command's clear dropped, an
// overflow) are told as -26 before the loss, whichever data call comes
// first; the loss follows, and the values left are still delivered.
TEST(AcquisitionTest, ValuesLostBeforeALossAreToldBeforeIt)
{
    struct Case {
        const char* what;
        int32 frames;  // injected before the loss (200 fit)
        bool commandClear;
        const char* warning;
        int32 left;
    };
    const Case cases[] = {
        {"a command's clear", 0, true, "Unread data cleared before command 'Get_Info': 30 bytes, complete: 10 values.",
         0},
        {"an overflow", 250, false, "Ringbuffer overflow: 150 bytes, complete: 50 values.", 200},
        {"both", 210, true,
         "Ringbuffer overflow: 30 bytes, complete: 10 values. Unread data cleared before command 'Get_Info': 30 "
         "bytes, complete: 10 values.",
         200},
    };
    for (const Case& c : cases) {
        for (const bool dataAvailFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (dataAvailFirst ? ", DataAvail first" : ", TransferData first"));
            DataPath path(1, 600);
            path.Continuous(100.0);
            if (c.frames > 0) {
                ASSERT_TRUE(path.Inject(Frames(c.frames, 1), 1000.0));
            }
            if (c.commandClear) {
                path.sensor->NoteCommandClear(30, XJStringA("Get_Info"));
            }
            path.dev->SimulateClose();
            int32 values = -1;
            if (dataAvailFirst) {
                EXPECT_EQ(ERR_WARNING, path.sensor->DataAvail(values));
                EXPECT_EQ(c.left, values);
            } else {
                int32 raw[3] = {};
                int32 read = 0;
                EXPECT_EQ(ERR_WARNING, path.sensor->TransferData(raw, nullptr, 3, &read, nullptr));
                EXPECT_EQ(c.left > 0 ? 3 : 0, read);
                values = c.left - read;
            }
            EXPECT_EQ(std::string("-26 (ERR_WARNING): ZKSensor::CollectErrors, ") + c.warning, ErrorText(*path.sensor));
            int32 counted = -1;
            EXPECT_EQ(ERR_HW_COMMUNICATION, path.sensor->DataAvail(counted));
            EXPECT_EQ(values, counted);
            ERR_CODE code = 0;
            EXPECT_EQ(values, TakeUntilTheLoss(*path.sensor, c.frames - values, code));
            EXPECT_EQ(ERR_HW_COMMUNICATION, code);
        }
    }
}

// The rest of a frame that an overflow or a command's clear cut is part of
// that loss, also before any transfer since the open: the -26 texts of the
// first data call name every value not delivered, a frame that two losses
// cut once. Only a stream joined mid-frame at the open starts with bytes
// that are no loss.
TEST(AcquisitionTest, TheRestOfAFrameALossCutCountsWithIt)
{
    auto named = [](const std::string& text) {
        static const std::regex kComplete("complete: (at least )?([0-9]+) values");
        int32 sum = 0;
        for (std::sregex_iterator it(text.begin(), text.end(), kComplete), end; it != end; ++it) {
            sum += std::stoi((*it)[2].str());
        }
        return sum;
    };
    const std::string frames = Frames(100, 3);
    // The last 5 of frame 0's 9 bytes, then frames 1 to 9.
    const std::string cutHead = frames.substr(4, 9 * 10 - 4);
    enum class Cut { Overflow, CommandClear, None };
    const struct {
        const char* what;
        Cut cut;
        bool dataAvailFirst;
        int32 firstDelivered;  // raw values
        int32 lastDelivered;
        int32 lost;  // values not delivered
    } cases[] = {
        // 300 bytes over a ring of 600: frame 33 loses 3 of its 9 bytes.
        {"an overflow, TransferData first", Cut::Overflow, false, 102, 299, 102},
        {"an overflow, DataAvail first", Cut::Overflow, true, 102, 299, 102},
        {"a command's clear, TransferData first", Cut::CommandClear, false, 3, 29, 3},
        {"a command's clear, DataAvail first", Cut::CommandClear, true, 3, 29, 3},
        {"joined mid-frame at the open", Cut::None, false, 3, 29, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DataPath path(3, 600);
        path.Continuous(100.0);
        if (c.cut == Cut::Overflow) {
            ASSERT_TRUE(path.Inject(frames, 1000.0));
        } else {
            if (c.cut == Cut::CommandClear) {
                // Frame 0's first 4 bytes went with the clear.
                path.sensor->NoteCommandClear(4, XJStringA("Get_Info"));
            }
            ASSERT_TRUE(path.Inject(cutHead, 1000.0));
        }
        std::string told;
        int32 values = 0;
        ERR_CODE code = 0;
        if (c.dataAvailFirst) {
            // The count tells all of it: a loss of the link may come next.
            code = path.sensor->DataAvail(values);
            if (code == ERR_WARNING) {
                told += ErrorText(*path.sensor);
            }
            EXPECT_GE(named(told), c.lost) << told;
        }
        std::vector<int32> raw(400);
        int32 read = 0;
        code = path.sensor->TransferData(raw.data(), nullptr, 400, &read, nullptr);
        if (code == ERR_WARNING) {
            told += ErrorText(*path.sensor);
        } else {
            EXPECT_EQ(0, code) << ErrorText(*path.sensor);
        }
        ASSERT_GT(read, 0);
        EXPECT_EQ(c.firstDelivered, raw[0]);
        EXPECT_EQ(c.lastDelivered, raw[size_t(read) - 1]);
        EXPECT_EQ(0, path.sensor->TransferData(raw.data(), nullptr, 400, &read, nullptr)) << ErrorText(*path.sensor);
        if (c.lost == 0) {
            EXPECT_EQ("", told);
        } else {
            EXPECT_EQ(named(told), c.lost) << told;
        }
    }
}

// Warnings the reader left before the link went (a ring buffer cleared for
// a new data rate, frames the device reported lost) are told as -26 before
// the loss, whichever data call comes first, also after a command or a poll
// that met the loss; the loss follows with the values left.
TEST(AcquisitionTest, TheReadersWarningsBeforeALossAreToldBeforeIt)
{
    enum class First { DataAvail, TransferData, Command, CommandThatCollected, Poll };
    const struct {
        const char* name;
        First first;
    } cases[] = {{"DataAvail first", First::DataAvail},
                 {"TransferData first", First::TransferData},
                 {"a command first", First::Command},
                 {"a command that collected them, then met the loss", First::CommandThatCollected},
                 {"a poll first", First::Poll}};
    const std::string cleared = "-26 (ERR_WARNING): ZKSensor::OutputChanged, Datarate has changed from 100.0 to 200.0. "
                                "Clearing complete data ringbuffer (12 bytes, 4 values)";
    const std::string dropped = "-26 (ERR_WARNING): SensorVQ::CheckDataPacketHeader, Controller/sensor FIFO overflow. "
                                "At least one frame is lost.";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DataPath path(1, 600);
        path.Continuous(100.0);
        ASSERT_TRUE(path.Inject(Frames(4, 1), 1000.0));
        path.sensor->m_Samplerate.store(200.0);
        ASSERT_TRUE(path.Inject(Frames(3, 1, 500), 1010.0));
        path.sensor->m_SensorErrorMsgAsync.SetError(ERR_WARNING, "SensorVQ::CheckDataPacketHeader",
                                                    "Controller/sensor FIFO overflow. At least one frame is lost.");
        path.dev->SimulateClose();

        int32 values = -1;
        int32 raw[3] = {};
        int32 read = 0;
        switch (c.first) {
        case First::DataAvail:
            break;
        case First::TransferData:
            EXPECT_EQ(ERR_WARNING, path.sensor->TransferData(raw, nullptr, 1, &read, nullptr));
            EXPECT_EQ(1, read);
            EXPECT_EQ(500, raw[0]);
            EXPECT_EQ(cleared + "\r\n" + dropped, ErrorText(*path.sensor));
            break;
        case First::Command:
            EXPECT_EQ(ERR_HW_COMMUNICATION, path.sensor->ConnectionLostError());
            break;
        case First::CommandThatCollected:
            // As a command's collection of the asynchronous errors does.
            EXPECT_EQ(ERR_WARNING, path.sensor->CollectErrors(false, true));
            EXPECT_EQ(ERR_HW_COMMUNICATION, path.sensor->ConnectionLostError());
            break;
        case First::Poll:
            EXPECT_EQ(ERR_HW_COMMUNICATION, path.sensor->Poll(raw, nullptr, 1));
            break;
        }
        if (c.first != First::TransferData) {
            EXPECT_EQ(ERR_WARNING, path.sensor->DataAvail(values));
            EXPECT_EQ(3, values);
            EXPECT_EQ(cleared + "\r\n" + dropped, ErrorText(*path.sensor));
        }
        const int32 left = c.first == First::TransferData ? 2 : 3;
        EXPECT_EQ(ERR_HW_COMMUNICATION, path.sensor->DataAvail(values));
        EXPECT_EQ(left, values);
        EXPECT_NE(std::string::npos, ErrorText(*path.sensor).find("Hardware interface was closed unexpected!"));
        ERR_CODE code = 0;
        EXPECT_EQ(left, TakeUntilTheLoss(*path.sensor, 503 - left, code));
        EXPECT_EQ(ERR_HW_COMMUNICATION, code);
    }
}

TEST(AcquisitionTest, DataRateChangeClearsTheBufferBeforeTheNewBlock)
{
    DataPath path;
    path.Continuous(100.0);
    ASSERT_TRUE(path.Inject(Frames(4, 3), 100.0));
    EXPECT_EQ(36, path.Filled());

    path.sensor->m_Samplerate.store(200.0);
    ASSERT_TRUE(path.Inject(Frames(1, 3, 500), 110.0));
    EXPECT_EQ(9, path.Filled());
    EXPECT_EQ(200.0, path.sensor->m_TimestampHelper.ExpectedDatarate());

    int32 values = 0;
    EXPECT_EQ(ERR_WARNING, path.sensor->DataAvail(values));
    EXPECT_EQ(3, values);
    EXPECT_NE(
        std::string::npos,
        ErrorText(*path.sensor).find("Datarate has changed from 100.0 to 200.0. Clearing complete data ringbuffer"));

    // A command that changed the sensor's data takes that warning back.
    path.sensor->m_Samplerate.store(300.0);
    ASSERT_TRUE(path.Inject(Frames(1, 3, 600), 120.0));
    path.sensor->ProcessSensorDataChanged(true);
    EXPECT_EQ(0, path.Filled());
    EXPECT_EQ(0, path.sensor->DataAvail(values));
}

TEST(AcquisitionTest, ChangedSensorDataKeepsOtherAsynchronousErrors)
{
    DataPath path;
    path.sensor->m_SensorErrorMsgAsync.SetError(ERR_WARNING, "ZKSensor::OutputChanged",
                                                "x. Clearing complete data ringbuffer (9 bytes, 3 values)");
    path.sensor->m_SensorErrorMsgAsync.SetError(ERR_HW_COMMUNICATION, "Test", "line error");
    path.sensor->ProcessSensorDataChanged(true);
    const std::string left = path.sensor->m_SensorErrorMsgAsync.GetText().c_str();
    EXPECT_EQ(std::string::npos, left.find("Clearing complete"));
    EXPECT_NE(std::string::npos, left.find("line error"));
    EXPECT_EQ(ERR_HW_COMMUNICATION, path.sensor->m_SensorErrorMsgAsync.GetErrorCode());

    // Nothing happens without changed data.
    path.Inject(Frames(1, 3), 1.0);
    path.sensor->ProcessSensorDataChanged(false);
    EXPECT_EQ(9, path.Filled());
}

TEST(AcquisitionTest, ThePollOfACallerWakesWhenTheThresholdIsReached)
{
    DataPath path(3, 1000);
    ParamExchange params;
    params.SetParameter("IP_EventOnAvailableValues", int32_t(6), true);
    ASSERT_EQ(0, path.sensor->RegisterDataAvailEvent(&params));
    const int fd = int(params.FindParameter("IA_DataAvailEvent", ParamExchange::PTR)->GetPtr());
    ASSERT_GE(fd, 0);
    path.Inject(Frames(1, 3), 1.0);
    EXPECT_FALSE(Readable(fd, 0));

    // A few rounds of a caller that already polls. The descriptor is set by
    // the data that reaches the threshold, not when it is looked at later:
    // readable at once, without a wait.
    for (int round = 0; round < 5; ++round) {
        std::atomic<bool> polling{false};
        bool readable = false;
        std::thread caller([&] {
            polling = true;
            readable = Readable(fd, 20000);
        });
        while (!polling.load()) {
            std::this_thread::yield();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        path.Inject(Frames(1, 3, 3), 2.0 + round);
        EXPECT_TRUE(Readable(fd, 0)) << round;
        caller.join();
        ASSERT_TRUE(readable);

        // Taking the values resets the event, and the descriptor with it.
        std::vector<int32> raw(6);
        int32 read = 0;
        ASSERT_EQ(0, path.sensor->TransferData(raw.data(), nullptr, 6, &read, nullptr));
        EXPECT_FALSE(Readable(fd, 0));
        path.Inject(Frames(1, 3), 3.0 + round);
    }
}

TEST(AcquisitionTest, DataAvailableEventByValuesAndByFillFraction)
{
    DataPath path(3, 1000);
    ParamExchange params;
    params.SetParameter("IP_EventOnAvailableValues", int32_t(6), true);
    params.SetParameter("CP_GetXJEventPtr", int32_t(1), true);
    ASSERT_EQ(0, path.sensor->RegisterDataAvailEvent(&params));
    ParamExchange::Entry* answer = params.FindParameter("IA_DataAvailEvent", ParamExchange::PTR);
    ASSERT_NE(nullptr, answer);
    XJEvent* event = reinterpret_cast<XJEvent*>(answer->GetPtr());
    EXPECT_EQ(&path.sensor->m_DataAvailEvent, event);
    EXPECT_FALSE(event->IsSignalled());

    path.Inject(Frames(1, 3), 1.0);
    EXPECT_FALSE(event->IsSignalled());
    path.Inject(Frames(1, 3, 3), 2.0);
    EXPECT_EQ(Platform::kWaitObject0, event->Wait(1000));

    // Taking the values resets it; the transfer re-evaluates the condition.
    std::vector<int32> raw(6);
    int32 read = 0;
    ASSERT_EQ(0, path.sensor->TransferData(raw.data(), nullptr, 6, &read, nullptr));
    EXPECT_EQ(6, read);
    EXPECT_FALSE(event->IsSignalled());

    // Half the capacity, independent of frames.
    ParamExchange fill;
    fill.SetParameter("IP_EventOnBufferFillsize", 0.5, true);
    ASSERT_EQ(0, path.sensor->RegisterDataAvailEvent(&fill));
    ParamExchange::Entry* handle = fill.FindParameter("IA_DataAvailEvent", ParamExchange::PTR);
    ASSERT_NE(nullptr, handle);
    // Without CP_GetXJEventPtr the answer is a descriptor, readable while the event is set.
    const int fd = int(handle->GetPtr());
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(Readable(fd, 0));
    path.Inject(std::string(499, char(0xFF)), 3.0);
    EXPECT_FALSE(event->IsSignalled());
    EXPECT_FALSE(Readable(fd, 0));
    path.Inject(std::string(1, char(0xFF)), 4.0);
    EXPECT_TRUE(event->IsSignalled());
    EXPECT_TRUE(Readable(fd, 0));
    EXPECT_TRUE(Readable(fd, 0)) << "looking at it changes nothing";

    // Both conditions off: the event goes and the handle answer is null.
    ParamExchange off;
    off.SetParameter("IP_EventOnAvailableValues", int32_t(-1), true);
    off.SetParameter("IP_EventOnBufferFillsize", 1.0, true);
    ASSERT_EQ(0, path.sensor->RegisterDataAvailEvent(&off));
    EXPECT_FALSE(path.sensor->m_DataAvailEvent.IsCreated());
    ASSERT_NE(nullptr, off.FindParameter("IA_DataAvailEvent", ParamExchange::PTR));
    EXPECT_EQ(ptr_t(0), off.FindParameter("IA_DataAvailEvent", ParamExchange::PTR)->GetPtr());

    ParamExchange bad;
    bad.SetParameter("IP_EventOnBufferFillsize", 1.5, true);
    EXPECT_EQ(ERR_WRONG_PARAMETER, path.sensor->RegisterDataAvailEvent(&bad));
}

// A transfer that found nothing decides to reset the event; a block that
// arrives before that reset is applied must still leave the event set, or
// a caller waiting on it sleeps beside its values.
TEST(AcquisitionTest, AResetDecidedBeforeABlockNeverLandsAfterItsSet)
{
    DataPath path(3, 1000);
    ParamExchange params;
    params.SetParameter("IP_EventOnAvailableValues", int32_t(3), true);
    params.SetParameter("CP_GetXJEventPtr", int32_t(1), true);
    ASSERT_EQ(0, path.sensor->RegisterDataAvailEvent(&params));

    std::mutex lock;
    std::condition_variable changed;
    bool decided = false;
    bool release = false;
    // The transfer stops right after its count, before it applies the reset.
    path.sensor->m_OnNextValuesCount = [&] {
        std::unique_lock<std::mutex> hold(lock);
        decided = true;
        changed.notify_all();
        changed.wait(hold, [&] { return release; });
    };
    std::thread caller([&] {
        int32 raw[3] = {};
        int32 read = 0;
        path.sensor->TransferData(raw, nullptr, 3, &read, nullptr);
    });
    {
        std::unique_lock<std::mutex> hold(lock);
        ASSERT_TRUE(changed.wait_for(hold, std::chrono::milliseconds(kWaitLimitMs), [&] { return decided; }));
    }
    std::atomic<bool> fed{false};
    std::thread feeder([&] {
        path.Inject(Frames(1, 3), 1.0);
        fed.store(true);
    });
    // A block that may be stored and signalled meanwhile is given the time
    // to be; one that must wait for the transfer's step stays out.
    WaitUntil([&] { return fed.load(); }, 500);
    {
        std::lock_guard<std::mutex> hold(lock);
        release = true;
    }
    changed.notify_all();
    caller.join();
    feeder.join();

    EXPECT_TRUE(path.sensor->m_DataAvailEvent.IsSignalled()) << "a block is waiting";
    int32 values = 0;
    EXPECT_EQ(0, path.sensor->DataAvail(values));
    EXPECT_EQ(3, values);
}

// The caller's decision after a transfer never waits for the reader's
// data lock, held over a block being stored: the next block would wait for
// the caller's count. It is decided and applied meanwhile.
TEST(AcquisitionTest, TheCallersEventDecisionLeavesTheReaderAlone)
{
    DataPath path(3, 1000);
    ParamExchange params;
    params.SetParameter("IP_EventOnAvailableValues", int32_t(3), true);
    params.SetParameter("CP_GetXJEventPtr", int32_t(1), true);
    ASSERT_EQ(0, path.sensor->RegisterDataAvailEvent(&params));
    ASSERT_TRUE(path.Inject(Frames(1, 3), 1.0));
    ASSERT_TRUE(path.sensor->m_DataAvailEvent.IsSignalled());

    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};
    std::thread reader([&] {
        XJAutoLock busy(path.dev->m_BufferWriteLock);
        holding.store(true);
        // Until the caller's decision is seen or given up on.
        while (!release.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    ASSERT_TRUE(WaitUntil([&] { return holding.load(); }, kWaitLimitMs));
    std::atomic<bool> decided{false};
    std::thread caller([&] {
        // The transfer took the frame.
        uint8 frame[9] = {};
        path.dev->m_RingBuffer.Read(frame, 9, nullptr);
        path.sensor->ProcessDataAvailEvent();
        decided.store(true);
    });
    const bool beforeTheBlock = WaitUntil([&] { return decided.load(); }, kWaitLimitMs);
    release.store(true);
    caller.join();
    reader.join();
    EXPECT_TRUE(beforeTheBlock) << "the decision waited for the reader's data lock";
    EXPECT_FALSE(path.sensor->m_DataAvailEvent.IsSignalled());
}

TEST(AcquisitionTest, DataAvailWithoutInterfaceOrFrameLayout)
{
    XJLogFileList logs;
    DataTestSensor alone(logs);
    int32 values = 5;
    EXPECT_EQ(ERR_NOT_OPEN, alone.DataAvail(values));
    EXPECT_EQ(0, values);
    std::vector<int32> raw(4);
    EXPECT_EQ(ERR_NOT_OPEN, alone.TransferData(raw.data(), nullptr, 4, nullptr, nullptr));
    EXPECT_EQ(ERR_NOT_OPEN, alone.Poll(raw.data(), nullptr, 4));

    // Bytes before the layout is known cannot be converted and are dropped.
    DataPath path(0);
    path.Inject(Frames(2, 3), 1.0);
    EXPECT_EQ(ERR_NO_SENSORDATA_AVAILABLE, path.sensor->DataAvail(values));
    EXPECT_EQ(0, path.Filled());
    EXPECT_NE(std::string::npos, ErrorText(*path.sensor)
                                     .find("Sensor data at ring buffer cannot be converted to values (discard 18 "
                                           "bytes). Propably Nivora needs some more information from sensor."));
}

TEST(AcquisitionTest, SilenceAfterAStreamIsReportedOncePerSilentPeriod)
{
    DataPath path(1);
    path.Continuous(100.0);
    int32 values = 0;
    XJExactTimeDiff silent;  // started before the last data arrive
    path.Inject(Frames(10, 1), GetSystemTimeMs(true));
    ASSERT_EQ(0, path.sensor->DataAvail(values));
    EXPECT_EQ(10, values);

    // Three frame periods are 30 ms, but the limit is never below a second.
    SleepMs(100);
    EXPECT_EQ(0, path.sensor->DataAvail(values));

    std::vector<double> timeouts;
    while (silent.GetTimeDiff() < 3600.0 && timeouts.size() < 2) {
        const ERR_CODE code = path.sensor->DataAvail(values);
        if (code == ERR_TIMEOUT_READING_FROM_SENSOR) {
            timeouts.push_back(silent.GetTimeDiff());
            EXPECT_NE(std::string::npos, ErrorText(*path.sensor).find("Not enough data frames received from sensor"));
        } else {
            EXPECT_EQ(0, code);
        }
        SleepMs(10);
    }
    ASSERT_EQ(2u, timeouts.size());
    EXPECT_GT(timeouts[0], 1000.0);
    EXPECT_GE(timeouts[1] - timeouts[0], 1000.0);

    // Data again: no time-out.
    path.Inject(Frames(1, 1), GetSystemTimeMs(true));
    EXPECT_EQ(0, path.sensor->DataAvail(values));
}

TEST(AcquisitionTest, SlowStreamsWaitThreeFramePeriods)
{
    DataPath path(1);
    path.Continuous(2.0);  // 1500 ms
    int32 values = 0;
    XJExactTimeDiff silent;
    path.Inject(Frames(1, 1), GetSystemTimeMs(true));
    double timedOutAt = -1.0;
    while (silent.GetTimeDiff() < 4000.0) {
        if (path.sensor->DataAvail(values) == ERR_TIMEOUT_READING_FROM_SENSOR) {
            timedOutAt = silent.GetTimeDiff();
            break;
        }
        SleepMs(10);
    }
    EXPECT_GT(timedOutAt, 1500.0);

    // Triggered sensors send when they are told: never a time-out.
    DataPath triggered(1);
    triggered.sensor->m_Samplerate.store(100.0);
    triggered.sensor->SetDatarate(100.0, false);
    triggered.Inject(Frames(1, 1), 1.0);
    triggered.sensor->m_TimestampHelper.SetDataArrivingMode(ZKSensor::TimestampHelper::SingleTriggered);
    SleepMs(1100);
    EXPECT_EQ(0, triggered.sensor->DataAvail(values));
}

TEST(AcquisitionTest, ClearBuffersOfOneAndOfAllSensors)
{
    DataPath a;
    DataPath b;
    a.Inject(Frames(2, 3), 1.0);
    b.Inject(Frames(3, 3), 1.0);
    a.sensor->m_FirstData.store(0);
    EXPECT_EQ(0, a.sensor->ClearData(false));
    EXPECT_EQ(0, a.Filled());
    EXPECT_EQ(27, b.Filled());
    EXPECT_EQ(-1, a.sensor->m_FirstData.load());
    EXPECT_TRUE(a.dev->IsThreadActive());

    // Another sensor in a command exchange: refused, readers running again.
    a.Inject(Frames(2, 3), 2.0);
    b.sensor->m_SensorCommandDepth.store(1);
    EXPECT_EQ(ERR_CLEARING_BUFFER, a.sensor->ClearData(true));
    EXPECT_NE(std::string::npos, ErrorText(*a.sensor).find("A sensor command was active at any device"));
    EXPECT_TRUE(a.dev->IsThreadActive() && a.dev->IsTimerActive());
    EXPECT_TRUE(b.dev->IsThreadActive() && b.dev->IsTimerActive());

    b.sensor->m_SensorCommandDepth.store(0);
    EXPECT_EQ(0, a.sensor->ClearData(true));
    EXPECT_EQ(0, a.Filled());
    EXPECT_EQ(0, b.Filled());
}
