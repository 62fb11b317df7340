// A configuration description 0xC0-0xC7: per page a list of parameter
// descriptions (name, number, unit, data type, size, pad bytes and limits)
// whose values ConfParamBlock 0xC8 + k holds on page m_ConfigParamPageNo.
//
// The entries held count, never the number the fixed part announces: a
// list that could not be read describes no parameter.
#pragma once

#include "Src/Sensors/Bus/Blocks/EntryListBlock.h"

class ConfDescrBlock : public EntryListBlock {
public:
    static constexpr uint8 kEntryLength = 28;
    static constexpr size_t kNameWidth = 14;

    ConfDescrBlock(uint8 blockIdx, uint8 pageNo) : EntryListBlock(blockIdx, pageNo, kEntryLength) {}

    void Dump(XJLogFileList* logs) const override;
    uint8 NewestVersion() const override { return 2; }

    uint8 PageNo() const { return U8(1); }
    uint8 PageNoMax() const { return U8(2); }
    uint8 ConfigParamPageNo() const { return U8(3); }
    // Pad bytes in front of every ConfParamBlock page: version 1 only.
    uint8 NoOfPadByte() const { return BlockVersion() == 1 ? U8(4) : 0; }
    // The number of entries the fixed part announces.
    uint8 NoOfEntries() const { return U8(7); }

    XJStringA ParameterName(int32 i) const;
    uint16 ParameterID(int32 i) const;
    uint8 Unit(int32 i) const { return EntryByte(i, 16); }
    uint8 Datatype(int32 i) const { return EntryByte(i, 17); }
    uint8 NoOfBytes(int32 i) const { return EntryByte(i, 18); }
    uint8 EntryPadBytes(int32 i) const { return EntryByte(i, 19); }
    // The limits as numbers: a float in version 1; from version 2 by the data
    // type (uint32 unsigned, 64-bit types and unknown codes 0, float and
    // double as float, every other type as int32).
    double Min(int32 i) const { return LimitValue(i, 20); }
    double Max(int32 i) const { return LimitValue(i, 24); }

private:
    double LimitValue(int32 i, int32 offset) const;
};
