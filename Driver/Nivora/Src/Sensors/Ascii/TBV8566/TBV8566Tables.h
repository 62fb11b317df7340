// The TBV8566's 71 output items as one table: the keyword on the line, the
// stem of the SP_/SA_ parameter names, the flag of m_Output it sets and the
// field name of the log lines. Command building, answer parsing and the
// mirror read the same rows, in the order the sensor lists them.
#pragma once

#include "Src/Core/SensorApplyParams.h"

#include <string>
#include <vector>

namespace TBV8566Tables {

constexpr int32 kItemCount = 71;

struct Item {
    std::string keyword;  // "SEG1_AT"
    std::string stem;     // "Segment1AngleEdgeA"
    std::string field;    // "oSeg1AngleEdgeA"
    int32 flag;           // bit of m_Output, in declaration order
    // [0 RS422, 1 ETH, 2 HTTP][0 SP_, 1 SA_]: "SA_OutputSegment1AngleEdgeA_RS422".
    std::string names[3][2];
};

// In wire order: video, shutter, encoder, the 48 segment items, the six of
// the whole object, then the additional and shaping items.
const std::vector<Item>& Items();
// The item of a flag (declaration order); null outside 0..70.
const Item* ItemOfFlag(int32 flag);
// The (keyword, parameter) pairs for BuildMultiParamList and
// InterpretMultiParamAnswer: [interface 0..2][0 SP_, 1 SA_]; the HTTP list
// lacks the three video items.
const std::vector<MultiParamKeyword>& ItemList(int32 iface, int32 prefix);

// The 36 signal names ("A", "B", "D", "C", "SEG1_A" ...) and the 37
// keywords of the master and statistic reset commands (the same and "ALL").
extern const char* const kSignalNames[36];
extern const char* const kMasterKeywords[37];

}  // namespace TBV8566Tables
