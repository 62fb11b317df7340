/*
 * Checks the driver's helpers for binary cursors, byte buffers, number and text parsing, bit
 * arithmetic and device listings, largely with tables of inputs and expected results. Many helpers
 * move a cursor the caller passes in, so the tests check where it stops as well as what comes
 * back. The listing tests build a small sysfs and /dev tree in a temporary folder and point the
 * platform layer at it. Those roots and the registered interface classes are shared by the whole
 * process, so a test that sets them undoes it at its end.
 */
#include "Base/DriverUtil.h"

#include "Base/XJTextUtil.h"
#include "Platform/PlatformDevices.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

// Goes by the stored length, not the terminator, so an embedded zero byte would show up in a
// comparison.
std::string Str(const XJStringA& s)
{
    return std::string(s.c_str(), static_cast<size_t>(s.GetLength()));
}

// Lets a whole list be compared in one assertion, order and count included.
std::vector<std::string> Strs(const std::vector<XJStringA>& v)
{
    std::vector<std::string> out;
    for (const XJStringA& s : v)
        out.push_back(Str(s));
    return out;
}

// Each helper takes its pointer by reference and moves it behind the value. The bytes are placed
// and fetched with memcpy, since a plain access at an odd address is undefined.
TEST(DriverUtilBinary, Cursors)
{
    // Unaligned on purpose: cursors point into received byte streams.
    alignas(8) unsigned char raw[32] = {};
    const double d = -1.25;
    const uint32 u = 0xA1B2C3D4u;
    std::memcpy(raw + 1, &d, 8);
    std::memcpy(raw + 9, &u, 4);
    // The double fills bytes 1 to 8 and the integer bytes 9 to 12, so the cursors have to end at 9
    // and 13.
    const double* dc = reinterpret_cast<const double*>(raw + 1);
    EXPECT_EQ(ReadDoubleValue(dc), d);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(dc), raw + 9);
    const uint32_t* uc = reinterpret_cast<const uint32_t*>(raw + 9);
    EXPECT_EQ(ReadUInt32Value(uc), u);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(uc), raw + 13);

    double* wd = reinterpret_cast<double*>(raw + 17);
    WriteDoubleValue(wd, 3.5);
    // Goes on where the double's write stopped: 17 + 8 = 25 for the integer, and 25 + 4 = 29 at
    // the end, inside the 32 bytes.
    int32_t* wi = reinterpret_cast<int32_t*>(wd);
    WriteInt32Value(wi, -7);
    EXPECT_EQ(reinterpret_cast<unsigned char*>(wi), raw + 29);
    double back;
    int32 backInt;
    std::memcpy(&back, raw + 17, 8);
    std::memcpy(&backInt, raw + 25, 4);
    EXPECT_EQ(back, 3.5);
    EXPECT_EQ(backInt, -7);

    // A null cursor reads as zero, writes nothing and stays null; moving it by the value's size
    // would turn it into a bad non-null pointer.
    const double* nd = nullptr;
    const uint32_t* nu = nullptr;
    double* nwd = nullptr;
    int32_t* nwi = nullptr;
    EXPECT_EQ(ReadDoubleValue(nd), 0.0);
    EXPECT_EQ(ReadUInt32Value(nu), 0u);
    WriteDoubleValue(nwd, 1.0);
    WriteInt32Value(nwi, 1);
    EXPECT_EQ(nd, nullptr);
    EXPECT_EQ(nwd, nullptr);
}

