// The receive path of the ASCII sensors between an interface's reader and
// the ring buffer: answers apart from frame data on a shared link, Ethernet
// packets with their headers and counters, 3-byte and variable-format
// frames with the video blocks between them; and the frame geometry the
// conversion reads the ring buffer with.
#include "Src/Sensors/Ascii/SensorVQ.h"

#include "Base/XJAutoLock.h"
#include "Base/XJExactTime.h"
#include "Src/Core/FrameDecoders.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Interfaces/HWTCPIP.h"
#include "Src/Sensors/Ascii/VQDataPackets.h"
#include "Src/Sensors/Ascii/VariableFormatDecoder.h"

#include <climits>
#include <cstring>

namespace {

const char* const kVqdLocation = "SensorVQ::ProcessReadDataToRingBuffer";

// Outputs 1 and 5 carry a plain byte stream without packet headers. ValsPerFrameFromSensor pairs
// them with remote interface types 1 and 4, Ethernet being output 2.
bool VqdIsSerialOutput(int32 output)
{
    return output == 1 || output == 5;
}

}  // namespace

// Holds the source's m_BufferWriteLock from the sorting of the block to the return, because
// m_DataBuf, m_DataBufHead and m_EthFrames carry state between passes and calls. A false result
// means that some bytes were refused or dropped. The rest of the block is still worked through, so
// a caller must not send the same block again.
bool SensorVQ::ProcessReadDataToRingBuffer(const void* data, int32 length, HWInterface* source, double receiveTime)
{
    // Null data with length 0 is the reset request. Without a source the lock of the data
    // interface is taken, the one ClearDataHWDevBuffers also uses for m_DataBuf.
    if (!data && length == 0) {
        HWInterface* lockIf = source ? source : DataHWDev();
        XJAutoLock lock(lockIf ? &lockIf->m_BufferWriteLock : nullptr);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kVqdLocation,
                         "Leave, Remove whole m_DataBuf (%d bytes), clear m_PacketCounter (%d), reset m_InVideoFrame "
                         "(%s), return true",
                         int(m_DataBuf.GetLength() - m_DataBufHead), int(m_PacketCounter.load()),
                         m_InVideoFrame.load() ? "true" : "false");
        // Zero means that no counter is expected, so the first packet after a reset is taken as it
        // comes and is not reported as lost frames.
        m_PacketCounter.store(0);
        m_DataBuf.Empty();
        m_DataBufHead = 0;
        m_InVideoFrame.store(false);
        return true;
    }
    // A zero length with a valid pointer gets past this check: such a call adds nothing, but still
    // works on bytes held from earlier blocks.
    if (!source || !data || length < 0) {
        return false;
    }
    XJAutoLock lock(source->m_BufferWriteLock);
    HWInterface* cmd = CmdHWDev();
    HWInterface* dataIf = DataHWDev();
    const uint8* bytes = static_cast<const uint8*>(data);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kVqdLocation,
                     "Enter, this= %lpPtr, dataBuf= %lpPtr, dataLen= %d, srcIf= %lpPtr, DataHWDev()= %lpPtr, "
                     "m_SensorCommandDepth= %d, LocalInterfaceType()= %d, m_DataOutInterface= %d, timestamp= %.3f",
                     static_cast<void*>(this), data, int(length), static_cast<void*>(source),
                     static_cast<void*>(dataIf), int(m_SensorCommandDepth.load()), int(LocalInterfaceType()),
                     int(m_DataOutInterface.load()), receiveTime);

    // Stores one piece through the base class, with the block's source and receive time. failText
    // must hold exactly one %d for the length. After a failure the piece is gone, as the callers
    // move on behind it and only note the failure in the result.
    auto pass = [&](const void* block, int32 count, const char* dump, const char* failText) -> bool {
        LogSensorData(SENSORLOG_MIDDLE, kVqdLocation, dump, count, block);
        if (!ZKSensor::ProcessReadDataToRingBuffer(block, count, source, receiveTime)) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, kVqdLocation, failText, int(count));
            return false;
        }
        return true;
    };

    // With separate interfaces the command link carries no frames, so its bytes go on unsplit and
    // leave m_DataBuf untouched.
    if (source == cmd && cmd != dataIf) {
        return pass(bytes, length, "Data from command hardware interface",
                    "ProcessReadDataToRingBuffer (Command hardware interface, len= %d) failed, discard data!");
    }
    // One link carries both answers and frames. While a command is running, a block counts as an
    // answer whatever it holds. Otherwise the content decides, and blocks of one or two bytes are
    // treated as frame data.
    if (cmd == dataIf && length > 0) {
        bool answer = m_SensorCommandDepth.load() > 0;
        if (!answer && length > 2) {
            // The previous block ended inside an unfinished packet, so this one continues it and
            // could resemble an answer by chance. The exchange clears the flag, which exempts a
            // single block; the split below sets it again if the packet is still incomplete.
            if (m_InVideoFrame.exchange(false)) {
                answer = false;
            } else {
                answer = IsSensorAnswerBlock(bytes, length);
            }
        }
        if (answer) {
            // The answer interrupts the frame stream. The decoder's position and the partial frame
            // in m_DataBuf would otherwise be joined to bytes that do not continue them.
            if (m_VariableDecoder) {
                m_VariableDecoder->Resync();
            }
            const int32 pending = m_DataBuf.GetLength() - m_DataBufHead;
            if (pending > 0) {
                LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kVqdLocation,
                                 "Clear m_DataBuf (%d bytes) because of sensor answer on a single hardware interface",
                                 int(pending));
            }
            m_DataBuf.Empty();
            m_DataBufHead = 0;
            return pass(bytes, length, "Sensor answer on a single hardware interface",
                        "ProcessReadDataToRingBuffer (Sensor answer on a single hardware interface, len= %d) "
                        "failed, discard data!");
        }
    }

    // The output and the frame length that goes with it change together
    // under the ring's read lock: a transfer that sized its frames with the
    // length of no output would take the first frames for lost bytes.
    XJRingBuffer* layoutRing = dataIf ? &dataIf->m_RingBuffer : nullptr;
    if (layoutRing) {
        layoutRing->Lock(XJRingBuffer::kLockRead);
    }
    bool interfaceChanged = CheckOutputChanged(RemoteInterfaceType());
    // The qualified call runs this class's version even where a derived class overrides it.
    if (interfaceChanged && m_VariableDecoder) {
        // The values per frame count only on the matching interface: the
        // frame length follows the correction.
        SensorVQ::CalcTransmittedData();
    }
    if (layoutRing) {
        layoutRing->Unlock(XJRingBuffer::kLockRead);
    }

    // Consumed bytes are dropped once per block, not once per pass.
    if (m_DataBufHead > 0) {
        m_DataBuf.Delete(0, m_DataBufHead);
        m_DataBufHead = 0;
    }
    // Bytes of the block handed to the passes below so far.
    int32 taken = length;
    // With the sensor closed, taken stays at length, so the loop sees the new block as used up.
    // Bytes already held in m_DataBuf are still processed.
    if (m_SensorOpen.load()) {
        taken = 0;
    } else {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kVqdLocation, "Discard dataBuf (dataLen= %d) because !IsOpen()",
                         int(length));
    }

    bool result = true;
    XJBinaryBuffer record;
    // The data packets of this block go to the ring in one piece, all with
    // the block's receive time, when no data log shows each packet and the
    // transfer time base is set (its first block counts its frames).
    const bool gather = !(m_SensorLogs && m_SensorLogs->IsLogging(SENSORLOG_MIDDLE, XJLOG_DATA));
    m_EthFrames.clear();
    // Sends the gathered frames to the ring. It has to run before a video record, a change of
    // output or serial data is handled, or these would overtake frames that arrived earlier.
    auto flushFrames = [&] {
        if (!m_EthFrames.empty()) {
            if (!pass(m_EthFrames.data(), int32(m_EthFrames.size()), "Eth data packet or rest of video packet",
                      "ProcessReadDataToRingBuffer (Eth data packet or rest of video packet, len= %d) failed, "
                      "discard data!")) {
                result = false;
            }
            m_EthFrames.clear();
        }
    };
    // Ethernet packets are split where the block holds them; m_DataBuf only
    // keeps the start of a packet the block cut off, and gets from the next
    // block no more than what completes it. Other outputs split m_DataBuf.
    bool stop = false;
    bool stalled = false;
    // Example for output 2: 300 bytes of a 1000-byte packet are held and a block of 1500 arrives.
    // The first pass appends 700 and completes the packet, which empties m_DataBuf. The second
    // pass reads the other 800 straight from the block, without copying them.
    while (!stop) {
        const bool held = m_DataBufHead < m_DataBuf.GetLength();
        const bool direct = !held && taken < length && m_DataOutInterface.load() == 2;
        if (!direct) {
            if (taken < length) {
                // Zero stands for no known limit, and the whole rest of the block is appended.
                // After a stalled pass the limit is ignored, since completing just the header, for
                // instance, does not yet yield a packet.
                const int32 missing = stalled ? 0 : HeldPacketMissingBytes();
                const int32 add = missing > 0 && missing < length - taken ? missing : length - taken;
                LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kVqdLocation,
                                 "Add dataBuf (dataLen= %d) to m_DataBuf (GetLength()= %d)", int(add),
                                 int(m_DataBuf.GetLength()));
                m_DataBuf.Append(reinterpret_cast<const char*>(bytes + taken), add);
                taken += add;
            } else if (!held) {
                break;
            }
        } else if (m_DataBuf.GetLength() > 0) {
            m_DataBuf.Delete(0, m_DataBuf.GetLength());
            m_DataBufHead = 0;
        }
        // In the held case the view points into m_DataBuf, so nothing may be appended to or
        // deleted from it until the inner loop ends. Until then consumption only moves the head.
        const uint8* const view = direct ? bytes + taken : reinterpret_cast<const uint8*>(m_DataBuf.c_str());
        const int32 viewLength = direct ? length - taken : m_DataBuf.GetLength();
        int32 blockHead = 0;
        // One name for two counters: bytes consumed from the caller's block are counted locally,
        // those from m_DataBuf in the member, so that they stay consumed across passes and calls.
        int32& head = direct ? blockHead : m_DataBufHead;
        const int32 from = head;
        if (direct) {
            taken = length;
        }
        while (head < viewLength) {
            const uint8* buf = view + head;
            const int32 avail = viewLength - head;
            // Loaded again for each packet, so that a change of output takes effect with the next
            // one instead of the next block.
            const int32 output = m_DataOutInterface.load();

            if (output == 2) {
                int32 len = avail;
                int32 video = 0;
                bool outputChanged = false;
                // Afterwards a negative len asks to drop that many bytes, and len and h both 0 ask
                // to wait for more. Otherwise h is the header length and len the payload, whose
                // first video bytes are video.
                const int32 h = InterpretHeader(buf, len, video, outputChanged);
                // Frames gathered so far belong to the old layout and must be in the ring before
                // OutputChanged announces the new one.
                if (interfaceChanged || outputChanged) {
                    flushFrames();
                }
                if (interfaceChanged) {
                    OutputChanged(outputChanged ? "DataOutInterface and OutputData has changed"
                                                : "DataOutInterface has changed");
                    interfaceChanged = false;
                } else if (outputChanged) {
                    OutputChanged("OutputData has changed");
                }
                if (len < 0) {
                    // The packet to be skipped may reach beyond the bytes at hand, so the step is
                    // limited to what the view holds.
                    const int32 drop = -len < avail ? -len : avail;
                    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kVqdLocation,
                                     "Remove first (unprocessed) %d bytes from m_DataBuf", int(drop));
                    head += drop;
                    result = false;
                    continue;
                }
                // An incomplete packet stays where it is until the next pass or call. A complete
                // packet without payload has h above 0 and is removed below.
                if (len < 1 && h < 1) {
                    break;
                }
                if (h + len > avail) {
                    // The header check hands back only complete packets.
                    break;
                }
                // The video length can come from the configured signals instead of the packet, so
                // it is cut to the payload before it is used as a read length.
                if (video > len) {
                    video = len;
                }
                if (video >= 1) {
                    flushFrames();
                    BuildVideoRecord(record, buf + h, video, receiveTime);
                    if (!pass(record.c_str(), record.GetLength(), "Eth video packet",
                              "ProcessReadDataToRingBuffer (Eth video packet, len= %d) failed, discard data!")) {
                        result = false;
                    }
                }
                const int32 rest = len - video;
                int32 consumed = 0;
                if (rest > 0) {
                    const size_t before = m_EthFrames.size();
                    // The result counts input bytes, not the larger number written to the batch.
                    // It is 0 when the rest does not fit the frame layout; then only header and
                    // video are removed here, and the next header search steps over the remaining
                    // bytes.
                    consumed = PrepareDataForRingBufferEth(m_EthFrames, buf + h + video, rest);
                    if (m_EthFrames.size() > before && (!gather || m_TimestampHelper.m_TransferDataTS.load() == 0.0)) {
                        flushFrames();
                    }
                }
                const int32 removed = h + video + consumed;
                LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kVqdLocation,
                                 "Remove first (already processed) %d bytes from m_DataBuf (GetLength()= %d)",
                                 int(removed), int(avail));
                // The fallback to avail guarantees progress: a step of 0 would repeat this loop on
                // the same bytes forever.
                head += removed > 0 ? removed : avail;
                continue;
            }

            flushFrames();
            if (!VqdIsSerialOutput(output)) {
                // No splitting rule for this output (none, HTTP, analog, not yet
                // known): the bytes cannot be frames of a known layout.
                LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, kVqdLocation,
                                 "Discard %d bytes, no data format for m_DataOutInterface= %d",
                                 int(avail + length - taken), int(output));
                head += avail;
                // The part of the block not yet looked at is dropped too, which also keeps the
                // outer loop from starting again after the stop.
                taken = length;
                stop = true;
                break;
            }

            int32 a = 0;
            int32 video = 0;
            if (m_VariableDecoder) {
                // Text in front of the frames, counted by this call, is passed on unchanged. The
                // decoder starts afresh behind it, because the text breaks the sequence of frame
                // bytes.
                a = CountLeadingTextBytes(buf, avail, !m_BootloaderActive.load());
                if (a >= 1) {
                    m_VariableDecoder->Resync();
                } else {
                    bool overflow = false;
                    // Returns the number of frame bytes at the front; a video block of the
                    // reported length starts right behind them, at buf + a. Both are 0 when more
                    // bytes are needed.
                    a = m_VariableDecoder->SplitPacket(buf, avail, video, overflow);
                    if (overflow) {
                        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, kVqdLocation,
                                         "Controller/sensor UART overflow. At least one frame is lost.");
                        m_SensorErrorMsgAsync.SetError(ERR_WARNING, kVqdLocation,
                                                       "Controller/sensor UART overflow. At least one frame is lost.");
                    }
                }
                if (a > 0 &&
                    !pass(buf, a, "RS422/USB (variable data format) data packet",
                          "ProcessReadDataToRingBuffer (RS422/USB data packet, len= %d) failed, discard data!")) {
                    result = false;
                }
                if (video > 0) {
                    // The decoder reads as many bytes as the signals call for, so the length must
                    // match exactly. The block is consumed below in either case, so a mismatch
                    // costs one video block and leaves the position behind it right.
                    if (video == VideoSignalBytesPerFrame() && VideoSignalsSupported()) {
                        DecodeVariableVideoBlock(record, buf + a, video, receiveTime);
                        LogSensorData(SENSORLOG_MIDDLE, kVqdLocation, "RS422/USB (variable data format) video packet",
                                      video, buf + a);
                        if (!pass(record.c_str(), record.GetLength(),
                                  "RS422/USB (variable data format) full or partial video packet",
                                  "ProcessReadDataToRingBuffer (RS422/USB video packet, len= %d) failed, discard "
                                  "data!")) {
                            result = false;
                        }
                    } else {
                        // A block of another length than the signals announce
                        // cannot be decoded: dropped, not mixed into the frames.
                        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, kVqdLocation,
                                         "Discard video block of %d bytes (expected %d)", int(video),
                                         int(VideoSignalBytesPerFrame()));
                        result = false;
                    }
                    a += video;
                }
            } else {
                int32 o = 0;
                int32 t = 0;
                // The bytes are laid out as a data bytes, o bytes in front of the video, the video
                // and t bytes behind it. The o and t bytes are consumed but do not reach the ring.
                // With a = 90, o = 4, video = 1024 and t = 4, the step is 1122.
                a = FindSerialVideoPacket(buf, avail, o, video, t);
                if (a >= 1 &&
                    !pass(buf, a, "RS422/USB (3 byte format) data packet",
                          "ProcessReadDataToRingBuffer (RS422/USB data packet, len= %d) failed, discard data!")) {
                    result = false;
                }
                if (video > 0) {
                    BuildVideoRecord(record, buf + a + o, video, receiveTime);
                    if (!pass(record.c_str(), record.GetLength(), "RS422/USB video packet",
                              "ProcessReadDataToRingBuffer (RS422/USB video packet, len= %d) failed, discard data!")) {
                        result = false;
                    }
                    a += o + video + t;
                }
            }
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kVqdLocation,
                             "Remove first %d (already processed) bytes from m_DataBuf (GetLength()= %d)", int(a),
                             int(avail));
            head += a;
            // Nothing could be split off, so the bytes wait for the next block. The flag keeps
            // that block from being tested as a sensor answer on a shared link.
            if (a == 0 && video == 0) {
                m_InVideoFrame.store(true);
                stop = true;
                break;
            }
        }
        // A direct pass has seen the whole rest of the block, so it is the last one. The
        // unfinished tail is copied because the caller's memory is not kept beyond this call;
        // m_DataBuf is empty at this point, so the tail becomes its start.
        if (direct) {
            if (head < viewLength) {
                LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kVqdLocation,
                                 "Add dataBuf (dataLen= %d) to m_DataBuf (GetLength()= %d)", int(viewLength - head),
                                 int(m_DataBuf.GetLength()));
                m_DataBuf.Append(reinterpret_cast<const char*>(view + head), viewLength - head);
            }
            break;
        }
        // The block is used up and what is left cannot be completed yet. It stays in m_DataBuf,
        // with the head marking its start.
        if (taken >= length && head < viewLength) {
            break;
        }
        // A pass that completed nothing of what it was given gets the whole
        // rest of the block next time.
        stalled = head == from;
        // The serial split can run short while the block still has bytes, namely when the pass
        // began with a limited Ethernet append and the output changed during it. The rest is then
        // appended whole and the split tried again.
        if (stop && taken < length) {
            stop = false;
            stalled = true;
        }
    }
    flushFrames();
    if (m_DataBufHead >= m_DataBuf.GetLength()) {
        // Deleting keeps the block as it is; emptying would clear all of it.
        m_DataBuf.Delete(0, m_DataBuf.GetLength());
        m_DataBufHead = 0;
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kVqdLocation, "Leave, return %s", result ? "true" : "false");
    return result;
}

