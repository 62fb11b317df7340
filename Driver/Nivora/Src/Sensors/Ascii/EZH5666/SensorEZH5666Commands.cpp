// SensorEZH5666: the command lines it builds itself, the answers it reads
// itself, the colour table commands run inside the driver, and the
// application of commands and answers to the modes and m_Output.
#include "Src/Sensors/Ascii/EZH5666/EZH5666ColorTable.h"
#include "Src/Sensors/Ascii/EZH5666/EZH5666Lists.h"
#include "Src/Sensors/Ascii/EZH5666/SensorEZH5666.h"

#include "Base/DriverUtil.h"
#include "Base/XJAutoLock.h"
#include "Src/Sensors/Ascii/VQCommandText.h"
#include "Src/Sensors/Ascii/VQModelCommand.h"

#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

// ---------------------------------------------------------------------------
// Command building.

namespace EZH5666Commands {

using VQModelText::AppendWord;

// A name or text in double quotes: trimmed, one pair of enclosing quotes
// taken as given; a control byte or a '"' of its own is refused (-18), so
// the text cannot end the line or the quotes early.
void AddQuotedText(SensorEZH5666& s, ParamExchange& params, XJStringA& text, const char* name)
{
    XJStringA value;
    // A failed extraction appends nothing to text and gives the caller no return value; the
    // callers here carry on with their next parameter, so m_SensorErrorMsg is the only place where
    // a failure can show.
    if (!params.ExtractParameter(name, value, s.m_SensorErrorMsg, true)) {
        return;
    }
    value.TrimLeft();
    value.TrimRight(true);
    // The length test keeps a lone '"' from counting as both the opening and the closing quote.
    // "Red" with its quotes has 5 characters and becomes the 3 between them; a single '"' stays as
    // it is and is refused below.
    if (value.GetLength() >= 2 && value.GetAt(0) == '"' && value.GetAt(value.GetLength() - 1) == '"') {
        value = value.Mid(1, value.GetLength() - 2);
    }
    // This has to come after the enclosing pair is removed, because only then is a remaining '"'
    // part of the name itself: "a"b" becomes a"b and is refused, while "" becomes an empty text
    // and is sent as a pair of quotes.
    if (VQText::HasControlBytes(value) || value.Find('"') >= 0) {
        s.m_SensorErrorMsg.SetError(
            ERR_WRONG_PARAMETER, "SensorEZH5666::BuildCommand",
            XJStringA::FormatS("Parameter '%s' must not contain control characters or '\"'!", name));
        return;
    }
    AppendWord(text, "");
    text += '"';
    text += value;
    text += '"';
}

}  // namespace EZH5666Commands

