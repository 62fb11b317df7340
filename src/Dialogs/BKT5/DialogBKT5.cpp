/*
 * Runs the settings page of a BKT controller: it reads the controller's state into m_current and
 * m_output, shows it, and sends the user's edits back through DriverCall::run. resume takes over
 * the data interface and has initFromController read everything and start the poll timer; suspend
 * stops polling, writes pending output changes and hands the interface back. In between, each poll
 * refreshes only the visible tab. Controls are filled from the same state they edit, so signals
 * are blocked or a user-only signal is used wherever a programmatic change would otherwise be sent
 * back as an edit.
 */
#include "Dialogs/BKT5/DialogBKT5.h"

#include "Dialogs/BKT5/BKTControlDisplay.h"

#include "DAQ/sensordaqhandler.h"
#include "General/ConnectedSensorInfo.h"
#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"
#include "General/SharedWidgetManager.h"
#include "General/StatusBar.h"

#include "NivoraQt/SensorInstance.h"

#include "Lumbrin/xjqtcolorbutton.h"
#include "Lumbrin/xjqtgroupboxcombo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// A step's bulb stands beside its step box, not in it, so it stayed bright
// while the step was disabled. It fades with its step instead of being
// disabled: in developer mode a click on it still switches the white LED.
class StepBulbShade : public QObject {
public:
    // The step box owns this object, so callers create it and keep no pointer. The bulb is only
    // borrowed and has to outlive the filter's last event.
    StepBulbShade(QPushButton* bulb, QGroupBox* step) : QObject(step), m_bulb(bulb)
    {
        step->installEventFilter(this);
        // The filter sees later changes only, so the present state is applied here.
        apply(step->isEnabled());
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt also sends this event when an ancestor is enabled or disabled, so the bulb follows
        // those changes as well. The event carries no state, hence the query of the widget.
        if (event->type() == QEvent::EnabledChange)
            apply(static_cast<QWidget*>(watched)->isEnabled());
        // The step box still has to handle the event itself.
        return false;
    }

private:
    void apply(bool enabled)
    {
        if (enabled) {
            // The widget owns its effect; setting null deletes it and restores full brightness.
            m_bulb->setGraphicsEffect(nullptr);
        } else if (!m_bulb->graphicsEffect()) {
            auto* fade = new QGraphicsOpacityEffect(m_bulb);
            fade->setOpacity(0.35);
            m_bulb->setGraphicsEffect(fade);
        }
    }
    QPushButton* m_bulb;
};

BKTMeasureParameters freshParameters()
{
    BKTMeasureParameters parameters;
    parameters.colorSpace = 0;
    parameters.sampleRate = 1.0;
    parameters.channelCount = 0;
    // Sized to the maximum from the start, so any channel the page can select has an entry before
    // the controller has been read.
    parameters.channels.resize(BKTHelper::kMaxChannels);
    return parameters;
}

BKTOutputSelection freshOutput()
{
    BKTOutputSelection output;
    output.outputChannels = QVector<int>(BKTHelper::kMaxChannels, 0);
    return output;
}

QString valueText(double value)
{
    return QStringLiteral("%1").arg(value);
}

}  // namespace

QColor DialogBKT5::defaultStatusColor(int key)
{
    static const QMap<int, QColor> kDefaults{
        {0, QColor(220, 50, 32)},          {1, QColor(0, 90, 181)},  {2, QColor(255, 255, 0)},
        {3, QColor(170, 170, 255)},        {4, QColor(0, 170, 127)}, {NotRetrievedKey, QColor(255, 255, 255)},
        {DeactivatedKey, QColor(0, 0, 0)},
    };
    // An unknown key gives an invalid colour.
    return kDefaults.value(key);
}

DialogBKT5::DialogBKT5(ManagedSensorInstance* managedInstance, SharedWidgetManager* manager, QWidget* parent)
    : SorvexPluginWidget(manager, parent),
      m_managedInstance(managedInstance),
      m_output(freshOutput()),
      m_current(freshParameters()),
      m_saved(freshParameters())
{
    m_controlDisplay = new BKTControlDisplay(this);
    if (m_managedInstance) {
        m_outputStream = m_managedInstance->getService<SignalOutputStream>();
        m_sensor = m_managedInstance->sensorInstance();
    }
    m_pollTimer = new QTimer(this);
    m_autogainWaitTimer = new QTimer(this);
    m_autogainTimer = new QTimer(this);

    m_ui = new Ui_DialogBKT5;
    m_ui->setupUi(this);
    // The placeholder layout exists only after setupUi.
    m_ui->BKTControlDisplayPlaceHolder->addWidget(m_controlDisplay);

    connectControls();
    if (manager)
        manager->findWidget<ConnectedSensorInfo>(this, QString(), nullptr);
    // An instance may lack the service, and without an instance there is none at all.
    if (m_outputStream)
        connect(m_outputStream, &SensorService::setDeveloperMode, this, &DialogBKT5::onDeveloperModeChanged);
    addHelpTexts();
    // connectControls has already run, so filling these lists relies on fillChannelComboBox to
    // block their signals.
    fillChannelComboBox(m_ui->correctionChannel_comboBox, {tr("Activated Channels"), tr("All Channels")});
    fillChannelComboBox(m_ui->channelManagement_GroupCombo->comboBox(), {});

    // These lines only connect the timers. The poll timer starts in initFromController, once the
    // baud rate has been asked for.
    DriverCall::connectTimer(m_pollTimer, this, [this]() { onPollTimer(); });
    DriverCall::connectTimer(m_autogainWaitTimer, this, [this]() { onAutogainWaitTimer(); });
    DriverCall::connectTimer(m_autogainTimer, this, [this]() { autogainSequencer(); });
    connect(m_ui->BKT_tabWidget, &QTabWidget::tabBarClicked, this, [this]() { onTabBarClicked(); });
    connect(m_ui->BKT_tabWidget, &QTabWidget::currentChanged, this, &DialogBKT5::onCurrentTabChanged);

    QPalette white = palette();
    white.setColor(QPalette::Window, QColor(255, 255, 255, 255));
    setPalette(white);
    // A child widget paints its own Window colour only with this set.
    setAutoFillBackground(true);
    for (QWidget* w : {static_cast<QWidget*>(m_ui->scrollArea), static_cast<QWidget*>(m_ui->scrollArea_2),
                       static_cast<QWidget*>(m_ui->scrollArea_3), m_ui->scrollAreaWidgetContents_3})
        w->setPalette(white);
    for (QScrollArea* area : {m_ui->scrollArea, m_ui->scrollArea_2, m_ui->scrollArea_3})
        area->setFrameShape(QFrame::NoFrame);

    m_ui->colorCorrectionSetupCancel_Button->setEnabled(false);
    m_ui->useColorStableModulation_checkBox->hide();
    // Needs the widgets from setupUi, whose values it sets.
    loadSettings();

    QTabWidget* tabs = m_ui->BKT_tabWidget;
    if (tabs->count() > 2) {
        tabs->setCurrentIndex(OverviewTab);
        m_overviewTab = tabs->widget(OverviewTab);
        // removeTab does not delete the page, so the pointer kept in m_overviewTab stays usable.
        // onDeveloperModeChanged puts the page back when developer mode is switched on.
        tabs->removeTab(OverviewTab);
    }
}

