// The bus sensor's measurement data path: a measure block checked against
// the value configuration and turned into ring-buffer frames of the data
// interface; streamed Data_Exch answers acknowledged on the read thread and
// taken on the caller's; the frame sizes and the value decoding the core's
// conversion asks for.
#include "Src/Sensors/Bus/ZKbus.h"

#include "Base/XJExactTime.h"
#include "Src/Interfaces/HWRS232.h"
#include "Src/Sensors/Bus/Blocks/SensorBlock.h"
#include "Src/Sensors/Bus/Blocks/ValueConfBlock.h"
#include "Src/Sensors/Bus/ZKbusSteps.h"
#include "Src/Sensors/Bus/ZKbusTelegrams.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32 kZKbusFrameMarker = 0xFFFFFFFFu;
// What one look at the stream covers: the longest telegram and some noise.
constexpr int32 kZKbusStreamWindow = 512;
// Blocks that fail their check one after the other before a command gives
// up taking the rest of the stream.
constexpr int32 kZKbusBlocksBeforeCommand = 64;

void ZKbusPut32(uint8* p, uint32 v)
{
    p[0] = uint8(v);
    p[1] = uint8(v >> 8);
    p[2] = uint8(v >> 16);
    p[3] = uint8(v >> 24);
}

uint64 ZKbusGet(const uint8* p, int32 width)
{
    uint64 v = 0;
    for (int32 k = 0; k < width; ++k) {
        v |= uint64(p[k]) << (8 * k);
    }
    return v;
}

int32 ZKbusSaturated(double v)
{
    if (v >= double(INT32_MAX)) {
        return INT32_MAX;
    }
    if (v <= double(INT32_MIN)) {
        return INT32_MIN;
    }
    return int32(v);
}

}  // namespace

// ---------------------------------------------------------------------------
// Frame layout.

int32 ZKbus::ValsPerFrameFromSensor()
{
    const ValueConfBlock* vc = m_ValueConfBlock;
    return vc && m_ValueReadSupported ? vc->EntryCount() : 0;
}

int32 ZKbus::ValsPerFrameInRingBuffer()
{
    const int32 values = ValsPerFrameFromSensor();
    const ValueConfBlock* vc = m_ValueConfBlock;
    if (values <= 0 || !vc) {
        return values;
    }
    return values + (vc->StateByteCnt() != 0 ? 1 : 0) + (vc->CounterValueType() != 0 ? 1 : 0);
}

int32 ZKbus::BytesPerFrameFromSensor()
{
    const ValueConfBlock* vc = m_ValueConfBlock;
    return vc ? vc->BytesPerArray() : 0;
}

int32 ZKbus::BytesPerFrameInRingBuffer()
{
    const ValueConfBlock* vc = m_ValueConfBlock;
    int32 bytes = BytesPerFrameFromSensor();
    if (vc && bytes > 0) {
        bytes += (vc->StateByteCnt() != 0 ? 4 : 0) + (vc->CounterValueType() != 0 ? 4 : 0);
    }
    return bytes + FrameHeaderBytes();
}

int32 ZKbus::MaxValuesPerFrame()
{
    const ValueConfBlock* vc = m_ValueConfBlock;
    if (!vc) {
        return kMaxMeasValues;
    }
    return kMaxMeasValues + (vc->CounterValueType() != 0 ? 1 : 0) + (vc->StateByteCnt() != 0 ? 1 : 0);
}

bool ZKbus::CheckFrameStart(const uint8* data, int32 count, int32& position)
{
    if (!data || position < 0) {
        return false;
    }
    for (int32 at = position; at + 4 <= count; ++at) {
        if (data[at] == 0xFF && data[at + 1] == 0xFF && data[at + 2] == 0xFF && data[at + 3] == 0xFF) {
            position = at;
            return true;
        }
    }
    // The last three bytes may still begin a marker.
    position = std::max(position, count - 3);
    return false;
}

