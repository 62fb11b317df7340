// Small helpers that several widgets' setters and paint code share.
#pragma once

#include <QLineF>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <cmath>

namespace LumbrinHelpers {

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

inline bool isFinite(const QRectF& r)
{
    return isFinite(r.x()) && isFinite(r.y()) && isFinite(r.width()) && isFinite(r.height());
}

inline bool isFinite(const QLineF& l)
{
    return isFinite(l.x1()) && isFinite(l.y1()) && isFinite(l.x2()) && isFinite(l.y2());
}

// Baseline-point text at truncated coordinates; undefined positions draw nothing.
inline void text(QPainter& p, double x, double y, const QString& t)
{
    if (isFinite(x) && isFinite(y))
        p.drawText(QPointF(std::trunc(x), std::trunc(y)), t);
}

} // namespace LumbrinHelpers
