// The four QNV894x models: QNV8946 and QNV8943 with the second error
// output, QNV8944 and QNV8940 with Ethernet; the 8943/8940 pair measures
// up to six distances with the peak symmetry.
#pragma once

#include "Src/Sensors/Ascii/QNV894x/SensorQNV894x.h"

#define NIVORA_QNV894X_MODEL(cls, sixDistances, maxRate)                                                               \
    class cls : public SensorQNV894x {                                                                                 \
    public:                                                                                                            \
        explicit cls(XJLogFileList& parentLogs) : SensorQNV894x(parentLogs) {}                                         \
        ~cls() override = default;                                                                                     \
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

NIVORA_QNV894X_MODEL(SensorQNV8946, false, 8000.0);
NIVORA_QNV894X_MODEL(SensorQNV8944, false, 8000.0);
NIVORA_QNV894X_MODEL(SensorQNV8943, true, 25000.0);
NIVORA_QNV894X_MODEL(SensorQNV8940, true, 25000.0);

#undef NIVORA_QNV894X_MODEL
