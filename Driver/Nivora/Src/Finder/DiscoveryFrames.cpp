#include "Src/Finder/DiscoveryFrames.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace Discovery {

namespace {

std::string Trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) {
        ++begin;
    }
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    return text.substr(begin, end - begin);
}

bool SameNoCase(const std::string& a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The text between the first start marker and the last end marker after it.
std::string MidBetween(const std::string& text, const char* start, const char* end)
{
    const size_t s = text.find(start);
    if (s == std::string::npos) {
        return std::string();
    }
    const size_t from = s + std::strlen(start);
    const size_t e = text.rfind(end);
    if (e == std::string::npos || e < from) {
        return std::string();
    }
    return text.substr(from, e - from);
}

uint16 LE16(const uint8* p)
{
    return uint16(p[0] | (p[1] << 8));
}

uint32 LE32(const uint8* p)
{
    return uint32(p[0]) | (uint32(p[1]) << 8) | (uint32(p[2]) << 16) | (uint32(p[3]) << 24);
}

void PutLE32(uint8* p, uint32 v)
{
    p[0] = uint8(v);
    p[1] = uint8(v >> 8);
    p[2] = uint8(v >> 16);
    p[3] = uint8(v >> 24);
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::string BuildSSDPSearch(const std::string& host, unsigned port)
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "M-SEARCH * HTTP/1.1\r\nHost:%s:%u\r\nST:upnp:rootdevice\r\nMan:\"ssdp:discover\"\r\nMX:1\r\n\r\n",
                  host.c_str(), port);
    return text;
}

bool SSDPAnswer::HasAll() const
{
    return values.count("SA_UUID") && values.count("SA_Address") && values.count("SA_Sensor");
}

SSDPAnswer ParseSSDPAnswer(const char* text, size_t length)
{
    struct Header {
        const char* name;
        const char* parameter;
    };
    static const Header kHeaders[] = {
        {"ModelName", "SA_Sensor"},
        {"ModelNumber", "SA_ArticleNumber"},
        {"SerialNumber", "SA_SerialNumber"},
        {"OptionNumber", "SA_Option"},
        {"Gateway", "SA_Gateway"},
        {"Subnet", "SA_SubnetMask"},
        {"CurrentIPAddresses", "SA_CurrentIPAddresses"},
    };
    SSDPAnswer answer;
    answer.values["SA_Gateway"] = std::string();
    const std::string all(text, length);
    size_t pos = 0;
    while (pos < all.size()) {
        size_t end = all.find('\n', pos);
        end = end == std::string::npos ? all.size() : end + 1;
        const std::string line = all.substr(pos, end - pos);
        pos = end;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        const std::string name = Trim(line.substr(0, colon));
        const std::string value = Trim(line.substr(colon + 1));
        if (SameNoCase(name, "USN")) {
            // uuid:<UUID>::upnp:rootdevice
            answer.values["SA_UUID"] = MidBetween(value, ":", "::");
        } else if (SameNoCase(name, "LOCATION")) {
            // http://<host>:<port>/...
            const size_t slashes = value.find("//");
            if (slashes != std::string::npos) {
                const size_t hostStart = slashes + 2;
                const size_t colonAfter = value.rfind(':');
                answer.values["SA_Address"] = colonAfter != std::string::npos && colonAfter >= hostStart
                                                  ? value.substr(hostStart, colonAfter - hostStart)
                                                  : std::string();
            } else {
                answer.values["SA_Address"] = std::string();
            }
        } else if (SameNoCase(name, "AddressType")) {
            answer.values["SA_DHCPEnabled"] = SameNoCase(value, "DHCP") ? "1" : "0";
        } else {
            for (const Header& header : kHeaders) {
                if (SameNoCase(name, header.name)) {
                    answer.values[header.parameter] = value;
                }
            }
        }
    }
    return answer;
}

