// The search sidebar over the fake driver: the request lists of a group and
// of all groups, one search at a time, the driver-property probe, settings
// moved into their group, the busy texts, the direct connection, the group
// texts and the connection script.
#include "SidebarTestSupport.h"

#include "FakeNivora.h"

#include "Flankpanes/SensorFinderControl/sensorfindercontrol.h"
#include "General/SignalManager.h"
#include "General/StatusBar.h"
#include "General/UtilityHelper.h"

#include "NivoraQt/InterfaceTable.h"
#include "NivoraQt/SensorCatalogue.h"
#include "NivoraQt/SensorFinder.h"
#include "NivoraQt/SensorGroups.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMovie>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

using namespace sidebartest;

namespace {

// The fake driver is reached through static calls and keeps its state between tests, so it is
// reset on both sides of each one. Every test also gets its own settings folder and its own
// finder, the object whose signals move the sidebar from one search state to the next.
class SensorFinderControlTest : public ::testing::Test {
protected:
    void SetUp() override { FakeNivora::reset(); }
    void TearDown() override { FakeNivora::reset(); }

    // Selects by the number stored with an entry, not by its position. The group comes first
    // because the type is then looked up among the sensors offered. Group -1 stands for all
    // groups, and type 0 for a search without one particular type. A failed ASSERT leaves this
    // helper only; the calling test goes on.
    void choose(SensorFinderControl& sidebar, int group, int type)
    {
        Ui_SensorFinderControl* ui = sidebar.form();
        const int g = ui->comboGroup->findData(group);
        ASSERT_GE(g, 0) << group;
        ui->comboGroup->setCurrentIndex(g);
        const int t = ui->comboSensors->findData(type);
        ASSERT_GE(t, 0) << type;
        ui->comboSensors->setCurrentIndex(t);
    }

    ScopedSettingsFolder settings;
    NivoraQt::SensorFinder finder;
};

// The five lists of one request.
struct ListRequest {
    QList<NivoraQt::SensorType> types;
    QList<bool> serialOff;
    QStringList baudrates;
    QList<bool> similar;
    QList<bool> shown;
};

QList<bool> repeated(int n, bool value)
{
    QList<bool> list;
    for (int i = 0; i < n; ++i)
        list << value;
    return list;
}

// Unpacks the arguments in the order the signal sends them and removes the emission, so the spy
// can be used again. It uses EXPECT because ASSERT cannot be used in a function that returns a
// value; the check for an empty spy then keeps takeFirst() from running on an empty list.
ListRequest takeList(QSignalSpy& spy)
{
    EXPECT_EQ(1, spy.count());
    ListRequest r;
    if (spy.isEmpty())
        return r;
    const QList<QVariant> args = spy.takeFirst();
    r.types = args.at(0).value<QList<NivoraQt::SensorType>>();
    r.serialOff = args.at(1).value<QList<bool>>();
    r.baudrates = args.at(2).toStringList();
    r.similar = args.at(3).value<QList<bool>>();
    r.shown = args.at(4).value<QList<bool>>();
    return r;
}

}  // namespace

// Runs the search over all groups without and with developer mode. Six fixed rows lead; type 59 is
// among them twice, first with serial switched off and later with it on. After them come the
// searchable types of the groups, in normal mode without repeats.
TEST_F(SensorFinderControlTest, AllGroupsSearchStartsWithTheLeadSearches)
{
    for (bool developer : {false, true}) {
        SensorFinderControl sidebar(&finder);
        sidebar.onActivateDevMode(developer);
        choose(sidebar, -1, 0);
        QSignalSpy spy(&sidebar, &SensorFinderControl::requestSearchSensorList);
        sidebar.onRequestSearch();
        const ListRequest r = takeList(spy);
        // The slices and comparisons below need at least the six leading rows.
        ASSERT_GE(r.types.size(), 6);
        EXPECT_EQ((QList<NivoraQt::SensorType>{59, 67, 68, 38, 59, 43}), r.types.mid(0, 6));
        EXPECT_EQ((QList<bool>{true, true, true, false, false, false}), r.serialOff);
        QString bus;
        // The rates of the sixth row are built with the same helper from the types of group 2048.
        // The check that follows makes sure the text is not empty, so the comparison cannot
        // succeed on two empty texts.
        UtilityHelper::getBusBaudratesText(bus, NivoraQt::sensorTypesOfGroup(2048, true, false, true));
        EXPECT_FALSE(bus.isEmpty());
        EXPECT_EQ((QStringList{"", "", "", "4000000", "", bus}), r.baudrates);
        EXPECT_EQ(repeated(6, false), r.shown);
        ASSERT_EQ(r.types.size(), r.similar.size());
        EXPECT_EQ((QList<bool>{true, true, true, true, true, false}), r.similar.mid(0, 6));
        EXPECT_EQ("Searching for all sensor types ...", StatusBar::instance()->statusText());

        // Every searchable type of every group is there; repeats from the
        // sixth row on only in developer mode.
        int expected = 0;
        // Starts with the type of the sixth row alone. A type from the first five rows therefore
        // still counts when its group comes up, and is searched a second time.
        QList<NivoraQt::SensorType> seen = r.types.mid(5, 1);
        for (int g : NivoraQt::sensorGroups()) {
            // Entries that are not positive, such as the -1 for all groups, are no groups of their
            // own.
            if (g <= 0)
                continue;
            for (int t : NivoraQt::sensorTypesOfGroup(g, true, false, true)) {
                // A type that belongs to two groups counts once in normal mode and twice in
                // developer mode.
                if (developer || !seen.contains(t)) {
                    ++expected;
                    seen << t;
                }
            }
        }
        EXPECT_EQ(6 + expected, r.types.size()) << developer;
        const QList<NivoraQt::SensorType> tail = r.types.mid(5);
        // The set drops duplicates, so equal sizes mean no repeats. The comparison works both
        // ways: developer mode must contain at least one repeat.
        EXPECT_EQ(!developer, QSet<NivoraQt::SensorType>(tail.begin(), tail.end()).size() == tail.size());
        // Ends the request on the finder that both rounds share.
        emit finder.searchFinished();
    }
}

