// The families whose answers come on the link that carries their stream,
// each opened once on the tests' fake interface, its model script
// answering: the device streams numbered frames while commands are
// answered, frames in front of an answer and behind it, in bursts a small
// ring buffer cannot hold. Every value that reaches the caller must be the
// device's, in the order sent, and the values the -26 texts name lost must
// be exactly those that never came.
//   byte 0: bits 0-3 the family (modulo the table), bit 4 a ring buffer of
//   4 KiB (else the default), bit 7 logging on
// then records, each opened by its kind byte (low 3 bits):
//   0 n      (n & 63) + 1 frames
//   1 n      (n + 1) * 64 frames in one write
//   2 n      the caller takes up to 4 * (n + 1) frames
//   3 c m    command c of the family's list; its answer has (m & 15) frames
//            in front and (m >> 5) behind it; m bit 4: no ring-buffer clear
//            before it
//   4        DataAvail
//   5        Poll
//   6        GetError
//   7 n      (n & 15) + 1 frames, written in pieces of (n >> 4) + 1 bytes
// A new family is a row of the table: its type, interface, script changes,
// the commands that start its stream, those the input picks from, where its
// reader looks for an answer's head, and how a frame's values give its
// number.
#include "Core/ZKSensor.h"
#include "FuzzCursor.h"
#include "FuzzLogSink.h"
#include "FuzzLossCount.h"
#include "FuzzSimDevice.h"
#include "Support/FakeHWInterface.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using fuzzsupport::Cursor;
using fuzzsupport::SimDevice;

void Fail(const char* what, const std::string& detail = std::string())
{
    std::fprintf(stderr, "%s %s\n", what, detail.c_str());
    std::abort();
}

struct Family {
    const char* name;
    int32 type;
    const char* interfaceName;
    // Script entries (directive, key, rest) of the ASCII simulator, or
    // directives of the byte-frame one, before the open.
    std::vector<std::vector<std::string>> entries;
    // Commands after the open that start the stream.
    std::vector<const char*> start;
    // Commands the input picks from ("name" or "name PARAM=number"): none
    // changes the outputs.
    std::vector<const char*> commands;
    // The part of an answer its reader looks for (offset, length): frames
    // in front that hold it would be taken for the answer, which no reader
    // can tell; 0 length: frames cannot hold it.
    size_t headAt;
    size_t headLength;
    // The numbers repeat after modulus frames.
    uint64_t modulus;
    // Value i of frame number n as the device sends it.
    std::function<uint32_t(uint64_t n, int i)> value;
    // The value of a frame that carries its number (modulo modulus).
    int numberIndex;
    std::function<uint64_t(uint32_t raw)> number;
};

uint32_t Running(uint64_t n, size_t slot)
{
    return uint32_t((n + 7 * slot) % 60000 + 1);
}

