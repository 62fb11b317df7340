// A simulated sensor on the maker's RS-485 sensor bus (a bus slave) on the
// device side of a pseudo-terminal. It answers FDL status and ident, the two
// address services, DP-V1 block reads and writes (plain and paged) and data
// exchange, from a block map: one byte image per block index and page
// (fixed part followed by the variable part), loaded from a text file or
// set by a test. Writes land in the map, or a configured rounded value
// replaces what was written. It logs every request, can answer with errors
// and damaged telegrams on request, streams measure blocks once continuous
// sending was enabled, and changes baud rate and address as a sensor does.
//
// Its telegrams are built here, from the frame format (SD1: 10h DA SA FC FCS
// 16h; SD2: 68h LE LE 68h DA SA FC ... FCS 16h; E5h), not by the driver's
// code, so that the driver is checked against an encoder of its own.
//
// Block map text: one block per line, "index page bytes" (index and bytes
// in hex, page in decimal); a line that starts with white space continues
// the previous block's bytes; "#" starts a comment. Further lines:
//   address <n>                          the station address (default 126)
//   baudrate <n>                         the line rate (default 115200)
//   rounded <index> <page> <offset> <bytes>
//       a write that covers offset stores these bytes there instead
//   select <index> <page> <offset> <value> <target> <bytes>
//       a write that leaves the byte value (hex) at offset stores these
//       bytes at target too (a selector and the entry it shows)
//   ident <bytes>                        the FDL ident answer's data
//   wave <entry> <low> <high> <step>
//       value entry's raw values run from low to high and back, step per
//       frame (decimal; else a frame-dependent pattern)
//
// Threads: one device thread reads, answers and streams; every other call
// may come from any thread.
#pragma once

#include "PtyPair.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace NivoraSim {

class ZKbusSensorSim {
public:
    // The value that starts continuous sending when written to the function
    // block's 16-bit field at offset 6.
    static constexpr uint16_t kContinuousSendingEnable = 0xA55A;

    enum class Service {
        FdlStatus,
        FdlIdent,
        SetAddress,
        DaisyChain,
        Read,
        ReadPage,
        Write,
        WritePage,
        DataExch,
        Acknowledge,
    };

    // One request as it arrived.
    struct Request {
        Service service = Service::FdlStatus;
        int destination = -1;
        int source = -1;
        int block = -1;
        int index = -1;
        int length = -1;
        int page = -1;
        // Written bytes, or the new address of an address service.
        std::vector<uint8_t> data;
        std::vector<uint8_t> raw;
        // The driver's line ran at another rate: not answered.
        bool wrongRate = false;
    };

    enum class FaultKind {
        // An SD1 answer with functionCode as its FC byte (data of a write
        // are stored for the wait codes 0Ah and 0Bh).
        FunctionCode,
        // The usual answer with a checksum off by one.
        BadChecksum,
        // An SD2 read answer with only dataLength data bytes.
        ShortData,
        // The usual answer with 55h in place of its first byte.
        Garbled,
        // No answer at all.
        Silent,
        // The device stalls for stallMs before it takes the request (as one
        // stopped with it unread), then answers as usual.
        Stalled,
    };

    // Applies to the next count requests of the service (and block, when
    // not -1); count -1: to every one.
    struct Fault {
        FaultKind kind = FaultKind::Silent;
        Service service = Service::Read;
        int block = -1;
        uint8_t functionCode = 0;
        int dataLength = 0;
        int count = 1;
        double stallMs = 0.0;
    };

    // How baud-rate writes to the live block (offset 4) take effect.
    enum class BaudrateSwitch {
        // The new rate from the next reset command (8 or 1) on.
        OnReset,
        // At once, before the answer: the answer is lost on the old rate.
        BeforeAnswer,
    };

    ZKbusSensorSim();
    ~ZKbusSensorSim();
    ZKbusSensorSim(const ZKbusSensorSim&) = delete;
    ZKbusSensorSim& operator=(const ZKbusSensorSim&) = delete;

    // The block map text; false with a message for a line that does not parse.
    bool LoadText(const std::string& text, std::string* error = nullptr);
    bool LoadFile(const std::string& path, std::string* error = nullptr);

