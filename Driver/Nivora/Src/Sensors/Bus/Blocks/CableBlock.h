// A cable's block (0x40-0x4F, 0x51-0x5F): the sensor block it belongs to,
// numbers, cable length and name; paged from version 2 on.
#pragma once

#include "Src/Sensors/Bus/Blocks/Block.h"

class CableBlock : public Block {
public:
    static constexpr uint8 kFixLength = 56;

    CableBlock(uint8 blockIdx, uint8 pageNo) : Block(blockIdx, pageNo, kFixLength) {}

    uint8 FixLength(uint8 version) const override;
    void Dump(XJLogFileList* logs) const override;
    uint8 NewestVersion() const override { return 2; }

    // Version 1 has one page whatever byte 2 holds.
    uint8 PageCount() const { return BlockVersion() < 2 ? 1 : U8(2); }
    uint8 SensorBlockNumber() const { return BlockVersion() < 2 ? U8(1) : U8(3); }
    float CableLength() const { return F32(20); }
    XJStringA CableName() const { return TextAt(24, 32); }
};
