// A bus sensor's measure blocks, streamed or polled, with blocks the caller
// never gets: the device measured them while nobody fetched (a missing or
// late poll, past a wrap of its packet counter too), a disturbed line
// damaged them, noise came between them. The sensor is opened on the tests'
// fake interface with the bus simulator's block map answering in this
// process; the blocks are the simulator's own, numbered as it measures them.
// Every value that reaches the caller must be the device's, in order, and
// the values the -26 texts name lost must be exactly those that never came
// out between the first and the last block the driver got.
//   byte 0: bits 0-1 the block map (0: an 8-bit counter and 2 frames a
//   block; 1-3: the inclination and gap controllers, a 16-bit counter and 4
//   frames), bit 2 polled (Get_Measure) instead of streamed, bit 3 a
//   triggered sensor (its rate tells nothing of the frames in a gap), bit 4
//   logging on, bit 5 each streamed telegram acknowledged (the first map's
//   sensor asks for it always)
// then records, each opened by its kind byte (low 3 bits):
//   0 n      (n & 15) + 1 blocks sent (or polled)
//   1 n      n + 1 blocks measured that nobody fetched
//   2 n      a block damaged on the line (n & 1: its checksum, else its end
//            byte)
//   3 n      the caller takes up to 4 * (n + 1) frames
//   4        DataAvail; kind bit 3: GetError instead
//   5 n      streamed: noise in front of the next block (n & 1: a busy
//            telegram, else a stray byte)
//   6 n      streamed: the next block in pieces of (n & 15) + 1 bytes
//   7 c m    streamed: command c, which ends the stream, with (m & 3) blocks
//            of the stream in front of its answer; the stream is started
//            again behind it
// A streamed block arrives at the time the device measured it (its frames
// at the sensor's rate), so that the driver can tell the frames of a gap
// longer than its counter's range from the time; a polled one at the time of
// the poll, so a free-running sensor is polled only on a 16-bit counter,
// whose range no input's gap comes near.
#include "Base/XJExactTime.h"
#include "Core/ZKSensor.h"
#include "FuzzCursor.h"
#include "FuzzLogSink.h"
#include "FuzzLossCount.h"
#include "Support/FakeHWInterface.h"
#include "ZKbusBlockImages.h"
#include "ZKbusSensorSim.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

namespace img = NivoraSim::ZKbusImages;
using fuzzsupport::Cursor;
using NivoraSim::ZKbusSensorSim;

void Fail(const char* what, const std::string& detail = std::string())
{
    std::fprintf(stderr, "%s %s\n", what, detail.c_str());
    std::abort();
}

// Commands that end the stream and change none of its settings.
const char* const kCommands[] = {"FDL_Status", "Get_Samplerate", "Get_SensorInfo", "Get_ControllerInfo"};

std::vector<img::MapBlock> Map(int which)
{
    switch (which & 3) {
    case 0:
        return img::MeasuringSensor();
    case 1:
        return img::OAL3564Sensor();
    case 2:
        return img::OAL3368Sensor();
    default:
        return img::GJP5xxxSensor();
    }
}

uint8_t Checksum(const std::string& t, size_t from, size_t count)
{
    uint8_t sum = 0;
    for (size_t i = from; i < from + count; ++i) {
        sum = uint8_t(sum + uint8_t(t[i]));
    }
    return sum;
}

// An SD2 telegram with function code 08h, as the sensor sends a measure block.
std::string DataTelegram(uint8_t to, uint8_t from, const std::vector<uint8_t>& data)
{
    std::string t{char(0x68), char(data.size() + 3), char(data.size() + 3), char(0x68), char(to), char(from),
                  char(0x08)};
    t.append(data.begin(), data.end());
    t += char(Checksum(t, 4, data.size() + 3));
    t += char(0x16);
    return t;
}

// What the driver must make of the device's frames.
struct Layout {
    int framesPerBlock = 0;
    // Value formats of the entries, in frame order.
    std::vector<uint8_t> formats;
    bool state = false;
    uint32_t counterMask = 0;
    // ms a frame takes at the sensor's rate.
    double frameMs = 1.0;
};

