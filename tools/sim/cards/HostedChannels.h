// Models of the ASCII-sensor simulator on the sensor channels of a card or
// adapter simulator. The command bytes the card passes to a channel are
// answered line by line (a line ends with the model's terminator); a model
// whose stream is on sends its frames at its own rate, counted from the
// moment its stream started or its rate changed. The card turns the answer
// and frame bytes into its own words, and after each frame of a channel it
// adds the words of the channels that channel latches: those tick with it.
//
// Not locked by itself: the card calls it under its own lock (the models
// lock themselves).
#pragma once

#include "Platform/XJTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace NivoraSim {
class AsciiSensorSim;
}

class HostedChannels {
public:
    explicit HostedChannels(int channels);
    ~HostedChannels();
    HostedChannels(const HostedChannels&) = delete;
    HostedChannels& operator=(const HostedChannels&) = delete;

    int Channels() const { return int(m_Slots.size()); }
    // The model of the ascii models folder on channel; false with the reason.
    bool Host(int channel, const std::string& model, std::string* error);
    void Remove(int channel);
    NivoraSim::AsciiSensorSim* Sensor(int channel) const;
    bool Any() const;

    // Command bytes for the channel; the answers to the lines they complete
    // (a piece without terminator waits for the rest).
    std::string Feed(int channel, const std::string& bytes);

    // Whether the channel's model streams now.
    bool Streaming(int channel) const;
    // Every frame due at nowNs, in order per channel: frame(channel, bytes).
    // At most maxFrames a channel per call (the rest stays due).
    void Due(int64 nowNs, const std::function<void(int, const std::string&)>& frame, int maxFrames = 4096);
    // Held, no frame is due; released, the pacing starts afresh.
    void SetHold(bool hold);
    // Frames sent on the channel since it was hosted.
    uint64 FramesSent(int channel) const;

private:
    struct Slot {
        std::unique_ptr<NivoraSim::AsciiSensorSim> sensor;
        std::string pending;
        double rate = 0.0;
        int64 startNs = 0;
        uint64 epochFrames = 0;  // sent since startNs
        uint64 number = 0;       // frame number of the next frame
    };
    std::vector<Slot> m_Slots;
    bool m_Hold = false;
};

// Parses the card directives shared by the card simulators' scripts: blank
// lines and lines starting with # are skipped; each other line is split into
// words and handed to handle, which returns false (with a reason, if it has
// one) for a bad line. Returns false with "line N: <text> (<reason>)" in
// error at the first bad line.
bool ParseCardScript(const std::string& text,
                     const std::function<bool(const std::vector<std::string>&, std::string&)>& handle,
                     std::string* error);
