// The sample stream: received bytes (binary frames or JSON samples on the
// serial line, WebSocket messages or UDP frames on the network) become
// ring-buffer frames of an 8-byte marker and doubles, already scaled; the
// conversions, value descriptions, the data socket and the matcher IDs the
// samples refer to.
//
// Threads: ProcessReadDataToRingBuffer runs on the data interface's reader
// thread and holds that interface's buffer-write lock while it changes
// m_DataBuf or the WebSocket buffer; ClearDataHWDevBuffers takes the same lock.
#include "Src/Sensors/OwnProtocol/LPA/LPAResources.h"
#include "Src/Sensors/OwnProtocol/LPA/SensorLPA.h"

#include "Base/XJAutoLock.h"
#include "Src/Core/FrameDecoders.h"
#include "Src/Interfaces/HWInterface.h"

#include <algorithm>
#include <cstring>

namespace {

// Finds samples in received bytes and stores them as frames of fixed layout.
// ProcessReadDataToRingBuffer picks the path: serial data goes through ParseSerialData, network
// data to the binary or the WebSocket routine. ConvertSample or DecodeSampleJson fills a
// SampleRecord, QueueSample gathers records in m_SampleBatch, and FlushSamples hands the batch to
// the base class; on the serial line, batches wait in m_HeldSamples while a command runs.
// Unfinished serial or UDP data stays in m_DataBuf, from m_DataBufStart on. IsBinaryStreamActive
// decides the frame layout, so writers, readers and value descriptions must agree on it.
const char* const kStreamLocation = "SensorLPA::ProcessReadDataToRingBuffer";

// Ring-buffer position to value index, binary frames.
const int32 kBinaryPositionIndex[11] = {0, 1, 2, 3, 4, 5, 17, 10, 11, 15, 16};

// (factor, offset) of the transformed colour by colour space and axis.
struct LpaAxisScale {
    // Applied as (raw - offset) / factor, so offset is the raw number that stands for 0.
    double factor;
    double offset;
};
// Rows 0 to 6 are colour space IDs. Row 7 is not an ID: RawToScaled takes it in place of row 0
// when newScaling is set, so a further colour space cannot simply use the next row.
const LpaAxisScale kLpaAxisScales[8][3] = {
    {{1310, 20960}, {131, 21800}, {655, 21800}},        // Lab
    {{1310, 0}, {1190, 130900}, {1190, 130900}},        // Luv
    {{1310, 20960}, {218000, 21800}, {218000, 21800}},  // uvL
    {{218000, 21800}, {218000, 21800}, {1310, 0}},      // xyY
    {{1310, 0}, {1310, 0}, {1310, 0}},                  // XYZ
    {{1310, 20960}, {440, 0}, {34770, 0}},              // LCh
    {{1024, 0}, {1024, 0}, {1024, 0}},                  // 6
    {{1310, 20960}, {238, 131000}, {595, 131000}},      // Lab, firmware 1.6.22 on
};

const double kLpaDegreesPerRadian = 57.29577951308232;

// View ranges by axis and colour space -1..5.
const double kLpaViewRanges[3][7] = {
    {4, 2, 2, 2, 0.001, 4, 2},
    {4, 2, 2, 0.001, 0.001, 4, 2},
    {4, 2, 2, 0.001, 4, 4, 0.01},
};

// The place in this array is the bit number InterpretTriggerInputs uses: "trigger_1_edge_falling"
// stands at 4 and sets 0x10. Another order would change the reported input values.
const char* const kLpaTriggerInputNames[16] = {
    "trigger_0_edge_falling", "trigger_0_edge_rising", "trigger_0_level_high", "trigger_0_level_low",
    "trigger_1_edge_falling", "trigger_1_edge_rising", "trigger_1_level_high", "trigger_1_level_low",
    "trigger_2_edge_falling", "trigger_2_edge_rising", "trigger_2_level_high", "trigger_2_level_low",
    "trigger_3_edge_falling", "trigger_3_edge_rising", "trigger_3_level_high", "trigger_3_level_low",
};

// The returned pointer refers into element and is valid just as long as that lives. An absent
// member gives null, while an element that is no object raises json::Exception for the caller to
// handle.
const json::UnknownElement* LpaFind(const json::UnknownElement& element, const char* member)
{
    const json::Object& object = element;
    const json::Object::const_iterator it = object.FindMember(member);
    return it == object.End() ? nullptr : &it->element;
}

// A number, or fallback when absent, null or of another type.
double LpaOptionalNumber(const json::UnknownElement* element, double fallback)
{
    if (!element) {
        return fallback;
    }
    try {
        const json::Number& number = *element;
        return number;
    } catch (const json::Exception&) {
        return fallback;
    }
}

// Gives null for a missing element as well as for one that is not text, so the caller can go on to
// another member name. The string belongs to the parsed document.
const std::string* LpaOptionalText(const json::UnknownElement* element)
{
    if (!element) {
        return nullptr;
    }
    try {
        const json::String& text = *element;
        return &static_cast<const std::string&>(text);
    } catch (const json::Exception&) {
        return nullptr;
    }
}

const char* LpaBoolText(bool value)
{
    return value ? "true" : "false";
}

}  // namespace

// Packs the named flags into one number. Absent names and values that are not boolean leave their
// bit at 0. With trigger_0_level_high and trigger_1_edge_rising true, bits 2 and 5 give 4 + 32 =
// 36.
uint32 InterpretTriggerInputs(const json::UnknownElement& inputs)
{
    uint32 mask = 0;
    // This conversion lies outside the try block: inputs that are no object make the whole sample
    // fail, not just one bit.
    const json::Object& object = inputs;
    for (uint32 i = 0; i < 16; ++i) {
        const json::Object::const_iterator it = object.FindMember(kLpaTriggerInputNames[i]);
        if (it == object.End()) {
            continue;
        }
        try {
            const json::Boolean& flag = it->element;
            if (flag) {
                mask |= 1u << i;
            } else {
                mask &= ~(1u << i);
            }
        } catch (const json::Exception&) {
        }
    }
    return mask;
}

// Copies just the used part of the record, so the samples lie back to back and one base class call
// can store them all.
void SensorLPA::QueueSample(const SampleRecord& record)
{
    m_SampleBatch.insert(m_SampleBatch.end(), record.bytes, record.bytes + record.used);
}

// Hands the whole batch over in one call, with one receive time for all its samples. The batch is
// emptied whether or not it was stored: a refused one is lost and not tried again. An empty batch
// counts as success.
bool SensorLPA::FlushSamples(HWInterface* source, double receiveTime, const char* location, const char* kind)
{
    if (m_SampleBatch.empty()) {
        return true;
    }
    const int32 length = int32(m_SampleBatch.size());
    // The base class must be named here. Without it the call would reach this class's own
    // override, which would treat finished frames as received bytes.
    const bool stored = ZKSensor::ProcessReadDataToRingBuffer(m_SampleBatch.data(), length, source, receiveTime);
    m_SampleBatch.clear();
    if (!stored) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, location,
                         "ProcessReadDataToRingBuffer (%s, len= %u) failed, discard data!", kind, unsigned(length));
    }
    return stored;
}

// ---------------------------------------------------------------------------
// Sizes and values of a ring-buffer frame.

