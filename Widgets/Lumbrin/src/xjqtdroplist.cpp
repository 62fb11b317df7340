#include "Lumbrin/xjqtdroplist.h"
#include "xjqtdroplist_p.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QFocusEvent>
#include <QListView>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

namespace {
const char* const kArrowDown = ":/images/Arrow_down";
const char* const kArrowUp = ":/images/Arrow_up";
// The style sheets' arrow: "width: 18px; margin-right: 18px".
constexpr int kArrowWidth = 18;
constexpr int kArrowMargin = 18;
// "color: black" above colours the popup's entries in every state: a disabled
// entry would read like an enabled one.
const char* const kDisabledEntries = "QComboBox::item:disabled {color: #a0a0a0;}";
} // namespace

XJQtDropListPrivate::XJQtDropListPrivate(XJQtDropList* owner_)
    : QWidget(nullptr)
    , owner(owner_)
{
}

void XJQtDropListPrivate::applyNormalStyle()
{
    owner->setStyleSheet(
        QStringLiteral("QComboBox {color: black;font: 14px;background: #f6f6f6;border: 1px solid #cccccc;}"
                       "QComboBox::down-arrow {image: url(")
        + QLatin1String(kArrowDown)
        + QStringLiteral(".svg);width: 18px;height: 18px;margin-right: 18px;}QComboBox::down-arrow:on {image: url(")
        + QLatin1String(kArrowUp)
        + QStringLiteral(".svg);width: 18px;height: 18px;margin-right: 18px;}QComboBox::drop-down {border: 0px;}")
        + QLatin1String(kDisabledEntries));
    hoverStyleActive = false;
}

void XJQtDropListPrivate::applyHoverStyle()
{
    owner->setStyleSheet(
        QStringLiteral("QComboBox {color: black;font: 14px;background: #f6f6f6;border: 1px solid #cccccc;}"
                       "QComboBox:hover {color: black;font: 14px;background: #e4f0f9;border: 1px solid #077ad5;}"
                       "QComboBox::down-arrow {image: url(")
        + QLatin1String(kArrowDown)
        + QStringLiteral("_m.svg);width: 18px;height: 18px;margin-right: 18px;}QComboBox::down-arrow:on {image: url(")
        + QLatin1String(kArrowUp)
        + QStringLiteral("_m.svg);width: 18px;height: 18px;margin-right: 18px;}QComboBox::down-arrow:hover{image: url(")
        + QLatin1String(kArrowDown)
        + QStringLiteral("_m.svg);width: 18px;height: 18px;margin-right: 18px;}QComboBox::drop-down {border: 0px;}")
        + QLatin1String(kDisabledEntries));
    hoverStyleActive = true;
}

XJQtDropList::XJQtDropList(QWidget* parent)
    : QComboBox(parent)
    , d_ptr(new XJQtDropListPrivate(this))
{
    Q_D(XJQtDropList);
    // Hover events drive the blue look, so make sure they are delivered.
    setAttribute(Qt::WA_Hover, true);
    setContextMenuPolicy(Qt::NoContextMenu);
    setIconSize(QSize(24, 16));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    if (auto* list = qobject_cast<QListView*>(view()))
        list->setSpacing(2);
    d->applyNormalStyle();
}

XJQtDropList::~XJQtDropList()
{
    delete d_ptr;
}

QStringList XJQtDropList::options() const
{
    QStringList list;
    for (int i = 0; i < count(); ++i)
        list << itemText(i);
    return list;
}

void XJQtDropList::setOptions(const QStringList& options)
{
    const bool wasBlocked = blockSignals(true);
    clear();
    insertItems(0, options);
    blockSignals(wasBlocked);
}

QSize XJQtDropList::sizeHint() const
{
    return QSize(125, 25);
}

QSize XJQtDropList::minimumSizeHint() const
{
    return sizeHint();
}

bool XJQtDropList::event(QEvent* e)
{
    Q_D(XJQtDropList);
    bool leftByPopup = false;
    if (e->type() == QEvent::FocusIn && static_cast<QFocusEvent*>(e)->reason() == Qt::PopupFocusReason)
        leftByPopup = !rect().contains(mapFromGlobal(QCursor::pos()));

    if (e->type() == QEvent::HoverEnter && !d->hoverStyleActive) {
        d->applyHoverStyle();
        return QComboBox::event(e);
    }
    if ((e->type() == QEvent::HoverLeave || leftByPopup) && d->hoverStyleActive)
        d->applyNormalStyle();
    return QComboBox::event(e);
}

void XJQtDropList::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));

    QStyleOptionComboBox comboOption;
    initStyleOption(&comboOption);
    painter.drawComplexControl(QStyle::CC_ComboBox, comboOption);

    if (currentIndex() < 0 && !placeholderText().isEmpty()) {
        comboOption.palette.setBrush(QPalette::ButtonText, comboOption.palette.placeholderText());
        comboOption.currentText = placeholderText();
    }

    // The text sits centred in the edit field like a push-button label; item
    // icons beside a text appear only in the popup.
    QStyleOptionButton buttonOption;
    buttonOption.initFrom(this);
    buttonOption.rect = style()->subControlRect(QStyle::CC_ComboBox, &comboOption, QStyle::SC_ComboBoxEditField, this);
    // The arrow is drawn 18 px wide, 18 px from the right edge: the text ends before it, and a
    // text too long for the rest is elided rather than run under the arrow.
    const int arrowLeft = width() - 1 - kArrowMargin - kArrowWidth;
    if (buttonOption.rect.right() > arrowLeft - 2)
        buttonOption.rect.setRight(arrowLeft - 2);
    buttonOption.text =
        fontMetrics().elidedText(comboOption.currentText, Qt::ElideRight, std::max(0, buttonOption.rect.width() - 4));
    // An entry that is only a picture (a flag) would leave the closed box blank.
    if (buttonOption.text.isEmpty() && !comboOption.currentIcon.isNull()) {
        buttonOption.icon = comboOption.currentIcon;
        buttonOption.iconSize = iconSize();
    }
    painter.drawControl(QStyle::CE_PushButtonLabel, buttonOption);
}
