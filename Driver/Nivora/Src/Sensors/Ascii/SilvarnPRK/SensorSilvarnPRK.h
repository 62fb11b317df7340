// SensorSilvarnPRK: the laser rangefinders built on a Silvarn distance
// module (PRK8836, PRK1266). They speak the ASCII command set of SensorVQ
// and send their measurement values on RS-422 in the variable data format,
// four bytes per value: distance, timestamp and temperature, of which the
// frame carries those selected in m_Output (timestamp, temperature,
// distance, in that order).
//
// Threads: m_Output, m_TransmittedOutputs and m_PresetMode are written by
// the command side (under the data interface's lock around
// ApplySensorParams) and read by the conversions of the reader thread; all
// are atomic.
#pragma once

#include "Src/Core/SensorApplyParams.h"
#include "Src/Sensors/Ascii/SensorVQ.h"

#include <atomic>

class SensorSilvarnPRK : public SensorVQ {
public:
    // Output identifiers: what a transmitted value index carries.
    enum OutputId : int32 { kDistance = 0, kTimestamp = 1, kTemperature = 2 };
    // Bits of m_Output.
    enum OutputBit : uint32 {
        oDistance1 = 1u << 0,
        oAddTimestamp = 1u << 1,
        oAddTemperature = 1u << 2,
    };
    static constexpr int32 kMaxValues = 3;
    // R = 2^27 - 1000 + E carries the module's error number E.
    static constexpr int32 kModuleErrorBase = (1 << 27) - 1000;

    explicit SensorSilvarnPRK(XJLogFileList& parentLogs);
    ~SensorSilvarnPRK() override;

    bool IsInterfaceSupported(int32 interfaceType) override;
    ERR_CODE InitAtOpen(ParamExchange& params, double* specialTimeout) override;
    double ErrorValue(int32 rawValue, int32 valueIndex, int32 mode) override;
    ERR_CODE ErrorValueText(ParamExchange& params) override;
    int32 MaxValuesPerFrame() override;
    bool IsValidValue(int32 rawValue, int32 valueIndex, double companion) override;
    bool IsRawErrorValue(int32 rawValue, int32 valueIndex) override;
    int32 ValueOutputIndex(int32 valueIndex) override;
    double RawToScaled(int32 rawValue, int32 outputIndex) override;
    ERR_CODE CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout) override;
    ERR_CODE AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout) override;
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    int32 SensorTimestampKind() override;
    void ExtractSensorTimestamp(int32 valueIndex, int32 rawValue) override;
    double SensorTimestampPeriod() override;
    bool BuildIfParams(XJStringA& text, int32 setupIndex, double* specialTimeout) override;
    int32 GetStoredSetupCount(XJStringA& text, double* specialTimeout) override;
    bool LoadSetup(XJStringA& text, int32 setupIndex, XJStringA& header, bool withInterface,
                   double* specialTimeout) override;
    bool AddSaveSetupCommand(XJStringA& text, int32 setupIndex, double* specialTimeout) override;
    int32 FirstOutputOfKind0() override;
    int32 FirstOutputNotOfKind0() override;
    ERR_CODE GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex) override;
    ERR_CODE ApplySensorParams(ParamExchange& parameters) override;
    ERR_CODE Open(ParamExchange& params) override;
    double SensorUartClock() override;
    void CalcTransmittedData() override;
    double ScaleOutputValue(int32 rawValue, int32 valueIndex) override;
    int32 BytesOfValue(int32 valueIndex) override;
    void ClearOutputInfo() override;

    // Get_FirmwareVersion and Set_FactoryDefaults, run by the driver.
    ERR_CODE GetFirmwareVersion(ParamExchange& params, double* specialTimeout);
    ERR_CODE SetFactoryDefaults(ParamExchange& params, double* specialTimeout);

    // A 28-bit raw value with bit 27 as its sign.
    static int32 SignExtend28(int32 rawValue);
    // The module's error code of an error raw value (-13 .. -31), 0 for none listed.
    static int32 ModuleErrorCode(int32 rawValue);

    // Members, in this order.
    std::atomic<int32> m_TransmittedOutputs[kMaxValues];
    std::atomic<uint32> m_Output{0};
    // 0 AUTO, 1 FAST, 2 ACCURATE, 3 PRECISE, 4 DYNAMIC; -1 unknown.
    std::atomic<int32> m_PresetMode{-1};

protected:
    // The parameter text of the family's commands; false when the command
    // is not one of them (the base builds it).
    bool BuildFamilyParameters(ParamExchange& params, const XJStringA& name, XJStringA& text);
    // Builds the line of keyword and text into command (the pending code).
    ERR_CODE FinishCommand(const XJStringA& keyword, const XJStringA& text, XJBinaryBuffer& command);
    // -15 "Missing parameter <name> in sensor answer" at this family's location.
    ERR_CODE MissingValue(const char* name);

private:
    void ApplyDataArrivingMode(const XJStringA& location);
    // One output bit from a 0/1 parameter; -1 refused (error pending), 0 nothing, 1 changed.
    int ApplyOutputBit(ParamExchange& parameters, const XJStringA& location, const char* name, uint32 bit,
                       const char* bitName);
    void ClearBit(uint32 bit, const char* bitName, const char* location);
};