// Each status message a second after the one before, so none is held back.
qint64 steppingClock()
{
    // The offset grows with every call and is kept between calls: the first adds 1000000000 to the
    // real clock, the third 3000000000.
    static qint64 step = 0;
    step += 1000000000;
    return std::chrono::steady_clock::now().time_since_epoch().count() + step;
}

// A group's representative is searched ahead of the rest. Group 1 shows the longest form: type 29
// with serial off, then 10058 with serial off, then 29 once more with serial on. Group 8 has a
// single lead, type 59 with serial on.
TEST_F(SensorFinderControlTest, GroupSearchLeadsWithTheRepresentative)
{
    // The clock is shared by the whole status bar, so it is handed back with nullptr at the end of
    // the test. Without the steps, a message that follows another too quickly could be held back
    // and the text comparison would see the older one.
    StatusBar::setClockForTesting(&steppingClock);
    const struct {
        int group;
        QList<NivoraQt::SensorType> lead;
        QList<bool> serialOff;
    } cases[] = {{1, {29, 10058, 29}, {true, true, false}}, {4, {62, 67, 62}, {true, true, false}}, {8, {59}, {false}}};
    for (const auto& c : cases) {
        SensorFinderControl sidebar(&finder);
        choose(sidebar, c.group, 0);
        sidebar.form()->cbShowSimilarSensors->setChecked(true);
        QSignalSpy spy(&sidebar, &SensorFinderControl::requestSearchSensorList);
        sidebar.onRequestSearch();
        const ListRequest r = takeList(spy);
        const int n = c.lead.size();
        EXPECT_EQ(c.lead, r.types.mid(0, n)) << c.group;
        EXPECT_EQ(c.serialOff, r.serialOff.mid(0, n)) << c.group;
        // The leads look for similar sensors, whatever the rest of the list does.
        EXPECT_EQ(repeated(n, true), r.similar.mid(0, n));
        // Then every other type of the group, serial on, similar as the box.
        QList<NivoraQt::SensorType> rest;
        for (int t : NivoraQt::sensorTypesOfGroup(c.group, true, false, true))
            if (t != c.lead.first())
                rest << t;
        // Only the representative is left out of the rest. A second lead such as 10058 is listed
        // again if the catalogue has it in this group.
        EXPECT_EQ(rest, r.types.mid(n)) << c.group;
        EXPECT_EQ(repeated(rest.size(), false), r.serialOff.mid(n));
        EXPECT_EQ(r.types.size(), r.shown.size());
        EXPECT_EQ(repeated(r.types.size(), false), r.shown);
        EXPECT_EQ(QStringLiteral("Searching for %1 sensors ...").arg(NivoraQt::sensorGroupName(c.group)),
                  StatusBar::instance()->statusText())
            << StatusBar::instance()->statusText().toStdString();
        // Ends this search before the next group's sidebar asks the same finder.
        emit finder.searchFinished();
    }

    // A group with neither a table entry nor a flagged type has no lead.
    for (int g : NivoraQt::sensorGroups()) {
        // A lead can come from the fixed table or from a type flagged in the catalogue. The loop
        // looks for a group that has neither.
        if (g <= 0 || SensorFinderControl::similarSearchTypeOfGroup(g) != 0)
            continue;
        const QList<int> types = NivoraQt::sensorTypesOfGroup(g, true, false, true);
        bool flagged = false;
        for (int t : types)
            flagged = flagged || NivoraQt::sensorCatalogue().value(t).similarSearch;
        if (flagged || types.isEmpty())
            continue;
        SensorFinderControl sidebar(&finder);
        choose(sidebar, g, 0);
        QSignalSpy spy(&sidebar, &SensorFinderControl::requestSearchSensorList);
        sidebar.onRequestSearch();
        const ListRequest r = takeList(spy);
        // Without a lead the list is simply the group's types in catalogue order, none of them
        // searching for similar sensors.
        EXPECT_EQ(QList<NivoraQt::SensorType>(types.begin(), types.end()), r.types) << g;
        EXPECT_EQ(repeated(types.size(), false), r.similar) << g;
        emit finder.searchFinished();
        // One such group is enough for the check.
        break;
    }
    StatusBar::setClockForTesting(nullptr);
}

