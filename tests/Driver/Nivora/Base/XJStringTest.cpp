// Storage, construction, editing and comparison of XJStringA and XJBinaryBuffer.
#include "Base/XJString.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace {

std::string StrBytes(const XJStringA& s)
{
    return std::string(s.c_str(), static_cast<size_t>(s.GetLength()));
}

std::string StrBytes(const XJBinaryBuffer& b)
{
    return std::string(b.c_str(), static_cast<size_t>(b.GetLength()));
}

// Every element of the block behind the length is zero, including the last.
template <typename S>
bool TailIsZero(S& s)
{
    const char* p = s.GetBuffer();
    for (int i = s.GetLength(); i < s.GetAllocLength(); ++i) {
        if (p[i] != 0)
            return false;
    }
    return true;
}

const std::string kEmbeddedA("ab\0cd", 5);

}  // namespace

TEST(XJStringA, DefaultObjectHasNoBlockButReadsAsEmptyText)
{
    XJStringA s;
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(s.GetAllocLength(), 0);
    ASSERT_NE(s.c_str(), nullptr);
    EXPECT_STREQ(s.c_str(), "");
    EXPECT_STREQ(static_cast<const char*>(s), "");
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_TRUE(s.IsPlainText());
    EXPECT_FALSE(s.HasEmbeddedZero());
    EXPECT_EQ(s.StrLen(), 0);
    EXPECT_STREQ(s.GetBuffer(0), "");
    EXPECT_EQ(s.GetAllocLength(), 0);

    // Each class has its own read-only empty value.
    XJBinaryBuffer b;
    ASSERT_NE(b.c_buf(), nullptr);
    EXPECT_EQ(b.c_buf()[0], 0);
    EXPECT_NE(static_cast<const void*>(b.c_str()), static_cast<const void*>(s.c_str()));
}

TEST(XJStringA, ConstructionForms)
{
    XJStringA fromText("hello");
    EXPECT_EQ(StrBytes(fromText), "hello");
    EXPECT_EQ(fromText.GetAllocLength(), 6);

    XJStringA fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(fromNull.GetLength(), 0);
    EXPECT_EQ(fromNull.GetAllocLength(), 0);

    XJStringA repeated('x', 4);
    EXPECT_EQ(StrBytes(repeated), "xxxx");
    EXPECT_EQ(repeated.GetAllocLength(), 5);
    EXPECT_EQ(XJStringA('x', 0).GetAllocLength(), 0);
    EXPECT_EQ(XJStringA('x', -3).GetLength(), 0);

    XJStringA counted("abcdef", 3);
    EXPECT_EQ(StrBytes(counted), "abc");
    EXPECT_EQ(XJStringA("abc", -1).GetLength(), 0);  // -1 is not special here
    EXPECT_EQ(XJStringA(static_cast<const char*>(nullptr), 5).GetLength(), 0);

    const unsigned char raw[] = {'u', 0xE4, 0};
    XJStringA fromUnsigned(raw);
    EXPECT_EQ(fromUnsigned.GetLength(), 2);
    EXPECT_EQ(static_cast<unsigned char>(fromUnsigned[1]), 0xE4);
}

TEST(XJStringA, CopyAndMove)
{
    XJStringA src(kEmbeddedA.data(), 5);
    XJStringA copy(src);
    EXPECT_EQ(StrBytes(copy), kEmbeddedA);  // embedded zero copied
    EXPECT_EQ(copy.GetAllocLength(), 6);

    XJStringA empty;
    XJStringA emptyCopy(empty);
    EXPECT_EQ(emptyCopy.GetAllocLength(), 0);

    XJStringA big;
    big.GetBuffer(100);
    big = "abc";
    XJStringA copyOfBig(big);
    EXPECT_EQ(copyOfBig.GetAllocLength(), 4);  // exactly length + 1

    const char* block = src.c_str();
    XJStringA moved(std::move(src));
    EXPECT_EQ(moved.c_str(), block);
    EXPECT_EQ(src.GetLength(), 0);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(src.GetAllocLength(), 0);

    XJStringA target("old text");
    target = std::move(moved);
    EXPECT_EQ(target.c_str(), block);
    EXPECT_EQ(moved.GetAllocLength(), 0);  // NOLINT(bugprone-use-after-move)

    XJStringA& self = target;
    target = self;
    EXPECT_EQ(StrBytes(target), kEmbeddedA);
    target = std::move(self);
    EXPECT_EQ(StrBytes(target), kEmbeddedA);
}

