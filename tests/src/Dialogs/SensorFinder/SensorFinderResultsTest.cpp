// The result list: its title, the group's connection parameters and sync
// commands, which entries may still join, a new search keeping the members,
// and the group's connection script written from the page's sidebar.
#include "FinderTestSupport.h"

#include "Support/ProgramTestSupport.h"

#include "General/ManagedSensorInstance.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace findertest;

namespace {

// A result list with its own manager and no page around it. Entries are made from hand-written
// parameters, so no search is needed.
struct ListFixture {
    ListFixture() { FakeNivora::reset(); }
    ~ListFixture()
    {
        // The list goes first, while the manager is still there: the body of the destructor runs
        // before the members are destroyed, and the entries rest on the manager's instances.
        delete list;
        FakeNivora::reset();
    }
    // Takes the instance from the manager, as entries share managed instances, and returns the new
    // entry as the last one in the list's order.
    FinderResultWidget* add(int type, const QVariantMap& parameters)
    {
        list->addResult(manager.getOrCreateInstance(NivoraQt::SensorInfo(parameters, type)));
        return list->resultWidgets().last();
    }
    // Cards made here differ only in channel, so the channel tells the entries apart in the
    // checks.
    static QVariantMap card(int channel)
    {
        return {{"IP_Interface", "QJ8662_ETH"}, {"IP_InterfaceIdx", 10}, {"IP_RemoteAddr", "10.0.0.2"},
                {"IP_ChannelNumber", channel},  {"IP_Baudrate", 0},      {"IP_SensorTypeName", "PRX4986"}};
    }
    // Port, baud rate and serial number decide who may join whom. The controller name is fixed, so
    // two entries with the same number count as the same sensor.
    static QVariantMap serial(const QString& port, int baud, const QString& number = "5")
    {
        return {{"IP_Interface", "RS232"}, {"IP_InterfaceIdx", 1},      {"IP_Port", port},
                {"IP_Baudrate", baud},     {"SA_SerialNumber", number}, {"SA_ControllerName", "C"}};
    }

    sidebartest::ScopedSettingsFolder settings;
    SensorInstanceManager manager;
    SensorFinderResults* list = new SensorFinderResults;
};

// Goes through the check box as a user would. Setting the state it already has emits nothing and
// changes no group.
void join(FinderResultWidget* entry, bool on = true)
{
    entry->form()->cbAddToMultiDAQ->setChecked(on);
}

}  // namespace

TEST(SensorFinderResults, GroupParametersAndCommandsPerSyncMode)
{
    ListFixture f;
    EXPECT_EQ("$SearchResults$", f.list->titleText());
    QSignalSpy params(f.list, &SensorFinderResults::showConnectionParams);
    QSignalSpy commands(f.list, &SensorFinderResults::showAfterOpenCommands);
    FinderResultWidget* a = f.add(42, ListFixture::card(3));
    FinderResultWidget* b = f.add(42, ListFixture::card(1));
    EXPECT_EQ("$SearchResults$ (2)", f.list->titleText());

    join(a);
    join(b);
    // One emission for each join. The last one describes the whole group and not just the
    // newcomer.
    ASSERT_EQ(2, commands.count());
    const QVariantMap map = params.last().at(0).toMap();
    EXPECT_EQ(2, map.value("IP_SensorCount").toInt());
    EXPECT_EQ(10, map.value("IP_InterfaceIdx#1").toInt());
    EXPECT_EQ("QJ8662_ETH", map.value("IP_Interface#2").toString());
    // The suffix follows the order of joining, not the channel: channel 3 joined first and gets
    // #1, channel 1 gets #2.
    EXPECT_EQ(3, map.value("IP_ChannelNumber#1").toInt());
    EXPECT_EQ(1, map.value("IP_ChannelNumber#2").toInt());
    // A baud rate of 0 is still passed on. Only parameters the sensor does not have, such as the
    // port of a card, are left out.
    EXPECT_EQ(0, map.value("IP_Baudrate#2").toInt());
    EXPECT_FALSE(map.contains("IP_Port#1"));
    auto driverSync = commands.last().at(0).value<QList<NivoraQt::commandSet>>();
    ASSERT_EQ(2, driverSync.size());
    EXPECT_EQ("Set_DriverSync", driverSync[0].command);
    // The master is the first member, hence channel 3 and not the lowest channel.
    EXPECT_EQ(QVariantMap({{"IP_SyncMasterChannel", 3}}), driverSync[0].parameters);
    // Driver sync needs one command, but the list still has two places, the second one blank. The
    // other modes fill both.
    EXPECT_TRUE(driverSync[1].command.isEmpty());
    EXPECT_TRUE(driverSync[1].parameters.isEmpty());

    const struct {
        int mode;
        const char* first;
        int frames;
        double time;
    } modes[] = {{1, "Set_ManualSync", 1000, 200.0}, {2, "Set_LatestSync", -1, -1.0}};
    for (const auto& m : modes) {
        // Static and given the members and the mode, so each mode can be asked for without a
        // sidebar.
        auto list = SensorFinderResults::afterOpenCommands(f.list->members(), m.mode);
        ASSERT_EQ(2, list.size());
        EXPECT_EQ(m.first, list[0].command);
        EXPECT_TRUE(list[0].parameters.isEmpty());
        EXPECT_EQ("Set_MaximumTimeDiff", list[1].command);
        EXPECT_EQ(QVariant(m.frames), list[1].parameters.value("IP_MaximumFrameDiff"));
        EXPECT_EQ(QVariant(m.time), list[1].parameters.value("IP_MaximumTimeDiff"));
    }
    // A group led by an RS-232 sensor gets manual sync in driver mode.
    ListFixture g;
    join(g.add(42, ListFixture::serial("ttyS1", 115200)));
    // Mode 0 would give Set_DriverSync for a group of cards; here the first member's interface
    // decides. value(0) yields a blank command if the list is empty, so the check fails instead of
    // crashing.
    EXPECT_EQ("Set_ManualSync", SensorFinderResults::afterOpenCommands(g.list->members(), 0).value(0).command);

    // Leaving empties both, without a sensor count.
    join(a, false);
    join(b, false);
    // An empty group gives an empty map, not one with a sensor count of 0.
    EXPECT_TRUE(params.last().at(0).toMap().isEmpty());
    EXPECT_TRUE(commands.last().at(0).value<QList<NivoraQt::commandSet>>().isEmpty());
}

