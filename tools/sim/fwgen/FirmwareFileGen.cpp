/*
 * Builds firmware files for the simulated devices as in-memory byte strings. Both builders work
 * front to back and put each part's CRC-32 ahead of the bytes it covers, so a part must be
 * complete before its checksum is written.
 */
#include "FirmwareFileGen.h"

namespace NivoraSim {

uint32_t FirmwareCrc32(const std::string& data)
{
    // Starting from all ones and inverting at the end makes empty data give 0.
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) {
            // The subtraction turns the low bit into a mask of all ones or zeros, so the
            // polynomial is applied only when a 1 is shifted out.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

namespace {

void fwgenBE32(std::string& out, uint32_t v)
{
    // Highest byte first: 0x10000 becomes 00 01 00 00.
    for (int i = 3; i >= 0; --i) {
        out += char((v >> (8 * i)) & 0xFF);
    }
}

}  // namespace

std::string QJ4618FirmwareFile(const std::vector<std::string>& headerLines, const std::vector<QJ4618Package>& packages)
{
    std::string out;
    for (const std::string& line : headerLines) {
        out += line + "\r\n";
    }
    out += "\x03\r\n";
    for (const QJ4618Package& p : packages) {
        out += p.large ? "ZKBUS:" : "START:";
        // The data is raw and may itself contain commas or "END", so this length is what delimits
        // it.
        fwgenBE32(out, uint32_t(p.data.size()));
        out += ",";
        fwgenBE32(out, p.address);
        out += ",";
        out += char(p.maxBlockLength >> 8);
        out += char(p.maxBlockLength & 0xFF);
        out += ",";
        fwgenBE32(out, FirmwareCrc32(p.data));
        out += ",";
        out += p.data;
        out += "END\r\n";
    }
    return out;
}

std::string KH1466FirmwareFile(const std::vector<std::string>& hexLines, const std::string& application,
                               const std::string& sensor)
{
    std::string hex;
    for (const std::string& line : hexLines) {
        hex += line + "\r\n";
    }
    std::string out;
    out += "# Filename: kh1466.fw\r\n";
    out += "# Sensor: " + sensor + "\r\n";
    out += "# Type: Firmware\r\n";
    out += "# Firmware Version: 1.4.0\r\n";
    out += "# Application: web\r\n";
    // Covers the records with their CR LF but not the delimiter line, and is written in decimal.
    out += "# Checksum Firmware: " + std::to_string(FirmwareCrc32(hex)) + "\r\n";
    out += "# Checksum Application: " + std::to_string(FirmwareCrc32(application)) + "\r\n";
    out += hex;
    out += "********\r\n";
    out += application;
    return out;
}

}  // namespace NivoraSim
