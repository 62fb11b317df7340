/*
 * Shows a colour as a swatch icon on a tool button and opens a colour dialog on a click. The
 * dialog's result passes through setColor(), which stores it and redraws the swatch. colorChanged
 * is emitted on that dialog path alone, so a colour set by code raises no signal here.
 */
#include "Lumbrin/xjqtcolorbutton.h"
#include "xjqtcolorbutton_p.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

XJQtColorButtonPrivate::XJQtColorButtonPrivate(XJQtColorButton* owner_)
    : QObject(nullptr)
    , owner(owner_)
{
}

void XJQtColorButtonPrivate::chooseColor()
{
    const QColorDialog::ColorDialogOptions options =
        hasAlphaChannel ? QColorDialog::ShowAlphaChannel : QColorDialog::ColorDialogOptions();
    const QColor chosen = QColorDialog::getColor(color, owner, QString(), options);
    // A cancelled dialog returns an invalid colour.
    if (!chosen.isValid())
        return;
    // Stored before the signal, so a receiver reading color() gets the new value.
    owner->setColor(chosen);
    emit owner->colorChanged(chosen);
}

XJQtColorButton::XJQtColorButton(QWidget* parent)
    : QToolButton(parent)
    , d_ptr(new XJQtColorButtonPrivate(this))
{
    Q_D(XJQtColorButton);
    setColor(Qt::white);
    connect(this, &QToolButton::clicked, d, &XJQtColorButtonPrivate::chooseColor);
}

XJQtColorButton::~XJQtColorButton()
{
    delete d_ptr;
}

QColor XJQtColorButton::color() const
{
    Q_D(const XJQtColorButton);
    return d->color;
}

bool XJQtColorButton::hasAlphaChannel() const
{
    Q_D(const XJQtColorButton);
    return d->hasAlphaChannel;
}

void XJQtColorButton::setHasAlphaChannel(bool hasAlpha)
{
    Q_D(XJQtColorButton);
    d->hasAlphaChannel = hasAlpha;
}

void XJQtColorButton::setColor(const QColor& color)
{
    Q_D(XJQtColorButton);
    if (!color.isValid())
        return;
    d->color = color;

    // An icon size of 16 by 16 gives a 14 by 14 swatch; at 2 pixels or less nothing is left to
    // paint on.
    const QSize swatchSize = iconSize() - QSize(2, 2);
    if (swatchSize.isEmpty()) {
        setIcon(QIcon());
        return;
    }
    QPixmap swatch(swatchSize);
    swatch.fill(color);
    QPainter painter(&swatch);
    painter.setPen(QColor(0, 0, 0, 128));
    // An outline covers one pixel more than the width given, hence the minus one.
    painter.drawRect(0, 0, swatch.width() - 1, swatch.height() - 1);
    painter.end();
    setIcon(QIcon(swatch));
}

void XJQtColorButton::showEvent(QShowEvent* event)
{
    Q_D(XJQtColorButton);
    // The icon size in force may have changed since the last swatch was drawn.
    setColor(d->color);
    QToolButton::showEvent(event);
}
