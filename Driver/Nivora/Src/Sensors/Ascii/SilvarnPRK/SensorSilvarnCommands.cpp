// The command lines of the Silvarn-module rangefinders, the values of their
// answers and the settings the driver keeps from them.
#include "Src/Sensors/Ascii/SilvarnPRK/SensorSilvarnPRK.h"

#include "Base/DriverUtil.h"
#include "Src/Sensors/Ascii/VQCommandText.h"

#include <cstring>

namespace {

// The position of a keyword in its list is the number the driver uses for it, so "PULSE" is
// trigger mode 2. In this file one list serves the Set_ and the Get_ command unless a second list
// exists for the answers, so inserting or reordering a word changes the meaning of the number in
// both directions.
const char* const kSlvTriggerModes[] = {"NONE", "EDGE", "PULSE", "SOFTWARE"};
const char* const kSlvDefaultTypes[] = {"ALL", "MEASSETTINGS", "BASICSETTINGS"};
const char* const kSlvLaserPowers[] = {"OFF", "ON", "MEASURE"};
// Shorter than the answer list below on purpose: a command can choose 0 or 1, while an answer can
// also report 7, which InitAtOpen switches back to 1.
const char* const kSlvDataOutSet[] = {"NONE", "RS422"};
// The placeholders keep "RS422_ASCII" at its number 7.
const char* const kSlvDataOutGet[] = {"NONE",
                                      "RS422",
                                      "ETHERNET_(INVALID)",
                                      "HTTP_(INVALID)",
                                      "ETHERCAT_(INVALID)",
                                      "USB_(INVALID)",
                                      "ANALOG_(INVALID)",
                                      "RS422_ASCII"};
const char* const kSlvErrorOutputs[] = {"NONE", "TEACH", "LIMIT"};
const char* const kSlvMasterActions[] = {"RESET", "SET"};
// Same numbers as the actions above but other words: Exec_Master sends "SET" for 1, and Get_Master
// reads "ACTIVE" as 1.
const char* const kSlvMasterStates[] = {"INACTIVE", "ACTIVE"};
const char* const kSlvPresets[] = {"AUTO", "FAST", "ACCURATE", "PRECISE"};
const char* const kSlvMfiModes[] = {"NONE", "MASTER", "TRIGGER"};

// Taking the array by reference lets the compiler deduce N. A plain pointer does not compile here,
// so a list cannot be passed with a wrong length.
template <size_t N>
constexpr int32 SlvCount(const char* const (&)[N])
{
    return int32(N);
}

// Commands whose parameter text is one keyword of a list.
struct SlvChoice {
    // Compared as a whole with the command name, not with the keyword that goes out on the line.
    const char* command;
    // In the build table this is the SP_ parameter that is read, in the answer table the SA_
    // parameter that is written.
    const char* param;
    // Points at one of the static lists above and owns nothing; several rows may share a list, as
    // the three error outputs do.
    const char* const* texts;
    int32 count;
};
// The list argument must be the array itself, because its length is taken by SlvCount.
#define SLV_CHOICE(cmd, param, list)                                                                                   \
    {                                                                                                                  \
        cmd, param, list, SlvCount(list)                                                                               \
    }
// BuildFamilyParameters searches these rows by name, so a further command with a single keyword
// parameter needs a row here and no code of its own.
const SlvChoice kSlvBuildChoices[] = {
    SLV_CHOICE("Set_TriggerMode", "SP_TriggerMode", kSlvTriggerModes),
    SLV_CHOICE("Set_LaserPower", "SP_LaserPower", kSlvLaserPowers),
    SLV_CHOICE("Set_DataOutInterface", "SP_DataOutInterface", kSlvDataOutSet),
    SLV_CHOICE("Set_ErrorOutput1", "SP_ErrorOutput1", kSlvErrorOutputs),
    SLV_CHOICE("Set_ErrorOutput2", "SP_ErrorOutput2", kSlvErrorOutputs),
    SLV_CHOICE("Set_ErrorOutput3", "SP_ErrorOutput3", kSlvErrorOutputs),
    SLV_CHOICE("Exec_Master", "SP_MasterAction", kSlvMasterActions),
    SLV_CHOICE("Set_MeasurePresetMode", "SP_PresetMode", kSlvPresets),
    SLV_CHOICE("Set_MultiFunctionInputMode", "SP_MultiFunctionInputMode", kSlvMfiModes),
};
// Searched by InterpretGenericAnswer. The PRK1266 answers Get_LaserPower and Get_MeasurePresetMode
// from its own lists before these rows are reached.
const SlvChoice kSlvAnswerChoices[] = {
    SLV_CHOICE("Get_TriggerMode", "SA_TriggerMode", kSlvTriggerModes),
    SLV_CHOICE("Get_LaserPower", "SA_LaserPower", kSlvLaserPowers),
    SLV_CHOICE("Get_DataOutInterface", "SA_DataOutInterface", kSlvDataOutGet),
    SLV_CHOICE("Get_ErrorOutput1", "SA_ErrorOutput1", kSlvErrorOutputs),
    SLV_CHOICE("Get_ErrorOutput2", "SA_ErrorOutput2", kSlvErrorOutputs),
    SLV_CHOICE("Get_ErrorOutput3", "SA_ErrorOutput3", kSlvErrorOutputs),
    SLV_CHOICE("Get_Master", "SA_MasterAction", kSlvMasterStates),
    SLV_CHOICE("Get_MeasurePresetMode", "SA_PresetMode", kSlvPresets),
    SLV_CHOICE("Get_MultiFunctionInputMode", "SA_MultiFunctionInputMode", kSlvMfiModes),
};
#undef SLV_CHOICE

// Commands whose parameter text is numbers, "%.1f" each.
struct SlvNumbers {
    const char* command;
    // A row with one name leaves the second pointer null, and both loops test for that. Names have
    // to fill the array from the front, since the answer loop stops at the first null.
    const char* params[2];
};
// The order of the names is the order of the numbers on the command line: start before end, lower
// before upper.
const SlvNumbers kSlvBuildNumbers[] = {
    {"Set_ROI", {"SP_ROIStart", "SP_ROIEnd"}},
    {"Set_AnalogScaleRange", {"SP_AnalogScaleRangeLowerLimit", "SP_AnalogScaleRangeUpperLimit"}},
    {"Set_ErrorLimitValues1", {"SP_LowerLimit1", "SP_UpperLimit1"}},
    {"Set_ErrorLimitValues2", {"SP_LowerLimit2", "SP_UpperLimit2"}},
    {"Set_ErrorLimitValues3", {"SP_LowerLimit3", "SP_UpperLimit3"}},
    {"Set_ErrorHysteresis1", {"SP_ErrorHysteresis1"}},
    {"Set_ErrorHysteresis2", {"SP_ErrorHysteresis2"}},
    {"Set_ErrorHysteresis3", {"SP_ErrorHysteresis3"}},
    {"Set_MasterSignal", {"SP_MasterValue"}},
};
// Answers of numbers, one per name.
const SlvNumbers kSlvAnswerNumbers[] = {
    {"Get_Temperature", {"SA_Temperature"}},
    {"Get_ROI", {"SA_ROIStart", "SA_ROIEnd"}},
    {"Get_MasterSignal", {"SA_MasterValue"}},
};

// The row counts of these four tables are passed as literals (1, 2, 3 and 4) where they are used,
// so adding a row means raising the number at the call as well.
const MultiParamKeyword kSlvResetCounter[] = {{"TIMESTAMP", "SP_ResetTimestamp"}};
const MultiParamKeyword kSlvSetAdditional[] = {{"TIMESTAMP", "SP_OutputAdditionalTimestamp_RS422"}, {"NONE", ""}};
// "NONE" stands for no additional output and therefore has no parameter to write: its name is null
// here, where the build table above has an empty one.
const MultiParamKeyword kSlvGetAdditional[] = {{"TIMESTAMP", "SA_OutputAdditionalTimestamp_RS422"},
                                               {"TEMPERATURE", "SA_OutputAdditionalTemperature_RS422"},
                                               {"NONE", nullptr}};
// Unlike the additional outputs, this answer also names the distance, which is why
// ApplySensorParams takes oDistance1 from Get_OutputInfo_RS422.
const MultiParamKeyword kSlvGetOutputInfo[] = {{"DIST1", "SA_OutputDistance1_RS422"},
                                               {"TIMESTAMP", "SA_OutputAdditionalTimestamp_RS422"},
                                               {"TEMPERATURE", "SA_OutputAdditionalTemperature_RS422"},
                                               {"NONE", nullptr}};

// Moves the caller's own cursor past blanks and tabs. It stops at a line end or at the terminating
// zero, so it never runs into the next line, and a null at either level is left alone.
void SlvSkipBlanks(const char** cursor)
{
    while (cursor && *cursor && (**cursor == ' ' || **cursor == '\t')) {
        ++*cursor;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Command building

ERR_CODE SensorSilvarnPRK::FinishCommand(const XJStringA& keyword, const XJStringA& text, XJBinaryBuffer& command)
{
    // The helpers that fill the text report a bad parameter through m_SensorErrorMsg and not
    // through their callers' return values. Checking it here keeps a half-built line from being
    // sent; the command buffer is then left as it was.
    if (m_SensorErrorMsg.HasError()) {
        return m_SensorErrorMsg.GetErrorCode();
    }
    XJStringA line;
    VQText::BuildAsciiCommand(line, keyword.c_str(), text.c_str());
    command = XJBinaryBuffer(line.c_str(), line.GetLength());
    return VerifyNoSensorError();
}

// Fills the text behind the keyword. True means that the command is handled here, even when a
// parameter was wrong: the error then waits in m_SensorErrorMsg for FinishCommand. False sends the
// caller on to SensorVQ. An empty text with true is a command without parameters.
bool SensorSilvarnPRK::BuildFamilyParameters(ParamExchange& params, const XJStringA& name, XJStringA& text)
{
    for (const SlvChoice& c : kSlvBuildChoices) {
        if (name == c.command) {
            ParameterToString(params, text, c.param, c.texts, c.count);
            return true;
        }
    }
    for (const SlvNumbers& n : kSlvBuildNumbers) {
        if (name == n.command) {
            for (const char* p : n.params) {
                // Skips the null of a one-number row, and adds nothing more once a number has
                // failed, so the first error is the one that is reported.
                if (p && !m_SensorErrorMsg.HasError()) {
                    AddDoubleParameter(params, text, p, "%.1f", false);
                }
            }
            return true;
        }
    }
    if (name == "Get_Info") {
        // Get_Info has no parameters and is listed here for its own answer timeout.
        SetInternalAnswerTimeout(params, 1300.0, 0);
        return true;
    }
    if (name == "Reset_Counter") {
        // No text and no error together mean that the caller selected no counter. The second test
        // keeps an error already found by BuildMultiParamList from being overwritten.
        if (!BuildMultiParamList(text, params, kSlvResetCounter, 1) && !m_SensorErrorMsg.HasError()) {
            m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, "SensorSilvarnPRK::BuildCommand",
                                      "At least one parameter must be specified for command Reset_Counter");
        }
        return true;
    }
    if (name == "Set_TriggerCount") {
        int32 count = 0;
        if (params.ExtractParameter("SP_TriggerCount", count, m_SensorErrorMsg, true)) {
            if (!text.IsEmpty()) {
                text += ' ';
            }
            // The largest int32 stands for an endless trigger count and goes out as a word; 5 goes
            // out as "5". Get_TriggerCount turns the word back into the same number.
            if (count == 2147483647) {
                text += "INFINITE";
            } else {
                text.FormatAppend("%d", int(count));
            }
        }
        return true;
    }
    if (name == "Set_Default") {
        SetInternalAnswerTimeout(params, 1500.0, 0);
        const int32 index =
            ParameterToString(params, text, "SP_DefaultType", kSlvDefaultTypes, SlvCount(kSlvDefaultTypes));
        // Index 0 (ALL) and 2 (BASICSETTINGS) mark the interface parameters as changing, 1
        // (MEASSETTINGS) does not. A negative index means that no keyword was found, and then no
        // flag is written.
        if (index >= 0) {
            params.SetParameter("CP_InterfaceParamsChange", int32_t(index == 0 || index == 2 ? 1 : 0), true);
        }
        return true;
    }
    if (name == "Set_OutputAdditional_RS422") {
        BuildMultiParamList(text, params, kSlvSetAdditional, 2);
        return true;
    }
    // No parameters (the base would add a setting name).
    return name == "Load_MeasureParameters" || name == "Save_MeasureParameters";
}

ERR_CODE SensorSilvarnPRK::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    XJStringA keyword;
    const SCmd_t index = FindSensorCmd(params, &keyword);
    // Without a command index or with the keyword "___" there is no line to build from the
    // family's tables, so the base class decides.
    if (index == 0 || keyword == "___") {
        return SensorVQ::BuildCommand(params, command);
    }
    XJStringA name;
    // A missing S_Command is not reported here: the name then matches no table, and the command
    // goes to SensorVQ.
    ErrorMsgNoError ignored;
    params.ExtractParameter("S_Command", name, ignored, false);
    if (name == "Reset_Boot") {
        // The module needs a moment before it answers its restart.
        params.SetParameter("CP_SleepBeforeSensorAnswer", 300.0, false);
        return SensorVQ::BuildCommand(params, command);
    }
    XJStringA text;
    // The tables are tried before the base class, because SensorVQ would otherwise build these
    // commands in its own way.
    if (!BuildFamilyParameters(params, name, text)) {
        return SensorVQ::BuildCommand(params, command);
    }
    return FinishCommand(keyword, text, command);
}

// ---------------------------------------------------------------------------
// Answers

ERR_CODE SensorSilvarnPRK::MissingValue(const char* name)
{
    // The location names InterpretGenericAnswer, since that is where this is called from; the text
    // names the parameter that had no number, for example SA_ROIEnd. The returned code can be
    // passed straight on.
    return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, "SensorSilvarnPRK::InterpretGenericAnswer",
                                     XJStringA::FormatS("Missing parameter %s in sensor answer", name));
}

