// Driver of the USB interface adapter QJ8669/USB: four serial sensor
// channels, an adapter data channel, an RS-422 output, triggers, two timers
// and a register file behind an FTDI chip. It demultiplexes the received
// words into per-channel buffers with their receive time, runs the register
// protocol (read, write, masked update, read answers, status
// notifications), sends command bytes to the sensors, and keeps the
// channels of several sensors in step through synchronised channels.
//
// One driver serves one adapter and is shared by every sensor object on it.
// Locks: m_CommandLock is the data lock (FTDI reads, channel buffers,
// synchronisation wiring, register answers), m_PortLock the register lock
// (register accesses, mirrors, settings). When both are needed the data lock
// is taken first. Both are re-entrant.
#pragma once

#include "Src/Drivers/FTDIDrv.h"
#include "Src/Drivers/QJ8669_USBFrames.h"
#include "Src/Drivers/SyncChannel.h"

#include <vector>

class QJ8669_USBDrv : public FTDIDrv {
public:
    static constexpr const char* kProduct = "Veltrana QJ8669/USB";
    // 0..3 sensor channels, 4 the adapter data channel, 5 the register channel.
    static constexpr int kChannelCount = 6;
    static constexpr int kDataChannels = 5;
    static constexpr int kRegisterChannel = QJ8669_USBFrames::kRegisterChannel;
    static constexpr size_t kMaxOutputWords = 65536;
    static constexpr int kSlavePlaces = 5;

    static constexpr double kRegisterTimeoutMs = 150.0;
    static constexpr int kRegisterPollMs = 3;
    // Saving or loading the flash takes the adapter a moment; a flash that
    // stays busy longer is reported.
    static constexpr double kFlashTimeoutMs = 10000.0;
    static constexpr int kFlashPollMs = 10;
    static constexpr int HW_REF1 = 1;

    // Register 24: write enable of the register file and flash commands.
    static constexpr uint16 kWriteEnableCode = 0x3BA5;
    static constexpr uint16 kFlashSave1 = 0x3B13;
    static constexpr uint16 kFlashSave2 = 0x3B14;
    static constexpr uint16 kFlashSaveEnd = 0x3B10;
    static constexpr uint16 kFlashLoad = 0x3B18;

    // Register addresses.
    static constexpr uint16 REG_BAUD0 = 0;  // 0, 2, 4, 6 for channels 0..3
    static constexpr uint16 REG_TIMER1_CLOCK = 8;
    static constexpr uint16 REG_TIMER1_PWM = 10;
    static constexpr uint16 REG_TIMER2_CLOCK = 12;
    static constexpr uint16 REG_TIMER2_PWM = 14;
    static constexpr uint16 REG_CONTROL = 16;
    static constexpr uint16 REG_TRIGGER = 18;
    static constexpr uint16 REG_OUTPUTS = 20;
    static constexpr uint16 REG_EXT_TRIGGER = 22;
    static constexpr uint16 REG_COMMAND = 24;
    static constexpr uint16 REG_STATUS = 26;
    static constexpr uint16 REG_VERSION = 28;
    static constexpr uint16 REG_RS422_BAUD = 32;
    static constexpr uint16 REG_MODE = 34;

    // Register 26 bits.
    static constexpr uint16 STATUS_CLEAR = 0x0002;        // write: clear parity and overflow
    static constexpr uint16 STATUS_SEND_BUFFER = 0x0008;  // write: send buffered data now
    static constexpr uint16 STATUS_PARITY0 = 0x0100;      // bits 8..11: parity error of channels 0..3
    static constexpr uint16 STATUS_OVERFLOW = 0x1000;
    static constexpr uint16 STATUS_FLASH_BUSY = 0x2000;

    class Channel : public XJDrv::SyncChannel<uint16> {
    public:
        Channel();
        // Appends to the output data while it stays at or below
        // kMaxOutputWords; otherwise keeps nothing of the call.
        bool AddValues(const uint16* values, size_t count) override;
        bool IsFrameStart(uint16 value) override;
        void Reset() override;

        bool m_Use = false;
        bool m_Overflow = false;
        bool m_ParityError = false;
        uint32 m_DesiredBaudrate = 0;
        uint32 m_RealBaudrate = 0;
        int32 m_Parity = 0;
        int32 m_SyncErrors = 0;
        std::vector<uint16> m_OutputData;
    };

