// The driver's named-parameter container: typed entries (int32, pointer,
// double, string/binary) in insertion order, each with a flag telling whether
// anybody read it; typed reads with range checks that report into an
// ErrorMsg; removal and copying between containers; the name=value text form.
#pragma once

#include "Base/ErrorMsg.h"
#include "Base/XJString.h"
#include "Platform/XJTypes.h"

#include <cstdint>
#include <vector>

// A pointer-sized number (a callback address, an object pointer).
typedef uintptr_t ptr_t;

class XJLogFileList;

class ParamExchange {
public:
    enum ParamDT : int32 { ANY = 0, INT32 = 1, PTR = 2, DOUBLE = 3, STRING = 4 };

    struct Entry {
        XJStringA m_Name;
        XJStringA m_StringValue;  // STRING: text or bytes (may hold zeros)
        int32 m_Type = 0;
        bool m_Used = false;
        uint64 m_Value = 0;  // INT32 (low 32 bits), PTR, DOUBLE

        int32 GetInt() const { return static_cast<int32>(static_cast<uint32>(m_Value)); }
        ptr_t GetPtr() const { return static_cast<ptr_t>(m_Value); }
        double GetDouble() const;
        void SetInt(int32 v) { m_Value = static_cast<uint32>(v); }
        void SetPtr(ptr_t v) { m_Value = static_cast<uint64>(v); }
        void SetDouble(double v);

        // "name=value" with the value in the text form; names beginning
        // "XP_" print as the name and " (hidden)".
        XJStringA ToText(bool withUsedMark) const;

    private:
        friend class ParamExchange;
        // Backs the reference ExtractParameterBin returns.
        XJBinaryBuffer m_BinaryView;
    };

    ParamExchange() = default;
    // One STRING entry "S_Command" with the command text.
    explicit ParamExchange(const XJStringA& command);
    ParamExchange(const ParamExchange&) = default;
    ParamExchange& operator=(const ParamExchange&) = default;
    ParamExchange(ParamExchange&&) noexcept = default;
    ParamExchange& operator=(ParamExchange&&) noexcept = default;

    // Access.
    int GetParameterCount() const { return static_cast<int>(m_Entries.size()); }
    Entry* FindParameter(const char* name, ParamDT type = ANY);
    const Entry* FindParameter(const char* name, ParamDT type = ANY) const;
    int FindParameterIndex(const char* name, ParamDT type = ANY) const;
    // A shared empty entry when the index is out of range.
    const Entry& GetParameterAt(int index) const;
    Entry& GetParameterAt(int index);
    bool IsParameterUsedAt(int index) const;
    void MarkParameterUsed(const char* name);

    // Setting: a new name is appended; an existing one changes only with
    // overwrite (its type and the value field of that type; the used flag and
    // the other field stay).
    bool SetParameter(const char* name, int32_t value, bool overwrite);
    bool SetParameter(const char* name, double value, bool overwrite);
    bool SetParameter(const char* name, ptr_t value, bool overwrite);
    bool SetParameter(const char* name, const XJStringA& value, bool overwrite);
    bool SetParameter(const char* name, const XJBinaryBuffer& value, bool overwrite);
    // Appends to a STRING entry (separator always) and marks it used;
    // creates a missing one; leaves other types alone.
    void AppendParameter(const char* name, const XJStringA& value, const char* separator);
    // The whole entry, used flag included.
    bool SetParameterEntry(const Entry& entry, bool overwrite);

