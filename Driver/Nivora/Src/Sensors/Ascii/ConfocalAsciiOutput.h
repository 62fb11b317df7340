// What the confocal controllers on the ASCII command set share: for the
// two-channel ones (SensorQNV894x, SensorQNV898x) the bits of the flag
// words, the choice of calculation and statistic outputs by name and their
// apply steps; for all (also SensorVQ_QNV) the sync mode value.
#pragma once

#include "Base/XJTextUtil.h"
#include "Src/Core/ConfocalApplyParams.h"
#include "Src/Core/SensorApplyParams.h"

#include <limits>
#include <vector>

struct ConfocalAsciiBits {
    enum Queue : int32 { Ch1 = 0, Ch2 = 1, Sys = 2, MaxQueue = 3 };
    enum RangeBound : int32 { LOWER = 0, UPPER = 1 };

    // The first flag word; the QNV898x series sends distance 1 only.
    enum OutputBit : uint32 {
        oDistance1_Ch1 = 1u << 0,
        oDistance2_Ch1 = 1u << 1,
        oDistance3_Ch1 = 1u << 2,
        oDistance4_Ch1 = 1u << 3,
        oDistance5_Ch1 = 1u << 4,
        oDistance6_Ch1 = 1u << 5,
        oDistance1_Ch2 = 1u << 6,
        oDistance2_Ch2 = 1u << 7,
        oDistance3_Ch2 = 1u << 8,
        oDistance4_Ch2 = 1u << 9,
        oDistance5_Ch2 = 1u << 10,
        oDistance6_Ch2 = 1u << 11,
        oAddIntensity_Ch1 = 1u << 12,
        oAddIntensity_Ch2 = 1u << 13,
        oUnlinDist_Ch1 = 1u << 14,
        oUnlinDist_Ch2 = 1u << 15,
        oPeakSymmetry_Ch1 = 1u << 16,
        oPeakSymmetry_Ch2 = 1u << 17,
        oAddShutter_Ch1 = 1u << 18,
        oAddEncoder1_Ch1 = 1u << 19,
        oAddEncoder2_Ch1 = 1u << 20,
        oAddEncoder3_Ch1 = 1u << 21,
        oAddShutter_Ch2 = 1u << 22,
        oAddEncoder1_Ch2 = 1u << 23,
        oAddEncoder2_Ch2 = 1u << 24,
        oAddEncoder3_Ch2 = 1u << 25,
        oAddMeasrate = 1u << 26,
        oAddTrgTimeDiff = 1u << 27,
        oAddTimestamp = 1u << 28,
        oAddTimestampLo = 1u << 29,
        oAddTimestampHi = 1u << 30,
        oAddCounter = 1u << 31,
    };
    // The video flag word.
    enum VideoBit : uint32 {
        oVideoRaw_Ch1 = 1u << 0,
        oVideoDark_Ch1 = 1u << 1,
        oVideoLight_Ch1 = 1u << 2,
        oVideoRaw_Ch2 = 1u << 3,
        oVideoDark_Ch2 = 1u << 4,
        oVideoLight_Ch2 = 1u << 5,
    };
};

