// InduSetupPreset: one inductive-sensor preset of the program's table, or
// the values last read from the controller: ten texts (group number,
// bandwidth, frequency, measuring range, sensitivity, amplitude, slope, a
// further value, a spare and the model name).
#pragma once

#include <QString>

struct InduSetupPreset {
    QString groupNumber;
    QString bandwidth;
    QString frequency;
    QString measuringRange;
    QString sensitivity;
    QString amplitude;
    QString slope;
    QString extraValue;
    QString spare;
    QString model;
};
