// SensorTBV8566: the command lines it builds itself, the answers it reads
// itself, and the application of both to the cached modes, the name lists
// and m_Output.
#include "Src/Sensors/Ascii/TBV8566/SensorTBV8566.h"
#include "Src/Sensors/Ascii/TBV8566/TBV8566Tables.h"

#include "Base/XJAutoLock.h"
#include "Src/Sensors/Ascii/VQCommandText.h"
#include "Src/Sensors/Ascii/VQModelCommand.h"
#include "Src/Sensors/Ascii/VQModelParts.h"

#include <cstring>
#include <string>

namespace {

using TBV8566Tables::Item;
using TBV8566Tables::Items;

// In these word tables the position of a word is the number held in the matching parameter, so
// SP_SyncMode 3 stands for MASTER. The order is therefore fixed: inserting or moving a word
// changes the meaning of stored values, and the upper limits in ApplySensorParams (4 for the five
// words here) have to grow with the table.
const char* const kT66SyncModes[] = {"NONE", "SLAVE_SYNCTRIG", "SLAVE_TRIGIN", "MASTER", "MASTER_ALT"};
// Position 0 is an empty word, so value 0 stays a valid choice while ROI keeps position 1 and
// FORCE position 2.
const char* const kT66LightCorr[] = {"", "ROI", "FORCE"};
// BuildModelCommand tests the positions directly: 0 (ALL) and 2 (BASICSETTINGS) raise
// CP_InterfaceParamsChange, 1 (MEASSETTINGS) does not.
const char* const kT66DefaultTypes[] = {"ALL", "MEASSETTINGS", "BASICSETTINGS"};
const char* const kT66ErrorOutputs[] = {"NONE", "ERRORLIMIT", "EXPEDGES"};
// Only positions 1, 2 and 5 name a range that can be set. The placeholders at 0, 3 and 4 keep the
// numbering equal to the answer table below, so 5 is the current range in both directions.
const char* const kT66AnalogRangesSet[] = {"__INVALID__", "0-5V", "0-10V", "__INVALID__", "__INVALID__", "4-20mA"};
// Compared with an answer that was first turned to upper case, which is why position 5 reads
// "4-20MA" here and "4-20mA" in the Set_ table.
const char* const kT66AnalogRangesGet[] = {"NONE_(INVALID)",    "0-5V",  "0-10V", "-5-5V_(INVALID)",
                                           "-10-10V_(INVALID)", "4-20MA"};
// Shared by the plain switches and by the edge filters, where position 1 (ON) decides whether
// bounds follow.
const char* const kT66OffOn[] = {"OFF", "ON"};
// The positions drive the switch in Set_Computation and the test "operation >= 4" in
// ApplyComputationTable: 1 to 3 filter a signal, 4 to 6 produce a named one. A new word has to
// respect that split.
const char* const kT66Operations[] = {"NONE", "MEDIAN", "MOVING", "RECURSIVE", "CALC", "THICKNESS", "COPY"};
const char* const kT66TriggerSources[] = {"NONE", "SYNCTRIG", "TRIGIN", "SOFTWARE", "ENCODER1"};
const char* const kT66ChartTypes[] = {"MEAS", "VIDEO", "SHAPING"};
const char* const kT66EncoderModes[] = {"NONE", "ONE", "EVER"};
const char* const kT66InputAssignments[] = {"ABT", "ATB", "BAT", "BTA", "TAB", "TBA",
                                            "ABR", "ARB", "BAR", "BRA", "RAB", "RBA"};
const char* const kT66InputLevels[] = {"TTL", "HTL"};
const char* const kT66PollutionCheck[] = {"", "ROI", "OBJ_IGNORE"};
// The first five stop words below repeat this list in the same order; PERIOD and FRAMECOUNT exist
// only as stop conditions, at positions 5 and 6.
const char* const kT66ShapingStarts[] = {"NONE", "TRIGIN", "SYNCTRIG", "SOFTWARE", "ENCODER1"};
const char* const kT66ShapingStops[] = {"NONE", "TRIGIN", "SYNCTRIG", "SOFTWARE", "ENCODER1", "PERIOD", "FRAMECOUNT"};
const char* const kT66ShapingOutputs[] = {"CONTINUOUS", "CALCULATION", "RESULT"};
const char* const kT66ShapingTriggerModes[] = {"EDGE", "PULSE"};
const char* const kT66ShapingTriggerLevels[] = {"HIGH", "LOW"};
const char* const kT66MasterActions[] = {"RESET", "SET"};
const char* const kT66Pollution[] = {"CLEAN", "WITH_RESTRICTIONS", "POLLUTED"};
const char* const kT66LightCorrStatus[] = {"CLEAN", "WITH_RESTRICTIONS", "POLLUTED", "NOT_AVAILABLE"};

using VQModelText::Choice;
using VQModelText::CountOf;

// Set_ commands of one enumeration.
const Choice kT66SetChoices[] = {
    VQ_CHOICE_ROW("Set_SyncMode", "SP_SyncMode", kT66SyncModes),
    VQ_CHOICE_ROW("LightCorr", "SP_LightCorrOption", kT66LightCorr),
    VQ_CHOICE_ROW("Set_ErrorOutput1", "SP_ErrorOutput1", kT66ErrorOutputs),
    VQ_CHOICE_ROW("Set_ErrorOutput2", "SP_ErrorOutput2", kT66ErrorOutputs),
    VQ_CHOICE_ROW("Set_ErrorOutput3", "SP_ErrorOutput3", kT66ErrorOutputs),
    VQ_CHOICE_ROW("Set_AnalogRange", "SP_AnalogRange", kT66AnalogRangesSet),
    VQ_CHOICE_ROW("Set_TriggerSource", "SP_TriggerSource", kT66TriggerSources),
    VQ_CHOICE_ROW("Set_ChartType", "SP_ChartType", kT66ChartTypes),
    VQ_CHOICE_ROW("Set_EncoderMode", "SP_EncoderMode", kT66EncoderModes),
    VQ_CHOICE_ROW("Set_InputAssignment", "SP_InputAssignment", kT66InputAssignments),
    VQ_CHOICE_ROW("Set_InputLevel", "SP_InLogic", kT66InputLevels),
    VQ_CHOICE_ROW("PollutionCheck", "SP_PollutionCheckOption", kT66PollutionCheck),
    VQ_CHOICE_ROW("Set_TiltCorrection", "SP_TiltCorrectionEnable", kT66OffOn),
    VQ_CHOICE_ROW("Set_FrameAveraging", "SP_FrameAveragingEnable", kT66OffOn),
    VQ_CHOICE_ROW("Set_ShapingOutputMode", "SP_ShapingOutputMode", kT66ShapingOutputs),
    VQ_CHOICE_ROW("Set_ShapingTriggerMode", "SP_ShapingTriggerMode", kT66ShapingTriggerModes),
    VQ_CHOICE_ROW("Set_ShapingTriggerLevel", "SP_ShapingTriggerLevel", kT66ShapingTriggerLevels),
};

// Get_ answers of one enumeration.
const Choice kT66GetChoices[] = {
    VQ_CHOICE_ROW("Get_SyncMode", "SA_SyncMode", kT66SyncModes),
    VQ_CHOICE_ROW("Get_ErrorOutput1", "SA_ErrorOutput1", kT66ErrorOutputs),
    VQ_CHOICE_ROW("Get_ErrorOutput2", "SA_ErrorOutput2", kT66ErrorOutputs),
    VQ_CHOICE_ROW("Get_ErrorOutput3", "SA_ErrorOutput3", kT66ErrorOutputs),
    VQ_CHOICE_ROW("Get_LightSource", "SA_LightSource", kT66OffOn),
    VQ_CHOICE_ROW("Get_TriggerSource", "SA_TriggerSource", kT66TriggerSources),
    VQ_CHOICE_ROW("Get_ChartType", "SA_ChartType", kT66ChartTypes),
    VQ_CHOICE_ROW("Get_PollutionStatus", "SA_PollutionStatus", kT66Pollution),
    VQ_CHOICE_ROW("Get_LightCorrStatus", "SA_LightCorrStatus", kT66LightCorrStatus),
    VQ_CHOICE_ROW("Get_EncoderMode", "SA_EncoderMode", kT66EncoderModes),
    VQ_CHOICE_ROW("Get_InputAssignment", "SA_InputAssignment", kT66InputAssignments),
    VQ_CHOICE_ROW("Get_InputLevel", "SA_InLogic", kT66InputLevels),
    VQ_CHOICE_ROW("Get_TiltCorrection", "SA_TiltCorrectionEnable", kT66OffOn),
    VQ_CHOICE_ROW("Get_FrameAveraging", "SA_FrameAveragingEnable", kT66OffOn),
    VQ_CHOICE_ROW("Get_ShapingOutputMode", "SA_ShapingOutputMode", kT66ShapingOutputs),
    VQ_CHOICE_ROW("Get_ShapingTriggerMode", "SA_ShapingTriggerMode", kT66ShapingTriggerModes),
    VQ_CHOICE_ROW("Get_ShapingTriggerLevel", "SA_ShapingTriggerLevel", kT66ShapingTriggerLevels),
};

// One command that carries a single number. The same row type serves both directions, but the
// format column is used differently in each.
struct T66Number {
    const char* command;
    // The Set_ table names SP_ parameters that are read to build the line; the Get_ table names
    // SA_ parameters that the answer is stored in.
    const char* param;
    // For a Set_ row this is the printf format handed to AddDoubleParameter. For a Get_ row the
    // text "d" is never used for formatting: being non-null is enough to select ReadAnswerDouble
    // instead of ReadAnswerInt.
    const char* format;  // null: an integer
};

// Set_ commands of one number.
const T66Number kT66SetNumbers[] = {
    {"Set_Baudrate", "SP_SensorBaudrate", nullptr},
    {"Set_Samplerate", "SP_Measrate", "%.3f"},
    {"Set_ErrorOut1HoldTime", "SP_ErrorOut1HoldTime", nullptr},
    {"Set_ErrorOut2HoldTime", "SP_ErrorOut2HoldTime", nullptr},
    {"Set_ErrorOut3HoldTime", "SP_ErrorOut3HoldTime", nullptr},
    {"Set_EncoderInterpolation", "SP_EncoderInterpolation", nullptr},
    {"Set_EncoderMaxValue", "SP_EncoderMaxValue", "%.0f"},
    {"Set_EncoderPreload", "SP_EncoderPreload", "%.0f"},
    {"Set_MeasureLineThickness", "SP_MeasureLineWidth", nullptr},
    {"Set_ShapingEncoderMin", "SP_ShapingEncoderMin", "%.0f"},
    {"Set_ShapingEncoderMax", "SP_ShapingEncoderMax", "%.0f"},
    {"Set_ShapingEncoderStepSize", "SP_ShapingEncoderStepSize", "%.0f"},
    {"Set_ShapingPeriod", "SP_ShapingPeriod", "%.3f"},
    {"Set_ShapingFrameCount", "SP_ShapingFrameCount", "%.0f"},
};

// Get_ answers of one number.
const T66Number kT66GetNumbers[] = {
    {"Get_ErrorOut1HoldTime", "SA_ErrorOut1HoldTime", nullptr},
    {"Get_ErrorOut2HoldTime", "SA_ErrorOut2HoldTime", nullptr},
    {"Get_ErrorOut3HoldTime", "SA_ErrorOut3HoldTime", nullptr},
    {"Get_EncoderInterpolation", "SA_EncoderInterpolation", nullptr},
    {"Get_MeasureLineThickness", "SA_MeasureLineWidth", nullptr},
    {"Get_EncoderMaxValue", "SA_EncoderMaxValue", "d"},
    {"Get_EncoderPreload", "SA_EncoderPreload", "d"},
    {"Get_ShapingEncoderMin", "SA_ShapingEncoderMin", "d"},
    {"Get_ShapingEncoderMax", "SA_ShapingEncoderMax", "d"},
    {"Get_ShapingEncoderStepSize", "SA_ShapingEncoderStepSize", "d"},
    {"Get_ShapingPeriod", "SA_ShapingPeriod", "d"},
    {"Get_ShapingFrameCount", "SA_ShapingFrameCount", "d"},
};

// Answer timeout for a command listed by name. A command without a row leaves the timeout
// untouched in BuildModelCommand.
struct T66Timeout {
    const char* command;
    // Milliseconds, passed to SetInternalAnswerTimeout; LightCorr, for example, gets 8000.0, which
    // is 8 seconds.
    double ms;
};

// This table has a second use: BuildModelCommand walks it again to recognise four commands without
// arguments. Removing the row of Get_Info, Get_Baudrate, Get_DataOutInterface or
// Get_LightCorrTable would also stop that command from being built there.
const T66Timeout kT66Timeouts[] = {
    {"Get_Info", 900.0},         {"LightCorr", 8000.0},           {"Set_Baudrate", 600.0},
    {"Get_Baudrate", 600.0},     {"Get_DataOutInterface", 600.0}, {"Set_Default", 700.0},
    {"Get_MasterSignal", 500.0}, {"Get_StatisticSignal", 500.0},  {"Set_DataOutInterface", 600.0},
    {"Set_Output_RS422", 500.0}, {"Set_Output_ETH", 500.0},       {"Set_Computation", 1300.0},
    {"Get_Computation", 700.0},  {"Get_LightCorrTable", 23000.0}, {"Set_TriggerSource", 700.0},
    {"PollutionCheck", 5000.0},
};

// The caller passes the number of rows as a literal, 5 for this table and 4 for kT66ResampleSet. A
// new row needs the literal in BuildModelCommand changed as well.
const MultiParamKeyword kT66DataOutSet[] = {{"RS422", "SP_OutputRS422"},
                                            {"ANALOG", "SP_OutputAnalog"},
                                            {"ETHERNET", "SP_OutputEthernet"},
                                            {"ERROROUT", "SP_OutputErrorOut"},
                                            {"NONE", ""}};
// InterpretGenericAnswer passes the row count as a literal here too: 5 for this table, 4 for the
// resampling and video tables. NONE has a null parameter name because no flag belongs to it.
const MultiParamKeyword kT66DataOutGet[] = {{"RS422", "SA_OutputRS422"},
                                            {"ANALOG", "SA_OutputAnalog"},
                                            {"ETHERNET", "SA_OutputEthernet"},
                                            {"ERROROUT", "SA_OutputErrorOut"},
                                            {"NONE", nullptr}};
const MultiParamKeyword kT66ResampleSet[] = {
    {"RS422", "SP_ResampleRS422"}, {"ANALOG", "SP_ResampleAnalog"}, {"ETHERNET", "SP_ResampleEthernet"}, {"NONE", ""}};
const MultiParamKeyword kT66ResampleGet[] = {{"RS422", "SA_ResampleRS422"},
                                             {"ANALOG", "SA_ResampleAnalog"},
                                             {"ETHERNET", "SA_ResampleEthernet"},
                                             {"NONE", nullptr}};
// Read only: Get_OutputVideo_HTTP is the one command that uses it, and no Set_ table stands beside
// it.
const MultiParamKeyword kT66VideoHttpGet[] = {{"NONE", nullptr},
                                              {"RAW", "SA_OutputVideoRaw_HTTP"},
                                              {"LIGHT", "SA_OutputVideoLight_HTTP"},
                                              {"RAW2D", "SA_OutputVideoRaw2D_HTTP"}};

using VQModelText::AppendWord;
using VQModelText::SkipBlanks;

// The output command of a name: interface 1 RS422, 2 ETH, 3 HTTP; 0 none.
int32 T66OutputInterface(const XJStringA& command, bool& isSet)
{
    // Only interfaces 1 and 2 have a Set_ row. BuildModelCommand relies on that when it picks
    // "_RS422" or "_ETH" with a single test.
    static const struct {
        const char* name;
        int32 iface;
        bool set;
    } kCommands[] = {
        {"Set_Output_RS422", 1, true},     {"Set_Output_ETH", 2, true},        {"Get_Output_RS422", 1, false},
        {"Get_Output_ETH", 2, false},      {"Get_OutputInfo_RS422", 1, false}, {"Get_OutputInfo_ETH", 2, false},
        {"Get_OutputMeas_HTTP", 3, false},
    };
    for (const auto& c : kCommands) {
        if (command == c.name) {
            // isSet is written on both ways out, so a caller may pass an uninitialised variable,
            // but the value says something only when the result is not 0.
            isSet = c.set;
            return c.iface;
        }
    }
    // An unknown name gives 0, which callers must test before using iface - 1 as an index.
    isSet = false;
    return 0;
}

// Indexed by the result of T66OutputInterface, so the empty text at 0 is a filler for "no
// interface" and the order must follow 1 RS422, 2 ETH, 3 HTTP.
const char* const kT66Suffix[4] = {"", "RS422", "ETH", "HTTP"};

}  // namespace

