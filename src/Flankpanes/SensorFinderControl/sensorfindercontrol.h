// SensorFinderControl: the search sidebar of the finder page. The user picks
// a group and a type, sets the scan options and starts or aborts a search;
// the sidebar never searches itself: remembered options go straight to the
// page's finder through its setters, and each search is a signal the page
// forwards into the finder's thread. Below the search block lie the
// multi-sensor section (the group the result list assembles, its sync mode,
// the connection script) and the direct-connection section.
//
// Threads: GUI thread only.
#pragma once

#include "General/SorvexPlugin.h"

#include "Flankpane/flankpane.h"

#include "NivoraQt/NivoraQtTypes.h"
#include "NivoraQt/SensorInfo.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QScopedPointer>
#include <QStringList>
#include <QVariantMap>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMovie;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class QVBoxLayout;

namespace NivoraQt {
class SensorFinder;
}

struct Ui_SensorFinderControl {
    QWidget* sidebarContainer = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QLabel* label = nullptr;
    QComboBox* comboGroup = nullptr;
    QLabel* label_2 = nullptr;
    QComboBox* comboSensors = nullptr;
    QLabel* label_3 = nullptr;
    QCheckBox* cbShowSimilarSensors = nullptr;
    QCheckBox* cbForceQJ8662ETHScan = nullptr;
    QCheckBox* cbSerial = nullptr;
    QCheckBox* cbQuickScanRS485 = nullptr;
    QCheckBox* cbLogging = nullptr;
    QToolButton* showLog = nullptr;
    QLabel* lblBusyText = nullptr;
    QLabel* lblBusy = nullptr;
    QPushButton* btnStartSearch = nullptr;
    QPushButton* btnStopSearch = nullptr;
    QWidget* widget = nullptr;

    // Multi-sensor section.
    QLabel* labelMultiSensorMode = nullptr;
    QFrame* lineMultiSensorMode = nullptr;
    QComboBox* cbSyncMode_DropList = nullptr;
    QLabel* timeDiffLabel = nullptr;
    QDoubleSpinBox* timeDiff_dSpin = nullptr;
    QLabel* frameDiffLabel = nullptr;
    QSpinBox* frameDiff_spin = nullptr;
    QPushButton* clearMultiSensorConfigButton = nullptr;
    QLabel* labelConnectionParams = nullptr;
    QPlainTextEdit* textEditConnectionParameters = nullptr;
    QCheckBox* cbUseConnectionCommands = nullptr;
    QPlainTextEdit* textEditAfterConnectionCommands = nullptr;
    QFrame* connectMultiModeFrame = nullptr;
    QPushButton* saveAsScriptButton = nullptr;
    QPushButton* connectMultiMode = nullptr;

    // Direct-connection section.
    QWidget* directConnectionWidget = nullptr;
    QLabel* label_5 = nullptr;
    QFormLayout* formLayout = nullptr;
    QLabel* interfaceLabel = nullptr;
    QComboBox* interfaceSelection = nullptr;
    QLabel* comportLabel = nullptr;
    QComboBox* comportEdit = nullptr;
    QLabel* remoteAddressLabel = nullptr;
    QLineEdit* remoteAddressEdit = nullptr;
    QLabel* baudrateLabel = nullptr;
    QLineEdit* baudrateEdit = nullptr;
    QLabel* sensorAddressLabel = nullptr;
    QLineEdit* sensorAddressEdit = nullptr;
    QLabel* usbIDLabel = nullptr;
    QLineEdit* usbIDEdit = nullptr;
    QLabel* cardIDLabel = nullptr;
    QLineEdit* cardIDEdit = nullptr;
    QLabel* sensorChannelLabel = nullptr;
    QComboBox* sensorChannelComboBox = nullptr;
    QFrame* frame_2 = nullptr;
    QLabel* connectionPossibleLabel = nullptr;
    QPushButton* connectButton = nullptr;

    void setupUi(Flankpane* sidebar);
    void retranslateUi(Flankpane* sidebar);
};

class SensorFinderControl : public Flankpane, public InterfaceRetranslatableWidget {
    Q_OBJECT
    Q_INTERFACES(InterfaceRetranslatableWidget)

public:
    SensorFinderControl(NivoraQt::SensorFinder* finder, QWidget* parent = nullptr);
    ~SensorFinderControl() override;

    void retranslate() override;

