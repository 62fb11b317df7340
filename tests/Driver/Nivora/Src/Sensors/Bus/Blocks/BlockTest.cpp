// The bus sensor's data blocks: which class serves an index, layouts by
// version, the version check, the field setters, the code tables and the
// log lines.
#include "Src/Sensors/Bus/Blocks/Block.h"
#include "Src/Sensors/Bus/Blocks/CableBlock.h"
#include "Src/Sensors/Bus/Blocks/CodeReadBlock.h"
#include "Src/Sensors/Bus/Blocks/ConfDescrBlock.h"
#include "Src/Sensors/Bus/Blocks/ConfParamBlock.h"
#include "Src/Sensors/Bus/Blocks/ElecFixBlock.h"
#include "Src/Sensors/Bus/Blocks/ElecLiveBlock.h"
#include "Src/Sensors/Bus/Blocks/FunctionBlock.h"
#include "Src/Sensors/Bus/Blocks/ManageBlock.h"
#include "Src/Sensors/Bus/Blocks/PasswordBlock.h"
#include "Src/Sensors/Bus/Blocks/SensorBlock.h"
#include "Src/Sensors/Bus/Blocks/ValueConfBlock.h"

#include "Support/LogCapture.h"
#include "ZKbusBlockImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <typeinfo>

