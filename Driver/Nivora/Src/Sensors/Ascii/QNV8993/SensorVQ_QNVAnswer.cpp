// Answers of the multi-peak command set: the value text behind the echoed
// keyword into SA_ parameters, row by row of a table; the three table
// answers (material information, material table, sensor table).
#include "Src/Sensors/Ascii/QNV8993/SensorVQ_QNV.h"
#include "Src/Sensors/Ascii/QNV8993/VQ_QNVLists.h"

#include "Base/DriverUtil.h"
#include "Src/Core/AnswerErrors.h"
#include "Src/Sensors/Ascii/VQCommandText.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

using namespace VqqLists;

const char* const kVqaLocation = "SensorVQ_QNV::InterpretGenericAnswer";

enum VqaKind : uint8 { kVqaEnd = 0, kVqaList, kVqaInt, kVqaDouble, kVqaSelect };
enum VqaSelection : uint8 { kVqaDist, kVqaThick, kVqaStat, kVqaAdd, kVqaVideo, kVqaResample };
struct VqaValue {
    VqaKind kind;
    const char* param;
    const char* const* list;
    int32 count;
    VqaSelection select;
};
struct VqaRow {
    SCmd_t index;
    int ifc;
    VqaValue values[4];
};

#define VQA_LIST(p, l)                                                                                                 \
    {                                                                                                                  \
        kVqaList, p, l, int32(sizeof l / sizeof l[0]), kVqaDist                                                        \
    }
#define VQA_INT(p)                                                                                                     \
    {                                                                                                                  \
        kVqaInt, p, nullptr, 0, kVqaDist                                                                               \
    }
#define VQA_DBL(p)                                                                                                     \
    {                                                                                                                  \
        kVqaDouble, p, nullptr, 0, kVqaDist                                                                            \
    }
#define VQA_SEL(s)                                                                                                     \
    {                                                                                                                  \
        kVqaSelect, nullptr, nullptr, 0, s                                                                             \
    }

// Get_TriggerOnEncoder and Get_Video carry the numbers of the shared table.
const VqaRow kVqaRows[] = {
    {4, 0, {VQA_LIST("SA_SyncMode", kSync)}},
    {12, 0, {VQA_DBL("SA_Temperature")}},
    {49, 0, {VQA_LIST("SA_TriggerMode", kTrigger)}},
    {164,
     0,
     {VQA_INT("SA_EncoderNumber"), VQA_DBL("SA_EncoderIncrements"), VQA_DBL("SA_EncoderMinValue"),
      VQA_DBL("SA_EncoderMaxValue")}},
    {113, 0, {VQA_LIST("SA_MeasureMode", kMeasureMode)}},
    {115, 0, {VQA_LIST("SA_ShutterMode", kShutterMode)}},
    {125, 0, {VQA_LIST("SA_MeasurePeak", kMeasurePeak)}},
    {139, 0, {VQA_INT("SA_HalfMinDist"), VQA_INT("SA_MinGap")}},
    {141, 0, {VQA_LIST("SA_RefractiveCorrection", kSwitch), VQA_INT("SA_NumberOfPeaks")}},
    {169, 0, {VQA_LIST("SA_StatisticSignal", kSignalA)}},
    {171, 0, {VQA_LIST("SA_MasterSignal", kSignalA)}},
    {177, 0, {VQA_LIST("SA_DataOutInterface", kDataOut)}},
    {179, 0, {VQA_INT("SA_Resampling"), VQA_SEL(kVqaResample)}},
    {194, 0, {VQA_SEL(kVqaDist)}},
    {195, 1, {VQA_SEL(kVqaDist)}},
    {198, 0, {VQA_SEL(kVqaThick)}},
    {199, 1, {VQA_SEL(kVqaThick)}},
    {202, 0, {VQA_SEL(kVqaStat)}},
    {203, 1, {VQA_SEL(kVqaStat)}},
    {206, 0, {VQA_SEL(kVqaAdd)}},
    {207, 1, {VQA_SEL(kVqaAdd)}},
    {209, 1, {VQA_SEL(kVqaVideo)}},
    {211, 0, {VQA_INT("SA_SplitPixel"), VQA_INT("SA_DarkCorrAverage")}},
    {226, 0, {VQA_LIST("SA_ErrorOutput1", kErrorOutput)}},
    {227, 0, {VQA_LIST("SA_ErrorOutput2", kErrorOutput)}},
    {229, 0, {VQA_LIST("SA_DataSource", kSignalB), VQA_DBL("SA_LowerLimit"), VQA_DBL("SA_UpperLimit")}},
    {241, 0, {VQA_LIST("SA_AnalogOutput", kSignalB)}},
    {243, 0, {VQA_LIST("SA_AnalogRange", kAnalogRange)}},
    {259, 0, {VQA_INT("SA_UnlinearizedMode")}},
    {266, 0, {VQA_INT("SA_RegHyst")}},
    {268, 0, {VQA_INT("SA_RegPos")}},
    {271, 0, {VQA_DBL("SA_DarkCorrThreshold")}},
};

