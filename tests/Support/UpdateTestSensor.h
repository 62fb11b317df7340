// A sensor object for firmware-update tests: it reports the type code a
// test chooses, answers the commands a test scripts (by S_Command) without
// any device, and logs every command it is given. Registered for a type
// code, it is created and driven through the driver API's exports like any
// sensor; open it on any port (a pty) so that commands pass the open check.
// The script and the log are process-wide and guarded: the update thread
// sends its commands from a thread of its own.
#pragma once

#include "Src/Core/SensorFactory.h"
#include "Src/Core/ZKSensor.h"

#include <string>
#include <vector>

class UpdateTestSensor : public ZKSensor {
public:
    // One command as the sensor was given it.
    struct Command {
        std::string name;
        ParamExchange params;
    };

    explicit UpdateTestSensor(XJLogFileList& logs);
    ~UpdateTestSensor() override;

    bool IsInterfaceSupported(int32) override { return true; }
    int32 SensorType() override;
    const char* SensorTypeName() override { return "UpdateTestSensor"; }
    ERR_CODE DetectSensor(ParamExchange&, bool, double*) override { return VerifyNoSensorError(); }
    int32 BytesPerFrameFromSensor() override { return 0; }
    ERR_CODE InitAtOpen(ParamExchange&, double*) override { return VerifyNoSensorError(); }
    ERR_CODE InitAfterOpen(ParamExchange&, double*) override { return VerifyNoSensorError(); }
    // The base refuses these for type codes outside the table (a test may report one).
    ERR_CODE LogSensorInformation(XJStringA&) override { return VerifyNoSensorError(); }
    ERR_CODE AutomaticSetup(ParamExchange&, int32, XJStringA&, double*) override { return VerifyNoSensorError(); }
    ERR_CODE CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout) override;
    // The rows of the update commands, whatever type code is reported.
    SCmd_t FindSensorCmd(ParamExchange& params, XJStringA* cmdStr) override;
    // Closes; a failure scripted for "Close" is reported once (the sensor
    // is closed all the same, and the next close succeeds).
    ERR_CODE Close() override;

    // The script: answers (SA_/CA_ entries copied into the command's
    // container) or a failure (code and text) per command name; a command
    // without a script line fails with -5 "Command not scripted".
    static void ResetScript();
    static void Answer(const std::string& command, const ParamExchange& answers);
    static void Fail(const std::string& command, ERR_CODE code, const std::string& text);
    static std::vector<Command> Log();
    static std::vector<std::string> CommandNames();

    // Makes a type code create this class until destroyed; the objects
    // report reportedType (any number, also one outside the type table).
    class Registration {
    public:
        explicit Registration(int32 code, int32 reportedType = 0);
        ~Registration();
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

    private:
        int32 m_Code;
        SensorCreateFunction m_Previous = nullptr;
    };

private:
    const int32 m_Type;
};
