// QtSorvex: the program's one main window. It owns the shell objects (the
// sensor instance manager, the shared sidebars, the overlays, the pages) and
// holds the one active sensor connection: a sensor, a synchronised group or
// a replayed recording. Its title bar carries the logo, the connected
// sensor's picture, one tab per page and the language selector; the sidebar
// column and the page area sit below it, the status bar, the unit selector
// and the information button at the bottom.
//
// The finder page is tab 0 for the whole run; the pages of a sensor are
// built when it is connected (chosen by PageTable.h, created through
// PageRegistry.h) and deleted when it is disconnected.
//
// Driver calls (the opens, the close, the checks after connecting and the
// commands of the answered questions) go through DriverCall: the window
// keeps painting and its timers run while the driver works. A connect,
// disconnect or close request that arrives meanwhile waits until the call
// returned. GUI thread only.
#pragma once

#include "DAQ/xjdatabuffer.h"
#include "General/ManagedSensorInstance.h"
#include "General/QtSorvex/PageTable.h"
#include "General/QtSorvex/SorvexTranslator.h"
#include "General/SensorInstanceManager.h"
#include "General/SharedWidgetManager.h"

#include "NivoraQt/NivoraQtTypes.h"
#include "NivoraQt/SensorInfo.h"

#include <QIcon>
#include <QList>
#include <QLocale>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

#include <memory>

class DaqPlugin;
class OverlayKombi;
class QComboBox;
class SensorViaQJ4618;
class SorvexPluginWidget;
class Ui_QtSorvex;
class XJQtTitlebar;

Q_DECLARE_LOGGING_CATEGORY(lcQtSorvex)

class QtSorvex : public QMainWindow {
    Q_OBJECT

public:
    static const char* const kVersion;  // "2.2.0.3918"

    explicit QtSorvex(QWidget* parent = nullptr);
    ~QtSorvex() override;

    // Command line (called by processCommandLine once, before the window shows).
    void forwardLoggingCheckbox(bool check);
    void connectFromCommandLine(const QStringList& arguments);

    // Pages.
    void loadPluginWidgets(SorvexPluginWidget* page);
    void unloadPluginWidgets(SorvexPluginWidget* page);
    void hideAndSuspendPluginWidget(SorvexPluginWidget* page);
    void resumeAndShowPluginWidget(SorvexPluginWidget* page);
    void adjustSidebarWidth();
    void insertSidebar(QWidget* sidebar, int position);
    void removeSidebar(QWidget* sidebar);
    int initialPageIndex();
    void saveLastTab();
    void loadExpertPages();
    void installEventFilters();

    // Connecting and disconnecting.
    NivoraQt::ErrorCode openSensorInstance();
    void closeSensor(bool release);
    void setProgramLogFileEnabled(bool enabled);

    // Checks and questions of a connected sensor.
    void checkSensorWarnings();
    void checkDataPort();
    void updateToolStatus();
    bool askDisableVideoMode(const QString& prefix);
    void askAbortFieldLinearization(const QString& request);
    void abortFieldLinearization();

    // What the pages' factories use.
    ManagedSensorInstance* activeInstance() const { return m_activeInstance; }
    SensorInstanceManager& sensorInstanceManager() { return m_sensorInstanceManager; }
    SharedWidgetManager& sharedWidgetManager() { return m_sharedWidgetManager; }
    DaqPlugin* measurementPage() const { return m_measurementPage; }
    SensorViaQJ4618* qj4618Reader() const { return m_qj4618Reader; }
    bool demoMode() const { return m_demoMode; }
    // The last page of the list that is also a firmware-reset page; null when none.
    SorvexPluginWidget* firmwareResetPage(bool fromEnd = true) const;
    void setFirstPageTitle(const QString& title) { m_firstPageTitle = title; }
    // What the page table reads of the active instance.
    PageChoiceFacts pageChoiceFacts() const;
    // The unit code of the unit selector (-1 automatic, 0 m ... 4 mil).
    int unitCode() const;
    static int unitCodeOfIndex(int index);
    static int unitIndexOfCode(int code);

    // State, for the status bar, the pages and tests.
    const QVector<SorvexPluginWidget*>& pages() const { return m_pages; }
    SorvexPluginWidget* finderPage() const { return m_finderPage; }
    SorvexPluginWidget* webInterfaceStarter() const { return m_webInterfaceStarter; }
    int currentPageIndex() const { return m_currentPageIndex; }
    int requestedPageIndex() const { return m_requestedPageIndex; }
    int baseSensorType() const { return m_baseSensorType; }
    bool expertMode() const { return m_expertMode; }
    bool expertPagesLoaded() const { return m_expertPagesLoaded; }
    bool driverLoggingEnabled() const { return m_driverLogging; }
    int replaySpeed() const { return m_replaySpeed; }
    QString languageCode() const { return m_languageCode; }
    const QMap<QString, bool>& disabledLanguages() const { return m_disabledLanguages; }
    const QVariantMap& connectionParameters() const { return m_connectionParameters; }
    const QList<NivoraQt::commandSet>& afterOpenCommands() const { return m_afterOpenCommands; }
    const ChannelInfos& currentChannelInfos() const { return m_channelInfos; }
    bool unitSelectorVisible() const { return m_unitSelectorVisible; }
    OverlayKombi* overlays() const { return m_overlays.get(); }
    XJQtTitlebar* titlebar() const;
    QComboBox* unitSelector() const;
    QWidget* pageArea() const;
    QWidget* sidebarContent() const;

