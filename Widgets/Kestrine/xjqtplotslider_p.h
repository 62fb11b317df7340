// Private state of XJQtPlotSlider.
#pragma once

#include "kestrine_global.h"
#include "xjqtplotslider.h"

#include <QColor>
#include <QPen>
#include <QRect>
#include <QRectF>

class KESTRINE_EXPORT XJQtPlotSliderPrivate
{
    Q_DECLARE_PUBLIC(XJQtPlotSlider)

public:
    explicit XJQtPlotSliderPrivate(XJQtPlotSlider* q);
    virtual ~XJQtPlotSliderPrivate();

    static XJQtPlotSliderPrivate* get(XJQtPlotSlider* slider) { return slider->d_func(); }

    // The widget's width stands for the master canvas's width; without either there is no mapping.
    bool canMap() const;
    // This and pixelOf divide by a width, so canMap() has to be checked before either is called.
    double valueAt(int pixel) const;
    int pixelOf(double value) const;
    QRectF selectionFromHandles() const;
    void moveLeftHandle(int x);
    void moveRightHandle(int x);
    void applySelection(const QRectF& rect, bool fromOutside);
    void placeHandles();

    XJQtPlotSlider* q_ptr;
    // The window in data units. It outlives resizes and is stored even before mapping is possible.
    QRectF selection;
    bool leftDragging = false;
    bool rightDragging = false;
    // Left edge of the left handle in pixels; rightPos is the right edge of the right handle. Keep
    // both equal to the edges of leftHandle and rightHandle.
    int leftPos = 0;
    int rightPos = 0;
    QRectF masterCanvas;
    int dragOffset = 0;
    XJQtPlot::CoordinateSystem masterCosy = XJQtPlot::COSY_0;
    XJQtPlot::CoordinateSystem slaveCosy = XJQtPlot::COSY_0;
    QRect leftHandle;
    QRect rightHandle;
    bool updateWhileDragging = true;
    QColor slaveHandleColor = Qt::gray;
    QColor slaveHandleHighlightColor = QColor(0, 100, 175, 255);
    QPen slaveHandlePen = QPen(Qt::SolidLine);
    // Whether the last drag step moved one edge; tells selectionFromHandles to take the right
    // value from its handle.
    bool resizing = false;
};
