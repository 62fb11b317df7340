// Stands in for a sensor class that this build of the driver does not
// contain: it knows its type code, type name, identification texts and
// accepted interfaces (so the finder and the type checks work), and it
// refuses to open.
#pragma once

#include "Src/Core/SensorTypeTable.h"
#include "Src/Core/ZKSensor.h"

class SensorPlaceholder : public ZKSensor {
public:
    SensorPlaceholder(XJLogFileList& parentLogs, const SensorTypeInfo& info);
    ~SensorPlaceholder() override;

    bool IsInterfaceSupported(int32 interfaceType) override;
    int32 SensorType() override;
    const char* SensorTypeName() override;
    ERR_CODE DetectSensor(ParamExchange& params, bool findSimilarSensors, double* specialTimeout) override;
    int32 BytesPerFrameFromSensor() override;
    const char* SensorBrowserName() override;
    ERR_CODE Open(ParamExchange& params) override;

    // The class the type code stands for.
    const char* SensorClassName() const { return m_Info.className; }

private:
    // Error -2 at location: the class is not built.
    ERR_CODE RefuseMissingClass(const char* location);

    const SensorTypeInfo& m_Info;
};

// A placeholder for code; null when code is not in the type table.
ZKSensor* CreateSensorPlaceholder(int32 code, XJLogFileList& logs);
