/*
 * Draws a rounded frame whose top line runs through the middle of a combo box, and hosts one
 * exchangeable content widget inside it. The private object builds the combo box and the layouts;
 * the public constructor then stacks the title row over the container row. Frame width and corner
 * radius feed both the painting and the layout margins, so their setters recompute the margins
 * before asking for a repaint.
 */
#include "Lumbrin/xjqtgroupboxcombo.h"
#include "xjqtgroupboxcombo_p.h"

#include <QPainter>

XJQtGroupBoxComboPrivate::XJQtGroupBoxComboPrivate(XJQtGroupBoxCombo* owner_)
    : QWidget(nullptr)
    , owner(owner_)
    , mainLayout(new QVBoxLayout(owner_))
    , containerLayout(new LiftedBoxLayout())
    , titleRow(new QHBoxLayout())
    , comboBox(new QComboBox(owner_))
    , leftSpacer(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Minimum))
    , rightSpacer(new QSpacerItem(20, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum))
{
}

void XJQtGroupBoxComboPrivate::updateContainerMargins()
{
    // With a 30 px high combo box and width and radius 1, side is int(1.5) = 1 and top is
    // int(-13.5) = -13, so the container is lifted by 13 px.
    const double w = frameWidth;
    const double r = borderRadius;
    const int h = comboBox->height();
    const int side = int(r * 0.5 + w);
    // Normally negative: lifts the container to just under the frame's top line,
    // which runs through the middle of the combo box.
    const int top = int(w - h * 0.5 + r * 0.5);
    containerLayout->setContentsMargins(side, top, side, side);
    containerLayout->setLift(top < 0 ? -top : 0);
    // The lifted content reaches behind the lower half of the combo box, which stays on top.
    comboBox->raise();
}

XJQtGroupBoxCombo::XJQtGroupBoxCombo(QWidget* parent)
    : QWidget(parent)
    , d_ptr(new XJQtGroupBoxComboPrivate(this))
{
    Q_D(XJQtGroupBoxCombo);
    // Focus given to the group box goes to the combo box.
    setFocusProxy(d->comboBox);

    d->titleRow->addItem(d->leftSpacer);
    d->titleRow->addWidget(d->comboBox);
    d->titleRow->addItem(d->rightSpacer);
    d->titleRow->setContentsMargins(0, 0, 0, 0);

    // addLayout hands both rows to mainLayout. The order matters: setContainerWidget sets the
    // stretch by index, 0 for the title row and 1 for the container.
    d->mainLayout->addLayout(d->titleRow);
    d->mainLayout->addLayout(d->containerLayout);
    d->mainLayout->setContentsMargins(0, 0, 0, 0);
    d->mainLayout->setSpacing(0);

    connect(d->comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &XJQtGroupBoxCombo::currentIndexChanged);
}

XJQtGroupBoxCombo::~XJQtGroupBoxCombo()
{
    // The private widget has no Qt parent, so nothing else deletes it.
    delete d_ptr;
}

QComboBox* XJQtGroupBoxCombo::comboBox() const
{
    Q_D(const XJQtGroupBoxCombo);
    return d->comboBox;
}

QStringList XJQtGroupBoxCombo::comboBoxItems() const
{
    Q_D(const XJQtGroupBoxCombo);
    QStringList items;
    for (int i = 0; i < d->comboBox->count(); ++i)
        items << d->comboBox->itemText(i);
    return items;
}

void XJQtGroupBoxCombo::setComboBoxItems(const QStringList& items)
{
    Q_D(XJQtGroupBoxCombo);
    // Blocked so that clearing and refilling does not emit currentIndexChanged; callers that
    // depend on the index must read it afterwards.
    d->comboBox->blockSignals(true);
    d->comboBox->clear();
    d->comboBox->insertItems(0, items);
    d->comboBox->blockSignals(false);
}

void XJQtGroupBoxCombo::setContainerWidget(QWidget* widget)
{
    Q_D(XJQtGroupBoxCombo);
    // container is a QPointer and reads as null once the widget is destroyed. removeWidget only
    // takes the old widget out of the layout and does not delete it.
    if (d->container)
        d->containerLayout->removeWidget(d->container);
    d->container = widget;
    if (widget) {
        widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        d->containerLayout->addWidget(widget);
    }
    d->updateContainerMargins();
    // The title row keeps its own height and the container takes all the remaining space.
    d->mainLayout->setStretch(0, 0);
    d->mainLayout->setStretch(1, 1);
}

QColor XJQtGroupBoxCombo::frameColor() const
{
    Q_D(const XJQtGroupBoxCombo);
    return d->frameColor;
}

double XJQtGroupBoxCombo::frameWidth() const
{
    Q_D(const XJQtGroupBoxCombo);
    return d->frameWidth;
}

double XJQtGroupBoxCombo::borderRadius() const
{
    Q_D(const XJQtGroupBoxCombo);
    return d->borderRadius;
}

void XJQtGroupBoxCombo::setFrameColor(const QColor& color)
{
    Q_D(XJQtGroupBoxCombo);
    d->frameColor = color;
    update();
}

void XJQtGroupBoxCombo::setFrameWidth(double width)
{
    Q_D(XJQtGroupBoxCombo);
    d->frameWidth = width;
    d->updateContainerMargins();
    update();
}

void XJQtGroupBoxCombo::setBorderRadius(double radius)
{
    Q_D(XJQtGroupBoxCombo);
    d->borderRadius = radius;
    // Keeps the combo box clear of the rounded corner: a radius of 10 gives spacers of 30 px.
    const int spacer = int(radius + 20);
    d->leftSpacer->changeSize(spacer, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
    d->rightSpacer->changeSize(spacer, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    // changeSize alone does not make the layout recompute, so the row is invalidated.
    d->titleRow->invalidate();
    d->updateContainerMargins();
    update();
}

QSize XJQtGroupBoxCombo::sizeHint() const
{
    return QSize(350, 350);
}

QSize XJQtGroupBoxCombo::minimumSizeHint() const
{
    return sizeHint();
}

void XJQtGroupBoxCombo::paintEvent(QPaintEvent*)
{
    Q_D(const XJQtGroupBoxCombo);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double w = d->frameWidth;
    painter.setPen(QPen(QBrush(d->frameColor), w, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);

    QRectF frame = QRectF(rect());
    // The pen is centred on the path, so each side is inset by half its width. With width 2 and a
    // 30 px combo box the top lies at 1 + 15 = 16 and the left side at 1.
    frame.setTop(frame.top() + w * 0.5 + d->comboBox->height() * 0.5);
    frame.setRight(frame.right() - w * 0.5);
    frame.setLeft(frame.left() + w * 0.5);
    frame.setBottom(frame.bottom() - w * 0.5);
    painter.drawRoundedRect(frame, d->borderRadius, d->borderRadius, Qt::AbsoluteSize);
}
