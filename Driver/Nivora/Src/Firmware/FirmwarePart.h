// One step of a firmware update: a memory image to flash or an operation on
// the device, with its FP_ parameters and the transfer blocks cut from its
// data in the form the update procedures send.
#pragma once

#include "Base/ParamExchange.h"
#include "Base/XJString.h"
#include "Platform/XJTypes.h"

#include <string>
#include <vector>

// FP_StartAddress of an XMODEM part: 1024-byte packets.
constexpr int32 XMODEM_1K = 1024;

// CRC-16/XMODEM: polynomial 1021h, start 0, not reflected, no final XOR.
uint16 Crc16Xmodem(const uint8* data, size_t length, uint16 crc = 0);

class FirmwarePart {
public:
    enum Type : int32 {
        NONE = 0,
        MOT_BL = 1,
        MOT_FW = 2,
        PAR_SYS = 3,
        PAR_INI = 4,
        VME = 5,
        BIN = 6,
        XMODEM = 7,
        ZKBUS_READ_CONFIG_PARAMETER = 8,
        ZKBUS_WRITE_CONFIG_PARAMETER = 9,
        ZKBUS_CHECK_DIAGNOSTIC_INFO = 10,
        ZKBUS_FUNCTION = 11,
        ZKBUS_DPV1_READ = 12,
        ZKBUS_CODE_BURN = 13,
        ZKBUS_CODE_READ = 14,
        ZKBUS_DPV1_WRITE = 15,
        ZKBUS_CHECK_FIRMWARE_VERSION = 16,
        ZKBUS_READ_CONFIG_DESCRIPTION = 17,
        ZKBUS_WRITE_CONFIG_DESCRIPTION = 18,
        APPLY_LOCAL_BAUDRATE = 19,
        GUI_PROMPT = 20,
        ZKBUS_READ_ALL_BLOCKS = 21,
        ZKBUS_FDL_STATUS = 22,
        Capa_Eth_EraseFlash = 23,
        Capa_Eth_WebPageFAT = 24,
        Capa_Eth_WebPageData = 25,
        Capa_Eth_SW = 26,
        Capa_Eth_FW = 27,
        Capa_Eth_Command = 28,
        MOT_INI = 29,
    };

    struct Block {
        int32 kind = -1;     // record type of S-record blocks (1..3), else -1
        uint32 address = 0;  // device address of the first byte
        uint32 length = 0;   // data bytes the block stands for
        std::string data;    // memory images: hexadecimal text; others: raw bytes
    };

    FirmwarePart(int32 sensorType, Type type, const ParamExchange& parameters);

    Type GetType() const { return m_Type; }
    ParamExchange& Parameters() { return m_Parameters; }
    const ParamExchange& Parameters() const { return m_Parameters; }
    const std::vector<Block>& Blocks() const { return m_Blocks; }
    // The part interpreter cuts a variable's value and places the blocks.
    std::vector<Block>& MutableBlocks() { return m_Blocks; }

    bool PrepareBlocks(XJStringA& message);
    double GetExpectedDuration() const;

    static Type TypeFromName(const XJStringA& name);
    static const char* TypeName(int32 type);
    XJStringA GetTypeName() const { return TypeName(m_Type); }
    XJStringA GetTypeDescription() const;

    XJStringA GetData() const;
    XJStringA GetComment() const;
    int32 GetStartAddress() const { return GetInt("FP_StartAddress"); }
    int32 GetEndAddress() const { return GetInt("FP_EndAddress"); }
    double GetBlockDuration() const { return GetDuration("FP_BlockDuration"); }
    double GetEraseDuration() const { return GetDuration("FP_EraseDuration"); }
    double GetCheckDuration() const { return GetDuration("FP_CheckDuration"); }
    double GetWriteDuration() const { return GetDuration("FP_WriteDuration"); }
    uint32 GetRangeChecksum() const;

    // The part in the text firmware file's form: type, length, erase mask,
    // address range, data, each line ending in CR LF.
    std::string Serialize() const;
    // Boot-loader commands that erase and program the part's flash ("" for
    // a part that has none; an XMODEM part's program command is STX).
    const char* EraseCommand() const;
    const char* ProgramCommand() const;

    int GetLineCount() const { return static_cast<int>(m_Blocks.size()); }
    uint32 GetLineAddress(int index) const { return m_Blocks.at(index).address; }
    uint32 GetLineLength(int index) const { return m_Blocks.at(index).length; }
    const std::string& GetLineData(int index) const { return m_Blocks.at(index).data; }

    // Outcome of one S-record line on the working block.
    enum class LineResult { Consumed, Unread, Failed };
    // Adds one S-record line (without its LF) to the working block; data
    // bytes beyond the block's 256 land in carry as hexadecimal text.
    static LineResult AddSRecordLine(Block& block, const std::string& line, std::string& carry, XJStringA& message);
    // Stores one system-parameter line into the part's FF blocks.
    bool SetSystemParameterLine(const std::string& line, XJStringA& message);

private:
    int32 GetInt(const char* name) const;
    double GetDouble(const char* name) const;
    double GetDuration(const char* name) const;
    std::string DataBytes() const;

    bool PrepareSRecords(XJStringA& message);
    bool EmitMemoryBlock(Block& block, XJStringA& message);
    void AppendHexPieces(const std::string& data, uint32 start);

    Type m_Type;
    std::vector<Block> m_Blocks;
    ParamExchange m_Parameters;
};
