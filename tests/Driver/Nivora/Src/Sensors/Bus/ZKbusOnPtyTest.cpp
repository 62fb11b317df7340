// The bus sensor's command cycle and block reading against a simulated bus
// sensor on a pseudo-terminal: telegram exchanges, answer faults, reading
// every block, the configuration-parameter list, the driver settings.
#include "ZKbusTestSupport.h"

#include "Src/Sensors/Bus/Blocks/ConfParamBlock.h"
#include "Src/Sensors/Bus/Blocks/ElecFixBlock.h"
#include "Src/Sensors/Bus/Blocks/ManageBlock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ZKbusTest;

// A sensor listing 10h 13h 20h 50h 80h C0h C8h: two sensor pages, a
// version-3 ElecFixBlock (14 bytes) and three configuration parameters.
std::vector<img::MapBlock> AllBlocksSensor(uint8 elecFixVersion = 3, uint8 endian = 0)
{
    img::Manage manage;
    manage.endian = endian;
    manage.blocks = {0x10, 0x13, 0x20, 0x50, 0x80, 0xC0, 0xC8};
    img::Sensor front;
    front.pageMax = 2;
    front.name = "Front";
    img::Sensor back = front;
    back.page = 2;
    back.name = "Back";
    img::ElecFix fix;
    fix.version = elecFixVersion;
    img::ConfDescr descr;
    descr.entries = {img::ConfEntry{"Gain", 1, 16, 5, 4, 0, 0, 1000}, img::ConfEntry{"Limit", 2, 16, 2, 2, 2, 0, 500},
                     img::ConfEntry{"Mode", 3, 16, 0, 1, 0, 0, 3}};
    img::ConfParam param;
    param.data = {0x10, 0x00, 0x00, 0x00, 0x20, 0x01, 0xEE, 0xEE, 0x03};
    return {{0x10, 1, img::ManageImage(manage)},   {0x20, 1, img::SensorImage(front)},
            {0x20, 2, img::SensorImage(back)},     {0x50, 1, img::ElecFixImage(fix)},
            {0xC0, 1, img::ConfDescrImage(descr)}, {0xC8, 1, img::ConfParamImage(param)}};
}

class BusCommands : public BusOnPty {};

TEST_F(BusCommands, ReadAllBlocksReadsEachListedBlockOnceAndFillsTheParameters)
{
    Start(AllBlocksSensor());
    ASSERT_EQ(0, Open(false)) << ErrorText(*m_Sensor);
    m_Sim.ClearRequests();
    ParamExchange p = Command("Read_AllBlocks");
    ASSERT_EQ(0, Run(p)) << ErrorText(*m_Sensor);

    const std::vector<std::string> expected = {
        "read 10:0+74", "read 10:74+7", "read 20:0+104", "readpage 20:0+104 p2", "read 50:0+32",
        "read c0:0+8",  "read c0:8+84", "read c8:0+4",   "read c8:4+9",
    };
    EXPECT_EQ(expected, Described(m_Sim.Requests()));
    EXPECT_TRUE(m_Sensor->m_DiagnosticSupported);
    EXPECT_TRUE(m_Sensor->m_ValueReadSupported);

    // Offsets follow size and pad bytes of the parameters before.
    const std::vector<ConfigParameter>& list = m_Sensor->m_ConfigParameters;
    ASSERT_EQ(3u, list.size());
    EXPECT_EQ(0, list[0].Offset);
    EXPECT_EQ(4, list[1].Offset);
    EXPECT_EQ(8, list[2].Offset);
    EXPECT_EQ(0xC8, list[1].BlockIdx);
    EXPECT_EQ("Limit", Str(list[1].ParameterName));
    EXPECT_EQ((std::vector<uint8>{0x10, 0, 0, 0}), list[0].Value);
    EXPECT_EQ((std::vector<uint8>{0x20, 0x01}), list[1].Value);
    EXPECT_EQ((std::vector<uint8>{0x03}), list[2].Value);

    // Measurement values: one per sensor page, then State and Counter.
    ASSERT_EQ(4u, m_Sensor->m_MeasValues.size());
    EXPECT_EQ(0x2002, m_Sensor->m_MeasValues[1].ParameterID);
    EXPECT_EQ("Back", Str(m_Sensor->m_MeasValues[1].ParameterName));
    EXPECT_EQ("State", Str(m_Sensor->m_MeasValues[2].ParameterName));
    EXPECT_EQ(33, m_Sensor->m_MeasValues[3].ParameterID);

    // The version-3 answer of 14 bytes set the layout: the next read asks for 14.
    ElecFixBlock* fix = m_Sensor->FindBlockOf<ElecFixBlock>(0x50, 1);
    ASSERT_NE(fix, nullptr);
    EXPECT_EQ(14, fix->FixLength(0));
    m_Sim.ClearRequests();
    ParamExchange errorOut;
    EXPECT_EQ(fix, m_Sensor->ReadElecFixBlock(errorOut, nullptr));
    EXPECT_EQ(std::vector<std::string>{"read 50:0+14"}, Described(m_Sim.Requests()));
}

