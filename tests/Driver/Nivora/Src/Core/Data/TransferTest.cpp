#include "DataTestSensor.h"

#include "Base/XJAutoLock.h"
#include "Support/LogCapture.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

std::string TransferErrorText(ZKSensor& sensor)
{
    XJStringA text;
    sensor.GetError(text);
    return text.c_str();
}

ERR_CODE EnableTransferStamps(ZKSensor& sensor, int32 kind)
{
    ParamExchange params;
    params.SetParameter("IP_ReferenceTimestamp", int32_t(kind), true);
    sensor.ClearUnreadErrors("test", "", true);  // as every command begins
    return sensor.EnableReferenceTimestamp(params);
}

}  // namespace

TEST(TransferTest, WholeFramesWithRisingTimestamps)
{
    DataPath path(2);
    path.Continuous(1000.0);
    ASSERT_EQ(0, EnableTransferStamps(*path.sensor, 3));
    // Blocks of 5 frames, 5 ms apart, as a reader would hand them over.
    double receive = 1.7e12;
    for (int block = 0; block < 4; ++block) {
        ASSERT_TRUE(path.Inject(Frames(5, 2, block * 10), receive));
        receive += 5.0;
    }
    std::vector<int32> raw(30);
    std::vector<double> scaled(30);
    int32 read = 0;
    double first = 0.0;
    ASSERT_EQ(0, path.sensor->TransferData(raw.data(), scaled.data(), 30, &read, &first));
    ASSERT_EQ(30, read);  // 10 whole frames of 2 values and a time stamp
    // The time base: the first block's receive time moved back by its frames.
    EXPECT_DOUBLE_EQ(1.7e12 - 5.0, first);
    for (int f = 0; f < 10; ++f) {
        EXPECT_EQ(2 * f, raw[size_t(3 * f)]);
        EXPECT_EQ(2 * f + 1, raw[size_t(3 * f + 1)]);
        EXPECT_DOUBLE_EQ((2 * f + 1) / 2.0, scaled[size_t(3 * f + 1)]);
        EXPECT_EQ(0, raw[size_t(3 * f + 2)]);
        EXPECT_DOUBLE_EQ(first + f, scaled[size_t(3 * f + 2)]) << f;
    }
    // The next transfer goes on where this one stopped.
    double next = 0.0;
    ASSERT_EQ(0, path.sensor->TransferData(raw.data(), scaled.data(), 30, &read, &next));
    ASSERT_EQ(30, read);
    EXPECT_DOUBLE_EQ(first + 10.0, next);
    EXPECT_EQ(20, raw[0]);
    EXPECT_GT(scaled[2], first + 9.0);

    // Triggered data carry no transfer time stamp.
    path.sensor->m_TimestampHelper.SetDataArrivingMode(ZKSensor::TimestampHelper::SingleTriggered);
    path.Inject(Frames(1, 2, 99), receive);
    ASSERT_EQ(0, path.sensor->TransferData(raw.data(), scaled.data(), 30, &read, &next));
    EXPECT_EQ(0.0, next);
}

