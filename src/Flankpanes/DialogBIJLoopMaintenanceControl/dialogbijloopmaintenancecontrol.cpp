/*
 * Lets the user switch a pyrometer's loop maintenance on, set one temperature by hand or have a
 * protocol file feed temperatures. Manual changes go through setConfigParameter and are read back
 * with getConfigParameter, so the widgets end up showing what the sensor reports. The protocol
 * runs elsewhere: the sidebar signals start and stop to the SensorDAQHandler and locks itself
 * until loopMaintenanceStopped or daqStopped arrives. m_protocolRunning holds that state and
 * decides whether the protocol button starts or cancels. updateValues fills the widgets from the
 * configuration description.
 */
#include "Flankpanes/DialogBIJLoopMaintenanceControl/dialogbijloopmaintenancecontrol.h"

#include "DAQ/sensordaqhandler.h"
#include "Flankpanes/DialogBIJMenuControl/bijsidebarframe.h"
#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"
#include "General/StatusBar.h"
#include "General/UtilityHelper.h"

#include "NivoraQt/SensorInstance.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

// Outside the file-local namespace: the resource initialiser has external linkage.
static void initLoopMaintenanceResources()
{
    // Resources linked in from a static library are not registered by themselves; this call does
    // it by name, so the name must match that of the resource file.
    Q_INIT_RESOURCE(dialogbijloopmaintenancecontrol);
}

namespace {

// The translation context for the texts of this sidebar. Existing translations are stored under
// it, so a changed name would leave the texts untranslated.
const char* const kContext = "DialogBIJLoopMaintenanceControl";
// The constructor's load, the destructor and the file browser share this group; a new name would
// orphan the choices users have saved.
const QString kSettingsGroup = QStringLiteral("DialogBIJLoopMaintenanceControl");
const QString kFilePathKey = QStringLiteral("LoopMaintenanceFilePath");
const QString kWriteIcon = QStringLiteral(":/icons/sorvex_write-sensor-parameters.svg");
const QString kCancelIcon = QStringLiteral(":/icons/sorvex_write-sensor-parameters-cancel.svg");
// Parameter IDs. The first three are written and read back one at a time, and all four are matched
// against field 0 in updateValues. The unit is read but not written here.
constexpr int kLoopMaintenance = 50038;
constexpr int kTemperatureType = 50039;
constexpr int kTemperatureValue = 50040;
constexpr int kTemperatureUnit = 50056;

QString trLoop(const char* text)
{
    return QCoreApplication::translate(kContext, text);
}

// Makes three blank entries that retranslateUi fills in later. setItemText adds no entry, so the
// count here must match the texts there. The position is also the number handed on: choosing TBox,
// the second entry, gives 1.
QComboBox* temperatureCombo(QWidget* parent, const char* name)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    for (int i = 0; i < 3; ++i)
        combo->addItem(QString());
    return combo;
}

QPushButton* writeButton(QWidget* parent, const char* name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(60, 60);
    button->setIcon(QIcon(kWriteIcon));
    button->setIconSize(QSize(48, 48));
    button->setFlat(false);
    return button;
}

}  // namespace

