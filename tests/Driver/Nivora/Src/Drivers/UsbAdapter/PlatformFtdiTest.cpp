#include "Platform/PlatformFtdi.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Platform;

namespace {

// Every call a caller can make on a back end without a usable device fails
// cleanly and at once.
void ExpectNothingUsable(FtdiBackend& b)
{
    uint32 count = 99;
    FtStatus st = b.CreateDeviceInfoList(&count);
    EXPECT_EQ(count, 0u);
    if (st == kFtOk) {
        char serial[kFtdiTextLength] = {0};
        char desc[kFtdiTextLength] = {0};
        FtdiHandle h = FtdiInvalidHandle();
        EXPECT_NE(b.GetDeviceInfoDetail(0, serial, desc, &h), kFtOk);
    }
    FtdiHandle handle = FtdiInvalidHandle();
    EXPECT_NE(b.Open(0, &handle), kFtOk);
    EXPECT_EQ(handle, FtdiInvalidHandle());

    // A handle the back end never gave out.
    int dummy = 0;
    FtdiHandle foreign = &dummy;
    uint8 buf[4] = {0};
    uint32 n = 7;
    EXPECT_NE(b.Read(foreign, buf, sizeof(buf), &n), kFtOk);
    EXPECT_EQ(n, 0u);
    EXPECT_NE(b.Write(foreign, buf, sizeof(buf), &n), kFtOk);
    EXPECT_NE(b.GetQueueStatus(foreign, &n), kFtOk);
    EXPECT_NE(b.SetLatencyTimer(foreign, 2), kFtOk);
    EXPECT_NE(b.SetUSBParameters(foreign, 64, 64), kFtOk);
    int32 port = 0;
    EXPECT_NE(b.GetComPortNumber(foreign, &port), kFtOk);
    uint32 errors = 0;
    EXPECT_FALSE(b.ClearCommError(foreign, &errors, nullptr));
    EXPECT_NE(b.Close(foreign), kFtOk);
}

}  // namespace

TEST(PlatformFtdi, MissingLibraryIsNotAvailable)
{
    std::unique_ptr<FtdiBackend> b(CreateLibFtdiBackend("libnivora-absent-ftdi.so.0"));
    EXPECT_FALSE(b->IsAvailable());
    EXPECT_FALSE(b->IsAvailable());  // the answer is kept
    ExpectNothingUsable(*b);
}

TEST(PlatformFtdi, RealLibraryWithoutDevices)
{
    // libftdi1 may or may not be installed, and there is no adapter here:
    // either way nothing is found and nothing opens.
    std::unique_ptr<FtdiBackend> b(CreateLibFtdiBackend());
    b->IsAvailable();
    ExpectNothingUsable(*b);
}

TEST(PlatformFtdi, InstalledBackendReplacesTheRealOne)
{
    FtdiBackend& real = GetFtdiBackend();
    std::unique_ptr<FtdiBackend> other(CreateLibFtdiBackend("libnivora-absent-ftdi.so.0"));
    const uint32 before = GetFtdiBackendGeneration();
    SetFtdiBackend(other.get());
    EXPECT_EQ(&GetFtdiBackend(), other.get());
    EXPECT_NE(GetFtdiBackendGeneration(), before);
    SetFtdiBackend(nullptr);
    EXPECT_EQ(&GetFtdiBackend(), &real);
}
