// The diagnostic block 0x13, one text per page as its variable part.
#pragma once

#include "Src/Sensors/Bus/Blocks/Block.h"

class DiagnosticBlock : public Block {
public:
    static constexpr uint8 kFixLength = 4;

    DiagnosticBlock(uint8 blockIdx, uint8 pageNo) : Block(blockIdx, pageNo, kFixLength) {}

    uint8 FixLength(uint8 version) const override;
    uint8 VarLength() const override;
    void Dump(XJLogFileList* logs) const override;
    uint8 NewestVersion() const override { return 1; }

    uint8 PageNo() const { return U8(1); }
    uint8 PageNoMax() const { return U8(2); }
    uint8 DiagnosticType() const { return U8(3); }
    const XJStringA& DiagnosticData() const { return m_DiagnosticData; }
    // Kept up to the first zero byte, trailing white space removed.
    void SetDiagnosticData(const uint8* data, size_t count) { m_DiagnosticData = FieldText(data, count); }

private:
    XJStringA m_DiagnosticData;
};
