/*
 * Recognises login keywords and password-named items in command texts and builds log forms with
 * the secret replaced by kMaskedPassword. LoginKeywordEnd does the recognising for raw lines:
 * IsLoginLine, MaskLoginLine and the quoted-value branch of MaskPasswordsInText rest on the
 * position it returns, so a keyword added there takes effect in all three. LogCommandParameters
 * asks CarriesLoginPassword whether the container can be logged directly or has to go through a
 * second one with masked raw text. No state is kept between calls.
 */
#include "Src/Core/SensorCommandLog.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

// Shared by CarriesLoginPassword, which tests these entries, and LogCommandParameters, which masks
// them, so that detection and masking cover the same names.
const char* const kRawTextNames[] = {"SP_CmdStr", "CP_OriginalCmdStr"};

bool IsNameChar(char c)
{
    // The cast matters for bytes above 127: passing a negative char to isalnum is undefined
    // behaviour.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The part must be given in lower case, because only the characters of the text are lowered before
// the comparison.
bool ContainsNoCase(const char* text, size_t length, const char* part)
{
    const size_t n = std::strlen(part);
    // Adding n to i, rather than subtracting it from length, avoids unsigned wrap-around when the
    // part is longer than the text; the loop then does not run.
    for (size_t i = 0; i + n <= length; ++i) {
        size_t k = 0;
        while (k < n && std::tolower(static_cast<unsigned char>(text[i + k])) == part[k]) {
            ++k;
        }
        if (k == n) {
            return true;
        }
    }
    return false;
}

// Position just behind the login keyword, or npos.
size_t LoginKeywordEnd(const char* text, size_t length)
{
    size_t i = 0;
    while (i < length && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    // The dollar also passes for the long keywords further down: "$LOGIN abc" fails on "lgi" at
    // its second letter, goes on behind the dollar and matches "login", giving 6.
    if (i < length && text[i] == '$') {
        ++i;
        // The dollar set's login and password lines: the secret follows the
        // keyword directly.
        static const char* const kDollarKeywords[] = {"lgi", "pwd"};
        for (const char* keyword : kDollarKeywords) {
            size_t k = 0;
            while (k < 3 && i + k < length && std::tolower(static_cast<unsigned char>(text[i + k])) == keyword[k]) {
                ++k;
            }
            // No word boundary is required here, since the secret may touch the keyword: "$LGIabc"
            // gives 4, the position of "abc".
            if (k == 3) {
                return i + 3;
            }
        }
    }
    // "LOGIN <password>" and the ASCII set's "PASSWD <old> <new> <new>".
    static const char* const kKeywords[] = {"login", "passwd"};
    for (const char* keyword : kKeywords) {
        const size_t n = std::strlen(keyword);
        // i never exceeds length, so this unsigned subtraction cannot wrap.
        if (length - i < n) {
            continue;
        }
        size_t k = 0;
        while (k < n && std::tolower(static_cast<unsigned char>(text[i + k])) == keyword[k]) {
            ++k;
        }
        // The keyword has to be a whole word: "LOGINX 1" is no login line, while a bare "LOGIN" is
        // one, with nothing behind it to hide.
        if (k == n && (i + n >= length || !IsNameChar(text[i + n]))) {
            return i + n;
        }
    }
    return std::string::npos;
}

// The masked form of one login line: keyword, blanks, mask, line end.
std::string MaskLogin(const char* text, size_t length, size_t keywordEnd)
{
    std::string out(text, keywordEnd);
    size_t end = length;
    // Line ends are set aside first, so that "LOGIN abc\r\n" becomes "LOGIN ***\r\n" and keeps its
    // terminator.
    while (end > keywordEnd && (text[end - 1] == '\r' || text[end - 1] == '\n')) {
        --end;
    }
    // A bare keyword, with or without a line end, gets no mask. The blank is added even where the
    // input had none, so "$LGIabc" becomes "$LGI ***".
    if (end > keywordEnd) {
        out += ' ';
        out += kMaskedPassword;
    }
    out.append(text + end, length - end);
    return out;
}

}  // namespace

bool IsLoginLine(const char* text, int length)
{
    if (!text || length <= 0) {
        return false;
    }
    return LoginKeywordEnd(text, size_t(length)) != std::string::npos;
}

XJStringA MaskLoginLine(const XJStringA& text)
{
    const size_t end = LoginKeywordEnd(text.c_str(), size_t(text.GetLength()));
    if (end == std::string::npos) {
        // Returning the text unchanged is also a signal: LogCommandParameters compares the result
        // with its input to notice a raw text that was not masked.
        return text;
    }
    const std::string masked = MaskLogin(text.c_str(), size_t(text.GetLength()), end);
    return XJStringA(masked.data(), int(masked.size()));
}

XJStringA MaskPasswordsInText(const XJStringA& text)
{
    const char* p = text.c_str();
    const size_t length = size_t(text.GetLength());
    std::string out;
    out.reserve(length);
    size_t i = 0;
    while (i < length) {
        // A name=value item starts a word.
        if (IsNameChar(p[i]) && (i == 0 || !IsNameChar(p[i - 1]))) {
            size_t nameEnd = i;
            while (nameEnd < length && IsNameChar(p[nameEnd])) {
                ++nameEnd;
            }
            if (nameEnd < length && p[nameEnd] == '=') {
                const bool password = ContainsNoCase(p + i, nameEnd - i, "password");
                size_t valueEnd = nameEnd + 1;
                const bool quoted = valueEnd < length && p[valueEnd] == '"';
                if (quoted) {
                    ++valueEnd;
                    while (valueEnd < length && p[valueEnd] != '"') {
                        // A backslash takes the next character with it, so the inner quote of
                        // "a\"b" does not end the value. The test for a following character keeps
                        // valueEnd from passing length.
                        valueEnd += (p[valueEnd] == '\\' && valueEnd + 1 < length) ? 2 : 1;
                    }
                    if (valueEnd < length) {
                        ++valueEnd;
                    }
                } else {
                    while (valueEnd < length && !std::isspace(static_cast<unsigned char>(p[valueEnd]))) {
                        ++valueEnd;
                    }
                }
                out.append(p + i, nameEnd + 1 - i);
                // The name alone decides here: SP_Password=abc becomes SP_Password=***, whatever
                // the value looks like. A quoted value keeps its quotes around the mask.
                if (password) {
                    out += quoted ? "\"" : "";
                    out += kMaskedPassword;
                    out += quoted ? "\"" : "";
                } else if (quoted) {
                    // A raw command in quotes may itself be a login line.
                    const char* inner = p + nameEnd + 2;
                    const size_t innerLength = valueEnd - nameEnd - 2 - (p[valueEnd - 1] == '"' ? 1 : 0);
                    const size_t keywordEnd = LoginKeywordEnd(inner, innerLength);
                    if (keywordEnd != std::string::npos) {
                        out += '"';
                        out.append(inner, keywordEnd);
                        out += ' ';
                        out += kMaskedPassword;
                        out += '"';
                    } else {
                        out.append(p + nameEnd + 1, valueEnd - nameEnd - 1);
                    }
                } else {
                    out.append(p + nameEnd + 1, valueEnd - nameEnd - 1);
                }
                // Scanning resumes behind the whole value, so text such as b=c inside a="b=c" is
                // not taken for an item of its own.
                i = valueEnd;
                continue;
            }
            // A word without "=" is copied in one piece; going on from its middle is not needed,
            // as an item can start only at a word start.
            out.append(p + i, nameEnd - i);
            i = nameEnd;
            continue;
        }
        out += p[i];
        ++i;
    }
    return XJStringA(out.data(), int(out.size()));
}

bool CarriesLoginPassword(const ParamExchange& params)
{
    const ParamExchange::Entry* command = params.FindParameter("S_Command", ParamExchange::STRING);
    if (command && (command->m_StringValue == "Login" || command->m_StringValue == "Set_Password")) {
        return true;
    }
    for (const char* name : kRawTextNames) {
        const ParamExchange::Entry* raw = params.FindParameter(name, ParamExchange::STRING);
        if (raw && IsLoginLine(raw->m_StringValue.c_str(), raw->m_StringValue.GetLength())) {
            return true;
        }
    }
    return false;
}

void LogCommandParameters(XJLogFileList* logs, ParamExchange& params)
{
    // With tracing off the function leaves before any search or container copy is made.
    if (!logs || !logs->IsLogging(0, XJLOG_TRACE)) {
        return;
    }
    if (!CarriesLoginPassword(params)) {
        params.LogParameters(logs);
        return;
    }
    const ParamExchange::Entry* command = params.FindParameter("S_Command", ParamExchange::STRING);
    // Tested again because CarriesLoginPassword also answers true for a raw login line under
    // another command. In that case a second raw text that is no login line is logged as it
    // stands.
    const bool loginCommand =
        command && (command->m_StringValue == "Login" || command->m_StringValue == "Set_Password");
    ParamExchange shown(params);
    for (const char* name : kRawTextNames) {
        ParamExchange::Entry* raw = shown.FindParameter(name, ParamExchange::STRING);
        if (!raw) {
            continue;
        }
        // The masked text goes into the container made for the log, not through params, which the
        // caller goes on using with the real command text.
        const XJStringA masked = MaskLoginLine(raw->m_StringValue);
        // A login command whose raw text is not a plain login line: hide it all.
        raw->m_StringValue = (loginCommand && masked == raw->m_StringValue) ? XJStringA(kMaskedPassword) : masked;
    }
    shown.LogParameters(logs);
    // The copy read the switch; the caller's entry counts as read as well.
    params.MarkParameterUsed("CP_HideAtLogging");
}