// Appends the parameters of the command called name to text. The result tells only whether the
// name was dealt with here, not whether its parameters were good: their errors collect in
// m_SensorErrorMsg. The two tables are asked first, then the single names, and false means that
// nothing was appended.
bool SensorEZH5666::BuildModelCommand(ParamExchange& params, const XJStringA& name, XJStringA& text)
{
    using EZH5666Commands::AddQuotedText;
    bool isSet = false;
    if (const EZH5666Lists::Choice* c = EZH5666Lists::FindChoice(name.c_str(), isSet)) {
        // The Get_ form has no parameter to append.
        if (!isSet) {
            return false;
        }
        // A table entry without a positive timeout leaves the answer timeout untouched.
        if (c->timeout > 0.0) {
            SetInternalAnswerTimeout(params, c->timeout, 0);
        }
        // The same table entry serves both directions: its texts are written here from "SP_" plus
        // param and read back into "SA_" plus param by InterpretGenericAnswer, so an index means
        // the same choice either way.
        ParameterToString(params, text, (std::string("SP_") + c->param).c_str(), c->texts, c->count);
        return true;
    }
    if (const EZH5666Lists::OutputCommand* out = EZH5666Lists::FindOutputCommand(name, isSet)) {
        if (!isSet) {
            return false;
        }
        // KeywordList fills names along with the list; keep both in scope until the list has been
        // used.
        std::vector<std::string> names;
        const std::vector<MultiParamKeyword> list = EZH5666Lists::KeywordList(*out, "SP_", names);
        BuildMultiParamList(text, params, list.data(), int32(list.size()));
        return true;
    }
    if (name == "Set_Keylock") {
        // Only the third choice, index 2, is followed by a time; with the other choices
        // SP_KeylockTime is not looked at. Get_Keylock is read by the same rule.
        if (ParameterToString(params, text, "SP_Keylock", EZH5666Lists::kKeylock, 3) == 2) {
            AddIntParameter(params, text, "SP_KeylockTime");
        }
        return true;
    }
    if (name == "Load_Parameters") {
        // A wait given by the caller wins; 1000 is set only when there is none. The result is
        // still false because no text is appended for this command.
        if (!params.FindParameter("CP_SleepBeforeSensorAnswer")) {
            params.SetParameter("CP_SleepBeforeSensorAnswer", 1000.0, true);
        }
        return false;
    }
    if (name == "Set_Default") {
        const int32 type = ParameterToString(params, text, "SP_DefaultType", EZH5666Lists::kDefaultTypes, 3);
        int32 keep = 0;
        int32 save = 0;
        // Both flags are read before either is used. An absent flag and a flag of 0 both add no
        // word to the line, and values outside 0 to 1 are outside the accepted range.
        const bool hasKeep = params.ExtractParameter("SP_KeepDevice", keep, 0, 1, m_SensorErrorMsg, true);
        const bool hasSave = params.ExtractParameter("SP_SaveTemporary", save, 0, 1, m_SensorErrorMsg, true);
        if (hasKeep && keep == 1) {
            text += " KEEPDEV";
        }
        if (hasSave && save == 1) {
            text += " SAVE";
        }
        // A negative index, which matches none of the three choices, sets nothing. Index 0 or 1
        // stores 1, index 2 stores 0.
        if (type >= 0) {
            // "ALL" and "CURRENT" bring the sensor back to its default rate.
            params.SetParameter("CP_InterfaceParamsChange", int32_t(type == 2 ? 0 : 1), true);
        }
        return true;
    }
    if (name == "Set_Samplerate") {
        // The format sends a whole number, so a rate of 2499.6 goes out as 2500.
        AddDoubleParameter(params, text, "SP_Measrate", "%.0f", false);
        return true;
    }
    if (name == "Set_Resampling") {
        AddIntParameter(params, text, "SP_Resampling");
        // "NONE" is a keyword without a parameter of its own, hence the empty name; the list for
        // the answer has nullptr in that place.
        static const MultiParamKeyword kDevices[] = {
            {"RS422", "SP_ResampleRS422"}, {"ETHERNET", "SP_ResampleEthernet"}, {"NONE", ""}};
        BuildMultiParamList(text, params, kDevices, 3);
        return true;
    }
    if (name == "Set_DigitalOutDistance") {
        static const MultiParamKeyword kFlags[] = {{"DETECTID", "SP_DigitalOutDetectedID"}, {"NONE", ""}};
        BuildMultiParamList(text, params, kFlags, 2);
        return true;
    }
    if (name == "Get_ColorTable") {
        // The command takes no parameter; it is handled here just for its own answer timeout.
        SetInternalAnswerTimeout(params, 2000.0, 0);
        return true;
    }
    if (name == "Edit_Color") {
        // The words must follow in this order: position, quoted name, colour space, then observer,
        // light source and three coordinates where the space has them.
        SetInternalAnswerTimeout(params, 20000.0, 0);
        AddIntParameter(params, text, "SP_Pos");
        AddQuotedText(*this, params, text, "SP_ColorName");
        const int32 space = ParameterToString(params, text, "SP_UsedColorSpace", EZH5666Lists::kUsedColorSpaces, 3);
        // Only the spaces with index 0 and 1 are described by observer, light source and
        // coordinates. With index 2, or with no valid space, the line ends after the colour space.
        if (space == 0 || space == 1) {
            static const char* const kObserverDegrees[] = {"2", "10"};
            ParameterToString(params, text, "SP_Observer", kObserverDegrees, 2);
            ParameterToString(params, text, "SP_LightSource", EZH5666Table::kLightSources, 9);
            for (int32 k = 0; k < 3; ++k) {
                // The space decides which coordinate parameters are read. AddSetupHeaderParameters
                // takes its names from the same function, so the lines it writes fit what is read
                // here. Three decimals are sent: 12.34567 becomes 12.346.
                const std::string p = std::string("SP_") + EZH5666Table::CoordinateName(space, k);
                AddDoubleParameter(params, text, p.c_str(), "%.3f", false);
            }
        }
        return true;
    }
    if (name == "Set_ColorDescription") {
        AddQuotedText(*this, params, text, "SP_ColorName");
        AddQuotedText(*this, params, text, "SP_Description");
        return true;
    }
    if (name == "Get_ColorDescription" || name == "Get_ColorThresholds" || name == "Delete_Color") {
        AddQuotedText(*this, params, text, "SP_ColorName");
        return true;
    }
    if (name == "Set_ColorThresholds") {
        AddQuotedText(*this, params, text, "SP_ColorName");
        // The suffixes match the SA_ names that Get_ColorThresholds stores, in the same order.
        // Seven decimals are sent, so 0.12345678 becomes 0.1234568.
        for (const char* p : {"SP_Delta_E_L", "SP_Delta_A_AB", "SP_Delta_B"}) {
            AddDoubleParameter(params, text, p, "%.7f", false);
        }
        return true;
    }
    if (name == "Move_Color") {
        AddIntParameter(params, text, "SP_ActualPos");
        AddIntParameter(params, text, "SP_NewPos");
        return true;
    }
    if (name == "Set_WhiteLED") {
        AddIntParameter(params, text, "SP_WhiteLED");
        return true;
    }
    for (const char* led : {"ColdWhite", "Green", "WarmWhite", "Violet"}) {
        // The suffix makes both the command and the parameter: Set_LEDIntensityGreen reads
        // SP_LEDIntensityGreen.
        if (name == XJStringA("Set_LEDIntensity") + led) {
            AddIntParameter(params, text, (std::string("SP_LEDIntensity") + led).c_str());
            return true;
        }
    }
    for (const char* k : {"KL", "KC", "KH"}) {
        if (name == XJStringA("Set_Delta") + k) {
            AddDoubleParameter(params, text, (std::string("SP_Delta") + k).c_str(), "%.4f", false);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Answers.

ERR_CODE SensorEZH5666::InterpretGetColorTable(ParamExchange& params, const char** cursor, int32 length)
{
    const ERR_CODE r = EZH5666Table::Parse(*cursor, length, params, m_SensorErrorMsg);
    *cursor += length;
    // The cursor has been moved over the whole length by now, also after a failed parse, so the
    // table text is not read a second time as something else.
    if (r != ERR_NOERROR) {
        return ShowSensorError(__FILE__, __LINE__, "InterpretGetColorTable (params, length, parameters)");
    }
    return VerifyNoSensorError();
}

// Reads the answer by command name and stores its values as SA_ parameters, moving the cursor past
// what it used. The tables come first, then the single names; what matches neither, the Set_ forms
// of the tables included, ends in the base class.
ERR_CODE SensorEZH5666::InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex)
{
    using VQModelText::SkipBlanks;
    static const char* const kLocation = "SensorEZH5666::InterpretGenericAnswer";
    // Everything below dereferences the cursor, so a null one is left to the base class.
    if (!cursor || !*cursor) {
        return SensorVQ::InterpretGenericAnswer(params, cursor, cmdIndex);
    }
    XJStringA name;
    CommandNameFromIndex(cmdIndex, name);
    // The read helpers report a missing value only by false, so the error text with the
    // parameter's name is set here before it is shown.
    auto missing = [&](const std::string& param) {
        m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
                                  XJStringA::FormatS("Missing parameter %s in sensor answer", param.c_str()));
        return ShowSensorError(__FILE__, __LINE__, "Missing parameter in sensor answer");
    };
    // The list readers do not return an error code; whether they failed is seen from
    // m_SensorErrorMsg. ERR_NOERROR therefore means that nothing has been recorded so far.
    auto failed = [&](const char* call) -> ERR_CODE {
        return m_SensorErrorMsg.HasError() ? ShowSensorError(__FILE__, __LINE__, call) : ERR_NOERROR;
    };
    auto readInt = [&](const std::string& param) {
        SkipBlanks(cursor);
        return ReadAnswerInt(params, cursor, param.c_str());
    };
    auto readDouble = [&](const std::string& param) { return ReadAnswerDouble(params, cursor, param.c_str()); };

    bool isSet = false;
    if (const EZH5666Lists::Choice* c = EZH5666Lists::FindChoice(name.c_str(), isSet)) {
        // A Set_ answer is not read as a choice. It falls through to the lookup below, which sets
        // isSet anew, and on to the base class.
        if (!isSet) {
            InterpretNormalAnswer(params, cursor, c->texts, c->count, (std::string("SA_") + c->param).c_str(), true);
            if (const ERR_CODE r = failed("InterpretNormalAnswer (parameters, params, paramSel, _countof (paramSel), "
                                          "name)")) {
                return r;
            }
            return VerifyNoSensorError();
        }
    }
    if (const EZH5666Lists::OutputCommand* out = EZH5666Lists::FindOutputCommand(name, isSet)) {
        if (!isSet) {
            std::vector<std::string> names;
            const std::vector<MultiParamKeyword> list = EZH5666Lists::KeywordList(*out, "SA_", names);
            InterpretMultiParamAnswer(params, cursor, list.data(), int32(list.size()), nullptr);
            if (const ERR_CODE r = failed("InterpretMultiParamAnswer (parameters, params, paramSel, _countof "
                                          "(paramSel))")) {
                return r;
            }
            return VerifyNoSensorError();
        }
    }
    if (name == "Get_Keylock") {
        // With index 2 the time and a state word in parentheses follow. From "5 (X)" the 5 becomes
        // SA_KeylockTime, the blank is stepped over, and "(X)" loses its parentheses before X is
        // looked up.
        if (InterpretNormalAnswer(params, cursor, EZH5666Lists::kKeylock, 3, "SA_Keylock", true) == 2) {
            if (!readInt("SA_KeylockTime")) {
                return missing("SA_KeylockTime");
            }
            // Steps over the separator, but never over the terminating zero when the answer ends
            // after the time.
            if (**cursor) {
                ++*cursor;
            }
            XJStringA word = ExtractToken(*cursor, " ");
            // Each parenthesis is removed on its own, so a word with only one of them, or with
            // none, is read as well.
            if (word.GetLength() > 0 && word.GetAt(0) == '(') {
                word = word.Mid(1);
            }
            if (word.GetLength() > 0 && word.GetAt(word.GetLength() - 1) == ')') {
                word = word.Left(word.GetLength() - 1);
            }
            // The lookup needs a cursor it can move; w runs over the stripped word, so word has to
            // stay alive until the call is done.
            const char* w = word.c_str();
            InterpretNormalAnswer(params, &w, EZH5666Lists::kKeylockState, 2, "SA_KeylockState", true);
        }
        if (const ERR_CODE r = failed("InterpretNormalAnswer (parameters, params, paramSel, _countof (paramSel), "
                                      "\"SA_Keylock\")")) {
            return r;
        }
        return VerifyNoSensorError();
    }
    if (name == "Get_WhiteLED") {
        if (!readInt("SA_WhiteLED")) {
            return missing("SA_WhiteLED");
        }
        return VerifyNoSensorError();
    }
    if (name == "Get_Video") {
        *cursor += std::strlen(*cursor);
        // The rest of the answer text has just been skipped unread; the signal itself comes
        // through ReadVideoSignal.
        if (ReadVideoSignal(params) != ERR_NOERROR) {
            return ShowSensorError(__FILE__, __LINE__, "ReadVideoSignal (parameters)");
        }
        return VerifyNoSensorError();
    }
    if (name == "Get_Resampling") {
        if (!readInt("SA_Resampling")) {
            return missing("SA_Resampling");
        }
        SkipBlanks(cursor);
        static const MultiParamKeyword kDevices[] = {
            {"RS422", "SA_ResampleRS422"}, {"ETHERNET", "SA_ResampleEthernet"}, {"NONE", nullptr}};
        InterpretMultiParamAnswer(params, cursor, kDevices, 3, nullptr);
        if (const ERR_CODE r =
                failed("InterpretMultiParamAnswer (parameters, params, paramSel, _countof (paramSel))")) {
            return r;
        }
        return VerifyNoSensorError();
    }
    if (name == "Get_DigitalOutDistance") {
        static const MultiParamKeyword kFlags[] = {{"DETECTID", "SA_DigitalOutDetectedID"}, {"NONE", nullptr}};
        InterpretMultiParamAnswer(params, cursor, kFlags, 2, nullptr);
        if (const ERR_CODE r =
                failed("InterpretMultiParamAnswer (parameters, params, paramSel, _countof (paramSel))")) {
            return r;
        }
        return VerifyNoSensorError();
    }
    if (name == "Get_ColorTable") {
        // The table has no end mark looked for here: all text up to the terminating zero is handed
        // to the parser.
        return InterpretGetColorTable(params, cursor, int32(std::strlen(*cursor)));
    }
    if (name == "Get_ColorDescription") {
        // The description is one line; without a line end it reaches to the end of the answer. The
        // cursor goes behind the line end, so following text stays readable.
        const char* end = std::strstr(*cursor, "\r\n");
        std::string text(*cursor, end ? size_t(end - *cursor) : std::strlen(*cursor));
        *cursor = end ? end + 2 : *cursor + std::strlen(*cursor);
        // One quote is taken from each end and inner ones are kept: "a "b"" gives a "b". The
        // second test for an empty text is needed because a text of a single '"' is empty after
        // the first step, and back() must not be called then.
        if (!text.empty() && text.front() == '"') {
            text.erase(0, 1);
        }
        if (!text.empty() && text.back() == '"') {
            text.pop_back();
        }
        params.SetParameter("SA_Description", XJStringA(text.c_str(), int(text.size())), true);
        return VerifyNoSensorError();
    }
    if (name == "Get_ColorThresholds") {
        SkipBlanks(cursor);
        std::string colour;
        // A quoted name may contain blanks, an unquoted one ends at the first blank. If the
        // closing quote is missing, the name takes the whole rest and the cursor stands at the
        // end, with no text left for the thresholds.
        if (**cursor == '"') {
            ++*cursor;
            const char* close = std::strchr(*cursor, '"');
            colour.assign(*cursor, close ? size_t(close - *cursor) : std::strlen(*cursor));
            *cursor = close ? close + 1 : *cursor + std::strlen(*cursor);
        } else {
            const XJStringA word = ExtractToken(*cursor, " ");
            colour = word.c_str();
        }
        params.SetParameter("SA_ColorName", XJStringA(colour.c_str(), int(colour.size())), true);
        // All three thresholds are required, in this order; the first one missing ends the reading
        // with its name in the error, while those read before it stay in params.
        for (const char* p : {"SA_Delta_E_L", "SA_Delta_A_AB", "SA_Delta_B"}) {
            if (!readDouble(p)) {
                return missing(p);
            }
        }
        return VerifyNoSensorError();
    }
    for (const char* led : {"ColdWhite", "Green", "WarmWhite", "Violet"}) {
        if (name == XJStringA("Get_LEDIntensity") + led) {
            const std::string p = std::string("SA_LEDIntensity") + led;
            if (!readInt(p)) {
                return missing(p);
            }
            return VerifyNoSensorError();
        }
    }
    for (const char* k : {"KL", "KC", "KH"}) {
        if (name == XJStringA("Get_Delta") + k) {
            const std::string p = std::string("SA_Delta") + k;
            if (!readDouble(p)) {
                return missing(p);
            }
            return VerifyNoSensorError();
        }
    }
    return SensorVQ::InterpretGenericAnswer(params, cursor, cmdIndex);
}

// ---------------------------------------------------------------------------
// Commands of the driver, the hooks of the command cycle.

ERR_CODE SensorEZH5666::CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout)
{
    XJStringA name;
    ErrorMsgNoError ignored;
    // The decision rests on S_Command in params, not on the command argument, which is only passed
    // on. A missing S_Command is no error here: the base class then decides.
    params.ExtractParameter("S_Command", name, ignored, false);
    if (name == "Clear_ColorTable") {
        return ClearColorTable(params, specialTimeout);
    }
    return SensorVQ::CheckInternalCommand(params, command, specialTimeout);
}

