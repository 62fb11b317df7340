// The bootloader's identification block: 0xF2 answers while the bootloader
// runs, 0xF3 while the firmware runs; versions, numbers, the bootloader's
// baud rate and the list of supported block indices.
#pragma once

#include "Src/Sensors/Bus/Blocks/IdentityBlock.h"

class BootloaderBlock : public IdentityBlock {
public:
    static constexpr uint8 kFixLength = 25;

    BootloaderBlock(uint8 blockIdx, uint8 pageNo) : IdentityBlock(blockIdx, pageNo, kFixLength, 24) {}

    void Dump(XJLogFileList* logs) const override;

    int32 Baudrate() const { return I32(20); }
};
