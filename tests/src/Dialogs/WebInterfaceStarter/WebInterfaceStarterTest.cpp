// The web-interface starter with the real embedded browser under Xvfb, the
// sensor on the fake driver and its site on a loopback HTTP server: opening
// in the embedded browser and leaving it with Escape, Shift for the system
// browser, the setting that keeps the embedded browser off, the sensors that
// must be let go first, and the "/URL=" start-up option.
#define QTEST_QPA_MOUSE_HANDLING
#include "SidebarTestSupport.h"

#include "FakeNivora.h"
#include "TestHttpServer.h"

#include "Dialogs/WebInterfaceStarter/displaypluginwebinterfacestarter.h"

#include "General/OverlayKombi.h"
#include "General/SharedWidgetManager.h"
#include "General/SignalManager.h"
#include "General/WebsiteProvider.h"

#include "Surfane/Surfane.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <unistd.h>

using namespace sidebartest;

// The last program argument, rewritten by the test of the start-up option.
static char g_lastArgument[512] = "--sorvex-test-placeholder";

namespace {

// An upper limit in milliseconds, not a fixed delay: a wait ends as soon as its condition holds.
constexpr int kTimeoutMs = 30000;
// The key the page puts first in its overlay requests. The tests hand it back when they call the
// answer slots directly.
const char kSender[] = "DisplayPluginWebInterfaceStarter";

// Polls the condition and runs the event loop for 20 ms between tries, so that network, timers and
// browser can make progress in this same thread. A condition that already holds returns true
// without waiting; false means that more than ms milliseconds passed. The condition runs
// repeatedly, so it should have no side effects.
bool waitFor(const std::function<bool()>& condition, int ms = kTimeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// A provider with a fixed address that is ready from the start, so tests depend on the page's
// behaviour and not on a service coming up. It counts starts and stops, which lets a test prove
// that the page lets go of the site exactly once.
class TestWebsiteProvider : public WebsiteProvider {
public:
    explicit TestWebsiteProvider(const QUrl& address) : WebsiteProvider(nullptr), address(address) {}
    int startService() override
    {
        ++starts;
        // No real service runs here, so the state is set by hand, and the 0 below is returned
        // every time.
        m_state = Running;
        return 0;
    }
    void stopService() override
    {
        ++stops;
        m_state = Stopped;
    }
    QUrl url() override { return address; }
    bool isReady() override { return true; }
    void ensureReady() override {}

    QUrl address;
    int starts = 0;
    int stops = 0;
};

// Takes the system browser's place.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // One entry per call, repeats included, so the size tells how often an address was handed
    // over.
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// The automatic set-up modes sent to the sensor, in order.
QList<int> setupModes()
{
    // Commands with other names are skipped, so the list shows only the order of the mode changes.
    // A site opened and closed again gives {512, 2} in these tests.
    QList<int> modes;
    for (const auto& command : FakeNivora::commands())
        if (command.name == "Automatic_Setup")
            modes << command.intOf("CP_AutomaticMode");
    return modes;
}

// Helper processes of the embedded browser started by this test program.
int webEngineChildren()
{
    // Goes through /proc and counts processes whose parent is this program and whose stat line
    // holds the helper's name. Only direct children count; a process started by a helper has
    // another parent.
    int count = 0;
    const QString self = QString::number(getpid());
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString dir = it.next();
        QFile stat(dir + QStringLiteral("/stat"));
        // Directories that are not processes, and processes that ended during the listing, have no
        // stat file to open and are passed over.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString line = QString::fromLocal8Bit(stat.readAll());
        // The process name stands in brackets and may itself hold spaces or brackets, so the split
        // starts after the last ')'. From "812 (QtWebEngineProc) S 700 ..." the rest is "S", "700"
        // and so on, which puts the parent's id at index 1.
        const int close = line.lastIndexOf(QLatin1Char(')'));
        const QStringList rest = line.mid(close + 2).split(QLatin1Char(' '));
        // Linux keeps only the first 15 characters of a process name here, so "QtWebEngineProcess"
        // appears as "QtWebEngineProc". Searching for the full name would find nothing.
        if (rest.size() > 1 && rest.at(1) == self && line.contains(QLatin1String("QtWebEngineProc")))
            ++count;
    }
    return count;
}

// Sets up one page in a shown window, with a fake sensor, a counting provider and a small site of
// its own. The members are complete before the constructor's body runs, so the settings folder is
// in place before the first setting is written. Tests with the embedded browser call waitReady()
// before they click.
struct StarterFixture {
    explicit StarterFixture(int sensorType = 49, bool useEmbedded = true, bool withSensor = true)
    {
        FakeNivora::reset();
        // Written before the page is created, so the page finds the choice from its first moment.
        QSettings().setValue(QStringLiteral("UseSurfane"), useEmbedded);
        server.page("/", "<html><body style='background:#2b5797;color:white'><h1>Sensor settings</h1></body></html>");
        provider = std::make_unique<TestWebsiteProvider>(QUrl(server.url(QStringLiteral("/"))));
        managed = std::make_unique<TestManagedInstance>(sensorType);
        // EXPECT and not ASSERT, because ASSERT returns from the function and cannot be used in a
        // constructor.
        EXPECT_EQ(0, managed->sensorInstance()->openSensor(QVariantMap{{"IP_Interface", "RS232"}}));
        window = std::make_unique<QWidget>();
        window->resize(760, 520);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        page = new DisplayPluginWebInterfaceStarter(&widgets, nullptr, nullptr, window.get());
        layout->addWidget(page);
        // Each request is kept as six strings: key, text, action, priority as a number, cancel
        // label and accept label. The widget and the bool are dropped. Tests index into this
        // order, so mid(2) starts at the action.
        QObject::connect(page, &SorvexPluginWidget::showInfoWarningActionOverlay, page,
                         [this](QString key, QWidget*, bool, QString text, QString action,
                                OverlayKombi::OverlayPriority priority, QString cancel, QString accept) {
                             overlays << QStringList{key, text, action, QString::number(priority), cancel, accept};
                         });
        window->show();
        // The start-up option's test leaves the sensor out to show that the address opens without
        // one.
        if (withSensor)
            page->setSensor(managed->sensorInstance(), provider.get(), true);
        page->showPage();
    }
    ~StarterFixture()
    {
        // The window takes the page with it while catcher, overlays, provider and sensor still
        // exist. Left to the members' own order, catcher and overlays would go first, although the
        // connection above writes to overlays.
        window.reset();
        // Desktop services keep the handler beyond this fixture, so it is taken out before catcher
        // is destroyed.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }
    bool waitReady()
    {
        // The browser engine starts in its own time, so this waits until the page reports it as
        // usable.
        return waitFor([this]() { return page->isEmbeddedBrowserEnabled(); });
    }
    void clickStart(Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // A real mouse click instead of a direct call, so the modifier keys reach the page the way
        // a user's would.
        QTest::mouseClick(page->form()->WebInterfaceStartBtn, Qt::LeftButton, modifiers);
    }
    // The site's load has finished (while it runs, a close request would
    // race the load's own end).
    bool siteLoaded() const { return siteUrl() == page->embeddedBrowser()->webSiteURL(); }
    QString siteUrl() const { return provider->address.toString(); }
    // From here on, http addresses given to the desktop go to catcher.open() and no browser is
    // launched. Other schemes are not redirected; the loopback site uses http.
    void catchSystemBrowser() { QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open"); }

    ScopedSettingsFolder settings;
    TestHttpServer server;
    std::unique_ptr<TestWebsiteProvider> provider;
    std::unique_ptr<TestManagedInstance> managed;
    SharedWidgetManager widgets;
    std::unique_ptr<QWidget> window;
    // Owned by window as its child widget, so it must not be deleted separately.
    DisplayPluginWebInterfaceStarter* page = nullptr;
    UrlCatcher catcher;
    QList<QStringList> overlays;
};

}  // namespace

// First: no other test has started the browser engine yet.
TEST(WebInterfaceStarter, WithTheEmbeddedBrowserOffEverySiteOpensOutside)
{
    StarterFixture f(49, false);
    f.catchSystemBrowser();
    // That something does not start cannot be awaited, so the engine gets a fixed 1.5 seconds in
    // which it would have shown itself.
    QTest::qWait(1500);
    EXPECT_FALSE(f.page->embeddedBrowser()->isSurfaneInitialized());
    f.page->resume();
    EXPECT_TRUE(f.page->form()->WebInterfaceStartBtn->isEnabled()) << "the system browser is still reachable";
    EXPECT_EQ(0, webEngineChildren()) << "no browser engine is started";
    QSignalSpy closeRequests(SignalManager::instance(), &SignalManager::requestCloseBrowser);

    f.clickStart();
    ASSERT_EQ(1, f.catcher.urls.size());
    EXPECT_TRUE(f.page->isSiteOpen());
    QTest::keyClick(f.window.get(), Qt::Key_Escape);
    EXPECT_EQ(0, closeRequests.count()) << "Escape is left alone";
    // The answer slot is called directly, since no overlay is on screen in this fixture. It ends
    // the site, after which mode 2 must follow the 512 sent on opening.
    f.page->onInfoWarningAccepted(kSender, "closeBrowser");
    EXPECT_FALSE(f.page->isSiteOpen());
    EXPECT_EQ((QList<int>{512, 2}), setupModes());
    EXPECT_EQ(0, webEngineChildren());
}

TEST(WebInterfaceStarter, TheEmbeddedSiteOpensAndEscapeReturnsToTheMeasurement)
{
    StarterFixture f;
    ASSERT_TRUE(f.waitReady());
    EXPECT_TRUE(f.page->form()->WebInterfaceStartBtn->isEnabled());
    f.page->resume();
    EXPECT_TRUE(f.page->form()->infoText->isVisible());
    // The spies exist before the click, because the opening signal is sent while the click is
    // still being handled.
    QSignalSpy opened(SignalManager::instance(), &SignalManager::notifyBrowserOpened);
    QSignalSpy closed(SignalManager::instance(), &SignalManager::notifyBrowserClosed);

    f.clickStart();
    // These checks follow the click without a wait: set-up, provider start and opening signal must
    // all be done when the click returns. Only the loading of the page is awaited.
    EXPECT_EQ(QList<int>{512}, setupModes()) << "the website set-up first";
    EXPECT_EQ(1, f.provider->starts);
    EXPECT_EQ(1, opened.count());
    EXPECT_FALSE(f.page->usesExternalBrowser());
    ASSERT_TRUE(waitFor([&]() { return f.siteLoaded(); })) << "the loopback page is shown";
    EXPECT_TRUE(f.page->embeddedBrowser()->isVisible());
    EXPECT_FALSE(f.page->form()->WebInterfaceStartBtn->isVisible());
    // A short pause for the browser to draw, since a finished load does not mean that the picture
    // is on screen.
    QTest::qWait(300);
    QDir().mkpath(QStringLiteral(SORVEX_ARTIFACT_DIR));
    f.window->grab().save(QStringLiteral(SORVEX_ARTIFACT_DIR "/WebInterfaceStarter_site.png"));

    QTest::keyClick(f.window.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&]() { return closed.count() > 0; }));
    // The wait above ends at the first closing signal. The extra 200 ms give a wrongly repeated
    // one time to arrive, so that the exact counts below mean something.
    QTest::qWait(200);
    EXPECT_EQ(1, closed.count());
    EXPECT_EQ((QList<int>{512, 2}), setupModes()) << "the measurement set-up once";
    EXPECT_EQ(1, f.provider->stops) << "the provider lets go of the site";
    EXPECT_FALSE(f.page->isSiteOpen());
    EXPECT_FALSE(f.page->embeddedBrowser()->isVisible());
    EXPECT_TRUE(f.page->form()->WebInterfaceStartBtn->isVisible());
    EXPECT_TRUE(f.page->form()->infoText->isVisible());
    f.window->grab().save(QStringLiteral(SORVEX_ARTIFACT_DIR "/WebInterfaceStarter_start.png"));

