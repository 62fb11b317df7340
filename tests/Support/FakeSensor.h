// A sensor object for interface tests: implements what the hardware
// interfaces call on their owner, records the calls, and plays the sensor
// core's side of opening an interface and of a command exchange.
#pragma once

#include "Src/Drivers/HWSensorHooks.h"

#include "Base/ErrorMsg.h"
#include "Base/ParamExchange.h"
#include "Base/XJLogFile.h"
#include "Platform/PlatformLock.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class FakeSensor : public HWSensorHooks {
public:
    // One call of ProcessReadDataToRingBuffer that stored bytes.
    struct Block {
        std::string bytes;
        double receiveTime;
        HWInterface* source;
    };

    explicit FakeSensor(int32 sensorType = 1);
    ~FakeSensor() override;
    FakeSensor(const FakeSensor&) = delete;
    FakeSensor& operator=(const FakeSensor&) = delete;

    // What the interfaces call.
    int32 SensorType() override;
    // The default writer: pieces under the source's buffer-write lock,
    // ring-buffer lock 3 when the bytes exceed the free space, else 1, each
    // piece committed with the receive time.
    bool ProcessReadDataToRingBuffer(const void* data, int32 length, HWInterface* source, double receiveTime) override;
    void InterfaceClosed(HWInterface* source) override;
    void DataReceived(const void* data, size_t length, double receiveTime, ErrorMsg& err) override;
    bool ExpectsMoreAnswerData(const void* data, size_t length) override;
    bool SensorThreadFunction(int32 mode) override;
    // Copies the parameters given to SetDefaultIfParams (without overwriting).
    void SetHWParam(ParamExchange& params, HWInterface* hwInterface) override;
    int32 GetError(XJStringA& text) override;
    void ResetTimestamps() override;

    // The sensor core's side.
    // Default parameters, InitBuffer, OpenInterface, StartDAQ,
    // LogDeviceInformation, ApplyHWParams, a 5 ms pause, ClearHWError; the
    // first failure is taken into SensorError() and its code returned.
    int32 OpenHWInterface(ParamExchange& params, HWInterface* hwInterface);
    // Command depth and the command interface's channel lock.
    void ExchangeSensorCommand(bool increase);
    void SetCommandInterface(HWInterface* hwInterface) { m_CommandInterface = hwInterface; }
    HWInterface* CommandInterface() const { return m_CommandInterface; }

    // Test controls and records.
    XJLogFileList& Logs() { return m_Logs; }
    ErrorMsg& SensorError() { return m_SensorError; }
    ErrorMsg& AsyncError() { return m_AsyncError; }
    void SetDefaultIfParams(const ParamExchange& params);
    void SetRefuseData(bool refuse) { m_RefuseData.store(refuse); }
    void SetTakesOverReadThread(bool takesOver) { m_TakesOverReadThread.store(takesOver); }

    std::vector<Block> Blocks() const;
    std::string StoredBytes() const;
    // What was stored when the owner first learnt of a close.
    std::string StoredAtFirstClose() const;
    int BlockCount() const;
    int RefusedCount() const { return m_Refused.load(); }
    int InterfaceClosedCount() const { return m_InterfaceClosed.load(); }
    int ResetTimestampsCount() const { return m_ResetTimestamps.load(); }
    int CommandDepth() const { return m_CommandDepth.load(); }
    std::vector<int32> ThreadModes() const;

private:
    XJLogFileList m_Logs;
    XJCriticalSection m_IfLock;
    ErrorMsg m_SensorError;
    ErrorMsg m_AsyncError;
    ParamExchange m_DefaultIfParams;
    HWInterface* m_CommandInterface = nullptr;
    const int32 m_SensorType;

    std::atomic<bool> m_RefuseData{false};
    std::atomic<bool> m_TakesOverReadThread{false};
    std::atomic<int> m_Refused{0};
    std::atomic<int> m_InterfaceClosed{0};
    std::atomic<int> m_ResetTimestamps{0};
    std::atomic<int> m_CommandDepth{0};

    mutable std::mutex m_RecordLock;
    std::vector<Block> m_Blocks;
    std::string m_StoredAtFirstClose;
    std::vector<int32> m_ThreadModes;
};
