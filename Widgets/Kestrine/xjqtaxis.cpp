/*
 * Turns a value range into ticks, labels and a title along one edge of a plot, and paints them.
 * Setters that affect the geometry change the state behind d_ptr and then run a layout pass:
 * makeAxis computes ticks as fractions of the drawn range, updateTicks turns them into pixels and
 * texts, and updatePositions derives the offsets, the fixed thickness and the smallest margins.
 * Painting reads these stored results and decides at that moment which labels fit. The engine
 * needs its parameters and pixel length before a pass, so size and margin changes go through
 * measureAxisLength first.
 */
#include "xjqtaxis.h"
#include "xjqtaxis_p.h"

#include "xjqtmakeaxis.h"

#include <QDateTime>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsView>
#include <QPainter>
#include <QResizeEvent>
#include <QShowEvent>

#include <algorithm>
#include <cmath>

namespace {

// Formats whose values are used as they are, without unitFactor.
bool isTimeFormat(XJQtAxis::LabelFormat f)
{
    return f == XJQtAxis::DateTime || f == XJQtAxis::TimePlusMs;
}
// Formats that allow the range ends to be edited in place; a change to any other format switches
// editing off in setLabelFormat.
bool isEditableFormat(XJQtAxis::LabelFormat f)
{
    return f == XJQtAxis::FloatingPoint || f == XJQtAxis::TimePlusMs;
}

} // namespace

// ---------------------------------------------------------------------------
// XJQtAxisPrivate

XJQtAxisPrivate::XJQtAxisPrivate(XJQtAxis* q)
    : q_ptr(q)
    , makeAxis(new XJQtMakeAxis)
{
    // The margins start at half a text line, so a font 16 pixels high gives 8. They are written
    // straight to the fields because the public setters go through d_ptr, which is still null
    // while this constructor runs.
    const int half = q->fontMetrics().height() / 2;
    marginLow = half;
    marginHigh = half;
    // The widget measures its labels with its font and leaves out those that would touch.
    makeAxis->setSuppressCrowdedLabels(false);
    initMinMaxEditFields();
}

XJQtAxisPrivate::~XJQtAxisPrivate()
{
    delete makeAxis;
}

// Hands the whole parameter set to the engine and lays out again. An option the engine must know
// about has to be passed here, or changing it has no effect on the ticks.
void XJQtAxisPrivate::updateParameters()
{
    // The engine is given DateTime for TimePlusMs as well; what sets the two apart there is the
    // time format string that setLabelFormat installs.
    const int format = labelFormat == XJQtAxis::TimePlusMs ? int(XJQtAxis::DateTime) : int(labelFormat);
    makeAxis->setTickParameters(logarithmic, maxTicks, maxSubTicks, precision, equalSpaced, format, scientificExponent,
                                equalExponent, showBoundLabels);
    updatePositions(true, false);
}

// Derives the range that is really drawn. Limits outside min..max are cut back to it: with min 0,
// max 10 and limits -5..8, the effective range is 0..8.
void XJQtAxisPrivate::updateDrawMinMax()
{
    Q_Q(XJQtAxis);
    const double lo = drawingRangeLimited ? drawMin : min;
    const double hi = drawingRangeLimited ? drawMax : max;
    effMin = std::max(lo, min);
    effMax = std::min(hi, max);
    updatePositions(true, false);
    q->update();
}

// Tells the engine how many pixels lie between the margins, from which it can space its ticks. It
// does not lay out anything itself, so callers follow it with updatePositions.
void XJQtAxisPrivate::measureAxisLength()
{
    Q_Q(XJQtAxis);
    axisLength = (isVertical() ? q->height() : q->width()) - marginHigh - marginLow - 1;
    makeAxis->setPixelDistances(axisLength, tickDistance, subTickDistance);
}

void XJQtAxisPrivate::onResize()
{
    measureAxisLength();
    updatePositions(true, false);
}

// Recomputes without notifying, so a caller that is itself busy with the layout is not asked for
// another one.
void XJQtAxisPrivate::updateAxis()
{
    updatePositions(false, false);
}

// Must run after a change of the title's text or font and before updatePositions, which reads
// titleRect for the thickness of the axis.
void XJQtAxisPrivate::measureTitle()
{
    title.setText(axisLabel);
    titleRect = QFontMetrics(axisLabelFont).boundingRect(axisLabel);
}

namespace {

// Enough for the labels of a few ranges; a long scroll does not grow it without end.
constexpr int kMaxCachedAdvances = 512;

// Looks the text up and calls measure on a miss. The key is the text alone, so one cache must
// serve one font. A full cache is emptied as a whole, and the result is returned by value so that
// clearing cannot leave a caller with a dangling reference.
template <typename T, typename Measure>
T cachedAdvance(QHash<QString, T>& cache, const QString& text, Measure measure)
{
    auto it = cache.constFind(text);
    if (it != cache.constEnd())
        return *it;
    if (cache.size() >= kMaxCachedAdvances)
        cache.clear();
    const T advance = measure();
    cache.insert(text, advance);
    return advance;
}

} // namespace

int XJQtAxisPrivate::labelAdvance(const QString& text) const
{
    Q_Q(const XJQtAxis);
    // Cached widths hold for one font. When the widget's font differs, both caches are replaced
    // together with the font they belong to, so whole and exact widths cannot come from different
    // fonts.
    if (!(advances.font == q->font()))
        advances = Advances{q->font(), {}, {}};
    return cachedAdvance(advances.whole, text, [&] { return QFontMetrics(q->font()).horizontalAdvance(text); });
}

// Fractional width, used by labelRects to place single labels; labelAdvance gives the whole-pixel
// width used for the layout.
qreal XJQtAxisPrivate::exactLabelAdvance(const QString& text) const
{
    Q_Q(const XJQtAxis);
    if (!(advances.font == q->font()))
        advances = Advances{q->font(), {}, {}};
    return cachedAdvance(advances.exact, text, [&] { return QFontMetricsF(q->font()).horizontalAdvance(text); });
}