    // Closed again: a close request of the window now goes through.
    QCloseEvent close;
    // sendEvent() delivers at once and leaves the event with the caller, so its accepted flag can
    // be read on the next line.
    QApplication::sendEvent(f.window.get(), &close);
    EXPECT_TRUE(close.isAccepted());
}

TEST(WebInterfaceStarter, ClosingTheWindowFirstClosesOnlyTheSite)
{
    StarterFixture f;
    ASSERT_TRUE(f.waitReady());
    QSignalSpy closed(SignalManager::instance(), &SignalManager::notifyBrowserClosed);
    f.clickStart();
    // The close request is sent only after the load is complete, for the reason given at
    // siteLoaded().
    ASSERT_TRUE(waitFor([&]() { return f.siteLoaded(); }));
    QCloseEvent close;
    QApplication::sendEvent(f.window.get(), &close);
    // A plain QWidget accepts a close event, so the refusal comes from the page, which uses the
    // request to close its site first.
    EXPECT_FALSE(close.isAccepted());
    ASSERT_TRUE(waitFor([&]() { return closed.count() > 0; }));
    EXPECT_TRUE(f.window->isVisible());
}

TEST(WebInterfaceStarter, ShiftOpensTheSystemBrowserAndItsWarning)
{
    StarterFixture f;
    ASSERT_TRUE(f.waitReady());
    f.catchSystemBrowser();
    QSignalSpy opened(SignalManager::instance(), &SignalManager::notifyBrowserOpened);
    f.clickStart(Qt::ShiftModifier);
    ASSERT_EQ(1, f.catcher.urls.size());
    EXPECT_EQ(f.provider->address, f.catcher.urls.at(0));
    EXPECT_TRUE(f.page->usesExternalBrowser()) << "the main window is not rearranged";
    EXPECT_FALSE(f.page->embeddedBrowser()->isVisible());
    EXPECT_EQ(1, opened.count());
    ASSERT_EQ(1, f.overlays.size());
    EXPECT_EQ(kSender, f.overlays.at(0).at(0).toStdString());
    // Only the beginning is compared, because the warning may go on after this sentence.
    EXPECT_TRUE(f.overlays.at(0).at(1).startsWith(
        "External browsers automatically communicate with the sensor and may affect the measurement."));
    // Action, priority, cancel label and accept label. The cancel label is empty, so "Confirm" is
    // the one answer offered.
    EXPECT_EQ((QStringList{"closeBrowser", "4", "", "Confirm"}), f.overlays.at(0).mid(2));

    // Confirming ends the site on the program's side.
    f.page->onInfoWarningAccepted(kSender, "closeBrowser");
    ASSERT_TRUE(waitFor([&]() { return !f.page->isSiteOpen(); }));
    EXPECT_EQ((QList<int>{512, 2}), setupModes());
}

