// The pyrometer's loop maintenance over a user's recording: the worker
// reads the file's data lines one per pass and sends each line's
// temperature to the sensor (the access layer's stand-in driver answering,
// with values on the passes). Byte 0:
//   bits 0-1: the temperature fed (0 to 2, or 3: one outside them)
//   bit 2:    a pass without values now and then (nothing is fed in it)
//   bit 3:    the feed is stopped half way
//   bit 4:    the acquisition ends half way and a second feed starts
// The rest is the file. The feed must end with the file: after as many
// passes with values as the file has lines, no further value may go to the
// sensor.
#include "DAQ/daqworkersensor.h"
#include "NivoraQt/SensorInstance.h"

#include "FakeNivora.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <unistd.h>

namespace {

class SteppedWorker : public DAQWorkerBIJ {
public:
    using DAQWorkerBIJ::DAQWorkerBIJ;
    using DAQWorkerBIJ::doWork;
    using DAQWorkerBIJ::finishWork;
    using DAQWorkerBIJ::prepareWork;
};

size_t FedValues(int32_t handle)
{
    size_t n = 0;
    for (const FakeNivora::Command& c : FakeNivora::commands(handle)) {
        if (c.name == "Set_ConfigParameter" && c.intOf("SP_ParameterID") == 50040) {
            ++n;
        }
    }
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    // The workers keep their gap settings; in memory, not the user's.
    static const QString settings = QStringLiteral("/dev/shm/nivora-fuzz-feed-settings-%1").arg(getpid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
    std::atexit([] { QDir(settings).removeRecursively(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    if (!QCoreApplication::instance()) {
        // The corpus replay has no LLVMFuzzerInitialize call.
        static int argc = 1;
        static char name[] = "NivoraFuzzReplayPyrometerFeed";
        static char* args[] = {name, nullptr};
        static char** argv = args;
        LLVMFuzzerInitialize(&argc, &argv);
    }
    const uint8_t mode = data[0];
    const QString path = QStringLiteral("/dev/shm/nivora-fuzz-feed-%1.csv").arg(getpid());
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    // Every line end the reader may take, and one pass more for the last line.
    const size_t lines = size_t(std::count(data + 1, data + size, '\n') + std::count(data + 1, data + size, '\r')) + 2;

    FakeNivora::reset();
    auto sensor = std::make_unique<NivoraQt::SensorInstance>(49);
    if (sensor->openSensor(QVariantMap{{"IP_Interface", "RS232"}}) != 0) {
        return 0;
    }
    const int32_t handle = sensor->handle();
    ChannelInfos channels(1, 10.0, QStringLiteral("Pyrometer"));
    SteppedWorker worker(sensor.get(), XJDataBuffer(1, 0), channels, 100.0, -1);
    double clock = 1.7e12;
    worker.setClock([&clock] { return clock; });
    for (int feed = 0; feed < ((mode & 0x10) ? 2 : 1); ++feed) {
        worker.onStartLoopMaintenance(path, int(mode & 3));
        worker.prepareWork();
        const size_t before = FedValues(handle);
        // Only a pass with values moves the feed on.
        size_t valued = 0;
        for (size_t pass = 0; valued < lines && worker.loopMaintenanceActive(); ++pass) {
            if (!(mode & 4) || pass % 3 != 1) {
                FakeNivora::instance(handle)->pushValues({800.0 + double(pass)}, 0.0);
                ++valued;
            }
            clock += 100.0;
            worker.doWork();
            if (valued == lines / 2 && (mode & 0x18)) {
                if (mode & 8) {
                    worker.onStopLoopMaintenance();
                } else {
                    worker.finishWork();
                }
            }
        }
        if (worker.loopMaintenanceActive()) {
            std::fprintf(stderr, "the feed outlived the recording's %zu lines\n", lines);
            std::abort();
        }
        const size_t fed = FedValues(handle) - before;
        if (fed > valued) {
            std::fprintf(stderr, "%zu temperatures fed in %zu passes with values\n", fed, valued);
            std::abort();
        }
        // Past the end nothing more goes out.
        FakeNivora::instance(handle)->pushValues({1.0}, 0.0);
        worker.doWork();
        if (FedValues(handle) - before != fed) {
            std::fprintf(stderr, "a temperature was fed after the feed ended\n");
            std::abort();
        }
        worker.finishWork();
    }
    QFile::remove(path);
    return 0;
}
