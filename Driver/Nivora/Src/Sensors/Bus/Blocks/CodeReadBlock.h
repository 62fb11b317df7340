// The code-read block 0xF0: the start address of the next code read. It has
// no version byte.
#pragma once

#include "Src/Sensors/Bus/Blocks/Block.h"

class CodeReadBlock : public Block {
public:
    static constexpr uint8 kFixLength = 4;

    CodeReadBlock(uint8 blockIdx, uint8 pageNo) : Block(blockIdx, pageNo, kFixLength) {}

    bool CheckVersion(XJStringA& text) const override;
    uint8 FixLength(uint8 version) const override;
    // No log line.
    void Dump(XJLogFileList*) const override {}
    uint8 NewestVersion() const override { return 0; }

    int32 StartAddress() const { return I32(0); }
    void SetStartAddress(int32 address) { PutU32(0, uint32(address)); }
};
