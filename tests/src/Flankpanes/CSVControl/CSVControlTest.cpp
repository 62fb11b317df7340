// The recording sidebar: settings and split limits, a protocol of a live
// stream read back by Python's csv module, snapshots with their busy time,
// the header parts and the end of a recording when the sidebar goes.
#include "Flankpanes/CSVControl/csvcontrol.h"

#include "DAQ/csvworker.h"
#include "DAQ/signalsamplesource.h"
#include "Flankpanes/SignalProcessingControl/signalprocessingcontrol.h"
#include "General/SharedWidgetManager.h"
#include "General/StatusBar.h"

#include "SidebarTestSupport.h"
#include "Support/ProgramTestSupport.h"

#include "NivoraQt/SensorCatalogue.h"

#include "FakeNivora.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMutex>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeEdit>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace sidebartest;

// Runs the event loop while it waits, so that signals queued by the worker thread and the stream's
// timer get through; a plain sleep would block them. The condition is tested many times and once
// more at the end, so it must have no side effects, and one met at the last moment still counts.
bool csvControlWait(const std::function<bool()>& cond, int timeoutMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!cond() && clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return cond();
}

// "a\r\nb\r\n" splits into "a", "b" and an empty piece behind the last line end, which is removed.
// A file that cannot be opened gives an empty list, just as an empty file does, so callers check
// for that before they index.
QStringList csvControlLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Header lines begin with '#'; whatever does not is counted as a sample, a blank line inside the
// file included.
int csvControlDataLineCount(const QStringList& lines)
{
    int n = 0;
    for (const QString& line : lines)
        n += line.startsWith(QLatin1Char('#')) ? 0 : 1;
    return n;
}

// Takes the folder the sidebar asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    QString opened;

public slots:
    // QDesktopServices calls the handler by its name through the meta-object system, so this has
    // to stay a slot of a Q_OBJECT class with the name given to setUrlHandler.
    void open(const QUrl& url) { opened = url.toLocalFile(); }
};

// QIcon has no comparison of its own, so both icons are drawn at the same size and their pixels
// compared.
bool sameIcon(const QIcon& icon, const char* path)
{
    return icon.pixmap(48, 48).toImage() == QIcon(QString::fromLatin1(path)).pixmap(48, 48).toImage();
}

// 1 kHz samples of two distance channels, value n + c / 10.
XJDataBuffer kiloHertzBlock(qint64 first, int count, double t0)
{
    XJDataBuffer block(2, 0);
    for (int i = 0; i < count; ++i) {
        SignalSample s(2, 0);
        // Timestamps are in milliseconds, one per sample. With first = 250 and count = 250 the
        // block covers t0 + 250 to t0 + 499, so blocks whose first is b * count follow each other
        // without a gap.
        s.timestamp = t0 + double(first + i);
        s.values[0] = double(first + i);
        s.values[1] = double(first + i) + 0.1;
        block.appendSample(s);
    }
    return block;
}

// The rate matters to the split limits, which are derived from it. Both channels are marked as
// major, which gives each a row in the header's channel table.
ChannelInfos twoDistanceChannels(double rate = 1000.0)
{
    ChannelInfos description(2, rate, QStringLiteral("stream"));
    for (int c = 0; c < 2; ++c) {
        description.setChannelName(c, QStringLiteral("Distance %1").arg(c + 1));
        description.setOriginalUnitText(c, QStringLiteral("mm"));
        description.setChannelUnitText(c, QStringLiteral("mm"));
        description.setMajorSignal(c, true);
    }
    return description;
}

class CSVControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeNivora::reset();
        ASSERT_TRUE(m_data.isValid());
        // On Linux QStandardPaths derives the local data folder from this variable, so recordings
        // land in the temporary folder and not in the user's own.
        qputenv("XDG_DATA_HOME", m_data.path().toLocal8Bit());
        // The version is written into the first line of each recording, where the tests look for
        // it.
        QCoreApplication::setApplicationVersion(QStringLiteral("2.2.0.3918"));
        // Index 0 is the decimal point. Storing it keeps the expected texts independent of what
        // the sidebar would choose without a setting.
        QSettings().setValue(QStringLiteral("CSVControl/UseDecimalComma"), 0);
    }
    void TearDown() override
    {
        // Version and environment belong to the process and not to the fixture, so they would
        // otherwise carry over into the tests that follow.
        QCoreApplication::setApplicationVersion(QString());
        qunsetenv("XDG_DATA_HOME");
    }

    // What the page holds: the end of its chain (here the stream itself), its
    // buffer filled by its buffer sink.
    struct Page {
        // The sink takes the address of the buffer, which is why buffer is declared ahead of it:
        // members are initialised in the order of their declaration, not in that of this list.
        explicit Page(TestManagedInstance& sensor) : stream(sensor.stream), sink(&buffer)
        {
            stream->describe(twoDistanceChannels());
            stream->addSink(&sink);
        }
        // The stream belongs to the sensor and outlives the page. Without this it would keep a
        // pointer to a destroyed sink and write to it with the next block.
        ~Page() { stream->removeSink(&sink); }
        TestOutputStream* stream;
        XJDataBuffer buffer{2, 0};
        DataBufferSink sink;
    };

    // The sidebar gets plain pointers into the sensor and the page, so both have to outlive it;
    // the tests declare it after them. The mutex is the buffer sink's own, the one to hold while
    // the buffer is read or changed.
    std::unique_ptr<CSVControl> sidebar(TestManagedInstance& sensor, Page& page)
    {
        return std::make_unique<CSVControl>(page.stream, &sensor, &page.buffer, page.sink.mutex(), nullptr);
    }

    // Works out the standard folder independently of the sidebar. It reads the environment when
    // called, so it gives the temporary folder only between SetUp and TearDown.
    QString protocolsFolder() const
    {
        return QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                                        "/Protocols");
    }

    // As members these two exist before SetUp stores its first setting and last until TearDown is
    // done.
    ScopedSettingsFolder m_settings;
    QTemporaryDir m_data;
};

