// Sorvex's replay of a recorded CSV file (a user's file): the replay worker
// reads it line by line and converts every data line into a sample, as the
// acquisition handler runs it for a loaded recording.
//   byte 0 bits 0-2: the separator ("; ", ", ", "\t ", ";", ",", " ", none)
//   byte 0 bits 3-4: intermediate channels the description adds (0 to 3)
//   byte 1: the columns left out as time columns (bit i: column i + 1)
//   the rest: the file
// The golden files of the corpus (known by the hash of their bytes) must
// give back the values written in them; NIVORA_FUZZ_PRINT_HASH=1 prints an
// input's hash and values, for a new golden file.
#include "DAQ/daqworkersensor.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

const char* const kSeparators[] = {"; ", ", ", "\t ", ";", ",", " ", ""};

uint64_t Fnv1a(const uint8_t* data, size_t size)
{
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < size; ++i) {
        h = (h ^ data[i]) * 1099511628211ull;
    }
    return h;
}

// A golden file: its hash, and the values of its samples channel by channel.
struct Golden {
    uint64_t hash;
    std::vector<std::vector<double>> samples;
};

const std::vector<Golden>& Goldens()
{
    static const std::vector<Golden> goldens = {
        // golden-arrays: the value before the array columns.
        {0x9561abe291fcc519ull, {{0.5}, {-10000000000.0}}},
        // golden-comma and golden-point: Distance and Temperature.
        {0x25f19e6bbb4011f3ull,
         {{1.2345, -10000000000.0}, {-0.0001, 21.5}, {9.9996, -10000000007.0}, {-123456.7891, 0.0}}},
        {0x3fc8de6e1f327d02ull,
         {{1.2345, -10000000000.0}, {-0.0001, 21.5}, {9.9996, -10000000007.0}, {-123456.7891, 0.0}}},
    };
    return goldens;
}

void CheckGolden(const uint8_t* data, size_t size, const XJDataBuffer& taken)
{
    const uint64_t hash = Fnv1a(data, size);
    if (std::getenv("NIVORA_FUZZ_PRINT_HASH")) {
        std::printf("hash 0x%016llxull samples %llu\n", (unsigned long long)hash,
                    (unsigned long long)taken.sampleCount());
        for (quint64 i = 0; i < taken.sampleCount(); ++i) {
            const SignalSample sample = taken[i];
            for (int c = 0; c < int(sample.valueCount); ++c) {
                std::printf(" %.17g", sample.values[c]);
            }
            std::printf(" | arrays %d\n", int(sample.arrayCount));
        }
    }
    for (const Golden& golden : Goldens()) {
        if (golden.hash != hash) {
            continue;
        }
        if (taken.sampleCount() != golden.samples.size()) {
            std::abort();
        }
        for (size_t i = 0; i < golden.samples.size(); ++i) {
            const std::vector<double>& expected = golden.samples[i];
            const SignalSample sample = taken[i];
            if (int(sample.valueCount) != int(expected.size())) {
                std::abort();
            }
            for (size_t c = 0; c < expected.size(); ++c) {
                const double value = sample.values[int(c)];
                if (std::fabs(value - expected[c]) > 1e-9 * std::max(1.0, std::fabs(expected[c]))) {
                    std::abort();
                }
            }
        }
    }
}

// Owned, so the folder goes at exit and runs leave nothing in /dev/shm.
std::unique_ptr<QTemporaryDir> g_Dir;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The worker takes queued events between lines; offscreen, no display.
    static QCoreApplication app(*argc, *argv);
    // In memory (tmpfs): a file on a busy disk once took over a second to open.
    g_Dir.reset(QFileInfo(QStringLiteral("/dev/shm")).isDir()
                    ? new QTemporaryDir(QStringLiteral("/dev/shm/nivora-fuzz-XXXXXX"))
                    : new QTemporaryDir);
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
    CheckGolden(data, size, taken);
    return 0;
}
