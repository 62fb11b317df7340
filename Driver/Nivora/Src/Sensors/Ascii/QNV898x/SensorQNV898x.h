// SensorQNV898x: the confocal chromatic controllers QNV8984 and QNV8988 and,
// through SensorQNV890x, QNV8903 and QNV8900 (one or two channels, the
// 890x with the peak-symmetry output). The class keeps the controller's
// output selection, sensor information and the calculation and statistic
// lists in step with every answer and set command.
//
// Threads: answers are applied on the command thread under the data
// interface's lock; the reader thread only reads m_Output through the
// frame layout that CalcTransmittedData builds.
#pragma once

#include "Src/Sensors/Ascii/ConfocalAsciiOutput.h"
#include "Src/Sensors/Ascii/SensorVQ.h"

#include <atomic>
#include <vector>

class SensorQNV898x : public SensorVQ, public ConfocalAsciiBits {
public:
    static constexpr int32 MaxID = 10;
    static constexpr int32 kStatisticPlaces = 10;
    static constexpr int32 kStatisticTypes = 3;
    static constexpr int32 kMaxTransmittedValues = 122;

    struct OutputSelection {
        std::atomic<uint32> m_Flags{0};
        bool oCalculation[MaxQueue][MaxID] = {};
        bool oStatistic[kStatisticPlaces][kStatisticTypes] = {};
        std::atomic<uint32> m_Video{0};
    };

    // Ranges and channels are read by the frame conversion.
    struct SensorInfo {
        std::atomic<double> m_Range[2] = {};
        XJStringA m_SensorName;
        XJStringA m_SerialNumber;
    };

    struct SignalListEntry {
        bool m_Used = false;
        XJStringA m_Name;
        std::atomic<int32> m_Queue{-1};
        void Clear()
        {
            m_Used = false;
            m_Name.Empty();
            m_Queue = -1;
        }
    };

    explicit SensorQNV898x(XJLogFileList& parentLogs);
    ~SensorQNV898x() override;

    // Model tests: channel 2 (47, 63) and the peak-symmetry output (62, 63).
    bool IsTwoChannelModel();
    bool IsQNV890xModel();

    // The interfaces the type table lists for the model.

    bool AddSetupHeaderParameters(XJStringA& text, double* specialTimeout) override;
    bool AddSensorSpecificSetup(XJStringA& text, int32 setupIndex, double* specialTimeout) override;
    bool AddPostSensorSpecificStep(XJStringA& text, double* specialTimeout) override;
    int32 GetStoredSetupCount(XJStringA& text, double* specialTimeout) override;
    bool LoadSetup(XJStringA& text, int32 setupIndex, XJStringA& header, bool withInterface,
                   double* specialTimeout) override;
    bool AddSaveSetupCommand(XJStringA& text, int32 setupIndex, double* specialTimeout) override;
    // First frame position of a distance (0-11), an intensity (12-23), a
    // shutter time (36, 39); of any other value than a distance.
    int32 FirstOutputOfKind0() override;
    int32 FirstOutputNotOfKind0() override;
    int32 FirstOutputOfKind1() override;
    int32 FirstOutputOfKind2() override;
    // The list entry an output index of the calculation (48-77) or
    // statistic (78-107) range stands for; null otherwise.
    SignalListEntry* SignalListEntryOfIndex(int32 outputIndex);

    // Applying answers and set commands (SensorQNV898xApply.cpp).
    ERR_CODE ApplySensorParams(ParamExchange& parameters) override;
    ERR_CODE ApplyComputationTable(ParamExchange& parameters, int32 mode);
    ERR_CODE ApplyOutputSignal(ParamExchange& parameters, const char* location, const char* paramName1,
                               const char* paramName2);

