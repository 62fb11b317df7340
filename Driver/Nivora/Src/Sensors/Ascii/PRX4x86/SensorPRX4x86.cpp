/*
 * Translates between numbered parameters and the sensor's ASCII commands, and keeps the cached
 * state needed to decode measuring frames. ApplySensorParams folds commands and answers into
 * m_Output, m_TriggerMode, m_DataOutInterface and m_IsMastered. A changed output flag raises
 * m_OutputChanged, and CalcTransmittedData then turns m_Output into m_ValueKind, the kind of value
 * at each frame position. Validity, scaling, error detection and timestamps look up that kind
 * through KindOf, so they are right only after the layout has been rebuilt. Commands and answers
 * are matched against tables first, and what no table or special case covers goes to SensorVQ.
 */
#include "Src/Sensors/Ascii/PRX4x86/SensorPRX4x86.h"
#include "Src/Sensors/Ascii/PRX3366/PRX3366Family.h"

#include "Base/DriverUtil.h"
#include "Base/XJAutoLock.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/Ascii/VQCommandText.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Describes one kind of value. kPrxKinds is indexed by the kind number, so its entries must stay
// in the order of the kind constants.
struct PrxKindInfo {
    const char* name;
    // The degree unit in the table is split into two literals because C is a hex digit and would
    // otherwise be read as part of the escape before it.
    const char* unit;
    // Largest raw value announced for the kind. GetTransmittedDataInfo replaces it for a mastered
    // distance.
    double rawMax;
    double viewRange;
};

// Units are UTF-8 ("µs", "°C").
const PrxKindInfo kPrxKinds[9] = {
    {"Distance1", "mm", 65520.0, -0.005},
    {"Intensity1", "%", 65472.0, 40.0},
    {"Additional ShutterTime", "\xC2\xB5s", 131071.0, 0.0},
    {"Additional Counter", "", 262143.0, 0.0},
    {"Additional Timestamp (Low)", "s", 65535.0, 0.0},
    {"Additional Timestamp (High)", "s", 65535.0, 0.0},
    {"Additional State", "", 262143.0, 0.0},
    {"Raw distance", "%", 262143.0, 0.2},
    {"Additional Temperature",
     "\xC2\xB0"
     "C",
     262143.0, 0.0},
};

// Frame order: the flag and the kinds it adds.
struct PrxFrameSlot {
    uint32 bit;
    // Unused places hold -1. The timestamp is the one flag that fills both, low word first.
    int32 kinds[2];
};
// Reordering the entries moves values to other frame positions. oVideoRaw has no entry because the
// video signal adds no value to the frame.
const PrxFrameSlot kPrxFrameOrder[] = {
    {SensorPRX4x86::oAddShutter, {SensorPRX4x86::kShutter, -1}},
    {SensorPRX4x86::oAddCounter, {SensorPRX4x86::kCounter, -1}},
    {SensorPRX4x86::oAddTimestamp, {SensorPRX4x86::kTimestampLow, SensorPRX4x86::kTimestampHigh}},
    {SensorPRX4x86::oAddTemperature, {SensorPRX4x86::kTemperature, -1}},
    {SensorPRX4x86::oAddIntensity, {SensorPRX4x86::kIntensity, -1}},
    {SensorPRX4x86::oDistanceRaw, {SensorPRX4x86::kDistanceRaw, -1}},
    {SensorPRX4x86::oDistance1, {SensorPRX4x86::kDistance, -1}},
    {SensorPRX4x86::oAddState, {SensorPRX4x86::kState, -1}},
};

// The order in which ClearOutputInfo drops the flags, with their log lines.
struct PrxFlagName {
    uint32 bit;
    // Must contain exactly one %d, since ClearOutputInfo passes it as the format with a single 0.
    const char* text;
};
const PrxFlagName kPrxClearOrder[] = {
    {SensorPRX4x86::oAddShutter, "m_Output.oAddShutter= %d, set m_OutputChanged to true"},
    {SensorPRX4x86::oAddCounter, "m_Output.oAddCounter= %d, set m_OutputChanged to true"},
    {SensorPRX4x86::oAddTimestamp, "m_Output.oAddTimestamp= %d, set m_OutputChanged to true"},
    {SensorPRX4x86::oAddIntensity, "m_Output.oAddIntensity= %d, set m_OutputChanged to true"},
    {SensorPRX4x86::oAddState, "m_Output.oAddState= %d, set m_OutputChanged to true"},
    {SensorPRX4x86::oDistanceRaw, "m_Output.oDistanceRaw= %d, set m_OutputChanged to true"},
    {SensorPRX4x86::oDistance1, "m_Output.oDistance1= %d, set m_OutputChanged to true"},
    {SensorPRX4x86::oVideoRaw, "m_Output.oVideoRaw= %d, set m_OutputChanged to true"},
    {SensorPRX4x86::oAddTemperature, "m_Output.oAddTemperature= %d, set m_OutputChanged to true"},
};

// Gives the member name for the log. The default stands for oVideoRaw, so a new flag needs its own
// case or it is logged as video.
const char* PrxFlagMemberName(uint32 bit)
{
    switch (bit) {
    case SensorPRX4x86::oDistance1:
        return "m_Output.oDistance1";
    case SensorPRX4x86::oAddIntensity:
        return "m_Output.oAddIntensity";
    case SensorPRX4x86::oAddShutter:
        return "m_Output.oAddShutter";
    case SensorPRX4x86::oAddCounter:
        return "m_Output.oAddCounter";
    case SensorPRX4x86::oAddTimestamp:
        return "m_Output.oAddTimestamp";
    case SensorPRX4x86::oAddState:
        return "m_Output.oAddState";
    case SensorPRX4x86::oAddTemperature:
        return "m_Output.oAddTemperature";
    case SensorPRX4x86::oDistanceRaw:
        return "m_Output.oDistanceRaw";
    default:
        return "m_Output.oVideoRaw";
    }
}

// One flag of an output answer: a name, or a pair whose members are OR-ed.
struct PrxFlagParam {
    uint32 bit;
    const char* name;
    // Null when the flag has a single name. In a pair, a member missing from the answer counts as
    // the flag's current value.
    const char* second;
};