    // Representative type of a similar search over a group, and the type
    // searched without serial scan right after it (0: none).
    static NivoraQt::SensorType similarSearchTypeOfGroup(int group);
    static NivoraQt::SensorType secondarySearchTypeOfGroup(int group);
    static const QMap<int, NivoraQt::SensorType>& similarSearchTypes();
    static const QMap<int, NivoraQt::SensorType>& secondarySearchTypes();

    // The words of the connection script's exec line, program path first.
    QStringList scriptWords(const QString& programPath) const;
    // The whole script for that program path.
    QString scriptText(const QString& programPath) const;
    // The program whose start the script writes: the application, or the
    // first "/InstallerExePath=" argument.
    static QString scriptProgramPath(const QStringList& arguments, const QString& applicationFilePath);

    Ui_SensorFinderControl* form() const { return m_ui.data(); }
    int searchState() const { return m_searchState; }
    bool isSearchRequested() const { return m_searchRequested; }
    bool isDeveloperMode() const { return m_developerMode; }
    bool isExpertMode() const { return m_expertMode; }
    int syncMode() const { return m_syncMode; }
    const QVariantMap& directConnectionParameters() const { return m_directConnectionParams; }
    const NivoraQt::SensorInfo& lastDirectConnection() const { return m_lastDirectConnection; }
    const QList<NivoraQt::commandSet>& afterOpenCommands() const { return m_afterOpenCommands; }
    bool isConnectionPossible() const;

signals:
    void connectDirectly(NivoraQt::SensorInfo sensorInfo);
    void enableLog(bool enabled);
    void requestSearchSensorList(QList<NivoraQt::SensorType> sensorTypeList,
                                 QList<bool> deactivateSerialSearchList = QList<bool>(),
                                 QStringList searchedBaudratesList = QStringList(),
                                 QList<bool> similarSearchList = QList<bool>(),
                                 QList<bool> showSearchedTypeList = QList<bool>());
    void requestSearchSensor(NivoraQt::SensorType sensorType, QString searchedBaudrates = QString(),
                             bool similarSearch = false);
    void requestAbortSearch();
    void supportSyncMode(int syncMode);
    void startMultiSensorDAQ(QString connectParams, QString commands);
    void clearMultiSensorConfig();
    void demoModeEnabled(bool demoModeEnabled);

public slots:
    void onRequestSearch();
    void onEnableExpertMode(bool enable);
    void hideSingleSensorDirectConnection();
    void hideMultiSensorDirectConnection();
    void onStartMultiSensorDAQ();
    void showMultiSensorDirectConnection();
    void onShowConnectionParams(QVariantMap connectParams);
    void onShowAfterOpenCommands(QList<NivoraQt::commandSet> afterOpenCommands);
    void connectViaCommandLine(NivoraQt::SensorType sensorType, QVariantMap directConParams);
    void onActivateDevMode(bool bDevelopeMode);
    void setLoggingCheckbox(bool bCheck);
    void onSaveAsScript();

private slots:
    void updateConnectButtonStatus();
    void connectPressed();
    void disableSearch();
    void enableSearch();
    void onRequestAbortSearch();
    void showAfterOpenCommands(QList<NivoraQt::commandSet> afterOpenCommands);

private:
    void fillSensorGroups();
    void fillSensorTypes();
    void probeSerialSupport();
    void onLoggingToggled(bool on);
    void setSearchControlsEnabled(bool enabled);
    void hideExpertOptions();
    void loadSettings();
    void saveSettings();
    void fillInterfaces();
    void fillChannelList();
    void onInterfaceChanged();
    void onSyncModeChanged(int index);
    void applySyncLimits();
    QVariant limitedValue(const QString& key, const QVariant& value) const;
    int currentSensorType() const;
    int currentGroup() const;
    int currentInterface() const;

    QScopedPointer<Ui_SensorFinderControl> m_ui;
    // The page's finder; guarded, the sidebar may outlive it.
    QPointer<NivoraQt::SensorFinder> m_finder;
    bool m_developerMode = false;
    bool m_expertMode = false;
    int m_searchState = 0;
    // A search was asked for and has not finished yet.
    bool m_searchRequested = false;
    QMovie* m_busyAnimation = nullptr;
    QVariantMap m_directConnectionParams;
    NivoraQt::SensorInfo m_lastDirectConnection;
    QList<NivoraQt::commandSet> m_afterOpenCommands;
    int m_syncMode = 0;
};