// Tells how many bytes the held start of an Ethernet packet lacks, first for its header and then
// for the whole packet. With a header of, say, 24 bytes and a payload of 976, 300 held bytes give
// 700. Zero means nothing held, another output, or no usable length.
int32 SensorVQ::HeldPacketMissingBytes()
{
    const int32 held = m_DataBuf.GetLength() - m_DataBufHead;
    if (held <= 0 || m_DataOutInterface.load() != 2) {
        return 0;
    }
    const uint8* data = reinterpret_cast<const uint8*>(m_DataBuf.c_str()) + m_DataBufHead;
    const int32 kind = EthernetHeaderKind();
    const int32 headerLength = DataHeader::HeaderLength(kind);
    if (held < headerLength) {
        return headerLength - held;
    }
    // Without the magic at the front the length field means nothing. Zero makes the caller append
    // the whole rest, and InterpretHeader then searches it for the next header.
    if (!DataHeader::HasMagic(data, held, kind)) {
        return 0;
    }
    const DataHeader header(data, held, kind);
    // Added in 64 bits, so that a very large payload length cannot wrap to a small sum. A gap that
    // does not fit an int32 is answered with 0.
    const uint64 whole = uint64(headerLength) + header.PayloadLength();
    return whole > uint64(held) && whole - uint64(held) < uint64(INT32_MAX) ? int32(whole - uint64(held)) : 0;
}

