#include "Base/ParamExchange.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

namespace {

const char* const kLocation = "ParamExchange::ExtractParameter";

const char* SafeName(const char* name)
{
    return name ? name : "";
}

bool NameIs(const XJStringA& entryName, const char* name)
{
    return name && std::strcmp(entryName.c_str(), name) == 0;
}

const XJStringA& SharedEmptyString()
{
    static const XJStringA empty;
    return empty;
}

const XJBinaryBuffer& SharedEmptyBuffer()
{
    static const XJBinaryBuffer empty;
    return empty;
}

const ParamExchange::Entry& SharedEmptyEntry()
{
    static const ParamExchange::Entry empty;
    return empty;
}

void ReportRange(ErrorMsg& err, const char* location, const char* name, int32 value, int32 min, int32 max)
{
    XJStringA text;
    text.Format("Parameter '%s' (%d) is out of range (%d - %d)!", SafeName(name), value, min, max);
    err.SetError(ERR_WRONG_PARAMETER, location, text);
}

void ReportRange(ErrorMsg& err, const char* location, const char* name, double value, double min, double max)
{
    XJStringA text;
    text.Format("Parameter '%s' (%f) is out of range (%f - %f)!", SafeName(name), value, min, max);
    err.SetError(ERR_WRONG_PARAMETER, location, text);
}

bool InRange(int32 v, int32 min, int32 max)
{
    return v >= min && v <= max;
}

// NaN lies outside every range.
bool InRange(double v, double min, double max)
{
    return v >= min && v <= max;
}

// Into min..max, or max..min when min is above max.
int32 Clamp(int32 v, int32 min, int32 max)
{
    const int32 lo = std::min(min, max), hi = std::max(min, max);
    return v < lo ? lo : (v > hi ? hi : v);
}

double Clamp(double v, double min, double max)
{
    const double lo = std::min(min, max), hi = std::max(min, max);
    if (std::isnan(v))
        return lo;
    return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

double ParamExchange::Entry::GetDouble() const
{
    double d;
    std::memcpy(&d, &m_Value, sizeof(d));
    return d;
}

void ParamExchange::Entry::SetDouble(double v)
{
    std::memcpy(&m_Value, &v, sizeof(v));
}

ParamExchange::ParamExchange(const XJStringA& command)
{
    SetParameter("S_Command", command, true);
}

ParamExchange::Entry* ParamExchange::FindParameter(const char* name, ParamDT type)
{
    const int i = FindParameterIndex(name, type);
    return i < 0 ? nullptr : &m_Entries[static_cast<size_t>(i)];
}

const ParamExchange::Entry* ParamExchange::FindParameter(const char* name, ParamDT type) const
{
    const int i = FindParameterIndex(name, type);
    return i < 0 ? nullptr : &m_Entries[static_cast<size_t>(i)];
}

int ParamExchange::FindParameterIndex(const char* name, ParamDT type) const
{
    if (!name)
        return -1;
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        const Entry& e = m_Entries[i];
        if (NameIs(e.m_Name, name) && (type == ANY || e.m_Type == type))
            return static_cast<int>(i);
    }
    return -1;
}

const ParamExchange::Entry& ParamExchange::GetParameterAt(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_Entries.size()))
        return SharedEmptyEntry();
    return m_Entries[static_cast<size_t>(index)];
}

ParamExchange::Entry& ParamExchange::GetParameterAt(int index)
{
    if (index < 0 || index >= static_cast<int>(m_Entries.size())) {
        // A writable stand-in, emptied on every use, so that a write through
        // it cannot change what other callers see.
        thread_local Entry scratch;
        scratch = Entry();
        return scratch;
    }
    return m_Entries[static_cast<size_t>(index)];
}

bool ParamExchange::IsParameterUsedAt(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_Entries.size()))
        return false;
    return m_Entries[static_cast<size_t>(index)].m_Used;
}

void ParamExchange::MarkParameterUsed(const char* name)
{
    if (Entry* e = FindParameter(name))
        e->m_Used = true;
}

ParamExchange::Entry& ParamExchange::AppendEntry(const char* name, int32 type)
{
    m_Entries.emplace_back();
    Entry& e = m_Entries.back();
    e.m_Name = SafeName(name);
    e.m_Type = type;
    return e;
}

bool ParamExchange::SetParameter(const char* name, int32_t value, bool overwrite)
{
    Entry* e = FindParameter(name);
    if (e && !overwrite)
        return false;
    if (!e)
        e = &AppendEntry(name, INT32);
    e->m_Type = INT32;
    e->SetInt(value);
    return true;
}

