/*
 * Implements a frame that paints its own title bar and folds its content away. Presses and touches
 * come in through event() and mouse releases through mouseReleaseEvent(); both paths end in
 * setCollapsed(), which hides the content, limits the height and emits the signal. The bar height
 * follows the font, so layout margin, hit tests, size hints and painting all take it from
 * titleBarHeight(), and changeEvent() renews the values stored from it. The shortened title is
 * cached and has to be recomputed whenever title, width or font changes.
 */
#include "flankpane.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyle>
#include <QTouchEvent>
#include <QVBoxLayout>

// State behind the frame's d pointer. It has no pointer back, so its methods take the frame as q.
class FlankpanePrivate
{
public:
    QString title;
    QString elidedTitle;
    // A QPointer turns null when the content is destroyed elsewhere, so the null checks in this
    // file stay valid.
    QPointer<QWidget> container;
    QVBoxLayout* layout = nullptr;
    bool collapsible = true;
    bool collapsed = false;
    bool arrowInverted = false;
    bool touchClick = false;
    // Set by a left press on the title bar and cleared by the next release, so a mouse click
    // counts only if it both starts and ends there.
    bool pressedOnTitle = false;
    // The maximum height to restore when a collapsed frame opens again.
    int expandedMaximumHeight = QWIDGETSIZE_MAX;

    QRect titleTextRect(const Flankpane* q) const;
    void elideTitle(const Flankpane* q);
};

namespace {

constexpr int kFlankpanePadding = 6;
constexpr int kFlankpaneArrowSize = 8;

} // namespace

// Leaves room for padding, arrow and padding again on the left and one padding on the right. With
// a 1-pixel frame and a width of 200, the text starts at 1 + 12 + 8 = 21 and is 198 - 6 - 21 = 171
// wide. In a very narrow frame the width stops at 0 instead of going negative.
QRect FlankpanePrivate::titleTextRect(const Flankpane* q) const
{
    const int frame = q->frameWidth();
    const QRect bar(frame, frame, q->width() - 2 * frame, q->titleBarHeight() - frame);
    const int textLeft = bar.left() + 2 * kFlankpanePadding + kFlankpaneArrowSize;
    return QRect(textLeft, bar.top(), qMax(0, bar.right() - kFlankpanePadding - textLeft), bar.height());
}

// Measures with the same font and rectangle that paintEvent() draws with, so the cut text fits.
void FlankpanePrivate::elideTitle(const Flankpane* q)
{
    elidedTitle = q->fontMetrics().elidedText(title, Qt::ElideRight, titleTextRect(q).width());
}

Flankpane::Flankpane(QWidget* parent)
    : QFrame(parent)
    , d(new FlankpanePrivate)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Plain);
    d->layout = new QVBoxLayout(this);
    d->layout->setSpacing(0);
    // The title bar is painted, not a child widget, so the top margin is what keeps the content
    // below it.
    d->layout->setContentsMargins(kFlankpanePadding, titleBarHeight(), kFlankpanePadding, kFlankpanePadding);
}

// Defined here because QScopedPointer needs the complete FlankpanePrivate to delete it.
Flankpane::~Flankpane() = default;

QString Flankpane::title() const
{
    return d->title;
}

void Flankpane::setTitle(const QString& title)
{
    // An unchanged title emits no signal, which also ends loops between connected objects.
    if (title == d->title)
        return;
    d->title = title;
    d->elideTitle(this);
    // sizeHint() depends on the title's width, so the parent layout has to ask again.
    updateGeometry();
    update();
    emit titleChanged(title);
}

void Flankpane::set_container_widget(QWidget* widget)
{
    // Without this exit, setting the current content again would delete it and then use the dead
    // pointer.
    if (widget == d->container)
        return;
    if (d->container) {
        d->layout->removeWidget(d->container);
        // The old content dies at once, and the QPointer clears itself; do not call this from one
        // of that widget's own event handlers.
        delete d->container.data();
    }
    d->container = widget;
    if (widget) {
        // The layout makes the frame the widget's parent. Visibility is then set explicitly, so
        // content added to a collapsed frame stays hidden until it opens.
        d->layout->addWidget(widget);
        widget->setVisible(!d->collapsed);
    }
    updateGeometry();
}

QWidget* Flankpane::containerWidget() const
{
    return d->container;
}

bool Flankpane::isCollapsible() const
{
    return d->collapsible;
}

void Flankpane::setCollapsible(bool collapsible)
{
    // A frame that is collapsed at this moment stays collapsed.
    d->collapsible = collapsible;
}

bool Flankpane::collapsed() const
{
    return d->collapsed;
}

void Flankpane::setCollapsed(bool collapsed, bool animated)
{
    Q_UNUSED(animated)
    if (collapsed == d->collapsed)
        return;
    // Stored before the geometry calls below, because both size hints read it.
    d->collapsed = collapsed;
    if (d->container)
        d->container->setVisible(!collapsed);
    if (collapsed) {
        // Inside a layout the frame keeps only its title bar.
        d->expandedMaximumHeight = maximumHeight();
        // With a font height of 16 and a 1-pixel frame the limit is 28 + 1 = 29, the same height
        // the size hints report.
        setMaximumHeight(titleBarHeight() + frameWidth());
    } else {
        // Brings back the limit saved on collapsing; a maximum height set in the meantime is
        // replaced.
        setMaximumHeight(d->expandedMaximumHeight);
    }
    updateGeometry();
    update();
    // Emitted last, so receivers see the finished state.
    emit collapsedChanged(collapsed);
}

bool Flankpane::arrowDirInverted() const
{
    return d->arrowInverted;
}

void Flankpane::setArrowDirInverted(bool inverted)
{
    if (inverted == d->arrowInverted)
        return;
    d->arrowInverted = inverted;
    // The arrow keeps its size either way, so a repaint is enough.
    update();
}

