#include "Src/Sensors/Bus/Blocks/ControlBlock.h"

uint8 ControlBlock::FixLength(uint8) const
{
    return kFixLength;
}

void ControlBlock::Dump(XJLogFileList* logs) const
{
    if (!DumpWanted(logs)) {
        return;
    }
    DumpLine(logs, "ControlBlock::Dump",
             XJStringA::FormatS("blockIdx= 0x%02x, pageNo= %d, m_BlockVersion= %d, m_DeliveryState= %d, "
                                "m_CalibrationProgres= %d",
                                m_BlockIdx, m_BlockPage, BlockVersion(), DeliveryState(), CalibrationProgres()));
}
