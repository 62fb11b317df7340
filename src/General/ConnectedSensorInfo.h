// ConnectedSensorInfo: the sidebar of the finder page while a sensor, a
// synchronised group or a replayed protocol is connected: a title with the
// type name, the sensor's interface and identification rows (one nested
// section per sensor for a group) and a Disconnect button. One shared
// widget for the whole run, filled and emptied by the finder page.
#pragma once

#include "General/SorvexPlugin.h"

#include "Flankpane/flankpane.h"

#include "NivoraQt/SensorInfo.h"

#include <QScopedPointer>
#include <QVariantMap>
#include <QVector>

class ManagedSensorInstance;
class QCommandLinkButton;
class QGridLayout;
class QLayout;
class QVBoxLayout;

struct Ui_ConnectedSensorInfo {
    QWidget* sidebarContainer = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QGridLayout* lytParams = nullptr;
    QCommandLinkButton* btnDisconnect = nullptr;

    void setupUi(Flankpane* sidebar);
    void retranslateUi(Flankpane* sidebar);
};

class ConnectedSensorInfo : public Flankpane, public InterfaceRetranslatableWidget {
    Q_OBJECT
    Q_INTERFACES(InterfaceRetranslatableWidget)

public:
    ConnectedSensorInfo(const NivoraQt::SensorInfo& info, const QVector<QVariantMap>& sensorInformations,
                        QWidget* parent = nullptr);
    ~ConnectedSensorInfo() override;

    // Fills and shows the instance's description; type 0 changes nothing.
    void setSensorInstance(ManagedSensorInstance* instance);
    // Empties the display maps; title and rows stay.
    void clear();
    QVector<QVariantMap>& sensorParameters() { return m_displayMaps; }

    void retranslate() override;

    // The bus sensor types whose controller name titles them.
    static bool isBusSensorType(int type);

private:
    void setSensorInfo(const NivoraQt::SensorInfo& info, const QVector<QVariantMap>& sensorInformations);
    void updateDisplay();
    void translateLabels();
    static void emptyLayout(QLayout* layout);

    QScopedPointer<Ui_ConnectedSensorInfo> m_ui;
    int m_sensorType = 0;
    QString m_title;
    QVector<QVariantMap> m_displayMaps;
};
