// A process that forbids membarrier after start-up (a seccomp filter set by
// a sandbox once the library is loaded): the first heavy barrier fails, and
// from then on both sides must fence; the ring's data path keeps delivering
// every byte in order across the change.
#include "Base/XJRingBuffer.h"
#include "Platform/PlatformBarrier.h"
#include "XJRingBufferStress.h"

#include <gtest/gtest.h>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/membarrier.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <thread>

namespace {

#if defined(__x86_64__)
constexpr uint32 kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32 kAuditArch = AUDIT_ARCH_AARCH64;
#else
constexpr uint32 kAuditArch = 0;
#endif

// Exit codes of the child.
constexpr int kPassed = 0;
constexpr int kNoSeccomp = 77;

// membarrier fails with EPERM from here on; everything else is allowed.
bool ForbidMembarrier()
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_membarrier, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{sizeof filter / sizeof filter[0], filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) != 0) {
        return false;
    }
    return syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0u, 0) == -1 && errno == EPERM;
}

// The child's part: a writer that pauses now and then, so that the reader
// goes to sleep on the data event (its registration passes the heavy
// barrier) many times, the first of them failing.
int StreamAfterTheFilter()
{
    if (!ForbidMembarrier()) {
        return kNoSeccomp;
    }
    constexpr int64 kTotal = 4 << 20;
    constexpr int32 kCapacity = 4093;  // odd: pieces split at every offset
    XJRingBuffer rb;
    if (rb.Create(kCapacity) != 0) {
        return 10;
    }
    std::thread writer([&] {
        int64 at = 0;
        uint8 piece[701];
        int pieces = 0;
        while (at < kTotal) {
            const int32 n = int32(std::min<int64>(1 + (at * 31) % int64(sizeof piece), kTotal - at));
            if (rb.FreeBytes() < n) {
                std::this_thread::yield();
                continue;
            }
            for (int32 i = 0; i < n; ++i) {
                piece[i] = RingStress::StreamByte(at + i);
            }
            rb.Write(piece, n, false);
            at += n;
            if (++pieces % 256 == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int64 at = 0;
    int code = kPassed;
    uint8 buf[1500];
    while (at < kTotal && code == kPassed) {
        if (std::chrono::steady_clock::now() > deadline) {
            code = 11;
            break;
        }
        if (rb.BufferFilled() == 0) {
            rb.GetDataEvent().Wait(1000);
            continue;
        }
        int32 got = 0;
        rb.Read(buf, int32(sizeof buf), &got);
        for (int32 i = 0; i < got; ++i) {
            if (buf[i] != RingStress::StreamByte(at + i)) {
                std::fprintf(stderr, "byte %lld differs\n", static_cast<long long>(at + i));
                code = 12;
                break;
            }
        }
        at += got;
    }
    writer.join();
    if (code == kPassed && Platform::IsBarrierAsymmetric()) {
        std::fprintf(stderr, "the light side still relies on the failed heavy barrier\n");
        code = 13;
    }
    if (code == kPassed && rb.GetLostBytes() != 0) {
        code = 14;
    }
    return code;
}

}  // namespace

TEST(PlatformBarrier, AFailedHeavyBarrierFallsBackToFencesAndTheRingStillDeliversEveryByte)
{
    if (kAuditArch == 0 || !Platform::IsBarrierAsymmetric()) {
        GTEST_SKIP() << "membarrier is not in use here";
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        _exit(StreamAfterTheFilter());
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (WEXITSTATUS(status) == kNoSeccomp) {
        GTEST_SKIP() << "no seccomp filter can be set here";
    }
    EXPECT_EQ(WEXITSTATUS(status), kPassed);
    // The parent's registration is untouched by the child's filter.
    EXPECT_TRUE(Platform::IsBarrierAsymmetric());
}