// The timestamp is listed twice, as a Lo/Hi pair and under one common name. An entry whose names
// are absent is skipped, so either spelling works, and if both are sent the later entry decides.
const PrxFlagParam kPrxAllParameters[] = {
    {SensorPRX4x86::oDistance1, "SA_OutputDistance1_RS422", nullptr},
    {SensorPRX4x86::oAddShutter, "SA_OutputAdditionalShutterTime_RS422", nullptr},
    {SensorPRX4x86::oAddCounter, "SA_OutputAdditionalCounter_RS422", nullptr},
    {SensorPRX4x86::oAddTimestamp, "SA_OutputAdditionalTimestampLo_RS422", "SA_OutputAdditionalTimestampHi_RS422"},
    {SensorPRX4x86::oAddTimestamp, "SA_OutputAdditionalTimestamp_RS422", nullptr},
    {SensorPRX4x86::oAddIntensity, "SA_OutputAdditionalIntensity_RS422", "SA_OutputAdditionalIntensity1_RS422"},
    {SensorPRX4x86::oAddState, "SA_OutputAdditionalState_RS422", nullptr},
    {SensorPRX4x86::oAddTemperature, "SA_OutputAdditionalTemperature_RS422", nullptr},
    {SensorPRX4x86::oDistanceRaw, "SA_OutputAdditionalDistanceRaw_RS422", "SA_OutputAdditionalDistanceRaw1_RS422"},
    {SensorPRX4x86::oVideoRaw, "SA_OutputVideoRaw_RS422", nullptr},
};
// Leaves out distance and video, which PrxOutputRS422 adds around this list for the full output
// command.
const PrxFlagParam kPrxSetAdditional[] = {
    {SensorPRX4x86::oAddShutter, "SP_OutputAdditionalShutterTime_RS422", nullptr},
    {SensorPRX4x86::oAddCounter, "SP_OutputAdditionalCounter_RS422", nullptr},
    {SensorPRX4x86::oAddTimestamp, "SP_OutputAdditionalTimestamp_RS422", nullptr},
    {SensorPRX4x86::oAddIntensity, "SP_OutputAdditionalIntensity_RS422", nullptr},
    {SensorPRX4x86::oAddState, "SP_OutputAdditionalState_RS422", nullptr},
    {SensorPRX4x86::oAddTemperature, "SP_OutputAdditionalTemperature_RS422", nullptr},
    {SensorPRX4x86::oDistanceRaw, "SP_OutputAdditionalDistanceRaw_RS422", nullptr},
};
const PrxFlagParam kPrxGetAdditional[] = {
    {SensorPRX4x86::oAddShutter, "SA_OutputAdditionalShutterTime_RS422", nullptr},
    {SensorPRX4x86::oAddCounter, "SA_OutputAdditionalCounter_RS422", nullptr},
    {SensorPRX4x86::oAddTimestamp, "SA_OutputAdditionalTimestamp_RS422", nullptr},
    {SensorPRX4x86::oAddIntensity, "SA_OutputAdditionalIntensity_RS422", nullptr},
    {SensorPRX4x86::oAddState, "SA_OutputAdditionalState_RS422", nullptr},
    {SensorPRX4x86::oAddTemperature, "SA_OutputAdditionalTemperature_RS422", nullptr},
    {SensorPRX4x86::oDistanceRaw, "SA_OutputAdditionalDistanceRaw_RS422", nullptr},
};
// The output information uses Lo/Hi timestamp names and the numbered Intensity1 and DistanceRaw1,
// so the Get_OutputAdditional list cannot serve for it.
const PrxFlagParam kPrxOutputInfo[] = {
    {SensorPRX4x86::oAddShutter, "SA_OutputAdditionalShutterTime_RS422", nullptr},
    {SensorPRX4x86::oAddCounter, "SA_OutputAdditionalCounter_RS422", nullptr},
    {SensorPRX4x86::oAddTimestamp, "SA_OutputAdditionalTimestampLo_RS422", "SA_OutputAdditionalTimestampHi_RS422"},
    {SensorPRX4x86::oDistance1, "SA_OutputDistance1_RS422", nullptr},
    {SensorPRX4x86::oAddIntensity, "SA_OutputAdditionalIntensity1_RS422", nullptr},
    {SensorPRX4x86::oAddState, "SA_OutputAdditionalState_RS422", nullptr},
    {SensorPRX4x86::oAddTemperature, "SA_OutputAdditionalTemperature_RS422", nullptr},
    {SensorPRX4x86::oDistanceRaw, "SA_OutputAdditionalDistanceRaw1_RS422", nullptr},
    {SensorPRX4x86::oVideoRaw, "SA_OutputVideoRaw_RS422", nullptr},
};
// Entry 0 belongs to the set command and entry 1 to the answer. ApplySensorParams points at one of
// them and passes a count of 1.
const PrxFlagParam kPrxVideo[2] = {
    {SensorPRX4x86::oVideoRaw, "SP_OutputVideoRaw_RS422", nullptr},
    {SensorPRX4x86::oVideoRaw, "SA_OutputVideoRaw_RS422", nullptr},
};

// Puts together the flag list for the complete output command: distance, the additional outputs,
// then video. The names are string literals, so the copied pointers stay valid.
std::vector<PrxFlagParam> PrxOutputRS422(bool set)
{
    std::vector<PrxFlagParam> list;
    list.push_back({SensorPRX4x86::oDistance1, set ? "SP_OutputDistance1_RS422" : "SA_OutputDistance1_RS422", nullptr});
    // The conditional yields an array that can be looped over only because both lists have the
    // same type, seven entries each. Adding an entry to one list requires one in the other.
    for (const PrxFlagParam& p : set ? kPrxSetAdditional : kPrxGetAdditional) {
        list.push_back(p);
    }
    list.push_back({SensorPRX4x86::oVideoRaw, set ? "SP_OutputVideoRaw_RS422" : "SA_OutputVideoRaw_RS422", nullptr});
    return list;
}

// In these arrays the position is the parameter's number, so SP_TriggerMode 3 stands for SOFTWARE.
// Inserting or reordering texts changes what stored numbers mean.
const char* const kPrxKeyFunctions[] = {"NONE", "MASTER", "TEACH"};
const char* const kPrxTriggerModes[] = {"NONE", "EDGE", "PULSE", "SOFTWARE"};
const char* const kPrxDefaultTypes[] = {"ALL", "MEASSETTINGS", "BASICSETTINGS"};
const char* const kPrxMeasurePeaks[] = {"DISTA", "DIST1", "DISTL"};
const char* const kPrxLaserPowers[] = {"FULL", "OFF", "REDUCED", "MEDIUM"};
// The placeholders for 2 to 5 keep ANALOG at number 6, in line with the 0 to 6 range
// ApplySensorParams accepts for the interface.
const char* const kPrxDataOutInterfaces[] = {"NONE",        "RS422",       "__INVALID__", "__INVALID__",
                                             "__INVALID__", "__INVALID__", "ANALOG"};
const char* const kPrxDataOutAnswers[] = {
    "NONE", "RS422", "ETHERNET_(INVALID)", "HTTP_(INVALID)", "ETHERCAT_(INVALID)", "USB_(INVALID)", "ANALOG"};
