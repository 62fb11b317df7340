/*
 * Takes a TestSensor through opening, failing, losing its link and closing, with fakes in place of
 * hardware. The fixture replaces the maker of the Generic kind, so Open creates fake interfaces
 * that the tests script, cut off with SimulateClose and count. A cut link reaches the sensor
 * through InterfaceClosed and becomes an asynchronous error, which GetError or a later call picks
 * up. Maker and script are static and outlive a test, so SetUp and TearDown set both, and live
 * fakes are counted only after the sensor is gone.
 */
#include "TestSensor.h"

#include "Base/XJExactTime.h"
#include "Src/Core/ZKSensor.h"
#include "Support/FakeHWInterface.h"
#include "Support/LogCapture.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace {

// The number under which the interface text "Generic" is known to the maker table, to
// AcceptInterface and to m_InterfaceType.
constexpr int32 kGeneric = 9;

std::string OpenText(const ErrorMsg& err)
{
    const XJStringA text = err.GetText();
    return std::string(text.c_str(), size_t(text.GetLength()));
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The "Generic" kind creates fake interfaces for the tests of this file.
class OpenCloseTest : public ::testing::Test {
protected:
    // The maker must be replaced before a sensor is opened, and the capture must be in the parent
    // list before the sensor is made, so that the sensor's lines reach it.
    void SetUp() override
    {
        FakeHWInterface::ResetScript();
        m_Previous = ZKSensor::SetHWInterfaceMaker(kGeneric, &FakeHWInterface::Make);
        m_Log = std::make_unique<LogCapture>(m_Parent);
        m_Sensor = std::make_unique<TestSensor>(m_Parent);
        m_Sensor->AcceptInterface(kGeneric);
    }

    // The sensor goes first and takes its interfaces with it while the capture it logs to still
    // exists. A live fake at the end means that some path through Open or Close did not release
    // its interface.
    void TearDown() override
    {
        m_Sensor.reset();
        m_Log.reset();
        ZKSensor::SetHWInterfaceMaker(kGeneric, m_Previous);
        FakeHWInterface::ResetScript();
        EXPECT_EQ(FakeHWInterface::LiveCount(), 0);
    }

    // Turns the matching check off, which is on when the parameter is absent; otherwise Open would
    // send "ID?" and want an answer the script does not hold.
    static ParamExchange Params(const char* interfaceName = "Generic")
    {
        ParamExchange p;
        p.SetParameter("IP_Interface", XJStringA(interfaceName), true);
        p.SetParameter("CP_CheckMatchingSensor", int32_t(0), true);
        return p;
    }

    // Null until Open has filled the slot. The cast holds because the makers used in this fixture
    // create a FakeHWInterface or a class derived from it.
    FakeHWInterface* Fake(int index = 0) const { return static_cast<FakeHWInterface*>(m_Sensor->m_hwIf[index].load()); }

    // Shows that a failed open left no remains, by opening again. On success the sensor is left
    // open, so a caller that goes on to open it must close it first.
    void ExpectClosedAndReopenable()
    {
        EXPECT_FALSE(m_Sensor->IsSensorOpen());
        EXPECT_EQ(m_Sensor->CmdHWDev(), nullptr);
        EXPECT_EQ(m_Sensor->m_hwIf[1].load(), nullptr);
        EXPECT_EQ(FakeHWInterface::LiveCount(), 0);
        // The failure set up by the test is taken back first, or the second open would fail for
        // the same reason as the first.
        m_Sensor->FailStep("");
        FakeHWInterface::ResetScript();
        ParamExchange again = Params();
        EXPECT_EQ(m_Sensor->Open(again), 0) << OpenText(m_Sensor->m_SensorErrorMsg);
        EXPECT_TRUE(m_Sensor->IsSensorOpen());
    }

    // First member, thus last destroyed: the capture and the sensor both work with this list.
    XJLogFileList m_Parent;
    std::unique_ptr<LogCapture> m_Log;
    std::unique_ptr<TestSensor> m_Sensor;
    ZKSensor::HWInterfaceMaker m_Previous = nullptr;
};

}  // namespace

TEST_F(OpenCloseTest, OpenCreatesOpensAndInitialisesTheInterface)
{
    ParamExchange p = Params();
    p.SetParameter("IP_Port", XJStringA("dev"), true);
    p.SetParameter("CP_SensorAnswerTimeout", 50.0, true);
    p.SetParameter("CP_MultiChannelSlavePostfix", XJStringA("_S1"), true);
    p.SetParameter("CP_BaseLevelTimeout", int32_t(20), true);
    ASSERT_EQ(m_Sensor->Open(p), 0) << OpenText(m_Sensor->m_SensorErrorMsg);

    EXPECT_TRUE(m_Sensor->IsSensorOpen());
    ASSERT_NE(Fake(), nullptr);
    EXPECT_TRUE(Fake()->IsOpen());
    EXPECT_EQ(m_Sensor->m_InterfaceType, kGeneric);
    // Once after the interface was created, once with every interface open.
    EXPECT_EQ(m_Sensor->InitAtOpenCalls(), 2);
    // Without IP_AutomaticMode only the one step for AUTO_SETUP_NIVORA runs.
    EXPECT_EQ(m_Sensor->AutomaticSetupModes(), std::vector<int32>{AUTO_SETUP_NIVORA});
    EXPECT_STREQ(p.ExtractParameterStr("SA_AutomaticSetupNivora", m_Sensor->m_SensorErrorMsg).c_str(), "setup 1");
    // Open takes this entry out of the caller's set, so the same set can be passed on without
    // repeating the time-out given for the open.
    EXPECT_EQ(p.FindParameter("CP_SensorAnswerTimeout"), nullptr);
    // The IP_ entries are kept with the sensor for later comparison with changed ones; the CP_
    // entry checked below belongs to this one call and is not kept.
    EXPECT_NE(m_Sensor->m_IfParams.FindParameter("IP_Port"), nullptr);
    EXPECT_NE(m_Sensor->m_IfParams.FindParameter("IP_Interface"), nullptr);
    EXPECT_EQ(m_Sensor->m_IfParams.FindParameter("CP_CheckMatchingSensor"), nullptr);
    EXPECT_STREQ(m_Sensor->m_MultiSensorSlavePostfix.c_str(), "_S1");
    EXPECT_EQ(m_Sensor->m_BaseLevelTimeout, 20.0);
    EXPECT_TRUE(m_Sensor->m_SettingsChanged.load());
    // The test gave no ring buffer size, so the interface receives the default of 1024 * 1024 =
    // 1048576.
    EXPECT_EQ(Fake()->OpenParams().FindParameter("IP_RingBufferSize")->GetInt(), 1048576);
    EXPECT_TRUE(m_Log->Contains("Leave, m_SensorOpen= true, returned VerifyNoSensorError()"));

    ParamExchange state;
    EXPECT_EQ(m_Sensor->GetOpenState(state), 0);
    EXPECT_EQ(state.FindParameter("IA_SensorOpen")->GetInt(), 1);
    EXPECT_EQ(m_Sensor->Close(), 0);
    // The same set is used again: the entry that held 1 is overwritten with 0.
    EXPECT_EQ(m_Sensor->GetOpenState(state), 0);
    EXPECT_EQ(state.FindParameter("IA_SensorOpen")->GetInt(), 0);
    EXPECT_EQ(FakeHWInterface::LiveCount(), 0);
}

