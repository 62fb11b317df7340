// The four QNV894x models: QNV8946 and QNV8943 with the second error
// output, QNV8944 and QNV8940 with Ethernet; the 8943/8940 pair measures
// up to six distances with the peak symmetry.
#pragma once

#include "Src/Sensors/Ascii/QNV894x/SensorQNV894x.h"

#define NIVORA_QNV894X_MODEL(cls, type, typeName, browserName, sixDistances, maxRate)                                  \
    class cls : public SensorQNV894x {                                                                                 \
    public:                                                                                                            \
        explicit cls(XJLogFileList& parentLogs) : SensorQNV894x(parentLogs) {}                                         \
        ~cls() override = default;                                                                                     \
        int32 SensorType() override { return type; }                                                                   \
        const char* SensorTypeName() override { return typeName; }                                                     \
        const char* SensorBrowserName() override { return browserName; }                                               \
        ERR_CODE GetSensorProperties(ParamExchange& params) override                                                   \
        {                                                                                                              \
            params.SetParameter("CA_MaximumDatarate", double(maxRate), false);                                         \
            return SensorQNV894x::GetSensorProperties(params);                                                         \
        }                                                                                                              \
        ERR_CODE ApplySensorParams(ParamExchange& parameters) override                                                 \
        {                                                                                                              \
            return ApplyModelOutputSelection(parameters, #cls, sixDistances);                                          \
        }                                                                                                              \
        ERR_CODE BuildCommand(ParamExchange& params, XJBinaryBuffer& command) override                                 \
        {                                                                                                              \
            return BuildModelCommand(params, command, #cls, sixDistances);                                             \
        }                                                                                                              \
    }

NIVORA_QNV894X_MODEL(SensorQNV8946, 64, "QNV8946", "QNV8946", false, 8000.0);
NIVORA_QNV894X_MODEL(SensorQNV8944, 65, "QNV8944", "QNW8944", false, 8000.0);
NIVORA_QNV894X_MODEL(SensorQNV8943, 66, "QNV8943", "QNV8943", true, 25000.0);
NIVORA_QNV894X_MODEL(SensorQNV8940, 67, "QNV8940", "QNW8940", true, 25000.0);

#undef NIVORA_QNV894X_MODEL
