#include "SurfanePage.h"

#include "SurfaneProfile.h"
#include "Surfane_p.h"

#include <QAuthenticator>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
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
    connect(this, &QWebEnginePage::authenticationRequired, this, &SurfanePopupPage::askForCredentials);
}

void SurfanePopupPage::askForCredentials(const QUrl& requestUrl, QAuthenticator* authenticator)
{
    // On the heap: the view, its parent, may go while the dialog is open.
    const QPointer<QDialog> dialog = new QDialog(view());
    dialog->setObjectName(QStringLiteral("SurfaneCredentialsDialog"));
    dialog->setWindowTitle(tr("Sign in"));
    auto* form = new QFormLayout(dialog);
    QString prompt = tr("%1 asks for a user name and password.").arg(requestUrl.host().toHtmlEscaped());
    if (!authenticator->realm().isEmpty())
        prompt += QStringLiteral("<br>") + tr("Realm: %1").arg(authenticator->realm().toHtmlEscaped());
    auto* text = new QLabel(prompt, dialog);
    text->setTextFormat(Qt::RichText);
    form->addRow(text);
    auto* user = new QLineEdit(dialog);
    user->setObjectName(QStringLiteral("user"));
    form->addRow(tr("User name:"), user);
    auto* password = new QLineEdit(dialog);
    password->setObjectName(QStringLiteral("password"));
    password->setEchoMode(QLineEdit::Password);
    form->addRow(tr("Password:"), password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    form->addRow(buttons);

    const QPointer<SurfanePopupPage> self(this);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!self || !dialog) {
        // The page is gone and with it the request that waited.
        delete dialog.data();
        return;
    }
    if (accepted) {
        authenticator->setUser(user->text());
        authenticator->setPassword(password->text());
    } else {
        m_refusedLogin = requestUrl;
        *authenticator = QAuthenticator(); // cancels the request
    }
    delete dialog.data();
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

void SurfanePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                           const QString& sourceID)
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
    return m_owner->scriptDialogsEnabled && QWebEnginePage::javaScriptPrompt(securityOrigin, msg, defaultValue, result);
}
