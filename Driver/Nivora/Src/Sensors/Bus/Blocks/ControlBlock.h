// The control block 0xB1: delivery state and calibration progress, passed on
// without interpretation.
#pragma once

#include "Src/Sensors/Bus/Blocks/Block.h"

class ControlBlock : public Block {
public:
    static constexpr uint8 kFixLength = 4;

    ControlBlock(uint8 blockIdx, uint8 pageNo) : Block(blockIdx, pageNo, kFixLength) {}

    uint8 FixLength(uint8 version) const override;
    void Dump(XJLogFileList* logs) const override;
    uint8 NewestVersion() const override { return 1; }

    uint8 DeliveryState() const { return U8(1); }
    uint8 CalibrationProgres() const { return U8(2); }
};
