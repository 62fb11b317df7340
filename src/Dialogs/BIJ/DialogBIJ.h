// The settings tab of the pyrometers: about seventy configuration parameters
// on four stacked pages. The page declares each control with its parameter
// ID as a row of the settings kit (the help list carries the same binding);
// the kit writes a change and reads the parameter and the ones the sensor
// changes with it back. Nothing is written before the first complete load.
// The checked advanced groups and the shown page are kept per sensor type
// and controller model.
//
// GUI thread only; every driver call goes through DriverCall.
#pragma once

#include "Flankpanes/DialogBIJMenuControl/dialogbijmenucontrol.h"
#include "General/InterfaceFirmwareReset.h"
#include "General/SorvexPluginWidget.h"
#include "General/WidgetHelp.h"

#include <QList>
#include <QString>

#include <memory>

class ManagedSensorInstance;
class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QRadioButton;
class QSpinBox;
class SensorViaQJ4618;
class Ui_DialogBIJ;

namespace NivoraQt {
class SensorInstance;
}

class DialogBIJ : public SorvexPluginWidget, public InterfaceFirmwareReset {
    Q_OBJECT
    Q_INTERFACES(InterfaceFirmwareReset)

public:
    // The pages of the stacked widget, in the order of the menu sidebar.
    enum Page { PageGeneral = 0, PageSignalProcessing = 1, PageOutput = 2, PageAlarmAndFailsafe = 3 };

    DialogBIJ(ManagedSensorInstance* sensor, SharedWidgetManager* manager, SensorViaQJ4618* reader,
              QWidget* parent = nullptr);
    ~DialogBIJ() override;

    QWidget* widget() override { return this; }
    QString title() override;
    QString icon() override { return QStringLiteral(":icons/Tabbar_adjustment.svg"); }
    void suspend() override;
    void resume() override;
    bool clearBufferOnResume() override { return true; }
    void retranslate() override;

    bool canReset() override { return true; }
    void doReset() override;
    bool exportsParameter(const ConfigDescriptionEntry& entry) override;
    bool importsParameter(const QString& parameterId) override;

    bool isLoopMaintenanceGroupChecked() const;
    // 0 "QZ", 1 "JW", 2 "YV".
    int controllerType() const;
    double measuringRate() const;
    bool valuesLoaded() const;
    Ui_DialogBIJ* form() const { return ui; }
    const WidgetHelpList& helpList() const { return m_helpEntries; }

    void runAutomaticSetup();
    void readConfigParameter(int id);
    void readDependentParameters(int id);
    void SetDialogParamValue(const QString& id, const QString& value, const QString& minimum, const QString& maximum);
    void OnLeaveWidget(QWidget* widget);
    void setDataTimeInterval(QSpinBox* countBox, int count);
    void setNumberOfValues(QSpinBox* intervalBox, bool write);
    void showWidgetHelp(QWidget* widget, bool entering) { m_helpDisplay.showWidgetHelp(widget, entering); }

signals:
    void loopMaintenanceExpertEnabled(bool enabled);

public slots:
    void onInfoWarningAccepted(QString key, QString additionalInfo) override;
    void onShowSelectedTab(DialogBIJMenuControl::MENU_CLICKED menuItem);
    void OnLeaveWidget();
    void UpdateDialogValues();
    void onLoopMaintenanceExpertGroupEnabled(bool enabled);
    void onCalculateEmissivityFromProcessTemperature();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectParameterControls();
    void adaptToControllerType();
    void setupWidgetHelp();
    void createMenuSidebar();
    void restoreViewState();
    void saveViewState();
    QWidget* firstSharedWidget(const char* className) const;
    DialogBIJMenuControl* menuSidebar() const;

    // The table of controls and their parameters, in the help list's order.
    void buildParameterRows();
    QString alarmSwitchingModeValue(int id) const;
    QString automaticSwitchOffValue() const;
    QString blockSelectionValue(QWidget* button) const;
    QString failsafeSurveillanceValue() const;
    void setAlarmSwitchingMode(int id, int value);
    void setAutomaticSwitchOff(int value);
    void setFailsafeSurveillance(int value);
    // The rules that follow a shown value.
    void applyShownValueRule(int id, int value);
    // After a load: the rules of selections no value was shown for.
    void applyRulesOfUnreadSelections();

    static QList<bool> blockWidgetSignals(const QList<QWidget*>& widgets);
    static void restoreWidgetSignals(const QList<QWidget*>& widgets, const QList<bool>& blocked);

    // Dependent-control rules, applied after a shown value or a group toggle.
    void updateAmbientTemperatureEnabled(int mode);
    void updateAveragingHysteresisEnabled(int value);
    void updateHoldModeEnabled(int value);
    void updateOutputModeControls(int mode);
    void showAlarmSwitchingTemperature(int id, int source);
    void updateAlarmSwitchingModeEnabled(QGroupBox* group, QCheckBox* active, QRadioButton* normalClosed,
                                         QRadioButton* normalOpen);
    void updateLoopMaintenanceEnabled(int status);
    void setSignalSelectionLabels(int id, int type);
    void setTemperatureUnitSuffix(int unit);
    void updateFailsafeEnabled(int mode);
    void updateLedAlignmentEnabled(int mode);
    void showSelectedBlock(int block);
    void highlightSelectedBlock(int block, const QList<QList<QWidget*>>& blocks);

    struct Private;

    Ui_DialogBIJ* ui = nullptr;
    WidgetHelpList m_helpEntries;
    // Hover only and no tool tips: the controls' own entries carry no text,
    // so the help of the group around them stays while the pointer is on them.
    WidgetHelpDisplay m_helpDisplay{
        m_helpEntries, {WidgetHelpDisplay::Events::HoverOnly, WidgetHelpDisplay::ToolTip::Untouched, true}};
    std::unique_ptr<Private> d;
};
