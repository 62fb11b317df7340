// Pages and their shared sidebars: showing and hiding act once, embedded
// widgets move in and out of their layouts, shared widgets live while a page
// uses them, handed-over sidebars never dangle, and the page signals carry
// the overlay defaults.
#include "General/ConnectedSensorInfo.h"
#include "General/SharedWidgetManager.h"
#include "General/SorvexPluginWidget.h"

#include "Flankpane/flankpane.h"

#include "NivoraQt/SensorInfo.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTableWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class TestPage : public SorvexPluginWidget {
public:
    using SorvexPluginWidget::SorvexPluginWidget;
    QWidget* own = nullptr;
    int retranslations = 0;
    QWidget* widget() override { return own; }
    QString title() override { return QStringLiteral("Test"); }
    void retranslate() override { ++retranslations; }
};

// A shared sidebar that counts its retranslations.
class CountingSidebar : public Flankpane, public InterfaceRetranslatableWidget {
public:
    int retranslations = 0;
    void retranslate() override { ++retranslations; }
};

NivoraQt::SensorInfo pageTestSensor()
{
    return NivoraQt::SensorInfo({{"IP_Interface", "RS232"}, {"IP_Port", "/dev/ttyS3"}}, 20);
}

TEST(PageFramework, ShowAndHideActOnceAndEmbeddedWidgetsMove)
{
    SharedWidgetManager manager;
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    TestPage page(&manager, &window);
    page.own = new QWidget(&window);
    auto* pageLayout = new QVBoxLayout(page.own);
    column->addWidget(&page);

    auto* sidebar = new Flankpane;
    auto* hidden = new Flankpane;
    auto* table = new QTableWidget;
    table->setObjectName(QStringLiteral("headerTable"));
    manager.adoptWidget(&page, sidebar);
    manager.adoptWidget(&page, hidden);
    manager.adoptWidget(&page, table, pageLayout);
    page.hiddenSidebars.append(hidden);
    window.show();

    EXPECT_EQ(page.sidebars(), QList<QWidget*>({sidebar, hidden})) << "an embedded widget is no sidebar";
    page.showPage();
    EXPECT_TRUE(page.isPageShown());
    EXPECT_TRUE(sidebar->isVisible());
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(pageLayout->count(), 1);
    EXPECT_EQ(table->parentWidget(), page.own);
    page.showPage();
    EXPECT_EQ(pageLayout->count(), 1) << "a second show attaches nothing";

    page.hidePage();
    EXPECT_FALSE(sidebar->isVisible());
    EXPECT_FALSE(page.own->isVisible());
    EXPECT_EQ(pageLayout->count(), 0);
    EXPECT_EQ(table->parentWidget(), nullptr);
    page.hidePage();
    page.showPage();
    EXPECT_EQ(pageLayout->count(), 1);

    // A page without a widget of its own still shows and hides its sidebars.
    TestPage bare(&manager);
    manager.findWidget<Flankpane>(&bare, QString(), nullptr);
    bare.showPage();
    bare.hidePage();
    EXPECT_FALSE(sidebar->isVisible());
    manager.releasePage(&bare);
    manager.releasePage(&page);
}

TEST(PageFramework, SharedSidebarLivesWhileAPageUsesIt)
{
    SharedWidgetManager manager;
    TestPage finder(&manager);
    TestPage info(&manager);
    ConnectedSensorInfo* first = manager.connectedSensorInfo(&finder, pageTestSensor(), {});
    ConnectedSensorInfo* again = manager.connectedSensorInfo(&info, pageTestSensor(), {});
    EXPECT_EQ(first, again);
    EXPECT_EQ(manager.findWidget<ConnectedSensorInfo>(&info, QString(), nullptr), first);
    QPointer<ConnectedSensorInfo> watched(first);
    manager.releasePage(&finder);
    EXPECT_FALSE(watched.isNull());
    EXPECT_TRUE(manager.holdsConnectedSensorInfo());
    manager.releasePage(&info);
    EXPECT_TRUE(watched.isNull()) << "the page held it twice and was the last user";
    EXPECT_FALSE(manager.holdsConnectedSensorInfo());
    EXPECT_NE(manager.connectedSensorInfo(&info, pageTestSensor(), {}), nullptr);

    // Unknown names find nothing and record nothing; releasing such a page changes nothing.
    TestPage stranger(&manager);
    EXPECT_EQ(manager.findWidget<ConnectedSensorInfo>(&stranger, QStringLiteral("nope"), nullptr), nullptr);
    EXPECT_EQ(manager.findWidget<QTableWidget>(&stranger, QString(), nullptr), nullptr);
    EXPECT_TRUE(manager.pageWidgetUses(&stranger).isEmpty());
    manager.releasePage(&stranger);
    EXPECT_EQ(manager.sharedWidgets().size(), 1);
    manager.releasePage(&info);
}