TEST_F(CSVControlTest, FreshAndStoredSettings)
{
    struct Case {
        const char* name;
        QVariantMap stored;
        int separator;
        int numberFormat;
        int unit;
        bool split;
    };
    // A stored index that no item has falls back to the default and is not moved to the nearest
    // item: separator 7 gives 1, not the last entry, and unit -4 gives 0.
    const Case cases[] = {
        {"fresh", {{"UseDecimalComma", 0}}, 1, 0, 0, false},
        {"stored",
         {{"CSVSeparator", 2}, {"UseDecimalComma", 1}, {"SplitUnit", 3}, {"SplitEnabled", true}},
         2,
         1,
         3,
         true},
        {"outside the items", {{"CSVSeparator", 7}, {"UseDecimalComma", 5}, {"SplitUnit", -4}}, 1, 0, 0, false},
        {"negative index", {{"CSVSeparator", -1}, {"UseDecimalComma", 0}, {"SplitUnit", 6}}, 1, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSettings settings;
        // Removes the whole group, so that a key a case does not name is really absent and not
        // left over from the case before.
        settings.remove(QStringLiteral("CSVControl"));
        for (auto it = c.stored.constBegin(); it != c.stored.constEnd(); ++it)
            settings.setValue("CSVControl/" + it.key(), it.value());
        settings.sync();
        TestManagedInstance sensor;
        Page page(sensor);
        auto csv = sidebar(sensor, page);
        Ui_CSVControl* ui = csv->form();
        EXPECT_EQ(c.separator, ui->comboColumnSeparator->currentIndex());
        EXPECT_EQ(c.numberFormat, ui->comboCSVNumberFormat->currentIndex());
        EXPECT_EQ(c.unit, ui->comboBoxSplitUnit->currentIndex());
        EXPECT_EQ(c.split, ui->checkBoxSplit->isChecked());
        EXPECT_EQ(protocolsFolder(), ui->lineEditStorageFolder->text());
        EXPECT_EQ("$CSVOutput$", csv->title());
        EXPECT_FALSE(ui->progressbar->isVisibleTo(csv.get()));
    }
}

TEST_F(CSVControlTest, SplitLimitsFollowTheUnitAndTheStream)
{
    QSettings().setValue(QStringLiteral("bufferTimeSecs"), 300);
    TestManagedInstance sensor;
    Page page(sensor);
    auto csv = sidebar(sensor, page);
    Ui_CSVControl* ui = csv->form();
    ui->checkBoxSplit->setChecked(true);
    struct Row {
        int unit;
        int minimum;
        int maximum;
        int step;
        bool spinVisible;
        bool timeVisible;
    };
    // Unit 0 comes last for two reasons: a fresh sidebar already stands on it, so selecting it
    // first would change nothing and signal nothing, and the checks after the loop need the limits
    // in lines.
    const Row rows[] = {{1, 100, 2000, 100, true, false}, {2, 1, 1440, 10, true, false},
                        {3, 1, 12, 1, true, false},       {4, 0, 100, 10, false, true},
                        {5, 1, 1, 1, false, false},       {0, 1000, 1000000, 100000, true, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.unit);
        ui->comboBoxSplitUnit->setCurrentIndex(r.unit);
        EXPECT_EQ(r.minimum, ui->spinSplitSize->minimum());
        EXPECT_EQ(r.maximum, ui->spinSplitSize->maximum());
        EXPECT_EQ(r.step, ui->spinSplitSize->singleStep());
        EXPECT_EQ(r.minimum, ui->spinSplitSize->value()) << "a new unit starts at its minimum";
        EXPECT_EQ(r.spinVisible, ui->spinSplitSize->isVisibleTo(csv.get()));
        EXPECT_EQ(r.timeVisible, ui->timeEditSplitSize->isVisibleTo(csv.get()));
    }
    EXPECT_EQ("Limit set from 1000 to 1000000 lines.", ui->spinSplitSize->toolTip());
    // 5000 is neither the minimum nor the maximum, so a check box that set the limits afresh would
    // show here as a jump back to 1000.
    ui->spinSplitSize->setValue(5000);
    ui->checkBoxSplit->setChecked(false);
    ui->checkBoxSplit->setChecked(true);
    EXPECT_EQ(5000, ui->spinSplitSize->value()) << "the check box keeps the value";

    // Faster streams and array channels move the base.
    ChannelInfos fast = twoDistanceChannels(100000.0);
    page.stream->describe(fast);
    csv->applySplitLimits();
    // The minimum in lines follows the rate: 1000 at 1 kHz, 100000 at 100 kHz. An array channel at
    // 1 kHz lowers it to 10, with 10000 as the maximum.
    EXPECT_EQ(100000, ui->spinSplitSize->minimum());
    ChannelInfos video(1, 1000.0, "video", 1);
    page.stream->describe(video);
    csv->applySplitLimits();
    EXPECT_EQ(10, ui->spinSplitSize->minimum());
    EXPECT_EQ(10000, ui->spinSplitSize->maximum());
}

TEST_F(CSVControlTest, AProtocolOfALiveStreamHoldsEverySampleBeforeTheStopClick)
{
    TestManagedInstance sensor(20, {});
    // The XP_ and XA_ entries are here to be left out: the loop over all lines further down checks
    // that neither their keys nor their values reach the file.
    sensor.sensorInstance()->setOpenParameters(
        {{"IP_Interface", "RS232"}, {"IP_Port", "/dev/ttyS3"}, {"XP_Password", "hidden"}, {"XA_Key", "also hidden"}});
    sensor.sensorInstance()->storeSensorInformation({{"SA_SerialNumber", "1234"}, {"SA_Firmware", "1.2"}}, 1);
    Page page(sensor);
    auto csv = sidebar(sensor, page);
    // The first argument is the channel, the second the number of decimals; the call order does
    // not matter. It is why the first data line ends in 0.0 and 0.1.
    csv->setChannelPrecision(1, 1);
    csv->setChannelPrecision(0, 1);
    csv->setSignalProcessingHeader({"1_Averaging:Disabled", "2_Triggering:Disabled"});
    QSignalSpy writing(csv.get(), &CSVControl::writingToFile);

    // 10 s of a 1 kHz stream, 250 samples per 30 ms tick.
    const double t0 = 1.7e12;
    constexpr int kPerBlock = 250;
    for (int b = 0; b < 40; ++b)
        page.stream->queueBlock(kiloHertzBlock(b * kPerBlock, kPerBlock, t0));
    qint64 forwarded = 0;
    // Counts what the stream has handed out. It relies on the blocks being of equal size, as the
    // signal is taken to stand for one block of 250 samples.
    QObject::connect(page.stream, &SignalOutputStream::samplesAvailable, [&]() { forwarded += kPerBlock; });
    // No events run between this and the click, so the first block is delivered after the
    // recording has started and the file begins with sample 0.
    page.stream->startDAQ(1);
    csv->form()->btnStartProtocol->click();
    ASSERT_TRUE(csv->isRecording());
    EXPECT_FALSE(csv->form()->btnSnapshot->isEnabled());
    EXPECT_TRUE(sameIcon(csv->form()->btnStartProtocol->icon(), ":/icons/sorvex_save-continuously-cancel.svg"));
    // A QProgressBar whose minimum and maximum are both 0 shows a moving bar without a percentage,
    // fitting for a recording of unknown length.
    EXPECT_EQ(0, csv->form()->progressbar->maximum()) << "busy indicator";
    ASSERT_EQ(1, writing.size());
    EXPECT_TRUE(writing.at(0).at(0).toBool());
    QThread* thread = csv->workerThread();
    ASSERT_NE(nullptr, thread);
    EXPECT_EQ("CSV Worker", thread->objectName());

    renderSidebar(csv.get(), QStringLiteral("CSVControl-recording"));
    expectTextsInside(csv.get());
    // 5000 samples are 20 of the 40 queued blocks, so the stream still has data to deliver when
    // the stop click comes.
    ASSERT_TRUE(csvControlWait([&]() { return forwarded >= 5000; }));
    csv->form()->btnStartProtocol->click();  // stop
    // Read straight after the click, before events run again, so it is exactly the number of
    // samples handed out until the stop. The stream goes on while the worker finishes; samples
    // from that time must not be in the file, and none from before may be missing.
    const qint64 beforeStop = forwarded;
    ASSERT_TRUE(csvControlWait([&]() { return !csv->isRecording() && writing.size() == 2; }));
    page.stream->stopDAQ();
    EXPECT_FALSE(writing.at(1).at(0).toBool());
    EXPECT_TRUE(csv->form()->btnSnapshot->isEnabled());
    // The recording adds a sink of its own to the stream and has to take it out again when it
    // ends.
    EXPECT_EQ(1, page.stream->sinkCount()) << "only the page's buffer sink is left";

    // The type name becomes part of a file name, where a '/' would be read as a folder.
    const QString typeName = NivoraQt::sensorTypeName(20, false).replace('/', '-').replace(' ', '-');
    const QString fileName = QStringLiteral("protocol_%1_%2.csv").arg(typeName, csv->startTimeText());
    EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.\\d{3}$")
                    .match(csv->startTimeText())
                    .hasMatch());
    const QString path = protocolsFolder() + "/" + fileName;
    const QStringList lines = csvControlLines(path);
    ASSERT_FALSE(lines.isEmpty()) << path.toStdString();
    EXPECT_EQ(beforeStop, csvControlDataLineCount(lines));
    // The lines by index: 0 the version, 1 the sensor, 2 the labels of the channel table, 3 and 4
    // the two channels, 5 the signal processing, 6 the settings, 7 the column names, and the
    // samples from 8 on.
    EXPECT_EQ("# Sorvex V2.2.0.3918", lines.at(0));
    // Parts A to E in order.
    EXPECT_TRUE(lines.at(1).startsWith("# SensorTypeName:" + NivoraQt::sensorTypeName(20, false) +
                                       "; SerialNumber:1234; RecordingDate:" + csv->startTimeText()))
        << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(1).contains("; IP_Port:/dev/ttyS3"));
    // Sensor information is written in the order of its keys, so SA_Firmware precedes
    // SA_SerialNumber although it was stored after it.
    EXPECT_TRUE(lines.at(1).endsWith("; SA_Firmware:1.2; SA_SerialNumber:1234")) << lines.at(1).toStdString();
    // Table cells are padded to 21 characters: "SignalName" has 10 and gets 11 blanks before the
    // separator.
    EXPECT_TRUE(lines.at(2).startsWith("# SignalName           ; RangeMin ")) << lines.at(2).toStdString();
    EXPECT_TRUE(lines.at(3).startsWith("# Distance 1           ; ")) << lines.at(3).toStdString();
    EXPECT_EQ("# 1_Averaging:Disabled; 2_Triggering:Disabled", lines.at(5));
    EXPECT_EQ("# Separator:$semicolon$; DecimalComma:$point$", lines.at(6));
    EXPECT_EQ("# YYYY-MM-DD date; DAQ-Time; Epoch time (ms); Distance 1 (mm); Distance 2 (mm)", lines.at(7));
    EXPECT_TRUE(lines.at(8).endsWith(";   0.0;   0.1")) << lines.at(8).toStdString();
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains("XP_") || line.contains("XA_") || line.contains("hidden"));

    QProcess python;
    // The script is found relative to this source file, so the test does not depend on the folder
    // it is started from. Its exit code is the verdict, and its output becomes the failure text.
    python.start(QStringLiteral(PYTHON3_EXECUTABLE),
                 {QFileInfo(QStringLiteral(__FILE__)).absolutePath() + "/../../DAQ/csv_fields_check.py", path});
    ASSERT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(0, python.exitCode()) << python.readAllStandardOutput().toStdString();
    // The folder of the finished recording is also stored as the place to load files from.
    EXPECT_EQ(protocolsFolder(), QSettings().value("CSVControl/LoadFilePath").toString());
}

