#include "Src/Sensors/Dollar/ControllerZK/QJ4618Codec.h"

#include "Base/XJCrc.h"

#include <cstring>
#include <string>

namespace QJ4618Codec {

namespace {

uint32 qjReadBE32(const uint8* p)
{
    return (uint32(p[0]) << 24) | (uint32(p[1]) << 16) | (uint32(p[2]) << 8) | uint32(p[3]);
}

std::string qjTrim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t' || text[begin] == '\r' || text[begin] == '\n')) {
        ++begin;
    }
    while (end > begin &&
           (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' || text[end - 1] == '\n')) {
        --end;
    }
    return text.substr(begin, end - begin);
}

bool qjFail(XJStringA& errorText, const char* text)
{
    errorText = text;
    return false;
}

}  // namespace

uint32 ReadLE32(const uint8* p)
{
    return uint32(p[0]) | (uint32(p[1]) << 8) | (uint32(p[2]) << 16) | (uint32(p[3]) << 24);
}

PacketHeader ReadHeader(const uint8* data)
{
    PacketHeader h;
    h.magic = ReadLE32(data) == kPacketMagic;
    for (int32 i = 0; i < kChannels; ++i) {
        h.types[i] = uint8((data[12 + i / 4] >> (2 * (i % 4))) & 3u);
    }
    h.stateWord = ReadLE32(data + 20);
    h.bytesPerFrame = uint16(data[24] | (data[25] << 8));
    h.frames = uint16(data[26] | (data[27] << 8));
    h.counter = ReadLE32(data + 28);
    return h;
}

int64 FindMagic(const uint8* data, size_t length, size_t from)
{
    if (!data || length < 4) {
        return -1;
    }
    for (size_t i = from; i + 4 <= length; ++i) {
        if (data[i] == 'S' && data[i + 1] == 'A' && data[i + 2] == 'E' && data[i + 3] == 'M') {
            return int64(i);
        }
    }
    return -1;
}

