// Answers of the interferometric sensors: keyword lists, flag lists with
// the statistic and calculation names among them, numbers, the table
// answers (SensorOTRTables.cpp) and the family's step after a command.
// Every other answer is the command set's (SensorVQ::InterpretGenericAnswer).
#include "Src/Sensors/Ascii/OTR/OTROutputWords.h"
#include "Src/Sensors/Ascii/OTR/SensorOTR.h"
#include "Src/Sensors/Ascii/VQModelCommand.h"
#include "Src/Sensors/Ascii/VQModelParts.h"

#include "Base/DriverUtil.h"

#include <cstring>
#include <string>

namespace {

const char* const kOtraLocation = "SensorOTR::InterpretGenericAnswer";

using VQModelText::Choice;
using VQModelText::CountOf;

// A word's position is the number stored in SA_SyncMode, and SensorOTR::ApplySensorParams accepts
// 0 to 3 for it. New words may only go at the end, and that range must then grow with the list.
const char* const kOtraSyncModes[] = {"NONE", "MASTER", "SLAVE_SYNCTRIG", "SLAVE_TRIGIN"};
// One list for all models: a model answers only the words it knows.
const char* const kOtraKeyFunctions[] = {"NONE", "MASTERSET", "MASTERRESET", "PILOTLASER", "SLED", "LED"};
// "_(INVALID)" keeps the index of a value the sensor does not report.
const char* const kOtraErrorOutputs[] = {"01ER1",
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
// The positions match the list used for Set_AnalogRange, so 4-20MA is 5 in both directions.
// Removing an (INVALID) entry would shift the ranges behind it.
const char* const kOtraAnalogRanges[] = {"NONE_(INVALID)",    "0-5V",  "0-10V", "-5-5V_(INVALID)",
                                         "-10-10V_(INVALID)", "4-20MA"};
// The seven words give 0 to 6, the range that m_TriggerMode is read with. Position 0 also has a
// meaning of its own: it selects continuous data arrival, and the other positions select triggered
// arrival.
const char* const kOtraTriggerSources[] = {"NONE",     "SYNCTRIG", "TRIGIN",  "SOFTWARE",
                                           "ENCODER1", "ENCODER2", "ENCODER3"};
const char* const kOtraPeakSort[] = {"HEIGHT", "DISTANCE"};
const char* const kOtraOffOn[] = {"OFF", "ON"};
const char* const kOtraPeakPositions[] = {"FIRST", "FIRST_LAST", "LAST"};
const char* const kOtraMeasureMethods[] = {"STANDARD", "FINE"};
// Not part of kOtraChoices, because two numbers follow the word in the chart scale answers.
const char* const kOtraChartScaleModes[] = {"MANUAL", "AUTO"};

// Answers that consist of one keyword. InterpretGenericAnswer searches this table before its own
// branches, so a command listed here does not reach a branch of the same name further down.
const Choice kOtraChoices[] = {
    VQ_CHOICE_ROW("Get_SyncMode", "SA_SyncMode", kOtraSyncModes),
    VQ_CHOICE_ROW("Get_KeyFunction1", "SA_KeyFunction1", kOtraKeyFunctions),
    VQ_CHOICE_ROW("Get_KeyFunction2", "SA_KeyFunction2", kOtraKeyFunctions),
    VQ_CHOICE_ROW("Get_ErrorOutput1", "SA_ErrorOutput1", kOtraErrorOutputs),
    VQ_CHOICE_ROW("Get_ErrorOutput2", "SA_ErrorOutput2", kOtraErrorOutputs),
    VQ_CHOICE_ROW("Get_AnalogRange", "SA_AnalogRange", kOtraAnalogRanges),
    VQ_CHOICE_ROW("Get_TriggerSource", "SA_TriggerSource", kOtraTriggerSources),
    VQ_CHOICE_ROW("Get_MeasurePeakSort", "SA_MeasurePeakSort", kOtraPeakSort),
    VQ_CHOICE_ROW("Get_PilotLaser", "SA_PilotLaser", kOtraOffOn),
    VQ_CHOICE_ROW("Get_SuperluminescentLED", "SA_SuperluminescentLED", kOtraOffOn),
    VQ_CHOICE_ROW("Get_MeasurePeakPosition", "SA_MeasurePeakPosition", kOtraPeakPositions),
    VQ_CHOICE_ROW("Get_MeasureMethod", "SA_MeasureMethod", kOtraMeasureMethods),
};
#undef OTRA_CHOICE

// Flag lists; a pair without a parameter accepts its word and sets nothing.
const MultiParamKeyword kOtraDataOut[] = {{"RS422", "SA_OutputRS422"},
                                          {"ANALOG", "SA_OutputAnalog"},
                                          {"ETHERNET", "SA_OutputEthernet"},
                                          {"ERROROUT", "SA_OutputErrorOut"},
                                          {"NONE", nullptr}};
const MultiParamKeyword kOtraResample[] = {{"RS422", "SA_ResampleRS422"},
                                           {"ANALOG", "SA_ResampleAnalog"},
                                           {"ETHERNET", "SA_ResampleEthernet"},
                                           {"NONE", nullptr}};
const MultiParamKeyword kOtraVideoHttp[] = {{"NONE", nullptr}, {"01ABS", "SA_OutputVideoAbs_Ch1_HTTP"}};
// Peak words map to one flag each. The answer may also contain other signal names; these are
// collected separately and handed to SetMasterSignalSelectParams.
const MultiParamKeyword kOtraMasterPeaks[] = {{"01PEAK01", "SA_MasterPeak1_Ch1"},
                                              {"01PEAK02", "SA_MasterPeak2_Ch1"},
                                              {"01PEAK03", "SA_MasterPeak3_Ch1"},
                                              {"01PEAK04", "SA_MasterPeak4_Ch1"},
                                              {"01PEAK05", "SA_MasterPeak5_Ch1"},
                                              {"01PEAK06", "SA_MasterPeak6_Ch1"},
                                              {"01PEAK07", "SA_MasterPeak7_Ch1"},
                                              {"01PEAK08", "SA_MasterPeak8_Ch1"},
                                              {"01PEAK09", "SA_MasterPeak9_Ch1"},
                                              {"01PEAK10", "SA_MasterPeak10_Ch1"},
                                              {"01PEAK11", "SA_MasterPeak11_Ch1"},
                                              {"01PEAK12", "SA_MasterPeak12_Ch1"},
                                              {"01PEAK13", "SA_MasterPeak13_Ch1"},
                                              {"01PEAK14", "SA_MasterPeak14_Ch1"},
                                              {"01PEAK15", "SA_MasterPeak15_Ch1"},
                                              {"01PEAK16", "SA_MasterPeak16_Ch1"},
                                              {"NONE", nullptr}};

// The output answers: the word list and the interface name.
struct OtraOutputAnswer {
    const char* command;
    // A function rather than a list, so the words are fetched only once the command has matched.
    const std::vector<OtrOutputWord>& (*words)();
    // Becomes part of the parameter names and also selects the interface whose signal lists are
    // stored.
    const char* interfaceName;
};
const OtraOutputAnswer kOtraOutputAnswers[] = {
    {"Get_OutputInfo_RS422", OtrOutputInfoWords, "RS422"}, {"Get_OutputInfo_ETH", OtrOutputInfoWords, "ETH"},
    {"Get_Output_RS422", OtrSelectionWords, "RS422"},      {"Get_Output_ETH", OtrSelectionWords, "ETH"},
    {"Get_OutputMeas_HTTP", OtrHttpMeasWords, "HTTP"},
};

// The text up to CR LF (or the end); the cursor moves behind it.
XJStringA OtraLine(const char*& cursor, bool unquote)
{
    // ExtractToken takes the cursor itself, so the caller's position moves along with the text
    // that is read.
    XJStringA line = ExtractToken(cursor, "\r\n");
    if (unquote) {
        // At most one quote is taken from each end, and each end is tested on its own: "BK7" in
        // quotes becomes BK7, and a text with just one of the two quotes loses that one.
        if (line.GetLength() > 0 && line.GetAt(0) == '"') {
            line = line.Mid(1);
        }
        // The length is tested again because the first step can empty the text: a line holding a
        // single quote character has length 0 here, and GetAt(-1) must not be reached.
        if (line.GetLength() > 0 && line.GetAt(line.GetLength() - 1) == '"') {
            line = line.Left(line.GetLength() - 1);
        }
    }
    return line;
}

// Counts occurrences that do not overlap, as the search resumes behind each hit. The part must not
// be empty, since a step of zero characters would find the same place forever. The answer "a" "b"
// "c" holds the three characters quote, blank, quote twice.
int32 OtraCountOf(const char* text, const char* part)
{
    int32 n = 0;
    const size_t length = std::strlen(part);
    for (const char* p = std::strstr(text, part); p; p = std::strstr(p + length, part)) {
        ++n;
    }
    return n;
}

}  // namespace

// Turns the command index into its name and picks the interpreter by that name: single keywords
// first, then output selections, then the special forms, and the command set for the rest. Values
// are stored as SA_ parameters in params, and errors collect in m_SensorErrorMsg, from which most
// branches derive their return value.
ERR_CODE SensorOTR::InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex)
{
    XJStringA name;
    CommandNameFromIndex(cmdIndex, name);
    // Has to come before p is bound and strlen is called, since both need a valid text. The base
    // class decides what a missing answer means.
    if (!cursor || !*cursor) {
        return SensorVQ::InterpretGenericAnswer(params, cursor, cmdIndex);
    }
    const std::string cmd(name.c_str());
    auto is = [&](const char* n) { return cmd == n; };
    // A reference to the caller's pointer, not a copy: each advance of p is at once visible to the
    // caller, which can tell how much of the answer was consumed.
    const char*& p = *cursor;
    auto missing = [&](const char* param) {
        return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kOtraLocation,
                                         XJStringA::FormatS("Missing parameter %s in sensor answer", param));
    };
    // Stores the parameter only if a number was read. On failure the error is already recorded, so
    // callers just return m_SensorErrorMsg.GetErrorCode(). Joined with ||, the first failure also
    // stops the reads after it.
    auto readInt = [&](const char* param) {
        int32 value = 0;
        if (!ParseDecimalInt(p, value)) {
            missing(param);
            return false;
        }
        params.SetParameter(param, int32_t(value), true);
        return true;
    };
    auto readDouble = [&](const char* param) {
        double value = 0.0;
        if (!ParseDouble(p, value)) {
            missing(param);
            return false;
        }
        params.SetParameter(param, value, true);
        return true;
    };
    // A called interpreter's error is logged with its call and returned.
    auto checked = [&](ERR_CODE r, const char* call) -> ERR_CODE {
        // The recorded error goes before the return code r. Callers that discard an interpreter's
        // return value pass ERR_NOERROR, so for them this test is what brings the failure to
        // light.
        if (m_SensorErrorMsg.HasError()) {
            return ShowSensorError(__FILE__, __LINE__, call);
        }
        return r != ERR_NOERROR ? r : VerifyNoSensorError();
    };
    // Measured while the cursor is still at the start of the answer, so that p += length in the
    // table branches ends on the terminating zero.
    const int32 length = int32(std::strlen(p));

    if (const Choice* c = VQModelText::FindChoice(kOtraChoices, name)) {
        return VQModelText::InterpretChoice(*this, *c, params, cursor,
                                            "InterpretNormalAnswer (paramExchange, answer, ...)");
    }
    for (const OtraOutputAnswer& o : kOtraOutputAnswers) {
        if (is(o.command)) {
            // The names are built per interface, so one word list serves both RS422 and ETH. The
            // vector of names stays in its own local for the whole block, so that any text the
            // pairs refer to lives until the answer has been interpreted.
            const std::vector<OtrOutputWord>& words = o.words();
            const std::vector<std::string> names =
                OtrOutputParamNames(words.data(), int32(words.size()), "SA", o.interfaceName);
            const std::vector<MultiParamKeyword> pairs = OtrOutputPairs(words.data(), names);
            // Receives the words that match no pair. In an output selection these are the
            // calculation and statistic names, which have no fixed keyword.
            std::vector<XJStringA> rest;
            InterpretMultiParamAnswer(params, cursor, pairs.data(), int32(pairs.size()), &rest);
            VQModel::StoreOutputSignalLists(params, rest, o.interfaceName);
            return checked(ERR_NOERROR, "InterpretMultiParamAnswer (paramExchange, answer, ...)");
        }
    }
    if (is("Get_KeyMasterSignalSelect")) {
        std::vector<XJStringA> rest;
        InterpretMultiParamAnswer(params, cursor, kOtraMasterPeaks,
                                  int32(sizeof kOtraMasterPeaks / sizeof kOtraMasterPeaks[0]), &rest);
        SetMasterSignalSelectParams(params, rest);
        return checked(ERR_NOERROR, "InterpretMultiParamAnswer (paramExchange, answer, ...)");
    }
    if (is("Get_DataOutInterface") || is("Get_ResamplingDevice") || is("Get_OutputVideo_HTTP")) {
        // This choice and the one for count must test the commands in the same order. The lists
        // have 5, 4 and 2 entries, so a list combined with another one's count would be cut short
        // or read past its end.
        const MultiParamKeyword* pairs = is("Get_DataOutInterface")   ? kOtraDataOut
                                         : is("Get_ResamplingDevice") ? kOtraResample
                                                                      : kOtraVideoHttp;
        const int32 count = is("Get_DataOutInterface")   ? int32(sizeof kOtraDataOut / sizeof kOtraDataOut[0])
                            : is("Get_ResamplingDevice") ? int32(sizeof kOtraResample / sizeof kOtraResample[0])
                                                         : int32(sizeof kOtraVideoHttp / sizeof kOtraVideoHttp[0]);
        // No list for unmatched words is passed: these three answers consist of fixed keywords
        // only.
        InterpretMultiParamAnswer(params, cursor, pairs, count, nullptr);
        return checked(ERR_NOERROR, "InterpretMultiParamAnswer (paramExchange, answer, ...)");
    }
    if (is("Get_SensorTable")) {
        // The interpreter gets the text and its length, and the cursor is then set to the end
        // here, whether or not the table could be read. The error is looked at afterwards.
        const ERR_CODE r = InterpretGetSensorTable(p, length, params);
        p += length;
        return checked(r, "InterpretGetSensorTable (answer, answerLen, paramExchange)");
    }
    if (is("Get_MaterialTable")) {
        const ERR_CODE r = InterpretGetMaterialTable(p, length, params);
        p += length;
        return checked(r, "InterpretGetMaterialTable (answer, answerLen, paramExchange)");
    }
    if (is("Get_MaterialInfo")) {
        const ERR_CODE r = InterpretGetMaterialInfo("", p, length, params);
        p += length;
        return checked(r, "InterpretGetMaterialInfo (\"\", answer, answerLen, paramExchange)");
    }
    // One or two regions. The answer "100 400" sets only SA_ROIStart and SA_ROIEnd. The answer
    // "100 200 300 400" sets these to 100 and 200, repeats them as SA_ROI1Start and SA_ROI1End,
    // and sets SA_ROI2Start to 300 and SA_ROI2End to 400.
    if (is("Get_ROI")) {
        if (!readInt("SA_ROIStart") || !readInt("SA_ROIEnd")) {
            return m_SensorErrorMsg.GetErrorCode();
        }
        // Trailing blanks must be gone before the test for more text, or they would be taken for
        // the start of a second region.
        SkipWhitespace(p);
        if (*p) {
            // The first region is stored under both pairs of names. ApplySensorParams recognises
            // two regions by the presence of SA_ROI2Start, so that parameter may be set only for a
            // four-number answer.
            params.SetParameter("SA_ROI1Start", params.ExtractParameterInt("SA_ROIStart", m_SensorErrorMsg), true);
            params.SetParameter("SA_ROI1End", params.ExtractParameterInt("SA_ROIEnd", m_SensorErrorMsg), true);
            if (!readInt("SA_ROI2Start") || !readInt("SA_ROI2End")) {
                return m_SensorErrorMsg.GetErrorCode();
            }
        }
        return VerifyNoSensorError();
    }
    if (is("Get_ActiveMaterial") || is("Get_MaterialInFront")) {
        const bool front = is("Get_MaterialInFront");
        // Only the name of Get_MaterialInFront is stripped of its quotes; the active material is
        // stored as it stands in the line.
        params.SetParameter(front ? "SA_MaterialInFront" : "SA_ActiveMaterial", OtraLine(p, front), true);
        return VerifyNoSensorError();
    }
    if (is("Get_MaterialMultiPeak")) {
        // Four gaps of quote, blank, quote mean five quoted names, the form that the command set
        // reads. The cursor has not moved yet, so the base class sees the whole answer. Thirteen
        // names have twelve gaps and continue below.
        if (OtraCountOf(p, "\" \"") == 4) {
            return SensorVQ::InterpretGenericAnswer(params, cursor, cmdIndex);
        }
        // Each layer is the text between the next two quotes, and whatever stands between the
        // names is skipped. An answer with twelve names stores layers 1 to 12 and then reports
        // SA_MaterialLayer13 as missing.
        for (int layer = 1; layer <= 13; ++layer) {
            const XJStringA param = XJStringA::FormatS("SA_MaterialLayer%d", layer);
            const char* open = std::strchr(p, '"');
            const char* close = open ? std::strchr(open + 1, '"') : nullptr;
            if (!close) {
                // The answer ends before this layer: nothing read past it.
                p += std::strlen(p);
                return missing(param.c_str());
            }
            params.SetParameter(param.c_str(), XJStringA(open + 1, int(close - open - 1)), true);
            // Continue behind the closing quote. Starting on it would take it for the opening
            // quote of the next layer, and the gaps would be read as names.
            p = close + 1;
        }
        SkipWhitespace(p);
        return VerifyNoSensorError();
    }
    if (is("Get_StatisticSignal")) {
        // Unlike the table interpreters above, this one and those for the master signal, master
        // and computation answers receive the cursor's address, so no p += length follows.
        const ERR_CODE r = InterpretGetStatisticSignal(cursor, length, params);
        return checked(r, "InterpretGetStatisticSignal (answer, answerLen, paramExchange)");
    }
    if (is("Get_MasterSignal")) {
        const ERR_CODE r = InterpretGetMasterSignal(cursor, length, params);
        return checked(r, "InterpretGetMasterSignal (answer, answerLen, paramExchange)");
    }
    if (is("Get_Master")) {
        const ERR_CODE r = InterpretGetMaster(cursor, length, params);
        return checked(r, "InterpretGetMaster (answer, answerLen, paramExchange)");
    }
    if (is("Get_Computation")) {
        const ERR_CODE r = InterpretComputation(cursor, length, params, 7);
        return checked(r, "InterpretComputation (answer, answerLen, paramExchange, 7)");
    }
    if (is("Get_AnalogOutput")) {
        const ERR_CODE r =
            InterpretSignalNameAnswer(params, cursor, "SA_AnalogOutputSignalName", "SA_AnalogOutputSignalIndex");
        return checked(r, "InterpretSignalNameAnswer (paramExchange, answer, ...)");
    }
    if (is("Get_CriticalValue")) {
        return readDouble("SA_CriticalValue") ? VerifyNoSensorError() : m_SensorErrorMsg.GetErrorCode();
    }
    if (is("Get_VideoChartScale") || is("Get_MeasChartScale")) {
        const bool video = is("Get_VideoChartScale");
        // The mode word comes first, then minimum and maximum: "MANUAL 0.5 100" gives mode 0, 0.5
        // and 100.
        InterpretNormalAnswer(params, cursor, kOtraChartScaleModes, 2,
                              video ? "SA_VideoChartScaleMode" : "SA_MeasChartScaleMode", true);
        // Stop here if the word was not recognised: the cursor may not stand before the numbers,
        // and a second error about a missing minimum would hide the cause.
        if (m_SensorErrorMsg.HasError()) {
            return checked(ERR_NOERROR, "InterpretNormalAnswer (paramExchange, answer, ...)");
        }
        if (!readDouble(video ? "SA_VideoChartMin" : "SA_MeasChartMin") ||
            !readDouble(video ? "SA_VideoChartMax" : "SA_MeasChartMax")) {
            return m_SensorErrorMsg.GetErrorCode();
        }
        return VerifyNoSensorError();
    }
    return SensorVQ::InterpretGenericAnswer(params, cursor, cmdIndex);
}

