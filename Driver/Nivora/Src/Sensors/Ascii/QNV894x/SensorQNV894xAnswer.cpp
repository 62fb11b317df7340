// The answers of the QNV894x series as SA_ parameters: keyword answers of
// the one-channel controllers, the output selections with their statistic
// and calculation names, the material tables, the follow-up of a statistic
// signal change, and the stored settings a setup record loads.
#include "Src/Sensors/Ascii/QNV894x/SensorQNV894x.h"
#include "Src/Sensors/Ascii/VQStoredSetups.h"

#include "Base/DriverUtil.h"
#include "Src/Core/SensorApplyParams.h"
#include "Src/Sensors/Ascii/VQCommandText.h"

#include <cstring>
#include <string>

namespace {

const char* const kQ894aLocation = "SensorQNV894x::InterpretGenericAnswer";

// The array bound is deduced from the argument, so a list can grow without a count to maintain. A
// plain pointer does not compile here.
template <size_t N>
constexpr int32 q894aCount(const char* const (&)[N])
{
    return int32(N);
}

template <size_t N>
constexpr int32 q894aPairs(const MultiParamKeyword (&)[N])
{
    return int32(N);
}

// Keyword answers: the answer value is the position of the one token.
struct Q894aChoice {
    SCmd_t index;
    const char* param;
    const char* const* keywords;
    int32 count;
};

const char* const kQ894aSync[] = {"NONE", "MASTER", "SLAVE", "SLAVE_MFI1", "SLAVE_MFI2", "SLAVE_FIELDBUS"};
// Entries marked _(INVALID) must stay in the list, since the index is the parameter value: MEAS
// has index 1 and 2TIMES index 4 only because the first entry holds index 0.
const char* const kQ894aShutter[] = {"SEARCH_(INVALID)", "MEAS", "MANUAL", "2TIMEALT", "2TIMES"};
const char* const kQ894aPeak[] = {"F_L", "L_SL", "F_S", "H_SH"};
const char* const kQ894aOffOn[] = {"OFF", "ON"};
const char* const kQ894aMasterSource[] = {"NONE", "MFI1", "MFI2"};
// Both error outputs share this list. The entries marked _(INVALID) keep ERRORLIMIT at index 7;
// dropping the four before it would move it to 3.
const char* const kQ894aErrorOut[] = {"01ER1",
                                      "01ER2",
                                      "01ER12",
                                      "02ER1_(INVALID)",
                                      "02ER2_(INVALID)",
                                      "02ER12_(INVALID)",
                                      "0102ER12_(INVALID)",
                                      "ERRORLIMIT",
                                      "01ER3_(INVALID)",
                                      "02ER3_(INVALID)",
                                      "0102ER3_(INVALID)"};
// The same rule holds here: 0-5V has index 1 and 4-20MA index 5, counted with the _(INVALID)
// entries.
const char* const kQ894aAnalogRange[] = {"NONE_(INVALID)",    "0-5V",  "0-10V", "-5-5V_(INVALID)",
                                         "-10-10V_(INVALID)", "4-20MA"};
const char* const kQ894aTrigger[] = {"NONE", "MFI1", "MFI2", "SYNC", "SOFTWARE", "ENCODER1", "ENCODER2", "ENCODER3"};
const char* const kQ894aLevel[] = {"HTL", "TTL"};
const char* const kQ894aWeb[] = {"CH01"};
const char* const kQ894aLed[] = {"SOFTWAREONLY", "MFI1", "MFI2"};
const char* const kQ894aBoot[] = {"FIELDBUS", "RECOVERY"};

// Takes the count from the same list that is stored, so pointer and count of a row cannot
// disagree.
#define Q894A_CHOICE(index, param, list)                                                                               \
    {                                                                                                                  \
        index, param, list, q894aCount(list)                                                                           \
    }
// InterpretGenericAnswer searches this table before its switch, so a command listed here never
// reaches a case there. Each index may occur once, because the search stops at the first match.
const Q894aChoice kQ894aChoices[] = {
    Q894A_CHOICE(4, "SA_SyncMode", kQ894aSync),
    Q894A_CHOICE(115, "SA_ShutterMode", kQ894aShutter),
    Q894A_CHOICE(125, "SA_MeasurePeak", kQ894aPeak),
    Q894A_CHOICE(141, "SA_RefractiveCorrection", kQ894aOffOn),
    Q894A_CHOICE(221, "SA_MasterSource", kQ894aMasterSource),
    Q894A_CHOICE(226, "SA_ErrorOutput1", kQ894aErrorOut),
    Q894A_CHOICE(227, "SA_ErrorOutput2", kQ894aErrorOut),
    Q894A_CHOICE(243, "SA_AnalogRange", kQ894aAnalogRange),
    Q894A_CHOICE(565, "SA_TriggerSource", kQ894aTrigger),
    Q894A_CHOICE(623, "SA_MultiFunctionInputLevel", kQ894aLevel),
    Q894A_CHOICE(887, "SA_WebActiveChannel", kQ894aWeb),
    Q894A_CHOICE(894, "SA_LEDSource", kQ894aLed),
    Q894A_CHOICE(896, "SA_BootMode", kQ894aBoot),
};
#undef Q894A_CHOICE

// NONE is a known word without a parameter of its own, hence the null name.
const MultiParamKeyword kQ894aDataOut[] = {{"RS422", "SA_OutputRS422"},           {"ANALOG", "SA_OutputAnalog"},
                                           {"ETHERNET", "SA_OutputEthernet"},     {"ERROROUT", "SA_OutputErrorOut"},
                                           {"IE", "SA_OutputIndustrialEthernet"}, {"NONE", nullptr}};
const MultiParamKeyword kQ894aResample[] = {{"RS422", "SA_ResampleRS422"},
                                            {"ANALOG", "SA_ResampleAnalog"},
                                            {"ETHERNET", "SA_ResampleEthernet"},
                                            {"NONE", nullptr}};
const MultiParamKeyword kQ894aVideoHttp[] = {{"NONE", nullptr},
                                             {"01RAW", "SA_OutputVideoRaw_Ch1_HTTP"},
                                             {"01DARK", "SA_OutputVideoDark_Ch1_HTTP"},
                                             {"01LIGHT", "SA_OutputVideoLight_Ch1_HTTP"},
                                             {"01DARK_TABLE", "SA_OutputVideoDarkTable_Ch1_HTTP"},
                                             {"01LIGHT_TABLE", "SA_OutputVideoLightTable_Ch1_HTTP"}};
const MultiParamKeyword kQ894aMasterSelect[] = {{"NONE", nullptr},
                                                {"01DIST1", "SA_MasterDistance1_Ch1"},
                                                {"01DIST2", "SA_MasterDistance2_Ch1"},
                                                {"01DIST3", "SA_MasterDistance3_Ch1"},
                                                {"01DIST4", "SA_MasterDistance4_Ch1"},
                                                {"01DIST5", "SA_MasterDistance5_Ch1"},
                                                {"01DIST6", "SA_MasterDistance6_Ch1"}};

// The output selection lists: one row per keyword (a numbered row stands
// for its six keywords), with the answers that list it.
enum Q894aList : unsigned { kInfoRS422 = 1, kInfoEth = 2, kOutRS422 = 4, kOutEth = 8, kHttp = 16 };
struct Q894aOutputRow {
    const char* keyword;  // "%d" for the numbered rows
    const char* signal;   // likewise
    bool numbered;
    // A combination of Q894aList bits; a row goes into every list whose bit is set.
    unsigned lists;
};
// The four RS422 and Ethernet lists without kHttp, which rows for the chart answer add themselves.
const unsigned kQ894aAll4 = kInfoRS422 | kInfoEth | kOutRS422 | kOutEth;
// The order of the rows becomes the order of the pairs. Some signals are numbered in the info
// lists and unnumbered in the output lists, for instance 01UNLIN1 to 01UNLIN6 against 01UNLIN, so
// they need two rows. Rows that repeat a keyword, such as 01SYMM, must have no list bit in common,
// or that list would hold the keyword twice.
const Q894aOutputRow kQ894aOutputRows[] = {
    {"01RAW", "VideoRaw_Ch1", false, kQ894aAll4},
    {"01DARK", "VideoDark_Ch1", false, kQ894aAll4},
    {"01LIGHT", "VideoLight_Ch1", false, kQ894aAll4},
    {"01DIST%d", "Distance%d_Ch1", true, kQ894aAll4 | kHttp},
    {"01UNLIN%d", "UnlinearizedDistance%d_Ch1", true, kInfoRS422 | kInfoEth},
    {"01UNLIN", "UnlinearizedDistance_Ch1", false, kOutRS422 | kOutEth},
    {"01SYMM%d", "PeakSymmetry%d_Ch1", true, kInfoRS422 | kInfoEth},
    {"01SYMM", "PeakSymmetry_Ch1", false, kOutRS422 | kOutEth},
    {"01SHUTTER", "AdditionalShutterTime_Ch1", false, kQ894aAll4 | kHttp},
    {"01ENCODER%d", "AdditionalEncoder%d_Ch1", true, kQ894aAll4},
    {"01INTENSITY%d", "AdditionalIntensity%d_Ch1", true, kInfoRS422 | kInfoEth},
    {"01INTENSITY", "AdditionalIntensity_Ch1", false, kOutRS422 | kOutEth | kHttp},
    // The chart answer lists the symmetry behind the intensity.
    {"01SYMM", "PeakSymmetry_Ch1", false, kHttp},
    {"MEASRATE", "AdditionalMeasrate", false, kQ894aAll4 | kHttp},
    {"TRIGTIMEDIFF", "AdditionalTrgTimeDiff", false, kInfoRS422 | kOutRS422},
    {"TIMESTAMP", "AdditionalTimestamp", false, kQ894aAll4 | kHttp},
    {"TIMESTAMP_LOW", "AdditionalTimestampLo", false, kInfoRS422 | kOutRS422},
    {"TIMESTAMP_HIGH", "AdditionalTimestampHi", false, kInfoRS422 | kOutRS422},
    {"COUNTER", "AdditionalCounter", false, kQ894aAll4},
};

// The keyword and parameter texts of one selection list, kept alive while
// the pairs point into them.
struct Q894aSelection {
    std::vector<std::string> keywords;
    std::vector<std::string> names;
    // Holds bare pointers into keywords and names. Those two vectors must not change once the
    // pairs are made, and a copy of the struct would still point into the original.
    std::vector<MultiParamKeyword> pairs;
};

// Expands the rows of one list into keyword and parameter pairs. For kOutRS422 with the suffix
// RS422, the row 01DIST%d at n = 2 gives the keyword 01DIST2 and the parameter
// SA_OutputDistance2_Ch1_RS422.
void q894aBuildSelection(Q894aSelection& s, unsigned list, const char* suffix)
{
    for (const Q894aOutputRow& row : kQ894aOutputRows) {
        if ((row.lists & list) == 0) {
            continue;
        }
        // Encoders are the exception among the numbered rows with three entries instead of six.
        // The comparison covers the nine characters before the %d.
        const int count = row.numbered ? (std::strncmp(row.keyword, "01ENCODER", 9) == 0 ? 3 : 6) : 1;
        for (int n = 1; n <= count; ++n) {
            s.keywords.push_back(row.numbered ? XJStringA::FormatS(row.keyword, n).c_str() : row.keyword);
            const XJStringA signal = row.numbered ? XJStringA::FormatS(row.signal, n) : XJStringA(row.signal);
            s.names.push_back(XJStringA::FormatS("SA_Output%s_%s", signal.c_str(), suffix).c_str());
        }
    }
    // The pairs are made in a second pass because push_back may reallocate the vectors and move
    // the strings, which can invalidate a c_str pointer taken earlier.
    for (size_t i = 0; i < s.keywords.size(); ++i) {
        s.pairs.push_back({s.keywords[i].c_str(), s.names[i].c_str()});
    }
}

bool q894aEndsWith(const XJStringA& text, const char* tail)
{
    const int n = int(std::strlen(tail));
    // The length is tested first, so that the pointer to the tail never lies before the start of a
    // text shorter than the tail. The comparison is case-sensitive.
    return text.GetLength() >= n && std::strcmp(text.c_str() + text.GetLength() - n, tail) == 0;
}

// Control bytes out of a text that goes into a line of its own.
XJStringA q894aPrintable(const XJStringA& text)
{
    XJStringA out;
    for (int i = 0; i < text.GetLength(); ++i) {
        // Without the cast, a platform with signed char would see bytes from 0x80 up as negative
        // and drop them. They are kept; only bytes below 0x20 and 0x7F go.
        const unsigned char c = static_cast<unsigned char>(text.GetAt(i));
        if (c >= 0x20 && c != 0x7F) {
            out += char(c);
        }
    }
    return out;
}

}  // namespace