namespace {

namespace img = NivoraSim::ZKbusImages;

std::string Str(const XJStringA& text)
{
    return std::string(text.c_str(), size_t(text.GetLength()));
}

// A block of index and page holding the image's fixed part.
template <class T>
std::unique_ptr<T> Loaded(uint8 index, const img::Bytes& image, uint8 page = 1)
{
    std::unique_ptr<Block> block = Block::Create(index, page);
    T* typed = dynamic_cast<T*>(block.get());
    EXPECT_NE(typed, nullptr) << int(index);
    if (!typed) {
        return nullptr;
    }
    block.release();
    std::unique_ptr<T> result(typed);
    const uint8 fix = std::min<uint8>(result->FixLength(0), uint8(image.size()));
    result->SetFixData(image.data(), 0, fix);
    return result;
}

TEST(ZKbusBlocks, EveryIndexHasItsClassAndNewestLayout)
{
    struct Case {
        uint8 index;
        const char* className;
        uint8 freshLength;
    };
    const Case cases[] = {
        {0x10, "ManageBlock", 74},    {0x11, "ManageBlock", 74},     {0x13, "DiagnosticBlock", 4},
        {0x15, "UserLevelBlock", 20}, {0x16, "PasswordBlock", 55},   {0x20, "SensorBlock", 104},
        {0x3F, "SensorBlock", 104},   {0x40, "CableBlock", 56},      {0x5F, "CableBlock", 56},
        {0x50, "ElecFixBlock", 32},   {0x60, "ElecLiveBlock", 22},   {0x70, "ValueConfBlock", 8},
        {0x7F, "ValueConfBlock", 8},  {0xB0, "FunctionBlock", 8},    {0xB1, "ControlBlock", 4},
        {0xC0, "ConfDescrBlock", 8},  {0xC8, "ConfParamBlock", 4},   {0xCF, "ConfParamBlock", 4},
        {0xF0, "CodeReadBlock", 4},   {0xF2, "BootloaderBlock", 25}, {0xF3, "BootloaderBlock", 25},
        {0xF8, "CodeBurnBlock", 4},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Block> block = Block::Create(c.index, 1);
        ASSERT_NE(block, nullptr) << int(c.index);
        EXPECT_NE(std::string::npos, std::string(typeid(*block).name()).find(c.className)) << int(c.index);
        EXPECT_EQ(c.freshLength, block->FixLength(0)) << c.className;
    }
    for (const uint8 index : {0x00, 0x12, 0x14, 0x80, 0x81, 0x8F, 0xA0, 0xB2, 0xF1, 0xFF}) {
        EXPECT_EQ(Block::Create(index, 1), nullptr) << int(index);
    }
}

TEST(ZKbusBlocks, AnOlderLayoutKeepsTheNewerFieldsAtZero)
{
    img::ElecFix v3;
    v3.version = 3;
    const img::Bytes image = img::ElecFixImage(v3);
    ASSERT_EQ(14u, image.size());
    auto block = Loaded<ElecFixBlock>(0x50, image);
    EXPECT_EQ(14, block->FixLength(0));
    EXPECT_EQ(0.0f, block->MaxResponseTimeRead());
    EXPECT_EQ(0.0f, block->MaxDownTime());
    // Bytes beyond the layout held are not taken.
    const uint8 more[4] = {1, 2, 3, 4};
    block->SetFixData(more, 14, 4);
    EXPECT_EQ(0.0f, block->MaxResponseTimeRead());

    struct Length {
        uint8 index;
        uint8 version;
        uint8 expected;
    };
    const Length lengths[] = {{0x50, 1, 14}, {0x50, 4, 32}, {0x60, 1, 20}, {0x60, 2, 22}, {0x60, 3, 22},
                              {0xB0, 1, 3},  {0xB0, 2, 5},  {0xB0, 3, 8},  {0xC8, 1, 3},  {0xC8, 2, 4}};
    for (const Length& l : lengths) {
        std::unique_ptr<Block> fresh = Block::Create(l.index, 1);
        EXPECT_EQ(l.expected, fresh->FixLength(l.version)) << int(l.index) << " v" << int(l.version);
    }
}

TEST(ZKbusBlocks, VersionCheckTellsZeroAndTooNewButKeepsTheBlock)
{
    img::ElecFix v5;
    v5.version = 5;
    auto block = Loaded<ElecFixBlock>(0x50, img::ElecFixImage(v5));
    XJStringA text;
    EXPECT_FALSE(block->CheckVersion(text));
    EXPECT_EQ("Block 0x50, Page 1: Supported block version 4 < Sensor block version 5", Str(text));
    EXPECT_EQ(5, block->BlockVersion());

    std::unique_ptr<Block> fresh = Block::Create(0x2A, 7);
    EXPECT_FALSE(fresh->CheckVersion(text));
    EXPECT_EQ("Block 0x50, Page 1: Supported block version 4 < Sensor block version 5\r\n"
              "Block 0x2a, Page 7: Sensor block version must not be 0",
              Str(text));

    XJStringA none;
    EXPECT_TRUE(Block::Create(0xF0, 1)->CheckVersion(none));
    EXPECT_TRUE(Block::Create(0xF8, 1)->CheckVersion(none));
    EXPECT_TRUE(none.IsEmpty());
}

TEST(ZKbusBlocks, TablesOfTypesUnitsAndVersions)
{
    EXPECT_EQ("1.3a", Str(Block::VersionText(0x1361)));
    EXPECT_EQ("\xC2\xB5m", std::string(Block::UnitText(2)));
    EXPECT_EQ("\xC2\xB0"
              "C",
              std::string(Block::UnitText(6)));
    EXPECT_EQ("mV", std::string(Block::UnitText(31)));
    for (const uint8 none : {16, 32, 100, 255}) {
        EXPECT_EQ("", std::string(Block::UnitText(none))) << int(none);
    }
    EXPECT_EQ("uint64", std::string(Block::DataTypeName(6)));
    EXPECT_EQ("bit", std::string(Block::DataTypeName(11)));
    EXPECT_EQ("invalid", std::string(Block::DataTypeName(12)));
    EXPECT_EQ(8, Block::DataTypeSize(9));
    EXPECT_EQ(1, Block::DataTypeSize(12));
    EXPECT_EQ(0, Block::MeasValueSize(12));
}

TEST(ZKbusBlocks, ConfigurationLimitsFollowVersionAndType)
{
    struct Case {
        uint8 version;
        uint8 type;
        double expected;
    };
    const Case cases[] = {
        {2, 4, 4294967295.0}, {2, 5, -1.0}, {2, 7, 0.0}, {2, 6, 0.0}, {2, 12, 0.0}, {2, 0, -1.0},
    };
    for (const Case& c : cases) {
        img::ConfDescr descr;
        descr.version = c.version;
        descr.entries = {img::ConfEntry{"P", 1, 16, c.type, 4, 0, 0xFFFFFFFFu, 0x447A0000u}};
        const img::Bytes image = img::ConfDescrImage(descr);
        auto block = Loaded<ConfDescrBlock>(0xC0, image);
        block->SetEntries(image.data() + 8, image.size() - 8);
        EXPECT_EQ(c.expected, block->Min(0)) << "type " << int(c.type);
    }
    // Version 1 reads both limits as floats.
    img::ConfDescr v1;
    v1.version = 1;
    v1.entries = {img::ConfEntry{"P", 1, 16, 4, 4, 0, 0xFFFFFFFFu, 0x447A0000u}};
    const img::Bytes image = img::ConfDescrImage(v1);
    auto block = Loaded<ConfDescrBlock>(0xC0, image);
    block->SetEntries(image.data() + 8, image.size() - 8);
    EXPECT_TRUE(std::isnan(block->Min(0)));
    EXPECT_EQ(1000.0, block->Max(0));
}

TEST(ZKbusBlocks, FunctionBlockCommandsByVersion)
{
    struct Case {
        uint8 version;
        uint8 possible;
        const char* supported;  // of the codes 0 to 8
    };
    const Case cases[] = {
        {1, 0x00, "111100000"}, {2, 0x0F, "111010001"}, {3, 0x0F, "111010001"},
        {3, 0x05, "110010000"}, {2, 0x00, "100000000"},
    };
    for (const Case& c : cases) {
        img::Function f;
        f.version = c.version;
        f.possibleCommands = c.possible;
        auto block = Loaded<FunctionBlock>(0xB0, img::FunctionImage(f));
        std::string got;
        for (uint8 code = 0; code <= 8; ++code) {
            got += block->SupportsCommand(code) ? '1' : '0';
        }
        EXPECT_EQ(c.supported, got) << "v" << int(c.version) << " possible " << int(c.possible);
    }
}

TEST(ZKbusBlocks, SettersNameTheBytesToWriteBack)
{
    img::Function f;
    auto function = Loaded<FunctionBlock>(0xB0, img::FunctionImage(f));
    const Block::Position lock = function->LockFlash(true);
    EXPECT_EQ(2, lock.offset);
    EXPECT_EQ(1, lock.length);
    EXPECT_EQ(1, function->ActualFunctions() & 1);
    function->LockFlash(false);
    EXPECT_EQ(0, function->ActualFunctions() & 1);
    const Block::Position cont = function->EnableContinuousSending();
    EXPECT_EQ(6, cont.offset);
    EXPECT_EQ(2, cont.length);
    EXPECT_EQ(FunctionBlock::kContinuousSendingEnable, function->ContinuousSending());
    const XJBinaryBuffer range = function->GetFixData(cont.offset, uint8(cont.length));
    EXPECT_EQ(0x5A, uint8(range.GetAt(0)));
    EXPECT_EQ(0xA5, uint8(range.GetAt(1)));

    auto sensor = Loaded<SensorBlock>(0x20, img::SensorImage(img::Sensor{}));
    const Block::Position range28 = sensor->SetRange(2.5f);
    EXPECT_EQ(28, range28.offset);
    EXPECT_EQ(4, range28.length);
    EXPECT_EQ(2.5f, sensor->RealRange());

    img::ElecLive v1;
    v1.version = 1;
    auto live = Loaded<ElecLiveBlock>(0x60, img::ElecLiveImage(v1));
    EXPECT_EQ(4, live->SetMeasValueRefreshTime(333333, 21845).length);
    EXPECT_EQ(0, live->MeasValueRefreshTimePrecision());
    EXPECT_EQ(0x70, live->ValueConfBlockNumber());
    img::ElecLive v2;
    v2.version = 2;
    v2.valueConf = 0x71;
    auto live2 = Loaded<ElecLiveBlock>(0x60, img::ElecLiveImage(v2));
    EXPECT_EQ(6, live2->SetMeasValueRefreshTime(333333, 21845).length);
    EXPECT_EQ(21845, live2->MeasValueRefreshTimePrecision());
    EXPECT_EQ(0x71, live2->ValueConfBlockNumber());
}

TEST(ZKbusBlocks, PasswordFieldsHoldSixteenCharactersAndZeros)
{
    auto block = Loaded<PasswordBlock>(0x16, img::PasswordImage());
    block->Password(XJStringA("abcdefghijklmnopqrst"));
    XJBinaryBuffer field = block->GetFixData(4, 17);
    EXPECT_EQ("abcdefghijklmnop", std::string(field.c_str(), 16));
    EXPECT_EQ(0, field.GetAt(16));
    block->Password(XJStringA("xy"));
    field = block->GetFixData(4, 17);
    EXPECT_EQ(std::string("xy") + std::string(15, '\0'), std::string(field.c_str(), 17));
    block->ChangePassword(XJStringA("new"));
    EXPECT_EQ(std::string("new\0", 4), std::string(block->GetFixData(21, 4).c_str(), 4));
    EXPECT_EQ(std::string("new\0", 4), std::string(block->GetFixData(38, 4).c_str(), 4));
}

TEST(ZKbusBlocks, CableVersionOneHasOnePage)
{
    img::Bytes image(56, 0);
    image[0] = 1;
    image[2] = 9;
    EXPECT_EQ(1, Loaded<CableBlock>(0x41, image)->PageCount());
    image[0] = 2;
    EXPECT_EQ(9, Loaded<CableBlock>(0x41, image)->PageCount());
}

TEST(ZKbusBlocks, MeasureBlockLayoutOfAValueConfiguration)
{
    img::ValueConf vc;
    vc.stateBytes = 2;
    vc.counterType = 2;
    vc.countType = 1;
    vc.fill = 1;
    vc.valuesPerArray = 4;
    vc.entries = {img::ValueEntry{0x20, 3, 1, 0, -100, 100}, img::ValueEntry{0x21, 8, 2, 2, 0, 0}};
    const img::Bytes image = img::ValueConfImage(vc);
    auto block = Loaded<ValueConfBlock>(0x70, image);
    block->SetEntries(image.data() + 8, image.size() - 8);
    EXPECT_EQ(6, block->HeaderLength());
    EXPECT_EQ(6, block->BytesPerArray());
    int32 before = -1;
    EXPECT_EQ(4, block->ValueSize(1, &before));
    EXPECT_EQ(2, before);
    // The count byte follows state and counter.
    const uint8 measure[] = {0xAA, 0xBB, 0x01, 0x02, 3, 0};
    EXPECT_EQ(3, block->FrameCount(measure, 6));
    EXPECT_TRUE(block->IsValidMeasBlockLength(6 + 3 * 6, 3));
    EXPECT_FALSE(block->IsValidMeasBlockLength(6 + 3 * 6 + 1, 3));
    EXPECT_FALSE(block->IsValidMeasBlockLength(6 + 5 * 6, 5));
    EXPECT_EQ(0xBBAAu, block->ReadState(measure, 6, nullptr));
    EXPECT_EQ(0x0201u, block->ReadCounter(measure, 6, nullptr));
    EXPECT_EQ(-100, block->RawMin(0));
    EXPECT_EQ(2, block->SensorPage(1));
    EXPECT_TRUE(block->IsFixedPoint(1));
}

TEST(ZKbusBlocks, LogLinesFollowTheLayoutAndNeverShowAPassword)
{
    XJLogFileList logs;
    LogCapture capture(logs);

    auto password = Loaded<PasswordBlock>(0x16, img::PasswordImage());
    password->SetAction(PasswordBlock::ActionLogin);
    password->Password(XJStringA("secret12"));
    password->Dump(&logs);

    img::ValueConf vc;
    vc.entries = {img::ValueEntry{0x20, 5, 1, 3, 0, 0}};
    const img::Bytes image = img::ValueConfImage(vc);
    auto values = Loaded<ValueConfBlock>(0x70, image);
    values->SetEntries(image.data() + 8, image.size() - 8);
    values->Dump(&logs);

    img::Manage m;
    m.blocks = {0x10, 0x20};
    const img::Bytes manageImage = img::ManageImage(m);
    auto manage = Loaded<ManageBlock>(0x10, manageImage);
    manage->SetBlockIndex(manageImage.data() + 74, 2);
    manage->Dump(&logs);

    const std::string text = capture.Text();
    EXPECT_EQ(std::string::npos, text.find("secret12"));
    EXPECT_NE(std::string::npos, text.find("PasswordBlock::Dump"));
    EXPECT_NE(std::string::npos, text.find("m_Action= 2, m_Password= ***, m_NewPassword= ***, m_RepeatPassword= ***"));
    EXPECT_NE(std::string::npos,
              text.find("m_ValueConfSensorCnt= 1, m_ValuesPerArray= 1, m_Fill= 0x00, m_ValueConfSensor[1]= "
                        "'m_SensorBlockNumber= 0x20, m_DataFormat= 5, m_SensorPage= 1, m_FixedPointFactor= 3, "
                        "m_MeasValueMin= 0, m_MeasValueMax= 0'"));
    EXPECT_NE(std::string::npos, text.find("SoftwareVersion()= 1.3a"));
    EXPECT_NE(std::string::npos, text.find("m_BlockCnt= 2, m_BlockIndex[2]= '10 20'"));
}

}  // namespace
