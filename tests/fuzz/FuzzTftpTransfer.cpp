// The TFTP client at socket level against a server on two loopback ports
// (the request port and a transfer port) that answers each packet the
// client sends to it with the next group of the input's datagrams:
//   byte 0 bit 0: the server answers from its transfer port, as a server
//   does (else from the request port, as some controllers do); every
//   answer comes from the port of the first, the transfer's peer; bits 1-2:
//   the upload's length (1, 512, 1100 or 1536 bytes: one block, a full
//   block and the empty one behind it, three blocks, three full ones);
//   bit 3: a download instead
//   the rest: groups cut at each 0xFF 0xFD pair (at most kMaxGroups), their
//   datagrams at each 0xFF 0xFE pair (ACKs, ERRORs, anything); after a
//   0xFF 0xFC pair instead the next datagram comes from the other port, a
//   stranger the client must answer with ERROR 5
// The upload is the web part's PutFile of the KH1466 controllers ("WEB1").
// Once the groups are used up both ports send an ERROR, which ends the
// transfer; a group that leaves the client waiting costs one answer time.
#include "Base/TftpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each group may leave the client waiting one answer time before it sends
// again: kMaxGroups * kAnswerTimeMs stays well below the 1 s of a run.
constexpr size_t kMaxGroups = 12;
constexpr int32 kAnswerTimeMs = 30;

int LoopbackSocket(uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}

void Drain(int fd)
{
    char drain[2048];
    while (::recv(fd, drain, sizeof drain, MSG_DONTWAIT) > 0) {
    }
}

struct Datagram {
    std::string bytes;
    bool fromStranger = false;
};
using Group = std::vector<Datagram>;

std::vector<Group> Groups(const uint8_t* data, size_t size)
{
    std::vector<Group> groups(1);
    size_t start = 0;
    bool stranger = false;
    for (size_t i = 0; i < size; ++i) {
        const bool cut = i + 1 < size && data[i] == 0xFF && data[i + 1] >= 0xFC && data[i + 1] <= 0xFE;
        if (!cut && i + 1 < size) {
            continue;
        }
        const size_t end = cut ? i : size;
        groups.back().push_back({std::string(reinterpret_cast<const char*>(data + start), end - start), stranger});
        stranger = cut && data[i + 1] == 0xFC;
        if (cut && data[i + 1] == 0xFD) {
            if (groups.size() == kMaxGroups) {
                break;
            }
            groups.emplace_back();
        }
        start = i + 2;
        ++i;
    }
    return groups;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    static uint16_t requestPort = 0;
    static uint16_t transferPort = 0;
    static const int request = LoopbackSocket(requestPort);
    static const int transfer = LoopbackSocket(transferPort);
    if (request < 0 || transfer < 0) {
        return 0;
    }
    Drain(request);
    Drain(transfer);
    const std::vector<Group> groups = Groups(data + 1, size - 1);
    const bool fromTransferPort = (data[0] & 1) != 0;
    static const int32 kLengths[] = {1, 512, 1100, 1536};
    const int32 length = kLengths[(data[0] >> 1) & 3];
    const bool download = (data[0] & 0x08) != 0;
    const int peer = fromTransferPort ? transfer : request;
    const int stranger = fromTransferPort ? request : transfer;

    std::atomic<bool> done{false};
    std::thread server([&] {
        size_t next = 0;
        bool ended = false;
        sockaddr_in client{};
        pollfd fds[2] = {{request, POLLIN, 0}, {transfer, POLLIN, 0}};
        while (!done.load()) {
            if (::poll(fds, 2, 10) <= 0) {
                continue;
            }
            // The request comes to the request port, the rest of the
            // transfer to the peer; what the client tells the stranger
            // (ERROR 5) is no packet of the transfer.
            bool answer = false;
            for (pollfd& p : fds) {
                if (!(p.revents & POLLIN)) {
                    continue;
                }
                char packet[2048];
                sockaddr_in from{};
                socklen_t fromLength = sizeof from;
                ::recvfrom(p.fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
                if (p.fd == peer || (next == 0 && p.fd == request)) {
                    client = from;
                    answer = true;
                }
            }
            if (!answer || client.sin_port == 0 || ended) {
                continue;
            }
            auto send = [&](int from, const std::string& bytes) {
                ::sendto(from, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&client), sizeof client);
            };
            if (next < groups.size()) {
                for (const Datagram& datagram : groups[next]) {
                    send(datagram.fromStranger ? stranger : peer, datagram.bytes);
                }
                ++next;
                continue;
            }
            // The peer's ERROR ends the transfer, the stranger's is ignored.
            static const std::string kEnd("\0\x05\0\x01"
                                          "end\0",
                                          8);
            send(stranger, kEnd);
            send(peer, kEnd);
            ended = true;
        }
    });
    {
        TftpClient client(AF_INET);
        client.SetAnswerTimeout(kAnswerTimeMs);
        client.SetServerAddress("127.0.0.1", requestPort);
        if (download) {
            XJBinaryBuffer file;
            client.GetFile("f.bin", file);
        } else {
            // The web part as the controllers' upload sends it.
            std::vector<uint8_t> part(static_cast<size_t>(length));
            for (size_t i = 0; i < part.size(); ++i) {
                part[i] = uint8_t(i * 7 + 3);
            }
            client.PutFile("WEB1", part.data(), length);
        }
        client.GetErrorText();
    }
    done.store(true);
    server.join();
    return 0;
}