// The layout pass. The order matters: ticks and label texts first, then their size, then the
// offsets and the thickness that depend on it. With notify false it still updates and repaints the
// widget but does not ask for a new layout; forceNotify asks even if the thickness stayed the
// same.
void XJQtAxisPrivate::updatePositions(bool notify, bool forceNotify)
{
    Q_Q(XJQtAxis);
    const bool time = isTimeFormat(labelFormat);
    // Units are applied before the ticks are chosen, so they fall on round numbers in the
    // displayed unit: 0 to 0.5 with a factor of 1000 is ticked as 0 to 500. Time values go in
    // unscaled.
    makeAxis->calculate(time ? effMin : effMin * unitFactor, time ? effMax : effMax * unitFactor);
    updateTicks();

    const QFontMetrics fm(q->font());
    int widest = 0;
    for (const QString& l : labels)
        widest = std::max(widest, labelAdvance(l));
    labelRect = QSize(widest, fm.height());
    updateSpinBoxDimensions();
    updateSpinBoxAlignment();
    // Read after the two spin box updates, so that a change they make to inset counts in this same
    // pass.
    const int pad = inset;

    const bool vertical = isVertical();
    const int s = vertical ? fm.height() : labelRect.width();
    const int L = vertical ? q->height() : q->width();
    // A label centred on an end tick sticks out by half its size, so each margin needs that much
    // plus one percent of the length and one pixel. A label 40 wide on a widget 500 wide gives 20
    // + 5 + 1 = 26.
    minMarginLow = minMarginHigh = s / 2 + int(std::floor(L * 0.01)) + 1;

    const int tw = titleRect.width();
    const int th = titleRect.height();
    const int lw = labelRect.width();
    const int fh = fm.height();
    const int m = std::max(tickSize, subTickSize);
    int fixed = 0;
    // Stacks title, labels, ticks and line across the axis. Top and left count from the title
    // inward to the line, right and bottom from the line outward to the title. With a title 14
    // high, text 16 high, ticks of 6 and no inset, the top edge gives labels at 18, the line at 42
    // and a thickness of 43; the bottom edge gives labels at 9, the title at 27 and also 43.
    switch (position) {
    case Qt::TopEdge:
        titlePos = 2;
        labelsPos = th + (pad + 2) * 2;
        axisLinePos = tickSize + 2 + labelsPos + (verticalXTickTexts ? lw : fh);
        fixed = axisLinePos + 1;
        break;
    case Qt::LeftEdge:
        titlePos = 2;
        labelsPos = (verticalYLabel ? th : tw) + (pad + 2) * 2;
        axisLinePos = lw + labelsPos + tickSize + 2;
        fixed = axisLinePos + 1;
        break;
    case Qt::RightEdge:
        axisLinePos = 0;
        labelsPos = m + 3;
        titlePos = labelsPos + (pad + 1) * 2 + lw;
        fixed = titlePos + 2 + (verticalYLabel ? th : tw);
        break;
    case Qt::BottomEdge:
        axisLinePos = 0;
        labelsPos = m + 3;
        titlePos = labelsPos + (verticalXTickTexts ? lw : fh) + (pad + 1) * 2;
        fixed = titlePos + th + 2;
        break;
    }

    const QSize newMinimum = vertical ? QSize(fixed, 0) : QSize(0, fixed);
    // Compared and stored before the size setters below. These can resize the widget at once and
    // come back here through resizeEvent; the inner pass then finds nothing changed, while this
    // one still knows it has to notify.
    const bool sizeChanged = newMinimum != minimumSize;
    minimumSize = newMinimum;
    // Thickness is fixed and length is free. The length limits are reset too, since a change of
    // orientation would otherwise leave the old thickness as a limit on the new length. Testing
    // each limit first avoids needless geometry updates.
    if (vertical) {
        if (q->minimumWidth() != fixed || q->maximumWidth() != fixed)
            q->setFixedWidth(fixed);
        if (q->minimumHeight() != 0)
            q->setMinimumHeight(0);
        if (q->maximumHeight() != QWIDGETSIZE_MAX)
            q->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        if (q->minimumHeight() != fixed || q->maximumHeight() != fixed)
            q->setFixedHeight(fixed);
        if (q->minimumWidth() != 0)
            q->setMinimumWidth(0);
        if (q->maximumWidth() != QWIDGETSIZE_MAX)
            q->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    // Labels that outgrew the margins their plot gave ask it for a new layout as well (a lone
    // axis has no one to give it wider margins).
    const bool marginsShort = (marginLow < minMarginLow || marginHigh < minMarginHigh) && q->parentWidget()
        && q->parentWidget()->inherits("XJQtPlot");
    if (notify && (sizeChanged || forceNotify || marginsShort)) {
        q->updateGeometry();
        emit q->requestUpdate();
    }
    q->update();
}

// Turns the engine's fractions into pixels and builds the labels. It relies on a preceding
// calculate call and leaves tickPixels and labels with one entry per tick, in the same order.
void XJQtAxisPrivate::updateTicks()
{
    Q_Q(XJQtAxis);
    QVector<double> subs = makeAxis->subTickPositions();
    QVector<double> ticks = makeAxis->tickPositions();
    labels.clear();
    // Without increased precision the outer ticks are moved onto the two ends further down, so sub
    // ticks at or beyond the ends are dropped.
    if (!allowIncreasedPrecision) {
        subs.erase(std::remove_if(subs.begin(), subs.end(), [](double p) { return p <= 0 || p >= 1; }), subs.end());
        // The edit fields sit at the end ticks, so an empty tick list is replaced by the two ends.
        if (minMaxEditable && isEditableFormat(labelFormat) && ticks.isEmpty())
            ticks = {0.0, 1.0};
    }

    const double range = max - min;
    // Shares of min..max that the drawn range leaves free at each end: 0..10 drawn as 2..8 gives
    // 0.2 and 0.2. A zero range makes the divisions useless, and the test below replaces their
    // results before they are used.
    double lowShare = (effMin - min) / range;
    double highShare = (max - effMax) / range;
    if (std::fabs(range) <= 1e-12) {
        lowShare = 0;
        highShare = 0;
    }
    const bool vertical = isVertical();
    const double L = (vertical ? q->height() : q->width()) - marginLow - marginHigh - 1;
    double lowEnd, highEnd;
    // Widget y grows downward, so the low end of a vertical axis is at the bottom. With height
    // 201, both margins 10 and no limits, L is 180, the low end is at 191 and the high end at 10.
    if (vertical) {
        lowEnd = std::trunc((q->height() - marginLow) - L * lowShare);
        highEnd = std::trunc(L * highShare + marginHigh);
    } else {
        lowEnd = std::trunc(L * lowShare + marginLow);
        highEnd = std::trunc((q->width() - marginHigh) - L * highShare);
    }
    // Maps a fraction to a pixel, 0 to the low end and 1 to the high end. An inverted axis swaps
    // the ends here, so ticks, sub ticks and labels turn round together.
    auto pixel = [&](double p) {
        return inverted ? highEnd + p * (lowEnd - highEnd) : lowEnd + p * (highEnd - lowEnd);
    };

    tickPixels.clear();
    const int n = ticks.size();
    for (int i = 0; i < n; ++i) {
        labels.append(makeAxis->label(i));
        tickPixels.append(pixel(ticks.at(i)));
    }
    // Moves the first and last tick onto the ends of the line and rewrites their labels with the
    // set number of decimals.
    if (!allowIncreasedPrecision && n >= 1) {
        for (int end = 0; end < 2; ++end) {
            const int i = end == 0 ? 0 : n - 1;
            const double v = end == 0 ? min : max;
            tickPixels[i] = pixel(end == 0 ? 0.0 : 1.0);
            QString& label = labels[i];
            const QString number = QString::number(v * unitFactor, 'f', precision);
            if (minMaxEditable) {
                // A time label from the engine is kept. An empty one is written from the value
                // taken as milliseconds since the epoch, in local time.
                if (labelFormat == XJQtAxis::TimePlusMs) {
                    if (label.isEmpty())
                        label = QDateTime::fromMSecsSinceEpoch(qint64(v)).toString(QStringLiteral("hh:mm:ss.zzz"));
                } else if (labelFormat == XJQtAxis::FloatingPoint) {
                    label = number;
                }
            } else {
                // A compact label that carries an exponent stays as the engine wrote it; plain
                // numbers get the fixed precision, so 0.5 with a factor of 1000 and precision 1
                // reads 500.0.
                if (labelFormat == XJQtAxis::Compact) {
                    if (!label.contains(QLatin1Char('e')))
                        label = number;
                } else if (labelFormat == XJQtAxis::FloatingPoint) {
                    label = number;
                }
            }
        }
        // Runs after the end labels have their final text, because the spin boxes take their
        // decimals from it.
        if (minMaxEditable && labelFormat == XJQtAxis::FloatingPoint) {
            adaptPrecisionFromTickText(minSpinBox, labels.first());
            adaptPrecisionFromTickText(maxSpinBox, labels.last());
        }
    }
    subTickPixels.clear();
    for (double p : subs)
        subTickPixels.append(pixel(p));

    // Editing needs a tick to attach to, so without ticks both fields are hidden. They are placed
    // last, when the tick pixels are final.
    if (minMaxEditable) {
        const bool show = n >= 1 && labels.size() == n;
        minView->setVisible(show);
        maxView->setVisible(show);
        if (show)
            placeEditFields();
    }
}

void XJQtAxisPrivate::paint(QPainter* painter)
{
    paintAxis(*painter);
}

void XJQtAxisPrivate::applyLabelColorToPainter(QPainter& painter)
{
    QPen pen = painter.pen();
    pen.setColor(labelColor);
    painter.setPen(pen);
}

// Decides which labels are shown and where. The result has one entry per tick, and an empty
// rectangle means the label is not drawn, so callers can use the same index for labels. It is
// worked out anew on each call from the last layout pass.
QVector<QRectF> XJQtAxisPrivate::labelRects() const
{
    Q_Q(const XJQtAxis);
    const QFontMetricsF fm(q->font());
    const bool vertical = isVertical();
    const bool upright = !vertical && verticalXTickTexts;
    const double lh = labelRect.height();
    const double width = q->width();
    const double height = q->height();
    const int n = std::min(tickPixels.size(), labels.size());

    // Each label's rectangle, moved inside the widget where it would leave it.
    QVector<QRectF> rects(n);
    for (int i = 0; i < n; ++i) {
        const QString& text = labels.at(i);
        if (text.isEmpty())
            continue;
        const double p = tickPixels.at(i);
        QRectF r;
        if (vertical) {
            // The box is as wide as the widest label and paintAxis aligns the text to its right,
            // so the numbers line up. The upper bound of the clamp is kept at zero or more, as
            // std::clamp needs ordered bounds even when the widget is smaller than a label.
            r = QRectF(labelsPos, p - lh / 2.0 - 1, labelRect.width(), lh);
            r.moveTop(std::clamp(r.top(), 0.0, std::max(0.0, height - lh)));
        } else if (upright) {
            const double own = exactLabelAdvance(text);
            // Above a top axis the labels end on a common line next to the ticks. With labelsPos
            // 18 and a widest label of 40, one of 30 starts at 28 and ends at 58, as the widest
            // does.
            const double y = position == Qt::TopEdge ? labelsPos + labelRect.width() - own : labelsPos;
            r = QRectF(p - lh / 2.0, y, lh, own);
            r.moveLeft(std::clamp(r.left(), 0.0, std::max(0.0, width - lh)));
        } else {
            const double own = std::ceil(exactLabelAdvance(text));
            r = QRectF(p - own / 2.0, labelsPos, own, lh);
            r.moveLeft(std::clamp(r.left(), 0.0, std::max(0.0, width - own)));
        }
        rects[i] = r;
    }

    // Labels that would touch are thinned out: every k-th inner tick keeps its label, k taken
    // from 1, 2, 5, 10, 20 ..., so that the labelled values stay on the engine's steps. The
    // range-end labels follow only where they leave room.
    const double gap = vertical || upright ? 1.0 : std::max(3.0, fm.averageCharWidth());
    auto lowOf = [&](const QRectF& r) { return vertical ? r.top() : r.left(); };
    auto highOf = [&](const QRectF& r) { return vertical ? r.bottom() : r.right(); };
    // Tests both orders, since an inverted axis lists its ticks from the far end and the range-end
    // labels are appended after the inner ones.
    auto apart = [&](const QRectF& a, const QRectF& b) {
        return highOf(a) + gap <= lowOf(b) || highOf(b) + gap <= lowOf(a);
    };
    // Compares each pair, not just neighbours, because the list need not be sorted by position.
    auto fits = [&](const QVector<int>& shown) {
        for (int a = 0; a < shown.size(); ++a)
            for (int b = a + 1; b < shown.size(); ++b)
                if (!apart(rects.at(shown.at(a)), rects.at(shown.at(b))))
                    return false;
        return true;
    };
    QVector<int> inner;
    for (int i = 1; i + 1 < n; ++i)
        if (!rects.at(i).isEmpty())
            inner.append(i);
    QVector<int> chosen;
    if (!inner.isEmpty()) {
        // Anchor the labelled ticks on multiples of the wider step where the values are known.
        QVector<double> values;
        // On a logarithmic axis the exponents are compared, so that decades such as 1, 10, 100
        // become the even steps 0, 1, 2.
        for (int i : inner) {
            const double v = makeAxis->tickValue(i);
            values.append(logarithmic && v > 0 ? std::log10(v) : v);
        }
        const double step = values.size() >= 2 ? values.at(1) - values.at(0) : 0;
        // Candidate spacings from dense to sparse. Twelve inner labels give 1, 2, 5, 10, 20, 50,
        // and the loop stops at the first that fits.
        QVector<int> strides;
        for (int decade = 1; decade <= inner.size(); decade *= 10)
            strides << decade << 2 * decade << 5 * decade;
        for (int k : strides) {
            int offset = 0;
            // Picks the starting label whose value lies nearest a multiple of k steps. For values
            // 3, 4, 5 ... with step 1 and k = 5, the quotients are 0.6, 0.8, 1.0, so the third is
            // chosen and 5, 10, 15 keep their labels. Where the step is unknown or not positive,
            // counting starts at the first label.
            if (k > 1 && std::isfinite(step) && step > 0) {
                double best = HUGE_VAL;
                for (int j = 0; j < k && j < values.size(); ++j) {
                    // This q is a quotient and hides the widget pointer q inside the loop.
                    const double q = values.at(j) / (k * step);
                    const double off = std::fabs(q - std::round(q));
                    // The small tolerance keeps the earlier candidate when two differ by no more
                    // than rounding noise.
                    if (off < best - 1e-9) {
                        best = off;
                        offset = j;
                    }
                }
            }
            QVector<int> shown;
            for (int j = offset; j < inner.size(); j += k)
                shown.append(inner.at(j));
            // Stored before the test, so that inner ticks still have a label if even the widest
            // stride does not fit; a single label is accepted without a test.
            chosen = shown;
            if (shown.size() <= 1 || fits(shown))
                break;
        }
    }
    // The low end is tried first and so wins if there is room for just one. With no ticks the n <
    // 1 test comes before any access to rects. With a single tick both ends are index 0, and the
    // last condition keeps it from being added twice.
    for (int end : {0, n - 1}) {
        if (n < 1 || rects.at(end).isEmpty() || (end == n - 1 && n == 1 && !chosen.isEmpty()))
            continue;
        QVector<int> with = chosen;
        with.append(end);
        if (fits(with))
            chosen = with;
    }
    QVector<QRectF> out(n);
    for (int i : chosen)
        out[i] = rects.at(i);
    return out;
}

// The axis line lights a solid rectangle of pixels, yet the raster engine
// strokes it one pixel span at a time; filling the rectangle it lights is
// far cheaper. Which pixels it lights is learnt from the engine itself.
QRect XJQtAxisPrivate::axisLinePixels(const QLine& line, const QPen& pen) const
{
    // The same line with the same pen lights the same pixels, so the trial drawing is repeated
    // when one of them changes.
    if (axisLineCache.line == line && axisLineCache.pen == pen)
        return axisLineCache.pixels;
    // Room around the line, so that pixels the pen lights beside the end points are seen too.
    constexpr int kMargin = 4;
    const QRect box = QRect(line.p1(), line.p2()).normalized();
    QImage scratch(box.size() + QSize(2 * kMargin, 2 * kMargin), QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    {
        // The painter lives in its own block because it has to be finished before the image is
        // read.
        QPainter p(&scratch);
        p.translate(kMargin - box.left(), kMargin - box.top());
        p.setPen(pen);
        p.drawLine(line);
    }
    QRect lit;
    for (int y = 0; y < scratch.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        for (int x = 0; x < scratch.width(); ++x) {
            if (row[x] != 0)
                lit |= QRect(x, y, 1, 1);
        }
    }
    // Only a solid rectangle of the pen's own colour can be filled instead.
    const QRgb colour = pen.color().rgba();
    // An opaque colour is required because the premultiplied image stores a translucent one with
    // altered components, and the comparison below would not match.
    bool solid = !lit.isEmpty() && qAlpha(colour) == 255;
    for (int y = lit.top(); solid && y <= lit.bottom(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        for (int x = lit.left(); solid && x <= lit.right(); ++x)
            solid = row[x] == colour;
    }
    // The rectangle is moved back from the trial image to the painter's coordinates: a line
    // starting at x 30 is drawn at 4 in the image, and 4 + 30 - 4 gives 30 again. An empty
    // rectangle is cached as well, so a line that cannot be filled is not examined at each paint.
    axisLineCache =
        AxisLineCache{line, pen, solid ? lit.translated(box.left() - kMargin, box.top() - kMargin) : QRect()};
    return axisLineCache.pixels;
}

// Filling matches stroking under the conditions of the trial drawing: no antialiasing, full
// opacity, plain source-over blending and at most a shift by whole pixels. Otherwise, or when no
// solid rectangle was found, the line is drawn normally.
void XJQtAxisPrivate::strokeAxisLine(QPainter& painter, const QLine& line, const QPen& pen) const
{
    const QTransform& t = painter.worldTransform();
    const QRect pixels = fillAxisLine && !painter.testRenderHint(QPainter::Antialiasing) && painter.opacity() == 1.0
            && painter.compositionMode() == QPainter::CompositionMode_SourceOver && t.type() <= QTransform::TxTranslate
            && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy())
        ? axisLinePixels(line, pen)
        : QRect();
    if (pixels.isEmpty())
        painter.drawLine(line);
    else
        painter.fillRect(pixels, pen.color());
}

// Draws line, ticks, labels, sub ticks and title from the results of the last layout pass. Sizes
// across the axis come from updatePositions, so nothing is measured for the layout here.
void XJQtAxisPrivate::paintAxis(QPainter& painter)
{
    Q_Q(XJQtAxis);
    const QPen linePen;
    const QPen textPen(labelColor);
    const bool vertical = isVertical();
    // Tick marks point away from the plot: up from a top axis, left from a left one.
    const double outward = (position == Qt::TopEdge || position == Qt::LeftEdge) ? -1 : 1;
    // Lets the code below speak of positions along and across the axis, whichever way it runs.
    auto at = [vertical](double along, double across) {
        return vertical ? QPointF(across, along) : QPointF(along, across);
    };
    const double range = max - min;
    double lowShare = 0, highShare = 0;
    if (std::fabs(range) > 1e-12) {
        // The same shares as in updateTicks, here clamped so that the line stays between the
        // margins.
        lowShare = std::clamp((effMin - min) / range, 0.0, 1.0);
        highShare = std::clamp((max - effMax) / range, 0.0, 1.0);
    }
    const int length = vertical ? q->height() : q->width();
    const double L = length - marginLow - marginHigh - 1;
    painter.setPen(linePen);
    if (drawAxisLine) {
        const int a1 = vertical ? int(L * highShare + marginHigh) : int(L * lowShare + marginLow);
        const int a2 = vertical ? int((length - marginLow) - L * lowShare) : int((length - marginHigh) - L * highShare);
        // A drawn range that shrinks to one pixel gets no line.
        if (a1 != a2)
            strokeAxisLine(painter, QLine(at(a1, axisLinePos).toPoint(), at(a2, axisLinePos).toPoint()), linePen);
    }
    if (tickSize > 0) {
        for (double p : tickPixels)
            painter.drawLine(at(p, axisLinePos), at(p, axisLinePos + outward * tickSize));
    }

    painter.setPen(textPen);
    painter.setFont(q->font());
    const QVector<QRectF> rects = labelRects();
    for (int i = 0; i < rects.size(); ++i) {
        const QRectF& r = rects.at(i);
        if (r.isEmpty())
            continue;
        const QString& text = labels.at(i);
        if (vertical) {
            painter.drawText(r, Qt::AlignRight | Qt::AlignVCenter, text);
        } else if (!verticalXTickTexts) {
            painter.drawText(r, Qt::AlignHCenter | Qt::AlignVCenter, text);
        } else {
            // Written upward: the text's baseline runs along the rectangle's right edge.
            painter.save();
            painter.translate(r.left(), r.top());
            painter.rotate(-90);
            // After the turn, local x from -height to 0 runs from the rectangle's bottom to its
            // top, so left-aligned text begins at the bottom and fills exactly this rectangle.
            painter.drawText(QRectF(-r.height(), 0, r.height(), r.width()), Qt::AlignLeft | Qt::AlignVCenter, text);
            painter.restore();
        }
    }

    painter.setPen(linePen);
    if (subTickSize > 0) {
        for (double p : subTickPixels)
            painter.drawLine(at(p, axisLinePos), at(p, axisLinePos + outward * subTickSize));
    }

    painter.setPen(textPen);
    painter.setFont(axisLabelFont);
    const int tw = titleRect.width();
    const int th = titleRect.height();
    if (!vertical) {
        // Centres the title on the stretch between the margins, not on the widget. With width 500,
        // margins 60 and 20 and a title 100 wide, it starts at 220, and its middle is at 270,
        // halfway between 60 and 480. Vertical axes swap the signs because their high margin is at
        // the top.
        const double tx = ((q->width() + marginLow - marginHigh) - tw) / 2.0;
        painter.drawStaticText(QPointF(tx, titlePos), title);
    } else if (!verticalYLabel) {
        const double y = (q->height() + marginHigh - marginLow - th) / 2.0;
        painter.drawStaticText(QPointF(titlePos, y), title);
    } else {
        const double c = (q->height() + marginHigh - marginLow - tw) / 2.0;
        painter.save();
        // (px, py) -> (py + x - c, x + c + tw - px): written upward, centred along the axis.
        painter.setTransform(QTransform(0, -1, 1, 0, titlePos - c, titlePos + c + tw), true);
        // The transform takes this point to (titlePos, c + tw), the lower end of the centred
        // stretch, from where the text runs up to c.
        painter.drawStaticText(QPointF(titlePos, c), title);
        painter.restore();
    }
}

// ---------------------------------------------------------------------------
// XJQtAxis

XJQtAxis::XJQtAxis(QWidget* parent)
    : QWidget(nullptr)
    , d_ptr(nullptr)
{
    // While the private object is being built d_ptr is still null, so events that reach the widget
    // in that time must not rely on it; changeEvent checks for this.
    d_ptr = new XJQtAxisPrivate(this);
    Q_D(XJQtAxis);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::MinimumExpanding);
    // The time format and the title size have to be in place before updateParameters runs the
    // first layout.
    d->makeAxis->setTimeFormat(d->timeFormat);
    setMouseTracking(true);
    d->measureTitle();
    d->updateParameters();
    d->updatePositions(true, false);
    setFocusPolicy(Qt::ClickFocus);
    // The parent comes last: a plot adopting the axis lays it out with its final size.
    setParent(parent);
}

XJQtAxis::~XJQtAxis()
{
    delete d_ptr;
    d_ptr = nullptr;
}

double XJQtAxis::min() const
{
    return d_func()->min;
}
double XJQtAxis::max() const
{
    return d_func()->max;
}
void XJQtAxis::setMin(double min)
{
    // The stored limits include axisOffset and setMinMax adds it again, so it is taken off the end
    // that stays. With offset 5 and stored limits 5..15, setMin(2) passes 2 and 10, which become
    // 7..15.
    setMinMax(min, d_func()->max - d_func()->axisOffset);
}
void XJQtAxis::setMax(double max)
{
    setMinMax(d_func()->min - d_func()->axisOffset, max);
}

// Takes limits without the offset. If the shifted range equals the stored one, nothing is laid out
// or repainted.
void XJQtAxis::setMinMax(double min, double max)
{
    Q_D(XJQtAxis);
    const double lo = min + d->axisOffset;
    const double hi = max + d->axisOffset;
    if (lo == d->min && hi == d->max)
        return;
    d->min = lo;
    d->max = hi;
    d->updateDrawMinMax();
    d->applyEditLimits();
    update();
}

double XJQtAxis::unitFactor() const
{
    return d_func()->unitFactor;
}
void XJQtAxis::setUnitFactor(double factor)
{
    Q_D(XJQtAxis);
    if (d->unitFactor == factor)
        return;
    d->unitFactor = factor;
    d->updatePositions(true, false);
}

bool XJQtAxis::drawingRangeLimited() const
{
    return d_func()->drawingRangeLimited;
}
void XJQtAxis::setDrawingRangeLimited(bool limited)
{
    Q_D(XJQtAxis);
    d->drawingRangeLimited = limited;
    // In-place editing and a limited drawing range exclude each other; setting the limit switches
    // editing off.
    if (limited && d->minMaxEditable)
        setMinMaxEditable(false);
    d->updateDrawMinMax();
}

double XJQtAxis::drawMin() const
{
    return d_func()->drawMin;
}
void XJQtAxis::setDrawMin(double drawMin)
{
    d_func()->drawMin = drawMin;
    d_func()->updateDrawMinMax();
}

double XJQtAxis::drawMax() const
{
    return d_func()->drawMax;
}
void XJQtAxis::setDrawMax(double drawMax)
{
    d_func()->drawMax = drawMax;
    d_func()->updateDrawMinMax();
}

// Sets both limits with one layout pass, where two single setters would go through a mixed range.
void XJQtAxis::setDrawMinMax(double drawMin, double drawMax)
{
    Q_D(XJQtAxis);
    d->drawMin = drawMin;
    d->drawMax = drawMax;
    d->updateDrawMinMax();
}

Qt::Edge XJQtAxis::position() const
{
    return d_func()->position;
}
void XJQtAxis::setPosition(Qt::Edge position)
{
    Q_D(XJQtAxis);
    if (d->position == position)
        return;
    d->position = position;
    if (d->isVertical())
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::MinimumExpanding);
    else
        setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    d->measureAxisLength();
    // Notification is forced because a move from top to bottom can leave the thickness unchanged
    // while the plot still has to place the axis elsewhere.
    d->updatePositions(true, true);
}

