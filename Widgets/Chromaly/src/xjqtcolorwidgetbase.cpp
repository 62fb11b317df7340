/*
 * Keeps the input colour, converts it for the derived colour widgets, and runs the cursor and
 * tooltip they share. A derived class hands over its private object with setPimpl; until then the
 * public methods do nothing or return defaults. Setting values or the input colour space starts
 * updateColorValues, which converts, chooses the cursor colour, lets the derived class place the
 * cursor and then refreshes the tooltip. Mouse, show and hide events change the tooltip state, and
 * updateToolTip decides from it whether the label is visible.
 */
#include "xjqtcolorwidgetbase_p.h"

#include "colorspaceconverter.h"

#include <QBitmap>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QToolTip>

// ---- private part

XJQtColorWidgetBasePrivate::XJQtColorWidgetBasePrivate(XJQtColorWidgetBase* ownerWidget)
    : owner(ownerWidget)
{
    createToolTipLabel();
}

// Runs from the widget's destructor while the owner is still a QWidget. Deleting the label removes
// it from the owner's children, so it is not deleted a second time with them.
XJQtColorWidgetBasePrivate::~XJQtColorWidgetBasePrivate()
{
    // The label owns its shadow effect.
    delete toolTipLabel;
    toolTipLabel = nullptr;
    toolTipShadow = nullptr;
}

// Writes only to out and leaves convertedValues alone, so callers can ask for another colour space
// without disturbing the cycle.
bool XJQtColorWidgetBasePrivate::convertFromInput(COLOR_SPACE target, double* out) const
{
    ColorSpaceConverter converter;
    return converter.convert(colorValues[0], colorValues[1], colorValues[2], validColorSpace(inputColorSpace),
                             validColorSpace(target), validLightSource(lightSource), validObserver(observer), out[0],
                             out[1], out[2]);
}

// The order matters: updateCursorColor reads the converted and RGB values, and updateToolTip may
// place the label by the cursorPosition that updateColorPosition sets.
void XJQtColorWidgetBasePrivate::updateColorValues()
{
    const COLOR_SPACE needed = owner->neededInputColorSpace();
    // A failed conversion leaves zeros, and the cycle goes on with them.
    convertFromInput(needed, convertedValues);
    convertedColorSpace = needed;
    convertFromInput(XJQtColorWidgetBase::RGB, rgbValues);
    updateCursorColor();
    updateColorPosition();
    updateToolTip();
}

void XJQtColorWidgetBasePrivate::updateCursorColor()
{
    if (!automaticCursorColor) {
        effectiveCursorColor = cursorColor;
        return;
    }
    // Weighted by how bright the eye sees each channel. (255, 255, 0) gives about 237 and a black
    // cursor, (0, 0, 255) gives about 18 and a white one.
    const double luma = 0.2126 * rgbValues[0] + 0.7152 * rgbValues[1] + 0.0722 * rgbValues[2];
    effectiveCursorColor = luma < 160.0 ? QColor(Qt::white) : QColor(Qt::black);
}

// Like convertFromInput, but with a source space chosen by the caller and the result stored in
// convertedValues. convertedColorSpace changes even when false is returned.
bool XJQtColorWidgetBasePrivate::convertInputValues(COLOR_SPACE target, const COLOR_SPACE& source)
{
    ColorSpaceConverter converter;
    const bool ok = converter.convert(colorValues[0], colorValues[1], colorValues[2], validColorSpace(source),
                                      validColorSpace(target), validLightSource(lightSource), validObserver(observer),
                                      convertedValues[0], convertedValues[1], convertedValues[2]);
    convertedColorSpace = target;
    return ok;
}

QString XJQtColorWidgetBasePrivate::defaultToolTipText()
{
    const XJQtColorWidgetBase::ColorInfo info = XJQtColorWidgetBase::getStringsForColorSpace(inputColorSpace);
    QString text = QStringLiteral("Color Space: %1\n").arg(info.name);
    // Stops at three axes because there are only three values. With three axes the text has four
    // lines, the name first.
    for (int i = 0; i < info.axisCount && i < 3; ++i) {
        if (i > 0)
            text += QLatin1Char('\n');
        text += info.axisNames.value(i) + QStringLiteral(": %1").arg(colorValues[i], 0, 'g');
    }
    return text;
}

// Asks for the global mouse position, so it also works in calls that do not come from a mouse
// event.
bool XJQtColorWidgetBasePrivate::mouseInsideOwner() const
{
    return owner->rect().contains(owner->mapFromGlobal(QCursor::pos()));
}