const char* const kPrxErrorOutputs[] = {"NONE", "DIST", "TEACH", "LI1"};
const char* const kPrxPresetModes[] = {"STATIC", "BALANCED", "DYNAMIC", "NONE", "NOAVERAGING"};
const char* const kPrxMfiModes[] = {"NONE", "MASTER", "TEACH", "TRIGGER"};
const char* const kPrxMfiLevels[] = {"HTL_HIGH", "HTL_LOW"};
const char* const kPrxDataSources[] = {"DIST1"};

const MultiParamKeyword kPrxResampleDevices[] = {
    {"RS422", "SP_ResampleRS422"}, {"ANALOG", "SP_ResampleAnalog"}, {"NONE", ""}};
const MultiParamKeyword kPrxResampleAnswers[] = {
    {"RS422", "SA_ResampleRS422"}, {"ANALOG", "SA_ResampleAnalog"}, {"NONE", nullptr}};
const MultiParamKeyword kPrxVideoOutputs[] = {{"VIDEO_RAW", "SP_OutputVideoRaw_RS422"}, {"NONE", ""}};
const MultiParamKeyword kPrxVideoAnswers[] = {{"VIDEO_RAW", "SA_OutputVideoRaw_RS422"}, {"NONE", nullptr}};

// Links a command with its one parameter and the texts of that parameter's values.
struct PrxChoice {
    const char* command;
    const char* param;
    const char* const* texts;
    // Written by hand in the tables, so it has to be adjusted whenever the text array grows or
    // shrinks.
    int32 count;
};
// Commands whose whole argument is one of the listed words. BuildFamilyCommand needs no code of
// its own for them.
const PrxChoice kPrxBuildChoices[] = {
    {"Set_KeyFunction", "SP_KeyFunction", kPrxKeyFunctions, 3},
    {"Set_TriggerMode", "SP_TriggerMode", kPrxTriggerModes, 4},
    {"Set_MeasurePeak", "SP_MeasurePeak", kPrxMeasurePeaks, 3},
    {"Set_LaserPower", "SP_LaserPower", kPrxLaserPowers, 4},
    {"Set_DataOutInterface", "SP_DataOutInterface", kPrxDataOutInterfaces, 7},
    {"Set_ErrorOutput1", "SP_ErrorOutput1", kPrxErrorOutputs, 4},
    {"Set_MeasurePresetMode", "SP_PresetMode", kPrxPresetModes, 5},
    {"Set_MultiFunctionInputMode", "SP_MultiFunctionInputMode", kPrxMfiModes, 4},
    {"Set_MultiFunctionInputLevel", "SP_MultiFunctionInputLevel", kPrxMfiLevels, 2},
};
// Counterpart for answers, with SA_ names. The data output uses a separate text array here, with
// other words for the numbers 2 to 5.
const PrxChoice kPrxAnswerChoices[] = {
    {"Get_KeyFunction", "SA_KeyFunction", kPrxKeyFunctions, 3},
    {"Get_TriggerMode", "SA_TriggerMode", kPrxTriggerModes, 4},
    {"Get_MeasurePeak", "SA_MeasurePeak", kPrxMeasurePeaks, 3},
    {"Get_LaserPower", "SA_LaserPower", kPrxLaserPowers, 4},
    {"Get_DataOutInterface", "SA_DataOutInterface", kPrxDataOutAnswers, 7},
    {"Get_ErrorOutput1", "SA_ErrorOutput1", kPrxErrorOutputs, 4},
    {"Get_MeasurePresetMode", "SA_PresetMode", kPrxPresetModes, 5},
    {"Get_MultiFunctionInputMode", "SA_MultiFunctionInputMode", kPrxMfiModes, 4},
    {"Get_MultiFunctionInputLevel", "SA_MultiFunctionInputLevel", kPrxMfiLevels, 2},
};

}  // namespace

SensorPRX4x86::SensorPRX4x86(XJLogFileList& parentLogs) : SensorVQ(parentLogs)
{
    // Kind 0 is the distance, so zeroed entries would describe a frame of distances. -1 marks a
    // position without a value until the first layout is calculated.
    for (std::atomic<int32>& k : m_ValueKind) {
        k.store(-1);
    }
}

int32 SensorPRX4x86::KindOf(int32 valueIndex) const
{
    // Any index outside the frame gives -1, which the switches on the kind treat like an unused
    // position. Callers therefore need no range check of their own.
    return valueIndex >= 0 && valueIndex < kMaxValues ? m_ValueKind[valueIndex].load() : -1;
}

bool SensorPRX4x86::IsInterfaceSupported(int32 interfaceType)
{
    // An argument of 0 asks about the interface type currently held in m_InterfaceType.
    const int32 kind = interfaceType == 0 ? m_InterfaceType : interfaceType;
    switch (kind) {
    case 1:
    case 2:
    case 6:
    case 8:
    case 10:
    case 11:
    case 12:
        return true;
    default:
        return false;
    }
}

double SensorPRX4x86::SensorUartClock()
{
    return 30000000.0;
}

double SensorPRX4x86::RealSensorBaudrate(int32 nominalBaudrate)
{
    // The sensor divides its UART clock by a whole number, so the real rate differs from the
    // nominal one: 30000000 / 32 = 937500, about 1.7 % above 921600.
    if (nominalBaudrate == 921600) {
        return SensorUartClock() / 32.0;
    }
    // Here the divider is 1562, which gives about 19206.1 baud.
    if (nominalBaudrate == 19200) {
        return SensorUartClock() / 1562.0;
    }
    return SensorVQ::RealSensorBaudrate(nominalBaudrate);
}

double SensorPRX4x86::CalcSamplerate()
{
    // Without a steady stream there is no fixed rate, so a trigger mode other than 0 or an active
    // video output makes the result 0. Otherwise a measuring rate of 2.5 gives 2500.
    const bool stopped = m_TriggerMode.load() != 0 || VideoSignalsSupported();
    const double rate = stopped ? 0.0 : m_MeasRate.load() * 1000.0;
    m_Samplerate.store(rate);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorPRX4x86::CalcSamplerate",
                     "this= %lpPtr, m_MeasRate= %.3f, m_TriggerMode= %d, return m_Samplerate (%.3f)",
                     static_cast<void*>(this), m_MeasRate.load(), int(m_TriggerMode.load()), rate);
    return rate;
}

double SensorPRX4x86::ErrorValue(int32 rawValue, int32 valueIndex, int32 mode)
{
    // Raw value minus 262072 is the error number, so these are the errors 1, 2 and 7, the same
    // ones whose lines ErrorValueText removes.
    if (rawValue == 262073 || rawValue == 262074 || rawValue == 262079) {
        return -1e10;
    }
    return SensorVQ::ErrorValue(rawValue, valueIndex, mode);
}

