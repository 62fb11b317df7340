// DialogKH168x: the settings page of the KH168x sensor. Four stacked tabs
// (field linearization, limit monitoring, state bits, signal processing)
// chosen with the page's menu sidebar; every input widget edits one sensor
// parameter addressed by its number through the page's table of rows
// (widget, identifier, direction) on the settings kit. Leaving a widget
// writes its value and reads it back; the page counts arriving frames for the data-transmission
// diagnosis as a sink of the sensor's acquisition stream.
//
// GUI thread only; every driver call goes through DriverCall.
#pragma once

#include "DAQ/xjdatabuffer.h"
#include "General/InterfaceFirmwareReset.h"
#include "General/SettingsKit/ParameterBindings.h"
#include "General/SorvexPluginWidget.h"
#include "General/WidgetHelp.h"

#include "Flankpanes/DialogKH168xMenuControl/DialogKH168xMenuControl.h"

#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <QFile>
#include <cfloat>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class Flankpane;
namespace kh168x {
struct PageState;
// A cached value never received.
constexpr double kUnknown = -DBL_MAX;
}  // namespace kh168x
class FractionalSlider;
class ManagedSensorInstance;
class QAbstractButton;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class QRadioButton;
class QTimer;
class SensorViaQJ4618;
class SignalOutputStream;
class SliderWrapper;
class Ui_DialogKH168x;
class XJQtPlot;

// The direction in which a row's widget exchanges its parameter, as the
// page's callers name it (the values of SettingsKit::Direction).
struct MapContainerList {
    enum Direction : int32_t { Read = 1, Write = 2, ReadWrite = 3 };
};

class DialogKH168x : public SorvexPluginWidget, public InterfaceFirmwareReset, public SignalSampleSink {
    Q_OBJECT
    Q_INTERFACES(InterfaceFirmwareReset SignalSampleSink)

public:
    static constexpr double kUnknown = kh168x::kUnknown;
    // (owner, caption, folder, filter) -> the chosen path, empty when cancelled.
    using FileNameDialog = std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;

    DialogKH168x(ManagedSensorInstance* instance, SharedWidgetManager* manager, SensorViaQJ4618* qj4618Reader,
                 QWidget* parent = nullptr);
    ~DialogKH168x() override;

    QWidget* widget() override { return this; }
    QString title() override;
    QString icon() override { return QStringLiteral(":icons/Tabbar_adjustment.svg"); }
    void suspend() override;
    void resume() override;
    bool clearBufferOnResume() override { return true; }
    void retranslate() override;

    bool canReset() override { return false; }
    void doReset() override;
    QString parameterDescription() override { return QString(); }

    void writeSample(const SignalSample& sample) override;
    void writeBuffer(const XJDataBuffer& buffer) override;
    void setChannelInfos(const ChannelInfos& channelInfos) override;

    bool isFieldLinearizationActive() const { return m_fieldLinearizationActive; }
    void abortFieldLinearization();
    void enableDemoMode();

    // Parameter exchange.
    void readConfigParameter(int id, MapContainerList::Direction direction);
    void storeParameterValue(const QString& id, const QString& value, const QString& minimum, const QString& maximum,
                             int direction);
    void SetDialogParamValue(const QString& id, const QString& value, MapContainerList::Direction direction,
                             const QString& minimum, const QString& maximum, const QString& unit);
    void updateLimitSpinBoxes();
    void setValueRangeToolTip(QDoubleSpinBox* box, double minimum, double maximum);
    void OnLeaveWidget(QObject* widget);
    void refreshDependentParameters(int id);
    void refreshAllValues();

    // The rows as help entries (flags: the direction): by identifier and
    // direction, by widget (bit 2).
    const WidgetHelpEntry* entryForParameter(const QString& id, int direction) const;
    const WidgetHelpEntry* entryForWidget(const QObject* widget) const;
    const WidgetHelpList& widgetEntries() const { return m_widgetEntries; }