// dataLen goes in as the bytes available and comes back as the payload length, as 0 for an
// incomplete packet, or negative for bytes to drop. Only a positive return value, the header
// length, means that there is a packet to take. The packet counter and the error lines are updated
// on the way, so a complete packet must be passed in once.
int32 SensorVQ::InterpretHeader(const uint8* data, int32& dataLen, int32& videoLen, bool& outputChanged)
{
    static const char* const kLocation = "SensorVQ::InterpretHeader";
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, dataBuf= %lpPtr, dataLen= %d",
                     static_cast<void*>(this), static_cast<const void*>(data), int(dataLen));
    videoLen = 0;
    outputChanged = false;
    const int32 kind = EthernetHeaderKind();
    const int32 headerLength = DataHeader::HeaderLength(kind);
    int32 offset = 0;
    bool found = false;
    // Stops at the last position where a whole header would still fit. If none is found in 100
    // bytes with a header of 24, offset ends at 77, and the last 23 bytes are kept because a
    // header may begin in them.
    for (; data && offset + headerLength <= dataLen; ++offset) {
        if (DataHeader::HasMagic(data + offset, dataLen - offset, kind)) {
            found = true;
            break;
        }
    }
    const int32 skipped = offset;
    // Bytes in front of a header are dropped in a step of their own, and the next call starts on
    // the header. While m_FirstData is set this is logged as a notice; otherwise it also becomes
    // an error for the user.
    if (skipped > 0) {
        XJStringA text;
        text.Format("No packet header found at start of TCP/IP packet. Discard %d bytes, %d values", int(skipped),
                    int(skipped / 4));
        const int32 first = m_FirstData.load();
        if (first != 0) {
            text.FormatAppend(", because m_FirstData= %d", int(first));
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_NOTICE, kLocation, "%s", text.c_str());
        } else {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_ERROR, kLocation, "%s", text.c_str());
            m_SensorErrorMsgAsync.SetError(ERR_READING_SENSOR_DATA, kLocation, text);
        }
        dataLen = -skipped;
        return 0;
    }
    const DataHeader header(data, found ? dataLen : 0, kind);
    // The header is there but the packet is not complete, or too few bytes for a header are held.
    // Nothing is dropped, and the same bytes are interpreted again once more have arrived.
    if (!found || header.Type() == DataHeader::None) {
        LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation, "Leave, Packet is not full, dataLen= 0, returned 0");
        dataLen = 0;
        return 0;
    }
    bool skipData = false;
    bool fifoOverflow = false;
    // Done before the checks below, which compare the header with the frame layout; after a change
    // they must see the new one.
    if (CheckDataOutputChanged(data, skipData, fifoOverflow)) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "set m_OutputChanged to true");
        outputChanged = true;
        m_OutputChanged.store(true);
        CalcTransmittedData();
    }
    if (fifoOverflow) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, kLocation,
                         "Controller/sensor FIFO overflow. At least one frame is lost.");
        m_SensorErrorMsgAsync.SetError(ERR_WARNING, kLocation,
                                       "Controller/sensor FIFO overflow. At least one frame is lost.");
    }
    if (skipData) {
        // Only this packet goes; the counter follows it, so the next packet
        // is not reported as lost frames.
        m_PacketCounter.store(int32(header.PacketCounter() + header.FrameCount()));
        dataLen = -(header.Length() + int32(header.PayloadLength()));
        return 0;
    }
    // Counters count frames: a packet with counter 100 and 10 frames makes 110 the next expected
    // value. If 113 arrives, 3 frames are lost, which at 8 values per frame are 24 values.
    auto counterCheck = [&](const char* prefix, CounterLoss& untold) {
        const int32 expected = m_PacketCounter.load();
        const int32 counter = int32(header.PacketCounter());
        // The unsigned subtraction stays right across the wrap: expected 0xFFFFFFFE and counter 3
        // give 5. A negative difference, as after a restart of the counter, is not reported, and
        // the new value is simply taken over.
        const int32 d = int32(uint32(counter) - uint32(expected));
        const bool inCommand = m_SensorCommandDepth.load() > 0;
        if (expected != 0 && !inCommand && d > 0) {
            // A counter far off (a garbled header) names more values than an int holds.
            const int64 values = int64(d) * ValsPerFrameFromSensor();
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, kLocation,
                             "%sPacket counter does not match. Lost (%d frames, %lld values)", prefix, int(d),
                             static_cast<long long>(values));
            // The gaps no data call has told yet join this one: the same
            // text again would be held once, and its frames go untold.
            const XJStringA mark = XJStringA::FormatS("%sPacket counter does not match.", prefix);
            XJAutoLock lock(m_IfLock);
            // DropAsyncLines tells whether an earlier line of this kind was still waiting. If so,
            // the sums go on: gaps of 3 and then 5 frames end as one line with 8. If not, the
            // earlier losses have been told and the sums start again. The lock keeps removing,
            // adding up and setting together.
            if (DropAsyncLines(ERR_WARNING, mark.c_str())) {
                untold.frames += d;
                untold.values += values;
            } else {
                untold = CounterLoss{d, values};
            }
            XJStringA text;
            text.Format("%s Lost (%lld frames, %lld values)", mark.c_str(), static_cast<long long>(untold.frames),
                        static_cast<long long>(untold.values));
            m_SensorErrorMsgAsync.SetError(ERR_WARNING, kLocation, text);
        } else if (counter == 0 && !inCommand) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "%sPacket counter become 0", prefix);
        }
        // Stored even when a gap was found or the check was held back during a command, so that
        // one gap is reported once and not again with every later packet.
        m_PacketCounter.store(int32(header.PacketCounter() + header.FrameCount()));
    };
    switch (header.Type()) {
    case DataHeader::Measure:
        // A different frame length is only reported; the packet is still handed on.
        if (int32(header.FrameLen()) != BytesPerFrameFromSensor()) {
            XJStringA text;
            text.Format("BytesPerFrameFromSensor()==header.FrameLen(): %d!=%d", int(BytesPerFrameFromSensor()),
                        int(header.FrameLen()));
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, kLocation, "%s", text.c_str());
            m_SensorErrorMsgAsync.SetError(ERR_WARNING, kLocation, text);
        }
        counterCheck("MEASURE: ", m_CounterLossUntold[0]);
        break;
    case DataHeader::Video:
        // The length comes from the configured signals, not from the packet, and the caller cuts
        // it to the payload. This type takes no part in the counter check, so the expected counter
        // stays as it is.
        videoLen = VideoSignalBytesPerFrame();
        if (videoLen == 0) {
            const XJStringA text = XJStringA("VIDEO: Video signals cannot be extracted from video packet. Propably "
                                             "Nivora needs some more information from sensor. ") +
                                   DataConvHint();
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_ERROR, kLocation, "%s", text.c_str());
            m_SensorErrorMsgAsync.SetError(ERR_READING_SENSOR_DATA, kLocation, text);
        }
        break;
    case DataHeader::Data:
        counterCheck("DATA: ", m_CounterLossUntold[1]);
        // Here the header itself tells how much of the payload is video, and frames may follow it.
        // The split therefore works even when the signals are unknown, which is just reported.
        videoLen = int32(header.VideoBytes());
        if (videoLen > 0 && VideoSignalBytesPerFrame() == 0) {
            const XJStringA text = XJStringA("DATA: Video signals cannot be extracted from video packet. Propably "
                                             "Nivora needs some more information from sensor. ") +
                                   DataConvHint();
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_ERROR, kLocation, "%s", text.c_str());
            m_SensorErrorMsgAsync.SetError(ERR_READING_SENSOR_DATA, kLocation, text);
        }
        break;
    default:
        break;
    }
    const uint64 payload = header.PayloadLength();
    dataLen = int32(payload);
    if (header.Type() == DataHeader::Video && videoLen == 0) {
        // Video bytes that cannot be decoded are no measurement frames:
        // the whole packet goes.
        dataLen = -(header.Length() + int32(payload));
        return 0;
    }
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation, "Leave, dataLen= %d, returned %d", int(dataLen),
                     int(header.Length()));
    return header.Length();
}

