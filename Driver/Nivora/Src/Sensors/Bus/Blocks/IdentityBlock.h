// What the manage block (0x10, 0x11) and the bootloader block (0xF2, 0xF3)
// share: byte order, versions and numbers at the same offsets, and the
// list of supported block indices that follows the fixed part.
#pragma once

#include "Src/Sensors/Bus/Blocks/Block.h"

#include <vector>

class IdentityBlock : public Block {
public:
    uint8 FixLength(uint8) const override { return m_FixLength; }
    uint8 VarLength() const override { return uint8(m_BlockIndex.size()); }
    uint8 NewestVersion() const override { return 1; }

    uint8 Endian() const { return U8(1); }
    XJStringA SoftwareVersion() const { return VersionText(U16(2)); }
    XJStringA ArticleNumber() const { return XJStringA::FormatS("%d", I32(4)); }
    XJStringA Option() const { return XJStringA::FormatS("%d", I32(8)); }
    XJStringA SerialNumber() const { return XJStringA::FormatS("%d", I32(16)); }
    // The number of supported block indices.
    uint8 BlockCnt() const { return U8(m_BlockCntOffset); }

    const std::vector<uint8>& BlockIndex() const { return m_BlockIndex; }
    void SetBlockIndex(const uint8* data, size_t count) { m_BlockIndex.assign(data, data + count); }
    void ClearBlockIndex() { m_BlockIndex.clear(); }

protected:
    IdentityBlock(uint8 blockIdx, uint8 pageNo, uint8 fixLength, size_t blockCntOffset)
        : Block(blockIdx, pageNo, fixLength), m_FixLength(fixLength), m_BlockCntOffset(blockCntOffset)
    {
    }

    std::vector<uint8> m_BlockIndex;

private:
    const uint8 m_FixLength;
    const size_t m_BlockCntOffset;
};
