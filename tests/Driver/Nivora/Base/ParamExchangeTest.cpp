#include "Base/ParamExchange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

std::string ExchangeStr(const XJStringA& s)
{
    return std::string(s.c_str(), static_cast<size_t>(s.GetLength()));
}
std::string ExchangeStr(const XJBinaryBuffer& s)
{
    return std::string(s.c_str(), static_cast<size_t>(s.GetLength()));
}

std::string Num(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%g", v);
    return buf;
}

std::vector<std::string> Names(const ParamExchange& p)
{
    std::vector<std::string> names;
    for (int i = 0; i < p.GetParameterCount(); ++i)
        names.push_back(ExchangeStr(p.GetParameterAt(i).m_Name));
    return names;
}

const std::string kMissing = "-25 (ERR_NOT_FOUND): ParamExchange::ExtractParameter, Parameter 'X' is missing!";

std::string WrongType(const char* name, const char* type, const char* location = "ParamExchange::ExtractParameter")
{
    return std::string("-18 (ERR_WRONG_PARAMETER): ") + location + ", Parameter '" + name + "' is not of type " + type +
           "!";
}

std::string Range(const std::string& what, const char* location = "ParamExchange::ExtractParameter")
{
    return std::string("-18 (ERR_WRONG_PARAMETER): ") + location + ", Parameter " + what + " is out of range " + "";
}

// I: INT32 7, D: DOUBLE 2.5, P: PTR 0x1234, S: STRING "t\0x", B: INT32 2,
// N: INT32 -1, Z: INT32 1, Q: DOUBLE NaN.
ParamExchange Fixture()
{
    ParamExchange p;
    p.SetParameter("I", int32_t(7), false);
    p.SetParameter("D", 2.5, false);
    p.SetParameter("P", ptr_t(0x1234), false);
    p.SetParameter("S", XJStringA("t\0x", 3), false);
    p.SetParameter("B", int32_t(2), false);
    p.SetParameter("N", int32_t(-1), false);
    p.SetParameter("Z", int32_t(1), false);
    p.SetParameter("Q", std::numeric_limits<double>::quiet_NaN(), false);
    return p;
}

