// The USB interface adapter QJ8669/USB seen from the other side of its FTDI
// link, and a fake FTDI back end that carries the bytes to it. The adapter
// model speaks the word protocol: it keeps a register file, answers read
// requests, applies writes and masked updates, sends status notifications,
// collects the command bytes for its sensor channels and streams channel
// data that the tests queue. Sensor channels 0..3 can carry models of the
// ASCII-sensor simulator: their command bytes are answered and their
// streams sent as channel frames. Channel 4 (external trigger input + RxD)
// ticks with the sensor its source (register 22 bits 9-8: 0 channel 0,
// 1 channel 2) names: one value behind each of that sensor's frames.
#pragma once

#include "HostedChannels.h"

#include "Platform/PlatformFtdi.h"
#include "Platform/XJTypes.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class UsbAdapterSim {
public:
    // One register message the adapter received.
    struct RegisterOp {
        uint8 type;  // 0 write, 1 read request, 2 masked update
        uint16 address;
        uint16 value;
        uint16 mask;
    };

    UsbAdapterSim();

    // Register file (addresses 0..34).
    void SetRegister(uint16 address, uint16 value);
    uint16 Register(uint16 address) const;
    void SetHardware(int revision, int fpgaVersion, int option = 0);

    // Behaviour.
    void SetAnswerReads(bool answer);
    // Reads of register 26 that still show the flash busy after a flash
    // command; -1 keeps it busy for ever.
    void SetFlashBusyReads(int reads);
    // Channel data is sent only when the driver asks for it (register 26 bit 3).
    void SetHoldUntilRequest(bool hold);
    // Called for each piece of command bytes a sensor channel receives.
    void SetSensorResponder(std::function<void(UsbAdapterSim&, int channel, const std::vector<uint8>&)> responder);

    // A model of the ascii models folder on sensor channel 0..3.
    bool HostSensor(int channel, const std::string& model, std::string* error = nullptr);
    NivoraSim::AsciiSensorSim* HostedSensor(int channel);
    // Held, the models send no frames (commands are still answered).
    void SetStreamHold(bool hold);
    // The value channel 4 sends when it ticks.
    void SetTriggerInput(uint8 value);
    // Directives, one a line ('#' starts a comment):
    //   sensor <ch> <model>      a model on sensor channel ch (0..3)
    //   trigger <value>          channel 4's value
    //   hardware <revision> <fpga> [<option>]
    bool LoadScriptText(const std::string& text, std::string* error = nullptr);

    // What the driver wrote.
    void Receive(const uint8* data, size_t count);

    // Queued for the driver. Channel data gets positions 0, 1 .. 7, 7, ...
    void QueueFrame(int channel, const std::vector<uint8>& bytes);
    void QueueFrame(int channel, const std::string& bytes);
    void QueueWord(uint16 word);
    void QueueRawBytes(const std::vector<uint8>& bytes);
    void QueueStatus(uint16 value, uint16 address = 26);
    void QueueReadAnswer(uint16 address, uint16 value);
    // Sends this read answer just before the answer to the next read request.
    void InjectAnswerBeforeNextRead(uint16 address, uint16 value);

    size_t OutputSize() const;
    std::vector<uint8> TakeOutput(size_t max);

    // Records.
    std::vector<uint8> Written() const;
    void ClearWritten();
    std::vector<RegisterOp> RegisterOps() const;
    int CountOps(uint8 type, uint16 address) const;
    std::string SensorBytes(int channel) const;
    std::vector<uint8> SensorPositions(int channel) const;
    int RequestBufferCount() const;
    int StatusClearCount() const;

private:
    void HandleWordLocked(uint16 word);
    void HandleRegisterMessageLocked();
    void QueueRegisterAnswerLocked(uint8 type, uint16 address, uint16 value);
    void FlushHeldLocked();
    void AppendOutLocked(uint16 word, bool channelData);
    void QueueFrameLocked(int channel, const std::string& bytes);
    void HostedPieceLocked(int channel, const std::vector<uint8>& piece);
    // The hosted streams' frames that are due, channel 4 behind its source's.
    void PumpLocked();

    mutable std::recursive_mutex m_Lock;
    uint16 m_Registers[18] = {0};
    bool m_AnswerReads = true;
    int m_FlashBusyReads = 2;
    int m_FlashBusyLeft = 0;
    bool m_HoldUntilRequest = false;
    std::function<void(UsbAdapterSim&, int, const std::vector<uint8>&)> m_Responder;
    std::vector<std::pair<uint16, uint16>> m_InjectBeforeRead;

    bool m_HaveLowByte = false;
    uint8 m_LowByte = 0;
    std::vector<uint16> m_RegisterWords;
    std::vector<uint8> m_PieceBytes;
    int m_PieceChannel = -1;

    std::deque<uint8> m_Out;
    std::deque<uint8> m_Held;
    std::vector<uint8> m_Written;
    std::vector<RegisterOp> m_Ops;
    std::string m_SensorBytes[5];
    std::vector<uint8> m_SensorPositions[5];
    int m_RequestBufferCount = 0;
    int m_StatusClearCount = 0;
    HostedChannels m_Hosted{4};
    uint8 m_TriggerInput = 0;
};

