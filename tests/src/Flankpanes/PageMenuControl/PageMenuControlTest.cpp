// The menu sidebar built from a page list: what a click reports and which
// entries are checked while it is reported, a group's sub-entries and the
// sub-entry it reopens on, and rows outside the list.
#include "Flankpanes/PageMenuControl/pagemenucontrol.h"

#include <QCommandLinkButton>
#include <QLayout>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Row indexes, in the same order as the list given to build(). The sub-entries name their parent
// by this index, so a change of order must be made in both places.
enum { Home, Tools, ToolsA, ToolsB, Info };

// A picture Qt's widgets library carries.
const char kIcon[] = ":/qt-project.org/styles/commonstyle/images/standardbutton-apply-16.png";

// Checked rows as a string of their first letters: "hA" for Home and A.
class TestMenu : public PageMenuControl {
public:
    explicit TestMenu(bool checkFirst)
    {
        PageMenuLayout layout;
        layout.className = "TestMenu";
        layout.title = "Menu";
        layout.initialSize = QSize(290, 300);
        // Decides whether a clicked row is already checked when reportPage() runs; the cases below
        // cover both settings.
        layout.checkBeforeReport = checkFirst;
        // The fourth value is the page number a click reports and the fifth the parent row, -1 for
        // a top row. Rows that stop early take the defaults for the rest. The closing true makes
        // Home the row checked at the start.
        build(layout, {{"home", "Home", kIcon, 10, -1, QSizePolicy::Minimum, 50, false, true},
                       {"tools", "Tools", kIcon, 20},
                       {"a", "A", nullptr, 21, Tools},
                       {"b", "B", nullptr, 22, Tools},
                       {"info", "Info", kIcon, 30}});
        // The sub-entry checks use isVisible(), which needs a shown window.
        show();
    }
    std::string checked() const
    {
        // Walks the rows in order and takes the first letter of each checked button's object name,
        // so Tools with its sub-entry A reads "ta". The names must therefore differ in their first
        // letter.
        std::string out;
        for (int row = 0; row < rowCount(); ++row) {
            if (button(row)->isChecked())
                out += button(row)->objectName().at(0).toLatin1();
        }
        return out;
    }
    std::vector<std::pair<int, std::string>> reports;

protected:
    // Stores the page together with the checked rows at that very moment, which makes the order of
    // reporting and checking visible to the test.
    void reportPage(int page) override { reports.push_back({page, checked()}); }
};

}  // namespace

// Clicking Info without checkFirst records {30, ""}: Home is already unchecked and Info not yet
// checked. With checkFirst the same click records {30, "i"}. A group click reports the page of a
// sub-entry, never 20, the group's own: 21 at first, 22 once B was the last one chosen. Home in
// between forgets B, so Tools opens on A again.
TEST(PageMenuControl, ClicksReportTheirPageAndGroupsReopenOnTheirLastSubEntry)
{
    using Reports = std::vector<std::pair<int, std::string>>;
    const struct {
        const char* name;
        bool checkFirst;
        std::vector<int> clicks;
        Reports reports;
        const char* checkedAfter;
        bool subEntriesShown;
    } cases[] = {
        {"starts on the checked row", false, {}, {}, "h", false},
        {"reported while unchecked", false, {Info, Home}, {{30, ""}, {10, ""}}, "h", false},
        {"checked before the report", true, {Info, Info}, {{30, "i"}, {30, "i"}}, "i", false},
        {"a group opens on its first", false, {Tools}, {{21, "ta"}}, "ta", true},
        {"a sub-entry sees its group checked", false, {Tools, ToolsB}, {{21, "ta"}, {22, "t"}}, "tb", true},
        {"reopens on the last", false, {Tools, ToolsB, Tools}, {{21, "ta"}, {22, "t"}, {22, "tb"}}, "tb", true},
        {"a top row closes and forgets", false, {ToolsB, Home, Tools}, {{22, "t"}, {10, ""}, {21, "ta"}}, "ta", true},
        {"a top row hides the sub-entries", false, {Tools, Info}, {{21, "ta"}, {30, ""}}, "i", false},
        {"outside the rows nothing is checked", false, {7}, {}, "", false},
        {"negative rows too", true, {Info, -1}, {{30, "i"}}, "", false},
    };
    for (const auto& c : cases) {
        TestMenu menu(c.checkFirst);
        for (int row : c.clicks) {
            // Rows such as 7 and -1 have no button to click, so they go to clickRow() directly.
            // That clears every check mark and reports nothing.
            if (row >= 0 && row < menu.rowCount())
                menu.button(row)->click();
            else
                menu.clickRow(row);
        }
        EXPECT_EQ(c.reports, menu.reports) << c.name;
        EXPECT_EQ(c.checkedAfter, menu.checked()) << c.name;
        // Both sub-entries are checked against the same flag, as a group shows or hides them
        // together.
        EXPECT_EQ(c.subEntriesShown, menu.button(ToolsA)->isVisible()) << c.name;
        EXPECT_EQ(c.subEntriesShown, menu.button(ToolsB)->isVisible()) << c.name;
    }
}

TEST(PageMenuControl, RowsGiveNamesTextsPlacesAndPages)
{
    TestMenu menu(false);
    EXPECT_EQ(QString("TestMenu"), menu.objectName());
    EXPECT_EQ(QString("Menu"), menu.title());
    EXPECT_EQ(5, menu.rowCount());
    EXPECT_EQ(QString("Info"), menu.button(Info)->text());
    // Page 30 belongs to the last row, index 4. The cast gives both sides of the comparison the
    // type int.
    EXPECT_EQ(int(Info), menu.rowOfPage(30));
    // Unknown pages give -1, and a row past the end gives a null button, so callers can test for
    // either.
    EXPECT_EQ(-1, menu.rowOfPage(99));
    EXPECT_EQ(nullptr, menu.button(5));
    EXPECT_EQ(50, menu.button(Home)->minimumHeight());
    EXPECT_EQ(QSizePolicy::Minimum, menu.button(Home)->sizePolicy().verticalPolicy());
    EXPECT_EQ(QSize(30, 30), menu.button(Tools)->iconSize());
    EXPECT_NE(QSize(30, 30), menu.button(ToolsA)->iconSize()) << "a row without icon keeps the link's size";
    // Sub-entries stand in their group's own layout, after the group.
    ASSERT_NE(nullptr, menu.subLayout(Tools));
    EXPECT_EQ(nullptr, menu.subLayout(Home));
    // Positions count inside the group's own layout, so A is 0 and B is 1 whatever their row
    // numbers are.
    EXPECT_EQ(0, menu.subLayout(Tools)->indexOf(menu.button(ToolsA)));
    EXPECT_EQ(1, menu.subLayout(Tools)->indexOf(menu.button(ToolsB)));
    // indexOf() gives -1 for a widget the layout does not hold directly, which shows that A sits
    // in the sub-layout alone.
    EXPECT_EQ(-1, menu.mainLayout()->indexOf(menu.button(ToolsA)));
    // The left margin of 20 sets the sub-entries in from their group.
    EXPECT_EQ(20, menu.subLayout(Tools)->contentsMargins().left());
    EXPECT_EQ(menu.sidebarContainer(), menu.containerWidget());
    EXPECT_EQ(290, menu.width());
}