// ---------------------------------------------------------------------------
// Command building.

void SensorTBV8566::AddSignal(ParamExchange& params, XJStringA& text, const char* indexName, const char* nameName,
                              bool obligatory)
{
    // The index has priority: the name parameter is looked at only when AddSignalNameParam reports
    // that it added nothing. The obligatory flag therefore applies to the name alone, as the last
    // way to identify the signal.
    if (AddSignalNameParam(text, params, indexName)) {
        return;
    }
    AddQuotedStringParam(text, params, nameName, obligatory);
}

// Appends each blank-separated word of one list parameter. added is only ever raised, never
// cleared, so the caller can pass the same variable through several calls and learn at the end
// whether anything was written.
void SensorTBV8566::AddOutputList(ParamExchange& params, XJStringA& text, const char* name, bool& added)
{
    // The empty default makes an absent list the same as an empty one: the loop below does not run
    // and added keeps its value.
    const XJStringA list = params.ExtractParameterStr(name, XJStringA(), m_SensorErrorMsg);
    // A name holding a control byte would split or end the line.
    if (VQText::HasControlBytes(list)) {
        m_SensorErrorMsg.SetError(
            ERR_WRONG_PARAMETER, "SensorVQ::BuildOutputSignal",
            XJStringA::FormatS("Parameter list %s must not contain any delimiter expect ' '", name));
        return;
    }
    int start = 0;
    // Traced for "A  B" with two blanks: start 0 finds the blank at 1 and appends "A"; start 2
    // finds the blank at 2, an empty word that is skipped; start 3 finds none, so end becomes the
    // length 4 and "B" is appended.
    while (start < list.GetLength()) {
        int end = list.Find(' ', start);
        if (end < 0) {
            end = list.GetLength();
        }
        if (end > start) {
            AppendWord(text, list.Mid(start, end - start).c_str());
            added = true;
        }
        start = end + 1;
    }
}

