// The controller's data path: the output learnt from the link and the
// packet headers, the frames into the ring buffer, the value conversion and
// the description of the transmitted values.
#include "Src/Sensors/Ascii/HMQ8662/ControllerHMQ8662.h"

#include "Base/XJAutoLock.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/Ascii/HMQ8662/HMQ8662Frames.h"

#include <cstring>

namespace {

constexpr uint32 kHmqMeasurement1 = 1u;

// The index is the bit number in m_Output: 0 to 5 for the measurements, 6 for the time stamp. Each
// text is a log format that takes the old and the new bit state, in that order.
const char* const kHmqFlagNames[7] = {
    "Change m_Output.oMeasurement1 from %d to %d", "Change m_Output.oMeasurement2 from %d to %d",
    "Change m_Output.oMeasurement3 from %d to %d", "Change m_Output.oMeasurement4 from %d to %d",
    "Change m_Output.oMeasurement5 from %d to %d", "Change m_Output.oMeasurement6 from %d to %d",
    "Change m_Output.oTimestamp from %d to %d",
};

}  // namespace

// Maps a position in the frame to its value kind: 0-5 measured value, 6-11 state word, 12-17 error
// word of measurements 1-6, or kTimestampKind. A position outside the table or an unused slot
// gives -1.
int32 ControllerHMQ8662::KindOf(int32 valueIndex) const
{
    return valueIndex >= 0 && valueIndex < kMaxValues ? m_SelectedData[valueIndex].load() : -1;
}

// Learns the output path from the data: bytes from remote interface type 1 switch
// m_DataOutInterface to 1 before the base class gets them, but not while a sensor command is
// running.
bool ControllerHMQ8662::ProcessReadDataToRingBuffer(const void* data, int32 length, HWInterface* source,
                                                    double receiveTime)
{
    // Under the data lock, as the rest of the data path: whoever reads the
    // transmitted values sees the new output together with its report.
    XJAutoLock lock(source ? &source->m_BufferWriteLock : nullptr);
    if (m_SensorCommandDepth.load() <= 0 && RemoteInterfaceType() == 1 && m_DataOutInterface.load() != 1) {
        m_DataOutInterface.store(1);
        // Must be set before CalcTransmittedData, which returns at once when the flag is clear.
        m_OutputChanged.store(true);
        // Replaces bits 0-6 by measurement 1 alone and keeps the higher bits: 0x43 (time stamp,
        // measurements 1 and 2) becomes 0x01.
        m_Output.store((m_Output.load() & ~HMQ8662Frames::kMeasurementBits & ~HMQ8662Frames::kTimestampBit) |
                       kHmqMeasurement1);
        CalcTransmittedData();
        OutputChanged("DataOutInterface has changed, set m_OutputChanged to true");
    }
    return SensorVQ::ProcessReadDataToRingBuffer(data, length, source, receiveTime);
}

// Takes over the outputs a frame length stands for. False means an impossible length as well as an
// unchanged selection, so InterpretHeader checks the length first. The layout is not rebuilt here:
// after true the caller sets m_OutputChanged and runs CalcTransmittedData.
bool ControllerHMQ8662::ApplyFrameLen(int32 frameLen)
{
    uint32 wanted = 0;
    if (!HMQ8662Frames::OutputOfFrameLen(frameLen, wanted)) {
        return false;
    }
    const uint32 old = m_Output.load();
    bool changed = false;
    for (int32 bit = 0; bit < 7; ++bit) {
        const uint32 mask = 1u << bit;
        if ((old & mask) != (wanted & mask)) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "CheckBit macro", kHmqFlagNames[bit],
                             int((old & mask) != 0), int((wanted & mask) != 0));
            changed = true;
        }
    }
    if (changed) {
        m_Output.store((old & ~0x7Fu) | wanted);
    }
    return changed;
}

// Reports the block as an error and negates dataLen, which sets a discard apart from the wait for
// more data, where dataLen is 0. A block of 1460 bytes is logged as 365 values and leaves -1460.
int32 ControllerHMQ8662::DiscardBlock(int32& dataLen)
{
    static const char* const kLocation = "ControllerHMQ8662::InterpretHeader";
    const XJStringA text =
        XJStringA::FormatS("No packet header found in TCP/IP packet. Discard packet, (%d bytes, %d values)",
                           int(dataLen), int(dataLen / 4));
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_ERROR, kLocation, "%s", text.c_str());
    m_SensorErrorMsgAsync.SetError(ERR_READING_SENSOR_DATA, kLocation, text);
    dataLen = -dataLen;
    return 0;
}

