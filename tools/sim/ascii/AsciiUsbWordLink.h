// The dollar dialect of a script as the 16-bit words of the USB link of the
// QNV8964 and QNV8914 controllers, for a fake bulk device: every byte the
// host sends is a word (the byte low, 0x01 or 0xFF high, low byte first),
// answers come back as 0x01cc words, measured-value frames as 0xFFFF + the
// values + 0xFEFE, spectra as 0x8000 + five header words + the values +
// 0xFEFE, and 0xFEFE fills the gaps. The link owns no transport: the test
// hands it what the host wrote and delivers what it returns, in pieces of
// any size (also inside a word).
//
// "$DBW90,1" switches the link into spectrum mode, "$DBW90,0" out of it.
//
// Threads: one caller at a time (the fake device's write callback).
#pragma once

#include "AsciiSensorSim.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace NivoraSim {

class AsciiUsbWordLink {
public:
    explicit AsciiUsbWordLink(AsciiSensorSim& sim) : m_Sim(sim) {}

    // The host's bytes, split anywhere; returns the words the device
    // answers to the commands they complete (empty: none).
    std::string HostWrote(const std::string& bytes);
    // The commands as text, terminators included.
    std::vector<std::string> Commands() const;
    bool SpectrumMode() const;

    static std::string Word(uint16_t word);
    // One word per byte: 0x01cc (answer text) or 0x00cc (other text).
    static std::string AnswerWords(const std::string& text);
    static std::string TextWords(const std::string& text);
    static std::string FillWords(int count);
    // The host's form of a command: each byte sign-extended with bit 8 set.
    static std::string CommandWords(const std::string& text);
    // A spectrum: 0x8000, five header words, the values, 0xFEFE.
    static std::string SpectrumWords(const std::vector<uint16_t>& values);
    // count values from seed on, none of them a marker word.
    static std::vector<uint16_t> SpectrumValues(int count, uint16_t seed);
    // The script's binary frames numbered from first on as words.
    std::string FrameWords(uint64_t first, int count);

private:
    AsciiSensorSim& m_Sim;
    mutable std::mutex m_Lock;
    std::string m_Pending;
    bool m_HasOddByte = false;
    char m_OddByte = 0;
    std::vector<std::string> m_Commands;
    bool m_SpectrumMode = false;
};

}  // namespace NivoraSim