TEST_F(OpenCloseTest, SecondOpenIsRefusedAndChangesNothing)
{
    ParamExchange p = Params();
    p.SetParameter("IP_Port", XJStringA("first"), true);
    ASSERT_EQ(m_Sensor->Open(p), 0);
    HWInterface* first = m_Sensor->CmdHWDev();
    const int made = FakeHWInterface::MadeCount();
    // A marker: an open that got as far as resetting the data state would set it back to 0.
    m_Sensor->m_Samplerate.store(250.0);

    ParamExchange second = Params();
    second.SetParameter("IP_Port", XJStringA("second"), true);
    second.SetParameter("IP_ScaleErrorValues", int32_t(1), true);
    // The refusal has to come before any parameter is read or stored, which is why the error
    // scaling, the port and the interface pointer are all compared below.
    EXPECT_EQ(m_Sensor->Open(second), ERR_ALREADY_OPEN);
    EXPECT_EQ(OpenText(m_Sensor->m_SensorErrorMsg), "-11 (ERR_ALREADY_OPEN): ZKSensor::Open");
    EXPECT_EQ(m_Sensor->CmdHWDev(), first);
    EXPECT_TRUE(first->IsOpen());
    EXPECT_EQ(FakeHWInterface::MadeCount(), made);
    EXPECT_TRUE(m_Sensor->IsSensorOpen());
    EXPECT_EQ(m_Sensor->m_ScaleErrorValues, ZKSensor::Fixed);
    EXPECT_EQ(m_Sensor->m_Samplerate.load(), 250.0);
    EXPECT_STREQ(m_Sensor->m_IfParams.ExtractParameterStr("IP_Port", m_Sensor->m_SensorErrorMsg).c_str(), "first");
}

TEST_F(OpenCloseTest, InterfaceTextsThatSelectNothing)
{
    struct Case {
        const char* name;
        ERR_CODE code;
        const char* text;
    };
    // Two different refusals: a text that names no interface "does not exist", while TCP/IP is a
    // known one that this sensor does not accept. Both end before a fake is made.
    const Case cases[] = {
        {"rs232", ERR_INTERFACE_NOT_SUPPORTED,
         "-10 (ERR_INTERFACE_NOT_SUPPORTED): ZKSensor::SelectHWInterface, Interface 'rs232' does not exist!"},
        {"None", ERR_INTERFACE_NOT_SUPPORTED,
         "-10 (ERR_INTERFACE_NOT_SUPPORTED): ZKSensor::SelectHWInterface, Interface 'None' does not exist!"},
        {"", ERR_INTERFACE_NOT_SUPPORTED,
         "-10 (ERR_INTERFACE_NOT_SUPPORTED): ZKSensor::SelectHWInterface, Interface '' does not exist!"},
        {"TCP/IP", ERR_INTERFACE_NOT_SUPPORTED,
         "-10 (ERR_INTERFACE_NOT_SUPPORTED): ZKSensor::SelectHWInterface, Interface 'TCP/IP' is not supported for "
         "this sensor!"},
    };
    const int made = FakeHWInterface::MadeCount();
    for (const Case& c : cases) {
        ParamExchange p = Params(c.name);
        EXPECT_EQ(m_Sensor->Open(p), c.code) << c.name;
        EXPECT_EQ(OpenText(m_Sensor->m_SensorErrorMsg), c.text);
        EXPECT_EQ(m_Sensor->LocalInterfaceType(), 0) << c.name;
        EXPECT_EQ(FakeHWInterface::MadeCount(), made);
    }
    // A missing entry is told apart from an empty one: ERR_NOT_FOUND here,
    // ERR_INTERFACE_NOT_SUPPORTED for the empty text above.
    ParamExchange missing;
    EXPECT_EQ(m_Sensor->Open(missing), ERR_NOT_FOUND);
    EXPECT_TRUE(Contains(OpenText(m_Sensor->m_SensorErrorMsg), "Parameter 'IP_Interface' is missing!"));
    EXPECT_TRUE(m_Log->Contains("Error in file '"));
    EXPECT_EQ(FakeHWInterface::MadeCount(), made);

    // Accepted by the class, but the base has no interface for it.
    m_Sensor->AcceptInterface(4);
    // Kind 4 now passes the selection and fails one step later, in AllocHWInterface, so the error
    // names that method and not SelectHWInterface.
    ParamExchange own = Params("VoziviZ_IVE");
    EXPECT_EQ(m_Sensor->Open(own), ERR_INTERFACE_NOT_SUPPORTED);
    EXPECT_EQ(OpenText(m_Sensor->m_SensorErrorMsg),
              "-10 (ERR_INTERFACE_NOT_SUPPORTED): ZKSensor::AllocHWInterface, VoziviZ_IVE");
    EXPECT_FALSE(m_Sensor->IsSensorOpen());
}

