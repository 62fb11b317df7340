#include "Src/Sensors/Bus/Blocks/CableBlock.h"

uint8 CableBlock::FixLength(uint8) const
{
    return kFixLength;
}

void CableBlock::Dump(XJLogFileList* logs) const
{
    if (!DumpWanted(logs)) {
        return;
    }
    XJStringA text;
    if (BlockVersion() < 2) {
        text.Format("blockIdx= 0x%02x, pageNo= %d, m_BlockVersion= %d, m_SensorBlockNumber= 0x%02x, "
                    "m_Fill= 0x%02x/%02x, ",
                    m_BlockIdx, m_BlockPage, BlockVersion(), U8(1), U8(2), U8(3));
    } else {
        text.Format("blockIdx= 0x%02x, pageNo= %d, m_BlockVersion= %d, m_PageNo= %d, m_PageNoMax= %d, "
                    "m_SensorBlockNumber= 0x%02x, ",
                    m_BlockIdx, m_BlockPage, BlockVersion(), U8(1), U8(2), U8(3));
    }
    text.FormatAppend("m_ArticleNumber= %d, m_Option= %d, m_ChargenNumber= %d, m_SerialNumber= %d, "
                      "m_CableLength= %f, m_CableName= %s",
                      I32(4), I32(8), I32(12), I32(16), double(CableLength()), CableName().c_str());
    DumpLine(logs, "CableBlock::Dump", text);
}