TEST(ParamExchangeRead, EveryRowOfTheReadingTable)
{
    typedef std::function<std::string(ParamExchange&, ErrorMsg&)> Read;
    const struct Case {
        const char* label;
        const char* name;  // the entry that is read; its used flag is checked
        Read read;
        std::string result;
        std::string error;
        bool used;
    } cases[] = {
        // (name, int32&, err, mustExist)
        {"int found", "I",
         [](ParamExchange& p, ErrorMsg& e) {
             int32_t v = 99;
             bool r = p.ExtractParameter("I", v, e, true);
             return std::to_string(r) + " " + std::to_string(v);
         },
         "1 7", "", true},
        {"int missing", "X",
         [](ParamExchange& p, ErrorMsg& e) {
             int32_t v = 99;
             bool r = p.ExtractParameter("X", v, e, true);
             return std::to_string(r) + " " + std::to_string(v);
         },
         "0 99", kMissing, false},
        {"int missing optional", "X",
         [](ParamExchange& p, ErrorMsg& e) {
             int32_t v = 99;
             bool r = p.ExtractParameter("X", v, e, false);
             return std::to_string(r) + " " + std::to_string(v);
         },
         "0 99", "", false},
        {"int other type", "D",
         [](ParamExchange& p, ErrorMsg& e) {
             int32_t v = 99;
             bool r = p.ExtractParameter("D", v, e, false);
             return std::to_string(r) + " " + std::to_string(v);
         },
         "0 99", WrongType("D", "int32_t"), false},
        // (name, double&, err, mustExist)
        {"double found", "D",
         [](ParamExchange& p, ErrorMsg& e) {
             double v = 9;
             bool r = p.ExtractParameter("D", v, e, true);
             return std::to_string(r) + " " + Num(v);
         },
         "1 2.5", "", true},
        {"double missing", "X",
         [](ParamExchange& p, ErrorMsg& e) {
             double v = 9;
             bool r = p.ExtractParameter("X", v, e, true);
             return std::to_string(r) + " " + Num(v);
         },
         "0 9", kMissing, false},
        {"double other type", "I",
         [](ParamExchange& p, ErrorMsg& e) {
             double v = 9;
             bool r = p.ExtractParameter("I", v, e, true);
             return std::to_string(r) + " " + Num(v);
         },
         "0 9", WrongType("I", "double"), false},
        // (name, ptr_t&, err, mustExist)
        {"ptr found", "P",
         [](ParamExchange& p, ErrorMsg& e) {
             ptr_t v = 9;
             bool r = p.ExtractParameter("P", v, e, true);
             return std::to_string(r) + " " + std::to_string(v);
         },
         "1 4660", "", true},
        {"ptr missing", "X",
         [](ParamExchange& p, ErrorMsg& e) {
             ptr_t v = 9;
             bool r = p.ExtractParameter("X", v, e, true);
             return std::to_string(r) + " " + std::to_string(v);
         },
         "0 9", kMissing, false},
        {"ptr other type", "I",
         [](ParamExchange& p, ErrorMsg& e) {
             ptr_t v = 9;
             bool r = p.ExtractParameter("I", v, e, true);
             return std::to_string(r) + " " + std::to_string(v);
         },
         "0 9", WrongType("I", "ptr_t"), false},
        // (name, XJStringA&, err, mustExist)
        {"text found", "S",
         [](ParamExchange& p, ErrorMsg& e) {
             XJStringA v("old");
             bool r = p.ExtractParameter("S", v, e, true);
             return std::to_string(r) + " " + ExchangeStr(v);
         },
         std::string("1 t\0x", 5), "", true},
        {"text missing", "X",
         [](ParamExchange& p, ErrorMsg& e) {
             XJStringA v("old");
             bool r = p.ExtractParameter("X", v, e, true);
             return std::to_string(r) + " " + ExchangeStr(v);
         },
         "0 old", kMissing, false},
        {"text other type", "I",
         [](ParamExchange& p, ErrorMsg& e) {
             XJStringA v("old");
             bool r = p.ExtractParameter("I", v, e, true);
             return std::to_string(r) + " " + ExchangeStr(v);
         },
         "0 old", WrongType("I", "string/binary"), false},
        // (name, XJBinaryBuffer&, err, mustExist)
        {"bytes found", "S",
         [](ParamExchange& p, ErrorMsg& e) {
             XJBinaryBuffer v("old", 3);
             bool r = p.ExtractParameter("S", v, e, true);
             return std::to_string(r) + " " + ExchangeStr(v);
         },
         std::string("1 t\0x", 5), "", true},
        {"bytes missing", "X",
         [](ParamExchange& p, ErrorMsg& e) {
             XJBinaryBuffer v("old", 3);
             bool r = p.ExtractParameter("X", v, e, true);
             return std::to_string(r) + " " + ExchangeStr(v);
         },
         "0 old", kMissing, false},
        {"bytes other type", "D",
         [](ParamExchange& p, ErrorMsg& e) {
             XJBinaryBuffer v("old", 3);
             bool r = p.ExtractParameter("D", v, e, true);
             return std::to_string(r) + " " + ExchangeStr(v);
         },
         "0 old", WrongType("D", "string/binary"), false},
        // (name, bool&, err, mustExist)
        {"bool found", "Z",
         [](ParamExchange& p, ErrorMsg& e) {
             bool v = false;
             bool r = p.ExtractParameter("Z", v, e, true);
             return std::to_string(r) + " " + std::to_string(v);
         },
         "1 1", "", true},
        {"bool 2", "B",
         [](ParamExchange& p, ErrorMsg& e) {
             bool v = false;
             bool r = p.ExtractParameter("B", v, e, true);
             return std::to_string(r) + " " + std::to_string(v);
         },
         "1 1", Range("'B' (2)") + "(0 - 1)!", true},
        {"bool -1", "N",
         [](ParamExchange& p, ErrorMsg& e) {
             bool v = false;
             bool r = p.ExtractParameter("N", v, e, true);
             return std::to_string(r) + " " + std::to_string(v);
         },
         "1 1", Range("'N' (-1)") + "(0 - 1)!", true},
        {"bool missing", "X",
         [](ParamExchange& p, ErrorMsg& e) {
             bool v = true;
             bool r = p.ExtractParameter("X", v, e, true);
             return std::to_string(r) + " " + std::to_string(v);
         },
         "0 1", kMissing, false},
        {"bool other type", "D",
         [](ParamExchange& p, ErrorMsg& e) {
             bool v = true;
             bool r = p.ExtractParameter("D", v, e, true);
             return std::to_string(r) + " " + std::to_string(v);
         },
         "0 1", WrongType("D", "int32_t"), false},
        // (name, int32&, min, max, err, mustExist)
        {"int range in", "I",
         [](ParamExchange& p, ErrorMsg& e) {
             int32_t v = 99;
             bool r = p.ExtractParameter("I", v, 0, 10, e, true);
             return std::to_string(r) + " " + std::to_string(v);
         },
         "1 7", "", true},
        {"int range out", "I",
         [](ParamExchange& p, ErrorMsg& e) {
             int32_t v = 99;
             bool r = p.ExtractParameter("I", v, 0, 5, e, true);
             return std::to_string(r) + " " + std::to_string(v);
         },
         "0 99", Range("'I' (7)") + "(0 - 5)!", true},
        {"int range missing", "X",
         [](ParamExchange& p, ErrorMsg& e) {
             int32_t v = 99;
             bool r = p.ExtractParameter("X", v, 0, 5, e, false);
             return std::to_string(r) + " " + std::to_string(v);
         },
         "0 99", "", false},
        {"int range other type", "S",
         [](ParamExchange& p, ErrorMsg& e) {
             int32_t v = 99;
             bool r = p.ExtractParameter("S", v, 0, 5, e, false);
             return std::to_string(r) + " " + std::to_string(v);
         },
         "0 99", WrongType("S", "int32_t"), false},
        // (name, double&, min, max, err, mustExist)
        {"double range in", "D",
         [](ParamExchange& p, ErrorMsg& e) {
             double v = 9;
             bool r = p.ExtractParameter("D", v, 0.0, 5.0, e, true);
             return std::to_string(r) + " " + Num(v);
         },
         "1 2.5", "", true},
        {"double range out", "D",
         [](ParamExchange& p, ErrorMsg& e) {
             double v = 9;
             bool r = p.ExtractParameter("D", v, 3.0, 4.0, e, true);
             return std::to_string(r) + " " + Num(v);
         },
         "0 9", Range("'D' (2.500000)") + "(3.000000 - 4.000000)!", true},
        {"double range NaN", "Q",
         [](ParamExchange& p, ErrorMsg& e) {
             double v = 9;
             bool r = p.ExtractParameter("Q", v, 0.0, 1.0, e, true);
             return std::to_string(r) + " " + Num(v);
         },
         "0 9", Range("'Q' (nan)") + "(0.000000 - 1.000000)!", true},
        {"double range missing", "X",
         [](ParamExchange& p, ErrorMsg& e) {
             double v = 9;
             bool r = p.ExtractParameter("X", v, 0.0, 1.0, e, true);
             return std::to_string(r) + " " + Num(v);
         },
         "0 9", kMissing, false},
        {"double range other type", "I",
         [](ParamExchange& p, ErrorMsg& e) {
             double v = 9;
             bool r = p.ExtractParameter("I", v, 0.0, 1.0, e, true);
             return std::to_string(r) + " " + Num(v);
         },
         "0 9", WrongType("I", "double"), false},
        // (name, min, max, err) -> int32
        {"int clamp in", "I",
         [](ParamExchange& p, ErrorMsg& e) { return std::to_string(p.ExtractParameter("I", 0, 10, e)); }, "7", "",
         true},
        {"int clamp out", "I",
         [](ParamExchange& p, ErrorMsg& e) { return std::to_string(p.ExtractParameter("I", 0, 5, e)); }, "5",
         Range("'I' (7)") + "(0 - 5)!", true},
        {"int clamp reversed", "I",
         [](ParamExchange& p, ErrorMsg& e) { return std::to_string(p.ExtractParameter("I", 6, 3, e)); }, "6",
         Range("'I' (7)") + "(6 - 3)!", true},
        {"int clamp missing", "X",
         [](ParamExchange& p, ErrorMsg& e) { return std::to_string(p.ExtractParameter("X", 3, 10, e)); }, "3", kMissing,
         false},
        {"int clamp other type", "D",
         [](ParamExchange& p, ErrorMsg& e) { return std::to_string(p.ExtractParameter("D", 3, 10, e)); }, "3",
         WrongType("D", "int32_t"), false},
        // (name, min, max, err) -> double
        {"double clamp in", "D",
         [](ParamExchange& p, ErrorMsg& e) { return Num(p.ExtractParameter("D", 0.0, 10.0, e)); }, "2.5", "", true},
        {"double clamp out", "D",
         [](ParamExchange& p, ErrorMsg& e) { return Num(p.ExtractParameter("D", 3.0, 4.0, e)); }, "3",
         Range("'D' (2.500000)") + "(3.000000 - 4.000000)!", true},
        {"double clamp NaN", "Q",
         [](ParamExchange& p, ErrorMsg& e) { return Num(p.ExtractParameter("Q", 3.0, 4.0, e)); }, "3",
         Range("'Q' (nan)") + "(3.000000 - 4.000000)!", true},
        {"double clamp missing", "X",
         [](ParamExchange& p, ErrorMsg& e) { return Num(p.ExtractParameter("X", 3.0, 4.0, e)); }, "3", kMissing, false},
        {"double clamp other type", "S",
         [](ParamExchange& p, ErrorMsg& e) { return Num(p.ExtractParameter("S", 3.0, 4.0, e)); }, "3",
         WrongType("S", "double"), false},
        // (name, err) -> const XJStringA&
        {"required text found", "S",
         [](ParamExchange& p, ErrorMsg& e) { return ExchangeStr(p.ExtractParameter("S", e)); }, std::string("t\0x", 3),
         "", true},
        {"required text missing", "X",
         [](ParamExchange& p, ErrorMsg& e) { return ExchangeStr(p.ExtractParameter("X", e)); }, "", kMissing, false},
        {"required text other type", "I",
         [](ParamExchange& p, ErrorMsg& e) { return ExchangeStr(p.ExtractParameter("I", e)); }, "",
         WrongType("I", "string/binary"), false},
        // ExtractParameterBin
        {"bin found", "S", [](ParamExchange& p, ErrorMsg& e) { return ExchangeStr(p.ExtractParameterBin("S", e)); },
         std::string("t\0x", 3), "", true},
        {"bin missing", "X", [](ParamExchange& p, ErrorMsg& e) { return ExchangeStr(p.ExtractParameterBin("X", e)); },
         "", "-25 (ERR_NOT_FOUND): ParamExchange::ExtractParameterBin, Parameter 'X' is missing!", false},
        {"bin other type", "I",
         [](ParamExchange& p, ErrorMsg& e) { return ExchangeStr(p.ExtractParameterBin("I", e)); }, "",
         WrongType("I", "string/binary", "ParamExchange::ExtractParameterBin"), false},
        // ExtractParameterStr (name, err)
        {"str found", "S", [](ParamExchange& p, ErrorMsg& e) { return ExchangeStr(p.ExtractParameterStr("S", e)); },
         std::string("t\0x", 3), "", true},
        {"str missing", "X", [](ParamExchange& p, ErrorMsg& e) { return ExchangeStr(p.ExtractParameterStr("X", e)); },
         "", "", false},
        {"str other type", "I",
         [](ParamExchange& p, ErrorMsg& e) { return ExchangeStr(p.ExtractParameterStr("I", e)); }, "",
         WrongType("I", "string/binary", "ParamExchange::ExtractParameterStr"), false},
        // ExtractParameterStr (name, default, err)
        {"str default found", "S",
         [](ParamExchange& p, ErrorMsg& e) { return ExchangeStr(p.ExtractParameterStr("S", XJStringA("def"), e)); },
         std::string("t\0x", 3), "", true},
        {"str default missing", "X",
         [](ParamExchange& p, ErrorMsg& e) { return ExchangeStr(p.ExtractParameterStr("X", XJStringA("def"), e)); },
         "def", "", false},
        {"str default other type", "D",
         [](ParamExchange& p, ErrorMsg& e) { return ExchangeStr(p.ExtractParameterStr("D", XJStringA("def"), e)); },
         "def", WrongType("D", "string/binary", "ParamExchange::ExtractParameterStr"), false},
        // ExtractParameterInt (name, err)
        {"Int found", "I", [](ParamExchange& p, ErrorMsg& e) { return std::to_string(p.ExtractParameterInt("I", e)); },
         "7", "", true},
        {"Int missing", "X",
         [](ParamExchange& p, ErrorMsg& e) { return std::to_string(p.ExtractParameterInt("X", e)); }, "0", kMissing,
         false},
        {"Int other type", "S",
         [](ParamExchange& p, ErrorMsg& e) { return std::to_string(p.ExtractParameterInt("S", e)); }, "0",
         WrongType("S", "int32_t"), false},
        // ExtractParameterInt (name, default, min, max, err)
        {"Int default found", "I",
         [](ParamExchange& p, ErrorMsg& e) { return std::to_string(p.ExtractParameterInt("I", 5, 0, 10, e)); }, "7", "",
         true},
        {"Int default out", "I",
         [](ParamExchange& p, ErrorMsg& e) { return std::to_string(p.ExtractParameterInt("I", 5, 0, 6, e)); }, "6",
         Range("'I' (7)", "ParamExchange::ExtractParameterInt") + "(0 - 6)!", true},
        {"Int default missing", "X",
         [](ParamExchange& p, ErrorMsg& e) { return std::to_string(p.ExtractParameterInt("X", 5, 0, 10, e)); }, "5", "",
         false},
        {"Int default missing out", "X",
         [](ParamExchange& p, ErrorMsg& e) { return std::to_string(p.ExtractParameterInt("X", 5, 10, 20, e)); }, "10",
         Range("'X' (5)", "ParamExchange::ExtractParameterInt") + "(10 - 20)!", false},
        {"Int default other type", "D",
         [](ParamExchange& p, ErrorMsg& e) { return std::to_string(p.ExtractParameterInt("D", 5, 0, 10, e)); }, "5",
         WrongType("D", "int32_t"), false},
        // ExtractParameterDbl (name, err)
        {"Dbl found", "D", [](ParamExchange& p, ErrorMsg& e) { return Num(p.ExtractParameterDbl("D", e)); }, "2.5", "",
         true},
        {"Dbl missing", "X", [](ParamExchange& p, ErrorMsg& e) { return Num(p.ExtractParameterDbl("X", e)); }, "0",
         kMissing, false},
        {"Dbl other type", "I", [](ParamExchange& p, ErrorMsg& e) { return Num(p.ExtractParameterDbl("I", e)); }, "0",
         WrongType("I", "double"), false},
        // ExtractParameterDbl (name, default, min, max, err)
        {"Dbl default found", "D",
         [](ParamExchange& p, ErrorMsg& e) { return Num(p.ExtractParameterDbl("D", 1.0, 0.0, 10.0, e)); }, "2.5", "",
         true},
        {"Dbl default out", "D",
         [](ParamExchange& p, ErrorMsg& e) { return Num(p.ExtractParameterDbl("D", 1.0, 0.0, 2.0, e)); }, "2",
         Range("'D' (2.500000)", "ParamExchange::ExtractParameterDbl") + "(0.000000 - 2.000000)!", true},
        {"Dbl default missing", "X",
         [](ParamExchange& p, ErrorMsg& e) { return Num(p.ExtractParameterDbl("X", 1.5, 0.0, 2.0, e)); }, "1.5", "",
         false},
        {"Dbl default missing out", "X",
         [](ParamExchange& p, ErrorMsg& e) { return Num(p.ExtractParameterDbl("X", 1.5, 2.0, 3.0, e)); }, "2",
         Range("'X' (1.500000)", "ParamExchange::ExtractParameterDbl") + "(2.000000 - 3.000000)!", false},
        {"Dbl default other type", "S",
         [](ParamExchange& p, ErrorMsg& e) { return Num(p.ExtractParameterDbl("S", 1.5, 0.0, 2.0, e)); }, "1.5",
         WrongType("S", "double"), false},
        // ExtractParameterBool (name, err)
        {"Bool found", "Z",
         [](ParamExchange& p, ErrorMsg& e) { return std::to_string(p.ExtractParameterBool("Z", e)); }, "1", "", true},
        {"Bool out", "B", [](ParamExchange& p, ErrorMsg& e) { return std::to_string(p.ExtractParameterBool("B", e)); },
         "1", Range("'B' (2)") + "(0 - 1)!", true},
        {"Bool missing", "X",
         [](ParamExchange& p, ErrorMsg& e) { return std::to_string(p.ExtractParameterBool("X", e)); }, "0", kMissing,
         false},
        {"Bool other type", "D",
         [](ParamExchange& p, ErrorMsg& e) { return std::to_string(p.ExtractParameterBool("D", e)); }, "0",
         WrongType("D", "int32_t"), false},
        // ExtractParameterBool (name, default, err)
        {"Bool default found", "Z",
         [](ParamExchange& p, ErrorMsg& e) { return std::to_string(p.ExtractParameterBool("Z", false, e)); }, "1", "",
         true},
        {"Bool default missing", "X",
         [](ParamExchange& p, ErrorMsg& e) { return std::to_string(p.ExtractParameterBool("X", true, e)); }, "1", "",
         false},
        {"Bool default other type", "S",
         [](ParamExchange& p, ErrorMsg& e) { return std::to_string(p.ExtractParameterBool("S", true, e)); }, "1",
         WrongType("S", "int32_t"), false},
    };
    for (const Case& c : cases) {
        ParamExchange p = Fixture();
        ErrorMsg err;
        EXPECT_EQ(c.read(p, err), c.result) << c.label;
        EXPECT_EQ(ExchangeStr(err.m_ErrorText), c.error) << c.label;
        const ParamExchange::Entry* e = p.FindParameter(c.name);
        EXPECT_EQ(e ? e->m_Used : false, c.used) << c.label;
        // Reads never add or drop entries.
        EXPECT_EQ(p.GetParameterCount(), 8) << c.label;
    }
}