int32 SensorLPA::MaxValuesPerFrame()
{
    // Value indexes run from 0 to 17 over both layouts; LastValidValue uses the same bound. No
    // single frame carries all of them.
    return 18;
}

int32 SensorLPA::ValsPerFrameFromSensor()
{
    return IsBinaryStreamActive() ? 10 : 17;
}

// A binary frame brings 10 raw numbers, but one of them holds inputs and signal level together.
// ConvertSample splits it, which makes 11. JSON samples keep their 17.
int32 SensorLPA::ValsPerFrameInRingBuffer()
{
    return IsBinaryStreamActive() ? 11 : 17;
}

int32 SensorLPA::FrameHeaderBytes()
{
    return 8;
}

// Translates a place in the frame into a value index, -1 if out of range. In binary frames place 6
// is index 17 (colour distance) and place 8 is index 11 (timestamp); in JSON frames place and
// index are equal.
int32 SensorLPA::ValueOutputIndex(int32 valueIndex)
{
    if (IsBinaryStreamActive()) {
        return valueIndex >= 0 && valueIndex < 11 ? kBinaryPositionIndex[valueIndex] : -1;
    }
    return valueIndex >= 0 && valueIndex < 17 ? valueIndex : -1;
}

// Reads one stored double and moves position past it. The full value goes out through companion;
// the returned integer is filled just for the coded indexes 9, 10 and 15 and is 0 otherwise. With
// null data nothing is read and position stays.
int32 SensorLPA::ExtractRawValue(const uint8* data, int32& position, int32 valueIndex, double& companion)
{
    if (!data) {
        companion = 0.0;
        return 0;
    }
    double value = 0.0;
    // memcpy, because the address need not be aligned for a double.
    std::memcpy(&value, data + position, 8);
    position += 8;
    const int32 index = ValueOutputIndex(valueIndex);
    // Axis 2 of LCh is stored in radians and reported in degrees.
    if (index == 5 && m_CurrentColorSpace == 5) {
        value *= kLpaDegreesPerRadian;
    }
    companion = value;
    // Kept for ExtractSensorTimestamp, which gets no value of its own and relies on the last one
    // extracted.
    m_ExtractedValue = value;
    if (index == 9 || index == 10 || index == 15) {
        // Converting a double outside the int32 range is undefined in C++, hence the limits: 3e9
        // becomes INT32_MAX, NaN becomes 0.
        if (value >= 2147483647.0) {
            return INT32_MAX;
        }
        if (value <= -2147483648.0 || value != value) {
            return value != value ? 0 : INT32_MIN;
        }
        return int32(value);
    }
    return 0;
}

double SensorLPA::ScaleRawValue(int32, int32, double companion)
{
    // The frame already holds scaled values, so the companion from ExtractRawValue is the result.
    return companion;
}

bool SensorLPA::IsRawErrorValue(int32 rawValue, int32 valueIndex)
{
    // Just the six colour values carry error codes. 262074 is still a measurement, 262075 the
    // first code; the same number in a timestamp is an ordinary value.
    return valueIndex >= 0 && valueIndex <= 5 && rawValue > 262074;
}

// Gives the listed codes replacements far outside any colour range, so that they can be told apart
// in the output. 262075 becomes -10000000003; a code without a case, such as 262076, becomes
// -10000000000.
double SensorLPA::ScaledErrorValue(int32 rawValue)
{
    switch (rawValue) {
    case 262075:
        return -10000000003.0;
    case 262077:
        return -10000000005.0;
    case 262078:
        return -10000000006.0;
    case 262079:
        return -10000000007.0;
    default:
        return -10000000000.0;
    }
}

double SensorLPA::ErrorValue(int32 rawValue, int32, int32)
{
    return ScaledErrorValue(rawValue);
}

double SensorLPA::LastValidValue(int32 outputIndex)
{
    // The -1.0 is for an index outside the array. For a valid index the result is whatever
    // ConvertSample stored last.
    return outputIndex >= 0 && outputIndex < 18 ? m_LastValidValues[outputIndex] : -1.0;
}

double SensorLPA::RawToScaled(int32 rawValue, int32 outputIndex)
{
    // Tested before scaling, since a code would otherwise pass for a colour: 262075 / 1310 is
    // about 200.06.
    if (IsRawErrorValue(rawValue, outputIndex)) {
        // The core's replacement, by the LPA value index (not a position).
        switch (m_ScaleErrorValues) {
        case LastValid:
            return LastValidValue(outputIndex);
        case Fixed:
            return m_FixedErrorValue;
        default:
            return ErrorValue(rawValue, outputIndex, m_ScaleErrorValues - 2);
        }
    }
    switch (outputIndex) {
    case 0:
    case 1:
    case 2:
        // Corrected colours use one factor whatever the colour space: raw 131000 gives 100.0.
        return double(rawValue) / 1310.0;
    case 3:
    case 4:
    case 5: {
        const int32 space = m_CurrentColorSpace;
        // Without a known colour space there is no row to use; the raw number is passed on
        // unscaled instead of reading outside the table.
        if (space < 0 || space > 6) {
            return double(rawValue);
        }
        const int32 row = space == 0 && m_CurrentFirmware.newScaling ? 7 : space;
        const LpaAxisScale& scale = kLpaAxisScales[row][outputIndex - 3];
        // Index 4 is axis 1. In Lab, raw 34900 gives (34900 - 21800) / 131 = 100. With newScaling
        // set, row 7 applies and raw 131000 gives 0.
        return (double(rawValue) - scale.offset) / scale.factor;
    }
    case 11:
        // ConvertSample writes this divisor, and those for signal level and colour distance,
        // directly into its own lines. A change has to be made in both places.
        return double(rawValue) / 1000.0;
    case 16:
        return double(rawValue) / 63.0;
    case 17:
        return double(rawValue) / 100.0;
    default:
        return double(rawValue);
    }
}

int32 SensorLPA::SensorTimestampKind()
{
    return 1;
}

// Must run right after ExtractRawValue for the same valueIndex, as it uses m_ExtractedValue. A
// stored 12.5 becomes 12500.0; other indexes leave the helper untouched.
void SensorLPA::ExtractSensorTimestamp(int32 valueIndex, int32)
{
    if (ValueOutputIndex(valueIndex) == 11) {
        // The stamp is stored in s; the clock counts ms.
        m_TimestampHelper.m_FrameSensorTimestamp = m_ExtractedValue * 1000.0;
    }
}

double SensorLPA::SensorTimestampPeriod()
{
    // Given in ms like the frame timestamp; GetTransmittedDataInfo divides it by 1000 to state the
    // limit in s.
    return IsBinaryStreamActive() ? kBinaryTimestampPeriod : 18446744073709551.0;
}

// ---------------------------------------------------------------------------
// Received bytes.

