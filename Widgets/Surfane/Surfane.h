#pragma once

#include "surfane_global.h"

#include <QString>
#include <QVector>
#include <QWidget>

class SurfanePrivate;

// Browser widget over Qt WebEngine. The engine is created asynchronously by
// initializeSurfane(); notifySurfaneInitialized() reports the end of that
// attempt, successful or not (test isSurfaneInitialized()).
class SURFANE_EXPORT Surfane : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString navigateURL READ webSiteURL WRITE navigate)
    Q_PROPERTY(bool scriptEnabled READ isScriptEnabled WRITE setScriptEnabled)
    Q_PROPERTY(bool scriptDialogsEnabled READ areDefaultScriptDialogsEnabled WRITE setDefaultScriptDialogsEnabled)
    Q_PROPERTY(bool contextMenusEnabled READ areDefaultContextMenusEnabled WRITE setDefaultContextMenusEnabled)
    Q_PROPERTY(bool webMessageEnabled READ isWebMessageEnabled WRITE setWebMessageEnabled)
    Q_PROPERTY(bool zoomControlEnabled READ isZoomControlEnabled WRITE setZoomControlEnabled)
    Q_PROPERTY(bool statusBarEnabled READ isStatusBarEnabled WRITE setStatusBarEnabled)
    Q_PROPERTY(bool userDataCleanEnabled READ isUserDataFolderCleanedUpEnabled WRITE setUserDataFolderCleanedUpEnabled)
    Q_PROPERTY(QVector<uint> keyMonitoring READ keysMonitored WRITE setKeyMonitoring)

public:
    explicit Surfane(QWidget* parent = nullptr);
    ~Surfane() override;

    bool isSurfaneInitialized() const;
    bool isSurfaneCurrentlyInitializing() const;
    bool isNavigating() const;
    bool hasError();
    bool isWebSiteAvailable() const;

    const QString& webSiteName() const;
    const QString& webSiteURL() const;
    // HTTP status of the main document of the last finished navigation, -1 when none.
    int websiteStatusCode() const;

    bool isScriptEnabled() const;
    void setScriptEnabled(bool enabled);
    bool areDefaultScriptDialogsEnabled() const;
    void setDefaultScriptDialogsEnabled(bool enabled);
    bool areDefaultContextMenusEnabled() const;
    void setDefaultContextMenusEnabled(bool enabled);
    bool isWebMessageEnabled() const;
    void setWebMessageEnabled(bool enabled);
    bool isZoomControlEnabled() const;
    void setZoomControlEnabled(bool enabled);
    bool isStatusBarEnabled() const;
    void setStatusBarEnabled(bool enabled);
    bool isUserDataFolderCleanedUpEnabled() const;
    void setUserDataFolderCleanedUpEnabled(bool enabled);

    // Windows virtual-key codes (27 = Escape) reported by notifyAcceleratorKeyPressed.
    const QVector<uint>& keysMonitored() const;
    void setKeyMonitoring(const QVector<uint>& keys);

public Q_SLOTS:
    void initializeSurfane();
    void navigate(const QString& url);
    void navigateBack();
    void navigateForward();
    void navigateHome();
    void refresh();
    void stop();
    void resetWebSiteInfo();
    void executeJavaScript(const QString& script);

Q_SIGNALS:
    void notifySurfaneInitialized();
    void notifyNavigationStarted();
    void notifyDOMContentLoaded();
    void notifyNavigationCompleted();
    void notifyAcceleratorKeyPressed(uint key);
    void errorText(const QString& errorText);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Q_DECLARE_PRIVATE(Surfane)
    Q_DISABLE_COPY(Surfane)
    SurfanePrivate* const d_ptr;
};
