// EthQJ4618: connections, the data socket's packet intake, frames and
// scaling, browsing and IP configuration.
#include "Src/Sensors/Dollar/ControllerZK/EthQJ4618.h"

#include "Base/XJAutoLock.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Finder/UDPSensorBrowser.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Interfaces/HWTCPIP.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

NIVORA_REGISTER_SENSOR_CLASS(34, EthQJ4618);

namespace {

constexpr int32 kEthBrowseSteps = 40;
// LocalInterfaceType of TCP/IP.
constexpr int32 kEthLocalTCPIP = 2;
constexpr uint32 kEthFrameMarker = 0xFFFFFFFFu;
constexpr int64 kEthDefaultRingSize = 1048576;
// The state word's channel number and output index.
constexpr int32 kEthStateChannel = 32;

void ethSetLE32(uint8* out, uint32 v)
{
    out[0] = uint8(v & 0xFF);
    out[1] = uint8((v >> 8) & 0xFF);
    out[2] = uint8((v >> 16) & 0xFF);
    out[3] = uint8((v >> 24) & 0xFF);
}

// A word of a ring-buffer frame; one load where the compiler may.
inline uint32 ethLE32(const uint8* p)
{
    return uint32(p[0]) | (uint32(p[1]) << 8) | (uint32(p[2]) << 16) | (uint32(p[3]) << 24);
}

// A raw value through its channel's ranges; the value loop and the bulk
// path both scale here, so their doubles match bit for bit.
inline double ethScaleRaw(double raw, double rawMin, double range, double span, double offset)
{
    if (span == 0.0) {
        return offset;
    }
    return (raw - rawMin) * range / span + offset;
}

}  // namespace

EthQJ4618::EthQJ4618(XJLogFileList& parentLogs) : ControllerZK(parentLogs) {}

EthQJ4618::~EthQJ4618()
{
    ZKSensor::Close();
}

int32 EthQJ4618::NumHWDev()
{
    return 2;
}

HWInterface* EthQJ4618::DataHWDev()
{
    return m_hwIf[1].load();
}

HWInterface* EthQJ4618::DataHWDevForParams()
{
    return m_hwIf[1].load();
}

void EthQJ4618::SetHWParam(ParamExchange& params, HWInterface* hwInterface)
{
    if (hwInterface && hwInterface == CmdHWDev() && LocalInterfaceType() == kEthLocalTCPIP) {
        params.SetParameter("IP_RemotePort", int32_t(23), false);
    }
    ControllerZK::SetHWParam(params, hwInterface);
}

ERR_CODE EthQJ4618::Open(ParamExchange& params)
{
    {
        HWInterface* data = DataHWDev();
        XJAutoLock lock(data ? &data->m_BufferWriteLock : nullptr);
        m_ExpectedCounter = 0;
        m_WaitingForHeader = true;
        m_SuppressHeaderError = true;
        m_DataBuf.clear();
        m_DataHead = 0;
    }
    m_PacketBytesDropped.store(0);
    return ControllerZK::Open(params);
}

ERR_CODE EthQJ4618::InitAtOpen(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "EthQJ4618::InitAtOpen";
    HWInterface* cmd = CmdHWDev();
    if (!cmd || !cmd->IsOpen()) {
        return VerifyNoSensorError();
    }
    HWInterface* data = DataHWDev();
    if (data && data != cmd && !data->IsOpen()) {
        // The device greets with a line on some firmware: it is dropped.
        double wait = 100.0;
        if (specialTimeout && *specialTimeout >= 0.0 && *specialTimeout < wait) {
            wait = *specialTimeout;
        }
        const double before = wait;
        int offset = 0;
        if (cmd->WaitForData(XJBinaryBuffer("\r\n", 2), &wait, &offset, true, false, false) == 0) {
            cmd->ReadData(nullptr, 2, nullptr, nullptr, false);
        }
        if (specialTimeout && *specialTimeout >= 0.0) {
            *specialTimeout -= before - std::max(wait, 0.0);
            if (*specialTimeout <= 0.0) {
                return m_SensorErrorMsg.SetError(ERR_TIMEOUT_READING_FROM_SENSOR, kLocation, "WaitForPrompt");
            }
        }
        int32 detection = 1;
        SHOW_SENSOR_ERROR(params.ExtractParameter("IP_PortDetection", detection, 0, 2, m_SensorErrorMsg, false));
        if (detection != 0) {
            int32 port = 0;
            SHOW_SENSOR_ERROR(GetDataPort(params, port, specialTimeout));
            params.SetParameter("IP_DataPort", int32_t(port), true);
        }
    } else if (data && data->IsOpen() && !IsInterfaceOnly() && (m_AutomaticMode & AUTO_SETUP_NIVORA)) {
        ParamExchange local{XJStringA("Update_TransferredData")};
        local.SetParameter("IP_TransferMode", int32_t(1), true);
        local.SetParameter("IP_UniqueIndex32", int32_t(0), true);
        SHOW_SENSOR_ERROR(CallSensorCmd(kLocation, params, local, specialTimeout));
    }
    return ControllerZK::InitAtOpen(params, specialTimeout);
}

