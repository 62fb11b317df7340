/*
 * Drives the title bar through its public setters and checks what reaches its inner widgets: the
 * tab bar's style sheet and titles, the grid row and the language combo box. The helpers find
 * these children through the widget tree, by object name or type. A design switch replaces the
 * combo box, so a pointer to it holds only until the next switch. Languages and locales are set as
 * two lists that together make the entries, and signal spies tell a real change of tab or language
 * from a silent rebuild. Geometry and colours are read after the bar is shown.
 */
#include "Lumbrin/xjqtdroplist.h"
#include "Lumbrin/xjqttitlebar.h"
#include "testsupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHoverEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTabBar>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The sheet is compared character by character, tabs and spaces included, so an edit to it must be
// repeated here. Tab height is h - (2p + 2) and the margin p + 1: 30 and 2 give 24 and 3. Each
// arg() call fills the lowest marker left, in both places where %2 occurs.
QString expectedStyle(int h, int p, const QString& hover, const QString& buttons)
{
    return QStringLiteral(
               "\t\tQTabBar::tab { text-align:center; height:%1px; margin-bottom:%2px; padding-left:4px; "
               "border-right:1px solid #ddd; background-color:#f6f6f6; min-width:200px; } \t\tQTabBar::tab:selected "
               "{ border-color:#9B9B9B; border-bottom-color:#C2C7CB; font:bold; color:#ffffff; "
               "background-color:#3388cc; } \t\tQTabBar::tab:hover:!selected { background-color:%3; } \t\tQTabBar "
               "QToolButton { margin-bottom:%2px; background-color:%4; border-color:#dbdbdb; border:1px solid "
               "#dbdbdb; } \t\tQTabBar QToolButton::hover { background-color:#ddebf7; border-color:#dbdbdb; "
               "border:1px solid #dbdbdb; }")
        .arg(h - (2 * p + 2))
        .arg(p + 1)
        .arg(hover)
        .arg(buttons);
}

QTabBar* tabBarOf(XJQtTitlebar& t)
{
    return t.findChild<QTabBar*>("titleBarTabBar");
}

// Takes the first combo box found, or null without any; DesignSwitchReplacesTheSelector checks
// that there is just one.
QComboBox* selectorOf(XJQtTitlebar& t)
{
    for (QComboBox* c : t.findChildren<QComboBox*>())
        return c;
    return nullptr;
}

QGridLayout* gridOf(XJQtTitlebar& t)
{
    return qobject_cast<QGridLayout*>(t.layout());
}

} // namespace

TEST(XJQtTitlebar, FreshTitleBarHasTheNewDesign)
{
    XJQtTitlebar t;
    EXPECT_EQ(t.getDesign(), XJQtTitlebar::NEW_CORPORATEDESIGN);
    EXPECT_EQ(t.getTabBarHeight(), 30);
    EXPECT_EQ(t.getPaddingTabBarBottomTop(), 2);
    EXPECT_EQ(t.getNavBarColor(), QColor(239, 239, 239));
    EXPECT_EQ(t.getNavBarBorderColor(), QColor(204, 204, 204));
    EXPECT_EQ(t.tabCount(), 0);
    ASSERT_NE(tabBarOf(t), nullptr);
    EXPECT_TRUE(tabBarOf(t)->isHidden());
    // The hover colour is the navigation colour, 239 or ef in hex; the buttons are one step
    // lighter, 240 or f0.
    EXPECT_EQ(tabBarOf(t)->styleSheet(), expectedStyle(30, 2, "#efefef", "#f0f0f0"));
    EXPECT_FALSE(tabBarOf(t)->drawBase());
    EXPECT_EQ(gridOf(t)->rowMinimumHeight(1), 30);
    EXPECT_FALSE(t.image().isNull()) << "default logo from the resources";
    EXPECT_TRUE(t.sensorImage().isNull());
    EXPECT_NE(qobject_cast<XJQtDropList*>(selectorOf(t)), nullptr);
    EXPECT_EQ(t.findChild<QLabel*>("imgLabel")->alignment(), Qt::AlignRight);
}

