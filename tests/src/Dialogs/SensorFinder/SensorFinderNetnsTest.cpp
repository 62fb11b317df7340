// The finder page over the real driver: a simulated GigE Vision scanner in
// one network namespace, the page in a second one, joined by a veth pair.
// The parent test makes the namespaces and re-runs this binary inside the
// page's namespace with a filter on the child test, which starts the device
// in the other namespace, searches, and changes the device's address
// through the entry's IP dialog with logging on.
#include "SidebarTestSupport.h"

#include "GVCPDeviceSim.h"

#include "Dialogs/SensorFinder/finderresultwidget.h"
#include "Dialogs/SensorFinder/sensorfinderplugin.h"
#include "Dialogs/SensorFinder/sensorfinderresults.h"
#include "Dialogs/SensorFinder/setipconfigdialog.h"
#include "Flankpanes/SensorFinderControl/sensorfindercontrol.h"
#include "General/AppLogger.h"
#include "General/SensorInstanceManager.h"
#include "General/SharedWidgetManager.h"

#include "NivoraQt/SensorFinder.h"

#include "Support/NetnsLinks.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

constexpr const char* kHost = "10.213.30.1";
constexpr const char* kDevice = "10.213.30.2";
constexpr const char* kNewAddress = "10.213.30.3";
constexpr const char* kPassword = "pw-31-never-logged";

std::string shell(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        if (status)
            *status = -1;
        return out;
    }
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    const int rc = pclose(pipe);
    if (status)
        *status = rc;
    return out;
}

// Two namespaces joined by a veth pair, removed again by the destructor.
class NamespacePair {
public:
    NamespacePair()
    {
        const std::string id = std::to_string(getpid());
        m_host = "sfuih" + id;
        m_device = "sfuid" + id;
        m_hostIf = "sfh" + id;
        m_deviceIf = "sfd" + id;
    }
    ~NamespacePair()
    {
        if (m_created) {
            shell("ip netns delete " + m_host);
            shell("ip netns delete " + m_device);
        }
    }
    bool create(std::string& error)
    {
        int status = 0;
        for (const std::string& ns : {m_host, m_device}) {
            const std::string out = AddTestNetns(ns, &status);
            if (status != 0) {
                error = "ip netns add " + ns + ": " + out;
                return false;
            }
            m_created = true;
        }
        const std::string commands[] = {
            "ip -n " + m_host + " link set lo up",
            "ip -n " + m_device + " link set lo up",
            "ip link add name " + m_hostIf + " netns " + m_host + " type veth peer name " + m_deviceIf + " netns " +
                m_device,
            "ip -n " + m_host + " addr add " + kHost + "/24 dev " + m_hostIf,
            "ip -n " + m_host + " link set " + m_hostIf + " up",
            "ip -n " + m_device + " addr add " + kDevice + "/24 dev " + m_deviceIf,
            "ip -n " + m_device + " link set " + m_deviceIf + " up",
        };
        for (const std::string& command : commands) {
            const std::string out = shell(command, &status);
            if (status != 0) {
                error = command + ": " + out;
                return false;
            }
        }
        // A link still down is skipped by the search, which then ends at once.
        std::string state;
        m_linksUp = WaitForNetnsLinksUp({{m_host, m_hostIf}, {m_device, m_deviceIf}}, &state);
        if (!m_linksUp)
            m_linkState = "the veth links did not come up: " + state;
        return true;
    }
    // Made, but the links never came up: a fault, not a reason to skip.
    bool linksUp() const { return m_linksUp; }
    const std::string& linkState() const { return m_linkState; }
    // This binary again, inside the host namespace, with the filter.
    bool runChild(const std::string& filter)
    {
        char self[4096] = {};
        if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
            return false;
        int status = 0;
        const std::string out =
            // A child that hangs is ended, so the test fails instead.
            shell("SORVEX_FINDER_DEVICE_NS=" + m_device +
                      " QT_QPA_PLATFORM=offscreen timeout -s KILL 100 ip netns exec " + m_host + " " + self +
                      " --gtest_filter='" + filter + "'",
                  &status);
        std::fprintf(stderr, "%s", out.c_str());
        const bool ran = out.find("[  PASSED  ] 1 test") != std::string::npos;
        return status == 0 && ran && out.find("[  SKIPPED ]") == std::string::npos;
    }

private:
    std::string m_host, m_device, m_hostIf, m_deviceIf, m_linkState;
    bool m_created = false;
    bool m_linksUp = false;
};

