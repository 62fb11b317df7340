/*
 * Checks what the ZKSensor base answers without any interface being opened: its place in
 * g_SensorList, its start values and resets, its refusals, and the lookups by type code. Each test
 * that needs a sensor builds its own parent log list and passes a type code to TestSensor where
 * the row of the type table matters. A refused call leaves its text in m_SensorErrorMsg, which
 * ModelText reads for an exact comparison. Because that error stays until it is cleared, the tests
 * either clear it between calls or take a new sensor for each case.
 */
#include "TestSensor.h"

#include "Src/Core/ZKSensor.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <string>
#include <vector>

namespace {

// Copies by the stored length and not up to the first zero byte, so a text with a zero inside
// would not compare as equal to its beginning.
std::string ModelText(const ErrorMsg& err)
{
    const XJStringA text = err.GetText();
    return std::string(text.c_str(), size_t(text.GetLength()));
}

// The length is tested first because the sizes are unsigned: with 3 characters of text and an end
// of 5, the subtraction would wrap to a huge position and compare would throw.
bool ModelEndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A code without a type table row: the object answers what the base keeps.
constexpr int32 kCodeWithoutRow = 11;

}  // namespace

TEST(ZKSensorObjectModel, ManyObjectsLeaveTheListAndTheParentLogsAsTheyWere)
{
    XJLogFileList parent;
    LogCapture log(parent);
    // The list is global and may already hold other sensors, so the test compares with the count
    // found here and not with zero.
    const int32 listed = g_SensorList.Count();
    const int parentFiles = parent.GetCount();
    for (int i = 0; i < 1000; ++i) {
        // Each object dies at the end of its pass, so the list grows by one entry and shrinks
        // again a thousand times; an entry left behind would show in the final count.
        auto sensor = std::make_unique<TestSensor>(parent);
        ASSERT_GE(g_SensorList.IndexOf(sensor.get()), 0);
        // A new sensor starts with as many log files as its parent list holds.
        ASSERT_EQ(sensor->GetSensorLogs().GetCount(), parentFiles);
    }
    EXPECT_EQ(g_SensorList.Count(), listed);
    EXPECT_EQ(parent.GetCount(), parentFiles);
    // The shared file is still open for its owner.
    parent.Log(1, XJLOG_TRACE, "Test", "still writing");
    // Had a sensor's destructor closed the file it shares with the parent, this line would be
    // missing from the capture.
    EXPECT_TRUE(log.Contains("still writing"));
}

TEST(ZKSensorObjectModel, SensorListAddsOnceAndRemovesWithLaterEntriesMovingDown)
{
    XJLogFileList parent;
    TestSensor a(parent);
    TestSensor b(parent);
    const int32 ia = g_SensorList.IndexOf(&a);
    const int32 ib = g_SensorList.IndexOf(&b);
    ASSERT_GE(ia, 0);
    // New entries go to the end, so two sensors made in a row are neighbours.
    ASSERT_EQ(ib, ia + 1);
    // Adding a listed sensor gives back its present index and makes no second entry; that is why a
    // single Remove is enough below.
    EXPECT_EQ(g_SensorList.Add(&a), ia);
    EXPECT_TRUE(g_SensorList.Remove(&a));
    EXPECT_FALSE(g_SensorList.Remove(&a));
    EXPECT_EQ(g_SensorList.IndexOf(&a), -1);
    // With a gone, b moves down from ia + 1 to ia. An index is therefore valid only until the next
    // removal.
    EXPECT_EQ(g_SensorList.IndexOf(&b), ia);
    g_SensorList.Add(&a);  // the destructor removes it again
}

