/*
 * Puts a name row with a button above a grid that holds both a lamp and a number label, and shows
 * one of the two at a time. setLedMode flips m_ledMode, and setValue and setFontSize branch on it,
 * so the mode has to be set before the values and sizes meant for it. In lamp mode a value is
 * looked up in the colour map; otherwise UtilityHelper formats it into the number label, whose
 * minimum width is then pinned or released.
 */
#include "Dialogs/DAQ/singlevaluewidget.h"

#include "General/UtilityHelper.h"

#include "Lumbrin/xjqtnumberlabel.h"
#include "Lumbrin/xjqtstatusled.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

SingleValueWidget::SingleValueWidget(bool showButtonOnHover, QWidget* parent)
    : QFrame(parent), m_showButtonOnHover(showButtonOnHover)
{
    // A name assigned beforehand would be kept.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("SingleValueWidget"));
    resize(617, 376);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    setWindowTitle(QStringLiteral("SingleValueWidget"));
    setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    setFrameShape(QFrame::NoFrame);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    setMidLineWidth(0);

    m_verticalLayout = new QVBoxLayout(this);
    m_verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_verticalLayout->setSpacing(6);
    m_verticalLayout->setContentsMargins(0, 0, 0, 0);
    m_headerLayout = new QHBoxLayout();
    m_headerLayout->setObjectName(QStringLiteral("headerLayout"));
    m_headerLayout->setSpacing(6);
    // Only the bottom margin is replaced; the other three stay as the style gave them.
    const QMargins margins = m_headerLayout->contentsMargins();
    m_headerLayout->setContentsMargins(margins.left(), margins.top(), margins.right(), 0);
    m_headerLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_labelSignalName = new QLabel(this);
    m_labelSignalName->setObjectName(QStringLiteral("labelSignalName"));
    // Ignored horizontally, so a long channel name cannot force the frame wider; it gets the width
    // that the row has left.
    m_labelSignalName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont nameFont = m_labelSignalName->font();
    nameFont.setPointSize(14);
    nameFont.setBold(true);
    nameFont.setWeight(75);
    m_labelSignalName->setFont(nameFont);
    m_labelSignalName->setText(QStringLiteral("Channel"));
    m_labelSignalName->setAlignment(Qt::AlignCenter);
    m_headerLayout->addWidget(m_labelSignalName, 1);
    m_buttonMinMax = new QPushButton(this);
    m_buttonMinMax->setObjectName(QStringLiteral("buttonMinMax"));
    m_buttonMinMax->setFixedSize(48, 48);
    m_buttonMinMax->setText(QString());
    m_headerLayout->addWidget(m_buttonMinMax, 0, Qt::AlignRight | Qt::AlignTop);
    m_verticalLayout->addLayout(m_headerLayout);

    m_contentLayout = new QHBoxLayout();
    m_contentLayout->setObjectName(QStringLiteral("contentLayout"));
    m_gridLayout = new QGridLayout();
    m_gridLayout->setObjectName(QStringLiteral("gridLayout"));
    m_statusLed = new XJQtStatusLed(this);
    m_statusLed->setObjectName(QStringLiteral("statusLed"));
    m_statusLed->setColor(QColor(176, 176, 176, 255));
    // Centred both ways: a lamp of fixed size must not cap the frame's width
    // while the number is hidden.
    m_gridLayout->addWidget(m_statusLed, 0, 0, Qt::AlignCenter);
    m_numberLabel = new XJQtNumberLabel(this);
    m_numberLabel->setObjectName(QStringLiteral("numberLabel"));
    // The large figures must not dictate the frame's size through their size hint; the number
    // takes the space the layout grants it.
    QSizePolicy ignored(QSizePolicy::Ignored, QSizePolicy::Ignored);
    ignored.setHorizontalStretch(1);
    ignored.setVerticalStretch(1);
    m_numberLabel->setSizePolicy(ignored);
    m_numberLabel->setWhatsThis(QStringLiteral("A Number label with fixed sign, so flickering near zero is avoided"));
    m_gridLayout->addWidget(m_numberLabel, 1, 0);
    m_contentLayout->addLayout(m_gridLayout);
    m_verticalLayout->addLayout(m_contentLayout);
    setWhatsThis(QString());

    setMouseTracking(showButtonOnHover);
    // The hidden button keeps its place in the row. Without this the name would jump sideways each
    // time the pointer enters or leaves.
    QSizePolicy keep = m_buttonMinMax->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_buttonMinMax->setSizePolicy(keep);
    m_buttonMinMax->hide();
    m_numberLabel->setHorizontalAlignment(XJQtNumberLabel::CENTER);
    // Starts as a number display with an empty colour map. Both widgets must exist by now, since
    // the call shows one and hides the other.
    setLedMode(false, QMap<double, QColor>());
}