const char* childDeviceNamespace()
{
    return std::getenv("SORVEX_FINDER_DEVICE_NS");
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

QString readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

}  // namespace

TEST(SensorFinderNetns, SearchAndChangeTheAddressOfAGvcpScanner)
{
    if (childDeviceNamespace())
        GTEST_SKIP() << "parent side only";
    NamespacePair pair;
    std::string error;
    if (!pair.create(error))
        GTEST_SKIP() << "network namespaces cannot be made here " << error;
    ASSERT_TRUE(pair.linksUp()) << pair.linkState();
    EXPECT_TRUE(pair.runChild("SensorFinderNetnsChild.SearchAndChangeTheAddressOfAGvcpScanner"))
        << "child test failed or did not run, see above";
}

TEST(SensorFinderNetnsChild, SearchAndChangeTheAddressOfAGvcpScanner)
{
    if (!childDeviceNamespace())
        GTEST_SKIP() << "started by the parent test inside its namespaces";
    NivoraSim::GVCPDeviceSim device;
    NivoraSim::GVCPDeviceSim::Identity identity;
    identity.model = "sweepCHECK 8510";
    identity.serialNumber = "SN3101";
    identity.address = kDevice;
    identity.subnetMask = "255.255.255.0";
    identity.gateway = "10.213.30.254";
    device.SetIdentity(identity);
    ASSERT_TRUE(device.Start("0.0.0.0", 3956, childDeviceNamespace())) << device.StartError();

    sidebartest::ScopedSettingsFolder settings;
    QTemporaryDir logs;
    QSettings().setValue("logFileDir", logs.path());
    QSettings().setValue("IPConfigPasswords/31", kPassword);
    AppLogger::instance().setFileName(logs.filePath("Sorvex.log"));
    AppLogger::instance().setEnabled(true);

    SensorInstanceManager manager;
    SharedWidgetManager shared;
    auto page = std::make_unique<SensorFinderPlugin>(&manager, &shared);
    SensorFinderControl* sidebar = page->searchSidebar();
    Ui_SensorFinderControl* ui = sidebar->form();
    const int sweep = ui->comboSensors->findData(31);
    ASSERT_GE(sweep, 0);
    ui->comboSensors->setCurrentIndex(sweep);
    ui->cbSerial->setChecked(false);

    sidebar->onRequestSearch();
    ASSERT_TRUE(waitFor([&]() { return sidebar->isSearchRequested() || sidebar->searchState() != 0; }, 1000));
    ASSERT_TRUE(waitFor([&]() { return !sidebar->isSearchRequested() && sidebar->searchState() == 0; }, 60000));
    SensorFinderResults* results = page->resultList();
    EXPECT_EQ("$SearchResults$ (1)", results->titleText());
    ASSERT_EQ(1, results->resultWidgets().size());
    FinderResultWidget* entry = results->resultWidgets().first();
    EXPECT_EQ(QStringLiteral("@ IP ") + kDevice, entry->form()->labelInterface->text());
    EXPECT_FALSE(entry->form()->btnShowDaq->isVisibleTo(entry));
    EXPECT_EQ("GVCP", entry->sensorInfo().value("IP_SearchProtocol").toString());
    ASSERT_TRUE(entry->form()->btnIpConfig->isVisibleTo(entry));

    // The dialog runs modal: answer it from a timer.
    QString status;
    bool applied = false;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&]() {
        SetIpConfigDialog* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<SetIpConfigDialog*>(w); d && d->isVisible())
                dialog = d;
        if (!dialog)
            return;
        if (!applied) {
            dialog->findChild<QRadioButton*>("radioStatic")->setChecked(true);
            dialog->findChild<QLineEdit*>("leNewIp")->setText(kNewAddress);
            dialog->findChild<QLineEdit*>("leNewMask")->setText("255.255.255.0");
            dialog->findChild<QLineEdit*>("leNewGateway")->setText("10.213.30.254");
            dialog->findChild<QPushButton*>("btnIpConfigDialogApply")->click();
            applied = true;
            return;
        }
        if (dialog->isRunning())
            return;
        status = dialog->findChild<QLabel*>("lblUpdateStatus")->text();
        dialog->findChild<QPushButton*>("btnIpConfigDialogClose")->click();
        driver.stop();
    });
    QTimer::singleShot(0, &driver, [&driver]() { driver.start(); });
    // A changed sensor suggests a new search; that box is the main window's.
    entry->form()->btnIpConfig->click();
    EXPECT_TRUE(applied);
    EXPECT_EQ("Successfully updated IP configuration", status);
    EXPECT_FALSE(device.RegisterWrites().empty());
    EXPECT_EQ(kNewAddress, device.CurrentIdentity().address);

    AppLogger::instance().setEnabled(false);
    page.reset();
    const QStringList logFiles = QDir(logs.path()).entryList({"SetIPConfig_*.log"}, QDir::Files);
    ASSERT_EQ(1, logFiles.size()) << QDir(logs.path()).entryList().join(", ").toStdString();
    EXPECT_TRUE(QRegularExpression("^SetIPConfig_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.\\d{3}\\.log$")
                    .match(logFiles.first())
                    .hasMatch())
        << logFiles.first().toStdString();
    for (const QString& name : QDir(logs.path()).entryList(QDir::Files)) {
        const QString text = readAll(logs.filePath(name));
        EXPECT_FALSE(text.contains(kPassword)) << name.toStdString();
    }
    EXPECT_TRUE(readAll(logs.filePath(logFiles.first())).contains("Set_IPConfig"));
    device.Stop();
}

