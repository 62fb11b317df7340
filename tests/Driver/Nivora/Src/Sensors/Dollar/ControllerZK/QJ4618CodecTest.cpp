// The firmware file of the Ethernet controllers (header lines, packages
// with CRC-32, the write blocks cut from them) and the packet header.
#include "Src/Sensors/Dollar/ControllerZK/QJ4618Codec.h"

#include "Base/XJCrc.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Highest byte first, so 0x12345678 becomes the bytes 12 34 56 78. The string is built from a list
// of characters and therefore keeps zero bytes, which a C string would end at.
std::string BE32(uint32 v)
{
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// Builds one package as it stands in the file: the marker with its colon, data length, address,
// block length in two bytes and CRC, each followed by a comma, then the data and the end mark.
// With a six-character marker the data starts at byte 24 (6 + 5 + 5 + 3 + 5), which the tests that
// damage or cut a package count on. The CRC covers the data alone.
std::string PackageOf(const char* marker, uint32 address, uint16 maxBlock, const std::string& data, int crcDelta = 0)
{
    std::string out(marker);
    out += BE32(uint32(data.size())) + "," + BE32(address) + ",";
    out += char(maxBlock >> 8);
    out += char(maxBlock & 0xFF);
    out += ",";
    out += BE32(Crc32OfData(reinterpret_cast<const uint8*>(data.data()), uint32(data.size())) + uint32(crcDelta));
    out += "," + data + "END\r\n";
    return out;
}

// The byte 0x03 and a line feed end the header. The lines passed in must bring their own line
// ends.
std::string Header(const std::string& lines)
{
    return lines + "\x03\n";
}

// Adapts the codec's call to std::string, so that the tests can compare the error text directly.
bool Split(const std::string& file, QJ4618Codec::FirmwareFile& out, std::string& error)
{
    XJStringA text;
    const bool ok = QJ4618Codec::SplitFirmwareFile(reinterpret_cast<const uint8*>(file.data()), file.size(), out, text);
    error = text.c_str();
    return ok;
}

// Byte i is (13 * i + 5) mod 256, giving 5, 18, 31 and so on. As 13 is odd, 256 bytes in a row
// hold each byte value once, including zero, the comma and 0x03, which the file also uses as
// separators.
std::string Data(size_t n)
{
    std::string d;
    for (size_t i = 0; i < n; ++i) {
        d += char((i * 13 + 5) & 0xFF);
    }
    return d;
}

TEST(QJ4618FirmwareFile, PackagesAreCutIntoBlocksOfTheirMaximumLength)
{
    const std::string file = Header("CONTENT: Firmware\r\nARTICLENUMBER_Firmware: 4711 4712\r\n") +
                             PackageOf("START:", 0x10000, 256, Data(1000)) +
                             PackageOf("ZKBUS:", 0x12345678, 300, Data(10));
    QJ4618Codec::FirmwareFile f;
    std::string error;
    ASSERT_TRUE(Split(file, f, error)) << error;
    EXPECT_FALSE(f.hasWebPages);
    EXPECT_STREQ("4711 4712", f.articleFW.c_str());
    ASSERT_EQ(2u, f.packages.size());

    uint32 index = 0;
    std::vector<std::string> blocks;
    // GenWriteBlock moves index on by what it has cut, and the loop ends through that alone.
    while (index < f.packages[0].dataLength) {
        XJBinaryBuffer block;
        QJ4618Codec::GenWriteBlock(f.packages[0], index, block);
        // The length is passed along because a block holds zero bytes.
        blocks.emplace_back(block.c_str(), size_t(block.GetLength()));
    }
    // 1000 bytes at no more than 256 a block make three full blocks and one of 232.
    ASSERT_EQ(4u, blocks.size());
    // A block starts with the command, the data length in two bytes and the address in three, high
    // byte first: 0x0100 is 256 bytes, for address 0x010000. The third block is at 0x010200, 512
    // bytes on; the last has length 0x00E8, which is 232, at 0x010300. The explicit 9 keeps the
    // zero bytes in the expected text.
    EXPECT_EQ(std::string("%WFL\x01\x00\x01\x00\x00", 9), blocks[0].substr(0, 9));
    EXPECT_EQ(std::string("%WFL\x01\x00\x01\x02\x00", 9), blocks[2].substr(0, 9));
    EXPECT_EQ(std::string("%WFL\x00\xE8\x01\x03\x00", 9), blocks[3].substr(0, 9));
    EXPECT_EQ(9u + 232u, blocks[3].size());
    EXPECT_EQ(Data(1000).substr(768), blocks[3].substr(9));

    index = 0;
    XJBinaryBuffer large;
    QJ4618Codec::GenWriteBlock(f.packages[1], index, large);
    // A ZKBUS package uses another command and a four-byte address, so its block header is 10
    // bytes long. Its 10 bytes of data stay below the maximum of 300 and fit into one block.
    EXPECT_EQ(std::string("%WME\x00\x0A\x12\x34\x56\x78", 10), std::string(large.c_str(), 10));
}

TEST(QJ4618FirmwareFile, BrokenFilesAreRefusedWithTheirReason)
{
    const std::string fw = "CONTENT: Firmware\nARTICLENUMBER_Firmware: 4712\n";
    const std::string good = PackageOf("START:", 0x100, 64, Data(100));
    std::string flipped = good;
    // Byte 30 lies in the data, which starts at 24, so the package keeps its form and only the
    // checksum no longer fits.
    flipped[30] ^= 0x01;
    struct Case {
        std::string file;
        const char* error;
    };
    // Every row has one defect, and the exact text is expected. For the address limits, 0xFFFF00 +
    // 256 is 0x1000000, one above the three-byte limit, and 0xFFFFFF00 + 512 would wrap round to
    // 0x100 in 32 bits, so the sum must not be taken in 32 bits. Of the two cut packages, the one
    // short of 40 bytes ends in its data and the one of 20 bytes ends in its CRC field.
    const Case cases[] = {
        {fw, "SP_FirmwareFile is too short"},
        {fw + "\x03", "SP_FirmwareFile does not start with a new line after end character 0x03"},
        {fw + " : x\n\x03\n" + good, "Cannot split header line at SP_FirmwareFile"},
        {Header("CONTENT: Firmware Webpages\nARTICLENUMBER_Firmware:\n") + good,
         "SP_FirmwareFile does not contain a valid 'ARTICLENUMBER_Firmware' entry"},
        {Header(fw) + "BEGIN:" + good.substr(6),
         "Content of SP_FirmwareFile does not begin with 'START:' nor 'ZKBUS:'"},
        {Header(fw) + flipped, "Firmware checksum does not match at SP_FirmwareFile"},
        {Header(fw) + PackageOf("START:", 0xFFFF00, 64, Data(256)),
         "Start address + data length > 0x00ffffff at SP_FirmwareFile"},
        {Header(fw) + PackageOf("ZKBUS:", 0xFFFFFF00u, 64, Data(512)),
         "Start address + data length > 0xffffffff at SP_FirmwareFile"},
        {Header(fw) + PackageOf("START:", 0x100, 0, Data(10)), "maxBlockLength 0 at SP_FirmwareFile"},
        {Header(fw) + good.substr(0, good.size() - 40), "Content of SP_FirmwareFile ends inside a package"},
        {Header(fw) + good.substr(0, 20), "Content of SP_FirmwareFile ends inside a package"},
        {Header(fw) + good.substr(0, good.size() - 5) + "END\n\n",
         "Content of SP_FirmwareFile does not end with 'END<CR><LF>'"},
    };
    for (const Case& c : cases) {
        QJ4618Codec::FirmwareFile f;
        std::string error;
        EXPECT_FALSE(Split(c.file, f, error)) << c.error;
        EXPECT_EQ(c.error, error);
    }
    // The last address of a 3-byte package is FFFFFFh.
    QJ4618Codec::FirmwareFile f;
    std::string error;
    // 0xFFFF00 + 255 is exactly 0xFFFFFF and is accepted; one byte more is the refused case above.
    EXPECT_TRUE(Split(Header(fw) + PackageOf("START:", 0xFFFF00, 64, Data(255)), f, error)) << error;
    // Web pages alone need no article number.
    EXPECT_TRUE(Split(Header("CONTENT: Webpages\n") + good, f, error)) << error;
    EXPECT_TRUE(f.hasWebPages);
    // The same object held the article number of the file split before, so a split must clear what
    // an earlier one left.
    EXPECT_TRUE(f.articleFW.IsEmpty());
}

// Entries are separated by blanks, commas or semicolons and compared as a whole: 471 does not
// match 4711, nor 4712 the entry 47123. An empty article number matches nothing.
TEST(QJ4618FirmwareFile, ArticleNumberMustBeOneOfTheListedEntries)
{
    const struct {
        const char* list;
        const char* article;
        bool matches;
    } cases[] = {
        {"4711 4712", "4712", true}, {"4711,4712;4713", "4713", true},
        {"4711 4712", "471", false}, {"47123", "4712", false},
        {"4711", "", false},         {"  4711  ", "4711", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.matches, QJ4618Codec::ArticleMatches(XJStringA(c.list), XJStringA(c.article)))
            << c.list << " / " << c.article;
    }
}

// The types start at byte 12 with four channels a byte, the lowest channel in the lowest two bits:
// 0x39 is 00 11 10 01 and reads from the right as 1, 2, 3, 0. Channel 31 is in the top bits of
// byte 19.
TEST(QJ4618PacketHeader, FieldsAreLittleEndianAndTypesTwoBitsPerChannel)
{
    uint8 h[32] = {'S', 'A', 'E', 'M'};
    h[12] = 0x39;  // channels 0..3: 1, 2, 3, 0
    h[19] = 0xC0;  // channel 31: 3
    h[20] = 0x44;
    h[23] = 0x11;
    h[24] = 0xFF;
    h[25] = 0xFF;
    h[26] = 0xFF;
    h[27] = 0xFF;
    h[28] = 0x64;
    const QJ4618Codec::PacketHeader p = QJ4618Codec::ReadHeader(h);
    EXPECT_TRUE(p.magic);
    EXPECT_EQ(1, p.types[0]);
    EXPECT_EQ(2, p.types[1]);
    EXPECT_EQ(3, p.types[2]);
    EXPECT_EQ(0, p.types[3]);
    EXPECT_EQ(3, p.types[31]);
    // Bytes 20 to 23 are 44 00 00 11, lowest byte first.
    EXPECT_EQ(0x11000044u, p.stateWord);
    EXPECT_EQ(100u, p.counter);
    // The product is 4294836225, more than a signed 32-bit integer holds, hence the 64-bit factor
    // in the expected value.
    EXPECT_EQ(uint64(65535) * 65535u, p.PayloadBytes());
    const uint8 text[] = "xxSAExSAEM";
    // The SAE at offset 2 lacks its M and must be passed over; the whole mark starts at 6. With a
    // length of 9 its last letter lies outside, and a mark that is only partly there is not
    // reported.
    EXPECT_EQ(6, QJ4618Codec::FindMagic(text, 10, 0));
    EXPECT_EQ(-1, QJ4618Codec::FindMagic(text, 9, 0));
}

}  // namespace
