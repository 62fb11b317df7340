// The checks every rangefinder answer passes before its values are read:
// length, line end, the module's error answer, the echo of the keyword and
// the converted offset record of the PRK442x.
#include "VeltraneTestSupport.h"

#include "Src/Sensors/OwnProtocol/VeltranePRK/SensorPRK442x.h"
#include "Src/Sensors/OwnProtocol/VeltranePRK/SensorPRK4454.h"

#include <cstring>

namespace {

// Feeds ready-made answers to CheckValidAnswer without opening a port, then looks commands up in
// the shared table. The first test takes a new sensor for each row and compares the result code,
// the message and the place where the values begin. The sensor type matters in both tests, since
// the same command can have an echo, a keyword or no entry at all depending on it.
struct Row {
    int32 type;
    const char* command;
    std::string answer;
    ERR_CODE result;
    const char* error;
    // -1 means that the row does not check an error number.
    int32 errorNumber;
    // The text expected behind the echo, with its line end; null means that it is not checked.
    const char* values;
};

// Builds a 6-byte offset record: the tag, four raw bytes in the machine's own byte order and the
// end byte. The tag tells how the four bytes are read, as an integer error number for 0xD4 and as
// a float distance for 0xD1.
std::string Record(uint8 tag, const void* four)
{
    std::string r(1, char(tag));
    r.append(static_cast<const char*>(four), 4);
    return r + "\xF0";
}

TEST(VeltraneAnswerCheck, Table)
{
    const int32 e255 = 255;
    const float d = 2.5f;
    // E15 counts as the module's error, but E1 with its single digit is taken for a wrong echo.
    // The echo may be in small letters. Type 20 sends the temperature without an echo, so its
    // values start at the first byte. The least length depends on the command: 4 bytes do for an
    // echo with a line end, but Get_Temperature needs at least 5.
    const Row rows[] = {
        {69, "Set_OutputFormat", "E15\r\n", ERR_SENSOR_ANSWER_ERROR,
         "Sensor command (Set_OutputFormat) failed at sensor!", 15, nullptr},
        {69, "Set_OutputFormat", "E1\r\n", ERR_SENSOR_ANSWER_DOES_NOT_MATCH_COMMAND, "answer= 'E1', command= 'SD'", -1,
         nullptr},
        {69, "Set_OutputFormat", "sd0 1\r\n", 0, "", -1, "0 1\r\n"},
        {69, "Set_OutputFormat", "SE0 1\r\n", ERR_SENSOR_ANSWER_DOES_NOT_MATCH_COMMAND, "answer= 'SE', command= 'SD'",
         -1, nullptr},
        {69, "Set_OutputFormat", "SD\r", ERR_SENSOR_ANSWER_TOO_SHORT, "Answer len < 4 byte", -1, nullptr},
        {69, "Set_OutputFormat", "SD0 1", ERR_SENSOR_ANSWER_TOO_SHORT, "Missing <CRLF>", -1, nullptr},
        {69, "Get_Help", "ID? text\r\n", 0, "", -1, " text\r\n"},
        {69, "Get_Temperature", "TP\r\n", ERR_SENSOR_ANSWER_TOO_SHORT, "Answer len < 5 byte", -1, nullptr},
        {69, "Get_Temperature", "TP21.5\r\n", 0, "", -1, "21.5\r\n"},
        {20, "Get_Temperature", "21.5\r\n", 0, "", -1, "21.5\r\n"},
        {69, "Get_AllParameters", "x\r", ERR_SENSOR_ANSWER_TOO_SHORT, "Answer len < 3 byte", -1, nullptr},
        {20, "CurrentDistAsOffset", Record(0xD4, &e255), ERR_SENSOR_ANSWER_ERROR,
         "Sensor command (SO) failed at sensor!", -1, nullptr},
        {20, "CurrentDistAsOffset", std::string("\xD1\x00", 2), ERR_SENSOR_ANSWER_TOO_SHORT, "Answer len < 6 byte", -1,
         nullptr},
    };
    for (const Row& row : rows) {
        VeltraneSensorPtr holder(ZKSensor::CreateSensor(row.type));
        auto* sensor = dynamic_cast<SensorVeltranePRK*>(holder.get());
        ASSERT_NE(sensor, nullptr);
        ParamExchange p{XJStringA(row.command)};
        const XJBinaryBuffer answer(row.answer.data(), int(row.answer.size()));
        SCmd_t idx = 0;
        const char* values = nullptr;
        EXPECT_EQ(sensor->CheckValidAnswer(answer, p, &idx, &values), row.result) << row.command << " " << row.answer;
        EXPECT_NE(VStr(sensor->m_SensorErrorMsg.GetText()).find(row.error), std::string::npos)
            << row.command << ": " << VStr(sensor->m_SensorErrorMsg.GetText());
        if (row.errorNumber >= 0) {
            EXPECT_EQ(VInt(p, "SA_ErrorNumber"), row.errorNumber);
            // The text can be fixed because E15 is the only row with an error number.
            EXPECT_EQ(VText(p, "SA_ErrorText"), "E15");
        }
        if (row.values) {
            ASSERT_NE(values, nullptr);
            EXPECT_STREQ(values, row.values) << row.command;
        }
    }
    // The offset record: its error number as text, a distance accepted.
    VeltraneSensorPtr holder(ZKSensor::CreateSensor(20));
    auto* sensor = dynamic_cast<SensorVeltranePRK*>(holder.get());
    ParamExchange p{XJStringA("CurrentDistAsOffset")};
    const std::string bad = Record(0xD4, &e255);
    // Both output pointers may be null if the caller wants only the result.
    sensor->CheckValidAnswer(XJBinaryBuffer(bad.data(), int(bad.size())), p, nullptr, nullptr);
    EXPECT_EQ(VText(p, "SA_ErrorText"), "E255");
    sensor->m_SensorErrorMsg.Clear();
    const std::string good = Record(0xD1, &d);
    const XJBinaryBuffer goodAnswer(good.data(), int(good.size()));
    const char* values = nullptr;
    EXPECT_EQ(sensor->CheckValidAnswer(goodAnswer, p, nullptr, &values), 0);
    ASSERT_NE(values, nullptr);
    float read = 0.0f;
    // Copied byte by byte, because the value lies behind a one-byte tag and need not be aligned
    // for a float.
    std::memcpy(&read, values, 4);
    EXPECT_FLOAT_EQ(read, 2.5f);
}

TEST(VeltraneCommandTable, EveryRecordAndItsTypes)
{
    EXPECT_EQ(SensorVeltranePRK::kCommandCount, 85);
    const SensorCmdEntry& first = SensorVeltranePRK::kCommandTable[0];
    EXPECT_STREQ(first.name, "DistanceTracking");
    const SensorCmdEntry& last = SensorVeltranePRK::kCommandTable[84];
    EXPECT_STREQ(last.name, "Get_AutoAfterSensorCommand");
    // The index is the command's own number and not its place in the table: the last record is at
    // place 84 but has index 252.
    EXPECT_EQ(last.index, 252);
    // "ST" is two settings of the PRK4454, told apart by the index.
    struct Lookup {
        int32 type;
        const char* command;
        SCmd_t index;
        const char* keyword;
    };
    // Index 0 means that the type does not know the command, and the keyword is then not compared.
    const Lookup lookups[] = {{69, "Set_MeasureTime", 66, "ST"},
                              {69, "Set_SelectedTarget", 94, "ST"},
                              {20, "Set_SelectedTarget", 0, ""},
                              {20, "DistanceTracking50Hz", 4, "DX"},
                              {69, "DistanceTracking50Hz", 0, ""},
                              {69, "StopTracking", 15, "\x1B"},
                              {20, "Get_Help", 0, ""},
                              {69, "Get_Help", 100, "ID?"}};
    for (const Lookup& l : lookups) {
        VeltraneSensorPtr holder(ZKSensor::CreateSensor(l.type));
        ParamExchange p{XJStringA(l.command)};
        XJStringA keyword;
        EXPECT_EQ(holder->FindSensorCmd(p, &keyword), l.index) << l.type << " " << l.command;
        if (l.index != 0) {
            EXPECT_EQ(VStr(keyword), l.keyword);
        }
    }
}

}  // namespace
