#include "Dialogs/GJP5xxx/InduSetupDialog.h"

#include "ui_InduSetupDialog.h"

#include "DAQ/sensordaqhandler.h"
#include "General/ConnectedSensorInfo.h"
#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"
#include "General/SensorViaQJ4618.h"
#include "General/SharedWidgetManager.h"
#include "General/StatusBar.h"
#include "General/WidgetHelp.h"

#include "Lumbrin/xjqtlinearizationplot.h"
#include "Lumbrin/xjqtnumberlabel.h"

#include "NivoraQt/SensorInstance.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>

#include <algorithm>

namespace {

constexpr int kGroupNumber = 32775;
constexpr int kBandwidth = 32776;
constexpr int kFrequency = 32777;
constexpr int kAmplitude = 32780;
constexpr int kStatusWord = 32803;
constexpr int kRawValue = 32804;

constexpr int kAnalogDetection = 0x0002;
constexpr int kTypeDetection = 0x0004;
constexpr int kFactoryRestore = 0x0010;

// The sensor-model presets: group number, frequency, measuring range,
// sensitivity, slope (8 / sensitivity) and model.
const QString& presetText()
{
    static const QString text = QStringLiteral("GrNr; Freq; Messber.; Empfindl.; Steigung; Modell; Sensoren; \r\n"
                                               "1; 5000; 2.0f; -305000.0f; -0.0000262295f; GUW-4D; \r\n"
                                               "2; 5000; 6.0f; -570000.0f; -0.0000140351f; GUW-1D; \r\n"
                                               "3; 5000; 10.0f; -620000.0f; -0.0000129032f; GUW-3D; \r\n"
                                               "4; 2000; 20.0f; -1050000.0f; -0.0000076190f; GUW-46D; \r\n"
                                               "5; 1000; 30.0f; -1500000.0f; -0.0000053333f; GUW-43D; \r\n"
                                               "6; 1000; 50.0f; -1750000.0f; -0.0000045714f; GUW-83D; \r\n"
                                               "7; 5000; 6.0f; -570000.0f; -0.0000140351f; GUW-1G2; \r\n"
                                               "8; 5000; 10.0f; -620000.0f; -0.0000129032f; GUW-3G2; \r\n"
                                               "9; 2000; 20.0f; -1050000.0f; -0.0000076190f; GUW-46G2; \r\n"
                                               "10; 5000; 2.0f; -305000.0f; -0.0000262295f; GUW-4G2; \r\n"
                                               "127; 5000; 2.0f; -305000.0f; -0.0000262295f; user defined GUW; \r\n"
                                               "129; 21000; 10.0f; -295000.0f; -0.0000271186f; VHZ-46; \r\n"
                                               "130; 13000; 25.0f; -320000.0f; -0.0000250000f; VHZ-83; \r\n"
                                               "131; 9000; 50.0f; -160000.0f; -0.0000500000f; VHZ-36; \r\n"
                                               "132; 13000; 25.0f; -270000.0f; -0.0000296296f; ZOK-83; \r\n"
                                               "133; 21000; 14.0f; -200000.0f; -0.0000400000f; VHZ-49; \r\n"
                                               "255; 21000; 1.0f; -200000.0f; -0.0000400000f; user defined VHZ;\r\n"
                                               "0; 5000; 2.0f; -305000.0f; -0.0000262295f; unknown sensor;");
    return text;
}

const QString kAmplitudeText = QStringLiteral("75;150;350;550;");
const QString kFrequencyText = QStringLiteral(" 1k; 2k; 5k; 8k; 9k; 10k; 12k; 13k; 16k; 18k; 21k; 23k; 25k;");

// Selects the first entry that begins with the text; none: unchanged.
void selectEntryStartingWith(QComboBox* combo, const QString& text, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).startsWith(text, cs)) {
            const QSignalBlocker blocker(combo);
            combo->setCurrentIndex(i);
            return;
        }
    }
}

}  // namespace

