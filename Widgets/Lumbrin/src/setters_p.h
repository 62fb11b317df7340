// Helpers the widgets' setters and painters share: storing a changed value, the setter body
// that stores, signals and repaints, and finiteness checks of geometry.
#pragma once

#include <QLineF>
#include <QPointF>
#include <QRectF>

#include <cmath>

namespace lumbrin {

// Exact comparison: a NaN on either side counts as a change.
template <typename T>
bool store(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

// The stored float widened to double against the argument; a NaN always differs.
inline bool storeFloat(float& field, double value)
{
    if (double(field) == value)
        return false;
    field = float(value);
    return true;
}

inline bool isFinite(double v)
{
    return std::isfinite(v);
}
inline bool isFinite(const QPointF& p)
{
    return isFinite(p.x()) && isFinite(p.y());
}
inline bool isFinite(const QLineF& l)
{
    return isFinite(l.p1()) && isFinite(l.p2());
}
inline bool isFinite(const QRectF& r)
{
    return isFinite(r.x()) && isFinite(r.y()) && isFinite(r.width()) && isFinite(r.height());
}

} // namespace lumbrin

// Body of a setter of Class: when storeCall changed the stored value, signal and repaint.
#define LUMBRIN_SETTER(Class, storeCall, signal)                                                                       \
    do {                                                                                                               \
        Q_D(Class);                                                                                                    \
        if (!(storeCall))                                                                                              \
            return;                                                                                                    \
        signal;                                                                                                        \
        update();                                                                                                      \
    } while (false)