    // The about dialog's version text for a driver version text.
    static QString aboutVersionText(const QString& driverVersion);

    // The two three-key combinations of the expert mode.
    static QSet<int> expertEnableKeys();
    static QSet<int> expertDisableKeys();

signals:
    // Every resize of the window, and a new width of the sidebar column.
    void changeWindowSizeSignal();
    void connectSensorDirectly(NivoraQt::SensorType sensorType, QVariantMap directConParams);
    void enableExpertMode(bool bExpertMode);
    void enableDeveloperMode(bool bDeveloperMode);
    void setLoggingCheckbox(bool bCheck);
    void setHeadertableVisible(bool isVisible);
    void setTooltipVisible(bool isVisible);
    void setPointProjectionSize(int pointSize);
    void setTooltipShiftXDirection(int shiftX);
    void setTooltipShiftYDirection(int shiftY);
    void promoteConnectionParams(QVariantMap connectParams);
    void promoteAfterOpenCommands(QList<NivoraQt::commandSet> afterOpenCommands);
    void checkScaleFactor();
    void tryToStopDAQ();

public slots:
    void setTitlebarStatus(bool disabled);
    void onNotifyBrowserOpened();
    void onNotifyBrowserClosed();
    void onStartMultiSensorDAQ(QString connectParams, QString commands);
    void buildMultiSensorCommand(QString connectParams, QString commands);
    void languageChanged(QLocale language);
    bool onTryQuitDaq(QString prefix);
    void onSensorInstanceError(QString command, NivoraQt::ErrorCode errorCode, QString errorMessage);
    void onChannelInfosChanged(ChannelInfos channelInfos);
    // The acquisition stream lost the sensor: one overlay says so.
    void onConnectionLost();

    void connectSensor(NivoraQt::SensorInfo sensorInfo, const QIcon* image = nullptr);
    void onCurrentTabChanged(int index);
    void onInfoWarningAccepted(QString key, QString additionalInfo);
    void onInfoWarningCanceled(QString key, QString additionalInfo);
    void onInterfaceParamsChanged();
    void onEnableLogging(bool enabled);
    void showColophon();

    // The finder page's signals.
    void onFinderClearActiveInstance() { m_activeInstance = nullptr; }
    void onFinderDemoModeEnabled(bool enabled) { m_demoMode = enabled; }
    void onFinderPlaySpeedChanged(int speed) { m_replaySpeed = speed; }

private slots:

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Construction pieces.
    void createFinderPage();
    void createWebInterfaceStarter();
    void buildLanguageList();
    void fillUnitSelector();
    void loadSettings();
    void saveSettings();

    // Pages of a connected sensor.
    void createMeasurementPage();
    void connectMeasurementPage();
    void loadSensorPages(const QString& controllerName);
    void setTabTitlesOfPages();
    void appendTabOfPage(SorvexPluginWidget* page);
    void selectInitialPage();
    void removeSensorPages();
    void setFinderActiveInstance(ManagedSensorInstance* instance);
    void setTitlebarSensorImage(const QIcon* image);
    // The languages' tooltips; missing fonts from the font database or the
    // remembered disabled map.
    QMap<QString, QString> languageTooltips(bool fromDisabledMap);

    void runConnect(const NivoraQt::SensorInfo& sensorInfo, const QIcon* image);
    void runCloseSensor(bool release);
    void endConnect();
    void forgetActiveInstance() { m_activeInstance = nullptr; }
    void acceptQuitAnswer(const QString& additionalInfo);
    bool currentPageIsFieldLinearizing() const;

    std::unique_ptr<Ui_QtSorvex> m_ui;
    SensorInstanceManager m_sensorInstanceManager;
    SharedWidgetManager m_sharedWidgetManager;
    QPointer<ManagedSensorInstance> m_activeInstance;
    std::unique_ptr<SorvexPluginWidget> m_finderPageOwner;
    SorvexPluginWidget* m_finderPage = nullptr;
    DaqPlugin* m_measurementPage = nullptr;
    ChannelInfos m_channelInfos;
    int m_replaySpeed = 1;
    std::unique_ptr<OverlayKombi> m_overlays;
    SorvexTranslator m_translator;
    QVector<SorvexPluginWidget*> m_pages;
    QSet<int> m_heldKeys;
    int m_currentPageIndex = -1;
    int m_requestedPageIndex = -1;
    int m_baseSensorType = -1;
    bool m_expertPagesLoaded = false;
    bool m_expertMode = false;
    bool m_demoMode = false;
    bool m_unitSelectorVisible = true;
    QVariantMap m_connectionParameters;
    QString m_languageCode;
    SorvexPluginWidget* m_webInterfaceStarter = nullptr;
    SensorViaQJ4618* m_qj4618Reader = nullptr;
    QList<NivoraQt::commandSet> m_afterOpenCommands;
    QMap<QString, bool> m_disabledLanguages;
    QString m_firstPageTitle;
    // Program-wide driver logging, switched by the finder page.
    bool m_driverLogging = false;
    // A connect is under way (its driver calls may let queued errors in).
    bool m_connecting = false;
    // The status of the last failed open, taken back by the next connect.
    QString m_openFailureText;
    // The pages are told of a new page-area width once per event-loop turn.
    bool m_pageAreaRefitQueued = false;
    int m_refitPageAreaWidth = -1;
};