    void SetBlock(uint8_t index, uint8_t page, const std::vector<uint8_t>& bytes);
    void RemoveBlock(uint8_t index, uint8_t page);
    // Empty when the map has no such block.
    std::vector<uint8_t> Block(uint8_t index, uint8_t page) const;
    void SetRounded(uint8_t index, uint8_t page, int offset, const std::vector<uint8_t>& bytes);
    void SetSelected(uint8_t index, uint8_t page, int offset, uint8_t value, int target,
                     const std::vector<uint8_t>& bytes);
    void SetIdent(const std::vector<uint8_t>& data);

    void SetAddress(uint8_t address);
    // The address an FDL status answer names as its source; a status
    // request to any address is answered then (-1: its own, only its own).
    void SetStatusSource(int address);
    uint8_t Address() const;
    void SetLineRate(int baudrate);
    int LineRate() const;
    void SetBaudrateSwitch(BaudrateSwitch mode);
    // At the sensor's pace (the default): answers leave at the line's byte
    // rate (11 bits per byte), and a Data_Exch answer only once its frames
    // are measured (the live block's measuring period times the frames per
    // block; frames nobody fetched for a while are skipped, as the counter
    // shows). Unpaced: every answer at once, as fast as the line takes it.
    void SetPaced(bool paced);

    void AddFault(const Fault& fault);
    void ClearFaults();

    // Continuous sending: ms between two measure blocks (0: as fast as the
    // line takes them; default: the live block's measuring period times the
    // frames per block).
    void SetStreamPeriod(double ms);
    // Every nth streamed telegram is preceded by a stray byte 55h (0: never).
    void SetStrayByteEvery(int n);
    // Every nth streamed telegram is an SD1 with function code 0Ah (0: never).
    void SetBusyTelegramEvery(int n);
    // Every nth streamed measure block goes out with its checksum off by
    // one, as a disturbed line delivers it (0: never).
    void SetDamagedTelegramEvery(int n);
    // Raw bits of value entry's values in every frame (else a frame-dependent pattern).
    void SetMeasureValue(int entry, uint64_t rawBits);
    // Value entry's raw values run from low to high and back, step per frame.
    void SetMeasureWave(int entry, int64_t low, int64_t high, int64_t step);
    void SetState(uint32_t state);
    bool IsStreaming() const { return m_Streaming.load(); }
    // Continuous sending without the enabling write, to master.
    void StartStreaming(uint8_t master);
    // Streaming stops by itself after this many telegrams (0: never).
    void SetStreamLimit(uint64_t telegrams);
    // ms from the end of each acknowledged telegram's write to its E5h.
    std::vector<double> AcknowledgeLatencies() const;
    uint64_t TelegramsStreamed() const { return m_Streamed.load(); }
    // One past the number of the last measure block answered or streamed:
    // the sensor's own count of its blocks, which no counter width wraps.
    uint64_t BlocksMeasured() const;
    uint64_t AcknowledgementsReceived() const { return m_Acks.load(); }

    // The rate the driver set on its end of the line (0 when unknown).
    int DriverLineRate() const;
    // Code memory behind block F0h: reads of F0h answer its 4-byte start
    // address, then the bytes from that address on, and move the address
    // past the code bytes answered. A write of F8h from offset 0 (4-byte
    // address, little endian, then code) burns the code there; bytes never
    // burnt read as CodeByte (a).
    static uint8_t CodeByte(uint32_t address);
    std::vector<uint8_t> Code(uint32_t address, size_t length) const;
    void SetCode(uint32_t address, const std::vector<uint8_t>& bytes);

    // A new pty pair and the device thread. False: no pty.
    bool Start();
    // The device vanishes: its end of the link closes at once.
    void Kill();
    bool IsRunning() const { return m_Running.load(); }
    std::string PortPath() const;

    std::vector<Request> Requests() const;
    void ClearRequests();
    // Requests of one service.
    std::vector<Request> RequestsOf(Service service) const;

    // The measure block (data of a Data_Exch answer) for block number
    // `blockNumber` (frames numbered from firstFrame): an explicit block
    // 0x80 of the map, else one built from the active value configuration.
    std::vector<uint8_t> MeasureBlock(uint64_t blockNumber) const;