void Ui_DialogBIJLoopMaintenanceControl::setupUi(DialogBIJLoopMaintenanceControl* sidebar)
{
    sidebarContainer = setupBIJSidebarFrame(sidebar, "DialogBIJLoopMaintenanceControl", QSize(290, 284));
    verticalLayout = new QVBoxLayout(sidebarContainer);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setSizeConstraint(QLayout::SetMinimumSize);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    groupBoxLoopMaintenanceActivated = new QGroupBox(sidebarContainer);
    groupBoxLoopMaintenanceActivated->setObjectName(QStringLiteral("groupBoxLoopMaintenanceActivated"));
    groupBoxLoopMaintenanceActivated->setCheckable(true);
    verticalLayout->addWidget(groupBoxLoopMaintenanceActivated);

    QGroupBox* group = groupBoxLoopMaintenanceActivated;
    gridLayout = new QGridLayout(group);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    // Tight enough that the rows fit the sidebar's 290 pixels.
    gridLayout->setContentsMargins(4, 4, 4, 4);
    gridLayout->setHorizontalSpacing(4);
    labelSetSingleValue = new QLabel(group);
    labelSetSingleValue->setObjectName(QStringLiteral("labelSetSingleValue"));
    gridLayout->addWidget(labelSetSingleValue, 0, 0, 1, 5);
    labelTemperatureSelection = new QLabel(group);
    labelTemperatureSelection->setObjectName(QStringLiteral("labelTemperatureSelection"));
    gridLayout->addWidget(labelTemperatureSelection, 1, 0, 1, 1);
    comboBoxTempSelection = temperatureCombo(group, "comboBoxTempSelection");
    gridLayout->addWidget(comboBoxTempSelection, 1, 1, 1, 3);
    pushButtonSetSingleValue = writeButton(group, "pushButtonSetSingleValue");
    // Spans rows 1 and 2, so the button stands beside both the type and the value it belongs to.
    // The protocol button below spans rows 6 to 8 in the same way.
    gridLayout->addWidget(pushButtonSetSingleValue, 1, 4, 2, 1);
    labelTemperatureValue = new QLabel(group);
    labelTemperatureValue->setObjectName(QStringLiteral("labelTemperatureValue"));
    gridLayout->addWidget(labelTemperatureValue, 2, 0, 1, 1);
    doubleSpinBoxTempValue = new QDoubleSpinBox(group);
    doubleSpinBoxTempValue->setObjectName(QStringLiteral("doubleSpinBoxTempValue"));
    gridLayout->addWidget(doubleSpinBoxTempValue, 2, 1, 1, 3);
    line = new QFrame(group);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    gridLayout->addWidget(line, 3, 0, 1, 5);
    labelLoadFromProtocol = new QLabel(group);
    labelLoadFromProtocol->setObjectName(QStringLiteral("labelLoadFromProtocol"));
    gridLayout->addWidget(labelLoadFromProtocol, 5, 0, 1, 5);
    label = new QLabel(group);
    label->setObjectName(QStringLiteral("label"));
    gridLayout->addWidget(label, 6, 0, 1, 1);
    comboBoxTempSelectionProtocol = temperatureCombo(group, "comboBoxTempSelectionProtocol");
    gridLayout->addWidget(comboBoxTempSelectionProtocol, 6, 1, 1, 3);
    pushButtonSetValuesFromProtocol = writeButton(group, "pushButtonSetValuesFromProtocol");
    gridLayout->addWidget(pushButtonSetValuesFromProtocol, 6, 4, 3, 1);
    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    lineEditPathToProtocol = new QLineEdit(group);
    lineEditPathToProtocol->setObjectName(QStringLiteral("lineEditPathToProtocol"));
    horizontalLayout_2->addWidget(lineEditPathToProtocol);
    toolButtonBrowseFile = new QToolButton(group);
    toolButtonBrowseFile->setObjectName(QStringLiteral("toolButtonBrowseFile"));
    // Equal minimum and maximum heights fix the button at 26 pixels while its width stays free.
    toolButtonBrowseFile->setMinimumSize(QSize(0, 26));
    toolButtonBrowseFile->setMaximumSize(QSize(16777215, 26));
    horizontalLayout_2->addWidget(toolButtonBrowseFile);
    gridLayout->addLayout(horizontalLayout_2, 8, 0, 1, 4);

    // The type captions may take two lines, so the rows fit 290 pixels in
    // larger fonts too; the grid gives a wrapped label no second line of
    // its own.
    for (QLabel* caption : {labelTemperatureSelection, label}) {
        caption->setWordWrap(true);
        // Room for two lines and 2 spare pixels: with a line spacing of 16 pixels the minimum is 2
        // * 16 + 2 = 34.
        caption->setMinimumHeight(2 * caption->fontMetrics().lineSpacing() + 2);
    }

    // Each call places its second widget right after its first, so the calls must follow the chain
    // from start to end. Both write buttons come after the inputs they send.
    QWidget::setTabOrder(groupBoxLoopMaintenanceActivated, comboBoxTempSelection);
    QWidget::setTabOrder(comboBoxTempSelection, doubleSpinBoxTempValue);
    QWidget::setTabOrder(doubleSpinBoxTempValue, pushButtonSetSingleValue);
    QWidget::setTabOrder(pushButtonSetSingleValue, comboBoxTempSelectionProtocol);
    QWidget::setTabOrder(comboBoxTempSelectionProtocol, lineEditPathToProtocol);
    QWidget::setTabOrder(lineEditPathToProtocol, toolButtonBrowseFile);
    QWidget::setTabOrder(toolButtonBrowseFile, pushButtonSetValuesFromProtocol);

    sidebar->set_container_widget(sidebarContainer);
    // Must come after the widgets and the blank combo entries exist, because it writes into all of
    // them.
    retranslateUi(sidebar);
    QMetaObject::connectSlotsByName(sidebar);
}

