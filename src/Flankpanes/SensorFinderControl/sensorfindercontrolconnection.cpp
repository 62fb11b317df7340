// The search sidebar's connection sections: the direct connection of one
// sensor, the multi-sensor group's parameters and commands, and the
// connection script.
#include "Flankpanes/SensorFinderControl/sensorfindercontrol.h"

#include "General/UtilityHelper.h"

#include "NivoraQt/InterfaceTable.h"
#include "NivoraQt/SensorCatalogue.h"
#include "NivoraQt/SensorGroups.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSaveFile>
#include <QSerialPortInfo>
#include <QSignalBlocker>
#include <QSpinBox>

namespace {

constexpr int kMultiSensorType = 57;
const char* const kDemoEntry = "Demo mode without sensor";

QString connectionTr(const char* text)
{
    return QCoreApplication::translate("SensorFinderControl", text);
}

// A value's text for the connection-parameter box; false: the value adds
// nothing.
bool parameterText(const QVariant& value, QString& text)
{
    switch (value.userType()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        text = value.toString();
        return true;
    case QMetaType::QString:
        text = QLatin1Char('"') + value.toString() + QLatin1Char('"');
        return true;
    case QMetaType::QByteArray:
        text = QLatin1Char('"') + QString::fromUtf8(value.toByteArray()) + QLatin1Char('"');
        return true;
    default:
        return false;
    }
}

// One word for sh: between single quotes, a quote inside as '\''.
QString shellQuoted(const QString& word)
{
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Splits at blanks outside quoted spans; a quoted value with blanks (as the
// parameter box writes strings) stays one word, quotes included.
QStringList splitWords(const QString& text)
{
    QStringList words;
    QString word;
    QChar quote;
    bool inWord = false;
    for (const QChar c : text) {
        if (quote.isNull() && c.isSpace()) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
            continue;
        }
        if (quote.isNull() && (c == QLatin1Char('"') || c == QLatin1Char('\'')))
            quote = c;
        else if (c == quote)
            quote = QChar();
        word += c;
        inWord = true;
    }
    if (inWord)
        words << word;
    return words;
}

}  // namespace

void SensorFinderControl::fillInterfaces()
{
    m_ui->interfaceSelection->clear();
    m_ui->interfaceSelection->addItem(NivoraQt::interfaceName(1), 1);
    m_ui->interfaceSelection->addItem(NivoraQt::interfaceName(4), 4);
    if (m_developerMode) {
        for (int code : {2, 8, 64})
            m_ui->interfaceSelection->addItem(NivoraQt::interfaceName(code), code);
        m_ui->interfaceSelection->addItem(QLatin1String(kDemoEntry), 0);
    }
    m_ui->comportEdit->clear();
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts())
        m_ui->comportEdit->addItem(port.portName());

    const QString octet = QStringLiteral("(?:[0-1]?[0-9]?[0-9]|2[0-4][0-9]|25[0-5])");
    const QRegularExpression address(QStringLiteral("^") + octet + QStringLiteral("\\.") + octet +
                                     QStringLiteral("\\.") + octet + QStringLiteral("\\.") + octet +
                                     QStringLiteral("$"));
    m_ui->remoteAddressEdit->setValidator(new QRegularExpressionValidator(address, m_ui->remoteAddressEdit));
    m_ui->remoteAddressEdit->setText(QStringLiteral("169.254.168.150"));
    m_ui->baudrateEdit->setValidator(new QIntValidator(m_ui->baudrateEdit));
    m_ui->sensorAddressEdit->setValidator(new QIntValidator(m_ui->sensorAddressEdit));

    m_ui->connectButton->setEnabled(false);
    m_ui->cbShowSimilarSensors->setEnabled(true);
    m_ui->cbShowSimilarSensors->setChecked(false);
    m_ui->cbForceQJ8662ETHScan->setEnabled(true);
    m_ui->cbForceQJ8662ETHScan->setChecked(false);
}

void SensorFinderControl::fillChannelList()
{
    QComboBox* box = m_ui->sensorChannelComboBox;
    const QSignalBlocker blocker(box);
    const int index = box->currentIndex();
    box->clear();
    for (int channel = 1; channel <= 8; ++channel)
        box->addItem(connectionTr("Sensor %1").arg(channel));
    box->setCurrentIndex(index < 0 ? 0 : index);
}

