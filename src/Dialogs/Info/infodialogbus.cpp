// Bus mode and protocol switching of InfoDialog, and its block read and
// write. A switch is confirmed through an overlay; whether the device has
// left the old mode is decided by a read-back that no longer succeeds, and
// then the connection is given up.
#include "Dialogs/Info/infodialog.h"

#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"
#include "General/SettingsKit/ParameterExchange.h"
#include "General/SignalManager.h"

#include "NivoraQt/SensorInstance.h"
#include "NivoraQt/SpecialSensorInstance.h"

#include <memory>

namespace {

// switchBusModeToCan uses two bytes of this block: byte 1 is set to 1 for the switch, byte 0 goes
// back as it was read.
constexpr int kBusModeBlock = 209;
// Replaces the sensor address in the copied interface parameters when the temporary instance is
// opened.
constexpr int kTemporaryBusAddress = 123;
// Written as the text "165" by switchToBinaryProtocol and then read again to see whether the
// sensor still answers.
constexpr int kProtocolParameter = 50087;

}  // namespace

// Returns the driver's result, where 0 is success, and leaves the answer in data. An error is
// emitted through m_sensorInstance even when another instance did the reading, so a failure on the
// temporary bus instance is still signalled by the dialog's own sensor.
int InfoDialog::readBlock(NivoraQt::SensorInstance* instance, int blockNumber, int blockIndex, QByteArray* data,
                          int length, bool reportError)
{
    data->resize(length);
    QString errorText;
    const QVariantMap parameters{{QStringLiteral("SP_BlockNumber"), blockNumber},
                                 {QStringLiteral("SP_BlockIndex"), blockIndex},
                                 {QStringLiteral("SP_BlockLength"), length}};
    // The answer map carries a pointer to the caller's buffer, not a copy of it, so data has to
    // stay alive until the command has returned.
    const QVariantMap answers{{QStringLiteral("SA_BlockData"), QVariant::fromValue<QByteArray*>(data)}};
    const int result = DriverCall::run([&]() {
        return int(instance->sendCommandWithParameters(QStringLiteral("DPV1_Read"), parameters, answers, &errorText,
                                                       NivoraQt::AnswerOnSuccess));
    });
    if (result != 0 && reportError && m_sensorInstance)
        emit m_sensorInstance->errorMessage(QStringLiteral("DPV1_Read"), result, errorText);
    return result;
}

// Counterpart of readBlock with the same result and error convention. The command name goes into
// the error message as well, so a report names the command that was really sent.
int InfoDialog::writeBlock(NivoraQt::SensorInstance* instance, int blockNumber, int blockIndex, const QByteArray& data,
                           int length, bool reportError)
{
    // Base type 34 takes the block through Write_Block with an offset, the others through
    // DPV1_Write with an index. The base type is that of the dialog's sensor, whichever instance
    // is passed in.
    const bool viaInterface = baseType() == 34;
    const QString command = viaInterface ? QStringLiteral("Write_Block") : QStringLiteral("DPV1_Write");
    const QVariantMap parameters{
        {QStringLiteral("SP_BlockNumber"), blockNumber},
        {viaInterface ? QStringLiteral("SP_BlockOffset") : QStringLiteral("SP_BlockIndex"), blockIndex},
        {QStringLiteral("SP_BlockLength"), length},
        {QStringLiteral("SP_BlockData"), data}};
    QString errorText;
    const int result =
        DriverCall::run([&]() { return int(instance->sendCommandSetParameters(command, parameters, &errorText)); });
    if (result != 0 && reportError && m_sensorInstance)
        emit m_sensorInstance->errorMessage(command, result, errorText);
    return result;
}

void InfoDialog::onSwitchBusModeClicked()
{
    // Sensor type 290043 leaves RS485 for SAE J1939, the other types for CANopen; only the text
    // differs, the overlay identifier is the same for both.
    const QString text =
        sensorType() == 290043
            ? tr("Switch bus mode to SAE J1939?<br>Attention: The connection will be closed and the sensor is no "
                 "longer accessible via RS485.<br>Afterwards, the bus mode can only be changed to RS485 via SAE J1939 "
                 "with the corresponding hardware.<br><br>Are you sure you want to continue?")
            : tr("Switch bus mode to CANOpen?<br>Attention: The connection will be closed and the sensor is no longer "
                 "accessible via RS485.<br>Afterwards, the bus mode can only be changed to RS485 via CANOpen with the "
                 "corresponding hardware.<br><br>Are you sure you want to continue?");
    // Nothing is sent to the sensor here. The device access is in switchBusModeToCan, which asks
    // no question of its own.
    requestOverlay(text, QStringLiteral("SwitchToCAN"), 4, QStringLiteral("Cancel"), QStringLiteral("Ok"));
}