bool ParamExchange::SetParameter(const char* name, double value, bool overwrite)
{
    Entry* e = FindParameter(name);
    if (e && !overwrite)
        return false;
    if (!e)
        e = &AppendEntry(name, DOUBLE);
    e->m_Type = DOUBLE;
    e->SetDouble(value);
    return true;
}

bool ParamExchange::SetParameter(const char* name, ptr_t value, bool overwrite)
{
    Entry* e = FindParameter(name);
    if (e && !overwrite)
        return false;
    if (!e)
        e = &AppendEntry(name, PTR);
    e->m_Type = PTR;
    e->SetPtr(value);
    return true;
}

bool ParamExchange::SetParameter(const char* name, const XJStringA& value, bool overwrite)
{
    Entry* e = FindParameter(name);
    if (e && !overwrite)
        return false;
    if (!e)
        e = &AppendEntry(name, STRING);
    e->m_Type = STRING;
    e->m_StringValue.Assign(value.c_str(), value.GetLength());
    return true;
}

bool ParamExchange::SetParameter(const char* name, const XJBinaryBuffer& value, bool overwrite)
{
    Entry* e = FindParameter(name);
    if (e && !overwrite)
        return false;
    if (!e)
        e = &AppendEntry(name, STRING);
    e->m_Type = STRING;
    e->m_StringValue.Assign(value.c_str(), value.GetLength());
    return true;
}

void ParamExchange::AppendParameter(const char* name, const XJStringA& value, const char* separator)
{
    Entry* e = FindParameter(name);
    if (!e) {
        SetParameter(name, value, true);
        return;
    }
    if (e->m_Type != STRING)
        return;
    if (separator)
        e->m_StringValue += separator;
    e->m_StringValue.Append(value.c_str(), value.GetLength());
    e->m_Used = true;
}

bool ParamExchange::SetParameterEntry(const Entry& entry, bool overwrite)
{
    Entry* e = FindParameter(entry.m_Name.c_str());
    if (e && !overwrite)
        return false;
    if (e == &entry)
        return true;
    if (e)
        *e = entry;
    else
        m_Entries.push_back(entry);
    return true;
}

void ParamExchange::SetCopy(const Entry& entry, bool overwrite)
{
    SetParameterEntry(entry, overwrite);
}

ParamExchange::Entry* ParamExchange::Lookup(const char* name, int32 type, const char* typeName, ErrorMsg& err,
                                            bool mustExist, const char* location)
{
    Entry* e = FindParameter(name);
    XJStringA text;
    if (!e) {
        if (mustExist) {
            text.Format("Parameter '%s' is missing!", SafeName(name));
            err.SetError(ERR_NOT_FOUND, location, text);
        }
        return nullptr;
    }
    if (e->m_Type != type) {
        text.Format("Parameter '%s' is not of type %s!", SafeName(name), typeName);
        err.SetError(ERR_WRONG_PARAMETER, location, text);
        return nullptr;
    }
    return e;
}

bool ParamExchange::ExtractParameter(const char* name, int32_t& value, ErrorMsg& err, bool mustExist)
{
    Entry* e = Lookup(name, INT32, "int32_t", err, mustExist, kLocation);
    if (!e)
        return false;
    e->m_Used = true;
    value = e->GetInt();
    return true;
}

bool ParamExchange::ExtractParameter(const char* name, double& value, ErrorMsg& err, bool mustExist)
{
    Entry* e = Lookup(name, DOUBLE, "double", err, mustExist, kLocation);
    if (!e)
        return false;
    e->m_Used = true;
    value = e->GetDouble();
    return true;
}

bool ParamExchange::ExtractParameter(const char* name, ptr_t& value, ErrorMsg& err, bool mustExist)
{
    Entry* e = Lookup(name, PTR, "ptr_t", err, mustExist, kLocation);
    if (!e)
        return false;
    e->m_Used = true;
    value = e->GetPtr();
    return true;
}

bool ParamExchange::ExtractParameter(const char* name, XJStringA& value, ErrorMsg& err, bool mustExist)
{
    Entry* e = Lookup(name, STRING, "string/binary", err, mustExist, kLocation);
    if (!e)
        return false;
    e->m_Used = true;
    value.Assign(e->m_StringValue.c_str(), e->m_StringValue.GetLength());
    return true;
}

bool ParamExchange::ExtractParameter(const char* name, XJBinaryBuffer& value, ErrorMsg& err, bool mustExist)
{
    Entry* e = Lookup(name, STRING, "string/binary", err, mustExist, kLocation);
    if (!e)
        return false;
    e->m_Used = true;
    value.Assign(e->m_StringValue.c_str(), e->m_StringValue.GetLength());
    return true;
}