TEST(TransferTest, CapacityLimitsTransferAndCutsPolledFrames)
{
    DataPath path(3);
    path.Continuous(100.0);
    ASSERT_EQ(0, EnableTransferStamps(*path.sensor, 6));
    path.Inject(Frames(4, 3), 1000.0);
    EXPECT_EQ(4, path.sensor->ValsPerFrameForTransferData());

    std::vector<int32> raw(10, -1);
    std::vector<double> scaled(10, -1.0);
    // Poll: 10 values need 3 whole frames; the third is cut after 2 values.
    ASSERT_EQ(0, path.sensor->Poll(raw.data(), scaled.data(), 10));
    EXPECT_EQ(3, raw[0]);  // the newest 3 of 4 frames
    EXPECT_EQ(1000.0, scaled[3]);
    EXPECT_EQ(9, raw[8]);
    EXPECT_EQ(10, raw[9]);
    EXPECT_EQ(36, path.Filled());  // nothing consumed

    int32 read = 0;
    ASSERT_EQ(0, path.sensor->TransferData(raw.data(), scaled.data(), 10, &read, nullptr));
    EXPECT_EQ(8, read);  // 2 frames of 3 values and a time stamp
    EXPECT_EQ(0, raw[0]);
    EXPECT_EQ(5, raw[6]);
    EXPECT_EQ(1000.0, scaled[7]);
    EXPECT_EQ(18, path.Filled());

    // Less room than one frame: nothing, and no error.
    ASSERT_EQ(0, path.sensor->TransferData(raw.data(), scaled.data(), 3, &read, nullptr));
    EXPECT_EQ(0, read);
    EXPECT_EQ(18, path.Filled());

    // Poll for more than there is.
    EXPECT_EQ(ERR_NO_SENSORDATA_AVAILABLE, path.sensor->Poll(raw.data(), scaled.data(), 10));
    EXPECT_NE(std::string::npos, TransferErrorText(*path.sensor).find("requested: 10, available: 8"));
    EXPECT_EQ(ERR_NO_SENSORDATA_AVAILABLE, path.sensor->Poll(raw.data(), scaled.data(), 0));
}

TEST(TransferTest, LostSynchronisation)
{
    DataPath path(2);
    path.Inject(Frames(1, 2), 1.0);
    std::vector<int32> raw(20);
    int32 read = 0;
    ASSERT_EQ(0, path.sensor->TransferData(raw.data(), nullptr, 20, &read, nullptr));  // synchronised now
    ASSERT_EQ(0, path.sensor->m_FirstData.load());

    // Five stray bytes in front of two frames.
    path.Inject(std::string(5, char(0xFF)) + Frames(2, 2, 10), 2.0);
    // Poll looks past them and leaves them.
    ASSERT_EQ(0, path.sensor->Poll(raw.data(), nullptr, 4));
    EXPECT_EQ(10, raw[0]);
    EXPECT_EQ(17, path.Filled());
    EXPECT_EQ(0, path.sensor->m_SyncLost);

    LogCapture log(path.sensor->GetSensorLogs());
    EXPECT_EQ(ERR_WARNING, path.sensor->TransferData(raw.data(), nullptr, 20, &read, nullptr));
    EXPECT_EQ(4, read);
    EXPECT_EQ(10, raw[0]);
    EXPECT_EQ(0, path.Filled());
    EXPECT_TRUE(log.Contains("m_SyncLost (0)+= 5 from CalcFrames"));
    EXPECT_NE(std::string::npos, TransferErrorText(*path.sensor).find("Synchronization lost: 5 bytes"));

    // Stray bytes between the frames of one transfer: the conversion skips
    // them; the frame cut off at the end of the taken bytes is lost.
    std::string broken = Frames(1, 2, 20);
    broken += std::string(3, char(0xFF));
    broken += Frames(2, 2, 22);
    path.Inject(broken, 3.0);
    EXPECT_EQ(ERR_WARNING, path.sensor->TransferData(raw.data(), nullptr, 20, &read, nullptr));
    EXPECT_EQ(4, read);
    EXPECT_EQ(21, raw[1]);
    EXPECT_EQ(22, raw[2]);
    EXPECT_TRUE(log.Contains("Sync lost (6 to 9= 3 bytes)"));
    EXPECT_TRUE(log.Contains("m_SyncLost (0)+= 3 from ConvertData"));
    EXPECT_NE(std::string::npos, TransferErrorText(*path.sensor).find("Synchronization lost: 3 bytes"));

    // After clearing, leading bytes go without a warning.
    ASSERT_EQ(0, path.sensor->ClearData(false));
    path.Inject(std::string(7, char(0xFF)) + Frames(1, 2, 30), 4.0);
    ASSERT_EQ(0, path.sensor->TransferData(raw.data(), nullptr, 20, &read, nullptr));
    EXPECT_EQ(2, read);
    EXPECT_EQ(30, raw[0]);
    EXPECT_EQ(0, path.sensor->m_FirstData.load());
}