ERR_CODE EthQJ4618::GetDataPort(ParamExchange& paramOut, int32& port, double* specialTimeout)
{
    ParamExchange local{XJStringA("Get_DataPort")};
    SHOW_SENSOR_ERROR(CallSensorCmd("EthQJ4618::GetDataPort", paramOut, local, specialTimeout));
    SHOW_SENSOR_ERROR(local.ExtractParameter("SA_DataPort", port, 0, 65535, m_SensorErrorMsg, true));
    return VerifyNoSensorError();
}

ERR_CODE EthQJ4618::OpenDataSocket(ParamExchange& params)
{
    static const char* const kLocation = "EthQJ4618::OpenDataSocket";
    if (LocalInterfaceType() != kEthLocalTCPIP) {
        return m_SensorErrorMsg.SetError(ERR_INTERFACE_NOT_SUPPORTED, kLocation,
                                         "Open_DataSocket only allowed at interface HW_TCPIP");
    }
    HWInterface* data = DataHWDev();
    if (!data) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "");
    }
    if (data->IsOpen()) {
        SetInterfaceCloseExpected(1, true);
        const int closed = data->Close();
        SetInterfaceCloseExpected(1, false);
        {
            XJAutoLock lock(data->m_BufferWriteLock);
            m_ExpectedCounter = 0;
        }
        if (closed != 0) {
            const ERR_CODE code = data->TakeHWError(m_SensorErrorMsg);
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_ERROR, kLocation, "DataHWDev()->Close() returned %d", int(closed));
            return code != 0 ? code : m_SensorErrorMsg.SetError(closed, kLocation, "DataHWDev()->Close()");
        }
    }
    ParamExchange open(params);
    if (HWTCPIP* tcp = dynamic_cast<HWTCPIP*>(CmdHWDev())) {
        open.SetParameter("IP_RemoteAddr", tcp->GetRemoteAddr(), true);
    }
    open.SetParameter("IP_Interface", XJStringA("TCP/IP"), false);
    return OpenHWInterface(open, data);
}

int64 EthQJ4618::DataBufferLimit()
{
    HWInterface* data = DataHWDev();
    const int64 ring = data ? int64(data->m_RingBuffer.Capacity()) : 0;
    return ring > 0 ? ring : kEthDefaultRingSize;
}

void EthQJ4618::DropDataBufferHead(int64 count)
{
    const size_t left = m_DataBuf.size() - m_DataHead;
    m_DataHead += size_t(std::min<int64>(std::max<int64>(count, 0), int64(left)));
    if (m_DataHead == m_DataBuf.size()) {
        m_DataBuf.clear();
        m_DataHead = 0;
    } else if (m_DataHead > 65536 && m_DataHead * 2 > m_DataBuf.size()) {
        // Consumed bytes are given back now and then, not per packet.
        m_DataBuf.erase(m_DataBuf.begin(), m_DataBuf.begin() + std::ptrdiff_t(m_DataHead));
        m_DataHead = 0;
    }
}