void SensorFinderControl::onInterfaceChanged()
{
    const int code = currentInterface();
    const int type = currentSensorType();
    auto setRow = [](QLabel* label, QWidget* field, bool visible) {
        label->setVisible(visible);
        field->setVisible(visible);
    };
    const bool rs232 = code == 1;
    setRow(m_ui->comportLabel, m_ui->comportEdit, rs232);
    setRow(m_ui->remoteAddressLabel, m_ui->remoteAddressEdit, code == 4 || code == 64);
    setRow(m_ui->baudrateLabel, m_ui->baudrateEdit, rs232 || code == 2 || code == 64);
    setRow(m_ui->sensorAddressLabel, m_ui->sensorAddressEdit, rs232 && type % 10000 == 43);
    setRow(m_ui->usbIDLabel, m_ui->usbIDEdit, code == 2);
    setRow(m_ui->cardIDLabel, m_ui->cardIDEdit, code == 8);
    setRow(m_ui->sensorChannelLabel, m_ui->sensorChannelComboBox, code == 2 || code == 8 || code == 64);
    emit demoModeEnabled(m_ui->interfaceSelection->count() > 0 && code == 0);
}

bool SensorFinderControl::isConnectionPossible() const
{
    if (currentSensorType() == 0)
        return false;
    auto acceptable = [](QLineEdit* edit) {
        if (!edit->validator())
            return true;
        QString text = edit->text();
        int pos = 0;
        return edit->validator()->validate(text, pos) == QValidator::Acceptable;
    };
    switch (currentInterface()) {
    case 1:
        return !m_ui->comportEdit->currentText().isEmpty() && !m_ui->baudrateEdit->text().isEmpty() &&
               acceptable(m_ui->baudrateEdit);
    case 2:
        return acceptable(m_ui->usbIDEdit) && !m_ui->baudrateEdit->text().isEmpty();
    case 4:
        return acceptable(m_ui->remoteAddressEdit);
    default:
        return true;
    }
}

void SensorFinderControl::updateConnectButtonStatus()
{
    const bool possible = isConnectionPossible();
    m_ui->connectButton->setEnabled(possible);
    m_ui->connectionPossibleLabel->setVisible(!possible);
}

void SensorFinderControl::connectPressed()
{
    const int code = currentInterface();
    const int type = currentSensorType();
    m_directConnectionParams.clear();
    QVariantMap& p = m_directConnectionParams;
    p.insert(QStringLiteral("IP_AutomaticMode"), 3);
    p.insert(QStringLiteral("IP_Interface"), NivoraQt::interfaceName(code, true));
    p.insert(QStringLiteral("IP_InterfaceIdx"), NivoraQt::interfaceIndex(code));
    p.insert(QStringLiteral("SA_ControllerName"), NivoraQt::sensorTypeName(type));
    const int channel = m_ui->sensorChannelComboBox->currentIndex();
    const int baudrate = m_ui->baudrateEdit->text().toInt();
    const int device = m_ui->usbIDEdit->text().toInt();
    switch (code) {
    case 0:
        p.insert(QStringLiteral("IP_AutomaticMode"), 0);
        break;
    case 1: {
        const int index = m_ui->comportEdit->currentIndex();
        p.insert(QStringLiteral("IP_Port"), index >= 0 ? m_ui->comportEdit->itemText(index) : QString());
        p.insert(QStringLiteral("IP_Baudrate"), baudrate);
        p.insert(QStringLiteral("IP_SensorAddress"), m_ui->sensorAddressEdit->text().toInt());
        break;
    }
    case 2:
        p.insert(QStringLiteral("IP_DeviceInstance"), device);
        p.insert(QStringLiteral("IP_Baudrate"), baudrate);
        p.insert(QStringLiteral("IP_ChannelNumber"), channel);
        break;
    case 4:
        p.insert(QStringLiteral("IP_RemoteAddr"), m_ui->remoteAddressEdit->text());
        break;
    case 8:
        p.insert(QStringLiteral("IP_CardInstance"), m_ui->cardIDEdit->text().toInt());
        p.insert(QStringLiteral("IP_ChannelNumber"), channel);
        break;
    case 64:
        p.insert(QStringLiteral("IP_RemoteAddr"), m_ui->remoteAddressEdit->text());
        p.insert(QStringLiteral("IP_Baudrate"), baudrate);
        p.insert(QStringLiteral("IP_ChannelNumber"), channel);
        break;
    default:
        break;
    }
    m_lastDirectConnection = NivoraQt::SensorInfo(p, type);
    emit connectDirectly(m_lastDirectConnection);
}

