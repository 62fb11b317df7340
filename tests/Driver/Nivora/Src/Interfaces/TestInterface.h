// A concrete interface over a scripted device: ReadFromHW and the read
// thread deliver the next scripted chunk through the owner, the way the real
// interfaces' read paths do; device errors can be injected.
#pragma once

#include "Src/Interfaces/HWInterface.h"

#include "Base/XJExactTime.h"
#include "Support/FakeSensor.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

class TestInterface : public HWInterface {
public:
    explicit TestInterface(FakeSensor& owner) : HWInterface(&owner, owner.Logs()) {}
    ~TestInterface() override { TestInterface::Close(); }

    const char* GetInterfaceName() const override { return "Test"; }
    int SendCmdToSensor(ParamExchange&) override { return VerifyNoHWError(); }

    void ReadFromHW(bool timerCall) override
    {
        readCalls.fetch_add(1);
        if (timerCall) {
            timerReads.fetch_add(1);
        }
        if (readingForbidden.load()) {
            readWhileForbidden.store(true);
        }
        DeliverNext();
    }

    void ReadThreadProc(int mode) override
    {
        {
            std::lock_guard<std::mutex> lock(m_ModeLock);
            m_Modes.push_back(mode);
        }
        if (mode == XJThread::kStateRunning && readingForbidden.load()) {
            readWhileForbidden.store(true);
        }
        if (mode != XJThread::kStateRunning || !DeliverNext()) {
            SleepMs(1);  // a real device read waits for its data
        }
    }

    int CheckHWErrorAsync(ErrorMsg& out) override
    {
        asyncChecks.fetch_add(1);
        const int base = HWInterface::CheckHWErrorAsync(out);
        if (base != 0 || deviceErrors.load() <= 0) {
            return base;
        }
        deviceErrors.fetch_sub(1);
        return out.SetError(ERR_HW_COMMUNICATION, "TestInterface::CheckHWErrorAsync", "line error");
    }

    // Queues bytes the device will hand over on its next reads.
    void Script(const std::vector<std::string>& chunks)
    {
        std::lock_guard<std::mutex> lock(m_ScriptLock);
        m_Script.insert(m_Script.end(), chunks.begin(), chunks.end());
    }

    // Hands bytes to the owner now, as a read path does.
    bool Deliver(const std::string& bytes, double receiveTime)
    {
        return GetOwner()->ProcessReadDataToRingBuffer(bytes.data(), int32(bytes.size()), this, receiveTime);
    }

    std::vector<int> Modes()
    {
        std::lock_guard<std::mutex> lock(m_ModeLock);
        return m_Modes;
    }

    int ThreadState() { return m_ReadThread.GetState(); }
    bool StartThread() { return StartReadThread(0, "NVLTest"); }
    bool SuspendThread() { return m_ReadThread.Suspend(); }

    std::atomic<int> readCalls{0};
    std::atomic<int> timerReads{0};
    std::atomic<int> asyncChecks{0};
    std::atomic<int> deviceErrors{0};
    std::atomic<bool> readingForbidden{false};
    std::atomic<bool> readWhileForbidden{false};

private:
    bool DeliverNext()
    {
        std::string chunk;
        {
            std::lock_guard<std::mutex> lock(m_ScriptLock);
            if (m_Script.empty()) {
                return false;
            }
            chunk = m_Script.front();
            m_Script.pop_front();
        }
        Deliver(chunk, GetSystemTimeMs(true));
        return true;
    }

    std::mutex m_ScriptLock;
    std::deque<std::string> m_Script;
    std::mutex m_ModeLock;
    std::vector<int> m_Modes;
};