namespace ConfocalAscii {

// The core's sync mode value of a controller's sync mode: 0 and 1 as they
// are, 2 up to last as 3, anything else -1.
inline int32 SyncModeValueOf(int32 mode, int32 last)
{
    if (mode == 0 || mode == 1) {
        return mode;
    }
    return mode >= 2 && mode <= last ? 3 : -1;
}

// A step that found nothing to change still fails while an error is
// pending (one left by a step whose result is not examined).
inline int Pending(ZKSensor& s, int result)
{
    return result == 0 && s.m_SensorErrorMsg.HasError() ? -1 : result;
}

// Selects the calculation and statistic outputs the blank-separated names
// stand for: each name must match a slot in use (used: its flag), else the
// command is refused with notFound at notFoundLocation and nothing changes
// here (flags the same command changed before keep m_OutputChanged set).
// A changed selection is logged at location and marks the output changed.
template <class Sensor, class Slot, int32 Q, int32 C, int32 P, int32 K>
ERR_CODE SelectCalcStat(Sensor& s, const XJStringA& names, const Slot (&calcSlots)[Q][C], const Slot (&statSlots)[P][K],
                        bool Slot::*used, bool (&calcOut)[Q][C], bool (&statOut)[P][K], const char* location,
                        ERR_CODE notFound, const char* notFoundLocation)
{
    std::vector<XJStringA> words;
    SplitString(names, words, " ");
    bool calc[Q][C] = {};
    bool stat[P][K] = {};
    for (const XJStringA& word : words) {
        // An empty word (two blanks in a row) names nothing: a slot not in
        // use must never be selected through it.
        if (word.IsEmpty()) {
            continue;
        }
        bool found = false;
        for (int32 q = 0; q < Q; ++q) {
            for (int32 c = 0; c < C; ++c) {
                const Slot& slot = calcSlots[q][c];
                if (slot.*used && slot.m_Name == word) {
                    calc[q][c] = true;
                    found = true;
                }
            }
        }
        for (int32 p = 0; p < P; ++p) {
            for (int32 k = 0; k < K; ++k) {
                const Slot& slot = statSlots[p][k];
                if (slot.*used && slot.m_Name == word) {
                    stat[p][k] = true;
                    found = true;
                }
            }
        }
        if (!found) {
            return s.m_SensorErrorMsg.SetError(
                notFound, notFoundLocation,
                XJStringA::FormatS("Parameter value %s is not found in calculation or statistic list", word.c_str()));
        }
    }
    auto changed = [&]() {
        ApplyParam::MarkOutputChanged(s);
        s.m_SettingsChanged.store(true);
    };
    for (int32 q = 0; q < Q; ++q) {
        for (int32 c = 0; c < C; ++c) {
            if (calc[q][c] != calcOut[q][c]) {
                calcOut[q][c] = calc[q][c];
                s.LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location,
                                   "m_Output.oCalculation[%d][%d]= %s, set m_OutputChanged to true", int(q), int(c),
                                   BoolToText(calc[q][c]));
                changed();
            }
        }
    }
    for (int32 p = 0; p < P; ++p) {
        for (int32 k = 0; k < K; ++k) {
            if (stat[p][k] != statOut[p][k]) {
                statOut[p][k] = stat[p][k];
                s.LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location,
                                   "m_Output.oStatistic[%d][%d]= %s, set m_OutputChanged to true", int(p), int(k),
                                   BoolToText(stat[p][k]));
                changed();
            }
        }
    }
    return s.VerifyNoSensorError();
}

// The range, name and serial number of a channel's sensor from Get_Info
// (command 35, channel 1) or its _Ch1/_Ch2 forms (550, 551). True when a
// step failed; result is then the error path's code.
template <class Sensor, class Info>
bool ApplyChannelInfo(Sensor& s, ParamExchange& parameters, const XJStringA& classFuncParam, SCmd_t cmdIndex,
                      Info (&infos)[ConfocalAsciiBits::MaxQueue], ERR_CODE& result)
{
    const char* suffix = cmdIndex == 35 ? "" : (cmdIndex == 550 ? "_Ch1" : "_Ch2");
    const char* ch = cmdIndex == 551 ? "Ch2" : "Ch1";
    Info& info = infos[cmdIndex == 551 ? ConfocalAsciiBits::Ch2 : ConfocalAsciiBits::Ch1];
    const XJStringA rangeHead = XJStringA::FormatS("m_SensorInfo[%s].m_Range[UPPER]= %%.3f (from ", ch);
    const XJStringA nameHead = XJStringA::FormatS("m_SensorInfo[%s].m_SensorName= %%s (from ", ch);
    const XJStringA serialHead = XJStringA::FormatS("m_SensorInfo[%s].m_SerialNumber= %%s (from ", ch);
    auto failed = [&](int step, const char* macro) {
        if (Pending(s, step) >= 0) {
            return false;
        }
        result = s.ShowSensorError(__FILE__, __LINE__, macro);
        return true;
    };
    return failed(ApplyParam::Dbl(s, classFuncParam, parameters, XJStringA::FormatS("SA_Range%s", suffix).c_str(),
                                  info.m_Range[ConfocalAsciiBits::UPPER], 0.0, std::numeric_limits<double>::max(),
                                  rangeHead.c_str(), ApplyParam::NoOutput),
                  "APPLY_DBL_PARAM macro") ||
           failed(ApplyParam::Str(s, classFuncParam, parameters, XJStringA::FormatS("SA_Name%s", suffix).c_str(),
                                  info.m_SensorName, nameHead.c_str(), ApplyParam::NoOutput),
                  "APPLY_STR_PARAM macro") ||
           failed(ApplyParam::Str(s, classFuncParam, parameters, XJStringA::FormatS("SA_Serial%s", suffix).c_str(),
                                  info.m_SerialNumber, serialHead.c_str(), ApplyParam::NoOutput),
                  "APPLY_STR_PARAM macro");
}

