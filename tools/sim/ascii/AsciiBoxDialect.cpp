// The controller boxes that host sensors (R-Pak, layerPROBE, WYE): the prompt
// dialect of the box's own commands, plus the commands that reach the
// sensors plugged into its channels. Each channel's sensor is a model of
// its own (its script loaded into a nested simulator). Own directives:
//
//   hosted <1|2> <model>      the sensor plugged into the channel (absent or
//                             empty: none); a test may change it at run time
//   scanstatus states <n> ... the states SCANSTATUS answers in turn (1
//                             ACTIVE, 0 READY), the last one for good; a
//                             new list starts from its first state
//   cerr on                   the boot loader: every line is answered with
//                             "CERR\r\n->" alone
//   scantail text <text>      what follows the identification in a scan
//                             answer behind its "\r\n \r\n" end
//   bootloader ...            the box's boot loader, its flash and its
//                             JTAG state machine (AsciiBoxBootLoader.h)
//
// Commands of the channels: "SCANn" and "GETINFOn" answer the hosted
// model's GETINFO lines ("Name: " alone for an empty channel), a scan
// answer ends with "\r\n \r\n" and the scan tail; "TUNNELn \"text\"" hands
// the text to the hosted model and answers its answer without its prompt
// between two '"' behind the keyword. A channel whose "CHANNELMODEn" answer
// is there and is not "SENSOR" (an encoder, or off) shows no sensor.
// "JTAGS" is answered with exactly 15 bytes (unless a raw entry says
// otherwise), a "JTAGP..." line with its own
// bytes less the line end. The box's own frames are those of the prompt
// dialect's stream directives.
#include "AsciiBoxBootLoader.h"
#include "AsciiSensorSim.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace NivoraSim {

namespace {

class BoxDialect : public AsciiDialect {
public:
    BoxDialect() : m_Inner(MakePromptDialect()) {}

    const char* Name() const override { return "box"; }
    bool KnowsDirective(const std::string& directive) const override
    {
        return directive == "hosted" || directive == "scanstatus" || directive == "cerr" || directive == "scantail" ||
               BoxBootLoader::KnowsDirective(directive) || m_Inner->KnowsDirective(directive);
    }
    bool Answer(AsciiScript& script, const std::string& line, std::string& answer) override;
    double StreamRate(const AsciiScript& script) const override { return m_Inner->StreamRate(script); }
    void StreamFrames(const AsciiScript& script, uint64_t first, int count, std::string& out) override
    {
        m_Inner->StreamFrames(script, first, count, out);
    }
    int DeviceBaudrate(const AsciiScript& script) const override { return m_Inner->DeviceBaudrate(script); }
    void SetLink(bool network) override { m_Inner->SetLink(network); }
    AsciiSensorSim* HostedModel(const AsciiScript& script, int channel) override;
    std::string BootLoaderMemory(const std::string& which, uint32_t address, size_t length) override
    {
        return m_BootLoader.Memory(which, address, length);
    }

private:
    struct Channel {
        std::string model;
        std::unique_ptr<AsciiSensorSim> sim;
    };

    std::string InfoLines(const AsciiScript& script, int channel);

