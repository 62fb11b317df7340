// The header of a recording the pyrometer's loop maintenance feeds back to
// the sensor (a user's file): the worker finds the temperature columns in
// its last "#" line. The first byte picks the temperature (0 to 2, or one
// outside them); the rest is the file.
#include "DAQ/daqworkersensor.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdint>

#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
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
        static char name[] = "NivoraFuzzReplayPyrometerHeader";
        static char* args[] = {name, nullptr};
        static char** argv = args;
        LLVMFuzzerInitialize(&argc, &argv);
    }
    // In memory, never the disk's temp folder.
    const QString path = QStringLiteral("/dev/shm/nivora-fuzz-pyrometer-%1.csv").arg(getpid());
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    ChannelInfos channels(3, 10.0, QStringLiteral("Pyrometer"));
    XJDataBuffer buffer(3, 0);
    // No sensor: the parameter writes of the feed go nowhere.
    DAQWorkerBIJ worker(nullptr, buffer, channels, 100.0, -1);
    const int temperature = int(data[0] % 4);
    worker.onStartLoopMaintenance(path, temperature);
    int found = 0;
    for (int t = -1; t <= 3; ++t) {
        found += worker.columnIndex(t) >= 0 ? 1 : 0;
    }
    worker.onStopLoopMaintenance();
    // Read again from the start: the reader closes what it held.
    worker.parseCSVHeader(path);
    worker.parseCSVHeader(path);
    QFile::remove(path);
    return found > 3 ? 1 : 0;
}
