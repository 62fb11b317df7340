// One result entry: which actions a found sensor gets, the interface text
// per interface kind (device texts escaped, links only for addresses), the
// PROFINET blink, the binary-mode hint, the tunnel's baud-rate hint, the
// raw table's copy, and renders of one entry per interface kind.
#include "FinderTestSupport.h"

#include "General/ManagedSensorInstance.h"
#include "General/WebsiteProvider.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCommandLinkButton>
#include <QDir>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>

using namespace findertest;

namespace {

// Builds finder result entries from hand-written sensor parameters on the fake driver and checks
// what an entry shows, enables, sends and renders. A test makes its entries through the fixture's
// make(), which gets a managed instance from the manager and wraps it in a widget the fixture
// owns. The tests then read the widget's form directly, click its buttons, or watch the
// process-wide SignalManager with signal spies. The widgets use instances that come from the
// manager, so the destructor deletes them first, while the manager member still lives.
struct EntryFixture {
    EntryFixture() { FakeNivora::reset(); }
    ~EntryFixture()
    {
        entries.clear();
        FakeNivora::reset();
    }
    FinderResultWidget* make(int type, const QVariantMap& parameters)
    {
        ManagedSensorInstance* instance = manager.getOrCreateInstance(NivoraQt::SensorInfo(parameters, type));
        entries.emplace_back(new FinderResultWidget(instance));
        return entries.back().get();
    }
    sidebartest::ScopedSettingsFolder settings;
    SensorInstanceManager manager;
    std::vector<std::unique_ptr<FinderResultWidget>> entries;
};

// isVisibleTo() tells whether the widget would be visible if the entry were shown, so a test can
// check it without calling show(). isVisible() would be false for every child of an entry that is
// not on screen.
bool shown(FinderResultWidget* entry, QWidget* w)
{
    return w->isVisibleTo(entry);
}

// Parameters of a network sensor as a search reports it. The protocol decides part of the actions
// an entry offers, and the MAC and adapter values come back in the driver command of the blink
// test. Tests that make several such entries give each its own address.
QVariantMap network(const QString& protocol, const QString& address = "10.0.0.9")
{
    return {{"IP_Interface", "TCP/IP"},
            {"IP_InterfaceIdx", 3},
            {"IP_RemoteAddr", address},
            {"IP_AddressFamily", 2},
            {"IP_SearchProtocol", protocol},
            {"SA_MacAddress", "00:0c:12:01:02:03"},
            {"SA_LocalAdapterDescription", "eth1"},
            {"SA_LocalPhysicalAddress", "02:00:00:00:00:01"}};
}

}  // namespace