ERR_CODE SensorPRX4x86::ErrorValueText(ParamExchange& params)
{
    // The base class has to write the full text first, since the code below only cuts lines out of
    // it.
    SHOW_SENSOR_ERROR(SensorVQ::ErrorValueText(params));
    XJStringA text;
    ErrorMsgNoError ignored;
    params.ExtractParameter("SA_SensorErrorValueText", text, ignored, false);
    std::string t(text.c_str(), size_t(text.GetLength()));
    // The lines for -1 and -2 follow each other and are removed as one block. The match covers the
    // exact wording with its line ends, so a changed base text is simply left in place.
    for (const char* line : {"-1: Scaling error RS422 interface underflow\r\n-2: Scaling error RS422 interface "
                             "overflow\r\n",
                             "-7: Measuring value cannot be calculated\r\n"}) {
        const size_t at = t.find(line);
        if (at != std::string::npos) {
            t.erase(at, std::strlen(line));
        }
    }
    params.SetParameter("SA_SensorErrorValueText", XJStringA(t.c_str(), int(t.size())), true);
    return VerifyNoSensorError();
}

ERR_CODE SensorPRX4x86::GetSensorStateDescription(ParamExchange& params)
{
    PRX3366Family::DescribeState(params, true, true);
    return VerifyNoSensorError();
}

int32 SensorPRX4x86::MaxValuesPerFrame()
{
    return kMaxValues;
}

bool SensorPRX4x86::IsValidValue(int32 rawValue, int32 valueIndex, double)
{
    switch (KindOf(valueIndex)) {
    case kDistance:
        // Ends directly below the error codes: 262072 is still a measuring value, while 262073 is
        // the first one IsRawErrorValue reports.
        return rawValue < 262073;
    case kIntensity:
        // Accepts up to 65472, the raw maximum that kPrxKinds lists for the intensity.
        return rawValue < 65473;
    case kShutter:
        return rawValue >= 1 && rawValue <= 262143;
    case kCounter:
    case kState:
    case kTemperature:
        return rawValue < 262144;
    case kTimestampLow:
    case kTimestampHigh:
        return rawValue < 65536;
    case kDistanceRaw:
        return rawValue < 262001;
    // Takes the -1 of an unused position, so values outside the layout are invalid.
    default:
        return false;
    }
}

bool SensorPRX4x86::IsRawErrorValue(int32 rawValue, int32 valueIndex)
{
    // The numbers are error codes only in a distance. A counter or state may hold the same value
    // as normal data.
    return KindOf(valueIndex) == kDistance && rawValue >= 262073 && rawValue <= 262143;
}

int32 SensorPRX4x86::ValueOutputIndex(int32 valueIndex)
{
    // The output index is the kind itself, which is also what RawToScaled expects as its second
    // argument.
    return KindOf(valueIndex);
}

// Works on a kind and not on a frame position, so it can also scale limits for kinds while no
// frame is at hand.
double SensorPRX4x86::RawToScaled(int32 rawValue, int32 outputIndex)
{
    const double raw = double(rawValue);
    switch (outputIndex) {
    case kDistance: {
        const double range = m_Range.load();
        // With no range known yet, the raw value is passed on unscaled.
        if (range == 0.0) {
            return raw;
        }
        // The raw span of 65520 covers 102 % of the range, from -1 % to 101 %, and mastering moves
        // zero to the middle. With a range of 10, raw 32760 gives (0.51 - 0.01) * 10 = 5, or 0
        // when mastered.
        return (raw * 1.02 / 65520.0 - (m_IsMastered.load() ? 0.51 : 0.01)) * range;
    }
    case kIntensity:
        // Raw 65472 is four times 16368 and so gives 100 %.
        return raw * 25.0 / 16368.0;
    case kShutter:
        return raw / 10.0;
    case kCounter:
    case kState:
        return raw;
    case kTimestampLow:
        // One tick is 10 microseconds, so raw 50000 gives 0.5 s.
        return raw / 100000.0;
    case kTimestampHigh:
        // One step of the high word is 65536 ticks, or 0.65536 s. Adding the low word's result
        // gives the whole time.
        return raw * 65536.0 / 100000.0;
    case kDistanceRaw:
        return raw / 262143.0 * 100.0;
    case kTemperature:
        // Linear with an offset: raw 0 gives -279, and raw 8738 gives 352 - 279 = 73 degrees.
        return raw * 176.0 / 4369.0 - 279.0;
    default:
        return raw;
    }
}

double SensorPRX4x86::ScaleOutputValue(int32 rawValue, int32 valueIndex)
{
    // Translates the frame position into the kind that RawToScaled needs.
    return RawToScaled(rawValue, KindOf(valueIndex));
}

ERR_CODE SensorPRX4x86::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    static const char* const kLocation = "SensorPRX4x86::AutomaticSetup";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, automaticMode= %d, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), int(mode), static_cast<void*>(specialTimeout),
                     specialTimeout ? *specialTimeout : -1.0);
    // The general setup runs first, and if it fails the laser is not touched.
    ERR_CODE r = SensorVQ::AutomaticSetup(params, mode, answer, specialTimeout);
    if (r != ERR_NOERROR) {
        return r;
    }
    if (mode & AUTO_SETUP_SENSOR) {
        int32 power = -1;
        // 1 is OFF and 0 is FULL in kPrxLaserPowers. Only a laser found switched off is turned to
        // full power, while REDUCED and MEDIUM stay as they are.
        if (GetLaserPower(&power, &answer, specialTimeout, -1) && power == 1) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Call sensor command Set_LaserPower (0)");
            r = SetLaserPower(&params, 0, &answer, specialTimeout, -1);
            if (r != ERR_NOERROR) {
                return r;
            }
        }
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorPRX4x86::EnableMajorSignal(ParamExchange& params, XJStringA& answer, double* specialTimeout)
{
    static const char* const kLocation = "SensorPRX4x86::EnableMajorSignal";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, call sensor command Update_Output_RS422", static_cast<void*>(this));
    // Uses a parameter set of its own for the command, so the caller's set does not receive the
    // SP_ entry.
    ParamExchange local{XJStringA("Update_Output_RS422")};
    local.SetParameter("SP_OutputDistance1_RS422", int32_t(1), true);
    return CallSensorCmdToText(kLocation, params, local, answer, specialTimeout);
}

