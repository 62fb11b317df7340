#include "Dialogs/KH168x/DialogKH168x.h"
#include "Dialogs/KH168x/DialogKH168xParameters.h"
#include "Dialogs/KH168x/DialogKH168xPrivate.h"

#include "Dialogs/KH168x/FractionalSlider.h"
#include "Dialogs/KH168x/PixmapTextOverlayWidget.h"
#include "ui_DialogKH168x.h"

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

// The fonts the form file cannot hold. The program's style makes a
// section's title larger, and its content would take that size too: the
// content keeps the application's text size. The current value gets its
// font as a widget: XJQtNumberLabel's own font property would restyle the
// digits, which keep theirs.
void setFormFonts(QWidget* page, Ui_DialogKH168x* ui)
{
    for (Flankpane* section : page->findChildren<Flankpane*>()) {
        if (QWidget* content = section->containerWidget()) {
            QFont regular;
            regular.setPointSizeF(QApplication::font().pointSizeF());
            content->setFont(regular);
        }
    }
    QWidget* current = ui->xjqtNumberLabelCurrentValue;
    QFont font = current->font();
    font.setPointSize(12);
    font.setBold(true);
    current->setFont(font);
}

}  // namespace

DialogKH168x::DialogKH168x(ManagedSensorInstance* instance, SharedWidgetManager* manager, SensorViaQJ4618* qj4618Reader,
                           QWidget* parent)
    : SorvexPluginWidget(manager, parent), d(std::make_unique<Private>(this, instance, qj4618Reader))
{
    registerMenuMetaType();
    d->m_ui->setupUi(this);
    setFormFonts(this, d->m_ui);

    for (QPushButton* mark : {d->m_ui->pushButtonPoint1Set, d->m_ui->pushButtonPoint2Set, d->m_ui->pushButtonPoint3Set})
        mark->hide();
    d->setPointWidgetsEnabled(false);
    d->m_ui->pushButtonCalculate->setEnabled(false);
    d->resetFieldLinearizationStatus();

    d->m_ui->xjqtBufferedChannelSignal->installEventFilter(this);
    d->m_ui->labelOutputTypeImage->installEventFilter(this);
    d->m_ui->scrollAreaSignalProcessing->viewport()->installEventFilter(this);

    d->m_outputStream = d->m_sensorInstance ? d->m_sensorInstance->getService<SignalOutputStream>() : nullptr;
    if (d->m_outputStream) {
        d->m_outputStream->addSink(this);
        connect(d->m_outputStream, &SignalOutputStream::daqStopped, this,
                &DialogKH168x::onDataTransmissionDiagnosisStopped);
    }

    XJQtLinearizationPlot* plot = d->m_ui->xjqtLinearizationPlot;
    plot->setShowXLabels(true);
    plot->setShowMinMaxYLabels(false);
    plot->setX1RelativePosition(0.0);
    plot->setX2RelativePosition(1.0);
    plot->setMinYRelativePosition(0.0);
    plot->setMaxYRelativePosition(1.0);
    plot->setShowCurrentValue(true);

    d->m_durationUnitCombos.insert(d->m_ui->doubleSpinBoxPeakToPeak, d->m_ui->comboBoxPeakToPeakUnit);
    d->m_durationUnitCombos.insert(d->m_ui->doubleSpinBoxDelayTime, d->m_ui->comboBoxDelayTimeUnit);
    d->m_durationUnitCombos.insert(d->m_ui->doubleSpinBoxHoldTime, d->m_ui->comboBoxHoldTimeUnit);
    d->m_pointSpinBoxes = {d->m_ui->doubleSpinBoxPoint1, d->m_ui->doubleSpinBoxPoint2, d->m_ui->doubleSpinBoxPoint3};
    d->m_pointButtons = {d->m_ui->pushButtonPoint1, d->m_ui->pushButtonPoint2, d->m_ui->pushButtonPoint3};
    d->m_pointSetMarks = {d->m_ui->pushButtonPoint1Set, d->m_ui->pushButtonPoint2Set, d->m_ui->pushButtonPoint3Set};
    d->m_collapsibleSections = {
        {QStringLiteral("detectorSettingsCollapsed"), d->m_ui->flankpaneDetectorSettings},
        {QStringLiteral("limitTypeSettingsCollapsed"), d->m_ui->flankpaneLimitTypeSettings},
        {QStringLiteral("timeConditionSettingsCollapsed"), d->m_ui->flankpaneTimeConditionSettings},
        {QStringLiteral("outputTypeSettingsCollapsed"), d->m_ui->flankpaneOutputTypeSettings},
        {QStringLiteral("presetSettingsCollapsed"), d->m_ui->flankpanePresetSettings},
        {QStringLiteral("filterConfigurationCollapsed"), d->m_ui->flankpaneFilterConfiguration},
        {QStringLiteral("dataFormatSettingsCollapsed"), d->m_ui->flankpaneDataFormat},
        {QStringLiteral("temperatureThresholdSettingsCollapsed"), d->m_ui->flankpaneTemperatureThresholds},
    };

    d->m_cutoffSliderWrapper = new SliderWrapper(d->m_ui->sliderCutoffFrequency, this);
    d->m_analogRateSlider = new FractionalSlider(80000.0, 4096, Qt::Horizontal, this);
    d->m_analogRateSlider->setObjectName(QStringLiteral("analogRateSlider"));
    d->m_analogRateSlider->setToolTip(
        tr("Note: At minimum this value should be greater than twice the cutoff frequency. However, a value greater "
           "than or equal to 10x cutoff frequency is recommended."));
    d->m_ui->horizontalLayoutAnalogMeasrateSlider->addWidget(d->m_analogRateSlider);
    d->m_analogRateSliderWrapper = new SliderWrapper(d->m_analogRateSlider, this);

    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(255, 255, 255, 255));
    setPalette(background);
    setAutoFillBackground(true);

    d->m_pollTimer = new QTimer(this);
    d->m_pollTimer->setInterval(kPollIntervalMs);
    d->m_pollTimer->setTimerType(Qt::CoarseTimer);
    // A tick that comes while a command is pending waits for it.
    DriverCall::connectTimer(d->m_pollTimer, this, [this]() { d->pollDistance(); });

    connectUiSignals();
    connectScalingSignals();
    connectRateSignals();
    connectSimulationSignals();
    if (d->m_qj4618)
        connect(d->m_qj4618.data(), &SensorViaQJ4618::allUpdated, this, &DialogKH168x::UpdateDialogValues);

    if (manager)
        manager->findWidget<ConnectedSensorInfo>(this, QString(), nullptr);
    d->m_menu = new DialogKH168xMenuControl(nullptr);
    connect(d->m_menu, &DialogKH168xMenuControl::menuItemClicked, this, &DialogKH168x::onShowSelectedTab);
    if (manager)
        manager->adoptWidget(this, d->m_menu);

    buildParameterRows();
    connectParameterRows();

    if (NivoraQt::SensorInstance* instanceSensor = d->sensor()) {
        const QString key = QStringLiteral("IP_Baudrate");
        d->m_baudRate = instanceSensor->sensorInformationValue(1, key).toInt();
        // A head on the sensor bus reports no rate of its own: the bus's rate is the link's.
        if (d->m_baudRate <= 0)
            d->m_baudRate = instanceSensor->openParameters().value(key).toInt();
    }
    d->m_ui->labelCurrentBaudrateValue->setText(QStringLiteral("%1 Bd.").arg(d->m_baudRate));

    d->setOutputTypeImageText();
    d->loadSettings();
}

