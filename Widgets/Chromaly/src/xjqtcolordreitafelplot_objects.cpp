// The learnt colour objects of the three-panel plot: stored, converted, rounded and drawn
// as tolerance bodies in the three views, and named on hover.
#include "xjqtcolordreitafelplot_p.h"

#include "xjqtdreitafelplotcursor.h"
#include "xjqtdreitafelplotsegmentchannel.h"

#include "Kestrine/xjqtplot.h"
#include "Kestrine/xjqtplotchannel.h"

#include <algorithm>
#include <utility>

namespace chromaly_objects {

using GeometricalObject = DreitafelGeometry::GeometricalObject;

// Rounds by way of decimal text, so 12.34567 with precision 3 gives 12.346. Both conversions use
// the C locale and do not depend on the user's decimal separator.
double rounded(double value, int precision)
{
    return QString::number(value, 'f', precision).toDouble();
}

// A rectangle given as x from..to and y from..to.
QRectF span(double x1, double x2, double y1, double y2)
{
    // Low comes before high in both directions; the other way round, the width or height would be
    // negative.
    return QRectF(QPointF(x1, y1), QPointF(x2, y2));
}

// The square that encloses a circle.
QRectF circle(double x, double y, double radius)
{
    // A centre of (10, 20) and a radius of 2 give the corner (8, 18) and an edge length of 4.
    return QRectF(x - radius, y - radius, 2.0 * radius, 2.0 * radius);
}

} // namespace chromaly_objects

// Works in two ways. Normally it stores the objects, converts them and draws them. If
// redrawRequested is set, it ignores its arguments and draws what is stored, provided the shown
// space is the one the objects came in. Either way a completed drawing ends with all three views
// fitted automatically.
void XJQtColorDreitafelPlot::setGeometricalObjects(const QVector<DreitafelGeometry::GeometricalObject>& objects,
                                                   COLOR_SPACE colorSpace, bool computeColors)
{
    XJQtColorDreitafelPlotPrivate* d = d_plot;
    // Hidden while the channels are rebuilt, which also shows the new channels with it;
    // a widget its caller keeps hidden stays hidden.
    const bool callerHidden = isHidden();
    if (!callerHidden)
        setVisible(false);

    if (d->redrawRequested) {
        // The request counts for one call; left set, it would make the next call drop its new
        // objects.
        d->redrawRequested = false;
        // The stored values would not fit the axes of another space, so the views are emptied. The
        // objects themselves are kept for a later return to their space.
        if (d->shownColorSpace != d->objectsColorSpace) {
            d->clearObjectChannels();
            if (!callerHidden)
                setVisible(true);
            return;
        }
    } else {
        d->inputIsEZH = computeColors;
        d->geometricalObjects = objects;
        d->objectsColorSpace = colorSpace;
        // Only the first set of objects records its space here; afterwards setInputColorSpace()
        // alone changes it.
        if (!d->shownColorSpaceRecorded) {
            d->shownColorSpace = colorSpace;
            d->shownColorSpaceRecorded = true;
        }
        const COLOR_SPACE needed = neededInputColorSpace();
        for (DreitafelGeometry::GeometricalObject& o : d->geometricalObjects) {
            if (computeColors) {
                // convertColor() works in place, so the colour fields are loaded with the source
                // values first and then overwritten with the RGB result.
                o.red = o.firstColorValue;
                o.green = o.secondColorValue;
                o.blue = o.thirdColorValue;
                convertColor(colorSpace, RGB, o.red, o.green, o.blue, d->lightSource, d->observer);
            }
            // The converted values get their own fields, because the bodies are drawn from the
            // original ones.
            o.convertedFirstColorValue = o.firstColorValue;
            o.convertedSecondColorValue = o.secondColorValue;
            o.convertedThirdColorValue = o.thirdColorValue;
            convertColor(colorSpace, needed, o.convertedFirstColorValue, o.convertedSecondColorValue,
                         o.convertedThirdColorValue, d->lightSource, d->observer);
        }
    }

    d->drawGeometricalObjects(d->geometricalObjects);

    // Fitting follows the drawing so that the new channels count. The flag keeps the canvas
    // handlers from linking the views and making them manual again.
    d->autoScaling = true;
    d->ui->xjqtPlot_lowerleft->setScaling(XJQtPlot::AutoFit, XJQtPlot::COSY_0);
    d->ui->xjqtPlot_lowerright->setScaling(XJQtPlot::AutoFit, XJQtPlot::COSY_0);
    d->ui->xjqtPlot_upperleft->setScaling(XJQtPlot::AutoFit, XJQtPlot::COSY_0);
    d->autoScaling = false;
    if (!callerHidden)
        setVisible(true);
}