ERR_CODE SensorPRX4x86::GetTransmittedDataInfo(ParamExchange& params)
{
    // Remains 0 while another interface than RS422 is selected, and is still written to
    // IA_ValuesPerFrame at the end.
    int32 count = 0;
    if (m_DataOutInterface.load() == 1) {
        count = ValsPerFrameInRingBuffer();
        if (count < 0) {
            count = 0;
        }
        for (int32 n = 1; n <= count; ++n) {
            const int32 kind = KindOf(n - 1);
            // Keeps the table access inside its nine entries. The position number n moves on, so
            // the following values keep theirs.
            if (kind < 0 || kind > 8) {
                continue;
            }
            const PrxKindInfo& k = kPrxKinds[kind];
            double rawMax = k.rawMax;
            if (kind == kDistance && m_IsMastered.load()) {
                // A mastered distance may use raw values up to the last one below the error codes,
                // so the announced maximum grows with it.
                rawMax = 262072.0;
            }
            // The names of these kinds are passed with the number 65535 in place of a suffix
            // string, which selects the other form of AddTransmittedValueInfo.
            const bool sameName = kind == kCounter || kind == kState || kind == kTemperature;
            if (sameName) {
                AddTransmittedValueInfo(params, n, kind, 0, k.name, int32(65535), "", k.unit, "", 0.0, rawMax,
                                        k.viewRange, RawToScaled(0, kind), RawToScaled(int32(rawMax), kind));
            } else {
                // The scaled limits come from the same function as the data. An unmastered
                // distance with a range of 10 is announced as -0.1 to 10.1.
                AddTransmittedValueInfo(params, n, kind, kind == kDistance ? 1 : 0, k.name, "", "", k.unit, "", 0.0,
                                        rawMax, k.viewRange, RawToScaled(0, kind), RawToScaled(int32(rawMax), kind));
            }
        }
    }
    params.SetParameter("IA_ValuesPerFrame", count, true);
    return SensorVQ::GetTransmittedDataInfo(params);
}

int32 SensorPRX4x86::SensorTimestampKind()
{
    // SensorTimestampPeriod tests for this 2, so both must change together.
    return (m_Output.load() & oAddTimestamp) ? 2 : 0;
}

void SensorPRX4x86::ExtractSensorTimestamp(int32 valueIndex, int32 rawValue)
{
    const int32 kind = KindOf(valueIndex);
    if (kind == kTimestampLow || kind == kTimestampHigh) {
        // Low and high word are both added, in milliseconds, so their order in the frame does not
        // matter. High 1 and low 100 give 655.36 + 1 = 656.36. The sum is right only if it starts
        // at zero for each frame.
        m_TimestampHelper.m_FrameSensorTimestamp += RawToScaled(rawValue, kind) * 1000.0;
    }
}

double SensorPRX4x86::SensorTimestampPeriod()
{
    // Time after which the two 16-bit words together wrap: 65536 * 65536 ticks of 10 microseconds
    // are 42949672.96 ms, just under 12 hours.
    return SensorTimestampKind() == 2 ? RawToScaled(65536, kTimestampHigh) * 1000.0 : 0.0;
}

bool SensorPRX4x86::AddPostSensorSpecificStep(XJStringA& text, double* specialTimeout)
{
    return GenSetupLine(text, "Get_InitialMeasureSetting", specialTimeout);
}

int32 SensorPRX4x86::GetStoredSetupCount(XJStringA& text, double* specialTimeout)
{
    return StoredSettingsCount(text, specialTimeout);
}

bool SensorPRX4x86::LoadSetup(XJStringA& text, int32 setupIndex, XJStringA& header, bool withInterface,
                              double* specialTimeout)
{
    return LoadStoredSettings("SensorPRX4x86::LoadSetup", text, setupIndex, header, withInterface, specialTimeout);
}

bool SensorPRX4x86::AddSaveSetupCommand(XJStringA& text, int32 setupIndex, double* specialTimeout)
{
    return AddStoredSettingsSaveLine(text, setupIndex, specialTimeout);
}

int32 SensorPRX4x86::FirstOutputOfKind0()
{
    // Returns the lowest frame position that holds a distance, or -1 if the layout has none.
    for (int32 j = 0; j < kMaxValues; ++j) {
        if (KindOf(j) == 0) {
            return j;
        }
    }
    return -1;
}

int32 SensorPRX4x86::FirstOutputNotOfKind0()
{
    for (int32 j = 0; j < kMaxValues; ++j) {
        const int32 k = KindOf(j);
        // The test for above 0 passes over the distance and also the -1 of unused positions.
        if (k > 0) {
            return j;
        }
    }
    return -1;
}

int32 SensorPRX4x86::FirstOutputOfKind1()
{
    for (int32 j = 0; j < kMaxValues; ++j) {
        if (KindOf(j) == 1) {
            return j;
        }
    }
    return -1;
}

int32 SensorPRX4x86::FirstOutputOfKind2()
{
    for (int32 j = 0; j < kMaxValues; ++j) {
        if (KindOf(j) == 2) {
            return j;
        }
    }
    return -1;
}

double SensorPRX4x86::CalcDatarate()
{
    // The count is forced to 1 before the base class calculates the data rate, so that an earlier
    // resampling setting cannot enter the result.
    if (m_NoResampling) {
        m_ResamplingCount.store(1);
    }
    return SensorVQ::CalcDatarate();
}

ERR_CODE SensorPRX4x86::GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout)
{
    if (m_VideoWithoutROI) {
        params.SetParameter("SA_ROICmd", XJStringA(), true);
        params.SetParameter("SA_ROIParameter", XJStringA(), true);
        params.SetParameter("SA_ROIMax", int32_t(0), true);
    }
    return SensorVQ::GetPossibleVideoSignals(params, specialTimeout);
}

ERR_CODE SensorPRX4x86::GetSensorProperties(ParamExchange& params)
{
    // A value of 0 or less means no limit is set here, and the entry is then left out.
    if (m_MaximumDatarate > 0) {
        params.SetParameter("CA_MaximumDatarate", int32_t(m_MaximumDatarate), false);
    }
    params.SetParameter("CA_SupportedInterfaces", XJStringA("RS422"), false);
    params.SetParameter("CA_SupportedInterfaceRS422", int32_t(1), false);
    params.SetParameter("CA_SupportedBaudrates", SupportedBaudratesText(), false);
    return SensorVQ::GetSensorProperties(params);
}

// Returns the command's index, with 0 for one not found, and fills in its name and the keyword
// sent to the sensor.
SCmd_t SensorPRX4x86::CommandOf(ParamExchange& params, XJStringA& name, XJStringA& keyword)
{
    ErrorMsgNoError ignored;
    // A missing S_Command raises no error here, because ignored takes it. Callers notice it
    // through the returned index.
    params.ExtractParameter("S_Command", name, ignored, false);
    return FindSensorCmd(params, &keyword);
}

