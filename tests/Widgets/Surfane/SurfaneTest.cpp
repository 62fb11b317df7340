// Behaviour of the browser widget that needs no running engine: key codes,
// state before and without initialisation (the offscreen platform cannot run
// the engine, so initialisation ends with the "not supported" label).
#include "Surfane/Surfane.h"
#include "SurfaneKeys.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <functional>

namespace {

// Reported whenever an operation needs the browser and it is not there; the tests compare the
// whole text.
const QString kPleaseInitialize = QStringLiteral("Surfane:: Please initialize Surfane.");

// Collects the first argument of each recorded emission in order, so one comparison checks both
// the number of messages and their text. value(0) yields an empty string for a signal without
// arguments.
QStringList texts(const QSignalSpy& spy)
{
    QStringList out;
    for (const QList<QVariant>& args : spy)
        out << args.value(0).toString();
    return out;
}

} // namespace

TEST(SurfaneKeysTest, MapsQtKeysToWindowsVirtualKeys)
{
    struct Case
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        // Zero stands for a key without a mapping, as the last row of the table expects.
        uint vk;
    };
    // The modifiers matter for some keys: plus is 0x6B on the keypad but 0xBB with Shift, and 5 on
    // the keypad is 0x65, not 0x35. Shifted symbols map to the key that carries them, so the
    // exclamation mark gives 0x31, the code of 1. Letters keep one code with or without Shift.
    const Case cases[] = {
        {Qt::Key_Escape, Qt::NoModifier, 27},       {Qt::Key_A, Qt::NoModifier, 0x41},
        {Qt::Key_A, Qt::ShiftModifier, 0x41},       {Qt::Key_Z, Qt::ControlModifier, 0x5A},
        {Qt::Key_0, Qt::NoModifier, 0x30},          {Qt::Key_9, Qt::NoModifier, 0x39},
        {Qt::Key_Exclam, Qt::ShiftModifier, 0x31},  {Qt::Key_5, Qt::KeypadModifier, 0x65},
        {Qt::Key_Plus, Qt::KeypadModifier, 0x6B},   {Qt::Key_Plus, Qt::ShiftModifier, 0xBB},
        {Qt::Key_Enter, Qt::KeypadModifier, 0x0D},  {Qt::Key_Return, Qt::NoModifier, 0x0D},
        {Qt::Key_F1, Qt::NoModifier, 0x70},         {Qt::Key_F12, Qt::NoModifier, 0x7B},
        {Qt::Key_F24, Qt::NoModifier, 0x87},        {Qt::Key_Left, Qt::NoModifier, 0x25},
        {Qt::Key_Down, Qt::NoModifier, 0x28},       {Qt::Key_Delete, Qt::NoModifier, 0x2E},
        {Qt::Key_Backtab, Qt::ShiftModifier, 0x09}, {Qt::Key_Alt, Qt::AltModifier, 0x12},
        {Qt::Key_Colon, Qt::ShiftModifier, 0xBA},   {Qt::Key_BraceRight, Qt::ShiftModifier, 0xDD},
        {Qt::Key_Adiaeresis, Qt::NoModifier, 0},    {Qt::Key_unknown, Qt::NoModifier, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SurfaneKeys::virtualKey(c.key, c.modifiers), c.vk) << "Qt key 0x" << std::hex << c.key;
}

