#include "Src/Firmware/FirmwarePart.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

uint16 Crc16Xmodem(const uint8* data, size_t length, uint16 crc)
{
    for (size_t i = 0; i < length; ++i) {
        crc = static_cast<uint16>(crc ^ (static_cast<uint16>(data[i]) << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<uint16>((crc << 1) ^ 0x1021) : static_cast<uint16>(crc << 1);
    }
    return crc;
}

namespace {

const char* const kTypeNames[] = {
    nullptr,
    "MOT_BL",
    "MOT_FW",
    "PAR_SYS",
    "PAR_INI",
    "VME",
    "BIN",
    "XMODEM",
    "ZKBUS_READ_CONFIG_PARAMETER",
    "ZKBUS_WRITE_CONFIG_PARAMETER",
    "ZKBUS_CHECK_DIAGNOSTIC_INFO",
    "ZKBUS_FUNCTION",
    "ZKBUS_DPV1_READ",
    "ZKBUS_CODE_BURN",
    "ZKBUS_CODE_READ",
    "ZKBUS_DPV1_WRITE",
    "ZKBUS_CHECK_FIRMWARE_VERSION",
    "ZKBUS_READ_CONFIG_DESCRIPTION",
    "ZKBUS_WRITE_CONFIG_DESCRIPTION",
    "APPLY_LOCAL_BAUDRATE",
    "GUI_PROMPT",
    "ZKBUS_READ_ALL_BLOCKS",
    "ZKBUS_FDL_STATUS",
    "Capa_Eth_EraseFlash",
    "Capa_Eth_WebPageFAT",
    "Capa_Eth_WebPageData",
    "Capa_Eth_SW",
    "Capa_Eth_FW",
    "Capa_Eth_Command",
    "MOT_INI",
};

// Name lookup order: the memory images first, the ini image beside its kin.
const int32 kLookupOrder[] = {1,  2,  3,  4,  29, 5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                              15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28};

// Largest code-burn block: a bus telegram carries 246 data bytes, 4 of them
// the offset.
constexpr int32 kMaxCodeBurnBlock = 242;
constexpr int32 kMaxCapaEthBlock = 512;
constexpr uint32 kBlockBytes = 256;
// Widest range a system-parameter or ini part may fill with FF blocks: the
// boxes keep both in 101000h-107FFFh (twelve ini files and the parameters,
// 800h each). A wider range only costs memory: 4 GiB of range are 8 GiB of text.
constexpr uint64 kMaxFilledRange = 0x8000;

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

void AppendHexByte(std::string& out, uint8 b)
{
    static const char digits[] = "0123456789ABCDEF";
    out += digits[b >> 4];
    out += digits[b & 0x0F];
}

void FillFF(std::string& hex, uint32 toBytes)
{
    if (hex.size() < toBytes * 2)
        hex.append(toBytes * 2 - hex.size(), 'F');
}

// Value of a C strtol read clamped into int32; no digits give 0.
int32 ClampedStrtol(const char* p, int base, const char** end)
{
    char* e = nullptr;
    errno = 0;
    long v = std::strtol(p, &e, base);
    if (end)
        *end = e;
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32>(v);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Lines end after LF; the last may lack it (and an empty tail is no line).
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t lf = text.find('\n', pos);
        if (lf == std::string::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, lf - pos));
        pos = lf + 1;
    }
    return lines;
}

}  // namespace

