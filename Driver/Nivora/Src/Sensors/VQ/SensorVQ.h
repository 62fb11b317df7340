// SensorVQ: the base of every sensor and controller on the ASCII command
// set. It attaches the family's command table (VQCommands.def) to the
// object, so the core's name, keyword and pair lookups serve every model;
// models add their type code to the rows they send.
#pragma once

#include "Src/Core/ZKSensor.h"

class SensorVQ : public ZKSensor {
public:
    static constexpr int32 kCommandCount = 1056;
    // The highest pair number the setup writer asks for.
    static constexpr int32 kPairLimit = 400;
    static const SensorCmdEntry kCommandTable[kCommandCount];

    // Command indices the family dispatches on.
    enum Cmd : SCmd_t {
        kGetInfo = 2,
        kSetSyncMode = 3,
        kGetSyncMode = 4,
        kGetAllParameters = 5,
        kResetBoot = 6,
        kGetEcho = 8,
        kResetCounter = 11,
        kLogin = 16,
        kLoadParameters = 107,
        kSetDefault = 108,
        kSetStatisticSignal = 168,
        kGetStatisticSignal = 169,
        kSetDataOutInterface = 176,
        kGetDataOutInterface = 177,
        kOpenDataSocket = 253,
        kGetDrvSetting = 254,
        kUseDefaults = 255,
        kUploadCalibTable = 263,
        kLoadMeasureParameters = 432,
        kExportParameters = 443,
        kImportParameters = 444,
        kGetPossibleComputationSignal = 488,
        kGetHTTP = 525,
        kGetVideoStreamSignal = 975,
        kPrepareUpdateFirmware = 978,
        kStartUpdateFirmware = 979,
        kGenerateFirmware = 985,
        kGetUpdateFirmwareProgress = 986,
        kExecPNETControlSignal = 1062,
        kStartHTTP2SensorProxy = 1082,
        kStopHTTP2SensorProxy = 1083,
        kGetOpenHTTPConnections = 1086,
    };

    explicit SensorVQ(XJLogFileList& parentLogs);
    ~SensorVQ() override;
};
