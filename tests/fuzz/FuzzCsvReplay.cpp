// Sorvex's replay of a recorded CSV file (a user's file): the replay worker
// reads it line by line and converts every data line into a sample, as the
// acquisition handler runs it for a loaded recording.
//   byte 0 bits 0-2: the separator ("; ", ", ", "\t ", ";", ",", " ", none)
//   byte 0 bits 3-4: intermediate channels the description adds (0 to 3)
//   byte 1: the columns left out as time columns (bit i: column i + 1)
//   the rest: the file
#include "DAQ/daqworkersensor.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

namespace {

const char* const kSeparators[] = {"; ", ", ", "\t ", ";", ",", " ", ""};

QTemporaryDir* g_Dir = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The worker takes queued events between lines; offscreen, no display.
    static QCoreApplication app(*argc, *argv);
    g_Dir = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    if (!QCoreApplication::instance()) {
        // The corpus replay has no LLVMFuzzerInitialize call.
        static int argc = 1;
        static char name[] = "NivoraFuzzReplayCsvReplay";
        static char* args[] = {name, nullptr};
        static char** argv = args;
        LLVMFuzzerInitialize(&argc, &argv);
    }
    const QString path = g_Dir->filePath(QStringLiteral("replay.csv"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        file.write(reinterpret_cast<const char*>(data + 2), qint64(size - 2));
    }
    const QString separator = QString::fromLatin1(kSeparators[(data[0] & 0x07) % 7]);
    QVector<int> excluded;
    for (int bit = 0; bit < 8; ++bit) {
        if (data[1] & (1u << bit)) {
            excluded.append(bit + 1);
        }
    }
    ChannelInfos channels(2, 1000.0, QStringLiteral("Replay"));
    const int intermediate = (data[0] >> 3) & 0x03;
    if (intermediate > 0) {
        QList<int> majors;
        for (int c = 0; c < intermediate; ++c) {
            majors.append(c % 2);
        }
        channels.addIntermediateChannels(majors, 1, QStringLiteral("Result: Averaging"));
    }
    XJDataBuffer buffer(2, 0);
    DAQWorkerProtocol worker(nullptr, buffer, channels, path, separator, excluded, 1.0);
    worker.arm();
    worker.start();
    XJDataBuffer taken = worker.takeBuffer();
    (void)taken.sampleCount();
    return 0;
}
