// Edit boxes over the first and the last tick label, for typing new range ends.
#include "xjqtaxis.h"
#include "xjqtaxis_p.h"

#include "xjqtplot.h"

#include <QDateTime>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLineEdit>
#include <QLocale>

#include <cfloat>
#include <cmath>

// Builds one scene and one view per range end. Each scene holds a number box and a time box, of
// which setEditProxiesState() shows at most one. The editors sit in scenes because a proxy can be
// rotated, which a plain widget cannot. The other edit methods use these pointers unchecked, so
// this has to run before them.
void XJQtAxisPrivate::initMinMaxEditFields()
{
    Q_Q(XJQtAxis);
    auto makeSpin = [this] {
        auto* box = new QDoubleSpinBox;
        // A new QDoubleSpinBox ends at 99.99 and would clamp larger range ends; applyEditLimits()
        // narrows the range later.
        box->setRange(-DBL_MAX, DBL_MAX);
        box->setButtonSymbols(QAbstractSpinBox::NoButtons);
        // The C locale gives a decimal point, as the parsing of the tick texts expects.
        box->setLocale(QLocale::c());
        box->setDecimals(precision);
        // The box is only as wide as the label it lies on: no frame, so the text fits.
        box->setFrame(false);
        return box;
    };
    auto makeTime = [] {
        auto* edit = new QDateTimeEdit;
        edit->setDisplayFormat(QStringLiteral("hh:mm:ss.zzz"));
        edit->setTimeSpec(Qt::LocalTime);
        edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
        edit->setFrame(false);
        return edit;
    };
    minSpinBox = makeSpin();
    maxSpinBox = makeSpin();
    minTimeEdit = makeTime();
    maxTimeEdit = makeTime();
    minScene = new QGraphicsScene(q);
    maxScene = new QGraphicsScene(q);
    // addWidget() needs an editor without a parent; the proxy then owns it.
    minSpinProxy = minScene->addWidget(minSpinBox);
    minTimeProxy = minScene->addWidget(minTimeEdit);
    maxSpinProxy = maxScene->addWidget(maxSpinBox);
    maxTimeProxy = maxScene->addWidget(maxTimeEdit);
    auto makeView = [q](QGraphicsScene* scene) {
        auto* view = new QGraphicsView(scene, q);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Views centre their scene by default; top left keeps the box at the corner that the
        // placing code computes.
        view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view->setStyleSheet(QStringLiteral("border: none;"));
        view->hide();
        return view;
    };
    minView = makeView(minScene);
    maxView = makeView(maxScene);

    // editingFinished comes on Return and on loss of focus. The flag tells the handler to read the
    // time box or the number box.
    QObject::connect(minSpinBox, &QAbstractSpinBox::editingFinished, q, [this] { applyMinFromEditField(false); });
    QObject::connect(maxSpinBox, &QAbstractSpinBox::editingFinished, q, [this] { applyMaxFromEditField(false); });
    QObject::connect(minTimeEdit, &QAbstractSpinBox::editingFinished, q, [this] { applyMinFromEditField(true); });
    QObject::connect(maxTimeEdit, &QAbstractSpinBox::editingFinished, q, [this] { applyMaxFromEditField(true); });
}

// Sizes the editors from labelRect, so it has to run again when that changes. A label of 40 x 14
// gives an inset of 3, as a tenth of the height is less, and a box of 46 x 20.
void XJQtAxisPrivate::updateSpinBoxDimensions()
{
    inset = std::max(int(labelRect.height() * 0.1), 3);
    const int w = labelRect.width() + 2 * inset;
    const int h = labelRect.height() + 2 * inset;
    for (QWidget* editor : {static_cast<QWidget*>(minSpinBox), static_cast<QWidget*>(maxSpinBox),
                            static_cast<QWidget*>(minTimeEdit), static_cast<QWidget*>(maxTimeEdit)})
        editor->setFixedSize(w, h);
    // The proxies take the editors' size at once, so that the scenes' extent is right now.
    for (QGraphicsProxyWidget* proxy : {minSpinProxy, maxSpinProxy, minTimeProxy, maxTimeProxy})
        proxy->resize(w, h);
    const bool turned = !isVertical() && verticalXTickTexts;
    if (minMaxEditable) {
        // A turned box of 46 x 20 needs a view of 20 x 46.
        const QSize size = turned ? QSize(h, w) : QSize(w, h);
        minView->setFixedSize(size);
        maxView->setFixedSize(size);
    }
    // What the turned or upright boxes cover in their scenes.
    const QRectF sceneRect = turned && minMaxEditable ? QRectF(0, -w, h, w) : QRectF(0, 0, w, h);
    // Turning by -90 degrees about the origin sends (x, y) to (y, -x), so a box of 46 x 20 lands
    // at x 0 to 20 and y -46 to 0. A rectangle starting at y 0 would miss it.
    minView->setSceneRect(sceneRect);
    maxView->setSceneRect(sceneRect);
}

