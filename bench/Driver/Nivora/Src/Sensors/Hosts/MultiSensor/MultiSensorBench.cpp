// A group of four members fed in-process (frames of two 3-byte values at
// 80 000 frames/s each, the receive times spaced by that rate): the group's
// TransferData in frame order (mode 7) and by reference time (mode 8)
// beside the members' own TransferData of the same frames, and the time one
// reference-time TransferData takes per frame by the frames buffered.
#include "Src/Core/FrameDecoders.h"
#include "Src/Core/ZKSensor.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/Hosts/MultiSensor/MultiSensor.h"

#include "Base/XJExactTime.h"
#include "BenchSupport/BenchMeasure.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using BenchMeasure::FailOnLoss;

constexpr int32 kMembers = 4;
constexpr int32 kVals = 2;                  // measured values per member frame
constexpr double kRate = 80000.0;           // frames/s of each member
constexpr int32 kFrames = 80000;            // one second of each member
constexpr int32 kBlockFrames = 512;         // frames a reader hands over per block
constexpr int32 kTransferCapacity = 16384;  // values a caller takes per call
constexpr int32 kRingSize = 1 << 20;
constexpr int32 kConstantRate = 3;  // IP_ReferenceTimestamp: time stamps at the data rate

class BenchInterface : public HWInterface {
public:
    BenchInterface(HWSensorHooks* owner, XJLogFileList& logs) : HWInterface(owner, logs) {}
    ~BenchInterface() override { HWInterface::Close(); }
    const char* GetInterfaceName() const override { return "Bench"; }
    int SendCmdToSensor(ParamExchange&) override { return 0; }
};

class BenchSensor : public ZKSensor {
public:
    explicit BenchSensor(XJLogFileList& logs) : ZKSensor(logs) {}
    ~BenchSensor() override { ZKSensor::Close(); }
    int32 SensorType() override { return 6; }
    const char* SensorTypeName() override { return "BENCH"; }
    bool IsInterfaceSupported(int32) override { return true; }
    ERR_CODE DetectSensor(ParamExchange&, bool, double*) override { return 0; }
    int32 BytesPerFrameFromSensor() override { return 3 * kVals; }
    int32 ValsPerFrameFromSensor() override { return kVals; }
    bool CheckFrameStart(const uint8* data, int32 count, int32& position) override
    {
        return FrameDecoders::FindFrameStart3Byte(data, count, position, 6, kVals);
    }
    int32 ExtractRawValue(const uint8* data, int32& position, int32, double& companion) override
    {
        companion = 0.0;
        return FrameDecoders::Decode3ByteValue(data, position);
    }
    double ScaleRawValue(int32 raw, int32, double) override { return raw * 0.001; }
};

// Frame f carries f (mod 2^18) in its first value and the member in its second.
std::string MakeFrames(int32 first, int32 frames, int32 member)
{
    std::string out;
    for (int32 f = first; f < first + frames; ++f) {
        for (int32 j = 0; j < kVals; ++j) {
            const int32 v = (j == 0 ? f : member) & 0x3FFFF;
            out.push_back(char(v & 0x3F));
            out.push_back(char(0x40 | ((v >> 6) & 0x3F)));
            out.push_back(char((j == 0 ? 0x80 : 0xC0) | ((v >> 12) & 0x3F)));
        }
    }
    return out;
}

BenchSensor* MakeMember(XJLogFileList& logs, int32 timestampKind)
{
    BenchSensor* sensor = new BenchSensor(logs);
    BenchInterface* dev = new BenchInterface(sensor, sensor->GetSensorLogs());
    ParamExchange params;
    params.SetParameter("IP_RingBufferSize", int32_t(kRingSize), true);
    dev->InitBuffer(params);
    dev->OpenInterface(params);
    sensor->m_hwIf[0].store(dev);
    sensor->m_Samplerate.store(kRate);
    sensor->SetDatarate(kRate, false);
    sensor->m_TimestampHelper.SetDataArrivingMode(ZKSensor::TimestampHelper::Continuous);
    if (timestampKind != 0) {
        ParamExchange ts;
        ts.SetParameter("IP_ReferenceTimestamp", int32_t(timestampKind), true);
        sensor->EnableReferenceTimestamp(ts);
    }
    return sensor;
}

// frames frames into the member's ring buffer, received as at kRate from t0.
// Frame numbers from first on.
void Feed(ZKSensor& member, int32 first, int32 frames, int32 index, double t0)
{
    HWInterface* dev = member.DataHWDev();
    for (int32 f = 0; f < frames; f += kBlockFrames) {
        const int32 n = std::min(kBlockFrames, frames - f);
        const std::string block = MakeFrames(first + f, n, index);
        dev->GetOwner()->ProcessReadDataToRingBuffer(block.data(), int32(block.size()), dev,
                                                     t0 + (f + n) * 1000.0 / kRate);
    }
}

