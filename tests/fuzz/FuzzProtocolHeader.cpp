// The header of a recording (a user's file), read by the program's sensor
// object when the recording is opened as if it were a sensor: the "# "
// lines naming the recorded sensor or group, its interface parameters and
// the date. The whole input is the file.
#include "NivoraQt/SensorInstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

namespace {

// Owned, so the folder goes at exit and runs leave nothing in /dev/shm.
std::unique_ptr<QTemporaryDir> g_Dir;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    // In memory (tmpfs): a file on a busy disk once took over a second to open.
    g_Dir.reset(QFileInfo(QStringLiteral("/dev/shm")).isDir()
                    ? new QTemporaryDir(QStringLiteral("/dev/shm/nivora-fuzz-XXXXXX"))
                    : new QTemporaryDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!QCoreApplication::instance()) {
        // The corpus replay has no LLVMFuzzerInitialize call.
        static int argc = 1;
        static char name[] = "NivoraFuzzReplayProtocolHeader";
        static char* args[] = {name, nullptr};
        static char** argv = args;
        LLVMFuzzerInitialize(&argc, &argv);
    }
    // The name follows the recorder's pattern, so a header without sensor
    // lines takes type and date from it.
    const QString path = g_Dir->filePath(QStringLiteral("Protocol_ILD1900_2026-12-30_01-02-03.csv"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    NivoraQt::SensorInstance sensor(NivoraQt::kProtocolFile);
    QString error;
    sensor.openSensor({{QStringLiteral("IP_FilePaths"), path}}, &error);
    // What a page would show of it.
    size_t shown = 0;
    for (const QVariantMap& information : sensor.sensorInformations()) {
        for (auto it = information.constBegin(); it != information.constEnd(); ++it) {
            shown += size_t(it.value().toString().size());
        }
    }
    return shown == size_t(-1) ? 1 : 0;
}