// The same sensor type is made twice, once per search protocol, so the differing IP and blink
// actions can only come from how it was found. The later entries vary the type and the software
// version instead.
TEST(FinderResultWidget, ActionsFollowTheSensorAndHowItWasFound)
{
    EntryFixture f;
    FinderResultWidget* enip = f.make(29, network("ENET/IP"));
    EXPECT_FALSE(shown(enip, enip->form()->btnIpConfig));
    EXPECT_FALSE(shown(enip, enip->form()->checkBoxBlinkLED));
    EXPECT_TRUE(shown(enip, enip->form()->btnShowDaq));
    EXPECT_FALSE(shown(enip, enip->form()->configureSerial));

    FinderResultWidget* dcp = f.make(29, network("PNET/DCP", "10.0.0.10"));
    EXPECT_TRUE(shown(dcp, dcp->form()->btnIpConfig));
    EXPECT_TRUE(shown(dcp, dcp->form()->checkBoxBlinkLED));

    // Same protocol as the entry before but another type: without the measuring actions, a click
    // on the picture must not ask for a connection either.
    FinderResultWidget* diel = f.make(33, network("PNET/DCP", "10.0.0.11"));
    EXPECT_FALSE(shown(diel, diel->form()->btnShowDaq));
    EXPECT_FALSE(shown(diel, diel->form()->cbAddToMultiDAQ));
    // The spy listens to the one SignalManager that all entries share. The click that must stay
    // silent comes first, so the count of 1 after the second click belongs to the other entry,
    // which the address in the signal confirms.
    QSignalSpy connects(SignalManager::instance(), &SignalManager::requestSensorConnect);
    diel->form()->labelImage->click();
    EXPECT_EQ(0, connects.count());
    enip->form()->labelImage->click();
    ASSERT_EQ(1, connects.count());
    EXPECT_EQ("10.0.0.9", connects.takeFirst().at(0).value<NivoraQt::SensorInfo>().value("IP_RemoteAddr").toString());

    // Two neighbouring versions pin the limit exactly: 1.061 is refused and 1.062 is accepted.
    const struct {
        const char* version;
        bool open;
    } versions[] = {{"1.061", false}, {"1.062", true}};
    for (const auto& v : versions) {
        // The bool is formatted as a number, so the two entries sit on ttyS0 and ttyS1 and do not
        // share a port.
        QVariantMap serial{
            {"IP_Interface", "RS232"}, {"IP_Port", QString("ttyS%1").arg(v.open)}, {"SA_Softwareversion", v.version}};
        FinderResultWidget* prx = f.make(56, serial);
        EXPECT_EQ(v.open, prx->canOpenForDaq()) << v.version;
        EXPECT_EQ(v.open, shown(prx, prx->form()->btnShowDaq)) << v.version;
        // Configuring the serial port is offered for both versions, also where measuring is not.
        EXPECT_TRUE(shown(prx, prx->form()->configureSerial));
    }
}

// The texts are compared as a whole, including the leading space that some kinds have and others
// lack.
TEST(FinderResultWidget, InterfaceTextPerInterfaceKind)
{
    const QString link = "<a href=\"http://10.0.0.2\">10.0.0.2</a>";
    // Each row pairs parameters with the full text expected. Type 29 and type 20 get the same
    // address, but only type 29 turns it into a link. The address fe80::1 with family 23 must
    // appear in square brackets, both in the link target and in its text. A baud rate or channel
    // of 0 is still written out, as in "ttyS1, 0 Baud".
    const struct {
        int type;
        QVariantMap parameters;
        QString text;
    } cases[] = {
        {42,
         {{"IP_Interface", "QJ8662_ETH"},
          {"IP_InterfaceIdx", 10},
          {"IP_RemoteAddr", "10.0.0.2"},
          {"IP_ChannelNumber", 0},
          {"IP_Baudrate", 0}},
         " @ QJ8662/ETH " + link + ", Channel 0"},
        {52, {{"IP_Interface", "QJ8662_ETH"}, {"IP_InterfaceIdx", 10}, {"IP_RemoteAddr", "10.0.0.2"}}, " @ IP " + link},
        {42, {{"IP_Interface", "RS232"}, {"IP_Port", "ttyS1"}, {"IP_Baudrate", 0}}, " @ ttyS1, 0 Baud"},
        {43,
         {{"IP_Interface", "RS232"}, {"IP_Port", "ttyS1"}, {"IP_Baudrate", 115200}, {"IP_SensorAddress", 7}},
         " @ ttyS1, 115200 Baud, Address(RS485) 7"},
        {29, {{"IP_Interface", "TCP/IP"}, {"IP_RemoteAddr", "10.0.0.2"}}, "@ IP " + link},
        {29,
         {{"IP_Interface", "TCP/IP"}, {"IP_RemoteAddr", "fe80::1"}, {"IP_AddressFamily", 23}},
         "@ IP <a href=\"http://[fe80::1]\">[fe80::1]</a>"},
        {29, {{"IP_Interface", "TCP/IP"}, {"IP_RemoteAddr", "<b>x</b>"}}, "@ IP &lt;b&gt;x&lt;/b&gt;"},
        {20, {{"IP_Interface", "TCP/IP"}, {"IP_RemoteAddr", "10.0.0.2"}}, "@ IP 10.0.0.2"},
        {42,
         {{"IP_Interface", "QJ8662"},
          {"IP_InterfaceIdx", 6},
          {"IP_CardInstance", 1},
          {"IP_ChannelNumber", 3},
          {"IP_Baudrate", 921600}},
         " @ QJ8662/PCI, Card 1, Channel 3, 921600 Baud"},
    };
    EntryFixture f;
    for (const auto& c : cases) {
        FinderResultWidget* entry = f.make(c.type, c.parameters);
        EXPECT_EQ(c.text, entry->form()->labelInterface->text()) << c.text.toStdString();
    }
    // A device's own text in the link is shown literally.
    FinderResultWidget* markup = f.make(
        29, {{"IP_Interface", "TCP/IP"}, {"IP_RemoteAddr", "<b>x</b>"}, {"IP_SensorTypeName", "<i>Unknown</i>"}});
    // The entry is shown and events run before the check, so the text is also tested after the
    // widget has been laid out. Type 29 normally links its address, yet a value that is no address
    // must not produce a link.
    markup->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(markup->form()->labelInterface->text().contains("<a"));
}