Layout LayoutOf(const std::map<std::pair<uint8_t, uint8_t>, std::vector<uint8_t>>& blocks)
{
    Layout layout;
    const std::vector<uint8_t>& vc = blocks.at({0x70, 1});
    layout.state = vc[1] != 0;
    layout.counterMask = vc[2] == 1 ? 0xFFu : vc[2] == 2 ? 0xFFFFu : vc[2] == 4 ? 0xFFFFFFFFu : 0u;
    layout.framesPerBlock = vc[6];
    for (size_t i = 0; i < vc[5] && 8 + 12 * i + 1 < vc.size(); ++i) {
        layout.formats.push_back(vc[8 + 12 * i + 1]);
    }
    const std::vector<uint8_t>& live = blocks.at({0x60, 1});
    const uint32_t us = uint32_t(live[16] | live[17] << 8 | live[18] << 16 | uint32_t(live[19]) << 24);
    const uint16_t precision = live.size() >= 22 ? uint16_t(live[20] | live[21] << 8) : 0;
    layout.frameMs = (double(us) + double(precision) / 65536.0) / 1000.0;
    return layout;
}

// Value i of frame f as the ring buffer gives it; false: not checked (a
// floating-point or 64-bit entry).
bool Expected(const Layout& layout, uint64_t f, size_t i, int32_t& value)
{
    if (i < layout.formats.size()) {
        const uint64_t raw = f + 1000 * i;
        switch (layout.formats[i]) {
        case 0:
        case 11:
            value = int32_t(uint8_t(raw));
            return true;
        case 1:
        case 10:
            value = int32_t(int8_t(uint8_t(raw)));
            return true;
        case 2:
            value = int32_t(uint16_t(raw));
            return true;
        case 3:
            value = int32_t(int16_t(uint16_t(raw)));
            return true;
        case 4:
        case 5:
            value = int32_t(uint32_t(raw));
            return true;
        default:
            return false;
        }
    }
    i -= layout.formats.size();
    if (layout.state && i == 0) {
        value = 0;
        return true;
    }
    value = int32_t(uint32_t(f) & layout.counterMask);
    return layout.counterMask != 0;
}

// A stretch of the device's frames the driver counts from one block: from
// an open or a start of the stream to the next.
struct Epoch {
    uint64_t from = 0;
    // Frames of the epoch the caller got, the first and the last of them.
    uint64_t taken = 0;
    int64_t first = -1;
    int64_t last = -1;
};

struct Device {
    ZKbusSensorSim sim;
    Layout layout;
    bool polled = false;
    // The next block the device measures.
    uint64_t next = 0;
    // Frames measured since the last block sent whole, and the limit a
    // triggered sensor's counter tells.
    uint64_t gap = 0;
    uint64_t gapLimit = 0;
    bool afterDamage = false;
    // Blocks the driver must hand on (not just behind a damaged one, where
    // its search for the next telegram may take a false start), and those
    // it may; the first frame numbers.
    std::map<uint64_t, bool> sent;
    // Virtual receive times: well ahead of the clock, so that a block the
    // driver stamps itself (in front of a command's answer) never seems
    // late.
    double base = 0.0;
    uint8_t master = 1;
    uint8_t own = 126;
    // Polled: what the next Data_Exch answer is.
    int pollDamage = -1;
    // The function block was written: continuous sending started.
    bool started = false;

    uint64_t FirstFrame(uint64_t block) const { return block * uint64_t(layout.framesPerBlock); }
    double TimeOf(uint64_t block) const { return base + double(FirstFrame(block + 1)) * layout.frameMs; }

    std::string Block(uint64_t number, int damage)
    {
        std::string t = DataTelegram(master, own, sim.MeasureBlock(number));
        if (damage == 1) {
            t[t.size() - 2] = char(uint8_t(t[t.size() - 2]) + 1);
        } else if (damage == 0) {
            t.back() = char(0x00);
        }
        return t;
    }

    // The next block as the device sends it; damage < 0: whole.
    std::string Next(int damage)
    {
        const uint64_t number = next++;
        if (damage >= 0) {
            gap += uint64_t(layout.framesPerBlock);
            afterDamage = true;
        } else {
            sent[FirstFrame(number)] = !afterDamage;
            gap = 0;
            afterDamage = false;
        }
        return Block(number, damage);
    }

    // A gap a triggered sensor's counter can tell: less than half its range,
    // with room for a block the driver's search loses behind a damaged one.
    bool Fits(uint64_t frames) const { return gapLimit == 0 || gap + frames <= gapLimit; }
};

Device* g_Device = nullptr;