// Sorts each name by its ending alone and numbers the two groups separately. The names A_MIN, B
// and C_MAX for RS422 give SA_OutputStatistic1_RS422 = A_MIN, SA_OutputStatistic2_RS422 = C_MAX
// and SA_OutputCalculation1_RS422 = B, with entry counts 2 and 1.
void SensorQNV894x::AddOutputSignalNames(ParamExchange& params, const std::vector<XJStringA>& names,
                                         const char* interfaceName)
{
    XJStringA statistics;
    XJStringA calculations;
    int32 statCount = 0;
    int32 calcCount = 0;
    for (const XJStringA& name : names) {
        const bool statistic =
            q894aEndsWith(name, "_MIN") || q894aEndsWith(name, "_PEAK") || q894aEndsWith(name, "_MAX");
        // List and counter are chosen by the same flag and must stay a pair, or the entry count
        // would no longer fit the joined text.
        XJStringA& list = statistic ? statistics : calculations;
        int32& count = statistic ? statCount : calcCount;
        if (!list.IsEmpty()) {
            list += " ";
        }
        list += name;
        // Counted before the name is formatted, so the numbering starts at 1.
        ++count;
        params.SetParameter(XJStringA::FormatS(statistic ? "SA_OutputStatistic%d_%s" : "SA_OutputCalculation%d_%s",
                                               int(count), interfaceName)
                                .c_str(),
                            name, true);
    }
    // The joined texts and the counts are set even without names, as an empty text and 0, so that
    // a reader can tell an empty selection from an answer not yet interpreted.
    params.SetParameter(XJStringA::FormatS("SA_OutputStatistic_%s", interfaceName).c_str(), statistics, true);
    params.SetParameter(XJStringA::FormatS("SA_OutputStatisticEntries_%s", interfaceName).c_str(), statCount, true);
    params.SetParameter(XJStringA::FormatS("SA_OutputCalculation_%s", interfaceName).c_str(), calculations, true);
    params.SetParameter(XJStringA::FormatS("SA_OutputCalculationEntries_%s", interfaceName).c_str(), calcCount, true);
}

