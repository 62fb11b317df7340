#include "Src/Sensors/Hosts/Boxes/RPakTables.h"

#include <cstring>

namespace RPakTables {

#define RPAK_LIST(name, ...)                                                                                           \
    static const char* const name##Entries[] = {__VA_ARGS__};                                                          \
    const KeywordList name = {name##Entries, int32(sizeof(name##Entries) / sizeof(name##Entries[0]))};

RPAK_LIST(kSyncMode, "NONE", "INTERNAL", "EXTERNAL")
RPAK_LIST(kLogic, "LLL", "HLL")
RPAK_LIST(kAllDevices, "", "ALL")
RPAK_LIST(kTriggerMode, "NONE", "EDGE", "PULSE", "SOFTWARE")
RPAK_LIST(kTriggerLevel, "HIGH", "LOW")
RPAK_LIST(kProtocolCommand, "SERVER/TCP", "__INVALID__", "CLIENT/UDP", "NONE")
RPAK_LIST(kProtocolAnswer, "SERVER/TCP", "CLIENT/TCP_(INVALID)", "CLIENT/UDP", "NONE")
RPAK_LIST(kMeasureMode, "SENSOR1VALUE", "SENSOR12THICK", "SENSOR12STEP")
RPAK_LIST(kDataOutputCommand, "NONE", "RS422", "ETHERNET", "HTTP", "__INVALID__", "USB")
RPAK_LIST(kDataOutputAnswer, "NONE", "RS422", "ETHERNET", "HTTP", "ETHERCAT_(INVALID)", "USB")
RPAK_LIST(kErrorOutput, "SENSOR1ERROROUT1", "SENSOR1ERROROUT2", "SENSOR2ERROROUT1", "SENSOR2ERROROUT2", "SENSOR1VALUE",
          "SENSOR1INTENSITY", "SENSOR1SHUTTER", "SENSOR1REFLECTIVITY", "SENSOR2VALUE", "SENSOR2INTENSITY",
          "SENSOR2SHUTTER", "SENSOR2REFLECTIVITY", "R-PAKVALUE", "LOW", "HIGH")
RPAK_LIST(kAnalogOutput, "FIXED", "SENSOR1VALUE", "SENSOR2VALUE", "R-PAKVALUE")
RPAK_LIST(kAnalogOutput12, "FIXED", "SENSOR1VALUE", "SENSOR2VALUE", "R-PAKVALUE", "SENSOR1INTENSITY", "SENSOR1SHUTTER",
          "SENSOR1REFLECTIVITY", "SENSOR2INTENSITY", "SENSOR2SHUTTER", "SENSOR2REFLECTIVITY")
RPAK_LIST(kAnalogRange, "NONE", "0-5V", "0-10V", "-5-5V", "-10-10V", "4-20MA")
RPAK_LIST(kOutputScaleMode, "STANDARD", "TWOPOINT")
RPAK_LIST(kAdditionalOutput, "R-PAKCOUNTER", "R-PAKTIMESTAMP", "TRG-IN")
RPAK_LIST(kMultiFunctionInput, "NONE", "MASTER", "SENSOR1", "SENSOR2", "SENSOR12")
RPAK_LIST(kLayerDataOutputCommand, "NONE", "__INVALID__", "ETHERNET", "HTTP")
RPAK_LIST(kLayerDataOutputAnswer, "NONE", "RS422_(INVALID)", "ETHERNET", "HTTP")

#undef RPAK_LIST

namespace {

using Pair = Selection::Pair;

// A null name stands for "NONE": sent when nothing is selected.
const Pair kRS422Pairs[] = {
    {"Sensor1Value", "SENSOR1VALUE"},
    {"Sensor1Additional", "SENSOR1ADDITIONAL"},
    {"Sensor2Value", "SENSOR2VALUE"},
    {"Sensor2Additional", "SENSOR2ADDITIONAL"},
    {"R-PakValue", "R-PAKVALUE"},
    {"R-PakAdditional", "R-PAKADDITIONAL"},
    {nullptr, "NONE"},
};
const Pair k2APairs[] = {
    {"Sensor1Value", "SENSOR1VALUE"},
    {"Sensor1Intensity", "SENSOR1INTENSITY"},
    {"Sensor1Shutter", "SENSOR1SHUTTER"},
    {"Sensor1Reflectivity", "SENSOR1REFLECTIVITY"},
    {"Sensor2Value", "SENSOR2VALUE"},
    {"Sensor2Intensity", "SENSOR2INTENSITY"},
    {"Sensor2Shutter", "SENSOR2SHUTTER"},
    {"Sensor2Reflectivity", "SENSOR2REFLECTIVITY"},
    {"R-PakValue", "R-PAKVALUE"},
    {"R-PakCounter", "R-PAKCOUNTER"},
    {"R-PakTimestamp", "R-PAKTIMESTAMP"},
    {"R-PakDigital", "R-PAKDIGITAL"},
    {nullptr, "NONE"},
};
const Pair kAnswerPairs[] = {
    {"Sensor1Value", "SENSOR1VALUE"},
    {"Sensor1Additional", "SENSOR1ADDITIONAL"},
    {"Sensor1Intensity", "SENSOR1INTENSITY"},
    {"Sensor1Shutter", "SENSOR1SHUTTER"},
    {"Sensor1Reflectivity", "SENSOR1REFLECTIVITY"},
    {"Sensor2Value", "SENSOR2VALUE"},
    {"Sensor2Additional", "SENSOR2ADDITIONAL"},
    {"Sensor2Intensity", "SENSOR2INTENSITY"},
    {"Sensor2Shutter", "SENSOR2SHUTTER"},
    {"Sensor2Reflectivity", "SENSOR2REFLECTIVITY"},
    {"R-PakValue", "R-PAKVALUE"},
    {"R-PakAdditional", "R-PAKADDITIONAL"},
    {"R-PakCounter", "R-PAKCOUNTER"},
    {"R-PakTimestamp", "R-PAKTIMESTAMP"},
    {"R-PakDigital", "R-PAKDIGITAL"},
    {nullptr, "NONE"},
};
const Pair kResampleAnalogPairs[] = {
    {"ResampleAnalog", "ANALOG"},     {"ResampleRS422", "RS422"}, {"ResampleUSB", "USB"},
    {"ResampleEthernet", "ETHERNET"}, {nullptr, "NONE"},
};
const Pair kResample2APairs[] = {
    {"ResampleAnalog", "ANALOG"},
    {"ResampleUSB", "USB"},
    {"ResampleEthernet", "ETHERNET"},
    {nullptr, "NONE"},
};
const Pair kResampleLayerPairs[] = {
    {"ResampleAnalog", "ANALOG"},
    {"ResampleEthernet", "ETHERNET"},
    {nullptr, "NONE"},
};

template <size_t N>
constexpr int32 CountOf(const Pair (&)[N])
{
    return int32(N);
}

int32 SuffixSlot(const char* suffix)
{
    if (std::strcmp(suffix, "_USB") == 0) {
        return 0;
    }
    if (std::strcmp(suffix, "_ETH") == 0) {
        return 1;
    }
    return 2;
}

}  // namespace

Selection::Selection(const Pair* pairs, int32 count, const char* prefix, const char* suffix, const char* infix)
{
    m_Names.reserve(size_t(count));
    for (int32 i = 0; i < count; ++i) {
        m_Names.push_back(pairs[i].name ? XJStringA::FormatS("%s%s%s%s", prefix, infix, pairs[i].name, suffix)
                                        : XJStringA());
    }
    for (int32 i = 0; i < count; ++i) {
        m_Entries.push_back({pairs[i].keyword, pairs[i].name ? m_Names[size_t(i)].c_str() : nullptr});
    }
}

const Selection& Selection::RS422(bool answer)
{
    static const Selection command(kRS422Pairs, CountOf(kRS422Pairs), "SP_", "_RS422");
    static const Selection reply(kRS422Pairs, CountOf(kRS422Pairs), "SA_", "_RS422");
    return answer ? reply : command;
}

const Selection& Selection::AnalogCommand(const char* suffix)
{
    static const Selection sets[2] = {{kRS422Pairs, CountOf(kRS422Pairs), "SP_", "_USB"},
                                      {kRS422Pairs, CountOf(kRS422Pairs), "SP_", "_ETH"}};
    return sets[SuffixSlot(suffix) == 0 ? 0 : 1];
}

const Selection& Selection::TwoACommand(const char* suffix)
{
    static const Selection sets[2] = {{k2APairs, CountOf(k2APairs), "SP_", "_USB"},
                                      {k2APairs, CountOf(k2APairs), "SP_", "_ETH"}};
    return sets[SuffixSlot(suffix) == 0 ? 0 : 1];
}

const Selection& Selection::Answer(const char* suffix)
{
    static const Selection sets[2] = {{kAnswerPairs, CountOf(kAnswerPairs), "SA_", "_USB"},
                                      {kAnswerPairs, CountOf(kAnswerPairs), "SA_", "_ETH"}};
    return sets[SuffixSlot(suffix) == 0 ? 0 : 1];
}

const Selection& Selection::ResampleAnalog(bool answer)
{
    static const Selection command(kResampleAnalogPairs, CountOf(kResampleAnalogPairs), "SP_", "", "");
    static const Selection reply(kResampleAnalogPairs, CountOf(kResampleAnalogPairs), "SA_", "", "");
    return answer ? reply : command;
}

const Selection& Selection::Resample2A(bool answer)
{
    static const Selection command(kResample2APairs, CountOf(kResample2APairs), "SP_", "", "");
    static const Selection reply(kResample2APairs, CountOf(kResample2APairs), "SA_", "", "");
    return answer ? reply : command;
}

const Selection& Selection::ResampleLayer()
{
    static const Selection command(kResampleLayerPairs, CountOf(kResampleLayerPairs), "SP_", "", "");
    return command;
}

}  // namespace RPakTables
