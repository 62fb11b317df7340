// Plot widget: sixteen coordinate systems, axes around a plot area, channels over it.
#pragma once

#include "kestrine_global.h"

#include <QColor>
#include <QCursor>
#include <QFlags>
#include <QLineF>
#include <QPoint>
#include <QRectF>
#include <QSizeF>
#include <QVector>
#include <QWidget>

#include <functional>

// Presents a plot as one Qt widget whose data ranges are kept separately for sixteen coordinate
// systems. Channels, axes, sliders and custom widgets are handed over through the add and remove
// methods, while the state and the work behind them sit in XJQtPlotPrivate, reached through d_ptr.
// Mouse, wheel and key events enter through the protected handlers, and those of watched children
// through eventFilter. They end in changed canvases or in signals that report selections, clicks
// and scaling modes. Calls that take a coordinate system and leave it out act on COSY_0.
class XJQtPlotPrivate;
class XJQtAxis;
class XJQtBaseChannel;
class XJQtPlotSlider;

// Q_PROPERTY entries whose types are enums or flags of this class need those types registered
// below with Q_ENUM or Q_FLAG, so that they can be read and written by key name through the
// meta-object system.
class KESTRINE_EXPORT XJQtPlot : public QWidget
{
    Q_OBJECT

    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(int borderWidth READ borderWidth WRITE setBorderWidth)
    Q_PROPERTY(int minMarginLeft READ minMarginLeft WRITE setMinMarginLeft)
    Q_PROPERTY(int minMarginRight READ minMarginRight WRITE setMinMarginRight)
    Q_PROPERTY(int minMarginTop READ minMarginTop WRITE setMinMarginTop)
    Q_PROPERTY(int minMarginBottom READ minMarginBottom WRITE setMinMarginBottom)
    Q_PROPERTY(Interaction interaction READ interaction WRITE setInteraction)
    Q_PROPERTY(CoordinateSystem selectionCosyX READ selectionCosyX WRITE setSelectionCosyX)
    Q_PROPERTY(CoordinateSystem selectionCosyY READ selectionCosyY WRITE setSelectionCosyY)
    Q_PROPERTY(ScalingMode defaultScalingX READ defaultScalingX WRITE setDefaultScalingX)
    Q_PROPERTY(ScalingMode defaultScalingY READ defaultScalingY WRITE setDefaultScalingY)
    Q_PROPERTY(double canvasMarginLeft READ canvasMarginLeft WRITE setCanvasMarginLeft)
    Q_PROPERTY(double canvasMarginRight READ canvasMarginRight WRITE setCanvasMarginRight)
    Q_PROPERTY(double canvasMarginTop READ canvasMarginTop WRITE setCanvasMarginTop)
    Q_PROPERTY(double canvasMarginBottom READ canvasMarginBottom WRITE setCanvasMarginBottom)
    Q_PROPERTY(GridMode gridModeX READ gridModeX WRITE setGridModeX)
    Q_PROPERTY(GridMode gridModeY READ gridModeY WRITE setGridModeY)
    Q_PROPERTY(QSizeF gridSpacing READ gridSpacing WRITE setGridSpacing)
    Q_PROPERTY(QSizeF gridSubSpacing READ gridSubSpacing WRITE setGridSubSpacing)
    Q_PROPERTY(Qt::PenStyle gridStyle READ gridStyle WRITE setGridStyle)
    Q_PROPERTY(bool drawBorderGridLines READ drawBorderGridLines WRITE setDrawBorderGridLines)
    Q_PROPERTY(bool keepAspectRatio READ keepAspectRatio WRITE setKeepAspectRatio)
    Q_PROPERTY(bool mouseWheelZoom READ mouseWheelZoom WRITE setMouseWheelZoom)
    Q_PROPERTY(PlotAxes zoomAxes READ zoomAxes WRITE setZoomAxes)
    Q_PROPERTY(QRectF initialCanvas READ initialCanvas WRITE setInitialCanvas)
    Q_PROPERTY(TooltipMode tooltipMode READ tooltipMode WRITE setTooltipMode)
    Q_PROPERTY(bool useEmptyBoundingRectsForAutoFitScaling READ useEmptyBoundingRectsForAutoFitScaling WRITE
                   setUseEmptyBoundingRectsForAutoFitScaling)
    Q_PROPERTY(bool generateLegend READ generateLegend WRITE setGenerateLegend)

public:
    // The mouse handlers look at the current value on each event, so one press, move and release
    // sequence expects it to stay the same. PanAndScan moves the canvas during the drag,
    // RectangleZoom acts on release, and the two selections leave the canvas ranges to others and
    // report through selectionChanged.
    enum Interaction { NoInteraction = 0, PanAndScan = 1, RectangleZoom = 2, SelectRoi = 3, SelectLine = 4 };
    Q_ENUM(Interaction)

