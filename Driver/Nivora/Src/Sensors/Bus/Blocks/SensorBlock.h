// A measuring channel's block (0x20-0x3F); every page describes one
// measurement of the channel: unit, numbers, nominal and real range, target
// material and sensor name, and sensor-specific bytes as the variable part.
#pragma once

#include "Src/Sensors/Bus/Blocks/Block.h"

class SensorBlock : public Block {
public:
    static constexpr uint8 kFixLength = 104;

    SensorBlock(uint8 blockIdx, uint8 pageNo) : Block(blockIdx, pageNo, kFixLength) {}

    uint8 FixLength(uint8 version) const override;
    uint8 VarLength() const override;
    XJBinaryBuffer GetVarData(uint8 offset, uint8 length) const override;
    void Dump(XJLogFileList* logs) const override;
    uint8 NewestVersion() const override { return 3; }

    // m_ActualIndex / m_PageNo and m_MaxIndex / m_PageNoMax by version; the
    // readers take byte 2 as the page count in every version.
    uint8 PageNo() const { return U8(1); }
    uint8 PageNoMax() const { return U8(2); }
    uint8 Unit() const { return U8(3); }
    XJStringA ArticleNumber() const { return XJStringA::FormatS("%d", I32(4)); }
    XJStringA SerialNumber() const { return XJStringA::FormatS("%d", I32(16)); }
    float NominalRange() const { return F32(20); }
    float NominalOffset() const { return F32(24); }
    float RealRange() const { return F32(28); }
    float RealOffset() const { return F32(32); }
    XJStringA TargetMaterial() const { return TextAt(36, 32); }
    XJStringA SensorName() const { return TextAt(68, 32); }
    uint8 SensorSpecialLength() const { return U8(100); }

    Position SetRange(float range);

    const std::vector<uint8>& SensorSpecialData() const { return m_SensorSpecialData; }
    void SetSensorSpecialData(const uint8* data, size_t count) { m_SensorSpecialData.assign(data, data + count); }
    void ClearSensorSpecialData() { m_SensorSpecialData.clear(); }

private:
    std::vector<uint8> m_SensorSpecialData;
};
