// The program's message lines: in the log file, on standard error and in the
// driver log of the instance in use.
#include "General/AppLogger.h"
#include "General/StatusBar.h"

#include "Support/ProgramTestSupport.h"

#include "NivoraQt/SensorInstance.h"
#include "NivoraQt/ShellRules.h"

#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

Q_LOGGING_CATEGORY(lcLoggerTest, "Sorvex.LoggerTest")

namespace {

const QString kTime = QStringLiteral(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})");

QStringList fileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Each test starts with the logger off and installed, and leaves it so.
class AppLoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        AppLogger::instance().setEnabled(false);
        AppLogger::instance().setSensorInstance(nullptr);
        AppLogger::install();
    }
    void TearDown() override
    {
        AppLogger::instance().setEnabled(false);
        AppLogger::instance().setSensorInstance(nullptr);
        AppLogger::restore();
    }
    QString path(const char* name) const { return m_folder.filePath(name); }

    QTemporaryDir m_folder;
};

TEST(AppLoggerNames, FunctionFieldAndTypeNames)
{
    const struct {
        const char* signature;
        const char* name;
    } cases[] = {
        {"void __cdecl NivoraQt::SensorFinder::startSearchInternal(enum NivoraQt::SensorType,bool,const class "
         "QString &,bool,bool)",
         "NivoraQt::SensorFinder::startSearchInternal"},
        {"void StatusBar::setStatusText(const QString&, LogMessageType, bool, int)", "StatusBar::setStatusText"},
        {"SignalSample XJDataBuffer::operator[](quint64) const", "XJDataBuffer::operator[]"},
        {"void Holder<class Item>::take(int)", "Item>::take"},
        {"main", "main"},
        {"int main", "main"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QByteArray(c.name), AppLogger::functionName(c.signature)) << c.signature;
    EXPECT_EQ(QByteArray(), AppLogger::functionName(nullptr));

    EXPECT_EQ("debug", AppLogger::messageTypeName(QtDebugMsg));
    EXPECT_EQ("warning", AppLogger::messageTypeName(QtWarningMsg));
    EXPECT_EQ("critical", AppLogger::messageTypeName(QtCriticalMsg));
    EXPECT_EQ("fatal", AppLogger::messageTypeName(QtFatalMsg));
    EXPECT_EQ("info", AppLogger::messageTypeName(QtInfoMsg));
    EXPECT_EQ("", AppLogger::messageTypeName(static_cast<QtMsgType>(42)));
}

TEST_F(AppLoggerTest, AStatusMessageIsOneLineInTheFileAndOnStandardError)
{
    const QString log = path("program.log");
    AppLogger::instance().setFileName(log);
    AppLogger::instance().setEnabled(true);
    std::string errors;
    {
        StderrCapture capture;
        StatusBar::instance()->setStatusText("x", LogInfo);
        QMessageLogger(nullptr, 0, nullptr).info("plain");
        qCCritical(lcLoggerTest).noquote() << QString::fromUtf8("\xC2\xB5m \xE2\x82\xAC");
        errors = capture.text();
    }
    StatusBar::destroyInstance();
    AppLogger::instance().setEnabled(false);

    const QStringList lines = fileLines(log);
    ASSERT_EQ(3, lines.size()) << lines.join('\n').toStdString();
    const QRegularExpression statusLine("^" + kTime +
                                        R"(, \d+ *, info    , Sorvex\.StatusBar, StatusBar::setStatusText: "x"$)");
    EXPECT_TRUE(statusLine.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(QRegularExpression("^" + kTime + R"(, \d+ *, info    , default, : plain$)").match(lines[1]).hasMatch())
        << lines[1].toStdString();
    EXPECT_TRUE(QRegularExpression("^" + kTime +
                                   ", \\d+ *, critical, Sorvex\\.LoggerTest, "
                                   "\\S*AppLoggerTest_AStatusMessageIsOneLineInTheFileAndOnStandardError_"
                                   "Test::TestBody: " +
                                   QString::fromUtf8("\xC2\xB5m \xE2\x82\xAC") + "$")
                    .match(lines[2])
                    .hasMatch())
        << lines[2].toStdString();
    // The thread id fills five columns at least, the type eight.
    const QStringList fields = lines[0].split(", ");
    ASSERT_GE(fields.size(), 3);
    EXPECT_GE(fields[1].size(), 5);
    EXPECT_EQ(QString::number(fields[1].trimmed().toLong()), fields[1].trimmed());

    const QStringList errorLines = QString::fromUtf8(errors.c_str()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(3, errorLines.size()) << errors;
    EXPECT_TRUE(statusLine.match(errorLines[0]).hasMatch()) << errorLines[0].toStdString();
    EXPECT_EQ(lines[2], errorLines[2]);
}

TEST_F(AppLoggerTest, WithLoggingOffNoFileIsWrittenButStandardErrorStillIs)
{
    const QString log = path("off.log");
    AppLogger::instance().setFileName(log);
    StderrCapture capture;
    qCWarning(lcLoggerTest) << "while off";
    EXPECT_FALSE(QFile::exists(log));
    EXPECT_NE(std::string::npos, capture.text().find(", warning , Sorvex.LoggerTest, ")) << capture.text();
    EXPECT_NE(std::string::npos, capture.text().find("::TestBody: while off\n"));
}

TEST_F(AppLoggerTest, EveryOpenStartsTheFileAfreshAndAFailedOneIsRetried)
{
    StderrCapture quiet;
    const QString log = path("again.log");
    AppLogger::instance().setFileName(log);
    AppLogger::instance().setEnabled(true);
    qCInfo(lcLoggerTest) << "first";
    AppLogger::instance().setEnabled(true);
    qCInfo(lcLoggerTest) << "second";
    AppLogger::instance().setEnabled(false);
    QStringList lines = fileLines(log);
    ASSERT_EQ(1, lines.size());
    EXPECT_TRUE(lines[0].endsWith(": second"));

    // A folder that does not exist: nothing reaches a file, nothing fails.
    AppLogger::instance().setFileName(path("missing/folder/x.log"));
    AppLogger::instance().setEnabled(true);
    qCInfo(lcLoggerTest) << "lost";
    EXPECT_FALSE(QFile::exists(path("missing/folder/x.log")));
    // A new name while enabled retries.
    AppLogger::instance().setFileName(log);
    qCInfo(lcLoggerTest) << "third";
    AppLogger::instance().setEnabled(false);
    lines = fileLines(log);
    ASSERT_EQ(1, lines.size());
    EXPECT_TRUE(lines[0].endsWith(": third"));
}

TEST_F(AppLoggerTest, LinesOfManyThreadsStayWhole)
{
    const QString log = path("threads.log");
    AppLogger::instance().setFileName(log);
    AppLogger::instance().setEnabled(true);
    constexpr int kThreads = 4;
    constexpr int kMessages = 10000;
    {
        StderrCapture quiet;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t]() {
                for (int i = 0; i < kMessages; ++i)
                    qCInfo(lcLoggerTest).noquote() << "thread" << t << "message" << i << QString(40, QChar('a' + t));
            });
        }
        for (std::thread& thread : threads)
            thread.join();
    }
    AppLogger::instance().setEnabled(false);

    const QStringList lines = fileLines(log);
    ASSERT_EQ(kThreads * kMessages, lines.size());
    const QRegularExpression pattern(
        "^" + kTime + R"(, \d+ *, info    , Sorvex\.LoggerTest, \S+: thread (\d) message (\d+) ([a-d]{40})$)");
    std::vector<int> next(kThreads, 0);
    for (const QString& line : lines) {
        const QRegularExpressionMatch match = pattern.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        const int thread = match.captured(1).toInt();
        EXPECT_EQ(next[thread], match.captured(2).toInt()) << "each thread's lines in order";
        EXPECT_EQ(QString(40, QChar('a' + thread)), match.captured(3));
        ++next[thread];
    }
}