DialogKH168x::~DialogKH168x()
{
    d->saveSettings();
    d->m_pollTimer->stop();
    if (SignalOutputStream* stream =
            d->m_sensorInstance ? d->m_sensorInstance->getService<SignalOutputStream>() : nullptr)
        stream->removeSink(this);
    // The form's widgets go after the private part: what they announce
    // while they are taken down no longer reaches the page.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
    delete d->m_ui;
    d->m_ui = nullptr;
    clearWidgetHelpEntries(d->m_widgetEntries);
}

kh168x::PageState& DialogKH168x::state() const
{
    return *d;
}

Ui_DialogKH168x* DialogKH168x::form() const
{
    return d->m_ui;
}

DialogKH168xMenuControl* DialogKH168x::menu() const
{
    return d->m_menu;
}

const WidgetHelpList& DialogKH168x::widgetEntries() const
{
    return d->m_widgetEntries;
}

bool DialogKH168x::isFieldLinearizationActive() const
{
    return d->m_fieldLinearizationActive;
}

bool DialogKH168x::valuesLoaded() const
{
    return d->m_valuesLoaded;
}

bool DialogKH168x::isDiagnosisRunning() const
{
    return d->m_diagnosisRunning;
}

bool DialogKH168x::isPolling() const
{
    return d->m_pollTimerId != 0;
}