TEST(XJStringA, AssignmentFromNullKeepsTheZeroedBlock)
{
    XJStringA s("abcdef");
    s = static_cast<const char*>(nullptr);
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(s.GetAllocLength(), 7);
    EXPECT_TRUE(TailIsZero(s));

    s = 'q';
    EXPECT_EQ(StrBytes(s), "q");
    EXPECT_EQ(s.GetAllocLength(), 7);

    // Assigning its own text (or a part of it) reads the source first.
    s = "0123456789";
    s = s.c_str();
    EXPECT_EQ(StrBytes(s), "0123456789");
    s.Assign(s.c_str() + 2, 5);
    EXPECT_EQ(StrBytes(s), "23456");
    EXPECT_TRUE(TailIsZero(s));
}

TEST(XJStringA, AppendGrowsExactlyAndReadsItselfBeforeGrowing)
{
    XJStringA s("abc");
    ASSERT_EQ(s.GetAllocLength(), 4);
    s += 'a';
    EXPECT_EQ(s.GetAllocLength(), 5);
    s += "xy";
    EXPECT_EQ(s.GetAllocLength(), 7);
    EXPECT_EQ(StrBytes(s), "abcaxy");

    s += s;  // grows
    EXPECT_EQ(StrBytes(s), "abcaxyabcaxy");
    EXPECT_EQ(s.GetAllocLength(), 13);

    XJStringA roomy;
    roomy.GetBuffer(50);
    roomy = "12";
    roomy += roomy;  // no growth
    EXPECT_EQ(StrBytes(roomy), "1212");
    EXPECT_EQ(roomy.GetAllocLength(), 51);

    roomy += static_cast<const char*>(nullptr);
    roomy.Append("zz", 0);
    EXPECT_EQ(StrBytes(roomy), "1212");

    // Without a source the length still grows over what the block holds.
    XJStringA reserve;
    reserve.Append(nullptr, 3);
    EXPECT_EQ(reserve.GetLength(), 3);
    EXPECT_EQ(reserve.GetAllocLength(), 4);
    EXPECT_EQ(reserve.StrLen(), 0);

    XJStringA sum = XJStringA("a") + "b" + 'c' + XJStringA("d");
    EXPECT_EQ(StrBytes(sum), "abcd");
    EXPECT_EQ(StrBytes('x' + XJStringA("y")), "xy");
    EXPECT_EQ(StrBytes("x" + XJStringA("y")), "xy");
}

TEST(XJStringA, GrowthBeyondTheLengthLimitThrowsAndKeepsTheObject)
{
    XJStringA s("0123456789");
    const char dummy[4] = {'a', 'b', 'c', 'd'};
    EXPECT_THROW(s.Append(dummy, INT_MAX - 5), std::bad_alloc);
    EXPECT_EQ(StrBytes(s), "0123456789");
    EXPECT_THROW(s.GetBuffer(INT_MAX), std::bad_alloc);
    EXPECT_EQ(s.GetAllocLength(), 11);
    s += "!";
    EXPECT_EQ(StrBytes(s), "0123456789!");
}

TEST(XJStringA, EmbeddedZerosCountInTheLength)
{
    XJStringA s(kEmbeddedA.data(), 5);
    EXPECT_EQ(s.GetLength(), 5);
    EXPECT_EQ(s.StrLen(), 2);
    EXPECT_TRUE(s.HasEmbeddedZero());
    EXPECT_FALSE(s.IsPlainText());
    EXPECT_EQ(s.GetAt(3), 'c');
    EXPECT_TRUE(s.IsInside(s.c_str() + 4));
    EXPECT_FALSE(s.IsInside(s.c_str() + 5));
}

