// The browser widget with a running engine under Xvfb, against a loopback
// HTTP server of the test.
#include "Surfane/Surfane.h"
#include "TestHttpServer.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>
#include <memory>

namespace {

// An upper limit for a slow machine, not a delay: the waits return as soon as their condition
// holds.
constexpr int kLoadTimeoutMs = 30000;

// Polls the condition while events are handled, since the engine delivers its results through the
// event loop. A condition that already holds returns true without waiting. The time is checked
// between calls only, so a condition that waits itself, such as one using evaluate, can run past
// the limit.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = kLoadTimeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

const QByteArray kHelloPage =
    "<html><head><title>Hello page</title></head>"
    "<body style='font-family:sans-serif;background:#eef4fa'>"
    "<h1 style='color:#165ca0'>Sensor web interface</h1><p>Served from the loopback test server.</p>"
    "</body></html>";

// Records the widget's signals in the order they come.
struct Recorder
{
    // The lambdas store into this object, so it has to stay where it was made. Connect it before
    // the action under test; earlier signals are not recorded.
    explicit Recorder(Surfane* s)
    {
        QObject::connect(s, &Surfane::notifySurfaneInitialized, &context, [this] { events << "initialized"; });
        QObject::connect(s, &Surfane::notifyNavigationStarted, &context, [this] { events << "started"; });
        QObject::connect(s, &Surfane::notifyDOMContentLoaded, &context, [this] { events << "dom"; });
        QObject::connect(s, &Surfane::notifyNavigationCompleted, &context, [this] { events << "completed"; });
        // An error goes into both lists: events keeps its place among the other signals, errors
        // keeps its text.
        QObject::connect(s, &Surfane::errorText, &context, [this](const QString& text) {
            events << "error";
            errors << text;
        });
        // Keys stay out of events, so key presses cannot disturb a comparison of the navigation
        // order.
        QObject::connect(s, &Surfane::notifyAcceleratorKeyPressed, &context, [this](uint key) { keys << key; });
    }
    int count(const QString& name) const { return events.count(name); }

    QObject context; // ends the connections with the recorder
    QStringList events;
    QStringList errors;
    QVector<uint> keys;
};

class SurfaneWebEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These pages are shared by the tests. The path /dir answers as a page of its own because
        // the home URL derived from /dir/page.html points there.
        server.page("/dir/page.html", kHelloPage);
        server.page("/dir", "<html><head><title>Dir</title></head><body>dir</body></html>");
        server.page("/second.html", "<html><head><title>Second</title></head><body>second</body></html>");
        // 203 is a success other than 200, so a test can tell the exact status from an assumed
        // 200.
        TestHttpServer::Route nonAuthoritative;
        nonAuthoritative.status = 203;
        nonAuthoritative.body = "<html><head><title>Copy</title></head><body>copy</body></html>";
        server.route("/copy.html", nonAuthoritative);
        // Port 0 is not one a client can connect to, so without a real port no test could load
        // anything.
        ASSERT_NE(server.port(), 0);
    }

    void TearDown() override
    {
        server.release();
        // Deletes the browsers too, as children of the window. In a test that creates no window
        // the pointer is null and delete does nothing.
        delete window;
    }

    // A shown window holding one browser; initialised unless told otherwise.
    Surfane* makeBrowser(bool initialize = true)
    {
        // Call this once per test: a second call would replace the pointer, and TearDown would
        // delete only the newer window.
        window = new QWidget;
        window->resize(640, 420);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* s = new Surfane(window);
        layout->addWidget(s);
        window->show();
        if (initialize) {
            QSignalSpy done(s, &Surfane::notifySurfaneInitialized);
            s->initializeSurfane();
            // The count is looked at first because the signal may come from inside
            // initializeSurfane. QSignalSpy::wait returns only for a new emission and would then
            // run into the timeout.
            EXPECT_TRUE(done.count() == 1 || done.wait(kLoadTimeoutMs));
            EXPECT_TRUE(s->isSurfaneInitialized());
        }
        return s;
    }

    // Waits for a completed navigation, with the spy in place before the request starts. A failed
    // or stopped navigation emits no completion and ends as false after the full timeout, so tests
    // of those cases call navigate themselves.
    static bool load(Surfane* s, const QString& url)
    {
        QSignalSpy completed(s, &Surfane::notifyNavigationCompleted);
        s->navigate(url);
        return completed.wait(kLoadTimeoutMs);
    }

    // The view is an inner child of the widget, found by type. findChild gives null when there is
    // none, so use this after initialisation.
    static QWebEngineView* viewOf(Surfane* s) { return s->findChild<QWebEngineView*>(); }

    // The page runs the script in the engine and answers later through the callback; waiting here
    // turns that into an ordinary return value. If no answer comes in time, the result is an
    // invalid QVariant.
    static QVariant evaluate(Surfane* s, const QString& script)
    {
        QVariant result;
        bool done = false;
        viewOf(s)->page()->runJavaScript(script, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        waitFor([&] { return done; });
        return result;
    }

    static void saveArtifact(QWidget* widget, const QString& name)
    {
        const QString dir = QStringLiteral(NIVORA_TEST_ARTIFACTS);
        QDir().mkpath(dir);
        EXPECT_TRUE(widget->grab().save(dir + QLatin1Char('/') + name));
    }

    TestHttpServer server;
    // Without a parent, so TearDown has to delete it.
    QWidget* window = nullptr;
};

} // namespace

