// SensorOTR: the interferometric sensors on the ASCII command set (OTR3866,
// OTR3966/OTR3986, OTR3066). One measuring channel with up to 16 peaks and
// their amounts, additional values, 10 calculations and 10 statistic
// signals of three values each. The driver mirrors the output selection of
// the active data output interface in m_Output; the frame layout
// (m_TransmittedValues) follows from it.
//
// Threads: commands run on the caller's thread under the instance lock,
// and the core holds the data interface's lock around ApplySensorParams.
// The reader thread checks packet headers (and may rebuild the layout) under
// that lock too. Conversions read the layout without it: the transmitted
// value kinds and the time-stamp flag are atomic.
#pragma once

#include "Src/Core/SensorApplyParams.h"
#include "Src/Sensors/Ascii/SensorVQ.h"

#include <atomic>
#include <vector>

class SensorOTR : public SensorVQ {
public:
    static constexpr int32 Ch1 = 0;
    static constexpr int32 MaxQueue = 1;
    static constexpr int32 MaxID = 10;
    static constexpr int32 MaxStatisticSignals = 10;
    static constexpr int32 MajorSignalSize = 16;
    static constexpr int32 kMaxTransmittedValues = 80;
    enum RangeIndex { LOWER = 0, UPPER = 1 };

    // Bits of m_Output.flags.
    enum OutputBit : uint32 {
        oPeak01_Ch1 = 1u << 0,  // peaks 1-16: bits 0-15
        oAmount_Ch1 = 1u << 16,
        oAddShutter_Ch1 = 1u << 17,
        oAddEncoder1_Ch1 = 1u << 18,
        oAddEncoder2_Ch1 = 1u << 19,
        oAddEncoder3_Ch1 = 1u << 20,
        oAddMeasrate = 1u << 21,
        oAddTimestamp = 1u << 22,
        oAddCounter = 1u << 23,
        oAddState = 1u << 24,
    };
    // Bit of m_Output.video.
    static constexpr uint32 oVideoAbs_Ch1 = 1u;

    struct OutputInfo {
        uint32 flags = 0;
        bool oCalculation[MaxQueue][MaxID] = {};
        bool oStatistic[MaxStatisticSignals][3] = {};
        uint32 video = 0;
    };

    struct OutputSignal {
        bool m_Used = false;
        XJStringA m_Name;
        int32 m_Queue = -1;
        void Reset()
        {
            m_Used = false;
            m_Name.Empty();
            m_Queue = -1;
        }
    };

    struct SensorInfo {
        double m_Range[2] = {0.0, 0.0};
        XJStringA m_SensorName;
        XJStringA m_SerialNumber;
        XJStringA m_SensorType;
    };

    explicit SensorOTR(XJLogFileList& parentLogs);
    ~SensorOTR() override;

    bool IsInterfaceSupported(int32 interfaceType) override;

