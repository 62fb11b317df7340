// The settings file the information page imports, as pure functions: the
// header lines "### key:value" that say which sensor wrote it, then either
// one "ID;name;value" line per parameter or a sensor's setup record. No
// widget and no sensor call; the page asks the file dialog, compares the
// header with the opened sensor and sends the parameters.
#pragma once
#include <QString>
#include <QVector>

class QIODevice;
class QTextStream;

namespace SettingsImport {

// The status and control word of the inductive bus sensors.
constexpr int kSpecialParameter = 32803;

// What the leading "###" lines claim; of several lines of a kind the last
// counts. Only lines of exactly one ":" say anything, values trimmed.
struct Header {
    bool hasTypeName = false;
    QString typeName;
    bool hasSoftwareVersion = false;
    QString softwareVersion;
};
Header readImportHeader(QIODevice& device);

// The sensor the header names is the opened one (an inductive bus sensor
// takes any file of its family) and runs the same software version; a file
// without a version never matches.
bool importHeaderMatches(const Header& header, bool inductiveBusSensor, int sensorType, const QString& currentVersion);

struct Entry {
    int id = 0;
    QString value;
};
// Every parameter line in file order: three non-empty ";" fields whose
// first is a whole number; "#" lines and any other line are skipped.
QVector<Entry> readImportEntries(QIODevice& device);

// Whether a setup record sets anything: a line with a command beside its
// comments ("#" lines), which alone are all a sensor without settings gives.
bool recordHoldsSettings(const QString& record);

// The next line of a setup record file that is no "###" header line; false
// at the end of the stream.
bool nextSetupLine(QTextStream& stream, QString& line);

// The special word goes out twice: a first-stage form before every other
// parameter, its final form after them.
struct SpecialWords {
    quint32 firstStage = 0;
    quint32 final = 0;
};
// False when the value is no decimal integer.
bool splitSpecialWord(const QString& value, SpecialWords& words);

}  // namespace SettingsImport