InduSetupDialog::InduSetupDialog(ManagedSensorInstance* sensor, SharedWidgetManager* widgets, SensorViaQJ4618* qj4618,
                                 QWidget* parent)
    : SorvexPluginWidget(widgets, parent), m_managedInstance(sensor), m_qj4618(qj4618)
{
    m_sensor = sensor ? sensor->sensorInstance() : nullptr;
    m_viaQJ4618 = m_sensor && m_sensor->baseSensorType() == 34 && !m_qj4618.isNull();
    m_refreshInterval = m_viaQJ4618 ? 250 : 50;
    m_refreshTimer.setParent(this);
    m_statusTimer.setParent(this);

    fillAnalogOutTypes();
    m_currentAnalogOutType = AnalogOutType();
    m_ui = new Ui_InduSetupDialog;
    m_ui->setupUi(this);

    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(255, 255, 255, 255));
    setPalette(background);
    setAutoFillBackground(true);
    m_currentSensor.model = QStringLiteral("Undefined");
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);

    // The program's style takes the frame and margins from every group box
    // named "groupBox" (its own frame of the main window); this one keeps a
    // frame, and its rows stay below its title.
    m_ui->groupBox->setStyleSheet(
        QStringLiteral("QGroupBox#groupBox { border: 1px solid rgb(220, 220, 220); margin-top: 1.3em; }"
                       "QGroupBox#groupBox::title { subcontrol-origin: margin; left: 0px; padding: 0px; }"));
    connectForm();
    m_ui->checkBoxUseDistanceInMM_Zero->setChecked(m_adjustment.useDistanceInMM);
    m_ui->checkBoxUseDistanceInMM_Two->setChecked(m_adjustment.useDistanceInMM);

    const int type = m_sensor ? m_sensor->sensorType() : 0;
    const bool outputOnly = type == 70043 || type == 170034;
    if (outputOnly)
        m_shownPage = 1;
    m_ui->tabSensorParamPages->setCurrentIndex(m_shownPage);

    lockTwoPointX1Inputs();
    lockTwoPointX2Inputs();
    m_ui->btnSendParams->setEnabled(false);
    lockZeroPointX0Inputs();
    lockZeroPointX2Inputs();
    m_ui->btnSendParams_ZeroPoint->setEnabled(false);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_ui->btnAccept_ZeroPointX2, m_ui->btnAccept_ZeroPointX0, m_ui->btnAcceptPosX1,
                                         m_ui->btnAcceptPosX2, m_ui->comboSenFreq, m_ui->comboSenAmpl})
        w->setEnabled(false);
    m_ui->btnAutoDetectAnalog->hide();
    m_savedAdjustment = m_adjustment;

    if (widgets)
        widgets->findWidget<ConnectedSensorInfo>(this, QString(), nullptr);
    auto* menu = new InduSetupDialogMenuControl(outputOnly, nullptr);
    m_menu = menu;
    connect(menu, &InduSetupDialogMenuControl::menuItemClicked, this, &InduSetupDialog::ShowSelectedTab);
    // The manager owns the sidebar from now on; its release and our delete
    // both leave no dangling entry (it tracks the widget by QPointer).
    if (widgets)
        widgets->adoptWidget(this, menu);

    for (XJQtNumberLabel* label :
         {m_ui->xjqtNumberLabel, m_ui->xjqtNumberLabel_2, m_ui->xjqtNumberLabel_3, m_ui->xjqtNumberLabel_4})
        label->setValue(QStringLiteral("n/a"), 0.0, 0);
    m_ui->groupBox_SendZero->hide();
    m_ui->groupBox_Send_Two->hide();

    if (m_qj4618) {
        // An update that arrives while a call waits is taken after it.
        connect(m_qj4618.data(), &SensorViaQJ4618::allUpdated, this, [this]() {
            if (!DriverCall::deferWhilePending(&m_qj4618, this, [this]() { onQJ4618updated(); }))
                onQJ4618updated();
        });
    }
    menu->enableAdjustmentMenu(false);
    menu->enableOutputMenu(false);
}

InduSetupDialog::~InduSetupDialog()
{
    if (m_menu)
        delete m_menu.data();
    delete m_ui;
}

QString InduSetupDialog::title()
{
    return tr("Settings");
}