TEST(ZKSensorObjectModel, StartValues)
{
    XJLogFileList parent;
    // A code without a row, so what is checked below is the base's own start state and not a value
    // from the type table.
    TestSensor s(parent, kCodeWithoutRow);
    EXPECT_EQ(s.m_InterfaceType, 0);
    EXPECT_EQ(s.CmdHWDev(), nullptr);
    EXPECT_EQ(s.m_hwIf[1].load(), nullptr);
    EXPECT_FALSE(s.m_SensorErrorMsg.HasError());
    // Both error stores use the sensor's one lock, so an error posted by a reader thread and the
    // collecting by the caller's thread exclude each other.
    EXPECT_EQ(s.m_SensorErrorMsg.m_pOwnerLock, &s.m_IfLock);
    EXPECT_EQ(s.m_SensorErrorMsgAsync.m_pOwnerLock, &s.m_IfLock);
    // In this mode an error that repeats one already held is not appended again; losing the same
    // connection twice is meant to give one report.
    EXPECT_EQ(s.m_SensorErrorMsgAsync.m_DuplicateMode, ERRMSG_APPEND_DIFFERENT);
    EXPECT_EQ(s.m_IfParams.GetParameterCount(), 0);
    EXPECT_EQ(s.m_SyncLost, 0);
    EXPECT_EQ(s.m_FirstData.load(), -1);
    EXPECT_EQ(s.m_EventOnAvailableValues.load(), -1);
    EXPECT_EQ(s.m_FixedErrorValue, -DBL_MAX);
    EXPECT_EQ(s.m_ScaleErrorValues, ZKSensor::Fixed);
    EXPECT_EQ(s.m_FirmwareUpdater, nullptr);
    EXPECT_EQ(s.m_Scanner, nullptr);
    EXPECT_EQ(s.m_CmdTableSize, 0);
    EXPECT_EQ(s.m_CmdTable, nullptr);
    EXPECT_EQ(s.m_Range.load(), 0.0);
    EXPECT_EQ(s.m_Samplerate.load(), 0.0);
    EXPECT_EQ(s.m_EventOnBufferFillsize.load(), 1.0);
    EXPECT_FALSE(s.m_Ascii);
    EXPECT_FALSE(s.m_SettingsChanged.load());
    EXPECT_FALSE(s.m_CmdCloseExpected.load());
    EXPECT_FALSE(s.m_DataCloseExpected.load());
    EXPECT_FALSE(s.IsSensorOpen());
    EXPECT_FALSE(s.m_ShowSensorAnswerTimeouts);
    EXPECT_FALSE(s.m_OutputChanged.load());
    EXPECT_EQ(s.m_AutomaticMode, 0);
    EXPECT_EQ(s.m_BaseLevelTimeout, 0.0);
    EXPECT_EQ(s.m_SensorCommandDepth.load(), 0);
    EXPECT_FALSE(s.m_DataTimer.IsStarted());
    EXPECT_FALSE(s.m_DataAvailEvent.IsCreated());
    // One of the two flags in this test that start as true; the other is m_FirstDataPacket.
    // Setting all flags to false at the start would be wrong for both.
    EXPECT_TRUE(s.m_DescriptionLogPending.load());
    EXPECT_EQ(s.m_TransferMode.load(), ZKSensor::Any);
    EXPECT_TRUE(s.m_TransferredSignal.empty());
    EXPECT_EQ(s.m_ValsPerFrameForTransfer.load(), -1);
    EXPECT_TRUE(s.m_MultiSensorSlavePostfix.IsEmpty());
    EXPECT_TRUE(s.m_FirstDataPacket.load());
    // Starts at -1 so that the 0 checked below can only come from the call. The pointer is not
    // null even for an empty list, so a range built from it and the count is valid.
    int32 count = -1;
    const int32* list = s.GetSupportedBaudrates(count);
    EXPECT_NE(list, nullptr);
    EXPECT_EQ(count, 0);
    // The time-stamp state of a reset.
    const ZKSensor::TimestampHelper& ts = s.m_TimestampHelper;
    // The helper refers back to the sensor that contains it, so it must point at this very object
    // and not at another one.
    EXPECT_EQ(&ts.m_Sensor, &s);
    EXPECT_EQ(ts.m_TransferDataTS.load(), 0.0);
    EXPECT_EQ(ts.ExpectedDatarate(), 0.0);
    EXPECT_EQ(ts.GetDataArrivingMode(), ZKSensor::TimestampHelper::StartTriggered);
    EXPECT_EQ(ts.m_ReferenceTimestamp.load(), 0);
    // The offset starts at the lowest double and the previous time stamp, next line, at the
    // highest: the signs differ, so the two start values cannot be swapped.
    EXPECT_EQ(ts.m_SensorTimeOffset, -DBL_MAX);
    EXPECT_EQ(ts.m_PrevSensorTimestamp, DBL_MAX);
}

