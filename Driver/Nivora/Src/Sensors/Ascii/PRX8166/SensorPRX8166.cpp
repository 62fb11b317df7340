/*
 * Drives the PRX8166 sensor on top of SensorVQ: it builds ASCII commands from parameters, reads
 * the answers back and converts raw frame values into physical ones. Tables near the top tie
 * command names to keywords, parameters and output bits, and commands found neither there nor in
 * the code go to the base class. ApplySensorParams carries settings into cached atomics such as
 * m_Output, m_MeasureMode and m_DataOutInterface. CalcTransmittedData then derives from m_Output
 * which signal stands at which frame position. Scaling, validity tests and value descriptions all
 * depend on that layout, which is rebuilt only while m_OutputChanged is set.
 */
#include "Src/Sensors/Ascii/PRX8166/SensorPRX8166.h"
#include "Src/Sensors/Ascii/VQModelParts.h"

#include "Base/DriverUtil.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Sensors/Ascii/VQCommandText.h"
#include "Src/Sensors/Ascii/VQDataPackets.h"
#include "Src/Sensors/Ascii/VQModelCommand.h"

#include <cstring>
#include <string>

NIVORA_REGISTER_SENSOR_CLASS(29, SensorPRX8166);

namespace {

// The position of a word in these lists is the parameter's number: SP_SyncMode=2 sends MASTER, and
// the answer MASTER gives SA_SyncMode 2. Reordering the words would also break the literal
// comparisons further down, such as measure mode 3 for VIDEO or laser power 2 for OFF.
const char* const kP8166SyncModes[] = {"NONE", "SLAVE", "MASTER", "MASTER_ALT"};
const char* const kP8166Terminations[] = {"TERMOFF", "TERMON"};
const char* const kP8166TriggerModes[] = {"NONE", "EDGE", "PULSE", "SOFTWARE"};
const char* const kP8166DefaultTypes[] = {"ALL", "NODEVICE", "MATERIAL"};
const char* const kP8166MeasureModes[] = {"DIST_DIFFUSE", "DIST_DIRECT", "THICKNESS", "VIDEO"};
const char* const kP8166ShutterModes[] = {"MEAS", "MANUAL", "2TIMEALT", "AUTOTIMEALT"};
const char* const kP8166MeasurePeaks[] = {"DISTA", "DISTW", "DIST1"};
const char* const kP8166LaserPowers[] = {"FULL", "REDUCED", "OFF"};
const char* const kP8166DataOut[] = {"NONE", "RS422", "ETHERNET", "HTTP"};

using VQModelText::Choice;
// Commands that take exactly one word. The last number has to match the length of the word list,
// because the list is passed on as a bare pointer. The answer table that follows uses the same
// lists with SA_ names, so a value that is read back has the same number as the value that was
// sent.
const Choice kP8166BuildChoices[] = {
    {"Set_MeasureMode", "SP_MeasureMode", kP8166MeasureModes, 4},
    {"Set_ShutterMode", "SP_ShutterMode", kP8166ShutterModes, 4},
    {"Set_MeasurePeak", "SP_MeasurePeak", kP8166MeasurePeaks, 3},
    {"Set_LaserPower", "SP_LaserPower", kP8166LaserPowers, 3},
    {"Set_DataOutInterface", "SP_DataOutInterface", kP8166DataOut, 4},
};
const Choice kP8166AnswerChoices[] = {
    {"Get_MeasureMode", "SA_MeasureMode", kP8166MeasureModes, 4},
    {"Get_ShutterMode", "SA_ShutterMode", kP8166ShutterModes, 4},
    {"Get_MeasurePeak", "SA_MeasurePeak", kP8166MeasurePeaks, 3},
    {"Get_LaserPower", "SA_LaserPower", kP8166LaserPowers, 3},
    {"Get_DataOutInterface", "SA_DataOutInterface", kP8166DataOut, 4},
};

// Flag lists; the last entry is the word sent or read when no flag is set.
struct P8166FlagList {
    const char* command;
    MultiParamKeyword entries[15];
    // Counts the closing NONE entry too. Get_OutputInfo_ETH with its 14 flags and NONE fills all
    // 15 places, so one more flag there needs a larger array.
    int32 count;
};
// Distance and thickness can be chosen for RS422 only, video for Ethernet only, and the trigger
// counter appears in the Ethernet list alone. NONE carries an empty parameter name here but a null
// one in the read table.
const P8166FlagList kP8166SetFlags[] = {
    {"Set_OutputDistance_RS422",
     {{"DIST1", "SP_OutputDistance1_RS422"}, {"DIST2", "SP_OutputDistance2_RS422"}, {"NONE", ""}},
     3},
    {"Set_OutputThickness_RS422", {{"THICK12", "SP_OutputThickness12_RS422"}, {"NONE", ""}}, 2},
    {"Set_OutputStatistic_RS422",
     {{"MIN", "SP_OutputStatisticMin_RS422"},
      {"MAX", "SP_OutputStatisticMax_RS422"},
      {"PEAK2PEAK", "SP_OutputStatisticPeak2Peak_RS422"},
      {"NONE", ""}},
     4},
    {"Set_OutputStatistic_ETH",
     {{"MIN", "SP_OutputStatisticMin_ETH"},
      {"MAX", "SP_OutputStatisticMax_ETH"},
      {"PEAK2PEAK", "SP_OutputStatisticPeak2Peak_ETH"},
      {"NONE", ""}},
     4},
    {"Set_OutputAdditional_RS422",
     {{"SHUTTER", "SP_OutputAdditionalShutterTime_RS422"},
      {"COUNTER", "SP_OutputAdditionalCounter_RS422"},
      {"TIMESTAMP", "SP_OutputAdditionalTimestamp_RS422"},
      {"INTENSITY", "SP_OutputAdditionalIntensity_RS422"},
      {"STATE", "SP_OutputAdditionalState_RS422"},
      {"TEMP", "SP_OutputAdditionalTemperature_RS422"},
      {"NONE", ""}},
     7},
    {"Set_OutputAdditional_ETH",
     {{"SHUTTER", "SP_OutputAdditionalShutterTime_ETH"},
      {"COUNTER", "SP_OutputAdditionalCounter_ETH"},
      {"TIMESTAMP", "SP_OutputAdditionalTimestamp_ETH"},
      {"INTENSITY", "SP_OutputAdditionalIntensity_ETH"},
      {"STATE", "SP_OutputAdditionalState_ETH"},
      {"TRIGCNT", "SP_OutputAdditionalTrgCounter_ETH"},
      {"TEMP", "SP_OutputAdditionalTemperature_ETH"},
      {"NONE", ""}},
     8},
    {"Set_OutputVideo_ETH", {{"RAW", "SP_OutputVideoRaw_ETH"}, {"CORR", "SP_OutputVideoCorr_ETH"}, {"NONE", ""}}, 3},
};
// The Get_OutputInfo answers list all kinds of measured output together and name the intensity per
// distance, while Get_OutputAdditional has one INTENSITY flag. Both end in the single bit
// oAddIntensity: the first by way of kIntensityGroup, the second directly.
const P8166FlagList kP8166GetFlags[] = {
    {"Get_OutputDistance_RS422",
     {{"DIST1", "SA_OutputDistance1_RS422"}, {"DIST2", "SA_OutputDistance2_RS422"}, {"NONE", nullptr}},
     3},
    {"Get_OutputThickness_RS422", {{"THICK12", "SA_OutputThickness12_RS422"}, {"NONE", nullptr}}, 2},
    {"Get_OutputStatistic_RS422",
     {{"MIN", "SA_OutputStatisticMin_RS422"},
      {"MAX", "SA_OutputStatisticMax_RS422"},
      {"PEAK2PEAK", "SA_OutputStatisticPeak2Peak_RS422"},
      {"NONE", nullptr}},
     4},
    {"Get_OutputStatistic_ETH",
     {{"MIN", "SA_OutputStatisticMin_ETH"},
      {"MAX", "SA_OutputStatisticMax_ETH"},
      {"PEAK2PEAK", "SA_OutputStatisticPeak2Peak_ETH"},
      {"NONE", nullptr}},
     4},
    {"Get_OutputAdditional_RS422",
     {{"SHUTTER", "SA_OutputAdditionalShutterTime_RS422"},
      {"COUNTER", "SA_OutputAdditionalCounter_RS422"},
      {"TIMESTAMP", "SA_OutputAdditionalTimestamp_RS422"},
      {"INTENSITY", "SA_OutputAdditionalIntensity_RS422"},
      {"STATE", "SA_OutputAdditionalState_RS422"},
      {"TEMP", "SA_OutputAdditionalTemperature_RS422"},
      {"NONE", nullptr}},
     7},
    {"Get_OutputAdditional_ETH",
     {{"SHUTTER", "SA_OutputAdditionalShutterTime_ETH"},
      {"COUNTER", "SA_OutputAdditionalCounter_ETH"},
      {"TIMESTAMP", "SA_OutputAdditionalTimestamp_ETH"},
      {"INTENSITY", "SA_OutputAdditionalIntensity_ETH"},
      {"STATE", "SA_OutputAdditionalState_ETH"},
      {"TRIGCNT", "SA_OutputAdditionalTrgCounter_ETH"},
      {"TEMP", "SA_OutputAdditionalTemperature_ETH"},
      {"NONE", nullptr}},
     8},
    {"Get_OutputVideo_ETH",
     {{"RAW", "SA_OutputVideoRaw_ETH"}, {"CORR", "SA_OutputVideoCorr_ETH"}, {"NONE", nullptr}},
     3},
    {"Get_OutputInfo_RS422",
     {{"SHUTTER", "SA_OutputAdditionalShutterTime_RS422"},
      {"COUNTER", "SA_OutputAdditionalCounter_RS422"},
      {"TIMESTAMP", "SA_OutputAdditionalTimestamp_RS422"},
      {"TEMP", "SA_OutputAdditionalTemperature_RS422"},
      {"INTENSITY1", "SA_OutputAdditionalIntensity1_RS422"},
      {"DIST1", "SA_OutputDistance1_RS422"},
      {"INTENSITY2", "SA_OutputAdditionalIntensity2_RS422"},
      {"DIST2", "SA_OutputDistance2_RS422"},
      {"STATE", "SA_OutputAdditionalState_RS422"},
      {"THICK12", "SA_OutputThickness12_RS422"},
      {"MIN", "SA_OutputStatisticMin_RS422"},
      {"MAX", "SA_OutputStatisticMax_RS422"},
      {"PEAK2PEAK", "SA_OutputStatisticPeak2Peak_RS422"},
      {"NONE", nullptr}},
     14},
    {"Get_OutputInfo_ETH",
     {{"SHUTTER", "SA_OutputAdditionalShutterTime_ETH"},
      {"COUNTER", "SA_OutputAdditionalCounter_ETH"},
      {"TIMESTAMP", "SA_OutputAdditionalTimestamp_ETH"},
      {"TEMP", "SA_OutputAdditionalTemperature_ETH"},
      {"INTENSITY1", "SA_OutputAdditionalIntensity1_ETH"},
      {"DIST1", "SA_OutputDistance1_ETH"},
      {"INTENSITY2", "SA_OutputAdditionalIntensity2_ETH"},
      {"DIST2", "SA_OutputDistance2_ETH"},
      {"STATE", "SA_OutputAdditionalState_ETH"},
      {"TRIGCNT", "SA_OutputAdditionalTrgCounter_ETH"},
      {"THICK12", "SA_OutputThickness12_ETH"},
      {"MIN", "SA_OutputStatisticMin_ETH"},
      {"MAX", "SA_OutputStatisticMax_ETH"},
      {"PEAK2PEAK", "SA_OutputStatisticPeak2Peak_ETH"},
      {"NONE", nullptr}},
     15},
};

// One output bit and the 0/1 parameter that carries it. kIntensityGroup:
// the intensity flag(s) of that interface, OR-ed; kClearTrg: oAddTrgCounter
// cleared at that point of the list.
constexpr uint32 kIntensityGroup = 0xFFFFFFFFu;
// The three markers have many bits set, so they can't equal a single output bit. P8166ApplyBits
// has to test for them before it treats an entry as a bit to set or clear.
constexpr uint32 kClearTrg = 0xFFFFFFFEu;
constexpr uint32 kClearVideo = 0xFFFFFFFDu;
struct P8166Bit {
    uint32 bit;
    // For kIntensityGroup this is only the interface suffix, which is put into three parameter
    // names. The clearing markers have a null name because they read no parameter.
    const char* name;
};

// Gives the log name of one output bit; the place in the list is the bit number, so bit 4 is
// oAddIntensity. Zero or a combination of bits matches no entry and yields "?". New bits have to
// be added at the matching place, or the log names the wrong output.
const char* P8166BitName(uint32 bit)
{
    static const char* const kNames[22] = {
        "oDistance1",   "oDistance2",     "oDistance3",   "oDistance4",     "oAddIntensity",   "oThickness12",
        "oThickness13", "oThickness14",   "oThickness23", "oThickness24",   "oThickness34",    "oAddShutter",
        "oAddCounter",  "oAddTimestamp",  "oAddState",    "oAddTrgCounter", "oAddTemperature", "oStatMin",
        "oStatMax",     "oStatPeak2Peak", "oVideoRaw",    "oVideoCorr"};
    for (int i = 0; i < 22; ++i) {
        if (bit == (1u << i)) {
            return kNames[i];
        }
    }
    return "?";
}

using S = SensorPRX8166;

// The bits each applied command reads, in order. "#" in a name stands for
// the interface suffix ("_RS422" or "_ETH").
struct P8166Apply {
    const char* command;
    // The entry takes effect only while m_DataOutInterface has this number, because m_Output
    // describes the outputs of the active interface alone.
    int32 iface;  // 1 RS422, 2 Ethernet
    P8166Bit bits[16];
    int32 count;
};
// Set_ entries read the SP_ values that were sent, Get_ entries the SA_ values of the answer. The
// RS422 read lists contain kClearTrg because RS422 has no trigger counter flag: a bit left over
// from Ethernet would otherwise stay set and add a value to the layout that no frame contains.
const P8166Apply kP8166Applies[] = {
    {"Set_OutputDistance_RS422",
     1,
     {{S::oDistance1, "SP_OutputDistance1_RS422"}, {S::oDistance2, "SP_OutputDistance2_RS422"}},
     2},
    {"Get_OutputDistance_RS422",
     1,
     {{S::oDistance1, "SA_OutputDistance1_RS422"}, {S::oDistance2, "SA_OutputDistance2_RS422"}},
     2},
    {"Set_OutputThickness_RS422", 1, {{S::oThickness12, "SP_OutputThickness12_RS422"}}, 1},
    {"Get_OutputThickness_RS422", 1, {{S::oThickness12, "SA_OutputThickness12_RS422"}}, 1},
    {"Set_OutputStatistic_RS422",
     1,
     {{S::oStatMin, "SP_OutputStatisticMin_RS422"},
      {S::oStatMax, "SP_OutputStatisticMax_RS422"},
      {S::oStatPeak2Peak, "SP_OutputStatisticPeak2Peak_RS422"}},
     3},
    {"Get_OutputStatistic_RS422",
     1,
     {{S::oStatMin, "SA_OutputStatisticMin_RS422"},
      {S::oStatMax, "SA_OutputStatisticMax_RS422"},
      {S::oStatPeak2Peak, "SA_OutputStatisticPeak2Peak_RS422"}},
     3},
    {"Set_OutputStatistic_ETH",
     2,
     {{S::oStatMin, "SP_OutputStatisticMin_ETH"},
      {S::oStatMax, "SP_OutputStatisticMax_ETH"},
      {S::oStatPeak2Peak, "SP_OutputStatisticPeak2Peak_ETH"}},
     3},
    {"Get_OutputStatistic_ETH",
     2,
     {{S::oStatMin, "SA_OutputStatisticMin_ETH"},
      {S::oStatMax, "SA_OutputStatisticMax_ETH"},
      {S::oStatPeak2Peak, "SA_OutputStatisticPeak2Peak_ETH"}},
     3},
    {"Set_OutputAdditional_RS422",
     1,
     {{S::oAddShutter, "SP_OutputAdditionalShutterTime_RS422"},
      {S::oAddCounter, "SP_OutputAdditionalCounter_RS422"},
      {S::oAddTimestamp, "SP_OutputAdditionalTimestamp_RS422"},
      {S::oAddIntensity, "SP_OutputAdditionalIntensity_RS422"},
      {S::oAddState, "SP_OutputAdditionalState_RS422"},
      {S::oAddTemperature, "SP_OutputAdditionalTemperature_RS422"}},
     6},
    {"Get_OutputAdditional_RS422",
     1,
     {{S::oAddShutter, "SA_OutputAdditionalShutterTime_RS422"},
      {S::oAddCounter, "SA_OutputAdditionalCounter_RS422"},
      {S::oAddTimestamp, "SA_OutputAdditionalTimestamp_RS422"},
      {S::oAddIntensity, "SA_OutputAdditionalIntensity_RS422"},
      {S::oAddState, "SA_OutputAdditionalState_RS422"},
      {kClearTrg, nullptr},
      {S::oAddTemperature, "SA_OutputAdditionalTemperature_RS422"}},
     7},
    {"Set_OutputAdditional_ETH",
     2,
     {{S::oAddShutter, "SP_OutputAdditionalShutterTime_ETH"},
      {S::oAddCounter, "SP_OutputAdditionalCounter_ETH"},
      {S::oAddTimestamp, "SP_OutputAdditionalTimestamp_ETH"},
      {S::oAddIntensity, "SP_OutputAdditionalIntensity_ETH"},
      {S::oAddState, "SP_OutputAdditionalState_ETH"},
      {S::oAddTrgCounter, "SP_OutputAdditionalTrgCounter_ETH"},
      {S::oAddTemperature, "SP_OutputAdditionalTemperature_ETH"}},
     7},
    {"Get_OutputAdditional_ETH",
     2,
     {{S::oAddShutter, "SA_OutputAdditionalShutterTime_ETH"},
      {S::oAddCounter, "SA_OutputAdditionalCounter_ETH"},
      {S::oAddTimestamp, "SA_OutputAdditionalTimestamp_ETH"},
      {S::oAddIntensity, "SA_OutputAdditionalIntensity_ETH"},
      {S::oAddState, "SA_OutputAdditionalState_ETH"},
      {S::oAddTrgCounter, "SA_OutputAdditionalTrgCounter_ETH"},
      {S::oAddTemperature, "SA_OutputAdditionalTemperature_ETH"}},
     7},
    {"Set_OutputVideo_ETH", 2, {{S::oVideoRaw, "SP_OutputVideoRaw_ETH"}, {S::oVideoCorr, "SP_OutputVideoCorr_ETH"}}, 2},
    {"Get_OutputVideo_ETH", 2, {{S::oVideoRaw, "SA_OutputVideoRaw_ETH"}, {S::oVideoCorr, "SA_OutputVideoCorr_ETH"}}, 2},
    {"Get_OutputInfo_RS422",
     1,
     {{S::oAddShutter, "SA_OutputAdditionalShutterTime_RS422"},
      {S::oAddCounter, "SA_OutputAdditionalCounter_RS422"},
      {S::oAddTimestamp, "SA_OutputAdditionalTimestamp_RS422"},
      {kClearTrg, nullptr},
      {S::oAddTemperature, "SA_OutputAdditionalTemperature_RS422"},
      {kIntensityGroup, "_RS422"},
      {S::oDistance1, "SA_OutputDistance1_RS422"},
      {S::oDistance2, "SA_OutputDistance2_RS422"},
      {S::oAddState, "SA_OutputAdditionalState_RS422"},
      {S::oThickness12, "SA_OutputThickness12_RS422"},
      {S::oStatMin, "SA_OutputStatisticMin_RS422"},
      {S::oStatMax, "SA_OutputStatisticMax_RS422"},
      {S::oStatPeak2Peak, "SA_OutputStatisticPeak2Peak_RS422"}},
     13},
    {"Get_OutputInfo_ETH",
     2,
     {{S::oAddShutter, "SA_OutputAdditionalShutterTime_ETH"},
      {S::oAddCounter, "SA_OutputAdditionalCounter_ETH"},
      {S::oAddTimestamp, "SA_OutputAdditionalTimestamp_ETH"},
      {S::oAddTemperature, "SA_OutputAdditionalTemperature_ETH"},
      {kIntensityGroup, "_ETH"},
      {S::oDistance1, "SA_OutputDistance1_ETH"},
      {S::oDistance2, "SA_OutputDistance2_ETH"},
      {S::oAddState, "SA_OutputAdditionalState_ETH"},
      {S::oAddTrgCounter, "SA_OutputAdditionalTrgCounter_ETH"},
      {S::oThickness12, "SA_OutputThickness12_ETH"},
      {S::oStatMin, "SA_OutputStatisticMin_ETH"},
      {S::oStatMax, "SA_OutputStatisticMax_ETH"},
      {S::oStatPeak2Peak, "SA_OutputStatisticPeak2Peak_ETH"}},
     13},
};
// The output bits of Get_AllParameters on RS422 (list A) and Ethernet (list B).
const P8166Bit kP8166AllRS422[] = {{S::oDistance1, "SA_OutputDistance1_RS422"},
                                   {S::oDistance2, "SA_OutputDistance2_RS422"},
                                   {S::oThickness12, "SA_OutputThickness12_RS422"},
                                   {S::oStatMin, "SA_OutputStatisticMin_RS422"},
                                   {S::oStatMax, "SA_OutputStatisticMax_RS422"},
                                   {S::oStatPeak2Peak, "SA_OutputStatisticPeak2Peak_RS422"},
                                   {S::oAddShutter, "SA_OutputAdditionalShutterTime_RS422"},
                                   {S::oAddCounter, "SA_OutputAdditionalCounter_RS422"},
                                   {S::oAddTimestamp, "SA_OutputAdditionalTimestamp_RS422"},
                                   {kIntensityGroup, "_RS422"},
                                   {S::oAddState, "SA_OutputAdditionalState_RS422"},
                                   {S::oAddTemperature, "SA_OutputAdditionalTemperature_RS422"},
                                   {kClearTrg, nullptr},
                                   {kClearVideo, nullptr}};
// Every output bit used for this interface has its own parameter here, trigger counter and video
// included, so no clearing marker is needed as in the RS422 list.
const P8166Bit kP8166AllETH[] = {{S::oDistance1, "SA_OutputDistance1_ETH"},
                                 {S::oDistance2, "SA_OutputDistance2_ETH"},
                                 {S::oThickness12, "SA_OutputThickness12_ETH"},
                                 {S::oStatMin, "SA_OutputStatisticMin_ETH"},
                                 {S::oStatMax, "SA_OutputStatisticMax_ETH"},
                                 {S::oStatPeak2Peak, "SA_OutputStatisticPeak2Peak_ETH"},
                                 {S::oAddShutter, "SA_OutputAdditionalShutterTime_ETH"},
                                 {S::oAddCounter, "SA_OutputAdditionalCounter_ETH"},
                                 {S::oAddTimestamp, "SA_OutputAdditionalTimestamp_ETH"},
                                 {kIntensityGroup, "_ETH"},
                                 {S::oAddState, "SA_OutputAdditionalState_ETH"},
                                 {S::oAddTrgCounter, "SA_OutputAdditionalTrgCounter_ETH"},
                                 {S::oAddTemperature, "SA_OutputAdditionalTemperature_ETH"},
                                 {S::oVideoRaw, "SA_OutputVideoRaw_ETH"},
                                 {S::oVideoCorr, "SA_OutputVideoCorr_ETH"}};

// Frame order: bit and the signals it adds (intensity goes before its distance).
struct P8166Slot {
    uint32 bit;
    // Signal numbers used throughout this class: 0 to 3 distances, 4 to 7 intensities, 8 to 13
    // thicknesses, 14 shutter time, 15 counter, 16 timestamp, 17 state, 18 to 20 minimum, maximum
    // and peak-to-peak, 21 trigger counter, 22 temperature.
    int32 signal;
};
// Values are recognised by their position in the frame alone, so this order has to be the order of
// transmission. A swapped pair would not raise an error but scale one signal as the other.
// Intensity has no slot of its own because it depends on the distances, and the video bits have
// none because they add no frame value.
const P8166Slot kP8166FrameOrder[] = {
    {S::oAddShutter, 14}, {S::oAddCounter, 15}, {S::oAddTimestamp, 16}, {S::oAddTemperature, 22},
    {S::oDistance1, 0},   {S::oDistance2, 1},   {S::oAddState, 17},     {S::oAddTrgCounter, 21},
    {S::oThickness12, 8}, {S::oStatMin, 18},    {S::oStatMax, 19},      {S::oStatPeak2Peak, 20},
};

// Header bits of the Ethernet packets (word, bit) for each output bit.
struct P8166HeaderBit {
    uint32 bit;
    // Which of the two 32-bit flag words of the packet header holds the bit.
    int word;
    int index;
    // Such a bit is looked at in video packets only; measurement packets leave the cached video
    // selection as it is.
    bool videoOnly;
};
const P8166HeaderBit kP8166HeaderBits[] = {
    {S::oDistance1, 0, 12, false},     {S::oDistance2, 0, 13, false}, {S::oAddIntensity, 0, 8, false},
    {S::oThickness12, 1, 0, false},    {S::oAddShutter, 0, 2, false}, {S::oAddCounter, 0, 3, false},
    {S::oAddTimestamp, 0, 4, false},   {S::oAddState, 0, 16, false},  {S::oAddTrgCounter, 0, 19, false},
    {S::oAddTemperature, 0, 5, false}, {S::oStatMin, 1, 6, false},    {S::oStatMax, 1, 7, false},
    {S::oStatPeak2Peak, 1, 8, false},  {S::oVideoRaw, 0, 0, true},    {S::oVideoCorr, 0, 1, true},
};

// Moves the cursor past spaces only, so a carriage return stays in place and can still be seen as
// the end of the answer. A null cursor, or one that points to null, is left alone.
void P8166SkipBlanks(const char** cursor)
{
    while (cursor && *cursor && **cursor == ' ') {
        ++*cursor;
    }
}

}  // namespace

