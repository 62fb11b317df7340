#include "Base/TftpClient.h"

#include "TftpTestUtil.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

namespace {

using namespace tftptest;

// Long enough that a loaded machine causes no repeats where a test counts
// packets; the repeat and give-up paths use short ones.
constexpr int32 kAnswerTimeoutMs = 10000;
constexpr int32 kShortTimeoutMs = 150;
// The repeats of a block: the test's answer to the request must still come
// within it on a loaded machine.
constexpr int32 kRepeatTimeoutMs = 500;
// How long a scripted server waits for a packet that must come.
constexpr int kPacketWaitMs = 20000;

std::string Text(const XJStringA& text)
{
    return std::string(text.c_str(), size_t(text.GetLength()));
}

std::string Request(unsigned opcode, const std::string& name)
{
    return Word(opcode) + name + std::string(1, '\0') + "octet" + std::string(1, '\0');
}

// A client addressed to a scripted server's request port.
class TftpClientTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(client.PeekError(), 0);
        ASSERT_TRUE(client.SetServerAddress("127.0.0.1", uint32(requests.Port())));
        client.SetAnswerTimeout(kAnswerTimeoutMs);
    }

    std::future<bool> PutAsync(const std::string& name, const std::string& bytes)
    {
        return std::async(std::launch::async, [this, name, bytes] {
            return client.PutFile(name.c_str(), bytes.data(), int32(bytes.size()));
        });
    }

    std::future<bool> GetAsync(const std::string& name, XJBinaryBuffer& out)
    {
        return std::async(std::launch::async, [this, name, &out] { return client.GetFile(name.c_str(), out); });
    }

    // The request on the request port; the transfer port answers it.
    void ExpectRequest(const std::string& expected)
    {
        std::string packet;
        ASSERT_TRUE(requests.Receive(packet, kPacketWaitMs));
        EXPECT_EQ(packet, expected);
        clientAddress = requests.LastSender();
    }

    UdpPeer requests;
    UdpPeer transfer;
    sockaddr_in clientAddress{};
    TftpClient client{2};
};