TEST(DriverUtilBinary, Buffers)
{
    // Starts with two bytes so that an append at the end differs from a write at the front. The
    // length goes from 2 to 10 to 14, and each append returns the address of the bytes it added.
    XJBinaryBuffer b("ab", 2);
    char* at = AppendDouble(b, 2.0);
    ASSERT_EQ(b.GetLength(), 10);
    EXPECT_EQ(at, b.c_str() + 2);
    double d;
    std::memcpy(&d, b.c_str() + 2, 8);
    EXPECT_EQ(d, 2.0);
    at = AppendInt32(b, 0x01020304);
    ASSERT_EQ(b.GetLength(), 14);
    int32 i;
    std::memcpy(&i, at, 4);
    EXPECT_EQ(i, 0x01020304);

    XJBinaryBuffer w;
    // The Put helpers write inside the existing length and do not grow the buffer, so it gets its
    // five bytes first.
    w.GetBufferSetLength(5);
    int offset = 0;
    // The flag puts the high byte first: true stores 12 34, false stores 34 12. The offset moves
    // from 0 to 2, 4 and then 5.
    PutWord(w, offset, 0x1234, true);
    PutWord(w, offset, 0x1234, false);
    PutByte(w, offset, 0xEE);
    EXPECT_EQ(offset, 5);
    EXPECT_EQ(std::memcmp(w.c_str(), "\x12\x34\x34\x12\xEE", 5), 0);
    // No room left: nothing is written and the offset stays.
    PutByte(w, offset, 0x55);
    EXPECT_EQ(offset, 5);
    // Two bytes at offset 4 would need a sixth byte. The write is refused as a whole, so the byte
    // at 4 keeps its 0xEE.
    int back = 4;
    PutBytes(w, back, "xy", 2);
    EXPECT_EQ(back, 4);
    int negative = -1;
    PutBytes(w, negative, "x", 1);
    EXPECT_EQ(negative, -1);
    EXPECT_EQ(w.GetLength(), 5);
    EXPECT_EQ(static_cast<unsigned char>(w.c_str()[4]), 0xEE);

    float f = 0;
    // These are the IEEE 754 single-precision patterns of 1 and of infinity. The out pointer is
    // optional, and the value is returned either way.
    EXPECT_EQ(BitsToFloat(0x3F800000u, &f), 1.0f);
    EXPECT_EQ(f, 1.0f);
    EXPECT_TRUE(std::isinf(BitsToFloat(0x7F800000u, nullptr)));

    // Packs the bytes at even positions to the front, in place. Seven bytes make three full pairs,
    // so the unpaired d is not counted.
    char wide[] = {'a', 0, 'b', 0, 'c', 0, 'd'};
    EXPECT_EQ(TakeEvenBytes(wide, 7), 3u);
    EXPECT_EQ(std::string(wide, 3), "abc");
    EXPECT_EQ(TakeEvenBytes(nullptr, 8), 0u);
}

