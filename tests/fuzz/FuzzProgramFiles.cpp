// The program's own readers of files a user picks and of a web server's
// replies: the first byte picks one, the rest is its input.
//   0  a KH168x limit-simulation protocol (the second byte picks the rate
//      and the page's settings), then the page's simulation over its values
//   1  a command-line control file ("/Control=" names it)
//   2  the other direct-connection requests of the command line, one
//      argument per input line
//   3  the QJ4618 web server's reply, JSON file or script file
//   4  the protocol time text of the limit simulation
#include "Dialogs/KH168x/LimitSimulation.h"
#include "General/SensorViaQJ4618.h"
#include "General/UtilityHelper.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QNetworkReply>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// A finished reply holding the input, or the error the input's first byte
// picks; the reader only looks at the error and reads the body.
class InputReply : public QNetworkReply {
public:
    InputReply(const QByteArray& body, QNetworkReply::NetworkError error) : m_body(body)
    {
        setError(error, QString());
        open(QIODevice::ReadOnly);
        setFinished(true);
    }
    void abort() override {}
    qint64 bytesAvailable() const override { return m_body.size() - m_at + QNetworkReply::bytesAvailable(); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* out, qint64 most) override
    {
        const qint64 n = qMin(most, qint64(m_body.size()) - m_at);
        if (n <= 0)
            return -1;
        std::memcpy(out, m_body.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }

private:
    QByteArray m_body;
    qint64 m_at = 0;
};

void readProtocol(const QByteArray& input)
{
    if (input.isEmpty())
        return;
    static const double rates[] = {0.0, 1.0, 1000.0, 80000.0, -5.0, 1e-300};
    const double fs = rates[uint8_t(input[0]) % (sizeof rates / sizeof rates[0])];
    QByteArray body = input.mid(1);
    QBuffer device(&body);
    device.open(QIODevice::ReadOnly);
    std::vector<double> times;
    std::vector<double> values;
    LimitSimulation::loadProtocol(device, fs, times, values);
    // The page's simulation runs on whatever the file gave, as the page runs it.
    const uint8_t pick = uint8_t(input[0]);
    const int limitType = (pick >> 3) & 3;
    const int outputType = (pick >> 5) & 3;
    std::vector<double> detector, minima, maxima;
    if (pick & 0x80) {
        LimitSimulation::dynamicHighPass(times, values, 10.0, fs > 0.0 ? fs : 1000.0, detector);
    } else {
        LimitSimulation::peakToPeak(times, values, 5.0, detector, minima, maxima);
    }
    std::vector<int> limitStates, timeStates, output;
    LimitSimulation::hysteresisLevels(limitType, 1.0, -1.0, 0.1);
    LimitSimulation::evaluateLimits(limitType, detector, 1.0, -1.0, 0.1, limitStates);
    LimitSimulation::applyTimeConditions(times, limitStates, 2.0, 3.0, timeStates);
    LimitSimulation::applyOutputType(outputType, timeStates, output);
    LimitSimulation::decimateMinMax(times, detector, 1.0);
    LimitSimulation::stateChangeTimes(LimitSimulation::decimateMinMax(times, output, 1.0));
}

// The control file lies in memory: /dev/shm, never the disk's temp folder.
void readControlFile(const QByteArray& input)
{
    const QString path = QStringLiteral("/dev/shm/nivora-fuzz-control-%1.txt").arg(getpid());
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        file.write(input);
    }
    QVariantMap parameters;
    QList<NivoraQt::commandSet> commands;
    QString name;
    UtilityHelper::parseConnectionArguments({QStringLiteral("Sorvex"), QStringLiteral("/Control=") + path}, parameters,
                                            commands, &name);
    QFile::remove(path);
}

void readArguments(const QByteArray& input)
{
    QStringList arguments{QStringLiteral("Sorvex")};
    for (const QByteArray& line : input.split('\n')) {
        // No argument names a file of the machine.
        if (!line.toLower().contains(".txt"))
            arguments.append(QString::fromUtf8(line));
    }
    QVariantMap parameters;
    QList<NivoraQt::commandSet> commands;
    QString name;
    UtilityHelper::parseConnectionArguments(arguments, parameters, commands, &name);
    UtilityHelper::interfaceIndexFromName(QString::fromUtf8(input));
}

// Each reply goes to a fresh reader, as after the page opened; the second
// byte says whether the JSON file was missing first (then the script
// follows, and the reader without a sensor asks nobody).
void readWebReply(const QByteArray& input)
{
    if (input.isEmpty())
        return;
    static const QNetworkReply::NetworkError errors[] = {QNetworkReply::NoError, QNetworkReply::ContentNotFoundError,
                                                         QNetworkReply::OperationCanceledError};
    const uint8_t mode = uint8_t(input[0]);
    SensorViaQJ4618 reader(nullptr);
    const QByteArray body = input.mid(1);
    if (mode & 0x80) {
        InputReply* missing = new InputReply(QByteArray(), QNetworkReply::ContentNotFoundError);
        QMetaObject::invokeMethod(&reader, "onReplyReceived", Qt::DirectConnection, Q_ARG(QNetworkReply*, missing));
    }
    InputReply* reply = new InputReply(body, errors[(mode & 0x7f) % 3]);
    QMetaObject::invokeMethod(&reader, "onReplyReceived", Qt::DirectConnection, Q_ARG(QNetworkReply*, reply));
    QVariantMap values;
    int channels = 0;
    QString description;
    reader.getValues(values);
    reader.getSensorValues(values, channels);
    reader.getConfigDescription(description);
    // The replies were handed over for deleteLater.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!QCoreApplication::instance()) {
        // The corpus replay has no LLVMFuzzerInitialize call.
        static int argc = 1;
        static char name[] = "NivoraFuzzReplayProgramFiles";
        static char* args[] = {name, nullptr};
        static char** argv = args;
        LLVMFuzzerInitialize(&argc, &argv);
    }
    if (size < 1)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data) + 1, int(size - 1));
    switch (data[0] % 5) {
    case 0:
        readProtocol(input);
        break;
    case 1:
        readControlFile(input);
        break;
    case 2:
        readArguments(input);
        break;
    case 3:
        readWebReply(input);
        break;
    default:
        LimitSimulation::protocolTimeToMilliSec(input.toStdString());
        break;
    }
    return 0;
}