bool ParamExchange::ExtractParameter(const char* name, bool& value, ErrorMsg& err, bool mustExist)
{
    Entry* e = Lookup(name, INT32, "int32_t", err, mustExist, kLocation);
    if (!e)
        return false;
    e->m_Used = true;
    const int32 v = e->GetInt();
    if (v != 0 && v != 1)
        ReportRange(err, kLocation, name, v, 0, 1);
    value = v != 0;
    return true;
}

bool ParamExchange::ExtractParameter(const char* name, int32_t& value, int32_t min, int32_t max, ErrorMsg& err,
                                     bool mustExist)
{
    Entry* e = Lookup(name, INT32, "int32_t", err, mustExist, kLocation);
    if (!e)
        return false;
    e->m_Used = true;
    const int32 v = e->GetInt();
    if (!InRange(v, min, max)) {
        ReportRange(err, kLocation, name, v, min, max);
        return false;
    }
    value = v;
    return true;
}

bool ParamExchange::ExtractParameter(const char* name, double& value, double min, double max, ErrorMsg& err,
                                     bool mustExist)
{
    Entry* e = Lookup(name, DOUBLE, "double", err, mustExist, kLocation);
    if (!e)
        return false;
    e->m_Used = true;
    const double v = e->GetDouble();
    if (!InRange(v, min, max)) {
        ReportRange(err, kLocation, name, v, min, max);
        return false;
    }
    value = v;
    return true;
}

int32 ParamExchange::ExtractParameter(const char* name, int32_t min, int32_t max, ErrorMsg& err)
{
    Entry* e = Lookup(name, INT32, "int32_t", err, true, kLocation);
    if (!e)
        return min;
    e->m_Used = true;
    const int32 v = e->GetInt();
    if (!InRange(v, min, max)) {
        ReportRange(err, kLocation, name, v, min, max);
        return Clamp(v, min, max);
    }
    return v;
}

double ParamExchange::ExtractParameter(const char* name, double min, double max, ErrorMsg& err)
{
    Entry* e = Lookup(name, DOUBLE, "double", err, true, kLocation);
    if (!e)
        return min;
    e->m_Used = true;
    const double v = e->GetDouble();
    if (!InRange(v, min, max)) {
        ReportRange(err, kLocation, name, v, min, max);
        return Clamp(v, min, max);
    }
    return v;
}

const XJStringA& ParamExchange::ExtractParameter(const char* name, ErrorMsg& err)
{
    Entry* e = Lookup(name, STRING, "string/binary", err, true, kLocation);
    if (!e)
        return SharedEmptyString();
    e->m_Used = true;
    return e->m_StringValue;
}

const XJBinaryBuffer& ParamExchange::ExtractParameterBin(const char* name, ErrorMsg& err)
{
    Entry* e = Lookup(name, STRING, "string/binary", err, true, "ParamExchange::ExtractParameterBin");
    if (!e)
        return SharedEmptyBuffer();
    e->m_Used = true;
    e->m_BinaryView.Assign(e->m_StringValue.c_str(), e->m_StringValue.GetLength());
    return e->m_BinaryView;
}

const XJStringA& ParamExchange::ExtractParameterStr(const char* name, ErrorMsg& err)
{
    Entry* e = Lookup(name, STRING, "string/binary", err, false, "ParamExchange::ExtractParameterStr");
    if (!e)
        return SharedEmptyString();
    e->m_Used = true;
    return e->m_StringValue;
}

XJStringA ParamExchange::ExtractParameterStr(const char* name, const XJStringA& defaultValue, ErrorMsg& err)
{
    Entry* e = Lookup(name, STRING, "string/binary", err, false, "ParamExchange::ExtractParameterStr");
    if (!e)
        return defaultValue;
    e->m_Used = true;
    return e->m_StringValue;
}

int32 ParamExchange::ExtractParameterInt(const char* name, ErrorMsg& err)
{
    int32 v = 0;
    return ExtractParameter(name, v, err, true) ? v : 0;
}

int32 ParamExchange::ExtractParameterInt(const char* name, int32_t defaultValue, int32_t min, int32_t max,
                                         ErrorMsg& err)
{
    int32 v = defaultValue;
    if (!ExtractParameter(name, v, err, false))
        v = defaultValue;
    if (!InRange(v, min, max)) {
        ReportRange(err, "ParamExchange::ExtractParameterInt", name, v, min, max);
        return Clamp(v, min, max);
    }
    return v;
}

double ParamExchange::ExtractParameterDbl(const char* name, ErrorMsg& err)
{
    double v = 0.0;
    return ExtractParameter(name, v, err, true) ? v : 0.0;
}

double ParamExchange::ExtractParameterDbl(const char* name, double defaultValue, double min, double max, ErrorMsg& err)
{
    double v = defaultValue;
    if (!ExtractParameter(name, v, err, false))
        v = defaultValue;
    if (!InRange(v, min, max)) {
        ReportRange(err, "ParamExchange::ExtractParameterDbl", name, v, min, max);
        return Clamp(v, min, max);
    }
    return v;
}