    enum TooltipMode { SHOW_NEVER = 0, SHOW_ALWAYS = 1, SHOW_WHILE_PRESSED = 2, SHOW_ON_CLICK = 3 };
    // SHOW_WHILE_PRESSED shows on a left press and hides on its release, SHOW_ON_CLICK shows on
    // the release and stays when the mouse leaves the widget. In both modes a tooltip that is
    // visible follows the mouse.
    Q_ENUM(TooltipMode)

    enum ScalingMode { Manual = 1, AutoFit = 2, Centered = 4, KeepAtHead = 8, Custom = 16 };
    // The values are single bits, yet no flags type is declared for them: a direction of a
    // coordinate system has one mode at a time. Zero is not a mode here, but the private state
    // starts with it as "not set".
    Q_ENUM(ScalingMode)

    enum CoordinateSystem {
        // One bit per system, so the value is not an index: the system with number n has the value
        // 1 << n, for example COSY_5 = 0x20 = 32. Code that needs 0 to 15 has to count the bit
        // position.
        COSY_0 = 0x0001,
        COSY_1 = 0x0002,
        COSY_2 = 0x0004,
        COSY_3 = 0x0008,
        COSY_4 = 0x0010,
        COSY_5 = 0x0020,
        COSY_6 = 0x0040,
        COSY_7 = 0x0080,
        COSY_8 = 0x0100,
        COSY_9 = 0x0200,
        COSY_10 = 0x0400,
        COSY_11 = 0x0800,
        COSY_12 = 0x1000,
        COSY_13 = 0x2000,
        COSY_14 = 0x4000,
        COSY_15 = 0x8000
    };
    // The registration is also what coordinateSystems() depends on, since its order is that of the
    // meta-enumeration keys. A new key in between would change that order.
    Q_ENUM(CoordinateSystem)

    enum GridMode {
        // Zero means no grid and is the initial mode of both directions. The values are plain
        // numbers and not bits, so they cannot be combined.
        NoGrid = 0,
        TickGrid = 1,
        SubTickGrid = 2,
        PercentStepGrid = 3,
        PixelStepGrid = 4,
        TickPolarGrid = 5,
        SubTickPolarGrid = 6
    };
    Q_ENUM(GridMode)

    enum PlotAxis { Axis_X = 1, Axis_Y = 2 };
    // The values are bits so that PlotAxes can hold both directions: Axis_X | Axis_Y is 3. A
    // parameter of type PlotAxis means one direction.
    Q_ENUM(PlotAxis)
    Q_DECLARE_FLAGS(PlotAxes, PlotAxis)
    Q_FLAG(PlotAxes)

    // Not registered with the meta-object system.
    enum PlotUpdateRestriction {
        // Bits to be combined in PlotUpdateRestrictions. A default constructed set is empty, which
        // is how the private state starts.
        UpdateOnDataChange = 0x1,
        UpdateOnBoundingRectChange = 0x2,
        UpdateOnCanvasChange = 0x4,
        UpdateOnMouseOver = 0x8
    };
    Q_DECLARE_FLAGS(PlotUpdateRestrictions, PlotUpdateRestriction)

    // All coordinate systems in the order of their meta-enumeration keys (1, 2, 4, ...).
    static QVector<CoordinateSystem> coordinateSystems();

    explicit XJQtPlot(QWidget* parent = nullptr);
    ~XJQtPlot() override;

    // Children
    void addAxis(XJQtAxis* axis);
    void removeAxis(XJQtAxis* axis);
    void addChannel(XJQtBaseChannel* channel);
    void removeChannel(XJQtBaseChannel* channel);
    void addSlider(XJQtPlotSlider* slider);
    void removeSlider(XJQtPlotSlider* slider);
    void addCustomWidget(QWidget* widget);
    void removeCustomWidget(QWidget* widget);
    void connectSlider(XJQtPlotSlider* slider);
    void disconnectSlider();

