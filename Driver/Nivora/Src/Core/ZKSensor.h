// ZKSensor: the base of every object the driver talks to a device through
// (sensors, controllers, interface cards and adapters, sensor groups). It
// holds the log-file list, the synchronous and asynchronous error records,
// up to two hardware interfaces, the copies of the open parameters, the
// command table, the data-path state and the finder and firmware-updater
// objects; the families override the virtual operations.
//
// Threads: the caller's thread runs every operation with the API's instance
// lock held. The interfaces' reader threads and timer callbacks call
// ProcessReadDataToRingBuffer, DataReceived, DataRead and InterfaceClosed;
// every member those touch is atomic or guarded by the lock named beside it.
//
// Lock order: the live-sensor list's lock, then m_IfLock (taken by the two
// error records themselves, and only briefly), then an interface's own
// error lock. The data path keeps the interface's data lock, then its ring
// buffer's write lock, then its read lock.
#pragma once

#include "Base/ErrorMsg.h"
#include "Base/ParamExchange.h"
#include "Base/XJEvent.h"
#include "Base/XJExactTime.h"
#include "Base/XJLogFile.h"
#include "Base/XJString.h"
#include "Platform/PlatformLock.h"
#include "Platform/XJTypes.h"
#include "Src/Core/NonCopyable.h"
#include "Src/Core/SensorHelperHooks.h"
#include "Src/Core/SensorTypes.h"
#include "Src/Core/ValueScalePlan.h"
#include "Src/Drivers/HWSensorHooks.h"

#include <atomic>
#include <cfloat>
#include <mutex>
#include <typeinfo>
#include <vector>

class HWInterface;
class UDPSensorBrowser;
class XJReadTimestamps;
class XJRingBuffer;
class ZKSensor;
struct MultiParamKeyword;

// Index of a command in its class's command table; 0 = not in the table.
typedef int32 SCmd_t;

// One row of a command table.
struct SensorCmdEntry {
    static constexpr int kTypeSlots = 34;
    // The lookups scan this many slots of sensorTypes.
    static constexpr int kTypesScanned = 33;

    const char* name;     // driver command name, compared with S_Command
    const char* keyword;  // text that opens the wire command; "___": run by the driver
    SCmd_t index;
    int32 pairNumber;               // +n on the Get_ row, -n on the Set_ row, else 0
    int32 sensorTypes[kTypeSlots];  // type codes supporting the row; 0 = empty
};

// Indexes into m_SerialDefaults and m_SerialDefaultsCount.
enum SerialDefaultList : int32 {
    SERIAL_BAUDRATES = 0,
    SERIAL_BYTESIZES = 1,
    SERIAL_PARITIES = 2,
    SERIAL_STOPBITS = 3,
    SERIAL_SENSORADDRESSES = 4,
    SERIAL_LIST_COUNT = 5,
};

// Automatic set-up bits of IP_AutomaticMode and CP_AutomaticMode.
constexpr int32 AUTO_SETUP_NIVORA = 1;
constexpr int32 AUTO_SETUP_SENSOR = 2;
constexpr int32 AUTO_SETUP_VIDEO = 256;
constexpr int32 AUTO_SETUP_WEBSITE = 512;

// Sensor log types (log levels: XJLOG_EMERGENCY .. XJLOG_DATA).
constexpr unsigned SENSORLOG_HIGH = 1;
constexpr unsigned SENSORLOG_MIDDLE = 2;
constexpr unsigned SENSORLOG_LOW = 4;
constexpr unsigned SENSORLOG_ERROR = 8;
constexpr unsigned SENSORLOG_APPLICATION = 32;

