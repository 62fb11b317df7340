/*
 * Simulates a streaming sensor behind a pseudo-terminal: it sends numbered frames at a set rate
 * and answers terminated commands. One thread, Run, does all the pty reading and writing and owns
 * the output buffer and the frame schedule. The setters change settings under m_Lock, and Run
 * copies them at the start of each pass; the wake descriptor cuts its sleep short where a change
 * affects timing. Start opens the port with the stream off, so StartStreaming has to come after
 * it. Kill ends the thread before it closes the port.
 */
#include "GenericSensorSim.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <deque>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace NivoraSim {

namespace {

using Clock = std::chrono::steady_clock;

// Bytes waiting for the pty beyond which no new frame is made: a driver
// that does not read must not make the device's memory grow.
constexpr size_t kOutboxLimit = 64 * 1024;
// Frames due closer together than this go out together.
constexpr auto kMinTick = std::chrono::milliseconds(1);
// Received bytes kept while no terminator comes: a driver sending
// something else must not make the device's memory grow either.
constexpr size_t kPendingLimit = 64 * 1024;
// The longest wait while nothing is due.
constexpr auto kIdleWait = std::chrono::milliseconds(20);

// Answers wait in order of arrival and only the front one is checked, so a later answer with a
// shorter delay still waits for those before it.
struct DueAnswer {
    Clock::time_point due;
    std::string text;
};

// Where a frame or an answer ends in the byte stream (counted from Start).
struct Piece {
    // A 5-byte answer followed by a frame of two values gives ends 5 and 11.
    uint64_t end;
    bool frame;
};

// The steady clock counts CLOCK_MONOTONIC, which the wake-up timer uses.
itimerspec AbsoluteExpiry(Clock::time_point at)
{
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
    if (ns <= 0) {
        ns = 1;  // 0 would disarm the timer
    }
    itimerspec spec{};
    spec.it_value.tv_sec = time_t(ns / 1000000000);
    spec.it_value.tv_nsec = long(ns % 1000000000);
    return spec;
}

}  // namespace

// Non-blocking, so the loops that drain the descriptor end once its counter is zero.
GenericSensorSim::GenericSensorSim() : m_WakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

GenericSensorSim::~GenericSensorSim()
{
    // The thread polls m_WakeFd, so it must be joined before the descriptor is closed.
    Kill();
    if (m_WakeFd >= 0) {
        close(m_WakeFd);
    }
}

// A pure function of frame and index, so a receiver can recompute any value it expects. Index 0
// carries the frame number itself, wrapped by the mask, which makes lost frames visible.
uint32_t GenericSensorSim::ValueAt(uint64_t frame, int index)
{
    if (index == 0) {
        return uint32_t(frame & kValueMask);
    }
    // A fixed mix of frame and index (splitmix64 finaliser).
    uint64_t x = frame * 0x9E3779B97F4A7C15ull + uint64_t(index) * 0xC2B2AE3D27D4EB4Full;
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    return uint32_t(x & kValueMask);
}

// Each value takes three bytes of six bits, lowest bits first. The top two bits mark the position:
// 00, 01, then 10 for the frame's first value or 11 for the others, so a reader can find the frame
// start. The value 0x12345 gives 05 4D 92 as first value and 05 4D D2 as a later one.
void GenericSensorSim::AppendFrame(std::string& out, uint64_t frame, int valuesPerFrame)
{
    for (int i = 0; i < valuesPerFrame; ++i) {
        const uint32_t v = ValueAt(frame, i);
        out.push_back(char(v & 0x3F));
        out.push_back(char(0x40 | ((v >> 6) & 0x3F)));
        out.push_back(char((i == 0 ? 0x80 : 0xC0) | ((v >> 12) & 0x3F)));
    }
}

std::string GenericSensorSim::EncodeFrame(uint64_t frame, int valuesPerFrame)
{
    std::string out;
    AppendFrame(out, frame, valuesPerFrame);
    return out;
}

void GenericSensorSim::SetValuesPerFrame(int count)
{
    // A count out of range is ignored and the previous one stays.
    if (count < 1 || count > kMaxValuesPerFrame) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Settings.valuesPerFrame = count;
}

void GenericSensorSim::SetFrameRate(double framesPerSecond)
{
    // Written as a negation so that NaN is refused along with zero and negatives; Run divides by
    // this rate.
    if (!(framesPerSecond > 0.0)) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Settings.frameRate = framesPerSecond;
    }
    // Makes Run anchor its schedule afresh. Otherwise the new rate would apply to all the time
    // since the old anchor: after 10 s at 100 frames/s, a change to 1000 would make 9000 frames
    // due at once.
    m_ScheduleEpoch.fetch_add(1);
    Wake();
}

