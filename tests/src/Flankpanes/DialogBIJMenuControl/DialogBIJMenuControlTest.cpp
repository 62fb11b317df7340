// The pyrometer page's menu sidebar: an entry reports its page while no
// entry is checked and is checked afterwards, its pictures, its width.
#include "Flankpanes/DialogBIJMenuControl/dialogbijmenucontrol.h"

#include "SidebarTestSupport.h"

#include <QCommandLinkButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// What one signal reported: the entry's number, and how many entries were checked at the moment it
// was emitted.
struct Report {
    int entry;
    int checkedAtEmit;
};

}  // namespace

TEST(BIJMenuSidebar, AnEntryReportsItsPageBeforeItIsChecked)
{
    DialogBIJMenuControl menu(nullptr);
    Ui_DialogBIJMenuControl* ui = menu.form();
    // Listed in the order of the page numbers, so a position in this list equals the value that
    // the entry reports; OUTPUT is at 2.
    const QList<QCommandLinkButton*> buttons{ui->btnGeneralTab, ui->btnSignalProcessingAndMeasurementTab,
                                             ui->btnOutputTab, ui->btnAlarmAndFailsafeTab};
    std::vector<Report> reports;
    // The connection is direct, so the lambda runs inside the emit and sees the buttons in the
    // middle of the switch. A check after the call would find the new entry already checked.
    QObject::connect(&menu, &DialogBIJMenuControl::menuItemClicked, [&](DialogBIJMenuControl::MENU_CLICKED entry) {
        int checked = 0;
        for (QCommandLinkButton* b : buttons)
            checked += b->isChecked() ? 1 : 0;
        reports.push_back({int(entry), checked});
    });
    EXPECT_TRUE(ui->btnGeneralTab->isChecked()) << "General is checked from the start";
    EXPECT_TRUE(reports.empty());

    // Selecting by number takes the same path as a click: it reports the page and then checks the
    // entry.
    menu.selectMenuElement(2);
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ(DialogBIJMenuControl::OUTPUT, reports[0].entry);
    EXPECT_EQ(0, reports[0].checkedAtEmit) << "no entry is checked while the page switches";
    EXPECT_TRUE(ui->btnOutputTab->isChecked());
    EXPECT_FALSE(ui->btnGeneralTab->isChecked());

    // A click on the checked entry reports it again and leaves it checked.
    QTest::mouseClick(ui->btnOutputTab, Qt::LeftButton);
    QTest::mouseClick(ui->btnAlarmAndFailsafeTab, Qt::LeftButton);
    // One selection and two clicks make three reports, so the click on the already checked Output
    // entry was not swallowed.
    ASSERT_EQ(3u, reports.size());
    EXPECT_EQ(DialogBIJMenuControl::OUTPUT, reports[1].entry);
    EXPECT_EQ(DialogBIJMenuControl::ALARM_AND_FAILSAFE, reports[2].entry);
    EXPECT_EQ(0, reports[2].checkedAtEmit);
    std::vector<bool> checked;
    for (QCommandLinkButton* b : buttons)
        checked.push_back(b->isChecked());
    // Checking all four buttons shows that the clicks left exactly one entry checked.
    EXPECT_EQ((std::vector<bool>{false, false, false, true}), checked);
}

TEST(BIJMenuSidebar, QueuedReportsTravelUnderTheirRegisteredType)
{
    DialogBIJMenuControl menu(nullptr);
    // Qt finds the type of a queued argument by its name and drops the call if that name is not
    // registered.
    EXPECT_NE(0, QMetaType::type("DialogBIJMenuControl::MENU_CLICKED"));
    EXPECT_EQ(4, QMetaType::sizeOf(QMetaType::type("DialogBIJMenuControl::MENU_CLICKED")));
    QObject receiver;
    std::vector<int> received;
    // A queued call is delivered through the receiver's event loop, so the list is filled only by
    // processEvents() below.
    QObject::connect(
        &menu, &DialogBIJMenuControl::menuItemClicked, &receiver,
        [&](DialogBIJMenuControl::MENU_CLICKED entry) { received.push_back(int(entry)); }, Qt::QueuedConnection);
    menu.selectMenuElement(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(std::vector<int>{1}, received);
    // The cast from QObject succeeds only if the class has its own meta-object, which the menu's
    // signal needs too.
    EXPECT_EQ(&menu, qobject_cast<DialogBIJMenuControl*>(static_cast<QObject*>(&menu)));
    EXPECT_TRUE(menu.inherits("Flankpane"));
}

TEST(BIJMenuSidebar, TitlesPicturesAndAFixedWidth)
{
    sidebartest::ScopedSettingsFolder settings;
    DialogBIJMenuControl menu(nullptr);
    Ui_DialogBIJMenuControl* ui = menu.form();
    EXPECT_EQ(QString("Menu"), menu.title());
    EXPECT_EQ(QString("Signal Processing"), ui->btnSignalProcessingAndMeasurementTab->text());
    EXPECT_EQ(QString("Alarm and Failsafe"), ui->btnAlarmAndFailsafeTab->text());
    EXPECT_TRUE(menu.touchClickEnabled());
    EXPECT_EQ(ui->sidebarContainer, menu.containerWidget());
    // Output shows the Signal Processing picture.
    EXPECT_EQ(ui->btnSignalProcessingAndMeasurementTab->icon().cacheKey(), ui->btnOutputTab->icon().cacheKey());
    EXPECT_NE(ui->btnGeneralTab->icon().cacheKey(), ui->btnOutputTab->icon().cacheKey());
    EXPECT_EQ(QSize(30, 30), ui->btnOutputTab->iconSize());

    const QImage image = sidebartest::renderSidebar(&menu, QStringLiteral("BIJMenuSidebar"));
    // The image is measured in device pixels: at a ratio of 2 it is 580 wide, which is 290 again.
    // qMax guards against dividing by zero.
    EXPECT_EQ(290, image.width() / qMax(1, int(image.devicePixelRatio())));
    EXPECT_GE(ui->sidebarContainer->height(), 350);
    sidebartest::expectTextsInside(&menu);
    // Asks for more than the fixed width while keeping the height, so only the width is put to the
    // test.
    menu.resize(600, menu.height());
    EXPECT_EQ(290, menu.width()) << "the width stays whatever is asked";

    // A language change keeps the checked entry.
    menu.selectMenuElement(3);
    menu.retranslate();
    EXPECT_TRUE(ui->btnAlarmAndFailsafeTab->isChecked());
    EXPECT_EQ(QString("Menu"), menu.title());
}