void ZKbus::RebuildValueDecode()
{
    ValueDecodeTable& table = m_Decode;
    const ValueConfBlock* vc = m_ValueConfBlock;
    table.config = vc;
    table.values.clear();
    if (!vc) {
        table.entryBytes = 0;
        table.entries = 0;
        table.inRing = 0;
        return;
    }
    table.entryBytes = vc->EntryBytes();
    table.entries = vc->EntryCount();
    table.inRing = ValsPerFrameInRingBuffer();
    for (int32 i = 0; i < table.entries; ++i) {
        ValueDecode d{vc->DataFormat(i), uint8(Block::MeasValueSize(vc->DataFormat(i))), 0, 1.0, 1.0, 0.0, 0};
        switch (d.format) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 5:
            if (vc->IsFixedPoint(i)) {
                d.kind = 1;
                d.factor = std::pow(10.0, -double(vc->FixedPointFactor(i)));
            } else if (vc->RawMin(i) != vc->RawMax(i)) {
                const uint8 page = vc->BlockVersion() >= 3 ? vc->SensorPage(i) : 1;
                const SensorBlock* sensor = FindBlockOf<SensorBlock>(vc->SensorBlockNumber(i), page);
                if (!sensor) {
                    d.kind = 4;
                } else {
                    d.kind = 2;
                    d.min = vc->RawMin(i);
                    d.factor = double(sensor->RealRange());
                    d.span = double(vc->RawMax(i)) - double(vc->RawMin(i));
                    d.offset = double(sensor->RealOffset());
                }
            }
            break;
        case 4:
        case 6:
        case 7:
        case 8:
        case 9:
            d.kind = 3;
            break;
        default:
            break;
        }
        table.values.push_back(d);
    }
}

const ZKbus::ValueDecodeTable* ZKbus::CurrentDecode() const
{
    const ValueConfBlock* vc = m_ValueConfBlock;
    // Asked twice per value: the entry list's size tells a change as well.
    if (!vc || m_Decode.config != vc || m_Decode.entryBytes != vc->EntryBytes()) {
        return nullptr;
    }
    return &m_Decode;
}

int32 ZKbus::ExtractRawValue(const uint8* data, int32& position, int32 valueIndex, double& companion)
{
    companion = 0.0;
    const ValueConfBlock* vc = m_ValueConfBlock;
    if (!data || !m_ValueReadSupported || !vc || valueIndex < 0) {
        return 0;
    }
    const ValueDecodeTable* table = CurrentDecode();
    if (valueIndex >= (table ? table->inRing : ValsPerFrameInRingBuffer())) {
        return 0;
    }
    const uint8* p = data + position;
    if (valueIndex >= (table ? table->entries : vc->EntryCount())) {
        // State and counter: 4 bytes, unsigned.
        const uint32 v = uint32(ZKbusGet(p, 4));
        position += 4;
        companion = double(v);
        return int32(v);
    }
    const uint8 format = table ? table->values[size_t(valueIndex)].format : vc->DataFormat(valueIndex);
    const int32 size = table ? table->values[size_t(valueIndex)].size : Block::MeasValueSize(format);
    int32 raw = 0;
    switch (format) {
    case 0:
    case 11:
        raw = p[0];
        break;
    case 1:
    case 10:
        raw = int8(p[0]);
        break;
    case 2:
        raw = uint16(ZKbusGet(p, 2));
        break;
    case 3:
        raw = int16(uint16(ZKbusGet(p, 2)));
        break;
    case 4: {
        const uint32 v = uint32(ZKbusGet(p, 4));
        companion = double(v);
        position += size;
        return int32(v);
    }
    case 5:
        raw = int32(uint32(ZKbusGet(p, 4)));
        break;
    case 6: {
        // The value as its own type, the raw number as near as 32 bits hold it.
        const uint64 v = ZKbusGet(p, 8);
        companion = double(v);
        position += size;
        return ZKbusSaturated(companion);
    }
    case 7: {
        const int64 v = int64(ZKbusGet(p, 8));
        companion = double(v);
        position += size;
        return ZKbusSaturated(companion);
    }
    case 8: {
        const uint32 bits = uint32(ZKbusGet(p, 4));
        float f = 0.0f;
        std::memcpy(&f, &bits, sizeof f);
        companion = double(f);
        position += size;
        return 0;
    }
    case 9: {
        const uint64 bits = ZKbusGet(p, 8);
        std::memcpy(&companion, &bits, sizeof companion);
        position += size;
        return 0;
    }
    default:
        break;
    }
    companion = double(raw);
    position += size;
    return raw;
}

