// VideoChannelData: what the video view keeps per displayed video line. The
// curve and the projection marker are channels of the plot; the record does
// not own them.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

class XJQtBufferedChannel;
class XJQtPlotChannel;

struct VideoChannelData {
    // The array channel's name; also the curve's object name and the
    // suffix of its settings keys.
    QString name;
    // The curve (the view template calls it channel).
    XJQtBufferedChannel* channel = nullptr;
    XJQtPlotChannel* marker = nullptr;
    // x: pixel position in percent of the line, y: intensity in percent of
    // full scale.
    QVector<QPointF> points;
    // Vertical extent since the last y reset (top and bottom only).
    QRectF boundingRect;
    int precision = 3;
    bool visible = false;
    // The points the curve held before: written next while the curve still
    // shares the current ones, so no line allocates once both exist.
    QVector<QPointF> spare;
};
