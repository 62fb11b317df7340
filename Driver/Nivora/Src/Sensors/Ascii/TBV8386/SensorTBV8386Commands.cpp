// SensorTBV8386: the command lines it builds itself, the answers it reads
// itself, and the application of both to the cached modes and m_Output.
#include "Src/Sensors/Ascii/TBV8386/SensorTBV8386.h"
#include "Src/Sensors/Ascii/TBV8386/TBV8386Tables.h"

#include "Base/DriverUtil.h"
#include "Base/XJAutoLock.h"
#include "Src/Sensors/Ascii/VQCommandText.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using TBV8386Tables::Families;
using TBV8386Tables::Family;
using TBV8386Tables::kMeasuringSignals;

// In each of these lists the position of a word is the number of its mode: SLAVE is sync mode 1,
// and ETHERNET is data output 2, the value ApplyAllParameters tests before it applies video. The
// list lengths are written as plain numbers wherever a list is used, so a word added here must
// also be counted there, and a word inserted in the middle renumbers all that follow.
const char* const kT86SyncModes[] = {"NONE", "SLAVE", "MASTER"};
const char* const kT86Terminations[] = {"TERMOFF", "TERMON"};
const char* const kT86TriggerModes[] = {"NONE", "EDGE", "PULSE", "SOFTWARE"};
const char* const kT86DefaultTypes[] = {"ALL", "CURRENT"};
const char* const kT86OffOn[] = {"OFF", "ON"};
const char* const kT86DataOut[] = {"NONE", "RS422", "ETHERNET", "HTTP"};
const char* const kT86ErrorOutputs[] = {"NONE", "ER1", "ER2", "LI1", "LI2", "LI12"};
const char* const kT86AnalogRanges[] = {"NONE", "0-10V"};

using VQModelText::Choice;
const char* const kT86ChoiceCall = "InterpretNormalAnswer (parameters, params, paramSel, _countof (paramSel), name)";
// Set_ commands of one list argument.
const Choice kT86SetChoices[] = {
    {"Set_LaserPower", "SP_LaserPower", kT86OffOn, 2},
    {"Set_StatisticSignal", "SP_StatisticSignal", kMeasuringSignals, 42},
    {"Set_Statistic2Signal", "SP_Statistic2Signal", kMeasuringSignals, 42},
    {"Set_MasterSignal", "SP_MasterSignal", kMeasuringSignals, 42},
    {"Set_DataOutInterface", "SP_DataOutInterface", kT86DataOut, 4},
    {"Set_ErrorOutput1", "SP_ErrorOutput1", kT86ErrorOutputs, 6},
    {"Set_ErrorOutput2", "SP_ErrorOutput2", kT86ErrorOutputs, 6},
    {"Set_AnalogOutput", "SP_AnalogOutput", kMeasuringSignals, 42},
    {"Set_AnalogRange", "SP_AnalogRange", kT86AnalogRanges, 2},
    {"Set_EdgeFilter1Signal", "SP_EdgeFilter1Signal", kMeasuringSignals, 42},
    {"Set_EdgeFilter2Signal", "SP_EdgeFilter2Signal", kMeasuringSignals, 42},
};
// Get_ answers of one keyword.
const Choice kT86GetChoices[] = {
    {"Get_LaserPower", "SA_LaserPower", kT86OffOn, 2},
    {"Get_DataOutInterface", "SA_DataOutInterface", kT86DataOut, 4},
    {"Get_ErrorOutput1", "SA_ErrorOutput1", kT86ErrorOutputs, 6},
    {"Get_ErrorOutput2", "SA_ErrorOutput2", kT86ErrorOutputs, 6},
    {"Get_AnalogRange", "SA_AnalogRange", kT86AnalogRanges, 2},
    {"Get_StatisticSignal", "SA_StatisticSignal", kMeasuringSignals, 42},
    {"Get_Statistic2Signal", "SA_Statistic2Signal", kMeasuringSignals, 42},
    {"Get_MasterSignal", "SA_MasterSignal", kMeasuringSignals, 42},
    {"Get_AnalogOutput", "SA_AnalogOutput", kMeasuringSignals, 42},
    {"Get_EdgeFilter1Signal", "SA_EdgeFilter1Signal", kMeasuringSignals, 42},
    {"Get_EdgeFilter2Signal", "SA_EdgeFilter2Signal", kMeasuringSignals, 42},
};