    // The command set's and the core's questions the family answers
    // (SensorOTRBuild.cpp, SensorOTRAnswer.cpp, SensorOTRValues.cpp,
    // SensorOTRTexts.cpp).
    double SensorUartClock() override;
    int32 VideoSignalCount() override;
    int32 EthernetHeaderKind() override;
    int32 BytesOfValue(int32 valueIndex) override;
    bool VideoSignalsSupported() override;
    int32 VideoSignalPixelCount(int32 signal) override;
    const char* VideoSignalAnswerName(int32 signal) override;
    int32 SyncModeValue() override;
    double RealSensorBaudrate(int32 nominalBaudrate) override;
    double CalcSamplerate() override;
    ERR_CODE InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE errNumber, bool genericInit,
                                    double* specialTimeout) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex) override;
    ERR_CODE Open(ParamExchange& params) override;
    bool CheckDataOutputChanged(const uint8* header, bool& skipData, bool& fifoOverflow) override;
    ERR_CODE DisableVideoSignalForActiveInterface(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE ErrorValueText(ParamExchange& params) override;
    ERR_CODE GetSensorStateDescription(ParamExchange& params) override;
    int32 GetStoredSetupCount(XJStringA& text, double* specialTimeout) override;
    bool LoadSetup(XJStringA& text, int32 setupIndex, XJStringA& header, bool withInterface,
                   double* specialTimeout) override;

    // Values: kinds 0-79 (peaks, amounts, additional values, calculations,
    // statistics) by their position in the frame.
    int32 MaxValuesPerFrame() override;
    int32 MaxOutputIndex() override;
    int32 ValueOutputIndex(int32 valueIndex) override;
    bool IsValidValue(int32 rawValue, int32 valueIndex, double companion) override;
    bool IsRawErrorValue(int32 rawValue, int32 valueIndex) override;
    // The scaling of a raw value of a value kind.
    double RawToScaled(int32 rawValue, int32 kind) override;
    double ErrorValue(int32 rawValue, int32 valueIndex, int32 mode) override;
    int32 SensorTimestampKind() override;
    void ExtractSensorTimestamp(int32 valueIndex, int32 rawValue) override;
    double SensorTimestampPeriod() override;
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    // Positions of the first peak and of the shutter time; -1 when none.
    int32 FirstOutputOfKind0() override;
    int32 FirstOutputOfKind2() override;
    XJStringA ValueName(int32 kind);
    XJStringA SensorInfoText();

    // Setup record steps.
    bool AddSetupHeaderParameters(XJStringA& text, double* specialTimeout) override;
    bool AddSensorSpecificSetup(XJStringA& text, int32 setupIndex, double* specialTimeout) override;
    bool AddPostSensorSpecificStep(XJStringA& text, double* specialTimeout) override;
    bool AddSaveSetupCommand(XJStringA& text, int32 setupIndex, double* specialTimeout) override;
    void AdjustSetupLineAnswers(const XJStringA& setCommand, ParamExchange& answers) override;
    // Position of the first amount, shutter, encoder or measuring rate; -1 when none.
    int32 FirstOutputNotOfKind0() override;

    ERR_CODE ApplySensorParams(ParamExchange& parameters) override;
    void CalcTransmittedData() override;
    void ClearOutputInfo() override;

    bool AddMaterialTable(XJStringA& setupText, double* specialTimeout);
    // The signal entry of a transmitted value kind; null for the others.
    OutputSignal* GetOutputSignal(int32 kind);

    // mode 0 all-parameters answer, 1 Get_StatisticSignal.
    ERR_CODE ApplyStatisticSignalTable(ParamExchange& parameters, int32 mode);
    ERR_CODE UpdateStatisticOutputs(ParamExchange& parameters, int32 mode)
    {
        return ApplyStatisticSignalTable(parameters, mode);
    }
    // mode 0 all-parameters answer, 1 Set_Computation, 2 Get_Computation.
    ERR_CODE ApplyComputationTable(ParamExchange& parameters, int32 mode);
    ERR_CODE ApplyOutputSignal(ParamExchange& parameters, const XJStringA& classFuncParam, const char* paramName1,
                               const char* paramName2);

    // The answer parsers of the tables (SensorOTRTables.cpp); text and
    // length are the answer body.
    ERR_CODE InterpretGetMaterialTable(const char* text, int32 length, ParamExchange& params);
    ERR_CODE InterpretGetMaterialInfo(const char* suffix, const char* text, int32 length, ParamExchange& params);
    ERR_CODE InterpretGetSensorTable(const char* text, int32 length, ParamExchange& params);
    // The statistic and calculation names among the rest words of an output answer.

    // Members, in declaration order.
    std::atomic<int32> m_TransmittedValues[kMaxTransmittedValues] = {};
    OutputInfo m_Output;
    SensorInfo m_SensorInfo[1];
    OutputSignal m_CalculationSignal[MaxQueue][MaxID];
    OutputSignal m_StatisticSignal[MaxStatisticSignals][3];
    // 0 OTR3866, 1 OTR3966, 2 OTR3986, 3 OTR3066.
    int32 m_SensorModel = 1;
    // Read by the reader thread's video checks.
    std::atomic<int32> m_SoftwareVersion{7};
    bool m_HasROI2 = true;
    // The layout holds the time stamp (kind 37); read by conversions.
    std::atomic<bool> m_TimestampInFrame{false};
    // The layout carries the video signal (oVideoAbs_Ch1); read by the
    // reader thread and the conversions.
    std::atomic<bool> m_VideoInFrame{false};

protected:
    // The key-function keywords of the model (six entries).
    ERR_CODE BuildModelCommand(ParamExchange& params, XJBinaryBuffer& command, const char* const* keyFunctions);
    // The parameter text of the family's own commands; false when the
    // command set builds the command.
    bool BuildFamilyParameters(ParamExchange& params, const XJStringA& name, XJStringA& text);
    // Shutter-time and measuring-rate raw upper bounds of the model.
    virtual int32 RawUpperBound() { return 100000; }
    // The kind of the value at a frame position; -1 outside the layout.
    int32 KindAt(int32 valueIndex) const;

    // The output sequence of one command; X is "RS422" or "ETH", prefix "SP" or "SA".
    ERR_CODE ApplyOutputSelection(ParamExchange& parameters, const XJStringA& classFuncParam, const char* prefix,
                                  const char* x, bool singleAmount, bool perPeakAmounts);
    // One bit step of m_Output (or of a local word); -1 failed, 0 nothing, 1 changed.
    int ApplyOutputBit(ParamExchange& parameters, const XJStringA& classFuncParam, const char* name, uint32& word,
                       uint32 mask, const char* prefixFormat);
    ERR_CODE ApplyTriggerSteps(ParamExchange& parameters, const XJStringA& classFuncParam, const char* name);
    void ApplyDataArrivingMode(const XJStringA& classFuncParam);
    ERR_CODE ApplySensorInfoSteps(ParamExchange& parameters, const XJStringA& classFuncParam);
    void ApplyModelAndVersion(ParamExchange& parameters);
};