FirmwarePart::FirmwarePart(int32 sensorType, Type type, const ParamExchange& parameters) : m_Type(type)
{
    m_Parameters.CopyParameters(parameters, true);
    auto set = [this](const char* name, double value) { m_Parameters.SetParameter(name, value, true); };
    const bool adapter = sensorType == 52;
    switch (type) {
    case MOT_BL:
        set("FP_EraseDuration", 200.0);
        set("FP_BlockDuration", 6.0);
        break;
    case MOT_FW:
        if (adapter) {
            set("FP_EraseDuration", 1130.0);
            set("FP_BlockDuration", 6.82);
            set("FP_CheckDuration", 340.0);
            set("FP_WriteDuration", 1100.0);
        } else {
            set("FP_EraseDuration", 780.0);
            set("FP_BlockDuration", 3.2);
        }
        break;
    case PAR_SYS:
    case PAR_INI:
    case MOT_INI:
        set("FP_EraseDuration", 80.0);
        set("FP_BlockDuration", 22.0);
        break;
    case VME:
        if (adapter) {
            set("FP_EraseDuration", 4580.0);
            set("FP_BlockDuration", 6.82);
            set("FP_CheckDuration", 830.0);
            set("FP_WriteDuration", 35000.0);
        } else {
            set("FP_BlockDuration", 16.4);
        }
        break;
    case BIN:
        if (adapter) {
            set("FP_EraseDuration", 7070.0);
            set("FP_BlockDuration", 6.82);
            set("FP_CheckDuration", 1920.0);
            set("FP_WriteDuration", 12000.0);
            m_Parameters.SetParameter("FP_StartAddress", int32_t(0), true);
            m_Parameters.SetParameter("FP_EndAddress", int32_t(0), true);
        } else {
            set("FP_EraseDuration", 2540.0);
            set("FP_BlockDuration", 3.2);
        }
        break;
    case XMODEM:
        set("FP_BlockDuration", 202.0);
        break;
    default:
        break;
    }
}

FirmwarePart::Type FirmwarePart::TypeFromName(const XJStringA& name)
{
    for (int32 code : kLookupOrder)
        if (std::strcmp(name.c_str(), kTypeNames[code]) == 0)
            return static_cast<Type>(code);
    return NONE;
}

const char* FirmwarePart::TypeName(int32 type)
{
    switch (type) {
    case MOT_BL:
    case MOT_FW:
    case PAR_SYS:
    case PAR_INI:
    case VME:
    case BIN:
    case XMODEM:
    case MOT_INI:
        return kTypeNames[type];
    default:
        return "NONE";
    }
}

XJStringA FirmwarePart::GetTypeDescription() const
{
    switch (m_Type) {
    case MOT_BL:
        return "Bootloader";
    case MOT_FW:
        return "Firmware";
    case PAR_SYS:
        return "System parameter";
    case PAR_INI:
        return "Sensor Ini files";
    case VME:
        return "FPGA";
    case BIN:
        return "Web pages";
    case XMODEM:
        return "Firmware";
    case MOT_INI:
        return "Sensor binary Ini files";
    default:
        return "NONE";
    }
}

int32 FirmwarePart::GetInt(const char* name) const
{
    const ParamExchange::Entry* e = m_Parameters.FindParameter(name);
    if (!e)
        return 0;
    if (e->m_Type == ParamExchange::INT32)
        return e->GetInt();
    if (e->m_Type == ParamExchange::DOUBLE) {
        double d = e->GetDouble();
        if (!(d == d))
            return 0;
        if (d >= 2147483647.0)
            return INT32_MAX;
        if (d <= -2147483648.0)
            return INT32_MIN;
        return static_cast<int32>(d);
    }
    return 0;
}

double FirmwarePart::GetDouble(const char* name) const
{
    const ParamExchange::Entry* e = m_Parameters.FindParameter(name);
    if (!e)
        return 0.0;
    if (e->m_Type == ParamExchange::DOUBLE)
        return e->GetDouble();
    if (e->m_Type == ParamExchange::INT32)
        return e->GetInt();
    return 0.0;
}

double FirmwarePart::GetDuration(const char* name) const
{
    double d = GetDouble(name);
    if (!(d >= 0.0))
        return 0.0;
    return std::min(d, 2147483647.0);
}

std::string FirmwarePart::DataBytes() const
{
    const ParamExchange::Entry* e = m_Parameters.FindParameter("FP_Data", ParamExchange::STRING);
    if (!e)
        return std::string();
    return std::string(e->m_StringValue.c_str(), static_cast<size_t>(e->m_StringValue.GetLength()));
}

XJStringA FirmwarePart::GetData() const
{
    std::string d = DataBytes();
    return XJStringA(d.data(), static_cast<int>(d.size()));
}

