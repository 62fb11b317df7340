/*
 * Arranges a plot widget's axes, channels, slider and other child widgets, and keeps the visible
 * value ranges of its coordinate systems in step. Children join through the add methods or by
 * becoming Qt children, which event() notices; layoutOnce() then turns axis sizes and margins into
 * the rectangle that channels, overlay and slider share. Each coordinate system has a canvas and
 * an effective canvas, possibly enlarged to keep the aspect ratio, and canvasChanged carries the
 * effective one to axes, channels and sliders. In the other direction, channels and axes report
 * changes by signals, which the plot answers with new bounds, a new layout or a repaint. Many
 * setters raise m_forceRepaint before they ask for an update.
 */
#include "xjqtplot.h"
#include "xjqtplot_p.h"

#include "xjqtaxis.h"
#include "xjqtbasechannel.h"
#include "xjqtbasechannel_p.h"
#include "xjqtplotslider.h"

#include <QChildEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaEnum>
#include <QPainter>
#include <QResizeEvent>
#include <QToolTip>

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// ToolTipWidget

ToolTipWidget::ToolTipWidget(QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::SplashScreen | Qt::WindowTransparentForInput)
    , m_label(new QLabel(this))
{
    // The style sheet below selects by this name, so the two have to change together; without the
    // name the label would lose its border and padding.
    m_label->setObjectName(QStringLiteral("toolTipLabel"));
    m_label->setFont(QToolTip::font());
    m_label->setStyleSheet(QStringLiteral(
        "#toolTipLabel { background-color: white;  padding: 3px; border: 1px solid black; color: #5b5b5b}"));
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_label);
    // The window itself stays transparent, so the label's drop shadow blends with whatever lies
    // behind it instead of standing on a filled rectangle.
    setAttribute(Qt::WA_TranslucentBackground);
    // Keeps the keyboard focus where it is when the tooltip window appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(false);
    setMinimumSize(0, 0);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    auto* shadow = new QGraphicsDropShadowEffect(m_label);
    shadow->setBlurRadius(5);
    shadow->setOffset(2, 2);
    m_label->setGraphicsEffect(shadow);
}

ToolTipWidget::~ToolTipWidget() = default;

void ToolTipWidget::setText(const QString& text)
{
    if (m_label->text() == text)
        return;
    m_label->setText(text);
    // The label is resized first because the layout takes this widget's size from it.
    m_label->adjustSize();
    adjustSize();
}

QString ToolTipWidget::text() const
{
    return m_label->text();
}
QLabel* ToolTipWidget::label() const
{
    return m_label;
}

// ---------------------------------------------------------------------------
// XJQtPlotPrivate

XJQtPlotPrivate::XJQtPlotPrivate(XJQtPlot* q)
    : q_ptr(q)
    , m_overlay(new QWidget)
{
    // The overlay starts without a parent. The plot's constructor adopts it, and from then on Qt
    // deletes it together with the plot's other children.
    m_overlay->setObjectName(QStringLiteral("XJQtPlot::m_overlay"));
    m_customCursors = defaultCursors();
    m_tooltipHideTimer.setInterval(3000);
    m_boundsTimer.setInterval(0);
}

XJQtPlotPrivate::~XJQtPlotPrivate() = default;

QHash<XJQtPlot::Interaction, QCursor> XJQtPlotPrivate::defaultCursors()
{
    // Built on the first call rather than at load time, since QCursor needs the GUI application to
    // exist. Callers get a copy, so changing a plot's own cursors leaves these defaults alone.
    static const QHash<XJQtPlot::Interaction, QCursor> table = {
        {XJQtPlot::NoInteraction, QCursor(Qt::ArrowCursor)}, {XJQtPlot::PanAndScan, QCursor(Qt::OpenHandCursor)},
        {XJQtPlot::RectangleZoom, QCursor(Qt::CrossCursor)}, {XJQtPlot::SelectRoi, QCursor(Qt::CrossCursor)},
        {XJQtPlot::SelectLine, QCursor(Qt::CrossCursor)},
    };
    return table;
}

QVector<XJQtPlot::CoordinateSystem> XJQtPlotPrivate::usedCoordinateSystems() const
{
    // Lists each system once, in the order the channels first use it: channels on the pairs (0, 1)
    // and (0, 2) give 0, 1, 2. A system that only an axis uses is not in the list, so loops over
    // it do not reach that axis.
    QVector<CoordinateSystem> used;
    for (XJQtBaseChannel* c : m_channels) {
        if (!used.contains(c->cosyX()))
            used.append(c->cosyX());
        if (!used.contains(c->cosyY()))
            used.append(c->cosyY());
    }
    return used;
}

void XJQtPlotPrivate::updatePlotArea()
{
    Q_Q(XJQtPlot);
    // With a legend the widget also draws outside the plot rectangle, so repainting only that
    // rectangle would not be enough.
    if (m_generateLegend) {
        q->update();
        return;
    }
    // The border's pen reaches half its width past the rectangle, and its
    // right and bottom lines lie one pixel past the aligned rectangle.
    const int half = m_borderWidth / 2;
    // For a border width of 3, half is 1: the rectangle grows by 1 pixel at the left and top and
    // by 3 at the right and bottom.
    q->update(m_plotRect.toAlignedRect().adjusted(-half, -half, half + 2, half + 2));
}

void XJQtPlotPrivate::updateEffectiveCanvas(CoordinateSystem cosy)
{
    Q_Q(XJQtPlot);
    CosyState& s = m_cosys[cosy];
    s.effectiveCanvas = s.canvas;
    if (m_keepAspectRatio)
        s.effectiveCanvas = aspectCorrectedCanvas(s.canvas, cosy);
    // A copy goes out with the signal, because a receiver may change the stored state while later
    // receivers still read the argument.
    const QRectF effective = s.effectiveCanvas;
    emit q->canvasChanged(effective, cosy);
}

void XJQtPlotPrivate::updateEffectiveCanvases()
{
    // The list is a separate vector, so a receiver of canvasChanged that adds or removes channels
    // does not disturb this loop.
    for (CoordinateSystem cosy : usedCoordinateSystems())
        updateEffectiveCanvas(cosy);
}