void ZKbus::BuildRingBufferFrames(std::vector<uint8>& out, const uint8* values, int32 frames, uint32 state,
                                  uint32 counter)
{
    out.clear();
    const ValueConfBlock* vc = m_ValueConfBlock;
    if (!vc || !values || frames <= 0) {
        return;
    }
    const int32 entries = vc->EntryCount();
    // Value-major in the block: one pointer per value walks its frames.
    const uint8* at[ValueConfBlock::kMaxEntries];
    int32 sizes[ValueConfBlock::kMaxEntries];
    const uint8* next = values;
    for (int32 i = 0; i < entries && i < ValueConfBlock::kMaxEntries; ++i) {
        sizes[i] = vc->ValueSize(i);
        at[i] = next;
        next += size_t(frames) * size_t(sizes[i]);
    }
    const bool withState = vc->StateByteCnt() != 0;
    const uint8 counterType = vc->CounterValueType();
    const int32 frameBytes = BytesPerFrameInRingBuffer();
    out.resize(size_t(frames) * size_t(frameBytes));
    uint8* dest = out.data();
    for (int32 k = 0; k < frames; ++k) {
        ZKbusPut32(dest, kZKbusFrameMarker);
        dest += 4;
        for (int32 i = 0; i < entries && i < ValueConfBlock::kMaxEntries; ++i) {
            // Copies of a known size stay inline instead of a library call per value.
            switch (sizes[i]) {
            case 1:
                *dest = *at[i];
                break;
            case 2:
                std::memcpy(dest, at[i], 2);
                break;
            case 4:
                std::memcpy(dest, at[i], 4);
                break;
            case 8:
                std::memcpy(dest, at[i], 8);
                break;
            default:
                std::memcpy(dest, at[i], size_t(sizes[i]));
                break;
            }
            at[i] += sizes[i];
            dest += sizes[i];
        }
        if (withState) {
            ZKbusPut32(dest, state);
            dest += 4;
        }
        if (counterType != 0) {
            ZKbusPut32(dest, counter);
            dest += 4;
            switch (counterType) {
            case 1:
                counter = (counter + 1) & 0xFF;
                break;
            case 2:
                counter = (counter + 1) & 0xFFFF;
                break;
            case 4:
                counter = counter + 1;
                break;
            default:
                counter = 0;
                break;
            }
        }
    }
}

