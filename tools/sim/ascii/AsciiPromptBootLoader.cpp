/*
 * Plays the receiving end of an XMODEM-1K upload. The Answer method sorts each input into data
 * packet, control byte or command line, and a matching transfer key opens a transfer whose packets
 * then go through Packet. Replies come either from an rx child process on a socketpair or from
 * built-in receiver code that injects scripted faults. Both paths fill the same m_Record, and
 * EndTransfer releases the process, socket and folder, so it is reached from each way a transfer
 * can stop. CommandLength has to frame the input first, because a packet is recognised only at its
 * exact size.
 */
#include "AsciiPromptBootLoader.h"

#include "SensorDeviceSim.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace NivoraSim {

namespace {

constexpr char kStx = 0x02;
constexpr char kEot = 0x04;
constexpr char kAck = 0x06;
constexpr char kNak = 0x15;
constexpr char kCan = 0x18;
constexpr size_t kPacketSize = 1029;
// The name rx stores the image under, in the transfer's own folder.
const char* const kRxFileName = "firmware.bin";

// Bitwise CRC with polynomial 0x1021, start value 0 and the high bit first, as XMODEM uses it. The
// single byte 0x01 becomes 0x0100, reaches 0x8000 after seven shifts, and the eighth shift gives
// 0x1021.
uint16_t Crc16(const unsigned char* data, size_t length)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        crc = uint16_t(crc ^ (uint16_t(data[i]) << 8));
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
        }
    }
    return crc;
}

// Waits up to ms for bytes on fd and reads what is there.
std::string ReadSome(int fd, int ms)
{
    std::string out;
    pollfd pfd = {fd, POLLIN, 0};
    // POLLHUP is let through so that a closed peer reaches recv, which then returns 0. An empty
    // result therefore means timeout, closed peer or error alike, and one call returns at most 256
    // bytes.
    if (poll(&pfd, 1, ms) <= 0 || !(pfd.revents & (POLLIN | POLLHUP))) {
        return out;
    }
    char buf[256];
    const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
        out.assign(buf, size_t(n));
    }
    return out;
}

// Handles a flat folder only: rmdir succeeds just when the entries unlinked before it were all
// there was.
void RemoveFolder(const std::string& folder)
{
    if (folder.empty()) {
        return;
    }
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
                unlink((folder + "/" + entry->d_name).c_str());
            }
        }
        closedir(dir);
    }
    rmdir(folder.c_str());
}

// Steady clock, so these times are good for differences and do not jump with the wall clock; they
// are not a time of day.
double NowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string WordAfter(const std::string* entry)
{
    return entry ? *entry : std::string();
}

}  // namespace

PromptBootLoader::~PromptBootLoader()
{
    EndTransfer();
}

int PromptBootLoader::Number(const AsciiScript& script, const char* key) const
{
    const std::string* text = script.Find("bootloader", key);
    // A missing directive gives -1, which no block or packet count equals, since both start at 1.
    // The fault checks can therefore compare directly without asking whether the directive is
    // there.
    return text ? std::atoi(text->c_str()) : -1;
}

size_t PromptBootLoader::CommandLength(const std::string& pending) const
{
    if (!m_Active || pending.empty()) {
        return 0;
    }
    // STX is framed as a packet throughout boot-loader mode, even with no transfer open, so that
    // binary data is not taken for a command line. With 500 bytes pending the answer is kNeedMore,
    // with 1029 or more it is 1029.
    if (pending[0] == kStx) {
        return pending.size() >= kPacketSize ? kPacketSize : SensorDeviceSim::kNeedMore;
    }
    // EOT and CAN count as one-byte commands only during a transfer; elsewhere they belong to an
    // ordinary line.
    if (m_Receiving && (pending[0] == kEot || pending[0] == kCan)) {
        return 1;
    }
    return 0;
}

const std::string* PromptBootLoader::ModeBody(const AsciiScript& script, const std::string& key) const
{
    return m_Active ? script.Find("blanswer", key) : nullptr;
}

