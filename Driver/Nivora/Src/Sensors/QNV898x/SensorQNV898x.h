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

#include "Src/Sensors/VQ/SensorVQ.h"

#include <atomic>

class SensorQNV898x : public SensorVQ {
public:
    enum Queue : int32 { Ch1 = 0, Ch2 = 1, Sys = 2, MaxQueue = 3 };
    enum RangeBound : int32 { LOWER = 0, UPPER = 1 };
    static constexpr int32 MaxID = 10;
    static constexpr int32 kStatisticPlaces = 10;
    static constexpr int32 kStatisticTypes = 3;
    static constexpr int32 kMaxTransmittedValues = 122;

    // Bits of the first flag word of m_Output.
    enum OutputBit : uint32 {
        oDistance1_Ch1 = 1u << 0,
        oDistance1_Ch2 = 1u << 6,
        oAddIntensity_Ch1 = 1u << 12,
        oAddIntensity_Ch2 = 1u << 13,
        oUnlinDist_Ch1 = 1u << 14,
        oUnlinDist_Ch2 = 1u << 15,
        oPeakSymmetry_Ch1 = 1u << 16,
        oPeakSymmetry_Ch2 = 1u << 17,
        oAddShutter_Ch1 = 1u << 18,
        oAddEncoder1_Ch1 = 1u << 19,
        oAddEncoder2_Ch1 = 1u << 20,
        oAddEncoder3_Ch1 = 1u << 21,
        oAddShutter_Ch2 = 1u << 22,
        oAddEncoder1_Ch2 = 1u << 23,
        oAddEncoder2_Ch2 = 1u << 24,
        oAddEncoder3_Ch2 = 1u << 25,
        oAddMeasrate = 1u << 26,
        oAddTrgTimeDiff = 1u << 27,
        oAddTimestamp = 1u << 28,
        oAddTimestampLo = 1u << 29,
        oAddTimestampHi = 1u << 30,
        oAddCounter = 1u << 31,
    };
    // Bits of the video flag word.
    enum VideoBit : uint32 {
        oVideoRaw_Ch1 = 1u << 0,
        oVideoDark_Ch1 = 1u << 1,
        oVideoLight_Ch1 = 1u << 2,
        oVideoRaw_Ch2 = 1u << 3,
        oVideoDark_Ch2 = 1u << 4,
        oVideoLight_Ch2 = 1u << 5,
    };

    struct OutputSelection {
        std::atomic<uint32> m_Flags{0};
        bool oCalculation[MaxQueue][MaxID] = {};
        bool oStatistic[kStatisticPlaces][kStatisticTypes] = {};
        std::atomic<uint32> m_Video{0};
    };

    struct SensorInfo {
        double m_Range[2] = {0.0, 0.0};
        XJStringA m_SensorName;
        XJStringA m_SerialNumber;
    };

    struct SignalListEntry {
        bool m_Used = false;
        XJStringA m_Name;
        int32 m_Queue = -1;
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
    bool IsInterfaceSupported(int32 interfaceType) override;

    bool AddSetupHeaderParameters(XJStringA& text, double* specialTimeout) override;
    bool AddSensorSpecificSetup(XJStringA& text, int32 setupIndex, double* specialTimeout) override;
    bool AddPostSensorSpecificStep(XJStringA& text, double* specialTimeout) override;
    bool AddSaveSetupCommand(XJStringA& text, int32 setupIndex, double* specialTimeout) override;
    int32 FirstOutputNotOfKind0() override;
    // The list entry an output index of the calculation (48-77) or
    // statistic (78-107) range stands for; null otherwise.
    SignalListEntry* SignalListEntryOfIndex(int32 outputIndex);

    ERR_CODE ApplySensorParams(ParamExchange& parameters) override;
    ERR_CODE ApplyComputationTable(ParamExchange& parameters, int32 mode);
    ERR_CODE ApplyOutputSignal(ParamExchange& parameters, const char* location, const char* paramName1,
                               const char* paramName2);
    ERR_CODE UpdateStatisticSignalTable(ParamExchange& parameters, int32 mode);
    void CalcTransmittedData() override;
    void ClearOutputInfo() override;

    // Calls of the operations that the data layout completes later.
    std::atomic<int32> m_CalcTransmittedDataCalls{0};
    std::atomic<int32> m_ClearOutputInfoCalls{0};
    std::atomic<int32> m_UpdateStatisticCalls{0};
    // CalcTransmittedData calls that found m_OutputChanged set.
    std::atomic<int32> m_LayoutRebuilds{0};

    int32 m_SelectedData[kMaxTransmittedValues] = {};
    OutputSelection m_Output;
    SensorInfo m_SensorInfo[MaxQueue];
    SignalListEntry m_CalculationList[MaxQueue][MaxID];
    SignalListEntry m_StatisticList[kStatisticPlaces][kStatisticTypes];

protected:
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
    // Calls ApplyOutputSignal and takes the error path with the caller's
    // statement text; a refused name still rebuilds a layout that earlier
    // rows of the same command changed.
    ERR_CODE ApplyOutputLists(ParamExchange& parameters, const XJStringA& classFuncParam, const char* prefix,
                              const char* suffix);
    void ApplyArrivingMode(const XJStringA& classFuncParam);
};

class SensorQNV890x : public SensorQNV898x {
public:
    explicit SensorQNV890x(XJLogFileList& parentLogs) : SensorQNV898x(parentLogs) {}
    ~SensorQNV890x() override = default;
};