TEST_F(BusCommands, ABlockOfVersionZeroIsReportedAndKept)
{
    Start(AllBlocksSensor(0));
    ASSERT_EQ(0, Open(false)) << ErrorText(*m_Sensor);
    ParamExchange p = Command("Read_AllBlocks");
    ASSERT_EQ(0, Run(p)) << ErrorText(*m_Sensor);
    EXPECT_EQ("Block 0x50, Page 1: Sensor block version must not be 0", StringParam(p, "SA_BlockVersionMismatch"));
    EXPECT_NE(m_Sensor->FindBlockOf<ElecFixBlock>(0x50, 1), nullptr);
}

TEST_F(BusCommands, ABigEndianSensorIsRefusedAndLeavesNoManageBlock)
{
    // Detection reads the manage block: the open fails.
    Start(AllBlocksSensor(3, 1));
    EXPECT_EQ(ERR_CANNOT_OPEN, Open(false));
    EXPECT_NE(std::string::npos, ErrorText(*m_Sensor).find("ZKbus::ReadManageBlock, Only sensors with little endian "
                                                           "are currently supported"))
        << ErrorText(*m_Sensor);
    EXPECT_EQ(m_Sensor->FindBlock(0x10, 1, false), nullptr);
}

TEST_F(BusCommands, AnswerFaultsBecomeTheErrorsOfTheirCheck)
{
    Start(AllBlocksSensor());
    ASSERT_EQ(0, Open(false)) << ErrorText(*m_Sensor);
    struct Case {
        const char* name;
        Sim::Fault fault;
        int32 minLength;
        ERR_CODE code;
        const char* text;
        int32 dataBytes;
        int32 errorNumber;
    };
    auto fault = [](Sim::FaultKind kind, uint8 fc = 0, int dataLength = 0) {
        Sim::Fault f;
        f.kind = kind;
        f.service = Sim::Service::Read;
        f.functionCode = fc;
        f.dataLength = dataLength;
        return f;
    };
    const Case cases[] = {
        {"block not available", fault(Sim::FaultKind::FunctionCode, 0x10), -1, ERR_SENSOR_ANSWER_ERROR,
         "DPV1_Read (SD1): FC_Err_BNr (0x10), Block not available", -1, 16},
        {"busy, no data", fault(Sim::FaultKind::FunctionCode, 0x0A), -1, 0, nullptr, 0, -12345},
        {"100 of 104", fault(Sim::FaultKind::ShortData, 0, 100), -1, ERR_UNKNOWN_SENSOR_ANSWER,
         "DPV1_Read (SD2): Sensor answer length 100 does not match requested length 104!", -1, -12345},
        {"100 of 104, 100 accepted", fault(Sim::FaultKind::ShortData, 0, 100), 100, 0, nullptr, 100, -12345},
        {"checksum", fault(Sim::FaultKind::BadChecksum), -1, ERR_UNKNOWN_SENSOR_ANSWER,
         "DPV1_Read (SD2): Wrong checksum at sensor answer", -1, -12345},
        {"no start delimiter", fault(Sim::FaultKind::Garbled), -1, ERR_TIMEOUT_READING_FROM_SENSOR,
         "Timeout while waiting for rest of answer", -1, -12345},
        {"FC_Ok without diagnostic bit", fault(Sim::FaultKind::FunctionCode, 0x00), -1, ERR_SENSOR_ANSWER_ERROR,
         "DPV1_Read (SD1): FC_Ok (0x00), No error code but error telegram received", -1, -12345},
        {"no answer", fault(Sim::FaultKind::Silent), -1, ERR_TIMEOUT_READING_FROM_SENSOR, "Waiting for first byte", -1,
         -12345},
    };
    for (const Case& c : cases) {
        m_Sim.ClearFaults();
        m_Sim.AddFault(c.fault);
        ParamExchange p = Command("DPV1_Read");
        p.SetParameter("SP_BlockNumber", int32_t(0x20), true);
        p.SetParameter("SP_BlockIndex", int32_t(0), true);
        p.SetParameter("SP_BlockLength", int32_t(104), true);
        p.SetParameter("CP_SensorAnswerTimeout", 300.0, true);
        // The answers that come get the margin of a loaded machine.
        SimAnswerMargin(*m_Sensor, c.code != ERR_TIMEOUT_READING_FROM_SENSOR);
        if (c.minLength >= 0) {
            p.SetParameter("CP_MinLength", c.minLength, true);
        }
        EXPECT_EQ(c.code, Run(p)) << c.name << ": " << ErrorText(*m_Sensor);
        if (c.text) {
            EXPECT_NE(std::string::npos, ErrorText(*m_Sensor).find(c.text)) << c.name << ": " << ErrorText(*m_Sensor);
        }
        if (c.dataBytes >= 0) {
            const ParamExchange::Entry* data = p.FindParameter("SA_BlockData", ParamExchange::STRING);
            ASSERT_NE(data, nullptr) << c.name;
            EXPECT_EQ(c.dataBytes, data->m_StringValue.GetLength()) << c.name;
        }
        EXPECT_EQ(c.errorNumber, IntParam(p, "SA_ErrorNumber")) << c.name;
        m_Sensor->m_SensorErrorMsg.Clear();
    }

    // A status answer with the diagnostic bit and an address answered by E5h succeed.
    m_Sim.ClearFaults();
    Sim::Fault diagnostic;
    diagnostic.kind = Sim::FaultKind::FunctionCode;
    diagnostic.service = Sim::Service::FdlStatus;
    diagnostic.functionCode = 0x80;
    m_Sim.AddFault(diagnostic);
    ParamExchange status = Command("FDL_Status");
    status.SetParameter("SP_SensorAddress", int32_t(126), true);
    EXPECT_EQ(0, Run(status)) << ErrorText(*m_Sensor);
    EXPECT_EQ(1, IntParam(status, "SA_DiagnosticBit"));
    EXPECT_EQ(126, IntParam(status, "SA_SensorAddress"));
    ParamExchange address = Command("Set_RS485Address");
    address.SetParameter("SP_SensorAddress", int32_t(126), true);
    EXPECT_EQ(0, Run(address)) << ErrorText(*m_Sensor);
    EXPECT_EQ(nullptr, address.FindParameter("SA_FunctionCode"));
}

