// The family's command table and the core's lookups over it.
#include "VQTestSensor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

// The pointer carries no length, so each loop over the rows has to stop at
// SensorVQ::kCommandCount.
const SensorCmdEntry* Rows()
{
    return SensorVQ::kCommandTable;
}

// Compares all kTypesScanned slots and does not stop at a 0 entry, so a type of 0 would match an
// empty slot.
bool Lists(const SensorCmdEntry& row, int32 type)
{
    for (int k = 0; k < SensorCmdEntry::kTypesScanned; ++k) {
        if (row.sensorTypes[k] == type) {
            return true;
        }
    }
    return false;
}

std::string Keyword(int32 type, const char* command, SCmd_t* index = nullptr)
{
    XJLogFileList logs;
    VQTestSensor sensor(logs, type);
    ParamExchange params;
    params.SetParameter("S_Command", XJStringA(command), true);
    XJStringA keyword;
    const SCmd_t found = sensor.FindSensorCmd(params, &keyword);
    if (index) {
        *index = found;
    }
    return found ? std::string(keyword.c_str()) : std::string("<none>");
}

}  // namespace

// Pairing goes by position as well as by number: a Set_ row with pair number -n must stand
// directly before the Get_ row with +n. Inserting a row between the two breaks this test even if
// all numbers are right.
TEST(VQCommandTable, RowsIndicesAndPairs)
{
    std::set<SCmd_t> indices;
    std::map<int32, int> pairs;
    int getRows = 0;
    int setRows = 0;
    for (int32 i = 0; i < SensorVQ::kCommandCount; ++i) {
        const SensorCmdEntry& row = Rows()[i];
        ASSERT_NE(row.name, nullptr);
        ASSERT_NE(row.keyword, nullptr);
        EXPECT_GE(row.index, 1) << row.name;
        EXPECT_LE(row.index, 1086) << row.name;
        // insert reports false for an index already present, so the message names the second row
        // that uses it. Indices need not be contiguous or in row order; just range and uniqueness
        // are checked.
        EXPECT_TRUE(indices.insert(row.index).second) << "index " << row.index << " twice, " << row.name;
        // The last slot has to stay 0, so a row can name at most kTypeSlots - 1 types.
        EXPECT_EQ(row.sensorTypes[SensorCmdEntry::kTypeSlots - 1], 0) << row.name;
        if (row.pairNumber < 0) {
            ++setRows;
            EXPECT_EQ(std::strncmp(row.name, "Set_", 4), 0) << row.name;
            // The Get_ row of the pair follows with the same keyword.
            ASSERT_LT(i + 1, SensorVQ::kCommandCount);
            // The ASSERT before this ends the test if a Set_ row is the last one, so row i + 1 is
            // not read past the table.
            EXPECT_EQ(Rows()[i + 1].pairNumber, -row.pairNumber) << row.name;
            EXPECT_STREQ(Rows()[i + 1].keyword, row.keyword) << row.name;
        } else if (row.pairNumber > 0) {
            ++getRows;
            EXPECT_EQ(std::strncmp(row.name, "Get_", 4), 0) << row.name;
            const bool partnered = i > 0 && Rows()[i - 1].pairNumber == -row.pairNumber;
            // These two pair numbers have a Get_ row and no Set_ row.
            const bool alone = row.pairNumber == 336 || row.pairNumber == 337;
            // Two bools that must differ: a Get_ row either has its partner in front of it or is
            // one of the two exceptions. Giving 336 a Set_ row would fail here until it is taken
            // off that list.
            EXPECT_NE(partnered, alone) << row.name;
        }
        if (row.pairNumber != 0) {
            // Counted under the absolute value, so both rows of a pair share one key.
            pairs[row.pairNumber < 0 ? -row.pairNumber : row.pairNumber]++;
        }
    }
    // The totals fit together: numbers 1 to 386 less the 3 absent ones give 383 Get_ rows, and
    // less the 2 without a partner 381 Set_ rows. A new pair changes both counts and the limit of
    // the loop below.
    EXPECT_EQ(getRows, 383);
    EXPECT_EQ(setRows, 381);
    for (int32 n = 1; n <= 386; ++n) {
        const bool absent = n == 188 || n == 282 || n == 345;
        EXPECT_EQ(pairs.count(n) == 0, absent) << "pair " << n;
    }
    // The map is sorted, so its last key is the largest pair number; the loop before this would
    // not notice one above 386.
    EXPECT_EQ(pairs.rbegin()->first, 386);
}