SensorPRX8166::SensorPRX8166(XJLogFileList& parentLogs) : SensorVQ(parentLogs)
{
    // Gives the atomics a defined content before the first use; Open replaces it with -1, which
    // means no signal.
    for (std::atomic<int32>& s : selectedData) {
        s.store(0);
    }
}

// Translates a zero-based frame position into a signal number. A position outside the array gives
// -1, as does one that Open has reset, and callers treat -1 as no signal. The scaling and validity
// methods all start from here, so they follow a new layout at once.
int32 SensorPRX8166::SignalOfPosition(int32 valueIndex) const
{
    return valueIndex >= 0 && valueIndex < kSignalCount ? selectedData[valueIndex].load() : -1;
}

double SensorPRX8166::SensorUartClock()
{
    return 80000000.0;
}

// Translates the sensor's own numbering into the one returned to callers: SLAVE 1 becomes 3,
// MASTER 2 becomes 1 and MASTER_ALT 3 becomes 2. Any number outside 0 to 3, such as the unknown
// mode -1, gives -1.
int32 SensorPRX8166::SyncModeValue()
{
    switch (m_SyncMode.load()) {
    case 0:
        return 0;
    case 1:
        return 3;
    case 2:
        return 1;
    case 3:
        return 2;
    default:
        return -1;
    }
}

