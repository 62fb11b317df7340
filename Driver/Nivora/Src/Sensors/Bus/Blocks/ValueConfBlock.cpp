#include "Src/Sensors/Bus/Blocks/ValueConfBlock.h"

namespace {

struct BusFormatRange {
    int32 min;
    int32 max;
};

// Full ranges of the integer formats a fixed-point value may have.
BusFormatRange BusIntegerRange(uint8 format)
{
    switch (format) {
    case 0:
        return {0, 255};
    case 1:
        return {-128, 127};
    case 2:
        return {0, 65535};
    case 3:
        return {-32768, 32767};
    case 5:
        return {int32(-2147483647 - 1), 2147483647};
    case 11:
        return {0, 1};
    default:
        return {0, 0};
    }
}

}  // namespace

uint8 ValueConfBlock::SensorPage(int32 i) const
{
    const uint8 page = BlockVersion() >= 3 ? EntryByte(i, 2) : 0;
    return page == 0 ? 1 : page;
}

int32 ValueConfBlock::MeasValueMin(int32 i) const
{
    if (i < 0 || i >= EntryCount()) {
        return 0;
    }
    return int32(BlockBytes::U32(m_Entries.data() + size_t(i) * kEntryLength + 4));
}

int32 ValueConfBlock::MeasValueMax(int32 i) const
{
    if (i < 0 || i >= EntryCount()) {
        return 0;
    }
    return int32(BlockBytes::U32(m_Entries.data() + size_t(i) * kEntryLength + 8));
}

bool ValueConfBlock::IsFixedPoint(int32 i) const
{
    const uint8 factor = FixedPointFactor(i);
    return BlockVersion() >= 3 && factor >= 1 && factor <= 15;
}

int32 ValueConfBlock::BytesPerArray() const
{
    int32 sum = 0;
    for (int32 i = 0; i < EntryCount(); ++i) {
        sum += MeasValueSize(DataFormat(i));
    }
    return sum;
}

int32 ValueConfBlock::ValueSize(int32 i, int32* offset) const
{
    if (offset) {
        int32 before = 0;
        for (int32 k = 0; k < i && k < EntryCount(); ++k) {
            before += MeasValueSize(DataFormat(k));
        }
        *offset = before;
    }
    return i >= 0 && i < EntryCount() ? MeasValueSize(DataFormat(i)) : 0;
}

int32 ValueConfBlock::FrameCount(const uint8* block, int32 length) const
{
    switch (MeasValueCntType()) {
    case 0:
        return ValuesPerArray();
    case 1: {
        const int32 at = StateByteCnt() + CounterValueType();
        return block && at < length ? block[at] : 0;
    }
    default:
        return 0;
    }
}

bool ValueConfBlock::IsValidMeasBlockLength(int32 length, int32 frames) const
{
    if (frames > ValuesPerArray() || EntryCount() > kMaxEntries) {
        return false;
    }
    return length == BytesPerArray() * frames + HeaderLength();
}

uint32 ValueConfBlock::ReadState(const uint8* block, int32 length, std::vector<uint8>* out) const
{
    const int32 n = StateByteCnt();
    if (out) {
        out->assign(block, block + std::max(0, std::min(n, length)));
    }
    if (n == 0 || !block) {
        return 0;
    }
    uint32 value = 0;
    for (int32 k = 0; k < 4 && k < n && k < length; ++k) {
        value |= uint32(block[k]) << (8 * k);
    }
    return value;
}

uint32 ValueConfBlock::ReadCounter(const uint8* block, int32 length, std::vector<uint8>* out) const
{
    const int32 at = StateByteCnt();
    const int32 width = CounterValueType();
    if (out) {
        out->clear();
    }
    if (width == 0 || !block || at + width > length) {
        return 0;
    }
    if (width != 1 && width != 2 && width != 4) {
        if (out) {
            out->assign(block + at, block + at + width);
        }
        return 0;
    }
    uint32 value = 0;
    for (int32 k = 0; k < width; ++k) {
        value |= uint32(block[at + k]) << (8 * k);
    }
    if (out) {
        out->assign(block + at, block + at + width);
    }
    return value;
}

int32 ValueConfBlock::RawMin(int32 i) const
{
    return IsFixedPoint(i) ? BusIntegerRange(DataFormat(i)).min : MeasValueMin(i);
}

int32 ValueConfBlock::RawMax(int32 i) const
{
    return IsFixedPoint(i) ? BusIntegerRange(DataFormat(i)).max : MeasValueMax(i);
}

void ValueConfBlock::Dump(XJLogFileList* logs) const
{
    if (!DumpWanted(logs)) {
        return;
    }
    XJStringA entries;
    for (int32 i = 0; i < EntryCount(); ++i) {
        if (BlockVersion() >= 3) {
            entries.FormatAppend("m_SensorBlockNumber= 0x%02x, m_DataFormat= %d, m_SensorPage= %d, "
                                 "m_FixedPointFactor= %d, m_MeasValueMin= %d, m_MeasValueMax= %d/",
                                 SensorBlockNumber(i), DataFormat(i), EntryByte(i, 2), EntryByte(i, 3), MeasValueMin(i),
                                 MeasValueMax(i));
        } else {
            entries.FormatAppend("m_SensorBlockNumber= 0x%02x, m_DataFormat= %d, m_Fill= 0x%02x/%02x, "
                                 "m_MeasValueMin= %d, m_MeasValueMax= %d/",
                                 SensorBlockNumber(i), DataFormat(i), EntryByte(i, 2), EntryByte(i, 3), MeasValueMin(i),
                                 MeasValueMax(i));
        }
    }
    entries.TrimRight('/');
    DumpLine(logs, "ValueConfBlock::Dump",
             XJStringA::FormatS("blockIdx= 0x%02x, pageNo= %d, m_BlockVersion= %d, m_StateByteCnt= %d, "
                                "m_CounterValueType= %d, m_MeasValueCntType= %d, m_FillCnt= %d, "
                                "m_ValueConfSensorCnt= %d, m_ValuesPerArray= %d, m_Fill= 0x%02x, "
                                "m_ValueConfSensor[%zu]= '%s'",
                                m_BlockIdx, m_BlockPage, BlockVersion(), StateByteCnt(), CounterValueType(),
                                MeasValueCntType(), FillCnt(), ValueConfSensorCnt(), ValuesPerArray(), U8(7),
                                size_t(EntryCount()), entries.c_str()));
}