TEST(ZKSensorObjectModel, ResetDataStateLeavesEventSettingsErrorsAndInterfacesAlone)
{
    XJLogFileList parent;
    TestSensor s(parent);
    // Each field gets a value other than its start value; otherwise the checks could not tell a
    // reset field from an untouched one.
    s.m_EventOnAvailableValues.store(5);
    s.m_EventOnBufferFillsize.store(0.5);
    s.m_Samplerate.store(100.0);
    s.m_SettingsChanged.store(true);
    s.m_TransferMode.store(ZKSensor::Selected);
    s.m_TransferredSignal.assign(3, true);
    s.m_IfParams.SetParameter("IP_Port", XJStringA("x"), true);
    s.m_SensorErrorMsg.SetError(ERR_WARNING, "Test", "kept");
    // Goes back to the start values for sample rate, transfer selection and interface parameters.
    // The two event settings keep 5 and 0.5, and the held error stays for the caller to read.
    s.ResetDataState();
    EXPECT_EQ(s.m_EventOnAvailableValues.load(), 5);
    EXPECT_EQ(s.m_EventOnBufferFillsize.load(), 0.5);
    EXPECT_EQ(s.m_Samplerate.load(), 0.0);
    EXPECT_FALSE(s.m_SettingsChanged.load());
    EXPECT_EQ(s.m_TransferMode.load(), ZKSensor::Any);
    EXPECT_TRUE(s.m_TransferredSignal.empty());
    EXPECT_EQ(s.m_IfParams.GetParameterCount(), 0);
    EXPECT_TRUE(s.m_SensorErrorMsg.HasError());
}

// Operations every class must answer for its own type code.
TEST(ZKSensorObjectModel, UnassignedTypeCodesAreRefusedWithTheOperationsName)
{
    // The name serves twice: as the label of a failure and as the operation expected in the error
    // text.
    struct Case {
        const char* op;
        // A plain function pointer is enough because the lambdas below capture nothing.
        ERR_CODE (*call)(ZKSensor&);
    };
    const Case cases[] = {
        {"InitAtOpen",
         [](ZKSensor& s) {
             ParamExchange p;
             return s.InitAtOpen(p, nullptr);
         }},
        {"LogSensorInformation",
         [](ZKSensor& s) {
             XJStringA t;
             return s.LogSensorInformation(t);
         }},
        {"InitAfterOpen",
         [](ZKSensor& s) {
             ParamExchange p;
             return s.InitAfterOpen(p, nullptr);
         }},
        {"InitBeforeSensorCommand",
         [](ZKSensor& s) {
             ParamExchange p;
             return s.InitBeforeSensorCommand(p, 0);
         }},
        {"InitAfterSensorCommand",
         [](ZKSensor& s) {
             ParamExchange p;
             return s.InitAfterSensorCommand(p, 0, 0, false, nullptr);
         }},
        {"AutomaticSetup",
         [](ZKSensor& s) {
             ParamExchange p;
             XJStringA a;
             // The qualified name calls the base version directly. TestSensor has its own
             // AutomaticSetup, which an ordinary call would reach.
             return s.ZKSensor::AutomaticSetup(p, 1, a, nullptr);
         }},
        {"GetSensorProperties",
         [](ZKSensor& s) {
             ParamExchange p;
             return s.GetSensorProperties(p);
         }},
        {"GetPossibleVideoSignals",
         [](ZKSensor& s) {
             ParamExchange p;
             return s.GetPossibleVideoSignals(p, nullptr);
         }},
        {"BuildCommand",
         [](ZKSensor& s) {
             ParamExchange p;
             XJBinaryBuffer b;
             return s.BuildCommand(p, b);
         }},
        {"IsTriggerModeActive",
         [](ZKSensor& s) {
             ParamExchange p;
             return s.IsTriggerModeActive(p, nullptr);
         }},
        {"DisableSyncMode",
         [](ZKSensor& s) {
             ParamExchange p;
             return s.DisableSyncMode(p, nullptr);
         }},
    };
    XJLogFileList parent;
    // Codes at the edges: 0 and 76 lie next to the assigned 1 and 75, 11 is a gap between 10 and
    // 12, and -3 is negative.
    for (int32 type : {0, 11, 76, -3}) {
        for (const Case& c : cases) {
            // A new sensor for each operation, so the compared text holds the error of this one
            // call and nothing from the call before.
            TestSensor s(parent, type);
            EXPECT_EQ(c.call(s), ERR_FUNCTION_NOT_SUPPORTED) << c.op << " " << type;
            const std::string expected = std::string("-1 (ERR_FUNCTION_NOT_SUPPORTED): ZKSensor::") + c.op + ", " +
                                         c.op + " not handled for this sensor type! Please adapt implementation.";
            EXPECT_EQ(ModelText(s.m_SensorErrorMsg), expected) << type;
        }
        for (int32 assigned : {1, 10, 12, 75}) {
            TestSensor s(parent, assigned);
            ParamExchange p;
            // For an assigned code the base has nothing to do in these steps and reports success,
            // so a class need not supply them itself.
            EXPECT_EQ(s.InitAtOpen(p, nullptr), 0);
            EXPECT_EQ(s.InitAfterOpen(p, nullptr), 0);
            EXPECT_EQ(s.InitBeforeSensorCommand(p, 0), 0);
            EXPECT_FALSE(s.m_SensorErrorMsg.HasError());
        }
    }
}