// Tells its outcome by two values. Accepted: returns 24, and dataLen becomes the payload size.
// Incomplete: returns 0 with dataLen 0. Corrupt: returns 0 with dataLen negated. When Ethernet
// output is not active it returns 0 and leaves dataLen as it was.
int32 ControllerHMQ8662::InterpretHeader(const uint8* data, int32& dataLen, int32& videoLen, bool& outputChanged)
{
    static const char* const kLocation = "ControllerHMQ8662::InterpretHeader";
    if (m_DataOutInterface.load() != 2 || RemoteInterfaceType() != 2) {
        return 0;
    }
    if (dataLen < HMQ8662Frames::kHeaderBytes) {
        dataLen = 0;
        return 0;
    }
    const HMQ8662Frames::Header h = HMQ8662Frames::ReadHeader(data);
    if (h.magic != HMQ8662Frames::kMagic) {
        return DiscardBlock(dataLen);
    }
    // A frame length no output selection gives, or a packet larger than the
    // ring buffer, is a corrupt header: waiting for its frames would stall
    // the data path for good.
    uint32 flags = 0;
    // Both factors are 16-bit fields, so the product can reach 4294836225 and needs 64 bits.
    const int64 payload = int64(h.frameLen) * int64(h.frames);
    HWInterface* dataIf = DataHWDev();
    const int64 ringBytes = dataIf && dataIf->m_RingBuffer.HasStorage() ? int64(dataIf->m_RingBuffer.Capacity()) : 0;
    if (!HMQ8662Frames::OutputOfFrameLen(h.frameLen, flags) || (ringBytes > 0 && payload > ringBytes)) {
        return DiscardBlock(dataLen);
    }
    // Waits for the whole packet. The output flags and the packet counter are still untouched
    // here, so the same header can be interpreted again once more bytes are there.
    if (int64(dataLen) < HMQ8662Frames::kHeaderBytes + payload) {
        dataLen = 0;
        return 0;
    }
    videoLen = 0;
    // The layout is rebuilt before the loss count below, which uses the values per frame of the
    // new selection.
    if (ApplyFrameLen(h.frameLen)) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "set m_OutputChanged to true");
        outputChanged = true;
        m_OutputChanged.store(true);
        CalcTransmittedData();
    }
    const uint32 expected = uint32(m_PacketCounter.load());
    // m_PacketCounter holds the counter expected next, 0 when none is known. The signed difference
    // survives the 32-bit wrap: expected 0xFFFFFFFE and received 3 give 5 lost frames. A step
    // backwards is not reported as a loss.
    const int32 d = int32(h.counter - expected);
    if (expected != 0 && m_SensorCommandDepth.load() <= 0 && d > 0) {
        const int64 values = int64(d) * ValsPerFrameFromSensor();
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, kLocation,
                         "Packet counter does not match. Lost (%d frames, %lld values)", int(d),
                         static_cast<long long>(values));
        // Summed until a data call tells them: two equal gaps are two losses.
        NoteFramesLost(d, values);
    }
    // Stored even when a gap was not reported, so that counting goes on from this packet. Counter
    // 100 with 20 frames expects 120 next.
    m_PacketCounter.store(int32(h.counter + uint32(h.frames)));
    dataLen = int32(payload);
    return HMQ8662Frames::kHeaderBytes;
}

// Appends the frames to the batch in ring-buffer form and returns the bytes consumed. It is all or
// nothing: a length that is not a whole number of frames converts nothing and returns 0.
int32 ControllerHMQ8662::PrepareDataForRingBufferEth(RingFrameBatch& out, const uint8* data, int32 len)
{
    const int32 b = BytesPerFrameFromSensor();
    if (!data || ValsPerFrameFromSensor() <= 0 || b <= 0 || b % 4 != 0 || len % b != 0) {
        return 0;
    }
    const int32 n = len / b;
    const uint32 flags = m_Output.load();
    const int32 ringFrame = BytesPerFrameInRingBuffer();
    // Written in place behind what the batch holds.
    const size_t at = out.size();
    // The position is kept as an offset because resize may move the storage. ConvertFrames writes
    // one marker word plus the values, so ringFrame has to match that: with flags 0x43, 24 bytes
    // on the wire become 32.
    out.resize(at + size_t(n) * size_t(ringFrame));
    HMQ8662Frames::ConvertFrames(data, n, b, flags, reinterpret_cast<uint32*>(out.data() + at));
    return n * b;
}

