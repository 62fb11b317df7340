/*
 * Shows a number as two labels in a row, the minus sign in one and the magnitude or a free text in
 * the other, followed by a spacer. The form builds these three items in a fixed order and the
 * alignment code addresses them by index, so both must change together. Setters record the request
 * in the private object and then update the labels, while the value getters read the request back.
 * The width of the sign column is measured from a minus and also sizes the spacer used for
 * centring. Font changes and resizes lead back to these calculations.
 */
#include "Lumbrin/xjqtnumberlabel.h"
#include "xjqtnumberlabel_p.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

void XJQtNumberLabelForm::setupUi(QWidget* form)
{
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("XJQtNumberLabel"));
    form->resize(563, 244);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    policy.setHorizontalStretch(0);
    policy.setVerticalStretch(0);
    policy.setHeightForWidth(form->sizePolicy().hasHeightForWidth());
    form->setSizePolicy(policy);
    form->setMinimumSize(QSize(30, 0));

    horizontalLayout_2 = new QHBoxLayout(form);
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);

    labelSign = new QLabel(form);
    labelSign->setObjectName(QStringLiteral("labelSign"));
    QSizePolicy signPolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
    signPolicy.setHeightForWidth(labelSign->sizePolicy().hasHeightForWidth());
    labelSign->setSizePolicy(signPolicy);
    labelSign->setMinimumSize(QSize(0, 0));
    labelSign->setMaximumSize(QSize(16777215, 16777215));
    labelSign->setLineWidth(1);
    labelSign->setAlignment(Qt::AlignCenter);
    horizontalLayout_2->addWidget(labelSign);

    labelValue = new QLabel(form);
    labelValue->setObjectName(QStringLiteral("labelValue"));
    horizontalLayout_2->addWidget(labelValue);

    // The layout owns the spacer once it is added; the pointer is kept so that alignment and
    // resizing can change its size later.
    horizontalSpacer = new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_2->addItem(horizontalSpacer);

    // Indices follow the order of insertion: 0 is the sign, 1 the value, 2 the spacer.
    // setHorizontalAlignment relies on the same numbering.
    horizontalLayout_2->setStretch(1, 1);
    horizontalLayout_2->setStretch(2, 1);

    retranslateUi(form);
    // Finds children by object name, so it has to run after they have been created and named.
    QMetaObject::connectSlotsByName(form);
}

void XJQtNumberLabelForm::retranslateUi(QWidget* form)
{
    form->setWindowTitle(QCoreApplication::translate("XJQtNumberLabel", "Form", nullptr));
    labelSign->setText(QCoreApplication::translate("XJQtNumberLabel", "-", nullptr));
    labelValue->setText(QCoreApplication::translate("XJQtNumberLabel", "TextLabel", nullptr));
}

XJQtNumberLabelPrivate::XJQtNumberLabelPrivate(XJQtNumberLabel* owner_)
    : QWidget(nullptr)
    , owner(owner_)
{
}

XJQtNumberLabel::XJQtNumberLabel(QWidget* parent)
    : QWidget(parent)
    , d_ptr(new XJQtNumberLabelPrivate(this))
    , ui(new XJQtNumberLabelForm)
{
    // Must come first: every setter below writes to the labels or the layout created here.
    ui->setupUi(this);
    setValue(0.0, 2);
    setHorizontalSpacing(0);
    setMinimumSignWidth(0);
    setHorizontalAlignment(LEFT);
    setTextColor(QColor(0, 0, 0, 255));
    // Replaces the 0 set above by the measured width of a minus, now that the labels carry their
    // style sheets.
    updateMinimumSignWidth();
}

XJQtNumberLabel::~XJQtNumberLabel()
{
    // Frees only the struct of pointers; the labels are children of this widget and go with it.
    // The private object has no parent, so it needs its own delete.
    delete ui;
    delete d_ptr;
}

void XJQtNumberLabel::setValue(double value)
{
    Q_D(XJQtNumberLabel);
    setValue(value, d->precision);
}

void XJQtNumberLabel::setValue(double value, int precision)
{
    Q_D(XJQtNumberLabel);
    d->precision = precision;
    // The signed value is kept, while the labels split it: -3.14159 with precision 2 gives "-" and
    // "3.14", with the decimal separator of the widget's locale.
    d->value = value;
    // The sign follows the value, not its rounded text: -0.004 keeps its minus.
    ui->labelSign->setText(value < 0 ? QStringLiteral("-") : QString());
    ui->labelValue->setText(locale().toString(std::fabs(value), 'f', precision));
}

