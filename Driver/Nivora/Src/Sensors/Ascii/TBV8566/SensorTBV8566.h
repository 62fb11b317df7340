// SensorTBV8566 (type 70): the optical micrometer with eight segments,
// shaping values, ten calculations and ten statistic signals, on the ASCII
// command set. RS-422 frames in the variable format (5 bytes a value, a
// flags byte, then the video blocks), "DATA" packets on Ethernet.
//
// The driver mirrors the output selection of the active data-output
// interface in m_Output: 71 one-bit flags in three words (flag k is bit
// k % 32 of word k / 32, in declaration order), ten calculation and 10 x 3
// statistic flags. m_TransmittedData, the frame layout, is rebuilt from it.
//
// Threads: the mirror, the modes and the layout are written by commands
// (inside ApplySensorParams, which the core runs under the data interface's
// lock) and by the packet-header check of the reader thread (under the same
// lock); the layout writers take that recursive lock themselves too, so a
// rebuild never runs from both sides at once and no frame is cut while a
// list is half built. Conversions read the atomic entries without it.
#pragma once

#include "Src/Core/SensorApplyParams.h"
#include "Src/Sensors/Ascii/SensorVQ.h"

#include <atomic>

class SensorTBV8566 : public SensorVQ {
public:
    static constexpr int32 kType = 70;
    static constexpr int32 kMaxValues = 108;
    static constexpr int32 kFlagCount = 71;
    static constexpr int32 kCalculations = 10;
    static constexpr int32 kStatistics = 10;

    // Flags of m_Output in declaration order.
    enum Flag : int32 {
        oVideoRaw = 0,
        oVideoLight = 1,
        oVideoRaw2D = 2,
        oAddShutter = 3,
        oAddEncoder = 4,
        oAngleEdgeA = 5,
        oAngleEdgeB = 6,
        oPositionEdgeA = 7,
        oPositionEdgeB = 8,
        oDifference = 9,
        oCenterAxis = 10,
        oSeg1AngleEdgeA = 11,  // segment n, kind k: 11 + 6 (n - 1) + k
        oAddNbrEdges = 59,
        oAddNbrPins = 60,
        oAddNbrGaps = 61,
        oAddMeasrate = 62,
        oAddTrgTimeDiff = 63,
        oAddTimestamp = 64,
        oAddCounter = 65,
        oAddState = 66,
        oOvality = 67,
        oRoundness = 68,
        oConcentricity = 69,
        oRunout = 70,
    };
    // The output index a flag contributes (-1: the video flags).
    static constexpr int32 CodeOfFlag(int32 flag)
    {
        return flag < 3 ? -1 : (flag <= oAddState ? flag - 3 : 104 + (flag - oOvality));
    }

    struct SignalNameEntry {
        bool used = false;
        XJStringA name;
    };

    struct OutputSelection {
        std::atomic<uint32> words[3];
        std::atomic<uint8> oCalculation[1][10];
        std::atomic<uint8> oStatistic[10][3];
    };

    explicit SensorTBV8566(XJLogFileList& parentLogs);
    ~SensorTBV8566() override;