TEST_F(BusCommands, WritesThatDoNotFitAreRefusedBeforeAnythingIsSent)
{
    Start(AllBlocksSensor());
    ASSERT_EQ(0, Open(false)) << ErrorText(*m_Sensor);
    m_Sim.ClearRequests();
    struct Case {
        const char* command;
        int32 length;
        size_t bytes;
        const char* text;
    };
    const Case cases[] = {
        {"DPV1_Write", 4, 3, "Parameter SP_BlockData has invalid length!"},
        {"DPV1_Write", 247, 247, "Parameter 'SP_BlockLength' (247) is out of range (0 - 246)!"},
        {"DPV1_WritePage", 246, 246, "Parameter 'SP_BlockLength' (246) is out of range (0 - 245)!"},
    };
    for (const Case& c : cases) {
        ParamExchange p = Command(c.command);
        p.SetParameter("SP_BlockNumber", int32_t(0xF8), true);
        p.SetParameter("SP_BlockIndex", int32_t(0), true);
        p.SetParameter("SP_BlockPage", int32_t(2), true);
        p.SetParameter("SP_BlockLength", c.length, true);
        SetBytes(p, "SP_BlockData", std::vector<uint8>(c.bytes, 0x5A));
        EXPECT_EQ(ERR_WRONG_PARAMETER, Run(p)) << c.command << " " << c.length;
        EXPECT_NE(std::string::npos, ErrorText(*m_Sensor).find(c.text)) << ErrorText(*m_Sensor);
        m_Sensor->m_SensorErrorMsg.Clear();
    }
    EXPECT_TRUE(m_Sim.Requests().empty());
}