void InfoDialog::onSwitchBinaryProtocolClicked()
{
    requestOverlay(tr("Switch to binary protocol?<br>Attention: The connection will be closed and the sensor is no "
                      "longer accessible via Sorvex.<br>Afterwards, the protocol can only be changed back to ZK-Bus "
                      "using a terminal software and following the steps described in the manual.<br><br>Are you "
                      "sure you want to continue?"),
                   QStringLiteral("SwitchToBinaryProtocol"), 4, QStringLiteral("Cancel"), QStringLiteral("Ok"));
}

// The instance is of type 43 whatever sensor the dialog shows. The caller owns it;
// switchBusModeToCan puts it into a unique_ptr at once.
NivoraQt::SensorInstance* InfoDialog::createBusInstance()
{
    return NivoraQt::createSensorInstanceForType(43, 0);
}

void InfoDialog::switchBusModeToCan()
{
    if (!m_managed)
        return;
    // Works on a copy, so the changed address does not reach the interface parameters of the
    // managed sensor.
    QVariantMap parameters = m_managed->sensorInfo().interfaceParameters();
    parameters.insert(QStringLiteral("IP_SensorAddress"), kTemporaryBusAddress);
    // The unique_ptr releases the temporary instance on each of the early returns below.
    std::unique_ptr<NivoraQt::SensorInstance> bus(createBusInstance());
    if (!bus)
        return;
    NivoraQt::SensorInstance* busSensor = bus.get();
    const int opened = DriverCall::run([&]() { return int(busSensor->openSensor(parameters, nullptr)); });
    if (opened != 0)
        return;
    QByteArray block;
    // The block is read before it is written so that byte 0 keeps its present value. If this read
    // fails, nothing has been changed yet and the switch is abandoned with the error reported.
    if (readBlock(busSensor, kBusModeBlock, 0, &block, 2, true) != 0)
        return;
    // A short answer still gets its second byte.
    if (block.size() < 2)
        block.resize(2);
    block[1] = char(1);
    // The write is silent and its result is not looked at, because the read-back below decides
    // what happens next.
    writeBlock(busSensor, kBusModeBlock, 0, block, 2, false);
    QByteArray readBack;
    // A failure here is the expected sign of a completed switch, so it is not reported as an
    // error. If the block can still be read, no disconnect is requested.
    if (readBlock(busSensor, kBusModeBlock, 0, &readBack, 2, false) != 0)
        emit SignalManager::instance()->requestSensorDisconnect(QStringLiteral("quitDaq"));
}

void InfoDialog::switchToBinaryProtocol()
{
    NivoraQt::SensorInstance* sensor = m_sensorInstance;
    if (!sensor)
        return;
    SettingsKit::ParameterExchange([sensor]() { return sensor; }, lcInfoDialog(),
                                   SettingsKit::ParameterExchange::noLog())
        .write(SettingsKit::ParameterKey::byId(kProtocolParameter), QStringLiteral("165"));
    // The read below is expected to fail after a successful switch; with signals blocked, that
    // failure does not show up as a sensor error. The earlier blocking state is kept so that a
    // block set by a caller survives the restore.
    const bool wasBlocked = sensor->blockSignals(true);
    // Only a target for the answer: the value itself is not compared with 165, the result code
    // alone decides.
    QString value;
    const int result = DriverCall::run([&]() {
        return int(sensor->sendCommandWithParameters(
            QStringLiteral("Get_ConfigParameter"), {{QStringLiteral("SP_ParameterID"), kProtocolParameter}},
            {{QStringLiteral("SA_Value"), QVariant::fromValue<QString*>(&value)}}, nullptr, NivoraQt::AnswerOnSuccess));
    });
    sensor->blockSignals(wasBlocked);
    if (result != 0)
        emit SignalManager::instance()->requestSensorDisconnect(QStringLiteral("quitDaq"));
}