// FTDI back end for tests: a list of devices, each optionally an adapter,
// with failures that tests switch on per call.
class FakeFtdiBackend : public Platform::FtdiBackend {
public:
    struct Device {
        std::string serial;
        std::string description;
        int32 comPort = -1;  // -1: the port number cannot be read
        std::shared_ptr<UsbAdapterSim> adapter;
        std::vector<uint8> rawRx;  // bytes of a device without adapter
        bool open = false;
    };

    FakeFtdiBackend();
    ~FakeFtdiBackend() override;

    // Installs this back end for the FTDI driver, and takes it out again.
    void Install();
    void Uninstall();

    int AddDevice(const std::string& serial, const std::string& description, int32 comPort,
                  std::shared_ptr<UsbAdapterSim> adapter = nullptr);
    std::shared_ptr<UsbAdapterSim> AddAdapter(const std::string& serial, int32 comPort = -1);
    Device& DeviceAt(int index);
    int DeviceCount() const;

    // Failures and limits.
    bool available = true;
    Platform::FtStatus listStatus = 0;
    int detailFailIndex = -1;
    Platform::FtStatus openStatus = 0;
    bool openGivesInvalidHandle = false;
    Platform::FtStatus closeStatus = 0;
    Platform::FtStatus readStatus = 0;
    Platform::FtStatus writeStatus = 0;
    uint32 writeShortBy = 0;
    Platform::FtStatus queueStatus = 0;
    Platform::FtStatus latencyStatus = 0;
    Platform::FtStatus usbParamsStatus = 0;
    Platform::FtStatus comPortStatus = 0;
    bool clearCommOk = true;
    uint32 commErrors = 0;
    // Most bytes the receive queue reports at once (0: no limit).
    uint32 queueLimit = 0;

    // Records.
    int OpenCalls() const { return m_OpenCalls; }
    int CloseCalls() const { return m_CloseCalls; }
    std::vector<uint32> ReadRequests() const;
    uint8 LastLatency() const { return m_LastLatency; }
    uint32 LastInTransfer() const { return m_LastIn; }
    uint32 LastOutTransfer() const { return m_LastOut; }

    bool IsAvailable() override;
    Platform::FtStatus CreateDeviceInfoList(uint32* count) override;
    Platform::FtStatus GetDeviceInfoDetail(uint32 index, char* serial, char* description,
                                           Platform::FtdiHandle* handle) override;
    Platform::FtStatus GetComPortNumber(Platform::FtdiHandle handle, int32* port) override;
    Platform::FtStatus Open(uint32 deviceNumber, Platform::FtdiHandle* handle) override;
    Platform::FtStatus Close(Platform::FtdiHandle handle) override;
    Platform::FtStatus Read(Platform::FtdiHandle handle, void* data, uint32 count, uint32* read) override;
    Platform::FtStatus Write(Platform::FtdiHandle handle, const void* data, uint32 count, uint32* written) override;
    Platform::FtStatus GetQueueStatus(Platform::FtdiHandle handle, uint32* rxBytes) override;
    Platform::FtStatus SetLatencyTimer(Platform::FtdiHandle handle, uint8 ms) override;
    Platform::FtStatus SetUSBParameters(Platform::FtdiHandle handle, uint32 inTransferSize,
                                        uint32 outTransferSize) override;
    bool ClearCommError(Platform::FtdiHandle handle, uint32* errors, Platform::FtdiLineStatus* status) override;

private:
    Device* FromHandle(Platform::FtdiHandle handle);
    size_t QueuedLocked(Device& d) const;

    mutable std::recursive_mutex m_Lock;
    std::vector<std::unique_ptr<Device>> m_Devices;
    int m_OpenCalls = 0;
    int m_CloseCalls = 0;
    std::vector<uint32> m_ReadRequests;
    uint8 m_LastLatency = 0;
    uint32 m_LastIn = 0;
    uint32 m_LastOut = 0;
    bool m_Installed = false;
};

// Stream bytes of data words, as the adapter sends them.
std::vector<uint8> DataWordBytes(int channel, const std::string& payload);
