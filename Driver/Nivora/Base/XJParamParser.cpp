#include "Base/XJParamParser.h"

#include "Base/XJFormat.h"
#include "Base/XJStringFormat.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Result of matching a list: the position behind the match, -1 for the end
// of the text, or NoMatch.
constexpr int NoMatch = -2;

const XJStringA& EmptyString()
{
    static const XJStringA empty;
    return empty;
}

int32 StrToL32(const char* text, char** end)
{
    const long long v = XJFormat::StrToLL(text, end, 10);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32>(v);
}

void AppendByte(std::string& out, unsigned char c)
{
    out += static_cast<char>(c);
}

bool IsHexDigit(unsigned char c, int& v)
{
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    else
        return false;
    return true;
}

}  // namespace

struct XJParamParser::Impl {
    bool escapes = true;
    bool decimalComma = false;
    std::vector<XJStringA> prefixes;
    std::vector<XJStringA> separators;
    std::vector<XJStringA> delimiters;
    std::vector<XJStringA> comments;
    XJStringA text;
    XJStringA error;
    int64 current = 0;
    std::vector<Item> items;
    std::vector<Section> sections;

    int Length() const { return text.GetLength(); }

    int Match(const std::vector<XJStringA>& list, int p) const
    {
        const int len = Length();
        if (p < 0 || p > len)
            return NoMatch;
        if (p == len)
            return -1;
        const char* at = text.c_str() + p;
        for (const XJStringA& e : list) {
            const int n = e.GetLength();
            if (n <= len - p && *at == *e.c_str() && std::memcmp(at, e.c_str(), static_cast<size_t>(n)) == 0)
                return p + n;
        }
        return NoMatch;
    }

    // A separator entry ends exactly at p.
    bool SeparatorEndsAt(int p) const
    {
        for (const XJStringA& e : separators) {
            const int n = e.GetLength();
            if (n <= p && std::memcmp(text.c_str() + p - n, e.c_str(), static_cast<size_t>(n)) == 0)
                return true;
        }
        return false;
    }

    int PrefixEndingAt(int p) const
    {
        for (const XJStringA& e : prefixes) {
            const int n = e.GetLength();
            if (n <= p && std::memcmp(text.c_str() + p - n, e.c_str(), static_cast<size_t>(n)) == 0)
                return n;
        }
        return 0;
    }

    static bool ContainsAny(const XJStringA& s, const std::vector<XJStringA>& list)
    {
        for (const XJStringA& e : list) {
            if (s.Find(e) >= 0)
                return true;
        }
        return false;
    }

    XJStringA FirstSeparator() const { return separators.empty() ? XJStringA() : separators.front(); }

    void ClearParse()
    {
        items.clear();
        sections.clear();
        sections.emplace_back();
        current = 0;
        error.Empty();
    }

    void Shift(int from, int delta)
    {
        auto move = [from, delta](int32& p) {
            if (p >= from)
                p += delta;
        };
        for (Item& it : items) {
            move(it.nameStart);
            move(it.nameEnd);
            move(it.valueStart);
            move(it.valueEnd);
        }
        for (size_t i = 1; i < sections.size(); ++i) {
            move(sections[i].nameStart);
            move(sections[i].nameEnd);
        }
    }

    void InsertText(int pos, const XJStringA& s)
    {
        if (s.IsEmpty())
            return;
        text = text.Left(pos) + s + text.Mid(pos);
        Shift(pos, s.GetLength());
    }

    void EraseText(int pos, int count)
    {
        if (count <= 0)
            return;
        text.Delete(pos, count);
        Shift(pos + count, -count);
    }

    enum ValueKind { NoValueStart, EmptyValue, HasStart };