// The names come from one reading of the table made before the first deletion, so the numbering in
// table stays valid while the sensor's own table shrinks. Each colour is a command of its own: if
// one fails, the loop stops and the colours already deleted stay deleted.
ERR_CODE SensorEZH5666::ClearColorTable(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "SensorEZH5666::ClearColorTable";
    ParamExchange table{XJStringA("Get_ColorTable")};
    if (CallSensorCmd(kLocation, params, table, specialTimeout) != ERR_NOERROR) {
        return ShowSensorError(__FILE__, __LINE__, "CallSensorCmd (__CLASS_FUNC__, parameters, \"Get_ColorTable\")");
    }
    int32 count = 0;
    // An empty table gives a count of 0; no Delete_Color is sent then and the call succeeds.
    SHOW_SENSOR_ERROR(table.ExtractParameter("SA_ColorTableCount", count, 0, INT32_MAX, m_SensorErrorMsg, true));
    for (int32 i = 1; i <= count; ++i) {
        XJStringA colour;
        SHOW_SENSOR_ERROR(table.ExtractParameter(XJStringA::FormatS("SA_ColorName%d", int(i)).c_str(), colour,
                                                 m_SensorErrorMsg, true));
        ParamExchange remove{XJStringA("Delete_Color")};
        remove.SetParameter("SP_ColorName", colour, true);
        if (CallSensorCmd(kLocation, params, remove, specialTimeout) != ERR_NOERROR) {
            return ShowSensorError(__FILE__, __LINE__, "CallSensorCmd (__CLASS_FUNC__, parameters, \"Delete_Color\")");
        }
    }
    return VerifyNoSensorError();
}