TEST(ZKSensorObjectModel, ModeQueriesTellWhetherTheClassShouldAnswerThem)
{
    struct Case {
        int32 type;
        bool trigger;
        const char* triggerText;
        const char* syncText;
    };
    // The code returned is the same in every row; only the text says whether the class was
    // expected to answer. Type 23 should answer the trigger query only, type 26 both queries, and
    // types 1 and 61 neither.
    const Case cases[] = {
        {1, true, "", ""},
        {23, true, ", IsTriggerModeActive should already be implemented by sensor class! Please check implementation.",
         ""},
        {26, true, ", IsTriggerModeActive should already be implemented by sensor class! Please check implementation.",
         ", IsSyncModeActive should already be implemented by sensor class! Please check implementation."},
        {61, true, "", ""},
    };
    XJLogFileList parent;
    for (const Case& c : cases) {
        TestSensor a(parent, c.type);
        ParamExchange p;
        EXPECT_EQ(a.IsTriggerModeActive(p, nullptr), ERR_FUNCTION_NOT_SUPPORTED);
        EXPECT_EQ(ModelText(a.m_SensorErrorMsg),
                  std::string("-1 (ERR_FUNCTION_NOT_SUPPORTED): ZKSensor::IsTriggerModeActive") + c.triggerText);
        // A second sensor, because the first still holds the error of the trigger query.
        TestSensor b(parent, c.type);
        EXPECT_EQ(b.IsSyncModeActive(p, nullptr), ERR_FUNCTION_NOT_SUPPORTED);
        EXPECT_EQ(ModelText(b.m_SensorErrorMsg),
                  std::string("-1 (ERR_FUNCTION_NOT_SUPPORTED): ZKSensor::IsSyncModeActive") + c.syncText);
    }
}