bool EthQJ4618::ProcessReadDataToRingBuffer(const void* data, int32 length, HWInterface* source, double receiveTime)
{
    static const char* const kLocation = "EthQJ4618::ProcessReadDataToRingBuffer";
    HWInterface* dataIf = DataHWDev();
    if (!source || source != dataIf || source == CmdHWDev()) {
        return ControllerZK::ProcessReadDataToRingBuffer(data, length, source, receiveTime);
    }
    XJAutoLock lock(source->m_BufferWriteLock);
    if (!data && length == 0) {
        const size_t held = m_DataBuf.size() - m_DataHead;
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "Clear m_DataBuf (%d bytes) because dataBuf and dataLen are nullptr", int(held));
        if (held > 0) {
            m_SuppressHeaderError = true;
        }
        m_DataBuf.clear();
        m_DataHead = 0;
        m_ExpectedCounter = 0;
        m_WaitingForHeader = true;
        return true;
    }
    if (!data || length <= 0) {
        return true;
    }
    const uint8* bytes = static_cast<const uint8*>(data);
    m_DataBuf.insert(m_DataBuf.end(), bytes, bytes + length);
    return TakePackets(source, receiveTime);
}

bool EthQJ4618::TakePackets(HWInterface* source, double receiveTime)
{
    static const char* const kLocation = "EthQJ4618::ProcessReadDataToRingBuffer";
    for (;;) {
        if (m_WaitingForHeader) {
            const uint8* start = m_DataBuf.data() + m_DataHead;
            const size_t held = m_DataBuf.size() - m_DataHead;
            const int64 at = QJ4618Codec::FindMagic(start, held, 0);
            if (at < 0) {
                LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, kLocation,
                                 "No header 'MEAS' found, discard data (len= %d)!", int(held));
                // Only a magic split at the end can still begin here.
                if (held > 3) {
                    DropDataBufferHead(int64(held) - 3);
                }
                return false;
            }
            if (at > 0) {
                LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                                 "Remove first %d bytes from m_DataBuf because waiting for next header (from last "
                                 "Clearbuffers)",
                                 int(at));
                DropDataBufferHead(at);
            }
            m_WaitingForHeader = false;
        }
        m_FrameOut.clear();
        while (m_DataBuf.size() > m_DataHead && !m_WaitingForHeader) {
            const uint8* start = m_DataBuf.data() + m_DataHead;
            const int64 held = int64(m_DataBuf.size() - m_DataHead);
            int64 length = 0;
            bool outputChanged = false;
            uint32 stateWord = 0;
            const int32 headerLength = InterpretHeader(start, held, length, outputChanged, stateWord);
            if (outputChanged) {
                OutputChanged("OutputData has changed");
            }
            if (length < 0) {
                LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Remove first %d bytes from m_DataBuf",
                                 int(-length));
                DropDataBufferHead(-length);
                continue;
            }
            if (length == 0) {
                break;
            }
            const int32 d = BytesPerFrameFromSensor();
            const int32 vals = ValsPerFrameFromSensor();
            const bool fits =
                d > 0 && d % 4 == 0 && d + 8 == BytesPerFrameInRingBuffer() && vals >= 1 && length % d == 0;
            if (fits) {
                const int64 frames = length / d;
                const uint8* p = start + headerLength;
                // Sized once: a packet's frames are copied, not appended byte by byte.
                const size_t at = m_FrameOut.size();
                m_FrameOut.resize(at + size_t(frames) * size_t(d + 8));
                uint8* out = m_FrameOut.data() + at;
                uint8 marker[4], state[4];
                ethSetLE32(marker, kEthFrameMarker);
                ethSetLE32(state, stateWord);
                for (int64 f = 0; f < frames; ++f, p += d, out += d + 8) {
                    std::memcpy(out, marker, 4);
                    std::memcpy(out + 4, p, size_t(d));
                    std::memcpy(out + 4 + d, state, 4);
                }
            } else {
                // No division by a foreign frame size: the whole packet goes
                // and counts as lost.
                LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, kLocation,
                                 "Frame size of packet (%d bytes, %lld bytes data) does not match %d values, discard "
                                 "packet",
                                 int(d), static_cast<long long>(length), int(vals));
                m_PacketBytesDropped.fetch_add(int32(std::min<int64>(length + headerLength, 0x7FFFFFFF)));
            }
            DropDataBufferHead(headerLength + length);
        }
        if (!m_FrameOut.empty()) {
            LogSensorData(SENSORLOG_LOW, kLocation, "<h>", int(std::min<size_t>(m_FrameOut.size(), 256)),
                          m_FrameOut.data());
            if (!ZKSensor::ProcessReadDataToRingBuffer(m_FrameOut.data(), int32(m_FrameOut.size()), source,
                                                       receiveTime)) {
                LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, kLocation,
                                 "ProcessReadDataToRingBuffer (len= %d) failed, discard data and break loop!",
                                 int(m_FrameOut.size()));
                return false;
            }
            m_FrameOut.clear();
        }
        if (!m_WaitingForHeader || m_DataBuf.size() <= m_DataHead) {
            return true;
        }
    }
}

