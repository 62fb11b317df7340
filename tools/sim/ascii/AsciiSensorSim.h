// The simulator of the sensors with ASCII command sets, on the device side
// of a pseudo-terminal or of a loopback TCP port (over SensorDeviceSim). One
// simulator serves every such sensor: the command set's way of echoing,
// answering and failing is a dialect, and a model is a script file
// (models/<type name>.txt), so a new model adds a script, not a simulator.
//
// Script format: one directive per line, "<directive> <key> <rest>"; blank
// lines and lines starting with "#" are skipped; <rest> is everything after
// the blank behind the key, with the escapes \r \n \t \\ \xNN (\x20 keeps a
// trailing blank). Keys are keywords as they appear on the wire (case
// matters). Directives every dialect reads:
//
//   dialect <name>           box (a controller box hosting sensor models;
//                            AsciiBoxDialect.cpp), dollar ("$KEY...": echo, values, "OK\r\n" or an
//                            error reply), veltrane, prompt (the ASCII
//                            command set: "KEY params", answers ending in
//                            "\r\n->"; AsciiPromptDialect.cpp) or optarin
//                            (STX/EOT frames, ACK/NAK; AsciiOptarinDialect.cpp)
//   name <text>              the model's name, for the program's banner
//   terminator <bytes>       end of a command line (default \r\n)
//   escape <bytes>           each of these bytes is a command by itself
//   answer <key> <body>      the values answered to key
//   error <key> <text>       key fails with this error text
//   block <key> <bytes>      binary bytes right behind the echo of key
//   set <key> <getkey>       the parameter text of key becomes getkey's body
//                            (a getkey of two words in quotes, as a key)
//   silent <key>             key is never answered
//   noise <key> <bytes>      bytes sent in front of key's answer (* for all)
//   raw <key> <bytes>        the whole answer to key, as given
//   hold <key> <ms>          the answer to a line with the keyword key is
//                            sent ms milliseconds late (a slow command)
//
// A dialect refuses directives it does not know when the script loads; a
// new dialect is a subclass of AsciiDialect named in MakeAsciiDialect, which
// lists its own directives in KnowsDirective and reads the common ones as it
// sees fit (the echo-and-prompt set answers with its prompt, not "OK").
// Tests may change any entry at run time (SetEntry), which takes effect with
// the next command.
//
// Dollar dialect: a line "$" + keyword + parameter text; the keyword is the
// longest key of the script that opens the text after "$" (CR and LF at the
// end and an LF at the start do not count, so a model whose own commands
// end in CR alone takes "terminator \r" and still reads CR LF lines). The
// answer is "$" + keyword, the block, the body and "OK\r\n"; an error is
// "$" + keyword + "$" + text + "\r\n"; an unknown keyword gets "$UNKNOWN
// COMMAND" behind the echo of its first three characters. Lines that do not
// start with "$" (flash and firmware lines) are answered only by a raw entry
// whose key opens the line. Its own directives:
//
//   answer bodies may name state: "{KEY}" is the body KEY answers now (so a
//   status list follows what the set commands changed), "{}" the parameter
//   text of the command being answered
//   indexed <setkey> <getkey> <sep>
//                            setkey's parameter text "index<sep>value" is
//                            kept per index; getkey with an index answers
//                            "index<sep>value" (its answer entry when none
//                            is kept): registers, coefficients, points,
//                            math functions
//   stream kind group4|group4signed|group3
//                            value groups sent between the answers: 4-byte
//                            groups with the channel in bits 6-3 (type codes
//                            17, 27) or in bits 6-4 with a sign bit (15, 16,
//                            18), or 3-byte single values (markers 00 01 10)
//   stream rate <frames per second>
//   stream ratetable <key> <r0> <r1> ...
//                            instead: the rate of the index key answers
//                            ("{KEY}": the rate KEY answers), so a set
//                            command changes the stream as the device's
//   stream sampletime <key>  instead: one frame per µs that key answers
//   stream average <countkey> <a> <b> [<typekey> <type>]
//                            the device sends one frame per a x count + b
//                            samples (while typekey answers type)
//   stream channels <key>    the body of key lists the transmit flags of the
//                            channels (1, 0, ...); without it channel 0 alone
//   stream status <key>      the body of key lists the channel states; a
//                            channel whose state is 0 is not sent
//   stream start on|off      whether the stream runs from the start (on)
//   value <channel> <raw>    a fixed raw value for a channel (0-based);
//                            others follow DollarStreamValue
//
// Closing words (the older confocal controllers): with a "closing" entry an
// answer is "$" + keyword + block + body + fill + the closing word + CR LF,
// an error "$" + keyword + its text + CR LF, and a line of "$" alone is
// answered "$" + the closing word + CR LF.
//
//   closing <key|*> <word>   the closing word of key (or of every key);
//                            empty: key's answer ends behind its data
//   netecho bare             over TCP answers start with the echo, no "$"
//   fill <key> <count|words2>
//                            count generated binary bytes behind the body
//                            (words2: twice the second number of the
//                            parameter text); byte i is (i * 7 + 3) & 255
//   upload <LDC|DLT>         byte-counted uploads without a line end:
//                            "$LDC nnnn,ccc" + words + checksum, and the
//                            "$DLT" packet; a wrong checksum is answered
//                            "error", an error entry refuses them
//   upload FTP               the file transfer "$FTP nnnn,ccc" + ccc bytes +
//                            4 checksum bytes (the opening block carries
//                            "0000", "$FTP 9999,000" no tail); a wrong
//                            checksum is answered "error", an error entry
//                            "FTP nnnn" refuses block nnnn, "FTP" every one
//   refuse <key> <n> <text>  the next n commands of key fail with text, the
//                            later ones are answered as usual
//   stream kind words16|text16
//                            FF FF + 16-bit words (MSB first), or 5-digit
//                            decimal values separated by "," + CR LF, one
//                            value per output whose number in the body of
//                            "stream channels" is the selector
//   stream selector <n>      that number on a pty (default 1)
//   stream netselector <n>   that number over TCP (default 9)
//   stream ascii <key>, stream binary <key>
//                            the commands that switch text and binary frames
//   stream connection data   over TCP the frames go to a second port
//                            (DataTcpPort), the answers to the first;
//                            answers name it as {DATAPORT}
//   stream handdataport <port>
//                            run by hand (nivora-ascii-sim): the data port
//                            is this fixed one, for a device that names its
//                            data port nowhere (the driver takes its default)
//
// Ethernet controllers (QJ4618 mode): measurement packets on the data port,
// a 32-byte header "SAEM", data types, state word, bytes per frame, frame
// count and the counter of the first frame (little-endian), then the
// frames of one 4-byte value per channel whose "stream status" state is not
// 0. For this kind a stream unit is a packet (FramesSent counts packets).
//
//   stream kind packets
//   packet frames <n>        frames per packet (default 1)
//   packet type <code>       data type of every sent channel (default 1)
//   packet state <number>    the state word
//   flash on                 "%EFL" (answered "ERRAOK\r\n") and the binary
//                            "%WFL"/"%WME" blocks (length and address checked
//                            against "flash size <bytes>"; "FLASHOK", or
//                            "WRONG LENGTH"/"WRONG ADDRESS"); an error entry
//                            of "%WFL" answers its text instead. The flash
//                            keeps what the blocks wrote (BootLoaderMemory
//                            "F"); "%EFL" empties it
//   flash erase <bytes>      the answer to "%EFL" (default ERRAOK\r\n)
//   echo <prefix> same|mangle
//                            lines beginning with prefix (the KH1466 boot
//                            loader's ":" records) come back as sent, or
//                            with their second character changed
//   after <key> <answerkey> <body>
//                            answering key (or an echoed line that begins
//                            with it) sets the answer of answerkey: boot-
//                            loader states
//
// The prompt dialect's stream (3-byte, variable-format or Ethernet frames
// of the selected outputs) is described in AsciiPromptDialect.cpp.
//
// Threads: the device thread of SensorDeviceSim answers, a stream thread
// sends the frames (each write whole, so frames and answers never mix); the
// setters and queries may be called from any thread.
#pragma once