// Appends the arguments of a command to text. True means the name belongs to this class, even if
// building it failed; failures are reported only through m_SensorErrorMsg, so the result alone
// does not say that the line can be sent. False leaves the name to the fallback chosen in
// BuildCommand.
bool SensorTBV8566::BuildModelCommand(ParamExchange& params, const XJStringA& name, XJStringA& text)
{
    static const char* const kLocation = "SensorTBV8566::BuildCommand";
    // Runs before any branch returns, so a command gets its timeout whichever branch builds its
    // arguments.
    for (const T66Timeout& t : kT66Timeouts) {
        if (name == t.command) {
            SetInternalAnswerTimeout(params, t.ms, 0);
        }
    }
    if (const Choice* c = VQModelText::FindChoice(kT66SetChoices, name)) {
        VQModelText::BuildChoice(*this, *c, params, text);
        return true;
    }
    for (const T66Number& n : kT66SetNumbers) {
        if (name == n.command) {
            // A null format marks an integer parameter; otherwise the number is printed with the
            // row's format, so a Set_Samplerate value of 2.5 uses "%.3f" and reads 2.500.
            if (n.format) {
                AddDoubleParameter(params, text, n.param, n.format, false);
            } else {
                AddIntParameter(params, text, n.param);
            }
            return true;
        }
    }
    // These four commands take no arguments, so text stays as it is and only true is returned. The
    // match needs both the row in kT66Timeouts and the name in the condition; a name added to the
    // condition alone would never be found.
    for (const T66Timeout& t : kT66Timeouts) {
        if (name == t.command && (name == "Get_Info" || name == "Get_Baudrate" || name == "Get_DataOutInterface" ||
                                  name == "Get_LightCorrTable")) {
            return true;
        }
    }
    bool isSet = false;
    const int32 iface = T66OutputInterface(name, isSet);
    // Get_ names of the output family pass this test by and reach the final return false, since
    // they need no arguments from here.
    if (iface != 0 && isSet) {
        const char* paramSuffix = iface == 1 ? "_RS422" : "_ETH";
        // The first index is the interface minus 1, the second selects the parameter family: 0 for
        // the names used in commands, 1 for those used in answers.
        const std::vector<MultiParamKeyword>& list = TBV8566Tables::ItemList(iface - 1, 0);
        const XJStringA calc = XJStringA("SP_OutputCalculation") + paramSuffix;
        const XJStringA stat = XJStringA("SP_OutputStatistic") + paramSuffix;
        bool anyFlag = false;
        // Looks only for presence, not for the value. A command may consist of calculation or
        // statistic names alone, and then BuildMultiParamList is not called at all.
        for (const MultiParamKeyword& k : list) {
            anyFlag = anyFlag || params.FindParameter(k.paramName) != nullptr;
        }
        bool added = false;
        if (anyFlag) {
            added = BuildMultiParamList(text, params, list.data(), int32(list.size()));
        }
        // Both lists follow the item keywords. Because added is shared, one word from any of the
        // three sources is enough to make the command valid.
        AddOutputList(params, text, calc.c_str(), added);
        AddOutputList(params, text, stat.c_str(), added);
        // The second condition keeps an earlier message: if a list was refused for a control byte,
        // that error must not be replaced by the less exact "at least one parameter".
        if (!added && !m_SensorErrorMsg.HasError()) {
            m_SensorErrorMsg.SetError(
                ERR_WRONG_PARAMETER, kLocation,
                XJStringA::FormatS("At least one parameter must be specified for command %s", name.c_str()));
        }
        if (!m_SensorErrorMsg.HasError()) {
            // What was not sent as 1 is off on the sensor: the mirror must
            // not keep a flag the sensor dropped.
            for (const MultiParamKeyword& k : list) {
                // Extraction errors go to a throwaway object so that an absent flag does not fail
                // the command. The explicit 0 matters because ApplyOutputSelection skips absent
                // parameters: without it, a flag that was on and is not mentioned in this command
                // would stay on in m_Output.
                int32 v = 0;
                ErrorMsgNoError ignored;
                if (!params.ExtractParameter(k.paramName, v, ignored, false) || v != 1) {
                    params.SetParameter(k.paramName, int32_t(0), true);
                }
            }
        }
        return true;
    }
    if (name == "Set_TriggerCount" || name == "Set_StatisticSignal") {
        const bool trigger = name == "Set_TriggerCount";
        // The statistic command names its signal before the depth, while the trigger count stands
        // alone.
        if (!trigger) {
            AddSignal(params, text, "SP_StatisticSignal", "SP_StatisticSignalName", true);
        }
        const int32 v = params.ExtractParameterInt(trigger ? "SP_TriggerCount" : "SP_StatisticDepth", m_SensorErrorMsg);
        // Each command has its own number for "no limit". For the trigger count 0 gives NONE, 5
        // gives 5 and 32767 gives INFINITE; for the statistic depth 16385 gives INFINITE and 32767
        // would be sent as a plain number.
        const int32 infinite = trigger ? 32767 : 16385;
        // After a failed extraction v has no meaning, so nothing is appended; a 0 taken from it
        // would otherwise turn into NONE.
        if (!m_SensorErrorMsg.HasError()) {
            AppendWord(text, v == 0 ? "NONE" : (v == infinite ? "INFINITE" : XJStringA::FormatS("%d", int(v)).c_str()));
        }
        return true;
    }
    if (name == "Set_Default") {
        // The result is the position of the chosen word. ALL (0) and BASICSETTINGS (2) set
        // CP_InterfaceParamsChange to 1; MEASSETTINGS, and any other result, sets it to 0, so the
        // parameter is written in every case and no older value survives.
        const int32 type = ParameterToString(params, text, "SP_DefaultType", kT66DefaultTypes, 3);
        params.SetParameter("CP_InterfaceParamsChange", int32_t(type == 0 || type == 2 ? 1 : 0), true);
        return true;
    }
    if (name == "Set_MasterSignal" || name == "Reset_MasterSignal" || name == "Get_MasterSignal") {
        // The signal is obligatory for setting and resetting but optional for reading, so
        // Get_MasterSignal may go out without an argument.
        AddSignal(params, text, "SP_MasterSignal", "SP_MasterSignalName", name != "Get_MasterSignal");
        if (name == "Set_MasterSignal") {
            AddDoubleParameter(params, text, "SP_MasterValue", "%.3f", false);
        } else if (name == "Reset_MasterSignal") {
            // Resetting uses the same position in the line as the master value, with the word NONE
            // in place of the number.
            AppendWord(text, "NONE");
        }
        return true;
    }
    if (name == "Get_StatisticSignal") {
        AddSignal(params, text, "SP_StatisticSignal", "SP_StatisticSignalName", false);
        return true;
    }
    if (name == "Reset_StatisticSignal" || name == "Exec_Master" || name == "Get_Master") {
        const bool reset = name == "Reset_StatisticSignal";
        const bool exec = name == "Exec_Master";
        const char* indexName = reset ? "SP_StatisticSignal" : (exec ? "SP_MasterSignal" : "SP_Master");
        const char* nameName = reset ? "SP_StatisticSignalName" : (exec ? "SP_MasterSignalName" : "SP_MasterName");
        // -1 means that no index was given and is also the lowest accepted value, so a caller may
        // pass it explicitly to fall back to the name.
        int32 index = -1;
        // The upper limit 36 protects the array access below: kMasterKeywords must hold at least
        // 37 entries, and the limit has to follow if that table changes its size.
        if (params.ExtractParameter(indexName, index, -1, 36, m_SensorErrorMsg, false) && index >= 0) {
            AppendWord(text, TBV8566Tables::kMasterKeywords[index]);
        } else {
            // Only Get_Master may leave out the name as well; Reset_StatisticSignal and
            // Exec_Master require one when there is no index.
            AddQuotedStringParam(text, params, nameName, reset || exec);
        }
        // The action word comes after the signal, so this step has to stay behind the signal
        // argument. Get_Master has no action and ends here.
        if (reset) {
            AppendWord(text, "RESET");
        } else if (exec) {
            ParameterToString(params, text, "SP_MasterAction", kT66MasterActions, 2);
        }
        return true;
    }
    if (name == "Set_DataOutInterface" || name == "Set_ResamplingDevice") {
        const bool out = name == "Set_DataOutInterface";
        // The literals 5 and 4 are the row counts of the two tables and must be kept in step with
        // them.
        BuildMultiParamList(text, params, out ? kT66DataOutSet : kT66ResampleSet, out ? 5 : 4);
        return true;
    }
    if (name == "Set_AnalogOutput") {
        AddSignal(params, text, "SP_AnalogOutputSignalIndex", "SP_AnalogOutputSignalName", true);
        return true;
    }
    if (name == "Set_EdgeFilter1" || name == "Set_EdgeFilter2") {
        // The filter number is the last character of the command and is also the last character of
        // each parameter, so for filter 2 the stem "SP_LowerBound" becomes "SP_LowerBound2".
        const char n = name.GetAt(name.GetLength() - 1);
        auto param = [n](const char* stem) { return XJStringA::FormatS("%s%c", stem, n); };
        // Bounds and ignore count are added only for position 1, ON. With OFF the line ends after
        // that word, and the bound parameters need not exist.
        if (ParameterToString(params, text, param("SP_EdgeFilter").c_str(), kT66OffOn, 2) == 1) {
            AddDoubleParameter(params, text, param("SP_LowerBound").c_str(), "%.6f", false);
            AddDoubleParameter(params, text, param("SP_UpperBound").c_str(), "%.6f", false);
            AddIntParameter(params, text, param("SP_IgnoreValues").c_str());
        }
        return true;
    }
    if (name == "Set_EdgeFilter1Signal" || name == "Set_EdgeFilter2Signal") {
        // Here the digit is not last but followed by "Signal". "Set_EdgeFilter" has 14 characters,
        // so position 14, counted from 0, is the filter number.
        const char n = name.GetAt(14);
        AddSignal(params, text, XJStringA::FormatS("SP_EdgeFilter%cSignalIndex", n).c_str(),
                  XJStringA::FormatS("SP_EdgeFilter%cSignalName", n).c_str(), true);
        return true;
    }
    if (name == "Set_Computation") {
        AddIntParameter(params, text, "SP_ComputationID");
        // op is the position in kT66Operations and selects the arguments that follow. For NONE, or
        // when no word was found, the default branch adds nothing further.
        const int32 op = ParameterToString(params, text, "SP_ComputationOperation", kT66Operations, 7);
        // Shared by the three operations that create a signal of their own. The name is
        // obligatory, and after an error nothing is appended.
        auto computationName = [&]() {
            XJStringA value;
            if (!params.ExtractParameter("SP_ComputationName", value, m_SensorErrorMsg, true)) {
                return;
            }
            // Sent without quotes: a control byte would end or split the line.
            if (VQText::HasControlBytes(value)) {
                m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kLocation,
                                          "Parameter 'SP_ComputationName' must not contain control characters!");
                return;
            }
            text += ' ';
            text += value;
        };
        switch (op) {
        case 1:
        case 2:
        case 3: {
            // Indexed by op itself, 1 to 3, which is why the unused position 0 is filled with an
            // empty text.
            static const char* const kCounts[] = {"", "SP_ComputationMedianCount", "SP_ComputationMovingCount",
                                                  "SP_ComputationRecursiveCount"};
            AddSignal(params, text, "SP_ComputationSignalIndex", "SP_ComputationSignalName", true);
            AddIntParameter(params, text, kCounts[op]);
            break;
        }
        // The order is part of the command: factor 1, signal 1, factor 2, signal 2, offset, name.
        // Each factor stands directly before the signal it belongs to.
        case 4:
            AddDoubleParameter(params, text, "SP_ComputationFactor1", "%.3f", false);
            AddSignal(params, text, "SP_ComputationSignalIndex1", "SP_ComputationSignalName1", true);
            AddDoubleParameter(params, text, "SP_ComputationFactor2", "%.3f", false);
            AddSignal(params, text, "SP_ComputationSignalIndex2", "SP_ComputationSignalName2", true);
            AddDoubleParameter(params, text, "SP_ComputationOffset", "%.3f", false);
            computationName();
            break;
        // Takes two signals like the case above, but without factors or offset.
        case 5:
            AddSignal(params, text, "SP_ComputationSignalIndex1", "SP_ComputationSignalName1", true);
            AddSignal(params, text, "SP_ComputationSignalIndex2", "SP_ComputationSignalName2", true);
            computationName();
            break;
        case 6:
            AddSignal(params, text, "SP_ComputationSignalIndex", "SP_ComputationSignalName", true);
            computationName();
            break;
        default:
            break;
        }
        return true;
    }
    if (name == "Get_Computation") {
        int32 id = 0;
        // A missing id and an id of 0 are treated alike: the command goes out without a number.
        // Only another value narrows the request to one computation.
        if (params.ExtractParameter("SP_ComputationID", id, m_SensorErrorMsg, false) && id != 0) {
            AppendWord(text, XJStringA::FormatS("%d", int(id)).c_str());
        }
        return true;
    }
    if (name == "Set_ShapingSource") {
        // The stop source is added only if the start source was valid; otherwise the stop word
        // would land in the place of the start word.
        if (ParameterToString(params, text, "SP_ShapingStartSource", kT66ShapingStarts, 5) >= 0) {
            ParameterToString(params, text, "SP_ShapingStopSource", kT66ShapingStops, 7);
        }
        return true;
    }
    return false;
}