int XJQtAxis::marginLow() const
{
    return d_func()->marginLow;
}
void XJQtAxis::setMarginLow(int margin)
{
    Q_D(XJQtAxis);
    // A margin is raised to what the labels need, so the value kept may exceed the one asked for:
    // 10 becomes 26 if minMarginLow is 26. The comparison uses the raised value.
    margin = std::max(margin, d->minMarginLow);
    if (d->marginLow == margin)
        return;
    d->marginLow = margin;
    // The axis length depends on the margins as well as on the widget's size.
    d->measureAxisLength();
    d->updatePositions(true, false);
}

int XJQtAxis::marginHigh() const
{
    return d_func()->marginHigh;
}
void XJQtAxis::setMarginHigh(int margin)
{
    Q_D(XJQtAxis);
    margin = std::max(margin, d->minMarginHigh);
    if (d->marginHigh == margin)
        return;
    d->marginHigh = margin;
    d->measureAxisLength();
    d->updatePositions(true, false);
}

QString XJQtAxis::axisLabel() const
{
    return d_func()->axisLabel;
}
void XJQtAxis::setAxisLabel(const QString& label)
{
    Q_D(XJQtAxis);
    if (d->axisLabel == label)
        return;
    d->axisLabel = label;
    d->measureTitle();
    d->updatePositions(true, false);
}

