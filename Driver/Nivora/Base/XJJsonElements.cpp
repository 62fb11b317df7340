#include "Base/XJJsonElements.h"

#include <new>
#include <type_traits>

namespace json {

class UnknownElement::Imp {
public:
    virtual ~Imp() {}
    // Scalars are built in storage (the element's inline buffer), the
    // rest on the heap.
    virtual Imp* CloneInto(void* storage) const = 0;
    // Only for inline kinds: moves the value into storage.
    virtual Imp* MoveInto(void* storage) noexcept = 0;
    virtual bool Compare(const Imp& other) const = 0;
    virtual void Accept(Visitor& visitor) = 0;
    virtual void Accept(ConstVisitor& visitor) const = 0;
};

class UnknownElement::CastVisitor : public Visitor {
public:
    void Visit(Null&) override {}
    void Visit(Boolean&) override {}
    void Visit(String&) override {}
    void Visit(Number&) override {}
    void Visit(Object&) override {}
    void Visit(Array&) override {}
};

class UnknownElement::ConstCastVisitor : public ConstVisitor {
public:
    void Visit(const Null&) override {}
    void Visit(const Boolean&) override {}
    void Visit(const String&) override {}
    void Visit(const Number&) override {}
    void Visit(const Object&) override {}
    void Visit(const Array&) override {}
};

template <typename ElementTypeT>
class UnknownElement::CastVisitor_T : public CastVisitor {
public:
    using CastVisitor::Visit;
    void Visit(ElementTypeT& element) override { m_pElement = &element; }
    ElementTypeT* m_pElement = nullptr;
};

template <typename ElementTypeT>
class UnknownElement::ConstCastVisitor_T : public ConstCastVisitor {
public:
    using ConstCastVisitor::Visit;
    void Visit(const ElementTypeT& element) override { m_pElement = &element; }
    const ElementTypeT* m_pElement = nullptr;
};

template <typename ElementTypeT>
class UnknownElement::Imp_T : public UnknownElement::Imp {
public:
    Imp_T() = default;
    explicit Imp_T(const ElementTypeT& element) : m_Element(element) {}
    explicit Imp_T(ElementTypeT&& element) : m_Element(std::move(element)) {}

    static constexpr bool kInline = !std::is_same_v<ElementTypeT, Object> && !std::is_same_v<ElementTypeT, Array>;

    Imp* CloneInto(void* storage) const override
    {
        if constexpr (kInline) {
            return new (storage) Imp_T<ElementTypeT>(m_Element);
        } else {
            (void)storage;
            return new Imp_T<ElementTypeT>(m_Element);
        }
    }

    Imp* MoveInto(void* storage) noexcept override
    {
        if constexpr (kInline) {
            return new (storage) Imp_T<ElementTypeT>(std::move(m_Element));
        } else {
            (void)storage;
            return this;  // never called: heap values change hands by pointer
        }
    }

    bool Compare(const Imp& other) const override
    {
        ConstCastVisitor_T<ElementTypeT> castVisitor;
        other.Accept(castVisitor);
        return castVisitor.m_pElement && m_Element == *castVisitor.m_pElement;
    }

    void Accept(Visitor& visitor) override { visitor.Visit(m_Element); }
    void Accept(ConstVisitor& visitor) const override { visitor.Visit(m_Element); }

private:
    ElementTypeT m_Element{};
};

template <>
class UnknownElement::Imp_T<Null> : public UnknownElement::Imp {
public:
    Imp* CloneInto(void*) const override { return SharedNullImp(); }
    Imp* MoveInto(void*) noexcept override { return SharedNullImp(); }

    bool Compare(const Imp& other) const override
    {
        ConstCastVisitor_T<Null> castVisitor;
        other.Accept(castVisitor);
        return castVisitor.m_pElement != nullptr;
    }