// Hands BuildModelCommand over as a callback. Its false result means "not a name of this class",
// and ModelCommandFallback::Base says what happens to such a name. The errors that it leaves in
// m_SensorErrorMsg belong to the same object that is passed as the first argument.
ERR_CODE SensorTBV8566::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    return BuildModelCommandLine(
        *this, params, command,
        [&](const XJStringA& name, XJStringA& text) { return BuildModelCommand(params, name, text); },
        ModelCommandFallback::Base);
}

// ---------------------------------------------------------------------------
// Answers.

ERR_CODE SensorTBV8566::InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex)
{
    static const char* const kLocation = "SensorTBV8566::InterpretGenericAnswer";
    if (!cursor || !*cursor) {
        return SensorVQ::InterpretGenericAnswer(params, cursor, cmdIndex);
    }
    XJStringA name;
    CommandNameFromIndex(cmdIndex, name);
    // Reports an answer that ends early or holds no number where one belongs, naming the parameter
    // that could not be filled, and hands back the code so that a branch can return it directly.
    auto missing = [&](const char* param) {
        m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
                                  XJStringA("Missing parameter ") + param + " in sensor answer");
        return m_SensorErrorMsg.GetErrorCode();
    };
    // Turns the error state into a return code. The callers declare r inside an if, which relies
    // on ERR_NOERROR converting to false; call is only the text for the message.
    auto failed = [&](const char* call) -> ERR_CODE {
        return m_SensorErrorMsg.HasError() ? ShowSensorError(__FILE__, __LINE__, call) : ERR_NOERROR;
    };
    // Measured before any branch moves the cursor, so it is the length of the whole remaining
    // answer as the table and name-list readers expect it.
    const int32 length = int32(std::strlen(*cursor));

    if (const Choice* c = VQModelText::FindChoice(kT66GetChoices, name)) {
        return VQModelText::InterpretChoice(
            *this, *c, params, cursor,
            "InterpretNormalAnswer (parameters, params, paramSel, _countof (paramSel), name)");
    }
    if (name == "Get_AnalogRange") {
        // The sensor writes "4-20mA"; the table holds upper case.
        XJStringA upper(*cursor);
        // Reading works on the upper-case copy, and the distance covered there is then added to
        // the real cursor. This holds because changing the case keeps the length: if p moves 6
        // characters over "4-20MA", *cursor moves 6 over "4-20mA".
        upper.MakeUpper();
        const char* p = upper.c_str();
        InterpretNormalAnswer(params, &p, kT66AnalogRangesGet, CountOf(kT66AnalogRangesGet), "SA_AnalogRange", true);
        *cursor += p - upper.c_str();
        if (const ERR_CODE r = failed("InterpretNormalAnswer (parameters, params, paramSel, _countof (paramSel), "
                                      "\"SA_AnalogRange\")")) {
            return r;
        }
        return VerifyNoSensorError();
    }
    if (name == "Get_ShapingSource") {
        // A negative position means that the start word was not recognised. The stop word is then
        // not read, and the error is picked up by the check below.
        if (InterpretNormalAnswer(params, cursor, kT66ShapingStarts, 5, "SA_ShapingStartSource", true) >= 0) {
            InterpretNormalAnswer(params, cursor, kT66ShapingStops, 7, "SA_ShapingStopSource", true);
        }
        if (const ERR_CODE r = failed("InterpretNormalAnswer (parameters, params, paramSel2, _countof (paramSel2), "
                                      "name)")) {
            return r;
        }
        return VerifyNoSensorError();
    }
    if (name == "Get_EdgeFilter1" || name == "Get_EdgeFilter2") {
        const char n = name.GetAt(name.GetLength() - 1);
        auto param = [n](const char* stem) { return XJStringA::FormatS("%s%c", stem, n); };
        // The position of OFF or ON; a negative value means neither was found and ends the branch
        // with an error.
        const int32 on = InterpretNormalAnswer(params, cursor, kT66OffOn, 2, param("SA_EdgeFilter").c_str(), true);
        if (on < 0) {
            return ShowSensorError(__FILE__, __LINE__,
                                   "InterpretNormalAnswer (parameters, params, paramSel, _countof (paramSel), "
                                   "\"SA_EdgeFilter\")");
        }
        // OFF carries no further values, so the bound and ignore parameters in params are left as
        // they were.
        if (on == 1) {
            for (const char* stem : {"SA_LowerBound", "SA_UpperBound"}) {
                SkipBlanks(cursor);
                // The end of the text is tested before reading, so an answer such as "ON 1.5" for
                // filter 1 fills SA_LowerBound1 and then fails with SA_UpperBound1 named as
                // missing.
                if (!**cursor || !ReadAnswerDouble(params, cursor, param(stem).c_str())) {
                    return missing(param(stem).c_str());
                }
            }
            SkipBlanks(cursor);
            if (!ReadAnswerInt(params, cursor, param("SA_IgnoreValues").c_str())) {
                return missing(param("SA_IgnoreValues").c_str());
            }
        }
        return VerifyNoSensorError();
    }
    for (const T66Number& n : kT66GetNumbers) {
        if (name == n.command) {
            SkipBlanks(cursor);
            const bool ok =
                n.format ? ReadAnswerDouble(params, cursor, n.param) : ReadAnswerInt(params, cursor, n.param);
            if (!ok) {
                return missing(n.param);
            }
            return VerifyNoSensorError();
        }
    }
    // The reverse of Set_TriggerCount: NONE is stored as 0 and INFINITE as 32767, so a value that
    // was read can be written back unchanged. Both numbers must match those in BuildModelCommand.
    if (name == "Get_TriggerCount") {
        if (std::strcmp(*cursor, "NONE") == 0) {
            params.SetParameter("SA_TriggerCount", int32_t(0), true);
            *cursor += 4;
        } else if (std::strcmp(*cursor, "INFINITE") == 0) {
            params.SetParameter("SA_TriggerCount", int32_t(32767), true);
            *cursor += 8;
        } else {
            SkipBlanks(cursor);
            if (!ReadAnswerInt(params, cursor, "SA_TriggerCount")) {
                return missing("SA_TriggerCount");
            }
        }
        return VerifyNoSensorError();
    }
    if (name == "Get_DataOutInterface" || name == "Get_ResamplingDevice" || name == "Get_OutputVideo_HTTP") {
        const MultiParamKeyword* table = name == "Get_DataOutInterface"
                                             ? kT66DataOutGet
                                             : (name == "Get_ResamplingDevice" ? kT66ResampleGet : kT66VideoHttpGet);
        // The literals are the table sizes: 5 rows for the data output, 4 for each of the other
        // two. The last argument is null because no list of remaining words is wanted here.
        InterpretMultiParamAnswer(params, cursor, table, name == "Get_DataOutInterface" ? 5 : 4, nullptr);
        if (const ERR_CODE r =
                failed("InterpretMultiParamAnswer (parameters, params, paramSel, _countof (paramSel))")) {
            return r;
        }
        return VerifyNoSensorError();
    }
    bool isSet = false;
    const int32 iface = T66OutputInterface(name, isSet);
    // Covers the five reading commands of the output family, HTTP included; the family 1 of
    // ItemList holds the parameter names for answers.
    if (iface != 0 && !isSet) {
        const std::vector<MultiParamKeyword>& list = TBV8566Tables::ItemList(iface - 1, 1);
        std::vector<XJStringA> rest;
        // The words collected in rest go to StoreOutputSignalLists together with the interface
        // suffix, so the signal names of RS422 and ETH end up apart from each other.
        InterpretMultiParamAnswer(params, cursor, list.data(), int32(list.size()), &rest);
        if (const ERR_CODE r = failed("InterpretMultiParamAnswer (parameters, params, paramSel, _countof (paramSel), "
                                      "&rest)")) {
            return r;
        }
        VQModel::StoreOutputSignalLists(params, rest, kT66Suffix[iface]);
        return VerifyNoSensorError();
    }
    if (name == "Get_AnalogOutput" || name == "Get_EdgeFilter1Signal" || name == "Get_EdgeFilter2Signal") {
        // Mid(4) drops "Get_", so Get_EdgeFilter1Signal gives SA_EdgeFilter1SignalName and
        // SA_EdgeFilter1SignalIndex. Get_AnalogOutput has no "Signal" in its name and needs its
        // stem written out.
        const XJStringA stem =
            name == "Get_AnalogOutput" ? XJStringA("SA_AnalogOutputSignal") : XJStringA("SA_") + name.Mid(4);
        InterpretSignalNameAnswer(params, cursor, (stem + "Name").c_str(), (stem + "Index").c_str());
        if (const ERR_CODE r = failed("InterpretSignalNameAnswer (paramExchange, params, name, index)")) {
            return r;
        }
        return VerifyNoSensorError();
    }
    if (name == "Get_StatisticSignal" || name == "Get_MasterSignal" || name == "Get_Master" ||
        name == "Get_Computation") {
        // The four table answers share one error path: a returned code and an error left in
        // m_SensorErrorMsg both count as failure. Only after success is the cursor moved to the
        // end, since these readers use up the whole answer.
        ERR_CODE r = ERR_NOERROR;
        if (name == "Get_StatisticSignal") {
            r = InterpretGetStatisticSignal(cursor, length, params);
        } else if (name == "Get_MasterSignal") {
            r = InterpretGetMasterSignal(cursor, length, params);
        } else if (name == "Get_Master") {
            r = InterpretGetMaster(cursor, length, params);
        } else {
            r = InterpretComputation(cursor, length, params, 7);
        }
        if (r != ERR_NOERROR || m_SensorErrorMsg.HasError()) {
            return ShowSensorError(__FILE__, __LINE__,
                                   "InterpretTable (params, ToInt32 (std::strlen (params)), "
                                   "parameters)");
        }
        *cursor += std::strlen(*cursor);
        return VerifyNoSensorError();
    }
    if (name == "Get_PossibleEdgeFilter1Signal" || name == "Get_PossibleEdgeFilter2Signal") {
        // For filter 1 this gives "SA_PossibleEdgeFilter1Signal%s"; the %s stays in the text on
        // purpose, as InterpretNameList expects a pattern and not a finished name.
        const XJStringA pattern = XJStringA("SA_") + name.Mid(4) + "%s";
        if (InterpretNameList(pattern.c_str(), cursor, length, params) != ERR_NOERROR) {
            return ShowSensorError(__FILE__, __LINE__, "InterpretNameList (pattern, params, length, parameters)");
        }
        return VerifyNoSensorError();
    }
    return SensorVQ::InterpretGenericAnswer(params, cursor, cmdIndex);
}