QRectF XJQtPlotPrivate::aspectCorrectedCanvas(const QRectF& r, CoordinateSystem cosy) const
{
    Q_Q(const XJQtPlot);
    // Without a widget size there is no ratio to aim for, and an invalid canvas has a width or
    // height that is not positive, which would spoil the division below.
    if (q->width() < 1 || q->height() < 1 || !r.isValid())
        return r;
    const double a = r.width() / r.height();
    // Stands for a square plot until the first layout has given the plot rectangle a size.
    double p = 1.0;
    if (m_plotRect.width() > 0 && m_plotRect.height() > 0)
        p = m_plotRect.width() / m_plotRect.height();
    QRectF result = r;
    // Ratios that differ by no more than a 1e-12 part of the smaller one count as equal, so
    // rounding noise does not alter the canvas.
    if (!(std::fabs(a - p) * 1e12 <= std::min(std::fabs(a), std::fabs(p)))) {
        // The canvas is only enlarged here, so no data drop out of view. With a plot ratio of 2, a
        // canvas 4 wide and 1 high gets a height of 2, and one of 1 by 1 gets a width of 2.
        if (a > p)
            result.setHeight(r.width() / p);
        else
            result.setWidth(r.height() * p);
    }
    const CosyState s = m_cosys.value(cosy);
    // The head stays where the data are; the corrected extent is kept.
    switch (s.scalingX) {
    // setWidth() above kept the left side in place, so the canvas has to be moved. A range of 0 to
    // 10 widened to 20 becomes -10 to 10 here, -5 to 15 in the centred cases below, and stays 0 to
    // 20 in the other modes.
    case XJQtPlot::KeepAtHead:
        result.moveRight(r.right());
        break;
    case XJQtPlot::Manual:
    case XJQtPlot::AutoFit:
    case XJQtPlot::Centered:
        result.moveLeft(r.center().x() - result.width() / 2);
        break;
    default:
        break;
    }
    switch (s.scalingY) {
    case XJQtPlot::KeepAtHead:
        // The bottom of a canvas holds its largest Y value, as layoutOnce() fills it from the axis
        // maximum. This therefore keeps the upper end of the values fixed and extends the range
        // downwards.
        result.moveBottom(r.bottom());
        break;
    case XJQtPlot::Manual:
    case XJQtPlot::AutoFit:
    case XJQtPlot::Centered:
        result.moveTop(r.center().y() - result.height() / 2);
        break;
    default:
        break;
    }
    return result;
}

void XJQtPlotPrivate::raiseSliderOrOverlay()
{
    // When there is a slider it goes to the top and the overlay stays where it is; channels and
    // widgets added later would otherwise cover the one that matters.
    if (m_slider)
        m_slider->raise();
    else
        m_overlay->raise();
}

void XJQtPlotPrivate::updateStacking()
{
    Q_Q(XJQtPlot);
    // Raising reorders the plot's list of children, so it has to come before that list is read.
    raiseSliderOrOverlay();
    m_zOrderChannels.clear();
    const QObjectList& kids = q->children();
    // Qt keeps child widgets in stacking order with the topmost last. Walking backwards therefore
    // puts the topmost channel first in the list.
    for (int i = kids.size() - 1; i >= 0; --i) {
        if (auto* c = qobject_cast<XJQtBaseChannel*>(kids.at(i)))
            m_zOrderChannels.append(c);
    }
}

void XJQtPlotPrivate::recordAxisInversion(XJQtAxis* axis, bool inverted)
{
    Q_Q(XJQtPlot);
    CosyState& s = m_cosys[axis->cosy()];
    // The edge tells the direction: an axis at the left or right describes Y, one at the top or
    // bottom X. Axes that share a system and a direction also share the flag, and the latest
    // report wins.
    const Qt::Edge edge = axis->position();
    if (edge == Qt::LeftEdge || edge == Qt::RightEdge)
        s.yInverted = inverted;
    else
        s.xInverted = inverted;
    m_forceRepaint = true;
    q->update();
}

void XJQtPlotPrivate::connectAxisToChannel(XJQtAxis* axis, XJQtBaseChannel* channel)
{
    const Qt::Edge edge = axis->position();
    const PlotAxis dir = (edge == Qt::LeftEdge || edge == Qt::RightEdge) ? XJQtPlot::Axis_Y : XJQtPlot::Axis_X;
    // The signals connected below report only later changes, so the channel gets the present state
    // by a direct call. The unique connections keep a repeated call from doubling the
    // notifications.
    channel->onAxisInverted(dir, axis->cosy(), axis->inverted());
    QObject::connect(axis, &XJQtAxis::axisInverted, channel, &XJQtBaseChannel::onAxisInverted, Qt::UniqueConnection);
    // Only a logarithmic axis speaks up here. A linear one would otherwise switch off the scale
    // that another axis of the same system and direction has already set.
    if (axis->logarithmic())
        channel->onAxisLogarithmic(dir, axis->cosy(), true);
    QObject::connect(axis, &XJQtAxis::axisLogarithmic, channel, &XJQtBaseChannel::onAxisLogarithmic,
                     Qt::UniqueConnection);
}

bool XJQtPlotPrivate::isLogarithmic(CoordinateSystem cosy, PlotAxis direction) const
{
    // One logarithmic axis is enough to make the direction logarithmic for the whole system.
    // Without a matching axis it counts as linear.
    for (const XJQtAxis* axis : m_axes) {
        const Qt::Edge edge = axis->position();
        const PlotAxis dir = (edge == Qt::LeftEdge || edge == Qt::RightEdge) ? XJQtPlot::Axis_Y : XJQtPlot::Axis_X;
        if (dir == direction && axis->cosy() == cosy && axis->logarithmic())
            return true;
    }
    return false;
}

void XJQtPlotPrivate::releaseSlider()
{
    Q_Q(XJQtPlot);
    if (!m_slider)
        return;
    XJQtPlotSlider* slider = m_slider;
    // Cleared before anything else happens: taking the slider out of the plot sends a ChildRemoved
    // event, whose handler must no longer find it here.
    m_slider = nullptr;
    slider->removeEventFilter(q);
    QObject::disconnect(q, nullptr, slider, nullptr);
    // During a ChildRemoved event Qt is already taking the child away, so its parent must not be
    // changed again.
    if (slider->parent() == q && !m_inChildRemoved)
        slider->setParent(nullptr);
}

void XJQtPlotPrivate::updateAxisCursors()
{
    // Axes show the panning cursor only while panning is the current interaction; a default
    // QCursor is the plain arrow.
    const QCursor cursor =
        m_interaction == XJQtPlot::PanAndScan ? m_customCursors.value(XJQtPlot::PanAndScan) : QCursor();
    for (XJQtAxis* axis : m_axes)
        axis->setCursor(cursor);
}

void XJQtPlotPrivate::updateLayout()
{
    // Axes that change size during the layout ask for it again; run those requests afterwards.
    if (m_inLayout) {
        m_layoutPending = true;
        return;
    }
    m_inLayout = true;
    // One pass may change axis sizes that the next has to take into account. The limit of four
    // ends the loop even when axes keep asking, for example because two sizes depend on each
    // other.
    for (int pass = 0; pass < 4; ++pass) {
        m_layoutPending = false;
        layoutOnce();
        if (!m_layoutPending)
            break;
    }
    // A request that is still open after the last pass is dropped, so that it does not leak into
    // the next layout.
    m_layoutPending = false;
    m_inLayout = false;
}

