// Preparing a sensor after opening: fix-ups of the colour measuring system
// before the caller's commands, synchronisation commands kept for the start,
// and the automatic setup skipped once on request.
#include "AcquisitionTestSupport.h"

#include "DAQ/sensordaqhandler.h"
#include "General/ManagedSensorInstance.h"
#include "NivoraQt/SensorInstance.h"
#include "Support/ProgramTestSupport.h"

#include "Nivora.h"

#include <memory>

namespace {

// Opens a fake sensor, wraps it in a ManagedSensorInstance and compares the names of the commands
// the fake driver logged with what the handler should have sent. A test connects, queues commands
// in pendingCommands(), notes the length of the log, and then calls startService() or startDAQ().
// What sentSince() returns is therefore the work of that call alone, without the commands of
// opening. Queued commands must be in place before the start that is to send them.
class PreparationTest : public AcquisitionTest {
protected:
    void SetUp() override
    {
        // The base class is set up first; the answer registered afterwards describes one scaled
        // value at 100 Hz, so a start finds a channel to acquire.
        AcquisitionTest::SetUp();
        FakeNivora::onCommand("Get_TransmittedDataInfo", [](FakeNivora::Instance& in) {
            in.setInt("IA_ValuesPerFrame", 1);
            in.setInt("IA_MaxValuesPerFrame", 1);
            in.setText("IA_Scaled_Name1", "Value (scaled)");
            in.setDouble("IA_Scaled_Datarate1", 100.0);
            return 0;
        });
    }
    void TearDown() override
    {
        // The managed sensor, and with it the handler the tests hold as a plain pointer, goes
        // before the base class takes its set-up down.
        m_managed.reset();
        AcquisitionTest::TearDown();
    }
    // Opens the sensor before the managing object is built around it, then stores the given
    // information, so a test can state what the sensor reported without a driver answer. The
    // returned handler is fetched from m_managed and must not be used after that is reset.
    SensorDAQHandler* connect(int type, const QVariantMap& description, const QVariantMap& information = {})
    {
        auto* wrapper = new NivoraQt::SensorInstance(type);
        EXPECT_EQ(0, wrapper->openSensor(description));
        m_managed = std::make_unique<ManagedSensorInstance>(NivoraQt::SensorInfo(description, type), wrapper, 0);
        if (!information.isEmpty())
            wrapper->storeSensorInformation(information, 1);
        m_handle = wrapper->handle();
        return dynamic_cast<SensorDAQHandler*>(m_managed->getService<SignalOutputStream>());
    }
    std::vector<std::string> sentSince(std::size_t first) const
    {
        // Works on a copy of the log and cuts off its first entries. The count is limited to the
        // log's length, so a mark beyond the end gives an empty list instead of an invalid range.
        std::vector<std::string> names = FakeNivora::commandNames(m_handle);
        names.erase(names.begin(), names.begin() + std::ptrdiff_t(std::min(first, names.size())));
        return names;
    }

