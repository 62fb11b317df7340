// Parser of name=value parameter texts with sections, quoting, escapes and
// comments, with functions that edit the text in place; and the C-style
// escaping used when such texts are written.
#pragma once

#include "Base/XJString.h"
#include "Platform/XJTypes.h"

#include <memory>

class XJParamParser {
public:
    // Positions are character indexes into the text, ends inclusive.
    struct Item {
        int64 section = 0;
        int32 nameStart = -1;
        int32 nameEnd = -1;
        int32 valueStart = -1;  // -1 (with valueEnd) when there is no value
        int32 valueEnd = -1;
        XJStringA name;
        XJStringA value;  // unquoted and unescaped
        int32 type = -1;  // 0 no value, 1 integer, 2 double, 3 string
        int32 intValue = 0;
        double doubleValue = 0.0;
    };
    struct Section {
        int32 nameStart = -1;  // first character after "["
        int32 nameEnd = -1;    // last character before "]"
        XJStringA name;
    };

    enum ParamType { TypeNone = 0, TypeInt = 1, TypeDouble = 2, TypeString = 3 };

    // Line-oriented files: no escapes, "=", comments "#" and ";", lines end in "\r\n".
    XJParamParser();
    // Each character of each string becomes one entry of its list.
    XJParamParser(bool escapes, bool decimalComma, const char* prefixChars, const char* separatorChars,
                  const char* delimiterChars, const char* commentChars);
    ~XJParamParser();
    XJParamParser(const XJParamParser&) = delete;
    XJParamParser& operator=(const XJParamParser&) = delete;

    // Escapes on, everything else off and empty.
    void Reset();
    void AddPrefix(const char* text);
    void AddSeparator(const char* text);
    void AddDelimiter(const char* text);
    void AddCommentStart(const char* text);
    void SetEscapes(bool escapes);
    void SetDecimalComma(bool decimalComma);

    // The number of parameters; 0 on failure (with the error text set) and
    // for a text without parameters (error text empty).
    int Parse(const char* text);
    // The arguments joined by the first separator, then parsed.
    int ParseArguments(int argc, char** argv);

    const char* GetText() const;
    const XJStringA& GetErrorText() const;
    int GetParameterCount() const;
    const XJStringA& GetParameterName(int index) const;
    const XJStringA& GetParameterSection(int index) const;
    int GetParameterType(int index) const;
    int32 GetParameterInt(int index) const;
    double GetParameterDouble(int index) const;
    const XJStringA& GetParameterString(int index) const;
    const Item* GetItem(int index) const;
    int GetSectionCount() const;
    const Section* GetSection(int index) const;

    // A null section takes any section.
    int FindParameter(const char* name, const char* section) const;
    int FindParameterNoCase(const char* name, const char* section) const;
    int FindSection(const char* name) const;

    // Editing keeps text, items and positions consistent.
    int AddSection(const char* name);
    int AddParameter(const char* name, const char* section, bool forceNew);
    // An empty value leaves the parameter without value.
    bool SetValue(int index, const XJStringA& value);
    bool SetValueInt(int index, int32 value);
    bool SetValueDouble(int index, double value, int mode, int precision);
    // Quoted when needed so that parsing gives the value back; false (text
    // unchanged) when this set-up cannot write it.
    bool SetValueString(int index, const char* value);
    bool RemoveValue(int index);
    bool RemoveParameter(int index);
    bool RemoveSection(const char* name);

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// C-style escapes for every byte of in (embedded zeros included).
XJStringA& EscapeText(XJStringA& out, const XJStringA& in);
// The reverse; false when a sequence was invalid (out is complete anyway).
bool UnescapeText(XJStringA& out, const XJStringA& in);