std::vector<uint8> BuildListIdentityRequest()
{
    std::vector<uint8> request(kEncapsulationHeaderSize, 0);
    request[0] = 0x63;
    PutLE32(&request[12], 1000);
    return request;
}

EncapsulationCheck CheckEncapsulationHeader(const uint8* packet, int32 length, uint16 command)
{
    // Shorter than its header: no length field to read.
    if (length < kEncapsulationHeaderSize || length != int32(LE16(packet + 2)) + kEncapsulationHeaderSize) {
        return EncapsulationCheck::LengthMismatch;
    }
    if (LE16(packet) != command) {
        return EncapsulationCheck::Command;
    }
    return EncapsulationCheck::Ok;
}

bool ParseListIdentity(const uint8* packet, int32 length, ListIdentityItem& item)
{
    const int32 n = length - kEncapsulationHeaderSize;
    if (n < 2) {
        return false;
    }
    const uint8* data = packet + kEncapsulationHeaderSize;
    const int32 count = LE16(data);
    if (count == 0) {
        return false;
    }
    int32 offset = 2;
    for (int32 i = 0; i < count; ++i) {
        if (offset + 37 > n) {
            return false;
        }
        const int32 nameLength = data[offset + 36];
        if (offset + 37 + nameLength + 1 > n) {
            return false;
        }
        if (i == 0) {
            const uint8* a = data + offset + 10;
            item.address = (uint32(a[0]) << 24) | (uint32(a[1]) << 16) | (uint32(a[2]) << 8) | a[3];
            item.serialNumber = LE32(data + offset + 32);
            item.productName.assign(reinterpret_cast<const char*>(data + offset + 37), size_t(nameLength));
        }
        offset += 37 + nameLength + 1;
    }
    return true;
}

std::vector<uint8> BuildXPortQuery(uint8 type)
{
    return {0x00, 0x01, 0x00, type};
}

std::vector<uint8> BuildXPortSetConfig(const uint8 (&record)[kXPortConfigSize])
{
    std::vector<uint8> packet{0x00, 0x00, 0x00, 0xC0};
    packet.insert(packet.end(), record, record + kXPortConfigSize);
    return packet;
}

std::vector<uint8> BuildXPortSetAddress(const uint8 (&record)[kXPortAddressRecordSize])
{
    std::vector<uint8> packet{0x00, 0x00, 0x00, 0xFC};
    packet.insert(packet.end(), record, record + kXPortAddressRecordSize);
    return packet;
}

int32 XPortAnswerType(const uint8* packet, int32 length)
{
    if (length < kXPortHeaderSize) {
        return -1;
    }
    const uint32 header = LE32(packet) & ~0x100u;
    return header == (uint32(packet[3]) << 24) ? int32(packet[3]) : -1;
}

int32 XPortContentLength(int32 type)
{
    switch (type) {
    case 0xF7:
        return 26;
    case 0xD2:
        return 126;
    case 0xD0:
        return 120;
    case 0xD3:
        return 126;
    case 0xB0:
        return 0;
    default:
        return -1;
    }
}

std::string FieldText(const uint8* p, size_t count)
{
    size_t n = 0;
    while (n < count && p[n] != 0) {
        ++n;
    }
    return std::string(reinterpret_cast<const char*>(p), n);
}

std::string DottedBytes(const uint8* p)
{
    char text[20];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", p[0], p[1], p[2], p[3]);
    return text;
}

XPortController ParseXPortController(const uint8* content)
{
    const std::string text = FieldText(content + 93, 33);
    XPortController out;
    size_t at = text.find(" SN");
    if (at == std::string::npos) {
        at = text.find("_SN");
    }
    if (at == std::string::npos) {
        out.serialNumber = text.size() > 3 ? text.substr(3) : std::string();
        return out;
    }
    out.name = text.substr(0, at);
    out.serialNumber = text.substr(at + 3);
    return out;
}