TEST(SurfaneTest, FreshWidgetIsInitializingButNotInitialized)
{
    Surfane surfane;
    // Connected after construction, so it records what the following queries cause and not what
    // the constructor may emit.
    QSignalSpy errors(&surfane, &Surfane::errorText);

    EXPECT_EQ(surfane.objectName(), QStringLiteral("Surfane"));
    EXPECT_TRUE(surfane.isSurfaneCurrentlyInitializing());
    EXPECT_FALSE(surfane.isSurfaneInitialized());
    EXPECT_FALSE(surfane.isNavigating());
    EXPECT_FALSE(surfane.isWebSiteAvailable());
    // -1 means that no HTTP status is known; it cannot be mistaken for a real one.
    EXPECT_EQ(surfane.websiteStatusCode(), -1);
    EXPECT_TRUE(surfane.webSiteURL().isEmpty());
    EXPECT_TRUE(surfane.webSiteName().isEmpty());

    // The initial result is a failure, but nothing is reported while the
    // first initialisation is still to come.
    EXPECT_TRUE(surfane.hasError());
    EXPECT_EQ(errors.count(), 0);

    EXPECT_TRUE(surfane.isScriptEnabled());
    EXPECT_TRUE(surfane.areDefaultScriptDialogsEnabled());
    EXPECT_FALSE(surfane.areDefaultContextMenusEnabled());
    EXPECT_TRUE(surfane.isWebMessageEnabled());
    EXPECT_FALSE(surfane.isZoomControlEnabled());
    EXPECT_FALSE(surfane.isStatusBarEnabled());
    EXPECT_TRUE(surfane.isUserDataFolderCleanedUpEnabled());
    EXPECT_TRUE(surfane.keysMonitored().isEmpty());

    // The form designer shows the library's own icon.
    EXPECT_FALSE(QIcon(QStringLiteral(":/Surfane_logo.png")).isNull());
}

// A URL given before initialisation is stored without a message. The same call reports an error
// once initialisation has ended without a browser, as the table of operations further down shows.
TEST(SurfaneTest, NavigationBeforeInitializationIsKeptAsHome)
{
    Surfane surfane;
    QSignalSpy errors(&surfane, &Surfane::errorText);

    surfane.navigateHome(); // no home yet: nothing
    surfane.navigate(QStringLiteral("http://127.0.0.1:9/first"));
    surfane.navigate(QStringLiteral("http://127.0.0.1:9/second"));
    EXPECT_EQ(errors.count(), 0);

    // A home URL exists now, and the browser is not there to open it.
    surfane.navigateHome();
    // Exactly one message: the two navigate calls added nothing, and only navigateHome found a URL
    // that it could not open.
    EXPECT_EQ(texts(errors), QStringList{kPleaseInitialize});
}

TEST(SurfaneTest, UnsupportedPlatformShowsLabelAndReportsTheEnd)
{
    QWidget window;
    auto* surfane = new Surfane(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(surfane);
    window.resize(420, 160);

    // Stored before the spies exist and before initialisation, so the later message comes from the
    // attempt to open it.
    surfane->navigate(QStringLiteral("http://127.0.0.1:9/page.html"));
    QSignalSpy done(surfane, &Surfane::notifySurfaneInitialized);
    QSignalSpy errors(surfane, &Surfane::errorText);
    surfane->initializeSurfane();

    // No event loop has run since the call, so on this platform the signal comes from inside
    // initializeSurfane. A spy created after the call would miss it.
    ASSERT_EQ(done.count(), 1);
    EXPECT_FALSE(surfane->isSurfaneInitialized());
    EXPECT_FALSE(surfane->isSurfaneCurrentlyInitializing());
    // The URL kept for later cannot be opened.
    EXPECT_EQ(texts(errors), QStringList{kPleaseInitialize});

    const QList<QLabel*> labels = surfane->findChildren<QLabel*>();
    // Fatal on failure, because the next lines index the first label.
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), QStringLiteral("Surfane not supported on this platform."));
    // Index 0 puts the label first in the widget's own layout.
    EXPECT_EQ(surfane->layout()->indexOf(labels[0]), 0);

    // A later attempt ends the same way without a second label.
    surfane->initializeSurfane();
    EXPECT_EQ(done.count(), 2);
    // The end is signalled for each attempt, but the label from the first one is used again.
    EXPECT_EQ(surfane->findChildren<QLabel*>().size(), 1);

    window.show();
    const QString dir = QStringLiteral(NIVORA_TEST_ARTIFACTS);
    QDir().mkpath(dir);
    EXPECT_TRUE(window.grab().save(dir + QStringLiteral("/surfane-not-supported.png")));
}