double DialogKH168x::currentDistance() const
{
    return d->m_currentDistance;
}

int DialogKH168x::valuesPerFrame() const
{
    return d->m_valuesPerFrame;
}

int DialogKH168x::distanceChannel() const
{
    return d->m_distanceChannel;
}

int DialogKH168x::counterChannel() const
{
    return d->m_counterChannel;
}

void DialogKH168x::setOpenFileDialog(FileNameDialog dialog)
{
    d->m_openFileName = std::move(dialog);
}

NivoraQt::SensorInstance* DialogKH168x::Private::sensor() const
{
    return m_sensorInstance ? m_sensorInstance->sensorInstance() : nullptr;
}

QString DialogKH168x::title()
{
    return tr("Settings");
}

void DialogKH168x::connectUiSignals()
{
    connect(d->m_ui->pushButtonCreateEditFieldLinearization, &QPushButton::clicked, this,
            [this](bool checked) { setFieldLinearizationEditMode(checked, true); });
    for (int k = 0; k < 3; ++k) {
        QPushButton* button = d->m_pointButtons[k];
        connect(button, &QPushButton::clicked, this, [this, button]() { setFieldLinearizationPoint(button); });
    }
    const QPushButton* resets[] = {d->m_ui->pushButtonResetPoint1, d->m_ui->pushButtonResetPoint2,
                                   d->m_ui->pushButtonResetPoint3};
    for (int k = 0; k < 3; ++k)
        connect(resets[k], &QPushButton::clicked, this, [this, k]() { setDefaultPointValues(k + 1); });
    connect(d->m_ui->pushButtonDiagnosis, &QPushButton::clicked, this, &DialogKH168x::startDiagnosis);
    connect(d->m_ui->checkBoxTransmitTemperature, &QCheckBox::stateChanged, this,
            &DialogKH168x::onTemperatureFlagChanged);
    const auto unitChanged = QOverload<int>::of(&QComboBox::currentIndexChanged);
    for (QComboBox* unit :
         {d->m_ui->comboBoxPeakToPeakUnit, d->m_ui->comboBoxDelayTimeUnit, d->m_ui->comboBoxHoldTimeUnit})
        connect(unit, unitChanged, this, &DialogKH168x::onDurationUnitChanged);
    const auto valueChanged = QOverload<double>::of(&QDoubleSpinBox::valueChanged);
    for (QDoubleSpinBox* box : d->m_pointSpinBoxes)
        connect(box, valueChanged, this, [this, box]() { d->onPointValueChanged(box); });
    // An end of edit that comes while a command is pending runs after it.
    connect(d->m_cutoffSliderWrapper, &SliderWrapper::editingFinished, this, [this]() {
        const auto work = [this]() { OnLeaveWidget(d->m_cutoffSliderWrapper); };
        if (!DriverCall::deferWhilePending(d->m_cutoffSliderWrapper, this, work))
            work();
    });
    connect(d->m_analogRateSliderWrapper, &SliderWrapper::editingFinished, this, [this]() {
        const auto work = [this]() { d->onAnalogRateChosen(); };
        if (!DriverCall::deferWhilePending(d->m_analogRateSliderWrapper, this, work))
            work();
    });
    connect(d->m_ui->sliderCutoffFrequency, &QSlider::valueChanged, this, [this]() { d->showCutoffFrequencyText(); });
    connect(d->m_analogRateSlider, &FractionalSlider::fractionalValueChanged, this,
            [this](double rate) { d->showAnalogMeasuringRate(rate); });
}

void DialogKH168x::Private::showCutoffFrequencyText()
{
    const int position = m_ui->sliderCutoffFrequency->value();
    if (position >= 0 && position < m_cutoffFrequencyTexts.size())
        m_ui->labelCurrentCutoffFrequency->setText(m_cutoffFrequencyTexts.at(position));
}

void DialogKH168x::Private::showAnalogMeasuringRate(double rate)
{
    m_ui->labelAnalogMeasRate->setText(q->locale().toString(rate, 'f', 0) + QStringLiteral(" Hz"));
}

bool DialogKH168x::eventFilter(QObject* watched, QEvent* event)
{
    if (d->filterSimulationEvent(watched, event))
        return true;
    return SorvexPluginWidget::eventFilter(watched, event);
}