// A group whose members the benchmark made (the group deletes them).
struct Group {
    Group(int32 mode, int32 frames) : group(logs)
    {
        const bool refTime = mode == MultiSensor::SyncRefTime;
        for (int32 i = 0; i < kMembers; ++i) {
            BenchSensor* member = MakeMember(logs, refTime ? kConstantRate : 0);
            group.m_SensorInst.push_back(member);
            group.m_HWIfInst.push_back(nullptr);
            group.m_TotalValsPerFrame += member->ValsPerFrameForTransferData();
        }
        group.m_SensorData.resize(size_t(kMembers));
        group.m_GroupSyncMode = mode;
        group.m_SyncMasterCh = refTime ? 1 : 0;
        group.m_GroupDatarate = kRate;
        FeedAll(frames);
    }
    // frames frames into every member, received at the same times.
    void FeedAll(int32 frames)
    {
        // Received as at kRate since the group was made, whenever fed.
        const double t0 = start + fed * 1000.0 / kRate;
        for (int32 i = 0; i < kMembers; ++i) {
            Feed(*group.m_SensorInst[size_t(i)], fed, frames, i, t0);
        }
        fed += frames;
    }
    int32 fed = 0;  // frames fed to each member so far
    const double start = GetSystemTimeMs(true);
    int64 LostBytes()
    {
        int64 lost = 0;
        for (ZKSensor* member : group.m_SensorInst) {
            lost += member->DataHWDev()->m_RingBuffer.GetLostBytes();
        }
        return lost;
    }
    XJLogFileList logs;
    MultiSensor group;
};

double g_OwnFramesPerSecond[9] = {};

void Report(benchmark::State& state, double frames, double seconds, double lost, double missing)
{
    state.counters["kframes_per_s"] = seconds > 0.0 ? frames / seconds / 1e3 : 0.0;
    state.counters["ns_per_frame"] = frames > 0.0 ? seconds * 1e9 / frames : 0.0;
    state.counters["lost_bytes"] = lost;
    if (!FailOnLoss(state, lost, "bytes")) {
        FailOnLoss(state, missing, "frames");
    }
}

// The members' own TransferData: each member drained in turn, a quarter of
// the caller's buffer each, until every member handed out all its frames.
void BM_MembersOwnTransfer(benchmark::State& state)
{
    const int32 mode = int32(state.range(0));
    std::vector<int32> raw(kTransferCapacity);
    std::vector<double> scaled(kTransferCapacity);
    double seconds = 0.0;
    double lost = 0.0;
    double missing = 0.0;
    // One group for all runs, as one that runs for long: its buffers have
    // grown to what a second of frames needs before the first measured run.
    Group g(mode, 0);
    for (auto _ : state) {
        const int32 first = g.fed;
        g.FeedAll(kFrames);
        const int32 v = g.group.m_SensorInst[0]->ValsPerFrameForTransferData();
        const int32 capacity = kTransferCapacity / kMembers / v * v;
        std::vector<int32> got(kMembers, 0);
        XJExactTimeDiff timer;
        bool progress = true;
        while (progress) {
            progress = false;
            for (int32 i = 0; i < kMembers; ++i) {
                int32 read = 0;
                if (got[size_t(i)] < kFrames &&
                    g.group.m_SensorInst[size_t(i)]->TransferData(raw.data(), scaled.data(), capacity, &read,
                                                                  nullptr) == 0 &&
                    read > 0) {
                    if (raw[0] != ((first + got[size_t(i)]) & 0x3FFFF)) {
                        missing += 1.0;
                    }
                    got[size_t(i)] += read / v;
                    progress = true;
                }
            }
        }
        const double elapsed = timer.GetTimeDiff();
        for (int32 n : got) {
            missing += double(kFrames - n);
        }
        lost += double(g.LostBytes());
        seconds += elapsed / 1000.0;
        state.SetIterationTime(elapsed / 1000.0);
    }
    const double frames = double(kFrames) * double(state.iterations());
    g_OwnFramesPerSecond[mode] = frames / seconds;
    Report(state, frames, seconds, lost, missing);
}

