// DialogBKT5: the "Settings" tab of the BKT multi-channel colour controller
// (type 61, 7 to 28 channels). Per-channel integration time, gain and
// averaging, the colour space and rate, the output selection, the live
// states on the painted controller front, the automatic gain and the
// three-step modulation wizard, storing and loading the controller's
// settings, and help texts for its controls.
//
// GUI thread only; every controller command runs through DriverCall, the
// waits of the wizard are DriverCall::pause, and the timers are connected
// with DriverCall::connectTimer, so the window never freezes.
#pragma once

#include "Dialogs/BKT/bkthelper.h"
#include "General/InterfaceFirmwareReset.h"
#include "General/SorvexPluginWidget.h"
#include "General/WidgetHelp.h"

#include <QColor>
#include <QMap>
#include <QString>

class BKTControlDisplay;
class ManagedSensorInstance;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QGroupBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class QTextBrowser;
class QTimer;
class QVBoxLayout;
class SignalOutputStream;
class XJQtColorButton;
class XJQtGroupBoxCombo;
class Ui_DialogBKT5;

namespace NivoraQt {
class SensorInstance;
}

class DialogBKT5 : public SorvexPluginWidget, public InterfaceFirmwareReset {
    Q_OBJECT
    Q_INTERFACES(InterfaceFirmwareReset)

public:
    // Tabs of BKT_tabWidget.
    enum Tab { ModulationTab = 0, SetupTab = 1, OverviewTab = 2 };
    // Status keys of the colour map: 0 to 4 the channel status codes.
    enum StatusKey { NotRetrievedKey = 5, DeactivatedKey = 6 };
    static constexpr int kAutogainTickLimit = 5000;

    DialogBKT5(ManagedSensorInstance* managedInstance, SharedWidgetManager* manager, QWidget* parent = nullptr);
    ~DialogBKT5() override;

    QWidget* widget() override { return this; }
    QString title() override;
    QString icon() override { return QStringLiteral(":icons/Tabbar_adjustment.svg"); }
    void suspend() override;
    void resume() override;
    bool clearBufferOnResume() override { return true; }
    void retranslate() override;

    bool canReset() override { return true; }
    void doReset() override;
    int importSetup(NivoraQt::SensorInstance* instance, const QString& firstLine, QTextStream& in) override;

    // False when an output channel still has neutral white factors and dark
    // offsets (it was never modulated).
    bool areActiveChannelsCorrected() const;
    void reloadSettings();
    void selectChannel();
    void updateMeasuredValues();
    void updateControlDisplay();
    void updateColorValueCaptions();
    bool showSensorError(int result);

    // For tests and the windows that show the page.
    Ui_DialogBKT5* form() const { return m_ui; }
    BKTControlDisplay* controlDisplay() const { return m_controlDisplay; }
    const BKTMeasureParameters& currentParameters() const { return m_current; }
    const BKTMeasureParameters& savedParameters() const { return m_saved; }
    const BKTOutputSelection& outputSelection() const { return m_output; }
    bool outputChanged() const { return m_outputChanged; }
    int controllerChannels() const { return m_controllerChannels; }
    int modulationChannel() const { return m_modulationChannel; }
    QTimer* pollTimer() const { return m_pollTimer; }
    QTimer* autogainTimer() const { return m_autogainTimer; }
    QTimer* autogainWaitTimer() const { return m_autogainWaitTimer; }
    const WidgetHelpList& helpEntries() const { return m_helpEntries; }
    QColor statusColor(int key) const { return m_statusColorMap.value(key); }
    static QColor defaultStatusColor(int key);

public slots:
    void onDeveloperModeChanged(bool on);
    void onPollTimer();
    void autogainSequencer();
    void onAutogainWaitTimer();
    void startModulationStep1();
    void startModulationStep2();
    void startModulationStep3();
    void cancelModulation();
    void resetStepIcons();
    void loadParameters();
    void storeToFlash();
    void finishStoreToFlash();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectControls();
    void initFromController();
    void fillChannelComboBox(QComboBox* combo, const QStringList& leadingItems);
    void addHelpTexts();
    void showWidgetHelp(QWidget* widget) { m_helpDisplay.showWidgetHelp(widget, true); }
    void setWhiteLED(int value);
    void onTabBarClicked();
    void onCurrentTabChanged(int index);
    void updateDisplayTitle(int tab);
    void onColorSpaceChanged(int index);
    void onSampleRateEdited();
    void onIntegrationTimeChanged(int index);
    void onGainChanged(int index);
    void onAveragingEdited();
    void onAddToOutputClicked();
    void onOutputSwitchClicked();
    void onExecAutoGain();
    void onResetWhiteCorr();
    // A failed setter: the message on the status bar and the value read back.
    void reportFailedSetter(const QString& command, const QString& errorText);
    bool currentChannelExists() const;
    void showChannelSettings();
    void setBusy(bool busy);
    void calculateModulation();
    void restoreAveraging(const BKTMeasureParameters& snapshot);
    void restoreColorSpace();
    void setIdleWizardState();
    void finishModulation();
    void saveMeasureParameters();
    void saveParameters();
    int storageType() const;
    void loadSettings();
    void saveSettings();
    void setStatusText(const QString& text, int type, bool force);

