// Configuration parameter values 0xC8-0xCF, one page per description page;
// the object keeps the parameter bytes behind the fixed part without the
// leading pad bytes of a version-1 description.
#pragma once

#include "Src/Sensors/Bus/Blocks/Block.h"

class ConfParamBlock : public Block {
public:
    ConfParamBlock(uint8 blockIdx, uint8 pageNo) : Block(blockIdx, pageNo, 4) {}

    // 3 for version 1, 4 from version 2 (and for a fresh object).
    uint8 FixLength(uint8 version) const override;
    uint8 VarLength() const override;
    XJBinaryBuffer GetVarData(uint8 offset, uint8 length) const override;
    void Dump(XJLogFileList* logs) const override;
    uint8 NewestVersion() const override { return 2; }

    uint8 PageNo() const { return U8(1); }
    uint8 PageNoMax() const { return U8(2); }

    const std::vector<uint8>& ConfParamData() const { return m_ConfParamData; }
    std::vector<uint8>& ConfParamData() { return m_ConfParamData; }
    void SetConfParamData(const uint8* data, size_t count) { m_ConfParamData.assign(data, data + count); }
    void ClearConfParamData() { m_ConfParamData.clear(); }

private:
    std::vector<uint8> m_ConfParamData;
};