void SensorFinderControl::connectViaCommandLine(NivoraQt::SensorType sensorType, QVariantMap directConParams)
{
    if (sensorType != kMultiSensorType) {
        m_ui->comboGroup->setCurrentIndex(0);
        const int ethernet = m_ui->interfaceSelection->findText(NivoraQt::interfaceName(4), Qt::MatchExactly);
        if (ethernet >= 0)
            m_ui->interfaceSelection->setCurrentIndex(ethernet);
        QString name = NivoraQt::sensorTypeName(sensorType);
        if (!name.contains(QStringLiteral("QJ4618/ETH")))
            name.remove(QStringLiteral("QJ4618/"));
        const int sensor = m_ui->comboSensors->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (sensor >= 0)
            m_ui->comboSensors->setCurrentIndex(sensor);
        const QString address = directConParams.value(QStringLiteral("IP_RemoteAddr")).toString();
        if (address.length() > 5)
            m_ui->remoteAddressEdit->setText(address);
    }
    m_directConnectionParams = directConParams;
    m_lastDirectConnection = NivoraQt::SensorInfo(directConParams, sensorType);
    emit connectDirectly(m_lastDirectConnection);
}

void SensorFinderControl::onSyncModeChanged(int index)
{
    emit supportSyncMode(index);
    m_syncMode = index;
    emit clearMultiSensorConfig();
    m_ui->frameDiff_spin->setValue(-1);
    m_ui->timeDiff_dSpin->setValue(-1.0);
}

void SensorFinderControl::onShowConnectionParams(QVariantMap connectParams)
{
    QString text;
    for (auto it = connectParams.constBegin(); it != connectParams.constEnd(); ++it) {
        if (!it.value().isValid())
            continue;
        QString value;
        if (!parameterText(it.value(), value))
            value.clear();
        text += it.key() + QLatin1Char('=') + value + QLatin1Char(' ');
    }
    m_ui->textEditConnectionParameters->setPlainText(text);
    const bool enabled = !connectParams.isEmpty() || m_developerMode;
    m_ui->connectMultiMode->setEnabled(enabled);
    m_ui->saveAsScriptButton->setEnabled(enabled);
    if (!connectParams.isEmpty())
        showMultiSensorDirectConnection();
    else
        hideMultiSensorDirectConnection();
}

void SensorFinderControl::onShowAfterOpenCommands(QList<NivoraQt::commandSet> afterOpenCommands)
{
    if (!afterOpenCommands.isSharedWith(m_afterOpenCommands))
        m_afterOpenCommands = afterOpenCommands;
    applySyncLimits();
}

QVariant SensorFinderControl::limitedValue(const QString& key, const QVariant& value) const
{
    if (key.contains(QStringLiteral("IP_MaximumTimeDiff")) && m_ui->timeDiff_dSpin->value() >= -1)
        return m_ui->timeDiff_dSpin->value();
    if (key.contains(QStringLiteral("IP_MaximumFrameDiff")) && m_ui->frameDiff_spin->value() >= -1)
        return m_ui->frameDiff_spin->value();
    return value;
}

void SensorFinderControl::applySyncLimits()
{
    QList<NivoraQt::commandSet> limited;
    for (const NivoraQt::commandSet& set : m_afterOpenCommands) {
        NivoraQt::commandSet copy;
        copy.command = set.command;
        for (auto it = set.parameters.constBegin(); it != set.parameters.constEnd(); ++it)
            copy.parameters.insert(it.key(), limitedValue(it.key(), it.value()));
        limited << copy;
    }
    if (!limited.isEmpty())
        showAfterOpenCommands(limited);
}

void SensorFinderControl::showAfterOpenCommands(QList<NivoraQt::commandSet> afterOpenCommands)
{
    QString text;
    for (const NivoraQt::commandSet& set : afterOpenCommands) {
        text += QStringLiteral("S_Command=") + set.command + QLatin1Char(' ');
        for (auto it = set.parameters.constBegin(); it != set.parameters.constEnd(); ++it) {
            const QVariant value = limitedValue(it.key(), it.value());
            QString valueText =
                value.userType() == QMetaType::Double ? QString::number(value.toDouble(), 'f', 15) : value.toString();
            if (valueText.contains(QLatin1Char(' ')))
                valueText = QLatin1Char('\'') + valueText + QLatin1Char('\'');
            text += it.key() + QLatin1Char('=') + valueText + QLatin1Char(' ');
        }
        text += QStringLiteral("\r\n");
    }
    m_ui->textEditAfterConnectionCommands->setPlainText(text);
}