int32 EthQJ4618::InterpretHeader(const uint8* header, int64 available, int64& length, bool& outputChanged,
                                 uint32& stateWord)
{
    static const char* const kLocation = "EthQJ4618::InterpretHeader";
    length = 0;
    outputChanged = false;
    if (available < QJ4618Codec::kHeaderBytes) {
        return 0;
    }
    const QJ4618Codec::PacketHeader h = QJ4618Codec::ReadHeader(header);
    const uint64 payload = h.PayloadBytes();
    if (payload == 0) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, kLocation, "Discard empty packet, (%d bytes header length)",
                         int(std::min<int64>(available, 0x7FFFFFFF)));
        length = -QJ4618Codec::kHeaderBytes;
        return 0;
    }
    if (!h.magic || payload > uint64(DataBufferLimit())) {
        // No header here, or one announcing more than the buffer takes:
        // one error, then the bytes up to the next magic go silently.
        if (!m_SuppressHeaderError) {
            const int32 shown = int32(std::min<int64>(available, 0x7FFFFFFF));
            m_SensorErrorMsgAsync.SetError(
                ERR_READING_SENSOR_DATA, kLocation,
                XJStringA::FormatS("No packet header found in TCP/IP packet. Discard packet, (%d bytes, %d values)",
                                   int(shown), int(shown / 4)));
            m_SuppressHeaderError = true;
        }
        const int64 next = QJ4618Codec::FindMagic(header, size_t(available), 1);
        if (next > 0) {
            length = -next;
        } else {
            length = -std::max<int64>(available - 3, 1);
            m_WaitingForHeader = true;
        }
        return 0;
    }
    if (available < int64(payload) + QJ4618Codec::kHeaderBytes) {
        return 0;
    }
    outputChanged = CheckDataOutputChanged(h);
    if (outputChanged) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "set m_OutputChanged to true");
        m_OutputChanged.store(true);
        CalcTransmittedData();
    }
    stateWord = h.stateWord;
    if (m_ExpectedCounter != 0 && m_SensorCommandDepth.load() <= 0) {
        const int32 diff = int32(h.counter - m_ExpectedCounter);
        if (diff > 0) {
            const int64 values = int64(diff) * ValsPerFrameFromSensor();
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, kLocation,
                             "Packet counter does not match. Lost (%d frames, %lld values)", int(diff),
                             static_cast<long long>(values));
            // Summed until a data call tells them: two equal gaps are two losses.
            NoteFramesLost(diff, values);
        }
    }
    m_ExpectedCounter = h.counter + h.frames;
    m_SuppressHeaderError = false;
    length = int64(payload);
    return QJ4618Codec::kHeaderBytes;
}