void PromptBootLoader::AfterAnswer(const AsciiScript& script, const std::string& keyword)
{
    if (keyword == WordAfter(script.Find("bootloader", "enter"))) {
        m_Active = true;
    } else if (m_Active && keyword == WordAfter(script.Find("bootloader", "leave"))) {
        m_Active = false;
    }
}

// A true return means the input was consumed, which can happen with answered false, as for a
// dropped packet. False leaves the line to the caller's usual handling.
bool PromptBootLoader::Answer(AsciiScript& script, const std::string& line, const std::string& upper,
                              std::string& answer, bool& answered)
{
    answered = false;
    if (!line.empty() && line[0] == kStx && line.size() == kPacketSize) {
        if (m_Receiving) {
            Packet(script, line, answer, answered);
        } else if (m_Active) {
            // Nobody receives any more: the packet is lost.
            ++m_Record.droppedPackets;
        } else {
            return false;
        }
        return true;
    }
    if (m_Receiving && line.size() == 1 && (line[0] == kEot || line[0] == kCan)) {
        Packet(script, line, answer, answered);
        return true;
    }
    if (m_Receiving) {
        // A command line: the sender gave up.
        EndTransfer();
    }
    const std::string transfer = WordAfter(script.Find("bootloader", "transfer"));
    const std::string enter = WordAfter(script.Find("bootloader", "enter"));
    // When one key both enters the mode and opens the transfer, it has to work before the mode is
    // active, hence the second condition and the assignment below.
    if (!transfer.empty() && upper == transfer && (m_Active || transfer == enter)) {
        m_Active = true;
        answered = StartTransfer(script, answer);
        return true;
    }
    return false;
}

