// Every row of the README's table of simulators, one test each: the
// simulator started as the row starts it, the sensor opened from the row's
// command line as the program opens it, the program's acquisition (handler
// and worker, no window) running; after a few seconds of settling a few
// seconds are recorded and checked against the frame numbers the simulator
// puts in its values:
//   - every frame once, or a loss the driver told;
//   - the time column's steps on the rate the recording's header (or the
//     program) states, within 0.01 %, and that rate the rate the frames
//     came at (the header's rate as the stream knows it when the recording
//     starts);
//   - no sample stamped later than it arrived, none far behind it;
//   - the recording's header, as the recording sidebar builds it when the
//     recording starts, names the sensor on its first line.
// Rows that listen on fixed ports (10001, 10023, 80, 1024) run in a network
// namespace of their own. Two more rows send, in the middle of the
// recording, the commands of a page that drop the unread samples.
// By hand: NIVORA_README_ROWS_SETTLE_MS and _RECORD_MS set the times,
// _COMMANDS_FIRST sends the pages' commands while settling (a page visited
// before a recording), _DUMP prints the sensor lines and the first values, _ALL runs the rows
// listed as mended elsewhere too.
#include "DAQ/sensordaqhandler.h"
#include "DAQ/xjdatabuffer.h"
#include "Flankpanes/CSVControl/csvcontrol.h"
#include "General/ManagedSensorInstance.h"
#include "General/SensorInstanceManager.h"
#include "General/TextConversion.h"
#include "General/UtilityHelper.h"
#include "NivoraQt/SensorInfo.h"
#include "NivoraQt/SensorInstance.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Rows whose rate the program does not know (no rate in the driver's
// description, none its type's rate query gives): the simulator's rate, as
// its model script sets it, taken when the program states none. The time column is then the estimate's alone,
// which a few seconds of reads settle to 0.2 %, not 0.01 %.
const std::map<std::string, double> kSimulatorRates = {
    {"HMQ8662_TCP", 1000.0},
};

double envMs(const char* name, double fallback)
{
    const char* text = std::getenv(name);
    return text ? std::atof(text) : fallback;
}
const double kSettleMs = envMs("NIVORA_README_ROWS_SETTLE_MS", 3000.0);
const double kRecordMs = envMs("NIVORA_README_ROWS_RECORD_MS", 4000.0);

struct ReadmeRow {
    std::string key;
    std::string family;
    std::string simulator;
    std::string sorvex;
    // Commands sent during the recording: the driver's name and its
    // parameters, each after the one before has returned.
    std::vector<std::pair<QString, QVariantMap>> commands;
    int commandRounds = 0;
};

std::string keyOf(const std::string& sorvex)
{
    // "/SENSOR=NAME,INTERFACE,..." or "/Nivora=NAME IP_Interface=..."
    const QString text = QString::fromStdString(sorvex);
    const QRegularExpression sensor(QStringLiteral("/(?:SENSOR|Nivora)=([^, ]+)[, ]"),
                                    QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = sensor.match(text);
    QString name = m.hasMatch() ? m.captured(1) : QStringLiteral("row");
    const QString interface = text.contains(QLatin1String("TCP")) ? QStringLiteral("TCP") : QStringLiteral("RS232");
    QString key = name + QLatin1Char('_') + interface;
    key.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
    return key.toStdString();
}

// The table under "| family | simulator | Sorvex |", cells in backticks.
std::vector<ReadmeRow> readmeRows()
{
    std::vector<ReadmeRow> rows;
    QFile file(QStringLiteral(NIVORA_SOURCE_DIR "/README.md"));
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    bool inTable = false;
    const QRegularExpression row(QStringLiteral("^\\|([^|]*)\\|\\s*`([^`]*)`\\s*\\|\\s*`([^`]*)`\\s*\\|\\s*$"));
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("| family | simulator | Sorvex |"))) {
            inTable = true;
            continue;
        }
        if (!inTable)
            continue;
        if (!line.startsWith(QLatin1Char('|')))
            break;
        const QRegularExpressionMatch m = row.match(line);
        if (!m.hasMatch())
            continue;
        ReadmeRow r;
        r.family = m.captured(1).trimmed().toStdString();
        r.simulator = m.captured(2).trimmed().toStdString();
        r.sorvex = m.captured(3).trimmed().toStdString();
        r.key = keyOf(r.sorvex);
        rows.push_back(r);
    }
    return rows;
}

