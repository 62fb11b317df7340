#include "Dialogs/KH168x/DialogKH168x.h"
#include "Dialogs/KH168x/DialogKH168xParameters.h"
#include "Dialogs/KH168x/DialogKH168xState.h"

#include "Dialogs/KH168x/FractionalSlider.h"
#include "Dialogs/KH168x/PixmapTextOverlayWidget.h"
#include "Dialogs/KH168x/ui_DialogKH168x.h"

#include "DAQ/sensordaqhandler.h"
#include "General/ConnectedSensorInfo.h"
#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"
#include "General/SensorViaQJ4618.h"
#include "General/SharedWidgetManager.h"

#include "Flankpane/flankpane.h"
#include "Kestrine/xjqtbufferedchannel.h"
#include "Lumbrin/xjqtlinearizationplot.h"
#include "Lumbrin/xjqtnumberlabel.h"

#include "NivoraQt/SensorInstance.h"
#include "NivoraQt/StreamDescription.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSettings>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr int kPollIntervalMs = 200;
constexpr double kDiagnosisMs = 5000.0;

const char* const kKey = "DialogKH168x";

int registerMenuMetaType()
{
    static const int id =
        qRegisterMetaType<DialogKH168xMenuControl::MENU_CLICKED>("DialogKH168xMenuControl::MENU_CLICKED");
    return id;
}

}  // namespace

