// The settings tab of the PRK447x (base type 21, PRK4474 form) and PRK4454
// (base type 69, PRK4454 form) rangefinders: every setting is read back
// when the tab is shown and each edit is written at once as the "Update_"
// form of its command with the changed parameter alone. Shown values never
// go back to the sensor. Also the trigger direction of the PRK4454 with its
// remembered input delay, the tracking mode of the PRK447x, the factory
// reset, the offset, the temperature and the scale-factor warning.
//
// GUI thread only; every driver call goes through DriverCall.
#pragma once

#include "General/InterfaceFirmwareReset.h"
#include "General/SorvexPluginWidget.h"
#include "General/WidgetHelp.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>

class ManagedSensorInstance;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSettings;
class QSpinBox;
class SignalOutputStream;
class Ui_DialogPRK4454;
class Ui_DialogPRK4474;
class XJQtNumberLabel;

namespace NivoraQt {
class SpecialSensorInstancePRK445x7x;
}

class DialogPRK445x7x : public SorvexPluginWidget, public InterfaceFirmwareReset {
    Q_OBJECT
    Q_INTERFACES(InterfaceFirmwareReset)

public:
    // The widgets the page reaches; null where the form in use lacks one.
    struct Widgets {
        QComboBox *dataFormatCombo = nullptr, *dataContentCombo = nullptr, *seperatorCombo = nullptr,
                  *autostartCommandCombo = nullptr, *alarmLogicQ1Combo = nullptr, *alarmLogicQ2Combo = nullptr,
                  *errorModeCombo = nullptr;
        QDoubleSpinBox *windowRangeBeginBox = nullptr, *windowRangeEndBox = nullptr, *rangeStartBox = nullptr,
                       *rangeEndBox = nullptr, *alarmStartQ1Box = nullptr, *alarmHysteresisQ1Box = nullptr,
                       *alarmWidthQ1Box = nullptr, *alarmStartQ2Box = nullptr, *alarmHysteresisQ2Box = nullptr,
                       *alarmWidthQ2Box = nullptr, *offsetBox = nullptr;
        QSpinBox *measurementRateBox = nullptr, *floatingAverageBox = nullptr;
        QPushButton *temperatureRefreshButton = nullptr, *setOffsetButton = nullptr, *resetOffsetButton = nullptr,
                    *resetSensor = nullptr;
        QLabel* helpText = nullptr;
        XJQtNumberLabel* xjqtNumberLabelTemperature = nullptr;
        // PRK4454 form.
        QComboBox *measurementTargetSelectionCombobox = nullptr, *triggerConfiguredForCombo = nullptr,
                  *triggerInputTypeCombo = nullptr, *triggerOutputTypeCombo = nullptr,
                  *measurementGainCombobox = nullptr, *outputOutsideMeasWindowCombo = nullptr,
                  *dataBinaryUnitCombo = nullptr;
        QSpinBox *triggerInputDelaySpinBox = nullptr, *measurementCalibrationSpinbox = nullptr;
        QLabel *dataBinaryUnitLabel = nullptr, *seperatorLabel = nullptr, *triggerInputDelayLabel = nullptr,
               *unitTriggerInDelayLabel = nullptr, *triggerInputTypeLabel = nullptr, *triggerOutputTypeLabel = nullptr;
        // PRK4474 form.
        QComboBox *measurementModeCombo = nullptr, *triggerEdgeCombo = nullptr, *triggerModeCombo = nullptr,
                  *formatSSICombo = nullptr, *pilotLaserCombo = nullptr;
        QDoubleSpinBox *scalingFactorBox = nullptr, *triggerDelayBox = nullptr;
    };

    DialogPRK445x7x(ManagedSensorInstance* instance, NivoraQt::SpecialSensorInstancePRK445x7x* special,
                    SharedWidgetManager* manager, QWidget* parent = nullptr);
    ~DialogPRK445x7x() override;

    QWidget* widget() override { return this; }
    QString title() override;
    QString icon() override { return QStringLiteral(":icons/Tabbar_adjustment.svg"); }
    void suspend() override;
    void resume() override;
    bool clearBufferOnResume() override { return true; }
    void retranslate() override;

    bool canReset() override { return true; }
    void doReset() override;

    const Widgets& widgets() const { return m_w; }
    Ui_DialogPRK4454* form4454() const { return m_form4454.get(); }
    Ui_DialogPRK4474* form4474() const { return m_form4474.get(); }
    const WidgetHelpList& helpList() const { return m_help; }
    bool parametersRead() const { return m_parametersRead; }

public slots:
    void onCheckScaleFactor();
    void onInfoWarningAccepted(QString key, QString additionalInfo) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int baseType() const;
    void setupForm();
    void connectWidgets();
    void buildWidgetHelp();
    void sendWidgetValue(QWidget* widget);
    QVariant widgetValue(QWidget* widget) const;
    void setWidgetValue(const QString& parameter, const QVariant& value);
    // Neither written nor read back: the control shows again what it last
    // showed of the sensor (before any read, the entry stays).
    void restoreSensorValue(const QString& parameter, const QVariant& shown);
    bool handleSpecialWidgetValue(QWidget* widget, const QString& parameter, const QVariant& value);
    void showTriggerDirectionWidgets(bool output);
    void updateTriggerInput();
    void readBinaryUnitAgain();
    void readAllParameters();
    void readTemperature();
    QString triggerDelaySettingsKey(QSettings& settings) const;
    void onMeasurementModeChanged(int index);
    void takeCurrentDistanceAsOffset();
    void resetOffset();
    void fitTexts();

    WidgetHelpList m_help;
    ManagedSensorInstance* m_instance = nullptr;
    NivoraQt::SpecialSensorInstancePRK445x7x* m_special = nullptr;
    int m_resetRetryCount = 0;
    bool m_parametersRead = false;
    SignalOutputStream* m_stream = nullptr;
    std::unique_ptr<Ui_DialogPRK4454> m_form4454;
    std::unique_ptr<Ui_DialogPRK4474> m_form4474;
    Widgets m_w;
    // The unit the sensor reported last, shown again for "Custom".
    double m_shownBinaryUnit = 1.0;
    // Each parameter's value the page last showed of the sensor (read, or
    // written by the page).
    QHash<QString, QVariant> m_sensorValues;
    WidgetHelpDisplay m_helpDisplay;
};
