// The CSV replay's header stage over a user's recording: the reader takes
// the comment lines, the first two data lines, the last one and the count,
// and the replay's channels, rate and span are made of them (no sensor, no
// worker started). The input is the file.
#include "DAQ/sensordaqhandler.h"
#include "General/UtilityHelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

class HeaderStage : public SensorDAQHandler {
public:
    HeaderStage(const QString& path) : SensorDAQHandler(nullptr, path, 1) {}
    using SensorDAQHandler::buildReplayChannelInfos;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    // The handler keeps its settings; in memory, not the user's.
    static const QString settings = QStringLiteral("/dev/shm/nivora-fuzz-replay-settings-%1").arg(getpid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
    std::atexit([] { QDir(settings).removeRecursively(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!QCoreApplication::instance()) {
        // The corpus replay has no LLVMFuzzerInitialize call.
        static int argc = 1;
        static char name[] = "NivoraFuzzReplayCsvReplayHeader";
        static char* args[] = {name, nullptr};
        static char** argv = args;
        LLVMFuzzerInitialize(&argc, &argv);
    }
    const QString path = QStringLiteral("/dev/shm/nivora-fuzz-replay-%1.csv").arg(getpid());
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    QStringList commentLines;
    QStringList firstDataLines;
    QString lastLine;
    int dataLineCount = 0;
    UtilityHelper::ReadHeaderLine(path, commentLines, firstDataLines, lastLine, dataLineCount);
    if (firstDataLines.size() > 2 || dataLineCount < firstDataLines.size()) {
        std::fprintf(stderr, "%lld first data lines of %d\n", static_cast<long long>(firstDataLines.size()),
                     dataLineCount);
        std::abort();
    }
    HeaderStage stage(path);
    double interval = 0.0;
    stage.buildReplayChannelInfos(commentLines, firstDataLines, lastLine, dataLineCount, &interval);
    // The replay's clock steps by it: a step of zero, below or NaN would
    // never end or run backwards.
    if (!(interval > 0.0) || !std::isfinite(interval)) {
        std::fprintf(stderr, "replay interval %g\n", interval);
        std::abort();
    }
    QFile::remove(path);
    return 0;
}