const std::vector<Family>& Families()
{
    static const std::vector<Family> families = {
        // The ASCII command set: the stream's frames before the prompt of an
        // answer, trimmed off in front of its echo.
        {"PRX4986",
         42,
         "RS232",
         {{"answer", "OUT_RS422", "DIST1 COUNTER"}},
         {},
         {"Get_Info", "Get_Echo", "Get_LaserPower"},
         0,
         0,
         0x40000,
         [](uint64_t n, int i) { return i == 0 ? uint32_t(n & 0x3FFFF) : Running(n, size_t(i)); },
         0,
         [](uint32_t raw) { return uint64_t(raw); }},
        // The dollar controllers: the wait for "$" and the keyword.
        {"KH0466",
         16,
         "TCP/IP",
         {},
         {},
         {"Get_Version", "Get_Status"},
         0,
         4,
         0x10000,
         [](uint64_t n, int i) { return uint32_t(((n & 0xFFFF) << 3) | uint64_t(i & 7)); },
         0,
         [](uint32_t raw) { return uint64_t(raw >> 3); }},
        {"KH1466",
         28,
         "TCP/IP",
         {},
         {},
         {"Get_Status", "Get_Settings"},
         0,
         4,
         0x40000,
         [](uint64_t n, int) { return uint32_t(n & 0x3FFFF); },
         0,
         [](uint32_t raw) { return uint64_t(raw); }},
        // The QNV controllers: the wait for the keyword behind "$".
        {"QNV8966",
         6,
         "RS232",
         {},
         {"Get_OutputData", "Continue"},
         {"Get_Version", "Get_Status"},
         1,
         3,
         0x8000,
         [](uint64_t n, int i) { return uint32_t((n + uint64_t(3 * i)) & 0x7FFF); },
         0,
         [](uint32_t raw) { return uint64_t(raw); }},
        // The Optarin module: the wait for "PRK", the lines of other kinds
        // before a temperature, the bytes before an ACK.
        {"PRK446x_443x",
         19,
         "RS232",
         {},
         {},
         {"Get_Version", "Get_Temperature", "Get_ErrorStatus", "Set_Offset SP_Offset=7"},
         0,
         0,
         96000,
         [](uint64_t n, int) { return uint32_t(n % 96000); },
         0,
         [](uint32_t raw) { return uint64_t(raw); }},
        // The byte-frame family: the wait for "PRX".
        {"PRX4168",
         24,
         "RS232",
         {{"count 0 8000"}},
         {},
         {"Get_Info", "Get_Settings"},
         0,
         0,
         8000,
         [](uint64_t n, int) { return uint32_t(n % 8000); },
         0,
         [](uint32_t raw) { return uint64_t(raw); }},
        // Its short frames: the waits for "QX" and "---4".
        {"PRX4968",
         23,
         "RS232",
         {{"count 0 8000"}},
         {"Set_CIMode_4968 CP_SleepBeforeSensorAnswer=0.0", "Get_Settings"},
         {"Get_Info_CompMode4964", "Get_CIMode", "Get_Info"},
         0,
         0,
         8000,
         [](uint64_t n, int) { return uint32_t(n % 8000); },
         0,
         [](uint32_t raw) { return uint64_t(raw); }},
        // The framed-binary micrometers: the wait for "TBV4" or "HeEO", the
        // stream's frames in front told as the command's.
        {"TBV8366",
         8,
         "RS232",
         {{"count 0 8000"}},
         {"Dat_Out_On"},
         {"Get_Info", "Read_OptionData", "Read_MeasProgData", "Read_MinMax"},
         0,
         0,
         8000,
         [](uint64_t n, int i) { return i == 0 ? uint32_t(n % 8000) : 0u; },
         0,
         [](uint32_t raw) { return uint64_t(raw); }},
    };
    return families;
}

// The device of the sensor being driven, and what it sends with its next
// answer (the frames are made when the answer is, on the sensor's thread).
struct Device {
    const Family* family = nullptr;
    SimDevice sim;
    // Frames made so far; frame n is the n-th the device sent.
    uint64_t next = 0;
    uint64_t limit = 0;
    int inFront = 0;
    int behind = 0;
    // The link the answers go to; set when the bytes still unread there
    // hold an answer's head, which its reader takes for the answer.
    HWInterface* link = nullptr;
    bool ambiguous = false;

    std::string Frames(int count)
    {
        std::string bytes;
        // Within an input fewer frames than the numbers repeat after, so
        // that a gap tells which frames it lacks.
        count = int(std::min<uint64_t>(uint64_t(std::max(count, 0)), limit > next ? limit - next : 0));
        if (count <= 0) {
            return bytes;
        }
        if (sim.ascii) {
            bytes = sim.ascii->StreamBytes(next, count);
        } else {
            bytes = sim.prx->StreamFrames(count);
        }
        next += uint64_t(count);
        return bytes;
    }

