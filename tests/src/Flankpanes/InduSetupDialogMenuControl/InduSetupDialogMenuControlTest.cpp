// The inductive setup page's menu sidebar: the page numbers its entries
// emit, the remembered adjustment sub-entry, the output-only start of the
// coilPROBE RYK, the disabled entries and its render.
#include "SidebarTestSupport.h"

#include "Flankpanes/InduSetupDialogMenuControl/indusetupdialogmenucontrol.h"

#include <QCommandLinkButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Menu = InduSetupDialogMenuControl;

// Wraps a shown menu and records the entry numbers it emits, in order. The connection is made in
// the constructor body, so a signal sent while the menu itself is being built is not recorded. The
// menu is shown because isVisible() is false for a child of a hidden window, whatever the child's
// own state.
struct MenuFixture {
    explicit MenuFixture(bool outputOnly = false) : menu(outputOnly)
    {
        QObject::connect(&menu, &Menu::menuItemClicked, [this](Menu::MENU_CLICKED entry) { emitted.push_back(entry); });
        menu.show();
    }
    QCommandLinkButton* button(const char* name) { return menu.findChild<QCommandLinkButton*>(name); }
    // The lookup result is used unchecked, so the name must be the object name of an existing
    // button.
    void click(const char* name) { button(name)->click(); }
    Menu menu;
    std::vector<int> emitted;
};

}  // namespace

// The numbers are the emitted pages: 0 general, 1 output, 2 the first adjustment sub-entry, 3 the
// zero-point one. After a zero-point click the group entry reports 3 again; a click on output in
// between drops that memory, and the group reports 2. Two clicks on general give {0, 0}, so a
// repeated click reports again.
TEST(InduSetupDialogMenuControlTest, TheAdjustmentEntryRemembersItsLastSubEntry)
{
    const struct {
        const char* name;
        std::vector<const char*> clicks;
        std::vector<int> emitted;
    } cases[] = {
        {"first adjustment", {"btnAdjustTabMain"}, {2}},
        {"after zero-point", {"btnAdjustTabMain", "btnAdjustmentTab_ZeroPt", "btnAdjustTabMain"}, {2, 3, 3}},
        {"output forgets it", {"btnAdjustmentTab_ZeroPt", "btnOutputTab", "btnAdjustTabMain"}, {3, 1, 2}},
        {"general", {"btnGeneralTab", "btnGeneralTab"}, {0, 0}},
    };
    for (const auto& c : cases) {
        MenuFixture f;
        // Enabling the group emits nothing itself: the expected lists hold the clicks' numbers
        // alone.
        f.menu.enableAdjustmentMenu(true);
        for (const char* name : c.clicks)
            f.click(name);
        EXPECT_EQ(c.emitted, f.emitted) << c.name;
    }
}

// The sub-entries are hidden until the group entry is clicked, which checks both the group and its
// first sub-entry.
TEST(InduSetupDialogMenuControlTest, ClickedEntriesStayCheckedAndSubEntriesShowWithTheGroup)
{
    MenuFixture f;
    EXPECT_FALSE(f.button("btnAdjustmentTab_2pt")->isVisible());
    f.click("btnAdjustTabMain");
    EXPECT_TRUE(f.button("btnAdjustmentTab_2pt")->isVisible());
    EXPECT_TRUE(f.button("btnAdjustTabMain")->isChecked());
    EXPECT_TRUE(f.button("btnAdjustmentTab_2pt")->isChecked());
    f.click("btnAdjustmentTab_2pt");
    EXPECT_TRUE(f.button("btnAdjustmentTab_2pt")->isChecked()) << "a click on a checked entry keeps it checked";
    EXPECT_TRUE(f.button("btnAdjustTabMain")->isChecked());

    // Closing the group leaves the page and the check states alone.
    f.emitted.clear();
    // Disabling hides the sub-entries and disables the group entry, yet the sub-entry stays
    // checked, so the menu still tells which page is open.
    f.menu.enableAdjustmentMenu(false);
    EXPECT_FALSE(f.button("btnAdjustmentTab_2pt")->isVisible());
    EXPECT_TRUE(f.button("btnAdjustmentTab_2pt")->isChecked());
    EXPECT_FALSE(f.button("btnAdjustTabMain")->isEnabled());
    f.menu.enableOutputMenu(false);
    // A simulated mouse press goes through the event path of a user's click, where a disabled
    // button does not react.
    QTest::mouseClick(f.button("btnOutputTab"), Qt::LeftButton);
    QTest::mouseClick(f.button("btnAdjustTabMain"), Qt::LeftButton);
    EXPECT_TRUE(f.emitted.empty()) << "disabled entries emit nothing";

    // Leaving for a top entry unchecks the group, so the checked state follows the page.
    f.click("btnGeneralTab");
    EXPECT_FALSE(f.button("btnAdjustTabMain")->isChecked());
    EXPECT_TRUE(f.button("btnGeneralTab")->isChecked());
}

TEST(InduSetupDialogMenuControlTest, OutputOnlyHidesGeneralAndStartsOnOutput)
{
    MenuFixture f(true);
    EXPECT_FALSE(f.button("btnGeneralTab")->isVisible());
    EXPECT_TRUE(f.button("btnOutputTab")->isChecked());
    EXPECT_EQ(QString("InduSetupDialogMenuControl"), f.menu.objectName());
    // Equal minimum and maximum fix the sidebar's width at 290.
    EXPECT_EQ(290, f.menu.minimumWidth());
    EXPECT_EQ(290, f.menu.maximumWidth());
    // The lookup by name finds the enum only if it is registered under exactly this scoped name;
    // an unregistered name would give a different id.
    EXPECT_EQ(QMetaType::type("InduSetupDialogMenuControl::MENU_CLICKED"), qMetaTypeId<Menu::MENU_CLICKED>());
    EXPECT_NE(nullptr, qobject_cast<Flankpane*>(&f.menu));
    // qt_metacast compares class and interface names as text and returns null for a name the class
    // does not declare.
    EXPECT_NE(nullptr, f.menu.qt_metacast("InterfaceRetranslatableWidget"));
}

TEST(InduSetupDialogMenuControlTest, ARetranslationKeepsTheCheckedEntriesAndTextsStayInside)
{
    MenuFixture f;
    // The group click checks the first sub-entry, which gives the language change a state to
    // preserve.
    f.click("btnAdjustTabMain");
    f.menu.retranslate();
    EXPECT_TRUE(f.button("btnAdjustmentTab_2pt")->isChecked());
    EXPECT_EQ(QString("$ZeroPoint$"), f.button("btnAdjustmentTab_ZeroPt")->text());
    sidebartest::renderSidebar(&f.menu, "InduSetupDialogMenuControl");
    sidebartest::expectTextsInside(&f.menu);
}
