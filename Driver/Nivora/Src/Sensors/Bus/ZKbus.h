// A sensor on the maker's RS-485 sensor bus. The driver is the bus master:
// every command is one or more telegram exchanges (FDL status and ident, set
// address, DP-V1 reads and writes of the sensor's data blocks, data
// exchange), and most commands are answered inside the driver from the data
// blocks, which a block store caches by index and page. Measure blocks
// become ring-buffer frames of the second (generic) interface: a marker,
// the values, state and counter.
//
// Threads: commands run on the caller's thread inside the core's command
// cycle; each telegram exchange holds the command interface's exchange lock
// (its m_DeviceReadLock) from PrepareSending to ReadAnswerDone. The serial
// driver's read thread calls DataReceived and ExpectsMoreAnswerData; what
// they share with the caller (continuous-sending state, the Data_Exch answer
// gathered, the last command index, the stream's pending byte count) is
// atomic or guarded by m_StreamLock.
//
// Lock order: the command interface's command-channel lock, the exchange
// lock, m_StreamLock, m_StreamAckLock (held over an E5h write), then the ring
// buffer's own locks.
#pragma once

#include "Base/XJRingBuffer.h"
#include "Src/Core/ZKSensor.h"
#include "Src/Sensors/Bus/Blocks/Block.h"
#include "Src/Sensors/Bus/ConfigParameter.h"

#include <atomic>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class BootloaderBlock;
class CableBlock;
class ConfDescrBlock;
class ConfParamBlock;
class ControlBlock;
class DiagnosticBlock;
class ElecFixBlock;
class ElecLiveBlock;
class EntryListBlock;
class FunctionBlock;
class IdentityBlock;
class ManageBlock;
class PasswordBlock;
class SensorBlock;
class UserLevelBlock;
class ValueConfBlock;

// Command indexes of the bus command table.
namespace ZKbusCmd {
constexpr SCmd_t ReadAllBlocks = 1;
constexpr SCmd_t SetSamplerate = 2;
constexpr SCmd_t GetSamplerate = 3;
constexpr SCmd_t SetAveraging = 4;
constexpr SCmd_t GetAveraging = 5;
constexpr SCmd_t SetTrigger = 6;
constexpr SCmd_t GetTrigger = 7;
constexpr SCmd_t GetControllerInfo = 8;
constexpr SCmd_t GetSensorInfo = 9;
constexpr SCmd_t GetChannelInfo = 10;
constexpr SCmd_t GetChannelInfos = 11;
constexpr SCmd_t SetRange = 12;
constexpr SCmd_t SetBaudrate = 13;
constexpr SCmd_t GetBaudrate = 14;
constexpr SCmd_t GetMeasure = 15;
constexpr SCmd_t SetSensorAddress = 16;
constexpr SCmd_t GetElecFixParams = 17;
constexpr SCmd_t GetFunctionParams = 18;
constexpr SCmd_t InitDaisyChain = 19;
constexpr SCmd_t TestBaudrate = 20;
constexpr SCmd_t GetDiagnosticInfo = 21;
constexpr SCmd_t Logout = 22;
constexpr SCmd_t Login = 23;
constexpr SCmd_t GetUserLevel = 24;
constexpr SCmd_t SetPassword = 25;
constexpr SCmd_t GetConfigDescription = 26;
constexpr SCmd_t SetConfigParameter = 27;
constexpr SCmd_t GetConfigParameter = 28;
constexpr SCmd_t SetConfigDescription = 29;
constexpr SCmd_t GetAlternateMeasure = 30;
constexpr SCmd_t SetContinuousMode = 32;
constexpr SCmd_t GetContinuousMode = 33;
constexpr SCmd_t FDL_Status = 257;
constexpr SCmd_t Set_RS485Address = 258;
constexpr SCmd_t DPV1_Read = 259;
constexpr SCmd_t DPV1_Write = 260;
constexpr SCmd_t Data_Exch = 261;
constexpr SCmd_t FDL_Ident = 262;
constexpr SCmd_t Set_DaisyChainAddress = 263;
constexpr SCmd_t DPV1_ReadPage = 264;
constexpr SCmd_t DPV1_WritePage = 265;
constexpr SCmd_t ProcessFunction = 266;
constexpr SCmd_t CodeBurn = 267;
constexpr SCmd_t StartCodeRead = 268;
constexpr SCmd_t CodeRead = 269;
constexpr SCmd_t GetFirmwareVersion = 980;

constexpr bool IsTelegram(SCmd_t index)
{
    return index >= FDL_Status && index <= DPV1_WritePage;
}
}  // namespace ZKbusCmd