void SensorEZH5666::CheckImplicatedChanges(const char* location)
{
    // The lock covers the comparison and the change together, since m_Output is altered by a load
    // followed by a store. The layout is not rebuilt here: callers run CalcTransmittedData
    // afterwards.
    XJAutoLock lock(DataLock());
    const int32 d = ValsPerDistance();
    // The mirrored count lies in bits 37 to 39, and OutputField returns it masked to 0 to 7. A
    // count has to fit that range, or the comparison would find a difference on each call. Nothing
    // is marked as changed while the counts agree.
    if (d != OutputField(oValsPerDist)) {
        SetField(oValsPerDist, d);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location,
                         "m_Output.oValsPerDist= %d, set m_OutputChanged= true", int(d));
        m_SettingsChanged.store(true);
        ApplyParam::MarkOutputChanged(*this);
    }
    const int32 s = ValsPerStatistic();
    if (s != OutputField(oValsPerStat)) {
        SetField(oValsPerStat, s);
        // Without values per statistic there is nothing for minimum, maximum and peak-to-peak to
        // select, so their bits 40 to 42 go out together with the count.
        if (s == 0) {
            m_Output.store(m_Output.load() & ~(Bit(oStatMin) | Bit(oStatMax) | Bit(oStatPeak2Peak)));
        }
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location,
                         "m_Output.oValsPerStat= %d, set m_OutputChanged= true", int(s));
        m_SettingsChanged.store(true);
        ApplyParam::MarkOutputChanged(*this);
    }
}

