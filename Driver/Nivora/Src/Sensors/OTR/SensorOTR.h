// SensorOTR: the interferometric sensors on the ASCII command set (OTR3866,
// OTR3966/OTR3986, OTR3066). One measuring channel with up to 16 peaks and
// their amounts, additional values, 10 calculations and 10 statistic
// signals of three values each. The driver mirrors the output selection of
// the active data output interface in m_Output; the frame layout
// (m_TransmittedValues) follows from it.
//
// Threads: everything here runs on the command's thread under the
// instance lock; the layout is rebuilt there too.
#pragma once

#include "Src/Core/SensorApplyParams.h"
#include "Src/Sensors/VQ/SensorVQ.h"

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

    // Setup record steps.
    bool AddSetupHeaderParameters(XJStringA& text, double* specialTimeout) override;
    bool AddSensorSpecificSetup(XJStringA& text, int32 setupIndex, double* specialTimeout) override;
    bool AddPostSensorSpecificStep(XJStringA& text, double* specialTimeout) override;
    bool AddSaveSetupCommand(XJStringA& text, int32 setupIndex, double* specialTimeout) override;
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
    // mode 0 all-parameters answer, 1 Set_Computation, 2 Get_Computation.
    ERR_CODE ApplyComputationTable(ParamExchange& parameters, int32 mode);
    ERR_CODE ApplyOutputSignal(ParamExchange& parameters, const XJStringA& classFuncParam, const char* paramName1,
                               const char* paramName2);

    // Members, in declaration order.
    int32 m_TransmittedValues[kMaxTransmittedValues] = {};
    OutputInfo m_Output;
    SensorInfo m_SensorInfo[1];
    OutputSignal m_CalculationSignal[MaxQueue][MaxID];
    OutputSignal m_StatisticSignal[MaxStatisticSignals][3];
    // 0 OTR3866, 1 OTR3966, 2 OTR3986, 3 OTR3066.
    int32 m_SensorModel = 1;
    int32 m_SoftwareVersion = 7;
    bool m_HasROI2 = true;

protected:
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