// Replaces all object channels with one channel per object and view. The upper plot shows (second,
// first), the lower left (second, third) and the lower right (first, third), except for shape 4,
// whose lower right view shows (third, first).
void XJQtColorDreitafelPlotPrivate::drawGeometricalObjects(const QVector<GeometricalObject>& stored)
{
    using chromaly_objects::circle;
    using chromaly_objects::span;

    // Drawn at posPrecision decimals; the stored objects keep their full values.
    QVector<GeometricalObject> drawing = stored;
    for (GeometricalObject& o : drawing) {
        // Tolerances and converted values are not rounded. Rounding the colours matters for the
        // later cut to whole numbers: 254.9996 becomes 255 with three decimals, where the cut
        // alone would give 254.
        for (double* v : {&o.firstColorValue, &o.secondColorValue, &o.thirdColorValue, &o.red, &o.green, &o.blue})
            *v = chromaly_objects::rounded(*v, posPrecision);
    }

    // The old channels must go before new ones are added, because both are kept in the same three
    // lists.
    clearObjectChannels();

    XJQtPlot* upperPlot = ui->xjqtPlot_upperleft;
    XJQtPlot* lowerLeftPlot = ui->xjqtPlot_lowerleft;
    XJQtPlot* lowerRightPlot = ui->xjqtPlot_lowerright;
    for (const GeometricalObject& o : drawing) {
        auto* upper = new XJQtPlotChannel(plot);
        auto* lowerLeft = new XJQtPlotChannel(plot);
        auto* lowerRight = new XJQtPlotChannel(plot);
        applyObjectStyle(upper, o);
        applyObjectStyle(lowerLeft, o);
        applyObjectStyle(lowerRight, o);
        const double f = o.firstColorValue;
        const double s = o.secondColorValue;
        const double t = o.thirdColorValue;
        switch (o.toleranceShape) {
        // A bare point: 50, 10, -20 appears at (10, 50), (10, -20) and (50, -20).
        case 0:
            addObjectChannel(upperPlot, upper, o);
            upper->setPoints({QPointF(s, f)});
            addObjectChannel(lowerLeftPlot, lowerLeft, o);
            lowerLeft->setPoints({QPointF(s, t)});
            addObjectChannel(lowerRightPlot, lowerRight, o);
            lowerRight->setPoints({QPointF(f, t)});
            break;
        // A sphere looks the same from every side, so each view gets a circle of the same radius
        // around the centre point.
        case 1: {
            const double r = o.sphereLimitRadius;
            addObjectChannel(upperPlot, upper, o);
            upper->setCircle(circle(s, f, r));
            upper->setPoints({QPointF(s, f)});
            addObjectChannel(lowerLeftPlot, lowerLeft, o);
            lowerLeft->setCircle(circle(s, t, r));
            lowerLeft->setPoints({QPointF(s, t)});
            addObjectChannel(lowerRightPlot, lowerRight, o);
            lowerRight->setCircle(circle(f, t, r));
            lowerRight->setPoints({QPointF(f, t)});
            break;
        }
        // The cylinder's axis runs along the first value: the lower left view looks onto the
        // circle, the other two see it from the side. At 50, 10, -20 with half height 3 and radius
        // 2, the upper rectangle covers x 8 to 12 and y 47 to 53.
        case 2: {
            const double h = o.cylinderLimitHalfHeight;
            const double rc = o.cylinderLimitRadius;
            addObjectChannel(upperPlot, upper, o);
            upper->setRectangle(span(s - rc, s + rc, f - h, f + h));
            upper->setPoints({QPointF(s, f)});
            addObjectChannel(lowerLeftPlot, lowerLeft, o);
            lowerLeft->setCircle(circle(s, t, rc));
            lowerLeft->setPoints({QPointF(s, t)});
            addObjectChannel(lowerRightPlot, lowerRight, o);
            lowerRight->setRectangle(span(f - h, f + h, t - rc, t + rc));
            lowerRight->setPoints({QPointF(f, t)});
            break;
        }
        // Half edges 1, 2 and 3 belong to the first, second and third value. At 50, 10, -20 they
        // give x 8 to 12 and y 49 to 51 in the upper plot, and y -23 to -17 in both lower ones.
        case 3: {
            const double e1 = o.boxLimitHalfEdge1;
            const double e2 = o.boxLimitHalfEdge2;
            const double e3 = o.boxLimitHalfEdge3;
            addObjectChannel(upperPlot, upper, o);
            upper->setRectangle(span(s - e2, s + e2, f - e1, f + e1));
            upper->setPoints({QPointF(s, f)});
            addObjectChannel(lowerLeftPlot, lowerLeft, o);
            lowerLeft->setRectangle(span(s - e2, s + e2, t - e3, t + e3));
            lowerLeft->setPoints({QPointF(s, t)});
            addObjectChannel(lowerRightPlot, lowerRight, o);
            lowerRight->setRectangle(span(f - e1, f + e1, t - e3, t + e3));
            lowerRight->setPoints({QPointF(f, t)});
            break;
        }
        case 4: {
            // f = L*, s = C*, t = h.
            const double dl = o.segmentLimitHalfHeight;
            const double dc = o.segmentLimitHalfDistance;
            addObjectChannel(upperPlot, upper, o);
            // Chroma cannot be negative, so the lower edge stops at 0: a chroma of 3 with a half
            // distance of 5 covers 0 to 8.
            upper->setRectangle(span(std::max(s - dc, 0.0), s + dc, f - dl, f + dl));
            upper->setPoints({QPointF(s, f)});
            auto* sector = new XJQtDreitafelPlotSegmentChannel(o, lowerLeft);
            lowerLeft->setCustomFeature(sector);
            // As a child of the channel the sector is deleted along with it, so
            // clearObjectChannels() needs no separate step for it.
            sector->setParent(lowerLeft);
            addObjectChannel(lowerLeftPlot, lowerLeft, o);
            // This helper adds the channel to its view itself; adding it here as well would list
            // it twice and later delete it twice.
            addHueLightnessRectangles(lowerRight, o);
            break;
        }
        default:
            // For an unknown shape the channels have not reached a view or a list yet, so nothing
            // else would clear them away. The continue below moves on to the next object.
            delete upper;
            delete lowerLeft;
            delete lowerRight;
            continue;
        }
    }

    // Kestrine paints channels in the order they were added: the cursors go last again,
    // so they stay in front of the objects.
    for (auto [view, cursorChannel] : {std::make_pair(upperPlot, ui->cursorChannelUpperLeft),
                                       std::make_pair(lowerLeftPlot, ui->cursorChannelLowerLeft),
                                       std::make_pair(lowerRightPlot, ui->cursorChannelLowerRight)}) {
        // Removing a channel from a view does not delete it, so it can be added again at once.
        view->removeChannel(cursorChannel);
        view->addChannel(cursorChannel);
    }
}