TEST(FinderResultWidget, BlinkSendsTheSignalAtOnceAndEveryTwoSeconds)
{
    EntryFixture f;
    FinderResultWidget* entry = f.make(29, network("PNET/DCP"));
    // Commands are read for this instance's handle only, so commands sent through other instances
    // are not counted.
    const int handle = entry->managedInstance()->sensorInstance()->handle();
    auto blinks = [handle]() {
        std::vector<FakeNivora::Command> found;
        for (const FakeNivora::Command& c : FakeNivora::commands(handle))
            if (c.name == "Exec_PNET_Control_Signal")
                found.push_back(c);
        return found;
    };
    // The clock starts before the box is checked, so the measured time covers at least the full
    // interval between the two signals.
    QElapsedTimer clock;
    clock.start();
    entry->form()->checkBoxBlinkLED->setChecked(true);
    // No events have run since the box was checked, so this first command must come from the click
    // handling itself and not from the timer.
    ASSERT_EQ(1u, blinks().size());
    // Kept as a copy: blinks() returns a temporary vector, and a reference to its front element
    // would dangle after this line.
    const FakeNivora::Command first = blinks().front();
    EXPECT_EQ("00:0c:12:01:02:03", first.textOf("IP_MACAddress"));
    EXPECT_EQ("eth1", first.textOf("IP_LocalAdapterDescription"));
    EXPECT_EQ("02:00:00:00:00:01", first.textOf("IP_LocalPhysicalAddress"));
    // The long timeout only keeps a slow machine from failing the test. The interval itself is
    // checked from below: 2000 ms less 5 % is 1900 ms, and the limit of 1800 ms leaves another 100
    // ms.
    ASSERT_TRUE(waitFor([&]() { return blinks().size() >= 2; }, 20000));
    // A coarse timer may fire up to 5 % early.
    EXPECT_GE(clock.elapsed(), 1800);
    entry->form()->checkBoxBlinkLED->setChecked(false);
    EXPECT_FALSE(entry->blinkTimer()->isActive());
}

