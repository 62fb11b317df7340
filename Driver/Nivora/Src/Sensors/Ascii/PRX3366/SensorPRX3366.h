// SensorPRX3366 (type 71): laser-triangulation sensor on the ASCII command
// set with one distance, its intensity and unlinearised value, additional
// values, a statistic signal on DIST1 and a video signal, on RS-422 (3-byte
// frames) and in Ethernet "DATA" packets. The sensor names its statistic
// values in text (DIST1_MIN ...); the driver mirrors its computation and
// statistic tables to map output selections onto m_Output.
//
// Threads: the output selection, the tables and the frame layout are
// written on the command side while the core holds the data interface's
// lock around ApplySensorParams, and read by the reader thread (frame-length
// check) under the same lock; the flag word and the layout are atomic so a
// conversion never sees a torn word.
#pragma once

#include "Src/Core/SensorApplyParams.h"
#include "Src/Sensors/Ascii/PRX3366/SensorPRX3366Base.h"

#include <atomic>
#include <vector>

class SensorPRX3366 : public SensorPRX3366Base {
public:
    enum OutputBit : uint32 {
        oDistance1 = 1u << 0,
        oAddIntensity = 1u << 1,
        oAddShutter = 1u << 2,
        oAddCounter = 1u << 3,
        oAddMeasrate = 1u << 4,
        oAddTimestamp = 1u << 5,
        oAddTimestampLo = 1u << 6,
        oAddTimestampHi = 1u << 7,
        oAddState = 1u << 8,
        oDistanceUnlin = 1u << 9,
        oAddTemperature = 1u << 10,
        oTrgEventCounter = 1u << 11,
        oTrgValueCounter = 1u << 12,
        oVideo = 1u << 13,
    };
    // Output indices a frame value can have (0..67).
    static constexpr int32 kOutputCount = 68;
    static constexpr int32 kTableEntries = 10;
    enum StatKind : int32 { StatMin = 0, StatPeak = 1, StatMax = 2 };
    // One 32-bit time stamp of the Ethernet data counts 0.1 µs.
    static constexpr double kTimestampTick = 1.0 / 10.0 / 1000000.0;

    struct TableEntry {
        bool valid = false;
        XJStringA name;
        int32 index = -1;
        void Reset()
        {
            valid = false;
            name.Empty();
            index = -1;
        }
    };

    explicit SensorPRX3366(XJLogFileList& parentLogs);

    // Identity, interfaces, properties and texts.
    double SensorUartClock() override;
    double RealSensorBaudrate(int32 nominalBaudrate) override;
    double CalcSamplerate() override;
    ERR_CODE ErrorValueText(ParamExchange& params) override;

    // Commands and answers.
    ERR_CODE InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    ERR_CODE InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE errNumber, bool genericInit,
                                    double* specialTimeout) override;
    bool CheckDataOutputChanged(const uint8* header, bool& skipData, bool& fifoOverflow) override;

    // Frames, values and time stamps.
    int32 MaxValuesPerFrame() override { return kOutputCount; }
    int32 MaxOutputIndex() override { return kOutputCount - 1; }
    int32 EthernetHeaderKind() override { return 0; }
    bool IsValidValue(int32 rawValue, int32 valueIndex, double companion) override;
    bool IsRawErrorValue(int32 rawValue, int32 valueIndex) override;
    int32 ValueOutputIndex(int32 valueIndex) override;
    double RawToScaled(int32 rawValue, int32 outputIndex) override;
    double ScaleOutputValue(int32 rawValue, int32 valueIndex) override;
    double ScaleRawValue(int32 rawValue, int32 valueIndex, double companion) override;
    double ErrorValue(int32 rawValue, int32 valueIndex, int32 mode) override;
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    void CalcTransmittedData() override;
    void ClearOutputInfo() override;

    // Video.
    int32 VideoSignalPixelCount(int32 signal) override;
    ERR_CODE GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE DisableVideoSignalForActiveInterface(ParamExchange& params, double* specialTimeout) override;

    // Setup records.
    bool AddSensorSpecificSetup(XJStringA& text, int32 setupIndex, double* specialTimeout) override;

    // The finder.
    ERR_CODE SetIPConfig(ParamExchange& params) override;

    // The tables (SensorPRX3366Tables.cpp). Modes of the computation table:
    // 0 all-parameters answer, 1 Set_Computation, 2 Get_Computation; of the
    // statistic table: 0 all-parameters answer, 1 after Get_StatisticSignal.
    ERR_CODE ApplyComputationTable(ParamExchange& params, int32 mode);
    ERR_CODE ApplyStatisticSignalTable(ParamExchange& params, int32 mode);
    // Maps the two selection lists onto the calculation and statistic flags.
    ERR_CODE ApplyOutputSignal(ParamExchange& params, const XJStringA& location, const char* calcListName,
                               const char* statListName);
    // The words of an output answer that are no fixed keyword, sorted into
    // SA_OutputStatistic..._<suffix> and SA_OutputCalculation..._<suffix>.
    static void SortOutputList(ParamExchange& answers, const std::vector<XJStringA>& words, const char* suffix);
    // "Calc_%d (%s)" / "Stat%d (%s)" of output indices 28-67; empty otherwise.
    XJStringA TableValueName(int32 outputIndex) const;

    // The output index at frame position j (-1: none).
    int32 SignalOfPosition(int32 valueIndex) const;
    bool CalculationFlag(int32 entry) const { return m_Calculation[entry].load(); }
    bool StatisticFlag(int32 entry, int32 kind) const { return m_Statistic[entry][kind].load(); }

    // The conversion of the value at a frame position, remade when the
    // output index, the interface or the range it was made for changes
    // (SensorPRX3366Output.cpp); used by the data conversion only.
    struct ValuePlan {
        int32 t = -2;
        int32 iface = -1;
        double range = 0.0;
        bool unsignedRaw = false;
        double off = 0.0, div1 = 1.0, div2 = 1.0, mul = 1.0, inv1 = 1.0;
        bool divide = false;
        int32 mask = 0, lo = 1, hi = 0, errLo = 1, errHi = 0;
    };

    std::atomic<int32> selectedData[kOutputCount];
    std::atomic<bool> m_Calculation[kTableEntries];
    std::atomic<bool> m_Statistic[kTableEntries][3];
    TableEntry m_ComputationTable[kTableEntries];
    TableEntry m_StatisticTable[kTableEntries][3];
    ValuePlan m_ValuePlan[kOutputCount];

private:
    bool BuildModelCommand(ParamExchange& params, const XJStringA& name, XJStringA& text) override;
    ValueKind KindOfSignal(int32 signal) const override;
    void ClearSelection() override;
    // One flag group of an output command; false on a refused value.
    bool ApplyOutputFlags(ParamExchange& params, const XJStringA& location, const char* prefix, bool ethernet);
    ERR_CODE ApplyOutputSelection(ParamExchange& params, const XJStringA& location, const char* prefix, bool ethernet);
    void ClearFlag(std::atomic<bool>& flag, const char* line, int32 a, int32 b);
};