QColor XJQtAxis::labelColor() const
{
    return d_func()->labelColor;
}

// Defines a getter and a setter for an option of the tick engine. A real change goes through
// updateParameters, so the member must be among the values passed there.
#define XJQTAXIS_PARAMETER(Type, getter, setter, member)                                                               \
    Type XJQtAxis::getter() const                                                                                      \
    {                                                                                                                  \
        return d_func()->member;                                                                                       \
    }                                                                                                                  \
    void XJQtAxis::setter(Type value)                                                                                  \
    {                                                                                                                  \
        Q_D(XJQtAxis);                                                                                                 \
        if (d->member == value)                                                                                        \
            return;                                                                                                    \
        d->member = value;                                                                                             \
        d->updateParameters();                                                                                         \
    }

XJQTAXIS_PARAMETER(int, maxTicks, setMaxTicks, maxTicks)
XJQTAXIS_PARAMETER(int, maxSubTicks, setMaxSubTicks, maxSubTicks)
XJQTAXIS_PARAMETER(bool, equalSpaced, setEqualSpaced, equalSpaced)
XJQTAXIS_PARAMETER(bool, showBoundLabels, setShowBoundLabels, showBoundLabels)
XJQTAXIS_PARAMETER(bool, scientificExponent, setScientificExponent, scientificExponent)
XJQTAXIS_PARAMETER(bool, equalExponent, setEqualExponent, equalExponent)
#undef XJQTAXIS_PARAMETER

