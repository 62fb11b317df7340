// The Ethernet interface adapter QJ8662/ETH on loopback: its ASCII command
// port, its measurement-data server and the word stream of its eight
// channels and digital inputs; sensors on its channels are models of the
// ASCII-sensor simulator, reached through the adapter's TUNNEL commands.
//
// Script (models/<name>.txt): the lines of an ASCII-sensor script of the
// prompt dialect (AsciiSensorSim.h) for the command set (every setting
// answers what was last set, PRINT lists them), plus the adapter's own
// directives:
//
//   adapter rate <frames/s>          one tick: a frame of every encoder
//                                    channel and of the inputs that no
//                                    sensor latches
//   adapter perpacket <frames>       frames (words) per packet at most
//   adapter encoder <ch> <count> <step>
//                                    channel ch (0..7) starts at count and
//                                    adds step per tick (default 0, 1)
//   adapter input <state>            the digital inputs (0..15)
//   adapter sensor <ch> <model>      the model (ascii models folder) sits on
//                                    channel ch
//   adapter upload <KEY> <status>    KEY is answered "UPLOAD END <status>"
//                                    (OK, or an error number, a blank, one
//                                    character and the hexadecimal checksum)
//   adapter restart <ms>             after "RESET" the command port stays
//                                    closed this long (default 0: it stays
//                                    open)
//
// Firmware upload: "UPLOAD START <name> <bytes>" opens an image of that
// size (FF), "UPLOAD DATA <offset> <hex>" writes its bytes at the
// hexadecimal offset (bytes beyond the size are dropped), "UPLOAD END
// <checksum>" keeps the image under its name when the checksum (the byte
// sum) matches, else answers "UPLOAD END 17 x<sum>". Each is answered
// "UPLOAD <word> OK" unless an upload entry answers first.
//
// The channels stream what CHANNELMODE<n> says: ENCODER four tagged words a
// tick (the count, low byte first), SENSOR the hosted model's bytes (its
// answers to TUNNEL<n> and its own stream), one byte a word. The digital
// inputs send a word a tick while EXTINLATCHSRC is not NONE. An encoder
// channel whose ENCLATCHSRC<n> is SENSOR<k> (the inputs alike with
// EXTINLATCHSRC) while channel k-1 streams a hosted sensor ticks with that
// sensor: one frame behind each of its frames, in the same packet. One whose
// latch source is TIMER<k> ticks at TIMERFREQUENCY<k> (Hz), and not at all
// while TIMERPULSEWIDTH<k> is 0 or 1 (the timer gives no pulses); the other
// sources tick at the adapter's rate. MEASTRANSFER
// answers SERVER/TCP and the data port; "MEASTRANSFER NONE" stops the
// stream. ENCCLEAR n, ENCSET n (to ENCVALUE<n>) and GETENCVALUE<n> act on the
// counts. Packets: the 28-byte header "SAEM" (output flags at 12, frame
// length 2 at 20, frame count at 22, counter at 24), then the words.
//
// Faults on request: a header with bit 31 of the flags set, a stray word in
// front of a channel's next frame, raw words in a packet of their own.
//
// Threads: the command port's device thread answers, one stream thread
// sends; every setter may be called from any thread.
#pragma once

#include "AsciiSensorSim.h"
#include "SensorDeviceSim.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace NivoraSim {

class EthAdapterSim {
public:
    static constexpr int kChannels = 8;
    static constexpr int kInputChannel = 8;

    EthAdapterSim();
    ~EthAdapterSim();
    EthAdapterSim(const EthAdapterSim&) = delete;
    EthAdapterSim& operator=(const EthAdapterSim&) = delete;

    static std::string ModelScriptPath(const std::string& name);
    bool LoadScriptFile(const std::string& path, std::string* error = nullptr);
    bool LoadScriptText(const std::string& text, std::string* error = nullptr);
    bool LoadModel(const std::string& name = "QJ8662ETH", std::string* error = nullptr)
    {
        return LoadScriptFile(ModelScriptPath(name), error);
    }