// ---------------------------------------------------------------------------
// Follow-up reads in automatic mode.

ERR_CODE SensorTBV8566::InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE errNumber,
                                               bool genericInit, double* specialTimeout)
{
    static const char* const kLocation = "SensorTBV8566::InitAfterSensorCommand";
    VQModel::LogInitAfterCommand(*this, kLocation, cmdIdx, errNumber, genericInit, specialTimeout);
    XJStringA command;
    if (VQModel::AutomaticCommandName(*this, cmdIdx, command)) {
        ERR_CODE r = ERR_NOERROR;
        // ApplySensorParams rebuilds m_StatisticList only from a table answer, not from the Set_
        // command itself. Without this read, the names with _MIN, _PEAK and _MAX would still be
        // those from before the change.
        if (command == "Set_StatisticSignal") {
            r = VQModel::AppendAnswerOf(*this, kLocation, params, "Get_StatisticSignal", specialTimeout);
        } else if (command == "Set_MeasureMode") {
            r = VQModel::AppendOutputInfo(*this, kLocation, params, specialTimeout);
        }
        if (r != ERR_NOERROR) {
            return r;
        }
    }
    return SensorVQ::InitAfterSensorCommand(params, cmdIdx, errNumber, genericInit, specialTimeout);
}

// ---------------------------------------------------------------------------
// Application.

