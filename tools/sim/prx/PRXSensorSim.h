// A simulated laser-triangulation sensor of the byte-frame family on the
// device side of a pseudo-terminal. It takes the driver's frames behind the
// escape "+++\r" (short "QX" and long "PRX1"/"PRX2" frames) and the text
// "---R", answers them from the model's script, follows the script's rate
// changes, and streams measurement values as 2-byte or 3-byte groups or as
// ASCII text.
//
// The line: the simulator reads the rate the driver set on its side of the
// pty. Bytes the driver sends while that rate differs from the model's
// current rate are garbled and ignored; answers wait (at most a second)
// until the rates agree again; stream bytes sent at a wrong rate arrive as
// garbage (FFh). So a driver that does not follow the sensor's rate loses
// its answers, as on a real line.
//
// Script format (models/<type name>.txt): one directive per line, "#"
// comments. Codes are the command byte, + 0x100 on page 2 ("PRX2") and
// + 0x200 for short frames ("QX"); numbers are decimal or 0x hex; text uses
// the escapes \r \n \t \\ \xNN.
//
//   frame long|short           the frame of the sensor's own command set
//   baud <rate>                the rate at start
//   baudrates <r0> <r1> ...    the rates of the Set_Baudrate indexes
//   text <code> <text>         answer data: the text, padded with blanks to whole words
//   words <code> <w> ...       answer data: 32-bit words
//   bytes <code> <b> ...       answer data: bytes (short frames)
//   error <code> <number>      the command fails with this error number
//   silent <code>              the command is never answered
//   setbaud <code>             after the answer the rate is baudrates[first parameter]
//   default <code> <rate> before|after
//                              the command resets the rate, before or after its answer
//   video <code> <rate>        parameter 3: the sensor moves to rate while it answers
//                              (a garbled answer) and sends video bytes; 0: back,
//                              without an answer
//   cimode <mode>              command-interface mode at start (answers "---R" with
//                              "---49CI" + the digit mode + 1); mode 0 speaks short frames
//   cirate <mode> <rate>       the rate a switch to the mode brings
//   cimodeset <code> <mode>    after its answer the command switches to the mode
//   datout <code> on|off       the command starts or stops the stream
//   ascii <code>               first parameter 1: ASCII values, 0: binary
//   stream 2|3|ascii <values per second>|unpaced
//   value <raw>                the raw value streamed
//   count <position> <modulus> the value at that frame position (0 for the
//                              one value of these streams) is the frame's
//                              number modulo modulus, so a lost frame shows
//   limit <frames>             the stream ends after that many frames (0: never)
//   speed <setcode> <getcode> <word> <r0> <r1> ...
//                              long frames: the stream's values a second are
//                              r[n], n the 32-bit word <word> (from 0) of
//                              getcode's answer; setcode's first parameter
//                              becomes that word, so a set moves the stream
//
// "unpaced" streams as fast as the pty takes the bytes, a batch of frames
// at a time, and reads the driver's commands between two writes.
//
// The micrometers' dialect ("frame tbv4"): commands "+++\r" + "TBV4" (or
// "HeEO" with a second code byte, code = low + 256 x high), low code byte,
// 20h or high byte, word count, 00h, little-endian words; answers tag, echo,
// status 80h (C0h + error number as a word for an error), length in words,
// 00h, data. Words of "words" are little-endian there. Its stream sends
// frames of "segments" values, each value a 3-byte group (markers 00 01 10
// for the first, 00 01 11 for the others) or, with "stream tbvtext", a text
// frame (6 characters per value, 12 for one value, ending in CR).
//
//   stream tbv|tbvtext <frames per second>|unpaced
//   segments <n>               values per frame (1 to 4)
//   values <raw> ...           the raw value of each frame position
//   prefix <code> <b> ...      bytes sent before the answer's tag
//   length <code> <L>          the answer's length byte (its data cut to fit)
//   echo <code> <other>        the answer echoes another code
//   status <code> <s>          the answer's status byte
// The TBV4868's dialect ("frame tbv4868"): 36-byte commands 00h 55h, word 1
// (the code; 1 and 2 with word 2 = set 1 or 2 are the parameter-set writes
// and reads at location 0), word 2, 15 further words, all big-endian. Writes
// are echoed whole and kept; reads echo six bytes and give the set; the
// version text ("text 7 ...") is 72 bytes, zero padded; "Get_Video" (9)
// answers 128 bytes of block word 2 / 64 (byte i = block x 128 + i);
// "words <code> ..." gives 16-bit words after the echo; "Change_Baudrate"
// (190) moves to 9600, 19200, 38400, 57600 or 115200 after its answer; the
// stream ("stream 3 <rate>") runs while word 2 of set 2 (the RS-232 mode) is 3.
//
//   memory                     option data in RAM and flash (first answers of
//                              0x25 and 0x3113) and ten programs (each first
//                              the answer of 0x26): "Choose_MeasProg" (12 for a
//                              number above 9), reads, writes and
//                              "Save_OptionData" act on them, and after
//                              "Write_OptionData" the line runs at the rate of
//                              the active interface
//
// Every command the script does not list is answered without data.
//
// The PRX8666's dialect ("frame word16"): commands are 16-bit little-endian
// words without an escape, the first word the code; a code 2 command
// (Set_AvX) is 4 words, a code 9 command (Save_EEPROM) 11, any other 2. The
// answer is one 16-bit little-endian status word: the "status <code> <s>" of
// the script, else 0 (success).
//
// Threads: one device thread reads, answers and streams; the setters and
// queries may be called from any thread.
#pragma once