// Turns the answer text of one command into SA_ parameters. One-token answers are handled by the
// table kQ894aChoices, the others by the switch, and a command found in neither goes to SensorVQ.
// The result comes from m_SensorErrorMsg, where the interpreters leave their errors, rather than
// from their return values.
ERR_CODE SensorQNV894x::InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex)
{
    static const char* const kEmpty = "";
    const char* none = kEmpty;
    // A null cursor or null text is read as an empty answer. In that case c points to the local
    // variable none, so advancing it changes nothing for the caller.
    const char** c = cursor && *cursor ? cursor : &none;
    // The step's error, when it left one, with its report.
    auto checked = [&](int line, const char* statement) {
        // Line and statement are passed in because __LINE__ inside the lambda would report this
        // place instead of the call that failed.
        if (m_SensorErrorMsg.HasError()) {
            return ShowSensorError(__FILE__, line, statement);
        }
        return VerifyNoSensorError();
    };
    // Measured before an interpreter runs, since the interpreters may move *c and the length
    // belongs to the starting position.
    const int32 length = int32(std::strlen(*c));

    for (const Q894aChoice& choice : kQ894aChoices) {
        if (choice.index == cmdIndex) {
            InterpretNormalAnswer(params, c, choice.keywords, choice.count, choice.param, true);
            return checked(__LINE__, "InterpretNormalAnswer (parameters, params, paramSel, _countof (paramSel), name)");
        }
    }
    switch (cmdIndex) {
    case 32:
        InterpretGetSensorTable(0, c, length, params);
        return checked(__LINE__, "InterpretGetSensorTable (0, params, (int32_t)strlen (params), parameters)");
    case 144:
        InterpretGetMaterialTable(c, length, params);
        return checked(__LINE__, "InterpretGetMaterialTable (params, (int32_t)strlen (params), parameters)");
    case 146: {
        // The name ends at the first CR LF, which is consumed as well. For "Quartz\r\n->" n is 6
        // and the cursor moves by 8, leaving "->". Without a line end the whole remaining text is
        // the name.
        const char* end = std::strstr(*c, "\r\n");
        const int32 n = end ? int32(end - *c) : length;
        params.SetParameter("SA_ActiveMaterial", XJStringA(*c, n), true);
        *c += end ? n + 2 : n;
        return VerifyNoSensorError();
    }
    case 147:
        // The empty suffix gives the plain names such as SA_MaterialName, whereas the table answer
        // numbers its names.
        InterpretGetMaterialInfo("", c, length, params);
        return checked(__LINE__, "InterpretGetMaterialInfo (\"\", params, (int32_t)strlen (params), parameters)");
    case 169:
        InterpretGetStatisticSignal(c, length, params);
        return checked(__LINE__, "InterpretGetStatisticSignal (params, (int32_t)strlen (params), parameters)");
    case 171:
        InterpretGetMasterSignal(c, length, params);
        return checked(__LINE__, "InterpretGetMasterSignal (params, (int32_t)strlen (params), parameters)");
    case 177:
        InterpretMultiParamAnswer(params, c, kQ894aDataOut, q894aPairs(kQ894aDataOut), nullptr);
        return checked(__LINE__, "InterpretMultiParamAnswer (parameters, params, paramSel, paramCnt)");
    case 187:
        InterpretMultiParamAnswer(params, c, kQ894aResample, q894aPairs(kQ894aResample), nullptr);
        return checked(__LINE__, "InterpretMultiParamAnswer (parameters, params, paramSel, paramCnt)");
    case 475:
        InterpretMultiParamAnswer(params, c, kQ894aVideoHttp, q894aPairs(kQ894aVideoHttp), nullptr);
        return checked(__LINE__, "InterpretMultiParamAnswer (parameters, params, paramSel, paramCnt)");
    case 241:
        InterpretSignalNameAnswer(params, c, "SA_AnalogOutputSignalName", "SA_AnalogOutputSignalIndex");
        return VerifyNoSensorError();
    case 303:
        InterpretGetMaster(c, length, params);
        return checked(__LINE__, "InterpretGetMaster (params, (int32_t)strlen (params), parameters)");
    case 314:
    case 315:
    case 458:
    case 459:
    case 474: {
        // The five selection answers differ only in the list of keywords they accept and in the
        // suffix of their parameters, so both are derived from the command index and the rest is
        // shared.
        const unsigned list = cmdIndex == 314   ? kInfoRS422
                              : cmdIndex == 315 ? kInfoEth
                              : cmdIndex == 458 ? kOutRS422
                              : cmdIndex == 459 ? kOutEth
                                                : kHttp;
        // The mask catches both RS422 lists. After that only kHttp is singled out, which leaves
        // ETH for kInfoEth and kOutEth.
        const char* suffix = (list & (kInfoRS422 | kOutRS422)) ? "RS422" : (list == kHttp ? "HTTP" : "ETH");
        // Must live until InterpretMultiParamAnswer has returned, because the pairs handed over
        // point into its strings.
        Q894aSelection selection;
        q894aBuildSelection(selection, list, suffix);
        std::vector<XJStringA> rest;
        InterpretMultiParamAnswer(params, c, selection.pairs.data(), int32(selection.pairs.size()), &rest);
        // The words in rest are taken as signal names only after an answer read without error, so
        // a failed one adds no statistic or calculation parameters.
        if (!m_SensorErrorMsg.HasError()) {
            AddOutputSignalNames(params, rest, suffix);
        }
        return checked(__LINE__, "InterpretMultiParamAnswer (parameters, params, paramSel, paramCnt, &rest)");
    }
    case 513:
        InterpretComputation(c, length, params, 7);
        return checked(__LINE__, "InterpretComputation (params, (int32_t)strlen (params), parameters, 7)");
    case 889:
    case 890: {
        const char* name = cmdIndex == 889 ? "SA_EncoderCount" : "SA_PossibleEncoderCount";
        int32 value = 0;
        // Both encoder answers consist of one number. Without it the error names the parameter
        // that was expected and nothing is set.
        if (!ParseDecimalInt(*c, value)) {
            return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kQ894aLocation,
                                             XJStringA::FormatS("Missing parameter %s in sensor answer", name));
        }
        params.SetParameter(name, value, true);
        return VerifyNoSensorError();
    }
    case 892: {
        std::vector<XJStringA> rest;
        InterpretMultiParamAnswer(params, c, kQ894aMasterSelect, q894aPairs(kQ894aMasterSelect), &rest);
        // Words outside kQ894aMasterSelect are collected in rest and passed on as further signal
        // names, again only when the answer was read without error.
        if (!m_SensorErrorMsg.HasError()) {
            SetMasterSignalSelectParams(params, rest);
        }
        return checked(__LINE__, "InterpretMultiParamAnswer (parameters, params, paramSel, paramCnt, &rest)");
    }
    default:
        // No case above has touched the answer at this point, so the class level reads it from its
        // start.
        return SensorVQ::InterpretGenericAnswer(params, cursor, cmdIndex);
    }
}

