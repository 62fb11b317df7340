// The sample-rate index and the averaging of the QNV models: each model's
// bounds, which commands mark the data changed, and the status's index.
// The objects are driven directly, without a device.
#include "Src/Sensors/Dollar/QNV/SensorQNV8914.h"
#include "Src/Sensors/Dollar/QNV/SensorQNV8916.h"
#include "Src/Sensors/Dollar/QNV/SensorQNV8964.h"
#include "Src/Sensors/Dollar/QNV/SensorQNV8966.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

enum Model { QNV8916, QNV8966, QNV8914, QNV8964 };

std::unique_ptr<SensorQNV> Make(Model model, XJLogFileList& logs)
{
    switch (model) {
    case QNV8916:
        return std::unique_ptr<SensorQNV>(new SensorQNV8916(logs));
    case QNV8966:
        return std::unique_ptr<SensorQNV>(new SensorQNV8966(logs));
    case QNV8914:
        return std::unique_ptr<SensorQNV>(new SensorQNV8914(logs));
    case QNV8964:
        return std::unique_ptr<SensorQNV>(new SensorQNV8964(logs));
    }
    return nullptr;
}

struct RateCase {
    const char* name;
    Model model;
    const char* command;
    const char* param;
    int value;
    bool refused;
    bool dataChanged;
};

TEST(QNVRateParams, EachModelKeepsItsRateBoundsAndAveragingMarks)
{
    const RateCase cases[] = {
        {"8916 top rate", QNV8916, "Set_SRIndex", "SP_SRIndex", 12, false, true},
        {"8916 rate above", QNV8916, "Set_SRIndex", "SP_SRIndex", 13, true, false},
        {"8916 status rate", QNV8916, "Get_Status", "SA_SRIndex", 12, false, false},
        {"8966 lowest rate", QNV8966, "Set_SRIndex", "SP_SRIndex", 3, false, true},
        {"8966 rate below", QNV8966, "Get_SRIndex", "SA_SRIndex", 2, true, false},
        {"8966 status rate above", QNV8966, "Get_Status", "SA_SRIndex", 7, true, false},
        {"8966 spectral averaging", QNV8966, "Set_SpectralAv", "SP_SpectralAv", 8, false, true},
        {"8966 averaging read", QNV8966, "Get_Averaging", "SA_Averaging", 4, false, false},
        // A first rate read also sets the binning, which changes the data.
        {"8914 top rate", QNV8914, "Get_SRIndex", "SA_SRIndex", 9, false, true},
        {"8914 rate above", QNV8914, "Set_SRIndex", "SP_SRIndex", 10, true, false},
        {"8914 averaging", QNV8914, "Set_Averaging", "SP_Averaging", 16, false, true},
        {"8964 top rate", QNV8964, "Set_SRIndex", "SP_SRIndex", 5, false, true},
        {"8964 status rate above", QNV8964, "Get_Status", "SA_SRIndex", 6, true, false},
        {"8964 spectral averaging read", QNV8964, "Get_SpectralAv", "SA_SpectralAv", 2, false, false},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.name);
        XJLogFileList logs;
        std::unique_ptr<SensorQNV> sensor = Make(c.model, logs);
        ParamExchange p{XJStringA(c.command)};
        p.SetParameter(c.param, int32_t(c.value), true);
        const ERR_CODE r = sensor->ApplySensorParams(p);
        const std::string param(c.param);
        if (c.refused) {
            EXPECT_EQ(r, ERR_WRONG_PARAMETER);
            EXPECT_NE(std::string(sensor->m_SensorErrorMsg.GetText().c_str()).find(param), std::string::npos);
        } else {
            EXPECT_EQ(r, 0) << sensor->m_SensorErrorMsg.GetText().c_str();
            const int32 kept = param.find("SRIndex") != std::string::npos    ? sensor->m_SRIndex.load()
                               : param.find("Spectral") != std::string::npos ? sensor->m_SpectralAv.load()
                                                                             : sensor->m_Average.load();
            EXPECT_EQ(kept, c.value);
        }
        EXPECT_EQ(p.FindParameter("CP_SensorDataChanged") != nullptr, c.dataChanged);
    }
}

}  // namespace
