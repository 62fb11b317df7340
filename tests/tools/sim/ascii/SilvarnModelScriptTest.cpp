// The Silvarn rangefinder scripts: the region of interest they answer lies
// in the distance range the module measures (raw 0 to 1500000 in 0.1 mm
// steps, so 0 to 150000 mm), and a region set is kept.
#include "AsciiSensorSim.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using NivoraSim::AsciiSensorSim;

TEST(SilvarnModelScripts, TheRegionOfInterestIsTheDistanceRangeInMillimetres)
{
    for (const char* model : {"PRK8836", "PRK1266"}) {
        SCOPED_TRACE(model);
        AsciiSensorSim sim;
        std::string error;
        ASSERT_TRUE(sim.LoadModel(model, &error)) << error;
        const auto roi = [&sim]() {
            std::string answer;
            EXPECT_TRUE(sim.AnswerLine("ROI\r\n", answer));
            std::istringstream in(answer);
            std::string keyword;
            double start = -1.0;
            double end = -1.0;
            in >> keyword >> start >> end;
            EXPECT_EQ(keyword, "ROI") << answer;
            return std::make_pair(start, end);
        };
        EXPECT_EQ(roi(), std::make_pair(0.0, 150000.0));
        std::string answer;
        ASSERT_TRUE(sim.AnswerLine("ROI 100.0 2500.5\r\n", answer));
        EXPECT_EQ(roi(), std::make_pair(100.0, 2500.5));
    }
}

}  // namespace
