/*
 * Builds the table that ties each output keyword to its parameter names and its flag, and looks up
 * output-selection commands in it. BuildFamilies fills one row set per family, derives the SP_ and
 * SA_ names for both interfaces, and then makes keyword lists that hold bare pointers into those
 * strings. Families builds the table on first use and keeps it until the program ends, and
 * FindOutputCommand searches it by command name. Because of the pointers, no string in the table
 * may be changed or moved once the lists exist.
 */
#include "Src/Sensors/Ascii/TBV8386/TBV8386Tables.h"

#include "Src/Sensors/Ascii/TBV8386/SensorTBV8386.h"

#include <cstring>

namespace TBV8386Tables {

// The order within a group is A, B, D, C, with the difference before the centre. Segment n, item k
// sits at 10 + 4 * (n - 1) + k, so S3D (n = 3, k = 2) is entry 20.
const char* const kMeasuringSignals[42] = {"EHL", "ELH", "DA",  "DB",  "DD",  "DC",  "GA",  "GB",  "GD",  "GC",  "S1A",
                                           "S1B", "S1D", "S1C", "S2A", "S2B", "S2D", "S2C", "S3A", "S3B", "S3D", "S3C",
                                           "S4A", "S4B", "S4D", "S4C", "S5A", "S5B", "S5D", "S5C", "S6A", "S6B", "S6D",
                                           "S6C", "S7A", "S7B", "S7D", "S7C", "S8A", "S8B", "S8D", "S8C"};

namespace {

using S = SensorTBV8386;

std::vector<Family> BuildFamilies()
{
    std::vector<Family> f(kFamilyCount);
    // EHL and ELH share the flag oEdgeA, so the flag alone does not tell the edge direction; the
    // family's mode, 0 or 1, does.
    f[kEdgeLightDark] = {"OutputEdgeLightDark", 0, false, {{"EHL", "OutputEdgeLightDark", S::oEdgeA}}, {}, {}};
    f[kEdgeDarkLight] = {"OutputEdgeDarkLight", 1, false, {{"ELH", "OutputEdgeDarkLight", S::oEdgeA}}, {}, {}};
    f[kDiameter] = {"OutputDiameter",
                    2,
                    false,
                    {{"DA", "OutputDiameterEdgeA", S::oEdgeA},
                     {"DB", "OutputDiameterEdgeB", S::oEdgeB},
                     {"DD", "OutputDiameterDifference", S::oDiff},
                     {"DC", "OutputDiameterCenterAxis", S::oCenter}},
                    {},
                    {}};
    f[kGap] = {"OutputGap",
               3,
               false,
               {{"GA", "OutputGapEdgeA", S::oEdgeA},
                {"GB", "OutputGapEdgeB", S::oEdgeB},
                {"GD", "OutputGapDifference", S::oDiff},
                {"GC", "OutputGapCenterAxis", S::oCenter}},
               {},
               {}};
    f[kSegment] = {"OutputSegment", 4, false, {}, {}, {}};
    // Both arrays must keep the same order, since k picks the letter, the item name and the flag
    // together: n = 3, k = 2 gives "S3D" and "OutputSegment3Difference".
    static const char* const kLetters[4] = {"A", "B", "D", "C"};
    static const char* const kItems[4] = {"EdgeA", "EdgeB", "Difference", "CenterAxis"};
    for (int32 n = 1; n <= 8; ++n) {
        for (int32 k = 0; k < 4; ++k) {
            f[kSegment].items.push_back({"S" + std::to_string(n) + kLetters[k],
                                         "OutputSegment" + std::to_string(n) + kItems[k], S::SegmentFlag(n, k)});
        }
    }
    f[kStatistic] = {"OutputStatistic",
                     -1,
                     false,
                     {{"MIN", "OutputStatisticMin", S::oStatMin},
                      {"MAX", "OutputStatisticMax", S::oStatMax},
                      {"PEAK2PEAK", "OutputStatisticPeak2Peak", S::oStatPeak2Peak},
                      {"MIN2", "OutputStatistic2Min", S::oStat2Min},
                      {"MAX2", "OutputStatistic2Max", S::oStat2Max},
                      {"PEAK2PEAK2", "OutputStatistic2Peak2Peak", S::oStat2Peak2Peak}},
                     {},
                     {}};
    f[kAdditional] = {"OutputAdditional",
                      -1,
                      false,
                      {{"NBEDGES", "OutputAdditionalNbrEdges", S::oAddNbrEdges},
                       {"NBPINS", "OutputAdditionalNbrPins", S::oAddNbrPins},
                       {"NBGAPS", "OutputAdditionalNbrGaps", S::oAddNbrGaps},
                       {"COUNTER", "OutputAdditionalCounter", S::oAddCounter},
                       {"TIMESTAMP", "OutputAdditionalTimestamp", S::oAddTimestamp},
                       {"STATE", "OutputAdditionalState", S::oAddState}},
                      {},
                      {}};
    f[kVideo] = {"OutputVideo",
                 -1,
                 true,
                 {{"RAW", "OutputVideoRaw", S::oVideoRaw},
                  {"LIGHT", "OutputVideoLight", S::oVideoLight},
                  {"LIGHTTAB", "OutputVideoLightTable", S::oVideoLightTable},
                  {"THRES", "OutputVideoThreshold", S::oVideoThreshold}},
                 {},
                 {}};
    // The names first, then the lists that point into them; nothing moves
    // once the lists exist.
    static const char* const kSuffix[2] = {"_RS422", "_ETH"};
    static const char* const kPrefix[2] = {"SP_", "SA_"};
    // Item k yields entry k in each of the four name vectors; for the first gap item,
    // names[0][0][0] is "SP_OutputGapEdgeA_RS422" and names[1][1][0] is "SA_OutputGapEdgeA_ETH".
    for (Family& family : f) {
        for (int32 i = 0; i < 2; ++i) {
            for (int32 p = 0; p < 2; ++p) {
                for (const Item& item : family.items) {
                    family.names[i][p].push_back(std::string(kPrefix[p]) + item.stem + kSuffix[i]);
                }
            }
        }
    }
    // A short string can keep its characters inside the object itself, so a vector that grew after
    // this point would leave the c_str() pointers dangling.
    for (Family& family : f) {
        for (int32 i = 0; i < 2; ++i) {
            for (int32 p = 0; p < 2; ++p) {
                for (size_t k = 0; k < family.items.size(); ++k) {
                    family.lists[i][p].push_back({family.items[k].keyword.c_str(), family.names[i][p][k].c_str()});
                }
                // Build: the word sent without a flag; answers: known, sets nothing.
                family.lists[i][p].push_back({"NONE", p == 0 ? "" : nullptr});
            }
        }
    }
    // Returning the local vector elides or moves it, which hands over its heap block; the Family
    // objects stay at their addresses and the stored pointers remain valid.
    return f;
}

}  // namespace

const std::vector<Family>& Families()
{
    // Initialisation of a function-local static runs once, even when several threads arrive
    // together, so pointers to its rows can be kept.
    static const std::vector<Family> kFamilies = BuildFamilies();
    return kFamilies;
}

const Family* FindOutputCommand(const char* command, int32& iface, bool& isSet)
{
    // Five characters are the four of the prefix plus at least one more. On each null return,
    // iface and isSet keep the caller's values.
    if (!command || std::strlen(command) < 5) {
        return nullptr;
    }
    const std::string name(command);
    const bool set = name.compare(0, 4, "Set_") == 0;
    const bool get = name.compare(0, 4, "Get_") == 0;
    if (!set && !get) {
        return nullptr;
    }
    for (const Family& family : Families()) {
        for (int32 i = 0; i < 2; ++i) {
            if (i == 0 && family.ethernetOnly) {
                continue;
            }
            // The whole rest of the name must match: "Set_OutputGap_ETH" gives iface 2 and isSet
            // true, while one extra character at the end finds nothing.
            if (name.compare(4, std::string::npos, family.command + (i == 0 ? "_RS422" : "_ETH")) == 0) {
                iface = i + 1;
                isSet = set;
                return &family;
            }
        }
    }
    return nullptr;
}

}  // namespace TBV8386Tables