TEST(SurfaneTest, OperationsNeedingTheBrowserReportWhenItIsMissing)
{
    struct Case
    {
        const char* name;
        std::function<void(Surfane&)> call;
        // Whether the call emits the message. Refreshing, and going home without a home URL, are
        // silent because there is nothing to act on; an empty URL still reports.
        bool reports;
    };
    const Case cases[] = {
        {"navigate", [](Surfane& s) { s.navigate(QStringLiteral("http://127.0.0.1:9/")); }, true},
        {"navigate empty", [](Surfane& s) { s.navigate(QString()); }, true},
        {"navigateBack", [](Surfane& s) { s.navigateBack(); }, true},
        {"navigateForward", [](Surfane& s) { s.navigateForward(); }, true},
        {"stop", [](Surfane& s) { s.stop(); }, true},
        {"executeJavaScript", [](Surfane& s) { s.executeJavaScript(QStringLiteral("1")); }, true},
        {"refresh", [](Surfane& s) { s.refresh(); }, false},
        {"navigateHome without home", [](Surfane& s) { s.navigateHome(); }, false},
    };
    for (const Case& c : cases) {
        // A new widget for each case, so that no URL from an earlier case can turn the
        // navigateHome row into a reporting one.
        Surfane surfane;
        surfane.initializeSurfane(); // ends uninitialised here
        // Created after initialisation, so only the operation under test is counted.
        QSignalSpy errors(&surfane, &Surfane::errorText);
        c.call(surfane);
        EXPECT_EQ(texts(errors), c.reports ? QStringList{kPleaseInitialize} : QStringList{}) << c.name;
    }
}

// The fresh widget already has an error but stays silent. Here initialisation has ended, so
// resetting the site information reports that failure, with 0x80004005, the general failure code.
TEST(SurfaneTest, ErrorsAreReportedOnceNoInitializationRuns)
{
    Surfane surfane;
    surfane.initializeSurfane();
    QSignalSpy errors(&surfane, &Surfane::errorText);

    surfane.resetWebSiteInfo();
    EXPECT_TRUE(surfane.hasError());
    EXPECT_EQ(texts(errors), QStringList{QStringLiteral("Surfane:: An error occurred (Errorcode: 0x80004005).")});
    EXPECT_EQ(surfane.websiteStatusCode(), -1);
    EXPECT_FALSE(surfane.isWebSiteAvailable());
}

TEST(SurfaneTest, SettersChangeOnlyTheirOwnFlag)
{
    // The names must match declared properties. setProperty returns false for an unknown name and
    // only adds a dynamic property, so a wrong name fails the test.
    const char* const properties[] = {"scriptEnabled",       "scriptDialogsEnabled", "contextMenusEnabled",
                                      "webMessageEnabled",   "zoomControlEnabled",   "statusBarEnabled",
                                      "userDataCleanEnabled"};
    for (const char* changed : properties) {
        Surfane surfane;
        // Left at its defaults, so a change shows as a difference and the defaults need not be
        // written here.
        Surfane reference;
        EXPECT_TRUE(surfane.setProperty(changed, !reference.property(changed).toBool())) << changed;
        for (const char* property : properties) {
            const bool flipped = surfane.property(property).toBool() != reference.property(property).toBool();
            // Comparing pointers is enough, since both come from the same array. In each round one
            // of the seven reads must differ and the other six must not.
            EXPECT_EQ(flipped, property == changed) << "changed " << changed << ", read " << property;
        }
    }

    Surfane surfane;
    // Calls the setter directly, as the loop reaches it only through the property system.
    // Disabling dialogs must leave scripts enabled.
    surfane.setDefaultScriptDialogsEnabled(false);
    EXPECT_FALSE(surfane.areDefaultScriptDialogsEnabled());
    EXPECT_TRUE(surfane.isScriptEnabled());

    const QVector<uint> keys{27, 0x70};
    // The list has to pass through QVariant as QVector<uint>. The result is true only if the
    // property exists and accepts that type.
    EXPECT_TRUE(surfane.setProperty("keyMonitoring", QVariant::fromValue(keys)));
    EXPECT_EQ(surfane.keysMonitored(), keys);
}
