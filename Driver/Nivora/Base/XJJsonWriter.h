// Documents to JSON text, compact or indented with one tab per level.
#pragma once

#include "Base/XJJsonElements.h"

#include <cstddef>
#include <cstring>
#include <ostream>
#include <string>

namespace json {

class Writer : private ConstVisitor {
public:
    // Indented: every member or element on its own line, "name" : value;
    // compact: one line without blanks. The stream is flushed at the end (and
    // after each line when indenting). The stream's settings are left as
    // they were.
    static void Write(const UnknownElement& element, std::ostream& ostr, bool bIndent = true);
    static void Write(const Object& object, std::ostream& ostr, bool bIndent = true);
    static void Write(const Array& array, std::ostream& ostr, bool bIndent = true);

private:
    Writer(std::ostream& ostr, bool bIndent);

    void Visit(const Null& null) override;
    void Visit(const Boolean& boolean) override;
    void Visit(const String& string) override;
    void Visit(const Number& number) override;
    void Visit(const Object& object) override;
    void Visit(const Array& array) override;

    void WriteString(const std::string& text);
    void WriteNumber(double value);
    void WriteObject(const Object& object);
    void WriteArray(const Array& array);

    void NewLine();
    void Indent();
    void Emit();
    void Finish();

    void Put(char c)
    {
        if (m_nUsed == kChunkSize) {
            Emit();
        }
        m_Chunk[m_nUsed++] = c;
    }
    void Put(const char* text, size_t length)
    {
        if (length <= kChunkSize - m_nUsed) {
            std::memcpy(m_Chunk + m_nUsed, text, length);
            m_nUsed += length;
            return;
        }
        PutLong(text, length);
    }
    void PutLong(const char* text, size_t length);

    // Text goes out through a chunk of our own: far fewer stream calls.
    static constexpr size_t kChunkSize = 8192;

    std::ostream& m_ostr;
    bool m_bIndent;
    // Flushing a string's buffer changes nothing: lines then go out in chunks.
    bool m_bFlushLines;
    // No number flags on the stream: the plain notation applies.
    bool m_bPlainNumbers;
    int m_nDepth = 0;
    size_t m_nUsed = 0;
    char m_Chunk[kChunkSize];
};

}  // namespace json
