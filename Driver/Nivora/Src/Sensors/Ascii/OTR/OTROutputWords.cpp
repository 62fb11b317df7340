#include "Src/Sensors/Ascii/OTR/OTROutputWords.h"

const OtrOutputWord kOtrSelectionWords[26] = {
    {"01ABS", "VideoAbs_Ch1"},
    {"01PEAK01", "Peak1_Ch1"},
    {"01PEAK02", "Peak2_Ch1"},
    {"01PEAK03", "Peak3_Ch1"},
    {"01PEAK04", "Peak4_Ch1"},
    {"01PEAK05", "Peak5_Ch1"},
    {"01PEAK06", "Peak6_Ch1"},
    {"01PEAK07", "Peak7_Ch1"},
    {"01PEAK08", "Peak8_Ch1"},
    {"01PEAK09", "Peak9_Ch1"},
    {"01PEAK10", "Peak10_Ch1"},
    {"01PEAK11", "Peak11_Ch1"},
    {"01PEAK12", "Peak12_Ch1"},
    {"01PEAK13", "Peak13_Ch1"},
    {"01PEAK14", "Peak14_Ch1"},
    {"01PEAK15", "Peak15_Ch1"},
    {"01PEAK16", "Peak16_Ch1"},
    {"01SHUTTER", "AdditionalShutterTime_Ch1"},
    {"01ENCODER1", "AdditionalEncoder1_Ch1"},
    {"01ENCODER2", "AdditionalEncoder2_Ch1"},
    {"01ENCODER3", "AdditionalEncoder3_Ch1"},
    {"01AMOUNT", "AdditionalAmount_Ch1"},
    {"MEASRATE", "AdditionalMeasrate"},
    {"TIMESTAMP", "AdditionalTimestamp"},
    {"COUNTER", "AdditionalCounter"},
    {"STATE", "AdditionalState"},
};

const OtrOutputWord kOtrOutputInfoWords[41] = {
    {"01ABS", "VideoAbs_Ch1"},
    {"01PEAK01", "Peak1_Ch1"},
    {"01PEAK02", "Peak2_Ch1"},
    {"01PEAK03", "Peak3_Ch1"},
    {"01PEAK04", "Peak4_Ch1"},
    {"01PEAK05", "Peak5_Ch1"},
    {"01PEAK06", "Peak6_Ch1"},
    {"01PEAK07", "Peak7_Ch1"},
    {"01PEAK08", "Peak8_Ch1"},
    {"01PEAK09", "Peak9_Ch1"},
    {"01PEAK10", "Peak10_Ch1"},
    {"01PEAK11", "Peak11_Ch1"},
    {"01PEAK12", "Peak12_Ch1"},
    {"01PEAK13", "Peak13_Ch1"},
    {"01PEAK14", "Peak14_Ch1"},
    {"01PEAK15", "Peak15_Ch1"},
    {"01PEAK16", "Peak16_Ch1"},
    {"01PEAK01AMOUNT", "Amount1_Ch1"},
    {"01PEAK02AMOUNT", "Amount2_Ch1"},
    {"01PEAK03AMOUNT", "Amount3_Ch1"},
    {"01PEAK04AMOUNT", "Amount4_Ch1"},
    {"01PEAK05AMOUNT", "Amount5_Ch1"},
    {"01PEAK06AMOUNT", "Amount6_Ch1"},
    {"01PEAK07AMOUNT", "Amount7_Ch1"},
    {"01PEAK08AMOUNT", "Amount8_Ch1"},
    {"01PEAK09AMOUNT", "Amount9_Ch1"},
    {"01PEAK10AMOUNT", "Amount10_Ch1"},
    {"01PEAK11AMOUNT", "Amount11_Ch1"},
    {"01PEAK12AMOUNT", "Amount12_Ch1"},
    {"01PEAK13AMOUNT", "Amount13_Ch1"},
    {"01PEAK14AMOUNT", "Amount14_Ch1"},
    {"01PEAK15AMOUNT", "Amount15_Ch1"},
    {"01PEAK16AMOUNT", "Amount16_Ch1"},
    {"01SHUTTER", "AdditionalShutterTime_Ch1"},
    {"01ENCODER1", "AdditionalEncoder1_Ch1"},
    {"01ENCODER2", "AdditionalEncoder2_Ch1"},
    {"01ENCODER3", "AdditionalEncoder3_Ch1"},
    {"MEASRATE", "AdditionalMeasrate"},
    {"TIMESTAMP", "AdditionalTimestamp"},
    {"COUNTER", "AdditionalCounter"},
    {"STATE", "AdditionalState"},
};

const OtrOutputWord kOtrHttpMeasWords[20] = {
    {"01PEAK01", "Peak1_Ch1"},
    {"01PEAK02", "Peak2_Ch1"},
    {"01PEAK03", "Peak3_Ch1"},
    {"01PEAK04", "Peak4_Ch1"},
    {"01PEAK05", "Peak5_Ch1"},
    {"01PEAK06", "Peak6_Ch1"},
    {"01PEAK07", "Peak7_Ch1"},
    {"01PEAK08", "Peak8_Ch1"},
    {"01PEAK09", "Peak9_Ch1"},
    {"01PEAK10", "Peak10_Ch1"},
    {"01PEAK11", "Peak11_Ch1"},
    {"01PEAK12", "Peak12_Ch1"},
    {"01PEAK13", "Peak13_Ch1"},
    {"01PEAK14", "Peak14_Ch1"},
    {"01PEAK15", "Peak15_Ch1"},
    {"01PEAK16", "Peak16_Ch1"},
    {"01SHUTTER", "AdditionalShutterTime_Ch1"},
    {"01AMOUNT", "AdditionalAmount_Ch1"},
    {"MEASRATE", "AdditionalMeasrate"},
    {"TIMESTAMP", "AdditionalTimestamp"},
};

std::vector<std::string> OtrOutputParamNames(const OtrOutputWord* words, int32 count, const char* prefix,
                                             const char* interfaceName)
{
    std::vector<std::string> names;
    names.reserve(size_t(count));
    for (int32 i = 0; i < count; ++i) {
        names.push_back(std::string(prefix) + "_Output" + words[i].middle + "_" + interfaceName);
    }
    return names;
}

std::vector<MultiParamKeyword> OtrOutputPairs(const OtrOutputWord* words, const std::vector<std::string>& names)
{
    std::vector<MultiParamKeyword> pairs;
    pairs.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        pairs.push_back({words[i].keyword, names[i].c_str()});
    }
    return pairs;
}