// Aligns the text towards the axis line, or centres it under or over its tick.
void XJQtAxisPrivate::updateSpinBoxAlignment()
{
    Qt::Alignment a;
    switch (position) {
    case Qt::LeftEdge:
        a = Qt::AlignRight;
        break;
    case Qt::RightEdge:
        a = Qt::AlignLeft;
        break;
    case Qt::BottomEdge:
        // Turned text reads upwards, so its end is at the top, next to a plot above the axis; for
        // the top edge it is the start that lies next to the plot.
        a = verticalXTickTexts ? Qt::AlignRight : Qt::AlignHCenter;
        break;
    case Qt::TopEdge:
        a = verticalXTickTexts ? Qt::AlignLeft : Qt::AlignHCenter;
        break;
    }
    a |= Qt::AlignVCenter;
    for (QAbstractSpinBox* editor :
         {static_cast<QAbstractSpinBox*>(minSpinBox), static_cast<QAbstractSpinBox*>(maxSpinBox),
          static_cast<QAbstractSpinBox*>(minTimeEdit), static_cast<QAbstractSpinBox*>(maxTimeEdit)})
        editor->setAlignment(a);
}

void XJQtAxisPrivate::placeEditFields()
{
    // Labels and ticks are paired by index. Without ticks, first() and last() below would have
    // nothing to return.
    if (tickPixels.isEmpty() || labels.size() != tickPixels.size())
        return;
    if (isVertical())
        setValuetoEditFieldsVertical();
    else
        setValueToEditFieldsHorizontal();
}

// Centres each box on its tick: at 100, with a label 40 wide and an inset of 3, the box starts at
// 77 and ends at 123. For turned labels the text height takes the place of the width. With a
// single tick both boxes land on it.
void XJQtAxisPrivate::setValueToEditFieldsHorizontal()
{
    const bool top = position == Qt::TopEdge;
    auto place = [&](QGraphicsView* view, double x) {
        if (!verticalXTickTexts)
            view->move(int(x - labelRect.width() / 2.0 - inset), labelsPos - (top ? inset : 0));
        else
            view->move(int(x - labelRect.height() / 2.0 - inset), labelsPos - (top ? 2 * inset : 0));
    };
    place(minView, tickPixels.first());
    applyValueToEditBoxes(true, labels.first());
    place(maxView, tickPixels.last());
    applyValueToEditBoxes(false, labels.last());
}

// On the left edge the extra width goes to the left: with labelsPos 100, a label 40 wide and an
// inset of 3, the box runs from 94 to 140, where the label ends too.
void XJQtAxisPrivate::setValuetoEditFieldsVertical()
{
    const bool left = position == Qt::LeftEdge;
    auto place = [&](QGraphicsView* view, double y) {
        view->move(labelsPos - (left ? 2 * inset : 0), int(y - labelRect.height() / 2.0 - 1));
    };
    place(minView, tickPixels.first());
    applyValueToEditBoxes(true, labels.first());
    place(maxView, tickPixels.last());
    applyValueToEditBoxes(false, labels.last());
}

// Writes a range end into the editor of the current format; for other formats nothing happens.
void XJQtAxisPrivate::applyValueToEditBoxes(bool isMinimum, const QString& text)
{
    if (labelFormat == XJQtAxis::FloatingPoint) {
        QDoubleSpinBox* box = isMinimum ? minSpinBox : maxSpinBox;
        double value;
        if (allowIncreasedPrecision) {
            // The decimals come first, because the box rounds a value to them: 0.125 set at one
            // decimal would lose its last digits.
            adaptPrecisionFromTickText(box, text);
            bool ok = false;
            value = QLocale::c().toDouble(text, &ok);
            // A text that is no number, such as an empty label, leaves the old value in place.
            if (!ok)
                return;
        } else {
            value = isMinimum ? min : max;
        }
        // A box with the focus is left alone, so that a refresh doesn't overwrite what the user is
        // typing.
        if (!box->hasFocus() && box->value() != value)
            box->setValue(value);
    } else if (labelFormat == XJQtAxis::TimePlusMs) {
        QDateTimeEdit* edit = isMinimum ? minTimeEdit : maxTimeEdit;
        // The cast drops fractions of a millisecond.
        const QDateTime dt = QDateTime::fromMSecsSinceEpoch(qint64(isMinimum ? min : max));
        if (!edit->hasFocus() && edit->dateTime() != dt)
            edit->setDateTime(dt);
    }
}