TEST(WebInterfaceStarter, ASensorThatMustBeLetGoAsksFirst)
{
    // Sensor type 28 makes disconnectFirst() true, while the default 49 opens its site at the
    // first click in the tests above.
    StarterFixture f(28);
    ASSERT_TRUE(f.waitReady());
    EXPECT_TRUE(f.page->disconnectFirst());
    TestOutputStream* stream = f.managed->stream;
    f.widgets.daqControl(f.page, f.managed.get());
    // Acquisition has to be running, or the later change from Running to Stopped would prove
    // nothing.
    stream->startDAQ(2);
    f.clickStart();
    ASSERT_EQ(1, f.overlays.size());
    EXPECT_EQ((QStringList{kSender, "Please disconnect from sensor, before opening the website.",
                           "quitDaqAndOpenBrowser", "4", "Cancel", "Disconnect"}),
              f.overlays.at(0));
    EXPECT_FALSE(f.page->isSiteOpen());
    // Asking must not touch the sensor: no mode has been sent before the answer.
    EXPECT_TRUE(setupModes().isEmpty());

    // Cancelling drops the request and leaves the acquisition running. The same question can still
    // be accepted afterwards, which the next step uses.
    f.page->onInfoWarningCanceled(kSender, "quitDaqAndOpenBrowser");
    EXPECT_FALSE(f.page->isSiteOpen());
    EXPECT_EQ(SensorService::Running, stream->state());

    f.page->onInfoWarningAccepted(kSender, "quitDaqAndOpenBrowser");
    EXPECT_EQ(SensorService::Stopped, stream->state()) << "acquisition stops first";
    EXPECT_EQ(QList<int>{512}, setupModes());
    EXPECT_TRUE(f.page->isSiteOpen());
    // A request counted by the server shows that the page was really fetched, not just marked as
    // open.
    ASSERT_TRUE(waitFor([&]() { return f.server.requests("/") > 0; }));

    // A null provider changes nothing.
    f.page->setSensor(nullptr, nullptr, true);
    EXPECT_TRUE(f.page->disconnectFirst());
}

