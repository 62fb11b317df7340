// The PRX4266 laser-triangulation sensor (type code 3): long command frames
// of the family, distance, thickness, multilayer and refraction modes,
// 115200 Bd on RS-232 and 691200 Bd behind an interface card.
#pragma once

#include "Src/Sensors/ByteFrame/SensorPRX.h"

class SensorPRX4266 : public SensorPRX {
public:
    static constexpr int32 kType = 3;
    static constexpr int32 kGetInfo = 0x049;
    static constexpr int32 kGetVersion = 0x149;
    static constexpr int32 kRefraction = 0x07C;
    static constexpr int32 kResetBoot = 0x0F0;

    explicit SensorPRX4266(XJLogFileList& parentLogs);

    void SetHWParam(ParamExchange& params, HWInterface* hwInterface) override;
    ERR_CODE AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout) override;
    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override;
    ERR_CODE InterpretAnswer(ParamExchange& params) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;

    // The answer parameters of an information text.
    static void ParseInfoText(const char* text, int32 length, ParamExchange& params);
};
