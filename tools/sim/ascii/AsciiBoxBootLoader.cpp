#include "AsciiBoxBootLoader.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace NivoraSim {

namespace {

std::string BlUpper(std::string text)
{
    for (char& c : text) {
        c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

bool BlHexByte(const std::string& hex, size_t at, uint8_t& byte)
{
    if (at + 1 >= hex.size() || !std::isxdigit(static_cast<unsigned char>(hex[at])) ||
        !std::isxdigit(static_cast<unsigned char>(hex[at + 1]))) {
        return false;
    }
    byte = uint8_t(std::strtoul(hex.substr(at, 2).c_str(), nullptr, 16));
    return true;
}

}  // namespace

int BoxBootLoader::ScriptNumber(const AsciiScript& script, const std::string& key, int fallback, int base)
{
    const std::string* value = script.Find("bootloader", key);
    return value ? int(std::strtol(value->c_str(), nullptr, base)) : fallback;
}

bool BoxBootLoader::Answer(AsciiScript& script, const std::string& text, std::string& answer)
{
    const std::string word = BlUpper(text.substr(0, text.find(' ')));
    const std::string* active = script.Find("bootloader", "active");
    if (!active || *active != "on") {
        if (word != "SJFP") {
            return false;
        }
        // The box restarts into its boot loader with nothing of a JTAG
        // programming left.
        const std::string* sjfp = script.Find("bootloader", "sjfp");
        if (!sjfp || *sjfp != "ignore") {
            script.entries["bootloader"]["active"] = "on";
            m_JtagStatus = 0;
            m_Finishing = false;
            m_Blocks = false;
        }
        answer = "SJFP\r\n->";
        return true;
    }
    if (word == "GETINFO") {
        const std::string* body = script.Find("bootloader", "getinfo");
        answer = "GETINFO " + (body ? *body : std::string("Name:            R-Pak-BL")) + "\r\n->";
        return true;
    }
    if (word == "RESET") {
        script.entries["bootloader"].erase("active");
        answer = "RESET\r\n->";
        return true;
    }
    if (Flashing(script, word, text, answer)) {
        return true;
    }
    if (word == "JTAGS" || word == "JTAGP" || word == "JTAGD") {
        Jtag(script, word, text, answer);
        return true;
    }
    answer = "CERR\r\n->";
    return true;
}

bool BoxBootLoader::Flashing(AsciiScript& script, const std::string& word, const std::string& text, std::string& answer)
{
    const bool erase = word == "SMEF" || word == "SMED";
    const bool program = word == "SMPF" || word == "SMPD";
    if (!erase && !program) {
        return false;
    }
    Flash& flash = m_Flash[word[3] == 'F' ? 0 : 1];
    int error = ScriptNumber(script, word, 0);
    if (erase) {
        // The mask names sectors the simulator does not model: the whole
        // flash of the command goes back to FF.
        if (error == 0) {
            flash.clear();
        }
        answer = text + " " + std::to_string(error) + "\r\n->";
        return true;
    }
    // "SMPF AAAAAAAA hex": the address, then the bytes.
    const size_t addressAt = text.find(' ');
    const size_t dataAt = addressAt == std::string::npos ? std::string::npos : text.find(' ', addressAt + 1);
    if (dataAt == std::string::npos) {
        answer = text + " 2\r\n->";
        return true;
    }
    const std::string head = text.substr(0, dataAt + 1);
    const uint32_t address =
        uint32_t(std::strtoul(text.substr(addressAt + 1, dataAt - addressAt - 1).c_str(), nullptr, 16));
    const std::string hex = text.substr(dataAt + 1);
    if (error == 0 && (hex.empty() || hex.size() % 2 != 0 || hex.size() > 2 * kPage)) {
        error = 2;
    }
    for (size_t i = 0; error == 0 && i < hex.size(); i += 2) {
        uint8_t byte = 0;
        if (!BlHexByte(hex, i, byte)) {
            error = 2;
            break;
        }
        const uint32_t at = address + uint32_t(i / 2);
        const uint32_t page = at - at % kPage;
        std::string& bytes = flash[page];
        if (bytes.empty()) {
            bytes.assign(kPage, '\xFF');
        }
        const uint8_t old = uint8_t(bytes[at - page]);
        if (uint8_t(old & byte) != byte) {
            error = 5;
            break;
        }
        bytes[at - page] = char(old & byte);
    }
    answer = head + std::to_string(error) + "\r\n->";
    return true;
}

void BoxBootLoader::Jtag(AsciiScript& script, const std::string& word, const std::string& text, std::string& answer)
{
    const std::string argument = text.size() > word.size() + 1 ? text.substr(word.size() + 1) : std::string();
    if (word == "JTAGP") {
        const uint32_t value = uint32_t(std::strtoul(argument.c_str(), nullptr, 16));
        if (value != 0) {
            m_JtagStatus = 0x0100;
            m_Expected = value;
            m_Received = 0;
            m_Blocks = false;
            m_Finishing = false;
            m_BusyPolls = 0;
        } else {
            m_Finishing = true;
            m_FinishPolls = ScriptNumber(script, "jtagfinish", 0);
            m_BusyPolls = 0;
        }
        answer = text;
        return;
    }
    if (word == "JTAGD") {
        const uint32_t bytes = uint32_t(argument.size() / 2);
        if (m_JtagStatus == 0x0100 || m_JtagStatus == 0x0300) {
            m_JtagStatus = 0x0300;
            m_Received += bytes;
            m_Blocks = true;
            m_BusyPolls = ScriptNumber(script, "jtagbusy", 0);
        }
        char reply[32];
        std::snprintf(reply, sizeof reply, "JTAGD %X\r\n->", unsigned(bytes));
        answer = reply;
        return;
    }
    // JTAGS: exactly 15 bytes.
    uint32_t buffers = 0;
    if (m_Finishing) {
        if (m_FinishPolls > 0) {
            --m_FinishPolls;
        } else {
            const int fallback = m_Received >= m_Expected ? 0x1000 : 0x300C;
            m_JtagStatus = uint32_t(ScriptNumber(script, "jtag", fallback, 16));
            m_Finishing = false;
            m_Blocks = false;
            m_Reported = true;
        }
    } else if (m_Reported) {
        // The result is told once; the box is idle for the next image.
        m_Reported = false;
        m_JtagStatus = 0;
    } else if (m_Blocks) {
        if (m_BusyPolls > 0) {
            --m_BusyPolls;
            buffers = 0x0404;
        } else {
            buffers = 0x0004;
        }
    }
    char reply[32];
    std::snprintf(reply, sizeof reply, "JTAGS %04X %04X", unsigned(m_JtagStatus & 0xFFFF), unsigned(buffers));
    answer = reply;
}

std::string BoxBootLoader::Memory(const std::string& which, uint32_t address, size_t length) const
{
    const Flash& flash = m_Flash[which == "D" ? 1 : 0];
    std::string out(length, '\xFF');
    for (size_t i = 0; i < length; ++i) {
        const uint32_t at = address + uint32_t(i);
        const auto page = flash.find(at - at % kPage);
        if (page != flash.end()) {
            out[i] = page->second[at % kPage];
        }
    }
    return out;
}

}  // namespace NivoraSim
