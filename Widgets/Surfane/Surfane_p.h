#pragma once

#include "Surfane.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QTimer>
#include <QVector>

class QLabel;
class QVBoxLayout;
class QWebEngineSettings;
class QWebEngineView;
class SurfanePage;
class SurfaneProfile;

class SurfanePrivate : public QObject
{
    Q_OBJECT
    Q_DECLARE_PUBLIC(Surfane)

public:
    explicit SurfanePrivate(Surfane* owner);
    ~SurfanePrivate() override;

    void initializeSurfane();
    void initializeSurfaneDone();
    bool isInitialized() const { return controller && webView && settings; }
    bool hasError();
    void emitPleaseInitialize();
    void resizeBrowser();
    void close();

    // Messages of the widget's own scripts in the page (token already removed).
    void onScriptMessage(const QString& message);

    bool eventFilter(QObject* watched, QEvent* event) override;

    static QString browserFolder();
    static QString userDataFolder();

    // Registrations of the handlers on the engine's signals.
    QVector<QMetaObject::Connection> handlerConnections;

    QPointer<QWebEngineView> controller;
    // The same view as a plain object: event filters compare with it while the view is being
    // destroyed, when it is no longer a QWebEngineView to cast to.
    QPointer<QObject> controllerObject;
    SurfanePage* webView = nullptr;
    QSharedPointer<SurfaneProfile> environment;
    QWebEngineSettings* settings = nullptr;
    qint32 lastResult;
    QLabel* notSupportedLabel = nullptr;
    QVBoxLayout* layout = nullptr;
    bool initializing = true;
    bool navigating = false;
    QString webSiteURL;
    QString webSiteName;
    QString homeURL;
    int statusCode = -1;
    bool scriptEnabled = true;
    bool scriptDialogsEnabled = true;
    bool contextMenusEnabled = false;
    bool webMessageEnabled = true;
    bool zoomControlEnabled = false;
    bool statusBarEnabled = false;
    bool userDataCleanEnabled = true;
    QVector<uint> keysMonitored;
    // No fixed-version engine folders exist here, so it stays -1.
    int runtimeVersionIndex = -1;
    Surfane* const q_ptr;

    // A creation step is queued and has not run yet.
    bool creationPending = false;
    // Link target shown while the status bar is enabled.
    QLabel* statusBubble = nullptr;

    void onEnvironmentCompleted(qint32 result);
    void onControllerCompleted();
    void registerHandlers();
    void applySettings();
    void watchRenderWidgets();

    void onNavigationStarting();
    void onNavigationCompleted(bool success);
    void finishNavigation(int status);
    void finishPendingNavigation();
    void keepDocument();
    void abandonProbe();
    bool handleKeyPress(QKeyEvent* event);
    bool handleZoomKey(QKeyEvent* event);
    void showStatusText(const QString& text);

    // A finished load waits here for the main document's status.
    struct PendingNavigation
    {
        bool active = false;
        quint64 serial = 0;
        bool success = false;
        bool errorPage = false;
        QString title;
        QString source;
    };
    PendingNavigation pending;
    // Name of the document the last status probe ran in.
    QString shownDocument;
    quint64 navigationSerial = 0;
    QTimer statusDeadline;
};
