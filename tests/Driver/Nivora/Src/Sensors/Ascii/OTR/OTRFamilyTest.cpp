// The family's objects: creation by type code, defaults, signal lookups and
// the steps they add to a setup record.
#include "OTRTestSensor.h"

#include "Src/Core/SensorFactory.h"

#include <memory>

TEST(OTRFamily, TypeCodesCreateTheModelsWithTheFamilyDefaults)
{
    XJLogFileList logs;
    for (int32 code : {73, 55, 59}) {
        SCOPED_TRACE(code);
        std::unique_ptr<ZKSensor> created(ZKSensor::CreateSensor(code, &logs));
        // The unique_ptr keeps ownership and otr only borrows the object for this round. The cast
        // gives null when the code made another kind of sensor, so the assertion has to come
        // before the first use.
        auto* otr = dynamic_cast<SensorOTR*>(created.get());
        ASSERT_NE(otr, nullptr);
        EXPECT_EQ(otr->SensorType(), code);
        EXPECT_EQ(otr->m_SensorModel, 1);
        EXPECT_EQ(otr->m_SoftwareVersion.load(), 7);
        EXPECT_TRUE(otr->m_HasROI2);
        EXPECT_EQ(otr->m_TransmittedValues[0].load(), 0);
        EXPECT_FALSE(otr->m_CalculationSignal[0][9].m_Used);
        // Row 9, column 2 is the last statistic entry; a queue of -1 shows that no table has
        // filled it yet.
        EXPECT_EQ(otr->m_StatisticSignal[9][2].m_Queue, -1);
    }
}

TEST(OTRFamily, OutputSignalOfAValueKind)
{
    XJLogFileList logs;
    SensorOTR3966 s(logs);
    EXPECT_EQ(s.GetOutputSignal(39), nullptr);
    EXPECT_EQ(s.GetOutputSignal(80), nullptr);
    // Codes 40 to 49 are the ten calculations. Statistic signals follow from 50, three to a row:
    // 52 - 50 = 2 is row 0, column 2, and 53 - 50 = 3 is row 1, column 0. Ten rows end at 79, so
    // 80 gives null just as 39 does.
    EXPECT_EQ(s.GetOutputSignal(40), &s.m_CalculationSignal[0][0]);
    EXPECT_EQ(s.GetOutputSignal(49), &s.m_CalculationSignal[0][9]);
    EXPECT_EQ(s.GetOutputSignal(52), &s.m_StatisticSignal[0][2]);
    EXPECT_EQ(s.GetOutputSignal(53), &s.m_StatisticSignal[1][0]);
}

namespace {

const char* const kOtrMaterials =
    "SA_MaterialTableCount=2 SA_MaterialName1=\"Glass\" SA_GroupIndex1=1.5 SA_Description1=\"BK7\" "
    "SA_MaterialName2=\"Air\" SA_GroupIndex2=1.0 SA_Description2=\"\"";

// Splits at CR LF and drops the terminators. An empty line in front is kept, but a CR LF at the
// very end adds no empty entry: for "a" with its CR LF, start becomes 3, the size, and the loop
// ends with one line. The line counts in the tests rely on this.
std::vector<std::string> OtrLines(const XJStringA& text)
{
    std::vector<std::string> lines;
    std::string all(text.c_str());
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find("\r\n", start);
        if (end == std::string::npos) {
            end = all.size();
        }
        lines.push_back(all.substr(start, end - start));
        // After a last line without CR LF this lands two past the size, which also ends the loop.
        start = end + 2;
    }
    return lines;
}

}  // namespace

TEST(OTRFamily, MaterialTableLines)
{
    XJLogFileList logs;
    OTRScriptedSensor s(logs);
    s.m_Answers["Get_MaterialTable"] = kOtrMaterials;
    XJStringA text;
    ASSERT_TRUE(s.AddSetupHeaderParameters(text, nullptr)) << s.m_SensorErrorMsg.GetText().c_str();
    std::vector<std::string> lines = OtrLines(text);
    // Five is the empty line, the heading, the clear command and one line for each of the two
    // materials.
    ASSERT_EQ(lines.size(), 5u) << text.c_str();
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "# Material Table");
    // Searching backwards from position 0 can match only at the start, so a result of 0 means
    // "begins with".
    EXPECT_EQ(lines[2].rfind("S_Command=\"Clear_MaterialTable\"", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3].rfind("S_Command=\"Edit_Material\" ", 0), 0u) << lines[3];
    EXPECT_NE(lines[3].find("SP_MaterialName=\"Glass\""), std::string::npos) << lines[3];
    EXPECT_LT(lines[3].find("SP_GroupIndex="), lines[3].find("SP_Description="));
    EXPECT_EQ(lines[3].find("SP_PhaseIndex"), std::string::npos);

    // With phases the lines add them at the end.
    s.m_Answers["Get_MaterialTable"] =
        std::string(kOtrMaterials) + " SA_PhaseIndex1=1.52 SA_PhaseShift1=0.5 SA_PhaseIndex2=1.0 SA_PhaseShift2=0.0";
    // Emptied before each call, so that the counts and positions cover the text of that call
    // alone.
    text.Empty();
    ASSERT_TRUE(s.AddSetupHeaderParameters(text, nullptr));
    lines = OtrLines(text);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3].rfind("S_Command=\"Add_Material\" ", 0), 0u) << lines[3];
    EXPECT_LT(lines[3].find("SP_Description="), lines[3].find("SP_PhaseIndex="));
    EXPECT_LT(lines[3].find("SP_PhaseIndex="), lines[3].find("SP_PhaseShift="));

    // No entries: the clear line alone.
    s.m_Answers["Get_MaterialTable"] = "SA_MaterialTableCount=0";
    text.Empty();
    ASSERT_TRUE(s.AddSetupHeaderParameters(text, nullptr));
    EXPECT_EQ(OtrLines(text).size(), 3u);

    // A failing query leaves only its error line.
    s.m_Failures["Get_MaterialTable"] = -16;
    text.Empty();
    // The return value is left open here; the test fixes only the text that the failed query
    // leaves.
    s.AddSetupHeaderParameters(text, nullptr);
    EXPECT_EQ(std::string(text.c_str()).rfind("# !!ERROR!! Command \"Get_MaterialTable\" returned: ", 0), 0u)
        << text.c_str();
    EXPECT_EQ(std::string(text.c_str()).find("# Material Table"), std::string::npos);
}

TEST(OTRFamily, SaveStepNamesTheStoredSetting)
{
    XJLogFileList logs;
    OTRScriptedSensor s(logs);
    s.m_Answers["Get_MeasureSettingsList"] = "SA_SettingNames=\"Fast\r\nSlow\"";
    // The index counts from 1 and the answer holds two names, so 0 and 3 lie just outside the list
    // on either side, and 2 below is "Slow".
    for (int32 index : {0, 3}) {
        XJStringA text;
        EXPECT_FALSE(s.AddSaveSetupCommand(text, index, nullptr)) << index;
        EXPECT_EQ(std::string(text.c_str()).find("Save_MeasureParameters"), std::string::npos);
    }
    XJStringA text;
    ASSERT_TRUE(s.AddSaveSetupCommand(text, 2, nullptr)) << s.m_SensorErrorMsg.GetText().c_str();
    EXPECT_NE(std::string(text.c_str()).find("S_Command=\"Save_MeasureParameters\" SP_SettingName=\"Slow\""),
              std::string::npos)
        << text.c_str();
}