TEST(XJStringA, ElementAccessOutsideTheTextIsIgnored)
{
    XJStringA s("abc");
    EXPECT_EQ(s.GetAt(-1), 0);
    EXPECT_EQ(s[3], 0);
    EXPECT_EQ(s[1], 'b');
    s.SetAt(-1, 'x').SetAt(3, 'y').SetAt(0, 'A');
    EXPECT_EQ(StrBytes(s), "Abc");
    EXPECT_EQ(s.GetAllocLength(), 4);
}

TEST(XJStringA, DeleteAndInsertClampPositions)
{
    struct Case {
        int pos, count;
        const char* result;
        int returned;
    };
    const Case cases[] = {
        {-3, 2, "cdef", 4},   {4, 10, "abcd", 4}, {6, 1, "abcdef", 6}, {0, 0, "abcdef", 6},
        {2, -1, "abcdef", 6}, {1, 1, "acdef", 5}, {0, 6, "", 0},
    };
    for (const Case& c : cases) {
        XJStringA s("abcdef");
        EXPECT_EQ(s.Delete(c.pos, c.count), c.returned) << c.pos << "," << c.count;
        EXPECT_EQ(StrBytes(s), c.result) << c.pos << "," << c.count;
        EXPECT_EQ(s.c_str()[s.GetLength()], 0);
    }

    XJStringA s("abc");
    EXPECT_EQ(s.Insert(99, 'd'), 4);
    EXPECT_EQ(s.GetAllocLength(), 5);
    EXPECT_EQ(s.Insert(-5, '>'), 5);
    EXPECT_EQ(StrBytes(s), ">abcd");

    EXPECT_EQ(s.Insert(1, "12"), 7);
    EXPECT_EQ(StrBytes(s), ">12abcd");
    EXPECT_EQ(s.GetAllocLength(), 8);
    EXPECT_EQ(s.Insert(3, ""), 7);
    EXPECT_EQ(s.Insert(3, static_cast<const char*>(nullptr)), 7);
    EXPECT_EQ(s.Insert(100, "!"), 8);
    EXPECT_EQ(StrBytes(s), ">12abcd!");

    XJStringA self("xy");
    self.Insert(1, self.c_str());
    EXPECT_EQ(StrBytes(self), "xxyy");
}

TEST(XJStringA, RemoveAndReplaceCharacters)
{
    XJStringA s("xaxbx");
    EXPECT_EQ(s.Remove('x'), 3);
    EXPECT_EQ(StrBytes(s), "ab");
    EXPECT_EQ(s.GetAllocLength(), 6);
    EXPECT_TRUE(TailIsZero(s));
    EXPECT_EQ(s.Remove('q'), 0);

    XJStringA z(kEmbeddedA.data(), 5);
    EXPECT_EQ(z.Remove('\0'), 1);
    EXPECT_EQ(StrBytes(z), "abcd");

    XJStringA r("a-b-c");
    EXPECT_EQ(r.Replace('-', '-'), 0);
    EXPECT_EQ(r.Replace('-', '+'), 2);
    EXPECT_EQ(StrBytes(r), "a+b+c");
    XJStringA rz(kEmbeddedA.data(), 5);
    EXPECT_EQ(rz.Replace('\0', '_'), 1);
    EXPECT_EQ(StrBytes(rz), "ab_cd");
}

