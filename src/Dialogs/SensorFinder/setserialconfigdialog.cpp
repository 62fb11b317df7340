/*
 * Reads a sensor's serial settings into a form, tracks whether the entered baud rate or address
 * differs from them, and sends the differences on Apply. prepare() has to run before the dialog is
 * shown: it limits the inputs by type code, then lets fillCurrentConfiguration() set the known
 * values and clear the change flags. From then on the input signals keep the new values and both
 * flags up to date, and updateApplyButton() derives the button from the flags.
 * applySerialConfiguration() works from the same fields, moves the current values on after a
 * success and recomputes the flags at the end.
 */
#include "Dialogs/SensorFinder/setserialconfigdialog.h"

#include "Dialogs/SensorFinder/limitedinputspinbox.h"

#include "General/AppLogger.h"
#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"
#include "General/SignalManager.h"
#include "General/UtilityHelper.h"

#include "NivoraQt/SensorCatalogue.h"
#include "NivoraQt/SensorInfo.h"
#include "NivoraQt/SensorInstance.h"
#include "NivoraQt/SpecialSensorInstance.h"

#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QVBoxLayout>

#include <memory>

namespace {

// The label has no parent yet; the layout it is added to hands it to the widget that owns the
// layout. The object name is what findChild() looks for later.
QLabel* serialLabel(const char* name, const QString& text = QString())
{
    auto* label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    return label;
}

}  // namespace

SetSerialConfigDialog::SetSerialConfigDialog(ManagedSensorInstance* instance, QWidget* parent)
    : QDialog(parent), m_instance(instance)
{
    // Created before buildForm(), which puts this pointer into the address row.
    m_addressInput = new LimitedInputSpinBox(this);
    m_addressInput->setObjectName(QStringLiteral("sensorAddressInput"));
    buildForm();
    connect(m_apply, &QPushButton::clicked, this, &SetSerialConfigDialog::applySerialConfiguration);
    // The close button is not kept in a member, so it is looked up by name; this works only after
    // buildForm() has created it.
    connect(findChild<QPushButton*>(QStringLiteral("btnSerialConfigDialogClose")), &QPushButton::clicked, this,
            &QDialog::close);
    // The combo box is editable, so a change can come from the list or from typing. Both signals
    // lead to the same slot, which reads the text afresh, so being called twice for one change
    // does no harm.
    connect(m_newBaudRate, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SetSerialConfigDialog::onBaudrateChanged);
    connect(m_newBaudRate, &QComboBox::currentTextChanged, this, &SetSerialConfigDialog::onBaudrateChanged);
    connect(m_addressInput, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &SetSerialConfigDialog::onAddressChanged);
}

SetSerialConfigDialog::~SetSerialConfigDialog()
{
    // The fields still emit while QWidget deletes them (a focused spin box
    // finishes its editing), after this part of the dialog is gone.
    m_newBaudRate->disconnect(this);
    // Without this, a late valueChanged would call onAddressChanged() on members that no longer
    // exist.
    m_addressInput->disconnect(this);
}

