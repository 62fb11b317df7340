// UpdateFirmware: the firmware updater of one sensor object. The sensor
// creates it for "Prepare_UpdateFirmware" (Init reads the firmware file into
// parts and checks it against the device), starts it for
// "Start_UpdateFirmware" and polls it for "Get_UpdateFirmwareProgress"; it
// deletes it when a poll reports the end.
//
// Threads: the caller's thread (Init, Start, polls, with the API's instance
// lock held), the update thread "NVLFWUpdate" and the progress thread
// "AsyncWaitThread". m_ProgressCS guards the progress, the duration, the
// description and the finished test and is held only briefly;
// m_SensorCommandCS is held around one sensor command and the move of its
// error. The two are never held together; a poll takes the instance lock,
// then m_ProgressCS. m_ErrorLock guards the update's error record, which the
// update thread writes while polls read it; it is taken after either of the
// two (and before the sensor's own error lock when an error is moved in).
#pragma once

#include "Base/ErrorMsg.h"
#include "Base/ParamExchange.h"
#include "Base/XJExactTime.h"
#include "Base/XJLogFile.h"
#include "Base/XJString.h"
#include "Base/XJThread.h"
#include "Platform/PlatformLock.h"
#include "Platform/XJTypes.h"
#include "Src/Core/NonCopyable.h"
#include "Src/Core/SensorHelperHooks.h"
#include "Src/Firmware/FirmwarePart.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

class ZKSensor;
namespace json {
class Object;
}