// A single type goes out through its own signal instead of the list. Types 43 and 50 carry the
// rates the helper names for them, and type 42 carries an empty text.
TEST_F(SensorFinderControlTest, OneTypeSearchCarriesBusRatesOnly)
{
    SensorFinderControl sidebar(&finder);
    QSignalSpy spy(&sidebar, &SensorFinderControl::requestSearchSensor);
    for (int type : {43, 50, 42}) {
        choose(sidebar, -1, type);
        sidebar.onRequestSearch();
        ASSERT_EQ(1, spy.count()) << type;
        // Taking the emission out lets the next round expect a count of 1 again.
        const QList<QVariant> args = spy.takeFirst();
        EXPECT_EQ(type, args.at(0).toInt());
        QString rates;
        if (type != 42)
            UtilityHelper::getSupportedBaudratesText(type, rates, false);
        EXPECT_EQ(rates, args.at(1).toString()) << type;
        EXPECT_FALSE(args.at(2).toBool());
        // Without the reported end the sidebar would still count the search as pending and drop
        // the next request.
        emit finder.searchFinished();
    }
}

// Follows one search through its states. It is pending from the request until the finder reports
// the start, then running, then aborting, and idle with state 0 after the finder reports the end.
// Requests from the signal manager and from the button share the same guard.
TEST_F(SensorFinderControlTest, RequestsWhileASearchIsAskedForOrRunsAreDropped)
{
    SensorFinderControl sidebar(&finder);
    choose(sidebar, -1, 42);
    QSignalSpy spy(&sidebar, &SensorFinderControl::requestSearchSensor);
    emit SignalManager::instance()->notifyNewSearchRequested();
    // The finder has not started yet, so this second request meets a pending search, not a running
    // one, and is dropped all the same.
    emit SignalManager::instance()->notifyNewSearchRequested();
    sidebar.form()->btnStartSearch->click();
    EXPECT_EQ(1, spy.count());
    emit finder.searchStarted();
    emit SignalManager::instance()->notifyNewSearchRequested();
    EXPECT_EQ(1, spy.count());
    // While a search runs the buttons swap: start is disabled and stop enabled.
    EXPECT_FALSE(sidebar.form()->btnStartSearch->isEnabled());
    EXPECT_TRUE(sidebar.form()->btnStopSearch->isEnabled());

    // Stop: "aborting" until the finder reports the end, kept over a
    // language change.
    QSignalSpy aborts(&sidebar, &SensorFinderControl::requestAbortSearch);
    sidebar.form()->btnStopSearch->click();
    EXPECT_EQ(1, aborts.count());
    EXPECT_EQ("$AbortingSearch$", sidebar.form()->lblBusyText->text());
    // The busy text is written anew from the current state; falling back to "$Searching$" would
    // hide that a stop was requested.
    sidebar.retranslate();
    EXPECT_EQ("$AbortingSearch$", sidebar.form()->lblBusyText->text());
    EXPECT_FALSE(sidebar.form()->lblBusy->isHidden());
    // The request to abort does not end the search for the sidebar. Only this report clears the
    // text and hides the animation.
    emit finder.searchFinished();
    EXPECT_TRUE(sidebar.form()->lblBusyText->text().isEmpty());
    EXPECT_TRUE(sidebar.form()->lblBusy->isHidden());
    EXPECT_EQ(0, sidebar.searchState());

    // With the state back at 0 a new request goes through, which brings the count to 2.
    emit SignalManager::instance()->notifyNewSearchRequested();
    EXPECT_EQ(2, spy.count());
    EXPECT_EQ("$Searching$", sidebar.form()->lblBusyText->text());
}