DialogKH168x::DialogKH168x(ManagedSensorInstance* instance, SharedWidgetManager* manager, SensorViaQJ4618* qj4618Reader,
                           QWidget* parent)
    : SorvexPluginWidget(manager, parent),
      m_ui(new Ui_DialogKH168x),
      m_state(std::make_unique<kh168x::PageState>()),
      m_sensorInstance(instance),
      m_qj4618(qj4618Reader),
      m_rows(SettingsKit::ParameterExchange([this]() { return sensor(); })),
      m_quiet([this]() { return sensor(); }, lcConfiguration(),
              [](const SettingsKit::ParameterKey&, const QVariant&, int, const QString&) {})
{
    registerMenuMetaType();
    m_ui->setupUi(this);

    for (QPushButton* mark : {m_ui->pushButtonPoint1Set, m_ui->pushButtonPoint2Set, m_ui->pushButtonPoint3Set})
        mark->hide();
    setPointWidgetsEnabled(false);
    m_ui->pushButtonCalculate->setEnabled(false);
    resetFieldLinearizationStatus();

    m_ui->xjqtBufferedChannelSignal->installEventFilter(this);
    m_ui->labelOutputTypeImage->installEventFilter(this);
    m_ui->scrollAreaSignalProcessing->viewport()->installEventFilter(this);

    m_outputStream = m_sensorInstance ? m_sensorInstance->getService<SignalOutputStream>() : nullptr;
    if (m_outputStream) {
        m_outputStream->addSink(this);
        connect(m_outputStream, &SignalOutputStream::daqStopped, this,
                &DialogKH168x::onDataTransmissionDiagnosisStopped);
    }

    XJQtLinearizationPlot* plot = m_ui->xjqtLinearizationPlot;
    plot->setShowXLabels(true);
    plot->setShowMinMaxYLabels(false);
    plot->setX1RelativePosition(0.0);
    plot->setX2RelativePosition(1.0);
    plot->setMinYRelativePosition(0.0);
    plot->setMaxYRelativePosition(1.0);
    plot->setShowCurrentValue(true);

    m_durationUnitCombos.insert(m_ui->doubleSpinBoxPeakToPeak, m_ui->comboBoxPeakToPeakUnit);
    m_durationUnitCombos.insert(m_ui->doubleSpinBoxDelayTime, m_ui->comboBoxDelayTimeUnit);
    m_durationUnitCombos.insert(m_ui->doubleSpinBoxHoldTime, m_ui->comboBoxHoldTimeUnit);
    m_pointSpinBoxes = {m_ui->doubleSpinBoxPoint1, m_ui->doubleSpinBoxPoint2, m_ui->doubleSpinBoxPoint3};
    m_pointButtons = {m_ui->pushButtonPoint1, m_ui->pushButtonPoint2, m_ui->pushButtonPoint3};
    m_pointSetMarks = {m_ui->pushButtonPoint1Set, m_ui->pushButtonPoint2Set, m_ui->pushButtonPoint3Set};
    m_collapsibleSections = {
        {QStringLiteral("detectorSettingsCollapsed"), m_ui->flankpaneDetectorSettings},
        {QStringLiteral("limitTypeSettingsCollapsed"), m_ui->flankpaneLimitTypeSettings},
        {QStringLiteral("timeConditionSettingsCollapsed"), m_ui->flankpaneTimeConditionSettings},
        {QStringLiteral("outputTypeSettingsCollapsed"), m_ui->flankpaneOutputTypeSettings},
        {QStringLiteral("presetSettingsCollapsed"), m_ui->flankpanePresetSettings},
        {QStringLiteral("filterConfigurationCollapsed"), m_ui->flankpaneFilterConfiguration},
        {QStringLiteral("dataFormatSettingsCollapsed"), m_ui->flankpaneDataFormat},
        {QStringLiteral("temperatureThresholdSettingsCollapsed"), m_ui->flankpaneTemperatureThresholds},
    };

    m_cutoffSliderWrapper = new SliderWrapper(m_ui->sliderCutoffFrequency, this);
    m_analogRateSlider = new FractionalSlider(80000.0, 4096, Qt::Horizontal, this);
    m_analogRateSlider->setObjectName(QStringLiteral("analogRateSlider"));
    m_analogRateSlider->setToolTip(
        tr("Note: At minimum this value should be greater than twice the cutoff frequency. However, a value greater "
           "than or equal to 10x cutoff frequency is recommended."));
    m_ui->horizontalLayoutAnalogMeasrateSlider->addWidget(m_analogRateSlider);
    m_analogRateSliderWrapper = new SliderWrapper(m_analogRateSlider, this);

    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(255, 255, 255, 255));
    setPalette(background);
    setAutoFillBackground(true);

    m_pollTimer = new QTimer(this);
    m_pollTimer->setInterval(kPollIntervalMs);
    m_pollTimer->setTimerType(Qt::CoarseTimer);
    // A tick that comes while a command is pending waits for it.
    DriverCall::connectTimer(m_pollTimer, this, [this]() { pollDistance(); });

    connectUiSignals();
    connectScalingSignals();
    connectRateSignals();
    connectSimulationSignals();
    if (m_qj4618)
        connect(m_qj4618.data(), &SensorViaQJ4618::allUpdated, this, &DialogKH168x::UpdateDialogValues);

    if (manager)
        manager->findWidget<ConnectedSensorInfo>(this, QString(), nullptr);
    m_menu = new DialogKH168xMenuControl(nullptr);
    connect(m_menu, &DialogKH168xMenuControl::menuItemClicked, this, &DialogKH168x::onShowSelectedTab);
    if (manager)
        manager->adoptWidget(this, m_menu);

    buildParameterRows();
    connectParameterRows();

    if (NivoraQt::SensorInstance* instanceSensor = sensor()) {
        const QString key = QStringLiteral("IP_Baudrate");
        m_baudRate = instanceSensor->sensorInformationValue(1, key).toInt();
        // A head on the sensor bus reports no rate of its own: the bus's rate is the link's.
        if (m_baudRate <= 0)
            m_baudRate = instanceSensor->openParameters().value(key).toInt();
    }
    m_ui->labelCurrentBaudrateValue->setText(QStringLiteral("%1 Bd.").arg(m_baudRate));

    setOutputTypeImageText();
    loadSettings();
}

DialogKH168x::~DialogKH168x()
{
    saveSettings();
    m_pollTimer->stop();
    if (SignalOutputStream* stream = m_sensorInstance ? m_sensorInstance->getService<SignalOutputStream>() : nullptr)
        stream->removeSink(this);
    delete m_ui;
    m_ui = nullptr;
    clearWidgetHelpEntries(m_widgetEntries);
}

NivoraQt::SensorInstance* DialogKH168x::sensor() const
{
    return m_sensorInstance ? m_sensorInstance->sensorInstance() : nullptr;
}

QString DialogKH168x::title()
{
    return tr("Settings");
}

