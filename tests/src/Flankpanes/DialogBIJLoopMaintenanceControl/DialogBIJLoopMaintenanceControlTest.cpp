// The pyrometer's loop-maintenance sidebar: its stored locations and
// types, switching the mode with the status bar's bit, one value, the
// description load, and the protocol feed by a real acquisition handler
// whose pyrometer worker runs in its thread over the fake driver.
#include "Flankpanes/DialogBIJLoopMaintenanceControl/dialogbijloopmaintenancecontrol.h"

#include "SidebarTestSupport.h"
#include "Support/ConfigDescriptionModel.h"
#include "Support/TestWait.h"

#include "DAQ/sensordaqhandler.h"
#include "General/StatusBar.h"

#include "NivoraQt/SensorInfo.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace bijloop {

constexpr auto line = &fixtures::ConfigDescriptionModel::numeric;

using Writes = std::vector<std::pair<int, std::string>>;
using fixtures::ConfigDescriptionModel;

// Both the test instance and the real managed instance of the feed tests are built with this
// number.
constexpr int kPyrometer = 2100043;

// The sensor's state at the start of a test: mode off (50038), type 0 (50039), a value of 25
// within -40 to 2000 (50040), and 50056 at 0. The test that loads 50056 as 1 expects the suffix
// °F.
std::vector<ConfigDescriptionModel::Parameter> loopDescription()
{
    return {line(50038, "0", "1", "0"), line(50039, "0", "2", "0"), line(50040, "-40", "2000", "25"),
            line(50056, "0", "1", "0")};
}

// The sidebar with its file dialog answered by the test.
class TestLoopSidebar : public DialogBIJLoopMaintenanceControl {
public:
    using DialogBIJLoopMaintenanceControl::DialogBIJLoopMaintenanceControl;
    // Records the request and returns at once, so no modal dialog blocks the test. An empty answer
    // stands for a cancelled dialog.
    QString askOpenFileName(const QString& caption, const QString& folder, const QString& filter) override
    {
        asked.append({caption, folder, filter});
        return answer;
    }
    // One entry per opened dialog, in the order caption, folder, filter; asked[0][1] is therefore
    // the folder of the first one.
    QList<QStringList> asked;
    QString answer;
};

// A user's click on a checkable group box's check box.
void clickCheck(QGroupBox* group)
{
    // The space key toggles the box as a user does and emits clicked, which setChecked() would not
    // do.
    group->setFocus();
    QTest::keyClick(group, Qt::Key_Space);
}

// Compares rendered pixels, because two icons loaded separately from one resource are different
// objects with different cache keys.
bool showsIcon(const QIcon& icon, const char* resource)
{
    return icon.pixmap(48, 48).toImage() == QIcon(QString::fromLatin1(resource)).pixmap(48, 48).toImage();
}

// The application-data folder and the settings of the test's own.
struct Folders {
    // The old value is saved before the variable is overwritten, and the temporary folder already
    // exists by then because data is declared before previous. A sidebar must be made after this,
    // or it would look in the user's own data folder.
    Folders() : previous(qgetenv("XDG_DATA_HOME")) { qputenv("XDG_DATA_HOME", data.path().toUtf8()); }
    ~Folders() { qputenv("XDG_DATA_HOME", previous); }
    // Builds the expected path independently of the sidebar: the data folder, then the
    // organization, the application and "Protocols", with native separators as the line edit shows
    // them.
    QString protocols() const
    {
        return QDir::toNativeSeparators(data.path() + "/" + QCoreApplication::organizationName() + "/" +
                                        QCoreApplication::applicationName() + "/Protocols");
    }
    QTemporaryDir data;
    QByteArray previous;
    sidebartest::ScopedSettingsFolder settings;
};

