/*
 * Holds the range, colors, captions and arrow measures that the target graph's setters fill and
 * its paintEvent() reads.
 */
#ifndef XJQTTARGETGRAPH_P_H
#define XJQTTARGETGRAPH_P_H

#include "Lumbrin/xjqttargetgraph.h"

#include <QColor>
#include <QString>
#include <QWidget>

// State carrier only: never shown.
class XJQtTargetGraphPrivate : public QWidget
{
public:
    explicit XJQtTargetGraphPrivate(XJQtTargetGraph* owner);

    // With both limits at 0 the range is empty, and painting stops after the frame until the
    // limits differ.
    double minValue = 0;
    double maxValue = 0;
    double minGoodValue = 0;
    double maxGoodValue = 0;
    double zeroPointValue = 0;
    double currentValue = 0;
    QColor colorBegin;
    QColor colorMid;
    QColor colorEnd;
    bool drawGradient = false;
    bool drawZeroOrigin = false;
    QString unit;
    XJQtTargetGraph::FONT_TYPE fontType = XJQtTargetGraph::OWN;
    // Fractions of the widget's size, not pixels, so the arrow scales with the widget.
    double arrowYStartPosition = 0;
    double arrowHeight = 0;
    double arrowWidth = 0;
    double arrowHeadLength = 0;
    int precisionCurrentValue = 0;
    int precisionZeroPointValue = 0;
    XJQtTargetGraph* owner;
};

#endif // XJQTTARGETGRAPH_P_H