// Turns the text behind the echoed command into SA_ parameters. The command is looked up among the
// keyword answers, then the number answers, then the special cases, and what is left goes to
// SensorVQ. The cursor belongs to the caller and is moved along with the text that is read.
ERR_CODE SensorSilvarnPRK::InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex)
{
    XJStringA name;
    CommandNameFromIndex(cmdIndex, name);
    // Has to come before the branches below, which read through the cursor.
    if (!cursor || !*cursor) {
        return SensorVQ::InterpretGenericAnswer(params, cursor, cmdIndex);
    }
    for (const SlvChoice& c : kSlvAnswerChoices) {
        if (name == c.command) {
            InterpretNormalAnswer(params, cursor, c.texts, c.count, c.param, true);
            return VerifyNoSensorError();
        }
    }
    for (const SlvNumbers& n : kSlvAnswerNumbers) {
        if (name == n.command) {
            // Reads one number per name. For Get_ROI the second round goes on where ParseDouble
            // left the cursor. If the end value is missing, SA_ROIStart has already been set when
            // the error is returned.
            for (const char* p : n.params) {
                if (!p) {
                    break;
                }
                SlvSkipBlanks(cursor);
                double value = 0.0;
                if (!ParseDouble(*cursor, value)) {
                    return MissingValue(p);
                }
                params.SetParameter(p, value, true);
            }
            return VerifyNoSensorError();
        }
    }
    if (name == "Get_TriggerCount") {
        SlvSkipBlanks(cursor);
        // The character behind the word must end it, so "INFINITE" followed by a letter is not
        // accepted. Looking at index 8 is allowed because the comparison before it has shown that
        // eight characters are there.
        if (std::strncmp(*cursor, "INFINITE", 8) == 0 &&
            ((*cursor)[8] == '\0' || (*cursor)[8] == ' ' || (*cursor)[8] == '\r')) {
            // The same number that Set_TriggerCount sends as "INFINITE", so a value read back can
            // be written again.
            params.SetParameter("SA_TriggerCount", int32_t(2147483647), true);
            *cursor += 8;
            return VerifyNoSensorError();
        }
        int32 count = 0;
        if (!ParseDecimalInt(*cursor, count)) {
            return MissingValue("SA_TriggerCount");
        }
        params.SetParameter("SA_TriggerCount", count, true);
        return VerifyNoSensorError();
    }
    if (name == "Get_OutputAdditional_RS422") {
        InterpretMultiParamAnswer(params, cursor, kSlvGetAdditional, 3, nullptr);
        return VerifyNoSensorError();
    }
    if (name == "Get_OutputInfo_RS422") {
        InterpretMultiParamAnswer(params, cursor, kSlvGetOutputInfo, 4, nullptr);
        return VerifyNoSensorError();
    }
    return SensorVQ::InterpretGenericAnswer(params, cursor, cmdIndex);
}