TEST_F(AppLoggerTest, InstallingTwiceStillRestoresTheFirstHandler)
{
    AppLogger::restore();
    MessageCapture capture;
    AppLogger::install();
    AppLogger::install();
    {
        StderrCapture quiet;
        qCInfo(lcLoggerTest) << "to the logger";
    }
    EXPECT_FALSE(capture.contains("to the logger"));
    AppLogger::restore();
    qCInfo(lcLoggerTest) << "to the first handler";
    EXPECT_TRUE(capture.contains("to the first handler"));
    AppLogger::install();
}

TEST_F(AppLoggerTest, TheDriverLogOfTheInstanceInUseGetsTheShortLine)
{
    const QString driverLog = path("driver.log");
    const QString log = path("program.log");
    StderrCapture quiet;
    {
        NivoraQt::SensorInstance sensor(49, 0);
        ASSERT_TRUE(sensor.hasHandle());
        QString error;
        ASSERT_EQ(0, sensor.enableLogging(driverLog, 0, &error)) << error.toStdString();
        // The access layer names the instance through its registration point.
        NivoraQt::setProgramLoggerInstance(&sensor);
        EXPECT_EQ(&sensor, AppLogger::instance().sensorInstance());

        qCWarning(lcLoggerTest) << "not mirrored while logging is off";
        AppLogger::instance().setFileName(log);
        AppLogger::instance().setEnabled(true);
        qCWarning(lcLoggerTest).noquote() << "mirrored 50%s";
        AppLogger::instance().setEnabled(false);
        EXPECT_EQ(0, sensor.disableLogging(&error)) << error.toStdString();
    }
    EXPECT_EQ(nullptr, AppLogger::instance().sensorInstance()) << "a destroyed instance is withdrawn";

    QFile file(driverLog);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_FALSE(text.contains("not mirrored"));
    const QRegularExpression mirrored(", Sorvex, " + kTime +
                                      R"(, warning , Sorvex\.LoggerTest, \S+: mirrored 50%s\r\n)");
    EXPECT_TRUE(mirrored.match(text).hasMatch()) << text.toStdString();
    const QStringList lines = fileLines(log);
    ASSERT_EQ(1, lines.size());
    EXPECT_TRUE(lines[0].endsWith(": mirrored 50%s"));
}