// The computation table into the slots: mode 0 (Get_AllParameters) clears
// every slot first; an answer (fromAnswer) carries SA_ComputationEntries
// numbered rows, Set_Computation one SP_ row. Operations 4-6 fill a slot,
// the others clear it. nameRequired: the row's name must be there; idMax
// names the bound in the step texts.
template <class Sensor, class Slot, int32 Q, int32 C>
ERR_CODE ApplyComputationTable(Sensor& s, ParamExchange& parameters, int32 mode, bool fromAnswer, Slot (&slots)[Q][C],
                               bool Slot::*used, bool nameRequired, const char* idMax)
{
    if (mode != 1 && parameters.FindParameter("SA_ComputationTable", ParamExchange::STRING) == nullptr) {
        return s.VerifyNoSensorError();
    }
    if (mode == 0) {
        for (auto& queue : slots) {
            for (Slot& slot : queue) {
                slot.Clear();
            }
        }
    }
    ErrorMsg& error = s.m_SensorErrorMsg;
    const char* prefix = fromAnswer ? "SA" : "SP";
    int32 cnt = 1;
    if (fromAnswer) {
        cnt = parameters.ExtractParameterInt("SA_ComputationEntries", error);
        if (error.HasError()) {
            return s.ShowSensorError(
                __FILE__, __LINE__,
                "cnt= parameters.ExtractParameterInt (\"SA_ComputationEntries\", m_SensorErrorMsg)");
        }
    }
    const XJStringA idStep = XJStringA::FormatS("int32_t id= parameters.ExtractParameter (XJStringA::FormatS "
                                                "(\"%%s_ComputationID%%s\", prefix, index.c_str()), 1, %s, "
                                                "m_SensorErrorMsg)-1",
                                                idMax);
    for (int32 i = 1; i <= cnt; ++i) {
        const XJStringA index = fromAnswer ? XJStringA::FormatS("%d", int(i)) : XJStringA();
        auto name = [&](const char* field) {
            return XJStringA::FormatS("%s_Computation%s%s", prefix, field, index.c_str());
        };
        const int32 queue = parameters.ExtractParameter(name("Queue").c_str(), ConfocalAsciiBits::Ch1, Q - 1, error);
        if (error.HasError()) {
            return s.ShowSensorError(__FILE__, __LINE__,
                                     "Queue queue= static_cast<Queue>(parameters.ExtractParameter (XJStringA::FormatS "
                                     "(\"%s_ComputationQueue%s\", prefix, index.c_str()), Ch1, MaxQueue-1, "
                                     "m_SensorErrorMsg))");
        }
        const int32 id = parameters.ExtractParameter(name("ID").c_str(), 1, C, error) - 1;
        if (error.HasError()) {
            return s.ShowSensorError(__FILE__, __LINE__, idStep.c_str());
        }
        const int32 operation = parameters.ExtractParameter(name("Operation").c_str(), 0, 6, error);
        if (error.HasError()) {
            return s.ShowSensorError(__FILE__, __LINE__,
                                     "int32_t operation= parameters.ExtractParameter (XJStringA::FormatS "
                                     "(\"%s_ComputationOperation%s\", prefix, index.c_str()), 0, 6, m_SensorErrorMsg)");
        }
        const XJStringA text = nameRequired ? parameters.ExtractParameterStr(name("Name").c_str(), error)
                                            : parameters.ExtractParameterStr(name("Name").c_str(), XJStringA(), error);
        if (error.HasError()) {
            return s.ShowSensorError(__FILE__, __LINE__,
                                     "XJStringA name= parameters.ExtractParameterStr (XJStringA::FormatS "
                                     "(\"%s_ComputationName%s\", prefix, index.c_str()), m_SensorErrorMsg)");
        }
        Slot& slot = slots[queue][id];
        if (operation >= 4) {
            slot.*used = true;
            slot.m_Name = text;
            slot.m_Queue = queue;
        } else {
            slot.Clear();
        }
    }
    return s.VerifyNoSensorError();
}