using VQModelText::AppendWord;
using VQModelText::SkipBlanks;
}  // namespace

// ---------------------------------------------------------------------------
// Command building.

bool SensorTBV8386::BuildModelCommand(ParamExchange& params, const XJStringA& name, XJStringA& text)
{
    // True means only that the name was handled here. A missing or unsuitable parameter shows up
    // in m_SensorErrorMsg instead, so the return value must not be taken as success.
    if (const Choice* c = VQModelText::FindChoice(kT86SetChoices, name)) {
        VQModelText::BuildChoice(*this, *c, params, text);
        return true;
    }
    int32 iface = 0;
    bool isSet = false;
    if (const Family* family = TBV8386Tables::FindOutputCommand(name.c_str(), iface, isSet)) {
        // A Get_ selection command is not built here; false hands it back to the caller.
        if (!isSet) {
            return false;
        }
        // The first index is the interface, counted from 1 in iface and from 0 in the table, so
        // RS422 (1) reads entry 0. The second index is 0 for the words of the Set_ command and 1
        // for those of the Get_ answer.
        const std::vector<MultiParamKeyword>& list = family->lists[iface - 1][0];
        BuildMultiParamList(text, params, list.data(), int32(list.size()));
        // The family is recognized by its address, so FindOutputCommand has to return a pointer
        // into the Families() vector itself; a pointer to a copy would not match and the timer
        // resolution would not be passed on.
        if (family == &Families()[TBV8386Tables::kVideo] && !m_SensorErrorMsg.HasError()) {
            // Only the timer resolution reaches the interfaces: other IP_
            // values of the command (or of a replayed setup line) must not
            // move the connection.
            int32 resolution = 0;
            // The extraction error goes to a local message, so a command without a timer
            // resolution does not fail through m_SensorErrorMsg; the resolution becomes 0, in
            // params as well.
            ErrorMsgNoError ignored;
            if (!params.ExtractParameter("IP_TimerResolution", resolution, ignored, false)) {
                resolution = 0;
                params.SetParameter("IP_TimerResolution", int32_t(0), false);
            }
            ParamExchange hw;
            hw.SetParameter("IP_TimerResolution", resolution, true);
            CheckHWParameter(hw, false);
        }
        return true;
    }
    if (name == "Set_SyncMode" || name == "Set_TriggerMode") {
        const bool sync = name == "Set_SyncMode";
        // The termination word is added only after the mode word was found. Without this check a
        // bad mode would leave the termination standing in the place of the mode.
        if (ParameterToString(params, text, sync ? "SP_SyncMode" : "SP_TriggerMode",
                              sync ? kT86SyncModes : kT86TriggerModes, sync ? 3 : 4) >= 0) {
            ParameterToString(params, text, sync ? "SP_SyncTermination" : "SP_TriggerTermination", kT86Terminations, 2);
        }
        return true;
    }
    if (name == "LightCorr" || name == "Get_MeasDistTable") {
        // Neither command gets arguments here; only the time allowed for the answer is set, ten
        // times as long for LightCorr as for the table.
        SetInternalAnswerTimeout(params, name == "LightCorr" ? 5000.0 : 500.0, 0);
        return true;
    }
    if (name == "Set_Default") {
        ParameterToString(params, text, "SP_DefaultType", kT86DefaultTypes, 2);
        bool keep = false;
        // Three outcomes follow. SP_KeepDevice true adds NODEVICE and sets the interface change to
        // 0; false adds nothing and sets it to 1. If the parameter cannot be read, nothing is
        // added and the change is 0 too, so a failed command does not announce an interface reset.
        const bool valid = params.ExtractParameter("SP_KeepDevice", keep, m_SensorErrorMsg, true);
        if (valid && keep) {
            text += " NODEVICE";
        }
        // Resetting the device settings resets the interface as well.
        params.SetParameter("CP_InterfaceParamsChange", int32_t(valid && !keep ? 1 : 0), true);
        return true;
    }
    if (name == "Set_ActiveMeasDist") {
        AddIntParameter(params, text, "SP_MeasDistIndex");
        return true;
    }
    if (name == "Set_StatisticDepth") {
        const int32 depth = params.ExtractParameterInt("SP_StatisticDepth", m_SensorErrorMsg);
        // 8192 is the largest depth sent as a number; 8193 and above are sent as the word ALL.
        if (depth <= 8192) {
            AppendWord(text, XJStringA::FormatS("%d", int(depth)).c_str());
        } else {
            AppendWord(text, "ALL");
        }
        return true;
    }
    if (name == "Set_Resampling") {
        // The resampling factor comes before the device words. Get_Resampling reads its answer in
        // the same order.
        AddIntParameter(params, text, "SP_Resampling");
        static const MultiParamKeyword kDevices[] = {{"ANALOG", "SP_ResampleAnalog"},
                                                     {"RS422", "SP_ResampleRS422"},
                                                     {"ETHERNET", "SP_ResampleEthernet"},
                                                     {"NONE", ""}};
        BuildMultiParamList(text, params, kDevices, 4);
        return true;
    }
    if (name == "Set_ErrorLimit") {
        // Signal, lower limit and upper limit go out by position, without names, so their order
        // must stay. Get_ErrorLimit reads them back in this order.
        ParameterToString(params, text, "SP_DataSource", kMeasuringSignals, 42);
        AddDoubleParameter(params, text, "SP_LowerLimit", "%.6f", false);
        AddDoubleParameter(params, text, "SP_UpperLimit", "%.6f", false);
        return true;
    }
    if (name == "Set_EdgeFilter1" || name == "Set_EdgeFilter2") {
        // The last character of the command name selects the parameter set: Set_EdgeFilter2 gives
        // '2', and the stem SP_LowerBound becomes SP_LowerBound2. This works for one-digit numbers
        // only. Set_EdgeFilter1Signal and its twin do not get here, because the choice table has
        // already taken them.
        const char n = name.GetAt(name.GetLength() - 1);
        auto param = [n](const char* stem) { return XJStringA::FormatS("%s%c", stem, n); };
        // The strings made by param() are temporaries that last until the end of the statement,
        // long enough for the call. Do not keep their c_str() in a variable.
        ParameterToString(params, text, param("SP_EdgeFilter").c_str(), kT86OffOn, 2);
        AddDoubleParameter(params, text, param("SP_LowerBound").c_str(), "%.3f", false);
        AddDoubleParameter(params, text, param("SP_UpperBound").c_str(), "%.3f", false);
        AddIntParameter(params, text, param("SP_IgnoreValues").c_str());
        return true;
    }
    if (name == "Set_ErrorOut1HoldTime" || name == "Set_ErrorOut2HoldTime") {
        const XJStringA param = name == "Set_ErrorOut1HoldTime" ? "SP_ErrorOut1HoldTime" : "SP_ErrorOut2HoldTime";
        const int32 hold = params.ExtractParameterInt(param.c_str(), m_SensorErrorMsg);
        // A hold time of 0 is written as NONE, and the Get_ answer maps NONE back to 0. The
        // formatted text is a temporary that lives until AppendWord has returned.
        AppendWord(text, hold == 0 ? "NONE" : XJStringA::FormatS("%d", int(hold)).c_str());
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Answers.

ERR_CODE SensorTBV8386::InterpretGetMeasDistTable(const char** cursor, int32 length, ParamExchange& params)
{
    static const char* const kLocation = "SensorTBV8386::InterpretGetMeasDistTable";
    const char* start = *cursor;
    const char* end = start + length;
    const char* p = start;
    // Everything up to and including the first line feed is skipped; the table rows start after
    // it.
    while (p < end && *p != '\n') {
        ++p;
    }
    if (p >= end) {
        // An answer without a line feed counts as an empty table, not as an error: the text is
        // empty, the count is 0 and the whole answer is consumed.
        params.SetParameter("SA_MeasDistTable", XJStringA(), true);
        params.SetParameter("SA_MeasDistTableCount", int32_t(0), true);
        *cursor = end;
        return VerifyNoSensorError();
    }
    ++p;
    // The unparsed rows are stored first, so the text is in params even if a row below cannot be
    // read.
    params.SetParameter("SA_MeasDistTable", XJStringA(p, int(end - p)), true);
    // The number parsers take a pointer without a length. The copy ends in a zero exactly at the
    // given length, so they cannot read beyond the answer. Offsets in the copy equal offsets from
    // p, which is how the error paths place the cursor.
    const std::string rest(p, size_t(end - p));
    size_t at = 0;
    auto skipWhite = [&]() {
        while (at < rest.size() && (rest[at] == ' ' || rest[at] == '\t' || rest[at] == '\r' || rest[at] == '\n')) {
            ++at;
        }
    };
    int32 count = 0;
    skipWhite();
    while (at < rest.size()) {
        const char* from = rest.c_str() + at;
        int32 idx = 0;
        if (!ParseDecimalInt(from, idx)) {
            // On a failure the cursor is left at the text that could not be read. Rows stored
            // before it stay in params, but this path does not write SA_MeasDistTableCount.
            m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
                                      "Missing parameter SA_MeasDistIndex in sensor answer");
            *cursor = p + at;
            return m_SensorErrorMsg.GetErrorCode();
        }
        at = size_t(from - rest.c_str());
        // Two separator characters follow the index. For a row "3: 50.0 mm" the index ends at
        // offset 1 and the distance starts at 3. The limit to the text size matters at the end of
        // the answer, where compare() would throw for an offset beyond the string.
        at = std::min(rest.size(), at + 2);
        // Unavailable rows are left out and not counted, so the parameter numbers have no holes
        // while the sensor's own index is kept. If row 2 of three is unavailable, row 3 is stored
        // as SA_MeasDistIndex2 with the value 3.
        if (rest.compare(at, 11, "unavailable") == 0) {
            const size_t eol = rest.find("\r\n", at);
            at = eol == std::string::npos ? rest.size() : eol + 2;
            skipWhite();
            continue;
        }
        ++count;
        params.SetParameter(XJStringA::FormatS("SA_MeasDistIndex%d", int(count)).c_str(), idx, true);
        const XJStringA distName = XJStringA::FormatS("SA_MeasDistance%d", int(count));
        const char* d = rest.c_str() + at;
        double distance = 0.0;
        if (!ParseDouble(d, distance)) {
            m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
                                      XJStringA::FormatS("Missing parameter %s in sensor answer", distName.c_str()));
            *cursor = p + at;
            return m_SensorErrorMsg.GetErrorCode();
        }
        params.SetParameter(distName.c_str(), distance, true);
        // One character between number and unit is skipped. In "3: 50.0 mm" the number ends at
        // offset 7, so the unit starts at 8 and runs to the end of the row.
        at = std::min(rest.size(), size_t(d - rest.c_str()) + 1);
        const size_t eol = rest.find("\r\n", at);
        const size_t unitEnd = eol == std::string::npos ? rest.size() : eol;
        params.SetParameter(XJStringA::FormatS("SA_Unit%d", int(count)).c_str(),
                            XJStringA(rest.c_str() + at, int(unitEnd - at)), true);
        // The last row may lack its line end; the offset then goes to the end of the text, which
        // ends the loop.
        at = eol == std::string::npos ? rest.size() : eol + 2;
        skipWhite();
    }
    params.SetParameter("SA_MeasDistTableCount", count, true);
    *cursor = end;
    return VerifyNoSensorError();
}