// After a step that may have left an error in m_SensorErrorMsg: logs where
// it happened and returns the held code. For member functions of ZKSensor
// and its subclasses.
#define SHOW_SENSOR_ERROR(statement)                                                                                   \
    do {                                                                                                               \
        statement;                                                                                                     \
        if (m_SensorErrorMsg.HasError()) {                                                                             \
            return ShowSensorError(__FILE__, __LINE__, #statement);                                                    \
        }                                                                                                              \
    } while (0)

// The same check with a text for the step instead of its statement.
#define SHOW_SENSOR_ERROR_TEXT(statementText)                                                                          \
    do {                                                                                                               \
        if (m_SensorErrorMsg.HasError()) {                                                                             \
            return ShowSensorError(__FILE__, __LINE__, statementText);                                                 \
        }                                                                                                              \
    } while (0)

// The live sensor objects of the process.
class SensorList {
public:
    SensorList() = default;
    SensorList(const SensorList&) = delete;
    SensorList& operator=(const SensorList&) = delete;

    // Appends a pointer not yet listed; its index.
    int32 Add(ZKSensor* sensor);
    // Index of the pointer, -1 when not listed.
    int32 IndexOf(const ZKSensor* sensor) const;
    // True when it was listed.
    bool Remove(const ZKSensor* sensor);
    int32 Count() const;
    ZKSensor* At(int32 index) const;

    // Re-entrant; taken before any sensor's m_IfLock.
    XJCriticalSection& Lock() const { return m_Lock; }

private:
    mutable XJCriticalSection m_Lock;
    std::vector<ZKSensor*> m_Sensors;
};

// The one list of the process.
extern SensorList g_SensorList;

class ZKSensor : public NonCopyable, public HWSensorHooks {
public:
    // How raw error values of the sensor are scaled.
    enum ScaleErrorValues : int32 { LastValid = 1, Fixed = 2, NegativeError = 3 };
    // Transfer every value of a frame or only the selected outputs.
    enum TransferMode : int32 { Any = 0, Selected = 1 };

    // Time stamps, data-arriving mode and expected data rate.
    class TimestampHelper {
    public:
        enum DataArrivingMode : int32 {
            StartTriggered = 0,
            Continuous = 1,
            Stopped = 2,
            SingleTriggered = 3,
            StopTriggered = 4,
        };
        enum ReferenceTimetamp : int32 {
            KeepUnchanged = -1,
            NoTimestamp = 0,
            Automatic = 1,
            SensorTimestamps = 2,
            ConstantRate = 3,
            SmoothedReceiveTime = 4,
            InterpolatedReceiveTime = 5,
            ArrivingTime = 6,
        };

        explicit TimestampHelper(ZKSensor& owner);

        // The start state; the back-reference stays.
        void Reset();
        void IncTimestamp(int32 frames);
        // 0 resets the whole time-stamp state.
        void SetTransferDataTS(double time);
        void SetTransferDataTSIfNewer(double time);
        // ExpectedDatarate while the sensor sends continuously, else 0.
        double ConstantDatarate() const;
        double ExpectedDatarate() const { return m_ExpectedDatarate.load(); }
        int32 GetDataArrivingMode() const { return m_DataArrivingMode.load(); }
        void SetDataArrivingMode(int32 mode) { m_DataArrivingMode.store(mode); }
        static const char* DataArrivingModeText(int32 mode);

        ZKSensor& m_Sensor;
        // The reader thread writes the receive times and the first
        // m_TransferDataTS under the data lock; transfers read them.
        std::atomic<double> m_LastReceiveTime{0.0};
        std::atomic<double> m_TransferDataTS{0.0};
        std::atomic<double> m_ExpectedDatarate{0.0};
        std::atomic<double> m_FirstReceiveTime{0.0};
        double m_NewestReceiveTime = 0.0;
        double m_FirstFrameTime = 0.0;
        int64 m_FramesTransferred = 0;
        double m_DriftFactor = 0.0;
        // The last smoothed stamp, and whether the given rate was found off.
        double m_LastStamp = 0.0;
        bool m_RateMismatch = false;
        std::atomic<int32> m_DataArrivingMode{StartTriggered};
        int32 m_DesiredReferenceTimestamp = 0;
        std::atomic<int32> m_ReferenceTimestamp{0};
        // Lowest double = unset.
        double m_SensorTimeOffset = -DBL_MAX;
        double m_ReferenceTime = 0.0;
        double m_PrevSensorTimestamp = DBL_MAX;
        uint32 m_SensorTimeWraps = 0;
        // The sensor's own time stamp (ms) of the frame being converted;
        // ExtractSensorTimestamp stores it, the conversion clears it per frame.
        double m_FrameSensorTimestamp = 0.0;
        // Counts the resets, so that a conversion that ran across one drops
        // its state; guarded by the owner's m_DataStateLock.
        uint32 m_ResetCount = 0;
    };

    // Only the factory and the subclasses' constructors call it.
    explicit ZKSensor(XJLogFileList& parentLogs);
    ~ZKSensor() override;

    // A new, unopened object of the class of a type code, writing to the
    // parent's log files (none without a parent); null for 0, 11 and codes
    // outside 1 to NUMBER_OF_SENSORS. The caller deletes it.
    static ZKSensor* CreateSensor(int32 type, XJLogFileList* parentLogs = nullptr);
    // The type code for a type, model or brand name; 0 when none matches.
    static int32 SensorTypeFromName(const char* name);

    // ---------------------------------------------------------------------
    // Virtual operations, in slot order.

    // The link the sensor itself sees: the local type, 3, 5 and 6 as 1.
    virtual int32 RemoteInterfaceType();
    // A piece of bytes was stored from the data interface (reader thread).
    virtual void DataRead(int32 bytes);
    // interfaceType 0: the interface selected at open. Default: the
    // interfaces of the type table's row.
    virtual bool IsInterfaceSupported(int32 interfaceType);
    virtual bool SpecialClassFlag();
    virtual int32 HWInterfaceType(int32 interfaceNumber);
    // The code the object's class (or the registered class it derives from)
    // was registered for; a class with a rule of its own answers its own.
    int32 SensorType() override;
    // Default: the type table's row.
    virtual const char* SensorTypeName();
    virtual int32 NumHWDev();
    virtual HWInterface* DataHWDev();
    virtual HWInterface* DataHWDevForParams();
    void SetHWParam(ParamExchange& params, HWInterface* hwInterface) override;
    virtual double RealSensorBaudrate(int32 nominalBaudrate);
    virtual ERR_CODE InitAtOpen(ParamExchange& params, double* specialTimeout);
    virtual ERR_CODE LogSensorInformation(XJStringA& text);
    virtual ERR_CODE InitAfterOpen(ParamExchange& params, double* specialTimeout);
    virtual ERR_CODE InitBeforeSensorCommand(ParamExchange& params, SCmd_t cmdIdx);
    virtual ERR_CODE InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE warning, bool genericInit,
                                            double* completeTimeout);
    virtual ERR_CODE DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout) = 0;
    // The number of browse steps; 0 when browsing could not start.
    virtual int32 StartBrowseSensor(ParamExchange& params, UDPSensorBrowser* browser);
    virtual ERR_CODE BrowseSensor(UDPSensorBrowser* browser, std::vector<ParamExchange>& results, int32 step);
    virtual ERR_CODE SetIPConfig(ParamExchange& params);
    // Data are expected: continuous mode, values in the frames, data interface open.
    virtual bool CheckDataOn();
    virtual double CalcSamplerate();
    virtual double CalcDatarate();
    // ms one data frame needs on the wire; added to every answer time-out.
    virtual double FrameTransferTime();
    virtual bool AcceptReceivedData(const void* data, size_t length);
    void DataReceived(const void* data, size_t length, double receiveTime, ErrorMsg& err) override;
    bool ProcessReadDataToRingBuffer(const void* data, int32 length, HWInterface* source, double receiveTime) override;
    bool SensorThreadFunction(int32 mode) override;
    // mode is m_ScaleErrorValues - 2.
    virtual double ErrorValue(int32 rawValue, int32 valueIndex, int32 mode);
    virtual ERR_CODE ErrorValueText(ParamExchange& params);
    virtual ERR_CODE GetSensorStateDescription(ParamExchange& params);
    virtual double LastValidValue(int32 outputIndex);
    virtual int32 MaxValuesPerFrame();
    virtual int32 MaxOutputIndex();
    virtual bool IsValidValue(int32 rawValue, int32 valueIndex, double companion);
    virtual bool IsRawErrorValue(int32 rawValue, int32 valueIndex);
    virtual int32 ValueOutputIndex(int32 valueIndex);
    virtual double RawToScaled(int32 rawValue, int32 outputIndex);
    virtual double ScaleRawValue(int32 rawValue, int32 valueIndex, double companion);
    // The scaling of a value index for one conversion; false (the default)
    // leaves every value of it to ScaleRawValue. A subclass that changes
    // the scaling of a class that plans must plan (or refuse) as well.
    virtual bool PlanValueScale(int32 valueIndex, ValueScalePlan& plan);
    // True while every value of a frame is its raw value as a little-endian
    // 32-bit word, one after the other behind the frame header, which is
    // all ExtractRawValue does then (no companion); the conversion reads
    // them itself. Only a class whose ExtractRawValue is that may say so.
    virtual bool FramesOfWords32();
    // The same for a dollar controller's 4-byte value groups
    // (FrameDecoders::Decode4ByteValue for the sensor's type code).
    virtual bool FramesOfGroups4();
    // The same for 3-byte value groups (FrameDecoders::Decode3ByteValue)
    // and for 16-bit words, most significant byte first.
    virtual bool FramesOfGroups3();
    virtual bool FramesOfWords16BE();
    // How many frames of bytesPerFrame, one behind the other from position
    // on, CheckFrameStart would find right where they begin (it is then not
    // asked for them); 0 leaves every frame to CheckFrameStart.
    virtual int32 FramesAt(const uint8* data, int32 count, int32 position, int32 bytesPerFrame);
    // For a class that decodes its values itself: converts frames whole
    // frames that FramesAt found, one behind the other from data (at the
    // frame header) on, to exactly the raw and scaled values (either may be
    // null) ExtractRawValue and ScaleRawValue give them one by one, the
    // sensor's state changed alike; a value index whose keep entry is 0 is
    // left out (keep null: none). False (the default) converts nothing and
    // leaves them to the value loop.
    virtual bool ConvertFramesInBulk(const uint8* data, int32 frames, int32 bytesPerFrame, const char* keep,
                                     int32* rawValues, double* scaledValues);
    // Moves position to the next frame start (true) or as far as a start
    // could be ruled out (false).
    virtual bool CheckFrameStart(const uint8* data, int32 count, int32& position);
    // Advances position past the value; companion is a second value of it.
    virtual int32 ExtractRawValue(const uint8* data, int32& position, int32 valueIndex, double& companion);
    virtual int32 BytesPerFrameFromSensor() = 0;
    virtual int32 BytesPerFrameInRingBuffer();
    virtual int32 ValsPerFrameFromSensor();
    virtual int32 ValsPerFrameInRingBuffer();
    virtual int32 ValsPerFrameForTransferData();
    virtual XJStringA DataConvHint();
    virtual int32 FramesInBytes(int32 bytes, int32 bytesPerFrame);
    // Read lock of the data ring buffer held, a frame at offset: how many of
    // the frames counted there a transfer may take. A class that stores
    // other records between its frames stops at the next one.
    virtual int32 FramesBeforeNextRecord(int32 offset, int32 frames);
    virtual int32 ValuesAvailForTransferData();
    virtual int32 FrameHeaderBytes();
    virtual int32 FrameTrailerBytes();
    virtual ERR_CODE PrepareUpdateFirmware(ParamExchange& params, double* specialTimeout);
    virtual ERR_CODE StartUpdateFirmware();
    virtual ERR_CODE GetUpdateFirmwareProgress(ParamExchange& params);
    // -5 for a command that is not its own; any other result ends the command.
    virtual ERR_CODE CheckStaticCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout);
    virtual ERR_CODE CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout);
    virtual bool CanSwitchDataOutInterface();
    virtual ERR_CODE AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout);
    virtual ERR_CODE EnableMajorSignal(ParamExchange& params, XJStringA& answer, double* specialTimeout);
    virtual ERR_CODE GetTransmittedDataInfo(ParamExchange& params);
    // 0: the frames carry no time stamp of the sensor; 1 or 2: they do.
    virtual int32 SensorTimestampKind();
    virtual void ExtractSensorTimestamp(int32 valueIndex, int32 rawValue);
    // ms: the wrap-around period of the sensor's time stamp counter.
    virtual double SensorTimestampPeriod();
    virtual SCmd_t FindSensorCmd(ParamExchange& params, XJStringA* cmdStr);
    virtual bool AddSetupHeaderParameters(XJStringA& text, double* specialTimeout);
    virtual bool BuildIfParams(XJStringA& text, int32 setupIndex, double* specialTimeout);
    virtual bool AddSensorSpecificSetup(XJStringA& text, int32 setupIndex, double* specialTimeout);
    virtual bool AddPostSensorSpecificStep(XJStringA& text, double* specialTimeout);
    virtual ERR_CODE RestoreSetup(ParamExchange& params, const XJStringA& record, int32 activeIndex,
                                  const XJStringA& currentSetup, double* specialTimeout);
    virtual int32 GetActParamSetIndex(XJStringA& text, double* specialTimeout);
    virtual int32 GetStoredSetupCount(XJStringA& text, double* specialTimeout);
    virtual bool LoadSetup(XJStringA& text, int32 setupIndex, XJStringA& header, bool withInterface,
                           double* specialTimeout);
    virtual bool AddSaveSetupCommand(XJStringA& text, int32 setupIndex, double* specialTimeout);
    // Whether a setup record line may run this command: only what the
    // class's own setup writer produces (base: the Set_ command of a Get_
    // setting of its table). Classes that write more lines add them.
    virtual bool IsSetupRecordCommand(const XJStringA& command);
    // The answers of a Get_ setting just before they become the line of its
    // Set_ command: a class whose Set_ takes other names or types than the
    // Get_ answers puts them in the Set_'s form here (base: unchanged).
    virtual void AdjustSetupLineAnswers(const XJStringA& setCommand, ParamExchange& answers);
    virtual int32 FirstOutputOfKind0();
    virtual int32 FirstOutputNotOfKind0();
    virtual int32 FirstOutputOfKind1();
    virtual int32 FirstOutputOfKind2();
    virtual ERR_CODE IsTriggerModeActive(ParamExchange& params, double* specialTimeout);
    virtual ERR_CODE DisableTriggerMode(ParamExchange& params, double* specialTimeout);
    virtual ERR_CODE IsSyncModeActive(ParamExchange& params, double* specialTimeout);
    virtual ERR_CODE DisableSyncMode(ParamExchange& params, double* specialTimeout);
    virtual ERR_CODE GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout);
    virtual ERR_CODE GetSensorProperties(ParamExchange& params);
    virtual ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command);
    virtual ERR_CODE PrepareSending(ParamExchange& params, SCmd_t cmdIdx);
    virtual ERR_CODE SendDone(ParamExchange& params, int32 sendResult);
    // Forwards to the form below with the text.
    virtual ERR_CODE OnReadAnswerError(ParamExchange& params, ERR_CODE error, const XJStringA& errMsg,
                                       const XJBinaryBuffer* answer);
    virtual ERR_CODE OnReadAnswerError(ParamExchange& params, ERR_CODE error, const char* errMsg,
                                       const XJBinaryBuffer* answer);
    // Default: the type table row's; m_AnswerTimeoutOutsideTable for a code without one.
    virtual double DefaultSensorAnswerTimeout();
    virtual ERR_CODE ReadAnswer(ParamExchange& params);
    virtual ERR_CODE ReadAnswerDone(ParamExchange& params, SCmd_t cmdIdx);
    virtual ERR_CODE InterpretAnswer(ParamExchange& params);
    virtual ERR_CODE InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIdx);
    virtual ERR_CODE ApplySensorParams(ParamExchange& params);
    virtual ERR_CODE ClearDataHWDevBuffers(bool clearHWDevice);
    virtual ERR_CODE CheckDataConvPossible();
    void InterfaceClosed(HWInterface* source) override;
    // (The virtual destructor stands here.)
    // leaveOwnList: the sensor's own list is not changed.
    virtual void AddSensorLogFile(XJLogFileList& logList, bool leaveOwnList);
    virtual void RemoveSensorLogFile(XJLogFileList& logList, bool leaveOwnList);
    bool ExpectsMoreAnswerData(const void* data, size_t length) override;
    // One identification text per line; a line beginning "!" excludes.
    // Default: the type table's row.
    virtual const char* SensorBrowserName();
    virtual ERR_CODE Open(ParamExchange& params);
    virtual ERR_CODE Poll(int32* rawValues, double* scaledValues, int32 wanted);
    virtual ERR_CODE TransferData(int32* rawValues, double* scaledValues, int32 capacity, int32* read,
                                  double* timestamp);
    virtual ERR_CODE Close();
    // The registry has released every instance of an object this one named
    // in a CA_RemoveSensorPtr answer (a hosted sensor it replaced or closed):
    // no call can reach it any more, so its owner may delete it now.
    virtual void ReleaseRemovedSensor(ZKSensor* removed);

    // Hooks of the hardware interfaces that are not slots of their own.
    int32 GetError(XJStringA& text) override;
    void ResetTimestamps() override;

    // ---------------------------------------------------------------------
    // Object model.

    // Resets the data-path state; called by the constructor and every Open.
    void ResetDataState();
    bool CommandNameFromIndex(SCmd_t index, XJStringA& name) const;
    void LogSensorMessage(unsigned type, unsigned level, const char* location, const char* format, ...);
    void LogSensorData(unsigned type, const char* location, const char* tag, int count, const void* data);
    XJLogFileList& GetSensorLogs() { return *m_SensorLogs; }

    // ---------------------------------------------------------------------
    // Interfaces.

    // The index of the IP_Interface text in the interface-name table, 0 when absent.
    static int32 InterfaceIndexFromName(const char* name);
    // The table's text for an index; null outside 0 to 12.
    static const char* InterfaceNameFromIndex(int32 index);
    ERR_CODE SelectHWInterface(const XJStringA& interfaceName);
    // A new interface owned by the caller, or null (with err set when given).
    HWInterface* AllocHWInterface(int32 interfaceType, ErrorMsg* err = nullptr, const char* errText = nullptr);
    int32 LocalInterfaceType();
    HWInterface* CmdHWDev() const { return m_hwIf[0].load(); }
    // The abort of the search that owns this object (null: none; it
    // outlives the object). Every interface made from here on waits on it,
    // the interfaces already made too; once it is set no command is sent
    // and the command path's pauses end at once.
    void SetAbortEvent(XJEvent* event);
    bool AbortRequested() const;
    // SleepMs that the abort or a lost link ends early; false once ended so.
    bool PauseMs(double ms);
    // Bytes per second of the data link; 0.0 without bits per character.
    double DataLinkByteRate(double* baudrate = nullptr, int32* bitsPerCharacter = nullptr);
    // The supported serial settings; first value = default. A list the class
    // set itself, else its type table row's.
    const int32* GetSupportedBaudrates(int32& count) const;
    const int32* GetSupportedByteSizes(int32& count) const;
    const int32* GetSupportedParities(int32& count) const;
    const int32* GetSupportedStopbits(int32& count) const;
    const int32* GetSupportedSensorAddresses(int32& count) const;
    // The baud rates as the "CA_SupportedBaudrates" property lists them, one a line.
    XJStringA SupportedBaudratesText() const;

    // Replaces the process's constructor for an interface kind (tests put
    // their own interfaces in); null restores the built-in one. Returns the
    // previous replacement.
    typedef HWInterface* (*HWInterfaceMaker)(HWSensorHooks* owner, XJLogFileList& ownerLogs);
    static HWInterfaceMaker SetHWInterfaceMaker(int32 interfaceType, HWInterfaceMaker maker);
    // Whether an open of that kind gets an interface object at all.
    static bool CreatesHWInterface(int32 interfaceType);

    // ---------------------------------------------------------------------
    // Opening and closing.

    ERR_CODE OpenHWInterface(ParamExchange& params, HWInterface* hwInterface);
    ERR_CODE ReleaseHWInterface(HWInterface* hwInterface, ErrorMsg& err);
    // which: 0 command, 1 data, 2 both; other values are ignored.
    void SetInterfaceCloseExpected(int32 which, bool expected);
    // which: 0 command, 1 data, 2 both set, 3 either set.
    bool IsInterfaceCloseExpected(int32 which) const;
    ERR_CODE CheckHWParameter(ParamExchange& params, bool clearBuffers);
    ERR_CODE GetOpenState(ParamExchange& answer);
    bool IsSensorOpen() const { return m_SensorOpen.load(); }

    // ---------------------------------------------------------------------
    // Errors.

    ERR_CODE VerifyNoSensorError();
    void ClearUnreadErrors(const char* location, const char* text, bool includeAsync);
    // After an unexpected close: -7 with its text in m_SensorErrorMsg; else 0.
    ERR_CODE ConnectionLostError();
    // The link of source is gone for good: every later data call and command
    // answers -7 with text until Close. text must stay valid until Close (a
    // literal, or storage the class does not change while it is in force).
    void LinkLost(HWInterface* source, const char* text);
    // A command's failure when the link went while it ran: the loss alone,
    // not what the gone port said on the way out.
    ERR_CODE LossOver(ERR_CODE result);
    // A data call's result (collected: its CollectErrors) once the link may
    // have gone: while values are left they come first and the loss waits;
    // with none left the loss alone, on every call until Close. Values lost
    // before the loss (reportLoss: the calls that report them) come before it.
    ERR_CODE DataCallResult(ERR_CODE collected, bool valuesLeft, bool reportLoss = true);
    // After the link went: the warning of values lost before it (collected
    // or still pending), else 0 with the record cleared.
    ERR_CODE WarningBeforeLoss(ERR_CODE collected, bool reportLoss);
    // Drops every line of message but the -26 warnings.
    void KeepWarningLines(ErrorMsg& message);
    // The -26 lines of m_SensorErrorMsg that this call's collections took
    // from the asynchronous error go back there, in front.
    void ReturnCollectedAsyncWarnings();
    // CheckDataConvPossible as a data call's step.
    ERR_CODE CheckDataConvForCall(bool reportLoss = true);
    ERR_CODE CollectErrors(bool reportOverflow, bool checkAsync);
    // The ring buffer's overflow, lost synchronisation, the frames commands
    // cleared and those a packet counter shows missing since the last call:
    // -26 with their text when reportOverflow, else kept for the next data
    // call.
    ERR_CODE CollectDataLoss(bool reportOverflow);
    // A family's own loss that no count tells (how long a link was down):
    // its text, taken by the next data call's report beside those; empty
    // when there is none. Neither GetError nor a command takes it.
    virtual XJStringA TakeUncountedLoss();
    // The -26 text of those losses; a frame that several of them cut
    // counts once. namedAhead (the report's, in and out): the bytes of the
    // last value named that its loss did not reach.
    XJStringA DataLossText(int32 overflow, int32 syncLost, int32 cleared, const XJStringA& clearedBy,
                           double* namedAhead = nullptr);
    // Drops the lines of the asynchronous error with code that contain
    // containing, keeping the others; true when one went.
    bool DropAsyncLines(ERR_CODE code, const char* containing);
    ERR_CODE SetError(const char* text);
    ERR_CODE SetError(int32 code, const char* location, const char* text);
    // The SHOW_SENSOR_ERROR line; returns the held code.
    ERR_CODE ShowSensorError(const char* file, int line, const char* statement);

    // ---------------------------------------------------------------------
    // Logging.

    ERR_CODE EnableLogging(ParamExchange& params);
    void GetLoggingInfo(ParamExchange& answer);
    void LogTransmittedData(int32 count, const int32* selectedData);
    ERR_CODE LogTimeoutAndLeave(ParamExchange& params, const char* location, const char* text, double completeTimeout,
                                double restTime);

    // ---------------------------------------------------------------------
    // Finder support.

    virtual bool CheckSensorName(const char* deviceName);
    ERR_CODE HandleDetectedDevice(ParamExchange& params, const XJStringA& deviceName, bool findSimilarSensors,
                                  bool found);
    virtual ERR_CODE CheckBrowsedDevice(ParamExchange& result, const XJStringA& deviceName, bool findSimilarSensors,
                                        bool found);
    void CheckSensorTypeExists(ParamExchange& params);

    // ---------------------------------------------------------------------
    // Command dispatch and cycle.

    ERR_CODE SensorCommand(ParamExchange& params);
    // The steps of SensorCommand once the command is known and the link stands.
    ERR_CODE RunSensorCommand(ParamExchange& params, const XJStringA& command);
    ERR_CODE ExchangeSensorCommand(bool increase);
    double ExtractTimeout(ParamExchange& params, bool noDefault);
    void SetInternalAnswerTimeout(ParamExchange& params, double value, int32 mode);
    bool CalcTimeoutForSubCommand(ParamExchange& outer, ParamExchange& local, double* specialTimeout);
    ERR_CODE CallSensorCmd(const char* location, ParamExchange& outer, ParamExchange& local, double* specialTimeout);
    ERR_CODE CallSensorCmdByName(const char* location, const char* command, double* specialTimeout);
    ERR_CODE CallSensorCmdGetAnswerText(const char* location, ParamExchange& outer, const char* command,
                                        XJStringA& text, double* specialTimeout);
    ERR_CODE CallSensorCmdWithParams(const char* location, ParamExchange& outer, const char* command,
                                     double* specialTimeout);
    ERR_CODE CallSensorCmdToText(const char* location, ParamExchange& outer, ParamExchange& local, XJStringA& text,
                                 double* specialTimeout);
    ERR_CODE CallSensorCmdInPlace(const char* location, ParamExchange& outer, double* specialTimeout);
    bool TryCallSensorCmdByName(const char* location, const char* command, XJStringA& text, double* specialTimeout);
    bool TryCallSensorCmd(const char* location, ParamExchange& outer, XJStringA& text, double* specialTimeout);

    // ---------------------------------------------------------------------
    // Answer parameters and output tracking.

    SCmd_t FormatApplyParams(XJStringA& classFuncParam, ParamExchange& params, const char* className);
    void OutputChanged(const char* message);
    static void SetSensorDataChanged(ParamExchange& params);
    int32 ParameterToString(ParamExchange& params, XJStringA& command, const char* name, const char* const table[],
                            int32 count);
    int32 InterpretNormalAnswer(ParamExchange& params, const char** cursor, const char* const values[], int32 count,
                                const char* name, bool reportUnknown);
    int32 InterpretMultiParamAnswer(ParamExchange& params, const char** cursor, const MultiParamKeyword table[],
                                    int32 count, std::vector<XJStringA>* unknown);

    // ---------------------------------------------------------------------
    // Meta commands and reverse commands.

    ERR_CODE UpdateMetaCmd(ParamExchange& params, const XJStringA& command, double* specialTimeout);
    ERR_CODE ResetMetaCmd(ParamExchange& params, const XJStringA& command, double* specialTimeout);
    ERR_CODE Get2SetMetaCmd(ParamExchange& outer, const char* getCommand, XJStringA& setCommand,
                            double* specialTimeout);
    ERR_CODE Reverse_Command(ParamExchange& params);
    bool HandleSpecialCommands(ParamExchange& params, SCmd_t index, XJStringA& command, XJStringA& paramText);
    // The row whose keyword opens the text at cursor; the cursor moves past it and its blanks.
    SCmd_t FindSensorCmdByKeyword(const char** cursor);

    // ---------------------------------------------------------------------
    // Driver-level commands.

    ERR_CODE IsUpdateFirmwareProcessActive(ParamExchange& params);
    // The answer of a poll without an updater.
    static void FillIdleUpdateProgress(ParamExchange& params);
    // A progress poll while the update thread runs (it must not touch the
    // sensor's error record, where the thread's errors pass).
    bool IsUpdatePollDuringUpdate(const ParamExchange& params);
    // Stops the update threads and deletes the updater.
    void DeleteFirmwareUpdater();
    // m_UpdateCommandLock for a caller other than the update thread while an
    // updater exists; null otherwise.
    XJCriticalSection* UpdateCommandTurn();
    ERR_CODE SleepTime(ParamExchange& params);

    // ---------------------------------------------------------------------
    // Setup records.

    ERR_CODE GetSensorSetup(ParamExchange& params, double* specialTimeout);
    ERR_CODE SetSensorSetup(ParamExchange& params, bool ignoreHeader, double* specialTimeout);
    ERR_CODE VerifySensorSetupHeader(const XJStringA& firstLine);
    bool AddCurrentSetup(XJStringA& text, double* specialTimeout);
    bool GenSetupLine(XJStringA& text, const char* getCommand, double* specialTimeout,
                      const ParamExchange* extraParams = nullptr);
    // GenSetupLine of a setting the model's command table has; a model
    // without it writes nothing (false), not an error line.
    bool GenSetupLineIfKnown(XJStringA& text, const char* getCommand, double* specialTimeout,
                             const ParamExchange* extraParams = nullptr);
    // Whether the command table has the command for this sensor's type.
    bool HasSensorCommand(const char* command);
    bool AppendSetupCommandLine(XJStringA& text, const char* command, ParamExchange* params, bool withSetParams);
    bool AddSensorSetupError(XJStringA& text, const char* command);
    bool AddInterfaceSetup(XJStringA& text, int32 setupIndex, double* specialTimeout);
    bool GetSetupCommandName(int32 setupNumber, XJStringA& name);
    void MakeSetupHeader(XJStringA& header);

    // ---------------------------------------------------------------------
    // Command parameter text builders.

    void AddIntParameter(ParamExchange& params, XJStringA& command, const char* name);
    void AddDoubleParameter(ParamExchange& params, XJStringA& command, const char* name, const char* format,
                            bool dropTrailingZeros);
    void AddStringParameter(ParamExchange& params, XJStringA& command, const char* name, bool quote);

    // ---------------------------------------------------------------------
    // Data path.

    bool IsDataSource(HWInterface* source);
    void ProcessDataAvailEvent();
    // Sets or resets the registered event; set in any case once the link is
    // lost. A reset decided when blocksSeen blocks were stored is dropped
    // once more are (their own decisions follow); -1: none decided.
    void ApplyDataAvailEvent(bool due, int64 blocksSeen = -1);
    ERR_CODE RegisterDataAvailEvent(ParamExchange* params);
    ERR_CODE DataAvail(int32& values);
    ERR_CODE CheckTimeout();
    ERR_CODE ClearData(bool allDevices);
    bool ClearAllSensorsDataBuffers(bool clearHWDevice);
    void ProcessSensorDataChanged(bool dataChanged);
    int32 CalcFrames(bool overread, int32* startOffset);
    // A loss that is told (an overflow, a command's clear) cut the stream
    // where it was: the rest of a frame it cut is part of it, not bytes
    // before the first frame.
    void StreamCutByLoss();
    // Caller's thread: drops the bytes before the first frame as a transfer
    // does, counting them when they are a loss, so that DataAvail tells it
    // before a loss of the link, not a transfer after it.
    void DropBytesBeforeFirstFrame();
    // Data lock and ring's read lock held: the frames CalcFrames counts,
    // the bytes before the first one read off and added to m_SyncLost.
    int32 FramesAfterDroppedStart(XJRingBuffer& ring, const char* location);
    int32 ConvertData(const uint8* data, int32 count, XJReadTimestamps& timestamps, int32* rawValues,
                      double* scaledValues, int32 capacity, int32* written);
    double ErrorValueReplacement(int32 rawValue, int32 valueIndex);
    double SetDatarate(double datarate, bool force);
    ERR_CODE EnableReferenceTimestamp(ParamExchange& params);
    ERR_CODE GetHighResolutionTime(ParamExchange& params);

    // ---------------------------------------------------------------------
    // Transmitted data and selection.

    // GetTransmittedDataInfo as the internal command runs it: under the data
    // interface's data lock, after m_FirstDataPacket = false.
    ERR_CODE RunTransmittedDataInfo(ParamExchange& params);
    // One value description n (from 1). secondName: the scaled value's name
    // (empty: " (raw)" and " (scaled)" appended to name); nameNumber instead:
    // 65535 uses name for both, another number fills the name's "%d".
    void AddTransmittedValueInfo(ParamExchange& params, int32 n, int32 outputIndex, int32 majorSignal, const char* name,
                                 const char* secondName, const char* rawUnit, const char* scaledUnit, const char* info,
                                 double rawMin, double rawMax, double viewRange, double scaledMin, double scaledMax);
    void AddTransmittedValueInfo(ParamExchange& params, int32 n, int32 outputIndex, int32 majorSignal, const char* name,
                                 int32 nameNumber, const char* rawUnit, const char* scaledUnit, const char* info,
                                 double rawMin, double rawMax, double viewRange, double scaledMin, double scaledMax);
    ERR_CODE RemoveUnselectedSignals(ParamExchange& params, int32& count);
    ERR_CODE GetTransferredData(ParamExchange& params);
    ERR_CODE SetTransferredData(ParamExchange& params, bool requireEveryIndex, bool keepUnspecified);

