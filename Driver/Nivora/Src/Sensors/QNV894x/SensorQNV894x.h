// SensorQNV894x: the confocal chromatic controllers QNV8946, QNV8944,
// QNV8943 and QNV8940 on the ASCII command set. The class keeps the
// output selection of the active data output, the sensor information per
// channel and the computation and statistic slots in step with every
// answer and set command; the frame layout follows from the selection.
//
// Signal numbers of a frame value: 0-5 distances 1-6 of channel 1, 6-11 of
// channel 2, 12-61 the further values, 62-91 computations (queues Ch1, Ch2,
// Sys, places 1-10), 92-100 statistics (three places, Min, Peak, Max).
//
// Threads: answers are applied on the command thread under the data
// interface's lock (the core takes it around ApplySensorParams); the reader
// thread reads the flag words of m_Output, hence atomic.
#pragma once

#include "Src/Sensors/VQ/SensorVQ.h"

#include <atomic>

class SensorQNV894x : public SensorVQ {
public:
    enum Queue : int32 { Ch1 = 0, Ch2 = 1, Sys = 2, MaxQueue = 3 };
    enum RangeBound : int32 { LOWER = 0, UPPER = 1 };
    static constexpr int32 MaxComp = 10;
    static constexpr int32 kStatisticPlaces = 3;
    static constexpr int32 kStatisticKinds = 3;  // Min, Peak, Max
    static constexpr int32 kMaxTransmittedValues = 101;

    // Signal numbers of the computed and statistic values.
    static constexpr int32 kFirstComputationSignal = 62;
    static constexpr int32 kFirstStatisticSignal = 92;
    static constexpr int32 kLastSignal = 100;

    // The one-bit fields of m_Output, in their declared order.
    enum OutputBit : uint32 {
        oDistance1_Ch1 = 1u << 0,
        oDistance2_Ch1 = 1u << 1,
        oDistance3_Ch1 = 1u << 2,
        oDistance4_Ch1 = 1u << 3,
        oDistance5_Ch1 = 1u << 4,
        oDistance6_Ch1 = 1u << 5,
        oDistance1_Ch2 = 1u << 6,
        oDistance2_Ch2 = 1u << 7,
        oDistance3_Ch2 = 1u << 8,
        oDistance4_Ch2 = 1u << 9,
        oDistance5_Ch2 = 1u << 10,
        oDistance6_Ch2 = 1u << 11,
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
        bool oCalculation[MaxQueue][MaxComp] = {};
        bool oStatistic[kStatisticPlaces][kStatisticKinds] = {};
        std::atomic<uint32> m_Video{0};

        bool Has(uint32 bit) const { return (m_Flags.load() & bit) != 0; }
        bool HasVideo(uint32 bit) const { return (m_Video.load() & bit) != 0; }
    };

    struct ChannelSensorInfo {
        double m_Range[2] = {0.0, 0.0};
        XJStringA m_SensorName;
        XJStringA m_SerialNumber;
    };

    struct CalcStatSlot {
        bool m_Active = false;
        XJStringA m_Name;
        int32 m_Queue = -1;
        void Clear()
        {
            m_Active = false;
            m_Name.Empty(true);
            m_Queue = -1;
        }
    };

    explicit SensorQNV894x(XJLogFileList& parentLogs);
    ~SensorQNV894x() override;

    // The interfaces the type table lists for the model.
    bool IsInterfaceSupported(int32 interfaceType) override;

    // The slot a computed (62-91) or statistic (92-100) signal comes from;
    // null for every other number.
    CalcStatSlot* GetCalcStatSlot(int32 signal);
    // The frame position of the first value numbered 12 to 61; -1 when none.
    int32 FirstAdditionalValuePosition();

    bool AddSetupHeaderParameters(XJStringA& text, double* specialTimeout) override;
    bool AddSensorSpecificSetup(XJStringA& text, int32 setupIndex, double* specialTimeout) override;
    bool AddPostSensorSpecificStep(XJStringA& text, double* specialTimeout) override;
    bool AddSaveSetupCommand(XJStringA& text, int32 setupIndex, double* specialTimeout) override;

    ERR_CODE ApplySensorParams(ParamExchange& parameters) override;
    // mode 0 Get_AllParameters, 1 Set_Computation, 2 Get_Computation.
    ERR_CODE ApplyComputationTable(ParamExchange& parameters, int32 mode);
    ERR_CODE ApplyOutputSignal(ParamExchange& parameters, const char* location, const char* calculationName,
                               const char* statisticName);
    // mode 1 Get_StatisticSignal, 0 Get_AllParameters.
    ERR_CODE ApplyStatisticSignalTable(ParamExchange& parameters, int32 mode);
    void CalcTransmittedData() override;
    void ClearOutputInfo() override;

    // The layout rebuilds CalcTransmittedData made (it found m_OutputChanged set).
    std::atomic<int32> m_LayoutRebuilds{0};

    // Members, in this order.
    int32 m_SelectedData[kMaxTransmittedValues] = {};
    OutputSelection m_Output;
    ChannelSensorInfo m_SensorInfo[MaxQueue];
    CalcStatSlot m_Computation[MaxQueue][MaxComp];
    CalcStatSlot m_Statistic[kStatisticPlaces][kStatisticKinds];

protected:
    // The model applier of Set_Output_RS422 (serial) and Set_Output_ETH;
    // every other command goes to the class applier.
    ERR_CODE ApplyModelOutputSelection(ParamExchange& parameters, const char* className, bool sixDistances);

    // Calls ApplyOutputSignal; a refused name still rebuilds the layout
    // that earlier rows of the same command changed. 0 or the error path's code.
    ERR_CODE ApplyOutputLists(ParamExchange& parameters, const XJStringA& classFuncParam, const char* calcName,
                              const char* statName);
    // A one-bit field cleared with its two log lines.
    void ClearOutputField(const XJStringA& location, const char* field, bool video, uint32 bit);
    void ApplyArrivingMode(const XJStringA& classFuncParam);

private:
    ERR_CODE ApplyAllParameters(ParamExchange& parameters, const XJStringA& classFuncParam);
    // variant: 0 info, 1 output, 2 all.
    ERR_CODE ApplyOutputAnswer(ParamExchange& parameters, const XJStringA& classFuncParam, bool ethernet,
                               int32 variant);
};