bool XJQtAxis::logarithmic() const
{
    return d_func()->logarithmic;
}
void XJQtAxis::setLogarithmic(bool logarithmic)
{
    Q_D(XJQtAxis);
    if (d->logarithmic == logarithmic)
        return;
    d->logarithmic = logarithmic;
    d->updateParameters();
    // The channels of the coordinate system map through the logarithm as the ticks do.
    emit axisLogarithmic(d->isVertical() ? XJQtPlot::Axis_Y : XJQtPlot::Axis_X, d->cosy, logarithmic);
}

double XJQtAxis::tickDistance() const
{
    return d_func()->tickDistance;
}
void XJQtAxis::setTickDistance(double distance)
{
    Q_D(XJQtAxis);
    if (d->tickDistance == distance)
        return;
    d->tickDistance = distance;
    // The engine takes length and both distances together; the length from the last measurement is
    // still valid, as neither size nor margins changed.
    d->makeAxis->setPixelDistances(d->axisLength, d->tickDistance, d->subTickDistance);
    d->updatePositions(true, false);
}

double XJQtAxis::subTickDistance() const
{
    return d_func()->subTickDistance;
}
void XJQtAxis::setSubTickDistance(double distance)
{
    Q_D(XJQtAxis);
    if (d->subTickDistance == distance)
        return;
    d->subTickDistance = distance;
    d->makeAxis->setPixelDistances(d->axisLength, d->tickDistance, d->subTickDistance);
    d->updatePositions(true, false);
}

