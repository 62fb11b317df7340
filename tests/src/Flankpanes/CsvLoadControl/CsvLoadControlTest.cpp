// The replay chooser: the connection request for a chosen file, expert
// mode with its speed, the file named on the command line and the dialog's
// filter.
#include "Flankpanes/CsvLoadControl/csvloadcontrol.h"

#include "SidebarTestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace sidebartest;

// Answers the file dialog with a fixed path and keeps what it was asked.
class AnsweringLoadControl : public CsvLoadControl {
public:
    // The default argument list holds only a program name, so a control built without arguments
    // has no /CSV= entry to act on.
    explicit AnsweringLoadControl(const QStringList& arguments = {"prog"}) : CsvLoadControl(arguments, nullptr) {}
    QString answer;
    QString askedFolder;
    QString askedFilter;

protected:
    // Called by the control in place of the real dialog, so a click on the path button returns at
    // once. An empty answer plays the cancelled dialog.
    QString askForFile(const QString&, const QString& folder, const QString& filter) override
    {
        askedFolder = folder;
        askedFilter = filter;
        return answer;
    }
};

class CsvLoadControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // QSignalSpy can only record an argument whose type is known to the meta-type system, and
        // the tests read the SensorInfo back out of the spy.
        qRegisterMetaType<NivoraQt::SensorInfo>();
        ASSERT_TRUE(m_files.isValid());
        // On Linux QStandardPaths takes the user's data folder from this variable. It is set
        // before a test builds its control, so such paths point into the temporary folder.
        qputenv("XDG_DATA_HOME", m_files.path().toLocal8Bit());
        // Both the folder and the file name contain a blank. The command line test depends on it,
        // because it splits the path at the first one.
        m_recording = m_files.filePath("my recordings/protocol one.csv");
        ASSERT_TRUE(QDir().mkpath(m_files.filePath("my recordings")));
        // Opening for writing creates the file, and it stays empty: a request is expected for a
        // recording that exists, whatever it contains.
        QFile file(m_recording);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The environment belongs to the whole process, so the variable must not outlive the test.
    void TearDown() override { qunsetenv("XDG_DATA_HOME"); }

    ScopedSettingsFolder m_settings;
    QTemporaryDir m_files;
    QString m_recording;
};

TEST_F(CsvLoadControlTest, AChosenFileIsReplayedAtOnce)
{
    AnsweringLoadControl sidebar;
    EXPECT_FALSE(sidebar.isExpertMode());
    EXPECT_TRUE(sidebar.form()->expertWidget->isHidden());
    EXPECT_TRUE(sidebar.collapsed());
    EXPECT_EQ("$CsvLoadControl$", sidebar.title());
    QSignalSpy requests(&sidebar, &CsvLoadControl::connectDirectly);

    sidebar.answer.clear();  // a cancelled dialog
    sidebar.form()->pathButton->click();
    EXPECT_EQ(0, requests.size());
    EXPECT_TRUE(sidebar.form()->fromPath->text().isEmpty());
    // No folder has been stored at this point, so the dialog is offered the default one.
    EXPECT_TRUE(sidebar.askedFolder.endsWith("/Protocols")) << sidebar.askedFolder.toStdString();
    EXPECT_EQ("CSV-Files (*.csv *.txt)", sidebar.askedFilter);

    sidebar.answer = m_recording;
    sidebar.form()->pathButton->click();
    ASSERT_EQ(1, requests.size());
    const auto info = requests.at(0).at(0).value<NivoraQt::SensorInfo>();
    EXPECT_EQ(99999, info.sensorType());
    EXPECT_EQ(99999, info.value("IP_SensorType").toInt());
    EXPECT_EQ("Protocol", info.value("IP_Interface").toString());
    EXPECT_EQ(-1, info.value("IP_InterfaceIdx").toInt());
    EXPECT_EQ(3, info.value("IP_ReplaySpeed").toInt());
    EXPECT_EQ(m_recording, info.value("IP_FilePaths").toString());
    // The folder is remembered, not the file, and without expert mode this happens along with the
    // request.
    EXPECT_EQ(m_files.filePath("my recordings"), QSettings().value("CSVControl/LoadFilePath").toString());

    // The next dialog starts in the folder of the last replay.
    sidebar.answer.clear();
    sidebar.form()->pathButton->click();
    EXPECT_EQ(m_files.filePath("my recordings"), sidebar.askedFolder);

    // A file that went away meanwhile: nothing is requested.
    QFile::remove(m_recording);
    sidebar.answer = m_recording;
    sidebar.form()->pathButton->click();
    // The spy is never cleared, so the count of 1 is still the request from the first replay.
    EXPECT_EQ(1, requests.size());
}