TEST(XJQtTitlebar, TabBarHeightAndPaddingRestyleInTheNewDesignOnly)
{
    XJQtTitlebar t;
    QSignalSpy height(&t, &XJQtTitlebar::tabBarHeightChanged);
    QSignalSpy padding(&t, &XJQtTitlebar::paddingTabBarBottomTopChanged);

    t.setTabBarHeight(40);
    ASSERT_EQ(height.count(), 1);
    EXPECT_EQ(height.at(0).at(0).toInt(), 40);
    // With the padding still at 2, the tab height is 40 - 6 = 34 and the margin 2 + 1 = 3.
    EXPECT_TRUE(tabBarOf(t)->styleSheet().contains("height:34px; margin-bottom:3px;"));
    EXPECT_EQ(gridOf(t)->rowMinimumHeight(1), 40);
    t.setTabBarHeight(40);
    EXPECT_EQ(height.count(), 1) << "same value: nothing";

    t.setPaddingTabBarBottomTop(4);
    EXPECT_EQ(padding.count(), 1);
    EXPECT_EQ(tabBarOf(t)->styleSheet(), expectedStyle(40, 4, "#efefef", "#f0f0f0"));

    // In the old design both setters still announce the change but leave layout and style alone:
    // the row stays at 40 instead of 50 and the sheet stays empty.
    t.setDesign(XJQtTitlebar::OLD_CORPORATEDESIGN);
    t.setTabBarHeight(50);
    EXPECT_EQ(height.count(), 2);
    EXPECT_EQ(gridOf(t)->rowMinimumHeight(1), 40) << "the old design leaves the row alone";
    t.setPaddingTabBarBottomTop(1);
    EXPECT_EQ(padding.count(), 2);
    EXPECT_TRUE(tabBarOf(t)->styleSheet().isEmpty());
}

TEST(XJQtTitlebar, NavigationColourReachesTheStyleAtTheNextRestyleAndIsCapped)
{
    XJQtTitlebar t;
    t.setNavBarColor(QColor(255, 255, 255));
    EXPECT_TRUE(tabBarOf(t)->styleSheet().contains("#efefef")) << "no restyle yet";
    // The height goes to 31 because setting 30 again would do nothing and so not rebuild the
    // sheet. 255 has no lighter step, so the buttons get ff as well.
    t.setTabBarHeight(31);
    EXPECT_EQ(tabBarOf(t)->styleSheet(), expectedStyle(31, 2, "#ffffff", "#ffffff"));
}

TEST(XJQtTitlebar, DesignSwitchReplacesTheSelector)
{
    XJQtTitlebar t;
    QSignalSpy design(&t, &XJQtTitlebar::designChanged);
    // Kept to show that setting the same design leaves the box in place; after a real switch it
    // must not be used any more.
    QComboBox* before = selectorOf(t);
    t.setDesign(XJQtTitlebar::NEW_CORPORATEDESIGN);
    EXPECT_EQ(design.count(), 0);
    EXPECT_EQ(selectorOf(t), before);

    t.setDesign(XJQtTitlebar::OLD_CORPORATEDESIGN);
    ASSERT_EQ(design.count(), 1);
    EXPECT_EQ(design.at(0).at(0).value<XJQtTitlebar::DESIGN>(), XJQtTitlebar::OLD_CORPORATEDESIGN);
    QComboBox* old = selectorOf(t);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(qobject_cast<XJQtDropList*>(old), nullptr) << "a plain combo box";
    // Counted right after the call: the previous box has already left the widget tree, not just
    // been marked for deletion.
    EXPECT_EQ(t.findChildren<QComboBox*>().size(), 1);
    EXPECT_TRUE(tabBarOf(t)->styleSheet().isEmpty());
    EXPECT_TRUE(tabBarOf(t)->drawBase());
    // The largest size a QWidget can have, which means no limit.
    EXPECT_EQ(tabBarOf(t)->maximumWidth(), 16777215);

    t.setDesign(XJQtTitlebar::NEW_CORPORATEDESIGN);
    EXPECT_EQ(design.count(), 2);
    EXPECT_NE(qobject_cast<XJQtDropList*>(selectorOf(t)), nullptr);
}

