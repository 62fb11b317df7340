#include "Surfane_p.h"

#include "SurfaneKeys.h"
#include "SurfanePage.h"
#include "SurfaneProfile.h"
#include "SurfaneResult.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QNativeGestureEvent>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWheelEvent>

#include <algorithm>
#include <iterator>

namespace {

// The status probe answers from the engine's cache within milliseconds; the
// deadline only guards against a page that never runs it.
constexpr int kStatusProbeTimeoutMs = 3000;

// Zoom steps of the engine's own zoom control.
const double kZoomSteps[] = {0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0, 4.0, 5.0};

QString errorCodeText(qint32 result)
{
    return QStringLiteral("%1").arg(quint32(result), 8, 16, QLatin1Char('0'));
}

// The engine needs a windowing system with OpenGL; these platforms have none.
bool platformRunsEngine()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// Also names each document, so that the status probe can tell whether a
// navigation left the previous document in place.
QString domContentLoadedScript()
{
    return QStringLiteral("if (!window.surfaneDocument) window.surfaneDocument = Math.random().toString(36).slice(2);"
                          "if (location.protocol !== 'chrome-error:') console.log('%1dom');")
        .arg(SurfanePage::messageToken());
}

// Reads the status of the main document without asking the server again: the
// engine's cache holds the response the page was built from. On the engine's
// own error page the status (if any) stands in its error code line.
QString statusProbeScript(quint64 serial, bool cacheable)
{
    return QStringLiteral("(function () {"
                          "  var doc = window.surfaneDocument || '';"
                          "  var report = function (v) { console.log('%1status:%2:' + doc + ':' + v); };"
                          "  if (location.protocol === 'chrome-error:') {"
                          "    var el = document.querySelector('.error-code');"
                          "    var m = /\\b([1-5][0-9][0-9])\\b/.exec(el ? el.textContent : '');"
                          "    report(m ? m[1] : 'none');"
                          "    return;"
                          "  }"
                          "  if (!%3 || typeof fetch !== 'function') { report('unknown'); return; }"
                          "  fetch(location.href, {cache: 'only-if-cached', mode: 'same-origin',"
                          "                        credentials: 'include', redirect: 'manual'})"
                          "    .then(function (r) { report(r.type === 'opaqueredirect' ? 'unknown' : r.status); },"
                          "          function () { report('unknown'); });"
                          "})();")
        .arg(SurfanePage::messageToken())
        .arg(serial)
        .arg(cacheable ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace

// ---------------------------------------------------------------- private

SurfanePrivate::SurfanePrivate(Surfane* owner)
    : lastResult(SurfaneResult::Fail)
    , q_ptr(owner)
{
    statusDeadline.setSingleShot(true);
    statusDeadline.setInterval(kStatusProbeTimeoutMs);
    connect(&statusDeadline, &QTimer::timeout, this, [this] { abandonProbe(); });
}

SurfanePrivate::~SurfanePrivate() = default;

QString SurfanePrivate::browserFolder()
{
    const QString process = SurfaneProfile::engineProcessPath();
    if (process.isEmpty())
        return QString();
    return QDir::toNativeSeparators(QFileInfo(process).absolutePath());
}

QString SurfanePrivate::userDataFolder()
{
    const QString base = QStandardPaths::standardLocations(QStandardPaths::AppLocalDataLocation).value(0);
    return QDir::toNativeSeparators(base + QDir::separator() + QStringLiteral("Surfane"));
}

void SurfanePrivate::initializeSurfane()
{
    Q_Q(Surfane);
    if (creationPending)
        return;
    initializing = true;

    if (!platformRunsEngine()) {
        if (!notSupportedLabel) {
            notSupportedLabel = new QLabel(QStringLiteral("Surfane not supported on this platform."), q);
            notSupportedLabel->setAlignment(Qt::AlignCenter);
            layout = new QVBoxLayout(q);
            layout->addWidget(notSupportedLabel);
        }
        initializeSurfaneDone();
        return;
    }

    const QString browser = browserFolder();
    const QString userData = userDataFolder();
    qInfo().noquote() << "Using browser from" << browser;
    qInfo().noquote() << "User data folder in" << userData;

    // Data that is removed at close anyway stays in memory.
    qint32 result = SurfaneResult::Fail;
    const QSharedPointer<SurfaneProfile> profile = SurfaneProfile::acquire(userData, !userDataCleanEnabled, &result);
    if (result < 0 || !profile) {
        emit q->errorText(QStringLiteral("Surfane:: An error occurred while initializing Surfane (Errorcode: 0x%1).")
                              .arg(errorCodeText(result)));
        initializeSurfaneDone();
        return;
    }

    // The rest runs from the event loop, as the creation is asynchronous for callers.
    creationPending = true;
    QMetaObject::invokeMethod(
        this,
        [this, profile] {
            creationPending = false;
            environment = profile;
            onEnvironmentCompleted(SurfaneResult::Ok);
        },
        Qt::QueuedConnection);
}

void SurfanePrivate::onEnvironmentCompleted(qint32 result)
{
    lastResult = result;
    if (hasError() || !environment) {
        initializeSurfaneDone();
        return;
    }
    creationPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            creationPending = false;
            onControllerCompleted();
        },
        Qt::QueuedConnection);
}

void SurfanePrivate::onControllerCompleted()
{
    Q_Q(Surfane);
    auto* view = new QWebEngineView(q);
    auto* page = new SurfanePage(environment, this, view);
    view->setPage(page);
    page->scripts().insert([] {
        QWebEngineScript script;
        script.setName(QStringLiteral("surfane-dom-content-loaded"));
        script.setInjectionPoint(QWebEngineScript::DocumentReady);
        script.setWorldId(QWebEngineScript::ApplicationWorld);
        script.setRunsOnSubFrames(false);
        script.setSourceCode(domContentLoadedScript());
        return script;
    }());

    statusBubble = new QLabel(q);
    statusBubble->setObjectName(QStringLiteral("SurfaneStatusBubble"));
    statusBubble->setStyleSheet(
        QStringLiteral("QLabel { background: #f2f2f2; color: #202020; border: 1px solid #b8b8b8; padding: 2px 6px; }"));
    statusBubble->hide();

    controller = view;
    controllerObject = view;
    webView = page;
    settings = page->settings();
    lastResult = SurfaneResult::Ok;

    view->installEventFilter(this);
    watchRenderWidgets();
    view->show();
    resizeBrowser();
    initializeSurfaneDone();
}

void SurfanePrivate::initializeSurfaneDone()
{
    Q_Q(Surfane);
    initializing = false;
    if (isInitialized())
        registerHandlers();
    applySettings();

    if (!homeURL.isEmpty()) {
        if (isInitialized()) {
            q->navigate(homeURL);
            resizeBrowser();
        } else {
            emitPleaseInitialize();
        }
    }
    // Also after a final failure; callers test isSurfaneInitialized().
    emit q->notifySurfaneInitialized();
}

void SurfanePrivate::registerHandlers()
{
    handlerConnections << connect(webView, &QWebEnginePage::loadStarted, this, [this] { onNavigationStarting(); });
    handlerConnections << connect(webView, &QWebEnginePage::loadFinished, this,
                                  [this](bool ok) { onNavigationCompleted(ok); });
    handlerConnections << connect(webView, &QWebEnginePage::linkHovered, this,
                                  [this](const QString& url) { showStatusText(url); });
}

void SurfanePrivate::applySettings()
{
    if (!isInitialized())
        return;
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, scriptEnabled);
    // Script dialogs and zoom control are consulted by the page and the key
    // filter when they happen; web messages have no host channel here.
    controller->setContextMenuPolicy(contextMenusEnabled ? Qt::DefaultContextMenu : Qt::NoContextMenu);
    if (!statusBarEnabled)
        statusBubble->hide();
}

