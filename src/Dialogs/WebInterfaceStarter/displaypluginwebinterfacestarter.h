// DisplayPluginWebInterfaceStarter: the "Settings" page that opens the
// connected sensor's own web interface, in the embedded browser (which then
// fills the page) or in the system browser. Around opening and closing the
// site it stops acquisition and switches the sensor between its website
// set-up and its measurement set-up ("Automatic_Setup" 512 and 2). Created
// once at start-up without a sensor; the page factory hands it the sensor
// and its website provider. Without a sensor, "/URL=" on the command line
// opens that address once the embedded browser is ready.
//
// Threads: GUI thread only; the close request from the signal hub arrives
// queued.
#pragma once

#include "General/SorvexPluginWidget.h"

#include <QList>
#include <QString>

class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class Surfane;
class Ui_DisplayPluginWebInterfaceStarter;
class WebsiteProvider;

namespace NivoraQt {
class SensorInstance;
}

class DisplayPluginWebInterfaceStarter : public SorvexPluginWidget {
    Q_OBJECT

public:
    DisplayPluginWebInterfaceStarter(SharedWidgetManager* manager, NivoraQt::SensorInstance* sensorInstance,
                                     WebsiteProvider* websiteProvider, QWidget* parent = nullptr);
    ~DisplayPluginWebInterfaceStarter() override;

    QWidget* widget() override { return this; }
    QString title() override;
    QString icon() override;
    void resume() override;
    void suspend() override;
    void retranslate() override;

    bool isEmbeddedBrowserEnabled() const;
    bool usesExternalBrowser() const { return m_externalBrowserUsed; }
    void setSensor(NivoraQt::SensorInstance* sensorInstance, WebsiteProvider* websiteProvider, bool claimSidebars);
    void clearSensor();
    void openBrowserAfterConfirmation();

    Surfane* embeddedBrowser() const { return m_browser; }
    Ui_DisplayPluginWebInterfaceStarter* form() const { return m_ui; }
    bool isSiteOpen() const { return m_siteOpen; }
    bool disconnectFirst() const { return m_disconnectFirst; }
    const QString& siteAddress() const { return m_siteAddress; }

public slots:
    void openBrowser(bool external = false);
    void closeBrowser();
    void setOutputAutomatically(bool on);
    void stopDaqAtWebsiteOpen(bool on);
    void onRequestOpenBrowser(QString address);
    void onRequestCloseBrowser();
    void onNotifyBrowserClosed();
    void onInfoWarningAccepted(QString key, QString additionalInfo) override;
    void onInfoWarningCanceled(QString key, QString additionalInfo) override;
    void onNotifySurfaneInitialized();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool sensorIsOpen() const;
    void sendAutomaticSetup(int mode);
    void stopAcquisition();
    void claimSidebars();
    bool chooseExternal() const;
    void showOverlay(const QString& text, const QString& action, const QString& cancelText, const QString& acceptText);
    void restoreUnderOverlay();

    NivoraQt::SensorInstance* m_sensorInstance = nullptr;
    WebsiteProvider* m_websiteProvider = nullptr;
    QString m_siteAddress;
    bool m_outputAutomatically = true;
    bool m_stopDaqOnOpen = true;
    bool m_disconnectFirst = false;
    bool m_siteOpen = false;
    bool m_externalBrowserUsed = true;
    Surfane* m_browser = nullptr;
    bool m_useEmbeddedBrowser = true;
    bool m_browserInLayout = false;
    // The page's own text and button, hidden while a question of the page
    // stands over them.
    QList<QWidget*> m_hiddenUnderOverlay;
    Ui_DisplayPluginWebInterfaceStarter* m_ui = nullptr;
};

class Ui_DisplayPluginWebInterfaceStarter {
public:
    QVBoxLayout* verticalLayout_2 = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* infoText = nullptr;
    QPushButton* WebInterfaceStartBtn = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};