// Reads "key: value" lines in whatever order they come. Lines without a colon, with an empty key
// or with an unknown key are passed over, and no error is set here, so a missing line shows only
// in its parameter not being written.
void SensorTBV8386::InterpretGetMeasDistInfo(const char** cursor, int32 length, ParamExchange& params)
{
    const std::string text(*cursor, size_t(length));
    // Lines are split at the line feed alone, so trim also has to remove the carriage return that
    // may be left at the end of a value.
    auto trim = [](std::string s) {
        const size_t b = s.find_first_not_of(" \t\r\n");
        const size_t e = s.find_last_not_of(" \t\r\n");
        return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
    };
    size_t at = 0;
    while (at < text.size()) {
        size_t eol = text.find('\n', at);
        const std::string line = text.substr(at, eol == std::string::npos ? std::string::npos : eol - at);
        at = eol == std::string::npos ? text.size() : eol + 1;
        // Only the first colon separates, so further colons stay part of the value.
        const size_t colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        const std::string key = trim(line.substr(0, colon));
        const std::string value = trim(line.substr(colon + 1));
        if (key.empty()) {
            continue;
        }
        if (key == "Position") {
            // Text that is not a number gives index 0 here, without an error.
            params.SetParameter("SA_MeasDistIndex", int32_t(std::atoi(value.c_str())), true);
        } else if (key == "Measuring distance" && value != "No calibration") {
            // atof stops at the first character that does not belong to the number, and the unit
            // is what follows the last blank: "50.0 mm" gives 50.0 and "mm". A value without a
            // blank gives an empty unit. For "No calibration" neither parameter is written.
            params.SetParameter("SA_MeasDistance", std::atof(value.c_str()), true);
            const size_t blank = value.rfind(' ');
            params.SetParameter("SA_Unit", XJStringA(blank == std::string::npos ? "" : value.c_str() + blank + 1),
                                true);
        }
    }
    *cursor += length;
}

