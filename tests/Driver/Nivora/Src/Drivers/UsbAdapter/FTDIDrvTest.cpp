/*
 * Checks FTDIDrv against a fake FTDI library whose devices, status codes and call counts the tests
 * set and read. The static functions list and look up adapters by product description, serial
 * number, port or index, and what they yield is the device number that OpenDevice takes as
 * CP_DeviceNumber. Tests on an open device switch one library call at a time to failure and look
 * at the return value, the kept status and the log. The last test leaves the fake out and uses
 * real back ends, so it has no fixture and must reset the process-wide back end itself.
 */
#include "Src/Drivers/FTDIDrv.h"

#include "Support/LogCapture.h"
#include "UsbAdapterSim.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The product text that is searched for. It is compared whole and with case, so the fake devices
// must carry it letter by letter to count as matches.
const char* const kAdapter = "Veltrana QJ8669/USB";

class FTDIDrvTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so device list and call counts start empty every
    // time.
    void SetUp() override { ftdi.Install(); }

    // OpenDevice needs these parameters; a test for a missing one passes an empty ParamExchange
    // instead.
    ParamExchange OpenParams(int32 number)
    {
        ParamExchange p;
        p.SetParameter("CP_Product", XJStringA(kAdapter), true);
        p.SetParameter("CP_DeviceNumber", int32_t(number), true);
        return p;
    }

    // Drivers are locals of the test bodies and are therefore gone before this member is
    // destroyed, which matters because their destructor may still close a handle through it.
    FakeFtdiBackend ftdi;
    XJLogFileList logs;
};

// Devices of several kinds: two adapters, one that differs only by case,
// a converter of another make.
void AddMixedDevices(FakeFtdiBackend& ftdi)
{
    // The order of adding gives the device numbers 0 to 3. For kAdapter only 0 and 3 match, so the
    // number of a device and its index among the matches differ: index 1 is device 3. The port -1
    // stands for a device without a COM port, which is listed as "Unknown".
    ftdi.AddDevice("123", kAdapter, 5);
    ftdi.AddDevice("X1", "veltrana qj8669/usb", 6);
    ftdi.AddDevice("FT0001", "FT232R USB UART", 7);
    ftdi.AddDevice("A7", kAdapter, -1);
}

}  // namespace

TEST_F(FTDIDrvTest, EnumerationMatchesTheWholeDescriptionExactly)
{
    AddMixedDevices(ftdi);
    LogCapture log(logs);
    uint32 count = 0;
    // The 99 is there to show that the vector is extended and not cleared.
    std::vector<uint32> numbers{99};
    std::vector<XJStringA> serials;
    std::vector<XJStringA> ports;
    ASSERT_TRUE(FTDIDrv::EnumDevices(kAdapter, count, &numbers, &serials, &ports, &logs));
    // Counts the matches of this call, 2, and not the vector, which now holds 3 entries.
    EXPECT_EQ(count, 2u);
    // Appended to what the caller had.
    EXPECT_EQ(numbers, (std::vector<uint32>{99, 0, 3}));
    ASSERT_EQ(serials.size(), 2u);
    EXPECT_EQ(serials[0], "123");
    EXPECT_EQ(serials[1], "A7");
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0], "COM5");
    EXPECT_EQ(ports[1], "Unknown");
    // The port of a device that is not open is read by opening and closing it.
    EXPECT_EQ(ftdi.OpenCalls(), 2);
    // Four devices are present but only the two matches were opened: a device with another
    // description is skipped before its port is asked for.
    EXPECT_EQ(ftdi.CloseCalls(), 2);
    EXPECT_TRUE(log.Contains("Skip FTDI device because of different description "
                             "('Veltrana QJ8669/USB'!='veltrana qj8669/usb')"));
    EXPECT_TRUE(log.Contains("Leave, numDevs= 2"));

    // Vectors are optional.
    ASSERT_TRUE(FTDIDrv::EnumDevices(kAdapter, count, nullptr, nullptr, nullptr));
    EXPECT_EQ(count, 2u);
}

TEST_F(FTDIDrvTest, EnumerationWithoutDevicesFindsNone)
{
    // Starts at 7 to prove that the count is written even when there is nothing to list. Finding
    // no device is a success, not an error.
    uint32 count = 7;
    std::vector<uint32> numbers;
    std::vector<XJStringA> serials;
    std::vector<XJStringA> ports;
    EXPECT_TRUE(FTDIDrv::EnumDevices(kAdapter, count, &numbers, &serials, &ports));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(numbers.empty());
    EXPECT_TRUE(serials.empty());
    EXPECT_TRUE(ports.empty());
}