// Runs the model's own follow-up of a command and then the one of SensorVQ. In automatic setup, a
// change of the statistic signals is followed by reading them back, so that the caller gets the
// resulting state together with the answer.
ERR_CODE SensorQNV894x::InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE errNumber,
                                               bool genericInit, double* specialTimeout)
{
    static const char* const kLocation = "SensorQNV894x::InitAfterSensorCommand";
    // A null specialTimeout is allowed here and is logged as 0.0 ms.
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, cmdIdx= 0x%04x, errNumber= %d, genericInit= %s, specialTimeout= "
                     "%lpPtr[%.3f ms], m_AutomaticMode= %d",
                     static_cast<void*>(this), unsigned(cmdIdx), int(errNumber), genericInit ? "true" : "false",
                     static_cast<void*>(specialTimeout), specialTimeout ? *specialTimeout : 0.0, int(m_AutomaticMode));
    if ((m_AutomaticMode & AUTO_SETUP_NIVORA) && cmdIdx == kSetStatisticSignal) {
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Call sensor command Get_StatisticSignal");
        XJStringA answers;
        CallSensorCmdGetAnswerText(kLocation, params, "Get_StatisticSignal", answers, specialTimeout);
        // An error of the nested command ends the follow-up at once; the one of SensorVQ is then
        // not run.
        if (m_SensorErrorMsg.HasError()) {
            return ShowSensorError(__FILE__, __LINE__,
                                   "CallSensorCmdGetAnswerText (__CLASS_FUNC__, paramOut, \"Get_StatisticSignal\", "
                                   "allAnswerParameters, specialTimeout)");
        }
        // Must come before the return below, because that call already yields the method's result.
        params.AppendParameter("SA_AutomaticSetupNivora", answers, "\r\n");
    }
    return SensorVQ::InitAfterSensorCommand(params, cmdIdx, errNumber, genericInit, specialTimeout);
}

