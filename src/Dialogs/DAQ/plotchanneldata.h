// PlotChannelData: what the time-series view keeps per channel and draws,
// and the element type of the data reducer's result. The curve and the
// projection marker are widgets of the plot; the record does not own them.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

class XJQtBufferedChannel;
class XJQtPlotChannel;

struct PlotChannelData {
    XJQtBufferedChannel* channel = nullptr;
    XJQtPlotChannel* marker = nullptr;
    // x: sample time in ms (the buffer's time base), ascending; y: value.
    QVector<QPointF> points;
    QRectF boundingRect;
    double range = 2147483647.0;
    double maximum = -1e10;
    // Error values (at or below -1e10) never become the minimum.
    double minimum = -1e10;
    int channelNumber = 0;
    QString name;
    QString unit = QStringLiteral("#");
    int precision = 3;
    int fontSize = 3;
    // In the stream's own unit.
    double masterValue = 0.0;
    // Qt::CheckState: 0 off, 1 enabled, 2 mastered.
    int masterState = 0;
    bool visible = true;
    bool distance = false;
    // Whole raw counts of a channel the driver could not scale.
    bool rawCounts = false;
    // 0 ordinary, 65535 head of a channel group, other values members.
    int signalCode = 0;
    int signalNumber = 0;
};