#include "PtyPair.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace NivoraSim {

class PRXSensorSim {
public:
    // One command as the sensor took it.
    struct Command {
        std::string bytes;  // as sent, escape included
        int code = -1;      // -1 for "---R"
        std::vector<uint32_t> words;
        std::string data;  // data bytes of a short frame
    };

    PRXSensorSim();
    ~PRXSensorSim();
    PRXSensorSim(const PRXSensorSim&) = delete;
    PRXSensorSim& operator=(const PRXSensorSim&) = delete;

    static std::string ModelScriptPath(const std::string& typeName);
    bool LoadScriptFile(const std::string& path, std::string* error = nullptr);
    bool LoadScriptText(const std::string& text, std::string* error = nullptr);
    bool LoadModel(const std::string& typeName, std::string* error = nullptr)
    {
        return LoadScriptFile(ModelScriptPath(typeName), error);
    }
    // One more directive, as a script line. Before Start it acts as if it
    // stood in the script (option data, programs and parameter sets too).
    bool AddDirective(const std::string& line, std::string* error = nullptr);

    // Encodings of the stream.
    static std::string Encode2Byte(uint32_t raw);
    static std::string Encode3Byte(uint32_t raw);
    static std::string EncodeAscii(uint32_t raw);

    bool Start();
    void Stop();
    bool IsRunning() const { return m_Running.load(); }
    // Without a pty or thread, for a fake link in the caller's process: the
    // answers to the bytes the driver sent (rates are not played, a restart
    // answers at once), and count frames of the stream as it sends them.
    std::string AnswerBytes(const std::string& sent);
    std::string StreamFrames(int count);
    // The frames a second such a link sends now: 0 while the stream is off
    // (or silent, or unpaced).
    double StreamFramesPerSecond() const;
    const std::string& PortPath() const { return m_Pty.SlavePath(); }

    // The time a sensor that restarts at its default rate takes before it
    // answers ("default <code> <rate> before"; 400 ms at start). Behind such
    // a command the driver moves its port and clears its buffers; a test on a
    // loaded machine gives it a longer restart to do that in.
    void SetRestartAnswerMs(int ms) { m_RestartAnswerMs.store(ms); }

    // A silent spell: nothing is answered or streamed while on.
    void SetSilent(bool silent) { m_Silent.store(silent); }
    void SetStreaming(bool on) { m_Streaming.store(on); }
    bool IsStreaming() const { return m_Streaming.load(); }
    void SetValue(uint32_t raw) { m_Value.store(raw); }
    // The model's rate now, and the rate the driver's side of the pty runs at.
    int Rate() const { return m_Rate.load(); }
    int PortRate() const;
    // The driver side's stop-bit code (0 one, 2 two) and parity code.
    int PortStopBits() const;
    int PortParity() const;
    void SetSegments(int n) { m_Segments.store(n); }
    void SetFrameValues(const std::vector<uint32_t>& raw);
    static std::string EncodeTBVFrame(const std::vector<uint32_t>& raw, bool text);
    static void AppendTBVFrame(std::string& out, const uint32_t* raw, size_t count, bool text);
    int CIMode() const { return m_CIMode.load(); }
    bool InVideoMode() const { return m_Video.load(); }

