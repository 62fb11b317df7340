// libNivora.so from outside on the README's bus rows: each map measures at
// the rate its sensor reports and asks no more than its line carries; a bus
// sensor polled as the program polls it (Get_Measure, DataAvail,
// TransferDataTS) names every frame its Counter channel misses in a -26
// "Lost (N frames, M values)" text. Only the public header is used.
//
// NIVORA_BUS_ROWS_FULL=1 polls the loss rows for 15 s (8 s with a pause
// after each poll) and prints the figures.
#include "Nivora.h"
#include "Support/ApiReads.h"

#include "ZKbusSensorSim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Sim = NivoraSim::ZKbusSensorSim;
using Clock = std::chrono::steady_clock;

constexpr int32_t kWarning = -26;
// Start, eight data bits, even parity, stop.
constexpr double kBitsPerByte = 11.0;
// SD2 telegram around a measure block: 68h LE LE 68h DA SA FC ... FCS 16h.
constexpr double kTelegramBytes = 9.0;
// The Data_Exch request, an SD1 telegram.
constexpr double kRequestBytes = 6.0;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool FullLength()
{
    const char* full = std::getenv("NIVORA_BUS_ROWS_FULL");
    return full && *full && std::string(full) != "0";
}

// The frames of -26 texts "Lost (N frames, M values)", summed.
void AddNamed(const std::string& text, int64_t& frames, int64_t& values)
{
    static const std::regex lost("Lost \\((\\d+) frames, (\\d+) values\\)");
    for (std::sregex_iterator it(text.begin(), text.end(), lost), end; it != end; ++it) {
        frames += std::stoll((*it)[1].str());
        values += std::stoll((*it)[2].str());
    }
}

// The Counter channel read frame by frame: the frames it skipped, and the
// jumps of half its range or more, which a counter cannot tell from one that
// went back (the driver names none of them).
struct CounterWalk {
    uint64_t modulus = 0;
    bool started = false;
    uint64_t next = 0;
    int64_t frames = 0;
    int64_t missing = 0;
    int64_t unreadable = 0;
    // Frames the sensor counted since the first one seen.
    int64_t advance = 0;

    void Add(uint64_t counter)
    {
        if (started) {
            const uint64_t ahead = (counter + modulus - next) % modulus;
            if (ahead < modulus / 2) {
                missing += int64_t(ahead);
                advance += int64_t(ahead) + 1;
            } else {
                ++unreadable;
            }
        }
        started = true;
        next = (counter + 1) % modulus;
        ++frames;
    }
};

// A bus row's simulator and the library's instance on it.
class RowOnSim {
public:
    ~RowOnSim()
    {
        if (m_Handle > 0) {
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Kill();
    }

    // The map loaded, its simulator started at the sensor's pace and the
    // instance opened at the map's line rate, its frames described.
    std::string Open(const std::string& map)
    {
        std::string error;
        if (!m_Sim.LoadFile(std::string(NIVORA_ZKBUS_SIM_SENSORS) + "/" + map + ".txt", &error)) {
            return map + ": " + error;
        }
        if (!m_Sim.Start()) {
            return "no pseudo-terminal";
        }
        m_Handle = CreateSensorInstance(43);
        if (m_Handle <= 0) {
            return "no instance";
        }
        SetParameterInt(m_Handle, "IP_Baudrate", m_Sim.LineRate());
        // Room in the answer time-outs for a loaded machine.
        SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 3000.0);
        if (OpenSensorRS232(m_Handle, m_Sim.PortPath().c_str()) != 0) {
            return "open: " + ApiError(m_Handle);
        }
        // As the program starts: the frames described after one measurement,
        // then the rate.
        if (ExecSCmd(m_Handle, "Get_Measure") != 0 || ExecSCmd(m_Handle, "Get_TransmittedDataInfo") != 0) {
            return "description: " + ApiError(m_Handle);
        }
        m_PerFrame = ApiInt(m_Handle, "IA_ValuesPerFrame");
        const std::string last = std::to_string(m_PerFrame);
        if (m_PerFrame < 1 || ApiInt(m_Handle, ("IA_Index" + last).c_str()) != 33) {
            return "no Counter channel last in a frame of " + last;
        }
        m_Walk.modulus = uint64_t(ApiDouble(m_Handle, ("IA_Raw_RangeMax" + last).c_str())) + 1;
        if (ExecSCmd(m_Handle, "Get_Samplerate") != 0) {
            return "rate: " + ApiError(m_Handle);
        }
        m_Rate = ApiDouble(m_Handle, "SA_Measrate");
        return std::string();
    }

