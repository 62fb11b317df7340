// The general utility functions and the controller-named sensor types.
#include "General/UtilityHelper.h"
#include "General/ControllerNamedSensors.h"

#include "Support/ProgramTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Runs the general helpers against literal inputs, temporary files and real Qt widgets.
// Table-driven tests put the failing row into the message, so a row can be added without further
// code. Several tests change state of the whole process, such as the time zone, the working folder
// or the test mode of the standard paths, and it has to be put back before the next test runs. The
// tests with widgets need a running application object, and the file dialog test also needs its
// event loop.
TEST(UtilityHelper, DetectsTheSeparatorThatComesFirst)
{
    // A separator counts only together with the blank after it: "Time,Value;Other" has both
    // characters but no blank, so the result is empty. With several candidates the position
    // decides, so "a; b, c" gives "; ".
    const struct {
        const char* line;
        const char* separator;
    } cases[] = {
        {"Time; Value\t Other", "; "},
        {"Time\t Value; Other", "\t "},
        {"Time, Value", ", "},
        {"Time,Value;Other", ""},
        {"", ""},
        {"a; b, c", "; "},
        {"a, b\t c", "\t "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QString::fromLatin1(c.separator), UtilityHelper::detectCsvSeparator(QString::fromLatin1(c.line)))
            << c.line;
}

TEST(UtilityHelper, DistanceUnitFactors)
{
    // These are exact comparisons of doubles, so a calculation that rounds differently in the last
    // digit fails here.
    EXPECT_EQ(0.03937007874015748, UtilityHelper::getDistanceUnitFactor(1, 3));
    EXPECT_EQ(39370.078740157485, UtilityHelper::getDistanceUnitFactor(0, 4));
    EXPECT_EQ(25.4, UtilityHelper::getDistanceUnitFactor(3, 1));
    // An index outside 0 to 4, on either side, gives the neutral factor 1.0.
    EXPECT_EQ(1.0, UtilityHelper::getDistanceUnitFactor(5, 0));
    EXPECT_EQ(1.0, UtilityHelper::getDistanceUnitFactor(-1, 0));
    EXPECT_EQ(1.0, UtilityHelper::getDistanceUnitFactor(2, 2));
    // Every round trip between two units comes back to 1.
    for (int from = 0; from < 5; ++from) {
        // The product of two rounded factors can miss 1 by a few last digits, hence the tolerance.
        // For example 25.4 * 0.03937007874015748 is 1 within 1e-12.
        for (int to = 0; to < 5; ++to)
            EXPECT_NEAR(1.0,
                        UtilityHelper::getDistanceUnitFactor(from, to) * UtilityHelper::getDistanceUnitFactor(to, from),
                        1e-12)
                << from << " " << to;
    }
}

TEST(UtilityHelper, IPv6WebAddresses)
{
    // The zone "%12" and the prefix length "/64" are both cut off before the brackets are added.
    // An address that already has brackets, as in the next line, does not get a second pair.
    EXPECT_EQ("http://[fe80::1]", UtilityHelper::getIPv6Url("fe80::1%12/64"));
    EXPECT_EQ("http://[fe80::1]", UtilityHelper::getIPv6Url("[fe80::1]"));
    EXPECT_EQ("http://[2001:db8::5]", UtilityHelper::getIPv6Url("2001:db8::5/48"));
    EXPECT_EQ("http://[::1]", UtilityHelper::getIPv6Url("::1"));
}

TEST(UtilityHelper, FixedFormatTimestampsReadOnlyWhatIsThere)
{
    // The expected values depend on the local zone: at UTC+1, 01:00 on 1970-01-01 is the epoch
    // itself, so only the fraction remains. 500 microseconds are 0.5 ms.
    ScopedTimeZone zone(kUtcPlusOneTimeZone);
    EXPECT_EQ(0.5, UtilityHelper::GetMilliSecFixedFormat(QByteArray("1970-01-01 01:00:00.000500")));
    // Text after the timestamp is ignored, so a whole line of a recording can be passed.
    EXPECT_EQ(0.5, UtilityHelper::GetMilliSecFixedFormat("1970-01-01 01:00:00.000500; 1.25"));
    // A text that ends before the fraction gives NaN. NaN is unequal to itself, so EXPECT_EQ could
    // not check it.
    EXPECT_TRUE(std::isnan(UtilityHelper::GetMilliSecFixedFormat("1970-01-01 01:00")));
    EXPECT_TRUE(std::isnan(UtilityHelper::GetMilliSecFixedFormat(QByteArray("1970-01-01 01:00:00.0005x0"))));
    // The cast selects the overload for character pointers; a null pointer gives NaN like
    // unreadable text.
    EXPECT_TRUE(std::isnan(UtilityHelper::GetMilliSecFixedFormat(static_cast<const char*>(nullptr))));
}

TEST(UtilityHelper, ReadsTheHeadAndTailOfARecording)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("recording.csv");
    {
        // The inner block closes the file, which flushes the buffered rows before they are read
        // back.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The bytes C2 B5 are the micro sign in UTF-8. The comment comes back intact only if the
        // header is decoded as UTF-8.
        file.write("# Sorvex V2.2.0.3918\r\n# Sensor: \xC2\xB5m probe\r\n#\r\n");
        file.write("Date; Time; Value\r\n\r\n");
        // The seconds are i % 60 without padding, so row 100 carries 12:00:40, which is the last
        // line expected below.
        for (int i = 1; i <= 100; ++i)
            file.write(QStringLiteral("2024-01-15; 12:00:%1; %2\r\n").arg(i % 60).arg(i).toLatin1());
        file.write("\r\n");
    }
    QStringList comments;
    QStringList head;
    QString last;
    // Starts at -1, a value no line count can have, so an output that was not written shows up.
    int count = -1;
    UtilityHelper::ReadHeaderLine(path, comments, head, last, count);
    EXPECT_EQ(QStringList({"# Sorvex V2.2.0.3918", QString::fromUtf8("# Sensor: \xC2\xB5m probe"), "#"}), comments);
    // The head holds the column line and the first data row; the blank line between them is
    // skipped.
    EXPECT_EQ(QStringList({"Date; Time; Value", "2024-01-15; 12:00:1; 1"}), head);
    EXPECT_EQ("2024-01-15; 12:00:40; 100", last);
    // One column line plus 100 rows. Comment lines and blank lines do not count, and the blank
    // line at the end does not become the last line either.
    EXPECT_EQ(101, count);

    // Unreadable or no file: the outputs stay as they were.
    MessageCapture messages;
    UtilityHelper::ReadHeaderLine(folder.filePath("missing.csv"), comments, head, last, count);
    EXPECT_EQ(3, comments.size());
    EXPECT_EQ(101, count);
    EXPECT_TRUE(messages.contains("Sorvex.UtilityHelper: Error opening file: "))
        << messages.messages().join('\n').toStdString();
    UtilityHelper::ReadHeaderLine(QString(), comments, head, last, count);
    EXPECT_EQ(101, count);

    const QString empty = folder.filePath("empty.csv");
    // The temporary QFile creates the file and closes it at the end of the statement, leaving a
    // file of zero length.
    QFile(empty).open(QIODevice::WriteOnly);
    QStringList noComments;
    QStringList noHead;
    QString noLast = "kept";
    UtilityHelper::ReadHeaderLine(empty, noComments, noHead, noLast, count);
    // An empty file is not treated like a missing one: the count goes from 101 to 0, while the
    // last line keeps its old text.
    EXPECT_EQ(0, count);
    EXPECT_EQ("kept", noLast);
}

