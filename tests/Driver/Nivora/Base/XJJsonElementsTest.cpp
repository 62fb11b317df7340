/*
 * Checks the JSON element tree: conversion between kinds, lookup, growth, equality, copying and
 * visiting. The rule behind most cases is that constness decides what an access does. Through a
 * const element a wrong kind or a missing entry throws, while a writable access converts the
 * element or creates the entry. Tests therefore cast to const before they read, so that a check
 * cannot alter or repair what it looks at. Stored kinds are named through a visitor, which
 * converts nothing.
 */
#include "Base/XJJsonElements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Runs the call and returns the json::Exception text, or "" when none came.
std::string ExceptionText(const std::function<void()>& call)
{
    // Other exception types pass through and fail the test. Comparing the text checks in one step
    // that the call threw and why.
    try {
        call();
    } catch (const json::Exception& e) {
        return e.what();
    }
    return "";
}

// Names the kind an element holds, through the visitor interface.
class KindVisitor : public json::ConstVisitor {
public:
    void Visit(const json::Null&) override { kind = "null"; }
    void Visit(const json::Boolean&) override { kind = "boolean"; }
    void Visit(const json::String&) override { kind = "string"; }
    void Visit(const json::Number&) override { kind = "number"; }
    void Visit(const json::Object&) override { kind = "object"; }
    void Visit(const json::Array&) override { kind = "array"; }
    std::string kind;
};

// The const parameter selects the const Accept, so asking for the kind leaves the element as it
// is.
std::string KindOf(const json::UnknownElement& element)
{
    KindVisitor visitor;
    element.Accept(visitor);
    return visitor.kind;
}

std::vector<std::string> MemberNames(const json::Object& object)
{
    std::vector<std::string> names;
    for (const json::Object::Member& member : object) {
        names.push_back(member.name);
    }
    return names;
}

}  // namespace

TEST(XJJsonElements, ReadOnlyViewOfAnotherKindThrowsBadCastAndChangesNothing)
{
    const json::UnknownElement null;
    EXPECT_EQ(KindOf(null), "null");
    EXPECT_EQ(ExceptionText([&] { (void)static_cast<const json::Number&>(null); }), "Bad cast");
    EXPECT_EQ(ExceptionText([&] { (void)static_cast<const json::Object&>(null); }), "Bad cast");
    EXPECT_EQ(ExceptionText([&] { (void)static_cast<const json::Array&>(null); }), "Bad cast");
    EXPECT_EQ(ExceptionText([&] { (void)static_cast<const json::String&>(null); }), "Bad cast");
    EXPECT_EQ(ExceptionText([&] { (void)static_cast<const json::Boolean&>(null); }), "Bad cast");
    // A const lookup by name cannot turn the null into an object, so it throws like the casts
    // above.
    EXPECT_EQ(ExceptionText([&] { (void)null["a"]; }), "Bad cast");
    EXPECT_EQ(KindOf(null), "null");

    const json::UnknownElement number(2.5);
    EXPECT_EQ(static_cast<const json::Number&>(number).Value(), 2.5);
    EXPECT_EQ(ExceptionText([&] { (void)static_cast<const json::Null&>(number); }), "Bad cast");
    EXPECT_EQ(KindOf(number), "number");
}