// Derives the samples per second from the cached measuring rate and stores them in m_Samplerate.
// The result is 0.0 when no fixed rate can be given, so callers must not divide by it unchecked.
double SensorPRX8166::CalcSamplerate()
{
    double rate = m_MeasRate.load();
    // Two nominal rates stand for slightly different real ones: 30.0 is calculated as 29.985 and
    // 49.0 as 49.14. The exact comparison works because these are the plain nominal numbers;
    // m_MeasRate itself stays unchanged.
    if (rate == 30.0) {
        rate = 29.985;
    } else if (rate == 49.0) {
        rate = 49.14;
    }
    const int32 sync = m_SyncMode.load();
    const int32 mode = m_MeasureMode.load();
    double samplerate = 0.0;
    // Triggered measuring, a slave that follows another clock, video mode and an unknown sync or
    // measure mode (-1) have no rate of their own, so the 0.0 stays.
    if (m_TriggerMode.load() == 0 && sync != 1 && sync != -1 && mode != 3 && mode != -1) {
        samplerate = rate * 1000.0;
        // In MASTER_ALT the rate is halved: 49.0 becomes 49.14, then 49140, and ends as 24570
        // samples per second.
        if (sync == 3) {
            samplerate /= 2.0;
        }
    }
    m_Samplerate.store(samplerate);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorPRX8166::CalcSamplerate",
                     "this= %lpPtr, m_MeasRate= %.3f (%.3f), m_SyncMode= %d, m_TriggerMode= %d, return m_Samplerate "
                     "(%.3f)",
                     static_cast<void*>(this), m_MeasRate.load(), rate, int(sync), int(m_TriggerMode.load()),
                     samplerate);
    return samplerate;
}

// Describes the meaning of the state bits from a fixed table; it does not decode a current state
// value.
ERR_CODE SensorPRX8166::GetSensorStateDescription(ParamExchange& params)
{
    // The fields of the sensor's state word.
    static const VQModel::StateLine kFields[] = {
        {0x00000001, "Peak 1 starts before ROI:|active"}, {0x00000002, "Peak 1 ends after ROI:|active"},
        {0x00000004, "No peak 1 found:|active"},          {0x00000008, "Peak 2 starts before ROI:|active"},
        {0x00000010, "Peak 2 ends after ROI:|active"},    {0x00000020, "No peak 2 found:|active"},
        {0x00000040, "Distance 1 before SMR:|active"},    {0x00000080, "Distance 1 after EMR:|active"},
        {0x00000100, "Distance 2 before SMR:|active"},    {0x00000200, "Distance 2 after EMR:|active"},
    };
    XJStringA text;
    VQModel::AppendStateBits(text, kFields, 31);
    params.SetParameter("SA_StateSignalName", XJStringA("Additional State"), true);
    params.SetParameter("SA_SensorStateDescription", text, true);
    return VerifyNoSensorError();
}

ERR_CODE SensorPRX8166::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_SupportedInterfaces", XJStringA("RS422\r\nTCPIP"), false);
    params.SetParameter("CA_SupportedInterfaceRS422", int32_t(1), false);
    params.SetParameter("CA_SupportedInterfaceTCPIP", int32_t(1), false);
    // Agrees with the highest rate of CalcSamplerate, 49.14 times 1000; both have to change
    // together.
    params.SetParameter("CA_MaximumDatarate", 49140.0, false);
    params.SetParameter(
        "CA_SupportedBaudrates",
        XJStringA("115200\r\n691200\r\n4000000\r\n3500000\r\n3000000\r\n2500000\r\n2000000\r\n1500000\r\n"
                  "921600\r\n460800\r\n230400\r\n9600"),
        false);
    return SensorVQ::GetSensorProperties(params);
}

int32 SensorPRX8166::MaxValuesPerFrame()
{
    return kSignalCount;
}

int32 SensorPRX8166::ValueOutputIndex(int32 valueIndex)
{
    return SignalOfPosition(valueIndex);
}

// Converts the raw value r of signal s into its physical unit, by the active interface:
// millimetres, percent, microseconds, seconds or degrees. RS422 delivers distances as a share of
// the measuring range, Ethernet as nanometres. It does not test validity, so error codes would be
// scaled like measurements. PlanValueScale expresses the same formulas, and a change here has to
// be made there as well.
double SensorPRX8166::RawToScaled(int32 r, int32 s)
{
    const double raw = double(r);
    const double range = m_Range.load();
    // The raw span 0 to 65520 stands for 102 percent of the range. With a range of 10 mm, raw
    // 32760 gives d = 0.51, and the offset of 0.01 makes that 0.5 times 10, or 5 mm.
    const double d = raw * 1.02 / 65520.0;
    switch (m_DataOutInterface.load()) {
    case 1:
        if (s >= 0 && s <= 3) {
            // Without a known range the raw number is handed out instead of a distance that would
            // always be zero.
            if (range == 0.0) {
                return raw;
            }
            // A mastered distance is counted from the middle of the range, so raw 32760 gives 0
            // mm. In thickness mode the mastering has no influence on this offset.
            return (m_IsMastered.load() && m_MeasureMode.load() != 2 ? d - 0.51 : d - 0.01) * range;
        }
        if (s >= 4 && s <= 7) {
            return raw / 1023.0 * 100.0;
        }
        if (s >= 8 && s <= 13) {
            // A thickness is a difference of two distances, so the offset drops out and raw 0
            // means 0 mm.
            return range == 0.0 ? raw : d * range;
        }
        if (s == 14) {
            // One step is 12.5 ns and the result is in microseconds: raw 80 gives 1.0.
            return raw * 12.5 / 1000.0;
        }
        if (s == 16) {
            // RS422 sends the timestamp in steps of 256 microseconds. The shift is done in 64 bits
            // because a large value would lose its upper bits in 32: raw 0x3FFFF gives 67108608
            // microseconds, or 67.108608 s.
            return double(uint64(uint32(r)) << 8) / 1e6;
        }
        if (s >= 18 && s <= 20) {
            if (range == 0.0) {
                return raw;
            }
            // Statistics follow the signal they are formed from: like a thickness without offset
            // in thickness mode, otherwise like a distance.
            if (m_MeasureMode.load() == 2) {
                return d * range;
            }
            return (m_IsMastered.load() ? d - 0.51 : d - 0.01) * range;
        }
        if (s == 22) {
            return raw * 0.25;
        }
        return raw;
    case 2:
        if (s >= 4 && s <= 7) {
            // Only the lower ten bits are the intensity, so 1023 gives 100 percent whatever the
            // upper bits hold.
            return double(r & 0x3FF) / 1023.0 * 100.0;
        }
        if (s == 14) {
            return double(r & 0x1FFFF) * 12.5 / 1000.0;
        }
        if (s == 15 || s == 17 || s == 21) {
            // The word is unsigned on Ethernet; without the cast a value with the top bit set
            // would become negative.
            return double(uint32(r));
        }
        if (s == 16) {
            return double(uint32(r)) / 1e6;
        }
        if (s == 22) {
            return raw * 0.25;
        }
        if ((s >= 0 && s <= 3) || (s >= 8 && s <= 13) || (s >= 18 && s <= 20)) {
            // Nanometres to millimetres: 5000000 gives 5.0. The range is not needed, so this works
            // even while it is unknown.
            return raw / 1e6;
        }
        return raw;
    default:
        return raw;
    }
}

double SensorPRX8166::ScaleOutputValue(int32 rawValue, int32 valueIndex)
{
    return RawToScaled(rawValue, SignalOfPosition(valueIndex));
}

// Tells whether a raw value is a measurement. The limits depend on signal and interface; an
// unknown position or an interface other than RS422 and Ethernet makes every value invalid. False
// does not mean that the value is an error code, which IsRawErrorValue decides separately.
// PlanValueScale repeats these limits.
bool SensorPRX8166::IsValidValue(int32 r, int32 valueIndex, double)
{
    const int32 s = SignalOfPosition(valueIndex);
    if (s < 0 || s >= kSignalCount) {
        return false;
    }
    switch (m_DataOutInterface.load()) {
    case 1:
        if (s >= 4 && s <= 7)
            return r < 1024;
        if (s == 14)
            return r < 0x20000;
        if (s >= 15 && s <= 17)
            return r < 0x40000;
        if (s == 21)
            return false;
        if (s == 22)
            return r >= -512 && r <= 511;
        // The cast also rejects negative numbers, which become very large when unsigned. Valid are
        // 0 to 262072; the error codes begin right above.
        return uint32(r) < 262073u;
    case 2:
        if (s >= 4 && s <= 7)
            return (r & 0x3C00) == 0 && r <= 0x1FFFFFF;
        // Every 32-bit pattern is a legal Ethernet timestamp, even one that is negative as int32,
        // so no limit may be tested here.
        if (s == 16)
            return true;
        if (s == 14)
            return r < 0x20000;
        if (s == 15)
            return r >= 0;
        if (s == 17)
            return (r & 0x7F80) == 0 && r <= 0x3FFFF;
        if (s == 21)
            return (r & 0xC000) == 0 && (uint32(r) & 0x40000000u) == 0;
        if (s == 22)
            return r >= -512 && r <= 511;
        // The top 256 numbers of the positive range, from 0x7FFFFF00, are error codes. Negative
        // values pass, because a distance in nanometres can lie slightly below zero.
        return r < 0x7FFFFF00;
    default:
        return false;
    }
}