const VqaRow* VqaFind(SCmd_t index)
{
    for (const VqaRow& r : kVqaRows) {
        if (r.index == index) {
            return &r;
        }
    }
    return nullptr;
}

List VqaSelectionList(VqaSelection s, int ifc)
{
    switch (s) {
    case kVqaDist:
        return Distances(ifc, true);
    case kVqaThick:
        return Thicknesses(ifc, true);
    case kVqaStat:
        return Statistics(ifc, true);
    case kVqaAdd:
        return Additional(ifc, true);
    case kVqaVideo:
        return Video(true);
    default:
        return Resampling(true);
    }
}

ERR_CODE VqaMissing(ErrorMsg& err, const char* location, const std::string& name)
{
    return SetMissingAnswerParamError(err, location, name.c_str());
}

// The text up to and without the next "\n" (or the end), the cursor behind it.
std::string VqaRowText(const char*& p, const char* end)
{
    const void* lf = std::memchr(p, '\n', size_t(end - p));
    const char* stop = lf ? static_cast<const char*>(lf) : end;
    std::string row(p, stop);
    p = lf ? stop + 1 : end;
    return row;
}

std::string VqaTrim(const std::string& s)
{
    size_t b = 0;
    size_t e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) {
        ++b;
    }
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) {
        --e;
    }
    return s.substr(b, e - b);
}

// Moves past count characters, never past the end of the row.
void VqaSkip(const char*& p, int count)
{
    for (int i = 0; i < count && *p; ++i) {
        ++p;
    }
}

// The text from p after skipping lines lines.
const char* VqaAfterLines(const char* p, const char* end, int lines)
{
    for (int i = 0; i < lines && p < end; ++i) {
        const void* lf = std::memchr(p, '\n', size_t(end - p));
        p = lf ? static_cast<const char*>(lf) + 1 : end;
    }
    return p;
}

bool VqaTableEnds(const char* p, const char* end)
{
    return p >= end || (end - p == 2 && p[0] == '-' && p[1] == '>');
}

// The rows of a table answer behind its header lines, trimmed and numbered
// from 1 (empty rows passed over): the whole table goes to tableName, the
// row count to countName, and cursor behind the answer. A row that returns
// an error ends the table with it.
template <class Row>
ERR_CODE VqaEachRow(const char** cursor, int32 length, int headerLines, const char* tableName, const char* countName,
                    ParamExchange& params, Row row)
{
    const char* const begin = cursor && *cursor ? *cursor : "";
    const char* const end = begin + (length > 0 ? length : 0);
    const char* p = VqaAfterLines(begin, end, headerLines);
    params.SetParameter(tableName, XJStringA(p, int(end - p)), true);
    int32 n = 0;
    while (!VqaTableEnds(p, end)) {
        const std::string text = VqaTrim(VqaRowText(p, end));
        if (text.empty()) {
            continue;
        }
        ++n;
        const ERR_CODE r = row(text, std::to_string(n));
        if (r != ERR_NOERROR) {
            return r;
        }
    }
    params.SetParameter(countName, int32_t(n), true);
    if (cursor && *cursor) {
        *cursor += length;
    }
    return ERR_NOERROR;
}

}  // namespace