struct SidebarFixture {
    // As the comma expression runs first, the fake driver is reset before the description is built
    // and installed.
    SidebarFixture() : model((FakeNivora::reset(), loopDescription()))
    {
        model.install();
        // The status bar is a singleton that outlives each test, so a bit left set by an earlier
        // one has to be cleared here.
        StatusBar::instance()->unsetToolStatus(StatusBar::ToolStatusLoopMaintenance);
        managed = std::make_unique<sidebartest::TestManagedInstance>(kPyrometer);
        managed->sensorInstance()->openSensor(QVariantMap{{"IP_Interface", "RS232"}});
    }
    // Kept out of the constructor so that a test can destroy the sidebar and make a second one
    // over the same settings, and so that the feed tests can build theirs on another instance.
    void make() { sidebar = std::make_unique<TestLoopSidebar>(managed.get(), nullptr); }
    Ui_DialogBIJLoopMaintenanceControl* ui() const { return sidebar->form(); }
    static bool loopBit() { return StatusBar::instance()->toolStatus().testFlag(StatusBar::ToolStatusLoopMaintenance); }
    // Returns one entry per read of the parameter, so comparing with a list of one id checks that
    // it was read exactly once since the reset.
    std::vector<int> readsOf(int id) const
    {
        std::vector<int> reads;
        for (const auto& c : FakeNivora::commands()) {
            if (c.name == "Get_ConfigParameter" && c.intOf("SP_ParameterID") == id)
                reads.push_back(id);
        }
        return reads;
    }

    // Declared first so that the folders are redirected before the other members exist and are
    // restored only after the sidebar is gone, since it stores its settings on the way out.
    Folders folders;
    ConfigDescriptionModel model;
    std::unique_ptr<sidebartest::TestManagedInstance> managed;
    std::unique_ptr<TestLoopSidebar> sidebar;
};

// The file name is fixed, so a second call with the same folder replaces the earlier protocol. The
// file is flushed and closed when the function returns, before a caller uses the path.
QString writeProtocol(const QTemporaryDir& dir, const QByteArray& text)
{
    const QString path = dir.filePath("protocol.csv");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return path;
}

TEST(BIJLoopSidebar, StartsInTheProtocolsFolderAndKeepsLocationAndTypes)
{
    SidebarFixture f;
    f.make();
    EXPECT_EQ(f.folders.protocols(), f.ui()->lineEditPathToProtocol->text());
    EXPECT_TRUE(QFileInfo(f.folders.protocols()).isDir()) << "the folder is created";
    EXPECT_FALSE(f.ui()->pushButtonSetValuesFromProtocol->isEnabled()) << "a folder is no protocol";
    EXPECT_TRUE(f.model.writes().empty());

    // The field names a file that has gone: the folder, and no dialog.
    f.ui()->lineEditPathToProtocol->setText(f.folders.data.filePath("gone.csv"));
    QTest::mouseClick(f.ui()->toolButtonBrowseFile, Qt::LeftButton);
    EXPECT_TRUE(f.sidebar->asked.isEmpty());
    EXPECT_EQ(f.folders.protocols(), f.ui()->lineEditPathToProtocol->text());

    // Now the dialog opens there; the chosen file's folder is kept.
    QTemporaryDir recordings;
    const QString chosen = writeProtocol(recordings, "#Time; TAct\n1; 800\n");
    f.sidebar->answer = chosen;
    QTest::mouseClick(f.ui()->toolButtonBrowseFile, Qt::LeftButton);
    // Exactly one request proves that the earlier click, with the missing file, opened none.
    ASSERT_EQ(1, f.sidebar->asked.size());
    EXPECT_EQ(f.folders.protocols(), f.sidebar->asked[0][1]);
    EXPECT_EQ(QString("CSV-Files (*.csv *.txt)"), f.sidebar->asked[0][2]) << "blank-separated for Qt on Linux";
    EXPECT_EQ(chosen, f.ui()->lineEditPathToProtocol->text());
    EXPECT_TRUE(f.ui()->pushButtonSetValuesFromProtocol->isEnabled());

    // A cancelled dialog changes nothing.
    f.sidebar->answer.clear();
    QTest::mouseClick(f.ui()->toolButtonBrowseFile, Qt::LeftButton);
    EXPECT_EQ(chosen, f.ui()->lineEditPathToProtocol->text());

    {
        // Changing this type normally writes 50039 to the sensor. With the signals blocked only
        // the index moves, which is all that the stored settings need.
        const QSignalBlocker blocker(f.ui()->comboBoxTempSelection);
        f.ui()->comboBoxTempSelection->setCurrentIndex(2);
    }
    f.ui()->comboBoxTempSelectionProtocol->setCurrentIndex(1);
    // The settings are read after the sidebar is destroyed, so they must have been stored by then.
    f.sidebar.reset();
    QSettings settings;
    settings.beginGroup("DialogBIJLoopMaintenanceControl");
    EXPECT_EQ(QDir(recordings.path()).absolutePath(), settings.value("LoopMaintenanceFilePath").toString());
    EXPECT_EQ(2, settings.value("LoadTempSelection").toInt());
    EXPECT_EQ(1, settings.value("LoadTempSelectionProtocol").toInt());
    settings.endGroup();

    // Counting all commands, not just writes, also catches a restored combo box that would read
    // from the sensor.
    const size_t before = FakeNivora::commands().size();
    f.make();
    // Only the folder of the chosen file comes back, not the file itself, which is why the button
    // below is disabled again.
    EXPECT_EQ(QDir::toNativeSeparators(recordings.path()), f.ui()->lineEditPathToProtocol->text());
    EXPECT_FALSE(f.ui()->pushButtonSetValuesFromProtocol->isEnabled());
    EXPECT_EQ(2, f.ui()->comboBoxTempSelection->currentIndex());
    EXPECT_EQ(1, f.ui()->comboBoxTempSelectionProtocol->currentIndex());
    EXPECT_EQ(before, FakeNivora::commands().size()) << "restoring the types sends nothing";
}