    // 1 found, 0 none left, -1 error.
    int FindNextName(int& pos, int& nameStart, int& nameEnd, ValueKind& kind, int& valueStart)
    {
        const int len = Length();
        for (;;) {
            int s;
            while ((s = Match(separators, pos)) != NoMatch)
                pos = s;
            const int c = Match(comments, pos);
            if (c != NoMatch && pos < len) {
                pos = c < 0 ? len : c;
                while (pos < len && text[pos] != '\r' && text[pos] != '\n')
                    ++pos;
                continue;
            }
            if (pos >= 0 && pos < len && text[pos] == '[') {
                int q = pos + 1;
                while (q < len && text[q] != ']' && text[q] != '\r' && text[q] != '\n')
                    ++q;
                if (q >= len || text[q] != ']') {
                    const int stop = q < len ? q : len - 1;
                    error.Format("Section end character is missing at section %s...",
                                 text.Mid(pos, stop - pos + 1).c_str());
                    return -1;
                }
                Section sec;
                sec.nameStart = pos + 1;
                sec.nameEnd = q - 1;
                sec.name = text.Mid(pos + 1, q - pos - 1);
                sections.push_back(sec);
                current = static_cast<int64>(sections.size() - 1);
                pos = q + 1;
                continue;
            }
            break;
        }
        if (pos >= 0 && pos < len && !prefixes.empty()) {
            const int p = Match(prefixes, pos);
            if (p == NoMatch) {
                error = "Parameter prefix character is missing!";
                return -1;
            }
            pos = p < 0 ? len : p;
        }
        if (pos < 0 || pos >= len)
            return 0;

        nameStart = pos;
        for (int q = pos;; ++q) {
            const int d = Match(delimiters, q);
            if (d != NoMatch) {
                nameEnd = q - 1;
                if (q >= len) {
                    kind = NoValueStart;
                } else if (Match(separators, d < 0 ? len : d) != NoMatch) {
                    kind = EmptyValue;
                } else {
                    kind = HasStart;
                    valueStart = d;
                }
                return 1;
            }
            if (Match(separators, q) != NoMatch) {
                nameEnd = q - 1;
                kind = HasStart;
                valueStart = q;
                return 1;
            }
        }
    }

    bool ReadValue(int nameEnd, ValueKind kind, int& v, int& valueEnd, int& next)
    {
        const int len = Length();
        if (kind == NoValueStart) {
            v = nameEnd + 1;
            valueEnd = nameEnd;
            next = nameEnd + 1;
            return true;
        }
        if (kind == EmptyValue || v < 0 || v >= len) {
            error = "Value is missing";
            return false;
        }
        const char quote = text[v];
        if (quote == '"' || quote == '\'') {
            int q = v + 1;
            while (q < len) {
                if (escapes && text[q] == '\\' && q + 1 < len && text[q + 1] == quote) {
                    q += 2;
                    continue;
                }
                if (text[q] == quote)
                    break;
                ++q;
            }
            if (q >= len) {
                error = "Ending quotation mark is missing";
                return false;
            }
            const int s = Match(separators, q + 1);
            if (s == NoMatch) {
                error = "Parameter delimiter is missing after ending quotation mark";
                return false;
            }
            valueEnd = q;
            next = s;
            return true;
        }
        for (int q = v;; ++q) {
            if (q >= len) {
                valueEnd = len - 1;
                next = -1;
                return true;
            }
            const int s = Match(separators, q);
            if (s != NoMatch && (prefixes.empty() || Match(prefixes, s) != NoMatch)) {
                valueEnd = q - 1;
                next = s;
                return true;
            }
        }
    }

    bool Finish(Item& it)
    {
        it.name = text.Mid(it.nameStart, it.nameEnd - it.nameStart + 1);
        it.intValue = 0;
        it.doubleValue = 0.0;
        if (it.valueEnd < it.valueStart) {
            it.type = TypeNone;
            it.valueStart = it.valueEnd = -1;
            it.value.Empty();
            return true;
        }
        const XJStringA raw = text.Mid(it.valueStart, it.valueEnd - it.valueStart + 1);
        const char* r = raw.c_str();
        const char* rEnd = r + raw.GetLength();
        char* end = nullptr;
        it.type = -1;
        it.intValue = StrToL32(r, &end);
        if (end == rEnd)
            it.type = TypeInt;
        it.doubleValue = XJFormat::StrToD(r, &end);
        if (it.type < 0)
            it.type = end == rEnd ? TypeDouble : TypeString;
        if (raw[0] == '"' || raw[0] == '\'')
            it.value = raw.Mid(1, raw.GetLength() - 2);
        else
            it.value = raw;
        if (escapes) {
            XJStringA plain;
            const bool ok = UnescapeText(plain, it.value);
            it.value = std::move(plain);
            return ok;
        }
        return true;
    }