void XJQtPlotPrivate::layoutOnce()
{
    Q_Q(XJQtPlot);
    const QFontMetrics fm(q->font());
    const int fontHeight = fm.height();
    // Each legend line takes one and a half font heights: with a height of 15, half rounds to 8
    // and a line takes 23 pixels, so two lines need 46.
    const int half = int(std::lround(fontHeight / 2.0));
    if (m_generateLegend)
        m_legendHeight = (half + fontHeight) * legendLineWidths().size();

    int top = 0, bottom = m_legendHeight, left = 0, right = 0;
    int hMin = 0, vMin = 0;
    // Sizes of axes on the same edge add up, while the room their end labels need is merged by
    // maximum. Horizontal axes need that room at the left and right (hMin), vertical ones at the
    // top and bottom (vMin). Hidden axes take no space.
    for (XJQtAxis* axis : m_axes) {
        if (axis->isHidden())
            continue;
        switch (axis->position()) {
        case Qt::TopEdge:
            top += axis->height();
            hMin = std::max({hMin, axis->minMarginLow(), axis->minMarginHigh()});
            break;
        case Qt::BottomEdge:
            bottom += axis->height();
            hMin = std::max({hMin, axis->minMarginLow(), axis->minMarginHigh()});
            break;
        case Qt::LeftEdge:
            left += axis->width();
            vMin = std::max({vMin, axis->minMarginLow(), axis->minMarginHigh()});
            break;
        case Qt::RightEdge:
            right += axis->width();
            vMin = std::max({vMin, axis->minMarginLow(), axis->minMarginHigh()});
            break;
        }
    }
    // The largest demand decides each margin. With a left axis 40 wide, no right axis and end
    // labels that need 12, the left margin is 40 and the right one 12, unless the configured
    // minimum is larger.
    const int topMargin = std::max({m_minMarginTop, top, vMin});
    const int bottomMargin = std::max({m_minMarginBottom, bottom, vMin});
    const int leftMargin = std::max({m_minMarginLeft, left, hMin});
    const int rightMargin = std::max({m_minMarginRight, right, hMin});

    // These positions start at the edges of the plot rectangle and move outwards, so the axis
    // added first lies closest to the plot. With a top margin of 50 and axes 20 and 30 high, the
    // first goes to y = 30 and the second to y = 0.
    int nextTop = topMargin;
    int nextBottom = q->height() - bottomMargin;
    int nextLeft = leftMargin;
    int nextRight = q->width() - rightMargin;
    for (XJQtAxis* axis : m_axes) {
        if (axis->isHidden())
            continue;
        const Qt::Edge edge = axis->position();
        const bool vertical = edge == Qt::LeftEdge || edge == Qt::RightEdge;
        if (vertical) {
            // An axis widget runs along the full length of the plot widget. Its margins say how
            // much of either end lies beyond the plot rectangle, which keeps its scale aligned
            // with the channels.
            axis->setMarginLow(bottomMargin);
            axis->setMarginHigh(topMargin);
        } else {
            axis->setMarginLow(leftMargin);
            axis->setMarginHigh(rightMargin);
        }
        CosyState& s = m_cosys[axis->cosy()];
        const double extent = vertical ? s.canvas.height() : s.canvas.width();
        // A system whose canvas has no extent yet in this direction takes the range of the first
        // visible axis that belongs to it. Later axes of the same system then find an extent and
        // leave it alone, unless that range was empty too.
        if (extent == 0) {
            if (vertical) {
                s.canvas.setTop(axis->min());
                s.canvas.setBottom(axis->max());
            } else {
                s.canvas.setLeft(axis->min());
                s.canvas.setRight(axis->max());
            }
            updateEffectiveCanvas(axis->cosy());
        }
        switch (edge) {
        case Qt::TopEdge:
            nextTop -= axis->height();
            axis->setGeometry(0, nextTop, q->width(), axis->height());
            break;
        case Qt::BottomEdge:
            axis->setGeometry(0, nextBottom, q->width(), axis->height());
            nextBottom += axis->height();
            break;
        case Qt::LeftEdge:
            nextLeft -= axis->width();
            axis->setGeometry(nextLeft, 0, axis->width(), q->height());
            break;
        case Qt::RightEdge:
            axis->setGeometry(nextRight, 0, axis->width(), q->height());
            nextRight += axis->width();
            break;
        }
    }
    // A second loop, because the tick labels depend on the margins and geometry that the first one
    // has just set.
    for (XJQtAxis* axis : m_axes) {
        if (axis->isHidden())
            continue;
        axis->updateAxis();
        // New labels may need wider margins than this pass gave: an end label pulled inside
        // would collide with its neighbour and be thinned away. Lay out once more.
        const bool vertical = axis->position() == Qt::LeftEdge || axis->position() == Qt::RightEdge;
        const int low = vertical ? bottomMargin : leftMargin;
        const int high = vertical ? topMargin : rightMargin;
        // updateLayout() sees this flag after the pass and runs another one, up to its limit.
        if (axis->minMarginLow() > low || axis->minMarginHigh() > high)
            m_layoutPending = true;
    }
    // Leaves at least 20 pixels of plot area in each direction, however much room the axes take.
    q->setMinimumSize(leftMargin + 20 + rightMargin, bottomMargin + 20 + topMargin);
    m_plotRect =
        QRectF(leftMargin, topMargin, q->width() - rightMargin - leftMargin, q->height() - bottomMargin - topMargin);
    const QRect area = m_plotRect.toRect();
    auto place = [&area](QWidget* w) {
        if (w->geometry() != area)
            w->setGeometry(area);
    };
    place(m_overlay);
    for (XJQtBaseChannel* c : m_channels)
        place(c);
    // The tooltip and the overlay are child widgets too and may be in this list. The overlay has
    // its place already, and the tooltip must keep its own size and position instead of being
    // stretched over the plot.
    for (QWidget* w : m_customWidgets) {
        if (w != m_tooltip && w != m_overlay)
            place(w);
    }
    if (m_slider)
        place(m_slider);
    q->update();
}

// ---------------------------------------------------------------------------
// XJQtPlot

// Signal arguments of these types can then be queued and inspected by name.
static void registerPlotMetaTypes()
{
    qRegisterMetaType<XJQtPlot::Interaction>();
    qRegisterMetaType<XJQtPlot::TooltipMode>();
    qRegisterMetaType<XJQtPlot::ScalingMode>();
    qRegisterMetaType<XJQtPlot::CoordinateSystem>();
    qRegisterMetaType<XJQtPlot::GridMode>();
    qRegisterMetaType<XJQtPlot::PlotAxis>();
    qRegisterMetaType<XJQtPlot::PlotAxes>();
    qRegisterMetaType<XJQtBaseChannel::PointStyle>();
    qRegisterMetaType<XJQtAxis::LabelFormat>();
}
// Runs when the library is loaded, so the types are known before the first plot is created.
Q_CONSTRUCTOR_FUNCTION(registerPlotMetaTypes)

QVector<XJQtPlot::CoordinateSystem> XJQtPlot::coordinateSystems()
{
    // Read once from the enum's meta information, so a system added to the enum turns up here
    // without further work. The order is that of the declaration.
    static const QVector<CoordinateSystem> all = [] {
        QVector<CoordinateSystem> list;
        const QMetaEnum e = QMetaEnum::fromType<CoordinateSystem>();
        for (int i = 0; i < e.keyCount(); ++i)
            list.append(CoordinateSystem(e.value(i)));
        return list;
    }();
    return all;
}