// Puts a 4-byte mark in front of each frame, as Ethernet frames have none of their own for
// CheckFrameStart to find. With 32 bytes per frame, 96 input bytes become 108 in the batch, and 96
// is returned as consumed.
int32 SensorVQ::PrepareDataForRingBufferEth(RingFrameBatch& out, const uint8* data, int32 len)
{
    static const char* const kLocation = "SensorVQ::PrepareDataForRingBufferEth";
    const int32 b = BytesPerFrameFromSensor();
    const int32 n = b > 0 ? len / b : 0;
    // Without a known frame length, with less than one frame, or for sensor type 52, the bytes are
    // appended unmarked.
    if (b == 0 || n == 0 || SensorType() == 52) {
        if (!data || len <= 0) {
            return data ? len : 0;
        }
        out.insert(out.end(), data, data + len);
        return len;
    }
    const int32 vals = ValsPerFrameFromSensor();
    // The marked frame must have exactly the length the conversion steps by, and the input must be
    // whole frames. Otherwise the marks would end up inside frames, so the data is refused with 0
    // and the batch left as it was.
    if (!data || vals == 0 || b % 4 != 0 || b + 4 != BytesPerFrameInRingBuffer() || len % b != 0) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, kLocation,
                         "Leave, dataBuf= %lpPtr, ValsPerFrameFromSensor()= %d, bytesPerFrameFromSensor= %d, "
                         "BytesPerFrameInRingBuffer()= %d, dataLen= %d, returned 0",
                         static_cast<const void*>(data), int(vals), int(b), int(BytesPerFrameInRingBuffer()), int(len));
        return 0;
    }
    // Frames of earlier packets may already be in the batch, so writing starts behind them. The
    // pointer is taken after the resize, which can move the storage.
    const size_t at = out.size();
    out.resize(at + size_t(n) * size_t(b + 4));
    uint8* dest = out.data() + at;
    static const uint8 kMark[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    for (int32 i = 0; i < n; ++i) {
        std::memcpy(dest, kMark, 4);
        std::memcpy(dest + 4, data + size_t(i) * size_t(b), size_t(b));
        dest += b + 4;
    }
    return n * b;
}