// Counts rows, not names: two rows of one name that both list a type count twice. Adding a type to
// a row or removing it changes the expected number here.
TEST(VQCommandTable, RowsPerModelType)
{
    const std::map<int32, int> expected = {{56, 83},  {41, 97},  {42, 113}, {29, 104}, {71, 177}, {58, 172},
                                           {51, 141}, {26, 181}, {30, 180}, {39, 174}, {44, 180}};
    for (const auto& e : expected) {
        int count = 0;
        for (int32 i = 0; i < SensorVQ::kCommandCount; ++i) {
            count += Lists(Rows()[i], e.first) ? 1 : 0;
        }
        EXPECT_EQ(count, e.second) << "type " << e.first;
    }
}

// Indices other parts of the driver switch on, each at its row.
TEST(VQCommandTable, DispatchedIndicesAtTheirRows)
{
    const std::map<std::string, SCmd_t> cited = {
        {"Get_Info", SensorVQ::kGetInfo},
        {"Set_SyncMode", SensorVQ::kSetSyncMode},
        {"Get_SyncMode", SensorVQ::kGetSyncMode},
        {"Get_AllParameters", SensorVQ::kGetAllParameters},
        {"Reset_Boot", SensorVQ::kResetBoot},
        {"Get_Echo", SensorVQ::kGetEcho},
        {"Reset_Counter", SensorVQ::kResetCounter},
        {"Login", SensorVQ::kLogin},
        {"Load_Parameters", SensorVQ::kLoadParameters},
        {"Set_Default", SensorVQ::kSetDefault},
        {"Set_StatisticSignal", SensorVQ::kSetStatisticSignal},
        {"Get_StatisticSignal", SensorVQ::kGetStatisticSignal},
        {"Set_DataOutInterface", SensorVQ::kSetDataOutInterface},
        {"Get_DataOutInterface", SensorVQ::kGetDataOutInterface},
        {"Open_DataSocket", SensorVQ::kOpenDataSocket},
        {"Get_DrvSetting", SensorVQ::kGetDrvSetting},
        {"Use_Defaults", SensorVQ::kUseDefaults},
        {"Upload_CalibTable", SensorVQ::kUploadCalibTable},
        {"Load_MeasureParameters", SensorVQ::kLoadMeasureParameters},
        {"Export_Parameters", SensorVQ::kExportParameters},
        {"Import_Parameters", SensorVQ::kImportParameters},
        {"Get_PossibleComputationSignal", SensorVQ::kGetPossibleComputationSignal},
        {"Get_HTTP", SensorVQ::kGetHTTP},
        {"Get_VideoStreamSignal", SensorVQ::kGetVideoStreamSignal},
        {"Prepare_UpdateFirmware", SensorVQ::kPrepareUpdateFirmware},
        {"Start_UpdateFirmware", SensorVQ::kStartUpdateFirmware},
        {"Generate_Firmware", SensorVQ::kGenerateFirmware},
        {"Get_UpdateFirmwareProgress", SensorVQ::kGetUpdateFirmwareProgress},
        {"Exec_PNET_Control_Signal", SensorVQ::kExecPNETControlSignal},
        {"Start_HTTP2SensorProxy", SensorVQ::kStartHTTP2SensorProxy},
        {"Stop_HTTP2SensorProxy", SensorVQ::kStopHTTP2SensorProxy},
        {"Get_OpenHTTPConnections", SensorVQ::kGetOpenHTTPConnections},
    };
    // Catches two constants with the same value, which would make a switch on the index confuse
    // two commands.
    std::set<SCmd_t> seen;
    for (const auto& c : cited) {
        EXPECT_TRUE(seen.insert(c.second).second) << c.first;
        const SensorCmdEntry* first = nullptr;
        // Stops at the first row of that name. Names can repeat for other types under another
        // index, and the constants stand for the first row.
        for (int32 i = 0; i < SensorVQ::kCommandCount && !first; ++i) {
            if (c.first == Rows()[i].name) {
                first = &Rows()[i];
            }
        }
        ASSERT_NE(first, nullptr) << c.first;
        EXPECT_EQ(first->index, c.second) << c.first;
    }
    // Two of them as a model finds them.
    SCmd_t index = 0;
    // Goes through FindSensorCmd, so the row must also list the type, which the loop above does
    // not check.
    EXPECT_EQ(Keyword(56, "Get_AllParameters", &index), "PRINT");
    EXPECT_EQ(index, 5);
    EXPECT_EQ(Keyword(29, "Reset_Boot", &index), "RESET");
    EXPECT_EQ(index, 6);
}