// --- tabs ----------------------------------------------------------------------

void DialogKH168x::onShowSelectedTab(DialogKH168xMenuControl::MENU_CLICKED menuItem)
{
    const int tab = int(menuItem);
    if (tab < 0 || tab >= d->m_ui->stackedWidget->count()) {
        qCWarning(lcConfiguration) << "invalid tab index" << tab;
        return;
    }
    d->m_pendingTab = tab;
    if (d->m_currentTab == 0 && tab != 0 && d->m_fieldLinearizationActive) {
        emit showInfoWarningActionOverlay(
            QString::fromLatin1(kKey), nullptr, false,
            tr("Warning: The field linearization that has already been started will be aborted.<br>In order to save "
               "the field linearization, click on \"Calculate and Activate\"."),
            QStringLiteral("FieldLinearization"), OverlayKombi::OverlayPriority(3), tr("Cancel"), tr("Continue"));
        return;
    }
    d->m_ui->stackedWidget->setCurrentIndex(tab);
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
            d->updateBandwidthFactor();
        }
    } else {
        d->resetFieldLinearizationStatus();
        d->hidePointSetMarks(0);
        d->readFieldLinearizationPoints();
        d->applyFieldLinearizationType(d->m_fieldLinearizationType);
        updateAnalogDiagram();
        d->startDistancePolling();
    }
    d->m_currentTab = tab;
}

void DialogKH168x::onInfoWarningAccepted(QString key, QString additionalInfo)
{
    if (key != QLatin1String(kKey))
        return;
    if (additionalInfo == QLatin1String("FieldLinearization")) {
        setFieldLinearizationEditMode(false, true);
        onShowSelectedTab(DialogKH168xMenuControl::MENU_CLICKED(d->m_pendingTab));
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

void DialogKH168x::Private::startDistancePolling()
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
    if (d->m_pollTimerId == 0)
        return;
    d->m_valuesPerFrame = 0;
    d->m_distanceChannel = -1;
    d->m_pollTimer->stop();
    d->m_pollTimerId = 0;
    d->m_ui->xjqtLinearizationPlot->setCurrentX(-DBL_MAX);
    d->m_ui->xjqtLinearizationPlot->setCurrentY(-DBL_MAX);
}

void DialogKH168x::Private::pollDistance()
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
    if (m_analogSlope > kUnknown && m_analogOffset > kUnknown) {
        plot->setCurrentX(m_currentDistance);
        plot->setCurrentY(m_analogSlope * m_currentDistance + m_analogOffset);
    } else {
        plot->setCurrentX(DBL_MAX);
        plot->setCurrentY(DBL_MAX);
    }
}

// --- settings --------------------------------------------------------------------

void DialogKH168x::Private::loadSettings()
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

void DialogKH168x::Private::saveSettings()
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
    d->m_demoMode = true;
    SetDialogParamValue(QString::number(kh168x::DetectorType), QStringLiteral("1"), MapContainerList::Read, QString(),
                        QString(), QString());
    SetDialogParamValue(QString::number(kh168x::LimitType), QStringLiteral("0"), MapContainerList::Read, QString(),
                        QString(), QString());
}

void DialogKH168x::suspend()
{
    stopDistancePolling();
    if (d->m_qj4618)
        d->m_qj4618->refreshBlocks();
}

void DialogKH168x::resume()
{
    if (SignalOutputStream* stream =
            d->m_sensorInstance ? d->m_sensorInstance->getService<SignalOutputStream>() : nullptr)
        stream->stopDAQ();
    if (NivoraQt::SensorInstance* instanceSensor = d->sensor()) {
        double rate = 0.0;
        const QVariantMap answers{{QStringLiteral("SA_Measrate"), QVariant::fromValue<double*>(&rate)}};
        DriverCall::run([&]() {
            return int(instanceSensor->sendCommandWithParameters(QStringLiteral("Get_Samplerate"), QVariantMap(),
                                                                 answers, nullptr, 1));
        });
        d->m_quiet.write(kh168x::key(kh168x::Reload), QStringLiteral("1"));
    }
    refreshAllValues();
    onShowSelectedTab(DialogKH168xMenuControl::MENU_CLICKED(d->m_currentTab));
    if (d->m_demoMode)
        d->m_valuesLoaded = true;
}