TEST_F(SurfaneWebEngineTest, NavigationBeforeInitializationOpensOnceReady)
{
    Surfane* s = makeBrowser(false);
    Recorder rec(s);
    s->navigate(server.url("/dir/page.html"));
    s->navigate(server.url("/second.html")); // a home URL is already kept
    s->initializeSurfane();
    // With an engine the initialisation goes on after the call returns, and this state lasts until
    // the event loop has run.
    EXPECT_TRUE(s->isSurfaneCurrentlyInitializing());

    ASSERT_TRUE(waitFor([&] { return rec.count("completed") == 1; }));
    EXPECT_TRUE(s->isSurfaneInitialized());
    EXPECT_FALSE(s->isSurfaneCurrentlyInitializing());
    // The whole list is compared, so an extra, missing or misplaced signal fails. The stored URL
    // must open only after the initialisation has been announced.
    EXPECT_EQ(rec.events, (QStringList{"initialized", "started", "dom", "completed"}));
    EXPECT_TRUE(rec.errors.isEmpty());
    EXPECT_EQ(s->webSiteURL(), server.url("/dir/page.html"));
    EXPECT_EQ(s->webSiteName(), QStringLiteral("Hello page"));
    EXPECT_EQ(s->websiteStatusCode(), 200);
    EXPECT_TRUE(s->isWebSiteAvailable());
    // The second URL did not replace the first, and it was not opened afterwards either.
    EXPECT_EQ(server.requests("/second.html"), 0);

    // Completion does not promise that the content can be read yet, so the picture waits until the
    // body has text.
    ASSERT_TRUE(waitFor([&] { return !evaluate(s, "document.body.innerText").toString().isEmpty(); }));
    saveArtifact(window, QStringLiteral("surfane-page.png"));
}

// The first completed page, /dir/page.html, makes /dir the home. The second load must not move it,
// or going home would end at the root of the server.
TEST_F(SurfaneWebEngineTest, FirstCompletedNavigationSetsHomeToItsFolder)
{
    Surfane* s = makeBrowser();
    ASSERT_TRUE(load(s, server.url("/dir/page.html")));
    ASSERT_TRUE(load(s, server.url("/second.html")));

    // Made after both loads, so the wait ends with the navigation home.
    QSignalSpy completed(s, &Surfane::notifyNavigationCompleted);
    s->navigateHome();
    ASSERT_TRUE(completed.wait(kLoadTimeoutMs));
    EXPECT_EQ(s->webSiteURL(), server.url("/dir"));
    EXPECT_EQ(s->webSiteName(), QStringLiteral("Dir"));
}

