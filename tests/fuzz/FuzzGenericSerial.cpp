// The generic sensor opened on a pty, the input playing the device: frames
// of the 3-byte value format written in bursts into a small ring buffer
// that a slow caller lets overflow, stray bytes, Cmd_Generic exchanges and
// the device vanishing. Byte 0:
//   bits 0-1: values per frame (1 to 4)
//   bits 2-3: IP_RingBufferSize, 512 << n
//   bit 4:    logging on
// then records, each opened by its kind byte (low 3 bits):
//   0 n        n + 1 frames, the device's next ones
//   1 n        (n + 1) * 32 frames in one write: more than a small ring holds
//   2 n b[n]   stray bytes (the values are no longer checked)
//   3 n        the caller takes up to 4 * (n + 1) values
//   4 n b[n] m c[m]  Cmd_Generic with b as the command; the device answers c
//              (kind bit 3: the answer ends at LF, else at the time-out; bit
//              4: no data call first, so that an overflow meets the clear)
//   5          DataAvail and Poll
//   6 n        Use_Defaults with n % 5 values per frame (no check after it)
//   7          the device vanishes (its end of the pty closes)
// Every value that reaches the caller must be the device's, in the order
// sent, and the values named lost by -26 texts ("complete: N values") must
// be exactly those missing at the end, less those whose bytes came whole in
// a command's answer: a value cut by a loss is named once.
#include "Core/ZKSensor.h"
#include "FuzzCursor.h"
#include "FuzzLogSink.h"
#include "FuzzLossCount.h"
#include "GenericSensorSim.h"
#include "PtyPair.h"
#include "Src/Interfaces/HWInterface.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using fuzzsupport::Cursor;
using fuzzsupport::NamedLostValues;
using NivoraSim::GenericSensorSim;
using Clock = std::chrono::steady_clock;

constexpr int kMaxRecords = 24;
constexpr int kMaxCommands = 3;

void Fail(const char* what, const std::string& detail = std::string())
{
    std::fprintf(stderr, "%s %s\n", what, detail.c_str());
    std::abort();
}

struct Run {
    ZKSensor* sensor = nullptr;
    NivoraSim::PtyPair pty;
    int values = 1;
    uint64_t framesSent = 0;
    int64_t valuesTaken = 0;
    int64_t namedLost = 0;
    // Values whose bytes came whole in a command's answer (a value is 3
    // bytes, and a part of one counts as lost).
    int64_t answered = 0;
    // Off once the stream is no longer the device's frames alone.
    bool checked = true;
    bool deviceGone = false;
    int64_t lastFrame = -1;

    // A call's error as the caller reads it (GetError), its named losses
    // counted.
    void Took(ERR_CODE code)
    {
        if (code == 0) {
            return;
        }
        XJStringA text;
        const int32 held = sensor->GetError(text);
        if (code == ERR_WARNING || held == ERR_WARNING) {
            namedLost += NamedLostValues(std::string(text.c_str(), size_t(text.GetLength())));
        }
    }

