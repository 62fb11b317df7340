/*
 * Tells whether a queued command line can reach the sensor and offers the direct way for when it
 * cannot. DebugView chooses its route with acquisitionRuns() and otherwise shows the string that
 * sendDirectly() returns.
 */
#include "Dialogs/Terminal/genericcommand.h"

#include "DAQ/daqworkersensor.h"
#include "DAQ/sensordaqhandler.h"
#include "General/DriverCall.h"
#include "General/ManagedSensorInstance.h"

#include "NivoraQt/SensorInstance.h"

#include <QLoggingCategory>
#include <QVariantMap>

Q_LOGGING_CATEGORY(lcTerminalPage, "Sorvex.Terminal")

namespace GenericCommand {

bool acquisitionRuns(ManagedSensorInstance* managed)
{
    if (!managed)
        return false;
    const SignalOutputStream* stream = managed->getService<SignalOutputStream>();
    return stream && stream->state() == SensorService::Running;
}

QString sendDirectly(ManagedSensorInstance* managed, const QString& command)
{
    // This text remains if the sensor writes nothing into it, and is also the result without a
    // sensor, after the line has been logged.
    QString answer = QStringLiteral("no answer");
    NivoraQt::SensorInstance* sensor = managed ? managed->sensorInstance() : nullptr;
    const QString shown = DAQWorkerSensor::maskedCommandText(command.trimmed());
    qCInfo(lcTerminalPage).noquote() << "Generic command (from Terminal): " +
                                            DAQWorkerSensor::maskedCommandText(command);
    if (!sensor)
        return answer;
    sensor->nameCommandForUser(QStringLiteral("Cmd_Generic"), shown);
    const QVariantMap parameters{{QStringLiteral("CP_SensorAnswerTimeout"), 2500.0},
                                 {QStringLiteral("CP_InitAfterSensorCommand"), 1},
                                 {QStringLiteral("SP_CmdStr"), command}};
    // The map carries a pointer to the local string, which therefore has to outlive the command.
    // The sensor gets the unmasked command with its line end; the masked copies serve display and
    // log.
    const QVariantMap answers{{QStringLiteral("SA_CompleteAnswer"), QVariant::fromValue<QString*>(&answer)}};
    DriverCall::run([&]() {
        return int(sensor->sendCommandWithParameters(QStringLiteral("Cmd_Generic"), parameters, answers, nullptr,
                                                     NivoraQt::AnswerOnSuccessOrWarning));
    });
    return answer;
}

}  // namespace GenericCommand
