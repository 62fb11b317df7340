#include "Src/Sensors/Bus/Blocks/ManageBlock.h"

void ManageBlock::Dump(XJLogFileList* logs) const
{
    if (!DumpWanted(logs)) {
        return;
    }
    XJStringA text;
    text.Format("blockIdx= 0x%02x, pageNo= %d, m_BlockVersion= %d, m_Endian= %d, SoftwareVersion()= %s, "
                "ArticleNumber()= %s, Option()= %s, m_ChargenNumber= %d, SerialNumber()= %s, m_ChangeIndex= '%c', "
                "m_CalibDay= %d, m_CalibMonth= %d, m_CalibYear= %d, m_CalibSoftwareVersion= %d, "
                "m_TestSoftwareVersion= %d, m_TestHour= %d, m_TestDay= %d, m_TestMonth= %d, m_TestYear= %d, "
                "m_BoardArticleNumber= %d, m_BoardSerialNumber= %d, ControllerName()= %s, m_ChannelCnt= %d, "
                "m_BlockCnt= %d, m_BlockIndex[%zu]= '%s'",
                m_BlockIdx, m_BlockPage, BlockVersion(), Endian(), SoftwareVersion().c_str(), ArticleNumber().c_str(),
                Option().c_str(), I32(12), SerialNumber().c_str(), char(U8(20)), U8(21), U8(22), U8(23), U16(24),
                U16(26), U8(28), U8(29), U8(30), U8(31), I32(32), I32(36), ControllerName().c_str(), ChannelCnt(),
                BlockCnt(), m_BlockIndex.size(), ByteList(m_BlockIndex.data(), m_BlockIndex.size()).c_str());
    DumpLine(logs, "ManageBlock::Dump", text);
}