bool Flankpane::touchClickEnabled() const
{
    return d->touchClick;
}

void Flankpane::setTouchClickEnabled(bool enabled)
{
    d->touchClick = enabled;
    // Qt delivers touch events only to widgets that have this attribute.
    setAttribute(Qt::WA_AcceptTouchEvents, enabled);
}

int Flankpane::titleBarHeight() const
{
    // A font height of 16 gives 16 + 12 = 28.
    return fontMetrics().height() + 2 * kFlankpanePadding;
}

QSize Flankpane::sizeHint() const
{
    QSize hint = QFrame::sizeHint();
    // Arrow and paddings add 8 + 24 = 32 pixels, so a 150-pixel title asks for 182. The title's
    // wish stops at 400 and longer titles are elided, but wider content still gets its own width.
    const int titleWidth = fontMetrics().horizontalAdvance(d->title) + kFlankpaneArrowSize + 4 * kFlankpanePadding;
    hint.setWidth(qMax(hint.width(), qMin(titleWidth, 400)));
    if (d->collapsed)
        hint.setHeight(titleBarHeight() + frameWidth());
    return hint;
}

QSize Flankpane::minimumSizeHint() const
{
    QSize hint = QFrame::minimumSizeHint();
    // Even with hidden content the layout asks for its top and bottom margins, which is more than
    // the collapsed height.
    if (d->collapsed)
        hint.setHeight(titleBarHeight() + frameWidth());
    return hint;
}

// Handles title-bar presses and, when enabled, touches before QFrame sees them; everything else
// goes on to the base class.
bool Flankpane::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The second press of a double click arrives as a different event type and does not set
        // the flag, so a double click toggles once.
        d->pressedOnTitle = mouse->button() == Qt::LeftButton && mouse->pos().y() < titleBarHeight();
        if (d->pressedOnTitle) {
            event->accept();
            return true;
        }
        break;
    }
    // The start of a touch has to be accepted, or Qt sends no further events of that touch.
    case QEvent::TouchBegin:
        if (d->touchClick) {
            event->accept();
            return true;
        }
        break;
    case QEvent::TouchEnd:
        if (d->touchClick) {
            auto* touch = static_cast<QTouchEvent*>(event);
            const auto points = touch->touchPoints();
            // The first touch point decides, by the place where it is lifted.
            if (!points.isEmpty() && d->collapsible && points.first().pos().y() < titleBarHeight()
                && rect().contains(points.first().pos().toPoint()))
                setCollapsed(!d->collapsed);
            event->accept();
            return true;
        }
        break;
    default:
        break;
    }
    return QFrame::event(event);
}

void Flankpane::mouseReleaseEvent(QMouseEvent* event)
{
    // The mouse stays grabbed during a press, so the release can lie outside the frame. A point
    // above it has a negative y and would pass the height test; the rect() test rejects it.
    const bool onTitle = d->pressedOnTitle && event->button() == Qt::LeftButton && event->pos().y() < titleBarHeight()
        && rect().contains(event->pos());
    d->pressedOnTitle = false;
    if (onTitle && d->collapsible) {
        setCollapsed(!d->collapsed);
        event->accept();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void Flankpane::resizeEvent(QResizeEvent* event)
{
    d->elideTitle(this);
    QFrame::resizeEvent(event);
}

void Flankpane::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // A new font or style changes the bar height, so the margin and, if collapsed, the height
        // limit are set again. The limit saved for opening is left alone.
        d->layout->setContentsMargins(kFlankpanePadding, titleBarHeight(), kFlankpanePadding, kFlankpanePadding);
        if (d->collapsed)
            setMaximumHeight(titleBarHeight() + frameWidth());
        d->elideTitle(this);
    }
    QFrame::changeEvent(event);
}

void Flankpane::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int barHeight = titleBarHeight();
    // The same bar rectangle as in titleTextRect(); change both together.
    const QRect bar(frameWidth(), frameWidth(), width() - 2 * frameWidth(), barHeight - frameWidth());
    painter.fillRect(bar, palette().color(QPalette::Button).darker(106));

    // The arrow points down (open) or right (collapsed); inverted: up or left.
    const QPointF centre(bar.left() + kFlankpanePadding + kFlankpaneArrowSize / 2.0, bar.center().y() + 0.5);
    // The triangle is 8 pixels across and 4 deep. With its centre at (11, 14.5), the open arrow
    // has corners (7, 12.5) and (15, 12.5) and its tip at (11, 16.5).
    const qreal h = kFlankpaneArrowSize / 2.0;
    QPainterPath arrow;
    const bool pointsDown = !d->collapsed;
    // Mirrors the triangle along its pointing direction only.
    const qreal sign = d->arrowInverted ? -1.0 : 1.0;
    if (pointsDown) {
        arrow.moveTo(centre.x() - h, centre.y() - sign * h / 2);
        arrow.lineTo(centre.x() + h, centre.y() - sign * h / 2);
        arrow.lineTo(centre.x(), centre.y() + sign * h / 2);
    } else {
        arrow.moveTo(centre.x() - sign * h / 2, centre.y() - h);
        arrow.lineTo(centre.x() - sign * h / 2, centre.y() + h);
        arrow.lineTo(centre.x() + sign * h / 2, centre.y());
    }
    arrow.closeSubpath();
    // An open frame that cannot be collapsed shows no arrow; a collapsed one shows it in any case.
    if (d->collapsible || d->collapsed)
        painter.fillPath(arrow, palette().color(QPalette::ButtonText));

    // The title is elided to the bar, so it never leaves the frame.
    const QRect textRect = d->titleTextRect(this);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.setFont(font());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, d->elidedTitle);
}
