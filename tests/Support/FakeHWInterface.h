// A hardware interface for sensor-core tests: it plays a device from
// scripted answers, lets a test inject received blocks with their receive
// times as a reader thread would, simulates the other side closing the
// connection, and fails chosen steps on request.
//
// Install it for an interface kind with ZKSensor::SetHWInterfaceMaker
// (FakeHWInterface::Make); the objects the sensor creates are then reached
// through the sensor's interface pointers or FakeHWInterface::Last().
#pragma once

#include "Src/Interfaces/HWInterface.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class FakeHWInterface : public HWInterface {
public:
    // Steps a test can make fail.
    enum Step { kOpen, kApplyParams, kClose, kStepCount };

    FakeHWInterface(HWSensorHooks* owner, XJLogFileList& ownerLogs);
    ~FakeHWInterface() override;

    static HWInterface* Make(HWSensorHooks* owner, XJLogFileList& ownerLogs);
    // The object Make created last (null after it was deleted).
    static FakeHWInterface* Last();
    // Objects alive now, and made so far.
    static int LiveCount();
    static int MadeCount();
    // Failures for every object Make creates from now on: step -> code.
    static void FailNext(Step step, int code);
    static void ResetScript();
    // Scripted device: a sent command gets this answer, for every object.
    static void AddAnswer(const std::string& command, const std::string& answer);
    // A device played by a function: a sent command without a scripted
    // answer gets what it returns (nothing for an empty text). Null: none.
    // An interface that opens asks it with an empty command for what the
    // device sends on connecting (a prompt, say).
    using Responder = std::function<std::string(const std::string& sent)>;
    static void SetResponder(Responder responder);

    const char* GetInterfaceName() const override { return "Fake"; }
    int OpenInterface(ParamExchange& paramIn) override;
    bool ParametersChanged(ParamExchange& params) override;
    int ApplyHWParams(ParamExchange& params) override;
    int Close() override;
    int SendCmdToSensor(ParamExchange& params) override;
    int GetBaudrate() const override { return m_Baudrate.load(); }
    int GetBitsPerCharacter() const override { return m_BitsPerCharacter.load(); }

    // As a reader would: the bytes go through the owner into the ring buffer.
    bool Inject(const std::string& bytes, double receiveTime = 0.0);
    // The other side closed the connection.
    void SimulateClose() { InterfaceClosed(); }
    void SetLink(int baudrate, int bitsPerCharacter)
    {
        m_Baudrate.store(baudrate);
        m_BitsPerCharacter.store(bitsPerCharacter);
    }
    void SetParametersChanged(bool changed) { m_ReportChanged.store(changed); }

    std::vector<std::string> SentCommands() const;
    void ClearSentCommands();
    // Copies of the parameters the interface was opened with and last applied.
    ParamExchange OpenParams() const;
    ParamExchange AppliedParams() const;
    int CloseCount() const { return m_CloseCount.load(); }
    int ApplyCount() const { return m_ApplyCount.load(); }

private:
    int FailIfScripted(Step step, const char* location);

    int m_Fail[kStepCount];
    std::atomic<int> m_Baudrate{0};
    std::atomic<int> m_BitsPerCharacter{0};
    std::atomic<bool> m_ReportChanged{false};
    std::atomic<int> m_CloseCount{0};
    std::atomic<int> m_ApplyCount{0};
    mutable std::mutex m_RecordLock;
    std::vector<std::string> m_Sent;
    ParamExchange m_OpenParams;
    ParamExchange m_AppliedParams;
};