ERR_CODE ZKbus::ProcessDataExchBlock(ParamExchange* params, const uint8* block, int32 length, double timestamp,
                                     double polledAt)
{
    static const char* const kLocation = "ZKbus::ProcessDataExchBlock";
    const ValueConfBlock* vc = m_ValueConfBlock;
    if (!vc) {
        return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, kLocation,
                                         "Read_MeasBlock not supported if no valid ValueConfBlock is available");
    }
    std::vector<uint8> stateBytes;
    const uint32 state = vc->ReadState(block, length, params ? &stateBytes : nullptr);
    const uint32 counter = vc->ReadCounter(block, length, nullptr);
    const int32 frames = vc->FrameCount(block, length);
    const int32 header = vc->HeaderLength();
    // Exactly header + frames x frame size: nothing is read past the block.
    if (!vc->IsValidMeasBlockLength(length, frames)) {
        return m_SensorErrorMsg.SetError(ERR_WARNING, kLocation, "Invalid measure block length");
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "state= 0x%08x, packetCounter= %d, frameCount= %d, headerLength= %d", unsigned(state),
                     int(counter), int(frames), int(header));
    if (params) {
        params->SetParameter("SA_State", double(state), true);
        params->SetParameter("SA_BinaryState", XJBinaryBuffer(stateBytes.data(), int(stateBytes.size())), true);
        params->SetParameter("SA_PacketCounter", double(counter), true);
        params->SetParameter("SA_FrameCount", int32_t(frames), true);
    }
    CheckPacketCounter(*vc, counter, frames, timestamp, polledAt);
    BuildRingBufferFrames(m_FrameBuffer, block + header, frames, state, counter);
    LogSensorData(SENSORLOG_MIDDLE, kLocation, "<h>", int(m_FrameBuffer.size()), m_FrameBuffer.data());
    HWInterface* data = DataHWDev();
    if (!m_FrameBuffer.empty() &&
        (!data || !ProcessReadDataToRingBuffer(m_FrameBuffer.data(), int32(m_FrameBuffer.size()), data, timestamp))) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, kLocation,
                         "ProcessReadDataToRingBuffer (DataExchBlock, len= %d) failed, discard data!",
                         int(m_FrameBuffer.size()));
    }
    return VerifyNoSensorError();
}

void ZKbus::CheckPacketCounter(const ValueConfBlock& vc, uint32 counter, int32 frames, double timestamp,
                               double polledAt)
{
    static const char* const kLocation = "ZKbus::CheckPacketCounter";
    const uint8 type = vc.CounterValueType();
    uint32 mask = 0;
    switch (type) {
    case 1:
        mask = 0xFFu;
        break;
    case 2:
        mask = 0xFFFFu;
        break;
    case 4:
        mask = 0xFFFFFFFFu;
        break;
    default:
        break;
    }
    // A poll cannot go out after its answer came.
    const double polled = std::isnan(polledAt) ? timestamp : std::min(polledAt, timestamp);
    CounterTrack& t = m_CounterTrack;
    const double rate = m_Samplerate.load();
    const bool restart = m_CounterRestart.exchange(false);
    if (mask != 0 && t.known && !restart && t.type == type && t.config == &vc && t.rate == rate) {
        const uint32 ahead = (counter - t.next) & mask;
        const int64 lost =
            FramesSkipped(ahead, mask, frames, BlockTimes{t.polled, t.time}, BlockTimes{polled, timestamp});
        if (lost > 0) {
            const int32 values = std::max(ValsPerFrameInRingBuffer(), int32(0));
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, kLocation,
                             "packetCounter= %u, expected %u: %lld frames lost", unsigned(counter), unsigned(t.next),
                             static_cast<long long>(lost));
            NoteFramesLost(lost, lost * int64(values));
        }
    }
    t.known = mask != 0;
    t.next = uint32(uint64(counter) + uint64(std::max(frames, int32(0)))) & mask;
    t.type = type;
    t.config = &vc;
    t.rate = rate;
    t.time = timestamp;
    t.polled = polled;
}