// Builds the table of value kinds from m_Output in the order in which ConvertFrames writes the
// words, so the two must be changed together. Flags 0x43 on Ethernet give time stamp, 6, 12, 0, 7,
// 13, 1: seven values. Without Ethernet a measurement has only its value.
void ControllerHMQ8662::CalcTransmittedData()
{
    if (!m_OutputChanged.load()) {
        return;
    }
    m_ValsPerFrameForTransfer.store(-1);
    m_DescriptionLogPending.store(true);
    m_OutputChanged.store(false);
    const uint32 flags = m_Output.load();
    const bool eth = m_DataOutInterface.load() == 2;
    int32 list[kMaxValues];
    int32 n = 0;
    if (flags & HMQ8662Frames::kTimestampBit) {
        list[n++] = kTimestampKind;
    }
    for (int32 k = 0; k < HMQ8662Frames::kMeasurements; ++k) {
        if (!(flags & (1u << k))) {
            continue;
        }
        if (eth) {
            list[n++] = 6 + k;
            list[n++] = 12 + k;
        }
        list[n++] = k;
    }
    // The unused rest is set to -1 so that no kind of a longer earlier layout stays readable
    // through KindOf.
    for (int32 j = 0; j < kMaxValues; ++j) {
        m_SelectedData[j].store(j < n ? list[j] : -1);
    }
    m_ValsPerFrameFromSensor.store(n);
    LogTransmittedData(n, list);
    SensorVQ::CalcTransmittedData();
}

// Size of a frame as received: three bytes for each value on output 1, the length derived from the
// flags on output 2. Any other output gives 0, which PrepareDataForRingBufferEth refuses.
int32 ControllerHMQ8662::BytesPerFrameFromSensor()
{
    switch (m_DataOutInterface.load()) {
    case 1:
        return ValsPerFrameFromSensor() * 3;
    case 2:
        return HMQ8662Frames::FrameLenOfOutput(m_Output.load());
    default:
        return 0;
    }
}

int32 ControllerHMQ8662::BytesPerFrameInRingBuffer()
{
    if (m_DataOutInterface.load() == 2) {
        // The extra 4 bytes are the 0xFFFFFFFF word that ConvertFrames puts before the values.
        return ValsPerFrameInRingBuffer() * 4 + 4;
    }
    return BytesPerFrameFromSensor();
}

bool ControllerHMQ8662::IsValidValue(int32 rawValue, int32 valueIndex, double)
{
    const int32 kind = KindOf(valueIndex);
    const uint32 raw = uint32(rawValue);
    switch (m_DataOutInterface.load()) {
    case 1:
        // Bits 16 and 17 mark an error code, so valid readings are 0 to 65535. A raw 0x40000 is
        // not valid, but IsRawErrorValue does not call it an error code either.
        return kind >= 0 && kind <= 5 && (raw & 0x30000u) == 0 && raw < 0x40000u;
    case 2:
        if ((kind >= 0 && kind <= 5) || kind == kTimestampKind) {
            return true;
        }
        if (kind >= 6 && kind <= 11) {
            // The low word must be 0, 1 or 2: 3 fails the first test and 4 the second.
            return (raw & 3u) <= 2 && (raw & 0xFFFFu) < 4;
        }
        if (kind >= 12 && kind <= 17) {
            return raw <= 65535u;
        }
        return false;
    default:
        return false;
    }
}

bool ControllerHMQ8662::IsRawErrorValue(int32 rawValue, int32 valueIndex)
{
    const int32 kind = KindOf(valueIndex);
    return m_DataOutInterface.load() == 1 && kind >= 0 && kind <= 5 && (uint32(rawValue) & 0x30000u) != 0;
}

int32 ControllerHMQ8662::ValueOutputIndex(int32 valueIndex)
{
    return KindOf(valueIndex);
}

// Output 1 maps 0-65535 linearly onto the range: with limits 10 and 20, raw 13107 gives 12. Equal
// limits leave the raw number. Output 2 turns nanometres into millimetres (2500000 gives 2.5) and
// microseconds into seconds; state and error words pass unchanged.
double ControllerHMQ8662::RawToScaled(int32 rawValue, int32 outputIndex)
{
    const int32 output = m_DataOutInterface.load();
    if (output == 1 && outputIndex >= 0 && outputIndex <= 5) {
        const double lo = m_RangeMin.load();
        const double hi = m_RangeMax.load();
        if (lo != hi) {
            return (hi - lo) * double(rawValue) / 65535.0 + lo;
        }
    } else if (output == 2) {
        if (outputIndex >= 0 && outputIndex <= 5) {
            return double(rawValue) / 1000000.0;
        }
        if (outputIndex == kTimestampKind) {
            // Read as unsigned, or a stamp above 2147483647 would turn negative.
            return double(uint32(rawValue)) / 1000000.0;
        }
    }
    return double(rawValue);
}

double ControllerHMQ8662::ScaleOutputValue(int32 rawValue, int32 valueIndex)
{
    return RawToScaled(rawValue, KindOf(valueIndex));
}