TEST(XJStringA, LengthAndBufferControl)
{
    XJStringA s("hello");
    s.SetLength(0);
    EXPECT_EQ(s.GetAllocLength(), 6);
    EXPECT_TRUE(TailIsZero(s));
    s.Empty(true);
    EXPECT_EQ(s.GetAllocLength(), 0);

    char* p = s.GetBuffer(10);
    EXPECT_EQ(s.GetAllocLength(), 11);
    EXPECT_EQ(s.GetLength(), 0);
    std::memcpy(p, "hi", 2);
    s.ReleaseBuffer(-1);
    EXPECT_EQ(StrBytes(s), "hi");
    s.ReleaseBuffer(1);
    EXPECT_EQ(StrBytes(s), "h");

    XJStringA grow("ab");
    grow.SetLength(4);  // the new elements hold what the block holds: zeros
    EXPECT_EQ(grow.GetLength(), 4);
    EXPECT_EQ(grow.GetAllocLength(), 5);
    EXPECT_EQ(grow.StrLen(), 2);
    grow.SetLength(-2);
    EXPECT_EQ(grow.GetLength(), 0);

    XJStringA e("abc");
    e.Empty(false);
    EXPECT_EQ(e.GetAllocLength(), 4);
    EXPECT_TRUE(TailIsZero(e));

    XJStringA extra;
    extra.GetBuffer(1024);
    extra = "abc";
    extra.FreeExtra();
    EXPECT_EQ(extra.GetAllocLength(), 4);
    EXPECT_EQ(StrBytes(extra), "abc");

    XJStringA cut("abcdef");
    char* q = cut.GetBufferSetLength(3);
    EXPECT_EQ(cut.GetAllocLength(), 4);
    EXPECT_EQ(StrBytes(cut), "abc");
    EXPECT_EQ(q, cut.c_str());
    cut.GetBufferSetLength(10);
    EXPECT_EQ(cut.GetAllocLength(), 11);
    EXPECT_EQ(StrBytes(cut), "abc");  // the length is not changed
    cut.GetBufferSetLength(-4);
    EXPECT_EQ(cut.GetAllocLength(), 1);
    EXPECT_EQ(cut.GetLength(), 0);
}

TEST(XJStringA, SetCapacity)
{
    XJStringA s("abcdef");
    s.SetCapacity(7, false);  // same size, no copy: zero-filled, length kept
    EXPECT_EQ(s.GetLength(), 6);
    EXPECT_EQ(s.StrLen(), 0);

    XJStringA t("abcdef");
    t.SetCapacity(4, true);
    EXPECT_EQ(StrBytes(t), "abc");
    t.SetCapacity(20, true);
    EXPECT_EQ(StrBytes(t), "abc");
    EXPECT_EQ(t.GetAllocLength(), 20);
    t.SetCapacity(1, true);
    EXPECT_EQ(t.GetLength(), 0);
    t.SetCapacity(-1, true);
    EXPECT_EQ(t.GetAllocLength(), 0);
    EXPECT_STREQ(t.c_str(), "");
}

TEST(XJStringA, Comparison)
{
    XJStringA abc("abc");
    EXPECT_EQ(abc.Compare(static_cast<const char*>(nullptr)), 1);
    EXPECT_EQ(abc.Compare("abc"), 0);
    EXPECT_EQ(abc.Compare("abd"), -1);
    EXPECT_EQ(abc.Compare("ab"), 1);
    EXPECT_EQ(XJStringA("\xE4").Compare("z"), 1);  // unsigned bytes
    EXPECT_TRUE(XJStringA("abc") < XJStringA("abd"));
    EXPECT_TRUE(XJStringA("\xE4") > XJStringA("z"));

    // With embedded zeros: length first, then every byte.
    XJStringA z1(std::string("ab\0cd", 5).data(), 5);
    XJStringA z2(std::string("ab\0ce", 5).data(), 5);
    XJStringA z3(std::string("ab\0c", 4).data(), 4);
    EXPECT_NE(z1.Compare(z2), 0);
    EXPECT_TRUE(z1 != z2);
    EXPECT_EQ(XJStringA("ab").Compare(z3), -1);
    EXPECT_EQ(z1.Compare(z3), 1);
    EXPECT_EQ(z1.Compare(XJStringA(z1)), 0);

    EXPECT_LT(abc.CompareNoCase("ABD"), 0);
    EXPECT_EQ(abc.CompareNoCase("ABC"), 0);
    EXPECT_EQ(abc.CompareNoCase(nullptr), 1);
    EXPECT_EQ(abc.Collate("abc"), 0);
    EXPECT_GT(abc.Collate("abb"), 0);
    EXPECT_EQ(abc.CollateNoCase("AbC"), 0);
    EXPECT_EQ(abc.Collate(nullptr), 1);

    EXPECT_EQ(XJStringA("ab").CompareBinary(z3), -1);
    EXPECT_GT(z2.CompareBinary(z1), 0);
}