    std::unique_ptr<AsciiDialect> m_Inner;
    BoxBootLoader m_BootLoader;
    Channel m_Channels[2];
    size_t m_ScanStep = 0;
    std::string m_ScanList;
};

std::string StripLineEnd(const std::string& line)
{
    size_t end = line.size();
    while (end > 0 && (line[end - 1] == '\r' || line[end - 1] == '\n')) {
        --end;
    }
    return line.substr(0, end);
}

AsciiSensorSim* BoxDialect::HostedModel(const AsciiScript& script, int channel)
{
    if (channel < 1 || channel > 2) {
        return nullptr;
    }
    Channel& c = m_Channels[channel - 1];
    const std::string* model = script.Find("hosted", std::to_string(channel));
    const std::string wanted = model ? *model : std::string();
    if (wanted != c.model || (!wanted.empty() && !c.sim)) {
        c.model = wanted;
        c.sim.reset();
        if (!wanted.empty()) {
            auto sim = std::make_unique<AsciiSensorSim>();
            if (sim->LoadModel(wanted)) {
                c.sim = std::move(sim);
            }
        }
    }
    return c.sim.get();
}

std::string BoxDialect::InfoLines(const AsciiScript& script, int channel)
{
    if (const std::string* mode = script.Find("answer", "CHANNELMODE" + std::to_string(channel))) {
        if (mode->compare(0, 6, "SENSOR") != 0) {
            return "Name: ";
        }
    }
    AsciiSensorSim* hosted = HostedModel(script, channel);
    return hosted ? hosted->Body("GETINFO") : std::string("Name: ");
}

bool BoxDialect::Answer(AsciiScript& script, const std::string& line, std::string& answer)
{
    const std::string text = StripLineEnd(line);
    if (const std::string* cerr = script.Find("cerr", "on")) {
        (void)cerr;
        answer = "CERR\r\n->";
        return true;
    }
    if (m_BootLoader.Answer(script, text, answer)) {
        return true;
    }
    if (text == "JTAGS" && !script.Has("raw", "JTAGS")) {
        answer = "JTAGS 0123456789";
        answer.resize(15);
        return true;
    }
    if (text.compare(0, 5, "JTAGP") == 0) {
        answer = text;
        return true;
    }
    const std::string word = text.substr(0, text.find(' '));
    // A test's raw or error entry wins over the box's own answers.
    if (script.Has("raw", word) || script.Has("error", word)) {
        return m_Inner->Answer(script, line, answer);
    }
    if (word == "SCANSTATUS") {
        std::vector<int> states;
        const std::string* list = script.Find("scanstatus", "states");
        if (!list || *list != m_ScanList) {
            m_ScanList = list ? *list : std::string();
            m_ScanStep = 0;
        }
        if (list) {
            std::istringstream in(*list);
            int s = 0;
            while (in >> s) {
                states.push_back(s);
            }
        }
        int state = 0;
        if (!states.empty()) {
            state = states[std::min(m_ScanStep, states.size() - 1)];
            ++m_ScanStep;
        }
        answer = std::string("SCANSTATUS ") + (state ? "ACTIVE" : "READY") + "\r\n->";
        return true;
    }
    for (int channel = 1; channel <= 2; ++channel) {
        const std::string n = std::to_string(channel);
        if (word == "SCAN" + n) {
            const std::string* tail = script.Find("scantail", "text");
            answer = word + " " + InfoLines(script, channel) + "\r\n \r\n" + (tail ? *tail : std::string("READY")) +
                     "\r\n->";
            return true;
        }
        if (word == "GETINFO" + n) {
            answer = word + " " + InfoLines(script, channel) + "\r\n->";
            return true;
        }
        if (word == "TUNNEL" + n) {
            std::string inner = text.size() > word.size() ? text.substr(word.size() + 1) : std::string();
            if (inner.size() >= 2 && inner.front() == '"' && inner.back() == '"') {
                inner = inner.substr(1, inner.size() - 2);
            }
            AsciiSensorSim* hosted = HostedModel(script, channel);
            if (!hosted) {
                answer = word + " E311 No sensor connected\r\n->";
                return true;
            }
            std::string reply;
            if (!hosted->AnswerLine(inner + "\r\n", reply)) {
                reply.clear();
            }
            if (reply.size() >= 4 && reply.compare(reply.size() - 4, 4, "\r\n->") == 0) {
                reply.resize(reply.size() - 4);
            } else if (reply.size() >= 2 && reply.compare(reply.size() - 2, 2, "->") == 0) {
                reply.resize(reply.size() - 2);
            }
            answer = word + "\"" + reply + "\"\r\n->";
            return true;
        }
    }
    return m_Inner->Answer(script, line, answer);
}

}  // namespace

std::unique_ptr<AsciiDialect> MakeBoxDialect()
{
    return std::make_unique<BoxDialect>();
}

}  // namespace NivoraSim
