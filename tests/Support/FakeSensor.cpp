#include "Support/FakeSensor.h"

#include "Base/XJAutoLock.h"
#include "Base/XJExactTime.h"
#include "Src/Interfaces/HWInterface.h"

#include <algorithm>
#include <cstring>

FakeSensor::FakeSensor(int32 sensorType) : m_SensorError(&m_Logs), m_AsyncError(&m_Logs), m_SensorType(sensorType)
{
    m_SensorError.m_pOwnerLock = &m_IfLock;
    m_AsyncError.m_pOwnerLock = &m_IfLock;
    m_AsyncError.m_DuplicateMode = ERRMSG_APPEND_DIFFERENT;
}

FakeSensor::~FakeSensor()
{
    m_SensorError.m_pOwnerLock = nullptr;
    m_AsyncError.m_pOwnerLock = nullptr;
}

int32 FakeSensor::SensorType()
{
    return m_SensorType;
}

bool FakeSensor::ProcessReadDataToRingBuffer(const void* data, int32 length, HWInterface* source, double receiveTime)
{
    static const char* const kLocation = "FakeSensor::ProcessReadDataToRingBuffer";
    if (!data || length <= 0) {
        return true;
    }
    if (!source) {
        return false;
    }
    XJAutoLock writeLock(source->m_BufferWriteLock);
    XJRingBuffer& ring = source->m_RingBuffer;
    if (!ring.HasStorage()) {
        m_Logs.Log(2, XJLOG_WARNING, kLocation, "RingBuffer is not initialized)");
        return false;
    }
    if (m_RefuseData.load()) {
        m_Refused.fetch_add(1);
        return false;
    }
    const int which = length > ring.FreeBytes() ? XJRingBuffer::kLockBoth : XJRingBuffer::kLockWrite;
    ring.Lock(which);
    const char* bytes = static_cast<const char*>(data);
    int32 remaining = length;
    while (remaining > 0) {
        int32 count = 0;
        uint8* dest = ring.GetWritePointer(count, true);
        if (!dest || count <= 0) {
            break;
        }
        const int32 piece = std::min(count, remaining);
        std::memcpy(dest, bytes, size_t(piece));
        ring.CommitWrite(piece, &receiveTime);
        bytes += piece;
        remaining -= piece;
    }
    ring.Unlock(which);
    std::lock_guard<std::mutex> lock(m_RecordLock);
    m_Blocks.push_back(Block{std::string(static_cast<const char*>(data), size_t(length)), receiveTime, source});
    return true;
}

void FakeSensor::InterfaceClosed(HWInterface*)
{
    {
        // Counted under the lock: the send and the socket thread may both
        // tell the close, and only the first takes the picture.
        std::lock_guard<std::mutex> lock(m_RecordLock);
        if (m_InterfaceClosed.fetch_add(1) == 0) {
            for (const Block& block : m_Blocks) {
                m_StoredAtFirstClose += block.bytes;
            }
        }
    }
    m_AsyncError.SetError(
        ERR_HW_COMMUNICATION, "ZKSensor::InterfaceClosed",
        "Hardware interface was closed unexpected! Call CloseSensor before reopening the connection.");
}

void FakeSensor::DataReceived(const void* data, size_t length, double receiveTime, ErrorMsg& err)
{
    ProcessReadDataToRingBuffer(data, int32(length), m_CommandInterface, receiveTime);
    if (err.HasError()) {
        m_AsyncError.Move(err);
    }
}

bool FakeSensor::ExpectsMoreAnswerData(const void*, size_t)
{
    return true;
}

bool FakeSensor::SensorThreadFunction(int32 mode)
{
    std::lock_guard<std::mutex> lock(m_RecordLock);
    m_ThreadModes.push_back(mode);
    return m_TakesOverReadThread.load();
}

void FakeSensor::SetHWParam(ParamExchange& params, HWInterface*)
{
    params.CopyParameters(m_DefaultIfParams, false);
}

int32 FakeSensor::GetError(XJStringA& text)
{
    XJAutoLock lock(m_IfLock);
    m_SensorError.Move(m_AsyncError);
    text = m_SensorError.m_ErrorText;
    const int32 code = m_SensorError.GetErrorCode();
    m_SensorError.Clear();
    return code;
}

void FakeSensor::ResetTimestamps()
{
    m_ResetTimestamps.fetch_add(1);
}

int32 FakeSensor::OpenHWInterface(ParamExchange& params, HWInterface* hw)
{
    SetHWParam(params, hw);
    int result = hw->InitBuffer(params);
    if (result == 0) {
        result = hw->OpenInterface(params);
    }
    if (result == 0) {
        result = hw->StartDAQ(params);
    }
    if (result == 0) {
        hw->LogDeviceInformation();
        result = hw->ApplyHWParams(params);
    }
    if (result != 0) {
        return hw->TakeHWError(m_SensorError);
    }
    SleepMs(5);
    hw->ClearHWError();
    return 0;
}

void FakeSensor::ExchangeSensorCommand(bool increase)
{
    if (increase) {
        m_CommandDepth.fetch_add(1);
    } else if (m_CommandDepth.load() > 0) {
        m_CommandDepth.fetch_sub(1);
    }
    if (m_CommandInterface) {
        m_CommandInterface->LockCommandChannel(increase);
    }
}

void FakeSensor::SetDefaultIfParams(const ParamExchange& params)
{
    m_DefaultIfParams = params;
}

std::vector<FakeSensor::Block> FakeSensor::Blocks() const
{
    std::lock_guard<std::mutex> lock(m_RecordLock);
    return m_Blocks;
}

std::string FakeSensor::StoredAtFirstClose() const
{
    std::lock_guard<std::mutex> lock(m_RecordLock);
    return m_StoredAtFirstClose;
}

std::string FakeSensor::StoredBytes() const
{
    std::lock_guard<std::mutex> lock(m_RecordLock);
    std::string all;
    for (const Block& block : m_Blocks) {
        all += block.bytes;
    }
    return all;
}

int FakeSensor::BlockCount() const
{
    std::lock_guard<std::mutex> lock(m_RecordLock);
    return int(m_Blocks.size());
}

std::vector<int32> FakeSensor::ThreadModes() const
{
    std::lock_guard<std::mutex> lock(m_RecordLock);
    return m_ThreadModes;
}