void DialogKH168x::connectUiSignals()
{
    connect(m_ui->pushButtonCreateEditFieldLinearization, &QPushButton::clicked, this,
            [this](bool checked) { setFieldLinearizationEditMode(checked, true); });
    for (int k = 0; k < 3; ++k) {
        QPushButton* button = m_pointButtons[k];
        connect(button, &QPushButton::clicked, this, [this, button]() { setFieldLinearizationPoint(button); });
    }
    const QPushButton* resets[] = {m_ui->pushButtonResetPoint1, m_ui->pushButtonResetPoint2,
                                   m_ui->pushButtonResetPoint3};
    for (int k = 0; k < 3; ++k)
        connect(resets[k], &QPushButton::clicked, this, [this, k]() { setDefaultPointValues(k + 1); });
    connect(m_ui->pushButtonDiagnosis, &QPushButton::clicked, this, &DialogKH168x::startDiagnosis);
    connect(m_ui->checkBoxTransmitTemperature, &QCheckBox::stateChanged, this, &DialogKH168x::onTemperatureFlagChanged);
    const auto unitChanged = QOverload<int>::of(&QComboBox::currentIndexChanged);
    for (QComboBox* unit : {m_ui->comboBoxPeakToPeakUnit, m_ui->comboBoxDelayTimeUnit, m_ui->comboBoxHoldTimeUnit})
        connect(unit, unitChanged, this, &DialogKH168x::onDurationUnitChanged);
    const auto valueChanged = QOverload<double>::of(&QDoubleSpinBox::valueChanged);
    for (QDoubleSpinBox* box : m_pointSpinBoxes)
        connect(box, valueChanged, this, [this, box]() { onPointValueChanged(box); });
    // An end of edit that comes while a command is pending runs after it.
    connect(m_cutoffSliderWrapper, &SliderWrapper::editingFinished, this, [this]() {
        const auto work = [this]() { OnLeaveWidget(m_cutoffSliderWrapper); };
        if (!DriverCall::deferWhilePending(m_cutoffSliderWrapper, this, work))
            work();
    });
    connect(m_analogRateSliderWrapper, &SliderWrapper::editingFinished, this, [this]() {
        const auto work = [this]() { onAnalogRateChosen(); };
        if (!DriverCall::deferWhilePending(m_analogRateSliderWrapper, this, work))
            work();
    });
    connect(m_ui->sliderCutoffFrequency, &QSlider::valueChanged, this, &DialogKH168x::showCutoffFrequencyText);
    connect(m_analogRateSlider, &FractionalSlider::fractionalValueChanged, this,
            &DialogKH168x::showAnalogMeasuringRate);
}

void DialogKH168x::showCutoffFrequencyText()
{
    const int position = m_ui->sliderCutoffFrequency->value();
    if (position >= 0 && position < m_state->m_cutoffFrequencyTexts.size())
        m_ui->labelCurrentCutoffFrequency->setText(m_state->m_cutoffFrequencyTexts.at(position));
}

void DialogKH168x::showAnalogMeasuringRate(double rate)
{
    m_ui->labelAnalogMeasRate->setText(locale().toString(rate, 'f', 0) + QStringLiteral(" Hz"));
}

bool DialogKH168x::eventFilter(QObject* watched, QEvent* event)
{
    if (filterSimulationEvent(watched, event))
        return true;
    return SorvexPluginWidget::eventFilter(watched, event);
}

// --- tabs ----------------------------------------------------------------------

void DialogKH168x::onShowSelectedTab(DialogKH168xMenuControl::MENU_CLICKED menuItem)
{
    const int tab = int(menuItem);
    if (tab < 0 || tab >= m_ui->stackedWidget->count()) {
        qCWarning(lcConfiguration) << "invalid tab index" << tab;
        return;
    }
    m_pendingTab = tab;
    if (m_currentTab == 0 && tab != 0 && m_fieldLinearizationActive) {
        emit showInfoWarningActionOverlay(
            QString::fromLatin1(kKey), nullptr, false,
            tr("Warning: The field linearization that has already been started will be aborted.<br>In order to save "
               "the field linearization, click on \"Calculate and Activate\"."),
            QStringLiteral("FieldLinearization"), OverlayKombi::OverlayPriority(3), tr("Cancel"), tr("Continue"));
        return;
    }
    m_ui->stackedWidget->setCurrentIndex(tab);
    if (m_sharedWidgetManager) {
        for (QWidget* shared : m_sharedWidgetManager->sharedWidgets()) {
            if (auto* menu = qobject_cast<DialogKH168xMenuControl*>(shared)) {
                const QSignalBlocker blocker(menu);
                menu->selectMenuItem(menuItem);
                break;
            }
        }
    }
    if (tab != 0) {
        stopDistancePolling();
        if (tab == 3) {
            rebuildCutoffFrequencyList();
            updateBandwidthFactor();
        }
    } else {
        resetFieldLinearizationStatus();
        hidePointSetMarks(0);
        readFieldLinearizationPoints();
        applyFieldLinearizationType(m_state->m_fieldLinearizationType);
        updateAnalogDiagram();
        startDistancePolling();
    }
    m_currentTab = tab;
}

