#include "SurfanePage.h"

#include "Surfane_p.h"
#include "SurfaneProfile.h"

#include <QUuid>
#include <QWebEngineProfile>

void SurfaneRequestWatcher::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
        mainFrameMethod = info.requestMethod();
}

SurfanePopupPage::SurfanePopupPage(const QSharedPointer<SurfaneProfile>& profile, QObject* parent)
    : QWebEnginePage(profile->profile(), parent)
    , m_profile(profile)
{
}

QWebEnginePage* SurfanePopupPage::createWindow(WebWindowType)
{
    return SurfanePopup::open(m_profile);
}

SurfanePopup::SurfanePopup(const QSharedPointer<SurfaneProfile>& profile)
    : m_profile(profile)
{
    setAttribute(Qt::WA_DeleteOnClose);
    auto* popupPage = new SurfanePopupPage(profile, this);
    setPage(popupPage);
    connect(popupPage, &QWebEnginePage::titleChanged, this, &QWidget::setWindowTitle);
    connect(popupPage, &QWebEnginePage::windowCloseRequested, this, &QWidget::close);
    resize(800, 600);
}

SurfanePopup::~SurfanePopup()
{
    // The page has to go before the profile it runs on.
    delete page();
}

QWebEnginePage* SurfanePopup::open(const QSharedPointer<SurfaneProfile>& profile)
{
    auto* popup = new SurfanePopup(profile);
    popup->show();
    return popup->page();
}

SurfanePage::SurfanePage(const QSharedPointer<SurfaneProfile>& profile, SurfanePrivate* owner, QObject* parent)
    : SurfanePopupPage(profile, parent)
    , m_owner(owner)
    , m_watcher(new SurfaneRequestWatcher(this))
{
    setUrlRequestInterceptor(m_watcher);
}

const QString& SurfanePage::messageToken()
{
    // Random per process: page scripts cannot see the isolated world's source,
    // so they cannot fake these messages.
    static const QString token = QStringLiteral("surfane-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    return token;
}

void SurfanePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                           int lineNumber, const QString& sourceID)
{
    if (message.startsWith(messageToken())) {
        m_owner->onScriptMessage(message.mid(messageToken().size()));
        return;
    }
    QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceID);
}

void SurfanePage::javaScriptAlert(const QUrl& securityOrigin, const QString& msg)
{
    if (m_owner->scriptDialogsEnabled)
        QWebEnginePage::javaScriptAlert(securityOrigin, msg);
}

bool SurfanePage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg)
{
    return m_owner->scriptDialogsEnabled && QWebEnginePage::javaScriptConfirm(securityOrigin, msg);
}

bool SurfanePage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                                   QString* result)
{
    return m_owner->scriptDialogsEnabled
        && QWebEnginePage::javaScriptPrompt(securityOrigin, msg, defaultValue, result);
}