TEST(ParamExchangeRead, MissingRequiredPortText)
{
    ParamExchange p;
    ErrorMsg err;
    EXPECT_EQ(p.ExtractParameter("IP_Port", err), XJStringA());
    EXPECT_EQ(ExchangeStr(err.m_ErrorText),
              "-25 (ERR_NOT_FOUND): ParamExchange::ExtractParameter, Parameter 'IP_Port' is missing!");
    EXPECT_EQ(err.GetErrorCode(), ERR_NOT_FOUND);
}

TEST(ParamExchangeRead, ReportsGoThroughTheDuplicateMode)
{
    // A sequence of reads is checked once at the end; in append mode every
    // problem shows, in the default mode the first one.
    ParamExchange p = Fixture();
    ErrorMsg all;
    all.m_DuplicateMode = ERRMSG_APPEND;
    p.ExtractParameterInt("X", all);
    p.ExtractParameterDbl("I", all);
    EXPECT_EQ(ExchangeStr(all.m_ErrorText), kMissing + "\r\n" + WrongType("I", "double"));
    ErrorMsg first;
    p.ExtractParameterInt("X", first);
    p.ExtractParameterDbl("I", first);
    EXPECT_EQ(ExchangeStr(first.m_ErrorText), kMissing);
}

TEST(ParamExchangeSet, OverwriteRules)
{
    ParamExchange p;
    EXPECT_TRUE(p.SetParameter("a", XJStringA("text"), false));
    p.MarkParameterUsed("a");
    // Without overwrite nothing changes.
    EXPECT_FALSE(p.SetParameter("a", int32_t(5), false));
    EXPECT_EQ(p.FindParameter("a")->m_Type, ParamExchange::STRING);
    // With overwrite the type changes, the text and the used flag stay.
    EXPECT_TRUE(p.SetParameter("a", int32_t(5), true));
    const ParamExchange::Entry* e = p.FindParameter("a");
    EXPECT_EQ(e->m_Type, ParamExchange::INT32);
    EXPECT_EQ(e->GetInt(), 5);
    EXPECT_EQ(ExchangeStr(e->m_StringValue), "text");
    EXPECT_TRUE(e->m_Used);
    ErrorMsg err;
    EXPECT_EQ(ExchangeStr(p.ExtractParameterStr("a", err)), "");
    EXPECT_EQ(ExchangeStr(err.m_ErrorText), WrongType("a", "string/binary", "ParamExchange::ExtractParameterStr"));

    // Type filter in lookups; new entries go to the end, unused.
    p.SetParameter("b", 1.5, true);
    p.SetParameter("c", XJBinaryBuffer("\0\1", 2), true);
    EXPECT_EQ(p.FindParameterIndex("b", ParamExchange::DOUBLE), 1);
    EXPECT_EQ(p.FindParameterIndex("b", ParamExchange::INT32), -1);
    EXPECT_EQ(p.FindParameterIndex(nullptr), -1);
    EXPECT_EQ(ExchangeStr(p.FindParameter("c")->m_StringValue), std::string("\0\1", 2));
    EXPECT_FALSE(p.IsParameterUsedAt(1));
    EXPECT_FALSE(p.IsParameterUsedAt(7));
    EXPECT_EQ(Names(p), (std::vector<std::string>{"a", "b", "c"}));

    // Out of range: an empty entry; writing through it does not stick.
    p.GetParameterAt(-1).m_Name = "junk";
    EXPECT_TRUE(p.GetParameterAt(99).m_Name.IsEmpty());
    EXPECT_EQ(static_cast<const ParamExchange&>(p).GetParameterAt(5).m_Type, 0);

    ParamExchange cmd(XJStringA("Get_Info"));
    EXPECT_EQ(ExchangeStr(cmd.FindParameter("S_Command", ParamExchange::STRING)->m_StringValue), "Get_Info");
}