void SensorTBV8566::UpdateDataArrivingMode(const XJStringA& location)
{
    // Any trigger source other than NONE is enough. Otherwise measure mode 2 must meet a shaping
    // output other than CONTINUOUS: modes 0, 2, 0 (trigger, measure, shaping output) give false,
    // 0, 2, 1 give true, and 3, 0, 0 give true.
    const bool single = m_TriggerMode.load() != 0 || (m_MeasureMode.load() == 2 && m_ShapingOutputMode.load() != 0);
    VQModel::SetDataArrivingMode(*this, single, location);
}

// Keeps m_CalculationList in step with the sensor. mode 0 replaces the whole list from an answer,
// mode 1 takes the one computation of a Set_ command, and mode 2 updates only the entries that an
// answer contains.
ERR_CODE SensorTBV8566::ApplyComputationTable(ParamExchange& parameters, int32 mode)
{
    // Without a table in the answer there is nothing to learn, and the list must keep its names.
    // Mode 1 has no table, since its values come from the command's own parameters.
    if (mode != 1 && !parameters.FindParameter("SA_ComputationTable", ParamExchange::STRING)) {
        return VerifyNoSensorError();
    }
    // Only a full read may clear first. Get_Computation can ask for a single id, and clearing in
    // mode 2 would then lose all the other names.
    if (mode == 0) {
        for (SignalNameEntry& e : m_CalculationList) {
            e.used = false;
            e.name = XJStringA();
        }
    }
    const char* prefix = mode == 1 ? "SP" : "SA";
    int32 count = 1;
    // A Set_ command describes exactly one computation, so the count stays 1 and no entry number
    // is read.
    if (mode != 1) {
        count = parameters.ExtractParameterInt("SA_ComputationEntries", m_SensorErrorMsg);
        SHOW_SENSOR_ERROR_TEXT("cnt= parameters.ExtractParameterInt (\"SA_ComputationEntries\", m_SensorErrorMsg)");
    }
    for (int32 i = 1; i <= count; ++i) {
        // Answers number their parameters from 1, as in SA_ComputationID3; the command uses the
        // bare name SP_ComputationID, hence the empty index.
        const XJStringA index = mode == 1 ? XJStringA() : XJStringA::FormatS("%d", int(i));
        int32 id = 0;
        // The limits 1 to kCalculations keep id - 1 inside m_CalculationList. The id, not the loop
        // counter, chooses the entry, so a table with gaps still fills the right places.
        parameters.ExtractParameter(XJStringA::FormatS("%s_ComputationID%s", prefix, index.c_str()).c_str(), id, 1,
                                    kCalculations, m_SensorErrorMsg, true);
        SHOW_SENSOR_ERROR_TEXT("int32_t id= parameters.ExtractParameter (XJStringA::FormatS (\"%s_ComputationID%s\", "
                               "prefix, index.c_str()), 1, MaxID, m_SensorErrorMsg)-1");
        int32 operation = 0;
        // The limits match the seven words of kT66Operations, positions 0 to 6.
        parameters.ExtractParameter(XJStringA::FormatS("%s_ComputationOperation%s", prefix, index.c_str()).c_str(),
                                    operation, 0, 6, m_SensorErrorMsg, true);
        SHOW_SENSOR_ERROR_TEXT("int32_t operation= parameters.ExtractParameter (XJStringA::FormatS "
                               "(\"%s_ComputationOperation%s\", prefix, index.c_str()), 0, 6, m_SensorErrorMsg)");
        // The name has an empty default, since the operations below 4 send none.
        const XJStringA name = parameters.ExtractParameterStr(
            XJStringA::FormatS("%s_ComputationName%s", prefix, index.c_str()).c_str(), XJStringA(), m_SensorErrorMsg);
        SHOW_SENSOR_ERROR_TEXT("XJStringA name= parameters.ExtractParameterStr (XJStringA::FormatS "
                               "(\"%s_ComputationName%s\", prefix, index.c_str()), m_SensorErrorMsg)");
        // Operations 4 to 6 create a named signal that can be selected for output. The others free
        // the entry: if computation 3 changes from COPY to MEDIAN, m_CalculationList[2] is cleared
        // and ApplyOutputSignal no longer accepts its old name.
        SignalNameEntry& e = m_CalculationList[id - 1];
        if (operation >= 4) {
            e.used = true;
            e.name = name;
        } else {
            e.used = false;
            e.name = XJStringA();
        }
    }
    return VerifyNoSensorError();
}

