// ControllerWYE: the parameter texts of its own commands, their answers
// (tunnel answers and channel identifications included) as SA_ parameters,
// and what follows a command.
#include "Src/Sensors/Hosts/Boxes/ControllerWYE.h"

#include "Base/DriverUtil.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/Hosts/Boxes/WYETables.h"

#include <cstring>

using WYETables::KeywordList;
using WYETables::Selection;

namespace {

const char* const kWYEInterpretLocation = "ControllerWYE::InterpretGenericAnswer";

// For a keyword whose choice has no influence on what follows. Where the next parameter depends on
// the choice, BuildBoxText calls ParameterToString itself and uses the index it returns.
void AddIndex(ControllerWYE& unit, ParamExchange& params, XJStringA& text, const char* name, const KeywordList& list)
{
    unit.ParameterToString(params, text, name, list.entries, list.count);
}

// "Set_EncoderMode1" -> "SP_EncoderMode1": the parameter of a set command.
XJStringA SetParam(const XJStringA& command)
{
    // Drops four characters without looking at them, so the name must begin with "Set_".
    return XJStringA("SP_") + command.Mid(4);
}

// The channel digit a twin command ends in.
const char* Digit(const XJStringA& command)
{
    // Any name that does not end in '2' gives "1", even an empty one or one without a channel.
    // BuildBoxText and InterpretBoxAnswer work it out for every command but use it just for the
    // analog values.
    return command.GetLength() > 0 && command.GetAt(command.GetLength() - 1) == '2' ? "2" : "1";
}

bool StartsWith(const XJStringA& text, const char* prefix)
{
    // Compares the length of the prefix and ignores what follows, so "Set_TriggerEncoderMin1" and
    // "Set_TriggerEncoderMin2" both match "Set_TriggerEncoderMin".
    return std::strncmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

// Compares what follows the first four characters: "Set_Sensor1Filter2" is checked as
// "Sensor1Filter2". The prefix itself is not looked at, so callers test for "Set_" or "Get_" as
// well.
bool IsFilterCommand(const XJStringA& name)
{
    static const char* const kFilters[] = {"Sensor1Filter1", "Sensor1Filter2", "Sensor2Filter1",
                                           "Sensor2Filter2", "WYEFilter1",     "WYEFilter2"};
    if (name.GetLength() < 5) {
        return false;
    }
    const XJStringA rest = name.Mid(4);
    for (const char* f : kFilters) {
        if (rest == f) {
            return true;
        }
    }
    return false;
}

// The extra values a filter mode carries: suffixes of its parameter names
// and whether each is a count (int) or a frequency (double).
struct FilterValues {
    // The order is the order on the line, for sending and for reading. A null entry means no
    // value.
    const char* names[2];
    bool count;
};
// Indexed by filter mode, so the rows must keep the order of WYETables::kFilterMode. Mode 6 of
// "Set_WYEFilter1" sends SP_WYEFilter1LowFrequency and then SP_WYEFilter1HighFrequency; mode 0
// sends the keyword alone.
const FilterValues kFilterValues[ControllerWYE::FilterCount] = {
    {{nullptr, nullptr}, false},
    {{"MovingCount", nullptr}, true},
    {{"RecursiveCount", nullptr}, true},
    {{"MedianCount", nullptr}, true},
    {{"LowFrequency", nullptr}, false},
    {{"HighFrequency", nullptr}, false},
    {{"LowFrequency", "HighFrequency"}, false},
};

// The objects a nested command retired, named in the outer answer (under
// the next free CA_RemoveSensorPtr name).
void MoveRemovedPointers(const ParamExchange& from, ParamExchange& to)
{
    for (int i = 0; i < from.GetParameterCount(); ++i) {
        const ParamExchange::Entry& e = from.GetParameterAt(i);
        // The 18 characters are the length of "CA_RemoveSensorPtr", so numbered names match too.
        // The entry type is checked as well, because GetPtr is called on it below.
        if (e.m_Type != ParamExchange::PTR || std::strncmp(e.m_Name.c_str(), "CA_RemoveSensorPtr", 18) != 0) {
            continue;
        }
        XJStringA name("CA_RemoveSensorPtr");
        // Looks for a free name, so that a pointer already reported is not overwritten and lost to
        // the caller. If the outer answer holds the plain name and the one ending in 2, the next
        // pointer is stored under the one ending in 3.
        for (int32 n = 2; to.FindParameter(name.c_str(), ParamExchange::PTR); ++n) {
            name.Format("CA_RemoveSensorPtr%d", int(n));
        }
        to.SetParameter(name.c_str(), e.GetPtr(), true);
    }
}

}  // namespace

// Appends the command's parameters to text in the order they go on the line and sets a longer or
// shorter answer timeout where the command needs its own. True says that the name was recognised
// here, not that its parameters were good; those errors are collected in m_SensorErrorMsg.
bool ControllerWYE::BuildBoxText(ParamExchange& params, const XJStringA& name, XJStringA& text)
{
    const char* d = Digit(name);
    if (name == "Set_SyncMode") {
        SetInternalAnswerTimeout(params, 15000.0, 0);
        // ParameterToString returns the index of the chosen keyword. Only choice 2 is followed by
        // a logic word, and the Get_SyncMode answer is read by the same rule.
        if (ParameterToString(params, text, "SP_SyncMode", WYETables::kSyncMode.entries, WYETables::kSyncMode.count) ==
            2) {
            AddIndex(*this, params, text, "SP_SyncLogic", WYETables::kLogic);
        }
    } else if (name == "Reset_Boot") {
        AddIndex(*this, params, text, "SP_AllDevices", WYETables::kAllDevices);
    } else if (name == "Set_TriggerMode") {
        AddIndex(*this, params, text, "SP_TriggerMode", WYETables::kTriggerMode);
    } else if (name == "Set_TriggerLevel") {
        AddIndex(*this, params, text, "SP_TriggerLevel", WYETables::kTriggerLevel);
        AddIndex(*this, params, text, "SP_TriggerLogic", WYETables::kLogic);
    } else if (name == "Set_EncoderInterpolation1" || name == "Set_EncoderInterpolation2") {
        AddIndex(*this, params, text, SetParam(name).c_str(), WYETables::kInterpolation);
    } else if (name == "Set_EncoderMode1" || name == "Set_EncoderMode2") {
        SetInternalAnswerTimeout(params, 400.0, 0);
        AddIndex(*this, params, text, SetParam(name).c_str(), WYETables::kEncoderMode);
    } else if (name == "Set_IPDataTransferMode") {
        const int32 protocol = ParameterToString(params, text, "SP_Protocol", WYETables::kProtocolCommand.entries,
                                                 WYETables::kProtocolCommand.count);
        // What follows depends on the protocol: 2 takes address and port, 3 takes neither, and the
        // others take the port alone.
        if (protocol == 2) {
            AddStringParameter(params, text, "SP_RemoteAddress", false);
        }
        if (protocol != 3) {
            AddIntParameter(params, text, "SP_Port");
        }
    } else if (name == "Set_Default") {
        SetInternalAnswerTimeout(params, 15000.0, 0);
        int32 justActual = 0;
        int32 keepDevice = 0;
        const bool hasJust = params.ExtractParameter("SP_JustActualSetup", justActual, 0, 1, m_SensorErrorMsg, true);
        const bool hasKeep = params.ExtractParameter("SP_KeepDevice", keepDevice, 0, 1, m_SensorErrorMsg, true);
        // "ALL" is sent only if the parameter was given and is 0; a missing one must not widen the
        // reset, although the variable is 0 then too. SP_JustActualSetup 0 with SP_KeepDevice 1
        // appends "ALL NODEVICE".
        if (hasJust && justActual == 0) {
            text += "ALL";
        }
        if (hasKeep) {
            if (keepDevice == 1) {
                // Behind its blank even when "ALL" is not sent: the unit reads it so.
                text += " NODEVICE";
            }
            // The inverse of SP_KeepDevice: 0 stores 1, because the interface settings are reset
            // too, and 1 stores 0. Without SP_KeepDevice the parameter is not written.
            params.SetParameter("CP_InterfaceParamsChange", int32_t(keepDevice == 0 ? 1 : 0), true);
        }
    } else if (name == "Set_MeasureMode") {
        AddIndex(*this, params, text, "SP_MeasureMode", WYETables::kMeasureMode);
    } else if (name == "Set_Samplerate") {
        SetInternalAnswerTimeout(params, 1000.0, 0);
        AddDoubleParameter(params, text, "SP_Measrate", "%.3f", false);
    } else if (name == "Set_DataOutInterface") {
        AddIndex(*this, params, text, "SP_DataOutInterface", WYETables::kDataOutputCommand);
    } else if (name == "Set_Resampling") {
        // The number comes first, then the list of selected values. The false asks for the table
        // of command parameters; InterpretBoxAnswer uses the same function with true for the
        // answer.
        AddIntParameter(params, text, "SP_Resampling");
        const Selection& set = WYETables::Resampling(false);
        BuildMultiParamList(text, params, set.Entries(), set.Count());
    } else if (name == "Set_ErrorOutput1" || name == "Set_ErrorOutput2") {
        AddIndex(*this, params, text, SetParam(name).c_str(), WYETables::kErrorOutput);
    } else if (name == "Set_AnalogOutput1" || name == "Set_AnalogOutput2") {
        // A fixed value goes on the line just for choice 0. For "Set_AnalogOutput2" the two
        // parameters are SP_AnalogOutput2 and SP_AnalogValue2.
        if (ParameterToString(params, text, SetParam(name).c_str(), WYETables::kAnalogOutput.entries,
                              WYETables::kAnalogOutput.count) == 0) {
            AddDoubleParameter(params, text, (XJStringA("SP_AnalogValue") + d).c_str(), "%.4f", false);
        }
    } else if (name == "Scan_Sensor1" || name == "Scan_Sensor2") {
        SetInternalAnswerTimeout(params, 8000.0, 0);
        // The channel is scanned afresh: its object is reset before the line
        // goes, a hosted sensor named in this command's answer.
        CheckSensorInst(name == "Scan_Sensor1" ? ChIdx1 : ChIdx2, nullptr, &params);
    } else if (name == "Set_Output_USB" || name == "Set_Output_ETH") {
        // The interface suffix picks the parameter names, so the flags of USB and Ethernet can
        // stand in one exchange without clashing.
        const Selection& set = WYETables::Output(false, name == "Set_Output_USB" ? "_USB" : "_ETH");
        BuildMultiParamList(text, params, set.Entries(), set.Count());
    } else if (name == "Set_EncoderLatchSource1" || name == "Set_EncoderLatchSource2") {
        SetInternalAnswerTimeout(params, 400.0, 0);
        AddIndex(*this, params, text, SetParam(name).c_str(), WYETables::kLatchSource);
    } else if (name == "Set_EncoderLatchSourceSync1" || name == "Set_EncoderLatchSourceSync2") {
        SetInternalAnswerTimeout(params, 400.0, 0);
        AddIndex(*this, params, text, SetParam(name).c_str(), WYETables::kLatchSourceSync);
    } else if (name == "Set_MultiFunctionInputMode") {
        SetInternalAnswerTimeout(params, 1500.0, 0);
        AddIndex(*this, params, text, "SP_MultiFunctionInputMode", WYETables::kMultiFunctionInput);
        AddIndex(*this, params, text, "SP_MultiFunctionInputLogic", WYETables::kLogic);
    } else if (name == "Get_MultiFunctionInputMode") {
        SetInternalAnswerTimeout(params, 2500.0, 0);
    } else if (name == "Set_ChannelMode1" || name == "Set_ChannelMode2") {
        // Choice 1 puts the channel in sensor mode, where the unit may need longer to answer; the
        // other modes keep the usual timeout.
        if (ParameterToString(params, text, SetParam(name).c_str(), WYETables::kChannelMode.entries,
                              WYETables::kChannelMode.count) == 1) {
            SetInternalAnswerTimeout(params, 8000.0, 0);
        }
    } else if (name == "Set_OutputScale_USB") {
        SetInternalAnswerTimeout(params, 400.0, 0);
        // Only choice 1 carries the two limits, minimum first.
        if (ParameterToString(params, text, "SP_OutputScaleMode", WYETables::kOutputScaleMode.entries,
                              WYETables::kOutputScaleMode.count) == 1) {
            AddDoubleParameter(params, text, "SP_OutputMinValue", "%.4f", false);
            AddDoubleParameter(params, text, "SP_OutputMaxValue", "%.4f", false);
        }
    } else if (StartsWith(name, "Set_") && IsFilterCommand(name)) {
        const XJStringA base = SetParam(name);
        int32 mode = 0;
        // The range check comes before the mode is used as an index into both filter tables.
        // Without a valid mode nothing is appended.
        if (params.ExtractParameter(base.c_str(), mode, 0, FilterCount - 1, m_SensorErrorMsg, true)) {
            text += m_sFilterModes[mode];
            for (const char* value : kFilterValues[mode].names) {
                if (!value) {
                    continue;
                }
                const XJStringA param = base + value;
                // Counts are written as whole numbers, frequencies with four decimals. The
                // parameter name is the filter's own name plus the suffix, such as
                // SP_Sensor1Filter1MovingCount.
                if (kFilterValues[mode].count) {
                    AddIntParameter(params, text, param.c_str());
                } else {
                    AddDoubleParameter(params, text, param.c_str(), "%.4f", false);
                }
            }
        }
    } else if (name == "Get_EncoderReference1" || name == "Get_EncoderReference2") {
        SetInternalAnswerTimeout(params, 500.0, 0);
    } else if (StartsWith(name, "Set_TriggerEncoderStepsize") || StartsWith(name, "Set_TriggerEncoderMin") ||
               StartsWith(name, "Set_TriggerEncoderMax")) {
        AddDoubleParameter(params, text, SetParam(name).c_str(), "%.0f", false);
    } else if (StartsWith(name, "Set_TriggerEncoderStart")) {
        const XJStringA param = SetParam(name);
        const double value = params.ExtractParameterDbl(param.c_str(), m_SensorErrorMsg);
        // -1 stands for no start value and is sent as the word NONE; -1.0 has an exact double
        // representation, so the direct comparison holds. InterpretBoxAnswer turns NONE back into
        // -1.
        if (!m_SensorErrorMsg.HasError() && value == -1.0) {
            text += "NONE";
        } else {
            AddDoubleParameter(params, text, param.c_str(), "%.0f", false);
        }
    } else if (StartsWith(name, "Set_TriggerEncoderPulseWidth")) {
        AddIntParameter(params, text, SetParam(name).c_str());
    } else {
        // Nothing has been appended to text at this point, so the caller can handle the command in
        // another way.
        return false;
    }
    return true;
}

void ControllerWYE::AppendAnswerParamSuffix(ParamExchange& params, const char* suffix)
{
    // Rebuilt in order: each entry renamed once, by its own name only.
    ParamExchange renamed;
    // Entries are copied, so params stays unchanged while it is being read. Names without SA_ are
    // carried over as they are.
    for (int i = 0; i < params.GetParameterCount(); ++i) {
        ParamExchange::Entry entry = params.GetParameterAt(i);
        if (std::strncmp(entry.m_Name.c_str(), "SA_", 3) == 0) {
            entry.m_Name += suffix;
        }
        renamed.SetParameterEntry(entry, false);
    }
    // Emptied first; otherwise the old names without suffix would remain beside the new ones.
    params.RemoveAll();
    params.CopyParameters(renamed, true);
}

void ControllerWYE::ExtractTunnelAnswer(const char*& cursor, XJStringA& answer)
{
    // With a null cursor the answer is left as the caller passed it.
    if (!cursor) {
        return;
    }
    // The characters around the sensor's answer are dropped unread.
    const char* rest = *cursor ? cursor + 1 : cursor;
    const int32 length = int32(std::strlen(rest));
    // The opening character was skipped above and the last one is cut here: [ABC] gives ABC. An
    // empty text or a single character gives an empty answer, to which the line end and prompt are
    // still added.
    answer = length > 0 ? XJStringA(rest, length - 1) : XJStringA();
    // Everything up to the end of the text counts as the sensor's answer, so the cursor ends on
    // the terminator.
    cursor = rest + length;
    answer += "\r\n->";
    // "OUTPUT " up to the first line end, which must be CR LF.
    const char* text = answer.c_str();
    for (const char* at = std::strstr(text, "OUTPUT "); at; at = std::strstr(at + 1, "OUTPUT ")) {
        // 7 is the length of "OUTPUT ". The scan stops at a CR, an LF or the terminator. end[1] is
        // looked at only when end[0] is a CR, so the test does not read past the end of the text.
        const char* end = at + 7 + std::strcspn(at + 7, "\r\n");
        if (end[0] != '\r' || end[1] != '\n') {
            continue;
        }
        const XJStringA matched(at, int32(end + 2 - at));
        // The first line that ends in CR LF decides. If it already names RS422 the answer stays
        // unchanged, and later lines are not examined.
        if (matched.Find(" RS422") >= 0) {
            return;
        }
        XJStringA line = matched;
        // NONE goes first, as it would contradict the added output: "OUTPUT NONE" becomes "OUTPUT"
        // and then "OUTPUT RS422". Other outputs on the line are kept behind RS422.
        line.Replace(" NONE", "");
        line.Replace("OUTPUT", "OUTPUT RS422");
        // text and at point into the answer that is changed here, so the loop must not go on with
        // them; hence the return straight after.
        answer.Replace(matched.c_str(), line.c_str());
        return;
    }
}

// Reads one channel's identification into an exchange of its own, puts the matching object in
// place, and then hands the values to the caller under names with the channel digit.
ERR_CODE ControllerWYE::InterpretChannelInfo(ParamExchange& params, const char** cursor, int32 channel)
{
    ParamExchange local;
    if (const ERR_CODE r = ReadChannelInfo(params, cursor, local)) {
        return r;
    }
    // Must come before the suffix is added: CheckSensorInst looks for SA_Sensor, and with the name
    // already changed to SA_Sensor1 it would take the default child. A retired object is named in
    // params directly, so its name gets no suffix.
    const ERR_CODE c = CheckSensorInst(channel, &local, &params);
    if (c != ERR_NOERROR) {
        return ShowSensorError(__FILE__, __LINE__,
                               channel == ChIdx1 ? "CheckSensorInst (WYEChannel::Channel1, &localParamExchange)"
                                                 : "CheckSensorInst (WYEChannel::Channel2, &localParamExchange)");
    }
    AppendAnswerParamSuffix(local, channel == ChIdx1 ? "1" : "2");
    params.CopyParameters(local, true);
    return VerifyNoSensorError();
}

// Reads the answer from left to right; each step moves the cursor on, so the order of the calls in
// a branch must match the order on the line. An unknown name sets handled to false.
ERR_CODE ControllerWYE::InterpretBoxAnswer(ParamExchange& params, const char** cursor, const XJStringA& name,
                                           bool& handled)
{
    handled = true;
    const char* d = Digit(name);
    auto skipBlanks = [&]() {
        // Stops at the terminator as well, since that is neither a blank nor a tab.
        while (**cursor == ' ' || **cursor == '\t') {
            ++*cursor;
        }
    };
    // Returns the index of the keyword found, negative if none fits. Branches use it to decide
    // whether more values follow on the line.
    auto index = [&](const KeywordList& list, const char* answerName) {
        skipBlanks();
        return InterpretNormalAnswer(params, cursor, list.entries, list.count, answerName, true);
    };
    auto number = [&](const char* answerName) {
        skipBlanks();
        return AnswerInt(params, cursor, answerName, kWYEInterpretLocation);
    };
    auto real = [&](const char* answerName) {
        skipBlanks();
        return AnswerDouble(params, cursor, answerName, kWYEInterpretLocation);
    };
    auto selection = [&](const Selection& set) {
        skipBlanks();
        InterpretMultiParamAnswer(params, cursor, set.Entries(), set.Count(), nullptr);
    };
    // The parameter name comes from the command: "Get_EncoderMode1" gives SA_EncoderMode1.
    // Commands with a fixed answer name don't use it.
    const XJStringA answer = XJStringA("SA_") + name.Mid(4);

    if (name == "Get_SyncMode") {
        if (index(WYETables::kSyncMode, "SA_SyncMode") == 2) {
            index(WYETables::kLogic, "SA_SyncLogic");
        }
    } else if (name == "Get_TriggerMode") {
        index(WYETables::kTriggerMode, "SA_TriggerMode");
    } else if (name == "Get_TriggerLevel") {
        if (index(WYETables::kTriggerLevel, "SA_TriggerLevel") >= 0) {
            index(WYETables::kLogic, "SA_TriggerLogic");
        }
    } else if (name == "Get_EncoderInterpolation1" || name == "Get_EncoderInterpolation2") {
        index(WYETables::kInterpolation, answer.c_str());
    } else if (name == "Get_EncoderMode1" || name == "Get_EncoderMode2") {
        index(WYETables::kEncoderMode, answer.c_str());
    } else if (name == "Get_IPDataTransferMode") {
        const int32 protocol = index(WYETables::kProtocolAnswer, "SA_Protocol");
        // A keyword that was not recognised stops the reading, since the rest can't be assigned.
        // Protocol 3 has nothing behind it. Unlike the command, the answer has an address for 1 as
        // well as for 2.
        if (protocol >= 0 && protocol != 3) {
            if (protocol == 1 || protocol == 2) {
                skipBlanks();
                params.SetParameter("SA_RemoteAddress", ExtractToken(*cursor, " "), true);
            }
            number("SA_Port");
        }
    } else if (name == "Set_Default") {
        SHOW_SENSOR_ERROR(InterpretDefaultsAnswer(params));
    } else if (name == "Get_MeasureMode") {
        index(WYETables::kMeasureMode, "SA_MeasureMode");
    } else if (name == "Get_DataOutInterface") {
        index(WYETables::kDataOutputAnswer, "SA_DataOutInterface");
    } else if (name == "Get_Resampling") {
        // The list is read only after the number was, otherwise the cursor would not be at its
        // start.
        if (number("SA_Resampling")) {
            selection(WYETables::Resampling(true));
        }
    } else if (name == "Get_ErrorOutput1" || name == "Get_ErrorOutput2") {
        index(WYETables::kErrorOutput, answer.c_str());
    } else if (name == "Get_AnalogOutput1" || name == "Get_AnalogOutput2") {
        // Mirrors the command: a value follows choice 0 alone.
        if (index(WYETables::kAnalogOutput, answer.c_str()) == 0) {
            real((XJStringA("SA_AnalogValue") + d).c_str());
        }
    } else if (name == "Scan_Sensor1" || name == "Scan_Sensor2") {
        return InterpretScanAnswer(params, cursor, name, name == "Scan_Sensor1" ? ChIdx1 : ChIdx2,
                                   kWYEInterpretLocation);
    } else if (name == "Get_Info1" || name == "Get_Info2") {
        // The digit of the command selects the place, so the answer can replace that channel's
        // object and not just fill parameters.
        return InterpretChannelInfo(params, cursor, name == "Get_Info1" ? ChIdx1 : ChIdx2);
    } else if (name == "SensorCommand1" || name == "SensorCommand2") {
        // This answer holds the sensor's text and hides the parameter name declared above within
        // the branch.
        XJStringA answer;
        ExtractTunnelAnswer(*cursor, answer);
        params.SetParameter(name == "SensorCommand1" ? "SA_Answer1" : "SA_Answer2", answer, true);
        return VerifyNoSensorError();
    } else if (name == "Get_Output_USB" || name == "Get_OutputInfo_USB") {
        selection(WYETables::Output(true, "_USB"));
    } else if (name == "Get_Output_ETH" || name == "Get_OutputInfo_ETH") {
        selection(WYETables::Output(true, "_ETH"));
    } else if (name == "Get_EncoderLatchSource1" || name == "Get_EncoderLatchSource2") {
        index(WYETables::kLatchSource, answer.c_str());
    } else if (name == "Get_EncoderLatchSourceSync1" || name == "Get_EncoderLatchSourceSync2") {
        index(WYETables::kLatchSourceSync, answer.c_str());
    } else if (name == "Get_MultiFunctionInputMode") {
        if (index(WYETables::kMultiFunctionInput, "SA_MultiFunctionInputMode") >= 0) {
            index(WYETables::kLogic, "SA_MultiFunctionInputLogic");
        }
    } else if (name == "Get_ChannelMode1" || name == "Get_ChannelMode2") {
        index(WYETables::kChannelMode, answer.c_str());
    } else if (name == "Get_OutputScale_USB") {
        // The && keeps the order: the maximum is read only if mode and minimum were found.
        if (index(WYETables::kOutputScaleMode, "SA_OutputScaleMode") >= 0 && real("SA_OutputMinValue")) {
            real("SA_OutputMaxValue");
        }
    } else if (StartsWith(name, "Get_") && IsFilterCommand(name)) {
        const int32 mode = index(WYETables::kFilterMode, answer.c_str());
        // Mode 0 has no values and a negative result is a failed keyword; neither may go on to the
        // table.
        if (mode > 0 && mode < FilterCount) {
            for (const char* value : kFilterValues[mode].names) {
                // After a failed value the cursor is no longer at a known position, so the
                // remaining one is skipped and the first error stands.
                if (!value || m_SensorErrorMsg.HasError()) {
                    continue;
                }
                const XJStringA param = answer + value;
                if (kFilterValues[mode].count) {
                    number(param.c_str());
                } else {
                    real(param.c_str());
                }
            }
        }
    } else if (name == "Get_EncoderValue1" || name == "Get_EncoderValue2") {
        real(answer.c_str());
    } else if (name == "Get_EncoderReference1" || name == "Get_EncoderReference2") {
        index(WYETables::kEncoderReference, answer.c_str());
    } else if (StartsWith(name, "Get_TriggerEncoderStepsize") || StartsWith(name, "Get_TriggerEncoderMin") ||
               StartsWith(name, "Get_TriggerEncoderMax")) {
        real(answer.c_str());
    } else if (StartsWith(name, "Get_TriggerEncoderStart")) {
        skipBlanks();
        // The word must be the whole rest of the answer. It becomes -1, the value
        // Set_TriggerEncoderStart sends as NONE, so a value read can be set again unchanged.
        if (std::strcmp(*cursor, "NONE") == 0) {
            params.SetParameter(answer.c_str(), -1.0, true);
            *cursor += 4;
        } else {
            real(answer.c_str());
        }
    } else if (StartsWith(name, "Get_TriggerEncoderPulseWidth")) {
        number(answer.c_str());
    } else {
        // The cursor has not moved for an unknown name, so the caller can still read the answer
        // from its start.
        handled = false;
        return ERR_NOERROR;
    }
    // The results of most single reads are not checked above; an error any of them left is
    // reported here.
    SHOW_SENSOR_ERROR_TEXT("InterpretBoxAnswer (paramExchange, cursor, commandName)");
    return VerifyNoSensorError();
}

// Brings the channel's object in line with the mode ApplyBoxParams has stored: old data is
// dropped, the object is exchanged if needed, and the value positions are worked out again at the
// end.
ERR_CODE ControllerWYE::ChannelAfterModeChange(ParamExchange& params, int32 channel, double* specialTimeout)
{
    static const char* const kLocation = "ControllerWYE::InitAfterSensorCommand";
    // Data still buffered comes from before the change and would be converted with the wrong
    // object. Without a data interface there is nothing to clear.
    if (HWInterface* data = DataHWDev()) {
        const int code = data->ClearBuffers(true, true);
        if (code != 0) {
            m_SensorErrorMsg.SetError(ERR_CODE(code), kLocation, "Clearing the data buffers failed");
            return ShowSensorError(__FILE__, __LINE__, "DataHWDev()->ClearBuffers ( true, true)");
        }
    }
    if (m_ChannelMode[channel].load() == 1) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                         "Call sensor command Get_ScanStatus while scanning is active");
        const ERR_CODE w = WaitScanActive(specialTimeout);
        // A timeout or a unit that doesn't know the scan status is no reason to give up: the
        // identification is asked for anyway. Other errors end the set-up.
        if (w != ERR_NOERROR && w != ERR_TIMEOUT_READING_FROM_SENSOR && w != ERR_FUNCTION_NOT_SUPPORTED) {
            return ShowSensorError(__FILE__, __LINE__, "WaitScanActive (specialTimeout)");
        }
        XJStringA text;
        const char* info = channel == ChIdx1 ? "Get_Info1" : "Get_Info2";
        // The answer of a nested command goes to that command's own
        // parameters: a replaced object is named in this command's answer.
        ParamExchange local{XJStringA(info)};
        // The nested Get_Info command does the exchange itself: its answer goes through
        // InterpretChannelInfo, which calls CheckSensorInst with the name read.
        const bool ok = TryCallSensorCmd(kLocation, local, text, specialTimeout);
        // Done before the result is tested, because a command that fails late may already have
        // retired an object, and its pointer would be lost with local.
        MoveRemovedPointers(local, params);
        if (ok) {
            params.AppendParameter("SA_AutomaticSetupNivora", text, "\r\n");
        } else {
            // Without an identification the channel gets its default child, in this mode
            // WYENoSensor.
            CheckSensorInst(channel, nullptr, &params);
        }
    } else {
        // Mode 0 leads to WYENoSensor and mode 2 to WYEEncoder. A hosted sensor that was there is
        // retired and named in params.
        CheckSensorInst(channel, nullptr, &params);
    }
    // Placed after both branches, so the positions belong to the object that is now in the place.
    RetriveSensorParameters(channel);
    // Neither CheckSensorInst call above has its result tested; their errors come out here.
    if (m_SensorErrorMsg.HasError()) {
        return ShowSensorError(__FILE__, __LINE__,
                               channel == ChIdx1 ? "RetriveSensorParameters (WYEChannel::Channel1)"
                                                 : "RetriveSensorParameters (WYEChannel::Channel2)");
    }
    return VerifyNoSensorError();
}

