// The code-burn block 0xF8: a fixed part the driver does not interpret and
// the code bytes as its variable part. It has no version byte.
#pragma once

#include "Src/Sensors/Bus/Blocks/Block.h"

class CodeBurnBlock : public Block {
public:
    static constexpr uint8 kFixLength = 4;

    CodeBurnBlock(uint8 blockIdx, uint8 pageNo) : Block(blockIdx, pageNo, kFixLength) {}

    bool CheckVersion(XJStringA& text) const override;
    uint8 FixLength(uint8 version) const override;
    uint8 VarLength() const override;
    XJBinaryBuffer GetVarData(uint8 offset, uint8 length) const override;
    void Dump(XJLogFileList*) const override {}
    uint8 NewestVersion() const override { return 0; }

    void SetData(const XJBinaryBuffer& data) { m_Data = data; }
    const XJBinaryBuffer& Data() const { return m_Data; }

private:
    XJBinaryBuffer m_Data;
};