TEST_F(OpenCloseTest, BadOpenParametersFailBeforeAnythingIsCreated)
{
    struct Case {
        const char* name;
        ParamExchange::ParamDT type;
        double value;
    };
    // IP_ScaleErrorValues is tried below and above what it accepts, with 0 and 4; the negative
    // mode and the negative time-out are refused as well.
    const Case cases[] = {
        {"IP_ScaleErrorValues", ParamExchange::INT32, 0},     {"IP_ScaleErrorValues", ParamExchange::INT32, 4},
        {"IP_AutomaticMode", ParamExchange::INT32, -1},       {"IP_FixedErrorValue", ParamExchange::INT32, 3},
        {"CP_BaseLevelTimeout", ParamExchange::DOUBLE, -5.0}, {"CP_ShowTimeouts", ParamExchange::INT32, 2},
    };
    const int made = FakeHWInterface::MadeCount();
    for (const Case& c : cases) {
        ParamExchange p = Params();
        // The table keeps every value as a double; it is converted here so that the entry has the
        // listed type.
        if (c.type == ParamExchange::INT32) {
            p.SetParameter(c.name, int32_t(c.value), true);
        } else {
            p.SetParameter(c.name, c.value, true);
        }
        EXPECT_EQ(m_Sensor->Open(p), ERR_WRONG_PARAMETER) << c.name << " " << c.value;
        // An unchanged count shows that the parameters are checked before the interface is
        // created, so there is nothing to release.
        EXPECT_EQ(FakeHWInterface::MadeCount(), made) << c.name;
        EXPECT_FALSE(m_Sensor->IsSensorOpen());
    }
}

// Every failing step leaves the object closed with the first error, and
// the next open works.
TEST_F(OpenCloseTest, FailedStepsCloseTheObjectAndKeepTheFirstError)
{
    struct Case {
        const char* what;
        void (*prepare)(TestSensor&, ParamExchange&);
        ERR_CODE code;
        const char* text;
    };
    // The cases fail in three ways: FailStep makes the sensor class refuse a step, FailNext makes
    // the fake return a code (-2 is ERR_CANNOT_OPEN, -4 is ERR_APPLYING_PARAMS), and the others
    // pass a parameter that is refused.
    const Case cases[] = {
        {"InitAtOpen", [](TestSensor& s, ParamExchange&) { s.FailStep("InitAtOpen"); }, ERR_FUNCTION_NOT_SUPPORTED,
         "TestSensor::InitAtOpen, refused by the test"},
        {"OpenInterface", [](TestSensor&, ParamExchange&) { FakeHWInterface::FailNext(FakeHWInterface::kOpen, -2); },
         ERR_CANNOT_OPEN, "FakeHWInterface::OpenInterface, failed by the test"},
        {"InitBuffer", [](TestSensor&, ParamExchange& p) { p.SetParameter("IP_RingBufferSize", int32_t(10), true); },
         ERR_WRONG_PARAMETER, "IP_RingBufferSize"},
        {"ApplyHWParams",
         [](TestSensor&, ParamExchange&) { FakeHWInterface::FailNext(FakeHWInterface::kApplyParams, -4); },
         ERR_APPLYING_PARAMS, "FakeHWInterface::ApplyHWParams, failed by the test"},
        {"InitAfterOpen", [](TestSensor& s, ParamExchange&) { s.FailStep("InitAfterOpen"); },
         ERR_FUNCTION_NOT_SUPPORTED, "TestSensor::InitAfterOpen, refused by the test"},
        {"AutomaticSetup", [](TestSensor& s, ParamExchange&) { s.FailStep("AutomaticSetup"); },
         ERR_FUNCTION_NOT_SUPPORTED, "TestSensor::AutomaticSetup, refused by the test"},
        // Parameters read once the interface exists.
        {"CP_InitAfterOpenTimeout",
         [](TestSensor&, ParamExchange& p) { p.SetParameter("CP_InitAfterOpenTimeout", XJStringA("x"), true); },
         ERR_WRONG_PARAMETER, "CP_InitAfterOpenTimeout"},
        {"CP_DetectSensorTimeout",
         [](TestSensor&, ParamExchange& p) {
             // Params switched the check off; it has to be on for the detection and its time-out
             // to matter.
             p.SetParameter("CP_CheckMatchingSensor", int32_t(1), true);
             p.SetParameter("CP_DetectSensorTimeout", int32_t(5), true);
         },
         ERR_WRONG_PARAMETER, "CP_DetectSensorTimeout"},
        {"CP_LogSensorInformation",
         [](TestSensor&, ParamExchange& p) { p.SetParameter("CP_LogSensorInformation", int32_t(7), true); },
         ERR_WRONG_PARAMETER, "CP_LogSensorInformation"},
    };
    for (const Case& c : cases) {
        // Names the case in each failure message, including those raised inside
        // ExpectClosedAndReopenable.
        SCOPED_TRACE(c.what);
        ParamExchange p = Params();
        c.prepare(*m_Sensor, p);
        // One sensor serves all cases and its call count keeps growing, so the count before the
        // open is the one to compare with.
        const int closes = m_Sensor->CloseCalls();
        EXPECT_EQ(m_Sensor->Open(p), c.code);
        EXPECT_TRUE(Contains(OpenText(m_Sensor->m_SensorErrorMsg), c.text)) << OpenText(m_Sensor->m_SensorErrorMsg);
        // The class's own Close ran.
        EXPECT_GT(m_Sensor->CloseCalls(), closes);
        ExpectClosedAndReopenable();
        // The helper left the sensor open; without this the next case would get ERR_ALREADY_OPEN
        // instead of its own error.
        m_Sensor->Close();
    }
}

TEST_F(OpenCloseTest, InvalidInterfaceParametersCanBeIgnored)
{
    FakeHWInterface::FailNext(FakeHWInterface::kApplyParams, -4);
    ParamExchange p = Params();
    p.SetParameter("CP_IgnoreInvalidInterfaceParameters", int32_t(1), true);
    EXPECT_EQ(m_Sensor->Open(p), 0) << OpenText(m_Sensor->m_SensorErrorMsg);
    // The interface's refusal leaves its trace in the log only; it is neither returned nor kept as
    // an error.
    EXPECT_TRUE(m_Log->Contains("but invalid interface parameters are ignored"));
}