class ZKbus : public ZKSensor {
public:
    static constexpr int32 kTypeSensorOnZKbus = 43;
    static constexpr int32 kTypeKH0486 = 40;
    // Values per frame a measure block describes at most; state and counter follow.
    static constexpr int32 kMaxMeasValues = 32;
    static constexpr int32 kStateOutputIndex = 32;
    static constexpr int32 kCounterOutputIndex = 33;
    static constexpr double kDefaultAnswerTimeout = 400.0;

    // Continuous sending: -1 not determined yet, 0 not supported, 1 supported
    // and off, 2 running.
    enum ContinuousState : int32 {
        ContinuousUnknown = -1,
        ContinuousNotSupported = 0,
        ContinuousIdle = 1,
        ContinuousRunning = 2,
    };
    // How a sensor block is obtained.
    enum class ReadMode : uint8 { OnlyInternal = 0, IfNotAvailable = 1, Always = 2 };

    struct ContinuousSending {
        std::atomic<bool> acknowledge{false};
        std::atomic<int32> state{ContinuousUnknown};
        // Set from the enabling write until the state is 2: the stream's
        // first telegrams may come right behind the write's answer.
        std::atomic<bool> starting{false};
        // Guarded by m_StreamLock: the Data_Exch request the stream answers
        // (empty: none) and the bytes of telegrams acknowledged, not yet taken.
        std::vector<uint8> referenceRequest;
        int32 pendingBytes = 0;
    };

    explicit ZKbus(XJLogFileList& parentLogs);
    ~ZKbus() override;

    // ---------------------------------------------------------------------
    // Operations of the sensor core.

