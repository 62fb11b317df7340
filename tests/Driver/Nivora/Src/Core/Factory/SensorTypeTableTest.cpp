// The type table and the name table as data, and the name lookup.
#include "Src/Core/SensorTypeTable.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

std::string ToLower(std::string s)
{
    // The cast to unsigned char matters because std::tolower is undefined for negative values
    // other than EOF, and a plain char above 127 can be negative. The parameter is taken by value,
    // so the loop changes a copy and the caller's text stays as it was.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string ToUpper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Compares presence of a row with the assignment rule in both directions, so a lost row fails just
// as an extra one does. With 1 to 75 assigned and 11 left out, that makes 74 rows.
TEST(SensorTypeTable, EveryAssignedCodeHasItsRowAndNoOtherCodeHasOne)
{
    // Starts below zero and ends above 75 so that the lookup's own range checks are exercised: -2
    // to 0 and 76 to 80 must give null instead of reading outside the table.
    for (int32 code = -2; code <= 80; ++code) {
        const SensorTypeInfo* info = FindSensorTypeInfo(code);
        bool assigned = code >= 1 && code <= 75 && code != 11;
        ASSERT_EQ(info != nullptr, assigned) << code;
        // Null is the right answer for an unassigned code, and the checks below dereference the
        // row.
        if (!info)
            continue;
        // The row carries its own code, so this catches a table that is indexed by position and
        // has slipped by one, for instance around the gap at 11.
        EXPECT_EQ(info->code, code);
        EXPECT_STRNE(info->typeName, "") << code;
        EXPECT_STRNE(info->className, "") << code;
        EXPECT_NE(info->interfaces, 0u) << "class of code " << code << " accepts no interface";
        EXPECT_STREQ(SensorTypeNameOf(code), info->typeName);
    }
    // The gap has a null name, not an empty one, so callers can test the pointer to tell whether a
    // code is assigned.
    EXPECT_EQ(SensorTypeNameOf(11), nullptr);
}

// Class name, type name and browser names are separate texts and need not agree. Code 15 has class
// "ControllerKH0366", type name "KH0366" and browser names that never spell out KH0366 but match
// it through "KH03".
TEST(SensorTypeTable, RowsGiveClassTypeNameAndIdentificationTexts)
{
    struct Case {
        int32 code;
        const char* className;
        const char* typeName;
        // One text with its parts separated by CR LF. CheckSensorName reads it line by line, and a
        // leading "!" marks an exclusion.
        const char* browserNames;
    };
    static const Case cases[] = {
        {1, "SensorPRX4964", "PRX4964", "PRX4964"},
        {2, "SensorPRX4566", "PRX4566", "PRX 4566"},
        {7, "SensorQNV8916", "QNV8916", "VAZ ???"},
        {8, "SensorTBV8366", "TBV8366", "34.0"},
        {10, "PCICardQJ8669", "PCICardQJ8669", "PCICardQJ8669"},
        {14, "ControllerPRX4964", "PRX4964-Controller", "Ver12"},
        {15, "ControllerKH0366", "KH0366", "!KH0310\r\nKH03"},
        {19, "SensorOptarinPRK", "PRK446x_443x", "PRK446\r\nPRK443"},
        {29, "SensorPRX8166", "PRX8166", "PRX8166\r\nPRX 8166\r\nPRX8146"},
        {31, "SensorSUW85xx", "SUW85xx", "sweepCHECK\r\nslitCHECK"},
        {34, "EthQJ4618", "Eth_QJ4618", "QJ4618"},
        {38, "ControllerRPak", "R-Pak", "R-Pak"},
        {48, "LayerProbe", "layerPROBE", "layerPROBE"},
        {49, "SensorGeneric", "Generic", "Generic"},
        {52, "EthAdapterQJ8662", "EthAdapter_QJ8662", "QJ8662ETH"},
        {53, "SensorLPA", "LPA", "zk_lpa_466\r\nzk_lpa_866\r\nzk_lpa_836\r\nLPA466\r\nLPA866\r\nLPA836"},
        {54, "ControllerKH0310", "KH0310", "KH0310"},
        {57, "MultiSensor", "MultiSensor", "MultiSensor"},
        {58, "SensorPRX4766", "PRX4766", "PRX4766\r\nPRX474\r\nPRX457"},
        {74, "IEAdapterQJ861x", "QJ861x", "QJ8616\r\nQJ8613"},
        {75, "ControllerRVJ0916", "RVJ0916", "RVJ0916"},
    };
    for (const Case& c : cases) {
        const SensorTypeInfo* info = FindSensorTypeInfo(c.code);
        // Has to be an ASSERT: the next checks dereference info, and an EXPECT would carry on with
        // a null pointer.
        ASSERT_NE(info, nullptr) << c.code;
        EXPECT_STREQ(info->className, c.className) << c.code;
        EXPECT_STREQ(info->typeName, c.typeName) << c.code;
        // Compares the text including its line ends, so the order of the lines is fixed too. For
        // code 15 "!KH0310" must stay ahead of "KH03", or a KH0310 would be accepted as a 15.
        EXPECT_STREQ(SensorBrowserNamesOf(*info), c.browserNames) << c.code;
    }
}

// Checks the refused interfaces as strictly as the accepted ones: for a listed code, an index that
// its list doesn't name has to give false.
TEST(SensorTypeTable, AcceptedInterfaces)
{
    // "IP_Interface" indexes
    enum {
        // Numbering starts at 1 because index 0 is "None" in the interface table, which no listed
        // type accepts. The values must stay equal to the positions in that table.
        RS232 = 1,
        QJ8669 = 2,
        TCPIP = 3,
        VOZIVIZ = 4,
        USBIO = 5,
        QJ8662 = 6,
        WINUSB = 7,
        QJ8669_USB = 8,
        GENERIC = 9,
        QJ8662_ETH = 10,
        RPAK = 11,
        WYE = 12
    };
    struct Case {
        int32 code;
        // An initializer_list only refers to its elements. Here the backing arrays live as long as
        // the static array that is initialised with them, so the loop below can read them.
        std::initializer_list<int> accepted;
    };
    static const Case cases[] = {
        {1, {RS232, QJ8662, QJ8669_USB, QJ8662_ETH}},
        {3, {RS232, QJ8669}},
        {4, {QJ8669}},
        {6, {RS232}},
        {7, {RS232, TCPIP}},
        {12, {RS232, VOZIVIZ, QJ8662, QJ8669_USB, QJ8662_ETH}},
        {14, {USBIO}},
        {15, {TCPIP}},
        {22, {QJ8662}},
        {26, {RS232, QJ8669, TCPIP, QJ8662, QJ8669_USB, QJ8662_ETH}},
        {29, {RS232, QJ8669, TCPIP, QJ8662, QJ8669_USB, QJ8662_ETH, RPAK, WYE}},
        {36, {QJ8669_USB}},
        {38, {RS232, QJ8669, TCPIP, QJ8662, WINUSB, QJ8669_USB, QJ8662_ETH}},
        {41, {RS232, QJ8669, QJ8662, QJ8669_USB, QJ8662_ETH, RPAK, WYE}},
        {48, {TCPIP, WINUSB}},
        {49, {RS232, QJ8662, QJ8669_USB, QJ8662_ETH}},
        {53, {RS232, TCPIP}},
        {55, {RS232, TCPIP, QJ8662, QJ8669_USB, QJ8662_ETH}},
        {57, {GENERIC}},
        {70, {RS232, QJ8669, TCPIP, QJ8662, QJ8669_USB, QJ8662_ETH, WYE}},
    };
    for (const Case& c : cases) {
        // Runs one step past both ends of the valid indexes 0 to 12. Neither -1 nor 13 is in a
        // list, so both expect false.
        for (int index = -1; index <= 13; ++index) {
            bool expected = false;
            for (int a : c.accepted)
                expected = expected || a == index;
            EXPECT_EQ(SensorTypeSupportsInterface(c.code, index), expected)
                << "code " << c.code << " interface " << index;
        }
    }
    // A code without a row accepts nothing; the query must answer false and not follow a null row.
    EXPECT_FALSE(SensorTypeSupportsInterface(11, RS232));
    EXPECT_FALSE(SensorTypeSupportsInterface(0, RS232));
    // Code 1 does have a row, so only the index is wrong here. An implementation that shifts a
    // 32-bit mask by the index needs a range check first, since a shift by 40 is undefined.
    EXPECT_FALSE(SensorTypeSupportsInterface(1, 40));
}

// The name table in its order; the first match wins, so the order is part
// of the contract.
const SensorNameEntry kExpectedNames[] = {
    {"PRK446", 19},
    {"PRK443", 19},
    {"PRK4454", 69},
    {"PRK442", 20},
    {"PRK4474", 21},
    {"PRK8836", 60},
    {"PRK1266", 72},
    {"PRX4886", 56},
    {"lumiTRAK 4886", 56},
    {"PRX4168", 24},
    {"lumiTRAK 4168", 24},
    {"PRX4186", 41},
    {"lumiTRAK 4186", 41},
    {"Controller PRX4964", 14},
    {"PRX4964-Controller", 14},
    {"PRX4964", 1},
    {"lumiTRAK 4964", 1},
    {"PRX4968", 23},
    {"lumiTRAK 4968", 23},
    {"PRX4986", 42},
    {"lumiTRAK 4986", 42},
    {"PRX4566", 2},
    {"lumiTRAK 4566", 2},
    {"PRX4536", 51},
    {"lumiTRAK 4536", 51},
    {"PRX450", 51},
    {"lumiTRAK 450", 51},
    {"PRX457", 58},
    {"lumiTRAK 457", 58},
    {"PRX4266", 3},
    {"lumiTRAK 4266", 3},
    {"PRX4766", 58},
    {"lumiTRAK 4766", 58},
    {"PRX474", 58},
    {"lumiTRAK 474", 58},
    {"PRX8666", 4},
    {"lumiTRAK 8666", 4},
    {"PRX88", 5},
    {"lumiTRAK 88", 5},
    {"PRX8166", 29},
    {"lumiTRAK 8166", 29},
    {"PRX8146", 29},
    {"lumiTRAK 8146", 29},
    {"PRX3366", 71},
    {"lumiTRAK 3366", 71},
    {"QNW8966", 6},
    {"QNV8966", 6},
    {"chromaDEP 8966", 6},
    {"QNW8964", 12},
    {"QNV8964", 12},
    {"chromaDEP 8964", 12},
    {"QNW8946", 64},
    {"QNV8946", 64},
    {"chromaDEP 8946", 64},
    {"QNW8944", 65},
    {"QNV8944", 65},
    {"chromaDEP 8944", 65},
    {"QNW8943", 66},
    {"QNV8943", 66},
    {"chromaDEP 8943", 66},
    {"QNW8940", 67},
    {"QNV8940", 67},
    {"chromaDEP 8940", 67},
    {"QNW8984", 46},
    {"QNV8984", 46},
    {"chromaDEP 8984", 46},
    {"QNW8988", 47},
    {"QNV8988", 47},
    {"chromaDEP 8988", 47},
    {"QNW8916", 7},
    {"QNV8916", 7},
    {"chromaDEP 8916", 7},
    {"QNW8914", 13},
    {"QNV8914", 13},
    {"chromaDEP 8914", 13},
    {"QNW8993", 39},
    {"QNV8993", 39},
    {"chromaDEP 8993", 39},
    {"QNW8934", 30},
    {"QNV8934", 30},
    {"chromaDEP 8934", 30},
    {"QNW8904", 44},
    {"QNV8904", 44},
    {"chromaDEP 8904", 44},
    {"QNW8903", 62},
    {"QNV8903", 62},
    {"chromaDEP 8903", 62},
    {"QNW8900", 63},
    {"QNV8900", 63},
    {"chromaDEP 8900", 63},
    {"QNW8954", 26},
    {"QNV8954", 26},
    {"chromaDEP 8954", 26},
    {"TBV4868", 25},
    {"lumiCHECK 4868", 25},
    {"TBV4886", 25},
    {"lumiCHECK 4886", 25},
    {"TBV8366", 8},
    {"lumiCHECK 8366", 8},
    {"TBV8386", 37},
    {"lumiCHECK 8386", 37},
    {"TBV8066", 9},
    {"lumiCHECK 8066", 9},
    {"TBV8566", 70},
    {"lumiCHECK 8566", 70},
    {"OTR3866", 73},
    {"fringeGAUGE 3866", 73},
    {"OTR3966", 55},
    {"fringeGAUGE 3966", 55},
    {"OTR3986", 55},
    {"fringeGAUGE 3986", 55},
    {"OTR3066", 59},
    {"fringeGAUGE 3066", 59},
    {"SUW85", 31},
    {"sweepCHECK 85", 31},
    {"slitCHECK 85", 31},
    {"KH160", 50},
    {"vortiTRAK 160", 50},
    {"KH165", 50},
    {"vortiTRAK 165", 50},
    {"KH1466", 28},
    {"vortiTRAK 1466", 28},
    {"KH1767", 27},
    {"vortiTRAK 1767", 27},
    {"TEJ9748", 17},
    {"vortiTRAK 9748", 17},
    {"KH0466", 16},
    {"dielTRAK 0466", 16},
    {"KH0486", 40},
    {"dielTRAK 0486", 40},
    {"KH08", 33},
    {"dielTRAK 08", 33},
    {"RVM0126", 18},
    {"duoPROBE 0126", 18},
    {"RVJ0916", 75},
    {"duoPROBE 0916", 75},
    {"RVM09", 45},
    {"duoPROBE 09", 45},
    {"KH0310", 54},
    {"dielTRAK 0310", 54},
    {"KH03", 15},
    {"dielTRAK 03", 15},
    {"ZKbus", 43},
    {"ZK-Bus", 43},
    {"QJ8662 Eth", 52},
    {"EthAdapter_QJ8662", 52},
    {"QJ8662", 22},
    {"HMQ8662", 32},
    {"QJ4618", 34},
    {"QJ861", 74},
    {"QJ8669 USB", 36},
    {"USBAdapter_QJ8669", 36},
    {"QJ8669", 10},
    {"R-Pak", 38},
    {"RPak", 38},
    {"layerPROBE", 48},
    {"WYE", 68},
    {"Twin Signal Engine", 68},
    {"EZH5666", 35},
    {"tintCHECK 5666", 35},
    {"LPA", 53},
    {"BKT", 61},
    {"Generic", 49},
    {"MultiSensor", 57},
};

// Pins the order, not just the contents. "KH0310" has to precede "KH03", and "PRX4964-Controller"
// has to precede "PRX4964", because the shorter text also occurs in the longer one and would win
// if it came first.
TEST(SensorNameTable, HoldsTheNamesInLookupOrder)
{
    int count = 0;
    const SensorNameEntry* table = SensorNameTable(count);
    // Stops the test on a size mismatch; otherwise the loop, which runs to the table's count,
    // could read past the end of kExpectedNames.
    ASSERT_EQ(count, static_cast<int>(sizeof(kExpectedNames) / sizeof(kExpectedNames[0])));
    for (int i = 0; i < count; ++i) {
        EXPECT_STREQ(table[i].text, kExpectedNames[i].text) << i;
        EXPECT_EQ(table[i].code, kExpectedNames[i].code) << i;
        // Each name must lead to a code that has a row, so a successful name lookup can be
        // followed by a row lookup.
        EXPECT_NE(FindSensorTypeInfo(table[i].code), nullptr) << table[i].text;
    }
}

// Shows that no entry is hidden by an earlier one. If "QJ8669" stood before "QJ8669 USB", looking
// up the latter would give 10 instead of 36.
TEST(SensorNameTable, EveryEntryFindsItsOwnCodeInAnyLetterCase)
{
    for (const SensorNameEntry& e : kExpectedNames) {
        EXPECT_EQ(SensorTypeCodeFromName(e.text), e.code) << e.text;
        // The temporary string lives until the end of the full expression, so the pointer from
        // c_str() stays valid during the call.
        EXPECT_EQ(SensorTypeCodeFromName(ToLower(e.text).c_str()), e.code) << e.text;
        EXPECT_EQ(SensorTypeCodeFromName(ToUpper(e.text).c_str()), e.code) << e.text;
    }
}

// Round trip from code to type name and back. Type names need not be entries themselves:
// "PRK446x_443x" reaches 19 because it contains "PRK446", and "PCICardQJ8669" reaches 10 through
// "QJ8669".
TEST(SensorNameTable, EveryTypeNameFindsItsCode)
{
    for (int32 code = 1; code <= 75; ++code) {
        // Skips code 11, whose name is null. Lost names of other codes are not noticed here but in
        // the row test above.
        if (const char* name = SensorTypeNameOf(code)) {
            EXPECT_EQ(SensorTypeCodeFromName(name), code) << name;
        }
    }
}

// Traces the lookup on free text. "Eth adapter QJ8662" holds both words of "QJ8662 Eth", in
// another order, and gives 52 before the plain "QJ8662" entry is tried. "PRX 4566" gives 0, since
// the blank breaks up "PRX4566", and "lumiTRAK" alone gives 0 because its entries also need their
// number.
TEST(SensorNameTable, LookupCases)
{
    struct Case {
        const char* text;
        int32 code;
    };
    static const Case cases[] = {
        {"prx4964-controller", 14},
        {"Controller for a PRX4964", 14},
        {"PRX4964", 1},
        {"KH0310", 54},
        {"KH0366", 15},
        {"lumiTRAK 4886", 56},
        {"QJ8662 Eth", 52},
        {"Eth adapter QJ8662", 52},
        {"QJ8662", 22},
        {"QJ8669 over USB", 36},
        {"QJ8669", 10},
        {"PCICardQJ8669", 10},
        {"HMQ8662", 32},
        {"", 0},
        {"nothing known", 0},
        {"PRX 4566", 0},
        // substrings, not whole words
        {"xxPRX4964yy", 1},
        {"engine-signal-twin", 68},
        // several model names: the first in table order wins
        {"QNV8966 and PRX4964", 1},
        {"lumiTRAK", 0},
        {"dielTRAK 0310", 54},
        {"dielTRAK 03", 15},
        {"chromadep 8954", 26},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SensorTypeCodeFromName(c.text), c.code) << '"' << c.text << '"';
    // Null counts as no match and gives 0, the same answer as an unknown or empty name.
    EXPECT_EQ(SensorTypeCodeFromName(nullptr), 0);
}

// The entry text is split into words, and each has to occur somewhere in the second text, in
// whatever order and letter case. "twin signal" fails because "Engine" is missing.
TEST(SensorNameTable, EntryMatchNeedsEveryWord)
{
    EXPECT_TRUE(SensorNameEntryMatches("Twin Signal Engine", "ENGINE of twin SIGNAL"));
    EXPECT_FALSE(SensorNameEntryMatches("Twin Signal Engine", "twin signal"));
    // An empty device text contains no word, and null on either side is refused without being
    // read.
    EXPECT_FALSE(SensorNameEntryMatches("KH03", ""));
    EXPECT_FALSE(SensorNameEntryMatches(nullptr, "KH03"));
    EXPECT_FALSE(SensorNameEntryMatches("KH03", nullptr));
}

}  // namespace
