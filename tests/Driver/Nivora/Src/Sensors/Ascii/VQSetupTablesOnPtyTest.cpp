// Setup-record lines of the tables and the two driver-made commands, on the
// test model over the simulated sensor: the model fills the table answers
// itself, the writers turn them into lines.
#include "VQOnPty.h"

#include <sstream>

namespace {

class VQTableTestSensor : public VQTestSensor {
public:
    using VQTestSensor::VQTestSensor;

    ERR_CODE InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex) override
    {
        const std::vector<std::pair<const char*, ParamExchange>>* table = nullptr;
        if (cmdIndex == 513 || cmdIndex == 171 || cmdIndex == 169 || cmdIndex == 144) {
            table = &m_Answers;
        }
        if (!table) {
            return VQTestSensor::InterpretGenericAnswer(params, cursor, cmdIndex);
        }
        *cursor += std::strlen(*cursor);
        for (const auto& answer : m_Answers) {
            const ParamExchange::Entry* name = params.FindParameter("S_Command", ParamExchange::STRING);
            if (name && name->m_StringValue == answer.first) {
                params.CopyParameters(answer.second, true);
            }
        }
        return VerifyNoSensorError();
    }
    std::vector<std::pair<const char*, ParamExchange>> m_Answers;
};

class VQSetupTablesOnPty : public VQOnPty {
protected:
    VQTableTestSensor* OpenTables(int32 type)
    {
        for (const char* key :
             {"COMP", "MASTERSIGNAL", "STATISTICSIGNAL", "MATERIALTABLE", "MATERIALDELETE", "IMPORT"}) {
            m_Sim.SetEntry("answer", key, "");
        }
        auto* sensor = new VQTableTestSensor(m_Logs, type);
        m_Sensor.reset(sensor);
        ParamExchange p;
        p.SetParameter("CP_BaseLevelTimeout", 3000.0, true);
        p.SetParameter("IP_Interface", XJStringA("RS232"), true);
        p.SetParameter("IP_Port", XJStringA(m_Sim.PortPath().c_str()), true);
        EXPECT_EQ(m_Sensor->Open(p), ERR_NOERROR) << Error();
        return sensor;
    }

    static std::vector<std::string> Lines(const XJStringA& text)
    {
        std::vector<std::string> lines;
        std::istringstream in(std::string(text.c_str(), size_t(text.GetLength())));
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            lines.push_back(line);
        }
        return lines;
    }

    static int CountWith(const std::vector<std::string>& lines, const std::string& part)
    {
        int n = 0;
        for (const std::string& l : lines) {
            n += l.find(part) != std::string::npos ? 1 : 0;
        }
        return n;
    }
};

TEST_F(VQSetupTablesOnPty, ComputationTableIsEmptiedPerQueueThenRebuilt)
{
    VQTableTestSensor* s = OpenTables(71);
    ParamExchange answer;
    answer.SetParameter("SA_ComputationEntries", int32_t(1), true);
    answer.SetParameter("SA_ComputationQueue1", int32_t(1), true);
    answer.SetParameter("SA_ComputationID1", int32_t(3), true);
    answer.SetParameter("SA_ComputationOperation1", int32_t(2), true);
    answer.SetParameter("SA_ComputationSignalName1", XJStringA("Distance1"), true);
    answer.SetParameter("SA_ComputationFactor1_1", 1.5, true);
    // The wrong type is left out.
    answer.SetParameter("SA_ComputationMovingCount1", XJStringA("eight"), true);
    s->m_Answers.push_back({"Get_Computation", answer});

    struct Case {
        const char* name;
        int32 queues;
        int emptying;
    } cases[] = {{"two queues of eight", 2, 16}, {"no queues", 0, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s->m_ComputationQueues = c.queues;
        s->m_CompEntriesPerQueue = 8;
        XJStringA text;
        ASSERT_TRUE(s->AddComputationTable(text, nullptr)) << Error();
        const std::vector<std::string> lines = Lines(text);
        ASSERT_EQ(int(lines.size()), c.emptying + 1) << text.c_str();
        EXPECT_EQ(CountWith(lines, "SP_ComputationOperation=0"), c.emptying);
        EXPECT_EQ(CountWith(lines, "SP_ComputationQueue="), c.queues > 0 ? c.emptying + 1 : 0);
        const std::string& entry = lines.back();
        EXPECT_EQ(entry.find("S_Command=\"Set_Computation\""), 0u) << entry;
        EXPECT_NE(entry.find("SP_ComputationID=3"), std::string::npos) << entry;
        EXPECT_NE(entry.find("SP_ComputationSignalName="), std::string::npos) << entry;
        EXPECT_NE(entry.find("SP_ComputationFactor1="), std::string::npos) << entry;
        EXPECT_EQ(entry.find("SP_ComputationMovingCount"), std::string::npos) << entry;
    }
}

TEST_F(VQSetupTablesOnPty, MasterAndStatisticSlotsAreResetBeforeTheirEntries)
{
    VQTableTestSensor* s = OpenTables(71);
    s->m_MasterSignalSlots = 2;
    s->m_StatisticSignalSlots = 3;
    ParamExchange master;
    master.SetParameter("SA_MasterSignalTableEntries", int32_t(1), true);
    master.SetParameter("SA_MasterSignalIndex1", int32_t(4), true);
    master.SetParameter("SA_MasterSignalName1", XJStringA("Thickness"), true);
    master.SetParameter("SA_MasterValue1", 0.25, true);
    s->m_Answers.push_back({"Get_MasterSignal", master});
    ParamExchange statistic;
    statistic.SetParameter("SA_StatisticSignalEntries", int32_t(1), true);
    statistic.SetParameter("SA_StatisticSignalIndex1", int32_t(2), true);
    statistic.SetParameter("SA_StatisticSignalName1", XJStringA("Distance1"), true);
    statistic.SetParameter("SA_StatisticDepth1", int32_t(100), true);
    s->m_Answers.push_back({"Get_StatisticSignal", statistic});

    XJStringA text;
    ASSERT_TRUE(s->AddMasterSignalTable(text, nullptr)) << Error();
    std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 3u) << text.c_str();
    EXPECT_EQ(CountWith(lines, "S_Command=\"Reset_MasterSignal\" SP_MasterSignal=-1"), 2);
    EXPECT_NE(lines[2].find("S_Command=\"Set_MasterSignal\" SP_MasterSignal=4"), std::string::npos) << lines[2];

    text.Empty();
    ASSERT_TRUE(s->AddStatisticSignalTable(text, nullptr)) << Error();
    lines = Lines(text);
    ASSERT_EQ(lines.size(), 4u) << text.c_str();
    EXPECT_EQ(CountWith(lines, "SP_StatisticSignal=-1"), 3);
    EXPECT_EQ(CountWith(lines, "SP_StatisticDepth=0"), 3);
    EXPECT_NE(lines[3].find("SP_StatisticSignal=2"), std::string::npos) << lines[3];
    EXPECT_NE(lines[3].find("SP_StatisticDepth=100"), std::string::npos) << lines[3];
}