DialogBKT5::~DialogBKT5()
{
    // Reads the modulation level from its spin box, so it has to run before m_ui is deleted.
    saveSettings();
    setBusy(false);
    // Frees only the struct of pointers; the widgets are children of the page and go with it.
    delete m_ui;
    clearWidgetHelpEntries(m_helpEntries);
}

QString DialogBKT5::title()
{
    return tr("Settings");
}

void DialogBKT5::connectControls()
{
    Ui_DialogBKT5* ui = m_ui;
    // currentIndexChanged also fires when code changes the index. Code that sets these combo boxes
    // from controller data therefore blocks their signals first.
    connect(ui->colorSpace_Combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DialogBKT5::onColorSpaceChanged);
    // Sent when editing ends, not on each keystroke, so half-typed rates do not reach the
    // controller.
    connect(ui->sampleRate_Spin, &QDoubleSpinBox::editingFinished, this, &DialogBKT5::onSampleRateEdited);
    connect(ui->startColorCorrSetup_Button, &QPushButton::clicked, this, &DialogBKT5::startModulationStep1);
    connect(ui->startColorCorrStep2_Button, &QPushButton::clicked, this, &DialogBKT5::startModulationStep2);
    connect(ui->startColorCorrStep3_Button, &QPushButton::clicked, this, &DialogBKT5::startModulationStep3);
    connect(ui->colorCorrectionSetupCancel_Button, &QPushButton::clicked, this, &DialogBKT5::cancelModulation);
    connect(ui->correctionChannel_comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DialogBKT5::resetStepIcons);
    connect(ui->channelManagement_GroupCombo->comboBox(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DialogBKT5::selectChannel);
    connect(ui->integrationTime_Combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DialogBKT5::onIntegrationTimeChanged);
    connect(ui->gainLevel_Combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &DialogBKT5::onGainChanged);
    connect(ui->movingAveraging_Spin, &QSpinBox::editingFinished, this, &DialogBKT5::onAveragingEdited);
    // clicked, unlike toggled, is not emitted by setChecked, so the page can set these boxes from
    // controller data without a signal blocker.
    connect(ui->addToOutput_checkBox, &QCheckBox::clicked, this, &DialogBKT5::onAddToOutputClicked);
    for (QCheckBox* box : {ui->outputColorTemp_checkBox, ui->outputWaveLen_checkBox, ui->outputTimeStamp_checkBox})
        connect(box, &QCheckBox::clicked, this, &DialogBKT5::onOutputSwitchClicked);
    connect(ui->resetWhiteCorr_Button, &QPushButton::clicked, this, &DialogBKT5::onResetWhiteCorr);
    connect(ui->execAutoGain_Button, &QPushButton::clicked, this, &DialogBKT5::onExecAutoGain);
    new StepBulbShade(ui->ledOnButton, ui->correctionStep1a_GroupBox);
    new StepBulbShade(ui->ledOffButton, ui->correctionStep2a_GroupBox);
    new StepBulbShade(ui->ledOnButton_2, ui->correctionStep3a_GroupBox);
    // setWhiteLED drops the request outside developer mode, so in normal use these buttons only
    // show progress.
    connect(ui->ledOffButton, &QPushButton::clicked, this, [this]() { setWhiteLED(0); });
    connect(ui->ledOnButton, &QPushButton::clicked, this, [this]() { setWhiteLED(15); });
    connect(ui->ledOnButton_2, &QPushButton::clicked, this, [this]() { setWhiteLED(15); });
    connect(ui->loadSettings_Button, &QPushButton::clicked, this, &DialogBKT5::loadParameters);
    connect(ui->storePersistent_Button, &QPushButton::clicked, this, &DialogBKT5::storeToFlash);
}

void DialogBKT5::fillChannelComboBox(QComboBox* combo, const QStringList& leadingItems)
{
    // clear and addItems change the current index, which would otherwise call selectChannel or
    // resetStepIcons in the middle of filling.
    const QSignalBlocker blocker(combo);
    const int index = combo->currentIndex();
    combo->clear();
    QStringList items = leadingItems;
    // Channel n ends up at index n - 1 in a plain list and at n + 1 behind the two leading items
    // of the correction list. initFromController later cuts both lists to the controller's real
    // count.
    for (int n = 1; n <= BKTHelper::kMaxChannels; ++n)
        items << tr("Channel %1").arg(n);
    combo->addItems(items);
    // An empty combo box reports -1; the first entry is then selected.
    combo->setCurrentIndex(index == -1 ? 0 : index);
}

void DialogBKT5::resume()
{
    m_resumed = true;
    if (m_sensor) {
        int dataOut = 0;
        const int result = DriverCall::run([&]() {
            return m_sensor->sendCommandGetInt(QStringLiteral("Get_DataOutInterface"),
                                               QStringLiteral("SA_DataOutInterface"), &dataOut);
        });
        // Only an interface that was set to 1 is switched, and the flag tells suspend to set it
        // back. An interface already at 0 is left alone both times.
        if (result == 0 && dataOut == 1) {
            DriverCall::run([&]() {
                return m_sensor->sendCommandInt(QStringLiteral("Set_DataOutInterface"),
                                                QStringLiteral("SP_DataOutInterface"), 0);
            });
            m_dataOutSwitched = true;
        }
        // The stream is stopped before initFromController begins its series of queries.
        if (m_outputStream)
            m_outputStream->stopDAQ();
        initFromController();
    }
    SorvexPluginWidget::resume();
}

void DialogBKT5::initFromController()
{
    // Requires m_sensor, which is not checked here; resume calls this only with a sensor. The
    // count starts at 0, so a read that stores nothing leaves a page without channels.
    int count = 0;
    DriverCall::run([&]() {
        return m_sensor->sendCommandGetInt(QStringLiteral("Get_ChannelCount"), QStringLiteral("SA_ChannelCount"),
                                           &count);
    });
    // The page's lists hold the most channels a controller has.
    if (count > BKTHelper::kMaxChannels) {
        qCWarning(lcConfiguration).noquote()
            << QStringLiteral("BKT reports %1 channels, the page shows %2").arg(count).arg(BKTHelper::kMaxChannels);
        count = BKTHelper::kMaxChannels;
    }
    count = std::max(count, 0);
    m_controllerChannels = count;
    // setBKTType resets the colours, so it is called only for a different count.
    if (int(m_controlDisplay->bktType()) != count)
        m_controlDisplay->setBKTType(static_cast<BKTControlDisplay::BKTType>(count));
    m_current.channelCount = count;

    {
        QComboBox* channels = m_ui->channelManagement_GroupCombo->comboBox();
        // Removing the selected entry moves the selection, which would start selectChannel before
        // the settings are read.
        const QSignalBlocker blocker(channels);
        // With 7 channels, entries from index 7 up go and Channel 1 to Channel 7 stay.
        while (channels->count() > count)
            channels->removeItem(count);
        channels->setMaxVisibleItems(count + 1);
        QComboBox* correction = m_ui->correctionChannel_comboBox;
        const QSignalBlocker correctionBlocker(correction);
        // Two more entries stay here for the leading items, so 7 channels leave 9.
        while (correction->count() > count + 2)
            correction->removeItem(count + 2);
        correction->setMaxVisibleItems(count + 2);
    }

    int baud = 0;
    DriverCall::run([&]() {
        return m_sensor->sendCommandGetInt(QStringLiteral("Get_Baudrate"), QStringLiteral("SA_SensorBaudrate"), &baud);
    });

    // Starts from all channels off, then reloadSettings fills in what the controller reports.
    m_output = freshOutput();
    reloadSettings();
    // A channel the controller does not have must not stay selected for output: with 7 channels, a
    // set entry at index 9 is cleared. Marking the output as changed makes suspend write the
    // corrected selection.
    for (int i = count; i < m_output.outputChannels.size(); ++i) {
        if (m_output.outputChannels.at(i) != 0) {
            m_output.outputChannels[i] = 0;
            m_outputChanged = true;
        }
    }

    // A slow line needs longer for the queries of one poll, so 9600 baud gets 5 seconds. Any other
    // result, including a failed read that leaves 0, gets 400 ms.
    m_pollTimer->start(baud == 9600 ? 5000 : 400);
    // These two reads supply the factors and offsets that areActiveChannelsCorrected compares
    // below, so they must come before the tab is chosen.
    DriverCall::run([&]() { return BKTHelper::getChannelWhiteCorrFactor(m_sensor, m_current, 0); });
    DriverCall::run([&]() { return BKTHelper::getDarkCorrOffset(m_sensor, m_current); });

    m_ui->BKT_tabWidget->setCurrentIndex(areActiveChannelsCorrected() ? SetupTab : ModulationTab);
    // Fills the page at once instead of after the first interval, which can be 5 seconds.
    onPollTimer();
}

void DialogBKT5::suspend()
{
    m_resumed = false;
    m_pollTimer->stop();
    // Takes the focus from a spin box still being edited, which then emits editingFinished, so the
    // value is sent before the steps below.
    m_ui->measurementSettings_GroupBox->setFocus();
    // The switches for temperature, wavelength and time stamp are only noted when clicked and are
    // written here. This happens before the data interface is set back.
    if (m_sensor && m_outputChanged) {
        DriverCall::run([&]() { return BKTHelper::setOutput(m_sensor, m_output); });
        m_outputChanged = false;
    }
    if (m_sensor && m_dataOutSwitched) {
        DriverCall::run([&]() {
            return m_sensor->sendCommandInt(QStringLiteral("Set_DataOutInterface"),
                                            QStringLiteral("SP_DataOutInterface"), 1);
        });
        m_dataOutSwitched = false;
    }
    SorvexPluginWidget::suspend();
}

bool DialogBKT5::areActiveChannelsCorrected() const
{
    for (int i = 0; i < BKTHelper::channelsToRead(m_current); ++i) {
        const BKTChannelSettings& c = m_current.channels.at(i);
        // Factors of exactly 1.0 and offsets of exactly 0.0 together mark an untouched channel;
        // one differing value, such as a dark offset of 0.01, makes it count as corrected.
        // Channels without output are skipped, so with no active channel the answer is true.
        if (c.outputEnabled && c.whiteCorrFactor1 == 1.0 && c.whiteCorrFactor2 == 1.0 && c.whiteCorrFactor3 == 1.0 &&
            c.darkCorrOffset1 == 0.0 && c.darkCorrOffset2 == 0.0 && c.darkCorrOffset3 == 0.0)
            return false;
    }
    return true;
}

void DialogBKT5::reloadSettings()
{
    if (!m_sensor)
        return;
    m_current.colorSpace = DriverCall::run([&]() { return BKTHelper::getColorSpace(m_sensor); });
    if (m_current.colorSpace != m_ui->colorSpace_Combo->currentIndex()) {
        // Keeps onColorSpaceChanged from running. That slot would also have renewed the captions,
        // so they are updated by hand below.
        const QSignalBlocker blocker(m_ui->colorSpace_Combo);
        m_ui->colorSpace_Combo->setCurrentIndex(m_current.colorSpace);
        updateColorValueCaptions();
    }
    m_current.sampleRate = DriverCall::run([&]() { return BKTHelper::getSamplerate(m_sensor); });
    // A rate of 0 or less is not shown, and the spin box keeps its last value.
    if (std::fabs(m_current.sampleRate - m_ui->sampleRate_Spin->value()) > 1e-10 && m_current.sampleRate > 0) {
        const QSignalBlocker blocker(m_ui->sampleRate_Spin);
        m_ui->sampleRate_Spin->setValue(m_current.sampleRate);
    }
    DriverCall::run([&]() { return BKTHelper::getOutput(m_sensor, m_output, m_current); });
    const std::pair<QCheckBox*, int> switches[] = {{m_ui->outputWaveLen_checkBox, m_output.outputWavelength},
                                                   {m_ui->outputColorTemp_checkBox, m_output.outputTemperature},
                                                   {m_ui->outputTimeStamp_checkBox, m_output.outputTimestamp}};
    for (const auto& s : switches)
        if (s.first->isChecked() != (s.second != 0))
            s.first->setChecked(s.second != 0);
    // Shows the selected channel again, now that m_output and the enabled flags are fresh.
    selectChannel();
}

void DialogBKT5::selectChannel()
{
    QComboBox* channels = m_ui->channelManagement_GroupCombo->comboBox();
    const int index = channels->currentIndex();
    if (index == -1 || !m_sensor)
        return;
    // Channel numbers count from 1, while the vectors and combo box entries count from 0.
    m_currentChannel = index + 1;
    // Also sets addToOutput_checkBox from m_output, which the check at the end of this method
    // depends on.
    updateMeasuredValues();
    if (DriverCall::run([&]() { return BKTHelper::getStatus(m_sensor, m_currentChannel, m_current); }) == 0)
        updateControlDisplay();
    showChannelSettings();
    channels->setFocus();

    // Only "exactly one" matters, so counting stops at 2. If the shown channel is the only one
    // with output, its box is locked and the user cannot switch off the last signal; with channels
    // 1 and 3 enabled, the count is 2 and the box stays usable.
    int outputs = 0;
    for (int i = 0; i < std::min(m_controllerChannels, int(m_current.channels.size())) && outputs < 2; ++i)
        outputs += m_current.channels.at(i).outputEnabled ? 1 : 0;
    QCheckBox* box = m_ui->addToOutput_checkBox;
    if (outputs == 1 && box->isChecked()) {
        box->setEnabled(false);
        box->setToolTip(tr("At least one signal has to be selected for output."));
    } else {
        box->setEnabled(true);
        box->setToolTip(QString());
    }
}

// Reads and shows the current channel's averaging, integration time and gain.
void DialogBKT5::showChannelSettings()
{
    const int index = m_currentChannel - 1;
    if (index < 0 || index >= m_current.channels.size())
        return;
    // c refers into m_current.channels, so after each getter it shows the value just stored there.
    // This holds only as long as the getters do not reallocate the vector.
    const BKTChannelSettings& c = m_current.channels.at(index);
    // The getters for averaging, integration time and gain are given the index from 0, while the
    // matching setters are given the channel number from 1. A control is changed only after a
    // successful read.
    if (DriverCall::run([&]() { return BKTHelper::getChannelAveraging(m_sensor, index, m_current); }) == 0) {
        const QSignalBlocker blocker(m_ui->movingAveraging_Spin);
        m_ui->movingAveraging_Spin->setValue(c.averaging);
    }
    if (DriverCall::run([&]() { return BKTHelper::getChannelIntegrationTime(m_sensor, index, m_current); }) == 0) {
        const QSignalBlocker blocker(m_ui->integrationTime_Combo);
        m_ui->integrationTime_Combo->setCurrentIndex(c.integrationTime);
    }
    if (DriverCall::run([&]() { return BKTHelper::getChannelGain(m_sensor, index, m_current); }) == 0) {
        const QSignalBlocker blocker(m_ui->gainLevel_Combo);
        m_ui->gainLevel_Combo->setCurrentIndex(c.gain);
    }
}

void DialogBKT5::updateMeasuredValues()
{
    if (!m_sensor || m_currentChannel < 1 || m_currentChannel > m_controllerChannels ||
        m_currentChannel > m_current.channels.size())
        return;
    const int index = m_currentChannel - 1;
    BKTChannelSettings& c = m_current.channels[index];
    const int result = DriverCall::run([&]() { return BKTHelper::getChannelMeasure(m_sensor, m_currentChannel, c); });
    const std::pair<QLineEdit*, double> shown[] = {
        {m_ui->colorValEdit_1, c.color1},     {m_ui->colorValEdit_2, c.color2},
        {m_ui->colorValEdit_3, c.color3},     {m_ui->temperatureEdit, c.temperature},
        {m_ui->waveLengthEdit, c.wavelength}, {m_ui->timeStampEdit, c.timestamp * 0.001},
    };
    // After a failed read the fields show n/a rather than the previous sample.
    for (const auto& s : shown)
        s.first->setText(result == 0 ? valueText(s.second) : QStringLiteral("n/a"));

    // Status 1 is the state whose colour the autogain button sets. While it lasts, the controls
    // for gain, integration time and white correction are disabled.
    const bool enable = c.status != 1;
    for (QWidget* w :
         {static_cast<QWidget*>(m_ui->resetWhiteCorr_Button), static_cast<QWidget*>(m_ui->execAutoGain_Button),
          static_cast<QWidget*>(m_ui->integrationTime_Label), static_cast<QWidget*>(m_ui->integrationTime_Combo),
          static_cast<QWidget*>(m_ui->gainLevel_Label), static_cast<QWidget*>(m_ui->gainLevel_Combo)})
        if (w->isEnabled() != enable)
            w->setEnabled(enable);

    // Auto gain determines both values, so they are read again with each sample. Averaging is not,
    // and a number being typed into its spin box is not overwritten by a poll.
    if (DriverCall::run([&]() { return BKTHelper::getChannelIntegrationTime(m_sensor, index, m_current); }) == 0) {
        const QSignalBlocker blocker(m_ui->integrationTime_Combo);
        m_ui->integrationTime_Combo->setCurrentIndex(c.integrationTime);
    }
    if (DriverCall::run([&]() { return BKTHelper::getChannelGain(m_sensor, index, m_current); }) == 0) {
        const QSignalBlocker blocker(m_ui->gainLevel_Combo);
        m_ui->gainLevel_Combo->setCurrentIndex(c.gain);
    }
    if (index < m_output.outputChannels.size()) {
        // Taken from m_output, so the box shows the page's selection without another query.
        const bool output = m_output.outputChannels.at(index) != 0;
        if (m_ui->addToOutput_checkBox->isChecked() != output)
            m_ui->addToOutput_checkBox->setChecked(output);
    }
}

void DialogBKT5::onPollTimer()
{
    if (!m_sensor)
        return;
    QWidget* current = m_ui->BKT_tabWidget->currentWidget();
    // Compares pages and not indexes, because the overview page is inserted and removed at run
    // time.
    if (current == m_ui->tab) {
        // Asked with channel 0, after which all circles are redrawn; selectChannel asks for a
        // single channel.
        if (DriverCall::run([&]() { return BKTHelper::getStatus(m_sensor, 0, m_current); }) == 0)
            updateControlDisplay();
        updateMeasuredValues();
    } else if (current == m_ui->tab_3) {
        // While the autogain wait timer runs, the poll leaves the status alone. The timer is
        // tested first, so no query is sent in that case.
        if (!m_autogainWaitTimer->isActive() &&
            DriverCall::run([&]() { return BKTHelper::getStatus(m_sensor, 0, m_current); }) == 0)
            updateControlDisplay();
    } else if (current == m_ui->tab_2) {
        // The overview text is built from a fresh query on each poll, so this cost arises only
        // while its tab is open.
        const QString text =
            DriverCall::run([&]() { return BKTHelper::measuredValuesText(m_sensor, m_current, m_output, false); });
        m_ui->Overview_textBrowser->setHtml(text);
    }
}

void DialogBKT5::updateControlDisplay()
{
    QVector<QColor> channelColors;
    QVector<QColor> statusColors;
    // Exactly one entry per controller channel: the display ignores a vector whose size differs
    // from its own count, which initFromController sets to the same number.
    for (int i = 0; i < m_controllerChannels; ++i) {
        const BKTChannelSettings* c = i < m_current.channels.size() ? &m_current.channels[i] : nullptr;
        const int status = c ? c->status : -1;
        if (status >= 0 && status < m_controllerChannels) {
            // An output channel gets its status colour and a light ring. A channel without output
            // gets the deactivated colour and a dark ring, whatever its status.
            if (c->outputEnabled) {
                channelColors << m_statusColorMap[status];
                statusColors << QColor(200, 200, 200);
            } else {
                channelColors << m_statusColorMap[DeactivatedKey];
                statusColors << QColor(20, 20, 20);
            }
        } else {
            channelColors << m_statusColorMap[NotRetrievedKey];
            statusColors << QColor(200, 200, 200);
        }
    }
    m_controlDisplay->setChannelColor(channelColors);
    m_controlDisplay->setChannelStatusColor(statusColors);
    m_controlDisplay->update();
}

void DialogBKT5::updateColorValueCaptions()
{
    const QString space = m_ui->colorSpace_Combo->currentText();
    // Also covers a combo box without a selection, whose text is empty; the old captions then
    // stay.
    if (space.size() < 3)
        return;
    // A name is split into its first three letters, so XYZ gives X, Y and Z. For uvL the captions
    // are L, u' and v', because the lightness comes first there.
    const QStringList captions = space == QLatin1String("uvL")
                                     ? QStringList{QStringLiteral("L"), QStringLiteral("u'"), QStringLiteral("v'")}
                                     : QStringList{space.mid(0, 1), space.mid(1, 1), space.mid(2, 1)};
    QLabel* const labels[] = {m_ui->colorValue1_Caption, m_ui->colorValue2_Caption, m_ui->colorValue3_Caption};
    for (int i = 0; i < 3; ++i)
        if (labels[i]->text() != captions.at(i))
            labels[i]->setText(captions.at(i));
}

void DialogBKT5::onTabBarClicked()
{
    if (!m_sensor)
        return;
    // tabBarClicked also fires for the tab already shown, so clicking it again reads the settings
    // anew; currentChanged would not.
    const QString text =
        DriverCall::run([&]() { return BKTHelper::channelParametersText(m_sensor, m_current, false); });
    m_ui->whiteCorr_textBrowser->setHtml(text);
    reloadSettings();
}

void DialogBKT5::onCurrentTabChanged(int index)
{
    updateDisplayTitle(index);
}

void DialogBKT5::updateDisplayTitle(int tab)
{
    // The page is looked up because the same index can mean different pages, depending on whether
    // the overview tab is in. For the overview page or an invalid index the title stays.
    QWidget* page = m_ui->BKT_tabWidget->widget(tab);
    if (page == m_ui->tab_3)
        m_ui->groupBoxControlDisplay->setTitle(tr("Display of modulation states"));
    else if (page == m_ui->tab)
        m_ui->groupBoxControlDisplay->setTitle(tr("Display of transmitted channel states"));
}

void DialogBKT5::onDeveloperModeChanged(bool on)
{
    m_developerMode = on;
    QTabWidget* tabs = m_ui->BKT_tabWidget;
    // m_overviewTab is set exactly while the page is out of the tab widget, so a repeated "on"
    // inserts nothing twice. The count test does the same for a repeated "off".
    if (on && m_overviewTab) {
        tabs->insertTab(OverviewTab, m_overviewTab, tr("Overview"));
        m_overviewTab = nullptr;
    } else if (!on && tabs->count() > 2) {
        tabs->setCurrentIndex(OverviewTab);
        m_overviewTab = tabs->widget(OverviewTab);
        tabs->removeTab(OverviewTab);
        tabs->setCurrentIndex(ModulationTab);
    }
}

void DialogBKT5::setWhiteLED(int value)
{
    // Outside developer mode the click is dropped without a message.
    if (!m_developerMode || !m_sensor)
        return;
    const int result = DriverCall::run([&]() {
        return m_sensor->sendCommandInt(QStringLiteral("Set_WhiteLED"), QStringLiteral("SP_WhiteLED"), value);
    });
    showSensorError(result);
}

bool DialogBKT5::showSensorError(int result)
{
    // 0 means success throughout this class. The return value is true for success, so a caller can
    // stop on false.
    if (result != 0)
        emit showInfoWarningActionOverlay(QStringLiteral("DialogBKT5"), nullptr, false, tr("$SensorError$"),
                                          QStringLiteral("SensorError"), OverlayKombi::CriticalPriority, QString(),
                                          tr("Ok"));
    return result == 0;
}

void DialogBKT5::setStatusText(const QString& text, int type, bool force)
{
    StatusBar::instance()->setStatusText(text, static_cast<LogMessageType>(type), force, 5000);
}

bool DialogBKT5::currentChannelExists() const
{
    // Guards the index m_currentChannel - 1 that the edit slots use on m_current.channels.
    return m_sensor && m_currentChannel >= 1 && m_currentChannel <= m_current.channels.size();
}

void DialogBKT5::reportFailedSetter(const QString& command, const QString& errorText)
{
    setStatusText(tr("Command '%1' failed: %2").arg(command, errorText), LogError, false);
}

void DialogBKT5::onColorSpaceChanged(int index)
{
    if (!m_sensor || index == m_current.colorSpace)
        return;
    // The new value is stored before it is sent, and a failure replaces it with what the
    // controller reports. Choosing the value already held returns above without a command.
    m_current.colorSpace = index;
    QString error;
    if (DriverCall::run([&]() { return BKTHelper::setColorSpace(m_sensor, index, &error); }) != 0) {
        reportFailedSetter(QStringLiteral("Set_ColorSpace"), error);
        // What the controller holds; -1 when unreadable, so a new choice is sent.
        m_current.colorSpace = DriverCall::run([&]() { return BKTHelper::getColorSpace(m_sensor); });
        // Showing the old choice again must not count as a new one.
        const QSignalBlocker blocker(m_ui->colorSpace_Combo);
        m_ui->colorSpace_Combo->setCurrentIndex(m_current.colorSpace);
    }
    // Runs after success and after failure, so the captions match whatever the combo box now
    // shows.
    updateColorValueCaptions();
}

void DialogBKT5::onSampleRateEdited()
{
    const double value = m_ui->sampleRate_Spin->value();
    // editingFinished also comes when the box merely loses focus, so an unchanged rate is not
    // sent. The tolerance absorbs rounding between the spin box and the stored value.
    if (!m_sensor || std::fabs(value - m_current.sampleRate) < 1e-10)
        return;
    m_current.sampleRate = value;
    QString error;
    if (DriverCall::run([&]() { return BKTHelper::setSamplerate(m_sensor, value, &error); }) != 0) {
        reportFailedSetter(QStringLiteral("Set_Samplerate"), error);
        m_current.sampleRate = DriverCall::run([&]() { return BKTHelper::getSamplerate(m_sensor); });
        // If the rate cannot be read back either, the spin box keeps the rejected value while
        // m_current holds the unreadable result. The next edit then differs from it and is sent.
        if (m_current.sampleRate > 0) {
            const QSignalBlocker blocker(m_ui->sampleRate_Spin);
            m_ui->sampleRate_Spin->setValue(m_current.sampleRate);
        }
    }
}

void DialogBKT5::onIntegrationTimeChanged(int index)
{
    if (!currentChannelExists())
        return;
    BKTChannelSettings& c = m_current.channels[m_currentChannel - 1];
    if (c.integrationTime == index)
        return;
    c.integrationTime = index;
    QString error;
    if (DriverCall::run([&]() { return BKTHelper::setIntegrationTime(m_sensor, m_currentChannel, index, &error); }) !=
        0) {
        reportFailedSetter(QStringLiteral("Set_IntegrationTime"), error);
        // No index equals -1, so if reading back fails too, the next choice differs and is sent.
        // For example, going from 5 to 6 fails: the field becomes -1, showChannelSettings reads 5
        // and the combo box returns to 5.
        c.integrationTime = -1;
        showChannelSettings();
    }
}

void DialogBKT5::onGainChanged(int index)
{
    if (!currentChannelExists())
        return;
    BKTChannelSettings& c = m_current.channels[m_currentChannel - 1];
    if (c.gain == index)
        return;
    c.gain = index;
    QString error;
    if (DriverCall::run([&]() { return BKTHelper::setGain(m_sensor, m_currentChannel, index, &error); }) != 0) {
        reportFailedSetter(QStringLiteral("Set_Gain"), error);
        // The same fallback as for the integration time: -1 lets the same gain be chosen again,
        // and showChannelSettings brings back the controller's value.
        c.gain = -1;
        showChannelSettings();
    }
}

void DialogBKT5::onAveragingEdited()
{
    if (!currentChannelExists())
        return;
    BKTChannelSettings& c = m_current.channels[m_currentChannel - 1];
    const int value = m_ui->movingAveraging_Spin->value();
    // Leaving the box unchanged also ends editing, and that needs no command.
    if (c.averaging == value)
        return;
    c.averaging = value;
    QString error;
    if (DriverCall::run([&]() { return BKTHelper::setAveraging(m_sensor, m_currentChannel, value, &error); }) != 0) {
        reportFailedSetter(QStringLiteral("Set_Averaging"), error);
        // Marks the value as unknown until showChannelSettings has read it, so a repeated entry is
        // not taken for unchanged.
        c.averaging = -1;
        showChannelSettings();
    }
}

void DialogBKT5::onAddToOutputClicked()
{
    const int index = m_currentChannel - 1;
    if (m_sensor && index >= 0 && index < m_output.outputChannels.size() && index < m_current.channels.size()) {
        const int state = m_ui->addToOutput_checkBox->isChecked() ? 1 : 0;
        // Any stored value other than 0 counts as on, so a 3 and a checked box are equal and
        // nothing is sent.
        if ((m_output.outputChannels.at(index) != 0 ? 1 : 0) != state) {
            // The selection is held twice: m_output is what setOutput sends, and outputEnabled is
            // what updateControlDisplay and the last-signal check read. Both must change together.
            m_output.outputChannels[index] = state;
            m_current.channels[index].outputEnabled = state != 0;
            QString error;
            if (DriverCall::run([&]() { return BKTHelper::setOutput(m_sensor, m_output, &error); }) != 0) {
                reportFailedSetter(QStringLiteral("Set_Output"), error);
                // After a failure the controller's selection is read into both copies and the box
                // is set to match.
                DriverCall::run([&]() { return BKTHelper::getOutput(m_sensor, m_output, m_current); });
                if (index < m_output.outputChannels.size())
                    m_ui->addToOutput_checkBox->setChecked(m_output.outputChannels.at(index) != 0);
            }
        }
    }
    updateControlDisplay();
}

void DialogBKT5::onOutputSwitchClicked()
{
    // The pointers lead into m_output, so the loop below writes the members directly.
    const std::pair<QCheckBox*, int*> switches[] = {
        {m_ui->outputColorTemp_checkBox, &m_output.outputTemperature},
        {m_ui->outputWaveLen_checkBox, &m_output.outputWavelength},
        {m_ui->outputTimeStamp_checkBox, &m_output.outputTimestamp},
    };
    for (const auto& s : switches) {
        const int state = s.first->isChecked() ? 1 : 0;
        if ((*s.second != 0 ? 1 : 0) != state) {
            *s.second = state;
            // Nothing is sent here; suspend writes the selection when this flag is set. A click on
            // addToOutput_checkBox sends the whole of m_output and carries these switches along
            // earlier.
            m_outputChanged = true;
        }
    }
}

void DialogBKT5::onExecAutoGain()
{
    if (!m_sensor)
        return;
    showSensorError(DriverCall::run([&]() { return BKTHelper::autoGain(m_sensor, m_currentChannel); }));
    // Shows the integration time and gain that auto gain determined, and runs after an error as
    // well.
    selectChannel();
}

void DialogBKT5::onResetWhiteCorr()
{
    if (m_sensor)
        DriverCall::run([&]() { return BKTHelper::resetWhiteCorrFactor(m_sensor, m_currentChannel); });
}

// Help texts

void DialogBKT5::addHelpTexts()
{
    // retranslate calls this again, and without clearing, the entries would pile up in two
    // languages.
    clearWidgetHelpEntries(m_helpEntries);
    Ui_DialogBKT5* ui = m_ui;
    // Some controls, such as integrationTime_Combo, are listed twice with different texts. The
    // order of the combo boxes must be the same on each call, because retranslate matches the old
    // entries to the new ones by position.
    const std::pair<QWidget*, QString> entries[] = {
        {ui->integrationTime_Combo,
         tr("Set the hardware integration time. &lt;num&gt; can range from 0 to 14, the integration time is "
            "2^&lt;num&gt; ms, i.e. the maximum integration time is 16384 ms. ")},
        {ui->gainLevel_Combo, tr("Set the hardware gain level. There are 12 gain levels ranging from 0 to 11. The gain "
                                 "level is 2^&lt;num&gt;, i.e. the maximum gain is 2048x. ")},
        {ui->movingAveraging_Spin, tr("Enable a moving average over the last &lt;num&gt; values.")},
        {ui->colorSpace_Combo, tr("The color values are transformed with the given color space.")},
        {ui->sampleRate_Spin, tr("Desired datarate.")},
        {ui->outputColorTemp_checkBox,
         tr("Activates the color temperature output for the transferred color channels.")},
        {ui->outputWaveLen_checkBox,
         tr("Activates the dominant wave length output for the transferred color channels.")},
        {ui->outputTimeStamp_checkBox, tr("Activates the time stamp output for the transferred color channels.")},
        {ui->colorValEdit_1, tr("Displays the current color value 1 of the selected color channel. The value is "
                                "calculated using the current color space.")},
        {ui->colorValEdit_2, tr("Displays the current color value 2 of the selected color channel. The value is "
                                "calculated using the current color space.")},
        {ui->colorValEdit_3, tr("Displays the current color value 3 of the selected color channel. The value is "
                                "calculated using the current color space.")},
        {ui->waveLengthEdit, tr("Displays the dominant wave length in nm.")},
        {ui->temperatureEdit, tr("Displays the color temperature in Kelvin.")},
        {ui->timeStampEdit, tr("Displays the acquisition time of the latest color in ms since sensor start.")},
        {ui->integrationTime_Combo, tr("The integration time should be set by using the autogain button.")},
        {ui->gainLevel_Combo, tr("The gain should be set by using the autogain function button.")},
        {ui->movingAveraging_Spin, tr("Calulates a moving average over the given number of samples.")},
        {ui->addToOutput_checkBox, tr("Add the current channel to the continuous RS422 output.")},
        {ui->execAutoGain_Button,
         tr("Executes auto gain for the current channel, which determines the integration time and gain.")},
        {ui->resetWhiteCorr_Button, tr("Resets the automatic modulation for the current channel.")},
        {ui->parameterManagement_GroupCombo->comboBox(), tr("Sets the storage parameter type.")},
        {ui->loadSettings_Button, tr("Drop all changes and load the stored measurement settings.")},
        {ui->storePersistent_Button, tr("Saves the sensor settings persistently in the controller flash.")},
        {ui->correctionChannel_comboBox, tr("Sets the channel for which the modulation will be calculated.")},
        {ui->startColorCorrSetup_Button,
         tr("Saves the current setup into the sensor flash and starts the modulation wizard.You can use the cancel "
            "button to stop the wizard and load the previously saved setup.")},
        {ui->startColorCorrStep2_Button, tr("Starts the dark correction.")},
        {ui->startColorCorrStep3_Button,
         tr("Calculates the modulation level according to the given reference percent value.")},
        {ui->ledOnButton, tr("A green check indicates the step is completed.")},
        {ui->ledOffButton, tr("A green check indicates the step is completed.")},
        {ui->ledOnButton_2, tr("A green check indicates the step is completed.")},
        {ui->colorCorrectionSetupCancel_Button,
         tr("Cancels the modulation wizard and restores the previously saved settings.")},
    };
    for (const auto& entry : entries)
        addWidgetHelpEntry(m_helpEntries, entry.first, QString(), QString(), entry.second);
    // Both tabs' help lines show the same text.
    m_helpDisplay.setHelpLabels({m_ui->helpText, m_ui->helpText_3});
    m_helpDisplay.install(this);
}

bool DialogBKT5::eventFilter(QObject* watched, QEvent* event)
{
    // The help display only watches; its result is not used, and the base class decides whether
    // the event goes on.
    m_helpDisplay.filter(watched, event);
    return SorvexPluginWidget::eventFilter(watched, event);
}

void DialogBKT5::retranslate()
{
    // The combo boxes are found through the help entries. Their signals stay blocked and their
    // indexes are kept while the texts change, so a language change sends no command to the
    // controller.
    QVector<std::pair<QComboBox*, int>> kept;
    for (const WidgetHelpEntry& entry : m_helpEntries.entries()) {
        if (auto* combo = qobject_cast<QComboBox*>(entry.widget)) {
            combo->blockSignals(true);
            kept.append({combo, combo->currentIndex()});
        }
    }
    m_ui->retranslateUi(this);
    // retranslateUi sets the texts from the form again, so the title that depends on the tab has
    // to follow it.
    updateDisplayTitle(m_ui->BKT_tabWidget->currentIndex());
    addHelpTexts();
    int next = 0;
    for (const WidgetHelpEntry& entry : m_helpEntries.entries()) {
        auto* combo = qobject_cast<QComboBox*>(entry.widget);
        if (!combo || next >= kept.size())
            continue;
        // Both loops visit the combo boxes in the same order, so the next kept index belongs to
        // this one. A box listed twice is set again to the index it already has, which emits
        // nothing even though its signals are back on.
        combo->setCurrentIndex(kept.at(next++).second);
        combo->blockSignals(false);
    }
    // Entries the new list no longer has still get their signals back.
    for (; next < kept.size(); ++next)
        kept.at(next).first->blockSignals(false);
    // These items are made with tr in code and not in the form, so retranslateUi does not renew
    // them.
    fillChannelComboBox(m_ui->correctionChannel_comboBox, {tr("Activated Channels"), tr("All Channels")});
    fillChannelComboBox(m_ui->channelManagement_GroupCombo->comboBox(), {});
    updateColorValueCaptions();
}

// Page settings

void DialogBKT5::loadSettings()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("DialogBKT"));
    m_modulationLevel = settings.value(QStringLiteral("BKT-Modulation"), 80.0).toDouble();
    m_ui->ModulationLevel_dSpin->setValue(m_modulationLevel);
    const std::pair<int, XJQtColorButton*> buttons[] = {
        {0, m_ui->colorButtonStatusError},
        {1, m_ui->colorButtonStatusAutogain},
        {2, m_ui->colorButtonStatusOverflow},
        {3, m_ui->colorButtonStatusConfigure},
        {4, m_ui->colorButtonStatusMeasure},
        {NotRetrievedKey, m_ui->colorButtonStatusNotRetrieved},
        {DeactivatedKey, m_ui->colorButtonStatusDeactivated},
    };
    for (const auto& b : buttons) {
        const int key = b.first;
        // key is captured by value because the loop variable is gone when the button is used.
        connect(b.second, &XJQtColorButton::colorChanged, this, [this, key](const QColor& color) {
            m_statusColorMap[key] = color;
            updateControlDisplay();
        });
    }
    for (const auto& b : buttons) {
        // The default colour is used when nothing is stored. A stored value that is not a colour
        // gives an invalid QColor instead.
        const QVariant stored =
            settings.value(QStringLiteral("StatusColor_%1").arg(b.first), defaultStatusColor(b.first));
        const QColor color = stored.canConvert<QColor>() ? stored.value<QColor>() : QColor();
        m_statusColorMap[b.first] = color;
        // The map is filled directly above; without the blocker, each setColor would also call
        // updateControlDisplay while the page is still being built.
        const QSignalBlocker blocker(b.second);
        b.second->setColor(color);
    }
    settings.endGroup();
}

void DialogBKT5::saveSettings()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("DialogBKT"));
    // Group and key names must match those in loadSettings. The level is taken from the spin box,
    // so the latest edit is saved.
    settings.setValue(QStringLiteral("BKT-Modulation"), m_ui->ModulationLevel_dSpin->value());
    // Covers the keys from 0 up to DeactivatedKey, so a new status key must lie in this range to
    // be saved. value returns an invalid colour for a missing key and adds nothing to the map.
    for (int key = 0; key <= DeactivatedKey; ++key)
        settings.setValue(QStringLiteral("StatusColor_%1").arg(key), m_statusColorMap.value(key));
    settings.endGroup();
}