// The group's TransferData of the same frames: group frames of all four
// members, each frame's values checked against the frame number.
void BM_GroupTransfer(benchmark::State& state)
{
    const int32 mode = int32(state.range(0));
    std::vector<int32> raw(kTransferCapacity);
    std::vector<double> scaled(kTransferCapacity);
    double seconds = 0.0;
    double lost = 0.0;
    double missing = 0.0;
    Group g(mode, 0);
    std::vector<int32> sink(kTransferCapacity);
    std::vector<double> sinkScaled(kTransferCapacity);
    // Two seconds of frames, not measured, let the buffers grow (by
    // reference time a member keeps its last matched frame: the second
    // second finds one value more held than the first).
    for (int32 warm = 0; warm < 2; ++warm) {
        g.FeedAll(kFrames);
        for (int32 idle = 0; idle < 10;) {
            int32 read = 0;
            g.group.TransferData(sink.data(), sinkScaled.data(), kTransferCapacity / 8 * 8, &read, nullptr);
            idle = read > 0 ? 0 : idle + 1;
        }
    }
    for (auto _ : state) {
        g.FeedAll(kFrames);
        const int32 V = g.group.ValsPerFrameForTransferData();
        const int32 capacity = kTransferCapacity / V * V;
        int32 got = 0;
        int32 idle = 0;
        int32 next = -1;  // the master's next frame number
        // By reference time the group hands out a master frame once every
        // member holds one as late: the members' last frame may stay behind
        // until the next run.
        const int32 expected = mode == MultiSensor::SyncRefTime ? kFrames - 1 : kFrames;
        XJExactTimeDiff timer;
        while (got < expected && idle < 1000) {
            int32 read = 0;
            if (g.group.TransferData(raw.data(), scaled.data(), capacity, &read, nullptr) != 0) {
                break;
            }
            idle = read > 0 ? 0 : idle + 1;
            for (int32 f = 0; f < read / V; ++f) {
                // Frame numbers in the first column of each member: the
                // master's one more than in the group frame before, the
                // others alike in frame order; by reference time the
                // nearest stamp, of equal stamps the later frame (the rate
                // clock gives a few frames the stamp of their receive time).
                const int32 number = raw[size_t(f * V)];
                bool right = next < 0 || number == next;
                const int32 slack = mode == MultiSensor::SyncRefTime ? 4 : 0;
                for (int32 i = 1; i < kMembers; ++i) {
                    const int32 d = ((raw[size_t(f * V + i * kVals)] - number) % 0x40000 + 0x40000) % 0x40000;
                    right = right && (d <= slack || 0x40000 - d <= slack);
                }
                missing += right ? 0.0 : 1.0;
                next = (number + 1) & 0x3FFFF;
            }
            got += read / V;
        }
        const double elapsed = timer.GetTimeDiff();
        missing += double(std::max(0, expected - got));
        lost += double(g.LostBytes());
        seconds += elapsed / 1000.0;
        state.SetIterationTime(elapsed / 1000.0);
    }
    const double frames = double(kFrames) * double(state.iterations());
    Report(state, frames, seconds, lost, missing);
    if (g_OwnFramesPerSecond[mode] > 0.0) {
        state.counters["vs_members_own"] = frames / seconds / g_OwnFramesPerSecond[mode];
    }
}

// One reference-time TransferData of all buffered frames, already gathered:
// the matching alone, per frame.
void BM_RefTimeMatching(benchmark::State& state)
{
    const int32 frames = int32(state.range(0));
    double seconds = 0.0;
    double missing = 0.0;
    for (auto _ : state) {
        Group g(MultiSensor::SyncRefTime, 0);
        const int32 v = kVals + 1;
        for (int32 i = 0; i < kMembers; ++i) {
            MemberBuffer& b = g.group.m_SensorData[size_t(i)];
            b.raw.resize(size_t(frames * v));
            b.scaled.resize(size_t(frames * v));
            for (int32 f = 0; f < frames; ++f) {
                // The members' time stamps a little off the master's, by member.
                const double ms = f * 1000.0 / kRate + (i == 0 ? 0.0 : 0.001 * i);
                b.raw[size_t(f * v)] = f & 0x3FFFF;
                b.raw[size_t(f * v + 1)] = i;
                b.raw[size_t(f * v + 2)] = int32(ms * 1000.0);
                b.scaled[size_t(f * v)] = f;
                b.scaled[size_t(f * v + 1)] = i;
                b.scaled[size_t(f * v + 2)] = ms;
            }
        }
        const int32 V = g.group.ValsPerFrameForTransferData();
        std::vector<int32> raw(size_t(frames) * size_t(V));
        std::vector<double> scaled(raw.size());
        int32 read = 0;
        XJExactTimeDiff timer;
        const ERR_CODE r = g.group.TransferData(raw.data(), scaled.data(), int32(raw.size()), &read, nullptr);
        const double elapsed = timer.GetTimeDiff();
        // All but the last frame (whose members hold nothing later) and in pairs.
        const int32 out = r == 0 ? read / V : 0;
        missing += double(std::max(0, frames - 1 - out));
        for (int32 f = 0; f < out; ++f) {
            for (int32 i = 0; i < kMembers; ++i) {
                if (raw[size_t(f * V + i * kVals)] != (f & 0x3FFFF)) {
                    missing += 1.0;
                    break;
                }
            }
        }
        seconds += elapsed / 1000.0;
        state.SetIterationTime(elapsed / 1000.0);
    }
    state.counters["ns_per_frame"] = seconds * 1e9 / (double(frames) * double(state.iterations()));
    FailOnLoss(state, missing, "frames");
}

}  // namespace

BENCHMARK(BM_MembersOwnTransfer)
    ->Arg(MultiSensor::SyncManual)
    ->Arg(MultiSensor::SyncRefTime)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupTransfer)
    ->Arg(MultiSensor::SyncManual)
    ->Arg(MultiSensor::SyncRefTime)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefTimeMatching)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMicrosecond);