TEST(TransferTest, FramesKnownToBeginInPlaceConvertAsSearchedOnes)
{
    // Damaged stretches among whole frames, transfers cut by their
    // capacity in the middle of frames, error values and own time stamps:
    // a sensor that tells which frames begin where they should hands out
    // the same values, stamps, losses and warnings as one searched for each.
    auto streamOf = [](int32 vals) {
        std::string stream = std::string(4, char(0xFF)) + Frames(6, vals, 0);
        stream += Frames(1, vals, 50).substr(0, 2);  // a frame cut short
        stream += Frames(9, vals, 60);
        stream += std::string(2, char(0x41));
        stream += Frame(std::vector<int32>(size_t(vals), DataTestSensor::kErrorRaw));
        stream += Frames(12, vals, 200);
        stream += Frames(1, vals, 300).substr(0, 1) + Frames(8, vals, 400);
        // Error values between valid ones, alone and in pairs.
        for (int32 v : {5, DataTestSensor::kErrorRaw, 6, 7, DataTestSensor::kErrorRaw, DataTestSensor::kErrorRaw, 8}) {
            stream += Frame(std::vector<int32>(size_t(vals), v));
        }
        stream += Frames(30, vals, 600) + std::string(1, char(0x80)) + Frames(20, vals, 900);
        return stream;
    };
    struct Case {
        const char* name;
        // Time stamps: 0 none, 3 at a constant rate, 4 smoothed receive
        // times, 2 the sensor's own.
        int32 stamps;
        bool planned;
        int32 vals;
        // Planned without error values: runs go two and four values at a time.
        bool everyRawValid;
    };
    const Case cases[] = {{"no stamps", 0, false, 3, false},
                          {"no stamps, planned", 0, true, 3, false},
                          {"constant rate", 3, true, 3, false},
                          {"own stamps", 2, false, 3, false},
                          {"one value a frame", 0, true, 1, false},
                          {"one value a frame, stamps", 3, true, 1, false},
                          {"every raw valid", 0, true, 3, true},
                          {"every raw valid, one value", 0, true, 1, true},
                          {"every raw valid, eight values", 0, true, 8, true},
                          {"every raw valid, constant rate", 3, true, 8, true},
                          {"every raw valid, smoothed", 4, true, 5, true},
                          {"every raw valid, one value, stamps", 3, true, 1, true}};
    for (const Case& c : cases) {
        const std::string stream = streamOf(c.vals);
        struct Run {
            std::vector<int32> raw;
            std::vector<double> scaled;
            std::vector<ERR_CODE> codes;
            std::string log;
        };
        Run runs[2];
        for (int known = 0; known < 2; ++known) {
            DataPath path(c.vals);
            path.sensor->m_KnownFrames.store(known == 1);
            path.sensor->m_OwnTimestamps = c.stamps == 2;
            path.sensor->m_Planned = c.planned;
            path.sensor->m_EveryRawValid = c.everyRawValid;
            path.Continuous(1000.0);
            if (c.stamps != 0) {
                ASSERT_EQ(0, EnableTransferStamps(*path.sensor, c.stamps));
            }
            LogCapture log(path.sensor->GetSensorLogs());
            Run& run = runs[known];
            // Blocks of 97 bytes, so that they end inside frames.
            for (size_t at = 0, block = 0; at < stream.size(); at += 97, ++block) {
                ASSERT_TRUE(path.Inject(stream.substr(at, 97), 1.7e12 + double(block)));
                for (int32 capacity : {7, 25, 100}) {
                    std::vector<int32> raw(size_t(capacity), -1);
                    std::vector<double> scaled(size_t(capacity), -1.0);
                    int32 read = 0;
                    double first = 0.0;
                    run.codes.push_back(path.sensor->TransferData(raw.data(), scaled.data(), capacity, &read, &first));
                    run.raw.insert(run.raw.end(), raw.begin(), raw.begin() + read);
                    run.scaled.insert(run.scaled.end(), scaled.begin(), scaled.begin() + read);
                    run.scaled.push_back(first);
                }
            }
            // The synchronisation messages, behind the log's time and thread.
            const std::string text = log.Text();
            for (size_t at = 0; at < text.size();) {
                const size_t end = std::min(text.find('\n', at), text.size());
                const std::string line = text.substr(at, end - at);
                const size_t message = line.find(", ZKSensor::");
                if (message != std::string::npos && line.find("ync") != std::string::npos) {
                    run.log += line.substr(message) + "\n";
                }
                at = end + 1;
            }
        }
        SCOPED_TRACE(c.name);
        EXPECT_GT(runs[0].raw.size(), size_t(80));
        EXPECT_EQ(runs[1].raw, runs[0].raw);
        EXPECT_EQ(runs[1].scaled, runs[0].scaled);
        EXPECT_EQ(runs[1].codes, runs[0].codes);
        EXPECT_EQ(runs[1].log, runs[0].log);
        EXPECT_NE(runs[0].log.find("from ConvertData"), std::string::npos) << runs[0].log;
    }
}