protected:
    // Sets the list of supported values for one serial setting; the values
    // must outlive the object (static tables).
    void SetSerialDefaults(SerialDefaultList list, const int32* values, int32 count);
    // The baud rates of the model, and the line most models have: 8 data
    // bits, no parity, one stop bit, sensor address 0.
    void SetSerialDefaults8N1(const int32* baudrates, int32 count);

private:
    const int32* SupportedSerialList(SerialDefaultList list, int32& count) const;
    // Helpers of Open.
    ERR_CODE FailOpen(const char* step);
    ERR_CODE ReleaseInterfaces();
    ERR_CODE OpenSteps(ParamExchange& params);
    // The finder and the firmware updater (owned helper objects).
    void AbortScanner();
    void DeleteHelperObjects();
    void AttachHelperLogs(XJLogFileList& logList);
    void DetachHelperLogs(XJLogFileList& logList);
    // Closes and forgets the log files EnableLogging created.
    bool CloseOwnLogFiles(bool deleteFiles);

public:
    // ---------------------------------------------------------------------
    // Members, in this order.

    int32 m_InterfaceType = 0;
    XJLogFileList* m_SensorLogs;
    // Entry 0 the command interface, entry 1 the second interface; owned.
    // Read by the reader threads, written by Open and Close.
    std::atomic<HWInterface*> m_hwIf[2];
    std::atomic<XJEvent*> m_AbortEvent{nullptr};
    ErrorMsg m_SensorErrorMsg;
    ErrorMsg m_SensorErrorMsgAsync;
    // What collections took from m_SensorErrorMsgAsync since the call began
    // (caller's thread only).
    XJStringA m_AsyncCollected;
    ParamExchange m_IfParams;
    // Bytes the frame search skipped (caller's thread only).
    int32 m_SyncLost = 0;
    // Bytes of the last value a report named lost beyond the bytes lost
    // (caller's thread only): the next loss begins with them.
    double m_LossNamedAhead = 0.0;
    // Frame synchronisation: -1 start state, > 0 bytes still to skip, 0 in step.
    std::atomic<int32> m_FirstData{0};
    std::atomic<int32> m_EventOnAvailableValues{-1};
    double m_FixedErrorValue = -DBL_MAX;
    int32 m_ScaleErrorValues = Fixed;
    FirmwareUpdaterHooks* m_FirmwareUpdater = nullptr;
    // While an updater exists, the caller's commands and the update thread's
    // take turns under this lock (polls during the update excepted): they
    // share m_SensorErrorMsg. Taken before the updater's own locks.
    XJCriticalSection m_UpdateCommandLock;
    SensorFinderHooks* m_Scanner = nullptr;
    int32 m_CmdTableSize = 0;
    const SensorCmdEntry* m_CmdTable = nullptr;
    // The highest pair number the setup writer asks for.
    int32 m_CmdPairLimit = 0;
    std::atomic<double> m_Range{0.0};
    // Read by the data-rate check on the reader thread.
    std::atomic<double> m_Samplerate{0.0};
    TimestampHelper m_TimestampHelper;
    std::atomic<double> m_EventOnBufferFillsize{1.0};
    // The sensor sends its values as text; read by the reader thread.
    std::atomic<bool> m_Ascii{false};
    std::atomic<bool> m_SettingsChanged{false};
    // Read by InterfaceClosed on the reader threads.
    std::atomic<bool> m_CmdCloseExpected{false};
    std::atomic<bool> m_DataCloseExpected{false};
    // The text of an unexpected close (a literal), set by InterfaceClosed on
    // a reader thread; null while the connection stands. Cleared by Close.
    std::atomic<const char*> m_LostConnectionText{nullptr};
    // Set (manual reset) while m_LostConnectionText is: ends pauses at once.
    XJEvent m_LinkLostEvent;
    // Unread data bytes the clear before a command dropped, and the names of
    // the commands; the next data call reports them beside the ring
    // buffer's overflow (a command does not take them).
    struct CommandClear {
        std::mutex lock;
        int32 bytes = 0;
        XJStringA commands;
    };
    CommandClear m_CommandClear;
    // Frames a sensor's own packet counter shows missing, and their values:
    // the next data call tells them, as the commands' clear (a command does
    // not take them).
    struct FramesLost {
        std::mutex lock;
        int64 frames = 0;
        int64 values = 0;
    };
    FramesLost m_FramesLost;
    void NoteFramesLost(int64 frames, int64 values);
    // The frames noted since the last take (their values in values).
    int64 TakeFramesLost(int64& values);
    // Overflow bytes that a collection which tells no loss (a command's, a
    // poll's, GetError's) took from the data ring buffer: the next data
    // call tells them.
    std::atomic<int32> m_OverflowKept{0};
    // The kept loss last logged, so that a series of polls logs it once.
    std::atomic<int32> m_KeptLossLogged{0};
    void NoteCommandClear(int32 bytes, const XJStringA& command);
    // What the clears of the interface dropped since the last call, in the
    // ring buffer's units (the sensor's own bytes of a card in command mode
    // converted).
    int32 TakeClearedBytes(HWInterface* cmd);
    int32 RingBytesOfSensorBytes(int32 bytes);
    // Bytes a clear for the running command dropped, counted as its loss
    // when its link carries the stream; the name from the index, else the
    // parameters.
    void NoteClearOfCommand(HWInterface* cmd, int32 bytes, ParamExchange& params, SCmd_t cmdIdx, const char* location);
    // The link of the command being sent carried the stream (asked before
    // its clear, which resets the arriving mode).
    std::atomic<bool> m_CommandOnStream{false};
    // Set by a class that stops the stream for the command it sends next, or
    // takes it as stopped by that command (its arriving mode no longer says
    // Continuous when the command is prepared): that command's clear and
    // answer wait still drop frames of the stream. Taken by PrepareSending.
    std::atomic<bool> m_StreamRanIntoCommand{false};
    // WaitForData for the head of an answer, the bytes in front of it
    // dropped: on the link that carries the stream they are frames the
    // caller never gets, a loss of the command the next data call tells.
    // ownLead (not 0): a byte right in front of the head that is the
    // answer's own (the "$" before an echoed keyword), dropped untold.
    int WaitForAnswerHead(HWInterface* cmd, const XJBinaryBuffer& head, double* timeout, bool returnAtAnyOtherData,
                          ParamExchange& params, char ownLead = 0);
    // Bytes a reader dropped in front of an answer, counted as that loss;
    // the command's name from the parameters unless given.
    void NoteDroppedInFront(HWInterface* cmd, int32 bytes, ParamExchange& params, const char* location,
                            const XJStringA* name = nullptr);
    int32 TakeCommandClear(XJStringA& commands);
    void ResetCommandClear();
    std::atomic<bool> m_SensorOpen{false};
    bool m_ShowSensorAnswerTimeouts = false;
    std::atomic<bool> m_OutputChanged{false};
    int32 m_AutomaticMode = 0;
    double m_BaseLevelTimeout = 0.0;
    // The answer time-out (ms) of an object whose type has no table row: the
    // family base keeps one for the classes it serves outside the table.
    double m_AnswerTimeoutOutsideTable = 100.0;
    // Read by the reader threads to tell answers from data.
    std::atomic<int32> m_SensorCommandDepth{0};
    // Time since the last data block; guarded by m_DataStateLock.
    XJExactTimeDiff m_DataTimer;
    // Blocks the reader stored into the data interface's ring buffer,
    // counted after the bytes are in and before the block's event decision.
    std::atomic<uint32> m_DataBlocksStored{0};
    // Guarded by m_DataStateLock: the reader sets it, commands replace it.
    XJEvent m_DataAvailEvent;
    XJCriticalSection m_IfLock;
    const int32* m_SerialDefaults[SERIAL_LIST_COUNT];
    // The output changed since the data description was last logged.
    std::atomic<bool> m_DescriptionLogPending{true};
    int32 m_SerialDefaultsCount[SERIAL_LIST_COUNT];
    std::atomic<int32> m_TransferMode{Any};
    // The registered class code of the dynamic type it was looked up for:
    // frame checks ask for the type once a frame.
    std::atomic<const std::type_info*> m_ClassCodeType{nullptr};
    std::atomic<int32> m_ClassCode{0};
    // Written under the data interface's data lock on the caller's thread;
    // read by conversions and by descriptions made on the reader thread.
    std::vector<bool> m_TransferredSignal;
    // Values of a frame that survive the selection; -1 = not counted yet.
    std::atomic<int32> m_ValsPerFrameForTransfer{-1};
    XJStringA m_MultiSensorSlavePostfix;
    std::atomic<bool> m_FirstDataPacket{true};

    // Guards m_DataTimer, m_DataAvailEvent and the time-stamp state that
    // conversions copy and write back, between the reader threads and the
    // caller. Innermost: taken after an interface's data lock and its ring
    // buffer's locks, never while waiting for them.
    XJCriticalSection m_DataStateLock;
    // Frames taken out of the ring buffer by a transfer (caller's thread).
    std::vector<uint8> m_TransferBuffer;

    // Settings a setup record could not read, for the warning of Get_Setup.
    XJStringA m_SetupReadFailures;

private:
    // Log files created by EnableLogging (owned by m_SensorLogs).
    std::vector<XJLogFile*> m_OwnLogFiles;
};

// Closes and deletes the object and clears the pointer.
void CloseAndDeleteSensor(ZKSensor*& sensor);

// "5.5.0.400 (64 Bit)", built once.
const char* GetDriverVersionText();
// The full path of the driver library file; empty when it cannot be found.
XJStringA& GetDriverModulePath(XJStringA& path);
// The address the driver library is loaded at (null when unknown).
const void* GetDriverModuleAddress();
// A description of the running operating system.
XJStringA& GetOSVersionText(XJStringA& text);