void SurfanePrivate::watchRenderWidgets()
{
    // Key and wheel events go to the engine's render widget inside the view,
    // which the engine may replace; every child gets the filter.
    const auto children = controller->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children)
        child->installEventFilter(this);
}

bool SurfanePrivate::hasError()
{
    Q_Q(Surfane);
    // Only failure codes are errors; success codes such as S_FALSE are positive.
    const bool error = lastResult < 0;
    if (error && (!initializing || runtimeVersionIndex == 0))
        emit q->errorText(
            QStringLiteral("Surfane:: An error occurred (Errorcode: 0x%1).").arg(errorCodeText(lastResult)));
    return error;
}

void SurfanePrivate::emitPleaseInitialize()
{
    Q_Q(Surfane);
    emit q->errorText(QStringLiteral("Surfane:: Please initialize Surfane."));
}

void SurfanePrivate::resizeBrowser()
{
    Q_Q(Surfane);
    if (!isInitialized())
        return;
    // Qt scales to device pixels itself.
    controller->setGeometry(0, 0, q->width(), q->height());
    if (statusBubble->isVisible())
        statusBubble->move(0, q->height() - statusBubble->height());
}

void SurfanePrivate::close()
{
    statusDeadline.stop();
    pending = PendingNavigation();
    if (isInitialized()) {
        for (const QMetaObject::Connection& connection : qAsConst(handlerConnections))
            disconnect(connection);
        handlerConnections.clear();
        // The page goes with its view, before the profile it runs on.
        delete controller.data();
        controller = nullptr;
        controllerObject = nullptr;
        webView = nullptr;
        settings = nullptr;
    }
    if (environment && userDataCleanEnabled)
        environment->requestCleanUp();
    environment.reset();
}