TEST_F(OpenCloseTest, ErrorsOfTheCleanUpDoNotHideTheFirstError)
{
    // Two failures at once: InitAfterOpen fails the open, and the release that follows fails too,
    // with -7.
    FakeHWInterface::FailNext(FakeHWInterface::kClose, -7);
    m_Sensor->FailStep("InitAfterOpen");
    ParamExchange p = Params();
    EXPECT_EQ(m_Sensor->Open(p), ERR_FUNCTION_NOT_SUPPORTED);
    EXPECT_TRUE(Contains(OpenText(m_Sensor->m_SensorErrorMsg), "TestSensor::InitAfterOpen"));
    EXPECT_FALSE(Contains(OpenText(m_Sensor->m_SensorErrorMsg), "FakeHWInterface::Close"));
    // The second error is not lost without trace: it is cleared from the sensor but written to the
    // log, so the caller sees the cause and the log shows both.
    EXPECT_TRUE(m_Log->Contains("At macro CHECK_ERR_AT_OPEN (after calling ZKSensor::Close), clear unread error: -7"));
    EXPECT_TRUE(m_Log->Contains("Leave, InitAfterOpen: m_SensorErrorMsg is -1"));
    ExpectClosedAndReopenable();
}

TEST_F(OpenCloseTest, DetectionOfAnotherDeviceFailsTheOpen)
{
    // The fake answers the identification request with another name. The line end is cut off
    // before the comparison, as the error text shows only 'OTHER'.
    FakeHWInterface::AddAnswer("ID?\r\n", "OTHER\r\n");
    ParamExchange p = Params();
    p.SetParameter("CP_CheckMatchingSensor", int32_t(1), true);
    EXPECT_EQ(m_Sensor->Open(p), ERR_NOT_FOUND);
    EXPECT_EQ(OpenText(m_Sensor->m_SensorErrorMsg),
              "-25 (ERR_NOT_FOUND): ZKSensor::HandleDetectedDevice, Error detecting 'TSENSOR': Wrong sensor answer "
              "'OTHER'");
    EXPECT_TRUE(
        m_Log->Contains("CP_CheckMatchingSensor is set so call DetectSensor to check matching sensor instance"));
    EXPECT_FALSE(m_Sensor->IsSensorOpen());
    // Detection needs an open interface, so this failure comes late and the interface has to be
    // released again.
    EXPECT_EQ(FakeHWInterface::LiveCount(), 0);
}

TEST_F(OpenCloseTest, MatchingCheckIsSkippedForTheFinderAndTheUpdater)
{
    FakeHWInterface::AddAnswer("ID?\r\n", "TSENSOR\r\n");
    struct Case {
        const char* name;
        int32 value;
        bool detects;
    };
    // The check is on by default. A call from the finder or from inside an update turns it off, as
    // does the check's own parameter at 0; the last row shows that a finder entry of 0 does not.
    const Case cases[] = {
        {"CP_CallFromSensorFinder", 1, false}, {"CP_InsideFirmwareUpdate", 1, false},
        {"CP_CheckMatchingSensor", 0, false},  {"CP_CheckMatchingSensor", 1, true},
        {"CP_CallFromSensorFinder", 0, true},
    };
    for (const Case& c : cases) {
        ParamExchange p;
        p.SetParameter("IP_Interface", XJStringA("Generic"), true);
        p.SetParameter(c.name, int32_t(c.value), true);
        ASSERT_EQ(m_Sensor->Open(p), 0) << c.name << OpenText(m_Sensor->m_SensorErrorMsg);
        // The check is recognised by its request being the first thing sent. The emptiness test
        // comes before sent[0], which must not be read when nothing was sent.
        const std::vector<std::string> sent = Fake()->SentCommands();
        EXPECT_EQ(!sent.empty() && sent[0] == "ID?\r\n", c.detects) << c.name << "=" << c.value;
        m_Sensor->Close();
    }
}

TEST_F(OpenCloseTest, AutomaticSetupStepsRunInBitOrder)
{
    struct Case {
        int32 mode;
        std::vector<int32> steps;
        std::vector<const char*> answers;
    };
    // The mode is a sum of bits, one for each step: 3 = 1 + 2 runs steps 1 and 2, and 768 = 256 +
    // 512 runs the video and the website step. The bit 1024 belongs to no step here and is passed
    // over without an error.
    const Case cases[] = {
        {0, {}, {}},
        {3, {1, 2}, {"SA_AutomaticSetupNivora", "SA_AutomaticSetupSensor"}},
        {768, {256, 512}, {"SA_AutomaticSetupVideo", "SA_AutomaticSetupWebsite"}},
        {1024, {}, {}},
    };
    const char* all[] = {"SA_AutomaticSetupNivora", "SA_AutomaticSetupSensor", "SA_AutomaticSetupVideo",
                         "SA_AutomaticSetupWebsite"};
    for (const Case& c : cases) {
        // A new sensor for each mode, because the list of recorded steps would otherwise still
        // contain those of the mode before.
        TestSensor sensor(m_Parent);
        sensor.AcceptInterface(kGeneric);
        ParamExchange p = Params();
        p.SetParameter("IP_AutomaticMode", int32_t(c.mode), true);
        ASSERT_EQ(sensor.Open(p), 0) << c.mode;
        EXPECT_EQ(sensor.AutomaticSetupModes(), c.steps) << c.mode;
        for (const char* name : all) {
            const bool expected = std::find_if(c.answers.begin(), c.answers.end(), [name](const char* a) {
                                      // Compares the characters; comparing the two pointers would
                                      // only tell whether they are the same literal in memory.
                                      return std::string(a) == name;
                                  }) != c.answers.end();
            // Checks all four names, so an answer from a step that should not have run is found as
            // well.
            EXPECT_EQ(p.FindParameter(name) != nullptr, expected) << c.mode << " " << name;
        }
    }
}