    std::unique_ptr<ManagedSensorInstance> m_managed;
    int m_handle = 0;
};

TEST_F(PreparationTest, ColourSystemFixupsComeFirstThenTheCallersCommands)
{
    // The information says resampling is on for RS422 and off for Ethernet; the checks below
    // expect this to become Set_Resampling with SP_Resampling 1 and SP_ResampleRS422 0.
    SensorDAQHandler* handler = connect(35, {{"IP_Interface", "TCP/IP"}},
                                        {{"SA_ResampleRS422", 1}, {"SA_ResampleEthernet", 0}, {"SA_MeasureMode", 2}});
    handler->pendingCommands().append({"Set_Custom", {{"SP_Level", 1}}});
    handler->pendingCommands().append(NivoraQt::commandSet{QString(), QVariantMap()});
    const std::size_t opened = FakeNivora::commandNames(m_handle).size();
    MessageCapture capture;
    ASSERT_EQ(0, handler->startService());
    // The lists must be equal as a whole, so an additional command or another order fails too. The
    // automatic setup comes last, behind the caller's Set_Custom.
    EXPECT_EQ((std::vector<std::string>{"Set_Resampling", "Set_MeasureMode", "Reset_OutputVideo_ETH", "Set_Custom",
                                        "Automatic_Setup"}),
              sentSince(opened));
    for (const FakeNivora::Command& c : FakeNivora::commands(m_handle)) {
        if (c.name == "Automatic_Setup") {
            EXPECT_EQ(2, c.intOf("CP_AutomaticMode"));
        }
        if (c.name == "Set_Resampling") {
            EXPECT_EQ(1, c.intOf("SP_Resampling"));
            EXPECT_EQ(0, c.intOf("SP_ResampleRS422"));
        }
    }
    int emptyLogged = 0;
    // The blank at the end belongs to the match: a line that goes on with other text after it is
    // not counted.
    for (const QString& line : capture.messages())
        emptyLogged += line.endsWith("after m_sensor.sendCommand() ") ? 1 : 0;
    EXPECT_EQ(1, emptyLogged) << "an empty command is not sent but logged";
}

TEST_F(PreparationTest, GivenSynchronisationWaitsForEveryStart)
{
    // The group's one member is created beforehand, because the answer to Get_SensorInstance below
    // hands out its handle.
    const int member = CreateSensorInstance(49);
    FakeNivora::onCommand("Get_DrvSetting", [](FakeNivora::Instance& in) {
        in.setInt("IA_SensorCount", 1);
        in.setInt("IA_SensorType#1", 49);
        in.setText("IA_Interface#1", "QJ8662");
        in.setInt("IA_CardInstance#1", 0);
        return 0;
    });
    FakeNivora::onCommand("Get_SensorInstance", [member](FakeNivora::Instance& in) {
        in.setInt("SA_InstanceHandle", member);
        return 0;
    });
    SensorDAQHandler* handler = connect(57, {{"IP_Interface", "MULTI_SENSOR"}});
    handler->pendingCommands().append(NivoraQt::commandSet{"Set_LatestSync", QVariantMap()});
    handler->pendingCommands().append({"Set_MaximumTimeDiff", {{"IP_MaximumTimeDiff", 5.0}}});
    const std::size_t opened = FakeNivora::commandNames(m_handle).size();
    ASSERT_EQ(0, handler->startService());
    const std::vector<std::string> afterOpen = sentSince(opened);
    // The service start holds the synchronisation command back and notes its name; it goes out
    // with the acquisition starts below.
    EXPECT_EQ(afterOpen.end(), std::find(afterOpen.begin(), afterOpen.end(), "Set_LatestSync"));
    EXPECT_EQ(QStringLiteral("Set_LatestSync"), handler->syncCommandName());

    // Two rounds show that the kept commands are not used up by the first start.
    for (int start = 0; start < 2; ++start) {
        const std::size_t before = FakeNivora::commandNames(m_handle).size();
        ASSERT_EQ(0, handler->startDAQ(0));
        handler->stopDAQ();
        std::vector<std::string> sync;
        for (const std::string& n : sentSince(before)) {
            // rfind with position 0 tests for a prefix. Queries such as Get_TransmittedDataInfo
            // drop out, while a Set_ManualSync or Sync_Stop would stay in the list and break the
            // comparison.
            if (n.rfind("Set_", 0) == 0 || n.rfind("Sync_", 0) == 0)
                sync.push_back(n);
        }
        EXPECT_EQ((std::vector<std::string>{"Set_LatestSync", "Set_MaximumTimeDiff", "Sync_Start"}), sync)
            << "start " << start << ": no automatic choice, no Sync_Stop with mode 0";
    }
}

TEST_F(PreparationTest, SkippedAutomaticSetupIsSkippedOnce)
{
    SensorDAQHandler* handler = connect(49, {{"IP_Interface", "RS232"}});
    handler->setSkipAutomaticSetupOnce(true);
    std::size_t before = FakeNivora::commandNames(m_handle).size();
    ASSERT_EQ(0, handler->startDAQ(2));
    handler->stopDAQ();
    std::vector<std::string> sent = sentSince(before);
    EXPECT_EQ(sent.end(), std::find(sent.begin(), sent.end(), "Automatic_Setup"));
    // The first start has used the request up, so the second, made in the same way, must send
    // Automatic_Setup again.
    EXPECT_FALSE(handler->skipAutomaticSetupOnce());

    // The mark is taken anew, so the commands of the first run do not count for the second.
    before = FakeNivora::commandNames(m_handle).size();
    ASSERT_EQ(0, handler->startDAQ(2));
    handler->stopDAQ();
    sent = sentSince(before);
    EXPECT_NE(sent.end(), std::find(sent.begin(), sent.end(), "Automatic_Setup"));
}

}  // namespace