// Recognises the codes the sensor sends in place of a measurement. On RS422 they are the end of
// the 18-bit range, 262073 to 262143, on Ethernet all values from 0x7FFFFF00. Counter, timestamp,
// state and trigger counter have no such codes on either interface, since there the same numbers
// may be ordinary content.
bool SensorPRX8166::IsRawErrorValue(int32 r, int32 valueIndex)
{
    const int32 s = SignalOfPosition(valueIndex);
    switch (m_DataOutInterface.load()) {
    case 1:
        if ((s >= 0 && s <= 14) || (s >= 18 && s <= 20) || s == 22) {
            return r >= 262073 && r <= 262143;
        }
        return false;
    case 2:
        if ((s >= 0 && s <= 3) || (s >= 8 && s <= 13) || (s >= 18 && s <= 20)) {
            return r > 0x7FFFFEFF;
        }
        return false;
    default:
        return false;
    }
}

// IsValidValue and RawToScaled of a valid value, as one plan.
bool SensorPRX8166::PlanValueScale(int32 valueIndex, ValueScalePlan& plan)
{
    using P = ValueScalePlan;
    // Layout, interface, range, mastering and measure mode are read now and frozen into the plan.
    // A plan made before one of them changes would scale with old numbers, so it has to be made
    // anew after such a change.
    const int32 s = SignalOfPosition(valueIndex);
    if (s < 0 || s >= kSignalCount) {
        return false;
    }
    const double range = m_Range.load();
    switch (m_DataOutInterface.load()) {
    case 1: {
        // Distances relative to the middle of the range when mastered.
        const bool centred = m_IsMastered.load() && m_MeasureMode.load() != 2;
        if (s >= 4 && s <= 7) {
            // The factors are multiplier, divisor and final factor: raw 1023 times 1.0 by 1023.0
            // times 100.0 gives 100 percent. INT32_MIN as the lower limit means that only the
            // upper one counts, as in IsValidValue.
            plan = P::Scaled(1.0, 1023.0, 100.0).ValidIn(INT32_MIN, 1023);
        } else if (s == 14) {
            plan = P::Scaled(12.5, 1000.0).ValidIn(INT32_MIN, 0x1FFFF);
        } else if (s >= 15 && s <= 17) {
            // The multiplier 256 replaces the shift by eight bits in RawToScaled and gives the
            // same result; counter and state pass through unchanged.
            plan = s == 16 ? P::Scaled(256.0, 1e6).Unsigned() : P::Scaled(1.0, 1.0);
            plan.ValidIn(INT32_MIN, 0x3FFFF);
        } else if (s == 21) {
            // RS422 carries no valid trigger counter, so there is nothing to plan.
            return false;
        } else if (s == 22) {
            plan = P::Scaled(0.25, 1.0).ValidIn(-512, 511);
        } else {
            if (range == 0.0) {
                plan = P::Scaled(1.0, 1.0);
            } else if (s >= 8 && s <= 13) {
                // Thickness, and statistics in thickness mode, take the factor range without an
                // offset.
                plan = P::Scaled(1.02, 65520.0, range);
            } else if (s >= 18 && s <= 20 && m_MeasureMode.load() == 2) {
                plan = P::Scaled(1.02, 65520.0, range);
            } else {
                // The offset is added before the multiplication by range. At a range of 10 mm raw
                // 0 gives -0.1 mm, or -5.1 mm when the distance is mastered.
                plan = P::Offset(1.02, 65520.0, centred ? -0.51 : -0.01, range);
            }
            plan.ValidIn(0, 262072);
        }
        break;
    }
    case 2:
        if (s >= 4 && s <= 7) {
            // The third number of ValidIn is a mask of bits that have to be zero. Validity is
            // judged on the whole word, but only the masked ten bits are scaled.
            plan = P::Scaled(1.0, 1023.0, 100.0).Masked(0x3FF).ValidIn(INT32_MIN, 0x1FFFFFF, 0x3C00);
        } else if (s == 14) {
            plan = P::Scaled(12.5, 1000.0).Masked(0x1FFFF).ValidIn(INT32_MIN, 0x1FFFF);
        } else if (s == 15) {
            plan = P::Scaled(1.0, 1.0).Unsigned().ValidIn(0, INT32_MAX);
        } else if (s == 16) {
            plan = P::Scaled(1.0, 1e6).Unsigned();
        } else if (s == 17) {
            plan = P::Scaled(1.0, 1.0).Unsigned().ValidIn(INT32_MIN, 0x3FFFF, 0x7F80);
        } else if (s == 21) {
            // The mask joins the two tests of IsValidValue: 0xC000 covers bits 14 and 15,
            // 0x40000000 covers bit 30.
            plan = P::Scaled(1.0, 1.0).Unsigned().ValidIn(INT32_MIN, INT32_MAX, 0x4000C000);
        } else if (s == 22) {
            plan = P::Scaled(0.25, 1.0).ValidIn(-512, 511);
        } else {
            // The upper limit is the last number before the error codes, the same border that
            // IsRawErrorValue uses.
            plan = P::Scaled(1.0, 1e6).ValidIn(INT32_MIN, 0x7FFFFEFF);
        }
        break;
    default:
        return false;
    }
    // The plan tests what IsValidValue tests; an invalid value that cannot
    // be an error code (IsRawErrorValue) is -1e10 whatever it is.
    const bool errorCodes = m_DataOutInterface.load() == 1 ? (s <= 14 || (s >= 18 && s <= 20) || s == 22)
                                                           : (s <= 3 || (s >= 8 && s <= 13) || (s >= 18 && s <= 20));
    if (!errorCodes) {
        plan.InvalidGives(-1e10);
    }
    // Points into this object, one slot per signal and not per position, so the plan must not
    // outlive the sensor.
    plan.last = &m_LastValue[s];
    return true;
}

// Reports 1 only if the frame contains the timestamp and not the temperature. With 0,
// SensorTimestampPeriod has no period to give either.
int32 SensorPRX8166::SensorTimestampKind()
{
    const uint32 out = m_Output.load();
    return (out & oAddTimestamp) && !(out & oAddTemperature) ? 1 : 0;
}

// Picks the timestamp out of a frame by its signal number and keeps it in milliseconds; all other
// positions are ignored.
void SensorPRX8166::ExtractSensorTimestamp(int32 valueIndex, int32 rawValue)
{
    if (SignalOfPosition(valueIndex) == 16) {
        m_TimestampHelper.m_FrameSensorTimestamp = RawToScaled(rawValue, 16) * 1000.0;
    }
}

// Time in milliseconds after which the sensor's timestamp starts again from zero, or 0.0 if there
// is no usable timestamp.
double SensorPRX8166::SensorTimestampPeriod()
{
    if (SensorTimestampKind() != 1) {
        return 0.0;
    }
    switch (m_DataOutInterface.load()) {
    case 1:
        // 0x40000 is the first number that no longer fits into 18 bits. Scaled, it gives 67.108864
        // s, so the period is 67108.864 ms.
        return RawToScaled(0x40000, 16) * 1000.0;
    case 2:
        // 2 to the power of 32 microseconds, in milliseconds.
        return 4294967.296;
    default:
        return 0.0;
    }
}

namespace {

// Finds the first frame position whose signal meets the condition, or -1. The search stops at the
// number of values per frame and also at the size of the layout array. Positions without a signal
// are skipped before the condition is asked, so the conditions need no test for negative numbers.
template <typename Pred>
int32 P8166FirstPosition(const SensorPRX8166& s, int32 count, Pred pred)
{
    for (int32 j = 0; j < count && j < SensorPRX8166::kSignalCount; ++j) {
        const int32 signal = s.SignalOfPosition(j);
        if (signal >= 0 && pred(signal)) {
            return j;
        }
    }
    return -1;
}

}  // namespace

// Kind 0 covers distances and thicknesses. The condition s <= 3 has no lower limit because
// P8166FirstPosition passes no negative signals.
int32 SensorPRX8166::FirstOutputOfKind0()
{
    return P8166FirstPosition(*this, m_ValsPerFrameFromSensor.load(),
                              [](int32 s) { return s <= 3 || (s >= 8 && s <= 13); });
}

// The exact complement of kind 0 within the signals 0 to 22; a new signal number has to be added
// to one of the two conditions.
int32 SensorPRX8166::FirstOutputNotOfKind0()
{
    return P8166FirstPosition(*this, m_ValsPerFrameFromSensor.load(),
                              [](int32 s) { return (s >= 4 && s <= 7) || (s >= 14 && s <= 22); });
}

// Kind 1 is the intensity; the first one stands directly before its distance in the frame.
int32 SensorPRX8166::FirstOutputOfKind1()
{
    return P8166FirstPosition(*this, m_ValsPerFrameFromSensor.load(), [](int32 s) { return s >= 4 && s <= 7; });
}

int32 SensorPRX8166::FirstOutputOfKind2()
{
    return P8166FirstPosition(*this, m_ValsPerFrameFromSensor.load(), [](int32 s) { return s == 14; });
}

