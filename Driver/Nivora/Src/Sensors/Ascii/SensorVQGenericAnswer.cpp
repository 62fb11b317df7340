// The answer bodies of the commands several ASCII models share, as SA_
// parameters: one row per command (or per command and keyword where a
// name has several rows), read by the kind of its body.
#include "Src/Sensors/Ascii/SensorVQ.h"

#include "Base/DriverUtil.h"
#include "Base/XJExactTime.h"
#include "Src/Core/SensorCommandLog.h"

#include <cstring>
#include <string>

namespace {

enum class VqgaKind {
    Rest,         // all remaining text
    Choice,       // one word of a list
    QuietChoice,  // as Choice; a word not in the list gives -1 without an error
    Ints,         // integers, one per name
    Doubles,      // numbers, one per name
    Line,         // text up to CR LF, surrounding double quotes removed
    WordOrInt,    // words[] as the whole rest give values[], else an integer
    ChoiceThen,   // a choice; when it is choice `when`, numbers into names[1..]
    Averaging,    // NONE/MOVING/RECURSIVE/MEDIAN and the count of the kind
    Keylock,
    IPConfig,
    IPTransfer,
    SpikeCorrection,
    MultiPeak,
    Temperature,  // a label word skipped, then a number
    NameList,     // names[0] is the pattern
    NumberTable,
    SignalName,
    SettingNames,
    InitialSetting,
    Info,
    AllParameters,
    SensorInfo,
    ResetBoot,
    SetBaudrate,
    SetDefault,
    Http,
};

template <size_t N>
constexpr int32 VqgaCount(const char* const (&)[N])
{
    return int32(N);
}

const char* const kVqgaOffOn[] = {"OFF", "ON"};
const char* const kVqgaKeylock[] = {"NONE", "ACTIVE", "AUTO"};
const char* const kVqgaKeylockState[] = {"IS_INACTIVE", "IS_ACTIVE"};
const char* const kVqgaUser[] = {"USER", "PROFESSIONAL"};
const char* const kVqgaDirection[] = {"NORMAL", "REVERSE"};
const char* const kVqgaHighLow[] = {"HIGH", "LOW"};
const char* const kVqgaInputOutput[] = {"INPUT", "OUTPUT"};
const char* const kVqgaEncoderMode[] = {"NONE", "ONE", "EVER"};
const char* const kVqgaEthernetMode[] = {"ETHERNET", "ETHERCAT"};
const char* const kVqgaDhcp[] = {"STATIC", "DHCP"};
const char* const kVqgaProtocol[] = {"SERVER/TCP", "CLIENT/TCP", "CLIENT/UDP", "NONE"};
const char* const kVqgaMeasureMode[] = {"EDGEHL", "EDGELH", "DIA", "GAP", "SEGMENT"};
const char* const kVqgaVideoAverage[] = {"NONE", "REC2", "REC4", "REC8", "MOV2", "MOV3", "MOV4", "MED3"};
const char* const kVqgaAveraging[] = {"NONE", "MOVING", "RECURSIVE", "MEDIAN"};
const char* const kVqgaMaster[] = {"NONE", "MASTER"};
const char* const kVqgaScaleMode[] = {"STANDARD", "TWOPOINT"};
const char* const kVqgaAnalogRange[] = {"NONE", "0-5V", "0-10V", "-5-5V", "-10-10V", "4-20MA"};
const char* const kVqgaUnit[] = {"MM", "INCH"};
const char* const kVqgaScanStatus[] = {"READY", "ACTIVE"};
const char* const kVqgaScaleSource[] = {"NONE", "MFI", "KEY_SELECT"};
const char* const kVqgaTriggerOutput[] = {"TRIGGERED", "ALL"};
const char* const kVqgaStdInverse[] = {"STANDARD", "INVERSE"};
const char* const kVqgaErrorLevelOut[] = {"NPN", "PNP", "PUSHPULL", "PUSHPULLNEG"};
const char* const kVqgaPresetMode[] = {"STATIC", "BALANCED", "DYNAMIC", "NONE"};
const char* const kVqgaCompOp[] = {"LOWER", "UPPER", "BOTH"};
const char* const kVqgaLightSource[] = {"LOW", "MEDIUM", "HIGH"};
const char* const kVqgaTtlHtl[] = {"TTL", "HTL"};
const char* const kVqgaEdgePulse[] = {"EDGE", "PULSE"};
const char* const kVqgaInitialChart[] = {"MEAS", "VIDEO", "AUTO"};
const char* const kVqgaChart[] = {"MEAS", "VIDEO"};
const char* const kVqgaTargetMode[] = {"STANDARD", "MULTISURFACE", "PENETRATION"};
const char* const kVqgaViewRange[] = {"TIME", "VALUE", "ALL"};
const char* const kVqgaExposureMode[] = {"STANDARD", "INTELLIGENT", "BACKGROUND"};

struct VqgaRow {
    const char* command;
    // Only the row of this keyword (null: every row of the name).
    const char* keyword;
    VqgaKind kind;
    const char* names[4];
    const char* const* choices;
    int32 count;
    // ChoiceThen: the choice that is followed by numbers.
    int32 when;
    // WordOrInt: the words and their values.
    const char* words[2];
    int32 values[2];
};

#define VQGA_CHOICE(cmd, param, list)                                                                                  \
    {                                                                                                                  \
        cmd, nullptr, VqgaKind::Choice, {param}, list, VqgaCount(list), 0, {}, {}                                      \
    }
#define VQGA_CHOICE_KW(cmd, kw, param, list)                                                                           \
    {                                                                                                                  \
        cmd, kw, VqgaKind::Choice, {param}, list, VqgaCount(list), 0, {}, {}                                           \
    }
#define VQGA_SIMPLE(cmd, kind, ...)                                                                                    \
    {                                                                                                                  \
        cmd, nullptr, VqgaKind::kind, {__VA_ARGS__}, nullptr, 0, 0, {}, {}                                             \
    }
#define VQGA_SIMPLE_KW(cmd, kw, kind, ...)                                                                             \
    {                                                                                                                  \
        cmd, kw, VqgaKind::kind, {__VA_ARGS__}, nullptr, 0, 0, {}, {}                                                  \
    }
#define VQGA_THEN(cmd, list, when, ...)                                                                                \
    {                                                                                                                  \
        cmd, nullptr, VqgaKind::ChoiceThen, {__VA_ARGS__}, list, VqgaCount(list), when, {}, {}                         \
    }
#define VQGA_WORDS(cmd, param, w0, v0, w1, v1)                                                                         \
    {                                                                                                                  \
        cmd, nullptr, VqgaKind::WordOrInt, {param}, nullptr, 0, 0, {w0, w1},                                           \
        {                                                                                                              \
            v0, v1                                                                                                     \
        }                                                                                                              \
    }

const VqgaRow kVqgaRows[] = {
    VQGA_SIMPLE("Get_Help", Rest, "SA_HelpText"),
    VQGA_SIMPLE("Get_Info", Info),
    VQGA_SIMPLE("Get_AllParameters", AllParameters),
    VQGA_SIMPLE("Get_SensorInfo", SensorInfo),
    VQGA_SIMPLE("Reset_Boot", ResetBoot),
    VQGA_SIMPLE("Set_Baudrate", SetBaudrate),
    VQGA_SIMPLE("Set_Default", SetDefault),
    VQGA_CHOICE("Get_Echo", "SA_Echo", kVqgaOffOn),
    {"Get_Keylock",
     nullptr,
     VqgaKind::Keylock,
     {"SA_Keylock", "SA_KeylockTime", "SA_KeylockState"},
     kVqgaKeylock,
     VqgaCount(kVqgaKeylock),
     2,
     {},
     {}},
    VQGA_SIMPLE("Get_ChannelCount", Ints, "SA_ChannelCount"),
    VQGA_SIMPLE("Get_ActiveSensor", Ints, "SA_ActiveSensor"),
    VQGA_SIMPLE("Get_Baudrate", Ints, "SA_SensorBaudrate"),
    VQGA_SIMPLE("Get_FramesPerPacket_ETH", Ints, "SA_FramesPerPacket_ETH"),
    VQGA_SIMPLE("Get_ResamplingCount", Ints, "SA_Resampling"),
    VQGA_SIMPLE("Get_PeakSort", Ints, "SA_PeakSort"),
    VQGA_SIMPLE("Get_ExpectedEdges", Ints, "SA_ExpectedEdges"),
    VQGA_SIMPLE("Get_ErrorOutHoldTime", Ints, "SA_ErrorOutHoldTime"),
    VQGA_SIMPLE("Get_DataRange", Ints, "SA_DataRange"),
    VQGA_SIMPLE("Get_PeakCount", Ints, "SA_NumberOfPeaks"),
    VQGA_SIMPLE("Get_PeakWidthMax", Ints, "SA_PeakWidthMax"),
    {"Get_UserLevel", nullptr, VqgaKind::QuietChoice, {"SA_UserLevel"}, kVqgaUser, VqgaCount(kVqgaUser), 0, {}, {}},
    VQGA_CHOICE("Get_DefaultUser", "SA_DefaultUser", kVqgaUser),
    VQGA_CHOICE("Get_EncoderDirection1", "SA_EncoderDirection1", kVqgaDirection),
    VQGA_CHOICE("Get_EncoderDirection2", "SA_EncoderDirection2", kVqgaDirection),
    VQGA_CHOICE("Get_TriggerLevel", "SA_TriggerLevel", kVqgaHighLow),
    VQGA_CHOICE("Get_ErrorLevel", "SA_ErrorLevel", kVqgaHighLow),
    VQGA_WORDS("Get_TriggerCount", "SA_TriggerCount", "NONE", 0, "INFINITE", 16383),
    VQGA_CHOICE("Get_TriggerMoment", "SA_TriggerMoment", kVqgaInputOutput),
    VQGA_SIMPLE("Get_EncoderInterpolation1", Ints, "SA_EncoderInterpolation1"),
    VQGA_SIMPLE("Get_EncoderInterpolation2", Ints, "SA_EncoderInterpolation2"),
    VQGA_SIMPLE("Get_EncoderInterpolation3", Ints, "SA_EncoderInterpolation3"),
    VQGA_CHOICE("Get_EncoderMode1", "SA_EncoderMode1", kVqgaEncoderMode),
    VQGA_CHOICE("Get_EncoderMode2", "SA_EncoderMode2", kVqgaEncoderMode),
    VQGA_CHOICE("Get_EncoderMode3", "SA_EncoderMode3", kVqgaEncoderMode),
    VQGA_SIMPLE("Get_EncoderPreload1", Doubles, "SA_EncoderPreload1"),
    VQGA_SIMPLE("Get_EncoderPreload2", Doubles, "SA_EncoderPreload2"),
    VQGA_SIMPLE("Get_EncoderPreload3", Doubles, "SA_EncoderPreload3"),
    VQGA_SIMPLE("Get_EncoderMaxValue1", Doubles, "SA_EncoderMaxValue1"),
    VQGA_SIMPLE("Get_EncoderMaxValue2", Doubles, "SA_EncoderMaxValue2"),
    VQGA_SIMPLE("Get_EncoderMaxValue3", Doubles, "SA_EncoderMaxValue3"),
    VQGA_CHOICE("Get_EthernetMode", "SA_EthernetMode", kVqgaEthernetMode),
    {"Get_IPConfiguration",
     nullptr,
     VqgaKind::IPConfig,
     {"SA_DHCPEnabled", "SA_Address", "SA_SubnetMask", "SA_Gateway"},
     kVqgaDhcp,
     VqgaCount(kVqgaDhcp),
     0,
     {},
     {}},
    {"Get_IPDataTransferMode",
     nullptr,
     VqgaKind::IPTransfer,
     {"SA_Protocol", "SA_RemoteAddress", "SA_Port"},
     kVqgaProtocol,
     VqgaCount(kVqgaProtocol),
     0,
     {},
     {}},
    VQGA_CHOICE("Get_MeasureMode", "SA_MeasureMode", kVqgaMeasureMode),
    VQGA_SIMPLE_KW("Get_Samplerate", "MEASRATE", Doubles, "SA_Measrate"),
    VQGA_SIMPLE("Get_Threshold", Doubles, "SA_Threshold"),
    VQGA_SIMPLE("Get_ErrorHysteresis", Doubles, "SA_ErrorHysteresis"),
    VQGA_SIMPLE("Get_ErrorHysteresis1", Doubles, "SA_ErrorHysteresis1"),
    VQGA_SIMPLE("Get_ErrorHysteresis2", Doubles, "SA_ErrorHysteresis2"),
    VQGA_SIMPLE("Get_ErrorHysteresis3", Doubles, "SA_ErrorHysteresis3"),
    VQGA_SIMPLE("Get_TriggerEncoderMin", Doubles, "SA_TriggerEncoderMin"),
    VQGA_SIMPLE("Get_TriggerEncoderMax", Doubles, "SA_TriggerEncoderMax"),
    VQGA_SIMPLE("Get_TriggerEncoderStepsize", Doubles, "SA_TriggerEncoderStepsize"),
    VQGA_SIMPLE("Get_TimeRange", Doubles, "SA_TimeRange"),
    VQGA_SIMPLE("Get_MinimumThreshold", Doubles, "SA_MinimumThreshold"),
    VQGA_SIMPLE("Get_PeakModulation", Doubles, "SA_PeakModulation"),
    VQGA_SIMPLE("Get_PeakThreshold", Doubles, "SA_PeakThreshold"),
    VQGA_SIMPLE("Get_PeakGlobalThreshold", Doubles, "SA_PeakGlobalThreshold"),
    VQGA_SIMPLE("Get_PeakNoiseThreshold", Doubles, "SA_PeakNoiseThreshold"),
    VQGA_SIMPLE("Get_MultiSurfaceParamA", Doubles, "SA_MultiSurfaceParamA"),
    VQGA_SIMPLE("Get_MultiSurfaceParamB", Doubles, "SA_MultiSurfaceParamB"),
    VQGA_SIMPLE("Get_PenetrationParamA", Doubles, "SA_PenetrationParamA"),
    VQGA_SIMPLE("Get_PenetrationParamB", Doubles, "SA_PenetrationParamB"),
    VQGA_SIMPLE("Get_ShutterTime", Doubles, "SA_ShutterTime1", "SA_ShutterTime2"),
    VQGA_SIMPLE("Get_ROI", Ints, "SA_ROIStart", "SA_ROIEnd"),
    VQGA_CHOICE("Get_VideoAverage", "SA_VideoAverage", kVqgaVideoAverage),
    VQGA_CHOICE("Get_TCPKeepAlive", "SA_TCPKeepAlive", kVqgaOffOn),
    VQGA_CHOICE("Get_LaserPower1", "SA_LaserPower1", kVqgaOffOn),
    VQGA_CHOICE("Get_LaserPower2", "SA_LaserPower2", kVqgaOffOn),
    VQGA_CHOICE("Get_Termination", "SA_Termination", kVqgaOffOn),
    VQGA_CHOICE_KW("Get_LEDControl", "LED", "SA_LEDControl", kVqgaOffOn),
    VQGA_CHOICE("Get_Encoder3Enable", "SA_Encoder3Enable", kVqgaOffOn),
    VQGA_SIMPLE("Get_ActiveMaterial", Line, "SA_ActiveMaterial"),
    VQGA_SIMPLE("Get_ApplLanguage", Line, "SA_ApplicationLanguage"),
    VQGA_SIMPLE("Get_CurrentMeasureSetting", Line, "SA_CurrentName"),
    VQGA_SIMPLE("Get_MaterialMultiPeak", MultiPeak),
    {"Get_Averaging",
     "AVERAGE",
     VqgaKind::Averaging,
     {"SA_AveragingType", "SA_MovingCount", "SA_RecursiveCount", "SA_MedianCount"},
     kVqgaAveraging,
     VqgaCount(kVqgaAveraging),
     0,
     {},
     {}},
    {"Get_Averaging1",
     nullptr,
     VqgaKind::Averaging,
     {"SA_AveragingType1", "SA_MovingCount1", "SA_RecursiveCount1", "SA_MedianCount1"},
     kVqgaAveraging,
     VqgaCount(kVqgaAveraging),
     0,
     {},
     {}},
    {"Get_Averaging2",
     nullptr,
     VqgaKind::Averaging,
     {"SA_AveragingType2", "SA_MovingCount2", "SA_RecursiveCount2", "SA_MedianCount2"},
     kVqgaAveraging,
     VqgaCount(kVqgaAveraging),
     0,
     {},
     {}},
    VQGA_SIMPLE("Get_AverageNumbers", Ints, "SA_MovingCount", "SA_RecursiveCount", "SA_MedianCount"),
    VQGA_THEN("Get_MasterValue", kVqgaMaster, 1, "SA_Master", "SA_MasterValue"),
    VQGA_WORDS("Get_StatisticDepth", "SA_StatisticDepth", "ALL", 2147483647, nullptr, 0),
    VQGA_SIMPLE("Get_SpikeCorrection", SpikeCorrection, "SA_SpikeCorrection", "SA_NbrEvaluatedValues",
                "SA_ToleranceRange", "SA_NbrCorrectedValues"),
    VQGA_WORDS("Get_HoldLastValid", "SA_HoldLastValid", "NONE", -1, "INFINITE", 0),
    VQGA_THEN("Get_AnalogScale", kVqgaScaleMode, 1, "SA_AnalogScaleMode", "SA_MinValue", "SA_MaxValue"),
    VQGA_THEN("Get_AnalogScale1", kVqgaScaleMode, 1, "SA_AnalogScaleMode1", "SA_MinValue1", "SA_MaxValue1"),
    VQGA_THEN("Get_AnalogScale2", kVqgaScaleMode, 1, "SA_AnalogScaleMode2", "SA_MinValue2", "SA_MaxValue2"),
    VQGA_CHOICE("Get_AnalogRange1", "SA_AnalogRange1", kVqgaAnalogRange),
    VQGA_CHOICE("Get_AnalogRange2", "SA_AnalogRange2", kVqgaAnalogRange),
    VQGA_SIMPLE("Get_SpecCal", Doubles, "SA_lc0", "SA_lc1", "SA_lc2"),
    VQGA_SIMPLE("Get_SpecCal_Ch1", Doubles, "SA_lc0_Ch1", "SA_lc1_Ch1", "SA_lc2_Ch1"),
    VQGA_SIMPLE("Get_SpecCal_Ch2", Doubles, "SA_lc0_Ch2", "SA_lc1_Ch2", "SA_lc2_Ch2"),
    VQGA_CHOICE("Get_Unit", "SA_DisplayUnit", kVqgaUnit),
    VQGA_CHOICE("Get_ScanStatus", "SA_ScanStatus", kVqgaScanStatus),
    VQGA_CHOICE("Get_AnalogScaleMode", "SA_AnalogScaleMode", kVqgaScaleMode),
    VQGA_SIMPLE("Get_AnalogScaleRange", Doubles, "SA_AnalogScaleRangeLowerLimit", "SA_AnalogScaleRangeUpperLimit"),
    VQGA_SIMPLE("Get_SystemSignalRange", Doubles, "SA_SystemSignalRangeLowerLimit", "SA_SystemSignalRangeUpperLimit"),
    VQGA_CHOICE("Get_AnalogScaleSource", "SA_AnalogScaleSource", kVqgaScaleSource),
    VQGA_CHOICE("Get_TriggerOutput", "SA_TriggerOutput", kVqgaTriggerOutput),
    VQGA_CHOICE("Get_SearchDirection", "SA_SearchDirection", kVqgaStdInverse),
    VQGA_CHOICE("Get_MeasureDirection", "SA_MeasureDirection", kVqgaStdInverse),
    VQGA_SIMPLE("Get_SegmentDefinition1", Ints, "SA_Edge1_A", "SA_Edge1_B"),
    VQGA_SIMPLE("Get_SegmentDefinition2", Ints, "SA_Edge2_A", "SA_Edge2_B"),
    VQGA_SIMPLE("Get_SegmentDefinition3", Ints, "SA_Edge3_A", "SA_Edge3_B"),
    VQGA_SIMPLE("Get_SegmentDefinition4", Ints, "SA_Edge4_A", "SA_Edge4_B"),
    VQGA_SIMPLE("Get_SegmentDefinition5", Ints, "SA_Edge5_A", "SA_Edge5_B"),
    VQGA_SIMPLE("Get_SegmentDefinition6", Ints, "SA_Edge6_A", "SA_Edge6_B"),
    VQGA_SIMPLE("Get_SegmentDefinition7", Ints, "SA_Edge7_A", "SA_Edge7_B"),
    VQGA_SIMPLE("Get_SegmentDefinition8", Ints, "SA_Edge8_A", "SA_Edge8_B"),
    VQGA_CHOICE("Get_ErrorLevelOut1", "SA_ErrorLevelOut1", kVqgaErrorLevelOut),
    VQGA_CHOICE("Get_ErrorLevelOut2", "SA_ErrorLevelOut2", kVqgaErrorLevelOut),
    VQGA_CHOICE("Get_ErrorLevelOut3", "SA_ErrorLevelOut3", kVqgaErrorLevelOut),
    VQGA_SIMPLE("Get_MeasureSettingsList", SettingNames, "SA_SettingNames"),
    VQGA_SIMPLE("Get_MeasurePresetList", SettingNames, "SA_PresetNames"),
    VQGA_CHOICE("Get_MeasurePresetMode", "SA_PresetMode", kVqgaPresetMode),
    VQGA_SIMPLE("Get_InitialMeasureSetting", InitialSetting, "SA_Automatic", "SA_InitialName"),
    VQGA_SIMPLE("Export_Parameters", Rest, "SA_ExportData"),
    VQGA_SIMPLE("Get_ErrorLimit1", Doubles, "SA_LowerLimit1", "SA_UpperLimit1"),
    VQGA_SIMPLE("Get_ErrorLimitValues1", Doubles, "SA_LowerLimit1", "SA_UpperLimit1"),
    VQGA_SIMPLE("Get_ErrorLimit2", Doubles, "SA_LowerLimit2", "SA_UpperLimit2"),
    VQGA_SIMPLE("Get_ErrorLimitValues2", Doubles, "SA_LowerLimit2", "SA_UpperLimit2"),
    VQGA_SIMPLE("Get_ErrorLimitValues3", Doubles, "SA_LowerLimit3", "SA_UpperLimit3"),
    VQGA_CHOICE("Get_ErrorLimitCompOp1", "SA_ErrorLimitCompOp1", kVqgaCompOp),
    VQGA_CHOICE("Get_ErrorLimitCompOp2", "SA_ErrorLimitCompOp2", kVqgaCompOp),
    VQGA_CHOICE("Get_ErrorLimitCompOp3", "SA_ErrorLimitCompOp3", kVqgaCompOp),
    VQGA_SIMPLE("Get_ErrorLimitSignal1", SignalName, "SA_ErrorLimitSignalName1", "SA_ErrorLimitSignalIndex1"),
    VQGA_SIMPLE("Get_ErrorLimitSignal2", SignalName, "SA_ErrorLimitSignalName2", "SA_ErrorLimitSignalIndex2"),
    VQGA_SIMPLE("Get_ErrorLimitSignal3", SignalName, "SA_ErrorLimitSignalName3", "SA_ErrorLimitSignalIndex3"),
    VQGA_SIMPLE("Get_PossibleOutputMeas_HTTP", NameList, "SA_PossibleOutputSignalMeas%s_HTTP"),
    VQGA_SIMPLE("Get_PossibleComputationSignal", NameList, "SA_PossibleComputationSignal%s"),
    VQGA_SIMPLE("Get_PossibleOutput_Analog", NameList, "SA_PossibleOutputSignal%s_Analog"),
    VQGA_SIMPLE("Get_PossibleOutput_ETH", NameList, "SA_PossibleOutputSignal%s_ETH"),
    VQGA_SIMPLE("Get_PossibleOutput_RS422", NameList, "SA_PossibleOutputSignal%s_RS422"),
    VQGA_SIMPLE("Get_PossibleMaster", NameList, "SA_PossibleMaster%s"),
    VQGA_SIMPLE("Get_PossibleMasterSignal", NameList, "SA_PossibleMasterSignal%s"),
    VQGA_SIMPLE("Get_PossibleStatistic", NameList, "SA_PossibleStatistic%s"),
    VQGA_SIMPLE("Get_PossibleStatisticSignal", NameList, "SA_PossibleStatisticSignal%s"),
    VQGA_SIMPLE("Get_PossibleOutputVideo_HTTP", NameList, "SA_PossibleOutputSignalVideo%s_HTTP"),
    VQGA_SIMPLE("Get_PossibleOutputVideo_HTTP_Ch1", NameList, "SA_PossibleOutputSignalVideo%s_HTTP_Ch1"),
    VQGA_SIMPLE("Get_PossibleOutputVideo_HTTP_Ch2", NameList, "SA_PossibleOutputSignalVideo%s_HTTP_Ch2"),
    VQGA_SIMPLE("Get_PossibleOutput_ErrorLimit1", NameList, "SA_PossibleOutputSignal%s_ErrorLimit1"),
    VQGA_SIMPLE("Get_PossibleOutput_ErrorLimit2", NameList, "SA_PossibleOutputSignal%s_ErrorLimit2"),
    VQGA_SIMPLE("Get_PossibleOutput_ErrorLimit3", NameList, "SA_PossibleOutputSignal%s_ErrorLimit3"),
    VQGA_SIMPLE("Get_PossibleMaterial", NameList, "SA_PossibleMaterial%s"),
    VQGA_SIMPLE("Get_PossibleMaterialProtected", NameList, "SA_PossibleMaterialProtected%s"),
    VQGA_SIMPLE("Get_DarkCorrTable", NumberTable, "SA_DarkCorrTable"),
    VQGA_SIMPLE("Get_LightCorrTable", NumberTable, "SA_LightCorrTable"),
    VQGA_SIMPLE("Get_HTTP", Http),
    VQGA_CHOICE_KW("Get_LightSource", "LIGHTSOURCE", "SA_LightSource", kVqgaLightSource),
    VQGA_CHOICE("Get_TriggerInLogic", "SA_TriggerInLogic", kVqgaTtlHtl),
    VQGA_CHOICE_KW("Get_TriggerMode", "TRIGGERMODE", "SA_TriggerMode", kVqgaEdgePulse),
    VQGA_CHOICE("Get_InitialChartType", "SA_InitialChartType", kVqgaInitialChart),
    VQGA_CHOICE("Get_ChartType", "SA_ChartType", kVqgaChart),
    VQGA_CHOICE("Get_TargetMode", "SA_TargetMode", kVqgaTargetMode),
    VQGA_CHOICE("Get_ViewRange", "SA_ViewRange", kVqgaViewRange),
    VQGA_SIMPLE("Get_IntensitySetPoint", Ints, "SA_ControlValue", "SA_Hysteresis"),
    VQGA_SIMPLE("Get_VideoChartRange", Ints, "SA_VideoChartStart", "SA_VideoChartEnd"),
    VQGA_SIMPLE("Get_VideoChartRange_Ch1", Ints, "SA_VideoChartStart_Ch1", "SA_VideoChartEnd_Ch1"),
    VQGA_SIMPLE("Get_VideoChartRange_Ch2", Ints, "SA_VideoChartStart_Ch2", "SA_VideoChartEnd_Ch2"),
    VQGA_CHOICE("Get_ExposureMode", "SA_ExposureMode", kVqgaExposureMode),
    VQGA_SIMPLE("Get_Temperature1", Temperature, "SA_Temperature1"),
    VQGA_SIMPLE("Get_Temperature2", Temperature, "SA_Temperature2"),
    VQGA_THEN("Get_DigitalScale1", kVqgaMaster, 1, "SA_DigitalScaleMode1", "SA_DigitalScaleValue1"),
    VQGA_THEN("Get_DigitalScale2", kVqgaMaster, 1, "SA_DigitalScaleMode2", "SA_DigitalScaleValue2"),
    VQGA_SIMPLE("Get_PCBNumber", Rest, "SA_PCBNO"),
    VQGA_SIMPLE("Get_CommandAccess", Rest, "SA_CommandAccess"),
    VQGA_SIMPLE("Get_ChangedSettings", Rest, "SA_ChangedSettings"),
};

#undef VQGA_CHOICE
#undef VQGA_CHOICE_KW
#undef VQGA_SIMPLE
#undef VQGA_SIMPLE_KW
#undef VQGA_THEN
#undef VQGA_WORDS

const VqgaRow* VqgaFindRow(const char* command, const char* keyword)
{
    for (const VqgaRow& row : kVqgaRows) {
        if (std::strcmp(row.command, command) == 0 && (!row.keyword || std::strcmp(row.keyword, keyword) == 0)) {
            return &row;
        }
    }
    return nullptr;
}

int32 VqgaNameCount(const VqgaRow& row)
{
    int32 n = 0;
    while (n < 4 && row.names[n]) {
        ++n;
    }
    return n;
}

// The text up to the next space; the cursor moves behind that space.
XJStringA VqgaWord(const char*& cursor)
{
    return ExtractToken(cursor, " ");
}

// The text up to CR LF (or the end) without surrounding double quotes.
XJStringA VqgaLine(const char*& cursor)
{
    XJStringA line = ExtractToken(cursor, "\r\n");
    if (line.GetLength() > 0 && line.GetAt(0) == '"') {
        line = line.Mid(1);
    }
    if (line.GetLength() > 0 && line.GetAt(line.GetLength() - 1) == '"') {
        line = line.Left(line.GetLength() - 1);
    }
    return line;
}

}  // namespace