bool SplitFirmwareFile(const uint8* data, size_t length, FirmwareFile& file, XJStringA& errorText)
{
    file = FirmwareFile();
    size_t pos = 0;
    // Header lines up to the ETX line.
    for (;;) {
        if (pos >= length) {
            return qjFail(errorText, "SP_FirmwareFile is too short");
        }
        const uint8* nl = static_cast<const uint8*>(std::memchr(data + pos, '\n', length - pos));
        if (data[pos] == 0x03) {
            if (!nl) {
                return qjFail(errorText, "SP_FirmwareFile does not start with a new line after end character 0x03");
            }
            pos = size_t(nl - data) + 1;
            break;
        }
        if (!nl) {
            return qjFail(errorText, "SP_FirmwareFile is too short");
        }
        const std::string line(reinterpret_cast<const char*>(data + pos), size_t(nl - (data + pos)));
        pos = size_t(nl - data) + 1;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        const std::string key = qjTrim(line.substr(0, colon));
        const std::string value = qjTrim(line.substr(colon + 1));
        if (key.empty()) {
            return qjFail(errorText, "Cannot split header line at SP_FirmwareFile");
        }
        if (key == "CONTENT") {
            file.hasWebPages = file.hasWebPages || value.find("Webpages") != std::string::npos;
            file.hasFirmware = file.hasFirmware || value.find("Firmware") != std::string::npos;
        } else if (key == "ARTICLENUMBER_Firmware") {
            file.articleFW = XJStringA(value.data(), int(value.size()));
        }
    }
    if (file.hasFirmware && file.articleFW.IsEmpty()) {
        return qjFail(errorText, "SP_FirmwareFile does not contain a valid 'ARTICLENUMBER_Firmware' entry");
    }
    uint32 crcTable[kCrc32TableSize];
    InitCrc32Table(crcTable);
    static const char* const kEndsInside = "Content of SP_FirmwareFile ends inside a package";
    while (pos < length) {
        const size_t rest = length - pos;
        const uint8* p = data + pos;
        if (rest < 6) {
            return qjFail(errorText, kEndsInside);
        }
        const bool start = std::memcmp(p, "START:", 6) == 0;
        const bool zkbus = std::memcmp(p, "ZKBUS:", 6) == 0;
        if (!start && !zkbus) {
            return qjFail(errorText, "Content of SP_FirmwareFile does not begin with 'START:' nor 'ZKBUS:'");
        }
        if (rest < 24) {
            return qjFail(errorText, kEndsInside);
        }
        FirmwarePackage package;
        package.largeAddress = zkbus;
        package.dataLength = qjReadBE32(p + 6);
        if (p[10] != ',') {
            return qjFail(errorText, "Comma expected after dataLength at SP_FirmwareFile");
        }
        package.startAddress = qjReadBE32(p + 11);
        // In 64 bits: the sum must not wrap past the limit.
        const uint64 limit = zkbus ? 0xFFFFFFFFull : 0xFFFFFFull;
        if (uint64(package.startAddress) + uint64(package.dataLength) > limit) {
            errorText.Format("Start address + data length > 0x%08x at SP_FirmwareFile", unsigned(limit));
            return false;
        }
        if (p[15] != ',') {
            return qjFail(errorText, "Comma expected after startAddress at SP_FirmwareFile");
        }
        package.maxBlockLength = uint16((p[16] << 8) | p[17]);
        if (p[18] != ',') {
            return qjFail(errorText, "Comma expected after maxBlockLength at SP_FirmwareFile");
        }
        if (package.maxBlockLength == 0 && package.dataLength > 0) {
            // No block could ever carry a byte of it.
            return qjFail(errorText, "maxBlockLength 0 at SP_FirmwareFile");
        }
        const uint32 expected = qjReadBE32(p + 19);
        if (p[23] != ',') {
            return qjFail(errorText, "Comma expected after expectedChecksumFirmware at SP_FirmwareFile");
        }
        if (uint64(package.dataLength) + 24u > uint64(rest)) {
            return qjFail(errorText, kEndsInside);
        }
        const uint8* bin = p + 24;
        if (CalcCrc32(crcTable, bin, package.dataLength) != expected) {
            return qjFail(errorText, "Firmware checksum does not match at SP_FirmwareFile");
        }
        if (uint64(package.dataLength) + 29u > uint64(rest)) {
            return qjFail(errorText, kEndsInside);
        }
        if (std::memcmp(bin + package.dataLength, "END\r\n", 5) != 0) {
            return qjFail(errorText, "Content of SP_FirmwareFile does not end with 'END<CR><LF>'");
        }
        const size_t consumed = size_t(package.dataLength) + 29u;
        package.data = XJBinaryBuffer(bin, int(package.dataLength));
        file.packages.push_back(std::move(package));
        pos += consumed;
    }
    errorText.Empty();
    return true;
}

bool ArticleMatches(const XJStringA& articleFW, const XJStringA& controllerArticle)
{
    const std::string wanted(controllerArticle.c_str(), size_t(controllerArticle.GetLength()));
    if (wanted.empty()) {
        return false;
    }
    const std::string all(articleFW.c_str(), size_t(articleFW.GetLength()));
    size_t at = 0;
    while (at <= all.size()) {
        const size_t end = all.find_first_of(" \t,;", at);
        const std::string entry = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (entry == wanted) {
            return true;
        }
        if (end == std::string::npos) {
            break;
        }
        at = end + 1;
    }
    return false;
}

void GenWriteBlock(const FirmwarePackage& package, uint32& index, XJBinaryBuffer& block)
{
    const uint32 left = package.dataLength > index ? package.dataLength - index : 0;
    const uint32 writeLen = left < package.maxBlockLength ? left : package.maxBlockLength;
    const uint32 address = package.startAddress + index;
    std::string out(package.largeAddress ? "%WME" : "%WFL");
    out += char((writeLen >> 8) & 0xFF);
    out += char(writeLen & 0xFF);
    if (package.largeAddress) {
        out += char((address >> 24) & 0xFF);
    }
    out += char((address >> 16) & 0xFF);
    out += char((address >> 8) & 0xFF);
    out += char(address & 0xFF);
    out.append(reinterpret_cast<const char*>(package.data.c_str()) + index, writeLen);
    block = XJBinaryBuffer(out.data(), int(out.size()));
    index += writeLen;
}

}  // namespace QJ4618Codec
