// The user-level block 0x15: the active user level and its name.
#pragma once

#include "Src/Sensors/Bus/Blocks/Block.h"

class UserLevelBlock : public Block {
public:
    static constexpr uint8 kFixLength = 20;

    UserLevelBlock(uint8 blockIdx, uint8 pageNo) : Block(blockIdx, pageNo, kFixLength) {}

    uint8 FixLength(uint8 version) const override;
    void Dump(XJLogFileList* logs) const override;
    uint8 NewestVersion() const override { return 1; }

    uint8 PasswordChangeable() const { return U8(1); }
    uint8 ActiveUserLevel() const { return U8(2); }
    XJStringA ActiveUserLevelName() const { return TextAt(4, 16); }
    // The 16 bytes of the name as stored, zero bytes included.
    XJBinaryBuffer ActiveUserLevelNameField() const { return GetFixData(4, 16); }
};