// ---------------------------------------------------------------------------
// Material tables.

ERR_CODE SensorQNV894x::InterpretGetMaterialInfo(const char* suffix, const char** cursor, int32 length,
                                                 ParamExchange& params)
{
    static const char* const kLocation = "SensorQNV894x::InterpretGetMaterialInfo";
    // Ties a key of the answer to the format of its parameter name; the %s takes the suffix.
    struct Number {
        const char* key;
        const char* name;
    };
    // The keys are compared as whole texts with the sensor's wording, so a change of a single
    // character leaves the parameter unset without an error.
    static const Number kNumbers[] = {{"Refraction index nF at 486nm", "SA_RefractiveIndex_nF%s"},
                                      {"Refraction index nd at 587nm", "SA_RefractiveIndex_nd%s"},
                                      {"Refraction index nC at 656nm", "SA_RefractiveIndex_nC%s"},
                                      {"Abbe value vd", "SA_AbbeNumber_vd%s"}};
    const char* text = *cursor;
    const char* line = nullptr;
    while (GetNextLine(text, length, line) && line) {
        // The search is limited to the bytes left in the answer. A last line without a line feed
        // runs up to the end given by length.
        const char* lineEnd = static_cast<const char*>(std::memchr(line, '\n', size_t(text + length - line)));
        const XJStringA row(line, int(lineEnd ? lineEnd - line : text + length - line));
        XJStringA key;
        XJStringA value;
        // Lines without a key and a value, such as headings or blank lines, are passed over and
        // are no error.
        if (!SplitKeyValue(row.c_str(), key, value, ":")) {
            continue;
        }
        if (key == "Name") {
            params.SetParameter(XJStringA::FormatS("SA_MaterialName%s", suffix).c_str(), value, true);
        } else if (key == "Description") {
            params.SetParameter(XJStringA::FormatS("SA_Description%s", suffix).c_str(), value, true);
        } else if (key == "Described by") {
            // Three refractive indexes give 0, nd with the Abbe value gives 1. Any other wording
            // sets no parameter.
            if (value == "nF, nd and nC") {
                params.SetParameter(XJStringA::FormatS("SA_Described_by%s", suffix).c_str(), int32_t(0), true);
            } else if (value == "nd and abbe value") {
                params.SetParameter(XJStringA::FormatS("SA_Described_by%s", suffix).c_str(), int32_t(1), true);
            }
        } else {
            // A key that matches none of the four rows falls through without effect, so additional
            // lines in the answer do no harm.
            for (const Number& n : kNumbers) {
                if (key != n.key) {
                    continue;
                }
                const XJStringA name = XJStringA::FormatS(n.name, suffix);
                const char* p = value.c_str();
                double v = 0.0;
                // A known key must carry a number. Otherwise the method stops here: parameters of
                // earlier lines stay set and the cursor is not moved.
                if (!ParseDouble(p, v)) {
                    return m_SensorErrorMsg.SetError(
                        ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
                        XJStringA::FormatS("Missing parameter %s in sensor answer", name.c_str()));
                }
                params.SetParameter(name.c_str(), v, true);
            }
        }
    }
    *cursor += length;
    return VerifyNoSensorError();
}