// Describes each value of a frame: name, units, raw and scaled limits and a proposed view range.
// The scaled limits come from RawToScaled, so they follow range, mastering and measure mode as
// they are at the time of the call. Interfaces other than RS422 and Ethernet report zero values.
ERR_CODE SensorPRX8166::GetTransmittedDataInfo(ParamExchange& params)
{
    const int32 iface = m_DataOutInterface.load();
    int32 count = 0;
    if (iface == 1 || iface == 2) {
        count = ValsPerFrameInRingBuffer();
        if (count < 0) {
            count = 0;
        }
    }
    const double range = m_Range.load();
    const bool eth = iface == 2;
    static const char* const kMicro = "\xC2\xB5s";
    // The string is split because C is also a hexadecimal digit: written in one piece, the
    // compiler would read it as part of the escape sequence before it. The s after the micro sign
    // is no such digit, so kMicro needs no split.
    static const char* const kDegree = "\xC2\xB0"
                                       "C";
    // Values are numbered from 1 for the caller, positions in the layout from 0.
    for (int32 n = 1; n <= count; ++n) {
        const int32 s = SignalOfPosition(n - 1);
        // A position without a signal gets no description but still counts in IA_ValuesPerFrame,
        // so the numbers of the following values don't shift.
        if (s < 0 || s >= kSignalCount) {
            continue;
        }
        double rawMin = 0.0;
        double rawMax = 0.0;
        double view = 0.0;
        int32 major = 0;
        const char* name = "";
        int32 number = -1;  // -1: suffixes, 65535: same name for both
        const char* rawUnit = "";
        const char* unit = "";
        bool givenScaled = false;
        double scaledMin = 0.0;
        double scaledMax = 0.0;
        const double four = (s == 0) ? 1.0 : 4.0;
        if (s <= 3 || (s >= 8 && s <= 13)) {
            name = s <= 3 ? "Distance%d" : "Thickness%d";
            // Turns the signal into the number shown in the name: signal 1 becomes Distance2,
            // signal 8 becomes Thickness1.
            number = s <= 3 ? s + 1 : s - 7;
            unit = "mm";
            view = 0.005 * range;
            major = 1;
            if (eth) {
                rawUnit = "nm";
                rawMin = -0.01 * range * four * 1e6;
                rawMax = (range + 0.01 * range) * four * 1e6;
            } else {
                rawMax = (s == 0 && !m_IsMastered.load()) ? 65520.0 : 262072.0;
            }
        } else if (s <= 7) {
            name = "Intensity%d";
            number = s - 3;
            unit = "%";
            view = 20.0;
            rawMax = eth ? 4294967295.0 : 1023.0;
            if (eth) {
                // The raw limits cover the full 32-bit word here, while the scaled ones are taken
                // from the ends of the ten-bit field, 0 and 1023, and give 0 to 100 percent.
                givenScaled = true;
                scaledMin = RawToScaled(0, s);
                scaledMax = RawToScaled(1023, s);
            }
        } else {
            switch (s) {
            case 14:
                name = "Additional ShutterTime";
                unit = kMicro;
                rawMax = 131071.0;
                break;
            case 15:
                name = "Additional Counter";
                number = 65535;
                rawMax = eth ? 16777215.0 : 262143.0;
                break;
            case 16:
                name = "Additional Timestamp";
                unit = "s";
                rawUnit = eth ? kMicro : "";
                rawMax = eth ? 4294967295.0 : 262143.0;
                break;
            case 17:
                name = "Additional State";
                number = 65535;
                rawMax = 262143.0;
                break;
            case 18:
            case 19:
            case 20:
                name = s == 18 ? "Statistic Min" : (s == 19 ? "Statistic Max" : "Statistic Peak2Peak");
                unit = "mm";
                if (eth) {
                    rawUnit = "nm";
                    rawMin = s == 20 ? 0.0 : -0.01 * range * 4e6;
                    rawMax = (range + (s == 20 ? 0.02 : 0.01) * range) * 4e6;
                    view = 0.005 * range;
                } else {
                    rawMax = 262072.0;
                    view = range;
                }
                break;
            case 21:
                name = "Additional Trigger Counter";
                number = 65535;
                rawMax = 4294967295.0;
                break;
            default:
                name = "Additional Temperature";
                unit = kDegree;
                rawMin = -512.0;
                rawMax = 511.0;
                view = 5.0;
                break;
            }
        }
        if (!givenScaled) {
            const double a = RawToScaled(int32(int64(rawMin)), s);
            // The detour by way of int64 and uint32 is needed for 4294967295.0, which does not fit
            // into int32 and must not be converted directly. It arrives as -1, and RawToScaled
            // turns it back into the unsigned number: the Ethernet timestamp ends at 4294.967295
            // s.
            const double b = RawToScaled(int32(uint32(int64(rawMax))), s);
            scaledMin = a < b ? a : b;
            scaledMax = a < b ? b : a;
        }
        // Picks the overload: a text suffix if number is still -1, otherwise the number that
        // belongs to the name.
        if (number < 0) {
            AddTransmittedValueInfo(params, n, s, major, name, "", rawUnit, unit, "", rawMin, rawMax, view, scaledMin,
                                    scaledMax);
        } else {
            AddTransmittedValueInfo(params, n, s, major, name, number, rawUnit, unit, "", rawMin, rawMax, view,
                                    scaledMin, scaledMax);
        }
    }
    params.SetParameter("IA_ValuesPerFrame", count, true);
    return SensorVQ::GetTransmittedDataInfo(params);
}

// Sends Set_MeasureMode as a full sensor command of its own, with a separate parameter set, so the
// caller's parameters are not mixed with it. The answer pointer may be null; the text then goes
// into a local string.
ERR_CODE SensorPRX8166::SetMeasureMode(int32 mode, XJStringA* answer, double* specialTimeout)
{
    static const char* const kLocation = "SensorPRX8166::SetMeasureMode";
    ParamExchange outer;
    ParamExchange local{XJStringA("Set_MeasureMode")};
    local.SetParameter("SP_MeasureMode", mode, true);
    XJStringA text;
    const ERR_CODE r = CallSensorCmdToText(kLocation, outer, local, answer ? *answer : text, specialTimeout);
    return r;
}

// Adds two steps to the automatic setup of the base class, both only when AUTO_SETUP_SENSOR is
// set: leaving video mode before it, and switching on the laser after it.
ERR_CODE SensorPRX8166::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    static const char* const kLocation = "SensorPRX8166::AutomaticSetup";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, automaticMode= %d, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), int(mode), static_cast<void*>(specialTimeout),
                     specialTimeout ? *specialTimeout : -1.0);
    // Video mode delivers no measured values: CheckDataDependingOnMeasureMode removes all their
    // output bits. The mode therefore has to change before the base class sets up the outputs.
    if ((mode & AUTO_SETUP_SENSOR) && m_MeasureMode.load() == 3) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "Call sensor command Set_MeasureMode (MEASURE_DIST_DIFFUSE)");
        SHOW_SENSOR_ERROR(SetMeasureMode(0, &answer, specialTimeout));
    }
    SHOW_SENSOR_ERROR(SensorVQ::AutomaticSetup(params, mode, answer, specialTimeout));
    if (mode & AUTO_SETUP_SENSOR) {
        int32 power = -1;
        // Only a laser that is OFF (2) is set to FULL (0). REDUCED stays as chosen, and nothing is
        // sent if the power can't be read.
        if (GetLaserPower(&power, &answer, specialTimeout, -1) && power == 2) {
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Call sensor command Set_LaserPower (0)");
            SHOW_SENSOR_ERROR(SetLaserPower(&params, 0, &answer, specialTimeout, -1));
        }
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

// Makes sure that distance 1 is among the transmitted values. Only RS422 needs this; on other
// interfaces the call does nothing and returns the current error state.
ERR_CODE SensorPRX8166::EnableMajorSignal(ParamExchange& params, XJStringA& answer, double* specialTimeout)
{
    static const char* const kLocation = "SensorPRX8166::EnableMajorSignal";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, m_MeasureMode= %d, m_DataOutInterface= %d", static_cast<void*>(this),
                     int(m_MeasureMode.load()), int(m_DataOutInterface.load()));
    // The cast excludes the unknown mode -1 together with video mode 3, because -1 becomes
    // 4294967295 when unsigned.
    if (uint32(m_MeasureMode.load()) <= 2u && m_DataOutInterface.load() == 1) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Call sensor command Update_OutputDistance_RS422");
        ParamExchange local{XJStringA("Update_OutputDistance_RS422")};
        local.SetParameter("SP_OutputDistance1_RS422", int32_t(1), true);
        return CallSensorCmdToText(kLocation, params, local, answer, specialTimeout);
    }
    return VerifyNoSensorError();
}

// Asks the sensor for its active parameter set. If the command fails or its answer lacks the
// number, a note is added to text and -1 is returned, so callers have to test for a negative
// index.
int32 SensorPRX8166::GetActParamSetIndex(XJStringA& text, double* specialTimeout)
{
    ParamExchange outer;
    ParamExchange local{XJStringA("Get_ActiveParameterSet")};
    XJStringA answers;
    if (CallSensorCmdToText("SensorPRX8166::GetActParamSetIndex", outer, local, answers, specialTimeout) !=
        ERR_NOERROR) {
        AddSensorSetupError(text, "Get_ActiveParameterSet");
        return -1;
    }
    int32 index = -1;
    // A missing value is no sensor error here: it goes into a throwaway message object and is
    // reported only through text and the return value.
    ErrorMsgNoError ignored;
    if (!local.ExtractParameter("SA_ActiveParameterSet", index, ignored, false)) {
        AddSensorSetupError(text, "Get_ActiveParameterSet");
        return -1;
    }
    return index;
}

ERR_CODE SensorPRX8166::InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE errNumber,
                                               bool genericInit, double* specialTimeout)
{
    static const char* const kLocation = "SensorPRX8166::InitAfterSensorCommand";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, cmdIdx= 0x%04x, errNumber= %d, genericInit= %s, specialTimeout= "
                     "%lpPtr[%.3f ms], m_AutomaticMode= %d",
                     static_cast<void*>(this), unsigned(cmdIdx), int(errNumber), BoolToText(genericInit),
                     static_cast<void*>(specialTimeout), specialTimeout ? *specialTimeout : -1.0, int(m_AutomaticMode));
    XJStringA command;
    CommandNameFromIndex(cmdIdx, command);
    if ((m_AutomaticMode & AUTO_SETUP_NIVORA) && command == "Set_MeasureMode") {
        // Another measure mode transmits other outputs: the cached
        // selection follows at once.
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Call sensor command GetOutInfoActualIf");
        XJStringA text;
        if (GetOutInfoActualIf(params, &text, specialTimeout) != ERR_NOERROR) {
            return ShowSensorError(__FILE__, __LINE__, "GetOutInfoActualIf (paramOut, &allAnswers, specialTimeout)");
        }
        params.AppendParameter("SA_AutomaticSetupNivora", text, "\r\n");
        // The text has already been appended; without emptying it the first answers could appear a
        // second time with the video outputs.
        text.Empty();
        if (m_MeasureMode.load() == 3) {
            if (CallSensorCmdGetAnswerText(kLocation, params, "Get_OutputVideo_ETH", text, specialTimeout) !=
                ERR_NOERROR) {
                return ShowSensorError(__FILE__, __LINE__,
                                       "CallSensorCmd (__CLASS_FUNC__, paramOut, \"Get_OutputVideo_ETH\", "
                                       "allAnswerParameters, specialTimeout)");
            }
            params.AppendParameter("SA_AutomaticSetupNivora", text, "\r\n");
        }
    }
    // The base class runs last, so that it already finds the output selection of the new measure
    // mode.
    return SensorVQ::InitAfterSensorCommand(params, cmdIdx, errNumber, genericInit, specialTimeout);
}

// Reads the selected outputs of the active interface. If the base class fails with an answer
// error, all parameters are read instead, which brings the same output bits through the
// Get_AllParameters branch of ApplySensorParams.
ERR_CODE SensorPRX8166::GetOutInfoActualIf(ParamExchange& params, XJStringA* allAnswers, double* specialTimeout)
{
    const ERR_CODE r = SensorVQ::GetOutInfoActualIf(params, allAnswers, specialTimeout);
    if (r == ERR_SENSOR_ANSWER_ERROR) {
        // The failed attempt has left an error behind. It has to go before the second attempt, or
        // the check afterwards would report the old error even if the reading worked.
        ClearUnreadErrors("SensorPRX8166::GetOutInfoActualIf", "Get_OutputInfo_...", false);
        GetAllParameters(&params, 0, allAnswers, specialTimeout);
        SHOW_SENSOR_ERROR_TEXT("GetAllParameters (errorOut, false, allAnswerParameters, specialTimeout)");
    }
    // Returns the pending error and not r, so a successful second attempt counts as success, while
    // errors of any other kind are still reported.
    return VerifyNoSensorError();
}

// Fetches the command name as text and its index together with the keyword for the sensor. A
// missing S_Command raises no error here; name is then left as the caller passed it.
SCmd_t SensorPRX8166::CommandOf(ParamExchange& params, XJStringA& name, XJStringA& keyword)
{
    ErrorMsgNoError ignored;
    params.ExtractParameter("S_Command", name, ignored, false);
    return FindSensorCmd(params, &keyword);
}