// Single place that decides on visibility; call it after changing the mode, position or mouse
// state. SHOW_ALWAYS at the mouse needs the pointer inside the widget, at the plot cursor it does
// not. A toggled tooltip shows whatever the mode is.
void XJQtColorWidgetBasePrivate::updateToolTip()
{
    if (!widgetShown) {
        hideToolTip();
        return;
    }
    using W = XJQtColorWidgetBase;
    const bool show = (toolTipMode == W::SHOW_ALWAYS && toolTipPosition == W::MOUSE_CURSOR && mouseInsideOwner())
        || (toolTipMode == W::SHOW_ALWAYS && toolTipPosition == W::PLOT_CURSOR)
        || (toolTipMode == W::SHOW_WHILE_PRESSED && mousePressed) || toolTipToggled
        || (toolTipMode == W::SHOW_ALWAYS_HOVER && mouseInsideOwner());
    if (show)
        showToolTip();
    else
        hideToolTip();
}

void XJQtColorWidgetBasePrivate::showToolTip()
{
    // A hidden colour cursor suppresses the tooltip as well, even one placed at the mouse.
    if (!cursorVisible || !toolTipLabel) {
        hideToolTip();
        return;
    }

    // The text comes first: the label is placed with the size of what it will show, so a
    // longer text near an edge still stays inside the widget.
    const QString text = hoverCallback ? hoverCallback(colorValues[0], colorValues[1], colorValues[2], inputColorSpace)
                                       : defaultToolTipText();
    // An unchanged text keeps its size, so the label is not laid out again on each mouse move.
    if (toolTipLabel->text() != text) {
        toolTipLabel->setText(text);
        toolTipLabel->adjustSize();
    }

    // Both positions put the label 20 pixels to the right of the pointer or cursor, so that it
    // does not cover the spot.
    QPoint point;
    if (toolTipPosition == XJQtColorWidgetBase::MOUSE_CURSOR)
        point = owner->mapFromGlobal(QCursor::pos() + QPoint(20, 0));
    else if (toolTipPosition == XJQtColorWidgetBase::PLOT_CURSOR)
        point = QPoint(static_cast<int>(cursorPosition.x()), static_cast<int>(cursorPosition.y())) + QPoint(20, 0);

    const QRect area = owner->rect();
    const int labelWidth = toolTipLabel->width();
    const int labelHeight = toolTipLabel->height();
    // Moves the label to the other side. With a cursor at 330, a widget 350 wide and a label 100
    // wide, x goes from 350 to 210, and the label ends 20 pixels left of the cursor.
    if (area.right() < point.x() + labelWidth)
        point.rx() -= labelWidth + 40;
    else if (point.x() < area.left())
        point.rx() += labelWidth;
    if (point.y() < area.top())
        point.ry() += labelHeight / 2;
    else if (area.bottom() < point.y() + labelHeight)
        point.ry() -= labelHeight;
    // A label too wide or tall for the rules above still stays inside the widget, its
    // start first, so no text is cut off at an edge.
    point.setX(qMax(area.left(), qMin(point.x(), area.right() + 1 - labelWidth)));
    // QRect::bottom is top + height - 1, hence the + 1: a label 40 high in a widget 350 high gets
    // y = 310 at most. The outer qMax wins when the label is higher than the widget.
    point.setY(qMax(area.top(), qMin(point.y(), area.bottom() + 1 - labelHeight)));

    if (point != lastToolTipPosition)
        toolTipLabel->move(point);
    // Raised each time it appears, since sibling widgets created later would otherwise cover it.
    if (toolTipLabel->isHidden()) {
        toolTipLabel->show();
        toolTipLabel->raise();
    }
    lastToolTipPosition = point;
}

void XJQtColorWidgetBasePrivate::hideToolTip()
{
    if (toolTipLabel && !toolTipLabel->isHidden())
        toolTipLabel->hide();
}

void XJQtColorWidgetBasePrivate::createToolTipLabel()
{
    // The label is a child of the widget and not a window of its own, so it is clipped at the
    // widget's edges; showToolTip therefore keeps it inside.
    toolTipLabel = new QLabel(owner);
    toolTipLabel->raise();
    toolTipLabel->setMinimumWidth(0);
    toolTipLabel->setMinimumHeight(0);
    toolTipLabel->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    // Without tracking, moves over the label with no button pressed would not be delivered.
    toolTipLabel->setMouseTracking(true);
    toolTipLabel->setStyleSheet(
        QStringLiteral("QLabel { background-color: white;  padding: 3px; border: 1px solid black; color: #5b5b5b}"));
    toolTipLabel->setFont(QToolTip::font());
    if (owner->window() && owner->window()->testAttribute(Qt::WA_KeyboardFocusChange))
        toolTipLabel->setAttribute(Qt::WA_KeyboardFocusChange);
    toolTipShadow = new QGraphicsDropShadowEffect(toolTipLabel);
    toolTipShadow->setBlurRadius(5);
    toolTipShadow->setOffset(2, 2);
    toolTipLabel->setGraphicsEffect(toolTipShadow);
    // An explicit hide keeps the label from appearing together with its parent when that is first
    // shown.
    toolTipLabel->hide();
}