// The first entry joins and the others are judged against it: one has its port at another rate,
// one has another port, and one has its serial number and controller on TCP/IP.
TEST(SensorFinderResults, EntriesThatCannotJoinAreDisabled)
{
    ListFixture f;
    FinderResultWidget* fast = f.add(42, ListFixture::serial("ttyS1", 921600, "5"));
    FinderResultWidget* slow = f.add(42, ListFixture::serial("ttyS1", 115200, "6"));
    FinderResultWidget* other = f.add(42, ListFixture::serial("ttyS2", 115200, "7"));
    QVariantMap tcp{{"IP_Interface", "TCP/IP"},
                    {"IP_InterfaceIdx", 3},
                    {"IP_RemoteAddr", "10.0.0.3"},
                    {"SA_SerialNumber", "5"},
                    {"SA_ControllerName", "C"}};
    FinderResultWidget* same = f.add(42, tcp);

    join(fast);
    // A member stays enabled, or it could not be taken out of the group again.
    EXPECT_TRUE(fast->form()->cbAddToMultiDAQ->isEnabled());
    EXPECT_FALSE(slow->form()->cbAddToMultiDAQ->isEnabled());
    EXPECT_EQ("Adding sensors on same interface with different baudrate is not possible.",
              slow->form()->cbAddToMultiDAQ->toolTip());
    // Its rate also differs from the member's, 115200 against 921600, but on another port that
    // does not matter.
    EXPECT_TRUE(other->form()->cbAddToMultiDAQ->isEnabled());
    EXPECT_FALSE(same->form()->cbAddToMultiDAQ->isEnabled());
    EXPECT_EQ("Adding same sensor on different interface is not possible.", same->form()->cbAddToMultiDAQ->toolTip());

    // Expert mode lifts both restrictions at once, and leaving it brings them back for the same
    // group without a new join.
    emit SignalManager::instance()->notifyExpertModeEnabled();
    EXPECT_TRUE(slow->form()->cbAddToMultiDAQ->isEnabled());
    EXPECT_TRUE(same->form()->cbAddToMultiDAQ->isEnabled());
    emit SignalManager::instance()->notifyExpertModeDisabled();
    EXPECT_FALSE(slow->form()->cbAddToMultiDAQ->isEnabled());

    // Bus sensors get the bus text.
    ListFixture bus;
    join(bus.add(43, ListFixture::serial("ttyS3", 921600, "1")));
    // Added after the member has joined, so an entry must be judged when it is added and not only
    // when the group changes.
    FinderResultWidget* busSlow = bus.add(43, ListFixture::serial("ttyS3", 115200, "2"));
    EXPECT_EQ("Adding ZK-Bus sensors on same bus with different baudrate is not possible.",
              busSlow->form()->cbAddToMultiDAQ->toolTip());

    // Clearing the group unchecks every box and enables them again.
    QSignalSpy params(f.list, &SensorFinderResults::showConnectionParams);
    f.list->ClearMultiSensorParams();
    EXPECT_TRUE(f.list->members().isEmpty());
    EXPECT_FALSE(fast->form()->cbAddToMultiDAQ->isChecked());
    EXPECT_TRUE(slow->form()->cbAddToMultiDAQ->isEnabled());
    EXPECT_TRUE(params.last().at(0).toMap().isEmpty());
}