TEST_F(BusCommands, DescriptionsLongerThanOneTelegramGiveNoParameters)
{
    // 9 entries are 252 bytes: more than the 246 one answer carries.
    std::vector<img::MapBlock> blocks = AllBlocksSensor();
    img::ConfDescr descr;
    for (uint16 i = 0; i < 9; ++i) {
        descr.entries.push_back(img::ConfEntry{"P" + std::to_string(i), i, 16, 0, 1, 0, 0, 1});
    }
    blocks[4].bytes = img::ConfDescrImage(descr);
    Start(blocks);
    ASSERT_EQ(0, Open(false)) << ErrorText(*m_Sensor);
    m_Sim.ClearRequests();
    ParamExchange p = Command("Read_AllBlocks");
    ASSERT_EQ(0, Run(p)) << ErrorText(*m_Sensor);
    for (const Sim::Request& r : m_Sim.Requests()) {
        EXPECT_FALSE(r.block == 0xC0 && r.index == 8) << Describe(r);
    }
    EXPECT_TRUE(m_Sensor->m_ConfigParameters.empty());
}

TEST_F(BusCommands, ValuesBeyondOneTelegramAreNotAskedAndNothingIsCopiedPastTheData)
{
    // Two description pages put 260 value bytes on one value page: more than
    // one answer carries, so the page's values are not asked for.
    std::vector<img::MapBlock> blocks = AllBlocksSensor();
    img::ConfDescr first;
    first.pageMax = 2;
    for (uint16 i = 0; i < 8; ++i) {
        first.entries.push_back(img::ConfEntry{"Table" + std::to_string(i), i, 16, 0, 30, 0, 0, 255});
    }
    img::ConfDescr second;
    second.page = 2;
    second.pageMax = 2;
    second.entries = {img::ConfEntry{"Tail", 8, 16, 0, 20, 0, 0, 255}};
    blocks[4].bytes = img::ConfDescrImage(first);
    blocks.push_back({0xC0, 2, img::ConfDescrImage(second)});
    img::ConfParam param;
    param.data = std::vector<uint8>(260, 0x11);
    blocks[5].bytes = img::ConfParamImage(param);
    Start(blocks);
    ASSERT_EQ(0, Open(false)) << ErrorText(*m_Sensor);
    m_Sim.ClearRequests();
    ParamExchange p = Command("Read_AllBlocks");
    EXPECT_EQ(ERR_WRONG_PARAMETER, Run(p));
    EXPECT_NE(std::string::npos, ErrorText(*m_Sensor).find("ZKbus::FillConfigParameter, Config parameter Table0 (0) "
                                                           "lies outside the 0 data bytes of block 0xc8, Page 1"))
        << ErrorText(*m_Sensor);
    for (const Sim::Request& r : m_Sim.Requests()) {
        EXPECT_FALSE(r.block == 0xC8 && r.index > 0) << Describe(r);
    }
    const ConfParamBlock* block = m_Sensor->FindBlockOf<ConfParamBlock>(0xC8, 1);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->ConfParamData().empty());
}