bool EthQJ4618::CheckDataOutputChanged(const QJ4618Codec::PacketHeader& h)
{
    static const char* const kLocation = "EthQJ4618::CheckDataOutputChanged";
    bool changed = false;
    for (int32 i = 0; i < kChannelCount; ++i) {
        ControllerChannel& c = m_Channels[i];
        const int32 t = h.types[i];
        if (t != c.m_DataType) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Change m_Channels[%d].m_DataType from %d to %d",
                             int(i), int(c.m_DataType), int(t));
            if (c.m_DataType != -1) {
                changed = true;
            }
            c.m_DataType = t;
            // A first type changes no layout, but what a transfer counts.
            m_ValsPerFrameForTransfer.store(-1);
        }
        if (t != 0 && !c.m_Transmitted) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                             "Change m_Channels[%d].m_Transmitted from false to true", int(i));
            c.m_Transmitted = true;
            changed = true;
            if (!c.m_Avail && !c.m_MathematicChannel) {
                LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_NOTICE, kLocation,
                                 "m_Channels[%d].m_Transmitted is true but neither m_Avail nor m_MathematicChannel "
                                 "is set",
                                 int(i));
            }
        } else if (t == 0 && c.m_Transmitted) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                             "Change m_Channels[%d].m_Transmitted/m_Avail/m_MathematicChannel from true to false",
                             int(i));
            c.m_Transmitted = false;
            c.m_Avail = false;
            c.m_MathematicChannel = false;
            changed = true;
        }
    }
    return changed;
}

ERR_CODE EthQJ4618::ClearDataHWDevBuffers(bool clearHWDevice)
{
    if (HWInterface* data = DataHWDev()) {
        XJAutoLock lock(data->m_BufferWriteLock);
        const size_t held = m_DataBuf.size() - m_DataHead;
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "EthQJ4618::ClearDataHWDevBuffers",
                         "Remove whole m_DataBuf (%d bytes)", int(held));
        if (held > 0) {
            m_SuppressHeaderError = true;
        }
        m_DataBuf.clear();
        m_DataHead = 0;
    }
    return ControllerZK::ClearDataHWDevBuffers(clearHWDevice);
}

ERR_CODE EthQJ4618::ReadAnswer(ParamExchange& params)
{
    const ERR_CODE r = ControllerZK::ReadAnswer(params);
    HWInterface* data = DataHWDev();
    XJAutoLock lock(data ? &data->m_BufferWriteLock : nullptr);
    // The first packet after a command is no test for losses.
    m_ExpectedCounter = 0;
    return r;
}

ERR_CODE EthQJ4618::TransferData(int32* rawValues, double* scaledValues, int32 capacity, int32* read, double* timestamp)
{
    m_SyncLost += m_PacketBytesDropped.exchange(0);
    HWInterface* data = DataHWDev();
    XJAutoLock lock(data && data != CmdHWDev() ? &data->m_BufferWriteLock : nullptr);
    return ControllerZK::TransferData(rawValues, scaledValues, capacity, read, timestamp);
}

ERR_CODE EthQJ4618::Poll(int32* rawValues, double* scaledValues, int32 wanted)
{
    m_SyncLost += m_PacketBytesDropped.exchange(0);
    HWInterface* data = DataHWDev();
    XJAutoLock lock(data && data != CmdHWDev() ? &data->m_BufferWriteLock : nullptr);
    return ControllerZK::Poll(rawValues, scaledValues, wanted);
}

// ---------------------------------------------------------------------------
// Frames and values.

int32 EthQJ4618::MaxValuesPerFrame()
{
    return GetMaxChannelCnt() + 1;
}

int32 EthQJ4618::MaxOutputIndex()
{
    return kEthStateChannel;
}

int32 EthQJ4618::ValsPerFrameInRingBuffer()
{
    return ValsPerFrameFromSensor() + 1;
}

int32 EthQJ4618::BytesPerFrameInRingBuffer()
{
    return 4 * ValsPerFrameInRingBuffer() + 4;
}

int32 EthQJ4618::FrameHeaderBytes()
{
    return 4;
}

int32 EthQJ4618::GetChannelOfValue(int32 valueIndex)
{
    if (valueIndex == m_TransmittedDataCnt) {
        return kEthStateChannel;
    }
    return ControllerZK::GetChannelOfValue(valueIndex);
}

bool EthQJ4618::CheckFrameStart(const uint8* data, int32 count, int32& position)
{
    if (!data) {
        return false;
    }
    for (int32 p = std::max(position, 0); p + 4 <= count; ++p) {
        if (QJ4618Codec::ReadLE32(data + p) == kEthFrameMarker) {
            position = p;
            return true;
        }
    }
    position = std::max(position, count - 3);
    return false;
}