// The first half switches expert mode and watches the measuring button; the second half goes
// through baud rates and watches the hint and the web button.
TEST(FinderResultWidget, BinaryModeAndTunnelHints)
{
    EntryFixture f;
    FinderResultWidget* lpa = f.make(53, {{"IP_Interface", "RS232"}, {"IP_InterfaceIdx", 1}, {"IP_Port", "ttyS4"}});
    // Called directly to start from a known mode. The two later switches go through SignalManager
    // and so also test that the entry is connected to it.
    lpa->onExpertModeEnabled(false);
    EXPECT_FALSE(lpa->form()->btnShowDaq->isEnabled());
    EXPECT_TRUE(lpa->form()->btnShowDaq->toolTip().startsWith("Please activate binary data output"));
    emit SignalManager::instance()->notifyExpertModeEnabled();
    EXPECT_TRUE(lpa->form()->btnShowDaq->isEnabled());
    // The signal object is shared by the whole process, so expert mode is ended again before
    // further entries are made.
    emit SignalManager::instance()->notifyExpertModeDisabled();

    // The hint and the web button do not follow the same limit: at 115200 the tunnel is offered
    // with a hint, at 921600 without one, and at 4800 the hint stays while the button is shown but
    // disabled.
    const struct {
        int baud;
        bool hint;
        bool web;
    } rates[] = {{115200, true, true}, {921600, false, true}, {4800, true, false}};
    for (const auto& r : rates) {
        FinderResultWidget* entry = f.make(42, {{"IP_Interface", "RS232"},
                                                {"IP_InterfaceIdx", 1},
                                                {"IP_Port", QString("ttyS%1").arg(r.baud)},
                                                {"IP_Baudrate", r.baud}});
        EXPECT_EQ(r.hint, shown(entry, entry->form()->baudRateInfoLabel)) << r.baud;
        EXPECT_TRUE(shown(entry, entry->form()->btnOpenWebPage)) << r.baud;
        EXPECT_EQ(r.web, entry->form()->btnOpenWebPage->isEnabled()) << r.baud;
    }
}