// Reports no change, no skipping and no overflow. InterpretHeader asks it for each complete packet
// and acts on all three results, so a replacement has to set both flags on every path.
bool SensorVQ::CheckDataOutputChanged(const uint8*, bool& skipData, bool& fifoOverflow)
{
    skipData = false;
    fifoOverflow = false;
    return false;
}

// Zero means that no video can be decoded, and InterpretHeader reports that. Two signals of 512
// pixels at 2 bytes give 2048 bytes over Ethernet and 2050 in the variable format, where each has
// its flags byte.
int32 SensorVQ::VideoSignalBytesPerFrame()
{
    if (!VideoSignalsSupported()) {
        return 0;
    }
    // Each signal of the variable format ends in its own flags byte.
    int32 bytes = 0;
    for (int32 i = 0; i < VideoSignalCount(); ++i) {
        bytes += VideoSignalPixelCount(i) * VideoWireBytesPerPixel(i) + FrameTrailerBytes();
    }
    return bytes;
}

// Only the variable format needs this, since its values differ in width and the decoder keeps the
// sum. The other formats derive the frame length from the value count at each call. It has to run
// again whenever that count or the output changes.
void SensorVQ::CalcTransmittedData()
{
    if (m_VariableDecoder) {
        m_VariableDecoder->CalcFrameLen(ValsPerFrameFromSensor(), [this](int32 i) { return BytesOfValue(i); });
    }
}