int32 EthQJ4618::ExtractRawValue(const uint8* data, int32& position, int32 valueIndex, double& companion)
{
    companion = 0.0;
    const int32 channel = GetChannelOfValue(valueIndex);
    const uint32 bits = QJ4618Codec::ReadLE32(data + position);
    position += 4;
    if (channel == kEthStateChannel) {
        companion = double(bits);
        return int32(bits);
    }
    const int32 type = uint32(channel) < uint32(kChannelCount) ? m_Channels[channel].m_DataType : 0;
    switch (type) {
    case 1:
        return int32(bits);
    case 2:
        companion = double(bits);
        return int32(bits);
    case 3: {
        float f = 0.0f;
        std::memcpy(&f, &bits, sizeof f);
        companion = double(f);
        return 0;
    }
    default:
        return 0;
    }
}

double EthQJ4618::ScaleRawValue(int32 rawValue, int32 valueIndex, double companion)
{
    const int32 channel = GetChannelOfValue(valueIndex);
    if (channel > kEthStateChannel) {
        return 0.0;
    }
    if (channel == kEthStateChannel) {
        return double(uint32(rawValue));
    }
    const ControllerChannel& c = m_Channels[channel];
    if (c.m_DataType == 3) {
        return companion;
    }
    // Unsigned values above 2^31 keep their magnitude.
    const double raw = c.m_DataType == 2 ? double(uint32(rawValue)) : double(rawValue);
    return ethScaleRaw(raw, c.m_RawRangeMin, c.m_Range, c.m_RawRangeMax - c.m_RawRangeMin, c.m_Offset);
}

int32 EthQJ4618::FramesAt(const uint8* data, int32 count, int32 position, int32 bytesPerFrame)
{
    if (!data || position < 0 || bytesPerFrame < 8) {
        return 0;
    }
    int32 frames = 0;
    for (int32 at = position; at <= count - bytesPerFrame && ethLE32(data + at) == kEthFrameMarker;
         at += bytesPerFrame) {
        ++frames;
    }
    return frames;
}

bool EthQJ4618::ConvertFramesInBulk(const uint8* data, int32 frames, int32 bytesPerFrame, const char* keep,
                                    int32* rawValues, double* scaledValues)
{
    // What ExtractRawValue and ScaleRawValue make of a value index's word,
    // worked out once for the run.
    enum Kind : uint8 { Signed, Unsigned, Float, Fixed, State };
    struct Column {
        Kind kind = Fixed;
        bool keepRaw = false;
        double rawMin = 0.0, range = 0.0, span = 0.0, offset = 0.0;
        // The scaled value of a Fixed column (its raw value is 0).
        double fixed = 0.0;
    };
    constexpr int32 kMaxColumns = kChannelCount + 1;
    const int32 vpf = ValsPerFrameInRingBuffer();
    if (!data || frames < 1 || vpf < 1 || vpf > kMaxColumns || FrameHeaderBytes() != 4 || FrameTrailerBytes() != 0 ||
        bytesPerFrame != 4 + 4 * vpf) {
        return false;
    }
    // The value indices handed out, in frame order.
    Column columns[kMaxColumns];
    int32 columnOf[kMaxColumns];
    int32 n = 0;
    for (int32 j = 0; j < vpf; ++j) {
        if (keep && !keep[j]) {
            continue;
        }
        columnOf[n] = j;
        Column& col = columns[n++];
        const int32 channel = GetChannelOfValue(j);
        if (channel < 0) {
            return false;
        }
        if (channel == kEthStateChannel) {
            col.kind = State;
            col.keepRaw = true;
            continue;
        }
        if (channel > kEthStateChannel) {
            col.fixed = 0.0;
            continue;
        }
        const ControllerChannel& c = m_Channels[channel];
        col.rawMin = c.m_RawRangeMin;
        col.range = c.m_Range;
        col.span = c.m_RawRangeMax - c.m_RawRangeMin;
        col.offset = c.m_Offset;
        switch (c.m_DataType) {
        case 1:
            col.kind = Signed;
            col.keepRaw = true;
            break;
        case 2:
            col.kind = Unsigned;
            col.keepRaw = true;
            break;
        case 3:
            col.kind = Float;
            break;
        default:
            col.fixed = ethScaleRaw(0.0, col.rawMin, col.range, col.span, col.offset);
            break;
        }
    }
    const uint8* frame = data + 4;
    int32 i = 0;
    for (int32 f = 0; f < frames; ++f, frame += bytesPerFrame) {
        for (int32 c = 0; c < n; ++c, ++i) {
            const Column& col = columns[c];
            const uint32 bits = ethLE32(frame + 4 * columnOf[c]);
            if (rawValues) {
                rawValues[i] = col.keepRaw ? int32(bits) : 0;
            }
            if (!scaledValues) {
                continue;
            }
            switch (col.kind) {
            case Signed:
                scaledValues[i] = ethScaleRaw(double(int32(bits)), col.rawMin, col.range, col.span, col.offset);
                break;
            case Unsigned:
                scaledValues[i] = ethScaleRaw(double(bits), col.rawMin, col.range, col.span, col.offset);
                break;
            case Float: {
                float v = 0.0f;
                std::memcpy(&v, &bits, sizeof v);
                scaledValues[i] = double(v);
                break;
            }
            case State:
                scaledValues[i] = double(bits);
                break;
            case Fixed:
                scaledValues[i] = col.fixed;
                break;
            }
        }
    }
    return true;
}