std::string FirmwarePart::Serialize() const
{
    const std::string data = DataBytes();
    XJStringA erase;
    if (const ParamExchange::Entry* e = m_Parameters.FindParameter("FP_EraseFlash", ParamExchange::STRING))
        erase = e->m_StringValue;
    XJStringA head;
    head.Format("%s\r\n%u\r\n%s\r\n%08x %08x\r\n", TypeName(m_Type), unsigned(data.size()), erase.c_str(),
                unsigned(GetStartAddress()), unsigned(GetEndAddress()));
    std::string out(head.c_str(), size_t(head.GetLength()));
    out += data;
    out += "\r\n";
    return out;
}

const char* FirmwarePart::EraseCommand() const
{
    switch (m_Type) {
    case MOT_BL:
    case MOT_FW:
    case BIN:
        return "SMEF";
    case PAR_SYS:
    case PAR_INI:
        return "SMED";
    default:
        return "";
    }
}

const char* FirmwarePart::ProgramCommand() const
{
    switch (m_Type) {
    case MOT_BL:
    case MOT_FW:
    case BIN:
        return "SMPF";
    case PAR_SYS:
    case PAR_INI:
        return "SMPD";
    case XMODEM:
        return "\x02";
    default:
        return "";
    }
}

XJStringA FirmwarePart::GetComment() const
{
    const ParamExchange::Entry* e = m_Parameters.FindParameter("FP_Comment", ParamExchange::STRING);
    return e ? e->m_StringValue : XJStringA();
}

uint32 FirmwarePart::GetRangeChecksum() const
{
    uint32 sum = (static_cast<uint32>(GetEndAddress()) - static_cast<uint32>(GetStartAddress()) + 1u) * 255u;
    for (const Block& b : m_Blocks) {
        for (uint32 i = 0; i < b.length && 2 * i + 1 < b.data.size(); ++i) {
            int hi = HexValue(b.data[2 * i]), lo = HexValue(b.data[2 * i + 1]);
            uint32 byte = (hi < 0 || lo < 0) ? 0xFFu : static_cast<uint32>(hi * 16 + lo);
            sum -= 255u - byte;
        }
    }
    return sum;
}

double FirmwarePart::GetExpectedDuration() const
{
    double s = GetInt("FP_RetryCount") > 0 ? 0.0 : GetDuration("FP_SleepTime");
    return static_cast<double>(m_Blocks.size()) * GetBlockDuration() + GetEraseDuration() + GetCheckDuration() +
           GetWriteDuration() + s;
}

FirmwarePart::LineResult FirmwarePart::AddSRecordLine(Block& block, const std::string& line, std::string& carry,
                                                      XJStringA& message)
{
    carry.clear();
    if (line.empty() || line == "\r")
        return LineResult::Consumed;
    auto fail = [&message](const char* text) {
        message = text;
        return LineResult::Failed;
    };
    if (line[0] != 'S')
        return fail("Firmware line does not start with 'S'");
    const char t = line.size() > 1 ? line[1] : '\0';
    if (t == '0' || t == '5' || t == '7' || t == '8' || t == '9')
        return LineResult::Consumed;
    if (t != '1' && t != '2' && t != '3')
        return fail("Unknown datatype of Firmware line");
    const int32 kind = t - '0';
    const uint32 addressBytes = static_cast<uint32>(kind) + 1;
    if (line.size() < 4 || HexValue(line[2]) < 0 || HexValue(line[3]) < 0)
        return fail("Invalid length in Firmware line");
    const uint32 count = static_cast<uint32>(HexValue(line[2]) * 16 + HexValue(line[3]));
    // Too short to hold its address and checksum.
    if (count < addressBytes + 1)
        return fail("Invalid length in Firmware line");
    if (line.size() < 4 + 2 * count)
        return fail("Firmware line has invalid length");
    uint32 sum = count;
    std::vector<uint8> bytes(count);
    for (uint32 i = 0; i < count; ++i) {
        int hi = HexValue(line[4 + 2 * i]), lo = HexValue(line[5 + 2 * i]);
        if (hi < 0 || lo < 0)
            return fail("Firmware line has invalid length");
        bytes[i] = static_cast<uint8>(hi * 16 + lo);
        sum += bytes[i];
    }
    const std::string rest = line.substr(4 + 2 * count);
    uint32 address = 0;
    for (uint32 i = 0; i < addressBytes; ++i)
        address = (address << 8) | bytes[i];
    const uint32 n = count - addressBytes - 1;

    // Placement comes before the checksum in the device's order of checks.
    if (block.kind == -1) {
        block.kind = kind;
        block.address = address & ~0xFFu;
        block.length = address & 0xFFu;
        block.data.assign(block.length * 2, 'F');
    } else {
        const uint32 end = block.address + block.length;
        if (address < end)
            return fail("Addresses of Firmware lines are not ascending");
        if (address > end) {
            block.length = std::min<uint32>(address - block.address, kBlockBytes);
            FillFF(block.data, block.length);
            if (address - block.address >= kBlockBytes)
                return LineResult::Unread;
        }
        // Only a line that lands in this block must share its record type;
        // one beyond it starts a block of its own.
        if (block.kind != kind)
            return fail("Datatype of two Firmware lines does not match");
    }
    if ((sum & 0xFF) != 0xFF)
        return fail("Checksum is incorrect in Firmware line");
    if (!rest.empty() && rest != "\r")
        return fail("Firmware line has invalid length");
    const uint32 take = std::min(n, kBlockBytes - block.length);
    const size_t dataPos = 4 + 2 * addressBytes;
    block.data.append(line, dataPos, 2 * take);
    block.length += take;
    carry.assign(line, dataPos + 2 * take, 2 * (n - take));
    return LineResult::Consumed;
}

