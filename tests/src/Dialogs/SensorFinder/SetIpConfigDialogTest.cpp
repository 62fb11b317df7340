// The IP configuration dialog: what it shows of a found network sensor, the
// map an Apply sends, the change task's results over the fake driver
// (including the LPA colour sensor's permanent step) and that a running
// change cannot be closed.
#include "SidebarTestSupport.h"

#include "FakeNivora.h"

#include "Dialogs/SensorFinder/setipconfigdialog.h"
#include "General/AppLogger.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace sidebartest;

namespace {

bool ipWaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

QVariantMap gvcpSensor()
{
    return {{"IP_Interface", "TCP/IP"},
            {"IP_RemoteAddr", "192.168.0.20"},
            {"IP_AddressFamily", 2},
            {"IP_SearchProtocol", "GVCP"},
            {"SA_SubnetMask", "255.255.255.0"},
            {"SA_Gateway", "192.168.0.1"},
            {"SA_MacAddress", "00:0c:12:01:02:03"},
            {"SA_UUID", ""},
            {"SA_LocalAdapterDescription", "eth0"},
            {"SA_LocalPhysicalAddress", "02:00:00:00:00:01"},
            {"SA_LocalIPAddress", "192.168.0.5"},
            {"SA_LocalSubnetMask", "255.255.255.0"},
            {"SA_LocalDHCPEnabled", 0}};
}

struct IpFixture {
    explicit IpFixture(int type, const QVariantMap& description)
        : managed(type, description), info(description, type), dialog(&managed)
    {
        dialog.prepare(info);
    }
    template <class T>
    T* child(const char* name)
    {
        T* w = dialog.findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString text(const char* name) { return child<QLabel>(name)->text(); }
    bool shown(const char* name) { return child<QWidget>(name)->isVisibleTo(&dialog); }
    void apply() { dialog.buttonBox()->button(QDialogButtonBox::Apply)->click(); }
    bool finished()
    {
        return ipWaitUntil([this]() { return !dialog.isRunning(); });
    }
    int handle() { return managed.sensorInstance()->handle(); }
    FakeNivora::Command lastCommand(const std::string& name)
    {
        FakeNivora::Command found;
        for (const auto& c : FakeNivora::commands(handle()))
            if (c.name == name)
                found = c;
        return found;
    }

    TestManagedInstance managed;
    NivoraQt::SensorInfo info;
    SetIpConfigDialog dialog;
};

}  // namespace

TEST(SetIpConfigDialog, AddressCheckAndMaskPrefix)
{
    const struct {
        const char* text;
        bool valid;
    } addresses[] = {{"192.168.0.1", true}, {"0.0.0.0", true},   {"255.255.255.255", true}, {"192.168.0", false},
                     {"1.2.3.256", false},  {"1.2.3.-1", false}, {"1.2..3", false},         {"1.2.3.4.5", false},
                     {"1.2.3. 4", false},   {"a.b.c.d", false}};
    for (const auto& a : addresses)
        EXPECT_EQ(a.valid, SetIpConfigDialog::isValidIpAddress(a.text)) << a.text;

    const struct {
        const char* mask;
        bool ok;
        int prefix;
    } masks[] = {{"255.255.255.0", true, 24}, {"0.0.0.0", true, 0},       {"255.255.255.255", true, 32},
                 {"255.255.128.0", true, 17}, {"255.0.255.0", false, 24}, {"255.255.0", false, 0},
                 {"255.x.0.0", false, 0},     {"255.255.256.0", false, 0}};
    for (const auto& m : masks) {
        int prefix = -1;
        EXPECT_EQ(m.ok, SetIpConfigDialog::subnetMaskToPrefixLength(m.mask, prefix)) << m.mask;
        if (m.ok || m.prefix) {
            EXPECT_EQ(m.prefix, prefix) << m.mask;
        }
    }
}

TEST(SetIpConfigDialog, ShowsHostAndCurrentConfiguration)
{
    FakeNivora::reset();
    ScopedSettingsFolder settings;
    QVariantMap description = gvcpSensor();
    description.remove("SA_Gateway");
    description["SA_LocalIPAddress"] = "192.168.0.5\\r\\n10.0.0.5";
    description["SA_LocalPhysicalAddress"] = "02:00:00:00:00:01\\r\\n02:00:00:00:00:02";
    description["SA_LocalDHCPEnabled"] = 2;
    description["SA_DHCPEnabled"] = true;
    IpFixture f(29, description);

    EXPECT_EQ("192.168.0.5, 10.0.0.5", f.text("lblHostIp"));
    EXPECT_EQ("static, automatic", f.text("lblHostIpType"));
    EXPECT_FALSE(f.shown("label_6"));
    EXPECT_FALSE(f.shown("lblCurrentGateway"));
    // Present but empty: "N/A".
    EXPECT_TRUE(f.shown("lblCurrentUUID"));
    EXPECT_EQ("N/A", f.text("lblCurrentUUID"));
    EXPECT_EQ("automatic", f.text("lblCurrentIpType"));
    // A dynamic sensor preselects the automatic address, which hides the inputs.
    EXPECT_TRUE(f.child<QRadioButton>("radioDynamic")->isChecked());
    EXPECT_FALSE(f.shown("leNewIp"));
    EXPECT_FALSE(f.shown("lineEditNewNameOfStation"));
    EXPECT_TRUE(f.shown("groupBoxNewConfiguration"));

    // Without an address family (or with IPv6) the dialog only shows.
    for (const QVariant& family : {QVariant(), QVariant(23)}) {
        QVariantMap only = gvcpSensor();
        if (family.isValid())
            only["IP_AddressFamily"] = family;
        else
            only.remove("IP_AddressFamily");
        IpFixture g(29, only);
        EXPECT_FALSE(g.shown("groupBoxNewConfiguration"));
        ASSERT_EQ(1, g.dialog.buttonBox()->buttons().size());
        EXPECT_EQ("btnIpConfigDialogClose", g.dialog.buttonBox()->buttons().first()->objectName());
    }
}

TEST(SetIpConfigDialog, InvalidInputsTurnRedWithoutBlocking)
{
    FakeNivora::reset();
    ScopedSettingsFolder settings;
    IpFixture f(29, gvcpSensor());
    auto* ip = f.child<QLineEdit>("leNewIp");
    for (const char* text : {"192.168.0", "192.168.0.300"}) {
        ip->setText(text);
        EXPECT_EQ("color: red;", ip->styleSheet()) << text;
    }
    EXPECT_TRUE(f.dialog.buttonBox()->button(QDialogButtonBox::Apply)->isEnabled());
    ip->setText("");
    EXPECT_TRUE(ip->styleSheet().isEmpty());
    ip->setText("10.0.0.7");
    EXPECT_TRUE(ip->styleSheet().isEmpty());
}

TEST(SetIpConfigDialog, DynamicApplySendsFlagsAndReportsTheResult)
{
    FakeNivora::reset();
    ScopedSettingsFolder settings;
    std::atomic<int> success{0};
    FakeNivora::onCommand("Set_IPConfig", [&success](FakeNivora::Instance& in) {
        in.setInt("IA_Success", success.load());
        return 0;
    });
    QVariantMap description = gvcpSensor();
    description["SA_MacAddress"] = "";
    IpFixture f(32, description);
    EXPECT_EQ("N/A", f.text("lblCurrentMac"));
    f.child<QRadioButton>("radioDynamic")->setChecked(true);

    f.apply();
    ASSERT_TRUE(f.finished());
    const FakeNivora::Command sent = f.lastCommand("Set_IPConfig");
    for (const char* flag : {"IP_DHCPEnabled", "IP_AutoIPEnabled", "IP_BootPEnabled"})
        EXPECT_EQ(1, sent.intOf(flag)) << flag;
    EXPECT_EQ(0, sent.intOf("IP_StaticIP"));
    EXPECT_EQ("", sent.textOf("IP_MACAddress"));
    EXPECT_EQ("N/A", sent.textOf("IP_UUID"));
    EXPECT_EQ("192.168.0.20", sent.textOf("IP_OldIPAddress"));
    // The hidden address texts still go along.
    EXPECT_EQ("192.168.0.20", sent.textOf("IP_NewIPAddress"));
    EXPECT_EQ("GVCP", sent.textOf("IP_SearchProtocol"));
    EXPECT_EQ(32, sent.intOf("IP_SensorType"));
    EXPECT_EQ("QVD", sent.textOf("IP_Password"));
    EXPECT_EQ("Failed to update IP configuration", f.text("lblUpdateStatus"));
    EXPECT_FALSE(f.dialog.changed());
    EXPECT_TRUE(f.dialog.buttonBox()->isEnabled());

    success = 1;
    f.apply();
    ASSERT_TRUE(f.finished());
    EXPECT_EQ("Successfully updated IP configuration", f.text("lblUpdateStatus"));
    EXPECT_TRUE(f.dialog.changed());
    // A later failure keeps the dialog's changed flag.
    success = 0;
    f.apply();
    ASSERT_TRUE(f.finished());
    EXPECT_TRUE(f.dialog.changed());
}

TEST(SetIpConfigDialog, PasswordsComeFromTheirOwnSettingsGroup)
{
    ScopedSettingsFolder settings;
    EXPECT_EQ("QVD", SetIpConfigDialog::ipConfigPassword(32));
    EXPECT_EQ("9283", SetIpConfigDialog::ipConfigPassword(68));
    EXPECT_EQ("", SetIpConfigDialog::ipConfigPassword(31));
    QSettings().setValue("IPConfigPasswords/31", "own");
    EXPECT_EQ("own", SetIpConfigDialog::ipConfigPassword(31));
}

TEST(SetIpConfigDialog, ProfinetShowsNameOfStationInsteadOfTypeChoice)
{
    FakeNivora::reset();
    ScopedSettingsFolder settings;
    FakeNivora::onCommand("Set_IPConfig", [](FakeNivora::Instance& in) {
        in.setInt("IA_Success", 1);
        return 0;
    });
    QVariantMap description = gvcpSensor();
    description["IP_SearchProtocol"] = "PNET/DCP";
    description["SA_NameOfStation"] = "line-3";
    IpFixture f(29, description);
    EXPECT_TRUE(f.shown("lineEditNewNameOfStation"));
    EXPECT_TRUE(f.shown("lblCurrentNameOfStation"));
    EXPECT_FALSE(f.shown("radioDynamic"));
    EXPECT_FALSE(f.shown("labelIpType"));
    EXPECT_EQ("line-3", f.text("lblCurrentNameOfStation"));
    f.child<QLineEdit>("lineEditNewNameOfStation")->setText("line-4");
    f.apply();
    ASSERT_TRUE(f.finished());
    EXPECT_EQ("line-4", f.lastCommand("Set_IPConfig").textOf("IP_NameOfStation"));
    EXPECT_EQ("9283", f.lastCommand("Set_IPConfig").textOf("IP_Password"));
}

TEST(SetIpConfigDialog, ColourSensorStoresTheChangePermanently)
{
    const struct {
        bool dynamic;
        const char* mask;
        int storeResult;
        const char* expectedAddress;  // of the reconnection, "" when none stored
        const char* status;
    } cases[] = {
        {false, "255.255.255.0", 0, "10.0.0.9/24", "Successfully updated IP configuration"},
        {true, "255.255.0.0", -7, "192.168.0.20/16", "Successfully updated IP configuration"},
        {false, "255.255.255.0", -1, "10.0.0.9/24", "Warning: IP configuration only appended temporarily!"},
        // A mask that is no contiguous mask is never stored as a prefix.
        {false, "255.0.255.0", 0, "", "Warning: IP configuration only appended temporarily!"},
        {false, "255.255.0", 0, "", "Warning: IP configuration only appended temporarily!"},
    };
    for (const auto& c : cases) {
        FakeNivora::reset();
        ScopedSettingsFolder settings;
        FakeNivora::onCommand("Set_IPConfig", [](FakeNivora::Instance& in) {
            in.setInt("IA_Success", 1);
            return 0;
        });
        std::string reopenedAt;
        FakeNivora::onOpen([&reopenedAt](FakeNivora::Instance& in) {
            reopenedAt = in.value("IP_RemoteAddr").text();
            return 0;
        });
        const int storeResult = c.storeResult;
        FakeNivora::onCommand("Set_NetworkInterface", [storeResult](FakeNivora::Instance& in) {
            return storeResult ? in.fail(storeResult, "refused") : 0;
        });
        IpFixture f(53, gvcpSensor());
        f.child<QRadioButton>(c.dynamic ? "radioDynamic" : "radioStatic")->setChecked(true);
        f.child<QLineEdit>("leNewIp")->setText("10.0.0.9");
        f.child<QLineEdit>("leNewMask")->setText(c.mask);
        f.apply();
        ASSERT_TRUE(f.finished()) << c.mask;
        EXPECT_EQ(c.status, f.text("lblUpdateStatus")) << c.mask;
        EXPECT_TRUE(f.dialog.changed());
        EXPECT_EQ(c.dynamic ? "192.168.0.20" : "10.0.0.9", reopenedAt) << c.mask;
        const FakeNivora::Command stored = f.lastCommand("Set_NetworkInterface");
        if (*c.expectedAddress) {
            EXPECT_EQ(c.expectedAddress, stored.textOf("SP_NetworkInterfaceIPv4Config1Address"));
            EXPECT_EQ("eth0", stored.textOf("SP_NetworkInterfaceName"));
            EXPECT_EQ(c.dynamic ? 2 : 1, stored.intOf("SP_NetworkInterfaceIPv4Config1Method"));
        } else {
            EXPECT_TRUE(stored.name.empty()) << c.mask;
        }
        EXPECT_FALSE(f.managed.sensorInstance()->isOpen());
    }
}

TEST(SetIpConfigDialog, RunningChangeCannotBeClosedAndLogsWhenAsked)
{
    FakeNivora::reset();
    ScopedSettingsFolder settings;
    QSettings().setValue("logFileDir", settings.path());
    std::atomic<bool> release{false};
    FakeNivora::onCommand("Set_IPConfig", [&release](FakeNivora::Instance& in) {
        while (!release)
            QThread::msleep(2);
        in.setInt("IA_Success", 1);
        return 0;
    });
    const bool wasLogging = AppLogger::instance().isEnabled();
    const QString oldProgramLog = AppLogger::instance().fileName();
    const QString programLog = settings.path() + "/program.log";
    AppLogger::instance().setFileName(programLog);
    AppLogger::instance().setEnabled(true);
    IpFixture f(29, gvcpSensor());
    f.dialog.show();
    f.apply();
    ASSERT_TRUE(f.dialog.isRunning());
    EXPECT_EQ("Updating IP configuration", f.text("lblUpdateStatus"));
    EXPECT_FALSE(f.dialog.buttonBox()->isEnabled());
    EXPECT_FALSE(f.dialog.windowFlags() & Qt::WindowCloseButtonHint);
    f.dialog.close();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&f.dialog, &escape);
    EXPECT_TRUE(f.dialog.isVisible());
    release = true;
    ASSERT_TRUE(f.finished());
    AppLogger::instance().setEnabled(false);
    AppLogger::instance().setFileName(oldProgramLog);
    AppLogger::instance().setEnabled(wasLogging);
    // Type 29 sends the shipped password; no log of the program holds it.
    QFile log(programLog);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_FALSE(log.readAll().contains("9283"));
    for (const std::string& line : FakeNivora::instance(f.handle())->logLines())
        EXPECT_EQ(std::string::npos, line.find("9283")) << line;
    EXPECT_EQ("9283", f.lastCommand("Set_IPConfig").textOf("IP_Password"));
    EXPECT_TRUE(f.managed.loggingEnabled());
    EXPECT_TRUE(
        QFileInfo(f.managed.logFilePath())
            .fileName()
            .contains(QRegularExpression("^SetIPConfig_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.\\d{3}\\.log$")))
        << f.managed.logFilePath().toStdString();
    EXPECT_TRUE(f.managed.logFilePath().startsWith(settings.path()));
    f.dialog.close();
    EXPECT_FALSE(f.dialog.isVisible());
}

TEST(SetIpConfigDialog, RendersWithTextsInsideTheirWidgets)
{
    FakeNivora::reset();
    ScopedSettingsFolder settings;
    QVariantMap description = gvcpSensor();
    description["SA_UUID"] = "6f1c2d3e-0000-4000-8000-00000000abcd";
    description["SA_LocalAdapterDescription"] = "Intel(R) Ethernet Connection I219-LM";
    for (const char* protocol : {"GVCP", "PNET/DCP"}) {
        description["IP_SearchProtocol"] = protocol;
        IpFixture f(29, description);
        f.dialog.show();
        QCoreApplication::processEvents();
        expectTextsInside(&f.dialog);
        const QImage image =
            renderSidebar(&f.dialog, QString("SetIpConfigDialog_%1").arg(QString(protocol).remove('/')));
        EXPECT_GT(inkPixels(image, image.rect()), 1000);
    }
}
