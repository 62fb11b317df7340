// The settings file's readers without the page: the header's claims and
// their verdict, the parameter lines, the setup record's first line and the
// two forms of the special word.
#include "Dialogs/Info/infodialogimport.h"

#include "NivoraQt/SensorCatalogue.h"

#include <QBuffer>
#include <QTextStream>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each reader gets a device of its own, as the page opens the file anew.
struct Device {
    // QBuffer works on the array it is pointed to, so the bytes are declared first: they are built
    // before the buffer and destroyed after it.
    explicit Device(const QByteArray& text) : bytes(text), device(&bytes) { device.open(QIODevice::ReadOnly); }
    QByteArray bytes;
    QBuffer device;
};

// The device lives just for this call; the header comes back by value and needs nothing of it.
SettingsImport::Header header(const QByteArray& text)
{
    Device d(text);
    return SettingsImport::readImportHeader(d.device);
}

// Flattens the entries to pairs of ID and value, which compare as a whole, order included. The
// name field is left out.
std::vector<std::pair<int, QString>> entries(const QByteArray& text)
{
    Device d(text);
    std::vector<std::pair<int, QString>> out;
    for (const SettingsImport::Entry& e : SettingsImport::readImportEntries(d.device))
        out.emplace_back(e.id, e.value);
    return out;
}

}  // namespace

TEST(SettingsImportHeader, TheLastClaimOfEachKindInTheLeadingHashLinesCounts)
{
    // The has flags are checked apart from the texts, because a missing line and a line with an
    // empty value both leave an empty text. In the first case the version " 3.2b " must come back
    // trimmed, and the parameter line ends the header.
    const struct {
        const char* name;
        QByteArray text;
        bool hasType;
        const char* type;
        bool hasVersion;
        const char* version;
    } cases[] = {
        {"as exported",
         "### Sorvex V2.2.0.3918\r\n### SensorTypeName:GJP5964\r\n### SerialNumber:778899\r\n"
         "### SoftwareVersion: 3.2b \r\n### ZK-INTERN: E746712\r\n646  ;Gain ;12\r\n",
         true, "GJP5964", true, "3.2b"},
        {"the last line of a kind", "### SoftwareVersion:1\n### SoftwareVersion:2\n### SensorTypeName:A\n", true, "A",
         true, "2"},
        {"a version holding a colon says nothing", "### SoftwareVersion:1:2\n### SensorTypeName:RYK\n", true, "RYK",
         false, ""},
        {"the header ends at the first other line", "### SensorTypeName:GJP\nx\n### SoftwareVersion:3.2b\n", true,
         "GJP", false, ""},
        {"two hashes are no header", "## SoftwareVersion:3.2b\n### SensorTypeName:GJP\n", false, "", false, ""},
        {"a line naming both is a type line", "### SensorTypeName SoftwareVersion:X\n", true, "X", false, ""},
        {"an empty value still counts", "### SoftwareVersion:\n", false, "", true, ""},
        {"empty", "", false, "", false, ""},
    };
    for (const auto& c : cases) {
        const SettingsImport::Header h = header(c.text);
        EXPECT_EQ(c.hasType, h.hasTypeName) << c.name;
        EXPECT_EQ(QString(c.type), h.typeName) << c.name;
        EXPECT_EQ(c.hasVersion, h.hasSoftwareVersion) << c.name;
        EXPECT_EQ(QString(c.version), h.softwareVersion) << c.name;
    }
}

TEST(SettingsImportHeader, MatchesTheOpenedSensorByTypeAndVersion)
{
    // The name is taken from the catalogue instead of being spelled out. The check for an empty
    // name keeps the cases below from comparing nothing with nothing.
    const QString busName = NivoraQt::sensorTypeName(43, false);
    ASSERT_FALSE(busName.isEmpty());
    // Builds a header by hand: a null type or version means the line was missing, while "" means
    // the line was there with an empty value.
    const auto claims = [](const QString& type, const char* version) {
        SettingsImport::Header h;
        h.hasTypeName = !type.isNull();
        h.typeName = type;
        h.hasSoftwareVersion = version != nullptr;
        h.softwareVersion = version;
        return h;
    };
    // Type and version must both agree. An inductive sensor is matched by a family name found
    // inside the type text, so "xRYK-1" passes; another sensor needs the catalogue's name. Two
    // empty versions do not count as equal.
    const struct {
        const char* name;
        SettingsImport::Header header;
        bool inductive;
        int type;
        const char* current;
        bool matches;
    } cases[] = {
        {"an inductive sensor takes its family's files", claims("GJP5964", "3.2b"), true, 120043, "3.2b", true},
        {"RYK too", claims("xRYK-1", "3.2b"), true, 120043, "3.2b", true},
        {"not another family's", claims(busName, "3.2b"), true, 120043, "3.2b", false},
        {"another sensor by the catalogue's name", claims(busName, "3.2b"), false, 43, "3.2b", true},
        {"a family name is no catalogue type", claims("GJP5964", "3.2b"), false, 43, "3.2b", false},
        {"another version", claims(busName, "3.2c"), false, 43, "3.2b", false},
        {"no version line", claims(busName, nullptr), false, 43, "3.2b", false},
        {"a sensor reporting no version", claims(busName, ""), false, 43, "", false},
        {"no type line", claims(QString(), "3.2b"), true, 120043, "3.2b", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.matches, SettingsImport::importHeaderMatches(c.header, c.inductive, c.type, c.current)) << c.name;
    }
}