// Every row of the table names a command of the family's table.
bool SensorVQ::GenericAnswerCommandsKnown(XJStringA* unknown)
{
    bool all = true;
    for (const VqgaRow& row : kVqgaRows) {
        bool found = false;
        for (const SensorCmdEntry& entry : kCommandTable) {
            if (std::strcmp(entry.name, row.command) == 0 &&
                (!row.keyword || (entry.keyword && std::strcmp(entry.keyword, row.keyword) == 0))) {
                found = true;
                break;
            }
        }
        if (!found) {
            all = false;
            if (unknown) {
                unknown->FormatAppend("%s%s", unknown->IsEmpty() ? "" : ", ", row.command);
            }
        }
    }
    return all;
}

ERR_CODE SensorVQ::MissingAnswerValue(const char* name)
{
    return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, "SensorVQ::InterpretGenericAnswer",
                                     XJStringA::FormatS("Missing parameter %s in sensor answer", name));
}

bool SensorVQ::ReadAnswerInt(ParamExchange& params, const char** cursor, const char* name)
{
    int32 value = 0;
    if (!ParseDecimalInt(*cursor, value)) {
        MissingAnswerValue(name);
        return false;
    }
    params.SetParameter(name, int32_t(value), true);
    return true;
}

bool SensorVQ::ReadAnswerDouble(ParamExchange& params, const char** cursor, const char* name)
{
    double value = 0.0;
    if (!ParseDouble(*cursor, value)) {
        MissingAnswerValue(name);
        return false;
    }
    params.SetParameter(name, value, true);
    return true;
}

