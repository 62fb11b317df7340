// A data block of a sensor on the bus: one object per block index and page.
// The fixed part is kept as its bus image (little endian, zero-filled while
// nothing was read), so that a sensor with an older, shorter layout leaves
// the newer fields at zero; each class adds the container of its variable
// part and named reads of its fields.
//
// Threads: none of its own. Objects belong to the block store of their bus
// sensor and are used only from that sensor's command execution.
#pragma once

#include "Base/XJString.h"
#include "Platform/XJTypes.h"

#include <algorithm>
#include <memory>
#include <vector>

class XJLogFileList;

class Block {
public:
    static constexpr uint8 MinPage = 1;
    static constexpr uint8 MaxPage = 255;
    static constexpr uint8 DefaultPage = 1;

    static constexpr uint8 ManageIdx = 0x10;
    static constexpr uint8 DiagnosticIdx = 0x13;
    static constexpr uint8 UserLevelIdx = 0x15;
    static constexpr uint8 PasswordIdx = 0x16;
    static constexpr uint8 SensorIdx = 0x20;
    static constexpr uint8 SensorCnt = 32;
    static constexpr uint8 CableIdx = 0x40;
    static constexpr uint8 ElecFixIdx = 0x50;
    static constexpr uint8 ElecLiveIdx = 0x60;
    static constexpr uint8 ValueConfIdx = 0x70;
    static constexpr uint8 ValueReadIdx = 0x80;
    static constexpr uint8 ValueReadAltIdx = 0x81;
    static constexpr uint8 ValueReadAltCnt = 15;
    static constexpr uint8 FunctionIdx = 0xB0;
    static constexpr uint8 ControlIdx = 0xB1;
    static constexpr uint8 ConfDescrIdx = 0xC0;
    static constexpr uint8 ConfParamIdx = 0xC8;
    static constexpr uint8 CodeReadIdx = 0xF0;
    static constexpr uint8 BootloaderIdx = 0xF2;
    static constexpr uint8 BootloaderFwIdx = 0xF3;
    static constexpr uint8 CodeBurnIdx = 0xF8;

    // A byte range of the fixed part; a negative length, or one not smaller
    // than the fixed length, runs to the end of the fixed part.
    struct Position {
        uint8 offset;
        int32 length;
    };
    static constexpr Position Complete{0, -1};

    // Values of a FunctionBlock's command byte.
    struct Commands {
        enum : uint8 {
            None = 0,
            ResetMain = 1,
            ResetBootloader = 2,
            ResetFirmwareV1 = 3,
            ResetFirmware = 4,
            ResetBaudrate = 8,
        };
    };

    virtual ~Block();
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    // A fresh object of the class that serves blockIdx (fixed part zero,
    // variable part empty); null for an index without a class.
    static std::unique_ptr<Block> Create(uint8 blockIdx, uint8 pageNo);

    // Version 0 or a version above NewestVersion: the message is appended to
    // text (after CR LF when text is not empty) and the result is false.
    virtual bool CheckVersion(XJStringA& text) const;
    // The fixed length of a layout version; 0 asks for the version held.
    virtual uint8 FixLength(uint8 version) const = 0;
    // Bytes of the variable part held.
    virtual uint8 VarLength() const;
    // Copies only when offset + length fits FixLength (0) as it is now.
    virtual void SetFixData(const uint8* data, uint8 offset, uint8 length);
    // The caller keeps the range within the fixed part; bytes beyond it read 0.
    virtual XJBinaryBuffer GetFixData(uint8 offset, uint8 length) const;
    virtual XJBinaryBuffer GetVarData(uint8 offset, uint8 length) const;
    // The block's one-line description in the sensor log (type 2, Trace).
    virtual void Dump(XJLogFileList* logs) const = 0;
    // The newest layout version the class reads.
    virtual uint8 NewestVersion() const = 0;

    uint8 BlockIdx() const { return m_BlockIdx; }
    uint8 BlockPage() const { return m_BlockPage; }
    uint8 BlockVersion() const { return U8(0); }

    // Code tables of the data types and units.
    static const char* DataTypeName(uint8 code);
    // Size of a data type; 1 for a code outside the table (a divisor).
    static uint8 DataTypeSize(uint8 code);
    // Size of a value of that type in a measure block; 0 outside the table.
    static uint8 MeasValueSize(uint8 code);
    static const char* UnitText(uint8 code);
    // "%d.%d%c" of a version word: bits 15-12, 11-8, and 7-0 as a character.
    static XJStringA VersionText(uint16 word);
    // Bytes as "%02x " each, without the last blank.
    static XJStringA ByteList(const uint8* data, size_t count);
    // The text of a fixed-width field: up to the first zero byte, trailing
    // white space removed.
    static XJStringA FieldText(const uint8* field, size_t width);

protected:
    Block(uint8 blockIdx, uint8 pageNo, uint8 fixCapacity);

    uint8 U8(size_t offset) const;
    uint16 U16(size_t offset) const;
    uint32 U32(size_t offset) const;
    int32 I32(size_t offset) const { return int32(U32(offset)); }
    float F32(size_t offset) const;
    XJStringA TextAt(size_t offset, size_t width) const;
    void PutU8(size_t offset, uint8 value);
    void PutU16(size_t offset, uint16 value);
    void PutU32(size_t offset, uint32 value);
    void PutF32(size_t offset, float value);
    const uint8* FixBytes() const { return m_Fix.data(); }

    // Whether the dump line is wanted at all.
    static bool DumpWanted(XJLogFileList* logs);
    static void DumpLine(XJLogFileList* logs, const char* location, const XJStringA& text);

    const uint8 m_BlockIdx;
    const uint8 m_BlockPage;

private:
    // The longest layout's bus image.
    std::vector<uint8> m_Fix;
};

// Little-endian reads of a byte run, for the classes' variable parts.
namespace BlockBytes {
uint16 U16(const uint8* p);
uint32 U32(const uint8* p);
float F32(const uint8* p);
}  // namespace BlockBytes