TEST(WebInterfaceStarter, TheStartUpAddressOpensOnceTheBrowserIsReady)
{
    // Runs once with the embedded browser and once without. This site is separate from the
    // fixture's own server, so its request count belongs to the start-up address alone.
    for (const bool embedded : {true, false}) {
        TestHttpServer site;
        site.page("/start", "<html><body>start</body></html>");
        // The argument is written before the fixture exists, so the page sees it from its
        // creation. qstrncpy() copies at most 511 characters here and always ends the text with a
        // null.
        qstrncpy(g_lastArgument, ("/url=" + site.url(QStringLiteral("/start"))).toLocal8Bit().constData(),
                 sizeof(g_lastArgument));
        // Confirms that the application really sees the rewritten argument; otherwise the second
        // round could pass without testing the option.
        ASSERT_TRUE(QCoreApplication::arguments().last().startsWith("/url=")) << embedded;
        StarterFixture f(49, embedded, false);
        f.catchSystemBrowser();
        if (embedded) {
            ASSERT_TRUE(waitFor([&]() { return site.requests("/start") > 0; })) << "opened without a sensor";
            EXPECT_FALSE(f.page->usesExternalBrowser());
        } else {
            // Again a fixed wait, because the expected result is that nothing happens: no request
            // at the site and no address for the system browser.
            QTest::qWait(1500);
            EXPECT_EQ(0, site.requests("/start"));
            EXPECT_TRUE(f.catcher.urls.isEmpty()) << "the option waits for an embedded browser";
        }
        // The placeholder returns so that pages created by later tests do not find a start-up
        // address.
        qstrncpy(g_lastArgument, "--sorvex-test-placeholder", sizeof(g_lastArgument));
    }
}

