// A small sensor class for the factory and finder tests: any type code,
// type name and identification texts, nothing else.
#pragma once

#include "Src/Core/ZKSensor.h"

#include <string>

class FactoryTestSensor : public ZKSensor {
public:
    FactoryTestSensor(XJLogFileList& logs, int32 code, std::string typeName, std::string browserNames)
        : ZKSensor(logs), m_Code(code), m_TypeName(std::move(typeName)), m_BrowserNames(std::move(browserNames))
    {
    }

    bool IsInterfaceSupported(int32) override { return false; }
    int32 SensorType() override { return m_Code; }
    const char* SensorTypeName() override { return m_TypeName.c_str(); }
    ERR_CODE DetectSensor(ParamExchange&, bool, double*) override { return ERR_NOERROR; }
    int32 BytesPerFrameFromSensor() override { return 0; }
    const char* SensorBrowserName() override { return m_BrowserNames.c_str(); }

private:
    int32 m_Code;
    std::string m_TypeName;
    std::string m_BrowserNames;
};

// The live sensor objects of the process.
inline int32 LiveSensorCount()
{
    return g_SensorList.Count();
}
