/*
 * Runs simulated sensors behind numbered channels, driven entirely by the caller's calls and
 * clock. Feed passes command bytes to a channel's sensor and returns its answers; Due compares the
 * time with each sensor's stream rate and hands out the frames that have fallen due. A command
 * given through Feed can thus start or stop a stream, which the next Due notices. Each slot holds
 * the sensor with its unfinished input and pacing state. ParseCardScript needs none of this: it
 * splits a script into words for a handler.
 */
#include "HostedChannels.h"

#include "AsciiSensorSim.h"

#include <algorithm>
#include <cmath>
#include <sstream>

using NivoraSim::AsciiSensorSim;

// A negative count would become a huge size_t, so it is raised to zero channels.
HostedChannels::HostedChannels(int channels) : m_Slots(size_t(std::max(channels, 0))) {}

HostedChannels::~HostedChannels() = default;

bool HostedChannels::Host(int channel, const std::string& model, std::string* error)
{
    if (channel < 0 || channel >= Channels()) {
        if (error) {
            *error = "no sensor channel " + std::to_string(channel);
        }
        return false;
    }
    std::unique_ptr<AsciiSensorSim> sensor(new AsciiSensorSim);
    // Loading comes before the slot is touched, so a failed load leaves the channel's previous
    // sensor running.
    if (!sensor->LoadModel(model, error)) {
        return false;
    }
    // A fresh slot also drops the old sensor's half-received command and frame counters.
    m_Slots[size_t(channel)] = Slot();
    m_Slots[size_t(channel)].sensor = std::move(sensor);
    return true;
}

void HostedChannels::Remove(int channel)
{
    if (channel >= 0 && channel < Channels()) {
        m_Slots[size_t(channel)] = Slot();
    }
}

AsciiSensorSim* HostedChannels::Sensor(int channel) const
{
    return channel >= 0 && channel < Channels() ? m_Slots[size_t(channel)].sensor.get() : nullptr;
}

bool HostedChannels::Any() const
{
    return std::any_of(m_Slots.begin(), m_Slots.end(), [](const Slot& s) { return s.sensor != nullptr; });
}

std::string HostedChannels::Feed(int channel, const std::string& bytes)
{
    AsciiSensorSim* sensor = Sensor(channel);
    if (!sensor) {
        return std::string();
    }
    Slot& slot = m_Slots[size_t(channel)];
    slot.pending += bytes;
    const std::string terminator = sensor->Terminator();
    std::string answers;
    for (;;) {
        // An empty terminator would match at 0 and erase nothing, looping forever. With "\r", the
        // input "A\rB" answers "A\r" and keeps "B" for the next call.
        const size_t end = terminator.empty() ? std::string::npos : slot.pending.find(terminator);
        if (end == std::string::npos) {
            break;
        }
        const std::string line = slot.pending.substr(0, end + terminator.size());
        slot.pending.erase(0, end + terminator.size());
        std::string answer;
        if (sensor->AnswerLine(line, answer)) {
            answers += answer;
        }
    }
    return answers;
}

bool HostedChannels::Streaming(int channel) const
{
    const AsciiSensorSim* sensor = Sensor(channel);
    return sensor && sensor->HostedStreamRate() > 0.0;
}

void HostedChannels::SetHold(bool hold)
{
    if (m_Hold && !hold) {
        // A zero rate makes the next Due restart the pacing at its own time; otherwise the held
        // time would come out as a burst of frames.
        for (Slot& slot : m_Slots) {
            slot.rate = 0.0;
        }
    }
    m_Hold = hold;
}

void HostedChannels::Due(int64 nowNs, const std::function<void(int, const std::string&)>& frame, int maxFrames)
{
    if (m_Hold) {
        return;
    }
    for (int ch = 0; ch < Channels(); ++ch) {
        Slot& slot = m_Slots[size_t(ch)];
        if (!slot.sensor) {
            continue;
        }
        const double rate = slot.sensor->HostedStreamRate();
        if (rate != slot.rate) {
            // Started, stopped or changed: the pacing starts afresh.
            slot.rate = rate;
            slot.startNs = nowNs;
            slot.epochFrames = 0;
        }
        if (rate <= 0.0) {
            continue;
        }
        // Counting from the start of the pacing keeps rounding from adding up: at 1000 frames per
        // second, 2.5 ms give a target of 2.
        const uint64 target = uint64(std::floor(double(nowNs - slot.startNs) * 1e-9 * rate));
        // Frames beyond maxFrames stay due: with target 50, 20 sent and a limit of 10, the next
        // call still finds 20.
        int due = target > slot.epochFrames ? int(std::min<uint64>(target - slot.epochFrames, uint64(maxFrames))) : 0;
        for (; due > 0; --due) {
            std::string bytes;
            slot.sensor->HostedStreamFrames(slot.number, 1, bytes);
            // The frame number runs on across rate changes, while epochFrames restarts with the
            // pacing.
            ++slot.number;
            ++slot.epochFrames;
            frame(ch, bytes);
        }
    }
}

uint64 HostedChannels::FramesSent(int channel) const
{
    return channel >= 0 && channel < Channels() ? m_Slots[size_t(channel)].number : 0;
}

bool ParseCardScript(const std::string& text,
                     const std::function<bool(const std::vector<std::string>&, std::string&)>& handle,
                     std::string* error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        std::istringstream in(line);
        std::vector<std::string> words;
        std::string word;
        while (in >> word) {
            words.push_back(word);
        }
        if (words.empty() || words[0][0] == '#') {
            continue;
        }
        std::string reason;
        // The first refused line ends the parse, but the lines before it have already been
        // handled.
        if (!handle(words, reason)) {
            if (error) {
                *error = "line " + std::to_string(number) + ": " + line + (reason.empty() ? "" : " (" + reason + ")");
            }
            return false;
        }
    }
    return true;
}
