#include "Src/Sensors/Bus/Blocks/ElecFixBlock.h"

uint8 ElecFixBlock::FixLength(uint8 version) const
{
    if (version == 0) {
        version = BlockVersion();
    }
    return version >= 1 && version <= 3 ? 14 : 32;
}

bool ElecFixBlock::IsFilterTypeSupported(uint32 filterBit) const
{
    struct FilterRule {
        uint32 bit;
        uint8 fromVersion;
    };
    static const FilterRule kRules[] = {{0x01, 1}, {0x02, 1}, {0x04, 1}, {0x08, 2}, {0x10, 2}, {0x20, 3}};
    if (filterBit == 0) {
        return true;
    }
    for (const FilterRule& rule : kRules) {
        if (rule.bit == filterBit) {
            return (FilterProperties() & (filterBit & 0xFF)) != 0 && BlockVersion() >= rule.fromVersion;
        }
    }
    return false;
}

void ElecFixBlock::Dump(XJLogFileList* logs) const
{
    if (!DumpWanted(logs)) {
        return;
    }
    XJStringA text;
    text.Format("blockIdx= 0x%02x, pageNo= %d, m_BlockVersion= %d, m_Fill1= 0x%02x, m_TrgProperties= 0x%04x, "
                "m_MinimumRefreshTime= %d, m_HardDelayTime= %d, m_FilterProperties= 0x%04x",
                m_BlockIdx, m_BlockPage, BlockVersion(), U8(1), TrgProperties(), MinimumRefreshTime(), HardDelayTime(),
                FilterProperties());
    if (BlockVersion() >= 4) {
        text.FormatAppend(", m_Fill2= 0x%04x, m_MaxResponseTimeRead= %.3f, m_MaxResponseTimeWrite= %.3f, "
                          "m_MaxDownTime= %.3f, m_MaxBusyTime= %.3f",
                          Fill2(), double(MaxResponseTimeRead()), double(MaxResponseTimeWrite()), double(MaxDownTime()),
                          double(MaxBusyTime()));
    }
    DumpLine(logs, "ElecFixBlock::Dump", text);
}
