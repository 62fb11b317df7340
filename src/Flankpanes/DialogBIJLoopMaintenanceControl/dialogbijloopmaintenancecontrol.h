// Loop maintenance of a pyrometer beside the measurement page: switches the
// sensor's simulation mode (50038) on and off, writes one simulation value
// of a chosen temperature type, or lets the acquisition worker feed the
// temperatures of a recorded protocol, one per cycle, while acquisition
// runs. The sidebar mirrors 50038 in its group box and in the status bar's
// loop-maintenance bit whenever it writes or reads it.
#pragma once

#include "General/InterfaceFirmwareReset.h"
#include "General/SettingsKit/ParameterExchange.h"
#include "General/SorvexPlugin.h"

#include "Flankpane/flankpane.h"

#include <QString>

class DialogBIJLoopMaintenanceControl;
class ManagedSensorInstance;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class SensorDAQHandler;

class Ui_DialogBIJLoopMaintenanceControl {
public:
    QWidget* sidebarContainer = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QGroupBox* groupBoxLoopMaintenanceActivated = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* labelSetSingleValue = nullptr;
    QLabel* labelTemperatureSelection = nullptr;
    QComboBox* comboBoxTempSelection = nullptr;
    QPushButton* pushButtonSetSingleValue = nullptr;
    QLabel* labelTemperatureValue = nullptr;
    QDoubleSpinBox* doubleSpinBoxTempValue = nullptr;
    QFrame* line = nullptr;
    QLabel* labelLoadFromProtocol = nullptr;
    QLabel* label = nullptr;
    QComboBox* comboBoxTempSelectionProtocol = nullptr;
    QPushButton* pushButtonSetValuesFromProtocol = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLineEdit* lineEditPathToProtocol = nullptr;
    QToolButton* toolButtonBrowseFile = nullptr;

    void setupUi(DialogBIJLoopMaintenanceControl* sidebar);
    void retranslateUi(DialogBIJLoopMaintenanceControl* sidebar);
};

class DialogBIJLoopMaintenanceControl : public Flankpane,
                                        public InterfaceRetranslatableWidget,
                                        public InterfaceFirmwareReset {
    Q_OBJECT
    Q_INTERFACES(InterfaceFirmwareReset)

public:
    DialogBIJLoopMaintenanceControl(ManagedSensorInstance* sensor, QWidget* parent = nullptr);
    ~DialogBIJLoopMaintenanceControl() override;

    void updateValues();
    void retranslate() override;
    bool canReset() override { return false; }
    bool protocolRunning() const { return m_protocolRunning; }
    Ui_DialogBIJLoopMaintenanceControl* form() const { return ui; }

public slots:
    void onApplyLoopMaintenanceStatus(bool checked);

protected:
    // The open-file dialog; tests answer it themselves.
    virtual QString askOpenFileName(const QString& caption, const QString& folder, const QString& filter);

private:
    void onTemperatureTypeChanged(int index);
    void onSetSingleValue();
    void onBrowseProtocolFile();
    void onSetValuesFromProtocol();
    void onLoopMaintenanceStopped();
    int getConfigParameter(int id, QString& value);
    int setConfigParameter(int id, const QString& value);
    bool isProtocolFileValid();
    void loadSettings();
    void makeConnections();
    SensorDAQHandler* daqHandler() const;
    void showLoopMaintenanceStatus(int status);
    void setGroupContentEnabled(bool enabled);

    Ui_DialogBIJLoopMaintenanceControl* ui = nullptr;
    ManagedSensorInstance* m_sensor = nullptr;
    SettingsKit::ParameterExchange m_parameters;
    QString m_protocolFilePath;
    bool m_protocolRunning = false;
};
