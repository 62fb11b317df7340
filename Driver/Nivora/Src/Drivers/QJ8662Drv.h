// Driver of one QJ8662 PCI card: six serial sensor channels, two encoders,
// digital inputs and outputs, trigger lines, three timers and (with the
// extension card) two ADC inputs. Everything the card receives comes as
// 16-bit words through the kernel driver's ring buffer; ReadKernelDriver
// splits the stream into twelve channels, GetChannelData hands a channel's
// words to its HWQJ8662 interface.
//
// Shared by the interfaces of the card; it runs no read thread, the
// interfaces' timer ticks drive the reading.
//
// Locks: the data lock (XJDrv::m_CommandLock) guards the channels, their
// values and their wiring; the register lock (XJDrv::m_PortLock) guards every
// read-modify-write of a register and the timer values. The two are never
// held together.
#pragma once

#include "Src/Drivers/CardDevice.h"
#include "Src/Drivers/QJ8662Registers.h"
#include "Src/Drivers/SyncChannel.h"
#include "Src/Drivers/XJDrv.h"

#include <atomic>
#include <memory>
#include <vector>

class ParamExchange;

class QJ8662Drv : public XJDrv {
public:
    static constexpr int kChannelCount = QJ8662::kChannelCount;

    class Channel : public XJDrv::SyncChannel<uint16> {
    public:
        static constexpr size_t kMaxOutputWords = 0x20000;

        Channel();
        ~Channel() override;

        bool AddValues(const uint16* values, size_t count) override;
        bool IsFrameStart(uint16 value) override;
        void Reset() override;

        // Swaps the output into out (emptied first); the count and the time
        // of the last value come back.
        size_t TakeData(std::vector<uint16>& out, double& receiveTime);
        void GetOverflow(bool& fifoOverflow, int& ringBufferOverflow, int& syncErrors);
        void AddOverflow(bool fifoOverflow, int lostBytes);
        void SetParityError() { m_ParityError = true; }
        bool GetParityError();

        // Settings, read from any caller's thread.
        std::atomic<bool> m_Used{false};
        std::atomic<int> m_DesiredBaudrate{0};
        std::atomic<int> m_RealBaudrate{0};
        std::atomic<int> m_EvenParity{0};
        // Under the data lock.
        bool m_FIFOOverflow = false;
        bool m_ParityError = false;
        int m_RingBufferOverflow = 0;
        int m_SyncErrors = 0;
        std::vector<uint16> m_Output;
    };

    explicit QJ8662Drv(XJLogFileList& logList);
    ~QJ8662Drv() override;

    // Lifecycle and kernel access.
    bool OpenDevice(ParamExchange& params);
    void CloseDevice();
    bool IsDeviceOpen() const { return m_Device != nullptr; }
    uint32 ReadRegister(int offset);
    void WriteRegister(int offset, uint16 value);
    void KernelBufferClear();
    uint32 KernelDataAvail(bool& fifoOverflow, int& ringBufferOverflow);
    void ClearFIFO();
    bool GetTemporySettings(bool& interruptEnabled, int& fifoTimerInterval, int& readWidth);
    bool SetTemporySettings(bool interruptEnabled, int fifoTimerInterval, int readWidth);
    uint32 ReadKernelDriver();

    // Channels.
    void SetupChannel(int ch, bool use);
    void CtrlDAQ();
    void UseGate(int ch, bool enable);
    void ClearData(int ch);
    size_t GetChannelData(int ch, std::vector<uint16>& out, double& receiveTime);
    void SetSyncBypass(int ch, bool on);
    bool IsSynchronized(int ch);
    bool SetSyncMasterChannel(int ch, int masterCh);
    int GetSyncMaster(int ch);
    // Also hands out and clears the frames the synchronisation repeated.
    int GetOverflow(int ch, bool& fifoOverflow, int& ringBufferOverflow, int& syncErrors, bool& parityError,
                    int32* repeatedFrames = nullptr);
    void SetDatarate(int ch, double datarate);
    double GetSensorDatarate(int ch);
    double GetSyncMasterDatarate(int ch);
    double GetDatarateOfLatchSrc(int ch);
    bool IsUsed(int ch);

    // Serial lines.
    double QuarzFrequency(int factor);
    int SetBaudrate(int ch, int baudrate, int forceBrFactor);
    int GetBaudrate(int ch, int* realRate);
    bool SetParity(int ch, int parity);
    int GetParity(int ch);
    int GetByteSize() const { return 8; }
    int GetStopBits() const { return 0; }
    int WriteCmd(int ch, const uint8* data, int len, bool hideAtLogging);

