#include "Src/Sensors/Bus/Blocks/Block.h"

#include "Base/XJLogFile.h"
#include "Src/Sensors/Bus/Blocks/BootloaderBlock.h"
#include "Src/Sensors/Bus/Blocks/CableBlock.h"
#include "Src/Sensors/Bus/Blocks/CodeBurnBlock.h"
#include "Src/Sensors/Bus/Blocks/CodeReadBlock.h"
#include "Src/Sensors/Bus/Blocks/ConfDescrBlock.h"
#include "Src/Sensors/Bus/Blocks/ConfParamBlock.h"
#include "Src/Sensors/Bus/Blocks/ControlBlock.h"
#include "Src/Sensors/Bus/Blocks/DiagnosticBlock.h"
#include "Src/Sensors/Bus/Blocks/ElecFixBlock.h"
#include "Src/Sensors/Bus/Blocks/ElecLiveBlock.h"
#include "Src/Sensors/Bus/Blocks/FunctionBlock.h"
#include "Src/Sensors/Bus/Blocks/ManageBlock.h"
#include "Src/Sensors/Bus/Blocks/PasswordBlock.h"
#include "Src/Sensors/Bus/Blocks/SensorBlock.h"
#include "Src/Sensors/Bus/Blocks/UserLevelBlock.h"
#include "Src/Sensors/Bus/Blocks/ValueConfBlock.h"

#include <cctype>
#include <cstring>

namespace {

struct BusDataType {
    const char* name;
    uint8 size;
};

const BusDataType kBusDataTypes[] = {
    {"uint8", 1},  {"int8", 1},  {"uint16", 2}, {"int16", 2},  {"uint32", 4}, {"int32", 4},
    {"uint64", 8}, {"int64", 8}, {"float", 4},  {"double", 8}, {"char", 1},   {"bit", 1},
};
constexpr uint8 kBusDataTypeCount = uint8(sizeof(kBusDataTypes) / sizeof(kBusDataTypes[0]));

// The sensor's unit codes (index = code); UTF-8 for the micro and degree
// signs, split off where a hex escape would swallow the next letter.
#define NIVORA_BUS_MICRO "\xC2\xB5"
#define NIVORA_BUS_DEGREE "\xC2\xB0"
const char* const kBusUnits[] = {
    "m",
    "mm",
    NIVORA_BUS_MICRO "m",
    "V",
    "raw",
    "mA",
    NIVORA_BUS_DEGREE "C",
    "%",
    "Hz",
    "m/s",
    "m/s^2",
    "g",
    NIVORA_BUS_DEGREE,
    NIVORA_BUS_DEGREE "/s",
    "Rad",
    "Rad/s",
    "",
    NIVORA_BUS_DEGREE "F",
    "inch",
    "mil",
    "s",
    "ms",
    NIVORA_BUS_MICRO "s",
    "ns",
    "minute",
    "hour",
    "W",
    "mW",
    "Ohm",
    "S",
    "K",
    "mV",
};
#undef NIVORA_BUS_MICRO
#undef NIVORA_BUS_DEGREE
constexpr uint8 kBusUnitCount = uint8(sizeof(kBusUnits) / sizeof(kBusUnits[0]));
static_assert(sizeof(kBusUnits) / sizeof(kBusUnits[0]) == 32, "unit codes 0 to 31");

}  // namespace

Block::Block(uint8 blockIdx, uint8 pageNo, uint8 fixCapacity)
    : m_BlockIdx(blockIdx), m_BlockPage(pageNo), m_Fix(fixCapacity, uint8(0))
{
}

Block::~Block() = default;

std::unique_ptr<Block> Block::Create(uint8 blockIdx, uint8 pageNo)
{
    switch (blockIdx) {
    case 0x10:
    case 0x11:
        return std::unique_ptr<Block>(new ManageBlock(blockIdx, pageNo));
    case DiagnosticIdx:
        return std::unique_ptr<Block>(new DiagnosticBlock(blockIdx, pageNo));
    case UserLevelIdx:
        return std::unique_ptr<Block>(new UserLevelBlock(blockIdx, pageNo));
    case PasswordIdx:
        return std::unique_ptr<Block>(new PasswordBlock(blockIdx, pageNo));
    case ElecFixIdx:
        return std::unique_ptr<Block>(new ElecFixBlock(blockIdx, pageNo));
    case ElecLiveIdx:
        return std::unique_ptr<Block>(new ElecLiveBlock(blockIdx, pageNo));
    case FunctionIdx:
        return std::unique_ptr<Block>(new FunctionBlock(blockIdx, pageNo));
    case ControlIdx:
        return std::unique_ptr<Block>(new ControlBlock(blockIdx, pageNo));
    case CodeReadIdx:
        return std::unique_ptr<Block>(new CodeReadBlock(blockIdx, pageNo));
    case BootloaderIdx:
    case BootloaderFwIdx:
        return std::unique_ptr<Block>(new BootloaderBlock(blockIdx, pageNo));
    case CodeBurnIdx:
        return std::unique_ptr<Block>(new CodeBurnBlock(blockIdx, pageNo));
    default:
        break;
    }
    if (blockIdx >= SensorIdx && blockIdx < SensorIdx + SensorCnt) {
        return std::unique_ptr<Block>(new SensorBlock(blockIdx, pageNo));
    }
    if (blockIdx >= CableIdx && blockIdx <= 0x5F && blockIdx != ElecFixIdx) {
        return std::unique_ptr<Block>(new CableBlock(blockIdx, pageNo));
    }
    if (blockIdx >= ValueConfIdx && blockIdx <= 0x7F) {
        return std::unique_ptr<Block>(new ValueConfBlock(blockIdx, pageNo));
    }
    if (blockIdx >= ConfDescrIdx && blockIdx < ConfParamIdx) {
        return std::unique_ptr<Block>(new ConfDescrBlock(blockIdx, pageNo));
    }
    if (blockIdx >= ConfParamIdx && blockIdx <= 0xCF) {
        return std::unique_ptr<Block>(new ConfParamBlock(blockIdx, pageNo));
    }
    return nullptr;
}