TEST_F(BusCommands, PadBytesInFrontOfTheValuesAreReadAndDropped)
{
    std::vector<img::MapBlock> blocks = AllBlocksSensor();
    img::ConfDescr descr;
    descr.version = 1;
    descr.padBytes = 2;
    descr.entries = {img::ConfEntry{"Gain", 1, 16, 5, 4, 0, 0, 0}, img::ConfEntry{"Mode", 3, 16, 0, 1, 0, 0, 3}};
    blocks[4].bytes = img::ConfDescrImage(descr);
    img::ConfParam param;
    param.version = 1;
    param.data = {0xEE, 0xEE, 0x01, 0x02, 0x03, 0x04, 0x05};
    blocks[5].bytes = img::ConfParamImage(param);
    Start(blocks);
    ASSERT_EQ(0, Open(true)) << ErrorText(*m_Sensor);
    const std::vector<ConfigParameter>& list = m_Sensor->m_ConfigParameters;
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ((std::vector<uint8>{1, 2, 3, 4}), list[0].Value);
    EXPECT_EQ((std::vector<uint8>{5}), list[1].Value);
}

TEST_F(BusCommands, DriverSettingsAreCheckedBeforeAnyIsTaken)
{
    Start(AllBlocksSensor());
    ASSERT_EQ(0, Open(false)) << ErrorText(*m_Sensor);
    ParamExchange refused = Command("Use_Defaults");
    refused.SetParameter("IP_SourceAddress", int32_t(5), true);
    refused.SetParameter("IP_SensorAddress", int32_t(0), true);
    EXPECT_EQ(ERR_WRONG_PARAMETER, Run(refused));
    m_Sensor->m_SensorErrorMsg.Clear();
    ParamExchange settings = Command("Get_DrvSetting");
    ASSERT_EQ(0, Run(settings)) << ErrorText(*m_Sensor);
    EXPECT_EQ(1, IntParam(settings, "IA_SourceAddress"));
    EXPECT_EQ(126, IntParam(settings, "IA_SensorAddress"));
    EXPECT_EQ(0, IntParam(settings, "CA_BootloaderActive"));

    // A new source address goes into every later telegram.
    ParamExchange taken = Command("Use_Defaults");
    taken.SetParameter("IP_SourceAddress", int32_t(5), true);
    ASSERT_EQ(0, Run(taken)) << ErrorText(*m_Sensor);
    m_Sim.ClearRequests();
    ParamExchange status = Command("FDL_Status");
    status.SetParameter("SP_SensorAddress", int32_t(126), true);
    ASSERT_EQ(0, Run(status)) << ErrorText(*m_Sensor);
    ASSERT_EQ(1u, m_Sim.Requests().size());
    EXPECT_EQ(5, m_Sim.Requests()[0].source);
}

TEST_F(BusCommands, UnknownCommandsAreNamed)
{
    Start(AllBlocksSensor());
    ASSERT_EQ(0, Open(false)) << ErrorText(*m_Sensor);
    ParamExchange p = Command("Get_Nothing");
    EXPECT_EQ(ERR_UNKNOWN_SENSOR_COMMAND, Run(p));
    EXPECT_NE(std::string::npos, ErrorText(*m_Sensor).find("ZKbus::BuildCommand, Get_Nothing"));
}

}  // namespace
