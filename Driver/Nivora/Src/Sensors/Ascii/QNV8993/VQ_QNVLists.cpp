// The keyword and selection lists of the multi-peak command set (written
// out as data: both interfaces, command and answer side).
#include "Src/Sensors/Ascii/QNV8993/VQ_QNVLists.h"

namespace VqqLists {

const char* const kSync[4] = {"NONE", "MASTER", "SLAVE", "SLAVE_EXT"};
const char* const kTrigger[5] = {"NONE", "EDGE", "PULSE", "SOFTWARE", "ENCODER"};
const char* const kDefaultType[3] = {"ALL", "NODEVICE", "MATERIAL"};
const char* const kMeasureMode[5] = {"DISTANCE", "THICKNESS", "VIDEO", "MULTILAYER", "VIDEOSTREAM"};
const char* const kShutterMode[5] = {"SEARCH", "MEAS", "MANUAL", "2TIMEALT", "2TIMES"};
const char* const kMeasurePeak[4] = {"F_L", "L_SL", "F_S", "H_SH"};
const char* const kSwitch[2] = {"OFF", "ON"};
const char* const kDataOut[5] = {"NONE", "RS422", "ETHERNET", "HTTP", "ETHERCAT"};
const char* const kErrorOutput[7] = {"NONE", "ER1", "ER2", "ER12", "LI1", "LI2", "LI12"};
const char* const kAnalogRange[6] = {"NONE", "0-5V", "0-10V", "-5-5V", "-10-10V", "4-20MA"};
const char* const kAnalogScale[2] = {"STANDARD", "TWOPOINT"};
const char* const kCalDefault[2] = {"ALL", "MEAS"};
const char* const kSignalA[21] = {"DIST1",   "DIST2",   "DIST3",   "DIST4",   "DIST5",   "DIST6",   "THICK12",
                                  "THICK13", "THICK14", "THICK15", "THICK16", "THICK23", "THICK24", "THICK25",
                                  "THICK26", "THICK34", "THICK35", "THICK36", "THICK45", "THICK46", "THICK56"};
const char* const kSignalB[21] = {"DIST1",   "DIST2",   "THICK12", "DIST3",   "DIST4",   "DIST5",   "DIST6",
                                  "THICK13", "THICK14", "THICK15", "THICK16", "THICK23", "THICK24", "THICK25",
                                  "THICK26", "THICK34", "THICK35", "THICK36", "THICK45", "THICK46", "THICK56"};

namespace {

const MultiParamKeyword kDistCmd0[] = {
    {"DIST1", "SP_OutputDistance1_RS422"},
    {"DIST2", "SP_OutputDistance2_RS422"},
    {"DIST3", "SP_OutputDistance3_RS422"},
    {"DIST4", "SP_OutputDistance4_RS422"},
    {"DIST5", "SP_OutputDistance5_RS422"},
    {"DIST6", "SP_OutputDistance6_RS422"},
    {"NONE", nullptr},
};
const MultiParamKeyword kThickCmd0[] = {
    {"THICK12", "SP_OutputThickness12_RS422"}, {"THICK13", "SP_OutputThickness13_RS422"},
    {"THICK14", "SP_OutputThickness14_RS422"}, {"THICK15", "SP_OutputThickness15_RS422"},
    {"THICK16", "SP_OutputThickness16_RS422"}, {"THICK23", "SP_OutputThickness23_RS422"},
    {"THICK24", "SP_OutputThickness24_RS422"}, {"THICK25", "SP_OutputThickness25_RS422"},
    {"THICK26", "SP_OutputThickness26_RS422"}, {"THICK34", "SP_OutputThickness34_RS422"},
    {"THICK35", "SP_OutputThickness35_RS422"}, {"THICK36", "SP_OutputThickness36_RS422"},
    {"THICK45", "SP_OutputThickness45_RS422"}, {"THICK46", "SP_OutputThickness46_RS422"},
    {"THICK56", "SP_OutputThickness56_RS422"}, {"NONE", nullptr},
};
const MultiParamKeyword kStatCmd0[] = {
    {"MIN", "SP_OutputStatisticMin_RS422"},
    {"MAX", "SP_OutputStatisticMax_RS422"},
    {"PEAK2PEAK", "SP_OutputStatisticPeak2Peak_RS422"},
    {"NONE", nullptr},
};
const MultiParamKeyword kAddCmd0[] = {
    {"SHUTTER", "SP_OutputAdditionalShutterTime_RS422"},
    {"ENC1", "SP_OutputAdditionalEncoder1_RS422"},
    {"ENC2", "SP_OutputAdditionalEncoder2_RS422"},
    {"ENC3", "SP_OutputAdditionalEncoder3_RS422"},
    {"COUNTER", "SP_OutputAdditionalCounter_RS422"},
    {"TIMESTAMP", "SP_OutputAdditionalTimestamp_RS422"},
    {"INTENSITY", "SP_OutputAdditionalIntensity_RS422"},
    {"STATE", "SP_OutputAdditionalState_RS422"},
    {"TRIGTIMEDIFF", "SP_OutputAdditionalTrgTimeDiff_RS422"},
    {"MEASRATE", "SP_OutputAdditionalMeasrate_RS422"},
    {"NONE", nullptr},
};
const MultiParamKeyword kRedDistCmd0[] = {
    {"DIST1", "SP_OutputDistance1_RS422"},
    {"DIST2", "SP_OutputDistance2_RS422"},
    {"NONE", nullptr},
};
const MultiParamKeyword kRedThickCmd0[] = {
    {"THICK12", "SP_OutputThickness12_RS422"},
    {"NONE", nullptr},
};
const MultiParamKeyword kDistAns0[] = {
    {"DIST1", "SA_OutputDistance1_RS422"},
    {"DIST2", "SA_OutputDistance2_RS422"},
    {"DIST3", "SA_OutputDistance3_RS422"},
    {"DIST4", "SA_OutputDistance4_RS422"},
    {"DIST5", "SA_OutputDistance5_RS422"},
    {"DIST6", "SA_OutputDistance6_RS422"},
    {"NONE", nullptr},
};
const MultiParamKeyword kThickAns0[] = {
    {"THICK12", "SA_OutputThickness12_RS422"}, {"THICK13", "SA_OutputThickness13_RS422"},
    {"THICK14", "SA_OutputThickness14_RS422"}, {"THICK15", "SA_OutputThickness15_RS422"},
    {"THICK16", "SA_OutputThickness16_RS422"}, {"THICK23", "SA_OutputThickness23_RS422"},
    {"THICK24", "SA_OutputThickness24_RS422"}, {"THICK25", "SA_OutputThickness25_RS422"},
    {"THICK26", "SA_OutputThickness26_RS422"}, {"THICK34", "SA_OutputThickness34_RS422"},
    {"THICK35", "SA_OutputThickness35_RS422"}, {"THICK36", "SA_OutputThickness36_RS422"},
    {"THICK45", "SA_OutputThickness45_RS422"}, {"THICK46", "SA_OutputThickness46_RS422"},
    {"THICK56", "SA_OutputThickness56_RS422"}, {"NONE", nullptr},
};
const MultiParamKeyword kStatAns0[] = {
    {"MIN", "SA_OutputStatisticMin_RS422"},
    {"MAX", "SA_OutputStatisticMax_RS422"},
    {"PEAK2PEAK", "SA_OutputStatisticPeak2Peak_RS422"},
    {"NONE", nullptr},
};
const MultiParamKeyword kAddAns0[] = {
    {"SHUTTER", "SA_OutputAdditionalShutterTime_RS422"},
    {"ENC1", "SA_OutputAdditionalEncoder1_RS422"},
    {"ENC2", "SA_OutputAdditionalEncoder2_RS422"},
    {"ENC3", "SA_OutputAdditionalEncoder3_RS422"},
    {"COUNTER", "SA_OutputAdditionalCounter_RS422"},
    {"TIMESTAMP", "SA_OutputAdditionalTimestamp_RS422"},
    {"INTENSITY", "SA_OutputAdditionalIntensity_RS422"},
    {"STATE", "SA_OutputAdditionalState_RS422"},
    {"TRIGTIMEDIFF", "SA_OutputAdditionalTrgTimeDiff_RS422"},
    {"MEASRATE", "SA_OutputAdditionalMeasrate_RS422"},
    {"FREQ", "SA_OutputAdditionalMeasrate_RS422"},
    {"NONE", nullptr},
};
const MultiParamKeyword kRedDistAns0[] = {
    {"DIST1", "SA_OutputDistance1_RS422"},
    {"DIST2", "SA_OutputDistance2_RS422"},
    {"NONE", nullptr},
};
const MultiParamKeyword kRedThickAns0[] = {
    {"THICK12", "SA_OutputThickness12_RS422"},
    {"NONE", nullptr},
};
const MultiParamKeyword kDistCmd1[] = {
    {"DIST1", "SP_OutputDistance1_ETH"},
    {"DIST2", "SP_OutputDistance2_ETH"},
    {"DIST3", "SP_OutputDistance3_ETH"},
    {"DIST4", "SP_OutputDistance4_ETH"},
    {"DIST5", "SP_OutputDistance5_ETH"},
    {"DIST6", "SP_OutputDistance6_ETH"},
    {"NONE", nullptr},
};
const MultiParamKeyword kThickCmd1[] = {
    {"THICK12", "SP_OutputThickness12_ETH"}, {"THICK13", "SP_OutputThickness13_ETH"},
    {"THICK14", "SP_OutputThickness14_ETH"}, {"THICK15", "SP_OutputThickness15_ETH"},
    {"THICK16", "SP_OutputThickness16_ETH"}, {"THICK23", "SP_OutputThickness23_ETH"},
    {"THICK24", "SP_OutputThickness24_ETH"}, {"THICK25", "SP_OutputThickness25_ETH"},
    {"THICK26", "SP_OutputThickness26_ETH"}, {"THICK34", "SP_OutputThickness34_ETH"},
    {"THICK35", "SP_OutputThickness35_ETH"}, {"THICK36", "SP_OutputThickness36_ETH"},
    {"THICK45", "SP_OutputThickness45_ETH"}, {"THICK46", "SP_OutputThickness46_ETH"},
    {"THICK56", "SP_OutputThickness56_ETH"}, {"NONE", nullptr},
};
const MultiParamKeyword kStatCmd1[] = {
    {"MIN", "SP_OutputStatisticMin_ETH"},
    {"MAX", "SP_OutputStatisticMax_ETH"},
    {"PEAK2PEAK", "SP_OutputStatisticPeak2Peak_ETH"},
    {"NONE", nullptr},
};
const MultiParamKeyword kAddCmd1[] = {
    {"SHUTTER", "SP_OutputAdditionalShutterTime_ETH"},
    {"ENC1", "SP_OutputAdditionalEncoder1_ETH"},
    {"ENC2", "SP_OutputAdditionalEncoder2_ETH"},
    {"ENC3", "SP_OutputAdditionalEncoder3_ETH"},
    {"COUNTER", "SP_OutputAdditionalCounter_ETH"},
    {"TIMESTAMP", "SP_OutputAdditionalTimestamp_ETH"},
    {"INTENSITY", "SP_OutputAdditionalIntensity_ETH"},
    {"STATE", "SP_OutputAdditionalState_ETH"},
    {"TRIGTIMEDIFF", "SP_OutputAdditionalTrgTimeDiff_ETH"},
    {"MEASRATE", "SP_OutputAdditionalMeasrate_ETH"},
    {"NONE", nullptr},
};
const MultiParamKeyword kRedDistCmd1[] = {
    {"DIST1", "SP_OutputDistance1_ETH"},
    {"DIST2", "SP_OutputDistance2_ETH"},
    {"NONE", nullptr},
};
const MultiParamKeyword kRedThickCmd1[] = {
    {"THICK12", "SP_OutputThickness12_ETH"},
    {"NONE", nullptr},
};
const MultiParamKeyword kDistAns1[] = {
    {"DIST1", "SA_OutputDistance1_ETH"},
    {"DIST2", "SA_OutputDistance2_ETH"},
    {"DIST3", "SA_OutputDistance3_ETH"},
    {"DIST4", "SA_OutputDistance4_ETH"},
    {"DIST5", "SA_OutputDistance5_ETH"},
    {"DIST6", "SA_OutputDistance6_ETH"},
    {"NONE", nullptr},
};
const MultiParamKeyword kThickAns1[] = {
    {"THICK12", "SA_OutputThickness12_ETH"}, {"THICK13", "SA_OutputThickness13_ETH"},
    {"THICK14", "SA_OutputThickness14_ETH"}, {"THICK15", "SA_OutputThickness15_ETH"},
    {"THICK16", "SA_OutputThickness16_ETH"}, {"THICK23", "SA_OutputThickness23_ETH"},
    {"THICK24", "SA_OutputThickness24_ETH"}, {"THICK25", "SA_OutputThickness25_ETH"},
    {"THICK26", "SA_OutputThickness26_ETH"}, {"THICK34", "SA_OutputThickness34_ETH"},
    {"THICK35", "SA_OutputThickness35_ETH"}, {"THICK36", "SA_OutputThickness36_ETH"},
    {"THICK45", "SA_OutputThickness45_ETH"}, {"THICK46", "SA_OutputThickness46_ETH"},
    {"THICK56", "SA_OutputThickness56_ETH"}, {"NONE", nullptr},
};
const MultiParamKeyword kStatAns1[] = {
    {"MIN", "SA_OutputStatisticMin_ETH"},
    {"MAX", "SA_OutputStatisticMax_ETH"},
    {"PEAK2PEAK", "SA_OutputStatisticPeak2Peak_ETH"},
    {"NONE", nullptr},
};
const MultiParamKeyword kAddAns1[] = {
    {"SHUTTER", "SA_OutputAdditionalShutterTime_ETH"},
    {"ENC1", "SA_OutputAdditionalEncoder1_ETH"},
    {"ENC2", "SA_OutputAdditionalEncoder2_ETH"},
    {"ENC3", "SA_OutputAdditionalEncoder3_ETH"},
    {"COUNTER", "SA_OutputAdditionalCounter_ETH"},
    {"TIMESTAMP", "SA_OutputAdditionalTimestamp_ETH"},
    {"INTENSITY", "SA_OutputAdditionalIntensity_ETH"},
    {"STATE", "SA_OutputAdditionalState_ETH"},
    {"TRIGTIMEDIFF", "SA_OutputAdditionalTrgTimeDiff_ETH"},
    {"MEASRATE", "SA_OutputAdditionalMeasrate_ETH"},
    {"FREQ", "SA_OutputAdditionalMeasrate_ETH"},
    {"NONE", nullptr},
};
const MultiParamKeyword kRedDistAns1[] = {
    {"DIST1", "SA_OutputDistance1_ETH"},
    {"DIST2", "SA_OutputDistance2_ETH"},
    {"NONE", nullptr},
};
const MultiParamKeyword kRedThickAns1[] = {
    {"THICK12", "SA_OutputThickness12_ETH"},
    {"NONE", nullptr},
};
const MultiParamKeyword kVideoCmd[] = {
    {"RAW", "SP_OutputVideoRaw_ETH"},
    {"DARK", "SP_OutputVideoDark_ETH"},
    {"LIGHT", "SP_OutputVideoLight_ETH"},
    {"DARKTAB", "SP_OutputVideoDarkTable_ETH"},
    {"LIGHTTAB", "SP_OutputVideoLightTable_ETH"},
    {"THRES", "SP_OutputVideoThreshold_ETH"},
    {"NONE", nullptr},
};
const MultiParamKeyword kResampleCmd[] = {
    {"ANALOG", "SP_ResampleAnalog"},
    {"RS422", "SP_ResampleRS422"},
    {"ETHERNET", "SP_ResampleEthernet"},
    {"NONE", nullptr},
};
const MultiParamKeyword kVideoAns[] = {
    {"RAW", "SA_OutputVideoRaw_ETH"},
    {"DARK", "SA_OutputVideoDark_ETH"},
    {"LIGHT", "SA_OutputVideoLight_ETH"},
    {"DARKTAB", "SA_OutputVideoDarkTable_ETH"},
    {"LIGHTTAB", "SA_OutputVideoLightTable_ETH"},
    {"THRES", "SA_OutputVideoThreshold_ETH"},
    {"NONE", nullptr},
};
const MultiParamKeyword kResampleAns[] = {
    {"ANALOG", "SA_ResampleAnalog"},
    {"RS422", "SA_ResampleRS422"},
    {"ETHERNET", "SA_ResampleEthernet"},
    {"NONE", nullptr},
};

template <int32 N>
List Of(const MultiParamKeyword (&entries)[N])
{
    return List{entries, N};
}

}  // namespace

List Distances(int ifc, bool answer)
{
    return ifc == 0 ? (answer ? Of(kDistAns0) : Of(kDistCmd0)) : (answer ? Of(kDistAns1) : Of(kDistCmd1));
}
List Thicknesses(int ifc, bool answer)
{
    return ifc == 0 ? (answer ? Of(kThickAns0) : Of(kThickCmd0)) : (answer ? Of(kThickAns1) : Of(kThickCmd1));
}
List Statistics(int ifc, bool answer)
{
    return ifc == 0 ? (answer ? Of(kStatAns0) : Of(kStatCmd0)) : (answer ? Of(kStatAns1) : Of(kStatCmd1));
}
List Additional(int ifc, bool answer)
{
    return ifc == 0 ? (answer ? Of(kAddAns0) : Of(kAddCmd0)) : (answer ? Of(kAddAns1) : Of(kAddCmd1));
}
List Video(bool answer)
{
    return answer ? Of(kVideoAns) : Of(kVideoCmd);
}
List Resampling(bool answer)
{
    return answer ? Of(kResampleAns) : Of(kResampleCmd);
}
List ReducedDistances(int ifc, bool answer)
{
    return ifc == 0 ? (answer ? Of(kRedDistAns0) : Of(kRedDistCmd0)) : (answer ? Of(kRedDistAns1) : Of(kRedDistCmd1));
}
List ReducedThicknesses(int ifc, bool answer)
{
    return ifc == 0 ? (answer ? Of(kRedThickAns0) : Of(kRedThickCmd0))
                    : (answer ? Of(kRedThickAns1) : Of(kRedThickCmd1));
}

}  // namespace VqqLists