    int Parse()
    {
        int pos = 0;
        for (;;) {
            int nameStart = 0, nameEnd = 0, valueStart = -1;
            ValueKind kind = NoValueStart;
            const int r = FindNextName(pos, nameStart, nameEnd, kind, valueStart);
            if (r < 0)
                return 0;
            if (r == 0)
                break;
            int valueEnd = -1, next = -1;
            if (!ReadValue(nameEnd, kind, valueStart, valueEnd, next)) {
                error.FormatAppend(" at parameter %s", text.Mid(nameStart, nameEnd - nameStart + 1).c_str());
                return 0;
            }
            Item it;
            it.section = current;
            it.nameStart = nameStart;
            it.nameEnd = nameEnd;
            it.valueStart = valueStart;
            it.valueEnd = valueEnd;
            if (!Finish(it)) {
                error.Format("Error at unquoting value of parameter %s", it.name.c_str());
                return 0;
            }
            items.push_back(std::move(it));
            pos = next;
        }
        return error.IsEmpty() ? static_cast<int>(items.size()) : 0;
    }

    // A name the parser reads back as the same name.
    bool IsWritableName(const XJStringA& name) const
    {
        if (name.IsEmpty() || name.HasEmbeddedZero() || name[0] == '[')
            return false;
        if (ContainsAny(name, separators) || ContainsAny(name, delimiters))
            return false;
        for (const XJStringA& c : comments) {
            if (name.Left(c.GetLength()) == c)
                return false;
        }
        return true;
    }
};

XJParamParser::XJParamParser() : m(new Impl)
{
    Reset();
    m->escapes = false;
    m->delimiters.emplace_back("=");
    m->comments.emplace_back("#");
    m->comments.emplace_back(";");
    m->separators.emplace_back("\r\n");
}

XJParamParser::XJParamParser(bool escapes, bool decimalComma, const char* prefixChars, const char* separatorChars,
                             const char* delimiterChars, const char* commentChars)
    : m(new Impl)
{
    Reset();
    m->escapes = escapes;
    m->decimalComma = decimalComma;
    auto fill = [](std::vector<XJStringA>& list, const char* chars) {
        for (const char* p = chars; p && *p; ++p)
            list.emplace_back(p, 1);
    };
    fill(m->prefixes, prefixChars);
    fill(m->separators, separatorChars);
    fill(m->delimiters, delimiterChars);
    fill(m->comments, commentChars);
}

XJParamParser::~XJParamParser() = default;

void XJParamParser::Reset()
{
    m->escapes = true;
    m->decimalComma = false;
    m->prefixes.clear();
    m->separators.clear();
    m->delimiters.clear();
    m->comments.clear();
    m->text.Empty(true);
    m->ClearParse();
}

// Empty entries would match everywhere without moving on.
void XJParamParser::AddPrefix(const char* text)
{
    if (text && *text)
        m->prefixes.emplace_back(text);
}

void XJParamParser::AddSeparator(const char* text)
{
    if (text && *text)
        m->separators.emplace_back(text);
}

void XJParamParser::AddDelimiter(const char* text)
{
    if (text && *text)
        m->delimiters.emplace_back(text);
}

void XJParamParser::AddCommentStart(const char* text)
{
    if (text && *text)
        m->comments.emplace_back(text);
}

void XJParamParser::SetEscapes(bool escapes)
{
    m->escapes = escapes;
}

void XJParamParser::SetDecimalComma(bool decimalComma)
{
    m->decimalComma = decimalComma;
}

int XJParamParser::Parse(const char* text)
{
    m->text = text ? text : "";
    m->ClearParse();
    return m->Parse();
}

int XJParamParser::ParseArguments(int argc, char** argv)
{
    if (!argv) {
        m->text.Empty();
        m->ClearParse();
        return 0;
    }
    const XJStringA sep = m->FirstSeparator();
    XJStringA joined;
    for (int i = 0; i < argc; ++i) {
        if (i > 0)
            joined += sep;
        if (argv[i])
            joined += argv[i];
    }
    return Parse(joined.c_str());
}

const char* XJParamParser::GetText() const
{
    return m->text.c_str();
}

const XJStringA& XJParamParser::GetErrorText() const
{
    return m->error;
}

int XJParamParser::GetParameterCount() const
{
    return static_cast<int>(m->items.size());
}