// Adds the channel to the view and to that view's list together. The lists serve the hover text
// and tell clearObjectChannels() what to remove, so object channels should enter a view only
// through here.
void XJQtColorDreitafelPlotPrivate::addObjectChannel(XJQtPlot* view, XJQtPlotChannel* channel,
                                                     const GeometricalObject& object)
{
    view->addChannel(channel);
    channel->show();
    if (view == ui->xjqtPlot_upperleft)
        upperLeftObjects.append({channel, object});
    else if (view == ui->xjqtPlot_lowerleft)
        lowerLeftObjects.append({channel, object});
    else if (view == ui->xjqtPlot_lowerright)
        lowerRightObjects.append({channel, object});
}

void XJQtColorDreitafelPlotPrivate::addHueLightnessRectangles(XJQtPlotChannel* channel, const GeometricalObject& object)
{
    using chromaly_objects::span;
    addObjectChannel(ui->xjqtPlot_lowerright, channel, object);
    const double l = object.firstColorValue;
    const double h = object.thirdColorValue;
    const double dl = object.segmentLimitHalfHeight;
    const double dh = object.segmentLimitHalfAngle;
    const double low = h - dh;
    const double high = h + dh;
    // A hue range across 0 degrees continues at the other end of the axis.
    QVector<QRectF> rectangles{span(std::max(low, 0.0), std::min(high, 360.0), l - dl, l + dl)};
    // Hue 5 with a half angle of 10 starts at -5: the first rectangle covers 0 to 15, this one 355
    // to 360.
    if (low < 0.0)
        rectangles.append(span(low + 360.0, 360.0, l - dl, l + dl));
    // Hue 350 with a half angle of 20 ends at 370: the first rectangle covers 330 to 360, this one
    // 0 to 10.
    if (high > 360.0)
        rectangles.append(span(0.0, high - 360.0, l - dl, l + dl));
    channel->setRectangles(rectangles);
    channel->setPoints({QPointF(h, l)});
}

