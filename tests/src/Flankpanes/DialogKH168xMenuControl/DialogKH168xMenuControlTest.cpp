// The KH168x menu sidebar: one checked item at a time, the tab number of a
// click (again for the checked item), selection by value without a second
// signal, its texts after a language change, its width, and a render.
#include "SidebarTestSupport.h"

#include "Flankpanes/DialogKH168xMenuControl/DialogKH168xMenuControl.h"

#include <QCommandLinkButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The order matches the tab numbers from 0 to 3. The tests use a position in this list as the
// expected signal value, so a reordered list would break them.
QVector<QCommandLinkButton*> menuButtons(DialogKH168xMenuControl& menu)
{
    Ui_DialogKH168xMenuControl* ui = menu.form();
    return {ui->btnFieldLinearizationTab, ui->btnLimitMonitoringTab, ui->btnStatusBits, ui->btnSignalProcessingTab};
}

// The index of the one checked button; -1 when none or several are.
int checkedItem(DialogKH168xMenuControl& menu)
{
    int found = -1;
    const QVector<QCommandLinkButton*> buttons = menuButtons(menu);
    for (int i = 0; i < buttons.size(); ++i) {
        if (buttons[i]->isChecked()) {
            // A second checked button ends the search at once: with 1 and 3 both checked the
            // result is -1, so comparing with one index also proves that no other item is checked.
            if (found >= 0)
                return -1;
            found = i;
        }
    }
    return found;
}

}  // namespace

TEST(DialogKH168xMenuControlTest, AClickChecksOneItemAndNamesItsTab)
{
    DialogKH168xMenuControl menu;
    // The spy is attached after construction, so it counts only what the test triggers, not the
    // initial selection of item 0.
    QSignalSpy clicked(&menu, &DialogKH168xMenuControl::menuItemClicked);
    EXPECT_EQ(0, checkedItem(menu));
    EXPECT_EQ(QStringLiteral("DialogKH168xMenuControl"), menu.objectName());
    EXPECT_EQ(QStringLiteral("Menu"), menu.title());

    const QVector<QCommandLinkButton*> buttons = menuButtons(menu);
    buttons[2]->click();
    ASSERT_EQ(1, clicked.count());
    EXPECT_EQ(DialogKH168xMenuControl::STATUS_BITS,
              clicked.last().at(0).value<DialogKH168xMenuControl::MENU_CLICKED>());
    EXPECT_EQ(2, checkedItem(menu));
    // The checked item stays checked and names its tab again.
    buttons[2]->click();
    ASSERT_EQ(2, clicked.count());
    EXPECT_EQ(2, int(clicked.last().at(0).value<DialogKH168xMenuControl::MENU_CLICKED>()));
    EXPECT_EQ(2, checkedItem(menu));
    // Starting from item 2, each of these clicks moves the selection, so together with item 2 all
    // four buttons are covered.
    for (int i : {3, 1, 0}) {
        buttons[i]->click();
        EXPECT_EQ(i, checkedItem(menu));
        EXPECT_EQ(i, int(clicked.last().at(0).value<DialogKH168xMenuControl::MENU_CLICKED>()));
    }
}

TEST(DialogKH168xMenuControlTest, SelectingByValue)
{
    DialogKH168xMenuControl menu;
    QSignalSpy clicked(&menu, &DialogKH168xMenuControl::menuItemClicked);
    menu.selectMenuItem(DialogKH168xMenuControl::SIGNAL_PROCESSING);
    EXPECT_EQ(3, checkedItem(menu));
    ASSERT_EQ(1, clicked.count());
    // Unlike a click on the checked item, selecting it again by value must stay silent.
    menu.selectMenuItem(DialogKH168xMenuControl::SIGNAL_PROCESSING);
    EXPECT_EQ(1, clicked.count()) << "the checked item emits nothing";
    EXPECT_EQ(3, checkedItem(menu));
    // The page switches its own tabs with the signals blocked.
    {
        // Only the menu's own signals are blocked. Its buttons still emit theirs, so the checked
        // item moves to 1 while the spy's count stays at 1.
        const QSignalBlocker blocker(&menu);
        menu.selectMenuItem(DialogKH168xMenuControl::LIMIT_MONITORING);
    }
    EXPECT_EQ(1, checkedItem(menu));
    EXPECT_EQ(1, clicked.count());
}

// Queued connections carry the value under the registered name.
TEST(DialogKH168xMenuControlTest, TheValueTravelsQueued)
{
    DialogKH168xMenuControl menu;
    EXPECT_NE(0, QMetaType::type("DialogKH168xMenuControl::MENU_CLICKED"));
    int received = -1;
    QObject::connect(
        &menu, &DialogKH168xMenuControl::menuItemClicked, &menu,
        [&](DialogKH168xMenuControl::MENU_CLICKED item) { received = int(item); }, Qt::QueuedConnection);
    menuButtons(menu)[1]->click();
    // The value is still -1 here because a queued call waits for the event loop, even within one
    // thread.
    EXPECT_EQ(-1, received);
    QCoreApplication::processEvents();
    EXPECT_EQ(1, received);
}

TEST(DialogKH168xMenuControlTest, TextsWidthAndRender)
{
    DialogKH168xMenuControl menu;
    // Item 3 is chosen because it is not the initial one; a language change that fell back to item
    // 0 would be noticed.
    menuButtons(menu)[3]->click();
    // With the texts and the title emptied, whatever is found afterwards must have been set by
    // retranslate().
    for (QCommandLinkButton* b : menuButtons(menu))
        b->setText(QString());
    menu.setTitle(QString());
    menu.retranslate();
    EXPECT_EQ(QStringLiteral("Menu"), menu.title());
    const QStringList texts{"Field Linearization", "Switching Output", "State Bits", "Filter and Measurement Rates"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(texts[i], menuButtons(menu)[i]->text());
        EXPECT_TRUE(menuButtons(menu)[i]->isCheckable());
        EXPECT_EQ(QSize(30, 30), menuButtons(menu)[i]->iconSize());
        EXPECT_FALSE(menuButtons(menu)[i]->icon().isNull());
    }
    EXPECT_EQ(3, checkedItem(menu)) << "a language change keeps the checked item";
    // The lookup by name returns null unless the class declares that interface to Qt's meta-object
    // system.
    EXPECT_NE(nullptr, menu.qt_metacast("InterfaceRetranslatableWidget"));
    // The width must hold at 290 for heights below, near and far above the usual size.
    for (int height : {0, 401, 3000}) {
        menu.resize(600, height);
        EXPECT_EQ(290, menu.width());
    }
    const QImage image = sidebartest::renderSidebar(&menu, QStringLiteral("DialogKH168xMenuControl"));
    sidebartest::expectTextsInside(&menu);
    // Leaves out a frame of one pixel on each side, so a border alone cannot pass for content; an
    // almost empty render stays at or below 300 and fails.
    EXPECT_GT(sidebartest::inkPixels(image, QRect(QPoint(1, 1), image.size() - QSize(2, 2))), 300);
}