bool FirmwarePart::EmitMemoryBlock(Block& block, XJStringA& message)
{
    if (!m_Blocks.empty()) {
        const Block& prev = m_Blocks.back();
        if (block.address < prev.address + prev.length) {
            message = "Addresses of Firmware lines are not ascending";
            return false;
        }
    }
    const uint32 start = static_cast<uint32>(GetStartAddress());
    const uint32 end = static_cast<uint32>(GetEndAddress());
    if (block.address < start || block.address + (kBlockBytes - 1) > end) {
        message = "Address of Firmware lines is not in valid range";
        return false;
    }
    m_Blocks.push_back(block);
    return true;
}

bool FirmwarePart::PrepareSRecords(XJStringA& message)
{
    Block work;
    std::string carry;
    for (const std::string& line : SplitLines(DataBytes())) {
        for (;;) {
            LineResult r = AddSRecordLine(work, line, carry, message);
            if (r == LineResult::Failed)
                return false;
            if (work.length < kBlockBytes)
                break;
            if (!EmitMemoryBlock(work, message))
                return false;
            if (!carry.empty()) {
                Block next;
                next.kind = work.kind;
                next.address = work.address + kBlockBytes;
                next.data = carry;
                next.length = static_cast<uint32>(carry.size() / 2);
                work = next;
                carry.clear();
            } else {
                work = Block();
            }
            if (r == LineResult::Consumed)
                break;
        }
    }
    if (work.length > 0) {
        work.length = kBlockBytes;
        FillFF(work.data, kBlockBytes);
        if (!EmitMemoryBlock(work, message))
            return false;
    }
    m_Parameters.SetParameter("FP_Checksum", static_cast<int32_t>(GetRangeChecksum()), true);
    return true;
}

void FirmwarePart::AppendHexPieces(const std::string& data, uint32 start)
{
    for (size_t off = 0; off < data.size(); off += kBlockBytes) {
        Block b;
        b.address = start + static_cast<uint32>(off);
        b.length = kBlockBytes;
        size_t len = std::min<size_t>(kBlockBytes, data.size() - off);
        for (size_t i = 0; i < len; ++i)
            AppendHexByte(b.data, static_cast<uint8>(data[off + i]));
        FillFF(b.data, kBlockBytes);
        m_Blocks.push_back(std::move(b));
    }
}

