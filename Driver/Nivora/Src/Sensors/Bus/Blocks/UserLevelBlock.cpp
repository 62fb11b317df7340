#include "Src/Sensors/Bus/Blocks/UserLevelBlock.h"

uint8 UserLevelBlock::FixLength(uint8) const
{
    return kFixLength;
}

void UserLevelBlock::Dump(XJLogFileList* logs) const
{
    if (!DumpWanted(logs)) {
        return;
    }
    DumpLine(logs, "UserLevelBlock::Dump",
             XJStringA::FormatS("blockIdx= 0x%02x, pageNo= %d, m_BlockVersion= %d, m_PasswordChangeable= %d, "
                                "m_ActiveUserLevel= %d, m_Fill= 0x%02x, m_ActiveUserLevelName= %s",
                                m_BlockIdx, m_BlockPage, BlockVersion(), PasswordChangeable(), ActiveUserLevel(), U8(3),
                                ActiveUserLevelName().c_str()));
}