TEST_F(OpenCloseTest, CloseOfANeverOpenedObjectReleasesNothing)
{
    EXPECT_EQ(m_Sensor->Close(), 0);
    // Close goes through both interface slots even when they are empty, and an entry line and a
    // leave line for each make four. The count has to be taken before the second Close adds its
    // own lines.
    EXPECT_EQ(m_Log->Count("ZKSensor::ReleaseHWInterface"), 4);
    EXPECT_EQ(m_Log->Count("Leave, returned 0"), 2);
    EXPECT_EQ(m_Sensor->Close(), 0);
    EXPECT_FALSE(m_Sensor->IsSensorOpen());
}

TEST_F(OpenCloseTest, AFailedReleaseLeavesItsErrorUnlessOneIsHeld)
{
    FakeHWInterface::FailNext(FakeHWInterface::kClose, -7);
    ParamExchange p = Params();
    ASSERT_EQ(m_Sensor->Open(p), 0);
    // The result is the second slot's release, which is empty.
    EXPECT_EQ(m_Sensor->Close(), 0);
    // The release of the first slot failed with -7, but Close returned 0 from the empty second
    // one. A caller who wants to know of the failure must look at the held error, not at the
    // result.
    EXPECT_TRUE(Contains(OpenText(m_Sensor->m_SensorErrorMsg), "FakeHWInterface::Close, failed by the test"));

    ASSERT_EQ(m_Sensor->Open(p), 0);
    // With an error already held, the one from the release is cleared and only logged, so the
    // older error stays readable.
    m_Sensor->m_SensorErrorMsg.SetError(ERR_WARNING, "Test", "held before");
    EXPECT_EQ(m_Sensor->Close(), 0);
    EXPECT_FALSE(Contains(OpenText(m_Sensor->m_SensorErrorMsg), "FakeHWInterface::Close"));
    EXPECT_TRUE(m_Log->Contains("From call to ReleaseHWInterface, clear unread error: -7"));
}

TEST_F(OpenCloseTest, UnexpectedCloseBecomesAnAsynchronousError)
{
    ParamExchange p = Params();
    ASSERT_EQ(m_Sensor->Open(p), 0);
    Fake()->SimulateClose();
    XJStringA text;
    // The loss was reported from outside any call of the sensor, so it waits in the asynchronous
    // store until GetError asks for it.
    EXPECT_EQ(m_Sensor->GetError(text), ERR_HW_COMMUNICATION);
    EXPECT_STREQ(text.c_str(),
                 "-7 (ERR_HW_COMMUNICATION): ZKSensor::InterfaceClosed, Hardware interface was closed unexpected! Call "
                 "CloseSensor before reopening the connection.");
    // Collected once, then gone.
    EXPECT_EQ(m_Sensor->GetError(text), 0);
    EXPECT_TRUE(text.IsEmpty());

    // Twice the same close is held once.
    Fake()->SimulateClose();
    Fake()->SimulateClose();
    EXPECT_EQ(m_Sensor->GetError(text), ERR_HW_COMMUNICATION);
    // Several errors would be separated by a line break; none in the text means that the second,
    // identical report was not added.
    EXPECT_EQ(std::string(text.c_str()).find("\r\n"), std::string::npos);

    m_Sensor->SetInterfaceCloseExpected(0, true);
    EXPECT_TRUE(m_Sensor->IsInterfaceCloseExpected(0));
    // Only index 0 was marked. Selector 3 already answers yes, while selector 2 is not satisfied
    // by one of the two slots.
    EXPECT_TRUE(m_Sensor->IsInterfaceCloseExpected(3));
    EXPECT_FALSE(m_Sensor->IsInterfaceCloseExpected(2));
    Fake()->SimulateClose();
    EXPECT_EQ(m_Sensor->GetError(text), 0);
}

// The reader that finds the link gone keeps the loss for the later calls
// before it posts the one-shot report: a caller that takes the report in
// between must not find the link back at its next call.
TEST_F(OpenCloseTest, TheLossIsKeptBeforeItIsReported)
{
    ParamExchange p = Params();
    ASSERT_EQ(m_Sensor->Open(p), 0);
    // Posting the report waits for the sensor's error lock, held here.
    m_Sensor->m_IfLock.Enter();
    // Needs a thread of its own: posting the report blocks on the lock held by this one.
    std::thread reader([this]() { Fake()->SimulateClose(); });
    // While the lock is held the report cannot have been posted, so a text seen here was stored
    // before it. In the opposite order the wait would run out and give false.
    const bool kept = WaitUntil([this]() { return m_Sensor->m_LostConnectionText.load() != nullptr; });
    // Must come before the join; the reader needs the lock to finish, so the two threads would
    // otherwise wait for each other forever.
    m_Sensor->m_IfLock.Leave();
    reader.join();
    EXPECT_TRUE(kept) << "the loss was kept only after its report";
    int32 values = 0;
    // Two calls, because the first may take the one-shot report; the second then has only the kept
    // loss to go by and must fail just the same.
    for (int call = 0; call < 2; ++call) {
        EXPECT_EQ(m_Sensor->DataAvail(values), ERR_HW_COMMUNICATION)
            << call << ": " << OpenText(m_Sensor->m_SensorErrorMsg);
        EXPECT_TRUE(Contains(OpenText(m_Sensor->m_SensorErrorMsg), "Hardware interface was closed unexpected!"))
            << call;
    }
}