    // Until the driver holds what the device wrote: the pty's queue empty,
    // then every value sent either taken, available or named lost (with
    // stray bytes: the values available the same over a few reads), at
    // most ms.
    void Settle(int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (!deviceGone && Clock::now() < end) {
            int queued = 0;
            if (::ioctl(pty.Slave(), FIONREAD, &queued) != 0 || queued == 0) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const int64_t sent = int64_t(framesSent) * values;
        int32 last = -1;
        for (int same = 0; (checked || same < 3) && Clock::now() < end;) {
            int32 avail = 0;
            Took(sensor->DataAvail(avail));
            if (checked && valuesTaken + namedLost + answered + avail >= sent) {
                break;
            }
            same = avail == last ? same + 1 : 0;
            last = avail;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Until the driver has stored what the device wrote, without a call:
    // the pty's queue empty, then the ring buffer's write position the
    // same over a few looks.
    void Quiet(int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (!deviceGone && Clock::now() < end) {
            int queued = 0;
            if (::ioctl(pty.Slave(), FIONREAD, &queued) != 0 || queued == 0) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        HWInterface* link = sensor->DataHWDev();
        int32 last = -1;
        for (int same = 0; link && same < 5 && Clock::now() < end;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const int32 now = link->m_RingBuffer.WriteIndex();
            same = now == last ? same + 1 : 0;
            last = now;
        }
    }

    void Check(const int32* raw, int32 read)
    {
        if (!checked) {
            return;
        }
        if (read % values != 0) {
            Fail("a transfer ended inside a frame");
        }
        for (int32 at = 0; at + values <= read; at += values) {
            const int64_t frame = raw[at];
            if (frame <= lastFrame || uint64_t(frame) >= framesSent) {
                Fail("a frame the device did not send next", std::to_string(frame));
            }
            for (int i = 1; i < values; ++i) {
                if (uint32_t(raw[at + i]) != GenericSensorSim::ValueAt(uint64_t(frame), i)) {
                    Fail("a value changed on the way", std::to_string(frame));
                }
            }
            lastFrame = frame;
        }
    }

    void Take(int32 capacity)
    {
        std::vector<int32> raw(size_t(capacity) + 4);
        std::vector<double> scaled(raw.size());
        int32 read = 0;
        double stamp = 0.0;
        const ERR_CODE code = sensor->TransferData(raw.data(), scaled.data(), capacity, &read, &stamp);
        if (read < 0 || read > capacity) {
            Fail("TransferData's count is out of range");
        }
        Check(raw.data(), read);
        valuesTaken += read;
        Took(code);
    }

    void Frames(uint64_t count)
    {
        std::string bytes;
        for (uint64_t i = 0; i < count; ++i) {
            GenericSensorSim::AppendFrame(bytes, framesSent + i, values);
        }
        if (!deviceGone && pty.WriteAll(bytes, 500)) {
            framesSent += count;
        } else {
            checked = false;
        }
    }

    // quiet: the caller asks nothing before (an overflow not yet told
    // meets the command's clear); the device's bytes are only waited for.
    void Command(const std::string& line, const std::string& body, bool endChar, bool quiet)
    {
        if (quiet) {
            Quiet(200);
        } else {
            Settle(200);
        }
        ParamExchange p{XJStringA("Cmd_Generic")};
        p.SetParameter("SP_CmdStr", XJBinaryBuffer(line.data(), int(line.size())), true);
        p.SetParameter("CP_SensorAnswerMode", int32_t(endChar ? 1 : 0), true);
        p.SetParameter("CP_SensorAnswerEndChar", XJBinaryBuffer("\n", 1), true);
        p.SetParameter("CP_SensorAnswerTimeout", 20.0, true);
        // Answer bytes never begin a frame (bits 7-6 are 01), nor does the
        // LF before the next frame's first byte.
        std::string answer;
        for (char c : body) {
            answer += char(0x40 | (uint8_t(c) & 0x3F));
        }
        if (endChar) {
            answer += '\n';
        }
        ERR_CODE code = 0;
        std::thread caller([&] { code = sensor->SensorCommand(p); });
        if (!deviceGone) {
            // The device answers once the command line is there.
            std::string got;
            const auto end = Clock::now() + std::chrono::milliseconds(100);
            while (got.size() < line.size() && Clock::now() < end) {
                got += pty.ReadSome(5);
            }
            if (!answer.empty()) {
                pty.WriteAll(answer, 200);
            }
        }
        caller.join();
        Took(code);
        // Frames that came after the clear are the answer's: the caller got
        // them there. An answer not read whole (an LF in a frame ended it,
        // or it came after the time-out) is left in the stream, bytes no
        // count can know.
        XJBinaryBuffer got;
        ErrorMsgNoError ignored;
        p.ExtractParameter("SA_CompleteAnswer", got, ignored, false);
        const std::string whole(got.c_str(), size_t(std::max(got.GetLength(), 0)));
        if (whole.size() < answer.size() || whole.compare(whole.size() - answer.size(), answer.size(), answer) != 0) {
            checked = false;
            return;
        }
        answered += int64_t(whole.size() - answer.size()) / 3;
    }
};

ZKSensor* OpenOn(const std::string& port, int values, int ring, XJLogFileList& logs)
{
    ZKSensor* sensor = ZKSensor::CreateSensor(49, &logs);
    if (!sensor) {
        return nullptr;
    }
    ParamExchange p;
    p.SetParameter("IP_Interface", XJStringA("RS232"), true);
    p.SetParameter("IP_Port", XJStringA(port.c_str()), true);
    p.SetParameter("IP_ValuesPerFrame", int32_t(values), true);
    p.SetParameter("IP_RingBufferSize", int32_t(ring), true);
    // What came is handed on within a ms, not after the default wait.
    p.SetParameter("IP_ReadTimeout", int32_t(1), true);
    if (sensor->Open(p) != 0) {
        CloseAndDeleteSensor(sensor);
        return nullptr;
    }
    return sensor;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    Run run;
    run.values = 1 + (data[0] & 3);
    const int ring = 512 << ((data[0] >> 2) & 3);
    XJLogFileList logs;
    if (data[0] & 0x10) {
        logs.AddLogFile(fuzzsupport::LogSink());
    }
    if (!run.pty.Open()) {
        return 0;
    }
    run.sensor = OpenOn(run.pty.SlavePath(), run.values, ring, logs);
    if (!run.sensor) {
        return 0;
    }
    Cursor in{data, size, 1};
    int commands = 0;
    for (int records = 0; in.More() && records < kMaxRecords; ++records) {
        const uint8_t kind = in.Byte();
        switch (kind & 7) {
        case 0:
            run.Frames(1 + in.Byte());
            break;
        case 1:
            run.Frames(uint64_t(1 + in.Byte()) * 32);
            break;
        case 2: {
            const std::string stray = in.Bytes();
            if (!stray.empty()) {
                run.checked = false;
                if (!run.deviceGone) {
                    run.pty.WriteAll(stray, 500);
                }
            }
            break;
        }
        case 3:
            run.Settle(100);
            run.Take(4 * (1 + in.Byte()));
            break;
        case 4: {
            const std::string line = in.Bytes();
            const std::string answer = in.Bytes();
            if (commands++ < kMaxCommands) {
                run.Command(line, answer, (kind & 8) != 0, (kind & 0x10) != 0);
            }
            break;
        }
        case 5: {
            int32 avail = 0;
            run.Took(run.sensor->DataAvail(avail));
            std::vector<int32> raw(size_t(run.values) * 2);
            std::vector<double> scaled(raw.size());
            run.Took(run.sensor->Poll(raw.data(), scaled.data(), run.values));
            break;
        }
        case 6: {
            ParamExchange p{XJStringA("Use_Defaults")};
            p.SetParameter("IP_ValuesPerFrame", int32_t(in.Byte() % 5), true);
            run.Took(run.sensor->SensorCommand(p));
            run.checked = false;
            break;
        }
        default:
            run.Settle(100);
            run.pty.CloseMaster();
            run.deviceGone = true;
            break;
        }
    }
    // Whatever is left, until every value is either taken or named lost.
    run.Settle(200);
    const auto end = Clock::now() + std::chrono::milliseconds(400);
    const int64_t sent = int64_t(run.framesSent) * run.values;
    for (;;) {
        int32 avail = 0;
        run.Took(run.sensor->DataAvail(avail));
        const int64_t before = run.valuesTaken;
        run.Take(4096);
        if (run.valuesTaken == before &&
            (!run.checked || run.valuesTaken + run.namedLost + run.answered >= sent || Clock::now() > end)) {
            break;
        }
        if (run.valuesTaken == before) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    if (run.checked && run.valuesTaken + run.namedLost + run.answered != sent) {
        Fail(run.valuesTaken + run.namedLost + run.answered < sent ? "values lost untold"
                                                                   : "more values named lost than were",
             std::to_string(sent - run.valuesTaken) + " missing, " + std::to_string(run.answered) + " in answers, " +
                 std::to_string(run.namedLost) + " named");
    }
    CloseAndDeleteSensor(run.sensor);
    return 0;
}
