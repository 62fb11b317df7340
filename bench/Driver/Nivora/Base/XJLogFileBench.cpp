// Log lines per second from one and four threads into one file, each line
// written to the file before the call returns, beside fprintf + fflush per
// line (the same durability: a crash loses no line) and beside plain fprintf
// through stdio's buffer (which a crash may lose); and the cost of a log call
// that the masks refuse.
#include "Base/XJLogFile.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

class BenchDir {
public:
    BenchDir()
    {
        char pattern[] = "/tmp/nivora-logbench-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_Path = made ? made : "/tmp";
    }
    ~BenchDir()
    {
        if (DIR* dir = opendir(m_Path.c_str())) {
            while (dirent* e = readdir(dir)) {
                const std::string name = e->d_name;
                if (name != "." && name != "..") {
                    unlink((m_Path + "/" + name).c_str());
                }
            }
            closedir(dir);
        }
        rmdir(m_Path.c_str());
    }
    std::string File(const char* name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};

BenchDir& Dir()
{
    static BenchDir dir;
    return dir;
}

XJLogFileList* g_List = nullptr;
FILE* g_File = nullptr;

void BM_XJLogFileList_Log(benchmark::State& state)
{
    if (state.thread_index() == 0) {
        g_List = new XJLogFileList();
        XJLogFile* file = g_List->CreateLogFile();
        file->Open(0xFFFFFFFFu, 0xFFFFFFFFu, Dir().File("bench.txt").c_str(), false, false, 0);
        file->SetLogTypeName(2, "Middle type");
    }
    int i = 0;
    for (auto _ : state) {
        g_List->Log(2, 32, "Bench::Run", "Value %d of thread %d", i++, int(state.thread_index()));
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        delete g_List;
        g_List = nullptr;
        unlink(Dir().File("bench.txt").c_str());
    }
}
BENCHMARK(BM_XJLogFileList_Log)->Threads(1)->Threads(4)->UseRealTime();

// The peer: the same columns with a ready time stamp, through stdio's buffer.
void BM_Fprintf(benchmark::State& state)
{
    if (state.thread_index() == 0) {
        g_File = std::fopen(Dir().File("fprintf.txt").c_str(), "wb");
    }
    const int tid = int(gettid());
    int i = 0;
    for (auto _ : state) {
        std::fprintf(g_File, "%s, %5d, %s, %s, %s, Value %d of thread %d\r\n", "2024-05-06 07:08:09.123456", tid,
                     "Middle type", "Trace    ", "Bench::Run", i++, int(state.thread_index()));
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        std::fclose(g_File);
        g_File = nullptr;
        unlink(Dir().File("fprintf.txt").c_str());
    }
}
BENCHMARK(BM_Fprintf)->Threads(1)->Threads(4)->UseRealTime();

// The peer of equal durability: every line handed to the kernel before the
// next, and a line of one thread never split by another's.
void BM_FprintfFflush(benchmark::State& state)
{
    if (state.thread_index() == 0) {
        g_File = std::fopen(Dir().File("fflush.txt").c_str(), "wb");
    }
    const int tid = int(gettid());
    int i = 0;
    for (auto _ : state) {
        flockfile(g_File);
        std::fprintf(g_File, "%s, %5d, %s, %s, %s, Value %d of thread %d\r\n", "2024-05-06 07:08:09.123456", tid,
                     "Middle type", "Trace    ", "Bench::Run", i++, int(state.thread_index()));
        std::fflush(g_File);
        funlockfile(g_File);
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        std::fclose(g_File);
        g_File = nullptr;
        unlink(Dir().File("fflush.txt").c_str());
    }
}
BENCHMARK(BM_FprintfFflush)->Threads(1)->Threads(4)->UseRealTime();

// A call whose type is not in the file's mask: only the mask test runs.
void BM_XJLogFileList_MaskedOff(benchmark::State& state)
{
    XJLogFileList list;
    XJLogFile* file = list.CreateLogFile();
    file->Open(1, 0xFFFFFFFFu, Dir().File("masked.txt").c_str(), false, false, 0);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(list.Log(4, 32, "Bench::Run", "Value %d of %s", i++, "masked"));
    }
    list.CloseAll(true);
}
BENCHMARK(BM_XJLogFileList_MaskedOff);

void BM_XJLogFile_MaskedOff(benchmark::State& state)
{
    XJLogFile file;
    file.Open(1, 16, Dir().File("masked1.txt").c_str(), false, false, 0);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(file.Log(1, 32, "Bench::Run", "Value %d of %s", i++, "masked"));
    }
    file.CloseFile(true);
}
BENCHMARK(BM_XJLogFile_MaskedOff);

}  // namespace

BENCHMARK_MAIN();