// Called by the derived paint handlers after the picture, so that the cursor lies on top. At (100,
// 50) with a radius of 10 the square starts at (95, 45) and is 10 wide.
void XJQtColorWidgetBasePrivate::paintCursor(QPainter& painter) const
{
    if (!cursorVisible)
        return;
    painter.setPen(QPen(QBrush(effectiveCursorColor), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const double r = cursorRadius;
    // The radius is the side of the square, that is the circle's diameter.
    const QRect square(static_cast<int>(cursorPosition.x() - r / 2.0), static_cast<int>(cursorPosition.y() - r / 2.0),
                       static_cast<int>(r), static_cast<int>(r));
    // Only bitmap cursors carry a picture to draw; a custom cursor of another shape falls through
    // to the circle.
    if (useCustomCursor && customCursor.shape() == Qt::BitmapCursor) {
        // A cursor made from a bitmap and mask has no pixmap, so its bitmap is taken instead.
        QPixmap picture = customCursor.pixmap();
        if (picture.isNull())
            picture = customCursor.bitmap(Qt::ReturnByValue);
        painter.drawPixmap(square, picture);
        return;
    }
    painter.drawEllipse(square);
}

// ---- public widget

XJQtColorWidgetBase::XJQtColorWidgetBase(QWidget* parent)
    : QWidget(parent)
{
    // Lets mouseMoveEvent arrive without a pressed button, which the tooltip at the mouse needs.
    setMouseTracking(true);
}

XJQtColorWidgetBase::~XJQtColorWidgetBase()
{
    // Deletes the derived private object as well, so derived destructors must not delete it again.
    delete d_ptr;
    d_ptr = nullptr;
}

// Takes ownership and does not delete an earlier object, so call it once. It belongs in the
// derived constructor body, where the virtual neededInputColorSpace already reaches the derived
// class.
void XJQtColorWidgetBase::setPimpl(XJQtColorWidgetBasePrivate* pimpl)
{
    d_ptr = pimpl;
    if (d_ptr)
        d_ptr->convertedColorSpace = neededInputColorSpace();
}

// The preferred size is also the smallest one, so layouts do not shrink the widget below it.
QSize XJQtColorWidgetBase::minimumSizeHint() const
{
    return sizeHint();
}

double XJQtColorWidgetBase::getFirstColorValue() const
{
    // The getters return the input as set, not the converted values.
    return d_ptr ? d_ptr->colorValues[0] : 0.0;
}
double XJQtColorWidgetBase::getSecondColorValue() const
{
    return d_ptr ? d_ptr->colorValues[1] : 0.0;
}
double XJQtColorWidgetBase::getThirdColorValue() const
{
    return d_ptr ? d_ptr->colorValues[2] : 0.0;
}

XJQtColorWidgetBase::COLOR_SPACE XJQtColorWidgetBase::getInputColorSpace() const
{
    return d_ptr ? d_ptr->inputColorSpace : RGB;
}

bool XJQtColorWidgetBase::getConvertColorSpaceIfNecessary() const
{
    return d_ptr && d_ptr->convertColorSpaceIfNecessary;
}

bool XJQtColorWidgetBase::getDrawIntensity() const
{
    return d_ptr && d_ptr->drawIntensity;
}
double XJQtColorWidgetBase::getCursorRadius() const
{
    return d_ptr ? d_ptr->cursorRadius : 1.0;
}
QColor XJQtColorWidgetBase::getCursorColor() const
{
    return d_ptr ? d_ptr->cursorColor : QColor(Qt::black);
}
bool XJQtColorWidgetBase::cursorColorAutomaticModeEnabled() const
{
    // Without a private object the automatic mode counts as on, unlike the other flags, which read
    // as false.
    return !d_ptr || d_ptr->automaticCursorColor;
}
bool XJQtColorWidgetBase::getUseCustomCursor() const
{
    return d_ptr && d_ptr->useCustomCursor;
}
QCursor XJQtColorWidgetBase::getCustomCursor() const
{
    return d_ptr ? d_ptr->customCursor : QCursor();
}

XJQtColorWidgetBase::TooltipMode XJQtColorWidgetBase::getTooltipMode() const
{
    return d_ptr ? d_ptr->toolTipMode : SHOW_NEVER;
}

XJQtColorWidgetBase::TooltipPosition XJQtColorWidgetBase::getTooltipPosition() const
{
    return d_ptr ? d_ptr->toolTipPosition : MOUSE_CURSOR;
}

QFont XJQtColorWidgetBase::getToolTipFont() const
{
    if (d_ptr && d_ptr->toolTipLabel)
        return d_ptr->toolTipLabel->font();
    return QToolTip::font();
}

// The values are read in the current input colour space, so set that first if it changes too.
void XJQtColorWidgetBase::setColorValues(double firstColorValue, double secondColorValue, double thirdColorValue)
{
    if (!d_ptr)
        return;
    d_ptr->colorValues[0] = firstColorValue;
    d_ptr->colorValues[1] = secondColorValue;
    d_ptr->colorValues[2] = thirdColorValue;
    d_ptr->updateColorValues();
}

void XJQtColorWidgetBase::setInputColorSpace(COLOR_SPACE inputColorSpace)
{
    if (!d_ptr)
        return;
    // The stored values stay as they are and are read anew in this space; they are not converted
    // to it.
    d_ptr->inputColorSpace = inputColorSpace;
    d_ptr->updateColorValues();
}

// Like the observer and sensor setters below, this only stores the setting. Call it before
// setColorValues, or the display keeps the old conversion.
void XJQtColorWidgetBase::setInputColorLuminance(LIGHT_SOURCE lightSource)
{
    if (d_ptr)
        d_ptr->lightSource = lightSource;
}

void XJQtColorWidgetBase::setInputColorObserver(OBSERVER observer)
{
    if (d_ptr)
        d_ptr->observer = observer;
}

void XJQtColorWidgetBase::setInputColorSensor(bool isEZH)
{
    if (d_ptr)
        d_ptr->inputIsEZH = isEZH;
}

void XJQtColorWidgetBase::setConvertColorSpaceIfNecessary(bool convert)
{
    if (!d_ptr)
        return;
    d_ptr->convertColorSpaceIfNecessary = convert;
    d_ptr->updateColorValues();
}

void XJQtColorWidgetBase::setDrawIntensity(bool drawIntensity)
{
    if (!d_ptr)
        return;
    d_ptr->drawIntensity = drawIntensity;
    // After switching off, the picture still has the last intensity; the flag makes
    // updateColorPosition rebuild it at full value.
    d_ptr->backgroundDirty = true;
    d_ptr->updateColorPosition();
    update();
}

void XJQtColorWidgetBase::setCursorRadius(double cursorDim)
{
    if (!d_ptr)
        return;
    d_ptr->cursorRadius = cursorDim;
    update();
}

void XJQtColorWidgetBase::setCursorColor(QColor color)
{
    // Ignored in automatic mode, so switch that off first; a colour passed earlier is not
    // remembered.
    if (!d_ptr || d_ptr->automaticCursorColor)
        return;
    d_ptr->cursorColor = color;
    d_ptr->updateCursorColor();
    update();
}

void XJQtColorWidgetBase::enableCursorColorAutomaticMode(bool enable)
{
    if (!d_ptr)
        return;
    d_ptr->automaticCursorColor = enable;
    // Switching off brings back the stored cursorColor, switching on derives the colour from
    // rgbValues again.
    d_ptr->updateCursorColor();
    update();
}

void XJQtColorWidgetBase::setUseCustomCursor(bool useCustomCursor)
{
    if (!d_ptr)
        return;
    d_ptr->useCustomCursor = useCustomCursor;
    update();
}

void XJQtColorWidgetBase::setCustomCursor(QCursor customCursor)
{
    if (!d_ptr)
        return;
    d_ptr->customCursor = customCursor;
    update();
}

// Repaints the cursor; a tooltip hidden along with it returns only with the next updateToolTip.
void XJQtColorWidgetBase::showCursor()
{
    if (!d_ptr)
        return;
    d_ptr->cursorVisible = true;
    update();
}

void XJQtColorWidgetBase::hideCursor()
{
    if (!d_ptr)
        return;
    d_ptr->cursorVisible = false;
    // A tooltip at the plot cursor would point at nothing, so it goes at once. One at the mouse
    // goes with the next updateToolTip, since showToolTip checks cursorVisible.
    if (d_ptr->toolTipPosition == PLOT_CURSOR)
        d_ptr->hideToolTip();
    update();
}

void XJQtColorWidgetBase::setTooltipMode(TooltipMode toolTipMode)
{
    if (!d_ptr)
        return;
    d_ptr->toolTipMode = toolTipMode;
    d_ptr->updateToolTip();
}

void XJQtColorWidgetBase::setTooltipPosition(TooltipPosition toolTipPosition)
{
    if (!d_ptr)
        return;
    d_ptr->toolTipPosition = toolTipPosition;
    d_ptr->updateToolTip();
}

void XJQtColorWidgetBase::setToolTipFont(QFont font)
{
    if (d_ptr && d_ptr->toolTipLabel)
        d_ptr->toolTipLabel->setFont(font);
}

// Takes a whole style sheet, not just a colour, and replaces the one set in createToolTipLabel.
void XJQtColorWidgetBase::setToolTipStyleSheet(QString color)
{
    if (d_ptr && d_ptr->toolTipLabel)
        d_ptr->toolTipLabel->setStyleSheet(color);
}

void XJQtColorWidgetBase::registerHoverCallback(HoverCallback callback)
{
    // The callback gets the input values and their colour space. An empty one brings back the
    // default text; either way the change shows with the next tooltip update.
    if (d_ptr)
        d_ptr->hoverCallback = std::move(callback);
}

void XJQtColorWidgetBase::mousePressEvent(QMouseEvent* event)
{
    if (!d_ptr)
        return;
    const bool clickMode = d_ptr->toolTipMode == SHOW_WHILE_PRESSED || d_ptr->toolTipMode == SHOW_ON_CLICK;
    if ((event->buttons() & Qt::LeftButton) && clickMode) {
        d_ptr->mousePressed = true;
        // In click mode the first press shows the tooltip and the next one hides it.
        if (d_ptr->toolTipMode == SHOW_ON_CLICK)
            d_ptr->toolTipToggled = !d_ptr->toolTipToggled;
        d_ptr->updateToolTip();
    }
}

void XJQtColorWidgetBase::mouseReleaseEvent(QMouseEvent* event)
{
    if (!d_ptr)
        return;
    const bool clickMode = d_ptr->toolTipMode == SHOW_WHILE_PRESSED || d_ptr->toolTipMode == SHOW_ON_CLICK;
    // Tests button() because the released button is no longer part of buttons(). The toggled state
    // stays, so a clicked tooltip survives the release.
    if (event->button() == Qt::LeftButton && clickMode) {
        d_ptr->mousePressed = false;
        d_ptr->updateToolTip();
    }
}

void XJQtColorWidgetBase::mouseMoveEvent(QMouseEvent*)
{
    // Only a tooltip that follows the mouse has to be placed again on a move.
    if (d_ptr && d_ptr->toolTipMode == SHOW_ALWAYS && d_ptr->toolTipPosition == MOUSE_CURSOR)
        d_ptr->updateToolTip();
}

// Hides the label but keeps the state, so a toggled tooltip can return with the next update.
void XJQtColorWidgetBase::focusOutEvent(QFocusEvent*)
{
    if (d_ptr)
        d_ptr->hideToolTip();
}

void XJQtColorWidgetBase::enterEvent(QEvent*)
{
    if (!d_ptr)
        return;
    if (d_ptr->toolTipMode == SHOW_ALWAYS_HOVER
        || (d_ptr->toolTipMode == SHOW_ALWAYS && d_ptr->toolTipPosition == MOUSE_CURSOR))
        d_ptr->updateToolTip();
}

void XJQtColorWidgetBase::leaveEvent(QEvent*)
{
    if (!d_ptr)
        return;
    if (d_ptr->toolTipMode == SHOW_ALWAYS_HOVER
        || (d_ptr->toolTipMode == SHOW_ALWAYS && d_ptr->toolTipPosition == MOUSE_CURSOR))
        d_ptr->hideToolTip();
}

// Moving the widget changes where the mouse lies relative to it, so visibility and place are
// decided again.
void XJQtColorWidgetBase::moveEvent(QMoveEvent*)
{
    if (d_ptr)
        d_ptr->updateToolTip();
}

void XJQtColorWidgetBase::showEvent(QShowEvent*)
{
    if (d_ptr)
        d_ptr->widgetShown = true;
}

void XJQtColorWidgetBase::hideEvent(QHideEvent*)
{
    if (!d_ptr)
        return;
    // Cleared first, so that colour changes while the widget is hidden do not bring the label
    // back.
    d_ptr->widgetShown = false;
    d_ptr->hideToolTip();
}
