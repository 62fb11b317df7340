// DialogTBV8566SetupModeControl: the "Setup Mode" sidebar of the TBV8566
// positioning page: one button that asks the page to switch the setup mode
// (the 2-D video signal) on or off. It never talks to the sensor; it shows
// the state the page reports back, so a click alone changes nothing.
//
// GUI thread only.
#pragma once

#include "General/SorvexPlugin.h"

#include "Flankpane/flankpane.h"

class ManagedSensorInstance;
class QHBoxLayout;
class QLabel;
class QPushButton;

struct Ui_DialogTBV8566SetupModeControl {
    QWidget* sidebarContainer = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* labelIcon = nullptr;
    QPushButton* pushButton = nullptr;

    void setupUi(Flankpane* sidebar);
    void retranslateUi(Flankpane* sidebar);
};

class DialogTBV8566SetupModeControl : public Flankpane, public InterfaceRetranslatableWidget {
    Q_OBJECT
    Q_INTERFACES(InterfaceRetranslatableWidget)

public:
    DialogTBV8566SetupModeControl(ManagedSensorInstance* sensor, QWidget* parent = nullptr);
    ~DialogTBV8566SetupModeControl() override;

    void setSetupModeActive(bool active);
    bool isSetupModeActive() const { return m_active; }
    void retranslate() override;

    Ui_DialogTBV8566SetupModeControl* form() const { return ui; }

signals:
    void enableSetupMode(bool enable);

private slots:
    void onSetupModeButtonClicked();

private:
    Ui_DialogTBV8566SetupModeControl* ui = nullptr;
    ManagedSensorInstance* m_sensor = nullptr;
    bool m_active = false;
};