void InduSetupDialog::connectForm()
{
    Ui_InduSetupDialog* ui = m_ui;
    const auto finished = &QAbstractSpinBox::editingFinished;
    connect(ui->dSpinMillimeterX1, finished, this, &InduSetupDialog::UpdateX1MMPosTwoPoint);
    connect(ui->dSpinMillimeterX2, finished, this, &InduSetupDialog::UpdateX2MMPosTwoPoint);
    connect(ui->dSpinAnalogValX1, finished, this, &InduSetupDialog::UpdateX1AnalogValTwoPoint);
    connect(ui->dSpinAnalogValX2, finished, this, &InduSetupDialog::UpdateX2AnalogValTwoPoint);
    connect(ui->btnAcceptPosX1, &QPushButton::clicked, this, &InduSetupDialog::MemorizeRawValX1);
    connect(ui->btnAcceptPosX2, &QPushButton::clicked, this, &InduSetupDialog::MemorizeRawValX2);
    connect(ui->btnSendParams, &QPushButton::clicked, this, &InduSetupDialog::ApplyTwoPointJustageParams);
    connect(ui->induJustageTwoPoint, &XJQtLinearizationPlot::referenceRegionOutOfRange, this,
            &InduSetupDialog::showCalibrationInfo);
    connect(ui->btnStartTwoPtAdjust, &QPushButton::clicked, this, &InduSetupDialog::Start2PtAdjustmentProc);
    connect(ui->checkBoxUseDistanceInMM_Two, &QCheckBox::clicked, this, &InduSetupDialog::EnableDistanceReference_Two);
    connect(ui->checkBoxUseDistanceInMM_Zero, &QCheckBox::clicked, this,
            &InduSetupDialog::EnableDistanceReference_Zero);
    connect(ui->btnStartZeroPointAdjustment, &QPushButton::clicked, this,
            &InduSetupDialog::StartZeroPointAdjustmentProc);
    connect(ui->dSpinMM_ZeroPointX0, finished, this, &InduSetupDialog::UpdateZeroPointMMPosX0Changed);
    connect(ui->dSpinMM_ZeroPointX2, finished, this, &InduSetupDialog::UpdateZeroPointMMPosX2Changed);
    connect(ui->dSpinAnalog_ZeroPointX0, finished, this, &InduSetupDialog::UpdateX1AnalogValZeroPoint);
    connect(ui->dSpinAnalog_ZeroPointX2, finished, this, &InduSetupDialog::UpdateX2AnalogValZeroPoint);
    connect(ui->btnAccept_ZeroPointX0, &QPushButton::clicked, this, &InduSetupDialog::MemorizeZeroRawValX0);
    connect(ui->btnAccept_ZeroPointX2, &QPushButton::clicked, this, &InduSetupDialog::MemorizeZeroRawValX2);
    connect(ui->induJustageZeroPoint, &XJQtLinearizationPlot::referenceRegionOutOfRange, this,
            &InduSetupDialog::showCalibrationInfo);
    connect(ui->btnAutoDetectAnalog, &QPushButton::clicked, this, [this]() { requestAnalogDetection(); });
    const auto indexChanged = QOverload<int>::of(&QComboBox::currentIndexChanged);
    connect(ui->comboSenBandWidth, indexChanged, this, &InduSetupDialog::SendSensorBandWidth);
    connect(ui->comboAnalogOutType, indexChanged, this, &InduSetupDialog::RequestAnalogOutTypeSwitch);
    DriverCall::connectTimer(&m_statusTimer, this, [this]() { GetStatusParameterData(); });
    DriverCall::connectTimer(&m_refreshTimer, this, [this]() { GetRawMeasData(); });
    connect(ui->btnDetectSensor, &QPushButton::clicked, this, &InduSetupDialog::AutodetectSensorType);
    connect(ui->comboSensorModel, indexChanged, this, &InduSetupDialog::SetSensorModel);
    connect(ui->comboSenFreq, indexChanged, this, &InduSetupDialog::SendSensorFrq);
    connect(ui->comboSenAmpl, indexChanged, this, &InduSetupDialog::SendSensorAmpl);
    connect(ui->x2TypeTwoPoint, indexChanged, this, &InduSetupDialog::onX2TypeChanged);
    connect(ui->x2TypeZero, indexChanged, this, &InduSetupDialog::onX2TypeChanged);
}

void InduSetupDialog::retranslate()
{
    QComboBox* const combos[] = {m_ui->comboSensorModel,   m_ui->comboSenFreq,      m_ui->comboSenAmpl,
                                 m_ui->comboAnalogOutType, m_ui->comboSenBandWidth, m_ui->x2TypeTwoPoint,
                                 m_ui->x2TypeZero};
    int indices[7];
    bool blocked[7];
    for (int i = 0; i < 7; ++i) {
        indices[i] = combos[i]->currentIndex();
        blocked[i] = combos[i]->blockSignals(true);
    }
    m_ui->retranslateUi(this);
    for (int i = 0; i < 7; ++i) {
        combos[i]->setCurrentIndex(indices[i]);
        combos[i]->blockSignals(blocked[i]);
    }
    showCalibrationInfo(m_outOfRangeShown);
    showAnalogOutAutomaticState();
}