// Drops the held bytes under the lock of the receive path, so no block is being split meanwhile.
// The lock is released before the base class is called. Unlike the reset call of the receive path,
// this leaves m_PacketCounter alone.
ERR_CODE SensorVQ::ClearDataHWDevBuffers(bool clearHWDevice)
{
    if (HWInterface* data = DataHWDev()) {
        XJAutoLock lock(data->m_BufferWriteLock);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorVQ::ClearDataHWDevBuffers",
                         "Remove whole m_DataBuf (%d bytes)", int(m_DataBuf.GetLength() - m_DataBufHead));
        m_DataBuf.Empty();
        m_DataBufHead = 0;
        m_InVideoFrame.store(false);
    }
    return ZKSensor::ClearDataHWDevBuffers(clearHWDevice);
}

// A video record at the front of the ring starts with the text VIDEO and would be read as frame
// values. Peek looks at it without removing it, so the later video read still finds it whole.
ERR_CODE SensorVQ::CheckDataConvPossible()
{
    HWInterface* data = DataHWDev();
    if (VideoSignalsSupported() && data) {
        char head[5] = {};
        int32 copied = 0;
        data->m_RingBuffer.Lock(XJRingBuffer::kLockRead);
        if (data->m_RingBuffer.BufferFilled() >= 5) {
            data->m_RingBuffer.Peek(head, 0, 5, &copied);
        }
        data->m_RingBuffer.Unlock(XJRingBuffer::kLockRead);
        if (copied == 5 && std::memcmp(head, "VIDEO", 5) == 0) {
            // With frame values expected, the transfer is refused until the video has been read.
            // Without any there is nothing to convert wrongly, and the call succeeds without
            // asking the base class.
            if (ValsPerFrameForTransferData() > 0) {
                return m_SensorErrorMsg.SetError(ERR_WARNING, "SensorVQ::CheckDataConvPossible",
                                                 "First the video signal must be read (Get_VideoStreamSignal) before "
                                                 "sensor data can be transfered");
            }
            return 0;
        }
    }
    return ZKSensor::CheckDataConvPossible();
}

