// The settings tab of the PRK442x rangefinders: reads every setting back
// when shown and writes each edit at once as the "Update_" form of its
// "Set_" command, so the command's other parameters keep the sensor's
// values. Edits are sent only between a completed read-back and the next
// suspend. Also the factory reset, the offset from the current distance,
// the temperature and the scale-factor warning.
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
class SignalOutputStream;
class Ui_DialogPRK442x;

namespace NivoraQt {
class SpecialSensorInstancePRK442x;
}

class DialogPRK442x : public SorvexPluginWidget, public InterfaceFirmwareReset {
    Q_OBJECT
    Q_INTERFACES(InterfaceFirmwareReset)

public:
    DialogPRK442x(ManagedSensorInstance* instance, NivoraQt::SpecialSensorInstancePRK442x* special,
                  SharedWidgetManager* manager, QWidget* parent = nullptr);
    ~DialogPRK442x() override;

    QWidget* widget() override { return this; }
    QString title() override;
    QString icon() override { return QStringLiteral(":icons/Tabbar_adjustment.svg"); }
    void suspend() override;
    void resume() override;
    bool clearBufferOnResume() override { return true; }
    void retranslate() override;

    bool canReset() override { return true; }
    void doReset() override;

    Ui_DialogPRK442x* form() const { return m_ui; }
    const WidgetHelpList& helpList() const { return m_help; }
    bool parametersRead() const { return m_parametersRead; }

public slots:
    void onCheckScaleFactor();
    void onInfoWarningAccepted(QString key, QString additionalInfo) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWidgetHelp();
    void showWidgetHelp(QWidget* widget, bool show) { m_helpDisplay.showWidgetHelp(widget, show); }
    void sendWidgetValue(QWidget* widget);
    QVariant widgetValue(QWidget* widget, const QString& parameter) const;
    void setWidgetValue(const QString& parameter, const QVariant& value);
    // Neither written nor read back: the control shows again what it last
    // showed of the sensor.
    void restoreSensorValue(const QString& parameter);
    void readAllParameters();
    void readTemperature();
    void onMeasurementModeChanged(int index);
    void updateMeasureTimeItems();
    void fillOutputFormatItems();
    void takeCurrentDistanceAsOffset();
    void resetOffset();
    void initPrecisionSettings();
    void connectWidgets();

    WidgetHelpList m_help;
    Ui_DialogPRK442x* m_ui = nullptr;
    ManagedSensorInstance* m_instance = nullptr;
    NivoraQt::SpecialSensorInstancePRK442x* m_special = nullptr;
    int m_resetRetryCount = 0;
    bool m_parametersRead = false;
    // The identification text named the firmware: the output formats are complete.
    bool m_outputFormatsKnown = false;
    SignalOutputStream* m_stream = nullptr;
    // Each parameter's value the page last showed of the sensor (read, or
    // written by the page).
    QHash<QString, QVariant> m_sensorValues;
    WidgetHelpDisplay m_helpDisplay;
};