    double SensorUartClock() override { return 225000000.0; }
    int32 SyncModeValue() override;
    ERR_CODE InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE errNumber, bool genericInit,
                                    double* specialTimeout) override;
    int32 StartBrowseSensor(ParamExchange& params, UDPSensorBrowser* browser) override;
    ERR_CODE BrowseSensor(UDPSensorBrowser* browser, std::vector<ParamExchange>& results, int32 step) override;
    ERR_CODE SetIPConfig(ParamExchange& params) override;
    double CalcSamplerate() override;
    double CalcDatarateOfBaudrate(double desiredDatarate) override;
    double ErrorValue(int32 rawValue, int32 valueIndex, int32 mode) override;
    ERR_CODE ErrorValueText(ParamExchange& params) override;
    ERR_CODE GetSensorStateDescription(ParamExchange& params) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    int32 MaxValuesPerFrame() override { return kMaxValues; }
    int32 MaxOutputIndex() override { return kMaxValues - 1; }
    bool IsValidValue(int32 rawValue, int32 valueIndex, double companion) override;
    bool IsRawErrorValue(int32 rawValue, int32 valueIndex) override;
    int32 ValueOutputIndex(int32 valueIndex) override;
    // Scaling by output index, and by frame position.
    double RawToScaled(int32 rawValue, int32 outputIndex) override;
    double ScaleOutputValue(int32 rawValue, int32 valueIndex) override;
    int32 SensorTimestampKind() override;
    void ExtractSensorTimestamp(int32 valueIndex, int32 rawValue) override;
    double SensorTimestampPeriod() override;
    // The values a hosting controller evaluates: edge A or diameter, edge
    // B, centre axis, none.
    int32 FirstOutputOfKind0() override;
    int32 FirstOutputNotOfKind0() override;
    int32 FirstOutputOfKind1() override;
    int32 FirstOutputOfKind2() override { return -1; }
    ERR_CODE AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout) override;
    ERR_CODE EnableMajorSignal(ParamExchange& params, XJStringA& answer, double* specialTimeout) override;
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    bool BuildIfParams(XJStringA& text, int32 setupIndex, double* specialTimeout) override;
    bool AddSensorSpecificSetup(XJStringA& text, int32 setupIndex, double* specialTimeout) override;
    ERR_CODE CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout) override;
    ERR_CODE IsTriggerModeActive(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE DisableTriggerMode(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex) override;
    ERR_CODE ApplySensorParams(ParamExchange& parameters) override;
    ERR_CODE Open(ParamExchange& params) override;
    void CalcTransmittedData() override;
    bool CheckDataOutputChanged(const uint8* header, bool& skipData, bool& fifoOverflow) override;
    int32 VideoSignalCount() override;
    int32 VideoRecordBytesPerPixel(int32 signal) override;
    int32 VideoWireBytesPerPixel(int32 signal) override;
    int32 VideoSignalPixelCount(int32 signal) override;
    int32 EthernetHeaderKind() override { return 0; }
    const char* VideoSignalAnswerName(int32 signal) override;
    int32 BytesOfValue(int32) override { return 5; }
    bool VideoSignalsSupported() override { return VideoSignalCount() > 0; }
    void ClearOutputInfo() override;
    ERR_CODE DisableVideoSignalForActiveInterface(ParamExchange& params, double* specialTimeout) override;

    // Parameter application helpers.
    ERR_CODE ApplyOutputSignal(ParamExchange& parameters, const char* classFunc, const char* paramName1,
                               const char* paramName2);
    ERR_CODE ApplyComputationTable(ParamExchange& parameters, int32 mode);
    ERR_CODE ApplyStatisticSignalTable(ParamExchange& parameters, int32 mode);
    ERR_CODE GetLEDControl(ParamExchange& errorOut, int32& ledControl, XJStringA& allAnswers, double* specialTimeout);
    ERR_CODE SetLEDControl(ParamExchange& errorOut, int32 ledControl, XJStringA& allAnswers, double* specialTimeout);

    // The name entry of a calculation (64..73) or statistic code (74..103).
    const SignalNameEntry* GetSignalNameEntry(int32 code) const;
    // The value name of an output index ("" for none).
    XJStringA ValueName(int32 code) const;
    // The output index at a frame position (-1: none).
    int32 SignalOfPosition(int32 valueIndex) const;

    bool HasFlag(int32 flag) const;
    bool Calculation(int32 id) const { return m_Output.oCalculation[0][id].load() != 0; }
    bool Statistic(int32 id, int32 type) const { return m_Output.oStatistic[id][type].load() != 0; }
    int32 TransmittedCount() const { return m_ValsPerFrameFromSensor.load(); }
    int32 ShapingOutputMode() const { return m_ShapingOutputMode.load(); }

    std::atomic<int32> m_TransmittedData[kMaxValues];
    std::atomic<int32> m_ShapingOutputMode{-1};
    OutputSelection m_Output;
    // Read under the data lock by the reader's value names; written by commands.
    SignalNameEntry m_CalculationList[kCalculations];
    SignalNameEntry m_StatisticList[kStatistics][3];

private:
    void SetFlag(int32 flag, bool on);
    // Clears one set flag with its two log lines; false when it was clear.
    bool ClearFlag(int32 flag, const char* location);
    void ResetOutputState();
    void UpdateDataArrivingMode(const XJStringA& location);
    // The output-selection step for interface 1 or 2 and prefix 0 SP_ / 1 SA_.
    ERR_CODE ApplyOutputSelection(ParamExchange& parameters, const XJStringA& classFuncParam, int32 iface,
                                  int32 prefix);
    // The text of a command the model builds; false: the base builds it.
    bool BuildModelCommand(ParamExchange& params, const XJStringA& name, XJStringA& text);
    // The signal of a command: index parameter, else the quoted name.
    void AddSignal(ParamExchange& params, XJStringA& text, const char* indexName, const char* nameName,
                   bool obligatory);
    // A blank-separated list parameter; names with control bytes are refused.
    void AddOutputList(ParamExchange& params, XJStringA& text, const char* name, bool& added);
    // A Set_ line of an older setup record that holds a whole table answer:
    // one Set_ command per entry; false when the line is no such table.
    bool ReplayTableLine(ParamExchange& params, const XJStringA& command, double* specialTimeout, ERR_CODE& result);
};