void XJQtNumberLabel::setValue(double value, int precision, const QString& unit)
{
    Q_D(XJQtNumberLabel);
    d->precision = precision;
    d->value = value;
    ui->labelSign->setText(value < 0 ? QStringLiteral("-") : QString());
    // The unit follows the digits without a space and is not stored, so a later call without a
    // unit shows the bare number.
    ui->labelValue->setText(locale().toString(std::fabs(value), 'f', precision) + unit);
}

void XJQtNumberLabel::setValue(const QString& text, double value, int precision)
{
    Q_D(XJQtNumberLabel);
    d->value = value;
    d->precision = precision;
    // The text stands for the whole display, so no sign is put before it even when the value is
    // negative; the value is still kept for getValue.
    ui->labelSign->setText(QString());
    ui->labelValue->setText(text);
}

void XJQtNumberLabel::setPrecision(int precision)
{
    Q_D(XJQtNumberLabel);
    // Formats the stored value anew, which replaces a free text or a unit by the plain number.
    setValue(d->value, precision);
}

void XJQtNumberLabel::setHorizontalAlignment(HORIZONTAL_ALIGNMENT alignment)
{
    Q_D(XJQtNumberLabel);
    d->alignment = alignment;
    QHBoxLayout* row = ui->horizontalLayout_2;
    switch (alignment) {
    case CENTER:
        // Equal stretch on both outer columns and none on the value keeps the value in the middle.
        row->setStretch(0, 1);
        row->setStretch(1, 0);
        row->setStretch(2, 1);
        ui->labelSign->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ui->labelValue->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // As wide as the sign column, so the digits stay centred with or without a sign.
        ui->horizontalSpacer->changeSize(int(d->minimumSignWidth), 0, QSizePolicy::Expanding, QSizePolicy::Fixed);
        break;
    case RIGHT:
        row->setStretch(0, 1);
        row->setStretch(1, 1);
        row->setStretch(2, 0);
        ui->labelSign->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The value takes just its hinted width and the spacer shrinks to nothing, so the digits
        // end at the right edge and the sign column absorbs the spare room.
        ui->labelValue->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        ui->horizontalSpacer->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
        break;
    case LEFT:
    default:
        // An unknown enum value is stored as LEFT too, so that the getter and resizeEvent agree
        // with what is laid out.
        d->alignment = LEFT;
        row->setStretch(0, 0);
        row->setStretch(1, 1);
        row->setStretch(2, 1);
        ui->labelSign->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        ui->labelValue->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        ui->horizontalSpacer->changeSize(0, 0, QSizePolicy::Expanding, QSizePolicy::Fixed);
        break;
    }
    // A layout does not notice changeSize on its spacer; without this call it would go on using
    // the cached sizes.
    row->invalidate();
}

void XJQtNumberLabel::setMinimumSignWidth(double width)
{
    Q_D(XJQtNumberLabel);
    d->minimumSignWidth = width;
    // The label gets whole pixels, the getter returns the width as given: 6.8 sets 6 and reads
    // back 6.8.
    ui->labelSign->setMinimumWidth(int(width));
    // Applied again because the CENTER spacer copies the sign width.
    setHorizontalAlignment(d->alignment);
}

void XJQtNumberLabel::setHorizontalSpacing(double spacing)
{
    Q_D(XJQtNumberLabel);
    d->horizontalSpacing = spacing;
    ui->horizontalLayout_2->setSpacing(int(spacing));
}

void XJQtNumberLabel::setFont(const QFont& font)
{
    Q_D(XJQtNumberLabel);
    d->font = font;
    ui->labelSign->setFont(font);
    ui->labelValue->setFont(font);
}