TEST(ParamExchangeSet, AppendAndEntries)
{
    ParamExchange p;
    p.AppendParameter("s", XJStringA("a"), ",");
    EXPECT_EQ(ExchangeStr(p.FindParameter("s")->m_StringValue), "a");
    EXPECT_FALSE(p.FindParameter("s")->m_Used);
    p.AppendParameter("s", XJStringA("b"), ",");
    EXPECT_EQ(ExchangeStr(p.FindParameter("s")->m_StringValue), "a,b");
    EXPECT_TRUE(p.FindParameter("s")->m_Used);
    p.SetParameter("e", XJStringA(), true);
    p.AppendParameter("e", XJStringA("x"), ";");
    EXPECT_EQ(ExchangeStr(p.FindParameter("e")->m_StringValue), ";x");
    p.SetParameter("i", int32_t(1), true);
    p.AppendParameter("i", XJStringA("x"), ";");
    EXPECT_EQ(p.FindParameter("i")->m_Type, ParamExchange::INT32);

    ParamExchange::Entry entry;
    entry.m_Name = "s";
    entry.m_Type = ParamExchange::DOUBLE;
    entry.SetDouble(3.0);
    EXPECT_FALSE(p.SetParameterEntry(entry, false));
    EXPECT_TRUE(p.SetParameterEntry(entry, true));
    EXPECT_EQ(p.FindParameter("s")->m_Type, ParamExchange::DOUBLE);
    EXPECT_FALSE(p.FindParameter("s")->m_Used);  // the whole entry, flag included
    entry.m_Name = "n";
    entry.m_Used = true;
    EXPECT_TRUE(p.SetParameterEntry(entry, false));
    EXPECT_TRUE(p.FindParameter("n")->m_Used);
}