ERR_CODE SensorEZH5666::InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE errNumber,
                                               bool genericInit, double* specialTimeout)
{
    static const char* const kLocation = "SensorEZH5666::InitAfterSensorCommand";
    VQModel::LogInitAfterCommand(*this, kLocation, cmdIdx, errNumber, genericInit, specialTimeout);
    XJStringA command;
    // A change of the measure mode alters what the sensor puts out, so the output information is
    // added to the same params before the base class does its part. If that fails, the base class
    // is not called.
    if (VQModel::AutomaticCommandName(*this, cmdIdx, command) && command == "Set_MeasureMode") {
        const ERR_CODE r = VQModel::AppendOutputInfo(*this, kLocation, params, specialTimeout);
        if (r != ERR_NOERROR) {
            return r;
        }
    }
    return SensorVQ::InitAfterSensorCommand(params, cmdIdx, errNumber, genericInit, specialTimeout);
}

// ---------------------------------------------------------------------------
// Application.

void SensorEZH5666::UpdateDataArrivingMode(const XJStringA& location)
{
    // Video frames come one at a time, as triggered ones do.
    VQModel::SetDataArrivingMode(*this, m_MeasureMode.load() == 2 || m_TriggerMode.load() != 0, location);
}

namespace EZH5666Commands {

// Applies the group's items one by one to their bits in m_Output, with prefix "SP_" for values of
// a command and "SA_" for values of an answer. It stops at the first failure: bits applied before
// it keep their new state, and the callers return the code held in m_SensorErrorMsg.
bool ApplyGroup(SensorEZH5666& s, ParamExchange& params, const XJStringA& location, EZH5666Lists::Group group,
                const char* prefix, int32 iface)
{
    for (const EZH5666Lists::Item& item : EZH5666Lists::GroupItems(group)) {
        const std::string param = EZH5666Lists::ItemParam(prefix, item, iface);
        if (!s.ApplyOutputBit(params, location, param.c_str(), s.m_Output, item.flag,
                              SensorEZH5666::FlagName(item.flag))) {
            return false;
        }
    }
    return true;
}

}  // namespace EZH5666Commands