    // The answer with the frames in front and behind it; fewer in front
    // where they would hold its head (the device sends those later).
    std::string Answer(const std::string& sent)
    {
        const std::string answer = fuzzsupport::SimAnswer(sim, sent);
        if (answer.empty()) {
            return answer;
        }
        int front = inFront;
        inFront = 0;
        const std::string head = family->headLength > 0 && answer.size() >= family->headAt + family->headLength
                                     ? answer.substr(family->headAt, family->headLength)
                                     : std::string();
        // The ASCII simulator makes any frame again; the byte-frame one's
        // frames cannot hold a head (headLength 0).
        while (front > 0 && !head.empty() && sim.ascii) {
            const std::string probe = sim.ascii->StreamBytes(next, front);
            if ((probe + answer).find(head) == probe.size() + family->headAt) {
                break;
            }
            --front;
        }
        const std::string frontBytes = Frames(front);
        if (!head.empty() && (frontBytes + answer).find(head) != frontBytes.size() + family->headAt) {
            Fail("frames in front hold the answer's head", family->name);
        }
        if (!head.empty() && link) {
            std::string unread(size_t(std::max(link->m_RingBuffer.BufferFilled(), 0)), '\0');
            int32 copied = 0;
            link->m_RingBuffer.Peek(&unread[0], 0, int32(unread.size()), &copied);
            unread.resize(size_t(std::max(copied, 0)));
            // A head that begins there, one cut by their end included.
            ambiguous = ambiguous || (unread + frontBytes + answer).find(head) < unread.size();
        }
        std::string all = frontBytes + answer;
        all += Frames(behind);
        behind = 0;
        return all;
    }
};

Device* g_Device = nullptr;

std::string Respond(const std::string& sent)
{
    return sent.empty() || !g_Device ? std::string() : g_Device->Answer(sent);
}

// "NAME=number": a whole number as int32, another as double.
void SetNumber(ParamExchange& p, const std::string& item)
{
    const size_t equals = item.find('=');
    const std::string name = item.substr(0, equals);
    const std::string number = equals == std::string::npos ? std::string() : item.substr(equals + 1);
    if (number.find('.') != std::string::npos) {
        p.SetParameter(name.c_str(), std::atof(number.c_str()), true);
    } else {
        p.SetParameter(name.c_str(), int32_t(std::atoi(number.c_str())), true);
    }
}

// A command of a family's list.
ParamExchange CommandOf(const std::string& line)
{
    const size_t blank = line.find(' ');
    ParamExchange p{XJStringA(line.substr(0, blank).c_str())};
    if (blank != std::string::npos) {
        SetNumber(p, line.substr(blank + 1));
    }
    return p;
}

struct Kept {
    Device device;
    XJLogFileList logs;
    ZKSensor* sensor = nullptr;
    bool tried = false;
    // The number of the last frame the caller got.
    int64_t last = -1;
};

struct Run {
    Kept& kept;
    ZKSensor& sensor;
    Device& device;
    const Family& family;
    int vpf;
    // The device's first frame of this input.
    uint64_t first;
    uint64_t framesTaken = 0;
    int64_t namedLost = 0;

    void Took(ERR_CODE code)
    {
        if (code == 0) {
            return;
        }
        XJStringA text;
        const int32 held = sensor.GetError(text);
        if (code == ERR_WARNING || held == ERR_WARNING) {
            namedLost += fuzzsupport::NamedLostValues(std::string(text.c_str(), size_t(text.GetLength())));
        }
    }

    void Check(const int32* raw, int32 read)
    {
        if (read % vpf != 0) {
            Fail("a transfer ended inside a frame", family.name);
        }
        for (int32 at = 0; at + vpf <= read; at += vpf) {
            // The first frame after the last one taken that carries this number.
            const uint64_t mod = family.number(uint32_t(raw[at + family.numberIndex])) % family.modulus;
            // Every frame of earlier inputs was taken or named lost.
            const uint64_t from = std::max(uint64_t(kept.last + 1), first);
            const uint64_t frame = from + (mod + family.modulus - from % family.modulus) % family.modulus;
            if (frame >= device.next) {
                Fail("a frame the device did not send next", std::string(family.name) + " " + std::to_string(mod));
            }
            for (int i = 0; i < vpf; ++i) {
                if (uint32_t(raw[at + i]) != family.value(frame, i)) {
                    Fail("a value changed on the way",
                         std::string(family.name) + " frame " + std::to_string(frame) + " value " + std::to_string(i));
                }
            }
            kept.last = int64_t(frame);
            ++framesTaken;
        }
    }