    std::vector<Command> Commands() const;
    // Bytes the sensor ignored because the rates differed.
    size_t GarbledBytes() const { return m_Garbled.load(); }
    uint64_t ValuesSent() const { return m_ValuesSent.load(); }
    // The frames a second the stream's schedule sends now (0 while it is
    // off or unpaced): what a rate check holds against the announced rate.
    double ScheduledFrameRate() const;

private:
    // The values a second the stream runs at now (m_Lock held).
    double ValuesPerSecond() const;

    struct Script {
        bool longFrame = true;
        bool tbv4 = false;
        bool tbv4868 = false;
        bool word16 = false;
        std::map<int, std::string> prefix;
        std::map<int, int> lengthByte;
        std::map<int, int> echo;
        std::map<int, int> status;
        int segments = 1;
        std::vector<uint32_t> values;
        bool memory = false;
        int baud = 115200;
        std::vector<int> baudrates;
        std::map<int, std::string> data;  // answer data per code
        std::map<int, int> errors;
        std::map<int, bool> silent;
        std::map<int, bool> setbaud;
        std::map<int, std::pair<int, bool>> defaults;  // rate, before the answer
        std::map<int, int> video;
        int cimode = -1;
        std::map<int, int> cirates;
        std::map<int, int> cimodeset;
        std::map<int, bool> datout;
        std::map<int, bool> ascii;
        int streamKind = 2;  // 2, 3, 0 (ASCII), 4 (micrometer groups), 5 (micrometer text)
        double valuesPerSecond = 0.0;
        bool unpaced = false;
        // "speed": the rate table of a speed word that a command sets.
        int speedSet = -1;
        int speedGet = -1;
        int speedWord = -1;
        std::vector<double> speedRates;
        int countPosition = -1;
        uint32_t countModulus = 0;
        uint64_t frameLimit = 0;
        uint32_t value = 0;
    };
    struct Pending {
        std::string bytes;
        // When the sensor sends it.
        std::chrono::steady_clock::time_point since;
    };

    bool ParseLine(Script& script, const std::string& line, std::string& error);
    void Run();
    // Takes whole commands out of m_Input.
    void TakeCommands();
    void Handle(const Command& command);
    std::string LongAnswer(int code, const std::string& data, bool error) const;
    std::string ShortAnswer(int code, const std::string& data, bool error) const;
    std::string TBVAnswer(int code, const std::string& data, bool error) const;
    // The micrometer's memory: the answer data of a command (error: the
    // sensor's error number, else 0) and the rate to take after it (0: none).
    // The TBV4868's answer to a 36-byte command.
    std::string Answer4868(const Command& c);
    std::string MemoryAnswer(const Command& c, const std::string& data, int& error, int& rate);
    // Option data, programs and parameter sets as the script gives them
    // (with m_Lock held).
    void ResetMemory();
    // One more frame of the stream in the current format, appended.
    void AppendStreamFrame(std::string& out, uint32_t raw);
    // delayMs: the answer is due that long after now (a sensor that restarts first).
    void Queue(const std::string& bytes, int delayMs = 0);
    void SetRate(int rate);

    PtyPair m_Pty;
    std::thread m_Thread;
    std::atomic<bool> m_Running{false};
    // AnswerBytes: Queue collects into m_Answered instead of the pty.
    bool m_InProcess = false;
    std::string m_Answered;
    std::atomic<bool> m_Silent{false};
    std::atomic<bool> m_Streaming{false};
    std::atomic<bool> m_Ascii{false};
    std::atomic<bool> m_Video{false};
    std::atomic<uint32_t> m_Value{0};
    std::atomic<int> m_Segments{1};
    std::atomic<int> m_RestartAnswerMs;
    std::vector<uint32_t> m_FrameValues;
    std::string m_OptionRam;
    std::string m_OptionFlash;
    std::map<int, std::string> m_Programs;
    int m_ActiveProgram = 0;
    std::string m_ParamSet[2];
    std::atomic<int> m_Rate{115200};
    std::atomic<int> m_CIMode{-1};
    std::atomic<size_t> m_Garbled{0};
    std::atomic<uint64_t> m_ValuesSent{0};
    // Frames made since the script was loaded (the device thread's own).
    uint64_t m_FramesMade = 0;
    int m_SavedRate = 0;
    // When the two rates last came to agree.
    std::chrono::steady_clock::time_point m_InTuneSince;
    bool m_InTune = false;

    mutable std::mutex m_Lock;
    Script m_Script;
    std::string m_Input;
    std::deque<Pending> m_Pending;
    std::vector<Command> m_Commands;
};

}  // namespace NivoraSim