int XJQtAxis::precision() const
{
    return d_func()->precision;
}
void XJQtAxis::setPrecision(int precision)
{
    Q_D(XJQtAxis);
    if (d->precision == precision)
        return;
    d->precision = precision;
    // The decimals are set before the layout pass, which may adapt them again to the end labels.
    d->minSpinBox->setDecimals(precision);
    d->maxSpinBox->setDecimals(precision);
    d->updateParameters();
}

bool XJQtAxis::increasedPrecisionAllowed() const
{
    return d_func()->allowIncreasedPrecision;
}
void XJQtAxis::setAllowIncreasedPrecision(bool allow)
{
    Q_D(XJQtAxis);
    if (d->allowIncreasedPrecision == allow)
        return;
    d->allowIncreasedPrecision = allow;
    // Switching the option off takes the spin boxes back to the axis precision; switching it on
    // leaves their decimals alone.
    if (!allow) {
        d->minSpinBox->setDecimals(d->precision);
        d->maxSpinBox->setDecimals(d->precision);
    }
    d->updatePositions(true, false);
}

int XJQtAxis::tickSize() const
{
    return d_func()->tickSize;
}
void XJQtAxis::setTickSize(int size)
{
    Q_D(XJQtAxis);
    if (d->tickSize == size)
        return;
    d->tickSize = size;
    d->updatePositions(true, false);
}