bool SensorLPA::ProcessReadDataToRingBuffer(const void* data, int32 length, HWInterface* source, double receiveTime)
{
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kStreamLocation,
                     "Enter, this= %lpPtr, dataBuf= %lpPtr, dataLen= %d, srcIf= %lpPtr, timestamp= %.3f",
                     static_cast<void*>(this), data, int(length), static_cast<void*>(source), receiveTime);
    // Data of another interface and empty blocks go to the base class unchanged. Below this point
    // source is the data interface, data is not null and length is at least 1.
    if (!source || source != DataHWDev() || !data || length <= 0) {
        return ZKSensor::ProcessReadDataToRingBuffer(data, length, source, receiveTime);
    }
    const int32 local = LocalInterfaceType();
    if (local == 1) {
        // Decided and stored under the lock that the end of an answer takes
        // too: no block of the answer's time lands behind what follows it.
        XJAutoLock lock(source->m_BufferWriteLock);
        // What comes before a command is sent (its clear waits for the
        // bytes on their way) is samples still.
        if (m_SerialAnswerPending.load()) {
            return ZKSensor::ProcessReadDataToRingBuffer(data, length, source, receiveTime);
        }
        // A block may end in the middle of a sample, so parsing works on the collected bytes and
        // not on the block. The unfinished rest waits here for the next call.
        m_DataBuf.Append(static_cast<const char*>(data), length);
        return ParseSerialData(source, receiveTime);
    }
    if (local == 2) {
        XJAutoLock lock(source->m_BufferWriteLock);
        if (IsBinaryStreamActive()) {
            const int32 old = m_DataBuf.GetLength();
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kStreamLocation,
                             "Appending to m_DataBuf, size: %d + %d -> %d", int(old), int(length), int(old + length));
            m_DataBuf.Append(static_cast<const char*>(data), length);
            const bool result = MoveBinaryDataToRingbuffer(source, receiveTime);
            // MoveBinaryDataToRingbuffer just advances m_DataBufStart. Deleting here, once per
            // block, spares moving the remaining bytes for each frame.
            if (m_DataBufStart > 0) {
                m_DataBuf.Delete(0, m_DataBufStart);
                m_DataBufStart = 0;
            }
            return result;
        }
        // This path does not use m_DataBuf: the block goes to the WebSocket client, which returns
        // whole messages.
        return MoveWebSocketDataToRingbuffer(data, length, source, receiveTime);
    }
    return ZKSensor::ProcessReadDataToRingBuffer(data, length, source, receiveTime);
}

// Converts the complete frames from m_DataBufStart on and leaves an incomplete one for the next
// block. The caller must hold the buffer-write lock and remove the consumed bytes afterwards.
bool SensorLPA::MoveBinaryDataToRingbuffer(HWInterface* source, double receiveTime)
{
    static const char* const kLocation = "SensorLPA::MoveBinaryDataToRingbuffer";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, srcIf= %lpPtr, timestamp= %.3f",
                     static_cast<void*>(this), static_cast<void*>(source), receiveTime);
    // Points into m_DataBuf itself, so the buffer must not be changed while the loop runs.
    // Consumption is tracked by position for that reason.
    const uint8* bytes = m_DataBuf.c_buf();
    const int32 length = m_DataBuf.GetLength();
    LogSensorData(SENSORLOG_MIDDLE, kLocation, "Process <h>", length - m_DataBufStart, bytes + m_DataBufStart);
    // Asked once per block, so that ConvertSample need not ask for each frame.
    m_TraceSamples = m_SensorLogs && m_SensorLogs->IsLogging(SENSORLOG_MIDDLE, XJLOG_TRACE);
    // 96 bytes are one binary ring-buffer frame: the 8-byte marker and 11 doubles of 8 bytes. The
    // extra frame covers the remainder of the division.
    m_SampleBatch.reserve(size_t((length - m_DataBufStart) / kBinaryFrameBytes + 1) * 96);
    int32 position = m_DataBufStart;
    int32 frameEnd = m_DataBufStart;
    int32 skipped = 0;
    bool result = true;
    while (length - position >= kBinaryFrameBytes) {
        // Moves position to the next frame start. If the data is in step, position stays at the
        // end of the previous frame.
        if (!FrameDecoders::FindFrameStart3Byte(bytes, length, position, kTypeCode, 10)) {
            break;
        }
        // A start found behind the end of the last frame means that the bytes between fit no
        // frame. With frameEnd 60 and a start at 67, 7 bytes are counted as skipped.
        if (position > frameEnd) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, kLocation, "Sync lost from %d to %d",
                             int(frameEnd - m_DataBufStart), int(position - m_DataBufStart));
            skipped += position - frameEnd;
        }
        SampleRecord record;
        ConvertSample(record, bytes, position);
        frameEnd = position + kBinaryFrameBytes;
        position = frameEnd;
        // Frames are collected and stored after the loop, which saves a base class call for each.
        QueueSample(record);
    }
    // On the serial line a command may be under way: held as JSON samples are.
    const bool stored = LocalInterfaceType() == 1 ? StoreOrHoldSamples(source, receiveTime, kLocation, "binary sample")
                                                  : FlushSamples(source, receiveTime, kLocation, "binary sample");
    if (!stored) {
        result = false;
    }
    if (position < frameEnd) {
        position = frameEnd;
    }
    // A search that found nothing may have moved position on; the bytes it passed are given up too
    // and join the count.
    skipped += position - frameEnd;
    m_DataBufStart = position;
    // Skipped bytes are not reported to the caller until m_FirstData has become 0.
    if (skipped > 0 && m_FirstData.load() == 0) {
        ReportSyncLost(kLocation, skipped);
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned %s", LpaBoolText(result));
    return result;
}

// Turns one frame into a record. The sensor's order is transformed colour (0 to 2), timestamp (3),
// inputs with signal level (4), corrected colour (5 to 7), matcher (8) and distance (9), which
// differs from the order stored.
void SensorLPA::ConvertSample(SampleRecord& record, const uint8* bytes, int32 start)
{
    int32 raw[10];
    int32 position = start;
    for (int32& value : raw) {
        value = FrameDecoders::Decode3ByteValue(bytes, position);
    }
    // The class's own conversions, called directly: this runs per frame.
    double transformed[3];
    for (int32 i = 0; i < 3; ++i) {
        transformed[i] = SensorLPA::RawToScaled(raw[i], 3 + i);
        // Error codes do not overwrite the last valid value, since RawToScaled repeats it for them
        // in the LastValid setting.
        if (!SensorLPA::IsRawErrorValue(raw[i], 3 + i)) {
            m_LastValidValues[3 + i] = transformed[i];
        }
    }
    const double timestamp = double(raw[3]) / 1000.0;
    // One number holds two values: the low 12 bits are the inputs, the next 6 the signal level.
    // 0x3F005 gives inputs 5 and signal 63 / 63 = 1.0.
    const int32 inputs = raw[4] & 0xFFF;
    const double inputValue = double(inputs);
    const double signal = double((raw[4] >> 12) & 0x3F) / 63.0;
    double corrected[3];
    for (int32 i = 0; i < 3; ++i) {
        corrected[i] = SensorLPA::RawToScaled(raw[5 + i], i);
        if (!SensorLPA::IsRawErrorValue(raw[5 + i], i)) {
            m_LastValidValues[i] = corrected[i];
        }
    }
    // The frame carries the matcher's number itself, so no lookup by UUID is needed as with JSON
    // samples.
    const double matcher = double(raw[8]);
    const double distance = double(raw[9]) / 100.0;
    // The order of the Add calls is the layout that kBinaryPositionIndex describes. The seventh
    // value, distance, stands at place 6 and is read back as index 17. Moving a call requires
    // changing that table and GetTransmittedDataInfo too.
    for (double v : corrected) {
        record.Add(v);
    }
    for (double v : transformed) {
        record.Add(v);
    }
    record.Add(distance);
    record.Add(matcher);
    record.Add(timestamp);
    record.Add(inputValue);
    record.Add(signal);
    // Leaves before the many log arguments are prepared, as this runs for every frame.
    if (!m_TraceSamples) {
        return;
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorLPA::ConvertSample",
                     "Sample: TransformedColor (%d/%d/%d -> %.3f/%.3f/%.3f), Timestamp (%.3f), "
                     "BinaryCodedIn/SignalLevel (%d -> %.3f/%.3f), CorrectedColor (%d/%d/%d -> %.3f/%.3f/%.3f), "
                     "MatcherID (%.3f), DetectionDist_dE (%.3f), usedLength= %d",
                     int(raw[0]), int(raw[1]), int(raw[2]), transformed[0], transformed[1], transformed[2], timestamp,
                     int(raw[4]), inputValue, signal, int(raw[5]), int(raw[6]), int(raw[7]), corrected[0], corrected[1],
                     corrected[2], matcher, distance, int(record.used));
}

