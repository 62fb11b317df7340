#include "UsbControllerSim.h"

#include "SimDataFolder.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#ifndef NIVORA_USBCTL_SIM_MODELS
#define NIVORA_USBCTL_SIM_MODELS "."
#endif

namespace NivoraSim {

namespace {

std::string UsbCtlKey(const std::string& word)
{
    std::string key = word.substr(0, 4);
    key.resize(4, ' ');
    return key;
}

}  // namespace

UsbControllerSim::UsbControllerSim() = default;

UsbControllerSim::~UsbControllerSim()
{
    if (m_Device) {
        m_Device->SetWriteHandler(nullptr);
    }
}

bool UsbControllerSim::LoadModel(const std::string& name)
{
    return LoadFile(NivoraSim::SimDataFolder(NIVORA_USBCTL_SIM_MODELS, "usbctl/models") + "/" + name + ".txt");
}

bool UsbControllerSim::LoadFile(const std::string& path)
{
    std::ifstream in(path);
    if (!in) {
        m_Error = "cannot read " + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return LoadText(text.str());
}

bool UsbControllerSim::LoadText(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) {
            line.erase(hash);
        }
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        if (!ParseLine(line, number)) {
            return false;
        }
    }
    return true;
}

bool UsbControllerSim::ParseLine(const std::string& line, int number)
{
    std::istringstream words(line);
    std::string directive;
    std::string keyword;
    words >> directive >> keyword;
    auto fail = [&](const char* what) {
        m_Error = "line " + std::to_string(number) + ": " + what;
        return false;
    };
    std::lock_guard<std::mutex> guard(m_Lock);
    if (directive == "vendor" || directive == "product") {
        unsigned id = 0;
        if (std::sscanf(keyword.c_str(), "%x", &id) != 1 || id > 0xFFFF) {
            return fail("a hexadecimal id expected");
        }
        (directive == "vendor" ? m_Vendor : m_Product) = uint16_t(id);
        return true;
    }
    if (keyword.empty()) {
        return fail("a keyword expected");
    }
    Entry& e = m_Entries[UsbCtlKey(keyword)];
    if (directive == "answer") {
        std::string byte;
        int i = 0;
        e.hasData = true;
        std::memset(e.data, 0, sizeof e.data);
        while (words >> byte) {
            unsigned v = 0;
            if (i >= 4 || std::sscanf(byte.c_str(), "%x", &v) != 1 || v > 0xFF) {
                return fail("up to four hexadecimal bytes expected");
            }
            e.data[i++] = uint8_t(v);
        }
        return true;
    }
    if (directive == "value") {
        float v = 0.0f;
        e.values.clear();
        e.next = 0;
        while (words >> v) {
            e.values.push_back(v);
        }
        return e.values.empty() ? fail("a value expected") : true;
    }
    if (directive == "ramp") {
        if (!(words >> e.rampValue >> e.rampStep)) {
            return fail("start and step expected");
        }
        e.ramp = true;
        return true;
    }
    if (directive == "error") {
        e.error = true;
        return true;
    }
    if (directive == "silent") {
        e.silent = true;
        return true;
    }
    if (directive == "echo") {
        words >> e.echo;
        if (e.echo.size() != 4) {
            return fail("four echo characters expected");
        }
        return true;
    }
    return fail("unknown directive");
}

bool UsbControllerSim::Start()
{
    if (m_Device) {
        return true;
    }
    if (m_Vendor == 0 && m_Product == 0) {
        m_Error = "the script names no vendor and product id";
        return false;
    }
    m_Tree.reset(new FakeUsbTree());
    if (!m_Tree->Ok()) {
        m_Error = "no temporary device tree";
        return false;
    }
    m_Backend.reset(new FakeUsbBackend());
    m_Device = std::make_shared<FakeUsbDevice>(std::vector<FakeUsbInterface>{
        {0, {{0, {{kInPipe, Platform::kUsbPipeBulk, 64, 0}, {kOutPipe, Platform::kUsbPipeBulk, 64, 0}}}}}});
    const std::string path = m_Tree->AddInterface("1-4", m_Vendor, m_Product, 0, 1, 7);
    m_Backend->AddDevice(path, m_Device);
    m_Device->SetWriteHandler([this](uint8 endpoint, const std::string& bytes) { OnWrite(endpoint, bytes); });
    return true;
}

