// The sample-rate index and averaging number of the dollar controllers and
// KH sensors: each model's bounds, which commands mark the data changed and
// what its status answer carries. The objects are driven directly.
#include "Src/Sensors/Dollar/ControllerZK/ControllerKH1767.h"
#include "Src/Sensors/Dollar/ControllerZK/ControllerRVM0126.h"
#include "Src/Sensors/Dollar/ControllerZK/ControllerTEJ9748.h"
#include "Src/Sensors/Dollar/ControllerZK/EthControllers.h"
#include "Src/Sensors/Dollar/ControllerZK/SensorKH0466.h"
#include "Src/Sensors/Dollar/ControllerZK/SensorKH1466.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

enum Model { RVM0126, TEJ9748, KH0466, KH1767, KH1466, KH0366 };

// Returns the common base, so that controllers and plain sensors run through the same table. A new
// Model value needs its case here, because the loop below uses the pointer straight away.
std::unique_ptr<SensorZK> Make(Model model, XJLogFileList& logs)
{
    switch (model) {
    case RVM0126:
        return std::unique_ptr<SensorZK>(new ControllerRVM0126(logs));
    case TEJ9748:
        return std::unique_ptr<SensorZK>(new ControllerTEJ9748(logs));
    case KH0466:
        return std::unique_ptr<SensorZK>(new SensorKH0466(logs));
    case KH1767:
        return std::unique_ptr<SensorZK>(new ControllerKH1767(logs));
    case KH1466:
        return std::unique_ptr<SensorZK>(new SensorKH1466(logs));
    case KH0366:
        return std::unique_ptr<SensorZK>(new ControllerKH0366(logs));
    }
    return nullptr;
}

// One command applied to a newly made object, with the state expected afterwards. The expected
// members are compared for refused commands too.
struct RateCase {
    const char* name;
    Model model;
    const char* command;
    // Set commands carry SP_ names, while read commands, the status and the factory defaults carry
    // SA_ names.
    std::vector<std::pair<const char*, int>> values;
    // True when the command must return a negative code and leave an error text.
    bool refused;
    // -1: the member keeps its initial -1.
    int srIndex;
    int avrType;
    int avrNbr;
    // Whether CP_SensorDataChanged is present in the exchange afterwards; its value is not
    // compared.
    bool dataChanged;
};