    // Returns the values read.
    int32 Take(int32 frames)
    {
        const int32 capacity = frames * vpf;
        std::vector<int32> raw(size_t(capacity) + 8);
        std::vector<double> scaled(raw.size());
        int32 read = 0;
        double stamp = 0.0;
        const ERR_CODE code = sensor.TransferData(raw.data(), scaled.data(), capacity, &read, &stamp);
        if (read < 0 || read > capacity) {
            Fail("TransferData's count is out of range", family.name);
        }
        Check(raw.data(), read);
        Took(code);
        return read;
    }

    void Inject(const std::string& bytes, size_t piece = 0)
    {
        auto* link = dynamic_cast<FakeHWInterface*>(sensor.DataHWDev());
        if (!link) {
            return;
        }
        if (piece == 0) {
            link->Inject(bytes);
            return;
        }
        for (size_t at = 0; at < bytes.size(); at += piece) {
            link->Inject(bytes.substr(at, piece));
        }
    }

    void Command(const char* name, uint8_t m)
    {
        device.inFront = m & 15;
        device.behind = m >> 5;
        ParamExchange p = CommandOf(name);
        if (m & 0x10) {
            p.SetParameter("IP_ClearRingBuffer", int32_t(0), true);
        }
        Took(sensor.SensorCommand(p));
        // Not answered: the frames were never made.
        device.inFront = 0;
        device.behind = 0;
    }
};