TEST(XJQtTitlebar, TabTitlesKeepTheCurrentTabAndAnnounceOnlyRealChanges)
{
    XJQtTitlebar t;
    QSignalSpy tabs(&t, &XJQtTitlebar::currentTabChanged);
    t.setTabTitles({"A", "B", "C"});
    EXPECT_EQ(tabs.count(), 0) << "first fill: the first tab is current silently";
    EXPECT_FALSE(tabBarOf(t)->isHidden());
    EXPECT_EQ(t.tabTitles(), QStringList({"A", "B", "C"}));

    t.setCurrentTab(1);
    ASSERT_EQ(tabs.count(), 1);
    tabs.clear();
    // All three titles are replaced, yet index 1 survives and is announced once, with no passing
    // signal for tab 0.
    t.setTabTitles({"X", "Y", "Z"});
    ASSERT_EQ(tabs.count(), 1);
    EXPECT_EQ(tabs.at(0).at(0).toInt(), 1);
    EXPECT_EQ(tabBarOf(t)->currentIndex(), 1);
    EXPECT_EQ(t.tabText(2), "Z");

    tabs.clear();
    t.setTabTitles({"only"});
    EXPECT_EQ(tabs.count(), 0) << "index 1 is gone: first tab stays current without a signal";
    t.setTabTitles({});
    EXPECT_TRUE(tabBarOf(t)->isHidden());
    EXPECT_EQ(t.tabCount(), 0);
}

TEST(XJQtTitlebar, TitlesStayWholeWhenTheTabsOutgrowTheBar)
{
    XJQtTitlebar t;
    const QStringList titles = {"Measurement", "Single Value", "Sensor Parameters", "Terminal",      "Sensor Info",
                                "Settings",    "Video Signal", "Frequencies",       "Sensor Finder", "Web Interface"};
    // Ten tabs of at least 200 pixels each need 2000 in a window of 1520, so they cannot all fit,
    // which is when titles could get shortened.
    t.setTabTitles(titles);
    t.resize(1520, 120);
    t.show();
    QApplication::processEvents();
    QTabBar* bar = tabBarOf(t);
    // The selected tab's title is bold, so that font bounds them all.
    QFont bold = bar->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    for (int i = 0; i < bar->count(); ++i) {
        // tabText() returns the full title even when it is drawn shortened, so the width check is
        // what proves there is room.
        EXPECT_EQ(bar->tabText(i), titles.at(i));
        EXPECT_LE(metrics.horizontalAdvance(titles.at(i)), bar->tabRect(i).width()) << titles.at(i).toStdString();
    }
    lumbrintest::saveGrab(&t, "titlebar-1520-ten-tabs");
}

TEST(XJQtTitlebar, TabIconPathsAreKeptForLaterTabs)
{
    XJQtTitlebar t;
    t.setTabTitles({"1", "2", "3", "4", "5"});
    // Two paths for five tabs leave the rest without an icon. The new titles below must bring the
    // icons back from the stored paths.
    t.setTabIconPaths({":/images/xjqtswitch.png", ":/images/compass.PNG"});
    QTabBar* bar = tabBarOf(t);
    EXPECT_FALSE(bar->tabIcon(0).isNull());
    EXPECT_FALSE(bar->tabIcon(1).isNull());
    for (int i = 2; i < 5; ++i)
        EXPECT_TRUE(bar->tabIcon(i).isNull()) << i;
    t.setTabTitles({"a", "b", "c", "d", "e"});
    EXPECT_FALSE(bar->tabIcon(0).isNull());
    EXPECT_FALSE(bar->tabIcon(1).isNull());
    EXPECT_TRUE(bar->tabIcon(2).isNull());
    EXPECT_EQ(t.getTabIconPaths().size(), 2);
}

TEST(XJQtTitlebar, SelectorGeometry)
{
    struct Case
    {
        int tabBarHeight;
        int padding;
        double paddingRight;
        QRect selector;
        int tabBarMaxWidth;
    };
    // The selector is 125 wide and ends one pixel before the right edge: 800 - 1 - 125 = 674.
    // Right padding is subtracted and cut to whole pixels, 674 - 10.5 giving 663. The height is
    // the tab bar height less twice the padding and 2, so 30 - 6 = 24, and the top is 60 - 1 - 2 -
    // 24 = 33. The tab bar may reach to 24 before the selector, 674 - 24 = 650.
    const Case cases[] = {
        {30, 2, 0.0, QRect(674, 33, 125, 24), 650},
        {30, 2, 10.5, QRect(663, 33, 125, 24), 639},
        // Taller bands make the bar taller than 60: the selector stays at the bottom.
        {35, 1, 100.0, QRect(574, -1 - 1 - 31, 125, 31), 550},
        {40, 3, 0.0, QRect(674, -1 - 3 - 32, 125, 32), 650},
    };
    for (const Case& c : cases) {
        XJQtTitlebar t;
        t.setTabBarHeight(c.tabBarHeight);
        t.setPaddingTabBarBottomTop(c.padding);
        t.setLanguagePaddingRight(c.paddingRight);
        t.setLanguages({"English", "Deutsch"});
        t.setLocales({"en_US", "de_DE"});
        t.resize(800, 60);
        t.show();
        ASSERT_TRUE(lumbrintest::waitFor([&] { return t.width() == 800; }));
        QComboBox* selector = selectorOf(t);
        QRect expected = c.selector;
        // A negative top counts from the bottom edge, because the table does not fix the final
        // height of the taller bars.
        if (expected.y() < 0)
            expected.moveTop(t.height() + expected.y());
        else
            ASSERT_EQ(t.height(), 60);
        EXPECT_EQ(selector->geometry(), expected) << c.tabBarHeight << "/" << c.padding << "/" << c.paddingRight;
        EXPECT_EQ(tabBarOf(t)->maximumWidth(), c.tabBarMaxWidth) << c.paddingRight;
        EXPECT_TRUE(selector->isVisible());
    }
}