    // Field linearization.
    void applyFieldLinearizationType(int type);
    void readFieldLinearizationPoints();
    void setFieldLinearizationPoint(QPushButton* button = nullptr);
    void setFieldLinearizationEditMode(bool edit, bool restore);
    void setDefaultPointValues(int point);
    void onPointValueChanged(QDoubleSpinBox* box);
    void showPointSetMarks(bool confirmed, int point);
    void hidePointSetMarks(int point);
    void updateCalculateButton();
    void setPointWidgetsEnabled(bool enabled);
    void resetFieldLinearizationStatus();
    void updateActivateButtonText();
    void updateCreateEditButtonText();

    // Transmission type and diagnosis.
    void applyTransmissionType(const QString& value);
    void runAutomaticSetup();
    void findTransmittedChannels();
    void startDiagnosis();
    void finishDiagnosis();

    // Tabs, polling, layout.
    void startDistancePolling();
    void stopDistancePolling();
    void pollDistance();
    void buildParameterRows();
    void connectUiSignals();
    void connectScalingSignals();
    void connectRateSignals();
    void connectSimulationSignals();
    void loadSettings();
    void saveSettings();
    void showCutoffFrequencyText();
    void showAnalogMeasuringRate(double rate);

    // Filled by the limit-monitoring, rate and scaling sections.
    bool applyDetectorType(int type);
    // Analog output scaling: the diagram from the cache, the coupled start,
    // end and range boxes of both groups, and their Apply and Reset writes.
    void updateAnalogDiagram();
    void onAnalogBoxChanged(QObject* sender);
    void onDistanceBoxChanged(QObject* sender);
    void applyAnalogRange(double start, double end);
    void applyDistanceRange(double start, double end);
    void refreshScalingToolTips();
    void writeAnalogRange(bool reset);
    void writeDistanceRange(bool reset);
    void onDistanceButton(bool reset);
    // Limit-monitoring simulation: the input and the four stages, drawn.
    void loadTestData(const QString& path);
    void runDetector();
    void runLimitStage();
    void runTimeConditionStage();
    void runOutputStage();
    void plotInputSignal();
    void plotDetectorSignal();
    void plotTimeConditionStates();
    void plotOutputStates();
    void setSignalUnit(int unit);
    bool updateSamplesPerPixel();
    void openTestDataFile();
    void onTestDataSourceReleased();
    // The plot whose canvas changed gives the other three its x range.
    void syncPlotRanges(XJQtPlot* source, const QRectF& canvas);
    void redrawSimulationPlots();
    QVector<XJQtPlot*> simulationPlots() const;
    // Tests put a dialog of their own in place of the file dialog.
    void setOpenFileDialog(FileNameDialog dialog) { m_openFileName = std::move(dialog); }
    const std::vector<double>& timeValues() const;
    const std::vector<double>& signalValues() const;
    const std::vector<double>& detectorValues() const;
    const std::vector<int>& limitStates() const;
    const std::vector<int>& timeConditionStates() const;
    const std::vector<int>& outputStates() const;
    // Switching output: limit-type widgets, output-type picture and text.
    void applyLimitTypeRules(int type);
    void updateOutputTypeImage(int type);
    void setOutputTypeImageText();
    // Filter and measurement rates.
    void updateRates();
    void updateBandwidthFactor();
    void updateDataRates();
    void recognizePreset();
    void applyPreset(QRadioButton* radio);
    void rebuildCutoffFrequencyList();
    void onAnalogRateChosen();
    QString rateText(double rate) const;
    // Values per second a telegram of this many bytes allows at the baud
    // rate; 0 without a baud rate.
    static double transferableRate(int telegramBytes, int valuesPerTelegram, int baud);
    QVector<QRadioButton*> presetRadios() const;

    Ui_DialogKH168x* form() const { return m_ui; }
    DialogKH168xMenuControl* menu() const { return m_menu; }
    int currentTab() const { return m_currentTab; }
    bool valuesLoaded() const { return m_valuesLoaded; }
    bool isDiagnosisRunning() const { return m_diagnosisRunning; }
    bool isPolling() const { return m_pollTimerId != 0; }
    double currentDistance() const { return m_currentDistance; }
    int valuesPerFrame() const { return m_valuesPerFrame; }
    int distanceChannel() const { return m_distanceChannel; }
    int counterChannel() const { return m_counterChannel; }
    const ChannelInfos& channelInfos() const { return m_channelInfos; }
    int baudRate() const { return m_baudRate; }

