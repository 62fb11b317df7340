// In-memory JSON documents: one value element type holding any of the six
// JSON kinds, with typed read-only and writable views.
//
// Read-only views throw json::Exception("Bad cast") for another kind; writable
// views turn the element into the default value of the wanted kind. Note that
// a non-const element picks the writable view, so read through a const
// reference when the kind must not change.
#pragma once

#include <cstddef>
#include <deque>
#include <stdexcept>
#include <string>
#include <utility>

namespace json {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

template <typename DataTypeT>
class TrivialType_T {
public:
    TrivialType_T(DataTypeT value = DataTypeT()) : m_Value(std::move(value)) {}

    DataTypeT& Value() { return m_Value; }
    const DataTypeT& Value() const { return m_Value; }

    operator DataTypeT&() { return m_Value; }
    operator const DataTypeT&() const { return m_Value; }

    bool operator==(const TrivialType_T& other) const { return m_Value == other.m_Value; }
    bool operator!=(const TrivialType_T& other) const { return !(*this == other); }

private:
    DataTypeT m_Value;
};

typedef TrivialType_T<double> Number;
typedef TrivialType_T<bool> Boolean;
typedef TrivialType_T<std::string> String;

class Null {
public:
    bool operator==(const Null&) const { return true; }
    bool operator!=(const Null&) const { return false; }
};

class Object;
class Array;
class Reader;

class Visitor {
public:
    virtual ~Visitor() {}
    virtual void Visit(Null& element) = 0;
    virtual void Visit(Boolean& element) = 0;
    virtual void Visit(String& element) = 0;
    virtual void Visit(Number& element) = 0;
    virtual void Visit(Object& element) = 0;
    virtual void Visit(Array& element) = 0;
};

class ConstVisitor {
public:
    virtual ~ConstVisitor() {}
    virtual void Visit(const Null& element) = 0;
    virtual void Visit(const Boolean& element) = 0;
    virtual void Visit(const String& element) = 0;
    virtual void Visit(const Number& element) = 0;
    virtual void Visit(const Object& element) = 0;
    virtual void Visit(const Array& element) = 0;
};

class UnknownElement {
public:
    UnknownElement();
    UnknownElement(const UnknownElement& other);
    // The moved-from element holds Null.
    UnknownElement(UnknownElement&& other) noexcept;
    UnknownElement(const Object& object);
    UnknownElement(const Array& array);
    UnknownElement(const Number& number);
    UnknownElement(const Boolean& boolean);
    UnknownElement(const String& string);
    UnknownElement(const Null& null);
    // Plain values, so that element = 1.5 or element = "text" pick the
    // intended kind (a string literal would otherwise become a boolean).
    UnknownElement(double number);
    UnknownElement(int number);
    UnknownElement(bool boolean);
    UnknownElement(const std::string& string);
    UnknownElement(std::string&& string);
    UnknownElement(const char* string);

    ~UnknownElement();

    UnknownElement& operator=(const UnknownElement& other);
    UnknownElement& operator=(UnknownElement&& other) noexcept;

    operator const Object&() const;
    operator const Array&() const;
    operator const Number&() const;
    operator const Boolean&() const;
    operator const String&() const;
    operator const Null&() const;

    operator Object&();
    operator Array&();
    operator Number&();
    operator Boolean&();
    operator String&();
    operator Null&();

    UnknownElement& operator[](const std::string& name);
    const UnknownElement& operator[](const std::string& name) const;
    UnknownElement& operator[](size_t index);
    const UnknownElement& operator[](size_t index) const;

    void Accept(Visitor& visitor);
    void Accept(ConstVisitor& visitor) const;

    bool operator==(const UnknownElement& other) const;
    bool operator!=(const UnknownElement& other) const { return !(*this == other); }

private:
    class Imp;
    template <typename ElementTypeT>
    class Imp_T;

    class CastVisitor;
    class ConstCastVisitor;
    template <typename ElementTypeT>
    class CastVisitor_T;
    template <typename ElementTypeT>
    class ConstCastVisitor_T;

    template <typename ElementTypeT>
    const ElementTypeT& CastTo() const;
    template <typename ElementTypeT>
    ElementTypeT& ConvertTo();

