// Firmware files for the simulated devices, written the way the maker's
// tools lay them out: the Ethernet controllers' text header, ETX line and
// "START:"/"ZKBUS:" packages with CRC-32, and the KH1466's seven header
// lines, hex records, "*" delimiter and web application. Tests corrupt the
// results on purpose; the program nivora-fwgen writes them to files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace NivoraSim {

// The reflected CRC-32 of IEEE 802.3 (as zlib).
uint32_t FirmwareCrc32(const std::string& data);

struct QJ4618Package {
    bool large = false;  // "ZKBUS:" with 4-byte addresses
    uint32_t address = 0;
    uint16_t maxBlockLength = 256;
    std::string data;
};

// headerLines: "KEY: value" lines (without line ends).
std::string QJ4618FirmwareFile(const std::vector<std::string>& headerLines, const std::vector<QJ4618Package>& packages);

// The KH1466 file around the given hex records and application bytes;
// the checksums are those of the parts unless given.
std::string KH1466FirmwareFile(const std::vector<std::string>& hexLines, const std::string& application,
                               const std::string& sensor = "KH1466 (9465-464/444)");

}  // namespace NivoraSim
