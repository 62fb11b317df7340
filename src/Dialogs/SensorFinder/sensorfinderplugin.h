// SensorFinderPlugin: tab 0 of the main window, where the user searches for
// sensors and picks one. The search runs in NivoraQt::SensorFinder, which
// the page keeps in a thread of its own together with the sensor-instance
// manager and drives only by queued calls; the page turns the finder's
// signals into status-bar output, result entries and messages. Around the
// result list stand the search sidebar and the replay sidebar, replaced by
// the shared connected-sensor sidebar while a sensor is open.
#pragma once

#include "General/SorvexPluginWidget.h"

#include "NivoraQt/NivoraQtTypes.h"
#include "NivoraQt/SensorInfo.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

class ConnectedSensorInfo;
class CsvLoadControl;
class ManagedSensorInstance;
class SensorFinderControl;
class SensorFinderResults;
class SensorInstanceManager;
class SharedWidgetManager;

namespace NivoraQt {
class SensorFinder;
}

class SensorFinderPlugin : public SorvexPluginWidget {
    Q_OBJECT

public:
    SensorFinderPlugin(SensorInstanceManager* instanceManager, SharedWidgetManager* sharedWidgetManager,
                       QWidget* parent = nullptr);
    ~SensorFinderPlugin() override;

    QString title() override;
    QWidget* widget() override;
    void resume() override;
    void retranslate() override;

    // The connected instance (null: none); shows the connected-sensor
    // sidebar instead of the two search sidebars while one is set.
    void setActiveSensorInstance(ManagedSensorInstance* instance);

    NivoraQt::SensorFinder* finder() const;
    SensorFinderControl* searchSidebar() const;
    SensorFinderResults* resultList() const;
    ConnectedSensorInfo* connectedSensorSidebar() const;
    CsvLoadControl* replaySidebar() const;
    QThread* searchThread() { return &m_searchThread; }
    bool isAbortRequested() const { return m_abortRequested; }
    int progress() const { return m_progress; }
    bool isExpertMode() const { return m_expertMode; }
    bool isLoggingEnabled() const { return m_loggingEnabled; }

signals:
    void clearActiveInstance();
    void enableLogging(bool enabled);
    void forwardPlaySpeedChanged(int playSpeed);
    void loadFilesFromPaths(QStringList filePaths);
    void activateDevMode(bool bDeveloperMode);
    void setLoggingCheckbox(bool bCheck);
    void onShowConnectionParams(QVariantMap connectParams);
    void onShowAfterOpenCommands(QList<NivoraQt::commandSet> afterOpenCommands);
    void startMultiSensorDAQ(QString connectParams, QString afterOpenCommands);
    void demoModeEnabled(bool enabled);

public slots:
    void connectViaCLI(NivoraQt::SensorType sensorType, QVariantMap directConParams);
    void onEnableLogging(bool enable);
    void onEnableExpertMode(bool enable);
    void onAddDirectSensor(NivoraQt::SensorInfo resultInfo);
    void onSearchFinished();
    void onShowNothingFoundMsg();

private slots:
    void onSearchSensor(NivoraQt::SensorType sensorType, QString searchedBaudrates, bool similarSearch);
    void onSearchSensorList(QList<NivoraQt::SensorType> sensorTypeList, QList<bool> deactivateSerialSearchList,
                            QStringList searchedBaudratesList, QList<bool> similarSearchList,
                            QList<bool> showSearchedTypeList);
    void onAbortSearch();
    void onProgressChanged(int progress);
    void onStatusText(QString text);
    void onSensorFound(NivoraQt::SensorInfo info);

private:
    void prepareSearch();
    // Stops the finder before the caller goes on: directly when called in
    // the search thread, else by a blocking call into it.
    void stopFinderNow();
    void connectWiring();

    QPointer<NivoraQt::SensorFinder> m_finder;
    QPointer<SensorFinderControl> m_searchSidebar;
    QPointer<SensorFinderResults> m_results;
    QPointer<ConnectedSensorInfo> m_sensorInfoSidebar;
    QPointer<CsvLoadControl> m_csvLoadSidebar;
    SensorInstanceManager* m_instanceManager = nullptr;
    QThread m_searchThread;
    bool m_abortRequested = false;
    bool m_loggingEnabled = false;
    int m_progress = 0;
    bool m_expertMode = false;
    // The manager went into the search thread (it had no parent).
    bool m_managerMoved = false;
};
