/*
 * Turns a color table answer, a text of bar-separated rows, into numbered SA_ parameters. Parse
 * takes the color space from the header line, then walks the text with one Cursor and reads the
 * fields of each entry row with a second Cursor confined to that row. Fields are consumed strictly
 * left to right, so the order of the reads must match the column order. The first bad field ends
 * the parse with an error, and the parameters stored up to then stay in params.
 */
#include "Src/Sensors/Ascii/EZH5666/EZH5666ColorTable.h"

#include "Base/DriverUtil.h"
#include "Base/XJErrorCodes.h"

#include <cstring>
#include <string>

namespace EZH5666Table {

// The position in this list is the value stored as SA_LightSource, for example D50 gives 1 and F11
// gives 8, so reordering changes the results. Parse repeats the length 9 in its loop.
const char* const kLightSources[9] = {"D65", "D50", "D75", "A", "C", "E", "F4", "F7", "F11"};

// Supplies the middle part of the value names: color space 1 with k = 0 in row 3 leads to
// "SA_L*3". The range check keeps both indexes inside the table.
const char* CoordinateName(int32 colorSpace, int32 k)
{
    static const char* const kNames[2][3] = {{"X", "Y", "Z"}, {"L*", "a*", "b*"}};
    if (colorSpace < 0 || colorSpace > 1 || k < 0 || k > 2) {
        return "";
    }
    return kNames[colorSpace][k];
}

namespace {

const char* const kLocation = "SensorEZH5666::InterpretGetColorTable";

// A view of the text that never reads past its end (the answer need not be
// terminated where the table ends).
struct Cursor {
    // Held by reference, so the string must outlive the cursor; a temporary would dangle.
    const std::string& s;
    // Never exceeds s.size(), since substr throws for a start beyond the end.
    size_t at;

    bool AtEnd() const { return at >= s.size(); }
    // Moves behind the next occurrence of what; false (at the end) when none.
    bool SkipPast(const char* what)
    {
        const size_t hit = s.find(what, at);
        if (hit == std::string::npos) {
            at = s.size();
            return false;
        }
        at = hit + std::strlen(what);
        return true;
    }
    // The text up to the next occurrence of what (or the end), the cursor on it.
    std::string UpTo(const char* what)
    {
        size_t hit = s.find(what, at);
        if (hit == std::string::npos) {
            hit = s.size();
        }
        std::string part = s.substr(at, hit - at);
        at = hit;
        return part;
    }
    void SkipBlanks()
    {
        while (at < s.size() && (s[at] == ' ' || s[at] == '\t')) {
            ++at;
        }
    }
    // A number at the cursor (the line's own characters only).
    bool Int(int32& value)
    {
        SkipBlanks();
        // At most 12 characters are copied, which gives the parser a short terminated text of its
        // own.
        const std::string digits = s.substr(at, 12);
        const char* p = digits.c_str();
        const char* start = p;
        if (!ParseDecimalInt(p, value) || p == start) {
            return false;
        }
        // Advances by just what the parser consumed. A failed read leaves the cursor behind the
        // skipped blanks.
        at += size_t(p - start);
        return true;
    }
    bool Double(double& value)
    {
        SkipBlanks();
        // The field ends at the next bar or line break, so an empty column fails here instead of
        // taking the number of a later one.
        const size_t end = s.find_first_of("|\r\n", at);
        const std::string field = s.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const char* p = field.c_str();
        const char* start = p;
        if (!ParseDouble(p, value) || p == start) {
            return false;
        }
        at += size_t(p - start);
        return true;
    }
};

std::string TrimRight(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.pop_back();
    }
    return text;
}

ERR_CODE Missing(ErrorMsg& err, const XJStringA& name)
{
    return err.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
                        XJStringA::FormatS("Missing parameter %s in sensor answer", name.c_str()));
}

}  // namespace