    Ui_DialogBKT5* m_ui = nullptr;
    ManagedSensorInstance* m_managedInstance = nullptr;
    BKTControlDisplay* m_controlDisplay = nullptr;
    SignalOutputStream* m_outputStream = nullptr;
    QMap<int, QColor> m_statusColorMap;
    BKTOutputSelection m_output;
    BKTMeasureParameters m_current;
    BKTMeasureParameters m_saved;
    NivoraQt::SensorInstance* m_sensor = nullptr;
    int m_controllerChannels = BKTHelper::kMaxChannels;
    int m_currentChannel = 1;
    bool m_outputChanged = false;
    double m_modulationLevel = 80.0;
    int m_modulationChannel = 0;
    bool m_developerMode = false;
    QWidget* m_overviewTab = nullptr;
    WidgetHelpList m_helpEntries;
    // Leaving keeps the tool tip; a widget the rebuilt list dropped keeps
    // its filter but changes nothing.
    WidgetHelpDisplay m_helpDisplay{
        m_helpEntries, {WidgetHelpDisplay::Events::FocusAndHover, WidgetHelpDisplay::ToolTip::SetAndKeep, true}};
    QTimer* m_pollTimer = nullptr;
    QTimer* m_autogainWaitTimer = nullptr;
    QTimer* m_autogainTimer = nullptr;
    int m_autogainTicks = 0;
    int m_autogainChannel = 0;
    bool m_dataOutSwitched = false;
    bool m_busy = false;
    // Between resume and suspend: a store finishing later polls only then.
    bool m_resumed = false;
};

// The page's form, built in code.
class Ui_DialogBKT5 {
public:
    QVBoxLayout* verticalLayout = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* scrollAreaWidgetContents_5 = nullptr;
    QTabWidget* BKT_tabWidget = nullptr;
    QWidget* tab_3 = nullptr;
    QWidget* tab = nullptr;
    QWidget* tab_2 = nullptr;
    QCheckBox* useColorStableModulation_checkBox = nullptr;

    // Display group with the status legend.
    QGroupBox* groupBoxControlDisplay = nullptr;
    QHBoxLayout* BKTControlDisplayPlaceHolder = nullptr;
    XJQtColorButton* colorButtonStatusMeasure = nullptr;
    XJQtColorButton* colorButtonStatusOverflow = nullptr;
    XJQtColorButton* colorButtonStatusAutogain = nullptr;
    XJQtColorButton* colorButtonStatusConfigure = nullptr;
    XJQtColorButton* colorButtonStatusError = nullptr;
    XJQtColorButton* colorButtonStatusNotRetrieved = nullptr;
    XJQtColorButton* colorButtonStatusDeactivated = nullptr;
    QLabel* label_Status_Measure = nullptr;
    QLabel* label_Status_Overflow = nullptr;
    QLabel* label_Status_Autogain = nullptr;
    QLabel* label_Status_Configure = nullptr;
    QLabel* label_Status_Error = nullptr;
    QLabel* label_Status_NoAnswer = nullptr;
    QLabel* label_Status_Deactivated = nullptr;

