// FFTChannelData: what the spectrum view keeps per value channel. The page
// writes the spectrum (points, extremes, value range, maxima rectangles)
// and the view pushes it to its plot channels on its refresh timer. The
// three plot channels are widgets of the plot; the record does not own them.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

class QCheckBox;
class XJQtBufferedChannel;
class XJQtPlotChannel;

struct FFTChannelData {
    XJQtBufferedChannel* channel = nullptr;
    // Rectangles at the marked maxima; the page shows or hides it.
    XJQtPlotChannel* maximaChannel = nullptr;
    // Projection point of the hovered frequency.
    XJQtPlotChannel* marker = nullptr;
    // x: frequency in Hz, y: amplitude.
    QVector<QPointF> points;
    QVector<QRectF> maximaRects;
    // Value range of the spectra since the last Y reset: top is the smaller
    // value, bottom the larger.
    QRectF boundingRect;
    QString unit = QStringLiteral("#");
    int channelNumber = 0;
    QString name;
    // Lives in the channel table.
    QCheckBox* visibleCheckBox = nullptr;
    int precision = 3;
    bool visible = true;
    // Hz of the smallest and the largest amplitude of the last spectrum.
    double minFrequency = 0.0;
    double maxFrequency = 0.0;
};
