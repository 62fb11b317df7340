#include "Src/Sensors/Bus/Blocks/ElecLiveBlock.h"

uint8 ElecLiveBlock::FixLength(uint8 version) const
{
    if (version == 0) {
        version = BlockVersion();
    }
    return version == 1 ? 20 : 22;
}

Block::Position ElecLiveBlock::SetTrgProperties(uint16 value)
{
    PutU16(2, value);
    return Position{2, 2};
}

Block::Position ElecLiveBlock::SetFilterType(uint16 value)
{
    PutU16(8, value);
    return Position{8, 2};
}

Block::Position ElecLiveBlock::SetBaudrate(int32 value)
{
    PutU32(4, uint32(value));
    return Position{4, 4};
}

Block::Position ElecLiveBlock::SetFilterValue(uint32 value)
{
    PutU32(12, value);
    return Position{12, 4};
}

Block::Position ElecLiveBlock::SetMeasValueRefreshTime(uint32 whole, uint16 fraction)
{
    PutU32(16, whole);
    if (BlockVersion() < 2) {
        return Position{16, 4};
    }
    PutU16(20, fraction);
    return Position{16, 6};
}

void ElecLiveBlock::Dump(XJLogFileList* logs) const
{
    if (!DumpWanted(logs)) {
        return;
    }
    XJStringA text;
    text.Format("blockIdx= 0x%02x, pageNo= %d, m_BlockVersion= %d, m_ValueConfBlockNumber= 0x%02x, "
                "m_TrgProperties= 0x%04x, m_Baudrate= %d, m_FilterProperties= 0x%04x, m_Fill1= 0x%04x, "
                "m_FilterValue= %d, m_MeasValueRefreshTime= %d",
                m_BlockIdx, m_BlockPage, BlockVersion(), U8(1), TrgProperties(), Baudrate(), FilterProperties(),
                U16(10), int(FilterValue()), int(MeasValueRefreshTime()));
    if (BlockVersion() >= 2) {
        text.FormatAppend(", m_MeasValueRefreshTimePrecision= %d", MeasValueRefreshTimePrecision());
    }
    DumpLine(logs, "ElecLiveBlock::Dump", text);
}