#include "SensorDeviceSim.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace NivoraSim {

class AsciiSensorSim;

// What a simulated boot loader saw of its XMODEM transfers.
struct XmodemTransferRecord {
    int transfers = 0;                 // transfers opened
    std::vector<std::string> packets;  // packets of the latest transfer, as sent
    std::vector<std::string> replies;  // the receiver's reply to each
    std::string file;                  // what the receiver stored
    bool finished = false;             // the latest transfer ended with EOT
    int droppedPackets = 0;            // packets after the receiver had ended
    // steady_clock ms: the receiver's 'C' went out, the EOT's reply came.
    double openedAtMs = 0.0;
    double endedAtMs = 0.0;
};

// One model's script, as loaded.
struct AsciiScript {
    std::string dialect;
    std::string name;
    std::string terminator = "\r\n";
    std::string escape;
    // directive -> key -> rest.
    std::map<std::string, std::map<std::string, std::string>> entries;

    const std::string* Find(const std::string& directive, const std::string& key) const;
    bool Has(const std::string& directive, const std::string& key) const { return Find(directive, key) != nullptr; }
    // Every key of the listed directives.
    std::vector<std::string> Keys(const std::vector<std::string>& directives) const;
    // The answer of a key that lists what other keys select ("join KEY k1
    // k2..."): their words without "NONE", "NONE" when none is left. The
    // word of "spread KEY WORD PATTERN SUFFIX" stands for every joined word
    // of PATTERN ('#' a digit) with SUFFIX. bodyOf gives a joined key's body;
    // without it the key's answer. An own answer of KEY wins.
    std::string JoinedBody(const std::string& key,
                           const std::function<std::string(const std::string&)>& bodyOf = nullptr) const;
    // How long the answer to a command line is held back (0: not at all).
    int HoldMs(const std::string& line) const;

