// The window's KH168x page: made for type 200043 by the window's factory,
// and guarded by the window while a field linearization is started.
#include "Support/MainWindowSupport.h"

#include "Dialogs/KH168x/DialogKH168x.h"

#include "Lumbrin/xjqttitlebar.h"

#include <gtest/gtest.h>

using namespace mainwindowtest;

TEST(MainWindowKH168x, LeavingAStartedFieldLinearizationAsksAndAbortsIt)
{
    WindowFixture f;
    QtSorvex& window = f.open();
    window.show();
    ASSERT_NE(nullptr, connectTo(window, serialSensor(200043)));
    DialogKH168x* page = nullptr;
    int index = -1;
    // The page is looked up by class, so the test does not depend on its position among the
    // window's pages.
    for (int i = 0; i < window.pages().size(); ++i) {
        if (auto* p = qobject_cast<DialogKH168x*>(window.pages().at(i))) {
            page = p;
            index = i;
        }
    }
    ASSERT_NE(nullptr, page) << pageClasses(window).join(", ").toStdString();
    EXPECT_EQ(QString("Settings"), page->title());
    EXPECT_TRUE(page->sidebars().contains(page->menu()));

    window.onCurrentTabChanged(index);
    ASSERT_TRUE(waitFor([&]() { return window.currentPageIndex() == index; }));
    // Any page but this one will do: 2 if the page sits at 1, otherwise 1.
    const int other = index == 1 ? 2 : 1;
    page->setFieldLinearizationEditMode(true, true);
    window.onCurrentTabChanged(other);
    // The switch is held back, so both the page index and the running linearization must be
    // unchanged until the question is answered.
    EXPECT_EQ(index, window.currentPageIndex()) << "asked first";
    EXPECT_TRUE(page->isFieldLinearizationActive());

    window.onInfoWarningAccepted(QStringLiteral("QtSorvex"), QStringLiteral("fieldLinearizationKH1686"));
    EXPECT_FALSE(page->isFieldLinearizationActive()) << "aborted on Continue";
    // No second tab change is requested here; accepting the question has to carry out the one held
    // back, which may take a few event loop turns.
    EXPECT_TRUE(waitFor([&]() { return window.currentPageIndex() == other; }));
}