// The given keys include SA_Rest, which must be missing from the table, and the remaining ones
// must appear in alphabetical order.
TEST(FinderResultWidget, RawTableCopiesNameValuePairs)
{
    EntryFixture f;
    FinderResultWidget* entry =
        f.make(42, {{"IP_Interface", "RS232"}, {"IP_Port", "ttyS1"}, {"A", "1"}, {"B", "2"}, {"SA_Rest", "x"}});
    QTableWidget* table = entry->rawTable();
    ASSERT_NE(nullptr, table);
    QStringList keys;
    for (int row = 0; row < table->rowCount(); ++row)
        keys << table->item(row, 0)->text();
    EXPECT_EQ((QStringList{"A", "B", "IP_Interface", "IP_Port"}), keys);
    // selectRow() replaces the selection, while the Select flag in the next call adds to it, so
    // rows 0 and 1 are selected together.
    table->selectRow(0);
    table->selectionModel()->select(table->model()->index(1, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    entry->copyRawSelection();
    // Every pair is followed by a space, the last one too, hence the blank at the end.
    EXPECT_EQ("A=1 B=2 ", QApplication::clipboard()->text());

    // The button must both turn the stack to its second page and make the raw group visible there.
    entry->form()->btnShowAllParams->setChecked(true);
    EXPECT_EQ(1, entry->form()->stackParams->currentIndex());
    EXPECT_TRUE(entry->form()->gbRawParams->isVisibleTo(entry));
}

TEST(FinderResultWidget, RendersOneEntryPerInterfaceKind)
{
    EntryFixture f;
    const struct {
        const char* name;
        int type;
        QVariantMap parameters;
    } cases[] = {
        {"Ethernet", 29, network("GVCP")},
        {"Profinet", 29, network("PNET/DCP", "10.0.0.12")},
        {"RS232",
         42,
         {{"IP_Interface", "RS232"},
          {"IP_Port", "ttyUSB0"},
          {"IP_Baudrate", 921600},
          {"SA_SerialNumber", "1234"},
          {"SA_Softwareversion", "1.2.3"},
          {"SA_Sensor", "PRX4986-10"}}},
        {"QJ8662ETH",
         42,
         {{"IP_Interface", "QJ8662_ETH"},
          {"IP_InterfaceIdx", 10},
          {"IP_RemoteAddr", "10.0.0.2"},
          {"IP_ChannelNumber", 0},
          {"IP_Baudrate", 0}}},
        {"QJ8669USB",
         42,
         {{"IP_Interface", "QJ8669_USB"},
          {"IP_InterfaceIdx", 8},
          {"IP_DeviceInstance", 0},
          {"IP_SerialNumber", "A7"},
          {"IP_ChannelNumber", 1},
          {"IP_Baudrate", 115200}}},
        {"Unknown", 42, {{"IP_Interface", "RS232"}, {"IP_Port", "ttyS2"}, {"IP_SensorTypeName", "Unknown"}}},
    };
    // QImage::save() does not create folders, so without this the renders would not be written.
    QDir().mkpath(SORVEX_ARTIFACT_DIR);
    for (const auto& c : cases) {
        FinderResultWidget* entry = f.make(c.type, c.parameters);
        entry->resize(760, 230);
        entry->show();
        QCoreApplication::processEvents();
        const QImage image = entry->grab().toImage();
        image.save(QStringLiteral(SORVEX_ARTIFACT_DIR "/FinderResult_%1.png").arg(c.name));
        // A bare minimum of drawn pixels, which catches an entry that renders blank.
        EXPECT_GT(sidebartest::inkPixels(image, image.rect()), 500) << c.name;
        // A label narrower than its text would be cut off. Hidden labels are skipped, since a
        // layout gives them no room.
        for (QLabel* label : entry->form()->gbParameters->findChildren<QLabel*>()) {
            if (label->isVisibleTo(entry))
                EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
                    << c.name << " " << label->text().toStdString();
        }
        // The size hint is asked through QWidget, where it is public. The call is virtual, so the
        // button still answers with its own hint.
        for (QCommandLinkButton* button : entry->findChildren<QCommandLinkButton*>()) {
            if (button->isVisibleTo(entry))
                EXPECT_GE(button->width(), static_cast<QWidget*>(button)->sizeHint().width())
                    << c.name << button->objectName().toStdString();
        }
        // Of these cases only the one found by PNET/DCP is checked for the blink box. It is
        // grabbed alone, because a missing bulb would not show in the count for the whole entry.
        if (QLatin1String(c.name) == QLatin1String("Profinet")) {
            QCheckBox* blink = entry->form()->checkBoxBlinkLED;
            const QImage bulb = blink->grab().toImage();
            EXPECT_GT(sidebartest::inkPixels(bulb, bulb.rect()), 20) << blink->width() << "x" << blink->height();
        }
        // This case has the same type number as the RS232 one; only the IP_SensorTypeName value
        // makes it count as unknown.
        if (QLatin1String(c.name) == QLatin1String("Unknown")) {
            EXPECT_TRUE(entry->form()->labelName->text().startsWith("Unknown @"));
            EXPECT_EQ("color: #ff0000", entry->form()->labelName->styleSheet());
            // The red frame of the picture.
            const QPoint corner = entry->form()->labelImage->mapTo(entry, QPoint(2, 2));
            // The corner was mapped from the picture to the entry because the image covers the
            // whole entry. The colour is tested by range, not by exact value.
            const QColor red = image.pixelColor(corner);
            EXPECT_GT(red.red(), 200);
            EXPECT_LT(red.green(), 60);
        }
    }
}

// One network and one serial entry go through the same slots, since a connection blocks different
// actions on each of them.
TEST(FinderResultWidget, ConnectionStateAndRetranslation)
{
    EntryFixture f;
    FinderResultWidget* tcp = f.make(29, network("PNET/DCP"));
    FinderResultWidget* serial = f.make(42, {{"IP_Interface", "RS232"},
                                             {"IP_Port", "ttyS6"},
                                             {"IP_Baudrate", 921600},
                                             {"SA_SerialNumber", "9"},
                                             {"SA_Softwareversion", "2.0"}});
    // The list connects the program's notifications to these slots.
    for (FinderResultWidget* entry : {tcp, serial})
        entry->onSensorConnected();
    // The network entry loses only its IP configuration while connected; its web page stays
    // reachable.
    EXPECT_FALSE(tcp->form()->btnIpConfig->isEnabled());
    EXPECT_TRUE(tcp->form()->btnOpenWebPage->isEnabled());
    EXPECT_FALSE(serial->form()->configureSerial->isEnabled());
    // A tunnel needs the serial port the connected sensor holds.
    EXPECT_FALSE(serial->form()->btnOpenWebPage->isEnabled());
    for (FinderResultWidget* entry : {tcp, serial})
        entry->onSensorDisconnected();
    EXPECT_TRUE(tcp->form()->btnIpConfig->isEnabled());
    EXPECT_TRUE(serial->form()->btnOpenWebPage->isEnabled());
    EXPECT_TRUE(serial->form()->configureSerial->isEnabled());

    // Collects the parameter captions by the object name "name", which leaves out the labels that
    // hold the values.
    auto rows = [](FinderResultWidget* entry) {
        QStringList texts;
        for (QLabel* label : entry->form()->gbParameters->findChildren<QLabel*>("name"))
            texts << label->text();
        return texts;
    };
    const QStringList before = rows(serial);
    EXPECT_EQ((QStringList{"$Serial Number (Controller)$:", "$Software Version$:"}), before);
    serial->form()->cbAddToMultiDAQ->setChecked(true);
    // Two rows must still be two: if retranslating added rows without removing the old ones, the
    // list would grow to four and differ from the one taken before.
    serial->retranslate();
    EXPECT_EQ(before, rows(serial));
    EXPECT_EQ("Use sensor in multi-sensor mode", serial->form()->cbAddToMultiDAQ->text());
    // The interface text is built from parameters, so it must survive retranslation with port and
    // baud rate.
    EXPECT_EQ(" @ ttyS6, 921600 Baud", serial->form()->labelInterface->text());
}

TEST(FinderResultWidget, WebButtonOpensTheSensorOrItsTunnel)
{
    EntryFixture f;
    // takeFirst() below also removes the recorded signal, so each later count starts from zero
    // again.
    QSignalSpy opens(SignalManager::instance(), &SignalManager::requestOpenBrowser);
    QSignalSpy closes(SignalManager::instance(), &SignalManager::requestCloseBrowser);
    QSignalSpy disconnects(SignalManager::instance(), &SignalManager::requestSensorDisconnect);

    FinderResultWidget* tcp = f.make(29, network("GVCP", "10.0.0.21"));
    tcp->form()->btnOpenWebPage->click();
    ASSERT_EQ(1, opens.count());
    EXPECT_EQ("http://10.0.0.21", opens.takeFirst().at(0).toString());
    EXPECT_EQ(0, disconnects.count());

    // Over the serial tunnel: the connected sensor lets go of the port, the
    // browser opens the local tunnel server; the next click closes it.
    FinderResultWidget* serial =
        f.make(42, {{"IP_Interface", "RS232"}, {"IP_InterfaceIdx", 1}, {"IP_Port", "ttyS9"}, {"IP_Baudrate", 921600}});
    auto* provider = serial->managedInstance()->getService<WebsiteProvider>();
    // The cast yields null both for a missing service and for one of another kind, so this also
    // guards the uses of provider further down.
    ASSERT_NE(nullptr, qobject_cast<TunneledWebsiteProvider*>(provider));
    serial->form()->btnOpenWebPage->click();
    ASSERT_EQ(1, disconnects.count());
    EXPECT_EQ("quitDaq", disconnects.takeFirst().at(0).toString());
    ASSERT_EQ(1, opens.count());
    EXPECT_EQ(provider->url().toString(), opens.takeFirst().at(0).toString());
    // Checked without running the event loop: the tunnel has to be running by the time the click
    // returns.
    EXPECT_EQ(SensorService::Running, provider->state());
    // The second click only asks for the browser to close. The button stays disabled until the
    // tunnel has ended, which keeps a third click from starting it again in between.
    serial->form()->btnOpenWebPage->click();
    EXPECT_EQ(1, closes.count());
    EXPECT_FALSE(serial->form()->btnOpenWebPage->isEnabled());
    // The provider stops on the browser's notification, not on the click.
    emit SignalManager::instance()->notifyBrowserClosed();
    EXPECT_EQ(SensorService::Stopped, provider->state());
    serial->onTunnelClosed();
    // The button may be enabled only after further events, so the test waits for it instead of
    // checking at once.
    ASSERT_TRUE(waitFor([&]() { return serial->form()->btnOpenWebPage->isEnabled(); }));
    EXPECT_EQ("$OpenWebPage$", serial->form()->btnOpenWebPage->text());
}