TEST(ControllerRateParams, EachModelKeepsItsBoundsAndMarksTheDataChangedAsBefore)
{
    // The upper bounds are inclusive and tested from both sides where a model has a pair of cases:
    // RVM0126 takes rate index 3 and refuses 4, KH1466 takes 2 and refuses 3. INT_MAX shows that
    // RVM0126 sets no upper limit on the averaging number, while KH1466 stops at 3. Get_Status
    // stores its values without marking the data changed, and so does Set_AvrNbr on TEJ9748.
    // Factory_Defaults on KH1767 succeeds but stores nothing.
    const RateCase cases[] = {
        {"RVM0126 rate at its top", RVM0126, "Set_SRIndex", {{"SP_SRIndex", 3}}, false, 3, -1, -1, true},
        {"RVM0126 rate above", RVM0126, "Set_SRIndex", {{"SP_SRIndex", 4}}, true, -1, -1, -1, false},
        {"RVM0126 read rate above", RVM0126, "Get_SRIndex", {{"SA_SRIndex", 4}}, true, -1, -1, -1, false},
        {"RVM0126 averaging number", RVM0126, "Set_AvrNbr", {{"SP_AvrNbr", INT_MAX}}, false, -1, -1, INT_MAX, true},
        {"RVM0126 two averaging types", RVM0126, "Set_AvrType", {{"SP_AvrType", 2}}, true, -1, -1, -1, false},
        {"RVM0126 status",
         RVM0126,
         "Get_Status",
         {{"SA_SRIndex", 2}, {"SA_AvrType", 1}, {"SA_AvrNbr", 4}},
         false,
         2,
         1,
         4,
         false},
        {"RVM0126 status averaging type above", RVM0126, "Get_Status", {{"SA_AvrType", 2}}, true, -1, -1, -1, false},
        {"RVM0126 factory defaults", RVM0126, "Factory_Defaults", {{"SA_SRIndex", 1}}, false, 1, -1, -1, true},
        {"TEJ9748 rate at its top", TEJ9748, "Set_SRIndex", {{"SP_SRIndex", 10}}, false, 10, -1, -1, true},
        {"TEJ9748 rate above", TEJ9748, "Set_SRIndex", {{"SP_SRIndex", 11}}, true, -1, -1, -1, false},
        {"TEJ9748 averaging number leaves the data",
         TEJ9748,
         "Set_AvrNbr",
         {{"SP_AvrNbr", 8}},
         false,
         -1,
         -1,
         8,
         false},
        {"TEJ9748 status", TEJ9748, "Get_Status", {{"SA_SRIndex", 10}, {"SA_AvrType", 3}}, false, 10, 3, -1, false},
        {"KH0466 rate at its top", KH0466, "Set_SRIndex", {{"SP_SRIndex", 13}}, false, 13, -1, -1, true},
        {"KH0466 rate above", KH0466, "Get_SRIndex", {{"SA_SRIndex", 14}}, true, -1, -1, -1, false},
        {"KH0466 averaging number", KH0466, "Set_AvrNbr", {{"SP_AvrNbr", 2}}, false, -1, -1, 2, true},
        {"KH0466 status averaging type above", KH0466, "Get_Status", {{"SA_AvrType", 4}}, true, -1, -1, -1, false},
        {"KH1767 rate at its top", KH1767, "Set_SRIndex", {{"SP_SRIndex", 10}}, false, 10, -1, -1, true},
        {"KH1767 status carries the rate", KH1767, "Get_Status", {{"SA_SRIndex", 9}}, false, 9, -1, -1, false},
        {"KH1767 status rate above", KH1767, "Get_Status", {{"SA_SRIndex", 11}}, true, -1, -1, -1, false},
        {"KH1767 has no factory defaults", KH1767, "Factory_Defaults", {{"SA_SRIndex", 4}}, false, -1, -1, -1, false},
        {"KH1466 rate at its top", KH1466, "Set_SRIndex", {{"SP_SRIndex", 2}}, false, 2, -1, -1, true},
        {"KH1466 rate above", KH1466, "Set_SRIndex", {{"SP_SRIndex", 3}}, true, -1, -1, -1, false},
        {"KH1466 averaging number at its top", KH1466, "Set_AvrNbr", {{"SP_AvrNbr", 3}}, false, -1, -1, 3, true},
        {"KH1466 averaging number above", KH1466, "Get_AvrNbr", {{"SA_AvrNbr", 4}}, true, -1, -1, -1, false},
        {"KH0366 rate at its top", KH0366, "Set_SRIndex", {{"SP_SRIndex", 13}}, false, 13, -1, -1, true},
        {"KH0366 rate above", KH0366, "Get_SRIndex", {{"SA_SRIndex", 14}}, true, -1, -1, -1, false},
        {"KH0366 status", KH0366, "Get_Status", {{"SA_AvrType", 4}, {"SA_AvrNbr", 9}}, false, -1, 4, 9, false},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Log list and sensor are new for each case, because an expected -1 means that the member
        // still has its initial value. The list comes first so that it outlives the sensor.
        XJLogFileList logs;
        std::unique_ptr<SensorZK> sensor = Make(c.model, logs);
        // A value other than -1.0, so that a command which forgets the sample time can be told
        // from one that leaves it alone.
        sensor->m_SampleTime.store(5.0);
        ParamExchange p{XJStringA(c.command)};
        for (const auto& v : c.values) {
            p.SetParameter(v.first, int32_t(v.second), true);
        }
        const ERR_CODE r = sensor->ApplySensorParams(p);
        if (c.refused) {
            // Only the sign of the code is compared, so the table does not tie a refusal to one
            // particular error.
            EXPECT_LT(r, 0);
            EXPECT_TRUE(sensor->m_SensorErrorMsg.HasError());
        } else {
            EXPECT_EQ(r, 0) << sensor->m_SensorErrorMsg.GetText().c_str();
        }
        // After a refusal these show that the value was checked before it was stored: rate index 4
        // on RVM0126 must leave -1 here, not 4.
        EXPECT_EQ(sensor->m_SRIndex.load(), c.srIndex);
        EXPECT_EQ(sensor->m_AvrType.load(), c.avrType);
        EXPECT_EQ(sensor->m_AvrNbr.load(), c.avrNbr);
        // Compares in both directions: a missing mark fails, and so does one that a status answer
        // or a refused command should not have set.
        EXPECT_EQ(p.FindParameter("CP_SensorDataChanged") != nullptr, c.dataChanged);
        // Of the rate commands, only the KH0366's forget the sample time.
        if (std::string(c.command).find("SRIndex") != std::string::npos) {
            // An expected index of 0 or more means the command was accepted. KH0366 with index 13
            // drops the sample time to -1.0, while the refused 14 leaves it at 5.0, as do the rate
            // commands of the other models.
            const bool forgets = c.model == KH0366 && c.srIndex >= 0;
            EXPECT_EQ(sensor->m_SampleTime.load(), forgets ? -1.0 : 5.0);
        }
    }
}

}  // namespace