    // Reading. Reports go to err; a found entry of the right type is marked used.
    bool ExtractParameter(const char* name, int32_t& value, ErrorMsg& err, bool mustExist);
    bool ExtractParameter(const char* name, double& value, ErrorMsg& err, bool mustExist);
    bool ExtractParameter(const char* name, ptr_t& value, ErrorMsg& err, bool mustExist);
    bool ExtractParameter(const char* name, XJStringA& value, ErrorMsg& err, bool mustExist);
    bool ExtractParameter(const char* name, XJBinaryBuffer& value, ErrorMsg& err, bool mustExist);
    // An INT32 read as value != 0; values other than 0 and 1 are reported too.
    bool ExtractParameter(const char* name, bool& value, ErrorMsg& err, bool mustExist);
    // Outside min..max: reported, not stored, false. NaN is outside every range.
    bool ExtractParameter(const char* name, int32_t& value, int32_t min, int32_t max, ErrorMsg& err, bool mustExist);
    bool ExtractParameter(const char* name, double& value, double min, double max, ErrorMsg& err, bool mustExist);
    // Required; clamped into the range (reported when outside); min when
    // missing or of another type.
    int32 ExtractParameter(const char* name, int32_t min, int32_t max, ErrorMsg& err);
    double ExtractParameter(const char* name, double min, double max, ErrorMsg& err);
    // Required string; a shared empty text when missing or of another type.
    const XJStringA& ExtractParameter(const char* name, ErrorMsg& err);
    const XJBinaryBuffer& ExtractParameterBin(const char* name, ErrorMsg& err);
    // Optional strings: a missing entry is no error.
    const XJStringA& ExtractParameterStr(const char* name, ErrorMsg& err);
    XJStringA ExtractParameterStr(const char* name, const XJStringA& defaultValue, ErrorMsg& err);
    int32 ExtractParameterInt(const char* name, ErrorMsg& err);
    // The entry or the default, then clamped into min..max (reported when outside).
    int32 ExtractParameterInt(const char* name, int32_t defaultValue, int32_t min, int32_t max, ErrorMsg& err);
    double ExtractParameterDbl(const char* name, ErrorMsg& err);
    double ExtractParameterDbl(const char* name, double defaultValue, double min, double max, ErrorMsg& err);
    bool ExtractParameterBool(const char* name, ErrorMsg& err);
    bool ExtractParameterBool(const char* name, bool defaultValue, ErrorMsg& err);

    // Removing keeps the order of the rest.
    bool RemoveParameterAt(int index);
    bool RemoveParameter(const char* name, ParamDT type = ANY);
    bool RemoveParametersWithPrefix(const char* prefix);
    int RemoveDuplicateParameters();
    void RemoveAll() { m_Entries.clear(); }

    // Copying: a source entry is appended when its name is absent here and
    // replaces the entry here (whole) only with overwrite.
    void CopyParameters(const ParamExchange& source, bool overwrite);
    void CopyMatchingParameters(const ParamExchange& source, const char* part, bool overwrite);
    void CopyParametersWithSuffix(const ParamExchange& source, const XJStringA& suffix, int firstIndex, bool overwrite);
    void MoveMatchingParameters(ParamExchange& source, const char* part, bool overwrite);
    // Names ending in separator + index are set here without that ending
    // (overwriting); with includeCommon also every name without the separator.
    void CopyParametersForIndex(const ParamExchange& source, const char* index, const char* separator,
                                bool includeCommon);
    int RenameParameters(const char* from, const char* to);

    // Text form. Parses name=value text (blanks, tabs and line ends between
    // parameters, "#" comments, C escapes, quotes make a string) and sets its
    // parameters; reports -18 into error and sets nothing when the text does
    // not parse.
    bool SetParameters(const char* text, ErrorMsg& error, bool overwrite);
    // The entries of the chosen groups as "name=value" separated by blanks;
    // "XP_" and "XA_" entries never. The text reads back with SetParameters.
    void GetParametersAsText(XJStringA& out, bool others, bool command, bool cmdStr, bool completeAnswer, bool cp,
                             bool ip, bool sp, bool ca, bool ia, bool sa) const;
    // The log form: ", "-separated entries with used marks; the values of
    // "XP_", "XA_" and password entries are hidden.
    void FormatParametersForLog(XJStringA& out) const;
    // "Parameters: %s" at Trace level, unless CP_HideAtLogging is set.
    void LogParameters(XJLogFileList* logFiles);

    // Names whose values the log form hides.
    static bool IsHiddenInLog(const char* name);

private:
    Entry& AppendEntry(const char* name, int32 type);
    // Sets a copy of entry here by the copy rule.
    void SetCopy(const Entry& entry, bool overwrite);
    // The first entry of the name, reporting a missing one (when mustExist)
    // or one of another type; null then.
    Entry* Lookup(const char* name, int32 type, const char* typeName, ErrorMsg& err, bool mustExist,
                  const char* location);

    std::vector<Entry> m_Entries;
};