    // Without a line (not started): the telegrams the sensor answers the
    // request bytes with, at once and unpaced; for fuzzing the driver's
    // readers in one process.
    std::vector<uint8_t> Exchange(const std::vector<uint8_t>& request);

private:
    struct Rounded {
        int offset;
        std::vector<uint8_t> bytes;
    };
    struct Selected {
        int offset;
        uint8_t value;
        int target;
        std::vector<uint8_t> bytes;
    };
    typedef std::pair<uint8_t, uint8_t> Key;
    // A list of signal numbers in a parameter block that selects what the
    // sensor measures: value configuration valueConf holds, in the list's
    // order, the entry of every signal listed (0 and unknown numbers none).
    struct SignalList {
        Key block{0, 0};
        int offset = 0;
        int count = 0;
        uint8_t valueConf = 0x70;
        std::map<int, std::vector<uint8_t>> entries;
    };

    void Run();
    void Wake();
    // Parses and answers what arrived; returns bytes consumed.
    size_t HandleInput(const std::vector<uint8_t>& in);
    void HandleRequest(Request request, uint8_t fcByte);
    // The first matching fault (a stall, or any other kind), counted off;
    // false when none.
    bool TakeFault(Service service, int block, bool stall, Fault& fault);
    void Send(std::vector<uint8_t> telegram);
    bool DriverRateMatches();
    std::vector<uint8_t> MeasureBlockLocked(uint64_t blockNumber) const;
    void StreamDue();
    void StoreWrite(uint8_t index, uint8_t page, int offset, const std::vector<uint8_t>& data);
    void SelectSignalsLocked();
    // ms one measure block takes to measure (0: unknown).
    double BlockPeriodMsLocked() const;
    // The number of the next polled block and when its frames are measured.
    uint64_t NextPolledBlockLocked(double now, double& dueMs);
    void AfterWrite(uint8_t index, uint8_t page, int offset, const std::vector<uint8_t>& data, uint8_t master);

    PtyPair m_Pty;
    std::thread m_Thread;
    int m_WakeFd = -1;
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_Streaming{false};
    std::atomic<uint64_t> m_Streamed{0};
    std::atomic<uint64_t> m_Acks{0};

    mutable std::mutex m_Lock;
    std::map<Key, std::vector<uint8_t>> m_Blocks;
    std::map<Key, std::vector<Rounded>> m_Rounded;
    std::map<Key, std::vector<Selected>> m_Selected;
    bool m_HasSignalList = false;
    SignalList m_SignalList;
    std::map<uint32_t, uint8_t> m_Code;
    std::vector<uint8_t> m_Ident{'Z', 'K', 'b', 'u', 's', ' ', 's', 'i', 'm'};
    std::vector<Fault> m_Faults;
    std::vector<Request> m_Requests;
    std::string m_PortPath;
    uint8_t m_Address = 126;
    int m_StatusSource = -1;
    // An address set by Set_RS485Address, taken at the next reset.
    int m_PendingAddress = -1;
    int m_LineRate = 115200;
    int m_PendingLineRate = -1;
    BaudrateSwitch m_BaudrateSwitch = BaudrateSwitch::OnReset;
    bool m_Paced = true;
    // When polled block 0 was measured (-1: not polled since the start).
    double m_PaceEpochMs = -1.0;
    // Streaming state (device thread, settings under m_Lock).
    double m_StreamPeriodMs = -1.0;
    int m_StrayEvery = 0;
    int m_BusyEvery = 0;
    int m_DamagedEvery = 0;
    std::map<int, uint64_t> m_MeasureValues;
    struct Wave {
        int64_t low;
        int64_t high;
        int64_t step;
    };
    std::map<int, Wave> m_MeasureWaves;
    uint32_t m_State = 0;
    uint8_t m_StreamMaster = 1;
    bool m_AwaitingAck = false;
    // Where Send puts the telegrams during Exchange.
    std::vector<uint8_t>* m_Captured = nullptr;
    uint64_t m_BlocksMade = 0;
    double m_NextStreamMs = 0.0;
    uint64_t m_StreamLimit = 0;
    double m_LastStreamedMs = 0.0;
    std::vector<double> m_AckLatencies;
};

}  // namespace NivoraSim
