/*
 * Drives UsbOverlapped by hand: Begin attaches a block and returns a shared Transfer, and the
 * tests then play the device by passing that Transfer to Complete or Fail. What a reader sees
 * afterwards is checked through the event, the in-flight flag and GetResult, also for a read that
 * was detached, replaced or outlived its UsbOverlapped. The last two tests check which back end is
 * current while a fake exists, and which error the libusb back end leaves when a path opens
 * nothing.
 */
#include "FakeUsbDevice.h"

#include "Platform/PlatformError.h"
#include "Platform/PlatformUsb.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using Platform::UsbOverlapped;

TEST(PlatformUsbOverlapped, CompletionFillsTheAttachedBlockUpToItsLength)
{
    UsbOverlapped overlapped;
    ASSERT_NE(overlapped.GetEvent(), nullptr);
    char block[8];
    // The dots mark bytes that no completion has written, so the later comparison shows the copied
    // part and the untouched tail alike.
    std::memset(block, '.', sizeof block);
    uint32 count = 99;
    uint32 error = 0;
    EXPECT_FALSE(overlapped.GetResult(count, error));
    EXPECT_EQ(error, Platform::kErrorIoIncomplete);

    // Only 4 of the 8 bytes are offered, so the 8-byte completion below is cut: count becomes 4
    // and the last four dots stay.
    std::shared_ptr<UsbOverlapped::Transfer> transfer = overlapped.Begin(block, 4);
    EXPECT_TRUE(overlapped.IsInFlight());
    EXPECT_FALSE(overlapped.GetResult(count, error));
    EXPECT_EQ(error, Platform::kErrorIoIncomplete);
    EXPECT_FALSE(Platform::IsEventSet(overlapped.GetEvent()));

    UsbOverlapped::Complete(transfer, "abcdefgh", 8, 0);
    EXPECT_TRUE(Platform::IsEventSet(overlapped.GetEvent()));
    EXPECT_FALSE(overlapped.IsInFlight());
    ASSERT_TRUE(overlapped.GetResult(count, error));
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(std::string(block, 8), "abcd....");
    // A second completion of the same read changes nothing.
    UsbOverlapped::Complete(transfer, "zzzz", 4, Platform::kErrorGenFailure);
    EXPECT_TRUE(overlapped.GetResult(count, error));

    // The next read resets the event; an error comes back with no bytes.
    transfer = overlapped.Begin(block, 8);
    EXPECT_FALSE(Platform::IsEventSet(overlapped.GetEvent()));
    UsbOverlapped::Complete(transfer, nullptr, 0, Platform::kErrorOperationAborted);
    EXPECT_FALSE(overlapped.GetResult(count, error));
    EXPECT_EQ(error, Platform::kErrorOperationAborted);
    // count held 4 from the first read, so the zero shows that a failed result overwrites it too.
    EXPECT_EQ(count, 0u);
}

TEST(PlatformUsbOverlapped, LateCompletionOfAReadLetGoTouchesNothing)
{
    char block[4] = {'.', '.', '.', '.'};
    std::shared_ptr<UsbOverlapped::Transfer> detached;
    std::shared_ptr<UsbOverlapped::Transfer> replaced;
    {
        UsbOverlapped overlapped;
        detached = overlapped.Begin(block, 4);
        // Detach drops the read while the test still holds its Transfer, so the completion below
        // has a live object but no block or event to reach.
        overlapped.Detach();
        EXPECT_FALSE(overlapped.IsInFlight());
        UsbOverlapped::Complete(detached, "1111", 4, 0);
        EXPECT_FALSE(Platform::IsEventSet(overlapped.GetEvent()));
        EXPECT_EQ(std::string(block, 4), "....");

        // A new read lets go of the one still running.
        replaced = overlapped.Begin(block, 4);
        // Different digits tell which read wrote: the 2s of the replaced read must not appear, and
        // the two 3s of the current one leave two dots.
        std::shared_ptr<UsbOverlapped::Transfer> current = overlapped.Begin(block, 2);
        UsbOverlapped::Complete(replaced, "2222", 4, 0);
        EXPECT_FALSE(Platform::IsEventSet(overlapped.GetEvent()));
        EXPECT_EQ(std::string(block, 4), "....");
        UsbOverlapped::Complete(current, "33", 2, 0);
        EXPECT_EQ(std::string(block, 4), "33..");
        // Still running when the scope ends, so the UsbOverlapped is destroyed with a read in
        // flight, while block lives on to be compared.
        replaced = overlapped.Begin(block, 4);
    }
    // The overlapped (and its event) are gone; the read still ends safely.
    UsbOverlapped::Complete(replaced, "4444", 4, 0);
    EXPECT_EQ(std::string(block, 4), "33..");
}

TEST(PlatformUsbOverlapped, StartThatFailedLeavesTheEventReset)
{
    UsbOverlapped overlapped;
    char block[4];
    std::shared_ptr<UsbOverlapped::Transfer> transfer = overlapped.Begin(block, 4);
    // Unlike the successful completion above, Fail does not signal the event, so the error is
    // learnt from GetResult and not by waiting.
    UsbOverlapped::Fail(transfer, Platform::kErrorDeviceNotConnected);
    EXPECT_FALSE(overlapped.IsInFlight());
    EXPECT_FALSE(Platform::IsEventSet(overlapped.GetEvent()));
    uint32 count = 0;
    uint32 error = 0;
    EXPECT_FALSE(overlapped.GetResult(count, error));
    EXPECT_EQ(error, Platform::kErrorDeviceNotConnected);
}

TEST(PlatformUsbBackend, InstalledBackEndReplacesLibUsbUntilRemoved)
{
    const uint32 generation = Platform::GetUsbBackendGeneration();
    {
        // The fake is installed for as long as it lives: constructing it makes it current and
        // changes the generation, and leaving the scope brings libusb back.
        FakeUsbBackend fake;
        EXPECT_EQ(&Platform::GetUsbBackend(), &fake);
        EXPECT_NE(Platform::GetUsbBackendGeneration(), generation);
    }
    EXPECT_EQ(&Platform::GetUsbBackend(), &Platform::GetLibUsbBackend());
}

TEST(PlatformUsbLibUsb, PathsThatNameNoDeviceDoNotOpen)
{
    Platform::UsbBackend& libusb = Platform::GetLibUsbBackend();
    if (!libusb.IsAvailable()) {
        GTEST_SKIP() << "libusb cannot be initialised here";
    }
    FakeUsbTree tree;
    ASSERT_TRUE(tree.Ok());
    const std::string listed = tree.AddInterface("2-1", 0x4e56, 0x0114, 0, 2, 9);
    const struct {
        std::string path;
        uint32 error;
    } cases[] = {
        {"", Platform::kErrorFileNotFound},
        {"/nonexistent/1-1:1.0", Platform::kErrorFileNotFound},
        {"no-colon-here", Platform::kErrorFileNotFound},
        // Listed in sysfs, but its node /dev/bus/usb/002/009 does not exist.
        {listed, Platform::kErrorFileNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::unique_ptr<Platform::UsbDeviceHandle> handle;
        // Cleared for each path, since an error left by the previous one would satisfy the same
        // check.
        Platform::SetLastError(0);
        EXPECT_FALSE(libusb.OpenDevice(c.path.c_str(), handle));
        EXPECT_EQ(Platform::GetLastError(), c.error);
        EXPECT_EQ(handle, nullptr);
    }
}
