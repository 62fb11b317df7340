/*
 * Runs the settings page of an inductive controller: it reads the configuration, shows it in
 * selectors and plots, and writes the user's choices back. ReadValueByParamID fetches a parameter
 * and hands it to storeParameterValue, whose binding rows set the widgets and, through onShown,
 * the values kept in Private. In the other direction a selector commits its row, and
 * afterParameterWrite reads back what the controller then holds. m_sendOnChange separates the two
 * directions and is off while a configuration is loading. Two timers poll the raw value and the
 * status word, and hold off while m_fullReadRunning is set or m_configValid is not.
 */
#include "Dialogs/GJP5xxx/InduSetupDialog.h"

#include "Dialogs/GJP5xxx/InduSetupDialogPrivate.h"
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

using namespace InduParameter;
using SettingsKit::ParameterKey;

// Bits of the status word. A request ORs its bit into the word just read; the two detections are
// then followed until the controller drops the bit again. m_pendingRequests uses the same bit
// values, so a status bit and its pending mark are tested with one mask.
constexpr int kAnalogDetection = 0x0002;
constexpr int kTypeDetection = 0x0004;
constexpr int kFactoryRestore = 0x0010;
constexpr int kSensorModelMinimumWidth = 150;

// The grid shares the row's width by its column stretches and would squeeze
// the model list to its minimum: the minimum follows its longest item.
void keepWholeItems(QComboBox* combo, int least)
{
    combo->setMinimumWidth(std::max(least, combo->sizeHint().width()));
}

// The sensor-model presets: group number, frequency, measuring range,
// sensitivity, slope (8 / sensitivity) and model.
const QString& presetText()
{
    // The first row is a heading, and FillSensorPresetTypesList starts after it. Each row ends
    // with a semicolon, so splitting gives a seventh part that holds at most a blank and the
    // carriage return; it is ignored there. The slope of group 1, for example, is 8 / -305000 =
    // -0.0000262295. Group 0 must stay in the table, as it is the entry shown for a sensor that
    // was not recognised.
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

// Amplitudes are listed in millivolts, while the controller takes volts; the codec of the
// amplitude row converts. The frequency entries are expanded to full hertz numbers by
// fillFrequencyList before they reach the selector.
const QString AmplitudeText = QStringLiteral("75;150;350;550;");
const QString FrequencyText = QStringLiteral(" 1k; 2k; 5k; 8k; 9k; 10k; 12k; 13k; 16k; 18k; 21k; 23k; 25k;");

// Selects the first entry that begins with the text; none: unchanged.
bool selectEntryStartingWith(QComboBox* combo, const QString& text, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    // The first match wins, so the order of the entries matters: "1000" is also the beginning of
    // "10000", and it finds the right entry because 1000 stands before 10000 in the list. An empty
    // text would match the first entry; storeParameterValue drops empty values before they get
    // here.
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).startsWith(text, cs)) {
            const QSignalBlocker blocker(combo);
            combo->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

// A selector whose entries begin with the value as the controller gives it
// (shown) and whose entry text becomes the value sent.
SettingsKit::ParameterCodec entryCodec(std::function<QString(const QString&)> sent,
                                       std::function<QString(const QString&)> shown,
                                       Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    // The first function turns the current entry into the text to send, the second selects the
    // entry for a value read. A widget that is no combo box gives an empty text or false, and a
    // value without a matching entry also gives false and leaves the selection alone.
    return {[sent](const QWidget* widget) {
                const auto* combo = qobject_cast<const QComboBox*>(widget);
                return combo ? sent(combo->currentText()) : QString();
            },
            [shown, cs](QWidget* widget, const QString& value) {
                auto* combo = qobject_cast<QComboBox*>(widget);
                return combo && selectEntryStartingWith(combo, shown(value), cs);
            }};
}

void showStatus(const QString& text, int type, bool force)
{
    StatusBar::instance()->setStatusText(text, LogMessageType(type), force, 5000);
}

// The failed writes only, with the value as sent.
void logFailedWrite(const ParameterKey& key, const QVariant& value, int result, const QString& errorText)
{
    if (result != 0)
        qCInfo(lcConfiguration) << "InduSetupDialog::WriteValueStringByParamID" << key.id() << value.toString()
                                << errorText;
}

}  // namespace

