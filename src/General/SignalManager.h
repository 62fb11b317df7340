// SignalManager: the program-wide hub of requests and notifications between
// components that do not know each other. Signals only; one instance, made
// before main runs, reached through instance().
//
// Threads: the hub lives in the GUI thread; signals emitted elsewhere (the
// acquisition worker, sensor-instance errors) reach GUI receivers queued, so
// every argument type is a registered meta type.
#pragma once

#include "General/OverlayKombi.h"
#include "NivoraQt/NivoraQtTypes.h"
#include "NivoraQt/SensorInfo.h"

#include <QIcon>
#include <QObject>
#include <QString>
#include <QVector>
#include <QWidget>

#include <utility>

class SignalManager : public QObject {
    Q_OBJECT

public:
    static SignalManager* instance();

signals:
    void requestStopSensorFinderScan();
    void notifySensorConnected();
    void notifySensorDisconnected();
    void requestSensorConnect(NivoraQt::SensorInfo sensorInfo, const QIcon* image = nullptr);
    void requestSensorDisconnect(QString prefix = QStringLiteral("quitDaq"));
    void notifyDaqStarted();
    void notifyDaqStopped();
    void notifyExpertModeEnabled();
    void notifyExpertModeDisabled();
    void notifyFinderResultWidgetInterfaceParamsChanged();
    void notifyNewSearchRequested();
    void requestShowInfoWarningActionOverlay(QString key, QWidget* parent, bool withAnimation, QString infoText,
                                             QString additionalInfo,
                                             OverlayKombi::OverlayPriority priority = OverlayKombi::LowPriority,
                                             QString cancelText = QStringLiteral("Cancel"),
                                             QString acceptText = QStringLiteral("Ok"));
    void requestShowMultiSelectOverlay(QString key, QWidget* parent, bool withAnimation, QString infoText,
                                       QString additionalInfo, QVector<std::pair<QString, int>> options,
                                       OverlayKombi::OverlayPriority priority = OverlayKombi::LowPriority,
                                       QString cancelText = QStringLiteral("Cancel"),
                                       QString acceptText = QStringLiteral("Ok"));
    void requestShowLoadingOverlay(QString key, QWidget* parent, QString message);
    void requestHideOverlay(OverlayKombi::OverlayType overlayType, QString key, QString additionalInfos);
    void requestOpenBrowser(QString url = QString());
    void requestCloseBrowser();
    void notifyBrowserOpened();
    void notifyBrowserClosed();
    void notifyBrowserMinimized();
    void notifyBrowserMaximized();
    void notifySensorErrorOccurred(QString command, NivoraQt::ErrorCode errorCode, QString errorMessage);

private:
    SignalManager();
    friend struct SignalManagerHolder;
};

Q_DECLARE_METATYPE(const QIcon*)