// A search of a type without a network browser of its own, closed while
// it runs: the page goes without a word about the search, and so does the
// process (the parent ends a child that hangs).
TEST(SensorFinderNetns, ClosingThePageDuringASearchEndsIt)
{
    if (childDeviceNamespace())
        GTEST_SKIP() << "parent side only";
    NamespacePair pair;
    std::string error;
    if (!pair.create(error))
        GTEST_SKIP() << "network namespaces cannot be made here " << error;
    ASSERT_TRUE(pair.linksUp()) << pair.linkState();
    EXPECT_TRUE(pair.runChild("SensorFinderNetnsChild.ClosingThePageDuringASearchEndsIt"))
        << "child test failed or did not run, see above";
}

TEST(SensorFinderNetnsChild, ClosingThePageDuringASearchEndsIt)
{
    if (!childDeviceNamespace())
        GTEST_SKIP() << "started by the parent test inside its namespaces";
    sidebartest::ScopedSettingsFolder settings;
    SensorInstanceManager manager;
    SharedWidgetManager shared;
    // A box left open would hold its own event loop for good: any box is
    // closed and counted.
    QStringList boxes;
    QTimer boxWatch;
    boxWatch.setInterval(5);
    QObject::connect(&boxWatch, &QTimer::timeout, [&boxes]() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box && box->isVisible()) {
                boxes << box->windowTitle();
                box->done(QMessageBox::Ok);
            }
        }
    });
    boxWatch.start();
    // PRX4986 and "Any Sensor".
    for (const int type : {42, 0}) {
        SCOPED_TRACE(type);
        auto page = std::make_unique<SensorFinderPlugin>(&manager, &shared);
        SensorFinderControl* sidebar = page->searchSidebar();
        Ui_SensorFinderControl* ui = sidebar->form();
        const int index = ui->comboSensors->findData(type);
        ASSERT_GE(index, 0);
        ui->comboSensors->setCurrentIndex(index);
        sidebar->onRequestSearch();
        // The driver's search runs once the finder says so. Closed from
        // here on, with no event handled in between, the page must not
        // report the search's end in a box (the process would wait on it).
        NivoraQt::SensorFinder* finder = page->finder();
        ASSERT_TRUE(waitFor(
            [&]() { return sidebar->searchState() != 0 && finder->status() == NivoraQt::SensorFinder::Searching; },
            kWaitLimitMs))
            << "the search did not start";
        ASSERT_TRUE(boxes.isEmpty()) << boxes.join(", ").toStdString();
        page.reset();
        // Whatever the search thread had queued for the page went with it.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(", ").toStdString();
    }
}