// Moves position forward to the next frame start and returns true if there is one. For Ethernet a
// failed search ends 3 bytes before count, as a mark could begin there: from 0 with 10 bytes it
// stops at 7.
bool SensorVQ::CheckFrameStart(const uint8* data, int32 count, int32& position)
{
    const int32 output = m_DataOutInterface.load();
    if (VqdIsSerialOutput(output)) {
        if (m_VariableDecoder) {
            return m_VariableDecoder->FindFrameStart(data, count, position);
        }
        return FrameDecoders::FindFrameStart3Byte(data, count, position, SensorType(), ValsPerFrameInRingBuffer());
    }
    if (output == 2) {
        // The conversion asks once a frame, and the mark is nearly always
        // right there: one word compare.
        for (; data && position + 4 <= count; ++position) {
            uint32 word;
            // Copied because position can be unaligned. The mark has the same value in either byte
            // order.
            std::memcpy(&word, data + position, 4);
            if (word == 0xFFFFFFFFu) {
                return true;
            }
        }
    }
    return false;
}

// Reads one value and moves position behind it, so the values of a frame must be asked for in
// order, starting with index 0. In the variable format that first call also sets the frame end for
// the calls that follow on the same thread.
int32 SensorVQ::ExtractRawValue(const uint8* data, int32& position, int32 valueIndex, double&)
{
    const int32 output = m_DataOutInterface.load();
    if (VqdIsSerialOutput(output)) {
        if (m_VariableDecoder) {
            // Conversions hand whole frames, value 0 at the frame start; the
            // values end with the frame, so overlong runs of continuation
            // bytes cannot carry them past it (or past the buffer). Kept per
            // thread, so that conversions on different threads do not share it.
            thread_local int32 frameEnd = 0;
            if (valueIndex == 0) {
                frameEnd = position + m_VariableDecoder->FrameLen();
            }
            // Values beyond the frame end read as 0 and leave position where it is.
            if (position >= frameEnd) {
                return 0;
            }
            return int32(DecodeVariableValue(data, position, frameEnd));
        }
        return FrameDecoders::Decode3ByteValue(data, position);
    }
    if (output == 2) {
        // The four bytes are taken as a signed number, so 0xFFFFFFFF gives -1.
        const int32 v = int32(DataHeader::ReadU32(data + position));
        position += 4;
        return v;
    }
    return 0;
}

// Length of a frame as the sensor sends it: 8 values take 24 bytes in the 3-byte format and 32
// over Ethernet. Zero means that the layout is unknown, and callers must check for it before
// dividing.
int32 SensorVQ::BytesPerFrameFromSensor()
{
    const int32 output = m_DataOutInterface.load();
    if (VqdIsSerialOutput(output)) {
        return m_VariableDecoder ? m_VariableDecoder->FrameLen() : 3 * ValsPerFrameFromSensor();
    }
    return output == 2 ? 4 * ValsPerFrameFromSensor() : 0;
}

// Adds the mark written by PrepareDataForRingBufferEth, so 8 Ethernet values take 36 bytes. With
// an unknown value count this still gives 4 for Ethernet; whether the layout is known can be told
// from BytesPerFrameFromSensor.
int32 SensorVQ::BytesPerFrameInRingBuffer()
{
    const int32 b = BytesPerFrameFromSensor();
    return m_DataOutInterface.load() == 2 ? b + 4 : b;
}

// Size of the Ethernet mark that stands before the first value. It must agree with the 4 added in
// BytesPerFrameInRingBuffer and with the mark that is written.
int32 SensorVQ::FrameHeaderBytes()
{
    return m_DataOutInterface.load() == 2 ? 4 : 0;
}

int32 SensorVQ::FrameTrailerBytes()
{
    // Without it the search for the next frame would start on the flags
    // byte and count it as a lost byte in every frame.
    return m_VariableDecoder && VqdIsSerialOutput(m_DataOutInterface.load()) ? 1 : 0;
}