int64 ZKbus::FramesSkipped(uint32 ahead, uint32 mask, int32 frames, const BlockTimes& last, const BlockTimes& now) const
{
    // A triggered sensor measures when it is told to: its rate says nothing
    // about how far the counter went.
    const double rate = m_Samplerate.load();
    const bool timed = std::isfinite(last.polled) && std::isfinite(last.received) && std::isfinite(now.polled) &&
                       std::isfinite(now.received);
    const bool paced = m_TriggerMode == 0 && rate > 0.0 && rate < DBL_MAX && timed;
    if (!paced) {
        // Ahead by less than half the counter's range: frames skipped. More
        // is a counter that went back.
        return ahead <= (mask >> 1) ? int64(ahead) : -1;
    }
    // A poller late by the counter's range or more sees the counter wrap
    // unseen: the time between the blocks tells how often. A polled block
    // was measured between its poll's send and its answer's receipt, and
    // which end is right depends on who was late: a reader held up after
    // its poll went out reads an answer the sensor sent at once (the poll
    // times count), a sensor or link that answered late sent what it had
    // measured by then (the receive times count). Of the counts that match
    // the counter, the one nearest either clock's frames since the last
    // block (less this block's own), the poll times' at a tie; one below 0
    // went back. A streamed block has only its receive time. The span from
    // the last answer to this poll bounds nothing: a sensor hands out a
    // block it measured before a slightly late poll came.
    const double range = double(mask) + 1.0;
    auto measured = [rate, frames](double ms) {
        return std::min(std::max(ms, 0.0) * rate / 1000.0 - double(frames), 4.0e15);
    };
    auto nearest = [ahead, range](double estimate) {
        return double(ahead) + std::round((estimate - double(ahead)) / range) * range;
    };
    const double byPoll = measured(now.polled - last.polled);
    const double byReceipt = measured(now.received - last.received);
    const double fromPoll = nearest(byPoll);
    const double fromReceipt = nearest(byReceipt);
    const bool pollNearer = std::fabs(fromPoll - byPoll) <= std::fabs(fromReceipt - byReceipt);
    return int64(pollNearer ? fromPoll : fromReceipt);
}

ERR_CODE ZKbus::ClearDataHWDevBuffers(bool clearHWDevice)
{
    m_CounterRestart.store(true);
    return ZKSensor::ClearDataHWDevBuffers(clearHWDevice);
}

// ---------------------------------------------------------------------------
// Continuous sending.

void ZKbus::DataReceived(const void* data, size_t length, double receiveTime, ErrorMsg& err)
{
    ZKSensor::DataReceived(data, length, receiveTime, err);
    if (!data || length == 0 || !m_Continuous.acknowledge.load() || m_Continuous.state.load() != ContinuousRunning) {
        return;
    }
    std::unique_lock<std::mutex> lock(m_StreamLock);
    HWInterface* cmd = DueStreamAcknowledgementLocked();
    if (!cmd) {
        return;
    }
    // The write goes on without m_StreamLock, so that taking telegrams does
    // not wait for it; a command waits for it under m_StreamAckLock.
    std::lock_guard<std::mutex> writing(m_StreamAckLock);
    lock.unlock();
    SendStreamAcknowledge(*cmd);
}

void ZKbus::AcknowledgeStreamLocked()
{
    if (HWInterface* cmd = DueStreamAcknowledgementLocked()) {
        SendStreamAcknowledgeLocked(*cmd);
    }
}

HWInterface* ZKbus::DueStreamAcknowledgementLocked()
{
    HWInterface* cmd = CmdHWDev();
    // A command that began meanwhile ended the stream on this side.
    if (!cmd || m_Continuous.state.load() != ContinuousRunning || m_Continuous.referenceRequest.empty()) {
        return nullptr;
    }
    XJRingBuffer& ring = cmd->m_RingBuffer;
    const int32 unread = ring.BufferFilled() - m_Continuous.pendingBytes;
    if (unread <= 0) {
        return nullptr;
    }
    const int32 window = std::min(unread, kZKbusStreamWindow);
    m_StreamScratch.resize(size_t(window));
    int32 copied = 0;
    ring.Peek(m_StreamScratch.data(), m_Continuous.pendingBytes, window, &copied);
    size_t skip = 0;
    size_t telegram = 0;
    if (!Telegram::FindStreamTelegram(m_StreamScratch.data(), size_t(copied), skip, telegram)) {
        return nullptr;
    }
    // Noise in front counts as acknowledged: the taking drops it.
    m_Continuous.pendingBytes += int32(skip + telegram);
    return cmd;
}

void ZKbus::StreamAcknowledgeCommand(ParamExchange& params)
{
    params.SetParameter(
        "SP_CmdStr",
        XJBinaryBuffer(reinterpret_cast<const char*>(Telegram::StreamAck), int(sizeof Telegram::StreamAck)), true);
}