    // The frames per second of the running stream (0 before it runs): a
    // video pace in lines per second becomes a period in frames.
    double streamRate = 0.0;

    // Set by the stream of a simulator given a shared epoch: frame n of the
    // stream is due epochOriginUs + (n - epochBase) * 1e6 / epochRate µs
    // after the epoch, and that time is the value of every slot that has
    // no fixed value and no counter (EmissionUs).
    bool epoch = false;
    double epochOriginUs = 0.0;
    uint64_t epochBase = 0;
    double epochRate = 0.0;
    uint32_t EmissionUs(uint64_t frame) const
    {
        return uint32_t(uint64_t(epochOriginUs + double(frame - epochBase) * 1e6 / epochRate + 0.5));
    }
};

// How one command set answers a command line.
class AsciiDialect {
public:
    virtual ~AsciiDialect() = default;
    virtual const char* Name() const = 0;
    // Whether the dialect reads this directive (beyond the common ones).
    virtual bool KnowsDirective(const std::string& directive) const;
    // The answer to one command line (terminator included); false: silence.
    // The dialect may change the script (set entries).
    virtual bool Answer(AsciiScript& script, const std::string& line, std::string& answer) = 0;
    // Frames the device sends on its own, per second (0: none).
    virtual double StreamRate(const AsciiScript& script) const;
    // Measurement frames in one unit of StreamRate (a packet of several).
    virtual double FramesPerUnit(const AsciiScript& script) const;
    // Appends the bytes of count frames, numbered from first on.
    virtual void StreamFrames(const AsciiScript& script, uint64_t first, int count, std::string& out);
    // The serial rate the device listens and sends at (0: any). Lines the
    // driver sends at another rate on the pty are noise to the device.
    virtual int DeviceBaudrate(const AsciiScript& script) const;
    // The device is reached over TCP (true) or a pty.
    virtual void SetLink(bool network);
    // The length of a byte-counted command at the start of pending (see
    // SensorDeviceSim::Framer); 0: an ordinary line.
    virtual size_t CommandLength(const AsciiScript& script, const std::string& pending) const;
    // The simulator of the sensor plugged into a channel of a box (from 1);
    // null when none or the dialect hosts none.
    virtual AsciiSensorSim* HostedModel(const AsciiScript& script, int channel);
    // length bytes of a box boot loader's flash ("F" or "D") from address
    // on, FF where nothing is written; empty for dialects without one.
    virtual std::string BootLoaderMemory(const std::string& which, uint32_t address, size_t length);
    // The dialect's boot-loader transfers; null when it has none.
    virtual const XmodemTransferRecord* XmodemTransfer() const;
};

// The dialect of a name; null when none is registered.
std::unique_ptr<AsciiDialect> MakeAsciiDialect(const std::string& name);
std::unique_ptr<AsciiDialect> MakeDollarDialect();
std::unique_ptr<AsciiDialect> MakeVeltraneDialect();
std::unique_ptr<AsciiDialect> MakePromptDialect();
std::unique_ptr<AsciiDialect> MakeOptarinDialect();
// Controller boxes hosting sensors (R-Pak, layerPROBE): AsciiBoxDialect.cpp.
std::unique_ptr<AsciiDialect> MakeBoxDialect();

class AsciiSensorSim {
public:
    AsciiSensorSim();
    ~AsciiSensorSim();
    AsciiSensorSim(const AsciiSensorSim&) = delete;
    AsciiSensorSim& operator=(const AsciiSensorSim&) = delete;