// The setup line that saves the measure setting of number setupIndex
// (1 = the first the sensor lists) as "Save_MeasureParameters".
template <class Sensor>
bool AddSaveSetupCommand(Sensor& s, XJStringA& text, int32 setupIndex, double* specialTimeout)
{
    std::vector<XJStringA> names;
    if (!s.GetMeasSettingsList(text, names, specialTimeout) || setupIndex < 1 || setupIndex > int32(names.size())) {
        return false;
    }
    ParamExchange p;
    p.SetParameter("SP_SettingName", names[size_t(setupIndex - 1)], true);
    return s.AppendSetupCommandLine(text, "Save_MeasureParameters", &p, true);
}

// The system signal's limits of Get_AllParameters or of
// Set/Get_SystemSignalRange (prefix "SP" or "SA"). True when a step
// failed; result is then the error path's code.
template <class Sensor, class Info>
bool ApplySystemSignalRange(Sensor& s, ParamExchange& parameters, const XJStringA& classFuncParam, const char* prefix,
                            Info& sys, ERR_CODE& result)
{
    const double max = std::numeric_limits<double>::max();
    const double lowest = std::numeric_limits<double>::lowest();
    const XJStringA lower = XJStringA::FormatS("%s_SystemSignalRangeLowerLimit", prefix);
    const XJStringA upper = XJStringA::FormatS("%s_SystemSignalRangeUpperLimit", prefix);
    for (int bound = 0; bound < 2; ++bound) {
        const int step =
            ApplyParam::Dbl(s, classFuncParam, parameters, (bound == 0 ? lower : upper).c_str(),
                            sys.m_Range[bound == 0 ? ConfocalAsciiBits::LOWER : ConfocalAsciiBits::UPPER], lowest, max,
                            bound == 0 ? "m_SensorInfo[Sys].m_Range[LOWER]= %.6f (from "
                                       : "m_SensorInfo[Sys].m_Range[UPPER]= %.6f (from ",
                            ApplyParam::NoOutput);
        if (Pending(s, step) < 0) {
            result = s.ShowSensorError(__FILE__, __LINE__, "APPLY_DBL_PARAM macro");
            return true;
        }
    }
    return false;
}

// The sensor information of Get_AllParameters: ranges, names and serial
// numbers of channel 1 (also without suffix) and 2, the system signal's
// limits. True when a step failed; result is then the error path's code.
template <class Sensor, class Info>
bool ApplyAllSensorInfo(Sensor& s, ParamExchange& parameters, const XJStringA& classFuncParam,
                        Info (&infos)[ConfocalAsciiBits::MaxQueue], ERR_CODE& result)
{
    using Bits = ConfocalAsciiBits;
    const double max = std::numeric_limits<double>::max();
    Info& ch1 = infos[Bits::Ch1];
    Info& ch2 = infos[Bits::Ch2];
    Info& sys = infos[Bits::Sys];
    auto failed = [&](int step, const char* macro) {
        if (Pending(s, step) >= 0) {
            return false;
        }
        result = s.ShowSensorError(__FILE__, __LINE__, macro);
        return true;
    };
    auto dbl = [&](const char* name, decltype(ch1.m_Range[0])& member, double minValue, const char* head) {
        return failed(
            ApplyParam::Dbl(s, classFuncParam, parameters, name, member, minValue, max, head, ApplyParam::NoOutput),
            "APPLY_DBL_PARAM macro");
    };
    auto str = [&](const char* name, XJStringA& member, const char* head) {
        return failed(ApplyParam::Str(s, classFuncParam, parameters, name, member, head, ApplyParam::NoOutput),
                      "APPLY_STR_PARAM macro");
    };
    return dbl("SA_Range", ch1.m_Range[Bits::UPPER], 0.0, "m_SensorInfo[Ch1].m_Range[UPPER]= %.3f (from ") ||
           dbl("SA_Range_Ch1", ch1.m_Range[Bits::UPPER], 0.0, "m_SensorInfo[Ch1].m_Range[UPPER]= %.3f (from ") ||
           dbl("SA_Range_Ch2", ch2.m_Range[Bits::UPPER], 0.0, "m_SensorInfo[Ch2].m_Range[UPPER]= %.3f (from ") ||
           str("SA_Name", ch1.m_SensorName, "m_SensorInfo[Ch1].m_SensorName= %s (from ") ||
           str("SA_Name_Ch1", ch1.m_SensorName, "m_SensorInfo[Ch1].m_SensorName= %s (from ") ||
           str("SA_Name_Ch2", ch2.m_SensorName, "m_SensorInfo[Ch2].m_SensorName= %s (from ") ||
           str("SA_Serial", ch1.m_SerialNumber, "m_SensorInfo[Ch1].m_SerialNumber= %s (from ") ||
           str("SA_Serial_Ch1", ch1.m_SerialNumber, "m_SensorInfo[Ch1].m_SerialNumber= %s (from ") ||
           str("SA_Serial_Ch2", ch2.m_SerialNumber, "m_SensorInfo[Ch2].m_SerialNumber= %s (from ") ||
           ApplySystemSignalRange(s, parameters, classFuncParam, "SA", sys, result);
}

