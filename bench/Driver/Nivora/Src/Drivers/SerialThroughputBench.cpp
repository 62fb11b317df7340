// 7.5 MB (60 s of 125 kB/s, a 1.25 Mbaud 8N1 line) written into a pty as
// fast as it goes, once into HWRS232's ring buffer through the driver's read
// thread and once into a plain read() loop on a second pty. A paced run at
// the line's own rate shows the latency a real device sees; it lasts 3 s,
// or as many seconds as NIVORA_BENCH_SERIAL_SECONDS gives (20 for the long
// run). Counters: bytes lost, ring overflow, reader CPU time per MB and
// write-to-ring latency.
#include "Base/ParamExchange.h"
#include "Base/XJAutoLock.h"
#include "BenchSupport/BenchMeasure.h"
#include "BenchSupport/BenchSensorHooks.h"
#include "PtyPair.h"
#include "Src/Interfaces/HWRS232.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kTotalBytes = 7500000;
constexpr size_t kChunk = 4096;
constexpr double kLineBytesPerMs = 125.0;  // 1.25 Mbaud, 10 bits a byte

using Clock = std::chrono::steady_clock;

// Writers and readers both stamp with this one monotonic clock, so their times can be subtracted
// across threads.
double NowMs()
{
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

// The first term runs through all 256 values, the second changes every 512 bytes, so shifted
// blocks do not look alike: byte 0 is 0, byte 1 is 131, byte 512 is 1. The whole pattern repeats
// after 131072 bytes.
uint8 PatternByte(size_t i)
{
    return uint8((i * 131u) ^ (i >> 9));
}

// CPU time of one thread of this process, in ms.
double ThreadCpuMs(unsigned tid)
{
    // The first field of schedstat is the thread's run time in nanoseconds. If the thread has no
    // entry, ns stays 0 and the result is 0.
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    unsigned long long ns = 0;
    in >> ns;
    return double(ns) / 1e6;
}

// Works for the calling thread only; ThreadCpuMs is the way to ask about another one.
double OwnCpuMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Sample {
    // Running count of bytes up to and including this write or delivery, not the size of the
    // piece.
    size_t total;
    double timeMs;
};

// Which write each byte came with, and when it had reached its reader.
struct LatencyLog {
    std::vector<Sample> written;
    std::vector<Sample> arrived;
    // Writer and reader append from different threads. Latencies takes no lock, so it may be
    // called only after both have finished.
    std::mutex lock;

    void Arrived(size_t total)
    {
        std::lock_guard<std::mutex> g(lock);
        arrived.push_back({total, NowMs()});
    }

    // Latency of each write: from the write's return to the delivery that
    // completed it.
    std::vector<double> Latencies()
    {
        std::vector<double> out;
        size_t a = 0;
        for (const Sample& w : written) {
            // Totals rise in both lists, so the index never has to go back and one pass is enough.
            // With writes ending at 256 and 512 and deliveries ending at 100 and 600, both writes
            // are matched to the delivery at 600.
            while (a < arrived.size() && arrived[a].total < w.total) {
                ++a;
            }
            // Writes whose last byte never arrived get no latency; they show up in lost_bytes
            // instead.
            if (a == arrived.size()) {
                break;
            }
            // The reader can log a delivery before the writer, back from its write, has taken its
            // own stamp. The difference is then negative and counts as 0.
            out.push_back(std::max(0.0, arrived[a].timeMs - w.timeMs));
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

// Expects ascending input. The -1.0 for an empty set cannot be mistaken for a latency, as those
// are never below 0.
double Percentile(const std::vector<double>& sorted, double p)
{
    if (sorted.empty()) {
        return -1.0;
    }
    // Rounds to the nearest rank: five values and p = 0.5 give 0.5 x 4 + 0.5 = 2.5, index 2, the
    // middle one.
    size_t i = size_t(p * double(sorted.size() - 1) + 0.5);
    return sorted[std::min(i, sorted.size() - 1)];
}

// Writes the pattern into the pty master, as fast as it goes or paced at
// the line rate.
void WritePattern(NivoraSim::PtyPair& pty, size_t total, bool paced, LatencyLog& log)
{
    std::vector<uint8> chunk(kChunk);
    const size_t pacedChunk = 256;  // about 2 ms of the line
    const double start = NowMs();
    size_t pos = 0;
    while (pos < total) {
        const size_t n = std::min(paced ? pacedChunk : kChunk, total - pos);
        for (size_t i = 0; i < n; ++i) {
            chunk[i] = PatternByte(pos + i);
        }
        if (paced) {
            // The due time follows from the start and the position, not from the previous write,
            // so oversleeping does not add up. The chunk at position 2560 is due 2560 / 125 =
            // 20.48 ms after the start, the first one at once.
            const double due = start + double(pos) / kLineBytesPerMs;
            while (NowMs() < due) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        // A failed write ends the pattern early without a log entry. The caller still reports
        // against the full total, so the rest counts as lost.
        if (!pty.WriteAll(chunk.data(), n, 20000)) {
            return;
        }
        pos += n;
        std::lock_guard<std::mutex> g(log.lock);
        log.written.push_back({pos, NowMs()});
    }
}

// The owner of the interface: stores what the driver delivers in the ring.
class BenchSensor : public BenchSensorHooks {
public:
    BenchSensor() : BenchSensorHooks(1) {}

    bool ProcessReadDataToRingBuffer(const void* data, int32 length, HWInterface* source, double time) override
    {
        if (!data || length <= 0 || !source) {
            return true;
        }
        StoreInRing(*source, data, length, time);
        return true;
    }
    void DataReceived(const void* data, size_t length, double time, ErrorMsg& err) override
    {
        // The bytes go into the ring before the arrival is stamped, so the latency includes
        // storing them. m_Log is used unchecked and has to be set before the interface is opened.
        if (data && length > 0) {
            ProcessReadDataToRingBuffer(data, int32(length), m_Interface, time);
            m_Delivered += length;
            m_Log->Arrived(m_Delivered);
        }
        // Errors are counted and cleared, so one error is not counted again with the next
        // delivery.
        if (err.HasError()) {
            m_Errors.fetch_add(1);
            err.Clear();
        }
    }

    // Set after construction, because the interface itself needs the sensor in its constructor.
    HWInterface* m_Interface = nullptr;
    LatencyLog* m_Log = nullptr;
    size_t m_Delivered = 0;
    std::atomic<int> m_Errors{0};
};

void Report(benchmark::State& state, LatencyLog& log, double cpuMs, size_t received, size_t total, int64 lost,
            int64 mismatches)
{
    std::vector<double> lat = log.Latencies();
    const double mb = double(total) / 1e6;
    state.counters["MB"] = mb;
    // Signed arithmetic, so receiving more than was sent gives a negative number instead of a huge
    // one.
    state.counters["lost_bytes"] = double(int64(total) - int64(received));
    state.counters["ring_overflow"] = double(lost);
    state.counters["mismatch"] = double(mismatches);
    state.counters["cpu_ms_per_MB"] = cpuMs / mb;
    state.counters["lat_p50_ms"] = Percentile(lat, 0.50);
    state.counters["lat_p99_ms"] = Percentile(lat, 0.99);
    // Latencies returns its values sorted, so the last is the largest.
    state.counters["lat_max_ms"] = lat.empty() ? -1.0 : lat.back();
    state.SetBytesProcessed(int64(total));
    // A later check is made only if the earlier ones returned false: missing bytes first, then
    // ring overflow, then wrong content.
    if (!BenchMeasure::FailOnLoss(state, double(int64(total) - int64(received)), "bytes") &&
        !BenchMeasure::FailOnLoss(state, double(lost), "ring buffer bytes")) {
        BenchMeasure::FailOnLoss(state, double(mismatches), "bytes (wrong content)");
    }
}

void RunInterface(benchmark::State& state, bool paced, size_t total)
{
    for (auto _ : state) {
        NivoraSim::PtyPair pty;
        if (!pty.Open()) {
            state.SkipWithError("openpty failed");
            return;
        }
        XJLogFileList logs;
        BenchSensor sensor;
        LatencyLog log;
        sensor.m_Log = &log;
        // Declared after the sensor and the log, so it is destroyed before them on every way out,
        // early returns included.
        HWRS232 iface(&sensor, logs);
        sensor.m_Interface = &iface;
        ParamExchange params;
        params.SetParameter("IP_Port", XJStringA(pty.SlavePath().c_str()), true);
        params.SetParameter("IP_Baudrate", int32_t(1250000), true);
        // 1048576 bytes hold about 8.4 s at line rate, but only a seventh of the full-speed total,
        // so there the consumer has to keep pace with the writer.
        params.SetParameter("IP_RingBufferSize", int32_t(1 << 20), true);
        if (iface.InitBuffer(params) != 0 || iface.OpenInterface(params) != 0 || iface.StartDAQ(params) != 0 ||
            iface.ApplyHWParams(params) != 0) {
            state.SkipWithError("HWRS232 did not open");
            return;
        }
        const unsigned tid = HWRS232::RS232DrvManager::Instance().ReadThreadId(iface.GetDriver());
        // Subtracted at the end, so that time the read thread spent before the transfer is not
        // charged to it.
        const double cpuBefore = ThreadCpuMs(tid);

        // The sensor core's side: take what arrives and check it.
        std::atomic<bool> done{false};
        size_t received = 0;
        int64 mismatches = 0;
        // Needs a thread of its own, as the writer occupies the benchmark thread. It stops at the
        // full total, or when a wait fails after done was set; data still in the ring at that
        // moment is therefore read out first.
        std::thread consumer([&] {
            std::vector<uint8> buf(1 << 20);
            while (received < total) {
                // Set anew in each pass, since the wait receives its address.
                double timeout = 200.0;
                if (iface.WaitForEnoughData(1, &timeout, false) != 0) {
                    if (done.load()) {
                        break;
                    }
                    continue;
                }
                int n = std::min<int>(iface.m_RingBuffer.BufferFilled(), int(buf.size()));
                int read = 0;
                iface.ReadData(buf.data(), n, &read, nullptr, false);
                for (int i = 0; i < read; ++i) {
                    // Compared by stream position, so a single lost byte shifts everything behind
                    // it and shows as many mismatches.
                    if (buf[size_t(i)] != PatternByte(received + size_t(i))) {
                        ++mismatches;
                    }
                }
                received += size_t(read);
            }
        });
        const auto start = Clock::now();
        WritePattern(pty, total, paced, log);
        // The last bytes may wait out one read time-out.
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (sensor.m_Delivered < total && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        done = true;
        consumer.join();
        // Read before Close, since a thread that has ended has no entry under /proc/self/task.
        const double cpuMs = ThreadCpuMs(tid) - cpuBefore;
        const int64 lost = iface.m_RingBuffer.GetLostBytes();
        iface.Close();
        // Manual time covers the transfer and the wait for the last delivery, not opening or
        // closing. After a loss it includes the full 10 s of waiting.
        state.SetIterationTime(seconds);
        Report(state, log, cpuMs, received, total, lost, mismatches);
        state.counters["errors"] = sensor.m_Errors.load();
    }
}

void RunPlainRead(benchmark::State& state, bool paced, size_t total)
{
    for (auto _ : state) {
        NivoraSim::PtyPair pty;
        if (!pty.Open()) {
            state.SkipWithError("openpty failed");
            return;
        }
        LatencyLog log;
        std::atomic<double> readerCpuMs{0.0};
        // Plain variables: the reader thread alone touches them until the join, after which they
        // are read here.
        size_t received = 0;
        int64 mismatches = 0;
        std::atomic<bool> done{false};
        std::thread reader([&] {
            // Taken inside the thread because the clock belongs to its caller. The figure includes
            // checking the bytes, which RunInterface leaves to its consumer, a thread it does not
            // measure.
            const double cpuStart = OwnCpuMs();
            std::vector<uint8> buf(65536);
            while (received < total && !done.load()) {
                struct pollfd p = {pty.Slave(), POLLIN, 0};
                // The 100 ms limit lets the loop look at done again when bytes are missing and
                // nothing more arrives.
                if (poll(&p, 1, 100) <= 0) {
                    continue;
                }
                ssize_t n = read(pty.Slave(), buf.data(), buf.size());
                if (n <= 0) {
                    continue;
                }
                for (ssize_t i = 0; i < n; ++i) {
                    if (buf[size_t(i)] != PatternByte(received + size_t(i))) {
                        ++mismatches;
                    }
                }
                received += size_t(n);
                log.Arrived(received);
            }
            readerCpuMs = OwnCpuMs() - cpuStart;
        });
        const auto start = Clock::now();
        WritePattern(pty, total, paced, log);
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline) {
            {
                // The reader may be appending to arrived at this moment, so it is looked at under
                // the lock.
                std::lock_guard<std::mutex> g(log.lock);
                if (!log.arrived.empty() && log.arrived.back().total >= total) {
                    break;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        done = true;
        reader.join();
        const double cpuMs = readerCpuMs.load();
        state.SetIterationTime(seconds);
        // There is no ring buffer on this path, hence an overflow of 0.
        Report(state, log, cpuMs, received, total, 0, mismatches);
    }
}

void BM_HWRS232_FullSpeed(benchmark::State& state)
{
    RunInterface(state, false, kTotalBytes);
}
void BM_PlainRead_FullSpeed(benchmark::State& state)
{
    RunPlainRead(state, false, kTotalBytes);
}
// Seconds of the paced runs: 3 unless the environment asks for more.
double LineRateSeconds()
{
    const char* text = std::getenv("NIVORA_BENCH_SERIAL_SECONDS");
    // atof gives 0 for text that is not a number, so such text, zero and negative values all fall
    // back to 3 s.
    const double seconds = text ? std::atof(text) : 0.0;
    return seconds > 0.0 ? seconds : 3.0;
}

void BM_HWRS232_LineRate(benchmark::State& state)
{
    state.counters["seconds"] = LineRateSeconds();
    // 3 s x 1000 x 125 bytes/ms = 375000 bytes; the pacing in WritePattern then stretches them
    // over those 3 s.
    RunInterface(state, true, size_t(LineRateSeconds() * 1000.0 * kLineBytesPerMs));
}
void BM_PlainRead_LineRate(benchmark::State& state)
{
    state.counters["seconds"] = LineRateSeconds();
    RunPlainRead(state, true, size_t(LineRateSeconds() * 1000.0 * kLineBytesPerMs));
}

}  // namespace

// UseManualTime takes the time from SetIterationTime, so both readers are compared on the transfer
// alone. With one iteration, the counters set in Report describe exactly that run.
BENCHMARK(BM_HWRS232_FullSpeed)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead_FullSpeed)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HWRS232_LineRate)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead_LineRate)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