    // Canvas and scaling
    QRectF canvas(CoordinateSystem cosy = COSY_0) const;
    // The rectangle is in data units with top() as the lower y value and bottom() as the upper
    // one, although top() is drawn at the lower edge of the plot area. A canvas of y 0 to 5 thus
    // is QRectF(x, 0, w, 5).
    void setCanvas(const QRectF& canvas, CoordinateSystem cosy = COSY_0);
    void setMinX(double value, CoordinateSystem cosy = COSY_0);
    void setMaxX(double value, CoordinateSystem cosy = COSY_0);
    void setMinY(double value, CoordinateSystem cosy = COSY_0);
    void setMaxY(double value, CoordinateSystem cosy = COSY_0);
    ScalingMode scalingX(CoordinateSystem cosy = COSY_0);
    ScalingMode scalingY(CoordinateSystem cosy = COSY_0);
    void setScaling(ScalingMode mode, CoordinateSystem cosy = COSY_0);
    // Panning and rectangle zoom call this with Manual and apply set before or after they move the
    // range, so that an automatic mode does not go on governing it.
    void setScalingX(ScalingMode mode, CoordinateSystem cosy = COSY_0, bool apply = true);
    void setScalingY(ScalingMode mode, CoordinateSystem cosy = COSY_0, bool apply = true);
    void setCanvasToInitialWidth(CoordinateSystem cosy = COSY_0);

    // The plot area in widget pixels, as laid out last.
    QRectF plotRect() const;

    // Properties
    QColor backgroundColor() const;
    void setBackgroundColor(const QColor& color);
    QColor borderColor() const;
    void setBorderColor(const QColor& color);
    int borderWidth() const;
    void setBorderWidth(int width);
    int minMarginLeft() const;
    void setMinMarginLeft(int margin);
    int minMarginRight() const;
    void setMinMarginRight(int margin);
    int minMarginTop() const;
    void setMinMarginTop(int margin);
    int minMarginBottom() const;
    void setMinMarginBottom(int margin);
    Interaction interaction() const;
    // The value also selects the cursor: when the mouse comes back above the lower edge of the
    // plot area, the cursor stored for the current interaction is set again.
    void setInteraction(Interaction interaction);
    CoordinateSystem selectionCosyX() const;
    // The x and y values of a reported selection may come from different systems, for example x
    // from COSY_0 and y from COSY_1. Zooming and panning do not use this setting, they run over
    // the systems in use.
    void setSelectionCosyX(CoordinateSystem cosy);
    CoordinateSystem selectionCosyY() const;
    void setSelectionCosyY(CoordinateSystem cosy);
    ScalingMode defaultScalingX() const;
    void setDefaultScalingX(ScalingMode mode);
    ScalingMode defaultScalingY() const;
    void setDefaultScalingY(ScalingMode mode);
    double canvasMarginLeft() const;
    void setCanvasMarginLeft(double margin);
    double canvasMarginRight() const;
    void setCanvasMarginRight(double margin);
    double canvasMarginTop() const;
    void setCanvasMarginTop(double margin);
    double canvasMarginBottom() const;
    void setCanvasMarginBottom(double margin);
    GridMode gridModeX() const;
    void setGridModeX(GridMode mode);
    GridMode gridModeY() const;
    void setGridModeY(GridMode mode);
    QSizeF gridSpacing() const;
    void setGridSpacing(QSizeF spacing);
    QSizeF gridSubSpacing() const;
    void setGridSubSpacing(QSizeF spacing);
    Qt::PenStyle gridStyle() const;
    void setGridStyle(Qt::PenStyle style);
    bool drawBorderGridLines() const;
    void setDrawBorderGridLines(bool draw);
    bool keepAspectRatio() const;
    // While this is on, panning and zooming start from the aspect corrected canvas and not from
    // the requested one, and a wheel step over an axis scales both directions by the same factor.
    void setKeepAspectRatio(bool keep);
    bool mouseWheelZoom() const;
    // When off, a wheel event over the plot goes to the base class, so a surrounding scroll area
    // can use it. Over an axis it is swallowed without effect.
    void setMouseWheelZoom(bool zoom);
    PlotAxes zoomAxes() const;
    // Applies to the wheel over the plot area. A wheel step over an axis zooms the direction of
    // that axis whatever is set here.
    void setZoomAxes(PlotAxes axes);
    QRectF initialCanvas() const;
    void setInitialCanvas(QRectF canvas);
    TooltipMode tooltipMode() const;
    void setTooltipMode(TooltipMode mode);
    bool useEmptyBoundingRectsForAutoFitScaling() const;
    void setUseEmptyBoundingRectsForAutoFitScaling(bool use);
    bool generateLegend() const;
    // With a legend, the strip at the bottom of the widget no longer starts drags: a left press
    // there is passed to the base class.
    void setGenerateLegend(bool generate);