TEST(TransferTest, FrameSearchThatNeverMovesEnds)
{
    DataPath path(2);
    path.sensor->m_NeverMoves.store(true);
    path.Inject(Frames(3, 2), 1.0);
    LogCapture log(path.sensor->GetSensorLogs());
    std::vector<int32> raw(10);
    int32 read = 7;
    EXPECT_EQ(0, path.sensor->TransferData(raw.data(), nullptr, 10, &read, nullptr));
    EXPECT_EQ(0, read);
    EXPECT_TRUE(log.Contains("CheckFrameStart failed and index was not increased"));
    EXPECT_EQ(0, path.sensor->CalcFrames(true, nullptr));
}

TEST(TransferTest, ErrorValuesFollowTheScalingRule)
{
    struct Case {
        int32 rule;
        double fixed;
        double expected;
    };
    const Case cases[] = {
        {ZKSensor::Fixed, 0.0, 0.0},
        {ZKSensor::Fixed, -7.5, -7.5},
        {ZKSensor::LastValid, 0.0, 21.0},        // the value before it, 42 / 2
        {ZKSensor::NegativeError, 0.0, -101.0},  // mode 1
    };
    for (const Case& c : cases) {
        DataPath path(1);
        path.sensor->m_ScaleErrorValues = c.rule;
        path.sensor->m_FixedErrorValue = c.fixed;
        path.Inject(Frame({42}) + Frame({DataTestSensor::kErrorRaw}), 1.0);
        std::vector<int32> raw(2);
        std::vector<double> scaled(2);
        int32 read = 0;
        ASSERT_EQ(0, path.sensor->TransferData(raw.data(), scaled.data(), 2, &read, nullptr));
        ASSERT_EQ(2, read);
        EXPECT_EQ(DataTestSensor::kErrorRaw, raw[1]);
        EXPECT_DOUBLE_EQ(c.expected, scaled[1]) << c.rule;
    }
}

TEST(TransferTest, OnlySelectedOutputsAreTransferred)
{
    DataPath path(3);
    path.Continuous(100.0);
    ASSERT_EQ(0, EnableTransferStamps(*path.sensor, 6));
    ParamExchange select;
    select.SetParameter("IP_TransferMode", int32_t(1), true);
    select.SetParameter("IP_UniqueIndex0", int32_t(0), true);
    select.SetParameter("IP_UniqueIndex1", int32_t(1), true);
    select.SetParameter("IP_UniqueIndex2", int32_t(0), true);
    ASSERT_EQ(0, path.sensor->SetTransferredData(select, true, false));
    EXPECT_EQ(2, path.sensor->ValsPerFrameForTransferData());

    path.Inject(Frames(3, 3), 500.0);
    std::vector<int32> raw(6);
    std::vector<double> scaled(6);
    int32 read = 0;
    ASSERT_EQ(0, path.sensor->TransferData(raw.data(), scaled.data(), 6, &read, nullptr));
    ASSERT_EQ(6, read);
    const int32 expected[] = {1, 0, 4, 0, 7, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(expected[i], raw[size_t(i)]) << i;
    }
    EXPECT_EQ(500.0, scaled[1]);
}