bool PromptBootLoader::StartTransfer(const AsciiScript& script, std::string& answer)
{
    // Must come before the record is cleared: ending a relayed transfer loads its file into
    // m_Record.file, which would otherwise put the old image into the new record.
    EndTransfer();
    m_Record.packets.clear();
    m_Record.replies.clear();
    m_Record.file.clear();
    m_Record.finished = false;
    m_Record.droppedPackets = 0;
    m_Record.openedAtMs = 0.0;
    m_Record.endedAtMs = 0.0;
    ++m_Record.transfers;
    m_Packets = 0;
    m_NakCount = 0;
    m_Expected = 1;
    m_Ended = false;
    const std::string* receiver = script.Find("bootloader", "receiver");
    // Any value other than "own", or no directive, selects the relay.
    m_Relay = !receiver || *receiver != "own";
    m_Receiving = true;
    if (!m_Relay) {
        m_Record.openedAtMs = NowMs();
        // A receiver that never asks: the sender must start all the same.
        if (script.Has("bootloader", "silentopen")) {
            return false;
        }
        answer = "C";
        return true;
    }
    char folder[] = "/tmp/nivora-xmodem-XXXXXX";
    if (!mkdtemp(folder)) {
        m_Receiving = false;
        return false;
    }
    m_Folder = folder;
    int pair[2];
    // Close-on-exec keeps the original descriptors out of rx; it gets its end only through the
    // dup2 copies on 0 and 1, which do not carry the flag.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        RemoveFolder(m_Folder);
        m_Folder.clear();
        m_Receiving = false;
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pair[1], 0);
    posix_spawn_file_actions_adddup2(&actions, pair[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Changes the directory of the child alone, so rx writes its file into the transfer's folder
    // while the simulator's own working directory stays put.
    posix_spawn_file_actions_addchdir_np(&actions, m_Folder.c_str());
    char* const argv[] = {const_cast<char*>("rx"), const_cast<char*>("-c"),        const_cast<char*>("-b"),
                          const_cast<char*>("-q"), const_cast<char*>(kRxFileName), nullptr};
    // rx ends on the SIGTERM of EndTransfer even when the simulator's own
    // threads block it (the by-hand simulators wait for it in main).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "rx", &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy closed, rx holds the only other end, and its exit shows up here as
    // end of file instead of a wait until the timeout.
    close(pair[1]);
    if (spawned != 0) {
        close(pair[0]);
        RemoveFolder(m_Folder);
        m_Folder.clear();
        m_Receiving = false;
        return false;
    }
    m_Pid = pid;
    m_Socket = pair[0];
    // rx opens with its 'C'.
    answer = ReadSome(m_Socket, 5000);
    m_Record.openedAtMs = NowMs();
    return !answer.empty();
}

std::string PromptBootLoader::RelayToRx(const std::string& packet)
{
    if (m_Socket < 0) {
        return std::string();
    }
    // A 'C' rx repeated while it waited for the first packet is not the reply.
    while (!ReadSome(m_Socket, 0).empty()) {
    }
    // send may take only part of a packet, so the loop goes on from done. MSG_NOSIGNAL turns
    // writing to an rx that has exited into an error return rather than a SIGPIPE.
    size_t done = 0;
    while (done < packet.size()) {
        const ssize_t n = send(m_Socket, packet.data() + done, packet.size() - done, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return std::string();
        }
        done += size_t(n);
    }
    return ReadSome(m_Socket, 10000);
}

std::string PromptBootLoader::OwnReply(const AsciiScript& script, const std::string& packet, bool& end)
{
    end = false;
    if (packet.size() == 1) {
        if (packet[0] == kEot) {
            end = true;
            if (script.Has("bootloader", "canceleot")) {
                const std::string* text = script.Find("bootloader", "canceltext");
                m_CancelledEot = true;
                return std::string(2, kCan) + (text ? *text : std::string("flash error")) + "\r\n->";
            }
            return std::string(1, kAck);
        }
        // The sender cancelled.
        end = true;
        return std::string();
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(packet.data());
    const int number = p[1];
    // Layout: STX, number, its complement, 1024 data bytes, CRC with the high byte first. Block 5
    // carries 0x05 and 0xFA, whose XOR is 0xFF.
    const bool wellFormed = (p[1] ^ p[2]) == 0xFF && Crc16(p + 3, 1024) == uint16_t((p[1027] << 8) | p[1028]);
    if (!wellFormed) {
        return std::string(1, kNak);
    }
    // The block's place in the transfer: the packet number repeats every 256.
    const int block = m_Expected;
    // A repeat is the previous block sent again. With m_Expected at 257, number 0 is a repeat of
    // block 256 and number 1 is the new block. The check for m_Expected above 1 keeps number 0
    // from passing as a repeat before the first block.
    const bool repeated = number == ((m_Expected - 1) & 0xFF) && m_Expected > 1;
    if (!repeated && number != (m_Expected & 0xFF)) {
        return std::string(1, kNak);
    }
    const int current = repeated ? block - 1 : block;
    if (current == Number(script, "cancel")) {
        end = true;
        const std::string* text = script.Find("bootloader", "canceltext");
        return std::string(2, kCan) + (text ? *text : std::string("flash error")) + "\r\n->";
    }
    if (current == Number(script, "naks")) {
        return std::string(1, kNak);
    }
    // A NAK leaves m_Expected alone, so the resent block arrives under the same number; m_NakCount
    // then lets it pass.
    if (current == Number(script, "nak") && m_NakCount == 0) {
        ++m_NakCount;
        return std::string(1, kNak);
    }
    // A repeat is acknowledged but not appended, otherwise its 1024 bytes would be in the image
    // twice.
    if (!repeated) {
        m_Record.file.append(packet, 3, 1024);
        ++m_Expected;
    }
    return std::string(1, kAck);
}

void PromptBootLoader::Packet(const AsciiScript& script, const std::string& packet, std::string& answer, bool& answered)
{
    if (m_Ended) {
        ++m_Record.droppedPackets;
        return;
    }
    m_Record.packets.push_back(packet);
    // Counts every packet taken, resent blocks and control bytes included, so endafter can fall on
    // a lower block number than its value.
    ++m_Packets;
    const bool eot = packet.size() == 1 && packet[0] == kEot;
    std::string reply;
    bool end = false;
    if (m_Relay) {
        reply = RelayToRx(packet);
        end = eot || (packet.size() == 1 && packet[0] == kCan);
    } else {
        reply = OwnReply(script, packet, end);
    }
    m_Record.replies.push_back(reply);
    if (eot) {
        m_Record.endedAtMs = NowMs();
    }
    answer = reply;
    answered = !reply.empty();
    if (eot) {
        // Waits for rx to exit before EndTransfer, which would stop it with SIGTERM and lose both
        // its exit status and perhaps the end of the file.
        const bool ok = m_Relay ? StopRx(true) : true;
        m_Record.finished = true;
        EndTransfer();
        // A cancelled EOT already carries its text and the prompt in the reply, so no result
        // follows it.
        if (!m_CancelledEot) {
            answer += ResultAnswer(script, ok && reply == std::string(1, kAck));
        }
        m_CancelledEot = false;
        answered = !answer.empty();
        return;
    }
    if (end) {
        EndTransfer();
        return;
    }
    if (m_Packets == Number(script, "endafter")) {
        // The receiver is gone: later packets find nobody.
        EndTransfer();
        // Set after EndTransfer, which clears both flags. Together they keep the transfer open but
        // deaf: packets are counted as dropped until a command line ends it.
        m_Ended = true;
        m_Receiving = true;
    }
}

std::string PromptBootLoader::ResultAnswer(const AsciiScript& script, bool ok)
{
    const std::string* kind = script.Find("bootloader", "result");
    const std::string* text = script.Find("bootloader", "resulttext");
    // Leaves boot-loader mode whatever the outcome. Without resulttext, success gives ACK ACK and
    // failure NAK ACK.
    if (kind && *kind == "acks") {
        // The module restarts into its firmware by itself.
        m_Active = false;
        const std::string result = text ? *text : ok ? std::string(2, kAck) : std::string(1, kNak) + char(kAck);
        return result + "\r\n->";
    }
    if (text) {
        return *text + "\r\n->";
    }
    return std::string(ok ? "Firmware transfer result: OK" : "Firmware transfer result: Not OK") + "\r\n->";
}

bool PromptBootLoader::StopRx(bool wait)
{
    if (m_Pid <= 0) {
        return false;
    }
    int status = 0;
    pid_t done = 0;
    // Polls up to 500 times, 10 ms apart, so about 5 seconds before rx is stopped by signal.
    if (wait) {
        // rx ends by itself after its EOT ACK.
        for (int i = 0; i < 500 && done == 0; ++i) {
            done = waitpid(m_Pid, &status, WNOHANG);
            if (done == 0) {
                usleep(10000);
            }
        }
    }
    if (done == 0) {
        kill(m_Pid, SIGTERM);
        done = waitpid(m_Pid, &status, 0);
        // Marks a forced stop, so the result is false even if rx exits with 0 on the signal. The
        // blocking waitpid before it reaps the child.
        status = -1;
    }
    m_Pid = -1;
    return done > 0 && status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Can be called repeatedly or with nothing open, as each resource is checked and then reset. rx is
// stopped before its file is read and the folder removed. The built-in receiver has no folder, so
// the image it collected in m_Record.file is kept.
void PromptBootLoader::EndTransfer()
{
    if (m_Pid > 0) {
        StopRx(false);
    }
    if (m_Socket >= 0) {
        close(m_Socket);
        m_Socket = -1;
    }
    if (!m_Folder.empty()) {
        std::ifstream file(m_Folder + "/" + kRxFileName, std::ios::binary);
        if (file) {
            std::ostringstream bytes;
            bytes << file.rdbuf();
            m_Record.file = bytes.str();
        }
        RemoveFolder(m_Folder);
        m_Folder.clear();
    }
    m_Receiving = false;
    m_Ended = false;
}

}  // namespace NivoraSim
