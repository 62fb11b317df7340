/*
 * Gives page benchmarks a sensor on the fake driver, a process-wide allocation count and a common
 * program start. The replaced malloc, calloc and realloc pass through countAllocation, which adds
 * to an atomic counter while a flag is up, and then call the C library's own allocator. A
 * BenchSensor must exist before settings are written, because its constructor redirects them, and
 * open() must precede any use of stream().
 */
#include "PageBenchSupport.h"

#include "FakeNivora.h"

#include "NivoraQt/SensorInfo.h"
#include "NivoraQt/SensorInstance.h"

#include <QApplication>
#include <QSettings>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

// Must not allocate: it runs inside malloc and would call itself again.
void countAllocation()
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

namespace pagebench {

BenchSensor::BenchSensor()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
}

BenchSensor::~BenchSensor() = default;

// BenchSensor keeps ownership of the returned sensor. A second open() destroys the first one, so
// older pointers become invalid.
ManagedSensorInstance* BenchSensor::open(int type, const ChannelInfos& infos)
{
    FakeNivora::reset();
    const NivoraQt::SensorInfo info({{"IP_Interface", "RS232"}, {"IP_Port", "/dev/ttyS1"}}, type);
    m_sensor = std::make_unique<ManagedSensorInstance>(info, new NivoraQt::SensorInstance(type, 0), 0);
    stream()->setChannelInfos(infos);
    return m_sensor.get();
}

SignalOutputStream* BenchSensor::stream() const
{
    return m_sensor ? m_sensor->getService<SignalOutputStream>() : nullptr;
}

void startCountingAllocations()
{
    // Cleared before the flag goes up, so that no count from an earlier span remains.
    g_allocations = 0;
    g_counting = true;
}

long stopCountingAllocations()
{
    g_counting = false;
    return g_allocations.load();
}

int runBenchmarks(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The offscreen platform's note on every shown window.
    setenv("QT_LOGGING_RULES", "qt.qpa.*=false", 0);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltrana"));
    QCoreApplication::setApplicationName(QStringLiteral("SorvexBench"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace pagebench

#ifndef PAGE_BENCH_NO_COUNT
// Every heap allocation of the process goes through these while counting.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* pointer, std::size_t size);

extern "C" void* malloc(std::size_t size)
{
    countAllocation();
    return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size)
{
    countAllocation();
    return __libc_calloc(count, size);
}

// Counts each call, even one that resizes the block in place.
extern "C" void* realloc(void* pointer, std::size_t size)
{
    countAllocation();
    return __libc_realloc(pointer, size);
}
#endif