    // "Modulation"
    QScrollArea* scrollArea_3 = nullptr;
    QWidget* scrollAreaWidgetContents_3 = nullptr;
    QFrame* frame_2 = nullptr;
    QGroupBox* groupBox = nullptr;
    QLabel* helpText_3 = nullptr;
    QLabel* correctionChannel_label = nullptr;
    QComboBox* correctionChannel_comboBox = nullptr;
    QPushButton* ledOnButton = nullptr;
    QGroupBox* correctionStep1a_GroupBox = nullptr;
    QLabel* colorCorrStep1a_Label1 = nullptr;
    QLabel* colorCorrStep1a_Label2 = nullptr;
    QLabel* colorCorr_StartButtonLabel = nullptr;
    QPushButton* startColorCorrSetup_Button = nullptr;
    QPushButton* ledOffButton = nullptr;
    QGroupBox* correctionStep2a_GroupBox = nullptr;
    QLabel* colorCorrStep2a_ButtonLabel = nullptr;
    QPushButton* startColorCorrStep2_Button = nullptr;
    QPushButton* ledOnButton_2 = nullptr;
    QGroupBox* correctionStep3a_GroupBox = nullptr;
    QLabel* ModulationLevel_Label = nullptr;
    QLabel* colorCorrStep3a_ButtonLabel = nullptr;
    QDoubleSpinBox* ModulationLevel_dSpin = nullptr;
    QPushButton* startColorCorrStep3_Button = nullptr;
    QPushButton* colorCorrectionSetupCancel_Button = nullptr;

    // "Setup"
    QGroupBox* measurementSettings_GroupBox = nullptr;
    QLabel* colorSpace_Label = nullptr;
    QComboBox* colorSpace_Combo = nullptr;
    QLabel* sampleRate_Label_7 = nullptr;
    QDoubleSpinBox* sampleRate_Spin = nullptr;
    QGroupBox* globalSettings_GroupBox = nullptr;
    QCheckBox* outputColorTemp_checkBox = nullptr;
    QCheckBox* outputWaveLen_checkBox = nullptr;
    QCheckBox* outputTimeStamp_checkBox = nullptr;
    XJQtGroupBoxCombo* parameterManagement_GroupCombo = nullptr;
    QWidget* XJQtGroupBoxComboContainer_2 = nullptr;
    QPushButton* loadSettings_Button = nullptr;
    QPushButton* storePersistent_Button = nullptr;
    XJQtGroupBoxCombo* channelManagement_GroupCombo = nullptr;
    QWidget* XJQtGroupBoxComboContainer = nullptr;
    QCheckBox* addToOutput_checkBox = nullptr;
    QLabel* colorValue1_Label = nullptr;
    QLabel* colorValue2_Label = nullptr;
    QLabel* colorValue3_Label = nullptr;
    QLabel* colorValue1_Caption = nullptr;
    QLabel* colorValue2_Caption = nullptr;
    QLabel* colorValue3_Caption = nullptr;
    QLineEdit* colorValEdit_1 = nullptr;
    QLineEdit* colorValEdit_2 = nullptr;
    QLineEdit* colorValEdit_3 = nullptr;
    QLabel* waveLen_Label = nullptr;
    QLineEdit* waveLengthEdit = nullptr;
    QLabel* colTemp_Label = nullptr;
    QLineEdit* temperatureEdit = nullptr;
    QLabel* timeStamp_Label = nullptr;
    QLineEdit* timeStampEdit = nullptr;
    QLabel* integrationTime_Label = nullptr;
    QComboBox* integrationTime_Combo = nullptr;
    QLabel* gainLevel_Label = nullptr;
    QComboBox* gainLevel_Combo = nullptr;
    QLabel* movingAveraging_Label = nullptr;
    QSpinBox* movingAveraging_Spin = nullptr;
    QPushButton* execAutoGain_Button = nullptr;
    QPushButton* resetWhiteCorr_Button = nullptr;
    QLabel* helpText = nullptr;

    // "Overview"
    QScrollArea* scrollArea_2 = nullptr;
    QWidget* scrollAreaWidgetContents_2 = nullptr;
    QFrame* frame = nullptr;
    QTextBrowser* Overview_textBrowser = nullptr;
    QTextBrowser* whiteCorr_textBrowser = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);

private:
    void setupModulationTab();
    void setupSetupTab();
    void setupOverviewTab();
    void setupDisplayGroup(QWidget* parent);
};
