// Texts of one paint, placed so that they stay legible: none leaves the widget, none covers
// another, none is drawn below a legible size (such a text is left out instead).
#pragma once

#include <QFont>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QVector>

class QPainter;

namespace lumbrin {

class TextLayout
{
public:
    static constexpr double kMinPointSize = 6;

    explicit TextLayout(const QRectF& bounds);

    // Queues a text with the painter's font, pen and transform: at a baseline point, or
    // aligned in a rectangle. The texts are placed in the order queued; earlier ones win.
    void add(const QPainter& painter, const QString& text, const QPointF& baseline);
    void add(const QPainter& painter, const QString& text, const QRectF& rect, int flags);
    // At the baseline point (x, y) cut to whole pixels; nothing where the point is undefined.
    void addAt(const QPainter& painter, double x, double y, const QString& text);
    // Places the queued texts and draws those that fit.
    void draw(QPainter& painter);

    struct Item
    {
        QString text;
        QPointF baseline;
        QRectF rect;
        int flags = -1; // -1: drawn at the baseline point
        QFont font;
        QPen pen;
        QTransform transform;
        // Result of placing.
        bool shown = false;
        QFont placedFont;
        QPointF shift; // in device pixels
        QRectF extent; // in device pixels
    };
    const QVector<Item>& items() const { return m_items; }
    // Queues texts taken from another layout, after those queued here.
    void append(const QVector<Item>& items) { m_items += items; }

private:
    bool place(Item& item);
    QRectF extentAt(const Item& item, const QFont& font, QPointF* baseline) const;

    QRectF m_bounds;
    QVector<Item> m_items;
    QVector<QRectF> m_taken;
};

} // namespace lumbrin