TEST_F(FTDIDrvTest, EnumerationFailures)
{
    AddMixedDevices(ftdi);
    LogCapture log(logs);
    uint32 count = 0;
    std::vector<uint32> numbers;

    // The list itself cannot be built, so nothing is added to numbers; the check after the next
    // failure relies on that.
    ftdi.listStatus = Platform::kFtIoError;
    EXPECT_FALSE(FTDIDrv::EnumDevices(kAdapter, count, &numbers, nullptr, nullptr, &logs));
    EXPECT_TRUE(log.Contains("Leave, FT_CreateDeviceInfoList failed"));
    ftdi.listStatus = 0;

    // A failing entry ends the walk; what was found stays.
    ftdi.detailFailIndex = 2;
    EXPECT_FALSE(FTDIDrv::EnumDevices(kAdapter, count, &numbers, nullptr, nullptr, &logs));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(numbers, (std::vector<uint32>{0}));
    EXPECT_TRUE(log.Contains("Leave, FT_GetDeviceInfoDetail (2) failed"));
    ftdi.detailFailIndex = -1;

    ftdi.available = false;
    ftdi.Install();  // a new back end state is looked at again
    EXPECT_FALSE(FTDIDrv::IsDriverAvailable());
    EXPECT_FALSE(FTDIDrv::EnumDevices(kAdapter, count, &numbers, nullptr, nullptr, &logs));
    // The count still held 1 from the call before, so it is set to 0 even when the driver is not
    // available.
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(log.Contains("Leave, IsDriverAvailable returned false"));
}

TEST_F(FTDIDrvTest, SerialNumbersCompareAsTextUnlessBothAreNumbers)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // If both texts are all digits, leading zeros do not count; otherwise the texts must be
    // identical. "12A" is not cut down to 12, and an empty text is no number, so it differs from
    // "0". The 30-digit rows exceed any built-in integer, and the last pair differs only in its
    // final digit, which a conversion to double would lose. The comparison therefore has to work
    // on the digits.
    const Case cases[] = {
        {"0123", "123", true},
        {"123", "123", true},
        {"00", "0", true},
        {"A7", "A7", true},
        {"A7", "a7", false},
        {"7", "A7", false},
        {"12A", "12", false},
        {"", "0", false},
        {"", "", true},
        {"123456789012345678901234567890", "0123456789012345678901234567890", true},
        {"123456789012345678901234567890", "123456789012345678901234567891", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FTDIDrv::SameSerialNumber(XJStringA(c.a), XJStringA(c.b)), c.same) << c.a << " / " << c.b;
    }

    AddMixedDevices(ftdi);
    uint32 number = 99;
    // Device 0 has the serial "123", so the leading zero is ignored in the search as well.
    EXPECT_TRUE(FTDIDrv::FindDeviceBySerialNumber(number, kAdapter, XJStringA("0123")));
    EXPECT_EQ(number, 0u);
    EXPECT_TRUE(FTDIDrv::FindDeviceBySerialNumber(number, kAdapter, XJStringA("A7")));
    EXPECT_EQ(number, 3u);
    // Neither a serial of another product nor a number read out of a text.
    EXPECT_FALSE(FTDIDrv::FindDeviceBySerialNumber(number, kAdapter, XJStringA("X1")));
    EXPECT_FALSE(FTDIDrv::FindDeviceBySerialNumber(number, kAdapter, XJStringA("7")));
}

TEST_F(FTDIDrvTest, LookupsByPortAndIndex)
{
    AddMixedDevices(ftdi);
    uint32 number = 99;
    EXPECT_TRUE(FTDIDrv::FindDeviceByPort(number, kAdapter, XJStringA("COM5")));
    EXPECT_EQ(number, 0u);
    // The port name must match exactly, without number parsing or case folding. COM6 does exist,
    // but on the device whose description differs by case, so it is not found for this product.
    for (const char* other : {"COM05", "com5", "COM6", "COM", "Unknow"}) {
        EXPECT_FALSE(FTDIDrv::FindDeviceByPort(number, kAdapter, XJStringA(other))) << other;
    }
    EXPECT_TRUE(FTDIDrv::GetDeviceNumberByIndex(number, kAdapter, 1));
    EXPECT_EQ(number, 3u);
    // Indexes count the matches from 0, and with two matches 2 is the first one past the end.
    EXPECT_FALSE(FTDIDrv::GetDeviceNumberByIndex(number, kAdapter, 2));

    XJStringA description;
    // This lookup takes no product, so it also finds the converter of the other make.
    EXPECT_TRUE(FTDIDrv::GetDescriptionByComPort(description, 7));
    EXPECT_EQ(description, "FT232R USB UART");
    EXPECT_FALSE(FTDIDrv::GetDescriptionByComPort(description, 8));
}