    // One read as the program's acquisition makes it for a bus sensor; false
    // with the reason when a call fails.
    bool Poll(std::string& failure)
    {
        SetParameterDouble(m_Handle, "CP_SleepBeforeSensorCommand", -1.0);
        SetParameterDouble(m_Handle, "CP_MinSleepTime", 0.0);
        SetParameterDouble(m_Handle, "CP_MaxSleepTime", 40.0);
        if (ExecSCmd(m_Handle, "Get_Measure") != 0) {
            failure = "Get_Measure: " + ApiError(m_Handle);
            return false;
        }
        m_BlockFrames = ApiInt(m_Handle, "SA_FrameCount");
        return Take(failure);
    }

    // What the transfers give now, its losses named.
    bool Take(std::string& failure)
    {
        int32_t available = 0;
        const int32_t avail = DataAvail(m_Handle, &available);
        if (!Told(avail, "DataAvail", failure)) {
            return false;
        }
        if (available <= 0) {
            return true;
        }
        m_Raw.resize(size_t(available));
        m_Scaled.resize(size_t(available));
        int32_t read = 0;
        double stamp = 0.0;
        const int32_t transfer = TransferDataTS(m_Handle, m_Raw.data(), m_Scaled.data(), available, &read, &stamp);
        if (!Told(transfer, "TransferDataTS", failure)) {
            return false;
        }
        for (int32_t at = m_PerFrame - 1; at < read; at += m_PerFrame) {
            m_Walk.Add(uint64_t(uint32_t(m_Raw[size_t(at)])));
        }
        return true;
    }

    Sim m_Sim;
    int32_t m_Handle = 0;
    int32_t m_PerFrame = 0;
    // Frames in the last block polled.
    int32_t m_BlockFrames = 0;
    double m_Rate = 0.0;
    CounterWalk m_Walk;
    int64_t m_NamedFrames = 0;
    int64_t m_NamedValues = 0;

private:
    bool Told(int32_t result, const char* call, std::string& failure)
    {
        if (result == kWarning) {
            AddNamed(ApiError(m_Handle), m_NamedFrames, m_NamedValues);
            return true;
        }
        if (result != 0) {
            failure = std::string(call) + ": " + std::to_string(result) + " " + ApiError(m_Handle);
            return false;
        }
        return true;
    }

    std::vector<int32_t> m_Raw;
    std::vector<double> m_Scaled;
};

// Runs each job on a thread of its own and waits for all.
void RunTogether(const std::vector<std::function<void()>>& jobs)
{
    std::vector<std::thread> threads;
    for (const std::function<void()>& job : jobs) {
        threads.emplace_back(job);
    }
    for (std::thread& t : threads) {
        t.join();
    }
}

// The Counter's pace over a run: frames counted against the time each read
// returned. A read that a loaded machine held up comes late and lies below
// the line of the others, so the span runs between the reads of the first
// and the last quarter that lie highest on it.
struct PaceMeter {
    double rate = 0.0;
    std::vector<std::pair<double, int64_t>> points;

    void Add(double seconds, int64_t advance) { points.emplace_back(seconds, advance); }

    double Measured() const
    {
        if (points.size() < 8) {
            return 0.0;
        }
        const size_t quarter = points.size() / 4;
        auto highest = [&](size_t from, size_t to) {
            size_t best = from;
            for (size_t i = from; i < to; ++i) {
                const double above = double(points[i].second) - rate * points[i].first;
                if (above > double(points[best].second) - rate * points[best].first) {
                    best = i;
                }
            }
            return points[best];
        };
        const auto first = highest(0, quarter);
        const auto last = highest(points.size() - quarter, points.size());
        return double(last.second - first.second) / (last.first - first.first);
    }
};