TEST_F(VQSetupTablesOnPty, MaterialTableChoosesTheEditByAbbeNumber)
{
    VQTableTestSensor* s = OpenTables(29);
    ParamExchange table;
    table.SetParameter("SA_MaterialTableCount", int32_t(2), true);
    table.SetParameter("SA_MaterialName1", XJStringA("Glass"), true);
    table.SetParameter("SA_AbbeNumber_vd1", 64.2, true);
    table.SetParameter("SA_RefractiveIndex_nd1", 1.5168, true);
    table.SetParameter("SA_MaterialName2", XJStringA("Water"), true);
    table.SetParameter("SA_AbbeNumber_vd2", 0.0, true);
    table.SetParameter("SA_RefractiveIndex_nF2", 1.337, true);
    table.SetParameter("SA_RefractiveIndex_nC2", 1.331, true);
    s->m_Answers.push_back({"Get_MaterialTable", table});

    XJStringA text;
    ASSERT_TRUE(s->AddMaterialTable_QNV(text, nullptr)) << Error();
    std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 5u) << text.c_str();
    EXPECT_EQ(lines[1], "# Material Table");
    EXPECT_EQ(lines[2], "S_Command=\"Clear_MaterialTable\" ");
    EXPECT_NE(lines[3].find("S_Command=\"Edit_Material_Abbe\""), std::string::npos) << lines[3];
    EXPECT_NE(lines[3].find("SP_AbbeNumber_vd="), std::string::npos) << lines[3];
    EXPECT_NE(lines[4].find("S_Command=\"Edit_Material_Nx\""), std::string::npos) << lines[4];
    EXPECT_NE(lines[4].find("SP_RefractiveIndex_nF="), std::string::npos) << lines[4];
    EXPECT_NE(lines[4].find("SP_RefractiveIndex_nC="), std::string::npos) << lines[4];

    // Clearing deletes material by material.
    const size_t mark = m_Sim.Commands().size();
    ParamExchange clear;
    ASSERT_EQ(Run("Clear_MaterialTable", clear), ERR_NOERROR) << Error();
    EXPECT_EQ(SentSince(mark), (std::vector<std::string>{"MATERIALTABLE\r\n", "MATERIALDELETE \"Glass\"\r\n",
                                                         "MATERIALDELETE \"Water\"\r\n"}));

    // A failing read leaves only the error comment.
    m_Sim.SetEntry("error", "MATERIALTABLE", "E201 busy");
    text.Empty();
    EXPECT_FALSE(s->AddMaterialTable_QNV(text, nullptr));
    lines = Lines(text);
    ASSERT_EQ(lines.size(), 1u) << text.c_str();
    EXPECT_EQ(lines[0].find("# !!ERROR!! Command \"Get_MaterialTable\""), 0u) << lines[0];
}

TEST_F(VQSetupTablesOnPty, ImportSendsKeywordsThenTheTextWithTheDefaultTimeout)
{
    OpenTables(56);
    m_Sim.SetEntry("raw", "ECHO", "ECHO\r\n->");
    const size_t mark = m_Sim.Commands().size();
    ParamExchange p;
    p.SetParameter("SP_ForceOverwrite", int32_t(1), true);
    p.SetParameter("SP_ApplyImmediately", int32_t(0), true);
    p.SetParameter("SP_ImportData", XJStringA("ECHO ON\r\n"), true);
    p.SetParameter("CP_ShowTimeouts", int32_t(1), true);
    ASSERT_EQ(Run("Import_Parameters", p), ERR_NOERROR) << Error();
    EXPECT_EQ(SentSince(mark), (std::vector<std::string>{"IMPORT FORCE\r\n", "ECHO ON\r\n"}));
    EXPECT_DOUBLE_EQ(VqpDouble(p, "CA_CompleteSensorAnswerTimeout"), 500.0);
    EXPECT_NE(VqpDouble(p, "CA_RestSensorAnswerTimeout"), -12345.0);

    // A missing text sends nothing.
    const size_t before = m_Sim.Commands().size();
    ParamExchange missing;
    missing.SetParameter("SP_ForceOverwrite", int32_t(0), true);
    missing.SetParameter("SP_ApplyImmediately", int32_t(0), true);
    EXPECT_EQ(Run("Import_Parameters", missing), ERR_NOT_FOUND);
    EXPECT_EQ(m_Sim.Commands().size(), before);
}

}  // namespace
