// A value configuration 0x70-0x7F: the layout of a measure block (state
// bytes, packet counter, frame count, fill bytes, then every entry's values
// of all frames, entry by entry) and per entry the sensor block it measures,
// its data format and its raw range. Block 0x70 + k describes measure
// block 0x80 + k.
//
// Sizes and counts follow the entries held, never the count the fixed part
// announces: an entry list that could not be read leaves no values.
#pragma once

#include "Src/Sensors/Bus/Blocks/EntryListBlock.h"

class ValueConfBlock : public EntryListBlock {
public:
    static constexpr uint8 kEntryLength = 12;
    // Values per frame a measure block may describe.
    static constexpr int32 kMaxEntries = 32;

    ValueConfBlock(uint8 blockIdx, uint8 pageNo) : EntryListBlock(blockIdx, pageNo, kEntryLength) {}

    void Dump(XJLogFileList* logs) const override;
    uint8 NewestVersion() const override { return 3; }

    uint8 StateByteCnt() const { return U8(1); }
    uint8 CounterValueType() const { return U8(2); }
    uint8 MeasValueCntType() const { return U8(3); }
    uint8 FillCnt() const { return U8(4); }
    // The count the fixed part announces.
    uint8 ValueConfSensorCnt() const { return U8(5); }
    uint8 ValuesPerArray() const { return U8(6); }

    uint8 SensorBlockNumber(int32 i) const { return EntryByte(i, 0); }
    uint8 DataFormat(int32 i) const { return EntryByte(i, 1); }
    // Version 3: the sensor block's page (0 read as 1); 1 before.
    uint8 SensorPage(int32 i) const;
    // Version 3 only; 0 before.
    uint8 FixedPointFactor(int32 i) const { return BlockVersion() >= 3 ? EntryByte(i, 3) : 0; }
    int32 MeasValueMin(int32 i) const;
    int32 MeasValueMax(int32 i) const;
    // Whether value i is a fixed-point number (version 3, factor 1..15).
    bool IsFixedPoint(int32 i) const;

    int32 HeaderLength() const { return StateByteCnt() + CounterValueType() + MeasValueCntType() + FillCnt(); }
    // The sizes of one frame's values, summed as ints.
    int32 BytesPerArray() const;
    // Size of entry i's value; offset (when given) gets the sizes before it.
    int32 ValueSize(int32 i, int32* offset = nullptr) const;
    // Frames in a measure block: m_ValuesPerArray, the count byte, or 0.
    int32 FrameCount(const uint8* block, int32 length) const;
    // True exactly when length is header + frames x frame size, the frames
    // are not more than m_ValuesPerArray and there are at most 32 entries.
    bool IsValidMeasBlockLength(int32 length, int32 frames) const;
    // The state bytes into out (when given); the value masked to their width.
    uint32 ReadState(const uint8* block, int32 length, std::vector<uint8>* out) const;
    // The counter of width 1, 2 or 4 at offset m_StateByteCnt; other widths
    // copy their bytes into out and give 0.
    uint32 ReadCounter(const uint8* block, int32 length, std::vector<uint8>* out) const;
    // The raw range of value i: the data format's full range for a fixed-point
    // value, else the entry's limits.
    int32 RawMin(int32 i) const;
    int32 RawMax(int32 i) const;
};