TEST(DriverUtilParse, Numbers)
{
    // Names the parser a row runs, so that one table can cover them all.
    enum Fn { Dec, Hex, HexU, Bin, Field, NextDec, Dbl };
    // width matters to Field alone, and value is compared only when ok is true. used counts the
    // characters consumed: "  -42x" uses 5, two blanks and three characters. Decimal overflow is
    // clamped while its digits are still consumed, so 99999999999 gives 2147483647 and uses 11.
    const struct {
        Fn fn;
        const char* text;
        int width;
        bool ok;
        double value;
        int used;
    } cases[] = {
        {Dec, "  -42x", 0, true, -42, 5},
        {Dec, "abc", 0, false, 0, 0},
        {Dec, "99999999999", 0, true, 2147483647.0, 11},
        {Dec, "-99999999999", 0, true, -2147483648.0, 12},
        {Hex, "1fZ", 0, true, 31, 2},
        {Hex, "FFFFFFFF", 0, true, 2147483647.0, 8},
        {Hex, "g", 0, false, 0, 0},
        {HexU, "FFFFFFFF", 0, true, 4294967295.0, 8},
        {HexU, "123456789", 0, true, 4294967295.0, 9},
        {HexU, "-1", 0, true, 4294967295.0, 2},
        {Bin, "1012", 0, true, 5, 3},
        {Bin, "11111111111111111111111111111111", 0, true, 4294967295.0, 32},
        {Bin, "2", 0, false, 0, 0},
        {Field, "1G23", 4, true, 1, 1},
        {Field, "ABCD", 2, true, 0xAB, 2},
        {Field, "AB", 8, true, 0xAB, 2},
        {Field, "FFFFFFFF1", 8, true, 4294967295.0, 8},
        {Field, "1234", 0, false, 0, 0},
        {Field, "1234", 9, false, 0, 0},
        {Field, "xyz", 3, false, 0, 0},
        {NextDec, "abc", 0, false, 0, 3},
        {NextDec, "x-12y", 0, true, 12, 4},
        {Dbl, "  inf", 0, true, INFINITY, 5},
        {Dbl, "infinity", 0, true, INFINITY, 3},
        {Dbl, "-inf", 0, true, -INFINITY, 4},
        {Dbl, "1.5e3z", 0, true, 1500, 5},
        {Dbl, "  x", 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        // The parsers move the cursor, so each row starts with its own.
        const char* cursor = c.text;
        int32 iv = 0;
        uint32 uv = 0;
        double dv = 0;
        bool ok = false;
        switch (c.fn) {
        case Dec:
            ok = ParseDecimalInt(cursor, iv);
            // A double holds every 32-bit integer exactly, so one value column serves all parsers
            // without rounding.
            dv = iv;
            break;
        case Hex:
            // The signed parser clamps FFFFFFFF to 2147483647, where the unsigned one returns it
            // in full.
            ok = ParseHexInt(cursor, iv);
            dv = iv;
            break;
        case HexU:
            // Too many digits clamp to the largest value, while "-1" wraps round to that same
            // value.
            ok = ParseHexUInt(cursor, uv);
            dv = uv;
            break;
        case Bin:
            ok = ParseBinaryInt(cursor, uv);
            dv = uv;
            break;
        case Field:
            // Reads at most width digits and accepts fewer: "ABCD" with width 2 gives 0xAB, and
            // "1G23" stops after the 1. Widths 0 and 9 are refused with the cursor unmoved.
            ok = ParseHexField(cursor, c.width, uv);
            dv = uv;
            break;
        case NextDec:
            // Skips ahead to the first digit and takes no sign, so "x-12y" gives 12. Without any
            // digit it fails with the cursor at the end of the text, unlike the other parsers.
            ok = ParseNextDecimalInt(cursor, iv);
            dv = iv;
            break;
        case Dbl:
            // Takes only three letters of "infinity", so the cursor stops before "inity". After a
            // failure on "  x" the skipped blanks are given back.
            ok = ParseDouble(cursor, dv);
            break;
        }
        EXPECT_EQ(ok, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(dv, c.value) << c.text;
        }
        // Checked for failed rows too, since a caller may try another parser from the same place.
        EXPECT_EQ(cursor - c.text, c.used) << c.text;
    }

    // A null cursor makes the parsers fail; the 5 shows that a failure leaves the caller's integer
    // alone.
    const char* null = nullptr;
    int32 iv = 5;
    uint32 uv = 5;
    double dv = 5;
    EXPECT_FALSE(ParseDecimalInt(null, iv));
    EXPECT_FALSE(ParseHexUInt(null, uv));
    EXPECT_FALSE(ParseHexField(null, 2, uv));
    EXPECT_FALSE(ParseNextDecimalInt(null, iv));
    EXPECT_FALSE(ParseDouble(null, dv));
    EXPECT_EQ(iv, 5);
    SkipWhitespace(null);
    const char* ws = " \t\r\nx";
    SkipWhitespace(ws);
    EXPECT_STREQ(ws, "x");
}

TEST(DriverUtilText, LinesAndTokens)
{
    const char* text = "a\nbb\n";
    // A null cursor asks for the first line. Each call then moves it to the next line's start
    // inside the same text, which is why the first entry collected is the entire text. The final
    // line break opens no further line.
    const char* cursor = nullptr;
    std::vector<std::string> starts;
    while (GetNextLine(text, 5, cursor))
        starts.push_back(cursor);
    EXPECT_EQ(starts, (std::vector<std::string>{"a\nbb\n", "bb\n"}));
    // The cursor belongs to one text, so it goes back to null before another is walked.
    cursor = nullptr;
    EXPECT_TRUE(GetNextLine("one line", 8, cursor));
    EXPECT_FALSE(GetNextLine("one line", 8, cursor));
    // The length bounds the search; the text need not be terminated there.
    const char unterminated[] = {'x', 'y', '\n', 'z'};
    cursor = nullptr;
    // With a length of 2 the line break at index 2 is out of reach, so there is one line. The end
    // of the walk sets the cursor back to null.
    EXPECT_TRUE(GetNextLine(unterminated, 2, cursor));
    EXPECT_FALSE(GetNextLine(unterminated, 2, cursor));
    EXPECT_EQ(cursor, nullptr);
    XJStringA s("l1\r\nl2");
    cursor = nullptr;
    int lines = 0;
    while (GetNextLine(s, cursor))
        ++lines;
    // A carriage return with its line feed counts as one break, giving two lines, not three.
    EXPECT_EQ(lines, 2);
    XJBinaryBuffer b("x\ny\nz", 5);
    cursor = nullptr;
    lines = 0;
    while (GetNextLine(b, cursor))
        ++lines;
    EXPECT_EQ(lines, 3);
    cursor = nullptr;
    EXPECT_FALSE(GetNextLine(nullptr, 3, cursor));

    // Without a further line the result is the text's terminator, not null, so it can still be
    // read. Null is returned only for null here.
    EXPECT_STREQ(NextLineStart("ab\ncd"), "cd");
    const char* noLine = "ab";
    EXPECT_EQ(NextLineStart(noLine), noLine + 2);
    EXPECT_EQ(NextLineStart(nullptr), nullptr);

    // The separator is matched as a whole string, not as a set of characters. In "b,, c" the first
    // comma is not followed by a blank, so it stays in the token "b,".
    const char* list = "a, b,, c";
    EXPECT_EQ(Str(ExtractToken(list, ", ")), "a");
    EXPECT_EQ(Str(ExtractToken(list, ", ")), "b,");
    EXPECT_EQ(Str(ExtractToken(list, ", ")), "c");
    EXPECT_EQ(*list, '\0');
    // An empty separator takes all that is left, whereas a null one below takes nothing and leaves
    // the cursor in place.
    const char* rest = "x;y";
    EXPECT_EQ(Str(ExtractToken(rest, "")), "x;y");
    EXPECT_EQ(*rest, '\0');
    const char* keep = "x;y";
    EXPECT_EQ(Str(ExtractToken(keep, nullptr)), "");
    EXPECT_STREQ(keep, "x;y");
    // Moves past the separator as well; when none is left, it goes to the end of the text.
    SkipToken(keep, ";");
    EXPECT_STREQ(keep, "y");
    SkipToken(keep, ";");
    EXPECT_STREQ(keep, "");
    const char* none = nullptr;
    EXPECT_EQ(Str(ExtractToken(none, ";")), "");
}

TEST(DriverUtilText, KeyValueAndLines)
{
    // Only the first line is split, at its first separator, so "k=v=w" keeps "v=w" as the value.
    // Without a separator the whole line becomes the key and the old value remains, trimmed. An
    // empty key is a failure, yet the value is still filled in.
    const struct {
        const char* text;
        const char* separator;
        bool ok;
        const char* key;
        const char* value;
    } cases[] = {
        {"Name : Value\r\nNext : 2", ":", true, "Name", "Value"},
        {"  Just a line \r\nx:y", ":", true, "Just a line", "old"},
        {"k=v=w", "=", true, "k", "v=w"},
        {"   : v", ":", false, "", "v"},
        {"a:b", nullptr, true, "a:b", "old"},
    };
    for (const auto& c : cases) {
        // Both start with old content to show what a call replaces and what it leaves.
        XJStringA key("stale"), value(" old ");
        EXPECT_EQ(SplitKeyValue(c.text, key, value, c.separator), c.ok) << c.text;
        EXPECT_EQ(Str(key), c.key) << c.text;
        EXPECT_EQ(Str(value), c.value) << c.text;
    }

    // One carriage return is dropped before each line's end, so "c\r\r" keeps one. Empty lines
    // inside the text count, but an empty text has no lines.
    EXPECT_EQ(Strs(SplitLines("a\r\nb\n\r\nc\r\r")), (std::vector<std::string>{"a", "b", "", "c\r"}));
    EXPECT_TRUE(SplitLines("").empty());

    // The line break goes between lines, not after them, and an empty line adds nothing, not even
    // a break.
    XJStringA t;
    AppendLine(t, XJStringA("one"));
    AppendLine(t, XJStringA());
    AppendLine(t, XJStringA("two"));
    EXPECT_EQ(Str(t), "one\r\ntwo");

    // The prefix goes in front of each line, empty ones included, but not behind a final line
    // break. An empty text still gets one prefix.
    const struct {
        const char* text;
        const char* expected;
    } indents[] = {
        {"l1\nl2\n", "> l1\n> l2\n"},
        {"l1\nl2", "> l1\n> l2"},
        {"l1\n\nl3", "> l1\n> \n> l3"},
        {"", "> "},
    };
    for (const auto& c : indents) {
        XJStringA text(c.text);
        EXPECT_EQ(Str(IndentLines(text, XJStringA("> "))), c.expected) << c.text;
    }
    XJStringA same("a\nb\n");
    EXPECT_EQ(Str(IndentLines(same, XJStringA())), "a\nb\n");
}

TEST(DriverUtilNumbers, Bits)
{
    // Codes 1 and 7 have no whole stop bit count here and give 0, so a caller can tell them from a
    // valid count.
    EXPECT_EQ(GetStopBitCount(0), 1);
    EXPECT_EQ(GetStopBitCount(1), 0);
    EXPECT_EQ(GetStopBitCount(2), 2);
    EXPECT_EQ(GetStopBitCount(7), 0);
    EXPECT_EQ(RoundUpToEven(3), 4);
    EXPECT_EQ(RoundUpToEven(4), 4);
    // Rounds towards the larger number, so -3 becomes -2 and not -4.
    EXPECT_EQ(RoundUpToEven(-3), -2);

    // Exact powers stay as they are. Above 0x80000000 the next power would be 2 to the 32nd, which
    // does not fit, so the result is 0.
    const struct {
        uint32 in, out;
    } powers[] = {{0, 0}, {1, 1}, {5, 8}, {8, 8}, {0x80000000u, 0x80000000u}, {0x80000001u, 0}, {0xFFFFFFFFu, 0}};
    for (const auto& c : powers)
        EXPECT_EQ(NextPowerOfTwo(c.in), c.out) << c.in;

    // The bit number wraps at 32, so 33 means bit 1, which is the value 2. Each call changes the
    // mask in place and also returns it.
    uint32 mask = 0;
    EXPECT_EQ(SetMaskBit(mask, 33, true), 2u);
    EXPECT_EQ(SetMaskBit(mask, 31, true), 0x80000002u);
    EXPECT_EQ(SetMaskBit(mask, 1, false), 0x80000000u);
    EXPECT_EQ(mask, 0x80000000u);

    // A negative count shifts right: 16 by -2 gives 4.
    EXPECT_EQ(ShiftToDouble(1, 3), 8.0);
    EXPECT_EQ(ShiftToDouble(16, -2), 4.0);
    EXPECT_EQ(ShiftToDouble(1, 127), 9223372036854775808.0);  // 127 % 64 = 63
    EXPECT_EQ(ShiftToDouble(5, -128), 5.0);                   // 128 % 64 = 0
    // Neither side is exact: the largest 64-bit value and the literal both round to 2 to the 64th,
    // so they compare equal.
    EXPECT_EQ(ShiftToDouble(~0ULL, 0), 18446744073709551615.0);

    EXPECT_EQ(MakeNameIndex(5, 3), 3);
    EXPECT_EQ(MakeNameIndex(0, 1), 0);
    EXPECT_EQ(MakeNameIndex(0x10005, 5), 1);
    EXPECT_EQ(NoNameIndex(), 0xFFFF);

    // Writes exactly two digits and no terminator, so the third character has to survive.
    char hex[3] = {'.', '.', '.'};
    ByteToHex(hex, 0xAF);
    EXPECT_EQ(std::string(hex, 3), "AF.");
    ByteToHex(nullptr, 1);

    // Cuts the fraction off and pads to at least six digits: -26.7 becomes 26, which is 1A in hex.
    // A magnitude beyond 32 bits, NaN and infinity give an empty text instead of a wrong number.
    const struct {
        double in;
        const char* out;
    } signedHex[] = {{-26.7, "-00001A"}, {26.0, "+00001A"}, {0.0, "+000000"}, {4294967295.0, "+FFFFFFFF"},
                     {4294967296.0, ""}, {-1e300, ""},      {NAN, ""},        {INFINITY, ""}};
    for (const auto& c : signedHex)
        EXPECT_EQ(Str(FormatSignedHex(c.in)), c.out) << c.in;

    EXPECT_EQ(Str(DoubleToString(2.5)), "2.5");
    EXPECT_EQ(Str(DoubleToString(5.0)), "5");
    EXPECT_EQ(Str(DoubleToString(1e20)), "1e+20");
    EXPECT_EQ(Str(DoubleToString(-INFINITY)), "-inf");

    EXPECT_GE(GetMinTimerPeriod(), 1);
}

// A sysfs and /dev tree in a temporary folder, used by the listings while it lives.
class FakeDeviceTree {
public:
    // Builds the folders the listings start from before the roots are switched over to them.
    FakeDeviceTree()
    {
        std::filesystem::create_directories(Sys("class/tty"));
        std::filesystem::create_directories(Dev(""));
        Platform::SetDeviceTreeRoots(Sys("").c_str(), Dev("").c_str());
    }
    // Null brings back the real /sys and /dev. This runs before the members are destroyed, so the
    // roots do not point at the folder while it goes away.
    ~FakeDeviceTree() { Platform::SetDeviceTreeRoots(nullptr, nullptr); }
    // A copy's destructor would reset the roots while the original is still in use.
    FakeDeviceTree(const FakeDeviceTree&) = delete;
    FakeDeviceTree& operator=(const FakeDeviceTree&) = delete;

    bool Ok() const { return !m_Root.empty(); }
    std::string Sys(const std::string& rel) const { return m_Root + "/sys/" + rel; }
    std::string Dev(const std::string& rel) const { return m_Root + "/dev/" + rel; }

    // Creates the parent folders itself, so a test may add files in any order.
    void File(const std::string& path, const std::string& content) const
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << content;
    }
    // The target need not exist yet. A failure ends only this helper; the test is marked as failed
    // but goes on.
    void Link(const std::string& path, const std::string& target) const
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
    }
    // A character device without privileges: a link to /dev/null.
    void CharNode(const std::string& name) const { Link(Dev(name), "/dev/null"); }

    // Each value ends in a line feed, as sysfs attributes do, so the reader has to trim it. A null
    // string leaves its file out, like a device that does not report it.
    void UsbDevice(const std::string& dir, const char* vid, const char* pid, const char* manufacturer,
                   const char* product, const char* serial) const
    {
        File(dir + "/idVendor", std::string(vid) + "\n");
        File(dir + "/idProduct", std::string(pid) + "\n");
        if (manufacturer)
            File(dir + "/manufacturer", std::string(manufacturer) + "\n");
        if (product)
            File(dir + "/product", std::string(product) + "\n");
        if (serial)
            File(dir + "/serial", std::string(serial) + "\n");
    }
    // An empty deviceDir makes a tty without a device link, as a virtual console has. Without a
    // type no type file is written.
    void Tty(const std::string& name, const std::string& deviceDir, const char* type = nullptr) const
    {
        std::filesystem::create_directories(Sys("class/tty/" + name));
        if (!deviceDir.empty()) {
            std::filesystem::create_directories(deviceDir);
            Link(Sys("class/tty/" + name + "/device"), deviceDir);
        }
        if (type)
            File(Sys("class/tty/" + name + "/type"), std::string(type) + "\n");
    }

