// The current electrical settings 0x60: the active value configuration,
// trigger and filter, baud rate, averaging number and measuring period.
#pragma once

#include "Src/Sensors/Bus/Blocks/Block.h"

class ElecLiveBlock : public Block {
public:
    ElecLiveBlock(uint8 blockIdx, uint8 pageNo) : Block(blockIdx, pageNo, 22) {}

    // 20 for version 1, 22 from version 2 (and for a fresh object).
    uint8 FixLength(uint8 version) const override;
    void Dump(XJLogFileList* logs) const override;
    uint8 NewestVersion() const override { return 3; }

    // The index of the active ValueConfBlock; 0 means 0x70.
    uint8 ValueConfBlockNumber() const { return U8(1) == 0 ? ValueConfIdx : U8(1); }
    uint16 TrgProperties() const { return U16(2); }
    int32 Baudrate() const { return I32(4); }
    uint16 FilterProperties() const { return U16(8); }
    uint32 FilterValue() const { return U32(12); }
    // Whole microseconds of the measuring period, and its fraction in
    // 1/65536 us (from version 2; 0 before).
    uint32 MeasValueRefreshTime() const { return U32(16); }
    uint16 MeasValueRefreshTimePrecision() const { return BlockVersion() >= 2 ? U16(20) : 0; }

    Position SetTrgProperties(uint16 value);
    Position SetFilterType(uint16 value);
    Position SetBaudrate(int32 value);
    Position SetFilterValue(uint32 value);
    // The precision only from version 2: position 16 with 4 or 6 bytes.
    Position SetMeasValueRefreshTime(uint32 whole, uint16 fraction);
};