void DialogKH168x::onInfoWarningAccepted(QString key, QString additionalInfo)
{
    if (key != QLatin1String(kKey))
        return;
    if (additionalInfo == QLatin1String("FieldLinearization")) {
        setFieldLinearizationEditMode(false, true);
        onShowSelectedTab(DialogKH168xMenuControl::MENU_CLICKED(m_pendingTab));
    }
}

void DialogKH168x::onInfoWarningCanceled(QString key, QString additionalInfo)
{
    if (key != QLatin1String(kKey))
        return;
    if (additionalInfo == QLatin1String("FieldLinearization"))
        onShowSelectedTab(DialogKH168xMenuControl::FIELD_LINEARIZATION);
    else if (additionalInfo == QLatin1String("Diagnosis"))
        finishDiagnosis();
}

// --- distance polling ------------------------------------------------------------

void DialogKH168x::startDistancePolling()
{
    if (m_pollTimerId != 0)
        return;
    m_ui->xjqtNumberLabelCurrentValue->setToolTip(QString());
    findTransmittedChannels();
    if (m_valuesPerFrame < 1 || m_distanceChannel < 0)
        return;
    m_pollTimer->start();
    m_pollTimerId = m_pollTimer->timerId();
}

void DialogKH168x::stopDistancePolling()
{
    if (m_pollTimerId == 0)
        return;
    m_valuesPerFrame = 0;
    m_distanceChannel = -1;
    m_pollTimer->stop();
    m_pollTimerId = 0;
    m_ui->xjqtLinearizationPlot->setCurrentX(-DBL_MAX);
    m_ui->xjqtLinearizationPlot->setCurrentY(-DBL_MAX);
}

void DialogKH168x::pollDistance()
{
    NivoraQt::SensorInstance* instanceSensor = sensor();
    if (!instanceSensor || m_valuesPerFrame < 1 || m_distanceChannel < 0)
        return;
    const int frameWidth = m_valuesPerFrame;
    const int channel = m_distanceChannel;
    QVector<double> values;
    const bool got = DriverCall::run([&]() {
        if (instanceSensor->sensorCommand(QStringLiteral("Get_Measure")) != 0)
            return false;
        int available = 0;
        if (instanceSensor->dataAvail(&available) != 0 || available <= 0)
            return false;
        values.resize(available);
        double timeStamp = 0.0;
        return instanceSensor->transferData(&values, &timeStamp) == 0;
    });
    const int n = values.size();
    if (!got || n < frameWidth)
        return;
    // The last complete frame: a trailing partial frame is not one.
    const int index = (n / frameWidth - 1) * frameWidth + channel;
    if (index >= n)
        return;
    m_currentDistance = values.at(index);
    m_ui->xjqtNumberLabelCurrentValue->setValue(m_currentDistance, 3);
    XJQtLinearizationPlot* plot = m_ui->xjqtLinearizationPlot;
    if (m_state->m_analogSlope > kUnknown && m_state->m_analogOffset > kUnknown) {
        plot->setCurrentX(m_currentDistance);
        plot->setCurrentY(m_state->m_analogSlope * m_currentDistance + m_state->m_analogOffset);
    } else {
        plot->setCurrentX(DBL_MAX);
        plot->setCurrentY(DBL_MAX);
    }
}

// --- settings --------------------------------------------------------------------

