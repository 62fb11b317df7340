// SensorOptarinPRK: the PRK446x/443x laser rangefinders on an Optarin
// distance module (type code 19). Commands are STX, a three-letter keyword,
// an optional decimal parameter and EOT; settings are acknowledged with ACK
// or NAK, queries answered with text lines, and in continuous operation the
// module streams 9-byte frames: a decimal distance in 7 bytes and CR LF.
//
// Threads: commands run on the caller's thread in the core's command cycle;
// the reader thread only stores the received bytes, the frame search and
// value reading run in the transfer. m_ContinuousMode is read by CheckDataOn.
#pragma once

#include "Src/Core/ZKSensor.h"

#include <atomic>

class SensorOptarinPRK : public ZKSensor {
public:
    static constexpr int32 kType = 19;
    static constexpr int32 kCommandCount = 28;
    // Measurements a second of the module in continuous operation.
    static constexpr double kSamplerate = 344.8;
    static const SensorCmdEntry kCommandTable[kCommandCount];

    enum Index : SCmd_t {
        GetParameters = 1,
        GetEnergy = 2,
        GetSerialNbr = 3,
        GetErrorStatus = 4,
        GetTemperature = 5,
        GetVersion = 6,
        SetContinousMode = 48,
        ExecContMeasure = 49,
        TrgSingleMeasure = 50,
        SaveParameters = 66,
    };

    explicit SensorOptarinPRK(XJLogFileList& parentLogs);
    ~SensorOptarinPRK() override;

    bool IsInterfaceSupported(int32 interfaceType) override;
    ERR_CODE LogSensorInformation(XJStringA& text) override;
    ERR_CODE DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout) override;
    bool CheckDataOn() override;
    double RawToScaled(int32 rawValue, int32 outputIndex) override;
    double ScaleRawValue(int32 rawValue, int32 valueIndex, double companion) override;
    bool CheckFrameStart(const uint8* data, int32 count, int32& position) override;
    int32 ExtractRawValue(const uint8* data, int32& position, int32 valueIndex, double& companion) override;
    int32 BytesPerFrameFromSensor() override;
    int32 FrameTrailerBytes() override;
    ERR_CODE AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout) override;
    ERR_CODE GetTransmittedDataInfo(ParamExchange& params) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE ReadAnswer(ParamExchange& params) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    ERR_CODE Open(ParamExchange& params) override;

    // The command sent, its index and the value text of its answer (null: none).
    ERR_CODE CheckValidAnswer(const XJBinaryBuffer& answer, ParamExchange& params, SCmd_t* cmdIndex, XJStringA* values);
    ERR_CODE InterpretGetAllParameters(const char* text, int32 length, ParamExchange& params);

    // Members, in this order: 0 mm, 1 hundredths of an inch, -1 unknown;
    // 1 single measurement, 0 continuous.
    std::atomic<int32> m_Unit{-1};
    std::atomic<int32> m_ContinuousMode{0};

private:
    ERR_CODE MissingAnswerValue(const char* name, const char* location);
};
