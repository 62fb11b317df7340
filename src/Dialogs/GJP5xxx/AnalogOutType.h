// AnalogOutType: one analog output type of the inductive controllers: its
// bits in the status and control word, unit and range, the gauge's tick
// count, whether it is an automatic mode, and its entry of the output-type
// selection (8 and 9 for the automatic modes, which have none).
#pragma once

#include <QString>

#include <cstdint>

struct AnalogOutType {
    uint32_t code = 0x0100;
    QString unit = QStringLiteral("V");
    double minimum = 0.0;
    double maximum = 10.0;
    int tickCount = 12;
    bool automatic = false;
    int listIndex = 0;
};
