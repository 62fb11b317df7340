// The video signal selection sidebar: boxes land on the tab of their
// channel (none for a channel without tab), a release anywhere on an
// enabled box toggles it, setEnabled and setActiveVideoSignals (with the
// PRX8166's last-signal rule) change the boxes silently.
#include "VideoRoiControl/VideoSensorScript.h"

#include "src/Dialogs/RangefinderTestSupport.h"

#include "Flankpanes/VideoSelectControl/videoselectcontrol.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace sidebartest;
using namespace videotest;

namespace {

struct SelectSidebar {
    SelectSidebar(int type, const QMap<int, QString>& names, int channels, const VideoCaps& caps = VideoCaps())
        : signalNames(names)
    {
        FakeNivora::reset();
        scriptVideoSensor(caps);
        managed = videoSensor(type);
        sidebar = std::make_unique<VideoSelectControl>(managed.get(), &signalNames, channels);
    }
    // The tab (from 0) that shows the box, -1 for none.
    int tabOf(int signal) const
    {
        QTabWidget* tabs = sidebar->form()->tabWidget;
        for (int i = 0; i < tabs->count(); ++i)
            if (sidebar->checkBox(signal) && sidebar->checkBox(signal)->parentWidget() == tabs->widget(i))
                return i;
        return -1;
    }
    QMap<int, QString> signalNames;
    std::unique_ptr<TestManagedInstance> managed;
    std::unique_ptr<VideoSelectControl> sidebar;
};

}  // namespace

TEST(VideoSelectControlTest, BoxesGoToTheTabOfTheirChannel)
{
    SelectSidebar s(20, {{0, "Raw_Ch1"}, {1, "Raw_Ch2"}, {2, "Peak"}, {3, "Raw_Ch3"}, {4, "Raw_Chx"}, {5, "Raw_Ch0"}},
                    2);
    EXPECT_EQ(2, s.sidebar->form()->tabWidget->count());
    EXPECT_EQ(0, s.tabOf(0));
    EXPECT_EQ(1, s.tabOf(1));
    EXPECT_EQ(0, s.tabOf(2));
    EXPECT_EQ(QStringLiteral("cbOutputVideoRaw_Ch2"), s.sidebar->checkBox(1)->objectName());
    EXPECT_EQ(40, s.sidebar->checkBox(1)->minimumHeight());
    s.sidebar->show();
    // Channel 3, "x" and 0 have no tab: kept, freed with the sidebar, never shown.
    for (int signal : {3, 4, 5}) {
        QCheckBox* box = s.sidebar->checkBox(signal);
        ASSERT_NE(nullptr, box) << signal;
        EXPECT_EQ(-1, s.tabOf(signal)) << signal;
        EXPECT_EQ(s.sidebar->form()->tabWidget, box->parentWidget()) << signal;
        EXPECT_FALSE(box->isVisible()) << signal;
    }
    QSignalSpy channels(s.sidebar.get(), &VideoSelectControl::channelChanged);
    s.sidebar->setChannel(1);
    EXPECT_EQ(0, channels.count());
    QTabBar* bar = s.sidebar->form()->tabWidget->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(0).center());
    ASSERT_EQ(1, channels.count());
    EXPECT_EQ(0, channels.at(0).at(0).toInt());
    const rangefindertest::EnglishTexts english;
    s.sidebar->retranslate();
    renderSidebar(s.sidebar.get(), QStringLiteral("VideoSelectControl_twoChannels"));
    expectTextsInside(s.sidebar.get());

    SelectSidebar one(20, {{0, "Abs"}}, 1);
    one.sidebar->show();
    EXPECT_FALSE(one.sidebar->form()->tabWidget->tabBar()->isVisible());
}

TEST(VideoSelectControlTest, ReleaseTogglesEnabledBoxesOnly)
{
    SelectSidebar s(20, {{0, "Abs"}, {1, "Raw"}}, 1);
    s.sidebar->show();
    QSignalSpy changed(s.sidebar.get(), &VideoSelectControl::videoSignalChanged);
    QCheckBox* box = s.sidebar->checkBox(1);
    // Far right of the box: neither its indicator nor its text.
    const QPoint empty(box->width() - 3, box->height() / 2);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, empty);
    ASSERT_EQ(1, changed.count());
    EXPECT_EQ(1, changed.at(0).at(0).toInt());
    EXPECT_TRUE(changed.at(0).at(1).toBool());
    EXPECT_TRUE(box->isChecked());

    s.sidebar->setEnabled(false);
    EXPECT_FALSE(s.sidebar->checkBox(0)->isEnabled());
    EXPECT_TRUE(s.sidebar->isEnabled());
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, empty);
    EXPECT_EQ(1, changed.count());
    EXPECT_TRUE(box->isChecked());

    s.sidebar->setEnabled(true);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, empty);
    ASSERT_EQ(2, changed.count());
    EXPECT_FALSE(changed.at(1).at(1).toBool());
}

TEST(VideoSelectControlTest, ActiveSignalsAreShownSilently)
{
    struct Row {
        const char* name;
        int type;
        std::string videoMode;
        QList<int> keys;
        QList<int> checked;
        QList<int> disabledAfter;  // boxes 0..3 disabled first when not empty
        bool disableFirst;
    };
    const Row rows[] = {
        {"plain", 20, "", {1, 3}, {1, 3}, {}, false},
        {"unknownKeySkipped", 20, "", {2, 9}, {2}, {}, false},
        {"prx8166LastSignalLocked", 29, "", {2}, {2}, {2}, false},
        {"prx8166TwoSignalsEnableAll", 29, "", {1, 2}, {1, 2}, {}, true},
        {"prx8166WithVideoModeKeeps", 29, "S_Command=Set_VideoMode", {1, 2}, {1, 2}, {0, 1, 2, 3}, true},
    };
    for (const Row& r : rows) {
        VideoCaps caps;
        caps.activateVideoModeCommand = r.videoMode;
        SelectSidebar s(r.type, {{0, "A"}, {1, "B"}, {2, "C"}, {3, "D"}}, 1, caps);
        if (r.disableFirst)
            s.sidebar->setEnabled(false);
        QSignalSpy changed(s.sidebar.get(), &VideoSelectControl::videoSignalChanged);
        QMap<int, QString> active;
        for (int k : r.keys)
            active.insert(k, QStringLiteral("p%1").arg(k));
        s.sidebar->setActiveVideoSignals(active);
        EXPECT_EQ(0, changed.count()) << r.name;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(r.checked.contains(i), s.sidebar->checkBox(i)->isChecked()) << r.name << " box " << i;
            EXPECT_EQ(!r.disabledAfter.contains(i), s.sidebar->checkBox(i)->isEnabled()) << r.name << " box " << i;
        }
    }
    // The locked box comes back with setEnabled(true).
    SelectSidebar s(29, {{0, "A"}, {1, "B"}}, 1);
    s.sidebar->setActiveVideoSignals({{1, "p1"}});
    s.sidebar->setEnabled(true);
    EXPECT_TRUE(s.sidebar->checkBox(1)->isEnabled());
}
