// The two roads of a plain-text command line from a page to the sensor:
// queued for the acquisition worker while acquisition runs, else sent at
// once as "Cmd_Generic" through the sensor wrapper (in a DriverCall).
#pragma once

#include <QString>

class ManagedSensorInstance;

namespace GenericCommand {

// True while the connection's acquisition stream runs: only then does a
// queued line reach the sensor.
bool acquisitionRuns(ManagedSensorInstance* managed);

// Sends the line directly and returns the sensor's answer ("no answer" when
// it gives none); the log line hides log-in and password arguments.
QString sendDirectly(ManagedSensorInstance* managed, const QString& command);

}  // namespace GenericCommand