TEST(ParamExchangeRemove, Cases)
{
    ParamExchange p;
    for (const char* n : {"SA_X", "XSA_Y", "SA_Z", "A", "B"})
        p.SetParameter(n, int32_t(1), false);
    // Names are unique while only the setters add entries.
    EXPECT_FALSE(p.SetParameter("A", int32_t(2), false));
    EXPECT_EQ(Names(p), (std::vector<std::string>{"SA_X", "XSA_Y", "SA_Z", "A", "B"}));

    EXPECT_TRUE(p.RemoveParametersWithPrefix("SA_"));
    EXPECT_EQ(Names(p), (std::vector<std::string>{"XSA_Y", "A", "B"}));
    EXPECT_FALSE(p.RemoveParametersWithPrefix("SA_"));
    EXPECT_FALSE(p.RemoveParameter("A", ParamExchange::STRING));
    EXPECT_TRUE(p.RemoveParameter("A"));
    EXPECT_FALSE(p.RemoveParameterAt(2));
    EXPECT_TRUE(p.RemoveParameterAt(0));
    EXPECT_EQ(Names(p), (std::vector<std::string>{"B"}));
}

TEST(ParamExchangeRemove, DuplicatesKeepTheFirst)
{
    // Duplicates can only come in through renaming.
    ParamExchange p;
    p.SetParameter("a1", int32_t(1), true);
    p.SetParameter("b", int32_t(2), true);
    p.SetParameter("a2", int32_t(3), true);
    p.SetParameter("a3", int32_t(4), true);
    EXPECT_EQ(p.RenameParameters("a", "x"), 3);
    EXPECT_EQ(p.RenameParameters("1", "") + p.RenameParameters("2", "") + p.RenameParameters("3", ""), 3);
    EXPECT_EQ(Names(p), (std::vector<std::string>{"x", "b", "x", "x"}));
    EXPECT_EQ(p.FindParameter("x")->GetInt(), 1);  // the earlier one wins
    EXPECT_EQ(p.RemoveDuplicateParameters(), 2);
    EXPECT_EQ(Names(p), (std::vector<std::string>{"x", "b"}));
    EXPECT_EQ(p.FindParameter("x")->GetInt(), 1);
    EXPECT_EQ(p.RenameParameters("", "y"), 0);
}

