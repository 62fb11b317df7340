// The settings tab of the OAL3368 inclination sensors: filter type and
// cut-off frequency, Euler and tilt mounting with their pictures, the
// signals of the digital interface, the analog outputs' angle pair, type
// and limits, teach and teach reset, and the firmware reset. Parameters are
// read and written by their IDs; behind a QJ4618 interface the values come
// from its web server (the reader's allUpdated reloads them).
//
// GUI thread only; every driver call goes through DriverCall.
#pragma once

#include "General/InterfaceFirmwareReset.h"
#include "General/SettingsKit/ParameterBindings.h"
#include "General/SorvexPluginWidget.h"
#include "General/WidgetHelp.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>

class ManagedSensorInstance;
class QCheckBox;
class QDoubleSpinBox;
class QPushButton;
class QRadioButton;
class SensorViaQJ4618;
class Ui_DialogOAL3368;

namespace NivoraQt {
class SensorInstance;
}

class DialogOAL3368 : public SorvexPluginWidget, public InterfaceFirmwareReset {
    Q_OBJECT
    Q_INTERFACES(InterfaceFirmwareReset)

public:
    // The entries of the angle selection: the signal pairs of the outputs.
    enum Angle { EulerLongitudinalLateral = 0, EulerLateralLongitudinal, TiltXY, TiltYX, Custom };

    DialogOAL3368(ManagedSensorInstance* sensor, SharedWidgetManager* widgetManager, SensorViaQJ4618* qj4618Reader,
                  QWidget* parent = nullptr);
    ~DialogOAL3368() override;

    QWidget* widget() override { return this; }
    QString title() override;
    QString icon() override { return QStringLiteral(":icons/Tabbar_adjustment.svg"); }
    void suspend() override;
    void resume() override;
    bool clearBufferOnResume() override { return true; }
    void retranslate() override;

    bool canReset() override { return true; }
    void doReset() override;

    void setDemoMode(bool demo);

    Ui_DialogOAL3368* form() const { return ui; }
    const WidgetHelpList& helpList() const { return m_helpEntries; }
    bool parametersLoaded() const { return m_parametersLoaded; }
    const QPixmap& eulerPicture() const { return m_eulerPicture; }
    const QPixmap& tiltPicture() const { return m_tiltPicture; }
    // The resource path of a mounting picture (empty name for another axis).
    QString tiltPicturePath() const { return m_tiltPicturePath; }
    QString eulerPicturePath() const { return m_eulerPicturePath; }

public slots:
    void onFIRFrequencyValueInUiChanged(double value);
    void onAnalogValueChanged(QDoubleSpinBox* doubleSpinBox);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnLeaveWidget(QWidget* widget);
    void OnPushButton(QPushButton* button);
    void OnEnabledSignalsChanged(int state);
    void SetDialogParamValue(const QString& id, const QString& value, const QString& minimum, const QString& maximum);
    void readParameter(int id);
    void buildParameterRows();
    void reloadParameters();
    void setupWidgetHelp();
    void showWidgetHelp(QWidget* widget, bool show) { m_helpDisplay.showWidgetHelp(widget, show); }
    void setupVariant();
    void setupSignalCheckBoxes();
    void connectControls();

    void SetSelectedFilterType(const QString& value, const QString& minimum, const QString& maximum);
    void setSignalSelection(const QString& value);
    void setAnalogOutputSignal(const QString& id, const QString& value);
    void applyAngleForAnalogOutput(int index);
    void showEulerMounting(int axis);
    void showTiltMounting(int axis);
    bool outputLimitsViolatedO1() const;
    bool outputLimitsViolatedO2() const;
    bool isAnalogVariant() const;

    int writeParameter(int id, const QString& value);
    NivoraQt::SensorInstance* sensor() const;
    SensorViaQJ4618* reader() const;

    Ui_DialogOAL3368* ui = nullptr;
    WidgetHelpList m_helpEntries;
    // The range texts the checks set as tool tips stay.
    WidgetHelpDisplay m_helpDisplay{
        m_helpEntries, {WidgetHelpDisplay::Events::FocusAndHover, WidgetHelpDisplay::ToolTip::SetIfEmptyAndKeep}};
    ManagedSensorInstance* m_sensor = nullptr;
    SettingsKit::ParameterBindings m_parameters;
    QPointer<SensorViaQJ4618> m_qj4618;
    bool m_parametersLoaded = false;
    QList<QCheckBox*> m_signalCheckBoxes;
    QList<QRadioButton*> m_filterRadioButtons;
    QPixmap m_eulerPicture;
    QPixmap m_tiltPicture;
    int m_analogSignalO1 = -1;
    int m_analogSignalO2 = -1;
    QString m_eulerPicturePath;
    QString m_tiltPicturePath;
    // The filter-type correction runs at most once per reload.
    bool m_filterTypeCorrected = false;
};
