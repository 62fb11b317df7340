// A 1 MB upload to tftpd-hpa on loopback through TftpClient, beside the
// tftp-hpa client putting the same file to the same server. Each run checks
// the stored file and fails when a byte is missing or wrong.
#include "Base/TftpClient.h"

#include "TftpTestUtil.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace tftptest;

// Both clients send this size, so their times compare directly; it must fit the int32 passed to
// PutFile.
constexpr size_t kFileBytes = 1 << 20;

// One server for the whole run, started once it answers.
TftpServer* Server()
{
    // The static is initialised once, so a null result is kept too: later callers skip at once
    // instead of trying again.
    static std::unique_ptr<TftpServer> server = [] {
        std::unique_ptr<TftpServer> s(new TftpServer());
        for (int attempt = 0; attempt < 5; ++attempt) {
            // A failed start uses up one of the five attempts, and the next asks for a port again.
            if (!s->Start(FreeUdpPort())) {
                continue;
            }
            TftpClient probe(2);
            // A short timeout lets a probe sent before the server listens fail soon and be
            // repeated, until the 10 s are over or the server has exited.
            probe.SetAnswerTimeout(50);
            probe.SetServerAddress("127.0.0.1", uint32(s->Port()));
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (std::chrono::steady_clock::now() < end && s->Running()) {
                XJBinaryBuffer nothing;
                if (!probe.GetFile("not-there", nothing)) {
                    const XJStringA text = probe.GetErrorText();
                    // TFTP error code 1 means file not found, so this failure proves that the
                    // server answered. Other errors, a timeout among them, keep the loop probing.
                    // rfind from position 0 matches only a prefix: "1:" passes, "11:" does not.
                    if (std::string(text.c_str()).rfind("1:", 0) == 0) {
                        return s;
                    }
                }
            }
            s->Stop();
        }
        return std::unique_ptr<TftpServer>();
    }();
    return server.get();
}

void BM_TftpClient_Put(benchmark::State& state)
{
    TftpServer* server = Server();
    if (!server) {
        state.SkipWithError("in.tftpd did not start");
        return;
    }
    const std::string bytes = Pattern(kFileBytes, 7);
    TftpClient client(2);
    client.SetServerAddress("127.0.0.1", uint32(server->Port()));
    for (auto _ : state) {
        if (!client.PutFile("ours.bin", bytes.data(), int32(bytes.size()))) {
            state.SkipWithError(client.GetErrorText().c_str());
            break;
        }
        // Reading the stored file back and comparing it stays out of the measured time.
        state.PauseTiming();
        if (ReadFile(server->Root() + "/ours.bin") != bytes) {
            state.SkipWithError("the stored file differs");
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}
BENCHMARK(BM_TftpClient_Put)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: tftp-hpa's client, one process per transfer as it is used.
void BM_TftpHpaClient_Put(benchmark::State& state)
{
    TftpServer* server = Server();
    if (!server) {
        state.SkipWithError("in.tftpd did not start");
        return;
    }
    // The same Pattern arguments as in BM_TftpClient_Put, so both clients send equal bytes.
    const std::string bytes = Pattern(kFileBytes, 7);
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char dir[] = "/tmp/nivora-tftpbench-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string local = std::string(dir) + "/peer.bin";
    // The temporary stream is closed at the end of this statement, which puts the bytes in the
    // file before tftp reads it.
    std::ofstream(local, std::ios::binary) << bytes;
    // posix_spawn takes pointers to non-const char, so each argument is a named string that
    // outlives the loop. Binary mode keeps tftp from translating line ends, which would change the
    // bytes.
    std::string program = "/usr/bin/tftp", a1 = "-m", a2 = "binary", a3 = "127.0.0.1",
                port = std::to_string(server->Port()), a5 = "-c", a6 = "put", a8 = "peer.bin";
    std::string localArg = local;
    char* argv[] = {&program[0], &a1[0], &a2[0], &a3[0], &port[0], &a5[0], &a6[0], &localArg[0], &a8[0], nullptr};
    for (auto _ : state) {
        pid_t pid = -1;
        int status = -1;
        // waitpid runs only after a successful spawn, and the exit status is read only after a
        // normal exit; a child killed by a signal counts as failed.
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("tftp failed");
            break;
        }
        state.PauseTiming();
        if (ReadFile(server->Root() + "/peer.bin") != bytes) {
            state.SkipWithError("the stored file differs");
        }
        state.ResumeTiming();
    }
    // A failed transfer breaks out to here as well; the file goes first because rmdir removes only
    // an empty folder.
    unlink(local.c_str());
    rmdir(dir);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}
// Wall time, since the work is done in a child process whose CPU time is not this process's.
BENCHMARK(BM_TftpHpaClient_Put)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