// Parses what m_DataBuf holds, in the format active at this moment. The caller must hold the
// buffer-write lock and have appended the new bytes.
bool SensorLPA::ParseSerialData(HWInterface* source, double receiveTime)
{
    if (!IsBinaryStreamActive()) {
        return ParseSerialJson(source, receiveTime);
    }
    const bool result = MoveBinaryDataToRingbuffer(source, receiveTime);
    // Consumed frames leave once per block.
    if (m_DataBufStart > 0) {
        m_DataBuf.Delete(0, m_DataBufStart);
        m_DataBufStart = 0;
    }
    return result;
}

// Takes samples one by one until MoveJSONDataToRingbuffer asks for more bytes. Each pass either
// consumes something or sets noFurther, so the loop ends. The samples found are then stored or
// held as one batch.
bool SensorLPA::ParseSerialJson(HWInterface* source, double receiveTime)
{
    bool result = true;
    bool noFurther = false;
    while (!noFurther && m_DataBufStart < m_DataBuf.GetLength()) {
        if (!MoveJSONDataToRingbuffer(source, receiveTime, noFurther)) {
            result = false;
        }
    }
    if (!StoreOrHoldSamples(source, receiveTime, "SensorLPA::MoveJSONDataToRingbuffer", "json sample")) {
        result = false;
    }
    // Consumed samples leave once per block.
    if (m_DataBufStart > 0) {
        m_DataBuf.Delete(0, m_DataBufStart);
        m_DataBufStart = 0;
    }
    return result;
}

// Decides whether a batch may enter the ring buffer now. While a command is under way, or held
// samples are to be kept, it is put aside and the result is true, since nothing is lost.
bool SensorLPA::StoreOrHoldSamples(HWInterface* source, double receiveTime, const char* location, const char* kind)
{
    if (m_SensorCommandDepth.load() > 0 || m_KeepHeldSamples.load()) {
        // In the ring buffer they would meet the command's clear or come
        // in front of its answer.
        if (!m_SampleBatch.empty()) {
            // Receive time and frame size are kept with the bytes, because both may be different
            // by the time the block is handed on.
            m_HeldSamples.push_back(HeldSamples{m_SampleBatch, receiveTime, BytesPerFrameInRingBuffer()});
            m_SampleBatch.clear();
            m_HaveHeldSamples.store(true);
        }
        return true;
    }
    // Held blocks are older than the current batch and have to reach the ring buffer first to keep
    // the samples in order.
    const bool held = FlushHeldSamples(source);
    // FlushSamples stands in front of the && so that the current batch is stored even if a held
    // block failed.
    return FlushSamples(source, receiveTime, location, kind) && held;
}

// Hands on the held blocks, oldest first, each with its own receive time. A block that fails does
// not stop those behind it but makes the result false.
bool SensorLPA::FlushHeldSamples(HWInterface* source)
{
    m_HaveHeldSamples.store(false);
    if (m_HeldSamples.empty()) {
        return true;
    }
    std::vector<HeldSamples> held;
    // The list is emptied before anything is stored, so no block can be handed on twice.
    held.swap(m_HeldSamples);
    const int32 frameBytes = BytesPerFrameInRingBuffer();
    bool result = true;
    for (const HeldSamples& block : held) {
        const int32 length = int32(block.bytes.size());
        // Frames of the old size would be misread once the layout has changed: a JSON frame has 8
        // + 17 * 8 = 144 bytes, a binary one 96.
        if (block.frameBytes != frameBytes || frameBytes <= 0) {
            // Made for another frame layout: lost with the settings.
            const int32 frames = block.frameBytes > 0 ? length / block.frameBytes : 0;
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, "SensorLPA::FlushHeldSamples",
                             "%d held samples of another frame layout dropped", int(frames));
            // The loss is stated in bytes of the present layout so that the number of frames comes
            // out right. 288 held bytes of 144-byte frames are 2 frames, noted as 2 * 96 = 192
            // bytes.
            NoteCommandClear(frames * frameBytes, XJStringA("Abort_SensorSampleStream"));
            continue;
        }
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorLPA::FlushHeldSamples",
                         "%d samples held during a command handed on", int(length / frameBytes));
        if (!ZKSensor::ProcessReadDataToRingBuffer(block.bytes.data(), length, source, block.receiveTime)) {
            result = false;
        }
    }
    return result;
}

// Lifting m_KeepHeldSamples belongs to it: left set, it would make StoreOrHoldSamples put the next
// batches aside again.
void SensorLPA::DropHeldSamples()
{
    m_HeldSamples.clear();
    m_HaveHeldSamples.store(false);
    m_KeepHeldSamples.store(false);
}

// Samples that arrived behind a command's answer lie in the ring buffer as unparsed bytes. They
// are taken out and sent through the parser as if just received. This method does not take the
// buffer-write lock although it changes m_DataBuf, so the caller must hold it.
void SensorLPA::TakeSamplesBehindAnswer(HWInterface& hw)
{
    XJRingBuffer& ring = hw.m_RingBuffer;
    XJBinaryBuffer bytes;
    ring.Lock(XJRingBuffer::kLockBoth);
    const int32 filled = ring.BufferFilled();
    if (filled > 0) {
        bytes.SetLength(filled);
        int32 read = 0;
        ring.Read(bytes.GetBuffer(), filled, &read);
        // Cut to what was really read, so that no unfilled bytes reach the parser.
        bytes.SetLength(read);
    }
    // Released before parsing, which stores finished frames in this same ring buffer.
    ring.Unlock(XJRingBuffer::kLockBoth);
    if (bytes.GetLength() == 0) {
        return;
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorLPA::TakeSamplesBehindAnswer",
                     "%d bytes behind the answer are samples", int(bytes.GetLength()));
    m_DataBuf.Append(bytes.c_str(), bytes.GetLength());
    ParseSerialData(&hw, m_TimestampHelper.m_LastReceiveTime.load());
}

