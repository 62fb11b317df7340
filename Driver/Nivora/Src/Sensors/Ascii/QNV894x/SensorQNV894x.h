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

#include "Src/Sensors/Ascii/ConfocalAsciiOutput.h"
#include "Src/Sensors/Ascii/SensorVQ.h"

#include <atomic>
#include <vector>

class SensorQNV894x : public SensorVQ, public ConfocalAsciiBits {
public:
    static constexpr int32 MaxComp = 10;
    static constexpr int32 kStatisticPlaces = 3;
    static constexpr int32 kStatisticKinds = 3;  // Min, Peak, Max
    static constexpr int32 kMaxTransmittedValues = 101;

    // Signal numbers of the computed and statistic values.
    static constexpr int32 kFirstComputationSignal = 62;
    static constexpr int32 kFirstStatisticSignal = 92;
    static constexpr int32 kLastSignal = 100;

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

    // --- Interfaces, properties, discovery (SensorQNV894xServices.cpp).
    // The interfaces the type table lists for the model.
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    int32 StartBrowseSensor(ParamExchange& params, UDPSensorBrowser* browser) override;
    // Every sensor found is reported as not accessible.
    ERR_CODE BrowseSensor(UDPSensorBrowser* browser, std::vector<ParamExchange>& results, int32 step) override;
    // IP_SearchProtocol "SSDP" (default) or "PNET/DCP"; any other -18.
    ERR_CODE SetIPConfig(ParamExchange& params) override;
    // Resets the selection, the layout and the channel information, then opens.
    ERR_CODE Open(ParamExchange& params) override;
    double SensorUartClock() override;
    int32 SyncModeValue() override;
    ERR_CODE GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE DisableVideoSignalForActiveInterface(ParamExchange& params, double* specialTimeout) override;
    int32 VideoSignalCount() override;
    const char* VideoSignalAnswerName(int32 signal) override;
    bool VideoSignalsSupported() override;
    int32 EthernetHeaderKind() override;

    // --- Commands and answers (SensorQNV894xBuild.cpp, SensorQNV894xAnswer.cpp).
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex) override;
    ERR_CODE InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE errNumber, bool genericInit,
                                    double* specialTimeout) override;
    ERR_CODE InterpretGetMaterialInfo(const char* suffix, const char** cursor, int32 length, ParamExchange& params);
    ERR_CODE InterpretGetMaterialTable(const char** cursor, int32 length, ParamExchange& params);
    // The output words no keyword matched: statistic outputs end in _MIN,
    // _PEAK or _MAX, the others are calculation outputs.
    static void AddOutputSignalNames(ParamExchange& params, const std::vector<XJStringA>& names,
                                     const char* interfaceName);
    int32 GetStoredSetupCount(XJStringA& text, double* specialTimeout) override;
    bool LoadSetup(XJStringA& text, int32 setupIndex, XJStringA& header, bool withInterface,
                   double* specialTimeout) override;
    bool HasTwoChannels() const { return false; }
    void ResetOutputAndSensorInfo();

    // --- Frame layout, values and their description (SensorQNV894xData.cpp).
    void CalcTransmittedData() override;
    void ClearOutputInfo() override;
    bool CheckDataOutputChanged(const uint8* header, bool& skipData, bool& fifoOverflow) override;
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    double RawToScaled(int32 rawValue, int32 outputIndex) override;
    // The base's order in one pass (valid: scaled; error code: its
    // replacement; else -1e10), once per value of every frame.
    double ScaleRawValue(int32 rawValue, int32 valueIndex, double companion) override;
    double ScaleOutputValue(int32 rawValue, int32 valueIndex) override;
    double ErrorValue(int32 rawValue, int32 valueIndex, int32 mode) override;
    ERR_CODE ErrorValueText(ParamExchange& params) override;
    bool IsValidValue(int32 rawValue, int32 valueIndex, double companion) override;
    bool IsRawErrorValue(int32 rawValue, int32 valueIndex) override;
    int32 ValueOutputIndex(int32 valueIndex) override;
    int32 MaxValuesPerFrame() override;
    // 0 none, 1 the full timestamp, 2 low and high word, 3 low, 4 high word.
    int32 SensorTimestampKind() override;
    void ExtractSensorTimestamp(int32 valueIndex, int32 rawValue) override;
    double SensorTimestampPeriod() override;
    double CalcSamplerate() override;
    // The first frame position of a distance, an additional value (12-61),
    // an intensity and a shutter time; -1 when there is none.
    int32 FirstOutputOfKind0() override;
    int32 FirstOutputNotOfKind0() override;
    int32 FirstOutputOfKind1() override;
    int32 FirstOutputOfKind2() override;
    // The name of a value (empty for those the description names itself)
    // and its channel (0 Ch1, 1 Ch2, 2 Sys, -1 none).
    XJStringA GetValueName(int32 outputIndex);
    int32 GetValueChannel(int32 outputIndex);
    // The queue of the first computation slot of that name; -1 when none.
    int32 FindComputationQueue(const XJStringA& name);

    // The slot a computed (62-91) or statistic (92-100) signal comes from;
    // null for every other number.
    CalcStatSlot* GetCalcStatSlot(int32 signal);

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

    // Members, in this order. m_SelectedData: the signal number of every
    // frame position (-1 behind the last after a rebuild).
    int32 m_SelectedData[kMaxTransmittedValues] = {};
    OutputSelection m_Output;
    ChannelSensorInfo m_SensorInfo[MaxQueue];
    CalcStatSlot m_Computation[MaxQueue][MaxComp];
    CalcStatSlot m_Statistic[kStatisticPlaces][kStatisticKinds];

protected:
    // The model level of BuildCommand: the data output choice and the
    // output selections; the rest goes to the class level.
    ERR_CODE BuildModelCommand(ParamExchange& params, XJBinaryBuffer& command, const char* className,
                               bool sixDistances);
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
    // How the value at one frame position is tested and scaled, made from
    // the signal, the data output and the channel's range it was made for
    // (the reader thread's own; remade when one of them changed).
    struct ValuePlan {
        int32 out = -1;
        int32 iface = -1;
        int32 channel = -1;
        double lower = 0.0;
        double upper = 0.0;
        uint8 scale = 0;
        uint8 valid = 0;
        bool errorCodes = false;
        uint32 lo = 0;
        uint32 hi = 0;
        // ((raw - off) * m1 / d1) * m2 + add, the order of the formulas.
        double off = 0.0;
        double m1 = 1.0;
        double d1 = 1.0;
        double m2 = 1.0;
        double add = 0.0;
    };
    void MakeValuePlan(ValuePlan& plan, int32 out, int32 iface);
    ValuePlan m_ValuePlan[kMaxTransmittedValues];

    ERR_CODE ApplyAllParameters(ParamExchange& parameters, const XJStringA& classFuncParam);
    // variant: 0 info, 1 output, 2 all.
    ERR_CODE ApplyOutputAnswer(ParamExchange& parameters, const XJStringA& classFuncParam, bool ethernet,
                               int32 variant);
};