TEST_F(FTDIDrvTest, ComPortOfAClosedDeviceNeedsOpenReadAndClose)
{
    ftdi.AddDevice("1", kAdapter, 9);
    int32 port = 0;
    ASSERT_TRUE(FTDIDrv::GetComPortNumber(0, nullptr, port));
    EXPECT_EQ(port, 9);
    EXPECT_EQ(ftdi.OpenCalls(), 1);
    EXPECT_EQ(ftdi.CloseCalls(), 1);

    // The open status is still good here: a failing close is enough to make the whole call fail.
    ftdi.closeStatus = Platform::kFtIoError;
    port = 0;
    EXPECT_FALSE(FTDIDrv::GetComPortNumber(0, nullptr, port));
    ftdi.closeStatus = 0;

    ftdi.openStatus = Platform::kFtDeviceNotOpened;
    EXPECT_FALSE(FTDIDrv::GetComPortNumber(0, nullptr, port));
    ftdi.openStatus = 0;

    // Through the handle of an open device: no second open.
    FTDIDrv drv(logs);
    ParamExchange p = OpenParams(0);
    ASSERT_TRUE(drv.OpenDevice(p));
    // The calls above have already raised the counter, so the check compares with this value and
    // not with a fixed number.
    const int opens = ftdi.OpenCalls();
    uint32 count = 0;
    std::vector<XJStringA> ports;
    // EnumDevices is static and is given no handle by the caller, yet it reads the port of the
    // device that drv holds without opening it again.
    ASSERT_TRUE(FTDIDrv::EnumDevices(kAdapter, count, nullptr, nullptr, &ports));
    EXPECT_EQ(ports, (std::vector<XJStringA>{XJStringA("COM9")}));
    EXPECT_EQ(ftdi.OpenCalls(), opens);
}

TEST_F(FTDIDrvTest, OpenAndClose)
{
    ftdi.AddDevice("1", kAdapter, 3);
    {
        FTDIDrv drv(logs);
        LogCapture log(drv.m_LogList);
        ParamExchange p = OpenParams(0);
        ASSERT_TRUE(drv.OpenDevice(p));
        EXPECT_TRUE(drv.IsDeviceOpen());
        EXPECT_TRUE(log.Contains("Enter, this= "));
        EXPECT_TRUE(log.Contains("product= Veltrana QJ8669/USB, ftdiDeviceNumber= 0"));
        EXPECT_TRUE(log.Contains("Leave, retuned true"));
        // A second open does not call the library again.
        EXPECT_TRUE(drv.OpenDevice(p));
        EXPECT_EQ(ftdi.OpenCalls(), 1);

        drv.CloseDevice();
        EXPECT_FALSE(drv.IsDeviceOpen());
        EXPECT_EQ(ftdi.CloseCalls(), 1);
        ASSERT_TRUE(drv.OpenDevice(p));  // may be opened again
    }
    // The destructor closed the handle.
    EXPECT_EQ(ftdi.CloseCalls(), 2);
    EXPECT_FALSE(ftdi.DeviceAt(0).open);
}

TEST_F(FTDIDrvTest, OpenFailures)
{
    ftdi.AddDevice("1", kAdapter, 3);
    {
        FTDIDrv drv(logs);
        ParamExchange none;
        EXPECT_FALSE(drv.OpenDevice(none));
        EXPECT_EQ(drv.m_ErrorMsg.GetErrorCode(), ERR_NOT_FOUND);
        // The missing parameters are noticed before the library is called.
        EXPECT_EQ(ftdi.OpenCalls(), 0);
    }
    {
        FTDIDrv drv(logs);
        ParamExchange p = OpenParams(4);  // no such device
        EXPECT_FALSE(drv.OpenDevice(p));
        EXPECT_EQ(drv.m_ErrorMsg.GetErrorCode(), ERR_CANNOT_OPEN);
        // The text names both levels, the library call that failed and OpenDevice which passed the
        // failure on. Find answers -1 when the text is absent.
        EXPECT_NE(drv.m_ErrorMsg.GetText().Find("FTDIDrv::OpenDevice"), -1);
        EXPECT_NE(drv.m_ErrorMsg.GetText().Find("FTDIDrv::FT_Open"), -1);
        EXPECT_EQ(drv.GetLastStatus(), Platform::kFtDeviceNotOpened);
    }
    {
        // The open status stays good and only the handle is unusable, so the driver has to check
        // the handle as well as the status.
        ftdi.openGivesInvalidHandle = true;
        FTDIDrv drv(logs);
        ParamExchange p = OpenParams(0);
        EXPECT_FALSE(drv.OpenDevice(p));
        EXPECT_EQ(drv.m_ErrorMsg.GetErrorCode(), ERR_CANNOT_OPEN);
        ftdi.openGivesInvalidHandle = false;
    }
    {
        ftdi.available = false;
        ftdi.Install();
        FTDIDrv drv(logs);
        ParamExchange p = OpenParams(0);
        EXPECT_FALSE(drv.OpenDevice(p));
        EXPECT_EQ(drv.m_ErrorMsg.GetErrorCode(), ERR_CANNOT_OPEN);
        EXPECT_NE(drv.m_ErrorMsg.GetText().Find("FTDIDrv::FT_Open"), -1);
    }
}