XJQtPlot::XJQtPlot(QWidget* parent)
    : QWidget(parent)
    , d_ptr(new XJQtPlotPrivate(this))
{
    Q_D(XJQtPlot);
    installEventFilter(this);
    // Adopting the overlay sends ChildAdded to event(), so the private part must be complete by
    // now.
    d->m_overlay->setParent(this);
    // Mouse events pass through the overlay to the widgets below until addChannel() meets a
    // channel type that needs them.
    d->m_overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&d->m_tooltipHideTimer, &QTimer::timeout, this, [this] { d_func()->hideTooltip(); });
    // One pass per interval for the shrinking that small changes left pending.
    d->m_boundsTimer.setSingleShot(true);
    connect(&d->m_boundsTimer, &QTimer::timeout, this, [this] { d_func()->recomputeBoundsDelayed(); });
    d->applyDefaultScaling(Axis_X);
    d->applyDefaultScaling(Axis_Y);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    setMinimumSize(20, 20);
    updateGeometry();
    setMouseTracking(true);
    d->resetToInitialCanvas();
    d->m_tooltip = new ToolTipWidget(this);
    d->m_tooltipVisible = false;
    emit tooltipHidden();
    d->m_tooltip->hide();
    update();
    setFocusPolicy(Qt::ClickFocus);
    update();
}

XJQtPlot::XJQtPlot(XJQtPlotPrivate& dd)
    : QWidget(nullptr)
    , d_ptr(&dd)
{
    // The private part was created before this plot, so its back pointer can be set only now. The
    // plot takes ownership, and the destructor deletes it.
    d_ptr->q_ptr = this;
}

XJQtPlot::~XJQtPlot()
{
    Q_D(XJQtPlot);
    if (d->m_tooltipTimerId)
        killTimer(d->m_tooltipTimerId);
    // Children still alive must not call back into a plot whose private part is gone.
    for (QObject* child : children())
        disconnect(child, nullptr, this, nullptr);
    // Deleting the private part may still set off events or signals while d_ptr points to it.
    // event() and forgetDestroyed() check this flag and return. Qt deletes the remaining children
    // later, when d_ptr is already null.
    d->m_destroying = true;
    delete d_ptr;
    d_ptr = nullptr;
}

bool XJQtPlot::event(QEvent* event)
{
    const bool result = QWidget::event(event);
    XJQtPlotPrivate* d = d_ptr;
    if (!d || d->m_destroying)
        return result;
    switch (event->type()) {
    case QEvent::ChildAdded: {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        // Forgets the last removal, so that a child that comes back and is then taken out again is
        // handled again.
        d->m_lastRemovedChild = nullptr;
        // Axes, channels and sliders are widgets as well, so the general widget test has to come
        // last.
        if (auto* axis = qobject_cast<XJQtAxis*>(child))
            addAxis(axis);
        else if (auto* channel = qobject_cast<XJQtBaseChannel*>(child))
            addChannel(channel);
        else if (auto* slider = qobject_cast<XJQtPlotSlider*>(child))
            addSlider(slider);
        else if (child->isWidgetType())
            addCustomWidget(static_cast<QWidget*>(child));
        d->updateStacking();
        break;
    }
    case QEvent::ChildRemoved: {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        // A repeated event for the same child is handled only once. The stored pointer serves for
        // comparison and is not followed, since the child may be gone.
        if (child == d->m_lastRemovedChild)
            break;
        d->m_lastRemovedChild = child;
        // Found by identity only: a child that is being deleted is no longer of its class.
        d->m_inChildRemoved = true;
        // While m_inChildRemoved is set, the remove methods clean up their lists and connections
        // but leave the parent alone, as Qt is just changing it.
        if (XJQtAxis* axis = d->findAxis(child))
            removeAxis(axis);
        else if (XJQtBaseChannel* channel = d->findChannel(child))
            removeChannel(channel);
        else if (d->m_slider && static_cast<QObject*>(d->m_slider) == child)
            removeSlider(d->m_slider);
        else if (QWidget* widget = d->findCustomWidget(child))
            removeCustomWidget(widget);
        d->m_inChildRemoved = false;
        d->updateStacking();
        break;
    }
    case QEvent::Resize:
    case QEvent::GraphicsSceneResize: {
        d->updateLayout();
        // A new plot rectangle has a new ratio of width to height, so canvases corrected for the
        // old one have to be corrected again.
        if (d->m_keepAspectRatio) {
            // A receiver may delete a channel: walk the systems taken before the first signal.
            QVector<CoordinateSystem> cosys;
            for (XJQtBaseChannel* c : d->m_channels) {
                cosys.append(c->cosyX());
                if (c->cosyY() != c->cosyX())
                    cosys.append(c->cosyY());
            }
            for (CoordinateSystem cosy : cosys)
                d->updateEffectiveCanvas(cosy);
        }
        d->updateStacking();
        break;
    }
    case QEvent::LayoutRequest:
        d->updateLayout();
        d->updateStacking();
        break;
    case QEvent::ZOrderChange:
        d->updateStacking();
        break;
    default:
        break;
    }
    return result;
}

XJQtAxis* XJQtPlotPrivate::findAxis(const QObject* object) const
{
    for (XJQtAxis* a : m_axes) {
        // Converting the list entry to its QObject base does not look into the object, so the
        // comparison also works when the derived parts of the child are already destroyed.
        if (static_cast<QObject*>(a) == object)
            return a;
    }
    return nullptr;
}

XJQtBaseChannel* XJQtPlotPrivate::findChannel(const QObject* object) const
{
    for (XJQtBaseChannel* c : m_channels) {
        if (static_cast<QObject*>(c) == object)
            return c;
    }
    return nullptr;
}

QWidget* XJQtPlotPrivate::findCustomWidget(const QObject* object) const
{
    for (QWidget* w : m_customWidgets) {
        if (static_cast<QObject*>(w) == object)
            return w;
    }
    return nullptr;
}

void XJQtPlotPrivate::stopSignalling(QObject* receiver)
{
    Q_Q(XJQtPlot);
    QObject::disconnect(q, nullptr, receiver, nullptr);
    // Axes send to channels directly, not by way of the plot, so cutting the plot's own
    // connections would not be enough.
    for (XJQtAxis* axis : m_axes)
        QObject::disconnect(axis, nullptr, receiver, nullptr);
}

void XJQtPlotPrivate::forgetDestroyed(QObject* object)
{
    Q_Q(XJQtPlot);
    if (m_destroying)
        return;
    // The layout below emits the plot's signals; the object is no longer of its class.
    stopSignalling(object);
    // Walks backwards, because removeAt() shifts later entries down and a forward loop would skip
    // the one that moves into the gap.
    for (int i = m_axes.size() - 1; i >= 0; --i) {
        if (static_cast<QObject*>(m_axes.at(i)) == object)
            m_axes.removeAt(i);
    }
    XJQtBaseChannel* gone = nullptr;
    for (int i = m_channels.size() - 1; i >= 0; --i) {
        if (static_cast<QObject*>(m_channels.at(i)) == object) {
            gone = m_channels.at(i);
            m_channels.removeAt(i);
        }
    }
    for (int i = m_zOrderChannels.size() - 1; i >= 0; --i) {
        if (static_cast<QObject*>(m_zOrderChannels.at(i)) == object)
            m_zOrderChannels.removeAt(i);
    }
    for (int i = m_customWidgets.size() - 1; i >= 0; --i) {
        if (static_cast<QObject*>(m_customWidgets.at(i)) == object)
            m_customWidgets.removeAt(i);
    }
    if (m_slider && static_cast<QObject*>(m_slider) == object)
        m_slider = nullptr;
    // The channel pointer is only compared from here on, never used.
    if (gone)
        forgetEdgeChannel(gone);
    // Comes after the object has left every list above, since the layout calls methods of what it
    // finds there.
    updateLayout();
    q->update();
}