InduSetupDialog::InduSetupDialog(ManagedSensorInstance* sensor, SharedWidgetManager* widgets, SensorViaQJ4618* qj4618,
                                 QWidget* parent)
    : SorvexPluginWidget(widgets, parent), d(std::make_unique<Private>(this, sensor, qj4618))
{
    // Without a managed instance the page still builds, with m_sensor null; ReadValueByParamID
    // then reports failure instead of calling the driver.
    d->m_sensor = sensor ? sensor->sensorInstance() : nullptr;
    // Both the base type and a living reader are needed. Without the reader the page reads the
    // sensor directly, even for this base type.
    d->m_viaQJ4618 = d->m_sensor && d->m_sensor->baseSensorType() == 34 && !d->m_qj4618.isNull();
    // Milliseconds between polls. Behind a QJ4618 each raw value costs a fresh block read, so the
    // page polls at a fifth of the direct rate.
    d->m_refreshInterval = d->m_viaQJ4618 ? 250 : 50;
    // The timers are held by Private, which is destroyed before QObject deletes its children. A
    // destroyed timer takes itself off its parent's list, so the parent does not delete it a
    // second time.
    d->m_refreshTimer.setParent(this);
    d->m_statusTimer.setParent(this);

    fillAnalogOutTypes();
    d->m_currentAnalogOutType = AnalogOutType();
    // The form must exist before buildParameterRows, which hands its combo boxes to the bindings,
    // and before connectForm.
    d->m_ui = new Ui_InduSetupDialog;
    d->m_ui->setupUi(this);
    d->buildParameterRows();

    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(255, 255, 255, 255));
    setPalette(background);
    setAutoFillBackground(true);
    d->m_currentSensor.model = QStringLiteral("Undefined");
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);

    // The program's style takes the frame and margins from every group box
    // named "groupBox" (its own frame of the main window); this one keeps a
    // frame, and its rows stay below its title.
    d->m_ui->groupBox->setStyleSheet(
        QStringLiteral("QGroupBox#groupBox { border: 1px solid rgb(220, 220, 220); margin-top: 1.3em; }"
                       "QGroupBox#groupBox::title { subcontrol-origin: margin; left: 0px; padding: 0px; }"));
    d->connectForm();
    // Setting a check box from code emits toggled but not clicked, and connectForm uses clicked.
    // The distance slots therefore do not run here although they are already connected.
    d->m_ui->checkBoxUseDistanceInMM_Zero->setChecked(d->m_adjustment.useDistanceInMM);
    d->m_ui->checkBoxUseDistanceInMM_Two->setChecked(d->m_adjustment.useDistanceInMM);

    // For these two sensor types the page starts on the output page, and the menu is built with
    // the same flag. The selection is made on the stacked widget directly, so none of the loading
    // in ShowSelectedTab happens yet.
    const int type = d->m_sensor ? d->m_sensor->sensorType() : 0;
    const bool outputOnly = type == 70043 || type == 170034;
    if (outputOnly)
        d->m_shownPage = 1;
    d->m_ui->tabSensorParamPages->setCurrentIndex(d->m_shownPage);

    lockTwoPointX1Inputs();
    lockTwoPointX2Inputs();
    d->m_ui->btnSendParams->setEnabled(false);
    lockZeroPointX0Inputs();
    lockZeroPointX2Inputs();
    d->m_ui->btnSendParams_ZeroPoint->setEnabled(false);
    // Frequency and amplitude stay locked until a user defined model, group 127 or 255, is chosen;
    // afterParameterWrite unlocks them.
    for (QWidget* w : std::initializer_list<QWidget*>{d->m_ui->btnAccept_ZeroPointX2, d->m_ui->btnAccept_ZeroPointX0,
                                                      d->m_ui->btnAcceptPosX1, d->m_ui->btnAcceptPosX2,
                                                      d->m_ui->comboSenFreq, d->m_ui->comboSenAmpl})
        w->setEnabled(false);
    d->m_ui->btnAutoDetectAnalog->hide();
    d->m_savedAdjustment = d->m_adjustment;

    if (widgets)
        widgets->findWidget<ConnectedSensorInfo>(this, QString(), nullptr);
    auto* menu = new InduSetupDialogMenuControl(outputOnly, nullptr);
    d->m_menu = menu;
    connect(menu, &InduSetupDialogMenuControl::menuItemClicked, this, &InduSetupDialog::ShowSelectedTab);
    // The manager owns the sidebar from now on; its release and our delete
    // both leave no dangling entry (it tracks the widget by QPointer).
    if (widgets)
        widgets->adoptWidget(this, menu);

    for (XJQtNumberLabel* label :
         {d->m_ui->xjqtNumberLabel, d->m_ui->xjqtNumberLabel_2, d->m_ui->xjqtNumberLabel_3, d->m_ui->xjqtNumberLabel_4})
        label->setValue(QStringLiteral("n/a"), 0.0, 0);
    d->m_ui->groupBox_SendZero->hide();
    d->m_ui->groupBox_Send_Two->hide();

    if (d->m_qj4618) {
        // An update that arrives while a call waits is taken after it.
        connect(d->m_qj4618.data(), &SensorViaQJ4618::allUpdated, this, [this]() {
            if (!DriverCall::deferWhilePending(&d->m_qj4618, this, [this]() { onQJ4618updated(); }))
                onQJ4618updated();
        });
    }
    // Both menus stay closed until a full read has succeeded or developer mode opens them, so no
    // adjustment starts from values that were not read.
    menu->enableAdjustmentMenu(false);
    menu->enableOutputMenu(false);
}

// The sensor is passed as a function because m_sensor is assigned only after Private has been
// built, in the body of the page's constructor. A pointer copied here would miss that assignment.
InduSetupDialog::Private::Private(InduSetupDialog* page, ManagedSensorInstance* sensor, SensorViaQJ4618* qj4618)
    : q(page),
      m_managedInstance(sensor),
      m_qj4618(qj4618),
      m_bindings(SettingsKit::ParameterExchange([this]() { return m_sensor; }, lcConfiguration(), &logFailedWrite))
{
}

InduSetupDialog::~InduSetupDialog()
{
    // m_menu is null if the menu was already deleted elsewhere, so it is not deleted twice.
    // Deleting the form below frees only the structure of pointers; its widgets are children of
    // the page and go with it.
    if (d->m_menu)
        delete d->m_menu.data();
    delete d->m_ui;
}

Ui_InduSetupDialog* InduSetupDialog::form() const
{
    return d->m_ui;
}
InduSetupDialogMenuControl* InduSetupDialog::menu() const
{
    return d->m_menu.data();
}
QTimer* InduSetupDialog::refreshTimer()
{
    return &d->m_refreshTimer;
}
QTimer* InduSetupDialog::statusTimer()
{
    return &d->m_statusTimer;
}
const QList<InduSetupPreset>& InduSetupDialog::presets() const
{
    return d->m_presets;
}
const InduSetupPreset& InduSetupDialog::currentSensor() const
{
    return d->m_currentSensor;
}
const AnalogOutType& InduSetupDialog::currentAnalogOutType() const
{
    return d->m_currentAnalogOutType;
}
const QMap<int, ConfigDescriptionEntry>& InduSetupDialog::configDescription() const
{
    return d->m_configDescription;
}
const InduSetupDialog::Adjustment& InduSetupDialog::adjustment() const
{
    return d->m_adjustment;
}
InduSetupDialog::Adjustment& InduSetupDialog::adjustment()
{
    return d->m_adjustment;
}
// A mask of the requests whose end is still awaited. At 0 the status timer is stopped by its next
// successful poll.
int InduSetupDialog::pendingRequests() const
{
    return d->m_pendingRequests;
}
int InduSetupDialog::shownPage() const
{
    return d->m_shownPage;
}
bool InduSetupDialog::sendOnChange() const
{
    return d->m_sendOnChange;
}
bool InduSetupDialog::viaQJ4618() const
{
    return d->m_viaQJ4618;
}
int InduSetupDialog::refreshInterval() const
{
    return d->m_refreshInterval;
}