    explicit QJ8669_USBDrv(XJLogFileList& logList);
    ~QJ8669_USBDrv() override;

    // Device lookups for the product "Veltrana QJ8669/USB".
    static uint32 EnumDevices(std::vector<uint32>* deviceNumbers, std::vector<XJStringA>* serialNumbers,
                              std::vector<XJStringA>* portNames, XJLogFileList* logs = nullptr);
    static bool FindDeviceByPort(uint32& deviceNumber, const XJStringA& portName, XJLogFileList* logs = nullptr);
    static bool GetDeviceNumberByIndex(uint32& deviceNumber, uint32 index, XJLogFileList* logs = nullptr);
    static bool FindDeviceBySerialNumber(uint32& deviceNumber, const XJStringA& serialNumber,
                                         XJLogFileList* logs = nullptr);

    // CP_DeviceNumber from the driver manager's parameters. Opens the FTDI
    // device, enables register writes and reads the adapter's revision,
    // option and baud rates; an adapter that does not answer is not opened.
    bool OpenDevice(ParamExchange& params) override;

    // Register protocol. ReadRegister waits up to kRegisterTimeoutMs for the
    // answer; a time-out returns 0 with *ok false.
    uint16 ReadRegister(uint16 address, bool* ok = nullptr);
    // The caller holds the register lock and has put value into the mirror.
    void WriteRegister(uint16 address, uint16 value);
    void UpdateRegister(uint16 address, uint16 value, uint16 mask);
    // Handles the queued register answers; true when the answer for address
    // was among them (address 65535: handle what is there, true).
    bool ProcessRegisterAnswer(uint16* value, uint16 address);

    // Fetches what the FTDI chip holds and sorts it into the channels;
    // returns the number of words handled.
    uint32 ReadFTDIDriver();
    uint32 GetChannelData(int ch, std::vector<uint16>& data, double& time);
    void ClearData(int ch);
    void SetupChannel(int ch, bool use);
    bool SetSyncMasterChannel(int ch, int masterCh);
    bool IsSynchronized(int ch);
    void SetChannelIndependent(int ch, bool independent);
    bool IsSensorCommandActive();
    // Flags and counts of the channel, cleared by the call. repeatedFrames
    // (when given) gets the frames a slave repeated to keep in step.
    void GetOverflow(int ch, bool& fifoOverflow, int32& syncErrors, bool& parityError, int32* repeatedFrames = nullptr);
    double GetSynchronizedDatarate(int ch);
    void SetDatarate(int ch, double rate);
    // 1 on success, -1 when a write failed, 0 for bad arguments.
    int WriteCmd(int ch, const uint8* data, int len, bool hideAtLogging);
    void RequestBuffer();
    void CtrlDAQ();
    void EnableWriteRegister(bool enable);