void Ui_DialogBIJLoopMaintenanceControl::retranslateUi(DialogBIJLoopMaintenanceControl* sidebar)
{
    sidebar->setTitle(trLoop("Loop Maintenance"));
    groupBoxLoopMaintenanceActivated->setTitle(trLoop("Activate"));
    labelSetSingleValue->setText(trLoop("Set single value"));
    labelTemperatureSelection->setText(trLoop("Temp. Type"));
    label->setText(trLoop("Temp. Type"));
    // Changing the item texts leaves the current index alone, so a change of language does not run
    // onTemperatureTypeChanged and writes nothing to the sensor.
    for (QComboBox* combo : {comboBoxTempSelection, comboBoxTempSelectionProtocol}) {
        combo->setItemText(0, trLoop("TAct"));
        combo->setItemText(1, trLoop("TBox"));
        combo->setItemText(2, trLoop("THead"));
    }
    pushButtonSetSingleValue->setToolTip(trLoop("Write single temperature value to sensor."));
    pushButtonSetSingleValue->setText(QString());
    labelTemperatureValue->setText(trLoop("Value"));
    doubleSpinBoxTempValue->setSuffix(QStringLiteral("°C"));
    labelLoadFromProtocol->setText(trLoop("Load from protocol"));
    pushButtonSetValuesFromProtocol->setToolTip(trLoop("Write temperature values from protocol to sensor."));
    pushButtonSetValuesFromProtocol->setText(QString());
    toolButtonBrowseFile->setText(QStringLiteral("..."));
}

DialogBIJLoopMaintenanceControl::DialogBIJLoopMaintenanceControl(ManagedSensorInstance* sensor, QWidget* parent)
    : Flankpane(parent),
      m_sensor(sensor),
      // The sidebar's writes leave no line in the log.
      m_parameters([this]() { return m_sensor ? m_sensor->sensorInstance() : nullptr; },
                   SettingsKit::ParameterExchange::lcDefault(), SettingsKit::ParameterExchange::noLog())
{
    // Ahead of setupUi, which already loads the write icon from a resource path.
    initLoopMaintenanceResources();
    ui = new Ui_DialogBIJLoopMaintenanceControl;
    ui->setupUi(this);
    // Must stay before makeConnections: restoring a saved selection changes the combo's index, and
    // with the signal connected that would write the type to the sensor while the sidebar is being
    // built.
    loadSettings();
    makeConnections();
}

// Saves the two temperature selections; the protocol folder is saved when a file is picked. The
// selections have to be read before ui goes. Deleting ui frees the struct of pointers, while the
// widgets belong to their Qt parents.
DialogBIJLoopMaintenanceControl::~DialogBIJLoopMaintenanceControl()
{
    QSettings settings;
    settings.beginGroup(kSettingsGroup);
    settings.setValue(QStringLiteral("LoadTempSelection"), ui->comboBoxTempSelection->currentIndex());
    settings.setValue(QStringLiteral("LoadTempSelectionProtocol"), ui->comboBoxTempSelectionProtocol->currentIndex());
    settings.endGroup();
    delete ui;
}

void DialogBIJLoopMaintenanceControl::retranslate()
{
    ui->retranslateUi(this);
}

void DialogBIJLoopMaintenanceControl::loadSettings()
{
    QSettings settings;
    settings.beginGroup(kSettingsGroup);
    QString path = QDir::toNativeSeparators(settings.value(kFilePathKey).toString());
    // With nothing saved yet, the line starts at the application's Protocols folder.
    if (path.isEmpty())
        path = UtilityHelper::getAppDataPath(QStringLiteral("Protocols"));
    ui->lineEditPathToProtocol->setText(path);
    ui->comboBoxTempSelection->setCurrentIndex(settings.value(QStringLiteral("LoadTempSelection"), 0).toInt());
    ui->comboBoxTempSelectionProtocol->setCurrentIndex(
        settings.value(QStringLiteral("LoadTempSelectionProtocol"), 0).toInt());
    settings.endGroup();
    // The saved path is a folder, so after a restart the button normally stays disabled until a
    // file is chosen. The call also fills m_protocolFilePath for the first time.
    ui->pushButtonSetValuesFromProtocol->setEnabled(isProtocolFileValid());
}