// The steps build on one another: first the channel's object, then the set-up of hosted sensors,
// then the output scale, and the base class last. An error returned by one of them skips the rest.
ERR_CODE ControllerWYE::InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE errNumber,
                                               bool genericInit, double* specialTimeout)
{
    static const char* const kLocation = "ControllerWYE::InitAfterSensorCommand";
    const XJStringA name = LogCommandHookEnter(kLocation, cmdIdx, errNumber, genericInit, specialTimeout);
    if (name == "Set_ChannelMode1" || name == "Set_ChannelMode2") {
        const ERR_CODE r = ChannelAfterModeChange(params, name == "Set_ChannelMode1" ? ChIdx1 : ChIdx2, specialTimeout);
        if (r != ERR_NOERROR) {
            return r;
        }
    }
    // Another data output or selection can affect what the hosted sensors must deliver, so their
    // automatic set-up runs again, provided that mode bit is on.
    if ((m_AutomaticMode & AUTO_SETUP_NIVORA) != 0 &&
        (name == "Set_DataOutInterface" || name == "Set_Output_USB" || name == "Set_Output_ETH")) {
        for (int32 channel = ChIdx1; channel <= ChIdx2; ++channel) {
            ZKSensor* hosted = PlaceObject(channel);
            // Children are skipped: they convert values and have no sensor to set up. An empty
            // place counts as not hosted as well.
            if (!IsHostedSensor(hosted)) {
                continue;
            }
            XJStringA text;
            const ERR_CODE r = hosted->AutomaticSetup(params, AUTO_SETUP_NIVORA, text, specialTimeout);
            if (r != ERR_NOERROR) {
                return ShowSensorError(__FILE__, __LINE__,
                                       "m_SensorInst[chIdx]->AutomaticSetup (paramOut, AUTO_SETUP_NIVORA, "
                                       "allAnswerParameters, specialTimeout)");
            }
            // Appended, not set, so the texts of both channels end up in one parameter, separated
            // by line ends.
            params.AppendParameter("SA_AutomaticSetupNivora", text, "\r\n");
            // The set-up may have changed the sensor's outputs, and with them the positions in its
            // frame.
            RetriveSensorParameters(channel);
        }
    }
    // A generic initialisation reads the scale regardless of the mode bit. Otherwise it is read
    // back only after Set_OutputScale_USB with automatic set-up on.
    if (genericInit || ((m_AutomaticMode & AUTO_SETUP_NIVORA) != 0 && name == "Set_OutputScale_USB")) {
        if (AppendOutputScale(params, kLocation, specialTimeout) != ERR_NOERROR) {
            return ShowSensorError(__FILE__, __LINE__,
                                   "GetOutputScaleUSB (paramOut, allAnswerParameters, specialTimeout)");
        }
    }
    return SensorVQ::InitAfterSensorCommand(params, cmdIdx, errNumber, genericInit, specialTimeout);
}