ERR_CODE Parse(const char* text, int32 length, ParamExchange& params, ErrorMsg& err)
{
    // A null text or a length of zero or less becomes an empty string, which then fails at the
    // color space check.
    const std::string s(text ? text : "", text && length > 0 ? size_t(length) : 0);
    params.SetParameter("SA_ColorTable", XJStringA(s.c_str(), int(s.size())), true);
    Cursor c{s, 0};
    const std::string header = c.UpTo("\r\n");
    int32 space = -1;
    // L* is tested first and wins if a header holds both marks. The blanks around the marks are
    // part of the match.
    if (header.find(" L* ") != std::string::npos) {
        space = 1;
    } else if (header.find(" X ") != std::string::npos) {
        space = 0;
    } else {
        return err.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
                            XJStringA::FormatS("Value '%d' for parameter SA_ColorSpace is unknown", -1));
    }
    params.SetParameter("SA_ColorSpace", space, true);
    // The border line under the header.
    c.SkipPast("\r\n");
    c.SkipPast("\r\n");
    int32 n = 0;
    while (!c.AtEnd()) {
        const size_t lineStart = c.at;
        size_t lineEnd = s.find("\r\n", lineStart);
        if (lineEnd == std::string::npos) {
            lineEnd = s.size();
        }
        // Only lines starting with " |" are entries; borders and blank lines are passed over. The
        // length test comes first so that both characters exist.
        const bool entry = lineEnd - lineStart >= 2 && s[lineStart] == ' ' && s[lineStart + 1] == '|';
        if (!entry) {
            c.at = lineEnd;
            c.SkipPast("\r\n");
            continue;
        }
        // Counts entries, not lines, so the parameter numbers run from 1 without gaps whatever
        // position the row itself states.
        ++n;
        // Each field is read inside the entry's own line.
        const std::string line = s.substr(lineStart + 2, lineEnd - lineStart - 2);
        Cursor e{line, 0};
        const XJStringA posName = XJStringA::FormatS("SA_Pos%d", int(n));
        int32 pos = 0;
        if (!e.Int(pos)) {
            return Missing(err, posName);
        }
        params.SetParameter(posName.c_str(), pos, true);
        e.SkipPast("|");
        // Ends at a bar followed by a blank, so a bar directly followed by other text stays in the
        // name. Blanks are trimmed on the right only.
        const std::string name = TrimRight(e.UpTo("| "));
        params.SetParameter(XJStringA::FormatS("SA_ColorName%d", int(n)).c_str(), XJStringA(name.c_str()), true);
        e.SkipPast("| ");
        const XJStringA observerName = XJStringA::FormatS("SA_Observer%d", int(n));
        int32 degrees = 0;
        if (!e.Int(degrees)) {
            return Missing(err, observerName);
        }
        // Just two observer angles are accepted: 2 is stored as 0 and 10 as 1. Another angle, say
        // 5, stores -1 and ends the parse.
        if (degrees != 2 && degrees != 10) {
            params.SetParameter(observerName.c_str(), int32_t(-1), true);
            return err.SetError(
                ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
                XJStringA::FormatS("Value '%d' for parameter %s is unknown", int(degrees), observerName.c_str()));
        }
        params.SetParameter(observerName.c_str(), int32_t(degrees == 2 ? 0 : 1), true);
        e.SkipPast("deg");
        e.SkipPast("| ");
        const std::string light = e.UpTo(" ");
        const XJStringA lightName = XJStringA::FormatS("SA_LightSource%d", int(n));
        int32 source = -1;
        for (int32 i = 0; i < 9; ++i) {
            // The whole word is compared, so "F1" does not match "F11".
            if (light == kLightSources[i]) {
                source = i;
            }
        }
        params.SetParameter(lightName.c_str(), source, true);
        if (source < 0) {
            return err.SetError(ERR_UNKNOWN_SENSOR_ANSWER, "ZKSensor::InterpretNormalAnswer",
                                XJStringA::FormatS("Value '%s' for parameter '%s' is unknown at Nivora", light.c_str(),
                                                   lightName.c_str()));
        }
        for (int32 k = 0; k < 3; ++k) {
            // If a bar is missing, the cursor lands at the end of the row and the read below
            // reports the value as missing.
            e.SkipPast("|");
            const XJStringA valueName = XJStringA::FormatS("SA_%s%d", CoordinateName(space, k), int(n));
            double v = 0.0;
            if (!e.Double(v)) {
                return Missing(err, valueName);
            }
            params.SetParameter(valueName.c_str(), v, true);
        }
        e.SkipPast("|");
        const std::string spectrum = TrimRight(e.UpTo("|"));
        // An empty column gives 0 and "available" gives 1. Other text is no error, but sets no
        // SA_Spectrum parameter for this row.
        if (spectrum.empty()) {
            params.SetParameter(XJStringA::FormatS("SA_Spectrum%d", int(n)).c_str(), int32_t(0), true);
        } else if (spectrum == "available") {
            params.SetParameter(XJStringA::FormatS("SA_Spectrum%d", int(n)).c_str(), int32_t(1), true);
        }
        // Continues from the row's end however far the field cursor got. A last line without a
        // line break puts the cursor at the end, which stops the loop.
        c.at = lineEnd;
        c.SkipPast("\r\n");
    }
    // Set only after every row parsed, so a failed parse does not store a count; a table without
    // entries succeeds with 0.
    params.SetParameter("SA_ColorTableCount", n, true);
    return ERR_NOERROR;
}

}  // namespace EZH5666Table
