// The settings tab of the EVT3561 acceleration sensor: filters, the analog
// range and three outputs, each a configuration parameter addressed by its
// number. Every resume reads the whole configuration description; an edit
// is written as soon as the widget is left or changed, then everything is
// read again. Nothing is written before the first complete reading.
//
// GUI thread only; every driver call goes through DriverCall.
#pragma once

#include "DAQ/xjdatabuffer.h"
#include "General/InterfaceFirmwareReset.h"
#include "General/SettingsKit/ParameterBindings.h"
#include "General/SorvexPluginWidget.h"
#include "General/WidgetHelp.h"

#include <QString>

class ManagedSensorInstance;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class Ui_DialogEVT3561;

class DialogEVT3561 : public SorvexPluginWidget, public SignalSampleSink, public InterfaceFirmwareReset {
    Q_OBJECT
    Q_INTERFACES(InterfaceFirmwareReset)

public:
    // The axis-selection widgets of one output. Axis mapping: bit 0 X,
    // bit 1 Y, bit 2 Z.
    class CheckBoxGroup {
    public:
        QCheckBox* x = nullptr;
        QCheckBox* y = nullptr;
        QCheckBox* z = nullptr;
        QComboBox* activeAxis = nullptr;
        QLabel* activeAxisLabel = nullptr;

        // Switch mode (3): the checked boxes, X checked when none is;
        // current and voltage (1, 2): the active axis; else 0.
        int axisMapping(int mode) const;
        void setAxisMapping(int mapping);
        void updateEnabled(int mode);
        void HandleSwitchingToMode(int mode, DialogEVT3561* page);
        bool holds(const QWidget* widget) const;
    };

    DialogEVT3561(ManagedSensorInstance* instance, SharedWidgetManager* manager, QWidget* parent = nullptr);
    ~DialogEVT3561() override;

    QWidget* widget() override { return this; }
    QString title() override;
    QString icon() override { return QStringLiteral(":icons/Tabbar_adjustment.svg"); }
    void resume() override;
    bool clearBufferOnResume() override { return true; }
    void retranslate() override;

    void writeSample(const SignalSample&) override {}
    void setChannelInfos(const ChannelInfos&) override {}

    bool canReset() override { return true; }
    void doReset() override;
    QString parameterDescription() override;

    void OnLeaveWidget(QWidget* widget);
    void AdaptMeasurementRange();
    void updateDependentWidgets();
    void updateHighpassItems();
    void reloadParameters();
    void showParameter(const QString& id, const QString& value, const QString& minimum, const QString& maximum);
    void keepTriggerLevelsOrdered(QDoubleSpinBox* levelOn, bool levelOnEdited, QDoubleSpinBox* levelOff);

    Ui_DialogEVT3561* form() const { return m_ui; }
    const WidgetHelpList& helpList() const { return m_help; }
    bool parametersLoaded() const { return m_parametersLoaded; }
    QString sensorRangeCode() const { return m_sensorRangeCode; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWidgetHelp();
    void connectWidgets();
    void buildParameterRows();
    int writeParameter(int id, const QString& value);
    // The parameter ID a widget stands for; 0 without a row.
    int parameterIdOf(const QWidget* widget) const;
    CheckBoxGroup* groupOf(const QWidget* widget);
    double dataRate() const;
    QComboBox* modeComboOf(int output) const;
    QComboBox* triggerComboOf(int output) const;

    int m_retryCounter = 0;
    ManagedSensorInstance* m_instance = nullptr;
    Ui_DialogEVT3561* m_ui = nullptr;
    bool m_parametersLoaded = false;
    bool m_updatesEnabled = true;
    WidgetHelpList m_help;
    QString m_sensorRangeCode = QStringLiteral("1");
    CheckBoxGroup m_groups[3];
    WidgetHelpDisplay m_helpDisplay;
    SettingsKit::ParameterBindings m_parameters;
};
