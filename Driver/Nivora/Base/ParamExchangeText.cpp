// The text form of ParamExchange: parsing name=value text, printing entries
// so that the text reads back to the same values, and the log form.
#include "Base/ParamExchange.h"

#include "Base/XJFormat.h"
#include "Base/XJLogFile.h"
#include "Base/XJParamParser.h"
#include "Base/XJStringFormat.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

namespace {

// strncmp ends at the terminating zero of a name shorter than the prefix, so such a name simply
// does not match.
bool StartsWith(const XJStringA& s, const char* prefix)
{
    return std::strncmp(s.c_str(), prefix, std::strlen(prefix)) == 0;
}

// Compares the stored bytes rather than the values: 0.0 and -0.0 differ here although == calls
// them equal, and a NaN matches itself.
bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// The automatic notation where it reads back exactly; otherwise the shortest
// text that does. Finite values always carry "." or "e", so they are never
// read back as integers; "inf", "-inf", "nan" and "-nan" stay as they are.
XJStringA DoubleValueText(double v)
{
    char buf[64];
    int n = DoubleToText(v, buf, XJDoubleText_Auto, false, nullptr, 0, 0);
    if (!std::isfinite(v))
        return XJStringA(buf, n);
    if (!SameBits(XJFormat::StrToD(buf, nullptr), v)) {
        // to_chars without a format gives the shortest digits that parse back to v, but no
        // terminating zero. The buffer end is therefore passed one byte short, which leaves room
        // for the zero set below.
        const std::to_chars_result r = std::to_chars(buf, buf + sizeof(buf) - 1, v);
        n = static_cast<int>(r.ptr - buf);
        buf[n] = 0;
    }
    XJStringA text(buf, n);
    // A value printed as "5" becomes "5.0", while "1e+20" already shows that it is a double and
    // stays.
    if (text.Find('.') < 0 && text.Find('e') < 0)
        text += ".0";
    return text;
}

// Double quotes around the escaped bytes. A quote inside is written \" and a
// final backslash as \x5c: written \\ it would make the closing quote look
// escaped to the parser.
XJStringA QuotedValueText(const XJStringA& value)
{
    XJStringA escaped;
    EscapeText(escaped, value);
    const int n = escaped.GetLength();
    const bool lastIsBackslash = value.GetLength() > 0 && value[value.GetLength() - 1] == '\\';
    const int body = lastIsBackslash ? n - 2 : n;
    std::string out;
    out.reserve(static_cast<size_t>(n) + 8);
    out += '"';
    for (int i = 0; i < body; ++i) {
        const char c = escaped.c_str()[i];
        if (c == '"')
            out += "\\\"";
        else
            out += c;
    }
    if (lastIsBackslash)
        out += "\\x5c";
    out += '"';
    return XJStringA(out.data(), static_cast<int>(out.size()));
}

// The text GetParametersAsText writes for a pointer: "0x" and 16 hex digits.
bool IsPointerText(const XJStringA& s)
{
    // The length test comes first, so that the fixed indexes here and in the loop stay inside the
    // string.
    if (s.GetLength() != 18 || s[0] != '0' || s[1] != 'x')
        return false;
    for (int i = 2; i < 18; ++i) {
        const char c = s[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// The order must match the wanted array in GetParametersAsText, which is indexed with these
// values. Never picks its last element, which is constantly false.
enum Group { Others, Command, CmdStr, CompleteAnswer, CP, IP, SP, CA, IA, SA, Never };

// Whole names are tested before the prefixes, because SP_CmdStr and SA_CompleteAnswer also begin
// with "SP_" and "SA_" but have switches of their own.
Group GroupOf(const XJStringA& name)
{
    if (name == "S_Command")
        return Command;
    if (name == "SP_CmdStr")
        return CmdStr;
    if (name == "SA_CompleteAnswer")
        return CompleteAnswer;
    static const struct {
        const char* prefix;
        Group group;
    } prefixes[] = {{"CP_", CP}, {"IP_", IP}, {"SP_", SP},    {"CA_", CA},
                    {"IA_", IA}, {"SA_", SA}, {"XP_", Never}, {"XA_", Never}};
    for (const auto& p : prefixes) {
        if (StartsWith(name, p.prefix))
            return p.group;
    }
    return Others;
}

}  // namespace

// Hides the values of "XP_" names alone. FormatParametersForLog asks IsHiddenInLog before it calls
// this, which keeps "XA_" and password values out of the log.
XJStringA ParamExchange::Entry::ToText(bool withUsedMark) const
{
    XJStringA text(m_Name);
    if (StartsWith(m_Name, "XP_")) {
        text += " (hidden)";
        return text;
    }
    text += "=";
    switch (m_Type) {
    case INT32:
        text.FormatAppend("%d", GetInt());
        break;
    case PTR:
        text.FormatAppend("0x%p", reinterpret_cast<void*>(GetPtr()));
        break;
    case DOUBLE:
        text += DoubleValueText(GetDouble());
        break;
    case STRING:
        text += QuotedValueText(m_StringValue);
        break;
    default:
        break;
    }
    if (withUsedMark)
        text += m_Used ? " (used)" : " (unused)";
    return text;
}

bool ParamExchange::IsHiddenInLog(const char* name)
{
    if (!name)
        return false;
    // The two prefixes count at the start of the name, "password" at any place in it.
    return std::strncmp(name, "XP_", 3) == 0 || std::strncmp(name, "XA_", 3) == 0 ||
           XJStrStrIA(name, "password") != nullptr;
}

bool ParamExchange::SetParameters(const char* text, ErrorMsg& error, bool overwrite)
{
    static const char* const location = "ParamExchange::SetParameters";
    XJParamParser parser(true, false, nullptr, " \t\r\n", "=", "#");
    parser.Parse(text);
    if (!parser.GetErrorText().IsEmpty()) {
        error.SetError(ERR_WRONG_PARAMETER, location, parser.GetErrorText());
        return false;
    }
    // One look-up table for the whole text (the first entry of each name, as
    // FindParameter finds it), so that n parameters take linear time rather
    // than a search of the container each.
    std::unordered_map<std::string, size_t> index;
    index.reserve(m_Entries.size() + size_t(parser.GetParameterCount()));
    // emplace leaves an existing key alone, so of several entries with one name the first stays in
    // the table.
    for (size_t i = 0; i < m_Entries.size(); ++i)
        index.emplace(std::string(m_Entries[i].m_Name.c_str()), i);
    // Gives the entry to fill, or null when the name exists and overwrite is off. Names added by
    // this text count as existing: if the parser delivers a=1 and then a=2, a new a ends as 2 with
    // overwrite and as 1 without.
    auto entryFor = [&](const char* name, int32 type) -> Entry* {
        const auto found = index.find(name);
        if (found != index.end())
            return overwrite ? &m_Entries[found->second] : nullptr;
        // The size before appending is the index the new entry gets, so this must come before
        // AppendEntry. The table holds indexes and not pointers, since the vector may move its
        // entries when it grows.
        index.emplace(name, m_Entries.size());
        return &AppendEntry(name, type);
    };

    bool ok = true;
    const int count = parser.GetParameterCount();
    for (int i = 0; i < count; ++i) {
        const char* name = parser.GetParameterName(i).c_str();
        Entry* e = nullptr;
        switch (parser.GetParameterType(i)) {
        case XJParamParser::TypeInt:
            if ((e = entryFor(name, INT32))) {
                // An overwritten entry may have had another type, so the type is set along with
                // the value.
                e->m_Type = INT32;
                e->SetInt(parser.GetParameterInt(i));
            }
            break;
        case XJParamParser::TypeDouble:
            // Pointer text reaches this case too and is told apart by its shape. It is read again
            // as a 64-bit integer, because a double holds only 53 significant bits and would lose
            // the low digits of a large address.
            if (IsPointerText(parser.GetParameterString(i))) {
                if ((e = entryFor(name, PTR))) {
                    e->m_Type = PTR;
                    e->SetPtr(static_cast<ptr_t>(parser.GetParameterString(i).strtoull(nullptr, 16)));
                }
            } else if ((e = entryFor(name, DOUBLE))) {
                e->m_Type = DOUBLE;
                e->SetDouble(parser.GetParameterDouble(i));
            }
            break;
        case XJParamParser::TypeString:
            if ((e = entryFor(name, STRING))) {
                const XJStringA& value = parser.GetParameterString(i);
                e->m_Type = STRING;
                // The length is passed so that zeros inside the value survive.
                e->m_StringValue.Assign(value.c_str(), value.GetLength());
            }
            break;
        default: {
            XJStringA message;
            message.Format("Parameter '%s' could not be parsed!", name);
            error.SetError(ERR_WRONG_PARAMETER, location, message);
            // The loop goes on with the remaining parameters; those already set stay set.
            ok = false;
            break;
        }
        }
    }
    return ok;
}

void ParamExchange::GetParametersAsText(XJStringA& out, bool others, bool command, bool cmdStr, bool completeAnswer,
                                        bool cp, bool ip, bool sp, bool ca, bool ia, bool sa) const
{
    out.Empty(true);
    const bool wanted[] = {others, command, cmdStr, completeAnswer, cp, ip, sp, ca, ia, sa, false};
    std::string text;
    for (const Entry& e : m_Entries) {
        if (!wanted[GroupOf(e.m_Name)])
            continue;
        const XJStringA one = e.ToText(false);
        text.append(one.c_str(), static_cast<size_t>(one.GetLength()));
        text += ' ';
    }
    // Removes the last separator. A string value ends with its closing quote, so blanks inside it
    // are not touched.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    out.Assign(text.data(), static_cast<int>(text.size()));
}

void ParamExchange::FormatParametersForLog(XJStringA& out) const
{
    // Begins with what out already holds and appends to it, whereas GetParametersAsText empties
    // out first.
    std::string text(out.c_str(), static_cast<size_t>(out.GetLength()));
    for (const Entry& e : m_Entries) {
        if (!text.empty())
            text += ", ";
        const XJStringA one = IsHiddenInLog(e.m_Name.c_str()) ? e.m_Name + " (hidden)" : e.ToText(true);
        text.append(one.c_str(), static_cast<size_t>(one.GetLength()));
    }
    out.Assign(text.data(), static_cast<int>(text.size()));
}

void ParamExchange::LogParameters(XJLogFileList* logFiles)
{
    // Tested before the text is built, so that a disabled Trace level costs no formatting.
    if (!logFiles || !logFiles->IsLogging(0, XJLOG_TRACE))
        return;
    ErrorMsgNoError ignored;
    if (ExtractParameterBool("CP_HideAtLogging", false, ignored))
        return;
    XJStringA text;
    FormatParametersForLog(text);
    if (!text.IsEmpty())
        logFiles->Log(0, XJLOG_TRACE, "ParamExchange::LogParameters", "Parameters: %s", text.c_str());
}