bool SensorPRX4x86::BuildFamilyCommand(ParamExchange& params, const XJStringA& name, const XJStringA&, XJStringA& text,
                                       ERR_CODE& result)
{
    // True means the command was recognised, not that it succeeded. Errors from the parameter
    // helpers wait in m_SensorErrorMsg, where BuildCommand looks for them before using text.
    result = ERR_NOERROR;
    for (const PrxChoice& c : kPrxBuildChoices) {
        if (name == c.command) {
            ParameterToString(params, text, c.param, c.texts, c.count);
            return true;
        }
    }
    if (name == "Reset_Boot") {
        params.SetParameter("CP_SleepBeforeSensorAnswer", 300.0, false);
        return true;
    }
    if (name == "Set_TriggerCount") {
        int32 count = 0;
        if (params.ExtractParameter("SP_TriggerCount", count, m_SensorErrorMsg, true)) {
            if (!text.IsEmpty()) {
                text += ' ';
            }
            // The two ends of the count are sent as words: 0 becomes NONE, 16383 becomes INFINITE,
            // and 5 is sent as the number 5.
            if (count == 0) {
                text += "NONE";
            } else if (count == 16383) {
                text += "INFINITE";
            } else {
                text.FormatAppend("%d", int(count));
            }
        }
        return true;
    }
    if (name == "Set_Default") {
        const int32 index = ParameterToString(params, text, "SP_DefaultType", kPrxDefaultTypes, 3);
        // Resetting ALL (0) or BASICSETTINGS (2) marks the interface parameters as changing,
        // MEASSETTINGS (1) does not. A negative index means no usable type was given, and then
        // nothing is marked.
        if (index >= 0) {
            params.SetParameter("CP_InterfaceParamsChange", int32_t(index == 0 || index == 2 ? 1 : 0), true);
        }
        return true;
    }
    if (name == "Set_Samplerate") {
        SetInternalAnswerTimeout(params, 600.0, 0);
        AddDoubleParameter(params, text, "SP_Measrate", "%.3f", false);
        return true;
    }
    if (name == "Set_ResamplingDevice") {
        BuildMultiParamList(text, params, kPrxResampleDevices, 3);
        return true;
    }
    if (name == "Set_ErrorLimit") {
        // The source has to come before the limit in the command, the same order in which
        // InterpretGenericAnswer reads them back.
        ParameterToString(params, text, "SP_DataSource", kPrxDataSources, 1);
        AddDoubleParameter(params, text, "SP_UpperLimit", "%.3f", false);
        return true;
    }
    if (name == "Set_OutputVideo_RS422") {
        BuildMultiParamList(text, params, kPrxVideoOutputs, 2);
        return true;
    }
    // The command has no special form here, and BuildCommand passes it to the base class.
    return false;
}

ERR_CODE SensorPRX4x86::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    // The output lists are optional. If they are set, they get the first chance, and handled tells
    // whether r is the final result.
    if (m_OutputLists) {
        bool handled = false;
        const ERR_CODE r = BuildOutputListCommand(params, command, *m_OutputLists, handled);
        if (handled) {
            return r;
        }
    }
    XJStringA name;
    XJStringA keyword;
    const SCmd_t index = CommandOf(params, name, keyword);
    // Commands not found, and those whose keyword is the placeholder of underscores, are left
    // entirely to the base class.
    if (index == 0 || keyword == "___") {
        return SensorVQ::BuildCommand(params, command);
    }
    XJStringA text;
    ERR_CODE result = ERR_NOERROR;
    if (!BuildFamilyCommand(params, name, keyword, text, result)) {
        return SensorVQ::BuildCommand(params, command);
    }
    // Checked before the line is put together, so a bad parameter leaves command untouched.
    if (m_SensorErrorMsg.HasError()) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    XJStringA line;
    VQText::BuildAsciiCommand(line, keyword.c_str(), text.c_str());
    command = XJBinaryBuffer(line.c_str(), line.GetLength());
    return m_SensorErrorMsg.GetErrorCode();
}

ERR_CODE SensorPRX4x86::BuildMultiKeywordCommand(ParamExchange& params, XJBinaryBuffer& command,
                                                 const MultiParamKeyword* entries, int32 count)
{
    XJStringA name;
    XJStringA keyword;
    // Unlike BuildCommand, this has no base class to fall back on, so an unknown command is an
    // error.
    if (CommandOf(params, name, keyword) == 0) {
        return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_COMMAND, "SensorVQ::BuildCommand", name);
    }
    XJStringA text;
    BuildMultiParamList(text, params, entries, count);
    if (m_SensorErrorMsg.HasError()) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    XJStringA line;
    VQText::BuildAsciiCommand(line, keyword.c_str(), text.c_str());
    command = XJBinaryBuffer(line.c_str(), line.GetLength());
    return VerifyNoSensorError();
}

ERR_CODE SensorPRX4x86::SendDone(ParamExchange& params, int32 sendResult)
{
    const ERR_CODE r = SensorVQ::SendDone(params, sendResult);
    // An error left pending is reported even if the base class returned success.
    return r != ERR_NOERROR ? r : VerifyNoSensorError();
}

ERR_CODE SensorPRX4x86::InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex)
{
    static const char* const kLocation = "SensorPRX4x86::InterpretGenericAnswer";
    XJStringA name;
    // The answer is matched by the name belonging to its index. Output lists are tried first, then
    // the choice table, then the special answers, and what remains goes to the base class.
    CommandNameFromIndex(cmdIndex, name);
    if (m_OutputLists && InterpretOutputListAnswer(params, cursor, name, *m_OutputLists)) {
        return VerifyNoSensorError();
    }
    if (cmdIndex == kResetBoot) {
        // Data collected before the restart is cleared before the base class handles the answer.
        ClearData(false);
        return SensorVQ::InterpretGenericAnswer(params, cursor, cmdIndex);
    }
    for (const PrxChoice& c : kPrxAnswerChoices) {
        if (name == c.command) {
            InterpretNormalAnswer(params, cursor, c.texts, c.count, c.param, true);
            return VerifyNoSensorError();
        }
    }
    if (name == "Get_ResamplingDevice") {
        InterpretMultiParamAnswer(params, cursor, kPrxResampleAnswers, 3, nullptr);
        return VerifyNoSensorError();
    }
    if (name == "Get_OutputVideo_RS422") {
        InterpretMultiParamAnswer(params, cursor, kPrxVideoAnswers, 2, nullptr);
        return VerifyNoSensorError();
    }
    if (name == "Get_ErrorLimit") {
        // The answer has two parts, the source word and then the limit. The macro below leaves the
        // method on an error in the first part, before the cursor is used again.
        InterpretNormalAnswer(params, cursor, kPrxDataSources, 1, "SA_DataSource", true);
        SHOW_SENSOR_ERROR_TEXT("InterpretNormalAnswer (SA_DataSource)");
        // Moves past the blanks between the two parts, so that the test below can tell a missing
        // limit from a present one.
        while (cursor && *cursor && **cursor == ' ') {
            ++*cursor;
        }
        if (!cursor || !*cursor || !**cursor || !ReadAnswerDouble(params, cursor, "SA_UpperLimit")) {
            // ReadAnswerDouble may have set a more exact error, which must not be overwritten by
            // the general one.
            if (!m_SensorErrorMsg.HasError()) {
                m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
                                          "Missing parameter SA_UpperLimit in sensor answer");
            }
            return m_SensorErrorMsg.GetErrorCode();
        }
        return VerifyNoSensorError();
    }
    return SensorVQ::InterpretGenericAnswer(params, cursor, cmdIndex);
}