// Each reading step gets the cursor by address and continues where the step before it stopped, so
// the reads in a branch must keep the order of the values in the answer. Names not known here go
// to the base class.
ERR_CODE SensorTBV8386::InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex)
{
    static const char* const kLocation = "SensorTBV8386::InterpretGenericAnswer";
    XJStringA name;
    CommandNameFromIndex(cmdIndex, name);
    auto missing = [&](const char* param) {
        m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
                                  XJStringA::FormatS("Missing parameter %s in sensor answer", param));
        return m_SensorErrorMsg.GetErrorCode();
    };
    // Callers test the result directly in an if, which relies on ERR_NOERROR being zero. __LINE__
    // here is the line inside this lambda and not that of the caller, so the call text is what
    // tells the failing steps apart.
    auto failed = [&](const char* call) -> ERR_CODE {
        if (m_SensorErrorMsg.HasError()) {
            return ShowSensorError(__FILE__, __LINE__, call);
        }
        return ERR_NOERROR;
    };
    // This has to come before the branches, several of which read through *cursor without a check
    // of their own.
    if (!cursor || !*cursor) {
        return SensorVQ::InterpretGenericAnswer(params, cursor, cmdIndex);
    }
    if (const Choice* c = VQModelText::FindChoice(kT86GetChoices, name)) {
        return VQModelText::InterpretChoice(*this, *c, params, cursor, kT86ChoiceCall);
    }
    if (name == "Get_SyncMode" || name == "Get_TriggerMode") {
        const bool sync = name == "Get_SyncMode";
        // The termination is read only after a valid mode; the one error check that follows covers
        // both reads.
        if (InterpretNormalAnswer(params, cursor, sync ? kT86SyncModes : kT86TriggerModes, sync ? 3 : 4,
                                  sync ? "SA_SyncMode" : "SA_TriggerMode", true) >= 0) {
            InterpretNormalAnswer(params, cursor, kT86Terminations, 2,
                                  sync ? "SA_SyncTermination" : "SA_TriggerTermination", true);
        }
        if (const ERR_CODE r = failed("InterpretNormalAnswer (parameters, params, paramSel2, _countof (paramSel2), "
                                      "name)")) {
            return r;
        }
        return VerifyNoSensorError();
    }
    int32 iface = 0;
    bool isSet = false;
    if (const Family* family = TBV8386Tables::FindOutputCommand(name.c_str(), iface, isSet)) {
        if (!isSet) {
            // Index 1 selects the answer words, the counterpart of index 0 in BuildModelCommand.
            const std::vector<MultiParamKeyword>& list = family->lists[iface - 1][1];
            InterpretMultiParamAnswer(params, cursor, list.data(), int32(list.size()), nullptr);
            if (const ERR_CODE r = failed("InterpretMultiParamAnswer (parameters, params, paramSel, _countof "
                                          "(paramSel))")) {
                return r;
            }
            return VerifyNoSensorError();
        }
        return SensorVQ::InterpretGenericAnswer(params, cursor, cmdIndex);
    }
    if (name == "Get_ErrorLimit") {
        if (InterpretNormalAnswer(params, cursor, kMeasuringSignals, 42, "SA_DataSource", true) < 0) {
            return ShowSensorError(__FILE__, __LINE__,
                                   "InterpretNormalAnswer (parameters, params, paramSel, _countof (paramSel), "
                                   "\"SA_DataSource\")");
        }
        if (!ReadAnswerDouble(params, cursor, "SA_LowerLimit")) {
            return missing("SA_LowerLimit");
        }
        if (!ReadAnswerDouble(params, cursor, "SA_UpperLimit")) {
            return missing("SA_UpperLimit");
        }
        return VerifyNoSensorError();
    }
    if (name == "Get_EdgeFilter1" || name == "Get_EdgeFilter2") {
        const char n = name.GetAt(name.GetLength() - 1);
        auto param = [n](const char* stem) { return XJStringA::FormatS("%s%c", stem, n); };
        if (InterpretNormalAnswer(params, cursor, kT86OffOn, 2, param("SA_EdgeFilter").c_str(), true) < 0) {
            return ShowSensorError(__FILE__, __LINE__,
                                   "InterpretNormalAnswer (parameters, params, paramSel, _countof (paramSel), "
                                   "\"SA_EdgeFilter\")");
        }
        // The bounds come lower first, then upper, as Set_EdgeFilter sends them, with the number
        // of ignored values last.
        for (const char* stem : {"SA_LowerBound", "SA_UpperBound"}) {
            if (!ReadAnswerDouble(params, cursor, param(stem).c_str())) {
                return missing(param(stem).c_str());
            }
        }
        SkipBlanks(cursor);
        if (!ReadAnswerInt(params, cursor, param("SA_IgnoreValues").c_str())) {
            return missing(param("SA_IgnoreValues").c_str());
        }
        return VerifyNoSensorError();
    }
    if (name == "Get_ActiveMeasDist") {
        SkipBlanks(cursor);
        if (!ReadAnswerInt(params, cursor, "SA_MeasDistIndex")) {
            return missing("SA_MeasDistIndex");
        }
        return VerifyNoSensorError();
    }
    if (name == "Get_ErrorOut1HoldTime" || name == "Get_ErrorOut2HoldTime") {
        const char* param = name == "Get_ErrorOut1HoldTime" ? "SA_ErrorOut1HoldTime" : "SA_ErrorOut2HoldTime";
        // The comparison covers the whole remaining answer, and the cursor then moves over the
        // four letters of NONE.
        if (std::strcmp(*cursor, "NONE") == 0) {
            params.SetParameter(param, int32_t(0), true);
            *cursor += 4;
            return VerifyNoSensorError();
        }
        SkipBlanks(cursor);
        if (!ReadAnswerInt(params, cursor, param)) {
            return missing(param);
        }
        return VerifyNoSensorError();
    }
    if (name == "Get_Resampling") {
        SkipBlanks(cursor);
        if (!ReadAnswerInt(params, cursor, "SA_Resampling")) {
            return missing("SA_Resampling");
        }
        static const MultiParamKeyword kDevices[] = {{"ANALOG", "SA_ResampleAnalog"},
                                                     {"RS422", "SA_ResampleRS422"},
                                                     {"ETHERNET", "SA_ResampleEthernet"},
                                                     {"NONE", nullptr}};
        SkipBlanks(cursor);
        InterpretMultiParamAnswer(params, cursor, kDevices, 4, nullptr);
        if (const ERR_CODE r = failed("InterpretMultiParamAnswer (parameters, params, paramSel, _countof "
                                      "(paramSel))")) {
            return r;
        }
        return VerifyNoSensorError();
    }
    if (name == "Get_MeasDistInfo") {
        // The length reaches to the terminating zero, so this branch and the table branch take all
        // of the remaining answer.
        InterpretGetMeasDistInfo(cursor, int32(std::strlen(*cursor)), params);
        return VerifyNoSensorError();
    }
    if (name == "Get_MeasDistTable") {
        if (InterpretGetMeasDistTable(cursor, int32(std::strlen(*cursor)), params) != ERR_NOERROR) {
            return ShowSensorError(__FILE__, __LINE__,
                                   "InterpretGetMeasDistTable (params, ToInt32 (std::strlen (params)), parameters)");
        }
        return VerifyNoSensorError();
    }
    return SensorVQ::InterpretGenericAnswer(params, cursor, cmdIndex);
}