TEST(XJQtTitlebar, PaintsTheNavigationBandInTheNewDesignAndALineInTheOld)
{
    XJQtTitlebar t;
    t.setTabTitles({"Information", "Measurement", "Settings"});
    t.setLanguages({"English", "Deutsch"});
    t.setLocales({"en_US", "de_DE"});
    t.resize(800, 60);
    t.show();
    const QImage image = lumbrintest::saveGrab(&t, "titlebar_new_design");
    EXPECT_EQ(image.pixelColor(300, 5), QColor(Qt::white));
    // x 660 lies between the tab bar's limit of 650 and the selector at 674. The band takes the
    // lowest 30 of the 60 rows, so its top edge is at y 30 and the closing line at y 59.
    EXPECT_EQ(image.pixelColor(660, 50), QColor(239, 239, 239)) << "band between tabs and selector";
    EXPECT_EQ(image.pixelColor(660, 30), QColor(204, 204, 204)) << "top edge of the band";
    EXPECT_EQ(image.pixel(660, 59), t.palette().color(QPalette::Mid).rgb());

    XJQtTitlebar old;
    old.setDesign(XJQtTitlebar::OLD_CORPORATEDESIGN);
    old.setTabTitles({"Information", "Measurement", "Settings"});
    old.setLanguages({"English", "Deutsch"});
    old.setLocales({"en_US", "de_DE"});
    old.resize(800, 60);
    old.show();
    const QImage oldImage = lumbrintest::saveGrab(&old, "titlebar_old_design");
    EXPECT_EQ(oldImage.pixelColor(660, 50), QColor(Qt::white));
    // The last row is taken from the image instead of assuming a height of 60.
    EXPECT_EQ(oldImage.pixel(660, oldImage.height() - 1), old.palette().color(QPalette::Mid).rgb());
}

// ---- language selector ----

TEST(XJQtTitlebarLanguages, EmptyLanguagesHideTheSelector)
{
    XJQtTitlebar t;
    t.setLocales({"en_US", "de_DE"});
    t.resize(800, 60);
    // isVisible() is false for a child of a hidden parent, so without this the next check would
    // prove nothing.
    t.show();
    EXPECT_FALSE(selectorOf(t)->isVisible());
    t.setLanguages({"English", "Deutsch"});
    EXPECT_TRUE(selectorOf(t)->isVisible());
}

TEST(XJQtTitlebarLanguages, NameModeToolTipsAndDisabledEntries)
{
    XJQtTitlebar t;
    // Both maps use the language name as key and are set before the entries exist. A name missing
    // from the disabled map, like English, stays enabled.
    t.setLanguageTooltips({{"English", "Englisch"}, {"Deutsch", "$German$"}});
    t.setLanguageDisabled({{"Deutsch", true}, {"Français", false}});
    t.setLanguages({"English", "Deutsch", "Français"});
    t.setLocales({"en_US", "de_DE", "fr_FR"});
    QComboBox* s = selectorOf(t);
    ASSERT_EQ(s->count(), 3);
    EXPECT_EQ(s->itemText(2), "Français");
    EXPECT_EQ(s->itemData(0, Qt::ToolTipRole).toString(), "Englisch");
    EXPECT_FALSE(s->itemData(1, Qt::ToolTipRole).isValid()) << "a dollar sign means no tool tip";
    EXPECT_FALSE(s->itemData(2, Qt::ToolTipRole).isValid()) << "no entry, no tool tip";
    auto* model = qobject_cast<QStandardItemModel*>(s->model());
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->item(0)->isEnabled());
    EXPECT_FALSE(model->item(1)->isEnabled());
    EXPECT_TRUE(model->item(2)->isEnabled());
}