// Runs the family's follow-up to a command and then that of the command set. If a follow-up
// command fails, its error is returned at once and the base class step is skipped.
ERR_CODE SensorOTR::InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE errNumber, bool genericInit,
                                           double* specialTimeout)
{
    static const char* const kLocation = "SensorOTR::InitAfterSensorCommand";
    // Without a special time-out the log shows -1.0, so the pointer is not dereferenced when null.
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, cmdIdx= 0x%04x, errNumber= %d, genericInit= %s, specialTimeout= "
                     "%lpPtr[%.3f ms], m_AutomaticMode= %d",
                     static_cast<void*>(this), unsigned(cmdIdx), int(errNumber), BoolToText(genericInit),
                     static_cast<void*>(specialTimeout), specialTimeout ? *specialTimeout : -1.0, int(m_AutomaticMode));
    if ((m_AutomaticMode & AUTO_SETUP_NIVORA) && cmdIdx == kSetStatisticSignal) {
        // The driver's own settings follow the new statistic table and the
        // outputs it offers.
        XJStringA text;
        // Asked first, because the sensor's new statistic signals decide which outputs can be
        // offered in the next step. The same text object is then handed on to GetOutInfoActualIf.
        ERR_CODE r = CallSensorCmdGetAnswerText(kLocation, params, "Get_StatisticSignal", text, specialTimeout);
        if (r != ERR_NOERROR) {
            return ShowSensorError(__FILE__, __LINE__,
                                   "CallSensorCmdGetAnswerText (kLocation, paramExchange, \"Get_StatisticSignal\")");
        }
        r = GetOutInfoActualIf(params, &text, specialTimeout);
        if (r != ERR_NOERROR) {
            return ShowSensorError(__FILE__, __LINE__, "GetOutInfoActualIf (paramExchange, &answer, specialTimeout)");
        }
        // Appended with CR LF as separator, so entries that other steps have already put into
        // SA_AutomaticSetupNivora are kept.
        params.AppendParameter("SA_AutomaticSetupNivora", text, "\r\n");
    }
    return SensorVQ::InitAfterSensorCommand(params, cmdIdx, errNumber, genericInit, specialTimeout);
}
