// The KH168x settings page's private part: its form, its table of rows,
// the sections' helpers and everything they keep between calls. Only the
// page's own source files include this.
#pragma once

#include "Dialogs/KH168x/DialogKH168x.h"
#include "Dialogs/KH168x/DialogKH168xState.h"
#include "ui_DialogKH168x.h"

#include "General/SensorViaQJ4618.h"
#include "General/SettingsKit/ParameterBindings.h"

#include <QMap>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <utility>

class FractionalSlider;
class Flankpane;
class QComboBox;
class QRadioButton;
class QTimer;
class SignalOutputStream;
class SliderWrapper;

struct DialogKH168x::Private : kh168x::PageState {
    Private(DialogKH168x* page, ManagedSensorInstance* instance, SensorViaQJ4618* qj4618Reader)
        : q(page), m_ui(new Ui_DialogKH168x), m_sensorInstance(instance), m_qj4618(qj4618Reader)
    {
    }

    NivoraQt::SensorInstance* sensor() const;

    // The table of rows: lookups by identifier and direction, by widget
    // (a row that writes), and the row's help entry.
    const SettingsKit::ParameterRow* rowFor(const QString& id, int direction) const;
    const SettingsKit::ParameterRow* writeRowOf(const QObject* widget) const;
    const WidgetHelpEntry* entryOfRow(const SettingsKit::ParameterRow* row) const;
    // Shows a value in the widget with the page's rules; bounds and unit
    // come with a description.
    void showValue(QWidget* widget, const QString& id, const QString& value, const QString& minimum,
                   const QString& maximum, const QString& unit);
    // The transmission type's code from the radio buttons and the
    // temperature flag; a code written asks for an automatic setup.
    QString dataOutputCode();
    bool applyDetectorType(int type);

    // Field linearization.
    void applyFieldLinearizationType(int type);
    void readFieldLinearizationPoints();
    void onPointValueChanged(QDoubleSpinBox* box);
    void showPointSetMarks(bool confirmed, int point);
    void hidePointSetMarks(int point);
    void updateCalculateButton();
    void setPointWidgetsEnabled(bool enabled);
    void resetFieldLinearizationStatus();
    void updateActivateButtonText();
    void updateCreateEditButtonText();
    void showFieldLinearizationResult(int result);
    int pointOf(const QObject* widget) const;
    double defaultPointValue(int point) const;

    // Transmission, distance polling, layout settings.
    void runAutomaticSetup();
    void findTransmittedChannels();
    void startDistancePolling();
    void pollDistance();
    void loadSettings();
    void saveSettings();
    void showCutoffFrequencyText();
    void showAnalogMeasuringRate(double rate);

    // Analog output scaling: the coupled start, end and range boxes of both
    // groups, and their Apply and Reset writes.
    void onAnalogBoxChanged(QObject* sender);
    void onDistanceBoxChanged(QObject* sender);
    void applyAnalogRange(double start, double end);
    void refreshScalingToolTips();
    void writeAnalogRange(bool reset);
    void writeDistanceRange(bool reset);
    void onDistanceButton(bool reset);

    // Limit-monitoring simulation: the stages, drawn.
    void runDetector();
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
    // The limit-monitoring part of the event filter; true when it consumed the event.
    bool filterSimulationEvent(QObject* watched, QEvent* event);

    // Switching output: limit-type widgets, output-type picture and text.
    void applyLimitTypeRules(int type);
    void updateOutputTypeImage(int type);
    void setOutputTypeImageText();

    // Filter and measurement rates.
    void updateBandwidthFactor();
    void updateDataRates();
    void recognizePreset();
    void applyPreset(QRadioButton* radio);
    void onAnalogRateChosen();
    QString rateText(double rate) const;
    QVector<QRadioButton*> presetRadios() const;

    DialogKH168x* q;
    Ui_DialogKH168x* m_ui;
    ManagedSensorInstance* m_sensorInstance;
    SignalOutputStream* m_outputStream = nullptr;
    ChannelInfos m_channelInfos;
    QPointer<SensorViaQJ4618> m_qj4618;
    DialogKH168xMenuControl* m_menu = nullptr;
    // The table of rows and their exchange (a write logs its line); the
    // page's own writes (presets, points, reloads) log nothing.
    SettingsKit::ParameterBindings m_rows{SettingsKit::ParameterExchange([this]() { return sensor(); })};
    SettingsKit::ParameterExchange m_quiet{
        [this]() { return sensor(); }, lcConfiguration(),
        [](const SettingsKit::ParameterKey&, const QVariant&, int, const QString&) {}};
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