TEST(XJStringA, RelationalOperatorsWithNullSortNullFirst)
{
    const char* null = nullptr;
    XJStringA empty;
    XJStringA abc("abc");
    EXPECT_FALSE(empty == null);
    EXPECT_TRUE(empty != null);
    EXPECT_TRUE(empty > null);
    EXPECT_TRUE(null < empty);
    EXPECT_FALSE(null >= abc);
    EXPECT_TRUE(abc == "abc");
    EXPECT_TRUE("abc" == abc);
    EXPECT_TRUE("abb" < abc);
    EXPECT_TRUE(abc <= "abc");
    EXPECT_TRUE(abc >= "ab");
    EXPECT_TRUE("\xE4" > abc);
}

TEST(XJBinaryBuffer, ConstructionAndAssignment)
{
    XJBinaryBuffer filled('\xFF', 3);
    EXPECT_EQ(StrBytes(filled), "\xFF\xFF\xFF");
    EXPECT_EQ(filled.GetAllocLength(), 4);
    EXPECT_EQ(filled.c_buf()[3], 0);

    XJBinaryBuffer terminated("abc", -1);
    EXPECT_EQ(StrBytes(terminated), "abc");
    XJBinaryBuffer nullText(static_cast<const char*>(nullptr), -1);
    EXPECT_EQ(nullText.GetAllocLength(), 0);

    const uint8 raw[] = {0, 1, 0, 2};
    XJBinaryBuffer fromRaw(static_cast<const void*>(raw), 4);
    EXPECT_EQ(fromRaw.GetLength(), 4);
    EXPECT_EQ(fromRaw.c_buf()[3], 2);
    EXPECT_EQ(fromRaw[3], 2);
    EXPECT_EQ(fromRaw[4], 0);

    XJBinaryBuffer b;
    b = "text";
    EXPECT_EQ(StrBytes(b), "text");
    b = 'z';
    EXPECT_EQ(StrBytes(b), "z");
    b = XJBinaryBuffer(fromRaw);
    EXPECT_EQ(b.GetLength(), 4);
    b += "xy";
    b += '\0';
    EXPECT_EQ(b.GetLength(), 7);
    XJBinaryBuffer sum = fromRaw + b;
    EXPECT_EQ(sum.GetLength(), 11);
}

TEST(XJBinaryBuffer, LengthControlZeroFillsWhatItDrops)
{
    XJBinaryBuffer b("abcdef", 6);
    b.SetLength(2);
    EXPECT_EQ(StrBytes(b), "ab");
    EXPECT_TRUE(TailIsZero(b));
    b.SetLength(5);  // regrown bytes read zero after the shrink
    EXPECT_EQ(StrBytes(b), std::string("ab\0\0\0", 5));

    XJBinaryBuffer c("abcdef", 6);
    char* p = c.GetBufferSetLength(3);
    EXPECT_EQ(c.GetLength(), 3);
    EXPECT_EQ(p, c.c_str());
    EXPECT_TRUE(TailIsZero(c));
    c.GetBufferSetLength(8);
    EXPECT_EQ(c.GetLength(), 8);
    EXPECT_EQ(c.GetAllocLength(), 9);
}

TEST(XJBinaryBuffer, AppendBufferGrowsWithSpareRoom)
{
    XJBinaryBuffer b;
    char* p = b.GetAppendBuffer(100, 0.5);
    EXPECT_EQ(b.GetAllocLength(), 151);
    EXPECT_EQ(p, b.c_str());
    EXPECT_EQ(b.GetLength(), 0);

    XJBinaryBuffer c;
    c.GetBuffer(199);
    c.SetLength(10);
    ASSERT_EQ(c.GetAllocLength(), 200);
    EXPECT_EQ(c.GetAppendBuffer(100, 0.5), c.c_str() + 10);
    EXPECT_EQ(c.GetAllocLength(), 200);

    // Filling it chunk by chunk keeps the content.
    XJBinaryBuffer stream;
    for (int i = 0; i < 50; ++i) {
        char* w = stream.GetAppendBuffer(7, 0.5);
        std::memcpy(w, "chunk.\0", 7);
        stream.SetLength(stream.GetLength() + 7);
    }
    EXPECT_EQ(stream.GetLength(), 350);
    EXPECT_EQ(stream.memcmp("chunk.\0chunk.", 13), 0);

    // A negative factor never leaves less room than asked for.
    XJBinaryBuffer d("abc", 3);
    d.GetAppendBuffer(10, -0.9);
    EXPECT_GE(d.GetAllocLength(), 14);
    EXPECT_EQ(StrBytes(d), "abc");
}