// Builds the widgets and fills in the member pointers. The object names given here are keys: the
// constructor, prepare() and fillCurrentConfiguration() use the findChild() results without a null
// check, so a renamed widget must be renamed there too.
void SetSerialConfigDialog::buildForm()
{
    setObjectName(QStringLiteral("SetSerialConfigDialog"));
    resize(568, 404);
    setMaximumSize(622, 790);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Minimum);
    setWindowTitle(tr("$ChangeSerialConfig$"));
    // A rule without a state also applies to disabled widgets, so the disabled colour needs its
    // own rule to win over the black.
    setStyleSheet(QStringLiteral("QGroupBox { color: rgb(0, 100, 175); }"
                                 "QLabel, QComboBox, QSpinBox { color: black; }"
                                 "QLabel:disabled, QComboBox:disabled, QSpinBox:disabled, QPushButton:disabled"
                                 " { color: rgb(120, 120, 120); }"));

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));

    auto* current = new QGroupBox(tr("$SerialConfig$"));
    current->setObjectName(QStringLiteral("groupBox"));
    auto* grid = new QGridLayout(current);
    const struct {
        const char* caption;
        QString text;
        const char* value;
    } rows[] = {
        {"labelControllerName", tr("$ControllerName$"), "labelControllerNameValue"},
        {"labelSensorName", tr("$SensorName$"), "labelSensorNameValue"},
        {"labelSerialNumberController", tr("$SerialNumberController$"), "labelSerialNumberControllerValue"},
        {"labelSerialNumberSensor", tr("$SerialNumberSensor$"), "labelSerialNumberSensorValue"},
        {"labelComPort", tr("$ComPort$"), "labelComPortValue"},
        {"labelBaudrate", tr("$BaudRate$"), "labelBaudrateValue"},
        {"labelSensorAddress", tr("$SensorAddress$"), "labelSensorAddressValue"},
    };
    int row = 0;
    for (const auto& r : rows) {
        QLabel* caption = serialLabel(r.caption, r.text);
        caption->setMinimumWidth(175);
        QLabel* value = serialLabel(r.value);
        value->setFrameShape(QFrame::StyledPanel);
        // Texts come from the device: never markup.
        value->setTextFormat(Qt::PlainText);
        grid->addWidget(caption, row, 0);
        grid->addWidget(value, row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    // The lookup works at this point because adding the labels to the grid has already made them
    // children of the group box. The two pointers are kept for resetting the shown value when a
    // command fails.
    m_labelBaudrateValue = current->findChild<QLabel*>(QStringLiteral("labelBaudrateValue"));
    m_labelSensorAddressValue = current->findChild<QLabel*>(QStringLiteral("labelSensorAddressValue"));

    auto* next = new QGroupBox(tr("$NewSerialConfig$"));
    next->setObjectName(QStringLiteral("groupBox_2"));
    auto* nextLayout = new QVBoxLayout(next);
    auto* baudRow = new QHBoxLayout;
    QLabel* baudCaption = serialLabel("labelBaudrateNew", tr("$BaudRate$"));
    baudCaption->setMinimumWidth(125);
    m_newBaudRate = new QComboBox;
    m_newBaudRate->setObjectName(QStringLiteral("newBaudRate"));
    // Has to stay editable: prepare() sets a validator, which a combo box without an edit field
    // ignores, and baudrateFailed() writes the edit text.
    m_newBaudRate->setEditable(true);
    baudRow->addWidget(baudCaption);
    baudRow->addWidget(m_newBaudRate, 1);
    auto* addressRow = new QHBoxLayout;
    QLabel* addressCaption = serialLabel("labelSensorAddressNew", tr("$SensorAddress$"));
    addressCaption->setMinimumWidth(125);
    addressRow->addWidget(addressCaption);
    addressRow->addWidget(m_addressInput, 1);
    nextLayout->addLayout(baudRow);
    nextLayout->addLayout(addressRow);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("scrollArea"));
    scroll->setMaximumHeight(50);
    scroll->setWidgetResizable(true);
    scroll->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* contents = new QWidget;
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    auto* contentsLayout = new QVBoxLayout(contents);
    // Two result lines fit the 50 pixels without scrolling.
    contentsLayout->setContentsMargins(4, 2, 4, 2);
    m_statusLabel = serialLabel("statusLabel");
    // Driver error texts are shown as they are.
    m_statusLabel->setTextFormat(Qt::PlainText);
    m_statusLabel->setWordWrap(true);
    contentsLayout->addWidget(m_statusLabel);
    scroll->setWidget(contents);

    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    auto* close = new QPushButton(tr("$Close$"));
    close->setObjectName(QStringLiteral("btnSerialConfigDialogClose"));
    m_apply = new QPushButton(tr("$Accept$"));
    m_apply->setObjectName(QStringLiteral("btnSerialConfigDialogApply"));
    // Stays disabled until updateApplyButton() sees a difference from the current settings.
    m_apply->setEnabled(false);
    buttons->addWidget(serialLabel("labelUpdateSerialConfig", tr("$UpdateSerialConfig$")));
    buttons->addStretch(1);
    buttons->addWidget(close);
    buttons->addWidget(m_apply);

    layout->addWidget(current);
    layout->addWidget(next);
    layout->addStretch(1);
    layout->addWidget(scroll);
    layout->addLayout(buttons);
}

