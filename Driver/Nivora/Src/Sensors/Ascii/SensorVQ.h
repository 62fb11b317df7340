// SensorVQ: the base of every sensor and controller on the ASCII command
// set. It attaches the family's command table (VQCommands.def) to the
// object, so the core's name, keyword and pair lookups serve every model;
// models add their type code to the rows they send.
#pragma once

#include "Src/Core/SensorApplyParams.h"
#include "Src/Core/ZKSensor.h"
#include "Src/Sensors/Ascii/VQDataPackets.h"

class ProxyServer;
class VariableFormatDecoder;

#include <atomic>
#include <vector>

class SensorVQ : public ZKSensor {
public:
    static constexpr int32 kCommandCount = 1056;
    // The highest pair number the setup writer asks for.
    static constexpr int32 kPairLimit = 400;
    static const SensorCmdEntry kCommandTable[kCommandCount];

    // Command indices the family dispatches on.
    enum Cmd : SCmd_t {
        kGetInfo = 2,
        kSetSyncMode = 3,
        kGetSyncMode = 4,
        kGetAllParameters = 5,
        kResetBoot = 6,
        kGetEcho = 8,
        kResetCounter = 11,
        kLogin = 16,
        kLoadParameters = 107,
        kSetDefault = 108,
        kSetStatisticSignal = 168,
        kGetStatisticSignal = 169,
        kSetDataOutInterface = 176,
        kGetDataOutInterface = 177,
        kOpenDataSocket = 253,
        kGetDrvSetting = 254,
        kUseDefaults = 255,
        kUploadCalibTable = 263,
        kLoadMeasureParameters = 432,
        kExportParameters = 443,
        kImportParameters = 444,
        kGetPossibleComputationSignal = 488,
        kGetHTTP = 525,
        kGetVideoStreamSignal = 975,
        kClearMaterialTable = 1045,
        kPrepareUpdateFirmware = 978,
        kStartUpdateFirmware = 979,
        kGenerateFirmware = 985,
        kGetUpdateFirmwareProgress = 986,
        kExecPNETControlSignal = 1062,
        kStartHTTP2SensorProxy = 1082,
        kStopHTTP2SensorProxy = 1083,
        kGetOpenHTTPConnections = 1086,
    };

    explicit SensorVQ(XJLogFileList& parentLogs);
    ~SensorVQ() override;

    // Operations the family adds; the models answer for their own
    // hardware (base values as the data path and the rates expect them).
    virtual double SensorUartClock();
    virtual int32 VideoSignalCount();
    virtual int32 VideoRecordBytesPerPixel(int32 signal);
    virtual int32 VideoWireBytesPerPixel(int32 signal);
    virtual int32 VideoSignalPixelCount(int32 signal);
    virtual int32 VideoPixelsPerFrame();
    virtual int32 EthernetHeaderKind();
    virtual const char* VideoSignalAnswerName(int32 signal);
    virtual int32 BytesOfValue(int32 valueIndex);
    virtual double BitsOfCharacter(int32 bits);
    virtual double ExtraCharacterTime();
    virtual bool VideoSignalsSupported();
    virtual int32 SyncModeValue();
    virtual ERR_CODE DisableVideoSignalForActiveInterface(ParamExchange& params, double* specialTimeout);

    // The settings all ASCII sensors share, from SP_ parameters or SA_ answers.
    ERR_CODE ApplySensorParams(ParamExchange& parameters) override;
    // Data arrived over a link whose output the driver did not expect: the
    // data output interface follows it (reader thread). True when it changed.
    bool CheckOutputChanged(int32 remoteInterfaceType);

