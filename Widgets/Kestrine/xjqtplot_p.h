// Private state of XJQtPlot; exported so that other libraries can derive plots.
#pragma once

#include "kestrine_global.h"
#include "xjqtplot.h"

#include <QColor>
#include <QCursor>
#include <QHash>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QTimer>
#include <QTransform>
#include <QWidget>

#include <functional>

// Carries the state of the plot and the methods that do its work, split into layout, scaling,
// painting and interaction. The ranges of the coordinate systems live in one hash of CosyState,
// which panning and zooming change and then bring into effect through applyScaling and
// updateEffectiveCanvas. A drag is spread over several events, so its start, current point and
// flags are fields here that press, move and release share. Pixel values refer to m_plotRect,
// which therefore has to be laid out before positions can be converted.
class QLabel;
class QMouseEvent;
class QWheelEvent;
class XJQtAxis;
class XJQtBaseChannel;
class XJQtPlotSlider;

// Frameless window that follows the mouse with the values under it.
class KESTRINE_EXPORT ToolTipWidget : public QWidget
{
    Q_OBJECT
public:
    // A QWidget with a parent is deleted by that parent, also when it is shown as a window of its
    // own.
    explicit ToolTipWidget(QWidget* parent = nullptr);
    ~ToolTipWidget() override;

    void setText(const QString& text);
    QString text() const;
    QLabel* label() const;

private:
    QLabel* m_label;
};

// What one coordinate system knows about its data and its visible range. A default constructed
// state is valid as a hash value: empty rectangles, no edge channels and no scaling mode.
struct KESTRINE_EXPORT CosyState
{
    // Extent of the data. Zooming out of a canvas without extent takes a tenth of it, at least
    // 0.1, as the new size.
    QRectF bounds;
    QRectF previousBounds;
    // The requested range. top() is the lower y value, so the rectangle stands upside down
    // compared with the screen.
    QRectF canvas;
    // The range after the aspect correction. With a kept aspect ratio, panning, zooming and
    // selections calculate with this one.
    QRectF effectiveCanvas;
    // 0 is none of the enumerators, so a fresh state differs from Manual as well. Code that tests
    // for "not Manual" also takes this branch for a system whose mode was not set.
    XJQtPlot::ScalingMode scalingX = XJQtPlot::ScalingMode(0);
    XJQtPlot::ScalingMode scalingY = XJQtPlot::ScalingMode(0);
    // Zooming stores the automatic mode here before it sets Manual, separately for x and y.
    XJQtPlot::ScalingMode previousScalingX = XJQtPlot::ScalingMode(0);
    XJQtPlot::ScalingMode previousScalingY = XJQtPlot::ScalingMode(0);
    // The channels at the four edges of the bounds, not owned. A channel that goes away must be
    // taken out of these pointers, or they dangle.
    XJQtBaseChannel* minXChannel = nullptr;
    XJQtBaseChannel* maxXChannel = nullptr;
    XJQtBaseChannel* minYChannel = nullptr;
    XJQtBaseChannel* maxYChannel = nullptr;
    // Set by each move of an axis drag and cleared at its release, before the scaling is applied
    // again.
    bool xAxisDragged = false;
    bool yAxisDragged = false;
    // Turns the direction in which a drag moves the canvas, so that the drawing follows the mouse
    // on an inverted axis too.
    bool xInverted = false;
    bool yInverted = false;
};

// The destructor is virtual and the public class has a protected constructor for it, so derived
// plots can extend this state. Methods that are not virtual cannot be replaced that way.
class KESTRINE_EXPORT XJQtPlotPrivate
{
    Q_DECLARE_PUBLIC(XJQtPlot)

public:
    using CoordinateSystem = XJQtPlot::CoordinateSystem;
    using ScalingMode = XJQtPlot::ScalingMode;
    using PlotAxis = XJQtPlot::PlotAxis;

    explicit XJQtPlotPrivate(XJQtPlot* q);
    virtual ~XJQtPlotPrivate();
    // Null while the plot is being destroyed.
    static XJQtPlotPrivate* get(XJQtPlot* plot) { return plot->d_func(); }

    // Children and layout
    void updateLayout();
    void layoutOnce();
    XJQtAxis* findAxis(const QObject* object) const;
    XJQtBaseChannel* findChannel(const QObject* object) const;
    QWidget* findCustomWidget(const QObject* object) const;
    void forgetDestroyed(QObject* object);
    void stopSignalling(QObject* receiver);
    void updateStacking();
    void raiseSliderOrOverlay();
    QVector<CoordinateSystem> usedCoordinateSystems() const;
    // Repaints what the plot itself draws from its bounds and data: the plot
    // area with its border and grid (all of the plot while it shows a legend).
    void updatePlotArea();
    // To be called after a canvas was changed directly. Panning and zooming do so as their last
    // step.
    void updateEffectiveCanvas(CoordinateSystem cosy);
    void updateEffectiveCanvases();
    // Returns the corrected rectangle and changes nothing itself, so callers have to store the
    // result.
    QRectF aspectCorrectedCanvas(const QRectF& r, CoordinateSystem cosy) const;
    void recordAxisInversion(XJQtAxis* axis, bool inverted);
    void connectAxisToChannel(XJQtAxis* axis, XJQtBaseChannel* channel);
    bool isLogarithmic(CoordinateSystem cosy, PlotAxis direction) const;
    void releaseSlider();
    void updateAxisCursors();