private:
    // Has to stay declared before m_Root, which is initialised from its path.
    nivoratest::TempFolder m_Folder{"nivora-dev"};
    std::string m_Root = m_Folder.Path();
};

TEST(DriverUtilDevices, SerialPortsFromSysfs)
{
    FakeDeviceTree t;
    ASSERT_TRUE(t.Ok());
    const std::string usb = t.Sys("devices/pci0000:00/0000:00:14.0/usb1");
    // An FTDI converter: the tty hangs below a usb-serial port below the interface.
    t.UsbDevice(usb + "/1-1", "0403", "6001", "FTDI", "FT232R USB UART", "A12345");
    t.File(usb + "/1-1/1-1:1.0/bInterfaceNumber", "00\n");
    // The device link ends two levels below the folder with the vendor and product ids, so the
    // listing has to climb to find them.
    t.Tty("ttyUSB0", usb + "/1-1/1-1:1.0/ttyUSB0");
    std::filesystem::create_directories(t.Sys("bus/usb-serial/drivers/ftdi_sio"));
    // The driver's name is the last part of this link's target.
    t.Link(usb + "/1-1/1-1:1.0/ttyUSB0/driver", t.Sys("bus/usb-serial/drivers/ftdi_sio"));
    t.CharNode("ttyUSB0");
    // A CDC device on its second interface, product name only.
    t.UsbDevice(usb + "/1-2", "2341", "0043", nullptr, "Arduino Uno", nullptr);
    t.File(usb + "/1-2/1-2:1.1/bInterfaceNumber", "01\n");
    // Here the link ends at the interface itself, one level higher than for the converter above.
    t.Tty("ttyACM0", usb + "/1-2/1-2:1.1");
    t.CharNode("ttyACM0");
    // No names at all.
    t.UsbDevice(usb + "/1-3", "1a86", "7523", nullptr, nullptr, nullptr);
    // With no strings to show, the description falls back on the ids: 1a86:7523.
    t.Tty("ttyUSB3", usb + "/1-3/1-3:1.0/ttyUSB3");
    t.CharNode("ttyUSB3");
    // Built-in UARTs behind serial-base controller and port devices; ttyS1
    // has no UART behind its slot.
    const std::string uart = t.Sys("devices/platform/serial8250");
    std::filesystem::create_directories(t.Sys("bus/platform/drivers/serial8250"));
    std::filesystem::create_directories(t.Sys("bus/serial-base/drivers/port"));
    // The ports below have a driver link of their own that ends in "port". The descriptions
    // expected further down need this one, so the search must pass the serial-base levels.
    t.Link(uart + "/driver", t.Sys("bus/platform/drivers/serial8250"));
    t.Link(uart + "/serial8250:0/subsystem", t.Sys("bus/serial-base"));
    int line = 0;
    // ttyS10 is there to tell numeric order from text order, which would put it before ttyS2. The
    // counter numbers the port folders 0 to 3, apart from the tty names.
    for (const char* n : {"ttyS0", "ttyS1", "ttyS2", "ttyS10"}) {
        const std::string port = uart + "/serial8250:0/serial8250:0." + std::to_string(line++);
        t.Tty(n, port, std::strcmp(n, "ttyS1") == 0 ? "0" : "4");
        t.Link(port + "/subsystem", t.Sys("bus/serial-base"));
        t.Link(port + "/driver", t.Sys("bus/serial-base/drivers/port"));
        t.CharNode(n);
    }
    // Left out: a virtual console, a port without a device node, one whose node is a plain file.
    t.Tty("tty1", "");
    t.CharNode("tty1");
    // Has a proper device behind it but gets no node under /dev, so it cannot be opened.
    t.Tty("ttyUSB1", usb + "/1-1/1-1:1.0/ttyUSB1");
    t.Tty("ttyUSB2", usb + "/1-1/1-1:1.0/ttyUSB2");
    t.File(t.Dev("ttyUSB2"), "");

    // The old entries have to be gone afterwards: a call replaces the lists, it does not add to
    // them.
    std::vector<XJStringA> names{XJStringA("stale")}, descriptions{XJStringA("stale")};
    EXPECT_EQ(GetComPorts(&names, &descriptions), 6);
    EXPECT_EQ(Strs(names), (std::vector<std::string>{t.Dev("ttyACM0"), t.Dev("ttyS0"), t.Dev("ttyS2"), t.Dev("ttyS10"),
                                                     t.Dev("ttyUSB0"), t.Dev("ttyUSB3")}));
    EXPECT_EQ(Strs(descriptions), (std::vector<std::string>{"Arduino Uno", "Serial port (serial8250)",
                                                            "Serial port (serial8250)", "Serial port (serial8250)",
                                                            "FTDI FT232R USB UART", "USB serial port (1a86:7523)"}));
    // Either list may be null, and the count stays the same.
    EXPECT_EQ(GetComPorts(nullptr, &descriptions), 6);
    EXPECT_EQ(GetComPorts(nullptr, nullptr), 6);

    const std::vector<Platform::SerialPortInfo> ports = Platform::ListSerialPorts();
    ASSERT_EQ(ports.size(), 6u);
    // Index 4 follows from the sorted order: ttyACM0, three ttyS ports, then ttyUSB0.
    const Platform::SerialPortInfo& ftdi = ports[4];
    EXPECT_EQ(ftdi.kernelName, "ttyUSB0");
    EXPECT_TRUE(ftdi.isUsb);
    // The id files hold hex digits without a prefix, so "0403" has to be read as 0x0403.
    EXPECT_EQ(ftdi.vendorId, 0x0403);
    EXPECT_EQ(ftdi.productId, 0x6001);
    EXPECT_EQ(ftdi.interfaceNumber, 0);
    EXPECT_EQ(ftdi.serialNumber, "A12345");
    EXPECT_EQ(ftdi.driver, "ftdi_sio");
    EXPECT_EQ(ports[0].interfaceNumber, 1);
    EXPECT_FALSE(ports[1].isUsb);
}

