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
#include <QString>
#include <QTimer>

#include <memory>

class ManagedSensorInstance;
class QCloseEvent;
class QHideEvent;
class QShowEvent;
class SensorViaQJ4618;
class XJQtLinearizationPlot;
struct Ui_InduSetupDialog;

// The controller's configuration parameters the page reads and writes.
namespace InduParameter {
enum Id : int {
    GroupNumber = 32775,
    Bandwidth = 32776,
    Frequency = 32777,
    MeasuringRange = 32778,
    Sensitivity = 32779,
    Amplitude = 32780,
    Slope = 32781,
    ExtraValue = 32782,
    RawX1 = 32783,
    RawX2 = 32784,
    AnalogX1 = 32785,
    AnalogX2 = 32786,
    MMPosX1 = 32787,
    MMPosX2 = 32788,
    StatusWord = 32803,
    RawValue = 32804,
};
}  // namespace InduParameter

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

    void requestAnalogDetection();
    void ShowSelectedTab(InduSetupDialogMenuControl::MENU_CLICKED index);

    // For tests and the window: the page's form, sidebar, timers and sensor state.
    Ui_InduSetupDialog* form() const;
    InduSetupDialogMenuControl* menu() const;
    QTimer* refreshTimer();
    QTimer* statusTimer();
    const QList<InduSetupPreset>& presets() const;
    const InduSetupPreset& currentSensor() const;
    const AnalogOutType& currentAnalogOutType() const;
    const QMap<int, ConfigDescriptionEntry>& configDescription() const;
    const Adjustment& adjustment() const;
    Adjustment& adjustment();
    int pendingRequests() const;
    int shownPage() const;
    bool sendOnChange() const;
    bool viaQJ4618() const;
    int refreshInterval() const;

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
    // The page's state and the helpers its procedures share.
    struct Private;

    // The presets, the selectors' entries and the sensor settings shown.
    void FillSensorPresetTypesList();
    void fillSensorModelList();
    void fillFrequencyList();
    void showSensorSettings();

    // The analog output types and their display.
    void fillAnalogOutTypes();
    AnalogOutType findAnalogOutType() const;
    QString analogOutTypeText(const AnalogOutType& type);
    void showAnalogOutAutomaticState();
    void updateAnalogOutputGauge();
    void updateTwoPointDiagram();
    void updateZeroPointDiagram();
    void checkZeroPointX0Position();
    void updateLinearizationPlot(XJQtLinearizationPlot* plot);
    void loadTwoPointValues();
    void loadZeroPointValues();
    static double roundToDecimals(double value, int decimals);

    // The adjustment's inputs and points.
    void onX2TypeChanged(int index);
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

    std::unique_ptr<Private> d;
};