    // Settings without a property
    Qt::Alignment legendAlignment() const;
    void setLegendAlignment(Qt::Alignment alignment);
    PlotUpdateRestrictions plotUpdateRestrictions() const;
    void setPlotUpdateRestrictions(PlotUpdateRestrictions restrictions);
    bool controlChannelUpdatesViaPlot() const;
    void setControlChannelUpdatesViaPlot(bool control);
    double keepOldBoundingRectWidthTolerance() const;
    void setKeepOldBoundingRectWidthTolerance(double tolerance);
    double keepOldBoundingRectHeightTolerance() const;
    void setKeepOldBoundingRectHeightTolerance(double tolerance);
    int boundingRectReduceUpdateInterval() const;
    void setBoundingRectReduceUpdateInterval(int ms);
    double initialCanvasWidth() const;
    void setInitialCanvasWidth(double width);
    QPoint cursorShift() const;
    void setCursorShift(QPoint shift);
    // The cursor is stored per interaction, so setting one for an interaction leaves the cursors
    // of the others as they are.
    void setCustomCursor(const QCursor& cursor, Interaction interaction);
    void resetCustomCursors();

    // Painting and tooltip
    virtual void paint(QPainter* painter);
    // The function object is kept in the plot, so whatever it captures by reference or pointer
    // must stay alive as long as it is registered.
    void registerHoverCallback(std::function<QString(double, double)> callback);
    QPointF getTooltipPosition();
    bool isToolTipShown();
    const QFont& getToolTipFont();
    QSize getToolTipSize();

Q_SIGNALS:
    void tooltipHidden();
    void canvasChanged(const QRectF& canvas, XJQtPlot::CoordinateSystem cosy);
    // The two overloads differ in the argument alone, so a connection by member pointer must pick
    // one with QOverload. SelectRoi emits the rectangle and SelectLine the line, both in data
    // units of the two selection systems.
    void selectionChanged(const QRectF& rect) const;
    void selectionChanged(const QLineF& line) const;
    // Emitted for a press that arrives through the overlay, in overlay pixels, before the channels
    // get the event and also when the point lies outside the plot area.
    void pointPressed(QPoint channelPixel, Qt::MouseButton button) const;
    // Emitted on the press and not on the release, with data coordinates, and just for points
    // inside the plot area.
    void mouseClicked(double x, double y, Qt::MouseButton button);
    void scalingModeChanged(XJQtPlot::ScalingMode scalingMode, XJQtPlot::PlotAxis axis,
                            XJQtPlot::CoordinateSystem cosy);

protected:
    // Lets a derived plot bring its own subclass of the private state instead of having the public
    // constructor create the plain one.
    explicit XJQtPlot(XJQtPlotPrivate& dd);

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // May be null while the plot is being destroyed, and events can still arrive then. That is why
    // eventFilter tests it before use.
    XJQtPlotPrivate* d_ptr;
    Q_DECLARE_PRIVATE(XJQtPlot)

private:
    // A QWidget cannot be copied, and a copy of the raw d_ptr would make two plots share one
    // state.
    Q_DISABLE_COPY(XJQtPlot)
};

// The operators must be declared outside the class. They make Axis_X | Axis_Y yield PlotAxes
// instead of int, which the default of the zoom axes in the private state relies on.
Q_DECLARE_OPERATORS_FOR_FLAGS(XJQtPlot::PlotAxes)
Q_DECLARE_OPERATORS_FOR_FLAGS(XJQtPlot::PlotUpdateRestrictions)