int XJQtAxis::subTickSize() const
{
    return d_func()->subTickSize;
}
void XJQtAxis::setSubTickSize(int size)
{
    Q_D(XJQtAxis);
    if (d->subTickSize == size)
        return;
    d->subTickSize = size;
    d->updatePositions(true, false);
}

int XJQtAxis::minMarginLow() const
{
    return d_func()->minMarginLow;
}
int XJQtAxis::minMarginHigh() const
{
    return d_func()->minMarginHigh;
}

bool XJQtAxis::inverted() const
{
    return d_func()->inverted;
}
void XJQtAxis::setInverted(bool inverted)
{
    Q_D(XJQtAxis);
    if (d->inverted == inverted)
        return;
    d->inverted = inverted;
    d->updatePositions(true, false);
    emit axisInverted(d->isVertical() ? XJQtPlot::Axis_Y : XJQtPlot::Axis_X, d->cosy, inverted);
}

double XJQtAxis::axisOffset() const
{
    return d_func()->axisOffset;
}
void XJQtAxis::setAxisOffset(double offset)
{
    Q_D(XJQtAxis);
    d->axisOffset = offset;
    d->updatePositions(false, false);
}

QFont XJQtAxis::axisLabelFont() const
{
    return d_func()->axisLabelFont;
}
void XJQtAxis::setAxisLabelFont(const QFont& font)
{
    Q_D(XJQtAxis);
    if (d->axisLabelFont == font)
        return;
    d->axisLabelFont = font;
    d->measureTitle();
    d->updatePositions(true, false);
}

XJQtPlot::CoordinateSystem XJQtAxis::cosy() const
{
    return d_func()->cosy;
}
void XJQtAxis::setCosy(XJQtPlot::CoordinateSystem cosy)
{
    d_func()->cosy = cosy;
}

bool XJQtAxis::verticalYLabel() const
{
    return d_func()->verticalYLabel;
}
void XJQtAxis::setVerticalYLabel(bool vertical)
{
    Q_D(XJQtAxis);
    if (d->verticalYLabel == vertical)
        return;
    d->verticalYLabel = vertical;
    d->updatePositions(true, false);
}