QString InduSetupDialog::title()
{
    return tr("Settings");
}

void InduSetupDialog::Private::connectForm()
{
    Ui_InduSetupDialog* ui = m_ui;
    // editingFinished comes on Enter or on loss of focus, not with each digit typed, so a
    // half-typed position does not reach the adjustment slots. The connections are made once, from
    // the constructor; a second call would run each slot twice per signal.
    const auto finished = &QAbstractSpinBox::editingFinished;
    QObject::connect(ui->dSpinMillimeterX1, finished, q, &InduSetupDialog::UpdateX1MMPosTwoPoint);
    QObject::connect(ui->dSpinMillimeterX2, finished, q, &InduSetupDialog::UpdateX2MMPosTwoPoint);
    QObject::connect(ui->dSpinAnalogValX1, finished, q, &InduSetupDialog::UpdateX1AnalogValTwoPoint);
    QObject::connect(ui->dSpinAnalogValX2, finished, q, &InduSetupDialog::UpdateX2AnalogValTwoPoint);
    QObject::connect(ui->btnAcceptPosX1, &QPushButton::clicked, q, &InduSetupDialog::MemorizeRawValX1);
    QObject::connect(ui->btnAcceptPosX2, &QPushButton::clicked, q, &InduSetupDialog::MemorizeRawValX2);
    QObject::connect(ui->btnSendParams, &QPushButton::clicked, q, &InduSetupDialog::ApplyTwoPointJustageParams);
    QObject::connect(ui->induJustageTwoPoint, &XJQtLinearizationPlot::referenceRegionOutOfRange, q,
                     &InduSetupDialog::showCalibrationInfo);
    QObject::connect(ui->btnStartTwoPtAdjust, &QPushButton::clicked, q, &InduSetupDialog::Start2PtAdjustmentProc);
    QObject::connect(ui->checkBoxUseDistanceInMM_Two, &QCheckBox::clicked, q,
                     &InduSetupDialog::EnableDistanceReference_Two);
    QObject::connect(ui->checkBoxUseDistanceInMM_Zero, &QCheckBox::clicked, q,
                     &InduSetupDialog::EnableDistanceReference_Zero);
    QObject::connect(ui->btnStartZeroPointAdjustment, &QPushButton::clicked, q,
                     &InduSetupDialog::StartZeroPointAdjustmentProc);
    QObject::connect(ui->dSpinMM_ZeroPointX0, finished, q, &InduSetupDialog::UpdateZeroPointMMPosX0Changed);
    QObject::connect(ui->dSpinMM_ZeroPointX2, finished, q, &InduSetupDialog::UpdateZeroPointMMPosX2Changed);
    QObject::connect(ui->dSpinAnalog_ZeroPointX0, finished, q, &InduSetupDialog::UpdateX1AnalogValZeroPoint);
    QObject::connect(ui->dSpinAnalog_ZeroPointX2, finished, q, &InduSetupDialog::UpdateX2AnalogValZeroPoint);
    QObject::connect(ui->btnAccept_ZeroPointX0, &QPushButton::clicked, q, &InduSetupDialog::MemorizeZeroRawValX0);
    QObject::connect(ui->btnAccept_ZeroPointX2, &QPushButton::clicked, q, &InduSetupDialog::MemorizeZeroRawValX2);
    QObject::connect(ui->induJustageZeroPoint, &XJQtLinearizationPlot::referenceRegionOutOfRange, q,
                     &InduSetupDialog::showCalibrationInfo);
    QObject::connect(ui->btnAutoDetectAnalog, &QPushButton::clicked, q, [this]() { q->requestAnalogDetection(); });
    // This signal also comes when code changes the index, clears a list or adds the first entry.
    // Whoever fills or sets one of these selectors must block its signals, or the change is
    // treated like a choice of the user.
    const auto indexChanged = QOverload<int>::of(&QComboBox::currentIndexChanged);
    QObject::connect(ui->comboAnalogOutType, indexChanged, q, &InduSetupDialog::RequestAnalogOutTypeSwitch);
    DriverCall::connectTimer(&m_statusTimer, q, [this]() { q->GetStatusParameterData(); });
    DriverCall::connectTimer(&m_refreshTimer, q, [this]() { q->GetRawMeasData(); });
    QObject::connect(ui->btnDetectSensor, &QPushButton::clicked, q, &InduSetupDialog::AutodetectSensorType);
    QObject::connect(ui->comboSensorModel, indexChanged, q, &InduSetupDialog::SetSensorModel);
    QObject::connect(ui->comboSenFreq, indexChanged, q, &InduSetupDialog::SendSensorFrq);
    QObject::connect(ui->comboSenAmpl, indexChanged, q, &InduSetupDialog::SendSensorAmpl);
    QObject::connect(ui->comboSenBandWidth, indexChanged, q, &InduSetupDialog::SendSensorBandWidth);
    QObject::connect(ui->x2TypeTwoPoint, indexChanged, q, &InduSetupDialog::onX2TypeChanged);
    QObject::connect(ui->x2TypeZero, indexChanged, q, &InduSetupDialog::onX2TypeChanged);
}

// Translates the form without letting the selectors send. Setting the texts anew could move a
// current index, so the seven indices are kept and put back while signals are blocked.
void InduSetupDialog::retranslate()
{
    QComboBox* const combos[] = {d->m_ui->comboSensorModel,   d->m_ui->comboSenFreq,      d->m_ui->comboSenAmpl,
                                 d->m_ui->comboAnalogOutType, d->m_ui->comboSenBandWidth, d->m_ui->x2TypeTwoPoint,
                                 d->m_ui->x2TypeZero};
    int indices[7];
    bool blocked[7];
    for (int i = 0; i < 7; ++i) {
        indices[i] = combos[i]->currentIndex();
        // blockSignals returns the former state, and that state is restored below rather than
        // false. A selector that a caller had already blocked therefore stays blocked.
        blocked[i] = combos[i]->blockSignals(true);
    }
    d->m_ui->retranslateUi(this);
    for (int i = 0; i < 7; ++i) {
        combos[i]->setCurrentIndex(indices[i]);
        combos[i]->blockSignals(blocked[i]);
    }
    // retranslateUi puts the texts of the form back, so those that depend on the current state
    // have to be shown once more afterwards.
    showCalibrationInfo(d->m_outOfRangeShown);
    showAnalogOutAutomaticState();
}