TEST(DriverUtilDevices, NoTreeNoPorts)
{
    Platform::SetDeviceTreeRoots("/nonexistent-sys", "/nonexistent-dev");
    std::vector<XJStringA> names{XJStringA("stale")};
    // Missing folders count as no ports, and the old entry is still cleared.
    EXPECT_EQ(GetComPorts(&names, nullptr), 0);
    EXPECT_TRUE(names.empty());
    // Undone before the last checks, which read the default roots.
    Platform::SetDeviceTreeRoots(nullptr, nullptr);
    EXPECT_EQ(Platform::GetSysRoot(), "/sys");
    EXPECT_EQ(Platform::GetDevRoot(), "/dev");
}

TEST(DriverUtilDevices, InterfacePaths)
{
    FakeDeviceTree t;
    ASSERT_TRUE(t.Ok());
    // Created out of order, with a node of another prefix among them, so both the sorting and the
    // filter are put to work.
    for (const char* n : {"qj8669-0", "qj8669-10", "qj8669-1", "qj8662-0"})
        t.CharNode(n);
    t.File(t.Dev("qj8669-2"), "");  // not a character device
    // Is a character device, but its suffix is no number, so it has to be left out.
    t.CharNode("qj8669-x");
    const std::string devices = t.Sys("bus/usb/devices/");
    t.UsbDevice(devices + "2-1", "1234", "5678", nullptr, nullptr, "S1");
    t.File(devices + "2-1/busnum", "2\n");
    t.File(devices + "2-1/devnum", "5\n");
    // Interfaces lie beside their device, not inside it: "2-1:1.0" belongs to "2-1" by the part
    // before the colon.
    t.File(devices + "2-1:1.0/bInterfaceNumber", "00\n");
    t.File(devices + "2-1:1.1/bInterfaceNumber", "01\n");
    t.UsbDevice(devices + "2-10", "1234", "5678", nullptr, nullptr, nullptr);
    t.File(devices + "2-10:1.1/bInterfaceNumber", "01\n");
    t.UsbDevice(devices + "2-3", "1234", "5678", nullptr, nullptr, nullptr);
    t.File(devices + "2-3:1.1/bInterfaceNumber", "01\n");
    // Differs in its product id only, and stays out of the results until that id is registered
    // below.
    t.UsbDevice(devices + "1-1", "1234", "9999", nullptr, nullptr, nullptr);
    t.File(devices + "1-1:1.1/bInterfaceNumber", "01\n");

    GUID cards{}, usbIf{}, unknown{};
    ASSERT_TRUE(StringToGuid("5992E3E5-1655-427D-A04D-4416801EA4C8", cards));
    ASSERT_TRUE(StringToGuid("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0", usbIf));
    ASSERT_TRUE(StringToGuid("00000000-0000-0000-0000-000000000001", unknown));
    ASSERT_TRUE(RegisterCharDeviceClass(cards, "qj8669-"));
    // A prefix must name nodes directly under /dev: this one would lead out of the folder, and an
    // empty one would match everything.
    EXPECT_FALSE(RegisterCharDeviceClass(cards, "../x"));
    EXPECT_FALSE(RegisterCharDeviceClass(cards, ""));
    // The last argument selects the interface number, so 2-1:1.0 is not part of this class; -1,
    // used further down, accepts any number.
    ASSERT_TRUE(RegisterUsbInterfaceClass(usbIf, 0x1234, 0x5678, 1));

    std::vector<XJStringA> paths{XJStringA("stale")};
    EXPECT_EQ(GetDeviceInterfacePaths(&paths, &cards), 3);
    EXPECT_EQ(Strs(paths), (std::vector<std::string>{t.Dev("qj8669-0"), t.Dev("qj8669-1"), t.Dev("qj8669-10")}));
    EXPECT_EQ(GetDeviceInterfacePaths(&paths, &usbIf), 3);
    // Port numbers are compared as numbers, which puts 2-3 before 2-10.
    EXPECT_EQ(Strs(paths), (std::vector<std::string>{devices + "2-1:1.1", devices + "2-3:1.1", devices + "2-10:1.1"}));
    EXPECT_EQ(GetDeviceInterfacePaths(nullptr, &usbIf), 3);
    // A class nobody registered gives 0 and empties the list, so a caller does not keep the
    // previous class's paths.
    EXPECT_EQ(GetDeviceInterfacePaths(&paths, &unknown), 0);
    EXPECT_TRUE(paths.empty());
    EXPECT_EQ(GetDeviceInterfacePaths(&paths, nullptr), 0);

    // A second registration of one class adds its devices behind the first.
    ASSERT_TRUE(RegisterUsbInterfaceClass(cards, 0x1234, 0x9999, -1));
    // Three card nodes and one USB interface make 4. One class may mix both kinds of device.
    EXPECT_EQ(GetDeviceInterfacePaths(&paths, &cards), 4);
    EXPECT_EQ(Str(paths.back()), devices + "1-1:1.1");

    // Any interface of the product: two on 2-1 and one each on 2-3 and 2-10.
    const std::vector<Platform::UsbInterfaceInfo> ifs = Platform::ListUsbInterfaces(0x1234, 0x5678, -1);
    ASSERT_EQ(ifs.size(), 4u);
    EXPECT_EQ(ifs[0].path, devices + "2-1:1.0");
    EXPECT_EQ(ifs[0].busNumber, 2);
    EXPECT_EQ(ifs[0].deviceAddress, 5);
    EXPECT_EQ(ifs[0].serialNumber, "S1");
    // Device 2-10 has no busnum file, and -1 marks the number as unknown.
    EXPECT_EQ(ifs[3].busNumber, -1);

    // One call drops both registrations of the class, so the second finds nothing. It also keeps
    // them from reaching later tests in the same process.
    EXPECT_TRUE(UnregisterDeviceInterfaceClass(cards));
    EXPECT_FALSE(UnregisterDeviceInterfaceClass(cards));
    EXPECT_TRUE(UnregisterDeviceInterfaceClass(usbIf));
    EXPECT_EQ(GetDeviceInterfacePaths(&paths, &cards), 0);
}

}  // namespace