void DialogBIJLoopMaintenanceControl::makeConnections()
{
    // clicked comes from the user, not from setChecked. That is why updateValues can set the box
    // without writing the status back to the sensor.
    connect(ui->groupBoxLoopMaintenanceActivated, &QGroupBox::clicked, this,
            &DialogBIJLoopMaintenanceControl::onApplyLoopMaintenanceStatus);
    connect(ui->comboBoxTempSelection, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DialogBIJLoopMaintenanceControl::onTemperatureTypeChanged);
    connect(ui->pushButtonSetSingleValue, &QPushButton::clicked, this,
            &DialogBIJLoopMaintenanceControl::onSetSingleValue);
    connect(ui->toolButtonBrowseFile, &QToolButton::clicked, this,
            &DialogBIJLoopMaintenanceControl::onBrowseProtocolFile);
    // textChanged also follows setText, so a path from the file dialog is checked in the same way
    // as a typed one, and m_protocolFilePath keeps up with the line.
    connect(ui->lineEditPathToProtocol, &QLineEdit::textChanged, this,
            [this]() { ui->pushButtonSetValuesFromProtocol->setEnabled(isProtocolFileValid()); });
    connect(ui->pushButtonSetValuesFromProtocol, &QPushButton::clicked, this,
            &DialogBIJLoopMaintenanceControl::onSetValuesFromProtocol);
    // The handler is looked up once for these connections, so the sensor's stream service must be
    // there when the sidebar is built.
    if (SensorDAQHandler* handler = daqHandler()) {
        connect(handler, &SensorDAQHandler::loopMaintenanceStopped, this,
                &DialogBIJLoopMaintenanceControl::onLoopMaintenanceStopped);
        // A stopped acquisition feeds nothing more: the worker drops the
        // protocol without a notification, so the sidebar goes idle here.
        connect(handler, &SignalOutputStream::daqStopped, this, [this]() {
            if (m_protocolRunning)
                onLoopMaintenanceStopped();
        });
    }
}

// Null without a sensor, without a stream service, or when the stream is of another type, since
// the cast then fails. Callers check for null before they use the loop maintenance signals.
SensorDAQHandler* DialogBIJLoopMaintenanceControl::daqHandler() const
{
    return m_sensor ? qobject_cast<SensorDAQHandler*>(m_sensor->getService<SignalOutputStream>()) : nullptr;
}

// Returns 0 on success, as the callers test it, and -1 without a sensor, in which case value keeps
// its old text.
int DialogBIJLoopMaintenanceControl::getConfigParameter(int id, QString& value)
{
    NivoraQt::SensorInstance* sensor = m_sensor ? m_sensor->sensorInstance() : nullptr;
    if (!sensor)
        return -1;
    const QVariantMap parameters{{QStringLiteral("SP_ParameterID"), id}};
    // The answer map carries the address of the caller's string, and the command fills that string
    // in place. The string must therefore live until the command has returned.
    const QVariantMap answers{{QStringLiteral("SA_Value"), QVariant::fromValue<QString*>(&value)}};
    return DriverCall::run([&]() {
        return int(
            sensor->sendCommandWithParameters(QStringLiteral("Get_ConfigParameter"), parameters, answers, nullptr, 1));
    });
}

// The callers here ignore the result and read the parameter back instead: the reading shows what
// the sensor holds whether or not the write went through.
int DialogBIJLoopMaintenanceControl::setConfigParameter(int id, const QString& value)
{
    return m_parameters.write(SettingsKit::ParameterKey::byId(id), value);
}

// More than a test: it also stores the line's text as m_protocolFilePath, the path a start sends
// to the handler. An empty line, a missing file and a folder are all refused; the file's content
// is not looked at.
bool DialogBIJLoopMaintenanceControl::isProtocolFileValid()
{
    m_protocolFilePath = QDir::toNativeSeparators(ui->lineEditPathToProtocol->text());
    const QFileInfo info(m_protocolFilePath);
    return info.exists() && !info.isDir();
}

