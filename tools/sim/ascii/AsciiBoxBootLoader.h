// The boot loader of the controller boxes (R-Pak-BL) inside the box
// dialect: flash images written with erase and program lines, and the JTAG
// state machine that takes an FPGA image. Its directives (key "bootloader"):
//
//   bootloader active on       the box runs its boot loader ("SJFP" sets it,
//                              "RESET" in the boot loader removes it)
//   bootloader getinfo <body>  GETINFO's body in the boot loader
//   bootloader sjfp ignore     "SJFP" is answered but the box stays in its
//                              firmware
//   bootloader <SMEF|SMPF|SMED|SMPD> <n>
//                              the error number that command answers
//   bootloader jtag <hex>      the status the JTAG programming ends in
//                              (default 1000, or 300C when fewer bytes came
//                              than announced)
//   bootloader jtagbusy <n>    after each JTAGD both buffers are full (0404)
//                              for n status polls, then one has room (0004)
//   bootloader jtagfinish <n>  after "JTAGP 00000000" n polls still answer
//                              the loop state before the end
//
// Lines in the boot loader: "SMEF text"/"SMED text" erase the F/D flash and
// are answered with the line and the error number; "SMPF addr hex"/"SMPD"
// program bytes (a byte can only lose bits: programming over a written byte
// that would need a bit back is error 5) and are answered "SMPF addr n";
// "JTAGS" gets exactly 15 bytes "JTAGS ssss bbbb", "JTAGP value" its own
// text, "JTAGD hex" "JTAGD <bytes taken, hex>"; GETINFO the body above; any
// other line "CERR\r\n->".
#pragma once

#include "AsciiSensorSim.h"

#include <cstdint>
#include <map>
#include <string>

namespace NivoraSim {

class BoxBootLoader {
public:
    static bool KnowsDirective(const std::string& directive) { return directive == "bootloader"; }
    // Handles the line when it belongs to the boot loader (or is SJFP in the
    // firmware); false: the firmware's command set answers it.
    bool Answer(AsciiScript& script, const std::string& text, std::string& answer);
    // length bytes of flash "F" or "D" from address on (FF where unwritten).
    std::string Memory(const std::string& which, uint32_t address, size_t length) const;

private:
    static constexpr uint32_t kPage = 256;
    typedef std::map<uint32_t, std::string> Flash;  // page address -> 256 bytes

    bool Flashing(AsciiScript& script, const std::string& word, const std::string& text, std::string& answer);
    void Jtag(AsciiScript& script, const std::string& word, const std::string& text, std::string& answer);
    static int ScriptNumber(const AsciiScript& script, const std::string& key, int fallback, int base = 10);

    Flash m_Flash[2];
    uint32_t m_JtagStatus = 0;
    uint32_t m_Expected = 0;
    uint32_t m_Received = 0;
    int m_BusyPolls = 0;
    int m_FinishPolls = 0;
    bool m_Finishing = false;
    bool m_Blocks = false;
    bool m_Reported = false;
};

}  // namespace NivoraSim