// Calls that move data or ask for errors fail without a device, and Read also sets len to 0 so
// that a caller does not take the buffer for filled. The two setters return true all the same, so
// their result does not prove that a device is open. Closing does not reach the library.
TEST_F(FTDIDrvTest, CallsWithoutAnOpenDevice)
{
    FTDIDrv drv(logs);
    uint8 buf[4];
    uint32 len = 4;
    EXPECT_FALSE(drv.Read(buf, len));
    EXPECT_EQ(len, 0u);
    len = 4;
    EXPECT_FALSE(drv.Write(buf, len));
    EXPECT_EQ(drv.DataAvail(), 0u);
    EXPECT_TRUE(drv.SetLatencyTimer(2));
    EXPECT_TRUE(drv.SetUSBParameters(4096, 4096));
    uint32 errors = 0;
    EXPECT_FALSE(drv.ClearCommError(&errors, nullptr));
    drv.CloseDevice();
    EXPECT_EQ(ftdi.CloseCalls(), 0);
}

TEST_F(FTDIDrvTest, ReadNeverAsksForMoreThanTheQueueHolds)
{
    ftdi.AddDevice("1", kAdapter, 3);
    ftdi.DeviceAt(0).rawRx = {1, 2, 3, 4, 5};
    FTDIDrv drv(logs);
    ParamExchange p = OpenParams(0);
    ASSERT_TRUE(drv.OpenDevice(p));
    EXPECT_EQ(drv.DataAvail(), 5u);
    uint8 buf[64] = {0};
    uint32 len = sizeof(buf);
    ASSERT_TRUE(drv.Read(buf, len));
    EXPECT_EQ(len, 5u);
    // The buffer has room for 64 bytes, but only the 5 waiting ones were requested. A larger
    // request could make the library wait for bytes that are not there.
    EXPECT_EQ(ftdi.ReadRequests().back(), 5u);
    EXPECT_EQ(buf[4], 5);
    len = sizeof(buf);
    // An empty queue is a successful read of 0 bytes; callers have to look at len, not only at the
    // result.
    ASSERT_TRUE(drv.Read(buf, len));
    EXPECT_EQ(len, 0u);

    ftdi.DeviceAt(0).rawRx = {9, 9, 9};
    // Now the buffer is the smaller side: 3 bytes are waiting and 2 are taken.
    len = 2;
    ASSERT_TRUE(drv.Read(buf, len));
    EXPECT_EQ(len, 2u);
    len = 4;
    EXPECT_FALSE(drv.Read(nullptr, len));
}

