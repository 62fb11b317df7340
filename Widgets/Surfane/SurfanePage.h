#pragma once

#include <QSharedPointer>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

class SurfaneProfile;
class SurfanePrivate;

// Remembers the method of the latest main-frame request, so that the status
// probe knows whether the document may be looked up in the cache by its URL.
class SurfaneRequestWatcher : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    QByteArray mainFrameMethod;
};

// Page of a pop-up window; pop-ups open further pop-ups the same way. Sites
// that ask for HTTP authentication get the user's answer from a dialog.
class SurfanePopupPage : public QWebEnginePage
{
    Q_OBJECT
public:
    SurfanePopupPage(const QSharedPointer<SurfaneProfile>& profile, QObject* parent);

    // The last address whose login the user refused.
    const QUrl& refusedLogin() const { return m_refusedLogin; }

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;

    QSharedPointer<SurfaneProfile> m_profile;

private:
    void askForCredentials(const QUrl& requestUrl, QAuthenticator* authenticator);

    QUrl m_refusedLogin;
};

// New windows requested by a page open as top-level windows, as a browser does.
class SurfanePopup : public QWebEngineView
{
    Q_OBJECT
public:
    explicit SurfanePopup(const QSharedPointer<SurfaneProfile>& profile);
    ~SurfanePopup() override;

    static QWebEnginePage* open(const QSharedPointer<SurfaneProfile>& profile);

private:
    QSharedPointer<SurfaneProfile> m_profile;
};

// The page of the browser widget: reports to SurfanePrivate what the engine
// offers only through virtual functions.
class SurfanePage : public SurfanePopupPage
{
    Q_OBJECT
public:
    SurfanePage(const QSharedPointer<SurfaneProfile>& profile, SurfanePrivate* owner, QObject* parent);

    // Marks console messages that come from the widget's own scripts.
    static const QString& messageToken();

    SurfaneRequestWatcher* requestWatcher() const { return m_watcher; }

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceID) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override;

private:
    SurfanePrivate* m_owner;
    SurfaneRequestWatcher* m_watcher;
};