// A lost sensor repeats one error at every read: the flood is one line and
// its count, in the file and on standard error alike.
TEST_F(AppLoggerTest, ARepeatedMessageIsWrittenOnceWithItsCount)
{
    const QString log = path("repeats.log");
    AppLogger::instance().setFileName(log);
    AppLogger::instance().setEnabled(true);
    std::string errors;
    {
        StderrCapture capture;
        for (int i = 0; i < 150; ++i)
            StatusBar::instance()->setStatusText("Data_Avail:: -7 (ERR_HW_COMMUNICATION): closed", LogError);
        // Equal text of another type or category is another message.
        qCCritical(lcLoggerTest).noquote() << "\"Data_Avail:: -7 (ERR_HW_COMMUNICATION): closed\"";
        qCInfo(lcLoggerTest) << "single";
        qCInfo(lcLoggerTest) << "twice";
        qCInfo(lcLoggerTest) << "twice";
        // A new file: the count goes into the old one.
        AppLogger::instance().setEnabled(false);
        errors = capture.text();
    }
    StatusBar::destroyInstance();

    const QStringList lines = fileLines(log);
    ASSERT_EQ(6, lines.size()) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].endsWith(R"(StatusBar::setStatusText: "Data_Avail:: -7 (ERR_HW_COMMUNICATION): closed")"))
        << lines[0].toStdString();
    EXPECT_TRUE(QRegularExpression("^" + kTime +
                                   R"(, \d+ *, critical, Sorvex\.StatusBar, StatusBar::setStatusText: )"
                                   R"("Data_Avail:: -7 \(ERR_HW_COMMUNICATION\): closed" \(repeated 149 times\)$)")
                    .match(lines[1])
                    .hasMatch())
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains("Sorvex.LoggerTest")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].endsWith(": single"));
    EXPECT_TRUE(lines[4].endsWith(": twice"));
    EXPECT_TRUE(lines[5].endsWith(": twice (repeated 1 time)")) << lines[5].toStdString();
    const QStringList errorLines = QString::fromUtf8(errors.c_str()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(6, errorLines.size()) << errors;
    EXPECT_EQ(lines[1], errorLines[1]);
}

// A flood that goes on is counted once per window, so the log still shows
// it is going on; the count includes the repetition that closed the window.
TEST_F(AppLoggerTest, ARepetitionAfterTheWindowWritesTheCount)
{
    const QString log = path("window.log");
    AppLogger::instance().setFileName(log);
    AppLogger::instance().setEnabled(true);
    {
        StderrCapture quiet;
        qCWarning(lcLoggerTest) << "again";
        qCWarning(lcLoggerTest) << "again";
        qCWarning(lcLoggerTest) << "again";
        // The window is over for the next one.
        AppLogger::instance().setRepeatWindow(0);
        qCWarning(lcLoggerTest) << "again";
        qCWarning(lcLoggerTest) << "again";
        AppLogger::instance().setRepeatWindow(10000);
    }
    AppLogger::instance().setEnabled(false);
    const QStringList lines = fileLines(log);
    ASSERT_EQ(3, lines.size()) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].endsWith(": again"));
    EXPECT_TRUE(lines[1].endsWith(": again (repeated 3 times)")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(": again")) << lines[2].toStdString();
}

}  // namespace