// Counts the characters after the point: "12.50" has its point at index 2 of 5 characters, so 5 -
// 2 - 1 = 2 decimals, and "12" has none.
void XJQtAxisPrivate::adaptPrecisionFromTickText(QDoubleSpinBox* box, const QString& text)
{
    const int dot = text.indexOf(QLatin1Char('.'));
    const int decimals = dot < 0 ? 0 : text.size() - dot - 1;
    if (box->decimals() != decimals)
        box->setDecimals(decimals);
}

// Takes the typed minimum, removes axisOffset and hands it to the parent plot for this axis's
// coordinate system, or to the axis itself if it stands alone.
void XJQtAxisPrivate::applyMinFromEditField(bool isTime)
{
    Q_Q(XJQtAxis);
    QAbstractSpinBox* editor = isTime ? static_cast<QAbstractSpinBox*>(minTimeEdit) : minSpinBox;
    // Losing the focus below finishes the editing a second time.
    if (editor->property("applying").toBool())
        return;
    editor->setProperty("applying", true);
    const double v = isTime ? double(minTimeEdit->dateTime().toMSecsSinceEpoch()) : minSpinBox->value();
    if (auto* plot = qobject_cast<XJQtPlot*>(q->parent())) {
        if (isVertical())
            plot->setMinY(v - axisOffset, cosy);
        else
            plot->setMinX(v - axisOffset, cosy);
    } else {
        // The stored maximum includes the offset, so it is subtracted there too; otherwise each
        // edit of the minimum would shift the maximum.
        q->setMinMax(v - axisOffset, max - axisOffset);
    }
    // This has to happen while "applying" is still set. Without the focus the box is open again to
    // applyValueToEditBoxes().
    clearFocusFromAbstractSpinBox(editor);
    editor->setProperty("applying", false);
}

void XJQtAxisPrivate::applyMaxFromEditField(bool isTime)
{
    Q_Q(XJQtAxis);
    QAbstractSpinBox* editor = isTime ? static_cast<QAbstractSpinBox*>(maxTimeEdit) : maxSpinBox;
    // The flag is kept per editor, so work on one box doesn't block another.
    if (editor->property("applying").toBool())
        return;
    editor->setProperty("applying", true);
    const double v = isTime ? double(maxTimeEdit->dateTime().toMSecsSinceEpoch()) : maxSpinBox->value();
    if (auto* plot = qobject_cast<XJQtPlot*>(q->parent())) {
        if (isVertical())
            plot->setMaxY(v - axisOffset, cosy);
        else
            plot->setMaxX(v - axisOffset, cosy);
    } else {
        // Here the stored minimum is the end that stays, and it loses its offset in the same way.
        q->setMinMax(min - axisOffset, v - axisOffset);
    }
    clearFocusFromAbstractSpinBox(editor);
    editor->setProperty("applying", false);
}

void XJQtAxisPrivate::clearFocusFromAbstractSpinBox(QAbstractSpinBox* box)
{
    box->clearFocus();
    // The line edit inside a spin box has no public accessor, so it is looked up as a child.
    // Deselecting removes the highlight left after editing.
    if (auto* edit = box->findChild<QLineEdit*>())
        edit->deselect();
}

// setStyleSheet() replaces the whole sheet, so font size and colour are both written each time;
// writing one alone would drop the other.
void XJQtAxisPrivate::applyEditorStyle(QAbstractSpinBox* box)
{
    QString sheet;
    if (editorFontSet) {
        // A font sized in pixels reports a point size of -1, hence the second branch.
        if (editorFont.pointSize() > 0)
            sheet += QStringLiteral("font-size: %1pt;").arg(editorFont.pointSize());
        else if (editorFont.pixelSize() > 0)
            sheet += QStringLiteral("font-size: %1px;").arg(editorFont.pixelSize());
    }
    if (editorColorSet)
        sheet += QStringLiteral("color: %1;").arg(labelColor.name());
    box->setStyleSheet(sheet);
}

