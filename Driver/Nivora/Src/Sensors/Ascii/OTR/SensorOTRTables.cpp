// The three table answers of the interferometric sensors: the material
// table, the information on one material and the table of sensor heads.
// Each line is read on its own copy, so a short or damaged line never makes
// a parser read into the next line or past the answer: a number that is
// not there is reported missing, a text field runs to the line's end.
#include "Src/Sensors/Ascii/OTR/SensorOTR.h"

#include "Base/DriverUtil.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The lines of a body; LF ends a line, a CR before it is dropped.
std::vector<std::string> OtrtLines(const std::string& body)
{
    // A body that ends in LF yields no extra empty line: "a\r\nb\r\n" gives "a" and "b", while an
    // empty line in the middle is kept as an empty string for the callers to skip. A last line
    // without LF is taken as well.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < body.size()) {
        size_t end = body.find('\n', start);
        if (end == std::string::npos) {
            end = body.size();
        }
        size_t stop = end;
        // The test for stop > start keeps an empty line from looking at the character before it,
        // which belongs to the previous line or, at start 0, lies outside the body.
        if (stop > start && body[stop - 1] == '\r') {
            --stop;
        }
        lines.push_back(body.substr(start, stop - start));
        // For an unterminated last line end equals body.size(), so start lands one past it and the
        // loop ends.
        start = end + 1;
    }
    return lines;
}

// Removes blanks, tabs, CR and LF at both ends. Text made up of nothing else returns early as an
// empty string, because substr would throw when given npos as its start.
std::string OtrtTrim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return std::string();
    }
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The text from the second line on, and whether there is such a line.
std::string OtrtBody(const std::string& all)
{
    // An answer without any LF has no body, so the table parsers then find no rows and report a
    // count of 0.
    const size_t lineEnd = all.find('\n');
    return lineEnd == std::string::npos ? std::string() : all.substr(lineEnd + 1);
}

XJStringA OtrtText(const char* from, const char* to)
{
    return XJStringA(from, int(to - from));
}

// A cursor within one line: moves never leave it.
struct OtrtLine {
    // The cursor points into the caller's string and owns nothing, so that string must outlive it
    // and stay unchanged while it is in use. A start beyond the line is pulled back to its end,
    // which leaves an empty rest instead of a pointer outside the text.
    explicit OtrtLine(const std::string& line, size_t start = 0)
        : p(line.c_str() + (start < line.size() ? start : line.size())), end(line.c_str() + line.size())
    {
    }
    void Skip(int count)
    {
        for (int i = 0; i < count && p < end; ++i) {
            ++p;
        }
    }
    void SkipBlanks()
    {
        while (p < end && (*p == ' ' || *p == '\t')) {
            ++p;
        }
    }
    // The text up to delimiter (or the line's end); the cursor moves past it.
    XJStringA Until(const char* delimiter)
    {
        // The search cannot run into other memory because c_str() puts a zero at end. Without a
        // hit the rest of the line is returned and the cursor stays at end, so each later Until on
        // this line gives empty text and no error.
        const char* hit = std::strstr(p, delimiter);
        const char* stop = hit ? hit : end;
        XJStringA text = OtrtText(p, stop);
        p = hit ? hit + std::strlen(delimiter) : end;
        return text;
    }
    const char* p;
    const char* end;
};

}  // namespace