// Returns 0 when there is no instance or no sensor. baseType() then gives 0 as well, and the
// dialog treats the sensor as one without an address. For a real code the last four digits are the
// base: 320043 % 10000 = 43.
int SetSerialConfigDialog::fullType() const
{
    return m_instance && m_instance->sensorInstance() ? m_instance->sensorInstance()->sensorType() : 0;
}

// The order matters: limits and the rate list are set first, because they can make the inputs emit
// change signals, and fillCurrentConfiguration() afterwards clears the flags those signals set.
void SetSerialConfigDialog::prepare(const NivoraQt::SensorInfo& info)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    const int base = baseType();
    // Only base types 43 and 40 show an address. Hiding the input also has a logical effect, since
    // onAddressChanged() never reports a change for a hidden field.
    if (base != 43 && base != 40) {
        for (const char* name : {"labelSensorAddress", "labelSensorAddressValue", "labelSensorAddressNew"})
            findChild<QLabel*>(QLatin1String(name))->hide();
        m_addressInput->hide();
    }
    const int type = fullType();
    if (type == 320043 || type == 220043) {
        // These two variants take their parity limit from the controller name. If neither text is
        // found, no parity is set and m_sensorNumber keeps its default of 1.
        const QString controller = info.value(QStringLiteral("SA_ControllerName")).toString();
        if (controller.contains(QLatin1String("Sensor 1"))) {
            m_sensorNumber = 1;
            m_addressInput->setParityMode(1);
            // With a step of 2 the arrows stay on one parity, for example from 4 to 6; a step of 1
            // would land on a disallowed value each time.
            m_addressInput->setSingleStep(2);
        } else if (controller.contains(QLatin1String("Sensor 2"))) {
            m_sensorNumber = 2;
            m_addressInput->setParityMode(2);
            m_addressInput->setSingleStep(2);
        }
    } else if (type == 190043 || type == 290043) {
        // Address 123 is used by applySerialConfiguration() to reach the bus parameters of these
        // variants, so it must not be given to a sensor.
        m_addressInput->setExcludedValues({123, 124});
    }
    m_addressInput->setRange(1, 126);

    // Owned by the combo box. It keeps letters out, while an empty field can still occur and is
    // read as 0 by onBaudrateChanged().
    m_newBaudRate->setValidator(new QIntValidator(m_newBaudRate));
    // Clearing and refilling selects the first entry and so runs onBaudrateChanged() while the
    // current rate is not yet known; the flag this may set is cleared further down.
    m_newBaudRate->clear();
    QStringList rates;
    UtilityHelper::getSupportedBaudrates(type, rates);
    restrictBaudrates(rates);
    m_newBaudRate->addItems(rates);

    fillCurrentConfiguration(info);
    findChild<QLabel*>(QStringLiteral("labelSerialNumberSensor"))->hide();
    findChild<QLabel*>(QStringLiteral("labelSerialNumberSensorValue"))->hide();
    // Done last, so that the rows hidden above no longer count towards the size.
    resize(sizeHint());
}