bool FirmwarePart::SetSystemParameterLine(const std::string& line, XJStringA& message)
{
    if (line.empty() || line[0] != 'S') {
        message = "Firmware line does not start with 'S'";
        return false;
    }
    if (line.size() < 4 || !std::isdigit(static_cast<unsigned char>(line[1])) ||
        !std::isdigit(static_cast<unsigned char>(line[2])) || !std::isdigit(static_cast<unsigned char>(line[3]))) {
        message = "Invalid address in Firmware line";
        return false;
    }
    const char* p = line.c_str() + 1;
    const char* end = nullptr;
    const int32 number = ClampedStrtol(p, 10, &end);
    if (number < 0 || number >= 512 || static_cast<size_t>(number / 64) >= m_Blocks.size()) {
        message = "Address too large in Firmware line";
        return false;
    }
    p = end;
    while (*p && IsBlank(*p))
        ++p;
    int32 value;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        value = ClampedStrtol(p + 2, 16, &end);
    else
        value = ClampedStrtol(p, 10, &end);
    p = end;
    while (*p && IsBlank(*p))
        ++p;
    if (*p && *p != ';') {
        message = "Firmware line does not end with data or comment";
        return false;
    }
    Block& b = m_Blocks[static_cast<size_t>(number / 64)];
    std::string hex;
    const uint32 v = static_cast<uint32>(value);
    for (int i = 0; i < 4; ++i)
        AppendHexByte(hex, static_cast<uint8>(v >> (8 * i)));
    b.data.replace(static_cast<size_t>(8 * (number % 64)), 8, hex);
    return true;
}