std::string Respond(const std::string& sent)
{
    if (!g_Device || sent.empty()) {
        return std::string();
    }
    Device& d = *g_Device;
    const std::vector<uint8_t> bytes = d.sim.Exchange(std::vector<uint8_t>(sent.begin(), sent.end()));
    const std::vector<ZKbusSensorSim::Request> requests = d.sim.Requests();
    d.sim.ClearRequests();
    for (const ZKbusSensorSim::Request& r : requests) {
        const bool write =
            r.service == ZKbusSensorSim::Service::Write || r.service == ZKbusSensorSim::Service::WritePage;
        d.started = d.started || (write && r.block == 0xB0);
    }
    if (!requests.empty() && requests.back().source >= 0) {
        d.master = uint8_t(requests.back().source & 0x7F);
        d.own = d.sim.Address();
    }
    if (d.polled && !requests.empty() && requests.back().service == ZKbusSensorSim::Service::DataExch) {
        const int damage = d.pollDamage;
        d.pollDamage = -1;
        return d.Next(damage);
    }
    return std::string(bytes.begin(), bytes.end());
}

struct Run {
    ZKSensor& sensor;
    Device& device;
    int vpf;
    int ringValues;
    std::vector<Epoch> epochs;
    int64_t named = 0;

    void Told(ERR_CODE code)
    {
        if (code == 0) {
            return;
        }
        XJStringA text;
        const int32 held = sensor.GetError(text);
        if (code == ERR_WARNING || held == ERR_WARNING) {
            named += fuzzsupport::NamedLostValues(std::string(text.c_str(), size_t(text.GetLength())));
        }
    }

    Epoch& EpochOf(uint64_t frame)
    {
        for (size_t i = epochs.size(); i-- > 0;) {
            if (frame >= epochs[i].from) {
                return epochs[i];
            }
        }
        Fail("a frame from before the input");
        return epochs.front();
    }

    void Check(const int32* raw, int32 read)
    {
        if (read % vpf != 0) {
            Fail("a transfer ended inside a frame");
        }
        for (int32 at = 0; at < read; at += vpf) {
            const uint64_t frame = uint64_t(uint32_t(raw[at]));
            const uint64_t block = frame - frame % uint64_t(device.layout.framesPerBlock);
            if (frame >= device.FirstFrame(device.next) || !device.sent.count(block)) {
                Fail("a frame the device never sent whole", std::to_string(frame));
            }
            Epoch& epoch = EpochOf(frame);
            if (epoch.last >= 0 && int64_t(frame) <= epoch.last) {
                Fail("a frame again or out of order", std::to_string(frame));
            }
            for (int i = 0; i < ringValues; ++i) {
                int32_t value = 0;
                if (Expected(device.layout, frame, size_t(i), value) && raw[at + i] != value) {
                    Fail("a value changed on the way", "frame " + std::to_string(frame) + " value " +
                                                           std::to_string(i) + ": " + std::to_string(raw[at + i]) +
                                                           ", sent " + std::to_string(value));
                }
            }
            epoch.first = epoch.first < 0 ? int64_t(frame) : epoch.first;
            epoch.last = int64_t(frame);
            ++epoch.taken;
        }
    }

    int32 Take(int32 frames)
    {
        const int32 capacity = frames * vpf;
        std::vector<int32> raw(size_t(capacity) + 8);
        std::vector<double> scaled(raw.size());
        int32 read = 0;
        double stamp = 0.0;
        const ERR_CODE code = sensor.TransferData(raw.data(), scaled.data(), capacity, &read, &stamp);
        if (read < 0 || read > capacity) {
            Fail("TransferData's count is out of range");
        }
        Check(raw.data(), read);
        Told(code);
        return read;
    }

    void Receive(const std::string& bytes, double time, size_t piece = 0)
    {
        HWSensorHooks& hooks = sensor;
        piece = piece == 0 ? bytes.size() : piece;
        for (size_t at = 0; at < bytes.size(); at += piece) {
            const std::string part = bytes.substr(at, piece);
            ErrorMsg err;
            hooks.ExpectsMoreAnswerData(part.data(), part.size());
            hooks.DataReceived(part.data(), part.size(), time, err);
        }
    }

    // Streamed: the next block at its time; polled: a poll.
    void Block(int damage, size_t piece = 0)
    {
        if (device.polled) {
            device.pollDamage = damage;
            ParamExchange poll{XJStringA("Get_Measure")};
            poll.SetParameter("CP_SleepBeforeSensorCommand", 0.0, true);
            poll.SetParameter("CP_MaxSleepTime", 0.0, true);
            Told(sensor.SensorCommand(poll));
            device.pollDamage = -1;
            return;
        }
        const double time = device.TimeOf(device.next);
        Receive(device.Next(damage), time, piece);
    }

