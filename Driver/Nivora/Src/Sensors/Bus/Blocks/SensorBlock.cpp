#include "Src/Sensors/Bus/Blocks/SensorBlock.h"

uint8 SensorBlock::FixLength(uint8) const
{
    return kFixLength;
}

uint8 SensorBlock::VarLength() const
{
    return uint8(m_SensorSpecialData.size());
}

XJBinaryBuffer SensorBlock::GetVarData(uint8 offset, uint8 length) const
{
    XJBinaryBuffer out;
    if (offset < m_SensorSpecialData.size()) {
        const size_t n = std::min(size_t(length), m_SensorSpecialData.size() - offset);
        out.Assign(reinterpret_cast<const char*>(m_SensorSpecialData.data() + offset), int(n));
    }
    return out;
}

Block::Position SensorBlock::SetRange(float range)
{
    PutF32(28, range);
    return Position{28, 4};
}

void SensorBlock::Dump(XJLogFileList* logs) const
{
    if (!DumpWanted(logs)) {
        return;
    }
    XJStringA text;
    text.Format("blockIdx= 0x%02x, pageNo= %d, m_BlockVersion= %d, ", m_BlockIdx, m_BlockPage, BlockVersion());
    text.FormatAppend(BlockVersion() < 2 ? "m_ActualIndex= %d, m_MaxIndex= %d, " : "m_PageNo= %d, m_PageNoMax= %d, ",
                      PageNo(), PageNoMax());
    text.FormatAppend("m_Unit= %d(%s), ArticleNumber()= %s, m_Option= %d, m_ChargenNumber= %d, SerialNumber()= %s, "
                      "m_NominalRange= %f, m_NominalOffset= %f, m_RealRange= %f, m_RealOffset= %f, "
                      "m_TargetMaterial= %s, SensorName= %s, m_SensorSpecialLength= %d, m_Fill1= 0x%02x, "
                      "m_Fill2= 0x%04x, m_SensorSpecialData[%zu]= '%s'",
                      Unit(), UnitText(Unit()), ArticleNumber().c_str(), I32(8), I32(12), SerialNumber().c_str(),
                      double(NominalRange()), double(NominalOffset()), double(RealRange()), double(RealOffset()),
                      TargetMaterial().c_str(), SensorName().c_str(), SensorSpecialLength(), U8(101), U16(102),
                      m_SensorSpecialData.size(),
                      ByteList(m_SensorSpecialData.data(), m_SensorSpecialData.size()).c_str());
    DumpLine(logs, "SensorBlock::Dump", text);
}