// Handles stream bytes that came in front of an abort's answer: complete samples are stored or
// held, and what remains is discarded, because the stream ends here. A binary stream is left
// alone.
void SensorLPA::HandOnStreamInFront(HWInterface& hw, const std::string& bytes)
{
    static const char* const kLocation = "SensorLPA::ReadAnswerAbort_SensorSampleStream";
    XJAutoLock lock(hw.m_BufferWriteLock);
    if (IsBinaryStreamActive()) {
        return;
    }
    // They continue what the stream left in m_DataBuf.
    m_DataBuf.Append(bytes.data(), int32(bytes.size()));
    ParseSerialJson(&hw, m_TimestampHelper.m_LastReceiveTime.load());
    // A sample begun and not ended is cut off: nothing of it follows.
    static const char kDataKey[] = "\"data\":";
    const int32 rest = m_DataBuf.GetLength() - m_DataBufStart;
    // Just a remainder with the "data" key counts as a sample begun; other leftovers go without a
    // report. memmem searches by length, so a NUL among the bytes does not stop it.
    if (rest > 0 && memmem(m_DataBuf.c_str() + m_DataBufStart, size_t(rest), kDataKey, sizeof(kDataKey) - 1)) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, kLocation, "A sample cut off by the abort (%d bytes) lost",
                         int(rest));
        // The cut-off sample is counted as one lost frame, whatever number of its bytes had
        // arrived.
        NoteCommandClear(BytesPerFrameInRingBuffer(), XJStringA("Abort_SensorSampleStream"));
    }
    // Buffer, start position and search marks refer to each other and must be reset together, or
    // the next stream would be searched from a wrong place.
    m_DataBuf.Empty(false);
    m_DataBufStart = 0;
    ResetJsonScan();
}

// Consumes bytes without moving any. The two search marks count from m_DataBufStart, so they
// shrink by the same amount, down to 0 at the least: with 500 bytes known to hold no key, dropping
// 200 leaves 300.
void SensorLPA::DropJsonBytes(int32 count)
{
    m_DataBufStart += count;
    m_JsonNoKeyBytes = std::max<int32>(0, m_JsonNoKeyBytes - count);
    m_JsonNoNulBytes = std::max<int32>(0, m_JsonNoNulBytes - count);
}

void SensorLPA::ResetJsonScan()
{
    m_JsonNoKeyBytes = 0;
    m_JsonNoNulBytes = 0;
}

// The log line is written in any case; the message to the caller waits until m_FirstData is 0, as
// for binary frames.
void SensorLPA::ReportJsonBytesLost(const char* location, int32 count)
{
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, location, "No json sample in %d bytes, dropped", int(count));
    if (m_FirstData.load() == 0) {
        ReportSyncLost(location, count);
    }
}

// Keeps a single pending warning whose number grows. If the previous one is still pending, it is
// removed and its count carried over: 20 untold bytes and 15 new ones give "35 bytes". Otherwise
// the count starts afresh.
void SensorLPA::ReportSyncLost(const char* location, int32 bytes)
{
    // An equal text again would be held once and its bytes go untold.
    static const char* const kMark = "Synchronization lost: ";
    XJAutoLock lock(m_IfLock);
    const int64 before = DropAsyncLines(ERR_WARNING, kMark) ? m_SyncLostUntold : 0;
    // Added in 64 bits and limited to INT32_MAX, so the sum cannot overflow the int that is
    // printed.
    m_SyncLostUntold = std::min<int64>(before + bytes, INT32_MAX);
    XJStringA text;
    text.Format("Synchronization lost: %d bytes.", int(m_SyncLostUntold));
    m_SensorErrorMsgAsync.SetError(ERR_WARNING, location, text);
}

// Handles at most one sample per call: it finds the "data" key, goes back to the brace that opens
// the object, looks for the closing NUL, then decodes and queues the text. noFurtherSample is set
// when more bytes are needed. The result stays true even for a text that cannot be decoded, which
// is just logged.
bool SensorLPA::MoveJSONDataToRingbuffer(HWInterface*, double, bool& noFurtherSample)
{
    static const char* const kLocation = "SensorLPA::MoveJSONDataToRingbuffer";
    static const char kDataKey[] = "\"data\":";
    const int32 keyLength = int32(sizeof(kDataKey) - 1);
    // These pointers stay valid through the whole call, since DropJsonBytes changes m_DataBufStart
    // and moves no bytes.
    const char* all = m_DataBuf.c_str();
    const int32 length = m_DataBuf.GetLength();
    const char* begin = all + m_DataBufStart;
    const char* end = all + length;
    // Only bytes not searched by an earlier pass are searched again: a line
    // that never completes a sample costs its length once, not per block.
    const char* keyFrom = begin + std::max<int32>(0, m_JsonNoKeyBytes - (keyLength - 1));
    // The search starts 6 bytes, one less than the key's length, before the end of the part
    // already searched, because a key may be split between two blocks. With 100 bytes searched it
    // starts at 94 and still finds a key whose first half came earlier.
    const void* found = memmem(keyFrom, size_t(end - keyFrom), kDataKey, size_t(keyLength));
    if (!found) {
        // Bytes up to the last NUL can belong to no sample (a sample ends at
        // its first NUL, "data" before it): dropped, so that a line without
        // samples does not pile up.
        const char* nulFrom = begin + m_JsonNoNulBytes;
        // Runs backwards to reach the last NUL first, so that a single drop covers everything up
        // to it. It stops at the part already known to hold none.
        for (const char* p = end; p > nulFrom; --p) {
            if (p[-1] == '\0') {
                LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_NOTICE, kLocation, "No json sample in %d bytes, dropped",
                                 int(p - begin));
                DropJsonBytes(int32(p - begin));
                break;
            }
        }
        // Nor can bytes further back than the longest sample from the end.
        const int32 rest = length - m_DataBufStart;
        if (rest > kJsonSampleLimit) {
            ReportJsonBytesLost(kLocation, rest - kJsonSampleLimit);
            DropJsonBytes(rest - kJsonSampleLimit);
        }
        // All remaining bytes have now been searched for both key and NUL; the next pass can begin
        // behind them.
        m_JsonNoKeyBytes = m_JsonNoNulBytes = length - m_DataBufStart;
        noFurtherSample = true;
        return true;
    }
    const char* key = static_cast<const char*>(found);
    const char* trimmed = begin;
    // White space between samples is skipped here, so it does not cause the notice about dropped
    // text below.
    while (trimmed < key && (*trimmed == ' ' || *trimmed == '\t' || *trimmed == '\r' || *trimmed == '\n')) {
        ++trimmed;
    }
    DropJsonBytes(int32(trimmed - begin));
    begin = trimmed;
    // The brace that opens the object holding "data".
    int32 depth = 0;
    const char* open = nullptr;
    // Read backwards, a '}' opens a nested object that has to be left again before a '{' can
    // count. For {"a":{},"data": the depth goes -1, 0, 1, and the first brace is the one wanted.
    for (const char* p = key - 1; p >= begin; --p) {
        if (*p == '}') {
            --depth;
        } else if (*p == '{' && ++depth > 0) {
            open = p;
            break;
        }
    }
    if (open && open > begin) {
        // Text before the sample (a prompt, say) is no sample: in the ring
        // buffer it would only read as lost frames.
        const int32 before = int32(open - begin);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_NOTICE, kLocation, "Text before json data (%d bytes) dropped",
                         int(before));
        DropJsonBytes(before);
        begin = open;
    }
    // The bytes in front of the key are known to hold none, so if the sample is still incomplete
    // the next pass finds the same key almost at once.
    m_JsonNoKeyBytes = int32(key - begin);
    const char* nulFrom = begin + m_JsonNoNulBytes;
    // Starts behind the bytes already found free of NULs, so a long sample arriving in many blocks
    // is not searched from its beginning each time.
    const char* nul = static_cast<const char*>(std::memchr(nulFrom, 0, size_t(end - nulFrom)));
    if (!nul || nul == begin) {
        m_JsonNoNulBytes = nul ? 0 : int32(end - begin);
        if (end - begin > kJsonSampleLimit) {
            // Longer than any sample: no sample starts before this key, nor
            // further back than the longest sample from the end.
            const int32 drop = std::max(int32(key + keyLength - begin), int32(end - begin) - kJsonSampleLimit);
            // Whichever is larger is dropped: the bytes through the key or those beyond the limit.
            // Were the limit 1000, with 1500 bytes and the key ending at 27, 500 would go.
            ReportJsonBytesLost(kLocation, drop);
            DropJsonBytes(drop);
            m_JsonNoKeyBytes = 0;
            // noFurtherSample stays false, as a later key may be among the bytes that are left.
            return true;
        }
        noFurtherSample = true;
        return true;
    }
    bool result = true;
    const int32 textLength = int32(nul - begin);
    try {
        // The byte before the NUL is the status byte, no part of the text.
        const json::UnknownElement parsed = ParseJsonText(begin, textLength - 1);
        SampleRecord record;
        DecodeSampleJson(record, parsed["data"]);
        // Queued just after decoding has succeeded. If DecodeSampleJson throws, the half-filled
        // record is discarded and the batch holds whole frames still.
        QueueSample(record);
    } catch (const json::Exception& e) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_ERROR, kLocation, "At %s caught json::Exception: %s", kLocation,
                         e.what());
    }
    // The text goes together with its NUL, also after an exception; otherwise the same unreadable
    // text would be parsed again on the next pass.
    DropJsonBytes(textLength + 1);
    ResetJsonScan();
    return result;
}