TEST(VQCommandTable, TypeDecidesBetweenRowsOfOneName)
{
    struct Case {
        int32 type;
        const char* command;
        const char* keyword;
    };
    const Case cases[] = {
        {35, "Set_LEDControl", "LEDCTRL"},         {64, "Set_LEDControl", "LED"},
        {35, "Get_LightSource", "LQSRC"},          {64, "Get_LightSource", "LIGHTSOURCE"},
        {29, "Set_TriggerMode", "TRIGGER"},        {58, "Set_TriggerMode", "TRIGGERMODE"},
        {37, "Set_OutputVideo_ETH", "OUTVID_ETH"}, {29, "Get_OutputVideo_ETH", "OUTVIDEO"},
        {61, "Set_Samplerate", "DATARATE"},        {56, "Set_Samplerate", "MEASRATE"},
        {32, "Save_Parameters", "STORESETUP"},     {29, "Save_Parameters", "STORE"},
        {68, "Load_Encoder2", "ENCLOADPRESET2"},   {26, "Load_Encoder2", "ENCSET"},
        {72, "Set_MasterSignal", "MASTERSIGNAL"},  {32, "Get_Info", "<none>"},
        {29, "Set_LEDControl", "<none>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Keyword(c.type, c.command), c.keyword) << c.type << " " << c.command;
    }
    // The rows with pair 341 serve only 60 and 72.
    SCmd_t index = 0;
    // The keyword is ignored; the call is made for the index, which is unique and so leads back to
    // a single row.
    Keyword(72, "Get_MasterSignal", &index);
    for (int32 i = 0; i < SensorVQ::kCommandCount; ++i) {
        if (Rows()[i].index == index) {
            EXPECT_EQ(Rows()[i].pairNumber, 341);
        }
    }
    // "OUTVIDEO_ETH" is never found.
    for (int32 type = 1; type <= 80; ++type) {
        EXPECT_NE(Keyword(type, "Set_OutputVideo_ETH"), "OUTVIDEO_ETH") << type;
        EXPECT_NE(Keyword(type, "Get_OutputVideo_ETH"), "OUTVIDEO_ETH") << type;
    }
}

// Set_SyncMode and Get_SyncMode share the keyword SYNC, and the lookup by keyword must return the
// Get_ one. The cases show the matching rules: case is ignored, several blanks count as one gap,
// "SYNCMODE" is not taken for "SYNC", and a keyword with nothing after it is not recognised.
TEST(VQCommandTable, KeywordLookupTakesTheGetRow)
{
    XJLogFileList logs;
    VQTestSensor sensor(logs, 29);
    ParamExchange params;
    params.SetParameter("S_Command", XJStringA("Get_SyncMode"), true);
    const SCmd_t getSync = sensor.FindSensorCmd(params, nullptr);
    ASSERT_NE(getSync, 0);

    struct Case {
        const char* text;
        SCmd_t expected;
        const char* rest;
    };
    const Case cases[] = {
        {"SYNC NONE", getSync, "NONE"},        {"sync   NONE", getSync, "NONE"},
        {"SYNCMODE x", 0, "SYNCMODE x"},       {"SYNC", 0, "SYNC"},
        {"ECHO ON", SensorVQ::kGetEcho, "ON"},
    };
    for (const Case& c : cases) {
        // The lookup moves this pointer past keyword and blanks on a hit and leaves it alone on a
        // miss: "sync   NONE" advances by 7 characters to "NONE", "SYNCMODE x" stays at its start.
        const char* cursor = c.text;
        EXPECT_EQ(sensor.FindSensorCmdByKeyword(&cursor), c.expected) << c.text;
        EXPECT_STREQ(cursor, c.rest) << c.text;
    }
    // A keyword of a row this type does not list is not recognised.
    const char* cursor = "LEDCTRL ON";
    EXPECT_EQ(sensor.FindSensorCmdByKeyword(&cursor), 0);
}

TEST(VQCommandTable, SetupNamesOfPairNumbers)
{
    XJLogFileList logs;
    VQTestSensor sensor(logs, 29);
    XJStringA name("x");
    EXPECT_FALSE(sensor.GetSetupCommandName(401, name));
    // True means that the number is in range, not that a command exists. 188 has no rows, so the
    // name is emptied, and a caller has to check for an empty string as well. The sign picks the
    // side: -1 gives the Set_ name, 1 the Get_ name.
    EXPECT_TRUE(sensor.GetSetupCommandName(188, name));
    EXPECT_STREQ(name.c_str(), "");
    EXPECT_TRUE(sensor.GetSetupCommandName(-1, name));
    EXPECT_STREQ(name.c_str(), "Set_SyncMode");
    EXPECT_TRUE(sensor.GetSetupCommandName(1, name));
    EXPECT_STREQ(name.c_str(), "Get_SyncMode");

    // Get_PossibleEdgeFilter1Signal has no Set_ partner.
    VQTestSensor micrometer(logs, 70);
    bool listed = false;
    for (int32 i = 0; i < SensorVQ::kCommandCount; ++i) {
        // Collects over the whole table, so a Set_ row for 336 would be noticed wherever it stood.
        listed |= Rows()[i].pairNumber == -336;
    }
    EXPECT_FALSE(listed);
    EXPECT_TRUE(micrometer.GetSetupCommandName(-336, name));
    EXPECT_STREQ(name.c_str(), "");
}