    // Scaling and bounds
    void applyDefaultScaling(PlotAxis direction);
    void resetToInitialCanvas();
    // Works on one direction of one system. A drag that changed both needs two calls, followed by
    // an update of the effective canvas, since an automatic mode may move the range again.
    void applyScaling(CoordinateSystem cosy, PlotAxis direction);
    void restorePreviousScaling(CoordinateSystem cosy, PlotAxis direction);
    void recomputeBounds(CoordinateSystem cosy, PlotAxis direction);
    void recomputeAllBounds();
    void recomputeBoundsDelayed();
    void forgetEdgeChannel(XJQtBaseChannel* channel);
    void onChannelBoundingRectChanged(XJQtBaseChannel* channel, const QRectF& rect, bool force);
    void extendBounds(XJQtBaseChannel* channel, PlotAxis direction, bool nearLow, bool nearHigh, bool force);
    bool takesPart(const XJQtBaseChannel* channel, CoordinateSystem cosy, PlotAxis direction) const;
    void finishBoundsUpdate(CoordinateSystem cosy, PlotAxis direction, double lo, double hi);

    // Painting and tooltip
    struct GridLines
    {
        // Index 0 holds the X lines, 1 the Y lines.
        QVector<double> major[2], minor[2];
        // Index 0 is x and 1 is y here too, whereas PlotAxis uses 1 and 2. A PlotAxis value must
        // not be used as the index.
        QVector<CoordinateSystem> majorCosys[2], minorCosys[2];
    };
    // A drawn grid with everything its pixels depend on.
    struct GridPicture
    {
        GridLines lines;
        QSize size;
        QTransform transform;
        QRectF area;
        XJQtPlot::GridMode modeX = XJQtPlot::NoGrid;
        Qt::PenStyle style = Qt::SolidLine;
        bool borderLines = false;
        QHash<CoordinateSystem, QRectF> canvases;
        QImage image;
        QVector<QRect> strips;
        // Compares the inputs of the drawing, so that a stored image is reused just when it would
        // come out the same. A new setting that affects the grid's pixels has to be added to the
        // struct and to this test.
        bool matches(const GridPicture& other) const;
    };
    GridLines gridLines() const;
    void drawGrid(QPainter& painter);
    void drawGrid(QPainter& painter, const GridLines& lines);
    void drawCachedGrid(QPainter& painter);
    void drawGridLines(QPainter& painter, PlotAxis direction, const QVector<double>& positions,
                       const QVector<CoordinateSystem>& systems);
    void drawPolarCircle(QPainter& painter, PlotAxis direction, double v, CoordinateSystem cosy);
    static QVector<double> gridSteps(double a, double b, double s);
    QVector<int> legendLineWidths() const;
    int legendEntryWidth(const QString& name) const;
    void paintLegend(QPainter& painter);
    void updateTooltip();
    void hideTooltip();
    // Takes a position in widget pixels, unlike areaToDataTransform(), which expects one relative
    // to the plot area.
    QPointF mapToData(const QPointF& widgetPos) const;
    void tooltipOnMouseMove(QWidget* source, const QMouseEvent* event);

    // Mouse, wheel and keys
    bool inLegend(const QPointF& pos) const;
    void updateCursorForY(double y);
    void panCanvas(CoordinateSystem cosy, double dx, double dy);
    // The offsets are fractions of the current extent and not pixels or data values, in contrast
    // to panCanvas, which takes pixels.
    void zoomCanvas(CoordinateSystem cosy, double ax, double ay, double fx, double fy);
    bool filterAxisEvent(XJQtAxis* axis, QEvent* event);
    // Returns true if a channel accepted the event, and the event filter hands that result on to
    // Qt.
    bool dispatchOverlayMouseEvent(QMouseEvent* event);
    void updateRubberBand(const QPoint& pos);
    void updateRubberLine(const QPoint& pos);
    QTransform areaToDataTransform() const;
    static double wheelFactor(const QWheelEvent* event);

