/*
 * Checks a combo box that swaps its whole style sheet between a normal and a hover version. Hover
 * and focus events are sent to the widget synchronously, so each test can read the resulting sheet
 * straight after the call. An event filter counts style changes to show that repeated hover events
 * cause no further work. Other tests cover the fixed sizes, the silent replacement of the options
 * and the colours in the grabbed images, where the sheet and the widget's mouse state must act
 * together.
 */
#include "Lumbrin/xjqtdroplist.h"
#include "testsupport.h"

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Compared character by character with styleSheet(), so a change of spacing in the widget fails
// just like a change of colour.
const QString kNormalStyle = QStringLiteral(
    "QComboBox {color: black;font: 14px;background: #f6f6f6;border: 1px solid #cccccc;}QComboBox::down-arrow "
    "{image: url(:/images/Arrow_down.svg);width: 18px;height: 18px;margin-right: 18px;}QComboBox::down-arrow:on "
    "{image: url(:/images/Arrow_up.svg);width: 18px;height: 18px;margin-right: 18px;}QComboBox::drop-down {border: "
    "0px;}QComboBox::item:disabled {color: #a0a0a0;}");
// The base rule keeps the grey face #f6f6f6; the blue face applies only through QComboBox:hover.
// Setting this sheet is therefore not enough to turn the box blue.
const QString kHoverStyle = QStringLiteral(
    "QComboBox {color: black;font: 14px;background: #f6f6f6;border: 1px solid #cccccc;}QComboBox:hover {color: "
    "black;font: 14px;background: #e4f0f9;border: 1px solid #077ad5;}QComboBox::down-arrow {image: "
    "url(:/images/Arrow_down_m.svg);width: 18px;height: 18px;margin-right: 18px;}QComboBox::down-arrow:on {image: "
    "url(:/images/Arrow_up_m.svg);width: 18px;height: 18px;margin-right: 18px;}QComboBox::down-arrow:hover{image: "
    "url(:/images/Arrow_down_m.svg);width: 18px;height: 18px;margin-right: 18px;}QComboBox::drop-down {border: "
    "0px;}QComboBox::item:disabled {color: #a0a0a0;}");

class StyleChangeCounter : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::StyleChange)
            ++count;
        // Returning false passes the event on, so counting does not alter the widget's behaviour.
        return false;
    }
};

} // namespace

