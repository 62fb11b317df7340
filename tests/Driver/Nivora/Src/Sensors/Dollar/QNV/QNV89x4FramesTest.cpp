// The USB word link, the spectrum frame, the text fields and the "$FTP"
// commands of the QNV8964/QNV8914 pair as pure functions.
#include "Src/Sensors/Dollar/QNV/QNV89x4Frames.h"
#include "Src/Sensors/Dollar/QNV/QNVFrames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace QNV89x4Frames;

// Puts the low byte first, as the words come over the link: 0x0124 becomes the bytes 24 01. The
// tests can so write whole words and still cut the stream at odd offsets.
std::string Words(std::initializer_list<uint16> words)
{
    std::string out;
    for (uint16 w : words) {
        out += char(w & 0xFF);
        out += char(w >> 8);
    }
    return out;
}

// Stands in for the decoder's clock. Being constant, it makes the time stamp behind each spectrum
// header predictable, so whole outputs can be compared.
double FixedTime()
{
    return 1.5e12;
}

// Decodes the bytes in pieces of the given sizes (the last piece takes the rest).
std::string Decode(UsbDecoder& state, const std::string& bytes, const std::vector<size_t>& pieces = {})
{
    std::string out;
    size_t at = 0;
    size_t k = 0;
    while (at < bytes.size()) {
        // Once the listed pieces are used up, the rest goes in as one read; a piece longer than
        // what is left is cut to fit.
        const size_t n = k < pieces.size() ? std::min(pieces[k++], bytes.size() - at) : bytes.size() - at;
        // Each read gets a new buffer of just the size the bound promises for its length, so no
        // read borrows room from another.
        std::vector<uint8> buffer(static_cast<size_t>(MaxDecodedBytes(int32(n))));
        // Only `state` connects the reads: an odd byte, an open frame or an open spectrum must
        // survive in it from one call to the next.
        const int32 got = DecodeUsbWords(state, reinterpret_cast<const uint8*>(bytes.data() + at), int32(n),
                                         buffer.data(), &FixedTime);
        out.append(reinterpret_cast<const char*>(buffer.data()), size_t(got));
        at += n;
    }
    return out;
}

std::string Decode(const std::string& bytes)
{
    UsbDecoder state;
    return Decode(state, bytes);
}

std::string Hex(const std::string& bytes)
{
    std::string out;
    char b[4];
    // The unsigned type matters: a signed 0xFF would be widened to FFFFFFFF and not fit the two
    // digits, space and terminator of `b`.
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02X ", c);
        out += b;
    }
    return out;
}

// The eight raw bytes of the double in the byte order of the host, as expected behind
// kSpectHeader.
std::string Stamp()
{
    const double t = FixedTime();
    return std::string(reinterpret_cast<const char*>(&t), sizeof t);
}

// Expected values follow from sign-extending the character to 16 bits and setting 0x0100: '$'
// (0x24) gives 0x0124, while 0x80 gives 0xFF80, where that bit is already set.
TEST(QNV89x4Words, CommandsLeaveAsSignExtendedWords)
{
    const XJBinaryBuffer ver = CommandToWords("$VER\r\n", 6);
    EXPECT_EQ(Hex(std::string(ver.c_str(), size_t(ver.GetLength()))), "24 01 56 01 45 01 52 01 0D 01 0A 01 ");
    const char high[] = {char(0x7F), char(0x80), char(0xFF)};
    const XJBinaryBuffer words = CommandToWords(high, 3);
    EXPECT_EQ(Hex(std::string(words.c_str(), size_t(words.GetLength()))), "7F 01 80 FF FF FF ");
}