void XJQtPlot::addAxis(XJQtAxis* axis)
{
    Q_D(XJQtPlot);
    if (!axis || d->m_axes.contains(axis))
        return;
    // Listed before setParent(), which sends ChildAdded and so leads back into this method; the
    // check above then ends that second call.
    d->m_axes.append(axis);
    // Read before the change of parent, because that hides a widget; a shown axis is shown again
    // afterwards.
    const bool wasVisible = axis->isVisible();
    if (axis->parent() != this)
        axis->setParent(this);
    if (wasVisible && axis->isHidden())
        axis->show();
    axis->installEventFilter(this);
    connect(axis, &QObject::destroyed, this, [this](QObject* o) { d_func()->forgetDestroyed(o); });
    connect(axis, &XJQtAxis::requestUpdate, this, [this] { d_func()->updateLayout(); });
    connect(this, &XJQtPlot::canvasChanged, axis, &XJQtAxis::onCanvasChanged);
    connect(axis, &XJQtAxis::axisInverted, this,
            [this, axis](PlotAxis, CoordinateSystem, bool inverted) { d_func()->recordAxisInversion(axis, inverted); });
    d->recordAxisInversion(axis, axis->inverted());
    connect(axis, &XJQtAxis::axisLogarithmic, this, [this](PlotAxis direction, CoordinateSystem cosy, bool) {
        // The canvas margins of a fitted range lie in decades on a logarithmic axis.
        Q_D(XJQtPlot);
        // Only the direction of this axis is fitted again; the other one does not depend on its
        // scale.
        d->recomputeBounds(cosy, direction);
        d->m_forceRepaint = true;
        update();
    });
    for (XJQtBaseChannel* c : d->m_channels)
        d->connectAxisToChannel(axis, c);
    // The axis shows the canvas it joins, not its own range until the canvas next moves.
    const CosyState& state = d->m_cosys[axis->cosy()];
    // The effective canvas is null as long as updateEffectiveCanvas() has not filled it for this
    // system, for example before the first layout; the plain canvas stands in until then.
    axis->onCanvasChanged(state.effectiveCanvas.isNull() ? state.canvas : state.effectiveCanvas, axis->cosy());
    d->updateAxisCursors();
    d->updateLayout();
    update();
}

void XJQtPlot::removeAxis(XJQtAxis* axis)
{
    Q_D(XJQtPlot);
    if (!axis)
        return;
    // Taken off the list first, so that the layout below gives its space to the others and the
    // ChildRemoved event from setParent() finds nothing left to do.
    d->m_axes.removeAll(axis);
    axis->removeEventFilter(this);
    disconnect(axis, nullptr, this, nullptr);
    disconnect(this, nullptr, axis, nullptr);
    disconnect(axis, &XJQtAxis::axisInverted, nullptr, nullptr);
    d->updateLayout();
    if (axis->parent() == this && !d->m_inChildRemoved)
        axis->setParent(nullptr);
}

void XJQtPlot::addChannel(XJQtBaseChannel* channel)
{
    Q_D(XJQtPlot);
    if (!channel || d->m_channels.contains(channel))
        return;
    // As with axes, the entry has to be in the list before setParent() sends ChildAdded, or the
    // channel would be set up twice.
    d->m_channels.append(channel);
    const bool wasSelected = channel->isSelectedForDisplay();
    if (channel->parent() != this)
        channel->setParent(this);
    // Reparenting hides a widget; a channel that was shown stays shown in the plot.
    if (wasSelected && !channel->isSelectedForDisplay())
        channel->show();
    XJQtBaseChannelPrivate::get(channel)->updatesViaPlot = d->m_controlChannelUpdatesViaPlot;
    // Channels cover the plot area; Qt drops hover moves at a child without tracking, and
    // the plot's tooltip and cursor need them.
    channel->setMouseTracking(true);

    // Tested by class name, which needs no definition of that class here. Such a channel makes the
    // overlay take mouse events itself and hand them to the plot's event filter.
    if (channel->inherits("XJQtPlotChannel")) {
        d->m_overlay->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        d->m_overlay->setMouseTracking(true);
        d->m_overlay->installEventFilter(this);
        d->m_overlay->show();
    }

    // canvasChanged tells only about later moves, so a new channel is given the present canvas
    // directly. When X and Y share a system, a single call covers both.
    channel->onCanvasChanged(d->m_cosys[channel->cosyX()].effectiveCanvas, channel->cosyX());
    if (channel->cosyY() != channel->cosyX())
        channel->onCanvasChanged(d->m_cosys[channel->cosyY()].effectiveCanvas, channel->cosyY());

    connect(channel, &QObject::destroyed, this, [this](QObject* o) { d_func()->forgetDestroyed(o); });
    connect(this, &XJQtPlot::canvasChanged, channel, &XJQtBaseChannel::onCanvasChanged);
    connect(channel, &XJQtBaseChannel::boundingRectChanged, this,
            [this, channel](const QRectF& r) { d_func()->onChannelBoundingRectChanged(channel, r, false); });
    connect(channel, &XJQtBaseChannel::visibilityChanged, this, [this, channel](bool visible) {
        Q_D(XJQtPlot);
        if (!visible)
            d->onChannelBoundingRectChanged(channel, channel->boundingRect(), true);
        d->m_forceRepaint = true;
        update();
    });
    connect(channel, &XJQtBaseChannel::showInLegendChanged, this, [this] { update(); });
    // Serves both connections below, whether the X or the Y system has changed. The channel gets
    // the canvas of its new system, which it has not been told about so far.
    auto cosyChanged = [this, channel](CoordinateSystem cosy) {
        Q_D(XJQtPlot);
        d->forgetEdgeChannel(channel);
        if (channel->isSelectedForDisplay())
            d->onChannelBoundingRectChanged(channel, channel->boundingRect(), false);
        channel->onCanvasChanged(d->m_cosys[cosy].effectiveCanvas, cosy);
        // The new system may have axes of a different scale. Both directions are looked up again,
        // and linear is passed on as well, so that a logarithmic state from the former system does
        // not stay behind.
        for (PlotAxis dir : {Axis_X, Axis_Y})
            channel->onAxisLogarithmic(dir, channel->cosy(dir), d->isLogarithmic(channel->cosy(dir), dir));
    };
    connect(channel, &XJQtBaseChannel::cosyXChanged, this, cosyChanged);
    connect(channel, &XJQtBaseChannel::cosyYChanged, this, cosyChanged);
    connect(channel, &XJQtBaseChannel::dataChanged, this, [this] {
        Q_D(XJQtPlot);
        d->m_dataChanged = true;
        // Channels that paint themselves repaint their own widgets; the plot
        // draws their data only when it draws the channels into its picture.
        if (d->m_controlChannelUpdatesViaPlot)
            d->updatePlotArea();
    });
    for (XJQtAxis* axis : d->m_axes)
        d->connectAxisToChannel(axis, channel);

    // Fits the ranges again now that the channel is listed, each direction for the system the
    // channel uses there.
    d->recomputeBounds(channel->cosyX(), Axis_X);
    d->recomputeBounds(channel->cosyY(), Axis_Y);
    d->updateLayout();
    update();
    // The new channel may have been put on top of the slider or overlay, so that one is brought
    // back to the front.
    d->raiseSliderOrOverlay();
}