TEST(XJQtDropList, FixedSizeIconSizeAndNormalStyle)
{
    XJQtDropList list;
    EXPECT_EQ(list.sizeHint(), QSize(125, 25));
    EXPECT_EQ(list.minimumSizeHint(), QSize(125, 25));
    EXPECT_EQ(list.iconSize(), QSize(24, 16));
    EXPECT_EQ(list.contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_EQ(list.sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
    EXPECT_EQ(list.sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
    EXPECT_EQ(list.styleSheet(), kNormalStyle);
}

TEST(XJQtDropList, SetOptionsEmitsNothingAndKeepsTheBlockingState)
{
    // The run with signals already blocked shows that setOptions() restores the earlier state and
    // does not simply unblock. Only the other run can show that setOptions() itself emits nothing.
    for (bool blockedBefore : {false, true}) {
        XJQtDropList list;
        // An existing item is needed here: replacing it with plain clear() and addItems() calls
        // would emit index and text changes. The spies are attached afterwards and miss this first
        // fill.
        list.setOptions({"old"});
        QSignalSpy index(&list, QOverload<int>::of(&QComboBox::currentIndexChanged));
        QSignalSpy text(&list, &QComboBox::currentTextChanged);
        list.blockSignals(blockedBefore);
        list.setOptions({"one", "two", "three"});
        EXPECT_EQ(list.signalsBlocked(), blockedBefore);
        list.blockSignals(false);
        EXPECT_EQ(index.count(), 0);
        EXPECT_EQ(text.count(), 0);
        EXPECT_EQ(list.options(), QStringList({"one", "two", "three"}));
        EXPECT_EQ(list.property("options").toStringList(), list.options());
    }
}

TEST(XJQtDropList, HoverSwitchesTheStyleOnceAndLeavingBringsItBack)
{
    XJQtDropList list;
    list.show();
    StyleChangeCounter counter;
    // Installed after show(), so style events caused by showing the widget are not counted.
    list.installEventFilter(&counter);

    QHoverEvent enter(QEvent::HoverEnter, QPointF(5, 5), QPointF(-1, -1));
    QApplication::sendEvent(&list, &enter);
    EXPECT_EQ(list.styleSheet(), kHoverStyle);
    // One new style sheet may cause more than one event, so this count serves as a baseline and
    // not as a fixed number.
    const int afterFirst = counter.count;
    EXPECT_GT(afterFirst, 0);

    QHoverEvent again(QEvent::HoverEnter, QPointF(6, 6), QPointF(5, 5));
    QApplication::sendEvent(&list, &again);
    EXPECT_EQ(counter.count, afterFirst) << "a second hover-enter must not set the style sheet again";

    QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(6, 6));
    QApplication::sendEvent(&list, &leave);
    EXPECT_EQ(list.styleSheet(), kNormalStyle);
}

TEST(XJQtDropList, PopupClosingWithTheMouseOutsideRestoresTheNormalStyle)
{
    XJQtDropList list;
    list.resize(125, 25);
    QHoverEvent enter(QEvent::HoverEnter, QPointF(5, 5), QPointF(-1, -1));
    QApplication::sendEvent(&list, &enter);
    ASSERT_EQ(list.styleSheet(), kHoverStyle);

    QCursor::setPos(list.mapToGlobal(QPoint(5, 5)));
    QFocusEvent inside(QEvent::FocusIn, Qt::PopupFocusReason);
    QApplication::sendEvent(&list, &inside);
    // A platform may ignore setPos(), so the real position is read back and the check is skipped
    // when the cursor is not over the box.
    if (list.rect().contains(list.mapFromGlobal(QCursor::pos()))) {
        EXPECT_EQ(list.styleSheet(), kHoverStyle) << "mouse still over the box";
    }

    QCursor::setPos(list.mapToGlobal(QPoint(4000, 4000)));
    QFocusEvent outside(QEvent::FocusIn, Qt::PopupFocusReason);
    QApplication::sendEvent(&list, &outside);
    EXPECT_EQ(list.styleSheet(), kNormalStyle);
}

TEST(XJQtDropList, Rendering)
{
    XJQtDropList list;
    list.setOptions({"English", "Deutsch"});
    list.resize(list.sizeHint());
    list.show();
    const QImage plain = lumbrintest::saveGrab(&list, "droplist_default");
    EXPECT_EQ(plain.size(), QSize(125, 25) * plain.devicePixelRatio());

    XJQtDropList hovered;
    hovered.setOptions({});
    hovered.setPlaceholderText("Language");
    hovered.resize(hovered.sizeHint());
    hovered.show();
    QHoverEvent enter(QEvent::HoverEnter, QPointF(5, 5), QPointF(-1, -1));
    QApplication::sendEvent(&hovered, &enter);
    // The hover event only switches the sheet. The :hover rule matches when the style option
    // reports the mouse over the widget, which Qt derives from this attribute; without it the
    // pixel below would stay #f6f6f6.
    hovered.setAttribute(Qt::WA_UnderMouse, true);
    const QImage hover = lumbrintest::saveGrab(&hovered, "droplist_hover_placeholder");
    // The hover face is light blue (#e4f0f9) instead of #f6f6f6.
    EXPECT_EQ(hover.pixelColor(8, 12), QColor(0xe4, 0xf0, 0xf9));
    EXPECT_EQ(plain.pixelColor(8, 12), QColor(0xf6, 0xf6, 0xf6));
}
