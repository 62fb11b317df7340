// The calibration file's reader and writer without the page: what a file
// gives back, which files are refused whole, and how serials compare.
#include "Dialogs/KH1466/KH1466CalibrationFile.h"

#include <QBuffer>

#include <gtest/gtest.h>

using KH1466CalibrationFile::Calibration;

namespace {

// The values stand in the order of the exported lines, the sensor serial first and the three
// potentiometers last. Some cases below edit the text by searching for a label with its value,
// such as "DA_Null: 100". If a value changes here, those replacements find nothing and the case
// runs on unedited text.
const QStringList kValues{"4711",  "NQEPU05",         "PC1", "0",    "A",  "C-99", "KH1466: Line 2", "PC2", "1", "B",
                          "1.2.3", "TARGET_NONFERRO", "100", "-200", "300"};

// The buffer works on the local bytes without copying them, so they are declared first and outlive
// it. It is opened without text mode, so a CR reaches the reader as it stands in the file.
bool read(const QString& text, Calibration& calibration)
{
    QByteArray bytes = text.toUtf8();
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    return KH1466CalibrationFile::readCalibration(device, calibration);
}

}  // namespace

TEST(KH1466CalibrationFileReader, ReadsWhatTheExportWritesAndLinesByTheirLabels)
{
    const QString exported = KH1466CalibrationFile::calibrationText(kValues);
    EXPECT_FALSE(exported.endsWith('\n')) << "no line feed after the last line";
    // Each text must give the same five values. Moving the first eight lines to the end puts
    // SN_Sensor behind seven others. With a second "SN_Sensor: 1" and "DA_Null: 7" appended, the
    // first lines still win, giving 4711 and 100.
    const struct {
        const char* name;
        QString text;
    } files[] = {
        {"as exported", exported},
        {"CR LF line ends", QString(exported).replace("\n", "\r\n") + "\r\n"},
        {"lines in another order",
         QStringList(exported.split('\n').mid(8) + exported.split('\n').mid(0, 8)).join('\n')},
        {"a later line of a label does not count", exported + "\nSN_Sensor: 1\nDA_Null: 7\nlabel only:\n: no label\n"},
        {"padded values", QString(exported)
                              .replace("SN_Sensor: 4711", "SN_Sensor:  4711 ")
                              .replace("DA_Null: 100", "DA_Null:  100\t")
                              .replace("TAR: TARGET_NONFERRO", "TAR: TARGET_NONFERRO  ")},
    };
    for (const auto& file : files) {
        // A fresh object for each text, so values from the text before cannot hide a field that
        // was not filled.
        Calibration c;
        ASSERT_TRUE(read(file.text, c)) << file.name;
        EXPECT_EQ(QString("4711"), c.sensorSerial) << file.name;
        EXPECT_EQ(QString("TARGET_NONFERRO"), c.targetName) << file.name;
        EXPECT_EQ(100, c.nullPoti) << file.name;
        EXPECT_EQ(-200, c.gainPoti) << file.name;
        EXPECT_EQ(300, c.linPoti) << file.name;
    }
    // An empty target is a target the page leaves as it is, not a broken file.
    Calibration c;
    ASSERT_TRUE(read(QString(exported).replace("TAR: TARGET_NONFERRO", "TAR: "), c));
    EXPECT_TRUE(c.targetName.isEmpty());
}

TEST(KH1466CalibrationFileReader, RefusesAFileMissingALabelOrAPotentiometer)
{
    const QStringList lines = KH1466CalibrationFile::calibrationText(kValues).split('\n');
    Calibration before;
    // Values no file here contains, so a refused read that still wrote something shows up.
    before.sensorSerial = "kept";
    before.nullPoti = 9;
    // Every label is needed, also those the import does not use.
    for (int i = 0; i < KH1466CalibrationFile::kLineCount; ++i) {
        QStringList without = lines;
        without.removeAt(i);
        Calibration c = before;
        EXPECT_FALSE(read(without.join('\n'), c)) << KH1466CalibrationFile::kLabels[i];
        EXPECT_EQ(QString("kept"), c.sensorSerial) << KH1466CalibrationFile::kLabels[i];
        EXPECT_EQ(9, c.nullPoti);
    }
    const QString text = lines.join('\n');
    // 4294967296 is 2 to the power of 32: cut to 32 bits it would turn into a believable 0, so it
    // has to be refused instead. Likewise "2x0" must not pass as 2.
    const struct {
        const char* name;
        QString text;
    } broken[] = {
        {"no blank after the colon", QString(text).replace("DA_Lin: 300", "DA_Lin:300")},
        {"a potentiometer that is no integer", QString(text).replace("DA_Gain: -200", "DA_Gain: 2x0")},
        {"a potentiometer beyond int", QString(text).replace("DA_Null: 100", "DA_Null: 4294967296")},
        {"an empty potentiometer", QString(text).replace("DA_Null: 100", "DA_Null: ")},
        {"a lower-case label", QString(text).replace("SN_Sensor", "sn_sensor")},
        {"empty", QString()},
    };
    for (const auto& b : broken) {
        Calibration c = before;
        EXPECT_FALSE(read(b.text, c)) << b.name;
        EXPECT_EQ(QString("kept"), c.sensorSerial) << b.name;
    }
}

// Leading zeros are ignored only between two digit strings: "04711" equals "4711", but "SN04711"
// differs from "SN4711". An empty serial is not the number 0 and equals only another empty one.
TEST(KH1466CalibrationFileReader, SerialsCompareAsNumbersOnlyWhenBothAreDigits)
{
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"4711", "4711", true},   {"04711", "4711", true},   {"000", "0", true},           {"0", "", false},
        {"", "", true},           {"SN4711", "4711", false}, {"SN04711", "SN4711", false}, {"4711", "4712", false},
        {"47 11", "4711", false}, {"0x10", "16", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.same, KH1466CalibrationFile::sameSensorSerial(c.a, c.b)) << c.a << " / " << c.b;
        // Swapped arguments must give the same answer.
        EXPECT_EQ(c.same, KH1466CalibrationFile::sameSensorSerial(c.b, c.a)) << c.b << " / " << c.a;
    }
}