namespace {

// Weighted sum of the linearized channels, from 0 for black to 1 for white. The weights add up to
// 1.
double relativeLuminance(const QColor& c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // Symmetric in its arguments, from 1 for equal luminance to 21 for black on white. The 0.05
    // also keeps the divisor above zero for black.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

QColor XJQtNumberLabel::legibleColor(const QColor& color, const QColor& background)
{
    // A light colour (a yellow channel) on a light background is darkened, hue kept, until it
    // reads as large text does (contrast 3:1); darker colours stay as given.
    const double wanted = 3.0;
    QColor shown = color;
    shown.setAlpha(255);
    // Contrast is judged on an opaque copy, but a colour that needs no change is returned with its
    // own alpha.
    if (!color.isValid() || relativeLuminance(background) < 0.5 || contrastRatio(shown, background) >= wanted)
        return color;
    // Scaling all channels by one factor keeps their proportions. Pure yellow on white starts near
    // 1.07 and passes 3 after ten steps, with red and green at about 0.6. The step limit ends the
    // loop in any case.
    for (int step = 0; step < 100 && contrastRatio(shown, background) < wanted; ++step)
        shown = QColor::fromRgbF(shown.redF() * 0.95, shown.greenF() * 0.95, shown.blueF() * 0.95);
    return shown;
}

void XJQtNumberLabel::setTextColor(const QColor& color)
{
    Q_D(XJQtNumberLabel);
    d->textColor = color;
    // The label stands on the window or a view's base colour, whichever is lighter.
    const QColor window = palette().color(QPalette::Window);
    const QColor base = palette().color(QPalette::Base);
    const QColor background = relativeLuminance(window) > relativeLuminance(base) ? window : base;
    // The palette is read only here, at the time of the call. name() gives the colour without
    // alpha, and the colour stored above stays the requested one.
    const QString sheet = QStringLiteral("color: %1;").arg(legibleColor(color, background).name());
    ui->labelSign->setStyleSheet(sheet);
    ui->labelValue->setStyleSheet(sheet);
}

void XJQtNumberLabel::updateMinimumSignWidth()
{
    Q_D(XJQtNumberLabel);
    // The sign label may be empty at this moment, so a minus is put in for measuring and the
    // former text is restored at the end.
    const QString remembered = ui->labelSign->text();
    ui->labelSign->setText(QStringLiteral("-"));
    const int w = ui->labelSign->minimumSizeHint().width();
    d->minimumSignWidth = w;
    ui->labelSign->setMinimumWidth(w);
    setHorizontalAlignment(d->alignment);
    ui->labelSign->setText(remembered);
}

double XJQtNumberLabel::getValue() const
{
    Q_D(const XJQtNumberLabel);
    return d->value;
}

int XJQtNumberLabel::getPrecision() const
{
    Q_D(const XJQtNumberLabel);
    return d->precision;
}

XJQtNumberLabel::HORIZONTAL_ALIGNMENT XJQtNumberLabel::getHorizontalAlignment() const
{
    Q_D(const XJQtNumberLabel);
    return d->alignment;
}

double XJQtNumberLabel::getMinimumSignWidth() const
{
    Q_D(const XJQtNumberLabel);
    return d->minimumSignWidth;
}

double XJQtNumberLabel::getHorizontalSpacing() const
{
    Q_D(const XJQtNumberLabel);
    return d->horizontalSpacing;
}

QFont XJQtNumberLabel::getFont() const
{
    Q_D(const XJQtNumberLabel);
    return d->font;
}

QColor XJQtNumberLabel::getTextColor() const
{
    Q_D(const XJQtNumberLabel);
    return d->textColor;
}

QLabel* XJQtNumberLabel::getSignLabel() const
{
    return ui->labelSign;
}

QLabel* XJQtNumberLabel::getTextLabel() const
{
    return ui->labelValue;
}

QSize XJQtNumberLabel::minimumSizeHint() const
{
    // Counts the two labels only; layout spacing and the spacer are left out.
    const QSize sign = ui->labelSign->minimumSizeHint();
    const QSize value = ui->labelValue->minimumSizeHint();
    return QSize(sign.width() + value.width(), std::max(sign.height(), value.height()));
}

void XJQtNumberLabel::resizeEvent(QResizeEvent* event)
{
    Q_D(XJQtNumberLabel);
    // RIGHT is left alone because its spacer is already fixed at zero.
    if (d->alignment == LEFT || d->alignment == CENTER) {
        const QSize m = minimumSizeHint();
        // An old width of -1 marks a widget that had no size before; the spacer is not collapsed
        // then. Otherwise labels needing 46 pixels in a width of 44 collapse it, and a later
        // widening restores the size chosen by the alignment.
        if (event->oldSize().width() != -1 && m.width() > width()) {
            // Too narrow: the labels get all the room.
            ui->horizontalSpacer->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
        } else {
            const int w = d->alignment == CENTER ? int(d->minimumSignWidth) : 0;
            ui->horizontalSpacer->changeSize(w, 0, QSizePolicy::Expanding, QSizePolicy::Fixed);
        }
        ui->horizontalLayout_2->invalidate();
    }
    QWidget::resizeEvent(event);
}

void XJQtNumberLabel::changeEvent(QEvent* event)
{
    // labelSign is null until setupUi creates it, so a font change before that has nothing to
    // measure.
    if (event->type() == QEvent::FontChange && ui && ui->labelSign)
        updateMinimumSignWidth();
    QWidget::changeEvent(event);
}