// Rebuilds m_StatisticList from a table answer. mode 1 is the answer to Get_StatisticSignal, which
// may cover one signal only; mode 0 comes from the read of all parameters and skips that test.
ERR_CODE SensorTBV8566::ApplyStatisticSignalTable(ParamExchange& parameters, int32 mode)
{
    static const char* const kLocation = "SensorTBV8566::ApplyStatisticSignalTable";
    if (mode == 1) {
        int32 signal = -1;
        parameters.ExtractParameter("SP_StatisticSignal", signal, -1, m_SignalNameCount - 1, m_SensorErrorMsg, false);
        const XJStringA signalName =
            parameters.ExtractParameterStr("SP_StatisticSignalName", XJStringA(), m_SensorErrorMsg);
        SHOW_SENSOR_ERROR_TEXT("parameters.ExtractParameter (\"SP_StatisticSignal\", ...)");
        // A signal given by index or by name means that the answer describes just this one.
        // Rebuilding from it would drop the others, so the list stays as it is.
        if (signal != -1 || !signalName.IsEmpty()) {
            return VerifyNoSensorError();
        }
    }
    if (!parameters.FindParameter("SA_StatisticSignalTable", ParamExchange::STRING)) {
        return VerifyNoSensorError();
    }
    // All entries are freed first, so that a table shorter than the previous one leaves no old
    // names behind.
    for (auto& row : m_StatisticList) {
        for (SignalNameEntry& e : row) {
            e.used = false;
            e.name = XJStringA();
        }
    }
    const int32 count = parameters.ExtractParameterInt("SA_StatisticSignalEntries", m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("cnt= parameters.ExtractParameterInt (\"SA_StatisticSignalEntries\", m_SensorErrorMsg)");
    // More entries than the list can hold are not an error: the surplus is logged, and the loop
    // below stops at kStatistics.
    if (count > kStatistics) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, kLocation,
                         "%d statistic signals, only the first %d can be output", int(count), int(kStatistics));
    }
    for (int32 id = 1; id <= count && id <= kStatistics; ++id) {
        const XJStringA name = parameters.ExtractParameterStr(
            XJStringA::FormatS("SA_StatisticSignalName%d", int(id)).c_str(), m_SensorErrorMsg);
        SHOW_SENSOR_ERROR_TEXT("XJStringA name= parameters.ExtractParameterStr (XJStringA::FormatS "
                               "(\"SA_StatisticSignalName%d\", id), m_SensorErrorMsg)");
        // Each signal yields three output names, so "A" becomes A_MIN, A_PEAK and A_MAX. Their
        // order is also the second index of m_Output.oStatistic, which ApplyOutputSignal fills
        // from the same positions.
        static const char* const kFormats[3] = {"%s_MIN", "%s_PEAK", "%s_MAX"};
        for (int32 t = 0; t < 3; ++t) {
            m_StatisticList[id - 1][t].used = true;
            m_StatisticList[id - 1][t].name = XJStringA::FormatS(kFormats[t], name.c_str());
        }
    }
    return VerifyNoSensorError();
}

// Turns the calculation and statistic names selected for output into the flags of m_Output. It
// first matches all words into local arrays and writes the flags only afterwards, so an unknown
// word leaves all of these flags as they were. The name lists must be current before the call.
ERR_CODE SensorTBV8566::ApplyOutputSignal(ParamExchange& parameters, const char* classFunc, const char* paramName1,
                                          const char* paramName2)
{
    static const char* const kLocation = "SensorTBV8566::ApplyOutputSignal";
    XJStringA paramValues = parameters.ExtractParameterStr(paramName1, XJStringA(), m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("XJStringA paramValues= parameters.ExtractParameterStr (paramName1, m_SensorErrorMsg)");
    if (!paramValues.IsEmpty()) {
        // Keeps the last word of the first list apart from the first word of the second: "A" and
        // "B" must become "A B", not "AB".
        paramValues += " ";
    }
    paramValues += parameters.ExtractParameterStr(paramName2, XJStringA(), m_SensorErrorMsg);
    SHOW_SENSOR_ERROR_TEXT("paramValues+= parameters.ExtractParameterStr (paramName2, m_SensorErrorMsg)");
    // Both arrays start as false, so a signal that is not named gets switched off below; two empty
    // lists switch off all of them.
    bool calc[kCalculations] = {};
    bool stat[kStatistics][3] = {};
    int start = 0;
    while (start < paramValues.GetLength()) {
        int end = paramValues.Find(' ', start);
        if (end < 0) {
            end = paramValues.GetLength();
        }
        const XJStringA token = paramValues.Mid(start, end - start);
        start = end + 1;
        // An empty token (two blanks, a trailing blank of a list) names
        // nothing: it must not switch on the entries not in use.
        if (token.IsEmpty()) {
            continue;
        }
        bool found = false;
        for (int32 i = 0; i < kCalculations; ++i) {
            const SignalNameEntry& e = m_CalculationList[i];
            // The used flag is tested along with the name, so a freed entry cannot match. The
            // search does not stop at the first hit: a name that occurs in several entries marks
            // each of them.
            if (e.used && e.name == token) {
                calc[i] = true;
                found = true;
            }
        }
        for (int32 i = 0; i < kStatistics; ++i) {
            for (int32 j = 0; j < 3; ++j) {
                const SignalNameEntry& e = m_StatisticList[i][j];
                if (e.used && e.name == token) {
                    stat[i][j] = true;
                    found = true;
                }
            }
        }
        if (!found) {
            // The bit flags this command changed stay marked, so the next
            // rebuild follows them.
            return m_SensorErrorMsg.SetError(
                ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
                XJStringA::FormatS("Parameter value %s is not found in calculation or statistic list", token.c_str()));
        }
    }
    // Writes one flag and marks the dependent state, but only on a real change. Repeating the same
    // selection therefore causes no log line and does not raise m_OutputChanged.
    auto store = [&](std::atomic<uint8>& flag, bool value, const char* format, int32 a, int32 b) {
        if ((flag.load() != 0) == value) {
            return;
        }
        flag.store(value ? 1 : 0);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, classFunc, format, int(a), int(b), BoolToText(value));
        m_ValsPerFrameForTransfer.store(-1);
        m_DescriptionLogPending.store(true);
        m_SettingsChanged.store(true);
        m_OutputChanged.store(true);
    };
    // Calculations use only row 0 of oCalculation; the column is the computation id minus 1.
    for (int32 i = 0; i < kCalculations; ++i) {
        store(m_Output.oCalculation[0][i], calc[i], "m_Output.oCalculation[%d][%d]= %s, set m_OutputChanged to true", 0,
              i);
    }
    for (int32 i = 0; i < kStatistics; ++i) {
        for (int32 j = 0; j < 3; ++j) {
            store(m_Output.oStatistic[i][j], stat[i][j], "m_Output.oStatistic[%d][%d]= %s, set m_OutputChanged to true",
                  i, j);
        }
    }
    return VerifyNoSensorError();
}