void XJQtColorDreitafelPlotPrivate::applyObjectStyle(XJQtPlotChannel* channel, const GeometricalObject& object)
{
    channel->setAntialiasing(true);
    channel->setLineWidth(3);
    // A bare point is drawn larger than the centre mark of a body, since nothing else shows where
    // it is.
    channel->setPointSize(object.toleranceShape == 0 ? 7 : 5);
    channel->setPointStyle(XJQtBaseChannel::PointStyle_Circle);
    // The plot's current colour applies unless the object brings its own; own must stay in this
    // scope because rgb may point to it.
    const double* rgb = rgbValues;
    const double own[3] = {object.red, object.green, object.blue};
    if (object.useOwnColor)
        rgb = own;
    // The value is cut to a whole number and then limited, so -12.4 gives 0, 127.9 gives 127 and
    // 300 gives 255.
    const int r = qBound(0, static_cast<int>(rgb[0]), 255);
    const int g = qBound(0, static_cast<int>(rgb[1]), 255);
    const int b = qBound(0, static_cast<int>(rgb[2]), 255);
    // The fill is partly transparent so that the grid and overlapping bodies show through, while
    // outline and points are opaque.
    channel->setFillColor(QColor(r, g, b, 175));
    channel->setLineColor(QColor(r, g, b, 255));
    channel->setPointColor(QColor(r, g, b, 255));
}

void XJQtColorDreitafelPlotPrivate::clearObjectChannels()
{
    const struct
    {
        XJQtPlot* view;
        QVector<PanelEntry>* entries;
    } panels[] = {{ui->xjqtPlot_upperleft, &upperLeftObjects},
                  {ui->xjqtPlot_lowerleft, &lowerLeftObjects},
                  {ui->xjqtPlot_lowerright, &lowerRightObjects}};
    for (const auto& panel : panels) {
        for (const PanelEntry& entry : *panel.entries) {
            // The view has to give the channel up before it is deleted, or it would keep a
            // dangling pointer.
            panel.view->removeChannel(entry.channel);
            delete entry.channel;
        }
    }
    // The lists are emptied as well, because the hover callbacks read them and would otherwise
    // find deleted channels.
    upperLeftObjects.clear();
    lowerLeftObjects.clear();
    lowerRightObjects.clear();
}

// Adds one object's lines to the text if the point lies in its channel's bounding rectangle. That
// test is coarser than the drawn outline: the corners beside a circle count too. Objects that
// overlap are all listed, in drawing order.
void XJQtColorDreitafelPlotPrivate::appendHoverText(double x, double y, const PanelEntry& entry, QString& text)
{
    if (!entry.channel || !entry.channel->boundingRect().contains(QPointF(x, y)))
        return;
    const auto axis = [](const XJQtColorWidgetBase::ColorInfo& info, int i) { return info.axisNames.value(i); };
    const auto number = [](double v) { return QString::number(v, 'f', 2); };
    const GeometricalObject& o = entry.object;
    // The line break goes before each further object, so the finished text has none at its end.
    if (!text.isEmpty())
        text += QLatin1Char('\n');
    text += o.name + QLatin1Char('\n');
    text += axis(inputColorInfo, 0) + QStringLiteral(": %1\n").arg(number(o.firstColorValue));
    // In L*C*h the second and third converted values are listed too, under the L*a*b* axis names,
    // between the first value and the chroma and hue.
    if (inputColorSpace == XJQtColorWidgetBase::LCh) {
        text += axis(labColorInfo, 1) + QStringLiteral(": %1\n").arg(number(o.convertedSecondColorValue));
        text += axis(labColorInfo, 2) + QStringLiteral(": %1\n").arg(number(o.convertedThirdColorValue));
    }
    text += axis(inputColorInfo, 1) + QStringLiteral(": %1\n").arg(number(o.secondColorValue));
    text += axis(inputColorInfo, 2) + QStringLiteral(": %1").arg(number(o.thirdColorValue));
}