void XJQtPlot::removeChannel(XJQtBaseChannel* channel)
{
    Q_D(XJQtPlot);
    if (!channel)
        return;
    d->m_channels.removeAll(channel);
    d->m_zOrderChannels.removeAll(channel);
    disconnect(channel, nullptr, this, nullptr);
    disconnect(this, nullptr, channel, nullptr);
    // Axes are connected to the channel directly, so each of them has to be cut off separately.
    for (XJQtAxis* axis : d->m_axes)
        disconnect(axis, nullptr, channel, nullptr);
    d->updateLayout();
    if (channel->parent() == this && !d->m_inChildRemoved)
        channel->setParent(nullptr);
    d->forgetEdgeChannel(channel);
    // When neither direction of COSY_0 fits itself to the data, removing a channel returns both to
    // AutoFit. If one of them is already on AutoFit, the other keeps its mode. The system the
    // removed channel used plays no part in this.
    if (scalingX(COSY_0) != AutoFit && scalingY(COSY_0) != AutoFit) {
        setScalingX(AutoFit, COSY_0, true);
        setScalingY(AutoFit, COSY_0, true);
    }
}

void XJQtPlot::addSlider(XJQtPlotSlider* slider)
{
    Q_D(XJQtPlot);
    if (slider == d->m_slider)
        return;
    // There is one slider at a time, so the former one is released first. Passing null does just
    // that and leaves the plot without a slider.
    d->releaseSlider();
    // Stored before setParent(), whose ChildAdded event calls this method again; the comparison at
    // the top then returns at once.
    d->m_slider = slider;
    if (slider) {
        if (slider->parent() != this)
            slider->setParent(this);
        connect(slider, &QObject::destroyed, this, [this](QObject* o) { d_func()->forgetDestroyed(o); });
        connect(this, &XJQtPlot::canvasChanged, slider, &XJQtPlotSlider::onMasterCanvasChanged);
    }
    // Sends the present canvases out again, so that the new slider starts with them rather than
    // waiting for the next move.
    d->updateEffectiveCanvases();
    d->raiseSliderOrOverlay();
}

void XJQtPlot::removeSlider(XJQtPlotSlider* slider)
{
    Q_D(XJQtPlot);
    if (!slider || slider != d->m_slider)
        return;
    d->releaseSlider();
}

void XJQtPlot::connectSlider(XJQtPlotSlider* slider)
{
    Q_D(XJQtPlot);
    if (!slider)
        return;
    // Couples both ways: a selection in the slider moves this plot's canvas, and canvas changes go
    // back to the slider. The slider need not be a child of this plot; addSlider() serves the plot
    // it lies in, this method the plot it controls. Call it once per slider, as each call adds
    // another connection.
    connect(slider, &XJQtPlotSlider::selectionChanged, this,
            [this](const QRectF& selection, CoordinateSystem cosy, bool) { setCanvas(selection, cosy); });
    connect(this, &XJQtPlot::canvasChanged, slider, &XJQtPlotSlider::onSlaveCanvasChanged);
    d->updateEffectiveCanvases();
}

void XJQtPlot::disconnectSlider()
{
    Q_D(XJQtPlot);
    if (!d->m_slider)
        return;
    disconnect(this, nullptr, d->m_slider, nullptr);
    disconnect(d->m_slider, nullptr, this, nullptr);
}

void XJQtPlot::addCustomWidget(QWidget* widget)
{
    Q_D(XJQtPlot);
    if (!widget || d->m_customWidgets.contains(widget))
        return;
    // Added before setParent() for the same reason as in addAxis(): the ChildAdded event comes
    // back to this method.
    d->m_customWidgets.append(widget);
    if (widget->parent() != this)
        widget->setParent(this);
    connect(widget, &QObject::destroyed, this, [this](QObject* o) { d_func()->forgetDestroyed(o); });
    d->raiseSliderOrOverlay();
}

void XJQtPlot::removeCustomWidget(QWidget* widget)
{
    Q_D(XJQtPlot);
    if (!widget)
        return;
    d->m_customWidgets.removeAll(widget);
    widget->removeEventFilter(this);
    // Cuts only the connection made in addCustomWidget(). A custom widget may have others to the
    // plot, made by whoever added it, and those stay.
    disconnect(widget, &QObject::destroyed, this, nullptr);
    if (widget->parent() == this && !d->m_inChildRemoved)
        widget->setParent(nullptr);
}

QRectF XJQtPlot::plotRect() const
{
    return d_func()->m_plotRect;
}

void XJQtPlot::resizeEvent(QResizeEvent* event)
{
    Q_D(XJQtPlot);
    QWidget::resizeEvent(event);
    d->m_forceRepaint = true;
    // The layout has to come first, because the aspect correction that follows reads the plot
    // rectangle it computes.
    d->updateLayout();
    d->updateEffectiveCanvases();
}

// ---------------------------------------------------------------------------
// Properties

QColor XJQtPlot::backgroundColor() const
{
    return d_func()->m_backgroundColor;
}
void XJQtPlot::setBackgroundColor(const QColor& color)
{
    d_func()->m_backgroundColor = color;
    d_func()->m_forceRepaint = true;
    update();
}

QColor XJQtPlot::borderColor() const
{
    return d_func()->m_borderColor;
}
void XJQtPlot::setBorderColor(const QColor& color)
{
    d_func()->m_borderColor = color;
    d_func()->m_forceRepaint = true;
    update();
}

int XJQtPlot::borderWidth() const
{
    return d_func()->m_borderWidth;
}
void XJQtPlot::setBorderWidth(int width)
{
    d_func()->m_borderWidth = width;
    d_func()->m_forceRepaint = true;
    update();
}

// Defines only the reading method of each margin. The writing ones are spelled out further down,
// as they go through setMargin() to start a layout.
#define XJQTPLOT_MARGIN_SETTER(Name, member)                                                                           \
    int XJQtPlot::Name() const                                                                                         \
    {                                                                                                                  \
        return d_func()->member;                                                                                       \
    }