ERR_CODE SensorEZH5666::ApplyOutputCommand(ParamExchange& params, const XJStringA& command, const XJStringA& location,
                                           bool& handled)
{
    bool isSet = false;
    const EZH5666Lists::OutputCommand* out = EZH5666Lists::FindOutputCommand(command, isSet);
    // This is set before the interface is compared, so a selection for the other interface counts
    // as handled although it changes nothing.
    handled = out != nullptr;
    if (!out) {
        return ERR_NOERROR;
    }
    // A selection for the other interface does not describe the frames that arrive.
    if (m_DataOutInterface.load() != out->iface) {
        return ERR_NOERROR;
    }
    // A Set_ command carries the selection in its own parameters, a Get_ command in the answer's.
    const char* prefix = isSet ? "SP_" : "SA_";
    // The interface is tested first; after that front() needs at least one group in the table
    // entry.
    if (out->iface == 1 && out->groups.front() == EZH5666Lists::GroupResults) {
        // RS-422 carries no single distances.
        for (int32 n = 1; n <= 16; ++n) {
            // Distances 1 to 16 are bits 18 to 33, so the last two, 32 and 33, already belong to
            // word 1 of the output selection.
            ClearFlag(DistanceFlag(n), location.c_str());
        }
    }
    for (EZH5666Lists::Group g : out->groups) {
        if (!EZH5666Commands::ApplyGroup(*this, params, location, g, prefix, out->iface)) {
            return m_SensorErrorMsg.GetErrorCode();
        }
    }
    // Reached only after every group was applied; a failure above returns without this step.
    return OutputApplied(params, isSet);
}