// The rows, and two that send a page's commands in the middle: the
// PRX4986's parameter page and three updates of its list, and five visits
// of the KH1466's settings page.
std::vector<ReadmeRow> tableRows()
{
    std::vector<ReadmeRow> rows = readmeRows();
    std::vector<ReadmeRow> extra;
    for (const ReadmeRow& r : rows) {
        if (r.key == "PRX4986_RS232") {
            ReadmeRow with = r;
            with.key += "_ParameterPage";
            with.commands = {{QStringLiteral("Get_AllParameters"), {{QStringLiteral("SP_Additional"), 0}}}};
            with.commandRounds = 4;
            extra.push_back(with);
        } else if (r.key == "KH1466_TCP") {
            ReadmeRow with = r;
            with.key += "_SettingsPage";
            for (const char* name :
                 {"Get_Status", "Get_SRIndex", "Get_MeasureCnt", "Get_AvrNbr", "Get_AvrType", "Get_MeasureMode"})
                with.commands.push_back({QString::fromLatin1(name), QVariantMap()});
            with.commandRounds = 5;
            extra.push_back(with);
        }
    }
    rows.insert(rows.end(), extra.begin(), extra.end());
    return rows;
}

void PrintTo(const ReadmeRow& row, std::ostream* os)
{
    *os << row.key;
}

// One simulator process: started in the source folder with the row's
// words, build/bin standing for this build's executables; its output read
// as it comes (a bus simulator prints every request).
class Simulator {
public:
    bool start(const std::string& command, std::string* error)
    {
        QStringList words = QString::fromStdString(command).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!words.isEmpty() && words.last() == QLatin1String("&"))
            words.removeLast();
        if (words.isEmpty()) {
            *error = "no command";
            return false;
        }
        QString program = words.takeFirst();
        if (program.startsWith(QLatin1String("build/bin/")))
            program = QStringLiteral(NIVORA_BIN_DIR "/") + program.mid(10);
        m_process.setProgram(program);
        m_process.setArguments(words);
        m_process.setWorkingDirectory(QStringLiteral(NIVORA_SOURCE_DIR));
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start();
        if (!m_process.waitForStarted(10000)) {
            *error = "cannot start " + program.toStdString();
            return false;
        }
        // A pty path or a loopback port, as the simulators print them.
        const QRegularExpression where(QStringLiteral("(/dev/pts/\\d+)|127\\.0\\.0\\.1:(\\d+)"));
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 20000) {
            m_output += QString::fromLocal8Bit(m_process.readAll());
            const QRegularExpressionMatch m = where.match(m_output);
            if (m.hasMatch()) {
                m_pty = m.captured(1);
                m_port = m.captured(2);
                return true;
            }
            if (m_process.state() == QProcess::NotRunning)
                break;
            m_process.waitForReadyRead(100);
        }
        *error = "no port in its output: " + m_output.toStdString();
        return false;
    }
    ~Simulator()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // Output the simulator printed since, dropped.
    void drain() { m_process.readAll(); }

    QString pty() const { return m_pty; }
    QString port() const { return m_port; }

private:
    QProcess m_process;
    QString m_output;
    QString m_pty;
    QString m_port;
};