// --- parameter access ---------------------------------------------------

bool InduSetupDialog::ReadValueByParamID(int id, QString& value)
{
    // On failure the caller's text is cleared and false returned, here as well as after a driver
    // error, so an old value in the variable is not taken for a new one.
    if (!d->m_sensor) {
        value.clear();
        return false;
    }
    // Behind a QJ4618 the driver's cache holds what the interface's block
    // reader fetched; the raw value is fetched anew for each read.
    using ReadFrom = SettingsKit::ParameterExchange::ReadFrom;
    if (d->m_viaQJ4618 && id == RawValue && d->m_qj4618)
        d->m_qj4618->refreshBlocks();
    QString answer;
    QString errorText;
    const int result = d->m_bindings.exchange().read(ParameterKey::byId(id), &answer, &errorText,
                                                     d->m_viaQJ4618 ? ReadFrom::DriverCache : ReadFrom::Sensor);
    if (result != 0) {
        qCWarning(lcConfiguration) << "InduSetupDialog::ReadValueByParamID" << id << errorText;
        value.clear();
        return false;
    }
    value = answer;
    // A successful read also shows and keeps the value. Callers rely on this:
    // GetStatusParameterData finds the new word in m_statusWord, and showSensorSettings updates
    // its selectors by reading alone.
    storeParameterValue(id, value);
    return true;
}

int InduSetupDialog::Private::writeParameter(int id, const QString& value)
{
    return m_bindings.exchange().write(ParameterKey::byId(id), value);
}

void InduSetupDialog::WriteValueStringByParamID(int id, const QString& value)
{
    // The result is dropped here; a failed write leaves its trace through logFailedWrite. Code
    // that must know the outcome calls Private::writeParameter, which returns 0 for success.
    d->writeParameter(id, value);
}