bool XJQtAxis::verticalXTickTexts() const
{
    return d_func()->verticalXTickTexts;
}
void XJQtAxis::setVerticalXTickTexts(bool vertical)
{
    Q_D(XJQtAxis);
    if (d->verticalXTickTexts == vertical)
        return;
    d->verticalXTickTexts = vertical;
    d->updatePositions(true, false);
    setMinMaxEditable(d->minMaxEditable);
}

XJQtAxis::LabelFormat XJQtAxis::labelFormat() const
{
    return d_func()->labelFormat;
}
void XJQtAxis::setLabelFormat(LabelFormat format)
{
    Q_D(XJQtAxis);
    if (d->labelFormat == format)
        return;
    d->labelFormat = format;
    // The new format is already stored here, so code reached from setMinMaxEditable sees it.
    if (d->minMaxEditable && !isEditableFormat(format))
        setMinMaxEditable(false);
    // This lays out by itself if the string changes. The call below is still needed, because
    // setTimeFormat returns early when the string is already set.
    if (format == TimePlusMs)
        setTimeFormat(QStringLiteral("%hh:%mm:%ss.%Ms"));
    d->updateParameters();
}

QString XJQtAxis::timeFormat() const
{
    return d_func()->timeFormat;
}
void XJQtAxis::setTimeFormat(const QString& format)
{
    Q_D(XJQtAxis);
    if (d->timeFormat == format)
        return;
    d->timeFormat = format;
    d->makeAxis->setTimeFormat(format);
    d->updateParameters();
}

bool XJQtAxis::drawAxisLine() const
{
    return d_func()->drawAxisLine;
}
void XJQtAxis::setDrawAxisLine(bool draw)
{
    d_func()->drawAxisLine = draw;
}
bool XJQtAxis::useForGrid() const
{
    return d_func()->useForGrid;
}
void XJQtAxis::setUseForGrid(bool use)
{
    d_func()->useForGrid = use;
}

// Follows the plot's visible area, for this axis's own coordinate system alone. In a QRectF of
// positive height top() is the smaller y, so it goes to min without a flip.
void XJQtAxis::onCanvasChanged(const QRectF& canvas, XJQtPlot::CoordinateSystem cosy)
{
    Q_D(XJQtAxis);
    if (cosy != d->cosy)
        return;
    if (d->isVertical())
        setMinMax(canvas.top(), canvas.bottom());
    else
        setMinMax(canvas.left(), canvas.right());
}

void XJQtAxis::updateAxis()
{
    d_func()->updateAxis();
}
// These are pixels along the widget, not values or the engine's fractions.
QVector<double> XJQtAxis::tickPositions() const
{
    return d_func()->tickPixels;
}
QVector<double> XJQtAxis::subTickPositions() const
{
    return d_func()->subTickPixels;
}
// Includes labels that painting leaves out for lack of room; tickLabelRects has an empty rectangle
// at their index.
QStringList XJQtAxis::tickLabels() const
{
    return d_func()->labels;
}
QVector<QRectF> XJQtAxis::tickLabelRects() const
{
    return d_func()->labelRects();
}

bool XJQtAxis::isStandalone() const
{
    // qstrcmp gives nonzero for different names. The parent's own class name has to match exactly;
    // base classes are not looked at.
    return !parent() || qstrcmp(parent()->metaObject()->className(), "XJQtPlot") != 0;
}

bool XJQtAxis::isLabelFormatNonDateTime() const
{
    return !isTimeFormat(d_func()->labelFormat);
}
bool XJQtAxis::isLabelFormatFloatingPointOrTimePlusMs() const
{
    return isEditableFormat(d_func()->labelFormat);
}
// The same two conditions whose loss switches editing off in setDrawingRangeLimited and
// setLabelFormat.
bool XJQtAxis::minMaxEditablePropertyDesignable() const
{
    return !d_func()->drawingRangeLimited && isEditableFormat(d_func()->labelFormat);
}
bool XJQtAxis::minMaxNonEditable() const
{
    return !d_func()->minMaxEditable;
}

// Comes from the last layout pass: the thickness across the axis and zero along it.
QSize XJQtAxis::minimumSizeHint() const
{
    return d_func()->minimumSize;
}

void XJQtAxis::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    d_func()->paint(&painter);
}

void XJQtAxis::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (event->oldSize() != event->size())
        d_func()->onResize();
}

void XJQtAxis::onShowHide(QEvent* event)
{
    // Spontaneous events come from the window system, for instance when a window is minimised.
    // They leave the arrangement as it is, while showing or hiding from the program changes the
    // room the axis takes.
    if (!event->spontaneous())
        emit requestUpdate();
}

void XJQtAxis::showEvent(QShowEvent* event)
{
    onShowHide(event);
}
void XJQtAxis::hideEvent(QHideEvent* event)
{
    onShowHide(event);
}

void XJQtAxis::changeEvent(QEvent* event)
{
    Q_D(XJQtAxis);
    QWidget::changeEvent(event);
    // A font can arrive while d_ptr is still null, during construction of the private object.
    if (event->type() == QEvent::FontChange && d) {
        bool changed = false;
        // The call stands before "|| changed" so that short-circuiting cannot skip a box once one
        // has changed. One layout pass then covers all four.
        for (QAbstractSpinBox* box :
             {static_cast<QAbstractSpinBox*>(d->minSpinBox), static_cast<QAbstractSpinBox*>(d->maxSpinBox),
              static_cast<QAbstractSpinBox*>(d->minTimeEdit), static_cast<QAbstractSpinBox*>(d->maxTimeEdit)})
            changed = d->setFontForMinMaxSpinBox(box, font()) || changed;
        if (changed)
            d->updatePositions(true, false);
    }
}