void SurfanePrivate::onScriptMessage(const QString& message)
{
    Q_Q(Surfane);
    if (message == QLatin1String("dom")) {
        emit q->notifyDOMContentLoaded();
        return;
    }
    const QStringList parts = message.split(QLatin1Char(':'));
    if (parts.size() != 4 || parts[0] != QLatin1String("status"))
        return;
    bool serialOk = false;
    const quint64 serial = parts[1].toULongLong(&serialOk);
    if (!serialOk || !pending.active || serial != pending.serial)
        return;

    const QString document = parts[2];
    const bool sameDocument = !document.isEmpty() && document == shownDocument;
    shownDocument = document;
    if (sameDocument && !pending.success) {
        keepDocument();
        return;
    }
    bool statusOk = false;
    const int status = parts[3].toInt(&statusOk);
    if (statusOk && status >= 100 && status <= 599)
        finishNavigation(status);
    else if (parts[3] == QLatin1String("none"))
        finishNavigation(-1);
    else
        finishPendingNavigation();
}

void SurfanePrivate::onNavigationStarting()
{
    Q_Q(Surfane);
    // A load that finished before this one started is reported first.
    abandonProbe();
    navigating = true;
    emit q->notifyNavigationStarted();
}

void SurfanePrivate::onNavigationCompleted(bool success)
{
    if (!navigating)
        return; // stopped
    abandonProbe();

    pending.active = true;
    pending.serial = ++navigationSerial;
    pending.success = success;
    pending.title = webView->title();
    pending.source = webView->url().toString(QUrl::FullyEncoded);

    const QString scheme = webView->url().scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        finishNavigation(-1); // no HTTP document, no status
        return;
    }
    // A document that came from another method than GET is not what the cache
    // holds under its URL.
    const QByteArray method = webView->requestWatcher()->mainFrameMethod;
    const bool cacheable = method.isEmpty() || method == "GET";
    webView->runJavaScript(statusProbeScript(pending.serial, cacheable), QWebEngineScript::ApplicationWorld);
    statusDeadline.start();
}

void SurfanePrivate::finishPendingNavigation()
{
    if (!pending.active)
        return;
    // Without a readable status the navigation result tells the class: the
    // engine reports success only for documents below 400. A site that asked
    // for a login the user refused answered 401.
    if (!pending.success && webView->refusedLogin() == QUrl(pending.source))
        finishNavigation(401);
    else
        finishNavigation(pending.success ? 200 : -1);
}

void SurfanePrivate::abandonProbe()
{
    if (!pending.active)
        return;
    shownDocument.clear(); // the probe did not say
    finishPendingNavigation();
}

void SurfanePrivate::keepDocument()
{
    // Ended without an error document (a download, "204 No Content", a stop
    // by the page): the previous page and its status stand, nothing failed.
    statusDeadline.stop();
    pending = PendingNavigation();
    navigating = false;
}

void SurfanePrivate::finishNavigation(int status)
{
    Q_Q(Surfane);
    statusDeadline.stop();
    const PendingNavigation done = pending;
    pending = PendingNavigation();

    statusCode = status;
    if (done.success) {
        webSiteName = done.title;
        if (!done.source.isEmpty()) {
            webSiteURL = done.source;
            if (homeURL.isEmpty()) {
                static const QRegularExpression lastSegment(QStringLiteral("/[A-Za-z.#=?]*$"));
                homeURL = webSiteURL;
                homeURL.remove(lastSegment);
            }
        }
        navigating = false;
        lastResult = SurfaneResult::Ok;
        emit q->notifyNavigationCompleted();
    } else {
        // A failed navigation keeps the site of the last good one.
        navigating = false;
        lastResult = status >= 400 ? SurfaneResult::fromHttpStatus(status) : SurfaneResult::Fail;
        hasError();
    }
}