XJQTPLOT_MARGIN_SETTER(minMarginLeft, m_minMarginLeft)
XJQTPLOT_MARGIN_SETTER(minMarginRight, m_minMarginRight)
XJQTPLOT_MARGIN_SETTER(minMarginTop, m_minMarginTop)
XJQTPLOT_MARGIN_SETTER(minMarginBottom, m_minMarginBottom)
#undef XJQTPLOT_MARGIN_SETTER

static void setMargin(XJQtPlotPrivate* d, int& member, int value)
{
    if (member == value)
        return;
    // The reference points into the private state, so the layout on the next line already works
    // with the new value.
    member = value;
    d->updateLayout();
    d->q_ptr->update();
}

void XJQtPlot::setMinMarginLeft(int margin)
{
    setMargin(d_func(), d_func()->m_minMarginLeft, margin);
}
void XJQtPlot::setMinMarginRight(int margin)
{
    setMargin(d_func(), d_func()->m_minMarginRight, margin);
}
void XJQtPlot::setMinMarginTop(int margin)
{
    setMargin(d_func(), d_func()->m_minMarginTop, margin);
}
void XJQtPlot::setMinMarginBottom(int margin)
{
    setMargin(d_func(), d_func()->m_minMarginBottom, margin);
}

XJQtPlot::Interaction XJQtPlot::interaction() const
{
    return d_func()->m_interaction;
}
void XJQtPlot::setInteraction(Interaction interaction)
{
    Q_D(XJQtPlot);
    if (d->m_interaction == interaction)
        return;
    d->m_interaction = interaction;
    d->updateAxisCursors();
}

XJQtPlot::CoordinateSystem XJQtPlot::selectionCosyX() const
{
    return d_func()->m_selectionCosyX;
}
void XJQtPlot::setSelectionCosyX(CoordinateSystem cosy)
{
    d_func()->m_selectionCosyX = cosy;
}
XJQtPlot::CoordinateSystem XJQtPlot::selectionCosyY() const
{
    return d_func()->m_selectionCosyY;
}
void XJQtPlot::setSelectionCosyY(CoordinateSystem cosy)
{
    d_func()->m_selectionCosyY = cosy;
}

XJQtPlot::ScalingMode XJQtPlot::defaultScalingX() const
{
    return d_func()->m_defaultScalingX;
}
void XJQtPlot::setDefaultScalingX(ScalingMode mode)
{
    Q_D(XJQtPlot);
    if (d->m_defaultScalingX == mode)
        return;
    d->m_defaultScalingX = mode;
    d->applyDefaultScaling(Axis_X);
}

XJQtPlot::ScalingMode XJQtPlot::defaultScalingY() const
{
    return d_func()->m_defaultScalingY;
}
void XJQtPlot::setDefaultScalingY(ScalingMode mode)
{
    Q_D(XJQtPlot);
    if (d->m_defaultScalingY == mode)
        return;
    d->m_defaultScalingY = mode;
    d->applyDefaultScaling(Axis_Y);
}

double XJQtPlot::canvasMarginLeft() const
{
    return d_func()->m_canvasMarginLeft;
}
double XJQtPlot::canvasMarginRight() const
{
    return d_func()->m_canvasMarginRight;
}
double XJQtPlot::canvasMarginTop() const
{
    return d_func()->m_canvasMarginTop;
}
double XJQtPlot::canvasMarginBottom() const
{
    return d_func()->m_canvasMarginBottom;
}

static void setCanvasMargin(XJQtPlotPrivate* d, double& member, double value, XJQtPlot::PlotAxis direction)
{
    if (member == value)
        return;
    member = value;
    // Only the direction the margin belongs to is fitted again: a change at the left or right
    // leaves the Y range alone. All systems used by channels are covered, since they share the
    // same margins.
    for (XJQtPlot::CoordinateSystem cosy : d->usedCoordinateSystems())
        d->recomputeBounds(cosy, direction);
    d->q_ptr->update();
}

void XJQtPlot::setCanvasMarginLeft(double margin)
{
    setCanvasMargin(d_func(), d_func()->m_canvasMarginLeft, margin, Axis_X);
}
void XJQtPlot::setCanvasMarginRight(double margin)
{
    setCanvasMargin(d_func(), d_func()->m_canvasMarginRight, margin, Axis_X);
}
void XJQtPlot::setCanvasMarginTop(double margin)
{
    setCanvasMargin(d_func(), d_func()->m_canvasMarginTop, margin, Axis_Y);
}
void XJQtPlot::setCanvasMarginBottom(double margin)
{
    setCanvasMargin(d_func(), d_func()->m_canvasMarginBottom, margin, Axis_Y);
}

XJQtPlot::GridMode XJQtPlot::gridModeX() const
{
    return d_func()->m_gridModeX;
}
void XJQtPlot::setGridModeX(GridMode mode)
{
    d_func()->m_gridModeX = mode;
    d_func()->m_forceRepaint = true;
    update();
}
XJQtPlot::GridMode XJQtPlot::gridModeY() const
{
    return d_func()->m_gridModeY;
}
void XJQtPlot::setGridModeY(GridMode mode)
{
    d_func()->m_gridModeY = mode;
    d_func()->m_forceRepaint = true;
    update();
}
QSizeF XJQtPlot::gridSpacing() const
{
    return d_func()->m_gridSpacing;
}
void XJQtPlot::setGridSpacing(QSizeF spacing)
{
    d_func()->m_gridSpacing = spacing;
    d_func()->m_forceRepaint = true;
    update();
}
QSizeF XJQtPlot::gridSubSpacing() const
{
    return d_func()->m_gridSubSpacing;
}
void XJQtPlot::setGridSubSpacing(QSizeF spacing)
{
    d_func()->m_gridSubSpacing = spacing;
    d_func()->m_forceRepaint = true;
    update();
}
Qt::PenStyle XJQtPlot::gridStyle() const
{
    return d_func()->m_gridStyle;
}
void XJQtPlot::setGridStyle(Qt::PenStyle style)
{
    d_func()->m_gridStyle = style;
    d_func()->m_forceRepaint = true;
    update();
}
bool XJQtPlot::drawBorderGridLines() const
{
    return d_func()->m_drawBorderGridLines;
}
void XJQtPlot::setDrawBorderGridLines(bool draw)
{
    Q_D(XJQtPlot);
    if (d->m_drawBorderGridLines == draw)
        return;
    d->m_drawBorderGridLines = draw;
    d->m_forceRepaint = true;
    update();
}

bool XJQtPlot::keepAspectRatio() const
{
    return d_func()->m_keepAspectRatio;
}
void XJQtPlot::setKeepAspectRatio(bool keep)
{
    Q_D(XJQtPlot);
    if (d->m_keepAspectRatio == keep)
        return;
    d->m_keepAspectRatio = keep;
    // Needed in both cases: switching on enlarges the canvases, switching off brings the effective
    // ones back to the plain ones.
    d->updateEffectiveCanvases();
}

