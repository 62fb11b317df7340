// A sensor class for the command engine's tests: a small command table and
// a line protocol. A command goes out as "KEYWORD values\r\n"; the device
// (a FakeHWInterface with scripted answers) answers lines "KEYWORD values",
// "ERR <number> <text>" or "WARN <number> <text>". An answer line that does
// not begin with the command's keyword belongs to another command.
#pragma once

#include "Src/Core/ZKSensor.h"

#include "Support/FakeHWInterface.h"
#include "Support/LogCapture.h"

#include <memory>
#include <string>
#include <vector>

namespace ScriptCmd {
constexpr SCmd_t GetAllParameters = 5;
constexpr SCmd_t Login = 16;
constexpr SCmd_t GetInfo = 30;
constexpr SCmd_t SetUnit = 31;
constexpr SCmd_t GetUnit = 32;
constexpr SCmd_t SetName = 33;
constexpr SCmd_t GetName = 34;
constexpr SCmd_t SetGain = 35;
constexpr SCmd_t GetGain = 36;
constexpr SCmd_t SetRange = 37;
constexpr SCmd_t GetRange = 38;
constexpr SCmd_t UpdateSpecial = 39;
constexpr SCmd_t StartProxy = 40;
}  // namespace ScriptCmd

class ScriptSensor : public ZKSensor {
public:
    static constexpr int32 kType = 6;
    static constexpr const char* kName = "SCRIPTSENSOR";

    explicit ScriptSensor(XJLogFileList& parentLogs);
    ~ScriptSensor() override;

    int32 SensorType() override { return kType; }
    const char* SensorTypeName() override { return kName; }
    bool IsInterfaceSupported(int32) override { return true; }
    ERR_CODE DetectSensor(ParamExchange&, bool, double*) override { return VerifyNoSensorError(); }
    int32 BytesPerFrameFromSensor() override { return 4; }
    double DefaultSensorAnswerTimeout() override { return m_DefaultTimeout; }

    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE ReadAnswer(ParamExchange& params) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIdx) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    ERR_CODE InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE warning, bool genericInit,
                                    double* completeTimeout) override;

    // Test controls.
    void SetDefaultTimeout(double ms) { m_DefaultTimeout = ms; }

    // Records.
    int InitAfterCalls() const { return m_InitAfterCalls; }
    bool LastGenericInit() const { return m_LastGenericInit; }
    int32 LastMultiParamObligatory() const { return m_LastObligatory; }
    int32 Averaging() const { return m_Averaging; }
    int InterpretCalls() const { return m_InterpretCalls; }

private:
    double m_DefaultTimeout = 100.0;
    int m_InitAfterCalls = 0;
    bool m_LastGenericInit = false;
    int32 m_LastObligatory = -2;
    int32 m_Averaging = 1;
    int m_InterpretCalls = 0;
};

// An open ScriptSensor on a FakeHWInterface ("Generic" kind), with the log
// of the sensor captured.
class ScriptSensorFixture {
public:
    ScriptSensorFixture();
    ~ScriptSensorFixture();

    // Opens the sensor; 0 on success.
    ERR_CODE Open();
    ScriptSensor& Sensor() { return *m_Sensor; }
    LogCapture& Log() { return *m_Log; }
    FakeHWInterface* Device() { return static_cast<FakeHWInterface*>(m_Sensor->CmdHWDev()); }
    std::vector<std::string> Sent() { return Device() ? Device()->SentCommands() : std::vector<std::string>(); }

    // Runs one command given as parameter text; answers stay in params.
    ERR_CODE Run(ParamExchange& params);
    ERR_CODE Run(const char* text, ParamExchange* out = nullptr);

private:
    XJLogFileList m_ParentLogs;
    std::unique_ptr<ScriptSensor> m_Sensor;
    std::unique_ptr<LogCapture> m_Log;
    ZKSensor::HWInterfaceMaker m_PreviousMaker = nullptr;
};

// The text of a string parameter, "" when absent.
std::string StringParam(const ParamExchange& params, const char* name);