    bool Start()
    {
        ParamExchange start{XJStringA("Set_ContinuousMode")};
        start.SetParameter("SP_ContinuousMode", int32_t(1), true);
        // What the data ring holds is the stream's; every frame comes out.
        start.SetParameter("IP_ClearRingBuffer", int32_t(0), true);
        device.started = false;
        const ERR_CODE code = sensor.SensorCommand(start);
        Told(code);
        // Started (a command ended it) or running on: the driver counts
        // afresh only from a start.
        if (device.started) {
            epochs.push_back(Epoch{device.FirstFrame(device.next)});
            device.gap = 0;
            device.afterDamage = false;
        }
        return (code == 0 || code == ERR_WARNING) && !epochs.empty();
    }

    void Command(uint8_t c, uint8_t m)
    {
        // The stream's telegrams in front of the answer are stamped by the
        // driver; only a block right behind the last one whole is sure.
        int inFront = device.gap == 0 ? m & 3 : 0;
        Device& d = device;
        FakeHWInterface::SetResponder([&inFront, &d](const std::string& sent) {
            std::string answer = Respond(sent);
            std::string front;
            for (; !answer.empty() && inFront > 0; --inFront) {
                front += d.Next(-1);
            }
            return front + answer;
        });
        ParamExchange command{XJStringA(kCommands[c % (sizeof kCommands / sizeof kCommands[0])])};
        command.SetParameter("SP_SensorAddress", int32_t(device.own), true);
        command.SetParameter("SP_SensorIndex", int32_t(0), true);
        command.SetParameter("SP_Chan", int32_t(1), true);
        Told(sensor.SensorCommand(command));
        FakeHWInterface::SetResponder(&Respond);
        if (!Start()) {
            Fail("the stream does not start again", sensor.m_SensorErrorMsg.GetText().c_str());
        }
    }
};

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
    static const bool initialized = (LLVMFuzzerInitialize(nullptr, nullptr), true);
    (void)initialized;
    if (size < 1) {
        return 0;
    }
    const int map = data[0] & 3;
    const bool polled = (data[0] & 4) != 0;
    // A poll is stamped when it is answered: on an 8-bit counter, the
    // rate's estimate of a gap would follow this process's pace.
    const bool triggered = (data[0] & 8) != 0 || (polled && map == 0);
    std::map<std::pair<uint8_t, uint8_t>, std::vector<uint8_t>> blocks;
    for (const img::MapBlock& b : Map(map)) {
        blocks[{b.index, b.page}] = b.bytes;
    }
    if (triggered) {
        blocks[{0x60, 1}][2] = 0x02;
    }
    // Continuous sending among the functions (the controllers' maps lack
    // it), acknowledged telegram by telegram with bit 5.
    blocks[{0xB0, 1}][4] |= uint8_t(data[0] & 0x20 ? 0x0C : 0x04);
    Device device;
    device.sim.SetPaced(false);
    for (const auto& b : blocks) {
        device.sim.SetBlock(b.first.first, b.first.second, b.second);
    }
    device.layout = LayoutOf(blocks);
    device.polled = polled;
    device.base = GetSystemTimeMs(true) + 600000.0;
    if (triggered || polled) {
        device.gapLimit = (device.layout.counterMask >> 1) - 2 * uint64_t(device.layout.framesPerBlock);
    }
    g_Device = &device;

    XJLogFileList logs;
    const bool logging = (data[0] & 0x10) != 0;
    if (logging) {
        logs.AddLogFile(fuzzsupport::LogSink());
    }
    ZKSensor* sensor = ZKSensor::CreateSensor(43, &logs);
    ParamExchange open;
    open.SetParameter("IP_Interface", XJStringA("RS232"), true);
    open.SetParameter("IP_Port", XJStringA("fake"), true);
    open.SetParameter("IP_AutomaticMode", int32_t(1), true);
    open.SetParameter("CP_BaseLevelTimeout", 0.0, true);
    if (!sensor || sensor->Open(open) != 0) {
        Fail("the bus sensor does not open", sensor ? sensor->m_SensorErrorMsg.GetText().c_str() : "");
    }
    // The ring buffer keeps the receive times of what the line brought only
    // for a caller that asked for time stamps; a streamed block is stamped
    // when it is taken otherwise.
    ParamExchange stamps{XJStringA("Enable_ReferenceTimestamp")};
    stamps.SetParameter("IP_ReferenceTimestamp", int32_t(1), true);
    if (sensor->SensorCommand(stamps) != 0) {
        Fail("no time stamps", sensor->m_SensorErrorMsg.GetText().c_str());
    }
    // The time stamp comes behind the ring buffer's values; a loss names these.
    Run run{*sensor, device, sensor->ValsPerFrameForTransferData(), sensor->ValsPerFrameForTransferData() - 1, {}, 0};
    if (run.ringValues <= 0) {
        Fail("the bus sensor has no values");
    }
    device.next = 1;
    if (polled) {
        run.epochs.push_back(Epoch{device.FirstFrame(device.next)});
    } else if (!run.Start()) {
        Fail("the stream does not start", sensor->m_SensorErrorMsg.GetText().c_str());
    }
    Cursor in{data, size, 1};
    for (int records = 0; in.More() && records < 32; ++records) {
        const uint8_t kind = in.Byte();
        switch (kind & 7) {
        case 0:
            for (int n = (in.Byte() & 15) + 1; n > 0; --n) {
                run.Block(-1);
            }
            break;
        case 1: {
            const uint64_t skip = uint64_t(in.Byte()) + 1;
            if (device.Fits(skip * uint64_t(device.layout.framesPerBlock))) {
                device.next += skip;
                device.gap += skip * uint64_t(device.layout.framesPerBlock);
            }
            break;
        }
        case 2: {
            const uint8_t n = in.Byte();
            if (device.Fits(uint64_t(device.layout.framesPerBlock))) {
                run.Block(n & 1);
            }
            break;
        }
        case 3:
            run.Take(4 * (1 + in.Byte()));
            break;
        case 4:
            if (kind & 8) {
                XJStringA text;
                if (sensor->GetError(text) == ERR_WARNING) {
                    run.named += fuzzsupport::NamedLostValues(std::string(text.c_str(), size_t(text.GetLength())));
                }
            } else {
                int32 avail = 0;
                run.Told(sensor->DataAvail(avail));
            }
            break;
        case 5: {
            const uint8_t n = in.Byte();
            if (!polled) {
                const std::string noise = n & 1 ? std::string{char(0x10),
                                                              char(device.master),
                                                              char(device.own),
                                                              char(0x0A),
                                                              char(uint8_t(device.master + device.own + 0x0A)),
                                                              char(0x16)}
                                                : std::string(1, char(0x55));
                run.Receive(noise, device.TimeOf(device.next));
            }
            break;
        }
        case 6: {
            const uint8_t n = in.Byte();
            run.Block(-1, size_t(n & 15) + 1);
            break;
        }
        default: {
            const uint8_t c = in.Byte();
            const uint8_t m = in.Byte();
            if (!polled) {
                run.Command(c, m);
            }
            break;
        }
        }
    }
    // Two blocks whole at the end: the last one at least must come out, and
    // with it every loss of the last stretch is known.
    run.Block(-1);
    const uint64_t closing = device.FirstFrame(device.next);
    run.Block(-1);
    for (int i = 0; i < 64 && run.Take(4096) > 0; ++i) {
    }
    int32 avail = 0;
    run.Told(sensor->DataAvail(avail));
    run.Take(4096);
    if (run.vpf != sensor->ValsPerFrameForTransferData()) {
        Fail("the frame layout changed");
    }
    const Epoch& lastEpoch = run.epochs.back();
    if (lastEpoch.last < int64_t(closing + uint64_t(device.layout.framesPerBlock) - 1)) {
        Fail("the last block never came out", std::to_string(lastEpoch.last));
    }
    for (const auto& block : device.sent) {
        // Sent whole and not behind a damaged one: the driver has it.
        if (block.second && block.first >= run.epochs.front().from) {
            const Epoch& epoch = run.EpochOf(block.first);
            if (epoch.first < 0 || int64_t(block.first) < epoch.first || int64_t(block.first) > epoch.last) {
                Fail("a block sent whole never came out", std::to_string(block.first));
            }
        }
    }
    int64_t missing = 0;
    for (const Epoch& epoch : run.epochs) {
        if (epoch.first >= 0) {
            missing += (epoch.last - epoch.first + 1 - int64_t(epoch.taken)) * run.ringValues;
        }
    }
    if (missing != run.named) {
        Fail(missing > run.named ? "values lost untold" : "more values named lost than were",
             std::to_string(missing) + " values missing, " + std::to_string(run.named) + " named");
    }
    CloseAndDeleteSensor(sensor);
    if (logging) {
        logs.RemoveLogFile(fuzzsupport::LogSink());
    }
    g_Device = nullptr;
    return 0;
}