// Choosing a type asks the driver which interfaces it has, and the answer sets two boxes. A type
// with no interface besides serial gets the serial box checked, since the search would otherwise
// have nothing to look at. Quick scan is shown for a type with RS-485.
TEST_F(SensorFinderControlTest, DriverPropertiesDecideSerialAndQuickScan)
{
    // Type 42 reaches no TCP/IP and no RS-485; 43 both; 50 fails.
    FakeNivora::onCommand("Get_SensorProperties", [](FakeNivora::Instance& in) {
        if (in.type() == 50)
            return in.fail(-1, "-1 (X): not supported");
        // Type 43 reports both interfaces, and any other type that does not fail reports neither.
        in.setInt("CA_SupportedInterfaceRS485", in.type() == 43 ? 1 : 0);
        in.setInt("CA_SupportedInterfaceTCPIP", in.type() == 43 ? 1 : 0);
        return 0;
    });
    SensorFinderControl sidebar(&finder);
    Ui_SensorFinderControl* ui = sidebar.form();
    choose(sidebar, -1, 43);
    ui->cbSerial->setChecked(false);
    choose(sidebar, -1, 43);
    EXPECT_FALSE(ui->cbQuickScanRS485->isHidden());
    choose(sidebar, -1, 42);
    EXPECT_TRUE(ui->cbSerial->isChecked());
    EXPECT_TRUE(ui->cbQuickScanRS485->isHidden());

    // Type 43 can be reached without serial, so the user's unchecked box must survive the choice.
    ui->cbSerial->setChecked(false);
    choose(sidebar, -1, 43);
    EXPECT_FALSE(ui->cbSerial->isChecked());
    choose(sidebar, -1, 50);
    // Type 50 fails the query and is treated like a type without other interfaces: serial on,
    // quick scan hidden.
    EXPECT_TRUE(ui->cbSerial->isChecked());
    EXPECT_TRUE(ui->cbQuickScanRS485->isHidden());

    // The replay entry is not probed.
    ui->cbSerial->setChecked(false);
    // The number of commands sent so far; an unchanged number afterwards proves that selecting the
    // entry sent no query.
    const size_t before = FakeNivora::commands().size();
    ui->comboSensors->addItem("File", 99999);
    // The new entry is the last one, so its index is the count minus one.
    ui->comboSensors->setCurrentIndex(ui->comboSensors->count() - 1);
    EXPECT_FALSE(ui->cbSerial->isChecked());
    EXPECT_EQ(before, FakeNivora::commands().size());
}

// Starts from keys at the top level, as plain groupIndex and so on. Creating the sidebar applies
// them, removes them and keeps the values under the SensorFinder group. A second sidebar then
// reads values that must be refused next to one that must be applied.
TEST_F(SensorFinderControlTest, TopLevelSettingsMoveIntoTheirGroup)
{
    {
        QSettings s;
        s.setValue("groupIndex", 2);
        s.setValue("sensorIndex", 1);
        s.setValue("searchSerial", false);
        s.setValue("quickScanRS485", true);
    }
    {
        SensorFinderControl sidebar(&finder);
        EXPECT_EQ(2, sidebar.form()->comboGroup->currentIndex());
        EXPECT_EQ(1, sidebar.form()->comboSensors->currentIndex());
        EXPECT_TRUE(sidebar.form()->cbQuickScanRS485->isChecked());
        // The loaded box also reaches the finder, not just the form.
        EXPECT_TRUE(finder.quickScanRS485());
        QSettings s;
        // Checked while the sidebar still exists, so the move is done by its creation and not by
        // its end.
        for (const char* key : {"groupIndex", "sensorIndex", "searchSerial", "quickScanRS485"})
            EXPECT_FALSE(s.contains(key)) << key;
    }
    QSettings s;
    EXPECT_EQ(2, s.value("SensorFinder/groupIndex").toInt());
    // A developer interface's index is out of range without developer mode;
    // empty texts are not applied.
    s.setValue("SensorFinder/DirectConnection/InterfaceIndex", 4);
    s.setValue("SensorFinder/DirectConnection/Baudrate", "");
    s.setValue("SensorFinder/DirectConnection/SensorAddress", "17");
    // Index 4 falls back to 0, and the empty rate leaves the default 921600 in the field, while
    // the address 17 is taken over.
    SensorFinderControl again(&finder);
    EXPECT_EQ(0, again.form()->interfaceSelection->currentIndex());
    EXPECT_EQ("921600", again.form()->baudrateEdit->text());
    EXPECT_EQ("17", again.form()->sensorAddressEdit->text());
    // The busy animation is a real movie of our own.
    ASSERT_NE(nullptr, again.form()->lblBusy->movie());
    EXPECT_TRUE(again.form()->lblBusy->movie()->isValid());
    EXPECT_EQ(8, again.form()->lblBusy->movie()->frameCount());
    EXPECT_TRUE(s.value("SensorFinder/quickScanRS485").toBool());
    EXPECT_EQ("169.254.168.150", s.value("SensorFinder/DirectConnection/RemoteAddress").toString());
}