TEST_F(FTDIDrvTest, FailuresAreLoggedAndTheStatusKept)
{
    ftdi.AddDevice("1", kAdapter, 3);
    // These two bytes serve the first two cases below, and their order matters: "queue" needs
    // DataAvail to be other than 0 once the failure is lifted, and "read" then takes both bytes.
    ftdi.DeviceAt(0).rawRx = {1, 2};
    FTDIDrv drv(logs);
    LogCapture log(drv.m_LogList);
    ParamExchange p = OpenParams(0);
    ASSERT_TRUE(drv.OpenDevice(p));

    struct Case {
        const char* name;
        // Points at the fake's status field for this call, so the loop can turn one failure on and
        // off without knowing which call it is.
        Platform::FtStatus* status;
        std::function<bool()> call;
        const char* line;
    };
    uint8 buf[8] = {0};
    const Case cases[] = {
        {"queue", &ftdi.queueStatus, [&] { return drv.DataAvail() != 0; }, "FT_GetQueueStatus returned= 4"},
        {"read", &ftdi.readStatus,
         [&] {
             // Set anew on each call, because Read writes the number of bytes it got back into it.
             uint32 n = 2;
             return drv.Read(buf, n);
         },
         "FT_Read returned= 4"},
        {"write", &ftdi.writeStatus,
         [&] {
             uint32 n = 2;
             return drv.Write(buf, n);
         },
         "FT_Write returned= 4"},
        {"latency", &ftdi.latencyStatus, [&] { return drv.SetLatencyTimer(1); }, "FT_SetLatencyTimer returned= 4"},
        {"usb parameters", &ftdi.usbParamsStatus, [&] { return drv.SetUSBParameters(64, 64); },
         "FT_SetUSBParameters returned= 4"},
    };
    for (const Case& c : cases) {
        *c.status = Platform::kFtIoError;
        EXPECT_FALSE(c.call()) << c.name;
        EXPECT_EQ(drv.GetLastStatus(), Platform::kFtIoError) << c.name;
        EXPECT_TRUE(log.Contains(c.line)) << c.name;
        *c.status = 0;
        EXPECT_TRUE(c.call()) << c.name;
        // A good call sets the status back to 0, so GetLastStatus speaks of the latest call and
        // must be read before the next one.
        EXPECT_EQ(drv.GetLastStatus(), 0u) << c.name;
    }
    EXPECT_EQ(ftdi.LastLatency(), 1);
    EXPECT_EQ(ftdi.LastInTransfer(), 64u);

    // A short write is no failure, but it is logged and len tells.
    ftdi.writeShortBy = 1;
    uint32 n = 4;
    EXPECT_TRUE(drv.Write(buf, n));
    // 4 bytes asked, 1 held back, 3 written. The result is true, so a caller that needs all bytes
    // out has to compare n.
    EXPECT_EQ(n, 3u);
    EXPECT_TRUE(log.Contains("FT_Write should write 4 bytes, 3 bytes written"));
    ftdi.writeShortBy = 0;

    // Several line errors can be set at once and come back as combined bits, to be tested with a
    // mask.
    ftdi.commErrors = Platform::kFtdiCeFrame | Platform::kFtdiCeBreak;
    uint32 errors = 0;
    FTDIDrv::FT_LINE_STATUS status;
    ASSERT_TRUE(drv.ClearCommError(&errors, &status));
    EXPECT_EQ(errors, Platform::kFtdiCeFrame | Platform::kFtdiCeBreak);
    ftdi.clearCommOk = false;
    EXPECT_FALSE(drv.ClearCommError(&errors, &status));
    EXPECT_TRUE(log.Contains("FT_ClearCommError returned false"));
}

TEST(FTDIDrvRealBackend, NoLibraryOrNoDeviceFindsNoneAndDoesNotOpen)
{
    // The back end over libftdi1 (which may be installed, with no adapter
    // attached here) and one whose library is missing.
    std::unique_ptr<Platform::FtdiBackend> missing(Platform::CreateLibFtdiBackend("libnivora-absent-ftdi.so.0"));
    // The cast gives both list entries the same type; without it the braced list would mix nullptr
    // with a pointer and not compile.
    for (Platform::FtdiBackend* backend : {static_cast<Platform::FtdiBackend*>(nullptr), missing.get()}) {
        Platform::SetFtdiBackend(backend);
        uint32 count = 5;
        std::vector<uint32> numbers;
        // The result is not checked, because it depends on the machine: a library without devices
        // gives true, a missing library gives false. The count and the vector are the same in both
        // cases.
        FTDIDrv::EnumDevices(kAdapter, count, &numbers, nullptr, nullptr);
        EXPECT_EQ(count, 0u);
        EXPECT_TRUE(numbers.empty());
        uint32 number = 0;
        EXPECT_FALSE(FTDIDrv::GetDeviceNumberByIndex(number, kAdapter, 0));

        XJLogFileList logs;
        FTDIDrv drv(logs);
        ParamExchange p;
        p.SetParameter("CP_Product", XJStringA(kAdapter), true);
        p.SetParameter("CP_DeviceNumber", int32_t(0), true);
        EXPECT_FALSE(drv.OpenDevice(p));
        EXPECT_EQ(drv.m_ErrorMsg.GetErrorCode(), ERR_CANNOT_OPEN);
        EXPECT_NE(drv.m_ErrorMsg.GetText().Find("FTDIDrv::FT_Open"), -1);
    }
    // Must come before missing goes out of scope, or the process-wide pointer would refer to a
    // destroyed back end.
    Platform::SetFtdiBackend(nullptr);
}