TEST_F(CsvLoadControlTest, ExpertModeWaitsForTheLoadButton)
{
    // Both settings have to be in place before the control is constructed, as the checks right
    // after construction expect them to be applied.
    QSettings().setValue("csvexpert", true);
    QSettings().setValue("replaySpeed", 2);
    {
        AnsweringLoadControl sidebar;
        ASSERT_TRUE(sidebar.isExpertMode());
        EXPECT_FALSE(sidebar.form()->expertWidget->isHidden());
        EXPECT_EQ(2, sidebar.form()->playSpeedCombo->currentIndex());
        EXPECT_FALSE(sidebar.form()->loadFromGivenFileNames->isEnabled());
        QSignalSpy requests(&sidebar, &CsvLoadControl::connectDirectly);
        sidebar.answer = m_recording;
        sidebar.form()->pathButton->click();
        EXPECT_EQ(0, requests.size());
        ASSERT_TRUE(sidebar.form()->loadFromGivenFileNames->isEnabled());
        // The stored speed is 2, so a 0 in the request and in the settings shows that this choice
        // was used.
        sidebar.form()->playSpeedCombo->setCurrentIndex(0);
        sidebar.retranslate();
        EXPECT_EQ(0, sidebar.form()->playSpeedCombo->currentIndex()) << "a language change keeps the speed";
        sidebar.form()->loadFromGivenFileNames->click();
        ASSERT_EQ(1, requests.size());
        EXPECT_EQ(0, requests.at(0).at(0).value<NivoraQt::SensorInfo>().value("IP_ReplaySpeed").toInt());
    }
    // Read after the inner block has destroyed the control, so the chosen speed must have
    // outlasted it.
    EXPECT_EQ(0, QSettings().value("replaySpeed").toInt());
}

TEST_F(CsvLoadControlTest, AFileNamedOnTheCommandLine)
{
    struct Case {
        const char* name;
        QStringList arguments;
        bool requested;
    };
    // The folder is cut at the blank: "<temp>/my" and "recordings/protocol one.csv" joined by one
    // blank give the path in m_recording.
    const QString folder = m_files.filePath("my");
    const Case cases[] = {
        {"missing file", {"prog", "/CSV=missing.csv"}, false},
        {"a path with a blank over two arguments", {"prog", "/CSV=" + folder, "recordings/protocol one.csv"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one settings folder, so a path left by an earlier case could satisfy the
        // check at the end of the loop.
        QSettings().remove("CSVControl/LoadFilePath");
        QElapsedTimer clock;
        clock.start();
        AnsweringLoadControl sidebar(c.arguments);
        // The spy can only be attached once the constructor has returned. It misses nothing
        // because the request is sent later, from the event loop.
        QSignalSpy requests(&sidebar, &CsvLoadControl::connectDirectly);
        EXPECT_EQ(0, requests.size()) << "not before the event loop runs";
        // The wait ends with the signal, so the long limit costs time only on failure. The missing
        // file uses up its full second, twice the 500 ms delay.
        const bool arrived = requests.wait(c.requested ? 20000 : 1000);
        EXPECT_EQ(c.requested, arrived);
        if (!c.requested) {
            EXPECT_TRUE(sidebar.form()->fromPath->text().isEmpty());
            continue;
        }
        // The clock started before construction, so it covers the whole delay; 490 leaves 10 ms
        // for an early timer.
        EXPECT_GE(clock.elapsed(), 490) << "500 ms after construction";
        EXPECT_EQ(m_recording, requests.at(0).at(0).value<NivoraQt::SensorInfo>().value("IP_FilePaths").toString());
        EXPECT_EQ(m_recording, sidebar.form()->fromPath->text());
        EXPECT_EQ(m_files.filePath("my recordings"), QSettings().value("CSVControl/LoadFilePath").toString());
    }
}

TEST_F(CsvLoadControlTest, RendersInsideItsWidth)
{
    // Expert mode shows the extra widgets, so their texts are measured too.
    QSettings().setValue("csvexpert", true);
    AnsweringLoadControl sidebar;
    // The control starts collapsed and has to be opened before its contents can be rendered.
    sidebar.setCollapsed(false, false);
    sidebar.form()->fromPath->setText(m_recording);
    const QImage image = renderSidebar(&sidebar, QStringLiteral("CsvLoadControl"));
    EXPECT_EQ(290, image.width());
    expectTextsInside(&sidebar);
}

}  // namespace