namespace {

// The darkest grey of the row's text pixels in the open popup.
int darkestInRow(const QImage& image, const QRect& row)
{
    // 255 is white, and also the result when the row lies outside the image. Antialiased glyphs
    // have many lighter pixels, so the darkest one stands for the text colour.
    int darkest = 255;
    for (int y = std::max(row.top(), 0); y <= std::min(row.bottom(), image.height() - 1); ++y) {
        for (int x = std::max(row.left(), 0); x <= std::min(row.right(), image.width() - 1); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    }
    return darkest;
}

} // namespace

// The drop list's style sheet colours the box's text black in every state;
// a language that is not shipped must still read as disabled in the popup,
// with the pointer over the box (its hover style) or not.
TEST(XJQtTitlebarLanguages, DisabledEntriesAreDrawnGreyInTheOpenPopup)
{
    for (const bool hovered : {false, true}) {
        SCOPED_TRACE(hovered ? "hovered" : "not hovered");
        XJQtTitlebar t;
        t.setLanguageDisabled({{"Deutsch", true}});
        t.setLanguages({"English", "Deutsch"});
        t.setLocales({"en_US", "de_DE"});
        t.resize(800, 60);
        t.show();
        QComboBox* s = selectorOf(t);
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(lumbrintest::waitFor([&]() { return s->isVisible(); }));
        if (hovered) {
            // A hover event sent directly needs no real pointer; the assertion after it makes sure
            // the hover style is in force before the popup opens.
            QHoverEvent enter(QEvent::HoverEnter, QPointF(10, 10), QPointF(-1, -1));
            QApplication::sendEvent(s, &enter);
            ASSERT_TRUE(s->styleSheet().contains(QStringLiteral(":hover")));
        }
        s->showPopup();
        QAbstractItemView* view = s->view();
        ASSERT_TRUE(lumbrintest::waitFor([&]() { return view->isVisible(); }));
        const QImage popup = lumbrintest::saveGrab(
            view->window(), hovered ? "titlebar_language_popup_hovered" : "titlebar_language_popup");
        // visualRect() is relative to the view while the picture covers the whole popup window, so
        // the rows are moved by the view's offset.
        const QPoint origin = view->mapTo(view->window(), QPoint(0, 0));
        const QRect enabledRow = view->visualRect(s->model()->index(0, 0)).translated(origin);
        const QRect disabledRow = view->visualRect(s->model()->index(1, 0)).translated(origin);
        ASSERT_FALSE(enabledRow.isEmpty());
        ASSERT_FALSE(disabledRow.isEmpty());
        EXPECT_LT(darkestInRow(popup, enabledRow), 80) << "an enabled entry is black";
        // Grey must fall between 110 and 200: black text fails the lower limit, text close to a
        // white background the upper one.
        const int disabledInk = darkestInRow(popup, disabledRow);
        EXPECT_GT(disabledInk, 110) << "a disabled entry is grey";
        EXPECT_LT(disabledInk, 200) << "and still readable";
        s->hidePopup();
    }
}

TEST(XJQtTitlebarLanguages, FlagModeShowsFlagsOrLanguageCodes)
{
    XJQtTitlebar t;
    t.showLanguageFlag(true);
    EXPECT_TRUE(t.isLanguageFlagShown());
    t.setLanguages({"English", "Deutsch", "Français"});
    QComboBox* s = selectorOf(t);
    EXPECT_TRUE(s->itemIcon(0).isNull()) << "no locales yet: the flag mode walks the locales";
    t.setLocales({"en_US", "de_DE", "fr_FR"});
    ASSERT_EQ(s->count(), 3);
    EXPECT_FALSE(s->itemIcon(0).isNull());
    EXPECT_TRUE(s->itemText(0).isEmpty());
    EXPECT_FALSE(s->itemIcon(1).isNull());
    EXPECT_TRUE(s->itemText(1).isEmpty());
    EXPECT_TRUE(s->itemIcon(2).isNull());
    // No flag is found for French, so the upper-case language code takes its place.
    EXPECT_EQ(s->itemText(2), "FR");

    t.resize(500, 60);
    t.show();
    t.setLanguageIndex(1);
    lumbrintest::saveGrab(&t, "titlebar_flags");
}

TEST(XJQtTitlebarLanguages, SkippedCLocaleDoesNotShiftTheChosenLanguage)
{
    XJQtTitlebar t;
    t.showLanguageFlag(true);
    t.setLanguageDisabled({{"Français", true}});
    t.setLanguages({"Default", "Deutsch", "Français", "Português"});
    t.setLocales({"C", "de_DE", "fr_FR", "pt_BR"});
    QComboBox* s = selectorOf(t);
    // The C locale gets no entry, so four languages make three items, and item 2 stands for list
    // position 3.
    ASSERT_EQ(s->count(), 3);
    EXPECT_EQ(s->itemText(2), "PT");
    auto* model = qobject_cast<QStandardItemModel*>(s->model());
    EXPECT_TRUE(model->item(0)->isEnabled());
    // Using the item row 1 as list position would look up Deutsch and leave this entry enabled.
    EXPECT_FALSE(model->item(1)->isEnabled()) << "French looks up its own disabled flag";
    EXPECT_TRUE(model->item(2)->isEnabled());

    QSignalSpy language(&t, &XJQtTitlebar::currentLanguageChanged);
    t.setLanguageIndex(2);
    ASSERT_EQ(language.count(), 1);
    EXPECT_EQ(language.at(0).at(0).toLocale(), QLocale("pt_BR")) << "the item shown, not locales[2]";
    EXPECT_EQ(t.currentLanguage(), QLocale("pt_BR"));
}

TEST(XJQtTitlebarLanguages, ChoosingAnEntryAnnouncesItsLocaleOnce)
{
    XJQtTitlebar t;
    // Japanese is not among the locales set later, which forces the fallback to the first entry.
    // It is set before the spy exists, so it is not counted.
    t.setCurrentLanguage(QLocale("ja_JP"));
    QSignalSpy language(&t, &XJQtTitlebar::currentLanguageChanged);
    t.setLanguages({"English", "Deutsch", "Français"});
    EXPECT_EQ(language.count(), 0) << "no locales yet";
    // Two locales for three languages: entry 2 can be chosen but has no language to announce.
    t.setLocales({"en_US", "de_DE"});
    ASSERT_EQ(language.count(), 1) << "the current language is not offered: the first entry becomes it";
    EXPECT_EQ(t.currentLanguage(), QLocale("en_US"));

    t.setLanguageIndex(1);
    ASSERT_EQ(language.count(), 2);
    EXPECT_EQ(t.currentLanguage(), QLocale("de_DE"));
    EXPECT_EQ(t.languageIndex(), 1);

    t.setLanguageIndex(2);
    EXPECT_EQ(language.count(), 2) << "entry 2 has no locale";
    EXPECT_EQ(t.currentLanguage(), QLocale("de_DE"));

    t.setCurrentLanguage(QLocale("de_DE"));
    EXPECT_EQ(language.count(), 2);
    t.setLanguages({"English", "Deutsch", "Français"});
    EXPECT_EQ(language.count(), 2) << "equal list: no rebuild";
}

TEST(XJQtTitlebarLanguages, RebuildingKeepsTheCurrentLanguageSilently)
{
    XJQtTitlebar t;
    t.setLanguages({"English", "Deutsch"});
    t.setLocales({"en_US", "de_DE"});
    t.setLanguageIndex(1);
    ASSERT_EQ(t.currentLanguage(), QLocale("de_DE"));

    // The spy starts after the choice, so a signal from the calls below would come from a rebuild.
    // A refilled combo box goes to its first entry, and that must not show up as a switch to
    // English.
    QSignalSpy language(&t, &XJQtTitlebar::currentLanguageChanged);
    t.setLanguageTooltips({{"English", "Englisch"}});
    t.setLanguageDisabled({{"English", true}});
    // Each switch creates a new box, which must get the entries and the chosen index back, first
    // with names and later with flags.
    t.setDesign(XJQtTitlebar::OLD_CORPORATEDESIGN);
    EXPECT_EQ(t.languageIndex(), 1);
    t.showLanguageFlag(true);
    t.setDesign(XJQtTitlebar::NEW_CORPORATEDESIGN);
    EXPECT_EQ(language.count(), 0);
    EXPECT_EQ(t.currentLanguage(), QLocale("de_DE"));
    EXPECT_EQ(t.languageIndex(), 1);
    EXPECT_EQ(selectorOf(t)->count(), 2);
}