void DialogKH168x::loadSettings()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("SensorType_%1").arg(sensor() ? sensor()->sensorType() : 0));
    const QString tab = settings.value(QStringLiteral("currentTab"), QStringLiteral("pageLimitMonitoring")).toString();
    for (int i = 0; i < m_ui->stackedWidget->count(); ++i) {
        if (m_ui->stackedWidget->widget(i)->objectName() == tab)
            m_currentTab = i;
    }
    for (const auto& section : m_collapsibleSections)
        section.second->setCollapsed(settings.value(section.first, section.second->collapsed()).toBool(), false);
    m_ui->comboBoxPeakToPeakUnit->setCurrentIndex(settings.value(QStringLiteral("peakToPeakTimeUnit"), 0).toInt());
    m_ui->comboBoxDelayTimeUnit->setCurrentIndex(settings.value(QStringLiteral("delayTimeUnit"), 0).toInt());
    m_ui->comboBoxHoldTimeUnit->setCurrentIndex(settings.value(QStringLiteral("holdTimeUnit"), 0).toInt());
}

void DialogKH168x::saveSettings()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("SensorType_%1").arg(sensor() ? sensor()->sensorType() : 0));
    // The tab the page shows, or would show at its first resume: a page
    // never opened keeps the stored choice.
    QWidget* shown = m_ui->stackedWidget->widget(m_currentTab);
    settings.setValue(QStringLiteral("currentTab"),
                      (shown ? shown : m_ui->stackedWidget->currentWidget())->objectName());
    for (const auto& section : m_collapsibleSections)
        settings.setValue(section.first, section.second->collapsed());
    settings.setValue(QStringLiteral("peakToPeakTimeUnit"), m_ui->comboBoxPeakToPeakUnit->currentIndex());
    settings.setValue(QStringLiteral("delayTimeUnit"), m_ui->comboBoxDelayTimeUnit->currentIndex());
    settings.setValue(QStringLiteral("holdTimeUnit"), m_ui->comboBoxHoldTimeUnit->currentIndex());
}

// --- plug-in operations ----------------------------------------------------------

void DialogKH168x::enableDemoMode()
{
    m_demoMode = true;
    SetDialogParamValue(QString::number(kh168x::DetectorType), QStringLiteral("1"), MapContainerList::Read, QString(),
                        QString(), QString());
    SetDialogParamValue(QString::number(kh168x::LimitType), QStringLiteral("0"), MapContainerList::Read, QString(),
                        QString(), QString());
}

void DialogKH168x::suspend()
{
    stopDistancePolling();
    if (m_qj4618)
        m_qj4618->refreshBlocks();
}

void DialogKH168x::resume()
{
    if (SignalOutputStream* stream = m_sensorInstance ? m_sensorInstance->getService<SignalOutputStream>() : nullptr)
        stream->stopDAQ();
    if (NivoraQt::SensorInstance* instanceSensor = sensor()) {
        double rate = 0.0;
        const QVariantMap answers{{QStringLiteral("SA_Measrate"), QVariant::fromValue<double*>(&rate)}};
        DriverCall::run([&]() {
            return int(instanceSensor->sendCommandWithParameters(QStringLiteral("Get_Samplerate"), QVariantMap(),
                                                                 answers, nullptr, 1));
        });
        m_quiet.write(kh168x::key(kh168x::Reload), QStringLiteral("1"));
    }
    refreshAllValues();
    onShowSelectedTab(DialogKH168xMenuControl::MENU_CLICKED(m_currentTab));
    if (m_demoMode)
        m_valuesLoaded = true;
}

void DialogKH168x::retranslate()
{
    buildParameterRows();
    setOutputTypeImageText();
    m_ui->retranslateUi(this);
    updateActivateButtonText();
    updateCreateEditButtonText();
    m_analogRateSlider->setToolTip(
        tr("Note: At minimum this value should be greater than twice the cutoff frequency. However, a value greater "
           "than or equal to 10x cutoff frequency is recommended."));
    applyLimitTypeRules(m_state->m_limitType);
}

// --- sink and diagnosis ----------------------------------------------------------

void DialogKH168x::setChannelInfos(const ChannelInfos& channelInfos)
{
    m_channelInfos = channelInfos;
}

void DialogKH168x::writeBuffer(const XJDataBuffer& buffer)
{
    if (!m_diagnosisRunning)
        return;
    // The stop waits until the block is walked: the stream is inside its
    // forwarding while it hands us the block.
    m_inBlock = true;
    m_stopAfterBlock = false;
    for (const SignalSample& sample : buffer) {
        writeSample(sample);
        if (!m_diagnosisRunning)
            break;
    }
    m_inBlock = false;
    if (m_stopAfterBlock) {
        m_stopAfterBlock = false;
        if (m_outputStream)
            m_outputStream->stopDAQ();
    }
}