TEST(PageFramework, HandedOverSidebarsNeverDangle)
{
    SharedWidgetManager manager;
    auto* page = new TestPage(&manager);
    // A sidebar that is the page's child, and one the page deletes itself.
    auto* child = new CountingSidebar;
    child->setParent(page);
    auto* own = new CountingSidebar;
    manager.adoptWidget(page, child);
    manager.adoptWidget(page, own);
    manager.retranslate();
    EXPECT_EQ(child->retranslations, 1);
    EXPECT_EQ(page->retranslations, 0) << "pages are not shared widgets";
    delete own;
    EXPECT_EQ(manager.sharedWidgets().size(), 1);
    EXPECT_EQ(page->sidebars(), QList<QWidget*>({child}));
    // Deleting the page deletes its child sidebar; the manager forgets it.
    QPointer<CountingSidebar> watched(child);
    delete page;
    EXPECT_TRUE(watched.isNull());
    EXPECT_TRUE(manager.sharedWidgets().isEmpty());
    // The owner's release after the delete: releasePage only looks the
    // pointer up as a map key and never follows it, so GCC's warning about
    // a use after the delete is no use of freed memory here.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
    manager.releasePage(page);
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif

    // Released while still a page's child: deleted once, the page lives on.
    TestPage keeper(&manager);
    auto* sidebar = new CountingSidebar;
    sidebar->setParent(&keeper);
    manager.adoptWidget(&keeper, sidebar);
    manager.releasePage(&keeper);
    EXPECT_TRUE(keeper.findChildren<CountingSidebar*>().isEmpty());
}

TEST(PageFramework, PageSignalsCarryTheOverlayDefaults)
{
    SharedWidgetManager manager;
    TestPage page(&manager);
    QSignalSpy spy(
        &page,
        QOverload<QString, QWidget*, bool, QString, QString, OverlayKombi::OverlayPriority, QString, QString>::of(
            &SorvexPluginWidget::showInfoWarningActionOverlay));
    emit page.showInfoWarningActionOverlay(QStringLiteral("TestPage"), &page, true, QStringLiteral("Sure?"),
                                           QStringLiteral("doReset"));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(5).value<OverlayKombi::OverlayPriority>(), OverlayKombi::LowPriority);
    EXPECT_EQ(spy.at(0).at(6).toString(), QStringLiteral("Cancel"));
    EXPECT_EQ(spy.at(0).at(7).toString(), QStringLiteral("Ok"));

    EXPECT_EQ(QString::fromLatin1(page.SorvexPluginWidget::metaObject()->className()),
              QStringLiteral("SorvexPluginWidget"));
    EXPECT_EQ(page.qt_metacast("SorvexPlugin"), static_cast<void*>(static_cast<SorvexPlugin*>(&page)));
    EXPECT_EQ(page.qt_metacast("InterfaceRetranslatableWidget"),
              static_cast<void*>(static_cast<InterfaceRetranslatableWidget*>(&page)));
    EXPECT_EQ(qobject_cast<SorvexPlugin*>(&page), static_cast<SorvexPlugin*>(&page));
    EXPECT_EQ(page.icon(), QStringLiteral(":icons/Tabbar_home.svg"));
    page.resume();  // no acquisition: nothing to start
}

}  // namespace
