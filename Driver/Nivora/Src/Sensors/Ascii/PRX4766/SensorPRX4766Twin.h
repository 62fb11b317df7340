// SensorPRX4766Twin: the shared code of the PRX4766 (type 58) and PRX4536
// (type 51), two laser-triangulation sensors on the ASCII command set that
// send their selected outputs as 3-byte RS-422 frames. What differs between
// them is data (PRX4766Model: identity, ranges, frame order, keyword lists,
// which command lines the model builds itself); the two classes only add
// their identity and, for the PRX4766, the IP configuration and the refusal
// of TCP/IP. What they share with the PRX3366 is SensorPRX3366Base's.
//
// Threads: the output selection and the frame layout are written on the
// command side while the core holds the data interface's lock around
// ApplySensorParams, and read by the conversion; both are atomic.
#pragma once

#include "Src/Core/SensorApplyParams.h"
#include "Src/Sensors/Ascii/PRX3366/SensorPRX3366Base.h"

#include <atomic>

// One of the two models, as data.
// Its code, type name and identification texts are its type table row's.
struct PRX4766Model : PRX3366BaseModel {
    // Output signals 0..outputCount-1; the frame order of the selected ones.
    int32 outputCount;
    int32 frameOrder[11];
    // Valid raw ranges that differ, and the intensity's view range.
    int32 distanceMax;
    int32 shutterMax;
    int32 measrateMin;
    int32 measrateMax;
    double intensityView;
    // Set_Samplerate and Set_ShutterTime drop trailing zeros.
    bool trimNumbers;
    // "MEDIUM" is laser power 3.
    bool mediumLaserPower;
    // Get_Master needs SP_Master; the model builds Reset_Counter and
    // Get_PossibleOutput_RS422 itself.
    bool masterRequired;
    bool ownCounterAndPossibleOutput;
    // The two trigger counters are outputs.
    bool triggerCounters;
    // Get_OutputInfo_RS422 names the intensity "INTENSITY1"; Get_Output_RS422
    // answers "NONE" for an empty selection.
    bool intensity1Info;
    bool noneInOutput;
};

extern const PRX4766Model kPRX4766Model;
extern const PRX4766Model kPRX4536Model;

class SensorPRX4766Twin : public SensorPRX3366Base {
public:
    // Output signals (the numbers selectedData holds).
    enum Signal : int32 {
        sDistance = 0,
        sIntensity = 1,
        sShutter = 2,
        sCounter = 3,
        sMeasrate = 4,
        sTimestampLo = 5,
        sTimestampHi = 6,
        sState = 7,
        sDistanceUnlin = 8,
        sTrgEventCounter = 9,
        sTrgValueCounter = 10,
    };
    // Bits of m_Output: each signal's bit is its number. The video bit is
    // the model's (11 or 9).
    enum OutputBit : uint32 {
        oDistance1 = 1u << sDistance,
        oAddIntensity = 1u << sIntensity,
        oAddShutter = 1u << sShutter,
        oAddCounter = 1u << sCounter,
        oAddMeasrate = 1u << sMeasrate,
        oAddTimestampLo = 1u << sTimestampLo,
        oAddTimestampHi = 1u << sTimestampHi,
        oAddState = 1u << sState,
        oDistanceUnlin = 1u << sDistanceUnlin,
        oTrgEventCounter = 1u << sTrgEventCounter,
        oTrgValueCounter = 1u << sTrgValueCounter,
    };
    static constexpr int32 kMaxOutputs = 11;

    SensorPRX4766Twin(XJLogFileList& parentLogs, const PRX4766Model& model);

    const PRX4766Model& Model() const { return m_Model; }

    // Identity, interfaces, properties and texts.
    bool IsInterfaceSupported(int32 interfaceType) override;
    double SensorUartClock() override { return 9e7; }
    double RealSensorBaudrate(int32 nominalBaudrate) override;
    double CalcSamplerate() override;
    ERR_CODE ErrorValueText(ParamExchange& params) override;

    // Commands and answers.
    ERR_CODE InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;

    // Frames, values and time stamps.
    int32 MaxValuesPerFrame() override { return m_Model.outputCount; }
    int32 MaxOutputIndex() override { return m_Model.outputCount - 1; }
    bool IsValidValue(int32 rawValue, int32 valueIndex, double companion) override;
    bool IsRawErrorValue(int32 rawValue, int32 valueIndex) override;
    int32 ValueOutputIndex(int32 valueIndex) override { return SignalOfPosition(valueIndex); }
    double RawToScaled(int32 rawValue, int32 outputIndex) override;
    double ScaleOutputValue(int32 rawValue, int32 valueIndex) override;
    double ErrorValue(int32 rawValue, int32 valueIndex, int32 mode) override;
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    void CalcTransmittedData() override;
    void ClearOutputInfo() override;

    // Video.
    ERR_CODE GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE DisableVideoSignalForActiveInterface(ParamExchange& params, double* specialTimeout) override;

    // Stored measure settings in setup records.
    bool AddSensorSpecificSetup(XJStringA& text, int32 setupIndex, double* specialTimeout) override;

    // The signal at frame position p (-1: none).
    int32 SignalOfPosition(int32 valueIndex) const
    {
        return valueIndex >= 0 && valueIndex < kMaxOutputs ? selectedData[valueIndex].load() : -1;
    }
    // The frame's values per frame as CalcTransmittedData counted them.
    int32 TransmittedDataCount() const { return m_ValsPerFrameFromSensor.load(); }

    std::atomic<int32> selectedData[kMaxOutputs];

protected:
    const PRX4766Model& m_Model;

private:
    bool BuildModelCommand(ParamExchange& params, const XJStringA& name, XJStringA& text) override;
    ValueKind KindOfSignal(int32 signal) const override;
    void ClearSelection() override;
    // Every output flag of prefix ("SA" or "SP") into m_Output; false on a refused value.
    bool ApplyOutputFlags(ParamExchange& params, const XJStringA& location, const char* prefix, bool allParameters);
};