    // The script of a model type name in the models folder.
    static std::string ModelScriptPath(const std::string& typeName);
    // false with a reason (file, line number) when the script is unusable.
    bool LoadScriptFile(const std::string& path, std::string* error = nullptr);
    bool LoadScriptText(const std::string& text, std::string* error = nullptr);
    bool LoadModel(const std::string& typeName, std::string* error = nullptr)
    {
        return LoadScriptFile(ModelScriptPath(typeName), error);
    }

    // Sets (or with an empty directive value, removes) one script entry.
    void SetEntry(const std::string& directive, const std::string& key, const std::string& rest);
    void RemoveEntry(const std::string& directive, const std::string& key);
    // The body a key answers now (empty when none).
    std::string Body(const std::string& key) const;
    // Every key's answer body now: what the device keeps, for comparisons.
    std::map<std::string, std::string> Answers() const;
    // Every entry now, as "directive key" -> rest: besides the answers what
    // the dialects keep apart (keyed and indexed entries), so a test sees
    // every setting a command changed.
    std::map<std::string, std::string> Entries() const;
    // The page of "web <path>", its "{KEY}"s filled in (AsciiWebPages.h).
    bool WebPage(const std::string& path, std::string& page) const;
    // The port of "web port" (0 without one).
    uint16_t WebPort() const;
    std::string Name() const;

    // The script's network output ("stream netenable KEY VALUE") becomes what KEY answers: a
    // sensor a person reaches over the network sends its values there.
    void SelectNetworkOutput();
    // Run by hand: the stream flows as soon as the driver selects it, and a
    // model with video sends its lines at "video handrate <lines/s>" (tests
    // set "video every <frames>" themselves).
    void RunByHand();

    bool StartPty();
    bool StartTcp(uint16_t port = 0);
    // Answers and stream bytes as over TCP without starting a link, for
    // AnswerLine and StreamBytes in the caller's process.
    void SetNetworkLink();
    void Stop();
    const std::string& PortPath() const { return m_Device.PortPath(); }
    uint16_t TcpPort() const { return m_Device.TcpPort(); }
    // The data port of a script whose stream has its own connection (0: none).
    uint16_t DataTcpPort() const { return m_DataDevice.IsRunning() ? m_DataDevice.TcpPort() : 0; }
    int DataConnectionCount() const { return m_DataDevice.ConnectionCount(); }
    bool Send(const std::string& bytes) { return m_Device.Send(bytes); }
    // Bytes on the data port when the script has one, else as Send.
    bool SendData(const std::string& bytes) { return StreamDevice().Send(bytes); }
    // Whether the driver is connected to the data port (to the device without one).
    bool DataPeer() { return StreamDevice().HasPeer(); }
    // One measurement packet of the Ethernet controllers: types per channel
    // (0..3), the header fields and the frame bytes behind it.
    static std::string QJ4618Packet(const std::vector<int>& types, uint32_t stateWord, uint16_t bytesPerFrame,
                                    uint16_t frames, uint32_t counter, const std::string& payload);

    // The answer to one command line as the device would give it, for
    // links other than a pty or TCP (the USB word link); false: silence.
    bool AnswerLine(const std::string& line, std::string& answer) { return Handle(line, answer); }
    // The model plugged into channel (from 1) of a box script; null when none.
    AsciiSensorSim* Hosted(int channel);
    // The flash of a box's boot loader (AsciiBoxBootLoader.h), or what a
    // dollar controller's flash blocks wrote ("F").
    std::string BootLoaderMemory(const std::string& which, uint32_t address, size_t length);
    // The length of a byte-counted command at the start of pending (0: an
    // ordinary line, SensorDeviceSim::kNeedMore: not complete yet).
    size_t CommandLength(const std::string& pending) const;
    // The stream's frames numbered from first on, as the dialect sends them.
    std::string StreamBytes(uint64_t first, int count);
    std::string Terminator() const;

    // A copy of the boot loader's transfer record (empty when none).
    XmodemTransferRecord XmodemTransfer() const;

    std::string Received() const { return m_Device.Received(); }
    std::vector<std::string> Commands() const { return m_Device.Commands(); }
    // Every command the device answered has its answer written to the link.
    bool AnswersOut() const { return m_Device.AnswersWritten() >= m_Device.AnsweredTotal(); }
    int ConnectionCount() const { return m_Device.ConnectionCount(); }
    // The rate the driver set on the pty, and the rate the device is at.
    int PortBaudrate() const { return m_Device.PortBaudrate(); }
    int DeviceBaudrate() const;
    // Whether both rates match (always on TCP and for devices of any rate).
    bool InTune() const;