// Returns whether the font changed. A size in the style sheet wins over setFont(), so the sheet is
// rewritten as well. Only the given box is restyled, so call this for each one.
bool XJQtAxisPrivate::setFontForMinMaxSpinBox(QAbstractSpinBox* box, const QFont& font)
{
    if (box->font() == font)
        return false;
    box->setFont(font);
    editorFont = font;
    editorFontSet = true;
    applyEditorStyle(box);
    return true;
}

bool XJQtAxisPrivate::cursorAboveEditField(const QPoint& globalPosition) const
{
    Q_Q(const XJQtAxis);
    for (const QGraphicsView* view : {minView, maxView}) {
        // View positions are relative to the axis, so the axis maps them to the screen. Hidden
        // views don't count.
        if (view->isVisible() && QRect(q->mapToGlobal(view->pos()), view->size()).contains(globalPosition))
            return true;
    }
    return false;
}

// Keeps the two ends from crossing by limiting each box with the other end, rounded inwards to the
// decimals shown: at one decimal, a minimum of 0.123 lets the upper box go down to 0.2, and a
// maximum of 9.87 lets the lower one go up to 9.8.
void XJQtAxisPrivate::applyEditLimits()
{
    if (!minMaxEditable)
        return;
    if (labelFormat == XJQtAxis::FloatingPoint) {
        const double fMin = std::pow(10.0, minSpinBox->decimals());
        const double fMax = std::pow(10.0, maxSpinBox->decimals());
        maxSpinBox->setMinimum(std::ceil(min * fMin) / fMin);
        minSpinBox->setMaximum(std::floor(max * fMax) / fMax);
    } else if (labelFormat == XJQtAxis::TimePlusMs) {
        minTimeEdit->setMaximumTime(QDateTime::fromMSecsSinceEpoch(qint64(max)).time());
        maxTimeEdit->setMinimumTime(QDateTime::fromMSecsSinceEpoch(qint64(min)).time());
    }
}

void XJQtAxisPrivate::setEditProxiesState()
{
    const bool numeric = labelFormat == XJQtAxis::FloatingPoint;
    const bool time = labelFormat == XJQtAxis::TimePlusMs;
    minSpinProxy->setVisible(numeric);
    maxSpinProxy->setVisible(numeric);
    minTimeProxy->setVisible(time);
    maxTimeProxy->setVisible(time);
    if (minMaxEditable) {
        // updateSpinBoxDimensions() picks its scene rectangle by the same condition; if the two
        // differ, the view shows the wrong part of the scene.
        const qreal angle = (!isVertical() && verticalXTickTexts) ? -90 : 0;
        for (QGraphicsProxyWidget* proxy : {minSpinProxy, maxSpinProxy, minTimeProxy, maxTimeProxy})
            proxy->setRotation(angle);
    }
}

// ---------------------------------------------------------------------------
// XJQtAxis

bool XJQtAxis::minMaxEditable() const
{
    return d_func()->minMaxEditable;
}

void XJQtAxis::setMinMaxEditable(bool editable)
{
    Q_D(XJQtAxis);
    // Formats without an edit box refuse editing.
    if (editable && !isLabelFormatFloatingPointOrTimePlusMs()) {
        d->minMaxEditable = false;
        return;
    }
    if (editable && d->drawingRangeLimited) {
        // Cleared before the update, so that the drawing range is worked out without the limit.
        d->drawingRangeLimited = false;
        d->updateDrawMinMax();
    }
    // Set before the next call, which reads it to decide on the rotation.
    d->minMaxEditable = editable;
    d->setEditProxiesState();
    // The layout runs before placeEditFields(), which reads tick positions and labels.
    d->updatePositions(true, false);
    d->minView->setVisible(editable);
    d->maxView->setVisible(editable);
    if (editable)
        d->placeEditFields();
    update();
}

void XJQtAxis::setLabelColor(const QColor& color)
{
    Q_D(XJQtAxis);
    if (d->labelColor == color)
        return;
    d->labelColor = color;
    d->editorColorSet = true;
    // Boxes hidden at the moment are styled too, so a later change of label format shows the right
    // colour.
    for (QAbstractSpinBox* box :
         {static_cast<QAbstractSpinBox*>(d->minTimeEdit), static_cast<QAbstractSpinBox*>(d->maxTimeEdit),
          static_cast<QAbstractSpinBox*>(d->minSpinBox), static_cast<QAbstractSpinBox*>(d->maxSpinBox)})
        d->applyEditorStyle(box);
    update();
}