// At the end of a recording the file's name stays in view in the past
// tense, also with a driver's warning beside it and after the status line
// cleared "Writing to"; a message that took its place (a loss) is left alone.
TEST_F(CSVControlTest, WrittenToFollowsWritingToAlsoWithAWarningBesideIt)
{
    // Every message is shown: a second passes between any two.
    static qint64 now = 0;
    StatusBar::setClockForTesting([]() { return now += 1000000000; });
    // An ASSERT that fails leaves the test early; the guard restores the real clock on that path
    // too, which a call at the end of the body would not.
    const auto restoreClock = qScopeGuard([]() { StatusBar::setClockForTesting(nullptr); });
    TestManagedInstance sensor;
    Page page(sensor);
    auto csv = sidebar(sensor, page);
    page.stream->startDAQ(1);
    StatusBar* status = StatusBar::instance();
    QSignalSpy writing(csv.get(), &CSVControl::writingToFile);
    const QString note = QStringLiteral("Data_Avail:: Unread data cleared before command");
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        QString shownAfter;  // %1: the file
    };
    // Each meanwhile runs between the start and the stop of a recording. The ASSERT inside the
    // second one only leaves its lambda, not the test.
    const Case cases[] = {
        {"alone", []() {}, QStringLiteral("Written to: %1")},
        // A recording of more than 5 s: the line has cleared itself.
        {"timed out", [&]() { ASSERT_TRUE(QMetaObject::invokeMethod(status, "clearStatusText")); },
         QStringLiteral("Written to: %1")},
        {"a warning beside it", [&]() { status->setStatusNote(note, LogWarning); },
         QStringLiteral("Written to: %1 | ") + note},
        {"a loss in its place", [&]() { status->setStatusText(QStringLiteral("Connection lost"), LogError, true, 0); },
         QStringLiteral("Connection lost")},
    };
    for (const Case& c : cases) {
        // The status line is one object shared by the whole program, so text and note of the
        // previous case are cleared before a new recording starts.
        ASSERT_TRUE(QMetaObject::invokeMethod(status, "clearStatusText"));
        ASSERT_TRUE(QMetaObject::invokeMethod(status, "clearStatusNote"));
        writing.clear();
        csv->form()->btnStartProtocol->click();
        ASSERT_TRUE(csvControlWait([&]() { return status->statusText().startsWith(QStringLiteral("Writing to: ")); }))
            << c.name;
        // "Writing to: " is 12 characters long; the rest is the file as the status line names it.
        const QString file = status->statusText().mid(12);
        c.meanwhile();
        csv->form()->btnStartProtocol->click();
        ASSERT_TRUE(csvControlWait([&]() { return !writing.isEmpty() && !writing.last().at(0).toBool(); })) << c.name;
        // The text for a loss has no place marker, and QString::arg would warn about that, so the
        // file is filled in just where %1 occurs.
        const QString expected = c.shownAfter.contains(QStringLiteral("%1")) ? c.shownAfter.arg(file) : c.shownAfter;
        EXPECT_EQ(expected, status->statusText()) << c.name;
    }
    page.stream->stopDAQ();
}

