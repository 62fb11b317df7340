// The settings tab of the PRK8836 and PRK1266 rangefinders: presets, region
// of interest, hold-last-value, mastering, trigger, the three switching
// outputs (PRK8836 only), the analog scale, laser and permanent storage.
// Everything is read back when the tab is shown; each edit is written at
// once as the "Update_" form of its command. Shown values never go back to
// the sensor: controls are set with their signals blocked and the page then
// applies its enabling rules. The temperature is read every 2 s while shown.
//
// GUI thread only; every driver call goes through DriverCall.
#pragma once

#include "General/InterfaceFirmwareReset.h"
#include "General/SorvexPluginWidget.h"
#include "General/WidgetHelp.h"

#include <QHash>
#include <QString>
#include <QVariant>

class ManagedSensorInstance;
class QTimer;
class SignalOutputStream;
class Ui_DialogPRK8836_PRK1266;

namespace NivoraQt {
class SensorInstance;
}

class DialogPRK8836_PRK1266 : public SorvexPluginWidget, public InterfaceFirmwareReset {
    Q_OBJECT
    Q_INTERFACES(InterfaceFirmwareReset)

public:
    static constexpr int kTemperatureIntervalMs = 2000;

    DialogPRK8836_PRK1266(ManagedSensorInstance* sensor, SharedWidgetManager* manager, QWidget* parent = nullptr);
    ~DialogPRK8836_PRK1266() override;

    QWidget* widget() override { return this; }
    QString title() override;
    QString icon() override { return QStringLiteral(":icons/Tabbar_adjustment.svg"); }
    void suspend() override;
    void resume() override;
    bool clearBufferOnResume() override { return true; }
    void retranslate() override;

    bool canReset() override { return true; }
    void doReset() override;
    int importSetup(NivoraQt::SensorInstance* instance, const QString& firstLine, QTextStream& in) override;

    Ui_DialogPRK8836_PRK1266* form() const { return m_ui; }
    const WidgetHelpList& helpList() const { return m_help; }
    bool sensorAccessEnabled() const { return m_sensorAccessEnabled; }
    bool masteringSupported() const { return m_masteringSupported; }
    QTimer* temperatureTimer() const { return m_temperatureTimer; }

public slots:
    void onInfoWarningAccepted(QString key, QString additionalInfo) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NivoraQt::SensorInstance* sensorInstance() const;
    void buildWidgetHelp();
    void sendWidgetValue(QWidget* widget);
    QVariant widgetValue(QWidget* widget) const;
    void setWidgetValue(const QString& parameter, const QVariant& value);
    void keepSensorState(const QWidget* widget);
    void restoreSensorState(QWidget* widget);
    void readAllParameters();
    void showPreset(int preset);
    void showHoldLastValid(int value);
    void setPresetMode(int preset);
    void setLaserPower(int power);
    void executeMaster(int action);
    void updateMasterResetButton();
    void setHoldLastValid();
    void updateTemperature();
    void storeSettings();
    void updateSwitchingOutputStates();
    void updateTriggerStates();
    void adaptToSensorModel();
    void keepNaturalWidth();
    void connectWidgets();

    Ui_DialogPRK8836_PRK1266* m_ui = nullptr;
    ManagedSensorInstance* m_sensor = nullptr;
    bool m_sensorAccessEnabled = true;
    bool m_masteringSupported = true;
    SignalOutputStream* m_outputStream = nullptr;
    WidgetHelpList m_help;
    // What each control last showed of the sensor (read, or written by the
    // page): a refused write that no read-back replaced returns to it.
    QHash<const QWidget*, QVariant> m_sensorStates;
    QTimer* m_temperatureTimer = nullptr;
    WidgetHelpDisplay m_helpDisplay;
};