SingleValueWidget::~SingleValueWidget() = default;

void SingleValueWidget::enterEvent(QEvent* event)
{
    if (m_showButtonOnHover)
        m_buttonMinMax->show();
    QFrame::enterEvent(event);
}

void SingleValueWidget::leaveEvent(QEvent* event)
{
    if (m_showButtonOnHover)
        m_buttonMinMax->hide();
    QFrame::leaveEvent(event);
}

// Sets neither the name nor the number for a new index: the previous texts stay until
// setSignalName and setValue are called.
void SingleValueWidget::setChannel(int index)
{
    if (index >= 0) {
        m_channelIndex = index;
        m_labelSignalName->show();
    } else if (index == -1) {
        m_channelIndex = -1;
        m_numberLabel->setValue(QString(), 0.0, 0);
        m_labelSignalName->hide();
    }
}

// Also shows the label again if setChannel(-1) had hidden it, so clear the frame after naming it,
// not before.
void SingleValueWidget::setSignalName(const QString& name)
{
    m_labelSignalName->setText(name);
    m_labelSignalName->show();
}

void SingleValueWidget::setTextColor(const QColor& color)
{
    m_numberLabel->setTextColor(color);
}

// The figures get twice the size of the name: 20 gives a 20pt name and a 40pt number, or a lamp of
// at least 40 by 40. Lamp mode returns before the number is touched, so set the size again after
// switching back to numbers.
void SingleValueWidget::setFontSize(int size)
{
    if (size < 1 || size > 210)
        return;
    m_labelSignalName->setStyleSheet(QStringLiteral("QLabel{font-size: %1pt;}").arg(size));
    if (m_ledMode) {
        m_statusLed->setMinimumSize(2 * size, 2 * size);
        return;
    }
    m_numberLabel->setStyleSheet(QStringLiteral("QLabel{font-size: %1pt;}").arg(size + size));
    QLabel* text = m_numberLabel->getTextLabel();
    // setValue may have pinned a minimum width for the old font; adjustSize could not shrink the
    // label below it.
    text->setMinimumWidth(0);
    text->adjustSize();
}

// Neither widget is refreshed here: the lamp keeps its last colour until the next setValue.
void SingleValueWidget::setLedMode(bool on, const QMap<double, QColor>& colors)
{
    m_ledMode = on;
    m_valueColors = colors;
    m_statusLed->setVisible(on);
    m_numberLabel->setVisible(!on);
}

void SingleValueWidget::setValue(ManagedSensorInstance* instance, bool valid, double value, int precision,
                                 int signalIndex, int valueType, const QString* text)
{
    if (m_ledMode) {
        // The key must match the double exactly: 2.0 finds the entry for 2.0, 2.1 finds nothing
        // and gives an invalid colour. The valid flag and the text play no part in this mode.
        const auto it = m_valueColors.constFind(value);
        m_statusLed->setColor(it != m_valueColors.constEnd() ? it.value() : QColor());
        return;
    }
    UtilityHelper::SetNumberLabelValue(instance, m_numberLabel, valid, value, precision, signalIndex, valueType, text,
                                       false);
    QLabel* label = m_numberLabel->getTextLabel();
    // With value type 0 or a value of 0 the label may shrink again. Otherwise, and for error
    // values at or below -1e10, it is held at its current width, so changing figures do not make
    // it narrower. Type 1 with 5.0 pins the width, type 0 with 5.0 releases it.
    if ((valueType == 0 || value == 0.0) && value > -1e10) {
        if (label->minimumWidth() != 0) {
            label->setMinimumWidth(0);
            label->adjustSize();
        }
    } else {
        label->setMinimumWidth(label->width());
    }
}