struct MapRow {
    const char* map;
    // What the README's row opens it with.
    int baudrate;
};

// Every README row's map: the rate the sensor reports is the rate at which
// it measures the blocks it is polled for, and polling it at that rate
// (request and answer on the one RS-485 line) keeps the line at most 90 %
// busy. None of these sensors sends on its own.
TEST(BusMaps, EachRowMeasuresAtItsReportedRateWithinWhatItsLineCarries)
{
    const MapRow rows[] = {
        {"standard", 115200}, {"EVT3561", 115200}, {"OAL3368", 115200}, {"OAL3564", 115200},
        {"BIJ", 115200},      {"GJP5xxx", 115200}, {"KH168x", 115200},
    };
    constexpr double kSeconds = 2.0;
    struct Result {
        std::string failure;
        double reported = 0.0;
        double polled = 0.0;
        double lineLoad = 0.0;
        int lineRate = 0;
    };
    std::vector<Result> results(sizeof rows / sizeof rows[0]);
    std::vector<std::function<void()>> jobs;
    for (size_t i = 0; i < results.size(); ++i) {
        jobs.emplace_back([&rows, &results, i]() {
            Result& result = results[i];
            RowOnSim row;
            result.failure = row.Open(rows[i].map);
            if (!result.failure.empty()) {
                return;
            }
            result.lineRate = row.m_Sim.LineRate();
            result.reported = row.m_Rate;
            if (!row.Poll(result.failure)) {
                return;
            }
            const int32_t frames = row.m_BlockFrames;
            const double blockBytes = double(row.m_Sim.MeasureBlock(0).size());
            if (frames < 1 || blockBytes < 1.0) {
                result.failure = "no measure block";
                return;
            }
            result.lineLoad = row.m_Rate / double(frames) * (kRequestBytes + kTelegramBytes + blockBytes) *
                              kBitsPerByte / double(result.lineRate);

            PaceMeter polled{row.m_Rate, {}};
            const Clock::time_point start = Clock::now();
            while (SecondsSince(start) < kSeconds) {
                if (!row.Poll(result.failure)) {
                    return;
                }
                polled.Add(SecondsSince(start), row.m_Walk.advance);
            }
            result.polled = polled.Measured();
        });
    }
    RunTogether(jobs);

    for (size_t i = 0; i < results.size(); ++i) {
        const MapRow& row = rows[i];
        const Result& r = results[i];
        SCOPED_TRACE(row.map);
        ASSERT_TRUE(r.failure.empty()) << r.failure;
        EXPECT_EQ(row.baudrate, r.lineRate) << "the README row's line";
        EXPECT_GT(r.reported, 0.0);
        EXPECT_LE(r.lineLoad, 0.9) << "polled at " << r.reported << " Hz";
        EXPECT_NEAR(r.reported, r.polled, 0.05 * r.reported) << "the pace of the polled blocks";
    }
}

struct LossRow {
    const char* map;
    // After each poll, as a caller that does other work between reads.
    int pauseMs;
};

