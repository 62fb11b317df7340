/*
 * Implements a sliding on/off switch on top of a checkable button, with a caption on either side
 * of the track. A toggle computes the knob's new resting position and starts a short animation,
 * whose steps go through the switchPos property and trigger repaints. syncWithButton() brings the
 * cached texts, font and position in line with the button; painting calls it first, so changes
 * made through the base class are picked up there.
 */
#include "Lumbrin/xjqtswitch.h"
#include "xjqtswitch_p.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

XJQtSwitchPrivate::XJQtSwitchPrivate(XJQtSwitch* owner_)
    : QObject(nullptr)
    , owner(owner_)
    , preparedFont(owner_->font())
{
    // Both texts are prepared before the first width is read, because the knob's starting position
    // depends on it.
    setStaticText(textLeft, QString());
    setStaticText(textRight, QString());
    m_switchPos = int(textLeft.size().width() + spacingLeft);
    trackWidth = 3 * owner->fontMetrics().height();
    animation = new QPropertyAnimation(this, "switchPos", this);
    // A toggle during a running slide leaves the knob where it was; once the
    // slide ends, put it where the state says.
    connect(animation, &QAbstractAnimation::finished, this, [this] { syncWithButton(true); });
}

void XJQtSwitchPrivate::setSwitchPos(int pos)
{
    // Unchanged positions send no signal, so animation steps that round to the same pixel cause no
    // repaint.
    if (pos == m_switchPos)
        return;
    m_switchPos = pos;
    emit switchPosChanged();
}

// Plain text, as the button's own text is; measured in the button's font.
void XJQtSwitchPrivate::setStaticText(QStaticText& target, const QString& text)
{
    target.setTextFormat(Qt::PlainText);
    target.setText(text);
    target.prepare(QTransform(), preparedFont);
}

void XJQtSwitchPrivate::syncWithButton(bool requestRepaint)
{
    // A QStaticText is measured for the font it was prepared with, so a new font means preparing
    // both texts again before their widths are used.
    if (owner->font() != preparedFont) {
        preparedFont = owner->font();
        textLeft.prepare(QTransform(), preparedFont);
        textRight.prepare(QTransform(), preparedFont);
    }
    if (textLeft.text() != owner->text())
        setStaticText(textLeft, owner->text());
    // While a slide runs, the animation owns the position. At rest the field is written directly,
    // not through setSwitchPos(), so no signal goes out and a sync made while painting schedules
    // no further paint. With no left text and a track of 48, off gives 2 + 2 = 4 and on gives 2 +
    // 24 + 2 = 28.
    if (animation->state() != QAbstractAnimation::Running) {
        const double left = textLeft.size().width() + spacingLeft;
        m_switchPos = owner->isChecked() ? int(left + trackWidth / 2 + 2) : int(left + 2);
    }
    if (requestRepaint) {
        owner->updateGeometry();
        owner->update();
    }
}

void XJQtSwitchPrivate::animateToggle()
{
    // The old position must be read before the sync, which moves a resting knob straight to its
    // target. Both ends are then known, such as 4 and 28, and the animation starts again from the
    // old one.
    const int from = m_switchPos;
    syncWithButton(true);
    const int to = m_switchPos;
    animation->setDuration(50);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->start();
}

XJQtSwitch::XJQtSwitch(QWidget* parent)
    : QAbstractButton(parent)
    , d_ptr(new XJQtSwitchPrivate(this))
{
    Q_D(XJQtSwitch);
    // The private object is the context of this connection, so deleting it also ends the
    // connection.
    connect(this, &QAbstractButton::toggled, d, [d](bool) { d->animateToggle(); });
    connect(d, &XJQtSwitchPrivate::switchPosChanged, this, QOverload<>::of(&QWidget::update));
    setCheckable(true);
}

XJQtSwitch::~XJQtSwitch()
{
    delete d_ptr;
}

QString XJQtSwitch::textRight() const
{
    Q_D(const XJQtSwitch);
    return d->textRight.text();
}

void XJQtSwitch::setTextRight(QString text)
{
    Q_D(XJQtSwitch);
    if (d->textRight.text() == text)
        return;
    d->setStaticText(d->textRight, text);
    d->syncWithButton(true);
}

bool XJQtSwitch::hitButton(const QPoint& pos) const
{
    // The captions count as part of the button: a click on them toggles it like a click on the
    // track.
    return rect().contains(pos);
}

QSize XJQtSwitch::sizeHint() const
{
    Q_D(const XJQtSwitch);
    const QFontMetrics fm = fontMetrics();
    // Sums texts, gaps and track. With no left text, a track of 48 and a right text 30 wide this
    // gives 84, while the position used in painting ends at 3 + 48 + 4 + 30 = 85, so the larger
    // value below wins.
    int w = int(d->textRight.size().width()
                + (d->spacingRight + d->spacingLeft + fm.horizontalAdvance(text()) + d->trackWidth) + 2);
    if (!d->textRight.text().isEmpty()) {
        // The right text starts where paintEvent puts it and keeps its last pixel column.
        const double x0 = d->textLeft.size().width() + d->spacingLeft + 1;
        const double end = int(x0) + d->trackWidth + d->spacingRight + 2 + d->textRight.size().width();
        w = std::max(w, int(std::ceil(end)));
    }
    return QSize(w, fm.height());
}

QSize XJQtSwitch::minimumSizeHint() const
{
    return sizeHint();
}

void XJQtSwitch::paintEvent(QPaintEvent*)
{
    Q_D(XJQtSwitch);
    // Has to come before any drawing: the width of the left text places the track and the right
    // text.
    d->syncWithButton(false);

    QPainter p(this);
    const int fh = fontMetrics().height();
    p.drawStaticText(1, 0, d->textLeft);

    p.save();
    p.setPen(QColor(112, 112, 112));
    p.setBrush(Qt::white);
    const int x0 = int(d->textLeft.size().width() + d->spacingLeft + 1);
    p.drawRect(x0, 0, d->trackWidth, fh - 1);

    p.setPen(Qt::NoPen);
    p.setBrush(isEnabled() ? QColor(0, 100, 175) : palette().color(QPalette::Disabled, QPalette::ButtonText));
    // Starting at row 1 with a height of fh - 2 leaves the track's top and bottom outline visible.
    p.drawRect(d->m_switchPos, 1, d->trackWidth / 2, fh - 2);
    p.restore();

    p.drawStaticText(d->spacingRight + 2 + d->trackWidth + x0, 0, d->textRight);
}
