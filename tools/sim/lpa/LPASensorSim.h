// A simulated LPA colour sensor on the network: an HTTP/1.1 server of the
// sensor's REST resources, answering every request with the envelope
// {"data": ..., "errors": []}, and the WebSocket endpoint
// "/websocket/notifications/websocket" (RFC 6455 handshake; text messages
// pushed by the test).
//
// The resources come from a state file, one line each ("#" comments):
//   GET /api/device {"id":"SN1","model_name":"LPA866","model_key":"lpa866"}
//   cookie <value>            value of the session cookie Login sets
//   close-after-answer on     the server closes each connection after an answer
// A request whose method and path (with its query, else without it) have no
// line is answered 404, except PUT/POST/DELETE, which echo their JSON body as
// data. Later GETs of a path answer what a PUT wrote there: its members
// replace those of the stored object, the others stay. "POST /api/access/login" answers with Set-Cookie. Every request is kept
// raw, in arrival order; crafted raw answers can be queued to replace the next
// answers. Request loops end with Stop.
//
// Samples and the serial line come from the same file:
//   sample <JSON sample object>    one sample (list in file order): pushed as
//                                  WebSocket "samplings" messages, streamed as
//                                  JSON samples on the serial line
//   frame <10 raw values>          one binary frame (18-bit values in frame
//                                  order), sent over UDP or the serial line
//   serial <line> | <JSON data>    the serial answer to a command line (no LF):
//                                  the echo, LF, {"data": ..., "errors": []},
//                                  status byte 20h and NUL
//   getinfo <text>                 the GETINFO text, with \n escapes; sent
//                                  behind the bytes of one binary frame
//   abort-answer caret|crlfcr|none what the byte 03 is answered with
//   serial-stream json|binary      what "sample stream" sends; binary also
//                                  sends frames between commands from the start
//   stream-rate <Hz>               the samples a second of the sample stream
//                                  (default 20, the rate the program takes for
//                                  an LPA): the WebSocket's samplings and a
//                                  "sample stream" given no frequency
// The serial line (StartSerial) echoes every line; a line without an answer
// gets {"code":"E01"} with status 07h. "sample stream [count [frequency]]"
// sends count samples (none or 0: no end) at frequency samples a second (none:
// the stream rate). The binary emitter sends a frame every "period" seconds of
// the binary-emitter resource (none: at the stream rate), on the serial line
// in binary mode and, while streaming, to its UDP target; edge or level
// triggers hold it back. Every stream keeps a grid of its rate from its start:
// sample k goes out at start + k / rate, stamped with that instant of the
// simulator's clock (JSON in us, binary frames in ms).
#pragma once

#include "PtyPair.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace NivoraSim {

class LPASensorSim {
public:
    LPASensorSim();
    ~LPASensorSim();
    LPASensorSim(const LPASensorSim&) = delete;
    LPASensorSim& operator=(const LPASensorSim&) = delete;

    // Lines of the state file form; false (and error) on a line it cannot read.
    bool LoadState(const std::string& text, std::string& error);
    bool LoadStateFile(const std::string& path, std::string& error);
    // data: JSON text of the envelope's data member.
    void SetResource(const std::string& method, const std::string& path, const std::string& data);
    void SetCookie(const std::string& value);
    void SetCloseAfterAnswer(bool close) { m_CloseAfterAnswer.store(close); }
    // The next answer is these bytes, sent as they are (then the connection
    // stays, unless closeAfter).
    void QueueRawAnswer(const std::string& bytes, bool closeAfter = false);
    // Drops the queued raw answers and the kept requests.
    void ClearRawAnswers();

    // Binds bindAddress:port (inside the named network namespace when given).
    bool Start(const std::string& bindAddress, uint16_t port = 80, const std::string& netns = "");
    void Stop();
    std::string StartError() const;

