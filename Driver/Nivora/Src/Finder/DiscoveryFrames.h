// The UDP discovery and IP-configuration messages of the network browser
// other than GVCP: SSDP search and answer, EtherNet/IP List Identity, the
// XPort device-server packets with their configuration records, and the
// UPnP IP-configuration datagram. Pure functions over bytes and text.
#pragma once

#include "Platform/XJTypes.h"

#include <map>
#include <string>
#include <vector>

namespace Discovery {

constexpr int32 kSSDPPort = 1900;
constexpr int32 kEtherNetIPPort = 44818;
constexpr int32 kXPortPort = 30718;

// ---------------------------------------------------------------------------
// SSDP.

// The M-SEARCH text for the host ("239.255.255.250", "[FF02::C]", or empty).
std::string BuildSSDPSearch(const std::string& host, unsigned port);

struct SSDPAnswer {
    // Answer parameters by name (SA_UUID, SA_Address, SA_Sensor ...).
    std::map<std::string, std::string> values;
    bool HasAll() const;
};

// Header lines "name: value" (names in any case); other lines are ignored.
SSDPAnswer ParseSSDPAnswer(const char* text, size_t length);

// ---------------------------------------------------------------------------
// EtherNet/IP.

constexpr int32 kEncapsulationHeaderSize = 24;
constexpr uint16 kListIdentityCommand = 0x0063;

// The 24-byte List Identity request (sender context 1000).
std::vector<uint8> BuildListIdentityRequest();

enum class EncapsulationCheck { Ok, LengthMismatch, Command };
EncapsulationCheck CheckEncapsulationHeader(const uint8* packet, int32 length, uint16 command);

struct ListIdentityItem {
    uint32 address = 0;  // top byte is the first octet
    uint32 serialNumber = 0;
    std::string productName;
};

// The first item of a List Identity answer; false for a malformed one.
bool ParseListIdentity(const uint8* packet, int32 length, ListIdentityItem& item);

// ---------------------------------------------------------------------------
// XPort.

constexpr int32 kXPortHeaderSize = 4;
constexpr int32 kXPortConfigSize = 120;
constexpr int32 kXPortAddressRecordSize = 16;

// 00 01 00 <type> for the queries F6, E2, E0, E3.
std::vector<uint8> BuildXPortQuery(uint8 type);
// 00 00 00 C0 and the configuration record.
std::vector<uint8> BuildXPortSetConfig(const uint8 (&record)[kXPortConfigSize]);
// 00 00 00 FC and the address record.
std::vector<uint8> BuildXPortSetAddress(const uint8 (&record)[kXPortAddressRecordSize]);

// The answer type (last header byte) when the header is valid: the first
// four bytes as a 32-bit LE value with bit 8 cleared equal the type in the
// top byte. -1 otherwise.
int32 XPortAnswerType(const uint8* packet, int32 length);
// The content length an answer type must have; -1 for an unknown type.
int32 XPortContentLength(int32 type);

struct XPortController {
    std::string name;
    std::string serialNumber;
};
// D2 content bytes 93-125: split at " SN" or else "_SN".
XPortController ParseXPortController(const uint8* content);

struct XPortIPConfig {
    bool staticAddress = false;
    std::string address;  // static address text
    bool autoIP = false, dhcp = false, bootP = false;
    int32 prefixLength = 0;
    std::string gateway;
    std::string dhcpName1;
};
XPortIPConfig ParseXPortConfig(const uint8 (&record)[kXPortConfigSize]);

// The dotted mask of n leading one bits ("0.0.0.0" above 32); n 0 takes the
// class mask of classAddress, empty when it has none.
std::string XPortSubnetMask(int32 prefixLength, const std::string& classAddress);

// Text up to the first zero byte of at most count bytes.
std::string FieldText(const uint8* p, size_t count);
// Dotted text of four bytes in network order.
std::string DottedBytes(const uint8* p);

// ---------------------------------------------------------------------------
// UPnP IP configuration.

constexpr int32 kUPnPRecordSize = 84;

// The UUID text as 16 bytes (first group 32-bit LE, second and third 16-bit
// LE, the rest in text order); false when it is no UUID.
bool UuidFromText(const std::string& text, uint8 (&out)[16]);

struct UPnPIPConfig {
    std::string uuidText;
    uint8 uuid[16] = {};
    uint8 passwordDigest[16] = {};
    bool dhcp = false;
    uint32 address = 0, gateway = 0, mask = 0;  // top byte is the first octet
};
void BuildUPnPRecord(const UPnPIPConfig& config, uint8 (&record)[kUPnPRecordSize]);
// XOR of byte i with uuid[i mod 16]; applying it twice restores the record.
void ScrambleUPnPRecord(uint8 (&record)[kUPnPRecordSize], const uint8 (&uuid)[16]);
// The header text "ZKOC uuid:%s \r\n\r\n" and the scrambled record.
std::vector<uint8> BuildUPnPDatagram(const UPnPIPConfig& config);

}  // namespace Discovery