TEST(TransferTest, ConcurrentReaderAndTransfersLoseNoFrame)
{
    // A reader thread writes frames while the caller drains them; with room
    // enough in the buffer every value arrives once and in order.
    DataPath path(4, 1 << 20);
    path.Continuous(10000.0);
    ASSERT_EQ(0, EnableTransferStamps(*path.sensor, 4));
    const int32 blocks = 400;
    const int32 framesPerBlock = 50;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        for (int32 b = 0; b < blocks; ++b) {
            path.Inject(Frames(framesPerBlock, 4, b * framesPerBlock * 4), GetSystemTimeMs(true));
            if (b % 20 == 0) {
                SleepMs(1);
            }
        }
        done.store(true);
    });
    std::vector<int32> raw(5 * 100);
    std::vector<double> scaled(5 * 100);
    int32 expected = 0;
    double lastStamp = 0.0;
    bool ordered = true;
    while (!done.load() || path.Filled() > 0) {
        int32 read = 0;
        const ERR_CODE code = path.sensor->TransferData(raw.data(), scaled.data(), 500, &read, nullptr);
        if (code != 0) {
            ADD_FAILURE() << TransferErrorText(*path.sensor);
            break;
        }
        for (int32 i = 0; i < read; i += 5) {
            for (int32 j = 0; j < 4; ++j) {
                ordered = ordered && raw[size_t(i + j)] == expected % DataTestSensor::kErrorRaw;
                ++expected;
            }
            ordered = ordered && scaled[size_t(i + 4)] >= lastStamp;
            lastStamp = scaled[size_t(i + 4)];
        }
    }
    reader.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(blocks * framesPerBlock * 4, expected);
}

// A reader stores a block holding the interface's data lock and takes the
// ring buffer's locks inside it (both, for a block that overwrites unread
// bytes). A transfer that counts the selected values meanwhile, which
// takes the data lock, must take it in the same order: here the reader
// gets its data lock while the transfer is at that count, and the two must
// not wait on each other. Run in a child process, which a deadlock would
// keep until its watchdog ends it.
TEST(TransferTest, AReaderBusyStoringAndATransferCountingNeverWaitOnEachOther)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto run = [] {
        std::thread watchdog([] {
            SleepMs(kWaitLimitMs);
            std::fprintf(stderr, "the reader and the transfer wait on each other\n");
            std::_Exit(3);
        });
        watchdog.detach();
        DataPath path(3, 4096);
        path.Continuous(1000.0);
        ParamExchange select;
        select.SetParameter("IP_TransferMode", int32_t(1), true);
        select.SetParameter("IP_UniqueIndex0", int32_t(1), true);
        select.SetParameter("IP_UniqueIndex1", int32_t(0), true);
        select.SetParameter("IP_UniqueIndex2", int32_t(1), true);
        if (path.sensor->SetTransferredData(select, true, false) != 0) {
            std::_Exit(4);
        }
        // Almost full: the reader's next block overwrites unread bytes.
        const std::string frames = Frames(450, 3);
        path.Inject(frames, 1000.0);
        std::mutex lock;
        std::condition_variable changed;
        bool counting = false;
        bool readerHolds = false;
        // The transfer at its count lets the reader in and gives it the
        // time to take its data lock, unless that has to wait for the
        // transfer.
        path.sensor->m_OnNextCount = [&] {
            std::unique_lock<std::mutex> hold(lock);
            counting = true;
            changed.notify_all();
            changed.wait_for(hold, std::chrono::milliseconds(500), [&] { return readerHolds; });
        };
        std::thread reader([&] {
            {
                std::unique_lock<std::mutex> hold(lock);
                changed.wait(hold, [&] { return counting; });
            }
            XJAutoLock busy(path.dev->m_BufferWriteLock);
            {
                std::lock_guard<std::mutex> hold(lock);
                readerHolds = true;
                changed.notify_all();
            }
            path.Inject(Frames(100, 3, 450 * 3), 1001.0);
        });
        std::vector<int32> raw(3000);
        int32 read = 0;
        const ERR_CODE code = path.sensor->TransferData(raw.data(), nullptr, int32(raw.size()), &read, nullptr);
        reader.join();
        std::_Exit(code == 0 || code == ERR_WARNING ? 0 : 5);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}