ERR_CODE EthQJ4618::AdditionalTransmittedData(ParamExchange& params, int32& count)
{
    ++count;
    AddTransmittedValueInfo(params, count, kEthStateChannel, 0, "State", "State", "", "", "", 0.0, 4294967295.0, 0.0,
                            0.0, 4294967295.0);
    return VerifyNoSensorError();
}

ERR_CODE EthQJ4618::GetSensorStateDescription(ParamExchange& params)
{
    params.SetParameter("SA_StateSignalName", XJStringA("State"), true);
    params.SetParameter("SA_SensorStateDescription", XJStringA(), true);
    return VerifyNoSensorError();
}

ERR_CODE EthQJ4618::GetChannelName(int32 channelIndex, XJStringA& name)
{
    if (SensorType() != 34) {
        return ControllerZK::GetChannelName(channelIndex, name);
    }
    if (uint32(channelIndex) >= uint32(kChannelCount)) {
        return ERR_WRONG_PARAMETER;
    }
    name = m_Channels[channelIndex].m_SensorName;
    return VerifyNoSensorError();
}

// ---------------------------------------------------------------------------
// Browsing, IP configuration, properties, information.

int32 EthQJ4618::StartBrowseSensor(ParamExchange&, UDPSensorBrowser* browser)
{
    if (!browser) {
        return 0;
    }
    if (browser->SendUPnPRequest() != ERR_NOERROR) {
        browser->m_BrowserErrorMsg.Clear();
        return 0;
    }
    return kEthBrowseSteps;
}

ERR_CODE EthQJ4618::BrowseSensor(UDPSensorBrowser* browser, std::vector<ParamExchange>& results, int32 step)
{
    if (step == 10 && browser) {
        ParamExchange none;
        EthQJ4618::StartBrowseSensor(none, browser);
    }
    return SensorZK::BrowseSensor(browser, results, step);
}

ERR_CODE EthQJ4618::SetIPConfig(ParamExchange& params)
{
    std::vector<XJStringA> addresses;
    UDPSensorBrowser::CollectLocalIPv4Addresses(addresses, nullptr);
    UDPSensorBrowser browser(*m_SensorLogs);
    if (browser.SendUPnPIPConfig(addresses, params) != ERR_NOERROR) {
        return m_SensorErrorMsg.Move(browser.m_BrowserErrorMsg);
    }
    return VerifyNoSensorError();
}

ERR_CODE EthQJ4618::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_MaximumDatarate", 4000.0, false);
    return ControllerZK::GetSensorProperties(params);
}

ERR_CODE EthQJ4618::LogSensorInformation(XJStringA& text)
{
    static const char* const kLocation = "EthQJ4618::LogSensorInformation";
    if (CmdHWDev() != DataHWDev()) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Call sensor command Get_ControllerInfo");
        TryCallSensorCmdByName(kLocation, "Get_ControllerInfo", text, nullptr);
    }
    return ControllerZK::LogSensorInformation(text);
}