// Each sample's frame value and stamp, and when the block arrived.
class RecordingSink : public SignalSampleSink {
public:
    void writeSample(const SignalSample&) override {}
    void writeBuffer(const XJDataBuffer& buffer) override
    {
        // The worker's own clock: a stamp and its block's arrival compare to
        // the microsecond.
        const double arrived = currentTimeMilliSec();
        const quint64 n = buffer.sampleCount();
        if (n == 0)
            return;
        const int channels = buffer.channelCount();
        for (quint64 i = 0; i < n; ++i) {
            Sample s;
            s.stamp = buffer.timestampAt(i);
            s.arrived = arrived;
            for (int c = 0; c < channels && c < kKept; ++c)
                s.values[c] = buffer.valueAt(i, c);
            samples.push_back(s);
        }
    }
    void setChannelInfos(const ChannelInfos& infos) override
    {
        channelInfos = infos;
        ++descriptions;
    }

    static constexpr int kKept = 16;
    struct Sample {
        double stamp = 0.0;
        double arrived = 0.0;
        double values[kKept] = {};
    };
    std::vector<Sample> samples;
    ChannelInfos channelInfos;
    int descriptions = 0;
};

// The frame numbers a channel's values carry: value = a + b × (frame mod M)
// in the driver's scale. b is the channel's usual step; a frame missing
// shows as a step of several, a wrap as a drop by about M steps.
struct FrameTrack {
    int channel = -1;
    double step = 0.0;
    double wrap = 0.0;  // M × step, 0 when no wrap was seen
    std::vector<qint64> frames;
    qint64 missing = 0;
    qint64 backwards = 0;
};

FrameTrack trackFrames(const std::vector<RecordingSink::Sample>& samples, size_t from, int channels)
{
    for (int c = 0; c < channels && c < RecordingSink::kKept; ++c) {
        std::vector<double> steps;
        double top = -1e300;
        double bottom = 1e300;
        for (size_t i = from + 1; i < samples.size(); ++i) {
            steps.push_back(samples[i].values[c] - samples[i - 1].values[c]);
            top = std::max(top, samples[i].values[c]);
            bottom = std::min(bottom, samples[i].values[c]);
        }
        if (steps.size() < 10)
            continue;
        std::vector<double> sorted = steps;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        const double step = sorted[sorted.size() / 2];
        if (step == 0.0 || !std::isfinite(step))
            continue;
        // A counter: most steps are the one step (to the scale's rounding).
        const size_t ones = size_t(
            std::count_if(steps.begin(), steps.end(), [step](double d) { return std::fabs(d / step - 1.0) < 0.01; }));
        if (ones * 10 < steps.size() * 8)
            continue;
        // A wave that turns near the window's end steps one step back, many
        // times in a row: no counter does (two frames out of order step
        // back once).
        size_t backRun = 0;
        size_t longestBackRun = 0;
        for (double d : steps) {
            backRun = std::fabs(d / step + 1.0) < 0.01 ? backRun + 1 : 0;
            longestBackRun = std::max(longestBackRun, backRun);
        }
        if (longestBackRun >= 3)
            continue;
        FrameTrack track;
        track.channel = c;
        track.step = step;
        track.wrap = top - bottom + std::fabs(step);
        qint64 frame = 0;
        track.frames.push_back(0);
        for (double d : steps) {
            double k = d / step;
            // A drop by about the whole range is a wrap of the counter.
            if (k < -0.5 && std::fabs(d) > 0.5 * track.wrap)
                k += track.wrap / std::fabs(step);
            const qint64 n = std::llround(k);
            if (n < 1)
                ++track.backwards;
            else
                track.missing += n - 1;
            frame += std::max<qint64>(n, 1);
            track.frames.push_back(frame);
        }
        return track;
    }
    return FrameTrack();
}