TEST(XJJsonElements, WritableViewTurnsAnotherKindIntoItsDefault)
{
    json::UnknownElement element;
    // Binding a writable reference runs the conversion that replaces the content. Each later view
    // below converts the same element again, so the test does not go back to an earlier reference.
    json::Number& number = element;
    EXPECT_EQ(number.Value(), 0.0);
    EXPECT_EQ(KindOf(element), "number");

    element = 7.0;
    // The number becomes an array and grows up to the index used, which gives four nulls; the old
    // 7 is gone.
    element[3];  // index access on a number
    // The cast to const matters: a writable view would turn a wrong kind into an empty array and
    // hide the cause.
    const json::Array& array = static_cast<const json::UnknownElement&>(element);
    ASSERT_EQ(array.Size(), 4u);
    for (const json::UnknownElement& item : array) {
        EXPECT_EQ(KindOf(item), "null");
    }

    json::String& text = element;
    EXPECT_EQ(text.Value(), "");
    json::Boolean& boolean = element;
    EXPECT_FALSE(boolean.Value());
    json::Object& object = element;
    EXPECT_TRUE(object.Empty());

    // The same kind keeps its content.
    element["k"] = "v";
    json::Object& again = element;
    ASSERT_EQ(again.Size(), 1u);
    // The inner cast makes the String view a checked one: had k held another kind, this would
    // throw instead of yielding a fresh empty string.
    EXPECT_EQ(static_cast<const json::String&>(static_cast<const json::UnknownElement&>(again["k"])).Value(), "v");
}

TEST(XJJsonElements, PlainValuesPickTheirKind)
{
    // A string literal must not become a boolean through the pointer conversion.
    EXPECT_EQ(KindOf(json::UnknownElement("text")), "string");
    EXPECT_EQ(KindOf(json::UnknownElement(std::string("text"))), "string");
    EXPECT_EQ(KindOf(json::UnknownElement(true)), "boolean");
    EXPECT_EQ(KindOf(json::UnknownElement(3)), "number");
    EXPECT_EQ(KindOf(json::UnknownElement(3.5)), "number");
    EXPECT_EQ(KindOf(json::UnknownElement(json::Null())), "null");
    EXPECT_EQ(KindOf(json::UnknownElement(json::Object())), "object");
    EXPECT_EQ(KindOf(json::UnknownElement(json::Array())), "array");
    // A null character pointer still selects the string kind, not the null kind.
    EXPECT_EQ(KindOf(json::UnknownElement(static_cast<const char*>(nullptr))), "string");
}

TEST(XJJsonElements, ObjectKeepsInsertionOrderAndUniqueNames)
{
    json::Object object;
    object["a"] = 1;
    object["c"] = 3;
    object["b"] = 2;
    EXPECT_EQ(MemberNames(object), (std::vector<std::string>{"a", "c", "b"}));

    object["a"] = "again";  // existing member: no new one
    EXPECT_EQ(object.Size(), 3u);

    // Insert refuses a name that is already present, where the index operator above hands out the
    // existing member to be overwritten.
    EXPECT_EQ(ExceptionText([&] { object.Insert(json::Object::Member("c", 9)); }), "Object member already exists: c");
    EXPECT_EQ(object.Size(), 3u);

    const json::Object& constObject = object;
    EXPECT_EQ(ExceptionText([&] { (void)constObject["x"]; }), "Object member not found: x");
    // Names compare byte by byte, case-sensitive.
    EXPECT_EQ(ExceptionText([&] { (void)constObject["A"]; }), "Object member not found: A");
    EXPECT_EQ(constObject.FindMember("A"), constObject.End());
    // Insertion order was a, c, b, so b stands at position 2.
    EXPECT_EQ(constObject.FindMember("b") - constObject.Begin(), 2);
    // The explicit length keeps the zero byte in the name. It is a fourth member, and looking up
    // "a" still finds the first one.
    object[std::string("a\0b", 3)] = 1;
    EXPECT_EQ(constObject.FindMember("a"), constObject.Begin());
    EXPECT_EQ(object.Size(), 4u);
}

TEST(XJJsonElements, ReferencesToMembersSurviveLaterInsertions)
{
    json::Object object;
    // The reference is taken while the object has one member and is written through after 1000
    // more. Storage that moved its members while growing would leave it dangling.
    json::UnknownElement& first = object["first"];
    for (int i = 0; i < 1000; ++i) {
        object["m" + std::to_string(i)] = i;
    }
    first = "still here";
    EXPECT_EQ(static_cast<const json::String&>(static_cast<const json::Object&>(object)["first"]).Value(),
              "still here");

    json::Array array;
    json::UnknownElement& head = array[0];
    // One access makes the array grow by 5000 elements at once, with head still in use.
    array[5000] = 1;
    head = true;
    EXPECT_TRUE(static_cast<const json::Boolean&>(static_cast<const json::Array&>(array)[0]).Value());
}