    // Both ports on 127.0.0.1 (command port 0: a free one).
    bool Start(uint16_t commandPort = 0);
    void Stop();
    uint16_t CommandPort() const { return m_Command.TcpPort(); }
    uint16_t DataPort() const { return m_Data.TcpPort(); }
    bool DataPeer() const { return m_Data.HasPeer(); }
    int CommandConnections() const { return m_Command.ConnectionCount(); }
    std::vector<std::string> Commands() const { return m_Command.Commands(); }

    // The command set's state: a setting's body now, or set it.
    std::string Setting(const std::string& key) const { return m_Ascii.Body(key); }
    void SetSetting(const std::string& key, const std::string& body) { m_Ascii.SetEntry("answer", key, body); }

    void SetRate(double framesPerSecond) { m_Rate.store(framesPerSecond); }
    // As fast as the link takes it (the benchmark), or paced at the rate.
    void SetPaced(bool paced) { m_Paced.store(paced); }
    void SetFramesPerPacket(int frames);
    // Nothing is sent while held (a benchmark's start); the stream ends
    // after limit ticks (0: no end).
    void SetHold(bool hold) { m_Hold.store(hold); }
    void SetTickLimit(uint64_t limit) { m_TickLimit.store(limit); }
    // After SetHold(true): waits (bounded) until the stream thread is past
    // the packet it may have begun before, so that nothing more follows;
    // false when it did not get there in time.
    bool SettleStream(int timeoutMs = 20000) const;
    void SetEncoder(int channel, uint32_t count, int32_t step);
    uint32_t EncoderCount(int channel) const;
    void SetInputs(uint8_t state) { m_Inputs.store(uint8_t(state & 15)); }
    // A model of the ascii folder on channel ch; false with the reason.
    bool HostSensor(int channel, const std::string& model, std::string* error = nullptr);
    AsciiSensorSim* HostedSensor(int channel);
    // The hosted sensors' values carry the common tick of the stream (its
    // time in µs since the stream started), so frames that channels
    // synchronised on one master send together carry the same values.
    void SetCommonTick(bool on);
    // KEY answers "UPLOAD END <status>" (empty status: its usual answer).
    void SetUpload(const std::string& key, const std::string& status);
    // The images uploaded and closed with a matching checksum, by name.
    std::map<std::string, std::string> UploadedImages() const;
    // How long the command port stays closed after "RESET" (ms).
    void SetRestartTime(double ms) { m_RestartMs.store(ms); }
    // From the last "RESET" to the first connection accepted after it, in
    // ms; -1 while there is none.
    double ResetToReconnectMs() const;

    // The next packet's header has bit 31 of its output flags set.
    void FifoOverflowNext() { m_FifoOverflow.store(true); }
    // A stray word (tag 2 of the channel) goes in front of its next frame.
    void StrayWordNext(int channel);
    // Words sent as one packet of their own, in front of the next tick.
    void SendWords(const std::vector<uint16_t>& words);
    // Ticks and words sent since the stream started.
    uint64_t Ticks() const { return m_Ticks.load(); }
    uint64_t WordsSent() const { return m_WordsSent.load(); }
    // Frames of the sensor hosted on a channel since the stream last
    // (re)started: frame n of them carries the values of frame number n.
    uint64_t HostedFrames(int channel) const;
    // Frames a second that channel 0..7 (kInputChannel: the digital inputs)
    // sends as the settings stand, and the frames it sent so far.
    double ChannelFrameRate(int channel);
    uint64_t ChannelFramesSent(int channel) const;