// ---------------------------------------------------------------------------
// Cached settings

void SensorSilvarnPRK::ApplyDataArrivingMode(const XJStringA& location)
{
    // Any trigger mode but NONE (0) means that values arrive one per trigger: EDGE, PULSE and
    // SOFTWARE give SingleTriggered. The mode is read from m_TriggerMode, so callers store that
    // first.
    const int32 mode = m_TriggerMode.load() != 0 ? TimestampHelper::SingleTriggered : TimestampHelper::Continuous;
    if (m_TimestampHelper.GetDataArrivingMode() != mode) {
        m_TimestampHelper.SetDataArrivingMode(mode);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(), "m_DataArrivingMode= %s",
                         TimestampHelper::DataArrivingModeText(mode));
        m_SettingsChanged.store(true);
    }
}

// Takes one 0/1 parameter over into its bit of m_Output. Returns 1 if the bit changed, 0 if the
// parameter is absent or the bit already has that value, and -1 on an error, which has then been
// shown.
int SensorSilvarnPRK::ApplyOutputBit(ParamExchange& parameters, const XJStringA& location, const char* name, uint32 bit,
                                     const char* bitName)
{
    int32 v = 0;
    // False has two meanings here: without an error the optional parameter is simply not there,
    // with one it was outside 0 to 1 or unreadable.
    if (!parameters.ExtractParameter(name, v, 0, 1, m_SensorErrorMsg, false)) {
        if (m_SensorErrorMsg.HasError()) {
            ApplyParam::ShowError(*this, __FILE__, __LINE__, "APPLY_BIT_PARAM macro", name);
            return -1;
        }
        return 0;
    }
    const uint32 old = m_Output.load();
    // An unchanged bit must not mark the output as changed, or each repeated answer would rebuild
    // the frame layout.
    if (((old & bit) != 0) == (v != 0)) {
        return 0;
    }
    // With old = 5 and bit = 4, v = 0 stores 1; the other bits stay as they are.
    m_Output.store(v ? (old | bit) : (old & ~bit));
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(),
                     "m_Output.%s= %d (from %s), set m_OutputChanged to true", bitName, int(v), name);
    m_SettingsChanged.store(true);
    // CalcTransmittedData returns at once unless this mark is set.
    ApplyParam::MarkOutputChanged(*this);
    return 1;
}