const XJParamParser::Item* XJParamParser::GetItem(int index) const
{
    if (index < 0 || index >= static_cast<int>(m->items.size()))
        return nullptr;
    return &m->items[static_cast<size_t>(index)];
}

int XJParamParser::GetSectionCount() const
{
    return static_cast<int>(m->sections.size());
}

const XJParamParser::Section* XJParamParser::GetSection(int index) const
{
    if (index < 0 || index >= static_cast<int>(m->sections.size()))
        return nullptr;
    return &m->sections[static_cast<size_t>(index)];
}

const XJStringA& XJParamParser::GetParameterName(int index) const
{
    const Item* it = GetItem(index);
    return it ? it->name : EmptyString();
}

const XJStringA& XJParamParser::GetParameterSection(int index) const
{
    const Item* it = GetItem(index);
    const Section* sec = it ? GetSection(static_cast<int>(it->section)) : nullptr;
    return sec ? sec->name : EmptyString();
}

int XJParamParser::GetParameterType(int index) const
{
    const Item* it = GetItem(index);
    return it ? it->type : -1;
}

int32 XJParamParser::GetParameterInt(int index) const
{
    const Item* it = GetItem(index);
    return it ? it->intValue : 0;
}

double XJParamParser::GetParameterDouble(int index) const
{
    const Item* it = GetItem(index);
    return it ? it->doubleValue : 0.0;
}

const XJStringA& XJParamParser::GetParameterString(int index) const
{
    const Item* it = GetItem(index);
    return it ? it->value : EmptyString();
}

int XJParamParser::FindParameter(const char* name, const char* section) const
{
    if (!name)
        return -1;
    for (size_t i = 0; i < m->items.size(); ++i) {
        const Item& it = m->items[i];
        if (it.name != name)
            continue;
        if (section && m->sections[static_cast<size_t>(it.section)].name != section)
            continue;
        return static_cast<int>(i);
    }
    return -1;
}

int XJParamParser::FindParameterNoCase(const char* name, const char* section) const
{
    if (!name)
        return -1;
    for (size_t i = 0; i < m->items.size(); ++i) {
        const Item& it = m->items[i];
        if (it.name.CompareNoCase(name) != 0)
            continue;
        if (section && m->sections[static_cast<size_t>(it.section)].name.CompareNoCase(section) != 0)
            continue;
        return static_cast<int>(i);
    }
    return -1;
}

