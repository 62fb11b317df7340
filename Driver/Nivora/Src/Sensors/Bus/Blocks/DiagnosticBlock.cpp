#include "Src/Sensors/Bus/Blocks/DiagnosticBlock.h"

uint8 DiagnosticBlock::FixLength(uint8) const
{
    return kFixLength;
}

uint8 DiagnosticBlock::VarLength() const
{
    return uint8(m_DiagnosticData.GetLength());
}

void DiagnosticBlock::Dump(XJLogFileList* logs) const
{
    if (!DumpWanted(logs)) {
        return;
    }
    DumpLine(logs, "DiagnosticBlock::Dump",
             XJStringA::FormatS("blockIdx= 0x%02x, pageNo= %d, m_BlockVersion= %d, m_PageNo= %d, m_PageNoMax= %d, "
                                "m_DiagnosticType= %d, m_DiagnosticData[%d]= %s",
                                m_BlockIdx, m_BlockPage, BlockVersion(), PageNo(), PageNoMax(), DiagnosticType(),
                                m_DiagnosticData.GetLength(), m_DiagnosticData.c_str()));
}