TEST_F(CSVControlTest, SnapshotsOfTheShownRange)
{
    TestManagedInstance sensor;
    Page page(sensor);
    const double t0 = 1.7e12;
    page.sink.writeBuffer(kiloHertzBlock(0, 100, t0));
    auto csv = sidebar(sensor, page);
    QSignalSpy writing(csv.get(), &CSVControl::writingToFile);
    struct Case {
        const char* name;
        double from;
        double to;
        bool video;
        int lines;
        double first;
    };
    // The buffer holds t0 to t0 + 99. Both ends of a range belong to it, so t0 + 10 to t0 + 19
    // gives 10 lines. A range behind the last sample gives a file with a header alone, and in
    // video mode the range is ignored in favour of the sample at t0 + 99.
    const Case cases[] = {
        {"ends on sample times", t0 + 10, t0 + 19, false, 10, t0 + 10},
        {"empty range", t0 + 500, t0 + 900, false, 0, 0},
        {"video snapshot: the newest sample", t0, t0 + 50, true, 1, t0 + 99},
    };
    QStringList written;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        csv->setSnapshotRange(QRectF(QPointF(c.from, 0.0), QPointF(c.to, 1.0)));
        csv->setVideoSnapshotMode(c.video);
        QElapsedTimer clock;
        clock.start();
        csv->form()->btnSnapshot->click();
        Ui_CSVControl* ui = csv->form();
        // These checks follow the click with no events in between, so they show what the click
        // itself sets up before the worker can report anything.
        EXPECT_TRUE(ui->progressbar->isVisibleTo(csv.get()));
        EXPECT_TRUE(sameIcon(ui->btnSnapshot->icon(), ":/icons/sorvex_save-current-cancel.svg"));
        EXPECT_EQ("$toolTipCancelProtocol$", ui->btnSnapshot->toolTip());
        EXPECT_FALSE(ui->btnStartProtocol->isEnabled());
        EXPECT_EQ(1, page.buffer.holdCount()) << "compaction is held off";
        ASSERT_TRUE(csvControlWait([&]() { return !ui->progressbar->isVisibleTo(csv.get()); }));
        // The clock starts before the click and so covers the whole busy time, however quickly ten
        // lines are written. The 10 ms below 300 leave the timer some room.
        EXPECT_GE(clock.elapsed(), 290) << "the busy state stays 300 ms";
        EXPECT_TRUE(sameIcon(ui->btnSnapshot->icon(), ":/icons/sorvex_save-current.svg"));
        EXPECT_EQ(0, page.buffer.holdCount());
        EXPECT_TRUE(ui->btnStartProtocol->isEnabled());

        const QString path = protocolsFolder() + "/snapshot_" +
                             NivoraQt::sensorTypeName(20, false).replace('/', '-').replace(' ', '-') + "_" +
                             csv->startTimeText() + ".csv";
        ASSERT_FALSE(written.contains(path));
        written.append(path);
        const QStringList lines = csvControlLines(path);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ("# Sorvex V2.2.0.3918", lines.first());
        // Data lines start with the year, hence "20"; without samples the line of column names is
        // the last one.
        EXPECT_TRUE(lines.last().startsWith(c.lines ? "20" : "# YYYY-MM-DD date")) << lines.last().toStdString();
        ASSERT_EQ(c.lines, csvControlDataLineCount(lines));
        if (c.lines > 0) {
            // The data lines are the last c.lines of the file. Field 2 is the epoch time, and
            // samples are 1 ms apart, so ten lines from t0 + 10 must end at t0 + 10 + 10 - 1 = t0
            // + 19.
            const QString first = lines.at(lines.size() - c.lines);
            EXPECT_EQ(c.first, first.split(';').value(2).trimmed().toDouble());
            EXPECT_EQ(c.first + c.lines - 1, lines.last().split(';').value(2).trimmed().toDouble());
        }
        QThread::msleep(2);  // a new start time, a new file
    }
    // Three snapshots, each announced once at its start and once at its end.
    ASSERT_EQ(6, writing.size());
}