bool ZKbus::SendStreamAcknowledgeDirect(HWInterface& cmd)
{
    // Once per telegram on the read thread, between the telegram's last byte
    // and the sensor's next one: no command is built for it.
    HWRS232* serial = dynamic_cast<HWRS232*>(&cmd);
    if (!serial) {
        return false;
    }
    if (serial->SendBytesToSensor(Telegram::StreamAck, int(sizeof Telegram::StreamAck), false) != 0) {
        StreamAcknowledgeFailed(cmd);
    }
    return true;
}

void ZKbus::SendStreamAcknowledgeLocked(HWInterface& cmd)
{
    std::lock_guard<std::mutex> writing(m_StreamAckLock);
    SendStreamAcknowledge(cmd);
}

void ZKbus::SendStreamAcknowledge(HWInterface& cmd)
{
    if (SendStreamAcknowledgeDirect(cmd)) {
        return;
    }
    ParamExchange ack;
    StreamAcknowledgeCommand(ack);
    if (cmd.SendCmdToSensor(ack) != 0) {
        StreamAcknowledgeFailed(cmd);
    }
}

void ZKbus::StreamAcknowledgeFailed(HWInterface& cmd)
{
    ErrorMsg lost;
    cmd.TakeHWError(lost);
    m_SensorErrorMsgAsync.Move(lost);
}

int32 ZKbus::TakeStreamTelegram(std::vector<uint8>& block, double& timestamp)
{
    if (!TakeStreamTelegramBytes(timestamp)) {
        return 0;
    }
    ErrorMsgNoError quiet;
    Telegram::AnswerInfo info;
    const std::vector<uint8>& telegram = m_TakenTelegram;
    const std::vector<uint8>& request = m_TakenRequest;
    const ERR_CODE checked =
        Telegram::CheckDataExch(request.data(), request.size(), telegram.data(), telegram.size(), 0, quiet, info);
    if (checked != 0 || info.functionCode != Telegram::FC_OK_Data) {
        // A telegram that is no data answer (busy, another station) goes silently.
        return 2;
    }
    block.assign(telegram.begin() + long(info.dataOffset), telegram.begin() + long(info.dataOffset + info.dataLength));
    return 1;
}

bool ZKbus::TakeStreamTelegramBytes(double& timestamp)
{
    std::lock_guard<std::mutex> lock(m_StreamLock);
    HWInterface* cmd = CmdHWDev();
    if (!cmd) {
        return false;
    }
    XJRingBuffer& ring = cmd->m_RingBuffer;
    for (;;) {
        const int32 filled = ring.BufferFilled();
        if (filled <= 0) {
            return false;
        }
        const int32 window = std::min(filled, kZKbusStreamWindow);
        m_StreamScratch.resize(size_t(window));
        int32 copied = 0;
        ring.Peek(m_StreamScratch.data(), 0, window, &copied);
        size_t skip = 0;
        size_t length = 0;
        const bool found = Telegram::FindStreamTelegram(m_StreamScratch.data(), size_t(copied), skip, length);
        if (found && m_Continuous.acknowledge.load() && m_Continuous.pendingBytes < int32(skip + length)) {
            // The reader has not acknowledged it yet (its chunk came while
            // this took the lock): it is acknowledged now, once.
            m_Continuous.pendingBytes = int32(skip + length);
            SendStreamAcknowledgeLocked(*cmd);
        }
        if (skip > 0) {
            // Bytes at a telegram boundary that start no telegram.
            int32 dropped = 0;
            ring.Read(nullptr, int32(skip), &dropped);
            m_StrayBytes += dropped;
            m_Continuous.pendingBytes = std::max(0, m_Continuous.pendingBytes - dropped);
        }
        if (!found) {
            if (skip > 0 && copied == window && window == kZKbusStreamWindow) {
                continue;
            }
            return false;
        }
        cmd->GetRingBufferTimestamps(m_TakenMarks, 0, 1);
        const std::vector<TimeMark>& marks = m_TakenMarks.Segments();
        timestamp = marks.empty() ? GetSystemTimeMs(true) : marks.front().GetTime();
        m_TakenTelegram.resize(length);
        int32 read = 0;
        ring.Read(m_TakenTelegram.data(), int32(length), &read);
        m_Continuous.pendingBytes = std::max(0, m_Continuous.pendingBytes - read);
        if (read < int32(length)) {
            return false;
        }
        m_TakenRequest.assign(m_Continuous.referenceRequest.begin(), m_Continuous.referenceRequest.end());
        return true;
    }
}