// Closing is what a loss asks for: its report ends with the connection,
// whether a call took it or not, and is no result of what follows (the
// release switches the log off, which collects errors).
TEST_F(OpenCloseTest, TheCloseEndsTheReportOfALoss)
{
    // Runs once with the report still waiting at the close and once with a DataAvail call having
    // taken it before.
    for (const bool taken : {false, true}) {
        ParamExchange p = Params();
        ASSERT_EQ(m_Sensor->Open(p), 0) << taken;
        Fake()->SimulateClose();
        int32 values = 0;
        if (taken) {
            EXPECT_EQ(m_Sensor->DataAvail(values), ERR_HW_COMMUNICATION);
        }
        EXPECT_EQ(m_Sensor->Close(), 0) << taken;
        // Switching the log off returns any error it collects, so a leftover of the loss would
        // show up as its result.
        ParamExchange loggingOff;
        loggingOff.SetParameter("IP_EnableLogging", int32_t(0), true);
        EXPECT_EQ(m_Sensor->EnableLogging(loggingOff), 0) << taken << ": " << OpenText(m_Sensor->m_SensorErrorMsg);
        XJStringA text;
        EXPECT_EQ(m_Sensor->GetError(text), 0) << taken << ": " << text.c_str();
    }
    // An error of another kind is still there after the close.
    ParamExchange p = Params();
    ASSERT_EQ(m_Sensor->Open(p), 0);
    // Set before the loss, so both errors are in the same store when Close runs. Only the report
    // of the loss may go; the final text holds this entry alone.
    m_Sensor->m_SensorErrorMsgAsync.SetError(ERR_WARNING, "test", "kept");
    Fake()->SimulateClose();
    EXPECT_EQ(m_Sensor->Close(), 0);
    XJStringA text;
    EXPECT_EQ(m_Sensor->GetError(text), ERR_WARNING);
    EXPECT_EQ(std::string(text.c_str()), "-26 (ERR_WARNING): test, kept");
}

// A wait for the device's bytes, running or begun later, ends as soon as
// the link is lost, long before its time, with that time used up.
TEST_F(OpenCloseTest, ALostLinkEndsTheWaitsForItsBytes)
{
    ParamExchange p = Params();
    ASSERT_EQ(m_Sensor->Open(p), 0);
    // Written by the waiting thread and read by the test only after the join, so the fields need
    // no lock.
    struct Wait {
        int result = 0;
        double left = 0.0;
        double ms = 0.0;
    };
    const auto waitForBytes = [this](Wait& w) {
        XJExactTimeDiff clock;
        char bytes[16];
        int read = 0;
        // The budget is passed by pointer and ReadData updates it: a wait cut short must leave
        // nothing, so that the caller does not go on waiting with the rest.
        w.left = 60000.0;
        w.result = Fake()->ReadData(bytes, int(sizeof bytes), &read, &w.left, false);
        w.ms = clock.GetTimeDiff();
    };
    Wait running;
    // The loss may come before or after the thread has entered ReadData; the wait has to end in
    // both cases, so no signal between the threads is needed.
    std::thread waiter([&] { waitForBytes(running); });
    Fake()->SimulateClose();
    waiter.join();
    Wait later;
    waitForBytes(later);
    for (const Wait* w : {&running, &later}) {
        EXPECT_EQ(w->result, ERR_TIMEOUT_READING_FROM_SENSOR);
        // Half of the 60000 ms budget: far more than a slow machine needs to wake up, yet too
        // little for a wait that ran its full time.
        EXPECT_LT(w->ms, 30000.0);
        EXPECT_LE(w->left, 0.0);
    }
    // A close the sensor expected ends nothing.
    EXPECT_EQ(m_Sensor->Close(), 0);
    ASSERT_EQ(m_Sensor->Open(p), 0);
    // Marked as expected before the link goes, so the interface does not count as lost and later
    // waits would run normally.
    m_Sensor->SetInterfaceCloseExpected(2, true);
    Fake()->SimulateClose();
    EXPECT_FALSE(Fake()->IsLinkLost());
}

// A port that the device leaves just as the sensor clears it: the clearing
// finds it closed (as a TCP/IP interface refuses to flush a gone socket).
class GoneAtClearFake : public FakeHWInterface {
public:
    using FakeHWInterface::FakeHWInterface;
    // Has the signature the maker table asks for. The sensor takes over the new object and
    // releases it when it closes.
    static HWInterface* Make(HWSensorHooks* owner, XJLogFileList& logs) { return new GoneAtClearFake(owner, logs); }
    // Lets the link go inside the clearing itself, between the sensor's decision to clear and the
    // clearing, a moment that a test cannot hit from outside.
    int ClearBuffers(bool clearHWDevice, bool clearTimestamp) override
    {
        // The exchange reads and disarms in one step, so one arming causes one loss. Because
        // clearHWDevice is tested first, a clearing that leaves the device alone does not use the
        // arming up.
        if (clearHWDevice && s_GoAtNextClear.exchange(false)) {
            SimulateClose();
        }
        // After the simulated loss the port is closed, so this branch gives the ordinary refusal
        // ERR_NOT_OPEN, which the sensor has to replace with the loss.
        if (clearHWDevice && !IsOpen()) {
            m_HWErrorMsgMain.SetError(ERR_NOT_OPEN, "GoneAtClearFake::ClearBuffers", "");
            return VerifyNoHWError();
        }
        return FakeHWInterface::ClearBuffers(clearHWDevice, clearTimestamp);
    }
    // Static because it is armed before Open has created the object that will read it.
    static std::atomic<bool> s_GoAtNextClear;
};
std::atomic<bool> GoneAtClearFake::s_GoAtNextClear{false};

// Whichever step meets the loss, the open or the command reports it as the
// loss, with its text: not as the step's refusal of a closed port.
TEST_F(OpenCloseTest, ALossDuringAnOpenOrACommandIsReportedAsTheLoss)
{
    // TearDown puts back the maker from before the test, so this replacement needs no restoring
    // here.
    ZKSensor::SetHWInterfaceMaker(kGeneric, &GoneAtClearFake::Make);
    const std::string lost = "Hardware interface was closed unexpected! Call CloseSensor before reopening the "
                             "connection.";
    GoneAtClearFake::s_GoAtNextClear.store(true);
    ParamExchange p = Params();
    // The fake's own error was ERR_NOT_OPEN; the open must return the cause and not this
    // consequence.
    EXPECT_EQ(m_Sensor->Open(p), ERR_HW_COMMUNICATION);
    EXPECT_TRUE(Contains(OpenText(m_Sensor->m_SensorErrorMsg), lost)) << OpenText(m_Sensor->m_SensorErrorMsg);
    EXPECT_FALSE(m_Sensor->IsSensorOpen());
    EXPECT_EQ(FakeHWInterface::LiveCount(), 0);

    // A command whose clearing meets the loss.
    m_Sensor->m_SensorErrorMsg.Clear();
    ParamExchange again = Params();
    ASSERT_EQ(m_Sensor->Open(again), 0) << OpenText(m_Sensor->m_SensorErrorMsg);
    // Armed only now, since the clearing during the open above would have used it up.
    GoneAtClearFake::s_GoAtNextClear.store(true);
    ParamExchange command;
    command.SetParameter("S_Command", XJStringA("Clear_Buffers"), true);
    EXPECT_EQ(m_Sensor->SensorCommand(command), ERR_HW_COMMUNICATION);
    EXPECT_TRUE(Contains(OpenText(m_Sensor->m_SensorErrorMsg), lost)) << OpenText(m_Sensor->m_SensorErrorMsg);
    EXPECT_EQ(m_Sensor->Close(), 0);
    // The flag outlives the test and is disarmed in case no clearing took it.
    GoneAtClearFake::s_GoAtNextClear.store(false);
}