void DialogKH168x::retranslate()
{
    buildParameterRows();
    d->setOutputTypeImageText();
    d->m_ui->retranslateUi(this);
    d->updateActivateButtonText();
    d->updateCreateEditButtonText();
    d->m_analogRateSlider->setToolTip(
        tr("Note: At minimum this value should be greater than twice the cutoff frequency. However, a value greater "
           "than or equal to 10x cutoff frequency is recommended."));
    d->applyLimitTypeRules(d->m_limitType);
}

// --- sink and diagnosis ----------------------------------------------------------

void DialogKH168x::setChannelInfos(const ChannelInfos& channelInfos)
{
    d->m_channelInfos = channelInfos;
}

void DialogKH168x::writeBuffer(const XJDataBuffer& buffer)
{
    if (!d->m_diagnosisRunning)
        return;
    // The stop waits until the block is walked: the stream is inside its
    // forwarding while it hands us the block.
    d->m_inBlock = true;
    d->m_stopAfterBlock = false;
    for (const SignalSample& sample : buffer) {
        writeSample(sample);
        if (!d->m_diagnosisRunning)
            break;
    }
    d->m_inBlock = false;
    if (d->m_stopAfterBlock) {
        d->m_stopAfterBlock = false;
        if (d->m_outputStream)
            d->m_outputStream->stopDAQ();
    }
}

void DialogKH168x::writeSample(const SignalSample& sample)
{
    if (!d->m_diagnosisRunning)
        return;
    d->m_diagSampleCount += 1;
    if (d->m_diagStartTime == 0.0)
        d->m_diagStartTime = sample.timestamp;
    d->m_diagElapsed = sample.timestamp - d->m_diagStartTime;
    if (d->m_diagElapsed >= kDiagnosisMs)
        finishDiagnosis();
}

void DialogKH168x::Private::runAutomaticSetup()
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

void DialogKH168x::Private::findTransmittedChannels()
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
    d->m_automaticSetupPending = true;
    d->findTransmittedChannels();
    d->m_automaticSetupPending = false;
    if (d->m_valuesPerFrame < 1 || d->m_counterChannel < 0)
        return;
    emit showInfoWarningActionOverlay(QString::fromLatin1(kKey), nullptr, false, tr("Diagnosis is running..."),
                                      QStringLiteral("Diagnosis"), OverlayKombi::OverlayPriority(3), tr("Stop"),
                                      QString());
    QCoreApplication::processEvents();
    d->m_diagnosisRunning = true;
    if (d->m_outputStream)
        d->m_outputStream->startDAQ(1);
}

void DialogKH168x::finishDiagnosis()
{
    const double rate = d->m_measuringRate;
    if (d->m_diagElapsed > 0.0 && rate > 0.0) {
        const double received = d->m_diagSampleCount / (d->m_diagElapsed / 1000.0);
        d->m_ui->labelDiagnosisDataRate->setText(
            tr("%1 Hz / %2 Hz").arg(QString::number(received, 'g', 6), QString::number(rate, 'g', 6)));
        d->m_ui->labelReceivedEveryNthFrame->setText(tr("n = %1").arg(QString::number(rate / received, 'f', 2)));
    } else {
        d->m_ui->labelDiagnosisDataRate->setText(tr("-- Hz / %1 Hz").arg(QString::number(rate, 'g', 6)));
        d->m_ui->labelReceivedEveryNthFrame->setText(tr("n = --"));
    }
    d->m_diagStartTime = 0.0;
    d->m_diagElapsed = 0.0;
    d->m_diagSampleCount = 0;
    const bool wasRunning = d->m_diagnosisRunning;
    // Cleared before the stop: the stop's daqStopped must find it ended.
    d->m_diagnosisRunning = false;
    if (!wasRunning || !d->m_outputStream)
        return;
    if (d->m_inBlock)
        d->m_stopAfterBlock = true;
    else
        d->m_outputStream->stopDAQ();
}

void DialogKH168x::onDataTransmissionDiagnosisStopped()
{
    // Stopped elsewhere: the diagnosis ends with what it counted, so a later
    // acquisition is neither counted nor stopped here.
    if (d->m_diagnosisRunning) {
        d->m_diagnosisRunning = false;
        finishDiagnosis();
    }
    emit hideOverlay(OverlayKombi::OverlayType(1), QString::fromLatin1(kKey), QStringLiteral("Diagnosis"));
}
