// A simulated device for the generic sensor class, on the device side of a
// pseudo-terminal: it streams measurement frames in the 3-byte value format
// at a steady frame rate and answers every command line it receives.
//
// Frame format: each value travels as 3 bytes of 6 data bits, lowest bits
// first; bits 7-6 of the three bytes are 00, 01, 10 for the first value of
// a frame and 00, 01, 11 for the others. Frame n carries ValueAt (n, i) as
// value i, so a receiver can check every value it gets.
//
// Pacing: frames follow an absolute schedule (frame k is due at the start
// time plus k periods), so late wake-ups never add up to drift; everything
// due at a wake-up goes out in one write. Answers are written between two
// frames.
//
// Threads: one device thread reads, answers and streams; the setters,
// queries and Start/Kill may be called from any other thread.
#pragma once

#include "PtyPair.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace NivoraSim {

class GenericSensorSim {
public:
    static constexpr int kMaxValuesPerFrame = 32767;
    static constexpr uint32_t kValueMask = 0x3FFFF;

    GenericSensorSim();
    ~GenericSensorSim();
    GenericSensorSim(const GenericSensorSim&) = delete;
    GenericSensorSim& operator=(const GenericSensorSim&) = delete;

    // Value index (from 0) of frame number frame (from 0 at Start), 18 bits.
    // Value 0 is the frame number itself (modulo 2^18), so a receiver can
    // tell which frame it holds; the others mix the frame and the index.
    static uint32_t ValueAt(uint64_t frame, int index);
    // The bytes of frame number frame with valuesPerFrame values.
    static std::string EncodeFrame(uint64_t frame, int valuesPerFrame);
    static void AppendFrame(std::string& out, uint64_t frame, int valuesPerFrame);

    // Values per frame, 1 to 32767 (default 4); from the next frame on.
    void SetValuesPerFrame(int count);
    // Frames per second (default 1000); the schedule starts anew from now.
    // Values of 0 or less are ignored.
    void SetFrameRate(double framesPerSecond);
    // Command lines end with this (default "\r\n"; empty keeps the old one).
    void SetTerminator(const std::string& terminator);
    // The answer to every command line; empty (the default): the line
    // itself, terminator included, with "OK " in front.
    void SetAnswer(const std::string& answer);
    // ms between a command line's arrival and its answer (default 0).
    void SetAnswerDelay(int ms);
    // false: lines are collected but not answered (default true).
    void SetAnswering(bool on);
    // true (default): the stream goes on while a command is answered, the
    // answer between two frames. false: the stream pauses from a command
    // line's arrival until its answer is out, as some devices do.
    void SetStreamDuringAnswers(bool on);

    // A new pty pair and the device thread; frame numbers and counts start
    // at 0 again. Not streaming until StartStreaming. False: no pty.
    bool Start();
    void StartStreaming();
    // Frames already begun are finished; no new one starts.
    void StopStreaming();
    // The device vanishes: its end of the link closes at once.
    void Kill();
    bool IsRunning() const { return m_Running.load(); }
    bool IsStreaming() const { return m_Streaming.load(); }

    // The port the driver opens (empty while not running).
    std::string PortPath() const;
    // Frames written completely since Start.
    uint64_t FramesSent() const { return m_FramesSent.load(); }
    // When the device thread last wrote to the link (the epoch before the
    // first write): silence on the driver's side begins no earlier.
    std::chrono::steady_clock::time_point LastWriteTime() const
    {
        return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(m_LastWrite.load()));
    }
    // Command lines received since Start, terminators included.
    std::vector<std::string> Commands() const;
    int AnswersSent() const { return m_AnswersSent.load(); }
    // Frames the device had made when it took the last command line: frame
    // numbers from this one on came after the command.
    uint64_t FramesBeforeLastCommand() const { return m_FramesBeforeCommand.load(); }
    double FrameRate() const;
    int ValuesPerFrame() const;

private:
    struct Settings {
        int valuesPerFrame = 4;
        double frameRate = 1000.0;
        std::string terminator = "\r\n";
        std::string answer;
        int answerDelayMs = 0;
        bool answering = true;
        bool streamDuringAnswers = true;
    };

    void Run();
    void Wake();
    Settings CurrentSettings() const;

    PtyPair m_Pty;
    std::thread m_Thread;
    // Wakes the device thread for a change of settings or for Kill.
    int m_WakeFd = -1;
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_Streaming{false};
    // Raised by every change that restarts the schedule.
    std::atomic<uint32_t> m_ScheduleEpoch{0};
    std::atomic<uint64_t> m_FramesSent{0};
    std::atomic<std::chrono::steady_clock::rep> m_LastWrite{0};
    std::atomic<int> m_AnswersSent{0};
    std::atomic<uint64_t> m_FramesBeforeCommand{0};

    mutable std::mutex m_Lock;
    Settings m_Settings;
    std::string m_PortPath;
    std::vector<std::string> m_Commands;
};

}  // namespace NivoraSim