TEST(ParamExchangeCopy, Cases)
{
    ParamExchange src;
    src.SetParameter("SP_Rate", int32_t(1), true);
    src.SetParameter("SP_Mode", int32_t(2), true);
    src.MarkParameterUsed("SP_Mode");
    src.SetParameter("IP_Port", XJStringA("/dev/ttyS0"), true);

    ParamExchange dst;
    dst.SetParameter("SP_Rate", int32_t(9), true);
    dst.CopyParameters(src, false);
    EXPECT_EQ(dst.FindParameter("SP_Rate")->GetInt(), 9);
    EXPECT_TRUE(dst.FindParameter("SP_Mode")->m_Used);
    dst.CopyParameters(src, true);
    EXPECT_EQ(dst.FindParameter("SP_Rate")->GetInt(), 1);

    ParamExchange m;
    m.CopyMatchingParameters(src, "P_", false);
    EXPECT_EQ(Names(m), (std::vector<std::string>{"SP_Rate", "SP_Mode", "IP_Port"}));
    ParamExchange m2;
    m2.CopyMatchingParameters(src, "Mode", false);
    EXPECT_EQ(Names(m2), (std::vector<std::string>{"SP_Mode"}));

    ParamExchange s;
    s.CopyParametersWithSuffix(src, XJStringA("#3"), 1, false);
    EXPECT_EQ(Names(s), (std::vector<std::string>{"SP_Mode#3", "IP_Port#3"}));
    // From itself: only the entries that were there.
    s.CopyParametersWithSuffix(s, XJStringA("!"), 0, false);
    EXPECT_EQ(Names(s), (std::vector<std::string>{"SP_Mode#3", "IP_Port#3", "SP_Mode#3!", "IP_Port#3!"}));

    ParamExchange moveSrc = src;
    ParamExchange moved;
    moved.SetParameter("SP_Rate", int32_t(7), true);
    moved.MoveMatchingParameters(moveSrc, "SP_", false);
    EXPECT_EQ(Names(moved), (std::vector<std::string>{"SP_Rate", "SP_Mode"}));
    EXPECT_EQ(moved.FindParameter("SP_Rate")->GetInt(), 7);
    EXPECT_EQ(Names(moveSrc), (std::vector<std::string>{"IP_Port"}));
    moveSrc.MoveMatchingParameters(moveSrc, "IP_", true);
    EXPECT_EQ(Names(moveSrc), (std::vector<std::string>{"IP_Port"}));
}

