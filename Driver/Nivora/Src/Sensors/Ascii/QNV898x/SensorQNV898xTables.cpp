// The material table and material information answers of the QNV898x
// family, and the stored measurement settings the setup writer reads.
#include "Src/Sensors/Ascii/QNV898x/SensorQNV898x.h"
#include "Src/Sensors/Ascii/VQStoredSetups.h"

#include "Base/DriverUtil.h"

#include <cstring>

namespace {

const char* const kQ898tTableLocation = "SensorQNV898x::InterpretGetMaterialTable";
const char* const kQ898tInfoLocation = "SensorQNV898x::InterpretGetMaterialInfo";

// Moves the cursor by count characters, never past the end of the line.
void Q898tSkip(const char*& p, int32 count)
{
    for (int32 i = 0; i < count && *p; ++i) {
        ++p;
    }
}

// A number of a material information line and the parameter it sets.
struct Q898tInfoNumber {
    const char* key;
    const char* param;
};
const Q898tInfoNumber kQ898tInfoNumbers[] = {
    {"Refraction index nF at 486nm", "SA_RefractiveIndex_nF%s"},
    {"Refraction index nd at 587nm", "SA_RefractiveIndex_nd%s"},
    {"Refraction index nC at 656nm", "SA_RefractiveIndex_nC%s"},
    {"Abbe value vd", "SA_AbbeNumber_vd%s"},
    {"Abbenumber vd", "SA_AbbeNumber_vd%s"},
};

// The three refractive indices of a table line, each under two names.
struct Q898tTableIndex {
    const char* name;
    const char* second;
};
const Q898tTableIndex kQ898tTableIndices[] = {
    {"SA_RefractiveIndex_nF%d", "SA_RefracticeIndex_nF%d"},
    {"SA_RefractiveIndex_nd%d", "SA_RefracticeIndex_nd%d"},
    {"SA_RefractiveIndex_nC%d", "SA_RefracticeIndex_nC%d"},
    {"SA_AbbeNumber_vd%d", nullptr},
};

}  // namespace

ERR_CODE SensorQNV898x::InterpretGetMaterialTable(const char** cursor, int32 length, ParamExchange& params)
{
    const char* const begin = cursor && *cursor ? *cursor : "";
    const char* const end = begin + (length > 0 ? length : 0);
    // The two heading lines.
    const char* p = begin;
    for (int heading = 0; heading < 2 && p < end; ++heading) {
        const void* lf = std::memchr(p, '\n', size_t(end - p));
        p = lf ? static_cast<const char*>(lf) + 1 : end;
    }
    params.SetParameter("SA_MaterialTable", XJStringA(p, int(end - p)), true);

    int32 n = 0;
    while (p < end && *p && !(end - p >= 2 && p[0] == '-' && p[1] == '>')) {
        const void* lf = std::memchr(p, '\n', size_t(end - p));
        const char* lineEnd = lf ? static_cast<const char*>(lf) : end;
        XJStringA line(p, int(lineEnd - p));
        p = lf ? lineEnd + 1 : end;
        line.TrimLeft();
        line.TrimRight(true);
        if (line.IsEmpty()) {
            continue;
        }
        ++n;
        const char* q = line.c_str();
        int32 position = 0;
        if (!ParseDecimalInt(q, position)) {
            return MissingAnswerParameter(kQ898tTableLocation, XJStringA::FormatS("SA_Pos%d", int(n)).c_str());
        }
        params.SetParameter(XJStringA::FormatS("SA_Pos%d", int(n)).c_str(), int32_t(position), true);
        Q898tSkip(q, 3);
        // The name ends at a double quote followed by a comma.
        const char* close = std::strstr(q, "\",");
        const XJStringA material = close ? XJStringA(q, int(close - q)) : XJStringA(q);
        params.SetParameter(XJStringA::FormatS("SA_MaterialName%d", int(n)).c_str(), material, true);
        q = close ? close + 2 : q + std::strlen(q);
        for (const Q898tTableIndex& index : kQ898tTableIndices) {
            double value = 0.0;
            const XJStringA name = XJStringA::FormatS(index.name, int(n));
            if (!ParseDouble(q, value)) {
                return MissingAnswerParameter(kQ898tTableLocation, name.c_str());
            }
            params.SetParameter(name.c_str(), value, true);
            if (index.second) {
                params.SetParameter(XJStringA::FormatS(index.second, int(n)).c_str(), value, true);
            }
            Q898tSkip(q, 2);
        }
        SkipToken(q, "\"");
        params.SetParameter(XJStringA::FormatS("SA_Description%d", int(n)).c_str(), ExtractToken(q, "\""), true);
    }
    params.SetParameter("SA_MaterialTableCount", n, true);
    if (cursor && *cursor) {
        *cursor += length;
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorQNV898x::InterpretGetMaterialInfo(const char* suffix, const char** cursor, int32 length,
                                                 ParamExchange& params)
{
    const char* const begin = cursor && *cursor ? *cursor : "";
    const XJStringA text(begin, length > 0 ? length : 0);
    for (const XJStringA& line : SplitLines(text.c_str())) {
        XJStringA key;
        XJStringA value;
        if (!SplitKeyValue(line.c_str(), key, value, ":")) {
            continue;
        }
        if (key == "Name") {
            params.SetParameter(XJStringA::FormatS("SA_MaterialName%s", suffix).c_str(), value, true);
            continue;
        }
        if (key == "Description") {
            params.SetParameter(XJStringA::FormatS("SA_Description%s", suffix).c_str(), value, true);
            continue;
        }
        if (key == "Described by") {
            const XJStringA name = XJStringA::FormatS("SA_Described_by%s", suffix);
            if (value == "nF, nd and nC") {
                params.SetParameter(name.c_str(), int32_t(0), true);
            } else if (value == "nd and abbe value") {
                params.SetParameter(name.c_str(), int32_t(1), true);
            }
            continue;
        }
        for (const Q898tInfoNumber& number : kQ898tInfoNumbers) {
            if (key != number.key) {
                continue;
            }
            const XJStringA name = XJStringA::FormatS(number.param, suffix);
            const char* q = value.c_str();
            double v = 0.0;
            if (!ParseDouble(q, v)) {
                return MissingAnswerParameter(kQ898tInfoLocation, name.c_str());
            }
            params.SetParameter(name.c_str(), v, true);
            break;
        }
    }
    if (cursor && *cursor) {
        *cursor += length;
    }
    return VerifyNoSensorError();
}

// ---------------------------------------------------------------------------
// Stored measurement settings.

int32 SensorQNV898x::GetStoredSetupCount(XJStringA& text, double* specialTimeout)
{
    return VqStoredSetups::Count(*this, text, specialTimeout);
}

bool SensorQNV898x::LoadSetup(XJStringA& text, int32 setupIndex, XJStringA& header, bool withInterface,
                              double* specialTimeout)
{
    return VqStoredSetups::Load(*this, "SensorQNV898x::LoadSetup", text, setupIndex, header, withInterface,
                                specialTimeout);
}
