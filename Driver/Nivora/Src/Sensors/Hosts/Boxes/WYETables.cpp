#include "Src/Sensors/Hosts/Boxes/WYETables.h"

#include <cstring>

namespace WYETables {

#define WYE_LIST(name, ...)                                                                                            \
    static const char* const name##Entries[] = {__VA_ARGS__};                                                          \
    const KeywordList name = {name##Entries, int32(sizeof(name##Entries) / sizeof(name##Entries[0]))};

WYE_LIST(kSyncMode, "NONE", "INTERNAL", "EXTERNAL", "CHANNEL1", "CHANNEL2", "ALTERNATING")
WYE_LIST(kInterpolation, "COUNTER", "1", "2", "4")
WYE_LIST(kEncoderMode, "NONE", "ONE", "EVER", "LIMIT")
WYE_LIST(kMeasureMode, "SENSOR1VALUE", "SENSOR2VALUE", "SENSOR12THICK", "SENSOR12STEP")
WYE_LIST(kDataOutputCommand, "NONE", "__INVALID__", "ETHERNET", "HTTP", "__INVALID__", "USB")
WYE_LIST(kDataOutputAnswer, "NONE", "RS422_(INVALID)", "ETHERNET", "HTTP", "ETHERCAT_(INVALID)", "USB")
WYE_LIST(kMultiFunctionInput, "NONE", "MASTER", "SENSOR1", "SENSOR2", "SENSOR12", "RESETSTATISTIC", "RESETCOUNTER")
WYE_LIST(kChannelMode, "NONE", "SENSOR", "ENCODER")
WYE_LIST(kFilterMode, "NONE", "MOVING", "RECURSIVE", "MEDIAN", "LOWPASS", "HIGHPASS", "BANDPASS")
WYE_LIST(kLatchSource, "NONE", "TIMER", "SENSOR", "MFIN", "TRGIN", "FIRSTREF", "SECONDREF", "ANYREF", "ENCSTEPSIZE")
WYE_LIST(kLatchSourceSync, "NONE", "TIMER", "SENSOR", "MFIN", "TRGIN", "FIRSTREF", "SECONDREF", "ANYREF")
WYE_LIST(kEncoderReference, "NONE", "FIRST", "SECOND")
WYE_LIST(kAnalogOutput, "FIXED", "CHANNEL1VALUE", "CHANNEL1ADDITIONAL", "SENSOR1SHUTTER", "SENSOR1INTENSITY",
         "CHANNEL2VALUE", "CHANNEL2ADDITIONAL", "SENSOR2SHUTTER", "SENSOR2INTENSITY", "WYEVALUE", "CHANNEL1STATMIN",
         "CHANNEL1STATMAX", "CHANNEL1STATPEAK", "CHANNEL2STATMIN", "CHANNEL2STATMAX", "CHANNEL2STATPEAK", "WYESTATMIN",
         "WYESTATMAX", "WYESTATPEAK")
WYE_LIST(kErrorOutput, "SENSOR1ERROROUT1", "SENSOR1ERROROUT2", "SENSOR2ERROROUT1", "SENSOR2ERROROUT2", "CHANNEL1VALUE",
         "CHANNEL1ADDITIONAL", "SENSOR1SHUTTER", "SENSOR1INTENSITY", "CHANNEL2VALUE", "CHANNEL2ADDITIONAL",
         "SENSOR2SHUTTER", "SENSOR2INTENSITY", "WYEVALUE", "CHANNEL1STATMIN", "CHANNEL1STATMAX", "CHANNEL1STATPEAK",
         "CHANNEL2STATMIN", "CHANNEL2STATMAX", "CHANNEL2STATPEAK", "WYESTATMIN", "WYESTATMAX", "WYESTATPEAK", "LOW",
         "HIGH")

#undef WYE_LIST

const OutputKind kKinds[kKindCount] = {
    {"oChannel1Value", "Channel1Value", "CHANNEL1VALUE"},
    {"oChannel1Additional", "Channel1Additional", "CHANNEL1ADDITIONAL"},
    {"oSensor1Shutter", "Sensor1Shutter", "SENSOR1SHUTTER"},
    {"oSensor1Intensity", "Sensor1Intensity", "SENSOR1INTENSITY"},
    {"oChannel2Value", "Channel2Value", "CHANNEL2VALUE"},
    {"oChannel2Additional", "Channel2Additional", "CHANNEL2ADDITIONAL"},
    {"oSensor2Shutter", "Sensor2Shutter", "SENSOR2SHUTTER"},
    {"oSensor2Intensity", "Sensor2Intensity", "SENSOR2INTENSITY"},
    {"oWYEValue", "WYEValue", "WYEVALUE"},
    {"oWYECounter", "WYECounter", "WYECOUNTER"},
    {"oWYETimestamp", "WYETimestamp", "WYETIMESTAMP"},
    {"oWYEDigitalIO", "WYEDigitalIO", "WYEDIGITALIO"},
    {"oChannel1StatMin", "Channel1StatisticMin", "CHANNEL1STATMIN"},
    {"oChannel1StatMax", "Channel1StatisticMax", "CHANNEL1STATMAX"},
    {"oChannel1StatPeak", "Channel1StatisticPeak", "CHANNEL1STATPEAK"},
    {"oChannel2StatMin", "Channel2StatisticMin", "CHANNEL2STATMIN"},
    {"oChannel2StatMax", "Channel2StatisticMax", "CHANNEL2STATMAX"},
    {"oChannel2StatPeak", "Channel2StatisticPeak", "CHANNEL2STATPEAK"},
    {"oWYEStatMin", "WYEStatisticMin", "WYESTATMIN"},
    {"oWYEStatMax", "WYEStatisticMax", "WYESTATMAX"},
    {"oWYEStatPeak", "WYEStatisticPeak", "WYESTATPEAK"},
};

namespace {

using Pair = Selection::Pair;

struct OutputPairs {
    Pair pairs[kKindCount + 1];
    OutputPairs()
    {
        for (int32 k = 0; k < kKindCount; ++k) {
            pairs[k] = {kKinds[k].flag, kKinds[k].keyword};
        }
        pairs[kKindCount] = {nullptr, "NONE"};
    }
};

const Pair kResamplePairs[] = {
    {"ResampleAnalog", "ANALOG"}, {"ResampleUSB", "USB"}, {"ResampleEthernet", "ETHERNET"}, {nullptr, "NONE"}};

}  // namespace

const Selection& Output(bool answer, const char* suffix)
{
    static const OutputPairs p;
    static const Selection sets[4] = {{p.pairs, kKindCount + 1, "SP_", "_USB"},
                                      {p.pairs, kKindCount + 1, "SP_", "_ETH"},
                                      {p.pairs, kKindCount + 1, "SA_", "_USB"},
                                      {p.pairs, kKindCount + 1, "SA_", "_ETH"}};
    const int slot = std::strcmp(suffix, "_USB") == 0 ? 0 : 1;
    return sets[(answer ? 2 : 0) + slot];
}

const Selection& Resampling(bool answer)
{
    static const Selection command(kResamplePairs, 4, "SP_", "", "");
    static const Selection reply(kResamplePairs, 4, "SA_", "", "");
    return answer ? reply : command;
}

}  // namespace WYETables