TEST_F(CSVControlTest, TheHeaderParts)
{
    TestManagedInstance sensor(20, {{"SA_ControllerName", "Box-7"}});
    sensor.sensorInstance()->setOpenParameters({{"IP_Port", "/dev/ttyS3"}, {"IP_Empty", ""}, {"XP_Secret", "1"}});
    Page page(sensor);
    ChannelInfos description(3, 1000.0, "stream");
    // Differs from the 1000 Hz given to the constructor, so the table cell shows which of the two
    // rates is used: 2500.
    description.setSensorDataRate(2500.0);
    for (int c = 0; c < 3; ++c) {
        description.setChannelName(c, QStringLiteral("Ch.%1").arg(c));
        description.setOriginalUnitText(c, QStringLiteral("mm"));
        // Original and display unit differ on purpose. Ranges are written in the display unit, so
        // 0.5 mm becomes 500 µm, whereas the offset and the set point stay in mm.
        description.setChannelUnitText(c, QStringLiteral("µm"));
        description.setRangeMin(c, 0.5);
        description.setRangeMax(c, 2.0);
    }
    // A range the sensor did not give (no width): empty cells, not "0 µm".
    description.setRangeMin(2, 0.0);
    description.setRangeMax(2, 0.0);
    description.setMajorSignal(0, true);
    // The doubled backslashes put the characters \r\n as text into the string and not a line end.
    // Of the four items only Filter becomes a column: a value of 0, an empty value and an item
    // without '=' are left out.
    description.setAdditionalInfo(0, QStringLiteral("Filter=Median\\r\\nZero=0\\r\\nEmpty=\\r\\nBad"));
    page.stream->describe(description);
    auto csv = sidebar(sensor, page);

    // The managed instance's own map: no serial number found, none written;
    // empty and hidden parameters left out.
    QList<QStringList> header;
    csv->buildSensorInfoHeader(header);
    ASSERT_EQ(1, header.size());
    // The controller name takes the place of the type name, and the recording date is written
    // without a value because no recording has started yet.
    EXPECT_EQ((QStringList{"SensorTypeName:Box-7", "RecordingDate:", "IP_Port:/dev/ttyS3"}), header.at(0));

    // Channel 2 is listed because it is mastered; the unset set point shows
    // the marker value.
    QVector<SignalMasteringFilter::MasteringSettings> mastering(3);
    mastering[2].state = SignalMasteringFilter::Applied;
    mastering[2].appliedOffset = 0.25;
    csv->setMasteringSettings(mastering);
    header.clear();
    csv->buildChannelTableHeader(header);
    // The labels and two channels: 0 is a major signal and 2 is mastered, while 1 is neither and
    // gets no row.
    ASSERT_EQ(3, header.size());
    const QStringList labels{"SignalName", "Filter",    "DataRate",      "RangeMin",
                             "RangeMax",   "ViewRange", "AppliedOffset", "SetPoint"};
    ASSERT_EQ(labels.size(), header.at(0).size());
    for (int i = 0; i < labels.size(); ++i)
        EXPECT_EQ(labels.at(i).leftJustified(21), header.at(0).at(i));
    EXPECT_EQ("Ch.0", header.at(1).at(0).trimmed());
    EXPECT_EQ("Median", header.at(1).at(1).trimmed());
    EXPECT_EQ("2500 Hz", header.at(1).at(2).trimmed());
    EXPECT_EQ("500 µm", header.at(1).at(3).trimmed()) << "distance channels in their display unit";
    EXPECT_EQ("-10000000000 mm", header.at(1).at(7).trimmed());
    EXPECT_EQ("Ch.2", header.at(2).at(0).trimmed());
    // Channel 2 has no additional information. The Filter column exists because channel 0 has the
    // item, so the cell stays empty to keep the columns aligned.
    EXPECT_EQ("", header.at(2).at(1).trimmed());
    EXPECT_EQ("0.25 mm", header.at(2).at(6).trimmed());
    EXPECT_EQ("", header.at(2).at(3).trimmed());
    EXPECT_EQ("", header.at(2).at(4).trimmed());
    EXPECT_EQ("2000 µm", header.at(1).at(4).trimmed());

    // The decimal comma reaches every table cell, names included.
    csv->form()->comboCSVNumberFormat->setCurrentIndex(1);
    header.clear();
    csv->buildChannelTableHeader(header);
    EXPECT_EQ("Ch,0", header.at(1).at(0).trimmed());
    EXPECT_EQ("0,25 mm", header.at(2).at(6).trimmed());

    // Settings line: split items only when splitting is on.
    EXPECT_EQ((QStringList{"Separator:$semicolon$", "DecimalComma:$comma$"}), csv->buildSettingsHeader());
    csv->form()->checkBoxSplit->setChecked(true);
    csv->form()->comboBoxSplitUnit->setCurrentIndex(4);
    // The size is 0 because the change to unit 4 set its minimum, which is 0 for a time point.
    EXPECT_EQ((QStringList{"Separator:$semicolon$", "DecimalComma:$comma$", "SplitSize:0", "SplitUnit:time point"}),
              csv->buildSettingsHeader());

    // Part A with a map: the controller name, hidden kinds left out.
    sensor.sensorInstance()->storeSensorInformation(
        {{"SA_SerialNumber", "77"}, {"SA_OutputMode", "x"}, {"SA_Name", "Box-7 inside"}, {"SA_Mode", "fast"}}, 1);
    header.clear();
    csv->buildSensorInfoHeader(header);
    ASSERT_EQ(1, header.size());
    // The serial number appears twice, as the fixed second item and again under its own key in the
    // sorted list. SA_OutputMode and SA_Name are the ones left out.
    EXPECT_EQ((QStringList{"SensorTypeName:Box-7", "SerialNumber:77", "RecordingDate:", "IP_Port:/dev/ttyS3",
                           "SA_Mode:fast", "SA_SerialNumber:77"}),
              header.at(0));
}

