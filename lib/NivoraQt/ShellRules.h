// What the access layer needs of the program shell, kept here so that the
// layer never depends on the program: two small rules that the program's
// utility functions forward to, and the registration point through which
// the program logger learns the sensor instance whose driver log mirrors
// the program's messages.
#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

namespace NivoraQt {

class SensorInstance;

// The column separator of a header or CSV line: "; " or "\t ", whichever
// comes first (the first on a tie); else ", " when the line holds it; else
// an empty text.
QString detectCsvSeparator(const QString& line);

// The type code of one sensor from its information map, then from the open
// parameters under their names with the key suffix; 0 when none fits.
int getSensorType(const QVariantMap& information, const QVariantMap& parameters, const QString& keySuffix);

// The program logger registers how it is told the instance to mirror into
// (setInstance; nullptr stops mirroring) and how an instance that goes away
// is withdrawn (withdrawInstance: forget it when it is the one set). Either
// may be empty; without registration the calls below do nothing.
struct ProgramLoggerHooks {
    std::function<void(SensorInstance*)> setInstance;
    std::function<void(SensorInstance*)> withdrawInstance;
};
void registerProgramLogger(const ProgramLoggerHooks& hooks);
void setProgramLoggerInstance(SensorInstance* instance);
void withdrawFromProgramLogger(SensorInstance* instance);

}  // namespace NivoraQt
