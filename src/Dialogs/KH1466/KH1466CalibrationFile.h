// The KH1466 calibration file as pure functions: 15 lines "label: value"
// (UTF-8, line feeds, none after the last) with the identities of sensor
// and controller, the target and the three potentiometers. No widget and
// no sensor call; the page asks the file dialog and checks the sensor.
#pragma once
#include <QString>
#include <QStringList>

class QIODevice;

namespace KH1466CalibrationFile {

constexpr int kLineCount = 15;
// The labels in line order.
extern const char* const kLabels[kLineCount];

// The file's text for the values in label order (kLineCount of them).
QString calibrationText(const QStringList& values);

// What an import writes back, and the serial it must match.
struct Calibration {
    QString sensorSerial;
    QString targetName;
    int nullPoti = 0;
    int gainPoti = 0;
    int linPoti = 0;
};

// Reads the labelled lines by label, so that a value holding ": " stays
// whole; the first line of a label counts. False, and calibration left as
// it was, when a label is missing or a potentiometer is no integer.
bool readCalibration(QIODevice& device, Calibration& calibration);

// Serial numbers of one sensor: the same text, or the same number when
// both are digits only (leading zeros aside).
bool sameSensorSerial(const QString& a, const QString& b);

}  // namespace KH1466CalibrationFile
