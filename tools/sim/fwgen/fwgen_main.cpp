// nivora-fwgen: writes a test firmware file.
//   nivora-fwgen qj4618 <out> <article list> <bytes> <hex address> <max block>
//   nivora-fwgen kh1466 <out> <records> <application bytes>
#include "FirmwareFileGen.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    // Both kinds read argv[1] to argv[4]; only the qj4618 address and block length may be left
    // out.
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: %s qj4618 <out> <articles> <bytes> [address] [maxblock]\n"
                     "       %s kh1466 <out> <records> <application bytes>\n",
                     argv[0], argv[0]);
        return 2;
    }
    const std::string kind = argv[1];
    std::string file;
    if (kind == "qj4618") {
        NivoraSim::QJ4618Package p;
        // Base 0 also accepts a 0x prefix, whereas the address below is read as hexadecimal with
        // or without one.
        const long bytes = std::strtol(argv[4], nullptr, 0);
        for (long i = 0; i < bytes; ++i) {
            // Gives 7, 38, 69 and so on. As 31 is odd, all 256 byte values occur before the
            // pattern repeats, so shifted or lost data shows.
            p.data += char((i * 31 + 7) & 0xFF);
        }
        p.address = argc > 5 ? uint32_t(std::strtoul(argv[5], nullptr, 16)) : 0x10000u;
        p.maxBlockLength = argc > 6 ? uint16_t(std::atoi(argv[6])) : 256;
        file = NivoraSim::QJ4618FirmwareFile({"CONTENT: Firmware", std::string("ARTICLENUMBER_Firmware: ") + argv[3]},
                                             {p});
    } else if (kind == "kh1466") {
        std::vector<std::string> records;
        for (int i = 0; i < std::atoi(argv[3]); ++i) {
            char line[64];
            // Each record holds 16 data bytes (hexadecimal 10), hence the address step of 16:
            // record 2 is at 0020.
            std::snprintf(line, sizeof line, ":10%04X0000112233445566778899AABBCCDDEEFF00", unsigned(i * 16));
            records.push_back(line);
        }
        file = NivoraSim::KH1466FirmwareFile(records, std::string(size_t(std::atoi(argv[4])), 'W'));
    } else {
        std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
        return 2;
    }
    // Binary mode keeps the CR LF pairs and raw package bytes as they were built.
    std::ofstream out(argv[2], std::ios::binary);
    out << file;
    return out ? 0 : 1;
}