TEST(BIJLoopSidebar, ActivateAndSingleValuesAreWrittenAndReadBack)
{
    SidebarFixture f;
    f.make();
    QGroupBox* group = f.ui()->groupBoxLoopMaintenanceActivated;
    f.sidebar->updateValues();
    EXPECT_FALSE(group->isChecked()) << "the sensor's 50038 = 0";
    EXPECT_TRUE(f.model.writes().empty());
    f.sidebar->show();
    clickCheck(group);
    EXPECT_EQ((Writes{{50038, "1"}}), f.model.writes());
    // One read follows the write. The load before it added none, so the description is what fills
    // the controls.
    EXPECT_EQ(std::vector<int>{50038}, f.readsOf(50038));
    EXPECT_TRUE(group->isChecked());
    EXPECT_TRUE(f.loopBit());

    f.ui()->doubleSpinBoxTempValue->setValue(23.5);
    QTest::mouseClick(f.ui()->pushButtonSetSingleValue, Qt::LeftButton);
    EXPECT_EQ((std::pair<int, std::string>{50040, "23.5"}), f.model.writes().back());
    EXPECT_EQ(std::vector<int>{50040}, f.readsOf(50040));

    f.ui()->comboBoxTempSelection->setCurrentIndex(2);
    EXPECT_EQ((std::pair<int, std::string>{50039, "2"}), f.model.writes().back());

    // The sensor refuses: the read-back shows what it holds.
    f.ui()->doubleSpinBoxTempValue->setMaximum(5000);
    f.ui()->doubleSpinBoxTempValue->setValue(3000);
    QTest::mouseClick(f.ui()->pushButtonSetSingleValue, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(23.5, f.ui()->doubleSpinBoxTempValue->value());

    // The second click switches the mode off again, and the status bar's bit has to follow the
    // box.
    clickCheck(group);
    EXPECT_EQ((std::pair<int, std::string>{50038, "0"}), f.model.writes().back());
    EXPECT_FALSE(group->isChecked());
    EXPECT_FALSE(f.loopBit());
}

TEST(BIJLoopSidebar, TheDescriptionShowsTheSensorsSettings)
{
    SidebarFixture f;
    f.make();
    // The sidebar is already built when the description changes, so all that is checked below
    // comes from the load. The second line for 50040 has "a" as its minimum: neither its maximum 1
    // nor its value 3 may replace 1500 and 850.
    f.model = ConfigDescriptionModel({line(50038, "0", "1", "1"), line(50039, "0", "2", "2"),
                                      line(50040, "-20", "1500", "850"), line(50040, "a", "1", "3"),
                                      line(50056, "0", "1", "1")});
    f.model.install();
    f.sidebar->updateValues();
    EXPECT_TRUE(f.ui()->groupBoxLoopMaintenanceActivated->isChecked());
    EXPECT_TRUE(f.loopBit());
    EXPECT_EQ(2, f.ui()->comboBoxTempSelection->currentIndex());
    // The load moves the index from 0 to 2, which triggers the same write as a user's choice. The
    // mode and the value are shown without being written.
    EXPECT_EQ((Writes{{50039, "2"}}), f.model.writes()) << "a changed type is written back once";
    EXPECT_DOUBLE_EQ(850.0, f.ui()->doubleSpinBoxTempValue->value());
    EXPECT_DOUBLE_EQ(-20.0, f.ui()->doubleSpinBoxTempValue->minimum()) << "a range that is no number is skipped";
    EXPECT_DOUBLE_EQ(1500.0, f.ui()->doubleSpinBoxTempValue->maximum());
    EXPECT_EQ(QString("°F"), f.ui()->doubleSpinBoxTempValue->suffix());
    EXPECT_FALSE(f.sidebar->canReset());

    const QImage image = sidebartest::renderSidebar(f.sidebar.get(), QStringLiteral("BIJLoopMaintenanceSidebar"));
    EXPECT_FALSE(image.isNull());
    EXPECT_EQ(290, f.sidebar->width());
    sidebartest::expectTextsInside(f.sidebar.get());
    // Setting the texts again brings back the default suffix, while the selected type must survive
    // it.
    f.sidebar->retranslate();
    EXPECT_EQ(QString("°C"), f.ui()->doubleSpinBoxTempValue->suffix()) << "until the next load";
    EXPECT_EQ(2, f.ui()->comboBoxTempSelection->currentIndex());
}

// --- The protocol feed, by the pyrometer worker in its thread ---

// Processes the window's events until cond holds or the deadline passed.
bool waitInWindow(const std::function<bool()>& cond)
{
    // Processing events delivers what other threads have queued for the window, and the short
    // sleep leaves the worker time to run. Blocking here instead would stall the queued signals
    // that many of the conditions depend on.
    for (const WaitDeadline end; !cond();) {
        // The condition is tested once more after the deadline, so a result that arrives during
        // the last pass still counts.
        if (end.Passed())
            return cond();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Adds a real managed instance with its acquisition handler to the base. The sidebar is built on
// that one, while the base's test instance stays unused by it.
struct FeedFixture : SidebarFixture {
    FeedFixture()
    {
        // One value per frame makes each single pushed value a complete frame. The handlers are
        // set after the base constructor, whose reset of the fake driver comes first.
        FakeNivora::onCommand("Get_TransmittedDataInfo", [](FakeNivora::Instance& in) {
            in.setInt("IA_ValuesPerFrame", 1);
            in.setInt("IA_MaxValuesPerFrame", 1);
            in.setDouble("IA_Datarate", 100.0);
            in.setInt("IA_Index1", 1);
            in.setText("IA_Scaled_Name1", "TAct (scaled)");
            in.setText("IA_Scaled_Unit1", "°C");
            in.setInt("IA_MajorSignal1", 1);
            in.setDouble("IA_Scaled_Datarate1", 100.0);
            return 0;
        });
        // The bus sensors' state block, read with every frame.
        FakeNivora::onCommand("Get_Measure", [](FakeNivora::Instance& in) {
            in.setBinary("SA_BinaryState", std::string(1, '\0'));
            return 0;
        });
        // The sensor is opened before the managed instance receives it, so the handler finds an
        // open sensor when acquisition starts.
        auto* wrapper = new NivoraQt::SensorInstance(kPyrometer);
        EXPECT_EQ(0, wrapper->openSensor(QVariantMap{{"IP_Interface", "RS232"}}));
        real = std::make_unique<ManagedSensorInstance>(
            NivoraQt::SensorInfo(QVariantMap{{"IP_Interface", "RS232"}}, kPyrometer), wrapper, 0);
        handler = dynamic_cast<SensorDAQHandler*>(real->getService<SignalOutputStream>());
        // Without a receiver object the lambda runs in the thread that emits, so the counter has
        // to be atomic.
        QObject::connect(handler, &SignalOutputStream::samplesAvailable, [this]() { ++samples; });
        // This lambda also runs where the signal is emitted, so the recorded thread tells whether
        // the stop was reported from the window's thread or from the worker's.
        QObject::connect(handler, &SensorDAQHandler::loopMaintenanceStopped,
                         [this]() { stoppedIn.append(QThread::currentThread()); });
        sidebar = std::make_unique<TestLoopSidebar>(real.get(), nullptr);
        // The load comes first so that the box shows the sensor's mode, which is off; the click
        // then switches it on. Each feed test therefore starts with 50038 already written as 1.
        sidebar->updateValues();
        sidebar->show();
        clickCheck(ui()->groupBoxLoopMaintenanceActivated);
    }
    ~FeedFixture()
    {
        // Acquisition has to end before the teardown, as its thread works on the instance. The
        // sidebar goes next because it was built on a pointer to that instance.
        if (handler->state() == SensorService::Running)
            handler->stopDAQ();
        sidebar.reset();
        real.reset();
    }
    // Gives the fake sensor one frame. The number only makes samples available; what is written to
    // 50040 comes from the protocol.
    void push(double value) { FakeNivora::instance(real->sensorInstance()->handle())->pushValues({value}, 0.0); }
    // The values written to 50040 in the order in which the sensor got them, as text. Writes of
    // the mode and the type are left out.
    std::vector<std::string> fed() const
    {
        std::vector<std::string> values;
        for (const auto& write : model.writes()) {
            if (write.first == 50040)
                values.push_back(write.second);
        }
        return values;
    }
    // Naming an existing file enables the button without any dialog. Each call overwrites the same
    // protocol.csv.
    void useProtocol(const QByteArray& text)
    {
        ui()->lineEditPathToProtocol->setText(writeProtocol(protocolDir, text));
        ASSERT_TRUE(ui()->pushButtonSetValuesFromProtocol->isEnabled());
    }
    void pressProtocolButton() { QTest::mouseClick(ui()->pushButtonSetValuesFromProtocol, Qt::LeftButton); }
    // Pressed during acquisition: the worker has read the header once it
    // selected the type.
    bool startFeed()
    {
        // Counted before the press, so a type write left by an earlier feed in the same test is
        // not taken for this one's.
        const size_t before = typeWrites();
        pressProtocolButton();
        return waitInWindow([&] { return typeWrites() > before; });
    }
    size_t typeWrites() const
    {
        // The local copy gives both iterators the same list. Only type 0 is counted, so
        // startFeed() works just for protocols fed with that type.
        const Writes w = model.writes();
        return size_t(std::count(w.begin(), w.end(), std::pair<int, std::string>{50039, "0"}));
    }
    // One block with samples, and the cycle that takes it.
    bool feedOne(double value, size_t expectedFed)
    {
        // The expected number is the total since the start of the test, not an increment: the
        // second call passes 2.
        push(value);
        return waitInWindow([&] { return fed().size() >= expectedFed; });
    }

    std::unique_ptr<ManagedSensorInstance> real;
    SensorDAQHandler* handler = nullptr;
    std::atomic<int> samples{0};
    QList<QThread*> stoppedIn;
    QTemporaryDir protocolDir;
};

// The decimal comma is deliberate: "801,5" must reach the sensor as "801.5". The three data lines
// allow three cycles before the file ends.
const QByteArray kThreeLines = "#Time; Current Temperature (°C)\n1; 800\n2; 801,5\n3; 802\n";

TEST(BIJLoopFeed, FeedsOneValuePerCycleWithSamplesAndReturnsToIdle)
{
    FeedFixture f;
    ASSERT_TRUE(f.ui()->groupBoxLoopMaintenanceActivated->isChecked());
    f.useProtocol(kThreeLines);

    // Stopped: nothing would feed it, so the sidebar stays idle.
    const size_t writesBefore = f.model.writes().size();
    // With acquisition stopped no worker would take the request, so a sidebar that showed a
    // running feed would never return to idle.
    f.pressProtocolButton();
    EXPECT_FALSE(f.sidebar->protocolRunning());
    EXPECT_EQ(writesBefore, f.model.writes().size());
    EXPECT_TRUE(f.ui()->comboBoxTempSelection->isEnabled());

    ASSERT_EQ(0, f.handler->startDAQ(1));
    f.pressProtocolButton();
    EXPECT_TRUE(f.sidebar->protocolRunning());
    EXPECT_FALSE(f.ui()->comboBoxTempSelectionProtocol->isEnabled());
    EXPECT_FALSE(f.ui()->labelSetSingleValue->isEnabled());
    // The button and the group box must stay usable while the feed runs, as they are the ways to
    // end it from the sidebar. The other controls are locked.
    EXPECT_TRUE(f.ui()->pushButtonSetValuesFromProtocol->isEnabled());
    EXPECT_TRUE(f.ui()->groupBoxLoopMaintenanceActivated->isEnabled());
    EXPECT_TRUE(showsIcon(f.ui()->pushButtonSetValuesFromProtocol->icon(),
                          ":/icons/sorvex_write-sensor-parameters-cancel.svg"));
    // The type write shows that the worker has read the header. No samples have been pushed so
    // far, so no value may have been written with it.
    ASSERT_TRUE(waitInWindow([&] {
        const Writes w = f.model.writes();
        return std::count(w.begin(), w.end(), std::pair<int, std::string>{50039, "0"}) == 1;
    }));
    EXPECT_TRUE(f.fed().empty()) << "no samples, no value";

    // Each push must feed exactly one line: 1.0 brings 800, 2.0 brings 801.5 and 3.0 brings 802.
    // Waiting in between keeps two frames from falling into one cycle.
    ASSERT_TRUE(f.feedOne(1.0, 1));
    ASSERT_TRUE(f.feedOne(2.0, 2));
    ASSERT_TRUE(f.feedOne(3.0, 3));
    EXPECT_EQ((std::vector<std::string>{"800", "801.5", "802"}), f.fed());
    ASSERT_TRUE(waitInWindow([&] { return !f.sidebar->protocolRunning(); })) << "the end of the file";
    // Comparing the whole list checks both the number of signals and the thread.
    EXPECT_EQ(QList<QThread*>{QThread::currentThread()}, f.stoppedIn) << "once, in the window's thread";
    EXPECT_TRUE(f.ui()->comboBoxTempSelectionProtocol->isEnabled());
    EXPECT_TRUE(
        showsIcon(f.ui()->pushButtonSetValuesFromProtocol->icon(), ":/icons/sorvex_write-sensor-parameters.svg"));
    const Writes w = f.model.writes();
    // The type is selected once per feed, not again with every value.
    EXPECT_EQ(1, std::count(w.begin(), w.end(), std::pair<int, std::string>{50039, "0"}));
}

TEST(BIJLoopFeed, UncheckingActivateStopsTheWorkerFirstAndTheWindowGoesOn)
{
    FeedFixture f;
    f.useProtocol(kThreeLines);
    // The second value's write waits for five ticks of a 50 ms timer of the
    // window: a window frozen by the stop request would never give them.
    QTimer timer;
    std::atomic<int> ticks{0};
    QObject::connect(&timer, &QTimer::timeout, [&]() { ++ticks; });
    std::atomic<int> slowWrites{0};
    std::atomic<int> withoutTicks{0};
    // The hook runs before a write is recorded. With one value already in fed(), a write of 50040
    // is therefore the second one, 801.5; all other writes pass without delay.
    f.model.setBeforeWrite([&](int id) {
        if (id != 50040 || f.fed().size() != 1)
            return;
        ++slowWrites;
        // Five further ticks at 50 ms hold the write for about 250 ms, long enough for the stop
        // request to arrive. The deadline keeps a frozen window from hanging the test, and
        // withoutTicks records that case.
        const int until = ticks.load() + 5;
        const WaitDeadline end;
        while (ticks.load() < until && !end.Passed())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (ticks.load() < until)
            ++withoutTicks;
    });
    ASSERT_EQ(0, f.handler->startDAQ(1));
    ASSERT_TRUE(f.startFeed());
    ASSERT_TRUE(f.feedOne(1.0, 1));
    timer.start(50);
    f.push(2.0);
    // The click must come while the worker is inside the delayed write; a click before it could
    // stop the feed without a value in flight.
    ASSERT_TRUE(waitInWindow([&] { return slowWrites.load() == 1; }));
    // Switching off has to wait for the worker while still processing the window's events, or the
    // ticks that release the write would not come.
    clickCheck(f.ui()->groupBoxLoopMaintenanceActivated);
    timer.stop();
    EXPECT_EQ(0, withoutTicks.load()) << "the window's timer stood still during the stop";

    const Writes w = f.model.writes();
    ASSERT_GE(w.size(), 2u);
    // If the mode were switched off before the worker had stopped, 801.5 would arrive after 50038
    // = 0 and be the last write.
    EXPECT_EQ((std::pair<int, std::string>{50040, "801.5"}), w[w.size() - 2]) << "the value in flight lands first";
    EXPECT_EQ((std::pair<int, std::string>{50038, "0"}), w.back());
    EXPECT_FALSE(f.ui()->groupBoxLoopMaintenanceActivated->isChecked());
    EXPECT_FALSE(f.loopBit());
    ASSERT_TRUE(waitInWindow([&] { return !f.sidebar->protocolRunning(); }));
    EXPECT_FALSE(f.ui()->comboBoxTempSelection->isEnabled()) << "unchecked: the controls stay off";

    // The worker feeds nothing more.
    const int before = f.samples.load();
    f.push(3.0);
    ASSERT_TRUE(waitInWindow([&] { return f.samples.load() > before; }));
    EXPECT_EQ((std::vector<std::string>{"800", "801.5"}), f.fed());
}

TEST(BIJLoopFeed, AFeedThatCannotGoOnLeavesTheSidebarIdle)
{
    FeedFixture f;
    ASSERT_EQ(0, f.handler->startDAQ(1));

    // The file went after the button was enabled for it.
    f.useProtocol(kThreeLines);
    // Removing the file leaves the text and the enabled button as they were, so the press reaches
    // the worker, which then cannot open it.
    QFile::remove(f.ui()->lineEditPathToProtocol->text());
    f.pressProtocolButton();
    ASSERT_TRUE(waitInWindow([&] { return !f.sidebar->protocolRunning(); }));
    EXPECT_TRUE(f.ui()->comboBoxTempSelection->isEnabled());

    // No column of the chosen type.
    f.useProtocol("#Time; TBox\n1; 30\n");
    // The header offers only TBox, which does not fit the selected type, so the feed must end
    // before it writes a value.
    f.pressProtocolButton();
    ASSERT_TRUE(waitInWindow([&] { return !f.sidebar->protocolRunning(); }));

    // Acquisition stops in the middle of the feed.
    f.useProtocol(kThreeLines);
    ASSERT_TRUE(f.startFeed());
    ASSERT_TRUE(f.feedOne(1.0, 1));
    f.handler->stopDAQ();
    // Checked without waiting, unlike the cases above: the sidebar must be idle by the time
    // stopDAQ() returns.
    EXPECT_FALSE(f.sidebar->protocolRunning());
    EXPECT_TRUE(f.ui()->lineEditPathToProtocol->isEnabled());
    ASSERT_EQ(0, f.handler->startDAQ(1));
    const int before = f.samples.load();
    f.push(2.0);
    ASSERT_TRUE(waitInWindow([&] { return f.samples.load() > before; }));
    EXPECT_EQ(std::vector<std::string>{"800"}, f.fed()) << "the next run starts without the old feed";
}

}  // namespace bijloop