TEST(UtilityHelper, ComparesVersions)
{
    // Parts are compared as numbers, so 1.2.10 is above 1.2.9. Empty parts are dropped, which
    // makes "1..2.3" equal to 1.2.3, and anything without three numeric parts is false, even "1.2"
    // against 1.0.0.
    const struct {
        const char* version;
        int major, minor, patch;
        bool result;
    } cases[] = {
        {"1.2.3", 1, 2, 3, true},  {"1.2.3", 1, 3, 0, false}, {"1..2.3", 1, 2, 3, true}, {"2.0.0", 1, 9, 9, true},
        {"1.2.10", 1, 2, 9, true}, {"0.9.9", 1, 0, 0, false}, {"1.2", 1, 0, 0, false},   {"1.x.3", 1, 0, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, UtilityHelper::isVersionEqualOrGreater(c.version, c.major, c.minor, c.patch)) << c.version;

    MessageCapture messages;
    // These two calls fail in different ways, too few parts and a patch that is no number, and
    // each way has its own message.
    EXPECT_FALSE(UtilityHelper::isVersionEqualOrGreater("1.2", 1, 0, 0));
    EXPECT_FALSE(UtilityHelper::isVersionEqualOrGreater("1.2.p", 1, 0, 0));
    EXPECT_TRUE(messages.contains("default: Invalid version format. Expected 'major.minor.patch'."));
    EXPECT_TRUE(messages.contains("default: Failed to convert patch part to integer."));
}

TEST(UtilityHelper, ComparesBusFirmwareVersions)
{
    // The letter matters only when major and minor are equal: 3.1a is below 3.1b, and 3.1 without
    // a letter is below 3.1a. The minor part is a number, so 3.12 is above 3.2, and 4.0 passes
    // against 3.9z.
    const struct {
        const char* version;
        int major, minor;
        QChar letter;
        bool result;
    } cases[] = {
        {"3.0", 3, 0, QChar(), true},     {"2.9z", 3, 0, QChar(), false},   {"3.1a", 3, 1, QChar('b'), false},
        {"3.1b", 3, 1, QChar('b'), true}, {"3.1", 3, 1, QChar('a'), false}, {"3.12", 3, 2, QChar(), true},
        {"4.0", 3, 9, QChar('z'), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, UtilityHelper::isZkbusVersionEqualOrGreater(c.version, c.major, c.minor, c.letter))
            << c.version;

    MessageCapture messages;
    EXPECT_FALSE(UtilityHelper::isZkbusVersionEqualOrGreater("3.a", 3, 0, QChar()));
    EXPECT_FALSE(UtilityHelper::isZkbusVersionEqualOrGreater("x.1", 3, 0, QChar()));
    EXPECT_TRUE(messages.contains("default: Invalid version format. Expected 'major.minor[char]'."));
    EXPECT_TRUE(messages.contains("default: Failed to convert major part to integer."));
}

TEST(UtilityHelper, BlocksTheSignalsOfAForm)
{
    EXPECT_FALSE(UtilityHelper::blockChildSignals(nullptr, true, false));
    QWidget form;
    // Adding a widget to this layout makes the form its parent, so the form deletes the widgets
    // and none is deleted here.
    auto* layout = new QVBoxLayout(&form);
    auto* spin = new QSpinBox;
    auto* combo = new QComboBox;
    auto* edit = new QLineEdit;
    auto* label = new QLabel;
    auto* internal = new QCheckBox;
    internal->setObjectName("qt_internal_box");
    for (QWidget* widget : {static_cast<QWidget*>(spin), static_cast<QWidget*>(combo), static_cast<QWidget*>(edit),
                            static_cast<QWidget*>(label), static_cast<QWidget*>(internal)})
        layout->addWidget(widget);

    // The last argument limits the call to input widgets such as the spin box and the combo box.
    EXPECT_TRUE(UtilityHelper::blockChildSignals(&form, true, true));
    EXPECT_TRUE(spin->signalsBlocked());
    EXPECT_TRUE(combo->signalsBlocked());
    EXPECT_FALSE(edit->signalsBlocked()) << "only input widgets";
    EXPECT_FALSE(internal->signalsBlocked()) << "qt_ widgets are left alone";

    // The return value tells whether all widgets changed state. The spin box and the combo box
    // were blocked before, so it is false, yet the line edit still gets blocked.
    EXPECT_FALSE(UtilityHelper::blockChildSignals(&form, true, false)) << "some were blocked already";
    EXPECT_TRUE(edit->signalsBlocked());
    EXPECT_TRUE(spin->signalsBlocked());
    EXPECT_TRUE(UtilityHelper::blockChildSignals(&form, false, false));
    EXPECT_FALSE(spin->signalsBlocked());
    QWidget emptyForm;
    EXPECT_TRUE(UtilityHelper::blockChildSignals(&emptyForm, true, false));
}

TEST(UtilityHelper, DataFolderAndMainWindow)
{
    // This must come before the folder is looked up: the test deletes that folder recursively, and
    // without test mode it would be the user's real data folder.
    QStandardPaths::setTestModeEnabled(true);
    const QString base = QStandardPaths::standardLocations(QStandardPaths::AppLocalDataLocation).first();
    QDir(base).removeRecursively();
    // The call creates the missing folders, both levels of them, and returns the path with native
    // separators.
    const QString path = UtilityHelper::getAppDataPath("Recordings/Today");
    EXPECT_EQ(QDir::toNativeSeparators(base + "/Recordings/Today"), path);
    EXPECT_TRUE(QDir(path).exists());
    EXPECT_EQ(QDir::toNativeSeparators(base), UtilityHelper::getAppDataPath());
    QDir(base).removeRecursively();
    // The test mode holds for the whole process, so later tests would see the redirected folders
    // if it stayed on.
    QStandardPaths::setTestModeEnabled(false);

    // Holds only while no QMainWindow exists, so a window left over from an earlier test would
    // fail here.
    EXPECT_EQ(nullptr, UtilityHelper::getMainWindow());
    // A plain top-level widget is there to be passed over. The main window is found although it is
    // never shown.
    QWidget other;
    QMainWindow window;
    EXPECT_EQ(&window, UtilityHelper::getMainWindow());
}

// A name typed without extension is saved with the filter's, so that the
// same filter lists it again; a name with an extension of its own keeps it.
TEST(UtilityHelper, SavedFilesGetTheFiltersExtension)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const struct {
        const char* typed;
        const char* saved;
    } cases[] = {{"prk2", "prk2.csv"}, {"prk3.csv", "prk3.csv"}, {"notes.txt", "notes.txt"}};
    for (const auto& c : cases) {
        // getSaveFileName does not return until the dialog is closed, so the timer has to act from
        // inside the dialog's event loop.
        QTimer typing;
        QObject::connect(&typing, &QTimer::timeout, [&c, &typing]() {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                // The dialog may not be up yet at the first timeout; the timer then simply tries
                // again after another 20 ms.
                if (!dialog || !dialog->isVisible())
                    continue;
                // This is the object name of the line edit in Qt's own file dialog; a native
                // dialog has no such child.
                if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
                    name->setText(QString::fromLatin1(c.typed));
                // Queued, so that the dialog closes after this handler has returned and not while
                // it still walks the widget list.
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
                typing.stop();
            }
        });
        // Has to be started before the blocking call below, or nothing would ever close the
        // dialog.
        typing.start(20);
        const QString saved = UtilityHelper::getSaveFileName(nullptr, QStringLiteral("Save File"), folder.path(),
                                                             QStringLiteral("CSV-Dateien (*.csv)"));
        EXPECT_EQ(QDir(folder.path()).filePath(QString::fromLatin1(c.saved)), saved) << c.typed;
    }
}