TEST(XJJsonElements, ArrayGrowsOnWritableAccessAndRefusesConstOutOfBounds)
{
    json::Array array;
    array[2] = "x";
    ASSERT_EQ(array.Size(), 3u);
    EXPECT_EQ(KindOf(array[0]), "null");

    const json::Array& constArray = array;
    EXPECT_EQ(KindOf(constArray[2]), "string");
    EXPECT_EQ(ExceptionText([&] { (void)constArray[3]; }), "Array out of bounds");
    // The largest index catches a check written as index + 1 > size, where the sum would wrap to
    // 0.
    EXPECT_EQ(ExceptionText([&] { (void)constArray[static_cast<size_t>(-1)]; }), "Array out of bounds");
    EXPECT_EQ(array.Size(), 3u);

    // The element passes a const index on to the array it holds, with the same bounds check.
    const json::UnknownElement element(array);
    EXPECT_EQ(ExceptionText([&] { (void)element[3]; }), "Array out of bounds");
}

TEST(XJJsonElements, Equality)
{
    json::Object ab;
    ab["a"] = 1;
    ab["b"] = 2;
    json::Object ba;
    ba["b"] = 2;
    ba["a"] = 1;
    json::Object abCopy(ab);

    json::Array one;
    one[0] = 1;
    json::Array oneNull;
    oneNull[0] = 1;
    // The bare access appends a null, so this array is [1, null]. It must differ from [1], because
    // a trailing null counts.
    oneNull[1];

    json::Array nested;
    nested[0] = ab;
    json::Array nestedOther;
    nestedOther[0] = ba;

    const double nan = std::nan("");
    // The operands are elements, so each row also uses the implicit conversion from the plain
    // value.
    struct Case {
        json::UnknownElement left;
        json::UnknownElement right;
        bool equal;
    } cases[] = {
        {json::Null(), json::Null(), true},
        {json::Null(), 0, false},
        {1.5, 1.5, true},
        {1.5, 2.5, false},
        {nan, nan, false},
        {true, true, true},
        {true, false, false},
        {true, 1, false},
        {"abc", "abc", true},
        {"abc", "abd", false},
        {std::string("a\0b", 3), std::string("a\0c", 3), false},
        {"1", 1, false},
        {ab, abCopy, true},
        {ab, ba, false},  // member order counts
        {one, oneNull, false},
        {one, one, true},
        {nested, nested, true},
        {nested, nestedOther, false},
        {json::Object(), json::Array(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.left == c.right, c.equal) << KindOf(c.left) << " vs " << KindOf(c.right);
        // Both operators are checked, so that they stay exact opposites, for NaN as well.
        EXPECT_EQ(c.left != c.right, !c.equal);
    }
}

TEST(XJJsonElements, CopiesAreDeepAndMovesLeaveNull)
{
    json::UnknownElement original;
    // Chained writable access builds the tree on the way: the null becomes an object, its new
    // member list an array, and the second entry an object again.
    original["list"][0] = "a";
    original["list"][1]["inner"] = 1;

    json::UnknownElement copy(original);
    // The copy is changed two levels down and lengthened. The original must still show 1 and two
    // entries, which a shared subtree would not.
    copy["list"][1]["inner"] = 2;
    copy["list"][2] = false;
    const json::UnknownElement& constOriginal = original;
    EXPECT_EQ(static_cast<const json::Number&>(constOriginal["list"][1]["inner"]).Value(), 1.0);
    EXPECT_EQ(static_cast<const json::Array&>(constOriginal["list"]).Size(), 2u);

    json::UnknownElement assigned;
    assigned = original;
    EXPECT_TRUE(assigned == original);
    assigned = assigned;  // self-assignment changes nothing
    EXPECT_TRUE(assigned == original);

    json::UnknownElement moved(std::move(assigned));
    EXPECT_TRUE(moved == original);
    // A moved-from element is a usable null; the next line assigns to it again.
    EXPECT_EQ(KindOf(assigned), "null");
    assigned = std::move(moved);
    EXPECT_TRUE(assigned == original);
    EXPECT_EQ(KindOf(moved), "null");

    // An element may take a value out of its own tree, scalar or not.
    json::UnknownElement tree;
    tree["a"]["b"] = "a text too long for the string's own buffer";
    // The source lies inside the tree that the assignment replaces, so its value has to be taken
    // out before the old content is destroyed.
    tree = std::move(tree["a"]["b"]);
    EXPECT_EQ(static_cast<const json::String&>(tree).Value(), "a text too long for the string's own buffer");
    json::UnknownElement outer;
    outer["x"][0] = 1.5;
    // The same with a copy: outer["x"] belongs to the object that is being overwritten.
    outer = outer["x"];
    EXPECT_EQ(KindOf(outer), "array");
    EXPECT_EQ(static_cast<const json::Number&>(static_cast<const json::UnknownElement&>(outer)[0]).Value(), 1.5);
    // Here the value taken out of the tree is a scalar, and the array around it goes away.
    outer = std::move(outer[0]);
    EXPECT_EQ(static_cast<const json::Number&>(outer).Value(), 1.5);
}

TEST(XJJsonElements, ElementToBool)
{
    struct Case {
        json::UnknownElement element;
        const char* error;  // nullptr: the value below
        bool value;
    } cases[] = {
        {true, nullptr, true},
        {false, nullptr, false},
        {"true", nullptr, true},
        {"false", nullptr, false},
        {"TRUE", "Bad cast", false},
        {"true ", "Bad cast", false},
        {"", "Bad cast", false},
        {1, "Bad cast", false},
        {json::Null(), "Bad cast", false},
        {json::Array(), "Bad cast", false},
    };
    // Only booleans and the exact texts true and false convert. Upper case, a trailing space or
    // the number 1 is refused, with no trimming and no rule that non-zero means true.
    for (const Case& c : cases) {
        if (c.error) {
            EXPECT_EQ(ExceptionText([&] { JsonElementToBool(c.element); }), c.error) << KindOf(c.element);
        } else {
            EXPECT_EQ(JsonElementToBool(c.element), c.value);
            // Both readers must agree on the values that convert.
            EXPECT_EQ(ReadJsonBool(c.element), c.value);
        }
    }
}

TEST(XJJsonElements, WritableVisitorCanChangeValues)
{
    // The container overloads pass the visitor on to their children, so a single Accept on the
    // root reaches values at any depth. Nulls and booleans are left alone.
    class Doubler : public json::Visitor {
    public:
        void Visit(json::Null&) override {}
        void Visit(json::Boolean&) override {}
        void Visit(json::String& s) override { s.Value() += s.Value(); }
        void Visit(json::Number& n) override { n.Value() *= 2; }
        void Visit(json::Object& o) override
        {
            for (json::Object::Member& m : o) {
                m.element.Accept(*this);
            }
        }
        void Visit(json::Array& a) override
        {
            for (json::UnknownElement& e : a) {
                e.Accept(*this);
            }
        }
    };

    json::UnknownElement element;
    element["n"] = 2;
    element["s"][0] = "ab";
    Doubler doubler;
    element.Accept(doubler);

    // Built in the same member order, n before s, because equality of objects depends on it. The
    // tree {n: 2, s: ["ab"]} must become {n: 4, s: ["abab"]}.
    json::UnknownElement expected;
    expected["n"] = 4;
    expected["s"][0] = "abab";
    EXPECT_TRUE(element == expected);
}
