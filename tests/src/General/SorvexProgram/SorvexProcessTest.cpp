// The built program in processes of its own, offscreen, with settings and
// data folders of the test's own: what ends it, and what it leaves in its
// INI file.
#include "AsciiSensorSim.h"
#include "Support/TestWait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

#include <gtest/gtest.h>

namespace {

class SorvexProcess {
public:
    explicit SorvexProcess(const QString& lang = QStringLiteral("C.UTF-8"))
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        env.remove(QStringLiteral("LC_ALL"));
        env.remove(QStringLiteral("LC_MESSAGES"));
        env.insert(QStringLiteral("LANG"), lang);
        env.remove(QStringLiteral("SORVEX_SCREENSHOT"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
    }
    ~SorvexProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QString iniPath() const { return m_dir.path() + QStringLiteral("/config/Veltrana/Sorvex.ini"); }
    QString folder() const { return m_dir.path(); }
    void setEnvironment(const QString& name, const QString& value)
    {
        QProcessEnvironment env = m_process.processEnvironment();
        env.insert(name, value);
        m_process.setProcessEnvironment(env);
    }
    bool start(const QStringList& arguments)
    {
        m_process.start(QStringLiteral(SORVEX_EXECUTABLE), arguments);
        return m_process.waitForStarted(10000);
    }
    // Ends a running program as a service stop would, once its settings
    // file is there (written while the window is built).
    int terminate(int signal = SIGTERM)
    {
        for (int i = 0; i < 600 && !QFileInfo::exists(iniPath()); ++i)
            QThread::msleep(50);
        // Into its event loop.
        QThread::msleep(1500);
        ::kill(pid_t(m_process.processId()), signal);
        return finish();
    }
    int finish()
    {
        if (!m_process.waitForFinished(30000))
            return -1000;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1001;
    }
    QString output() { return QString::fromLocal8Bit(m_process.readAll()); }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
};

TEST(SorvexProcess, DashHelpPrintsTheCommandLineAndEndsWithZero)
{
    for (const char* option : {"--help", "-h"}) {
        SorvexProcess sorvex;
        ASSERT_TRUE(sorvex.start({QString::fromLatin1(option)}));
        EXPECT_EQ(sorvex.finish(), 0) << option;
        const QString text = sorvex.output();
        EXPECT_TRUE(
            text.startsWith(QStringLiteral("Options:\n  /SENSOR=<sensor>,<IP_Interface>,<interfaceSpecific>\n")))
            << option << qPrintable(text);
        EXPECT_TRUE(text.contains(QStringLiteral("  /URL=<url to website>\n"))) << option;
        EXPECT_FALSE(text.contains(QLatin1Char('\r'))) << option;
        EXPECT_FALSE(text.contains(QStringLiteral("/D=<installation path>"))) << option;
    }
}

TEST(SorvexProcess, UnknownDashOptionEndsWithOne)
{
    for (const char* option : {"-x", "--x"}) {
        SorvexProcess sorvex;
        ASSERT_TRUE(sorvex.start({QString::fromLatin1(option)}));
        EXPECT_EQ(sorvex.finish(), 1) << option;
        EXPECT_TRUE(sorvex.output().contains(QStringLiteral("x"))) << option;
    }
}

// The help box is a loop of its own before the window shows: a request to
// end reaches the program there too, and the window never shows.
TEST(SorvexProcess, TerminationSignalsEndTheProgramDuringTheHelpBox)
{
    for (int signal : {SIGTERM, SIGINT}) {
        SorvexProcess sorvex;
        ASSERT_TRUE(sorvex.start({QStringLiteral("/HELP")}));
        EXPECT_EQ(sorvex.terminate(signal), 0) << signal << sorvex.output().toStdString();
    }
}

TEST(SorvexProcess, SplitSwitchStaysInTheIniFile)
{
    SorvexProcess sorvex;
    ASSERT_TRUE(sorvex.start({QStringLiteral("/CSVSplitAfterLines=5000")}));
    EXPECT_EQ(sorvex.terminate(), 0) << sorvex.output().toStdString();
    QSettings ini(sorvex.iniPath(), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("CSVControl"));
    EXPECT_EQ(ini.value(QStringLiteral("SplitSize")).toInt(), 5000);
    EXPECT_EQ(ini.value(QStringLiteral("SplitUnit")).toInt(), 0);
    EXPECT_TRUE(ini.value(QStringLiteral("SplitEnabled")).toBool());
    ini.endGroup();
    // The window's own settings were written at the end.
    EXPECT_TRUE(ini.contains(QStringLiteral("geometry")));
    EXPECT_TRUE(ini.contains(QStringLiteral("distanceUnit")));
}

TEST(SorvexProcess, FirstStartUnderAnUnofferedLocaleIsEnglish)
{
    SorvexProcess sorvex(QStringLiteral("fr_FR.UTF-8"));
    ASSERT_TRUE(sorvex.start({}));
    EXPECT_EQ(sorvex.terminate(), 0) << sorvex.output().toStdString();
    QSettings ini(sorvex.iniPath(), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("lang")).toString(), QStringLiteral("en"));
    const QString logs = ini.value(QStringLiteral("logFileDir")).toString();
    EXPECT_TRUE(logs.endsWith(QStringLiteral("/data/Veltrana/Sorvex/SorvexLogs"))) << logs.toStdString();
    EXPECT_TRUE(QDir(logs).exists());
}

}  // namespace

// The start-up measurement's mark: once the view drew the first samples of a
// sensor given on the command line, the monotonic clock's milliseconds are in
// the file, between the start and the moment the test finds them.
TEST(SorvexProcess, FirstPlotStampIsWrittenOnceSamplesAreDrawn)
{
    NivoraSim::AsciiSensorSim sim;
    std::string error;
    ASSERT_TRUE(sim.LoadModel("PRX4986", &error)) << error;
    ASSERT_TRUE(sim.StartPty());
    SorvexProcess sorvex;
    const QString stamp = sorvex.folder() + QStringLiteral("/first-plot");
    sorvex.setEnvironment(QStringLiteral("SORVEX_FIRST_PLOT_STAMP"), stamp);
    QElapsedTimer clock;
    clock.start();
    const qint64 started = clock.msecsSinceReference();
    ASSERT_TRUE(sorvex.start({QStringLiteral("/SENSOR=PRX4986,RS232,") + QString::fromStdString(sim.PortPath()) +
                              QStringLiteral(",115200")}));
    EXPECT_TRUE(WaitUntil([&]() { return QFileInfo(stamp).size() > 0; }, 60000, 20)) << qPrintable(sorvex.output());
    QElapsedTimer now;
    now.start();
    QFile file(stamp);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    bool ok = false;
    const qint64 drawn = file.readAll().trimmed().toLongLong(&ok);
    ASSERT_TRUE(ok);
    EXPECT_GT(drawn, started);
    EXPECT_LE(drawn, now.msecsSinceReference());
    EXPECT_EQ(sorvex.terminate(), 0);
}
