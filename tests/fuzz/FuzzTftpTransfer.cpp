// The TFTP client's receive loop at socket level: a download from a server
// on a loopback port that answers the read request with the input's
// datagrams (cut at each 0xFF 0xFE pair; byte 0 bit 0: the first comes
// from another port, a stranger the client must answer with ERROR 5), then
// with an ERROR packet that ends the transfer, so that no input waits for
// the client's time-out.
#include "Base/TftpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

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
    timeval wait{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    port = ntohs(a.sin_port);
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    static uint16_t serverPort = 0;
    static uint16_t strangerPort = 0;
    static const int server = LoopbackSocket(serverPort);
    static const int stranger = LoopbackSocket(strangerPort);
    if (server < 0 || stranger < 0) {
        return 0;
    }
    std::vector<std::string> datagrams;
    size_t start = 1;
    for (size_t i = 1; i + 1 < size; ++i) {
        if (data[i] == 0xFF && data[i + 1] == 0xFE) {
            datagrams.emplace_back(reinterpret_cast<const char*>(data + start), i - start);
            start = i + 2;
            ++i;
        }
    }
    datagrams.emplace_back(reinterpret_cast<const char*>(data + start), size - start);
    const bool strangerFirst = (data[0] & 1) != 0;

    std::thread device([&] {
        char request[600];
        sockaddr_in client{};
        socklen_t length = sizeof client;
        if (::recvfrom(server, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&client), &length) <= 0) {
            return;
        }
        for (size_t i = 0; i < datagrams.size(); ++i) {
            const int from = i == 0 && strangerFirst ? stranger : server;
            ::sendto(from, datagrams[i].data(), datagrams[i].size(), 0, reinterpret_cast<sockaddr*>(&client),
                     sizeof client);
        }
        static const char kEnd[] = "\0\x05\0\x01"
                                   "end";
        ::sendto(server, kEnd, sizeof kEnd, 0, reinterpret_cast<sockaddr*>(&client), sizeof client);
    });
    {
        TftpClient client(AF_INET);
        client.SetAnswerTimeout(200);
        client.SetServerAddress("127.0.0.1", serverPort);
        XJBinaryBuffer file;
        client.GetFile("f.bin", file);
        client.GetErrorText();
    }
    device.join();
    // What the client sent back (acknowledges, ERROR 5) is not looked at.
    char drain[600];
    while (::recv(server, drain, sizeof drain, MSG_DONTWAIT) > 0) {
    }
    while (::recv(stranger, drain, sizeof drain, MSG_DONTWAIT) > 0) {
    }
    return 0;
}