// Any status other than 0 counts as active. Called after a switch and after a load, so the status
// bar follows the sensor's answer, not the click.
void DialogBIJLoopMaintenanceControl::showLoopMaintenanceStatus(int status)
{
    if (status != 0)
        StatusBar::instance()->setToolStatus(StatusBar::ToolStatusLoopMaintenance, false);
    else
        StatusBar::instance()->unsetToolStatus(StatusBar::ToolStatusLoopMaintenance);
}

// Reaches the children at every depth, the protocol button included, but not the group box itself.
// The user can thus still uncheck the group while a protocol runs.
void DialogBIJLoopMaintenanceControl::setGroupContentEnabled(bool enabled)
{
    for (QWidget* child : ui->groupBoxLoopMaintenanceActivated->findChildren<QWidget*>())
        child->setEnabled(enabled);
}

void DialogBIJLoopMaintenanceControl::onApplyLoopMaintenanceStatus(bool checked)
{
    // m_protocolRunning is not cleared here; that is left to onLoopMaintenanceStopped when the
    // handler reports the end.
    if (!checked && m_protocolRunning) {
        // Returns once the worker has closed the protocol: no 50040 follows.
        if (SensorDAQHandler* handler = daqHandler())
            emit handler->stopLoopMaintenanceFromProtocol();
    }
    // If the user checks the box but the sensor still answers "0", the box is unchecked again
    // below. If the reading fails or is no number, box and status bar stay as they are.
    setConfigParameter(kLoopMaintenance, QLatin1String(checked ? "1" : "0"));
    QString text;
    if (getConfigParameter(kLoopMaintenance, text) != 0)
        return;
    bool ok = false;
    const int status = text.toInt(&ok);
    if (!ok)
        return;
    {
        const QSignalBlocker blocker(ui->groupBoxLoopMaintenanceActivated);
        ui->groupBoxLoopMaintenanceActivated->setChecked(status != 0);
    }
    showLoopMaintenanceStatus(status);
}

void DialogBIJLoopMaintenanceControl::onTemperatureTypeChanged(int index)
{
    // The index itself is the sensor's value: THead, the third entry, is written as "2".
    setConfigParameter(kTemperatureType, QString::number(index));
    QString text;
    if (getConfigParameter(kTemperatureType, text) != 0)
        return;
    bool ok = false;
    const int type = text.toInt(&ok);
    if (!ok)
        return;
    // Without the blocker, an answer that differs from the choice would run this slot again. If
    // the user picks 2 and the sensor answers 1, the combo moves to 1 and no second write follows.
    const QSignalBlocker blocker(ui->comboBoxTempSelection);
    ui->comboBoxTempSelection->setCurrentIndex(type);
}

void DialogBIJLoopMaintenanceControl::onSetSingleValue()
{
    // One string serves both ways: it carries the number out, then getConfigParameter overwrites
    // it with the sensor's answer. 23.5 goes out as "23.5".
    QString text = QString::number(ui->doubleSpinBoxTempValue->value(), 'g', 6);
    setConfigParameter(kTemperatureValue, text);
    if (getConfigParameter(kTemperatureValue, text) != 0)
        return;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // The box limits the answer to its range and rounds it to its decimals. Its valueChanged is
    // not connected in makeConnections, so this starts no further write.
    if (ok)
        ui->doubleSpinBoxTempValue->setValue(value);
}

// Returns an empty string when the user cancels the dialog.
QString DialogBIJLoopMaintenanceControl::askOpenFileName(const QString& caption, const QString& folder,
                                                         const QString& filter)
{
    return QFileDialog::getOpenFileName(this, caption, folder, filter);
}

void DialogBIJLoopMaintenanceControl::onBrowseProtocolFile()
{
    QSettings settings;
    settings.beginGroup(kSettingsGroup);
    QString path = ui->lineEditPathToProtocol->text();
    if (path.isEmpty())
        path = QDir::toNativeSeparators(settings.value(kFilePathKey).toString());
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        // Qt on Linux reads blank-separated patterns only.
        path = askOpenFileName(trLoop("$SelectOfflineChannel$"), path, trLoop("CSV-Files (*.csv *.txt)"));
    } else {
        path = UtilityHelper::getAppDataPath(QStringLiteral("Protocols"));
    }
    // A cancelled dialog leaves the line and the saved folder unchanged.
    if (path.isEmpty())
        return;
    ui->lineEditPathToProtocol->setText(path);
    // Saves the folder, not the file: after picking /data/p/run.csv the setting holds /data/p.
    settings.setValue(kFilePathKey, QFileInfo(path).absolutePath());
}