    // Settings over the register file. Getters give *ok false when a
    // register read timed out (they then return the bits of 0).
    uint32 SetBaudrate(int ch, uint32 baud);
    uint32 GetBaudrate(int ch, uint32* real);
    bool SetParity(int ch, int parity);
    int32 GetParity(int ch);
    uint32 SetRS422Baudrate(uint32 baud);
    uint32 GetRS422Baudrate(uint32* real);
    void SetTimerClock(int timer, uint16 clock);
    uint16 GetTimerClock(int timer, bool* ok = nullptr);
    void SetTimerClockDiv(int timer, int exponent);
    int GetTimerClockDiv(int timer, bool* ok = nullptr);
    void SetTimerPWM(int timer, uint16 pwm);
    uint16 GetTimerPWM(int timer, bool* ok = nullptr);
    // Returns the exponent chosen (0 for other timers and refused values).
    int SetTimerFrequency(int timer, double& frequency, double& ratio);
    void GetTimerFrequency(int timer, double& frequency, double& ratio, bool* ok = nullptr);
    void UseGate(int ch, bool enable);
    void SetTrgSource(int src1, int src2, int src3, int src4);
    void GetTrgSource(int& src1, int& src2, int& src3, int& src4, bool* ok = nullptr);
    void SetLEDMode(int mode1, int mode2, int mode3, int mode4);
    void GetLEDMode(int& mode1, int& mode2, int& mode3, int& mode4, bool* ok = nullptr);
    void SetTxDSource(int src1, int src2, int src3, int src4);
    void GetTxDSource(int& src1, int& src2, int& src3, int& src4, bool* ok = nullptr);
    void SetExtTriggerOutSource(int src1, int src2);
    void GetExtTriggerOutSource(int& src1, int& src2, bool* ok = nullptr);
    void SetExtTriggerInSource(int src);
    int GetExtTriggerInSource(bool* ok = nullptr);
    void SetExtTriggerInDirection(int dir1, int dir2, int dir3, int dir4);
    void GetExtTriggerInDirection(int& dir1, int& dir2, int& dir3, int& dir4, bool* ok = nullptr);
    void GetExtTriggerInValue(int& in1, int& in2, int& in3, int& in4, bool* ok = nullptr);
    void GetDigitalInValue(int& rxd1, int& rxd2, int& rxd3, int& rxd4, bool* ok = nullptr);
    void SetDataMode(uint32 mode);
    uint32 GetDataMode(bool* ok = nullptr);
    void SetAlgorithm(uint32 algorithm);
    uint32 GetAlgorithm(bool* ok = nullptr);
    void SetSelectedSensors(int sensor1, int sensor2, int sensor3, int sensor4);
    void GetSelectedSensors(int& sensor1, int& sensor2, int& sensor3, int& sensor4, bool* ok = nullptr);
    void SetRS422OutSrc(uint32 src);
    uint32 GetRS422OutSrc(bool* ok = nullptr);
    void SetOption(uint32 option);
    int32 GetOption(bool* ok = nullptr);
    uint32 GetFPGAVersion(bool* ok = nullptr);
    uint32 GetHWRevision(bool* ok = nullptr);
    bool CheckHWRevision(int minimum);
    bool CheckOption(int option);
    // Save and load the adapter's settings; false when the adapter did not
    // answer or its flash stayed busy.
    bool WriteToFlash();
    bool ReadFromFlash();
    // Longest wait for a busy flash (kFlashTimeoutMs unless changed).
    void SetFlashTimeout(double ms) { m_FlashTimeoutMs = ms; }

    // For tests and diagnostics.
    uint16 GetWriteMirror(uint16 address) const;
    uint16 GetReadMirror(uint16 address) const;
    size_t GetOutputSize(int ch);
    int32 GetStoredHWRevision() const { return m_HWRevision; }
    int32 GetStoredOption() const { return m_SpecialOption; }

    // A bit field of a register.
    struct Field {
        int shift;
        int width;
    };

private:
    bool SendBytes(const char* location, const std::vector<uint8>& bytes, bool hideAtLogging);
    // Masked update of up to four fields; -1 leaves a field unchanged.
    void SetFields(uint16 address, const Field* fields, const int* values, int count);
    void GetFields(uint16 address, const Field* fields, int* values, int count, bool* ok);
    void SetField(uint16 address, Field field, int value);
    int GetField(uint16 address, Field field, bool* ok);
    void GetFourFields(uint16 address, const Field* fields, int& v1, int& v2, int& v3, int& v4, bool* ok);
    // A timer's clock or PWM register; address gives it for the timer.
    void SetTimerWord(const char* location, const char* name, int timer, uint16 (*address)(int), uint16 value);
    uint16 GetTimerWord(const char* location, int timer, uint16 (*address)(int), bool* ok);
    uint16 ReadLocked(uint16 address, bool* ok);
    bool ReadBaudRegisters();
    // Sleeps and reads register 26 until the flash is idle.
    bool WaitFlashIdle(const char* location);
    bool FlashProcedure(bool save);
    Channel* DataChannel(int ch);

    Channel m_ChanList[kChannelCount];
    Channel m_RS422Channel;
    uint16 m_WriteMirror[QJ8669_USBFrames::kRegisterCount];
    uint16 m_ReadMirror[QJ8669_USBFrames::kRegisterCount];
    double m_TimerFrequency[2];
    double m_TimerRatio[2];
    int32 m_TriggerSource = -1;
    uint8 m_SavedOddByte = 0;
    bool m_SyncNextRead = false;
    int32 m_HWRevision = -1;
    int32 m_SpecialOption = 0;
    double m_FlashTimeoutMs = kFlashTimeoutMs;

    // Receive buffer reused by every read (no allocation per read).
    std::vector<uint8> m_ReadBuffer;
};
