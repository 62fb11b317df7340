// Steps the ASCII models take alike, for models with or without the
// mirroring base: the layout rebuild's start, the data-arriving mode, the
// state description lines, the automatic set-up follow-ups, the rate a
// link cannot carry. Free functions over the sensor's public members.
#pragma once

#include "Src/Sensors/Ascii/SensorVQ.h"

#include <atomic>
#include <functional>
#include <vector>

namespace VQModel {

// The rest words of an output answer: statistic names (ending in "_MIN",
// "_PEAK", "_MAX") and calculation names, each numbered and as one list,
// with their counts, for the interface name.
void StoreOutputSignalLists(ParamExchange& params, const std::vector<XJStringA>& rest, const char* interfaceName);

// A mode a Set_/Get_ pair of commands carries ("SP_"/"SA_" + name), and
// what follows its application.
enum ModeFollow : int32 { FollowArriving = 1, FollowCounts = 2, FollowDataChanged = 4, ModeIsEnum = 8 };
struct ModeRow {
    const char* name;
    std::atomic<int32>* member;
    int32 max;
    const char* format;
    int32 follow;
};
// The row of the Set_/Get_ command applied (applied: nullptr for none),
// its parameter into the member; an error is shown as the macros do.
ERR_CODE ApplyModeRow(SensorVQ& s, ParamExchange& params, const XJStringA& location, const XJStringA& command,
                      const ModeRow* rows, int32 count, const ModeRow*& applied);
// The SA_ answer of one row into its member.
ERR_CODE ApplyModeAnswer(SensorVQ& s, ParamExchange& params, const XJStringA& location, const ModeRow& row);

// One line of a state description: the bit mask and its text.
struct StateLine {
    uint32 mask;
    const char* text;
};

// Under the data lock: false when the output selection did not change
// since the last rebuild; else the rebuild has begun.
bool BeginLayoutRebuild(SensorVQ& s);
// The new layout of count entries into layout (-1 behind them), its count,
// its log line, and the base's follow-up.
void StoreLayout(SensorVQ& s, std::atomic<int32>* layout, int32 size, const int32* list, int32 count);
// The start of ApplySensorParams: the location text and the command
// applied (empty for an answer to none).
ERR_CODE BeginApply(SensorVQ& s, ParamExchange& parameters, const char* className, XJStringA& classFuncParam,
                    XJStringA& command);
void SetDataArrivingMode(SensorVQ& s, bool singleTriggered, const XJStringA& location);
// The two log lines of a cleared output flag; the settings changed.
void LogFlagCleared(SensorVQ& s, const char* location, const char* fieldName);

// The text of the line of mask, "Reserved" where lines has none.
const char* StateLineText(const StateLine* lines, int32 count, uint32 mask);
// "0x%08X: text" behind text, one line a mask.
void AppendStateLine(XJStringA& text, uint32 mask, const char* line);
// One line for each of the bits 0..bitCount-1, from lines or "Reserved".
void AppendStateBits(XJStringA& text, const StateLine* lines, int32 count, int32 bitCount);
template <size_t N>
void AppendStateBits(XJStringA& text, const StateLine (&lines)[N], int32 bitCount)
{
    AppendStateBits(text, lines, int32(N), bitCount);
}
ERR_CODE SetStateDescription(SensorVQ& s, ParamExchange& params, const char* signalName, const XJStringA& text);

// The sensor offers no reduced rate: what the link cannot carry is 0.
double FullRateOrNone(SensorVQ& s, double desiredDatarate, const char* location);

// The entry line of InitAfterSensorCommand.
void LogInitAfterCommand(SensorVQ& s, const char* location, SCmd_t cmdIdx, ERR_CODE errNumber, bool genericInit,
                         double* specialTimeout);
// In automatic mode: the name of the command just sent.
bool AutomaticCommandName(SensorVQ& s, SCmd_t cmdIdx, XJStringA& command);
// The answer text of command appended to SA_AutomaticSetupNivora.
ERR_CODE AppendAnswerOf(SensorVQ& s, const char* location, ParamExchange& params, const char* command,
                        double* specialTimeout);
// The output selection read back into SA_AutomaticSetupNivora.
ERR_CODE AppendOutputInfo(SensorVQ& s, const char* location, ParamExchange& params, double* specialTimeout);

// The automatic set-up of the base, then with AUTO_SETUP_SENSOR the light
// source switched on when read finds it off. read gives the state (0: off)
// or an error; switchOn names its command and call for the log.
struct LightSwitch {
    const char* command;
    const char* call;
    std::function<ERR_CODE(int32& state)> read;
    std::function<ERR_CODE()> switchOn;
};
ERR_CODE AutomaticSetupWithLight(SensorVQ& s, const char* location, ParamExchange& params, int32 mode,
                                 XJStringA& answer, double* specialTimeout, const LightSwitch& light);

}  // namespace VQModel
