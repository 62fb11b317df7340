// JSON firmware files read by "Prepare_UpdateFirmware" on a sensor-bus test
// sensor, through the driver API.
#include "UpdateApiFixture.h"

namespace {

using fwtest::Answers;

// A file around the given content entries (and root sensor_match).
std::string JsonFile(const std::string& content, const std::string& match = "[]", const std::string& version = "2")
{
    return "{\"file_type\": \"Nivora Firmware File\", \"file_version\": " + version +
           ", \"filename\": \"f.json\", \"sensor_match\": " + match + ", \"content\": [" + content + "]}";
}

// A sensor-bus step without data.
std::string Step(const std::string& extra = "")
{
    return "{\"type\": \"ZKBUS_FUNCTION\", \"encoding\": \"ascii\", \"data\": \"\"" + extra + "}";
}

class JsonFirmwareFile : public fwtest::UpdateApiFixture {
protected:
    void SetUp() override
    {
        Create(43);
        UpdateTestSensor::Answer("Get_FirmwareVersion", Answers({{"SA_Sensor", "ZK-77"},
                                                                 {"SA_Softwareversion", "1.3"},
                                                                 {"SA_ArticleNumber", "4711"},
                                                                 {"SA_SerialNumber", "150"}}));
    }

    int32_t Prepare(const std::string& file)
    {
        ClearAllParameters(m_Handle);
        SetParameterBinary(m_Handle, "XP_JSONFirmware", file.data(), int32_t(file.size()));
        return Command("Prepare_UpdateFirmware");
    }
};

TEST_F(JsonFirmwareFile, RefusedFilesNameTheirFault)
{
    // md5sum of "abc": 900150983cd24fb0d6963f7d28e17f72; base64 of "abc": YWJj.
    const struct {
        const char* name;
        std::string file;
        const char* error;
    } cases[] = {
        {"version 1", JsonFile(Step(), "[]", "1.5"),
         "File version 1 of firmware file no longer supported (please use older update program)"},
        {"version 3", JsonFile(Step(), "[]", "3"),
         "File version of firmware file to high (please use newer update program)"},
        {"empty text", "", "Firmware file type is not \"Nivora Firmware File\""},
        {"syntax", "{\"file_type\": ", "Invalid json file format of firmware file"},
        {"version beyond int32", JsonFile(Step(), "[]", "1e12"), "Invalid json file format of firmware file"},
        {"5 base64 characters",
         JsonFile("{\"type\": \"ZKBUS_FUNCTION\", \"encoding\": \"base64\", \"data\": \"YWJjZ\"}"),
         "Content data cannot be decoded in firmware file"},
        {"outside the alphabet",
         JsonFile("{\"type\": \"ZKBUS_FUNCTION\", \"encoding\": \"base64\", \"data\": \"YW*j\"}"),
         "Content data cannot be decoded in firmware file"},
        {"capital B", JsonFile("{\"type\": \"ZKBUS_FUNCTION\", \"encoding\": \"Base64\", \"data\": \"YWJj\"}"),
         "Invalid encoding of content in firmware file"},
        {"upper-case md5",
         JsonFile("{\"type\": \"ZKBUS_FUNCTION\", \"encoding\": \"ascii\", \"data\": \"abc\", "
                  "\"md5_hash\": \"900150983CD24FB0D6963F7D28E17F72\"}"),
         "MD5 hash in content does not match data in firmware file"},
        {"length", JsonFile(Step(", \"length\": 4")),
         "Length in content does not match content data length in firmware file"},
        {"no sensor_match", "{\"file_type\": \"Nivora Firmware File\", \"file_version\": 2, \"content\": []}",
         "Sensor match section in firmware file is missing"},
        {"memory-image part", JsonFile("{\"type\": \"MOT_FW\", \"encoding\": \"ascii\", \"data\": \"\"}"),
         "Firmware part 2 currently not supported at sensor 43"},
        {"serial without max", JsonFile(Step(), "[{\"serial_number\": {\"min\": 1}}]"),
         "Invalid json file format of firmware file"},
        {"no name matches", JsonFile(Step(), "[{\"name\": [\"ZK-7\"]}, {\"name\": [\"(\"]}]"),
         "Sensor name 'ZK-77' not supported by this firmware file"},
        {"version above max", JsonFile(Step(), "[{\"version\": {\"min\": \"1.0\", \"max\": \"1.2\"}}]"),
         "Sensor version '1.3' not supported by this firmware file"},
        {"serial outside", JsonFile(Step(), "[{\"serial_number\": {\"min\": 1, \"max\": 149}}]"),
         "Sensor serial number '150' not supported by this firmware file"},
        {"board article empty", JsonFile(Step(), "[{\"board_article_number\": [\".*\"]}]"),
         "Sensor does not support a board article number"},
        {"code burn block",
         JsonFile("{\"type\": \"ZKBUS_CODE_BURN\", \"encoding\": \"ascii\", \"data\": \"abc\", "
                  "\"start_address\": \"0\", \"block_length\": 243}"),
         "Update failed (invalid block length at CodeBurn)"},
    };
    for (const auto& c : cases) {
        EXPECT_NE(Prepare(c.file), 0) << c.name;
        const std::string error = Error();
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(GetProgress().finished, -1) << c.name;
    }
}

TEST_F(JsonFirmwareFile, EqualRefusalsOfTwoAlternativesAreReportedOnce)
{
    EXPECT_EQ(Prepare(JsonFile(Step(), "[{\"option\": [\"1\"]}, {\"option\": [\"2\"]}]")), -1);
    const std::string error = Error();
    const std::string line = "Sensor does not support an option";
    ASSERT_NE(error.find(line), std::string::npos) << error;
    EXPECT_EQ(error.find(line, error.find(line) + 1), std::string::npos) << error;
}

// A count too large for the regular-expression engine (back-reference or
// repetition) is a pattern that does not compile: it matches nothing, the
// other patterns of the list still count.
TEST_F(JsonFirmwareFile, PatternWithOversizedCountMatchesNothing)
{
    for (const char* bad : {"\\\\9999999999999999999", "ZK-7{99999999999999999999}"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Prepare(JsonFile(Step(), std::string("[{\"name\": [\"") + bad + "\"]}]")), -1);
        const std::string error = Error();
        EXPECT_NE(error.find("Sensor name 'ZK-77' not supported by this firmware file"), std::string::npos) << error;
        EXPECT_EQ(Prepare(JsonFile(Step(), std::string("[{\"name\": [\"") + bad + "\", \"ZK-7.\"]}]")), 0) << Error();
    }
}

TEST_F(JsonFirmwareFile, AcceptedFileGivesPartsAndSortedVersionTexts)
{
    const std::string content =
        Step(", \"filename_version_index\": 5, \"description_version\": \"Firmware: V1\", "
             "\"short_version\": \"V1.2 (beta)\"") +
        "," + Step(", \"description_version\": \"Web: W9\", \"short_version\": \"W9\"") + "," +
        Step(", \"filename_version_index\": 5, \"description_version\": \"Boot: B2\", \"short_version\": \"B2\"") +
        // Skipped: its own match fails.
        "," + Step(", \"sensor_match\": [{\"name\": [\"other\"]}], \"description_version\": \"No: N\"") + "," +
        "{\"type\": \"ZKBUS_DPV1_READ\", \"encoding\": \"base64\", \"data\": \"YWJjZA==\", \"length\": 4, "
        "\"md5_hash\": \"e2fc714c4727ee9395f324cd2e7f331f\", \"block_number\": \"0x1A\", \"block_index\": 2, "
        "\"block_length\": 9}";
    const std::string match = "[{\"name\": [\"XX\"]}, {\"name\": [\"ZK-\\\\d+\"], \"version\": {\"min\": \"1.2\"}, "
                              "\"serial_number\": {\"min\": 100, \"max\": 200}}]";
    ASSERT_EQ(Prepare(JsonFile(content, match)), 0) << Error();
    EXPECT_EQ(Int("CA_FileVersion"), 2);
    EXPECT_EQ(String("CA_FileName"), "f.json");
    EXPECT_EQ(String("CA_VersionDescription"), "Firmware:" + std::string(17, ' ') +
                                                   "\tV1\r\nBoot:" + std::string(21, ' ') +
                                                   "\tB2\r\nWeb:" + std::string(22, ' ') + "\tW9");
    EXPECT_EQ(String("CA_ShortVersion"), "V1.2 _B2_W9");
    // The device was only asked for its version.
    EXPECT_EQ(UpdateTestSensor::CommandNames(), std::vector<std::string>{"Get_FirmwareVersion"});
}

}  // namespace