    static Imp* SharedNullImp();
    void Release();
    bool IsInline() const { return static_cast<const void*>(m_pImp) == static_cast<const void*>(m_Inline); }
    // Takes other's value (other then holds Null); this holds nothing yet.
    void TakeFrom(UnknownElement& other) noexcept;

    // Numbers, booleans and strings live inside the element: a parsed
    // document then needs no heap block per value.
    static constexpr size_t kInlineSize = 40;
    alignas(8) unsigned char m_Inline[kInlineSize];
    Imp* m_pImp;
};

class Array {
public:
    typedef std::deque<UnknownElement> Elements;
    typedef Elements::iterator iterator;
    typedef Elements::const_iterator const_iterator;

    iterator Begin() { return m_Elements.begin(); }
    iterator End() { return m_Elements.end(); }
    const_iterator Begin() const { return m_Elements.begin(); }
    const_iterator End() const { return m_Elements.end(); }
    iterator begin() { return m_Elements.begin(); }
    iterator end() { return m_Elements.end(); }
    const_iterator begin() const { return m_Elements.begin(); }
    const_iterator end() const { return m_Elements.end(); }

    // Appends at the end.
    iterator Insert(const UnknownElement& element);
    iterator Insert(UnknownElement&& element);
    iterator Insert(const UnknownElement& element, iterator where);
    iterator Erase(iterator where);
    void Resize(size_t newSize);
    void Clear() { m_Elements.clear(); }

    size_t Size() const { return m_Elements.size(); }
    bool Empty() const { return m_Elements.empty(); }

    // Grows the array to index + 1 elements (new ones Null) when needed.
    UnknownElement& operator[](size_t index);
    // Throws "Array out of bounds" for an index not below the size.
    const UnknownElement& operator[](size_t index) const;

    bool operator==(const Array& other) const;
    bool operator!=(const Array& other) const { return !(*this == other); }

private:
    Elements m_Elements;
};

class Object {
public:
    struct Member {
        Member(std::string nameIn = std::string(), UnknownElement elementIn = UnknownElement())
            : name(std::move(nameIn)), element(std::move(elementIn))
        {
        }
        bool operator==(const Member& other) const { return name == other.name && element == other.element; }
        std::string name;
        UnknownElement element;
    };

    // A deque keeps references to members valid while others are appended.
    typedef std::deque<Member> Members;
    typedef Members::iterator iterator;
    typedef Members::const_iterator const_iterator;

    iterator Begin() { return m_Members.begin(); }
    iterator End() { return m_Members.end(); }
    const_iterator Begin() const { return m_Members.begin(); }
    const_iterator End() const { return m_Members.end(); }
    iterator begin() { return m_Members.begin(); }
    iterator end() { return m_Members.end(); }
    const_iterator begin() const { return m_Members.begin(); }
    const_iterator end() const { return m_Members.end(); }

    size_t Size() const { return m_Members.size(); }
    bool Empty() const { return m_Members.empty(); }

    // First member of that name (linear search in member order), or End().
    iterator FindMember(const std::string& name);
    const_iterator FindMember(const std::string& name) const;

    // Appends; throws "Object member already exists: <name>" for a taken name.
    iterator Insert(const Member& member);
    iterator Insert(Member&& member);
    iterator Insert(const Member& member, iterator where);
    iterator Erase(iterator where);
    void Clear() { m_Members.clear(); }

    // Appends a Null member when the name is missing.
    UnknownElement& operator[](const std::string& name);
    // Throws "Object member not found: <name>" when the name is missing.
    const UnknownElement& operator[](const std::string& name) const;

    bool operator==(const Object& other) const;
    bool operator!=(const Object& other) const { return !(*this == other); }

private:
    friend class Reader;  // appends parsed members after its own duplicate check
    Members m_Members;
};

}  // namespace json

// A boolean, or a String reading exactly "true" or "false"; else "Bad cast".
bool JsonElementToBool(const json::UnknownElement& element);

// Name used by the colour-sensor code for the same conversion.
inline bool ReadJsonBool(const json::UnknownElement& element)
{
    return JsonElementToBool(element);
}