// For remote types 1, 2 and 4 the stored count holds only while the sensor sends on the matching
// output. Otherwise it is 0, and the 3-byte and Ethernet frame lengths derived from it become 0 as
// well. Other types get the count without this check.
int32 SensorVQ::ValsPerFrameFromSensor()
{
    const int32 output = m_DataOutInterface.load();
    switch (RemoteInterfaceType()) {
    case 1:
        return output == 1 ? m_ValsPerFrameFromSensor.load() : 0;
    case 4:
        return output == 5 ? m_ValsPerFrameFromSensor.load() : 0;
    case 2:
        return output == 2 ? m_ValsPerFrameFromSensor.load() : 0;
    default:
        return m_ValsPerFrameFromSensor.load();
    }
}

XJStringA SensorVQ::DataConvHint()
{
    return XJStringA("Please call sensor command Get_AllParameters to retrieve which values are received from sensor.");
}

// With video signals the count is limited to one frame, because a video record may lie right
// behind it: with 8 values per frame, 800 available values are reported as 8. Fewer than a frame
// are reported as they are.
int32 SensorVQ::ValuesAvailForTransferData()
{
    const int32 values = ZKSensor::ValuesAvailForTransferData();
    if (VideoSignalsSupported()) {
        const int32 frame = ValsPerFrameForTransferData();
        return values < frame ? values : frame;
    }
    return values;
}

// Returns how many of the frames can be read before a video record begins. The search starts at
// the second frame, so the one at offset is taken for granted. With 36 bytes per frame and a
// record behind the third, the look at offset + 108 matches and 3 is returned. It takes no ring
// lock itself.
int32 SensorVQ::FramesBeforeNextRecord(int32 offset, int32 frames)
{
    // The frame count comes from the buffered bytes; a video record among
    // them is no frame and must stay for the video read. Records are
    // written between whole frames, so one starts on a frame boundary.
    HWInterface* data = DataHWDev();
    const int32 bpf = BytesPerFrameInRingBuffer();
    if (frames <= 1 || !data || bpf <= 0 || !VideoSignalsSupported()) {
        return frames;
    }
    XJRingBuffer& ring = data->m_RingBuffer;
    for (int32 n = 1; n < frames; ++n) {
        char head[5] = {};
        int32 copied = 0;
        ring.Peek(head, offset + n * bpf, 5, &copied);
        // A frame shorter than the mark at the end, or a record still
        // arriving: the bytes there decide as far as they go.
        if (copied <= 0 || std::memcmp(head, "VIDEO", size_t(copied)) == 0) {
            return n;
        }
    }
    return frames;
}

// Closes the second interface if it is open and opens it again with the command's parameters,
// completed from those of the original open. The command connection stays up throughout.
ERR_CODE SensorVQ::OpenDataSocket(ParamExchange& params)
{
    static const char* const kLocation = "SensorVQ::OpenDataSocket";
    if (LocalInterfaceType() != 2) {
        return m_SensorErrorMsg.SetError(ERR_INTERFACE_NOT_SUPPORTED, kLocation,
                                         "Open_DataSocket only allowed at interface HW_TCPIP");
    }
    HWInterface* data = m_NumHWDev >= 2 ? m_hwIf[1].load() : nullptr;
    if (!data) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "");
    }
    if (data->IsOpen()) {
        // Marks the close as intended while it runs. The mark is taken back on success and on
        // failure alike, so that a later loss of the connection is not mistaken for a wanted one.
        SetInterfaceCloseExpected(1, true);
        if (data->Close() != 0) {
            SetInterfaceCloseExpected(1, false);
            // The interface's own error is preferred; the general one makes sure that a failed
            // close does not return 0.
            const ERR_CODE code = data->TakeHWError(m_SensorErrorMsg);
            return code != 0 ? code : m_SensorErrorMsg.SetError(ERR_HW_COMMUNICATION, kLocation, "Close");
        }
        SetInterfaceCloseExpected(1, false);
        // The new connection may start at another counter, which would be reported as lost frames
        // if the old expectation stayed.
        m_PacketCounter.store(0);
        SleepMs(50);
    }
    // Works on a copy, so the caller's parameters stay as they were given.
    ParamExchange local(params);
    // The settings of the open stand in for what the command leaves out.
    local.CopyMatchingParameters(m_IfParams, "IP_", false);
    ErrorMsgNoError ignored;
    int32 protocol = 0;
    // A protocol outside 0 to 2 is replaced by 0 and the open goes on. Its extraction error goes
    // to the ignored object, so a missing parameter does not fail the command.
    if (local.ExtractParameter("IP_RemoteDataProtocol", protocol, ignored, false) && (protocol < 0 || protocol > 2)) {
        local.SetParameter("IP_RemoteDataProtocol", int32_t(0), true);
    }
    // Overrides a given address, so that the data connection goes to the same device as the
    // command connection.
    if (const HWTCPIP* tcp = dynamic_cast<const HWTCPIP*>(CmdHWDev())) {
        local.SetParameter("IP_RemoteAddr", tcp->GetRemoteAddr(), true);
    }
    return OpenHWInterface(local, data);
}

// A data interface of its own gets its protocol from IP_RemoteDataProtocol, written over
// IP_RemoteProtocol before the base class is given the parameters. On a shared interface the
// command's protocol must stay, hence the comparison with CmdHWDev. The change is made in the
// caller's params.
void SensorVQ::SetHWParam(ParamExchange& params, HWInterface* hwInterface)
{
    if (LocalInterfaceType() == 2 && hwInterface && hwInterface == DataHWDev() && hwInterface != CmdHWDev()) {
        const int32 protocol = params.ExtractParameterInt("IP_RemoteDataProtocol", 0, 0, 2, m_SensorErrorMsg);
        params.SetParameter("IP_RemoteProtocol", protocol, true);
    }
    ZKSensor::SetHWParam(params, hwInterface);
}