// --- parameter access ---------------------------------------------------

bool InduSetupDialog::ReadValueByParamID(int id, QString& value)
{
    NivoraQt::SensorInstance* instance = m_sensor;
    if (!instance) {
        value.clear();
        return false;
    }
    QVariantMap parameters{{QStringLiteral("SP_ParameterID"), id}};
    if (!m_viaQJ4618)
        parameters.insert(QStringLiteral("CP_UseCachedParameter"), 0);
    else if (id == kRawValue && m_qj4618)
        m_qj4618->refreshBlocks();
    QString answer;
    const QVariantMap answers{{QStringLiteral("SA_Value"), QVariant::fromValue(&answer)}};
    QString errorText;
    const int result = DriverCall::run([&]() {
        return int(instance->sendCommandWithParameters(QStringLiteral("Get_ConfigParameter"), parameters, answers,
                                                       &errorText, 1));
    });
    if (result != 0) {
        qCWarning(lcConfiguration) << "InduSetupDialog::ReadValueByParamID" << id << errorText;
        value.clear();
        return false;
    }
    value = answer;
    storeParameterValue(id, value);
    return true;
}

int InduSetupDialog::writeParameter(int id, const QString& value)
{
    NivoraQt::SensorInstance* instance = m_sensor;
    if (!instance)
        return -1;
    const QVariantMap parameters{{QStringLiteral("SP_ParameterID"), id}, {QStringLiteral("SP_Value"), value}};
    QString errorText;
    const int result = DriverCall::run([&]() {
        return int(instance->sendCommandSetParameters(QStringLiteral("Set_ConfigParameter"), parameters, &errorText));
    });
    if (result != 0)
        qCInfo(lcConfiguration) << "InduSetupDialog::WriteValueStringByParamID" << id << value << errorText;
    return result;
}

void InduSetupDialog::WriteValueStringByParamID(int id, const QString& value)
{
    writeParameter(id, value);
}

