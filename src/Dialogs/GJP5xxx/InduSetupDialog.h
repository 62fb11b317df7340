// The settings tab of the inductive-sensor controllers (GJP5xxx) and the
// coilPROBE RYK sensor, on the sensor bus or behind a QJ4618 interface:
// sensor model and presets, excitation frequency, amplitude and bandwidth,
// the analog output type with its live gauge, and the two-point and
// zero-point adjustment of the characteristic line. Every setting is a
// numbered configuration parameter; two timers poll the raw value (32804)
// and, while a request runs, the status and control word (32803).
//
// GUI thread only; every driver call goes through DriverCall, and the
// timers tick through DriverCall::connectTimer so they never re-enter.
#pragma once

#include "Dialogs/GJP5xxx/AnalogOutType.h"
#include "Dialogs/GJP5xxx/InduSetupPreset.h"
#include "Flankpanes/InduSetupDialogMenuControl/indusetupdialogmenucontrol.h"
#include "General/InterfaceFirmwareReset.h"
#include "General/SorvexPluginWidget.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVector>

class ManagedSensorInstance;
class QCloseEvent;
class QHideEvent;
class QLabel;
class QPushButton;
class QShowEvent;
class SensorViaQJ4618;
class XJQtLinearizationPlot;
class Ui_InduSetupDialog;

namespace NivoraQt {
class SensorInstance;
}

class InduSetupDialog : public SorvexPluginWidget, public InterfaceFirmwareReset {
    Q_OBJECT
    Q_INTERFACES(InterfaceFirmwareReset)

public:
    // The values of a running adjustment; a copy is kept to cancel it.
    struct Adjustment {
        double mmPosX1 = 0.0;
        double mmPosX2 = 0.0;
        double analogValX1 = 0.0;
        double analogValX2 = 0.0;
        bool useDistanceInMM = true;
        int confirmedAnalogTypeIndex = 0;
        int rawValX1 = 0;
        int rawValX2 = 0;
        bool stepX1Active = false;
        bool stepX2Active = false;
        bool x1Written = false;
        bool x2Written = false;
    };

    InduSetupDialog(ManagedSensorInstance* sensor, SharedWidgetManager* widgets, SensorViaQJ4618* qj4618,
                    QWidget* parent = nullptr);
    ~InduSetupDialog() override;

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

    bool ReadValueByParamID(int id, QString& value);
    void WriteValueStringByParamID(int id, const QString& value);
    void storeParameterValue(int id, const QString& value);
    static int parseParameterInt(const QString& text);
    bool readConfigDescription(bool applyValues);
    void refreshConfiguration();

    void FillSensorPresetTypesList();
    void fillSensorModelList();
    void fillFrequencyList();
    void showSensorSettings();

    void requestAnalogDetection();
    void ShowSelectedTab(InduSetupDialogMenuControl::MENU_CLICKED index);
    void onX2TypeChanged(int index);

    // The analog output types and their display.
    void fillAnalogOutTypes();
    AnalogOutType findAnalogOutType() const;
    QString analogOutTypeText(const AnalogOutType& type);
    void showAnalogOutAutomaticState();
    void showConfirmedAnalogOutType();
    void updateAnalogOutputGauge();
    void updateTwoPointDiagram();
    void updateZeroPointDiagram();
    void checkZeroPointX0Position();
    void updateLinearizationPlot(XJQtLinearizationPlot* plot);
    void loadTwoPointValues();
    void loadZeroPointValues();
    static double roundToDecimals(double value, int decimals);