ERR_CODE SensorEZH5666::ApplyAllParameters(ParamExchange& params, const XJStringA& location)
{
    // The counts and the arriving mode are brought up to date before the bits, and the layout is
    // calculated last, because it is derived from all of them. An error on the way returns before
    // that, with the layout not recalculated here.
    CheckImplicatedChanges(location.c_str());
    UpdateDataArrivingMode(location);
    using EZH5666Commands::ApplyGroup;
    const char* cLocation = location.c_str();
    switch (m_DataOutInterface.load()) {
    case 1:
        // These four bits, 46 to 49, belong to no group applied for this interface, so a selection
        // left over from the other interface would otherwise stay set.
        for (int32 flag = oVideoRaw; flag <= oVideoLight; ++flag) {
            ClearFlag(flag, cLocation);
        }
        if (!ApplyGroup(*this, params, location, EZH5666Lists::GroupStatus, "SA_", 1) ||
            !ApplyGroup(*this, params, location, EZH5666Lists::GroupColour, "SA_", 1)) {
            return m_SensorErrorMsg.GetErrorCode();
        }
        // The distances are likewise not among the groups applied here and have to be cleared by
        // hand.
        for (int32 n = 1; n <= 16; ++n) {
            ClearFlag(DistanceFlag(n), cLocation);
        }
        if (!ApplyGroup(*this, params, location, EZH5666Lists::GroupResults, "SA_", 1) ||
            !ApplyGroup(*this, params, location, EZH5666Lists::GroupStatistic, "SA_", 1)) {
            return m_SensorErrorMsg.GetErrorCode();
        }
        break;
    case 2:
        // All six groups are applied for interface 2, so no bits have to be cleared separately.
        for (EZH5666Lists::Group g :
             {EZH5666Lists::GroupVideo, EZH5666Lists::GroupStatus, EZH5666Lists::GroupColour,
              EZH5666Lists::GroupDistances, EZH5666Lists::GroupResults, EZH5666Lists::GroupStatistic}) {
            if (!ApplyGroup(*this, params, location, g, "SA_", 2)) {
                return m_SensorErrorMsg.GetErrorCode();
            }
        }
        break;
    default:
        // With any other interface value no selection applies; the output information is cleared
        // and the calculation below is skipped.
        ClearOutputInfo();
        return ERR_NOERROR;
    }
    CalcTransmittedData();
    return ERR_NOERROR;
}

void SensorEZH5666::ModeCountsChanged(const char* location)
{
    // The counts must be right first, since the layout is built from them.
    CheckImplicatedChanges(location);
    CalcTransmittedData();
}

// ---------------------------------------------------------------------------
// Setup records.

bool SensorEZH5666::GetColorNames(XJStringA& text, ParamExchange& table, double* specialTimeout)
{
    static const char* const kLocation = "SensorEZH5666::GetColorNames";
    // The caller's object is replaced as a whole, so nothing of an earlier reading can remain in
    // it.
    table = ParamExchange{XJStringA("Get_ColorTable")};
    if (CallSensorCmdInPlace(kLocation, table, specialTimeout) != ERR_NOERROR) {
        AddSensorSetupError(text, "Get_ColorTable");
        return false;
    }
    return true;
}