    // Command lines (SensorQNV898xBuild.cpp).
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    // Answers (SensorQNV898xAnswer.cpp).
    ERR_CODE InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex) override;
    ERR_CODE InterpretGetMaterialTable(const char** cursor, int32 length, ParamExchange& params);
    ERR_CODE InterpretGetMaterialInfo(const char* suffix, const char** cursor, int32 length, ParamExchange& params);
    // Unlisted keywords of an output-selection answer into statistic and
    // calculation outputs of interface name ifName ("RS422", "ETH", "HTTP").
    static void SetOutputCalcStatParams(ParamExchange& params, const std::vector<XJStringA>& rest, const char* ifName);

    // Frame layout, scaling and value descriptions (SensorQNV898xOutput.cpp).
    double CalcSamplerate() override;
    double ErrorValue(int32 rawValue, int32 valueIndex, int32 mode) override;
    ERR_CODE ErrorValueText(ParamExchange& params) override;
    double RawToScaled(int32 rawValue, int32 outputIndex) override;
    double ScaleOutputValue(int32 rawValue, int32 valueIndex) override;
    // On Ethernet: the check and scaling of each output as one plan, and
    // frames of little-endian words the conversion reads itself.
    bool PlanValueScale(int32 valueIndex, ValueScalePlan& plan) override;
    bool FramesOfWords32() override { return m_DataOutInterface.load() == 2; }
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    void CalcTransmittedData() override;
    bool CheckDataOutputChanged(const uint8* header, bool& skipData, bool& fifoOverflow) override;
    void ClearOutputInfo() override;
    ERR_CODE UpdateStatisticSignalTable(ParamExchange& parameters, bool afterStatisticQuery);
    // "SensorName=..\r\nSerialNumber=..\r\n" of a channel record.
    static XJStringA ChannelInfoText(const SensorInfo& info);

    // Output indexes and frame values (SensorQNV898xOutput.cpp).
    double RealSensorBaudrate(int32 nominalBaudrate) override;
    int32 MaxValuesPerFrame() override;
    bool IsValidValue(int32 rawValue, int32 valueIndex, double companion) override;
    bool IsRawErrorValue(int32 rawValue, int32 valueIndex) override;
    int32 ValueOutputIndex(int32 valueIndex) override;
    int32 SensorTimestampKind() override;
    void ExtractSensorTimestamp(int32 valueIndex, int32 rawValue) override;
    double SensorTimestampPeriod() override;
    ERR_CODE Open(ParamExchange& params) override;
    double SensorUartClock() override;
    int32 EthernetHeaderKind() override;
    int32 VideoSignalCount() override;
    const char* VideoSignalAnswerName(int32 signal) override;
    bool VideoSignalsSupported() override;
    // Display name and channel of an output index (-1: no channel record).
    XJStringA GetOutputSignalName(int32 outputIndex);
    int32 GetOutputChannel(int32 outputIndex);
    // Raw checks by output index (the position's index looked up before).
    bool IsValidRawOfOutput(uint32 raw, int32 outputIndex);
    bool IsErrorRawOfOutput(uint32 raw, int32 outputIndex);
    // The output index at a frame position, -1 outside the layout.
    int32 OutputAt(int32 valueIndex) const
    {
        return valueIndex >= 0 && valueIndex < kMaxTransmittedValues ? m_SelectedData[valueIndex].load() : -1;
    }

    // Video signals, properties and the after-command step
    // (SensorQNV898xVideo.cpp).
    ERR_CODE InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE errNumber, bool genericInit,
                                    double* specialTimeout) override;
    ERR_CODE GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    int32 SyncModeValue() override;
    ERR_CODE DisableVideoSignalForActiveInterface(ParamExchange& params, double* specialTimeout) override;

    // Calls of the layout and table operations, for the tests of the
    // appliers that trigger them.
    std::atomic<int32> m_CalcTransmittedDataCalls{0};
    std::atomic<int32> m_ClearOutputInfoCalls{0};
    std::atomic<int32> m_UpdateStatisticCalls{0};
    // CalcTransmittedData calls that found m_OutputChanged set.
    std::atomic<int32> m_LayoutRebuilds{0};

    // Output index of each frame position (-1 unassigned); written by the
    // command side and, for Ethernet, by the reader after a frame-length
    // change, read by the conversion.
    std::atomic<int32> m_SelectedData[kMaxTransmittedValues];
    OutputSelection m_Output;
    SensorInfo m_SensorInfo[MaxQueue];
    SignalListEntry m_CalculationList[MaxQueue][MaxID];
    SignalListEntry m_StatisticList[kStatisticPlaces][kStatisticTypes];