// The chain was told its channels at the start, before the driver stated
// the stream's rate: the header takes the rate the stream knows now.
TEST_F(CSVControlTest, TheHeadersRateIsTheStreamsWhenTheRecordingStarts)
{
    TestManagedInstance sensor(20, {});
    Page page(sensor);
    SignalSampleSource chainEnd;
    chainEnd.setChannelInfos(page.stream->channelInfos());
    ASSERT_FALSE(chainEnd.channelInfos().sensorDataRate() > 0.0);
    // The sidebar gets the end of the chain as its source, not the sensor's stream. The chain's
    // copy of the description keeps its missing rate, so the rate expected below can only come
    // from the stream behind the sensor.
    CSVControl csv(&chainEnd, &sensor, &page.buffer, page.sink.mutex(), nullptr);
    QList<QStringList> header;
    csv.buildChannelTableHeader(header);
    ASSERT_FALSE(header.isEmpty());
    // An unknown rate removes the whole column; the table does not show an empty one.
    EXPECT_FALSE(header.at(0).join(QString()).contains("DataRate")) << "no rate known yet";

    ChannelInfos stated = page.stream->channelInfos();
    stated.setSensorDataRate(14400.0);
    page.stream->describe(stated);
    header.clear();
    csv.buildChannelTableHeader(header);
    ASSERT_GE(header.size(), 2);
    // Without additional information there is no column in between, so the rate follows directly
    // after the signal name.
    EXPECT_EQ("DataRate", header.at(0).at(1).trimmed());
    EXPECT_EQ("14400 Hz", header.at(1).at(1).trimmed());
}

TEST_F(CSVControlTest, ArrayChannelsInTheColumnLineAndTheVideoLine)
{
    TestManagedInstance sensor(99999, {});
    sensor.sensorInstance()->setFileHasVideoSignals(true);
    Page page(sensor);
    // One scalar channel followed by two array channels, so index 0 is the scalar and 1 and 2 are
    // the arrays.
    ChannelInfos description(1, 100.0, "video", 2);
    description.setChannelName(0, "Peak");
    description.setChannelUnitText(0, "");
    description.setChannelName(1, "Line A");
    description.setPixelCount(1, 640);
    description.setVideoResolution(1, 640);
    description.setChannelName(2, "Line B");
    description.setHiddenChannel(2, true);
    page.stream->describe(description);
    auto csv = sidebar(sensor, page);
    QList<QStringList> header;
    csv->buildColumnHeader(header);
    ASSERT_EQ(1, header.size());
    // An empty unit is written as '#', and an array channel shows its pixel count in place of a
    // unit. The hidden "Line B" gets no column.
    EXPECT_EQ((QStringList{"YYYY-MM-DD date", "DAQ-Time", "Epoch time (ms)", "Peak (#)", "Line A (640 pixels)"}),
              header.at(0))
        << "hidden channels and empty units";
    header.clear();
    csv->buildChannelTableHeader(header);
    ASSERT_FALSE(header.isEmpty());
    // The signal count is 2 because it includes the hidden array channel that the column line
    // leaves out.
    EXPECT_EQ((QStringList{"VideoResolution:640", "VideoSignalCount:2"}), header.last());
}

TEST_F(CSVControlTest, AGroupHeaderNamesEveryMember)
{
    TestManagedInstance sensor(57, {});
    // A key ending in "#n" belongs to member n of the group; a key without the tag belongs to the
    // group as a whole.
    sensor.sensorInstance()->setOpenParameters({{"IP_SensorCount", 2},
                                                {"IP_Port#1", "/dev/ttyS1"},
                                                {"IP_SensorType#1", 20},
                                                {"IP_Port#2", "/dev/ttyS2"},
                                                {"XP_Key#2", "k"}});
    sensor.sensorInstance()->storeSensorInformation({{"SA_SerialNumber", "11"}}, 1);
    sensor.sensorInstance()->storeSensorInformation({{"SA_Mode", "m"}}, 2);
    Page page(sensor);
    auto csv = sidebar(sensor, page);
    QList<QStringList> header;
    csv->buildSensorInfoHeader(header);
    // One line for the group and one for each of its two members.
    ASSERT_EQ(3, header.size());
    EXPECT_EQ("SensorCount:2", header.at(0).at(2));
    EXPECT_EQ("#1_SensorTypeName:" + NivoraQt::sensorTypeName(20, false), header.at(1).at(0));
    EXPECT_EQ("SerialNumber:11", header.at(1).at(1));
    // The member's line already says whose port it is, so the tag is dropped: "IP_Port#1" is
    // written as "IP_Port".
    EXPECT_TRUE(header.at(1).contains("IP_Port:/dev/ttyS1"));
    EXPECT_TRUE(header.at(1).contains("IP_SensorType#1:20")) << "the type keys keep their tag";
    EXPECT_EQ("SerialNumber:", header.at(2).at(1)) << "written also when empty";
    // The full line of member 2: its type name, the empty serial number, its port without the tag
    // and its own SA_Mode. XP_Key#2 is left out here as it is for a single sensor.
    EXPECT_EQ((QStringList{header.at(2).at(0), "SerialNumber:", "IP_Port:/dev/ttyS2", "SA_Mode:m"}), header.at(2));
}

