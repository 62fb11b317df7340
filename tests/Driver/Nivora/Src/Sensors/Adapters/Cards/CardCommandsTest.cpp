// The command encodings of the card device objects as pure functions, and
// the parts of the objects that need no card: frame search, value reading,
// answers and the parameter application.
#include "Src/Sensors/Adapters/Cards/CardCommands.h"
#include "Src/Sensors/Adapters/Cards/PCICardQJ8662.h"
#include "Src/Sensors/Adapters/Cards/PCICardQJ8669.h"
#include "Src/Sensors/Adapters/Cards/USBAdapterQJ8669.h"

#include "Src/Drivers/QJ8662Registers.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace CardCommands;

const Row& UsbRow(SCmd_t index)
{
    return *FindRow(kUSBAdapterQJ8669Rows, kUSBAdapterQJ8669RowCount, index);
}
const Row& QJ8662Row(SCmd_t index)
{
    return *FindRow(kPCICardQJ8662Rows, kPCICardQJ8662RowCount, index);
}
const Row& QJ8669Row(SCmd_t index)
{
    return *FindRow(kPCICardQJ8669Rows, kPCICardQJ8669RowCount, index);
}

std::vector<uint8> Bytes(const XJBinaryBuffer& b)
{
    const uint8* p = reinterpret_cast<const uint8*>(b.c_str());
    return std::vector<uint8>(p, p + b.GetLength());
}

void PutDouble(std::vector<uint8>& out, double v)
{
    uint64 u = 0;
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i) {
        out.push_back(uint8(u >> (8 * i)));
    }
}

void PutInt(std::vector<uint8>& out, uint32 v)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(uint8(v >> (8 * i)));
    }
}