void GenericSensorSim::SetTerminator(const std::string& terminator)
{
    // An empty terminator would be found at position 0 every time, and the command loop in Run
    // would not end.
    if (terminator.empty()) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Settings.terminator = terminator;
}

void GenericSensorSim::SetAnswer(const std::string& answer)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Settings.answer = answer;
}

void GenericSensorSim::SetAnswerDelay(int ms)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Settings.answerDelayMs = ms < 0 ? 0 : ms;
}

void GenericSensorSim::SetAnswering(bool on)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // Commands are still recorded while answering is off.
    m_Settings.answering = on;
}

void GenericSensorSim::SetStreamDuringAnswers(bool on)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Settings.streamDuringAnswers = on;
}

double GenericSensorSim::FrameRate() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Settings.frameRate;
}

int GenericSensorSim::ValuesPerFrame() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Settings.valuesPerFrame;
}

GenericSensorSim::Settings GenericSensorSim::CurrentSettings() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Settings;
}

std::string GenericSensorSim::PortPath() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_PortPath;
}

std::vector<std::string> GenericSensorSim::Commands() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Commands;
}

bool GenericSensorSim::Start()
{
    // Ends an earlier run first, so Start also serves as a restart.
    Kill();
    if (m_WakeFd < 0 || !m_Pty.Open()) {
        return false;
    }
    uint64_t drained = 0;
    // Clears wake-ups left from before, including the one Kill has just raised.
    while (read(m_WakeFd, &drained, sizeof(drained)) > 0) {
    }
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_PortPath = m_Pty.SlavePath();
        // Cleared here and not in Kill, so the commands of a finished run can still be read.
        m_Commands.clear();
    }
    m_FramesSent.store(0);
    m_AnswersSent.store(0);
    m_Streaming.store(false);
    // Must be set before the thread exists, as Run leaves its loop when it finds this false.
    m_Running.store(true);
    m_Thread = std::thread(&GenericSensorSim::Run, this);
    return true;
}

void GenericSensorSim::StartStreaming()
{
    m_Streaming.store(true);
    // A stop and start between two passes goes unseen by Run's wasSending; the new epoch still
    // restarts the schedule.
    m_ScheduleEpoch.fetch_add(1);
    Wake();
}

void GenericSensorSim::StopStreaming()
{
    m_Streaming.store(false);
    Wake();
}

void GenericSensorSim::Kill()
{
    // The order matters: clear the flag, wake the thread, join it, and only then close the pty it
    // uses. Output not yet written is dropped.
    m_Running.store(false);
    Wake();
    if (m_Thread.joinable()) {
        m_Thread.join();
    }
    m_Pty.Close();
    m_Streaming.store(false);
    std::lock_guard<std::mutex> lock(m_Lock);
    m_PortPath.clear();
}

void GenericSensorSim::Wake()
{
    if (m_WakeFd >= 0) {
        const uint64_t one = 1;
        ssize_t written = write(m_WakeFd, &one, sizeof(one));
        (void)written;  // a counter already raised wakes the thread as well
    }
}