ERR_CODE SensorVQ::InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex)
{
    static const char* const kLocation = "SensorVQ::InterpretGenericAnswer";
    if (GetSensorLogs().IsLogging(SENSORLOG_MIDDLE, XJLOG_TRACE)) {
        XJStringA shown;
        if (CarriesLoginPassword(params)) {
            // The sent line holds the password.
            ParamExchange masked(params);
            for (const char* name : {"SP_CmdStr", "CP_OriginalCmdStr"}) {
                if (ParamExchange::Entry* e = masked.FindParameter(name, ParamExchange::STRING)) {
                    e->m_StringValue = MaskLoginLine(e->m_StringValue);
                }
            }
            masked.FormatParametersForLog(shown);
        } else {
            params.FormatParametersForLog(shown);
        }
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, params= %s, cmdIndex= 0x%04x",
                         static_cast<void*>(this), shown.c_str(), unsigned(cmdIndex));
    }
    const SensorCmdEntry* entry = nullptr;
    for (const SensorCmdEntry& e : kCommandTable) {
        if (e.index == cmdIndex) {
            entry = &e;
            break;
        }
    }
    const VqgaRow* row = entry ? VqgaFindRow(entry->name, entry->keyword ? entry->keyword : "") : nullptr;
    if (row && cursor && *cursor) {
        const ERR_CODE r = InterpretGenericRow(params, cursor, row);
        if (r != ERR_NOERROR) {
            return r;
        }
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, return VerifyNoSensorError()");
    return VerifyNoSensorError();
}