protected:
    // Its Set_SpikeCorrection sends "OFF" alone; the sensor keeps its numbers.
    bool SpikeCorrectionOffSendsNumbers() const override { return false; }
    // The cases of ApplySensorParams; each returns 0 to go on with the base
    // or the code of its error path.
    ERR_CODE ApplyAllParameters(ParamExchange& parameters, const XJStringA& classFuncParam);
    ERR_CODE ApplyOutputInfo(ParamExchange& parameters, const XJStringA& classFuncParam, int32 neededInterface,
                             const char* suffix);
    ERR_CODE ApplyOutputSelection(ParamExchange& parameters, const XJStringA& classFuncParam, const char* prefix,
                                  int32 neededInterface, const char* suffix, bool isSet);
    ERR_CODE ApplySingleOutputRows(ParamExchange& parameters, const XJStringA& classFuncParam, const char* prefix,
                                   const char* suffix, bool withVideoAndUnlin);
    ERR_CODE ApplyNumberedGroups(ParamExchange& parameters, const XJStringA& classFuncParam, const char* suffix);
    // The single rows, the numbered groups (numbered) and the lists of an
    // output answer, then the layout; 0 or the first part's error.
    ERR_CODE ApplyOutputParts(ParamExchange& parameters, const XJStringA& classFuncParam, const char* prefix,
                              const char* suffix, bool withVideoAndUnlin, bool numbered);
    // Calls ApplyOutputSignal and takes the error path with the caller's
    // statement text; a refused name still rebuilds a layout that earlier
    // rows of the same command changed.
    ERR_CODE ApplyOutputLists(ParamExchange& parameters, const XJStringA& classFuncParam, const char* prefix,
                              const char* suffix);
    void ApplyArrivingMode(const XJStringA& classFuncParam);
    // The data output interface from an answer; a missing flag of the
    // connected interface keeps it and leaves -25 pending.
    ERR_CODE ApplyFamilyDataOutInterface(ParamExchange& parameters, const XJStringA& classFuncParam,
                                         const char* nameRS422, const char* nameEth);

    // The commands the model classes build and read (key functions, error
    // outputs, master and statistic targets, web channel); false when the
    // command is none of them. location: "SensorQNV8984::BuildCommand" ...
    bool BuildModelCommand(ParamExchange& params, XJBinaryBuffer& command, const char* location, ERR_CODE& result);
    bool InterpretModelAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex, const char* location,
                              ERR_CODE& result);
    // The output selections with the peak-symmetry pairs (SensorQNV890x);
    // false when the command is none of them.
    bool BuildPeakSymmetryCommand(ParamExchange& params, XJBinaryBuffer& command, ERR_CODE& result);
    bool InterpretPeakSymmetryAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex, ERR_CODE& result);
    // Set_Output_RS422 / _ETH: the flags of the list, the calculation and
    // statistic names; an empty selection is refused at location.
    ERR_CODE BuildOutputSelection(ParamExchange& params, XJStringA& text, bool ethernet, bool symmetry,
                                  const char* location, const char* command);
    // One output-selection answer: pairs, the rest as calculation and
    // statistic outputs.
    ERR_CODE InterpretOutputSelection(ParamExchange& params, const char** cursor, int32 block, bool symmetry,
                                      const char* ifName);
    // -15 "Missing parameter <name> in sensor answer" at location.
    ERR_CODE MissingAnswerParameter(const char* location, const char* name);
    // The line: keyword, blank and text; the held error code.
    ERR_CODE AssembleLine(XJBinaryBuffer& command, const XJStringA& keyword, const XJStringA& text);
    // The command's name and keyword (index 0 when the model lacks it).
    SCmd_t CommandOf(ParamExchange& params, XJStringA& name, XJStringA& keyword);
};

// The QNV890x series: the peak-symmetry outputs, a 36 MHz shutter clock on
// Ethernet and 30 kHz.
class SensorQNV890x : public SensorQNV898x {
public:
    explicit SensorQNV890x(XJLogFileList& parentLogs) : SensorQNV898x(parentLogs) {}
    ~SensorQNV890x() override = default;

    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex) override;
    double RawToScaled(int32 rawValue, int32 outputIndex) override;
    // The shutter times count in 1/36 µs: planned as they scale.
    bool PlanValueScale(int32 valueIndex, ValueScalePlan& plan) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
};