bool SensorLPA::MoveWebSocketDataToRingbuffer(const void* data, int32 length, HWInterface* source, double receiveTime,
                                              WebSocketClient::Replies* held)
{
    static const char* const kLocation = "SensorLPA::MoveWebSocketDataToRingbuffer";
    WebSocketClient* client = m_WebSocket.get();
    // Without a client that takes the data, the bytes are not WebSocket frames for this class to
    // read and go to the base class as received.
    if (!client || !client->TakesReceivedData()) {
        return ZKSensor::ProcessReadDataToRingBuffer(data, length, source, receiveTime);
    }
    bool result = true;
    int32 unreadable = 0;
    // One block can complete several messages or none. Receive takes the block and gives the
    // first, NextMessage the others, until an empty one ends the loop.
    for (XJStringA message = client->Receive(data, length, held); !message.IsEmpty();
         message = client->NextMessage(held)) {
        LogSensorData(SENSORLOG_MIDDLE, kLocation, "Process <h>", message.GetLength(), message.c_str());
        bool sample = false;
        try {
            // A message that does not begin an object is turned away before parsing and ends in
            // the same handler as a parse error.
            if (message.GetAt(0) != '{') {
                throw json::Exception("Conversion failed");
            }
            const json::UnknownElement parsed = ParseJsonText(message.c_str(), message.GetLength());
            const std::string& kind = static_cast<const json::String&>(parsed["source"]);
            if (kind == "samplings") {
                // Set before decoding, so the handler can tell a lost sample from another
                // unreadable message. Just the former is counted as a lost frame.
                sample = true;
                SampleRecord record;
                DecodeSampleJson(record, parsed["payload"]["data"]);
                QueueSample(record);
            } else {
                LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Ignore source type %s", kind.c_str());
            }
        } catch (const json::Exception& e) {
            // Only this message: the frames behind it are whole messages
            // still, and dropping a frame's part would break the framing.
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_ERROR, kLocation, "At %s caught json::Exception: %s", kLocation,
                             e.what());
            unreadable += sample ? 1 : 0;
            result = false;
        }
    }
    // The samples decoded before or after an unreadable message are stored all the same, in one
    // batch.
    if (!FlushSamples(source, receiveTime, kLocation, "websocket sample")) {
        result = false;
    }
    if (unreadable > 0) {
        // A sample the sensor sent is lost: one frame each. Those no data
        // call has told yet join these: the same text again would be held
        // once, and the values of the second batch go untold.
        static const char* const kMark = "Samples that could not be read were dropped.";
        XJAutoLock lock(m_IfLock);
        if (DropAsyncLines(ERR_WARNING, kMark)) {
            m_UnreadableUntold += unreadable;
        } else {
            m_UnreadableUntold = unreadable;
        }
        XJStringA text;
        // The JSON layout has 17 values per frame, so two unreadable samples are told as "Lost (2
        // frames, 34 values)".
        text.Format("%s Lost (%d frames, %d values)", kMark, int(m_UnreadableUntold),
                    int(m_UnreadableUntold * ValsPerFrameInRingBuffer()));
        m_SensorErrorMsgAsync.SetError(ERR_WARNING, kLocation, text);
    }
    return result;
}

// Writes the 17 values of a JSON frame in index order: corrected and transformed colour, three
// distances, outputs, matcher, timestamp, RGB, inputs and signal level. A missing required member
// throws json::Exception and the caller loses this sample; the optional ones are replaced by -1.0.
void SensorLPA::DecodeSampleJson(SampleRecord& record, const json::UnknownElement& sample)
{
    const json::Array& corrected = sample["corrected_color"]["values"];
    const json::Array& transformed = sample["transformed_color"]["values"];
    const json::UnknownElement& detection = sample["detection"];
    for (size_t i = 0; i < 3; ++i) {
        record.Add(lpa::Number(corrected[i]));
    }
    for (size_t i = 0; i < 3; ++i) {
        record.Add(lpa::Number(transformed[i]));
    }
    const json::UnknownElement* distances = LpaFind(detection, "distances");
    // Three values are written whatever the list holds, since the frame has a fixed size. A list
    // with the single distance 0.8 gives 0.8, -1.0, -1.0.
    for (size_t i = 0; i < 3; ++i) {
        double value = -1.0;
        if (distances) {
            try {
                const json::Array& list = *distances;
                value = i < list.Size() ? LpaOptionalNumber(&list[i], -1.0) : -1.0;
            } catch (const json::Exception&) {
            }
        }
        record.Add(value);
    }
    record.Add(double(InterpretBoolArray(detection["output_pattern"]["states"])));
    const std::string* uuid = LpaOptionalText(LpaFind(detection, "chosen_matcher_id"));
    // The second member name is tried when the first is absent or holds no text, null included.
    if (!uuid) {
        uuid = LpaOptionalText(LpaFind(detection, "matcher"));
    }
    // Two cases stay apart: -1.0 means that the sample names no matcher, 0 that it names one the
    // list does not know.
    record.Add(uuid ? double(MatcherIDFromUUID(*uuid)) : -1.0);
    // From microseconds to seconds: 2500000 becomes 2.5, which ExtractSensorTimestamp later turns
    // into 2500 ms.
    record.Add(lpa::Number(sample, "timestamp") / 1000000.0);
    const json::Array& rgb = sample["representations"]["RGB"];
    for (size_t i = 0; i < 3; ++i) {
        record.Add(lpa::Number(rgb[i]));
    }
    record.Add(double(InterpretTriggerInputs(sample["inputs"])));
    record.Add(LpaOptionalNumber(LpaFind(sample, "signal_level"), -1.0));
}