bool SensorEZH5666::AddSetupHeaderParameters(XJStringA& text, double* specialTimeout)
{
    // Writes commands that rebuild the table when replayed: clear it, reset the mapping, then for
    // each colour its Edit_Color line and its description. Clearing has to come first, or old
    // colours would mix with the new ones, and a colour must exist before its description can name
    // it. The thresholds follow in AddSensorSpecificSetup.
    text += "\r\n# Color Table\r\n";
    ParamExchange table;
    if (!GetColorNames(text, table, specialTimeout)) {
        return false;
    }
    ErrorMsgNoError ignored;
    int32 space = 0;
    int32 count = 0;
    // Errors of these extractions are dropped, so an incomplete answer does not stop the export.
    // The range 0 to 1 covers exactly the spaces for which Edit_Color writes coordinates.
    table.ExtractParameter("SA_ColorSpace", space, 0, 1, ignored, false);
    table.ExtractParameter("SA_ColorTableCount", count, 0, INT32_MAX, ignored, false);
    AppendSetupCommandLine(text, "Clear_ColorTable", nullptr, false);
    AppendSetupCommandLine(text, "Reset_ColorMapping", nullptr, false);
    for (int32 n = 1; n <= count; ++n) {
        ParamExchange line;
        int32 pos = 0;
        int32 observer = 0;
        int32 light = 0;
        XJStringA colour;
        table.ExtractParameter(XJStringA::FormatS("SA_Pos%d", int(n)).c_str(), pos, INT32_MIN, INT32_MAX, ignored,
                               false);
        table.ExtractParameter(XJStringA::FormatS("SA_ColorName%d", int(n)).c_str(), colour, ignored, false);
        // The upper limits are the last indices of the lists used by Edit_Color: two observers
        // give 0 to 1, nine light sources 0 to 8. A value of -1 is let through as well.
        table.ExtractParameter(XJStringA::FormatS("SA_Observer%d", int(n)).c_str(), observer, -1, 1, ignored, false);
        table.ExtractParameter(XJStringA::FormatS("SA_LightSource%d", int(n)).c_str(), light, -1, 8, ignored, false);
        line.SetParameter("SP_Pos", pos, true);
        line.SetParameter("SP_ColorName", colour, true);
        line.SetParameter("SP_UsedColorSpace", space, true);
        line.SetParameter("SP_Observer", observer, true);
        line.SetParameter("SP_LightSource", light, true);
        for (int32 k = 0; k < 3; ++k) {
            const char* coordinate = EZH5666Table::CoordinateName(space, k);
            double v = 0.0;
            // The number is dropped on the way: a coordinate named C of the second colour is read
            // from SA_C2 and written as SP_C.
            table.ExtractParameter(XJStringA::FormatS("SA_%s%d", coordinate, int(n)).c_str(), v, -DBL_MAX, DBL_MAX,
                                   ignored, false);
            line.SetParameter(XJStringA::FormatS("SP_%s", coordinate).c_str(), v, true);
        }
        AppendSetupCommandLine(text, "Edit_Color", &line, true);
        ParamExchange name;
        name.SetParameter("SP_ColorName", colour, true);
        GenSetupLine(text, "Get_ColorDescription", specialTimeout, &name);
    }
    return true;
}

bool SensorEZH5666::AddSensorSpecificSetup(XJStringA& text, int32, double* specialTimeout)
{
    // The section is collected in a text of its own so that all its lines, error lines included,
    // can be indented at the end.
    XJStringA thresholds("# Color Thresholds\r\n");
    bool wrote = false;
    ParamExchange table;
    if (GetColorNames(thresholds, table, specialTimeout)) {
        ErrorMsgNoError ignored;
        int32 count = 0;
        table.ExtractParameter("SA_ColorTableCount", count, 0, INT32_MAX, ignored, false);
        for (int32 n = 1; n <= count; ++n) {
            XJStringA colour;
            table.ExtractParameter(XJStringA::FormatS("SA_ColorName%d", int(n)).c_str(), colour, ignored, false);
            // The answer names the colour too: the line carries the name once.
            ParamExchange get{XJStringA("Get_ColorThresholds")};
            get.SetParameter("SP_ColorName", colour, true);
            if (CallSensorCmdInPlace("SensorEZH5666::AddSensorSpecificSetup", get, specialTimeout) != ERR_NOERROR) {
                // A colour whose thresholds cannot be read leaves an error line, and the loop goes
                // on with the next one.
                AddSensorSetupError(thresholds, "Get_ColorThresholds");
                continue;
            }
            get.RemoveParameter("SA_ColorName");
            // The call must stand left of the ||: the other way round, the first line written
            // would keep all later ones from being appended.
            wrote = AppendSetupCommandLine(thresholds, "Set_ColorThresholds", &get, true) || wrote;
        }
    }
    // Two blanks in front of every line of the section.
    XJStringA indented;
    const char* p = thresholds.c_str();
    while (*p) {
        const char* eol = std::strstr(p, "\r\n");
        // The length includes the line end, and a last line without one is taken to the end of the
        // text: "ab\r\ncd" is cut into 4 and 2 characters, each part getting its own two blanks.
        const int len = eol ? int(eol - p) + 2 : int(std::strlen(p));
        indented += "  ";
        indented += XJStringA(p, len);
        p += len;
    }
    text += indented;
    // Kept in a variable so that the line is generated whether or not a threshold was written; one
    // of the two is enough for the result to be true.
    const bool statistic = GenSetupLine(text, "Get_StatisticSignal", specialTimeout);
    return wrote || statistic;
}

bool SensorEZH5666::IsSetupRecordCommand(const XJStringA& command)
{
    // The colour-table lines of the writer above.
    for (const char* name :
         {"Clear_ColorTable", "Reset_ColorMapping", "Edit_Color", "Set_ColorDescription", "Set_ColorThresholds"}) {
        // A colour-table command newly written by the setup functions has to be added to this list
        // too, otherwise only the base class decides whether it is a setup record.
        if (command == name) {
            return true;
        }
    }
    return SensorVQ::IsSetupRecordCommand(command);
}