void SetSerialConfigDialog::fillCurrentConfiguration(const NivoraQt::SensorInfo& info)
{
    const QVariantMap parameters = info.parameters();
    m_sensorType = info.sensorType();
    const QString baudrate = parameters.value(QStringLiteral("IP_Baudrate")).toString();
    // A missing address becomes 0, which lies below the input's range of 1 to 126.
    const int address = parameters.value(QStringLiteral("IP_SensorAddress"), 0).toInt();
    const struct {
        const char* caption;
        const char* value;
        QString text;
    } rows[] = {
        {"labelSensorName", "labelSensorNameValue", NivoraQt::sensorTypeName(m_sensorType)},
        {"labelControllerName", "labelControllerNameValue",
         parameters.value(QStringLiteral("SA_ControllerName")).toString()},
        {"labelSerialNumberController", "labelSerialNumberControllerValue",
         parameters.value(QStringLiteral("SA_SerialNumber")).toString()},
        {"labelComPort", "labelComPortValue", parameters.value(QStringLiteral("IP_Port")).toString()},
        {"labelBaudrate", "labelBaudrateValue", baudrate},
        {"labelSensorAddress", "labelSensorAddressValue", QString::number(address)},
    };
    for (const auto& r : rows) {
        QLabel* caption = findChild<QLabel*>(QLatin1String(r.caption));
        QLabel* value = findChild<QLabel*>(QLatin1String(r.value));
        // A row without a value disappears together with its caption. The address row is not
        // affected by this, because its text is a formatted number and thus at least "0".
        if (r.text.isEmpty()) {
            caption->hide();
            value->hide();
        } else {
            value->setText(r.text);
        }
    }
    bool ok = false;
    m_currentBaudrate = baudrate.toInt(&ok, 10);
    // A rate that is missing or not a number counts as 0, the same value onBaudrateChanged() uses
    // for unreadable input, so the two can be compared.
    if (!ok)
        m_currentBaudrate = 0;
    m_baudrateChanged = false;
    m_addressChanged = false;
    m_currentAddress = address;

    {
        // If the sensor's rate is not in the list, findText() gives -1 and the field becomes
        // empty. Unblocked, that would be taken as a change to rate 0 and would enable Apply
        // before the user has done anything.
        const QSignalBlocker block(m_newBaudRate);
        m_newBaudRate->setCurrentIndex(m_newBaudRate->findText(baudrate, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    {
        // An address of 0 is clamped to the lower limit; without the block, the resulting 1 could
        // count as a change from 0.
        const QSignalBlocker block(m_addressInput);
        m_addressInput->setLastAcceptedValue(m_currentAddress);
        m_addressInput->setValue(m_currentAddress);
    }
    updateApplyButton();
}

// Cuts the list to the rate in use for four type codes whose software version is below 3.0. Other
// types and newer versions keep the full list. If the current rate is unknown, the list ends up
// empty.
void SetSerialConfigDialog::restrictBaudrates(QStringList& rates)
{
    const int type = fullType();
    if (type != 690043 && type != 490043 && type != 590043 && type != 390043)
        return;
    // Needs no null check: one of the four codes can only come from fullType() when both the
    // instance and its sensor exist.
    NivoraQt::SensorInstance* sensor = m_instance->sensorInstance();
    const QString version = sensor->sensorInformationValue(1, QStringLiteral("SA_Softwareversion")).toString();
    if (UtilityHelper::isZkbusVersionEqualOrGreater(version, 3, 0, QChar()))
        return;
    const QString current = sensor->sensorInformationValue(1, QStringLiteral("IP_Baudrate")).toString();
    rates.clear();
    if (!current.isEmpty())
        rates.append(current);
}

// Compares with the current rate and not with the previous input, so going back undoes the change:
// with 9600 current, 19200 sets the flag and 9600 clears it again. It also clears the status text,
// which matters to code that shows a result.
void SetSerialConfigDialog::onBaudrateChanged()
{
    bool ok = false;
    m_newBaudrate = m_newBaudRate->currentText().toInt(&ok, 10);
    if (!ok)
        m_newBaudrate = 0;
    m_baudrateChanged = m_newBaudrate != m_currentBaudrate;
    updateApplyButton();
    m_statusLabel->clear();
}

void SetSerialConfigDialog::onAddressChanged()
{
    if (!m_addressInput->isHidden()) {
        m_newAddress = m_addressInput->value();
        // A disallowed address is never flagged as changed. If the rate has changed as well, Apply
        // is still available but sends only the rate.
        m_addressChanged = m_newAddress != m_currentAddress && m_addressInput->isValueAllowed(m_addressInput->value());
    } else {
        m_addressChanged = false;
    }
    updateApplyButton();
    m_statusLabel->clear();
}

// Has to be called after every change to one of the flags or to the current values. For four of
// the type codes it also marks a disallowed address in red and explains it in the tool tip.
void SetSerialConfigDialog::updateApplyButton()
{
    const int base = baseType();
    // Without a visible address only the rate can enable the button.
    if (base != 43 && base != 40) {
        m_apply->setEnabled(m_baudrateChanged);
        return;
    }
    m_apply->setEnabled(m_addressChanged || m_baudrateChanged);
    const int type = fullType();
    if (type != 190043 && type != 290043 && type != 220043 && type != 320043)
        return;
    if (m_addressInput->isValueAllowed(m_addressInput->value())) {
        // Takes back the red text and the hint left by an earlier disallowed value.
        m_addressInput->setStyleSheet(QString());
        m_addressInput->setToolTip(QString());
        return;
    }
    m_addressInput->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    if (type == 220043 || type == 320043)
        m_addressInput->setToolTip(tr("For \"Sensor %1\" only %2 address values are allowed!")
                                       .arg(m_sensorNumber)
                                       .arg(m_addressInput->parityMode() == 1 ? tr("even") : tr("odd")));
    else
        m_addressInput->setToolTip(tr("Addresses 123 and 124 are reserved for sensor internal purposes!"));
}

// Puts the display and the input back to the rate still in use and appends the error to the result
// text. Writing the edit text can run onBaudrateChanged(), which overwrites m_newBaudrate and the
// flag, so callers must be finished with both.
void SetSerialConfigDialog::baudrateFailed(const QString& errorText, QString& message)
{
    m_labelBaudrateValue->setText(QString::number(m_currentBaudrate));
    m_newBaudRate->setEditText(QString::number(m_currentBaudrate));
    message += tr("$BaudRateFailed$") + QLatin1Char(' ') + errorText;
}

// Sends the entered rate to the given sensor object, which has to be open already. The target may
// be the dialog's own sensor or the temporary bus object. The result is appended to message, so a
// line about the address stays in front.
void SetSerialConfigDialog::setBaudrate(NivoraQt::SensorInstance* target, QString& message)
{
    if (!target)
        return;
    const QVariantMap parameters{{QStringLiteral("SP_Store"), 1},
                                 {QStringLiteral("SP_SensorBaudrate"), m_newBaudrate},
                                 {QStringLiteral("CP_SensorAnswerTimeout"), 4000.0}};
    QString error;
    // The lambda writes to error by reference; this relies on run() returning only after the
    // command has finished, as its result is used right after.
    const int result = DriverCall::run([&]() {
        return target->sendCommandWithParameters(QStringLiteral("Set_Baudrate"), parameters, QVariantMap(), &error);
    });
    if (result == 0) {
        message += tr("$SuccessBaudRate$");
        // Makes the new rate the reference for later comparisons and for the next opening of the
        // sensor.
        m_currentBaudrate = m_newBaudrate;
    } else {
        baudrateFailed(error, message);
    }
}

void SetSerialConfigDialog::applySerialConfiguration()
{
    // Goes out before the sensor is touched, and even when there turns out to be no sensor.
    emit SignalManager::instance()->requestStopSensorFinderScan();
    NivoraQt::SensorInstance* sensor = m_instance ? m_instance->sensorInstance() : nullptr;
    if (!sensor)
        return;
    if (AppLogger::instance().isEnabled()) {
        // The time down to milliseconds in the name gives each Apply its own log file.
        m_instance->setLogFilePath(
            QSettings().value(QStringLiteral("logFileDir")).toString() +
            QStringLiteral("/SerialConfig_%1.log")
                .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss.zzz"))));
        m_instance->enableLogging(true);
    }
    // Starts from the sensor's own parameters and replaces only what must differ here. Address and
    // rate are the ones in use now, not the entered ones, since the sensor still listens on the
    // old settings. After a successful Apply they already hold the new values.
    QVariantMap open = sensor->openParameters();
    open.insert(QStringLiteral("IP_AutomaticMode"), 0);
    open.insert(QStringLiteral("CP_LogSensorInformation"), false);
    open.insert(QStringLiteral("CP_CheckMatchingSensor"), false);
    open.insert(QStringLiteral("IP_SensorAddress"), m_currentAddress);
    open.insert(QStringLiteral("IP_Baudrate"), m_currentBaudrate);
    open.insert(QStringLiteral("IP_ScaleErrorValues"), 3);
    QString error;
    // If opening fails, nothing has been sent: the flags and inputs stay as they are, so Apply can
    // be pressed again, and m_applied is not set.
    if (DriverCall::run([&]() { return sensor->openSensor(open, &error); }) != 0) {
        m_statusLabel->setText(error);
        return;
    }

    QString message;
    // The address goes first, and its success is recorded at once, so a later failure of the rate
    // does not undo it.
    if (m_addressChanged) {
        const QVariantMap parameters{{QStringLiteral("SP_SensorAddress"), m_newAddress}};
        QString addressError;
        const int result = DriverCall::run([&]() {
            return sensor->sendCommandWithParameters(QStringLiteral("Set_SensorAddress"), parameters, QVariantMap(),
                                                     &addressError);
        });
        if (result != 0) {
            m_labelSensorAddressValue->setText(QString::number(m_currentAddress));
            message += tr("$SensorAddressFailed$") + QLatin1Char(' ') + addressError;
        } else {
            message += tr("$SuccessSensorAddress$");
            m_currentAddress = m_newAddress;
        }
        // Keeps m_addressChanged as it was. After a failure the old address is written back, and
        // the signal would clear the flag that decides below on the pause and the line break.
        const QSignalBlocker block(m_addressInput);
        m_addressInput->setLastAcceptedValue(m_currentAddress);
        m_addressInput->setValue(m_currentAddress);
    }
    if (m_baudrateChanged) {
        if (m_addressChanged) {
            DriverCall::pause(500);
            message += QStringLiteral("\r\n");
        }
        const int type = fullType();
        // These two types get the command with SP_Negotiate and without the store and timeout
        // entries that setBaudrate() adds.
        if (type == 30043 || type == 40043) {
            const QVariantMap parameters{{QStringLiteral("SP_Negotiate"), 0},
                                         {QStringLiteral("SP_SensorBaudrate"), m_newBaudrate}};
            QString baudError;
            const int result = DriverCall::run([&]() {
                return sensor->sendCommandWithParameters(QStringLiteral("Set_Baudrate"), parameters, QVariantMap(),
                                                         &baudError);
            });
            if (result == 0) {
                message += tr("$SuccessBaudRate$");
                m_currentBaudrate = m_newBaudrate;
            } else {
                baudrateFailed(baudError, message);
            }
        } else if (type == 190043 || type == 290043) {
            // The bus parameters of these variants are set at address 123.
            QVariantMap second = m_instance->sensorInfo().interfaceParameters();
            second.insert(QStringLiteral("IP_Baudrate"), m_currentBaudrate);
            second.insert(QStringLiteral("IP_SensorAddress"), 123);
            // A second sensor object, owned here, talks to address 123 while the dialog's own
            // sensor stays open. If it cannot be created or opened, that is reported as a failed
            // rate change.
            std::unique_ptr<NivoraQt::SensorInstance> bus(NivoraQt::createSensorInstanceForType(43, 0));
            QString openError;
            if (bus && DriverCall::run([&]() { return bus->openSensor(second, &openError); }) == 0)
                setBaudrate(bus.get(), message);
            else
                message += tr("$BaudRateFailed$") + QLatin1Char(' ') + openError;
            if (bus) {
                // Released off the GUI thread; the object itself dies here.
                DriverCall::run([&]() { bus->releaseInstance(); });
                bus.reset();
            }
        } else {
            setBaudrate(sensor, message);
        }
    }
    // Recomputes both flags against the values now in use, which disables Apply for whatever
    // succeeded. Both calls clear the status label, so the result text must be set after them.
    onBaudrateChanged();
    onAddressChanged();
    m_statusLabel->setText(message);
    // Set once the sensor could be opened, whether the commands succeeded or not.
    m_applied = true;
    // The results are on screen before the sensor is closed. A sensor that is no longer open is
    // left alone.
    DriverCall::run([&]() {
        if (sensor->isOpen())
            sensor->close();
    });
}

// Runs the dialog modally. applied() has to be read before the dialog is deleted.
bool setSerialConfiguration(ManagedSensorInstance* instance, const NivoraQt::SensorInfo& info)
{
    auto* dialog = new SetSerialConfigDialog(instance, UtilityHelper::getMainWindow());
    dialog->resize(dialog->sizeHint());
    dialog->prepare(info);
    dialog->exec();
    const bool applied = dialog->applied();
    delete dialog;
    return applied;
}