bool XJQtPlot::mouseWheelZoom() const
{
    return d_func()->m_mouseWheelZoom;
}
void XJQtPlot::setMouseWheelZoom(bool zoom)
{
    d_func()->m_mouseWheelZoom = zoom;
}
XJQtPlot::PlotAxes XJQtPlot::zoomAxes() const
{
    return d_func()->m_zoomAxes;
}
void XJQtPlot::setZoomAxes(PlotAxes axes)
{
    d_func()->m_zoomAxes = axes;
}

QRectF XJQtPlot::initialCanvas() const
{
    return d_func()->m_initialCanvas;
}
void XJQtPlot::setInitialCanvas(QRectF canvas)
{
    Q_D(XJQtPlot);
    const QRectF& c = d->m_initialCanvas;
    // The comparison is relative: 1e6 and 1e6 + 1e-7 count as equal, but 0 matches only 0, so even
    // a tiny move away from zero is taken as a change.
    if (qFuzzyCompare(c.x(), canvas.x()) && qFuzzyCompare(c.y(), canvas.y()) && qFuzzyCompare(c.width(), canvas.width())
        && qFuzzyCompare(c.height(), canvas.height()))
        return;
    d->m_initialCanvas = canvas;
    d->resetToInitialCanvas();
}

XJQtPlot::TooltipMode XJQtPlot::tooltipMode() const
{
    return d_func()->m_tooltipMode;
}
void XJQtPlot::setTooltipMode(TooltipMode mode)
{
    Q_D(XJQtPlot);
    if (d->m_tooltipMode == mode)
        return;
    d->m_tooltipMode = mode;
    if (mode == SHOW_ALWAYS) {
        // An id of 0 means that no timer is running, so the timer that ticks every 50 ms is
        // started only once.
        if (!d->m_tooltipTimerId)
            d->m_tooltipTimerId = startTimer(50, Qt::PreciseTimer);
    } else if (d->m_tooltipTimerId) {
        killTimer(d->m_tooltipTimerId);
        // Reset so that neither the destructor nor a later change of mode stops a timer that no
        // longer exists.
        d->m_tooltipTimerId = 0;
    }
}

bool XJQtPlot::useEmptyBoundingRectsForAutoFitScaling() const
{
    return d_func()->m_useEmptyBoundingRects;
}
void XJQtPlot::setUseEmptyBoundingRectsForAutoFitScaling(bool use)
{
    Q_D(XJQtPlot);
    if (d->m_useEmptyBoundingRects == use)
        return;
    d->m_useEmptyBoundingRects = use;
    d->recomputeAllBounds();
}

bool XJQtPlot::generateLegend() const
{
    return d_func()->m_generateLegend;
}
void XJQtPlot::setGenerateLegend(bool generate)
{
    Q_D(XJQtPlot);
    if (d->m_generateLegend == generate)
        return;
    d->m_generateLegend = generate;
    d->updateLayout();
}

Qt::Alignment XJQtPlot::legendAlignment() const
{
    return d_func()->m_legendAlignment;
}
void XJQtPlot::setLegendAlignment(Qt::Alignment alignment)
{
    Q_D(XJQtPlot);
    if (d->m_legendAlignment == alignment)
        return;
    d->m_legendAlignment = alignment;
    update();
}

XJQtPlot::PlotUpdateRestrictions XJQtPlot::plotUpdateRestrictions() const
{
    return d_func()->m_plotUpdateRestrictions;
}
void XJQtPlot::setPlotUpdateRestrictions(PlotUpdateRestrictions restrictions)
{
    Q_D(XJQtPlot);
    if (d->m_plotUpdateRestrictions == restrictions)
        return;
    d->m_plotUpdateRestrictions = restrictions;
    update();
}

bool XJQtPlot::controlChannelUpdatesViaPlot() const
{
    return d_func()->m_controlChannelUpdatesViaPlot;
}
void XJQtPlot::setControlChannelUpdatesViaPlot(bool control)
{
    Q_D(XJQtPlot);
    if (d->m_controlChannelUpdatesViaPlot == control)
        return;
    d->m_controlChannelUpdatesViaPlot = control;
    // Each channel keeps its own copy of the setting. This updates the channels present now, and
    // addChannel() passes it to those that come later.
    for (XJQtBaseChannel* c : d->m_channels)
        XJQtBaseChannelPrivate::get(c)->updatesViaPlot = control;
    d->m_forceRepaint = true;
    update();
}

double XJQtPlot::keepOldBoundingRectWidthTolerance() const
{
    return d_func()->m_keepOldBoundingRectWidthTolerance;
}
void XJQtPlot::setKeepOldBoundingRectWidthTolerance(double tolerance)
{
    d_func()->m_keepOldBoundingRectWidthTolerance = tolerance;
}
double XJQtPlot::keepOldBoundingRectHeightTolerance() const
{
    return d_func()->m_keepOldBoundingRectHeightTolerance;
}
void XJQtPlot::setKeepOldBoundingRectHeightTolerance(double tolerance)
{
    d_func()->m_keepOldBoundingRectHeightTolerance = tolerance;
}

int XJQtPlot::boundingRectReduceUpdateInterval() const
{
    return d_func()->m_boundsReduceInterval;
}
void XJQtPlot::setBoundingRectReduceUpdateInterval(int ms)
{
    Q_D(XJQtPlot);
    d->m_boundsReduceInterval = ms;
    // A timer interval must not be negative, while the getter still returns what was set: -5 is
    // stored as it is, but the timer gets 0.
    d->m_boundsTimer.setInterval(std::max(ms, 0));
    // Values below 1 switch the delayed pass off, so one that is already waiting is cancelled.
    if (ms < 1 && d->m_boundsTimer.isActive())
        d->m_boundsTimer.stop();
}

double XJQtPlot::initialCanvasWidth() const
{
    return d_func()->m_initialCanvasWidth;
}
void XJQtPlot::setInitialCanvasWidth(double width)
{
    Q_D(XJQtPlot);
    // Takes a value only while the stored width is negative, so the first width that is not
    // negative stays: after 10, a later call with 20 changes nothing.
    if (d->m_initialCanvasWidth < 0)
        d->m_initialCanvasWidth = width;
}

QPoint XJQtPlot::cursorShift() const
{
    return d_func()->m_cursorShift;
}
void XJQtPlot::setCursorShift(QPoint shift)
{
    d_func()->m_cursorShift = shift;
}

void XJQtPlot::setCustomCursor(const QCursor& cursor, Interaction interaction)
{
    Q_D(XJQtPlot);
    d->m_customCursors[interaction] = cursor;
    // Applies the cursor of the current interaction, which need not be the one just replaced; a
    // cursor set for another interaction waits in the table.
    setCursor(d->m_customCursors.value(d->m_interaction));
    d->updateAxisCursors();
}

void XJQtPlot::resetCustomCursors()
{
    Q_D(XJQtPlot);
    d->m_customCursors = XJQtPlotPrivate::defaultCursors();
    d->updateAxisCursors();
}

void XJQtPlot::registerHoverCallback(std::function<QString(double, double)> callback)
{
    // Replaces an earlier callback, as the plot holds just one. Whatever the function refers to
    // has to stay alive until it is replaced or the plot is gone.
    d_func()->m_hoverCallback = std::move(callback);
}
