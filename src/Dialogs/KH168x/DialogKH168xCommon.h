// Small helpers shared by the KH168x page's source files.
#pragma once
#include <QApplication>
#include <QString>

namespace kh168x {

// Parameter values as the sensor takes them: general format, 6 digits.
inline QString general6(double value)
{
    return QString::number(value, 'g', 6);
}

// Durations: sensor value (seconds) to display, display to sensor value;
// by the index of the box's unit (ms, s, min).
inline bool durationFactor(int index, bool reading, double* factor)
{
    static const double readFactors[] = {1000.0, 1.0, 1.0 / 60.0};
    static const double writeFactors[] = {0.001, 1.0, 60.0};
    if (index < 0 || index > 2)
        return false;
    *factor = reading ? readFactors[index] : writeFactors[index];
    return true;
}

// The wait cursor for a write of several commands.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace kh168x
