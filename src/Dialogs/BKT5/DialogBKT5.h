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

#include "ui_DialogBKT5.h"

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