// Reads rows of a quoted name, one or three numbers and a quoted description into parameters
// numbered from 1. Rows before a damaged one stay set in params, but the count is written after
// the loop and is therefore not set here when a number is missing.
ERR_CODE SensorOTR::InterpretGetMaterialTable(const char* text, int32 length, ParamExchange& params)
{
    static const char* const kLocation = "SensorOTR::InterpretGetMaterialTable";
    const std::string all(text ? text : "", text ? size_t(length) : 0);
    // The search covers the whole answer, heading included, and must come before the heading is
    // cut off. It fixes the number of columns for all rows: phase index, group index and phase
    // shift, or the group index alone.
    const bool phases = all.find("Phase_Index") != std::string::npos;
    const std::string body = OtrtBody(all);
    // The raw table goes out before any row is read, so it is available even when a row fails.
    params.SetParameter("SA_MaterialTable", XJStringA(body.data(), int(body.size())), true);
    auto missing = [&](const char* base, int32 n) {
        return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
                                         XJStringA::FormatS("Missing parameter %s%d in sensor answer", base, int(n)));
    };
    int32 n = 0;
    for (const std::string& raw : OtrtLines(body)) {
        const std::string line = OtrtTrim(raw);
        if (line.empty()) {
            continue;
        }
        // The sensor's prompt ends the table; whatever follows it is ignored.
        if (line == "->") {
            break;
        }
        // Counted before the row is read, so a message names the row that failed: a bad group
        // index in the third row reports SA_GroupIndex3. Blank lines were skipped above and take
        // no number.
        ++n;
        // Behind the opening double quote of the name.
        OtrtLine c(line, 1);
        // The delimiter is the quote together with the comma, so a name may contain a comma of its
        // own: from "N-BK7, fine", the text up to the closing quote is taken whole.
        params.SetParameter(XJStringA::FormatS("SA_MaterialName%d", int(n)).c_str(), c.Until("\","), true);
        // Reads one number at the cursor, stores it under the base name plus the row number and
        // steps over the two separator characters behind it. On failure nothing is stored and the
        // caller returns the error.
        auto number = [&](const char* base) {
            double value = 0.0;
            if (!ParseDouble(c.p, value)) {
                return false;
            }
            params.SetParameter(XJStringA::FormatS("%s%d", base, int(n)).c_str(), value, true);
            c.Skip(2);
            return true;
        };
        // These three reads follow the column order of the row; since they share one cursor,
        // swapping them would store the values under the wrong names.
        if (phases && !number("SA_PhaseIndex")) {
            return missing("SA_PhaseIndex", n);
        }
        if (!number("SA_GroupIndex")) {
            return missing("SA_GroupIndex", n);
        }
        if (phases && !number("SA_PhaseShift")) {
            return missing("SA_PhaseShift", n);
        }
        // With , "Glass" behind the last number, number() has already passed the comma and the
        // blank, this call passes the opening quote and the next one returns Glass. A row without
        // a description gets an empty one, not an error.
        c.Until("\"");
        params.SetParameter(XJStringA::FormatS("SA_Description%d", int(n)).c_str(), c.Until("\""), true);
    }
    params.SetParameter("SA_MaterialTableCount", n, true);
    return VerifyNoSensorError();
}