    // Raw requests as received (head and body), in arrival order.
    std::vector<std::string> Requests() const;
    // "METHOD path" of each request.
    std::vector<std::string> RequestLines() const;
    void ClearRequests();
    // Connections that completed the WebSocket handshake.
    int WebSocketConnections() const { return m_WebSocketCount.load(); }
    // Sends a text message to every open WebSocket; the number reached.
    int SendWebSocketText(const std::string& text);
    // Closes the open WebSocket connections (TCP close, no close frame).
    void DropWebSockets();

    // The Sec-WebSocket-Accept value of a key.
    static std::string WebSocketAccept(const std::string& key);

    // The sample stream's rate (samples a second; 0 sends none).
    void SetStreamRate(double rate);
    double StreamRate() const { return m_StreamRate.load(); }
    // The network's streams on their own: samplings to every open WebSocket
    // and the binary emitter's frames to its UDP target. Off until asked, so
    // that a test pushes what it checks.
    void SetStreaming(bool on);
    // The samples a second each stream sends now (0: it sends nothing).
    double WebSocketRate() const;
    double EmitterRate() const;
    double SerialRate() const;
    // Samplings and UDP frames the network's streams sent.
    uint64_t WebSocketSamplesSent() const { return m_WebSocketSamplesSent.load(); }
    uint64_t EmitterFramesSent() const { return m_EmitterFramesSent.load(); }
    // The largest serial sample (JSON or frame) the serial stream sends.
    size_t SerialSampleSize() const;

    // Samples and frames of the state file.
    std::vector<std::string> Samples() const;
    std::vector<std::vector<uint32_t>> Frames() const;
    // Every sample as a "samplings" message to every open WebSocket, its
    // "timestamp" moved by the shift; the messages sent per connection.
    int PushSamples(long long timestampShift = 0);
    // How far the time stamps move from one round of the samples to the next
    // (0: the file has fewer than two stamped samples).
    long long SamplePeriod() const;
    // 30 bytes: ten 18-bit values, 6 bits per byte, lowest first; the
    // third byte carries 10 in the first value, 11 in the others.
    static std::string EncodeFrame(const std::vector<uint32_t>& values);
    // The frames of the state file as one byte stream, repeated; skip bytes
    // of the first frame left out (a start in mid-frame).
    std::string FrameBytes(int repeat = 1, int skip = 0) const;
    // One datagram to host:port (IPv4); false when it was not sent.
    static bool SendUdp(const std::string& host, uint16_t port, const std::string& bytes);
    // The same from the address source (empty or a wildcard: any).
    static bool SendUdpFrom(const std::string& source, const std::string& host, uint16_t port,
                            const std::string& bytes);

    // The serial command line on a new pty; the driver opens SerialPath().
    bool StartSerial();
    void StopSerial();
    std::string SerialPath() const { return m_Pty.SlavePath(); }
    // Everything the driver sent on the serial line.
    std::string SerialReceived() const;
    void ClearSerialReceived();
    // The next serial answer is these bytes (after the echo of its line).
    void QueueSerialAnswer(const std::string& bytes);
    void SetSerialAnswer(const std::string& line, const std::string& data);
    void SetGetInfo(const std::string& text);
    // "caret", "crlfcr" or "none".
    void SetAbortAnswer(const std::string& mode);
    // "json" or "binary".
    void SetSerialStream(const std::string& mode);
    // Samples (or frames) the serial stream has written since StartSerial,
    // the emitter's frame in front of a GETINFO answer among them.
    int SerialSamplesSent() const { return m_SerialSamplesSent.load(); }

private:
    struct Answer {
        std::string bytes;
        bool close = false;
    };

