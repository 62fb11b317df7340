// The TBV8386's output-selection families as one table: each item's
// keyword on the line, the stem of its SP_/SA_ parameter names and the flag
// of m_Output it sets. Command building, answer parsing and the mirror read
// the same rows, so a keyword and its flag cannot drift apart.
#pragma once

#include "Src/Core/SensorApplyParams.h"

#include <string>
#include <vector>

namespace TBV8386Tables {

// The 42 measured signals of the signal-selecting commands, 0..41.
extern const char* const kMeasuringSignals[42];

struct Item {
    std::string keyword;  // "DA"
    std::string stem;     // "OutputDiameterEdgeA"
    int32 flag;           // position in m_Output
};

struct Family {
    std::string command;  // "OutputDiameter": Set_/Get_ + command + "_RS422"/"_ETH"
    int32 mode;           // measure mode the selection belongs to, -1 any
    bool ethernetOnly;
    std::vector<Item> items;
    // [interface 0 RS422, 1 ETH][0 SP_, 1 SA_]: the parameter names and the
    // flag list (ending in "NONE") for BuildMultiParamList and
    // InterpretMultiParamAnswer.
    std::vector<std::string> names[2][2];
    std::vector<MultiParamKeyword> lists[2][2];
};

enum FamilyId : int32 {
    kEdgeLightDark = 0,
    kEdgeDarkLight,
    kDiameter,
    kGap,
    kSegment,
    kStatistic,
    kAdditional,
    kVideo,
    kFamilyCount
};

const std::vector<Family>& Families();

// The family and interface (1 RS422, 2 Ethernet) of an output-selection
// command name, and whether it is the Set_ form; null when it is none.
const Family* FindOutputCommand(const char* command, int32& iface, bool& isSet);

}  // namespace TBV8386Tables
