// The CSV recording: golden files byte for byte, the split into parts and
// what a failing file does.
#include "DAQ/csvwriter.h"

#include "SampleChainSupport.h"
#include "Support/ProgramTestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace SampleChainSupport;

// One emitted status message. saw() compares its text and type and leaves overwrite out.
struct Message {
    QString text;
    int type;
    bool overwrite;
};

// Reads the time in the process's local zone, so it relies on the fixture's m_zone: 2024-01-15
// 12:00:06 in Berlin is 11:00:06 UTC, or 1705316406000. The double result lets callers add
// fractions of a millisecond.
double localMs(int y, int mo, int d, int h, int mi, int s)
{
    return double(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime).toMSecsSinceEpoch());
}

// The file is opened without the Text flag, so CR LF reach the byte comparisons unchanged. A file
// that cannot be opened yields a marker with its path, which then appears in the failure output.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing " + path.toUtf8() + ">");
}

// Drops the '#' header lines and the empty piece that split() leaves after the last line end, and
// cuts off the CR so that tests can match line ends.
QList<QByteArray> dataLines(const QString& path)
{
    QList<QByteArray> lines;
    for (const QByteArray& line : readAll(path).split('\n')) {
        if (!line.isEmpty() && !line.startsWith('#'))
            lines.append(line.endsWith('\r') ? line.left(line.size() - 1) : line);
    }
    return lines;
}

// Member order matters, since destruction runs backwards: the writers, handed to m_owner as their
// parent, go before m_dir removes the folder, and m_zone outlives both.
class CSVWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The writer puts the application version into its first header line, so the golden files
        // depend on it. It is process-wide state, hence the reset in TearDown().
        QCoreApplication::setApplicationVersion(QStringLiteral("2.2.0.3918"));
    }
    void TearDown() override { QCoreApplication::setApplicationVersion(QString()); }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    // A writer whose messages are kept.
    CSVWriter* writer(const QString& base, int separator = 1)
    {
        auto* w = new CSVWriter(path(base), &m_owner);
        w->setSeparator(separator);
        // Connected without a context object, so the lambda runs inside the emitting call and a
        // message is in the list once writePending() returns. Writers of one test share the list.
        QObject::connect(w, &CSVWriter::showStatusMessage, [this](const QString& text, LogMessageType type, bool over) {
            messages.push_back({text, int(type), over});
        });
        return w;
    }
    bool saw(const QString& text, int type) const
    {
        for (const Message& m : messages) {
            if (m.text == text && m.type == type)
                return true;
        }
        return false;
    }

    ScopedTimeZone m_zone{kBerlinTimeZone};
    QTemporaryDir m_dir;
    QObject m_owner;
    std::vector<Message> messages;
};

// The writer puts "# " before a row and joins its entries with the separator. The "Separator" and
// "DecimalComma" entries are plain text that does not follow the writer's settings, so a test that
// changes the decimal sign has to change the row as well. The degree literal is split before "C",
// which would otherwise be read as another digit of the hex escape.
const QList<QStringList> kHeader = {
    {QStringLiteral("SensorTypeName:Model 40"), QStringLiteral("SerialNumber:1234")},
    {},
    {QStringLiteral("Separator:; "), QStringLiteral("DecimalComma:0")},
    {QStringLiteral("YYYY-MM-DD date"), QStringLiteral("DAQ-Time"), QStringLiteral("Epoch time (ms)"),
     QStringLiteral("Distance (mm)"),
     QString::fromUtf8("Temperature (\xC2\xB0"
                       "C)")},
};

// The two-channel samples of the golden files.
std::vector<SignalSample> goldenSamples()
{
    // The timestamps exercise rounding: 12:00:05 plus 999.9996 ms becomes 12:00:06.000000 in the
    // microsecond column, and the same fraction after 23:59:59 must carry into the date, giving
    // 2024-01-16 and 00:00:00.000000. The July sample adds the summer-time offset and a single
    // microsecond.
    return {
        sample(localMs(2024, 1, 15, 12, 0, 5) + 999.9996, {1.2345, -1e10}),
        sample(localMs(2024, 1, 15, 12, 0, 6) + 250.0, {-0.0001, 21.5}),
        sample(localMs(2024, 1, 15, 23, 59, 59) + 999.9996, {9.9996, -1e10 - 7}),
        sample(localMs(2024, 7, 1, 8, 30, 0) + 0.001, {-123456.7891, 0.0}),
    };
}