// A question over the page (the sensor must be let go; the system browser's
// warning) stands in the middle of the window, where the page's own text
// is: under the veil that text gives way, so the two are never drawn over
// each other, and it comes back with the answer.
TEST(WebInterfaceStarter, AQuestionIsNeverDrawnOverThePagesText)
{
    // The program's style sheet affects fonts and sizes, and so where text and question land. The
    // geometry is therefore measured with it in place.
    QFile style(QStringLiteral(":/style.qss"));
    ASSERT_TRUE(style.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(style.readAll()));
    // Type 15 leads to the disconnect question and type 49 with Shift to the system browser's
    // warning. The named button cancels in the first case and confirms in the second, so both end
    // with no site open, as the last wait requires.
    const struct {
        const char* name;
        int sensorType;
        Qt::KeyboardModifiers modifiers;
        const char* question;
        const char* button;
    } cases[] = {
        {"KH0366-disconnect", 15, Qt::NoModifier, "Please disconnect from sensor, before opening the website.",
         "btnInfoWarningActionOverlayCancel"},
        {"system-browser", 49, Qt::ShiftModifier, "External browsers automatically communicate",
         "btnInfoWarningActionOverlayOK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StarterFixture f(c.sensorType);
        ASSERT_TRUE(f.waitReady());
        f.catchSystemBrowser();
        f.window->resize(1220, 800);
        f.page->resume();
        QLabel* info = f.page->form()->infoText;
        ASSERT_TRUE(info->isVisible());
        // The main window's overlays, over the window as the program's are.
        OverlayKombi overlays(f.window.get(), OverlayKombi::InfoWarningActionType);
        QWidget* window = f.window.get();
        // A second connection beside the fixture's recording one: this one really shows the
        // overlay. It passes the window in place of the page's own widget, so the overlay covers
        // the whole window. With overlays as context, the connection ends when that object is
        // destroyed, before the fixture.
        QObject::connect(f.page, &SorvexPluginWidget::showInfoWarningActionOverlay, &overlays,
                         [&overlays, window](QString key, QWidget*, bool animated, QString text, QString action,
                                             OverlayKombi::OverlayPriority priority, QString cancel, QString accept) {
                             overlays.showInfoWarningActionOverlay(key, window, animated, text, action, priority,
                                                                   cancel, accept);
                         });
        // The answers travel back to the page, so a click on an overlay button takes the same path
        // as in the other tests' direct calls.
        QObject::connect(&overlays, &OverlayKombi::infoWarningAccepted, f.page,
                         &DisplayPluginWebInterfaceStarter::onInfoWarningAccepted);
        QObject::connect(&overlays, &OverlayKombi::infoWarningCanceled, f.page,
                         &SorvexPluginWidget::onInfoWarningCanceled);

        f.clickStart(c.modifiers);
        auto* question = f.window->findChild<QLabel*>(QStringLiteral("labelInfoWarningActionOverlay"));
        ASSERT_NE(nullptr, question);
        ASSERT_TRUE(waitFor([&]() { return question->isVisible(); }));
        EXPECT_TRUE(question->text().startsWith(c.question));
        // Label positions are read only after the layout has settled; the question being visible
        // does not yet mean that it is at its final place.
        settleLayout(f.window.get());
        QDir().mkpath(QStringLiteral(SORVEX_ARTIFACT_DIR));
        f.window->grab().save(QStringLiteral(SORVEX_ARTIFACT_DIR "/WebInterfaceStarter_question-%1.png").arg(c.name));
        // The two labels have different parents, so both rectangles are brought into the window's
        // coordinates before they are compared.
        const QRect asked(question->mapTo(window, QPoint(0, 0)), question->size());
        const QRect own(info->mapTo(window, QPoint(0, 0)), info->size());
        // Passes if the text is hidden or if the two do not touch. A visible text at y 380 to 420
        // with a question at 390 to 430 in the same columns would fail.
        EXPECT_FALSE(info->isVisible() && own.intersects(asked))
            << "the page's text at y " << own.top() << ".." << own.bottom() << ", the question at " << asked.top()
            << ".." << asked.bottom();
        QPushButton* start = f.page->form()->WebInterfaceStartBtn;
        // The parent of the OK button is used because its rectangle encloses the answer area, not
        // just one button.
        auto* buttons = f.window->findChild<QWidget*>(QStringLiteral("btnInfoWarningActionOverlayOK"))->parentWidget();
        const QRect answers(buttons->mapTo(window, QPoint(0, 0)), buttons->size());
        EXPECT_FALSE(start->isVisible() && QRect(start->mapTo(window, QPoint(0, 0)), start->size()).intersects(answers))
            << "the page's button under the answers";

        auto* answer = f.window->findChild<QPushButton*>(QString::fromLatin1(c.button));
        ASSERT_NE(nullptr, answer);
        QTest::mouseClick(answer, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&]() { return info->isVisible() && !f.page->isSiteOpen(); }))
            << "the page's text is back after the answer";
        EXPECT_TRUE(f.page->form()->WebInterfaceStartBtn->isVisible());
    }
    // An empty style sheet takes the application-wide style away again, so tests that follow run
    // without it.
    qApp->setStyleSheet(QString());
}