ERR_CODE SensorVQ_QNV::InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex)
{
    const int32 length = cursor && *cursor ? int32(std::strlen(*cursor)) : 0;
    switch (cmdIndex) {
    case 32:
        return InterpretGetSensorTable_QNV(cursor, length, params);
    case 144:
        return InterpretGetMaterialTable(cursor, length, params);
    case 147:
        return InterpretGetMaterialInfo(cursor, length, params);
    case 9:  // Get_Video: the block comes from the data stream
        return ReadVideoSignal(params);
    default:
        break;
    }
    const VqaRow* row = VqaFind(cmdIndex);
    if (!row) {
        return SensorVQ::InterpretGenericAnswer(params, cursor, cmdIndex);
    }
    for (const VqaValue& v : row->values) {
        switch (v.kind) {
        case kVqaList:
            if (InterpretNormalAnswer(params, cursor, v.list, v.count, v.param, true) < 0) {
                SHOW_SENSOR_ERROR_TEXT("InterpretNormalAnswer");
            }
            break;
        case kVqaInt: {
            int32 value = 0;
            if (!cursor || !*cursor || !ParseDecimalInt(*cursor, value)) {
                return SetMissingAnswerParamError(m_SensorErrorMsg, kVqaLocation, v.param);
            }
            params.SetParameter(v.param, int32_t(value), true);
            break;
        }
        case kVqaDouble: {
            double value = 0.0;
            if (!cursor || !*cursor || !ParseDouble(*cursor, value)) {
                return SetMissingAnswerParamError(m_SensorErrorMsg, kVqaLocation, v.param);
            }
            params.SetParameter(v.param, value, true);
            break;
        }
        case kVqaSelect: {
            const List list = VqaSelectionList(v.select, row->ifc);
            InterpretMultiParamAnswer(params, cursor, list.entries, list.count, nullptr);
            if (v.select == kVqaAdd) {
                // "FREQ" is the older name of the measuring rate.
                const char* rate =
                    row->ifc == 0 ? "SA_OutputAdditionalMeasrate_RS422" : "SA_OutputAdditionalMeasrate_ETH";
                const char* freq =
                    row->ifc == 0 ? "SA_OutputAdditionalFrequency_RS422" : "SA_OutputAdditionalFrequency_ETH";
                ErrorMsgNoError ignored;
                int32 on = 0;
                params.ExtractParameter(rate, on, ignored, false);
                params.SetParameter(freq, int32_t(on), true);
            }
            SHOW_SENSOR_ERROR_TEXT("InterpretMultiParamAnswer");
            break;
        }
        default:
            break;
        }
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorVQ_QNV::InterpretGetMaterialInfo(const char** cursor, int32 length, ParamExchange& params)
{
    static const char* const kLocation = "SensorVQ_QNV::InterpretGetMaterialInfo";
    struct Number {
        const char* key;
        const char* name;
        const char* copy;
    };
    static const Number kNumbers[] = {
        {"Refraction index nF at 486nm", "SA_RefractiveIndex_nF", "SA_RefracticeIndex_nF"},
        {"Refraction index nd at 587nm", "SA_RefractiveIndex_nd", "SA_RefracticeIndex_nd"},
        {"Refraction index nC at 656nm", "SA_RefractiveIndex_nC", "SA_RefracticeIndex_nC"},
        {"Abbe value vd", "SA_AbbeNumber_vd", nullptr},
        {"Abbenumber vd", "SA_AbbeNumber_vd", nullptr},
    };
    const char* begin = cursor && *cursor ? *cursor : "";
    const XJStringA text(begin, length > 0 ? length : 0);
    XJStringA key;
    // A line without ":" keeps the value of the line before.
    XJStringA value;
    const char* line = nullptr;
    while (GetNextLine(text.c_str(), text.GetLength(), line)) {
        if (!SplitKeyValue(line, key, value, ":")) {
            continue;
        }
        if (key == "Name") {
            params.SetParameter("SA_MaterialName", value, true);
        } else if (key == "Description") {
            params.SetParameter("SA_Description", value, true);
        } else if (key == "Described by") {
            if (value == "nF, nd and nC") {
                params.SetParameter("SA_Described_by", int32_t(0), true);
            } else if (value == "nd and abbe value") {
                params.SetParameter("SA_Described_by", int32_t(1), true);
            }
        } else {
            for (const Number& n : kNumbers) {
                if (key != n.key) {
                    continue;
                }
                const char* q = value.c_str();
                double v = 0.0;
                if (!ParseDouble(q, v)) {
                    return SetMissingAnswerParamError(m_SensorErrorMsg, kLocation, n.name);
                }
                params.SetParameter(n.name, v, true);
                if (n.copy) {
                    VQText::CopyDoubleParameter(params, n.name, n.copy);
                }
                break;
            }
        }
    }
    if (cursor && *cursor) {
        *cursor += length;
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorVQ_QNV::InterpretGetMaterialTable(const char** cursor, int32 length, ParamExchange& params)
{
    static const char* const kLocation = "SensorVQ_QNV::InterpretGetMaterialTable";
    static const char* const kIndices[3][2] = {{"SA_RefractiveIndex_nF", "SA_RefracticeIndex_nF"},
                                               {"SA_RefractiveIndex_nd", "SA_RefracticeIndex_nd"},
                                               {"SA_RefractiveIndex_nC", "SA_RefracticeIndex_nC"}};
    const ERR_CODE r =
        VqaEachRow(cursor, length, 2, "SA_MaterialTable", "SA_MaterialTableCount", params,
                   [&](const std::string& row, const std::string& num) {
                       const char* q = row.c_str();
                       int32 position = 0;
                       if (!ParseDecimalInt(q, position)) {
                           return VqaMissing(m_SensorErrorMsg, kLocation, "SA_Pos" + num);
                       }
                       params.SetParameter(("SA_Pos" + num).c_str(), int32_t(position), true);
                       VqaSkip(q, 3);
                       const char* close = std::strstr(q, "\",");
                       params.SetParameter(("SA_MaterialName" + num).c_str(),
                                           close ? XJStringA(q, int(close - q)) : XJStringA(q), true);
                       q = close ? close + 2 : q + std::strlen(q);
                       for (const auto& index : kIndices) {
                           double v = 0.0;
                           if (!ParseDouble(q, v)) {
                               return VqaMissing(m_SensorErrorMsg, kLocation, index[0] + num);
                           }
                           params.SetParameter((index[0] + num).c_str(), v, true);
                           params.SetParameter((index[1] + num).c_str(), v, true);
                           VqaSkip(q, 2);
                       }
                       double vd = 0.0;
                       if (!ParseDouble(q, vd)) {
                           return VqaMissing(m_SensorErrorMsg, kLocation, "SA_AbbeNumber_vd" + num);
                       }
                       params.SetParameter(("SA_AbbeNumber_vd" + num).c_str(), vd, true);
                       VqaSkip(q, 2);
                       SkipToken(q, "\"");
                       params.SetParameter(("SA_Description" + num).c_str(), ExtractToken(q, "\""), true);
                       return ERR_NOERROR;
                   });
    return r != ERR_NOERROR ? r : VerifyNoSensorError();
}

ERR_CODE SensorVQ_QNV::InterpretGetSensorTable_QNV(const char** cursor, int32 length, ParamExchange& params)
{
    static const char* const kLocation = "SensorVQ_QNV::InterpretGetSensorTable";
    const ERR_CODE r = VqaEachRow(
        cursor, length, 1, "SA_SensorTable", "SA_SensorTableCount", params,
        [&](const std::string& row, const std::string& num) {
            const char* q = row.c_str();
            const char* rowEnd = q + row.size();
            int32 position = 0;
            if (!ParseDecimalInt(q, position)) {
                return VqaMissing(m_SensorErrorMsg, kLocation, "SA_Pos" + num);
            }
            params.SetParameter(("SA_Pos" + num).c_str(), int32_t(position), true);
            VqaSkip(q, 2);
            const char* comma = std::strchr(q, ',');
            params.SetParameter(("SA_Name" + num).c_str(), XJStringA(q, int((comma ? comma : rowEnd) - q)), true);
            q = comma ? comma + 1 : rowEnd;
            double range = 0.0;
            if (!ParseDouble(q, range)) {
                return VqaMissing(m_SensorErrorMsg, kLocation, "SA_Range" + num);
            }
            params.SetParameter(("SA_Range" + num).c_str(), range, true);
            comma = std::strchr(q, ',');
            params.SetParameter(("SA_Unit" + num).c_str(), XJStringA(q, int((comma ? comma : rowEnd) - q)), true);
            q = comma ? comma + 1 : rowEnd;
            SkipWhitespace(q);
            const char* crlf = std::strstr(q, "\r\n");
            params.SetParameter(("SA_Serial" + num).c_str(), XJStringA(q, int((crlf ? crlf : rowEnd) - q)), true);
            return ERR_NOERROR;
        });
    return r != ERR_NOERROR ? r : VerifyNoSensorError();
}