// Applies the output selection of one interface: first the single item flags, then the named
// signals. iface must be 1 or 2, and prefix chooses the parameter names, 0 for SP_ of a command
// and 1 for SA_ of an answer.
ERR_CODE SensorTBV8566::ApplyOutputSelection(ParamExchange& parameters, const XJStringA& classFuncParam, int32 iface,
                                             int32 prefix)
{
    for (const Item& item : Items()) {
        const char* pname = item.names[iface - 1][prefix].c_str();
        int32 v = 0;
        // An absent parameter is no error and leaves its flag alone. A value outside 0 to 1 is
        // one, and the error state is what tells the two cases apart.
        if (!parameters.ExtractParameter(pname, v, 0, 1, m_SensorErrorMsg, false)) {
            if (m_SensorErrorMsg.HasError()) {
                return ApplyParam::ShowError(*this, __FILE__, __LINE__, "APPLY_BIT_PARAM macro", pname);
            }
            continue;
        }
        // Unchanged flags are skipped, so the change markers below are raised only when the
        // selection really differs.
        if (HasFlag(item.flag) == (v != 0)) {
            continue;
        }
        SetFlag(item.flag, v != 0);
        LogParamApplied(GetSensorLogs(), classFuncParam,
                        XJStringA::FormatS("m_Output.%s= %d (from ", item.field.c_str(), int(v)), pname,
                        "), set m_OutputChanged to true");
        m_SettingsChanged.store(true);
        m_OutputChanged.store(true);
    }
    const char* family = prefix ? "SA_Output" : "SP_Output";
    const char* suffix = iface == 1 ? "_RS422" : "_ETH";
    const XJStringA calc = XJStringA(family) + "Calculation" + suffix;
    const XJStringA stat = XJStringA(family) + "Statistic" + suffix;
    // The returned code is not used; the check of m_SensorErrorMsg that follows covers every error
    // raised in the call.
    ApplyOutputSignal(parameters, classFuncParam.c_str(), calc.c_str(), stat.c_str());
    if (m_SensorErrorMsg.HasError()) {
        // m_OutputChanged stays as the bit flags above left it: their
        // changes are not in the list yet and the next rebuild takes them.
        const XJStringA at =
            XJStringA::FormatS("ApplyOutputSignal%s(parameters, classFuncParam.c_str(), \"%s\", \"%s\")",
                               prefix && iface == 1 ? "" : " ", calc.c_str(), stat.c_str());
        return ShowSensorError(__FILE__, __LINE__, at.c_str());
    }
    // Has to come after both the item flags and the signal flags, as it works on the finished
    // selection.
    CalcTransmittedData();
    // Only a command changes what the sensor sends; reading the selection back does not mark the
    // data as changed.
    if (!prefix) {
        SetSensorDataChanged(parameters);
    }
    return ERR_NOERROR;
}

// Brings the cached state in line with a finished command: first the single-mode commands, then
// the branch for the command name, and last the base class. An error returned from the mode rows
// or from the output selection ends the method before the base class is reached.
ERR_CODE SensorTBV8566::ApplySensorParams(ParamExchange& parameters)
{
    static const char* const kLocation = "SensorTBV8566::ApplySensorParams";
    XJStringA classFuncParam;
    XJStringA command;
    const ERR_CODE begun = VQModel::BeginApply(*this, parameters, "SensorTBV8566", classFuncParam, command);
    if (begun != ERR_NOERROR) {
        return begun;
    }
    // Commands and the reader's frame-length check change the mirror under
    // the data lock (recursive: the core usually holds it already).
    XJAutoLock lock(DataLock());
    // Separates setting from reading for the mode rows below, where both directions share one row.
    const bool set = command.Left(4) == "Set_";
    using VQModel::FollowArriving;
    using VQModel::FollowDataChanged;
    // Each row gives the parameter stem, the cached value, its highest allowed number, the log
    // text and what has to follow a change. The limits equal the last positions of the word
    // tables, for example 4 for the five trigger sources and 2 for the three shaping outputs.
    const VQModel::ModeRow modes[] = {
        {"SyncMode", &m_SyncMode, 4, "m_SyncMode= %d (from ", 0},
        {"MeasureMode", &m_MeasureMode, 4, "m_MeasureMode= %d (from ", FollowArriving | FollowDataChanged},
        {"TriggerSource", &m_TriggerMode, 4, "m_TriggerMode= %d (from ", FollowArriving | FollowDataChanged},
        {"ShapingOutputMode", &m_ShapingOutputMode, 2, "m_ShapingOutputMode= %d (from ", FollowArriving},
    };
    const VQModel::ModeRow* mode = nullptr;
    // The literal 4 is the number of rows. mode stays null when the command belongs to none of
    // them, which the two tests below allow for.
    const ERR_CODE applied = VQModel::ApplyModeRow(*this, parameters, classFuncParam, command, modes, 4, mode);
    if (applied != ERR_NOERROR) {
        return applied;
    }
    // Reached only after the new value is stored, since UpdateDataArrivingMode reads the cached
    // modes again.
    if (mode && (mode->follow & FollowArriving)) {
        UpdateDataArrivingMode(classFuncParam);
    }
    // Get_ commands leave the data marker alone, and so do SyncMode and ShapingOutputMode, whose
    // rows do not ask for it.
    if (mode && set && (mode->follow & FollowDataChanged)) {
        SetSensorDataChanged(parameters);
    }
    bool isSetOutput = false;
    const int32 outputIface = T66OutputInterface(command, isSetOutput);
    // The order inside this branch matters. The name lists come first because the output selection
    // is checked against them, the interface is stored before it is used to choose that selection,
    // and the modes are stored before the arriving mode is derived.
    if (command == "Get_AllParameters") {
        ApplyComputationTable(parameters, 0);
        ApplyStatisticSignalTable(parameters, 0);
        APPLY_INT_PARAM(parameters, "SA_SyncMode", m_SyncMode, 0, 4, "m_SyncMode= %d (from ", ApplyParam::NoOutput)
        ENDIF
        ApplyDataOutInterface(parameters, classFuncParam.c_str(), "SA_OutputRS422", "SA_OutputEthernet");
        APPLY_INT_PARAM(parameters, "SA_TriggerSource", m_TriggerMode, 0, 4, "m_TriggerMode= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        APPLY_INT_PARAM(parameters, "SA_ShapingOutputMode", m_ShapingOutputMode, 0, 2, "m_ShapingOutputMode= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        APPLY_INT_PARAM(parameters, "SA_MeasureMode", m_MeasureMode, 0, 4, "m_MeasureMode= %d (from ",
                        ApplyParam::NoOutput)
        ENDIF
        UpdateDataArrivingMode(classFuncParam);
        // Read after ApplyDataOutInterface, so it is the interface that this answer reported. Just
        // that interface's selection is applied; for any other value there is none to mirror and
        // the output information is cleared.
        const int32 iface = m_DataOutInterface.load();
        if (iface == 1 || iface == 2) {
            const ERR_CODE r = ApplyOutputSelection(parameters, classFuncParam, iface, 1);
            if (r != ERR_NOERROR) {
                return r;
            }
        } else {
            ClearOutputInfo();
        }
    } else if (outputIface == 1 || outputIface == 2) {
        // m_Output mirrors the active interface only. A selection for the other one is accepted
        // without touching the flags, so setting ETH outputs while RS422 is active changes nothing
        // here.
        if (m_DataOutInterface.load() == outputIface) {
            const ERR_CODE r = ApplyOutputSelection(parameters, classFuncParam, outputIface, isSetOutput ? 0 : 1);
            if (r != ERR_NOERROR) {
                return r;
            }
        }
    } else if (command == "Get_StatisticSignal") {
        // Mode 1 makes the call ignore an answer that was requested for a single signal.
        ApplyStatisticSignalTable(parameters, 1);
    } else if (command == "Set_DataOutInterface") {
        ApplyDataOutInterface(parameters, classFuncParam.c_str(), "SP_OutputRS422", "SP_OutputEthernet");
    } else if (command == "Get_DataOutInterface") {
        ApplyDataOutInterface(parameters, classFuncParam.c_str(), "SA_OutputRS422", "SA_OutputEthernet");
    } else if (command == "Set_Computation" || command == "Get_Computation") {
        // A command describes one entry by its SP_ parameters, an answer updates the entries in
        // its table; neither clears the rest of the list.
        ApplyComputationTable(parameters, command == "Set_Computation" ? 1 : 2);
    } else if (command == "Set_StatisticSignal" || command == "Set_AnalogRange" ||
               (command.Left(21) == "Set_SegmentDefinition" && command.GetLength() == 22)) {
        // Nothing is cached for these commands, only the data marker is set.
        // "Set_SegmentDefinition" has 21 characters, so the length test of 22 admits exactly one
        // more character after it.
        SetSensorDataChanged(parameters);
    }
    // The base class also sees the commands handled above, and its result is what the caller gets.
    const ERR_CODE result = SensorVQ::ApplySensorParams(parameters);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned %d", int(result));
    return result;
}