    bool IsInterfaceSupported(int32 interfaceType) override;
    // The command interface is the serial port; interface 1, the data
    // interface that takes the frames of the measure blocks, is generic.
    int32 HWInterfaceType(int32 interfaceNumber) override;
    int32 NumHWDev() override;
    HWInterface* DataHWDev() override;
    HWInterface* DataHWDevForParams() override;
    void SetHWParam(ParamExchange& params, HWInterface* hwInterface) override;
    ERR_CODE LogSensorInformation(XJStringA& text) override;
    double CalcDatarate() override;
    bool AcceptReceivedData(const void* data, size_t length) override;
    void DataReceived(const void* data, size_t length, double receiveTime, ErrorMsg& err) override;
    ERR_CODE GetSensorStateDescription(ParamExchange& params) override;
    int32 MaxValuesPerFrame() override;
    int32 MaxOutputIndex() override;
    int32 ValueOutputIndex(int32 valueIndex) override;
    double ScaleRawValue(int32 rawValue, int32 valueIndex, double companion) override;
    // ScaleRawValue's arithmetic as a plan where the raw value alone carries
    // it (not the 64-bit and floating-point formats, nor a value without its
    // sensor block).
    bool PlanValueScale(int32 valueIndex, ValueScalePlan& plan) override;
    // While every value is an int32 or uint32 (the state and counter are
    // 32 bits in a frame already).
    bool FramesOfWords32() override;
    bool CheckFrameStart(const uint8* data, int32 count, int32& position) override;
    int32 ExtractRawValue(const uint8* data, int32& position, int32 valueIndex, double& companion) override;
    int32 BytesPerFrameFromSensor() override;
    int32 BytesPerFrameInRingBuffer() override;
    int32 ValsPerFrameFromSensor() override;
    int32 ValsPerFrameInRingBuffer() override;
    int32 FrameHeaderBytes() override;
    ERR_CODE CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout) override;
    ERR_CODE AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout) override;
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    ERR_CODE IsTriggerModeActive(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE DisableTriggerMode(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE PrepareSending(ParamExchange& params, SCmd_t cmdIdx) override;
    ERR_CODE ReadAnswer(ParamExchange& params) override;
    ERR_CODE ReadAnswerDone(ParamExchange& params, SCmd_t cmdIdx) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    ERR_CODE CheckDataConvPossible() override;
    // The next measure block counts its frames from itself.
    ERR_CODE ClearDataHWDevBuffers(bool clearHWDevice) override;
    bool ExpectsMoreAnswerData(const void* data, size_t length) override;
    ERR_CODE Open(ParamExchange& params) override;

    // New operations of the bus sensors (Get_SensorInfo, Set_Range).
    virtual ERR_CODE GetSensorInfo(ParamExchange& params, double* specialTimeout);
    virtual ERR_CODE SetRangeCommand(ParamExchange& params, double* specialTimeout);

    // ---------------------------------------------------------------------
    // Telegram layer.

    // The Data_Exch request from sa to da.
    static void BuildDataExchRequest(std::vector<uint8>& out, uint8 da, uint8 sa);
    // The answer against the request in SP_CmdStr: the command's index, and
    // where the data it hands on lie in answer.
    ERR_CODE CheckValidAnswer(const XJBinaryBuffer& answer, ParamExchange& params, SCmd_t* cmdIndex, const uint8** data,
                              int32* dataLength);

    // ---------------------------------------------------------------------
    // Block store: key = page x 256 + index.

    // The cached block, or with create a fresh one of the index's class.
    Block* FindBlock(uint8 blockIdx, uint8 pageNo, bool create);
    template <class T>
    T* FindBlockOf(uint8 blockIdx, uint8 pageNo)
    {
        return dynamic_cast<T*>(FindBlock(blockIdx, pageNo, false));
    }
    void DeleteBlock(uint8 blockIdx, uint8 pageNo);
    // Empties the store and everything derived from it.
    void ClearBlocks();

    // ---------------------------------------------------------------------
    // Block reading and writing (one telegram exchange each).

    ERR_CODE ReadFixBlockData(ParamExchange& errorOut, Block* block, uint8 blockIdx, Block::Position pos, uint8 pageNo,
                              double* specialTimeout);
    ERR_CODE ReadVarBlockData(ParamExchange& errorOut, uint8 blockIdx, uint8 length, uint8 offset, uint8 pageNo,
                              XJBinaryBuffer& blockData, double* specialTimeout);
    // hideData: the bytes never reach a log (password block).
    ERR_CODE WriteFixBlockData(ParamExchange& errorOut, Block* block, uint8 blockIdx, Block::Position pos, uint8 pageNo,
                               double* specialTimeout, bool hideData = false);
    ERR_CODE WriteVarBlockData(ParamExchange& errorOut, uint8 blockIdx, uint8 length, uint8 offset, uint8 pageNo,
                               const XJBinaryBuffer& data, double* specialTimeout);
    ERR_CODE WriteVarBlockData(ParamExchange& errorOut, Block* block, uint8 blockIdx, Block::Position pos, uint8 pageNo,
                               double* specialTimeout);

    // Readers: the block, or null with the sensor error set.
    ManageBlock* ReadManageBlock(ParamExchange& errorOut, double* specialTimeout);
    BootloaderBlock* ReadBootloaderBlock(ParamExchange& errorOut, uint8 bootloaderIdx, double* specialTimeout);
    SensorBlock* ReadSensorBlock(ParamExchange& errorOut, uint8 sensorIdx, uint8 pageNo, double* specialTimeout);
    CableBlock* ReadCableBlock(ParamExchange& errorOut, uint8 cableIdx, uint8 pageNo, double* specialTimeout);
    ElecFixBlock* ReadElecFixBlock(ParamExchange& errorOut, double* specialTimeout);
    ElecLiveBlock* ReadElecLiveBlock(ParamExchange& errorOut, double* specialTimeout);
    ValueConfBlock* ReadValueConfBlock(ParamExchange& errorOut, uint8 valueConfIdx, uint8 pageNo,
                                       double* specialTimeout);
    FunctionBlock* ReadFunctionBlock(ParamExchange& errorOut, double* specialTimeout);
    ControlBlock* ReadControlBlock(ParamExchange& errorOut, double* specialTimeout);
    DiagnosticBlock* ReadDiagnosticBlock(ParamExchange& errorOut, uint8 blockIdx, uint8 pageNo, double* specialTimeout);
    UserLevelBlock* ReadUserLevelBlock(ParamExchange& errorOut, double* specialTimeout);
    PasswordBlock* ReadPasswordBlock(ParamExchange& errorOut, double* specialTimeout);
    ConfDescrBlock* ReadConfDescrBlock(ParamExchange& errorOut, uint8 confDescrIdx, uint8 pageNo,
                                       double* specialTimeout);
    ConfParamBlock* ReadConfParamBlock(ParamExchange& errorOut, uint8 confParamIdx, uint8 pageNo,
                                       double* specialTimeout);

    ERR_CODE ReadSensorBlockAllPages(ParamExchange& errorOut, uint8 sensorIdx, double* specialTimeout);
    ERR_CODE ReadCableBlockAllPages(ParamExchange& errorOut, uint8 cableIdx, double* specialTimeout);
    ERR_CODE ReadConfDescrBlockAllPages(ParamExchange& errorOut, uint8 confDescrIdx, bool useCached,
                                        double* specialTimeout);
    ERR_CODE ReadConfParamBlockAllPages(ParamExchange& errorOut, uint8 confParamIdx, bool useCached,
                                        double* specialTimeout);
    ERR_CODE ReadDiagnosticBlockAllPages(ParamExchange& errorOut, double* specialTimeout);

    // The supported block indices, held by the ManageBlock (or, in the
    // bootloader, by BootloaderBlock 0xF2); valid while that block is cached.
    ERR_CODE SupportedBlocks(ParamExchange& errorOut, const std::vector<uint8>*& list, double* specialTimeout);
    // 0 when listed, -25 without a message when not, or the list's error.
    ERR_CODE CheckBlockSupported(ParamExchange& params, uint8 blockIdx, double* specialTimeout);
    // action: PasswordBlock::Action.
    ERR_CODE WritePasswordBlock(ParamExchange& paramIn, uint8 action, double* specialTimeout);
    // One measure block by Data_Exch, into the ring buffer.
    ERR_CODE ReadMeasBlock(ParamExchange& paramOut, double* specialTimeout);
    // An alternate measure block 0x81-0x8F as text lines.
    ERR_CODE ReadMeasBlock(ParamExchange& errorOut, uint8 alternateIdx, XJStringA& text, double* specialTimeout);
    // A measure block checked against the value configuration and written to
    // the data interface's ring buffer as frames; params (may be null) get
    // state, counter and frame count. timestamp: when the block came (ms);
    // polledAt: when its poll went out, NaN for a block nobody polled (streamed).
    ERR_CODE ProcessDataExchBlock(ParamExchange* params, const uint8* block, int32 length, double timestamp,
                                  double polledAt = std::numeric_limits<double>::quiet_NaN());

    // 1-6 for the single bits 1, 2, 4, 8, 16, 32 (averaging types, trigger
    // modes), else 0.
    static int32 BitToIndex(uint32 bit);
    // The bit of an averaging type or trigger mode 1-6, 0 for 0, 0xFFFF
    // (never supported) for anything else.
    static uint32 IndexToBit(int32 index);

    // Measure-block frames: per frame the marker FFFFFFFFh, the values, state
    // and counter (as int32 each when present); values = the bytes behind
    // the header.
    void BuildRingBufferFrames(std::vector<uint8>& out, const uint8* values, int32 frames, uint32 state,
                               uint32 counter);
    // The next streamed telegram from the command interface's buffer: 1 and
    // the measure block when it is a data answer to the stream's request, 2
    // for a telegram that is none (dropped), 0 when no whole telegram waits.
    int32 TakeStreamTelegram(std::vector<uint8>& block, double& timestamp);

    // ---------------------------------------------------------------------
    // Command handlers.

    ERR_CODE ReadAllBlocks(ParamExchange& params, double* specialTimeout);
    ERR_CODE ReadAllConfDescrBlocks(ParamExchange& params, bool useCached, double* specialTimeout);
    ERR_CODE ReadAllConfParamBlocks(ParamExchange& params, bool useCached, double* specialTimeout);
    ERR_CODE InitDaisyChain(ParamExchange& params, double* specialTimeout);
    ERR_CODE LogoutCommand(ParamExchange& params, double* specialTimeout);
    ERR_CODE LoginCommand(ParamExchange& params, double* specialTimeout);
    ERR_CODE SetPasswordCommand(ParamExchange& params, double* specialTimeout);
    // Waits on the function codes that ask the master to wait; removes SA_FunctionCode.
    ERR_CODE ProcessFunctionCodes(ParamExchange& params, double* specialTimeout);
    // Workers of the two virtual operations, and the address telegram.
    ERR_CODE GetSensorInfo(ParamExchange& params, uint8 sensorIdx, uint8 pageNo, ReadMode mode, double* specialTimeout);
    ERR_CODE SetRange(ParamExchange& params, uint8 sensorIdx, uint8 pageNo, double range, double* specialTimeout);
    ERR_CODE SetRS485Address(ParamExchange& params, int32 address, double* specialTimeout);

    // Information and measurement queries.
    ERR_CODE GetControllerInfo(ParamExchange& params, double* specialTimeout);
    ERR_CODE GetFirmwareVersion(ParamExchange& params, double* specialTimeout);
    ERR_CODE GetSensorInfoCommand(ParamExchange& params, double* specialTimeout);
    ERR_CODE GetChannelInfo(ParamExchange& params, double* specialTimeout);
    ERR_CODE GetChannelInfos(ParamExchange& params, double* specialTimeout);
    ERR_CODE GetBaudrate(ParamExchange& params, double* specialTimeout);
    ERR_CODE GetSampleTime(ParamExchange& params, double* specialTimeout);
    ERR_CODE GetFilterType(ParamExchange& params, double* specialTimeout);
    ERR_CODE GetTrigger(ParamExchange& params, double* specialTimeout);
    ERR_CODE GetElecFixParams(ParamExchange& params, double* specialTimeout);
    ERR_CODE GetFunctionParams(ParamExchange& params, double* specialTimeout);
    ERR_CODE GetContinuousMode(ParamExchange& params, double* specialTimeout);
    ERR_CODE GetDiagnosticInfo(ParamExchange& params, double* specialTimeout);
    ERR_CODE GetUserLevel(ParamExchange& params, double* specialTimeout);
    ERR_CODE GetMeasure(ParamExchange& params, double* specialTimeout);
    ERR_CODE GetAlternateMeasure(ParamExchange& params, double* specialTimeout);

    // Settings.
    ERR_CODE SetSampleTime(ParamExchange& params, double* specialTimeout);
    ERR_CODE SetFilterType(ParamExchange& params, double* specialTimeout);
    ERR_CODE SetTrigger(ParamExchange& params, double* specialTimeout);
    ERR_CODE SetRangeCommandHandler(ParamExchange& params, double* specialTimeout);
    ERR_CODE SetBaudrate(ParamExchange& params, double* specialTimeout);
    ERR_CODE TestBaudrate(ParamExchange& params, double* specialTimeout);
    ERR_CODE SetSensorAddress(ParamExchange& params, double* specialTimeout);
    ERR_CODE SetContinuousMode(ParamExchange& params, double* specialTimeout);
    ERR_CODE StartCodeRead(ParamExchange& params, double* specialTimeout);

    // Function commands and code transfer.
    ERR_CODE ExecFunctionCommand(ParamExchange& params, double* specialTimeout);
    ERR_CODE CodeBurn(ParamExchange& params, double* specialTimeout);
    ERR_CODE CodeRead(ParamExchange& params, double* specialTimeout);

    // Configuration parameters.
    ERR_CODE GetConfigDescription(ParamExchange& params, double* specialTimeout);
    ERR_CODE GetConfigParameter(ParamExchange& params, double* specialTimeout);
    ERR_CODE SetConfigParameter(ParamExchange& params, double* specialTimeout);
    ERR_CODE SetConfigDescription(ParamExchange& params, double* specialTimeout);

    // ---------------------------------------------------------------------
    // Configuration parameters and measurement values.

    void AppendConfigParameters(const ConfDescrBlock& block, uint8 confDescrIdx);
    // The byte behind the last known parameter of that ConfParam block page.
    uint8 NextParameterOffset(uint8 blockIdx, uint8 pageNo) const;
    ERR_CODE FillConfigParameter(ParamExchange& params, ConfigParameter& parameter, double* specialTimeout);
    // By SP_ParameterName, else SP_ParameterID; -1 with the error set when none.
    int32 FindParameter(ParamExchange& params);
    void AppendMeasValue(const SensorBlock& block, uint8 blockIdx, uint8 pageNo);
    // State and Counter end the list (moved there when present).
    void AppendStateAndCounter();

    // ---------------------------------------------------------------------
    // Members, in this order.

    std::map<uint16, std::unique_ptr<Block>> m_Blocks;
    // The active value configuration, held in m_Blocks.
    ValueConfBlock* m_ValueConfBlock = nullptr;
    std::vector<ConfigParameter> m_ConfigParameters;
    std::vector<ConfigParameter> m_MeasValues;
    bool m_ConfigDescriptionPersistant = false;
    bool m_IsInBootloader = false;
    bool m_ValueReadSupported = false;
    bool m_DiagnosticSupported = false;
    ContinuousSending m_Continuous;
    int32 m_AvrType = -1;
    int32 m_PadByteCount = -1;
    int32 m_AvrNbr = 0;
    int32 m_TriggerMode = 0;
    uint8 m_SourceAddress = 1;
    uint8 m_SensorAddress = 126;
    double m_ReadAnswerTimeout = kDefaultAnswerTimeout;
    double m_WriteAnswerTimeout = kDefaultAnswerTimeout;
    std::atomic<int32> m_LastCmdIndex{0};
    // Guarded by m_StreamLock.
    XJBinaryBuffer m_DataExchAnswer;
    double m_LastMeasureTime = 0.0;

    // See the lock order above.
    std::mutex m_StreamLock;
    std::mutex m_StreamAckLock;

    // The E5h of a streamed telegram as a command for the interface.
    static void StreamAcknowledgeCommand(ParamExchange& params);
    // m_StreamAckLock held: the E5h handed to a serial interface as its bytes;
    // false (nothing sent) for another interface.
    bool SendStreamAcknowledgeDirect(HWInterface& cmd);

protected:
    // The first steps of finding a bus sensor: FDL_Status at the address in
    // use (the station that answers names its own, which is kept), then
    // Get_ControllerInfo into params; 0 or the error path's code.
    ERR_CODE AskStationAndController(const char* location, ParamExchange& params, double* specialTimeout);
    // Whether the reading thread treats this chunk's telegram as the answer
    // of a Data_Exch: only while such a command runs.
    bool IsDataExchRunning() const;

private:
    // Exchange-lock entries held by the command thread.
    int32 m_ExchangeLockDepth = 0;
    // The request of a stream a command ended, and when (command thread):
    // for a while the sensor's telegrams still on the way are no answers.
    std::vector<uint8> m_EndedStreamRequest;
    double m_StreamEndedAt = 0.0;
    // The exchange that ended the stream left the line's buffer as it was:
    // whatever precedes its answer is the stream's, however long it takes.
    bool m_LeftoversInFront = false;
    // Whether telegrams of an ended stream may still come in.
    bool StreamLeftoversPossible() const;

    // Fixed part of a block from the store (or a fresh one) read; null and
    // the entry deleted when that fails.
    template <class T>
    T* ReadFixedPart(ParamExchange& errorOut, uint8 blockIdx, uint8 pageNo, double* specialTimeout);
    // A block of one page that is its fixed part alone, read and dumped.
    template <class T>
    T* ReadWholeFixedBlock(ParamExchange& errorOut, uint8 blockIdx, const char* location, double* specialTimeout);
    // Page 1 of a paged block (from the store when useCached) and then each
    // further page the first counts that the store lacks; no first page is
    // -18 at location. The step texts name the reads in the error log.
    template <class T, class Read, class Count>
    ERR_CODE ReadMissingPages(uint8 blockIdx, bool useCached, const char* location, Read read, Count pageCount,
                              const char* firstStep, const char* pageStep);
    // A variable part of count bytes at offset; false when the read failed.
    bool ReadVarPart(ParamExchange& errorOut, uint8 blockIdx, uint8 pageNo, uint8 offset, int32 count,
                     XJBinaryBuffer& received, double* specialTimeout);
    // The byte order check and the supported-block list of a manage or
    // bootloader block whose fixed part was read; false (the entry deleted
    // when the byte order is wrong) when that fails.
    bool ReadBlockIndexList(ParamExchange& errorOut, IdentityBlock& block, uint8 blockIdx, const char* location,
                            double* specialTimeout);
    // The entry list of a configuration description or value configuration
    // whose fixed part announced that many entries; one that no telegram
    // can carry is logged (paged: with its page) and none taken. False when
    // the read failed.
    bool ReadEntryList(ParamExchange& errorOut, EntryListBlock& block, uint8 blockIdx, uint8 pageNo, bool paged,
                       uint8 announced, uint8 entryLength, const char* location, double* specialTimeout);
    ERR_CODE SetUseDefaults(ParamExchange& params, const XJStringA& classFuncParam);
    // Lock the flash, write what store() changed in the live block, read it
    // back, unlock, let beforeFinalWrite() decide, write again. A failure
    // after the lock still tries the unlock; the first error is returned.
    template <class Store, class Decide>
    ERR_CODE LockedWriteWithReadBack(ParamExchange& params, FunctionBlock* function, ElecLiveBlock* live, Store store,
                                     Decide beforeFinalWrite, double* specialTimeout);
    // Lock, write, unlock as one step that always ends unlocked.
    ERR_CODE Unlock(ParamExchange& params, FunctionBlock* function, ErrorMsg& firstError, double* specialTimeout);
    // Once continuous sending runs: the serial driver reads the line without a request.
    void KeepReadingLine();
    // m_StreamLock held: acknowledges the first whole telegram behind the
    // acknowledged ones, at most one per call.
    void AcknowledgeStreamLocked();
    // m_StreamLock held: the interface to send an E5h to when a whole
    // telegram behind the acknowledged ones waits (counted acknowledged
    // now), else null.
    HWInterface* DueStreamAcknowledgementLocked();
    // m_StreamLock held: one E5h to the sensor.
    void SendStreamAcknowledgeLocked(HWInterface& cmd);
    // m_StreamAckLock held: one E5h to the sensor.
    void SendStreamAcknowledge(HWInterface& cmd);
    // A failed E5h: the interface's error goes with the next data call.
    void StreamAcknowledgeFailed(HWInterface& cmd);
    // Under m_StreamLock: the next whole telegram of the stream out of the
    // command ring into m_TakenTelegram, its request into m_TakenRequest;
    // false when none is whole yet.
    bool TakeStreamTelegramBytes(double& timestamp);
    // The function block from the store, else read (null with the error set).
    FunctionBlock* FunctionBlockOf(ParamExchange& params, double* specialTimeout);
    ElecLiveBlock* ElecLiveBlockOf(ParamExchange& params, double* specialTimeout);
    // The live and function blocks a setting writes; -18 at location when
    // one is missing, with lockFlash also when the flash cannot be locked.
    ERR_CODE SettingBlocks(ParamExchange& params, double* specialTimeout, const char* location, bool lockFlash,
                           ElecLiveBlock*& live, FunctionBlock*& function);
    ElecFixBlock* ElecFixBlockOf(ParamExchange& params, double* specialTimeout);

    // Frames of one measure block (caller's thread only).
    std::vector<uint8> m_FrameBuffer;
    // Where the next measure block's packet counter continues the last
    // one's (caller's thread only). The first block after an open, a clear,
    // a stream's start (m_CounterRestart, set from any thread) or a new
    // rate or value configuration counts from itself.
    struct CounterTrack {
        bool known = false;
        uint32 next = 0;
        uint8 type = 0;
        const ValueConfBlock* config = nullptr;
        double rate = 0.0;
        // The last block's receive time and its poll's send time (ms; the
        // receive time for a streamed block).
        double time = 0.0;
        double polled = 0.0;
    };
    CounterTrack m_CounterTrack;
    std::atomic<bool> m_CounterRestart{true};
    // When the last Data_Exch request went out (ms; NaN: none since reset).
    std::atomic<double> m_DataExchSentAt{std::numeric_limits<double>::quiet_NaN()};
    // The frames a block's counter skipped are noted as lost, for the next
    // data call; a counter that goes back (a restarted sensor) tells nothing.
    void CheckPacketCounter(const ValueConfBlock& vc, uint32 counter, int32 frames, double timestamp, double polledAt);
    // When a block's poll went out and its answer came (ms); the same time
    // twice for a streamed block.
    struct BlockTimes {
        double polled;
        double received;
    };
    // The frames between the last block's end and a block of frames whose
    // counter lies ahead of it (modulo mask + 1); below 0 for a counter that
    // went back.
    int64 FramesSkipped(uint32 ahead, uint32 mask, int32 frames, const BlockTimes& last, const BlockTimes& now) const;
    // The whole telegrams of the running stream into the data ring buffer,
    // while it has room for a block (untilEmpty: overwriting as an overflow);
    // a block's error ends the call.
    ERR_CODE TakeStreamedBlocks(bool untilEmpty);
    // Before a command ends the stream and clears the line's buffer: the
    // stream's whole telegrams into the data ring; their errors wait in
    // m_SensorErrorMsgAsync.
    void TakeStreamBeforeCommand();
    // A measure block of the ended stream that came in front of an answer:
    // into the data ring as well, its error waiting in m_SensorErrorMsgAsync.
    void TakeEndedStreamBlock(const uint8* block, int32 length);
    // The telegram taken last and the request it answers (caller's thread
    // only): checked outside m_StreamLock, which the read thread's
    // acknowledgement waits for.
    std::vector<uint8> m_TakenTelegram;
    std::vector<uint8> m_TakenRequest;
    XJReadTimestamps m_TakenMarks;

    // How each frame value is decoded and scaled, made from the value
    // configuration and the sensor blocks before every data transfer, so that
    // the conversion looks nothing up per value (caller's thread only).
    struct ValueDecode {
        uint8 format;
        uint8 size;
        // 0 the raw integer, 1 fixed point, 2 linear over the sensor range,
        // 3 the decoded value itself, 4 no sensor block: 0.0.
        uint8 kind;
        double factor;
        double span;
        double offset;
        int32 min;
    };
    struct ValueDecodeTable {
        const ValueConfBlock* config = nullptr;
        size_t entryBytes = 0;
        int32 entries = 0;
        int32 inRing = 0;
        std::vector<ValueDecode> values;
    };
    ValueDecodeTable m_Decode;
    void RebuildValueDecode();
    // The table when it describes the active configuration, else null.
    const ValueDecodeTable* CurrentDecode() const;
    // Guarded by m_StreamLock: bytes looked at in the stream, and the stray
    // bytes dropped there since the last report.
    std::vector<uint8> m_StreamScratch;
    int32 m_StrayBytes = 0;
};