void DialogKH168x::writeSample(const SignalSample& sample)
{
    if (!m_diagnosisRunning)
        return;
    m_diagSampleCount += 1;
    if (m_diagStartTime == 0.0)
        m_diagStartTime = sample.timestamp;
    m_diagElapsed = sample.timestamp - m_diagStartTime;
    if (m_diagElapsed >= kDiagnosisMs)
        finishDiagnosis();
}

void DialogKH168x::runAutomaticSetup()
{
    if (NivoraQt::SensorInstance* instanceSensor = sensor()) {
        DriverCall::run([&]() {
            instanceSensor->sendCommandSetParameters(QStringLiteral("Automatic_Setup"),
                                                     QVariantMap{{QStringLiteral("CP_AutomaticMode"), 1}});
            instanceSensor->sensorCommand(QStringLiteral("Clear_Buffers"));
        });
    }
    m_automaticSetupPending = false;
}

void DialogKH168x::findTransmittedChannels()
{
    if (m_automaticSetupPending)
        runAutomaticSetup();
    m_distanceChannel = -1;
    m_counterChannel = -1;
    NivoraQt::SensorInstance* instanceSensor = sensor();
    if (!instanceSensor)
        return;
    NivoraQt::TransmittedDataInfo info;
    DriverCall::run([&]() { return int(instanceSensor->transmittedDataInfo(&info, nullptr, false)); });
    m_valuesPerFrame = info.signalDescriptions.size();
    for (int i = 0; i < info.signalDescriptions.size(); ++i) {
        const NivoraQt::SignalDescription& signal = info.signalDescriptions.at(i);
        if (ChannelInfos::unitFromString(signal.scaledUnit) != ChannelInfos::NoUnit)
            m_distanceChannel = i;
        else if (signal.scaledName.contains(QLatin1String("Counter")))
            m_counterChannel = i;
    }
}

void DialogKH168x::startDiagnosis()
{
    m_automaticSetupPending = true;
    findTransmittedChannels();
    m_automaticSetupPending = false;
    if (m_valuesPerFrame < 1 || m_counterChannel < 0)
        return;
    emit showInfoWarningActionOverlay(QString::fromLatin1(kKey), nullptr, false, tr("Diagnosis is running..."),
                                      QStringLiteral("Diagnosis"), OverlayKombi::OverlayPriority(3), tr("Stop"),
                                      QString());
    QCoreApplication::processEvents();
    m_diagnosisRunning = true;
    if (m_outputStream)
        m_outputStream->startDAQ(1);
}

void DialogKH168x::finishDiagnosis()
{
    const double rate = m_state->m_measuringRate;
    if (m_diagElapsed > 0.0 && rate > 0.0) {
        const double received = m_diagSampleCount / (m_diagElapsed / 1000.0);
        m_ui->labelDiagnosisDataRate->setText(
            tr("%1 Hz / %2 Hz").arg(QString::number(received, 'g', 6), QString::number(rate, 'g', 6)));
        m_ui->labelReceivedEveryNthFrame->setText(tr("n = %1").arg(QString::number(rate / received, 'f', 2)));
    } else {
        m_ui->labelDiagnosisDataRate->setText(tr("-- Hz / %1 Hz").arg(QString::number(rate, 'g', 6)));
        m_ui->labelReceivedEveryNthFrame->setText(tr("n = --"));
    }
    m_diagStartTime = 0.0;
    m_diagElapsed = 0.0;
    m_diagSampleCount = 0;
    const bool wasRunning = m_diagnosisRunning;
    // Cleared before the stop: the stop's daqStopped must find it ended.
    m_diagnosisRunning = false;
    if (!wasRunning || !m_outputStream)
        return;
    if (m_inBlock)
        m_stopAfterBlock = true;
    else
        m_outputStream->stopDAQ();
}

void DialogKH168x::onDataTransmissionDiagnosisStopped()
{
    // Stopped elsewhere: the diagnosis ends with what it counted, so a later
    // acquisition is neither counted nor stopped here.
    if (m_diagnosisRunning) {
        m_diagnosisRunning = false;
        finishDiagnosis();
    }
    emit hideOverlay(OverlayKombi::OverlayType(1), QString::fromLatin1(kKey), QStringLiteral("Diagnosis"));
}
