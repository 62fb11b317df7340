// The main window around the connection: the first start and the close,
// the languages, the expert keys, dropped files, the quit questions and the
// program's command-line switches.
#include "MainWindowSupport.h"

#include "ProgramTestSupport.h"

#include "General/QtSorvex/ProgramStart.h"

#include "DAQ/sensordaqhandler.h"
#include "Dialogs/DAQ/daqplugin.h"
#include "General/CLogMessageDisplay.h"
#include "General/OverlayKombi.h"
#include "General/SignalManager.h"
#include "General/StatusBar.h"

#include "Lumbrin/xjqttitlebar.h"

#include "NivoraQt/SensorInstance.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <atomic>

using namespace mainwindowtest;

namespace {

// One fixture carries the same settings through two starts: the first writes its defaults, the
// close stores the user's choice, and the second start has to read it back. The order of the
// blocks therefore matters, since the last checks depend on the unit chosen just before the close.
TEST(MainWindowStart, FirstStartAndClose)
{
    WindowFixture f;
    QtSorvex& window = f.open();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Sorvex 2.2.0.3918"));
    EXPECT_EQ(NivoraQt::logSourceText(), QStringLiteral("Sorvex  (Rev. 2.2.0.3918)"));
    const QString logFolder =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/SorvexLogs");
    // A default-constructed QSettings opens the application's own store, so this reads what the
    // window wrote while starting. The next check makes sure the folder was created as well, not
    // just noted.
    EXPECT_EQ(QSettings().value("logFileDir").toString(), logFolder);
    EXPECT_TRUE(QDir(logFolder).exists());
    EXPECT_EQ(window.replaySpeed(), 0);
    EXPECT_EQ(window.pages().size(), 1);
    EXPECT_EQ(window.currentPageIndex(), 0);
    // With a single page there is nothing to switch between, so the title bar is expected to have
    // no tabs although the page list has one entry.
    EXPECT_TRUE(window.titlebar()->tabTitles().isEmpty());

    // Entry 0 is "auto", whose code is -1, so a unit's code is its index minus one.
    QComboBox* units = window.unitSelector();
    ASSERT_EQ(units->count(), 6);
    EXPECT_EQ(units->currentText(), QStringLiteral("auto"));
    EXPECT_EQ(units->itemData(3, Qt::ToolTipRole).toString(), QString::fromUtf8("\xc2\xb5m: micrometer"));
    EXPECT_EQ(window.unitCode(), -1);
    // Index 3 gives code 2 and index 5 gives 4. The indexes -1 and 6 lie outside the six entries
    // and give -1, which is also the code of "auto", so a caller cannot tell the two cases apart
    // by the result.
    for (int index : {-1, 0, 3, 5, 6})
        EXPECT_EQ(QtSorvex::unitCodeOfIndex(index), index >= 0 && index <= 5 ? index - 1 : -1) << index;
    // The way back: code -1 gives index 0 and code 4 gives 5. Codes -2 and 5 belong to no entry
    // and give -1, which a QComboBox understands as no selection.
    for (int code : {-2, -1, 4, 5})
        EXPECT_EQ(QtSorvex::unitIndexOfCode(code), code >= -1 && code <= 4 ? code + 1 : -1) << code;
    // The selector's texts fit.
    window.show();
    // Showing and resizing leave layout work in the event queue. Without this the selector's width
    // would be read before the layout has set it.
    QCoreApplication::processEvents();
    EXPECT_LE(units->fontMetrics().horizontalAdvance(QStringLiteral("auto")) + 20, units->width());
    // One size signal per resize.
    window.resize(1200, 800);
    QCoreApplication::processEvents();
    // The spy starts after the first resize has been worked off, so that one is not counted.
    QSignalSpy sized(&window, &QtSorvex::changeWindowSizeSignal);
    // Width and height change in one call, which must lead to one signal and not one for each
    // direction. The new size is taken from the present one, as the window may not have received
    // exactly 1200 by 800.
    window.resize(window.width() - 40, window.height() - 30);
    QCoreApplication::processEvents();
    EXPECT_EQ(sized.count(), 1);

    // Nothing connected: the close goes through at once and stores the window.
    units->setCurrentIndex(2);
    EXPECT_TRUE(window.close());
    // The window is destroyed before the settings are read and before the fixture opens another,
    // so the second start cannot take its values from a living window.
    f.window.reset();
    QSettings settings;
    EXPECT_TRUE(settings.contains("geometry"));
    EXPECT_TRUE(settings.contains("windowState"));
    // The stored number is the selector's index, 2, and not the unit code, which would be 1. The
    // second start below shows both numbers for the same choice.
    EXPECT_EQ(settings.value("distanceUnit").toInt(), 2);
    EXPECT_FALSE(settings.value("lang").toString().isEmpty());

    // The next start comes back with them.
    QtSorvex& again = f.open();
    EXPECT_EQ(again.unitSelector()->currentIndex(), 2);
    EXPECT_EQ(again.unitCode(), 1);
}

// QWidget::resize is bounded by the minimum size, so asking for 400 by 300 shows whether the
// minimum really takes effect. The sensor is connected first so that its pages are in the window
// when the sizes are read.
TEST(MainWindowStart, AWindowTooSmallForThePlotIsNotTaken)
{
    WindowFixture f;
    QtSorvex& window = f.open();
    ASSERT_NE(nullptr, connectTo(window, serialSensor(kPRX4986)));
    window.show();
    window.resize(400, 300);
    QCoreApplication::processEvents();
    // The size a window manager is told not to go below.
    EXPECT_GE(window.minimumWidth(), 900);
    EXPECT_GE(window.minimumHeight(), 650);
    EXPECT_GE(window.width(), 900);
    EXPECT_GE(window.height(), 650);
}

// The shown revision is the part of the driver's text before the parenthesis, without the blank
// between them. A text that starts with a parenthesis leaves the revision empty, but the line
// itself stays.
TEST(MainWindowStart, AboutVersionText)
{
    const struct {
        const char* driver;
        const char* shown;
    } rows[] = {
        {"5.3.1.201 (Build Jan 7 2026)", "Nivora (Rev.: 5.3.1.201)"},
        {"5.3.1.201", "Nivora (Rev.: 5.3.1.201)"},
        {"(odd)", "Nivora (Rev.: )"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(QtSorvex::aboutVersionText(QString::fromLatin1(row.driver)),
                  QStringLiteral("Sorvex (Rev.: 2.2.0.3918)\n") + QString::fromLatin1(row.shown))
            << row.driver;
    }
}

// Tells whether this machine can show a language, so that the language test can work out its
// expectation instead of demanding that certain fonts are installed. Codes other than the three
// tested here count as showable.
bool hasFontsFor(const QString& code)
{
    QFontDatabase fonts;
    // Either Chinese script is enough: the joined list is empty only when both family lists are.
    if (code == QLatin1String("zh"))
        return !(fonts.families(QFontDatabase::TraditionalChinese) + fonts.families(QFontDatabase::SimplifiedChinese))
                    .isEmpty();
    if (code == QLatin1String("ko"))
        return !fonts.families(QFontDatabase::Korean).isEmpty();
    if (code == QLatin1String("ja"))
        return !fonts.families(QFontDatabase::Japanese).isEmpty();
    return true;
}

// Looks for the catalogue file in the folder of the running executable, for example
// translation_de.qm for "de". The tests use it to expect English where a catalogue is not
// installed.
bool catalogueBesideTheProgram(const QString& code)
{
    return QFileInfo::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/translation_") + code +
                             QStringLiteral(".qm"));
}

// What each row expects depends on the machine. With "ko_KR" stored, a catalogue present and no
// Korean fonts, the language is not offered: the window runs in English at index 1, and the
// tooltip gives the fonts as the reason.
TEST(MainWindowLanguages, StoredLanguageAndFallbacks)
{
    struct Row {
        // Written to the settings before the start, either as a full locale name or as a bare
        // language code; both forms have to be understood.
        const char* stored;
        const char* code;  // when its fonts exist
        // The position in the title bar's language list, which also picks the English name from
        // the list of names further down.
        int index;
    };
    // "fr_FR" stands for a language the program does not have and ends in English. "de_DE" and
    // "de" must lead to the same result.
    const Row rows[] = {
        {"fr_FR", "en", 1}, {"de_DE", "de", 0}, {"en_GB", "en", 1}, {"de", "de", 0},
        {"zh_CN", "zh", 2}, {"ko_KR", "ko", 3}, {"ja_JP", "ja", 4},
    };
    for (const Row& row : rows) {
        WindowFixture f;
        // This has to come before the window is opened, because the language is chosen from the
        // settings during the start.
        QSettings().setValue("lang", QString::fromLatin1(row.stored));
        QtSorvex& window = f.open();
        const QString code = QString::fromLatin1(row.code);
        // English counts as shipped without a look for its file, since it is what the other
        // languages fall back to.
        const bool shipped = code == QLatin1String("en") || catalogueBesideTheProgram(code);
        const bool offered = hasFontsFor(code) && shipped;
        EXPECT_EQ(window.languageCode(), offered ? code : QStringLiteral("en")) << row.stored;
        EXPECT_EQ(window.titlebar()->languageIndex(), offered ? row.index : 1) << row.stored;
        // English is left out here because it is the fallback and has no disabled state to
        // compare.
        if (row.index != 1) {
            const QString english = QStringList{"German", "English", "Chinese", "Korean", "Japanese"}.at(row.index);
            // A language missing from the map counts as enabled, so an offered one may either be
            // absent or be entered as false.
            EXPECT_EQ(window.disabledLanguages().value(english, false), !offered) << row.stored;
            // The plain English name is in the list just when the language is not offered, so an
            // offered one has to appear under a different text.
            EXPECT_EQ(window.titlebar()->languages().contains(english), !offered) << row.stored;
            // When both catalogue and fonts are missing, the tooltip names the catalogue; the
            // fonts are given as the reason only if the catalogue is there.
            if (!offered) {
                EXPECT_EQ(window.titlebar()->languageTooltips().value(english),
                          english + QString::fromLatin1(shipped ? " fonts not found on system"
                                                                : " translation not installed"));
            } else if (row.index >= 2) {
                // Chinese, Korean and Japanese start at index 2 and need a style sheet with a
                // generic family. German at index 0 is not held to this.
                EXPECT_TRUE(window.styleSheet().contains(QStringLiteral("sans-serif"))) << row.stored;
            }
        }
        // Numbers without group separators in the chosen locale.
        EXPECT_EQ(QLocale().toString(12345), QStringLiteral("12345")) << row.stored;
        // The stored language is read after the window is gone. It is the bare code in use, so
        // "de_DE" becomes "de" where German is offered, and "fr_FR" is replaced by "en" for the
        // following starts too.
        f.window.reset();
        EXPECT_EQ(QSettings().value("lang").toString(), offered ? code : QStringLiteral("en")) << row.stored;
    }
}

// A language switch gives the tabs new titles, which could easily move the selection or announce a
// tab change. The test demands that page 2 stays and that all four titles are still there.
TEST(MainWindowLanguages, SwitchKeepsTheShownTab)
{
    WindowFixture f;
    QSettings().setValue("lang", QStringLiteral("en"));
    QtSorvex& window = f.open();
    ASSERT_NE(nullptr, connectTo(window, serialSensor(kPRX4986)));
    window.onCurrentTabChanged(2);
    // Created after the tab was chosen, so a signal counted here can only come from the language
    // switch.
    QSignalSpy tabs(window.titlebar(), &XJQtTitlebar::currentTabChanged);
    // The title bar's signal is emitted instead of calling the window, so the connection between
    // the two is tested as well.
    emit window.titlebar()->currentLanguageChanged(QLocale(QStringLiteral("de_DE")));
    // Without a German catalogue the switch ends in English.
    EXPECT_EQ(window.languageCode(), catalogueBesideTheProgram("de") ? QStringLiteral("de") : QStringLiteral("en"));
    EXPECT_EQ(window.currentPageIndex(), 2);
    EXPECT_EQ(tabs.count(), 0);
    EXPECT_EQ(window.titlebar()->tabTitles().size(), 4);
    // German and English share this plain font list, so the check holds whichever of the two the
    // switch ended in.
    EXPECT_EQ(window.styleSheet(), QStringLiteral("QWidget{ font-family: Segoe UI, Arial, Helvetica;}"));
}

TEST(MainWindowLanguages, EnglishTextsOfTheKeys)
{
    // English has a file beside the program; its texts reach every context.
    struct Row {
        const char* lang;
        const char* measurement;
        const char* dataAcquisition;
    };
    // A language without its catalogue is English, never the keys.
    const Row rows[] = {{"en", "Measurement", "Data Acquisition"}, {"de", "Measurement", "Data Acquisition"}};
    for (const Row& row : rows) {
        WindowFixture f;
        QSettings().setValue("lang", QString::fromLatin1(row.lang));
        QtSorvex& window = f.open();
        ASSERT_NE(nullptr, connectTo(window, serialSensor(kPRX4986))) << row.lang;
        const QStringList titles = window.titlebar()->tabTitles();
        ASSERT_EQ(titles.size(), 4) << row.lang;
        EXPECT_EQ(titles.at(1), QString::fromLatin1(row.measurement)) << row.lang;
        // A sidebar's own context.
        EXPECT_EQ(QCoreApplication::translate("DAQControl", "$DataAcquisition$"),
                  QString::fromLatin1(row.dataAcquisition))
            << row.lang;
        // QCoreApplication::translate hands back the source text when no installed translator
        // knows it, so an unknown text must come through unchanged.
        EXPECT_EQ(QCoreApplication::translate("DaqPlugin", "no such text"), QStringLiteral("no such text"));
    }
    // A text the file translates in its own context keeps that translation.
    SorvexTranslator translator;
    // This translator is loaded but not installed in the application, so the lookups below see its
    // file alone and not what the window has installed.
    ASSERT_TRUE(translator.load(QCoreApplication::applicationDirPath() + QStringLiteral("/translation_en")));
    EXPECT_EQ(translator.translate("Sorvex", "$Yes$"), QStringLiteral("Yes"));
    EXPECT_EQ(translator.translate("CSVControl", "$CSVOutput$"), QStringLiteral("CSV Output"));
    // Asked directly, a translator answers an unknown text with an empty string. Qt then goes on
    // to the next installed translator and finally to the source text; a non-empty answer here
    // would stop that search.
    EXPECT_TRUE(translator.translate("CSVControl", "Plain text").isEmpty());
    // An overlay translates the key a page hands it in no page's context.
    EXPECT_EQ(translator.translate("QObject", "$ImportCalibrationIncompatible$"),
              QStringLiteral("The calibration file belongs to another sensor."));
    // The shared "$SensorError$" is the main window's quit question (Cancel and
    // Quit); a page's overlay with its single Ok only tells of the error.
    const QString quitQuestion = QStringLiteral("The sensor reported an error.<br>Quit anyway?");
    EXPECT_EQ(translator.translate("QtSorvex", "$SensorError$"), quitQuestion);
    for (const char* context : {"QObject", "DaqPlugin", "DialogKH1466"})
        EXPECT_EQ(translator.translate(context, "$SensorError$"), QStringLiteral("The sensor reported an error."))
            << context;
}

// sendEvent delivers at once, so event filters and the widget have handled the key when this
// returns. The event carries no modifiers, even while Control or Shift is "held", so a combination
// has to be recognised from the presses and releases. Text is given for X alone, which keeps the
// other keys from typing into a field.
void sendKey(QWidget* target, QEvent::Type type, int key)
{
    QKeyEvent event(type, key, Qt::NoModifier, key == Qt::Key_X ? QStringLiteral("x") : QString());
    QApplication::sendEvent(target, &event);
}

// All presses go out before the first release, so the last press finds the whole combination down.
// Afterwards no key is left held, and a second call starts afresh.
void holdCombination(QWidget* target, const QList<int>& keys)
{
    for (int key : keys)
        sendKey(target, QEvent::KeyPress, key);
    for (int key : keys)
        sendKey(target, QEvent::KeyRelease, key);
}

TEST(MainWindowKeys, ExpertModeCombinations)
{
    WindowFixture f;
    QtSorvex& window = f.open();
    // A widget in the page area that takes keys, as a page's field does.
    auto* field = new QLineEdit(window.pageArea());
    // Called once the field exists, because an event filter sees just the objects it has been
    // installed on.
    window.installEventFilters();
    QSignalSpy expert(&window, &QtSorvex::enableExpertMode);
    QSignalSpy enabled(SignalManager::instance(), &SignalManager::notifyExpertModeEnabled);
    QSignalSpy disabled(SignalManager::instance(), &SignalManager::notifyExpertModeDisabled);
    const QList<int> enable{Qt::Key_Control, Qt::Key_Shift, Qt::Key_F12};
    const QList<int> disable{Qt::Key_Control, Qt::Key_Shift, Qt::Key_F11};
    EXPECT_EQ(QtSorvex::expertEnableKeys(), QSet<int>(enable.begin(), enable.end()));
    EXPECT_EQ(QtSorvex::expertDisableKeys(), QSet<int>(disable.begin(), disable.end()));

    holdCombination(field, enable);
    holdCombination(field, enable);
    EXPECT_TRUE(window.expertMode());
    // The combination was held twice but may report once: enabling a mode that is already on is
    // silent.
    ASSERT_EQ(expert.count(), 1);
    EXPECT_TRUE(expert.at(0).at(0).toBool());
    EXPECT_EQ(enabled.count(), 1);

    // Two of the three keys switch nothing; a stray release changes nothing.
    sendKey(field, QEvent::KeyRelease, Qt::Key_A);
    // Control is missing here. The mode must stay on although F11 is the key that sets the
    // disabling combination apart.
    holdCombination(field, {Qt::Key_Shift, Qt::Key_F11});
    EXPECT_TRUE(window.expertMode());

    StatusBar::instance()->setDebugText(QStringLiteral("debug"));
    holdCombination(field, disable);
    holdCombination(field, disable);
    EXPECT_FALSE(window.expertMode());
    // One signal from enabling and two from disabling. Unlike enabling, the disabling combination
    // reports again when the mode is already off, so listeners have to cope with a repeated false.
    ASSERT_EQ(expert.count(), 3);
    EXPECT_FALSE(expert.at(1).at(0).toBool());
    EXPECT_FALSE(expert.at(2).at(0).toBool());
    EXPECT_EQ(disabled.count(), 2);

    // No key is taken from the widget that has it.
    sendKey(field, QEvent::KeyPress, Qt::Key_X);
    EXPECT_EQ(field->text(), QStringLiteral("x"));
}

// Follows the expert pages through four states: mode switched on while connected, mode switched
// off, a new connection with the mode off, and a connection made with the mode already on.
TEST(MainWindowKeys, ExpertPagesComeWithTheModeAndStay)
{
    WindowFixture f;
    QtSorvex& window = f.open();
    ASSERT_NE(nullptr, connectTo(window, serialSensor(kPRX4986)));
    // The page list is read before the mode is switched, so the expected lists are this one with
    // the two expert pages at its end. The comparison includes their order.
    const QStringList sensorPages = pageClasses(window);
    const QStringList withExpert = sensorPages + QStringList{"DebugView", "SensorParamView"};
    // The unit selector belongs to the window from the start and outlives the disconnects below,
    // so it can serve as key target throughout.
    QWidget* target = window.unitSelector();
    const QList<int> enable{Qt::Key_Control, Qt::Key_Shift, Qt::Key_F12};
    holdCombination(target, enable);
    EXPECT_EQ(pageClasses(window), withExpert);
    EXPECT_EQ(window.titlebar()->tabTitles().size(), withExpert.size());
    // Once only, and they stay when the mode goes off.
    holdCombination(target, enable);
    holdCombination(target, {Qt::Key_Control, Qt::Key_Shift, Qt::Key_F11});
    EXPECT_EQ(pageClasses(window), withExpert);

    emit SignalManager::instance()->requestSensorDisconnect(QStringLiteral("disconnect"));
    EXPECT_EQ(window.pages().size(), 1);
    ASSERT_NE(nullptr, connectTo(window, serialSensor(kPRX4986)));
    // The expert pages went with the connection. As the mode is off by now, the new connection
    // must not bring them back.
    EXPECT_EQ(pageClasses(window), sensorPages);

    // Switched on before connecting: added at the end of the connect.
    emit SignalManager::instance()->requestSensorDisconnect(QStringLiteral("disconnect"));
    holdCombination(target, enable);
    ASSERT_NE(nullptr, connectTo(window, serialSensor(kPRX4986)));
    EXPECT_EQ(pageClasses(window), withExpert);
}

// The caller owns the result; both callers put it in a unique_ptr. The paths are not checked, so a
// file that does not exist can be offered too.
QMimeData* fileData(const QStringList& paths)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

// Sends the enter event without a drop, so nothing is opened. The event merely points to the data,
// which therefore has to live until the answer is read. Copy and move are both offered, and the
// window must also have picked the move.
bool dragAccepted(QtSorvex& window, const QStringList& paths)
{
    std::unique_ptr<QMimeData> data(fileData(paths));
    QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &event);
    return event.isAccepted() && event.dropAction() == Qt::MoveAction;
}

