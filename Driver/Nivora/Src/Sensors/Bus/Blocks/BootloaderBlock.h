// The bootloader's identification block: 0xF2 answers while the bootloader
// runs, 0xF3 while the firmware runs; versions, numbers, the bootloader's
// baud rate and the list of supported block indices.
#pragma once

#include "Src/Sensors/Bus/Blocks/Block.h"

class BootloaderBlock : public Block {
public:
    static constexpr uint8 kFixLength = 25;

    BootloaderBlock(uint8 blockIdx, uint8 pageNo) : Block(blockIdx, pageNo, kFixLength) {}

    uint8 FixLength(uint8 version) const override;
    uint8 VarLength() const override;
    void Dump(XJLogFileList* logs) const override;
    uint8 NewestVersion() const override { return 1; }

    uint8 Endian() const { return U8(1); }
    XJStringA SoftwareVersion() const { return VersionText(U16(2)); }
    XJStringA ArticleNumber() const { return XJStringA::FormatS("%d", I32(4)); }
    XJStringA Option() const { return XJStringA::FormatS("%d", I32(8)); }
    XJStringA SerialNumber() const { return XJStringA::FormatS("%d", I32(16)); }
    int32 Baudrate() const { return I32(20); }
    uint8 BlockCnt() const { return U8(24); }

    const std::vector<uint8>& BlockIndex() const { return m_BlockIndex; }
    void SetBlockIndex(const uint8* data, size_t count) { m_BlockIndex.assign(data, data + count); }
    void ClearBlockIndex() { m_BlockIndex.clear(); }

private:
    std::vector<uint8> m_BlockIndex;
};