// A link lost after the steps that would meet it still leaves nothing open.
TEST_F(OpenCloseTest, ALinkLostDuringTheOpenFailsIt)
{
    // Runs inside InitAfterOpen, when the interface is already open and in its slot, so no later
    // use of the port has to stumble over the loss; Open itself must ask for it.
    m_Sensor->m_OnInitAfterOpen = [this] { Fake()->SimulateClose(); };
    ParamExchange p = Params();
    EXPECT_EQ(m_Sensor->Open(p), ERR_HW_COMMUNICATION);
    EXPECT_TRUE(Contains(OpenText(m_Sensor->m_SensorErrorMsg), "Hardware interface was closed unexpected!"))
        << OpenText(m_Sensor->m_SensorErrorMsg);
    // Removed first, because the helper opens again and would otherwise lose the link a second
    // time.
    m_Sensor->m_OnInitAfterOpen = nullptr;
    ExpectClosedAndReopenable();
}

// A pause of the command path (the sleep a slow command takes before its
// answer) ends with the link, not after its time; so does one begun later.
TEST_F(OpenCloseTest, ALostLinkEndsThePauses)
{
    ParamExchange p = Params();
    ASSERT_EQ(m_Sensor->Open(p), 0);
    // Starts as true, so the false checked after the join can only come from PauseMs, which
    // returns false when a pause is cut short.
    bool slept = true;
    double ms = 0.0;
    std::thread pause([&] {
        XJExactTimeDiff clock;
        slept = m_Sensor->PauseMs(60000.0);
        ms = clock.GetTimeDiff();
    });
    Fake()->SimulateClose();
    pause.join();
    EXPECT_FALSE(slept);
    EXPECT_LT(ms, 30000.0);
    XJExactTimeDiff clock;
    // The link is still lost, so a pause begun now ends at once as well.
    EXPECT_FALSE(m_Sensor->PauseMs(60000.0));
    EXPECT_LT(clock.GetTimeDiff(), 30000.0);
    // Closed, a pause lasts its time again.
    EXPECT_EQ(m_Sensor->Close(), 0);
    // Close has ended the loss; without that each later pause would return false and the waits
    // would be skipped.
    EXPECT_TRUE(m_Sensor->PauseMs(1.0));
}

TEST_F(OpenCloseTest, TwoInterfacesReportWhichOneClosed)
{
    // Has to be set before the open, which creates as many interfaces as it says.
    m_Sensor->SetNumHWDev(2);
    ParamExchange p = Params();
    ASSERT_EQ(m_Sensor->Open(p), 0) << OpenText(m_Sensor->m_SensorErrorMsg);
    ASSERT_NE(Fake(0), nullptr);
    ASSERT_NE(Fake(1), nullptr);
    // One call after each interface is created and one with all of them open: 2 + 1 = 3, where a
    // single interface gives 2.
    EXPECT_EQ(m_Sensor->InitAtOpenCalls(), 3);
    XJStringA text;
    Fake(0)->SimulateClose();
    EXPECT_EQ(m_Sensor->GetError(text), ERR_HW_COMMUNICATION);
    // With two interfaces the text names the one that closed, Command for slot 0 and Data for slot
    // 1; with one it says just "Hardware interface".
    EXPECT_TRUE(Contains(text.c_str(), "ZKSensor::InterfaceClosed, Command hardware interface was closed unexpected!"));
    Fake(1)->SimulateClose();
    EXPECT_EQ(m_Sensor->GetError(text), ERR_HW_COMMUNICATION);
    EXPECT_TRUE(Contains(text.c_str(), "ZKSensor::InterfaceClosed, Data hardware interface was closed unexpected!"));
    // Only slot 1 is marked, so of the two closes below the one of slot 0 is still reported and
    // the other is silent.
    m_Sensor->SetInterfaceCloseExpected(1, true);
    Fake(1)->SimulateClose();
    Fake(0)->SimulateClose();
    EXPECT_EQ(m_Sensor->GetError(text), ERR_HW_COMMUNICATION);
    EXPECT_FALSE(Contains(text.c_str(), "Data hardware"));
    // An interface that is none of the sensor's is ignored.
    FakeHWInterface stranger(m_Sensor.get(), m_Parent);
    m_Sensor->InterfaceClosed(&stranger);
    EXPECT_EQ(m_Sensor->GetError(text), 0);
}

TEST_F(OpenCloseTest, InterfacesThatCloseDuringCloseReportNothing)
{
    // An interface that tells its owner while it is being closed.
    struct TellingInterface : FakeHWInterface {
        using FakeHWInterface::FakeHWInterface;
        // Closes while the object is still a TellingInterface: once a base destructor runs, a
        // virtual call no longer reaches this class's Close.
        ~TellingInterface() override { TellingInterface::Close(); }
        int Close() override
        {
            // Tells the owner only while open, so an explicit Close followed by the destructor
            // gives one report.
            if (IsOpen()) {
                SimulateClose();
            }
            return FakeHWInterface::Close();
        }
    };
    // The return type is spelled out because the lambda must convert to the maker's pointer type;
    // without it the lambda would return TellingInterface*.
    ZKSensor::SetHWInterfaceMaker(kGeneric, [](HWSensorHooks* owner, XJLogFileList& logs) -> HWInterface* {
        return new TellingInterface(owner, logs);
    });
    ParamExchange p = Params();
    ASSERT_EQ(m_Sensor->Open(p), 0);
    // The sensor has to expect the close before it starts releasing; otherwise its own closing
    // would come back as a lost connection.
    EXPECT_EQ(m_Sensor->Close(), 0);
    XJStringA text;
    EXPECT_EQ(m_Sensor->GetError(text), 0) << text.c_str();
}