// Writes the arguments of a command into text, without the keyword, which BuildCommand puts in
// front. True means that the command belongs to this class, even if a parameter was refused; the
// error is then pending in m_SensorErrorMsg. False leaves the command to the base class.
bool SensorPRX8166::BuildModelCommand(ParamExchange& params, const XJStringA& name, XJStringA& text)
{
    if (const Choice* c = VQModelText::FindChoice(kP8166BuildChoices, name)) {
        VQModelText::BuildChoice(*this, *c, params, text);
        return true;
    }
    for (const P8166FlagList& f : kP8166SetFlags) {
        if (name == f.command) {
            BuildMultiParamList(text, params, f.entries, f.count);
            return true;
        }
    }
    if (name == "Set_SyncMode" || name == "Set_TriggerMode") {
        const bool sync = name == "Set_SyncMode";
        ParameterToString(params, text, sync ? "SP_SyncMode" : "SP_TriggerMode",
                          sync ? kP8166SyncModes : kP8166TriggerModes, 4);
        // The termination follows the mode in the command text. It is skipped after an error so
        // that the first message is not replaced by a second one.
        if (!m_SensorErrorMsg.HasError()) {
            ParameterToString(params, text, sync ? "SP_SyncTermination" : "SP_TriggerTermination", kP8166Terminations,
                              2);
        }
        return true;
    }
    if (name == "Reset_Counter") {
        static const MultiParamKeyword kFlags[] = {{"TIMESTAMP", "SP_ResetTimestamp"},
                                                   {"MEASCNT", "SP_ResetMeasCounter"},
                                                   {"TRIGCNT", "SP_ResetTriggerCounter"}};
        // The list has no NONE word, so a command without any flag would have no arguments. That
        // case becomes an error, unless a refused flag has already set a more exact one.
        if (!BuildMultiParamList(text, params, kFlags, 3) && !m_SensorErrorMsg.HasError()) {
            m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, "SensorPRX8166::BuildCommand",
                                      "At least one parameter must be specified for command Reset_Counter");
        }
        return true;
    }
    if (name == "Set_Default") {
        const int32 index = ParameterToString(params, text, "SP_DefaultType", kP8166DefaultTypes, 3);
        if (index >= 0) {
            // Only a reset of ALL (index 0) is marked as a change of the interface parameters;
            // NODEVICE and MATERIAL mark it with 0. A refused type gives a negative index and sets
            // no mark.
            params.SetParameter("CP_InterfaceParamsChange", int32_t(index == 0 ? 1 : 0), true);
        }
        return true;
    }
    if (name == "Set_Samplerate") {
        double rate = 0.0;
        if (params.ExtractParameter("SP_Measrate", rate, m_SensorErrorMsg, true)) {
            std::string t = XJStringA::FormatS("%.1f", rate).c_str();
            // Whole rates are sent without a decimal: 30.0 becomes "30", while 2.5 stays "2.5".
            for (size_t at = t.find(".0"); at != std::string::npos; at = t.find(".0")) {
                t.erase(at, 2);
            }
            if (!text.IsEmpty()) {
                text += ' ';
            }
            text += t.c_str();
        }
        return true;
    }
    if (name == "Set_Resampling") {
        AddIntParameter(params, text, "SP_Resampling");
        static const MultiParamKeyword kDevices[] = {
            {"RS422", "SP_ResampleRS422"}, {"ETHERNET", "SP_ResampleEthernet"}, {"NONE", ""}};
        if (!m_SensorErrorMsg.HasError()) {
            BuildMultiParamList(text, params, kDevices, 3);
        }
        return true;
    }
    if (name == "Set_MeasureValueCnt") {
        double count = 0.0;
        // Read as a double because the largest count, 4294967295, does not fit into int32.
        if (params.ExtractParameter("SP_MeasureValueCnt", count, m_SensorErrorMsg, true)) {
            if (!text.IsEmpty()) {
                text += ' ';
            }
            // The two ends of the range are sent as words: 0 as NONE and 4294967295 as ALL.
            // Everything between goes out as a whole number, so 1000.0 is sent as "1000". The
            // answer to Get_MeasureValueCnt is translated back in the same way.
            if (count == 0.0) {
                text += "NONE";
            } else if (count == 4294967295.0) {
                text += "ALL";
            } else {
                text.FormatAppend("%.0f", count);
            }
        }
        return true;
    }
    if (name == "Set_ShutterFactor") {
        AddDoubleParameter(params, text, "SP_ShutterFactor", "%.2f", false);
        return true;
    }
    if (name == "Edit_Material") {
        // Appends a text argument in quotation marks, because names and descriptions may contain
        // blanks that would otherwise split them into several arguments. Blanks around the text
        // are removed first.
        auto quoted = [&](const char* param) {
            XJStringA v;
            if (!params.ExtractParameter(param, v, m_SensorErrorMsg, true)) {
                return;
            }
            v.TrimLeft();
            v.TrimRight(true);
            if (!text.IsEmpty()) {
                text += ' ';
            }
            // Existing quotation marks are kept and not doubled. The length test stops a text of a
            // single quotation mark from counting as both the opening and the closing one.
            const bool has = v.GetLength() >= 2 && v[0] == '"' && v[v.GetLength() - 1] == '"';
            if (!has) {
                text += '"';
            }
            text += v;
            if (!has) {
                text += '"';
            }
        };
        quoted("SP_MaterialName");
        if (!m_SensorErrorMsg.HasError()) {
            quoted("SP_Description");
        }
        if (!m_SensorErrorMsg.HasError()) {
            double index = 0.0;
            // Two spellings of the parameter name are accepted. The second is used only if it is
            // present and the first is not; if both are missing, the error message names the
            // first.
            const char* param =
                params.FindParameter("SP_RefractiveIndex_nF") || !params.FindParameter("SP_RefracticeIndex_nF")
                    ? "SP_RefractiveIndex_nF"
                    : "SP_RefracticeIndex_nF";
            if (params.ExtractParameter(param, index, m_SensorErrorMsg, true)) {
                // Six decimals, with the separating blank in the format: 1.5 is appended as "
                // 1.500000".
                text.FormatAppend(" %.6f", index);
            }
        }
        return true;
    }
    return false;
}

// Builds the complete line for the sensor from keyword and arguments. The buffer is assigned only
// after all arguments were accepted, so a refused parameter leaves command as it was.
ERR_CODE SensorPRX8166::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    XJStringA name;
    XJStringA keyword;
    const SCmd_t index = CommandOf(params, name, keyword);
    // Commands that are not found, and those with the keyword "___", are left entirely to the base
    // class.
    if (index == 0 || keyword == "___") {
        return SensorVQ::BuildCommand(params, command);
    }
    XJStringA text;
    if (!BuildModelCommand(params, name, text)) {
        return SensorVQ::BuildCommand(params, command);
    }
    // BuildModelCommand reports a refused parameter only through the pending error, so the test
    // has to come before the line is put together.
    if (m_SensorErrorMsg.HasError()) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    XJStringA line;
    VQText::BuildAsciiCommand(line, keyword.c_str(), text.c_str());
    command = XJBinaryBuffer(line.c_str(), line.GetLength());
    return VerifyNoSensorError();
}

// Reads the answer to a Get_ command into SA_ parameters and moves the cursor past what it has
// read. Branches are chosen by command name; whatever is not handled here goes to the base class
// with the cursor untouched.
ERR_CODE SensorPRX8166::InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex)
{
    static const char* const kLocation = "SensorPRX8166::InterpretGenericAnswer";
    XJStringA name;
    CommandNameFromIndex(cmdIndex, name);
    // Reports an answer without the expected value, but keeps an error that reading has already
    // set, since that one is more exact.
    auto missing = [&](const char* param) {
        if (!m_SensorErrorMsg.HasError()) {
            m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
                                      XJStringA::FormatS("Missing parameter %s in sensor answer", param));
        }
        return m_SensorErrorMsg.GetErrorCode();
    };
    if (const Choice* c = VQModelText::FindChoice(kP8166AnswerChoices, name)) {
        InterpretNormalAnswer(params, cursor, c->texts, c->count, c->param, true);
        return VerifyNoSensorError();
    }
    for (const P8166FlagList& f : kP8166GetFlags) {
        if (name == f.command) {
            InterpretMultiParamAnswer(params, cursor, f.entries, f.count, nullptr);
            return VerifyNoSensorError();
        }
    }
    if (name == "Get_Video") {
        // The sensor sends the video block on its data output.
        return ReadVideoSignal(params);
    }
    if (name == "Get_SyncMode" || name == "Get_TriggerMode") {
        const bool sync = name == "Get_SyncMode";
        InterpretNormalAnswer(params, cursor, sync ? kP8166SyncModes : kP8166TriggerModes, 4,
                              sync ? "SA_SyncMode" : "SA_TriggerMode", true);
        P8166SkipBlanks(cursor);
        // The termination is optional in the answer. Only if something follows the mode before the
        // end of the line is it read; otherwise its parameter is simply not set.
        if (!m_SensorErrorMsg.HasError() && cursor && *cursor && **cursor && **cursor != '\r') {
            InterpretNormalAnswer(params, cursor, kP8166Terminations, 2,
                                  sync ? "SA_SyncTermination" : "SA_TriggerTermination", true);
        }
        return VerifyNoSensorError();
    }
    if (name == "Get_Resampling") {
        P8166SkipBlanks(cursor);
        if (!cursor || !*cursor || !ReadAnswerInt(params, cursor, "SA_Resampling")) {
            return missing("SA_Resampling");
        }
        P8166SkipBlanks(cursor);
        // An answer that ends after the number names no device, and both interfaces then count as
        // resampled. The cursor can be read without a test here because the branch above has
        // already returned for null.
        if (!**cursor || **cursor == '\r') {
            params.SetParameter("SA_ResampleRS422", int32_t(1), true);
            params.SetParameter("SA_ResampleEthernet", int32_t(1), true);
        } else {
            static const MultiParamKeyword kDevices[] = {
                {"RS422", "SA_ResampleRS422"}, {"ETHERNET", "SA_ResampleEthernet"}, {"NONE", nullptr}};
            InterpretMultiParamAnswer(params, cursor, kDevices, 3, nullptr);
        }
        return VerifyNoSensorError();
    }
    if (name == "Get_MeasureValueCnt") {
        P8166SkipBlanks(cursor);
        // The counterpart to Set_MeasureValueCnt: NONE gives 0 and ALL gives 4294967295. The words
        // have to be tested before the number is read, and the cursor moves on by the length of
        // the word.
        if (cursor && *cursor && std::strncmp(*cursor, "NONE", 4) == 0) {
            params.SetParameter("SA_MeasureValueCnt", 0.0, true);
            *cursor += 4;
        } else if (cursor && *cursor && std::strncmp(*cursor, "ALL", 3) == 0) {
            params.SetParameter("SA_MeasureValueCnt", 4294967295.0, true);
            *cursor += 3;
        } else if (!cursor || !*cursor || !ReadAnswerDouble(params, cursor, "SA_MeasureValueCnt")) {
            return missing("SA_MeasureValueCnt");
        }
        return VerifyNoSensorError();
    }
    if (name == "Get_ShutterFactor" || name == "Get_ActiveParameterSet") {
        const bool factor = name == "Get_ShutterFactor";
        const char* param = factor ? "SA_ShutterFactor" : "SA_ActiveParameterSet";
        P8166SkipBlanks(cursor);
        const bool ok = cursor && *cursor &&
                        (factor ? ReadAnswerDouble(params, cursor, param) : ReadAnswerInt(params, cursor, param));
        if (!ok) {
            return missing(param);
        }
        return VerifyNoSensorError();
    }
    if (name == "Get_MaterialTable" || name == "Get_MaterialInfo") {
        const char* text = cursor && *cursor ? *cursor : "";
        const int32 length = int32(std::strlen(text));
        const ERR_CODE r = name == "Get_MaterialTable" ? InterpretGetMaterialTable(text, length, params)
                                                       : InterpretGetMaterialInfo(text, length, params);
        // The material answers are handed over as a whole, so the cursor is put at the end of the
        // text, even if their interpretation failed.
        if (cursor && *cursor) {
            *cursor = text + length;
        }
        return r;
    }
    return SensorVQ::InterpretGenericAnswer(params, cursor, cmdIndex);
}

// Forgets what is cached from an earlier connection before the base class opens the sensor,
// because another device or other settings may be found there. The reset has to come first: the
// opening itself may already fill these fields again.
ERR_CODE SensorPRX8166::Open(ParamExchange& params)
{
    // A sensor that is already open keeps its cached state; clearing it would lose the layout of
    // the running transmission.
    if (m_SensorOpen.load()) {
        return SensorVQ::Open(params);
    }
    for (std::atomic<int32>& s : selectedData) {
        s.store(-1);
    }
    m_Output.store(0);
    m_IsMastered.store(false);
    // -1 means that the login level is not known yet, which is different from level 0, the normal
    // user.
    m_UserLevel.store(-1);
    m_ValsPerFrameFromSensor.store(0);
    return SensorVQ::Open(params);
}