// Reads the table row by row after two header lines. The parameters of a row carry its running
// number, and the complete table text is kept in SA_MaterialTable. A row that lacks a number ends
// the method with an error.
ERR_CODE SensorQNV894x::InterpretGetMaterialTable(const char** cursor, int32 length, ParamExchange& params)
{
    static const char* const kLocation = "SensorQNV894x::InterpretGetMaterialTable";
    const char* text = *cursor;
    const char* end = text + length;
    // Two header lines; with fewer line ends there is no table.
    const char* p = nullptr;
    GetNextLine(text, length, p);
    GetNextLine(text, length, p);
    GetNextLine(text, length, p);
    // Set before the rows are read, so the raw text is available even when a row fails. It reaches
    // to the end of the answer and includes a closing prompt.
    params.SetParameter("SA_MaterialTable", p ? XJStringA(p, int(end - p)) : XJStringA(), true);
    auto missing = [&](const char* format, int32 n) {
        // The name is formatted first and then put into the message: "SA_Pos%d" with n = 2 reports
        // SA_Pos2.
        return m_SensorErrorMsg.SetError(
            ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
            XJStringA::FormatS("Missing parameter %s in sensor answer", XJStringA::FormatS(format, int(n)).c_str()));
    };
    int32 n = 0;
    // A null p means no table and skips the loop. The prompt "->" ends it only when exactly these
    // two characters are left, so a row that merely begins with them is still read.
    while (p && p < end && !(end - p == 2 && std::strncmp(p, "->", 2) == 0)) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        XJStringA row(p, int(nl ? nl - p : end - p));
        // Advanced before the row is examined, because the continue for a blank row would
        // otherwise loop on the same line forever.
        p = nl ? nl + 1 : end;
        row.TrimLeft();
        row.TrimRight(true);
        if (row.IsEmpty()) {
            continue;
        }
        // Counts the rows with content. The parameter names use this number and not the position
        // printed in the row: a second row with position 5 gives SA_Pos2 = 5.
        ++n;
        // Every field is read inside the row: a short row misses a field.
        const char* r = row.c_str();
        const char* rowEnd = r + row.GetLength();
        // Stops at rowEnd when fewer characters are left, so r never passes the terminator and the
        // searches below stay inside the row.
        auto skip = [&](int count) { r = rowEnd - r > count ? r + count : rowEnd; };
        int32 position = 0;
        if (!ParseDecimalInt(r, position)) {
            return missing("SA_Pos%d", n);
        }
        params.SetParameter(XJStringA::FormatS("SA_Pos%d", int(n)).c_str(), position, true);
        // Steps over the separator between position and name. In a row like 1, "Glass",1.5, 1.4,
        // 1.3, 60.0, "Text" these are the comma, the blank and the opening quote, so r then stands
        // on the G.
        skip(3);
        // Quote and comma together end the name. When they are missing, the rest of the row
        // becomes the name, r moves to rowEnd and the number check below reports nF as missing.
        const char* nameEnd = std::strstr(r, "\",");
        params.SetParameter(XJStringA::FormatS("SA_MaterialName%d", int(n)).c_str(),
                            XJStringA(r, int(nameEnd ? nameEnd - r : rowEnd - r)), true);
        r = nameEnd ? nameEnd + 2 : rowEnd;
        static const char* const kIndexes[] = {"nF", "nd", "nC"};
        // Reads nF, nd, nC and then the Abbe value. The first number follows directly behind the
        // comma of the name; the later ones need the step over comma and blank.
        for (int i = 0; i < 4; ++i) {
            if (i > 0) {
                skip(2);
            }
            double v = 0.0;
            const XJStringA name =
                i < 3 ? XJStringA::FormatS("SA_RefractiveIndex_%s%%d", kIndexes[i]) : XJStringA("SA_AbbeNumber_vd%d");
            // The end is tested first, so a short row is reported as missing this field.
            if (r >= rowEnd || !ParseDouble(r, v)) {
                return missing(name.c_str(), n);
            }
            params.SetParameter(XJStringA::FormatS(name.c_str(), int(n)).c_str(), v, true);
            // The three indexes are stored a second time under SA_RefracticeIndex_, so both
            // spellings carry the same value. The Abbe value has one name only.
            if (i < 3) {
                params.SetParameter(XJStringA::FormatS("SA_RefracticeIndex_%s%d", kIndexes[i], int(n)).c_str(), v,
                                    true);
            }
        }
        skip(2);
        // A description without quotes is no error: with no opening quote the text is empty, with
        // no closing one it runs to the end of the row. When r is rowEnd, strchr meets the
        // terminator and finds nothing.
        const char* open = std::strchr(r, '"');
        r = open ? open + 1 : rowEnd;
        const char* close = std::strchr(r, '"');
        params.SetParameter(XJStringA::FormatS("SA_Description%d", int(n)).c_str(),
                            XJStringA(r, int(close ? close - r : rowEnd - r)), true);
    }
    // Set only after every row was read, so a table that failed midway leaves no new count,
    // although its earlier rows are already in params.
    params.SetParameter("SA_MaterialTableCount", n, true);
    *cursor += length;
    return VerifyNoSensorError();
}