// Each interface code sends the parameters it needs and no others. The fields are filled once with
// values for all of them, so a parameter of the wrong interface would appear as an extra key in
// the map.
TEST_F(SensorFinderControlTest, DirectConnectionSendsTheInterfacesParameters)
{
    SensorFinderControl sidebar(&finder);
    // In developer mode the interface box also offers the developer interfaces, so every code in
    // the table can be found.
    sidebar.onActivateDevMode(true);
    sidebar.onEnableExpertMode(true);
    Ui_SensorFinderControl* ui = sidebar.form();
    ui->comportEdit->addItem("ttyUSB4");
    ui->baudrateEdit->setText("115200");
    ui->remoteAddressEdit->setText("10.1.2.3");
    ui->sensorChannelComboBox->setCurrentIndex(2);
    // This card ID is no number; the case for code 8 expects IP_CardInstance 0.
    ui->cardIDEdit->setText("x");
    QSignalSpy spy(&sidebar, &SensorFinderControl::connectDirectly);
    QSignalSpy demo(&sidebar, &SensorFinderControl::demoModeEnabled);
    const struct {
        int code;
        // Holds what a code adds to the four parameters common to all of them.
        QVariantMap extra;
    } cases[] = {
        {1, {{"IP_Port", "ttyUSB4"}, {"IP_Baudrate", 115200}, {"IP_SensorAddress", 126}}},
        {4, {{"IP_RemoteAddr", "10.1.2.3"}}},
        {2, {{"IP_DeviceInstance", 0}, {"IP_Baudrate", 115200}, {"IP_ChannelNumber", 2}}},
        {8, {{"IP_CardInstance", 0}, {"IP_ChannelNumber", 2}}},
        {64, {{"IP_RemoteAddr", "10.1.2.3"}, {"IP_Baudrate", 115200}, {"IP_ChannelNumber", 2}}},
        {0, {}},
    };
    choose(sidebar, -1, 42);
    for (const auto& c : cases) {
        const int index = ui->interfaceSelection->findData(c.code);
        ASSERT_GE(index, 0) << c.code;
        ui->interfaceSelection->setCurrentIndex(index);
        // The port is picked after the switch of interface, so the case does not depend on which
        // port the box shows then.
        if (c.code == 1)
            ui->comportEdit->setCurrentIndex(ui->comportEdit->findText("ttyUSB4"));
        EXPECT_TRUE(ui->connectButton->isEnabled()) << c.code;
        ui->connectButton->click();
        ASSERT_EQ(1, spy.count()) << c.code;
        const auto info = spy.takeFirst().at(0).value<NivoraQt::SensorInfo>();
        // Code 0 is the demo mode and has automatic mode 0; the others have 3. Comparing whole
        // maps catches a missing key as well as one too many.
        QVariantMap expected{{"IP_AutomaticMode", c.code == 0 ? 0 : 3},
                             {"IP_Interface", NivoraQt::interfaceName(c.code, true)},
                             {"IP_InterfaceIdx", NivoraQt::interfaceIndex(c.code)},
                             {"SA_ControllerName", NivoraQt::sensorTypeName(42)}};
        for (auto it = c.extra.begin(); it != c.extra.end(); ++it)
            expected.insert(it.key(), it.value());
        EXPECT_EQ(expected, info.parameters()) << c.code;
        EXPECT_EQ(42, info.sensorType());
        // The signal is sent for real interfaces too, with false, so the last emission belongs to
        // the current case.
        EXPECT_EQ(c.code == 0, demo.last().at(0).toBool()) << c.code;
    }

    // Rows: RS232 shows the sensor address only for a bus sensor.
    ui->interfaceSelection->setCurrentIndex(ui->interfaceSelection->findData(1));
    EXPECT_TRUE(ui->sensorAddressEdit->isHidden());
    // Type 43 sits on a bus, where the address is needed to tell sensors apart, so the row
    // appears.
    choose(sidebar, -1, 43);
    EXPECT_FALSE(ui->sensorAddressEdit->isHidden());
    EXPECT_FALSE(ui->baudrateEdit->isHidden());
    EXPECT_TRUE(ui->remoteAddressEdit->isHidden());

    // Incomplete input: no connection, the hint shows.
    ui->interfaceSelection->setCurrentIndex(ui->interfaceSelection->findData(4));
    ui->remoteAddressEdit->setText("10.1.2");
    // setText() does not raise editingFinished, and the check of the input waits for that signal.
    emit ui->remoteAddressEdit->editingFinished();
    EXPECT_FALSE(ui->connectButton->isEnabled());
    EXPECT_FALSE(ui->connectionPossibleLabel->isHidden());
    // The address is complete this time, but type 0 names no particular sensor, so connecting
    // stays disabled.
    choose(sidebar, -1, 0);
    ui->remoteAddressEdit->setText("10.1.2.4");
    emit ui->remoteAddressEdit->editingFinished();
    EXPECT_FALSE(ui->connectButton->isEnabled());
}