TEST_F(OpenCloseTest, CheckHWParameterPassesChangesToTheInterfaces)
{
    ParamExchange changed;
    changed.SetParameter("IP_MaxPacketSize", int32_t(64), true);
    EXPECT_EQ(m_Sensor->CheckHWParameter(changed, false), ERR_NOT_OPEN);
    EXPECT_EQ(OpenText(m_Sensor->m_SensorErrorMsg), "-3 (ERR_NOT_OPEN): ZKSensor::CheckHWParameter");
    m_Sensor->m_SensorErrorMsg.Clear();

    ParamExchange p = Params();
    ASSERT_EQ(m_Sensor->Open(p), 0);
    // Open applies parameters too, so the checks count from here and not from zero.
    const int applied = Fake()->ApplyCount();
    EXPECT_EQ(m_Sensor->CheckHWParameter(changed, false), 0);
    EXPECT_EQ(Fake()->ApplyCount(), applied + 1);
    // The change went through to the interface and was not merely stored with the sensor.
    EXPECT_EQ(Fake()->GetMaxPacketSize(), 64);
    // Unchanged parameters are not applied again.
    EXPECT_EQ(m_Sensor->CheckHWParameter(changed, false), 0);
    EXPECT_EQ(Fake()->ApplyCount(), applied + 1);

    // With clearing, buffered bytes and leftover errors go.
    m_Sensor->m_SensorCommandDepth.store(1);
    ASSERT_TRUE(Fake()->Inject("leftover"));
    m_Sensor->m_SensorCommandDepth.store(0);
    m_Sensor->m_SensorErrorMsgAsync.SetError(ERR_WARNING, "Test", "stale");
    // An empty set changes no parameter, so what happens below is the work of the clearing alone.
    ParamExchange none;
    EXPECT_EQ(m_Sensor->CheckHWParameter(none, true), 0);
    EXPECT_EQ(Fake()->m_RingBuffer.BufferFilled(), 0);
    EXPECT_FALSE(m_Sensor->m_SensorErrorMsgAsync.HasError());
    EXPECT_TRUE(m_Log->Contains("Sleep 50 ms (after this line) before clearing buffers"));

    FakeHWInterface::FailNext(FakeHWInterface::kApplyParams, -4);
    m_Sensor->Close();
    ASSERT_EQ(m_Sensor->Open(p), ERR_APPLYING_PARAMS);
}

TEST_F(OpenCloseTest, DestroyingAnOpenObjectClosesItsInterfaces)
{
    ParamExchange p = Params();
    ASSERT_EQ(m_Sensor->Open(p), 0);
    // The test class is told not to close in its own destructor, so the base has to release the
    // interface by itself.
    m_Sensor->SetCloseInDestructor(false);
    ASSERT_EQ(FakeHWInterface::LiveCount(), 1);
    m_Sensor.reset();
    EXPECT_EQ(FakeHWInterface::LiveCount(), 0);
}

TEST_F(OpenCloseTest, CloseAndDeleteSensorClearsThePointer)
{
    ParamExchange p = Params();
    // Ownership is given up here, because CloseAndDeleteSensor deletes the object; the fixture
    // would otherwise delete it a second time. TearDown then resets an empty pointer.
    ZKSensor* sensor = m_Sensor.release();
    ASSERT_EQ(sensor->Open(p), 0);
    CloseAndDeleteSensor(sensor);
    EXPECT_EQ(sensor, nullptr);
    EXPECT_EQ(FakeHWInterface::LiveCount(), 0);
    // The pointer is null by now, and the call has to accept that.
    CloseAndDeleteSensor(sensor);
}

// A reader thread stores data and reports lost connections while the
// caller's thread gathers errors, clears and re-applies parameters.
TEST_F(OpenCloseTest, ReaderThreadAndCallerShareTheObject)
{
    ParamExchange p = Params();
    ASSERT_EQ(m_Sensor->Open(p), 0);
    // Read once, before the thread starts. The pointer is valid until Close, which therefore must
    // not run before the reader has been joined.
    FakeHWInterface* hw = Fake();
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread reader([&]() {
        while (!stop.load()) {
            hw->Inject("abcdef", GetSystemTimeMs(true));
            // Blocks 0, 25, 50 and so on are followed by a loss, so losses mix with data arriving
            // on the same thread.
            if (blocks.fetch_add(1) % 25 == 0) {
                hw->SimulateClose();
            }
        }
    });
    // The results are not compared, since timing decides which call meets which error. The test
    // shows that the calls from both threads get along and come to an end.
    for (int i = 0; i < 300; ++i) {
        XJStringA text;
        m_Sensor->GetError(text);
        // Switches between expected and unexpected on every pass, so some losses are reported and
        // others are dropped.
        m_Sensor->SetInterfaceCloseExpected(2, (i % 2) != 0);
        m_Sensor->CollectErrors(true, true);
        m_Sensor->m_SensorErrorMsg.Clear();
        ParamExchange none;
        // Clears on passes 0, 60, 120, 180 and 240 only, as each clearing sleeps 50 ms.
        m_Sensor->CheckHWParameter(none, i % 60 == 0);
        m_Sensor->ClearUnreadErrors("Test", "loop", true);
    }
    // More than 50 counted blocks mean that numbers 0 to 50 were stored, so the reader was really
    // active and at least the losses after blocks 0 and 25 have happened.
    EXPECT_TRUE(WaitUntil([&]() { return blocks.load() > 50; }));
    stop.store(true);
    reader.join();
    EXPECT_EQ(m_Sensor->Close(), 0);
}
