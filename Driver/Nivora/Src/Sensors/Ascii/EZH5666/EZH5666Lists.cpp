/*
 * Maps command names and output items to the sensor's keywords through constant tables. FindChoice
 * finds a command whose value is one keyword of a list. FindOutputCommand finds one that switches
 * a set of output items, and KeywordList expands its groups, with GroupItems and ItemParam, into
 * pairs of keyword and parameter name. The tables are built on first use and not changed
 * afterwards, so pointers into them stay valid. A mode keyword's position in its list is the
 * number SensorEZH5666 compares its mode members with, so reordering a list changes behaviour
 * there.
 */
#include "Src/Sensors/Ascii/EZH5666/EZH5666Lists.h"

#include "Src/Sensors/Ascii/EZH5666/EZH5666ColorTable.h"

#include <cstdio>
#include <cstring>

namespace EZH5666Lists {

namespace {

using S = SensorEZH5666;

const char* const kSync[] = {"NONE", "MASTER", "SLAVE"};
const char* const kObserver[] = {"TWO_DEGREE", "TEN_DEGREE"};
const char* const kLEDControl[] = {"MAX", "MIN", "MANUAL", "AUTO", "OFF"};
const char* const kTrigger[] = {"NONE", "EDGE", "PULSE", "SOFTWARE"};
const char* const kColorFormat[] = {"NONE", "BINARY", "CHANNEL", "LAB-CHECK"};
const char* const kBinFormat[] = {"MSB", "LSB"};
// SensorEZH5666 tests these by position: 0 measures colours, 1 detects colours, 2 sends spectra.
const char* const kMeasureMode[] = {"COLORMEASURE", "COLORDETECTION", "VIDEOSPECTRUM"};
const char* const kShutter[] = {"SEARCH", "MEAS", "MANUAL"};
const char* const kVideoAverage[] = {"NONE", "REC2", "REC4", "REC8", "REC16", "REC32", "REC64", "REC128"};
// The position decides how many values one distance has: 0 to 4 give one, CYLINDER (5) two and BOX
// (6) three, see SensorEZH5666::ValsPerDistance.
const char* const kDelta[] = {"EUKLID", "DIN99", "CIE94", "CMC", "CIEDE2000", "CYLINDER", "BOX"};
const char* const kDistanceMode[] = {"BESTHIT", "SELECTION"};
// StatisticBase and ValsPerStatistic rely on these positions: 1 to 7 are colour spaces, 8 to 23
// the distances DIST01 to DIST16, then 24 MINDIST, 25 DETECTID and 26 MINDISTID.
const char* const kStatisticNames[] = {"NONE",   "XYZ",    "RGB",    "LAB",     "LUV",      "LCH",      "LAB99",
                                       "LCH99",  "DIST01", "DIST02", "DIST03",  "DIST04",   "DIST05",   "DIST06",
                                       "DIST07", "DIST08", "DIST09", "DIST10",  "DIST11",   "DIST12",   "DIST13",
                                       "DIST14", "DIST15", "DIST16", "MINDIST", "DETECTID", "MINDISTID"};
const char* const kDataOut[] = {"NONE", "RS422", "ETHERNET", "HTTP", "ETHERCAT"};
const char* const kColorSpace[] = {"XYZ", "LAB"};

// Takes the length from the array type at compile time, so a list can grow without its row in
// Choices being touched. A plain pointer does not compile here.
template <size_t N>
constexpr int32 Count(const char* const (&)[N])
{
    return int32(N);
}

}  // namespace

const char* const kKeylock[3] = {"INACTIVE", "ACTIVE", "AUTO"};
const char* const kKeylockState[2] = {"IS_INACTIVE", "IS_ACTIVE"};
const char* const kDefaultTypes[3] = {"ALL", "CURRENT", "COLOR"};
const char* const kUsedColorSpaces[3] = {"XYZ", "LAB", "SPECTRUM"};

const std::vector<Choice>& Choices()
{
    // Built once, on the first call. FindChoice hands out pointers to these rows, so the vector
    // must not be changed later.
    static const std::vector<Choice> kChoices = {
        {"Set_SyncMode", "SyncMode", kSync, Count(kSync), 0.0},
        {"Set_Observer", "Observer", kObserver, Count(kObserver), 2000.0},
        {"Set_LEDControl", "LEDControl", kLEDControl, Count(kLEDControl), 3000.0},
        {"Set_LightSource", "LightSource", EZH5666Table::kLightSources, 9, 2000.0},
        {"Set_TriggerMode", "TriggerMode", kTrigger, Count(kTrigger), 0.0},
        {"Set_DigitalOutColorFormat", "DigitalOutColorFormat", kColorFormat, Count(kColorFormat), 0.0},
        {"Set_DigitalOutBinFormat", "DigitalOutBinFormat", kBinFormat, Count(kBinFormat), 0.0},
        {"Set_MeasureMode", "MeasureMode", kMeasureMode, Count(kMeasureMode), 0.0},
        {"Set_ShutterMode", "ShutterMode", kShutter, Count(kShutter), 0.0},
        {"Set_VideoAverage", "VideoAverage", kVideoAverage, Count(kVideoAverage), 0.0},
        {"Set_DeltaMode", "DeltaMode", kDelta, Count(kDelta), 0.0},
        {"Set_DistanceMode", "DistanceMode", kDistanceMode, Count(kDistanceMode), 0.0},
        {"Set_StatisticSignal", "StatisticSignal", kStatisticNames, Count(kStatisticNames), 0.0},
        {"Set_DataOutInterface", "DataOutInterface", kDataOut, Count(kDataOut), 0.0},
        {"Set_ColorSpace", "ColorSpace", kColorSpace, Count(kColorSpace), 0.0},
    };
    return kChoices;
}

const Choice* FindChoice(const char* command, bool& isSet)
{
    // Shorter names are refused before the prefix test and before the + 4 below, which would
    // otherwise step past the end of the text.
    if (!command || std::strlen(command) < 4) {
        return nullptr;
    }
    const bool set = std::strncmp(command, "Set_", 4) == 0;
    const bool get = std::strncmp(command, "Get_", 4) == 0;
    if (!set && !get) {
        return nullptr;
    }
    for (const Choice& c : Choices()) {
        // Rows are stored under their Set_ name, so both sides skip four characters:
        // "Get_ShutterMode" and the row "Set_ShutterMode" both compare as "ShutterMode".
        if (std::strcmp(c.command + 4, command + 4) == 0) {
            // Written only on a match; after a null result the caller's isSet is as it was.
            isSet = set;
            return &c;
        }
    }
    return nullptr;
}

const std::vector<Item>& GroupItems(Group group)
{
    // The lambda runs once and fills one vector per group. KeywordList passes on c_str() pointers
    // of these keywords, which is sound because the items live in static storage and are not
    // modified again.
    static const std::vector<std::vector<Item>> kGroups = [] {
        std::vector<std::vector<Item>> g(GroupCount);
        g[GroupColour] = {{"OutputColorXYZ", S::oColorXYZ, "XYZ"},      {"OutputColorRGB", S::oColorRGB, "RGB"},
                          {"OutputColorLAB", S::oColorLAB, "LAB"},      {"OutputColorLUV", S::oColorLUV, "LUV"},
                          {"OutputColorLCH", S::oColorLCH, "LCH"},      {"OutputColorLAB99", S::oColorLAB99, "LAB99"},
                          {"OutputColorLCH99", S::oColorLCH99, "LCH99"}};
        g[GroupStatus] = {{"OutputStatusFramerate", S::oStatusFramerate, "FRAMERATE"},
                          {"OutputStatusShutter", S::oStatusShutter, "SHUTTERTIME"},
                          {"OutputStatusTempDetector", S::oStatusTempDetector, "TEMP_VIDEO"},
                          {"OutputStatusTempLightSrc", S::oStatusTempLightSrc, "TEMP_LQ"},
                          {"OutputLightSensorRed", S::oLightSensorRed, "LM_RED"},
                          {"OutputLightSensorGreen", S::oLightSensorGreen, "LM_GREEN"},
                          {"OutputLightSensorBlue", S::oLightSensorBlue, "LM_BLUE"},
                          {"OutputLightSensorBright", S::oLightSensorBright, "LM_BRIGHT"},
                          {"OutputStatusCounter", S::oStatusCounter, "COUNTER"},
                          {"OutputStatusTimestamp", S::oStatusTimestamp, "TIMESTAMP"},
                          {"OutputStatusError", S::oStatusError, "ERROR"}};
        // Number 1 gives the stem "OutputDistDistance01", the keyword "DIST01" and
        // DistanceFlag(1). The two-digit form has to agree with the DISTnn texts of
        // kStatisticNames.
        for (int32 n = 1; n <= 16; ++n) {
            char stem[32];
            char keyword[16];
            std::snprintf(stem, sizeof stem, "OutputDistDistance%02d", int(n));
            std::snprintf(keyword, sizeof keyword, "DIST%02d", int(n));
            g[GroupDistances].push_back({stem, S::DistanceFlag(n), keyword});
        }
        g[GroupResults] = {{"OutputDistMinDistance", S::oMinDistance, "MINDIST"},
                           {"OutputDistDetectedID", S::oDetectedID, "DETECTID"},
                           {"OutputDistMinDistID", S::oMinDistID, "MINDISTID"}};
        g[GroupStatistic] = {{"OutputStatisticMin", S::oStatMin, "MIN"},
                             {"OutputStatisticMax", S::oStatMax, "MAX"},
                             {"OutputStatisticPeak2Peak", S::oStatPeak2Peak, "PEAK2PEAK"}};
        g[GroupVideo] = {{"OutputVideoRaw", S::oVideoRaw, "RAW"},
                         {"OutputVideoDark", S::oVideoDark, "DARK"},
                         {"OutputVideoLinearized", S::oVideoLin, "LIN"},
                         {"OutputVideoLightSpectrum", S::oVideoLight, "LIGHT"}};
        return g;
    }();
    // The index is not checked: group must be one of the real groups, not GroupCount.
    return kGroups[size_t(group)];
}

const OutputCommand* FindOutputCommand(const XJStringA& name, bool& isSet)
{
    // One row per stem and interface. Single distances and video spectra have no RS-422 row, so
    // "Set_OutputVideo_RS422" finds nothing.
    static const std::vector<OutputCommand> kCommands = {
        {"OutputDistance", 1, {GroupResults}},    {"OutputDistance", 2, {GroupDistances, GroupResults}},
        {"OutputStatistic", 1, {GroupStatistic}}, {"OutputStatistic", 2, {GroupStatistic}},
        {"OutputVideo", 2, {GroupVideo}},         {"OutputColor", 1, {GroupColour}},
        {"OutputColor", 2, {GroupColour}},        {"OutputStatus", 1, {GroupStatus}},
        {"OutputStatus", 2, {GroupStatus}},
    };
    const std::string n(name.c_str());
    if (n.size() < 5 || (n.compare(0, 4, "Set_") != 0 && n.compare(0, 4, "Get_") != 0)) {
        return nullptr;
    }
    // Set as soon as the prefix fits, even if no row matches below, so look at the returned
    // pointer first.
    isSet = n.compare(0, 4, "Set_") == 0;
    for (const OutputCommand& c : kCommands) {
        // "Set_OutputColor_ETH" loses its prefix and is compared with "OutputColor" + "_ETH",
        // which is the row with iface 2.
        if (n.substr(4) == std::string(c.stem) + (c.iface == 1 ? "_RS422" : "_ETH")) {
            return &c;
        }
    }
    return nullptr;
}

std::string ItemParam(const char* prefix, const Item& item, int32 iface)
{
    // Every iface other than 1 gets the Ethernet suffix. "SP_", the item OutputColorLAB and 2 give
    // "SP_OutputColorLAB_ETH".
    return std::string(prefix) + item.stem + (iface == 1 ? "_RS422" : "_ETH");
}

std::vector<MultiParamKeyword> KeywordList(const OutputCommand& command, const char* prefix,
                                           std::vector<std::string>& names)
{
    // All names are collected before the first pointer is taken. A push_back may move the strings,
    // and pointers from c_str() would then dangle. For the same reason the caller must leave names
    // alone while the list is in use.
    names.clear();
    for (Group g : command.groups) {
        for (const Item& item : GroupItems(g)) {
            names.push_back(ItemParam(prefix, item, command.iface));
        }
    }
    std::vector<MultiParamKeyword> list;
    size_t k = 0;
    for (Group g : command.groups) {
        for (const Item& item : GroupItems(g)) {
            // This loop walks groups and items in the same order as the one above, so k meets the
            // name that belongs to the item.
            list.push_back({item.keyword.c_str(), names[k++].c_str()});
        }
    }
    // Building: "NONE" when no flag is set; reading: "NONE" sets nothing.
    const bool building = std::strcmp(prefix, "SP_") == 0;
    list.push_back({"NONE", building ? "" : nullptr});
    return list;
}

}  // namespace EZH5666Lists