namespace {

// The reader called on an updater of its own, so that its parts can be seen.
class JsonFirmwareParts : public fwtest::DirectUpdateFixture {
protected:
    ERR_CODE Read(UpdateFirmware& u, const std::string& content, const std::string& version = "2")
    {
        m_Params = ParamExchange();
        m_Params.SetParameter("XP_JSONFirmware", XJStringA(JsonFile(content, "[]", version).c_str()), true);
        ParamExchange info;
        return u.SplitJSONFirmware(m_Params, info, false);
    }
    static int32 IntOf(const FirmwarePart& p, const char* name)
    {
        const ParamExchange::Entry* e = p.Parameters().FindParameter(name, ParamExchange::INT32);
        return e ? e->GetInt() : -99999;
    }
    static std::string TextOf(const FirmwarePart& p, const char* name)
    {
        const ParamExchange::Entry* e = p.Parameters().FindParameter(name, ParamExchange::STRING);
        return e ? std::string(e->m_StringValue.c_str()) : "<none>";
    }
    ParamExchange m_Params;
};

TEST_F(JsonFirmwareParts, SensorBusEntriesBecomeTheirParts)
{
    UpdateFirmware& u = Open(43);
    const std::string content =
        "{\"type\": \"ZKBUS_DPV1_READ\", \"encoding\": \"ascii\", \"data\": \"\", \"block_number\": \"0x1A\", "
        "\"block_index\": 1, \"block_length\": 8, \"retry_count\": 2, \"sleep_time\": 40},"
        "{\"type\": \"ZKBUS_DPV1_WRITE\", \"encoding\": \"ascii\", \"data\": \"x\", \"block_number\": \"1A\", "
        "\"block_index\": 1, \"block_length\": 8, \"sleep_time\": 40},"
        "{\"type\": \"ZKBUS_WRITE_CONFIG_PARAMETER\", \"encoding\": \"ascii\", \"data\": \"\", "
        "\"parameter_id\": 7, \"hide_at_logging\": true, \"generate\": ["
        "{\"source\": \"config_parameter\", \"parameter\": \"P1\", \"operation\": \"OR\", \"operand\": \"1\"},"
        "{\"source\": \"config_parameter\", \"parameter\": \"P2\", \"operation\": \"OR\", \"operand\": \"2\"}]},"
        "{\"type\": \"ZKBUS_WRITE_CONFIG_PARAMETER\", \"encoding\": \"ascii\", \"data\": \"\", "
        "\"parameter_name\": \"Q\", \"generate\": []},"
        "{\"type\": \"ZKBUS_CODE_READ\", \"encoding\": \"ascii\", \"data\": \"\", \"start_address\": \"${A}\", "
        "\"block_length\": 16, \"read_length\": \"${L}\"},"
        "{\"type\": \"GUI_PROMPT\", \"encoding\": \"ascii\", \"data\": \"Power off\", "
        "\"sensor_state_after_action\": \"BootLoader\"}";
    ASSERT_EQ(Read(u, content, "2.9"), 0) << TakeError();
    const std::vector<FirmwarePart>& parts = u.Parts();
    ASSERT_EQ(parts.size(), 6u);
    EXPECT_EQ(IntOf(parts[0], "FP_BlockNumber"), 26);
    EXPECT_EQ(IntOf(parts[0], "FP_RetryCount"), 2);
    EXPECT_EQ(IntOf(parts[1], "FP_BlockNumber"), 1);
    EXPECT_EQ(parts[2].GetType(), FirmwarePart::ZKBUS_WRITE_CONFIG_PARAMETER);
    EXPECT_EQ(TextOf(parts[2], "FP_ParameterName"), "P1");
    EXPECT_EQ(TextOf(parts[3], "FP_ParameterName"), "P2");
    EXPECT_EQ(TextOf(parts[3], "FP_Operand"), "2");
    EXPECT_EQ(IntOf(parts[3], "FP_ParameterID"), 7);
    EXPECT_EQ(IntOf(parts[3], "FP_HideAtLogging"), 1);
    // The empty generate array added nothing.
    EXPECT_EQ(TextOf(parts[4], "FP_ReadLengthName"), "${L}");
    EXPECT_EQ(TextOf(parts[5], "FP_SensorStateAfterAction"), "BootLoader");
    EXPECT_EQ(parts[5].GetData(), "Power off");
    // Retries do not count the sleep; the step without retries does.
    EXPECT_DOUBLE_EQ(u.UpdateDuration(), 40.0);

    EXPECT_EQ(Read(u, "{\"type\": \"GUI_PROMPT\", \"encoding\": \"ascii\", \"data\": \"\", "
                      "\"sensor_state_after_action\": \"off\"}"),
              -18);
    EXPECT_NE(TakeError().find("Invalid sensor_state_after_action at GUI_PROMPT in firmware file"), std::string::npos);
    EXPECT_EQ(Read(u, "{\"type\": \"ZKBUS_WRITE_CONFIG_PARAMETER\", \"encoding\": \"ascii\", \"data\": \"1\", "
                      "\"parameter_id\": 1, \"generate\": []}"),
              -18);
    EXPECT_NE(TakeError().find("data must be empty if generate"), std::string::npos);
    EXPECT_EQ(Read(u, Step(), "0"), 0) << TakeError();
}

TEST_F(JsonFirmwareParts, CapacitiveAndMemoryImageEntries)
{
    UpdateFirmware& capa = Open(15);
    const std::string flash = "{\"type\": \"Capa_Eth_SW\", \"encoding\": \"ascii\", \"data\": \"" +
                              std::string(1000, 'a') +
                              "\", \"start_address\": \"0x100\", \"block_length\": 512, \"large_address\": 0}";
    ASSERT_EQ(Read(capa, "{\"type\": \"Capa_Eth_EraseFlash\", \"retry_count\": 3}," + flash), 0) << TakeError();
    ASSERT_EQ(capa.Parts().size(), 2u);
    EXPECT_EQ(capa.Parts()[0].GetEraseDuration(), 14300.0);
    EXPECT_EQ(capa.Parts()[1].GetLineCount(), 2);
    EXPECT_EQ(capa.Parts()[1].GetLineLength(1), 488u + 9u);
    EXPECT_EQ(Read(capa, "{\"type\": \"Capa_Eth_EraseFlash\", \"length\": 3}"), -18);
    EXPECT_NE(TakeError().find("Length in content does not match"), std::string::npos);
    EXPECT_EQ(Read(capa, Step()), -1);
    EXPECT_NE(TakeError().find("Firmware part 11 currently not supported at sensor 15"), std::string::npos);

    m_Updater.reset();
    m_Sensor->Close();
    delete m_Sensor;
    m_Sensor = nullptr;
    m_Pty.Close();
    UpdateFirmware& box = Open(38);
    const std::string image =
        "{\"type\": \"BIN\", \"encoding\": \"ascii\", \"data\": \"web\", \"erase_flash\": \"ff\", "
        "\"address\": {\"start\": \"0x00001000\", \"end\": \"1FFF\"}}";
    ASSERT_EQ(Read(box, image), 0) << TakeError();
    ASSERT_EQ(box.Parts().size(), 1u);
    EXPECT_EQ(box.Parts()[0].GetStartAddress(), 0x1000);
    EXPECT_EQ(box.Parts()[0].GetEndAddress(), 0x1FFF);
    EXPECT_EQ(TextOf(box.Parts()[0], "FP_EraseFlash"), "ff");
    EXPECT_EQ(Read(box, "{\"type\": \"FOO\", \"encoding\": \"ascii\", \"data\": \"\"}"), -18);
    EXPECT_NE(TakeError().find("Cannot interpret unknown firmware type 0"), std::string::npos);
    EXPECT_EQ(
        Read(box, "{\"type\": \"BIN\", \"encoding\": \"ascii\", \"data\": \"\", \"address\": {\"start\": \"0\"}}"),
        -18);
    EXPECT_NE(TakeError().find("Address of content is missing in firmware file"), std::string::npos);
    EXPECT_EQ(Read(box, "{\"type\": \"PAR_SYS\", \"encoding\": \"ascii\", \"data\": \"\", \"erase_flash\": \"ff\", "
                        "\"address\": {\"start\": \"0\", \"end\": \"ffffffff\"}}"),
              -18);
    EXPECT_NE(TakeError().find("Address of Firmware lines is not in valid range"), std::string::npos);
}

}  // namespace