// The open as the program's window does it (QtSorvex::openSensorInstance):
// its automatic mode first, then lesser ones when that fails.
NivoraQt::ErrorCode openAsTheProgram(NivoraQt::SensorInstance& sensor, QVariantMap parameters, QString* errorText)
{
    parameters.insert(QStringLiteral("IP_AutomaticMode"), 3);
    parameters.insert(QStringLiteral("CP_ThreadPriority"), 15);
    if (!parameters.contains(QStringLiteral("IP_RingBufferSize")))
        parameters.insert(QStringLiteral("IP_RingBufferSize"), 10000000);
    parameters.insert(QStringLiteral("CP_CheckMatchingSensor"), 0);
    parameters.insert(QStringLiteral("IP_ScaleErrorValues"), 3);
    NivoraQt::ErrorCode result = sensor.openSensor(parameters, errorText);
    if (result != NivoraQt::kNoError) {
        parameters.insert(QStringLiteral("IP_AutomaticMode"), 1);
        result = sensor.openSensor(parameters, errorText);
    }
    if (result != NivoraQt::kNoError) {
        parameters.insert(QStringLiteral("IP_AutomaticMode"), 0);
        parameters.insert(QStringLiteral("CP_LogSensorInformation"), 0);
        result = sensor.openSensor(parameters, errorText);
    }
    return result;
}

void processEventsFor(double ms, const std::function<void()>& each = nullptr)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (each)
            each();
        QThread::msleep(2);
    }
}

// A network namespace of this test process alone, its loopback up: the
// fixed ports of the rows are free there whatever else runs.
bool ownNetworkNamespace()
{
    if (unshare(CLONE_NEWNET) != 0)
        return false;
    return std::system("ip link set lo up") == 0;
}

class ReadmeRowTest : public ::testing::TestWithParam<ReadmeRow> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_settingsDir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
    }
    QTemporaryDir m_settingsDir;
};