XPortIPConfig ParseXPortConfig(const uint8 (&record)[kXPortConfigSize])
{
    XPortIPConfig config;
    if (record[0] || record[1] || record[3]) {
        config.staticAddress = true;
        config.address = DottedBytes(record);
    } else {
        config.autoIP = !(record[2] & 1);
        config.dhcp = !(record[2] & 2);
        config.bootP = !(record[2] & 4);
    }
    config.prefixLength = record[6];
    config.gateway = DottedBytes(record + 12);
    config.dhcpName1 = FieldText(record + 112, 8);
    return config;
}

std::string XPortSubnetMask(int32 prefixLength, const std::string& classAddress)
{
    if (prefixLength > 0) {
        if (prefixLength > 32) {
            return "0.0.0.0";
        }
        const uint32 mask = prefixLength == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> prefixLength);
        const uint8 bytes[4] = {uint8(mask >> 24), uint8(mask >> 16), uint8(mask >> 8), uint8(mask)};
        return DottedBytes(bytes);
    }
    const int first = classAddress.empty() ? -1 : std::atoi(classAddress.c_str());
    if (first < 0) {
        return std::string();
    }
    if (first < 128) {
        return "255.0.0.0";
    }
    if (first < 192) {
        return "255.255.0.0";
    }
    if (first < 224) {
        return "255.255.255.0";
    }
    return std::string();
}

bool UuidFromText(const std::string& text, uint8 (&out)[16])
{
    // 8-4-4-4-12 hexadecimal digits.
    static const int kGroups[] = {8, 4, 4, 4, 12};
    if (text.size() != 36) {
        return false;
    }
    uint8 bytes[16];
    size_t pos = 0;
    int b = 0;
    for (int g = 0; g < 5; ++g) {
        if (g > 0) {
            if (text[pos] != '-') {
                return false;
            }
            ++pos;
        }
        for (int i = 0; i < kGroups[g]; i += 2) {
            const int hi = HexValue(text[pos]);
            const int lo = HexValue(text[pos + 1]);
            if (hi < 0 || lo < 0) {
                return false;
            }
            bytes[b++] = uint8(hi * 16 + lo);
            pos += 2;
        }
    }
    // The first three groups as little-endian numbers.
    out[0] = bytes[3];
    out[1] = bytes[2];
    out[2] = bytes[1];
    out[3] = bytes[0];
    out[4] = bytes[5];
    out[5] = bytes[4];
    out[6] = bytes[7];
    out[7] = bytes[6];
    std::memcpy(out + 8, bytes + 8, 8);
    return true;
}

void BuildUPnPRecord(const UPnPIPConfig& config, uint8 (&record)[kUPnPRecordSize])
{
    std::memset(record, 0, sizeof record);
    std::memcpy(record, "ZKOC", 4);
    std::memcpy(record + 4, config.uuid, 16);
    std::memcpy(record + 20, config.passwordDigest, 16);
    PutLE32(record + 36, 1);
    PutLE32(record + 40, 4);
    PutLE32(record + 44, config.dhcp ? 1 : 0);
    if (!config.dhcp) {
        PutLE32(record + 48, config.address);
        PutLE32(record + 52, config.gateway);
        PutLE32(record + 56, config.mask);
    }
}

void ScrambleUPnPRecord(uint8 (&record)[kUPnPRecordSize], const uint8 (&uuid)[16])
{
    for (int i = 0; i < kUPnPRecordSize; ++i) {
        record[i] ^= uuid[i % 16];
    }
}

std::vector<uint8> BuildUPnPDatagram(const UPnPIPConfig& config)
{
    const std::string header = "ZKOC uuid:" + config.uuidText + " \r\n\r\n";
    uint8 record[kUPnPRecordSize];
    BuildUPnPRecord(config, record);
    ScrambleUPnPRecord(record, config.uuid);
    std::vector<uint8> datagram(header.begin(), header.end());
    datagram.insert(datagram.end(), record, record + kUPnPRecordSize);
    return datagram;
}

}  // namespace Discovery