ERR_CODE SensorPRX4x86::Open(ParamExchange& params)
{
    // Opening a sensor that is already open must not wipe the cached layout, so the reset below
    // applies only to a fresh connection.
    if (m_SensorOpen.load()) {
        return SensorVQ::Open(params);
    }
    for (std::atomic<int32>& k : m_ValueKind) {
        k.store(-1);
    }
    m_Output.store(0);
    m_IsMastered.store(false);
    return SensorVQ::Open(params);
}

void SensorPRX4x86::CalcTransmittedData()
{
    // Rebuilds the frame layout from m_Output, but only after a flag has changed. Repeated calls
    // return here and leave the running data stream alone.
    if (!m_OutputChanged.load()) {
        return;
    }
    // Positions found under the old layout no longer hold, so the search for the first data starts
    // again.
    m_FirstData.store(-1);
    m_FirstDataPacket.store(true);
    // Cleared before m_Output is read. A flag changed after that sets the marker again and is
    // picked up by the next call, whereas clearing it later could lose the change.
    m_OutputChanged.store(false);
    const uint32 out = m_Output.load();
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorPRX4x86::CalcTransmittedData",
                     "Enter, m_Output.oDistance1= %d, oAddIntensity= %d, oAddShutter= %d, oAddCounter= %d, "
                     "oAddTimestamp= %d, oAddState= %d, oAddTemperature= %d, oDistanceRaw= %d, oVideoRaw= %d",
                     int((out & oDistance1) != 0), int((out & oAddIntensity) != 0), int((out & oAddShutter) != 0),
                     int((out & oAddCounter) != 0), int((out & oAddTimestamp) != 0), int((out & oAddState) != 0),
                     int((out & oAddTemperature) != 0), int((out & oDistanceRaw) != 0), int((out & oVideoRaw) != 0));
    int32 kinds[kMaxValues];
    int32 n = 0;
    // Collects the kinds in table order. With oDistance1 and oAddTimestamp set, the result is low
    // word, high word, distance, and n is 3.
    for (const PrxFrameSlot& slot : kPrxFrameOrder) {
        if (!(out & slot.bit)) {
            continue;
        }
        for (int32 k : slot.kinds) {
            if (k >= 0 && n < kMaxValues) {
                kinds[n++] = k;
            }
        }
    }
    for (int32 j = 0; j < kMaxValues; ++j) {
        // Writes all positions, so that those past the end of a shorter frame fall back to -1.
        m_ValueKind[j].store(j < n ? kinds[j] : -1);
    }
    m_ValsPerFrameFromSensor.store(n);
    LogTransmittedData(n, kinds);
    SensorVQ::CalcTransmittedData();
}

int32 SensorPRX4x86::VideoSignalCount()
{
    return (m_Output.load() & oVideoRaw) ? 1 : 0;
}

const char* SensorPRX4x86::VideoSignalAnswerName(int32 signal)
{
    // Null for any signal number other than 0, and for 0 as well while the raw video output is
    // off.
    return signal == 0 && (m_Output.load() & oVideoRaw) ? "SA_VideoRaw" : nullptr;
}

bool SensorPRX4x86::VideoSignalsSupported()
{
    // Follows the current output flag, so the answer changes at run time. CalcSamplerate relies on
    // that to report 0 while video is on.
    return VideoSignalCount() > 0;
}

void SensorPRX4x86::ClearOutputInfo()
{
    for (const PrxFlagName& f : kPrxClearOrder) {
        const uint32 old = m_Output.load();
        // A flag already off is neither logged nor counted as a change. If none was on, the call
        // at the end finds nothing new and the layout stays.
        if (!(old & f.bit)) {
            continue;
        }
        m_Output.store(old & ~f.bit);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorPRX4x86::ClearOutputInfo", f.text, 0);
        m_SettingsChanged.store(true);
        m_OutputChanged.store(true);
    }
    CalcTransmittedData();
}

namespace {

// Applies one list of output flags; -1 on a refused value (error pending),
// else the number of flags changed.
int PrxApplyFlags(SensorPRX4x86& s, ParamExchange& params, const XJStringA& location, const PrxFlagParam* list,
                  size_t count)
{
    int changed = 0;
    for (size_t i = 0; i < count; ++i) {
        const PrxFlagParam& f = list[i];
        // Read again for each entry, because an earlier entry of the same list may have changed
        // it.
        const uint32 old = s.m_Output.load();
        const bool current = (old & f.bit) != 0;
        int32 v1 = 0;
        int32 v2 = 0;
        const bool has1 = params.ExtractParameter(f.name, v1, 0, 1, s.m_SensorErrorMsg, false);
        if (s.m_SensorErrorMsg.HasError()) {
            ApplyParam::ShowError(s, __FILE__, __LINE__, "APPLY_BOOL_PARAM macro", f.name);
            // Entries before the refused one keep their effect, as there is no rollback.
            return -1;
        }
        bool has2 = false;
        if (f.second) {
            has2 = params.ExtractParameter(f.second, v2, 0, 1, s.m_SensorErrorMsg, false);
            if (s.m_SensorErrorMsg.HasError()) {
                ApplyParam::ShowError(s, __FILE__, __LINE__, "APPLY_BOOL_PARAM macro", f.second);
                return -1;
            }
        }
        if (!has1 && !has2) {
            continue;
        }
        // With a pair the flag is on if either member is. If the flag is off, Lo 0 and Hi 1 switch
        // it on. If it is on, Lo 0 without Hi leaves it on, because the missing member counts as
        // current.
        bool value = has1 ? v1 != 0 : current;
        if (f.second) {
            value = value || (has2 ? v2 != 0 : current);
        }
        // An unchanged value must not set m_OutputChanged, or each repeated answer would restart
        // the layout and the search for the first data.
        if (value == current) {
            continue;
        }
        s.m_Output.store(value ? (old | f.bit) : (old & ~f.bit));
        const char* from = has1 ? f.name : f.second;
        s.LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(),
                           "%s= %d (from %s), set m_OutputChanged to true", PrxFlagMemberName(f.bit), value ? 1 : 0,
                           from);
        s.m_SettingsChanged.store(true);
        s.m_OutputChanged.store(true);
        ++changed;
    }
    return changed;
}

}  // namespace