void SensorFinderControl::showMultiSensorDirectConnection()
{
    if (m_developerMode) {
        for (QWidget* w : std::initializer_list<QWidget*>{
                 m_ui->cbUseConnectionCommands, m_ui->labelConnectionParams, m_ui->textEditAfterConnectionCommands,
                 m_ui->textEditConnectionParameters, m_ui->cbSyncMode_DropList, m_ui->clearMultiSensorConfigButton})
            w->show();
        const bool limits = m_ui->cbSyncMode_DropList->currentIndex() != 0;
        for (QWidget* w : std::initializer_list<QWidget*>{m_ui->timeDiffLabel, m_ui->timeDiff_dSpin,
                                                          m_ui->frameDiffLabel, m_ui->frameDiff_spin})
            w->setVisible(limits);
    }
    m_ui->labelMultiSensorMode->show();
    m_ui->lineMultiSensorMode->show();
    m_ui->connectMultiModeFrame->show();
}

void SensorFinderControl::hideMultiSensorDirectConnection()
{
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_ui->cbUseConnectionCommands, m_ui->labelConnectionParams, m_ui->textEditAfterConnectionCommands,
             m_ui->textEditConnectionParameters, m_ui->cbSyncMode_DropList, m_ui->clearMultiSensorConfigButton,
             m_ui->timeDiffLabel, m_ui->timeDiff_dSpin, m_ui->frameDiffLabel, m_ui->frameDiff_spin,
             m_ui->labelMultiSensorMode, m_ui->lineMultiSensorMode, m_ui->connectMultiModeFrame})
        w->hide();
}

void SensorFinderControl::hideSingleSensorDirectConnection()
{
    m_ui->directConnectionWidget->hide();
}

void SensorFinderControl::onStartMultiSensorDAQ()
{
    const QString commands =
        m_ui->cbUseConnectionCommands->isChecked() ? m_ui->textEditAfterConnectionCommands->toPlainText() : QString();
    emit startMultiSensorDAQ(m_ui->textEditConnectionParameters->toPlainText(), commands);
}

QString SensorFinderControl::scriptProgramPath(const QStringList& arguments, const QString& applicationFilePath)
{
    const QString prefix = QStringLiteral("/InstallerExePath=");
    for (const QString& argument : arguments) {
        if (argument.startsWith(prefix, Qt::CaseSensitive))
            return argument.mid(prefix.size());
    }
    return applicationFilePath;
}

QStringList SensorFinderControl::scriptWords(const QString& programPath) const
{
    QString parameters = m_ui->textEditConnectionParameters->toPlainText();
    parameters.remove(QRegularExpression(QStringLiteral("IP_InterfaceIdx(#[0-9*]|)=[0-9*] ")));
    parameters = parameters.trimmed();
    QStringList words{programPath, QStringLiteral("/Nivora=MULTI_SENSOR")};
    words << splitWords(parameters);
    if (m_ui->cbUseConnectionCommands->isChecked()) {
        QString commands = m_ui->textEditAfterConnectionCommands->toPlainText();
        commands.remove(QLatin1Char('\n'));
        commands.remove(QLatin1Char('\r'));
        words << splitWords(commands.trimmed());
    }
    return words;
}

QString SensorFinderControl::scriptText(const QString& programPath) const
{
    QStringList quoted;
    for (const QString& word : scriptWords(programPath))
        quoted << shellQuoted(word);
    return QStringLiteral("#!/bin/sh\n\nexec ") + quoted.join(QLatin1Char(' ')) + QLatin1Char('\n');
}

void SensorFinderControl::onSaveAsScript()
{
    const QString suffix = QStringLiteral(".sh");
    const QString filter = connectionTr("Script-Files (*%1)").arg(suffix);
    const QString program = scriptProgramPath(QCoreApplication::arguments(), QCoreApplication::applicationFilePath());
    const QString folder = QFileInfo(program).absolutePath();
    const QString proposed =
        folder + QDir::separator() + QCoreApplication::applicationName() + QStringLiteral("-DirectConnect") + suffix;
    const QString fileName = UtilityHelper::getSaveFileName(this, connectionTr("Save as script"), proposed, filter);
    if (fileName.isEmpty())
        return;
    QSaveFile file(QDir::fromNativeSeparators(fileName));
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(scriptText(program).toUtf8());
    if (!file.commit())
        return;
    QFile::setPermissions(file.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                               QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                               QFileDevice::ExeOther);
}