TEST_F(TftpClientTest, UploadSendsEachBlockAfterThePreviousAckToTheTransferPort)
{
    const struct {
        size_t length;
        std::vector<size_t> blocks;
    } cases[] = {
        {1000, {512, 488}},
        // A multiple of 512 ends with an empty block.
        {1024, {512, 512, 0}},
        {512, {512, 0}},
        {511, {511}},
        {1, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string file = Pattern(c.length, unsigned(c.length));
        std::future<bool> done = PutAsync("WEB1", file);
        ExpectRequest(Request(2, "WEB1"));
        transfer.SendTo(Ack(0), clientAddress);
        std::string received;
        for (size_t i = 0; i < c.blocks.size(); ++i) {
            std::string packet;
            ASSERT_TRUE(transfer.Receive(packet, kPacketWaitMs)) << "block " << i + 1;
            EXPECT_EQ(WordAt(packet, 0), 3u);
            EXPECT_EQ(WordAt(packet, 2), unsigned(i + 1));
            EXPECT_EQ(packet.size() - 4, c.blocks[i]);
            received += packet.substr(4);
            transfer.Reply(Ack(unsigned(i + 1)));
        }
        EXPECT_TRUE(done.get()) << Text(client.GetErrorText());
        EXPECT_EQ(received, file);
        // Nothing but the request went to the request port.
        std::string stray;
        EXPECT_FALSE(requests.Receive(stray, 0));
    }
}

TEST_F(TftpClientTest, UnacknowledgedBlockIsSentFourTimesThenGivesUp)
{
    client.SetAnswerTimeout(kRepeatTimeoutMs);
    std::future<bool> done = PutAsync("WEB1", Pattern(1000, 1));
    ExpectRequest(Request(2, "WEB1"));
    transfer.SendTo(Ack(0), clientAddress);
    for (int send = 0; send < 4; ++send) {
        std::string packet;
        ASSERT_TRUE(transfer.Receive(packet, kPacketWaitMs)) << send;
        EXPECT_EQ(WordAt(packet, 2), 1u);
        EXPECT_EQ(packet.size(), 516u);
    }
    EXPECT_FALSE(done.get());
    EXPECT_EQ(Text(client.GetErrorText()), "No answer packet received.");
    std::string fifth;
    EXPECT_FALSE(transfer.Receive(fifth, 0));
}

TEST_F(TftpClientTest, ErrorPacketEndsTheUploadWithTheServersText)
{
    const struct {
        int errorAfterBlocks;  // -1: in reply to the request
        std::string error;
        const char* text;
    } cases[] = {
        {-1, Error(1, "File not found"), "1:File not found"},
        {0, Error(3, "Disk full or allocation exceeded"), "3:Disk full or allocation exceeded"},
        {1, Error(0, ""), "0:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::future<bool> done = PutAsync("WEB1", Pattern(1500, 2));
        ExpectRequest(Request(2, "WEB1"));
        if (c.errorAfterBlocks < 0) {
            transfer.SendTo(c.error, clientAddress);
        } else {
            transfer.SendTo(Ack(0), clientAddress);
            std::string packet;
            for (int block = 1; block <= c.errorAfterBlocks; ++block) {
                ASSERT_TRUE(transfer.Receive(packet, kPacketWaitMs));
                transfer.Reply(Ack(unsigned(block)));
            }
            ASSERT_TRUE(transfer.Receive(packet, kPacketWaitMs));
            transfer.Reply(c.error);
        }
        EXPECT_FALSE(done.get());
        EXPECT_EQ(Text(client.GetErrorText()), c.text);
        // The block the server refused is not sent again.
        std::string repeat;
        EXPECT_FALSE(transfer.Receive(repeat, 0));
        // The text is handed out once.
        EXPECT_NE(Text(client.GetErrorText()), c.text);
    }
}

TEST_F(TftpClientTest, StrangersGetUnknownTransferIdAndTheTransferGoesOn)
{
    client.SetAnswerTimeout(kRepeatTimeoutMs);
    UdpPeer stranger;
    const std::string file = Pattern(700, 3);
    std::future<bool> done = PutAsync("WEB1", file);
    ExpectRequest(Request(2, "WEB1"));
    transfer.SendTo(Ack(0), clientAddress);
    // Block 1 twice: the strangers come while the repeat waits for its ACK.
    std::string packet;
    for (int send = 0; send < 2; ++send) {
        ASSERT_TRUE(transfer.Receive(packet, kPacketWaitMs));
        EXPECT_EQ(WordAt(packet, 2), 1u);
    }
    // An ERROR from another port would end the transfer if it were taken;
    // it is not answered either. The ACK is.
    stranger.SendTo(Error(2, "Access violation"), clientAddress);
    stranger.SendTo(Ack(1), clientAddress);
    std::string answer;
    ASSERT_TRUE(stranger.Receive(answer, kPacketWaitMs));
    EXPECT_EQ(answer, Error(5, "Unknown transfer ID"));
    // The request port is a stranger too once the transfer port is known.
    requests.SendTo(Ack(1), clientAddress);
    ASSERT_TRUE(requests.Receive(answer, kPacketWaitMs));
    EXPECT_EQ(answer, Error(5, "Unknown transfer ID"));

    transfer.Reply(Ack(1));
    // Further repeats of block 1 may still be under way.
    do {
        ASSERT_TRUE(transfer.Receive(packet, kPacketWaitMs));
    } while (WordAt(packet, 2) == 1u);
    EXPECT_EQ(WordAt(packet, 2), 2u);
    EXPECT_EQ(packet.size(), 4u + 188u);
    transfer.Reply(Ack(2));
    EXPECT_TRUE(done.get()) << Text(client.GetErrorText());
    EXPECT_FALSE(stranger.Receive(answer, 0));
}

TEST_F(TftpClientTest, RepeatedAckOfThePreviousBlockCausesNoResend)
{
    std::future<bool> done = PutAsync("WEB1", Pattern(100, 4));
    ExpectRequest(Request(2, "WEB1"));
    transfer.SendTo(Ack(0), clientAddress);
    std::string packet;
    ASSERT_TRUE(transfer.Receive(packet, kPacketWaitMs));
    transfer.Reply(Ack(0));
    // Well within the answer time-out: no second copy of block 1.
    EXPECT_FALSE(transfer.Receive(packet, 300));
    transfer.Reply(Ack(1));
    EXPECT_TRUE(done.get()) << Text(client.GetErrorText());
}

TEST_F(TftpClientTest, RefusedBeforeSending)
{
    const std::string longName(600, 'n');
    EXPECT_FALSE(client.PutFile(longName.c_str(), "x", 1));
    EXPECT_EQ(Text(client.GetErrorText()), "Destination file name too long");
    XJBinaryBuffer data("kept", 4);
    EXPECT_FALSE(client.GetFile(longName.c_str(), data));
    EXPECT_EQ(Text(client.GetErrorText()), "Destination file name too long");
    EXPECT_EQ(std::string(data.c_str(), 4), "kept");

    EXPECT_FALSE(client.PutFile("WEB1", nullptr, 10));
    EXPECT_EQ(Text(client.GetErrorText()), "No data to send");
    EXPECT_FALSE(client.PutFile("WEB1", "x", 0));
    EXPECT_EQ(Text(client.GetErrorText()), "No data to send");
    const std::string big(513, 'b');
    EXPECT_FALSE(client.SendDataPacket(big.data(), 513));
    EXPECT_EQ(Text(client.GetErrorText()), "Cannot generate packet.");
    EXPECT_FALSE(client.SendDataPacket(nullptr, 1));
    EXPECT_EQ(Text(client.GetErrorText()), "Cannot generate packet.");

    std::string packet;
    EXPECT_FALSE(requests.Receive(packet, 100));
}

TEST_F(TftpClientTest, DownloadAcknowledgesEveryBlockAndIgnoresRepeats)
{
    const struct {
        size_t length;
        bool repeatFirst;
    } cases[] = {{1000, true}, {1024, false}, {0, false}, {511, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string file = Pattern(c.length, 5);
        XJBinaryBuffer out;
        std::future<bool> done = GetAsync("image.bin", out);
        ExpectRequest(Request(1, "image.bin"));
        sockaddr_in to = clientAddress;
        unsigned block = 1;
        for (size_t sent = 0;; ++block) {
            const std::string part = file.substr(sent, 512);
            transfer.SendTo(Data(block, part), to);
            std::string ack;
            ASSERT_TRUE(transfer.Receive(ack, kPacketWaitMs));
            EXPECT_EQ(ack, Ack(block));
            if (block == 1 && c.repeatFirst && part.size() == 512) {
                transfer.SendTo(Data(1, part), to);
                ASSERT_TRUE(transfer.Receive(ack, kPacketWaitMs));
                EXPECT_EQ(ack, Ack(1));
            }
            sent += part.size();
            if (part.size() < 512) {
                break;
            }
        }
        EXPECT_TRUE(done.get()) << Text(client.GetErrorText());
        EXPECT_EQ(std::string(out.c_str(), size_t(out.GetLength())), file);
    }
}

TEST_F(TftpClientTest, DownloadFailuresKeepTheCallersBuffer)
{
    const struct {
        std::string reply;
        const char* text;
    } cases[] = {
        {Error(1, "File not found"), "1:File not found"},     {Ack(1), "No data packet received."},
        {std::string("\0\3", 2), "No data packet received."}, {Data(3, "ahead"), "Wrong packet number"},
        {Data(1, std::string(513, 'x')), "Cannot get data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        XJBinaryBuffer out("kept", 4);
        std::future<bool> done = GetAsync("image.bin", out);
        ExpectRequest(Request(1, "image.bin"));
        transfer.SendTo(c.reply, clientAddress);
        EXPECT_FALSE(done.get());
        EXPECT_EQ(Text(client.GetErrorText()), c.text);
        EXPECT_EQ(std::string(out.c_str(), size_t(out.GetLength())), "kept");
    }
}

TEST_F(TftpClientTest, DownloadRepeatsTheRequestAndGivesUpAfterThreeTimeOuts)
{
    client.SetAnswerTimeout(kShortTimeoutMs);
    XJBinaryBuffer out;
    std::future<bool> done = GetAsync("image.bin", out);
    for (int i = 0; i < 3; ++i) {
        ExpectRequest(Request(1, "image.bin"));
    }
    EXPECT_FALSE(done.get());
    EXPECT_EQ(Text(client.GetErrorText()), "No packet received.");
    std::string fourth;
    EXPECT_FALSE(requests.Receive(fourth, 0));
}

TEST_F(TftpClientTest, OversizedDatagramIsDroppedWithoutBlockingTheQueue)
{
    XJBinaryBuffer out;
    std::future<bool> done = GetAsync("image.bin", out);
    ExpectRequest(Request(1, "image.bin"));
    transfer.SendTo(std::string(1500, 'z'), clientAddress);
    transfer.SendTo(Data(1, "small"), clientAddress);
    std::string ack;
    ASSERT_TRUE(transfer.Receive(ack, kPacketWaitMs));
    EXPECT_EQ(ack, Ack(1));
    EXPECT_TRUE(done.get()) << Text(client.GetErrorText());
    EXPECT_EQ(std::string(out.c_str(), size_t(out.GetLength())), "small");
}

TEST(TftpClient, SocketFailuresGiveTheSocketsText)
{
    TftpClient client(2);
    EXPECT_FALSE(client.SetServerAddress("no-such-host.invalid", 69));
    const std::string text = Text(client.GetErrorText());
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text.find("getaddrinfo"), std::string::npos) << text;
}

// Against tftpd-hpa, which answers every request from a port of its own.
class TftpClientServerTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (int attempt = 0; attempt < 5 && !ready; ++attempt) {
            ASSERT_TRUE(server.Start(FreeUdpPort()));
            ready = WaitUntilServing();
            if (!ready) {
                server.Stop();
            }
        }
        ASSERT_TRUE(ready) << "in.tftpd did not start";
    }

    // Asks for a file that is not there until the server says so.
    bool WaitUntilServing()
    {
        TftpClient probe(2);
        probe.SetAnswerTimeout(50);
        if (!probe.SetServerAddress("127.0.0.1", uint32(server.Port()))) {
            return false;
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end && server.Running()) {
            XJBinaryBuffer nothing;
            if (!probe.GetFile("not-there", nothing) && Text(probe.GetErrorText()).rfind("1:", 0) == 0) {
                return true;
            }
        }
        return false;
    }

    TftpServer server;
    bool ready = false;
};

TEST_F(TftpClientServerTest, PutAndGetStoreAndReadIdenticalFiles)
{
    TftpClient client(2);
    ASSERT_TRUE(client.SetServerAddress("127.0.0.1", uint32(server.Port())));
    const struct {
        const char* name;
        size_t length;
    } files[] = {{"web1000.bin", 1000}, {"web1024.bin", 1024}, {"WEB1", 5000}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const std::string bytes = Pattern(f.length, unsigned(f.length));
        ASSERT_TRUE(client.PutFile(f.name, bytes.data(), int32(bytes.size()))) << Text(client.GetErrorText());
        EXPECT_EQ(ReadFile(server.Root() + "/" + f.name), bytes);
        XJBinaryBuffer back;
        ASSERT_TRUE(client.GetFile(f.name, back)) << Text(client.GetErrorText());
        EXPECT_EQ(std::string(back.c_str(), size_t(back.GetLength())), bytes);
    }

    XJBinaryBuffer missing;
    EXPECT_FALSE(client.GetFile("missing.bin", missing));
    EXPECT_EQ(Text(client.GetErrorText()).rfind("1:", 0), 0u);

    const std::string longName(600, 'n');
    EXPECT_FALSE(client.PutFile(longName.c_str(), "x", 1));
    EXPECT_EQ(Text(client.GetErrorText()), "Destination file name too long");
}

}  // namespace
