#include "AsciiUsbWordLink.h"

#include "SensorDeviceSim.h"

namespace NivoraSim {

std::string AsciiUsbWordLink::Word(uint16_t word)
{
    std::string bytes(2, '\0');
    bytes[0] = char(word & 0xFF);
    bytes[1] = char(word >> 8);
    return bytes;
}

std::string AsciiUsbWordLink::AnswerWords(const std::string& text)
{
    std::string out;
    out.reserve(2 * text.size());
    for (char c : text) {
        out += Word(uint16_t(0x0100 | uint8_t(c)));
    }
    return out;
}

std::string AsciiUsbWordLink::TextWords(const std::string& text)
{
    std::string out;
    for (char c : text) {
        out += Word(uint16_t(uint8_t(c)));
    }
    return out;
}

std::string AsciiUsbWordLink::FillWords(int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += Word(0xFEFE);
    }
    return out;
}

std::string AsciiUsbWordLink::CommandWords(const std::string& text)
{
    std::string out;
    for (char c : text) {
        out += Word(uint16_t(int16_t(int8_t(c))) | 0x0100);
    }
    return out;
}

std::string AsciiUsbWordLink::SpectrumWords(const std::vector<uint16_t>& values)
{
    std::string out = Word(0x8000);
    for (int i = 0; i < 5; ++i) {
        out += Word(uint16_t(0x0A00 + i));
    }
    for (uint16_t v : values) {
        out += Word(v);
    }
    return out + Word(0xFEFE);
}

std::vector<uint16_t> AsciiUsbWordLink::SpectrumValues(int count, uint16_t seed)
{
    std::vector<uint16_t> values;
    values.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        uint16_t v = uint16_t(seed + 37u * uint32_t(i));
        if (v == 0x8000 || v == 0xFFFF || v == 0xFEFE) {
            v = 0x1234;
        }
        values.push_back(v);
    }
    return values;
}

std::string AsciiUsbWordLink::FrameWords(uint64_t first, int count)
{
    // The dialect's binary frames are FF FF + values high byte first, and
    // no value is FF FF.
    const std::string bytes = m_Sim.StreamBytes(first, count);
    std::string out;
    bool inFrame = false;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const uint16_t w = uint16_t((uint8_t(bytes[i]) << 8) | uint8_t(bytes[i + 1]));
        if (w == 0xFFFF) {
            if (inFrame) {
                out += Word(0xFEFE);
            }
            inFrame = true;
        }
        out += Word(w);
    }
    if (inFrame) {
        out += Word(0xFEFE);
    }
    return out;
}

std::string AsciiUsbWordLink::HostWrote(const std::string& bytes)
{
    std::string answers;
    std::lock_guard<std::mutex> lock(m_Lock);
    size_t at = 0;
    if (m_HasOddByte && !bytes.empty()) {
        m_Pending += m_OddByte;
        m_HasOddByte = false;
        at = 1;
    }
    for (; at + 1 < bytes.size(); at += 2) {
        m_Pending += bytes[at];
    }
    if (at < bytes.size()) {
        m_HasOddByte = true;
        m_OddByte = bytes[at];
    }
    const std::string terminator = m_Sim.Terminator();
    for (;;) {
        const size_t counted = m_Sim.CommandLength(m_Pending);
        if (counted == SensorDeviceSim::kNeedMore) {
            break;
        }
        size_t length = counted;
        if (length == 0) {
            const size_t end = m_Pending.find(terminator);
            if (end == std::string::npos) {
                break;
            }
            length = end + terminator.size();
        }
        const std::string line = m_Pending.substr(0, length);
        m_Pending.erase(0, length);
        m_Commands.push_back(line);
        if (line.compare(0, 8, "$DBW90,1") == 0) {
            m_SpectrumMode = true;
        } else if (line.compare(0, 8, "$DBW90,0") == 0) {
            m_SpectrumMode = false;
        }
        std::string answer;
        if (m_Sim.AnswerLine(line, answer)) {
            answers += AnswerWords(answer);
        }
    }
    return answers;
}

std::vector<std::string> AsciiUsbWordLink::Commands() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Commands;
}

bool AsciiUsbWordLink::SpectrumMode() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_SpectrumMode;
}

}  // namespace NivoraSim