    XJQtPlot* q_ptr;
    // Topmost channel first, the order in which mouse events are offered. Channels may be removed
    // while such an offer is running, so loops that call them work on a copy.
    QList<XJQtBaseChannel*> m_zOrderChannels;
    XJQtPlotSlider* m_slider = nullptr;
    // The systems that selections are converted with, one for each direction.
    CoordinateSystem m_selectionCosyX = XJQtPlot::COSY_0;
    CoordinateSystem m_selectionCosyY = XJQtPlot::COSY_0;
    bool m_keepAspectRatio = false;
    XJQtPlot::Interaction m_interaction = XJQtPlot::NoInteraction;
    ScalingMode m_defaultScalingX = XJQtPlot::AutoFit;
    ScalingMode m_defaultScalingY = XJQtPlot::AutoFit;
    QList<XJQtBaseChannel*> m_channels;
    QList<XJQtAxis*> m_axes;
    QList<QWidget*> m_customWidgets;
    bool m_panning = false;
    bool m_tooltipVisible = false;
    // Widget coordinates during drags on the plot, coordinates relative to the plot area during
    // drags on an axis. Compare it just with positions of the same kind.
    QPointF m_lastMousePos;
    // In widget pixels. It may be empty, so code that divides by its width or height has to test
    // them first.
    QRectF m_plotRect;
    QRectF m_lastPaintedPlotRect;
    int m_minMarginLeft = 0;
    int m_minMarginTop = 0;
    int m_minMarginRight = 0;
    int m_minMarginBottom = 0;
    QRectF m_initialCanvas = QRectF(0, 0, 10, 10);
    // Off at the start, so the wheel does nothing in the plot until it is enabled.
    bool m_mouseWheelZoom = false;
    XJQtPlot::PlotAxes m_zoomAxes = XJQtPlot::PlotAxes(XJQtPlot::Axis_X | XJQtPlot::Axis_Y);
    QPoint m_dragStart;
    QPoint m_dragCurrent;
    // In widget pixels and clipped to the plot area during moves. The release resets it to an
    // empty rectangle.
    QRectF m_selectionRect;
    QLineF m_selectionLine;
    // True between a press that starts a band or line and its release or Escape.
    bool m_selectionVisible = false;
    bool m_selectionCancelled = false;
    QColor m_backgroundColor = Qt::white;
    QColor m_borderColor = QColor(0, 0, 0, 0);
    int m_borderWidth = 0;
    // Access with [] inserts a default state for a missing system. Such an insertion can move the
    // entries, so references into the hash must not be kept across calls that may add one.
    QHash<CoordinateSystem, CosyState> m_cosys;
    QHash<CoordinateSystem, CosyState> m_paintedCosys;
    // Empty until a callback is registered. Calling an empty std::function throws, so it has to be
    // tested first.
    std::function<QString(double, double)> m_hoverCallback;
    XJQtPlot::TooltipMode m_tooltipMode = XJQtPlot::SHOW_NEVER;
    QTimer m_tooltipHideTimer;
    QTimer m_boundsTimer;
    double m_canvasMarginLeft = 0.02;
    double m_canvasMarginTop = 0.02;
    double m_canvasMarginRight = 0.02;
    double m_canvasMarginBottom = 0.02;
    // The widget whose mouse events are handed to the channels. Its cursor is the one the user
    // sees over them.
    QWidget* m_overlay;
    QHash<XJQtPlot::Interaction, QCursor> m_customCursors;
    // Separates a drag from a hover move. A press in the legend leaves it unset.
    bool m_leftButtonPressed = false;
    QSizeF m_gridSpacing = QSizeF(10, 10);
    QSizeF m_gridSubSpacing = QSizeF(25, 25);
    XJQtPlot::GridMode m_gridModeX = XJQtPlot::NoGrid;
    XJQtPlot::GridMode m_gridModeY = XJQtPlot::NoGrid;
    Qt::PenStyle m_gridStyle = Qt::SolidLine;
    bool m_drawBorderGridLines = false;
    QObject* m_lastRemovedChild = nullptr;
    double m_initialCanvasWidth = -1.0;
    // Qt does not give out 0 as a timer id, so 0 means that no timer is running.
    int m_tooltipTimerId = 0;
    QPoint m_cursorShift = QPoint(0, -10);
    QImage m_image;
    int m_boundsReduceInterval = -1;
    double m_keepOldBoundingRectWidthTolerance = 0.0;
    double m_keepOldBoundingRectHeightTolerance = 0.0;
    bool m_controlChannelUpdatesViaPlot = false;
    XJQtPlot::PlotUpdateRestrictions m_plotUpdateRestrictions;
    bool m_dataChanged = false;
    bool m_forceRepaint = false;
    bool m_useEmptyBoundingRects = false;
    bool m_generateLegend = false;
    int m_legendHeight = 0;
    // True while the mouse is below the plot area and the plot's own cursor is taken back.
    bool m_cursorUnset = false;
    Qt::Alignment m_legendAlignment = Qt::AlignRight;
    // May be null, and mouse moves then skip the tooltip handling.
    ToolTipWidget* m_tooltip = nullptr;

    // Bookkeeping of this implementation, after the fields above.
    bool m_inLayout = false;
    bool m_layoutPending = false;
    bool m_inChildRemoved = false;
    bool m_destroying = false;
    bool m_cacheGrid = true;
    // An opaque background keeps the picture without alpha (copied, not blended, into the window).
    bool m_opaquePicture = true;
    GridPicture m_gridPicture;

    static QHash<XJQtPlot::Interaction, QCursor> defaultCursors();
};