TEST_P(ReadmeRowTest, Recorded)
{
    const ReadmeRow& row = GetParam();
    const bool network = row.sorvex.find("TCP") != std::string::npos;
    if (network && !ownNetworkNamespace()) {
        if (row.simulator.find("--tcp 0") == std::string::npos)
            GTEST_SKIP() << "a fixed port needs a network namespace, which is not permitted here";
    }

    Simulator simulator;
    std::string error;
    ASSERT_TRUE(simulator.start(row.simulator, &error)) << error;

    QString sorvex = QString::fromStdString(row.sorvex);
    ASSERT_TRUE(sorvex.startsWith(QLatin1String("./run.sh "))) << row.sorvex;
    sorvex = sorvex.mid(9);
    if (!simulator.pty().isEmpty())
        sorvex.replace(QStringLiteral("/dev/pts/N"), simulator.pty());
    if (!simulator.port().isEmpty())
        sorvex.replace(QStringLiteral("PORT"), simulator.port());
    QVariantMap parameters;
    QList<NivoraQt::commandSet> afterOpen;
    const int type = UtilityHelper::parseConnectionArguments(QStringList{QStringLiteral("Sorvex")} +
                                                                 sorvex.split(QLatin1Char(' '), Qt::SkipEmptyParts),
                                                             parameters, afterOpen);
    ASSERT_NE(0, type) << sorvex.toStdString();

    SensorInstanceManager manager;
    ManagedSensorInstance* managed = manager.getOrCreateInstance(NivoraQt::SensorInfo(parameters, type));
    NivoraQt::SensorInstance* sensor = managed->sensorInstance();
    ASSERT_NE(nullptr, sensor);
    // Told losses, as the driver names them to any call of the instance.
    std::mutex toldLock;
    std::vector<std::pair<double, QString>> told;
    QObject context;
    QObject::connect(
        sensor, &NivoraQt::SensorInstance::errorMessage, &context,
        [&](const QString&, NivoraQt::ErrorCode code, const QString& text) {
            if (code != NivoraQt::kWarning)
                return;
            std::lock_guard<std::mutex> lock(toldLock);
            told.emplace_back(double(QDateTime::currentMSecsSinceEpoch()), text);
        },
        Qt::DirectConnection);
    QString openError;
    ASSERT_EQ(NivoraQt::kNoError, openAsTheProgram(*sensor, parameters, &openError)) << openError.toStdString();

    auto* stream = managed->getService<SignalOutputStream>();
    ASSERT_NE(nullptr, stream);
    stream->pendingCommands() = afterOpen;
    stream->parameterMap() = parameters;
    RecordingSink sink;
    stream->addSink(&sink);
    ASSERT_EQ(0, stream->startService());
    ASSERT_EQ(0, stream->startDAQ(1));

    // A slow sensor (a rangefinder at less than 1 Hz) settles for twenty
    // frames and records ten.
    const double knownRate =
        kSimulatorRates.count(row.key) ? kSimulatorRates.at(row.key) : sink.channelInfos.dataRate();
    const auto frameTime = [knownRate](double ms, double frames, double most) {
        return knownRate > 0.0 ? std::max(ms, std::min(most, frames * 1000.0 / knownRate)) : ms;
    };
    // The page's commands from this (the GUI) thread, spread over the
    // recording, or over the settling with NIVORA_README_ROWS_COMMANDS_FIRST
    // (a page visited before the recording starts).
    const auto wait = [&](double ms, bool withCommands) {
        if (!withCommands || row.commands.empty()) {
            processEventsFor(ms, [&] { simulator.drain(); });
            return;
        }
        const double pause = ms / double(row.commandRounds + 1);
        for (int round = 0; round < row.commandRounds; ++round) {
            processEventsFor(pause, [&] { simulator.drain(); });
            for (const auto& command : row.commands) {
                QString answer;
                QVariantMap answers{{QStringLiteral("SA_CompleteAnswer"), QVariant::fromValue<QString*>(&answer)}};
                sensor->sendCommandWithParameters(command.first, command.second, answers, nullptr,
                                                  NivoraQt::AnswerOnSuccessOrWarning);
            }
        }
        processEventsFor(pause, [&] { simulator.drain(); });
    };
    const bool commandsFirst = std::getenv("NIVORA_README_ROWS_COMMANDS_FIRST") != nullptr;
    wait(frameTime(kSettleMs, 20.0, 25000.0), commandsFirst);
    // A loaded machine may bring the first frames after the settling: the
    // recording starts once they came.
    QElapsedTimer firstFrames;
    firstFrames.start();
    while (sink.samples.empty() && firstFrames.elapsed() < 20000)
        processEventsFor(20.0, [&] { simulator.drain(); });
    const size_t from = sink.samples.size();
    // The sensor line of the header a recording started now would get.
    QList<QStringList> sensorLines;
    {
        XJDataBuffer buffer(1, 0);
        QMutex bufferMutex;
        const CSVControl csv(stream, managed, &buffer, &bufferMutex);
        csv.buildSensorInfoHeader(sensorLines);
    }
    const double recordStart = double(QDateTime::currentMSecsSinceEpoch());
    // The header is written now: the rate the stream knows at this moment,
    // which a driver may have stated only once the first frames came.
    const double headerRate = stream->channelInfos().sensorDataRate();
    wait(frameTime(kRecordMs, 10.0, 15000.0), !commandsFirst);
    const double recordEnd = double(QDateTime::currentMSecsSinceEpoch());
    stream->stopDAQ();
    stream->removeSink(&sink);
    const ChannelInfos infos = sink.channelInfos;
    managed->close();

    // The recording.
    ASSERT_GT(sink.samples.size(), from + 3) << "samples before " << from << ", after " << sink.samples.size();
    const std::vector<RecordingSink::Sample>& s = sink.samples;
    const size_t last = s.size() - 1;
    const int channels = infos.valueChannelCount();
    // The rate a recording's header states (none when the sensor reports
    // none), else the rate the program takes for the stream, else the
    // simulator's for a sensor whose rate the program does not know.
    const double nominalRate = infos.dataRate();
    const bool rateKnown = headerRate > 0.0 || nominalRate > 0.0;
    const double simulatorRate = kSimulatorRates.count(row.key) ? kSimulatorRates.at(row.key) : 0.0;
    const double rate = headerRate > 0.0 ? headerRate : rateKnown ? nominalRate : simulatorRate;

    if (std::getenv("NIVORA_README_ROWS_DUMP")) {
        for (const QStringList& items : sensorLines)
            std::printf("sensor line: %s\n", items.join(QLatin1Char(' ')).toUtf8().constData());
        for (int c = 0; c < channels && c < RecordingSink::kKept; ++c) {
            std::printf("channel %d %s:", c, infos.channelName(c).toUtf8().constData());
            for (size_t i = from; i < from + 12 && i <= last; ++i)
                std::printf(" %.9g", s[i].values[c]);
            std::printf("\n");
        }
    }
    // The frames: by the numbers a channel carries, or, where the values
    // carry none (a fixed value, a ramp finer than the output's digits),
    // one a sample.
    const FrameTrack track = trackFrames(s, from, channels);
    const qint64 frames = track.channel >= 0 ? track.frames.back() : qint64(last - from);
    ASSERT_GT(frames, 0);
    qint64 toldFrames = 0;
    {
        std::lock_guard<std::mutex> lock(toldLock);
        for (const auto& t : told) {
            if (t.first >= recordStart - 500.0 && t.first <= recordEnd + 500.0)
                toldFrames += NivoraQt::SensorInstance::dataLossOfReport(t.second, channels).frames;
        }
    }
    ASSERT_GT(rate, 0.0) << "neither the header nor the program knows a rate";
    const double period = 1000.0 / rate;
    const auto frameOf = [&](size_t i) {
        return track.channel >= 0 ? double(track.frames[i - from]) : double(i - from);
    };

    // The time column: each step from a sample to the next is the frames
    // between them at the sensor's rate, but where the grid came back to
    // the clock (as seldom as the reads allow: a frame that arrives earlier
    // against the rate than any before pulls the grid back, which frames
    // that jitter do about ln(n) times in n, and a loaded machine's jitter
    // is milliseconds). A
    // step is taken as on the rate within ten times the tolerance or two of
    // the 2.4e-4 ms a stamp near 1.7e12 ms resolves; the mean of those steps
    // must be the rate within 0.01 % (0.2 % for an estimate alone).
    const double tolerance = rateKnown ? 1e-4 : 2e-3;
    // On a stated rate the grid's steps are exact to the stamps' resolution:
    // a slow row's step that came back to the clock by a millisecond (its
    // first read late under load) is no step on the rate, and ten of them
    // would move the mean by a tenth of it.
    const auto onRateWindow = [&](double between) {
        const double window = std::max(10.0 * tolerance * between * period, 5e-4);
        return rateKnown ? std::min(window, std::max(0.01 * between, 5e-4)) : window;
    };
    size_t onRate = 0;
    double stepSum = 0.0;
    double framesOnRate = 0.0;
    for (size_t i = from + 1; i <= last; ++i) {
        const double between = frameOf(i) - frameOf(i - 1);
        const double step = s[i].stamp - s[i - 1].stamp;
        if (between >= 1.0 && std::fabs(step - between * period) <= onRateWindow(between)) {
            ++onRate;
            stepSum += step;
            framesOnRate += between;
        }
    }
    const size_t steps = last - from;
    const double meanPeriod = framesOnRate > 0.0 ? stepSum / framesOnRate : 0.0;

    // The rate the frames came at, by the blocks that arrived soonest after
    // their frames in the first and in the last third of the recording: a
    // loaded machine holds blocks back, never sends them early.
    size_t early = from;
    size_t late = last;
    const size_t third = (last - from) / 3;
    for (size_t i = from; i <= last; ++i) {
        const double lead = s[i].arrived - frameOf(i) * period;
        if (i < from + third && lead < s[early].arrived - frameOf(early) * period)
            early = i;
        if (i > last - third && lead < s[late].arrived - frameOf(late) * period)
            late = i;
    }
    const double arrivalRate = (frameOf(late) - frameOf(early)) * 1000.0 / (s[late].arrived - s[early].arrived);

    double worstLate = -1e300;
    std::vector<double> lags;
    for (size_t i = from; i <= last; ++i) {
        worstLate = std::max(worstLate, s[i].stamp - s[i].arrived);
        if (i == last || s[i + 1].arrived != s[i].arrived)
            lags.push_back(s[i].arrived - s[i].stamp);
    }
    std::nth_element(lags.begin(), lags.begin() + lags.size() / 2, lags.end());
    const double medianLag = lags[lags.size() / 2];
    // The column first to last, corrections and all.
    const double spanError = (s[last].stamp - s[from].stamp) / (frameOf(last) * period) - 1.0;
    std::printf("%s: type %d, %d channels, header %.6g Hz (%.6g Hz at the run's start), nominal %.6g Hz, %.0f frames, "
                "%zu of %zu steps on the "
                "rate, their mean %.7g Hz (%+.4f %%), the column's span %+.4f %%, the frames came at %.6g Hz, "
                "missing %lld, told %lld, latest %.3f ms, median lag %.1f ms, frame channel %d\n",
                row.key.c_str(), type, channels, headerRate, infos.sensorDataRate(), nominalRate, frameOf(last), onRate,
                steps, meanPeriod > 0.0 ? 1000.0 / meanPeriod : 0.0,
                meanPeriod > 0.0 ? (period / meanPeriod - 1.0) * 100.0 : 0.0, spanError * 100.0, arrivalRate,
                static_cast<long long>(track.missing), static_cast<long long>(toldFrames), worstLate, medianLag,
                track.channel);

    EXPECT_EQ(0, track.backwards) << "frames repeated or out of order";
    EXPECT_LE(track.missing, toldFrames) << "frames missing that the driver did not tell";
    EXPECT_GE(double(onRate), 0.98 * double(steps) - 2.0 - std::log(double(std::max<size_t>(steps, 1))))
        << "steps off the sensor's rate of " << rate << " Hz";
    EXPECT_NEAR(period, meanPeriod, tolerance * period)
        << "the time column's rate " << 1000.0 / meanPeriod << " Hz, the sensor's " << rate << " Hz";
    EXPECT_NEAR(rate, arrivalRate, 0.03 * rate) << "the frames came at " << arrivalRate << " Hz";
    EXPECT_LE(worstLate, 0.0) << "a sample stamped after it arrived";
    // Behind the clock by what a loaded machine may hold frames back, no more.
    EXPECT_LT(medianLag, 1000.0) << "the stamps lie behind the clock";

    // The sensor, when the recording began and how the sensor is linked.
    ASSERT_FALSE(sensorLines.isEmpty()) << "the header has no sensor line";
    const QStringList& first = sensorLines.first();
    const QString line = first.join(QLatin1Char(' '));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(first.first().startsWith(QLatin1String("SensorTypeName:")) &&
                first.first() != QLatin1String("SensorTypeName:"))
        << line.toStdString();
    for (const char* item : {"RecordingDate:", "IP_Interface:"})
        EXPECT_TRUE(std::any_of(first.begin(), first.end(), [item](const QString& s) { return s.startsWith(item); }))
            << item << " missing in " << line.toStdString();
    // A key with "=" or a blank in it is two answers the driver ran together.
    const QRegularExpression glued(QStringLiteral("[=\\s]"));
    for (const QString& item : first) {
        const bool gluedKey = item.section(QLatin1Char(':'), 0, 0).contains(glued);
        EXPECT_FALSE(gluedKey) << item.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ReadmeRowTest, ::testing::ValuesIn(tableRows()),
                         [](const ::testing::TestParamInfo<ReadmeRow>& info) { return info.param.key; });

}  // namespace