// Appends, one byte or a chunk at a time, reallocate only when the buffer
// has doubled: amortised constant time, whatever the number of appends.
TEST(XJBinaryBuffer, AppendsGrowGeometrically)
{
    XJBinaryBuffer chunks;
    const char chunk[64] = {'c'};
    int reallocations = 0;
    for (int i = 0; i < 4096; ++i) {
        const int before = chunks.GetAllocLength();
        if (i % 2 == 0) {
            chunks.Append(chunk, int(sizeof chunk));
        } else {
            chunks += XJBinaryBuffer(chunk, int(sizeof chunk));
        }
        reallocations += chunks.GetAllocLength() != before;
    }
    EXPECT_EQ(chunks.GetLength(), 4096 * 64);
    EXPECT_LE(reallocations, 20);
    EXPECT_EQ(chunks.memcmp(chunk, 64), 0);
    EXPECT_EQ(chunks[chunks.GetLength()], '\0');

    XJBinaryBuffer bytes;
    reallocations = 0;
    for (int i = 0; i < 100000; ++i) {
        const int before = bytes.GetAllocLength();
        bytes += char(i);
        reallocations += bytes.GetAllocLength() != before;
    }
    EXPECT_EQ(bytes.GetLength(), 100000);
    EXPECT_EQ(bytes[99999], char(99999));
    EXPECT_LE(reallocations, 20);

    // Texts keep growing to exactly what they hold.
    XJStringA text("ab");
    text += "c";
    EXPECT_EQ(text.GetAllocLength(), 4);
}

TEST(XJBinaryBuffer, ComparisonAndSearch)
{
    XJBinaryBuffer b("ab\0cd", 5);
    EXPECT_EQ(b.memcmp("ab\0cdEF", 7), -1);  // count beyond the length
    EXPECT_EQ(b.memcmp("ab\0c", 4), 0);
    EXPECT_GT(b.memcmp("ab\0a", 4), 0);
    EXPECT_EQ(b.memcmp(nullptr, 0), 0);

    XJBinaryBuffer same("ab\0cd", 5);
    XJBinaryBuffer shorter("zz", 2);
    EXPECT_TRUE(b == same);
    EXPECT_TRUE(shorter < b);
    EXPECT_TRUE(b > shorter);
    EXPECT_EQ(b.CompareBinary(shorter), 1);
    EXPECT_TRUE(XJBinaryBuffer("ab\0cc", 5) < b);

    EXPECT_EQ(b.Find(XJBinaryBuffer("\0c", 2)), 2);
    EXPECT_EQ(b.Find(XJBinaryBuffer("cd", 2), 3), 3);
    EXPECT_EQ(b.Find(XJBinaryBuffer("cd", 2), 4), -1);
    EXPECT_EQ(b.Find(XJBinaryBuffer("cde", 3)), -1);
    EXPECT_EQ(b.Find(XJBinaryBuffer("ab", 2), -7), 0);

    EXPECT_EQ(StrBytes(b.Left(3)), std::string("ab\0", 3));
    EXPECT_EQ(StrBytes(b.Right(2)), "cd");
    EXPECT_EQ(StrBytes(b.Right(99)), std::string("ab\0cd", 5));
    EXPECT_EQ(StrBytes(b.Mid(2)), std::string("\0cd", 3));
    EXPECT_EQ(StrBytes(b.Mid(-1, 2)), "ab");
    EXPECT_EQ(b.Delete(0, 3), 2);  // dropping leading bytes
    EXPECT_EQ(StrBytes(b), "cd");
}