// Rebuilds the table of frame positions from the output bits. With shutter time, both distances
// and intensity selected, the list becomes 14, 4, 0, 5, 1. Does nothing unless m_OutputChanged is
// set, so it can be called after every command.
void SensorPRX8166::CalcTransmittedData()
{
    if (!m_OutputChanged.load()) {
        return;
    }
    // Taken back before m_Output is read, so that a change arriving during the calculation sets
    // the flag again and is not lost.
    m_OutputChanged.store(false);
    // The next data belongs to a new layout, so the position and the mark of the first packet
    // start again.
    m_FirstData.store(-1);
    m_FirstDataPacket.store(true);
    const uint32 out = m_Output.load();
    auto b = [out](int i) { return int((out >> i) & 1u); };
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorPRX8166::CalcTransmittedData",
                     "Enter, m_MeasureMode= %d, m_Output.oDistance1..2= %d, %d, %d, %d, oIntensity= %d, "
                     "oThickness12..34= %d, %d, %d, %d, %d, %d, oAddShutter= %d, oAddCounter= %d, oAddTimestamp= %d, "
                     "oAddState= %d, oAddTrgCounter= %d, oAddTemperature= %d, oStatMin= %d, oStatMax= %d, "
                     "oStatPeak2Peak= %d, oVideoRaw= %d, oVideoCorr= %d",
                     int(m_MeasureMode.load()), b(0), b(1), b(2), b(3), b(4), b(5), b(6), b(7), b(8), b(9), b(10),
                     b(11), b(12), b(13), b(14), b(15), b(16), b(17), b(18), b(19), b(20), b(21));
    int32 list[kSignalCount];
    int32 n = 0;
    for (const P8166Slot& slot : kP8166FrameOrder) {
        if (!(out & slot.bit)) {
            continue;
        }
        // Each distance brings its own intensity directly before it: signal 0 brings 4, signal 1
        // brings 5. Intensity without a distance adds nothing to the frame.
        if ((slot.signal == 0 || slot.signal == 1) && (out & oAddIntensity)) {
            list[n++] = slot.signal + 4;
        }
        list[n++] = slot.signal;
    }
    VQModel::StoreLayout(*this, selectedData, kSignalCount, list, n);
}

// Removes one output and marks settings and layout as changed. The layout itself is not rebuilt
// here, so callers can clear several bits and then call CalcTransmittedData once.
void SensorPRX8166::ClearBit(uint32 bit, const char* location)
{
    const uint32 old = m_Output.load();
    // A bit that is already clear sets no flag, since a needless rebuild would start the
    // first-packet handling again.
    if (!(old & bit)) {
        return;
    }
    m_Output.store(old & ~bit);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location, "m_Output.%s= %d, set m_OutputChanged to true",
                     P8166BitName(bit), 0);
    m_SettingsChanged.store(true);
    m_OutputChanged.store(true);
}

// Used when neither RS422 nor Ethernet is active, so no output is left. All 22 bits are cleared
// one by one so that each real change appears in the log.
void SensorPRX8166::ClearOutputInfo()
{
    static const uint32 kOrder[] = {oAddShutter,    oAddCounter,  oAddTimestamp, oAddIntensity,  oAddState,
                                    oAddTrgCounter, oDistance1,   oDistance2,    oDistance3,     oDistance4,
                                    oThickness12,   oThickness13, oThickness14,  oThickness23,   oThickness24,
                                    oThickness34,   oStatMin,     oStatMax,      oStatPeak2Peak, oAddTemperature,
                                    oVideoRaw,      oVideoCorr};
    for (uint32 bit : kOrder) {
        ClearBit(bit, "SensorPRX8166::ClearOutputInfo");
    }
    CalcTransmittedData();
}

// Removes output bits that the current measure mode can't deliver. ApplySensorParams calls it
// after each command, so a change of the mode or of the outputs can't leave an impossible
// combination behind. An unknown mode removes nothing.
void SensorPRX8166::CheckDataDependingOnMeasureMode()
{
    static const char* const kLocation = "SensorPRX8166::CheckDataDependingOnMeasureMode";
    switch (m_MeasureMode.load()) {
    case 0:
        // A diffuse distance measurement has one distance only, so the second distance and the
        // thickness go, and with them the video signals.
        for (uint32 bit : {oDistance2, oThickness12, oVideoRaw, oVideoCorr}) {
            ClearBit(bit, kLocation);
        }
        break;
    case 1:
    case 2:
        ClearBit(oVideoRaw, kLocation);
        ClearBit(oVideoCorr, kLocation);
        break;
    case 3:
        // Video mode is the reverse: all measured values are removed and only the two video bits
        // may stay.
        for (uint32 bit : {oDistance1, oDistance2, oThickness12, oStatMin, oStatMax, oStatPeak2Peak, oAddShutter,
                           oAddCounter, oAddTimestamp, oAddIntensity, oAddState, oAddTrgCounter, oAddTemperature}) {
            ClearBit(bit, kLocation);
        }
        break;
    default:
        break;
    }
    CalcTransmittedData();
}

// Compares the output flags in an Ethernet packet header with the cached selection and takes over
// what the packet really contains. This catches changes made outside this driver's commands. The
// return value tells the caller that something differed; m_OutputChanged is not set here.
bool SensorPRX8166::CheckDataOutputChanged(const uint8* header, bool& skipData, bool& fifoOverflow)
{
    static const char* const kLocation = "SensorPRX8166::CheckDataOutputChanged";
    skipData = false;
    fifoOverflow = false;
    const int32 kind = EthernetHeaderKind();
    const DataHeader h(header, DataHeader::HeaderLength(kind), kind);
    const uint8* flags = h.OutputFlags();
    // A header without output flags says nothing about the selection, so the cached state stays as
    // it is.
    if (!flags) {
        return false;
    }
    const uint32 words[2] = {DataHeader::ReadU32(flags), DataHeader::ReadU32(flags + 4)};
    // "EDIV" / "3DIV": a video packet.
    const bool video = header[1] == 'D';
    bool changed = false;
    uint32 out = m_Output.load();
    for (const P8166HeaderBit& hb : kP8166HeaderBits) {
        if (hb.videoOnly && !video) {
            continue;
        }
        // For example, bit 12 of the first word stands for distance 1, and bit 0 of the second
        // word for thickness 1-2.
        const bool want = (words[hb.word] >> hb.index) & 1u;
        const bool have = (out & hb.bit) != 0;
        if (want != have) {
            out = want ? (out | hb.bit) : (out & ~hb.bit);
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "CheckBit macro", "Change m_Output.%s from %d to %d",
                             P8166BitName(hb.bit), int(have), int(want));
            changed = true;
        }
    }
    m_Output.store(out);
    const int32 mode = m_MeasureMode.load();
    // The packet type outranks the cached mode. A video packet proves video mode, but a
    // measurement packet proves only that video mode has ended, so the mode becomes unknown (-1)
    // and not one of the three others.
    if (video && mode != 3) {
        m_MeasureMode.store(3);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Change m_MeasureMode from %d to MEASURE_VIDEO (%d)",
                         int(mode), 3);
        changed = true;
    } else if (!video && mode == 3) {
        m_MeasureMode.store(-1);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "Change m_MeasureMode from MEASURE_VIDEO (%d) to MEASURE_UNKNOWN (%d)", 3, -1);
        changed = true;
    }
    const int32 now = m_MeasureMode.load();
    // 0x7EE covers bits 1 to 3 and 5 to 10, which are the distances 2 to 4 and all thicknesses.
    // Bit 0, distance 1, and bit 4, intensity, are left out because a single distance measurement
    // has them too.
    if ((out & 0x7EEu) && now != 2) {
        m_MeasureMode.store(2);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "Change m_MeasureMode from %d to MEASURE_THICKNESS (%d)", int(now), 2);
        return true;
    }
    return changed;
}

int32 SensorPRX8166::VideoSignalCount()
{
    const uint32 out = m_Output.load();
    return int32((out & oVideoRaw) != 0) + int32((out & oVideoCorr) != 0);
}

bool SensorPRX8166::VideoSignalsSupported()
{
    return VideoSignalCount() > 0;
}

// The number of pixels depends on the measuring rate alone: 256 from the nominal rate 49 upwards,
// 512 below. Both signals have the same length, so the signal number is not used.
int32 SensorPRX8166::VideoSignalPixelCount(int32)
{
    return m_MeasRate.load() >= 49.0 ? 256 : 512;
}

// Translates the index of a transmitted video signal into its parameter. Raw comes first, so the
// corrected signal has index 1 if both are selected and index 0 if it is alone. An index without a
// signal gives null.
const char* SensorPRX8166::VideoSignalAnswerName(int32 signal)
{
    const uint32 out = m_Output.load();
    const int32 raw = (out & oVideoRaw) ? 1 : 0;
    if (signal == 0 && raw) {
        return "SA_VideoRaw";
    }
    if (signal == raw && (out & oVideoCorr)) {
        return "SA_VideoCorr";
    }
    return nullptr;
}

// Lists the video signals together with the commands that switch them on, read them and leave
// video mode again. Only Ethernet offers them; for other interfaces the base class answers alone.
ERR_CODE SensorPRX8166::GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout)
{
    if (m_DataOutInterface.load() == 2) {
        const int32 pixels = VideoSignalPixelCount(0);
        params.SetParameter("SA_PossibleVideoSignalsCnt", int32_t(2), true);
        params.SetParameter("SA_PossibleVideoSignalName#1", XJStringA("Raw"), true);
        params.SetParameter("SA_ActivateSignalParameter#1", XJStringA("SP_OutputVideoRaw_ETH"), true);
        params.SetParameter("SA_ReadSignalParameter#1", XJStringA("SA_VideoRaw"), true);
        params.SetParameter("SA_PossibleVideoSignalName#2", XJStringA("Corr"), true);
        params.SetParameter("SA_ActivateSignalParameter#2", XJStringA("SP_OutputVideoCorr_ETH"), true);
        params.SetParameter("SA_ReadSignalParameter#2", XJStringA("SA_VideoCorr"), true);
        params.SetParameter("SA_PixelCount#1", pixels, true);
        params.SetParameter("SA_PixelCount#2", pixels, true);
        params.SetParameter("SA_PixelValueMax#1", int32_t(1023), true);
        params.SetParameter("SA_PixelValueMax#2", int32_t(1023), true);
        params.SetParameter("SA_ActivateSignalCmd", XJStringA("S_Command=Update_OutputVideo_ETH"), true);
        params.SetParameter("SA_ReadSignalCmd", XJStringA("S_Command=Get_Video"), true);
        if (m_MeasureMode.load() == 3) {
            // If the sensor was already in video mode, no earlier mode is known, and the way back
            // leads to mode 0, the diffuse distance.
            if (m_CurrentMeasureModeCmd.IsEmpty()) {
                m_CurrentMeasureModeCmd = "S_Command=Set_MeasureMode SP_MeasureMode=0";
            }
            params.SetParameter("SA_DisableVideoModeCmd", m_CurrentMeasureModeCmd, true);
        } else {
            params.SetParameter("SA_ActivateVideoModeCmd", XJStringA("S_Command=Set_MeasureMode SP_MeasureMode=3"),
                                true);
            // Asked while another mode is still active, so that m_CurrentMeasureModeCmd keeps the
            // command that leads back to it after the video display.
            Get2SetMetaCmd(params, "Get_MeasureMode", m_CurrentMeasureModeCmd, specialTimeout);
            SHOW_SENSOR_ERROR_TEXT(
                "Get2SetMetaCmd (paramOut, \"Get_MeasureMode\", m_CurrentMeasureModeCmd, specialTimeout)");
        }
        // The threshold is a professional setting: offered at "PROFESSIONAL"
        // and while the login level is unknown, not at "USER".
        const int32 level = m_UserLevel.load();
        if (level != 0) {
            params.SetParameter("SA_ThresholdCmd", XJStringA("Threshold"), true);
            params.SetParameter("SA_ThresholdParameter", XJStringA("Threshold"), true);
            params.SetParameter("SA_ThresholdMin", 0.0, true);
            params.SetParameter("SA_ThresholdMax", 100.0, true);
        }
    }
    return SensorVQ::GetPossibleVideoSignals(params, specialTimeout);
}