ERR_CODE ZKbus::TakeStreamedBlocks(bool untilEmpty)
{
    std::vector<uint8> block;
    double timestamp = 0.0;
    HWInterface* data = DataHWDev();
    const ValueConfBlock* vc = m_ValueConfBlock;
    // The frames of one block at most; telegrams stay where they are
    // while the data ring has no room for them (nothing is overwritten).
    const int32 blockFrames = vc ? int32(vc->ValuesPerArray()) * BytesPerFrameInRingBuffer() : 0;
    for (;;) {
        if (!untilEmpty && data && data->m_RingBuffer.HasStorage() && data->m_RingBuffer.FreeBytes() < blockFrames) {
            break;
        }
        const int32 taken = TakeStreamTelegram(block, timestamp);
        if (taken == 0) {
            break;
        }
        if (taken == 2) {
            continue;
        }
        ZKBUS_STEP(ProcessDataExchBlock(nullptr, block.data(), int32(block.size()), timestamp),
                   "ProcessDataExchBlock (nullptr, dataBlock, timestamp)");
    }
    return VerifyNoSensorError();
}

void ZKbus::TakeStreamBeforeCommand()
{
    if (m_Continuous.state.load() != ContinuousRunning || !CmdHWDev()) {
        return;
    }
    // The command's clear would drop what the stream brought: it goes to
    // the data ring first (an overflow there is counted as such), and what
    // went wrong on the way waits for the next data call.
    ErrorMsg held;
    held.Move(m_SensorErrorMsg);
    for (int32 failed = 0; failed < kZKbusBlocksBeforeCommand; ++failed) {
        TakeStreamedBlocks(true);
        if (!m_SensorErrorMsg.HasError()) {
            break;
        }
        m_SensorErrorMsgAsync.Move(m_SensorErrorMsg);
    }
    m_SensorErrorMsg.Move(held);
}

void ZKbus::TakeEndedStreamBlock(const uint8* block, int32 length)
{
    ErrorMsg held;
    held.Move(m_SensorErrorMsg);
    ProcessDataExchBlock(nullptr, block, length, GetSystemTimeMs(true));
    m_SensorErrorMsgAsync.Move(m_SensorErrorMsg);
    m_SensorErrorMsg.Move(held);
}

ERR_CODE ZKbus::CheckDataConvPossible()
{
    RebuildValueDecode();
    HWInterface* cmd = CmdHWDev();
    if (cmd && m_Continuous.state.load() == ContinuousRunning) {
        if (const ERR_CODE taken = TakeStreamedBlocks(false)) {
            return taken;
        }
        int32 stray = 0;
        {
            std::lock_guard<std::mutex> lock(m_StreamLock);
            std::swap(stray, m_StrayBytes);
        }
        const int32 overflow = cmd->m_RingBuffer.ExchangeLostBytes(0);
        if (overflow > 0) {
            m_SensorErrorMsgAsync.SetError(
                ERR_WARNING, "ZKbus::CheckDataConvPossible",
                XJStringA::FormatS("Ringbuffer overflow of the streamed telegrams: %d bytes", int(overflow)));
        }
        if (stray > 0) {
            // Reported with the next data call; acknowledging and taking go on.
            m_SensorErrorMsgAsync.SetError(
                ERR_WARNING, "ZKbus::CheckDataConvPossible",
                XJStringA::FormatS("%d bytes between streamed telegrams started no telegram and were dropped",
                                   int(stray)));
        }
    }
    return ZKSensor::CheckDataConvPossible();
}