TEST(SettingsImportEntries, EveryLineOfThreeFieldsWithAWholeNumberIdInFileOrder)
{
    // Empty fields are dropped before they are counted; the value keeps its blanks.
    const std::vector<std::pair<int, QString>> expected{{646, "12"},  {32803, "24580"}, {648, "7"},
                                                        {650, " 0 "}, {7, "a"},         {8, "b"}};
    // "648;;Limit;7" loses its empty field and counts as three, giving 648 and "7". "647" loses
    // its empty value and has two left, "649" has four; both are skipped. "x1" and "# a comment"
    // are no numbers, whereas " 650 " is read despite its blanks. In the last line a lone carriage
    // return separates two entries.
    EXPECT_EQ(expected, entries("### Sorvex V2.2.0.3918\r\n"
                                "646  ;Gain            ;12\r\n"
                                "x1   ;Broken          ;5\r\n"
                                "# a comment;of;three\r\n"
                                "32803;Control         ;24580\n"
                                "647  ;Offset          ;\r\n"
                                "648;;Limit;7\r\n"
                                "649;a;b;c\r\n"
                                "\r\n"
                                " 650 ;Zero            ; 0 \r\n"
                                "7;n;a\r8;n;b\r\n"));
    EXPECT_TRUE(entries("").empty());
    // 4294967296 is 2 to the power of 32 and does not fit an int, and 1.5 is not whole. Such lines
    // are skipped, not cut to a nearby number.
    EXPECT_TRUE(entries("4294967296;big;1\r\n1.5;frac;1\r\n").empty()) << "no int id";
}

TEST(SettingsImportSetup, TheFirstLineAfterTheHeaderThenNothing)
{
    QByteArray bytes("### Sorvex V2.2.0.3918\r\n### SensorTypeName:PRK8836\r\nMEASRATE 1000\r\nAVG 4");
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    QTextStream stream(&device);
    QString line;
    // The two header lines are passed over and the first other line is handed out, so the caller
    // has to use it before reading on from the stream.
    ASSERT_TRUE(SettingsImport::nextSetupLine(stream, line));
    EXPECT_EQ(QString("MEASRATE 1000"), line);
    // The rest must be read through the same stream: QTextStream reads ahead into its own buffer,
    // so the device itself already stands further on.
    EXPECT_EQ(QString("AVG 4"), stream.readAll()) << "the rest is left for the setup import";
    // At the end of the stream the reader returns false, which is how a caller learns that no
    // setup line is left.
    EXPECT_FALSE(SettingsImport::nextSetupLine(stream, line));

    QByteArray headerOnly("### SensorTypeName:PRK8836\r\n### SoftwareVersion:1.4\r\n");
    QBuffer empty(&headerOnly);
    empty.open(QIODevice::ReadOnly);
    QTextStream emptyStream(&empty);
    // A file with nothing but header lines holds no setup at all and gives false on the first
    // call.
    EXPECT_FALSE(SettingsImport::nextSetupLine(emptyStream, line));
}

TEST(SettingsImportSpecialWord, FirstStageAndFinalForms)
{
    // 24580 is 0x6004. The final word clears bits 2 to 7 and sets bits 0 and 1, giving 0x6003,
    // which is 24579. The first-stage word also has bit 13 off and bit 15 on, giving 0xC003, which
    // is 49155. For 0x2004, without bit 14, bit 13 goes off and bit 15 stays off, leaving 3.
    const struct {
        const char* value;
        bool ok;
        quint32 firstStage;
        quint32 final;
    } cases[] = {
        {"24580", true, 49155, 24579},  // 0x6004: bits 13 and 14
        {"8196", true, 3, 8195},        // 0x2004: bit 13 alone
        {"0", true, 3, 3},
        {"252", true, 3, 3},            // bits 2 to 7 only
        {"16384", true, 16387, 16387},  // bit 14 without bit 13: no first-stage change
        {" 24580 ", true, 49155, 24579},
        {"-1", true, 0xFFFFD803u, 0xFFFFFF03u},
        {"4294967297", true, 3, 3},  // cut to 32 bits
        {"0x6004", false, 0, 0},
        {"", false, 0, 0},
        {"1e3", false, 0, 0},
    };
    for (const auto& c : cases) {
        SettingsImport::SpecialWords words;
        EXPECT_EQ(c.ok, SettingsImport::splitSpecialWord(c.value, words)) << c.value;
        // The two words are compared just for accepted texts; what they hold after a refusal is
        // left open here.
        if (c.ok) {
            EXPECT_EQ(c.firstStage, words.firstStage) << c.value;
            EXPECT_EQ(c.final, words.final) << c.value;
        }
    }
}