    // One packet around words, counter: the frame counter of its first word.
    static std::string Packet(const std::vector<uint16_t>& words, uint32_t counter, bool fifoOverflow);
    static uint16_t ChannelWord(int channel, int tag, uint8_t byte)
    {
        return uint16_t((channel & 7) << 11 | (tag & 7) << 8 | byte);
    }
    static uint16_t InputWord(uint8_t state) { return uint16_t(0x8000 | (state & 15)); }

private:
    bool Handle(const std::string& line, std::string& answer);
    bool Upload(const std::string& parameters, std::string& answer);
    void Restart();
    bool Tunnel(int channel, const std::string& quoted);
    void StreamLoop();
    static constexpr int kTimers = 3;
    // Which channels stream, and which sensor channel or timer latches them
    // (-1: none).
    struct TieTable {
        bool encoder[kChannels];
        int encoderSensor[kChannels];
        int encoderTimer[kChannels];
        bool inputs;
        int inputsSensor;
        int inputsTimer;
        uint16_t input;
    };
    void TieState(TieTable& ties);
    // The channel of SENSOR<k> in the setting key while it streams, else -1.
    int LatchSensor(const std::string& key);
    // The timer (0..2) of TIMER<k> in the setting key, else -1.
    int LatchTimer(const std::string& key) const;
    // Pulses a second of a timer (0 when it gives none).
    double TimerRate(int timer) const;
    // The frames of the timer-latched channels due after elapsed seconds.
    void TimerWords(std::vector<uint16_t>& out, double elapsed);
    void EncoderFrameLocked(int ch, std::vector<uint16_t>& out);
    // The words of ticks ticks into out.
    void TickWords(std::vector<uint16_t>& out, uint64_t ticks);
    // The hosted sensors' frames due after elapsed seconds, with the words
    // of the channels they latch.
    void HostedWords(std::vector<uint16_t>& out, double elapsed);
    void CommonTickWords(std::vector<uint16_t>& out, double elapsed, const TieTable& ties);
    std::string ChannelMode(int channel) const;
    void QueueBytes(int channel, const std::string& bytes);

    AsciiSensorSim m_Ascii;
    SensorDeviceSim m_Command;
    SensorDeviceSim m_Data;
    std::thread m_Thread;
    std::atomic<bool> m_Run{false};
    std::atomic<bool> m_Streaming{true};
    std::atomic<double> m_Rate{1000.0};
    std::atomic<bool> m_Paced{true};
    std::atomic<int> m_PerPacket{16};
    std::atomic<uint8_t> m_Inputs{0};
    std::atomic<bool> m_FifoOverflow{false};
    std::atomic<bool> m_Hold{false};
    std::atomic<uint64_t> m_TickLimit{0};
    std::atomic<uint64_t> m_Ticks{0};
    std::atomic<uint64_t> m_WordsSent{0};
    std::atomic<bool> m_CommonTick{false};
    // Passes of the stream loop, for SettleStream.
    std::atomic<uint64_t> m_StreamPasses{0};

    mutable std::mutex m_Lock;
    uint32_t m_Count[kChannels] = {};
    int32_t m_Step[kChannels] = {1, 1, 1, 1, 1, 1, 1, 1};
    bool m_Stray[kChannels] = {};
    std::vector<uint16_t> m_Queued;
    std::map<std::string, std::string> m_Uploads;
    std::vector<std::vector<uint16_t>> m_RawPackets;
    std::unique_ptr<AsciiSensorSim> m_Hosted[kChannels];

    // The upload in progress and the images closed so far (m_Lock).
    std::string m_UploadName;
    std::string m_UploadImage;
    bool m_UploadOpen = false;
    std::map<std::string, std::string> m_Images;
    // The restart after "RESET": its thread, the time the port stays
    // closed, and the times of the reset and of the first connection after.
    std::thread m_Restarter;
    std::atomic<double> m_RestartMs{0.0};
    std::atomic<bool> m_RestartRun{false};
    std::chrono::steady_clock::time_point m_ResetAt;
    std::chrono::steady_clock::time_point m_ReconnectAt;
    bool m_Reconnected = false;
    uint64_t m_HostedFrames[kChannels] = {};
    // Each timer's schedule (m_Lock): the rate it runs at (-1: to start
    // afresh), since when (s of the stream) and its ticks since then.
    double m_TimerRunRate[kTimers] = {-1.0, -1.0, -1.0};
    double m_TimerOrigin[kTimers] = {};
    uint64_t m_TimerTicks[kTimers] = {};
    uint64_t m_ChannelFrames[kChannels + 1] = {};
};

}  // namespace NivoraSim