TEST_F(SurfaneWebEngineTest, FailedNavigationIsReportedAndKeepsTheSite)
{
    TestHttpServer::Route empty404;
    empty404.status = 404;
    server.route("/empty404", empty404);
    server.page("/broken", "<html><head><title>Broken</title></head><body>boom</body></html>", 500);

    // Port 0 lets the system choose a free port. Closing the server again leaves a port number on
    // which a connection is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = closed.serverPort();
    closed.close();

    struct Case
    {
        QString url;
        int status;
        QString error;
    };
    // For an HTTP error the code is 0x80190000 plus the status: 404 is 0x194, giving 0x80190194,
    // and 500 is 0x1f4. A refused connection has no status, so it shows -1 and the general failure
    // code.
    const Case cases[] = {
        {server.url("/missing.html"), 404, "Surfane:: An error occurred (Errorcode: 0x80190194)."},
        {server.url("/empty404"), 404, "Surfane:: An error occurred (Errorcode: 0x80190194)."},
        {server.url("/broken"), 500, "Surfane:: An error occurred (Errorcode: 0x801901f4)."},
        {QStringLiteral("http://127.0.0.1:%1/").arg(closedPort), -1,
         "Surfane:: An error occurred (Errorcode: 0x80004005)."},
    };

    Surfane* s = makeBrowser();
    // A good page comes first, so that there is a URL and a title for the failures to leave alone.
    ASSERT_TRUE(load(s, server.url("/dir/page.html")));
    for (const Case& c : cases) {
        // A new recorder for each case, so the expected list holds one message and a repeated
        // report would show.
        Recorder rec(s);
        s->navigate(c.url);
        ASSERT_TRUE(waitFor([&] { return !rec.errors.isEmpty(); })) << c.url.toStdString();
        EXPECT_EQ(rec.errors, QStringList{c.error}) << c.url.toStdString();
        EXPECT_EQ(rec.count("completed"), 0) << c.url.toStdString();
        EXPECT_EQ(s->websiteStatusCode(), c.status) << c.url.toStdString();
        EXPECT_FALSE(s->isNavigating());
        // The status describes the failed attempt, while URL and title still describe the last
        // page that loaded.
        EXPECT_EQ(s->webSiteURL(), server.url("/dir/page.html"));
        EXPECT_EQ(s->webSiteName(), QStringLiteral("Hello page"));
    }
}

// The page itself answers 200 while its image, its frame and its fetch all fail. None of these may
// replace the status of the main document.
TEST_F(SurfaneWebEngineTest, StatusIsThatOfTheMainDocument)
{
    server.page("/fail500", "fail", 500);
    server.page("/resources.html",
                "<html><head><title>Resources</title></head><body>"
                "<img src='/nothere.png'><iframe src='/missing-frame.html'></iframe>"
                "<script>fetch('/fail500');</script></body></html>");
    // no-store forbids the cache to keep the response, so its status cannot be read back from
    // there.
    TestHttpServer::Route noStore;
    noStore.body = "<html><head><title>No store</title></head><body>fresh</body></html>";
    noStore.headers = {{"Cache-Control", "no-store"}};
    server.route("/nostore.html", noStore);
    TestHttpServer::Route redirect;
    redirect.status = 302;
    redirect.headers = {{"Location", "/dir/page.html"}};
    server.route("/redirect", redirect);

    Surfane* s = makeBrowser();
    ASSERT_TRUE(load(s, server.url("/resources.html")));
    EXPECT_EQ(s->websiteStatusCode(), 200);
    // Waits until the failing requests have reached the server; otherwise the page would not have
    // tested anything.
    EXPECT_TRUE(waitFor([&] { return server.requests("/fail500") == 1 && server.requests("/nothere.png") == 1; }));
    // The status comes from the engine's cache, not from asking again.
    EXPECT_EQ(server.requests("/resources.html"), 1);

    ASSERT_TRUE(load(s, server.url("/copy.html")));
    EXPECT_EQ(s->websiteStatusCode(), 203);

    // Not stored: the navigation result gives the class of the status.
    ASSERT_TRUE(load(s, server.url("/nostore.html")));
    EXPECT_EQ(s->websiteStatusCode(), 200);
    // One request shows that the status was not obtained by loading the page a second time.
    EXPECT_EQ(server.requests("/nostore.html"), 1);

    ASSERT_TRUE(load(s, server.url("/redirect")));
    EXPECT_EQ(s->websiteStatusCode(), 200);
    // After the redirect both URL and status are those of the final page, so the 302 is not seen.
    EXPECT_EQ(s->webSiteURL(), server.url("/dir/page.html"));

    // Documents that are not HTTP have no status.
    ASSERT_TRUE(load(s, QStringLiteral("about:blank")));
    EXPECT_EQ(s->webSiteURL(), QStringLiteral("about:blank"));
    EXPECT_EQ(s->websiteStatusCode(), -1);
    s->resetWebSiteInfo();
    EXPECT_FALSE(s->isWebSiteAvailable());
}

