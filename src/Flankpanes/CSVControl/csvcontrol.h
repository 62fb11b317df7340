// CSVControl: the sidebar "$CSVOutput$" beside the measurement pages. The
// user picks the storage folder, separator, number format and splitting,
// and starts and stops the two kinds of recording: a protocol of the
// filtered live stream (from the click to the next click) and a snapshot of
// the buffer's samples in the plot's time range (or only the newest one in
// video snapshot mode). Each recording gets a header (sensor, channel
// table, processing, settings, columns) and a CSVWorker in a thread "CSV
// Worker"; the sidebar shows progress and relays the writer's messages.
//
// Threads: GUI thread; the worker's signals arrive queued. A protocol's
// writer is a sink of the recorded source from the start until the stop
// click (it leaves the source before the worker's last pass, so nothing
// forwarded before the click is lost). A snapshot holds off the buffer's
// compaction until the worker has finished.
#pragma once

#include "DAQ/signalmasteringfilter.h"
#include "General/LogMessageType.h"
#include "General/SorvexPlugin.h"

#include "Flankpane/flankpane.h"

#include <QList>
#include <QLoggingCategory>
#include <QPointer>
#include <QRectF>
#include <QScopedPointer>
#include <QStringList>
#include <QTimer>
#include <QVector>

class CSVWorker;
class ManagedSensorInstance;
class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMutex;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QThread;
class QTimeEdit;
class QToolButton;
class QVBoxLayout;
class SignalSampleSource;
class XJDataBuffer;

Q_DECLARE_LOGGING_CATEGORY(lcCSVControl)

struct Ui_CSVControl {
    QWidget* sidebarContainer = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QHBoxLayout* folderLayout = nullptr;
    QLineEdit* lineEditStorageFolder = nullptr;
    QPushButton* pushButtonBrowseCSVFolder = nullptr;
    QPushButton* pushButtonOpenFolder = nullptr;
    QHBoxLayout* buttonLayout = nullptr;
    QPushButton* btnStartProtocol = nullptr;
    QPushButton* btnSnapshot = nullptr;
    QProgressBar* progressbar = nullptr;
    QLabel* labelCSVSettings = nullptr;
    QFrame* underLineCSVSettings = nullptr;
    QGridLayout* formatLayout = nullptr;
    QLabel* labelCSVFormat = nullptr;
    QComboBox* comboColumnSeparator = nullptr;
    QLabel* labelCSVFormat_2 = nullptr;
    QComboBox* comboCSVNumberFormat = nullptr;
    QCheckBox* checkBoxSplit = nullptr;
    QHBoxLayout* splitLayout = nullptr;
    QSpinBox* spinSplitSize = nullptr;
    QTimeEdit* timeEditSplitSize = nullptr;
    QComboBox* comboBoxSplitUnit = nullptr;

    void setupUi(Flankpane* sidebar);
    void retranslateUi(Flankpane* sidebar);
};

class CSVControl : public Flankpane, public InterfaceRetranslatableWidget {
    Q_OBJECT
    Q_INTERFACES(InterfaceRetranslatableWidget)

public:
    CSVControl(SignalSampleSource* source, ManagedSensorInstance* sensor, XJDataBuffer* buffer, QMutex* bufferMutex,
               QWidget* parent = nullptr);
    // Saves the settings; a running recording is asked to stop and given
    // up to 5 s, then left to end by itself.
    ~CSVControl() override;

    void setChannelPrecision(int channel, int precision);
    void setSnapshotRange(const QRectF& range);
    void applySplitLimits();
    void setSignalProcessingHeader(const QStringList& header);
    void setMasteringSettings(const QVector<SignalMasteringFilter::MasteringSettings>& settings);
    void clearMasteringSettings();

    void retranslate() override;

    // The header parts, as the writer gets them at a recording's start.
    void buildSensorInfoHeader(QList<QStringList>& header) const;
    void buildChannelTableHeader(QList<QStringList>& header) const;
    QStringList buildSettingsHeader() const;
    void buildColumnHeader(QList<QStringList>& header) const;
    QList<QStringList> buildHeader() const;

    // The folder of the line edit, created when missing; the standard
    // folder (shown then) when it cannot be.
    QString storageFolder();
    // Storage folder + "/protocol" or "/snapshot" + "_<type>_<start time>".
    QString baseFileName(bool protocol);

    bool isRecording() const { return m_running; }
    bool isProtocolMode() const { return m_protocolMode; }
    const QVector<int>& precisions() const { return m_precisions; }
    const QStringList& signalProcessingHeader() const { return m_processingHeader; }
    const QVector<SignalMasteringFilter::MasteringSettings>& masteringSettings() const { return m_mastering; }
    QString startTimeText() const { return m_startTimeText; }
    QPair<double, double> snapshotRange() const { return {m_snapshotStart, m_snapshotEnd}; }
    CSVWorker* worker() const;
    QThread* workerThread() const;
    Ui_CSVControl* form() const { return m_ui.data(); }

    // How long the destructor waits for a recording thread.
    static constexpr int kStopWaitMs = 5000;

signals:
    void writingToFile(bool writing);
    void splitCSVFile();
    void stopCsvWriter();

public slots:
    void startCSVWorker();
    void onWorkerFinished();
    void onWorkerShowStatusMessage(QString message, LogMessageType logType, bool overwrite);
    void onSnapshotMinimumTimeReached();
    void setVideoSnapshotMode(bool enableVideoSnapshots);

private:
    void loadSettings();
    void saveSettings() const;
    void startRecording(bool protocol);
    void updateControls();
    void onSplitOptionChanged(bool fromUnitCombo);
    void chooseFolder();
    void openFolder();
    void detachWriter();
    // The stream's sensor is gone: a protocol ends, nothing more will come.
    void onStreamConnectionLost();
    QString sensorTypeText() const;
    QString controllerName() const;

    QScopedPointer<Ui_CSVControl> m_ui;
    QPointer<QThread> m_thread;
    QPointer<CSVWorker> m_worker;
    bool m_protocolMode = false;
    bool m_running = false;
    // The end of a recording (sink removal or compaction unblock, the
    // writingToFile(false)) is still to come.
    bool m_endPending = false;
    QTimer m_minimumTimer;
    double m_snapshotStart = 0.0;
    double m_snapshotEnd = 0.0;
    bool m_videoSnapshotMode = false;
    XJDataBuffer* m_buffer;
    QMutex* m_bufferMutex;
    SignalSampleSource* m_source;
    QString m_storageFolder;
    QString m_startTimeText;
    QVector<int> m_precisions;
    QStringList m_processingHeader;
    QVector<SignalMasteringFilter::MasteringSettings> m_mastering;
    ManagedSensorInstance* m_sensor;
    // The sink registered for the running protocol.
    SignalSampleSink* m_sink = nullptr;
    // The writer's last "Writing to" message: still on display when the
    // recording ends, it is put in the past tense.
    QString m_writingToText;
};