    ERR_CODE ErrorValueText(ParamExchange& params) override;
    // The commands of the set that never reach the sensor as such.
    ERR_CODE CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout) override;

    // Carried out by the driver for the internal rows.
    virtual ERR_CODE OpenDataSocket(ParamExchange& params);
    virtual ERR_CODE UploadCalibTable(ParamExchange& params, double* specialTimeout);
    virtual ERR_CODE ImportParameters(ParamExchange& params, double* specialTimeout);
    virtual ERR_CODE GetVideoSignal(ParamExchange& params, double* specialTimeout);
    virtual ERR_CODE ClearMaterialTable(ParamExchange& params, double* specialTimeout);
    virtual ERR_CODE StartHTTP2SensorProxy(ParamExchange& params, double* specialTimeout);
    ERR_CODE StopHTTP2SensorProxy(ParamExchange& params);
    ERR_CODE GetOpenHTTPConnections(ParamExchange& params);
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;

    // The answer half of the command cycle.
    ERR_CODE PrepareSending(ParamExchange& params, SCmd_t cmdIdx) override;
    ERR_CODE ReadAnswer(ParamExchange& params) override;
    ERR_CODE ReadAnswerDone(ParamExchange& params, SCmd_t cmdIdx) override;
    using ZKSensor::OnReadAnswerError;
    ERR_CODE OnReadAnswerError(ParamExchange& params, ERR_CODE error, const char* errMsg,
                               const XJBinaryBuffer* answer) override;
    // Where the answer starts in the bytes read (measurement data in front).
    int32 TrimToAnswerStart(const XJBinaryBuffer& read, SCmd_t cmdIdx, const XJStringA& keyword);

    // Parameter-text builders the models share. Each appends one blank
    // first unless the text is empty or already ends in one.
    // The keywords of the flags that are set (entries: keyword, flag name);
    // false when none is set and no "none of them" entry (empty name) ends the list.
    bool BuildMultiParamList(XJStringA& text, ParamExchange& params, const MultiParamKeyword entries[], int32 count);
    // The blank-separated names of a list parameter, one by one.
    ERR_CODE BuildOutputSignal(XJStringA& text, ParamExchange& params, const char* name);
    // The model's signal name an index parameter selects; false when absent or -1.
    bool AddSignalNameParam(XJStringA& text, ParamExchange& params, const char* indexName);
    bool AddQuotedStringParam(XJStringA& text, ParamExchange& params, const char* name, bool obligatory);
    bool AddQueueNameParam(XJStringA& text, ParamExchange& params, const char* indexName, bool obligatory);
    // The answer as read must end with its only prompt; the cursor goes
    // behind the keyword echo and white space, then Check_Warning_Error.
    ERR_CODE CheckValidAnswer(const XJStringA& answer, ParamExchange& params, SCmd_t* cmdIndex, XJStringA* rest);
    // An "E<n> text" or "W<n> text" answer at the cursor: SA_ErrorNumber,
    // SA_ErrorText and -16 or -27; an "OK" is stepped over.
    ERR_CODE Check_Warning_Error(ParamExchange& params, const char** cursor);
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    // The answer body of the commands several models share, as SA_ parameters.
    virtual ERR_CODE InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex);
    ERR_CODE InterpretGetAllParameters(const char** cursor, ParamExchange& params);
    ERR_CODE InterpretGetInfo(const char** cursor, int32 length, ParamExchange& params);
    ERR_CODE InterpretGetSensorInfo(const char* suffix, const char** cursor, int32 length, ParamExchange& params);
    // name (pattern with one "%s"): the whole list, then per piece its name and signal index.
    ERR_CODE InterpretNameList(const char* pattern, const char** cursor, int32 length, ParamExchange& params);
    ERR_CODE InterpretSignalNameAnswer(ParamExchange& params, const char** cursor, const char* nameParam,
                                       const char* indexParam);
    // Integers stored as 16-bit little-endian words in a binary parameter.
    ERR_CODE InterpretASCIITable(const char* name, const char** cursor, int32 length, ParamExchange& params);
    // channel 0: no suffix, 1 or 2: "_Ch1", "_Ch2".
    ERR_CODE InterpretGetSensorTable(int32 channel, const char** cursor, int32 length, ParamExchange& params);
    ERR_CODE InterpretGetMaster(const char** cursor, int32 length, ParamExchange& params);
    ERR_CODE InterpretGetMasterSignal(const char** cursor, int32 length, ParamExchange& params);
    ERR_CODE InterpretGetStatisticSignal(const char** cursor, int32 length, ParamExchange& params);
    // operationCount: how many of NONE, MEDIAN, MOVING, RECURSIVE, CALC,
    // THICKNESS, COPY the model knows.
    ERR_CODE InterpretComputation(const char** cursor, int32 length, ParamExchange& params, int32 operationCount);
    // Whether every row of the shared answer table names a command of the
    // family's table (the names that do not go to unknown).
    static bool GenericAnswerCommandsKnown(XJStringA* unknown);

    // The interface operations the answer handling uses: the data-output
    // switch, the HTTP answer (a run of packets) and its confirmation.
    virtual ERR_CODE SetDataOutInterface(ParamExchange& answers, int32 outputInterface, bool on, XJStringA* allAnswers,
                                         double* specialTimeout);
    virtual ERR_CODE ConfirmHTTPPacket(ParamExchange& params, const char* confirmation);
    virtual ERR_CODE InterpretHTTPAnswer(ParamExchange& params, const char** cursor);
    // Bytes of variable-format frame data at the head of an answer read on
    // a serial link (0: the model sends no such frames).
    virtual int32 VariableFrameBytesAtHead(const char* data, int32 length);
    // IP_Baudrate follows SP_SensorBaudrate's real rate on a serial link.
    ERR_CODE SetHWData(ParamExchange& answers);
    // Service operations: one sensor command run inside, its error
    // parameters into errorOut (when given) on a failure, its answer
    // parameters appended to allAnswers.
    bool EmptyCommand(double* specialTimeout);
    ERR_CODE GetAllParameters(ParamExchange* errorOut, int32 additional, XJStringA* allAnswers, double* specialTimeout);
    ERR_CODE GetBootMode(ParamExchange* errorOut, int32* bootModeOut, XJStringA* allAnswers, double* specialTimeout);
    // channel -1: no suffix; otherwise appended to the command and parameter names.
    bool GetLaserPower(int32* valueOut, XJStringA* allAnswers, double* specialTimeout, int32 channel);
    ERR_CODE SetLaserPower(ParamExchange* errorOut, int32 value, XJStringA* allAnswers, double* specialTimeout,
                           int32 channel);
    bool GetMeasSettingsList(XJStringA& setupText, std::vector<XJStringA>& namesOut, double* specialTimeout);
    // The sensor's stored measure settings as setup records: how many, the
    // load commands of one (from 1) and the line that saves it.
    int32 StoredSettingsCount(XJStringA& setupText, double* specialTimeout);
    bool LoadStoredSettings(const char* location, XJStringA& text, int32 setupIndex, XJStringA& header,
                            bool withInterface, double* specialTimeout);
    bool AddStoredSettingsSaveLine(XJStringA& text, int32 setupIndex, double* specialTimeout);
    // The data-arriving mode of the trigger source (any trigger: one value
    // per trigger), logged and noted when it changes.
    void UpdateTriggerArrivingMode(const XJStringA& location);
    // The first step of a model's ApplySensorParams: the command's name into
    // command, and Set_/Get_SyncMode into m_SyncMode, Set_/Get_TriggerSource
    // into m_TriggerMode and the arriving mode. True when the model is done:
    // result is then what it returns (the error, or the ASCII base's apply).
    bool ApplySyncAndTrigger(ParamExchange& parameters, const XJStringA& classFuncParam, SCmd_t cmdIndex,
                             XJStringA& command, ERR_CODE& result);
    bool BuildIfParams(XJStringA& text, int32 setupIndex, double* specialTimeout) override;
    ERR_CODE LogSensorInformation(XJStringA& text) override;
    // Whether the sensor's data output to outputInterface (1 RS-422, 2
    // Ethernet, 6 analog) is on; activeOut is left alone when the type does not tell.
    ERR_CODE CheckDataOutInterface(ParamExchange& params, int32 outputInterface, bool* activeOut, XJStringA* allAnswers,
                                   double* specialTimeout);
    static void SetMasterSignalSelectParams(ParamExchange& answers, const std::vector<XJStringA>& names);

    // ---------------------------------------------------------------------
    // Opening, data paths and rates (SensorVQOpen.cpp, SensorVQData.cpp,
    // SensorVQRates.cpp).

    ERR_CODE Open(ParamExchange& params) override;
    ERR_CODE InitAtOpen(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE errNumber, bool genericInit,
                                    double* specialTimeout) override;
    ERR_CODE DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout) override;
    int32 StartBrowseSensor(ParamExchange& params, UDPSensorBrowser* browser) override;
    ERR_CODE BrowseSensor(UDPSensorBrowser* browser, std::vector<ParamExchange>& results, int32 step) override;
    ERR_CODE SetIPConfig(ParamExchange& params) override;
    // The SA_ entries of a device's SA_SensorInformation text into a finder entry.
    static void CopySensorInformation(const XJStringA& information, ParamExchange& entry);
    ERR_CODE AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout) override;
    ERR_CODE IsTriggerModeActive(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE DisableTriggerMode(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE IsSyncModeActive(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE DisableSyncMode(ParamExchange& params, double* specialTimeout) override;
    int32 NumHWDev() override;
    HWInterface* DataHWDev() override;
    HWInterface* DataHWDevForParams() override;
    void SetHWParam(ParamExchange& params, HWInterface* hwInterface) override;

    // The command that reads the output selection of the active interface.
    virtual ERR_CODE GetOutInfoActualIf(ParamExchange& params, XJStringA* allAnswers, double* specialTimeout);
    // Forgets the output selection (models: their flags); base: nothing.
    virtual void ClearOutputInfo();
    // Recomputes the values per frame from the output selection (models
    // first, then this: the decoder's frame length).
    virtual void CalcTransmittedData();
    ERR_CODE ApplyDataOutInterface(ParamExchange& params, const char* location, const char* nameRS422,
                                   const char* nameEth);
    ERR_CODE EnableDataOutInterface(ParamExchange& answers, XJStringA* allAnswers, double* specialTimeout);
    ERR_CODE DisableDataOutInterface(ParamExchange& answers, XJStringA* allAnswers, double* specialTimeout);
    ERR_CODE EnableHTTPOutput(ParamExchange& answers, XJStringA* allAnswers, double* specialTimeout);
    ERR_CODE GetIPDataTransferMode(ParamExchange& params, int32* modeOut, int32* portOut, XJStringA* allAnswers,
                                   double* specialTimeout);
    ERR_CODE SetIPDataTransferMode(ParamExchange& answers, int32 protocol, int32 port, XJStringA* allAnswers,
                                   double* specialTimeout);
    // Waits for "\r\n->" on the command interface and drops it; false when
    // no time is left.
    bool WaitForPrompt(double* timeout);

    // Receive path (reader thread, under the source interface's data lock).
    bool ProcessReadDataToRingBuffer(const void* data, int32 length, HWInterface* source, double receiveTime) override;
    // Header length; dataLen: payload (> 0), 0 (wait) or minus the bytes to drop.
    virtual int32 InterpretHeader(const uint8* data, int32& dataLen, int32& videoLen, bool& outputChanged);
    // Ethernet output: the bytes the packet whose start m_DataBuf holds
    // still lacks; 0 when its header does not tell (reader thread).
    int32 HeldPacketMissingBytes();
    // Bytes of data consumed; their ring-buffer frames (FF FF FF FF +
    // values) are appended to out, which keeps what it held before.
    virtual int32 PrepareDataForRingBufferEth(RingFrameBatch& out, const uint8* data, int32 len);
    // The model compares the header's output words with its selection
    // (reader thread, under the data lock); true when it changed.
    virtual bool CheckDataOutputChanged(const uint8* header, bool& skipData, bool& fifoOverflow);
    // Video bytes one frame carries (0 without video signals).
    virtual int32 VideoSignalBytesPerFrame();
    ERR_CODE ClearDataHWDevBuffers(bool clearHWDevice) override;
    ERR_CODE CheckDataConvPossible() override;
    bool CheckFrameStart(const uint8* data, int32 count, int32& position) override;
    int32 ExtractRawValue(const uint8* data, int32& position, int32 valueIndex, double& companion) override;
    int32 BytesPerFrameFromSensor() override;
    int32 BytesPerFrameInRingBuffer() override;
    int32 FrameHeaderBytes() override;
    // The flags byte that ends a variable-format frame.
    int32 FrameTrailerBytes() override;
    int32 ValsPerFrameFromSensor() override;
    XJStringA DataConvHint() override;
    int32 ValuesAvailForTransferData() override;
    // Video records sit in the ring buffer between the frames.
    int32 FramesBeforeNextRecord(int32 offset, int32 frames) override;

    // Rates and scaling.
    double CalcDatarate() override;
    virtual double CalcDatarateOfBaudrate(double desired);
    double RealSensorBaudrate(int32 nominalBaudrate) override;
    double FrameTransferTime() override;
    double ScaleRawValue(int32 rawValue, int32 valueIndex, double companion) override;
    double LastValidValue(int32 outputIndex) override;
    double ErrorValue(int32 rawValue, int32 valueIndex, int32 mode) override;
    // The model's scaling of a valid raw value of frame value valueIndex.
    virtual double ScaleOutputValue(int32 rawValue, int32 valueIndex);
    bool FirmwareVersionAtLeast(double version);

    // The variable-format decoder of the models that send that format (owned; null: 3-byte format).
    VariableFormatDecoder* m_VariableDecoder = nullptr;
    // Values per frame the sensor sends (written by the models' CalcTransmittedData).
    std::atomic<int32> m_ValsPerFrameFromSensor{0};
    // Where the unprocessed bytes of m_DataBuf begin (reader thread, data lock).
    int32 m_DataBufHead = 0;

    // --- HTTP transfers over the command channel, the proxy, calibration
    // upload (SensorVQHttp.cpp). The answer of "Get_HTTP" is a run of
    // packets, each confirmed with OK, NOK (send again) or ABORT.
    ERR_CODE ReadHTTPAnswer(ParamExchange& answers, double timeout, int32 retryCount);
    // One packet; content holds the bytes of its size blocks.
    ERR_CODE ReadHTTPPacket(ParamExchange& answers, bool& last, bool& md5Ok, XJBinaryBuffer& content, bool& isHeader,
                            double& timeout);
    // A line of the command interface without its CR LF.
    ERR_CODE ReadLine(ParamExchange& answers, XJStringA& line, double& timeout);
    ERR_CODE ReadPrompt(ParamExchange& answers, double& timeout);
    void AddSensorLogFile(XJLogFileList& logList, bool leaveOwnList) override;
    void RemoveSensorLogFile(XJLogFileList& logList, bool leaveOwnList) override;
    // Stops and frees the proxy (every Open does, and the destructor).
    void ReleaseProxyServer();

    // --- Video signals in the data stream (SensorVQVideo.cpp).
    // Bytes of one "VIDEO" record in the ring buffer.
    int32 VideoRecordLen();
    // The next "VIDEO" record at or after offset within the time-out.
    ERR_CODE FindVideoSignal(int32& offset, double& timeout);
    // The record at the head of the ring buffer into answer parameters.
    ERR_CODE ExtractVideoSignal(ParamExchange& answers, double& timeout);
    ERR_CODE ReadVideoSignal(ParamExchange& answers);
    // (bytes in the data ring buffer - offset) / (its size - 1).
    double RingBufferFillAfter(int32 offset);
    ERR_CODE GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    // Lines that switch the video output of interface (1 RS-422, 2 Ethernet) off.
    ERR_CODE CollectPossibleVideoSignals(ParamExchange& answers, int32 outputInterface, XJStringA& commandText,
                                         double* specialTimeout);
    ERR_CODE GetChartTypeSetting(ParamExchange& answers, XJStringA& commandText, double* specialTimeout);

    // --- Setup-record tables and parameter import (SensorVQSetupTables.cpp).
    // computedNames (may be null) gets the names of the computations read.
    bool AddComputationTable(XJStringA& setupText, double* specialTimeout,
                             std::vector<XJStringA>* computedNames = nullptr);
    // Where the slots are the signals, the computed signals named (may be
    // null) are emptied as well, by name.
    bool AddMasterSignalTable(XJStringA& setupText, double* specialTimeout,
                              const std::vector<XJStringA>* computedNames = nullptr);
    bool AddStatisticSignalTable(XJStringA& setupText, double* specialTimeout,
                                 const std::vector<XJStringA>* computedNames = nullptr);
    const std::vector<XJStringA>& ComputedSignalsToEmpty(const std::vector<XJStringA>* computedNames) const;
    // The parameters that name emptied slot 1, 2 ... in a line of those two.
    void AddSignalSlot(ParamExchange& line, const char* indexName, const char* nameName, int32 slot);
    bool AddMaterialTable_QNV(XJStringA& setupText, double* specialTimeout);
    bool GenInitialMeasureSettingLine(XJStringA& setupText, double* specialTimeout);
    // The lines the table writers above add beside the Set_ commands of Get_ settings.
    bool IsSetupRecordCommand(const XJStringA& command) override;
    // Computation queues of the model (0: none).
    int32 m_ComputationQueues = 0;

protected:
    ERR_CODE RunServiceCommand(const char* location, ParamExchange& local, ParamExchange* errorOut,
                               XJStringA* allAnswers, double* specialTimeout);
    // A missing value of an answer: -15 with the parameter's name.
    ERR_CODE MissingAnswerValue(const char* name);
    bool ReadAnswerInt(ParamExchange& params, const char** cursor, const char* name);
    bool ReadAnswerDouble(ParamExchange& params, const char** cursor, const char* name);
    // One row of the shared answer table (file-local type).
    ERR_CODE InterpretGenericRow(ParamExchange& params, const char** cursor, const void* row);
    // The local interface is serial (alone or behind a network adapter).
    bool IsSerialConnection();
    // After a baud-rate change of the sensor: the port follows.
    ERR_CODE ReapplySerialParams(ParamExchange& params);
    // The index of a name in the model's signal-name table, -1 when absent.
    int32 SignalIndex(const char* name) const;

    // A text copied into the line as it stands: refused (-18) when it holds
    // a control byte; trailing white space goes.
    XJStringA SafeLineText(ParamExchange& params, const char* name, const char* location);
    // A quoted text: refused (-18) when it holds a '"' of its own.
    void AddQuotedParameter(ParamExchange& params, XJStringA& text, const char* name);

    // One resampling flag; -1 on a refused value (error pending), 1 when it changed.
    int ApplyFlag(ParamExchange& params, const XJStringA& location, const char* name, uint32 mask,
                  const char* prefixFormat);

public:
    // Bits of m_ResamplingDevice: RS-422, Ethernet, USB.
    static constexpr uint32 kResampleBits[3] = {1u, 2u, 4u};

    // Members. The reader thread of the data path reads (and for the data
    // output interface writes) them while commands apply answers: each is
    // atomic, or written only under the data interface's lock.

    // Partly received data of the data path (reader thread).
    XJBinaryBuffer m_DataBuf;
    // The frames of the Ethernet data packets of one received block, handed
    // to the ring at once (reader thread).
    RingFrameBatch m_EthFrames;
    std::atomic<int32> m_ResamplingCount{0};
    int32 m_NumHWDev = 1;
    // Text of SA_Softwareversion (caller's thread, under the data lock).
    XJStringA m_FirmwareVersion;
    // On which output interfaces the resampling applies (kResampleBits).
    std::atomic<uint32> m_ResamplingDevice{0};
    // Last value per output (reader thread).
    double m_LastValue[168] = {};
    std::atomic<double> m_MeasRate{0.0};
    // SensorInterface: -1 unknown, 0 none, 1 RS-422, 2 Ethernet, 3 HTTP, 5 USB, 6 analog.
    std::atomic<int32> m_DataOutInterface{-1};
    // 0 Ethernet, 1 EtherCAT.
    std::atomic<int32> m_EthernetMode{0};
    std::atomic<int32> m_TriggerOutput{-1};
    // Set by the models; reported by Get_DrvSetting.
    std::atomic<int32> m_MeasureMode{-1};
    std::atomic<int32> m_SyncMode{-1};
    std::atomic<int32> m_TriggerMode{-1};
    std::atomic<int32> m_ShutterMode{-1};
    // Used by the models' video-signal queries.
    XJStringA m_VideoSignalText;
    // Computation entries per queue, statistic-signal and master-signal slots of the model.
    int32 m_CompEntriesPerQueue = 0;
    int32 m_StatisticSignalSlots = 0;
    int32 m_MasterSignalSlots = 0;
    // The slots are the signals of m_SignalNames, emptied by their index
    // from 0, instead of slots named "1", "2" ...
    bool m_SignalSlotsAreSignals = false;
    std::atomic<bool> m_InVideoFrame{false};
    // The sensor runs its boot loader.
    std::atomic<bool> m_BootloaderActive{false};
    // The HTTP-to-sensor proxy while it runs (owned).
    ProxyServer* m_ProxyServer = nullptr;

protected:
    // The data interface's buffer lock (null without one): the reader
    // converts frames under it, so layouts change only while it is held.
    XJCriticalSection* DataLock();

    // The RS-422 output was switched off for a Set_Baudrate and goes on
    // again when its answer was read (caller's thread, inside the cycle).
    bool m_RestoreRS422Output = false;

    // "Get_Setup" or "Set_Setup" runs (caller's thread, inside the cycle).
    bool m_InSetupRecord = false;
    // Whether the family's Set_SpikeCorrection sends the three numbers also
    // with the correction off (the QNV898x's sends "OFF" alone).
    virtual bool SpikeCorrectionOffSendsNumbers() const { return true; }
    // A record's line that switches the correction off without numbers
    // (the sensor tells none while it is off): true when the line is done
    // (result set), false when it goes on, completed by the numbers the
    // sensor tells now.
    bool ReplaySpikeCorrectionOff(ParamExchange& params, double* specialTimeout, ERR_CODE& result);
    // An empty line or the greeting went unanswered in time: its prompt
    // may still come, ahead of the next command's answer. Cleared by the
    // first answer that is more than a prompt (the sensor answers in order).
    std::atomic<bool> m_LatePromptPossible{false};
    // Ethernet packet counter of the data path; reset with every answer.
    std::atomic<int32> m_PacketCounter{0};
    // The frames and values the pending -26 of the counter tells, for the
    // measurement packets [0] and the data packets [1] (under m_IfLock).
    struct CounterLoss {
        int64 frames = 0;
        int64 values = 0;
    };
    CounterLoss m_CounterLossUntold[2];

    // The model's name tables.
    const char* const* m_SignalNames = nullptr;
    int32 m_SignalNameCount = 0;
    const char* const* m_QueueNames = nullptr;
    int32 m_QueueNameCount = 0;
};