// The README's EVT3561 and OAL3368 rows polled as the program polls them,
// and again with a pause after each poll that makes the sensor measure on
// past blocks nobody fetched, once longer than its Counter's range lasts
// (which the Counter alone cannot tell): every frame the sensor measured
// and nobody read is named by a -26, no more, and no frame is named twice.
TEST(BusRowsPolledAsTheProgramPolls, EveryFrameTheCounterMissesIsNamed)
{
    const LossRow rows[] = {{"EVT3561", 0}, {"EVT3561", 150}, {"EVT3561", 1500},
                            {"OAL3368", 0}, {"OAL3368", 150}, {"OAL3368", 1500}};
    const bool full = FullLength();
    struct Result {
        std::string failure;
        CounterWalk walk;
        // Measured by the simulator and not read.
        int64_t missing = 0;
        int64_t namedFrames = 0;
        int64_t namedValues = 0;
        int32_t perFrame = 0;
        double rate = 0.0;
        double seconds = 0.0;
        double longestGapMs = 0.0;
    };
    std::vector<Result> results(sizeof rows / sizeof rows[0]);
    std::vector<std::function<void()>> jobs;
    for (size_t i = 0; i < results.size(); ++i) {
        jobs.emplace_back([&rows, &results, full, i]() {
            Result& result = results[i];
            RowOnSim row;
            result.failure = row.Open(rows[i].map);
            // The run counts from a block read: the losses up to it are not its.
            if (!result.failure.empty() || !row.Poll(result.failure)) {
                return;
            }
            result.perFrame = row.m_PerFrame;
            result.rate = row.m_Rate;
            row.m_NamedFrames = 0;
            row.m_NamedValues = 0;
            row.m_Walk = CounterWalk{row.m_Walk.modulus};
            const uint64_t firstBlock = row.m_Sim.BlocksMeasured();
            const double pause = rows[i].pauseMs / 1000.0;
            const double seconds = full ? (rows[i].pauseMs > 0 ? 8.0 : 15.0) : (pause > 1.0 ? 2.2 * pause : 2.5);
            const Clock::time_point start = Clock::now();
            double before = 0.0;
            while (SecondsSince(start) < seconds) {
                if (!row.Poll(result.failure)) {
                    return;
                }
                const double now = SecondsSince(start);
                result.longestGapMs = std::max(result.longestGapMs, 1000.0 * (now - before));
                before = now;
                if (pause > 0.0 && now + pause < seconds) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(rows[i].pauseMs));
                }
            }
            // The last poll's loss is told by the next data call.
            if (!row.Take(result.failure)) {
                return;
            }
            result.seconds = SecondsSince(start);
            result.walk = row.m_Walk;
            const int64_t measured = int64_t(row.m_Sim.BlocksMeasured() - firstBlock) * row.m_BlockFrames;
            result.missing = measured - row.m_Walk.frames;
            result.namedFrames = row.m_NamedFrames;
            result.namedValues = row.m_NamedValues;
        });
    }
    RunTogether(jobs);

    for (size_t i = 0; i < results.size(); ++i) {
        const LossRow& row = rows[i];
        const Result& r = results[i];
        SCOPED_TRACE(std::string(row.map) + ", " + std::to_string(row.pauseMs) + " ms after each poll");
        ASSERT_TRUE(r.failure.empty()) << r.failure;
        if (full || ::testing::Test::HasFailure()) {
            std::printf(
                "%s, pause %d ms: %.1f s at %.0f Hz, %lld frames read, %lld missing (%lld by the Counter), %lld "
                "named (%lld values), %lld jumps past half the Counter's range, longest %.0f ms between reads\n",
                row.map, row.pauseMs, r.seconds, r.rate, static_cast<long long>(r.walk.frames),
                static_cast<long long>(r.missing), static_cast<long long>(r.walk.missing),
                static_cast<long long>(r.namedFrames), static_cast<long long>(r.namedValues),
                static_cast<long long>(r.walk.unreadable), r.longestGapMs);
        }
        EXPECT_GE(r.walk.frames, row.pauseMs > 1000 ? 6 : 20);
        EXPECT_EQ(r.missing, r.namedFrames) << "frames named as lost";
        EXPECT_EQ(r.namedFrames * r.perFrame, r.namedValues) << "values named: frames times " << r.perFrame;
        if (row.pauseMs > 0) {
            EXPECT_GT(r.missing, 0) << "a poll that comes late gets the newest block";
        }
        // The frames the Counter channel shows skipped agree where it can tell.
        if (r.walk.unreadable == 0 && 1000.0 * double(r.walk.modulus) / r.rate > 2.0 * r.longestGapMs) {
            EXPECT_EQ(r.walk.missing, r.namedFrames);
        }
        // EVT3561's 8-bit Counter at 250 Hz wraps within the pause; OAL3368's
        // 16 bits at 500 Hz last 131 s.
        if (row.pauseMs > 1000 && 1000.0 * double(r.walk.modulus) / r.rate < double(row.pauseMs)) {
            EXPECT_GT(r.missing, r.walk.missing) << "the Counter alone misses the wraps";
        }
    }
}

}  // namespace