TEST(ZKSensorObjectModel, BaseRefusalsAndEmptyAnswers)
{
    XJLogFileList parent;
    LogCapture log(parent);
    TestSensor s(parent);
    ParamExchange p;
    std::vector<ParamExchange> results;
    // Starting a browse without support counts as success and is only logged, whereas asking for
    // the results, below, is an error.
    EXPECT_EQ(s.StartBrowseSensor(p, nullptr), 0);
    EXPECT_TRUE(log.Contains("Leave, function not supported for this sensor, returned 0"));
    EXPECT_EQ(s.BrowseSensor(nullptr, results, 1), ERR_FUNCTION_NOT_SUPPORTED);
    EXPECT_EQ(
        ModelText(s.m_SensorErrorMsg),
        "-1 (ERR_FUNCTION_NOT_SUPPORTED): ZKSensor::BrowseSensor, This function is not supported for this sensor");
    // The held error is cleared so that the next text contains only the next refusal.
    s.m_SensorErrorMsg.Clear();
    EXPECT_EQ(s.SetIPConfig(p), ERR_FUNCTION_NOT_SUPPORTED);
    EXPECT_TRUE(ModelEndsWith(ModelText(s.m_SensorErrorMsg),
                              "ZKSensor::SetIPConfig, This function is not supported for this sensor"));
    s.m_SensorErrorMsg.Clear();
    EXPECT_EQ(s.ReadAnswer(p), ERR_UNKNOWN_SENSOR_ANSWER);
    EXPECT_EQ(ModelText(s.m_SensorErrorMsg),
              "-15 (ERR_UNKNOWN_SENSOR_ANSWER): ZKSensor::ReadAnswer, Answer to unknown sensor command cannot be read");
    s.m_SensorErrorMsg.Clear();

    ParamExchange state;
    EXPECT_EQ(s.GetSensorStateDescription(state), 0);
    // The base has no state to describe but still creates both entries with type STRING, so a
    // caller finds them without a special case.
    EXPECT_NE(state.FindParameter("SA_StateSignalName", ParamExchange::STRING), nullptr);
    EXPECT_NE(state.FindParameter("SA_SensorStateDescription", ParamExchange::STRING), nullptr);

    ParamExchange props;
    // Set before the call to show that the base only fills gaps: this 1 survives, while the
    // missing RS232 entry is added as 0.
    props.SetParameter("CA_SupportedInterfaceTCPIP", int32_t(1), true);
    EXPECT_EQ(s.GetSensorProperties(props), 0);
    EXPECT_EQ(props.FindParameter("CA_SupportedInterfaceTCPIP")->GetInt(), 1);
    EXPECT_EQ(props.FindParameter("CA_SupportedInterfaceRS232")->GetInt(), 0);
    EXPECT_NE(props.FindParameter("CA_MaximumDatarate", ParamExchange::DOUBLE), nullptr);

    EXPECT_EQ(s.ErrorValue(5, 0, 0), -1e10);
    EXPECT_EQ(s.MaxOutputIndex(), 0);
    EXPECT_EQ(s.DefaultSensorAnswerTimeout(), 500.0) << "the row of the test sensor's code";
    // With no bytes received, the base says that more are to come.
    EXPECT_TRUE(s.ExpectsMoreAnswerData(nullptr, 0));
    EXPECT_STREQ(s.SensorBrowserName(), TestSensor::kDefaultName);
}