    // Card functions. Multi-field setters take -1 for "leave unchanged".
    int GetFPGAVersion();
    int GetHWRevision();
    bool IsADCAvailable();
    bool IsChannel56Available();
    bool IsDigitalIOAvailable();
    void SetEncoderInterpolation(int ch, int value);
    int GetEncoderInterpolation(int ch);
    void SetEncoderDirection(int ch, bool value);
    bool GetEncoderDirection(int ch);
    void SetEncoderMode(int ch, int value);
    int GetEncoderMode(int ch);
    void SetEncoderLatchSource(int ch, int value);
    int GetEncoderLatchSource(int ch);
    void SetEncoderPreload(int ch, uint32 value);
    void ClearEncoder(int ch);
    void LoadEncoder(int ch);
    void LatchEncoder(int ch);
    void EnableRefEncoder(int ch);
    uint32 GetEncoderValue(int ch);
    uint32 ReadEncoderValue(int ch);
    void GetEncoderReference(int ch, bool& first, bool& second);
    void SetADCLatchSource(int ch, int value);
    int GetADCLatchSource(int ch);
    void EnableADCChannel(int ch, bool enable);
    void StartADCConversion(int ch);
    uint16 ReadADCValue(int ch);
    uint16 GetADCValue(int ch);
    void SetDigitalInLatchSource(int value);
    int GetDigitalInLatchSource();
    void SetPowerSwitch(bool disablePower);
    bool GetPowerError();
    void SetTrgSrc(const int src[6]);
    void GetTrgSrc(int src[6]);
    void SetTrgValue(const int trg[6]);
    void GetTrgValue(int trg[6]);
    void SetTxDSource(const int src[6]);
    void GetTxDSource(int src[6]);
    void SetTxDValue(const int txd[6]);
    void GetTxDValue(int txd[6]);
    void SetDigitalOutSource(const int src[4]);
    void GetDigitalOutSource(int src[4]);
    void SetDigitalOutValue(const int out[4]);
    void GetDigitalOutValue(int out[4]);
    void GetDigitalInValue(int in[4]);
    void GetRxDValue(int rxd[6]);
    void GetParityErrors(bool flags[6]);
    void SetTimerDivisor(int timer, uint16 value);
    void SetTimerRatio(int timer, uint16 value);
    void SetTimerPrescaler(int timer, int exponent);
    // The prescaler exponent, -1 for a timer other than 1-3 (nothing written).
    int SetTimerFrequency(int timer, double& frequency, double& ratio);
    double GetTimerFrequency(int timer);
    double GetTimerRatio(int timer);

    // Last value written to a register (the command register included).
    uint16 GetWriteShadow(int offset) const;

    static bool IsChannel(int ch) { return ch >= 0 && ch < kChannelCount; }
    static bool IsSensorChannel(int ch) { return ch >= 0 && ch < QJ8662::kSensorChannelCount; }
    static bool IsEncoderChannel(int ch) { return ch == QJ8662::kChEncoder1 || ch == QJ8662::kChEncoder2; }
    static bool IsADCChannel(int ch) { return ch == QJ8662::kChADC1 || ch == QJ8662::kChADC2; }

private:
    bool Usable() const { return IsValid(this) && m_Device != nullptr; }
    static bool IsRegister(int offset) { return offset >= 0 && offset <= QJ8662::kLastRegister && offset % 2 == 0; }
    // Read-modify-write under the register lock: bits of mask take value.
    void ModifyRegister(int offset, uint16 mask, uint16 value);
    // Fields of `bits` bits from firstBit on; a value of -1 stays.
    void SetFields(int offset, int firstBit, int bits, int count, const int* values);
    void GetFields(int offset, int firstBit, int bits, int count, int* values);
    void Strobe(uint16 bit);
    uint16 StatusRegister();
    int EncoderConfigRegister(int ch) const { return ch == QJ8662::kChEncoder1 ? 20 : 22; }
    double DatarateOfSource(int source, int firstSensorSource, int lastSensorSource);
    bool TimerIndexOk(int timer) const { return timer >= 1 && timer <= 3; }

    std::unique_ptr<CardDevice> m_Device;
    std::atomic<bool> m_ADCAvail{false};
    std::atomic<bool> m_AdditionalSensorChAvail{false};
    std::atomic<bool> m_DigitalIOAvail{false};
    Channel m_Channels[kChannelCount];
    std::atomic<uint16> m_WriteShadow[QJ8662::kLastRegister / 2 + 1] = {};
    std::atomic<uint16> m_ReadShadow[QJ8662::kLastRegister / 2 + 1] = {};
    // Parity-error bits seen in register 54 and not yet given to the channels.
    std::atomic<uint32> m_PendingParityErrors{0};
    // Under the register lock.
    double m_TimerFrequency[4] = {0.0, 0.0, 0.0, 0.0};
    double m_TimerRatio[4] = {0.5, 0.5, 0.5, 0.5};
    double m_QuarzFrequency[2] = {0.0, 0.0};
    // Kernel read buffer, under the data lock.
    std::vector<uint16> m_ReadWords;
};