TEST_F(CSVControlTest, TheFolder)
{
    TestManagedInstance sensor;
    Page page(sensor);
    UrlCatcher catcher;
    // Redirects file addresses for the whole process, so no file manager opens during the test. It
    // has to be unset while the catcher still exists, as it does at the end of this test.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QTemporaryDir other;
    const QString typed = other.path() + "/new/records";
    {
        auto csv = sidebar(sensor, page);
        csv->form()->lineEditStorageFolder->setText(typed);
        csv->form()->pushButtonOpenFolder->click();
        EXPECT_EQ(typed, catcher.opened);
        EXPECT_TRUE(QDir(typed).exists());
        // A folder that cannot be made falls back to the standard one.
        csv->form()->lineEditStorageFolder->setText("/dev/null/records");
        EXPECT_EQ(protocolsFolder(), csv->storageFolder());
        EXPECT_EQ(protocolsFolder(), csv->form()->lineEditStorageFolder->text());
        // This text is never used to open or record anything. The sidebar is destroyed at the end
        // of this block, and the check after it shows that the stored folder is still the one
        // opened before.
        csv->form()->lineEditStorageFolder->setText(other.path() + "/only/typed");
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(typed, QSettings().value("CSVControl/FilePath").toString())
        << "the folder last used, not the line edit's text";
}

TEST_F(CSVControlTest, ASidebarDeletedDuringAProtocolEndsItWithoutLoss)
{
    TestManagedInstance sensor;
    Page page(sensor);
    const double t0 = 1.7e12;
    for (int b = 0; b < 10; ++b)
        page.stream->queueBlock(kiloHertzBlock(b * 100, 100, t0));
    qint64 forwarded = 0;
    QObject::connect(page.stream, &SignalOutputStream::samplesAvailable, [&]() { forwarded += 100; });
    auto csv = sidebar(sensor, page);
    page.stream->startDAQ(1);
    csv->form()->btnStartProtocol->click();
    ASSERT_TRUE(csvControlWait([&]() { return forwarded >= 500; }));
    const QString path = protocolsFolder() + "/protocol_" +
                         NivoraQt::sensorTypeName(20, false).replace('/', '-').replace(' ', '-') + "_" +
                         csv->startTimeText() + ".csv";
    // Stopping the stream first fixes the count: nothing more is handed out while the sidebar is
    // being deleted, so the file can be compared with an exact number.
    page.stream->stopDAQ();
    const qint64 atDeletion = forwarded;
    MessageCapture log;
    // The destructor waits for the writer to finish, which is why the file can be read right after
    // it without waiting.
    csv.reset();
    EXPECT_FALSE(log.contains("did not end in time")) << "the recording ended before the sidebar gave up on it";
    EXPECT_EQ(1, page.stream->sinkCount()) << "the writer has left the stream";
    EXPECT_EQ(atDeletion, csvControlDataLineCount(csvControlLines(path)));
}

TEST_F(CSVControlTest, ASecondClickCancelsASnapshot)
{
    TestManagedInstance sensor;
    Page page(sensor);
    const double t0 = 1.7e12;
    // Large enough that the snapshot is still running when the second click arrives; a small one
    // would be complete before the first step of progress.
    constexpr int kSamples = 1000000;
    // Reserving the room once spares the buffer from growing again and again while a million
    // samples are added.
    page.buffer.reserve(kSamples);
    page.sink.writeBuffer(kiloHertzBlock(0, kSamples, t0));
    auto csv = sidebar(sensor, page);
    csv->setSnapshotRange(QRectF(QPointF(t0, 0.0), QPointF(t0 + kSamples, 1.0)));
    QObject::connect(csv->form()->progressbar, &QProgressBar::valueChanged, [&](int value) {
        // The second click comes from inside the progress report at 1 percent, and so at a known
        // point of the snapshot, independent of the machine's speed.
        if (value == 1) {
            csv->retranslate();  // keeps the progress
            EXPECT_EQ(1, csv->form()->progressbar->value());
            csv->form()->btnSnapshot->click();
        }
    });
    csv->form()->btnSnapshot->click();
    ASSERT_TRUE(csvControlWait([&]() { return !csv->form()->progressbar->isVisibleTo(csv.get()); }, 60000));
    const QString path = protocolsFolder() + "/snapshot_" +
                         NivoraQt::sensorTypeName(20, false).replace('/', '-').replace(' ', '-') + "_" +
                         csv->startTimeText() + ".csv";
    const int lines = csvControlDataLineCount(csvControlLines(path));
    // The click came at 1 percent, so at least 10000 of the 1000000 samples must be in the file: a
    // cancelled snapshot keeps what it has written. Fewer than all of them shows that it did stop.
    EXPECT_GE(lines, kSamples / 100);
    EXPECT_LT(lines, kSamples);
    EXPECT_EQ(0, page.buffer.holdCount());
}

TEST_F(CSVControlTest, ARecordingThatDoesNotEndIsLeftToEndByItself)
{
    TestManagedInstance sensor;
    Page page(sensor);
    const double t0 = 1.7e12;
    page.sink.writeBuffer(kiloHertzBlock(0, 100, t0));
    auto csv = sidebar(sensor, page);
    csv->setSnapshotRange(QRectF(QPointF(t0, 0.0), QPointF(t0 + 99, 1.0)));
    // The page holds its buffer: the snapshot cannot begin.
    page.sink.mutex()->lock();
    csv->form()->btnSnapshot->click();
    // A QPointer turns null once its object is deleted, so the test can follow the thread after
    // the sidebar is gone. The thread has to be fetched before that, as does the path, which needs
    // the sidebar's start time.
    QPointer<QThread> thread = csv->workerThread();
    ASSERT_FALSE(thread.isNull());
    const QString path = protocolsFolder() + "/snapshot_" +
                         NivoraQt::sensorTypeName(20, false).replace('/', '-').replace(' ', '-') + "_" +
                         csv->startTimeText() + ".csv";
    MessageCapture log;
    QElapsedTimer clock;
    clock.start();
    csv.reset();
    // The destructor blocks for the full wait, since the worker cannot get the mutex and therefore
    // cannot end in that time.
    EXPECT_GE(clock.elapsed(), CSVControl::kStopWaitMs);
    // Not much longer: a loaded machine may stretch the wait's last steps.
    EXPECT_LT(clock.elapsed(), CSVControl::kStopWaitMs + 10000);
    EXPECT_TRUE(log.contains("did not end in time")) << log.messages().join("\n").toStdString();
    ASSERT_FALSE(thread.isNull()) << "not deleted while it runs";
    EXPECT_EQ(1, page.buffer.holdCount()) << "the worker may still read the buffer";
    // Lets the worker go on with the buffer. The page must live until the worker is done, as mutex
    // and buffer belong to it and not to the deleted sidebar.
    page.sink.mutex()->unlock();
    // It ends alone and deletes itself.
    ASSERT_TRUE(csvControlWait([&]() {
        // processEvents called in a plain loop, with no event loop running around it, does not
        // carry out deferred deletions, so they are sent by hand. Without this the thread object
        // would stay and the wait would time out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return thread.isNull();
    }));
    // The range t0 to t0 + 99 includes both ends, so the file is complete although the sidebar
    // gave up waiting for it.
    EXPECT_EQ(100, csvControlDataLineCount(csvControlLines(path)));
}

TEST_F(CSVControlTest, OneSharedSidebarForAllPages)
{
    TestManagedInstance sensor;
    Page page(sensor);
    SharedWidgetManager manager;
    QObject first;
    QObject second;
    CSVControl* a = manager.csvControl(&first, &sensor, page.stream, &page.buffer, page.sink.mutex());
    // The second page gets the existing sidebar back, so it can be asked for without a stream, a
    // buffer or a mutex.
    CSVControl* b = manager.csvControl(&second, &sensor, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(a, b);
    // No page is its parent, for the deletion of that page would take the sidebar away from the
    // others. It goes when the last page using it is released.
    EXPECT_EQ(nullptr, a->parent());
    EXPECT_EQ(1, manager.pageWidgetUses(&first).size());
    manager.releasePage(&first);
    EXPECT_TRUE(manager.holdsCsvControl());
    manager.releasePage(&second);
    EXPECT_FALSE(manager.holdsCsvControl());
}

TEST_F(CSVControlTest, TheRecordingSidebarFollowsTheProcessingSidebar)
{
    TestManagedInstance sensor;
    Page page(sensor);
    SharedWidgetManager manager;
    QObject measurement;
    // Created first: nothing to wire until the processing sidebar exists.
    CSVControl* csv = manager.csvControl(&measurement, &sensor, page.stream, &page.buffer, page.sink.mutex());
    EXPECT_TRUE(csv->signalProcessingHeader().isEmpty());
    // Creating the second of the two sidebars wires them and hands over the current header, so the
    // order in which a page asks for them does not matter.
    SignalProcessingControl* processing = manager.signalProcessingControl(&measurement, &sensor, page.stream);
    ASSERT_NE(nullptr, processing);
    EXPECT_EQ(processing->signalProcessingHeader(), csv->signalProcessingHeader());
    EXPECT_EQ(4, csv->signalProcessingHeader().size());

    // Emitted from outside in place of a change in a filter pane, so this checks the connection
    // alone.
    emit processing->signalProcessingHeaderChanged({"1_Averaging:X"});
    EXPECT_EQ(QStringList{"1_Averaging:X"}, csv->signalProcessingHeader());

    QVector<SignalMasteringFilter::MasteringSettings> records(2);
    records[1].state = SignalMasteringFilter::Applied;
    records[1].appliedOffset = 1.5;
    emit processing->applyMasterParameters(records);
    ASSERT_EQ(2, csv->masteringSettings().size());
    EXPECT_EQ(1.5, csv->masteringSettings().at(1).appliedOffset);
    emit processing->resetMasterParameters();
    EXPECT_TRUE(csv->masteringSettings().isEmpty());
    emit processing->applyMasterParameters(records);
    // The reset above left no records and the line before put two back; after a new description
    // the count has to agree with the processing sidebar's own active records again.
    page.stream->describe(twoDistanceChannels());
    EXPECT_EQ(processing->activeMasteringSettings().size(), csv->masteringSettings().size())
        << "a new description reads the active records again";

    // A running recording locks the filter panes but the trigger's.
    emit csv->writingToFile(true);
    const auto panes = processing->findChildren<Flankpane*>();
    ASSERT_FALSE(panes.isEmpty());
    for (Flankpane* pane : panes)
        EXPECT_EQ(pane->objectName().endsWith("TriggeringFilter"), pane->isEnabled())
            << pane->objectName().toStdString();
    emit csv->writingToFile(false);
    for (Flankpane* pane : panes)
        EXPECT_TRUE(pane->isEnabled());
}

TEST_F(CSVControlTest, RendersInsideItsWidth)
{
    TestManagedInstance sensor;
    Page page(sensor);
    auto csv = sidebar(sensor, page);
    csv->form()->checkBoxSplit->setChecked(true);
    const QImage idle = renderSidebar(csv.get(), QStringLiteral("CSVControl"));
    // The image is measured in device pixels; dividing by the pixel ratio gives the width in
    // layout units, so the check holds on scaled displays too.
    EXPECT_EQ(290, idle.width() / int(csv->devicePixelRatioF()));
    expectTextsInside(csv.get());
    // Unit 4 replaces the spin box with the time edit, which gives a second layout whose texts
    // have to fit.
    csv->form()->comboBoxSplitUnit->setCurrentIndex(4);
    renderSidebar(csv.get(), QStringLiteral("CSVControl-timepoint"));
    expectTextsInside(csv.get());
}

}  // namespace

#include "CSVControlTest.moc"

// The items of a channel's additional information as the driver gives them,
// each ended by a line end, and as a header read back gives them, ended by
// the text "\r\n": either way the cell holds the value alone.
TEST_F(CSVControlTest, ChannelItemsEndedByTheDriversLineEnds)
{
    TestManagedInstance sensor(54, {{"SA_ControllerName", "KH0310"}});
    Page page(sensor);
    ChannelInfos description(3, 1000.0, "stream");
    // The first two use real line ends, the third the characters \r\n as text. A line end left in
    // a value would show up as a cell other than "Head" or "1234", or break the header line.
    const QString infos[] = {QStringLiteral("SensorName=Head\r\n"),
                             QStringLiteral("SensorName=Head\r\nSerialNumber=1234\r\nArticleNumber=77\r\n"),
                             QStringLiteral("SensorName=Head\\r\\nSerialNumber=1234\\r\\n")};
    for (int c = 0; c < 3; ++c) {
        description.setChannelName(c, QStringLiteral("Distance%1").arg(c + 1));
        description.setMajorSignal(c, true);
        description.setAdditionalInfo(c, infos[c]);
    }
    page.stream->describe(description);
    auto csv = sidebar(sensor, page);
    QList<QStringList> header;
    csv->buildChannelTableHeader(header);
    ASSERT_EQ(4, header.size());
    // Labels are stored padded to 21 characters, so they can only be found with the same padding.
    const int name = header.at(0).indexOf(QStringLiteral("SensorName").leftJustified(21));
    const int serial = header.at(0).indexOf(QStringLiteral("SerialNumber").leftJustified(21));
    ASSERT_GE(name, 0);
    ASSERT_GE(serial, 0);
    for (int c = 1; c <= 3; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ("Head", header.at(c).at(name).trimmed().toStdString());
        // Channel 1 states no serial number. Its cell is there but empty, since the column comes
        // from the other two channels.
        EXPECT_EQ(c == 1 ? "" : "1234", header.at(c).at(serial).trimmed().toStdString());
    }
}