int main(int argc, char** argv)
{
    // Own folders for the engine's data, so runs beside each other do not meet.
    QTemporaryDir home;
    // The folders are set before the application and the browser engine start, because both may
    // look them up early. home is declared before app, so the folder outlasts the application and
    // is removed after it.
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    // Only the loopback server may be reached.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // Added to flags already in the environment, not put in their place. The leading space
    // separates the two, and trimmed() removes it when there were none.
    flags += " --disable-background-networking --disable-component-update --disable-sync"
             " --disable-domain-reliability --no-pings --no-proxy-server --disable-gpu";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());

    ::testing::InitGoogleTest(&argc, argv);
    // The program's arguments with one more that a test may rewrite: the
    // application reads its arguments from this array whenever asked.
    static std::vector<char*> arguments(argv, argv + argc);
    // The vector holds a pointer to the buffer, not a copy, so a later qstrncpy() into
    // g_lastArgument shows up in QCoreApplication::arguments().
    arguments.push_back(g_lastArgument);
    // The closing null is not counted. With argc 1 the array is {argv[0], g_lastArgument, nullptr}
    // and count is 2.
    arguments.push_back(nullptr);
    // Taken after InitGoogleTest(), which removes its own options and lowers argc. It is static
    // because QApplication keeps a reference to the count and needs it for its whole life.
    static int count = argc + 1;
    // QSettings() without arguments takes its place from these two names, so they are set before a
    // test can create a page.
    QCoreApplication::setOrganizationName(QStringLiteral("Veltrana"));
    QCoreApplication::setApplicationName(QStringLiteral("SorvexWebInterfaceStarterTests"));
    QApplication app(count, arguments.data());
    return RUN_ALL_TESTS();
}

#include "WebInterfaceStarterTest.moc"