// Updates the cached settings after a command. The helpers below share the error state, each
// branch returns on the first error, and the base class is called only after the own settings were
// taken.
ERR_CODE SensorPRX4x86::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t cmdIndex = FormatApplyParams(classFuncParam, parameters, "SensorPRX4x86");
    SHOW_SENSOR_ERROR_TEXT("FormatApplyParams (classFuncParam, parameters, \"SensorPRX4x86\")");
    XJStringA command;
    // With index 0 the name stays empty, no branch below matches, and the parameters go to the
    // base class unchanged.
    if (cmdIndex != 0) {
        ErrorMsgNoError ignored;
        parameters.ExtractParameter("S_Command", command, ignored, false);
    }
    // Any trigger mode other than 0 counts as single triggered data. The helper is touched only
    // when the mode differs, which keeps the log free of repeats.
    auto arrivingMode = [&]() {
        const int32 mode = m_TriggerMode.load() != 0 ? TimestampHelper::SingleTriggered : TimestampHelper::Continuous;
        if (m_TimestampHelper.GetDataArrivingMode() != mode) {
            m_TimestampHelper.SetDataArrivingMode(mode);
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, classFuncParam.c_str(), "m_DataArrivingMode= %s",
                             TimestampHelper::DataArrivingModeText(mode));
        }
    };
    // Mastering shifts the distance scaling but not the frame positions, so a change sets
    // m_SettingsChanged, while m_OutputChanged is only logged.
    auto master = [&](const char* name) -> ERR_CODE {
        bool v = false;
        if (parameters.ExtractParameter(name, v, m_SensorErrorMsg, false) && !m_SensorErrorMsg.HasError() &&
            v != m_IsMastered.load()) {
            m_IsMastered.store(v);
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, classFuncParam.c_str(),
                             "m_IsMastered= %s (from %s), set m_OutputChanged to %s", BoolToText(v), name,
                             BoolToText(m_OutputChanged.load()));
            m_SettingsChanged.store(true);
        }
        if (m_SensorErrorMsg.HasError()) {
            return ApplyParam::ShowError(*this, __FILE__, __LINE__, "APPLY_BOOL_PARAM macro", name);
        }
        return ERR_NOERROR;
    };
    auto flags = [&](const PrxFlagParam* list, size_t count) -> ERR_CODE {
        if (PrxApplyFlags(*this, parameters, classFuncParam, list, count) < 0) {
            return m_SensorErrorMsg.GetErrorCode();
        }
        return ERR_NOERROR;
    };
    ERR_CODE r = ERR_NOERROR;
    if (command == "Get_AllParameters") {
        APPLY_INT_PARAM(parameters, "SA_TriggerMode", m_TriggerMode, 0, 3, "m_TriggerMode= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        APPLY_INT_PARAM(parameters, "SA_DataOutInterface", m_DataOutInterface, 0, 6, "m_DataOutInterface= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        if ((r = master("SA_Master")) != ERR_NOERROR) {
            return r;
        }
        // Must come after SA_TriggerMode has been read, because it uses m_TriggerMode.
        arrivingMode();
        // The interface was read just above and decides whether the RS422 flags of the answer
        // apply or all flags are dropped.
        if (m_DataOutInterface.load() == 1) {
            if ((r = flags(kPrxAllParameters, sizeof kPrxAllParameters / sizeof kPrxAllParameters[0])) != ERR_NOERROR) {
                return r;
            }
        } else {
            ClearOutputInfo();
        }
        // Needed for the flag list. After ClearOutputInfo, which rebuilds by itself, it finds no
        // change and returns at once.
        CalcTransmittedData();
    } else if (command == "Set_TriggerMode" || command == "Get_TriggerMode") {
        APPLY_INT_PARAM(parameters, command == "Set_TriggerMode" ? "SP_TriggerMode" : "SA_TriggerMode", m_TriggerMode,
                        0, 3, "m_TriggerMode= %d (from ", ApplyParam::NoOutput)
        ENDIF
        arrivingMode();
    } else if (command == "Set_MasterValue" || command == "Get_MasterValue") {
        if ((r = master(command == "Set_MasterValue" ? "SP_Master" : "SA_Master")) != ERR_NOERROR) {
            return r;
        }
    } else if (command == "Set_DataOutInterface") {
        APPLY_INT_PARAM(parameters, "SP_DataOutInterface", m_DataOutInterface, 0, 6, "m_DataOutInterface= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        SetSensorDataChanged(parameters);
    } else if (command == "Get_DataOutInterface") {
        APPLY_INT_PARAM(parameters, "SA_DataOutInterface", m_DataOutInterface, 0, 6, "m_DataOutInterface= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
    } else if (m_DataOutInterface.load() == 1) {
        const PrxFlagParam* list = nullptr;
        size_t count = 0;
        // Owns the combined list for the full output command. It is declared outside the branches
        // because list points into it until the flags are applied.
        std::vector<PrxFlagParam> whole;
        if (command == "Set_OutputAdditional_RS422") {
            list = kPrxSetAdditional;
            count = sizeof kPrxSetAdditional / sizeof kPrxSetAdditional[0];
        } else if (command == "Get_OutputAdditional_RS422") {
            list = kPrxGetAdditional;
            count = sizeof kPrxGetAdditional / sizeof kPrxGetAdditional[0];
        } else if (command == "Get_OutputInfo_RS422") {
            list = kPrxOutputInfo;
            count = sizeof kPrxOutputInfo / sizeof kPrxOutputInfo[0];
        } else if (command == "Set_OutputVideo_RS422") {
            list = &kPrxVideo[0];
            count = 1;
        } else if (command == "Get_OutputVideo_RS422") {
            list = &kPrxVideo[1];
            count = 1;
        } else if (command == "Set_Output_RS422" || command == "Get_Output_RS422") {
            whole = PrxOutputRS422(command == "Set_Output_RS422");
            list = whole.data();
            count = whole.size();
        }
        // Commands that concern no output leave list null and so neither touch a flag nor rebuild
        // the layout.
        if (list) {
            if ((r = flags(list, count)) != ERR_NOERROR) {
                return r;
            }
            CalcTransmittedData();
        }
    }
    return SensorVQ::ApplySensorParams(parameters);
}