void SensorPRX8166::UpdateDataArrivingMode(const XJStringA& location)
{
    // Video frames come one at a time, as triggered ones do.
    VQModel::SetDataArrivingMode(*this, m_MeasureMode.load() == 3 || m_TriggerMode.load() != 0, location);
}

namespace {

// Applies one bit list; false on a refused value (error pending).
bool P8166ApplyBits(SensorPRX8166& s, ParamExchange& params, const XJStringA& location, const P8166Bit* list,
                    int32 count)
{
    // The entries take effect one after the other. If one is refused, the bits applied before it
    // stay changed and m_OutputChanged stays set for them.
    for (int32 i = 0; i < count; ++i) {
        const P8166Bit& b = list[i];
        if (b.bit == kClearTrg || b.bit == kClearVideo) {
            const uint32 bits = b.bit == kClearTrg ? uint32(SensorPRX8166::oAddTrgCounter)
                                                   : uint32(SensorPRX8166::oVideoRaw | SensorPRX8166::oVideoCorr);
            // Goes through the three clearable bits and treats only those that belong to the
            // marker and are set, so nothing is logged or marked without a real change.
            for (uint32 one : {uint32(SensorPRX8166::oAddTrgCounter), uint32(SensorPRX8166::oVideoRaw),
                               uint32(SensorPRX8166::oVideoCorr)}) {
                const uint32 old = s.m_Output.load();
                if ((bits & one) && (old & one)) {
                    s.m_Output.store(old & ~one);
                    s.LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(),
                                       "m_Output.%s= %d, set m_OutputChanged to true", P8166BitName(one), 0);
                    s.m_SettingsChanged.store(true);
                    s.m_OutputChanged.store(true);
                }
            }
            continue;
        }
        // Read anew for each entry, because the entries before it may have changed other bits of
        // the same word.
        const uint32 old = s.m_Output.load();
        uint32 bit = b.bit;
        bool value = false;
        const char* from = b.name;
        const char* format = nullptr;
        if (b.bit == kIntensityGroup) {
            bit = SensorPRX8166::oAddIntensity;
            const bool current = (old & bit) != 0;
            static const char* const kForms[3] = {"SA_OutputAdditionalIntensity%s", "SA_OutputAdditionalIntensity1%s",
                                                  "SA_OutputAdditionalIntensity2%s"};
            static const char* const kLogs[3] = {"intenstiy", "intenstiy1", "intenstiy2"};
            bool any = false;
            bool result = false;
            // Answers name the intensity in up to three ways: without a number, for distance 1 and
            // for distance 2. One flag with value 1 is enough to set the common bit, so 0 and 1
            // together give 1.
            for (int k = 0; k < 3; ++k) {
                const XJStringA name = XJStringA::FormatS(kForms[k], b.name);
                int32 v = 0;
                const bool has = params.ExtractParameter(name.c_str(), v, 0, 1, s.m_SensorErrorMsg, false);
                if (s.m_SensorErrorMsg.HasError()) {
                    ApplyParam::ShowError(s, __FILE__, __LINE__, "APPLY_BIT_PARAM macro", name.c_str());
                    return false;
                }
                if (has) {
                    s.LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(), "%s= %d (from %s)", kLogs[k],
                                       int(v), name.c_str());
                    any = true;
                    result = result || v != 0;
                }
            }
            // If none of the three parameters is present, the answer says nothing about the
            // intensity and the bit stays.
            if (!any) {
                continue;
            }
            // Absent flags count as the current bit; with a single flag
            // present, the bit follows it.
            value = result;
            (void)current;
            from = "intensity";
            format = "m_Output.oAddIntensity= %d (from %s), set m_OutputChanged to %s";
        } else {
            int32 v = 0;
            // The parameter is optional, but if present it has to be 0 or 1; any other number is
            // an error and not taken as true.
            const bool has = params.ExtractParameter(b.name, v, 0, 1, s.m_SensorErrorMsg, false);
            if (s.m_SensorErrorMsg.HasError()) {
                ApplyParam::ShowError(s, __FILE__, __LINE__, "APPLY_BIT_PARAM macro", b.name);
                return false;
            }
            if (!has) {
                continue;
            }
            value = v != 0;
        }
        // An unchanged bit must not mark the layout as changed, or each repeated query would start
        // the data handling anew.
        if (value == ((old & bit) != 0)) {
            continue;
        }
        s.m_Output.store(value ? (old | bit) : (old & ~bit));
        if (format) {
            s.LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(), format, int(value), from, "true");
        } else {
            s.LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(),
                               "m_Output.%s= %d (from %s), set m_OutputChanged to true", P8166BitName(bit), int(value),
                               from);
        }
        s.m_SettingsChanged.store(true);
        s.m_OutputChanged.store(true);
    }
    return true;
}

}  // namespace

// Takes the settings of an executed command into the cached state: SP_ values after a Set_
// command, SA_ values after a Get_ command. A refused value ends the method early, without the
// base class and the final check. Commands that are not listed here only pass through to the base
// class.
ERR_CODE SensorPRX8166::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t cmdIndex = FormatApplyParams(classFuncParam, parameters, "SensorPRX8166");
    SHOW_SENSOR_ERROR_TEXT("FormatApplyParams (classFuncParam, parameters, \"SensorPRX8166\")");
    XJStringA command;
    if (cmdIndex != 0) {
        ErrorMsgNoError ignored;
        parameters.ExtractParameter("S_Command", command, ignored, false);
    }
    // Takes over the mastering, which shifts the zero point in RawToScaled. The frame layout
    // doesn't depend on it, so only m_SettingsChanged is set. A missing parameter is no error and
    // leaves the value.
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
    auto valueCount = [&](const char* name) -> ERR_CODE {
        double count = 0.0;
        if (!parameters.ExtractParameter(name, count, m_SensorErrorMsg, true)) {
            return ApplyParam::ShowError(*this, __FILE__, __LINE__, "APPLY_DBL_PARAM macro", name);
        }
        // Only the count 4294967295 (ALL) means endless output. Any other count ends after that
        // many values, so continuous arrival can no longer be assumed. A mode that is already
        // different from Continuous is kept.
        if (count != 4294967295.0 && m_TimestampHelper.GetDataArrivingMode() == TimestampHelper::Continuous) {
            m_TimestampHelper.SetDataArrivingMode(TimestampHelper::StopTriggered);
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, classFuncParam.c_str(), "m_DataArrivingMode= %s",
                             TimestampHelper::DataArrivingModeText(TimestampHelper::StopTriggered));
            m_SettingsChanged.store(true);
        }
        return ERR_NOERROR;
    };
    ERR_CODE r = ERR_NOERROR;
    const bool set = command.Left(4) == "Set_";
    if (command == "Set_SyncMode" || command == "Get_SyncMode") {
        APPLY_INT_PARAM(parameters, set ? "SP_SyncMode" : "SA_SyncMode", m_SyncMode, 0, 3, "m_SyncMode= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
    } else if (command == "Get_AllParameters") {
        APPLY_INT_PARAM(parameters, "SA_SyncMode", m_SyncMode, 0, 3, "m_SyncMode= %d (from ", ApplyParam::NoOutput)
        ENDIF
        APPLY_INT_PARAM(parameters, "SA_TriggerMode", m_TriggerMode, 0, 3, "m_TriggerMode= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        APPLY_INT_PARAM(parameters, "SA_DataOutInterface", m_DataOutInterface, 0, 3, "m_DataOutInterface= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        APPLY_INT_PARAM(parameters, "SA_MeasureMode", m_MeasureMode, 0, 3, "m_MeasureMode= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        if ((r = master("SA_Master")) != ERR_NOERROR) {
            return r;
        }
        // Has to follow the trigger and measure mode above, since the arriving mode is derived
        // from both.
        UpdateDataArrivingMode(classFuncParam);
        APPLY_INT_PARAM(parameters, "SA_UserLevel", m_UserLevel, -1, 1, "m_UserLevel= %d (from ", ApplyParam::NoOutput)
        ENDIF
        const int32 iface = m_DataOutInterface.load();
        // The interface was applied further up on purpose: it decides which of the two bit lists
        // fits the answer. With any other interface no values arrive, and all output bits are
        // cleared.
        if (iface == 1 || iface == 2) {
            const P8166Bit* list = iface == 1 ? kP8166AllRS422 : kP8166AllETH;
            const int32 count = iface == 1 ? int32(sizeof kP8166AllRS422 / sizeof kP8166AllRS422[0])
                                           : int32(sizeof kP8166AllETH / sizeof kP8166AllETH[0]);
            if (!P8166ApplyBits(*this, parameters, classFuncParam, list, count)) {
                return m_SensorErrorMsg.GetErrorCode();
            }
        } else {
            ClearOutputInfo();
        }
        CalcTransmittedData();
    } else if (command == "Get_UserLevel") {
        APPLY_INT_PARAM(parameters, "SA_UserLevel", m_UserLevel, -1, 1, "m_UserLevel= %d (from ", ApplyParam::NoOutput)
        ENDIF
    } else if (command == "Set_TriggerMode" || command == "Get_TriggerMode") {
        APPLY_INT_PARAM(parameters, set ? "SP_TriggerMode" : "SA_TriggerMode", m_TriggerMode, 0, 3,
                        "m_TriggerMode= %d (from ", ApplyParam::NoOutput)
        ENDIF
        UpdateDataArrivingMode(classFuncParam);
        // Only a Set_ command changes what the sensor sends; a query just brings the cache up to
        // date.
        if (set) {
            SetSensorDataChanged(parameters);
        }
    } else if (command == "Set_MeasureMode" || command == "Get_MeasureMode") {
        APPLY_INT_PARAM(parameters, set ? "SP_MeasureMode" : "SA_MeasureMode", m_MeasureMode, 0, 3,
                        "m_MeasureMode= %d (from ", ApplyParam::NoOutput)
        ENDIF
        UpdateDataArrivingMode(classFuncParam);
        if (set) {
            SetSensorDataChanged(parameters);
        }
    } else if (command == "Set_MasterValue" || command == "Get_MasterValue") {
        if ((r = master(set ? "SP_Master" : "SA_Master")) != ERR_NOERROR) {
            return r;
        }
        if (set) {
            SetSensorDataChanged(parameters);
        }
    } else if (command == "Set_DataOutInterface" || command == "Get_DataOutInterface") {
        APPLY_INT_PARAM(parameters, set ? "SP_DataOutInterface" : "SA_DataOutInterface", m_DataOutInterface, 0, 3,
                        "m_DataOutInterface= %d (from ", ApplyParam::NoOutput)
        ENDIF
        if (set) {
            SetSensorDataChanged(parameters);
        }
    } else if (command == "Set_MeasureValueCnt" || command == "Get_MeasureValueCnt") {
        if ((r = valueCount(set ? "SP_MeasureValueCnt" : "SA_MeasureValueCnt")) != ERR_NOERROR) {
            return r;
        }
    } else {
        for (const P8166Apply& a : kP8166Applies) {
            if (command != a.command) {
                continue;
            }
            // Outputs of the interface that is not active are not cached: Set_OutputAdditional_ETH
            // during RS422 operation leaves m_Output alone. The sensor's own settings have changed
            // all the same, so the mark for Set_ commands below is set in either case.
            if (m_DataOutInterface.load() == a.iface) {
                if (!P8166ApplyBits(*this, parameters, classFuncParam, a.bits, a.count)) {
                    return m_SensorErrorMsg.GetErrorCode();
                }
                CalcTransmittedData();
            }
            if (set) {
                SetSensorDataChanged(parameters);
            }
            break;
        }
    }
    r = SensorVQ::ApplySensorParams(parameters);
    // Runs after the base class, when all values of the command are in place, and also rebuilds
    // the layout if a bit had to go. The result of the base class is returned unchanged.
    CheckDataDependingOnMeasureMode();
    return r;
}

// Appends the material table after the header parameters of the base class. The return value comes
// from the base class alone, so it says nothing about the table.
bool SensorPRX8166::AddSetupHeaderParameters(XJStringA& text, double* specialTimeout)
{
    const bool base = SensorVQ::AddSetupHeaderParameters(text, specialTimeout);
    AddMaterialTable(text, specialTimeout);
    return base;
}
