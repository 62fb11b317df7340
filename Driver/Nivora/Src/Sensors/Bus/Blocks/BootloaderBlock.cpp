#include "Src/Sensors/Bus/Blocks/BootloaderBlock.h"

void BootloaderBlock::Dump(XJLogFileList* logs) const
{
    if (!DumpWanted(logs)) {
        return;
    }
    XJStringA text;
    text.Format("blockIdx= 0x%02x, pageNo= %d, m_BlockVersion= %d, m_Endian= %d, SoftwareVersion()= %s, "
                "ArticleNumber()= %s, Option()= %s, m_ChargenNumber= %d, SerialNumber()= %s, m_Baudrate= %d, "
                "m_BlockCnt= %d, m_BlockIndex[%zu]= '%s'",
                m_BlockIdx, m_BlockPage, BlockVersion(), Endian(), SoftwareVersion().c_str(), ArticleNumber().c_str(),
                Option().c_str(), I32(12), SerialNumber().c_str(), Baudrate(), BlockCnt(), m_BlockIndex.size(),
                ByteList(m_BlockIndex.data(), m_BlockIndex.size()).c_str());
    DumpLine(logs, "BootloaderBlock::Dump", text);
}