// The command line always leads to a connection here, but what it writes into the form varies: the
// first call leaves all fields alone, the second selects group, interface and type, and the third
// also fills in the address.
TEST_F(SensorFinderControlTest, CommandLineConnectionPresetsTheFields)
{
    SensorFinderControl sidebar(&finder);
    Ui_SensorFinderControl* ui = sidebar.form();
    QSignalSpy spy(&sidebar, &SensorFinderControl::connectDirectly);
    ui->comboGroup->setCurrentIndex(2);
    ui->interfaceSelection->setCurrentIndex(0);

    // Connects with type 57 and changes neither the group, the interface nor the address shown.
    sidebar.connectViaCommandLine(57, {{"IP_RemoteAddr", "10.9.9.9"}, {"IP_SensorCount", 2}});
    EXPECT_EQ(2, ui->comboGroup->currentIndex());
    EXPECT_EQ(0, ui->interfaceSelection->currentIndex());
    EXPECT_EQ("169.254.168.150", ui->remoteAddressEdit->text());
    ASSERT_EQ(1, spy.count());
    EXPECT_EQ(57, spy.takeFirst().at(0).value<NivoraQt::SensorInfo>().sensorType());

    // The address has three parts only. The other fields are preset, and the address field keeps
    // its earlier text.
    sidebar.connectViaCommandLine(42, {{"IP_RemoteAddr", "1.2.3"}});
    EXPECT_EQ(0, ui->comboGroup->currentIndex());
    EXPECT_EQ(4, ui->interfaceSelection->currentData().toInt());
    EXPECT_EQ(42, ui->comboSensors->currentData().toInt());
    EXPECT_EQ("169.254.168.150", ui->remoteAddressEdit->text());
    sidebar.connectViaCommandLine(42, {{"IP_RemoteAddr", "10.0.0.77"}});
    EXPECT_EQ("10.0.0.77", ui->remoteAddressEdit->text());
    // The parameters of the last call are returned as given, without the ones the form could add.
    EXPECT_EQ(QVariantMap({{"IP_RemoteAddr", "10.0.0.77"}}), sidebar.directConnectionParameters());
    // Both calls for type 42 connected, the one with the short address included.
    EXPECT_EQ(2, spy.count());
}