bool SurfanePrivate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == controllerObject) {
        if (event->type() == QEvent::ChildAdded) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType())
                child->installEventFilter(this);
        }
        return false;
    }
    if (!controllerObject || watched->parent() != controllerObject)
        return false;

    switch (event->type()) {
    case QEvent::KeyPress:
        return handleKeyPress(static_cast<QKeyEvent*>(event));
    case QEvent::Wheel:
        if (!zoomControlEnabled && (static_cast<QWheelEvent*>(event)->modifiers() & Qt::ControlModifier))
            return true;
        break;
    case QEvent::NativeGesture:
        if (!zoomControlEnabled && static_cast<QNativeGestureEvent*>(event)->gestureType() == Qt::ZoomNativeGesture)
            return true;
        break;
    default:
        break;
    }
    return false;
}

bool SurfanePrivate::handleKeyPress(QKeyEvent* event)
{
    Q_Q(Surfane);
    const uint vk = SurfaneKeys::virtualKey(event->key(), event->modifiers());
    if (vk != 0 && keysMonitored.contains(vk)) {
        // Held keys are reported once; the page gets none of the presses.
        if (!event->isAutoRepeat())
            emit q->notifyAcceleratorKeyPressed(vk);
        return true;
    }
    if (zoomControlEnabled && (event->modifiers() & Qt::ControlModifier))
        return handleZoomKey(event);
    return false;
}

bool SurfanePrivate::handleZoomKey(QKeyEvent* event)
{
    const double current = webView->zoomFactor();
    double target = current;
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: {
        const auto next = std::upper_bound(std::begin(kZoomSteps), std::end(kZoomSteps), current + 1e-6);
        if (next != std::end(kZoomSteps))
            target = *next;
        break;
    }
    case Qt::Key_Minus: {
        auto below = std::lower_bound(std::begin(kZoomSteps), std::end(kZoomSteps), current - 1e-6);
        if (below != std::begin(kZoomSteps))
            target = *(below - 1);
        break;
    }
    case Qt::Key_0:
        target = 1.0;
        break;
    default:
        return false;
    }
    webView->setZoomFactor(target);
    return true;
}

void SurfanePrivate::showStatusText(const QString& text)
{
    Q_Q(Surfane);
    if (!statusBarEnabled || text.isEmpty()) {
        statusBubble->hide();
        return;
    }
    const int maxWidth = qMax(80, q->width() * 2 / 3);
    statusBubble->setText(statusBubble->fontMetrics().elidedText(text, Qt::ElideMiddle, maxWidth - 14));
    statusBubble->adjustSize();
    statusBubble->move(0, q->height() - statusBubble->height());
    statusBubble->raise();
    statusBubble->show();
}

// ---------------------------------------------------------------- public

Surfane::Surfane(QWidget* parent)
    : QWidget(parent)
    , d_ptr(new SurfanePrivate(this))
{
    setObjectName(QStringLiteral("Surfane"));
}

Surfane::~Surfane()
{
    Q_D(Surfane);
    d->close();
    delete d_ptr;
}

void Surfane::initializeSurfane()
{
    Q_D(Surfane);
    if (!d->isInitialized())
        d->initializeSurfane();
}

bool Surfane::isSurfaneInitialized() const
{
    Q_D(const Surfane);
    return d->isInitialized();
}

bool Surfane::isSurfaneCurrentlyInitializing() const
{
    Q_D(const Surfane);
    return d->initializing;
}

bool Surfane::isNavigating() const
{
    Q_D(const Surfane);
    return d->navigating;
}

bool Surfane::hasError()
{
    Q_D(Surfane);
    return d->hasError();
}

bool Surfane::isWebSiteAvailable() const
{
    Q_D(const Surfane);
    return d->isInitialized() && (!d->webSiteURL.isEmpty() || d->navigating);
}

void Surfane::navigate(const QString& url)
{
    Q_D(Surfane);
    if (d->isInitialized()) {
        if (url.isEmpty())
            return;
        const QUrl target(url);
        d->lastResult = target.isValid() && !target.isRelative() ? SurfaneResult::Ok : SurfaneResult::InvalidArgument;
        if (d->hasError())
            return;
        d->webView->load(target);
        d->controller->show();
        d->resizeBrowser();
    } else if (!d->initializing) {
        d->emitPleaseInitialize();
    } else if (d->homeURL.isEmpty()) {
        // Opened when the initialization ends.
        d->homeURL = url;
    }
}

void Surfane::navigateBack()
{
    Q_D(Surfane);
    if (!d->isInitialized()) {
        d->emitPleaseInitialize();
        return;
    }
    d->lastResult = SurfaneResult::Ok;
    if (d->webView->history()->canGoBack()) {
        d->webView->triggerAction(QWebEnginePage::Back);
        d->controller->show();
    }
    d->resizeBrowser();
}