void GenericSensorSim::Run()
{
    const int master = m_Pty.Master();
    // Sleeps end at absolute times of the schedule, so no wake-up adds drift.
    const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    std::string outbox;
    // Total bytes ever put into outbox; queued minus written equals the size of outbox.
    uint64_t queued = 0;
    uint64_t written = 0;
    std::deque<Piece> pieces;
    std::string pending;
    std::deque<DueAnswer> answers;
    uint64_t nextFrame = 0;
    // The schedule: frame anchorFrame + k is due at anchorTime + k periods.
    Clock::time_point anchorTime = Clock::now();
    uint64_t anchorFrame = 0;
    uint32_t epoch = m_ScheduleEpoch.load();
    bool wasSending = false;
    char buf[4096];

    while (m_Running.load()) {
        // One copy serves the whole pass, so a setter cannot change the terminator or frame size
        // halfway through.
        const Settings s = CurrentSettings();
        const Clock::time_point now = Clock::now();

        for (;;) {
            const ssize_t n = read(master, buf, sizeof(buf));
            if (n <= 0) {
                break;
            }
            pending.append(buf, size_t(n));
        }
        size_t end;
        // With terminator ";" the input "A;B;C" yields "A;" and "B;", and "C" waits for more
        // bytes.
        while ((end = pending.find(s.terminator)) != std::string::npos) {
            const std::string line = pending.substr(0, end + s.terminator.size());
            pending.erase(0, end + s.terminator.size());
            {
                std::lock_guard<std::mutex> lock(m_Lock);
                m_Commands.push_back(line);
            }
            // Counts frames made so far, including those still waiting in outbox.
            m_FramesBeforeCommand.store(nextFrame);
            if (s.answering) {
                answers.push_back(
                    {now + std::chrono::milliseconds(s.answerDelayMs), s.answer.empty() ? "OK " + line : s.answer});
            }
        }
        if (pending.size() > kPendingLimit) {
            // Drops the oldest bytes, so a terminator that arrives later still ends a command.
            pending.erase(0, pending.size() - kPendingLimit);
        }
        while (!answers.empty() && answers.front().due <= now) {
            outbox += answers.front().text;
            queued += answers.front().text.size();
            pieces.push_back({queued, false});
            answers.pop_front();
        }

        // An answer without delay has already left the queue above, so only a delayed one pauses
        // the stream.
        const bool paused = !s.streamDuringAnswers && !answers.empty();
        const bool sending = m_Streaming.load() && !paused;
        const uint32_t currentEpoch = m_ScheduleEpoch.load();
        // A new start, a new rate or a stream held up by a full pty begins
        // the schedule again from now instead of catching up in a burst.
        if (sending && (!wasSending || currentEpoch != epoch || outbox.size() > kOutboxLimit)) {
            anchorTime = now;
            anchorFrame = nextFrame;
            epoch = currentEpoch;
        }
        wasSending = sending;
        if (sending) {
            const double elapsed = std::chrono::duration<double>(now - anchorTime).count();
            // The added 1 makes the anchor frame due at once. With anchor frame 10 at 1000
            // frames/s, 2.5 ms give 10 + 2 + 1 = 13, so frames 10 to 12 are made.
            const uint64_t due = anchorFrame + uint64_t(elapsed * s.frameRate) + 1;
            while (nextFrame < due && outbox.size() <= kOutboxLimit) {
                AppendFrame(outbox, nextFrame++, s.valuesPerFrame);
                queued += uint64_t(s.valuesPerFrame) * 3;
                pieces.push_back({queued, true});
            }
        }

        if (!outbox.empty()) {
            const ssize_t n = write(master, outbox.data(), outbox.size());
            if (n > 0) {
                m_LastWrite.store(std::chrono::steady_clock::now().time_since_epoch().count());
                // The pty may take only part of the buffer; the rest stays for the next pass.
                outbox.erase(0, size_t(n));
                written += uint64_t(n);
                // A piece counts as sent only when its last byte is written.
                while (!pieces.empty() && pieces.front().end <= written) {
                    if (pieces.front().frame) {
                        m_FramesSent.fetch_add(1);
                    } else {
                        m_AnswersSent.fetch_add(1);
                    }
                    pieces.pop_front();
                }
            }
        }

        Clock::time_point wake = now + kIdleWait;
        if (sending) {
            // Computed from the anchor, not from the last wake-up, so rounding does not add up:
            // frame 13 after anchor frame 10 at 1000 frames/s is due 3 ms after the anchor.
            const Clock::time_point frameDue =
                anchorTime + std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(double(nextFrame - anchorFrame) / s.frameRate));
            wake = std::min(wake, std::max<Clock::time_point>(frameDue, now + kMinTick));
        }
        if (!answers.empty()) {
            wake = std::min(wake, answers.front().due);
        }
        // POLLOUT is asked for only while bytes wait; a writable pty would otherwise end every
        // poll at once.
        pollfd fds[3] = {
            {master, short(POLLIN | (outbox.empty() ? 0 : POLLOUT)), 0}, {m_WakeFd, POLLIN, 0}, {timer, POLLIN, 0}};
        if (timer >= 0) {
            const itimerspec expiry = AbsoluteExpiry(wake);
            // A time already past expires immediately, so an overdue answer is not delayed.
            timerfd_settime(timer, TFD_TIMER_ABSTIME, &expiry, nullptr);
        }
        // Without the timer, a relative wait rounded up stands in.
        int waitMs = int(2 * kIdleWait.count());
        if (timer < 0) {
            // Rounding down would wake the loop early and make it spin until the due time.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(wake - Clock::now()).count();
            waitMs = int(std::max<int64_t>(left, 0));
        }
        if (poll(fds, timer >= 0 ? 3 : 2, waitMs) > 0) {
            uint64_t count = 0;
            if (fds[1].revents & POLLIN) {
                // Left undrained, the descriptor would stay readable and the next poll would not
                // sleep.
                while (read(m_WakeFd, &count, sizeof(count)) > 0) {
                }
            }
            if (fds[2].revents & POLLIN) {
                while (read(timer, &count, sizeof(count)) > 0) {
                }
            }
        }
    }
    if (timer >= 0) {
        close(timer);
    }
}

}  // namespace NivoraSim
