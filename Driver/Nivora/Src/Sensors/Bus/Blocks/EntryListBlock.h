// What the configuration description (0xC0-0xC7) and the value
// configuration (0x70-0x7F) share: an 8-byte fixed part and, as the
// variable part, a list of entries of one length. Only whole entries are
// held.
#pragma once

#include "Src/Sensors/Bus/Blocks/Block.h"

#include <vector>

class EntryListBlock : public Block {
public:
    static constexpr uint8 kFixLength = 8;

    uint8 FixLength(uint8) const override { return kFixLength; }
    uint8 VarLength() const override { return uint8(m_Entries.size()); }

    int32 EntryCount() const { return int32(m_Entries.size() / m_EntryLength); }
    // The bytes of the list: whether it changed, without a division.
    size_t EntryBytes() const { return m_Entries.size(); }
    void SetEntries(const uint8* data, size_t count)
    {
        m_Entries.assign(data, data + (count / m_EntryLength) * m_EntryLength);
    }
    void ClearEntries() { m_Entries.clear(); }

protected:
    EntryListBlock(uint8 blockIdx, uint8 pageNo, size_t entryLength)
        : Block(blockIdx, pageNo, kFixLength), m_EntryLength(entryLength)
    {
    }

    // Byte offset of entry i; 0 outside the list.
    uint8 EntryByte(int32 i, int32 offset) const
    {
        const size_t at = size_t(i) * m_EntryLength + size_t(offset);
        return i >= 0 && at < m_Entries.size() ? m_Entries[at] : 0;
    }

    std::vector<uint8> m_Entries;

private:
    const size_t m_EntryLength;
};
