// ControllerTEJ9748: a 16-channel controller on the dollar command set
// with averaging, linearisation and a counter reset; its frames are the
// unsigned 4-byte value groups of the direct controllers.
#pragma once

#include "Src/Sensors/Dollar/ControllerZK/ControllerZK.h"

class ControllerTEJ9748 : public ControllerZK {
public:
    explicit ControllerTEJ9748(XJLogFileList& parentLogs);

    ERR_CODE GetSensorProperties(ParamExchange& params) override;
    ERR_CODE ApplySensorParams(ParamExchange& params) override;
    int32 GetMaxChannelCnt() override { return 16; }
};