// Looks up the number given to a UUID, 0 if there is none. A hit marks the entry as seen, which
// UpdateSensorMatcherIDList relies on. nextFree is written just on a miss, when the whole list has
// been passed: IDs 1 and 4 give 5, an empty list gives 1.
int32 SensorLPA::MatcherIDFromUUID(const std::string& uuid, int32* nextFree)
{
    int32 highest = 0;
    for (MatcherID& entry : m_MatcherIDs) {
        if (uuid.size() == size_t(entry.uuid.GetLength()) && uuid.compare(entry.uuid.c_str()) == 0) {
            entry.seen = 1;
            return entry.id;
        }
        highest = entry.id > highest ? entry.id : highest;
    }
    if (nextFree) {
        *nextFree = highest + 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Settings the stream depends on.

bool SensorLPA::ParseFirmwareVersion(const XJStringA& text)
{
    // Parts are collected in locals and stored just when the whole text is valid. "1.6" or
    // "1.6.22b" returns false and leaves the earlier version in place.
    int32 parts[3] = {0, 0, 0};
    int32 part = 0;
    int32 digits = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char c = text.GetAt(i);
        if (c >= '0' && c <= '9') {
            // At most nine digits per part, so the value stays at or below 999999999 and cannot
            // overflow int32.
            if (++digits > 9) {
                return false;
            }
            parts[part] = parts[part] * 10 + (c - '0');
        } else if (c == '.' && digits > 0 && part < 2) {
            ++part;
            digits = 0;
        } else {
            return false;
        }
    }
    // Exactly two dots with digits behind the last one: "1.6." fails because digits is 0 again.
    if (part != 2 || digits == 0) {
        return false;
    }
    m_CurrentFirmware.major = parts[0];
    m_CurrentFirmware.minor = parts[1];
    m_CurrentFirmware.patch = parts[2];
    // True from 1.6.22 on: 1.6.21 gives false, 1.6.22, 1.7.0 and 2.0.0 give true. RawToScaled uses
    // it for Lab alone.
    m_CurrentFirmware.newScaling =
        parts[0] > 1 || (parts[0] == 1 && (parts[1] > 6 || (parts[1] == 6 && parts[2] >= 22)));
    return true;
}

// Brings the list in line with an answer by marking: all entries start unseen, those named are
// marked or added, and the unmarked ones are removed. A matcher already known keeps its number, so
// samples before and after the update agree on it.
ERR_CODE SensorLPA::UpdateSensorMatcherIDList(ParamExchange& params)
{
    ErrorMsg& err = m_SensorErrorMsg;
    for (MatcherID& entry : m_MatcherIDs) {
        entry.seen = 0;
    }
    int32 entries = 0;
    params.ExtractParameter("SA_MatcherEntries", entries, err, true);
    for (int32 n = 1; n <= entries; ++n) {
        XJStringA name;
        name.Format("SA_Matcher%dUUID", int(n));
        const XJStringA uuid = params.ExtractParameter(name.c_str(), err);
        name.Format("SA_Matcher%dAlias", int(n));
        int32 alias = -1;
        if (params.FindParameter(name.c_str())) {
            alias = params.ExtractParameter(name.c_str(), int32_t(-1), int32_t(255), err);
        }
        const std::string key(uuid.c_str(), size_t(uuid.GetLength()));
        int32 next = 1;
        // A hit needs nothing further, since the lookup itself has marked the entry as seen.
        if (MatcherIDFromUUID(key, &next) != 0) {
            continue;
        }
        MatcherID entry;
        entry.uuid = uuid;
        // The alias from the answer has priority; without one, the number after the highest in use
        // is taken. Entries about to be removed still count, and each new entry is appended before
        // the next lookup, so two new ones after ID 2 get 3 and 4.
        entry.id = alias != -1 ? alias : next;
        entry.seen = 1;
        m_MatcherIDs.push_back(entry);
    }
    std::vector<MatcherID> kept;
    for (const MatcherID& entry : m_MatcherIDs) {
        if (entry.seen) {
            kept.push_back(entry);
        }
    }
    m_MatcherIDs.swap(kept);
    return err.GetErrorCode();
}

// Describes the values in the order they stand in a frame. The calls of add must follow the order
// in ConvertSample or DecodeSampleJson and match ValsPerFrameInRingBuffer: 3 + 3 + 5 = 11 for
// binary, 17 for JSON.
ERR_CODE SensorLPA::GetTransmittedDataInfo(ParamExchange& params)
{
    const bool binary = IsBinaryStreamActive();
    // Anything outside -1 to 5 is treated as -1, which keeps the column space + 1 within the seven
    // of kLpaViewRanges.
    const int32 space = m_CurrentColorSpace >= -1 && m_CurrentColorSpace <= 5 ? m_CurrentColorSpace : -1;
    int32 n = 0;
    auto add = [&](int32 index, bool sameRawName, const char* name, double rawMax, double view, double scaledMin,
                   double scaledMax, const char* unit, int32 major) {
        // n counts the places from 1, while index names the value. In a binary frame the seventh
        // place has index 17.
        ++n;
        AddTransmittedValueInfo(params, n, index, major, sameRawName ? name : "-", name, "", unit, "", 0.0, rawMax,
                                view, scaledMin, scaledMax);
    };
    add(0, false, "Corrected color 0 (X)", 0, 4, 0, 120, "", 0);
    add(1, false, "Corrected color 1 (Y)", 0, 4, 0, 100, "", 0);
    add(2, false, "Corrected color 2 (Z)", 0, 4, 0, 120, "", 0);
    for (int32 axis = 0; axis < 3; ++axis) {
        XJStringA name;
        name.Format("Transformed color %d%s", int(axis), m_AxisLabels[axis].c_str());
        // The two bytes are the UTF-8 degree sign, given for axis 2 of LCh, which ExtractRawValue
        // reports in degrees.
        add(3 + axis, false, name.c_str(), 0, kLpaViewRanges[axis][space + 1], m_ColorRanges[axis][0],
            m_ColorRanges[axis][1], axis == 2 && space == 5 ? "\xC2\xB0" : "", 1);
    }
    if (binary) {
        add(17, false, "Color distance (delta E)", 0, 0, -0.0, 173.2, "", 0);
    } else {
        add(6, false, "Detection distance 0", 0, 0, -100, 100, "", 0);
        add(7, false, "Detection distance 1", 0, 0, -100, 100, "", 0);
        add(8, false, "Detection distance 2", 0, 0, -100, 100, "", 0);
        add(9, true, "Bit coded outputs", 255, 0, 0, 255, "", 0);
    }
    add(10, true, "Matcher ID", 255, 0, 0, 255, "", 0);
    add(11, false, "Timestamp", 0, 0, 0, SensorTimestampPeriod() / 1000.0, "s", 0);
    if (!binary) {
        add(12, false, "Representations RGB 0 (R)", 0, 0.001, 0, 1, "", 0);
        add(13, false, "Representations RGB 1 (G)", 0, 0.001, 0, 1, "", 0);
        add(14, false, "Representations RGB 2 (B)", 0, 0.001, 0, 1, "", 0);
    }
    add(15, true, "Bit coded inputs", 65535, 0, 0, 65535, "", 0);
    add(16, false, "Signal level", 0, 0, 0, 1, "", 0);
    params.SetParameter("IA_ValuesPerFrame", int32_t(ValsPerFrameInRingBuffer()), true);
    return ZKSensor::GetTransmittedDataInfo(params);
}

// ---------------------------------------------------------------------------
// The data socket.

ERR_CODE SensorLPA::OpenDataSocket(ParamExchange& params, double*)
{
    static const char* const kLocation = "SensorLPA::OpenDataSocket";
    ErrorMsg& err = m_SensorErrorMsg;
    // The data link is the second interface, m_hwIf[1], so a network sensor with just one cannot
    // have a data socket.
    if (LocalInterfaceType() != 2 || m_NumHWDev < 2) {
        return err.SetError(ERR_INTERFACE_NOT_SUPPORTED, kLocation,
                            "Open_DataSocket only allowed at interface HW_TCPIP");
    }
    // The frame size of what is in the ring buffer now, before the
    // protocol may change it.
    const int32 oldFrameBytes = BytesPerFrameInRingBuffer();
    // -1 asks for detection and is also what remains when the parameter is not given.
    int32 protocol = -1;
    SHOW_SENSOR_ERROR(params.ExtractParameter("IP_RemoteDataProtocol", protocol, -1, 2, err, false));
    // The range check above lets 1 pass because it lies between two valid numbers, so it has to be
    // refused separately.
    if (protocol == 1) {
        err.SetError(ERR_WRONG_PARAMETER, kLocation,
                     "Parameter 'IP_RemoteDataProtocol' (1) is out of range (-1, 0, 2)!");
        SHOW_SENSOR_ERROR_TEXT("IP_RemoteDataProtocol");
    }
    if (protocol == -1) {
        SHOW_SENSOR_ERROR(DetectBinaryModeEthernet(nullptr));
    }
    // Works out which protocol would apply without storing it yet, because the port check below
    // may still refuse the call.
    const int32 chosen = protocol == -1 ? m_RemoteDataProtocol.load() : protocol;
    if (chosen == UDPBinary && m_UDPReceivePort == 0) {
        int32 port = 0;
        SHOW_SENSOR_ERROR(params.ExtractParameter("IP_DataPort", port, 0, 65535, err, true));
    }
    // This command replaces the data link: a reopen under way works on the
    // same interface, so it ends first, and none starts until the new link
    // is open. Its outage is then this command's to tell.
    struct ReopenHold {
        // Ends a reopen on construction and allows reopens again on destruction, so that every
        // early return below lifts the block. m_Ended remembers how far the ended reopen had come.
        explicit ReopenHold(SensorLPA& sensor) : m_Sensor(sensor), m_Ended(sensor.EndReopen()) {}
        ~ReopenHold()
        {
            if (m_Held) {
                m_Sensor.AllowReopen();
            }
        }
        bool Release()
        {
            // Cleared first so that the destructor does not allow reopens a second time.
            m_Held = false;
            return m_Sensor.AllowReopen();
        }
        SensorLPA& m_Sensor;
        const ReopenPhase m_Ended;
        bool m_Held = true;
    } hold(*this);
    // Its failure lost the link before it ended: that stays until Close.
    if (const ERR_CODE lost = ConnectionLostError()) {
        return lost;
    }
    const bool replacesOutage = hold.m_Ended != kReopenNone;
    if (replacesOutage) {
        LogSensorMessage(SENSORLOG_LOW, XJLOG_NOTICE, kLocation,
                         "The WebSocket reopen under way ended: Open_DataSocket replaces the data link");
        HWInterface* ended = m_hwIf[1].load();
        if (ended) {
            // Its waits were ended for that attempt, not for this link.
            ended->ResumeWaits();
        }
        std::lock_guard<std::mutex> lock(m_ReopenLock);
        m_ReopenPhase = kReopenNone;
        m_ReopenLost = false;
    }
    // A refused call leaves the protocol as it was.
    if (protocol != -1) {
        // Skipped for -1, where detection has settled the protocol already.
        m_RemoteDataProtocol.store(protocol);
        // UDP carries binary frames only.
        if (protocol == UDPBinary) {
            m_BinaryModeActive.store(true);
        }
    }
    params.SetParameter("IA_RemoteDataProtocol", int32_t(m_RemoteDataProtocol.load()), true);
    HWInterface* data = m_hwIf[1].load();
    if (!data) {
        return err.SetError(ERR_NOT_OPEN, kLocation, "");
    }
    // The new connection starts with an empty ring buffer: the frames the
    // caller has not taken yet are this command's loss.
    int32 unreadFrames = 0;
    {
        XJAutoLock lock(data->m_BufferWriteLock);
        // Divided by the frame size from before the protocol change: 960 bytes of 96-byte frames
        // are 10 unread frames. With the new size the count would be wrong.
        unreadFrames = oldFrameBytes > 0 ? data->m_RingBuffer.BufferFilled() / oldFrameBytes : 0;
    }
    if (data->IsOpen()) {
        // The mark is set just around the close, so that this intended one is not taken for a lost
        // link while a later one still is.
        SetInterfaceCloseExpected(1, true);
        const int closed = data->Close();
        SetInterfaceCloseExpected(1, false);
        if (closed != 0) {
            data->TakeHWError(err);
            SHOW_SENSOR_ERROR_TEXT("DataHWDev()->Close()");
        }
    }
    {
        // Bytes of the old connection are no samples of the new one.
        XJAutoLock lock(data->m_BufferWriteLock);
        m_DataBuf.Empty(true);
        m_DataBufStart = 0;
        ResetJsonScan();
    }
    ParamExchange local;
    // Worked on as a copy: the address and interface set below are meant for this open and do not
    // appear in the caller's params.
    local.CopyParameters(params, true);
    HWInterface* cmd = CmdHWDev();
    if (cmd && std::strcmp(cmd->GetInterfaceName(), "TCP/IP") == 0) {
        // With commands on TCP/IP, the data link goes to the address already in use, whatever
        // address the caller passed.
        local.SetParameter("IP_RemoteAddr", m_RemoteAddr, true);
    }
    local.SetParameter("IP_Interface", XJStringA("TCP/IP"), true);
    const ERR_CODE opened = OpenHWInterface(local, data);
    // An ended reopen had an outage to tell. It is told as over just when the new link is open.
    if (replacesOutage && opened == 0) {
        double downMs = 0.0;
        {
            std::lock_guard<std::mutex> lock(m_ReopenLock);
            downMs = m_LinkDown.GetTimeDiff();
        }
        TellOutage(downMs, true);
    }
    {
        // The stream's rate follows the protocol: the emitter's period on UDP.
        XJAutoLock lock(data->m_BufferWriteLock);
        CalcSamplerate();
        CalcDatarate();
        m_SettingsChanged.store(true);
    }
    if (unreadFrames > 0) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, kLocation, "%d unread frames of the old connection dropped",
                         int(unreadFrames));
        // Turned back into bytes of the new layout so that the frame count stays right: 10 unread
        // JSON frames are noted as 10 * 96 bytes after a change to binary.
        NoteCommandClear(unreadFrames * BytesPerFrameInRingBuffer(), XJStringA("Open_DataSocket"));
    }
    // The new link closed before reopens were allowed again: its loss is
    // reopened as any other. (A failed open's close is no loss.)
    if (hold.Release() && opened == 0) {
        InterfaceClosed(data);
    }
    // Returned last, so the rates are renewed and the unread frames told even when the open
    // failed.
    return opened;
}
