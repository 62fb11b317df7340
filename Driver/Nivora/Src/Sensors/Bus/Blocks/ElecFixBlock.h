// The fixed electrical properties 0x50: the trigger and filter bits the
// sensor offers and, from version 4, its response, down and busy times.
#pragma once

#include "Src/Sensors/Bus/Blocks/Block.h"

class ElecFixBlock : public Block {
public:
    ElecFixBlock(uint8 blockIdx, uint8 pageNo) : Block(blockIdx, pageNo, 32) {}

    // 14 for versions 1-3, 32 from version 4 (and for a fresh object).
    uint8 FixLength(uint8 version) const override;
    void Dump(XJLogFileList* logs) const override;
    uint8 NewestVersion() const override { return 4; }

    uint16 TrgProperties() const { return U16(2); }
    int32 MinimumRefreshTime() const { return I32(4); }
    int32 HardDelayTime() const { return I32(8); }
    uint16 FilterProperties() const { return U16(12); }
    // Fields of version 4; 0 for older layouts.
    uint16 Fill2() const { return U16(14); }
    float MaxResponseTimeRead() const { return F32(16); }
    float MaxResponseTimeWrite() const { return F32(20); }
    float MaxDownTime() const { return F32(24); }
    float MaxBusyTime() const { return F32(28); }

    // Filter bit 0 (none) always; 1, 2, 4 from version 1, 8 and 16 from
    // version 2, 32 from version 3, each when offered.
    bool IsFilterTypeSupported(uint32 filterBit) const;
};