// ---------------------------------------------------------------------------
// Application.

void SensorTBV8386::UpdateDataArrivingMode(const XJStringA& location)
{
    // Mode 0 is NONE; each of the other trigger modes (EDGE, PULSE, SOFTWARE) counts as triggered.
    VQModel::SetDataArrivingMode(*this, m_TriggerMode.load() != 0, location);
}

namespace {

// Copies one family of output selections from params into m_Output. The names and the items of a
// family run in parallel, so entry k of both must mean the same value. Prefix 0 takes the names of
// the Set_ parameters, 1 those of the Get_ answers. It stops at the first failure; bits applied
// before that stay changed, and the callers then return the code in m_SensorErrorMsg.
bool T86ApplyFamily(SensorTBV8386& s, ParamExchange& params, const XJStringA& location, const Family& family,
                    int32 iface, int32 prefix)
{
    const std::vector<std::string>& names = family.names[iface - 1][prefix];
    for (size_t k = 0; k < family.items.size(); ++k) {
        const int32 flag = family.items[k].flag;
        if (!s.ApplyOutputBit(params, location, names[k].c_str(), s.m_Output, flag, SensorTBV8386::FlagName(flag))) {
            return false;
        }
    }
    return true;
}

}  // namespace

ERR_CODE SensorTBV8386::ApplyOutputCommand(ParamExchange& params, const XJStringA& command, const XJStringA& location,
                                           bool& handled)
{
    int32 iface = 0;
    bool isSet = false;
    const Family* family = TBV8386Tables::FindOutputCommand(command.c_str(), iface, isSet);
    // Set before the interface and mode test below, so a selection that does not touch m_Output
    // still counts as handled.
    handled = family != nullptr;
    if (!family) {
        static const char* const kDataChanged[] = {"Set_StatisticSignal", "Set_Statistic2Signal", "Set_AnalogRange"};
        // The prefix has 21 characters, so a length of 22 admits exactly one more, as in
        // Set_SegmentDefinition3. These commands, like those in the list, switch no output bit but
        // still mark the sensor data as changed; handled stays false for them.
        bool changed = command.Left(21) == "Set_SegmentDefinition" && command.GetLength() == 22;
        for (const char* c : kDataChanged) {
            changed = changed || command == c;
        }
        if (changed) {
            SetSensorDataChanged(params);
        }
        return ERR_NOERROR;
    }
    // A selection for the other interface or another mode goes to the
    // sensor but does not describe the frames that arrive.
    if (m_DataOutInterface.load() != iface || (family->mode >= 0 && m_MeasureMode.load() != family->mode)) {
        // A negative family mode fits every measuring mode. With RS422 (1) active, a selection for
        // Ethernet (2) ends here without an error and leaves m_Output as it was.
        return ERR_NOERROR;
    }
    if (!T86ApplyFamily(*this, params, location, *family, iface, isSet ? 0 : 1)) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    return OutputApplied(params, isSet);
}