int XJParamParser::FindSection(const char* name) const
{
    if (!name)
        return -1;
    for (size_t i = 0; i < m->sections.size(); ++i) {
        if (m->sections[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

int XJParamParser::AddSection(const char* name)
{
    const XJStringA n(name ? name : "");
    // A header that would not read back as this section.
    if (n.Find(']') >= 0 || n.Find('\r') >= 0 || n.Find('\n') >= 0)
        return -1;
    const XJStringA sep = m->FirstSeparator();
    if (!m->text.IsEmpty())
        m->text += sep;
    Section sec;
    sec.nameStart = m->text.GetLength() + 1;
    sec.nameEnd = sec.nameStart + n.GetLength() - 1;
    sec.name = n;
    m->text += "[";
    m->text += n;
    m->text += "]";
    m->text += sep;
    m->sections.push_back(sec);
    return static_cast<int>(m->sections.size() - 1);
}

int XJParamParser::AddParameter(const char* name, const char* section, bool forceNew)
{
    const XJStringA n(name ? name : "");
    if (!m->IsWritableName(n))
        return -1;
    const char* secName = section ? section : "";
    int si = FindSection(secName);
    if (si < 0)
        si = AddSection(secName);
    if (si < 0)
        return -1;
    int last = -1;
    for (size_t i = 0; i < m->items.size(); ++i) {
        if (m->items[i].section != si)
            continue;
        if (!forceNew && m->items[i].name == n)
            return static_cast<int>(i);
        last = static_cast<int>(i);
    }

    // Behind the section's last parameter and its separator; in a section
    // without parameters behind its header (the implicit first section: at
    // the start), so that the parameter is read back into its own section.
    const int len = m->text.GetLength();
    int at;
    if (last >= 0) {
        const Item& it = m->items[static_cast<size_t>(last)];
        const int end = (it.valueEnd >= 0 ? it.valueEnd : it.nameEnd) + 1;
        const int s = m->Match(m->separators, end);
        at = s == NoMatch ? end : (s < 0 ? len : s);
    } else if (si == 0) {
        at = 0;
    } else {
        const int end = m->sections[static_cast<size_t>(si)].nameEnd + 2;
        const int s = m->Match(m->separators, end);
        at = s == NoMatch ? end : (s < 0 ? len : s);
    }

    const XJStringA sep = m->FirstSeparator();
    const XJStringA prefix = m->prefixes.empty() ? XJStringA() : m->prefixes.front();
    XJStringA insert;
    if (at > 0 && !m->SeparatorEndsAt(at))
        insert += sep;
    insert += prefix;
    const int nameStart = at + insert.GetLength();
    insert += n;
    insert += sep;
    m->InsertText(at, insert);

    Item it;
    it.section = si;
    it.nameStart = nameStart;
    it.nameEnd = nameStart + n.GetLength() - 1;
    it.name = n;
    it.type = TypeNone;
    size_t index = 0;
    while (index < m->items.size() && m->items[index].nameStart < nameStart)
        ++index;
    m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(index), it);
    return static_cast<int>(index);
}

bool XJParamParser::RemoveValue(int index)
{
    if (!GetItem(index))
        return false;
    Item& it = m->items[static_cast<size_t>(index)];
    if (it.valueStart < 0)
        return true;
    m->EraseText(it.nameEnd + 1, it.valueEnd - it.nameEnd);
    it.valueStart = it.valueEnd = -1;
    it.type = TypeNone;
    it.value.Empty();
    it.intValue = 0;
    it.doubleValue = 0.0;
    return true;
}

bool XJParamParser::SetValue(int index, const XJStringA& value)
{
    if (!RemoveValue(index))
        return false;
    if (value.IsEmpty())
        return true;
    Item& it = m->items[static_cast<size_t>(index)];
    const int at = it.nameEnd + 1;
    XJStringA insert = m->delimiters.empty() ? XJStringA() : m->delimiters.front();
    const int delimiterLength = insert.GetLength();
    insert += value;
    m->InsertText(at, insert);
    it.valueStart = at + delimiterLength;
    it.valueEnd = at + insert.GetLength() - 1;
    return m->Finish(it);
}

bool XJParamParser::SetValueInt(int index, int32 value)
{
    if (!GetItem(index))
        return false;
    return SetValue(index, XJStringA::FormatS("%d", value));
}

bool XJParamParser::SetValueDouble(int index, double value, int mode, int precision)
{
    if (!GetItem(index) || mode < 0 || precision < 0 || precision > 4096)
        return false;
    std::vector<char> buffer(static_cast<size_t>(400 + precision));
    const int n =
        DoubleToText(value, buffer.data(), static_cast<unsigned>(mode), m->decimalComma, nullptr, 0, precision);
    if (n <= 0)
        return false;
    return SetValue(index, XJStringA(buffer.data(), n));
}

bool XJParamParser::SetValueString(int index, const char* value)
{
    if (!GetItem(index))
        return false;
    const XJStringA v(value ? value : "");
    // Quoting keeps separators, a leading quote and an empty value readable.
    const bool quote = v.IsEmpty() || Impl::ContainsAny(v, m->separators) || v[0] == '"' || v[0] == '\'';
    XJStringA out;
    if (m->escapes) {
        const int n = v.GetLength();
        if (quote)
            out += '"';
        for (int i = 0; i < n; ++i) {
            const char c = v[i];
            if (c == '\\') {
                // A backslash right before the closing quote would escape it.
                out += (quote && i == n - 1) ? "\\x5c" : "\\\\";
            } else if (c == '"' && quote) {
                out += "\\\"";
            } else {
                out += c;
            }
        }
        if (quote)
            out += '"';
    } else if (quote) {
        // Nothing is escaped here: take the quote kind the value lacks.
        const char q = v.Find('"') < 0 ? '"' : (v.Find('\'') < 0 ? '\'' : 0);
        if (!q)
            return false;
        out += q;
        out += v;
        out += q;
    } else {
        out = v;
    }
    return SetValue(index, out);
}

bool XJParamParser::RemoveParameter(int index)
{
    if (!GetItem(index))
        return false;
    const Item& it = m->items[static_cast<size_t>(index)];
    const int last = it.valueEnd >= 0 ? it.valueEnd : it.nameEnd;
    const int s = m->Match(m->separators, last + 1);
    const int end = (s == NoMatch || s < 0) ? last + 1 : s;
    // The prefix goes too; left alone it would join the next name.
    const int start = it.nameStart - m->PrefixEndingAt(it.nameStart);
    m->items.erase(m->items.begin() + index);
    m->EraseText(start, end - start);
    return true;
}

bool XJParamParser::RemoveSection(const char* name)
{
    const int si = FindSection(name);
    if (si < 0)
        return false;
    for (int i = static_cast<int>(m->items.size()) - 1; i >= 0; --i) {
        if (m->items[static_cast<size_t>(i)].section == si)
            RemoveParameter(i);
    }
    // The implicit first section has no header and always stays.
    if (si == 0)
        return true;
    const Section sec = m->sections[static_cast<size_t>(si)];
    const int open = sec.nameStart - 1;
    const int close = sec.nameEnd + 1;
    const int s = m->Match(m->separators, close + 1);
    const int end = (s == NoMatch || s < 0) ? close + 1 : s;
    m->sections.erase(m->sections.begin() + si);
    m->EraseText(open, end - open);
    for (Item& it : m->items) {
        if (it.section > si)
            --it.section;
    }
    if (m->current >= si)
        m->current = m->current == si ? 0 : m->current - 1;
    return true;
}

XJStringA& EscapeText(XJStringA& out, const XJStringA& in)
{
    static const char* const controls[] = {"\\a", "\\b", "\\t", "\\n", "\\v", "\\f", "\\r"};
    static const char hex[] = "0123456789abcdef";
    std::string r;
    const int n = in.GetLength();
    r.reserve(static_cast<size_t>(n) + 8);
    for (int i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(in.c_str()[i]);
        if (c >= 7 && c <= 13) {
            r += controls[c - 7];
        } else if (c < 32) {
            r += "\\x";
            r += hex[c >> 4];
            r += hex[c & 15];
        } else if (c == '\\') {
            r += "\\\\";
        } else {
            r += static_cast<char>(c);
        }
    }
    out.Assign(r.data(), static_cast<int>(r.size()));
    return out;
}

bool UnescapeText(XJStringA& out, const XJStringA& in)
{
    std::string r;
    bool ok = true;
    const int n = in.GetLength();
    for (int i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        if (c != '\\') {
            AppendByte(r, c);
            continue;
        }
        if (i + 1 >= n) {
            AppendByte(r, c);
            ok = false;
            break;
        }
        const unsigned char e = static_cast<unsigned char>(in[++i]);
        switch (e) {
        case '"':
        case '\'':
        case '?':
        case '\\':
            AppendByte(r, e);
            break;
        case 'a':
            AppendByte(r, 7);
            break;
        case 'b':
            AppendByte(r, 8);
            break;
        case 'c':
            AppendByte(r, 17);
            break;
        case 'f':
            AppendByte(r, 12);
            break;
        case 'n':
            AppendByte(r, 10);
            break;
        case 'r':
            AppendByte(r, 13);
            break;
        case 't':
            AppendByte(r, 9);
            break;
        case 'v':
            AppendByte(r, 11);
            break;
        case 'x': {
            int value = 0, digits = 0, d = 0;
            while (digits < 2 && i + 1 < n && IsHexDigit(static_cast<unsigned char>(in[i + 1]), d)) {
                value = value * 16 + d;
                ++digits;
                ++i;
            }
            if (digits == 0)
                ok = false;
            else
                AppendByte(r, static_cast<unsigned char>(value));
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                int value = e - '0', digits = 1;
                while (digits < 3 && i + 1 < n && in[i + 1] >= '0' && in[i + 1] <= '7') {
                    value = value * 8 + (in[i + 1] - '0');
                    ++digits;
                    ++i;
                }
                if (value > 255)
                    ok = false;
                AppendByte(r, static_cast<unsigned char>(value & 0xFF));
            } else {
                AppendByte(r, e);
                ok = false;
            }
            break;
        }
    }
    out.Assign(r.data(), static_cast<int>(r.size()));
    return ok;
}