ERR_CODE SensorVQ::InterpretGenericRow(ParamExchange& params, const char** cursor, const void* rowPointer)
{
    const VqgaRow& row = *static_cast<const VqgaRow*>(rowPointer);
    const char*& p = *cursor;
    const int32 names = VqgaNameCount(row);
    auto failed = [this]() { return m_SensorErrorMsg.GetErrorCode(); };

    switch (row.kind) {
    case VqgaKind::Rest:
        params.SetParameter(row.names[0], XJStringA(p), true);
        p += std::strlen(p);
        break;
    case VqgaKind::Choice:
    case VqgaKind::QuietChoice:
        InterpretNormalAnswer(params, cursor, row.choices, row.count, row.names[0], row.kind == VqgaKind::Choice);
        break;
    case VqgaKind::Ints:
        for (int32 i = 0; i < names; ++i) {
            if (!ReadAnswerInt(params, cursor, row.names[i])) {
                return failed();
            }
        }
        break;
    case VqgaKind::Doubles:
        for (int32 i = 0; i < names; ++i) {
            if (!ReadAnswerDouble(params, cursor, row.names[i])) {
                return failed();
            }
        }
        break;
    case VqgaKind::Line:
        params.SetParameter(row.names[0], VqgaLine(p), true);
        break;
    case VqgaKind::WordOrInt: {
        // The set words count only as the whole rest of the answer.
        for (int32 i = 0; i < 2; ++i) {
            if (row.words[i] && std::strcmp(p, row.words[i]) == 0) {
                params.SetParameter(row.names[0], int32_t(row.values[i]), true);
                p += std::strlen(p);
                return VerifyNoSensorError();
            }
        }
        if (!ReadAnswerInt(params, cursor, row.names[0])) {
            return failed();
        }
        break;
    }
    case VqgaKind::ChoiceThen: {
        const int32 choice = InterpretNormalAnswer(params, cursor, row.choices, row.count, row.names[0], true);
        if (choice == row.when) {
            for (int32 i = 1; i < names; ++i) {
                if (!ReadAnswerDouble(params, cursor, row.names[i])) {
                    return failed();
                }
            }
        }
        break;
    }
    case VqgaKind::Averaging: {
        const int32 choice = InterpretNormalAnswer(params, cursor, row.choices, row.count, row.names[0], true);
        if (choice >= 1 && choice <= 3 && !ReadAnswerInt(params, cursor, row.names[choice])) {
            return failed();
        }
        break;
    }
    case VqgaKind::Keylock: {
        const int32 choice = InterpretNormalAnswer(params, cursor, row.choices, row.count, row.names[0], true);
        if (choice == row.when) {
            if (!ReadAnswerInt(params, cursor, row.names[1])) {
                return failed();
            }
            if (*p == ' ') {
                ++p;
                XJStringA word = VqgaWord(p);
                word.Remove('(');
                word.Remove(')');
                const char* w = word.c_str();
                InterpretNormalAnswer(params, &w, kVqgaKeylockState, VqgaCount(kVqgaKeylockState), row.names[2], true);
            }
        }
        break;
    }
    case VqgaKind::IPConfig:
        if (InterpretNormalAnswer(params, cursor, row.choices, row.count, row.names[0], true) < 0) {
            break;
        }
        for (int32 i = 1; i < 4; ++i) {
            params.SetParameter(row.names[i], VqgaWord(p), true);
        }
        break;
    case VqgaKind::IPTransfer: {
        const int32 choice = InterpretNormalAnswer(params, cursor, row.choices, row.count, row.names[0], true);
        if (choice < 0) {
            break;
        }
        if (choice == 1 || choice == 2) {
            params.SetParameter(row.names[1], VqgaWord(p), true);
        }
        if (choice != 3 && !ReadAnswerInt(params, cursor, row.names[2])) {
            return failed();
        }
        break;
    }
    case VqgaKind::SpikeCorrection:
        if (InterpretNormalAnswer(params, cursor, kVqgaOffOn, VqgaCount(kVqgaOffOn), row.names[0], true) < 0) {
            break;
        }
        if (*p) {
            if (!ReadAnswerInt(params, cursor, row.names[1]) || !ReadAnswerDouble(params, cursor, row.names[2]) ||
                !ReadAnswerInt(params, cursor, row.names[3])) {
                return failed();
            }
        }
        break;
    case VqgaKind::MultiPeak: {
        static const char* const kPairs[] = {"12", "23", "34", "45", "56"};
        for (const char* pair : kPairs) {
            const char* open = std::strchr(p, '"');
            const char* close = open ? std::strchr(open + 1, '"') : nullptr;
            const XJStringA name = XJStringA::FormatS("SA_MaterialMultiPeak%s", pair);
            if (!close) {
                return MissingAnswerValue(name.c_str());
            }
            params.SetParameter(name.c_str(), XJStringA(open + 1, int(close - open - 1)), true);
            p = close + 1;
        }
        break;
    }
    case VqgaKind::Temperature:
        SkipWhitespace(p);
        VqgaWord(p);
        if (!ReadAnswerDouble(params, cursor, row.names[0])) {
            return failed();
        }
        break;
    case VqgaKind::NameList:
        return InterpretNameList(row.names[0], cursor, int32(std::strlen(p)), params);
    case VqgaKind::NumberTable:
        return InterpretASCIITable(row.names[0], cursor, int32(std::strlen(p)), params);
    case VqgaKind::SignalName:
        return InterpretSignalNameAnswer(params, cursor, row.names[0], row.names[1]);
    case VqgaKind::SettingNames: {
        XJStringA list;
        while (*p) {
            SkipWhitespace(p);
            if (!*p) {
                break;
            }
            XJStringA name;
            if (*p == '"') {
                const char* close = std::strchr(p + 1, '"');
                const char* end = close ? close : p + std::strlen(p);
                name = XJStringA(p + 1, int(end - p - 1));
                p = close ? close + 1 : end;
            } else {
                const char* end = p;
                while (*end && *end != ' ' && *end != '\t' && *end != '\r' && *end != '\n') {
                    ++end;
                }
                name = XJStringA(p, int(end - p));
                p = end;
            }
            name.TrimRight();
            list += name;
            list += "\r\n";
        }
        params.SetParameter(row.names[0], list, true);
        break;
    }
    case VqgaKind::InitialSetting:
        if (std::strcmp(p, "AUTO") == 0) {
            params.SetParameter(row.names[0], int32_t(1), true);
            p += std::strlen(p);
        } else {
            params.SetParameter(row.names[0], int32_t(0), true);
            params.SetParameter(row.names[1], VqgaLine(p), true);
        }
        break;
    case VqgaKind::Info:
        return InterpretGetInfo(cursor, int32(std::strlen(p)), params);
    case VqgaKind::AllParameters:
        return InterpretGetAllParameters(cursor, params);
    case VqgaKind::SensorInfo:
        return InterpretGetSensorInfo("", cursor, int32(std::strlen(p)), params);
    case VqgaKind::ResetBoot:
        SleepMs(50);
        return ReapplySerialParams(params);
    case VqgaKind::SetBaudrate:
        if (IsSerialConnection()) {
            SHOW_SENSOR_ERROR(SetHWData(params));
        }
        return ReapplySerialParams(params);
    case VqgaKind::SetDefault: {
        const bool change = params.ExtractParameterBool("CP_InterfaceParamsChange", false, m_SensorErrorMsg);
        SHOW_SENSOR_ERROR_TEXT("paramExchange.ExtractParameterBool (\"CP_InterfaceParamsChange\", false)");
        if (!change) {
            break;
        }
        int32 count = 0;
        const int32* rates = GetSupportedBaudrates(count);
        if (rates && count > 0) {
            params.SetParameter("SP_SensorBaudrate", int32_t(rates[0]), true);
            SHOW_SENSOR_ERROR(SetHWData(params));
        }
        const int32* stopbits = GetSupportedStopbits(count);
        if (stopbits && count > 0) {
            params.SetParameter("IP_Stopbits", int32_t(stopbits[0]), true);
        }
        const int32* parities = GetSupportedParities(count);
        if (parities && count > 0) {
            params.SetParameter("IP_Parity", int32_t(parities[0]), true);
        }
        const int32* sizes = GetSupportedByteSizes(count);
        if (sizes && count > 0) {
            params.SetParameter("IP_ByteSize", int32_t(sizes[0]), true);
        }
        return ReapplySerialParams(params);
    }
    case VqgaKind::Http:
        return InterpretHTTPAnswer(params, cursor);
    }
    return VerifyNoSensorError();
}

bool SensorVQ::IsSerialConnection()
{
    const int32 local = LocalInterfaceType();
    return local == 1 || local == 3;
}

ERR_CODE SensorVQ::ReapplySerialParams(ParamExchange& params)
{
    if (IsSerialConnection()) {
        const ERR_CODE r = CheckHWParameter(params, true);
        if (r != ERR_NOERROR) {
            if (m_SensorErrorMsg.HasError()) {
                return ShowSensorError(__FILE__, __LINE__, "CheckHWParameter (paramExchange, true)");
            }
            return r;
        }
    }
    return VerifyNoSensorError();
}