// Brings m_Output in line with a full set of Get_ answers, which is why the families are applied
// with prefix 1, and then derives the frame layout once at the end.
ERR_CODE SensorTBV8386::ApplyAllParameters(ParamExchange& params, const XJStringA& location)
{
    // Done before the interface test, so the arriving mode follows the trigger even when no
    // measured values are sent over RS422 or Ethernet.
    UpdateDataArrivingMode(location);
    const int32 iface = m_DataOutInterface.load();
    // NONE (0) and HTTP (3) leave no output selection to mirror. The return also protects
    // T86ApplyFamily, which uses iface - 1 as an index and would get -1 for NONE.
    if (iface != 1 && iface != 2) {
        ClearOutputInfo();
        return ERR_NOERROR;
    }
    const std::vector<Family>& f = Families();
    const char* cLocation = location.c_str();
    auto clearSegments = [&]() {
        // Covers bits 20 to 51, eight segments of four values each: segment 8, item 3 is 20 + 4 *
        // 7 + 3 = 51, the last bit below kFlagCount.
        for (int32 flag = oSeg1EdgeA; flag < kFlagCount; ++flag) {
            ClearFlag(flag, cLocation);
        }
    };
    auto apply = [&](int32 id) { return T86ApplyFamily(*this, params, location, f[size_t(id)], iface, 1); };
    switch (m_MeasureMode.load()) {
    case 0:
    case 1:
        // The edge modes share one set of bits, with only the family differing. Bits that belong
        // to other modes have to be cleared, or they would survive a mode change and the layout
        // would count values that the frames do not carry.
        if (!apply(m_MeasureMode.load() == 0 ? TBV8386Tables::kEdgeLightDark : TBV8386Tables::kEdgeDarkLight)) {
            return m_SensorErrorMsg.GetErrorCode();
        }
        ClearFlag(oEdgeB, cLocation);
        ClearFlag(oDiff, cLocation);
        ClearFlag(oCenter, cLocation);
        clearSegments();
        break;
    case 2:
    case 3:
        if (!apply(m_MeasureMode.load() == 2 ? TBV8386Tables::kDiameter : TBV8386Tables::kGap)) {
            return m_SensorErrorMsg.GetErrorCode();
        }
        // Diameter and gap keep all four plain values as selected; only the segment bits are
        // foreign to these modes.
        clearSegments();
        break;
    case 4:
        // The reverse case: in segment mode the plain values are cleared, and the selection comes
        // from the segment family.
        for (int32 flag = oEdgeA; flag <= oCenter; ++flag) {
            ClearFlag(flag, cLocation);
        }
        if (!apply(TBV8386Tables::kSegment)) {
            return m_SensorErrorMsg.GetErrorCode();
        }
        break;
    // A mode outside 0 to 4 leaves the edge and segment bits untouched; the additional and
    // statistic values are still applied below.
    default:
        break;
    }
    // These families do not depend on the measuring mode. The chain stops at the first failure,
    // and video is applied for Ethernet only.
    if (!apply(TBV8386Tables::kAdditional) || !apply(TBV8386Tables::kStatistic) ||
        (iface == 2 && !apply(TBV8386Tables::kVideo))) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    // The layout is derived from m_Output, so this has to follow the last bit change. The error
    // returns above leave without it.
    CalcTransmittedData();
    return ERR_NOERROR;
}

ERR_CODE SensorTBV8386::BaseParamsApplied(ERR_CODE result)
{
    static const char* const kLocation = "SensorTBV8386::ApplySensorParams";
    // The comparisons are exact, which works because 95 and 46 have exact double values. A range
    // of 0 is passed over silently, and any other range is logged; in both cases m_LargeRange
    // keeps its value. The result handed in is returned unchanged, so an unknown range does not
    // turn into an error.
    const double range = m_Range.load();
    if (range == 95.0) {
        m_LargeRange.store(1);
    } else if (range == 46.0) {
        m_LargeRange.store(0);
    } else if (range != 0.0) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_ERROR, kLocation, "Range %f is unknown!", range);
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned %d", int(result));
    return result;
}