// Follows the two texts of a sensor group, the connection parameters and the commands sent after
// opening, while the sync mode and the two limit boxes change. The command text is written from
// the stored commands and from the limits, so each change has to reach it.
TEST_F(SensorFinderControlTest, GroupTextsFollowTheLimits)
{
    SensorFinderControl sidebar(&finder);
    sidebar.onActivateDevMode(true);
    Ui_SensorFinderControl* ui = sidebar.form();
    // The map is sorted by key. Strings are quoted, numbers are not, each pair ends with a blank,
    // and the entry with an invalid value is left out.
    sidebar.onShowConnectionParams({{"IP_Interface#1", "TCP/IP"}, {"IP_InterfaceIdx#1", 3}, {"IP_Bad#1", QVariant()}});
    EXPECT_EQ("IP_Interface#1=\"TCP/IP\" IP_InterfaceIdx#1=3 ", ui->textEditConnectionParameters->toPlainText());
    EXPECT_FALSE(ui->connectMultiModeFrame->isHidden());
    EXPECT_FALSE(ui->cbSyncMode_DropList->isHidden());
    EXPECT_TRUE(ui->timeDiff_dSpin->isHidden());

    QSignalSpy cleared(&sidebar, &SensorFinderControl::clearMultiSensorConfig);
    QSignalSpy modes(&sidebar, &SensorFinderControl::supportSyncMode);
    // A value to lose: choosing another sync mode below puts both limits back to -1, besides
    // clearing the configuration and reporting the mode.
    ui->frameDiff_spin->setValue(5);
    ui->cbSyncMode_DropList->setCurrentIndex(1);
    EXPECT_EQ(1, cleared.count());
    EXPECT_EQ(1, modes.takeFirst().at(0).toInt());
    EXPECT_EQ(-1, ui->frameDiff_spin->value());
    EXPECT_EQ(-1.0, ui->timeDiff_dSpin->value());

    const QList<NivoraQt::commandSet> commands{
        {"Set_ManualSync", {}},
        {"Set_MaximumTimeDiff", {{"IP_MaximumFrameDiff", 1000}, {"IP_MaximumTimeDiff", 200.0}}},
        {"Set_X", {{"SP_Name", "a b"}}}};
    sidebar.onShowAfterOpenCommands(commands);
    // The limits come from the boxes, so the text shows -1 twice although the command holds 1000
    // and 200. A string with a blank is put in single quotes.
    EXPECT_EQ("S_Command=Set_ManualSync \r\nS_Command=Set_MaximumTimeDiff IP_MaximumFrameDiff=-1 "
              "IP_MaximumTimeDiff=-1.000000000000000 \r\nS_Command=Set_X SP_Name='a b' \r\n",
              ui->textEditAfterConnectionCommands->toPlainText().replace("\n", "\r\n").replace("\r\r", "\r"));
    // Unlike -1, which is written as it is, -2 brings back the commands' own values, 1000 and 200.
    ui->frameDiff_spin->setValue(-2);
    ui->timeDiff_dSpin->setValue(-2);
    emit ui->timeDiff_dSpin->editingFinished();
    EXPECT_TRUE(ui->textEditAfterConnectionCommands->toPlainText().contains(
        "IP_MaximumFrameDiff=1000 IP_MaximumTimeDiff=200.000000000000000 "));
    // An empty list leaves the text as it is.
    const QString before = ui->textEditAfterConnectionCommands->toPlainText();
    sidebar.onShowAfterOpenCommands({});
    EXPECT_EQ(before, ui->textEditAfterConnectionCommands->toPlainText());

    // Commands go out only with the box checked, as the boxes hold them.
    QSignalSpy start(&sidebar, &SensorFinderControl::startMultiSensorDAQ);
    ui->connectMultiMode->click();
    // The second argument is the command text. It stays empty as long as the box for the commands
    // is unchecked, even though the editor has text.
    EXPECT_TRUE(start.takeFirst().at(1).toString().isEmpty());
    ui->cbUseConnectionCommands->setChecked(true);
    EXPECT_TRUE(ui->textEditAfterConnectionCommands->isEnabled());
    ui->connectMultiMode->click();
    const QList<QVariant> args = start.takeFirst();
    EXPECT_EQ(ui->textEditConnectionParameters->toPlainText(), args.at(0).toString());
    EXPECT_EQ(before, args.at(1).toString());

    // No parameters means no group to connect, so the whole frame is hidden again.
    sidebar.onShowConnectionParams({});
    EXPECT_TRUE(ui->connectMultiModeFrame->isHidden());
}

