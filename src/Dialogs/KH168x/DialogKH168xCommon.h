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

// The wait cursor for a write of several commands.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace kh168x