TEST_F(SurfaneWebEngineTest, MonitoredKeysAreReportedOnceAndKeptFromThePage)
{
    // The page notes a key press as its code and a release as the negative code, so one list shows
    // both kinds and their order.
    server.page("/keys.html",
                "<html><head><title>Keys</title></head><body>keys<script>window.keys = [];"
                "document.addEventListener('keydown', function (e) { keys.push(e.keyCode); });"
                "document.addEventListener('keyup', function (e) { keys.push(-e.keyCode); });"
                "</script></body></html>");
    Surfane* s = makeBrowser();
    Recorder rec(s);
    s->setKeyMonitoring({27});
    ASSERT_TRUE(load(s, server.url("/keys.html")));

    // The view passes its focus to an inner widget that takes the engine's input. Key events have
    // to be sent to that widget to reach the page.
    QWidget* render = viewOf(s)->focusProxy();
    ASSERT_NE(render, nullptr);
    window->activateWindow();
    render->setFocus();
    // The engine learns of the focus with a delay. Keys sent before the document has it could be
    // lost and would look like blocked ones.
    ASSERT_TRUE(waitFor([&] { return evaluate(s, "document.hasFocus()").toBool(); }));

    QTest::keyPress(render, Qt::Key_Escape);
    // The last argument marks the event as an automatic repeat, as when a key is held down. It
    // must be neither reported again nor passed to the page.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(render, &repeat);
    QTest::keyRelease(render, Qt::Key_Escape);
    QTest::keyClick(render, Qt::Key_A);

    // The release of A is the last event sent, so once it is in the list the earlier ones have
    // been handled as well.
    ASSERT_TRUE(waitFor([&] { return evaluate(s, "keys.indexOf(-65) >= 0").toBool(); }));
    EXPECT_EQ(rec.keys, QVector<uint>{27});
    // Key-up events pass through; the presses of the monitored key do not.
    EXPECT_EQ(evaluate(s, "keys.join(',')").toString(), QStringLiteral("-27,65,-65"));
}

// The title tells whether scripts ran: the script changes static to scripted. After the setting
// changes, the title must be static again without the test calling refresh.
TEST_F(SurfaneWebEngineTest, ChangedScriptSettingReloadsThePage)
{
    server.page("/scripted.html",
                "<html><head><title>static</title></head><body>"
                "<script>document.title = 'scripted';</script></body></html>");
    Surfane* s = makeBrowser();
    ASSERT_TRUE(load(s, server.url("/scripted.html")));
    EXPECT_EQ(s->webSiteName(), QStringLiteral("scripted"));

    QSignalSpy completed(s, &Surfane::notifyNavigationCompleted);
    s->setScriptEnabled(false);
    ASSERT_TRUE(completed.wait(kLoadTimeoutMs));
    EXPECT_EQ(s->webSiteName(), QStringLiteral("static"));
    // One request from the load and one from the reload.
    EXPECT_EQ(server.requests("/scripted.html"), 2);
}