    // The parameter cache and the sections' state, for the sections and
    // the tests (DialogKH168xState.h).
    kh168x::PageState& state() const { return *m_state; }

public slots:
    void onShowSelectedTab(DialogKH168xMenuControl::MENU_CLICKED menuItem);
    void OnLeaveWidget();
    void UpdateDialogValues();
    void onDurationUnitChanged(int unitIndex);
    void onDataTransmissionDiagnosisStopped();
    void onUiElementValueChanged(QObject* sender);

    void onInfoWarningAccepted(QString key, QString additionalInfo) override;
    void onInfoWarningCanceled(QString key, QString additionalInfo) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NivoraQt::SensorInstance* sensor() const;
    void connectParameterRows();
    const SettingsKit::ParameterRow* rowFor(const QString& id, int direction) const;
    const SettingsKit::ParameterRow* writeRowOf(const QObject* widget) const;
    const WidgetHelpEntry* entryOfRow(const SettingsKit::ParameterRow* row) const;
    // Shows a value in the widget with the page's rules; bounds and unit
    // come with a description.
    void showValue(QWidget* widget, const QString& id, const QString& value, const QString& minimum,
                   const QString& maximum, const QString& unit);
    void readBackAfterWrite(int id);
    QString dataOutputCode();
    void showFieldLinearizationResult(int result);
    void onTemperatureFlagChanged();
    int pointOf(const QObject* widget) const;
    double defaultPointValue(int point) const;
    // The limit-monitoring part of the event filter; true when it consumed the event.
    bool filterSimulationEvent(QObject* watched, QEvent* event);

    Ui_DialogKH168x* m_ui = nullptr;
    std::unique_ptr<kh168x::PageState> m_state;
    ManagedSensorInstance* m_sensorInstance = nullptr;
    SignalOutputStream* m_outputStream = nullptr;
    ChannelInfos m_channelInfos;
    QPointer<SensorViaQJ4618> m_qj4618;
    DialogKH168xMenuControl* m_menu = nullptr;
    // The table of rows and their exchange (a write logs its line); the
    // page's own writes (presets, points, reloads) log nothing.
    SettingsKit::ParameterBindings m_rows;
    SettingsKit::ParameterExchange m_quiet;
    WidgetHelpList m_widgetEntries;
    QSet<QObject*> m_editedWidgets;
    QMap<QDoubleSpinBox*, QComboBox*> m_durationUnitCombos;
    QVector<QDoubleSpinBox*> m_pointSpinBoxes;
    QVector<QPushButton*> m_pointButtons;
    QVector<QPushButton*> m_pointSetMarks;
    QVector<std::pair<QString, Flankpane*>> m_collapsibleSections;
    SliderWrapper* m_cutoffSliderWrapper = nullptr;
    FractionalSlider* m_analogRateSlider = nullptr;
    SliderWrapper* m_analogRateSliderWrapper = nullptr;
    QTimer* m_pollTimer = nullptr;
    bool m_valuesLoaded = false;
    bool m_demoMode = false;
    bool m_fieldLinearizationActive = false;
    int m_currentTab = 0;
    int m_pendingTab = 0;
    int m_pollTimerId = 0;
    int m_valuesPerFrame = 0;
    int m_distanceChannel = -1;
    int m_counterChannel = -1;
    double m_currentDistance = 0.0;
    int m_baudRate = 0;
    FileNameDialog m_openFileName;

    bool m_diagnosisRunning = false;
    bool m_automaticSetupPending = false;
    bool m_stopAfterBlock = false;
    bool m_inBlock = false;
    int m_diagSampleCount = 0;
    double m_diagStartTime = 0.0;
    double m_diagElapsed = 0.0;
};
