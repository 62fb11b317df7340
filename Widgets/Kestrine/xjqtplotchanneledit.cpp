/*
 * Builds a small frame with a checkable button, a name label and a hidden colour button, and keeps
 * it in step with one bound channel. Clicks go out to the channel through onVisibilityClicked and
 * onColorClicked; the channel's show and hide events come back through an event filter that only
 * sets check states. Binding copies the channel's line colour and display selection into the
 * frame, while setChannelColor and setChannelVisible leave the channel untouched. The channel sits
 * in a guarded pointer that is tested before a call is made through it.
 */
#include "xjqtplotchanneledit.h"
#include "xjqtplotchanneledit_p.h"

#include <QColorDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

XJQtPlotChannelEditPrivate::XJQtPlotChannelEditPrivate(XJQtPlotChannelEdit* q)
    : q_ptr(q)
{
}

XJQtPlotChannelEdit::XJQtPlotChannelEdit(const QString& name, QWidget* parent)
    : QFrame(parent)
    , d_ptr(new XJQtPlotChannelEditPrivate(this))
{
    Q_D(XJQtPlotChannelEdit);
    d->visibilityButton = new QPushButton(this);
    d->visibilityButton->setCheckable(true);
    d->layout = new QGridLayout(this);
    d->layout->setContentsMargins(0, 0, 0, 0);
    d->colorButton = new QPushButton(this);
    d->colorButton->setObjectName(QStringLiteral("colorBox"));
    d->colorButton->hide();
    d->colorSwatch = new QWidget(d->colorButton);
    auto* swatchLayout = new QGridLayout(d->colorButton);
    swatchLayout->setContentsMargins(6, 6, 6, 6);
    swatchLayout->setSpacing(0);
    swatchLayout->addWidget(d->colorSwatch);
    d->nameLabel = new QLabel(this);
    d->nameLabel->setObjectName(QStringLiteral("label"));
    d->layout->addWidget(d->visibilityButton, 0, 0);
    d->layout->addWidget(d->nameLabel, 0, 1);
    d->layout->addWidget(d->colorButton, 1, 0);

    // A square of one large text line.
    QFont large = d->nameLabel->font();
    // The size is set on a copy of the font, so the label itself keeps its own size.
    large.setPointSize(14);
    const int side = QFontMetrics(large).height();
    d->visibilityButton->setMaximumWidth(side);
    d->visibilityButton->setMaximumHeight(side);

    d->nameLabel->setText(name);
    connect(d->visibilityButton, &QPushButton::clicked, this, &XJQtPlotChannelEdit::onVisibilityClicked);
    connect(d->colorButton, &QPushButton::clicked, this, &XJQtPlotChannelEdit::onColorClicked);
    // Has to follow the creation of visibilityButton and colorSwatch, because it writes the style
    // sheets of both.
    setChannelColor(QColor(0, 0, 0, 255));
    update();
}

XJQtPlotChannelEdit::XJQtPlotChannelEdit(QWidget* parent)
    : XJQtPlotChannelEdit(QStringLiteral("Unnamed Channel"), parent)
{
}

XJQtPlotChannelEdit::~XJQtPlotChannelEdit()
{
    // The channel can outlive this frame, so the filter comes off while d still names the channel.
    // The buttons and the label are child widgets and are deleted by the QWidget base, not through
    // d.
    Q_D(XJQtPlotChannelEdit);
    if (d->plotChannel)
        d->plotChannel->removeEventFilter(this);
    delete d_ptr;
}

void XJQtPlotChannelEdit::setChannelColor(QColor color)
{
    Q_D(XJQtPlotChannelEdit);
    d->channelColor = color;
    // Alpha stays in channelColor but is left out of the text: QColor(255, 0, 0, 128) gives
    // "rgb(255, 0, 0)", so button and swatch are painted opaque.
    d->colorText = QStringLiteral("rgb(%1, %2, %3)").arg(color.red()).arg(color.green()).arg(color.blue());
    d->visibilityButton->setStyleSheet(QStringLiteral("QPushButton {background-color: ") + d->colorText
                                       + QStringLiteral(";border-width: 2px;border-radius: 5px;border-color: ")
                                       + d->colorText
                                       + QStringLiteral(";border-style: solid;padding: 6px;margin: 1px}"
                                                        "QPushButton:!checked {background-color: white;}"));
    d->colorSwatch->setStyleSheet(QStringLiteral("QWidget {background: ") + d->colorText + QStringLiteral(";}"));
    update();
}

QColor XJQtPlotChannelEdit::channelColor() const
{
    return d_func()->channelColor;
}

void XJQtPlotChannelEdit::setChannelName(const QString& name)
{
    d_func()->nameLabel->setText(name);
}
QString XJQtPlotChannelEdit::channelName() const
{
    return d_func()->nameLabel->text();
}

void XJQtPlotChannelEdit::setChannelVisible(bool visible)
{
    d_func()->visibilityButton->setChecked(visible);
}
bool XJQtPlotChannelEdit::channelVisible() const
{
    return d_func()->visibilityButton->isChecked();
}

void XJQtPlotChannelEdit::setPlotChannel(XJQtBaseChannel* channel)
{
    Q_D(XJQtPlotChannelEdit);
    if (d->plotChannel)
        d->plotChannel->removeEventFilter(this);
    // A null channel stops here: the frame is unbound but still shows the last colour and check
    // state.
    d->plotChannel = nullptr;
    if (!channel)
        return;
    setChannelColor(channel->lineColor());
    // setChecked() does not emit clicked, so copying the state in does not run onVisibilityClicked
    // and call back into the channel.
    d->visibilityButton->setChecked(channel->isSelectedForDisplay());
    channel->installEventFilter(this);
    d->plotChannel = channel;
}

bool XJQtPlotChannelEdit::eventFilter(QObject* watched, QEvent* event)
{
    Q_D(XJQtPlotChannelEdit);
    if (qobject_cast<XJQtBaseChannel*>(watched)) {
        if (event->type() == QEvent::Show) {
            d->visibilityButton->setChecked(true);
            d->colorButton->setChecked(true);
        } else if (event->type() == QEvent::Hide) {
            d->visibilityButton->setChecked(false);
            d->colorButton->setChecked(false);
        }
    }
    // False passes the event on, so the channel still handles its own show and hide.
    return false;
}

void XJQtPlotChannelEdit::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
}

void XJQtPlotChannelEdit::onVisibilityClicked()
{
    Q_D(XJQtPlotChannelEdit);
    // A checkable button flips before it emits clicked, so isChecked() is already the new state
    // here.
    if (d->plotChannel)
        d->plotChannel->setVisible(d->visibilityButton->isChecked());
}

void XJQtPlotChannelEdit::onColorClicked()
{
    Q_D(XJQtPlotChannelEdit);
    const QColor color = QColorDialog::getColor(Qt::white, nullptr, QString());
    // A cancelled dialog answers an invalid colour: nothing was chosen.
    if (!color.isValid())
        return;
    // The dialog runs its own event loop, in which the bound channel may be deleted; plotChannel
    // is therefore tested after the dialog and not before it.
    setChannelColor(color);
    if (d->plotChannel)
        d->plotChannel->setLineColor(color);
}
