// UtilityHelper: static helpers used all over the program: time stamps of
// recorded files, the head and tail of a recording, CSV separators, length
// units, the data folder, the save dialog, the main window, IPv6 web
// addresses, blocking a form's signals and version comparison.
// Problems are reported only as warnings in the program log. The dialog, the
// main window lookup and the signal blocking belong to the GUI thread; the
// rest may be called from any thread.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "NivoraQt/NivoraQtTypes.h"

class ManagedSensorInstance;
class QMainWindow;
class QWidget;
class XJQtNumberLabel;

Q_DECLARE_LOGGING_CATEGORY(lcUtilityHelper)

class UtilityHelper {
public:
    UtilityHelper() = delete;

    // "YYYY-MM-DD hh:mm:ss.uuuuuu" as local time in ms since 1970 UTC; NaN for
    // a text shorter than 26 characters or with a non-digit at a digit position.
    static double GetMilliSecFixedFormat(const QByteArray& text);
    static double GetMilliSecFixedFormat(const char* text);

    // Comment lines ("#..."), the first two other non-empty lines, the last
    // of them and their count; outputs untouched when the file cannot be read.
    static void ReadHeaderLine(const QString& path, QStringList& commentLines, QStringList& headLines,
                               QString& lastLine, int& lineCount);
    static QString detectCsvSeparator(const QString& line);
    // Factor from one length unit to another (0 m, 1 mm, 2 µm, 3 inch,
    // 4 mil); 1.0 for an index outside them.
    static double getDistanceUnitFactor(int fromUnit, int toUnit);
    // The program's local data folder (with a sub-folder), created when
    // missing, with native separators.
    static QString getAppDataPath(const QString& subFolder = QString());
    // A file named on the command line: the arguments from the last to the
    // second, the option prefix (any letter case) removed; a name that the
    // shell split at blanks is joined again until it exists, looked up as
    // given, then in the folders of "/InstallerExePath=" and
    // "/InstallerWorkingDir=". Empty when no existing file is named.
    static QFileInfo findFileArgument(const QStringList& arguments, const QString& extension, const QString& prefix);
    // A direct-connection request of the command line or of a control file
    // ("/SENSOR=", "/Nivora=", "/Control=" or a plain ".txt" name): fills the
    // interface parameters, replaces the after-open commands and returns the
    // sensor type code (0: no usable request; the map may be filled then).
    // sensorName, when given, receives the name the request gave.
    static int parseConnectionArguments(const QStringList& arguments, QVariantMap& parameters,
                                        QList<NivoraQt::commandSet>& commands, QString* sensorName = nullptr);
    // The comma fields of "/SENSOR=" (the option itself first); true when
    // the interface was recognised.
    static bool parseSensorArgument(const QStringList& fields, QVariantMap& parameters);
    // IP_InterfaceIdx of an interface name written any usual way; -1: none.
    static int interfaceIndexFromName(const QString& name);
    // name=value items (a value may be a quoted text with backslash escapes).
    static void parseInterfaceParameters(const QString& text, QVariantMap& parameters);
    // One command per text ("Name SP_a=1 SP_b=\"x\""); texts without a
    // command name add nothing.
    static void parseCommandList(const QStringList& texts, QList<NivoraQt::commandSet>& commands);
    // The sensors' factory-default IPv4 address (a build setting).
    static QString defaultSensorAddress();

    static QString getSaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                                   const QString& filter);
    static QMainWindow* getMainWindow();
    static QString getIPv6Url(const QString& address);
    static bool blockChildSignals(QWidget* widget, bool block, bool onlyInputWidgets);
    static bool isVersionEqualOrGreater(const QString& version, int major, int minor, int patch);
    static bool isZkbusVersionEqualOrGreater(const QString& version, int major, int minor, QChar letter);

    // The type code of one sensor: information map first, then the open
    // parameters under their names with the key suffix; 0 when none.
    static int getSensorType(const QVariantMap& information, const QVariantMap& parameters, const QString& keySuffix);
    // The serial number, keys with the suffix first; empty when none.
    static QString getSerialNumber(const QVariantMap& information, const QVariantMap& parameters,
                                   const QString& keySuffix);
    static void getSupportedBaudrates(int sensorType, QStringList& rates);
    static void getSupportedBaudratesText(int sensorType, QString& text, bool ascending);
    // The rates of every bus sensor in the list, merged and ascending.
    static void getBusBaudratesText(QString& text, const QList<int>& sensorTypes);
    static bool supportsSerialConfiguration(int sensorType, const QString& busVersion);

    // Shows a sensor value in a number label: "no data" (precision -1), an
    // enumeration text, a hexadecimal code, the sensor's error text
    // (precision -2 .. -255) or the number. False when an error text was
    // (re)applied. unit may be null.
    static bool SetNumberLabelValue(ManagedSensorInstance* instance, XJQtNumberLabel* label, bool valid, double value,
                                    int precision, int signalIndex, int valueType, const QString* unit = nullptr,
                                    bool textsInToolTip = false);
    // Shows "no data" again in its current translation (labels at -1 only).
    static void setNoDataText(XJQtNumberLabel* label);
    static void translateAccelerationTexts(int sensorType, QString& text);
};