// After a step that may have left an error in m_UpdateFirmwareErrorMsg: logs
// the CHECK_UPDATE_ERROR line and returns the held code. For members of
// UpdateFirmware.
#define CHECK_UPDATE_ERROR(statement)                                                                                  \
    do {                                                                                                               \
        statement;                                                                                                     \
        if (m_UpdateFirmwareErrorMsg.HasError()) {                                                                     \
            return ShowUpdateError(__FILE__, __LINE__, #statement);                                                    \
        }                                                                                                              \
    } while (0)

// One device step by the update-command convention; returns its error code.
#define UPDATE_COMMAND(params) RunUpdateCommand((params), __FILE__, __LINE__)

class UpdateFirmware : public NonCopyable, public FirmwareUpdaterHooks {
public:
    // Replaces what the update thread runs (tests put their own body in);
    // null restores the built-in sequences. Returns the previous body.
    typedef void (*UpdateThreadBody)(UpdateFirmware& updater);
    static UpdateThreadBody SetUpdateThreadBody(UpdateThreadBody body);

    // A text firmware file whose second line is this marker is read without
    // its digest check; the generator writes it on CP_IgnoreHash 1.
    static constexpr const char* kNoCheckMarker = "7C3A91E45B2D4F08A6E1C9D35F7B2A60";

    UpdateFirmware(ZKSensor& sensor, XJLogFileList& sensorLogs);
    ~UpdateFirmware() override;

    // Called by the sensor.
    ERR_CODE Init(ParamExchange& params, const double* answerTimeout) override;
    ERR_CODE Start() override;
    ERR_CODE GetProgress(ParamExchange& params, XJStringA& errorText) override;
    bool IsUpdateFinished() override;
    // The update thread exists (starting, running or stopping).
    bool IsUpdateRunning() override;
    // The caller is the update thread itself.
    bool IsOnUpdateThread() const override { return m_UpdateThreadId.load() == std::this_thread::get_id(); }
    void AddFirmwareLogFile(XJLogFileList& logList) override;
    void RemoveFirmwareLogFile(XJLogFileList& logList) override;
    ERR_CODE GenerateFirmwareFile(ParamExchange& params);

    // Services of the update sequences.
    void IncProgress(double stepMs, const char* description = nullptr);
    void SleepWithProgress(double ms);
    void StartAsyncWait(double ms);
    double ExtendUpdateDuration(double ms);
    ERR_CODE VerifyNoUpdateError();
    // Hands the update's error to another record and empties it, holding
    // one lock at a time (a move holds both, in the opposite order to the
    // moves of the update commands).
    ERR_CODE MoveErrorTo(ErrorMsg& target) override;
    // Posts "GUI_PROMPT:" and the prompt as the only description line once
    // the polls have taken the earlier lines, then waits for the caller's
    // "GUI_PROMPT:Continue"; false when the updater is being deleted.
    bool ShowGuiPrompt(const char* prompt);
    // The sensor is being deleted: every wait ends early.
    bool IsStopRequested() const { return m_StopRequested.load(); }

    // A command container: S_Command, CP_InsideFirmwareUpdate = 1 and, unless
    // checkAsync, CP_CheckAsyncError = 0.
    static ParamExchange MakeUpdateCommand(const char* command, bool checkAsync = false);
    // Sends the container under m_SensorCommandCS and moves the sensor's
    // error into m_UpdateFirmwareErrorMsg; an error is logged with the
    // CHECK_UPDATE_ERROR line of file and line and returned.
    ERR_CODE RunUpdateCommand(ParamExchange& params, const char* file, int line);
    // The CHECK_UPDATE_ERROR line for the held error; returns its code.
    ERR_CODE ShowUpdateError(const char* file, int line, const char* expression);
    void Log(unsigned type, unsigned level, const char* location, const char* format, ...);

    // File readers and checks.
    ERR_CODE SplitFirmwareFile(ParamExchange& params, XJStringA& articleNumber, XJStringA& serialNumber,
                               XJStringA& option);
    ERR_CODE SplitJSONFirmware(ParamExchange& params, const ParamExchange& sensorInfo, bool bootLoaderActive);
    // The "sensor_match" of the root or of one content entry against the
    // sensor's answers: 0, -1 when no alternative matches (the reasons in
    // the error message), another code for a wrongly typed answer.
    ERR_CODE CheckFileVersionAgaistSensorVersion(const ParamExchange& sensorInfo, const json::Object& object);
    ERR_CODE CheckFirmwareMatching(const XJStringA& articleNumbers, const XJStringA& serialNumbers,
                                   const XJStringA& options);
    ERR_CODE CheckFirmwareVersion(const FirmwarePart& part);

    // Device control and boot-loader procedures.
    ERR_CODE IsBootLoaderActive(bool& active, const double* answerTimeout = nullptr, XJStringA* version = nullptr);
    ERR_CODE ActivateBootLoader();
    ERR_CODE ResetDevice();
    ERR_CODE RestartFirmware();
    ERR_CODE SetFactoryDefaults();
    ERR_CODE SetDefaultBaudrate();
    ERR_CODE DisableDataOutInterface();
    ERR_CODE ApplyBaudrate(const FirmwarePart& part);

    // Steps of the part interpreter (bus devices, capacitive Ethernet
    // controllers); answers (FA_) land in the part given.
    ERR_CODE GetConfigParameter(FirmwarePart& part);
    ERR_CODE SetConfigParameter(FirmwarePart& part);
    ERR_CODE CheckDiagnosticInfo(FirmwarePart& part);
    ERR_CODE ReadConfigDescription(FirmwarePart& part);
    ERR_CODE WriteConfigDescription(FirmwarePart& part);
    ERR_CODE DPV1Read(FirmwarePart& part);
    ERR_CODE DPV1Write(FirmwarePart& part);
    ERR_CODE CodeBurn(FirmwarePart& part);
    ERR_CODE StartCodeRead(FirmwarePart& part);
    ERR_CODE CodeRead(FirmwarePart& part);
    ERR_CODE EraseCapaEth(FirmwarePart& part);
    ERR_CODE UpdateCapaEth(FirmwarePart& part);
    ERR_CODE ProcessFunction(FirmwarePart& part);
    // Configuration parameters that some part writes hidden at logging: their
    // values are logged as "***" by every step (by name or by ID).
    void CollectHiddenParameters();
    bool IsHiddenParameter(const XJStringA& name, int32 id) const;
    std::vector<XJStringA> m_HiddenParameterNames;
    std::vector<int32> m_HiddenParameterIds;

    // Controller boxes and the Ethernet adapter: reopening after a restart,
    // flash and JTAG programming through the box's boot loader, the
    // adapter's upload of its parts.
    ERR_CODE BeginUSBReconnect(int32& instanceNumber);
    ERR_CODE FinishUSBReconnect(int32 instanceNumber);
    // The adapter's interface parameters (IO_ names as IP_) go into kept.
    ERR_CODE BeginEthReconnect(ParamExchange& kept);
    ERR_CODE FinishEthReconnect(const ParamExchange& kept);
    ERR_CODE UpdateMOT_BIN_PAR(const FirmwarePart& part);
    ERR_CODE EraseFlash(const char* eraseCommand, const char* eraseText);
    ERR_CODE ProgramFirmware(const char* programCommand, uint32 address, const char* data, int32 length);
    ERR_CODE UpdateVME(const FirmwarePart& part);
    ERR_CODE GetJTAGStatus(uint32& status, uint32& buffer1State, uint32& buffer2State);
    ERR_CODE SetJTAGProgram(uint32 value);
    ERR_CODE SetJTAGData(const char* data, uint32 length);
    ERR_CODE UploadEthStart(int32 index);
    ERR_CODE UploadEthData(int32 index);
    ERR_CODE UploadEthEnd(int32 index);
    // The name the adapter takes a part under; "" for a part it cannot take.
    static XJStringA UploadName(const FirmwarePart& part);
    // Every part of an adapter update has an upload name (checked at Init).
    ERR_CODE CheckAdapterParts();
    // A JTAG status poll that keeps answering one state ends after this (ms).
    double m_JTAGStateTimeout = 60000.0;
    // Serial boot loaders: the "UPDATE" command and the XMODEM-1K transfer
    // on the command interface (UpdateXmodem.cpp).
    // How long each step waits for the boot loader's answer (ms).
    struct XModemWaits {
        double start = 3100.0;       // its "C"
        double blockReply = 2000.0;  // ACK, NAK or CAN after a block
        double eotReply = 3000.0;    // the same after the EOT
        double cancelText = 3000.0;  // a cancel's reason, up to the prompt
        double result = 100.0;       // the transfer result
    };
    XModemWaits m_XModemWaits;
    ERR_CODE StartUpdate();
    ERR_CODE UpdateXMODEM(const FirmwarePart& firmware);
    ERR_CODE StartXMODEM();
    ERR_CODE XMODEMBlock(uint8 header, uint8 blockNumber, const uint8* block, uint32 length);
    ERR_CODE FinishXMODEM();
    // 0 on ACK; -16 when the sensor cancelled (its text in errorText) or
    // never acknowledged (errorText empty); a failed read's code.
    ERR_CODE SendXMODEMPacket(ParamExchange& params, XJStringA& errorText);
    ERR_CODE FinishWriteFlash(XJStringA& result);

    ZKSensor& Sensor() { return m_Sensor; }
    const std::vector<FirmwarePart>& Parts() const { return m_FirmwareParts; }
    double UpdateDuration();
    double Progress();

    // Fields, in this order.
    double m_BootLoaderStartTime = 2600.0;
    double m_DeviceRestartTime = 13000.0;
    double m_CommandSettleTime = 200.0;
    double m_XModemTransferTime = 1525.0;
    double m_AdapterRestartTime = 3600.0;
    double m_SensorRestartTime = 1790.0;
    double m_FactoryDefaultsTime = 500.0;
    double m_SerialEstimateTime = 150.0;
    double m_CompleteProgress = 2147483647.0;
    ZKSensor& m_Sensor;
    XJCriticalSection m_ErrorLock;
    ErrorMsg m_UpdateFirmwareErrorMsg;
    XJCriticalSection m_SensorCommandCS;
    XJCriticalSection m_ProgressCS;
    std::atomic<bool> m_GuiPromptContinue{false};
    XJLogFileList m_LogFiles;
    XJThread m_UpdateThread;
    XJThread m_AsyncWaitThread;
    double m_AsyncWaitDuration = 0.0;  // guarded by m_AsyncWaitLock
    XJExactTimeDiff m_AsyncWaitTimer;  // guarded by m_AsyncWaitLock
    std::vector<FirmwarePart> m_FirmwareParts;
    double m_UpdateDuration = 0.0;  // guarded by m_ProgressCS
    double m_Progress = 0.0;        // guarded by m_ProgressCS
    XJStringA m_Description;        // guarded by m_ProgressCS

private:
    static void StaticUpdateThread(void* userData, volatile XJThreadState* state);
    static void StaticAsyncWaitThread(void* userData, volatile XJThreadState* state);
    // The built-in sequences of the device families.
    void UpdateThread();
    void RunBoxSequence();           // R-Pak, WYE
    void RunAdapterSequence();       // Ethernet interface adapter
    void RunSerialSensorSequence();  // serial boot loader and XMODEM
    void RunPartInterpreter();       // bus devices, capacitive Ethernet controllers
    void FailUnavailableSequence();
    void FailInit(ERR_CODE code);
    ERR_CODE CheckSerialBootLoaderParts();
    // Serial boot loaders (UpdateXmodem.cpp): the interface's and the
    // sensor's pending errors into the update's; the held code, 0 if none.
    ERR_CODE TakeInterfaceError(const char* file, int line, const char* expression);
    // "Use_Defaults" with CP_BootloaderActive; its outcome is dropped.
    void SendBootLoaderDefaults(int32 active);

    std::atomic<bool> m_StopRequested{false};
    // The update thread's body has returned (with or without a final text).
    std::atomic<bool> m_BodyDone{false};
    std::atomic<std::thread::id> m_UpdateThreadId{};
    std::mutex m_AsyncWaitLock;
};

// The sorted version records of a JSON firmware file, as texts.
struct FirmwareVersionRecord {
    int32 index = 900;
    XJStringA description;
    XJStringA shortVersion;
};
// Inserts after the records of an equal index.
void InsertVersionRecord(std::vector<FirmwareVersionRecord>& records, const FirmwareVersionRecord& record);
void BuildVersionTexts(const std::vector<FirmwareVersionRecord>& records, XJStringA& description, XJStringA& shortText);