void DialogBIJLoopMaintenanceControl::onSetValuesFromProtocol()
{
    SensorDAQHandler* handler = daqHandler();
    // The same button cancels a running protocol. Nothing is unlocked at this point: the content
    // and the icon return in onLoopMaintenanceStopped, once the handler has reported the end.
    if (m_protocolRunning) {
        if (handler)
            emit handler->stopLoopMaintenanceFromProtocol();
        return;
    }
    // Only a running acquisition's worker feeds the protocol and answers a
    // stop: started otherwise the sidebar would stay locked.
    if (!handler || handler->state() != SensorService::Running)
        return;
    // Flag, lock and icon are set before the signal goes out, so a stop that arrives while it is
    // being delivered finds the running state and is not overwritten afterwards.
    m_protocolRunning = true;
    setGroupContentEnabled(false);
    // The lock has just disabled this button along with the rest; it has to come back as the way
    // to cancel.
    ui->pushButtonSetValuesFromProtocol->setEnabled(true);
    ui->pushButtonSetValuesFromProtocol->setIcon(QIcon(kCancelIcon));
    emit handler->startLoopMaintenanceFromProtocol(m_protocolFilePath,
                                                   ui->comboBoxTempSelectionProtocol->currentIndex());
}

// Reached from the handler's own signal and from daqStopped, which calls it just while
// m_protocolRunning is set.
void DialogBIJLoopMaintenanceControl::onLoopMaintenanceStopped()
{
    m_protocolRunning = false;
    // An unchecked group box keeps its content disabled, so the widgets are enabled here only
    // while it is checked.
    if (ui->groupBoxLoopMaintenanceActivated->isChecked())
        setGroupContentEnabled(true);
    ui->pushButtonSetValuesFromProtocol->setIcon(QIcon(kWriteIcon));
}

// Entries are matched by ID, so their order does not matter and unknown ones are passed over.
// Field 7 holds the value, 4 the minimum and 5 the maximum. Without a sensor nothing changes.
void DialogBIJLoopMaintenanceControl::updateValues()
{
    NivoraQt::SensorInstance* sensor = m_sensor ? m_sensor->sensorInstance() : nullptr;
    if (!sensor)
        return;
    const ConfigDescription entries = updateConfigDescription(sensor, nullptr);
    for (const ConfigDescriptionEntry& entry : entries) {
        const QString& id = entry.field(0);
        bool ok = false;
        if (id == QString::number(kLoopMaintenance)) {
            const int status = entry.field(7).toInt(&ok);
            if (!ok)
                continue;
            ui->groupBoxLoopMaintenanceActivated->setChecked(status != 0);
            showLoopMaintenanceStatus(status);
        } else if (id == QString::number(kTemperatureType)) {
            const int type = entry.field(7).toInt(&ok);
            if (ok)
                ui->comboBoxTempSelection->setCurrentIndex(type);
        } else if (id == QString::number(kTemperatureValue)) {
            bool minOk = false;
            bool maxOk = false;
            const double value = entry.field(7).toDouble(&ok);
            const double minimum = entry.field(4).toDouble(&minOk);
            const double maximum = entry.field(5).toDouble(&maxOk);
            // Range and value are taken together or not at all: one unreadable field leaves the
            // box as it was.
            if (!ok || !minOk || !maxOk)
                continue;
            // The range must come before the value, because setValue limits to the range in force.
            // With the box's default maximum of 99.99, a value of 150 in a range of 0 to 300 would
            // be cut to 99.99.
            ui->doubleSpinBoxTempValue->setMinimum(minimum);
            ui->doubleSpinBoxTempValue->setMaximum(maximum);
            ui->doubleSpinBoxTempValue->setValue(value);
        } else if (id == QString::number(kTemperatureUnit)) {
            // 0 gives °C and any other number °F. Just the suffix changes; the number in the box
            // is not converted.
            const int unit = entry.field(7).toInt(&ok);
            if (ok)
                ui->doubleSpinBoxTempValue->setSuffix(unit == 0 ? QStringLiteral("°C") : QStringLiteral("°F"));
        }
    }
}