TEST_F(SurfaneWebEngineTest, DisabledScriptDialogsAnswerWithoutADialog)
{
    Surfane* s = makeBrowser();
    ASSERT_TRUE(load(s, server.url("/dir/page.html")));
    QSignalSpy completed(s, &Surfane::notifyNavigationCompleted);
    s->setDefaultScriptDialogsEnabled(false);
    // This setting reloads the page as well. A script run before the reload ends would have its
    // title replaced by that of the new document.
    ASSERT_TRUE(completed.wait(kLoadTimeoutMs));

    s->executeJavaScript(
        QStringLiteral("document.title = 'confirm:' + confirm('Sure?') + ' prompt:' + prompt('Name?', 'x');"));
    ASSERT_TRUE(waitFor([&] { return viewOf(s)->page()->title().startsWith(QLatin1String("confirm:")); }));
    // The answers are those of a cancelled dialog: confirm gives false and prompt gives null, not
    // the default text x.
    EXPECT_EQ(viewOf(s)->page()->title(), QStringLiteral("confirm:false prompt:null"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(SurfaneWebEngineTest, StopEndsTheNavigationWithoutReports)
{
    TestHttpServer::Route slow;
    // Keeps the answer back, so that the navigation is still open when stop is called.
    slow.held = true;
    slow.body = "<html><head><title>Slow</title></head><body>slow</body></html>";
    server.route("/slow", slow);

    Surfane* s = makeBrowser();
    ASSERT_TRUE(load(s, server.url("/dir/page.html")));
    Recorder rec(s);
    s->navigate(server.url("/slow"));
    // Waits for the request to reach the server, so that stop ends a running navigation and not
    // one yet to begin.
    ASSERT_TRUE(waitFor([&] { return server.requests("/slow") == 1 && s->isNavigating(); }));
    s->stop();
    EXPECT_FALSE(s->isNavigating());

    // A later load gives leftovers of the stopped one time to appear. The first started belongs to
    // /slow; the other three events belong to /second.html.
    ASSERT_TRUE(load(s, server.url("/second.html")));
    EXPECT_EQ(rec.events, (QStringList{"started", "started", "dom", "completed"}));
    EXPECT_EQ(s->webSiteURL(), server.url("/second.html"));
}

TEST_F(SurfaneWebEngineTest, RefreshBackAndForward)
{
    Surfane* s = makeBrowser();
    Recorder rec(s);
    s->refresh(); // no page yet: nothing
    EXPECT_FALSE(s->isNavigating());
    ASSERT_TRUE(load(s, server.url("/dir/page.html")));
    EXPECT_EQ(rec.count("started"), 1);
    ASSERT_TRUE(load(s, server.url("/second.html")));

    // One spy serves three waits, as each wait returns at the next emission after it begins.
    QSignalSpy completed(s, &Surfane::notifyNavigationCompleted);
    s->navigateBack();
    ASSERT_TRUE(completed.wait(kLoadTimeoutMs));
    EXPECT_EQ(s->webSiteURL(), server.url("/dir/page.html"));
    s->navigateForward();
    ASSERT_TRUE(completed.wait(kLoadTimeoutMs));
    EXPECT_EQ(s->webSiteURL(), server.url("/second.html"));
    s->refresh();
    ASSERT_TRUE(completed.wait(kLoadTimeoutMs));
    EXPECT_EQ(s->webSiteURL(), server.url("/second.html"));
    // Covers the refresh without a page too, since the recorder was connected before it.
    EXPECT_TRUE(rec.errors.isEmpty());
}

TEST_F(SurfaneWebEngineTest, InvalidUrlIsReportedAndScriptsRun)
{
    Surfane* s = makeBrowser();
    Recorder rec(s);
    s->navigate(QStringLiteral("no scheme here"));
    // Checked without running the event loop: an invalid URL is refused inside navigate, with the
    // code for an invalid argument, and no navigation starts.
    EXPECT_EQ(rec.errors, QStringList{"Surfane:: An error occurred (Errorcode: 0x80070057)."});
    EXPECT_FALSE(s->isNavigating());

    ASSERT_TRUE(load(s, server.url("/dir/page.html")));
    s->executeJavaScript(QStringLiteral("document.title = 'changed by script';"));
    // The script runs later in the engine, so the title has to be polled.
    EXPECT_TRUE(waitFor([&] { return viewOf(s)->page()->title() == QLatin1String("changed by script"); }));
}

TEST_F(SurfaneWebEngineTest, StatusBarShowsTheHoveredLink)
{
    // The link fills the height of the view, so the test point lies on it whatever the font.
    server.page("/links.html",
                "<html><head><title>Links</title></head><body style='margin:0'>"
                "<a href='/second.html' style='display:block;height:100vh;font-size:40px'>Open the second page</a>"
                "</body></html>");
    Surfane* s = makeBrowser();
    s->setStatusBarEnabled(true);
    ASSERT_TRUE(load(s, server.url("/links.html")));
    auto* bubble = s->findChild<QLabel*>(QStringLiteral("SurfaneStatusBubble"));
    ASSERT_NE(bubble, nullptr);

    QWidget* render = viewOf(s)->focusProxy();
    const QPoint inside(200, 150);
    // The move is sent again in each round because the engine reports the hovered link only once
    // it has laid out the page; a single early event could go unanswered.
    ASSERT_TRUE(waitFor([&] {
        QMouseEvent move(QEvent::MouseMove, inside, render->mapToGlobal(inside), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(render, &move);
        return bubble->isVisible();
    }));
    EXPECT_EQ(bubble->text(), server.url("/second.html"));
    // QRect::bottom is top plus height minus one, so this means flush with the lower edge: in a
    // widget 420 high the bottom is 419.
    EXPECT_EQ(bubble->geometry().bottom(), s->height() - 1);
    saveArtifact(window, QStringLiteral("surfane-status-bubble.png"));

    QSignalSpy completed(s, &Surfane::notifyNavigationCompleted);
    s->setStatusBarEnabled(false);
    // Read right after the setter, so the bubble has to be hidden at once and not with the reload
    // that follows.
    EXPECT_FALSE(bubble->isVisible());
    ASSERT_TRUE(completed.wait(kLoadTimeoutMs)); // the change reloads
}

TEST_F(SurfaneWebEngineTest, ZoomControlFollowsItsSetting)
{
    Surfane* s = makeBrowser();
    ASSERT_TRUE(load(s, server.url("/dir/page.html")));
    QWebEnginePage* page = viewOf(s)->page();
    QWidget* render = viewOf(s)->focusProxy();
    // An angle of 120 is one notch of an ordinary wheel. The event goes to the engine's input
    // widget, where a real one would arrive.
    auto ctrlWheel = [render] {
        QWheelEvent wheel(QPointF(100, 100), QPointF(render->mapToGlobal(QPoint(100, 100))), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(render, &wheel);
    };
    auto zoomed = [page] { return !qFuzzyCompare(page->zoomFactor(), 1.0); };

    // Disabled: neither keys nor the wheel zoom (the engine zooms on the wheel itself).
    QTest::keyClick(render, Qt::Key_Equal, Qt::ControlModifier);
    ctrlWheel();
    // Expects the timeout. It uses one second, since this wait lasts its full length whenever the
    // test passes.
    EXPECT_FALSE(waitFor(zoomed, 1000));

    QSignalSpy completed(s, &Surfane::notifyNavigationCompleted);
    // Changing the setting reloads the page, so the steps begin only after completion, at a factor
    // of 1.0.
    s->setZoomControlEnabled(true);
    ASSERT_TRUE(completed.wait(kLoadTimeoutMs));
    struct Step
    {
        Qt::Key key;
        double factor;
    };
    // Each step starts from the factor before it: 1.0 to 1.1, to 1.25, back through 1.1 and 1.0 to
    // 0.9, and then 0 resets to 1.0. Equal and plus both enlarge, so zooming in works without
    // Shift.
    const Step steps[] = {{Qt::Key_Equal, 1.1}, {Qt::Key_Plus, 1.25}, {Qt::Key_Minus, 1.1},
                          {Qt::Key_Minus, 1.0}, {Qt::Key_Minus, 0.9}, {Qt::Key_0, 1.0}};
    for (const Step& step : steps) {
        QTest::keyClick(render, step.key, Qt::ControlModifier);
        EXPECT_TRUE(waitFor([&] { return qAbs(page->zoomFactor() - step.factor) < 1e-6; }))
            << "key " << step.key << " zoom " << page->zoomFactor();
    }
    // The last step left the factor at 1.0, so any difference now comes from the wheel.
    ctrlWheel();
    EXPECT_TRUE(waitFor(zoomed));
}

TEST_F(SurfaneWebEngineTest, PageCanOpenAWindow)
{
    server.page("/popup.html", "<html><head><title>Popup</title></head><body>popup</body></html>");
    Surfane* s = makeBrowser();
    ASSERT_TRUE(load(s, server.url("/dir/page.html")));
    // The new window is recognised as a top-level view that is not in this list.
    const QWidgetList before = QApplication::topLevelWidgets();
    s->executeJavaScript(QStringLiteral("window.open('/popup.html');"));
    ASSERT_TRUE(waitFor([&] { return server.requests("/popup.html") == 1; }));
    QWebEngineView* popup = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!before.contains(w) && qobject_cast<QWebEngineView*>(w))
            popup = static_cast<QWebEngineView*>(w);
    }
    // Fatal on failure, because the pointer is used below.
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(waitFor([&] { return popup->windowTitle() == QLatin1String("Popup"); }));
    popup->close(); // deletes itself
}

TEST_F(SurfaneWebEngineTest, HttpAuthenticationAsksTheUser)
{
    TestHttpServer::Route secured;
    secured.body = "<html><head><title>Secured</title></head><body>settings</body></html>";
    // The header value that a client sends for this name and password under Basic authentication:
    // both joined by a colon, in Base64.
    secured.authorization = "Basic " + QByteArray("user:secret").toBase64();
    server.route("/secured.html", secured);
    // Other credentials, so the ones the engine keeps for the site do not fit.
    TestHttpServer::Route locked = secured;
    locked.authorization = "Basic " + QByteArray("admin:other").toBase64();
    server.route("/locked.html", locked);

    // Answers the sign-in dialog from inside its loop.
    bool accept = true;
    int asked = 0;
    // The dialog runs its own event loop and holds up the test until it closes. A timer still
    // fires in that loop and can fill in the fields from there.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // Does nothing until the sign-in dialog is the active modal window, so other dialogs are
        // neither counted nor answered.
        if (!dialog || dialog->objectName() != QLatin1String("SurfaneCredentialsDialog"))
            return;
        ++asked;
        dialog->findChild<QLineEdit*>(QStringLiteral("user"))->setText(QStringLiteral("user"));
        dialog->findChild<QLineEdit*>(QStringLiteral("password"))->setText(QStringLiteral("secret"));
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
    // Has to run before the first load, which would otherwise wait in the dialog.
    answer.start(20);

    Surfane* s = makeBrowser();
    ASSERT_TRUE(load(s, server.url("/secured.html")));
    // Correct credentials must be enough the first time, and reading the status must not ask
    // again.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(s->webSiteName(), QStringLiteral("Secured"));
    EXPECT_EQ(s->websiteStatusCode(), 200);

    accept = false;
    Recorder rec(s);
    s->navigate(server.url("/locked.html"));
    ASSERT_TRUE(waitFor([&] { return !rec.errors.isEmpty(); }));
    EXPECT_EQ(asked, 2);
    // Rejecting the dialog leaves the 401 as the result: 0x80190000 plus 0x191. The page shown
    // before stays.
    EXPECT_EQ(rec.errors, QStringList{"Surfane:: An error occurred (Errorcode: 0x80190191)."});
    EXPECT_EQ(s->websiteStatusCode(), 401);
    EXPECT_EQ(s->webSiteName(), QStringLiteral("Secured"));
}

TEST_F(SurfaneWebEngineTest, NavigationWithoutNewDocumentKeepsThePage)
{
    TestHttpServer::Route file;
    file.body = "sensor settings";
    file.contentType = "application/octet-stream";
    // This header makes the engine treat the response as a download instead of a document.
    file.headers = {{"Content-Disposition", "attachment; filename=\"settings.cfg\""}};
    server.route("/export", file);
    TestHttpServer::Route noContent;
    noContent.status = 204;
    server.route("/nocontent", noContent);
    const QString target =
        QStandardPaths::writableLocation(QStandardPaths::DownloadLocation) + QStringLiteral("/settings.cfg");
    // A file left by an earlier run could have the expected size already and hide a download that
    // did not happen.
    QFile::remove(target);

    Surfane* s = makeBrowser();
    ASSERT_TRUE(load(s, server.url("/copy.html")));
    for (const char* path : {"/export", "/nocontent"}) {
        Recorder rec(s);
        s->navigate(server.url(path));
        // There is no completion signal to wait for here, so the end is seen from the request
        // count together with the navigating state.
        ASSERT_TRUE(waitFor([&] { return server.requests(path) == 1 && !s->isNavigating(); })) << path;
        // Ends without a report; the page and its status stand.
        EXPECT_EQ(rec.events, QStringList{"started"}) << path;
        // 203 belongs to the earlier page, so neither 200 from the download nor 204 has replaced
        // it.
        EXPECT_EQ(s->webSiteURL(), server.url("/copy.html")) << path;
        EXPECT_EQ(s->websiteStatusCode(), 203) << path;
    }
    // The download went where a browser puts it.
    ASSERT_TRUE(waitFor([&] { return QFileInfo(target).size() == file.body.size(); })) << target.toStdString();
    // Opened only once the size fits. Until then QFileInfo gives 0 for a missing file, or a
    // smaller size while it is being written.
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), file.body);
}

// With no earlier page to keep, the URL stays empty, yet the status still tells why the navigation
// failed.
TEST_F(SurfaneWebEngineTest, FirstNavigationToAMissingPageFails)
{
    Surfane* s = makeBrowser();
    Recorder rec(s);
    s->navigate(server.url("/missing.html"));
    ASSERT_TRUE(waitFor([&] { return !rec.errors.isEmpty(); }));
    EXPECT_EQ(rec.errors, QStringList{"Surfane:: An error occurred (Errorcode: 0x80190194)."});
    EXPECT_EQ(rec.count("completed"), 0);
    EXPECT_EQ(s->websiteStatusCode(), 404);
    EXPECT_TRUE(s->webSiteURL().isEmpty());
    EXPECT_FALSE(s->isWebSiteAvailable());
}

TEST_F(SurfaneWebEngineTest, UserDataFolderIsRemovedWhenItsLastUserCloses)
{
    // The data location depends on the environment and the application names, all set in main, so
    // this lies in the temporary home of the run.
    const QString folder =
        QStandardPaths::standardLocations(QStandardPaths::AppLocalDataLocation).value(0) + QStringLiteral("/Surfane");
    // Needed for its window, the parent of the browsers below. The browser it makes is not
    // initialised, and the folder can be removed while it exists.
    makeBrowser(false);
    // Sets the clean-up choice before the browser starts. The browsers are deleted by hand in the
    // test, since the order in which they close is what is tested.
    auto initialized = [this](bool cleanUp) {
        auto* s = new Surfane(window);
        s->setUserDataFolderCleanedUpEnabled(cleanUp);
        QSignalSpy done(s, &Surfane::notifySurfaneInitialized);
        s->initializeSurfane();
        EXPECT_TRUE(done.wait(kLoadTimeoutMs));
        EXPECT_TRUE(s->isSurfaneInitialized());
        return s;
    };

    // Kept data: the folder holds the engine's files and stays.
    Surfane* keeper = initialized(false);
    ASSERT_TRUE(load(keeper, server.url("/copy.html")));
    EXPECT_EQ(keeper->websiteStatusCode(), 203); // read from the disk cache
    EXPECT_TRUE(QFileInfo(folder).isDir());
    delete keeper;
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // The last of two cleaning browsers removes what an earlier run left.
    Surfane* first = initialized(true);
    Surfane* second = initialized(true);
    ASSERT_TRUE(load(first, server.url("/dir/page.html")));
    delete first;
    // The second browser still uses the folder, so closing the first must leave it.
    EXPECT_TRUE(QFileInfo(folder).isDir());
    delete second;
    // The files the first keeper left go as well: the folder is removed as a whole, not only what
    // these two browsers wrote.
    EXPECT_FALSE(QFileInfo::exists(folder));

    // Not while a browser that keeps its data uses the folder.
    Surfane* cleaner = initialized(true);
    // Starts while the cleaner is open, so the folder has a user that wants its data kept when the
    // cleaner closes.
    keeper = initialized(false);
    delete cleaner;
    EXPECT_TRUE(QFileInfo(folder).isDir());
    delete keeper;
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // The browsers leave the folder in place here, so the test removes it itself.
    QDir(folder).removeRecursively();
}

TEST_F(SurfaneWebEngineTest, InitializationFailureIsReported)
{
    QTemporaryDir temp;
    // An ordinary file, under which no folder can be created, so a data path below it cannot be
    // set up.
    const QString blocker = temp.filePath(QStringLiteral("file"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    struct Case
    {
        const char* variable;
        QByteArray value;
        QString error;
    };
    // A missing engine program gives the code for a file that is not found, and a data folder that
    // cannot be made gives the code for denied access.
    const Case cases[] = {
        {"QTWEBENGINEPROCESS_PATH", "/nonexistent/QtWebEngineProcess",
         "Surfane:: An error occurred while initializing Surfane (Errorcode: 0x80070002)."},
        {"XDG_DATA_HOME", (blocker + QStringLiteral("/data")).toLocal8Bit(),
         "Surfane:: An error occurred while initializing Surfane (Errorcode: 0x80070005)."},
    };
    for (const Case& c : cases) {
        const QByteArray saved = qgetenv(c.variable);
        // qgetenv returns an empty value both for an unset variable and for one set to nothing.
        // This flag lets the end of the loop restore the right one.
        const bool wasSet = qEnvironmentVariableIsSet(c.variable);
        qputenv(c.variable, c.value);

        Surfane s;
        s.setUserDataFolderCleanedUpEnabled(false); // the folder is needed
        Recorder rec(&s);
        s.initializeSurfane();
        // Both signals come before initializeSurfane returns, the error first. A handler of the
        // second can therefore rely on the error having been reported.
        EXPECT_EQ(rec.events, (QStringList{"error", "initialized"})) << c.variable;
        EXPECT_EQ(rec.errors, QStringList{c.error}) << c.variable;
        EXPECT_FALSE(s.isSurfaneInitialized());
        EXPECT_FALSE(s.isSurfaneCurrentlyInitializing());

        // The next case and later tests need the real values, so each variable is restored before
        // the loop goes on.
        if (wasSet)
            qputenv(c.variable, saved);
        else
            qunsetenv(c.variable);
    }
}

int main(int argc, char** argv)
{
    // Own folders for the engine's data, so runs beside each other do not meet.
    QTemporaryDir home;
    // The variables have to be set before the application and the engine start, because both read
    // their folders from them.
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    // Only the loopback server may be reached.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // The flags are added to those the caller has set, and the leading space separates the two.
    // trimmed removes that space when there were none.
    flags += " --disable-background-networking --disable-component-update --disable-sync"
             " --disable-domain-reliability --no-pings --no-proxy-server --disable-gpu";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());

    // The organisation and application names become part of the data path, which the test of the
    // user data folder works out in the same way.
    QCoreApplication::setOrganizationName(QStringLiteral("Nivora"));
    QCoreApplication::setApplicationName(QStringLiteral("SurfaneWebEngineTests"));
    // Declared after the temporary folder, so it is destroyed first and the folder is deleted only
    // after the application has ended.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
