// The emissivity of a pyrometer beside the measurement page. A finished edit
// or an arrow step is written at once; value and range come from the
// sensor's configuration description when the page asks for them, and
// nothing is written before that first load.
#pragma once

#include "General/InterfaceFirmwareReset.h"
#include "General/SettingsKit/ParameterExchange.h"
#include "General/SorvexPlugin.h"

#include "Flankpane/flankpane.h"

class DialogBIJInfraredControl;
class ManagedSensorInstance;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QWidget;

class Ui_DialogBIJInfraredControl {
public:
    QWidget* sidebarContainer = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* labelEmissivity = nullptr;
    QDoubleSpinBox* doubleSpinBoxEmissivity = nullptr;

    void setupUi(DialogBIJInfraredControl* sidebar);
    void retranslateUi(DialogBIJInfraredControl* sidebar);
};

class DialogBIJInfraredControl : public Flankpane, public InterfaceRetranslatableWidget, public InterfaceFirmwareReset {
    Q_OBJECT
    Q_INTERFACES(InterfaceFirmwareReset)

public:
    DialogBIJInfraredControl(ManagedSensorInstance* sensor, QWidget* parent = nullptr);
    ~DialogBIJInfraredControl() override;

    void updateValues();
    void retranslate() override;
    bool canReset() override { return false; }
    Ui_DialogBIJInfraredControl* form() const { return ui; }

private:
    void onEmissivityChanged(double value);

    Ui_DialogBIJInfraredControl* ui = nullptr;
    ManagedSensorInstance* m_sensor = nullptr;
    SettingsKit::ParameterExchange m_parameters;
    bool m_loaded = false;
};