bool ParamExchange::ExtractParameterBool(const char* name, ErrorMsg& err)
{
    bool v = false;
    return ExtractParameter(name, v, err, true) ? v : false;
}

bool ParamExchange::ExtractParameterBool(const char* name, bool defaultValue, ErrorMsg& err)
{
    bool v = defaultValue;
    return ExtractParameter(name, v, err, false) ? v : defaultValue;
}

bool ParamExchange::RemoveParameterAt(int index)
{
    if (index < 0 || index >= static_cast<int>(m_Entries.size()))
        return false;
    m_Entries.erase(m_Entries.begin() + index);
    return true;
}

bool ParamExchange::RemoveParameter(const char* name, ParamDT type)
{
    return RemoveParameterAt(FindParameterIndex(name, type));
}

bool ParamExchange::RemoveParametersWithPrefix(const char* prefix)
{
    if (!prefix)
        return false;
    const size_t n = std::strlen(prefix);
    bool removed = false;
    for (size_t i = m_Entries.size(); i-- > 0;) {
        if (std::strncmp(m_Entries[i].m_Name.c_str(), prefix, n) == 0) {
            m_Entries.erase(m_Entries.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        }
    }
    return removed;
}

int ParamExchange::RemoveDuplicateParameters()
{
    std::set<std::string> seen;
    std::vector<Entry> kept;
    kept.reserve(m_Entries.size());
    int removed = 0;
    for (Entry& e : m_Entries) {
        if (seen.insert(std::string(e.m_Name.c_str())).second)
            kept.push_back(std::move(e));
        else
            ++removed;
    }
    m_Entries = std::move(kept);
    return removed;
}

void ParamExchange::CopyParameters(const ParamExchange& source, bool overwrite)
{
    if (&source == this)
        return;
    for (const Entry& e : source.m_Entries)
        SetCopy(e, overwrite);
}

void ParamExchange::CopyMatchingParameters(const ParamExchange& source, const char* part, bool overwrite)
{
    if (&source == this || !part)
        return;
    for (const Entry& e : source.m_Entries) {
        if (std::strstr(e.m_Name.c_str(), part))
            SetCopy(e, overwrite);
    }
}

void ParamExchange::CopyParametersWithSuffix(const ParamExchange& source, const XJStringA& suffix, int firstIndex,
                                             bool overwrite)
{
    // Copying from itself must not walk the entries it appends.
    const std::vector<Entry> entries = source.m_Entries;
    for (size_t i = firstIndex > 0 ? static_cast<size_t>(firstIndex) : 0; i < entries.size(); ++i) {
        Entry copy = entries[i];
        copy.m_Name += suffix;
        SetCopy(copy, overwrite);
    }
}

void ParamExchange::MoveMatchingParameters(ParamExchange& source, const char* part, bool overwrite)
{
    // Moving into itself would only lose the entries.
    if (&source == this || !part)
        return;
    CopyMatchingParameters(source, part, overwrite);
    for (size_t i = source.m_Entries.size(); i-- > 0;) {
        if (std::strstr(source.m_Entries[i].m_Name.c_str(), part))
            source.m_Entries.erase(source.m_Entries.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void ParamExchange::CopyParametersForIndex(const ParamExchange& source, const char* index, const char* separator,
                                           bool includeCommon)
{
    const std::vector<Entry> entries = source.m_Entries;
    const char* idx = index ? index : "";
    const bool hasSeparator = separator && *separator;
    if (includeCommon) {
        for (const Entry& e : entries) {
            if (!hasSeparator || !std::strstr(e.m_Name.c_str(), separator))
                SetCopy(e, true);
        }
    }
    if (!hasSeparator)
        return;
    const size_t sepLength = std::strlen(separator);
    for (const Entry& e : entries) {
        // The last occurrence of the separator.
        const char* name = e.m_Name.c_str();
        const char* at = nullptr;
        for (const char* p = std::strstr(name, separator); p; p = std::strstr(p + 1, separator))
            at = p;
        if (!at || std::strcmp(at + sepLength, idx) != 0)
            continue;
        Entry copy = e;
        copy.m_Name = e.m_Name.Left(static_cast<int>(at - name));
        SetCopy(copy, true);
    }
}

int ParamExchange::RenameParameters(const char* from, const char* to)
{
    if (!from || !*from)
        return 0;
    int changed = 0;
    for (Entry& e : m_Entries) {
        if (e.m_Name.Replace(from, to ? to : "") > 0)
            ++changed;
    }
    return changed;
}
