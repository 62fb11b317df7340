// A stand-in for the Ethernet interface adapter's sensor object: answers
// the adapter commands the driver sends (channel modes, baud rates,
// tunnelled sensor commands, info and settings), keeps the adapter's data
// bytes that tests push and hands them out as 16-bit words, maps latch
// sources to data rates, and can be told to refuse the open or a command.
//
// FakeEthAdapters installs a factory into the driver so that every adapter
// object the driver creates is a FakeEthAdapter the test can reach.
#pragma once

#include "Src/Drivers/EthAdapterDevice.h"

#include "Base/XJEvent.h"
#include "Platform/PlatformLock.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class FakeEthAdapter : public EthAdapterDevice {
public:
    struct Failure {
        int32 code;
        std::string text;
    };

    explicit FakeEthAdapter(XJLogFileList& logs);
    ~FakeEthAdapter() override;

    int32 SensorCommand(ParamExchange& params) override;
    int32 Open(ParamExchange& params) override;
    int32 Close() override;
    int32 GetError(XJStringA& text) override;
    void AddSensorLogFile(XJLogFileList& list) override;
    void RemoveSensorLogFile(XJLogFileList& list) override;
    double MoveDataFromInterface(std::vector<uint16>& raw) override;
    double GetDatarateOfLatchSrc(int32 channel) override;
    double GetDatarateOfLatchSrc() override;
    ErrorMsg& SensorError() override { return m_SensorError; }

    // Scripting.
    // Every call of the command fails with code and text (the command's
    // S_Command, e.g. "Set_ChannelMode1", or "Open").
    void FailCommand(const std::string& command, int32 code, const std::string& text);
    void ClearFailures();
    // What Get_DrvSetting reports for channel 0..8; -1 leaves it out.
    void SetReportedMode(int ch, int32 mode);
    void SetInfo(const std::string& info);
    // Answers of "DataAvail_Event": no IA_DataAvailEvent, or a null one.
    void SetEventAnswer(bool present, bool null);
    // Called with (channel, bytes) for each tunnelled sensor command.
    void SetSensorResponder(std::function<void(FakeEthAdapter&, int, const std::string&)> responder);
    void SetLatchSource(int ch, int32 source);
    void SetDigitalInLatchSource(int32 source);
    void SetTimer(int timer, double frequency, double ratio);
    // An error of the adapter object that no command caused.
    void RaiseAsyncError(int32 code, const std::string& text);

    // Data from the adapter: words go out low byte first; the event is set.
    void PushWords(const std::vector<uint16>& words, double receiveTime);
    void PushBytes(const std::string& bytes, double receiveTime);
    size_t PendingBytes() const;

    // Records.
    std::vector<ParamExchange> Commands() const;
    std::vector<std::string> CommandNames() const;
    int CommandCount(const std::string& name) const;
    // The last recorded command of that name (empty container when none).
    ParamExchange LastCommand(const std::string& name) const;
    ParamExchange OpenParams() const;
    int OpenCount() const;
    int CloseCount() const;
    int32 ChannelMode(int ch) const;
    int32 Baudrate(int ch) const;
    int LogFileChanges() const;
    XJEvent& DataEvent() { return m_DataEvent; }
    bool IsOpen() const;
    std::string RemoteAddr() const;

private:
    int32 Fail(const char* location, const Failure& failure);
    int32 Answer(ParamExchange& params, const std::string& command, int& tunnelChannel, std::string& tunnelBytes);
    double RateOfSource(int32 source) const;

    XJLogFileList m_Logs;
    XJCriticalSection m_ErrorLock;
    ErrorMsg m_SensorError;
    ErrorMsg m_AsyncError;
    XJEvent m_DataEvent;

    mutable std::mutex m_Lock;
    std::map<std::string, Failure> m_Failures;
    std::vector<ParamExchange> m_Commands;
    ParamExchange m_OpenParams;
    std::string m_RemoteAddr;
    bool m_Open = false;
    int m_OpenCount = 0;
    int m_CloseCount = 0;
    int m_LogFileChanges = 0;
    int32 m_Modes[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    int32 m_ReportedModes[9] = {-2, -2, -2, -2, -2, -2, -2, -2, -2};
    int32 m_Baudrates[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int32 m_LatchSources[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int32 m_DigitalInLatchSource = 0;
    double m_TimerFrequency[3] = {0.0, 0.0, 0.0};
    double m_TimerRatio[3] = {0.5, 0.5, 0.5};
    std::string m_Info = "QJ8662/ETH fake";
    bool m_EventPresent = true;
    bool m_EventNull = false;
    std::function<void(FakeEthAdapter&, int, const std::string&)> m_Responder;
    std::string m_Pending;
    double m_LastReceiveTime = 0.0;
};

// The adapter objects the driver creates while installed.
namespace FakeEthAdapters {

// Installs the factory; every new adapter object is first passed to
// onCreate (when set). Uninstall restores the previous factory.
void Install(std::function<void(FakeEthAdapter&)> onCreate = nullptr);
void Uninstall();
// The factory then returns null, as when the object cannot be created.
void SetCreateFails(bool fails);
// Opens of these addresses are refused with -2 and a connect text.
void SetUnreachable(const std::string& address);
bool IsUnreachable(const std::string& address);
// Live adapter objects.
FakeEthAdapter* Last();
FakeEthAdapter* Find(const std::string& remoteAddr);
int LiveCount();
int CreatedCount();
// Objects deleted while still open.
int DeletedOpenCount();

// Installs on construction and uninstalls on destruction.
class Scope {
public:
    explicit Scope(std::function<void(FakeEthAdapter&)> onCreate = nullptr) { Install(std::move(onCreate)); }
    ~Scope() { Uninstall(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

}  // namespace FakeEthAdapters
