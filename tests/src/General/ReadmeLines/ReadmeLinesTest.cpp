// Every row of the README's table of simulated sensors, run as a user runs
// it: the simulator line, then Sorvex (offscreen) with the row's arguments
// and the pseudo-terminal the simulator printed. Sorvex writes its window's
// picture once its plot drew the newest sample inside its time axis
// (SORVEX_SCREENSHOT) and ends with 0 when the plot still shows it then; a
// row passes when that picture came within the limit. The pictures stay in the
// artifact folder. Each row runs in a network namespace of its own, so its
// fixed TCP port meets no other run's.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct ReadmeRow {
    std::string name;
    QString simulator;
    QString arguments;
};

// The rows of the table headed "| family | simulator | Sorvex |": the code
// of its simulator cell, and its Sorvex cell without "./run.sh".
std::vector<ReadmeRow> readmeRows()
{
    std::vector<ReadmeRow> rows;
    QFile file(QStringLiteral(SORVEX_README));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return rows;
    QTextStream in(&file);
    bool inTable = false;
    static const QRegularExpression code(QStringLiteral("`([^`]*)`"));
    static const QRegularExpression notName(QStringLiteral("[^A-Za-z0-9]+"));
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1String("| family | simulator | Sorvex |"))) {
            inTable = true;
            continue;
        }
        if (!inTable || line.startsWith(QLatin1String("|---")))
            continue;
        if (!line.startsWith(QLatin1Char('|')))
            break;
        const QStringList cells = line.split(QLatin1Char('|'), Qt::SkipEmptyParts);
        if (cells.size() < 3)
            continue;
        const QString simulator = code.match(cells.at(1)).captured(1).trimmed();
        QString arguments = code.match(cells.at(2)).captured(1).trimmed();
        arguments.remove(QRegularExpression(QStringLiteral("^\\./run\\.sh\\s+")));
        // The model after "--model", else the name of the map or state file.
        QStringList words = simulator.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.value(words.size() - 1) == QLatin1String("&"))
            words.removeLast();
        const int modelAt = words.indexOf(QStringLiteral("--model"));
        const QString model =
            modelAt >= 0 && modelAt + 1 < words.size()
                ? words.at(modelAt + 1)
                : words.value(words.size() - 1).section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0);
        QString name = model;
        name.replace(notName, QStringLiteral("_"));
        // A model named twice keeps its rows apart.
        int seen = 0;
        for (const ReadmeRow& earlier : rows)
            seen += QString::fromStdString(earlier.name).section(QLatin1String("_row"), 0, 0) == name ? 1 : 0;
        if (seen > 0)
            name += QStringLiteral("_row%1").arg(seen + 1);
        rows.push_back({name.toStdString(), simulator, arguments});
    }
    return rows;
}

void PrintTo(const ReadmeRow& row, std::ostream* out)
{
    *out << row.simulator.toStdString() << " / " << row.arguments.toStdString();
}

class ReadmeLine : public ::testing::TestWithParam<ReadmeRow> {};

TEST(ReadmeTable, HasTheRowsOfEveryFamily)
{
    const std::vector<ReadmeRow> rows = readmeRows();
    ASSERT_FALSE(rows.empty()) << "no table in " << SORVEX_README;
    for (const ReadmeRow& row : rows) {
        EXPECT_FALSE(row.simulator.isEmpty()) << row.name;
        EXPECT_FALSE(row.arguments.isEmpty()) << row.name;
    }
}

TEST_P(ReadmeLine, PlotsWithinTheLimit)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a network namespace of its own needs root";
    const ReadmeRow& row = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir().mkpath(QStringLiteral(SORVEX_ARTIFACT_DIR));
    const QString shot = QStringLiteral(SORVEX_ARTIFACT_DIR "/%1.png").arg(QString::fromStdString(row.name));
    QFile::remove(shot);

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    // The limit holds for a start-up on a loaded two-core machine.
    const int limitS = 150;
    run.start(QStringLiteral("unshare"),
              {QStringLiteral("--net"), QStringLiteral("--"), QStringLiteral("sh"),
               QStringLiteral(SORVEX_SOURCE_DIR "/tests/src/General/ReadmeLines/readme-line.sh"),
               QStringLiteral(SORVEX_SOURCE_DIR), QStringLiteral(SORVEX_BINARY_DIR), shot, QString::number(limitS),
               dir.path() + QStringLiteral("/row"), row.simulator, row.arguments});
    ASSERT_TRUE(run.waitForStarted(10000));
    ASSERT_TRUE(run.waitForFinished((limitS + 90) * 1000)) << row.simulator.toStdString();
    const QString output = QString::fromLocal8Bit(run.readAll());
    QFile simulatorLog(dir.path() + QStringLiteral("/row.sim"));
    const QString simulated =
        simulatorLog.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(simulatorLog.read(2000)) : QString();
    EXPECT_EQ(0, run.exitCode()) << row.simulator.toStdString() << "\n"
                                 << row.arguments.toStdString() << "\n"
                                 << output.toStdString() << "\nsimulator: " << simulated.toStdString();
    EXPECT_TRUE(QFile::exists(shot)) << "values were drawn inside the time axis";
}

INSTANTIATE_TEST_SUITE_P(Readme, ReadmeLine, ::testing::ValuesIn(readmeRows()),
                         [](const ::testing::TestParamInfo<ReadmeRow>& info) { return info.param.name; });

}  // namespace