// A video signal the video page reads by a command of its own (the
// correction tables).
struct StaticVideoSignal {
    const char* name;
    const char* command;
    const char* parameter;
};

// The fixed part of the video page's description: how a signal is switched
// on for the data output (eth: Ethernet) and read, the static signals and
// the threshold setting.
inline void PutVideoPageCommands(ParamExchange& params, bool eth, const StaticVideoSignal* statics, int32 count)
{
    params.SetParameter("SA_ActivateSignalCmd",
                        XJStringA(eth ? "S_Command=Update_Output_ETH" : "S_Command=Update_Output_RS422"), true);
    params.SetParameter("SA_ReadSignalCmd", XJStringA("S_Command=Get_VideoStreamSignal"), true);
    params.SetParameter("SA_StaticVideoSignalsCnt", count, true);
    for (int32 j = 1; j <= count; ++j) {
        const StaticVideoSignal& signal = statics[j - 1];
        params.SetParameter(XJStringA::FormatS("SA_StaticVideoSignalName#%d", int(j)).c_str(), XJStringA(signal.name),
                            true);
        params.SetParameter(XJStringA::FormatS("SA_StaticVideoSignalCmd#%d", int(j)).c_str(), XJStringA(signal.command),
                            true);
        params.SetParameter(XJStringA::FormatS("SA_StaticVideoSignalParameter#%d", int(j)).c_str(),
                            XJStringA(signal.parameter), true);
        params.SetParameter(XJStringA::FormatS("SA_StaticVideoPixelValueMax#%d", int(j)).c_str(), int32_t(4095), true);
    }
    params.SetParameter("SA_ThresholdCmd", XJStringA("MinimumThreshold"), true);
    params.SetParameter("SA_ThresholdParameter", XJStringA("MinimumThreshold"), true);
    params.SetParameter("SA_ThresholdMin", 0.5, true);
    params.SetParameter("SA_ThresholdMax", 100.0, true);
}

}  // namespace ConfocalAscii

// The apply steps of the appliers: they need parameters and classFuncParam
// in scope and return the error path's code from the enclosing member.
#define CONFOCAL_ASCII_STEP(stepText, call)                                                                            \
    do {                                                                                                               \
        if (ConfocalAscii::Pending(*this, (call)) < 0) {                                                               \
            return ShowSensorError(__FILE__, __LINE__, stepText);                                                      \
        }                                                                                                              \
    } while (0)
#define CONFOCAL_ASCII_INT(name, member, minValue, maxValue, head)                                                     \
    CONFOCAL_ASCII_STEP("APPLY_INT_PARAM macro", ApplyParam::Int(*this, classFuncParam, parameters, name, member,      \
                                                                 minValue, maxValue, head, ApplyParam::NoOutput))
#define CONFOCAL_ASCII_DBL(name, member, minValue, maxValue, head)                                                     \
    CONFOCAL_ASCII_STEP("APPLY_DBL_PARAM macro", ApplyParam::Dbl(*this, classFuncParam, parameters, name, member,      \
                                                                 minValue, maxValue, head, ApplyParam::NoOutput))
#define CONFOCAL_ASCII_STR(name, member, head)                                                                         \
    CONFOCAL_ASCII_STEP("APPLY_STR_PARAM macro",                                                                       \
                        ApplyParam::Str(*this, classFuncParam, parameters, name, member, head, ApplyParam::NoOutput))
#define CONFOCAL_ASCII_BIT(name, word, mask, head)                                                                     \
    CONFOCAL_ASCII_STEP("APPLY_BIT_PARAM macro",                                                                       \
                        ConfocalApply::Bit(*this, classFuncParam, parameters, name, word, mask, head))