TEST(UtilityHelper, FindsAFileNamedOnTheCommandLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    // sub.csv is a folder whose name has the right ending; it must not be taken for a file.
    ASSERT_TRUE(QDir(root).mkpath("my records/sub.csv"));
    ASSERT_TRUE(QDir(root).mkpath("install"));
    for (const QString& name :
         {QString("plain.csv"), QString("my records/a b.csv"), QString("install/rel.csv"), QString("upper.CSV")}) {
        QFile file(root + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    }
    // The working folder belongs to the process and is put back at the end. Otherwise later tests
    // would run in a folder that the temporary directory removes.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root));

    struct Case {
        const char* name;
        QStringList arguments;
        QString expected;  // relative to root; empty: nothing found
    };
    const QString absolute = root + "/plain.csv";
    // rel.csv exists only in the install folder, so the two installer rows succeed only if that
    // folder is searched as well. In the split row the arguments "/CSV=.../my", "records/a" and
    // "b.csv" are joined with blanks again to give "my records/a b.csv".
    const QVector<Case> cases = {
        {"no arguments", {}, {}},
        {"program only", {"prog"}, {}},
        {"absolute path", {"prog", "/CSV=" + absolute}, "plain.csv"},
        {"prefix in any case", {"prog", "/csv=" + absolute}, "plain.csv"},
        {"relative to the working folder", {"prog", "/CSV=plain.csv"}, "plain.csv"},
        {"without the prefix", {"prog", absolute}, "plain.csv"},
        {"a blank split over two arguments",
         {"prog", "/CSV=" + root + "/my", "records/a", "b.csv"},
         "my records/a b.csv"},
        {"the last named file wins", {"prog", "/CSV=plain.csv", "/CSV=my records/a b.csv"}, "my records/a b.csv"},
        {"other options around it", {"prog", "/Log", "/CSV=plain.csv", "/SENSOR=X"}, "plain.csv"},
        {"missing file", {"prog", "/CSV=missing.csv"}, {}},
        {"ending compared in its case", {"prog", "/CSV=upper.CSV"}, {}},
        {"a folder is no file", {"prog", "/CSV=my records/sub.csv"}, {}},
        {"the program path is never a candidate", {absolute}, {}},
        {"installer working folder",
         {"prog", "/CSV=rel.csv", "/InstallerWorkingDir=" + root + "/install"},
         "install/rel.csv"},
        {"installer program folder",
         {"prog", "/CSV=rel.csv", "/InstallerExePath=" + root + "/install/setup.exe"},
         "install/rel.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QFileInfo found = UtilityHelper::findFileArgument(c.arguments, ".csv", "/CSV=");
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(found.filePath().isEmpty()) << found.filePath().toStdString();
        } else {
            // Canonical paths are compared because the temporary folder may be reached through a
            // symbolic link, and a relative result has to match the absolute path.
            EXPECT_EQ(QFileInfo(root + "/" + c.expected).canonicalFilePath(), found.canonicalFilePath());
        }
    }
    QDir::setCurrent(previous);
}

TEST(ControllerNamedSensors, TheElevenBusSensorKeys)
{
    for (int key : {70043, 20043, 220043, 120043, 320043, 100043, 2100043, 1100043, 3100043, 43, 200043})
        EXPECT_TRUE(isControllerNamedSensor(key)) << key;
    // The whole key is compared and not its ending: 43 is in the set, while 10043 and -43 are not.
    for (int key : {10043, 40043, 53, 0, 30043, 90043, -43})
        EXPECT_FALSE(isControllerNamedSensor(key)) << key;
}

}  // namespace