    void AcceptLoop(int listenFd);
    void ServeConnection(int fd);
    // The answer of one request; websocket set for an upgrade.
    Answer AnswerFor(const std::string& head, const std::string& body, bool& websocket);
    void ServeWebSocket(int fd);
    void SerialLoop();
    void SerialLine(const std::string& line);
    // Writes under m_SerialWriteLock so a frame and an answer never mix.
    void SerialWrite(const std::string& bytes);
    // Sample or frame index of the file, stamped with the time since the
    // serial line started (a sensor's clock runs; the file's stamps do not).
    std::string SerialSampleBytes(size_t index, long long elapsedUs) const;
    // A "samplings" message of sample index, stamped stampUs.
    std::string SamplingMessage(size_t index, long long stampUs) const;
    // A binary frame of frame index, its time stamp stampMs (18 bits).
    std::string StampedFrame(size_t index, long long stampMs) const;

    // A stream's schedule: sample k at start + k / rate.
    struct Grid {
        double rate = 0.0;
        std::chrono::steady_clock::time_point start;
        uint64_t index = 0;
        // The simulator's clock at start.
        long long originUs = 0;
        std::chrono::steady_clock::time_point Due() const;
        long long StampUs() const;
        void Restart(double newRate, std::chrono::steady_clock::time_point now,
                     std::chrono::steady_clock::time_point epoch);
    };
    // Where the binary emitter sends, from its resource.
    struct EmitterTarget {
        bool udp = false;
        std::string host;
        uint16_t port = 0;
        // Frames a second: 1 / period, else the stream rate; 0 while a
        // trigger condition holds the frames back.
        double rate = 0.0;
    };
    EmitterTarget Emitter() const;
    void StreamLoop();
    // The rate of the serial stream now, under m_SerialGridLock.
    double SerialRateLocked() const;

    mutable std::mutex m_Lock;
    std::map<std::string, std::string> m_Resources;
    std::string m_Cookie = "abc123";
    std::deque<Answer> m_Crafted;
    std::vector<std::string> m_Requests;
    std::vector<int> m_WebSockets;
    std::vector<int> m_Connections;
    std::string m_StartError;
    // The address Start bound: the emitter's frames come from it.
    std::string m_BindAddress;

    std::atomic<bool> m_CloseAfterAnswer{false};
    std::atomic<bool> m_Running{false};
    std::atomic<int> m_WebSocketCount{0};
    int m_ListenFd = -1;
    std::thread m_AcceptThread;
    // One per connection; a worker whose connection ended is joined at the
    // next accept, so a long run keeps no finished threads.
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Worker> m_Workers;

    std::vector<std::string> m_Samples;
    std::vector<std::vector<uint32_t>> m_Frames;
    std::map<std::string, std::string> m_SerialAnswers;
    std::deque<std::string> m_SerialCrafted;
    std::string m_GetInfo = "Name: LPA866\nSerial: 0001\nVersion: 1.6.22\nProtocol: eliza\nColorspace: Lab\n";
    std::string m_AbortAnswer = "caret";
    std::string m_SerialStream = "json";
    std::string m_SerialReceived;
    PtyPair m_Pty;
    std::thread m_SerialThread;
    std::atomic<bool> m_SerialRunning{false};
    std::chrono::steady_clock::time_point m_SerialStart;
    // Samples or frames go out between commands.
    std::atomic<bool> m_Streaming{false};
    std::atomic<int> m_SerialSamplesSent{0};
    std::mutex m_SerialWriteLock;
    // The serial stream's schedule and what is left of its count (< 0: no
    // end); its rate given by the last "sample stream" (0: the stream rate).
    mutable std::mutex m_SerialGridLock;
    Grid m_SerialGrid;
    long long m_SerialLeft = -1;
    double m_SerialFrequency = 0.0;

    std::atomic<double> m_StreamRate{20.0};
    // The simulator's clock starts with the object.
    const std::chrono::steady_clock::time_point m_Epoch = std::chrono::steady_clock::now();
    mutable std::mutex m_StreamLock;
    std::condition_variable m_StreamWake;
    bool m_StreamOn = false;
    std::thread m_StreamThread;
    std::atomic<uint64_t> m_WebSocketSamplesSent{0};
    std::atomic<uint64_t> m_EmitterFramesSent{0};
};

}  // namespace NivoraSim