// With SORVEX_WRITE_GOLDEN set, to whatever value, the written file first replaces the golden one,
// so only the test's own line checks judge the result. The old file is removed beforehand because
// QFile::copy() does not overwrite.
void compareWithGolden(const QString& written, const char* golden)
{
    const QString goldenPath = QStringLiteral(SORVEX_DAQ_GOLDEN_DIR "/") + golden;
    if (qEnvironmentVariableIsSet("SORVEX_WRITE_GOLDEN")) {
        QFile::remove(goldenPath);
        QFile::copy(written, goldenPath);
    }
    EXPECT_EQ(readAll(goldenPath).toStdString(), readAll(written).toStdString()) << golden;
}

TEST_F(CSVWriterTest, DecimalPointGoldenFile)
{
    CSVWriter* w = writer("point");
    w->setPrecisions({3, 3});
    w->setHeader(kHeader);
    w->setChannelInfos(ChannelInfos(2, 1000.0, "golden"));
    const std::vector<SignalSample> samples = goldenSamples();
    w->writeSample(samples[0]);
    XJDataBuffer block(2, 0);
    for (std::size_t i = 1; i < samples.size(); ++i)
        block.appendSample(samples[i]);
    w->writeBuffer(block);
    // writeSample() and writeBuffer() queue into the same recording; writePending() does the
    // writing. The part is closed before the file is read back.
    ASSERT_TRUE(w->writePending());
    w->closePart();
    const QByteArray text = readAll(path("point.csv"));
    ASSERT_TRUE(text.startsWith("# Sorvex V2.2.0.3918\r\n")) << "no byte-order mark";
    const QList<QByteArray> lines = dataLines(path("point.csv"));
    ASSERT_EQ(4, lines.size());
    // Every digit the value carries, not the three the display shows.
    EXPECT_TRUE(lines[0].startsWith("2024-01-15; 12:00:06.000000; 1705316406000.000;  1.2345; -10000000000"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[2].startsWith("2024-01-16; 00:00:00.000000; ")) << lines[2].toStdString();
    EXPECT_EQ(0, text.count("\n") - text.count("\r\n")) << "every line ends in CR LF";
    compareWithGolden(path("point.csv"), "point.csv");
}

TEST_F(CSVWriterTest, DecimalCommaGoldenFile)
{
    CSVWriter* w = writer("comma");
    w->setUseDecimalComma(true);
    w->setPrecisions({3, 3});
    QList<QStringList> header = kHeader;
    header[2][1] = QStringLiteral("DecimalComma:1");
    w->setHeader(header);
    for (const SignalSample& s : goldenSamples())
        w->writeSample(s);
    ASSERT_TRUE(w->writePending());
    w->closePart();
    const QList<QByteArray> lines = dataLines(path("comma.csv"));
    ASSERT_EQ(4, lines.size());
    // The decimal comma applies to the time and epoch columns too. At precision 3, -0.0001 keeps
    // its fourth decimal, while 21.5 is filled up to 21,500 and padded to a width of 7.
    EXPECT_EQ("2024-01-15; 12:00:06,250000; 1705316406250,000; -0,0001;  21,500", lines[1].toStdString());
    compareWithGolden(path("comma.csv"), "comma.csv");
}

TEST_F(CSVWriterTest, ArrayChannelsGoldenFile)
{
    CSVWriter* w = writer("arrays", 0);
    w->setPrecisions({2});
    // One value channel and two array channels, indexed in that order: 0 is the value, 1 and 2 are
    // the arrays. Hiding index 2 therefore hides the second array.
    ChannelInfos description(1, 100.0, "video", 2);
    description.setHiddenChannel(2, true);
    w->setChannelInfos(description);
    // The explicit length is needed because the zero bytes would otherwise end the string. Two
    // bytes form one element, low byte first, so the expected line shows 5, 12 and 300.
    const QByteArray elements("\x05\x00\x0c\x00\x2c\x01", 6);
    w->writeSample(sample(localMs(2024, 1, 15, 12, 0, 0), {0.5}, {elements, QByteArray("\x07\x00", 2)}));
    // Blocks may change length from sample to sample. The single element here reads as unsigned,
    // 65535 and not -1.
    w->writeSample(sample(localMs(2024, 1, 15, 12, 0, 1), {-1e10}, {QByteArray("\xff\xff", 2), QByteArray()}));
    ASSERT_TRUE(w->writePending());
    w->closePart();
    const QList<QByteArray> lines = dataLines(path("arrays.csv"));
    ASSERT_EQ(2, lines.size());
    EXPECT_TRUE(lines[0].endsWith(",   0.50, , ,    5,   12,  300")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(", -10000000000, , ,  65535")) << "the hidden channel adds nothing";
    compareWithGolden(path("arrays.csv"), "arrays.csv");
}

// A recording keeps what the sensor measured whatever the page shows: an
// interferometer's sub-micrometre distances in mm at a display precision of
// 3, large values, and the binary noise of a scaled count, which it drops.
TEST_F(CSVWriterTest, ValuesKeepTheirSignificantDigits)
{
    // Digits beyond the 15th significant one are dropped: 2500.1000000000004 has 17, shrinks to
    // 2500.1 and is then filled up to the three decimals of the precision. At 1.23e-17 the text is
    // in exponent form, with the precision applied to the mantissa: 1.230e-17.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.000123456, "0.000123456"},
        {-0.0000004, "-0.0000004"},
        {2500.1000000000004, "2500.100"},
        {25001 * 0.1, "2500.100"},
        {123456.789012, "123456.789012"},
        {1.5, "1.500"},
        {0.0, "0.000"},
        {-1e10, "-10000000000"},
        {1.23e-17, "1.230e-17"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new base name per case is necessary: an existing file is continued, and the count of
        // one line would no longer hold.
        CSVWriter* w = writer(QStringLiteral("digits%1").arg(n++));
        w->setPrecisions({3});
        w->writeSample(sample(localMs(2024, 1, 15, 12, 0, 0), {c.value}));
        ASSERT_TRUE(w->writePending());
        w->closePart();
        const QList<QByteArray> lines = dataLines(w->baseName() + ".csv");
        ASSERT_EQ(1, lines.size());
        const QByteArray field = lines[0].mid(lines[0].lastIndexOf(';') + 1).trimmed();
        EXPECT_EQ(QByteArray(c.text), field) << c.text;
        // ...and reads back as the value.
        if (c.value > -1e10)
            EXPECT_NEAR(c.value, field.toDouble(), std::fabs(c.value) * 1e-12) << c.text;
    }
}

// A value that is exactly a 32-bit float (a bus value) is written with the
// float's shortest digits, not its binary expansion; a double that is no
// float (0.1) keeps its 15 digits. The display precision stays the least.
TEST_F(CSVWriterTest, FloatValuesKeepTheFloatsDigits)
{
    // double(9.81f) is about 9.81000042, yet 9.81 is enough to identify the float, so precision 1
    // gives 9.81 and precision 3 fills up to 9.810. By contrast -9.97199999999999 is not a float
    // and is kept in full. Small values are still in plain notation at 1.5e-10 and in exponent
    // form at 1e-20. Precision 0 leaves out the decimal sign where no decimals are needed, as in
    // 16777216.
    const struct {
        double value;
        int precision;
        const char* point;
        const char* comma;
    } cases[] = {
        {double(9.81f), 3, "9.810", "9,810"},
        {double(9.81f), 1, "9.81", "9,81"},
        {double(-9.972f), 3, "-9.972", "-9,972"},
        {double(0.1f), 0, "0.1", "0,1"},
        {double(-0.001f), 6, "-0.001000", "-0,001000"},
        {double(1.5e-10f), 3, "0.00000000015", "0,00000000015"},
        {double(123456.79f), 2, "123456.79", "123456,79"},
        {double(1.2345679e11f), 3, "123456790000.000", "123456790000,000"},
        {double(16777216.0f), 0, "16777216", "16777216"},
        {double(1e-20f), 3, "1.000e-20", "1,000e-20"},
        {double(3.0f), 2, "3.00", "3,00"},
        {0.1, 3, "0.100", "0,100"},
        {9.81, 3, "9.810", "9,810"},
        {0.1, 0, "0.1", "0,1"},
        {-9.97199999999999, 3, "-9.97199999999999", "-9,97199999999999"},
        {1.0 / 3.0, 2, "0.333333333333333", "0,333333333333333"},
    };
    int n = 0;
    for (const auto& c : cases) {
        for (const bool comma : {false, true}) {
            CSVWriter* w = writer(QStringLiteral("float%1").arg(n++));
            w->setPrecisions({c.precision});
            w->setUseDecimalComma(comma);
            w->writeSample(sample(localMs(2024, 1, 15, 12, 0, 0), {c.value}));
            ASSERT_TRUE(w->writePending());
            w->closePart();
            const QList<QByteArray> lines = dataLines(w->baseName() + ".csv");
            ASSERT_EQ(1, lines.size());
            const QByteArray line = lines[0];
            QByteArray field = line.mid(line.lastIndexOf(';') + 1);
            // Measured before trimming. The minimum width is the precision plus 4, so 9.810 at
            // precision 3 is padded to 7 characters; the separator's space comes on top.
            EXPECT_GE(field.size(), c.precision + 4) << "right-aligned in its field";
            field = field.trimmed();
            EXPECT_EQ(QByteArray(comma ? c.comma : c.point), field) << c.point << (comma ? " (comma)" : "");
            // The text reads back as the value it came from: the float as
            // that float, the double as itself to 15 digits.
            const double back = QByteArray(field).replace(',', '.').toDouble();
            if (double(float(c.value)) == c.value)
                EXPECT_EQ(float(c.value), float(back)) << c.point;
            else
                EXPECT_NEAR(c.value, back, std::fabs(c.value) * 1e-14) << c.point;
        }
    }
}

TEST_F(CSVWriterTest, PrecisionsBeyondTheListTakeItsLastEntry)
{
    // Four channels meet shorter lists. With {0, 4} the first channel has a minimum of 0 decimals
    // and the other three 4, so 0.25 becomes 0.2500, while 0.5 still shows the digit it needs. An
    // empty list acts like a precision of 1. The padding follows the precision: 0.50 is 6 wide at
    // precision 2, and 1 is 4 wide at precision 0.
    const struct {
        QVector<int> precisions;
        const char* values;
    } cases[] = {
        {{2}, "  0.50; -10000000000;   0.25;   1.00"},
        {{}, "  0.5; -10000000000;  0.25;   1.0"},
        {{0, 4}, " 0.5; -10000000000;   0.2500;   1.0000"},
        {{0}, " 0.5; -10000000000; 0.25;    1"},
    };
    int n = 0;
    for (const auto& c : cases) {
        CSVWriter* w = writer(QStringLiteral("precision%1").arg(n++));
        w->setPrecisions(c.precisions);
        w->writeSample(sample(localMs(2024, 1, 15, 12, 0, 0), {0.5, -1e10, 0.25, 1.0}));
        ASSERT_TRUE(w->writePending());
        w->closePart();
        const QList<QByteArray> lines = dataLines(w->baseName() + ".csv");
        ASSERT_EQ(1, lines.size());
        EXPECT_EQ(QByteArray("2024-01-15; 12:00:00.000000; 1705316400000.000; ") + c.values, lines[0]) << c.values;
    }
}

TEST_F(CSVWriterTest, SplittingByLinesRepeatsTheHeaderInEveryPart)
{
    CSVWriter* w = writer("lines");
    // With a split unit set, the first file is numbered too: five samples at two lines a part go
    // 2, 2 and 1 into lines_0001 to lines_0003.
    w->setSplitUnit(CSVWriter::SplitLines);
    w->setSplitSize(2);
    w->setHeader(kHeader);
    for (int i = 0; i < 5; ++i)
        w->writeSample(sample(localMs(2024, 1, 15, 12, 0, i), {double(i)}));
    ASSERT_TRUE(w->writePending());
    w->closePart();
    for (int part = 1; part <= 3; ++part) {
        const QString name = path(QStringLiteral("lines_%1.csv").arg(part, 4, 10, QChar('0')));
        const QByteArray text = readAll(name);
        EXPECT_TRUE(text.startsWith("# Sorvex V2.2.0.3918\r\n# SensorTypeName:Model 40; SerialNumber:1234\r\n"))
            << name.toStdString();
        EXPECT_EQ(part < 3 ? 2 : 1, dataLines(name).size()) << name.toStdString();
        EXPECT_TRUE(saw("Writing to: " + name, LogInfo));
    }
    EXPECT_FALSE(QFile::exists(path("lines_0004.csv")));
    EXPECT_EQ(4, w->nextPartNumber());
}

TEST_F(CSVWriterTest, SplittingByMegabytesCountsDataBytesOnly)
{
    CSVWriter* w = writer("mb");
    w->setSplitUnit(CSVWriter::SplitMegabytes);
    w->setSplitSize(1);
    w->setHeader(kHeader);
    w->setPrecisions({6, 6, 6});
    for (int i = 0; i < 30000; ++i)
        w->writeSample(sample(localMs(2024, 1, 15, 12, 0, 0) + i, {i * 0.5, -i * 0.25, 3.0}));
    ASSERT_TRUE(w->writePending());
    w->closePart();
    const QByteArray first = readAll(path("mb_0001.csv"));
    // The first line end followed by a date closes the header. Only the bytes after it count
    // towards the limit.
    const int headerEnd = first.indexOf("\r\n2024");
    ASSERT_GT(headerEnd, 0);
    const QByteArray data = first.mid(headerEnd + 2);
    // Cuts off the final CR LF, takes what follows the last remaining LF and puts CR LF back, so
    // the size is that of the stored line. Without this line the part must still be below 1048576
    // bytes.
    const QByteArray lastLine =
        data.left(data.size() - 2).mid(data.left(data.size() - 2).lastIndexOf('\n') + 1) + "\r\n";
    EXPECT_GE(data.size(), 1048576);
    EXPECT_LT(data.size() - lastLine.size(), 1048576) << "the part ends with the line that reaches 1 MB";
    int lines = 0;
    for (int part = 1; QFile::exists(path(QStringLiteral("mb_%1.csv").arg(part, 4, 10, QChar('0')))); ++part) {
        const QString name = path(QStringLiteral("mb_%1.csv").arg(part, 4, 10, QChar('0')));
        lines += dataLines(name).size();
        EXPECT_LE(QFileInfo(name).size(), 1048576 + 4096) << name.toStdString();
    }
    EXPECT_EQ(30000, lines);
}

TEST_F(CSVWriterTest, WholeHoursAcrossTheSpringChangeSplitAtEveryLocalHour)
{
    CSVWriter* w = writer("hours");
    w->setSplitUnit(CSVWriter::SplitHours);
    w->setSplitSize(1);
    // 2024-03-31 in Berlin: 02:00 CET becomes 03:00 CEST. Every 20 minutes
    // from 23:10 the evening before until 04:50.
    const double start = localMs(2024, 3, 30, 23, 10, 0);
    // The samples are evenly spaced in real time while the local clock jumps: after 01:50 comes
    // 03:10. Three samples fall into each of the first five parts, and the last two, at 05:10 and
    // 05:30, into the sixth.
    for (int i = 0; i < 17; ++i)
        w->writeSample(sample(start + i * 1200000.0, {double(i)}));
    ASSERT_TRUE(w->writePending());
    w->closePart();
    const char* firstTimes[] = {"23:10", "00:10", "01:10", "03:10", "04:10"};
    int part = 1;
    for (const char* time : firstTimes) {
        const QList<QByteArray> lines = dataLines(path(QStringLiteral("hours_%1.csv").arg(part, 4, 10, QChar('0'))));
        ASSERT_EQ(3, lines.size()) << "part " << part;
        // The date takes 10 characters and the separator 2, so the time starts at offset 12.
        EXPECT_EQ(time, lines[0].mid(12, 5).toStdString()) << "part " << part;
        ++part;
    }
    EXPECT_EQ(2, dataLines(path("hours_0006.csv")).size()) << "the rest; 17 samples in 20-minute steps";
}

TEST_F(CSVWriterTest, SplittingByMinutesTimeOfDayAndAcquisitionStart)
{
    CSVWriter* minutes = writer("minutes");
    minutes->setSplitUnit(CSVWriter::SplitMinutes);
    minutes->setSplitSize(2);
    const double start = localMs(2024, 1, 15, 12, 0, 30);
    // The boundaries: 12:02:30, 12:04:30, ...; after the gap every sample
    // opens a part until the boundaries have caught up.
    for (double offset : {0.0, 60e3, 119e3, 120e3, 500e3, 501e3})
        minutes->writeSample(sample(start + offset, {1}));
    ASSERT_TRUE(minutes->writePending());
    minutes->closePart();
    EXPECT_EQ(3, dataLines(path("minutes_0001.csv")).size());
    // The sample at 120 s meets the first boundary exactly and opens part 2, which moves the
    // boundary on by one interval to 240 s. The one at 500 s is past that and opens part 3; the
    // one at 501 s is past 360 s and opens part 4.
    EXPECT_EQ(1, dataLines(path("minutes_0002.csv")).size());
    EXPECT_EQ(1, dataLines(path("minutes_0003.csv")).size());
    EXPECT_EQ(1, dataLines(path("minutes_0004.csv")).size());
    EXPECT_FALSE(QFile::exists(path("minutes_0005.csv"))) << "one part per interval behind";

    CSVWriter* daily = writer("daily");
    daily->setSplitUnit(CSVWriter::SplitTimeOfDay);
    // The first sample, at 07:00, is already past 06:00, so the first boundary is 06:00 of the
    // next day: 05:59:59 stays in part 1 and 06:00:00 opens part 2.
    daily->setSplitTime(QTime(6, 0));
    for (const double t :
         {localMs(2024, 1, 15, 7, 0, 0), localMs(2024, 1, 16, 5, 59, 59), localMs(2024, 1, 16, 6, 0, 0)})
        daily->writeSample(sample(t, {1}));
    ASSERT_TRUE(daily->writePending());
    daily->closePart();
    EXPECT_EQ(2, dataLines(path("daily_0001.csv")).size()) << "at or after the time: the next day's";
    EXPECT_EQ(1, dataLines(path("daily_0002.csv")).size());

    CSVWriter* starts = writer("starts");
    starts->setSplitUnit(CSVWriter::SplitAcquisitionStart);
    // A pass without samples still opens the first file. The start that follows finds it empty and
    // goes on using it, so the first sample lands in part 1 and the second, after another start,
    // in part 2.
    ASSERT_TRUE(starts->writePending());
    starts->onDaqStarted();
    EXPECT_EQ(2, starts->nextPartNumber()) << "an empty part is kept";
    starts->writeSample(sample(start, {1}));
    ASSERT_TRUE(starts->writePending());
    starts->onDaqStarted();
    starts->writeSample(sample(start + 1, {2}));
    ASSERT_TRUE(starts->writePending());
    starts->closePart();
    EXPECT_EQ(1, dataLines(path("starts_0001.csv")).size());
    EXPECT_EQ(1, dataLines(path("starts_0002.csv")).size());

    // A start between samples of one pass splits exactly there; a start
    // before anything was written opens no part.
    CSVWriter* queued = writer("queued");
    queued->setSplitUnit(CSVWriter::SplitAcquisitionStart);
    queued->onDaqStarted();
    queued->writeSample(sample(start, {1}));
    queued->writeSample(sample(start + 1, {2}));
    queued->onDaqStarted();
    queued->writeSample(sample(start + 2, {3}));
    ASSERT_TRUE(queued->writePending());
    // No sample follows this start, but part 2 holds data by now, so the recording moves on to
    // part 3 with nothing to put in it yet.
    queued->onDaqStarted();
    ASSERT_TRUE(queued->writePending());
    queued->closePart();
    EXPECT_EQ(2, dataLines(path("queued_0001.csv")).size());
    EXPECT_EQ(1, dataLines(path("queued_0002.csv")).size());
    EXPECT_TRUE(QFile::exists(path("queued_0003.csv"))) << "a start after the data opens the next part";
    EXPECT_FALSE(QFile::exists(path("queued_0004.csv")));
}

TEST_F(CSVWriterTest, AnExistingPartIsContinued)
{
    {
        QFile old(path("kept.csv"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content\r\n");
    }
    CSVWriter* w = writer("kept");
    w->writeSample(sample(localMs(2024, 1, 15, 12, 0, 0), {1}));
    ASSERT_TRUE(w->writePending());
    w->closePart();
    // The header is written again behind the old content. That content does not begin with '#', so
    // dataLines() counts it as a data line.
    EXPECT_TRUE(readAll(path("kept.csv")).startsWith("old content\r\n# Sorvex V2.2.0.3918\r\n"));
    EXPECT_EQ(2, dataLines(path("kept.csv")).size()) << "the old line and the new one";
}

TEST_F(CSVWriterTest, APartThatCannotBeOpened)
{
    // The folder does not exist and the writer does not create it, so opening fails for the plain
    // name and, once samples are waiting, for rec_0001.csv too. The first pass reports the problem
    // but returns true, as it had nothing to write.
    CSVWriter* w = writer("missing/folder/rec");
    EXPECT_TRUE(w->writePending()) << "an empty pass still succeeds";
    EXPECT_TRUE(saw("File write failed: " + path("missing/folder/rec.csv"), LogCritical));
    messages.clear();
    for (int i = 0; i < 3; ++i)
        w->writeSample(sample(localMs(2024, 1, 15, 12, 0, i), {1}));
    EXPECT_FALSE(w->writePending()) << "nowhere to write: the recording ends";
    EXPECT_TRUE(saw("Error! File write status: WriteFailed", LogError));
    EXPECT_TRUE(saw("File write failed: " + path("missing/folder/rec_0001.csv"), LogCritical))
        << "a recording without splitting goes on in numbered parts";
    EXPECT_TRUE(saw("Error! 3 samples were not written", LogError));
}

TEST_F(CSVWriterTest, AFullDeviceHandsTheRestToTheNextPart)
{
    if (!QFileInfo::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // /dev/full can be opened like a normal file but fails writes for lack of space. The link has
    // the name of the unsplit first part, so the writer runs into the failure only after a
    // successful open.
    ASSERT_EQ(0, symlink("/dev/full", path("full.csv").toLocal8Bit().constData()));
    CSVWriter* w = writer("full");
    w->setPrecisions({3});
    constexpr int kSamples = 2000;
    for (int i = 0; i < kSamples; ++i)
        w->writeSample(sample(localMs(2024, 1, 15, 12, 0, 0) + i, {double(i)}));
    EXPECT_TRUE(w->writePending());
    EXPECT_TRUE(saw("Error! File write status: WriteFailed", LogError));
    // A later pass goes on in the replacement part, behind the 2000 lines handed over. The return
    // value stays true throughout; the failure shows only as a message.
    w->writeSample(sample(localMs(2024, 1, 15, 12, 1, 0), {-1.0}));
    EXPECT_TRUE(w->writePending());
    w->closePart();
    const QList<QByteArray> lines = dataLines(path("full_0001.csv"));
    ASSERT_EQ(kSamples + 1, lines.size()) << "nothing of the pass is lost";
    EXPECT_TRUE(lines[0].endsWith(";   0.000")) << lines[0].toStdString();
    EXPECT_TRUE(lines[kSamples - 1].endsWith("; 1999.000"));
}

TEST_F(CSVWriterTest, APartThatFailsAtItsSplitHandsItsLinesToTheNext)
{
    if (!QFileInfo::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // This time the second number is the blocked one. Samples 3 to 5 are meant for it and end up
    // in split_0003.csv. Number 2 is not used again, so the ten samples lie in parts 1, 3, 4 and
    // 5.
    ASSERT_EQ(0, symlink("/dev/full", path("split_0002.csv").toLocal8Bit().constData()));
    CSVWriter* w = writer("split");
    w->setSplitUnit(CSVWriter::SplitLines);
    w->setSplitSize(3);
    for (int i = 0; i < 10; ++i)
        w->writeSample(sample(localMs(2024, 1, 15, 12, 0, i), {double(i)}));
    EXPECT_TRUE(w->writePending());
    w->closePart();
    EXPECT_TRUE(saw("Error! File write status: WriteFailed", LogError));
    // split_0002.csv is not in the table: its link leads to /dev/full, which delivers zero bytes
    // without end when read.
    const struct {
        const char* part;
        int lines;
        const char* lastTime;
    } parts[] = {{"split_0001.csv", 3, "12:00:02"},
                 {"split_0003.csv", 3, "12:00:05"},
                 {"split_0004.csv", 3, "12:00:08"},
                 {"split_0005.csv", 1, "12:00:09"}};
    for (const auto& p : parts) {
        const QList<QByteArray> lines = dataLines(path(p.part));
        ASSERT_EQ(p.lines, lines.size()) << p.part;
        EXPECT_EQ(p.lastTime, lines.last().mid(12, 8).toStdString()) << p.part;
    }
    EXPECT_FALSE(QFile::exists(path("split_0006.csv")));
}

}  // namespace

namespace {

// Builds one value channel, number 1 at index 0. The test uses an empty unit with a range up to
// 65520 for raw counts and "mm" with 10 for scaled distances.
ChannelInfos distanceDescription(const QString& unit, double rangeMax)
{
    ChannelInfos d(0, 1000.0, QStringLiteral("Model 40"), 0);
    d.appendChannel(1);
    d.setChannelName(0, QStringLiteral("Distance1"));
    d.setOriginalUnitText(0, unit);
    d.setChannelUnitText(0, unit);
    d.setRangeMax(0, rangeMax);
    return d;
}

}  // namespace

// A description that gives the values another meaning (raw counts that
// become millimetres) ends the part: the samples queued before it go to the
// first file under the old header, the later ones to a numbered file under
// the header built for the new description. A description of the same
// meaning (another data rate) goes on in the same file and loses nothing.
TEST_F(CSVWriterTest, ANewMeaningOfTheValuesStartsANewPartWithItsHeader)
{
    CSVWriter* w = writer("meaning");
    w->setHeader({{QStringLiteral("Distance1 (#)")}});
    w->setChannelInfos(distanceDescription(QString(), 65520.0));
    int built = 0;
    // Installed after the first description, so the first file gets the header from setHeader().
    // Later the writer calls this from inside setChannelInfos(): built is already 1 before another
    // sample is queued.
    w->setHeaderSource([&built]() {
        ++built;
        return QList<QStringList>{{QStringLiteral("Distance1 (mm)")}};
    });
    w->writeSample(sample(localMs(2024, 1, 15, 12, 0, 1), {32760.0}));
    ASSERT_TRUE(w->writePending());
    // This sample and 32762 below are still queued when the unit changes, so the next pass has to
    // divide its samples between two files.
    w->writeSample(sample(localMs(2024, 1, 15, 12, 0, 2), {32761.0}));
    ChannelInfos otherRate = distanceDescription(QString(), 65520.0);
    otherRate.setSensorDataRate(500.0);
    w->setChannelInfos(otherRate);
    EXPECT_EQ(0, built) << "the same meaning needs no new header";
    w->writeSample(sample(localMs(2024, 1, 15, 12, 0, 3), {32762.0}));
    w->setChannelInfos(distanceDescription(QStringLiteral("mm"), 10.0));
    EXPECT_EQ(1, built);
    w->writeSample(sample(localMs(2024, 1, 15, 12, 0, 4), {5.0}));
    ASSERT_TRUE(w->writePending());
    w->closePart();

    // The unnumbered first file counts as part 1, so its successor is number 2. After a plain file
    // that failed, numbering starts at 1 instead.
    const QString first = path(QStringLiteral("meaning.csv"));
    const QString second = path(QStringLiteral("meaning_0002.csv"));
    EXPECT_TRUE(readAll(first).contains("# Distance1 (#)\r\n"));
    const QList<QByteArray> raw = dataLines(first);
    ASSERT_EQ(3, raw.size()) << readAll(first).toStdString();
    auto lastValue = [](const QByteArray& line) { return line.split(';').last().trimmed().toDouble(); };
    EXPECT_EQ(32760.0, lastValue(raw.at(0))) << raw.at(0).toStdString();
    EXPECT_EQ(32762.0, lastValue(raw.at(2))) << raw.at(2).toStdString();
    EXPECT_TRUE(readAll(second).contains("# Distance1 (mm)\r\n")) << readAll(second).toStdString();
    const QList<QByteArray> scaled = dataLines(second);
    ASSERT_EQ(1, scaled.size()) << readAll(second).toStdString();
    EXPECT_EQ(5.0, lastValue(scaled.at(0))) << scaled.at(0).toStdString();
    EXPECT_TRUE(saw("Writing to: " + second, LogInfo));
}