// Checks the script as text and then runs it with a real shell, since only the shell can show how
// it splits and unquotes the words. After that the same script is saved through the file dialog.
TEST_F(SensorFinderControlTest, ScriptQuotesEveryWordForTheShell)
{
    SensorFinderControl sidebar(&finder);
    Ui_SensorFinderControl* ui = sidebar.form();
    // The keys are close to each other on purpose: IP_InterfaceIdx#1=3 must be missing from the
    // script while #12=3 and #2=10 remain, so leaving it out must match the whole key. The port
    // value holds quotes and a semicolon; without proper quoting the shell would run touch as a
    // command of its own.
    sidebar.onShowConnectionParams({{"IP_InterfaceIdx#1", 3},
                                    {"IP_InterfaceIdx#2", 10},
                                    {"IP_InterfaceIdx#12", 3},
                                    {"IP_Interface#1", "TCP/IP"},
                                    {"IP_Port#2", "x';touch y;'"},
                                    {"IP_SensorCount", 2}});
    ui->cbUseConnectionCommands->setChecked(true);
    ui->textEditAfterConnectionCommands->setPlainText("S_Command=Set_ManualSync \r\nS_Command=Set_X SP_A='a b' \r\n");
    QTemporaryDir dir;
    // The blank in the file name makes the program path need quotes as well.
    const QString program = dir.filePath("stand in");
    {
        QFile stand(program);
        ASSERT_TRUE(stand.open(QIODevice::WriteOnly));
        // Prints each argument it receives on a line of its own, which makes the word boundaries
        // visible.
        stand.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done\n");
    }
    // exec in the script needs the execute permission, which a newly written file lacks.
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const QString script = sidebar.scriptText(program);
    EXPECT_TRUE(script.startsWith("#!/bin/sh\n\nexec '" + program + "' '/Nivora=MULTI_SENSOR' "))
        << script.toStdString();
    // The command text contains carriage returns; left in, they would become part of the words.
    EXPECT_FALSE(script.contains("\r"));
    EXPECT_FALSE(script.contains("IP_InterfaceIdx#1=3"));
    EXPECT_TRUE(script.contains("'IP_InterfaceIdx#12=3'"));
    EXPECT_TRUE(script.contains("'IP_InterfaceIdx#2=10'"));
    EXPECT_FALSE(script.contains("\\\""));

    const QString path = dir.filePath("Sorvex-DirectConnect.sh");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(script.toUtf8());
    }
    QProcess sh;
    // A file created by a badly quoted touch would land here, where the check for "y" looks for
    // it.
    sh.setWorkingDirectory(dir.path());
    sh.start("/bin/sh", {path});
    ASSERT_TRUE(sh.waitForFinished(10000));
    const QStringList args = QString::fromUtf8(sh.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // value(0) gives an empty string if the script printed nothing, so the test fails instead of
    // reading past the end.
    EXPECT_EQ("/Nivora=MULTI_SENSOR", args.value(0));
    EXPECT_TRUE(args.contains("IP_Interface#1=\"TCP/IP\"")) << args.join(" | ").toStdString();
    EXPECT_TRUE(args.contains("IP_Port#2=\"x';touch y;'\"")) << args.join(" | ").toStdString();
    EXPECT_TRUE(args.contains("SP_A='a b'"));
    EXPECT_EQ("SP_A='a b'", args.last());
    EXPECT_FALSE(QFile::exists(dir.filePath("y")));

    // Saving through the dialog: the proposed name, an executable file.
    EXPECT_EQ("/opt/x/Sorvex", SensorFinderControl::scriptProgramPath({"a", "/InstallerExePath=/opt/x/Sorvex"}, "/b"));
    // The option name must match in upper and lower case, otherwise the fallback path is used.
    EXPECT_EQ("/b", SensorFinderControl::scriptProgramPath({"a", "/installerexepath=/opt"}, "/b"));
    const QString saved = dir.filePath("saved.sh");
    // onSaveAsScript() does not return until the dialog is closed. The timer fires within the
    // dialog's own event loop, fills in the name and accepts it.
    QTimer answer;
    answer.setInterval(20);
    QString proposed;
    QObject::connect(&answer, &QTimer::timeout, [&]() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // The first ticks can come before the dialog is visible; the timer then simply tries
            // again 20 ms later.
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            proposed = dialog->selectedFiles().value(0);
            // This is the object name of the name field in Qt's own file dialog.
            if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
                name->setText(saved);
            // Queued, so the dialog closes after this handler has returned and the timer has
            // stopped.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            answer.stop();
        }
    });
    answer.start();
    ui->saveAsScriptButton->setEnabled(true);
    ui->saveAsScriptButton->setVisible(true);
    sidebar.onSaveAsScript();
    EXPECT_TRUE(proposed.endsWith(QCoreApplication::applicationName() + "-DirectConnect.sh")) << proposed.toStdString();
    ASSERT_TRUE(QFile::exists(saved)) << QDir(dir.path()).entryList().join(", ").toStdString();
    // Masking keeps one permission bit at a time: both the owner and all other users must be able
    // to run the file.
    EXPECT_EQ(QFileDevice::ExeOwner, QFile::permissions(saved) & QFileDevice::ExeOwner);
    EXPECT_EQ(QFileDevice::ExeOther, QFile::permissions(saved) & QFileDevice::ExeOther);
}

// Fills the sidebar as far as possible before the picture is taken: developer and expert rows, the
// group frame and a running search with its busy text.
TEST_F(SensorFinderControlTest, RendersInsideItsWidth)
{
    SensorFinderControl sidebar(&finder);
    sidebar.onActivateDevMode(true);
    sidebar.onEnableExpertMode(true);
    sidebar.onShowConnectionParams(
        {{"IP_Interface#1", "QJ8662_ETH"}, {"IP_ChannelNumber#1", 0}, {"IP_SensorCount", 1}});
    sidebar.form()->cbSyncMode_DropList->setCurrentIndex(2);
    // Given a second time because the change of sync mode just before clears the group's
    // configuration.
    sidebar.onShowConnectionParams(
        {{"IP_Interface#1", "QJ8662_ETH"}, {"IP_ChannelNumber#1", 0}, {"IP_SensorCount", 1}});
    sidebar.onRequestSearch();
    // The width is the sidebar's 290; the height leaves room for all the rows that are now shown.
    sidebar.resize(290, 1110);
    const QImage image = renderSidebar(&sidebar, QStringLiteral("SensorFinderControl"));
    // Looks at the top 200 pixel rows alone, so a drawn lower part cannot make up for an empty
    // top.
    EXPECT_GT(inkPixels(image, QRect(0, 0, image.width(), 200)), 200);
    expectTextsInside(&sidebar);
    emit finder.searchFinished();
}