XJBinaryBuffer Buffer(const std::vector<uint8>& bytes)
{
    XJBinaryBuffer b;
    b.Assign(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
    return b;
}

std::string Text(const ErrorMsg& err)
{
    return err.m_ErrorText.c_str();
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A device object of the given type code, made by the factory.
struct Object {
    explicit Object(int32 type) : sensor(ZKSensor::CreateSensor(type)) {}
    ~Object() { CloseAndDeleteSensor(sensor); }
    template <class T>
    T& As()
    {
        return *dynamic_cast<T*>(sensor);
    }
    ZKSensor* sensor;
};

TEST(CardBlocks, TimerFrequencyIsFortyLittleEndianBytes)
{
    ParamExchange p;
    p.SetParameter("SP_TimerNumber", int32_t(1), true);
    p.SetParameter("SP_TimerFrequency", 1000.0, true);
    p.SetParameter("SP_TimerRatio", 0.5, true);
    ErrorMsg err;
    XJBinaryBuffer block;
    ASSERT_EQ(BuildBlock(QJ8662Row(17), p, err, block), 0) << Text(err);
    std::vector<uint8> expected = {0x11, 0, 0, 0, 0x01, 0, 0, 0};
    PutDouble(expected, 1000.0);
    PutDouble(expected, 0.5);
    PutDouble(expected, 0.0);
    PutDouble(expected, 0.0);
    EXPECT_EQ(Bytes(block), expected);
    EXPECT_EQ(BlockBytes(QJ8662Row(17)), 40);

    // Numbered parameters go in ascending order, answer placeholders as zeros.
    ParamExchange txd;
    for (int i = 0; i < 4; ++i) {
        txd.SetParameter(XJStringA::FormatS("SP_TxDChannel%d", i).c_str(), int32_t(i - 1), true);
    }
    ASSERT_EQ(BuildBlock(UsbRow(50), txd, err, block), 0) << Text(err);
    std::vector<uint8> txdBytes;
    for (uint32 v : {50u, 0xFFFFFFFFu, 0u, 1u, 2u}) {
        PutInt(txdBytes, v);
    }
    EXPECT_EQ(Bytes(block), txdBytes);
    ASSERT_EQ(BuildBlock(UsbRow(35), txd, err, block), 0);
    EXPECT_EQ(block.GetLength(), 36);
    ASSERT_EQ(BuildBlock(QJ8669Row(16), txd, err, block), 0);
    EXPECT_EQ(Bytes(block), (std::vector<uint8>{16, 0, 0, 0}));
}

TEST(CardBlocks, RangesAndMissingParameters)
{
    struct Case {
        const char* name;
        const Row& row;
        std::vector<std::pair<const char*, int32>> ints;
        std::vector<std::pair<const char*, double>> doubles;
        ERR_CODE code;
        const char* text;
    };
    const Case cases[] = {
        {"gate channel 5",
         UsbRow(16),
         {{"SP_GateChannel", 5}, {"SP_ActivateGate", 1}},
         {},
         ERR_WRONG_PARAMETER,
         "Parameter 'SP_GateChannel' (5) is out of range (0 - 4)!"},
        {"gate flag missing",
         UsbRow(16),
         {{"SP_GateChannel", 1}},
         {},
         ERR_NOT_FOUND,
         "Parameter 'SP_ActivateGate' is missing!"},
        {"usb sync master 4", UsbRow(19), {{"SP_SensorChannel", 0}, {"SP_SyncMasterChannel", 4}}, {}, 0, nullptr},
        {"usb sync master 5",
         UsbRow(19),
         {{"SP_SensorChannel", 0}, {"SP_SyncMasterChannel", 5}},
         {},
         ERR_WRONG_PARAMETER,
         "Parameter 'SP_SyncMasterChannel' (5) is out of range (-1 - 4)!"},
        {"rs422 732", UsbRow(30), {{"SP_RS422Baudrate", 732}}, {}, ERR_WRONG_PARAMETER, "(732) is out of range"},
        {"rs422 733", UsbRow(30), {{"SP_RS422Baudrate", 733}}, {}, 0, nullptr},
        {"usb timer 3", UsbRow(18), {{"SP_TimerNumber", 3}}, {}, ERR_WRONG_PARAMETER, "(3) is out of range (1 - 2)!"},
        {"card timer 4",
         QJ8662Row(17),
         {{"SP_TimerNumber", 4}},
         {{"SP_TimerFrequency", 10.0}, {"SP_TimerRatio", 0.5}},
         ERR_WRONG_PARAMETER,
         "Parameter 'SP_TimerNumber' (4) is out of range (1 - 3)!"},
        {"card ratio 2",
         QJ8662Row(17),
         {{"SP_TimerNumber", 1}},
         {{"SP_TimerFrequency", 10.0}, {"SP_TimerRatio", 2.0}},
         ERR_WRONG_PARAMETER,
         "Parameter 'SP_TimerRatio' (2.000000) is out of range (0.000000 - 1.000000)!"},
        {"card sync off", QJ8662Row(18), {{"SP_SensorChannel", 5}, {"SP_SyncMasterChannel", -1}}, {}, 0, nullptr},
        {"card sync 12",
         QJ8662Row(18),
         {{"SP_SensorChannel", 5}, {"SP_SyncMasterChannel", 12}},
         {},
         ERR_WRONG_PARAMETER,
         "(12) is out of range (-1 - 11)!"},
        {"int given as double", QJ8662Row(96), {}, {{"SP_EncoderNumber", 6.0}}, ERR_WRONG_PARAMETER, nullptr},
    };
    for (const Case& c : cases) {
        ParamExchange p;
        for (const auto& i : c.ints) {
            p.SetParameter(i.first, i.second, true);
        }
        for (const auto& d : c.doubles) {
            p.SetParameter(d.first, d.second, true);
        }
        ErrorMsg err;
        XJBinaryBuffer block;
        EXPECT_EQ(BuildBlock(c.row, p, err, block), c.code) << c.name;
        EXPECT_EQ(err.GetErrorCode(), c.code) << c.name;
        if (c.text) {
            EXPECT_NE(Text(err).find(c.text), std::string::npos) << c.name << ": " << Text(err);
            EXPECT_NE(Text(err).find("ParamExchange::ExtractParameter"), std::string::npos) << c.name;
        }
        // The block is complete whatever was refused.
        EXPECT_EQ(block.GetLength(), BlockBytes(c.row)) << c.name;
    }
}

TEST(CardBlocks, FirstErrorWinsAndValuesAreClamped)
{
    ParamExchange p;
    p.SetParameter("SP_GateChannel", int32_t(9), true);
    ErrorMsg err;
    XJBinaryBuffer block;
    EXPECT_EQ(BuildBlock(UsbRow(16), p, err, block), ERR_WRONG_PARAMETER);
    EXPECT_NE(Text(err).find("SP_GateChannel"), std::string::npos);
    EXPECT_EQ(Text(err).find("SP_ActivateGate"), std::string::npos);
    std::vector<uint8> expected;
    for (uint32 v : {16u, 4u, 0u}) {
        PutInt(expected, v);
    }
    EXPECT_EQ(Bytes(block), expected);
}

TEST(CardBlocks, ReturnedBlockSetsTheAnswersAndAShortOneNothing)
{
    const Row& row = UsbRow(35);
    std::vector<uint8> bytes;
    PutInt(bytes, 35);
    for (uint32 v = 1; v <= 8; ++v) {
        PutInt(bytes, v * 1000);
    }
    ParamExchange p;
    ErrorMsg err;
    ASSERT_EQ(ReadBlock(row, Buffer(bytes), p, err, "here"), 0);
    EXPECT_EQ(p.FindParameter("SA_SensorChannelBaudrate1")->GetInt(), 1000);
    EXPECT_EQ(p.FindParameter("SA_SensorChannelRealBaudrate1")->GetInt(), 2000);
    EXPECT_EQ(p.FindParameter("SA_SensorChannelRealBaudrate4")->GetInt(), 8000);

    bytes.pop_back();
    ParamExchange shortAnswer;
    EXPECT_EQ(ReadBlock(row, Buffer(bytes), shortAnswer, err, "here"), ERR_SENSOR_ANSWER_TOO_SHORT);
    EXPECT_EQ(shortAnswer.GetParameterCount(), 0);

    // Sent words are skipped, doubles read as doubles.
    std::vector<uint8> timer;
    PutInt(timer, 17);
    PutInt(timer, 2);
    PutDouble(timer, 10.0);
    PutDouble(timer, 0.5);
    PutDouble(timer, 9.75);
    PutDouble(timer, 0.25);
    ParamExchange t;
    ErrorMsg terr;
    ASSERT_EQ(ReadBlock(UsbRow(17), Buffer(timer), t, terr, "here"), 0);
    EXPECT_EQ(t.GetParameterCount(), 2);
    EXPECT_DOUBLE_EQ(t.FindParameter("SA_RealFrequency")->GetDouble(), 9.75);
    EXPECT_DOUBLE_EQ(t.FindParameter("SA_RealRatio")->GetDouble(), 0.25);
}

// Every command of the card object fits the block its interface expects.
TEST(CardBlocks, QJ8662RowsMatchTheInterfaceLayouts)
{
    for (size_t i = 0; i < kPCICardQJ8662RowCount; ++i) {
        const Row& row = kPCICardQJ8662Rows[i];
        if (row.index == kGetDrvSetting || row.index == kUseDefaults) {
            continue;
        }
        const QJ8662::RegisterCommand* layout = QJ8662::FindRegisterCommand(row.index);
        ASSERT_NE(layout, nullptr) << row.command;
        EXPECT_STREQ(layout->name, row.command);
        EXPECT_EQ(BlockBytes(row), QJ8662::RegisterCommandBytes(*layout)) << row.command;
    }
}

TEST(QJ8669CardText, CommandsAndAnswers)
{
    struct Case {
        SCmd_t index;
        std::vector<std::pair<const char*, int32>> params;
        std::string text;
    };
    const Case cases[] = {
        {22, {}, "22" + std::string(16, ' ')},
        {80, {}, "80" + std::string(16, ' ')},
        {25, {{"SP_SensorChannel", 1}, {"SP_SyncMasterChannel", 0}}, "25 1 0"},
        {23, {{"SP_LoadReg", 513}}, "23 513"},
        {34, {{"SP_SensorReset12", 1}}, "34 1"},
        {16, {}, "16"},
    };
    for (const Case& c : cases) {
        ParamExchange p;
        for (const auto& v : c.params) {
            p.SetParameter(v.first, v.second, true);
        }
        ErrorMsg err;
        XJStringA text;
        ASSERT_EQ(BuildQJ8669Text(QJ8669Row(c.index), p, err, text), 0) << c.index << Text(err);
        EXPECT_EQ(std::string(text.c_str()), c.text) << c.index;
    }
    ParamExchange p;
    p.SetParameter("SP_LoadReg", int32_t(65536), true);
    ErrorMsg err;
    XJStringA text;
    EXPECT_EQ(BuildQJ8669Text(QJ8669Row(23), p, err, text), ERR_WRONG_PARAMETER);

    struct Answer {
        const char* text;
        bool parsed;
        int32 index;
        int32 value;
    };
    const Answer answers[] = {
        {"22 1234", true, 22, 1234}, {" 22 \t -7 \r\nnext", false, 0, 0},
        {"33 1\r\n", true, 33, 1},   {"99 5", true, 99, 5},
        {"", false, 0, 0},           {"22", false, 0, 0},
        {" 5", false, 0, 0},         {"x1 5", false, 0, 0},
        {"22 12ab", false, 0, 0},
    };
    for (const Answer& a : answers) {
        int32 index = 0;
        int32 value = 0;
        EXPECT_EQ(ParseQJ8669Answer(a.text, index, value), a.parsed) << a.text;
        if (a.parsed) {
            EXPECT_EQ(index, a.index) << a.text;
            EXPECT_EQ(value, a.value) << a.text;
        }
    }
    EXPECT_STREQ(QJ8669AnswerName(22), "SA_LatchReg");
    EXPECT_EQ(QJ8669AnswerName(99), nullptr);
}

TEST(CardValues, ADCToVoltsByRangeCode)
{
    struct Case {
        int32 code;
        int32 raw;
        double volts;
    };
    const Case cases[] = {
        {3, 0, -10.0},
        {3, 65535, 10.0},
        {3, 32768, 20.0 * 32768 / 65535 - 10.0},
        {0, 32768, 2.5000381475547417},
        {1, 65535, 10.0},
        {2, 0, -5.0},
        {2, 65535, 5.0},
        {4, 1234, 1234.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ADCToVolts(c.code, c.raw), c.volts, 1e-12) << c.code << " " << c.raw;
    }
}

// Tagged words: the tag is the word's place in the frame (modulo 7); the
// adapter keeps it in the low byte and steps 8 bytes after a mismatch, the
// card keeps it in the high byte and steps 2.
TEST(CardFrames, SearchAndValuesOfTaggedWords)
{
    Object usb(36);
    usb.As<USBAdapterQJ8669>().m_ChannelNumber.store(4);
    // Words: tags 1, 0, 0, 0, 0 with data 0x10 .. 0x14 in the high byte.
    const uint8 usbBytes[] = {1, 0x10, 0, 0x11, 0, 0x12, 0, 0x13, 0, 0x14};
    int32 pos = 0;
    ASSERT_TRUE(usb.sensor->CheckFrameStart(usbBytes, int32(sizeof usbBytes), pos));
    EXPECT_EQ(pos, 8);
    double companion = 0.0;
    EXPECT_EQ(usb.sensor->ExtractRawValue(usbBytes, pos, 0, companion), 0x14);
    EXPECT_EQ(pos, 10);
    pos = 0;
    EXPECT_FALSE(usb.sensor->CheckFrameStart(nullptr, 0, pos));

    Object card(22);
    PCICardQJ8662& qj = card.As<PCICardQJ8662>();
    qj.m_ChannelNumber.store(PCICardQJ8662::Ch_Encoder1);
    // A stray word, then an encoder frame with data 1, 2, 0, 0.
    const uint8 encoder[] = {0x77, 0x43, 1, 0x40, 2, 0x41, 0, 0x42, 0, 0x43};
    pos = 0;
    ASSERT_TRUE(card.sensor->CheckFrameStart(encoder, int32(sizeof encoder), pos));
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(card.sensor->ExtractRawValue(encoder, pos, 0, companion), 513);
    EXPECT_EQ(pos, 10);
    pos = 4;
    EXPECT_FALSE(card.sensor->CheckFrameStart(encoder, int32(sizeof encoder), pos));

    // 32 bits set on encoder 2: read unsigned, then scaled.
    qj.m_ChannelNumber.store(PCICardQJ8662::Ch_Encoder2);
    qj.m_EncoderCountFactor[1].store(0.5);
    EXPECT_DOUBLE_EQ(card.sensor->RawToScaled(-1, 0), 2147483647.5);
    qj.m_ChannelNumber.store(PCICardQJ8662::Ch_ADC1);
    EXPECT_EQ(card.sensor->BytesPerFrameFromSensor(), 4);
    EXPECT_DOUBLE_EQ(card.sensor->ScaleRawValue(65535, 0, 0.0), 10.0);
    qj.m_ChannelNumber.store(PCICardQJ8662::Ch_None);
    EXPECT_EQ(card.sensor->BytesPerFrameFromSensor(), 0);
    EXPECT_EQ(card.sensor->RawToScaled(7, 0), 0.0);
}

TEST(CardAnswers, QJ8669AnswerNamesTheValueByItsOwnIndex)
{
    Object card(10);
    struct Case {
        const char* command;
        const char* answer;
        const char* name;
        int32 value;
    };
    const Case cases[] = {
        {"Enc_GetLatchReg", "22 1234", "SA_LatchReg", 1234},
        {"Enc_IsFirstRef", "22 7", "SA_LatchReg", 7},
        {"Enc_GetLatchReg", "99 5", nullptr, 0},
        {"Enc_ClearCounter", nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        ParamExchange p(c.command);
        if (c.answer) {
            p.SetParameter("SA_CompleteAnswer", XJStringA(c.answer), true);
        }
        EXPECT_EQ(card.sensor->InterpretAnswer(p), 0) << c.command;
        int answers = 0;
        for (int i = 0; i < p.GetParameterCount(); ++i) {
            answers += std::string(p.GetParameterAt(i).m_Name.c_str()).rfind("SA_", 0) == 0 &&
                       p.GetParameterAt(i).m_Name != "SA_CompleteAnswer";
        }
        EXPECT_EQ(answers, c.name ? 1 : 0) << c.command << " " << (c.answer ? c.answer : "");
        if (c.name) {
            ASSERT_NE(p.FindParameter(c.name), nullptr) << c.command;
            EXPECT_EQ(p.FindParameter(c.name)->GetInt(), c.value);
        }
    }
}

TEST(CardAnswers, EncoderAndADCAnswersAreScaledByTheReturnedNumber)
{
    Object card(22);
    PCICardQJ8662& qj = card.As<PCICardQJ8662>();
    qj.m_EncoderCountFactor[0].store(2.0);
    qj.m_EncoderCountFactor[1].store(0.001);
    qj.m_ADCRange[1].store(0);
    struct Case {
        const char* command;
        uint32 number;
        uint32 raw;
        const char* rawName;
        int32 rawValue;
        const char* scaledName;
        double scaled;
    };
    const Case cases[] = {
        {"Get_EncoderValue", 7, 0xFFFFFFFFu, "SA_EncoderRawValue", -1, "SA_EncoderScaledValue", 4294967.295},
        {"Get_EncoderValue", 6, 10, "SA_EncoderRawValue", 10, "SA_EncoderScaledValue", 20.0},
        {"Get_ADCValue", 10, 0, "SA_ADCRawValue", 0, "SA_ADCScaledValue", -10.0},
        {"Get_ADCValue", 11, 65535, "SA_ADCRawValue", 65535, "SA_ADCScaledValue", 5.0},
    };
    for (const Case& c : cases) {
        ParamExchange p(c.command);
        std::vector<uint8> block;
        PutInt(block, std::string(c.command) == "Get_ADCValue" ? 112 : 100);
        PutInt(block, c.number);
        PutInt(block, c.raw);
        p.SetParameter("SA_CompleteAnswer", Buffer(block), true);
        ASSERT_EQ(card.sensor->InterpretAnswer(p), 0) << c.command;
        EXPECT_EQ(p.FindParameter(c.rawName)->GetInt(), c.rawValue) << c.command;
        EXPECT_NEAR(p.FindParameter(c.scaledName)->GetDouble(), c.scaled, 1e-9) << c.command << c.number;
    }
    // A block shorter than the command's is refused.
    ParamExchange p("Get_EncoderValue");
    std::vector<uint8> block;
    PutInt(block, 100);
    PutInt(block, 7);
    p.SetParameter("SA_CompleteAnswer", Buffer(block), true);
    EXPECT_EQ(card.sensor->InterpretAnswer(p), ERR_SENSOR_ANSWER_TOO_SHORT);
    EXPECT_EQ(p.FindParameter("SA_EncoderRawValue"), nullptr);
}

// The adapter's data change after the settings that change it, never a query.
TEST(CardApply, UsbAdapterMarksDataChangedOnlyAfterItsSettings)
{
    Object usb(36);
    for (size_t i = 0; i < kUSBAdapterQJ8669RowCount; ++i) {
        const Row& row = kUSBAdapterQJ8669Rows[i];
        ParamExchange p(row.command);
        EXPECT_EQ(usb.sensor->ApplySensorParams(p), 0) << row.command;
        const bool marked = p.FindParameter("CP_SensorDataChanged") != nullptr;
        EXPECT_EQ(marked, row.index == 17 || row.index == 21 || row.index == 32) << row.command;
        EXPECT_EQ(usb.sensor->m_TimestampHelper.GetDataArrivingMode(), ZKSensor::TimestampHelper::Continuous);
    }
}

TEST(CardApply, OptionNeedsTheKeyWhichIsADriverSetting)
{
    Object usb(36);
    XJBinaryBuffer block;
    auto build = [&](bool withMagic, int32 magic) {
        ParamExchange p("Set_Option");
        p.SetParameter("SP_Option", int32_t(1), true);
        if (withMagic) {
            p.SetParameter("XP_Magic", magic, true);
        }
        usb.sensor->m_SensorErrorMsg.Clear();
        return usb.sensor->BuildCommand(p, block);
    };
    EXPECT_EQ(build(false, 0), ERR_UNKNOWN_SENSOR_COMMAND);
    EXPECT_NE(Text(usb.sensor->m_SensorErrorMsg).find("USBAdapterQJ8669::BuildCommand"), std::string::npos);
    EXPECT_TRUE(EndsWith(Text(usb.sensor->m_SensorErrorMsg), "Set_Option"));
    EXPECT_EQ(build(true, 1), ERR_UNKNOWN_SENSOR_COMMAND);
    ASSERT_EQ(build(true, USBAdapterQJ8669::kDefaultOptionKey), 0);
    EXPECT_EQ(block.GetLength(), 8);

    ParamExchange drv("Get_DrvSetting");
    ASSERT_EQ(usb.sensor->ApplySensorParams(drv), 0);
    EXPECT_EQ(drv.FindParameter("IA_OptionKey")->GetInt(), USBAdapterQJ8669::kDefaultOptionKey);
    ParamExchange defaults("Use_Defaults");
    defaults.SetParameter("IP_OptionKey", int32_t(77), true);
    ASSERT_EQ(usb.sensor->ApplySensorParams(defaults), 0);
    EXPECT_EQ(build(true, USBAdapterQJ8669::kDefaultOptionKey), ERR_UNKNOWN_SENSOR_COMMAND);
    EXPECT_EQ(build(true, 77), 0);

    // An unknown command is refused with its name.
    ParamExchange unknown("Set_Nothing");
    usb.sensor->m_SensorErrorMsg.Clear();
    EXPECT_EQ(usb.sensor->BuildCommand(unknown, block), ERR_UNKNOWN_SENSOR_COMMAND);
    EXPECT_TRUE(EndsWith(Text(usb.sensor->m_SensorErrorMsg), "Set_Nothing"));
}

TEST(CardApply, QJ8662LatchSourcesNeedTheirValues)
{
    Object card(22);
    ParamExchange missing("Set_EncoderLatchSource");
    missing.SetParameter("SP_EncoderNumber", int32_t(6), true);
    EXPECT_EQ(card.sensor->ApplySensorParams(missing), ERR_NOT_FOUND);
    EXPECT_NE(Text(card.sensor->m_SensorErrorMsg).find("SP_EncoderLatchSource"), std::string::npos);
    EXPECT_EQ(missing.FindParameter("CP_SensorDataChanged"), nullptr);

    struct Case {
        const char* command;
        std::vector<const char*> names;
        bool changed;
    };
    const Case cases[] = {
        {"Set_EncoderLatchSource", {"SP_EncoderNumber", "SP_EncoderLatchSource"}, true},
        {"Get_EncoderLatchSource", {"SP_EncoderNumber", "SA_EncoderLatchSource"}, false},
        {"Set_DigitalInLatchSource", {"SP_DigitalInLatchSource"}, true},
        {"Get_DigitalInLatchSource", {"SA_DigitalInLatchSource"}, false},
        {"Set_ADCLatchSource", {"SP_ADCNumber", "SP_ADCLatchSource"}, true},
        {"Get_ADCLatchSource", {"SP_ADCNumber", "SA_ADCLatchSource"}, false},
        {"Set_TimerFrequency", {}, false},
    };
    for (const Case& c : cases) {
        ParamExchange p(c.command);
        for (const char* name : c.names) {
            p.SetParameter(name, int32_t(1), true);
        }
        card.sensor->m_SensorErrorMsg.Clear();
        EXPECT_EQ(card.sensor->ApplySensorParams(p), 0) << c.command;
        EXPECT_EQ(p.FindParameter("CP_SensorDataChanged") != nullptr, c.changed) << c.command;
    }
}

// A latch source of the object's own channel passes through its mode
// (and marks the output changed) before Continuous is put back.
TEST(CardApply, QJ8662LatchSourceOfItsOwnChannelPassesThroughItsMode)
{
    struct Case {
        int32 channel;
        const char* command;
        const char* numberName;
        int32 number;
        const char* sourceName;
        int32 source;
        const char* mode;  // nullptr: the mode is not touched
    };
    const Case cases[] = {
        {6, "Set_EncoderLatchSource", "SP_EncoderNumber", 6, "SP_EncoderLatchSource", 0, "Stopped"},
        {7, "Get_EncoderLatchSource", "SP_EncoderNumber", 7, "SA_EncoderLatchSource", 12, "Single Triggered"},
        {10, "Set_ADCLatchSource", "SP_ADCNumber", 10, "SP_ADCLatchSource", 4, nullptr},
        {6, "Set_EncoderLatchSource", "SP_EncoderNumber", 7, "SP_EncoderLatchSource", 0, nullptr},
        {8, "Set_DigitalInLatchSource", nullptr, 0, "SP_DigitalInLatchSource", 0, "Stopped"},
        {9, "Set_DigitalInLatchSource", nullptr, 0, "SP_DigitalInLatchSource", 0, nullptr},
    };
    for (const Case& c : cases) {
        Object card(22);
        card.As<PCICardQJ8662>().m_ChannelNumber.store(c.channel);
        card.sensor->m_TimestampHelper.SetDataArrivingMode(ZKSensor::TimestampHelper::Continuous);
        card.sensor->m_OutputChanged.store(false);
        ParamExchange p(c.command);
        if (c.numberName) {
            p.SetParameter(c.numberName, c.number, true);
        }
        p.SetParameter(c.sourceName, c.source, true);
        LogCapture log(card.sensor->GetSensorLogs());
        ASSERT_EQ(card.sensor->ApplySensorParams(p), 0) << c.command;
        const bool passed = c.mode != nullptr;
        if (passed) {
            EXPECT_TRUE(log.Contains(std::string("m_DataArrivingMode= ") + c.mode)) << c.command << " " << c.channel;
        }
        EXPECT_EQ(card.sensor->m_OutputChanged.load(), passed) << c.command << " " << c.channel;
        EXPECT_EQ(card.sensor->m_TimestampHelper.GetDataArrivingMode(), ZKSensor::TimestampHelper::Continuous);
    }
}

}  // namespace
