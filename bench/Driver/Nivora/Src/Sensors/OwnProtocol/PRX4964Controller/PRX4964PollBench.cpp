// The driver polls the simulated PRX4964 USB controller at its 1 kHz pace
// for 10 s (Dat_Out_On, TransferDataTS); the intervals between the polls
// as the controller sees them arrive are set beside those of a plain loop
// that sleeps to absolute 1 ms deadlines with clock_nanosleep, in the same
// run. Counters: p50 and p99 of both, the ratio of the p99s, the polls per
// second, the values lost, and whether the poll p99 stayed within 1.5 times
// the plain loop's. The run fails on a lost value (every value the
// controller answered must come out of TransferDataTS, in order).
#include "Nivora.h"

#include "BenchSupport/BenchMeasure.h"
#include "Src/Sensors/OwnProtocol/PRX4964Controller/ControllerPRX4964.h"
#include "UsbControllerSim.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kPollSeconds = 10;

std::vector<double> PollIntervals(const std::vector<double>& times)
{
    std::vector<double> d;
    for (size_t i = 1; i < times.size(); ++i) {
        d.push_back(times[i] - times[i - 1]);
    }
    return d;
}

std::vector<double> PlainLoopIntervals(int seconds)
{
    std::vector<double> d;
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    timespec last = next;
    const int cycles = seconds * 1000;
    d.reserve(size_t(cycles));
    for (int i = 0; i < cycles; ++i) {
        next.tv_nsec += 1000000;
        if (next.tv_nsec >= 1000000000) {
            next.tv_nsec -= 1000000000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        d.push_back(double(now.tv_sec - last.tv_sec) * 1000.0 + double(now.tv_nsec - last.tv_nsec) / 1e6);
        last = now;
    }
    return d;
}

std::string PollError(int32_t handle)
{
    char text[1024] = {};
    GetError(handle, text, int32_t(sizeof text));
    return text;
}

void BM_PRX4964PollPace(benchmark::State& state)
{
    for (auto _ : state) {
        NivoraSim::UsbControllerSim sim;
        if (!sim.LoadModel("PRX4964") || !sim.Start()) {
            state.SkipWithError(("no simulator: " + sim.Error()).c_str());
            return;
        }
        ControllerPRX4964::SetUsbDeviceId(sim.VendorId(), sim.ProductId());
        const int32_t handle = CreateSensorInstance(14);
        SetParameterString(handle, "IP_Interface", "USBIO");
        if (OpenSensor(handle) != 0) {
            state.SkipWithError(("open: " + PollError(handle)).c_str());
            ReleaseSensorInstance(handle);
            return;
        }
        ExecSCmd(handle, "Dat_Out_On");
        std::vector<double> values;
        std::vector<int32_t> raw(4096);
        std::vector<double> scaled(4096);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kPollSeconds);
        auto drain = [&] {
            for (;;) {
                int32_t read = 0;
                double stamp = 0.0;
                TransferDataTS(handle, raw.data(), scaled.data(), int32_t(raw.size()), &read, &stamp);
                values.insert(values.end(), scaled.begin(), scaled.begin() + (read > 0 ? read : 0));
                if (read < int32_t(raw.size())) {
                    return;
                }
            }
        };
        while (std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            drain();
        }
        ExecSCmd(handle, "Dat_Out_Off");
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        drain();
        CloseSensor(handle);
        ReleaseSensorInstance(handle);
        ControllerPRX4964::ClearUsbDeviceId();

        const std::vector<float> sent = sim.SentValues("GVAA");
        double lost = double(sent.size()) - double(values.size());
        for (size_t i = 0; i < sent.size() && i < values.size(); ++i) {
            if (values[i] != double(sent[i])) {
                lost = lost > 0.0 ? lost : 1.0;
                break;
            }
        }
        const std::vector<double> polls = PollIntervals(sim.ArrivalTimesOf("GVAA"));
        const std::vector<double> plain = PlainLoopIntervals(kPollSeconds);
        const double pollP50 = BenchMeasure::Percentile(polls, 0.50);
        const double pollP99 = BenchMeasure::Percentile(polls, 0.99);
        const double plainP50 = BenchMeasure::Percentile(plain, 0.50);
        const double plainP99 = BenchMeasure::Percentile(plain, 0.99);
        state.SetIterationTime(double(kPollSeconds));
        state.counters["poll_p50_ms"] = pollP50;
        state.counters["poll_p99_ms"] = pollP99;
        state.counters["plain_p50_ms"] = plainP50;
        state.counters["plain_p99_ms"] = plainP99;
        state.counters["p99_vs_plain"] = plainP99 > 0.0 ? pollP99 / plainP99 : 0.0;
        state.counters["polls_per_s"] = double(polls.size() + 1) / double(kPollSeconds);
        state.counters["lost_values"] = lost > 0.0 ? lost : 0.0;
        std::fprintf(stderr, "polls %zu: p50 %.3f ms, p99 %.3f ms; plain loop: p50 %.3f ms, p99 %.3f ms; lost %.0f\n",
                     polls.size() + 1, pollP50, pollP99, plainP50, plainP99, lost > 0.0 ? lost : 0.0);
        if (BenchMeasure::FailOnLoss(state, lost, "values")) {
            return;
        }
        // Goal, not a failure: poll p99 within 1.5 times the plain loop's.
        BenchMeasure::ReportCeiling(state, "ceiling_poll_p99_ms", pollP99, 1.5 * plainP99);
    }
}

}  // namespace

BENCHMARK(BM_PRX4964PollPace)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