TEST(SensorFinderResults, NewSearchKeepsMembersAndASharedInstanceJoinsOnce)
{
    ListFixture f;
    FinderResultWidget* first = f.add(42, ListFixture::card(0));
    FinderResultWidget* kept = f.add(42, ListFixture::card(1));
    f.add(42, ListFixture::card(2));
    join(first);
    join(kept);
    // Drops the entries that are not members and returns the sensors of those kept. They come last
    // joined first: channel 1, then channel 0.
    const QList<NivoraQt::SensorInfo> known = f.list->clearResults();
    ASSERT_EQ(2, known.size());
    EXPECT_EQ(1, known[0].value("IP_ChannelNumber").toInt());
    EXPECT_EQ(0, known[1].value("IP_ChannelNumber").toInt());
    ASSERT_EQ(2, f.list->resultWidgets().size());
    EXPECT_EQ("$SearchResults$ (2)", f.list->titleText());
    FinderResultWidget* added = f.add(42, ListFixture::card(5));
    auto* layout = f.list->findChild<QVBoxLayout*>("SensorFinderResultsListLayout");
    ASSERT_NE(nullptr, layout);
    // The new entry goes behind the two kept ones, at index 2. With four items in the layout,
    // exactly one other item follows the entries.
    EXPECT_EQ(2, layout->indexOf(added));
    EXPECT_EQ(4, layout->count());

    // A second entry over the same managed instance does not join again.
    MessageCapture capture;
    // A new widget over the instance of the first entry, which is already a member. The group goes
    // by the instance, so checking this box leaves it at two.
    auto* again = new FinderResultWidget(first->managedInstance());
    f.list->addResultWidget(again);
    join(again);
    EXPECT_EQ(2, f.list->members().size());
    EXPECT_TRUE(capture.contains("sensor already in MultisensorDAQ List"));
}

TEST(SensorFinderResults, ScriptOfACardGroupInManualSync)
{
    PageFixture f;
    f.page->onEnableExpertMode(true);
    emit f.page->activateDevMode(true);
    SensorFinderControl* sidebar = f.sidebar();
    Ui_SensorFinderControl* ui = sidebar->form();
    // Chosen before the sensors join. Index 1 stands for manual sync, as the commands at the end
    // of the script show.
    ui->cbSyncMode_DropList->setCurrentIndex(1);
    for (int channel : {0, 1}) {
        ManagedSensorInstance* instance =
            f.manager.getOrCreateInstance(NivoraQt::SensorInfo(ListFixture::card(channel), 42));
        // Puts the entries into the page's list directly. The group then reaches the sidebar
        // without a search.
        f.results()->addResult(instance);
        join(f.results()->resultWidgets().last());
    }
    ASSERT_EQ(2, f.results()->members().size());
    ui->cbUseConnectionCommands->setChecked(true);
    const QStringList words = sidebar->scriptWords("/usr/bin/Sorvex");
    EXPECT_TRUE(words.contains("IP_InterfaceIdx#1=10"));
    EXPECT_TRUE(words.contains("IP_SensorCount=2"));
    // Text values carry double quotes within the word, while numbers such as the interface index
    // stand bare.
    EXPECT_TRUE(words.contains("IP_Interface#1=\"QJ8662_ETH\""));
    // Guards the mid() call below, whose start would be negative with fewer than four words.
    ASSERT_GE(words.size(), 4);
    // The order counts: each command is followed by its own parameters, so both differences belong
    // to Set_MaximumTimeDiff. The time is written with 15 decimals.
    EXPECT_EQ((QStringList{"S_Command=Set_ManualSync", "S_Command=Set_MaximumTimeDiff", "IP_MaximumFrameDiff=-1",
                           "IP_MaximumTimeDiff=-1.000000000000000"}),
              words.mid(words.size() - 4));
    const QString script = sidebar->scriptText("/usr/bin/Sorvex");
    // In the script each of these words is wrapped in single quotes, so the shell passes it on
    // unchanged as one argument. The text ends with a newline after the last word.
    EXPECT_TRUE(script.contains("'IP_InterfaceIdx#1=10'"));
    EXPECT_TRUE(script.endsWith("'S_Command=Set_ManualSync' 'S_Command=Set_MaximumTimeDiff' 'IP_MaximumFrameDiff=-1' "
                                "'IP_MaximumTimeDiff=-1.000000000000000'\n"))
        << script.toStdString();
}