bool Block::CheckVersion(XJStringA& text) const
{
    const uint8 version = BlockVersion();
    XJStringA message;
    if (version == 0) {
        message.Format("Block 0x%02x, Page %d: Sensor block version must not be 0", m_BlockIdx, m_BlockPage);
    } else if (version > NewestVersion()) {
        message.Format("Block 0x%02x, Page %d: Supported block version %d < Sensor block version %d", m_BlockIdx,
                       m_BlockPage, NewestVersion(), version);
    } else {
        return true;
    }
    if (!text.IsEmpty()) {
        text += "\r\n";
    }
    text += message;
    return false;
}

uint8 Block::VarLength() const
{
    return 0;
}

void Block::SetFixData(const uint8* data, uint8 offset, uint8 length)
{
    if (!data || size_t(offset) + size_t(length) > size_t(FixLength(0))) {
        return;
    }
    std::memcpy(m_Fix.data() + offset, data, length);
}

XJBinaryBuffer Block::GetFixData(uint8 offset, uint8 length) const
{
    XJBinaryBuffer out;
    char* dest = out.GetBufferSetLength(length);
    for (size_t i = 0; i < length; ++i) {
        const size_t at = size_t(offset) + i;
        dest[i] = char(at < m_Fix.size() ? m_Fix[at] : 0);
    }
    return out;
}

XJBinaryBuffer Block::GetVarData(uint8, uint8) const
{
    return XJBinaryBuffer();
}

const char* Block::DataTypeName(uint8 code)
{
    return code < kBusDataTypeCount ? kBusDataTypes[code].name : "invalid";
}

uint8 Block::DataTypeSize(uint8 code)
{
    return code < kBusDataTypeCount ? kBusDataTypes[code].size : 1;
}

uint8 Block::MeasValueSize(uint8 code)
{
    return code < kBusDataTypeCount ? kBusDataTypes[code].size : 0;
}

const char* Block::UnitText(uint8 code)
{
    return code < kBusUnitCount ? kBusUnits[code] : "";
}

XJStringA Block::VersionText(uint16 word)
{
    return XJStringA::FormatS("%d.%d%c", (word >> 12) & 0x0F, (word >> 8) & 0x0F, char(word & 0xFF));
}

XJStringA Block::ByteList(const uint8* data, size_t count)
{
    XJStringA text;
    for (size_t i = 0; i < count; ++i) {
        text.FormatAppend(i + 1 < count ? "%02x " : "%02x", data[i]);
    }
    return text;
}

XJStringA Block::FieldText(const uint8* field, size_t width)
{
    size_t n = 0;
    while (n < width && field[n] != 0) {
        ++n;
    }
    while (n > 0 && std::isspace(static_cast<unsigned char>(field[n - 1]))) {
        --n;
    }
    return XJStringA(reinterpret_cast<const char*>(field), int(n));
}

uint8 Block::U8(size_t offset) const
{
    return offset < m_Fix.size() ? m_Fix[offset] : 0;
}

uint16 Block::U16(size_t offset) const
{
    return offset + 2 <= m_Fix.size() ? BlockBytes::U16(m_Fix.data() + offset) : 0;
}

uint32 Block::U32(size_t offset) const
{
    return offset + 4 <= m_Fix.size() ? BlockBytes::U32(m_Fix.data() + offset) : 0;
}

float Block::F32(size_t offset) const
{
    return offset + 4 <= m_Fix.size() ? BlockBytes::F32(m_Fix.data() + offset) : 0.0f;
}

XJStringA Block::TextAt(size_t offset, size_t width) const
{
    if (offset + width > m_Fix.size()) {
        return XJStringA();
    }
    return FieldText(m_Fix.data() + offset, width);
}

void Block::PutU8(size_t offset, uint8 value)
{
    if (offset < m_Fix.size()) {
        m_Fix[offset] = value;
    }
}

void Block::PutU16(size_t offset, uint16 value)
{
    PutU8(offset, uint8(value));
    PutU8(offset + 1, uint8(value >> 8));
}

void Block::PutU32(size_t offset, uint32 value)
{
    for (size_t i = 0; i < 4; ++i) {
        PutU8(offset + i, uint8(value >> (8 * i)));
    }
}

void Block::PutF32(size_t offset, float value)
{
    uint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(offset, bits);
}

bool Block::DumpWanted(XJLogFileList* logs)
{
    return logs && logs->IsLogging(XJLOGTYPE_MIDDLE, XJLOG_TRACE);
}

void Block::DumpLine(XJLogFileList* logs, const char* location, const XJStringA& text)
{
    if (DumpWanted(logs)) {
        logs->Log(XJLOGTYPE_MIDDLE, XJLOG_TRACE, location, text);
    }
}

uint16 BlockBytes::U16(const uint8* p)
{
    return uint16(p[0] | (p[1] << 8));
}

uint32 BlockBytes::U32(const uint8* p)
{
    return uint32(p[0]) | (uint32(p[1]) << 8) | (uint32(p[2]) << 16) | (uint32(p[3]) << 24);
}

float BlockBytes::F32(const uint8* p)
{
    const uint32 bits = U32(p);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
