#include "Src/Sensors/Bus/Blocks/ConfParamBlock.h"

uint8 ConfParamBlock::FixLength(uint8 version) const
{
    if (version == 0) {
        version = BlockVersion();
    }
    return version == 1 ? 3 : 4;
}

uint8 ConfParamBlock::VarLength() const
{
    return uint8(std::min(m_ConfParamData.size(), size_t(255)));
}

XJBinaryBuffer ConfParamBlock::GetVarData(uint8 offset, uint8 length) const
{
    XJBinaryBuffer out;
    if (offset < m_ConfParamData.size()) {
        const size_t n = std::min(size_t(length), m_ConfParamData.size() - offset);
        out.Assign(reinterpret_cast<const char*>(m_ConfParamData.data() + offset), int(n));
    }
    return out;
}

void ConfParamBlock::Dump(XJLogFileList* logs) const
{
    if (!DumpWanted(logs)) {
        return;
    }
    XJStringA text;
    if (BlockVersion() == 1) {
        text.Format("blockIdx= 0x%02x, pageNo= %d, m_BlockVersion= %d, m_PageNo= %d, m_PageNoMax= %d, "
                    "m_ConfParamData[%zu]= '",
                    m_BlockIdx, m_BlockPage, BlockVersion(), PageNo(), PageNoMax(), m_ConfParamData.size());
    } else {
        text.Format("blockIdx= 0x%02x, pageNo= %d, m_BlockVersion= %d, m_PageNo= %d, m_PageNoMax= %d, "
                    "m_Fill= 0x%02x, m_ConfParamData[%zu]= '",
                    m_BlockIdx, m_BlockPage, BlockVersion(), PageNo(), PageNoMax(), U8(3), m_ConfParamData.size());
    }
    text += ByteList(m_ConfParamData.data(), m_ConfParamData.size());
    text += "'";
    DumpLine(logs, "ConfParamBlock::Dump", text);
}
