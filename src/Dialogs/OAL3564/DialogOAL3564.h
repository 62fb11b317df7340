// The settings tab of the OAL3564 inclination sensors: filter frequency,
// gyroscope weight and output signal (dynamic variants), analog or
// switching output with its angle range and sensitivity, the current angle
// polled every 500 ms while shown, teach-in and factory reset. Parameters
// are read and written by name; the page installs its own description of
// them in the sensor once (marked by the generator entry).
//
// GUI thread only; every driver call goes through DriverCall.
#pragma once

#include "General/InterfaceFirmwareReset.h"
#include "General/SettingsKit/ParameterBindings.h"
#include "General/SorvexPluginWidget.h"
#include "General/WidgetHelp.h"

#include <QString>

#include <optional>

class ManagedSensorInstance;
class QPushButton;
class QTimer;
class Ui_DialogOAL3564;

namespace NivoraQt {
class SensorInstance;
}

class DialogOAL3564 : public SorvexPluginWidget, public InterfaceFirmwareReset {
    Q_OBJECT
    Q_INTERFACES(InterfaceFirmwareReset)

public:
    DialogOAL3564(ManagedSensorInstance* sensor, SharedWidgetManager* widgetManager, QWidget* parent = nullptr);
    ~DialogOAL3564() override;

    QWidget* widget() override { return this; }
    QString title() override;
    QString icon() override { return QStringLiteral(":icons/Tabbar_adjustment.svg"); }
    void suspend() override;
    void resume() override;
    bool clearBufferOnResume() override { return true; }
    void retranslate() override;

    bool canReset() override { return true; }
    void doReset() override;
    QString parameterDescription() override;

    Ui_DialogOAL3564* form() const { return ui; }
    const WidgetHelpList& helpList() const { return m_helpEntries; }
    bool parametersLoaded() const { return m_parametersLoaded; }
    bool isPolling() const;
    double currentAngle() const { return m_currentRawValue; }

    // The angle moved into [minimum, maximum] by whole spans; unchanged for
    // an empty or inverted span.
    static double wrapIntoRange(double angle, double minimum, double maximum);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnLeaveWidget(QWidget* widget);
    void OnPushButton(QPushButton* button);
    void SetDialogParamValue(const QString& name, const QString& value, const QString& minimum, const QString& maximum);
    void showValue(QWidget* control, const QString& name, const QString& value, const QString& minimum,
                   const QString& maximum);
    void reloadParameters();
    void updateAnalogOutput();
    void setupWidgetHelp();
    void showWidgetHelp(QWidget* widget, bool show) { m_helpDisplay.showWidgetHelp(widget, show); }
    void poll();
    void connectControls();
    void buildParameterRows();
    void resetToFactoryDefaults();
    NivoraQt::SensorInstance* sensor() const;

    WidgetHelpList m_helpEntries;
    // Leaving keeps the help as tool tip.
    WidgetHelpDisplay m_helpDisplay{m_helpEntries,
                                    {WidgetHelpDisplay::Events::FocusAndHover, WidgetHelpDisplay::ToolTip::SetAndKeep}};
    ManagedSensorInstance* m_sensor = nullptr;
    SettingsKit::ParameterBindings m_parameters;
    Ui_DialogOAL3564* ui = nullptr;
    bool m_parametersLoaded = false;
    bool m_isDynamicVariant = false;
    QTimer* m_pollTimer = nullptr;
    double m_currentRawValue = 0.0;
    double m_measureOffset = 0.0;
    // The width read by the reload in progress.
    std::optional<double> m_measureRange;
    double m_teachInMin = 0.0;
    double m_teachInMax = 0.0;
    const double m_delayFactor = 4.0;
    int m_lastAnalogMode = 1;
};