// Expresses the conversion of RawToScaled and the limits of IsValidValue as one plan, so a change
// there has to be repeated here. False when the position has no known kind or the output is
// neither 1 nor 2.
bool ControllerHMQ8662::PlanValueScale(int32 valueIndex, ValueScalePlan& plan)
{
    using P = ValueScalePlan;
    const int32 kind = KindOf(valueIndex);
    const int32 output = m_DataOutInterface.load();
    if (kind < 0 || kind > kTimestampKind || (output != 1 && output != 2)) {
        return false;
    }
    if (output == 1) {
        if (kind > 5) {
            // Never valid and never an error code.
            plan = P::Scaled(1.0, 1.0).ValidIn(1, 0).InvalidGives(-1e10);
            return true;
        }
        const double lo = m_RangeMin.load();
        const double hi = m_RangeMax.load();
        // 16 bits; a raw value with bit 16 or 17 set is an error code, for ScaleRawValue.
        plan = (lo != hi ? P::Offset(hi - lo, 65535.0, lo, 1.0) : P::Scaled(1.0, 1.0)).ValidIn(0, 65535);
    } else if (kind <= 5) {
        plan = P::Scaled(1.0, 1000000.0);
    } else if (kind == kTimestampKind) {
        plan = P::Scaled(1.0, 1000000.0).Unsigned();
    } else if (kind <= 11) {
        // State 0, 1 or 2 in the low word.
        plan = P::Scaled(1.0, 1.0).ValidIn(0, 2, 0, 0xFFFFu).InvalidGives(-1e10);
    } else {
        plan = P::Scaled(1.0, 1.0).ValidIn(INT32_MIN, INT32_MAX, 0xFFFF0000u).InvalidGives(-1e10);
    }
    // The last value is kept by kind, not by position. The plan points into this object and must
    // not be used after it is gone.
    plan.last = &m_LastValue[kind];
    return true;
}

int32 ControllerHMQ8662::SensorTimestampKind()
{
    return (m_Output.load() & HMQ8662Frames::kTimestampBit) ? 1 : 0;
}

void ControllerHMQ8662::ExtractSensorTimestamp(int32 valueIndex, int32 rawValue)
{
    if (KindOf(valueIndex) == kTimestampKind) {
        // Seconds times 1000 gives milliseconds, the unit SensorTimestampPeriod uses too.
        m_TimestampHelper.m_FrameSensorTimestamp = RawToScaled(rawValue, kTimestampKind) * 1000.0;
    }
}

double ControllerHMQ8662::SensorTimestampPeriod()
{
    // The 32-bit microsecond stamp wraps after 4294967296 steps, which is 4294967.296 ms; 0 means
    // that there is no such stamp.
    return SensorTimestampKind() == 1 && m_DataOutInterface.load() == 2 ? 4294967.296 : 0.0;
}

ERR_CODE ControllerHMQ8662::GetTransmittedDataInfo(ParamExchange& params)
{
    const int32 output = m_DataOutInterface.load();
    int32 count = 0;
    if (output == 1 || output == 2) {
        count = ValsPerFrameInRingBuffer();
        if (count < 0) {
            count = 0;
        }
    }
    // Positions count from 1 in the answer but from 0 in KindOf. A skipped position leaves a gap
    // in the numbering, and IA_ValuesPerFrame still counts it.
    for (int32 n = 1; n <= count; ++n) {
        const int32 kind = KindOf(n - 1);
        if (kind < 0 || kind > kTimestampKind || (output == 1 && kind > 5)) {
            continue;
        }
        if (kind <= 5 && output == 1) {
            AddTransmittedValueInfo(params, n, kind, 1, "Measurement%d", kind + 1, "", "mm", "", 0.0, 65535.0, -0.05,
                                    m_RangeMin.load(), m_RangeMax.load());
        } else if (kind <= 5) {
            AddTransmittedValueInfo(params, n, kind, 1, "Measurement%d", kind + 1, "nm", "mm", "", -2147483648.0,
                                    2147483647.0, 10.0, -1.0, -1.0);
        } else if (kind <= 11) {
            // Kind 6 becomes State1; in the next branch kind 12 becomes Error1.
            AddTransmittedValueInfo(params, n, kind, 0, XJStringA::FormatS("State%d", int(kind - 5)).c_str(),
                                    int32(65535), "", "", "", 0.0, 2.0, 0.0, -1.0, -1.0);
        } else if (kind <= 17) {
            AddTransmittedValueInfo(params, n, kind, 0, XJStringA::FormatS("Error%d", int(kind - 11)).c_str(),
                                    int32(65535), "", "", "", 0.0, 65535.0, 0.0, -1.0, -1.0);
        } else {
            AddTransmittedValueInfo(params, n, kind, 0, "Timestamp", "", "\xC2\xB5s", "s", "", 0.0, 4294967295.0, 0.0,
                                    -1.0, -1.0);
        }
    }
    params.SetParameter("IA_ValuesPerFrame", count, true);
    return SensorVQ::GetTransmittedDataInfo(params);
}
