// DialogKH168x: the settings page of the KH168x sensor. Four stacked tabs
// (field linearization, limit monitoring, state bits, signal processing)
// chosen with the page's menu sidebar; every input widget edits one sensor
// parameter addressed by its number through the page's table of rows
// (widget, identifier, direction) on the settings kit. Leaving a widget
// writes its value and reads it back; the page counts arriving frames for
// the data-transmission diagnosis as a sink of the sensor's acquisition
// stream. Its form, helpers and state live in its private part
// (DialogKH168xPrivate.h, DialogKH168xState.h).
//
// GUI thread only; every driver call goes through DriverCall.
#pragma once

#include "DAQ/xjdatabuffer.h"
#include "General/InterfaceFirmwareReset.h"
#include "General/SorvexPluginWidget.h"
#include "General/WidgetHelp.h"

#include "Flankpanes/DialogKH168xMenuControl/DialogKH168xMenuControl.h"

#include <QString>
#include <QVector>

#include <cfloat>
#include <functional>
#include <memory>
#include <vector>

class ManagedSensorInstance;
class QDoubleSpinBox;
class QPushButton;
class SensorViaQJ4618;
class Ui_DialogKH168x;
class XJQtPlot;

namespace kh168x {
struct PageState;
// A cached value never received.
constexpr double kUnknown = -DBL_MAX;
}  // namespace kh168x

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

    bool isFieldLinearizationActive() const;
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
    const WidgetHelpList& widgetEntries() const;

    // Field linearization.
    void setFieldLinearizationPoint(QPushButton* button = nullptr);
    void setFieldLinearizationEditMode(bool edit, bool restore);
    void setDefaultPointValues(int point);

    // Transmission type, diagnosis, distance polling.
    void applyTransmissionType(const QString& value);
    void startDiagnosis();
    void finishDiagnosis();
    void stopDistancePolling();

    // Analog output scaling: the diagram from the cache and the coupled
    // start, end and range boxes of the distance group.
    void updateAnalogDiagram();
    void applyDistanceRange(double start, double end);

    // Limit-monitoring simulation: the input and the stages from the limit
    // on, and what they computed.
    void loadTestData(const QString& path);
    void runLimitStage();
    void runTimeConditionStage();
    QVector<XJQtPlot*> simulationPlots() const;
    // Tests put a dialog of their own in place of the file dialog.
    void setOpenFileDialog(FileNameDialog dialog);
    const std::vector<double>& timeValues() const;
    const std::vector<double>& signalValues() const;
    const std::vector<double>& detectorValues() const;
    const std::vector<int>& limitStates() const;
    const std::vector<int>& timeConditionStates() const;
    const std::vector<int>& outputStates() const;

    // Filter and measurement rates.
    void updateRates();
    void rebuildCutoffFrequencyList();
    // Values per second a telegram of this many bytes allows at the baud
    // rate; 0 without a baud rate.
    static double transferableRate(int telegramBytes, int valuesPerTelegram, int baud);

    Ui_DialogKH168x* form() const;
    DialogKH168xMenuControl* menu() const;
    bool valuesLoaded() const;
    bool isDiagnosisRunning() const;
    bool isPolling() const;
    double currentDistance() const;
    int valuesPerFrame() const;
    int distanceChannel() const;
    int counterChannel() const;

    // The parameter cache and the sections' state, for the sections and
    // the tests (DialogKH168xState.h).
    kh168x::PageState& state() const;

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
    struct Private;

    // The table of rows (built again on a language change) and the wiring
    // of the form's signals.
    void buildParameterRows();
    void connectParameterRows();
    void connectUiSignals();
    void connectScalingSignals();
    void connectRateSignals();
    void connectSimulationSignals();
    // After a row's write: the row itself, then what the write changed.
    void readBackAfterWrite(int id);
    void onTemperatureFlagChanged();

    std::unique_ptr<Private> d;
};
