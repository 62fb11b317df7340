// What each rangefinder's model table gives the family code: its highest
// data rate among the properties, the answers it reads itself, and whether
// detection starts it tracking distances.
#include "Src/Sensors/OwnProtocol/VeltranePRK/SensorPRK442x.h"
#include "Src/Sensors/OwnProtocol/VeltranePRK/SensorPRK4454.h"
#include "Src/Sensors/OwnProtocol/VeltranePRK/SensorPRK4474.h"
#include "VeltraneTestSupport.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Opens the protected look-up of the commands a model reads itself.
template <class Model>
class OwnAnswers : public Model {
public:
    using Model::Model;
    bool Reads(SCmd_t idx) { return this->ReadsOwnAnswer(idx); }
};

struct ModelCase {
    int32 type;
    double maxDatarate;
    std::vector<SCmd_t> own;
};

template <class Model>
std::vector<SCmd_t> ReadsOwn(XJLogFileList& logs)
{
    OwnAnswers<Model> sensor(logs);
    std::vector<SCmd_t> own;
    for (SCmd_t idx = 0; idx < 256; ++idx) {
        if (sensor.Reads(idx)) {
            own.push_back(idx);
        }
    }
    return own;
}

TEST(VeltraneModelTable, RateAndOwnAnswersByModel)
{
    using V = SensorVeltranePRK;
    const ModelCase cases[] = {
        {SensorPRK442x::kType,
         50.0,
         {V::DistanceTriggered, V::StopTracking, V::CurrentDistAsOffset, V::GetInfo, V::GetAllParameters,
          V::GetTemperature, V::ResetParameters}},
        {SensorPRK4454::kType,
         40000.0,
         {V::StopTracking, V::GetInfo, V::GetAllParameters, V::ResetParameters, V::TriggerColdStart}},
        {SensorPRK4474::kType,
         2000.0,
         {V::DistanceTriggered, V::SpeedTracking, V::StopTracking, V::GetInfo, V::GetAllParameters, V::ResetParameters,
          V::TriggerColdStart}},
    };
    XJLogFileList logs;
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(c.type);
        VeltraneSensorPtr sensor(ZKSensor::CreateSensor(c.type));
        ASSERT_NE(sensor, nullptr);
        ParamExchange props;
        ASSERT_EQ(sensor->GetSensorProperties(props), 0);
        EXPECT_DOUBLE_EQ(VDouble(props, "CA_MaximumDatarate"), c.maxDatarate);
        EXPECT_EQ(VText(props, "CA_SupportedInterfaces"), "RS232\r\nRS422");
        std::vector<SCmd_t> own;
        if (c.type == SensorPRK442x::kType) {
            own = ReadsOwn<SensorPRK442x>(logs);
        } else if (c.type == SensorPRK4454::kType) {
            own = ReadsOwn<SensorPRK4454>(logs);
        } else {
            own = ReadsOwn<SensorPRK4474>(logs);
        }
        std::vector<SCmd_t> expected = c.own;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(own, expected);
    }
}

// Only the models that stream distances take detection as the start of it.
TEST(VeltraneModelTable, DetectionStartsDistanceTrackingOfTrackingModels)
{
    for (int32 type : {SensorPRK442x::kType, SensorPRK4454::kType, SensorPRK4474::kType}) {
        SCOPED_TRACE(type);
        VeltraneSensorPtr holder(ZKSensor::CreateSensor(type));
        ASSERT_NE(holder, nullptr);
        auto* sensor = static_cast<SensorVeltranePRK*>(holder.get());
        sensor->m_DistanceTracking.store(false);
        ParamExchange params;
        // Not open: the identification fails, the flag is set before it.
        EXPECT_NE(sensor->DetectSensor(params, false, nullptr), 0);
        EXPECT_EQ(sensor->m_DistanceTracking.load(), type != SensorPRK442x::kType);
    }
}

}  // namespace