// ---------------------------------------------------------------------------
// Stored settings.

int32 SensorQNV894x::GetStoredSetupCount(XJStringA& text, double* specialTimeout)
{
    return VqStoredSetups::Count(*this, text, specialTimeout);
}

// Loads one stored setting into the sensor and provides the heading for its part of the setup
// record. The result is false for an index outside the list and for a failed load command; in the
// second case the failed command is also noted in text.
bool SensorQNV894x::LoadSetup(XJStringA& text, int32 setupIndex, XJStringA& header, bool withInterface,
                              double* specialTimeout)
{
    static const char* const kLocation = "SensorQNV894x::LoadSetup";
    std::vector<XJStringA> names;
    GetMeasSettingsList(text, names, specialTimeout);
    // The index counts from 1, so with three stored names 1 to 3 are accepted, and an empty list
    // refuses every index.
    if (setupIndex < 1 || setupIndex > int32(names.size())) {
        return false;
    }
    const XJStringA& name = names[size_t(setupIndex - 1)];
    // Only the heading gets the filtered name, since a line break in it would split the comment
    // line. It is set before the commands run, so it is there even if one of them fails.
    header.Format("\r\n# Stored Setup %s\r\n", q894aPrintable(name).c_str());
    // When requested, the interface parameters are loaded first, and a failure leaves the
    // measurement settings unloaded.
    if (withInterface && CallSensorCmdByName(kLocation, "Load_InterfaceParameters", specialTimeout) != ERR_NOERROR) {
        AddSensorSetupError(text, "Load_InterfaceParameters");
        return false;
    }
    ParamExchange load{XJStringA("Load_MeasureParameters")};
    // The sensor must get the name exactly as it listed it, control bytes included, to find the
    // setting.
    load.SetParameter("SP_SettingName", name, true);
    if (CallSensorCmdInPlace(kLocation, load, specialTimeout) != ERR_NOERROR) {
        AddSensorSetupError(text, "Load_MeasureParameters");
        return false;
    }
    return true;
}

// Puts the output selection, the frame layout and the channel information back to "nothing known".
// The slots in m_Computation and m_Statistic are not touched here.
void SensorQNV894x::ResetOutputAndSensorInfo()
{
    // The marker for an unused position has to be -1, because 0 is a valid signal number, the
    // first distance.
    for (int32& slot : m_SelectedData) {
        slot = -1;
    }
    // The selection is cleared field by field, because its std::atomic members make the struct
    // impossible to assign as a whole. A field added to OutputSelection therefore needs its own
    // reset here.
    m_Output.m_Flags.store(0);
    m_Output.m_Video.store(0);
    for (auto& queue : m_Output.oCalculation) {
        for (bool& place : queue) {
            place = false;
        }
    }
    for (auto& place : m_Output.oStatistic) {
        for (bool& kind : place) {
            kind = false;
        }
    }
    // Both limits return to 0.0, the values of a new object, so no range of a previously connected
    // sensor remains.
    for (ChannelSensorInfo& info : m_SensorInfo) {
        info.m_Range[LOWER] = 0.0;
        info.m_Range[UPPER] = 0.0;
        info.m_SensorName.Empty(true);
        info.m_SerialNumber.Empty(true);
    }
}
