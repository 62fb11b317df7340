// The EZH5666's keyword lists and its output items: which parameter stem
// selects which value group, under which wire keyword.
#pragma once

#include "Src/Core/SensorApplyParams.h"
#include "Src/Sensors/Ascii/EZH5666/SensorEZH5666.h"

#include <string>
#include <vector>

namespace EZH5666Lists {

struct Choice {
    const char* command;  // Set_ command (its Get_ twin answers the same list)
    const char* param;    // without "SP_"/"SA_"
    const char* const* texts;
    int32 count;
    double timeout;  // ms at least for the Set_ command (0: none)
};
const std::vector<Choice>& Choices();
// The Set_/Get_ row of a command, or null.
const Choice* FindChoice(const char* command, bool& isSet);

extern const char* const kKeylock[3];
extern const char* const kKeylockState[2];
extern const char* const kDefaultTypes[3];
extern const char* const kUsedColorSpaces[3];

// One output item: the parameter stem ("OutputColorLAB") and its m_Output flag.
struct Item {
    std::string stem;
    int32 flag;
    std::string keyword;
};
enum Group { GroupColour, GroupStatus, GroupDistances, GroupResults, GroupStatistic, GroupVideo, GroupCount };
const std::vector<Item>& GroupItems(Group group);

// The output commands: groups of one interface (1 RS-422, 2 Ethernet).
struct OutputCommand {
    const char* stem;  // "OutputColor" (then "_RS422"/"_ETH")
    int32 iface;
    std::vector<Group> groups;
};
// The command of a name ("Set_OutputColor_ETH"), or null; isSet tells the side.
const OutputCommand* FindOutputCommand(const XJStringA& name, bool& isSet);
// The parameter name of an item: prefix ("SP_"/"SA_") + stem + the suffix of iface.
std::string ItemParam(const char* prefix, const Item& item, int32 iface);
// The keyword list of a command's groups, for building ("SP_") or reading
// ("SA_"), ended by the "NONE" entry. names keeps the parameter names alive.
std::vector<MultiParamKeyword> KeywordList(const OutputCommand& command, const char* prefix,
                                           std::vector<std::string>& names);

}  // namespace EZH5666Lists
