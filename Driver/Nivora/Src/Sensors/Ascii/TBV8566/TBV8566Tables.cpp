/*
 * Builds the fixed table of output items once and hands out views of it. BuildItems lays down the
 * rows in list order and Items() keeps them in a static vector. ItemOfFlag and ItemList each
 * derive a static view from that vector on first use, one indexed by flag, the other split by
 * interface and prefix. Both are filled with pointers into the rows, so the rows must stay where
 * they are and unchanged.
 */
#include "Src/Sensors/Ascii/TBV8566/TBV8566Tables.h"

namespace TBV8566Tables {

// Four names per group in the order A, B, D, C, the whole object first and then segments 1 to 8.
// The index is therefore 4 * segment + place: SEG3_D is 4 * 3 + 2 = 14.
const char* const kSignalNames[36] = {"A",      "B",      "D",      "C",      "SEG1_A", "SEG1_B", "SEG1_D", "SEG1_C",
                                      "SEG2_A", "SEG2_B", "SEG2_D", "SEG2_C", "SEG3_A", "SEG3_B", "SEG3_D", "SEG3_C",
                                      "SEG4_A", "SEG4_B", "SEG4_D", "SEG4_C", "SEG5_A", "SEG5_B", "SEG5_D", "SEG5_C",
                                      "SEG6_A", "SEG6_B", "SEG6_D", "SEG6_C", "SEG7_A", "SEG7_B", "SEG7_D", "SEG7_C",
                                      "SEG8_A", "SEG8_B", "SEG8_D", "SEG8_C"};

// Entries 0 to 35 keep the order of kSignalNames, so an index found in one table holds in the
// other; ALL is the extra entry 36.
const char* const kMasterKeywords[37] = {"A",      "B",      "D",      "C",      "SEG1_A", "SEG1_B", "SEG1_D", "SEG1_C",
                                         "SEG2_A", "SEG2_B", "SEG2_D", "SEG2_C", "SEG3_A", "SEG3_B", "SEG3_D", "SEG3_C",
                                         "SEG4_A", "SEG4_B", "SEG4_D", "SEG4_C", "SEG5_A", "SEG5_B", "SEG5_D", "SEG5_C",
                                         "SEG6_A", "SEG6_B", "SEG6_D", "SEG6_C", "SEG7_A", "SEG7_B", "SEG7_D", "SEG7_C",
                                         "SEG8_A", "SEG8_B", "SEG8_D", "SEG8_C", "ALL"};

namespace {

// Row order and flag order differ: the segment rows come before those of the whole object,
// although the latter have the lower flags 5 to 10. SEG1_AT is row 5 with flag 11, while AT is row
// 53 with flag 5.
std::vector<Item> BuildItems()
{
    std::vector<Item> items;
    auto add = [&items](const std::string& keyword, const std::string& stem, const std::string& field, int32 flag) {
        Item item;
        item.keyword = keyword;
        item.stem = stem;
        item.field = field;
        item.flag = flag;
        static const char* const kSuffix[3] = {"_RS422", "_ETH", "_HTTP"};
        for (int i = 0; i < 3; ++i) {
            item.names[i][0] = "SP_Output" + stem + kSuffix[i];
            item.names[i][1] = "SA_Output" + stem + kSuffix[i];
        }
        items.push_back(item);
    };
    add("RAW", "VideoRaw", "oVideoRaw", 0);
    add("LIGHT", "VideoLight", "oVideoLight", 1);
    add("RAW2D", "VideoRaw2D", "oVideoRaw2D", 2);
    add("SHUTTER", "AdditionalShutterTime", "oAddShutter", 3);
    add("ENCODER1", "AdditionalEncoder", "oAddEncoder", 4);
    static const char* const kKinds[6] = {"AngleEdgeA",    "AngleEdgeB", "PositionEdgeA",
                                          "PositionEdgeB", "Difference", "CenterAxis"};
    // Runs parallel to kKinds: the same k must pick the keyword ending and the stem of one
    // quantity, such as AT and AngleEdgeA.
    static const char* const kEndings[6] = {"AT", "BT", "A", "B", "D", "C"};
    for (int n = 1; n <= 8; ++n) {
        for (int k = 0; k < 6; ++k) {
            const std::string digit = std::to_string(n);
            // Six flags per segment starting at 11: SEG8_C gets 11 + 6 * 7 + 5 = 58, just below
            // CNT_EDGE.
            add("SEG" + digit + "_" + kEndings[k], "Segment" + digit + kKinds[k], "oSeg" + digit + kKinds[k],
                11 + 6 * (n - 1) + k);
        }
    }
    for (int k = 0; k < 6; ++k) {
        add(kEndings[k], kKinds[k], std::string("o") + kKinds[k], 5 + k);
    }
    add("CNT_EDGE", "AdditionalNbrEdges", "oAddNbrEdges", 59);
    add("CNT_PIN", "AdditionalNbrPins", "oAddNbrPins", 60);
    add("CNT_GAP", "AdditionalNbrGaps", "oAddNbrGaps", 61);
    add("MEASRATE", "AdditionalMeasrate", "oAddMeasrate", 62);
    add("TRIGGERTIMEDIFF", "AdditionalTrgTimeDiff", "oAddTrgTimeDiff", 63);
    add("TIMESTAMP", "AdditionalTimestamp", "oAddTimestamp", 64);
    add("COUNTER", "AdditionalCounter", "oAddCounter", 65);
    add("STATE", "AdditionalState", "oAddState", 66);
    add("OVALITY", "ShapingOvality", "oOvality", 67);
    add("ROUNDNESS", "ShapingRoundness", "oRoundness", 68);
    add("CONCENTRICITY", "ShapingConcentricity", "oConcentricity", 69);
    add("RUNOUT", "ShapingRunout", "oRunout", 70);
    return items;
}

}  // namespace

const std::vector<Item>& Items()
{
    static const std::vector<Item> kItems = BuildItems();
    return kItems;
}

const Item* ItemOfFlag(int32 flag)
{
    static const std::vector<const Item*> kByFlag = [] {
        std::vector<const Item*> byFlag(size_t(kItemCount), nullptr);
        // Bound by reference because the address is stored; the address of a loop copy would
        // dangle.
        for (const Item& item : Items()) {
            byFlag[size_t(item.flag)] = &item;
        }
        return byFlag;
    }();
    return flag >= 0 && flag < kItemCount ? kByFlag[size_t(flag)] : nullptr;
}

const std::vector<MultiParamKeyword>& ItemList(int32 iface, int32 prefix)
{
    struct Lists {
        std::vector<MultiParamKeyword> list[3][2];
    };
    static const Lists kLists = [] {
        Lists lists;
        for (int i = 0; i < 3; ++i) {
            for (int p = 0; p < 2; ++p) {
                for (const Item& item : Items()) {
                    // The HTTP lists thus have 68 entries, and their positions are shifted against
                    // Items(): SHUTTER is row 3 there but entry 0 here.
                    if (i == 2 && item.flag <= 2) {
                        continue;
                    }
                    lists.list[i][p].push_back({item.keyword.c_str(), item.names[i][p].c_str()});
                }
            }
        }
        return lists;
    }();
    // An interface outside 0..2 falls back to the RS422 list, and any nonzero prefix selects the
    // SA_ names.
    return kLists.list[iface < 0 || iface > 2 ? 0 : iface][prefix ? 1 : 0];
}

}  // namespace TBV8566Tables
