// SensorLPA (type code 53): the LPA colour sensors. Over TCP/IP the class
// speaks the sensor's REST interface (HTTP/1.1 requests with JSON bodies and
// a session cookie) on the command interface and takes samples from a
// WebSocket or UDP datagrams on a second interface; over RS232 one interface
// carries text command lines and samples.
//
// Threads: the command cycle runs every operation on the caller's thread.
// InterfaceClosed runs on an interface's reader thread and may start the
// reopen thread, which reconnects the WebSocket once.
#pragma once

#include "Src/Core/ZKSensor.h"
#include "Src/Net/WebSocketClient.h"

#include "Base/XJExactTime.h"
#include "Base/XJJson.h"
#include "Base/XJThread.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class SensorLPA : public ZKSensor {
public:
    enum RemoteDataProtocol : int32 { Unknown = -1, WebSocket = 0, UDPBinary = 2 };

    static constexpr int32 kTypeCode = 53;
    // Added to the type code while a command is looked up.
    static constexpr uint32 kHttpVariant = 0x10000000u;
    static constexpr uint32 kSerialVariant = 0x20000000u;
    static constexpr int32 kBrowseSteps = 40;

    // Command codes the class switches on.
    enum Code : SCmd_t {
        cLogin = 7,
        cGetDevice = 32,
        cGetDeviceConnection = 34,
        cGetCurrentFirmware = 52,
        cSetKeypad = 80,
        cGetKeypad = 81,
        cSetBinaryEmitter = 103,
        cGetBinaryEmitter = 104,
        cGetSensorCapabilities = 128,
        cGetSensorColorSpaceList = 144,
        cGetSensorColorSpace = 145,
        cGetDetectionProfileList = 176,
        cDeleteDetectionProfileList = 177,
        cDeleteDetectionProfile = 181,
        cSelectDetectionProfile = 186,
        cGetSensorMatcherList = 192,
        cGetSensorSample = 209,
        cGetSettings = 225,
        cOpenDataSocket = 253,
        cGetDrvSetting = 254,
        cGetSensorMatcherIDList = 255,
        cSetAutoAfterSensorCommand = 265,
        cGetAutoAfterSensorCommand = 266,
        cSerialOffset = 4096,
        cGetInfoSerial = 4129,
        cStartStreamSerial = 4306,
        cAbortStreamSerial = 4307,
        cEmptyCommandSerial = 4308,
    };

    struct FirmwareVersion {
        int32 major = 0;
        int32 minor = 0;
        int32 patch = 0;
        bool newScaling = true;
    };

    struct MatcherID {
        XJStringA uuid;
        int32 id = 0;
        int32 seen = 0;
    };

    explicit SensorLPA(XJLogFileList& parentLogs);
    ~SensorLPA() override;

    // Virtual operations.
    bool SpecialClassFlag() override;
    int32 SensorType() override;
    int32 NumHWDev() override;
    HWInterface* DataHWDev() override;
    HWInterface* DataHWDevForParams() override;
    void SetHWParam(ParamExchange& params, HWInterface* hwInterface) override;
    ERR_CODE InitAtOpen(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE LogSensorInformation(XJStringA& text) override;
    ERR_CODE InitAfterOpen(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE InitBeforeSensorCommand(ParamExchange& params, SCmd_t cmdIdx) override;
    ERR_CODE InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE warning, bool genericInit,
                                    double* completeTimeout) override;
    ERR_CODE DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout) override;
    int32 StartBrowseSensor(ParamExchange& params, UDPSensorBrowser* browser) override;
    ERR_CODE BrowseSensor(UDPSensorBrowser* browser, std::vector<ParamExchange>& results, int32 step) override;
    ERR_CODE SetIPConfig(ParamExchange& params) override;
    ERR_CODE ErrorValueText(ParamExchange& params) override;
    int32 BytesPerFrameFromSensor() override;
    int32 BytesPerFrameInRingBuffer() override;
    bool CheckFrameStart(const uint8* data, int32 count, int32& position) override;
    ERR_CODE CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout) override;
    ERR_CODE AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout) override;
    SCmd_t FindSensorCmd(ParamExchange& params, XJStringA* cmdStr) override;
    ERR_CODE IsTriggerModeActive(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE DisableTriggerMode(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    // A request that met the connection the sensor was closing goes once
    // more over a new connection.
    ERR_CODE SendDone(ParamExchange& params, int32 sendResult) override;
    // Serial: the line brings the answer from here on; before, its bytes
    // are samples.
    ERR_CODE PrepareSending(ParamExchange& params, SCmd_t cmdIdx) override;
    ERR_CODE ReadAnswer(ParamExchange& params) override;
    // Serial: the samples behind a stream start's answer and those a command
    // held go to the ring buffer.
    ERR_CODE ReadAnswerDone(ParamExchange& params, SCmd_t cmdIdx) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    ERR_CODE ClearDataHWDevBuffers(bool clearHWDevice) override;
    // Also hands on samples a command held, should its answer never end.
    ERR_CODE CheckDataConvPossible() override;
    void InterfaceClosed(HWInterface* source) override;
    ERR_CODE Open(ParamExchange& params) override;
    ERR_CODE Close() override;

    // The sample stream (reader thread) and its values in the ring buffer.
    bool ProcessReadDataToRingBuffer(const void* data, int32 length, HWInterface* source, double receiveTime) override;
    int32 MaxValuesPerFrame() override;
    int32 ValsPerFrameFromSensor() override;
    int32 ValsPerFrameInRingBuffer() override;
    int32 FrameHeaderBytes() override;
    int32 ValueOutputIndex(int32 valueIndex) override;
    int32 ExtractRawValue(const uint8* data, int32& position, int32 valueIndex, double& companion) override;
    double ScaleRawValue(int32 rawValue, int32 valueIndex, double companion) override;
    bool IsRawErrorValue(int32 rawValue, int32 valueIndex) override;
    double RawToScaled(int32 rawValue, int32 outputIndex) override;
    double ErrorValue(int32 rawValue, int32 valueIndex, int32 mode) override;
    double LastValidValue(int32 outputIndex) override;
    int32 SensorTimestampKind() override;
    void ExtractSensorTimestamp(int32 valueIndex, int32 rawValue) override;
    double SensorTimestampPeriod() override;
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    // The samples a second the driver knows its stream to have: the
    // frequency a serial stream was started with, or the binary emitter's
    // period on UDP; 0 where the sensor's own rate is unknown.
    double CalcSamplerate() override;

    // Connection.
    ERR_CODE DetectBinaryModeSerial(double* specialTimeout);
    ERR_CODE DetectBinaryModeEthernet(double* specialTimeout);
    XJStringA DetectPeerAddress();
    void ReopenWebSocket();
    static void ReopenWebSocketThread(void* sensor, volatile XJThreadState* state);
    // The steps of ReopenWebSocket; true once the WebSocket is open again,
    // else failure tells why not.
    bool ReconnectWebSocket(HWInterface& data, XJStringA& failure);
    // The failed step's error, taken off the interface: its text without
    // the code in front.
    XJStringA TakeReopenFailure(HWInterface& data);
    // The data link is lost as any family's: -7 with the reason on every
    // data call and command until Close.
    void DataLinkLost(HWInterface* data, const XJStringA& reason);
    // -26 for the next data call: the link was down that long, until the
    // reopen brought it back or (byCommand) Open_DataSocket replaced it.
    void TellOutage(double downMs, bool byCommand = false);
    // The outages no data call has told yet, in one text.
    XJStringA TakeUncountedLoss() override;
    // Waits for the thread's end, however long its step takes: it works on
    // the interfaces, so it is never left to finish on its own.
    void JoinReopenThread(XJThread& thread);
    // Close and Open_DataSocket replace the data link a reopen works on: a
    // running one ends first, and none starts until AllowReopen. The phase
    // the ended attempt had reached (kReopenNone: none was under way, or it
    // had done all it does). AllowReopen: whether the data interface closed
    // unexpectedly meanwhile (a loss no reopen was started for).
    enum ReopenPhase : int32;
    ReopenPhase EndReopen();
    bool AllowReopen();
    bool IsBinaryStreamActive() const;
    ERR_CODE UpdateSensorMatcherIDList(ParamExchange& params);
    ERR_CODE OpenDataSocket(ParamExchange& params, double* specialTimeout);

    // One sample as the ring buffer takes it: the marker and the values.
    struct SampleRecord {
        static constexpr int32 kMaxBytes = 8 + 18 * 8;
        uint8 bytes[kMaxBytes];
        int32 used = 8;
        SampleRecord() { std::memset(bytes, 0xFF, 8); }
        void Add(double value)
        {
            if (used + 8 <= kMaxBytes) {
                std::memcpy(bytes + used, &value, 8);
                used += 8;
            }
        }
    };
    static constexpr int32 kBinaryFrameBytes = 30;
    // The 18-bit ms counter of binary frames runs through 2^18 values.
    static constexpr double kBinaryTimestampPeriod = 262144.0;
    // Each reads m_DataBuf from m_DataBufStart on and moves it past what
    // it consumed; ProcessReadDataToRingBuffer compacts once per block.
    bool MoveBinaryDataToRingbuffer(HWInterface* source, double receiveTime);
    bool MoveJSONDataToRingbuffer(HWInterface* source, double receiveTime, bool& noFurtherSample);
    // Consumes count bytes of m_DataBuf, keeping what the JSON search knows
    // about the bytes behind them.
    void DropJsonBytes(int32 count);
    void ResetJsonScan();
    void ReportJsonBytesLost(const char* location, int32 count);
    // Bytes skipped to find the next sample, told by the next data call
    // together with any not told yet.
    void ReportSyncLost(const char* location, int32 bytes);
    // A JSON sample is a few hundred bytes; a line that holds none in this
    // many is noise (a wrong baud rate, say), not a sample still arriving.
    static constexpr int32 kJsonSampleLimit = 65536;
    // held: the replies to control frames go there, not out (see
    // WebSocketClient::NextMessage).
    bool MoveWebSocketDataToRingbuffer(const void* data, int32 length, HWInterface* source, double receiveTime,
                                       WebSocketClient::Replies* held = nullptr);
    // The serial samples (binary frames or JSON) of m_DataBuf: to the ring
    // buffer, or held while a command runs. Buffer-write lock held.
    bool ParseSerialData(HWInterface* source, double receiveTime);
    bool ParseSerialJson(HWInterface* source, double receiveTime);
    bool StoreOrHoldSamples(HWInterface* source, double receiveTime, const char* location, const char* kind);
    bool FlushHeldSamples(HWInterface* source);
    // Buffer-write lock held: the samples an answer left in the ring
    // buffer behind it (raw: they came while the answer was awaited).
    void TakeSamplesBehindAnswer(HWInterface& hw);
    // The stream's bytes an abort's answer came behind; a sample it cut off
    // counts as the command's loss.
    void HandOnStreamInFront(HWInterface& hw, const std::string& bytes);
    void DropHeldSamples();
    void ConvertSample(SampleRecord& record, const uint8* bytes, int32 start);
    // The samples of a block go to the ring buffer together: one hand-over
    // per block, not per sample. False (and the log line of kind) when the
    // ring buffer refused them.
    void QueueSample(const SampleRecord& record);
    bool FlushSamples(HWInterface* source, double receiveTime, const char* location, const char* kind);
    // Throws json::Exception for a missing or mistyped required member.
    void DecodeSampleJson(SampleRecord& record, const json::UnknownElement& sample);
    // 0 for a UUID not in the list; nextFree: the highest ID plus 1.
    int32 MatcherIDFromUUID(const std::string& uuid, int32* nextFree = nullptr);
    double ScaledErrorValue(int32 rawValue);

    // Building.
    ERR_CODE BuildCommandHTTP(ParamExchange& params, XJBinaryBuffer& command);
    ERR_CODE BuildCommandRS232(ParamExchange& params, XJBinaryBuffer& command);
    void BuildHTTPHeaders(std::string& tail, const std::string& body, const char* boundary);
    int32 ParametersToNumberArray(ParamExchange& params, json::Array& array, int32 count, const char* prefix);
    int32 LinesToStringArray(json::Array& array, const XJStringA& text);

    // Answers.
    ERR_CODE ReadAnswerHTTP(ParamExchange& params);
    // Reopens the command connection and sends SP_CmdStr again; the send result.
    int32 ResendOnNewConnection(ParamExchange& params);
    ERR_CODE ReadAnswerRS232(ParamExchange& params);
    ERR_CODE ApplyColorSpaceAxis(ParamExchange& params, const char* prefix);
    // SA_PeriodTime of a binary emitter answer, when it has one.
    ERR_CODE ApplyEmitterPeriod(ParamExchange& params);
    // A whole "major.minor.patch" text sets m_CurrentFirmware; false changes nothing.
    bool ParseFirmwareVersion(const XJStringA& text);

    // The cookie value in the answer, or false when the answer sets none (or
    // one that is not a plain token).
    static bool ExtractSessionCookie(const char* answer, int length, std::string& cookie);
    // text with the session cookie value and JSON "password" values masked.
    static std::string MaskSecrets(const std::string& text);

    // Members.
    std::atomic<int32> m_RemoteDataProtocol{Unknown};
    double m_ColorRanges[3][2];
    XJStringA m_AxisLabels[3];
    int32 m_CurrentColorSpace = -1;
    FirmwareVersion m_CurrentFirmware;
    int32 m_AddressFamily = 0;
    int32 m_UDPReceivePort = 0;
    XJStringA m_RemoteAddr;
    XJStringA m_SessionCookie;
    XJStringA m_AutoAfterSensorCommand;
    // Received bytes not yet made into samples (reader thread, under the
    // data interface's buffer-write lock); consumed from m_DataBufStart.
    XJBinaryBuffer m_DataBuf;
    int32 m_DataBufStart = 0;
    // Bytes from m_DataBufStart on that hold no "data" key, and no NUL,
    // as far as the JSON search has looked.
    int32 m_JsonNoKeyBytes = 0;
    int32 m_JsonNoNulBytes = 0;
    // Samples of the block being processed (reader thread, same lock).
    std::vector<uint8> m_SampleBatch;
    // Whether sample lines are logged, asked once per block.
    bool m_TraceSamples = false;
    // The value ExtractRawValue read last, for ExtractSensorTimestamp
    // (the conversion's thread).
    double m_ExtractedValue = 0.0;
    std::unique_ptr<WebSocketClient> m_WebSocket;
    std::unique_ptr<XJThread> m_ReopenThread;
    // Guards the thread object and the attempt's phase and loss flag.
    std::mutex m_ReopenLock;
    // Set while Close frees the interfaces or Open_DataSocket replaces the
    // data link: no reopen thread may start then, and a running one stops
    // at its next step without reporting.
    std::atomic<bool> m_ReopenBlocked{false};
    // Where the attempt stands: replacing the connection (a close seen now
    // is the old one's), opening the WebSocket on the new one, or failed
    // (reported; the connection it left is not reopened again).
    enum ReopenPhase : int32 { kReopenNone, kReopenReplacing, kReopenHandshake, kReopenFailed };
    ReopenPhase m_ReopenPhase = kReopenNone;
    // The new connection closed while its WebSocket was being opened.
    bool m_ReopenLost = false;
    // The data interface closed unexpectedly while reopens were blocked.
    bool m_ClosedWhileBlocked = false;
    // Runs from the unexpected close on (under m_ReopenLock): how long the
    // link was down when the reopen succeeds.
    XJExactTimeDiff m_LinkDown;
    // The text of a link the reopen could not bring back; the core's loss
    // points to it until Close, so it is written only while no loss is set.
    XJStringA m_ReopenFailureText;
    // The outages the next data call tells (under m_IfLock).
    int32 m_OutagesUntold = 0;
    double m_OutageMsUntold = 0.0;
    // Those of them that Open_DataSocket ended.
    int32 m_ReplacedOutagesUntold = 0;
    // The unreadable samples the pending -26 tells (under m_IfLock).
    int64 m_UnreadableUntold = 0;
    // The skipped bytes the pending "Synchronization lost" tells (under m_IfLock).
    int64 m_SyncLostUntold = 0;
    std::vector<MatcherID> m_MatcherIDs;
    double m_LastValidValues[18];
    int32 m_NumHWDev = 1;
    int32 m_PinCount = -1;
    std::atomic<bool> m_BinaryModeActive{false};
    bool m_TriggerActive = false;
    uint32 m_CommandVariant = 0;
    bool m_SerialStreamRunning = false;
    // The frequency the running serial stream was asked for (0: its own).
    double m_SerialStreamFrequency = 0.0;
    // The binary emitter's period in s from its last answer (0: unknown).
    double m_EmitterPeriod = 0.0;
    // Serial: set from a command's send until its answer is read;
    // meanwhile received bytes go raw to the ring buffer for the answer
    // reader. Written under the data interface's buffer-write lock.
    std::atomic<bool> m_SerialAnswerPending{false};
    // Samples made while a command runs wait here (the command's clear and
    // its answer come first); under the buffer-write lock. frameBytes: the
    // frame size they were made for.
    struct HeldSamples {
        std::vector<uint8> bytes;
        double receiveTime;
        int32 frameBytes;
    };
    std::vector<HeldSamples> m_HeldSamples;
    std::atomic<bool> m_HaveHeldSamples{false};
    // Set while the abort before another command runs: what it hands on
    // waits for that command's answer too.
    std::atomic<bool> m_KeepHeldSamples{false};
    // The last Get_SensorSample answered null.
    bool m_SampleMissing = false;

private:
    ERR_CODE InterpretData(ParamExchange& params, SCmd_t code, const json::UnknownElement& data);
    void SetJson(ParamExchange& params, const char* name, int32 type, const json::UnknownElement& element,
                 const char* member = nullptr);
};

// The body of an answer (see the class's answer reading).
const char* FindAnswerBody(ZKSensor& sensor, const char* text, int32& length, const char* command);
// Sets a parameter from a JSON element: type 1 int32 (truncated, clamped),
// 3 double, 4 string; a missing member or another JSON type sets nothing.
void SetParameterFromJson(ParamExchange& params, const char* name, int32 type, const json::UnknownElement& element,
                          const char* member = nullptr);
// Writes bit i of bits as element i, for i below count (at most 32).
bool BitsToBoolArray(json::Array& array, uint32 count, int32 bits);
// The JSON text of an element (compact).
std::string JsonToText(const json::UnknownElement& element);

// The answer data of one command into SA_ parameters, one row per code.
struct LpaAnswer;
// A member of the data (null: the data itself) as a parameter of a type of
// lpa::Required; a missing optional one is skipped.
struct LpaCopiedMember {
    const char* name;
    int32 type;
    const char* member;
    bool required = true;
};
struct LpaAnswerRow {
    SCmd_t code;
    const char* name;
    ERR_CODE (*interpret)(LpaAnswer& answer);
    // The members the row copies, for the rows that only copy members.
    LpaCopiedMember members[3] = {};
    // For the rows that only run one interpreter: it, on the data under
    // prefix, or with a list member on each of its elements under the
    // numbered prefix, the count as entries.
    void (*object)(ParamExchange& params, const json::UnknownElement& element, const std::string& prefix) = nullptr;
    const char* prefix = nullptr;
    const char* list = nullptr;
    const char* entries = nullptr;
    // For the rows that only run one interpreter that leaves its error on
    // the sensor: it, on the data under prefix; step names it in the error.
    int32 (*checked)(ZKSensor& sensor, ParamExchange& params, const json::UnknownElement& element,
                     const std::string& prefix) = nullptr;
    const char* step = nullptr;
};
extern const LpaAnswerRow kLpaAnswerRows[];
extern const size_t kLpaAnswerRowCount;
// The row of code; null for a code whose answer sets nothing.
const LpaAnswerRow* FindLpaAnswerRow(SCmd_t code);
// The answer data of code through its row; json::Exception for a required
// member the data lacks.
ERR_CODE InterpretLpaAnswer(SensorLPA& sensor, ParamExchange& params, SCmd_t code, const json::UnknownElement& data);
// Percent-encodes a path segment or query component (RFC 3986 unreserved
// characters stay).
std::string PercentEncode(const std::string& text);