    // For tests and the window: the page's form, sidebar, timers and sensor state.
    Ui_InduSetupDialog* form() const { return m_ui; }
    InduSetupDialogMenuControl* menu() const { return m_menu.data(); }
    QTimer* refreshTimer() { return &m_refreshTimer; }
    QTimer* statusTimer() { return &m_statusTimer; }
    const QList<InduSetupPreset>& presets() const { return m_presets; }
    const InduSetupPreset& currentSensor() const { return m_currentSensor; }
    const AnalogOutType& currentAnalogOutType() const { return m_currentAnalogOutType; }
    const QVector<AnalogOutType>& analogOutTypes() const { return m_analogOutTypes; }
    const QMap<int, ConfigDescriptionEntry>& configDescription() const { return m_configDescription; }
    const Adjustment& adjustment() const { return m_adjustment; }
    Adjustment& adjustment() { return m_adjustment; }
    int statusWord() const { return m_statusWord; }
    int pendingRequests() const { return m_pendingRequests; }
    int shownPage() const { return m_shownPage; }
    int currentRawValue() const { return m_currentRawValue; }
    bool sendOnChange() const { return m_sendOnChange; }
    bool viaQJ4618() const { return m_viaQJ4618; }
    int refreshInterval() const { return m_refreshInterval; }

signals:
    void onStopDAQ();
    void onReadValueByIndex(int index);
    void onTargetValueChanged(int index, QString value);
    void onWriteValueByIndex(int index);

public slots:
    void onEnableDeveloperMode(bool on);
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void onQJ4618updated();
    void GetRawMeasData();
    void GetStatusParameterData();
    void setRefreshValueTimer();
    void ReadSensorConfig();
    void AutodetectSensorType();
    void SetSensorModel();
    void SendSensorFrq();
    void SendSensorAmpl();
    void SendSensorBandWidth();
    void RequestAnalogOutTypeSwitch();
    void UpdateZeroPointMMPosX0Changed();
    void UpdateZeroPointMMPosX2Changed();
    void UpdateX1AnalogValZeroPoint();
    void UpdateX2AnalogValZeroPoint();
    void UpdateX1MMPosTwoPoint();
    void UpdateX2MMPosTwoPoint();
    void UpdateX1AnalogValTwoPoint();
    void UpdateX2AnalogValTwoPoint();
    void MemorizeZeroRawValX0();
    void MemorizeZeroRawValX2();
    void MemorizeRawValX1();
    void MemorizeRawValX2();
    void SetAnalogOutType();
    void ApplyTwoPointJustageParams();
    void ApplyZeroPointJustageParams();
    void CancelJustageMode();
    void StartZeroPointAdjustmentProc();
    void Start2PtAdjustmentProc();
    void ActivateTwoPointAdjustTab();
    void ActivateZeroPointAdjustTab();
    void ReadZKBUSConfigDescriptionBlocks();
    void SendZeroScanSpecialParms();
    void EnableDistanceReference_Two();
    void EnableDistanceReference_Zero();
    void RestoreFactoryDefaults();
    void showCalibrationInfo(bool outOfRange);

private:
    void connectForm();
    // The write's result code (0: written); failures are logged.
    int writeParameter(int id, const QString& value);
    // Writes the status word with the request bits; false (reported on the
    // status bar) when the controller refused it.
    bool writeStatusRequest(int word);
    void showStatus(const QString& text, int type, bool force);
    void startRefreshTimer();
    void scheduleFullRead(int delayMs);
    double sensitivity() const;
    void lockInputs(QWidget* a, QWidget* b, QWidget* c, QWidget* percent, QPushButton* accept);
    void lockTwoPointX1Inputs();
    void lockTwoPointX2Inputs();
    void lockZeroPointX0Inputs();
    void lockZeroPointX2Inputs();
    void unlockTwoPointX1Inputs();
    void unlockTwoPointX2Inputs();
    void unlockZeroPointX0Inputs();
    void unlockZeroPointX2Inputs();
    void applyDistanceReference();
    void writeAdjustmentPointX1();
    void writeAdjustmentPointX2();
    void saveAdjustmentForStart();
    void setStartTitles(const QString& two, const QString& zero);
    void setButtonEnabled(QPushButton* button, bool enabled);
    void highlight(QWidget* box, bool on);
    NivoraQt::SensorInstance* sensorInstance() const { return m_sensor; }

    double m_sensorRawX1 = 0.0;
    double m_sensorRawX2 = 0.0;
    double m_sensorAnalogX1 = 0.0;
    double m_sensorAnalogX2 = 0.0;
    double m_sensorMMPosX1 = 0.0;
    double m_sensorMMPosX2 = 0.0;
    int m_currentRawValue = 0;
    int m_rawPollingActive = 0;
    int m_statusWord = 0;
    bool m_configValid = false;
    Adjustment m_adjustment;
    Adjustment m_savedAdjustment;
    bool m_sendOnChange = false;
    int m_refreshInterval = 50;
    int m_pendingRequests = 0;
    int m_shownPage = 0;
    QTimer m_refreshTimer;
    QTimer m_statusTimer;
    Ui_InduSetupDialog* m_ui = nullptr;
    NivoraQt::SensorInstance* m_sensor = nullptr;
    ManagedSensorInstance* m_managedInstance = nullptr;
    QPointer<SensorViaQJ4618> m_qj4618;
    InduSetupPreset m_currentSensor;
    QList<InduSetupPreset> m_presets;
    QMap<int, ConfigDescriptionEntry> m_configDescription;
    QVector<AnalogOutType> m_analogOutTypes;
    AnalogOutType m_currentAnalogOutType;
    QPointer<InduSetupDialogMenuControl> m_menu;
    bool m_outOfRangeShown = false;
    bool m_viaQJ4618 = false;
    // The full read runs: the polls wait for its end, as a blocked thread would.
    bool m_fullReadRunning = false;
};