TEST(ParamExchangeCopy, ForIndex)
{
    ParamExchange src;
    src.SetParameter("SP_Rate#2", int32_t(2), true);
    src.SetParameter("SP_Rate#1", int32_t(1), true);
    src.SetParameter("SP_Mode", int32_t(5), true);
    src.SetParameter("A#1#2", int32_t(12), true);
    src.SetParameter("B#12", int32_t(99), true);

    ParamExchange dst;
    dst.SetParameter("SP_Rate", int32_t(0), true);
    dst.CopyParametersForIndex(src, "2", "#", false);
    EXPECT_EQ(Names(dst), (std::vector<std::string>{"SP_Rate", "A#1"}));
    EXPECT_EQ(dst.FindParameter("SP_Rate")->GetInt(), 2);
    EXPECT_EQ(dst.FindParameter("A#1")->GetInt(), 12);

    ParamExchange withCommon;
    withCommon.CopyParametersForIndex(src, "2", "#", true);
    EXPECT_EQ(Names(withCommon), (std::vector<std::string>{"SP_Mode", "SP_Rate", "A#1"}));

    ParamExchange one;
    one.CopyParametersForIndex(src, "1", "#", false);
    EXPECT_EQ(Names(one), (std::vector<std::string>{"SP_Rate"}));
    EXPECT_EQ(one.FindParameter("SP_Rate")->GetInt(), 1);
}

}  // namespace