    void Accept(Visitor& visitor) override { visitor.Visit(m_Element); }
    void Accept(ConstVisitor& visitor) const override { visitor.Visit(m_Element); }

private:
    Null m_Element;
};

// Null carries no data, so every null element shares one holder that is
// never deleted; default elements and array growth then cost no allocation.
UnknownElement::Imp* UnknownElement::SharedNullImp()
{
    static Imp* const imp = new Imp_T<Null>();
    return imp;
}

// UnknownElement

namespace {
template <typename T>
constexpr bool FitsInline(size_t size)
{
    return sizeof(T) <= size && alignof(T) <= 8;
}
}  // namespace

UnknownElement::UnknownElement() : m_pImp(SharedNullImp()) {}

UnknownElement::UnknownElement(const UnknownElement& other) : m_pImp(other.m_pImp->CloneInto(m_Inline)) {}

UnknownElement::UnknownElement(UnknownElement&& other) noexcept : m_pImp(SharedNullImp())
{
    TakeFrom(other);
}

UnknownElement::UnknownElement(const Object& object) : m_pImp(new Imp_T<Object>(object)) {}
UnknownElement::UnknownElement(const Array& array) : m_pImp(new Imp_T<Array>(array)) {}
UnknownElement::UnknownElement(const Number& number) : m_pImp(new (m_Inline) Imp_T<Number>(number)) {}
UnknownElement::UnknownElement(const Boolean& boolean) : m_pImp(new (m_Inline) Imp_T<Boolean>(boolean)) {}
UnknownElement::UnknownElement(const String& string) : m_pImp(new (m_Inline) Imp_T<String>(string)) {}
UnknownElement::UnknownElement(const Null&) : m_pImp(SharedNullImp()) {}
UnknownElement::UnknownElement(double number) : m_pImp(new (m_Inline) Imp_T<Number>(Number(number))) {}
UnknownElement::UnknownElement(int number) : m_pImp(new (m_Inline) Imp_T<Number>(Number(number))) {}
UnknownElement::UnknownElement(bool boolean) : m_pImp(new (m_Inline) Imp_T<Boolean>(Boolean(boolean))) {}
UnknownElement::UnknownElement(const std::string& string) : m_pImp(new (m_Inline) Imp_T<String>(String(string))) {}
UnknownElement::UnknownElement(std::string&& string) : m_pImp(new (m_Inline) Imp_T<String>(String(std::move(string))))
{
}
UnknownElement::UnknownElement(const char* string)
    : m_pImp(new (m_Inline) Imp_T<String>(String(string ? std::string(string) : std::string())))
{
}

UnknownElement::~UnknownElement()
{
    Release();
}

void UnknownElement::Release()
{
    static_assert(FitsInline<Imp_T<Number>>(kInlineSize) && FitsInline<Imp_T<Boolean>>(kInlineSize) &&
                      FitsInline<Imp_T<String>>(kInlineSize),
                  "the inline buffer holds every scalar kind");
    if (IsInline()) {
        m_pImp->~Imp();
    } else if (m_pImp != SharedNullImp()) {
        delete m_pImp;
    }
    m_pImp = SharedNullImp();
}

void UnknownElement::TakeFrom(UnknownElement& other) noexcept
{
    if (other.IsInline()) {
        m_pImp = other.m_pImp->MoveInto(m_Inline);
        other.Release();
    } else {
        m_pImp = other.m_pImp;
        other.m_pImp = SharedNullImp();
    }
}

UnknownElement& UnknownElement::operator=(const UnknownElement& other)
{
    if (this != &other) {
        // Copy first: a failed copy leaves this element as it was.
        UnknownElement copy(other);
        *this = std::move(copy);
    }
    return *this;
}

UnknownElement& UnknownElement::operator=(UnknownElement&& other) noexcept
{
    if (this != &other) {
        // other may live inside this element's own tree: take it out first.
        UnknownElement taken(std::move(other));
        Release();
        TakeFrom(taken);
    }
    return *this;
}

template <typename ElementTypeT>
const ElementTypeT& UnknownElement::CastTo() const
{
    ConstCastVisitor_T<ElementTypeT> castVisitor;
    m_pImp->Accept(castVisitor);
    if (castVisitor.m_pElement == nullptr) {
        throw Exception("Bad cast");
    }
    return *castVisitor.m_pElement;
}

template <typename ElementTypeT>
ElementTypeT& UnknownElement::ConvertTo()
{
    CastVisitor_T<ElementTypeT> castVisitor;
    m_pImp->Accept(castVisitor);
    if (castVisitor.m_pElement == nullptr) {
        if constexpr (std::is_same_v<ElementTypeT, Null>) {
            Release();
        } else if constexpr (Imp_T<ElementTypeT>::kInline) {
            Release();
            m_pImp = new (m_Inline) Imp_T<ElementTypeT>();
        } else {
            // Allocated first: a failure leaves the element as it was.
            Imp* imp = new Imp_T<ElementTypeT>();
            Release();
            m_pImp = imp;
        }
        m_pImp->Accept(castVisitor);
    }
    return *castVisitor.m_pElement;
}

UnknownElement::operator const Object&() const
{
    return CastTo<Object>();
}
UnknownElement::operator const Array&() const
{
    return CastTo<Array>();
}
UnknownElement::operator const Number&() const
{
    return CastTo<Number>();
}
UnknownElement::operator const Boolean&() const
{
    return CastTo<Boolean>();
}
UnknownElement::operator const String&() const
{
    return CastTo<String>();
}
UnknownElement::operator const Null&() const
{
    return CastTo<Null>();
}

UnknownElement::operator Object&()
{
    return ConvertTo<Object>();
}
UnknownElement::operator Array&()
{
    return ConvertTo<Array>();
}
UnknownElement::operator Number&()
{
    return ConvertTo<Number>();
}
UnknownElement::operator Boolean&()
{
    return ConvertTo<Boolean>();
}
UnknownElement::operator String&()
{
    return ConvertTo<String>();
}
UnknownElement::operator Null&()
{
    return ConvertTo<Null>();
}

UnknownElement& UnknownElement::operator[](const std::string& name)
{
    return ConvertTo<Object>()[name];
}

const UnknownElement& UnknownElement::operator[](const std::string& name) const
{
    return CastTo<Object>()[name];
}

UnknownElement& UnknownElement::operator[](size_t index)
{
    return ConvertTo<Array>()[index];
}

const UnknownElement& UnknownElement::operator[](size_t index) const
{
    return CastTo<Array>()[index];
}

void UnknownElement::Accept(Visitor& visitor)
{
    m_pImp->Accept(visitor);
}

void UnknownElement::Accept(ConstVisitor& visitor) const
{
    m_pImp->Accept(visitor);
}

bool UnknownElement::operator==(const UnknownElement& other) const
{
    return m_pImp->Compare(*other.m_pImp);
}

// Array

Array::iterator Array::Insert(const UnknownElement& element)
{
    m_Elements.push_back(element);
    return m_Elements.end() - 1;
}

Array::iterator Array::Insert(UnknownElement&& element)
{
    m_Elements.push_back(std::move(element));
    return m_Elements.end() - 1;
}

Array::iterator Array::Insert(const UnknownElement& element, iterator where)
{
    return m_Elements.insert(where, element);
}

Array::iterator Array::Erase(iterator where)
{
    return m_Elements.erase(where);
}

void Array::Resize(size_t newSize)
{
    m_Elements.resize(newSize);
}

UnknownElement& Array::operator[](size_t index)
{
    if (index >= m_Elements.size()) {
        m_Elements.resize(index + 1);
    }
    return m_Elements[index];
}

const UnknownElement& Array::operator[](size_t index) const
{
    if (index >= m_Elements.size()) {
        throw Exception("Array out of bounds");
    }
    return m_Elements[index];
}

bool Array::operator==(const Array& other) const
{
    if (m_Elements.size() != other.m_Elements.size()) {
        return false;
    }
    for (size_t i = 0; i < m_Elements.size(); ++i) {
        if (!(m_Elements[i] == other.m_Elements[i])) {
            return false;
        }
    }
    return true;
}

// Object

Object::iterator Object::FindMember(const std::string& name)
{
    iterator it = m_Members.begin();
    for (; it != m_Members.end(); ++it) {
        if (it->name == name) {
            break;
        }
    }
    return it;
}

Object::const_iterator Object::FindMember(const std::string& name) const
{
    const_iterator it = m_Members.begin();
    for (; it != m_Members.end(); ++it) {
        if (it->name == name) {
            break;
        }
    }
    return it;
}

Object::iterator Object::Insert(const Member& member)
{
    return Insert(member, m_Members.end());
}

Object::iterator Object::Insert(Member&& member)
{
    if (FindMember(member.name) != m_Members.end()) {
        throw Exception("Object member already exists: " + member.name);
    }
    m_Members.push_back(std::move(member));
    return m_Members.end() - 1;
}

Object::iterator Object::Insert(const Member& member, iterator where)
{
    if (FindMember(member.name) != m_Members.end()) {
        throw Exception("Object member already exists: " + member.name);
    }
    return m_Members.insert(where, member);
}

Object::iterator Object::Erase(iterator where)
{
    return m_Members.erase(where);
}

UnknownElement& Object::operator[](const std::string& name)
{
    iterator it = FindMember(name);
    if (it == m_Members.end()) {
        it = Insert(Member(name));
    }
    return it->element;
}

const UnknownElement& Object::operator[](const std::string& name) const
{
    const_iterator it = FindMember(name);
    if (it == m_Members.end()) {
        throw Exception("Object member not found: " + name);
    }
    return it->element;
}

bool Object::operator==(const Object& other) const
{
    if (m_Members.size() != other.m_Members.size()) {
        return false;
    }
    for (size_t i = 0; i < m_Members.size(); ++i) {
        if (!(m_Members[i] == other.m_Members[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace json

namespace {

class BoolOrTextVisitor : public json::ConstVisitor {
public:
    void Visit(const json::Null&) override {}
    void Visit(const json::Boolean& element) override { m_pBoolean = &element; }
    void Visit(const json::String& element) override { m_pString = &element; }
    void Visit(const json::Number&) override {}
    void Visit(const json::Object&) override {}
    void Visit(const json::Array&) override {}

    const json::Boolean* m_pBoolean = nullptr;
    const json::String* m_pString = nullptr;
};

}  // namespace

bool JsonElementToBool(const json::UnknownElement& element)
{
    BoolOrTextVisitor visitor;
    element.Accept(visitor);
    if (visitor.m_pBoolean) {
        return visitor.m_pBoolean->Value();
    }
    if (visitor.m_pString) {
        if (visitor.m_pString->Value() == "true") {
            return true;
        }
        if (visitor.m_pString->Value() == "false") {
            return false;
        }
    }
    throw json::Exception("Bad cast");
}