bool FirmwarePart::PrepareBlocks(XJStringA& message)
{
    const std::string data = DataBytes();
    const uint32 start = static_cast<uint32>(GetStartAddress());
    const uint32 end = static_cast<uint32>(GetEndAddress());
    // 64-bit addresses: a block at FFFFFF00h must not wrap to 0.
    auto emptyBlocksFrom = [this, end](uint64 address) {
        for (; address < end; address += kBlockBytes) {
            Block b;
            b.address = static_cast<uint32>(address);
            b.length = kBlockBytes;
            FillFF(b.data, kBlockBytes);
            m_Blocks.push_back(std::move(b));
        }
    };
    if ((m_Type == PAR_SYS || m_Type == PAR_INI) && (end < start || uint64(end) - start + 1 > kMaxFilledRange)) {
        message = "Address of Firmware lines is not in valid range";
        return false;
    }
    switch (m_Type) {
    case MOT_BL:
    case MOT_FW:
    case MOT_INI:
        return PrepareSRecords(message);
    case PAR_SYS: {
        emptyBlocksFrom(start);
        for (const std::string& line : SplitLines(data))
            if (!SetSystemParameterLine(line, message))
                return false;
        m_Parameters.SetParameter("FP_Checksum", static_cast<int32_t>(GetRangeChecksum()), true);
        return true;
    }
    case PAR_INI: {
        AppendHexPieces(data, start);
        emptyBlocksFrom(uint64(start) + uint64(m_Blocks.size()) * kBlockBytes);
        m_Parameters.SetParameter("FP_Checksum", static_cast<int32_t>(GetRangeChecksum()), true);
        return true;
    }
    case VME:
    case BIN: {
        AppendHexPieces(data, start);
        if (start >= end)
            m_Parameters.SetParameter("FP_EndAddress",
                                      static_cast<int32_t>(start + static_cast<uint32>(data.size()) - 1u), true);
        uint32 sum = 0;
        for (char c : data)
            sum += static_cast<uint8>(c);
        m_Parameters.SetParameter("FP_Checksum", static_cast<int32_t>(sum), true);
        return true;
    }
    case XMODEM: {
        if (GetStartAddress() != XMODEM_1K) {
            message = "Only XMODEM-1K protocol allowed";
            return false;
        }
        for (size_t off = 0; off < data.size(); off += 1024) {
            Block b;
            b.length = 1026;
            b.data = data.substr(off, 1024);
            b.data.resize(1024, '\xFF');
            uint16 crc = Crc16Xmodem(reinterpret_cast<const uint8*>(b.data.data()), 1024);
            b.data += static_cast<char>(crc >> 8);
            b.data += static_cast<char>(crc & 0xFF);
            m_Blocks.push_back(std::move(b));
        }
        return true;
    }
    case ZKBUS_CODE_BURN: {
        const int32 blockLength = GetInt("FP_BlockLength");
        if (blockLength < 1 || blockLength > kMaxCodeBurnBlock) {
            message = "Update failed (invalid block length at CodeBurn)";
            return false;
        }
        const double sleep = GetDouble("FP_SleepAfterBlock");
        if (data.size() >= 3 && data.compare(0, 2, "${") == 0 && data.back() == '}') {
            const int32 count = GetInt("FP_BlockCount");
            if (count > 0)
                m_Parameters.SetParameter("FP_WriteDuration", count * sleep, true);
            return true;
        }
        for (size_t off = 0; off < data.size(); off += static_cast<size_t>(blockLength)) {
            Block b;
            const uint32 o = static_cast<uint32>(off);
            for (int i = 0; i < 4; ++i)
                b.data += static_cast<char>((o >> (8 * i)) & 0xFF);
            b.data += data.substr(off, static_cast<size_t>(blockLength));
            b.length = static_cast<uint32>(b.data.size());
            m_Blocks.push_back(std::move(b));
        }
        m_Parameters.SetParameter("FP_WriteDuration", static_cast<double>(m_Blocks.size()) * sleep, true);
        return true;
    }
    case ZKBUS_CODE_READ: {
        const int32 blockLength = GetInt("FP_BlockLength");
        if (blockLength > 0)
            m_Parameters.SetParameter(
                "FP_WriteDuration",
                static_cast<double>(GetInt("FP_ReadLength")) / blockLength * GetDouble("FP_BlockDuration"), true);
        return true;
    }
    case ZKBUS_WRITE_CONFIG_DESCRIPTION: {
        const int32 count = GetInt("FP_BlockCount");
        if (count > 0)
            m_Parameters.SetParameter("FP_WriteDuration", count * GetDouble("FP_BlockDuration"), true);
        return true;
    }
    case Capa_Eth_WebPageFAT:
    case Capa_Eth_WebPageData:
    case Capa_Eth_SW:
    case Capa_Eth_FW:
    case Capa_Eth_Command: {
        const ParamExchange::Entry* e = m_Parameters.FindParameter("FP_StartAddressName", ParamExchange::STRING);
        const char* name = e ? e->m_StringValue.c_str() : "";
        uint32 base;
        if (name[0] == '0' && (name[1] == 'x' || name[1] == 'X'))
            base = static_cast<uint32>(std::strtol(name + 2, nullptr, 16));
        else
            base = static_cast<uint32>(std::strtol(name, nullptr, 10));
        const int32 blockLength = GetInt("FP_BlockLength");
        if (blockLength < 1 || blockLength > kMaxCapaEthBlock) {
            message = "Update failed (invalid block length at UpdateCapaEth)";
            return false;
        }
        const bool large = GetInt("FP_LargeAddress") != 0;
        for (size_t off = 0; off < data.size(); off += static_cast<size_t>(blockLength)) {
            const std::string piece = data.substr(off, static_cast<size_t>(blockLength));
            const uint32 address = base + static_cast<uint32>(off);
            Block b;
            b.data = large ? "%WME" : "%WFL";
            b.data += static_cast<char>((piece.size() >> 8) & 0xFF);
            b.data += static_cast<char>(piece.size() & 0xFF);
            for (int shift = large ? 24 : 16; shift >= 0; shift -= 8)
                b.data += static_cast<char>((address >> shift) & 0xFF);
            b.data += piece;
            b.length = static_cast<uint32>(b.data.size());
            m_Blocks.push_back(std::move(b));
        }
        return true;
    }
    case ZKBUS_READ_CONFIG_PARAMETER:
    case ZKBUS_WRITE_CONFIG_PARAMETER:
    case ZKBUS_CHECK_DIAGNOSTIC_INFO:
    case ZKBUS_FUNCTION:
    case ZKBUS_DPV1_READ:
    case ZKBUS_DPV1_WRITE:
    case ZKBUS_CHECK_FIRMWARE_VERSION:
    case ZKBUS_READ_CONFIG_DESCRIPTION:
    case APPLY_LOCAL_BAUDRATE:
    case GUI_PROMPT:
    case ZKBUS_READ_ALL_BLOCKS:
    case ZKBUS_FDL_STATUS:
    case Capa_Eth_EraseFlash:
        return true;
    default:
        message.Format("Cannot interpret unknown firmware type %d", static_cast<int>(m_Type));
        return false;
    }
}
