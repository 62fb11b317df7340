// SensorZK: the command-set base of the capacitive and eddy-current
// controllers and sensors that speak the dollar protocol (DollarFrames.h):
// the 155-row command table, the wire commands, the answer reading and
// check, the common answers as answer parameters, the cached acquisition
// settings behind the sample and data rate, detection by "Get_Version",
// trigger-mode queries and the setup-record hooks. Abstract: the concrete
// classes give the type and InterpretGetStatus.
//
// Threads: every operation runs on the caller's thread under the core's
// command lock; the reader thread reads the data rate the cached settings
// give, so those members are atomic.
#pragma once

#include "Src/Core/ZKSensor.h"

#include <atomic>

class SensorZK : public ZKSensor {
public:
    static constexpr int32 kCommandCount = 155;
    static const SensorCmdEntry kCommandTable[kCommandCount];
    static constexpr int32 kDefaultPort = 10001;

    explicit SensorZK(XJLogFileList& parentLogs);
    ~SensorZK() override;

    // The answer of "Get_Status" (and "Factory_Defaults") from the cursor on.
    virtual ERR_CODE InterpretGetStatus(const char* cursor, int32 bytesLeft, ParamExchange& params) = 0;

    void SetHWParam(ParamExchange& params, HWInterface* hwInterface) override;
    ERR_CODE DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout) override;
    double CalcSamplerate() override;
    double CalcDatarate() override;
    int32 BytesPerFrameFromSensor() override;
    bool LoadSetup(XJStringA& text, int32 setupIndex, XJStringA& header, bool withInterface,
                   double* specialTimeout) override;
    bool AddSaveSetupCommand(XJStringA& text, int32 setupIndex, double* specialTimeout) override;
    ERR_CODE IsTriggerModeActive(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE DisableTriggerMode(ParamExchange& params, double* specialTimeout) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE ReadAnswer(ParamExchange& params) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    ERR_CODE Open(ParamExchange& params) override;

    // Checks the answer against the current S_Command; index and cursor
    // (behind "$" and the keyword) may be null.
    ERR_CODE CheckValidAnswer(const XJStringA& answer, ParamExchange& params, SCmd_t* index, const char** cursor);

    std::atomic<int32> m_AvrType{-1};
    std::atomic<int32> m_AvrNbr{-1};
    std::atomic<int32> m_SRIndex{-1};
    std::atomic<int32> m_TriggerMode{-1};
    std::atomic<double> m_SampleTime{-1.0};

private:
    void ResetSettings();
    // The data-arriving mode that a trigger mode gives.
    void ApplyTriggerMode(const XJStringA& location);
    // An SA_SampleTime in the answer; a new one forgets the rate index.
    ERR_CODE ApplySampleTime(ParamExchange& parameters, const XJStringA& classFuncParam);
};
