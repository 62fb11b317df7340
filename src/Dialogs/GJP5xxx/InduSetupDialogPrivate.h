// The inductive setup page's state: what was read from the controller, the
// running adjustment and the copy that cancels it, the requests waiting on
// the status word, the two polls, and the settings kit's rows; with the
// helpers the page's procedures share.
#pragma once

#include "Dialogs/GJP5xxx/InduSetupDialog.h"

#include "General/SettingsKit/ParameterBindings.h"

#include <QPointer>
#include <QVector>

class QPushButton;

namespace NivoraQt {
class SensorInstance;
}

struct InduSetupDialog::Private {
    Private(InduSetupDialog* page, ManagedSensorInstance* sensor, SensorViaQJ4618* qj4618);

    void connectForm();
    // The controls bound to a parameter and the page's rules around them.
    void buildParameterRows();
    bool afterParameterWrite(int id);
    void keepParameterValue(int id, const QString& value);
    // The write's result code (0: written); failures are logged.
    int writeParameter(int id, const QString& value);
    // Writes the status word with the request bits; false (reported on the
    // status bar) when the controller refused it.
    bool writeStatusRequest(int word);
    void startRefreshTimer();
    void scheduleFullRead(int delayMs);
    double sensitivity() const;
    void showConfirmedAnalogOutType();
    void lockInputs(QWidget* a, QWidget* b, QWidget* c, QWidget* percent, QPushButton* accept);
    void saveAdjustmentForStart();
    void setStartTitles(const QString& two, const QString& zero);

    InduSetupDialog* const q;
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
    SettingsKit::ParameterBindings m_bindings;
};
