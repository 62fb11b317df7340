#include "Src/Sensors/Bus/Blocks/ConfDescrBlock.h"

XJStringA ConfDescrBlock::ParameterName(int32 i) const
{
    if (i < 0 || i >= EntryCount()) {
        return XJStringA();
    }
    return FieldText(m_Entries.data() + size_t(i) * kEntryLength, kNameWidth);
}

uint16 ConfDescrBlock::ParameterID(int32 i) const
{
    return uint16(EntryByte(i, 14) | (EntryByte(i, 15) << 8));
}

double ConfDescrBlock::LimitValue(int32 i, int32 offset) const
{
    if (i < 0 || i >= EntryCount()) {
        return 0.0;
    }
    const uint8* p = m_Entries.data() + size_t(i) * kEntryLength + size_t(offset);
    if (BlockVersion() == 1) {
        return double(BlockBytes::F32(p));
    }
    switch (Datatype(i)) {
    case 4:
        return double(BlockBytes::U32(p));
    case 6:
    case 7:
        return 0.0;
    case 8:
    case 9:
        return double(BlockBytes::F32(p));
    default:
        return Datatype(i) > 11 ? 0.0 : double(int32(BlockBytes::U32(p)));
    }
}

void ConfDescrBlock::Dump(XJLogFileList* logs) const
{
    if (!DumpWanted(logs)) {
        return;
    }
    XJStringA text;
    if (BlockVersion() == 1) {
        text.Format("blockIdx= 0x%02x, pageNo= %d, m_BlockVersion= %d, m_PageNo= %d, m_PageNoMax= %d, "
                    "m_ConfigParamPageNo= %d, m_NoOfPadByte= %d, m_PadByte= 0x%02x/%02x, m_NoOfEntries= %d, "
                    "m_ConfDescrEntry[%zu]= '",
                    m_BlockIdx, m_BlockPage, BlockVersion(), PageNo(), PageNoMax(), ConfigParamPageNo(), U8(4), U8(5),
                    U8(6), NoOfEntries(), size_t(EntryCount()));
    } else {
        text.Format("blockIdx= 0x%02x, pageNo= %d, m_BlockVersion= %d, m_PageNo= %d, m_PageNoMax= %d, "
                    "m_ConfigParamPageNo= %d, m_Fill= 0x%02x/%02x/%02x, m_NoOfEntries= %d, m_ConfDescrEntry[%zu]= '",
                    m_BlockIdx, m_BlockPage, BlockVersion(), PageNo(), PageNoMax(), ConfigParamPageNo(), U8(4), U8(5),
                    U8(6), NoOfEntries(), size_t(EntryCount()));
    }
    XJStringA entries;
    for (int32 i = 0; i < EntryCount(); ++i) {
        entries.FormatAppend("m_ParameterName= %s, m_ParameterID= %d, m_Unit= %d(%s), m_Datatype= %d, "
                             "m_NoOfBytes= %d, m_NoOfPadByte= %d, m_Min= %.15g, m_Max= %.15g/",
                             ParameterName(i).c_str(), ParameterID(i), Unit(i), UnitText(Unit(i)), Datatype(i),
                             NoOfBytes(i), EntryPadBytes(i), Min(i), Max(i));
    }
    entries.TrimRight('/');
    text += entries;
    text += "'";
    DumpLine(logs, "ConfDescrBlock::Dump", text);
}