ZKSensor* OpenFamily(const Family& family, Kept& kept, bool smallRing)
{
    const bool network = std::string(family.interfaceName) == "TCP/IP";
    if (!fuzzsupport::LoadSimDevice(family.type, network, kept.device.sim)) {
        return nullptr;
    }
    kept.device.family = &family;
    for (const auto& e : family.entries) {
        if (kept.device.sim.ascii && e.size() == 3) {
            kept.device.sim.ascii->SetEntry(e[0], e[1], e[2]);
        } else if (kept.device.sim.prx && e.size() == 1) {
            kept.device.sim.prx->AddDirective(e[0]);
        }
    }
    ZKSensor* sensor = ZKSensor::CreateSensor(family.type, &kept.logs);
    if (!sensor) {
        return nullptr;
    }
    ParamExchange p = fuzzsupport::FakeOpenParameters(family.interfaceName);
    p.SetParameter("IP_AutomaticMode", int32_t(1), true);
    p.SetParameter("CP_BaseLevelTimeout", 0.0, true);
    if (smallRing) {
        p.SetParameter("IP_RingBufferSize", int32_t(4096), true);
    }
    g_Device = &kept.device;
    bool opened = sensor->Open(p) == 0;
    for (const char* command : family.start) {
        ParamExchange c = CommandOf(command);
        opened = opened && sensor->SensorCommand(c) == 0;
    }
    g_Device = nullptr;
    // The stream runs: frames came and were taken before the input begins.
    kept.device.limit = 4;
    if (auto* link = dynamic_cast<FakeHWInterface*>(sensor->DataHWDev())) {
        link->Inject(kept.device.Frames(4));
        std::vector<int32> raw(4096);
        std::vector<double> scaled(raw.size());
        int32 read = 0;
        double stamp = 0.0;
        for (int i = 0; i < 4; ++i) {
            sensor->TransferData(raw.data(), scaled.data(), int32(raw.size()), &read, &stamp);
            sensor->m_SensorErrorMsg.Clear();
            if (read > 0) {
                const int32 vpf = sensor->ValsPerFrameForTransferData();
                kept.last = vpf > 0 ? int64_t(kept.device.next) - 1 : -1;
            }
        }
    }
    if (!opened || sensor->ValsPerFrameForTransferData() <= 0 || sensor->CmdHWDev() != sensor->DataHWDev() ||
        !sensor->CheckDataOn()) {
        std::fprintf(stderr, "%s does not stream on its command link: %s\n", family.name,
                     sensor->m_SensorErrorMsg.GetText().c_str());
        CloseAndDeleteSensor(sensor);
        return nullptr;
    }
    return sensor;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (int32 kind = 1; kind < 16; ++kind) {
        ZKSensor::SetHWInterfaceMaker(kind, &FakeHWInterface::Make);
    }
    FakeHWInterface::SetResponder(&Respond);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    static bool initialised = (LLVMFuzzerInitialize(nullptr, nullptr), true);
    (void)initialised;
    const std::vector<Family>& families = Families();
    const size_t row = (data[0] & 15) % families.size();
    const bool smallRing = (data[0] & 0x10) != 0;
    // Kept to the end of the process, as the driver's sensor list is.
    static std::vector<Kept>* kept = new std::vector<Kept>(families.size() * 2);
    Kept& k = (*kept)[row * 2 + (smallRing ? 1 : 0)];
    if (!k.tried) {
        k.tried = true;
        k.sensor = OpenFamily(families[row], k, smallRing);
    }
    if (!k.sensor) {
        return 0;
    }
    const bool logging = (data[0] & 0x80) != 0;
    if (logging) {
        k.logs.AddLogFile(fuzzsupport::LogSink());
    }
    g_Device = &k.device;
    k.device.link = k.sensor->CmdHWDev();
    k.device.ambiguous = false;
    k.device.limit = k.device.next + families[row].modulus / 2;
    const uint64_t first = k.device.next;
    Run run{k, *k.sensor, k.device, families[row], k.sensor->ValsPerFrameForTransferData(), first};
    Cursor in{data, size, 1};
    for (int records = 0; in.More() && records < 24; ++records) {
        const uint8_t kind = in.Byte();
        switch (kind & 7) {
        case 0:
            run.Inject(k.device.Frames(1 + (in.Byte() & 63)));
            break;
        case 1:
            run.Inject(k.device.Frames((1 + in.Byte()) * 64));
            break;
        case 2:
            run.Take(4 * (1 + in.Byte()));
            break;
        case 3: {
            const uint8_t c = in.Byte();
            const uint8_t m = in.Byte();
            run.Command(families[row].commands[c % families[row].commands.size()], m);
            break;
        }
        case 4: {
            int32 avail = 0;
            run.Took(k.sensor->DataAvail(avail));
            break;
        }
        case 5: {
            std::vector<int32> raw(size_t(run.vpf) * 2);
            std::vector<double> scaled(raw.size());
            run.Took(k.sensor->Poll(raw.data(), scaled.data(), run.vpf));
            break;
        }
        case 6: {
            XJStringA text;
            if (k.sensor->GetError(text) == ERR_WARNING) {
                run.namedLost += fuzzsupport::NamedLostValues(std::string(text.c_str(), size_t(text.GetLength())));
            }
            break;
        }
        default: {
            const uint8_t n = in.Byte();
            run.Inject(k.device.Frames(1 + (n & 15)), size_t(1 + (n >> 4)));
            break;
        }
        }
    }
    // Everything the device sent is in the ring buffer: taken until none is left.
    for (int i = 0; i < 64 && run.Take(4096) > 0; ++i) {
    }
    int32 avail = 0;
    run.Took(k.sensor->DataAvail(avail));
    run.Take(4096);
    g_Device = nullptr;
    if (logging) {
        k.logs.RemoveLogFile(fuzzsupport::LogSink());
    }
    if (run.vpf != k.sensor->ValsPerFrameForTransferData()) {
        Fail("the frame layout changed", families[row].name);
    }
    const int64_t missing = int64_t(k.device.next - first - run.framesTaken) * run.vpf;
    // Unread frames held an answer's head: what the reader took for its
    // answer no count can know.
    if (!k.device.ambiguous && missing != run.namedLost) {
        Fail(missing > run.namedLost ? "values lost untold" : "more values named lost than were",
             std::string(families[row].name) + ": " + std::to_string(k.device.next - first) + " frames sent, " +
                 std::to_string(run.framesTaken) + " taken, " + std::to_string(missing) + " values missing, " +
                 std::to_string(run.namedLost) + " named");
    }
    return 0;
}
