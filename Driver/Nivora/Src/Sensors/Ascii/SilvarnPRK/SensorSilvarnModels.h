// The two rangefinders on the Silvarn module. The PRK8836 is the family
// as it stands; the PRK1266 has no error outputs, a laser without its plain
// "ON", the temperature among its additional outputs, a fifth measurement
// preset and a recovery firmware.
#pragma once

#include "Src/Sensors/Ascii/SilvarnPRK/SensorSilvarnPRK.h"

class SensorPRK8836 : public SensorSilvarnPRK {
public:
    explicit SensorPRK8836(XJLogFileList& parentLogs);
    ~SensorPRK8836() override;
};

class SensorPRK1266 : public SensorSilvarnPRK {
public:
    explicit SensorPRK1266(XJLogFileList& parentLogs);
    ~SensorPRK1266() override;

    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex) override;
};