    // The stream of a script that has one: on or off, paced at its rate or
    // as fast as the link takes it, ended after limit frames (0: no end).
    void SetStreaming(bool on) { m_Streaming.store(on); }
    bool IsStreaming() const { return m_Streaming.load(); }
    // After SetStreaming(false): waits (bounded) until the stream thread is
    // past the frames it may have begun before, so that nothing of the
    // stream follows; false when it did not get there in time.
    bool SettleStream(int timeoutMs = 20000) const;
    void SetPaced(bool paced) { m_Paced.store(paced); }
    void SetStreamLimit(uint64_t frames) { m_StreamLimit.store(frames); }
    // Simulators given the same start send each value as its emission time
    // in µs since that start (the schedule's time of its frame; a stopped
    // and resumed stream goes on from the time it resumed), so that a test
    // sees which frames of several devices were sent together.
    void SetEpoch(std::chrono::steady_clock::time_point start);
    // The next frame sent lacks one byte (its third).
    void DropByte() { m_DropPending.fetch_add(1); }
    // Frames sent so far (the damaged ones included); frame n of the stream
    // carries the values of frame number n.
    uint64_t FramesSent() const { return m_FramesSent.load(); }
    // The measurement frames a second the stream's schedule sends now (0
    // while it is off): what a rate check holds against the device's
    // announced rate. FramesSent counts units of FramesPerUnit frames.
    double ScheduledFrameRate() const;
    double FramesPerUnit() const;

    // The raw value a dollar stream sends for a channel in frame number n
    // when the script fixes none: the frame number and the channel, so that
    // a value booked to another channel or out of order shows.
    static int32_t DollarStreamValue(const std::string& kind, uint64_t frame, int channel);
    // The same with the kind looked up once, for a stream's inner loop.
    enum class DollarKind { Group3, Words16, Packets, Group4Signed, Group4 };
    static DollarKind DollarKindOf(const std::string& kind);
    static int32_t DollarStreamValue(DollarKind kind, uint64_t frame, int channel)
    {
        switch (kind) {
        case DollarKind::Group3:
            return int32_t(frame & 0x3FFFF);
        case DollarKind::Words16:
            // A running number, below 32768 so that no value holds FF FF.
            return int32_t((frame + uint64_t(channel)) & 0x7FFF);
        case DollarKind::Packets:
            // Frame number and channel; never the frame marker FFFFFFFFh.
            return int32_t(((frame & 0xFFFFFF) << 5) | uint64_t(channel & 31));
        case DollarKind::Group4Signed:
            return int32_t(((frame & 0xFFFF) << 3) | uint64_t(channel & 7));
        case DollarKind::Group4:
            break;
        }
        return int32_t(((frame & 0xFFFF) << 4) | uint64_t(channel & 15));
    }

    // A model hosted on another device's link (the channel of an interface
    // adapter or card) instead of a port of its own answers through
    // AnswerLine; its stream's rate while it is on (0 when off), and its
    // frames as it would send them on a serial link.
    double HostedStreamRate() const;
    void HostedStreamFrames(uint64_t first, int count, std::string& out);
    // Hosted frames carry the host's common tick: frame n (counted from the
    // host's stream start) sends n * 1e6 / rate µs as its values, so the
    // frames of several channels sent in one tick carry the same values.
    void SetHostedTick(bool on) { m_HostedTick.store(on); }

private:
    bool Handle(const std::string& line, std::string& answer);
    void StartStream();
    void StopStream();
    void StreamLoop();

    // The device the stream is written to.
    SensorDeviceSim& StreamDevice();

    SensorDeviceSim m_Device;
    SensorDeviceSim m_DataDevice;
    std::atomic<bool> m_Network{false};
    // Run by hand (nivora-ascii-sim), not by a test.
    bool m_ByHand = false;
    std::thread m_StreamThread;
    std::atomic<bool> m_StreamRun{false};
    std::atomic<bool> m_Streaming{true};
    std::atomic<bool> m_Paced{true};
    std::atomic<uint64_t> m_StreamLimit{0};
    std::atomic<uint64_t> m_FramesSent{0};
    // Passes of the stream loop, for SettleStream.
    std::atomic<uint64_t> m_StreamPasses{0};
    std::atomic<int> m_DropPending{0};
    std::atomic<bool> m_HasEpoch{false};
    std::atomic<bool> m_HostedTick{false};
    std::chrono::steady_clock::time_point m_Epoch;
    mutable std::mutex m_Lock;
    AsciiScript m_Script;
    std::unique_ptr<AsciiDialect> m_Dialect;
};

}  // namespace NivoraSim