int InduSetupDialog::parseParameterInt(const QString& text)
{
    // Accepts decimal and hexadecimal text: "256" and "0x0100" both give 256. Text that is no
    // whole number gives 0, so a caller cannot tell it from a real 0; for a group number both mean
    // that the sensor is unknown.
    QString digits = text.trimmed();
    bool ok = false;
    int value = 0;
    if (digits.contains(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        digits.remove(QStringLiteral("0x"), Qt::CaseInsensitive);
        // Read as unsigned, since a full 32-bit word such as 0xFFFFFFFF does not fit a signed int
        // and toInt would refuse it. The cast keeps the bits, so that word becomes -1.
        value = int(digits.toUInt(&ok, 16));
    } else {
        value = digits.toInt(&ok, 10);
    }
    return ok ? value : 0;
}

// Showing a value never writes it: the kit sets the selectors with their
// signals blocked, so only a user's choice reaches the controller.
void InduSetupDialog::storeParameterValue(int id, const QString& value)
{
    // An empty value leaves the last one on show. The range test relies on GroupNumber being the
    // lowest and StatusWord the highest id of the parameters that are kept; a new id outside these
    // two would be ignored.
    if (value.isEmpty() || id < GroupNumber || id > StatusWord)
        return;
    d->m_bindings.show(ParameterKey::byId(id), value);
}

// The frequency, amplitude and bandwidth selectors show what is read; the
// model is chosen from the presets by the group number (showSensorSettings).
void InduSetupDialog::Private::buildParameterRows()
{
    using SettingsKit::Direction;
    m_bindings.clear();
    // The row writes only. Its value is the group number of the preset at the selected index, not
    // the entry's text, so the list must hold the presets in the order of m_presets. Without a
    // valid index it gives an empty text.
    m_bindings.add(m_ui->comboSensorModel, ParameterKey::byId(GroupNumber),
                   {[this](const QWidget*) {
                        const int index = m_ui->comboSensorModel->currentIndex();
                        return index >= 0 && index < m_presets.size() ? m_presets.at(index).groupNumber : QString();
                    },
                    nullptr},
                   Direction::Write);
    m_bindings.add(m_ui->comboSenFreq, ParameterKey::byId(Frequency),
                   entryCodec([](const QString& entry) { return entry; }, [](const QString& value) { return value; }));
    // Millivolts on the form, volts on the wire: the entry "550" is sent as "0.550000000000000",
    // and 0.55 read back is multiplied by 1000 and finds "550".
    m_bindings.add(
        m_ui->comboSenAmpl, ParameterKey::byId(Amplitude),
        entryCodec([](const QString& millivolts) { return QString::number(millivolts.toDouble() * 0.001, 'f', 15); },
                   [](const QString& volts) { return QString::number(int(volts.toDouble() * 1000)); }));
    // The controller counts the bandwidth in tens of hertz. An entry "100 Hz" is cut at the blank
    // and sent as "10"; a value "10" read back looks for an entry that begins with "100 Hz", in
    // upper or lower case.
    m_bindings.add(
        m_ui->comboSenBandWidth, ParameterKey::byId(Bandwidth),
        entryCodec(
            [](const QString& entry) { return QString::number(entry.split(QLatin1Char(' ')).value(0).toInt() / 10); },
            [](const QString& tens) { return QStringLiteral("%1 Hz").arg(tens.toInt() * 10); }, Qt::CaseInsensitive));
    m_bindings.onShown = [this](const ParameterKey& key, const QString& value) { keepParameterValue(key.id(), value); };
    // The result of the write is not looked at: the follow-up reads the controller again, so the
    // form shows what the controller holds and not what was sent.
    m_bindings.afterWrite = [this](const ParameterKey& key, int) { return afterParameterWrite(key.id()); };
}

// A model's group number makes the controller load the model's data: the
// whole configuration is read again. A frequency, amplitude or bandwidth
// shows the sensor settings again.
bool InduSetupDialog::Private::afterParameterWrite(int id)
{
    if (id == GroupNumber) {
        const int index = m_ui->comboSensorModel->currentIndex();
        const QString group = m_presets.value(index).groupNumber;
        // Groups 127 and 255 are the two user defined models. Their frequency and amplitude may be
        // chosen freely; for the other groups both come with the model and stay locked.
        const int g = group.trimmed().toInt();
        const bool userDefined = g == 127 || g == 255;
        m_ui->comboSenFreq->setEnabled(userDefined);
        m_ui->comboSenAmpl->setEnabled(userDefined);
        // Behind a QJ4618 this only asks for the update; the new values arrive later in
        // onQJ4618updated. Without one they are already stored on return.
        q->refreshConfiguration();
        // Group 0 stands for an unknown sensor and closes the adjustment menu. Without a
        // configuration description the menu is left as it is.
        if (!m_configDescription.isEmpty() && m_menu)
            m_menu->enableAdjustmentMenu(InduSetupDialog::parseParameterInt(group) != 0);
        return true;
    }
    q->showSensorSettings();
    return true;
}

// What the page keeps of a value shown.
void InduSetupDialog::Private::keepParameterValue(int id, const QString& value)
{
    // The sensor settings are kept as the text that was read, the adjustment points as numbers.
    // Text that is no number becomes 0.0 there, so 0.0 can also mean an unreadable value.
    switch (id) {
    case GroupNumber:
        m_currentSensor.groupNumber = value;
        break;
    case Bandwidth:
        m_currentSensor.bandwidth = value;
        break;
    case Frequency:
        m_currentSensor.frequency = value;
        break;
    case MeasuringRange:
        m_currentSensor.measuringRange = value;
        break;
    case Sensitivity:
        m_currentSensor.sensitivity = value;
        break;
    case Amplitude:
        m_currentSensor.amplitude = value;
        break;
    case Slope:
        m_currentSensor.slope = value;
        break;
    case ExtraValue:
        m_currentSensor.extraValue = value;
        break;
    case RawX1:
        m_sensorRawX1 = value.toDouble();
        break;
    case RawX2:
        m_sensorRawX2 = value.toDouble();
        break;
    case AnalogX1:
        m_sensorAnalogX1 = value.toDouble();
        break;
    case AnalogX2:
        m_sensorAnalogX2 = value.toDouble();
        break;
    case MMPosX1:
        m_sensorMMPosX1 = value.toDouble();
        break;
    case MMPosX2:
        m_sensorMMPosX2 = value.toDouble();
        break;
    case StatusWord:
        m_statusWord = InduSetupDialog::parseParameterInt(value);
        // A word of 0 or 1 has none of the higher bits, so the output type found last is kept. A
        // word such as 0x0100, which is 256, passes and the type is looked up anew.
        if (m_statusWord >= 2) {
            m_currentAnalogOutType = q->findAnalogOutType();
            q->showAnalogOutAutomaticState();
        }
        break;
    default:
        break;
    }
}

bool InduSetupDialog::readConfigDescription(bool applyValues)
{
    const ConfigDescription lines = updateConfigDescription(d->m_sensor, d->m_qj4618.data());
    for (const ConfigDescriptionEntry& line : lines) {
        const int id = line.id().toInt();
        // Entries are replaced by id and the map is not cleared, so a read that brings nothing
        // leaves the earlier description usable. That is why the return value speaks of this read
        // only and callers check the map as well.
        d->m_configDescription[id] = line;
        // Field 7 is the one taken as the parameter's value. With applyValues false only the
        // description is kept, and the full read fetches the values one by one afterwards.
        if (applyValues)
            storeParameterValue(id, line.field(7));
    }
    return !lines.isEmpty();
}

void InduSetupDialog::refreshConfiguration()
{
    // Off while values come in, so that a selector changing meanwhile does not write. With a
    // reader it stays off on return, and onQJ4618updated turns it on when the update has arrived.
    d->m_sendOnChange = false;
    if (d->m_qj4618) {
        d->m_qj4618->updateAll();
        return;
    }
    readConfigDescription(true);
    d->m_sendOnChange = true;
}

void InduSetupDialog::onQJ4618updated()
{
    // Without any entry in the update sending stays off, so the selectors cannot write on the
    // basis of a configuration that did not come through.
    if (readConfigDescription(true) && !d->m_configDescription.isEmpty())
        d->m_sendOnChange = true;
}

bool InduSetupDialog::exportsParameter(const ConfigDescriptionEntry& entry)
{
    static const QList<int> exported = {GroupNumber, Bandwidth, Frequency, MeasuringRange, Sensitivity,
                                        Amplitude,   RawX1,     RawX2,     AnalogX1,       AnalogX2,
                                        MMPosX1,     MMPosX2,   StatusWord};
    // The check of ok matters because toInt gives 0 for an unreadable id, and 0 must not be looked
    // up as if it were one. RawValue, Slope and ExtraValue are not in the list.
    bool ok = false;
    const int id = entry.id().trimmed().toInt(&ok);
    return ok && exported.contains(id);
}

// --- the configuration read -------------------------------------------------

void InduSetupDialog::ReadZKBUSConfigDescriptionBlocks()
{
    // A read scheduled while one runs would only repeat it.
    if (d->m_fullReadRunning)
        return;
    // The former state comes back at the successful end only. After a failed read sending stays
    // off until a later refreshConfiguration brings values.
    const bool sendOnChange = d->m_sendOnChange;
    d->m_sendOnChange = false;
    // Besides stopping a second run, the flag holds off both polling slots. ReadSensorConfig
    // starts the refresh timer in the middle of this read, and its ticks would otherwise mix with
    // it.
    d->m_fullReadRunning = true;
    StatusBar* status = StatusBar::instance();
    bool ok = false;
    if (d->m_sensor) {
        emit onStopDAQ();
        status->setProgressBarStatus(10, false);
        // An earlier description is enough to go on, even if this read brings none. Without a
        // sensor ok stays false and the read ends in the failure branch below.
        ok = readConfigDescription(false) || !d->m_configDescription.isEmpty();
        status->setProgressBarStatus(20, false);
        ReadSensorConfig();
    }
    status->setProgressBarStatus(40, false);
    // The order counts: the model list is built from the presets, and showSensorSettings selects
    // by preset index. The amplitude and frequency lists must be filled before their values are
    // read, since a value finds no entry in an empty list.
    FillSensorPresetTypesList();
    status->setProgressBarStatus(45, false);
    fillSensorModelList();
    status->setProgressBarStatus(50, false);
    {
        const QSignalBlocker blocker(d->m_ui->comboSenAmpl);
        d->m_ui->comboSenAmpl->clear();
        for (const QString& amplitude : AmplitudeText.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            d->m_ui->comboSenAmpl->addItem(amplitude, QVariant());
    }
    fillFrequencyList();
    showSensorSettings();
    if (d->m_configDescription.isEmpty() || !ok) {
        showStatus(tr("$ReadingParamsFailed$"), LogError, false);
        status->setProgressBarStatus(-1, false);
        if (d->m_menu) {
            d->m_menu->enableAdjustmentMenu(false);
            d->m_menu->enableOutputMenu(false);
        }
        d->m_fullReadRunning = false;
        return;
    }
    // The ids are copied first, so the loop does not walk the map itself while reads are running.
    // The list is not empty here, which the division by n for the progress needs.
    const QList<int> ids = d->m_configDescription.keys();
    const int n = ids.size();
    for (int i = 0; i < n; ++i) {
        QString value;
        ReadValueByParamID(ids.at(i), value);
        // The bar moves after each fifth parameter, from 50 up to 80: with 20 parameters the tenth
        // gives 50 + 300 / 20 = 65.
        if ((i + 1) % 5 == 0)
            status->setProgressBarStatus(50 + (30 * (i + 1)) / n, false);
    }
    if (d->m_menu) {
        d->m_menu->enableAdjustmentMenu(true);
        d->m_menu->enableOutputMenu(true);
    }
    status->setProgressBarStatus(95, false);
    status->setProgressBarStatus(-1, false);
    d->m_sendOnChange = sendOnChange;
    d->m_fullReadRunning = false;
}

void InduSetupDialog::ReadSensorConfig()
{
    // While the flag is off the polling slots return at once, so no poll falls into the 100 ms
    // that follow the stop of the measurement.
    d->m_configValid = false;
    emit onStopDAQ();
    DriverCall::pause(100);
    d->m_configValid = true;
    d->startRefreshTimer();
}

void InduSetupDialog::setRefreshValueTimer()
{
    d->startRefreshTimer();
}

void InduSetupDialog::Private::startRefreshTimer()
{
    m_refreshTimer.stop();
    m_refreshTimer.setInterval(m_refreshInterval);
    m_refreshTimer.start();
    // The status timer gets its interval only. It is started by the requests that have something
    // to wait for and stops when m_pendingRequests is 0.
    m_statusTimer.setInterval(m_refreshInterval);
}

// --- polling ------------------------------------------------------------------

void InduSetupDialog::GetRawMeasData()
{
    // Page 0 shows no raw value. The other three conditions keep a tick from reading while the
    // page is closed, before the configuration is valid or during a full read.
    if (!d->m_rawPollingActive || d->m_shownPage == 0 || !d->m_configValid || d->m_fullReadRunning)
        return;
    QString value;
    if (!ReadValueByParamID(RawValue, value))
        return;
    bool ok = false;
    const int raw = value.trimmed().toInt(&ok, 10);
    // Text that is no decimal number counts as 0, and the plots are still drawn with it.
    d->m_currentRawValue = ok ? raw : 0;
    // While a step is active its raw value follows the live reading. Once the flag is cleared the
    // last reading stays as the value of that point.
    if (d->m_adjustment.stepX1Active)
        d->m_adjustment.rawValX1 = d->m_currentRawValue;
    if (d->m_adjustment.stepX2Active)
        d->m_adjustment.rawValX2 = d->m_currentRawValue;
    switch (d->m_shownPage) {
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

void InduSetupDialog::GetStatusParameterData()
{
    if (!d->m_configValid || d->m_fullReadRunning)
        return;
    QString word;
    if (!ReadValueByParamID(StatusWord, word))
        return;
    // storeParameterValue ignores an empty value, so m_statusWord would still hold the previous
    // word and an old bit could look as if it were set.
    if (word.isEmpty())
        d->m_statusWord = 0;

    // The pending bit remembers that the controller reported the detection. A word with 0x0004
    // sets it and shows the message once; the first later word without the bit is the end, and the
    // group number read then tells the result, 0 meaning that no sensor was recognised.
    if (d->m_statusWord & kTypeDetection) {
        if (!(d->m_pendingRequests & kTypeDetection))
            showStatus(tr("$SensortypeDetection$"), LogInfo, false);
        d->m_pendingRequests |= kTypeDetection;
    } else if (d->m_pendingRequests & kTypeDetection) {
        d->m_pendingRequests &= ~kTypeDetection;
        QString group;
        if (!ReadValueByParamID(GroupNumber, group))
            return;
        showSensorSettings();
        if (parseParameterInt(group) != 0)
            showStatus(tr("$AutodetectionOk$"), LogInfo, true);
        else
            showStatus(tr("$AutodetectionFailed$"), LogWarning, false);
    }

    // No bit of the word is compared here: the first status word that can be read after the
    // request counts as the end of the restore.
    if (d->m_pendingRequests & kFactoryRestore) {
        d->m_pendingRequests &= ~kFactoryRestore;
        showStatus(tr("$RestoredFactory$"), LogInfo, true);
    }

    if (d->m_pendingRequests & kAnalogDetection)
        showStatus(tr("$AnalogDetection$"), LogInfo, false);
    // Here too the end is the change from set to clear: the bit seen in one poll and missing in a
    // later one. The pending bit may also come from requestAnalogDetection, before the controller
    // has shown its own.
    if (d->m_statusWord & kAnalogDetection) {
        d->m_pendingRequests |= kAnalogDetection;
    } else if (d->m_pendingRequests & kAnalogDetection) {
        d->m_pendingRequests &= ~kAnalogDetection;
        showStatus(tr("$AnalogDetectionOk$"), LogInfo, true);
    }

    if (d->m_pendingRequests == 0)
        d->m_statusTimer.stop();
}

// A refused request sets no pending bit and reports no success: the
// controller never saw it.
bool InduSetupDialog::Private::writeStatusRequest(int word)
{
    if (writeParameter(StatusWord, QString::number(word)) == 0)
        return true;
    showStatus(InduSetupDialog::tr("$WriteStatusWordFailed$"), LogError, false);
    return false;
}

void InduSetupDialog::requestAnalogDetection()
{
    QString word;
    if (!ReadValueByParamID(StatusWord, word))
        return;
    // The word is read anew so that the request adds one bit and keeps the others, among them
    // those of the output type: 0x0100 | 0x0002 is 0x0102, sent as the decimal text "258". If the
    // read fails nothing is written.
    d->m_statusWord = parseParameterInt(word);
    if (!d->writeStatusRequest(d->m_statusWord | kAnalogDetection))
        return;
    d->m_pendingRequests |= kAnalogDetection;
    d->m_statusTimer.start();
}

void InduSetupDialog::AutodetectSensorType()
{
    QString word;
    if (!ReadValueByParamID(StatusWord, word))
        return;
    d->m_statusWord = parseParameterInt(word);
    if (!d->writeStatusRequest(d->m_statusWord | kTypeDetection))
        return;
    // No pending bit is set here; GetStatusParameterData sets it when the controller reports that
    // the detection runs. The timer has to be started for that.
    d->m_statusTimer.start();
}

void InduSetupDialog::RestoreFactoryDefaults()
{
    QString word;
    if (!ReadValueByParamID(StatusWord, word))
        return;
    d->m_statusWord = parseParameterInt(word);
    if (!d->writeStatusRequest(d->m_statusWord | kFactoryRestore))
        return;
    // Assigned, not ORed: a detection still awaited is forgotten and gives no end message, unless
    // a later status word shows its bit again.
    d->m_pendingRequests = kFactoryRestore;
    d->m_statusTimer.start();
    showStatus(tr("$RestoreFactory$"), LogInfo, false);
}

void InduSetupDialog::doReset()
{
    RestoreFactoryDefaults();
}

// --- presets and sensor settings ----------------------------------------------

void InduSetupDialog::FillSensorPresetTypesList()
{
    // The presets are rebuilt from the table on each full read. Numbers keep the blank after the
    // semicolon, " 2.0f" becoming " 2.0"; Qt's number conversions skip it.
    d->m_presets.clear();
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
            // More than seven parts are reported in the log, but the preset is still added with
            // the fields filled so far. Leaving it out would do no harm to the order, yet the row
            // would be missing from the model list.
            default:
                qCInfo(lcConfiguration) << "InduSetupDialog::FillSensorPresetTypesList"
                                        << "Error: Sensortype definition invalid";
                break;
            }
        }
        d->m_presets.append(preset);
    }
}

void InduSetupDialog::fillSensorModelList()
{
    // Clearing and the first added entry both change the current index, which would call
    // SetSensorModel. Entry n must stay preset n, because the group number to send is taken from
    // m_presets by this index.
    const QSignalBlocker blocker(d->m_ui->comboSensorModel);
    d->m_ui->comboSensorModel->clear();
    for (const InduSetupPreset& preset : qAsConst(d->m_presets))
        d->m_ui->comboSensorModel->addItem(QStringLiteral("%1: %2").arg(preset.groupNumber, preset.model));
    keepWholeItems(d->m_ui->comboSensorModel, kSensorModelMinimumWidth);
}

void InduSetupDialog::fillFrequencyList()
{
    QString text = FrequencyText;
    // " 10k" becomes "10000": the blank goes and k turns into three zeros. The entries then begin
    // with the value as the controller gives it, which selectEntryStartingWith needs.
    text.remove(QLatin1Char(' '));
    text.replace(QLatin1Char('k'), QStringLiteral("000"));
    const QStringList frequencies = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QSignalBlocker blocker(d->m_ui->comboSenFreq);
    d->m_ui->comboSenFreq->clear();
    // Inserted at the front one after the other, as the table keeps them.
    for (int i = 0; i < frequencies.size(); ++i)
        d->m_ui->comboSenFreq->insertItem(i, frequencies.at(i));
}

void InduSetupDialog::showSensorSettings()
{
    // If the group cannot be read, g stays 0 and the entry of group 0, "unknown sensor", is
    // selected; the adjustment menu is left as it was in that case.
    QString group;
    int g = 0;
    if (ReadValueByParamID(GroupNumber, group)) {
        g = parseParameterInt(group);
        if (d->m_menu)
            d->m_menu->enableAdjustmentMenu(g != 0);
    }
    int index = 0;
    for (int i = 0; i < d->m_presets.size(); ++i) {
        if (parseParameterInt(d->m_presets.at(i).groupNumber) == g)
            index = i;
    }
    {
        const QSignalBlocker blocker(d->m_ui->comboSensorModel);
        d->m_ui->comboSensorModel->setCurrentIndex(index);
    }
    QString value;
    // The text itself is not used. Reading is enough, as ReadValueByParamID passes the value on to
    // the selector of its row.
    ReadValueByParamID(Frequency, value);
    ReadValueByParamID(Bandwidth, value);
}

// The selectors send only once the configuration was read.
void InduSetupDialog::SetSensorModel()
{
    // commit takes the value from the selector through its row, and the write ends in
    // afterParameterWrite. The three slots below work the same way.
    if (d->m_sendOnChange)
        d->m_bindings.commit(d->m_ui->comboSensorModel);
}

void InduSetupDialog::SendSensorFrq()
{
    if (d->m_sendOnChange)
        d->m_bindings.commit(d->m_ui->comboSenFreq);
}

void InduSetupDialog::SendSensorAmpl()
{
    if (d->m_sendOnChange)
        d->m_bindings.commit(d->m_ui->comboSenAmpl);
}

void InduSetupDialog::SendSensorBandWidth()
{
    if (d->m_sendOnChange)
        d->m_bindings.commit(d->m_ui->comboSenBandWidth);
}

void InduSetupDialog::SendZeroScanSpecialParms()
{
    // Sets the first point of the adjustment to raw value 0, with the analog value and the
    // position from the form. The spin boxes show their numbers in the user's locale, so a comma
    // is turned into a point: "2,5" is sent as "2.5".
    WriteValueStringByParamID(RawX1, QStringLiteral("0"));
    WriteValueStringByParamID(AnalogX1,
                              d->m_ui->dSpinAnalog_ZeroPointX0->text().replace(QLatin1Char(','), QLatin1Char('.')));
    WriteValueStringByParamID(MMPosX1,
                              d->m_ui->dSpinMM_ZeroPointX0->text().replace(QLatin1Char(','), QLatin1Char('.')));
    d->m_adjustment.x1Written = true;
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
    // Leaving a page ends an adjustment step that is still active; otherwise its raw value would
    // go on following the readings from another page. Choosing the page already shown does not
    // cancel it.
    const bool stepActive = d->m_adjustment.stepX1Active || d->m_adjustment.stepX2Active;
    if (index != d->m_shownPage && stepActive)
        CancelJustageMode();
    // An index without a page of its own leaves the stack where it is but is still kept as
    // m_shownPage, so the polling slot draws what belongs to the menu entry.
    if (index < d->m_ui->tabSensorParamPages->count())
        d->m_ui->tabSensorParamPages->setCurrentIndex(index);
    d->m_shownPage = index;
    switch (index) {
    case 0:
        d->m_rawPollingActive = 0;
        break;
    case 1:
        d->m_rawPollingActive = 1;
        d->showConfirmedAnalogOutType();
        break;
    case 2:
        if (d->m_adjustment.stepX1Active || d->m_adjustment.stepX2Active)
            d->m_ui->btnStartZeroPointAdjustment->click();
        d->m_adjustment.x1Written = false;
        d->m_adjustment.x2Written = false;
        loadTwoPointValues();
        // Taken after the values are loaded and the written marks reset, so the copy holds the
        // state before the user changes anything on this page.
        d->m_savedAdjustment = d->m_adjustment;
        d->m_rawPollingActive = 1;
        break;
    case 3:
        if (d->m_adjustment.stepX1Active || d->m_adjustment.stepX2Active)
            d->m_ui->btnStartTwoPtAdjust->click();
        d->m_adjustment.x1Written = false;
        d->m_adjustment.x2Written = false;
        loadZeroPointValues();
        d->m_rawPollingActive = 1;
        break;
    default:
        d->m_rawPollingActive = 0;
        break;
    }
}

void InduSetupDialog::onEnableDeveloperMode(bool on)
{
    // Switching on opens both menus without a read. Switching off cannot simply close them, since
    // the controller may be readable: the full read decides again and closes them if it fails.
    if (on) {
        if (d->m_menu) {
            d->m_menu->enableAdjustmentMenu(true);
            d->m_menu->enableOutputMenu(true);
        }
    } else {
        ReadZKBUSConfigDescriptionBlocks();
    }
}

void InduSetupDialog::closeEvent(QCloseEvent* event)
{
    d->m_rawPollingActive = 0;
    d->m_refreshTimer.stop();
    d->m_statusTimer.stop();
    event->accept();
}

void InduSetupDialog::showEvent(QShowEvent* event)
{
    // The fonts of the window the page sits in are known only now.
    keepWholeItems(d->m_ui->comboSensorModel, kSensorModelMinimumWidth);
    SorvexPluginWidget::showEvent(event);
    d->m_rawPollingActive = 1;
    // On page 0 the timer would only tick in vain, as GetRawMeasData returns there.
    if (d->m_shownPage >= 1)
        d->m_refreshTimer.start();
}

void InduSetupDialog::hideEvent(QHideEvent* event)
{
    SorvexPluginWidget::hideEvent(event);
    d->m_refreshTimer.stop();
    d->m_statusTimer.stop();
}

void InduSetupDialog::suspend()
{
    if (d->m_qj4618)
        d->m_qj4618->refreshBlocks();
}

void InduSetupDialog::Private::scheduleFullRead(int delayMs)
{
    // The page is the timer's context object, so the read is dropped if the page is gone before
    // the delay ends. If a driver call is still waiting when the time comes, the read is put off
    // until that call is over.
    QTimer::singleShot(delayMs, q, [this]() {
        if (!DriverCall::deferWhilePending(&m_configDescription, q,
                                           [this]() { q->ReadZKBUSConfigDescriptionBlocks(); }))
            q->ReadZKBUSConfigDescriptionBlocks();
    });
}

void InduSetupDialog::resume()
{
    // A running measurement is stopped before the configuration is touched, first at the sensor's
    // own stream, if it has one, then by the signal for other listeners.
    if (d->m_managedInstance) {
        if (auto* stream = d->m_managedInstance->getService<SignalOutputStream>())
            stream->stopDAQ();
    }
    emit onStopDAQ();
    show();
    // The full read is needed once, and behind a QJ4618 at each return to the page. It runs from
    // the event loop after the delay, so the page is already on show and the wait message tells
    // why its fields are not filled yet.
    if (d->m_configDescription.isEmpty() || d->m_viaQJ4618) {
        d->scheduleFullRead(d->m_viaQJ4618 ? 800 : 200);
        showStatus(tr("$ReadSensorParamWait$"), LogInfo, false);
    }
    // The timer may start before the delayed read has run; its ticks do nothing while
    // m_configValid is false.
    d->startRefreshTimer();
    loadTwoPointValues();
    loadZeroPointValues();
    // Behind a reader this leaves sending off until the update arrives, so the selectors cannot
    // write in the meantime; without one it is on again on return.
    refreshConfiguration();
    showSensorSettings();
}
