#include "Src/Sensors/FramedBinary/TBV/TBV8066Frames.h"

namespace TBV8066Frames {

namespace {

using TBVFrames::Field;
using TBVFrames::kF32;
using TBVFrames::kI32;
using TBVFrames::kText;
using TBVFrames::kU16;
using TBVFrames::kU32Range;
using TBVFrames::kU8;

const Field k8066OptionFields[] = {
    {0, kU16, 2, "SP_MeasProgNumber", "SA_MeasProgNumber"},
    {2, kU16, 2, "SP_Language", "SA_Language"},
    {4, kU16, 2, "SP_DispMeasUnit", "SA_DispMeasUnit"},
    {6, kU16, 2, "SP_ErrorHandler", "SA_ErrorHandler"},
    {8, kU16, 2, "SP_SerialOutFormat", "SA_SerialOutFormat"},
    {10, kU16, 2, "SP_Ext_LaserSwitch", "SA_Ext_LaserSwitch"},
    {12, kU16, 2, "SP_LaserIntensity", "SA_LaserIntensity"},
    {14, kU8, 1, "SP_Contrast", "SA_Contrast"},
    {15, kU8, 1, "SP_EdgeDetectThreshold", "SA_EdgeDetectThreshold"},
    {16, kU16, 2, "SP_Reserve_2", "SA_Reserve_2"},
};

const Field k8066ProgramFields[] = {
    {44, kU16, 2, "SP_Reserve_3", "SA_Reserve_3"},
    {46, kU16, 2, "SP_MeasMode", "SA_MeasMode"},
    {48, kU16, 2, "SP_Median", "SA_Median"},
    {50, kU16, 2, "SP_Average_for_reading", "SA_Average_for_reading"},
    {52, kU16, 2, "SP_Reserve_4", "SA_Reserve_4"},
    {54, kU16, 2, "SP_MeasObject", "SA_MeasObject"},
    {56, kU16, 2, "SP_NumberOfSegments", "SA_NumberOfSegments"},
    {58, kU8, 1, "SP_FrontEdge_Seg1", "SA_FrontEdge_Seg1"},
    {59, kU8, 1, "SP_FrontEdge_Seg2", "SA_FrontEdge_Seg2"},
    {60, kU8, 1, "SP_FrontEdge_Seg3", "SA_FrontEdge_Seg3"},
    {61, kU8, 1, "SP_FrontEdge_Seg4", "SA_FrontEdge_Seg4"},
    {62, kU16, 2, "SP_Reserve_6", "SA_Reserve_6"},
    {64, kU16, 2, "SP_Reserve_7", "SA_Reserve_7"},
    {66, kU8, 1, "SP_RearEdge_Seg1", "SA_RearEdge_Seg1"},
    {67, kU8, 1, "SP_RearEdge_Seg2", "SA_RearEdge_Seg2"},
    {68, kU8, 1, "SP_RearEdge_Seg3", "SA_RearEdge_Seg3"},
    {69, kU8, 1, "SP_RearEdge_Seg4", "SA_RearEdge_Seg4"},
    {70, kU16, 2, "SP_Reserve_9", "SA_Reserve_9"},
    {72, kU16, 2, "SP_Reserve_10", "SA_Reserve_10"},
    {76, kF32, 4, "SP_MasterValue", "SA_MasterValue"},
};

const Field k8066InfoFields[] = {
    {0, kText, 8, nullptr, "SA_ArticleNumber"}, {8, kText, 8, nullptr, "SA_SerialNumber"},
    {16, kText, 8, nullptr, "SA_Option"},       {24, kU32Range, 4, nullptr, "SA_Range"},
    {28, kI32, 4, nullptr, "SA_Reserve_1"},     {32, kText, 4, nullptr, "SA_SoftArtBoot"},
    {36, kText, 4, nullptr, "SA_SoftArtArm"},   {40, kText, 4, nullptr, "SA_SoftArtDSP"},
    {44, kI32, 4, nullptr, "SA_SoftVerBoot"},   {48, kI32, 4, nullptr, "SA_SoftVerArm"},
    {52, kI32, 4, nullptr, "SA_SoftVerDSP"},
};

const Field k8066SwitchEdgeFields[] = {
    {0, kU8, 1, "SP_FrontEdge_Seg1", nullptr}, {1, kU8, 1, "SP_FrontEdge_Seg2", nullptr},
    {4, kU8, 1, "SP_RearEdge_Seg1", nullptr},  {5, kU8, 1, "SP_RearEdge_Seg2", nullptr},
    {8, kU8, 1, "SP_FrontEdge_Seg3", nullptr}, {9, kU8, 1, "SP_FrontEdge_Seg4", nullptr},
    {12, kU8, 1, "SP_RearEdge_Seg3", nullptr}, {13, kU8, 1, "SP_RearEdge_Seg4", nullptr},
};

template <size_t N>
constexpr int32 Count8066(const Field (&)[N])
{
    return int32(N);
}

}  // namespace

const TBVFrames::Layout kOptionData = {k8066OptionFields, Count8066(k8066OptionFields), 11,
                                       TBVFrames::kSerialPortFields, Count8066(TBVFrames::kSerialPortFields)};
const TBVFrames::Layout kMeasProgData = {TBVFrames::kProgramHeadFields, Count8066(TBVFrames::kProgramHeadFields), 20,
                                         k8066ProgramFields, Count8066(k8066ProgramFields)};
const TBVFrames::Layout kInfo = {k8066InfoFields, Count8066(k8066InfoFields), 14};
const TBVFrames::Layout kSwitchEdge = {k8066SwitchEdgeFields, Count8066(k8066SwitchEdgeFields), 4};

}  // namespace TBV8066Frames