int InduSetupDialog::parseParameterInt(const QString& text)
{
    QString digits = text.trimmed();
    bool ok = false;
    int value = 0;
    if (digits.contains(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        digits.remove(QStringLiteral("0x"), Qt::CaseInsensitive);
        value = int(digits.toUInt(&ok, 16));
    } else {
        value = digits.toInt(&ok, 10);
    }
    return ok ? value : 0;
}

// Showing a value never writes it: the selectors are set with their
// signals blocked, so only a user's choice reaches the controller.
void InduSetupDialog::storeParameterValue(int id, const QString& value)
{
    if (value.isEmpty() || id < kGroupNumber || id > kStatusWord)
        return;
    switch (id) {
    case kGroupNumber:
        m_currentSensor.groupNumber = value;
        break;
    case kBandwidth:
        m_currentSensor.bandwidth = value;
        selectEntryStartingWith(m_ui->comboSenBandWidth, QStringLiteral("%1 Hz").arg(value.toInt() * 10),
                                Qt::CaseInsensitive);
        break;
    case kFrequency:
        m_currentSensor.frequency = value;
        selectEntryStartingWith(m_ui->comboSenFreq, value);
        break;
    case 32778:
        m_currentSensor.measuringRange = value;
        break;
    case 32779:
        m_currentSensor.sensitivity = value;
        break;
    case kAmplitude:
        m_currentSensor.amplitude = value;
        selectEntryStartingWith(m_ui->comboSenAmpl, QString::number(int(value.toDouble() * 1000)));
        break;
    case 32781:
        m_currentSensor.slope = value;
        break;
    case 32782:
        m_currentSensor.extraValue = value;
        break;
    case 32783:
        m_sensorRawX1 = value.toDouble();
        break;
    case 32784:
        m_sensorRawX2 = value.toDouble();
        break;
    case 32785:
        m_sensorAnalogX1 = value.toDouble();
        break;
    case 32786:
        m_sensorAnalogX2 = value.toDouble();
        break;
    case 32787:
        m_sensorMMPosX1 = value.toDouble();
        break;
    case 32788:
        m_sensorMMPosX2 = value.toDouble();
        break;
    case kStatusWord:
        m_statusWord = parseParameterInt(value);
        if (m_statusWord >= 2) {
            m_currentAnalogOutType = findAnalogOutType();
            showAnalogOutAutomaticState();
        }
        break;
    default:
        break;
    }
}

bool InduSetupDialog::readConfigDescription(bool applyValues)
{
    const ConfigDescription lines = updateConfigDescription(m_sensor, m_qj4618.data());
    for (const ConfigDescriptionEntry& line : lines) {
        const int id = line.id().toInt();
        m_configDescription[id] = line;
        if (applyValues)
            storeParameterValue(id, line.field(7));
    }
    return !lines.isEmpty();
}

void InduSetupDialog::refreshConfiguration()
{
    m_sendOnChange = false;
    if (m_qj4618) {
        m_qj4618->updateAll();
        return;
    }
    readConfigDescription(true);
    m_sendOnChange = true;
}

void InduSetupDialog::onQJ4618updated()
{
    if (readConfigDescription(true) && !m_configDescription.isEmpty())
        m_sendOnChange = true;
}

bool InduSetupDialog::exportsParameter(const ConfigDescriptionEntry& entry)
{
    static const QList<int> exported = {32775, 32776, 32777, 32778, 32779, 32780, 32783,
                                        32784, 32785, 32786, 32787, 32788, 32803};
    bool ok = false;
    const int id = entry.id().trimmed().toInt(&ok);
    return ok && exported.contains(id);
}

// --- the configuration read -------------------------------------------------

void InduSetupDialog::ReadZKBUSConfigDescriptionBlocks()
{
    // A read scheduled while one runs would only repeat it.
    if (m_fullReadRunning)
        return;
    const bool sendOnChange = m_sendOnChange;
    m_sendOnChange = false;
    m_fullReadRunning = true;
    StatusBar* status = StatusBar::instance();
    bool ok = false;
    if (m_sensor) {
        emit onStopDAQ();
        status->setProgressBarStatus(10, false);
        ok = readConfigDescription(false) || !m_configDescription.isEmpty();
        status->setProgressBarStatus(20, false);
        ReadSensorConfig();
    }
    status->setProgressBarStatus(40, false);
    FillSensorPresetTypesList();
    status->setProgressBarStatus(45, false);
    fillSensorModelList();
    status->setProgressBarStatus(50, false);
    {
        const QSignalBlocker blocker(m_ui->comboSenAmpl);
        m_ui->comboSenAmpl->clear();
        for (const QString& amplitude : kAmplitudeText.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            m_ui->comboSenAmpl->addItem(amplitude, QVariant());
    }
    fillFrequencyList();
    showSensorSettings();
    if (m_configDescription.isEmpty() || !ok) {
        showStatus(tr("$ReadingParamsFailed$"), LogError, false);
        status->setProgressBarStatus(-1, false);
        if (m_menu) {
            m_menu->enableAdjustmentMenu(false);
            m_menu->enableOutputMenu(false);
        }
        m_fullReadRunning = false;
        return;
    }
    const QList<int> ids = m_configDescription.keys();
    const int n = ids.size();
    for (int i = 0; i < n; ++i) {
        QString value;
        ReadValueByParamID(ids.at(i), value);
        if ((i + 1) % 5 == 0)
            status->setProgressBarStatus(50 + (30 * (i + 1)) / n, false);
    }
    if (m_menu) {
        m_menu->enableAdjustmentMenu(true);
        m_menu->enableOutputMenu(true);
    }
    status->setProgressBarStatus(95, false);
    status->setProgressBarStatus(-1, false);
    m_sendOnChange = sendOnChange;
    m_fullReadRunning = false;
}

void InduSetupDialog::ReadSensorConfig()
{
    m_configValid = false;
    emit onStopDAQ();
    DriverCall::pause(100);
    m_configValid = true;
    startRefreshTimer();
}

void InduSetupDialog::setRefreshValueTimer()
{
    startRefreshTimer();
}

void InduSetupDialog::startRefreshTimer()
{
    m_refreshTimer.stop();
    m_refreshTimer.setInterval(m_refreshInterval);
    m_refreshTimer.start();
    m_statusTimer.setInterval(m_refreshInterval);
}

// --- polling ------------------------------------------------------------------

void InduSetupDialog::GetRawMeasData()
{
    if (!m_rawPollingActive || m_shownPage == 0 || !m_configValid || m_fullReadRunning)
        return;
    QString value;
    if (!ReadValueByParamID(kRawValue, value))
        return;
    bool ok = false;
    const int raw = value.trimmed().toInt(&ok, 10);
    m_currentRawValue = ok ? raw : 0;
    if (m_adjustment.stepX1Active)
        m_adjustment.rawValX1 = m_currentRawValue;
    if (m_adjustment.stepX2Active)
        m_adjustment.rawValX2 = m_currentRawValue;
    switch (m_shownPage) {
    case 1:
        updateAnalogOutputGauge();
        break;
    case 2:
        updateTwoPointDiagram();
        break;
    case 3:
        updateZeroPointDiagram();
        checkZeroPointX0Position();
        break;
    default:
        break;
    }
}

void InduSetupDialog::showStatus(const QString& text, int type, bool force)
{
    StatusBar::instance()->setStatusText(text, LogMessageType(type), force, 5000);
}

void InduSetupDialog::GetStatusParameterData()
{
    if (!m_configValid || m_fullReadRunning)
        return;
    QString word;
    if (!ReadValueByParamID(kStatusWord, word))
        return;
    if (word.isEmpty())
        m_statusWord = 0;

    if (m_statusWord & kTypeDetection) {
        if (!(m_pendingRequests & kTypeDetection))
            showStatus(tr("$SensortypeDetection$"), LogInfo, false);
        m_pendingRequests |= kTypeDetection;
    } else if (m_pendingRequests & kTypeDetection) {
        m_pendingRequests &= ~kTypeDetection;
        QString group;
        if (!ReadValueByParamID(kGroupNumber, group))
            return;
        showSensorSettings();
        if (parseParameterInt(group) != 0)
            showStatus(tr("$AutodetectionOk$"), LogInfo, true);
        else
            showStatus(tr("$AutodetectionFailed$"), LogWarning, false);
    }

    if (m_pendingRequests & kFactoryRestore) {
        m_pendingRequests &= ~kFactoryRestore;
        showStatus(tr("$RestoredFactory$"), LogInfo, true);
    }

    if (m_pendingRequests & kAnalogDetection)
        showStatus(tr("$AnalogDetection$"), LogInfo, false);
    if (m_statusWord & kAnalogDetection) {
        m_pendingRequests |= kAnalogDetection;
    } else if (m_pendingRequests & kAnalogDetection) {
        m_pendingRequests &= ~kAnalogDetection;
        showStatus(tr("$AnalogDetectionOk$"), LogInfo, true);
    }

    if (m_pendingRequests == 0)
        m_statusTimer.stop();
}

// A refused request sets no pending bit and reports no success: the
// controller never saw it.
bool InduSetupDialog::writeStatusRequest(int word)
{
    if (writeParameter(kStatusWord, QString::number(word)) == 0)
        return true;
    showStatus(tr("$WriteStatusWordFailed$"), LogError, false);
    return false;
}

void InduSetupDialog::requestAnalogDetection()
{
    QString word;
    if (!ReadValueByParamID(kStatusWord, word))
        return;
    m_statusWord = parseParameterInt(word);
    if (!writeStatusRequest(m_statusWord | kAnalogDetection))
        return;
    m_pendingRequests |= kAnalogDetection;
    m_statusTimer.start();
}

void InduSetupDialog::AutodetectSensorType()
{
    QString word;
    if (!ReadValueByParamID(kStatusWord, word))
        return;
    m_statusWord = parseParameterInt(word);
    if (!writeStatusRequest(m_statusWord | kTypeDetection))
        return;
    m_statusTimer.start();
}

void InduSetupDialog::RestoreFactoryDefaults()
{
    QString word;
    if (!ReadValueByParamID(kStatusWord, word))
        return;
    m_statusWord = parseParameterInt(word);
    if (!writeStatusRequest(m_statusWord | kFactoryRestore))
        return;
    m_pendingRequests = kFactoryRestore;
    m_statusTimer.start();
    showStatus(tr("$RestoreFactory$"), LogInfo, false);
}

void InduSetupDialog::doReset()
{
    RestoreFactoryDefaults();
}

// --- presets and sensor settings ----------------------------------------------

void InduSetupDialog::FillSensorPresetTypesList()
{
    m_presets.clear();
    const QStringList lines = presetText().split(QLatin1Char('\n'));
    if (lines.size() <= 1)
        return;
    for (int l = 1; l < lines.size(); ++l) {
        const QStringList parts = lines.at(l).split(QLatin1Char(';'));
        InduSetupPreset preset;
        for (int i = 0; i < parts.size(); ++i) {
            QString part = parts.at(i);
            if (i < 8) {
                part.remove(QStringLiteral("(SL)"));
                part.replace(QLatin1Char(','), QLatin1Char('.'));
            }
            switch (i) {
            case 0:
                preset.groupNumber = part;
                break;
            case 1:
                preset.frequency = part.remove(QLatin1Char('f'));
                break;
            case 2:
                preset.measuringRange = part.remove(QLatin1Char('f'));
                break;
            case 3:
                preset.sensitivity = part.remove(QLatin1Char('f'));
                break;
            case 4:
                preset.slope = part.remove(QLatin1Char('f'));
                break;
            case 5:
                preset.model = part;
                break;
            case 6:
                break;
            default:
                qCInfo(lcConfiguration) << "InduSetupDialog::FillSensorPresetTypesList"
                                        << "Error: Sensortype definition invalid";
                break;
            }
        }
        m_presets.append(preset);
    }
}

void InduSetupDialog::fillSensorModelList()
{
    const QSignalBlocker blocker(m_ui->comboSensorModel);
    m_ui->comboSensorModel->clear();
    for (const InduSetupPreset& preset : qAsConst(m_presets))
        m_ui->comboSensorModel->addItem(QStringLiteral("%1: %2").arg(preset.groupNumber, preset.model));
}

void InduSetupDialog::fillFrequencyList()
{
    QString text = kFrequencyText;
    text.remove(QLatin1Char(' '));
    text.replace(QLatin1Char('k'), QStringLiteral("000"));
    const QStringList frequencies = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QSignalBlocker blocker(m_ui->comboSenFreq);
    m_ui->comboSenFreq->clear();
    // Inserted at the front one after the other, as the table keeps them.
    for (int i = 0; i < frequencies.size(); ++i)
        m_ui->comboSenFreq->insertItem(i, frequencies.at(i));
}

void InduSetupDialog::showSensorSettings()
{
    QString group;
    int g = 0;
    if (ReadValueByParamID(kGroupNumber, group)) {
        g = parseParameterInt(group);
        if (m_menu)
            m_menu->enableAdjustmentMenu(g != 0);
    }
    int index = 0;
    for (int i = 0; i < m_presets.size(); ++i) {
        if (parseParameterInt(m_presets.at(i).groupNumber) == g)
            index = i;
    }
    {
        const QSignalBlocker blocker(m_ui->comboSensorModel);
        m_ui->comboSensorModel->setCurrentIndex(index);
    }
    QString value;
    ReadValueByParamID(kFrequency, value);
    ReadValueByParamID(kBandwidth, value);
}

void InduSetupDialog::SetSensorModel()
{
    const int index = m_ui->comboSensorModel->currentIndex();
    if (!m_sendOnChange || index < 0 || index >= m_presets.size())
        return;
    const QString group = m_presets.at(index).groupNumber;
    WriteValueStringByParamID(kGroupNumber, group);
    const int g = group.trimmed().toInt();
    const bool userDefined = g == 127 || g == 255;
    m_ui->comboSenFreq->setEnabled(userDefined);
    m_ui->comboSenAmpl->setEnabled(userDefined);
    refreshConfiguration();
    if (!m_configDescription.isEmpty() && m_menu)
        m_menu->enableAdjustmentMenu(parseParameterInt(group) != 0);
}

void InduSetupDialog::SendSensorFrq()
{
    if (!m_sendOnChange)
        return;
    WriteValueStringByParamID(kFrequency, m_ui->comboSenFreq->currentText());
    showSensorSettings();
}

void InduSetupDialog::SendSensorAmpl()
{
    if (!m_sendOnChange)
        return;
    const double volts = m_ui->comboSenAmpl->currentText().toDouble() * 0.001;
    WriteValueStringByParamID(kAmplitude, QString::number(volts, 'f', 15));
    showSensorSettings();
}

void InduSetupDialog::SendSensorBandWidth()
{
    if (!m_sendOnChange)
        return;
    const int hertz = m_ui->comboSenBandWidth->currentText().split(QLatin1Char(' ')).value(0).toInt();
    WriteValueStringByParamID(kBandwidth, QString::number(hertz / 10));
    showSensorSettings();
}

void InduSetupDialog::SendZeroScanSpecialParms()
{
    WriteValueStringByParamID(32783, QStringLiteral("0"));
    WriteValueStringByParamID(32785, m_ui->dSpinAnalog_ZeroPointX0->text().replace(QLatin1Char(','), QLatin1Char('.')));
    WriteValueStringByParamID(32787, m_ui->dSpinMM_ZeroPointX0->text().replace(QLatin1Char(','), QLatin1Char('.')));
    m_adjustment.x1Written = true;
    refreshConfiguration();
}

// --- tabs, lifecycle ----------------------------------------------------------

void InduSetupDialog::ShowSelectedTab(InduSetupDialogMenuControl::MENU_CLICKED menuIndex)
{
    const int index = int(menuIndex);
    if (index < 0 || index > 4) {
        qCInfo(lcConfiguration).noquote() << "Invalid Tab index: " + QString::number(index);
        return;
    }
    const bool stepActive = m_adjustment.stepX1Active || m_adjustment.stepX2Active;
    if (index != m_shownPage && stepActive)
        CancelJustageMode();
    if (index < m_ui->tabSensorParamPages->count())
        m_ui->tabSensorParamPages->setCurrentIndex(index);
    m_shownPage = index;
    switch (index) {
    case 0:
        m_rawPollingActive = 0;
        break;
    case 1:
        m_rawPollingActive = 1;
        showConfirmedAnalogOutType();
        break;
    case 2:
        if (m_adjustment.stepX1Active || m_adjustment.stepX2Active)
            m_ui->btnStartZeroPointAdjustment->click();
        m_adjustment.x1Written = false;
        m_adjustment.x2Written = false;
        loadTwoPointValues();
        m_savedAdjustment = m_adjustment;
        m_rawPollingActive = 1;
        break;
    case 3:
        if (m_adjustment.stepX1Active || m_adjustment.stepX2Active)
            m_ui->btnStartTwoPtAdjust->click();
        m_adjustment.x1Written = false;
        m_adjustment.x2Written = false;
        loadZeroPointValues();
        m_rawPollingActive = 1;
        break;
    default:
        m_rawPollingActive = 0;
        break;
    }
}

void InduSetupDialog::onEnableDeveloperMode(bool on)
{
    if (on) {
        if (m_menu) {
            m_menu->enableAdjustmentMenu(true);
            m_menu->enableOutputMenu(true);
        }
    } else {
        ReadZKBUSConfigDescriptionBlocks();
    }
}

void InduSetupDialog::closeEvent(QCloseEvent* event)
{
    m_rawPollingActive = 0;
    m_refreshTimer.stop();
    m_statusTimer.stop();
    event->accept();
}

void InduSetupDialog::showEvent(QShowEvent* event)
{
    SorvexPluginWidget::showEvent(event);
    m_rawPollingActive = 1;
    if (m_shownPage >= 1)
        m_refreshTimer.start();
}

void InduSetupDialog::hideEvent(QHideEvent* event)
{
    SorvexPluginWidget::hideEvent(event);
    m_refreshTimer.stop();
    m_statusTimer.stop();
}

void InduSetupDialog::suspend()
{
    if (m_qj4618)
        m_qj4618->refreshBlocks();
}

void InduSetupDialog::scheduleFullRead(int delayMs)
{
    QTimer::singleShot(delayMs, this, [this]() {
        if (!DriverCall::deferWhilePending(&m_configDescription, this,
                                           [this]() { ReadZKBUSConfigDescriptionBlocks(); }))
            ReadZKBUSConfigDescriptionBlocks();
    });
}

void InduSetupDialog::resume()
{
    if (m_managedInstance) {
        if (auto* stream = m_managedInstance->getService<SignalOutputStream>())
            stream->stopDAQ();
    }
    emit onStopDAQ();
    show();
    if (m_configDescription.isEmpty() || m_viaQJ4618) {
        scheduleFullRead(m_viaQJ4618 ? 800 : 200);
        showStatus(tr("$ReadSensorParamWait$"), LogInfo, false);
    }
    startRefreshTimer();
    loadTwoPointValues();
    loadZeroPointValues();
    refreshConfiguration();
    showSensorSettings();
}