void UsbControllerSim::OnWrite(uint8 endpoint, const std::string& bytes)
{
    if (endpoint != kOutPipe) {
        return;
    }
    std::vector<std::string> answers;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Pending += bytes;
    }
    for (;;) {
        std::string frame;
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            if (m_Pending.size() < 10) {
                break;
            }
            frame = m_Pending.substr(0, 10);
            m_Pending.erase(0, 10);
        }
        const std::string answer = AnswerTo(frame);
        if (!answer.empty() && m_Device) {
            m_Device->SendIn(kInPipe, answer);
        }
    }
}

std::string UsbControllerSim::AnswerTo(const std::string& frame)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Commands.push_back(frame);
    m_Arrivals.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count());
    const std::string key = frame.size() >= 5 ? frame.substr(1, 4) : std::string("    ");
    auto found = m_Entries.find(key);
    Entry* e = found == m_Entries.end() ? nullptr : &found->second;
    if (e && e->silent) {
        return std::string();
    }
    std::string answer(10, '\0');
    const bool shortAnswer = key[0] == 'S';
    if (shortAnswer && !(e && e->error)) {
        if (key == "SRES" && !e) {
            return std::string();
        }
        return std::string(2, '\0');
    }
    if (!e || e->error) {
        std::memcpy(&answer[1], "_CER", 4);
        return answer;
    }
    std::memcpy(&answer[1], e->echo.empty() ? key.data() : e->echo.data(), 4);
    if (!e->values.empty() || e->ramp) {
        float v = 0.0f;
        if (e->ramp) {
            v = e->rampValue;
            e->rampValue += e->rampStep;
        } else {
            v = e->values[e->next % e->values.size()];
            ++e->next;
        }
        uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 4; ++i) {
            answer[size_t(6 + i)] = char(uint8_t(bits >> (8 * i)));
        }
        m_Sent[key].push_back(v);
    } else if (e->hasData) {
        for (int i = 0; i < 4; ++i) {
            answer[size_t(6 + i)] = char(e->data[i]);
        }
    }
    return answer;
}

void UsbControllerSim::SetAnswer(const std::string& keyword, const std::vector<uint8_t>& data)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    Entry& e = m_Entries[UsbCtlKey(keyword)];
    e.hasData = true;
    e.values.clear();
    e.ramp = false;
    std::memset(e.data, 0, sizeof e.data);
    for (size_t i = 0; i < data.size() && i < 4; ++i) {
        e.data[i] = data[i];
    }
}

void UsbControllerSim::SetValues(const std::string& keyword, const std::vector<float>& values)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    Entry& e = m_Entries[UsbCtlKey(keyword)];
    e.values = values;
    e.next = 0;
    e.ramp = false;
}

void UsbControllerSim::SetError(const std::string& keyword, bool error)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Entries[UsbCtlKey(keyword)].error = error;
}

void UsbControllerSim::SetEcho(const std::string& keyword, const std::string& echo)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Entries[UsbCtlKey(keyword)].echo = echo;
}

void UsbControllerSim::SetSilent(const std::string& keyword, bool silent)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Entries[UsbCtlKey(keyword)].silent = silent;
}

void UsbControllerSim::Unplug()
{
    if (m_Device) {
        m_Device->Unplug();
    }
}

void UsbControllerSim::Replug()
{
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Pending.clear();
    }
    if (m_Device) {
        m_Device->Replug();
    }
}

std::vector<std::string> UsbControllerSim::Commands() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Commands;
}

size_t UsbControllerSim::CountOf(const std::string& keyword) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    size_t n = 0;
    for (const std::string& c : m_Commands) {
        if (c.size() >= 5 && c.compare(1, 4, keyword) == 0) {
            ++n;
        }
    }
    return n;
}

std::vector<double> UsbControllerSim::ArrivalTimesOf(const std::string& keyword) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    std::vector<double> times;
    for (size_t i = 0; i < m_Commands.size(); ++i) {
        if (m_Commands[i].size() >= 5 && m_Commands[i].compare(1, 4, keyword) == 0) {
            times.push_back(m_Arrivals[i]);
        }
    }
    return times;
}

std::vector<float> UsbControllerSim::SentValues(const std::string& keyword) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    auto found = m_Sent.find(UsbCtlKey(keyword));
    return found == m_Sent.end() ? std::vector<float>() : found->second;
}

}  // namespace NivoraSim
