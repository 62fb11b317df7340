// Overview slider: a sub-range of a master plot's x range, reported to a slave plot.
#pragma once

#include "kestrine_global.h"
#include "xjqtplot.h"

#include <QColor>
#include <QRectF>
#include <QWidget>

class XJQtPlotSliderPrivate;

// Connect a master plot's canvas changes to onMasterCanvasChanged and a slave plot's to
// onSlaveCanvasChanged, and hand selectionChanged to the slave. Canvases of another coordinate
// system than masterCosy or slaveCosy are ignored.
class KESTRINE_EXPORT XJQtPlotSlider : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(XJQtPlot::CoordinateSystem masterCosy READ masterCosy WRITE setMasterCosy NOTIFY masterCosyChanged)
    Q_PROPERTY(XJQtPlot::CoordinateSystem slaveCosy READ slaveCosy WRITE setSlaveCosy NOTIFY slaveCosyChanged)
    Q_PROPERTY(bool updateWhileDragging READ updateWhileDragging WRITE setUpdateWhileDragging)
    Q_PROPERTY(QColor slaveHandleColor READ slaveHandleColor WRITE setSlaveHandleColor)
    Q_PROPERTY(Qt::PenStyle slaveHandlePen READ slaveHandlePen WRITE setSlaveHandlePen)

public:
    explicit XJQtPlotSlider(QWidget* parent = nullptr);
    ~XJQtPlotSlider() override;

    XJQtPlot::CoordinateSystem masterCosy() const;
    void setMasterCosy(XJQtPlot::CoordinateSystem cosy);
    XJQtPlot::CoordinateSystem slaveCosy() const;
    void setSlaveCosy(XJQtPlot::CoordinateSystem cosy);
    bool updateWhileDragging() const;
    // On, selectionChanged is sent with each drag step; off, it is sent when the mouse button is
    // released.
    void setUpdateWhileDragging(bool update);
    QColor slaveHandleColor() const;
    // Also replaces the highlight colour with a less transparent variant of the same colour.
    void setSlaveHandleColor(const QColor& color);
    Qt::PenStyle slaveHandlePen() const;
    void setSlaveHandlePen(Qt::PenStyle style);
    // Both flags are true together while the whole window is moved; one alone means that edge is
    // being resized.
    bool leftDragging() const;
    bool rightDragging() const;

    // Receivers of a plot's canvasChanged.
    void onMasterCanvasChanged(const QRectF& canvas, XJQtPlot::CoordinateSystem cosy);
    // Moves the handles to the new range without emitting selectionChanged.
    void onSlaveCanvasChanged(const QRectF& canvas, XJQtPlot::CoordinateSystem cosy);

Q_SIGNALS:
    // The left and right of selection carry the range in the master's data units; its height is 0
    // after a drag. selfTriggered is true for the slider's own emissions.
    void selectionChanged(const QRectF& selection, XJQtPlot::CoordinateSystem slaveCosy, bool selfTriggered);
    void posChanged(double pos);
    void sizeChanged(double size);
    void masterCosyChanged(XJQtPlot::CoordinateSystem cosy);
    void slaveCosyChanged(XJQtPlot::CoordinateSystem cosy);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // Owned and deleted in the destructor; protected, so derived classes can reach the state.
    XJQtPlotSliderPrivate* d_ptr;
    Q_DECLARE_PRIVATE(XJQtPlotSlider)

private:
    Q_DISABLE_COPY(XJQtPlotSlider)
};
