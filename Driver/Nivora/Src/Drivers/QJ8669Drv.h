// Driver of one QJ8669 PCI interface card: four serial sensor channels whose
// values arrive tagged with their channel in one hardware FIFO, an encoder
// counter (its values on channel 3), two gate inputs, two sensor reset lines
// and per-channel baud-rate and conversion settings.
//
// Shared by the HWQJ8669 interfaces of the card's channels. It runs no read
// thread: each interface's timer tick calls ReadFIFO, which hands the FIFO
// words to the four channels, and ConvertData for its own channel.
//
// Locks: the data lock (XJDrv::m_CommandLock) guards the channels' values and
// their wiring; the register lock (XJDrv::m_PortLock) guards every
// read-modify-write of registers 8, 12 and 16 and the encoder settings. The
// two are never held together.
#pragma once

#include "Src/Drivers/CardDevice.h"
#include "Src/Drivers/QJ8669Frames.h"
#include "Src/Drivers/SyncChannel.h"
#include "Src/Drivers/XJDrv.h"

#include <atomic>
#include <memory>
#include <vector>

class ParamExchange;

class QJ8669Drv : public XJDrv {
public:
    enum CHANNEL : int32 {
        Ch_None = -1,
        Ch_Sensor1 = 0,
        Ch_Sensor2 = 1,
        Ch_Sensor3 = 2,
        Ch_Sensor4 = 3,
        Ch_Encoder = 3,
    };
    static constexpr int kChannelCount = 4;
    static constexpr int kDefaultDesiredBaudrate = 687500;

    class Channel : public XJDrv::SyncChannel<uint32> {
    public:
        static constexpr size_t kMaxOutputValues = 4096;

        Channel();
        ~Channel() override;

        // All values or none: none when the output would exceed 4096 values.
        bool AddValues(const uint32* values, size_t count) override;
        // Every value is a frame of its own on this card.
        bool IsFrameStart(uint32 value) override;
        void Reset() override;

        // The output as bytes for the sensor side (one byte per value in
        // command mode, else four); the output is emptied.
        size_t ConvertData(std::vector<uint8>& bytes, double& time);
        // Hands out and clears the FIFO-overflow flag.
        bool GetOverflow();

        // Settings, read by the register rules from any caller's thread.
        std::atomic<bool> m_Active{false};
        std::atomic<bool> m_CommandMode{false};
        std::atomic<int> m_DesiredBaudrate{kDefaultDesiredBaudrate};
        std::atomic<int> m_RealBaudrate{0};
        std::atomic<int> m_SensorType{0};
        // Under the data lock.
        bool m_FIFOOverflow = false;
        std::vector<uint32> m_Output;
    };

    explicit QJ8669Drv(XJLogFileList& logList);
    ~QJ8669Drv() override;

    // Lifecycle and kernel access.
    bool OpenDevice(ParamExchange& params);
    void CloseDevice();
    bool IsDeviceOpen() const { return m_Device != nullptr; }
    uint32 ReadRegister(uint32 offset);
    void WriteRegister(uint32 offset, uint32 value);
    // 1 when all bytes went out, -1 on failure.
    int WriteCmd(int channel, const uint8* bytes, int length, bool hide);
    // Words taken from the FIFO and handed to the channels.
    uint32 ReadFIFO();

    // Channels.
    size_t ConvertData(int channel, std::vector<uint8>& bytes, double& time);
    // The values (or, in command mode, received bytes) it dropped.
    size_t ClearData(int channel);
    void CtrlDAQ();
    void SetChannel(int channel, bool active, int sensorType);
    bool SetSyncMasterChannel(int channel, int masterChannel);
    bool IsSynchronized(int channel);
    void SetSyncBypass(int channel, bool bypass);
    void SetCommandMode(int channel, bool commandMode);
    bool IsActive(int channel);
    bool IsCommandMode(int channel);
    int GetSyncMaster(int channel);
    int SetBaudrate(int channel, int desiredRate);
    int GetBaudrate(int channel, int* realRate);
    int CalcRealBaudrate(int sensorType, int desiredRate);
    // Also hands out and clears the frames the synchronisation repeated.
    int GetOverflow(int channel, bool& overflow, int32* repeatedFrames = nullptr);
    void SetChannelDatarate(int channel, double datarate);
    double GetChannelDatarate(int channel);
    double GetMasterDatarate(int channel);
    double GetEncoderDatarate(int channel);

    // Encoder and card.
    void SetEncoderSettings(const QJ8669::EncoderSettings& settings);
    QJ8669::EncoderSettings GetEncoderSettings();
    void ApplyEncoderSettings();
    void ApplySensorGate();
    void ApplySensorConversion();
    void ApplySensorBaudrate();
    bool SetUseGate12(int value);
    bool SetUseGate34(int value);
    bool GetUseGate12() const { return m_UseGate12.load(); }
    bool GetUseGate34() const { return m_UseGate34.load(); }
    void SensorReset12(bool on);
    void SensorReset34(bool on);
    void SystemReset();
    void ClearCounter();
    void LoadCounter();
    void LatchCounter();
    void UnlockTraceC();
    void SetLatch(uint16 value);
    uint16 GetCntReg();
    bool CheckGate();
    bool CheckRef();
    bool CheckRefMark1();
    bool CheckRefMark2();
    int GetFPGAVersion();

    static bool IsChannel(int channel) { return channel >= 0 && channel < kChannelCount; }

private:
    bool Usable() const { return IsValid(this) && m_Device != nullptr; }
    // One register-4 strobe: only its own bit, so an earlier reset or load
    // is not repeated.
    void Strobe(uint32 bit, const char* location);
    bool StatusBit(int bit, const char* location);
    void ReadModifyConfigBit(uint32 bit, bool on, const char* location);
    static int ShadowIndex(uint32 offset) { return int(offset / 4) - 1; }

    std::unique_ptr<CardDevice> m_Device;
    Channel m_Channels[kChannelCount];
    // Registers 4, 8, 12, 16 and 20: last written and last read.
    std::atomic<uint32> m_Shadow[5] = {};
    std::atomic<uint32> m_LastRead[5] = {};
    std::atomic<bool> m_UseGate12{false};
    std::atomic<bool> m_UseGate34{false};
    // Under the register lock.
    QJ8669::EncoderSettings m_Encoder{0, false, false, false, 0, 0};
    // FIFO read buffer, under the data lock.
    std::vector<uint32> m_FifoWords;
};