// A class answers its row's time-out and serial lists; a list it sets
// itself wins, the others stay the row's.
TEST(ZKSensorObjectModel, TimeoutAndSerialListsAreTheRowsUnlessTheClassSetsItsOwn)
{
    XJLogFileList parent;
    TestSensor s(parent, 25);
    EXPECT_EQ(s.DefaultSensorAnswerTimeout(), 200.0);
    int32 count = 0;
    const int32* rates = s.GetSupportedBaudrates(count);
    ASSERT_EQ(count, 5);
    // The row's order is kept; it is not sorted by speed.
    EXPECT_EQ(std::vector<int32>(rates, rates + count), (std::vector<int32>{19200, 115200, 57600, 38400, 9600}));

    // Only the baud rates are replaced. The address list is still the row's, with its single entry
    // 2147483647.
    s.SetSerialLists({4800, 2400});
    // Asked again after the change, since both the pointer and the count belong to the list that
    // was valid before.
    rates = s.GetSupportedBaudrates(count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(rates[0], 4800);
    const int32* addresses = s.GetSupportedSensorAddresses(count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(addresses[0], 2147483647);

    TestSensor outside(parent, kCodeWithoutRow);
    EXPECT_EQ(outside.DefaultSensorAnswerTimeout(), 100.0);
    // Counts only for a code without a row: here 750 replaces the 100 the base starts with, while
    // the sensor with code 25 below keeps its 200 despite the same setting.
    outside.m_AnswerTimeoutOutsideTable = 750.0;
    EXPECT_EQ(outside.DefaultSensorAnswerTimeout(), 750.0);
    s.m_AnswerTimeoutOutsideTable = 750.0;
    EXPECT_EQ(s.DefaultSensorAnswerTimeout(), 200.0) << "the row holds over the base's own";
}

TEST(ZKSensorObjectModel, ErrorValueTextOfTheBaseStartsWithTheLineForZero)
{
    XJLogFileList parent;
    TestSensor s(parent);
    ParamExchange alone;
    EXPECT_EQ(s.ErrorValueText(alone), 0);
    const XJStringA& text = alone.ExtractParameterStr("SA_SensorErrorValueText", s.m_SensorErrorMsg);
    EXPECT_STREQ(text.c_str(), "0: Unknown sensor error value\r\n");

    ParamExchange withFamily;
    // Text already present is kept, and the base puts its line for zero in front of it, so the
    // result starts with "0:" and goes on with "-1:".
    withFamily.SetParameter("SA_SensorErrorValueText", XJStringA("-1: No peak\r\n"), true);
    EXPECT_EQ(s.ErrorValueText(withFamily), 0);
    EXPECT_STREQ(withFamily.ExtractParameterStr("SA_SensorErrorValueText", s.m_SensorErrorMsg).c_str(),
                 "0: Unknown sensor error value\r\n-1: No peak\r\n");

    ParamExchange wrongType;
    // An entry of the same name with an integer cannot be extended as text and is refused.
    wrongType.SetParameter("SA_SensorErrorValueText", int32_t(3), true);
    EXPECT_EQ(s.ErrorValueText(wrongType), ERR_WRONG_PARAMETER);
}

TEST(ZKSensorObjectModel, FindSensorCmdMatchesNameExactlyAndTheTypeCode)
{
    // The numbers in braces are the type codes a row is valid for, ended by 0. The same command
    // name may appear in several rows as long as their type codes differ.
    static const SensorCmdEntry kTable[] = {
        {"Get_Info", "GETINFO", 2, 0, {26, 29, 0}},
        {"Get_Info", "INFO?", 3, 0, {6, 0}},
        {"Set_Unit", "UNIT", 17, -2, {6, 0}},
    };
    XJLogFileList parent;
    TestSensor s(parent, 6);
    // The sensor gets a bare pointer and, separately, the number of rows; the two must be set
    // together, and the table must stay alive as long as the sensor uses it.
    s.m_CmdTable = kTable;
    s.m_CmdTableSize = 3;
    struct Case {
        const char* command;
        SCmd_t index;
        const char* keyword;
    };
    // For type 6 the first Get_Info row is passed over, as it lists only 26 and 29, and the second
    // gives 3 and "INFO?". A different case or a shortened name finds nothing: index 0 and an
    // empty keyword.
    const Case cases[] = {{"Get_Info", 3, "INFO?"}, {"Set_Unit", 17, "UNIT"}, {"get_info", 0, ""}, {"Get_Inf", 0, ""}};
    for (const Case& c : cases) {
        ParamExchange p(XJStringA(c.command));
        XJStringA keyword;
        EXPECT_EQ(s.FindSensorCmd(p, &keyword), c.index) << c.command;
        EXPECT_STREQ(keyword.c_str(), c.keyword) << c.command;
    }
    ParamExchange missing;
    // Without a command name the index is 0 as well, and the sensor holds ERR_NOT_FOUND. The
    // keyword pointer may be null when only the index is wanted.
    EXPECT_EQ(s.FindSensorCmd(missing, nullptr), 0);
    EXPECT_EQ(s.m_SensorErrorMsg.GetErrorCode(), ERR_NOT_FOUND);

    XJStringA name;
    EXPECT_TRUE(s.CommandNameFromIndex(17, name));
    EXPECT_STREQ(name.c_str(), "Set_Unit");
    EXPECT_FALSE(s.CommandNameFromIndex(99, name));
    // A failed lookup empties the string, so the "Set_Unit" from the call before cannot be taken
    // for the answer.
    EXPECT_TRUE(name.IsEmpty());
}

TEST(ZKSensorObjectModel, DriverAndSystemIdentification)
{
    EXPECT_STREQ(GetDriverVersionText(), "5.5.0.400 (64 Bit)");
    // Compares the pointers and not the characters: both calls must return the same stored text.
    EXPECT_EQ(GetDriverVersionText(), GetDriverVersionText());
    XJStringA path;
    GetDriverModulePath(path);
    EXPECT_EQ(path.GetAt(0), '/');
    EXPECT_NE(GetDriverModuleAddress(), nullptr);
    XJStringA os;
    GetOSVersionText(os);
    EXPECT_NE(std::string(os.c_str()).find("Linux"), std::string::npos) << os.c_str();
    EXPECT_NE(std::string(os.c_str()).find("architecture"), std::string::npos) << os.c_str();
}