// Keeps the driver's copy of the settings in step with the sensor, from the SP_ values of a Set_
// command or the SA_ values of a Get_ answer. Output bits and interface decide the frame layout,
// which is rebuilt before SensorVQ gets the same parameters.
ERR_CODE SensorSilvarnPRK::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t cmdIndex = FormatApplyParams(classFuncParam, parameters, "SensorSilvarnPRK");
    SHOW_SENSOR_ERROR_TEXT("FormatApplyParams (classFuncParam, parameters, \"SensorSilvarnPRK\")");
    XJStringA command;
    if (cmdIndex != 0) {
        // With no command index the name stays empty, no branch below matches, and the base class
        // alone handles the parameters.
        ErrorMsgNoError ignored;
        parameters.ExtractParameter("S_Command", command, ignored, false);
    }
    const bool set = command.Left(4) == "Set_";
    // Remembered so that the end of the method can tell whether a branch has changed the
    // interface.
    const int32 interfaceBefore = m_DataOutInterface.load();
    struct Bit {
        const char* name;
        uint32 bit;
        const char* bitName;
    };
    // Stops at the first bit that fails; bits taken over before it keep their new value.
    auto applyBits = [&](std::initializer_list<Bit> bits) -> bool {
        for (const Bit& b : bits) {
            if (ApplyOutputBit(parameters, classFuncParam, b.name, b.bit, b.bitName) < 0) {
                return false;
            }
        }
        return true;
    };

    if (command == "Get_AllParameters") {
        APPLY_INT_PARAM(parameters, "SA_TriggerMode", m_TriggerMode, 0, 3, "m_TriggerMode= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        APPLY_INT_PARAM(parameters, "SA_DataOutInterface", m_DataOutInterface, 0, 1, "m_DataOutInterface= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        ApplyDataArrivingMode(classFuncParam);
        APPLY_INT_PARAM(parameters, "SA_PresetMode", m_MeasureMode, 0, 4, "m_MeasureMode= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        if (m_DataOutInterface.load() == 1) {
            // The output bits count only for RS422 (1), so the interface above has to be taken
            // over first.
            if (!applyBits({{"SA_OutputDistance1_RS422", oDistance1, "oDistance1"},
                            {"SA_OutputAdditionalTimestamp_RS422", oAddTimestamp, "oAddTimestamp"},
                            {"SA_OutputAdditionalTemperature_RS422", oAddTemperature, "oAddTemperature"}})) {
                return m_SensorErrorMsg.GetErrorCode();
            }
            CalcTransmittedData();
        } else {
            // Without the RS422 output there is no frame, so bits left from an earlier setting are
            // cleared.
            ClearOutputInfo();
        }
    } else if (command == "Set_TriggerMode" || command == "Get_TriggerMode") {
        APPLY_INT_PARAM(parameters, set ? "SP_TriggerMode" : "SA_TriggerMode", m_TriggerMode, 0, 3,
                        "m_TriggerMode= %d (from ", ApplyParam::NoOutput)
        ENDIF
        ApplyDataArrivingMode(classFuncParam);
        // Only the Set_ command reports changed sensor data; reading the mode changes nothing in
        // the sensor.
        if (set) {
            SetSensorDataChanged(parameters);
        }
    } else if (command == "Set_DataOutInterface") {
        APPLY_INT_PARAM(parameters, "SP_DataOutInterface", m_DataOutInterface, 0, 1, "m_DataOutInterface= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        SetSensorDataChanged(parameters);
    } else if (command == "Get_DataOutInterface") {
        // The range goes up to 7, as in the answer list, because the module may be set to
        // RS422_ASCII.
        APPLY_INT_PARAM(parameters, "SA_DataOutInterface", m_DataOutInterface, 0, 7, "m_DataOutInterface= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
    } else if (command == "Set_OutputAdditional_RS422" || command == "Get_OutputAdditional_RS422" ||
               command == "Get_OutputInfo_RS422") {
        if (m_DataOutInterface.load() == 1) {
            const char* prefix = set ? "SP_" : "SA_";
            // Named strings, because the list passed to applyBits holds bare pointers into them
            // that must stay valid during the call.
            const XJStringA timestamp = XJStringA(prefix) + "OutputAdditionalTimestamp_RS422";
            const XJStringA temperature = XJStringA(prefix) + "OutputAdditionalTemperature_RS422";
            if (!applyBits({{timestamp.c_str(), oAddTimestamp, "oAddTimestamp"}})) {
                return m_SensorErrorMsg.GetErrorCode();
            }
            // Also where the model's command sends no temperature keyword (the
            // PRK8836): its module keeps the temperature output as the flag
            // describes it, so a setup read back and written again leaves the
            // frame as it was.
            if (!applyBits({{temperature.c_str(), oAddTemperature, "oAddTemperature"}})) {
                return m_SensorErrorMsg.GetErrorCode();
            }
            // The two commands for additional outputs say nothing about the distance, so with them
            // oDistance1 keeps its value.
            if (command == "Get_OutputInfo_RS422" &&
                !applyBits({{"SA_OutputDistance1_RS422", oDistance1, "oDistance1"}})) {
                return m_SensorErrorMsg.GetErrorCode();
            }
            CalcTransmittedData();
        }
        if (set) {
            SetSensorDataChanged(parameters);
        }
    } else if (command == "Set_MeasurePresetMode" || command == "Get_MeasurePresetMode") {
        APPLY_INT_PARAM(parameters, set ? "SP_PresetMode" : "SA_PresetMode", m_PresetMode, 0, 4,
                        "m_PresetMode= %d (from ", ApplyParam::NoOutput)
        ENDIF
        if (set) {
            SetSensorDataChanged(parameters);
        }
    }
    if (m_DataOutInterface.load() != interfaceBefore) {
        // The frame layout depends on the data output: it is rebuilt.
        ApplyParam::MarkOutputChanged(*this);
        CalcTransmittedData();
    }
    // Reached by each branch that did not fail, since the base class has settings of its own to
    // take from the same parameters.
    return SensorVQ::ApplySensorParams(parameters);
}
