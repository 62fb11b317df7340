// The window's TBV8566 positioning page: made for base type 70 by the
// window's factory, with its setup-mode sidebar beside it, and showing the
// measurement page's tables while its tab is current.
#include "Support/MainWindowSupport.h"

#include "Dialogs/DAQ/daqplugin.h"
#include "Dialogs/TBV8566/DialogTBV8566SetupDisplayPlugin.h"
#include "Flankpanes/DialogTBV8566SetupModeControl/DialogTBV8566SetupModeControl.h"
#include "General/SignalManager.h"

#include "Lumbrin/xjqttitlebar.h"

#include <QHBoxLayout>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace mainwindowtest;

TEST(MainWindowTBV8566, ThePositioningPageTakesTheMeasurementTablesWhileShown)
{
    WindowFixture f;
    QtSorvex& window = f.open();
    window.show();
    ASSERT_NE(nullptr, connectTo(window, serialSensor(70)));
    DialogTBV8566SetupDisplayPlugin* page = nullptr;
    int index = -1;
    for (int i = 0; i < window.pages().size(); ++i) {
        if (auto* p = qobject_cast<DialogTBV8566SetupDisplayPlugin*>(window.pages().at(i))) {
            page = p;
            index = i;
        }
    }
    ASSERT_NE(nullptr, page) << pageClasses(window).join(", ").toStdString();
    EXPECT_TRUE(window.titlebar()->tabTitles().contains(QStringLiteral("Positioning Assistance")));
    EXPECT_TRUE(page->sidebars().contains(page->setupModeControl()));

    DaqPlugin* measurement = window.measurementPage();
    ASSERT_NE(nullptr, measurement);
    auto* channels = measurement->widget()->findChild<QTableWidget*>(QStringLiteral("tableChannelInfo"));
    ASSERT_NE(nullptr, channels);
    QWidget* home = channels->parentWidget();

    window.onCurrentTabChanged(index);
    ASSERT_TRUE(waitFor([&]() { return window.currentPageIndex() == index; }));
    EXPECT_EQ(0, page->form()->tableChannelInfoLayout->indexOf(channels));
    EXPECT_TRUE(page->setupModeControl()->isVisible());
    window.onCurrentTabChanged(1);
    ASSERT_TRUE(waitFor([&]() { return window.currentPageIndex() == 1; }));
    EXPECT_EQ(home, channels->parentWidget());
    EXPECT_TRUE(channels->isVisible());

    // Leaving with the page shown gives the table back before the pages go.
    window.onCurrentTabChanged(index);
    ASSERT_TRUE(waitFor([&]() { return window.currentPageIndex() == index; }));
    emit SignalManager::instance()->requestSensorDisconnect(QStringLiteral("disconnect"));
    EXPECT_EQ(1, window.pages().size());
}
