// ControllerPRX4964: the USB controller of the PRX4964 laser-triangulation
// sensors (type 14). It speaks fixed 10-byte frames with 4-letter keywords
// (ControllerPRX4964Frames.h) over its own USB device ("USBIO", reached
// through the WinUSB interface with no read buffers) and does not stream:
// the data interface's read thread calls SensorThreadFunction, which asks
// for the current value ("Get_ValueActual") once per period of a cycle
// timer and stores each good answer as a measurement frame.
//
// The vendor and product id behind the controller's device-interface GUID
// are configuration (SetUsbDeviceId, or NIVORA_PRX4964_USB_ID="vvvv:pppp"
// in hex); without them the device is not present.
//
// Threads and locks: the poll runs on the read thread and takes the data
// interface's read lock, then the command interface's exchange lock
// (LockCommandChannel) for its send and read, then the processing lock
// (m_BufferWriteLock) to store the frame. The caller's command cycle takes
// the exchange lock around its own send and read, and the processing lock
// around ApplySensorParams; the read lock it takes only outside both
// (Dat_Out_Off before the exchange, Set_OutputChannel and the reset of the
// controller after ApplySensorParams), so the order read, exchange,
// processing holds on every path.
#pragma once

#include "Src/Core/ZKSensor.h"

#include "Base/XJExactTime.h"

#include <atomic>

class ControllerPRX4964 : public ZKSensor {
public:
    static constexpr int32 kCommandCount = 17;
    static const SensorCmdEntry kCommandTable[kCommandCount];
    static constexpr const char* kInterfaceGuid = "4740BEC0-4CA2-11db-AE1D-00001C00F26A";
    // The environment variable read when no id was set in the process.
    static constexpr const char* kUsbIdVariable = "NIVORA_PRX4964_USB_ID";

    // Command indices.
    enum : int32 {
        kResetBoot = 1,
        kGetVersion = 9,
        kGetSensorRange = 12,
        kSetOutputChannel = 14,
        kSetControllerReset = 16,
        kGetFirmwareVersion = 17,
        kGetSettings = 18,
        kGetBatteryCharge = 19,
        kGetValueMedian = 20,
        kGetValueActual = 21,
        kSetZero = 22,
        kSetUnit = 23,
        kSetDirection = 24,
        kDatOutOff = 118,
        kDatOutOn = 119,
        kUseDefaults = 255,
    };

    explicit ControllerPRX4964(XJLogFileList& parentLogs);
    ~ControllerPRX4964() override;

    // The USB ids of the controller's device for this process; ClearUsbDeviceId
    // falls back to the environment variable.
    static void SetUsbDeviceId(uint16 vendorId, uint16 productId);
    static void ClearUsbDeviceId();
    // False when none is configured.
    static bool GetUsbDeviceId(uint16& vendorId, uint16& productId);

    bool IsInterfaceSupported(int32 interfaceType) override;
    void SetHWParam(ParamExchange& params, HWInterface* hwInterface) override;
    ERR_CODE LogSensorInformation(XJStringA& text) override;
    ERR_CODE InitAfterOpen(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE warning, bool genericInit,
                                    double* completeTimeout) override;
    ERR_CODE DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout) override;
    bool SensorThreadFunction(int32 mode) override;
    double RawToScaled(int32 rawValue, int32 outputIndex) override;
    double ScaleRawValue(int32 rawValue, int32 valueIndex, double companion) override;
    bool CheckFrameStart(const uint8* data, int32 count, int32& position) override;
    int32 ExtractRawValue(const uint8* data, int32& position, int32 valueIndex, double& companion) override;
    int32 BytesPerFrameFromSensor() override { return 10; }
    int32 FrameHeaderBytes() override { return 6; }
    ERR_CODE CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout) override;
    ERR_CODE AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout) override;
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE ReadAnswer(ParamExchange& params) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    ERR_CODE Open(ParamExchange& params) override;

    ERR_CODE CheckValidAnswer(const XJBinaryBuffer& answer, ParamExchange& params, SCmd_t* commandIndex,
                              const uint8** data);
    ERR_CODE GetSensorRange(double* specialTimeout);

    // The polling period the data rate and mode give: 1000 / rate ms, the
    // rate being the data rate in Continuous mode when it is not 0, else 100.
    double PollingPeriodFromRate() const;
    double PollingPeriod() const { return m_PollPeriodMs.load(); }
    // Polls whose answer was refused (an error or a foreign echo).
    int64 RefusedPollAnswers() const { return m_RefusedPolls.load(); }

    // -1 unknown, 0 millimetre, 1 inch.
    std::atomic<int32> m_Unit{-1};

private:
    bool IsUsbIo();
    void SetModeLogged(int32 mode, const char* location);
    // Under the data interface's read lock.
    void SetModeUnderReadLock(int32 mode, const char* location);
    void PollOnce();
    ERR_CODE ResetController(ParamExchange& params);

    XJCycleTimer m_CycleTimer{1.0};
    ParamExchange m_PollCommand;
    // Set by the caller, taken over by the read thread before each wait.
    std::atomic<double> m_PollPeriodMs{1.0};
    std::atomic<int64> m_RefusedPolls{0};
    // The read thread's warning about a refused answer is given once until
    // a good answer comes again.
    bool m_RefusedReported = false;
    // Work ApplySensorParams leaves for after the command, outside its lock:
    // the output type of Set_OutputChannel (-1 none) and the controller reset.
    int32 m_PendingOutputType = -1;
    bool m_PendingReset = false;
};
