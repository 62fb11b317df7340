// What the page benchmarks share: a sensor of the fake driver whose output
// stream describes the page's channels, with settings in a folder of their
// own; a count of the heap allocations made while the page works; and the
// program's start (offscreen, the program's names for the settings).
#pragma once

#include "DAQ/sensordaqhandler.h"
#include "General/ManagedSensorInstance.h"

#include <QTemporaryDir>

#include <memory>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers bring their own allocator: nothing is counted.
#define PAGE_BENCH_NO_COUNT 1
#endif

namespace pagebench {

class BenchSensor {
public:
    // The settings folder, so that values written before open() reach the page.
    BenchSensor();
    ~BenchSensor();
    // A sensor of the given type on the fake driver, its stream describing infos.
    ManagedSensorInstance* open(int type, const ChannelInfos& infos);
    SignalOutputStream* stream() const;

private:
    QTemporaryDir m_settings;
    std::unique_ptr<ManagedSensorInstance> m_sensor;
};

// malloc, calloc and realloc calls of the whole process between the two.
void startCountingAllocations();
long stopCountingAllocations();

// Runs the benchmarks of the program under an offscreen QApplication.
int runBenchmarks(int argc, char** argv);

}  // namespace pagebench