void Surfane::navigateForward()
{
    Q_D(Surfane);
    if (!d->isInitialized()) {
        d->emitPleaseInitialize();
        return;
    }
    d->lastResult = SurfaneResult::Ok;
    if (d->webView->history()->canGoForward()) {
        d->webView->triggerAction(QWebEnginePage::Forward);
        d->controller->show();
    }
    d->resizeBrowser();
}

void Surfane::navigateHome()
{
    Q_D(Surfane);
    if (d->homeURL.isEmpty())
        return;
    if (d->isInitialized()) {
        navigate(d->homeURL);
        d->resizeBrowser();
    } else {
        d->emitPleaseInitialize();
    }
}

void Surfane::refresh()
{
    Q_D(Surfane);
    if (!d->isInitialized() || (d->webSiteURL.isEmpty() && !d->navigating))
        return;
    d->webView->triggerAction(QWebEnginePage::Reload);
    d->lastResult = SurfaneResult::Ok;
    d->controller->show();
    d->resizeBrowser();
}

void Surfane::stop()
{
    Q_D(Surfane);
    if (!d->isInitialized()) {
        d->emitPleaseInitialize();
        return;
    }
    // A load that has already finished is reported, not dropped.
    d->abandonProbe();
    d->webView->triggerAction(QWebEnginePage::Stop);
    d->lastResult = SurfaneResult::Ok;
    d->navigating = false;
    d->resizeBrowser();
}

void Surfane::resetWebSiteInfo()
{
    Q_D(Surfane);
    d->webSiteURL.clear();
    d->webSiteName.clear();
    d->homeURL.clear();
    d->statusCode = -1;
    d->lastResult = SurfaneResult::Fail;
}

void Surfane::executeJavaScript(const QString& script)
{
    Q_D(Surfane);
    if (!d->isInitialized()) {
        d->emitPleaseInitialize();
        return;
    }
    if (!script.isEmpty()) {
        d->webView->runJavaScript(script);
        d->lastResult = SurfaneResult::Ok;
    }
    d->resizeBrowser();
}

const QString& Surfane::webSiteName() const
{
    Q_D(const Surfane);
    return d->webSiteName;
}

const QString& Surfane::webSiteURL() const
{
    Q_D(const Surfane);
    return d->webSiteURL;
}

int Surfane::websiteStatusCode() const
{
    Q_D(const Surfane);
    return d->statusCode;
}

#define SURFANE_SETTING(getter, setter, member)                                                                        \
    bool Surfane::getter() const                                                                                       \
    {                                                                                                                  \
        Q_D(const Surfane);                                                                                            \
        return d->member;                                                                                              \
    }                                                                                                                  \
    void Surfane::setter(bool enabled)                                                                                 \
    {                                                                                                                  \
        Q_D(Surfane);                                                                                                  \
        if (d->member == enabled)                                                                                      \
            return;                                                                                                    \
        d->member = enabled;                                                                                           \
        if (d->isInitialized()) {                                                                                      \
            d->applySettings();                                                                                        \
            refresh();                                                                                                 \
        }                                                                                                              \
    }

SURFANE_SETTING(isScriptEnabled, setScriptEnabled, scriptEnabled)
SURFANE_SETTING(areDefaultScriptDialogsEnabled, setDefaultScriptDialogsEnabled, scriptDialogsEnabled)
SURFANE_SETTING(areDefaultContextMenusEnabled, setDefaultContextMenusEnabled, contextMenusEnabled)
SURFANE_SETTING(isWebMessageEnabled, setWebMessageEnabled, webMessageEnabled)
SURFANE_SETTING(isZoomControlEnabled, setZoomControlEnabled, zoomControlEnabled)
SURFANE_SETTING(isStatusBarEnabled, setStatusBarEnabled, statusBarEnabled)

#undef SURFANE_SETTING

bool Surfane::isUserDataFolderCleanedUpEnabled() const
{
    Q_D(const Surfane);
    return d->userDataCleanEnabled;
}

void Surfane::setUserDataFolderCleanedUpEnabled(bool enabled)
{
    Q_D(Surfane);
    d->userDataCleanEnabled = enabled;
}

const QVector<uint>& Surfane::keysMonitored() const
{
    Q_D(const Surfane);
    return d->keysMonitored;
}

void Surfane::setKeyMonitoring(const QVector<uint>& keys)
{
    Q_D(Surfane);
    d->keysMonitored = keys;
}

void Surfane::resizeEvent(QResizeEvent*)
{
    Q_D(Surfane);
    // The base class does nothing with it.
    d->resizeBrowser();
}
