/*
 * Queues texts with the painter state they were added under and, on draw(), settles them one by
 * one: each is tried at shrinking font sizes, pushed back inside the bounds and given up if it
 * still meets a text already placed. draw() calls place(), which gets a candidate box from
 * extentAt(), and the accepted boxes gather in m_taken. Those boxes are in device pixels, while an
 * item's position is in its own coordinates. m_taken is not emptied, so one layout serves one
 * paint.
 */
#include "textlayout_p.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace lumbrin {

namespace {

// A font set by pixel size reports a point size of -1; place() then tries that font unchanged.
double sizeOf(const QFont& font)
{
    return font.pointSizeF() > 0 ? font.pointSizeF() : -1;
}

QFont withSize(QFont font, double points)
{
    font.setPointSizeF(points);
    return font;
}

} // namespace

TextLayout::TextLayout(const QRectF& bounds)
    // A pixel to spare at each edge: glyphs are placed on whole pixels when drawn.
    : m_bounds(bounds.adjusted(1, 1, -1, -1))
{
}

void TextLayout::add(const QPainter& painter, const QString& text, const QPointF& baseline)
{
    if (text.isEmpty() || !std::isfinite(baseline.x()) || !std::isfinite(baseline.y()))
        return;
    Item item;
    item.text = text;
    item.baseline = baseline;
    item.font = painter.font();
    item.pen = painter.pen();
    item.transform = painter.transform();
    m_items.append(item);
}

void TextLayout::add(const QPainter& painter, const QString& text, const QRectF& rect, int flags)
{
    if (text.isEmpty())
        return;
    Item item;
    item.text = text;
    item.rect = rect;
    item.flags = flags;
    item.font = painter.font();
    item.pen = painter.pen();
    item.transform = painter.transform();
    m_items.append(item);
}

void TextLayout::addAt(const QPainter& painter, double x, double y, const QString& text)
{
    // Cut towards zero: 3.9 becomes 3 and -3.9 becomes -3.
    if (std::isfinite(x) && std::isfinite(y))
        add(painter, text, QPointF(std::trunc(x), std::trunc(y)));
}

QRectF TextLayout::extentAt(const Item& item, const QFont& font, QPointF* baseline) const
{
    // The glyphs' own box: rows of text set closer than their line height do not collide.
    const QFontMetricsF fm(font);
    QPointF at;
    if (item.flags < 0) {
        // A smaller font keeps the text's centre where the queued font had it.
        const QFontMetricsF own(item.font);
        // An advance of 40 from x = 10 has its centre at 30; a smaller font with advance 20 then
        // starts at x = 20.
        const double cx = item.baseline.x() + own.horizontalAdvance(item.text) / 2;
        const double cy = item.baseline.y() - own.ascent() + own.height() / 2;
        at = QPointF(cx - fm.horizontalAdvance(item.text) / 2, cy - fm.height() / 2 + fm.ascent());
        *baseline = at;
    } else {
        const QRectF box = fm.boundingRect(item.rect, item.flags, item.text);
        at = QPointF(box.left(), box.top() + fm.ascent());
    }
    // The tight box is relative to the baseline origin, hence the move by that point; rotated text
    // yields its upright enclosing box.
    return item.transform.mapRect(fm.tightBoundingRect(item.text).translated(at));
}

bool TextLayout::place(Item& item)
{
    const double own = sizeOf(item.font);
    // A 7.2 point font is tried at 7.2, 6.7 and 6.2, a 4 point one only at 6.
    QVector<double> sizes;
    if (own < 0) {
        sizes.append(own);
    } else {
        // Too small to read is raised to the legible size; too large to fit shrinks to it.
        for (double s = std::max(own, kMinPointSize); s >= kMinPointSize - 1e-9; s -= 0.5)
            sizes.append(s);
    }
    for (double s : sizes) {
        const QFont font = s < 0 ? item.font : withSize(item.font, s);
        QPointF baseline;
        QRectF r = extentAt(item, font, &baseline);
        if (r.width() > m_bounds.width() + 0.01 || r.height() > m_bounds.height() + 0.01)
            continue;
        // Pulled inside the widget where it would leave it.
        QPointF shift;
        // The box is no larger than the bounds here, so correcting one edge does not push it over
        // the opposite one.
        if (r.left() < m_bounds.left())
            shift.rx() = m_bounds.left() - r.left();
        else if (r.right() > m_bounds.right())
            shift.rx() = m_bounds.right() - r.right();
        if (r.top() < m_bounds.top())
            shift.ry() = m_bounds.top() - r.top();
        else if (r.bottom() > m_bounds.bottom())
            shift.ry() = m_bounds.bottom() - r.bottom();
        r.translate(shift);
        // Boxes that merely touch do not count as intersecting.
        const bool free =
            std::none_of(m_taken.begin(), m_taken.end(), [&](const QRectF& t) { return t.intersects(r); });
        if (!free)
            continue;
        item.shown = true;
        item.placedFont = font;
        item.shift = shift;
        item.extent = r;
        // The baseline stays in item coordinates; the device shift is kept apart for draw().
        if (item.flags < 0)
            item.baseline = baseline;
        m_taken.append(r);
        return true;
    }
    return false;
}

void TextLayout::draw(QPainter& painter)
{
    for (Item& item : m_items) {
        if (!place(item))
            continue;
        painter.save();
        // Multiplied on the right, the shift applies after the item's transform, so it moves in
        // device pixels even for rotated text.
        painter.setTransform(item.transform * QTransform::fromTranslate(item.shift.x(), item.shift.y()));
        painter.setFont(item.placedFont);
        painter.setPen(item.pen);
        if (item.flags < 0)
            painter.drawText(item.baseline, item.text);
        else
            painter.drawText(item.rect, item.flags, item.text);
        painter.restore();
    }
}

} // namespace lumbrin