TEST(QNV89x4Words, DecoderTable)
{
    struct Case {
        const char* what;
        std::string words;
        std::string bytes;
    };
    // Outside a frame a word yields at most its low byte; inside, it yields both bytes, high byte
    // first. 0xFFFF opens a frame and is passed on as FF FF, 0xFEFE closes it and leaves nothing.
    // So 0x0124 is "$" outside but 01 24 inside, and 0x1234 vanishes once the frame is closed.
    const Case cases[] = {
        {"answer characters", Words({0x0124, 0x0156}), "$V"},
        {"other text", Words({0x0041}), "A"},
        {"a word of no kind outside", Words({0x2041, 0x0042}), "B"},
        {"fill word outside", Words({0xFEFE, 0x0143}), "C"},
        {"frame, then a value outside", Words({0xFFFF, 0x1234, 0xFEFE, 0x1234}), std::string("\xFF\xFF\x12\x34", 4)},
        {"frame restarted inside", Words({0xFFFF, 0x0001, 0xFFFF, 0x0002, 0xFEFE}),
         std::string("\xFF\xFF\x00\x01\xFF\xFF\x00\x02", 8)},
        {"values inside a frame look like text", Words({0xFFFF, 0x0124, 0xFEFE, 0x0130}),
         std::string("\xFF\xFF\x01\x24", 4) + "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hex(Decode(c.words)), Hex(c.bytes)) << c.what;
    }
}

// The 0x0124 right before the closing 0xFEFE is kept as the value 01 24, and a '$' is also put out
// behind the footer, so the text words 0x0130 and 0x0131 that follow read as the answer "$01".
TEST(QNV89x4Words, SpectrumFrameAndTheDollarItSwallowed)
{
    // 0x8000, five header words, n values, 0xFEFE: 8 + 8 + 10 + 2n + 8 bytes.
    std::string words = Words({0x8000, 0x0A00, 0x0A01, 0x0A02, 0x0A03, 0x0A04, 0x1234, 0xABCD, 0x0124, 0xFEFE});
    words += Words({0x0130, 0x0131});
    const std::string out = Decode(words);
    const std::string expected = std::string(kSpectHeader) + Stamp() +
                                 std::string("\x0A\x00\x0A\x01\x0A\x02\x0A\x03\x0A\x04", 10) +
                                 std::string("\x12\x34\xAB\xCD\x01\x24", 6) + kSpectFooter + "$01";
    EXPECT_EQ(Hex(out), Hex(expected));
    EXPECT_EQ(SpectrumFrameBytes(3), 8 + 8 + 10 + 6 + 8);

    // Two spectrum starts in a row: two headers with their time stamps.
    const std::string two = Decode(Words({0x8000, 0x8000, 0x0001, 0xFEFE}));
    EXPECT_EQ(Hex(two), Hex(std::string(kSpectHeader) + Stamp() + kSpectHeader + Stamp() + std::string("\x00\x01", 2) +
                            kSpectFooter));
}

TEST(QNV89x4Words, AStreamSplitAtEveryOffsetDecodesTheSame)
{
    std::string words = Words({0x0124, 0x0153, 0x0152, 0x0141, 0x010D, 0x010A, 0xFEFE, 0xFFFF, 0x0102, 0x7FFF, 0xFEFE,
                               0x8000, 0x0A00, 0x0A01, 0x0A02, 0x0A03, 0x0A04});
    // The values run from 0x0300 to 0x0597 and so never meet a word that opens or closes
    // something.
    for (uint16 v = 0; v < 40; ++v) {
        words += Words({uint16(0x0300 + 17 * v)});
    }
    words += Words({0x0124, 0xFEFE, 0x0134, 0x0135, 0x2222, 0x0041});
    const std::string whole = Decode(words);
    ASSERT_FALSE(whole.empty());
    // The stream has 63 words, 126 bytes: odd cuts fall inside a word, even ones between two
    // words, among them right after each opening, closing and '$' word.
    for (size_t cut = 1; cut < words.size(); ++cut) {
        UsbDecoder state;
        ASSERT_EQ(Decode(state, words, {cut}), whole) << "cut at " << cut;
    }
    // Every read three bytes long: a word is split in every second read.
    UsbDecoder state;
    EXPECT_EQ(Decode(state, words, std::vector<size_t>(words.size() / 3 + 1, 3)), whole);
}

// Values inside frames and spectra go eight words at a time in reads of 16
// bytes or more; reads shorter than that take one word at a time. Both give
// the same bytes and end in the same state, wherever the special words
// stand among the values.
TEST(QNV89x4Words, LongReadsDecodeAsWordByWord)
{
    struct Mix {
        const char* what;
        std::vector<uint16> special;  // drawn one time in `every`
        int every;
    };
    const Mix mixes[] = {
        {"frames of 16 values", {}, 0},
        {"frame words anywhere", {0xFFFF, 0xFEFE}, 5},
        {"spectra", {0x8000, 0xFEFE}, 60},
        {"spectrum starts and fills anywhere", {0x8000, 0xFEFE, 0x0124}, 4},
        {"text among the frames", {0x0124, 0x0141, 0x010D, 0x2222, 0xFEFE, 0xFFFF, 0x8000}, 3},
    };
    for (const Mix& m : mixes) {
        SCOPED_TRACE(m.what);
        // A fixed seed per mix repeats the same stream on every run, so a failing piece size can
        // be reproduced.
        std::mt19937 rng(uint32(m.every + 1));
        std::vector<uint16> words;
        for (int frame = 0; frame < 400; ++frame) {
            // With special words in the mix, every seventh frame opens as a spectrum instead.
            words.push_back(m.special.empty() || frame % 7 != 0 ? 0xFFFF : 0x8000);
            for (int v = 0; v < 16; ++v) {
                // The empty check must come first: the mix without special words has `every` at 0,
                // and the remainder would divide by zero.
                const bool special = !m.special.empty() && int(rng() % uint32(m.every)) == 0;
                words.push_back(special ? m.special[rng() % m.special.size()] : uint16(rng()));
            }
            words.push_back(0xFEFE);
            if (rng() % 4 == 0) {
                words.push_back(0x0124);
            }
        }
        std::string bytes;
        for (uint16 w : words) {
            bytes += char(w & 0xFF);
            bytes += char(w >> 8);
        }
        UsbDecoder byWord;
        // The reference run: 15 bytes is the longest read still below the 16-byte limit, and its
        // odd length also splits words between reads.
        const std::string expected = Decode(byWord, bytes, std::vector<size_t>(bytes.size() / 15 + 1, 15));
        // 16 just reaches the limit; 17, 31 and 4097 are odd and shift the word boundary from read
        // to read; the last size is the whole stream at once.
        for (size_t piece : {size_t(16), size_t(17), size_t(31), size_t(512), size_t(4097), bytes.size()}) {
            SCOPED_TRACE(piece);
            UsbDecoder state;
            ASSERT_EQ(Hex(Decode(state, bytes, std::vector<size_t>(bytes.size() / piece + 1, piece))), Hex(expected));
            // Equal bytes are not enough: a state that differs at the end would show only in the
            // read after it.
            EXPECT_EQ(state.inFrame, byWord.inFrame);
            EXPECT_EQ(state.inSpectrum, byWord.inSpectrum);
            EXPECT_EQ(state.insertDollar, byWord.insertDollar);
            EXPECT_EQ(state.lastWord, byWord.lastWord);
            EXPECT_EQ(state.hasOddByte, byWord.hasOddByte);
        }
    }
}

// The first read is 24 01 56: one whole word and the low byte of the next, which yields nothing
// until the 01 arrives.
TEST(QNV89x4Words, AnOddByteWaitsForTheNextRead)
{
    UsbDecoder state;
    const std::string words = Words({0x0124, 0x0156});
    EXPECT_EQ(Decode(state, words.substr(0, 3)), "$");
    EXPECT_TRUE(state.hasOddByte);
    EXPECT_EQ(Decode(state, words.substr(3)), "V");
    EXPECT_FALSE(state.hasOddByte);
}

TEST(QNV89x4Words, TheBoundCoversAReadOfSpectrumStarts)
{
    // The worst a read can give: nothing but spectrum starts, behind a
    // byte kept from the read before.
    UsbDecoder state;
    // Together with the leading 0x80 of the stream, the kept 0x00 forms one more 0x8000. The 129
    // bytes read thus hold 65 starts, each giving 8 header and 8 time stamp bytes, 1040 in all.
    state.hasOddByte = true;
    state.oddByte = 0x00;
    std::string words = std::string(1, char(0x80));
    for (int i = 0; i < 64; ++i) {
        words += Words({0x8000});
    }
    // 64 extra bytes of 0xEE lie behind the bound, so that a write running over it changes the
    // first of them.
    std::vector<uint8> out(size_t(MaxDecodedBytes(int32(words.size()))) + 64, 0xEE);
    const int32 n = DecodeUsbWords(state, reinterpret_cast<const uint8*>(words.data()), int32(words.size()), out.data(),
                                   &FixedTime);
    EXPECT_EQ(n, 65 * 16);
    EXPECT_LE(n, MaxDecodedBytes(int32(words.size())));
    EXPECT_EQ(out[size_t(MaxDecodedBytes(int32(words.size())))], 0xEE) << "nothing written past the bound";
}

// A field is five characters plus one separator, and a sign takes the place of a digit. `at` moves
// on by six each time, also over the '\r' after the last field, hence 24. No length is passed, so
// the caller must know the field is there.
TEST(QNV89x4Text, FieldsOfSixCharacters)
{
    const std::string frame = "01234,-0042,+0017,99999\r\n";
    const uint8* data = reinterpret_cast<const uint8*>(frame.data());
    int32 at = 0;
    EXPECT_EQ(ReadTextField(data, at), 1234);
    EXPECT_EQ(at, 6);
    EXPECT_EQ(ReadTextField(data, at), -42);
    EXPECT_EQ(ReadTextField(data, at), 17);
    EXPECT_EQ(ReadTextField(data, at), 99999);
    EXPECT_EQ(at, 24);
}

// The file name carries the index minus one (3 gives 2, 0 gives -1). The three-digit number counts
// from PUT through the size: 17 characters plus "1000" make 021, 18 plus "0" make 019. The four
// '0' characters at the end are not counted.
TEST(QNV89x4RefIdx, OpeningBlocksAndChecksums)
{
    const XJBinaryBuffer opening = RefIdxOpeningCommand(3, 1000);
    EXPECT_EQ(std::string(opening.c_str(), size_t(opening.GetLength())), "$FTP 0000,021PUT \"IndB1-2.ind\"10000000");
    const XJBinaryBuffer first = RefIdxOpeningCommand(0, 0);
    EXPECT_EQ(std::string(first.c_str(), size_t(first.GetLength())), "$FTP 0000,019PUT \"IndB1--1.ind\"00000");

    // A last block of 10 bytes: the checksum covers its first two words.
    std::vector<uint8> bytes(10);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = uint8(0x11 * (i + 1));
    }
    const XJBinaryBuffer block = RefIdxBlockCommand(1, bytes.data(), 10);
    const std::string text(block.c_str(), size_t(block.GetLength()));
    ASSERT_EQ(text.size(), 13u + 10u + 4u);
    EXPECT_EQ(text.substr(0, 13), "$FTP 0001,010");
    uint32 w0 = 0;
    uint32 w1 = 0;
    std::memcpy(&w0, bytes.data(), 4);
    std::memcpy(&w1, bytes.data() + 4, 4);
    // On a little-endian host the words are 0x44332211 and 0x88776655, their sum 0xCCAA8866 and
    // the complement 0x33557799. Bytes 9 and 10 are sent but not summed.
    const uint32 expected = ~(w0 + w1);
    uint32 got = 0;
    for (int i = 0; i < 4; ++i) {
        // The checksum stands behind 13 header and 10 data bytes, at offset 23, low byte first.
        got |= uint32(uint8(text[23 + size_t(i)])) << (8 * i);
    }
    EXPECT_EQ(got, expected);
    // Here the count is in 32-bit words, while the block command takes its length in bytes.
    EXPECT_EQ(uint32(CalibTableChecksum(bytes.data(), 2)), expected);
}

}  // namespace