// Reads "key: value" lines in whatever order they come. A key that is not in the list is skipped
// and an absent one is no error; what fails is a known numeric key without a readable number. The
// suffix is appended to each parameter name, so "2" gives SA_MaterialName2, and null counts as no
// suffix.
ERR_CODE SensorOTR::InterpretGetMaterialInfo(const char* suffix, const char* text, int32 length, ParamExchange& params)
{
    static const char* const kLocation = "SensorOTR::InterpretGetMaterialInfo";
    const std::string sfx(suffix ? suffix : "");
    const std::string all(text ? text : "", text ? size_t(length) : 0);
    struct Key {
        const char* key;
        const char* param;
        bool number;
    };
    static const Key kKeys[] = {
        {"Material", "SA_MaterialName", false}, {"Description", "SA_Description", false},
        {"Group_Index", "SA_GroupIndex", true}, {"Phase_Index", "SA_PhaseIndex", true},
        {"Phase_Shift", "SA_PhaseShift", true},
    };
    // Unlike the two tables, this answer has no heading to drop, so the first line is examined
    // too.
    for (const std::string& line : OtrtLines(all)) {
        // The split is at the first colon, so a value may contain further ones. A line without a
        // colon is all key with an empty value: "Description" then stores empty text,
        // "Group_Index" ends in the error below.
        const size_t colon = line.find(':');
        const std::string key = OtrtTrim(line.substr(0, colon));
        if (key.empty()) {
            continue;
        }
        std::string value = colon == std::string::npos ? std::string() : OtrtTrim(line.substr(colon + 1));
        if (!value.empty() && value.front() == '"') {
            value.erase(0, 1);
        }
        // Checked for emptiness again, since a value that is a single quote has just been emptied
        // and back() must not be called on an empty string.
        if (!value.empty() && value.back() == '"') {
            value.pop_back();
        }
        for (const Key& k : kKeys) {
            if (key != k.key) {
                continue;
            }
            const std::string param = std::string(k.param) + sfx;
            if (!k.number) {
                params.SetParameter(param.c_str(), XJStringA(value.data(), int(value.size())), true);
                break;
            }
            const char* p = value.c_str();
            double number = 0.0;
            if (!ParseDouble(p, number)) {
                return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
                                                 XJStringA("Missing parameter ") + param.c_str() + " in sensor answer");
            }
            params.SetParameter(param.c_str(), number, true);
            break;
        }
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorOTR::InterpretGetSensorTable(const char* text, int32 length, ParamExchange& params)
{
    static const char* const kLocation = "SensorOTR::InterpretGetSensorTable";
    const std::string all(text ? text : "", text ? size_t(length) : 0);
    // A first line shorter than seven characters simply compares unequal. The heading decides for
    // all rows whether they start with a channel number.
    const bool channelColumn = all.compare(0, 7, "Channel") == 0;
    const std::string body = OtrtBody(all);
    params.SetParameter("SA_SensorTable", XJStringA(body.data(), int(body.size())), true);
    auto missing = [&](const char* base, int32 n) {
        return m_SensorErrorMsg.SetError(ERR_UNKNOWN_SENSOR_ANSWER, kLocation,
                                         XJStringA::FormatS("Missing parameter %s%d in sensor answer", base, int(n)));
    };
    auto name = [](const char* base, int32 n) { return XJStringA::FormatS("%s%d", base, int(n)); };
    int32 n = 0;
    for (const std::string& raw : OtrtLines(body)) {
        // Just the leading blanks go here; trailing ones stay on the line, which is why the prompt
        // test below trims once more.
        const size_t first = raw.find_first_not_of(" \t");
        const std::string line = first == std::string::npos ? std::string() : raw.substr(first);
        if (line.empty()) {
            continue;
        }
        if (OtrtTrim(line) == "->") {
            break;
        }
        ++n;
        OtrtLine c(line);
        // Without a channel column this 1 is stored as the channel of each row. The variable is
        // reused for the position afterwards.
        int32 value = 1;
        if (channelColumn) {
            if (!ParseDecimalInt(c.p, value)) {
                return missing("SA_Channel", n);
            }
            c.Skip(2);
        }
        params.SetParameter(name("SA_Channel", n).c_str(), value, true);
        if (!ParseDecimalInt(c.p, value)) {
            return missing("SA_Pos", n);
        }
        c.Skip(2);
        c.SkipBlanks();
        params.SetParameter(name("SA_Pos", n).c_str(), value, true);
        XJStringA head;
        // A quoted head name may contain commas; after its closing quote, the second Until drops
        // everything up to the separating comma. An unquoted name ends at the first comma.
        if (c.p < c.end && *c.p == '"') {
            c.Skip(1);
            head = c.Until("\"");
            c.Until(",");
        } else {
            head = c.Until(",");
        }
        params.SetParameter(name("SA_Name", n).c_str(), head, true);
        double range = 0.0;
        if (!ParseDouble(c.p, range)) {
            return missing("SA_Range", n);
        }
        // Passes the one character between number and unit. From 3.5 mm, 1234, X the row gets
        // range 3.5, unit mm, serial 1234 and type X. Fields missing at the end of the row become
        // empty texts; channel, position and range are the ones that raise an error.
        c.Skip(1);
        params.SetParameter(name("SA_Range", n).c_str(), range, true);
        params.SetParameter(name("SA_Unit", n).c_str(), c.Until(","), true);
        c.SkipBlanks();
        params.SetParameter(name("SA_Serial", n).c_str(), c.Until(","), true);
        c.SkipBlanks();
        // The last field takes the rest of the line, further commas and trailing blanks included.
        params.SetParameter(name("SA_SensorType", n).c_str(), OtrtText(c.p, c.end), true);
    }
    params.SetParameter("SA_SensorTableCount", n, true);
    return VerifyNoSensorError();
}