// As a drag ends: entered, then dropped on the window.
void drop(QtSorvex& window, const QStringList& paths)
{
    std::unique_ptr<QMimeData> data(fileData(paths));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QDropEvent event(QPointF(10, 10), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &event);
}

// The file is closed when it goes out of scope, so its content is on disk before a drop names it.
// A failed open ends this helper and marks the test as failed, but the calling test runs on.
void writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// The decision at the drag rests on count, existence, file type in either case, and the connection
// state. The files hold just "x", which is neither a control line nor a recording, so content
// plays no part yet.
TEST(MainWindowDrops, WhatADragMayCarry)
{
    WindowFixture f;
    QtSorvex& window = f.open();
    const QString control = f.path() + QStringLiteral("/sensor.TXT");
    const QString recording = f.path() + QStringLiteral("/run.CSV");
    const QString other = f.path() + QStringLiteral("/notes.pdf");
    for (const QString& path : {control, recording, other})
        writeFile(path, "x\n");
    const struct {
        const char* name;
        QStringList paths;
        bool accepted;
    } rows[] = {
        {"controlFile", {control}, true},
        {"recordingUpperCase", {recording}, true},
        {"otherType", {other}, false},
        {"twoFiles", {control, recording}, false},
        {"missingFile", {f.path() + QStringLiteral("/gone.csv")}, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(dragAccepted(window, row.paths), row.accepted) << row.name;

    ASSERT_NE(nullptr, connectTo(window, serialSensor(kPRX4986)));
    // The same recording is refused while a sensor is connected and accepted again after the
    // disconnect, so the refusal comes from the state and not from the file.
    EXPECT_FALSE(dragAccepted(window, {recording}));
    emit SignalManager::instance()->requestSensorDisconnect(QStringLiteral("disconnect"));
    EXPECT_TRUE(dragAccepted(window, {recording}));
}

TEST(MainWindowDrops, RecordingIsReplayed)
{
    WindowFixture f;
    // Stored before the start so that the window takes it over; it has to reappear in the replay's
    // parameters below.
    QSettings().setValue("replaySpeed", 2);
    QtSorvex& window = f.open();
    const QString recording = f.path() + QStringLiteral("/run.CSV");
    writeFile(recording, "# Sorvex V2.2.0.3918\n"
                         "# SensorTypeName:PRX4986; SerialNumber:1234\n"
                         "# YYYY-MM-DD date; DAQ-Time; Epoch time (ms); Distance1 (mm)\n"
                         "2024-01-15; 12:00:06.000000; 1705316406000.000;   1.235\n");
    QSignalSpy connected(SignalManager::instance(), &SignalManager::notifySensorConnected);
    drop(window, {recording});
    ManagedSensorInstance* instance = window.activeInstance();
    ASSERT_NE(instance, nullptr);
    // A copy: the instance is gone after the disconnect below.
    const NivoraQt::SensorInfo info = instance->sensorInfo();
    // The replay reports its own type 99999, although the recording's header names a PRX4986.
    EXPECT_EQ(info.sensorType(), 99999);
    EXPECT_EQ(info.value("IP_FilePaths").toString(), QFileInfo(recording).absoluteFilePath());
    EXPECT_EQ(info.value("IP_Interface").toString(), QStringLiteral("Protocol"));
    EXPECT_EQ(info.value("IP_InterfaceIdx").toInt(), -1);
    EXPECT_EQ(info.value("IP_ReplaySpeed").toInt(), 2);
    // The first page is there without a connection and is skipped; a replay adds a single page
    // after it.
    EXPECT_EQ(pageClasses(window).mid(1), QStringList{"DaqPlugin"});
    // A replay does not announce itself as a connected sensor, so listeners to this signal must
    // not count on it for recordings.
    EXPECT_EQ(connected.count(), 0);
    EXPECT_EQ(window.baseSensorType(), 99999);

    // A replay is released at the disconnect.
    emit SignalManager::instance()->requestSensorDisconnect(QStringLiteral("disconnect"));
    EXPECT_EQ(window.sensorInstanceManager().findInstance(info), nullptr);
}

// A control file holds one line in the form of a command line: the model name, then key=value
// pairs. An unknown model must end in a visible error and leave no parameters behind that a later
// connect could pick up.
TEST(MainWindowDrops, ControlFileConnectsOrComplains)
{
    WindowFixture f;
    QtSorvex& window = f.open();
    const QString unknown = f.path() + QStringLiteral("/unknown.txt");
    writeFile(unknown, "NoSuchModel IP_Interface=RS232 IP_Port=/dev/ttyS3\n");
    drop(window, {unknown});
    EXPECT_EQ(StatusBar::instance()->statusText(),
              QStringLiteral("CLI:: Invalid sensor type name given on command line! \"NoSuchModel\""));
    EXPECT_EQ(StatusBar::instance()->currentMessageType(), int(LogError));
    EXPECT_TRUE(StatusBar::instance()->logMessageDisplay()->isLogMessageDisplayVisible());
    EXPECT_TRUE(window.connectionParameters().isEmpty());

    const QString good = f.path() + QStringLiteral("/good.txt");
    writeFile(good, "PRX4986 IP_Interface=RS232 IP_Port=/dev/ttyS3 IP_Baudrate=115200\n");
    // Created after the failed drop, so the count of one below belongs to the good file.
    QSignalSpy direct(&window, &QtSorvex::connectSensorDirectly);
    drop(window, {good});
    // The drop returns before the connection is complete, so the test waits for the measurement
    // page before it touches the instance.
    ASSERT_TRUE(waitFor([&]() { return window.measurementPage() != nullptr; }));
    ASSERT_EQ(direct.count(), 1);
    EXPECT_EQ(direct.at(0).at(0).toInt(), kPRX4986);
    EXPECT_EQ(window.activeInstance()->sensorInfo().value("IP_Port").toString(), QStringLiteral("/dev/ttyS3"));
}

// A driver warning (the command worked, say unread data a page's command
// cleared) hides no page result, whether it comes after the result or just
// before it; an error still takes the status line.
TEST(MainWindowStatus, ADriverWarningHidesNoPageResult)
{
    // Static, so that the lambda can read it without a capture. The steps added below move the
    // status bar's time without any real waiting.
    static qint64 frozen = 50'000'000'000;
    StatusBar::setClockForTesting([]() { return frozen; });
    // The status bar is shared by the whole process, so a clock left frozen would reach later
    // tests. Being declared before the fixture, the guard runs after the window has been
    // destroyed.
    const auto restore = qScopeGuard([]() { StatusBar::setClockForTesting(nullptr); });
    WindowFixture f;
    QtSorvex& window = f.open();
    StatusBar* status = StatusBar::instance();
    const QString warning = QStringLiteral("Unread data cleared before command 'Save_Poti': 12 bytes.");

    frozen += 1'000'000'000;
    status->setStatusText(QStringLiteral("Import successful"), LogInfo);
    // First order of events: result, then warning. Both must share the line, with the result in
    // front and the warning at its end.
    window.onSensorInstanceError(QStringLiteral("Data_Avail"), NivoraQt::kWarning, warning);
    EXPECT_TRUE(status->statusText().startsWith(QStringLiteral("Import successful")))
        << status->statusText().toStdString();
    EXPECT_TRUE(status->statusText().endsWith(QStringLiteral("Data_Avail:: ") + warning))
        << status->statusText().toStdString();

    frozen += 6'000'000'000;
    // Text and note are kept apart and are both cleared, so the second half starts from an empty
    // line. Calling by name goes through Qt's meta-object, which also reaches slots that are not
    // public.
    QMetaObject::invokeMethod(status, "clearStatusText");
    QMetaObject::invokeMethod(status, "clearStatusNote");
    // Second order of events, and with the other warning code: the warning comes first, and the
    // result that follows must still lead the line.
    window.onSensorInstanceError(QStringLiteral("Data_Avail"), NivoraQt::kSensorAnswerWarning, warning);
    status->setStatusText(QStringLiteral("Export successful"), LogInfo);
    EXPECT_TRUE(status->statusText().startsWith(QStringLiteral("Export successful")))
        << status->statusText().toStdString();

    // A code that is not a warning replaces the line completely; the comparison is for the exact
    // text, so nothing of the export result may remain.
    window.onSensorInstanceError(QStringLiteral("Get_Poti"), NivoraQt::ErrorCode(-5), QStringLiteral("no answer"));
    EXPECT_EQ("Get_Poti:: no answer", status->statusText().toStdString());
}

TEST(MainWindowQuestions, QuitWithTheVideoModeOn)
{
    WindowFixture f;
    QtSorvex& window = f.open();
    // Registered before the connect so that the fake sensor already answers as one with video. The
    // answer also names the command that switches the video off, which the test later looks for
    // among the sent commands.
    FakeNivora::onCommand("Get_PossibleVideoSignals", [](FakeNivora::Instance& in) {
        in.setInt("SA_PossibleVideoSignalsCnt", 1);
        in.setInt("SA_ChannelCnt", 1);
        in.setText("SA_DisableVideoModeCmd", "S_Command=Set_VideoModeOff");
        in.setText("SA_ReadSignalCmd", "S_Command=Get_VideoSignal");
        return 0;
    });
    ASSERT_NE(nullptr, connectTo(window, serialSensor(kPRX4986)));
    // Kept because the instance is gone after the quit, while the fake driver can still list the
    // commands sent under this handle.
    const int handle = FakeNivora::lastHandle();
    window.show();
    // Removes what the connect may have left on display, so that the current request below is the
    // quit question.
    window.overlays()->clearOverlays();

    // The close waits for the answer.
    EXPECT_FALSE(window.close());
    EXPECT_NE(window.activeInstance(), nullptr);
    // This refers to the overlay's current request and is no copy. After the cancel the identifier
    // is therefore written out in full instead of being read through it.
    const OverlayKombi::OverlayRequest& asked = window.overlays()->currentRequest();
    EXPECT_EQ(asked.additionalInfo, QStringLiteral("quitAppSetMeasMode"));
    EXPECT_EQ(asked.priority, int(OverlayKombi::CriticalPriority));
    EXPECT_EQ(asked.cancelText, QStringLiteral("Cancel"));

    // Cancelling leaves the window open. The accept that follows has to do the whole rest in turn:
    // send the command, release the sensor and close the window.
    window.onInfoWarningCanceled(QStringLiteral("QtSorvex"), asked.additionalInfo);
    EXPECT_TRUE(window.isVisible());
    window.onInfoWarningAccepted(QStringLiteral("QtSorvex"), QStringLiteral("quitAppSetMeasMode"));
    const std::vector<std::string> names = FakeNivora::commandNames(handle);
    EXPECT_NE(std::find(names.begin(), names.end(), "Set_VideoModeOff"), names.end());
    EXPECT_EQ(window.activeInstance(), nullptr);
    EXPECT_FALSE(window.isVisible());
}

// With the link gone the sensor cannot switch its video off: the close asks
// nothing (the question would lie under the loss overlay) and disconnects.
TEST(MainWindowQuestions, QuitAfterTheLinkIsGoneAsksNothing)
{
    WindowFixture f;
    QtSorvex& window = f.open();
    FakeNivora::onCommand("Get_PossibleVideoSignals", [](FakeNivora::Instance& in) {
        in.setInt("SA_PossibleVideoSignalsCnt", 1);
        in.setInt("SA_ChannelCnt", 1);
        in.setText("SA_DisableVideoModeCmd", "S_Command=Set_VideoModeOff");
        in.setText("SA_ReadSignalCmd", "S_Command=Get_VideoSignal");
        return 0;
    });
    ASSERT_NE(nullptr, connectTo(window, serialSensor(kPRX4986)));
    const int handle = FakeNivora::lastHandle();
    window.show();
    SignalOutputStream* stream = window.activeInstance()->getService<SignalOutputStream>();
    ASSERT_NE(nullptr, stream);
    // The failure is set before the acquisition starts, so its polling for data runs into the lost
    // link.
    FakeNivora::instance(handle)->failEveryDataAvail(-7, "-7 (ERR_HW_COMMUNICATION): closed unexpected!");
    stream->startDAQ(0);
    // The loss is noticed while reading, not by startDAQ itself. Closing earlier would meet a link
    // that still counts as alive and bring up the question.
    ASSERT_TRUE(waitFor([&]() { return stream->isConnectionLost(); }));

    EXPECT_TRUE(window.close());
    EXPECT_EQ(window.activeInstance(), nullptr);
    const std::vector<std::string> names = FakeNivora::commandNames(handle);
    EXPECT_EQ(std::find(names.begin(), names.end(), "Set_VideoModeOff"), names.end());
}

// Closes the help box when it shows and keeps its text, and where it lay
// on the screen with its button.
class HelpBoxCloser : public QObject {
public:
    // The help box holds up processCommandLine until it is closed, so the test cannot act on it
    // directly. The timer fires from the event loop that runs meanwhile. Create this object before
    // processing the command line, or nothing closes the box.
    HelpBoxCloser()
    {
        connect(&m_timer, &QTimer::timeout, this, [this]() {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QDialog*>(w);
                if (!box || !box->isVisible() || box->objectName() != QLatin1String("commandLineHelp"))
                    continue;
                const QLabel* label = box->findChild<QLabel*>();
                const QPushButton* ok = box->findChild<QPushButton*>();
                text = label ? label->text() : QString();
                title = box->windowTitle();
                frame = box->geometry();
                // The button's position is relative to its parent, so it is turned into screen
                // coordinates to be comparable with the box. Without a visible button the
                // rectangle stays empty, which the test reports.
                if (ok && ok->isVisible())
                    button = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
                const QString artifacts = QCoreApplication::applicationDirPath() + "/../test-artifacts/MainWindow";
                QDir().mkpath(artifacts);
                box->grab().save(artifacts + "/command-line-help.png");
                // Accepting comes last, because text, positions and picture have to be taken while
                // the box is still showing.
                box->accept();
            }
        });
        m_timer.start(20);
    }
    // These four stay empty if no help box appeared, so the checks fail instead of passing
    // unnoticed.
    QString text;
    QString title;
    QRect frame;
    QRect button;

private:
    QTimer m_timer;
};

TEST(ProgramCommandLine, HelpBoxThenTheStart)
{
    const struct {
        const char* name;
        QStringList arguments;
        // Counts the line ends, not the visible rows. The installer switch adds four lines to the
        // usual 59, which gives 63.
        int lines;
    } rows[] = {
        {"upper", {"/HELP"}, 59},
        {"lower", {"/help", "/EnableLogging=1"}, 59},
        {"question", {"/?"}, 59},
        {"installer", {"/Help", "/InstallerExePath=C:\\setup.exe"}, 63},
    };
    for (const auto& row : rows) {
        WindowFixture f;
        QtSorvex& window = f.open();
        QSignalSpy logging(&window, &QtSorvex::setLoggingCheckbox);
        HelpBoxCloser closer;
        // The program's path comes first, as in QCoreApplication::arguments(), so the switches
        // start at the second entry.
        processCommandLine(QStringList{"/opt/Sorvex/Sorvex"} + row.arguments, window);
        EXPECT_EQ(closer.title, QStringLiteral("Command line help")) << row.name;
        // The 59 lines scroll in a box that fits the screen, with its button.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_TRUE(screen.contains(closer.frame)) << row.name;
        EXPECT_TRUE(closer.frame.contains(closer.button)) << row.name;
        EXPECT_FALSE(closer.button.isEmpty()) << row.name;
        EXPECT_EQ(closer.text.count(QStringLiteral("\r\n")), row.lines) << row.name;
        EXPECT_TRUE(closer.text.endsWith(QStringLiteral("\r\n"))) << row.name;
        // Nothing after the help switch is looked at.
        EXPECT_EQ(logging.count(), 0) << row.name;
    }
    EXPECT_EQ(SorvexProgram::commandLineHelp(false).count(QStringLiteral("\r\n")), 59);
    EXPECT_EQ(SorvexProgram::commandLineHelp(true).count(QStringLiteral("\r\n")), 63);

    // The window still gets the whole list and connects.
    WindowFixture f;
    QtSorvex& window = f.open();
    HelpBoxCloser closer;
    // The sensor option stands behind the help switch and still has to take effect, unlike the
    // logging switch above. Its value lists model, interface, port and baud rate, separated by
    // commas.
    processCommandLine({"/opt/Sorvex/Sorvex", "/help", "/SENSOR=PRX4986,RS232,/dev/ttyS3,115200"}, window);
    EXPECT_FALSE(closer.text.isEmpty());
    ASSERT_TRUE(waitFor([&]() { return window.measurementPage() != nullptr; }));
    EXPECT_EQ(window.baseSensorType(), kPRX4986);
}

TEST(ProgramCommandLine, LoggingAndSplitSwitches)
{
    const struct {
        const char* argument;
        int checked;  // -1: not emitted
    } logging[] = {
        {"/EnableLogging=1", 1},     {"/enablelogging=1", 1},  {"/EnableLogging=01", 1},
        {"/EnableLogging=true", -1}, {"/EnableLogging=2", -1}, {"/EnableLogging=0", -1},
    };
    // The value is read as a number: "01" equals 1 and counts, "true" does not. Values 0 and 2
    // emit nothing, so the switch can turn logging on but not off.
    for (const auto& row : logging) {
        WindowFixture f;
        QtSorvex& window = f.open();
        QSignalSpy spy(&window, &QtSorvex::setLoggingCheckbox);
        processCommandLine({"/opt/Sorvex/Sorvex", QString::fromLatin1(row.argument)}, window);
        // This must be a fatal check, because reading the first signal below needs one to exist.
        ASSERT_EQ(spy.count(), row.checked < 0 ? 0 : 1) << row.argument;
        if (row.checked >= 0)
            EXPECT_EQ(spy.at(0).at(0).toBool(), row.checked == 1) << row.argument;
        // No direct connection without a sensor option.
        EXPECT_TRUE(window.connectionParameters().isEmpty());
    }

    const struct {
        const char* argument;
        bool stored;
    } splits[] = {
        {"/CSVSplitAfterLines=5000", true}, {"/csvsplitafterlines=5000", true}, {"/CSVSplitAfterLines=abc", false}};
    for (const auto& row : splits) {
        // Every row needs a fixture with fresh settings; otherwise the size stored by the first
        // rows would still be there when "abc" is expected to store nothing.
        WindowFixture f;
        QtSorvex& window = f.open();
        processCommandLine({"/opt/Sorvex/Sorvex", QString::fromLatin1(row.argument)}, window);
        QSettings settings;
        // The switch writes where the CSV settings are kept, so the keys are found under this
        // group and not at the top level.
        settings.beginGroup(QStringLiteral("CSVControl"));
        EXPECT_EQ(settings.contains("SplitSize"), row.stored) << row.argument;
        if (row.stored) {
            // One switch sets three values: the size 5000, the unit 0 that goes with lines, and
            // splitting itself turned on. The size alone would not be enough to start splitting.
            EXPECT_EQ(settings.value("SplitSize").toInt(), 5000);
            EXPECT_EQ(settings.value("SplitUnit").toInt(), 0);
            EXPECT_TRUE(settings.value("SplitEnabled").toBool());
        }
    }
}

}  // namespace
