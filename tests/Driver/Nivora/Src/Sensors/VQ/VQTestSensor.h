// A model on the ASCII command set for the family's tests: any type code
// the test names, the command interface only, no frames of its own.
#pragma once

#include "Src/Sensors/VQ/SensorVQ.h"

class VQTestSensor : public SensorVQ {
public:
    VQTestSensor(XJLogFileList& logs, int32 type) : SensorVQ(logs), m_Type(type) {}

    bool IsInterfaceSupported(int32) override { return true; }
    int32 SensorType() override { return m_Type; }
    const char* SensorTypeName() override { return "VQTEST"; }
    ERR_CODE DetectSensor(ParamExchange&, bool, double*) override { return ERR_NOERROR; }
    int32 BytesPerFrameFromSensor() override { return 4; }

private:
    int32 m_Type;
};
